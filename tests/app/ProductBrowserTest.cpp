/*
 * Runs the product browser, its dialogs and its downloads against a real server and checks what
 * they show, store and refuse. The fixture logs in as the demo user, builds the browser and office
 * modules on that login and installs them as the global product backend for the length of a test.
 * Modal dialogs are answered by callbacks that must be queued before the blocking call, while
 * message boxes go through ScriptedMessages, whose recorded texts are compared. Exported files are
 * read back by outside programs and partly by the project's own readers. A product published by
 * one test can still be listed in a later one.
 */
#include "browser/ProductBrowser.h"

#include "PeerRequired.h"
#include "TestPaths.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "browser/dlgSelectCompany.h"
#include "browser/dlgShareEdit.h"
#include "exchange/CircuitData.h"
#include "opening/QelOpenFiles.h"
#include "platform/Clock.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "readers/QelInParser.h"
#include "server/ServerProcess.h"
#include "widgets/DocumentRegistry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {


// The -1 stands until a program has run to its end, so a check for exit code 0 also fails when the
// program could not be started.
struct Tool {
  int exitCode = -1;
  QString out;
};

// Waits without a time limit, so a program that hangs holds up the whole test. Standard error is
// appended after standard output: a failure message then carries the program's own reason, and the
// lines of normal output keep their positions from the start of the text.
Tool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(-1)) return {};
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// Looks the program up on the search path without starting it. Tests that need an outside program
// ask this first.
bool have(const char* program) {
  return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// Runs the body once the next modal dialog is up (a dialog's exec() blocks the test). The dialog
// may ask the server before it shows, which runs events: so wait until it is the modal one.
template <class Dialog>
void whenShown(std::function<void(Dialog&)> body) {
  // The timer lives on the heap because this function returns before the dialog opens. It has no
  // parent, so the callback has to delete it.
  auto* timer = new QTimer;
  // Held through a shared pointer because the lambda's own captures are read-only, while the count
  // must grow from tick to tick.
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, body] {
    // The cast also gives null for a modal dialog of another type, so the wait goes on until the
    // expected type is in front.
    auto* dlg = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    // At one tick per 10 ms the 500th try comes after about 5 seconds. That try falls through and
    // reports the failure below.
    if (!dlg && ++*tries < 500) return;
    // Stopped before the body runs, since the body may process events and another tick would run
    // it a second time. The deletion is deferred because this code is still inside the timer's own
    // signal.
    timer->stop();
    timer->deleteLater();
    if (!dlg) {
      ADD_FAILURE() << "no dialog came up";
      return;
    }
    // Runs inside the dialog's own event loop. The body has to accept or reject the dialog, or the
    // call that opened it does not return.
    body(*dlg);
  });
  timer->start(10);
}

class ProductBrowserTest : public ServerSuite {
protected:
  // The order follows the dependencies: both modules work on the login, and the backend works on
  // both modules. The backend that was installed before is kept for TearDown.
  void SetUp() override {
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    access = connect(QStringLiteral("demo"));
    browserModule = std::make_unique<TdmBrowserZIV>(*access);
    office = std::make_unique<TdmOfficeZIV>(*access);
    products = std::make_unique<ZivProductBackend>(*browserModule, *office);
    previous = setProductBackend(products.get());
  }
  // Runs before the fixture's members are destroyed, so the global backend pointer does not
  // outlive the object it points to.
  void TearDown() override { setProductBackend(previous); }

  // Makes a separate session for each call, which lets one test act as the demo company and as a
  // partner or office user side by side.
  static std::unique_ptr<TdmAccessZIV> connect(const QString& user) {
    auto a = std::make_unique<TdmAccessZIV>();
    a->SetServerUrl(server->Url());
    a->SetTimeoutMs(20000);
    a->Login(user, kDemoPassword);
    return a;
  }
  // Lists the product numbers of the browser's current list in its order, so the tests compare
  // order as well as content.
  static QStringList shown(const ProductBrowser& b) {
    QStringList n;
    for (int i = 0; i < b.Products().Count(); ++i) n << b.Products().Item(i)->ProdNr();
    return n;
  }
  // Walks the tree with each parent before its children. An item with a parent gets two leading
  // spaces whatever its depth, so "  Prototypes" after "Controllers" reads as its child. The
  // iterator takes only a non-const tree, hence the cast; nothing is changed.
  static QStringList folderNames(const QTreeWidget& tree) {
    QStringList names;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
      names << QString((*it)->parent() ? "  " : "") + (*it)->text(0);
    return names;
  }

  // A board product with top paste data, published as the demo company. Every layer comes from
  // a reader, as a customer's files do, so its apertures carry their D-codes.
  QString publishPasteBoard() {
    // The number comes from the server and is used for the layer file names, the product's
    // properties and the return value, so they all agree.
    const QString number = QString::number(browserModule->GetSeqNumber(5));
    QByteArray zip;
    {
      ZipArchive archive(QByteArray(), ZipArchive::Mode::ReadWrite);
      // Coordinates have six decimals in millimetres: X60000000 is 60 mm and Y40000000 is 40 mm.
      // The closed outline therefore matches the SizeX=60 and SizeY=40 given when the product is
      // published.
      archive.Add(number + QStringLiteral("---.gbr"),
                  "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\n"
                  "X0Y0D02*\nX60000000Y0D01*\nX60000000Y40000000D01*\nX0Y40000000D01*\nX0Y0D01*\nM02*\n");
      // One 40 mm track, from x = 10 to x = 50 mm at y = 10 mm, and one 1 by 2 mm pad flashed at
      // (20, 20).
      archive.Add(number + QStringLiteral("-02.gbr"),
                  "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD11R,1X2*%\nD10*\n"
                  "X10000000Y10000000D02*\nX50000000Y10000000D01*\nD11*\nX20000000Y20000000D03*\nM02*\n");
      zip = archive.Commit();
    }
    QBuffer stream(&zip);
    stream.open(QIODevice::ReadWrite);
    std::unique_ptr<TQelBoard> board;
    static_cast<void>(TQelOpenFile::OpenStream(board, QStringLiteral("board.zip"), stream, false,
                                               QString(), fpNonGraphic, QString(), 0));
    // The top paste layer as a reader makes it from a customer's file.
    QByteArray gerber = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.2*%\nD10*\n";
    // Eight round 1.2 mm pads in a row at y = 20 mm, 2.54 mm apart. The first is at x = 20 mm and
    // the last at 20 + 7 * 2.54 = 37.78 mm, which keeps them all inside the 60 mm outline.
    for (int i = 0; i < 8; ++i) gerber += QStringLiteral("X%1Y20000000D03*\n").arg(20000000 + i * 2540000).toLatin1();
    gerber += "M02*\n";
    QBuffer source(&gerber);
    source.open(QIODevice::ReadOnly);
    QString report;
    std::unique_ptr<TQelLayerItem> paste = TQelInParser::Parse(source, QStringLiteral("paste-top.gbr"), 775, report);
    // The step's layer list takes ownership here; paste is empty afterwards.
    board->Step()->FLayers.Add(std::move(paste));
    const QString nvps = QStringLiteral("ProductNumber=") + number +
                         QStringLiteral("\r\nProductName=Paste board\r\nProductTypeID=1\r\nSizeX=60\r\nSizeY=40");
    const std::unique_ptr<QBuffer> file = WriteToZipArchive(*board, csSave, nvps, QString(), QString(), QString());
    const int id = browserModule->PublishProduct(nvps, 0, file.get(), {});
    // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_GT(id, 0);
    return number;
  }

  // Declared in order of dependence. Members are destroyed in reverse, so the backend goes before
  // the modules, and the modules before the login they refer to.
  std::unique_ptr<TdmAccessZIV> access;
  std::unique_ptr<TdmBrowserZIV> browserModule;
  std::unique_ptr<TdmOfficeZIV> office;
  std::unique_ptr<ZivProductBackend> products;
  ProductBackend* previous = nullptr;
  // A new directory for each test, removed with the fixture, so a check that a refused export left
  // no file cannot be upset by another test's output.
  QTemporaryDir dir;
};


}  // namespace

TEST_F(ProductBrowserTest, ListsFindsSelectsAndOpens) {
  ProductBrowser browser(*access);
  QStringList opened;
  // Records the numbers instead of opening anything, which lets the end of the test check both
  // which product was opened and how often.
  browser.OpenProduct = [&](const QString& n) { opened << n; };
  browser.resize(400, 600);
  browser.show();
  browser.Refresh();
  EXPECT_EQ(folderNames(*browser.folderTree()),
            (QStringList{"Never ordered", "Ordered", "Shared with me", "Shopping list",
                         "Wastebasket", "Controllers", "  Prototypes"}));
  EXPECT_EQ(shown(browser), (QStringList{"100002", "100003", "100004", "100060", "100061"}));
  // Row 1 is the second product of the list just checked, 100003, and column 1 holds its name.
  EXPECT_EQ(
      browser.productView()->model()->data(browser.productView()->model()->index(1, 1)).toString(),
      QStringLiteral("Demo controller assembly"));
  const auto iconOf = [&browser](const QString& number) {
    const QAbstractItemModel* model = browser.productView()->model();
    // Relies on the view's rows having the same order as the product list. The number must be in
    // the folder shown at the moment of the call; otherwise indexOf gives -1 and there is no such
    // row.
    const int row = int(shown(browser).indexOf(number));
    return model->data(model->index(row, 0), Qt::DecorationRole)
        .value<QIcon>()
        .pixmap(16, 16)
        .toImage();
  };
  // Taken now, because the search below switches to another folder and this product's row is gone
  // from the list then.
  const QImage panelIcon = iconOf(QStringLiteral("100002"));
  // The ordered board has left "Never ordered": it is found in "Ordered".
  EXPECT_TRUE(browser.FindByNumber(QStringLiteral("100001")));
  // Each kind shows its own icon: the board's is not its panel's.
  EXPECT_FALSE(panelIcon.isNull());
  // Works only after the search above, which has made "Ordered" the shown folder and so put 100001
  // in the list.
  EXPECT_NE(iconOf(QStringLiteral("100001")), panelIcon);
  EXPECT_EQ(browser.CurrentFolderID(), 4);
  EXPECT_EQ(browser.folderTree()->currentItem()->text(0), QStringLiteral("Ordered"));

  // Found in the folder "Shared with me", then selected; the owner is the partner.
  EXPECT_TRUE(browser.FindByNumber(QStringLiteral(" 100005 ")));
  // The number was searched for with a space on either side, and these do not hinder the match.
  EXPECT_EQ(browser.CurrentFolderID(), 2);
  EXPECT_EQ(browser.folderTree()->currentItem()->text(0), QStringLiteral("Shared with me"));
  ASSERT_NE(browser.SelectedProduct(), nullptr);
  EXPECT_EQ(browser.SelectedProdID(), 5);
  EXPECT_EQ(browser.SelectedProduct()->OwnerName(), QStringLiteral("Partner Assembly Ltd"));
  {
    // The inner scope limits the scripted messages to this one refused search. The count is
    // asserted before the text is read, since indexing an empty list would be invalid.
    ScriptedMessages messages;
    EXPECT_FALSE(browser.FindByNumber(QStringLiteral("100006")));  // the partner's, not shared
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0], QStringLiteral("Product 100006 was not found among your products."));
  }
  EXPECT_EQ(browser.SelectedProdNr(), QStringLiteral("100005"));  // the selection stays

  // A click on a folder shows it; a double-click on a product opens it.
  QTreeWidgetItem* prototypes = browser.folderTree()->findItems(QStringLiteral("Prototypes"), Qt::MatchRecursive).value(0);
  ASSERT_NE(prototypes, nullptr);
  // Changes the tree's current item rather than calling ShowFolder, so the check covers the path
  // from the tree to the product list.
  browser.folderTree()->setCurrentItem(prototypes);
  EXPECT_EQ(shown(browser), QStringList{"100003"});
  QTreeView* view = browser.productView();
  // The rectangle is in viewport coordinates, which is why the mouse events below go to the
  // viewport and not to the view. It needs the browser to have been sized and shown.
  const QRect cell = view->visualRect(view->model()->index(0, 1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  // Exactly one entry: the single click before the double-click opened nothing, and the
  // double-click opened the product once.
  EXPECT_EQ(opened, QStringList{"100003"});
}

// Takes 100004 into folder 101, Prototypes, and out again, then checks with a second browser that
// the server holds the result. The second half covers the question asked after publishing, which
// depends on the folder shown at that moment.
TEST_F(ProductBrowserTest, FilesProductsInFoldersAndOffersTheShownFolder) {
  ProductBrowser browser(*access);
  browser.Refresh();
  ASSERT_TRUE(browser.SelectProduct(QStringLiteral("100004")));
  // The menu as the product and folder allow it.
  std::unique_ptr<QMenu> menu = browser.contextMenu();
  // Collects only the enabled entries, so an action that does not apply may be either missing from
  // the menu or greyed out.
  QStringList enabled;
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->isEnabled()) enabled << a->text();
  EXPECT_EQ(enabled, (QStringList{"Add to folder", "Share...", "Download data...", "Refresh"}));

  EXPECT_TRUE(browser.AddToFolder(101));
  EXPECT_EQ(browser.SelectedProdNr(), QStringLiteral("100004"));  // selected again after the refresh
  EXPECT_TRUE(browser.SelectedProduct()->InFolder(101));
  ASSERT_TRUE(browser.ShowFolder(101));
  EXPECT_EQ(shown(browser), (QStringList{"100003", "100004"}));
  // RemoveFromFolder takes no arguments: it works on the selected product and the shown folder, so
  // both are set first.
  ASSERT_TRUE(browser.SelectProduct(QStringLiteral("100004")));
  EXPECT_TRUE(browser.RemoveFromFolder());
  EXPECT_EQ(shown(browser), QStringList{"100003"});
  // Stored: a browser of its own reads the same.
  ProductBrowser other(*access);
  other.Refresh();
  other.ShowFolder(101);
  EXPECT_EQ(shown(other), QStringList{"100003"});

  // The offer after publishing: only for a user folder, and only on Yes.
  {
    // The answers are used in order: No for the first offer, Yes for the second. Two recorded
    // texts show that a No does not suppress the next question.
    ScriptedMessages messages{mrNo, mrYes};
    EXPECT_FALSE(browser.OfferAddToFolder(QStringLiteral("100002")));
    EXPECT_TRUE(browser.OfferAddToFolder(QStringLiteral("100002")));
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts()[0], QStringLiteral("Would you like to add the new product to the Prototypes folder?"));
  }
  // The accepted offer has filed 100002 beside 100003, read the list again and selected the new
  // entry, without a call to Refresh here.
  EXPECT_EQ(shown(browser), (QStringList{"100002", "100003"}));
  EXPECT_EQ(browser.SelectedProdNr(), QStringLiteral("100002"));
  ASSERT_TRUE(browser.ShowFolder(1));
  ScriptedMessages none;  // the company's list is no user folder: nothing is asked
  EXPECT_FALSE(browser.OfferAddToFolder(QStringLiteral("100002")));
}

TEST_F(ProductBrowserTest, SharesThroughTheDialogAndRefusalsKeepItOpen) {
  ProductBrowser browser(*access);
  browser.Refresh();
  ASSERT_TRUE(browser.SelectProduct(QStringLiteral("100003")));
  // A new share offers an expiry a year from the program's today, not the machine's.
  setClockForTesting([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });
  // Puts the normal clock back in a destructor, so that it also happens when a failing ASSERT
  // leaves the test early.
  struct Restore {
    ~Restore() { setClockForTesting({}); }
  } restore;
  // Queued before ShareSelected, which blocks until this body has accepted the dialog.
  whenShown<TdlgShareEdit>([](TdlgShareEdit& dlg) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Create product share"));
    // One year after the test clock's 2024-05-06. The date is already filled in although the
    // expiry box is still unchecked.
    EXPECT_EQ(dlg.expireEdit()->date(), QDate(2025, 5, 6));
    EXPECT_FALSE(dlg.expiresCheck()->isChecked());
    EXPECT_EQ(dlg.aliasEdit()->text(), QStringLiteral("Demo controller assembly|DEMO-100003|Demo controller assembly"));
    ASSERT_EQ(dlg.partnerBox()->count(), 1);
    dlg.partnerBox()->setCurrentIndex(0);
    dlg.scopeBox()->setCurrentIndex(dlg.scopeBox()->findText(QStringLiteral("Order")));
    dlg.accept();
  });
  ASSERT_TRUE(browser.ShareSelected());
  const TTQProduct* assembly = browser.SelectedProduct();
  ASSERT_NE(assembly, nullptr);
  EXPECT_EQ(assembly->ProdNr(), QStringLiteral("100003"));
  EXPECT_EQ(assembly->ShareState, 1);
  ASSERT_EQ(assembly->Shares.size(), 1u);
  // A copy, not a reference, because the browser's list is read again further down while this
  // record is still needed for editing and deleting.
  TShareRec share = assembly->Shares[0];
  EXPECT_EQ(share.Partner, QStringLiteral("Partner Assembly Ltd"));
  EXPECT_EQ(share.ScopeString(), QStringLiteral("Order"));

  // The partner may not edit the demo company's share: the server's reason shows, the dialog
  // stays open, nothing is reported as stored.
  const auto partner = connect(QStringLiteral("partner"));
  TdmBrowserZIV partnerBrowser(*partner);
  ScriptedMessages messages;
  bool stillOpen = false;
  // On a refusal accept() returns with the dialog still visible. That is noted first, and then
  // reject() closes it so that Edit can return.
  whenShown<TdlgShareEdit>([&](TdlgShareEdit& dlg) {
    if (dlg.partnerBox()->currentIndex() < 0) dlg.partnerBox()->setCurrentIndex(0);
    dlg.scopeBox()->setCurrentIndex(dlg.scopeBox()->findText(QStringLiteral("Manuf")));
    dlg.accept();
    stillOpen = dlg.isVisible();
    dlg.reject();
  });
  // The refused edit works on its own copy, so the scope can be compared with the untouched
  // original afterwards.
  TShareRec edited = share;
  EXPECT_FALSE(TdlgShareEdit::Edit(edited, &partnerBrowser));
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("You may not change the share of product 100003")))
      << messages.texts()[0].toStdString();
  EXPECT_EQ(edited.Scope, share.Scope);

  // The owner edits it.
  whenShown<TdlgShareEdit>([](TdlgShareEdit& dlg) {
    dlg.expiresCheck()->setChecked(true);
    dlg.expireEdit()->setDate(QDate(2031, 1, 31));
    dlg.accept();
  });
  // Uses the demo company's own module, so the same kind of edit that the partner was refused is
  // stored.
  ASSERT_TRUE(TdlgShareEdit::Edit(share, browserModule.get()));
  // The edit went straight to the dialog and past the browser, so the list has to be read again
  // before the new date can be seen.
  browser.SelectAndRefresh(QStringLiteral("100003"));
  EXPECT_EQ(browser.SelectedProduct()->Shares.at(0).Expire, QDate(2031, 1, 31));
  // Takes the share off the server again, so later tests do not find 100003 shared.
  browserModule->DeleteShare(share.ID);
}

// Covers three cases: a name that matches, a search that ends with nothing chosen, and a user whom
// the server refuses.
TEST_F(ProductBrowserTest, SelectBrvCoSearchesTheOfficesCompanies) {
  const auto officeUser = connect(QStringLiteral("office"));
  TdmBrowserZIV officeBrowser(*officeUser);
  whenShown<TdlgSelectCompany>([](TdlgSelectCompany& dlg) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Select product owner"));
    EXPECT_EQ(dlg.resultList()->count(), 1);  // searched at once for the name handed in
    dlg.accept();
  });
  // The name goes in as the search text and comes back as the chosen company's full name: "fjord"
  // becomes "Fjord Sensors AS".
  QString name = QStringLiteral("fjord");
  const int32_t id = TdlgSelectCompany::SelectBrvCo(1, name, &officeBrowser);
  EXPECT_GT(id, 6000);
  EXPECT_EQ(name, QStringLiteral("Fjord Sensors AS"));

  whenShown<TdlgSelectCompany>([](TdlgSelectCompany& dlg) {
    EXPECT_EQ(dlg.resultList()->count(), 0);  // an empty search lists nothing
    // A lone percent sign counts as a search and lists one company, while blanks alone count as
    // empty and clear the list again.
    dlg.searchEdit()->setText(QStringLiteral("%"));
    dlg.Search();
    EXPECT_EQ(dlg.resultList()->count(), 1);
    dlg.searchEdit()->setText(QStringLiteral("   "));
    dlg.Search();
    EXPECT_EQ(dlg.resultList()->count(), 0);
    dlg.accept();  // nothing chosen
  });
  QString none;
  // Accepting with nothing chosen gives 0 and leaves the name as it was handed in.
  EXPECT_EQ(TdlgSelectCompany::SelectBrvCo(1, none, &officeBrowser), 0);
  EXPECT_TRUE(none.isEmpty());

  // A customer's user is refused by the server; the dialog says why and chooses nothing.
  ScriptedMessages messages;
  // The dialog still comes up after the refusal, so it has to be closed here for SelectBrvCo to
  // return 0.
  whenShown<TdlgSelectCompany>([](TdlgSelectCompany& dlg) { dlg.reject(); });
  QString demoName = QStringLiteral("Demo");
  EXPECT_EQ(TdlgSelectCompany::SelectBrvCo(1, demoName, browserModule.get()), 0);
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("Your account does not have the right to do this")));
}

// Checks the exported package twice, with Python's JSON reader and with the project's own, so that
// a mistake made alike in writing and reading would not go unnoticed in the outer structure.
TEST_F(ProductBrowserTest, ExportsCircuitDataThatPythonReads) {
  if (!have("python3")) QEL_PEER_MISSING("python3");
  ProductBrowser browser(*access);
  browser.Refresh();
  ASSERT_TRUE(browser.SelectAndRefresh(QStringLiteral("100001")));
  const QString path = dir.filePath(QStringLiteral("100001.cdjson"));
  ASSERT_TRUE(browser.ExportCircuitData(path));
  const Tool py = run(QStringLiteral("python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral("import json,sys; d=json.load(open(sys.argv[1])); o=d['open_trade_transfer_package'];"
                                      "print(o['version']); print(len(o['products']))"),
                       path});
  ASSERT_EQ(py.exitCode, 0) << py.out.toStdString();
  // The script prints the version on the first line and the number of products on the second.
  // Index 1 is the second, so one product is expected and the version is not compared.
  EXPECT_EQ(py.out.trimmed().split(u'\n').value(1), QStringLiteral("1"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  TCircuitData back = TCircuitData::Create(file);
  ASSERT_EQ(back.Prods.size(), 1u);
  EXPECT_FALSE(back.Prods.front().Layers.empty());
  EXPECT_EQ(back.Hdr.Company, QStringLiteral("Demo Electronics AS"));

  ASSERT_TRUE(browser.SelectAndRefresh(QStringLiteral("100003")));  // an assembly: no package
  ScriptedMessages messages;
  // The refusal must give one message and must not leave a file behind, not even an empty one.
  EXPECT_FALSE(browser.ExportCircuitData(dir.filePath(QStringLiteral("assembly.cdjson"))));
  EXPECT_EQ(messages.texts().size(), 1u);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("assembly.cdjson"))));
}

TEST_F(ProductBrowserTest, DownloadsStencilDataThatUnzipTests) {
  if (!have("unzip")) QEL_PEER_MISSING("unzip");
  // Publishes a board of its own because the demo board 100001 has no paste data, as the end of
  // this test shows.
  const QString number = publishPasteBoard();
  ProductBrowser browser(*access);
  ASSERT_TRUE(browser.SelectAndRefresh(number));
  const QString stencil = dir.filePath(QStringLiteral("stencil.zip"));
  ASSERT_TRUE(browser.DownloadData(ProductBrowser::DownloadKind::Stencil, stencil));
  // With -t, unzip unpacks every entry in memory and checks it against its stored checksum,
  // without writing files.
  const Tool test = run(QStringLiteral("unzip"), {QStringLiteral("-t"), stencil});
  EXPECT_EQ(test.exitCode, 0) << test.out.toStdString();
  EXPECT_TRUE(test.out.contains(QStringLiteral("No errors detected"))) << test.out.toStdString();
  QFile zipFile(stencil);
  ASSERT_TRUE(zipFile.open(QIODevice::ReadOnly));
  const ZipArchive zip(zipFile.readAll());
  bool hasGerber = false;
  // One matching name is enough, and the case of the extension does not matter.
  for (const QString& name : zip.Names()) hasGerber |= name.endsWith(QStringLiteral(".gbr"), Qt::CaseInsensitive);
  EXPECT_TRUE(hasGerber);

  // The board's data comes with its Gerber job file, which Python's json reads.
  const QString boardData = dir.filePath(QStringLiteral("board.zip"));
  ASSERT_TRUE(browser.DownloadData(ProductBrowser::DownloadKind::Board, boardData));
  EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), boardData}).exitCode, 0);
  // With -p, unzip writes the named entry to standard output. It exits with an error when there is
  // no such entry, so exit code 0 also proves the job file's name.
  const Tool job = run(QStringLiteral("unzip"), {QStringLiteral("-p"), boardData, number + QStringLiteral(".gbrjob")});
  ASSERT_EQ(job.exitCode, 0) << job.out.toStdString();
  EXPECT_TRUE(job.out.contains(QStringLiteral("\"GeneralSpecs\"")));

  // A board without paste data is refused with a reason, and nothing is written.
  ASSERT_TRUE(browser.SelectAndRefresh(QStringLiteral("100001")));
  ScriptedMessages messages;
  EXPECT_FALSE(browser.DownloadData(ProductBrowser::DownloadKind::Stencil, dir.filePath(QStringLiteral("none.zip"))));
  // value(0) gives an empty string when no message was recorded, so the comparison fails cleanly
  // instead of indexing an empty list.
  EXPECT_EQ(messages.texts().value(0), QStringLiteral("No stencil data found in product 100001."));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.zip"))));
}

TEST_F(ProductBrowserTest, IsTheMainWindowsLeftPane) {
  DocumentRegistry registry;
  // Comes before the window is built, since the window gets its panes from this registry. The
  // browser works on the login given here; the window itself gets none.
  RegisterProductBrowser(registry, *access);
  // The settings file is in the test's own directory, so a layout saved elsewhere cannot move the
  // pane.
  MainWindow window(registry, nullptr, nullptr, dir.filePath(QStringLiteral("tarnis.ini")));
  auto* dock = window.findChild<QDockWidget*>(QStringLiteral("ProductBrowser"));
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(window.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
  ASSERT_NE(productBrowser(), nullptr);
  ASSERT_TRUE(dock->isAncestorOf(productBrowser()));
  productBrowser()->Refresh();
  // The seeded products of the demo company; tests before this one may have published more.
  const QStringList listed = shown(*productBrowser());
  for (const char* seeded :
       {"100002", "100003", "100004", "100060", "100061"})  // 100001 was ordered
    EXPECT_TRUE(listed.contains(QString::fromLatin1(seeded))) << seeded;
  ASSERT_TRUE(productBrowser()->SelectProduct(QStringLiteral("100002")));
  // Tests only that a handler is set, without calling it.
  ASSERT_TRUE(productBrowser()->OpenProduct);  // the double-click reaches the window's tabs
}

// Modules act on the product the user chose last: a product clicked in the browser over the tab in
// front, a tab brought to the front over an earlier click; a list read again chooses nothing.
TEST_F(ProductBrowserTest, ModulesActOnTheProductChosenLast) {
  DocumentRegistry registry;
  RegisterProductBrowser(registry, *access);
  // A plain label stands for each document, so tabs can be opened without loading any board data.
  registry.RegisterProductOpener([](const QString& prodNr) {
    return std::unique_ptr<QWidget>(std::make_unique<QLabel>(prodNr));
  });
  MainWindow window(registry, nullptr, nullptr, dir.filePath(QStringLiteral("tarnis.ini")));
  window.resize(1200, 800);
  window.show();
  // The clicks below need laid-out rows, so the test waits until the window is really on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ProductBrowser& browser = *productBrowser();
  browser.Refresh();
  ASSERT_TRUE(window.openProduct(QStringLiteral("100002")));
  ASSERT_TRUE(window.openProduct(QStringLiteral("100003")));
  EXPECT_EQ(window.productToActOn(), QStringLiteral("100003"));
  // Selects the product in code first, to learn where its row is, and then clicks that row as a
  // user would.
  const auto click = [&](const QString& number) {
    ASSERT_TRUE(browser.SelectProduct(number));
    const QRect row = browser.productView()->visualRect(browser.productView()->currentIndex());
    QTest::mouseClick(browser.productView()->viewport(), Qt::LeftButton, {}, row.center());
  };
  click(QStringLiteral("100002"));
  // The click leaves the front tab alone: 100003 stays the current product while modules now act
  // on 100002.
  EXPECT_EQ(window.currentProduct(), QStringLiteral("100003"));
  EXPECT_EQ(window.productToActOn(), QStringLiteral("100002"));
  // Tab 1 is already in front, and setting the same index again would signal no change. Going to
  // tab 0 and back makes it a real switch.
  window.documentTabs()->setCurrentIndex(0);
  window.documentTabs()->setCurrentIndex(1);
  EXPECT_EQ(window.productToActOn(), QStringLiteral("100003"));
  browser.Refresh();  // keeps 100002 selected
  EXPECT_EQ(browser.SelectedProdNr(), QStringLiteral("100002"));
  EXPECT_EQ(window.productToActOn(), QStringLiteral("100003"));
  // The selection does not change here, so the click itself has to count as the choice.
  click(QStringLiteral("100002"));  // the selected product clicked again
  EXPECT_EQ(window.productToActOn(), QStringLiteral("100002"));
  ASSERT_TRUE(browser.SelectAndRefresh(QStringLiteral("100001")));  // a module selects its product
  // 100001 has no tab. Selecting it through SelectAndRefresh counts as a choice, unlike the plain
  // Refresh above.
  EXPECT_EQ(window.productToActOn(), QStringLiteral("100001"));
}
