/*
 * Prices the positions of a shopping cart and turns them into an order. CartPosFromQuote copies a
 * quotation into a position, Reprice recomputes the discounts, rebates and surcharges that depend
 * on the other positions, and BuildCartOrder writes each position as rounded order lines. The
 * pricing rules share DiscountCart, Ship, ShipAdjust and Hooked, so they rely on the reset in
 * Reprice and on the order it calls them in. The lookups at the end find the ordering contact, the
 * exchange rate and whether a site belongs to given price lists.
 */
#include "orders/CartPos.h"

#include "platform/NumberFormat.h"
#include "platform/Dataset.h"
#include "pricing/trnPriceCalendar.h"
#include "pricing/trnPriceList.h"
#include "product/trnProduct.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QTime>

#include <algorithm>
#include <functional>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcCart, "qel.orders.cart")

// Per retail currency 1..8 (NOK DKK SEK GBP EUR USD PLN RMB), in whole units of that currency.
// clang-format off
constexpr int64_t kFeeRebateCap[8]      = { 200,  125,  200,  15,  18,  20,  70, 125};
constexpr int64_t kFreightRebateCap[8]  = { 300,  180,  300,  23,  27,  30,  105,  180};
constexpr int64_t kSmallOrderLimit[8]   = {1200, 1000, 1300, 120, 130, 150,  600, 1000};
constexpr int64_t kSmallOrderFreight[8] = { 400,  350,  450,  40,  45,  50,  200,  350};
constexpr int64_t kStencilMinimum[8]    = {1200,  900, 2000, 100, 125, 130,  700,  900};
// clang-format on

bool hasTables(int32_t c) { return c >= 1 && c <= 8; }
// The currency must have passed hasTables, because c - 1 indexes the table unchecked. An Amount
// has 10000 units to one currency unit, so a table entry of 200 becomes 2000000 units.
Amount fromTable(const int64_t (&table)[8], int32_t c) { return Amount::fromUnits(table[c - 1] * 10000); }

bool isShenzhenBoard(const TCartPos& p) { return p.IsBoard && p.IsShenzhen; }

// Lines of an order carry whole currency units, halves to even.
Money4 wholeUnits(long double value) { return Round(static_cast<double>(value)) * 10000; }
// For example 1234.56 becomes 1235, held as 12350000 units.
Amount ordered(Amount a) { return Amount::fromUnits(wholeUnits(a.value())); }

// Counts from local midnight at the start of the day; an invalid date gives 0.
int64_t localUnixSeconds(const QDate& d) {
  return d.isValid() ? QDateTime(d, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch() : 0;
}

}  // namespace

// Stepping is part of RStart and gets an order line of its own, so it is taken out here. RStart
// 100 with Stepping 30 leaves 70; with Stepping 120 the result is 0, not -20.
Amount TCartPos::StartLinePrice() const {
  const Amount v = RStart - Stepping;
  return v < Amount() ? Amount() : v;
}

// Stepping is not added, as RStart already contains it. ShippingAdjustments compares this sum with
// its limits, so a new term here also shifts those decisions.
Amount TCartPos::RetailTotal() const {
  return RBase + Ship + Tarnis + RStart - DiscountCart - DiscountQuote + ShipAdjust;
}

Amount TCartPos::OrderedLinePrice() const { return ordered(OrderLinePrice()); }
Amount TCartPos::OrderedStartLine() const { return ordered(StartLinePrice()); }
Amount TCartPos::OrderedStepping() const { return Stepping > Amount() ? ordered(Stepping) : Amount(); }
Amount TCartPos::OrderedShipAdjust() const { return ShipAdjust > Amount() ? ordered(ShipAdjust) : Amount(); }
Amount TCartPos::OrderedDiscount() const { return DiscountPrice() > Amount() ? ordered(DiscountPrice()) : Amount(); }

// Adds amounts that are already rounded, the same ones BuildCartOrder writes, so the total agrees
// with the order's lines. It can differ from the rounded RetailTotal: two parts of 10.40 give 20
// here, while their sum 20.80 would round to 21.
Amount TCartPos::OrderedTotal() const {
  return OrderedLinePrice() + OrderedStartLine() + OrderedStepping() + OrderedShipAdjust() - OrderedDiscount();
}

TCartPos CartPosFromQuote(const TtrnPriceQuote& quote,
                          const TtrnProduct& product,
                          const QString& quoteNo,
                          const TtrnPriceOffice& office,
                          bool isShenzhenSite,
                          bool inShoppingList) {
  TCartPos p;
  p.Days = quote.Days;
  p.DiscountQuote = quote.Discount;
  p.FBase = quote.FBase;
  p.FStart = quote.FStart;
  p.ListNo = quote.ListNo;
  p.Tarnis = quote.Tarnis;
  p.Qty = quote.Qty;
  p.RBase = quote.RBase;
  p.RStart = quote.RStart;
  p.Ship = quote.Ship;
  // The quoted freight is kept apart because ApplyShippingAdjustments sets Ship to zero for
  // stencils; Reprice restores Ship from this copy.
  p.QuotedShip = quote.Ship;
  p.SiteId = quote.SiteID;
  p.Due = quote.ShipDate(office);
  p.HasHolidays = !quote.ShipHolidays(office).isEmpty();
  p.Stepping = Amount::fromUnits(int64_t(quote.SteppingPrice()) * 10000);
  p.Descr = product.PriceLineDescr();
  p.DescrID = product.PriceLineDescrID();
  p.Options = product.GetOptionStr();
  p.ProductId = product.ProdID();
  p.ProductName = product.Name();
  p.ProductNr = product.ProdNr();
  p.ProductType = product.ProdTypeID();
  p.QuoteNo = quoteNo;
  p.IsBoard = product.IsBoard();
  p.IsStencil = product.IsStencil();
  p.IsShenzhen = p.IsBoard && isShenzhenSite;
  p.ShoppingList = inShoppingList;
  return p;
}

float CartRate(double rate, int32_t currencyId) {
  if (!std::isfinite(rate) || rate == 0) {
    qCWarning(lcCart) << "no usable exchange rate for currency" << currencyId << "- 1.0 is used";
    return 1.0f;
  }
  return static_cast<float>(rate);
}

// Hooked marks a position that already got its discount in the current pass. Each pass that uses
// it clears it first, otherwise the marks of one rule would block the next.
void ClearHooks(std::vector<TCartPos>& positions) {
  for (TCartPos& p : positions) p.Hooked = false;
}

// Each Shenzhen board serves in turn as the anchor A, and later positions of the same site and due
// date get a share of RBase off. B need not be a board; its product type decides the rate.
void ApplyShenzhenDiscounts(std::vector<TCartPos>& positions) {
  const size_t n = positions.size();
  if (n < 2) return;
  ClearHooks(positions);
  if (std::none_of(positions.begin(), positions.end(), isShenzhenBoard)) return;
  for (size_t a = 0; a + 1 < n; ++a) {
    const TCartPos& A = positions[a];
    if (!isShenzhenBoard(A)) continue;
    // k counts A and the later Shenzhen boards due the same day, whatever their site. With three
    // such boards of type 25 at one site, k is 3 and the second and third get 6 percent off: 60 on
    // an RBase of 1000. The first gets nothing.
    int k = 1;
    for (size_t b = a + 1; b < n; ++b)
      if (isShenzhenBoard(positions[b]) && positions[b].Due == A.Due) ++k;
    for (size_t b = a + 1; b < n; ++b) {
      TCartPos& B = positions[b];
      if (B.Hooked || B.SiteId != A.SiteId || B.Due != A.Due) continue;
      float f = 0;
      switch (B.ProductType) {
        case 25:
        case 33:
        case 36: f = 0.02f * float(k); break;
        case 26: f = 0.5f; break;
        case 34:
        case 35: f = 0.4f; break;
        // This continues the loop over b, so a position of another type gets no discount and stays
        // unhooked.
        default: continue;
      }
      B.DiscountCart = B.DiscountCart + B.RBase.times(f);
      // Without the mark, the third board of a group would be discounted once under the first
      // anchor and again under the second.
      B.Hooked = true;
    }
  }
}

// Every position takes part, the last one too: only the first board keeps its platform fee.
void ApplyShareRebates(std::vector<TCartPos>& positions, int32_t c) {
  if (!std::any_of(positions.begin(), positions.end(), [](const TCartPos& p) { return p.IsBoard; })) return;
  const Amount cap = fromTable(kFeeRebateCap, c);
  bool firstBoardMet = false;
  for (TCartPos& p : positions) {
    if (p.IsBoard && !firstBoardMet) {
      firstBoardMet = true;
      continue;
    }
    // The rebate never exceeds the fee itself. In currency 1 the cap is 200: a Tarnis of 350 gives
    // 200 back, one of 150 gives 150. Positions ahead of the first board get it too.
    p.DiscountCart = p.DiscountCart + std::min(cap, p.Tarnis);
  }
}

// Among positions of type 1 or 25 with the same site and due date, the first keeps its full
// freight and each later one gets its own back up to the cap. In currency 1, with a cap of 300,
// later freights of 250 and 400 give rebates of 250 and 300.
void ApplyFreightRebates(std::vector<TCartPos>& positions, int32_t c) {
  const size_t n = positions.size();
  if (n < 2) return;
  ClearHooks(positions);
  const Amount cap = fromTable(kFreightRebateCap, c);
  auto grouped = [](const TCartPos& p) { return p.ProductType == 1 || p.ProductType == 25; };
  for (size_t a = 0; a + 1 < n; ++a) {
    const TCartPos& A = positions[a];
    if (!grouped(A)) continue;
    for (size_t b = a + 1; b < n; ++b) {
      TCartPos& B = positions[b];
      if (B.Hooked || !grouped(B) || B.SiteId != A.SiteId || B.Due != A.Due) continue;
      B.DiscountCart = B.DiscountCart + std::min(cap, B.Ship);
      B.Hooked = true;
    }
  }
}

// Works in three steps: take the freight off all stencils, lift cheap quick stencils to a minimum,
// then charge freight on small orders without boards. It expects ShipAdjust at zero and the
// discounts already booked, since both enter RetailTotal.
void ApplyShippingAdjustments(std::vector<TCartPos>& positions, int32_t c, float nokRate) {
  const bool anyBoard = std::any_of(positions.begin(), positions.end(), [](const TCartPos& p) { return p.IsBoard; });
  const bool anyShenzhenBoard = std::any_of(positions.begin(), positions.end(), isShenzhenBoard);
  Amount maxStencilFreight;
  for (TCartPos& p : positions) {
    if (!p.IsStencil) continue;
    // The highest quoted freight is remembered before Ship is cleared, as it may become the single
    // freight charge at the end.
    maxStencilFreight = std::max(maxStencilFreight, p.QuotedShip);
    p.Ship = Amount();
  }
  const Amount minimum = fromTable(kStencilMinimum, c);
  const Amount freight = fromTable(kSmallOrderFreight, c);
  int64_t stencilQty = 0;
  TCartPos* firstStencil = nullptr;
  for (TCartPos& p : positions) {
    if (!p.IsStencil) continue;
    stencilQty += p.Qty;
    const Amount qtyMinimum = minimum.times(p.Qty);
    // In currency 1 the minimum for Qty 2 is 2400 and the threshold 70 percent of that, 1680. A
    // total of 1500 with Days below 5 is therefore raised by 2400 less the line price, while a
    // total of 1700 is left alone.
    if (!anyShenzhenBoard && p.Days < 5 && p.RetailTotal() < minimum.times(p.Qty * 0.7L)) {
      p.ShipAdjust = qtyMinimum - p.OrderLinePrice();
    } else if (!firstStencil) {
      // Just a stencil that was not raised can carry the freight below. If all were raised, this
      // stays null and no freight is added.
      firstStencil = &p;
    }
  }
  // A board in the cart rules out the small order freight, but minimum surcharges set in the loop
  // above remain.
  if (anyBoard) return;
  const Amount total = CartTotalPrice(positions);
  // A total above zero also proves that the cart has a position, which front() needs. In currency
  // 1 a total of 900 is below 1200 and adds 400.
  if (stencilQty == 0 && total > Amount() && total < fromTable(kSmallOrderLimit, c)) {
    positions.front().ShipAdjust = freight;
    return;
  }
  // One to three stencils share one freight charge. In currency 1 a highest quoted freight of 250
  // gives the table's 400, one of 550 gives 550.
  if (stencilQty >= 1 && stencilQty <= 3 && firstStencil && total.value() * nokRate <= 4000)
    firstStencil->ShipAdjust = std::max(freight, maxStencilFreight);
}

// Resets what the rules change before applying them, so repeated calls do not pile up discounts.
void Reprice(std::vector<TCartPos>& positions, int32_t retailCurrId, float nokRate) {
  for (TCartPos& p : positions) {
    p.DiscountCart = Amount();
    p.ShipAdjust = Amount();
    p.Ship = p.QuotedShip;
  }
  // These discounts are percentages and need no currency table, so they apply even when the
  // currency is outside 1 to 8. The check that follows protects the table lookups of the other
  // rules.
  ApplyShenzhenDiscounts(positions);
  if (!hasTables(retailCurrId)) {
    if (!positions.empty())
      qCWarning(lcCart) << "retail currency" << retailCurrId << "has no cart rules; rebates and surcharges skipped";
    return;
  }
  ApplyShareRebates(positions, retailCurrId);
  ApplyFreightRebates(positions, retailCurrId);
  // Runs last because its limits are compared with totals that already include the discounts
  // booked above.
  ApplyShippingAdjustments(positions, retailCurrId, nokRate);
}

Amount CartTotalPrice(const std::vector<TCartPos>& positions) {
  Amount sum;
  for (const TCartPos& p : positions) sum = sum + p.RetailTotal();
  return sum;
}

Amount CartOrderedTotal(const std::vector<TCartPos>& positions) {
  Amount sum;
  for (const TCartPos& p : positions) sum = sum + p.OrderedTotal();
  return sum;
}

// Covers the discounts that arise in the cart; DiscountQuote, which came with the quotation, is
// not included.
Amount CartTotalDiscount(const std::vector<TCartPos>& positions) {
  Amount sum;
  for (const TCartPos& p : positions) sum = sum + p.DiscountCart;
  return sum;
}

Amount CartTotalShipAdjust(const std::vector<TCartPos>& positions) {
  Amount sum;
  for (const TCartPos& p : positions) sum = sum + p.ShipAdjust;
  return sum;
}

// Positions are numbered from 1 in cart order. The amounts are taken as they stand, so Reprice has
// to run first for the cart rules to show in the order.
TEMSOrder BuildCartOrder(const std::vector<TCartPos>& positions, const CartOrderContext& ctx) {
  TEMSOrder order = TEMSOrder::Create(0, ctx.Now, 1, ctx.SalesOfficeId, 0, ctx.MyAddrID, ctx.MyAttID, ctx.Requisition);
  int32_t k = 0;
  for (const TCartPos& p : positions) {
    const int64_t due = localUnixSeconds(p.Due);
    TEMSPosition pos = TEMSPosition::Create(0, ++k, ctx.ShipAddrID, ctx.ShipAttID, ctx.InvAddrID, ctx.InvAttID, 11,
                                            p.ProductId, -p.SiteId, due, due, p.Days * 24, p.QuoteNo, p.Options, 0);
    // Appends to the current pos by reference, so every call must come before pos is moved into
    // the order.
    auto line = [&](const QString& descr, int32_t descrId, int32_t eventType, int32_t amount, Money4 local,
                    Money4 cost) {
      pos.PositionLines.push_back(TEMSPositionLine::Create(0, 0, local, cost, ctx.Now, amount, eventType, 0, ctx.RCurrID,
                                                           ctx.FCurrID, ctx.RRate, ctx.FRate, ctx.RCurrID,
                                                           ctx.NokRate, descr, descrId));
    };
    line(p.Descr, p.DescrID, 2000, p.Qty, p.OrderedLinePrice().units(), wholeUnits(p.FBase.value() * ctx.RRate));
    if (p.Stepping > Amount()) line(QStringLiteral("Panel Stepping"), 188, 2005, 0, p.OrderedStepping().units(), 0);
    // The line is also written when Stepping uses up RStart, so that the cost from FStart is not
    // lost. With RStart and Stepping both 100 its retail amount is 0 and the event type is 2006
    // instead of 2005.
    if (p.FStart + p.RStart > Amount())
      line(QStringLiteral("Tooling charge"), 6279, p.StartLinePrice() > Amount() ? 2005 : 2006, 0,
           p.OrderedStartLine().units(), wholeUnits(p.FStart.value() * ctx.RRate));
    if (p.ShipAdjust > Amount()) {
      if (p.IsStencil)
        line(QStringLiteral("Shipping and handling, stencil without PCBs"), 203, 2005, 0,
             p.OrderedShipAdjust().units(), 0);
      else
        line(QStringLiteral("Freight"), 33, 2005, 0, p.OrderedShipAdjust().units(), 0);
    }
    // This line carries a cost but a retail amount of 0, so it leaves the customer's total
    // unchanged.
    if (p.Ship > Amount()) line(QStringLiteral("Freight"), 33, 2006, 0, 0, wholeUnits(p.Ship.value() * ctx.RRate));
    // The discount is entered as a negative amount, which lets the lines add up to OrderedTotal.
    if (p.DiscountPrice() > Amount())
      line(QStringLiteral("Discount"), 198, 2005, 0, (-p.OrderedDiscount()).units(), 0);
    order.Positions.push_back(std::move(pos));
  }
  return order;
}

// Tries the licence first, then the whole user name, the part before its first blank and the rest,
// and stops at the first hit. Names match anywhere in "firstname", ignoring case, so the row order
// decides between several candidates.
CartContact FindOrderingContact(MemTable& contacts, int32_t licenseId, const QString& userName) {
  const int licCol = contacts.FieldIndex(QStringLiteral("tarnislicenseid"));
  const int nameCol = contacts.FieldIndex(QStringLiteral("firstname"));
  // The first row that matches, -1 when none does.
  const auto pick = [&](const std::function<bool(int)>& match) {
    for (int r = 0; r < contacts.RecordCount(); ++r)
      if (match(r)) return r;
    return -1;
  };
  int row = -1;
  // No licence (0) is no key: it would match every contact person without one.
  if (licCol >= 0 && licenseId > 0) row = pick([&](int r) { return contacts.Cell(r, licCol).toInt() == licenseId; });
  const QString user = userName.trimmed();
  QStringList parts{user};
  if (const qsizetype blank = user.indexOf(u' '); blank > 0)
    parts << user.left(blank).trimmed() << user.mid(blank + 1).trimmed();
  for (const QString& part : parts) {
    if (row != -1 || nameCol < 0) break;
    // An empty text is contained in every name and would pick the first row.
    if (part.isEmpty()) continue;
    row = pick([&](int r) { return contacts.Cell(r, nameCol).toString().contains(part, Qt::CaseInsensitive); });
  }
  CartContact c;
  if (row < 0) return c;
  // A missing column yields an invalid QVariant, which reads as 0 or an empty text.
  const auto cell = [&](const char* name) {
    const int col = contacts.FieldIndex(QLatin1String(name));
    return col >= 0 ? contacts.Cell(row, col) : QVariant();
  };
  c.Found = true;
  c.AddrID = cell("AddrID").toInt();
  c.AttID = cell("AttID").toInt();
  c.FirstName = cell("firstname").toString();
  c.Department = cell("departmentname").toString();
  return c;
}

// The first row for the office and currency wins. A missing column or row passes 0 to CartRate,
// which logs the warning and returns 1.0.
float CartExchangeRate(MemTable& rates, int32_t officeId, int32_t currencyId) {
  const int officeCol = rates.FieldIndex(QStringLiteral("OfficeID"));
  const int currCol = rates.FieldIndex(QStringLiteral("CurrencyID"));
  const int rateCol = rates.FieldIndex(QStringLiteral("Rate"));
  if (officeCol >= 0 && currCol >= 0 && rateCol >= 0)
    for (int r = 0; r < rates.RecordCount(); ++r)
      if (rates.Cell(r, officeCol).toInt() == officeId && rates.Cell(r, currCol).toInt() == currencyId)
        return CartRate(rates.Cell(r, rateCol).toDouble(), currencyId);
  return CartRate(0, currencyId);
}

// Looks through list numbers 1 to 99 for one that belongs to the site and whose decimal number is
// in shenzhenLists. Entries must be written plainly: "07" would not match list 7.
bool IsShenzhenSite(const TtrnPriceLists& lists, int32_t siteId, const QStringList& shenzhenLists) {
  for (int32_t no = 1; no <= 99; ++no) {
    const TtrnPriceList* list = lists.GetItemByID(no, 1);
    if (list && list->FSiteID == siteId && shenzhenLists.contains(QString::number(no))) return true;
  }
  return false;
}
