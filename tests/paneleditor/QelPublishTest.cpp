// Publishing a panel of the local server's real board over HTTP: the product's specification,
// owner, boards and package as the server stored them, the package read by unzip and every
// Gerber member drawn by gerbv; a partner's panel owned by the board's owner and shared back;
// the application id of every call. The publish rules and the quotation record as tables.

#include "paneleditor/QelMainForm.h"

#include "PeerRequired.h"
#include "TestPaths.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "board/QelProdFile.h"
#include "drawings/PDFUtils.h"
#include "exchange/PnlRpt.h"
#include "panel/PanelDrawingHooks.h"
#include "panel/PanelPublishRules.h"
#include "panel/QelManipulations.h"
#include "paneleditor/QelPublishForm.h"
#include "paneleditor/QelRadioGroup.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"
#include "readers/QelInParser.h"
#include "server/ServerProcess.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QThread>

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
  // The seeded board, opened from the server and panelized 2 x 1 with three tabs a board; with
  // the rout width given when there is one.
  void panelize(TFormMain& form, const QString& routWidth = QString()) {
    form.FormShow();
    form.AddProductToPanel(&form, QStringLiteral("100010"), 0, 0);
    if (!routWidth.isEmpty()) {
      auto* rw = form.findChild<QComboBox*>(QStringLiteral("ComboBoxRouteWidth"));
      ASSERT_GE(rw->findText(routWidth), 0);
      rw->setCurrentIndex(rw->findText(routWidth));
    }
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

// The publish information names the board, the moment, the user and the user's company.
TEST_F(PanelPublish, PublishInfoNamesTheUserAndTheCompany) {
  TdmAccessZIV access;
  login(access, "demo");
  setClockForTesting([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30), QTimeZone::utc()); });
  const auto restore = qScopeGuard([] { setClockForTesting({}); });
  TFormMain form(&access);
  form.FormShow();
  form.AddProductToPanel(&form, QStringLiteral("100010"), 0, 0);
  const QStringList lines = form.GetPublishInfo().split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 7) << lines.join(u'|').toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("Publishing info for ") + form.Board()->Step()->Name());
  EXPECT_TRUE(form.Board()->Step()->Name().startsWith(QStringLiteral("100010")));
  EXPECT_EQ(lines[3], QStringLiteral("Publish timestamp: 2026-03-01T10:20:30Z"));
  EXPECT_EQ(lines[4], QStringLiteral("Published by: demo (%1)").arg(access.UserLicenseID()));
  EXPECT_EQ(lines[5], QStringLiteral("Publisher company: Demo Electronics AS"));
}

// Publishes as the user's own company: the record, the boards, the package and the app ids.
// Interactive support is offered to users of sales offices 1 and 3 only.
TEST_F(PanelPublish, InteractiveSupportFollowsTheSalesOffice) {
  for (const int office : {1, 2, 3}) {
    SCOPED_TRACE(office);
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("office"));
      db.setDatabaseName(fServer.DbPath());
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(QStringLiteral("UPDATE users SET officeid = %1 WHERE username = 'demo'").arg(office)));
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("office"));
    TdmAccessZIV access;
    login(access, "demo");
    ASSERT_EQ(access.UserOfficeID(), office);
    TFormMain form(&access);
    form.FormShow();
    EXPECT_EQ(form.Action(QStringLiteral("ActionSupport"))->isVisible(), office != 2);
  }
}

// A board still placed without the movement checks (drawn with a red border) keeps the panel from
// being published until it is placed.
TEST_F(PanelPublish, RedBordersKeepThePanelFromBeingPublished) {
  TdmAccessZIV access;
  login(access, "demo");
  TFormMain form(&access);
  panelize(form);
  auto* panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
  ASSERT_NE(panel, nullptr);
  panel->Instances().GetItem(1)->FPlacementStatus.SetTempLoc(true);
  const qsizetype before = logLines(logPath()).size();
  bool dialog = false;  // the publish dialog is never reached
  const auto previous = TDlgPublish::setRunner([&](TDlgPublish&) {
    dialog = true;
    return int(QDialog::Rejected);
  });
  const auto restore = qScopeGuard([&] { TDlgPublish::setRunner(previous); });
  ScriptedMessages msgs;
  EXPECT_TRUE(form.ActionPublishExecute().isEmpty());
  EXPECT_FALSE(dialog);
  EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Remove red borders")});
  EXPECT_EQ(logLines(logPath()).size(), before);  // nothing asked of the server
}

TEST_F(PanelPublish, OwnBoardsBecomeANewPanelProduct) {
  TdmAccessZIV access;
  login(access, "demo");
  const qsizetype before = logLines(logPath()).size();
  QString number, opened;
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

    opened = form.Board()->Step()->Name();
    bool shown = false;
    int runs = 0;
    const auto previous = TDlgPublish::setRunner([&](TDlgPublish& dlg) {
      if (++runs > 2) return int(QDialog::Rejected);
      shown = true;
      EXPECT_FALSE(dlg.grpOwner->isVisibleTo(&dlg));  // no owner but the user's company
      // The record's name, the board's own, is shown; it is taken, so "Publish" asks about the
      // duplicate, and "No" shows the dialog again with the name as it was.
      EXPECT_EQ(dlg.EditName->text(), QStringLiteral("hellboard"));
      if (runs == 2) dlg.EditName->setText(QStringLiteral("hellboard panel"));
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
    // Inside the program the editor closes once it has published: the main window shows the new
    // product.
    EXPECT_EQ(closed.count(), 1);
    // Priced after publishing, the quotation is, as for any panel, a new record of the panel as
    // it stands, named after the panel's number, with no number or id of its own.
    QString quoted, quotedNr = QStringLiteral("unset");
    int32_t quotedId = -1;
    const PanelQuoteDialog previousQuote = setPanelQuoteDialog([&](TtrnProduct& record) {
      quoted = record.Name();
      quotedNr = record.ProdNr();
      quotedId = record.ProdID();
    });
    form.ActionPriceExecute();
    setPanelQuoteDialog(previousQuote);
    EXPECT_EQ(quoted, QStringLiteral("Panelized ") + number);
    EXPECT_TRUE(quotedNr.isEmpty()) << quotedNr.toStdString();
    EXPECT_EQ(quotedId, 0);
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
  EXPECT_TRUE(s.nvps.contains(QStringLiteral("ProductName=hellboard panel"))) << s.nvps.toStdString();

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
  // The publish information names the panel as it was before it took the new number.
  QFile info(QDir(out).filePath(QStringLiteral("PublishInfo.txt")));
  ASSERT_TRUE(info.open(QIODevice::ReadOnly)) << members.join(u' ').toStdString();
  EXPECT_TRUE(info.readAll().startsWith("Publishing info for " + opened.toUtf8() + "\r\n"))
      << opened.toStdString();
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

// A board stored without a name of its own and without publish information is known in the window
// by the number it was opened with: the publish information names it, and the partner's panel of
// it finds the board's owner through that name.
TEST_F(PanelPublish, ABoardStoredWithoutANameIsNamedAfterItsNumber) {
  {
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unnamed"));
    db.setDatabaseName(fServer.DbPath());
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT archive FROM products WHERE prodno = '100010'")) &&
                q.next());
    QByteArray bytes = q.value(0).toByteArray();
    q.finish();
    const bool marked = !bytes.startsWith("PK");
    RestoreZipSignature(bytes);
    ZipArchive zip(bytes, ZipArchive::Mode::ReadWrite);
    const int boardMember = zip.IndexOf(QStringLiteral("board.qel"));
    ASSERT_GE(boardMember, 0);
    QBuffer in;
    in.setData(zip.Read(boardMember));
    in.open(QIODevice::ReadOnly);
    std::unique_ptr<TQelBoard> board = TQelParser::ParseQel(in);
    ASSERT_NE(board->Step(), nullptr);
    board->Step()->SetName(QString());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    board->WriteToStream(out);
    zip.Replace(boardMember, out.data());
    zip.Delete(zip.IndexOf(QStringLiteral("PublishInfo.txt")));
    QBuffer stored;
    stored.setData(zip.Commit());
    stored.open(QIODevice::ReadWrite);
    if (marked) MarkQelSignature(stored);
    q.prepare(QStringLiteral("UPDATE products SET archive = ? WHERE prodno = '100010'"));
    q.addBindValue(stored.data());
    ASSERT_TRUE(q.exec());
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("unnamed"));
  TdmAccessZIV access;
  login(access, "partner");
  TFormMain form(&access);
  form.SetProdNrProperty(QStringLiteral("100010"));
  form.FormShow();  // opens the window's product
  ASSERT_FALSE(form.Board()->StepIsEmpty());
  EXPECT_EQ(form.Board()->Step()->Name(), QStringLiteral("100010"));
  EXPECT_TRUE(form.GetPublishInfo().startsWith(QStringLiteral("Publishing info for 100010\r\n")))
      << form.GetPublishInfo().toStdString();

  form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(2);
  form.Action(QStringLiteral("ActionPanelize"))->trigger();
  ASSERT_NE(dynamic_cast<TQelStepContainer*>(form.Board()->Step()), nullptr);
  form.Manipulator()->AutoPlaceTabs(2400000, 500000, 400000, 0, true, false, false);
  QString offered;
  const auto previous = TDlgPublish::setRunner([&](TDlgPublish& dlg) {
    offered = dlg.rbPartner->text();
    return int(QDialog::Rejected);
  });
  const auto restore = qScopeGuard([&] { TDlgPublish::setRunner(previous); });
  ScriptedMessages messages;
  EXPECT_TRUE(form.ActionPublishExecute().isEmpty());
  EXPECT_EQ(offered, QStringLiteral("Demo Electronics AS"))
      << messages.texts().join(u'|').toStdString();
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

  // The common owner: products not found are passed over, an owner differing from a set one
  // (none, 0, among them) ends the search with no owner in common, and the user's own company
  // counts as none.
  using Owners = QList<ProductOwner>;
  const ProductOwner partner = std::pair{2, QStringLiteral("Partner")};
  const ProductOwner other = std::pair{3, QStringLiteral("Other")};
  const ProductOwner none = std::pair{0, QString()};
  const ProductOwner own = std::pair{1, QStringLiteral("Own")};
  // clang-format off
  const struct { const char* name; Owners owners; int32_t id; const char* owner; qsizetype asked; } owners[] = {
      {"OnePartner",     {partner, std::nullopt, partner}, 2, "Partner", 3},
      {"TwoOwners",      {partner, other, partner},        0, "",        2},
      {"ThenNoOwner",    {partner, none, partner},         0, "",        2},
      {"NoOwnerFirst",   {none, partner},                  2, "Partner", 2},
      {"TheUsersOwn",    {own, own},                       0, "",        2},
      {"NoneFound",      {std::nullopt},                   0, "",        1},
  };
  // clang-format on
  for (const auto& o : owners) {
    qsizetype asked = 0;
    const CommonOwner common = FindCommonOwner(
        o.owners.size(), [&](qsizetype i) { ++asked; return o.owners[i]; }, 1);
    EXPECT_EQ(common.id, o.id) << o.name;
    EXPECT_EQ(common.name, QString::fromLatin1(o.owner)) << o.name;
    EXPECT_EQ(asked, o.asked) << o.name;
  }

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
    EXPECT_EQ(arrows.texts()[0], QStringLiteral("TQelOpenFile.NextMix not yet supported on ZIREvared"));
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

namespace {

// The visible progress window and its Cancel button, while a publish builds its package.
QPushButton* progressCancel() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("frmProgress") && w->isVisible())
      return w->findChild<QPushButton*>(QStringLiteral("btnCancel"));
  return nullptr;
}

// The panel drawings installed as the program installs them, with the threads they ran on noted:
// the title-block editor's (a question) and the drawing's (part of the package).
struct DrawingThreads {
  DrawingThreads() : fPrevious(panelDrawingHooks()) {
    installPanelDrawings();
    PanelDrawingHooks hooks = panelDrawingHooks();
    const auto draw = hooks.PanelDrawing;
    hooks.PanelDrawing = [this, draw](TQelStepContainer& panel, const PanelTitleBlock& title,
                                      bool noDim, bool tabs) {
      drawing = QThread::currentThread();
      return draw(panel, title, noDim, tabs);
    };
    hooks.EditTitleBlock = [this](const QString&, PanelTitleBlock&, const QString&, const QString&,
                                  const QString&) {
      titleBlock = QThread::currentThread();
      if (onTitleBlock) onTitleBlock();
      return PanelTitleOptions(panelTitleFirstOption | panelTitleSecondOption);
    };
    setPanelDrawingHooks(hooks);
  }
  ~DrawingThreads() { setPanelDrawingHooks(fPrevious); }
  QThread* drawing = nullptr;
  QThread* titleBlock = nullptr;
  std::function<void()> onTitleBlock;

private:
  PanelDrawingHooks fPrevious;
};

int productCount(const QString& dbPath) {
  int n = -1;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
    db.setDatabaseName(dbPath);
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec(QStringLiteral("SELECT COUNT(*) FROM products")) && q.next())
        n = q.value(0).toInt();
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("count"));
  return n;
}

}  // namespace

// The seeded board panelized with the 1.6 mm rout and published: the package is drawn on a worker
// while the title block is asked on the window's thread, and every record of the package tells
// the panel as published and the rout it is cut with: the publish information names the panel
// as it was opened, the report (read by the report reader) and the drawing (read by pdftotext) give
// a 1.6 mm rout, and the rout file (read by our Gerber reader) draws its slots with a 1.6 mm tool
// and names no other tool diameter for it.
TEST_F(PanelPublish, ThePackageIsBuiltOffTheWindowAndTellsThePanelAndItsRout) {
  TdmAccessZIV access;
  login(access, "demo");
  DrawingThreads threads;
  QString number, opened;
  {
    TFormMain form(&access);
    panelize(form, QStringLiteral("1.6"));
    if (HasFatalFailure()) return;
    opened = form.Board()->Step()->Name();
    const auto previous = TDlgPublish::setRunner([](TDlgPublish& dlg) {
      dlg.EditName->setText(QStringLiteral("hellboard 1.6 panel"));
      return int(QDialog::Accepted);
    });
    const auto restore = qScopeGuard([&] { TDlgPublish::setRunner(previous); });
    ScriptedMessages messages;
    number = form.ActionPublishExecute();
    ASSERT_FALSE(number.isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(threads.titleBlock, QCoreApplication::instance()->thread());
    ASSERT_NE(threads.drawing, nullptr);
    EXPECT_NE(threads.drawing, QCoreApplication::instance()->thread());
  }
  QByteArray package = stored(access, number).package;
  RestoreZipSignature(package);
  const ZipArchive zip(package);
  const QString info = QStringLiteral("Publishing info for ") + opened + QStringLiteral("\r\n");
  EXPECT_TRUE(zip.Read(QStringLiteral("PublishInfo.txt")).startsWith(info.toLatin1()));
  const QByteArray report = zip.Read(QStringLiteral("PanelReport.txt"));
  EXPECT_TRUE(report.startsWith(info.toLatin1())) << report.left(200).toStdString();
  TPnlRpt r;
  r.Create(QString::fromLatin1(report));
  EXPECT_EQ(r.RoutDia, 1600000) << report.left(600).toStdString();

  const QString pdf = fRoot.filePath(QStringLiteral("PanelDrawing.pdf"));
  {
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zip.Read(QStringLiteral("PanelDrawing.pdf")));
  }
  QString text;
  if (run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &text) != 0)
    QEL_PEER_MISSING("pdftotext");
  text = text.simplified();
  EXPECT_TRUE(text.contains(QStringLiteral("Slot width: 1.6; Tab width: 2.4 All dimensions in mm")))
      << text.toStdString();

  int slotTools = 0;
  for (int i = 0; i < zip.Count(); ++i) {
    if (!zip.Name(i).endsWith(QStringLiteral("---.gbr"))) continue;  // the contour, the rout file
    QBuffer gerber;
    gerber.setData(zip.Read(i));
    gerber.open(QIODevice::ReadOnly);
    QString messages;
    const std::unique_ptr<TQelLayerItem> rout =
        TQelInParser::Parse(gerber, zip.Name(i), 256, messages);
    ASSERT_NE(rout, nullptr) << messages.toStdString();
    for (qsizetype s = 0; s < rout->FShapes.Count(); ++s) {
      const TQelShape& tool = *rout->FShapes.GetItem(s);
      if (tool.Tag() < 70 || tool.Tag() > 79) continue;
      ++slotTools;
      EXPECT_EQ(tool.BoundBox.GetWidth(), 1600000) << tool.Tag();
      const QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("ToolDiameter=([0-9.]+)")).match(tool.Attr);
      if (m.hasMatch()) {
        EXPECT_EQ(m.captured(1), QStringLiteral("1.6")) << tool.Tag();
      }
    }
  }
  EXPECT_EQ(slotTools, 1);
}

// Cancel while the package is built (pressed here while the title block is asked): nothing is
// uploaded, no product is stored, nothing is told as an error, and the panel keeps its name and
// tag; the window stays on its board.
TEST_F(PanelPublish, CancelWhileBuildingPublishesNothing) {
  TdmAccessZIV access;
  login(access, "demo");
  DrawingThreads threads;
  bool pressed = false;
  threads.onTitleBlock = [&pressed] {
    QPushButton* cancel = progressCancel();
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->isEnabled());
    cancel->click();
    pressed = true;
  };
  TFormMain form(&access);
  panelize(form);
  auto* panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
  const QString name = panel->Name();
  const int32_t tag = panel->Tag();
  const int before = productCount(fServer.DbPath());
  ASSERT_GT(before, 0);
  const auto previous = TDlgPublish::setRunner([](TDlgPublish& dlg) {
    dlg.EditName->setText(QStringLiteral("hellboard cancelled"));  // a name not taken
    return int(QDialog::Accepted);
  });
  const auto restore = qScopeGuard([&] { TDlgPublish::setRunner(previous); });
  ScriptedMessages messages;
  EXPECT_EQ(form.ActionPublishExecute(), QString());
  EXPECT_TRUE(pressed);
  EXPECT_EQ(productCount(fServer.DbPath()), before);
  for (const MessageRequest& m : messages.requests())
    EXPECT_NE(m.kind, MsgKind::Error) << m.text.toStdString();
  EXPECT_EQ(panel->Name(), name);
  EXPECT_EQ(panel->Tag(), tag);
  EXPECT_EQ(form.ProdNr(), QStringLiteral("100010"));
  EXPECT_FALSE(form.IsSaved());
  EXPECT_EQ(progressCancel(), nullptr);  // the progress window is gone
}

namespace {

// The action of a menu of the window's menu bar, as a user finds it: in the menu, shown and
// enabled; null when it is not there to be chosen.
QAction* reachable(const TFormMain& form, const QString& menu, const QString& action) {
  for (QAction* top : form.menuBar()->actions()) {
    if (top->text() != menu || !top->menu() || !top->isVisible()) continue;
    for (QAction* a : top->menu()->actions())
      if (a->objectName() == action) return a->isVisible() && a->isEnabled() ? a : nullptr;
  }
  return nullptr;
}

}  // namespace

// The window's own "&Open..." and "&Replace board in panel..." are offered to office users in its
// menus (to others they are hidden, as the window's rights give them): an office user opens a
// board file into the panel from File and replaces the panel's board from Actions.
TEST_F(PanelPublish, OfficeUsersOpenAndReplaceFromTheMenus) {
  for (const char* user : {"demo", "office"}) {
    SCOPED_TRACE(user);
    TdmAccessZIV access;
    login(access, user);
    TFormMain form(&access);
    panelize(form);
    const bool office = QLatin1String(user) == QLatin1String("office");
    EXPECT_EQ(reachable(form, QStringLiteral("File"), QStringLiteral("FileOpenQel")) != nullptr,
              office);
    EXPECT_EQ(
        reachable(form, QStringLiteral("Actions"), QStringLiteral("FileReplaceBoard")) != nullptr,
        office);
    if (!office) continue;

    // A board of the panel's size saved as a product file, and another, smaller board.
    auto* panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
    const auto save = [&](const QString& file, std::unique_ptr<TQelStepItem> step) {
      TQelBoard board(false);
      board.SetStep(std::move(step));
      const std::unique_ptr<QBuffer> zip =
          WriteToZipArchive(board, csPanel, QString(), QString(), QString(), QString());
      QFile f(fRoot.filePath(file));
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(zip->data());
      return f.fileName();
    };
    const QString same =
        save(QStringLiteral("replacement.qel"), panel->Embeddeds().First()->Clone());
    ScriptedMessages messages;
    {
      ScriptedInputs files({}, {same});
      QAction* replace =
          reachable(form, QStringLiteral("Actions"), QStringLiteral("FileReplaceBoard"));
      ASSERT_NE(replace, nullptr);
      replace->trigger();
    }
    panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
    ASSERT_NE(panel, nullptr);
    for (qsizetype i = 0; i < panel->Instances().Count(); ++i)
      EXPECT_EQ(panel->Instances().GetItem(i)->Step()->Name(), QStringLiteral("replacement"));
    {
      ScriptedInputs files({}, {same});
      QAction* openFile = reachable(form, QStringLiteral("File"), QStringLiteral("FileOpenQel"));
      ASSERT_NE(openFile, nullptr);
      openFile->trigger();
    }
    panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Embeddeds().Count(), 2);  // the opened board joined the panel
    for (const MessageRequest& m : messages.requests())
      EXPECT_NE(m.kind, MsgKind::Error) << m.text.toStdString();
  }
}
