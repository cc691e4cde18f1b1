/*
 * Checks the arithmetic behind a pallet choice and the unit conversions for mechanical values. The
 * pallet tests fill a PalletChoice by hand and compare its derived measures and the one message
 * PalletProblem reports; depths and stiffener texts are tested from plain numbers. Texts depend on
 * a shared user format, so tests that compare them set it first and reset it with nullopt at the
 * end.
 */
#include "specs/PalletRules.h"

#include "platform/UserFormat.h"
#include "specs/MechUnits.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace Qt::StringLiterals;

TEST(PalletRules, DerivedValues) {
  // clang-format off
  const struct { const char* name; int32_t style; double t, pcb, depth1; int32_t minThick; double sfcL, sfcU, travel; } cases[] = {
      {"Style1",         1, 3, 1.6, 0, 3, 1.6, 0,   1.4},
      {"Style1Thick",    1, 8, 1.6, 0, 3, 6.4, 4.8, 1.6},
      {"Style2Pocket",   2, 8, 1.6, 4, 8, 2.2, 0.6, 5.8},
      {"Style2Deep",     2, 12, 1.6, 6, 10, 4.7, 3.1, 7.3},   // from 5.5 mm the floor margin is 1.3
      {"OtherStyle",     3, 5, 1.6, 0, 4, 0, -1.6, 5},  // above 1: the floor rule
      {"Style1Base",     1, 5, 1.75, 0, 4, 3.4, 1.65, 1.6},  // 1.75 + 1.3 mm is above 3 mm
      {"Style2Base",     2, 8, 1.6, 2.65, 8, 3.55, 1.95, 4.45},  // 2.65 + 1.6 + 1.8 mm: 7, skipped
      {"Style2Below5.5", 2, 12, 1.6, 5.2, 10, 5.0, 3.4, 7.0},   // below 5.5 mm the margin is 1.8
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PalletChoice p;
    p.style = c.style;
    p.thick = c.t;
    p.pcb = c.pcb;
    p.depths = {0.5, c.depth1, 0, 0};
    EXPECT_EQ(PalletMinThick(p), c.minThick);
    // In each row PalletSfcL minus PalletSfcU is the board thickness, and the travel is the
    // material thickness minus PalletSfcL: for Style2Pocket 2.2 - 0.6 = 1.6 and 8 - 2.2 = 5.8.
    EXPECT_NEAR(PalletSfcL(p), c.sfcL, 1e-9);
    EXPECT_NEAR(PalletSfcU(p), c.sfcU, 1e-9);
    EXPECT_NEAR(PalletTravel(p), c.travel, 1e-9);
  }
  // The minimum skips the thicknesses the list lacks (7, 9, 11) and stops at 12.
  PalletChoice p;
  p.style = 2;
  p.pcb = 1.6;
  // Depth, board and 1.8 mm are added and rounded up to a listed thickness: 2.5 gives 5.9, so 6;
  // 3.2 gives 6.6, so 7 and then 8; 7.0 gives 10.4, so 11 and then 12.
  for (auto [depth, expected] : {std::pair{2.5, 6}, {3.2, 8}, {5.5, 10}, {7.0, 12}, {20.0, 12}}) {
    p.depths = {0.5, depth, 0, 0};
    EXPECT_EQ(PalletMinThick(p), expected) << depth;
  }
}

TEST(PalletRules, DepthNormalisation) {
  // clang-format off
  const struct { double in[3], out[3]; } cases[] = {
      {{0.7, 0.8, 2.0}, {1.0, 2.0, 0}},
      {{3.0, 2.0, 0},   {2.0, 3.0, 0}},
      {{2.0, 2.1, 0},   {2.1, 0, 0}},
      {{0.4, 0, 3.0},   {3.0, 0, 0}},   // nothing in front: the third moves up
      {{4.0, 3.0, 2.0}, {2.0, 3.0, 4.0}},
      {{2.0, 2.2, 2.4}, {2.4, 0, 0}},   // 0.2 apart counts as one pocket, twice over
      {{2.0, 2.25, 0},  {2.0, 2.25, 0}},  // further apart: two pockets
  };
  // clang-format on
  for (const auto& c : cases) {
    double d1 = c.in[0], d2 = c.in[1], d3 = c.in[2];
    // Works in place, hence the copies of the row. Depths come back ascending with zeros last,
    // close neighbours merge into the deeper one, and small pockets are raised: 0.7 and 0.8 become
    // a single 1.0. A depth of 0.4 is dropped.
    NormalisePalletDepths(d1, d2, d3);
    EXPECT_NEAR(d1, c.out[0], 1e-9) << c.in[0] << "/" << c.in[1] << "/" << c.in[2];
    EXPECT_NEAR(d2, c.out[1], 1e-9) << c.in[0] << "/" << c.in[1] << "/" << c.in[2];
    EXPECT_NEAR(d3, c.out[2], 1e-9) << c.in[0] << "/" << c.in[1] << "/" << c.in[2];
  }
}

TEST(PalletRules, StiffenersInTheUsersFormat) {
  setUserFormatForTesting(userFormatFromLocale(QLocale(QLocale::German, QLocale::Germany)));
  // The length is the first number minus the second, 200 - 20 = 180 mm, and only this figure takes
  // the user's decimal separator.
  EXPECT_EQ(PalletStiffenerText(u"Stiffeners: vert: "_s, 200, 20),
            u"Stiffeners: vert: 180,0 mm, 3 holes, 6 cm spacing"_s);
  setUserFormatForTesting(std::nullopt);
  setUserFormatForTesting(userFormatFromLocale(QLocale::c()));
  EXPECT_EQ(PalletStiffenerText(u"Stiffeners: vert: "_s, 200, 20),
            u"Stiffeners: vert: 180.0 mm, 3 holes, 6 cm spacing"_s);
  EXPECT_EQ(PalletStiffenerText(u"horizontal: "_s, 300, 42),
            u"horizontal: 258.0 mm, 4 holes, 6 cm spacing"_s);
  // Truncation toward zero: a short side still gets its one hole, a shorter one none.
  EXPECT_EQ(PalletStiffenerText(u"horizontal: "_s, 50, 42),
            u"horizontal: 8.0 mm, 1 holes, 6 cm spacing"_s);
  // The counts fit one hole plus one for each full 60 mm past the first 40: 95 leaves 55 and stays
  // at one, 100 leaves 60 and gets a second.
  EXPECT_EQ(PalletStiffenerText(u"horizontal: "_s, 95, 0),
            u"horizontal: 95.0 mm, 1 holes, 6 cm spacing"_s);
  EXPECT_EQ(PalletStiffenerText(u"horizontal: "_s, 100, 0),
            u"horizontal: 100.0 mm, 2 holes, 6 cm spacing"_s);
  // A length below zero, here 10 - 42 = -32, yields the label alone.
  EXPECT_EQ(PalletStiffenerText(u"horizontal: "_s, 10, 42), u"horizontal: "_s);
  EXPECT_EQ(PalletStiffenerText(u"horizontal: "_s, 0, 42), u"horizontal: "_s);
  setUserFormatForTesting(std::nullopt);
}

TEST(PalletRules, FirstBrokenRule) {
  setUserFormatForTesting(userFormatFromLocale(QLocale::c()));
  const QString thin =
      u"The material thickness is too small.\r\nPlease choose a thicker material."_s;
  const QString unavailable =
      u"The selected material is not available in the specified thickness.\r\nPlease choose a different material or thickness."_s;
  const QString travel =
      u"The vertical travel is too large.\r\nPlease choose a thinner material."_s;
  // The limit is passed as text so that its digits are tested: one decimal at least, a second when
  // needed, as in 6.0 and 6.65.
  const auto tooDeep = [](int n, const QString& max) {
    return u"Floor depth "_s + QString::number(n) +
           u" is too deep.\r\nThe maximum depth for this material thickness is "_s + max +
           u" mm.\r\nPlease choose a different material thickness or floor depth."_s;
  };
  // clang-format off
  const struct { const char* name; int32_t style, material; double t, pcb, d1, d2; QString message; } cases[] = {
      {"Fine",            1, 10, 3, 1.6, 0, 0, {}},
      {"Style2Fine",      2, 10, 8, 1.6, 4, 0, {}},
      {"Style2Thin",      2, 10, 6, 1.6, 4, 0, thin},
      {"Haysite4",        1, 18, 4, 1.6, 0, 0, unavailable},
      {"VonRoll3",        1, 4, 3, 1.0, 0, 0, unavailable},
      {"DurostoneCFR12",  1, 31, 12, 1.6, 0, 0, unavailable},
      {"Travel",          2, 10, 12, 1.6, 7, 0, travel},
      // The fixed 0.5 mm floor is floor depth 1, so the first edit reports 2.
      {"Depth1TooDeep",   2, 10, 12, 4.0, 7, 0, tooDeep(2, u"6.7"_s)},
      {"Depth2TooDeep",   2, 10, 12, 4.0, 2, 7, tooDeep(3, u"6.7"_s)},
      {"TwoDecimals",     2, 10, 12, 4.05, 7, 0, tooDeep(2, u"6.65"_s)},
      {"OneDecimalKept",  2, 10, 12, 4.7, 7, 0, tooDeep(2, u"6.0"_s)},
      {"Style1NoPockets", 1, 10, 12, 4.0, 7, 0, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PalletChoice p;
    p.style = c.style;
    p.material = c.material;
    p.thick = c.t;
    p.pcb = c.pcb;
    p.depths = {0.5, c.d1, c.d2, 0};
    // A single message comes back, so the order of the rules matters. In Depth1TooDeep the limit
    // is 12 - 4.0 - 1.3 = 6.7, and the travel of 7 + 1.3 = 8.3 is too large as well, yet the depth
    // is what must be reported.
    EXPECT_EQ(PalletProblem(p), c.message);
  }
  // The travel limit lies between 8.1 mm (a floor 6.8 mm deep) and 8.2 mm (6.9 mm deep).
  for (auto [depth, tooLarge] : {std::pair{6.8, false}, {6.9, true}}) {
    PalletChoice p;
    p.style = 2;
    p.material = 10;
    p.thick = 12;
    p.pcb = 1.6;
    p.depths = {0.5, depth, 0, 0};
    // Confirms that the row lands on 8.1 or 8.2 mm before the message is judged. The depth limit
    // here is 12 - 1.6 - 1.3 = 9.1, so that rule does not answer first.
    EXPECT_NEAR(PalletTravel(p), depth + 1.3, 1e-9);
    EXPECT_EQ(PalletProblem(p) == travel, tooLarge) << depth;
  }
  setUserFormatForTesting(std::nullopt);
}

TEST(MechUnits, ShownAndReadBack) {
  // clang-format off
  const struct { double stored; MeasureText (*shown)(double); double value; const char16_t* unit; double (*back)(double, const QString&); } cases[] = {
      {0.5, AreaShown, 50, u"cm²", AreaToDm2},       {250, AreaShown, 2.5, u"m²", AreaToDm2},
      {42, AreaShown, 42, u"dm²", AreaToDm2},        {1500, VolumeShown, 1.5, u"dm³", VolumeToCm3},
      {2500000, VolumeShown, 2.5, u"m³", VolumeToCm3}, {0.25, VolumeShown, 250, u"mm³", VolumeToCm3},
      {8.75, VolumeShown, 8.75, u"cm³", VolumeToCm3},
  };
  // clang-format on
  for (const auto& c : cases) {
    const MeasureText m = c.shown(c.stored);
    EXPECT_NEAR(m.value, c.value, 1e-9) << c.stored;
    EXPECT_EQ(m.unit, QString::fromUtf16(c.unit));
    // Each row pairs a display function with its inverse, so value and unit must lead back to the
    // stored number: 0.5 dm² shows as 50 cm² and returns as 0.5.
    EXPECT_NEAR(c.back(m.value, m.unit), c.stored, 1e-9);
  }
  EXPECT_EQ(WeightShown(10000).unit, u"g"_s);
  EXPECT_EQ(WeightShown(10001).unit, u"kg"_s);
  EXPECT_EQ(WeightToGrams(12.5, u"kg"_s), 12500);
  EXPECT_EQ(WeightToGrams(21.6, u"kg"_s), 21600);
  EXPECT_EQ(WeightToGrams(512, u"g"_s), 512);
  // Larger sizes get fewer decimals, and 1000 mm still belongs to the two-decimal range.
  for (auto [mm, decimals] : {std::pair{0.5, 4}, {5.0, 3}, {50.0, 2}, {1000.0, 2}, {1500.0, 1}})
    EXPECT_EQ(SizeDecimals(mm), decimals) << mm;
  EXPECT_EQ(MechMaterials().size(), 17);
  EXPECT_EQ(MechDensity(10), 1.35);
  EXPECT_EQ(MechDensity(11), 2.7);
}
