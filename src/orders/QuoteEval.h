#pragma once

#include "pricing/trnPriceCalendar.h"

#include <QDateTime>

#include <cstdint>
#include <vector>

class MemTable;
class TdmBrowserZIV;
class TtrnPriceLists;
class TtrnProduct;

// The currency a quotation is made in and the rate from the lists' US dollars to it.
struct TQuoteCurrency {
  int32_t CurrID = 6;
  float Rate = 1.0f;
};

// The office record's rate for the user's currency; for a currency the record has no rate for
// (PLN) the current rates of the office (its currency per the office's currency, divided by the
// dollar's); with none there the quotation stays in US dollars. Amounts in dollars are never
// named after another currency. An id outside 1..8 stays the user's, at the rate 1.0.
TQuoteCurrency ResolveQuoteCurrency(int32_t userCurrencyID,
                                    const TtrnPriceOffice& office,
                                    MemTable* currentRates);
// Whether the office record alone gives a currency's rate (NOK, DKK, SEK, GBP, EUR, RMB, USD).
bool OfficeHasRate(int32_t currencyID);

// What an evaluation prices: the lead times and quantities (ascending, at most 6 and 8), where
// the customer is, the office and the quotation's currency.
struct TQuoteEvalInput {
  std::vector<int32_t> Days;
  std::vector<int32_t> Qtys;
  int32_t CountryID = 0;
  const TtrnPriceOffice* Office = nullptr;
  TQuoteCurrency Currency;
};

// Keeps for every cell the cheapest valid quote of the lists, evaluated in ascending list number
// (so ties always go to the lower number); a valid quote is never displaced by an invalid one;
// cells without a valid quote gather each list's reason once ("<list>: <reason>"). Then the
// panel-stepping charge and the conversion to the quotation's currency.
TtrnPriceQuoteArray EvaluateQuotes(const TtrnPriceLists& lists,
                                   const TtrnProduct& product,
                                   const TQuoteEvalInput& in);

// The one-time panel-stepping charge of a product in list currency: the office's charge plus a
// third of it for every further product on the panel; 0 with previous orders or a panel state
// other than 1 and 2.
double PanelSteppingCharge(const TtrnProduct& product, const TtrnPriceOffice& office);

// The price lists and holidays the quote screens share (the pricing engine's collection): loaded
// when first needed, when they went missing and again after 540 minutes. Nobody frees them.
class QuotePriceCache {
public:
  static constexpr int kLifetimeMinutes = 540;
  // Loads when needed; true when it loaded.
  static bool Ensure(TdmBrowserZIV& browser);
  static bool Expired();
  // The next Ensure loads again (tests, and a user who wants fresh prices).
  static void Invalidate();
  static QDateTime LoadedAt();
};
