#include "exchange/CircuitData.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "product/trnProduct.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// CircuitData packages arrive from customers and their tools. Reading any text must either give
// a package or raise the reader's error. What we write must read back without a message (we
// write no key we do not read), and once through the writer (which drops what it cannot state,
// such as values that round to nothing) a package must write the same text again, but for
// "updated", which a package read with a date gets anew. The product made from it may not fail.
namespace {

QString withoutUpdated(QString text) {
  static const QRegularExpression updated(QStringLiteral("\"updated\": \"[^\"]*\""));
  return text.replace(updated, QString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool clockFixed = [] {
    setClockForTesting(
        [] { return QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6), Qt::OffsetFromUTC, 3600); });
    return true;
  }();
  (void)clockFixed;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  TCircuitData first;
  try {
    first = TCircuitData::Create(text);
  } catch (const Exception&) {
    return 0;  // not JSON, or a value its key cannot take
  }
  TCircuitData second = TCircuitData::Create(first.WriteJSON());
  if (!second.Msgs.isEmpty()) std::abort();
  const QString a = second.WriteJSON();
  TCircuitData third = TCircuitData::Create(a);
  if (withoutUpdated(a) != withoutUpdated(third.WriteJSON())) std::abort();
  (void)second.GetProduct();
  (void)first.GetProduct();
  return 0;
}
