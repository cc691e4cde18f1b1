// A stored quotation as the viewer reads it: the name-value text, the Prices text (any
// application of the business may have written either) and the date in the quotation number.
// Reading must never crash, every price kept fits the grid and the cart's amounts, and a kept
// price orders the cell it was read from.
#include "orders/QuoteDetailData.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

  const QDate made = QuoteNumberDate(text);
  if (!made.isValid()) std::abort();
  (void)StoredQuoteExpired(text, 30, QDate(2025, 3, 1));

  const StoredQuoteInfo info = ReadStoredQuoteInfo(text);
  (void)StoredQuoteOfficeText(text, info.OfficeID);
  (void)StoredQuoteExpired(text, info.Valid, QDate(2025, 3, 1));

  for (const StoredQuotePrice& p : ReadStoredQuotePrices(text)) {
    if (p.Day < 1 || p.Day > 6 || p.Qty < 1 || p.Qty > 8 || p.ListNo == 0) std::abort();
    if (std::llabs(p.Price) > 1000000000000LL || std::llabs(p.Start) > 1000000000000LL)
      std::abort();
    const std::optional<int32_t> panel = QuotePanelListNo(p.ListNo, info.CountryID);
    if (!panel) continue;
    const TtrnPriceQuote cell =
        StoredQuoteCell(info.Days[size_t(p.Day - 1)], info.Qtys[size_t(p.Qty - 1)], info.CurrID,
                        *panel, p.Price, p.Start);
    if (cell.ListNo != p.ListNo || cell.CountryID != info.CountryID) std::abort();
    (void)StoredQuoteOrderQuestion(cell);
  }
  return 0;
}
