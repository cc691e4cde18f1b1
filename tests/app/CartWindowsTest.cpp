// The shopping cart offscreen against the local server: quoted cells become an order whose stored
// lines are the builder's, the confirmation is a PDF that peers read, and the questions of
// removing and emptying.
#include "CutTexts.h"
#include "TestPaths.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/CartCommands.h"
#include "orders/OrdersSessionTest.h"
#include "orders/QuoteEval.h"
#include "orders/fraAddress.h"
#include "orders/fraCart.h"
#include "orders/fraQuot.h"
#include "orders/fraQuoteGrid.h"
#include "orders/fraQuoteTQ.h"
#include "panel/PanelDrawingHooks.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "pricing/trnBusDoc.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"
#include "server/ServerDb.h"
#include "viewer/fraQelVwr.h"
#include "widgets/DocumentRegistry.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDockWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <deque>

namespace {

// Questions answered from a script (Yes when it runs dry is never assumed: No), messages recorded.
class Answers {
public:
  explicit Answers(std::deque<bool> yes = {}) : fYes(std::move(yes)) {
    fPrevious = setMessageHandler([this](const MessageRequest& r) {
      if (r.kind != MsgKind::Confirm) {
        messages << r.text;
        return mrOk;
      }
      asked << r.text;
      const bool yes = !fYes.empty() && fYes.front();
      if (!fYes.empty()) fYes.pop_front();
      return yes ? mrYes : mrNo;
    });
  }
  ~Answers() { setMessageHandler(std::move(fPrevious)); }
  QStringList messages;
  QStringList asked;

private:
  std::deque<bool> fYes;
  MessageHandler fPrevious;
};

class CartServerTest : public OrdersSessionTest {
protected:
  // Quotes the board for 5 and 15 days and adds both cells to the cart, as the cart button does.
  void quoteIntoCart(TfraCart& cart, TtrnProduct& board) {
    TfraQuoteTQ wrapper(nullptr, access.get(), browser.get());
    wrapper.Init();
    wrapper.SetProduct(&board);
    TfraQuot& f = *wrapper.QuoteFrame();
    f.fGrid->SetDayStr(QStringLiteral("5,15"));
    f.fGrid->SetQtyStr(QStringLiteral("20"));
    f.btnPriceClick();
    QObject::connect(&wrapper, &TfraQuoteTQ::OnCart, &cart,
                     [&] { cart.AddPosition(wrapper.SelQuote(), board, f.QuoteNo()); });
    for (int row : {1, 2}) {
      f.fGrid->SelectCell(row, 1);
      f.btnBasket->click();
    }
  }

  // The stored positions of an order: their JSON bodies, in position order.
  static std::vector<QJsonObject> storedPositions(int orderId) {
    std::vector<QJsonObject> result;
    for (const QVariant& body :
         serverDb(server->DbPath(), QStringLiteral("SELECT body FROM positions WHERE orderid = ? ORDER BY positionno"),
                  {orderId})
             .rows)
      result.push_back(QJsonDocument::fromJson(body.toString().toUtf8()).object());
    return result;
  }
};


}  // namespace

TEST_F(CartServerTest, QuotedCellsBecomeAnOrderWithTheBuildersLinesAndAConfirmation) {
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  EXPECT_TRUE(cart.lblOrderedBy->text().contains(QStringLiteral("Dana Demo"))) << cart.lblOrderedBy->text().toStdString();
  EXPECT_TRUE(cart.lblShipTo->text().contains(QStringLiteral("Storgata 1")));
  auto board = product(1);
  quoteIntoCart(cart, *board);
  ASSERT_EQ(cart.Count(), 2);
  EXPECT_EQ(cart.GetPositions(0).Days, 5);
  EXPECT_EQ(cart.GetPositions(1).Days, 15);
  EXPECT_EQ(cart.tree->topLevelItemCount(), 2);
  EXPECT_FALSE(cart.btnOrder->isEnabled());  // terms not accepted yet
  cart.chkTerms->setChecked(true);
  if (!cart.pnlShip->isHidden()) cart.rbAccept->setChecked(true);
  ASSERT_TRUE(cart.btnOrder->isEnabled());
  cart.edtReq->setText(QStringLiteral("PO-cart"));

  // What the builder makes of these positions (the same rates: none changed meanwhile).
  std::vector<TCartPos> positions = {cart.GetPositions(0), cart.GetPositions(1)};
  QByteArray pdf;
  QString pdfName;
  cart.showPdf = [&](const QByteArray& bytes, const QString& name, TSendMail*) {
    pdf = bytes;
    pdfName = name;
    return true;
  };
  Answers answers({true});
  int placed = 0;
  QObject::connect(&cart, &TfraCart::OnOrderPlaced, [&] { ++placed; });
  cart.btnOrderClick();
  ASSERT_EQ(placed, 1) << answers.messages.join(u'|').toStdString();
  EXPECT_EQ(cart.Count(), 0);
  EXPECT_FALSE(cart.chkTerms->isChecked());
  ASSERT_EQ(answers.asked.size(), 1);
  EXPECT_TRUE(answers.asked[0].startsWith(QStringLiteral("Your order number 7"))) << answers.asked[0].toStdString();

  // The stored order: every position and line as the builder has it.
  const QVariantList last =
      serverDb(server->DbPath(), QStringLiteral("SELECT id FROM orders ORDER BY id DESC LIMIT 1")).rows;
  ASSERT_EQ(last.size(), 1);
  const int orderId = last.first().toInt();
  EXPECT_EQ(serverDb(server->DbPath(), QStringLiteral("SELECT customerordernumber FROM orders WHERE id = ?"), {orderId})
                .rows.value(0)
                .toString(),
            QStringLiteral("PO-cart"));
  const std::vector<QJsonObject> stored = storedPositions(orderId);
  const TEMSOrder expected = BuildCartOrder(positions, CartOrderContext{});
  ASSERT_EQ(stored.size(), expected.Positions.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(i);
    const TEMSPosition back = TEMSPosition::FromJson(stored[i]);
    const TEMSPosition& want = expected.Positions[i];
    EXPECT_EQ(back.PositionNo, want.PositionNo);
    EXPECT_EQ(back.ProductId, 1);
    EXPECT_EQ(back.ProductionSiteId, want.ProductionSiteId);
    EXPECT_EQ(back.QuotationHours, want.QuotationHours);
    EXPECT_EQ(back.QuotationNumber, want.QuotationNumber);
    EXPECT_EQ(back.ShippingMethodId, 11);
    EXPECT_EQ(back.DeliveryAttId, 50);
    ASSERT_EQ(back.PositionLines.size(), want.PositionLines.size());
    for (size_t k = 0; k < want.PositionLines.size(); ++k) {
      SCOPED_TRACE(k);
      const TEMSPositionLine &b = back.PositionLines[k], &w = want.PositionLines[k];
      EXPECT_EQ(b.EventTypeId, w.EventTypeId);
      EXPECT_EQ(b.DescriptionId, w.DescriptionId);
      EXPECT_EQ(b.Description, w.Description);
      EXPECT_EQ(b.Amount, w.Amount);
      EXPECT_EQ(b.LocalPrice, w.LocalPrice);
      EXPECT_EQ(b.LinkId, 1);
    }
  }

  // The order history has a line per position: today's date, the product, its pieces, all they
  // cost (the builder's price lines) and the area of all of them; not yet delivered.
  {
    MemTable* history = browser->GetMyOrderHistory();
    ASSERT_NE(history, nullptr);
    std::vector<int> lines;
    for (int r = 0; r < history->RecordCount(); ++r) {
      history->SetRecNo(r);  // 0-based
      if (history->FieldByName(QStringLiteral("internordernumber")).AsInteger() == 700000 + orderId)
        lines.push_back(r);
    }
    ASSERT_EQ(lines.size(), expected.Positions.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(i);
      history->SetRecNo(lines[i]);
      const TEMSPosition& want = expected.Positions[i];
      double cost = 0;
      for (const TEMSPositionLine& l : want.PositionLines)
        if (l.EventTypeId == 2000 || l.EventTypeId == 2002 || l.EventTypeId == 2005 ||
            l.EventTypeId == 2006)
          cost += l.LocalPrice;
      EXPECT_EQ(history->FieldByName(QStringLiteral("ordered")).AsString(),
                currentDateTime().toUTC().date().toString(QStringLiteral("d.M.yyyy")));
      EXPECT_EQ(history->FieldByName(QStringLiteral("productnumber")).AsString(), board->ProdNr());
      EXPECT_EQ(history->FieldByName(QStringLiteral("Qty")).AsInteger(), 20);
      EXPECT_EQ(history->FieldByName(QStringLiteral("Retail")).AsInteger(),
                std::llround(cost / 10000.0));
      EXPECT_NEAR(history->FieldByName(QStringLiteral("dm2")).AsFloat(), 20 * double(board->Area()),
                  1e-3);
      EXPECT_EQ(history->FieldByName(QStringLiteral("quotationhours")).AsInteger(),
                want.QuotationHours);
      EXPECT_EQ(history->FieldByName(QStringLiteral("late")).AsInteger(), -10000);
    }
  }

  // The confirmation: a sound PDF that names the internal order number.
  ASSERT_FALSE(pdf.isEmpty());
  const QString number = QString::number(700000 + orderId);
  EXPECT_EQ(pdfName, QStringLiteral("Order Confirmation ") + number);
  const QString path = testOutputDir() + QStringLiteral("/cart-orderconf.pdf");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pdf);
  file.close();
  QProcess qpdf;
  qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
  if (qpdf.waitForFinished(-1)) { EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString(); }
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  if (text.waitForFinished(-1)) { EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(number)); }
}

TEST_F(CartServerTest, RefusedOrderKeepsTheCartAndRemovalAsksByName) {
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  auto board = product(1);
  quoteIntoCart(cart, *board);
  ASSERT_EQ(cart.Count(), 2);
  // A cell nobody quoted: the server refuses, the cart stays as it was.
  TtrnPriceQuote forged;
  forged.Valid = true;
  forged.Days = 2;
  forged.Qty = 7;
  forged.RBase = Amount::fromValue(10);
  cart.AddPosition(forged, *board, QStringLiteral("1411-2323-2012-34567"));
  cart.chkTerms->setChecked(true);
  if (!cart.pnlShip->isHidden()) cart.rbAccept->setChecked(true);
  Answers answers;
  EXPECT_ANY_THROW(cart.btnOrderClick());
  EXPECT_EQ(cart.Count(), 3);
  EXPECT_TRUE(cart.chkTerms->isChecked());
  EXPECT_TRUE(cart.btnOrder->isEnabled());  // no longer busy

  // "Remove" asks by name and acts on the position it named, after the deferred rebuild.
  const int32_t second = cart.GetPositions(1).PosId;
  {
    Answers no({false});
    cart.RemovePosition(second);
    EXPECT_EQ(cart.Count(), 3);
  }
  Answers yes({true, false, true});
  cart.RemovePosition(second);
  ASSERT_EQ(yes.asked.size(), 1);
  EXPECT_TRUE(yes.asked[0].contains(board->Name()));
  EXPECT_EQ(cart.Count(), 2);
  EXPECT_NE(cart.GetPositions(1).PosId, second);
  cart.RemovePosition(second);  // gone already: nothing is asked, nothing removed
  EXPECT_EQ(yes.asked.size(), 1);
  // The list is rebuilt by a timer: wait for it, however slow the machine.
  EXPECT_TRUE(QTest::qWaitFor([&] { return cart.tree->topLevelItemCount() == 2; }, 60000))
      << cart.tree->topLevelItemCount();

  // Emptying counts the items; No keeps them.
  cart.btnClearClick();
  ASSERT_EQ(yes.asked.size(), 2);
  EXPECT_TRUE(yes.asked[1].startsWith(QStringLiteral("There are 2 items in the shopping cart."))) << yes.asked[1].toStdString();
  EXPECT_EQ(cart.Count(), 2);
  cart.btnClearClick();
  EXPECT_EQ(cart.Count(), 0);
  EXPECT_FALSE(cart.btnOrder->isEnabled());
}

TEST(CartContact, LicenceThenNamePartsFirstRowDecides) {
  MemTable t;
  t.AddField(QStringLiteral("tarnislicenseid"), FieldType::Integer);
  t.AddField(QStringLiteral("firstname"), FieldType::String);
  t.AddField(QStringLiteral("departmentname"), FieldType::String);
  t.AddField(QStringLiteral("AddrID"), FieldType::Integer);
  t.AddField(QStringLiteral("AttID"), FieldType::Integer);
  const struct { int lic; const char* name; const char* dept; int att; } rows[] = {
      {0, "Danae", "", 5}, {7, "Dana", "", 1}, {0, "O'Brien", "", 2}, {0, "Kim", "Sales", 3}, {0, "kim", "Purchasing", 4},
      {0, "Ola Nordmann", "", 6}, {0, "Kari", "", 7}, {0, "Mr. Svensson", "", 8}};
  for (const auto& r : rows) {
    t.Append();
    t.SetFieldValue(QStringLiteral("tarnislicenseid"), r.lic);
    t.SetFieldValue(QStringLiteral("firstname"), QString::fromUtf8(r.name));
    t.SetFieldValue(QStringLiteral("departmentname"), QString::fromUtf8(r.dept));
    t.SetFieldValue(QStringLiteral("AddrID"), 100 + r.att);
    t.SetFieldValue(QStringLiteral("AttID"), r.att);
  }
  // clang-format off
  const struct { const char* name; int lic; const char* user; int att; const char* dept; } cases[] = {
      {"LicenceBeforeName",  7, "Danae",             1, ""},  // the licence wins over a name found earlier
      {"ApostropheInName",   0, "o'brien",           2, ""},  // no filter text is built from the name
      {"NameHoldsUserName",  0, "Nordmann",          6, ""},
      {"FirstPartOfUser",    0, "Kari Hansen",       7, ""},
      {"SecondPartOfUser",   0, "Lars Svensson",     8, ""},
      {"SeveralFirstRow",    0, "KIM",               3, "Sales"},
      {"PartMatchesSeveral", 0, "Dan",               5, ""},
      {"FirstPartBeforeSecond", 0, "Dana Kim",       5, ""},  // "Dana" finds Danae before "Kim" is tried
      {"NoMatch",            9, "Zed Q",             0, ""},
      {"NoLicenceNoName",    0, "",                  0, ""},  // licence 0 matches no row without one
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CartContact found = FindOrderingContact(t, c.lic, QString::fromUtf8(c.user));
    EXPECT_EQ(found.Found, c.att > 0);
    EXPECT_EQ(found.AttID, c.att);
    EXPECT_EQ(found.AddrID, c.att > 0 ? 100 + c.att : 0);
    EXPECT_EQ(found.Department, QString::fromUtf8(c.dept));
  }
}

TEST_F(CartServerTest, OrderedShoppingListProductsAreOfferedForRemoval) {
  // The product as the browser lists it: in the shopping list.
  TTQProduct listed;
  {
    auto board = product(1);
    listed.SetNVPs(board->NVPs());
    listed.SetPanelState(board->PanelState());
    listed.SetPrevOrders(board->PrevOrders());
    listed.SetProdID(1);
    listed.SetAllowOrder(true);
    listed.Folders = {100, 5};
  }
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    TfraCart cart(*access, *browser, *docs);
    cart.Init();
    quoteIntoCart(cart, listed);
    ASSERT_EQ(cart.Count(), 2);
    EXPECT_TRUE(cart.GetPositions(0).ShoppingList);
    cart.chkTerms->setChecked(true);
    if (!cart.pnlShip->isHidden()) cart.rbAccept->setChecked(true);
    cart.showPdf = [](const QByteArray&, const QString&, TSendMail*) { return true; };
    Answers answers({false, remove});  // no confirmation now; the shopping-list question
    // Yes asks the server to take the product out of folder 5; the local server keeps its fixed
    // folders as they are and refuses, and that refusal reaches the caller.
    QString refusal;
    try {
      cart.btnOrderClick();
    } catch (const Exception& e) {
      refusal = e.Message();
    }
    ASSERT_EQ(answers.asked.size(), 2) << answers.messages.join(u'|').toStdString();
    EXPECT_EQ(answers.asked[1],
              QStringLiteral("2 of the ordered products are in the Shopping List.\r\nWould you like to remove them from the list?"));
    EXPECT_EQ(refusal.contains(QStringLiteral("Folder 5 not found")), remove) << refusal.toStdString();
    if (!remove) { EXPECT_EQ(cart.Count(), 0); }
  }
  // A product record that is no browser row lies in no folder.
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  auto plain = product(1);
  quoteIntoCart(cart, *plain);
  ASSERT_EQ(cart.Count(), 2);
  EXPECT_FALSE(cart.GetPositions(0).ShoppingList);
}

TEST_F(CartServerTest, MainWindowPaneTakesTheQuotationsCartButton) {
  ASSERT_EQ(dmAccessZIV, access.get());
  DocumentRegistry registry;
  RegisterCartCommands(registry);
  ASSERT_EQ(registry.Panes().size(), 1u);
  EXPECT_EQ(registry.Panes()[0].title, QStringLiteral("Cart"));
  ASSERT_EQ(registry.Tools().size(), 1u);
  EXPECT_EQ(registry.Tools()[0].caption, QStringLiteral("Show Cart"));
  QWidget dock;
  std::unique_ptr<QWidget> pane(registry.Panes()[0].create(&dock));
  ASSERT_EQ(mainCart(), pane->findChild<TfraCart*>());
  registry.Tools()[0].run();  // shows the pane, which sets the cart up for the session
  EXPECT_TRUE(mainCart()->lblOrderedBy->text().contains(QStringLiteral("Dana Demo")));

  auto board = product(1);
  TfraQuoteTQ wrapper(nullptr, access.get(), &dmBrowserZIV());
  ConnectQuoteToCart(wrapper);
  wrapper.Init();
  wrapper.SetProduct(board.get());
  TfraQuot& f = *wrapper.QuoteFrame();
  f.fGrid->SetQtyStr(QStringLiteral("20"));
  // At two days every list refuses: the button stays enabled, but a cell without a price is no order.
  f.fGrid->SetDayStr(QStringLiteral("2"));
  f.btnPriceClick();
  f.fGrid->SelectCell(1, 1);
  ASSERT_FALSE(wrapper.SelQuote().Valid);
  ASSERT_TRUE(f.btnBasket->isEnabled());
  f.btnBasket->click();
  EXPECT_EQ(mainCart()->Count(), 0);

  f.fGrid->SetDayStr(QStringLiteral("5"));
  f.btnPriceClick();
  f.fGrid->SelectCell(1, 1);
  f.btnBasket->click();
  ASSERT_EQ(mainCart()->Count(), 1);
  EXPECT_EQ(mainCart()->GetPositions(0).QuoteNo, f.QuoteNo());
  EXPECT_EQ(mainCart()->GetPositions(0).ProductId, 1);
}

// Showing the window with the cart pane open makes no server call: the wait of a call runs an event
// loop, which deleted widgets the window was showing at that moment (a crash after login). The cart
// is set up by the login, and the window asks before closing on positions.
TEST_F(CartServerTest, LoginSetsUpTheCartAndShowingTheWindowCallsNoServer) {
  DocumentRegistry registry;
  RegisterCartCommands(registry);
  MainWindow window(registry, access.get(), nullptr, QString());
  auto* dock = window.findChild<QDockWidget*>(QStringLiteral("Cart"));
  ASSERT_TRUE(dock);
  dock->show();  // open from the last session's layout
  QPointer<QWidget> dropped = new QWidget(&window);
  dropped->deleteLater();  // as the dock layout does with its separators while it lays out
  window.show();
  EXPECT_TRUE(dropped) << "an event loop ran while the window was being shown";
  ASSERT_TRUE(mainCart());
  EXPECT_TRUE(mainCart()->lblOrderedBy->text().isEmpty());
  {
    TIniFile ini(ConfigIniPath());
    ini.WriteString(QStringLiteral("Order"), QStringLiteral("TermsURL3"), QStringLiteral("https://terms.example/office3"));
    ini.WriteString(QStringLiteral("Order"), QStringLiteral("TermsURL7"), QStringLiteral("file:///etc/passwd"));
  }
  registry.NotifyLogin();
  EXPECT_TRUE(mainCart()->lblOrderedBy->text().contains(QStringLiteral("Dana Demo")));
  // The terms pages come from the settings at each login; only web pages.
  EXPECT_EQ(mainCart()->termsUrls.value(3), QStringLiteral("https://terms.example/office3"));
  EXPECT_FALSE(mainCart()->termsUrls.contains(7));
  EXPECT_TRUE(mainCart()->termsUrls.value(0).startsWith(QStringLiteral("https://")));
  QFile::remove(ConfigIniPath());

  auto board = product(1);
  TtrnPriceQuote q;
  q.Valid = true;
  q.Days = 5;
  q.Qty = 10;
  q.RBase = Amount::fromValue(100);
  mainCart()->AddPosition(q, *board, QStringLiteral("1411-2323-2012-34567"));
  {
    Answers no({false});
    window.close();
    ASSERT_EQ(no.asked.size(), 1);
    EXPECT_TRUE(no.asked[0].startsWith(QStringLiteral("There is one item in the shopping cart.")));
    EXPECT_TRUE(window.isVisible());
  }
  registry.NotifyLogin();  // a new login empties the cart
  EXPECT_EQ(mainCart()->Count(), 0);
  Answers none;
  window.close();
  EXPECT_TRUE(none.asked.isEmpty());
  EXPECT_FALSE(window.isVisible());
}

// "Change" slides the address chooser over the list; a ship pair needs a contact person, an
// invoice pair an address; Cancel and a click beside it change nothing; the order names the pairs.
TEST_F(CartServerTest, ChangedAddressesGoIntoTheOrder) {
  TfraCart cart(*access, *browser, *docs);
  cart.resize(1100, 460);
  cart.show();
  cart.Init();
  ASSERT_EQ(cart.ShipAttID(), 50);
  TfraAddress* fra = cart.fAddrFrame;
  const auto choose = [&](QPushButton* change, const QString& name, int addrId = 0) {
    change->click();
    EXPECT_TRUE(fra->isVisible());
    EXPECT_FALSE(cart.btnShip->isEnabled());
    EXPECT_FALSE(cart.btnInvoice->isEnabled());
    QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItemIterator it(fra->tree); *it && !node; ++it)
      if (addrId ? !(*it)->parent() && (*it)->data(0, Qt::UserRole).toInt() == addrId : (*it)->text(0) == name) node = *it;
    EXPECT_TRUE(node) << name.toStdString() << addrId;
    fra->tree->setCurrentItem(node);
    fra->btnSave->click();
    EXPECT_FALSE(fra->isVisible());
    EXPECT_TRUE(cart.btnShip->isEnabled());
  };
  cart.btnShip->click();
  EXPECT_EQ(fra->Mode(), 1);
  EXPECT_EQ(fra->geometry().right(), cart.pnlOrder->x() - 1);  // beside the order panel, as high
  EXPECT_EQ(fra->height(), cart.pnlOrder->height());
  fra->btnCancel->click();
  cart.resize(
      640, 460);  // a narrow pane: the order panel goes below the list, the chooser over the list
  cart.layout()->activate();
  cart.btnShip->click();
  EXPECT_GE(fra->x(), 0);
  EXPECT_EQ(fra->geometry().right(), cart.tree->geometry().right());
  EXPECT_LT(fra->geometry().bottom(), cart.pnlOrder->y());
  fra->btnCancel->click();
  cart.resize(1100, 460);
  cart.layout()->activate();
  choose(cart.btnShip, QStringLiteral("Lars Lager"));
  EXPECT_EQ(cart.ShipAddrID(), 11);
  EXPECT_EQ(cart.ShipAttID(), 52);
  EXPECT_TRUE(cart.lblShipTo->text().contains(QStringLiteral("Lagerveien 7")));
  choose(cart.btnInvoice, QString(), 14);
  EXPECT_EQ(cart.InvAddrID(), 14);
  EXPECT_EQ(cart.InvAttID(), 0);
  EXPECT_TRUE(cart.lblInvoiceTo->text().contains(QStringLiteral("Fakturaveien 2")));
  EXPECT_TRUE(cart.lblInvoiceTo->text().contains(QStringLiteral(":<BR>Demo Electronics AS<BR>"))) << cart.lblInvoiceTo->text().toStdString();
  EXPECT_TRUE(cart.grab().save(testOutputDir() + QStringLiteral("/cart-changed-addresses.png")));

  cart.btnShip->click();
  fra->btnCancel->click();
  cart.btnShip->click();
  QTest::mouseClick(cart.edtReq, Qt::LeftButton);  // a click beside the chooser closes it
  EXPECT_FALSE(fra->isVisible());
  EXPECT_EQ(cart.ShipAttID(), 52);

  auto board = product(1);
  quoteIntoCart(cart, *board);
  cart.chkTerms->setChecked(true);
  if (!cart.pnlShip->isHidden()) cart.rbAccept->setChecked(true);
  cart.showPdf = [](const QByteArray&, const QString&, TSendMail*) { return true; };
  Answers answers({false});
  int placed = 0;
  QObject::connect(&cart, &TfraCart::OnOrderPlaced, [&] { ++placed; });
  cart.btnOrderClick();
  ASSERT_EQ(placed, 1) << answers.messages.join(u'|').toStdString();
  const QVariantList last =
      serverDb(server->DbPath(), QStringLiteral("SELECT id FROM orders ORDER BY id DESC LIMIT 1")).rows;
  ASSERT_EQ(last.size(), 1);
  const int orderId = last.first().toInt();
  const std::vector<QJsonObject> stored = storedPositions(orderId);
  ASSERT_EQ(stored.size(), 2u);
  for (const QJsonObject& p : stored) {
    const TEMSPosition back = TEMSPosition::FromJson(p);
    EXPECT_EQ(back.DeliveryAddrId, 11);
    EXPECT_EQ(back.DeliveryAttId, 52);
    EXPECT_EQ(back.InvoiceAddrId, 14);
    EXPECT_EQ(back.InvoiceAttId, 0);
  }
  cart.Init();  // the changed pairs hold for one cart only
  EXPECT_EQ(cart.ShipAttID(), 50);
  EXPECT_EQ(cart.InvAddrID(), 10);
}

// A picture for a look: three positions, a holiday ship date, a discount and a stencil surcharge.
TEST_F(CartServerTest, PictureOfThreePositions) {
  TfraCart cart(*access, *browser, *docs);
  cart.resize(1100, 420);
  cart.Init();
  auto board = product(1);
  TtrnProduct stencil;
  stencil.SetNVPs(QStringLiteral("ProductTypeID=2\r\nProductName=clockblock-mainboard-rev-c-stencil-top\r\nProductNumber=100063"));
  stencil.SetProdNr(QStringLiteral("100063"));
  stencil.SetName(QStringLiteral("clockblock-mainboard-rev-c-stencil-top"));
  stencil.SetProdID(63);
  const auto quote = [](int days, int qty, double rbase, double ship, double fee) {
    TtrnPriceQuote q;
    q.Valid = true;
    q.Days = days;
    q.Qty = qty;
    q.SiteID = 1;
    q.RBase = Amount::fromValue(rbase);
    q.Ship = Amount::fromValue(ship);
    q.Tarnis = Amount::fromValue(fee);
    return q;
  };
  cart.AddPosition(quote(5, 10, 2000, 250, 60), *board, QStringLiteral("1411-2323-2012-34567"));
  cart.AddPosition(quote(10, 100, 5200, 300, 60), *board, QStringLiteral("1411-2323-2012-34567"));
  cart.AddPosition(quote(3, 1, 300, 100, 0), stencil, QStringLiteral("1411-2323-2012-34567"));
  ASSERT_EQ(cart.Count(), 3);
  EXPECT_TRUE(cart.GetPositions(2).IsStencil);
  EXPECT_GT(cart.GetPositions(2).ShipAdjust, Amount());
  EXPECT_GT(cart.GetPositions(1).DiscountCart, Amount());
  cart.show();
  QTest::qWait(200);
  EXPECT_TRUE(cart.grab().save(testOutputDir() + QStringLiteral("/cart-three-positions.png")));
  // Wide, and as narrow as the main window's side pane: every quantity, price, date and name in
  // sight without scrolling sideways; in the pane a long name wraps onto a second line.
  for (const int width : {1100, 480}) {
    cart.resize(width, 600);
    settle();
    EXPECT_EQ(cutTexts(cart).join(u'\n').toStdString(), "") << "at " << width << " px";
    EXPECT_TRUE(cart.grab().save(testOutputDir() + QStringLiteral("/cart-three-positions-%1.png").arg(width)));
  }
}

TEST_F(CartServerTest, HolidaysOnTheWayAskForAChoiceThatGoesWithTheOrder) {
  // Ordered on Thursday 18 December: 5 and 15 working days both pass Christmas.
  setClockForTesting([] { return QDateTime(QDate(2025, 12, 18), QTime(9, 0)); });
  const auto restoreClock = qScopeGuard([] { setClockForTesting({}); });
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  auto board = product(1);
  quoteIntoCart(cart, *board);
  ASSERT_EQ(cart.Count(), 2);
  ASSERT_TRUE(cart.GetPositions(0).HasHolidays);
  EXPECT_FALSE(cart.pnlShip->isHidden());
  const QColor plain = cart.tree->topLevelItem(0)->foreground(0).color();
  EXPECT_NE(cart.tree->topLevelItem(0)->foreground(6).color(), plain);  // the ship date in red
  cart.chkTerms->setChecked(true);
  EXPECT_FALSE(cart.btnOrder->isEnabled());  // neither choice made yet
  cart.rbAlternatives->setChecked(true);
  ASSERT_TRUE(cart.btnOrder->isEnabled());
  Answers answers({false});
  int placed = 0;
  QObject::connect(&cart, &TfraCart::OnOrderPlaced, [&] { ++placed; });
  cart.showPdf = [](const QByteArray&, const QString&, TSendMail*) { return true; };
  cart.btnOrderClick();  // the cart is not on screen: the choice counts all the same
  ASSERT_EQ(placed, 1) << answers.messages.join(u'|').toStdString();
  const QVariantList last =
      serverDb(server->DbPath(),
               QStringLiteral("SELECT altship FROM orders ORDER BY id DESC LIMIT 1"))
          .rows;
  ASSERT_EQ(last.size(), 1);
  EXPECT_EQ(last.first().toInt(), 1);
}

TEST_F(CartServerTest, LargeTotalsAndSmallUnitPricesKeepTheirDigits) {
  setUserFormatForTesting(UserFormatSettings{});  // grouping "," and decimal "."
  const auto restoreFormat = qScopeGuard([] { setUserFormatForTesting(std::nullopt); });
  TfraCart cart(*access, *browser, *docs);
  cart.Init();
  auto board = product(1);
  TtrnPriceQuote big;
  big.Valid = true;
  big.Days = 10;
  big.Qty = 8;
  big.RBase = Amount::fromValue(1234567);
  cart.AddPosition(big, *board, QStringLiteral("1411-2323-2012-34567"));
  TtrnPriceQuote small = big;
  small.RBase = Amount::fromValue(1);
  cart.AddPosition(small, *board, QStringLiteral("1411-2323-2012-34567"));
  ASSERT_EQ(cart.tree->topLevelItemCount(), 2);
  ASSERT_EQ(cart.GetPositions(0).RetailTotal(), Amount::fromValue(1234567));
  ASSERT_EQ(cart.GetPositions(1).RetailTotal(), Amount::fromValue(1));
  // A million in whole units with its grouping, never in exponent form; a unit price keeps a
  // third decimal when it has one.
  EXPECT_EQ(cart.tree->topLevelItem(0)->text(5), QStringLiteral("1,234,567"));
  EXPECT_EQ(cart.tree->topLevelItem(0)->text(3), QStringLiteral("154,320.875"));
  EXPECT_EQ(cart.tree->topLevelItem(1)->text(3), QStringLiteral("0.125"));
  EXPECT_EQ(cart.tree->topLevelItem(1)->text(5), QStringLiteral("1"));
  EXPECT_TRUE(cart.lblPrice->text().endsWith(QStringLiteral(" 1,234,568")))
      << cart.lblPrice->text().toStdString();
}

// The cart beside a board open in the main window at 1280 x 800, with the product panes of a
// first start, whether the board opens before the cart shows or after: its lines, totals and
// order panel read whole, and its pane does not scroll sideways to its last columns.
TEST_F(CartServerTest, BesideAnOpenBoardEveryTextReadsWhole) {
  // The modules' hooks are the program's: the tests after this one get them back as they were.
  const PanelDrawingHooks hooks = panelDrawingHooks();
  const TfraQelVwr::BatchPacker packer = TfraQelVwr::setBatchPacker({});
  TfraQelVwr::setBatchPacker(packer);
  const auto restore = qScopeGuard([&] {
    setPanelDrawingHooks(hooks);
    TfraQelVwr::setBatchPacker(packer);
  });
  for (const bool boardFirst : {true, false}) {
    SCOPED_TRACE(boardFirst ? "board first" : "cart first");
    QTemporaryDir dir;
    DocumentRegistry registry;
    RegisterModules(registry, *access);
    MainWindow window(registry, access.get(), nullptr, dir.filePath(QStringLiteral("tarnis.ini")));
    window.resize(1280, 800);
    window.restoreLayout();
    window.show();
    registry.NotifyLogin();
    ASSERT_TRUE(mainCart());
    auto board = product(1);
    TtrnPriceQuote q;
    q.Valid = true;
    q.SiteID = 1;
    q.RBase = Amount::fromValue(2000);
    q.Ship = Amount::fromValue(250);
    q.Tarnis = Amount::fromValue(60);
    for (const auto& [days, qty] : {std::pair{5, 10}, std::pair{10, 100}}) {
      q.Days = days;
      q.Qty = qty;
      mainCart()->AddPosition(q, *board, QStringLiteral("1411-2323-2012-34567"));
    }
    const auto openBoard = [&] {
      ASSERT_TRUE(window.openFile(corpusDir() + QStringLiteral("/gerbv/example/hellboard/hellboard.front.gbr")));
      settle();
    };
    const auto showCart = [&] {
      for (const DocumentRegistry::ModuleCommand& tool : registry.Tools())
        if (tool.caption == QLatin1String("Show Cart")) tool.run();
      settle();
    };
    if (boardFirst) openBoard();
    showCart();
    if (!boardFirst) openBoard();
    ASSERT_TRUE(mainCart()->isVisible());
    QStringList cut = cutTexts(window);
    // Beside the board and the cart the product browser gives way to a fifth of the window: its
    // list is read by scrolling sideways, as in a file manager.
    cut.removeIf([](const QString& c) { return c.startsWith(QLatin1String("pane \"Product browser\"")); });
    EXPECT_EQ(cut.join(u'\n').toStdString(), "");
    const auto* scroll = qobject_cast<QScrollArea*>(mainCart()->parentWidget()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    window.grab().save(testOutputDir() + QStringLiteral("/cart-beside-a-board-%1.png").arg(boardFirst ? "after" : "before"));
  }
}

