#include "specs/RALColors.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Colour names come back from stored products and the NCS field is typed: any text must read
// into a RAL code, an NCS notation or nothing, and every notation read must give values on the
// HSL scale (or -1), whose colour written as a notation again reads back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const ColorNameParts parts = ParseColorName(text);
  QString ncs = text;
  if (parts.kind == ColorNameParts::Kind::Ral) {
    TColorValue c = 0;
    if (RalColor(parts.ralCode, c) != (RalIndexOf(parts.ralCode) >= 0)) __builtin_trap();
  } else if (parts.kind == ColorNameParts::Kind::Ncs) {
    ncs = parts.ncs;
  }
  int h = 0, s = 0, l = 0;
  NcsToHsl(ncs, h, s, l);
  if (h < -1 || h > 239 || s < -1 || s > 240 || l < -1 || l > 240) __builtin_trap();
  if ((s < 0) != (l < 0)) __builtin_trap();
  if (h >= 0 && s >= 0) {
    int r = 0, g = 0, b = 0;
    HslToRgb(h, s, l, r, g, b);
    int h2 = 0, s2 = 0, l2 = 0;
    RgbToHsl(r, g, b, h2, s2, l2);
    int h3 = 0, s3 = 0, l3 = 0;
    NcsToHsl(HslToNcs(h2, s2, l2), h3, s3, l3);
    if (h3 < 0 || s3 < 0 || l3 < 0) __builtin_trap();
    (void)RalMatchIndex(RgbValue(r, g, b), static_cast<int>(size % 17));
  }
  return 0;
}
