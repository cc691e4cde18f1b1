// The small parsers of server texts in the order windows: the order date of the company's
// history ("d.m.yyyy"), the date inside a quotation number, the lead-time headers of a supplier's
// grid, the option codes of a request, the price hint, and (in builds with the shell) the line
// marks of a packing list. None may crash, and the date parsers answer a real date or none.
#include "orders/HistoryGrids.h"
#include "orders/OrderHistory.h"
#include "orders/RfqGrid.h"
#include "platform/Dataset.h"
#ifdef QEL_FUZZ_PACKLIST
#include "browser/PrtPackInfo.h"
#endif

#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  const QDate ordered = ParseOrderDate(text);
  if (!ordered.isNull() && !ordered.isValid()) std::abort();  // a date or none, never a half one
  const QDateTime quoted = QuoteNumberDateTime(text);
  if (quoted.isValid() && quoted.date().day() != text.left(2).toInt()) std::abort();  // read from its first digits

  const QStringList headers = text.split(u'\t');
  const QStringList changed = ApplyMinLeadTime(headers, 10);
  if (changed.size() != headers.size()) std::abort();
  for (const QString& h : headers) (void)LeadTimeOfHeader(h);
  (void)PricePerAreaHint(headers.value(0), 0.5, headers.value(1));
  (void)RfqIpcClass(text);
  const QString nvp = RfqProdNvp(text);
  if (nvp.contains(QLatin1String(",,"))) std::abort();

  // One order row whose every text is the input.
  MemTable rows = MemTable::FromJsonText(R"({"fields":[{"name":"ordered","type":"string"},
      {"name":"productnumber","type":"string"},{"name":"dm2","type":"float"},{"name":"Retail","type":"integer"}],
      "rows":[["1.1.2020","A",1,1]]})");
  rows.First();
  rows.SetFieldValue(QStringLiteral("ordered"), text);
  rows.SetFieldValue(QStringLiteral("productnumber"), text);
  TOrderHistory history;
  if (!history.Load(rows, QDate(2025, 5, 15)) || history.Summarize({}) != 1) std::abort();
#ifdef QEL_FUZZ_PACKLIST
  (void)PackListBreaks(text);
#endif
  return 0;
}
