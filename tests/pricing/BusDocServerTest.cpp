// The quotation and order confirmation built from what the local server returns over HTTP: the
// seeded order's confirmation pages, a stored quotation and the office record.
#include "server/ServerProcess.h"
#include "TestPaths.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "drawings/PdfPeers.h"  // tests/drawings
#include "platform/Dataset.h"
#include "platform/UserFormat.h"
#include "pricing/trnBusDoc.h"
#include "pricing/trnOrderConfDoc.h"
#include "pricing/trnQuoteDoc.h"
#include "product/ProductBackend.h"
#include "product/trnProduct.h"
#include "PeerRequired.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace pdfpeers;

namespace {

// Fixture for documents built from a running server's data. The tests that use the backend classes
// log in for themselves, so no session passes from one to another.
class BusDocServer : public ServerSuite {
protected:
  void SetUp() override {
    // Without the PDF tools the output cannot be checked, so this comes before the server is
    // looked at. A fatal failure here keeps the test body from running.
    if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdftoppm", "qpdf");
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
  }
  // The address and the timeout of 20 seconds are set before Login, so that they apply to the
  // login itself. Tests keep the result in their first local, which is destroyed last, after the
  // browser and services built on it.
  std::unique_ptr<TdmAccessZIV> login(const QString& user) {
    auto a = std::make_unique<TdmAccessZIV>();
    a->SetServerUrl(server->Url());
    a->SetTimeoutMs(20000);
    a->Login(user, kDemoPassword);
    return a;
  }
};

TEST_F(BusDocServer, OrderConfirmationOfTheSeededOrder) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  TBackendBusDocServices services(*access, browser);
  TOrderConfRec conf;
  // The argument 1 is the server's row ID; the number people see, 700001, comes back in field 3 of
  // the page.
  conf.Pages = browser.OrderConfirmation(1, false);
  ASSERT_EQ(conf.Count(), 1);
  EXPECT_EQ(conf.GetInfo(3), QStringLiteral("700001"));
  const QString path = save(CreateOrderConfPdf(conf, services), testOutputDir() + QStringLiteral("/server-orderconf.pdf"));
  expectQpdfClean(path);
  // The checks read the text back out of the finished PDF, so they cover what was really put on
  // the page and not just the record it came from.
  const QString text = layoutText(path);
  for (const char* s : {"ORDER CONFIRMATION", "PO-1001", "1234.50", "Page 1 of 1", "Demo Electronics AS", "100001",
                        "Net 30 days", "Norway"})
    EXPECT_TRUE(text.contains(QLatin1String(s))) << s;
}

TEST_F(BusDocServer, StoredQuotationWithTheOfficeBlock) {
  auto access = login(QStringLiteral("office"));
  TdmBrowserZIV browser(*access);
  TdmOfficeZIV office(*access);
  ZivProductBackend backend(browser, office);
  // Installs the local backend and keeps the one it displaces, to be put back after the PDF is
  // made.
  ProductBackend* previous = setProductBackend(&backend);
  TBackendBusDocServices services(*access, browser);
  MemTable* stored = browser.GetQuotation(QStringLiteral("141123-2320-1234567"));
  ASSERT_EQ(stored->RecordCount(), 1);
  // The record is filled from the table's current row, so the cursor is put on the first row
  // before Create.
  stored->First();
  TtrnProduct prod(1);
  TQuoteRec q;
  q.Create(*stored, &prod);
  EXPECT_EQ(q.Office, 1);
  // 4521 + 350 = 4871, which the PDF must show as "4,871" with the thousands separator of the US
  // format set in main.
  EXPECT_EQ(q.Prices[0][0].RetailTotal(), Amount::fromValue(4521 + 350));
  const QString path = save(CreateQuotePdf(q, services), testOutputDir() + QStringLiteral("/server-quote.pdf"));
  setProductBackend(previous);
  expectQpdfClean(path);
  const QString text = layoutText(path);
  EXPECT_TRUE(text.contains(QLatin1String("141123-2320-1234567")));
  EXPECT_TRUE(text.contains(QLatin1String("4,871")));
  EXPECT_TRUE(text.contains(QLatin1String("UL certified fabricator")));
}

// An off-the-shelf product's picture comes from its specification row on the server; a board has
// none. The services load it for the business documents' product block.
TEST_F(BusDocServer, TheOffTheShelfProductsPictureComesFromTheServer) {
  auto access = login(QStringLiteral("office"));
  TdmBrowserZIV browser(*access);
  TdmOfficeZIV office(*access);
  ZivProductBackend backend(browser, office);
  ProductBackend* previous = setProductBackend(&backend);
  TBackendBusDocServices services(*access, browser);
  // Product 61 is the off-the-shelf one and product 1 the board. The board must give a null image,
  // which is a normal answer and not an error.
  std::unique_ptr<TtrnProduct> cable = services.LoadProduct(61);
  std::unique_ptr<TtrnProduct> board = services.LoadProduct(1);
  const QImage picture = services.ProductPicture(*cable);
  const QImage none = services.ProductPicture(*board);
  // The previous backend is back before the first assertion, so a failure that ends the test early
  // cannot leave a pointer to the local one behind.
  setProductBackend(previous);
  ASSERT_TRUE(cable->IsOTS());
  EXPECT_FALSE(picture.isNull());
  EXPECT_GT(picture.width(), 0);
  EXPECT_TRUE(none.isNull());
}

// The command-line documents, the password passed in the environment.
TEST_F(BusDocServer, QeltoolQuoteAndOrderConfirmation) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* command;
    const char* user;
    const char* what;
    const char* expect;
  } cases[] = {{"orderconf", "demo", "700001", "PO-1001"},
               {"quote", "office", "141123-2320-1234567", "4,871"}};
  for (const auto& c : cases) {
    const QString out = dir.filePath(QString::fromLatin1(c.command) + QStringLiteral(".pdf"));
    QProcess p;
    // Starts from a copy of this process's environment, so the child keeps settings such as its
    // search path. Passing the password here keeps it off the argument list.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QEL_PASSWORD"), kDemoPassword);
    // The format set in main reaches this process only, so the child gets its US locale through
    // the environment; the quotation's "4,871" needs that grouping.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(qeltoolPath(), {QString::fromLatin1(c.command), QStringLiteral("--server"), server->Url(),
                            QStringLiteral("--user"), QString::fromLatin1(c.user), QString::fromLatin1(c.what), out});
    // -1 waits without a time limit. The call also returns false if the tool could not be started,
    // and the assertion then ends the test before the exit code is read.
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitCode(), 0) << c.command << ": " << p.readAllStandardError().toStdString();
    expectQpdfClean(out);
    EXPECT_TRUE(layoutText(out).contains(QLatin1String(c.expect))) << c.command;
  }
  // The confirmation is asked for by the order's number; the server's row ID is no order number.
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QEL_PASSWORD"), kDemoPassword);
  p.setProcessEnvironment(env);
  // The same 1 that OrderConfirmation accepts as a row ID in the first test must be refused here,
  // with exit code 1 and a message naming it.
  p.start(qeltoolPath(), {QStringLiteral("orderconf"), QStringLiteral("--server"), server->Url(),
                          QStringLiteral("--user"), QStringLiteral("demo"), QStringLiteral("1"),
                          dir.filePath(QStringLiteral("row.pdf"))});
  ASSERT_TRUE(p.waitForFinished(-1));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(p.readAllStandardError().contains("No order 1 among the orders of your company"));
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QGuiApplication, which picks its platform plugin when constructed. Offscreen
  // lets the tests run without a display, and a platform already chosen in the environment is
  // kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Fixes the number format to US English, so the amounts expected in the PDFs do not depend on
  // the machine's locale.
  setUserFormatForTesting(userFormatFromLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
