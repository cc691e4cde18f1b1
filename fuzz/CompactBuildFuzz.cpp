#include "platform/Exception.h"
#include "product/trnCompactBuild.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Compact build descriptions come from customers' files, the server and users' typing: parsing
// any text must end with a build or with the overflow and range errors the parser documents,
// and normalising the normalised text must change nothing. (The first round may still change
// it: a material field holding "^" cannot survive the material text form, and only one link
// "<n>" is read per round, so items that begin with another one lose it next time.)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    const TCompactBuild build(text);
    const TCompactBuild again(build.fCBD);
    const TCompactBuild third(again.fCBD);
    if (!again.fBldMat.startsWith(u'<') && third.fCBD != again.fCBD) __builtin_trap();
    (void)build.StackupText();
    (void)build.MaterialText();
    (void)build.TotalThickness();
    (void)build.WeightPerArea();
    (void)build.GetCuWt(true, true, true);
    for (int32_t n = 0; n <= build.fLay + 1; ++n) (void)build.LayerCuThickness(n);
    (void)build.CountCuWeightLayers(int32_t(size % 7) - 1);
  } catch (const EIntOverflow&) {
  } catch (const ERangeError&) {
  }
  return 0;
}
