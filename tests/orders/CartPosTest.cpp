#include "orders/CartPos.h"
#include "pricing/trnPriceList.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

Amount units(double v) { return Amount::fromValue(v); }

const QDate kMonday(2026, 3, 2);
const QDate kTuesday(2026, 3, 3);

TCartPos pos(int32_t type, double rbase, double ship = 0, int32_t site = 1, QDate due = kMonday) {
  TCartPos p;
  p.ProductType = type;
  p.Qty = 1;
  p.Days = 5;
  p.RBase = units(rbase);
  p.QuotedShip = p.Ship = units(ship);
  p.SiteId = site;
  p.Due = due;
  return p;
}

TCartPos board(double rbase, double ship = 0, int32_t site = 1, QDate due = kMonday) {
  TCartPos p = pos(1, rbase, ship, site, due);
  p.IsBoard = true;
  return p;
}

TCartPos shenzhenBoard(int32_t site = 1, QDate due = kMonday) {
  TCartPos p = board(1000, 0, site, due);
  p.IsShenzhen = true;
  p.ProductType = 2;  // a panel: outside the freight groups of types 1 and 25
  return p;
}

TCartPos stencil(int32_t qty, int32_t days, double rbase, double ship) {
  TCartPos p = pos(40, rbase, ship);
  p.IsStencil = true;
  p.Qty = qty;
  p.Days = days;
  return p;
}

std::vector<Amount> discounts(const std::vector<TCartPos>& cart) {
  std::vector<Amount> d;
  for (const TCartPos& p : cart) d.push_back(p.DiscountCart);
  return d;
}

std::vector<Amount> adjusts(const std::vector<TCartPos>& cart) {
  std::vector<Amount> d;
  for (const TCartPos& p : cart) d.push_back(p.ShipAdjust);
  return d;
}

}  // namespace

TEST(RepriceSmallOrder, FreightBelowTheLimitOnTheFirstPosition) {
  const Amount z;
  // clang-format off
  const struct { const char* name; std::vector<double> prices; int32_t curr; std::vector<Amount> expected; } cases[] = {
      {"Nok1199",       {600, 599},  1, {units(400), z}},
      {"Nok1200",       {600, 600},  1, {z, z}},
      {"TotalZero",     {0},         1, {z}},
      {"Empty",         {},          1, {}},
      {"Gbp119",        {119},       4, {units(40)}},
      {"Gbp120",        {120},       4, {z}},
      {"NoTableCurr9",  {10},        9, {z}},  // no table entry: skipped and logged, not guessed
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TCartPos> cart;
    for (double v : c.prices) cart.push_back(pos(36, v));
    Reprice(cart, c.curr, 1.0f);
    EXPECT_EQ(adjusts(cart), c.expected);
  }
}

TEST(RepriceRebates, FreightRebateForBoardsShippingTogether) {
  const Amount z;
  // clang-format off
  const struct { const char* name; std::vector<TCartPos> cart; std::vector<Amount> expected; } cases[] = {
      {"TwoSameSiteAndDate",  {board(900, 250), board(900, 250)},               {z, units(250)}},
      {"CappedAt300Nok",      {board(900, 500), board(900, 500)},               {z, units(300)}},
      {"OtherDate",           {board(900, 250), board(900, 250, 1, kTuesday)},  {z, z}},
      {"OtherSite",           {board(900, 250), board(900, 250, 2)},            {z, z}},
      {"ThreeBoards",         {board(900, 100), board(900, 120), board(900, 130)}, {z, units(120), units(130)}},
      {"MechanicalPartJoins", {board(900, 100), pos(25, 50, 80)},               {z, units(80)}},
      {"SinglePosition",      {board(900, 250)},                                {z}},
  };
  // clang-format on
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    Reprice(c.cart, 1, 1.0f);
    EXPECT_EQ(discounts(c.cart), c.expected);
  }
}

TEST(RepriceRebates, FeeRebateForEveryPositionButTheFirstBoard) {
  std::vector<TCartPos> cart = {pos(36, 500), board(900), board(900, 0, 2), pos(36, 500)};
  const double fees[] = {50, 60, 250, 70};
  for (size_t i = 0; i < cart.size(); ++i) cart[i].Tarnis = units(fees[i]);
  Reprice(cart, 1, 1.0f);
  // The first board keeps its fee, the others are refunded up to 200 NOK, the last one included.
  EXPECT_EQ(discounts(cart), (std::vector<Amount>{units(50), Amount(), units(200), units(70)}));

  std::vector<TCartPos> noBoard = {pos(36, 500), pos(36, 500)};
  noBoard[1].Tarnis = units(50);
  Reprice(noBoard, 1, 1.0f);
  EXPECT_EQ(noBoard[1].DiscountCart, Amount());
}

TEST(RepriceRebates, ShenzhenCombinationDiscounts) {
  const Amount z;
  // clang-format off
  const struct { const char* name; std::vector<TCartPos> cart; std::vector<Amount> expected; } cases[] = {
      {"DepanelFixtureHalf",   {shenzhenBoard(), pos(26, 1000)},                    {z, units(500)}},
      {"ConnectorForty",       {shenzhenBoard(), pos(35, 1000)},                    {z, units(400)}},
      // 0.02 x 2 boards of that date, from the first board only; single-precision factor.
      {"MechanicalTwoBoards",  {shenzhenBoard(), shenzhenBoard(), pos(25, 1000)}, {z, z, units(40)}},
      {"TestAccessoryForty",   {shenzhenBoard(), pos(34, 1000)},                    {z, units(400)}},
      {"Type33OneBoard",       {shenzhenBoard(), pos(33, 1000)},                    {z, units(20)}},
      {"Type36OneBoard",       {shenzhenBoard(), pos(36, 1000)},                    {z, units(20)}},
      {"OtherSite",            {shenzhenBoard(1), pos(26, 1000, 0, 2)},             {z, z}},
      {"OtherDate",            {shenzhenBoard(), pos(26, 1000, 0, 1, kTuesday)},    {z, z}},
      {"NotShenzhen",          {board(1000), pos(26, 1000)},                        {z, z}},
      {"FixtureBeforeBoard",   {pos(26, 1000), shenzhenBoard()},                    {z, z}},
  };
  // clang-format on
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    Reprice(c.cart, 1, 1.0f);
    EXPECT_EQ(discounts(c.cart), c.expected);
  }
}

TEST(RepriceStencil, MinimumPriceAndFreightWithoutBoards) {
  // Below 70 % of 2 x 1200 NOK at 3 days: raised to exactly 2 x 1200.
  std::vector<TCartPos> cart = {stencil(2, 3, 1000, 150)};
  Reprice(cart, 1, 1.0f);
  EXPECT_EQ(cart[0].Ship, Amount());
  EXPECT_EQ(cart[0].OrderLinePrice() + cart[0].ShipAdjust, units(2400));

  // At 5 days it is the first stencil instead: the larger of 400 and its own freight.
  for (double ship : {150.0, 650.0}) {
    SCOPED_TRACE(ship);
    cart = {stencil(2, 5, 1000, ship)};
    Reprice(cart, 1, 1.0f);
    EXPECT_EQ(cart[0].ShipAdjust, units(std::max(400.0, ship)));
  }

  // Up to 4000 NOK the freight surcharge, above none.
  for (const auto& [rbase, adjust] : {std::pair{4000.0, 400.0}, {4100.0, 0.0}}) {
    SCOPED_TRACE(rbase);
    cart = {stencil(2, 5, rbase, 150)};
    Reprice(cart, 1, 1.0f);
    EXPECT_EQ(cart[0].ShipAdjust, units(adjust));
  }
  // In euros the 4000 are NOK still: at 10 NOK to the euro a cart of 400 EUR takes the 45 EUR
  // freight, one of 410 EUR none.
  for (const auto& [rbase, adjust] : {std::pair{400.0, 45.0}, {410.0, 0.0}}) {
    SCOPED_TRACE(rbase);
    cart = {stencil(2, 5, rbase, 20)};
    Reprice(cart, 5, 10.0f);
    EXPECT_EQ(cart[0].ShipAdjust, units(adjust));
  }

  // With a Shenzhen board neither surcharge, the stencil's freight is still dropped; a board from
  // elsewhere only stops the freight surcharge, the price minimum still applies.
  cart = {shenzhenBoard(), stencil(2, 3, 100, 150)};
  Reprice(cart, 1, 1.0f);
  EXPECT_EQ(adjusts(cart), (std::vector<Amount>{Amount(), Amount()}));
  EXPECT_EQ(cart[1].Ship, Amount());
  cart = {board(500), stencil(2, 5, 100, 150)};
  Reprice(cart, 1, 1.0f);
  EXPECT_EQ(adjusts(cart), (std::vector<Amount>{Amount(), Amount()}));
  cart = {board(500), stencil(2, 3, 100, 150)};
  Reprice(cart, 1, 1.0f);
  EXPECT_EQ(cart[1].ShipAdjust, units(2300));
}

TEST(RepriceStencil, RepricingTwiceGivesTheSameCart) {
  std::vector<TCartPos> cart = {stencil(1, 5, 300, 650), pos(36, 100), stencil(1, 3, 200, 100)};
  cart[1].Tarnis = units(30);
  Reprice(cart, 1, 1.0f);
  const std::vector<Amount> firstDiscounts = discounts(cart), firstAdjusts = adjusts(cart);
  EXPECT_EQ(cart[0].ShipAdjust, units(650));  // the quoted freight, not yet lost
  Reprice(cart, 1, 1.0f);
  EXPECT_EQ(discounts(cart), firstDiscounts);
  EXPECT_EQ(adjusts(cart), firstAdjusts);
}

// A site is a Shenzhen site when one of the user's lists numbered 1 to 99 prices there and its
// number is among the Shenzhen lists the server names.
TEST(CartShenzhenSite, AListOfTheSiteAmongTheShenzhenLists) {
  TtrnPriceLists lists;
  for (const auto& [no, site] : {std::pair{5, 3}, {9, 6}, {7, 4}, {120, 5}})
    lists.Put(std::make_unique<TtrnPriceList>(
        QStringLiteral("<TarnisPriceList id=\"%1\" no=\"%2\" sid=\"%3\" >\r\n</TarnisPriceList>\r\n")
            .arg(1000 + no)
            .arg(no)
            .arg(site)));
  const QStringList shenzhen{QStringLiteral("7"), QStringLiteral("120"), QStringLiteral("11")};
  EXPECT_TRUE(IsShenzhenSite(lists, 4, shenzhen));
  EXPECT_FALSE(IsShenzhenSite(lists, 3, shenzhen));  // its list is no Shenzhen list
  EXPECT_FALSE(IsShenzhenSite(lists, 6, shenzhen));
  EXPECT_FALSE(IsShenzhenSite(lists, 5, shenzhen));  // list 120 lies beyond the lists searched
  EXPECT_FALSE(IsShenzhenSite(lists, 4, {}));
}

TEST(CartRate, ZeroOrNoNumberCountsAsOne) {
  EXPECT_EQ(CartRate(0, 1), 1.0f);
  EXPECT_EQ(CartRate(std::nan(""), 1), 1.0f);
  EXPECT_EQ(CartRate(8.5, 1), 8.5f);
}

namespace {

CartOrderContext orderContext() {
  CartOrderContext c;
  c.Now = 1'780'000'000;
  c.SalesOfficeId = 3;
  c.MyAddrID = 10;
  c.MyAttID = 11;
  c.ShipAddrID = 20;
  c.ShipAttID = 21;
  c.InvAddrID = 30;
  c.InvAttID = 31;
  c.Requisition = QStringLiteral("PO 7");
  c.RCurrID = 1;
  c.FCurrID = 6;
  c.RRate = 2.0f;
  c.FRate = 1.0f;
  c.NokRate = 0.5f;
  return c;
}

struct Line {
  int32_t event;
  int32_t descrId;
  const char* descr;
  int32_t amount;
  double local;
  double cost;
};

void expectLines(const TEMSPosition& pos, const std::vector<Line>& expected) {
  ASSERT_EQ(pos.PositionLines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const TEMSPositionLine& l = pos.PositionLines[i];
    EXPECT_EQ(l.EventTypeId, expected[i].event);
    EXPECT_EQ(l.DescriptionId, expected[i].descrId);
    EXPECT_EQ(l.Description, QString::fromUtf8(expected[i].descr));
    EXPECT_EQ(l.Amount, expected[i].amount);
    EXPECT_EQ(l.LocalPrice, units(expected[i].local).units());
    EXPECT_EQ(l.CostPrice, units(expected[i].cost).units());
    EXPECT_EQ(l.LinkId, 1);
    EXPECT_EQ(l.OfficeCurrencyId, 1);
    EXPECT_EQ(l.CostCurrencyId, 6);
    EXPECT_EQ(l.NOKRate, 0.5f);
    EXPECT_EQ(l.DateOfEvent, 1'780'000'000);
  }
}

}  // namespace

TEST(OrderLines, EveryLineKindWithWholeUnitsHalvesToEven) {
  TCartPos p = board(1000.5, 2.5);  // order line 1002.5 + 1.5 fee = 1004.5 -> 1004
  p.Tarnis = units(1.5);
  p.Descr = QStringLiteral("CARD");
  p.DescrID = 7;
  p.Qty = 10;
  p.Days = 4;
  p.FBase = units(100.25);  // x 2 = 200.5 -> 200
  p.FStart = units(1.75);   // x 2 = 3.5 -> 4
  p.RStart = units(150);
  p.Stepping = units(40);  // tooling 110
  p.DiscountQuote = units(3.5);
  p.ShipAdjust = units(12.5);
  p.QuoteNo = QStringLiteral("20260301-0007");
  p.Options = QStringLiteral("X=1");
  p.ProductId = 77;
  p.SiteId = 4;
  const TEMSOrder order = BuildCartOrder({p}, orderContext());
  EXPECT_EQ(order.InternOrderNumber, 0);
  EXPECT_EQ(order.ExchangerateId, 1);
  EXPECT_EQ(order.SalesOfficeId, 3);
  EXPECT_EQ(order.OrderByAttId, 11);
  EXPECT_EQ(order.CustomerOrderNumber, QStringLiteral("PO 7"));
  ASSERT_EQ(order.Positions.size(), 1u);
  const TEMSPosition& pos = order.Positions[0];
  EXPECT_EQ(pos.PositionNo, 1);
  EXPECT_EQ(pos.DeliveryAttId, 21);
  EXPECT_EQ(pos.InvoiceAddrId, 30);
  EXPECT_EQ(pos.ShippingMethodId, 11);
  EXPECT_EQ(pos.ProductionSiteId, -4);
  EXPECT_EQ(pos.QuotationHours, 96);
  EXPECT_EQ(pos.QuotationNumber, p.QuoteNo);
  EXPECT_EQ(pos.AtCustomerDate, QDateTime(kMonday, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch());
  // clang-format off
  expectLines(pos, {
      {2000, 7,    "CARD",           10, 1004,  200},
      {2005, 188,  "Panel Stepping",  0,   40,    0},
      {2005, 6279, "Tooling charge",  0,  110,    4},
      {2005, 33,   "Freight",         0,   12,    0},
      {2006, 33,   "Freight",         0,    0,    5},
      {2005, 198,  "Discount",        0,   -4,    0},  // -3.5 -> -4
  });
  // clang-format on
}

TEST(OrderLines, ToolingOnlyAtFactoryAndStencilWithoutFreightCost) {
  TCartPos p = board(500);
  p.Descr = QStringLiteral("CARD");
  p.RStart = p.Stepping = units(60);  // the whole one-time cost is stepping
  p.FStart = units(20);
  TCartPos s = stencil(1, 3, 100, 150);
  s.Descr = QStringLiteral("STENCIL");
  s.DescrID = 9;
  std::vector<TCartPos> cart = {s};
  Reprice(cart, 1, 1.0f);
  cart.insert(cart.begin(), p);
  const TEMSOrder order = BuildCartOrder(cart, orderContext());
  ASSERT_EQ(order.Positions.size(), 2u);
  EXPECT_EQ(order.Positions[1].PositionNo, 2);
  // clang-format off
  expectLines(order.Positions[0], {
      {2000, 0,    "CARD",           1, 500, 0},
      {2005, 188,  "Panel Stepping", 0,  60, 0},
      {2006, 6279, "Tooling charge", 0,   0, 40},
  });
  expectLines(order.Positions[1], {
      {2000, 9,   "STENCIL", 1, 100, 0},
      {2005, 203, "Shipping and handling, stencil without PCBs", 0, 1100, 0},
  });
  // clang-format on
}

// The cart charges what the order's lines charge: each line in whole units, halves to even, the
// position's total their sum (100.50 + 20.50 is 100 + 20 = 120, not 121), and the cart's total
// the sum of the positions'.
TEST(CartTotals, ThePositionsLinesRoundedOneByOneAddUpToItsTotal) {
  // clang-format off
  const struct {
    const char* name;
    double rbase, rstart, stepping, discount, shipAdjust, total;
  } cases[] = {
      {"ProductAndTooling",      100.5, 20.5,  0,  0,   0,   120},  // unrounded 121.0
      {"SteppingAndFreight",     100.5, 60.5, 40,  0,   2.5, 162},  // unrounded 163.5
      {"Discount",               100.4, 20.4,  0,  1.5, 0,   118},  // unrounded 119.3
  };
  // clang-format on
  std::vector<TCartPos> cart;
  Amount expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCartPos p = board(c.rbase);
    p.Descr = QStringLiteral("CARD");
    p.RStart = units(c.rstart);
    p.Stepping = units(c.stepping);
    p.DiscountQuote = units(c.discount);
    p.ShipAdjust = units(c.shipAdjust);
    EXPECT_EQ(p.OrderedTotal(), units(c.total));
    // What the order's lines charge the customer (the factory's cost lines aside).
    const TEMSOrder order = BuildCartOrder({p}, orderContext());
    ASSERT_EQ(order.Positions.size(), 1u);
    int64_t charged = 0;
    for (const TEMSPositionLine& l : order.Positions[0].PositionLines)
      if (l.EventTypeId != 2006) charged += l.LocalPrice;
    EXPECT_EQ(charged, p.OrderedTotal().units());
    cart.push_back(p);
    expected = expected + units(c.total);
  }
  EXPECT_EQ(CartOrderedTotal(cart), expected);  // 400, where the unrounded positions make 403.8
}

// The five tables for every retail currency, each at its bound: a fee and a freight one unit
// above the caps, a cart one unit below and at the small-order limit, and a short-lead stencil
// pair raised to exactly twice the stencil minimum.
TEST(RepriceTables, EveryCurrencyAtItsBounds) {
  const Amount z;
  // clang-format off
  const struct { const char* name; int32_t curr; double feeCap, freightCap, smallLimit, smallFreight, stencilMin; } cases[] = {
      {"NOK", 1, 200, 300, 1200, 400, 1200},
      {"DKK", 2, 125, 180, 1000, 350,  900},
      {"SEK", 3, 200, 300, 1300, 450, 2000},
      {"GBP", 4,  15,  23,  120,  40,  100},
      {"EUR", 5,  18,  27,  130,  45,  125},
      {"USD", 6,  20,  30,  150,  50,  130},
      {"PLN", 7,  70, 105,  600, 200,  700},
      {"RMB", 8, 125, 180, 1000, 350,  900},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TCartPos> fees = {board(900), pos(36, 500), pos(36, 500)};
    fees[1].Tarnis = units(c.feeCap + 1);
    fees[2].Tarnis = units(c.feeCap);
    Reprice(fees, c.curr, 1.0f);
    EXPECT_EQ(discounts(fees), (std::vector<Amount>{z, units(c.feeCap), units(c.feeCap)}));

    std::vector<TCartPos> freight = {board(900, 10), board(900, c.freightCap + 1),
                                     board(900, c.freightCap)};
    Reprice(freight, c.curr, 1.0f);
    EXPECT_EQ(discounts(freight),
              (std::vector<Amount>{z, units(c.freightCap), units(c.freightCap)}));

    std::vector<TCartPos> small = {pos(36, c.smallLimit - 1)};
    Reprice(small, c.curr, 1.0f);
    EXPECT_EQ(adjusts(small), std::vector<Amount>{units(c.smallFreight)});
    small = {pos(36, c.smallLimit)};
    Reprice(small, c.curr, 1.0f);
    EXPECT_EQ(adjusts(small), std::vector<Amount>{z});

    std::vector<TCartPos> stencils = {stencil(2, 3, 1, 0)};
    Reprice(stencils, c.curr, 1.0f);
    EXPECT_EQ(stencils[0].OrderLinePrice() + stencils[0].ShipAdjust, units(2 * c.stencilMin));
  }
}
