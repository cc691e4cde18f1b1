// The quotation windows offscreen: the quote grid and the free-price editor alone, the quotation
// frame, its wrapper and dialog against the local server over HTTP.

#include "backend/LoggedInServerTest.h"
#include "server/ServerDb.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "exchange/CircuitData.h"
#include "orders/QuoteCommands.h"
#include "orders/QuoteEval.h"
#include "orders/dlgAssyRFQ.h"
#include "orders/fraProdFreePrice.h"
#include "orders/fraRFQ.h"
#include "orders/fraQuot.h"
#include "orders/fraQuoteGrid.h"
#include "orders/fraQuoteTQ.h"
#include "panel/PanelPublishRules.h"
#include "paneleditor/fraOptimalPnl.h"
#include "paneleditor/fraPanelCalc.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "pricing/PricingFixtures.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/UserDoubleSpinBox.h"
#include "pricing/trnPriceList.h"
#include "product/ProductBackend.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"
#include "product/trnStdBuildups.h"
#include "widgets/DocumentRegistry.h"
#include "productviewer/QelProdVwr.h"
#include "OrdersSessionTest.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>

#include <deque>
#include <tuple>

namespace {

// Messages told to the user, answered with OK; text questions answered from a script.
class Dialogs {
public:
  explicit Dialogs(std::deque<std::optional<QString>> answers = {}) : fAnswers(std::move(answers)) {
    fPreviousMsg = setMessageHandler([this](const MessageRequest& r) {
      messages << r.text;
      return mrOk;
    });
    fPreviousText = setTextHandler([this](const TextRequest& r) -> std::optional<QString> {
      asked << r.caption + QStringLiteral("|") + r.value;
      prompts << r.prompt;
      if (fAnswers.empty()) return std::nullopt;
      std::optional<QString> a = fAnswers.front();
      fAnswers.pop_front();
      return a;
    });
  }
  ~Dialogs() {
    setMessageHandler(std::move(fPreviousMsg));
    setTextHandler(std::move(fPreviousText));
  }
  QStringList messages;
  QStringList asked;
  QStringList prompts;

private:
  std::deque<std::optional<QString>> fAnswers;
  MessageHandler fPreviousMsg;
  TextHandler fPreviousText;
};

QString header(const TfraQuoteGrid& g, int r, int c) {
  return g.grid->item(r, c)->text();
}

int itemOf(const CheckLinkGroup& group, const QString& text) {
  for (int i = 0; i < group.Count(); ++i)
    if (group.ItemText(i) == text) return i;
  return -1;
}

void check(CheckLinkGroup& group, const QString& text) {
  const int i = itemOf(group, text);
  ASSERT_GE(i, 0) << text.toStdString();
  group.Box(i)->click();  // as the user does
}

}  // namespace

// --- the quote grid alone
// ---------------------------------------------------------------------------

TEST(QuoteGridLimits, SixLeadTimesEightQuantitiesAndClickItems) {
  TfraQuoteGrid g;
  for (const char* d : {"1", "2", "3", "4", "5", "6"}) check(*g.cgDay, QString::fromLatin1(d));
  EXPECT_EQ(g.DayStr(), QStringLiteral("1,2,3,4,5,6"));
  check(*g.cgDay, QStringLiteral("10"));  // a seventh: the first checked goes
  EXPECT_EQ(g.DayStr(), QStringLiteral("2,3,4,5,6,10"));
  EXPECT_EQ(header(g, 0, 6), QStringLiteral("10"));

  for (const char* q : {"1", "2", "3", "4", "5", "10", "25", "50"})
    check(*g.cgQty, QString::fromLatin1(q));
  check(*g.cgQty, QStringLiteral("100"));
  EXPECT_EQ(g.QtyStr(), QStringLiteral("2,3,4,5,10,25,50,100"));
  EXPECT_EQ(header(g, 8, 0), QStringLiteral("100"));

  // A ticked "Click" item takes no place and gives no value.
  const int free = itemOf(*g.cgQty, QStringLiteral("Click"));
  g.cgQty->Box(free)->click();
  EXPECT_FALSE(g.cgQty->Checked(free));
  EXPECT_EQ(g.QtyStr(), QStringLiteral("2,3,4,5,10,25,50,100"));
  const int date = g.cgDay->Count() - 1;
  g.cgDay->Box(date)->click();
  EXPECT_FALSE(g.cgDay->Checked(date));
  EXPECT_EQ(g.DayCnt(), 6);

  // Written selections keep the limits too; 20 and 25 working days are weeks.
  g.SetDayStr(QStringLiteral("1,20,25"));
  EXPECT_TRUE(g.cgDay->Checked(itemOf(*g.cgDay, QStringLiteral("1"))));
  EXPECT_TRUE(g.cgDay->Checked(itemOf(*g.cgDay, QStringLiteral("4 wk"))));
  EXPECT_EQ(g.cgDay->ItemText(date), QStringLiteral("5 wk"));
  EXPECT_TRUE(g.cgDay->Checked(date));
  EXPECT_EQ(g.DayStr(), QStringLiteral("1,20,25"));
  EXPECT_EQ(g.Days(), (std::vector<int32_t>{1, 20, 25}));
  g.SetQtyStr(
      QStringLiteral("1,2,3,4,5,10,25,50,7"));  // nine: the first one goes, 7 lands on a free item
  EXPECT_EQ(g.QtyStr(), QStringLiteral("2,3,4,5,7,10,25,50"));
}

// A price worked out elsewhere lands in the selected cell, or in the first cell when the selection
// holds no lead time and quantity; with nothing to price, nowhere.
TEST(QuoteGridInsert, APriceGoesToTheSelectedOrTheFirstPricedCell) {
  setUserFormatForTesting(UserFormatSettings{});
  const auto restore = qScopeGuard([] { setUserFormatForTesting(std::nullopt); });
  TfraQuoteGrid g;
  const auto cells = [&g] {
    QStringList texts;
    for (int r = 1; r <= TfraQuoteGrid::kMaxQtys; ++r)
      for (int c = 1; c <= TfraQuoteGrid::kMaxDays; ++c)
        if (!header(g, r, c).isEmpty())
          texts << QStringLiteral("%1,%2=%3").arg(c).arg(r).arg(header(g, r, c));
    return texts;
  };
  g.SetQtyStr(QStringLiteral("10"));
  EXPECT_FALSE(g.InsertPrice(1506));  // no lead time
  EXPECT_EQ(cells(), QStringList{});

  g.SetDayStr(QStringLiteral("5,10"));
  g.SetQtyStr(QStringLiteral("10,50"));
  QSignalSpy selected(&g, &TfraQuoteGrid::OnCellSelect);
  EXPECT_TRUE(g.InsertPrice(1506));
  EXPECT_EQ(cells(), QStringList{QStringLiteral("1,1=1,506.00")});
  EXPECT_EQ(std::make_pair(g.SelCol(), g.SelRow()), std::make_pair(1, 1));
  EXPECT_FALSE(selected.isEmpty());  // the quotation shows the cell's texts as after a click

  g.SelectCell(2, 2);
  EXPECT_TRUE(g.InsertPrice(0.5f));
  EXPECT_EQ(cells(), (QStringList{QStringLiteral("1,1=1,506.00"), QStringLiteral("2,2=0.50")}));
  EXPECT_EQ(std::make_pair(g.SelCol(), g.SelRow()), std::make_pair(2, 2));

  g.SelectCell(3, 5);  // outside the two lead times and quantities
  EXPECT_TRUE(g.InsertPrice(7));
  EXPECT_EQ(cells(), (QStringList{QStringLiteral("1,1=7.00"), QStringLiteral("2,2=0.50")}));
}

TEST(QuoteGridDates, DistanceInWeeksAndHeaderOrder) {
  setClockForTesting([] { return QDateTime(QDate(2025, 3, 3), QTime(9, 0)); });
  TfraQuoteGrid g;
  g.show();
  const int date = g.cgDay->Count() - 1;
  g.cgDayCheckboxAnchorClick();
  EXPECT_TRUE(g.dtp->isVisibleTo(&g));
  EXPECT_TRUE(g.dtp->calendarWidget()->isVisible());  // opened, not only shown
  g.dtp->calendarWidget()->window()->close();         // dismissed without a choice
  EXPECT_FALSE(g.dtp->isVisibleTo(&g));
  EXPECT_EQ(g.cgDay->ItemText(date), QStringLiteral("Click"));
  g.cgDayCheckboxAnchorClick();
  EXPECT_EQ(g.dtp->minimumDate(), QDate(2025, 3, 3));       // nothing before today
  EXPECT_EQ(g.dtp->date(), QDate(2025, 3, 3).addDays(84));  // twelve weeks for an unset item
  g.dtpDateSelected(QDate(2025, 3, 28));                    // 25 days
  EXPECT_EQ(g.cgDay->ItemText(date), QStringLiteral("3 wk"));
  EXPECT_TRUE(g.cgDay->Checked(date));
  EXPECT_EQ(g.DayStr(), QStringLiteral("15"));
  g.dtpDateSelected(QDate(2025, 3, 13));  // 10 days
  EXPECT_EQ(g.cgDay->ItemText(date), QStringLiteral("Click"));
  EXPECT_FALSE(g.cgDay->Checked(date));
  EXPECT_EQ(g.DayCnt(), 0);

  check(*g.cgDay, QStringLiteral("12"));
  g.dtpDateSelected(QDate(2025, 3, 17));  // 14 days would reset; 2 wk needs 20 days or more
  EXPECT_EQ(g.DayStr(), QStringLiteral("12"));
  g.dtpDateSelected(QDate(2025, 3, 24));  // 21 days: 3 wk
  EXPECT_EQ(header(g, 0, 1), QStringLiteral("12"));
  EXPECT_EQ(header(g, 0, 2), QStringLiteral("3 wk"));
  g.SetDayStr(QStringLiteral("12"));
  g.dtpDateSelected(QDate(2025, 3, 3).addDays(-20));  // only the distance counts: 2 wk
  EXPECT_EQ(g.DayStr(), QStringLiteral("10,12"));
  EXPECT_EQ(header(g, 0, 1), QStringLiteral("2 wk"));  // in the order of Days
  EXPECT_EQ(header(g, 0, 2), QStringLiteral("12"));
  setClockForTesting({});
}

TEST(QuoteGridUnits, BoardsPerPanelAndTheQuantityBox) {
  TtrnProduct panel;
  panel.SetProdTypeID(3);
  panel.SetBrdsOnPanel(4);
  TfraQuoteGrid g;
  g.SetProduct(&panel);
  EXPECT_TRUE(g.rgPanels->isVisibleTo(&g));
  check(*g.cgQty, QStringLiteral("10"));
  check(*g.cgQty, QStringLiteral("100"));
  g.rbBoards->click();
  EXPECT_EQ(g.Qtys(), (std::vector<int32_t>{3, 25}));
  EXPECT_EQ(header(g, 1, 0), QStringLiteral("10:3"));
  EXPECT_EQ(header(g, 2, 0), QStringLiteral("100:25"));

  // Display modes: four for a panel; three for a board, whose third is the per-dm² mode.
  TtrnProduct board;
  board.SetProdTypeID(1);
  g.SetProduct(&board);
  EXPECT_FALSE(g.rgPanels->isVisibleTo(&g));
  EXPECT_EQ(g.Qtys(), (std::vector<int32_t>{10, 100}));
  const QList<QRadioButton*> modes = g.rgMode->findChildren<QRadioButton*>();
  ASSERT_EQ(modes.size(), 3);
  modes[2]->click();
  EXPECT_EQ(g.DisplayMode(), 3);
  modes[1]->click();
  EXPECT_EQ(g.DisplayMode(), 1);
  {
    // A panel shown first keeps the form's four captions, whose "Price/board" is the per-board
    // mode; the group is built anew, with the long captions, only when its size changes.
    TfraQuoteGrid f;
    const auto texts = [&f] {
      QStringList t;
      for (QRadioButton* b : f.rgMode->findChildren<QRadioButton*>()) t << b->text();
      return t;
    };
    f.SetProduct(&panel);
    EXPECT_EQ(texts(), (QStringList{"Total price", "Price/panel", "Price/board", "Price/dm²"}));
    const QList<QRadioButton*> four = f.rgMode->findChildren<QRadioButton*>();
    ASSERT_EQ(four.size(), 4);
    for (int i : {2, 3, 1}) {
      four[i]->click();
      EXPECT_EQ(f.DisplayMode(), i);
    }
    f.SetProduct(&board);
    f.SetProduct(&panel);
    EXPECT_EQ(texts(),
              (QStringList{"Total price", "Price per panel", "Price per board", "Price per dm²"}));
    EXPECT_EQ(f.DisplayMode(), 0);
    TtrnProduct stencil;
    stencil.SetProdTypeID(2);
    f.SetProduct(&stencil);
    EXPECT_EQ(texts(), (QStringList{"Total price", "Unit price"}));
  }

  // "abc" and an empty entry keep the box open with the message; 0 gives the item back.
  const int free = itemOf(*g.cgQty, QStringLiteral("Click"));
  {
    Dialogs d({QStringLiteral("abc"), QString(), QStringLiteral("7")});
    g.cgQtyCheckboxAnchorClick(free);
    EXPECT_EQ(d.messages, (QStringList{QStringLiteral("\"abc\" is not a valid integer value"),
                                       QStringLiteral("\"\" is not a valid integer value")}));
    EXPECT_EQ(d.asked.size(), 3);
  }
  EXPECT_EQ(g.cgQty->ItemText(free), QStringLiteral("7"));
  EXPECT_EQ(g.QtyStr(), QStringLiteral("7,10,100"));
  {
    Dialogs d({QStringLiteral("0")});
    g.cgQtyCheckboxAnchorClick(free);
    EXPECT_EQ(d.asked, QStringList{QStringLiteral("Specify quantity|7")});
  }
  EXPECT_EQ(g.cgQty->ItemText(free), QStringLiteral("Click"));
  EXPECT_EQ(g.QtyStr(), QStringLiteral("10,100"));

  // An invalid cell reads "NA".
  TtrnPriceQuoteArray a;
  a.Clear();
  a.fQuotes[0][0].Valid = false;
  check(*g.cgDay, QStringLiteral("5"));
  g.SetQuotes(a);
  EXPECT_EQ(header(g, 1, 1), QStringLiteral("NA"));
}

// A user who writes a decimal comma reads and types it in the supplier's answer grid, its charge
// boxes and the free-price editor; a number in another format is not taken for one ("0.3" was
// read as 0.3 where "0,3" is meant, and prices showed "1234.50").
TEST(UserNumbers, SupplierGridChargesAndFreePriceEditor) {
  const fixtures::UserFormatGuard comma(fixtures::decimalComma());

  TfraRFQ rfq;
  QTableWidget* g = rfq.grid();
  g->setRowCount(2);
  g->setColumnCount(2);
  g->setItem(0, 1, new QTableWidgetItem(QStringLiteral("5 days")));
  g->setItem(1, 0, new QTableWidgetItem(QStringLiteral("10")));
  g->setRangeSelected(QTableWidgetSelectionRange(1, 1, 1, 1), true);
  rfq.InsertPrice(1234.5f);
  EXPECT_EQ(g->item(1, 1)->text(), QStringLiteral("1234,50"));
  const QList<UserDoubleSpinBox*> charges = rfq.findChildren<UserDoubleSpinBox*>();
  ASSERT_EQ(charges.size(), 2);  // tooling and the first run
  QDoubleSpinBox* tooling = charges.first();
  tooling->setValue(12.5);
  EXPECT_EQ(tooling->text(), QStringLiteral("12,50"));
  tooling->selectAll();
  QTest::keyClicks(tooling, QStringLiteral("7,25"));
  tooling->interpretText();
  EXPECT_DOUBLE_EQ(tooling->value(), 7.25);
  tooling->selectAll();
  QTest::keyClicks(tooling, QStringLiteral("8.5"));  // the point is refused as it is typed
  EXPECT_FALSE(tooling->text().contains(u'.'));

  TfraProdFreePrice f;
  TtrnProduct p;
  p.SetProdTypeID(1);
  p.SetLayers(4);
  p.SetSizeX(100.5f);
  p.SetMinThru(300);
  p.SetRoutLength(1.25f);
  f.SetProduct(&p);
  EXPECT_EQ(f.gridSpecs->item(3, 1)->text(), QStringLiteral("100,5"));
  EXPECT_EQ(f.gridStats->item(12, 1)->text(), QStringLiteral("0,3"));
  EXPECT_EQ(f.gridStats->item(16, 1)->text(), QStringLiteral("1,25"));
  f.gridStatsCellEditDone(12, QStringLiteral("0,25"));
  EXPECT_EQ(p.MinThru(), 250);
  f.gridStatsCellEditDone(12, QStringLiteral("0.3"));
  EXPECT_EQ(p.MinThru(), 250);
  f.gridSpecsCellEditDone(3, QStringLiteral("80,25"));
  EXPECT_FLOAT_EQ(p.SizeX(), 80.25f);
}

// --- the free-price editor
// --------------------------------------------------------------------------

TEST(FreePriceEdits, BoardRowsAndStencilRows) {
  TfraProdFreePrice f;
  TtrnProduct p;
  p.SetProdTypeID(1);
  p.SetLayers(4);
  p.SetGoldAreaTop(1.0f);
  p.SetGoldAreaBot(1.5f);
  p.SetFinishID(3);
  p.SetMinThru(300);
  p.SetRoutLength(1.234f);
  int changes = 0;
  QObject::connect(&f, &TfraProdFreePrice::OnChanged, [&] { ++changes; });
  f.SetProduct(&p);
  EXPECT_TRUE(f.gridSpecs->isVisibleTo(&f));
  EXPECT_EQ(f.tab->count(), 2);

  f.gridSpecsCellEditDone(5, QStringLiteral("2.5"));  // equals top + bottom
  EXPECT_EQ(changes, 0);
  f.gridSpecsCellEditDone(5, QStringLiteral("3"));
  EXPECT_FLOAT_EQ(p.GoldAreaTop(), 3);
  EXPECT_FLOAT_EQ(p.GoldAreaBot(), 0);
  // clang-format off
  const struct { const char* n; bool top, bot; } kPeel[] = {{"1", true, false}, {"2", true, true}, {"0", false, false}};
  // clang-format on
  for (const auto& c : kPeel) {
    f.gridSpecsCellEditDone(16, QString::fromLatin1(c.n));
    EXPECT_EQ(p.PeelOffTop(), c.top) << c.n;
    EXPECT_EQ(p.PeelOffBot(), c.bot) << c.n;
  }
  EXPECT_EQ(changes, 4);

  f.gridStatsCellEditDone(12, QStringLiteral("0.25"));
  EXPECT_EQ(p.MinThru(), 250);
  f.gridStatsCellEditDone(16, QStringLiteral("1.2345"));  // within 0.002 of 1.234
  EXPECT_EQ(changes, 5);
  p.SetMinThru(10000);
  f.SetProduct(&p);
  EXPECT_TRUE(f.gridStats->isRowHidden(12));

  f.gridSpecsListChanged(1, TfraProdFreePrice::FinishItems().indexOf(QStringLiteral("OSP")));
  EXPECT_EQ(p.FinishID(), 8);
  EXPECT_EQ(TfraProdFreePrice::FinishIndex(8), 5);
  EXPECT_EQ(TfraProdFreePrice::FinishIndex(7), -1);

  // A check box through the grid, as a click changes it.
  f.gridSpecs->item(13, 1)->setCheckState(Qt::Checked);
  EXPECT_TRUE(p.Microvias());
  EXPECT_EQ(changes, 7);

  // A via fill outside the list reads "Unknown" and stays until one is chosen.
  p.SetViaFilling(9);
  f.SetProduct(&p);
  EXPECT_EQ(f.gridSpecs->item(2, 1)->text(), QStringLiteral("Unknown"));
  EXPECT_EQ(p.ViaFilling(), 9);
  f.gridSpecsListChanged(2, 3);
  EXPECT_EQ(p.ViaFilling(), 3);

  // The real editor: typing the board width and pressing Enter.
  f.show();
  f.gridSpecs->setCurrentCell(3, 1);
  f.gridSpecs->editItem(f.gridSpecs->item(3, 1));
  auto* edit =
      qobject_cast<QLineEdit*>(f.gridSpecs->indexWidget(f.gridSpecs->model()->index(3, 1)));
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("123.5"));
  QTest::keyClick(edit, Qt::Key_Return);
  QCoreApplication::processEvents();  // the view commits the editor's data queued
  EXPECT_FLOAT_EQ(p.SizeX(), 123.5f);

  TtrnProduct s;
  s.SetProdTypeID(2);
  s.SetStyleID(20120);  // "Vector Guard" at 120 µm
  f.SetProduct(&s);
  EXPECT_TRUE(f.gridStencil->isVisibleTo(&f));
  EXPECT_FALSE(f.gridSpecs->isVisibleTo(&f));
  EXPECT_EQ(f.gridStencil->item(0, 1)->text(), QStringLiteral("Vector Guard"));
  f.gridStencilListChanged(0);
  EXPECT_EQ(s.StyleID(), 120);
  f.gridStencilCellEditDone(3, QStringLiteral("150"));
  EXPECT_EQ(s.StyleID(), 150);
  f.gridStencilListChanged(1);
  EXPECT_EQ(s.StyleID(), 10150);
  s.SetStyleID(90150);  // frame 9 is in no list
  f.SetProduct(&s);
  EXPECT_EQ(f.gridStencil->item(0, 1)->text(), QStringLiteral("Unknown"));
}

// Each finish item stands for its own ID, both ways.
TEST(FreePriceEdits, FinishItemsAndTheirIds) {
  // clang-format off
  const struct { const char* item; int32_t id; } kFinishes[] = {
      {"None", 2}, {"ENIG gold (Ni/Au)", 3}, {"Immersion silver", 4}, {"Immersion tin", 5},
      {"Lead-free HASL [2-40um]", 6}, {"OSP", 8}, {"HASL (non-RoHS)", 10},
      {"ENEPIG gold (Ni/Pd/Au)", 12}, {"Other", 11}};
  // clang-format on
  ASSERT_EQ(TfraProdFreePrice::FinishItems().size(), qsizetype(std::size(kFinishes)));
  TfraProdFreePrice f;
  TtrnProduct p;
  p.SetProdTypeID(1);
  p.SetLayers(2);
  // The row shows the product's own finish name, as the server stored it.
  p.SetFinishID(3);
  p.SetFinishName(QStringLiteral("ENIG 3-5 µin"));
  f.SetProduct(&p);
  EXPECT_EQ(f.gridSpecs->item(1, 1)->text(), QStringLiteral("ENIG 3-5 µin"));
  for (const auto& c : kFinishes) {
    const QString item = QString::fromUtf8(c.item);
    SCOPED_TRACE(c.item);
    const int index = int(TfraProdFreePrice::FinishItems().indexOf(item));
    ASSERT_GE(index, 0);
    f.gridSpecsListChanged(1, index);
    EXPECT_EQ(p.FinishID(), c.id);
    EXPECT_EQ(TfraProdFreePrice::FinishIndex(c.id), index);
    // The name follows the new finish, in the row and in what the quote sends.
    EXPECT_EQ(f.gridSpecs->item(1, 1)->text(), item);
    EXPECT_EQ(p.FinishName(), c.id == 11 ? QStringLiteral("Other (see specification)") : item);
  }
}

// The number of products on a panel is asked only of the kinds that carry several products.
TEST(FreePriceEdits, ProductsOnPanelRowOfItsKinds) {
  TfraProdFreePrice f;
  TtrnProduct p;
  p.SetLayers(2);
  // clang-format off
  const struct { int32_t type, boards, products; bool shown; } kTypes[] = {
      {1, 0, 0, false}, {3, 4, 1, false}, {4, 4, 2, true}, {5, 0, 0, false},
      {8, 4, 2, true}, {12, 4, 2, true}, {16, 4, 2, true}};
  // clang-format on
  for (const auto& c : kTypes) {
    SCOPED_TRACE(c.type);
    p.SetProdTypeID(c.type);
    p.SetBrdsOnPanel(c.boards);
    p.SetProdsOnPanel(c.products);
    ASSERT_EQ(p.ProdTypeID(), c.type);
    f.SetProduct(&p);
    EXPECT_EQ(!f.gridStats->isRowHidden(18), c.shown);
    EXPECT_EQ(f.gridStats->item(18, 0)->text(), QStringLiteral("Qty different products:"));
  }
}

TEST(FreePriceEdits, ChoosingAStackup) {
  TfraProdFreePrice f;
  TtrnProduct p;
  p.SetProdTypeID(1);
  p.SetLayers(4);
  p.SetStyleID(4001);
  p.SetStyleName(QStringLiteral("4001: Standard 1.6mm"));
  f.SetProduct(&p);
  EXPECT_TRUE(
      f.gridSpecs->item(0, 1)->text().contains(QStringLiteral("<a href=\"SELECT\">4001</a>")));
  int changes = 0;
  QObject::connect(&f, &TfraProdFreePrice::OnChanged, [&] { ++changes; });
  QString answer = QStringLiteral("-1");
  f.chooseStackup = [&](int32_t layers, QString&, bool) {
    EXPECT_EQ(layers, 4);
    return answer;
  };
  f.gridSpecsCellAnchorClick(QStringLiteral("SELECT"));
  answer = QStringLiteral("4001=Same");
  f.gridSpecsCellAnchorClick(QStringLiteral("SELECT"));
  answer = QStringLiteral("x=Bad");
  f.gridSpecsCellAnchorClick(QStringLiteral("SELECT"));
  EXPECT_EQ(changes, 0);
  answer = QStringLiteral("4002=4002: Standard 1.0mm");
  f.gridSpecsCellAnchorClick(QStringLiteral("SELECT"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(p.StyleID(), 4002);
  EXPECT_EQ(p.StyleName(), QStringLiteral("4002: Standard 1.0mm"));
  ASSERT_FALSE(StdBuildupCBD(4002).isEmpty());
  EXPECT_EQ(p.Buildup(), StdBuildupCBD(4002));
  EXPECT_TRUE(
      f.gridSpecs->item(0, 1)->text().contains(QStringLiteral("<a href=\"SELECT\">4002</a>")));
}

// A custom build-up goes to the chooser; the same stack-up with a changed build-up still applies,
// and the build-up decides whether the copy is rigid-flex and how many flex layers it has.
TEST(FreePriceEdits, ChoosingACustomBuildup) {
  const QString rigidFlex = QStringLiteral("50=P 18-f x 18 P");
  const TCompactBuild build(rigidFlex);
  ASSERT_EQ(build.fProdType, 9);
  ASSERT_GT(build.fFlexLay, 0);
  TfraProdFreePrice f;
  TtrnProduct p;
  p.SetProdTypeID(1);
  p.SetLayers(2);
  p.SetStyleID(2021);
  p.SetStyleName(QStringLiteral("2021: Custom buildup"));
  const QString custom = StdBuildupCBD(2001);
  ASSERT_FALSE(custom.isEmpty());
  p.SetBuildup(custom);
  f.SetProduct(&p);
  int changes = 0;
  QObject::connect(&f, &TfraProdFreePrice::OnChanged, [&] { ++changes; });
  QString handed;
  QString next;  // the build-up the chooser hands back
  f.chooseStackup = [&](int32_t, QString& buildup, bool) {
    handed = buildup;
    buildup = next;
    return QStringLiteral("2021=2021: Custom buildup");
  };
  next = custom;  // same stack-up, same build-up: nothing to do
  f.gridSpecsCellAnchorClick(QStringLiteral("SELECT"));
  EXPECT_EQ(handed, custom);
  EXPECT_EQ(changes, 0);
  next = rigidFlex;
  f.gridSpecsCellAnchorClick(QStringLiteral("SELECT"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(p.Buildup(), rigidFlex);
  EXPECT_EQ(p.ProdTypeID(), 9);
  EXPECT_EQ(p.FlexLayers(), build.fFlexLay);
  EXPECT_FALSE(f.gridSpecs->isRowHidden(19));  // the flex layer row of a rigid-flex board

  // A standard stack-up: the chooser gets no build-up and its standard one is taken, rigid.
  p.SetFlexLayers(3);
  f.chooseStackup = [&](int32_t, QString& buildup, bool) {
    handed = buildup;
    return QStringLiteral("2001=2001: Standard 1.6mm");
  };
  p.SetStyleID(2005);
  f.gridSpecsCellAnchorClick(QStringLiteral("SELECT"));
  EXPECT_EQ(handed, QString());
  EXPECT_EQ(p.Buildup(), custom);
  EXPECT_EQ(p.ProdTypeID(), 1);
  EXPECT_EQ(p.FlexLayers(), 0);
}

// Rows that apply to some products only, the side counts of cover layers and stiffeners, the
// stencil's check boxes, and the tab kept across products.
TEST(FreePriceEdits, RowsByProductSideCountsStencilChecksAndTheTab) {
  TfraProdFreePrice f;
  TtrnProduct p;
  // clang-format off
  const struct { int32_t type, layers; bool cover, flexLayers, outer, inner, panel; } kRows[] = {
      {1, 0, false, false, false, false, false},
      {1, 2, false, false, true,  false, false},
      {3, 4, false, false, true,  true,  true},
      {5, 2, true,  false, true,  false, false},
      {9, 4, true,  true,  true,  true,  false},
  };
  // clang-format on
  for (const auto& c : kRows) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.layers << " layers");
    p.SetProdTypeID(c.type);
    p.SetLayers(c.layers);
    p.SetBrdsOnPanel(c.panel ? 6 : 0);
    f.SetProduct(&p);
    EXPECT_EQ(!f.gridSpecs->isRowHidden(17), c.cover);
    EXPECT_EQ(!f.gridSpecs->isRowHidden(18), c.cover);
    EXPECT_EQ(!f.gridSpecs->isRowHidden(19), c.flexLayers);
    for (int r = 6; r <= 8; ++r) EXPECT_EQ(!f.gridStats->isRowHidden(r), c.outer) << r;
    for (int r = 9; r <= 11; ++r) EXPECT_EQ(!f.gridStats->isRowHidden(r), c.inner) << r;
    EXPECT_EQ(!f.gridStats->isRowHidden(17), c.panel);
  }

  // Cover layers: a count sets type 3 on that many sides; stiffeners follow the count both ways.
  p.SetProdTypeID(5);
  p.SetLayers(2);
  p.SetCoverLayerTop(0);
  p.SetCoverLayerBot(0);
  f.SetProduct(&p);
  f.gridSpecsCellEditDone(17, QStringLiteral("1"));
  EXPECT_EQ(p.CoverLayerTop(), 3);
  EXPECT_EQ(p.CoverLayerBot(), 0);
  f.gridSpecsCellEditDone(17, QStringLiteral("2"));
  EXPECT_EQ(p.CoverLayerBot(), 3);
  f.gridSpecsCellEditDone(18, QStringLiteral("2"));
  EXPECT_TRUE(p.StiffenerTop());
  EXPECT_TRUE(p.StiffenerBot());
  f.gridSpecsCellEditDone(18, QStringLiteral("1"));
  EXPECT_TRUE(p.StiffenerTop());
  EXPECT_FALSE(p.StiffenerBot());
  EXPECT_EQ(f.gridSpecs->item(18, 1)->text(), QStringLiteral("1"));

  // The statistics tab stays chosen for the next board; a stencil has one tab.
  f.tab->setCurrentIndex(1);
  EXPECT_TRUE(f.gridStats->isVisibleTo(&f));
  TtrnProduct other;
  other.SetProdTypeID(1);
  other.SetLayers(4);
  f.SetProduct(&other);
  EXPECT_EQ(f.tab->currentIndex(), 1);
  EXPECT_TRUE(f.gridStats->isVisibleTo(&f));
  EXPECT_FALSE(f.gridSpecs->isVisibleTo(&f));

  TtrnProduct s;
  s.SetProdTypeID(2);
  s.SetStyleID(120);
  int changes = 0;
  QObject::connect(&f, &TfraProdFreePrice::OnChanged, [&] { ++changes; });
  f.SetProduct(&s);
  EXPECT_EQ(f.tab->count(), 1);
  EXPECT_EQ(f.tab->tabText(0), QStringLiteral("  Specifications  "));
  const struct { int row; bool (TtrnProduct::*get)() const; } kChecks[] = {
      {6, &TtrnProduct::Coated}, {7, &TtrnProduct::Polish}, {8, &TtrnProduct::ProtectFrame}};
  for (const auto& c : kChecks) {
    SCOPED_TRACE(c.row);
    f.gridStencil->item(c.row, 1)->setCheckState(Qt::Checked);
    EXPECT_TRUE((s.*c.get)());
    f.gridStencil->item(c.row, 1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE((s.*c.get)());
  }
  EXPECT_EQ(changes, 6);
}

// --- against the local server
// ---------------------------------------------------------------------

namespace {


class QuoteServerTest : public ServerSuiteTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    setUserFormatForTesting(UserFormatSettings{});
    QuotePriceCache::Invalidate();
  }
  void TearDown() override { setUserFormatForTesting(std::nullopt); }

  static std::unique_ptr<TdmAccessZIV> login(const QString& user) { return connect(user); }
  static std::unique_ptr<TtrnProduct> product(TdmBrowserZIV& browser, int id) {
    // As the product record reads itself from the server, through the given connection.
    MemTable* t = browser.GetProductSpecs(id);
    t->First();
    auto p = std::make_unique<TtrnProduct>();
    p->SetNVPs(t->FieldByName(QStringLiteral("nvps")).AsString());
    p->SetPanelState(t->FieldByName(QStringLiteral("panelstate")).AsInteger());
    p->SetPrevOrders(browser.GetPreviousSites(id));
    p->SetProdID(id);
    return p;
  }
  static MemTable stored(TdmBrowserZIV& browser, const QString& number) {
    MemTable* t = browser.GetQuotation(number);
    return *t;
  }
};


QString nvp(const QString& text, const QString& name) {
  for (const QString& line : text.split(QStringLiteral("\r\n")))
    if (line.startsWith(name + u'=')) return line.mid(name.size() + 1);
  return QStringLiteral("<none>");
}

}  // namespace

TEST_F(QuoteServerTest, GetPriceTwiceStoresTwoQuotationsAndThePdfOfTheSecond) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  auto board = product(browser, 1);
  TfraQuot frame(nullptr, access.get(), &browser);
  QByteArray pdf;
  QString pdfName;
  frame.showPdf = [&](const QByteArray& bytes, const QString& name, TSendMail*) {
    pdf = bytes;
    pdfName = name;
    return true;
  };
  frame.Init();
  frame.SetProduct(board.get());
  ASSERT_GT(PriceLists().Count(), 0);
  frame.fGrid->SetDayStr(QStringLiteral("2,5,10"));
  frame.fGrid->SetQtyStr(QStringLiteral("10,100"));
  // While a backend call waits in its local event loop, a second click does not re-enter.
  int reentered = 0;
  QObject::connect(&frame, &TfraQuot::busyChanged, &frame, [&](bool busy) {
    if (!busy) return;
    EXPECT_FALSE(frame.btnPrice->isEnabledTo(nullptr) && frame.isEnabled());
    const QString before = frame.QuoteNo();
    frame.btnPrice->click();
    frame.btnPriceClick();
    reentered += frame.QuoteNo() != before;
  });
  const int rowsBefore =
      serverDb(server->DbPath(), QStringLiteral("SELECT id FROM quotations")).rows.size();
  frame.btnPriceClick();
  const QString first = frame.QuoteNo();
  frame.btnPriceClick();
  const QString second = frame.QuoteNo();
  EXPECT_EQ(reentered, 0);
  EXPECT_EQ(serverDb(server->DbPath(), QStringLiteral("SELECT id FROM quotations")).rows.size(),
            rowsBefore + 2);
  ASSERT_NE(first, second);
  EXPECT_EQ(frame.lblQuoteNo->text(), second);
  EXPECT_TRUE(frame.btnPrint->isEnabled());
  const TtrnPriceQuoteArray& q = frame.fGrid->Quotes();
  ASSERT_TRUE(q.GetQuote(2, 1).Valid) << q.GetQuote(2, 1).Remark.toStdString();
  EXPECT_FALSE(q.GetQuote(1, 1).Valid);  // 2 days: every list refuses
  EXPECT_EQ(frame.fGrid->grid->item(1, 1)->text(), QStringLiteral("NA"));
  EXPECT_TRUE(q.GetQuote(1, 1).Remark.contains(QStringLiteral("27: Layer count is out of range")));

  for (const QString& number : {first, second}) {
    MemTable row = stored(browser, number);
    ASSERT_EQ(row.RecordCount(), 1) << number.toStdString();
    row.First();
    EXPECT_EQ(row.FieldByName(QStringLiteral("ProductID")).AsInteger(), 1);
    EXPECT_EQ(row.FieldByName(QStringLiteral("QuoteNumber")).AsString(), StoredQuoteNumber(number));
    const QString nvps = row.FieldByName(QStringLiteral("nvps")).AsString();
    EXPECT_EQ(nvp(nvps, QStringLiteral("Options")), QStringLiteral("ULCert"));
    EXPECT_EQ(nvp(nvps, QStringLiteral("Currency")), QStringLiteral("NOK"));
    EXPECT_EQ(nvp(nvps, QStringLiteral("Rate")), QStringLiteral("10.6"));
    EXPECT_EQ(nvp(nvps, QStringLiteral("Days")), QStringLiteral("2,5,10"));
    EXPECT_EQ(nvp(nvps, QStringLiteral("Qtys")), QStringLiteral("10,100"));
    EXPECT_EQ(nvp(nvps, QStringLiteral("LicenseID")), QStringLiteral("1001"));
    EXPECT_EQ(nvp(nvps, QStringLiteral("OfficeID")), QStringLiteral("1"));
    EXPECT_EQ(nvp(nvps, QStringLiteral("ListID")),
              QStringLiteral("1,21"));  // the lists that hold cells
    // The price field leaves the one-time costs out, so reading it back adds them once.
    const TtrnPriceQuote cell = q.GetQuote(2, 1);
    const QString line =
        QStringLiteral("21=1|%1|%2")
            .arg(qint64(std::llround((cell.RetailTotal() - cell.RStart).toDouble())))
            .arg(qint64(std::llround(cell.RStart.toDouble())));
    EXPECT_TRUE(row.FieldByName(QStringLiteral("Prices")).AsString().contains(line))
        << row.FieldByName(QStringLiteral("Prices")).AsString().toStdString();
    EXPECT_FALSE(
        row.FieldByName(QStringLiteral("Prices")).AsString().contains(QStringLiteral("11=")));
    EXPECT_EQ(row.FieldByName(QStringLiteral("ProdNVPs")).AsString(), board->GetNVPs());
  }

  frame.btnPrintClick();
  ASSERT_FALSE(pdf.isEmpty());
  EXPECT_EQ(pdfName, second + QStringLiteral(".pdf"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("quote.pdf"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pdf);
  file.close();
  if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
    QEL_PEER_MISSING("qpdf");
  QProcess qpdf;
  qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
  ASSERT_TRUE(qpdf.waitForFinished(-1));
  EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAll().toStdString();
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(-1));
  const QString words = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(words.contains(second)) << words.toStdString();
  EXPECT_FALSE(words.contains(first));
  // The customer: the user's name on a line of its own, then the user's full address.
  EXPECT_EQ(frame.Quote().User, QStringLiteral("demo\r\nStorgata 1\r\n0155 Oslo\r\nNorway"));
  EXPECT_TRUE(words.contains(
      QRegularExpression(QStringLiteral("\\bdemo\\s+Storgata 1\\s+0155 Oslo\\s+Norway"))))
      << words.toStdString();
}

TEST_F(QuoteServerTest, SendRfqStoresItsRowsAndTellsWhatIsMissing) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  auto board = product(browser, 1);
  TfraQuot frame(nullptr, access.get(), &browser);
  frame.Init();
  frame.SetProduct(board.get());
  frame.fGrid->SetDayStr(QString());
  frame.fGrid->SetQtyStr(QString());
  {
    Dialogs d;
    frame.btnRFQClick();
    frame.fGrid->SetQtyStr(QStringLiteral("50"));
    frame.btnRFQClick();
    EXPECT_EQ(d.messages,
              (QStringList{QStringLiteral("Please select one or more desired quantities"),
                           QStringLiteral("Please select one or more desired lead times")}));
  }
  frame.fGrid->SetDayStr(QStringLiteral("10"));
  const int before = serverDb(server->DbPath(), QStringLiteral("SELECT id FROM rfqs")).rows.size();
  {
    Dialogs d({std::nullopt});  // cancelled: nothing is sent
    frame.btnRFQClick();
    EXPECT_TRUE(d.messages.isEmpty());
  }
  {
    Dialogs d({QStringLiteral("Please hurry")});
    frame.btnRFQClick();
    EXPECT_EQ(d.asked, QStringList{QStringLiteral("Add remark to RFQ|")});
    EXPECT_EQ(d.prompts, QStringList{QStringLiteral("Remark:")});
    EXPECT_EQ(
        d.messages,
        QStringList{QStringLiteral(
            "Your RFQ has been generated. You should receive a response within one working day.")});
  }
  const QVariantList comments =
      serverDb(server->DbPath(), QStringLiteral("SELECT reqcomment FROM rfqs ORDER BY id")).rows;
  ASSERT_EQ(comments.size(), before + 1);
  EXPECT_EQ(comments.last().toString(),
            QStringLiteral("Customer remark: \r\nPlease hurry\r\n\r\n"));
  EXPECT_EQ(
      serverDb(server->DbPath(), QStringLiteral("SELECT qtys FROM rfqs ORDER BY id DESC LIMIT 1")).rows
          .value(0)
          .toString(),
      QStringLiteral("50"));

  // Priced first, a product of the browser: the request names the quotation and carries the
  // product's comment.
  TTQProduct listed;
  listed.SetNVPs(board->GetNVPs());
  listed.SetProdID(1);
  listed.SetCmtPopup(QStringLiteral("Blue mask as last time"));
  frame.SetProduct(&listed);
  frame.fGrid->SetDayStr(QStringLiteral("10"));
  frame.fGrid->SetQtyStr(QStringLiteral("50"));
  frame.btnPriceClick();
  ASSERT_FALSE(frame.QuoteNo().isEmpty());
  {
    Dialogs d({QStringLiteral("Again")});
    frame.btnRFQClick();
  }
  EXPECT_EQ(serverDb(server->DbPath(), QStringLiteral("SELECT reqcomment FROM rfqs ORDER BY id DESC LIMIT 1"))
                .rows.value(0)
                .toString(),
            QStringLiteral("Customer remark: \r\nAgain\r\n\r\nQuote no.: ") + frame.QuoteNo() +
                QStringLiteral("\r\nBlue mask as last time"));
  frame.SetProduct(nullptr);
  TIniFile(ConfigIniPath()).EraseSection(QStringLiteral("Defaults"));
}

// Every Get Price offers its quotation to the server. One the server refuses (this server takes
// quotations only from users who may purchase) leaves the prices on screen and the server's reason
// with the user, but no number: none is shown, printed, requested under or put into the cart.
TEST_F(QuoteServerTest, AQuotationTheServerRefusesLeavesNoNumber) {
  const auto countRows = [this] {
    return serverDb(server->DbPath(), QStringLiteral("SELECT id FROM quotations")).rows.size();
  };
  const auto price = [](TfraQuot& frame) {
    Dialogs d;
    frame.btnPrice->click();  // as the user does: errors are told
    return d.messages;
  };
  const QString refusal = QStringLiteral("Your account does not have the right to do this");

  {  // a user without the purchase and office rights
    auto viewer = login(QStringLiteral("viewer"));
    ASSERT_FALSE(viewer->AllowPurchase() || viewer->AllowOffice());
    TdmBrowserZIV browser(*viewer);
    auto board = product(browser, 1);
    TfraQuot frame(nullptr, viewer.get(), &browser);
    frame.Init();
    frame.SetProduct(board.get());
    frame.fGrid->SetDayStr(QStringLiteral("10"));
    frame.fGrid->SetQtyStr(QStringLiteral("10"));
    const int rows = countRows();
    const QStringList told = price(frame);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(refusal)) << told.first().toStdString();
    EXPECT_EQ(countRows(), rows);
    EXPECT_TRUE(frame.fGrid->Quotes().GetQuote(1, 1).Valid);  // the prices are still shown
    EXPECT_TRUE(frame.QuoteNo().isEmpty());
    EXPECT_TRUE(frame.lblQuoteNo->text().isEmpty());
    EXPECT_TRUE(frame.Quote().QuoteNr.isEmpty());
    EXPECT_FALSE(frame.btnPrint->isEnabled());
  }

  // A purchaser whose right the server takes away between two prices: the first quotation's
  // number goes too, since the prices now shown are not the ones stored under it.
  const auto buyer =
      addTestUser(server->DbPath(), 1092, QStringLiteral("buyer"), QStringLiteral("demo"), 0, 0);
  auto access = login(QStringLiteral("buyer"));
  ASSERT_TRUE(access->AllowPurchase());
  TdmBrowserZIV browser(*access);
  auto board = product(browser, 1);
  board->SetAllowOrder(true);
  TfraQuot frame(nullptr, access.get(), &browser);
  QString carted = QStringLiteral("<none>");
  QObject::connect(&frame, &TfraQuot::OnCart, &frame, [&] { carted = frame.QuoteNo(); });
  frame.Init();
  frame.SetProduct(board.get());
  frame.fGrid->SetDayStr(QStringLiteral("10"));
  frame.fGrid->SetQtyStr(QStringLiteral("10"));
  EXPECT_TRUE(price(frame).isEmpty());
  const QString first = frame.QuoteNo();
  ASSERT_FALSE(first.isEmpty());
  EXPECT_EQ(frame.lblQuoteNo->text(), first);
  EXPECT_TRUE(frame.btnPrint->isEnabled());
  const int rows = countRows();

  serverDb(server->DbPath(), QStringLiteral("UPDATE users SET rights = rights & ~? WHERE licenseid = 1092"),
           {1u << 3});
  frame.fGrid->SetQtyStr(QStringLiteral("10,50"));
  const QStringList told = price(frame);
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told.first().contains(refusal)) << told.first().toStdString();
  EXPECT_EQ(countRows(), rows);
  EXPECT_TRUE(frame.QuoteNo().isEmpty());
  EXPECT_TRUE(frame.lblQuoteNo->text().isEmpty());
  EXPECT_TRUE(frame.Quote().QuoteNr.isEmpty());
  EXPECT_FALSE(frame.btnPrint->isEnabled());
  frame.fGrid->SelectCell(1, 2);
  ASSERT_TRUE(frame.btnBasket->isEnabled());
  frame.btnBasket->click();
  EXPECT_TRUE(carted.isEmpty()) << carted.toStdString();
  {
    Dialogs d({QStringLiteral("Call me")});
    frame.btnRFQClick();
  }
  EXPECT_EQ(serverDb(server->DbPath(), QStringLiteral("SELECT reqcomment FROM rfqs ORDER BY id DESC LIMIT 1"))
                .rows.value(0)
                .toString(),
            QStringLiteral("Customer remark: \r\nCall me\r\n\r\n"));
  frame.SetProduct(nullptr);
  TIniFile(ConfigIniPath()).EraseSection(QStringLiteral("Defaults"));
}

// Get Price with no quantity or no lead time ticked prices nothing and says nothing, but stores a
// quotation under a new number, in the customer's crowns at the office's rate (not in the dollars
// an empty quote starts in).
TEST_F(QuoteServerTest, GetPriceWithoutASelectionStoresAQuotationWithoutPrices) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  auto board = product(browser, 1);
  TfraQuot frame(nullptr, access.get(), &browser);
  frame.Init();
  frame.SetProduct(board.get());
  const int before = serverDb(server->DbPath(), QStringLiteral("SELECT id FROM quotations")).rows.size();
  // clang-format off
  const struct { const char* name; const char* days; const char* qtys; } kCases[] = {
      {"Nothing",    "",   ""},
      {"NoLeadTime", "",   "50"},
      {"NoQuantity", "10", ""},
  };
  // clang-format on
  QStringList numbers;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    frame.fGrid->SetDayStr(QString::fromLatin1(c.days));
    frame.fGrid->SetQtyStr(QString::fromLatin1(c.qtys));
    Dialogs d;
    frame.btnPriceClick();
    EXPECT_TRUE(d.messages.isEmpty()) << d.messages.join(u'|').toStdString();
    ASSERT_FALSE(frame.QuoteNo().isEmpty());
    EXPECT_FALSE(numbers.contains(frame.QuoteNo()));
    numbers << frame.QuoteNo();
    EXPECT_EQ(frame.lblQuoteNo->text(), frame.QuoteNo());
    EXPECT_FALSE(frame.btnPrint->isEnabled());
    EXPECT_EQ(frame.fGrid->Quotes().ValidCount(), 0);

    MemTable row = stored(browser, frame.QuoteNo());
    ASSERT_EQ(row.RecordCount(), 1);
    row.First();
    EXPECT_EQ(row.FieldByName(QStringLiteral("ProductID")).AsInteger(), 1);
    EXPECT_EQ(row.FieldByName(QStringLiteral("Prices")).AsString(), QString());
    const QString nvps = row.FieldByName(QStringLiteral("nvps")).AsString();
    EXPECT_EQ(nvp(nvps, QStringLiteral("Days")), QString::fromLatin1(c.days));
    EXPECT_EQ(nvp(nvps, QStringLiteral("Qtys")), QString::fromLatin1(c.qtys));
    EXPECT_EQ(nvp(nvps, QStringLiteral("CurrID")), QStringLiteral("1"));
    EXPECT_EQ(nvp(nvps, QStringLiteral("Currency")), QStringLiteral("NOK"));
    EXPECT_EQ(nvp(nvps, QStringLiteral("Rate")), QStringLiteral("10.6"));
    EXPECT_EQ(nvp(nvps, QStringLiteral("ListID")), QString());
    EXPECT_EQ(nvp(nvps, QStringLiteral("Options")), QStringLiteral("ULCert"));
  }
  EXPECT_EQ(serverDb(server->DbPath(), QStringLiteral("SELECT id FROM quotations")).rows.size(),
            before + 3);
  TIniFile(ConfigIniPath()).EraseSection(QStringLiteral("Defaults"));
}

// Without remembered selections a board (or panel) opens with nothing ticked and asks for a choice;
// the kinds ordered by count tick no quantity, every other kind one piece; all but boards ten days.
TEST_F(QuoteServerTest, AFirstQuotationOpensWithTheDefaultsOfItsKind) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  TIniFile(ConfigIniPath()).EraseSection(QStringLiteral("Defaults"));
  auto board = product(browser, 1);
  auto panel = product(browser, 2);
  ASSERT_TRUE(panel->IsPanel());
  TtrnProduct connector, assembly;
  connector.SetProdTypeID(35);
  assembly.SetProdTypeID(18);
  const struct {
    TtrnProduct* product;
    QString days, qtys;
  } cases[] = {{board.get(), {}, {}},
               {panel.get(), {}, {}},
               {&connector, QStringLiteral("10"), {}},
               {&assembly, QStringLiteral("10"), QStringLiteral("1")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product->ProdTypeID());
    TfraQuot frame(nullptr, access.get(), &browser);
    frame.Init();
    frame.SetProduct(c.product);
    EXPECT_EQ(frame.fGrid->DayStr(), c.days);
    EXPECT_EQ(frame.fGrid->QtyStr(), c.qtys);
  }
  TfraQuot frame(nullptr, access.get(), &browser);
  frame.Init();
  frame.SetProduct(board.get());
  Dialogs d;
  frame.btnPriceClick();
  EXPECT_TRUE(d.messages.isEmpty());  // nothing to price, but a quotation is made
  EXPECT_FALSE(frame.QuoteNo().isEmpty());
  TIniFile(ConfigIniPath()).EraseSection(QStringLiteral("Defaults"));
}

// No cell priced: the breakdown says so, pointing a stored product to an RFQ and any other (a
// copy, a product read from a file) to its sales office, and nothing can be printed. A changed
// order option throws the prices away.
TEST_F(QuoteServerTest, NoPricesToldAndAnOptionChangeClearsThePrices) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  auto board = product(browser, 1);
  TtrnProduct copy(board->GetNVPs());
  copy.SetProdID(0);
  TtrnProduct fromFile(board->GetNVPs());  // a product read from a file carries -1
  fromFile.SetProdID(-1);
  const struct {
    TtrnProduct* product;
    bool rfq;
  } cases[] = {{board.get(), true}, {&copy, false}, {&fromFile, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product->ProdID());
    TfraQuot frame(nullptr, access.get(), &browser);
    frame.Init();
    frame.SetProduct(c.product);
    frame.fGrid->SetQtyStr(QStringLiteral("20"));
    frame.fGrid->SetDayStr(QStringLiteral("2"));
    frame.btnPriceClick();
    ASSERT_EQ(frame.fGrid->Quotes().ValidCount(), 0);
    const QString text = frame.htmlBreakdown->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("No prices found"))) << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("Send RFQ")), c.rfq) << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("please contact your sales office")), !c.rfq);
    EXPECT_FALSE(frame.btnPrint->isEnabled());
    // A purchaser may still put a stored product in the cart.
    EXPECT_EQ(frame.btnBasket->isEnabled(), c.product->ProdID() > 0);
  }
  TfraQuot frame(nullptr, access.get(), &browser);
  frame.Init();
  frame.SetProduct(board.get());
  frame.fGrid->SetQtyStr(QStringLiteral("20"));
  frame.fGrid->SetDayStr(QStringLiteral("5"));
  frame.btnPriceClick();
  frame.fGrid->SelectCell(1, 1);
  ASSERT_TRUE(frame.SelQuote().Valid);
  EXPECT_TRUE(frame.btnPrint->isEnabled());
  ASSERT_TRUE(frame.pnlOptions->isVisibleTo(&frame));
  frame.chkImpCtl->click();
  EXPECT_EQ(frame.fGrid->Quotes().ValidCount(), 0);
  EXPECT_FALSE(frame.SelQuote().Valid);
  EXPECT_TRUE(frame.fGrid->grid->item(1, 1)->text().isEmpty());
  EXPECT_FALSE(frame.btnBasket->isEnabled());
  TIniFile(ConfigIniPath()).EraseSection(QStringLiteral("Defaults"));
}

TEST_F(QuoteServerTest, ModifiedCopyRightsAndCurrencies) {
  // An office user gets the toggle for a board; the copy is priced and stored as product 0.
  auto office = login(QStringLiteral("office"));
  TdmBrowserZIV browser(*office);
  auto board = product(browser, 1);
  TfraQuoteTQ wrapper(nullptr, office.get(), &browser);
  wrapper.Init();
  {  // a product not stored yet, as the panel editor quotes a new panel: nothing of it was modified
    TtrnProduct fresh(board->GetNVPs());
    fresh.SetProdID(0);
    fresh.SetProdNr(QString());
    wrapper.SetProduct(&fresh);
    EXPECT_FALSE(wrapper.QuoteFrame()->lblModified->isVisibleTo(wrapper.QuoteFrame()));
    wrapper.SetProduct(nullptr);
  }
  wrapper.SetProduct(board.get());
  ASSERT_NE(wrapper.AltProduct(), nullptr);
  EXPECT_TRUE(wrapper.pnlButton->isVisibleTo(&wrapper));
  EXPECT_EQ(wrapper.AltProduct()->ProdID(), 0);
  EXPECT_EQ(wrapper.AltProduct()->ProdNr(),
            board->ProdNr() + QStringLiteral(" (modified for quote)"));
  wrapper.QuoteFrame()->fGrid->SetDayStr(QStringLiteral("10"));
  wrapper.QuoteFrame()->fGrid->SetQtyStr(QStringLiteral("10"));
  wrapper.btnModify->click();
  EXPECT_EQ(wrapper.QuoteFrame()->Product(), wrapper.AltProduct());
  EXPECT_TRUE(wrapper.fraProps->isVisibleTo(&wrapper));
  EXPECT_TRUE(wrapper.QuoteFrame()->lblModified->isVisibleTo(wrapper.QuoteFrame()));
  EXPECT_FALSE(wrapper.QuoteFrame()->btnBasket->isVisibleTo(wrapper.QuoteFrame()));
  const float width = board->SizeX();
  wrapper.fraProps->gridSpecsCellEditDone(3, QStringLiteral("120"));  // prices the copy at once
  const QString number = wrapper.QuoteNo();
  ASSERT_FALSE(number.isEmpty());
  MemTable row = stored(browser, number);
  ASSERT_EQ(row.RecordCount(), 1);
  row.First();
  EXPECT_EQ(row.FieldByName(QStringLiteral("ProductID")).AsInteger(), 0);
  EXPECT_TRUE(
      row.FieldByName(QStringLiteral("ProdNVPs")).AsString().contains(QStringLiteral("SizeX=120")));
  EXPECT_FLOAT_EQ(board->SizeX(), width);  // the host's product stays as it was
  wrapper.btnModify->click();
  EXPECT_EQ(wrapper.QuoteFrame()->Product(), board.get());
  EXPECT_FALSE(wrapper.fraProps->isVisibleTo(&wrapper));

  // Another product while the copy is being edited: the button comes up, the editor goes and the
  // new product is quoted. A connector gets no copy, even for an office user.
  wrapper.btnModify->click();
  ASSERT_TRUE(wrapper.btnModify->isChecked());
  auto connector = product(browser, 7);
  wrapper.SetProduct(connector.get());
  EXPECT_FALSE(wrapper.btnModify->isChecked());
  EXPECT_FALSE(wrapper.fraProps->isVisibleTo(&wrapper));
  EXPECT_EQ(wrapper.QuoteFrame()->Product(), connector.get());
  EXPECT_EQ(wrapper.AltProduct(), nullptr);
  EXPECT_FALSE(wrapper.pnlButton->isVisibleTo(&wrapper));

  // A user without rights: the no-purchase note and no toggle.
  auto viewer = login(QStringLiteral("viewer"));
  TdmBrowserZIV viewerBrowser(*viewer);
  auto viewerBoard = product(viewerBrowser, 1);
  TfraQuoteTQ plain(nullptr, viewer.get(), &viewerBrowser);
  plain.SetProduct(viewerBoard.get());
  EXPECT_FALSE(plain.pnlButton->isVisibleTo(&plain));
  EXPECT_TRUE(plain.QuoteFrame()->lblNoPurchase->isVisibleTo(plain.QuoteFrame()));
  EXPECT_FALSE(plain.QuoteFrame()->btnBasket->isVisibleTo(plain.QuoteFrame()));

  // Either right alone is enough for the copy: the free-price right of a customer, or the office
  // right of an office user without the free-price right.
  const auto officeOnly =
      addTestUser(server->DbPath(), 1090, QStringLiteral("officeonly"), QStringLiteral("office"), 0, 1u << 6);
  for (const char* user : {"demo", "officeonly"}) {
    SCOPED_TRACE(user);
    auto a = login(QString::fromLatin1(user));
    ASSERT_NE(a->AllowFreePrice(), a->AllowOffice());
    TdmBrowserZIV b(*a);
    auto p = product(b, 1);
    TfraQuoteTQ w(nullptr, a.get(), &b);
    w.SetProduct(p.get());
    EXPECT_TRUE(w.pnlButton->isVisibleTo(&w));
    EXPECT_NE(w.AltProduct(), nullptr);
  }

  // Pounds from the office record; zloty from the current rates, named zloty.
  // clang-format off
  const struct { const char* user; const char* currency; const char* rate; } kUsers[] = {
      {"gbp", "GBP", "0.79"},
      {"pln", "PLN", "3.9362"},  // 0.37 zloty per crown / 0.094 dollars per crown
  };
  // clang-format on
  for (const auto& u : kUsers) {
    SCOPED_TRACE(u.user);
    auto a = login(QString::fromLatin1(u.user));
    TdmBrowserZIV b(*a);
    auto p = product(b, 1);
    TfraQuot f(nullptr, a.get(), &b);
    f.Init();
    f.SetProduct(p.get());
    f.fGrid->SetDayStr(QStringLiteral("10"));
    f.fGrid->SetQtyStr(QStringLiteral("10"));
    f.btnPriceClick();
    MemTable r = stored(b, f.QuoteNo());
    ASSERT_EQ(r.RecordCount(), 1);
    r.First();
    const QString nvps = r.FieldByName(QStringLiteral("nvps")).AsString();
    EXPECT_EQ(nvp(nvps, QStringLiteral("Currency")), QString::fromLatin1(u.currency));
    EXPECT_EQ(nvp(nvps, QStringLiteral("Rate")), QString::fromLatin1(u.rate));
    EXPECT_EQ(f.fGrid->Quotes().GetQuote(1, 1).CurrencyName(false),
              QString::fromLatin1(u.currency));
  }
}

// A priced cell's breakdown as deep as the user's rights reach: the retail price for a customer,
// the public list's price and one-time price with the advanced-price right, the factory's figures
// for an office user.
TEST_F(QuoteServerTest, EachRightReadsItsOwnBreakdown) {
  const auto advPrice =
      addTestUser(server->DbPath(), 1091, QStringLiteral("advprice"), QStringLiteral("demo"), 1u << 4, 0);
  const struct {
    const char* user;
    bool office, adv;
    const char *shown, *hidden;
  } cases[] = {{"demo", false, false, "Retail price:", "One-time price"},
               {"advprice", false, true, "One-time price", "Factory"},
               {"office", true, true, "Factory board price", "Retail price:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    auto a = login(QString::fromLatin1(c.user));
    ASSERT_EQ(a->AllowOffice(), c.office);
    ASSERT_EQ(a->AllowAdvPrice(), c.adv);
    TdmBrowserZIV b(*a);
    auto p = product(b, 1);
    TfraQuot frame(nullptr, a.get(), &b);
    frame.Init();
    frame.SetProduct(p.get());
    frame.fGrid->SetDayStr(QStringLiteral("10"));
    frame.fGrid->SetQtyStr(QStringLiteral("10"));
    frame.btnPriceClick();
    frame.fGrid->SelectCell(1, 1);
    ASSERT_TRUE(frame.SelQuote().Valid);
    const QString text = frame.htmlBreakdown->toPlainText();
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.shown))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromLatin1(c.hidden))) << text.toStdString();
  }
  TIniFile(ConfigIniPath()).EraseSection(QStringLiteral("Defaults"));
}

// The performance class link opens its page of the online manual.
TEST_F(QuoteServerTest, PerformanceClassLinkOpensItsManualPage) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  TfraQuot frame(nullptr, access.get(), &browser);
  QStringList opened;
  frame.openDocument = [&opened](const QString& url) {
    opened << url;
    return true;
  };
  frame.lblIPCClick();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/info/perfclass"))) << opened[0].toStdString();
}

// With no assembly provider on the server the request for an assembly quotation says so.
// The picture before a provider's flag tells its partner state: an empty ring, a full disc, and a
// disc with a white sheet once the product is shared.
TEST(AssemblyRfqPictures, PartnerStates) {
  const QPalette palette = QApplication::palette();
  const QColor partner = goodTextColour(palette);
  // clang-format off
  const struct { int state; bool disc; QColor centre; } kStates[] = {
      {0, false, Qt::transparent}, {1, true, partner}, {2, true, Qt::white}, {3, true, Qt::white}};
  // clang-format on
  for (const auto& c : kStates) {
    SCOPED_TRACE(c.state);
    const QImage pic = TdlgAssyRFQ::PartnerPicture(c.state, palette).toImage();
    ASSERT_EQ(pic.size(), QSize(16, 16));
    const int mid = 8;
    EXPECT_EQ(pic.pixelColor(mid, mid).alpha(), c.centre.alpha());
    if (c.centre.alpha() > 0) {
      EXPECT_EQ(pic.pixelColor(mid, mid).rgb(), c.centre.rgb());
    }
    EXPECT_GT(pic.pixelColor(2, mid).alpha(), 0);  // the ring or the disc's edge
    if (c.disc) {
      EXPECT_EQ(pic.pixelColor(3, mid).rgb(), partner.rgb());
    } else {
      EXPECT_EQ(pic.pixelColor(4, mid).alpha(), 0);
    }
  }
}

TEST_F(QuoteServerTest, AssemblyRfqWithoutProvidersSaysSo) {
  const QString db = server->DbPath();
  serverDb(db, QStringLiteral("CREATE TABLE suppliers_kept AS SELECT * FROM suppliers"));
  serverDb(db, QStringLiteral("DELETE FROM suppliers"));
  const auto restore = qScopeGuard([db] {
    serverDb(db, QStringLiteral("INSERT INTO suppliers SELECT * FROM suppliers_kept"));
    serverDb(db, QStringLiteral("DROP TABLE suppliers_kept"));
  });
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  TtrnProduct assy;
  assy.SetProdTypeID(18);
  assy.SetProdNr(QStringLiteral("100003"));
  TdlgAssyRFQ dlg(&assy, 3, browser, QDate::currentDate());
  Dialogs d;
  dlg.show();
  QApplication::processEvents();  // the providers load after the show
  EXPECT_EQ(d.messages,
            QStringList{QStringLiteral("There are not yet any participating ZIV providers in your region")});
  EXPECT_TRUE(dlg.Input().Providers.empty());
  EXPECT_FALSE(dlg.btnOK()->isEnabled());
}

TEST_F(QuoteServerTest, SeededStencilTiesAndTheCacheLivesOn) {
  auto access = login(QStringLiteral("office"));  // the maker's stencil
  TdmBrowserZIV browser(*access);
  auto stencil = product(browser, 63);
  ASSERT_TRUE(stencil->IsStencil());
  {
    TfraQuot first(nullptr, access.get(), &browser);
    first.Init();
    first.SetProduct(stencil.get());
  }
  // The first frame is gone; the lists stay for the next.
  ASSERT_GT(PriceLists().Count(), 0);
  const QDateTime loaded = QuotePriceCache::LoadedAt();
  TfraQuot frame(nullptr, access.get(), &browser);
  frame.Init();
  frame.SetProduct(stencil.get());
  EXPECT_EQ(QuotePriceCache::LoadedAt(), loaded);  // within 540 minutes: not fetched again
  frame.fGrid->SetDayStr(QStringLiteral("5"));
  frame.fGrid->SetQtyStr(QStringLiteral("1,2"));
  frame.btnPriceClick();
  const TtrnPriceQuote one = frame.fGrid->Quotes().GetQuote(1, 1);
  ASSERT_TRUE(one.Valid) << one.Remark.toStdString();
  EXPECT_EQ(one.ListNo, 31);  // 31 and 33 give the same total: the lower number keeps it
  EXPECT_EQ(frame.fGrid->Quotes().GetQuote(1, 2).ListNo, 31);

  setClockForTesting([] { return QDateTime::currentDateTime().addSecs(541 * 60); });
  EXPECT_TRUE(QuotePriceCache::Expired());
  EXPECT_TRUE(QuotePriceCache::Ensure(browser));
  setClockForTesting({});

  // Every seeded kind has prices: board, panel, stencil and connector (the office sees them all).
  auto office = login(QStringLiteral("office"));
  TdmBrowserZIV officeBrowser(*office);
  TfraQuot officeFrame(nullptr, office.get(), &officeBrowser);
  officeFrame.Init();
  for (const auto& [id, list] : {std::pair{1, 21}, {2, 21}, {63, 31}, {7, 13}}) {
    SCOPED_TRACE(id);
    auto p = product(officeBrowser, id);
    officeFrame.SetProduct(p.get());
    officeFrame.fGrid->SetDayStr(QStringLiteral("10"));
    officeFrame.fGrid->SetQtyStr(QStringLiteral("10"));
    officeFrame.btnPriceClick();
    const TtrnPriceQuote q = officeFrame.fGrid->Quotes().GetQuote(1, 1);
    EXPECT_TRUE(q.Valid) << q.Remark.toStdString();
    EXPECT_EQ(q.ListNo, list);
  }
}

// A shorter lead time costs more, for the four-layer demo board (the factories' lists) as for the
// same board with two layers, which the quick-turn list takes at both lead times.
TEST_F(QuoteServerTest, FiveWorkingDaysCostMoreThanTen) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  QuotePriceCache::Ensure(browser);
  ASSERT_GT(PriceLists().Count(), 0);
  for (const auto& [layers, fastList, slowList] : {std::tuple{4, 1, 21}, {2, 27, 27}}) {
    SCOPED_TRACE(layers);
    auto board = product(browser, 1);
    board->SetLayers(layers);
    TQuoteEvalInput in;
    in.Days = {5, 10};
    in.Qtys = {10};
    in.CountryID = 47;
    const TtrnPriceQuoteArray a = EvaluateQuotes(PriceLists(), *board, in);
    const TtrnPriceQuote fast = a.GetQuote(1, 1), slow = a.GetQuote(2, 1);
    ASSERT_TRUE(fast.Valid) << fast.Remark.toStdString();
    ASSERT_TRUE(slow.Valid) << slow.Remark.toStdString();
    EXPECT_EQ(fast.ListNo, fastList);
    EXPECT_EQ(slow.ListNo, slowList);
    EXPECT_GT(fast.RetailTotal(), slow.RetailTotal());
  }
}

TEST_F(QuoteServerTest, DefaultsCartEventAndThePanelEditorsPriceCommand) {
  auto access = login(QStringLiteral("demo"));
  ASSERT_EQ(dmAccessZIV, access.get());
  TdmBrowserZIV& browser = dmBrowserZIV();
  auto board = product(browser, 1);
  board->SetAllowOrder(true);
  {
    TfraQuoteTQ wrapper(nullptr, access.get(), &browser);
    wrapper.Init();
    wrapper.SetProduct(board.get());
    TfraQuot& f = *wrapper.QuoteFrame();
    f.fGrid->SetDayStr(QStringLiteral("5,15"));
    f.fGrid->SetQtyStr(QStringLiteral("20"));  // no such item: a free one takes it
    f.btnPriceClick();
    ASSERT_TRUE(f.btnBasket->isVisibleTo(&f));
    QSignalSpy cart(&wrapper, &TfraQuoteTQ::OnCart);
    f.fGrid->SelectCell(2, 1);
    f.btnBasket->click();
    ASSERT_EQ(cart.count(), 1);
    EXPECT_EQ(cart.at(0).at(0).value<QObject*>(), &wrapper);
    EXPECT_TRUE(wrapper.SelQuote().Valid);
    EXPECT_EQ(wrapper.SelQuote().Days, 15);
  }
  // The next frame starts from the selection remembered under [Defaults]; a made one stays.
  TfraQuot next(nullptr, access.get(), &browser);
  next.Init();
  next.SetProduct(board.get());
  EXPECT_EQ(next.fGrid->DayStr(), QStringLiteral("5,15"));
  EXPECT_EQ(next.fGrid->QtyStr(), QStringLiteral("20"));
  next.fGrid->SetDayStr(QStringLiteral("10"));
  auto other = product(browser, 2);
  next.SetProduct(other.get());
  EXPECT_EQ(next.fGrid->DayStr(), QStringLiteral("10"));

  // The program's commands: the panel editor's price command opens the quotation dialog.
  DocumentRegistry registry;
  const PanelQuoteDialog previous = setPanelQuoteDialog({});
  RegisterQuoteCommands(registry);
  ASSERT_EQ(registry.Tools().size(), 1u);
  EXPECT_EQ(registry.Tools()[0].caption, QStringLiteral("Quote from CircuitData file..."));
  ASSERT_TRUE(panelQuoteDialog());
  TtrnProduct* quoted = nullptr;
  other->SetAllowOrder(true);
  TdlgQuoteTQ::SetRunnerForTesting([&](TdlgQuoteTQ* dlg) {
    quoted = dlg->fraQuote->Product();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("QEL file history"));
    // The cart button is there as in the product viewer, but the dialog connects no cart to it:
    // a click leaves the dialog open and reaches no one.
    dlg->show();
    TfraQuot& q = *dlg->fraQuote;
    q.fGrid->SetDayStr(QStringLiteral("15"));
    q.fGrid->SetQtyStr(QStringLiteral("20"));
    q.btnPriceClick();
    q.fGrid->SelectCell(1, 1);
    EXPECT_TRUE(q.SelQuote().Valid);
    EXPECT_TRUE(q.btnBasket->isVisible());
    EXPECT_TRUE(q.btnBasket->isEnabled());
    EXPECT_FALSE(q.lblShared->isVisible());
    QSignalSpy clicked(q.btnBasket, &QPushButton::clicked);
    q.btnBasket->click();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), 0);
    return 0;
  });
  panelQuoteDialog()(*other);
  EXPECT_EQ(quoted, other.get());
  TdlgQuoteTQ::SetRunnerForTesting({});
  setPanelQuoteDialog(previous);
}

TEST_F(QuoteServerTest, ProductViewerQuotationSheet) {
  auto access = login(QStringLiteral("demo"));
  ASSERT_EQ(dmAccessZIV, access.get());
  ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
  ProductBackend* previousBackend = setProductBackend(&products);
  const TfrmProdVwr::QuoteTabHook previousHook = TfrmProdVwr::SetQuoteTabHook(NewProductQuoteTab);
  {
    TfrmProdVwr w;
    w.SetProdNr(QStringLiteral("100001"));
    ASSERT_NE(w.tabQuote, nullptr);
    EXPECT_EQ(w.pag->tabText(w.pag->indexOf(w.tabQuote)), QStringLiteral("Quotation"));
    auto* frame = w.tabQuote->findChild<TfraQuoteTQ*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Product(), nullptr);  // nothing fetched while the sheet is not shown
    w.show();
    // The sheet loads after its show: a server call's wait inside it ran deferred deletions of
    // widgets being shown.
    QPointer<QWidget> dropped = new QWidget(&w);
    dropped->deleteLater();
    w.pag->setCurrentWidget(w.tabQuote);
    EXPECT_TRUE(dropped) << "an event loop ran while the sheet was being shown";
    EXPECT_EQ(frame->Product(), nullptr);
    QApplication::processEvents();
    ASSERT_NE(frame->Product(), nullptr);
    EXPECT_EQ(frame->Product()->ProdNr(), QStringLiteral("100001"));
    EXPECT_EQ(frame->QuoteFrame()->OfficeRec().Panel, 25.0f);  // the office was loaded
    frame->QuoteFrame()->fGrid->SetDayStr(QStringLiteral("10"));
    frame->QuoteFrame()->fGrid->SetQtyStr(QStringLiteral("10"));
    frame->QuoteFrame()->btnPrice->click();
    EXPECT_TRUE(frame->SelQuote().Valid);
    EXPECT_FALSE(frame->QuoteNo().isEmpty());
  }
  TfrmProdVwr::SetQuoteTabHook(previousHook);
  setProductBackend(previousBackend);
}

// The price calculator under the panel optimizer puts its total into the quotation: the sheet
// comes to the front, loads on its first show and then takes the price.
TEST_F(QuoteServerTest, TheViewersPriceCalculatorInsertsItsPriceInTheQuoteGrid) {
  auto access = login(QStringLiteral("demo"));
  ASSERT_EQ(dmAccessZIV, access.get());
  ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
  ProductBackend* previousBackend = setProductBackend(&products);
  const TfrmProdVwr::QuoteTabHook previousHook = TfrmProdVwr::SetQuoteTabHook(NewProductQuoteTab);
  const auto restore = qScopeGuard([&] {
    TfrmProdVwr::SetQuoteTabHook(previousHook);
    setProductBackend(previousBackend);
    TIniFile(ConfigIniPath()).EraseSection(QStringLiteral("Defaults"));
  });
  {  // the selection remembered from an earlier quotation
    TIniFile ini(ConfigIniPath());
    ini.WriteString(QStringLiteral("Defaults"), QStringLiteral("Days"), QStringLiteral("5,10"));
    ini.WriteString(QStringLiteral("Defaults"), QStringLiteral("Qtys"), QStringLiteral("5,10,25,50"));
  }

  TfrmProdVwr w;
  w.SetProdNr(QStringLiteral("100001"));
  ASSERT_TRUE(w.fraCalc && w.tabQuote);
  w.show();
  w.pag->setCurrentWidget(w.tabPanel);
  EXPECT_TRUE(w.fraCalc->btnExport->isVisibleTo(&w));
  w.fraOptimal->pages->setCurrentIndex(0);
  w.fraOptimal->eltProto->setCurrentItem(w.fraOptimal->eltProto->topLevelItem(0));
  const int32_t panels = w.fraOptimal->SelPnlQty();
  ASSERT_GT(panels, 0);
  // Only the panels cost: 100 each.
  for (QDoubleSpinBox* unit : {w.fraCalc->edtPriceArea, w.fraCalc->edtPriceFilm,
                               w.fraCalc->edtPriceScreen, w.fraCalc->edtPriceBrd})
    unit->setValue(0);
  w.fraCalc->edtPricePnl->setValue(100);
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const auto money = [&us](double v) { return us.toString(v, 'f', 2); };

  auto* frame = w.tabQuote->findChild<TfraQuoteTQ*>();
  ASSERT_NE(frame, nullptr);
  QTableWidget* grid = frame->QuoteFrame()->fGrid->grid;
  {
    Dialogs d;
    w.fraCalc->btnExport->click();
    EXPECT_EQ(w.pag->currentWidget(), w.tabQuote);
    QApplication::processEvents();  // the sheet's first load
    ASSERT_NE(frame->Product(), nullptr);
    EXPECT_EQ(frame->QuoteFrame()->fGrid->DayStr(), QStringLiteral("5,10"));
    EXPECT_EQ(grid->item(1, 1)->text(), money(panels * 100.0));
    EXPECT_TRUE(d.messages.isEmpty()) << d.messages.join(u'|').toStdString();
  }
  // Priced, a chosen cell; back to the calculator with another panel count.
  frame->QuoteFrame()->btnPriceClick();
  ASSERT_GT(frame->QuoteFrame()->fGrid->Quotes().ValidCount(), 0);
  frame->QuoteFrame()->fGrid->SelectCell(2, 3);
  const QString firstCell = grid->item(1, 1)->text();
  w.pag->setCurrentWidget(w.tabPanel);
  w.fraCalc->spinPnls->setValue(12);
  {
    Dialogs d;
    w.fraCalc->btnExport->click();
    EXPECT_EQ(w.pag->currentWidget(), w.tabQuote);
    EXPECT_EQ(grid->item(3, 2)->text(), money(1200));
    EXPECT_EQ(grid->item(1, 1)->text(), firstCell);
    EXPECT_TRUE(d.messages.isEmpty());
  }
  // No lead time ticked: no cell can take the price, and the user is told.
  frame->QuoteFrame()->fGrid->SetDayStr(QString());
  {
    Dialogs d;
    w.fraCalc->btnExport->click();
    EXPECT_EQ(d.messages,
              QStringList{QStringLiteral("Please select one or more desired lead times")});
    for (int r = 1; r < grid->rowCount(); ++r)
      for (int c = 1; c < grid->columnCount(); ++c) EXPECT_EQ(grid->item(r, c)->text(), QString());
  }
}

// Without a quotation sheet that takes it the price has nowhere to go: no button.
TEST_F(QuoteServerTest, WithoutAQuotationSheetTheCalculatorOffersNoExport) {
  auto access = login(QStringLiteral("demo"));
  ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
  ProductBackend* previousBackend = setProductBackend(&products);
  const TfrmProdVwr::QuoteTabHook previousHook = TfrmProdVwr::SetQuoteTabHook({});
  const auto restore = qScopeGuard([&] {
    TfrmProdVwr::SetQuoteTabHook(previousHook);
    setProductBackend(previousBackend);
  });
  // clang-format off
  const struct { const char* name; TfrmProdVwr::QuoteTabHook hook; } kCases[] = {
      {"NoHook",        {}},
      {"NotAPriceTaker", [](const TtrnProduct&, QWidget* parent) { return new QWidget(parent); }},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TfrmProdVwr::SetQuoteTabHook(c.hook);
    TfrmProdVwr w;
    w.SetProdNr(QStringLiteral("100001"));
    ASSERT_NE(w.fraCalc, nullptr);
    w.show();
    w.pag->setCurrentWidget(w.tabPanel);
    EXPECT_FALSE(w.fraCalc->btnExport->isVisibleTo(&w));
  }
}

TEST_F(QuoteServerTest, QuoteDialogOfACircuitDataPackage) {
  auto access = login(QStringLiteral("demo"));
  ASSERT_EQ(dmAccessZIV, access.get());
  QTemporaryDir dir;
  const QString bad = dir.filePath(QStringLiteral("broken.cdjson"));
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{ not json");
  f.close();
  int shown = 0;
  TdlgQuoteTQ::SetRunnerForTesting([&](TdlgQuoteTQ*) { return ++shown; });
  {
    Dialogs d;
    EXPECT_FALSE(QuoteFromCircuitDataFile(bad));
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_TRUE(d.messages[0].startsWith(QStringLiteral("could not read broken.cdjson: ")))
        << d.messages[0].toStdString();
  }
  EXPECT_EQ(shown, 0);

  // A package of the seeded board is quoted in the dialog.
  TdmBrowserZIV& browser = dmBrowserZIV();
  auto board = product(browser, 1);
  const QString good = dir.filePath(QStringLiteral("board.cdjson"));
  QFile g(good);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write(TCircuitData::Create(*board, nullptr).WriteJSON().toUtf8());
  g.close();
  QString quotedNr;
  TdlgQuoteTQ::SetRunnerForTesting([&](TdlgQuoteTQ* dlg) {
    TfraQuot* f = dlg->fraQuote;
    EXPECT_EQ(f->OfficeRec().Panel, 25.0f);  // loaded before showing: the show calls no server
    QPointer<QWidget> dropped = new QWidget(dlg);
    dropped->deleteLater();
    dlg->show();
    EXPECT_TRUE(dropped) << "an event loop ran while the dialog was being shown";
    EXPECT_TRUE(f->Product() && f->Product()->IsBoard());
    f->fGrid->SetDayStr(QStringLiteral("10"));
    f->fGrid->SetQtyStr(QStringLiteral("10"));
    f->btnPriceClick();
    EXPECT_TRUE(f->fGrid->Quotes().GetQuote(1, 1).Valid)
        << f->fGrid->Quotes().GetQuote(1, 1).Remark.toStdString();
    quotedNr = f->QuoteNo();
    // The package's product is no product of the server's: a request for quotation cannot name
    // it, and the user reads the program's answer, not the server's "Product -1 not found".
    EXPECT_LE(f->Product()->ProdID(), 0);
    f->btnRFQClick();
    return ++shown;
  });
  const int requests = serverDb(server->DbPath(), QStringLiteral("SELECT id FROM rfqs")).rows.size();
  {
    Dialogs d({QStringLiteral("Please call")});
    EXPECT_TRUE(QuoteFromCircuitDataFile(good));
    EXPECT_EQ(d.messages, QStringList{QStringLiteral("Unable to generate RFQ")});
  }
  EXPECT_EQ(serverDb(server->DbPath(), QStringLiteral("SELECT id FROM rfqs")).rows.size(), requests);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(quotedNr.isEmpty());
  TdlgQuoteTQ::SetRunnerForTesting({});
}

// A stored product that may not be ordered (shared for quotations only) shows the note and its
// hint to a purchaser instead of the cart button.
TEST_F(QuoteServerTest, AProductSharedForQuotesOnlyOffersNoCart) {
  auto access = login(QStringLiteral("demo"));
  ASSERT_TRUE(access->AllowPurchase());
  TdmBrowserZIV browser(*access);
  auto board = product(browser, 1);
  TfraQuot frame(nullptr, access.get(), &browser);
  frame.Init();
  for (const bool allowOrder : {true, false}) {
    SCOPED_TRACE(allowOrder);
    TtrnProduct p(board->GetNVPs());
    p.SetProdID(1);
    p.SetAllowOrder(allowOrder);
    frame.SetProduct(&p);
    EXPECT_EQ(frame.btnBasket->isVisibleTo(&frame), allowOrder);
    EXPECT_EQ(frame.lblShared->isVisibleTo(&frame), !allowOrder);
    EXPECT_EQ(frame.toolTip().startsWith(QStringLiteral("Note: Your partner has only shared this product")),
              !allowOrder);
    frame.SetProduct(nullptr);
  }
}

TEST_F(QuoteServerTest, OrderOptionsShowTheStricterClassAndGoIntoTheProduct) {
  auto access = login(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  auto board = product(browser, 1);
  TfraQuot frame(nullptr, access.get(), &browser);
  frame.Init();
  // The product's class and the user's preferred one: the stricter shows, in the order 2, 2+, 3.
  // clang-format off
  const struct { int32_t product; int32_t preferred; const char* shown; } cases[] = {
      {2, 1, "2"},  {2, 2, "2"}, {2, 3, "3"}, {2, 4, "2+"},
      {3, 2, "3"},  {3, 4, "3"},
      {4, 2, "2+"}, {4, 3, "3"},
      {0, 3, "3"},  // no class of its own: the preferred one
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.product << " preferred " << c.preferred);
    TIniFile(ConfigIniPath())
        .WriteInteger(QStringLiteral("Order"), QStringLiteral("IPCClass"), c.preferred);
    TtrnProduct p(board->GetNVPs());
    p.SetProdID(1);
    p.SetIPCClass(c.product);
    frame.SetProduct(&p);
    EXPECT_EQ(frame.cbIPC->currentText(), QString::fromLatin1(c.shown));
    frame.SetProduct(nullptr);
  }
  TIniFile(ConfigIniPath()).EraseSection(QStringLiteral("Order"));

  // What the user sets goes into the product with the next "Get Price", not before.
  board->SetIPCClass(2);
  board->SetULCert(false);
  frame.SetProduct(board.get());
  frame.fGrid->SetDayStr(QStringLiteral("10"));
  frame.fGrid->SetQtyStr(QStringLiteral("10"));
  frame.cbIPC->setCurrentIndex(2);  // "2+"
  frame.chkULCert->setChecked(false);
  EXPECT_EQ(board->IPCClass(), 2);
  frame.btnPriceClick();
  EXPECT_EQ(board->IPCClass(), 4);
  EXPECT_FALSE(board->ULCert());
  frame.SetProduct(nullptr);

  // Without a preference UL certification is ticked; "No X-out in panel" is a panel's option only.
  // Each option goes into the product with "Get Price": for an assembly the function test and
  // the exclusion of the boards' cost.
  auto panel = product(browser, 2);
  TtrnProduct assy(board->GetNVPs());
  assy.SetProdTypeID(18);
  assy.SetEltest(false);
  assy.SetProtectFrame(false);
  const struct {
    TtrnProduct* product;
    bool xOutEnabled;
  } kinds[] = {{board.get(), false}, {panel.get(), true}, {&assy, true}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.product->ProdTypeID());
    k.product->SetULCert(false);
    k.product->SetImpCtl(false);
    k.product->SetNoXOut(false);
    frame.SetProduct(k.product);
    ASSERT_TRUE(frame.pnlOptions->isVisibleTo(&frame));
    EXPECT_TRUE(frame.chkULCert->isChecked());
    EXPECT_EQ(frame.chkNoXOut->isEnabled(), k.xOutEnabled);
    frame.fGrid->SetDayStr(QStringLiteral("10"));
    frame.fGrid->SetQtyStr(QStringLiteral("10"));
    frame.chkImpCtl->setChecked(true);
    frame.chkNoXOut->setChecked(true);
    frame.btnPriceClick();
    EXPECT_TRUE(k.product->ULCert());
    if (k.product == &assy) {
      EXPECT_TRUE(assy.Eltest());
      EXPECT_TRUE(assy.ProtectFrame());
      EXPECT_FALSE(assy.ImpCtl());
    } else {
      EXPECT_TRUE(k.product->ImpCtl());
      EXPECT_EQ(k.product->NoXOut(), k.xOutEnabled);
    }
    frame.SetProduct(nullptr);
  }
  TIniFile(ConfigIniPath()).EraseSection(QStringLiteral("Defaults"));
}

// A cell whose price sheet cannot be worked out (its factory amounts add up beyond what an amount
// holds) is told to the user when selected; nothing leaves the grid's signal, and the sheet of the
// cell before does not stay on screen.
TEST_F(QuoteServerTest, ACellWhosePriceSheetFailsIsToldNotThrown) {
  auto office = login(QStringLiteral("office"));
  TdmBrowserZIV browser(*office);
  auto board = product(browser, 1);
  TfraQuot frame(nullptr, office.get(), &browser);
  frame.Init();
  frame.SetProduct(board.get());
  frame.fGrid->SetDayStr(QStringLiteral("10"));
  frame.fGrid->SetQtyStr(QStringLiteral("10,20"));
  TtrnPriceQuoteArray a;
  a.Clear();
  for (int row : {0, 1}) {
    TtrnPriceQuote& q = a.fQuotes[0][row];
    q.Valid = true;
    q.ListNo = -1;
    q.Qty = 10 * (row + 1);
    q.Days = 10;
    q.RBase = Amount::fromValue(1000);
  }
  a.fQuotes[0][1].FBase = Amount::fromValue(6e14);
  a.fQuotes[0][1].FStart = Amount::fromValue(6e14);
  frame.fGrid->SetQuotes(a);
  {
    Dialogs d;
    frame.fGrid->SelectCell(1, 1);
    EXPECT_TRUE(d.messages.isEmpty()) << d.messages.join(u'|').toStdString();
  }
  ASSERT_FALSE(frame.htmlBreakdown->toPlainText().isEmpty());
  Dialogs d;
  EXPECT_NO_THROW(frame.fGrid->SelectCell(1, 2));
  ASSERT_FALSE(d.messages.isEmpty());
  EXPECT_EQ(d.messages.first(), QStringLiteral("Integer overflow"));
  EXPECT_TRUE(frame.htmlBreakdown->toPlainText().isEmpty());
  EXPECT_FALSE(frame.btnBasket->isEnabled());
  frame.SetProduct(nullptr);
}
