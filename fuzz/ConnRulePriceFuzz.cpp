#include "specs/ConnRules.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Price rules come from the server's connector catalogue and the name from the user's choice:
// any pair must give a total without raising (rounding overflow, NaN) and the factory price of
// it too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString all = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype split = all.indexOf(u'\x01');
  const QString name = split < 0 ? QStringLiteral("HDR 2.54 10 smt") : all.left(split);
  const QString rules = split < 0 ? all : all.mid(split + 1);
  const int64_t total = ConnRulePrice(name, rules);
  if (total > 1000000000000LL || total < -1000000000000LL) __builtin_trap();
  (void)ConnFactoryPrice(total);
  (void)ConnCurvePriceText(static_cast<double>(total));
  return 0;
}
