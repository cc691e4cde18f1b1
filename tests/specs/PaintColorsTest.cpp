#include "specs/RALColors.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// The closest-colour search as the nested scan states it: every table position for every set of
// channel differences. The hashed search must give the same answer.
int referenceMatch(TColorValue c, int tolerance) {
  for (int i = 0; i < RalCount(); ++i)
    if (RalColorAt(i) == c) return i;
  if (tolerance < 1) return -1;
  const int e = std::min(tolerance, 15);
  for (int dr = 0; dr <= e; ++dr)
    for (int dg = 0; dg <= e; ++dg)
      for (int db = 0; db <= e; ++db)
        for (int i = 0; i < RalCount(); ++i)
          for (int sr : {1, -1})
            for (int sg : {1, -1})
              for (int sb : {1, -1})
                if (int64_t(RalColorAt(i)) ==
                    int64_t(c) + sr * dr + sg * 256 * dg + sb * 65536 * db)
                  return i;
  return -1;
}

}  // namespace

TEST(RALColors, TableOrderNamesAndFixedValues) {
  ASSERT_EQ(RalCount(), 213);
  EXPECT_EQ(RalIndexOf(3031) + 1, RalIndexOf(3028));  // the one place out of code order
  int outOfOrder = 0;
  for (int i = 1; i < RalCount(); ++i)
    if (RalCodeAt(i) < RalCodeAt(i - 1)) ++outOfOrder;
  EXPECT_EQ(outOfOrder, 1);
  // clang-format off
  const struct { int32_t code; const char16_t* name; int r, g, b; } fixed[] = {
      {1000, u"Green beige", 201, 187, 136}, {1026, u"Luminous yellow", 255, 255, 0},
      {3020, u"Traffic red", 184, 29, 19},   {5015, u"Sky blue", 11, 123, 176},
      {9005, u"Jet black", 14, 14, 16},      {9010, u"Pure white", 240, 237, 225},
  };
  // clang-format on
  for (const auto& f : fixed) {
    TColorValue c = 0;
    ASSERT_TRUE(RalColor(f.code, c)) << f.code;
    EXPECT_EQ(c, RgbValue(f.r, f.g, f.b)) << f.code;
    EXPECT_EQ(RalName(f.code), QString::fromUtf16(f.name));
  }
  EXPECT_EQ(RalName(3028), u"Pure red"_s);
  EXPECT_EQ(RalName(3031), u"Orient red"_s);
  EXPECT_EQ(RalCaption(3020), u"RAL 3020 Traffic red"_s);
  TColorValue c = 0;
  EXPECT_FALSE(RalColor(1008, c));
  EXPECT_EQ(c, kNoRalColor);
  EXPECT_EQ(RalIndexOf(1008), -1);
  EXPECT_TRUE(RalName(1008).isEmpty());
}

TEST(RALColors, HslToRgbAndBack) {
  // clang-format off
  const struct { int h, s, l, r, g, b; } cases[] = {
      {0, 240, 120, 255, 0, 0},     {0, 0, 120, 128, 128, 128},  {80, 240, 120, 0, 255, 0},
      {160, 240, 120, 0, 0, 255},   {17, 99, 240, 255, 255, 255}, {200, 240, 0, 0, 0, 0},
      {20, 240, 120, 255, 128, 0},  // 20 × 6.375 = 127.5: halves go to the even neighbour
      {12, 240, 120, 255, 76, 0},   // 12 × 6.375 = 76.5: the even neighbour is below
      {240, 240, 120, 0, 0, 0},     {0, 241, 120, 0, 0, 0},      {0, 0, -1, 0, 0, 0},  // out of scale: black
  };
  // clang-format on
  for (const auto& c : cases) {
    int r = -1, g = -1, b = -1;
    HslToRgb(c.h, c.s, c.l, r, g, b);
    EXPECT_EQ((std::array{r, g, b}), (std::array{c.r, c.g, c.b}))
        << c.h << "," << c.s << "," << c.l;
  }
  int h = 0, s = 0, l = 0;
  RgbToHsl(255, 0, 0, h, s, l);
  EXPECT_EQ((std::array{h, s, l}), (std::array{0, 240, 120}));
  RgbToHsl(0, 0, 255, h, s, l);
  EXPECT_EQ((std::array{h, s, l}), (std::array{160, 240, 120}));
  RgbToHsl(255, 0, 128, h, s, l);  // the hue wraps below zero
  EXPECT_EQ(h, 220);
  RgbToHsl(128, 128, 128, h, s, l);
  EXPECT_EQ((std::array{h, s, l}), (std::array{0, 0, 120}));
}

TEST(RALColors, NcsToHsl) {
  // clang-format off
  const struct { const char16_t* ncs; int h, s, l; } cases[] = {
      {u"0500-N", 0, 0, 228},        {u"2030-Y90R", 234, 103, 156}, {u"2030-y90r", 234, 103, 156},
      {u"S 2030-Y90R", 234, 103, 156}, // a prefix before the digits is allowed
      {u"1050-B", 131, 171, 156},    {u"3020-G10Y", 100, 60, 144},  {u"2010-R90B", 141, 48, 180},
      {u"5060-Y10R", 29, -1, -1},    // 50 + 60 > 100: hue only (269 wraps to 29)
      {u"030-Y90R", -1, -1, -1},     // fewer than four characters before the hyphen
      {u"2030-Y10B", -1, -1, -1},    {u"2030-Y9XR", -1, -1, -1},    {u"2030-", -1, -1, -1},
      {u"20a0-Y90R", 234, -1, -1},   {u"", -1, -1, -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    int h = 0, s = 0, l = 0;
    NcsToHsl(QString::fromUtf16(c.ncs), h, s, l);
    EXPECT_EQ((std::array{h, s, l}), (std::array{c.h, c.s, c.l}))
        << QString::fromUtf16(c.ncs).toStdString();
  }
}

TEST(RALColors, HslToNcs) {
  // clang-format off
  const struct { int h, s, l; const char16_t* ncs; } cases[] = {
      {230, 240, 120, u"0098-R"},   // a hue share of 100 is the second letter alone
      {0, 0, 120, u"5000-N"},       // no chroma: neutral
      {0, 0, 240, u"0000-N"},
      {234, 103, 156, u"2030-Y90R"},
      {131, 240, 120, u"0098-B"},   // the start of the R..B sector
      {60, 240, 120, u"0098-G60Y"},
      {240, 240, 120, u""},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(HslToNcs(c.h, c.s, c.l), QString::fromUtf16(c.ncs))
        << c.h << "," << c.s << "," << c.l;
  // Every notation the routine writes is one NcsToHsl reads.
  for (int hue = 0; hue < 240; hue += 7)
    for (int sat = 0; sat <= 240; sat += 40)
      for (int lum = 0; lum <= 240; lum += 30) {
        const QString ncs = HslToNcs(hue, sat, lum);
        int h = 0, s = 0, l = 0;
        NcsToHsl(ncs, h, s, l);
        EXPECT_TRUE(h >= 0 && s >= 0 && l >= 0) << ncs.toStdString();
      }
}

TEST(RALColors, ClosestRalColour) {
  TColorValue red = 0;
  ASSERT_TRUE(RalColor(3020, red));
  int32_t code = 0;
  for (int tolerance : {0, 1, 10, 15}) {
    EXPECT_TRUE(RalFromColor(red, code, tolerance));
    EXPECT_EQ(code, 3020);
  }
  const TColorValue near = RgbValue(184 + 1, 29, 19 + 2);
  EXPECT_TRUE(RalFromColor(near, code, 10));
  EXPECT_EQ(code, 3020);
  EXPECT_FALSE(RalFromColor(near, code, 1));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(RalMatchIndex(RgbValue(255, 0, 255), 15), -1);  // nothing near magenta
  // The hashed search agrees with the nested scan, ties and borrows included: colours around
  // the table's own, and random ones.
  QRandomGenerator rng(61);
  int matched = 0;
  for (int i = 0; i < 300; ++i) {
    const int base = static_cast<int>(RalColorAt(rng.bounded(RalCount())));
    const TColorValue c = i % 2 ? static_cast<TColorValue>(rng.bounded(0x1000000))
                                : static_cast<TColorValue>(std::clamp(
                                      base + rng.bounded(-12, 13) + 256 * rng.bounded(-12, 13) +
                                          65536 * rng.bounded(-12, 13),
                                      0, 0xFFFFFF));
    // Far from the table the nested scan is slow: small tolerances there, any tolerance near it.
    const int tolerance = i % 2 ? rng.bounded(0, 5) : rng.bounded(0, 17);
    const int expected = referenceMatch(c, tolerance);
    EXPECT_EQ(RalMatchIndex(c, tolerance), expected)
        << std::hex << c << " tol " << std::dec << tolerance;
    if (expected >= 0) ++matched;
  }
  EXPECT_GT(matched, 50);  // the comparison saw real matches, not only misses
}

TEST(RALColors, ColorNameTexts) {
  // clang-format off
  const struct { const char16_t* text; ColorNameParts::Kind kind; int32_t code; const char16_t* ncs; } cases[] = {
      {u"RAL 3020 Traffic red", ColorNameParts::Kind::Ral, 3020, u""},
      {u"ral 9005", ColorNameParts::Kind::Ral, 9005, u""},
      {u"RAL 30x0 Traffic red", ColorNameParts::Kind::Other, 0, u""},
      {u"RAL", ColorNameParts::Kind::Other, 0, u""},
      {u"NCS 2030-Y90R (RGB 1,2,3)", ColorNameParts::Kind::Ncs, 0, u"2030-Y90R"},
      {u"NCS 2030 (RGB 1,2,3)", ColorNameParts::Kind::Other, 0, u""},  // "(" before character 12
      {u"Red:1,Green:2,Blue:3", ColorNameParts::Kind::Other, 0, u""},
      {u"None", ColorNameParts::Kind::Other, 0, u""},
  };
  // clang-format on
  for (const auto& c : cases) {
    const ColorNameParts p = ParseColorName(QString::fromUtf16(c.text));
    EXPECT_EQ(p.kind, c.kind) << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(p.ralCode, c.code);
    EXPECT_EQ(p.ncs, QString::fromUtf16(c.ncs));
  }
  EXPECT_EQ(NcsColorName(u"2030-Y90R"_s, RgbValue(1, 2, 3)), u"NCS 2030-Y90R (RGB 1,2,3)"_s);
  EXPECT_EQ(RgbColorName(RgbValue(10, 20, 30)), u"Red:10,Green:20,Blue:30"_s);
}
