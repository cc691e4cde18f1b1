// The stored-quotation viewer offscreen against the local server: the seeded quotation's details
// and panels, a quotation priced now ordered into the cart and placed, refusals, an unknown
// number, the printed PDF and the mail the PDF viewer sends.

#include "CartFixtures.h"
#include "drawings/PdfPeers.h"
#include "OrdersSessionTest.h"
#include "server/ServerDb.h"
#include "TestPaths.h"
#include "backend/SendMail.h"
#include "backend/ZivConnection.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/CartCommands.h"
#include "orders/QuoteEval.h"
#include "orders/QuotePnl.h"
#include "orders/QuoteRecord.h"
#include "orders/QuoteVwrCommands.h"
#include "orders/dlgQuoteVwr.h"
#include "orders/fraCart.h"
#include "orders/fraQuot.h"
#include "orders/fraQuoteDetail.h"
#include "orders/fraQuoteGrid.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "pricing/trnBusDoc.h"
#include "pricing/trnPriceList.h"
#include "product/trnImageUtils.h"
#include "product/trnProduct.h"
#include "widgets/DocumentRegistry.h"
#include "widgets/dlgPdfVwr.h"
#include "specs/fraProdSpec.h"
#include "specs/fraProdSpecBrd.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QHeaderView>
#include <QStyle>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <deque>

namespace {

const QString kSeeded = QStringLiteral("141123-2320-1234567");  // the local server's, from 2023

// Questions answered from a script (No once it runs dry), texts from another, messages recorded.
class Answers {
public:
  explicit Answers(std::deque<bool> yes = {}, std::deque<QString> texts = {})
      : fYes(std::move(yes)), fTexts(std::move(texts)) {
    fPrevious = setMessageHandler([this](const MessageRequest& r) {
      if (r.kind != MsgKind::Confirm) {
        messages << r.text;
        kinds << r.kind;
        return mrOk;
      }
      asked << r.text;
      const bool yes = !fYes.empty() && fYes.front();
      if (!fYes.empty()) fYes.pop_front();
      return yes ? mrYes : mrNo;
    });
    fPreviousText = setTextHandler([this](const TextRequest& r) -> std::optional<QString> {
      prompts << r.prompt;
      if (fTexts.empty()) return std::nullopt;
      QString t = fTexts.front();
      fTexts.pop_front();
      return t;
    });
  }
  ~Answers() {
    setMessageHandler(std::move(fPrevious));
    setTextHandler(std::move(fPreviousText));
  }
  QStringList messages;
  QList<MsgKind> kinds;  // of the messages
  QStringList asked;
  QStringList prompts;

private:
  std::deque<bool> fYes;
  std::deque<QString> fTexts;
  MessageHandler fPrevious;
  TextHandler fPreviousText;
};

class QuoteViewerTest : public OrdersSessionTest {
protected:
  void TearDown() override {
    setClockForTesting({});
    OrdersSessionTest::TearDown();
  }

  // Prices board 1 now for 5 and 15 days and 20 and 50 pieces; the number stored.
  QString quoteNow() {
    auto board = product(1);
    TfraQuot frame(nullptr, access.get(), browser.get());
    frame.Init();
    frame.SetProduct(board.get());
    frame.fGrid->SetDayStr(QStringLiteral("5,15"));
    frame.fGrid->SetQtyStr(QStringLiteral("20,50"));
    frame.btnPriceClick();
    return frame.QuoteNo();
  }

  // A stored row as another application left it in the server's database: the quotation resource
  // refuses a negative price today, older rows may still hold one.
  void storeRow(const QString& number,
                const QString& prices,
                const QString& nvps,
                const QString& prodNvps) {
    serverDb(server->DbPath(),
             QStringLiteral("INSERT INTO quotations(licenseid, currencyid, productid, companyid, countryid, quotenumber, "
                            "prices, nvps, prodnvps, trncoid, created) VALUES(1001, 1, 0, 5001, 47, ?, ?, ?, ?, 1, ?)"),
             {StoredQuoteNumber(number), prices, nvps, prodNvps, currentDateTime().toSecsSinceEpoch()});
  }

  // The panel quoted at 1,197.80 and 150.40 one-time for 10 pieces in 15 days, stored under the
  // number as the server holds an order to it, and put in the cart.
  void addQuotedPanel(TfraCart& cart, const QString& number) {
    serverDb(server->DbPath(),
             QStringLiteral("INSERT INTO quotations(licenseid, currencyid, productid, companyid, countryid, quotenumber, "
                            "days, qty, prices, nvps, prodnvps, trncoid, created) "
                            "VALUES(1001, 1, 2, 5001, 47, ?, '15', '10', '11=1|1198|150', 'CurrID=1', '', 1, ?)"),
             {StoredQuoteNumber(number), currentDateTime().toSecsSinceEpoch()});
    auto panel = product(2);
    TtrnPriceQuote q = cartQuote(15, 10, 1197.8, 150.4);
    q.CurrID = 1;
    cart.AddPosition(q, *panel, number);
  }

  static QVariant dbValue(const QString& sql) { return serverDb(server->DbPath(), sql).rows.value(0); }

  // The cart ready for its order button, terms accepted and the shipping chosen; counts the
  // confirmations it shows and the orders it reports placed.
  struct OrderCounts {
    int shown = 0;
    int placed = 0;
  };
  static void readyToOrder(TfraCart& cart, OrderCounts& counts) {
    cart.showPdf = [&counts](const QByteArray&, const QString&, TSendMail*) { return ++counts.shown > 0; };
    QObject::connect(&cart, &TfraCart::OnOrderPlaced, [&counts] { ++counts.placed; });
    cart.chkTerms->setChecked(true);
    if (!cart.pnlShip->isHidden()) cart.rbAccept->setChecked(true);
  }
};


void doubleClick(TQuotePnl* panel) {
  QTest::mouseDClick(panel->lblSum, Qt::LeftButton);  // on the label, as a user would
}

QString runTool(const QString& program, const QStringList& args, int* exitCode = nullptr) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(-1)) return {};
  if (exitCode) *exitCode = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

}  // namespace

TEST_F(QuoteViewerTest, LayoutOfTheSeededQuotationAndItsExpiry) {
  TfraQuoteDetail frame(nullptr, access.get(), browser.get());
  TfraCart cart(*access, *browser, *docs);
  frame.SetCart(&cart);
  frame.SetQuoteNr(kSeeded);
  EXPECT_EQ(frame.lblQuoteNr->text(), kSeeded);
  EXPECT_EQ(frame.lblCompany->text(), QStringLiteral("Demo Electronics AS"));
  EXPECT_TRUE(frame.lblOffice->text().startsWith(QStringLiteral("Brenvik ")))
      << frame.lblOffice->text().toStdString();
  EXPECT_EQ(frame.lblRequester->text(), TConnectionInfoZIV::AppName(1) + QStringLiteral(" bld 0"));
  EXPECT_EQ(frame.lblLicense->text(), QStringLiteral("1001"));
  EXPECT_EQ(frame.lblCurrency->text(), QStringLiteral("All prices in NOK"));
  EXPECT_EQ(frame.lblValid->text(), QStringLiteral("30"));
  EXPECT_EQ(frame.lblValidDays->text(), QStringLiteral("days (expired)"));
  EXPECT_TRUE(frame.lblSentTo->isHidden());
  EXPECT_EQ(frame.lblDay[0]->text(), QStringLiteral("10"));
  EXPECT_EQ(frame.lblDay[1]->text(), QStringLiteral("15"));
  EXPECT_EQ(frame.lblDay[2]->text(), QString());
  EXPECT_EQ(frame.lblQty[0]->text(), QStringLiteral("100"));
  EXPECT_EQ(frame.lblQty[1]->text(), QStringLiteral("200"));
  EXPECT_EQ(frame.ProdID(), 1);
  EXPECT_TRUE(frame.btnPrint->isEnabled());
  EXPECT_TRUE(frame.btnVwr->isEnabled());

  // "11=1|4521|350" and "21=1|4100|350": the first row, first and second lead time.
  TQuotePnl* first = frame.Panel(1, 1);
  TQuotePnl* second = frame.Panel(2, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(frame.Panel(1, 2), nullptr);
  EXPECT_EQ(first->parentWidget(), frame.bvlPrices);
  EXPECT_EQ(first->geometry(), QRect(1, 1, 60, 40));
  EXPECT_EQ(second->geometry(), QRect(61, 1, 60, 40));
  EXPECT_EQ(first->Price(), 4871);
  EXPECT_EQ(first->Board(), 4521);
  EXPECT_EQ(first->Start(), 350);
  EXPECT_EQ(first->lblSum->text(), QStringLiteral("4871"));
  EXPECT_TRUE(first->lblBoard->isHidden());
  EXPECT_EQ(first->ListNo(), 1047);
  EXPECT_EQ(first->ListName(), PriceLists().GetItemByID(1, 1)->FName);

  // Expired: ordering is refused and the cart stays empty.
  Answers answers({true});
  doubleClick(first);
  EXPECT_EQ(answers.messages,
            QStringList{QStringLiteral(
                "This quotation is no longer valid, and may not be used to create an order.")});
  EXPECT_TRUE(answers.asked.isEmpty());
  EXPECT_EQ(cart.Count(), 0);

  // Within its validity the same quotation may be ordered: the day after it was made.
  setClockForTesting([] { return QDateTime(QDate(2023, 11, 15), QTime(9, 0)); });
  TfraQuoteDetail fresh(nullptr, access.get(), browser.get());
  fresh.SetQuoteNr(kSeeded);
  EXPECT_EQ(fresh.lblValidDays->text(), QStringLiteral("days"));
  setClockForTesting(
      [] { return QDateTime(QDate(2023, 12, 15), QTime(9, 0)); });  // 14.11. + 30 days
  TfraQuoteDetail lastDay(nullptr, access.get(), browser.get());
  lastDay.SetQuoteNr(kSeeded);
  EXPECT_EQ(lastDay.lblValidDays->text(),
            QStringLiteral("days (expired)"));  // the 14th was the last
}

TEST_F(QuoteViewerTest, UnknownNumberLeavesTheFrameClearedAndShowingAnotherClearsFirst) {
  TfraQuoteDetail frame(nullptr, access.get(), browser.get());
  frame.SetQuoteNr(kSeeded);
  ASSERT_NE(frame.Panel(1, 1), nullptr);
  frame.btnProductRefresh->click();
  EXPECT_EQ(frame.btnProductRefresh->text(), QStringLiteral("Reload"));

  frame.SetQuoteNr(QStringLiteral("010101-0000-0000099"));
  EXPECT_EQ(frame.QuoteNr(), QStringLiteral("010101-0000-0000099"));
  EXPECT_EQ(frame.lblQuoteNr->text(), QString());
  EXPECT_EQ(frame.lblCompany->text(), QString());
  EXPECT_EQ(frame.lblCurrency->text(), QString());
  EXPECT_EQ(frame.Panel(1, 1), nullptr);
  EXPECT_EQ(frame.lblDay[0]->text(), QString());
  EXPECT_EQ(frame.ProdID(), 0);
  EXPECT_FLOAT_EQ(frame.Rate(), 1.0f);
  // Nothing to print or view: the buttons stay off.
  EXPECT_FALSE(frame.btnPrint->isEnabled());
  EXPECT_FALSE(frame.btnVwr->isEnabled());
  EXPECT_FALSE(frame.btnProductRefresh->isEnabled());
  EXPECT_EQ(frame.btnProductRefresh->text(), QStringLiteral("Load"));
  int shown = 0;
  frame.showPdf = [&](const QByteArray&, const QString&, TSendMail*) { return ++shown > 0; };
  frame.btnPrintClick();
  EXPECT_EQ(shown, 0);
}

TEST_F(QuoteViewerTest, QuoteHistoriesListTheUsersAndTheProductsQuotations) {
  const QString priced = quoteNow();  // one more quotation of product 1 by the demo user
  TfraQuoteDetail frame(nullptr, access.get(), browser.get());
  frame.SetQuoteNr(kSeeded);
  EXPECT_EQ(frame.eltQuoteProduct->topLevelItemCount(), 0);  // nothing before "Load"
  EXPECT_EQ(frame.lblProductHistory->text(), QStringLiteral("Product quote history"));

  const auto numbers = [](const QTreeWidget& tree) {
    QStringList list;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
      if (!tree.topLevelItem(i)->isHidden()) list << tree.topLevelItem(i)->text(0);
    return list;
  };
  // What the demo company may see, straight from the database.
  const int ofProduct = dbValue(QStringLiteral("SELECT count(*) FROM quotations WHERE productid = 1 AND trncoid = 1")).toInt();
  const int ofUser = dbValue(QStringLiteral("SELECT count(*) FROM quotations WHERE licenseid = 1001 AND trncoid = 1")).toInt();
  ASSERT_GE(ofProduct, 2);

  frame.btnProductRefresh->click();
  EXPECT_EQ(frame.btnProductRefresh->text(), QStringLiteral("Reload"));
  EXPECT_EQ(frame.eltQuoteProduct->topLevelItemCount(), ofProduct);
  EXPECT_EQ(frame.lblProductHistory->text(), QStringLiteral("Product quote history (%1)").arg(ofProduct));
  const QStringList products = numbers(*frame.eltQuoteProduct);
  EXPECT_TRUE(products.contains(kSeeded)) << products.join(u' ').toStdString();
  EXPECT_TRUE(products.contains(priced)) << products.join(u' ').toStdString();
  const QTreeWidgetItem* seeded = frame.eltQuoteProduct->topLevelItem(int(products.indexOf(kSeeded)));
  EXPECT_EQ(seeded->text(1), DateToStr(QDate(2023, 11, 14), userFormat()));  // dated by its number
  EXPECT_EQ(seeded->text(2), QStringLiteral("demo"));
  EXPECT_EQ(seeded->text(3), QStringLiteral("10,15"));
  EXPECT_EQ(seeded->text(4), QStringLiteral("100,200"));

  frame.btnUserRefresh->click();
  EXPECT_EQ(frame.eltQuoteUser->topLevelItemCount(), ofUser);
  EXPECT_EQ(frame.lblUserHistory->text(), QStringLiteral("User quote history (%1)").arg(ofUser));
  const QStringList mine = numbers(*frame.eltQuoteUser);
  ASSERT_TRUE(mine.contains(kSeeded));
  EXPECT_EQ(frame.eltQuoteUser->topLevelItem(int(mine.indexOf(kSeeded)))->text(2), QStringLiteral("100001"));

  // The filter keeps the rows that hold its text; emptied, all come back.
  frame.edtProductFilter->setText(priced.right(7));
  EXPECT_EQ(numbers(*frame.eltQuoteProduct), QStringList{priced});
  frame.btnProductFilter->click();
  EXPECT_EQ(numbers(*frame.eltQuoteProduct).size(), ofProduct);

  // A row opens its quotation; the user's or product's column opens nothing.
  QTreeWidgetItem* row = frame.eltQuoteProduct->topLevelItem(int(products.indexOf(priced)));
  emit frame.eltQuoteProduct->itemActivated(row, 2);
  EXPECT_EQ(frame.QuoteNr(), kSeeded);
  emit frame.eltQuoteProduct->itemActivated(row, 0);
  EXPECT_EQ(frame.lblQuoteNr->text(), priced);
  EXPECT_EQ(frame.eltQuoteProduct->topLevelItemCount(), 0);  // a new quotation starts unloaded
  EXPECT_EQ(frame.btnProductRefresh->text(), QStringLiteral("Load"));
}

TEST_F(QuoteViewerTest, AnotherCompanysQuotationIsRefusedWithTheServersText) {
  TdmAccessZIV partner;
  partner.SetServerUrl(server->Url());
  partner.SetTimeoutMs(20000);
  partner.Login(QStringLiteral("partner"), kDemoPassword);
  TdmBrowserZIV partnerBrowser(partner);
  TfraQuoteDetail frame(nullptr, &partner, &partnerBrowser);
  try {
    frame.SetQuoteNr(kSeeded);
    ADD_FAILURE() << "the partner saw the demo company's quotation";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("belongs to another company")))
        << e.Message().toStdString();
  }
  EXPECT_EQ(frame.lblCompany->text(), QString());
  EXPECT_EQ(frame.Panel(1, 1), nullptr);
  EXPECT_FALSE(frame.btnPrint->isEnabled());
  // Nothing was shown, so asking for the same number asks the server again.
  EXPECT_THROW(frame.SetQuoteNr(kSeeded), Exception);
}

TEST_F(QuoteViewerTest, OtherApplicationsRowsForwardedListsAndRefusals) {
  const QString number = MakeQuoteNumber(currentDateTime(), 7);
  // Prices of another application, a cell of an unknown list, one outside the grid and a
  // negative price; the product has no ID in the maker's database.
  storeRow(
      number,
      QStringLiteral("11=99|1 000 kr|100 kr\r\n21=4242|500|0\r\n71=99|5|5\r\n12=99|-900|0\r\n"),
      QStringLiteral(
          "CurrID=3\r\nCurrency=SEK\r\nRate=1,5\r\nCountryID=46\r\nLicenseID=1001\r\nAppID=2\r\n"
          "Build=77\r\nOfficeID=7\r\nQtys=10,20\r\nDays=5,10\r\nEmail= buyer@example.com \r\n"
          "Assy=TRUE"),
      QStringLiteral("ProductTypeID=1\r\nProductName=Board of another application"));
  TfraQuoteDetail frame(nullptr, access.get(), browser.get());
  TfraCart cart(*access, *browser, *docs);
  frame.SetCart(&cart);
  frame.SetQuoteNr(number);
  EXPECT_EQ(frame.lblCurrency->text(), QStringLiteral("All prices in SEK"));
  EXPECT_FLOAT_EQ(frame.Rate(), 1.0f);  // a comma is no decimal point here
  EXPECT_FALSE(frame.lblOffice->text().startsWith(QStringLiteral("Brenvik")));
  EXPECT_EQ(frame.lblRequester->text(), TConnectionInfoZIV::AppName(2) + QStringLiteral(" bld 77"));
  EXPECT_EQ(frame.lblSentTo->text(), QStringLiteral("buyer@example.com"));
  EXPECT_FALSE(frame.lblSentTo->isHidden());
  EXPECT_EQ(frame.lblAssy->text(), QStringLiteral("for Assembly"));
  EXPECT_EQ(frame.lblValidDays->text(), QStringLiteral("days"));

  TQuotePnl* forwarded = frame.Panel(1, 1);
  ASSERT_NE(forwarded, nullptr);
  EXPECT_EQ(forwarded->Price(), 1100);
  EXPECT_EQ(forwarded->ListName(), QStringLiteral("TR forwarded quote"));
  EXPECT_EQ(forwarded->ListNo(), 99046);
  EXPECT_EQ(frame.Panel(2, 1), nullptr);  // list 4242 is none of the user's
  TQuotePnl* na = frame.Panel(1, 2);
  ASSERT_NE(na, nullptr);
  EXPECT_EQ(na->lblSum->text(), QStringLiteral("NA"));
  EXPECT_EQ(na->lblBoard, nullptr);
  EXPECT_EQ(frame.findChildren<TQuotePnl*>().size(), 2);

  Answers answers({true});
  doubleClick(forwarded);
  EXPECT_EQ(answers.messages,
            QStringList{QStringLiteral(
                "This quotation is not based on an existing product, and may not be used to "
                "create an order.")});
  EXPECT_EQ(cart.Count(), 0);

  // The copy command puts the shown number on the clipboard.
  frame.mnuCopyQuoteNrClick();
  EXPECT_EQ(QApplication::clipboard()->text(), number);
}

TEST_F(QuoteViewerTest, CellOrderedIntoTheCartAndPlacedOnTheServer) {
  const QString number = quoteNow();
  ASSERT_FALSE(number.isEmpty());
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  TdlgQuoteVwr dlg;
  TfraQuoteDetail& frame = *dlg.Frame();
  // Without a cart, Yes adds nothing anywhere.
  frame.SetQuoteNr(number);
  TQuotePnl* cell = frame.Panel(2, 1);  // 15 days, 20 pieces
  ASSERT_NE(cell, nullptr);
  {
    Answers yes({true});
    doubleClick(cell);
    EXPECT_EQ(yes.asked.size(), 1);
    EXPECT_EQ(cart.Count(), 0);
  }
  frame.SetCart(&cart);
  int carted = 0;
  QObject::connect(&frame, &TfraQuoteDetail::OnCart, [&] { ++carted; });
  {
    Answers no({false});
    doubleClick(cell);
    EXPECT_EQ(cart.Count(), 0);
  }
  Answers yes({true});
  doubleClick(cell);
  ASSERT_EQ(yes.asked.size(), 1);
  const QString expected =
      QStringLiteral("Place order for 20 items in 15 working days at %1 NOK?").arg(cell->Price());
  EXPECT_EQ(yes.asked[0], expected);
  ASSERT_EQ(cart.Count(), 1);
  EXPECT_EQ(carted, 1);
  const TCartPos pos = cart.GetPositions(0);
  EXPECT_EQ(pos.QuoteNo, number);
  EXPECT_EQ(pos.Days, 15);
  EXPECT_EQ(pos.Qty, 20);
  EXPECT_EQ(pos.ProductId, 1);
  EXPECT_EQ(pos.ListNo, cell->ListNo() / 1000);
  EXPECT_EQ(pos.SiteId, ListNoToSiteID(pos.ListNo));
  EXPECT_EQ(pos.RStart, Amount::fromValue(double(cell->Start())));
  EXPECT_EQ(pos.RBase, Amount::fromValue(double(cell->Board())));

  dlg.show();
  QTest::qWait(50);
  EXPECT_TRUE(dlg.grab().save(testOutputDir() + QStringLiteral("/quotevwr-fresh.png")));
  dlg.close();

  // The server takes the cell as quoted and stores the order.
  cart.chkTerms->setChecked(true);
  if (!cart.pnlShip->isHidden()) cart.rbAccept->setChecked(true);
  cart.showPdf = [](const QByteArray&, const QString&, TSendMail*) { return true; };
  int placed = 0;
  QObject::connect(&cart, &TfraCart::OnOrderPlaced, [&] { ++placed; });
  Answers confirm({true});
  cart.btnOrderClick();
  EXPECT_EQ(placed, 1) << confirm.messages.join(u'|').toStdString();
  EXPECT_EQ(cart.Count(), 0);
}

// The cart shows a position as the order carries it: each line in whole units, its unit price of
// that line, and the total as the sum of the lines; the confirmation the server makes of the order
// prints the same figures, and its lines add up to its total. A panel read 119.78 in the cart and
// 119.80 on the confirmation.
TEST_F(QuoteViewerTest, CartAndConfirmationShowOneRoundingAndAddUp) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  const QString number = QStringLiteral("160326-1015-3012345");
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  addQuotedPanel(cart, number);
  ASSERT_EQ(cart.tree->topLevelItemCount(), 1);
  const QTreeWidgetItem* pos = cart.tree->topLevelItem(0);
  ASSERT_GE(pos->childCount(), 2);
  const QTreeWidgetItem* productLine = pos->child(0);
  EXPECT_EQ(productLine->text(3), QStringLiteral("119.80"));
  EXPECT_EQ(productLine->text(4), QStringLiteral("1,198"));
  int lines = 0;
  for (int i = 0; i < pos->childCount(); ++i) {
    const int sign = pos->child(i)->text(1) == QLatin1String("Discount") ? -1 : 1;
    lines += sign * pos->child(i)->text(4).remove(u',').toInt();
  }
  EXPECT_EQ(QString::number(lines), pos->text(5).remove(u','));
  EXPECT_TRUE(cart.lblPrice->text().endsWith(QStringLiteral(" ") + pos->text(5))) << cart.lblPrice->text().toStdString();

  QByteArray pdf;
  cart.showPdf = [&](const QByteArray& bytes, const QString&, TSendMail*) {
    pdf = bytes;
    return true;
  };
  cart.chkTerms->setChecked(true);
  if (!cart.pnlShip->isHidden()) cart.rbAccept->setChecked(true);
  {
    Answers confirm({true});
    cart.btnOrderClick();
    ASSERT_FALSE(pdf.isEmpty()) << confirm.messages.join(u'|').toStdString();
  }
  const QString text =
      pdfpeers::layoutText(pdfpeers::save(pdf, pdfpeers::scratchPath(QStringLiteral("cart-confirmation.pdf"))));
  // The price lines: quantity, description, unit price and line price; then the total.
  const QRegularExpression priceLine(QStringLiteral("^\\s+(\\d+)\\s+(\\S.*\\S)\\s+(\\d+\\.\\d\\d)\\s+(\\d+\\.\\d\\d)\\s*$"),
                                     QRegularExpression::MultilineOption);
  double sum = 0;
  QStringList units;
  for (auto it = priceLine.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    units << m.captured(3);
    sum += m.captured(4).toDouble();
  }
  ASSERT_FALSE(units.isEmpty()) << text.toStdString();
  EXPECT_EQ(units.first(), QStringLiteral("119.80")) << text.toStdString();
  const QRegularExpressionMatch total = QRegularExpression(QStringLiteral("All prices in \\S+\\s+(\\d+\\.\\d\\d)")).match(text);
  ASSERT_TRUE(total.hasMatch()) << text.toStdString();
  EXPECT_DOUBLE_EQ(sum, total.captured(1).toDouble()) << text.toStdString();
  EXPECT_EQ(total.captured(1), QString::number(lines) + QStringLiteral(".00"));
}

// The server stores the order and then refuses its confirmation: the order is placed all the same.
// The user is told so, with the number by which he finds it later, and is not asked whether to view
// a confirmation there is none of; the cart goes on as after any order and empties itself.
TEST_F(QuoteViewerTest, AnOrderWhoseConfirmationIsRefusedIsStillPlaced) {
  const QString number = QStringLiteral("160326-1016-3012346");
  // Every new order passes to another company as soon as it is stored, so the confirmation of it
  // is refused by the server.
  serverDb(server->DbPath(), QStringLiteral("CREATE TRIGGER confirmation_refused AFTER INSERT ON orders BEGIN "
                                            "UPDATE orders SET companyid = -1 WHERE id = NEW.id; END"));
  const auto dropTrigger = [] { serverDb(server->DbPath(), QStringLiteral("DROP TRIGGER IF EXISTS confirmation_refused")); };
  const auto dropped = qScopeGuard(dropTrigger);
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  addQuotedPanel(cart, number);
  ASSERT_EQ(cart.Count(), 1);
  OrderCounts counts;
  readyToOrder(cart, counts);
  const int before = dbValue(QStringLiteral("SELECT COUNT(*) FROM orders")).toInt();
  {
    Answers answers({true, false});
    cart.btnOrderClick();
    ASSERT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM orders")).toInt(), before + 1);
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Your order has been placed.")});
    EXPECT_EQ(answers.kinds, QList<MsgKind>{MsgKind::Error});
    for (const QString& question : answers.asked) EXPECT_FALSE(question.contains(QStringLiteral("confirmation")));
    EXPECT_EQ(counts.shown, 0);
    EXPECT_EQ(counts.placed, 1);
    EXPECT_EQ(cart.Count(), 0);
    EXPECT_FALSE(cart.chkTerms->isChecked());
  }

  // The confirmation is fetched and offered, but the viewer cannot show it: told the same way.
  dropTrigger();
  addQuotedPanel(cart, QStringLiteral("160326-1016-3012347"));
  cart.chkTerms->setChecked(true);
  if (!cart.pnlShip->isHidden()) cart.rbAccept->setChecked(true);
  cart.showPdf = [&counts](const QByteArray&, const QString&, TSendMail*) {
    ++counts.shown;
    return false;
  };
  Answers answers({true, false});
  cart.btnOrderClick();
  ASSERT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM orders")).toInt(), before + 2);
  const QString intern = dbValue(QStringLiteral("SELECT internordernumber FROM orders ORDER BY id DESC LIMIT 1")).toString();
  ASSERT_FALSE(answers.asked.isEmpty());
  EXPECT_EQ(answers.asked[0], QStringLiteral("Your order number %1 has been placed.\r\nWould you like to view the "
                                             "preliminary order confirmation now?")
                                  .arg(intern));
  EXPECT_EQ(counts.shown, 1);
  EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Your order has been placed.")});
  EXPECT_EQ(counts.placed, 2);
  EXPECT_EQ(cart.Count(), 0);
}

// The server answers an order without its id: the user is told, and the cart keeps its positions
// and settings for another try.
TEST_F(QuoteViewerTest, AnOrderAnsweredWithoutAnIdKeepsTheCart) {
  const QString number = QStringLiteral("160326-1017-3012351");
  const QString db = server->DbPath();
  // An order row at the top of the 32-bit range: the next order's id no longer fits the server's
  // answer, which then carries 0.
  serverDb(db, QStringLiteral("INSERT INTO orders(id, companyid) VALUES(4294967295, -1)"));
  const auto cleanUp = qScopeGuard([db] {
    serverDb(db, QStringLiteral("DELETE FROM positionlines WHERE positionid IN (SELECT id FROM positions WHERE orderid = 0)"));
    serverDb(db, QStringLiteral("DELETE FROM positions WHERE orderid = 0"));
    serverDb(db, QStringLiteral("DELETE FROM orders WHERE id >= 4294967295"));
  });
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  addQuotedPanel(cart, number);
  OrderCounts counts;
  readyToOrder(cart, counts);
  cart.edtReq->setText(QStringLiteral("PO-77"));
  Answers answers({true});
  cart.btnOrderClick();
  EXPECT_EQ(answers.messages,
            QStringList{QStringLiteral("Something went wrong while placing the order. No order id returned.")});
  EXPECT_EQ(counts.placed, 0);
  EXPECT_EQ(counts.shown, 0);
  EXPECT_EQ(cart.Count(), 1);
  EXPECT_TRUE(cart.chkTerms->isChecked());
  EXPECT_EQ(cart.edtReq->text(), QStringLiteral("PO-77"));
}

// A position whose lines hold halves: the order charges 1,000 for the panels and 200 for the
// tooling (halves to even), so the cart's position and its "Total price" read 1,200, not the 1,201
// of the unrounded sum.
TEST_F(QuoteViewerTest, CartTotalsAreTheSumOfTheRoundedLines) {
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  auto panel = product(2);
  cart.AddPosition(cartQuote(15, 10, 1000.5, 200.5), *panel, QStringLiteral("160326-1017-3012347"));
  ASSERT_EQ(cart.tree->topLevelItemCount(), 1);
  const QTreeWidgetItem* pos = cart.tree->topLevelItem(0);
  ASSERT_EQ(pos->childCount(), 2) << pos->child(pos->childCount() - 1)->text(1).toStdString();
  EXPECT_EQ(pos->child(0)->text(4), QStringLiteral("1,000"));
  EXPECT_EQ(pos->child(1)->text(1), QStringLiteral("Tooling charge"));
  EXPECT_EQ(pos->child(1)->text(4), QStringLiteral("200"));
  EXPECT_EQ(pos->text(3), QStringLiteral("120.00"));  // the position's price per panel
  EXPECT_EQ(pos->text(5), QStringLiteral("1,200"));
  EXPECT_TRUE(cart.lblPrice->text().endsWith(QStringLiteral(" 1,200")))
      << cart.lblPrice->text().toStdString();
  EXPECT_FALSE(pos->isExpanded());  // the quote's own price: nothing the cart changed to show
}

// A one-time cost that is all panel stepping: the position shows its stepping and no tooling line,
// though a factory start cost stands behind it.
TEST_F(QuoteViewerTest, CartShowsNoToolingWhenTheOneTimeCostIsAllStepping) {
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  TtrnPriceQuote q = cartQuote(15, 10, 1000, 60);
  q.FStart = Amount::fromValue(20);
  q.Remark = QStringLiteral("Panelization charges of 60 NOK");
  cart.AddPosition(q, *product(2), QStringLiteral("160326-1017-3012352"));
  ASSERT_EQ(cart.GetPositions(0).Stepping, Amount::fromValue(60));
  ASSERT_EQ(cart.tree->topLevelItemCount(), 1);
  const QTreeWidgetItem* pos = cart.tree->topLevelItem(0);
  QStringList lines;
  for (int i = 0; i < pos->childCount(); ++i)
    lines << pos->child(i)->text(1) + u'=' + pos->child(i)->text(4) + u'#' + pos->child(i)->data(0, Qt::UserRole).toString();
  const QString product = pos->child(0)->text(1);
  EXPECT_EQ(lines, (QStringList{product + QStringLiteral("=1,000#") + pos->child(0)->data(0, Qt::UserRole).toString(),
                                QStringLiteral("Panel Stepping=60#188")}));
  EXPECT_EQ(pos->text(5), QStringLiteral("1,060"));
}

// The cart in the main window's side pane at 1280 x 800 (half the window, or the least width its
// lines ask for): every title and every text of its lines reads whole, a long product name and a
// line's description on more lines where the name column is narrow ("clockblock-..." and
// "Tooling ch..." were cut).
TEST_F(QuoteViewerTest, CartLinesReadWholeInTheSidePane) {
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  auto panel = product(2);
  panel->SetName(QStringLiteral("clockblock-mainboard-rev-c"));
  cart.AddPosition(cartQuote(10, 10, 1197.8, 150.4), *panel, QStringLiteral("160326-1015-3012345"));
  cart.resize(std::max(1280 / 2 - 10, cart.WholeLinesWidth()), 740);
  cart.tree->expandAll();  // the position opened, as the user opens it to read its lines
  cart.show();
  QTest::qWait(100);
  QApplication::processEvents();
  const QTreeWidget& tree = *cart.tree;
  const QHeaderView& header = *tree.header();
  const int margin = 2 * tree.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  for (int c = 0; c < tree.columnCount(); ++c) {
    const QString title = tree.headerItem()->text(c);
    EXPECT_LE(header.fontMetrics().horizontalAdvance(title) + margin, header.sectionSize(c)) << title.toStdString();
  }
  EXPECT_LE(header.length(), tree.viewport()->width());  // no column out of sight
  // The text margins of a cell, as the style lays a cell's text out.
  const int cellMargin = 2 * (tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1);
  const QFontMetrics metrics = tree.fontMetrics();
  int wrapped = 0;
  for (QTreeWidgetItemIterator it(cart.tree); *it; ++it) {
    const QTreeWidgetItem& item = **it;
    const QRect row = tree.visualItemRect(&item);
    for (int c = 1; c < tree.columnCount(); ++c) {
      const QString text = item.text(c);
      if (text.isEmpty()) continue;
      const int width = header.sectionSize(c) - cellMargin;
      if (c != 1) {  // prices, quantities and dates on one line
        EXPECT_LE(metrics.horizontalAdvance(text), width) << text.toStdString();
        continue;
      }
      const QRect needs = metrics.boundingRect(QRect(0, 0, width, 1 << 16), Qt::TextWordWrap, text);
      EXPECT_LE(needs.width(), width) << text.toStdString();
      EXPECT_LE(needs.height(), row.height()) << text.toStdString();
      wrapped += needs.height() > metrics.height() ? 1 : 0;
    }
  }
  EXPECT_GT(wrapped, 0);  // the name did need more than one line here
}

// A stored row whose details were emptied says so where the currency stands.
TEST_F(QuoteViewerTest, AQuotationWithoutDetailsSaysSo) {
  const QString number = QStringLiteral("160326-1015-3054322");
  storeRow(number, QStringLiteral("11=1|1198|150\r\n"), QString(), QStringLiteral("ProductTypeID=1\r\nLayers=2"));
  TfraQuoteDetail frame(nullptr, access.get(), browser.get());
  try {
    frame.SetQuoteNr(number);
  } catch (const Exception&) {
    // the quotation cannot be rebuilt: the label has said why already
  }
  EXPECT_EQ(frame.lblCurrency->text(), QStringLiteral("Quotation details no longer available"));
}

// A user whose contact person the company does not hold cannot order at all: the cart says so and
// its order button stays disabled, terms accepted and a position in it.
TEST_F(QuoteViewerTest, NoContactPersonNoOrder) {
  const auto stranger =
      addTestUser(server->DbPath(), 1092, QStringLiteral("nocontact"), QStringLiteral("demo"), 0, 0);
  for (const char* user : {"demo", "nocontact"}) {
    SCOPED_TRACE(user);
    const bool found = QLatin1String(user) == QLatin1String("demo");
    auto a = connect(QString::fromLatin1(user));
    TdmBrowserZIV b(*a);
    TBackendBusDocServices d(*a, b);
    TfraCart cart(*a, b, d);
    cart.Init();
    EXPECT_EQ(cart.lblOrderedBy->text().contains(QStringLiteral("Unable to locate user data")), !found)
        << cart.lblOrderedBy->text().toStdString();
    cart.AddPosition(cartQuote(10, 10, 1197.8, 150.4), *product(2), QStringLiteral("160326-1015-3012347"));
    cart.chkTerms->setChecked(true);
    if (!cart.pnlShip->isHidden()) cart.rbAccept->setChecked(true);
    EXPECT_EQ(cart.btnOrder->isEnabled(), found);
  }
}

// The cart's totals: a shipping adjustment only when there is one, a discount only when there is one,
// each under its caption.
TEST_F(QuoteViewerTest, CartShowsAdjustmentAndDiscountOnlyWhenThereAreSome) {
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  EXPECT_EQ(cart.lblPrice->text(), QStringLiteral("Total price:<BR>NOK 0.00"));
  TtrnProduct stencil;  // alone in the cart and under 4000 crowns: the freight surcharge
  stencil.SetProdTypeID(2);
  cart.AddPosition(cartQuote(5, 1, 1000, 0), stencil, QStringLiteral("160326-1015-3012348"));
  ASSERT_GT(cart.GetPositions(0).ShipAdjust, Amount());
  EXPECT_FALSE(cart.lblAdjust->isHidden());
  EXPECT_TRUE(cart.lblAdjust->text().startsWith(QStringLiteral("Shipping adjustment:<BR>NOK ")))
      << cart.lblAdjust->text().toStdString();
  EXPECT_TRUE(cart.lblDiscount->isHidden());
  EXPECT_TRUE(cart.tree->topLevelItem(0)->isExpanded());  // opened on its freight surcharge

  cart.Init();
  auto board = product(1);
  cart.AddPosition(cartQuote(10, 10, 1000, 100), *board, QStringLiteral("160326-1015-3012349"));
  TtrnPriceQuote fee = cartQuote(10, 20, 1500, 100);
  fee.Tarnis = Amount::fromValue(50);  // the second board's fee comes back as a discount
  cart.AddPosition(fee, *board, QStringLiteral("160326-1015-3012350"));
  ASSERT_EQ(cart.Count(), 2);
  EXPECT_TRUE(cart.lblAdjust->isHidden());
  EXPECT_FALSE(cart.lblDiscount->isHidden());
  EXPECT_EQ(cart.lblDiscount->text(), QStringLiteral("Total discount:<BR>NOK 50"));
  // Only the position with the cart's discount opens.
  EXPECT_FALSE(cart.tree->topLevelItem(0)->isExpanded());
  EXPECT_TRUE(cart.tree->topLevelItem(1)->isExpanded());
}

// The stored quotation's specification gets the room its texts ask for: a two-layer board's whole
// build-up name and the product it is based on.
TEST_F(QuoteViewerTest, TheSpecificationOfAStoredQuotationReadsWhole) {
  const QString number = QStringLiteral("160326-1015-3054321");
  storeRow(number, QStringLiteral("11=1|1198|150\r\n"), QStringLiteral("CurrID=1\r\nCurrency=NOK\r\nRate=1.0\r\nQtys=10\r\nDays=10"),
           QStringLiteral("ProductTypeID=1\r\nProductID=101\r\nProductNumber=100101\r\nProductName=clockblock\r\nBasedOnProd=100001\r\n"
                          "Layers=2\r\nStyleID=2001\r\nStyleName=2001: Standard 1.6mm 1oz (35um)\r\nBuildup=1550=P 18 x 18 P"));
  TfraQuoteDetail frame(nullptr, access.get(), browser.get());
  frame.resize(1400, 800);
  frame.SetQuoteNr(number);
  frame.show();
  QTest::qWait(50);
  const QLineEdit* stackup = frame.fSpec->FrameBrd()->edtStackup;
  ASSERT_TRUE(stackup->isVisible());
  EXPECT_EQ(stackup->text(), QStringLiteral("2001: Standard 1.6mm 1oz (35um)"));
  EXPECT_GT(stackup->contentsRect().width() - 6, stackup->fontMetrics().horizontalAdvance(stackup->text()));
  EXPECT_GE(frame.pnlSpec->width(), frame.fSpec->minimumSizeHint().width());
  const QLabel* based = frame.fSpec->lblBaseNr;
  ASSERT_TRUE(based->isVisible());
  EXPECT_GE(based->contentsRect().width(), based->fontMetrics().horizontalAdvance(QStringLiteral("100001")));
}

TEST_F(QuoteViewerTest, PrintedPdfAndTheMailItsViewerSends) {
  TfraQuoteDetail frame(nullptr, access.get(), browser.get());
  frame.SetQuoteNr(kSeeded);
  QString viewed;
  frame.showProduct = [&](const QString& nr) { viewed = nr; };
  frame.btnVwr->click();
  EXPECT_EQ(viewed, QStringLiteral("100001"));

  QByteArray pdf;
  QString title;
  bool sent = false;
  Answers answers({true}, {QStringLiteral("buyer@example.com")});
  frame.showPdf = [&](const QByteArray& bytes, const QString& name, TSendMail* mail) {
    pdf = bytes;
    title = name;
    EXPECT_EQ(mail->AttachmentCount(), 0);  // the viewer attaches what it shows
    TdlgPdfVwr viewer(bytes, name, mail);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Quotation ") + kSeeded);
    sent = viewer.mail();
    return true;
  };
  frame.btnPrint->click();
  ASSERT_FALSE(pdf.isEmpty()) << answers.messages.join(u'|').toStdString();
  EXPECT_EQ(title, QStringLiteral("Quotation ") + kSeeded);
  ASSERT_TRUE(sent) << answers.messages.join(u'|').toStdString();

  const QString dir = testOutputDir();
  const QString pdfPath = dir + QStringLiteral("/quotevwr-print.pdf");
  QFile file(pdfPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pdf);
  file.close();
  if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
    QEL_PEER_MISSING("qpdf");
  int rc = -1;
  const QString check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdfPath}, &rc);
  EXPECT_EQ(rc, 0) << check.toStdString();
  EXPECT_TRUE(
      runTool(QStringLiteral("pdftotext"), {pdfPath, QStringLiteral("-")}).contains(kSeeded));

  // The stored mail, read by python3's email module.
  const QByteArray mime =
      dbValue(QStringLiteral("SELECT mime FROM mails ORDER BY id DESC LIMIT 1")).toByteArray();
  ASSERT_FALSE(mime.isEmpty());
  const QString mimePath = dir + QStringLiteral("/quotevwr-mail.eml");
  QFile eml(mimePath);
  ASSERT_TRUE(eml.open(QIODevice::WriteOnly));
  eml.write(mime);
  eml.close();
  const QString script = QStringLiteral(
      "import email, sys\n"
      "from email import policy\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)\n"
      "print('SUBJECT=' + m['subject'])\n"
      "print('TO=' + m['to'])\n"
      "print('BODY=' + m.get_body(preferencelist=('plain',)).get_content().strip())\n"
      "for p in m.iter_attachments():\n"
      "    data = p.get_payload(decode=True)\n"
      "    print('ATTACHMENT=' + p.get_filename() + '|' + str(data[:5] == b'%PDF-') + '|' + "
      "str(len(data)))\n");
  const QString out = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, mimePath});
  EXPECT_TRUE(out.contains(QStringLiteral("SUBJECT=Quotation: ") + kSeeded)) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("TO=buyer@example.com"))) << out.toStdString();
  EXPECT_TRUE(
      out.contains(QStringLiteral("BODY=Quotation ") + kSeeded +
                   QStringLiteral(" for product 100001, Demo controller board is attached")))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("ATTACHMENT=Quotation ") + kSeeded +
                           QStringLiteral(".pdf|True|") + QString::number(pdf.size())))
      << out.toStdString();
}

TEST_F(QuoteViewerTest, DialogSizeAndTheMainWindowCommand) {
  TdlgQuoteVwr dlg;
  dlg.Frame()->SetQuoteNr(kSeeded);
  dlg.show();
  QTest::qWait(50);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Quotation Viewer"));
  EXPECT_EQ(dlg.lblHint->text(), QStringLiteral("Double-click on a price to add to shopping basket"));
  EXPECT_EQ(dlg.fra->lblLicenseLink->text(), QStringLiteral("Tarnis license:"));
  const QWidget* spec = dlg.fra->pnlSpec;
  EXPECT_EQ(dlg.width(), spec->mapTo(dlg.fra, QPoint(spec->width(), 0)).x() + 2);
  EXPECT_EQ(dlg.height(), dlg.fra->height() + dlg.pnlBottom->height());
  // The product history lies beyond the right edge; the user history is not shown at all.
  EXPECT_GE(dlg.fra->pnlProductHistory->mapTo(&dlg, QPoint(0, 0)).x(), dlg.width());
  EXPECT_FALSE(dlg.fra->pnlUserHistory->isVisible());
  EXPECT_FALSE(
      dlg.fra->fSpec->pnlBottom->isVisible());  // no re-pricing switch on a stored quotation
  dlg.fra->resize(1300, dlg.fra->height());
  EXPECT_TRUE(dlg.fra->pnlUserHistory->isVisible());
  // The price area and the currency line below it end the frame.
  const QPoint area = dlg.fra->bvlPrices->mapTo(&dlg, QPoint(0, dlg.fra->bvlPrices->height()));
  const QPoint currency =
      dlg.fra->lblCurrency->mapTo(&dlg, QPoint(0, dlg.fra->lblCurrency->height()));
  EXPECT_GE(dlg.fra->lblCurrency->mapTo(&dlg, QPoint(0, 0)).y(), area.y());  // below, not over it
  EXPECT_EQ(dlg.fra->height(), currency.y() + 2);
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  dlg.fra->resize(1000, dlg.fra->height());
  dlg.show();
  QTest::qWait(50);
  EXPECT_TRUE(dlg.grab().save(testOutputDir() + QStringLiteral("/quotevwr-seeded.png")));
  dlg.close();

  // The tools menu asks for a number and opens the viewer on it.
  DocumentRegistry registry;
  RegisterQuoteVwrCommands(registry);
  ASSERT_EQ(registry.Tools().size(), 1u);
  EXPECT_EQ(registry.Tools()[0].caption, QStringLiteral("Open quotation..."));
  Answers answers({}, {kSeeded});
  QString shownNumber;
  // The backend's calls run local event loops before the dialog shows: look until it is there.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* viewer = qobject_cast<TdlgQuoteVwr*>(w); viewer && viewer->isVisible()) {
        shownNumber = viewer->fra->lblQuoteNr->text();
        viewer->btnClose->click();
      }
  });
  closer.start(50);
  registry.Tools()[0].run();
  closer.stop();
  ASSERT_EQ(answers.prompts, QStringList{QStringLiteral("Quotation number:")});
  EXPECT_EQ(shownNumber, kSeeded);
}

TEST_F(QuoteViewerTest, MainWindowCommandOrdersIntoTheMainWindowsCart) {
  const QString number = quoteNow();
  DocumentRegistry registry;
  RegisterCartCommands(registry);
  RegisterQuoteVwrCommands(registry);
  ASSERT_EQ(registry.Panes().size(), 1u);
  QWidget dock;
  std::unique_ptr<QWidget> pane(registry.Panes()[0].create(&dock));
  ASSERT_NE(mainCart(), nullptr);
  EXPECT_FALSE(dock.isVisible());
  const auto tool =
      std::find_if(registry.Tools().begin(), registry.Tools().end(),
                   [](const auto& t) { return t.caption == QStringLiteral("Open quotation..."); });
  ASSERT_NE(tool, registry.Tools().end());

  Answers answers({true}, {number});
  bool ordered = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* viewer = qobject_cast<TdlgQuoteVwr*>(w); viewer && viewer->isVisible()) {
        if (!ordered && viewer->fra->Panel(1, 2)) {
          ordered = true;
          doubleClick(viewer->fra->Panel(1, 2));  // 5 days, 50 pieces
        }
        viewer->btnClose->click();
      }
  });
  user.start(50);
  tool->run();
  user.stop();
  ASSERT_TRUE(ordered);
  // The cart was set up for the session before the position came, and shows.
  ASSERT_EQ(mainCart()->Count(), 1) << answers.messages.join(u'|').toStdString();
  EXPECT_TRUE(mainCart()->lblOrderedBy->text().contains(QStringLiteral("Dana Demo")));
  EXPECT_EQ(mainCart()->GetPositions(0).QuoteNo, number);
  EXPECT_EQ(mainCart()->GetPositions(0).Days, 5);
  EXPECT_EQ(mainCart()->GetPositions(0).Qty, 50);
  EXPECT_TRUE(dock.isVisible());  // the ordered cell brought the cart up
  dock.hide();
}
