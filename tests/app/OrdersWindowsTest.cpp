// The orders' windows offscreen, against the local server over HTTP where they fetch.

#include "orders/OrdersTestTables.h"
#include "panel/PanelTestKit.h"
#include "backend/LoggedInServerTest.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "orders/HistoryGridView.h"
#include "orders/HistoryGrids.h"
#include "orders/OrdersCommands.h"
#include "orders/dlgAssyRFQ.h"
#include "orders/dlgOrderHist.h"
#include "orders/dlgPackList.h"
#include "orders/fraProdHistory.h"
#include "orders/fraRFQ.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "pricing/PricingFixtures.h"
#include "product/ProductBackend.h"
#include "product/TQProduct.h"
#include "server/ServerDb.h"
#include "productviewer/QelProdVwr.h"
#include "widgets/DocumentRegistry.h"
#include "widgets/OpenDocument.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace {

// Messages told to the user, answered with OK.
class MessageLog {
public:
  // The handler keeps a pointer to this log, so the log has to stay where it was built and live as
  // long as the handler is installed. Logs that overlap must end in reverse order, as each puts
  // back the handler it found.
  MessageLog() {
    fPrevious = setMessageHandler([this](const MessageRequest& r) {
      texts << r.text;
      return mrOk;
    });
  }
  ~MessageLog() { setMessageHandler(std::move(fPrevious)); }
  QStringList texts;

private:
  MessageHandler fPrevious;
};

// A query on the server's database file (read while the server runs; SQLite allows it).
QVariantList dbRow(const QString& dbPath, const QString& sql) {
  // Gives the values of the first row the query yields. The list stays empty when the file does
  // not open, the query fails or no row matches, so callers check its size before they index it.
  QVariantList values;
  {
    // The inner block ends the query and the connection object before removeDatabase below: Qt
    // warns and leaves queries unusable when a connection is removed while still in use. The fixed
    // connection name can then be taken again by the next call.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("orders-check"));
    db.setDatabaseName(dbPath);
    if (db.open()) {
      QSqlQuery q(sql, db);
      if (q.next())
        for (int i = 0; i < q.record().count(); ++i) values << q.value(i);
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("orders-check"));
  return values;
}

class OrdersServerTest : public ServerSuiteTest {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
    // started server.
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    // Default number and date settings make expected texts such as "1,285" independent of the
    // machine's own locale; TearDown takes the override away.
    setUserFormatForTesting(UserFormatSettings{});
  }
  void TearDown() override { setUserFormatForTesting(std::nullopt); }

  static std::unique_ptr<TdmAccessZIV> login(const QString& user) { return connect(user); }
  // The ordered products as the browser lists them (folder 4, "Ordered": the seeded board).
  static std::unique_ptr<TTQProductList> products(TdmBrowserZIV& browser) {
    auto list = std::make_unique<TTQProductList>();
    // The list is filled from the browser's result for the folder; the caller owns the list and
    // the product pointers found in it are good for as long as it lives.
    list->LoadProducts(*browser.GetFolderProducts(4));
    return list;
  }

};


QString tabText(const TfraProdHistory& f, int i) { return f.tab()->tabText(i); }
QString cell(const QTableWidget& g, int r, int c) { return g.item(r, c) ? g.item(r, c)->text() : QStringLiteral("<none>"); }

}  // namespace

// Leads a single frame through its whole life: loading a product, filling the tabs from memory,
// following links, saving a document and switching to a product without history. The steps build
// on each other, as the recorded lists and replaced callbacks carry over.
TEST_F(OrdersServerTest, ProductHistoryOfTheSeededBoard) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  auto list = products(browser);
  TTQProduct* board = list->FindByNumber(QStringLiteral("100001"));
  ASSERT_NE(board, nullptr);
  TfraProdHistory frame(nullptr, access.get(), &browser);
  frame.SetProduct(board);
  ASSERT_TRUE(frame.Loaded());
  // The frame itself is not shown in this test, so isVisible would be false here; isVisibleTo asks
  // whether the grid would appear once the frame does.
  EXPECT_TRUE(frame.grid()->isVisibleTo(&frame));
  EXPECT_EQ(tabText(frame, 0), QStringLiteral(" Quotations (1) "));
  EXPECT_EQ(tabText(frame, 1), QStringLiteral(" Orders (1) "));
  EXPECT_EQ(tabText(frame, 2), QStringLiteral(" Shipments (1) "));
  EXPECT_EQ(tabText(frame, 3), QStringLiteral(" Invoices (1) "));
  EXPECT_EQ(tabText(frame, 4), QStringLiteral(" Production (1) "));

  // Tabs fill from the tables already loaded: with the server gone they still work.
  ServerProcess second;
  ASSERT_TRUE(second.Started());
  access->SetServerUrl(second.Url());  // a server whose session is unknown: any call would fail
  frame.tab()->setCurrentIndex(1);
  EXPECT_EQ(cell(*frame.grid(), 0, 0), QStringLiteral("<a href=\"OC=1\">700001</a>"));
  // The sum is 1,234.50 + 50.00 = 1,284.50, which this column rounds to whole units as 1,285; the
  // invoice tab below writes the same amount with its decimals.
  EXPECT_EQ(cell(*frame.grid(), 0, 5), QStringLiteral("1,285"));  // 1,234.50 and a 50.00 charge
  frame.tab()->setCurrentIndex(2);
  EXPECT_EQ(cell(*frame.grid(), 0, 0), QStringLiteral("<a href=\"PL=900001\">900001</a>"));
  EXPECT_EQ(cell(*frame.grid(), 0, 4), QStringLiteral("TRK123456"));  // a reference, not an address: text
  frame.tab()->setCurrentIndex(3);
  EXPECT_EQ(cell(*frame.grid(), 0, 3), QStringLiteral("1,284.50"));
  frame.tab()->setCurrentIndex(4);
  EXPECT_EQ(cell(*frame.grid(), 0, 1), QStringLiteral("<a href=\"FAB=7\">Nordic Boards AS</a>"));
  EXPECT_EQ(cell(*frame.grid(), 0, 7), QStringLiteral("<a href=\"QA=4401\">QA docs</a>"));
  frame.tab()->setCurrentIndex(0);
  // The link carries the quotation number without its dashes: 141123-2320-1234567 becomes
  // 14112323201234567.
  EXPECT_EQ(cell(*frame.grid(), 0, 0), QStringLiteral("<a href=\"Q=14112323201234567\">141123-2320-1234567</a>"));
  // The links below fetch documents, so the session goes back to the server that knows it.
  access->SetServerUrl(server->Url());

  // Each link kind.
  QStringList shown;
  QList<int> packLists;
  QStringList opened;
  // The frame's callbacks are replaced so that no window opens. This one notes the proposed name
  // and whether the bytes start like a PDF, which tells a fetched document from an error text.
  frame.showPdf = [&shown](const QByteArray& pdf, const QString& name, TSendMail*) {
    shown << name + (pdf.startsWith("%PDF") ? QStringLiteral(" (pdf)") : QStringLiteral(" (no pdf)"));
    return true;
  };
  frame.showPackList = [&packLists](int n) { packLists << n; };
  frame.openDocument = [&opened](const QString& name, const QByteArray& bytes) {
    opened << name + QStringLiteral(":%1").arg(bytes.size());
    return true;
  };
  MessageLog log;
  // Of these eight clicks five lead somewhere: two PDFs, one packing list and two documents. The
  // other three, a packing list without a number, an invoice and a text that is no link, leave a
  // single message between them.
  frame.gridCellAnchorClick(QStringLiteral("OC=1"));
  frame.gridCellAnchorClick(QStringLiteral("Q=14112323201234567"));
  frame.gridCellAnchorClick(QStringLiteral("PL=900001"));
  frame.gridCellAnchorClick(QStringLiteral("PL=x"));
  frame.gridCellAnchorClick(QStringLiteral("FAB=31"));
  frame.gridCellAnchorClick(QStringLiteral("QA=31"));
  frame.gridCellAnchorClick(QStringLiteral("INV=5550001"));
  frame.gridCellAnchorClick(QStringLiteral("no link"));
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Order Confirmation 700001 (pdf)"),
                                QStringLiteral("141123-2320-1234567.pdf (pdf)")}));
  EXPECT_EQ(packLists, QList<int>{900001});
  // A fatal check, because the next two lines index the list.
  ASSERT_EQ(opened.size(), 2);
  // The byte count follows the colon, so comparing the start alone leaves the document free to
  // change in length.
  EXPECT_TRUE(opened[0].startsWith(QLatin1String("Certificate B-2311-01.pdf:")));
  EXPECT_TRUE(opened[1].startsWith(QLatin1String("QA B-2311-01.txt:")));
  EXPECT_EQ(log.texts, QStringList{QStringLiteral("Not yet supported")});

  // A quotation number that is not the product's: nothing, and the table's filter as before.
  browser.FDMTProdQuotes.SetFilter(QStringLiteral("days = '10,15'"));
  // The filter is set beforehand to a value of the test's own, so that a filter merely cleared
  // after the click would be noticed as well as one left changed.
  browser.FDMTProdQuotes.SetFiltered(true);
  // Pasted unquoted into a filter, this value would make a condition that holds for all rows and
  // so find some quotation. The list of shown PDFs has to stay at two.
  frame.gridCellAnchorClick(QStringLiteral("Q=1' or '1'='1"));
  EXPECT_EQ(shown.size(), 2);
  EXPECT_EQ(browser.FDMTProdQuotes.Filter(), QStringLiteral("days = '10,15'"));
  EXPECT_TRUE(browser.FDMTProdQuotes.Filtered());

  // A document the desktop may not open is offered for saving instead.
  frame.openDocument = [](const QString&, const QByteArray&) { return false; };
  QTemporaryDir dir;
  QString proposed;
  // The handler stands in for the save dialog: it notes the proposed name and answers with a
  // different one, so the check below proves that the answer decides where the bytes go.
  const FileNameHandler previous = setFileNameHandler([&](const FileNameRequest& r) {
    proposed = r.fileName;
    return dir.filePath(QStringLiteral("kept.txt"));
  });
  frame.gridCellAnchorClick(QStringLiteral("QA=31"));
  // Put back before the checks, since the handler refers to local variables and a fatal check
  // would leave the test at once.
  setFileNameHandler(previous);
  EXPECT_EQ(proposed, QStringLiteral("QA B-2311-01.txt"));
  QFile kept(dir.filePath(QStringLiteral("kept.txt")));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The file is opened without text translation, so the line end is compared as the two bytes that
  // were saved.
  EXPECT_EQ(kept.readAll(), QByteArray("Quality report of batch B-2311-01\r\n"));

  // Then a product without history: the captions lose the board's counts and every tab is empty.
  TTQProduct bare;
  // An id is all this product has. The same frame is used again on purpose: counts or rows left
  // from the board would show up in the loop.
  bare.SetProdID(60);
  frame.SetProduct(&bare);
  ASSERT_TRUE(frame.Loaded());
  // A count of zero is left out of the caption altogether: " Orders (1) " becomes " Orders ", not
  // " Orders (0) ".
  const char* const plain[] = {" Quotations ", " Orders ", " Shipments ", " Invoices ",
                               " Production "};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(tabText(frame, i), QString::fromLatin1(plain[i]));
    frame.tab()->setCurrentIndex(i);
    EXPECT_EQ(frame.grid()->rowCount(), 0) << plain[i];
    // An empty tab still has its columns, so the user sees which figures it would hold.
    EXPECT_GT(frame.grid()->columnCount(), 0) << plain[i];
  }
}

TEST_F(OrdersServerTest, ProductViewerHistorySheetLoadsWhenShown) {
  auto access = login(QStringLiteral("demo"));
  // The backend below is made from the process-wide browser and office objects, so the login just
  // made has to be the current one.
  ASSERT_EQ(dmAccessZIV, access.get());
  ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
  ProductBackend* previousBackend = setProductBackend(&products);
  // The hook has to be in place before the viewer is built, as the viewer's history tab is looked
  // for right after construction.
  const TfrmProdVwr::HistoryTabHook previousHook = TfrmProdVwr::SetHistoryTabHook(NewProductHistoryTab);
  {
    TfrmProdVwr w;
    w.SetProdNr(QStringLiteral("100001"));
    ASSERT_NE(w.tabHistory, nullptr);
    EXPECT_EQ(w.pag->tabText(w.pag->indexOf(w.tabHistory)), QStringLiteral("History"));
    auto* frame = w.tabHistory->findChild<TfraProdHistory*>();
    ASSERT_NE(frame, nullptr);
    // Setting the product number alone must not load the history; the sheet is not the current
    // page yet.
    EXPECT_FALSE(frame->Loaded());  // nothing fetched while the sheet is not shown
    w.show();
    // The sheet loads after its show: a server call's wait inside it ran deferred deletions of
    // widgets being shown.
    QPointer<QWidget> dropped = new QWidget(&w);
    // A QPointer turns null when its widget is destroyed, and deleteLater leaves that to an event
    // loop. A nested loop run between here and the check therefore leaves dropped null, while
    // plain code leaves it set.
    dropped->deleteLater();
    w.pag->setCurrentWidget(w.tabHistory);
    EXPECT_TRUE(dropped) << "an event loop ran while the sheet was being shown";
    EXPECT_FALSE(frame->Loaded());
    // Runs the load that was put off when the sheet became current.
    QApplication::processEvents();
    EXPECT_TRUE(frame->Loaded());
    EXPECT_EQ(frame->tab()->tabText(1), QStringLiteral(" Orders (1) "));
  }
  // The viewer is gone at the end of the block above, so it does not meet the former hook and
  // backend during its own life, and the local backend is no longer installed when it is
  // destroyed.
  TfrmProdVwr::SetHistoryTabHook(previousHook);
  setProductBackend(previousBackend);
}

// Takes two users through the same order. The viewer finds it in the grid with its number as plain
// text and no price; the partner follows the link directly and is refused.
TEST_F(OrdersServerTest, ViewerSeesNoPriceAndOthersGetTheMessages) {
  auto viewer = login(QStringLiteral("viewer"));
  TdmBrowserZIV browser(*viewer);
  auto list = products(browser);
  TfraProdHistory frame(nullptr, viewer.get(), &browser);
  frame.SetProduct(list->FindByNumber(QStringLiteral("100001")));
  frame.tab()->setCurrentIndex(1);
  EXPECT_EQ(cell(*frame.grid(), 0, 0), QStringLiteral("700001"));
  EXPECT_EQ(cell(*frame.grid(), 0, 5), QString());

  auto partner = login(QStringLiteral("partner"));
  TdmBrowserZIV partnerBrowser(*partner);
  TfraProdHistory other(nullptr, partner.get(), &partnerBrowser);
  MessageLog log;
  // No product is set on this frame: the order number in the link is enough to ask for the
  // confirmation. The refusal is told first and the general failure after it, hence two messages
  // in this order.
  other.gridCellAnchorClick(QStringLiteral("OC=1"));
  EXPECT_EQ(log.texts, (QStringList{QStringLiteral("You are not authorized to view this order confirmation"),
                                    QStringLiteral("Unable to retrieve order confirmation")}));
}

// Each tab counts its own events: three orders, two shipments and one invoice; a tooling line
// counts nowhere.
TEST_F(OrdersServerTest, ProductHistoryTabsCountTheirOwnEvents) {
  // Set up before the inserts, so the added lines go even when a check fails. The suite's other
  // tests read the same database and expect the seeded counts; rows below 10 are the seeded ones
  // and stay.
  const auto cleanUp = qScopeGuard(
      [] { serverDb(server->DbPath(), QStringLiteral("DELETE FROM positionlines WHERE positionid = 1 AND row >= 10")); });
  // The seed gives one order, one shipment and one invoice. Two lines of event 2000 make the
  // orders 1 + 2 = 3, one of event 2001 makes the shipments 1 + 1 = 2, and event 2005 leaves all
  // three tabs as they were.
  for (const auto& [row, event] : {std::pair{10, 2000}, {11, 2000}, {12, 2001}, {13, 2005}})
    serverDb(server->DbPath(), QStringLiteral("INSERT INTO positionlines VALUES(1, ?, ?)"),
             {row, QStringLiteral("{\"Row\":%1,\"EventTypeId\":%2,\"Amount\":10}").arg(row).arg(event)});
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  TTQProduct board;  // the history asks by the product's id alone
  board.SetProdID(1);
  TfraProdHistory frame(nullptr, access.get(), &browser);
  frame.SetProduct(&board);
  EXPECT_EQ(tabText(frame, 1), QStringLiteral(" Orders (3) "));
  EXPECT_EQ(tabText(frame, 2), QStringLiteral(" Shipments (2) "));
  EXPECT_EQ(tabText(frame, 3), QStringLiteral(" Invoices (1) "));
}

// A product shared for quotations only hides its history; one shared for ordering shows it to a
// user who may publish, and to no one else.
TEST_F(OrdersServerTest, SharedProductsHistory) {
  // The three cases separate the two conditions: partner may publish but has scope 1, demo may
  // publish with scope 2, and viewer has scope 2 without the right. The history appears when both
  // hold, which is demo's case.
  const struct {
    const char* user;
    int32_t prodId;
    int scope;  // 1 Quote, 2 Order
    bool shown;
  } cases[] = {{"partner", 4, 1, false}, {"demo", 1, 2, true}, {"viewer", 1, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    auto access = login(QString::fromLatin1(c.user));
    // Checks the premise of the table above: without it, a changed right in the seed could make a
    // case pass for the wrong reason.
    ASSERT_EQ(access->AllowPublish(), QLatin1String(c.user) != QLatin1String("viewer"));
    TdmBrowserZIV browser(*access);
    TTQProduct shared;
    shared.SetProdID(c.prodId);
    shared.ShareState = 2;
    shared.Shares.push_back(TShareRec{});
    shared.Shares.back().Scope = c.scope;
    TfraProdHistory frame(nullptr, access.get(), &browser);
    frame.SetProduct(&shared);
    // A hidden history means that the frame has not taken the product at all, besides hiding its
    // grid.
    EXPECT_EQ(frame.Product() != nullptr, c.shown);
    EXPECT_EQ(frame.grid()->isVisibleTo(&frame), c.shown);
  }
}

// Checks the PDF from outside the program: the dialog writes it through replaced save and launch
// handlers, then qpdf tests its structure and pdftotext reads its words back.
TEST_F(OrdersServerTest, PackingListPdfReadBack) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  MemTable* table = browser.GetPackList(900001);
  // An empty table would leave the dialog nothing to show and the later checks nothing to say.
  ASSERT_FALSE(table->IsEmpty());
  TdlgPackList dlg(*table);
  EXPECT_EQ(dlg.lblPackListNr()->text(), QStringLiteral("900001"));
  EXPECT_EQ(dlg.lblTrack()->text().count(QLatin1String("<a href=")), 2);  // one link per barcode
  EXPECT_TRUE(dlg.lblTrack()->text().contains(QLatin1String("https://track.example.com/?id=TRK123457")));
  ASSERT_EQ(dlg.elt()->topLevelItemCount(), 1);
  EXPECT_EQ(dlg.elt()->topLevelItem(0)->text(7), QStringLiteral("0"));  // a board: its boards per panel

  QTemporaryDir dir;
  QString asked;
  // The proposed name is kept and used inside the temporary folder, so the path can be rebuilt
  // from asked further down.
  const FileNameHandler previous = setFileNameHandler([&](const FileNameRequest& r) {
    asked = r.fileName;
    return dir.filePath(r.fileName);
  });
  QStringList launched;
  // Takes the place of the desktop: the path is noted and no PDF reader starts. Returning true
  // reports the launch as done.
  const DocumentLauncher launcher = setDocumentLauncher([&launched](const QUrl& url) {
    launched << url.toLocalFile();
    return true;
  });
  ASSERT_TRUE(dlg.btnPdfClick());
  setFileNameHandler(previous);
  setDocumentLauncher(launcher);
  EXPECT_EQ(asked, QStringLiteral("Packlist 900001.pdf"));
  const QString pdf = dir.filePath(asked);
  // The file handed to the desktop is the one just saved, and it is handed over once.
  EXPECT_EQ(launched, QStringList{pdf});
  QProcess qpdf;
  qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
  // There is no time limit. The call returns false when the program could not be started, so a
  // machine without qpdf fails here instead of passing unchecked.
  ASSERT_TRUE(qpdf.waitForFinished(-1));
  EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
  QProcess text;
  // The final dash sends the text to standard output instead of a file beside the PDF.
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(-1));
  const QString words = QString::fromUtf8(text.readAllStandardOutput());
  // The words are looked for anywhere in the text, so the layout of the page may change without
  // breaking this check.
  for (const char* expected : {"900001", "100001", "Demo controller board", "PO-1001", "Lagerveien 7", "Lars Lager"})
    EXPECT_TRUE(words.contains(QLatin1String(expected))) << expected;

  // Cancelling the save writes nothing.
  const FileNameHandler cancel = setFileNameHandler([](const FileNameRequest&) { return QString(); });
  EXPECT_FALSE(dlg.btnPdfClick());
  setFileNameHandler(cancel);
}

TEST_F(OrdersServerTest, PrintingWithoutAPrinterSendsNothing) {
  // With a printer present the click below could go on to printing, so the test is skipped there.
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has a printer";
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  TdlgPackList dlg(*browser.GetPackList(900001));
  MessageLog log;
  EXPECT_FALSE(dlg.btnPrintClick());
  // The refusal is told once; the size is checked fatally because the next line reads the first
  // text.
  ASSERT_EQ(log.texts.size(), 1);
  EXPECT_TRUE(log.texts[0].startsWith(QLatin1String("No printer is installed")));
}

TEST(SendRfqOffices, OnlyOfficesOneThreeAndSevenTakeRequests) {
  // Office 8 has a company of its own for business documents, yet receives no requests.
  const std::pair<int, int> cases[] = {{1, 304}, {3, 306}, {7, 4206}, {8, 0}, {2, 0}, {0, 0}, {-1, 0}};
  // Zero means that the office takes no requests, and it is also the answer for office ids that do
  // not exist, such as 0 and -1.
  for (const auto& [office, company] : cases) EXPECT_EQ(RfqCompanyId(office), company) << office;
}

// Sends a request twice, first as a user whose office must be refused and then as demo, and
// compares the row counts of both tables around each call. The stored fields are then read back
// through the browser and the job straight from the database.
TEST_F(OrdersServerTest, SendRfqStoresTheRequestAndItsJob) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  TtrnProduct board;
  board.SetProdTypeID(1);
  board.SetProdID(1);
  board.SetProdNr(QStringLiteral("100001"));
  board.SetName(QStringLiteral("Demo controller board"));
  // Without a result the list is empty and value(0) gives an invalid QVariant, which converts to
  // 0; a failed query thus looks like an empty table.
  const auto count = [](const char* table) {
    return dbRow(server->DbPath(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).value(0).toInt();
  };
  // Counts are compared with this starting point, as other tests may have stored rows in the same
  // database.
  const int rfqs = count("rfqs"), jobs = count("joborders");
  {
    // A user of an office that takes no requests: refused, and nothing stored.
    serverDb(server->DbPath(),
             QStringLiteral("INSERT INTO users SELECT 1093, 'office8', salt, hash, iterations, companyid, 8, currencyid, "
                            "currencyabbr, countryid, countryabbr, mail, fulladdress, rights FROM users WHERE username = 'demo'"));
    // Declared before the login, so it runs after that session has been destroyed.
    const auto dropUser = qScopeGuard([] { serverDb(server->DbPath(), QStringLiteral("DELETE FROM users WHERE licenseid = 1093")); });
    auto other = login(QStringLiteral("office8"));
    ASSERT_EQ(other->UserOfficeID(), 8);
    TdmBrowserZIV otherBrowser(*other);
    // The refusal must come before both writes: a request without its job, or a job without its
    // request, would show in one of the two counts.
    EXPECT_FALSE(SendRfq(board, QStringLiteral("100"), QStringLiteral("10"), QString(), QString(), *other, otherBrowser));
    EXPECT_EQ(count("rfqs"), rfqs);
    EXPECT_EQ(count("joborders"), jobs);
  }
  ASSERT_TRUE(SendRfq(board, QStringLiteral("100,200"), QStringLiteral("10,15"), QStringLiteral("Please hurry"),
                      QStringLiteral("ULCert,IPC3,NOXOUT"), *access, browser));
  EXPECT_EQ(count("rfqs"), rfqs + 1);
  EXPECT_EQ(count("joborders"), jobs + 1);
  // Asks for product 1 and company 304, the company RfqCompanyId gives for office 1.
  MemTable* stored = browser.GetRfq(1, 304);
  ASSERT_EQ(stored->RecordCount(), 1);
  // The reader below takes its values from the table's current record, so the table is moved to
  // its first one beforehand.
  stored->First();
  const auto f = [stored](const char* name) { return stored->FieldByName(QLatin1String(name)).AsString(); };
  EXPECT_EQ(f("OrderTypeID"), QStringLiteral("1"));
  EXPECT_EQ(f("RequesterID"), QStringLiteral("304"));
  // The options "ULCert,IPC3,NOXOUT" are split on storing: the class goes into a field of its own
  // as "3", and the other two stay together in ProdNVP in their given order.
  EXPECT_EQ(f("IPC"), QStringLiteral("3"));
  EXPECT_EQ(f("Qtys"), QStringLiteral("100,200"));
  EXPECT_EQ(f("Days"), QStringLiteral("10,15"));
  EXPECT_EQ(f("ReqComment"), QStringLiteral("Please hurry"));
  EXPECT_EQ(f("ProdNVP"), QStringLiteral("OPTIONS=ULCert,NOXOUT"));
  EXPECT_EQ(f("LicenseID"), QString::number(access->UserLicenseID()));
  EXPECT_EQ(f("Active"), QStringLiteral("True"));
  // The newest job is taken by id; the count above has shown that one was added by this request.
  const QVariantList job = dbRow(server->DbPath(), QStringLiteral("SELECT body FROM joborders ORDER BY id DESC LIMIT 1"));
  ASSERT_EQ(job.size(), 1);
  const QJsonObject body = QJsonDocument::fromJson(job[0].toString().toUtf8()).object();
  EXPECT_EQ(body.value(QStringLiteral("Status")).toString(), QStringLiteral("RFQ from TQ"));
  EXPECT_EQ(body.value(QStringLiteral("filetype")).toString(), QStringLiteral("RFQ"));
  EXPECT_EQ(body.value(QStringLiteral("ProductNo")).toString(), QStringLiteral("100001"));
  EXPECT_EQ(body.value(QStringLiteral("pcbname")).toString(), QStringLiteral("Demo controller board"));
}

// Follows the assembly request from the empty form to the stored row: the providers load, the
// marks turn from cross to tick as the conditions are met, and the button is enabled once nothing
// is missing.
TEST_F(OrdersServerTest, AssemblyRfqMarksAndSubmit) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  TtrnProduct assy;
  assy.SetProdTypeID(18);
  assy.SetProdNr(QStringLiteral("100003"));
  assy.SetCmpSMT(120);
  assy.SetCmpPTH(4);
  // The day is read once and given to the dialog, so a test that runs over midnight still reckons
  // from one date.
  const QDate today = QDate::currentDate();
  TdlgAssyRFQ dlg(&assy, 3, browser, today);
  // Name and mail come in one text, parted by a bar; the stored request writes them as a quoted
  // name with the mail in angle brackets.
  dlg.SetContact(QStringLiteral("Dana Demo|dana@demo.example"));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Request quotation for assembly of product 100003"));
  // The total is 120 + 4 from the product and the 3 given to the constructor: 127.
  EXPECT_EQ(dlg.lblTotal()->text(), QStringLiteral("127"));
  MessageLog log;
  // The providers load after the show: a server call's wait inside it ran deferred deletions of
  // widgets being shown.
  QPointer<QWidget> dropped = new QWidget(&dlg);
  // The same probe as in the viewer's test: the pointer stays set unless an event loop runs during
  // show.
  dropped->deleteLater();
  dlg.show();
  EXPECT_TRUE(dropped) << "an event loop ran while the dialog was being shown";
  EXPECT_EQ(dlg.eltZIV()->topLevelItemCount(), 0);
  QApplication::processEvents();
  // The providers of the user's office only; the partner checked.
  int visible = 0;
  // Hidden rows are left out of the count, as the list may hold providers that are not meant for
  // this user.
  for (int i = 0; i < dlg.eltZIV()->topLevelItemCount(); ++i) visible += !dlg.eltZIV()->topLevelItem(i)->isHidden();
  EXPECT_EQ(visible, 2);
  // The partner is checked from the start, which is why the first mark is already a tick below.
  EXPECT_EQ(dlg.Input().CheckedIds(), QStringLiteral("1"));
  // Each provider shows its partner state before its flag: the partner a disc, the other a ring.
  const QColor partnerColour = goodTextColour(dlg.eltZIV()->palette());
  for (int i = 0; i < 2; ++i) {
    const QTreeWidgetItem* item = dlg.eltZIV()->topLevelItem(i);
    SCOPED_TRACE(item->toolTip(0).toStdString());
    const QIcon icon = item->icon(0);
    ASSERT_FALSE(icon.availableSizes().isEmpty());
    const QImage shown = icon.pixmap(icon.availableSizes().first()).toImage();
    // The row through the middle of the icon crosses both shapes at their widest.
    const int y = shown.height() / 2;
    // One pixel inside the left edge tells the shapes apart: the disc is filled there with the
    // partner colour, while the ring is transparent.
    EXPECT_EQ(shown.pixelColor(3, y).rgba(), i == 0 ? partnerColour.rgba() : QColor(Qt::transparent).rgba());
    // At the edge itself both are drawn. Without this check an icon with nothing on it would pass
    // for a ring.
    EXPECT_GT(shown.pixelColor(2, y).alpha(), 0);
  }
  // The first mark belongs to the choice of providers and the third to quantity and delivery. One
  // open condition is enough to keep the button disabled.
  EXPECT_EQ(dlg.mark(0)->text(), QStringLiteral("\u2713"));
  EXPECT_EQ(dlg.mark(2)->text(), QStringLiteral("\u2717"));  // no quantity yet
  EXPECT_TRUE(dlg.mark(2)->styleSheet().contains(warningTextColour(dlg.mark(2)->palette()).name()));
  EXPECT_FALSE(dlg.btnOK()->isEnabled());
  EXPECT_FALSE(dlg.pnlRfqText()->isVisibleTo(&dlg));

  dlg.mnuRFQAllClick();  // the second provider is no partner yet
  EXPECT_EQ(dlg.mark(0)->text(), QStringLiteral("\u2717"));
  // Choosing a provider that is no partner needs the user's consent to a partnership, so the first
  // mark falls back to a cross until this box is ticked.
  dlg.chkPartner()->setChecked(true);
  dlg.chkShare()->setChecked(true);
  // The second quantity box alone is filled: a quantity need not stand in the first one.
  dlg.spinQty(1)->setValue(500);
  dlg.dateDeliver(0)->setDate(today.addDays(10));
  EXPECT_EQ(dlg.mark(2)->text(), QStringLiteral("\u2713"));
  EXPECT_TRUE(dlg.mark(2)->styleSheet().contains(goodTextColour(dlg.mark(2)->palette()).name()));
  // Calling btnOKClick directly does not go through the button's state, so that state is checked
  // beforehand.
  ASSERT_TRUE(dlg.btnOK()->isEnabled());
  EXPECT_TRUE(dlg.memActions()->toPlainText().contains(QLatin1String("Create partnerships with:\nNordic SMT AS")));
  ASSERT_TRUE(dlg.btnOKClick());
  ASSERT_EQ(log.texts.size(), 1);
  EXPECT_TRUE(log.texts[0].startsWith(QLatin1String("Your RFQ has been sent.\r\n")));
  const QVariantList stored =
      dbRow(server->DbPath(), QStringLiteral("SELECT suppliers, content FROM emsrfqs ORDER BY id DESC LIMIT 1"));
  ASSERT_EQ(stored.size(), 2);
  // Both chosen providers are stored by id, the one added later included.
  EXPECT_EQ(stored[0].toString(), QStringLiteral("1,2"));
  const QString content = stored[1].toString();
  EXPECT_TRUE(content.startsWith(QLatin1String("Send quotation to: \"Dana Demo\" <dana@demo.example>\r\nProduct number: 100003")));
  EXPECT_TRUE(content.contains(QLatin1String("Quantity boards: 500\r\n")));
  EXPECT_TRUE(content.contains(QLatin1String("Total components in BOM data: 127")));
}

namespace {

// The notes' order-history vectors, today 15 May 2025.
MemTable historyTable() {
  // Builds five orders that fall into four periods: one in May 2025, two in March 2025, one in the
  // last quarter of 2024 and one in 2023. The dialog tests take their expected counts and sums
  // from these rows.
  MemTable t = myOrdersTable();
  const auto add = [&t](const char* date, const char* prodNr, double dm2, int type, int late) {
    // Ids and order numbers come from the count before the row is added: the first order gets id 1
    // and number 700100, the fifth id 5 and number 700104.
    addRow(t, {{"ordered", date}, {"productnumber", prodNr}, {"id", t.RecordCount() + 1}, {"producttypeid", type},
               {"internordernumber", 700100 + t.RecordCount()}, {"dm2", dm2}, {"Retail", 2500}, {"Qty", 10},
               {"quotationhours", 240}, {"stackup", type == 2 ? 0 : 4001}, {"late", late}});
  };
  add("3.5.2025", "100001", 120, 1, 0);
  add("3.3.2025", "100002", 20, 1, 1);
  add("3.3.2025", "200001", 2, 2, -3);
  add("20.11.2024", "100001", 30, 1, -10000);
  add("1.6.2023", "100003", 10, 1, 5);
  return t;
}

}  // namespace

// Works on one dialog through the narrowing by period, the filter by product and the copy. Later
// counts depend on the selection made before them, so the order of the steps matters.
TEST(OrderHistoryDialog, PeriodsFiltersAndCopy) {
  setUserFormatForTesting(UserFormatSettings{});
  MemTable table = historyTable();
  // The dialog gets a pointer to the local table, so the table is declared first and outlives it.
  // The fixed day decides the periods: months for the current year, quarters for the one before.
  TdlgOrderHist dlg([&table] { return &table; }, [] { return QDate(2025, 5, 15); });
  dlg.RefreshHistory();
  QTreeWidget* tree = dlg.eltOrders();
  ASSERT_EQ(tree->topLevelItemCount(), 4);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("May 2025"));
  // One order of 120 dm² makes 1.2 m²; the smaller March total further down stays in dm².
  EXPECT_EQ(tree->topLevelItem(0)->text(2), QStringLiteral("1.2 m²"));
  EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("Qtr 4 2024"));
  EXPECT_EQ(dlg.lblRange()->text(), QStringLiteral("Order history for all products"));
  EXPECT_EQ(dlg.edtOrders()->text(), QStringLiteral("5"));
  EXPECT_EQ(dlg.deliveryLabel(7)->text(), QStringLiteral("50.0%"));
  EXPECT_FALSE(dlg.chart(0)->series().isEmpty());
  EXPECT_EQ(dlg.chart(3)->series().size(), 1);
  // Each figure stands under its header: header, period total and order cell align alike
  // (the orders' right-aligned figures stood under left-aligned headers and totals).
  for (int c = 2; c <= 8; ++c) {
    SCOPED_TRACE(tree->headerItem()->text(c).toStdString());
    const int order = tree->topLevelItem(0)->child(0)->textAlignment(c);
    EXPECT_TRUE(order & Qt::AlignRight);
    // The comparison is limited to the horizontal flags, since header and cells may differ in how
    // they are placed vertically.
    EXPECT_EQ(tree->headerItem()->textAlignment(c) & Qt::AlignHorizontal_Mask, order & Qt::AlignHorizontal_Mask);
    EXPECT_EQ(tree->topLevelItem(0)->textAlignment(c) & Qt::AlignHorizontal_Mask, order & Qt::AlignHorizontal_Mask);
  }

  // A double click on a period hides the others and takes its name into the range text. March
  // holds orders of 20 and 2 dm², hence the 22.0 expected below.
  dlg.eltOrdersDblClick(tree->topLevelItem(1));  // March 2025
  EXPECT_EQ(dlg.lblRange()->text(), QStringLiteral("Order history for March 2025"));
  EXPECT_TRUE(tree->topLevelItem(0)->isHidden());
  EXPECT_FALSE(tree->topLevelItem(1)->isHidden());
  // The total reads as the period does: 22 dm², not "0.2 m²" (nor "0.0 m²" for smaller ones).
  EXPECT_EQ(tree->topLevelItem(1)->text(2), QStringLiteral("22.0 dm²"));
  EXPECT_EQ(dlg.edtArea()->text(), QStringLiteral("22.0 dm²"));
  EXPECT_TRUE(dlg.btnClear()->isVisible() || dlg.btnClear()->isVisibleTo(&dlg));
  // Clearing brings back all periods from the rows already fetched.
  dlg.btnClearClick();
  EXPECT_FALSE(tree->topLevelItem(0)->isHidden());

  // On an order, the same double click sets the product filter instead. Product 100001 has orders
  // in May 2025 and November 2024, so two remain and March, with none of them, is hidden.
  dlg.eltOrdersDblClick(tree->topLevelItem(0)->child(0));  // an order of 100001
  EXPECT_TRUE(dlg.chkFilter()->isChecked());
  EXPECT_EQ(dlg.edtFilter()->text(), QStringLiteral("100001"));
  EXPECT_EQ(dlg.edtOrders()->text(), QStringLiteral("2"));
  EXPECT_TRUE(tree->topLevelItem(1)->isHidden());
  EXPECT_EQ(dlg.lblRange()->text(), QStringLiteral("Order history for 100001"));
  EXPECT_EQ(dlg.deliveryLabel(6)->text(), QStringLiteral("2"));  // "Total jobs:"
  EXPECT_EQ(dlg.FetchCount(), 1);  // fetched once; refreshes only hide, show and sum
  // A product without orders shows no job of the one filtered before.
  dlg.edtFilter()->setText(QStringLiteral("999999"));
  EXPECT_EQ(dlg.edtOrders()->text(), QStringLiteral("0"));
  // The loop stops before label 7, which holds a percentage and not a number of jobs.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(dlg.deliveryLabel(i)->text(), QStringLiteral("0")) << i;
  dlg.edtFilter()->setText(QStringLiteral("100001"));

  // The copy, read by python's csv module.
  const QString copied = dlg.mnuTreeCopyClick();
  EXPECT_EQ(QApplication::clipboard()->text(), copied);
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("tree.tsv")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(copied.toUtf8());
  file.close();
  QProcess python;
  // A foreign reader takes the tab-separated text apart, which shows that other programs find the
  // same rows and columns. The file name goes in as an argument and needs no quoting inside the
  // script.
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-8'),delimiter='\\t'))\n"
                               "print(len(rows));print('|'.join(rows[0]));print('|'.join(rows[1]))"),
                file.fileName()});
  ASSERT_TRUE(python.waitForFinished(-1));
  const QStringList out = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
  ASSERT_GE(out.size(), 3) << python.readAllStandardError().toStdString();
  EXPECT_EQ(out[0], QStringLiteral("10"));  // header, 4 periods, 5 orders (hidden ones too)
  EXPECT_EQ(out[1], QStringLiteral("Product|Order#|Area|Cost|Qty|Date"));
  EXPECT_EQ(out[2], QStringLiteral("May 2025|1 order|1.2 m²|2 500||"));  // six columns each
  setUserFormatForTesting(std::nullopt);
}

// The orders are fetched after the show, never inside it: a server call's wait there ran deferred
// deletions of widgets being shown.
TEST(OrderHistoryDialog, FetchesOnceAfterTheShow) {
  MemTable table = historyTable();
  TdlgOrderHist dlg([&table] { return &table; }, [] { return QDate(2025, 5, 15); });
  dlg.show();
  // The show has returned and nothing is fetched yet; the events processed next carry the fetch
  // out.
  EXPECT_EQ(dlg.FetchCount(), 0);
  QApplication::processEvents();
  EXPECT_EQ(dlg.FetchCount(), 1);
  EXPECT_EQ(dlg.eltOrders()->topLevelItemCount(), 4);
  dlg.hide();
  // A second show finds the orders already loaded and does not ask for them again.
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.FetchCount(), 1);
}

// Small totals (a few orders, costs in thousands) get axes stepping by halves: every tick keeps
// a label of its own instead of "0 1 1 1 2", written in the user's number format ("0,5" for a
// user who writes a decimal comma, not the chart's "0.5").
TEST(OrderHistoryDialog, AxisLabelsTellTheirTicksApart) {
  // The guard puts the former number format back at the end of the test, a failed fatal check
  // included.
  const fixtures::UserFormatGuard comma(fixtures::decimalComma());
  MemTable table = historyTable();
  TdlgOrderHist dlg([&table] { return &table; }, [] { return QDate(2025, 5, 15); });
  dlg.RefreshHistory();
  QTreeWidget* tree = dlg.eltOrders();
  // Periods run from the newest to the oldest, so the last top-level row is 2023.
  QTreeWidgetItem* year2023 = tree->topLevelItem(tree->topLevelItemCount() - 1);
  ASSERT_TRUE(year2023 && year2023->childCount() == 1) << "the one order of 2023";
  dlg.eltOrdersDblClick(year2023->child(0));  // 100003 alone: one order of 2 500
  EXPECT_EQ(dlg.edtOrders()->text(), QStringLiteral("1"));
  int axes = 0;
  int fractions = 0;
  for (int c = 0; c < 4; ++c)
    for (QAbstractAxis* axis : dlg.chart(c)->axes(Qt::Vertical)) {
      // The labels have to be placed by the dialog on a category axis; the plain value axis of Qt
      // Charts would write its own number format.
      auto* y = qobject_cast<QCategoryAxis*>(axis);
      ASSERT_NE(y, nullptr);
      ++axes;
      const QStringList labels = y->categoriesLabels();
      ASSERT_GT(labels.size(), 1);
      // A set drops equal texts, so the sizes agree when no label occurs twice.
      EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
          << "chart " << c << ": " << labels.join(u' ').toStdString();
      // A label at every tick, from the bottom to the top of the axis: none gave way to its twin.
      const double step = y->endValue(labels[1]) - y->endValue(labels[0]);
      for (int i = 0; i < labels.size(); ++i)
        EXPECT_NEAR(y->endValue(labels[i]), y->min() + i * step, 1e-9) << labels.join(u' ').toStdString();
      EXPECT_NEAR(y->endValue(labels.last()), y->max(), 1e-9) << labels.join(u' ').toStdString();
      // With the decimal comma set, a comma marks a label with decimals, and a point would come
      // from the chart's own format.
      fractions += int(std::count_if(labels.begin(), labels.end(), [](const QString& l) { return l.contains(u','); }));
      for (const QString& l : labels) EXPECT_FALSE(l.contains(u'.')) << l.toStdString();
    }
  // Without this the test would also pass when the charts had no axes and the loop checked
  // nothing.
  EXPECT_GT(axes, 0);
  EXPECT_GT(fractions, 0);  // a step of a half shows its decimals
}

TEST(OrderHistoryDialog, NoOrdersLeavesEverythingEmpty) {
  MemTable table = myOrdersTable();
  TdlgOrderHist dlg([&table] { return &table; }, [] { return QDate(2025, 5, 15); });
  dlg.RefreshHistory();
  // An empty result does not count as loaded, unlike the filled table above, where one fetch
  // served all refreshes.
  dlg.RefreshHistory();
  EXPECT_EQ(dlg.eltOrders()->topLevelItemCount(), 0);
  EXPECT_TRUE(dlg.lblRange()->text().isEmpty());
  EXPECT_EQ(dlg.FetchCount(), 2);  // nothing yet: the next refresh asks again
  // The filter is the user's: ticked and typed into, key by key, it stays (it was unticked and
  // wiped at every key).
  dlg.chkFilter()->setChecked(true);
  // Keys are sent one by one, so the filter's change is handled after each character. Since the
  // table is still empty, those refreshes ask again and the fetch count rises above 2.
  QTest::keyClicks(dlg.edtFilter(), QStringLiteral("1234"));
  EXPECT_TRUE(dlg.chkFilter()->isChecked());
  EXPECT_EQ(dlg.edtFilter()->text(), QStringLiteral("1234"));
  EXPECT_GT(dlg.FetchCount(), 2);
}

// Uses the grid as the user does: a click asks for the lead time, the selection gives day and
// quantity, a price goes into the selected cells, and the hint sets it against the board's area.
TEST(SupplierRfqFrame, LeadTimePromptPricesAndHints) {
  setUserFormatForTesting(UserFormatSettings{});
  TfraRFQ frame;
  QTableWidget* g = frame.grid();
  // Row 0 holds the lead times and column 0 the quantities, so the prices start at cell (1, 1).
  g->setRowCount(3);
  g->setColumnCount(4);
  const QStringList headers{QString(), QStringLiteral("5 days"), QStringLiteral("MLT+0 days"), QStringLiteral("MLT+5 days")};
  for (int c = 0; c < 4; ++c) g->setItem(0, c, new QTableWidgetItem(headers[c]));
  g->setItem(1, 0, new QTableWidgetItem(QStringLiteral("10")));
  g->setItem(2, 0, new QTableWidgetItem(QString()));
  int asked = 0;
  // Answers the prompt and checks it at the same time; the validator must refuse a text that is
  // not a number.
  const TextHandler previous = setTextHandler([&asked](const TextRequest& r) -> std::optional<QString> {
    ++asked;
    QString message;
    EXPECT_EQ(r.caption, QStringLiteral("Minimum lead time"));
    EXPECT_FALSE(r.validator(QStringLiteral("ten"), message));  // the box stays open
    return QStringLiteral("10");
  });
  QSignalSpy clicks(&frame, &TfraRFQ::OnCellClick);
  // The answer 10 is added to what stands behind the plus sign: "MLT+0 days" becomes 10 days and
  // "MLT+5 days" becomes 15 days.
  frame.gridClick(g);
  EXPECT_EQ(g->item(0, 2)->text(), QStringLiteral("10 days"));
  EXPECT_EQ(g->item(0, 3)->text(), QStringLiteral("15 days"));
  frame.gridClick(g);
  EXPECT_EQ(asked, 1);  // nothing left to ask
  // Both clicks are passed on as a signal, whether or not they asked for the lead time.
  EXPECT_EQ(clicks.count(), 2);
  setTextHandler(previous);

  g->setCurrentCell(1, 3);
  // The day is read from the header of the selected column and the quantity from the first cell of
  // its row.
  EXPECT_EQ(frame.GetSelDay(), 15);
  EXPECT_EQ(frame.GetSelQty(), 10);
  g->setItem(0, 2, new QTableWidgetItem(QString()));  // a column without header
  g->clearSelection();
  // The range covers columns 1 to 3 of the first quantity, the column without a header among them.
  // The price is left out there, and no empty item is created either.
  g->setRangeSelected(QTableWidgetSelectionRange(1, 1, 1, 3), true);
  frame.InsertPrice(1000);
  EXPECT_EQ(g->item(1, 1)->text(), QStringLiteral("1000.00"));
  EXPECT_EQ(g->item(1, 2), nullptr);
  EXPECT_EQ(g->item(1, 3)->text(), QStringLiteral("1000.00"));

  TtrnProduct board;
  board.SetProdTypeID(1);
  // A board of 100 by 50 mm is 0.5 dm², so ten of them are 5 dm² and a price of 1000 gives 200.00
  // per dm².
  board.SetSizeX(100);
  board.SetSizeY(50);
  frame.SetProduct(&board);
  EXPECT_EQ(frame.gridGridHint(1, 1), QStringLiteral("200.00/dm²"));
  EXPECT_EQ(frame.gridGridHint(0, 1), QString());  // a fixed row has none
  setUserFormatForTesting(std::nullopt);
}

TEST(SupplierRfqFrame, AssemblyTakesTheBoardsFiguresAndBomRows) {
  TfraRFQ frame;
  // Finds the board's id from its number; 0 is the answer for a number that is not known.
  frame.productIdOf = [](const QString& nr) { return nr == u"100001" ? 1 : 0; };
  // A board that sets every figure the assembly takes, none at its default.
  const auto makeBoard = [] {
    // Gives a new board with the same figures at each call: one goes to the frame as the loaded
    // product, another serves for comparison after it.
    auto board = std::make_unique<TtrnProduct>();
    board->SetProdTypeID(1);
    board->SetLayers(6);
    board->SetStyleName(QStringLiteral("Rigid-flex"));
    board->SetBuildup(QStringLiteral("6L-1.6"));
    board->SetFinishID(7);
    board->SetFinishName(QStringLiteral("ENIG"));
    board->SetGoldAreaTop(1.5f);
    board->SetGoldAreaBot(2.5f);
    board->SetPeelOffTop(true);
    board->SetPeelOffBot(true);
    board->SetCarbon(true);
    board->SetKapton(true);
    board->SetBrdsOnPanel(4);
    return board;
  };
  frame.loadProduct = [&makeBoard](int32_t) { return makeBoard(); };
  TtrnProduct assy;
  assy.SetProdTypeID(18);
  assy.SetBasedOn(QStringLiteral("100001"));
  // Setting the assembly makes the frame look up the board it is based on, load it and copy its
  // figures into the very product passed in.
  frame.SetProduct(&assy);
  const auto board = makeBoard();
  EXPECT_EQ(assy.Layers(), 6);
  EXPECT_EQ(assy.StyleName(), QStringLiteral("Rigid-flex"));
  EXPECT_EQ(assy.Buildup(), board->Buildup());
  // Two empty texts would also be equal, so the comparison above counts only together with this
  // check.
  EXPECT_FALSE(assy.Buildup().isEmpty());
  EXPECT_EQ(assy.FinishID(), 7);
  EXPECT_EQ(assy.FinishName(), QStringLiteral("ENIG"));
  EXPECT_EQ(assy.GoldAreaTop(), 1.5f);
  EXPECT_EQ(assy.GoldAreaBot(), 2.5f);
  EXPECT_TRUE(assy.PeelOffTop());
  EXPECT_TRUE(assy.PeelOffBot());
  EXPECT_TRUE(assy.Carbon());
  EXPECT_TRUE(assy.Kapton());
  EXPECT_EQ(assy.BrdsOnPanel(), 4);
  // Row 0 is the header. Row 1 has text in its second column and row 3 in its fourth, while row 2
  // has nothing but blanks; that makes two rows with data, whichever column holds it.
  frame.gridBOM()->setRowCount(4);
  frame.gridBOM()->setItem(1, 1, new QTableWidgetItem(QStringLiteral("R1")));
  frame.gridBOM()->setItem(2, 0, new QTableWidgetItem(QStringLiteral("  ")));
  frame.gridBOM()->setItem(3, 3, new QTableWidgetItem(QStringLiteral("C3")));
  // The rows are counted when the step is set, even when there is no step.
  frame.SetStep(nullptr);
  EXPECT_EQ(frame.lblBomRows()->text(), QStringLiteral("2"));
}

namespace {

// A pick-and-place layer of n component pads, appended to the step's list even when a layer of
// that ID is there already (as files that carry two such layers load).
void addPnPLayer(TQelStepItem& step, int32_t id, int n) {
  // The pads refer to a shape held by the layer's own list, so the shape is added before them and
  // the layer goes into the step as a whole. The pads stand 1 mm apart, starting at 5 mm.
  auto layer = std::make_unique<TQelLayerItem>(id);
  TQelShape* pad = layer->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
  for (int i = 0; i < n; ++i) layer->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(5 + i, 5), pad));
  layer->SetName(QStringLiteral("pnp-%1-%2").arg(id).arg(n));
  step.FLayers.Add(std::move(layer));
}

}  // namespace

TEST(SupplierRfqFrame, PnPCountsOfBoardAndPanel) {
  TfraRFQ frame;
  auto board = makeBoard(QStringLiteral("b"), 40, 30);
  addPnPLayer(*board, 4160, 3);
  addPnPLayer(*board, 4161, 2);
  addPnPLayer(*board, 4160, 1);  // of two layers with the ID, the last counts
  int tops = 0;
  // Confirms that the step keeps both layers of the same ID; had one replaced the other, the next
  // check would not show which of them is counted.
  for (qsizetype i = 0; i < board->FLayers.Count(); ++i) tops += board->FLayers.GetItem(i)->LayerID() == 4160;
  ASSERT_EQ(tops, 2);
  frame.SetStep(board.get());
  EXPECT_EQ(frame.lblPnPTop()->text(), QStringLiteral("1"));
  EXPECT_EQ(frame.lblPnPBot()->text(), QStringLiteral("2"));

  auto single = makeBoard(QStringLiteral("p"), 40, 30);
  addPnPLayer(*single, 4160, 3);
  // Two boards side by side with three components each make the six expected from the flattened
  // panel.
  auto doc = makePanel(std::move(single), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2, 2));
  // Counts the features in the panel's own layer, so that equal counts before and after show that
  // flattening did not add the boards' components to it.
  const auto ownTop = [&doc] { return panelOf(*doc).FLayers.GetFirstItemWithLayerID(4160)->FeatureCount(); };
  const qsizetype before = ownTop();
  TfraRFQ panelFrame;
  panelFrame.SetStep(&panelOf(*doc));  // flattened on a copy: both boards' components
  EXPECT_EQ(panelFrame.lblPnPTop()->text(), QStringLiteral("6"));
  EXPECT_EQ(panelFrame.lblPnPBot()->text(), QStringLiteral("0"));  // no such layer: unchanged
  EXPECT_EQ(ownTop(), before);                                      // the panel itself is untouched
}

TEST(OrdersCommands, OrderHistoryInTheToolsMenuNeedsTheServer) {
  QTemporaryDir dir;
  DocumentRegistry registry;
  RegisterOrdersCommands(registry);
  // The window gets no server connection, and its settings file lies in the temporary folder, so
  // the user's own settings are left alone.
  MainWindow window(registry, nullptr, nullptr, dir.filePath(QStringLiteral("tarnis.ini")));
  window.updateSession();
  // The command must be in the menu even offline, though disabled.
  ASSERT_EQ(window.toolActions().size(), 1);
  QAction* history = window.toolActions().first();
  EXPECT_EQ(history->text(), QStringLiteral("Order history and statistics"));
  EXPECT_FALSE(history->isEnabled());  // offline: no orders to show
}

TEST(PackListDialog, TrackingOnlyOverTheWebAndTextsAsText) {
  // The row below has two barcodes, so a web address gives two links; an empty address or one with
  // another scheme gives none.
  const struct {
    const char* url;
    int links;
  } cases[] = {{"https://track.example/?id=", 2}, {"", 0}, {"file:///tmp/x?", 0}, {"javascript:alert(1)//", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    MemTable t = makeTable({{"PLNo", FieldType::String}, {"sent", FieldType::String}, {"URL", FieldType::String},
                            {"barcode", FieldType::String}, {"ShipName", FieldType::String}, {"nvps", FieldType::String}});
    // The texts carry markup on purpose. The sequence between the hash signs in the name stands
    // for a line break, as the memo shows "Demo" and "Dept" on two lines.
    addRow(t, {{"PLNo", "<b>9</b>"}, {"sent", "1.1.2025"}, {"URL", c.url}, {"barcode", "A1,<i>B2</i>"},
               {"ShipName", "Demo##_13_10##Dept"}});
    TdlgPackList dlg(t);
    EXPECT_EQ(dlg.lblTrack()->text().count(QLatin1String("<a href=")), c.links);
    EXPECT_FALSE(dlg.lblTrack()->text().contains(QLatin1String("<i>")));  // the codes are escaped either way
    // In plain text mode the label shows the tags in the number as they are typed.
    EXPECT_EQ(dlg.lblPackListNr()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dlg.mem()->toPlainText().contains(QLatin1String("Demo\nDept")));
    EXPECT_EQ(dlg.elt()->topLevelItemCount(), 0);  // a row without a specification adds no line
  }
}

// Boards per panel is a figure of boards only; other products leave the column empty.
TEST(PackListDialog, BoardsPerPanelOnlyForBoards) {
  // Both products have four per panel, so the type is the one thing that can make the difference.
  TtrnProduct board, stencil;
  board.SetProdTypeID(1);
  board.SetBrdsOnPanel(4);
  stencil.SetProdTypeID(2);
  stencil.SetBrdsOnPanel(4);
  MemTable t = makeTable({{"PLNo", FieldType::String}, {"nvps", FieldType::String}});
  // The specification is written by the product itself, so the dialog reads the same form that
  // real rows carry.
  addRow(t, {{"PLNo", "9"}, {"nvps", board.GetNVPs()}});
  addRow(t, {{"PLNo", "9"}, {"nvps", stencil.GetNVPs()}});
  TdlgPackList dlg(t);
  ASSERT_EQ(dlg.elt()->topLevelItemCount(), 2);
  EXPECT_EQ(dlg.elt()->topLevelItem(0)->text(7), QStringLiteral("4"));
  EXPECT_EQ(dlg.elt()->topLevelItem(1)->text(7), QString());
}

// A property row whose value is longer than its cell (a tariff code with its description) stays
// on one line, cut at the cell's edge: a wrapped second line would show half cut off below it.
TEST(HistoryGridView, LongValueStaysOnOneLine) {
  // Made without a parent, the grid belongs to the test and is freed by the pointer.
  std::unique_ptr<QTableWidget> grid(NewHistoryGrid(nullptr));
  grid->setStyleSheet(smokeyQuartzKamriStyleSheet());
  grid->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  HistoryGrid content;
  content.Setup({120}, QStringLiteral("L"), QStringLiteral("Value"));
  content.AddRow({QStringLiteral("85 34 00 00 00 (bare printed circuit boards)")});
  ShowHistoryGrid(*grid, content);
  grid->setColumnWidth(0, 120);
  grid->setRowHeight(0, 80);  // room for three lines, so that a wrapped one would be seen
  grid->resize(200, 160);
  grid->show();
  QApplication::processEvents();

  // One pixel is taken off all round to keep the grid lines out of the comparison.
  const QRect cell = grid->visualRect(grid->model()->index(0, 0)).adjusted(1, 1, -1, -1);
  // visualRect counts from the viewport's corner, so the viewport is grabbed and not the whole
  // widget with its headers.
  const QImage shot = grid->viewport()->grab().toImage();
  // The corner of the cell gives the background, as the text starts further in.
  const QRgb background = shot.pixel(cell.left() + 1, cell.top() + 1);
  int top = -1, bottom = -1;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x)
      if (std::abs(qGray(shot.pixel(x, y)) - qGray(background)) > 60) {  // text, not the shading
        // The first row with text sets the top and the last one found sets the bottom; one pixel
        // is enough to settle a row.
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  ASSERT_GE(top, 0) << "the value was not drawn";
  // Text on one line fits into the font's height, while a second line would move the bottom a
  // whole line further down.
  EXPECT_LE(bottom - top + 1, QFontMetrics(grid->font()).height()) << "the value was wrapped onto more lines";
}
