// The panel editor's login bridge against the local server: logging in for the panel editor,
// the product record of a panel of two products, and publishing a panel whose stored Gerber
// files gerbv and our reader read alike; failures leave the panel as it was.
#include "paneleditor/QelLogin.h"

#include "panel/PanelTestKit.h"
#include "server/ServerProcess.h"
#include "TestPaths.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "panel/QelCoupons.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"
#include "readers/QelInParser.h"
#include "paneleditor/ProdChooserModel.h"
#include "paneleditor/dlgChooseCoupon.h"
#include "paneleditor/fraProdChooser.h"
#include "viewer/QelVwrTypes.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

class QelLoginTest : public ServerSuite {
protected:
  void SetUp() override {
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    access.SetServerUrl(server->Url());
    previous = setProductBackend(&products);
  }
  void TearDown() override { setProductBackend(previous); }
  void logIn(const QString& user) {
    access.ConnectionInfo.AppId = AIPANEL;
    access.Login(user, kDemoPassword);
  }
  // A bridge for a session that already exists: no login window may show.
  std::unique_ptr<TQelLogin> bridge() {
    return std::make_unique<TQelLogin>(access, browser, nullptr,
                                       [](TdmAccessZIV&, TApplicationIdZiv) {
                                         ADD_FAILURE() << "login window shown";
                                         return TdlgLogin::Outcome::Cancelled;
                                       });
  }

  TdmAccessZIV access;
  TdmBrowserZIV browser{access};
  TdmOfficeZIV office{access};
  ZivProductBackend products{browser, office};
  ProductBackend* previous = nullptr;
};

// A board of the corpus' real top copper, routed, named after a product number.
std::unique_ptr<TQelStepItem> realBoard(const QString& number) {
  QString report;
  std::unique_ptr<TQelLayerItem> copper = TQelInParser::Parse(
      corpusDir() + QStringLiteral("/gerbv/example/eaglecad1/top-cop.gbx"), report, 1280);
  EXPECT_TRUE(copper && copper->FeatureCount() > 0) << report.toStdString();
  copper->CalculateBoundingBox(true);
  const TQelBox b = copper->BoundBox();
  auto board =
      makeBoard(number, b.GetWidth() / 1e6, b.GetHeight() / 1e6, 2.4, b.W / 1e6, b.S / 1e6);
  board->FLayers.GetFirstItemWithLayerID(260)->FShapes.GetItem(0)->SetTag(91);
  board->FLayers.Delete(board->FLayers.GetIndexOfFirstItemWithLayerID(1280));
  board->AddLayerItem(std::move(copper), number + QStringLiteral("-top.gbr"));
  board->CalculateBoundingBox(true);
  return board;
}

// Objects gerbv reads from a Gerber file: it writes them back as RS-274X, one flash (D03), one
// draw (D01 outside a region) or one region (G36) each.
int gerbvObjectCount(const QString& gerbv, const QString& file, const QTemporaryDir& dir) {
  const QString out = dir.filePath(QStringLiteral("gerbv-out.gbr"));
  QFile::remove(out);
  QProcess run;
  run.start(gerbv,
            {QStringLiteral("-x"), QStringLiteral("rs274x"), QStringLiteral("-o"), out, file});
  EXPECT_TRUE(run.waitForFinished(-1));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  QFile f(out);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  int count = 0;
  bool region = false;
  for (const QByteArray& raw : f.readAll().split('*')) {
    const QByteArray s = raw.trimmed();
    if (s.contains("G36")) {
      region = true;
      ++count;
    }
    if (s.contains("G37")) region = false;
    if (s.endsWith("D03") || s.endsWith("D3")) ++count;
    if (!region && (s.endsWith("D01") || s.endsWith("D1"))) ++count;
  }
  return count;
}

TEST_F(QelLoginTest, LogsInForThePanelEditorUntilLoggedInOrCancelled) {
  struct Case {
    const char* name;
    std::vector<TdlgLogin::Outcome> answers;  // what the window ends with, call by call
    bool loggedIn;
  };
  const Case cases[] = {
      {"CancelledAtOnce", {TdlgLogin::Outcome::Cancelled}, false},
      {"LoggedInAtOnce", {TdlgLogin::Outcome::LoggedIn}, true},
      {"OfflineCounts", {TdlgLogin::Outcome::Offline}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TdmAccessZIV a;
    a.SetServerUrl(server->Url());
    std::vector<TApplicationIdZiv> asked;
    size_t next = 0;
    TQelLogin login(a, browser, nullptr, [&](TdmAccessZIV& conn, TApplicationIdZiv appId) {
      asked.push_back(appId);
      const TdlgLogin::Outcome o = c.answers.at(next++);
      if (o == TdlgLogin::Outcome::LoggedIn) {
        conn.ConnectionInfo.AppId = appId;
        conn.Login(QStringLiteral("demo"), kDemoPassword);
      }
      if (o == TdlgLogin::Outcome::Offline) conn.SetOfflineMode(true);
      return o;
    });
    EXPECT_EQ(a.LoggedIn(), c.loggedIn);
    EXPECT_EQ(asked, std::vector<TApplicationIdZiv>{AIPANEL});
    EXPECT_EQ(login.FProduct->ProdTypeID(), 1);  // the "DEFAULT" board product
    EXPECT_FALSE(login.FProductLoaded);
    // Already logged in: only a forced login shows the window again.
    if (c.loggedIn) {
      EXPECT_TRUE(login.Login(false));
      EXPECT_EQ(asked.size(), 1u);
    }
  }
}

TEST_F(QelLoginTest, PanelOfTwoProductsBuildsOneRecord) {
  logIn(QStringLiteral("demo"));
  auto doc = makePanel(makeBoard(QStringLiteral("100001"), 62.4, 42.4), 2, 1, mmBox(10, 10, 10, 10),
                       mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  // The partner's board, shared with the demo company, joins the panel once.
  const qsizetype b = panel.AddStepItem(makeBoard(QStringLiteral("100005"), 30, 20));
  panel.AddInstance(panel.FEmbeddeds.GetItem(b), mmPoint(150, 10), 0, false);
  panel.CalculateBoundingBox(true);

  ScriptedMessages messages;
  auto login = bridge();
  ASSERT_TRUE(login->PopulateProduct(panel));
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
  const TtrnProduct& p = *login->FProduct;
  EXPECT_TRUE(login->FProductLoaded);
  EXPECT_EQ(p.Name(), QStringLiteral("Demo controller board, Partner sensor board"));
  EXPECT_EQ(p.Article(), QStringLiteral("DEMO-100001, DEMO-100005"));
  EXPECT_EQ(p.BrdsOnPanel(), 3);
  EXPECT_EQ(p.ProdsOnPanel(), 2);
  EXPECT_EQ(p.StyleID(), 4001);  // the first board's build
  EXPECT_EQ(p.Layers(), 4);
  EXPECT_EQ(p.ProdID(), 0);
  EXPECT_EQ(p.PublisherID(), 0);  // the first board's publisher and owner are not the panel's
  EXPECT_EQ(p.OwnerID(), 0);
  EXPECT_NEAR(p.SizeX(), panel.BoundBox().GetWidth() / 1e6, 0.01);
  EXPECT_EQ(login->FBoardIds, (QList<int32_t>{1, 5}));

  // The assembly 100003 is no board product: reported, and the record stays unloaded.
  panel.FEmbeddeds.GetItem(b)->SetName(QStringLiteral("100003"));
  ASSERT_FALSE(login->PopulateProduct(panel));
  EXPECT_FALSE(login->FProductLoaded);
  EXPECT_EQ(messages.texts().last(), QStringLiteral("100003 is not a board product"));
  EXPECT_EQ(messages.requests().back().kind, MsgKind::Error);

  // The single-board form loads the stored record of a number.
  TQelStepItem& step = *panel.FEmbeddeds.First();
  ASSERT_TRUE(login->PopulateProduct(step, QStringLiteral("100001")));
  EXPECT_EQ(login->FProduct->Name(), QStringLiteral("Demo controller board"));
  EXPECT_FALSE(login->PopulateProduct(step, QStringLiteral("999999")));
  EXPECT_FALSE(login->FProductLoaded);
}

TEST_F(QelLoginTest, PublishedPanelIsStoredWithGerbersThatGerbvReadsAlike) {
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (gerbv.isEmpty()) QEL_PEER_MISSING("gerbv");
  logIn(QStringLiteral("demo"));
  auto doc =
      makePanel(realBoard(QStringLiteral("100001")), 2, 1, mmBox(10, 10, 10, 10), mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  ScriptedMessages messages;
  auto login = bridge();
  ASSERT_TRUE(login->PopulateProduct(panel));
  std::unique_ptr<QBuffer> zip;
  const QString number = login->Publish(
      panel, zip, QStringLiteral("Demo panel 2x1"), QStringLiteral("ART-7"),
      QStringLiteral("Two up"),
      [](const QString& n) { return QStringLiteral("Publishing info for ") + n; }, 0);
  ASSERT_FALSE(number.isEmpty()) << messages.texts().join(u'|').toStdString();
  EXPECT_EQ(messages.texts().last(),
            QStringLiteral("The new product number is: ") + number +
                QStringLiteral(".\r\nYou will find the new product in the \"Never ordered\" "
                               "folder of the Tarnis Quorvane Product Browser."));
  EXPECT_EQ(panel.Name(), QStringLiteral("Demo panel 2x1"));
  EXPECT_EQ(panel.Tag(), number.toInt());

  // The server holds the product with its record and the archive as uploaded.
  const int32_t id = browser.GetProductId(number);
  ASSERT_GT(id, 0);
  TtrnProduct stored(id);
  EXPECT_EQ(stored.Name(), QStringLiteral("Demo panel 2x1"));
  EXPECT_EQ(stored.Article(), QStringLiteral("ART-7"));
  EXPECT_EQ(stored.BrdsOnPanel(), 2);
  EXPECT_EQ(stored.PublisherID(), access.UserLicenseID());
  EXPECT_EQ(stored.PublisherName(), QStringLiteral("demo"));
  std::unique_ptr<QBuffer> archive = browser.GetProduct(id);
  ASSERT_TRUE(archive);
  const ZipArchive stored_zip(archive->data());
  QTemporaryDir dir;
  int compared = 0;
  int features = 0;
  for (int i = 0; i < stored_zip.Count(); ++i) {
    const QString name = stored_zip.Name(i);
    if (!name.endsWith(QStringLiteral(".gbr"), Qt::CaseInsensitive)) continue;
    SCOPED_TRACE(name.toStdString());
    const QByteArray bytes = stored_zip.Read(i);
    const QString path = dir.filePath(QStringLiteral("member.gbr"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QString report;
    const std::unique_ptr<TQelLayerItem> ours = TQelInParser::Parse(path, report, 0);
    ASSERT_TRUE(ours);
    const int theirs = gerbvObjectCount(gerbv, path, dir);
    EXPECT_EQ(theirs, int(ours->FeatureCount()));
    features += theirs;
    ++compared;
  }
  EXPECT_GE(compared, 4);
  EXPECT_GT(features, 1000);  // the real copper layer was among them
  EXPECT_GE(stored_zip.IndexOf(QStringLiteral("PanelReport.txt")), 0);
}

TEST_F(QelLoginTest, FailedPublishIsAFailureAndLeavesTheBoardAsItWas) {
  enum Board { Exportable, Empty, BadOutlineTool };
  struct Case {
    const char* name;
    const char* user;
    Board board;
  };
  // "viewer" may neither take a product number nor publish: refused before anything is written. A
  // hidden outline tool (tag -1) that a feature uses makes the writer refuse the layer.
  const Case cases[] = {{"NumberRefused", "viewer", Exportable},
                        {"NothingExported", "demo", Empty},
                        {"ExportRefused", "demo", BadOutlineTool}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    access.Logout();
    logIn(QString::fromLatin1(c.user));
    auto board = c.board == Empty ? std::make_unique<TQelStepItem>(nullptr)
                                  : makeBoard(QStringLiteral("100001"), 30, 20);
    if (c.board == Exportable)
      board->FLayers.GetFirstItemWithLayerID(260)->FShapes.GetItem(0)->SetTag(91);
    else if (c.board == BadOutlineTool)
      board->FLayers.GetFirstItemWithLayerID(260)->FShapes.GetItem(0)->SetTag(-1);
    board->SetName(QStringLiteral("100001"));
    board->SetTag(17);
    ScriptedMessages messages;
    auto login = bridge();
    ASSERT_TRUE(login->PopulateProduct(*board, QStringLiteral("100001")));
    std::unique_ptr<QBuffer> zip;
    const QString number =
        login->Publish(*board, zip, nullptr, QStringLiteral("New"), QString(), QString());
    EXPECT_TRUE(number.isEmpty());
    EXPECT_EQ(board->Name(), QStringLiteral("100001"));
    EXPECT_EQ(board->Tag(), 17);
    EXPECT_EQ(login->FProduct->ProdNr(), QStringLiteral("100001"));
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests().front().kind, MsgKind::Error);
    const QString text = messages.texts().front();
    if (c.board == Exportable) {
      EXPECT_TRUE(text.startsWith(QStringLiteral("No product number could be taken from the server."))) << text.toStdString();
      continue;
    }
    // The error names the number that was taken, and no product of that number exists.
    const QString taken = text.section(u' ', 2, 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Publishing product ") + taken + u' '))
        << text.toStdString();
    EXPECT_GT(taken.toInt(), 100000);
    EXPECT_EQ(browser.GetProductId(taken), 0);
  }
}

// Masks mode publishes one board: the new package is the product's own files with the board's
// Gerber files written over them, owned by the user's company and related to the old product.
TEST_F(QelLoginTest, PublishedBoardKeepsTheProductsOtherFiles) {
  logIn(QStringLiteral("demo"));
  ScriptedMessages messages;
  auto login = bridge();
  auto board = makeBoard(QStringLiteral("100001"), 30, 20);
  board->FLayers.GetFirstItemWithLayerID(260)->FShapes.GetItem(0)->SetTag(91);
  ASSERT_TRUE(login->PopulateProduct(*board, QStringLiteral("100001")));
  std::unique_ptr<QBuffer> original = browser.GetProduct(1);
  ASSERT_TRUE(original);
  QByteArray package = original->data();
  RestoreZipSignature(package);  // the viewer holds the product's files as a plain zip
  const TZipStream files(package);
  std::unique_ptr<QBuffer> zip;
  const QString number = login->Publish(*board, zip, &files, QStringLiteral("With masks"),
                                        QStringLiteral("ART-M"), QStringLiteral("Masks||tail"));
  ASSERT_FALSE(number.isEmpty()) << messages.texts().join(u'|').toStdString();
  EXPECT_NE(number, QStringLiteral("100001"));
  const int32_t id = browser.GetProductId(number);
  ASSERT_GT(id, 0);
  TtrnProduct stored(id);
  EXPECT_EQ(stored.Description(), QStringLiteral("Masks||tail"));
  EXPECT_EQ(stored.OwnerID(), access.UserTrnCoID());
  const ZipArchive newZip(browser.GetProduct(id)->data());
  // Every member of the old package is there unchanged, but the Gerber files and the old
  // board's specification, which the export replaces (the record travels as the product's text).
  const ZipArchive oldZip(files.Bytes());
  int kept = 0;
  for (int i = 0; i < oldZip.Count(); ++i) {
    if (oldZip.Name(i).endsWith(QStringLiteral(".gbr"), Qt::CaseInsensitive) ||
        oldZip.Name(i) == QStringLiteral("BoardSpecs.txt"))
      continue;
    const int j = newZip.IndexOf(oldZip.Name(i));
    ASSERT_GE(j, 0) << oldZip.Name(i).toStdString();
    EXPECT_EQ(newZip.Read(j), oldZip.Read(i));
    ++kept;
  }
  EXPECT_GT(kept, 0);
  EXPECT_GE(newZip.IndexOf(QStringLiteral("100001-contour.gbr")), 0);
}

// Office users see a picture of the focused product, drawn from the product's own data. The rows
// load after the show: a server call's wait inside it would delete widgets being shown.
TEST_F(QelLoginTest, ChooserShowsThePictureOfTheFocusedProduct) {
  logIn(QStringLiteral("office"));
  QWidget window;
  int fetched = 0;
  auto* chooser = new TfraProdChooser(&window, [this, &fetched] {
    ++fetched;
    return ProdChooserModel::RowsFromTable(*browser.GetChooserProducts(1));
  });
  QPointer<QWidget> dropped = new QWidget(&window);
  dropped->deleteLater();  // as a layout does with widgets it drops while the window shows
  window.show();
  EXPECT_TRUE(dropped) << "an event loop ran while the chooser was being shown";
  EXPECT_EQ(chooser->Model()->rowCount(), 0);
  QCoreApplication::processEvents();
  ASSERT_GT(chooser->Model()->rowCount(), 0);
  window.hide();
  window.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(fetched, 1);  // loaded once
  chooser->SetShowPictures(true);
  chooser->Tree()->setCurrentIndex(chooser->Model()->index(0, 0));
  EXPECT_EQ(chooser->SelectedProductNr(), QStringLiteral("100001"));
  ASSERT_FALSE(chooser->Picture()->pixmap().isNull()) << chooser->Picture()->text().toStdString();
  const QImage picture = chooser->Picture()->pixmap().toImage();
  int coloured = 0;  // something of the board is drawn on the background
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != picture.pixel(0, 0)) ++coloured;
  EXPECT_GT(coloured, 100);
}

// The coupon chooser on the server's list: the company's single boards whose short side fits
// the frame margin; the demo board is 62.4 x 42.4 mm and its panel is never offered.
TEST_F(QelLoginTest, CouponChooserOffersTheCompanysBoardsThatFit) {
  logIn(QStringLiteral("demo"));
  const auto rows = [this] {
    return ProdChooserModel::RowsFromTable(*browser.GetChooserProducts(0));
  };
  TdlgChooseCoupon narrow(42.3f, rows);
  EXPECT_EQ(narrow.Tree()->model()->rowCount(), 0);
  TdlgChooseCoupon wide(42.4f, rows);
  QAbstractItemModel& listed = *wide.Tree()->model();
  int demoRow = -1;
  for (int r = 0; r < listed.rowCount(); ++r) {
    const QString nr = listed.index(r, 0).data().toString();
    EXPECT_NE(nr, QStringLiteral("100002"));  // the panel
    if (nr == QStringLiteral("100001")) demoRow = r;
  }
  ASSERT_GE(demoRow, 0);
  wide.Tree()->setCurrentIndex(listed.index(demoRow, 0));
  const TBrdCouponRec coupon = wide.Coupon();
  EXPECT_EQ(coupon.ProdNr, QStringLiteral("100001"));
  EXPECT_EQ(coupon.Box, mmBox(0, 0, 62.4, 42.4));
}

}  // namespace
