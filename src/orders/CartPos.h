#pragma once

#include "backend/ZivRecords.h"
#include "pricing/trnPriceRecords.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TtrnProduct;
struct TtrnPriceOffice;

// One product in the shopping cart, priced by the quote it was added from.
struct TCartPos {
  int32_t Days = 0;
  QString Descr;
  int32_t DescrID = 0;
  Amount DiscountCart;
  Amount DiscountQuote;
  QDate Due;
  Amount FBase;
  Amount FStart;
  bool HasHolidays = false;
  bool Hooked = false;
  bool IsBoard = false;
  bool IsShenzhen = false;
  bool IsStencil = false;
  int32_t ListNo = 0;
  Amount Tarnis;
  QString Options;
  int32_t ProductId = 0;
  QString ProductName;
  QString ProductNr;
  int32_t ProductType = 0;
  int32_t Qty = 0;
  QString QuoteNo;
  Amount RBase;
  Amount RStart;
  Amount Ship;
  Amount ShipAdjust;
  int32_t SiteId = 0;
  bool ShoppingList = false;
  Amount Stepping;
  // The freight of the quote. Repricing replaces the Ship of stencils, so it starts from this
  // every time: prices must not depend on how often the cart was rebuilt.
  Amount QuotedShip;
  // Stays with the position while others are removed, so a "Remove" link cannot hit another one.
  int32_t PosId = 0;

  Amount DiscountPrice() const { return DiscountCart + DiscountQuote; }
  Amount OrderLinePrice() const { return RBase + Ship + Tarnis; }
  Amount PolPrice() const { return OrderLinePrice(); }
  Amount StartLinePrice() const;
  Amount RetailTotal() const;
  void Clear() { *this = TCartPos(); }

  // What the order charges the customer for the position: each of its lines in whole units
  // (halves to even), as the order's lines carry them. The cart shows these, so that its lines,
  // its unit prices and its totals are those of the order and its confirmation.
  Amount OrderedLinePrice() const;   // the product line
  Amount OrderedStartLine() const;   // "Tooling charge"
  Amount OrderedStepping() const;    // "Panel Stepping"
  Amount OrderedShipAdjust() const;  // "Freight", or the stencil's shipping and handling
  Amount OrderedDiscount() const;    // "Discount", as a positive amount
  Amount OrderedTotal() const;       // the sum of the above, the discount taken off
};

// A position from a valid quote of a product. Due and HasHolidays follow the office's calendar.
TCartPos CartPosFromQuote(const TtrnPriceQuote& quote,
                          const TtrnProduct& product,
                          const QString& quoteNo,
                          const TtrnPriceOffice& office,
                          bool isShenzhenSite,
                          bool inShoppingList);

// An exchange rate read from the server; 0 or no number counts as missing (1.0) and is logged.
float CartRate(double rate, int32_t currencyId);

// The cart's price corrections over all positions (combination discounts, fee and freight
// rebates, small-order and stencil surcharges). A function of the positions' quotes alone:
// calling it twice leaves the same cart. A retail currency outside 1..8 has no table entries:
// the rules that need the tables are skipped and that is logged.
void Reprice(std::vector<TCartPos>& positions, int32_t retailCurrId, float nokRate);

// The passes of Reprice, in the order it runs them.
void ClearHooks(std::vector<TCartPos>& positions);
void ApplyShenzhenDiscounts(std::vector<TCartPos>& positions);
void ApplyShareRebates(std::vector<TCartPos>& positions, int32_t retailCurrId);
void ApplyFreightRebates(std::vector<TCartPos>& positions, int32_t retailCurrId);
void ApplyShippingAdjustments(std::vector<TCartPos>& positions, int32_t retailCurrId, float nokRate);

Amount CartTotalPrice(const std::vector<TCartPos>& positions);
// The sum of the positions' OrderedTotal: the total of the order the cart places.
Amount CartOrderedTotal(const std::vector<TCartPos>& positions);
Amount CartTotalDiscount(const std::vector<TCartPos>& positions);
Amount CartTotalShipAdjust(const std::vector<TCartPos>& positions);

// What an order needs besides the positions.
struct CartOrderContext {
  int64_t Now = 0;  // Unix seconds
  int32_t SalesOfficeId = 0;
  int32_t MyAddrID = 0;
  int32_t MyAttID = 0;
  int32_t ShipAddrID = 0;
  int32_t ShipAttID = 0;
  int32_t InvAddrID = 0;
  int32_t InvAttID = 0;
  QString Requisition;
  int32_t RCurrID = 0;
  int32_t FCurrID = 0;
  float RRate = 1.0f;
  float FRate = 1.0f;
  float NokRate = 1.0f;
};

// The order record of the repriced positions, in cart order, each with its price lines.
TEMSOrder BuildCartOrder(const std::vector<TCartPos>& positions, const CartOrderContext& ctx);

class MemTable;
class TtrnPriceLists;

// The ordering user's contact person in the company's contact table. The lookups, in order, until
// one matches: the licence ID; a first name containing the user name; when the user name has a
// blank, a first name containing its part before the first blank, then its part after it (case
// ignored throughout). The first matching row decides.
struct CartContact {
  bool Found = false;
  int32_t AddrID = 0;
  int32_t AttID = 0;
  QString FirstName;
  QString Department;
};
CartContact FindOrderingContact(MemTable& contacts, int32_t licenseId, const QString& userName);

// The "Rate" of the office and currency in the current-rates table, 1.0 when missing or 0.
float CartExchangeRate(MemTable& rates, int32_t officeId, int32_t currencyId);

// Whether a price list of the site has a number among the Shenzhen lists.
bool IsShenzhenSite(const TtrnPriceLists& lists, int32_t siteId, const QStringList& shenzhenLists);
