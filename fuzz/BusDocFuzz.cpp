#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "pricing/trnOrderConfDoc.h"
#include "pricing/trnQuoteDoc.h"
#include "product/trnProduct.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// What the server stores and returns for the business documents: a stored quotation's NVPs and
// price lines, and an order-confirmation page. Any text reads; the counts stay in their ranges.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype cut = text.indexOf(QLatin1Char('\f'));
  MemTable t;
  for (const char* f : {"LicID", "CurrID"}) t.AddField(QString::fromLatin1(f), FieldType::Integer);
  for (const char* f : {"Owner", "QuoteNumber", "Office", "NVPs", "Prices"})
    t.AddField(QString::fromLatin1(f), FieldType::String);
  t.Append();
  t.SetFieldValue(QStringLiteral("LicID"), 0);
  t.SetFieldValue(QStringLiteral("CurrID"), 1);
  t.SetFieldValue(QStringLiteral("NVPs"), cut < 0 ? text : text.left(cut));
  t.SetFieldValue(QStringLiteral("Prices"), cut < 0 ? text : text.mid(cut + 1));
  TtrnProduct prod;
  TQuoteRec q;
  try {
    q.Create(t, &prod);
  } catch (const Exception&) {
    return 0;  // the product's own option text may refuse
  }
  if (q.DayCnt() < 0 || q.DayCnt() > 6 || q.QtyCnt() < 0 || q.QtyCnt() > 8 || q.ValidCnt() > 48) __builtin_trap();
  for (int r = 1; r <= q.QtyCnt(); ++r)
    for (int c = 1; c <= q.DayCnt(); ++c) (void)q.RetailTxt(r, c);
  (void)q.StartTxt();

  TOrderConfRec conf;
  conf.Pages << text;
  for (int i = 0; i <= 6; ++i) (void)conf.GetInfo(i);
  QString extra, options;
  try {
    (void)PositionComments(text, extra, options);
  } catch (const Exception&) {
  }
  return 0;
}
