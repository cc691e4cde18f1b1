#include "opening/QelOpenFiles.h"

#include "CustomerOutline.h"
#include "PeerRequired.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "board/QelStream.h"
#include "board/QelSvgStep.h"
#include "geometry/QelBasePolygon.h"
#include "platform/AppPaths.h"
#include "platform/Archive.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/FakeProductBackend.h"
#include "readers/GerbvPixels.h"
#include "readers/ModelBudget.h"
#include "readers/QelInParser.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A 100 x 80 mm board drawn with D10 (0.5 mm) in millimetres.
const QByteArray kOutline =
    "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\n"
    "X0Y0D02*\nX100000000Y0D01*\nX100000000Y80000000D01*\nX0Y80000000D01*\nX0Y0D01*\nM02*\n";
const QByteArray kCopper =
    "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD11R,1X2*%\nD10*\n"
    "X10000000Y10000000D02*\nX50000000Y10000000D01*\nD11*\nX20000000Y20000000D03*\nM02*\n";
const QByteArray kLegend =
    "%FSLAX46Y46*%\n%MOMM*%\n%ADD12C,0.2*%\nD12*\nX30000000Y30000000D03*\nM02*\n";
const QByteArray kDrill = "M48\nMETRIC\nT01C0.800\n%\nT01\nX10.0Y10.0\nX20.0Y10.0\nM30\n";
const QByteArray kBroken = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10Q,0.5*%\nD10*\nX0Y0D03*\nM02*\n";

using Members = std::vector<std::pair<QString, QByteArray>>;

QByteArray zipOf(const Members& members) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const auto& [name, bytes] : members) zip.Add(name, bytes);
  return zip.Commit();
}

QStringList namesIn(const QByteArray& zip) {
  return zip.isEmpty() ? QStringList() : ZipArchive(zip).Names();
}

std::unique_ptr<QBuffer> streamOf(const QByteArray& bytes) {
  auto b = std::make_unique<QBuffer>();
  b->setData(bytes);
  b->open(QIODevice::ReadWrite);
  return b;
}

TFileType openBytes(std::unique_ptr<TQelBoard>& board,
                    const QString& name,
                    QBuffer& stream,
                    TFilePreserve fp = fpNonGraphic,
                    bool qel1 = false) {
  return TQelOpenFile::OpenStream(board, name, stream, qel1, QString(), fp, QString(), 0).FileType;
}

QList<int32_t> layerIds(const TQelStepItem& step) {
  QList<int32_t> ids;
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) ids << step.FLayers.GetItem(i)->LayerID();
  std::sort(ids.begin(), ids.end());
  return ids;
}

// What makes two boards the same for these tests: per layer, its ID, feature and aperture counts
// and bound box, in the order of their IDs.
QStringList fingerprint(const TQelStepItem& step) {
  QStringList lines;
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    TQelLayerItem& l = *step.FLayers.GetItem(i);
    const TQelBox b = l.CalculateBoundingBox(true);
    lines << QStringLiteral("%1 %2 %3 %4,%5,%6,%7")
                 .arg(l.LayerID())
                 .arg(l.FeatureCount())
                 .arg(l.ShapeCount())
                 .arg(b.W)
                 .arg(b.S)
                 .arg(b.E)
                 .arg(b.N);
  }
  lines.sort();
  return lines;
}

// A CAM archive as customers and our exports send it.
Members camArchive() {
  return {{QStringLiteral("board---.gbr"), kOutline},
          {QStringLiteral("board-02.gbr"), kCopper},
          {QStringLiteral("board-00.gbr"), kLegend},
          {QStringLiteral("board--0.drl"), kDrill},
          {QStringLiteral("readme.txt"), "for the operator\r\n"},
          {QStringLiteral("board-02.gbr.v1"), kCopper}};
}

// Scratch folders for the program's temporary files.
class OpenerTest : public testing::Test {
protected:
  void SetUp() override { setAppPathsRootForTesting(fRoot.path()); }
  void TearDown() override {
    SetQelOpenCacheName(QString());
    setAppPathsRootForTesting(QString());
  }
  QTemporaryDir fRoot;
};

}  // namespace

using QelOpenStream = OpenerTest;

// Single files become a layer of a new board; what the opener cannot read leaves the board empty.
// In every case the board comes back idle with its box calculated.
TEST_F(QelOpenStream, SingleFilesByType) {
  const struct {
    const char* name;
    QByteArray bytes;
    TFileType type;
    QList<int32_t> layers;
    const char* stepName;
  } kCases[] = {
      {"board-02.gbr", kCopper, ftXGerber, {1280}, ""},
      {"board--0.drl", kDrill, ftDrill, {766}, ""},
      {"place-at.xyr", ";XYR Tar\r\nR1\t100\t200\t90\t10k\r\n", ftXYR, {4240}, ""},
      {"notes.txt", "nothing to draw here\r\n", ftText, {}, ""},
      {"/data/customer-files/board---.gbr",
       kOutline,
       ftXGerber,
       {256, 260},
       "board"},  // the contour
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TQelBoard> board = std::make_unique<TQelBoard>(false);  // not even a step yet
    const auto stream = streamOf(c.bytes);
    EXPECT_EQ(openBytes(board, QString::fromLatin1(c.name), *stream), c.type);
    ASSERT_TRUE(board && board->Step());
    EXPECT_EQ(layerIds(*board->Step()), c.layers);
    EXPECT_EQ(board->Step()->LoadStage(), LSIdle);
    EXPECT_EQ(board->BoundBox().ZeroExtent(), c.layers.isEmpty());
    EXPECT_EQ(board->Step()->Name(), QLatin1String(c.stepName));
  }
}

// The readers' report comes back with the board, whatever opened it: each damaged member of an
// archive by its name and what is wrong, the members read whole not at all; and what the user
// must hear also names the files that could not have the layer they claimed.
TEST_F(QelOpenStream, DamageComesBackWithTheBoard) {
  QByteArray flipped = kCopper;
  flipped.replace("X50000000Y10000000D01", "X50000&00Y10000000D01");
  const auto stream =
      streamOf(zipOf({{QStringLiteral("board-02.gbr"), kCopper},
                      {QStringLiteral("board-07.gbr"), kLegend.left(kLegend.indexOf("M02"))},
                      {QStringLiteral("board--0.drl"), kDrill},
                      {QStringLiteral("copy-02.gbr"), flipped}}));
  std::unique_ptr<TQelBoard> board;
  const TQelOpened opened = TQelOpenFile::OpenStream(board, QStringLiteral("customer.zip"), *stream,
                                                     false, QString(), fpNonGraphic, QString(), 0);
  EXPECT_EQ(opened.FileType, ftZip);
  const QStringList lines = opened.ReadReport.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  EXPECT_EQ(lines, (QStringList{"board-07.gbr: End of file encountered without a stop command "
                                "(M02). The file may be incomplete.",
                                "copy-02.gbr: Invalid character in a coordinate, \"&00\" ignored: "
                                "X50000&00Y10000000D01"}))
      << opened.ReadReport.toStdString();
  EXPECT_TRUE(opened.Warnings().startsWith(opened.ReadReport.trimmed()));
  EXPECT_TRUE(opened.Warnings().contains(QStringLiteral("copy-02.gbr is not used")))
      << opened.Warnings().toStdString();
  EXPECT_EQ(board->Step()->FLayers.Count(), 4);  // work goes on with what could be read

  const auto whole = streamOf(
      zipOf({{QStringLiteral("board-02.gbr"), kCopper}, {QStringLiteral("board--0.drl"), kDrill}}));
  std::unique_ptr<TQelBoard> clean;
  EXPECT_EQ(TQelOpenFile::OpenStream(clean, QStringLiteral("whole.zip"), *whole, false, QString(),
                                     fpNonGraphic, QString(), 0)
                .Warnings(),
            QString());
}

// A CAM archive opens as one board: the contour is read last whatever its place, names the step
// and becomes the hidden outline 260 with the rout layer built from it; the caller's archive
// keeps what the preserve mode says, never older copies.
TEST_F(QelOpenStream, ArchiveOpensAsOneBoard) {
  const struct {
    TFilePreserve fp;
    QStringList kept;
  } kCases[] = {
      {fpNonGraphic, {QStringLiteral("readme.txt")}},
      {fpPaste, {QStringLiteral("board---.gbr"), QStringLiteral("readme.txt")}},
      {fpAll,
       {QStringLiteral("board---.gbr"), QStringLiteral("board-02.gbr"),
        QStringLiteral("board-00.gbr"), QStringLiteral("board--0.drl"),
        QStringLiteral("readme.txt")}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(int(c.fp));
    std::unique_ptr<TQelBoard> board = std::make_unique<TQelBoard>(true);
    board->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(1281), QStringLiteral("old"));
    const auto stream = streamOf(zipOf(camArchive()));
    EXPECT_EQ(openBytes(board, QStringLiteral("customer.zip"), *stream, c.fp), ftZip);
    const TQelStepItem& step = *board->Step();
    EXPECT_EQ(layerIds(step), (QList<int32_t>{256, 260, 766, 769, 1280}));  // a new board
    EXPECT_EQ(step.Name(), QStringLiteral("board"));
    const TQelLayerItem* outline = step.FLayers.GetFirstItemWithLayerID(260);
    EXPECT_FALSE(outline->FLayerID.Visible);
    EXPECT_EQ(outline->Name(), QStringLiteral("board-xb.gbr"));
    EXPECT_EQ(board->BoundBox(), TQelBox(0, 0, 100000000, 80000000));
    EXPECT_GT(step.FLayers.GetFirstItemWithLayerID(256)->FeatureCount(), 0);
    EXPECT_EQ(namesIn(stream->data()), c.kept);
    EXPECT_TRUE(stream->data().startsWith("PK"));
  }
}

// The paste mode keeps paste layers and the contour only.
TEST_F(QelOpenStream, PasteModeKeepsPasteLayers) {
  const auto stream = streamOf(zipOf(
      {{QStringLiteral("board-pt.gbr"), kLegend}, {QStringLiteral("board-top.gbr"), kCopper}}));
  std::unique_ptr<TQelBoard> board;
  openBytes(board, QStringLiteral("paste.zip"), *stream, fpPaste);
  EXPECT_EQ(namesIn(stream->data()), QStringList{QStringLiteral("board-pt.gbr")});
}

// A reader's error reaches the caller, of the kind the reader raised, who still gets the board
// with what was read before it, idle and boxed; the older-copy and non-graphic members are
// settled already. The damage of the files read before it is told with the error.
TEST_F(QelOpenStream, ReaderErrorsPropagateWithTheBoard) {
  QByteArray flipped = kCopper;
  flipped.replace("X50000000Y10000000D01", "X50000&00Y10000000D01");
  const struct {
    QByteArray first;
    const char* told;  // after the error
  } kCases[] = {
      {kCopper, ""},
      {flipped,
       "\r\n\r\nThe files read before it have warnings:\r\nboard-02.gbr: Invalid character in a "
       "coordinate, \"&00\" ignored: X50000&00Y10000000D01"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.told);
    const auto stream = streamOf(zipOf(
        {{QStringLiteral("board-02.gbr"), c.first}, {QStringLiteral("board-00.gbr"), kBroken}}));
    std::unique_ptr<TQelBoard> board;
    try {
      openBytes(board, QStringLiteral("broken.zip"), *stream);
      ADD_FAILURE() << "no error";
    } catch (const EParserException& e) {
      EXPECT_TRUE(e.Message().startsWith(
          QStringLiteral("An error was encountered while parsing board-00.gbr:\r\n")))
          << e.Message().toStdString();
      EXPECT_TRUE(e.Message().endsWith(QLatin1String(c.told))) << e.Message().toStdString();
      EXPECT_EQ(e.Message().count(QLatin1String("have warnings")), *c.told ? 1 : 0);
      EXPECT_EQ(QString::fromUtf8(e.what()), e.Message());
    }
    ASSERT_TRUE(board);
    EXPECT_EQ(layerIds(*board->Step()), QList<int32_t>{1280});
    EXPECT_EQ(board->Step()->LoadStage(), LSIdle);
    EXPECT_FALSE(board->BoundBox().ZeroExtent());
  }
}

// An archive whose header admits to more than a CAM file can be fails before anything is
// unpacked; the board comes back usable and the caller's stream unchanged.
TEST_F(QelOpenStream, ArchiveBombFailsClearly) {
  QByteArray zip = zipOf({{QStringLiteral("bomb.gbr"), QByteArray(100000, '0')}});
  // Claim 3 GB unpacked in the local header and in the central directory.
  const auto claim = [&zip](qsizetype at) {
    const uint32_t size = 3000000000u;
    for (int i = 0; i < 4; ++i) zip[at + i] = char((size >> (8 * i)) & 0xff);
  };
  claim(22);
  claim(zip.indexOf(QByteArray("PK\x01\x02", 4)) + 24);
  const auto stream = streamOf(zip);
  std::unique_ptr<TQelBoard> board;
  try {
    openBytes(board, QStringLiteral("bomb.zip"), *stream);
    ADD_FAILURE() << "no error";
  } catch (const EArchiveError& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("too large"))) << e.Message().toStdString();
  }
  ASSERT_TRUE(board && board->Step());
  EXPECT_EQ(board->Step()->LoadStage(), LSIdle);
  EXPECT_EQ(stream->data(), zip);
}

// The members of an archive share one limit on what they build: each of these three layers is
// within the limit, together they pass it, and the member that does is named.
TEST_F(QelOpenStream, ArchiveMembersShareOneModelLimit) {
  ModelBudget::SetDefaultLimitForTesting(1200);
  const auto restore = qScopeGuard([] { ModelBudget::SetDefaultLimitForTesting(0); });
  QByteArray flashes = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\n";
  for (int i = 0; i < 500; ++i) flashes += "X" + QByteArray::number(i * 100000) + "Y0D03*\n";
  flashes += "M02*\n";
  const Members two = {{QStringLiteral("board-top.gbr"), flashes},
                       {QStringLiteral("board-bot.gbr"), flashes}};
  std::unique_ptr<TQelBoard> board;
  const auto fine = streamOf(zipOf(two));
  openBytes(board, QStringLiteral("two.zip"), *fine);
  EXPECT_EQ(layerIds(*board->Step()).size(), 2);
  Members three = two;
  three.emplace_back(QStringLiteral("board-sst.gbr"), flashes);
  const auto stream = streamOf(zipOf(three));
  try {
    openBytes(board, QStringLiteral("three.zip"), *stream);
    ADD_FAILURE() << "the archive opened";
  } catch (const EParserException& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("An error was encountered while parsing ")));
    EXPECT_TRUE(e.Message().contains(QStringLiteral(
        "Reading stopped: the data read makes more than 1200 features and outline points")))
        << e.Message().toStdString();
  }
}

// The peak of this process's resident memory since the last reset, in bytes; the reset is what
// the kernel's clear_refs offers for it.
qint64 peakResidentBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
  return -1;
}
bool resetPeakResident() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// An archive of many members that each take few objects and many bytes (400 KB of comments
// around ten flashes): the members are read as they are unpacked, so the refusal at the model
// limit comes right after the members that fit (the 21st of 120), and the 48 MB they unpack to
// are never held together: the open's memory peak stays below half of them.
TEST_F(QelOpenStream, MembersAreReadAsTheyAreUnpacked) {
  ModelBudget::SetDefaultLimitForTesting(205);
  const auto restore = qScopeGuard([] { ModelBudget::SetDefaultLimitForTesting(0); });
  QByteArray padding;
  while (padding.size() < 400000) padding += "G04 a remark that takes room and draws nothing*\n";
  Members members;
  for (int m = 1; m <= 120; ++m) {
    QByteArray file = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\n" + padding;
    for (int i = 0; i < 10; ++i)
      file += "X" + QByteArray::number(i * 1000000) + "Y" + QByteArray::number(m * 1000000) + "D03*\n";
    file += "M02*\n";
    members.emplace_back(QStringLiteral("l%1.gbr").arg(m, 3, 10, QLatin1Char('0')), file);
  }
  const auto stream = streamOf(zipOf(members));
  members.clear();
  ASSERT_TRUE(resetPeakResident());
  const qint64 before = peakResidentBytes();
  ASSERT_GT(before, 0);
  std::unique_ptr<TQelBoard> board;
  try {
    openBytes(board, QStringLiteral("many.zip"), *stream);
    ADD_FAILURE() << "the archive opened";
  } catch (const EParserException& e) {
    EXPECT_TRUE(e.Message().startsWith(
        QStringLiteral("An error was encountered while parsing l021.gbr:")))
        << e.Message().toStdString();
  }
  const qint64 grown = peakResidentBytes() - before;
  RecordProperty("peakGrowthBytes", std::to_string(grown));
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer holds freed memory back for a while, so the peak says nothing there.
  EXPECT_LT(grown, 24 << 20) << grown;
#endif
}

// An older package: headerless RS-274-D members read with the aperture wheel, the contour's rout
// tools from "fresedim.txt". gerbv, given our header and the file, draws what we read.
TEST_F(QelOpenStream, OlderPackageGetsItsHeader) {
  const QByteArray contour =
      "G54D61*\r\nX0Y0D02*\r\nX20000Y0D01*\r\nX20000Y15000D01*\r\nX0Y15000D01*\r\nX0Y0D01*\r\n"
      "G54D71*\r\nX5000Y5000D02*\r\nX15000Y5000D01*\r\nG54D510*\r\nX10000Y10000D03*\r\nM02*\r\n";
  const QString cutters = QStringLiteral("61=2.0\r\n71=1.6\r\n");
  const auto stream = streamOf(zipOf({{QStringLiteral("1234---.gbr"), contour},
                                      {QStringLiteral("fresedim.txt"), cutters.toLatin1()}}));
  std::unique_ptr<TQelBoard> board;
  static_cast<void>(TQelOpenFile::OpenStream(board, QStringLiteral("1234"), *stream, true,
                                             QString(), fpAll, QString(), 0));
  TQelLayerItem* outline = board->Step()->FLayers.GetFirstItemWithLayerID(260);
  ASSERT_TRUE(outline);
  const auto widthOf = [outline](int32_t dcode) {
    for (qsizetype i = 0; i < outline->FShapes.Count(); ++i)
      if (outline->FShapes.GetItem(i)->Tag() == dcode)
        return static_cast<TQelShPrimitive*>(outline->FShapes.GetItem(i))->Width();
    return -1;
  };
  EXPECT_EQ(widthOf(61), 2006600);  // 0.079 inch
  EXPECT_EQ(widthOf(71), 1600200);  // 0.063 inch
  EXPECT_EQ(widthOf(510), 254000);  // the wheel's square of 0.010 inch

  const QString header = GerberWheelHeader(256, cutters, QString());
  EXPECT_TRUE(
      header.contains(QLatin1String("%ADD61C,0.079*%\r\n%ADD70C,0.094*%\r\n%ADD71C,0.063*%")));
  if (!gerbvpixels::toolsInstalled()) QEL_PEER_MISSING("gerbv", "rsvg-convert");
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("1234---.gbr"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(header.toLatin1() + "\r\n" + contour);
  out.close();
  outline->FLayerID.SetID(1792);  // contour boxes leave the rout tools out; the picture needs them
  const gerbvpixels::Result r = gerbvpixels::compare(*outline, file, 400, dir.path());
  ASSERT_GE(r.share, 0) << r.failure.toStdString();
  EXPECT_LT(r.share, 0.01);
}

// The contour's report names undefined D-codes: the error says what is missing, the report on
// lines of its own and the hint after it.
TEST_F(QelOpenStream, UndefinedDCodeInTheContour) {
  const QByteArray contour = "G54D65*\r\nX0Y0D02*\r\nX20000Y0D01*\r\nM02*\r\n";
  const auto stream = streamOf(zipOf({{QStringLiteral("1234---.gbr"), contour}}));
  std::unique_ptr<TQelBoard> board;
  try {
    static_cast<void>(TQelOpenFile::OpenStream(board, QStringLiteral("1234"), *stream, true,
                                               QString(), fpAll, QString(), 0));
    ADD_FAILURE() << "no error";
  } catch (const EUndefinedDCodeException& e) {
    const QString m = e.Message();
    EXPECT_TRUE(m.startsWith(
        QStringLiteral("Some information is missing. Please contact your sales office.\r\n")));
    EXPECT_TRUE(m.contains(QLatin1String("Undefined D-code encountered: D65")));
    EXPECT_TRUE(m.endsWith(QStringLiteral("\r\nCheck if fresedim.txt is missing")));
    EXPECT_FALSE(m.contains(QLatin1String("\r\n\r\nCheck")));
  }
  EXPECT_EQ(board->Step()->LoadStage(), LSIdle);
}

namespace {

// The board of camArchive(), read as a customer's archive.
std::unique_ptr<TQelBoard> camBoard() {
  std::unique_ptr<TQelBoard> board;
  const auto stream = streamOf(zipOf(camArchive()));
  openBytes(board, QStringLiteral("customer.zip"), *stream);
  return board;
}

QByteArray productFileOf(TQelBoard& board,
                         const QString& specs,
                         const QString& pubInfo = QString()) {
  return WriteToZipArchive(board, csSave, specs, pubInfo, QString(), QString())->data();
}

// A panel with one embedded board of its own.
std::unique_ptr<TQelBoard> panelBoard() {
  auto board = std::make_unique<TQelBoard>(false);
  auto panel = std::make_unique<TQelStepContainer>(board.get());
  auto embedded = std::make_unique<TQelStepItem>(panel.get());
  embedded->AddLayerItem(std::make_unique<TQelLayerItem>(1280), QStringLiteral("first"));
  TQelStepItem* step = embedded.get();
  panel->AddStepItem(std::move(embedded));
  panel->AddInstance(step, TQelPoint(0, 0), 0, false);
  board->SetStep(std::move(panel));
  return board;
}

}  // namespace

// A product file from disk gives back its board; the caller's stream holds the other members as
// a plain zip archive ("PK"). A step without a name is named from the publish information.
TEST_F(QelOpenStream, ProductFileFromDisk) {
  std::unique_ptr<TQelBoard> original = camBoard();
  original->Step()->SetName(QString());
  const QByteArray product =
      productFileOf(*original, QStringLiteral("ProductTypeID=1"),
                    QStringLiteral("Header\r\npublishing info for 100123\r\nOwner: x\r\n"
                                   "Publish timestamp: 2026-12-14 10:00\r\n"));
  ASSERT_TRUE(product.startsWith("QEL"));
  const QString path = fRoot.filePath(QStringLiteral("100123.qel"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(product);
  file.close();

  std::unique_ptr<TQelBoard> board;
  std::unique_ptr<QBuffer> zip;
  static_cast<void>(TQelOpenFile::OpenFile(board, path, zip));
  ASSERT_TRUE(board && zip);
  EXPECT_EQ(fingerprint(*board->Step()), fingerprint(*original->Step()));
  EXPECT_EQ(board->Step()->Name(), QStringLiteral("100123=2026-12-14 10:00"));
  EXPECT_EQ(board->Step()->LoadStage(), LSIdle);
  EXPECT_TRUE(zip->data().startsWith(QByteArray("PK\x03\x04", 4)));
  EXPECT_EQ(namesIn(zip->data()),
            (QStringList{QStringLiteral("BoardSpecs.txt"), QStringLiteral("PublishInfo.txt")}));

  std::unique_ptr<QBuffer> none;  // a plain Gerber file leaves the caller's stream alone
  const QString gerber = fRoot.filePath(QStringLiteral("board-02.gbr"));
  QFile g(gerber);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write(kCopper);
  g.close();
  static_cast<void>(TQelOpenFile::OpenFile(board, gerber, none));
  EXPECT_EQ(none, nullptr);
  EXPECT_THROW(static_cast<void>(TQelOpenFile::OpenFile(
                   board, fRoot.filePath(QStringLiteral("missing.gbr")), none)),
               EFileError);
}

// A file of ours that cannot be read is refused as what its name says it should have been; the
// caller still gets an idle board. One written by a newer version says so instead, and a foreign
// file that holds nothing readable just opens empty.
TEST_F(QelOpenStream, OwnFilesThatCannotBeReadAreRefusedByKind) {
  const auto marked = [](QByteArray zip) { return zip.replace(0, 3, "QEL"); };
  const QByteArray damagedBoard =
      marked(zipOf({{QStringLiteral("board.qel"), QByteArray("BINQEL0008\x01\x02", 12)}}));
  const QByteArray newerBoard = marked(
      zipOf({{QStringLiteral("board.qel"), QByteArray("BINQEL0099\0\0\0\0\1", 15)}}));
  const QString prefix = QStringLiteral("You have attempted to open a file which is not a valid ");
  const struct {
    const char* name;
    QByteArray bytes;
    QString error;  // empty: opens without one
  } kCases[] = {
      {"100123.qel", QByteArray("QEL\x04 no archive follows", 23),
       prefix + QStringLiteral("Tarnis product file.")},
      {"100123.qel", damagedBoard, prefix + QStringLiteral("Tarnis product file.")},
      {"100123.QEL", "%PDF-1.4 not a board\n", prefix + QStringLiteral("Tarnis product file.")},
      {"~100123.tmp", damagedBoard,
       prefix + QStringLiteral("cache file. Please clear your cache and try again.")},
      {"panel-7.tmp", damagedBoard, prefix + QStringLiteral("temporary panel file.")},
      {"panel-7.tmp", "just some words\r\n", prefix + QStringLiteral("temporary panel file.")},
      {"100123.qel", newerBoard,
       QStringLiteral(".qel file was generated with a newer version of this software. An upgrade "
                      "is required to read this file.")},
      {"notes.txt", "just some words\r\n", QString()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString path = fRoot.filePath(QString::fromLatin1(c.name));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.bytes);
    file.close();
    std::unique_ptr<TQelBoard> board;
    std::unique_ptr<QBuffer> zip;
    QString told;
    try {
      static_cast<void>(TQelOpenFile::OpenFile(board, path, zip));
    } catch (const ENotSupportedException& e) {
      told = e.Message();
    } catch (const EQelNewerVersion& e) {
      told = e.Message();
    }
    EXPECT_EQ(told, c.error);
    ASSERT_TRUE(board && board->Step());
    EXPECT_TRUE(board->StepIsEmpty());
    EXPECT_EQ(board->Step()->LoadStage(), LSIdle);
  }
}

// A board product opened while a panel is shown joins it as an embedded step, moved to the origin
// with its rout built for panelizing; a panel product replaces the shown panel; a stencil may
// not join a panel, and the panel stays as it was.
TEST_F(QelOpenStream, ProductsAndPanels) {
  std::unique_ptr<TQelBoard> original = camBoard();
  original->Step()->Offset(TQelPoint(5000000, -3000000));
  original->CalculateBoundingBox(true);
  const QByteArray product = productFileOf(*original, QStringLiteral("ProductTypeID=1"));

  std::unique_ptr<TQelBoard> shown = panelBoard();
  TQelStepContainer* panel = dynamic_cast<TQelStepContainer*>(shown->Step());
  auto stream = streamOf(product);
  EXPECT_EQ(openBytes(shown, QStringLiteral("100123"), *stream), ftQEL);
  ASSERT_EQ(shown->Step(), panel);
  ASSERT_EQ(panel->FEmbeddeds.Count(), 2);
  TQelStepItem* joined = panel->FEmbeddeds.Last();
  EXPECT_EQ(joined->Parent(), panel);
  EXPECT_EQ(joined->BoundBox().SW(), TQelPoint(0, 0));
  EXPECT_EQ(layerIds(*joined), layerIds(*original->Step()));
  EXPECT_GT(joined->FLayers.GetFirstItemWithLayerID(256)->FeatureCount(), 0);

  const auto stencil =
      streamOf(productFileOf(*original, QStringLiteral("ProductName=S\r\nProductTypeID=2")));
  try {
    openBytes(shown, QStringLiteral("100124"), *stencil);
    ADD_FAILURE() << "no error";
  } catch (const EMppRestrictionViolation& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("A stencil product may not be added to a panel"));
  }
  EXPECT_EQ(shown->Step(), panel);
  EXPECT_EQ(panel->FEmbeddeds.Count(), 2);
  EXPECT_EQ(panel->LoadStage(), LSIdle);

  const auto panelProduct =
      streamOf(productFileOf(*panelBoard(), QStringLiteral("ProductTypeID=3")));
  openBytes(shown, QStringLiteral("100125"), *panelProduct);
  ASSERT_TRUE(dynamic_cast<TQelStepContainer*>(shown->Step()));
  EXPECT_EQ(dynamic_cast<TQelStepContainer*>(shown->Step())->FEmbeddeds.Count(), 1);
}

// A saved panel opened again keeps its size and route box: its box is not shrunk to its copies.
TEST_F(QelOpenStream, SavedPanelOpensWithItsSize) {
  std::unique_ptr<TQelBoard> original = panelBoard();
  auto* panel = dynamic_cast<TQelStepContainer*>(original->Step());
  ASSERT_NE(panel, nullptr);
  const TQelBox size(-10000000, -9500000, 55000000, 55000000);
  panel->SetBoundBox(size);
  original->CalculateBoundingBox(true);
  ASSERT_EQ(panel->BoundBox(), size);
  const QString path = fRoot.filePath(QStringLiteral("100126.qel"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(productFileOf(*original, QStringLiteral("ProductTypeID=3")));
  file.close();

  std::unique_ptr<TQelBoard> board;
  std::unique_ptr<QBuffer> zip;
  static_cast<void>(TQelOpenFile::OpenFile(board, path, zip));
  ASSERT_TRUE(board);
  auto* opened = dynamic_cast<TQelStepContainer*>(board->Step());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->BoundBox(), size);
  EXPECT_EQ(opened->RouteBox(), size);
  EXPECT_EQ(board->BoundBox(), size);
  EXPECT_EQ(opened->RouteWidth(), 0);
}

// Placements kept as pick-and-place pads named "designator::value" become components.
TEST_F(QelOpenStream, PickAndPlacePadsBecomeComponents) {
  TQelBoard original(true);
  auto layer = std::make_unique<TQelLayerItem>(4160);
  TQelShape* pnp = layer->FShapes.Add(std::make_unique<TQelShBasic>(100000, ShPnp, 90));
  TQelShape* round = layer->FShapes.Add(std::make_unique<TQelShBasic>(100000, ShRound, 0));
  const struct {
    TQelShape* shape;
    const char* name;
  } kPads[] = {{pnp, "R1::10k"}, {pnp, "no separator"}, {round, "C1::1u"}};
  for (const auto& p : kPads) {
    auto pad = std::make_unique<TQelFePadItem>(TQelPoint(1000000, 2000000), p.shape);
    pad->SetName(QString::fromLatin1(p.name));
    layer->AddFeature(std::move(pad));
  }
  original.Step()->AddLayerItem(std::move(layer), QStringLiteral("board-pnpt"));
  auto bottom = std::make_unique<TQelLayerItem>(4161);  // no placement pads: stays
  bottom->FShapes.Add(std::make_unique<TQelShBasic>(100000, ShRound, 0));
  bottom->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(0, 0), bottom->FShapes.GetItem(0)));
  original.Step()->AddLayerItem(std::move(bottom), QStringLiteral("board-pnpb"));
  original.CalculateBoundingBox(true);

  auto stream = streamOf(productFileOf(original, QStringLiteral("ProductTypeID=1")));
  std::unique_ptr<TQelBoard> board;
  openBytes(board, QStringLiteral("100123"), *stream);
  EXPECT_EQ(layerIds(*board->Step()), (QList<int32_t>{4161, 4240}));
  const TQelLayerItem* components = board->Step()->FLayers.GetFirstItemWithLayerID(4240);
  ASSERT_EQ(components->FeatureCount(), 1);
  const auto* r1 =
      dynamic_cast<const TQelFeComponent*>(components->FSets.GetItem(0)->FFeatures.GetItem(0));
  ASSERT_TRUE(r1);
  EXPECT_EQ(r1->Des(), QStringLiteral("R1"));
  EXPECT_EQ(r1->Original(), QStringLiteral("10k"));
  EXPECT_FLOAT_EQ(r1->Rot(), 90);
  EXPECT_TRUE(r1->PnP());
  EXPECT_EQ(r1->Location(), TQelPoint(1000000, 2000000));
}

// With a cache name, an opened archive is saved as a product file in the program's temporary
// folder under a plain name: marked, holding our board and the kept members, and it opens again
// as the same board.
TEST_F(QelOpenStream, CacheIsAMarkedProductFile) {
  SetQelOpenCacheName(
      QStringLiteral("../../elsewhere/\x01"
                     "100123"));
  const auto stream = streamOf(zipOf(camArchive()));
  std::unique_ptr<TQelBoard> board;
  openBytes(board, QStringLiteral("customer.zip"), *stream, fpAll);
  EXPECT_EQ(board->Step()->LoadStage(), LSIdle);

  const QString path = GetAppTempFolder() + QStringLiteral("~100123.tmp");
  QFile cached(path);
  ASSERT_TRUE(cached.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray bytes = cached.readAll();
  cached.close();
  EXPECT_TRUE(bytes.startsWith("QEL"));
  QByteArray plain = bytes;
  RestoreZipSignature(plain);
  QStringList names = namesIn(plain);
  EXPECT_EQ(names.takeFirst(), QStringLiteral("board.qel"));
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("board---.gbr"), QStringLiteral("board--0.drl"),
                                QStringLiteral("board-00.gbr"), QStringLiteral("board-02.gbr"),
                                QStringLiteral("readme.txt")}));

  std::unique_ptr<TQelBoard> again;
  std::unique_ptr<QBuffer> zip;
  static_cast<void>(TQelOpenFile::OpenFile(again, path, zip));
  EXPECT_EQ(fingerprint(*again->Step()), fingerprint(*board->Step()));
  EXPECT_TRUE(QelOpenCacheName().isEmpty());  // opening from disk caches nothing

  SetQelOpenCacheName(QStringLiteral("../.."));  // nothing usable: refused, nothing written
  const auto again2 = streamOf(zipOf(camArchive()));
  openBytes(board, QStringLiteral("customer.zip"), *again2, fpAll);
  EXPECT_EQ(QDir(GetAppTempFolder()).entryList(QDir::Files),
            QStringList{QStringLiteral("~100123.tmp")});
}

// A customer archive opened into a shown panel caches the new board alone, in a board named
// "CachedWhilePanelized", and the panel keeps it. Opened again, the cache is a board with its rout.
TEST_F(QelOpenStream, CacheWhilePanelizedHoldsTheNewBoardOnly) {
  SetQelOpenCacheName(QStringLiteral("100200"));
  std::unique_ptr<TQelBoard> shown = panelBoard();
  auto* panel = dynamic_cast<TQelStepContainer*>(shown->Step());
  ASSERT_NE(panel, nullptr);
  const auto stream = streamOf(zipOf(camArchive()));
  openBytes(shown, QStringLiteral("customer.zip"), *stream, fpAll);
  ASSERT_EQ(shown->Step(), panel);
  ASSERT_EQ(panel->FEmbeddeds.Count(), 2);
  TQelStepItem* joined = panel->FEmbeddeds.Last();
  EXPECT_EQ(joined->Parent(), panel);
  ASSERT_NE(joined->FLayers.GetFirstItemWithLayerID(260), nullptr);

  const QString path = GetAppTempFolder() + QStringLiteral("~100200.tmp");
  QFile cached(path);
  ASSERT_TRUE(cached.open(QIODevice::ReadOnly)) << path.toStdString();
  QByteArray plain = cached.readAll();
  cached.close();
  RestoreZipSignature(plain);
  QBuffer member;
  member.setData(ZipArchive(plain).Read(QStringLiteral("board.qel")));
  member.open(QIODevice::ReadOnly);
  const std::unique_ptr<TQelBoard> inCache = TQelParser::ParseQel(member);
  EXPECT_EQ(inCache->Name(), QStringLiteral("CachedWhilePanelized"));
  ASSERT_NE(inCache->Step(), nullptr);
  EXPECT_EQ(dynamic_cast<TQelStepContainer*>(inCache->Step()), nullptr);  // the board, not the panel
  EXPECT_EQ(layerIds(*inCache->Step()), layerIds(*joined));

  std::unique_ptr<TQelBoard> again;
  std::unique_ptr<QBuffer> zip;
  static_cast<void>(TQelOpenFile::OpenFile(again, path, zip));
  ASSERT_TRUE(again && again->Step());
  const TQelLayerItem* rout = again->Step()->FLayers.GetFirstItemWithLayerID(256);
  ASSERT_NE(rout, nullptr);
  EXPECT_GT(rout->FeatureCount(), 0);
}

// A cache written while panelized may hold the board's outline without its rout: opened again,
// the rout is made anew from the outline's contour codes, as the board got it when it was first
// read (not traced around the drawing, as a customer's outline without codes would be).
TEST_F(QelOpenStream, CachedBoardGetsItsRoutFromTheOutline) {
  const QByteArray contour =
      "G54D90*\r\nX0Y0D02*\r\nX20000Y0D01*\r\nX20000Y15000D01*\r\nX0Y15000D01*\r\nX0Y0D01*\r\n"
      "M02*\r\n";
  const auto package = streamOf(zipOf({{QStringLiteral("1234---.gbr"), contour}}));
  std::unique_ptr<TQelBoard> original;
  static_cast<void>(TQelOpenFile::OpenStream(original, QStringLiteral("1234"), *package, true,
                                             QString(), fpAll, QString(), 0));
  ASSERT_TRUE(original && original->Step());
  // The rout's tools by code and width, and its features' box.
  const auto routOf = [](const TQelStepItem& step) {
    QStringList lines;
    TQelLayerItem* rout = step.FLayers.GetFirstItemWithLayerID(256);
    if (!rout) return lines;
    for (qsizetype i = 0; i < rout->FShapes.Count(); ++i) {
      const auto* tool = dynamic_cast<const TQelShDrillTool*>(rout->FShapes.GetItem(i));
      lines << QStringLiteral("D%1 %2").arg(rout->FShapes.GetItem(i)->Tag()).arg(tool ? tool->Width() : -1);
    }
    lines.sort();
    const TQelBox b = rout->CalculateBoundingBox(false);
    lines << QStringLiteral("%1 features %2,%3,%4,%5").arg(rout->FeatureCount()).arg(b.W).arg(b.S).arg(b.E).arg(b.N);
    return lines;
  };
  const QStringList rout = routOf(*original->Step());
  ASSERT_FALSE(rout.isEmpty());
  EXPECT_TRUE(rout.first().startsWith(QLatin1String("D90 "))) << rout.join(u'|').toStdString();
  ASSERT_EQ(original->Step()->FLayers.DeleteByLayerID(256), 1);
  ASSERT_NE(original->Step()->FLayers.GetFirstItemWithLayerID(260), nullptr);
  original->SetName(QStringLiteral("CachedWhilePanelized"));
  const auto stream = streamOf(productFileOf(*original, QStringLiteral("ProductTypeID=1")));
  std::unique_ptr<TQelBoard> board;
  EXPECT_EQ(openBytes(board, QStringLiteral("100200"), *stream), ftQEL);
  ASSERT_TRUE(board && board->Step());
  EXPECT_EQ(routOf(*board->Step()).join(u'|'), rout.join(u'|'));
}

// ---------------------------------------------------------------------------------------------
// The server side, answered by a fake backend; tests/backend runs the same over HTTP.

using QelOpenServer = OpenerTest;

TEST_F(QelOpenServer, DownloadFileByNumberAndId) {
  FakeProductBackend backend;
  backend.productIds = {{QStringLiteral("100123"), 7},
                        {QStringLiteral("100123-B"), 9},
                        {QStringLiteral("100200"), 9}};
  backend.files = {{7, QByteArray("QEL\x04 seven")}};
  const struct {
    const char* number;
    bool nrIsId;
  } kFound[] = {{"100123", false}, {"7", true}, {"100123-B", true}};  // the last cut to its digits
  for (const auto& c : kFound) {
    SCOPED_TRACE(c.number);
    QBuffer stream;
    QString drills = QStringLiteral("stale");
    TQelOpenFile::DownloadFile(QString::fromLatin1(c.number), stream, drills, c.nrIsId);
    EXPECT_EQ(stream.data(), QByteArray("QEL\x04 seven"));
    EXPECT_TRUE(drills.isEmpty());
  }
  for (const char* number : {"999999", "100200", "100123-B"}) {  // unknown; known without archive
    QBuffer stream;
    QString drills;
    try {
      TQelOpenFile::DownloadFile(QString::fromLatin1(number), stream, drills, false);
      ADD_FAILURE() << number;
    } catch (const EProductNotFoundException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Unable to locate product data for product ") +
                                 QLatin1String(number));
    }
  }
}

// Neighbours are looked for within 50 numbers; mixes: none gives an empty panel, an old one a
// note, a current one leaves the board.
TEST_F(QelOpenServer, NeighboursAndMixes) {
  FakeProductBackend backend;
  backend.productIds = {
      {QStringLiteral("1003"), 3}, {QStringLiteral("1100"), 4}, {QStringLiteral("990"), 5}};
  EXPECT_EQ(TQelOpenFile::NextProduct(1000, 1), 1003);
  EXPECT_EQ(TQelOpenFile::NextProduct(1000, -1), 990);
  EXPECT_EQ(TQelOpenFile::NextProduct(1003, 1), 1003);  // 1100 lies 97 away
  backend.calls.clear();
  EXPECT_EQ(TQelOpenFile::NextProduct(1040, 1), 1040);
  EXPECT_EQ(backend.calls.size(), 50);
  try {
    TQelOpenFile::NextMix(1, 1);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TQelOpenFile.NextMix not yet supported on ZIREvared"));
  }

  const auto mixWithFrame = [](const QString& frame) {
    MemTable t;
    t.AddField(QStringLiteral("NVPs"), FieldType::String);
    t.AddField(QStringLiteral("Frame"), FieldType::String);
    t.Append();
    t.SetFieldValue(QStringLiteral("Frame"), frame);
    return t;
  };
  backend.mixes = {{1001, mixWithFrame(QStringLiteral("Standard"))},
                   {1002, mixWithFrame(QString())}};
  QBuffer stream;
  std::unique_ptr<TQelBoard> board = camBoard();
  TQelBoard* shown = board.get();
  TQelOpenFile::OpenMix(board, QStringLiteral("1002"), stream, fpAll, true);
  EXPECT_EQ(board.get(), shown);
  TQelOpenFile::OpenMix(board, QStringLiteral("1001"), stream, fpAll, false);
  ASSERT_EQ(layerIds(*board->Step()), QList<int32_t>{1792});
  const auto* note = dynamic_cast<const TQelFeTextItem*>(
      board->Step()->FLayers.GetItem(0)->FSets.GetItem(0)->FFeatures.GetItem(0));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->Text(), QStringLiteral("Can not display mix created before 2014"));
  EXPECT_EQ(note->Font()->CellHeight(), 3000000);
  EXPECT_EQ(note->Location(), TQelPoint(0, 0));
  TQelOpenFile::OpenMix(board, QStringLiteral("9"), stream, fpAll, true);
  const auto* panel = dynamic_cast<const TQelStepContainer*>(board->Step());
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->GetIsEmpty());
}

// Opening a product by number while a panel shows keeps the archive the caller held and merges
// the product's members into it.
TEST_F(QelOpenServer, ProductIntoPanelMergesTheHeldArchive) {
  std::unique_ptr<TQelBoard> original = camBoard();
  FakeProductBackend backend;
  backend.productIds = {{QStringLiteral("100123"), 7}};
  backend.files = {{7, productFileOf(*original, QStringLiteral("ProductTypeID=1"))}};
  std::unique_ptr<TQelBoard> shown = panelBoard();
  QBuffer held;
  held.setData(zipOf({{QStringLiteral("panel.txt"), "frame"}}));
  held.open(QIODevice::ReadWrite);
  QList<TQelLoadStage> stages;  // the shown panel's stages while the product loads
  shown->Step()->FOnLoadStageChange = [&stages](TQelStepItem* step) {
    if (stages.isEmpty() || stages.last() != step->LoadStage()) stages << step->LoadStage();
  };
  static_cast<void>(TQelOpenFile::OpenProduct(shown, QStringLiteral("100123"), held, fpNonGraphic,
                                              QString(), 0, false));
  EXPECT_EQ(stages, (QList<TQelLoadStage>{LSDownloading, LSParsing, LSIdle}));
  EXPECT_EQ(dynamic_cast<TQelStepContainer*>(shown->Step())->FEmbeddeds.Count(), 2);
  EXPECT_EQ(shown->Step()->LoadStage(), LSIdle);
  QStringList names = namesIn(held.data());
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("BoardSpecs.txt"), QStringLiteral("panel.txt")}));

  std::unique_ptr<TQelBoard> none;
  try {
    static_cast<void>(TQelOpenFile::OpenProduct(none, QStringLiteral("4711"), held, fpNonGraphic,
                                                QString(), 0, false));
    ADD_FAILURE();
  } catch (const EProductNotFoundException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unable to locate product data for product 4711"));
  }
}

// The corpus' hellboard layers zipped open as one board: every layer as its file alone reads.
TEST_F(QelOpenStream, HellboardArchiveOpensAsOneBoard) {
  const QDir dir(corpusDir() + QStringLiteral("/gerbv/example/hellboard"));
  const QStringList files =
      dir.entryList({QStringLiteral("*.gbr"), QStringLiteral("*.cnc")}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 6);
  Members members;
  QStringList expected;
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    members.emplace_back(name, f.readAll());
    QString report;
    const std::unique_ptr<TQelLayerItem> alone = TQelInParser::Parse(dir.filePath(name), report, 0);
    expected << name + QStringLiteral(" %1").arg(alone->FeatureCount());
  }
  const auto stream = streamOf(zipOf(members));
  std::unique_ptr<TQelBoard> board;
  EXPECT_EQ(openBytes(board, QStringLiteral("hellboard.zip"), *stream), ftZip);
  QStringList got;
  for (qsizetype i = 0; i < board->Step()->FLayers.Count(); ++i) {
    const TQelLayerItem& l = *board->Step()->FLayers.GetItem(i);
    got << l.Name() + QStringLiteral(" %1").arg(l.FeatureCount());
  }
  // The set has no outline file, so the mapper takes its only drawing (fab) for the outline and
  // the board also gets the rout layer built from it.
  got.removeIf([](const QString& l) { return l.startsWith(QLatin1String("---.gbr ")); });
  got.sort();
  EXPECT_EQ(got, expected);
  EXPECT_EQ(board->Step()->FLayers.GetFirstItemWithLayerID(766)->Name(),
            QStringLiteral("hellboard.plated-drill.cnc"));
  EXPECT_FALSE(board->BoundBox().ZeroExtent());
}

// A step exported as a zip of Gerber files opens again as the same board: copper, mask, legend and
// drill layers with their IDs and features, and the contour, read last, rebuilds the rout layer.
TEST_F(QelOpenStream, ExportedStepOpensAgain) {
  Members members = camArchive();
  members.emplace_back(QStringLiteral("board-01.gbr"), kLegend);  // the top solder mask
  members.emplace_back(QStringLiteral("board-20.gbr"), kCopper);  // the bottom copper
  std::unique_ptr<TQelBoard> original;
  const auto in = streamOf(zipOf(members));
  openBytes(original, QStringLiteral("board.zip"), *in);
  const QList<int32_t> kept{766, 768, 769, 1280, 1281};
  ASSERT_EQ(layerIds(*original->Step()), (QList<int32_t>{256, 260, 766, 768, 769, 1280, 1281}));

  std::unique_ptr<QBuffer> zip;
  original->Step()->ExportToGerberStreamZipped(zip, false, QString(), QString(), false, 1);
  ASSERT_TRUE(zip);
  std::unique_ptr<TQelBoard> board;
  const auto exported = streamOf(zip->data());
  EXPECT_EQ(openBytes(board, QStringLiteral("export.zip"), *exported), ftZip);
  const auto features = [&kept](const TQelStepItem& step) {
    QStringList lines;
    for (int32_t id : kept) {
      const TQelLayerItem* l = step.FLayers.GetFirstItemWithLayerID(id);
      lines << (l ? QStringLiteral("%1 %2").arg(id).arg(l->FeatureCount())
                  : QStringLiteral("%1 missing").arg(id));
    }
    return lines;
  };
  EXPECT_EQ(features(*board->Step()), features(*original->Step()));
  const TQelLayerItem* rout = board->Step()->FLayers.GetFirstItemWithLayerID(256);
  ASSERT_TRUE(rout);
  EXPECT_EQ(rout->FeatureCount(),
            original->Step()->FLayers.GetFirstItemWithLayerID(256)->FeatureCount());
  EXPECT_TRUE(board->Step()->FLayers.GetFirstItemWithLayerID(260));
  EXPECT_EQ(board->BoundBox(), original->BoundBox());
}

// A board whose contour the opener draws from its outline gets drill data read ten times too
// large scaled back; with the contour in the archive the board has one already and nothing runs.
TEST_F(QelOpenStream, DrillScaleRepairedOnceTheContourIsDrawn) {
  QByteArray drill = "M48\nMETRIC\nT01C0.800\n%\nT01\n";
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 6; ++y)
      drill += QStringLiteral("X%1.0Y%2.0\n").arg(x * 1000 / 9).arg(y * 800 / 5).toLatin1();
  drill += "M30\n";
  const QByteArray profile = "%TF.FileFunction,Profile,NP*%\n" + kOutline;
  const struct {
    const char* outlineName;
    QByteArray outline;
    int32_t drillEast;  // nm
  } kCases[] = {{"outline.gbr", profile, 100000000}, {"board---.gbr", kOutline, 1000000000}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.outlineName);
    const auto stream = streamOf(zipOf({{QString::fromLatin1(c.outlineName), c.outline},
                                        {QStringLiteral("board--0.drl"), drill}}));
    std::unique_ptr<TQelBoard> board;
    openBytes(board, QStringLiteral("board.zip"), *stream);
    TQelLayerItem* holes = board->Step()->FLayers.GetFirstItemWithLayerID(766);
    ASSERT_TRUE(holes);
    EXPECT_EQ(holes->CalculateBoundingBox(false).E, c.drillEast);
  }
}

namespace {

// Copper on both sides inside the customer's outline.
Members customerArchive(const QByteArray& outline) {
  const QByteArray top =
      "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.0*%\nD10*\nX130000000Y80000000D03*"
      "\nX190000000Y110000000D03*\nM02*\n";
  const QByteArray bottom =
      "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.0*%\nD10*\nX160000000Y95000000D03*\nM02*\n";
  return {{QStringLiteral("board.GTL"), top},
          {QStringLiteral("board.GBL"), bottom},
          {QStringLiteral("board.GKO"), outline}};
}

struct CustomerRoutes {
  const TQelFeSlotItem* outer = nullptr;
  int inner = 0;
};

CustomerRoutes routesOf(const TQelStepItem& step) {
  CustomerRoutes r;
  const TQelLayerItem* rout = step.FLayers.GetFirstItemWithLayerID(256);
  if (!rout || rout->SetCount() == 0) return r;
  const TQelListFeature& fs = rout->LastSet()->FFeatures;
  for (qsizetype i = 0; i < fs.Count(); ++i)
    if (const auto* slot = dynamic_cast<const TQelFeSlotItem*>(fs.GetItem(i))) {
      if (slot->Name() == QLatin1String("Outer")) r.outer = slot;
      r.inner += slot->Name() == QLatin1String("Inner");
    }
  return r;
}

TQelPoint boardMm(double x, double y) {
  return TQelPoint(int32_t(std::llround(x * 1e6)), int32_t(std::llround(y * 1e6)));
}

// The outer route follows the arc edge: the middle of the arc is on the board, a point next to the
// north-west corner at the arc's height is off it (a box around the outline would hold both).
void expectArcEdge(const TQelFeSlotItem& outer, TQelPoint origin) {
  TQelListPolyStep path;
  path.Add(std::make_unique<TQelPolyStepItem>(outer.Location()));
  for (qsizetype i = 0; i < outer.Segments().Count(); ++i)
    path.Add(outer.Segments().GetItem(i)->Clone(TQelPoint(), 0, false));
  const auto at = [&](double x, double y) {
    return TQelPoint(origin.X + boardMm(x, y).X, origin.Y + boardMm(x, y).Y);
  };
  EXPECT_TRUE(path.PointInPolygon(at(40, 56.5)));
  EXPECT_FALSE(path.PointInPolygon(at(1, 56.5)));
  EXPECT_FALSE(path.PointInPolygon(at(79, 56.5)));
  bool arcs = false;
  for (qsizetype i = 0; i < outer.Segments().Count(); ++i)
    arcs = arcs || outer.Segments().GetItem(i)->IsArc();
  EXPECT_TRUE(arcs) << "the chords were not fitted with arcs";
}

}  // namespace

// A real customer's outline, in nine open chains out of order with gaps of up to 0.276 mm and
// loops inside, gives the board its contour with the cut-outs: the gaps are joined (a pen of
// 0.2 mm, and exports that round each end on its own, leave such gaps; every viewer draws the
// outline closed) and named in the link report. One gap of half a millimetre leaves the outline
// open: no contour, and the user is told where the gap is.
TEST_F(QelOpenStream, CustomersOutlineInOpenChainsGivesTheContour) {
  const auto stream = streamOf(zipOf(customerArchive(customerOutline(kCustomerGaps))));
  std::unique_ptr<TQelBoard> board;
  const TQelOpened opened = TQelOpenFile::OpenStream(board, QStringLiteral("customer.zip"), *stream,
                                                     false, QString(), fpNonGraphic, QString(), 0);
  const TQelStepItem& step = *board->Step();
  ASSERT_TRUE(step.FLayers.GetFirstItemWithLayerID(260)) << opened.LinkReport.toStdString();
  const CustomerRoutes routes = routesOf(step);
  ASSERT_TRUE(routes.outer) << opened.LinkReport.toStdString();
  EXPECT_EQ(routes.inner, 4);  // the rectangles; holes under 10 mm are no cut-outs
  expectArcEdge(*routes.outer, boardMm(kOutlineX, kOutlineY));
  // The board is its outline: 80 mm wide, 57.1 mm high at the arc's middle.
  EXPECT_EQ(board->BoundBox().W, 120000000);
  EXPECT_EQ(board->BoundBox().E, 200000000);
  EXPECT_EQ(board->BoundBox().S, 70000000);
  EXPECT_NEAR(board->BoundBox().N, 70000000 + 57110000, 20000);
  EXPECT_TRUE(opened.LinkReport.contains(QStringLiteral("6 gap(s) were joined")))
      << opened.LinkReport.toStdString();
  EXPECT_TRUE(opened.LinkReport.contains(QStringLiteral("gap of 0.276 mm between (")))
      << opened.LinkReport.toStdString();
  EXPECT_EQ(opened.Warnings(), QString());

  std::array<double, 9> open = kCustomerGaps;
  open[0] = 0.5;
  const auto openStream = streamOf(zipOf(customerArchive(customerOutline(open))));
  std::unique_ptr<TQelBoard> openBoard;
  const QString warnings =
      TQelOpenFile::OpenStream(openBoard, QStringLiteral("customer.zip"), *openStream, false,
                               QString(), fpNonGraphic, QString(), 0)
          .Warnings();
  EXPECT_FALSE(openBoard->Step()->HasValidOuterContour());
  // The gap is at the end of the tenth stroke of the south edge: (3 + 74 / 2, 0) less 0.5 mm.
  EXPECT_TRUE(warnings.contains(
      QStringLiteral("No board contour was made from the outline board.GKO: it does not close.")))
      << warnings.toStdString();
  EXPECT_TRUE(
      warnings.contains(QStringLiteral("gap of 0.5 mm between (159.5, 70.0) and (160.0, 70.0)")))
      << warnings.toStdString();
}

// A customer's archive whose board.GKO holds one short rout and no contour: a line of 0.45 mm 1 nm
// off level, no board's edge: the board is as large as its copper, in its box and in its picture,
// and the user is told that no contour came of the outline. (An outline drawn with width either
// way stays the board's box however far the copper reaches: QelDataTest holds that.)
TEST_F(QelOpenStream, ShortRoutOnTheOutlineIsNoBoard) {
  const QByteArray top =
      "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.0*%\nD10*\nX50000000Y20000000D03*\nX90000000Y45000000D03*"
      "\nM02*\n";
  const QByteArray bottom =
      "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.0*%\nD10*\nX70000000Y30000000D03*\nM02*\n";
  const struct {
    const char* name;
    QByteArray strokes;
  } routs[] = {
      {"Slit", "X68875000Y35799999D02*\nX69325000Y35800000D01*\n"},
  };
  for (const auto& rout : routs) {
    SCOPED_TRACE(rout.name);
    const QByteArray outline =
        "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\n" + rout.strokes + "M02*\n";
    const auto stream = streamOf(zipOf({{QStringLiteral("board.GTL"), top},
                                        {QStringLiteral("board.GBL"), bottom},
                                        {QStringLiteral("board.GKO"), outline}}));
    std::unique_ptr<TQelBoard> board;
    const TQelOpened opened =
        TQelOpenFile::OpenStream(board, QStringLiteral("customer.zip"), *stream, false, QString(),
                                 fpNonGraphic, QString(), 0);
    ASSERT_TRUE(board->Step()->FLayers.GetFirstItemWithLayerID(260))
        << opened.LinkReport.toStdString();
    // The pads of 1 mm: from (49.5, 19.5) to (90.5, 45.5) mm.
    const TQelBox copper(49500000, 19500000, 90500000, 45500000);
    EXPECT_EQ(board->Step()->CalculateBoundingBox(true), copper);
    QByteArray svg;
    WriteStepToSvg(*board->Step(), svg);
    EXPECT_TRUE(svg.startsWith("<svg viewBox=\"49.5 -19.5 41.0 26.0\"")) << svg.left(80).data();
    EXPECT_TRUE(opened.Warnings().contains(QStringLiteral(
        "No board contour was made from the outline board.GKO: it holds no closed path of 10 mm "
        "or more.")))
        << opened.Warnings().toStdString();
  }
}

// A closed round outline flattened into 3200 chords is more than a contour is made from: the
// user is told that, not that the drawing does not close.
TEST_F(QelOpenStream, OutlineOfTooManyStrokesSaysSo) {
  QByteArray outline = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\n";
  constexpr int kChords = 3200;
  for (int i = 0; i <= kChords; ++i) {
    const double a = 2 * M_PI * (i % kChords) / kChords;
    outline += "X" + QByteArray::number(qRound(100e6 + 30e6 * std::cos(a))) + "Y" +
               QByteArray::number(qRound(80e6 + 30e6 * std::sin(a))) + (i ? "D01*\n" : "D02*\n");
  }
  outline += "M02*\n";
  const QByteArray top =
      "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.0*%\nD10*\nX100000000Y80000000D03*\nM02*\n";
  const auto stream =
      streamOf(zipOf({{QStringLiteral("board.GTL"), top}, {QStringLiteral("board.GKO"), outline}}));
  std::unique_ptr<TQelBoard> board;
  const TQelOpened opened = TQelOpenFile::OpenStream(board, QStringLiteral("customer.zip"), *stream,
                                                     false, QString(), fpNonGraphic, QString(), 0);
  EXPECT_FALSE(board->Step()->HasValidOuterContour());
  EXPECT_TRUE(opened.Warnings().contains(
      QStringLiteral("No board contour was made from the outline board.GKO: it holds 3200 strokes, "
                     "more than the 3000 a contour is made of.")))
      << opened.Warnings().toStdString();
}

// A board published from a customer's zipped Gerber archive (its contour made of the drawn outline,
// which carries no rout codes) and then panelized keeps its own contour on every copy: the arc edge
// and the four cut-outs, not the router's path around its box. The router runs half its width
// outside the drawn edge and inside each cut-out, never on the board. The board lies away from the
// origin.
TEST_F(QelOpenStream, PublishedBoardFromAnArchiveKeepsItsContourOnAPanel) {
  const auto stream = streamOf(zipOf(customerArchive(customerOutline(kCustomerGaps))));
  std::unique_ptr<TQelBoard> opened;
  openBytes(opened, QStringLiteral("customer.zip"), *stream);
  // The contour as drawn: the automatic contour runs on the customer's lines.
  const CustomerRoutes drawn = routesOf(*opened->Step());
  ASSERT_TRUE(drawn.outer);
  ASSERT_EQ(drawn.inner, 4);
  const TQelPoint origin = opened->Step()->BoundBox().SW();
  const auto shifted = [&](TQelBox b) {
    return TQelBox(b.W - origin.X, b.S - origin.Y, b.E - origin.X, b.N - origin.Y);
  };
  std::vector<TQelBox> drawnCutOuts;
  const TQelListFeature& drawnFs =
      opened->Step()->FLayers.GetFirstItemWithLayerID(256)->LastSet()->FFeatures;
  for (qsizetype i = 0; i < drawnFs.Count(); ++i)
    if (drawnFs.GetItem(i)->Name() == QLatin1String("Inner"))
      drawnCutOuts.push_back(
          shifted(static_cast<const TQelFeSlotItem*>(drawnFs.GetItem(i))->Segments().BoundBox()));
  const TQelBox drawnEdge = shifted(drawn.outer->Segments().BoundBox());

  QBuffer product;
  product.setData(productFileOf(*opened, QStringLiteral("ProductTypeID=1")));
  product.open(QIODevice::ReadWrite);
  std::unique_ptr<TQelBoard> board = CreateFromProdFile(product);
  ASSERT_TRUE(board);
  constexpr int32_t kRouteWidth = 1200000;
  board->EmbedStep(2, 2, kRouteWidth, TQelBox(10000000, 10000000, 10000000, 10000000),
                   TQelPoint(4000000, 4000000), false, false, false, false, PCSNormal);
  auto* panel = dynamic_cast<TQelStepContainer*>(board->Step());
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->FEmbeddeds.Count(), 1);
  ASSERT_EQ(panel->FInstances.Count(), 4);
  const TQelStepItem& embedded = *panel->FEmbeddeds.First();
  const CustomerRoutes routes = routesOf(embedded);
  ASSERT_TRUE(routes.outer);
  EXPECT_EQ(routes.inner, 4);
  // The board entered the panel with its box at the origin: its outline is at (0, 0) now.
  expectArcEdge(*routes.outer, TQelPoint(0, 0));
  EXPECT_EQ(embedded.FProfile.BoundBox(), drawnEdge);
  EXPECT_EQ(embedded.BoundBox(), drawnEdge);
  EXPECT_EQ(routes.outer->RouteWidth(), kRouteWidth);
  EXPECT_EQ(embedded.RouteWidth(), kRouteWidth);
  TQelBox outerPath = drawnEdge;
  outerPath.Expand(kRouteWidth / 2);
  EXPECT_EQ(routes.outer->Segments().BoundBox(), outerPath);
  // The cut-outs of a step routed with the given width, half of it inside a drawn cut-out.
  const auto cutOutsRouted = [&](const TQelStepItem& s, int32_t width) {
    const TQelListFeature& fs = s.FLayers.GetFirstItemWithLayerID(256)->LastSet()->FFeatures;
    int matched = 0;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      const auto* slot = dynamic_cast<const TQelFeSlotItem*>(fs.GetItem(i));
      if (!slot || slot->Name() != QLatin1String("Inner") || slot->RouteWidth() != width) continue;
      TQelBox path = slot->Segments().BoundBox();
      path.Expand(width / 2);
      matched += std::count(drawnCutOuts.begin(), drawnCutOuts.end(), path) == 1;
    }
    return matched;
  };
  EXPECT_EQ(cutOutsRouted(embedded, kRouteWidth), 4);
  // Added to a panel that holds a mix of boards (it has BV text), the cut-outs take that panel's
  // route width too, not the thin tool the contour was drawn with.
  {
    std::unique_ptr<TQelBoard> shown = panelBoard();
    auto* mix = dynamic_cast<TQelStepContainer*>(shown->Step());
    constexpr int32_t kMixWidth = 1000000;
    const auto again = streamOf(productFileOf(*opened, QStringLiteral("ProductTypeID=1")));
    static_cast<void>(TQelOpenFile::OpenStream(shown, QStringLiteral("100123"), *again, false,
                                               QString(), fpNonGraphic, QStringLiteral("BV"),
                                               kMixWidth));
    ASSERT_EQ(mix->FEmbeddeds.Count(), 2);
    const TQelStepItem& joined = *mix->FEmbeddeds.Last();
    EXPECT_EQ(routesOf(joined).inner, 4);
    EXPECT_EQ(cutOutsRouted(joined, kMixWidth), 4);
  }
  // The panel's boards take the drawn board's share of the panel.
  EXPECT_NEAR(panel->Occupancy(),
              4.0 * drawnEdge.GetWidth() * drawnEdge.GetHeight() / panel->BoundBox().GetArea(), 0.05);

  // Every copy is that board: cut-outs and arc edge at each place on the flattened panel (where
  // the boards' routes are the panel's slots).
  const std::unique_ptr<TQelStepItem> flat = panel->Flatten(false);
  const TQelLayerItem* rout = flat->FLayers.GetFirstItemWithLayerID(256);
  ASSERT_TRUE(rout);
  std::vector<TQelPoint> arcCentres, slotCentres;
  for (qsizetype s = 0; s < rout->SetCount(); ++s)
    for (qsizetype f = 0; f < rout->FSets.GetItem(s)->FeatureCount(); ++f)
      if (const auto* slot =
              dynamic_cast<const TQelFeSlotItem*>(rout->FSets.GetItem(s)->FFeatures.GetItem(f))) {
        slotCentres.push_back(slot->BoundBox.GetCenter());
        for (qsizetype i = 0; i < slot->Segments().Count(); ++i)
          if (slot->Segments().GetItem(i)->IsArc() &&
              slot->Segments().GetItem(i)->Radius() > 90000000)
            arcCentres.push_back(slot->Segments().GetItem(i)->Center);
      }
  const auto near = [](const std::vector<TQelPoint>& points, TQelPoint p) {
    return std::any_of(points.begin(), points.end(),
                       [&](TQelPoint c) { return c.Colocated(p, 300000, 300000); });
  };
  const double cutOuts[4][2] = {{22.5, 18.5}, {52.5, 18.5}, {21, 34}, {56, 34}};
  for (qsizetype n = 0; n < panel->FInstances.Count(); ++n) {
    const TQelInstanceItem& inst = *panel->FInstances.GetItem(n);
    SCOPED_TRACE(n);
    // The arc's centre lies 42.9 mm below the board's south edge, at its middle.
    EXPECT_TRUE(near(arcCentres, inst.LocalToGlobalPoint(
                                     boardMm(40, 50 - std::sqrt(100.0 * 100 - 37.0 * 37)))));
    for (const auto& c : cutOuts)
      EXPECT_TRUE(near(slotCentres, inst.LocalToGlobalPoint(boardMm(c[0], c[1]))));
  }
}

// A real board's copper (the corpus' jj, which lies away from the origin) with the outline its
// customer drew around it: round corners and a cut-out, no rout codes. On a panel the board's rout
// is that drawing, the router half its width outside the edge and inside the cut-out.
TEST_F(QelOpenStream, CorpusBoardWithADrawnOutlineKeepsItOnAPanel) {
  const QString path = corpusDir() + QStringLiteral("/gerbv/example/jj/l1-1.grb");
  QFile copper(path);
  if (!copper.open(QIODevice::ReadOnly)) QEL_CORPUS_MISSING();
  const QByteArray top = copper.readAll();
  QString report;
  const TQelBox box = TQelInParser::Parse(path, report, 1280)->CalculateBoundingBox(true);
  // Away from the origin.
  ASSERT_TRUE(box.W > 10000000 || box.S > 10000000 || box.E < -10000000 || box.N < -10000000);
  // The drawn edge: 3 mm round the copper, corners of 3 mm radius; the cut-out 12 mm square in
  // the middle. Micrometres in the outline's format.
  const TQelBox edge(box.W / 1000000 * 1000000 - 3000000, box.S / 1000000 * 1000000 - 3000000,
                     box.E / 1000000 * 1000000 + 4000000, box.N / 1000000 * 1000000 + 4000000);
  const TQelPoint mid = edge.GetCenter();
  const TQelBox cutOut(mid.X / 1000 * 1000 - 6000000, mid.Y / 1000 * 1000 - 6000000,
                       mid.X / 1000 * 1000 + 6000000, mid.Y / 1000 * 1000 + 6000000);
  const auto xy = [](int32_t x, int32_t y) {
    return "X" + QByteArray::number(x / 1000) + "Y" + QByteArray::number(y / 1000);
  };
  const int32_t r = 3000000;
  QByteArray outline = "%FSLAX43Y43*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nG75*\nG01*\n";
  outline += xy(edge.W + r, edge.S) + "D02*\n" + xy(edge.E - r, edge.S) + "D01*\nG03*\n";
  outline += xy(edge.E, edge.S + r) + "I0J3000D01*\nG01*\n" + xy(edge.E, edge.N - r) + "D01*\nG03*\n";
  outline += xy(edge.E - r, edge.N) + "I-3000J0D01*\nG01*\n" + xy(edge.W + r, edge.N) + "D01*\nG03*\n";
  outline += xy(edge.W, edge.N - r) + "I0J-3000D01*\nG01*\n" + xy(edge.W, edge.S + r) + "D01*\nG03*\n";
  outline += xy(edge.W + r, edge.S) + "I3000J0D01*\nG01*\n";
  outline += xy(cutOut.W, cutOut.S) + "D02*\n" + xy(cutOut.E, cutOut.S) + "D01*\n" +
             xy(cutOut.E, cutOut.N) + "D01*\n" + xy(cutOut.W, cutOut.N) + "D01*\n" +
             xy(cutOut.W, cutOut.S) + "D01*\nM02*\n";
  const auto stream =
      streamOf(zipOf({{QStringLiteral("board.GTL"), top}, {QStringLiteral("board.GKO"), outline}}));
  std::unique_ptr<TQelBoard> board;
  openBytes(board, QStringLiteral("customer.zip"), *stream);
  ASSERT_TRUE(routesOf(*board->Step()).outer);
  ASSERT_EQ(board->BoundBox().SW(), edge.SW());

  constexpr int32_t kRouteWidth = 1600000;
  board->EmbedStep(3, 2, kRouteWidth, TQelBox(10000000, 10000000, 10000000, 10000000),
                   TQelPoint(4000000, 4000000), false, false, false, false, PCSNormal);
  auto* panel = dynamic_cast<TQelStepContainer*>(board->Step());
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->FEmbeddeds.Count(), 1);
  const TQelStepItem& embedded = *panel->FEmbeddeds.First();
  const auto atOrigin = [&](TQelBox b) {
    return TQelBox(b.W - edge.W, b.S - edge.S, b.E - edge.W, b.N - edge.S);
  };
  const CustomerRoutes routes = routesOf(embedded);
  ASSERT_TRUE(routes.outer);
  EXPECT_EQ(routes.inner, 1);
  EXPECT_EQ(embedded.FProfile.BoundBox(), atOrigin(edge));
  EXPECT_EQ(embedded.RouteWidth(), kRouteWidth);
  TQelBox outerPath = atOrigin(edge);
  outerPath.Expand(kRouteWidth / 2);
  EXPECT_EQ(routes.outer->Segments().BoundBox(), outerPath);
  const TQelListFeature& fs = embedded.FLayers.GetFirstItemWithLayerID(256)->LastSet()->FFeatures;
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    const auto* slot = dynamic_cast<const TQelFeSlotItem*>(fs.GetItem(i));
    if (!slot || slot->Name() != QLatin1String("Inner")) continue;
    TQelBox innerPath = atOrigin(cutOut);
    innerPath.Expand(-kRouteWidth / 2);
    EXPECT_EQ(slot->RouteWidth(), kRouteWidth);
    EXPECT_EQ(slot->Segments().BoundBox(), innerPath);
  }
}
