// Publishing a panel of the local server's real board over HTTP: the product's specification,
// owner, boards and package as the server stored them, the package read by unzip and every
// Gerber member drawn by gerbv; a partner's panel owned by the board's owner and shared back;
// the application id of every call. The publish rules and the quotation record as tables.

#include "paneleditor/QelMainForm.h"

#include "backend/dmAccessZIV.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "panel/QelManipulations.h"
#include "panel/PanelPublishRules.h"
#include "paneleditor/QelPublishForm.h"
#include "paneleditor/QelRadioGroup.h"
#include "platform/AppPaths.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"
#include "server/ServerProcess.h"
#include "TestPaths.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

int run(const QString& program, const QStringList& args, QString* out = nullptr) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(-1);
  if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList logLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

class PanelPublish : public testing::Test {
protected:
  PanelPublish()
      : fServer({QStringLiteral("--seed-board"), corpusDir() + QStringLiteral("/gerbv/example/hellboard"),
                 QStringLiteral("--request-log"), logPath()}) {}
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    setAppPathsRootForTesting(fRoot.path());
    ASSERT_TRUE(fServer.Started()) << fServer.Error().toStdString();
  }
  void TearDown() override { setProductBackend(fPrevious); }
  // Logs in and gives the product model the session's connection, as the program does.
  void login(TdmAccessZIV& access, const char* user) {
    access.SetServerUrl(fServer.Url());
    access.Login(QString::fromLatin1(user), kDemoPassword);
    ASSERT_TRUE(access.LoggedIn());
    fBrowser = std::make_unique<TdmBrowserZIV>(access);
    fOffice = std::make_unique<TdmOfficeZIV>(access);
    fBackend = std::make_unique<ZivProductBackend>(*fBrowser, *fOffice);
    fPrevious = setProductBackend(fBackend.get());
  }
  QString logPath() const { return fLogDir.filePath(QStringLiteral("requests.log")); }
  // The seeded board, opened from the server and panelized 2 x 1 with three tabs a board.
  void panelize(TFormMain& form) {
    form.FormShow();
    form.AddProductToPanel(&form, QStringLiteral("100010"), 0, 0);
    form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(2);
    form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(1);
    form.Action(QStringLiteral("ActionPanelize"))->trigger();
    auto* panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
    ASSERT_NE(panel, nullptr);
    form.Manipulator()->AutoPlaceTabs(2400000, 500000, 400000, 0, true, false, false);
    ASSERT_GE(panel->GetMinTabCount(), 3);
  }
  // What the server stored for a product number: its table row and its package.
  struct Stored {
    int id = 0;
    QString nvps;
    int owner = 0;
    int type = 0;
    QByteArray package;
  };
  Stored stored(TdmAccessZIV& access, const QString& number) {
    TdmBrowserZIV browser(access);
    Stored s;
    s.id = browser.GetProductId(number);
    MemTable* specs = browser.GetProductSpecs(s.id);
    specs->First();
    s.nvps = specs->FieldByName(QStringLiteral("nvps")).AsString();
    s.owner = specs->FieldByName(QStringLiteral("ownerid")).AsInteger();
    s.type = specs->FieldByName(QStringLiteral("ProductTypeID")).AsInteger();
    std::unique_ptr<QBuffer> file = browser.GetProductFile(s.id);
    if (file) s.package = file->data();
    return s;
  }
  QTemporaryDir fRoot, fLogDir;
  ServerProcess fServer;
  std::unique_ptr<TdmBrowserZIV> fBrowser;
  std::unique_ptr<TdmOfficeZIV> fOffice;
  std::unique_ptr<ZivProductBackend> fBackend;
  ProductBackend* fPrevious = nullptr;
};

// Publishes as the user's own company: the record, the boards, the package and the app ids.
TEST_F(PanelPublish, OwnBoardsBecomeANewPanelProduct) {
  TdmAccessZIV access;
  login(access, "demo");
  const qsizetype before = logLines(logPath()).size();
  QString number;
  {
    TFormMain form(&access);
    panelize(form);
    // The price quotation is made for a record of the panel as it stands.
    {
      QString quoted;
      int state = 0;
      const PanelQuoteDialog previous = setPanelQuoteDialog([&](TtrnProduct& record) {
        quoted = record.Name();
        state = record.PanelState();
      });
      form.ActionPriceExecute();
      setPanelQuoteDialog(previous);
      EXPECT_EQ(quoted, QStringLiteral("Panelized ") + form.ProdNr());
      EXPECT_EQ(state, 4);  // not an office user
    }
    // A placement file among the product's files must stay out of the package.
    QByteArray stream = form.ProductStream();
    ASSERT_FALSE(stream.isEmpty());
    RestoreZipSignature(stream);
    ZipArchive zip(stream, ZipArchive::Mode::ReadWrite);
    zip.Add(QStringLiteral("100010-top.XYR"), QByteArray("R1 10.0 5.0 0\r\n"));
    form.ProductStream() = zip.Commit();

    bool shown = false;
    int runs = 0;
    const auto previous = TDlgPublish::setRunner([&](TDlgPublish& dlg) {
      if (++runs > 2) return int(QDialog::Rejected);
      shown = true;
      EXPECT_FALSE(dlg.grpOwner->isVisibleTo(&dlg));  // no owner but the user's company
      // The board's own name is taken: a free one is proposed. Typed back, the duplicate is asked
      // about; "No" shows the dialog again.
      EXPECT_EQ(dlg.EditName->text(), runs == 1 ? QStringLiteral("hellboard-Panelized") : QStringLiteral("hellboard"));
      dlg.EditName->setText(runs == 1 ? QStringLiteral("hellboard") : QStringLiteral("hellboard-Panelized"));
      dlg.EditArt->setText(QStringLiteral("PNL-1"));
      return int(QDialog::Accepted);
    });
    const auto restore = qScopeGuard([&] { TDlgPublish::setRunner(previous); });
    ScriptedMessages messages{mrFirstCommand + 1};
    QSignalSpy closed(&form, &TFormMain::Closed);
    number = form.ActionPublishExecute();
    ASSERT_TRUE(shown);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(messages.texts().first(),
              QStringLiteral("A product named hellboard already exists. Are you sure you wish to create a "
                             "new product with the same name?"));
    ASSERT_FALSE(number.isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts().last().startsWith(QStringLiteral("The new product number is: ") + number));
    EXPECT_EQ(messages.texts().size(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(form.ProdNr(), number);
    EXPECT_TRUE(form.IsSaved());
    // The window stays open after publishing, and its "Price quotation" prices the published panel.
    EXPECT_EQ(closed.count(), 0);
    // The quotation names the product and is stored under it.
    QString quoted, quotedNr;
    int32_t quotedId = 0;
    const PanelQuoteDialog previousQuote = setPanelQuoteDialog([&](TtrnProduct& record) {
      quoted = record.Name();
      quotedNr = record.ProdNr();
      quotedId = record.ProdID();
    });
    form.ActionPriceExecute();
    setPanelQuoteDialog(previousQuote);
    EXPECT_EQ(quotedNr, number);
    EXPECT_GT(quotedId, 0);
    EXPECT_FALSE(quoted.startsWith(QStringLiteral("Panelized "))) << quoted.toStdString();
  }
  const QStringList during = logLines(logPath()).mid(before);
  ASSERT_FALSE(during.isEmpty());
  for (const QString& line : during) EXPECT_TRUE(line.endsWith(QStringLiteral(" 19"))) << line.toStdString();
  EXPECT_EQ(access.ConnectionInfo.AppId, AIENGINEERS);

  const Stored s = stored(access, number);
  EXPECT_TRUE(logLines(logPath()).last().endsWith(QStringLiteral(" 1")));  // the previous id again
  ASSERT_GT(s.id, 0);
  EXPECT_TRUE(s.nvps.contains(QStringLiteral("STACKUPID="))) << s.nvps.toStdString();
  EXPECT_TRUE(s.nvps.contains(QStringLiteral("CBD="))) << s.nvps.toStdString();
  EXPECT_TRUE(s.nvps.contains(QStringLiteral("Article=PNL-1")));
  EXPECT_EQ(s.owner, 1);  // Demo Electronics AS
  EXPECT_EQ(s.type, 3);   // a panel of one product
  EXPECT_TRUE(s.nvps.contains(QStringLiteral("ProductName=hellboard-Panelized"))) << s.nvps.toStdString();

  // The boards it was made of are its related products.
  {
    TdmBrowserZIV browser(access);
    const int board = browser.GetProductId(QStringLiteral("100010"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("published"));
    db.setDatabaseName(fServer.DbPath());
    ASSERT_TRUE(db.open());
    {
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM related WHERE productid = %1").arg(s.id)));
      QList<int> related;
      while (q.next()) related << q.value(1).toInt();
      EXPECT_EQ(related, QList<int>{board});
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("published"));
  }

  // The package: a zip that unzip accepts, no placement member, every Gerber drawn by gerbv.
  QByteArray package = s.package;
  RestoreZipSignature(package);
  const QString zipPath = fRoot.filePath(QStringLiteral("package.zip"));
  QFile z(zipPath);
  ASSERT_TRUE(z.open(QIODevice::WriteOnly));
  z.write(package);
  z.close();
  ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), zipPath}), 0);
  const QString out = fRoot.filePath(QStringLiteral("package"));
  run(QStringLiteral("unzip"), {QStringLiteral("-q"), zipPath, QStringLiteral("-d"), out});
  const QStringList members = QDir(out).entryList(QDir::Files);
  for (const QString& m : members) EXPECT_FALSE(m.contains(QLatin1String(".xyr"), Qt::CaseInsensitive)) << m.toStdString();
  int gerbers = 0;
  for (const QString& m : members) {
    QFile f(QDir(out).filePath(m));
    if (!f.open(QIODevice::ReadOnly) || !f.read(4096).contains("%FS")) continue;
    ++gerbers;
    const QString png = fRoot.filePath(m + QStringLiteral(".png"));
    EXPECT_EQ(run(QStringLiteral("gerbv"), {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-o"), png,
                                            QDir(out).filePath(m)}),
              0)
        << m.toStdString();
    EXPECT_GT(QFileInfo(png).size(), 0) << m.toStdString();
  }
  EXPECT_GE(gerbers, 4) << members.join(u' ').toStdString();
}

// A partner panelizes a board its owner shared for manufacturing: the owner is offered, owns the
// panel, and the panel is shared back to the partner's company for manufacturing.
// The seeded board came without an outline: its cell in the panel is its copper (101.6 mm square),
// not the box of every layer with the fabrication drawing (104.8 x 127.2 mm); the panel is
// occupied by it, its rout runs beside it, and the published panel carries its own publish
// information and a report with the rout's width.
TEST_F(PanelPublish, ABoardWithoutOutlineIsAsLargeAsItsCopper) {
  TdmAccessZIV access;
  login(access, "demo");
  QString number;
  {
    TFormMain form(&access);
    panelize(form);
    if (HasFatalFailure()) return;
    auto* panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
    ASSERT_NE(panel, nullptr);
    const TQelStepItem& board = *panel->FInstances.GetItem(0)->FStep;
    const TQelBox cell = const_cast<TQelStepItem&>(board).BoundBox();
    EXPECT_NEAR(cell.GetWidth() / 1e6, 101.6, 0.5);
    EXPECT_NEAR(cell.GetHeight() / 1e6, 101.6, 0.5);
    EXPECT_GT(panel->Occupancy(), 0.3);
    EXPECT_EQ(board.RouteWidth(), panel->FInstances.GetItem(0)->FStep->RouteWidth());
    EXPECT_GT(board.RouteWidth(), 0);
    const auto previous = TDlgPublish::setRunner([](TDlgPublish& dlg) {
      dlg.EditName->setText(QStringLiteral("hellboard copper panel"));
      return int(QDialog::Accepted);
    });
    const auto restore = qScopeGuard([&] { TDlgPublish::setRunner(previous); });
    ScriptedMessages messages;
    number = form.ActionPublishExecute();
    ASSERT_FALSE(number.isEmpty()) << messages.texts().join(u'|').toStdString();
  }
  QByteArray package = stored(access, number).package;
  RestoreZipSignature(package);
  const ZipArchive zip(package);
  EXPECT_TRUE(zip.Read(QStringLiteral("PublishInfo.txt")).startsWith("Publishing info for "));
  const QByteArray report = zip.Read(QStringLiteral("PanelReport.txt"));
  EXPECT_FALSE(report.contains("ROUT WIDTH=0\r\n")) << report.left(300).toStdString();
  EXPECT_TRUE(report.contains("ROUT WIDTH=")) << report.left(300).toStdString();
}

TEST_F(PanelPublish, APartnersPanelBelongsToTheBoardsOwnerAndIsSharedBack) {
  {
    // The board's description has a tail for internal use, kept out of the dialog.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tail"));
    db.setDatabaseName(fServer.DbPath());
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE products SET nvps = replace(nvps, 'Description=A real board: hellboard', "
                                      "'Description=A real board||stock 40') WHERE prodno = '100010'")));
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("tail"));
  TdmAccessZIV access;
  login(access, "partner");
  QString number;
  {
    TFormMain form(&access);
    panelize(form);
    int runs = 0;
    const auto previous = TDlgPublish::setRunner([&](TDlgPublish& dlg) {
      if (++runs > 1) return int(QDialog::Rejected);
      dlg.EditName->setText(QStringLiteral("Partner panel"));  // a name the partner has not used
      EXPECT_EQ(dlg.EditDescr->text(), QStringLiteral("A real board"));
      dlg.EditDescr->setText(QStringLiteral("Panel of two"));
      EXPECT_TRUE(dlg.grpOwner->isVisibleTo(&dlg));
      EXPECT_EQ(dlg.rbPartner->text(), QStringLiteral("Demo Electronics AS"));
      EXPECT_FALSE(dlg.btnSelect->isVisibleTo(&dlg));  // only office users select an owner
      dlg.rbPartner->setChecked(true);
      return int(QDialog::Accepted);
    });
    const auto restore = qScopeGuard([&] { TDlgPublish::setRunner(previous); });
    ScriptedMessages messages;
    number = form.ActionPublishExecute();
    ASSERT_FALSE(number.isEmpty()) << messages.texts().join(u'|').toStdString();
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
  }
  const Stored s = stored(access, number);  // the share lets the partner see it
  EXPECT_EQ(s.owner, 1);
  EXPECT_TRUE(s.nvps.contains(QStringLiteral("Description=Panel of two||stock 40"))) << s.nvps.toStdString();
  TdmBrowserZIV browser(access);
  MemTable* shares = browser.GetShares();
  bool found = false;
  for (shares->First(); !shares->Eof(); shares->Next()) {
    if (shares->FieldByName(QStringLiteral("ProductNumber")).AsString() != number) continue;
    found = true;
    EXPECT_EQ(shares->FieldByName(QStringLiteral("ScopeOfVisibility")).AsString(), QStringLiteral("Manuf"));
    EXPECT_EQ(shares->FieldByName(QStringLiteral("PartnerId")).AsInteger(), 2);
    EXPECT_EQ(shares->FieldByName(QStringLiteral("OwnerId")).AsInteger(), 1);
  }
  EXPECT_TRUE(found);
}

TEST(PanelPublishRules, ProductTypeTabsOwnerAndQuotation) {
  // clang-format off
  const struct { int base; bool several; int type; } types[] = {
      {1, false, 3}, {1, true, 4}, {4, false, 3}, {5, false, 7}, {8, true, 8},
      {9, false, 11}, {12, true, 12}, {13, false, 15}, {16, true, 16}, {2, true, 2}, {24, false, 24}};
  // clang-format on
  for (const auto& t : types) EXPECT_EQ(PanelProductType(t.base, t.several), t.type) << t.base << t.several;

  EXPECT_FALSE(CheckPanelTabs(0, false).ok);
  EXPECT_TRUE(CheckPanelTabs(0, true).message.contains(QStringLiteral("individual boards")));
  const TabCheck two = CheckPanelTabs(2, true);
  EXPECT_TRUE(two.ok && two.question);
  EXPECT_TRUE(two.message.endsWith(QStringLiteral("(with the button on the panel properties page).\nContinue anyway?")));
  EXPECT_TRUE(CheckPanelTabs(3, true).message.isEmpty());

  const QString p = QStringLiteral("Partner");
  EXPECT_EQ(FindCommonOwner({{2, p}, {0, QString()}, {2, p}}, 1).id, 2);
  EXPECT_EQ(FindCommonOwner({{2, p}, {3, QStringLiteral("Other")}}, 1).id, 0);  // two owners
  EXPECT_EQ(FindCommonOwner({{1, QStringLiteral("Own")}}, 1).name, QString());   // the user's own

  // clang-format off
  const struct { const char* name; const char* board; QStringList taken; const char* proposed; } names[] = {
      {"Free",      "hellboard", {QStringLiteral("other")},                                           "hellboard"},
      {"BoardsOwn", "hellboard", {QStringLiteral("HELLBOARD")},                                       "hellboard-Panelized"},
      {"PanelToo",  "hellboard", {QStringLiteral("hellboard"), QStringLiteral("hellboard-panelized")}, "hellboard-Panelized-2"},
      {"NoName",    "",          {QString()},                                                         ""},
  };
  // clang-format on
  for (const auto& n : names)
    EXPECT_EQ(FreePanelName(QString::fromLatin1(n.board), n.taken), QString::fromLatin1(n.proposed)) << n.name;

  EXPECT_EQ(QuoteBuildupText(0), QStringLiteral("x"));
  EXPECT_EQ(QuoteBuildupText(1), QStringLiteral("x 35"));
  EXPECT_EQ(QuoteBuildupText(2), QStringLiteral("P 18 x 18 P"));
  EXPECT_EQ(QuoteBuildupText(4), QStringLiteral("P 18 x 35 x 35 x 18 P"));
  const auto record = PanelQuoteRecord(QStringLiteral("ProductName=Panel\r\nArticle=A-1"),
                                       QStringLiteral("/boards/123456.qel"), 4, false);
  EXPECT_EQ(record->Name(), QStringLiteral("Panelized 123456.qel"));
  EXPECT_TRUE(record->Article().isEmpty());
  EXPECT_EQ(record->PanelState(), 4);
  EXPECT_EQ(PanelQuoteRecord(QString(), QStringLiteral("1"), 2, true)->PanelState(), 2);
}

}  // namespace

namespace {

// "Find mix" cannot step through mixes (told, not thrown); "Find product" adds a product and
// shows its owner's comment to every user.
TEST_F(PanelPublish, FindMixAndFindProductOverTheServer) {
  TdmAccessZIV access;
  login(access, "demo");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("comment"));
    db.setDatabaseName(fServer.DbPath());
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE products SET ownercmt = 'Keep the fiducials' WHERE prodno = '100010'")));
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("comment"));
  TFormMain form(&access);
  form.FormShow();
  auto* mix = form.findChild<TProductSearchBox*>(QStringLiteral("ElSpinEditMixSearch"));
  ASSERT_NE(mix, nullptr);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  {
    ScriptedMessages arrows;  // mixes cannot be stepped through: told, not thrown
    mix->stepBy(1);
    ASSERT_EQ(arrows.texts().size(), 1);
    EXPECT_TRUE(arrows.texts()[0].contains(QStringLiteral("NextMix")));
  }

  form.ActionFileNewExecute();
  auto* product = form.findChild<TProductSearchBox*>(QStringLiteral("ElSpinEditProductSearch"));
  product->setValue(100010);
  ScriptedMessages messages;
  QCoreApplication::sendEvent(product, &enter);
  EXPECT_FALSE(form.Board()->StepIsEmpty());
  ASSERT_FALSE(messages.texts().isEmpty());
  EXPECT_EQ(messages.texts().last(), QStringLiteral("Customer comment for 100010:\r\nKeep the fiducials"));
}

}  // namespace

namespace {

// An office user gives the panel to a company chosen with "Select owner" (found in the trading
// firm's numbering, stored as the repository's company).
TEST_F(PanelPublish, AnOfficeUserChoosesTheOwner) {
  TdmAccessZIV access;
  login(access, "office");
  QString number;
  {
    TFormMain form(&access);
    panelize(form);
    int runs = 0;
    const auto previous = TDlgPublish::setRunner([&](TDlgPublish& dlg) {
      if (++runs > 1) return int(QDialog::Rejected);
      EXPECT_TRUE(dlg.btnSelect->isVisibleTo(&dlg));
      EXPECT_EQ(dlg.rbPublisher->text(), QStringLiteral("Select owner -->"));
      EXPECT_FALSE(dlg.ButtonOK->isEnabled() && dlg.rbPublisher->isChecked());
      dlg.EditName->setText(QStringLiteral("Office panel"));
      // What "Select owner" leaves behind when the user picks the partner company.
      dlg.rbPublisher->setChecked(true);
      dlg.PublisherTag = 5002;
      dlg.rbPublisher->setText(QStringLiteral("Partner Assembly Ltd"));
      return int(QDialog::Accepted);
    });
    const auto restore = qScopeGuard([&] { TDlgPublish::setRunner(previous); });
    ScriptedMessages messages;
    number = form.ActionPublishExecute();
    ASSERT_FALSE(number.isEmpty()) << messages.texts().join(u'|').toStdString();
  }
  EXPECT_EQ(stored(access, number).owner, 2);
}

}  // namespace
