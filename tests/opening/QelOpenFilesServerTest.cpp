// The board opener against the local server over HTTP: products published by the program open
// again by number, archives download by number and ID, neighbours and mixes come from the server.
#include "backend/BackendFixture.h"
#include "server/ServerDb.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "board/QelFeText.h"
#include "opening/QelOpenFiles.h"
#include "board/QelProdFile.h"
#include "platform/ZipArchive.h"

#include <QBuffer>

namespace {

// Drives the static calls of TQelOpenFile against a running server through a product backend that
// the fixture installs globally. Set-up logs in and installs that backend, and publishBoard then
// turns two small Gerber files into a product file and sends it through the same browser object
// the backend uses. The tests open, download or look up what was published and compare the result
// with the board and bytes kept from publishing. The global backend is shared state, so it is put
// back after each test.
const QByteArray kOutline =
    "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\n"
    "X0Y0D02*\nX60000000Y0D01*\nX60000000Y40000000D01*\nX0Y40000000D01*\nX0Y0D01*\nM02*\n";
// With six decimals in millimetres, X10000000 is 10 mm: a trace from (10, 10) to (50, 10) and a 1
// x 2 mm pad at (20, 20), both inside the 60 x 40 mm rectangle of kOutline.
const QByteArray kCopper =
    "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD11R,1X2*%\nD10*\n"
    "X10000000Y10000000D02*\nX50000000Y10000000D01*\nD11*\nX20000000Y20000000D03*\nM02*\n";

class OpenerServerTest : public BackendTest {
protected:
  // The base set-up has to run first because access is used right after it.
  void SetUp() override {
    BackendTest::SetUp();
    access->Login(QStringLiteral("demo"), kDemoPassword);
    fBrowser = std::make_unique<TdmBrowserZIV>(*access);
    fOffice = std::make_unique<TdmOfficeZIV>(*access);
    fBackend = std::make_unique<ZivProductBackend>(*fBrowser, *fOffice);
    // The backend replaced here is kept so that TearDown can restore it.
    fPrevious = setProductBackend(fBackend.get());
  }
  // Runs before the fixture's members are destroyed, so the global pointer does not outlive
  // fBackend.
  void TearDown() override { setProductBackend(fPrevious); }

  // Publishes a board read from two Gerber files under that number; returns the product ID and
  // the product file as sent.
  int publishBoard(const QString& number, std::unique_ptr<TQelBoard>& board, QByteArray& sent) {
    QByteArray zip;
    {
      ZipArchive archive(QByteArray(), ZipArchive::Mode::ReadWrite);
      // The member names decide the layers: "---" is read as the contour and "-02" as copper.
      archive.Add(QStringLiteral("board---.gbr"), kOutline);
      archive.Add(QStringLiteral("board-02.gbr"), kCopper);
      zip = archive.Commit();
    }
    // The buffer works directly on zip and is writable because OpenStream rewrites the archive to
    // the members it preserves.
    QBuffer stream(&zip);
    stream.open(QIODevice::ReadWrite);
    static_cast<void>(TQelOpenFile::OpenStream(board, QStringLiteral("board.zip"), stream, false,
                                               QString(), fpNonGraphic, QString(), 0));
    // The same name=value lines, separated by CRLF, go into the product file and into the publish
    // call.
    const QString nvps = QStringLiteral("ProductNumber=") + number +
                         QStringLiteral("\r\nProductName=Opened\r\nProductTypeID=1");
    const std::unique_ptr<QBuffer> product =
        WriteToZipArchive(*board, csSave, nvps, QString(), QString(), QString());
    // Copied out because product is released when the function returns.
    sent = product->data();
    return fBrowser->PublishProduct(nvps, 0, product.get(), {});
  }

  static QStringList fingerprint(const TQelStepItem& step) {
    QStringList lines;
    for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
      TQelLayerItem& l = *step.FLayers.GetItem(i);
      const TQelBox b = l.CalculateBoundingBox(true);
      lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(l.LayerID())
                   .arg(l.FeatureCount())
                   .arg(l.ShapeCount())
                   .arg(b.W)
                   .arg(b.S)
                   .arg(b.E)
                   .arg(b.N);
    }
    // Sorting makes the comparison independent of the order of layers in the step.
    lines.sort();
    return lines;
  }

  // Members are destroyed in reverse order, so the backend goes before the two modules it was
  // built on.
  std::unique_ptr<TdmBrowserZIV> fBrowser;
  std::unique_ptr<TdmOfficeZIV> fOffice;
  std::unique_ptr<ZivProductBackend> fBackend;
  ProductBackend* fPrevious = nullptr;
};

// Gives the message of a not-found error, or a marker text if the call succeeds; an exception of
// another type passes through and fails the test.
QString notFound(const std::function<void()>& call) {
  try {
    call();
  } catch (const EProductNotFoundException& e) {
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

}  // namespace

TEST_F(OpenerServerTest, PublishedProductOpensByNumber) {
  std::unique_ptr<TQelBoard> published;
  QByteArray sent;
  const int id = publishBoard(QStringLiteral("700100"), published, sent);
  ASSERT_GT(id, 0);

  std::unique_ptr<TQelBoard> board;
  QBuffer stream;
  static_cast<void>(TQelOpenFile::OpenProduct(board, QStringLiteral("700100"), stream, fpNonGraphic,
                                              QString(), 0, false));
  ASSERT_TRUE(board && board->Step());
  EXPECT_EQ(fingerprint(*board->Step()), fingerprint(*published->Step()));
  EXPECT_EQ(board->Step()->LoadStage(), LSIdle);
  EXPECT_TRUE(stream.data().startsWith("PK"));
  // The board itself has been taken out of the archive, which leaves the specifications.
  EXPECT_EQ(ZipArchive(stream.data()).Names(), QStringList{QStringLiteral("BoardSpecs.txt")});

  // Starts non-empty so that the check below proves the download cleared it.
  QString drills = QStringLiteral("stale");
  QBuffer byNumber, byId;
  TQelOpenFile::DownloadFile(QStringLiteral("700100"), byNumber, drills, false);
  EXPECT_EQ(byNumber.data(), sent);
  EXPECT_TRUE(drills.isEmpty());
  // The last argument makes the string count as a product ID instead of a number.
  TQelOpenFile::DownloadFile(QString::number(id), byId, drills, true);
  EXPECT_EQ(byId.data(), sent);

  QBuffer none;
  EXPECT_EQ(
      notFound([&] { TQelOpenFile::DownloadFile(QStringLiteral("799999"), none, drills, false); }),
      QStringLiteral("Unable to locate product data for product 799999"));
  EXPECT_EQ(notFound([&] {
              static_cast<void>(TQelOpenFile::OpenProduct(board, QStringLiteral("799999"), none,
                                                          fpAll, QString(), 0, false));
            }),
            QStringLiteral("Unable to locate product data for product 799999"));
}

TEST_F(OpenerServerTest, NeighboursWithinFifty) {
  std::unique_ptr<TQelBoard> board;
  QByteArray sent;
  ASSERT_GT(publishBoard(QStringLiteral("710100"), board, sent), 0);
  // Published without a product file, yet it still counts as a neighbour.
  ASSERT_GT(fBrowser->PublishProduct(QStringLiteral("ProductNumber=710150\r\nProductName=Next"), 0,
                                     nullptr, {}),
            0);
  // 710100 + 50 = 710150, so the far end of the search range is included.
  EXPECT_EQ(TQelOpenFile::NextProduct(710100, 1), 710150);
  EXPECT_EQ(TQelOpenFile::NextProduct(710150, -1), 710100);
  EXPECT_EQ(TQelOpenFile::NextProduct(710099, -1), 710099);  // nothing within 50 below
  EXPECT_EQ(TQelOpenFile::NextProduct(710150, 1), 710150);
}

// A mix with a frame predates the panels this program reads; one without leaves the board; an
// unknown mix gives an empty panel.
TEST_F(OpenerServerTest, OpenMixWithAndWithoutFrame) {
  serverDb(server->DbPath(), QStringLiteral("INSERT OR REPLACE INTO mixes VALUES(1002, 'MixNo=1002', '')"));

  std::unique_ptr<TQelBoard> board = std::make_unique<TQelBoard>(true);
  // Only the address is compared; once the board is replaced, this pointer must not be
  // dereferenced.
  TQelBoard* shown = board.get();
  QBuffer stream;
  TQelOpenFile::OpenMix(board, QStringLiteral("1002"), stream, fpAll, true);
  EXPECT_EQ(board.get(), shown);
  TQelOpenFile::OpenMix(board, QStringLiteral("1001"), stream, fpAll, true);
  ASSERT_NE(board.get(), shown);
  const TQelLayerItem* user = board->Step()->FLayers.GetFirstItemWithLayerID(1792);
  ASSERT_TRUE(user);
  const auto* text =
      dynamic_cast<const TQelFeTextItem*>(user->FSets.GetItem(0)->FFeatures.GetItem(0));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Text(), QStringLiteral("Can not display mix created before 2014"));
  TQelOpenFile::OpenMix(board, QStringLiteral("9"), stream, fpAll, true);
  // A step container as the board's step is what marks it as a panel.
  EXPECT_TRUE(dynamic_cast<TQelStepContainer*>(board->Step()));
}
