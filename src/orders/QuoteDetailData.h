#pragma once

#include "pricing/trnPriceRecords.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class TtrnPriceLists;

// What the stored-quotation viewer reads from a quotation's name-value text. The quotation
// frame writes most keys; other applications of the business add their own, and every key may
// be missing or hold no number.
struct StoredQuoteInfo {
  bool Empty = true;  // no text at all: the details are no longer available
  QString LicenseID;  // shown as it stands
  int32_t LicenseNo = 0;
  int32_t OfficeID = 0;
  bool Assy = false;
  bool NoPCB = false;
  int32_t AppID = 0;
  QString Build;
  QString Email;  // trimmed
  QString Currency;
  int32_t CurrID = 0;
  float Rate = 1.0f;
  int32_t Valid = 30;  // days
  int32_t CountryID = 0;
  std::array<int32_t, 6> Days{-1, -1, -1, -1, -1, -1};          // -1: a column without a lead time
  std::array<int32_t, 8> Qtys{-1, -1, -1, -1, -1, -1, -1, -1};  // -1: a row without a quantity
};
StoredQuoteInfo ReadStoredQuoteInfo(const QString& nvps);

// The office label: offices 1 to 6 and 8 are the maker's own and carry its name in front.
QString StoredQuoteOfficeText(const QString& office, int32_t officeID);

// The day a quotation was made, from the first six characters of its number ("ddmmyy"). A part
// that is no number reads as day 1, month 1, year 2000; a date that does not exist (31 February)
// reads as 1 January 2000 too, so such a quotation counts as expired rather than breaking the
// viewer.
QDate QuoteNumberDate(const QString& quoteNo);
// Expired once today is later than that day plus the validity in days.
bool StoredQuoteExpired(const QString& quoteNo, int32_t validDays, const QDate& today);

// One price of a stored quotation: the cell (lead-time index 1..6, quantity index 1..8), the
// list it came from, the price without one-time costs and the one-time costs, in whole units.
struct StoredQuotePrice {
  int32_t Day = 0;
  int32_t Qty = 0;
  int32_t ListNo = 0;
  int64_t Price = 0;
  int64_t Start = 0;
  int64_t Total() const { return Price + Start; }
  friend bool operator==(const StoredQuotePrice&, const StoredQuotePrice&) = default;
};
// One "<lead time><quantity>=<list>|<price>|<one-time>" line. Other applications write amounts
// such as "1 234 kr" or "99,5": blanks and "kr" go, a comma is the decimal point, amounts round
// to whole units (halves to even). Nothing for a line the grid cannot hold or that cannot be
// read: an index outside 1..6 or 1..8, list 0 or no list number, a price that is missing or no
// number, one-time costs that are there but no number, or amounts beyond any real price (a
// missing one-time part is 0).
std::optional<StoredQuotePrice> ReadStoredQuotePrice(const QString& line);
// Every readable line of a Prices text, in its order.
std::vector<StoredQuotePrice> ReadStoredQuotePrices(const QString& prices);

// List 99 stands for a quotation forwarded by the trading firm.
constexpr int32_t kForwardedQuoteList = 99;
// The name a price panel carries for its list: "TR forwarded quote" for list 99, the list's name
// when the collection has it, nothing when it does not (such a line shows no panel).
std::optional<QString> StoredQuoteListName(int32_t listNo, const TtrnPriceLists& lists);

// A panel keeps its list and the quotation's country in one number, list x 1000 + country.
// Nothing when that cannot hold them (no list, a country outside 0..999, too large a list number).
std::optional<int32_t> QuotePanelListNo(int32_t listNo, int32_t countryID);

// The cell a user orders from a price panel: the headers' lead time and quantity, the
// quotation's currency, list and country from the panel's number, the list's sales site, and the
// panel's price and one-time costs; every other amount 0. Valid.
TtrnPriceQuote StoredQuoteCell(
    int32_t days, int32_t qty, int32_t currID, int32_t panelListNo, int64_t board, int64_t start);

// Why a stored quotation may not be ordered; empty when it may.
QString StoredQuoteOrderRefusal(int32_t prodID, bool expired);
// "Place order for <qty> items in <days> working days at <total> <currency>?"
QString StoredQuoteOrderQuestion(const TtrnPriceQuote& cell);
