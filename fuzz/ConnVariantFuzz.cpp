#include "specs/ConnRules.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Variant definitions come from the server's connector catalogue: any text must give parameters
// whose choices, in any order, keep the part number at one fragment and one blank per line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first bytes pick options; the rest is the definition text.
  const uint8_t picks = data[0];
  const uint8_t which = data[1];
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
  ConnVariant v;
  v.SetVariants(text);
  const int n = static_cast<int>(v.Params().size());
  for (int round = 0; round < 4 && n > 0; ++round) {
    const int i = (which + round * 7) % n;
    const int count = static_cast<int>(v.Params()[size_t(i)].Options().size());
    v.Choose(i, count > 0 ? (picks >> round) % (count + 1) - 1 : -1);
    for (const ConnVariantParam& p : v.Params()) {
      (void)p.Spec();
      (void)p.DisplayTexts();
      if (p.Index() >= static_cast<int>(p.Options().size())) __builtin_trap();
    }
  }
  // The name a choice gives is what the rule prices read next.
  (void)ConnRulePrice(v.Name(), QStringLiteral("0=&#*3 %? >1\n1==smt&20 !x"));
  return 0;
}
