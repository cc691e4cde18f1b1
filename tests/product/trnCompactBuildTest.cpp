/*
 * Runs build texts such as "1600=P 18 x 18 P" through the parser and compares items, derived
 * values, display texts and material records with fixed expectations. A text gives the nominal
 * thickness in µm, an equals sign, an optional link layer in angle brackets, and the items from
 * layer 1 down, separated by blanks; a tolerance may follow after "{" and a material after "|".
 * The constructor parses and computes everything, so the tests read fields and getters straight
 * away. The later tests turn to ply thicknesses and to the material tables, which are also
 * compared with a catalogue file found through testDataDir().
 */
#include "product/trnCompactBuild.h"

#include "TestPaths.h"
#include "platform/Exception.h"
#include "product/trnLaminates.h"
#include "product/trnStdBuildups.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <string>

namespace {

// clang-format off
const char16_t* const kExampleBuilds[] = {
    u"1600=x", u"1600=x 35", u"1550=P 18 x 18 P", u"1610=P 18 1x1080 35 1400 35 1x1080 18 P",
    u"1600=35 x x-t",
    u"1846=P 18 508}[\"RO4003C^4103/10^280^N^Rogers\"] 18 1320 18 P",
    u"970=P 18 90-p}[\"1x3313\"] 35 100 35 2x1080-p 35 100 35 2x1080-p 35 100 35 90-p}[\"1x3313\"] 18 P",
    u"1600=P 18 x 35 x 35 x 18 P|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]",
    u"1492=P 18 1x1080 18 1080 18 1x1080 18 200}Panasonic_R1755C 18 1x1080 18 P",
    u"1600=P 18 x 18 P{0.15mm", u"1600=<2>P 18 x 18 P", u"1600=P 18 x 18 P ALU",
    u"1600=P 18 x ALU x 18 P", u"1600=P 18 x 18 P|Rogers 4003C (IPC-4103 /10)",
    u"1600=P 18  x 18 P", u"50=P 18-f x-f 18-f P", u"1600=P 18 x-s 18 P SM",
};
// clang-format on

TEST(TCompactBuild, EmptyTextIsAFreeBoardWithoutCopper) {
  // The braces matter: with QString() in their place this line would declare a function and not an
  // object.
  const TCompactBuild b(QString{});
  EXPECT_EQ(b.ItemCount(), 1);
  EXPECT_EQ(b.GetItem(0).fStyle, clsDielectric);
  EXPECT_EQ(b.fLay, 0);
  EXPECT_TRUE(b.fFree);
  EXPECT_EQ(b.fCore, 1600);
  EXPECT_EQ(b.fTol, "10%");
  EXPECT_EQ(b.fProdType, 1);
  EXPECT_EQ(b.fMatl, R"(["FR-4^4101/21^110"])");
  // Empty text is read as "1600=x", one free dielectric in a 1600 µm board, and the rebuilt text
  // shows that default.
  EXPECT_EQ(b.fCBD, "1600=x");
  EXPECT_EQ(b.StackupText(), "");
}

TEST(TCompactBuild, ParsesThePublishedVectors) {
  struct Case {
    const char* cbd;
    int items, lay, cuO, cuI, core, thk, prodType;
    const char* tol;
  };
  // clang-format off
  const Case cases[] = {
      {"1550=P 18 x 18 P",                        5, 2, 38, 0,  1550, 1550, 1,  "10%"},
      {"1610=P 18 1x1080 35 1400 35 1x1080 18 P", 9, 4, 38, 35, 1400, 1610, 1,  "10%"},
      {"1600=35 x x-t",                           3, 1, 35, 0,  800,  1600, 13, "10%"},
      {"1600=x 35",                               2, 1, 35, 0,  1600, 1600, 1,  "10%"},
      {"800=x",                                   1, 0, 0,  0,  800,  800,  1,  "0.10mm"},
      {"900=x",                                   1, 0, 0,  0,  900,  900,  1,  "10%"},
      {"1600=P 18 x 18 P{0.15mm",                 5, 2, 38, 0,  1600, 1600, 1,  "0.15mm"},
      {"50=x 35|[\"Polyimide (Flex)^4204/1\"]",   2, 1, 35, 0,  50,   50,   5,  "0.10mm"},
      {"50=P 18-f x 18 P",                        5, 2, 38, 0,  50,   50,   9,  "0.10mm"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cbd);
    const TCompactBuild b(QString::fromUtf8(c.cbd));
    EXPECT_EQ(b.ItemCount(), c.items);
    EXPECT_EQ(b.fLay, c.lay);
    // A plated 18 µm foil counts 18 + 20 = 38, an unplated 35 stays 35, and a build without copper
    // gives 0.
    EXPECT_EQ(b.fCuO, c.cuO);
    EXPECT_EQ(b.fCuI, c.cuI);
    // The core is the fixed 1400 item where there is one. Otherwise it is the share of a free
    // item: "1600=35 x x-t" has two, so 1600 / 2 = 800.
    EXPECT_EQ(b.fCore, c.core);
    EXPECT_EQ(b.fThk, c.thk);
    EXPECT_EQ(b.fProdType, c.prodType);
    // A tolerance after "{" is taken as written. Without one the default depends on the build: 800
    // µm gives 0.10mm, 900 µm gives 10%.
    EXPECT_EQ(b.fTol, QString::fromUtf8(c.tol));
  }
}

TEST(TCompactBuild, FixedFourLayerBuildDerivesItsValues) {
  const TCompactBuild b(QStringLiteral("1610=P 18 1x1080 35 1400 35 1x1080 18 P"));
  EXPECT_FALSE(b.fFree);
  // The sum of all items, outer copper included: 2 * (20 + 18 + 70 + 35) + 1400 = 1686. The
  // nominal 1610 leaves out the 38 µm of copper on either side.
  EXPECT_EQ(b.TotalThickness(), 1686);
  EXPECT_EQ(b.LayerCuThickness(1), 38);
  EXPECT_EQ(b.LayerCuThickness(2), 35);
  // A layer number past the last one answers 0 and does not raise, unlike GetItem with a bad
  // index.
  EXPECT_EQ(b.LayerCuThickness(5), 0);
  EXPECT_EQ(b.WeightPerArea(), 44);
  EXPECT_TRUE(b.IsPrepregCoreAlternating());
  EXPECT_EQ(b.MaxPrepregThickness(), 70);
  // Layers count from 1 and items from 0: P, 18, 1x1080, 35 and 1400 are items 0 to 4, so the
  // third copper layer is item 5.
  EXPECT_EQ(b.IndexOfLayer(3), 5);
  EXPECT_EQ(b.GetItem(0).fLayerNo, 1);  // plating belongs to the foil below it
  // 38 µm and 35 µm both fall into the band named 1 oz, so only the µm values tell them apart.
  EXPECT_EQ(b.CopperText(), "1 oz (38 µm) outer, 1 oz (35 µm) inner");
  // One item per line, with a line end after the last one as well.
  EXPECT_EQ(b.fBld, "P\r\n18\r\n1x1080\r\n35\r\n1400\r\n35\r\n1x1080\r\n18\r\nP\r\n");
  EXPECT_EQ(b.CountCuWeightLayers(1), 4);  // 18 + 20 plating = 38, and 35 twice
}

// The thickness of a free item: what the fixed items leave, shared among the free ones; skin
// items at the ends do not count as fixed.
TEST(TCompactBuild, FreeThicknessSharesWhatTheFixedItemsLeave) {
  // In the first case the fixed items take 2 * (20 + 18 + 35) = 146, and 1454 / 3 is cut to the
  // whole number 484. In the last case the stiffener sits inside the plating and counts as fixed,
  // so 111 + 200 = 311 is taken off.
  const struct {
    const char* build;
    int32_t free;
  } cases[] = {
      {"1600=P 18 x 35 x 35 x 18 P", 484},             // (1600 - 146) / 3
      {"1700=SM P 18 x 35 x 18 P SM", 794},            // (1700 - 111) / 2, masks left out
      {"1600=P 18 1x1080 35 x 35 1x1080 18 P", 1314},  // one free item of a multilayer
      {"1600=P 18 1x1080 35 1400 35 1x1080 18 P", 0},  // no free item
      // A stiffener second or second-last is skin as well; one further in is not.
      {"1700=P 18 x 35 x 18 P 200-s SM", 794},
      {"1700=SM 200-s P 18 x 35 x 18 P 200-s SM", 794},
      {"1700=SM P 200-s 18 x 35 x 18 P SM", 694},  // (1700 - 311) / 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.build);
    EXPECT_EQ(TCompactBuild(QString::fromLatin1(c.build)).FreeThickness(), c.free);
  }
}

// Copper layers by weight class, each conductor with 20 µm for every plating item next to it.
TEST(TCompactBuild, CopperLayersByWeightClass) {
  // The class follows the copper with its plating. A foil of 25 becomes 45 µm and lands in class
  // 15, 65 becomes 85 in class 25, and "P P 18" carries 18 + 2 * 20 = 58 µm and so belongs to
  // class 2, not 1.
  const struct {
    const char* build;
    int32_t cls, count;
  } cases[] = {
      {"1600=P 18 x 70 x 70 x 18 P", 1, 2},
      {"1600=P 18 x 70 x 70 x 18 P", 2, 2},
      {"1600=P 18 x 70 x 70 x 18 P", 0, 0},
      {"1600=P 25 x 45 x 45 x 25 P", 15, 4},
      {"1600=P 35 x 105 x 105 x 35 P", 2, 2},
      {"1600=P 35 x 105 x 105 x 35 P", 3, 2},
      {"1600=P 65 x 65 P", 25, 2},
      {"1600=12 x 12", 0, 2},
      {"1600=P P 18 x 18 P P", 2, 2},
      {"1600=P P 18 x 18 P P", 1, 0},
      // Class -1 counts the copper layers that hold no copper at all: exactly 0 µm, no plating.
      {"1600=0 x 35", -1, 1},
      {"1600=0 x 0", -1, 2},
      {"1600=P 0 x 0 P", -1, 0},  // plated: 20 µm each
      {"1600=0 x 12", 0, 1},      // class 0 starts at 1 µm: the empty layer is not in it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.build) + " class " + std::to_string(c.cls));
    EXPECT_EQ(TCompactBuild(QString::fromLatin1(c.build)).CountCuWeightLayers(c.cls), c.count);
  }
}

TEST(TCompactBuild, CopperWeightTexts) {
  const TCompactBuild b(QStringLiteral("1550=P 18 x 18 P"));
  // The base thickness is the foil alone, without the 20 µm of plating.
  EXPECT_EQ(b.CuBaseThk(true), 18);
  // With two copper layers the single free item gets the full nominal 1550. The copper is taken
  // off only in a multilayer, as in the 1314 case above.
  EXPECT_EQ(b.FreeThickness(), 1550);
  // The arguments choose finished or base copper, ounces or µm, and outer or inner layers, in that
  // order. Base copper of 18 µm reads ½ oz, finished copper of 38 µm reads 1 oz.
  EXPECT_EQ(b.GetCuWt(false, true, true), "½/½ oz");
  EXPECT_EQ(b.GetCuWt(true, true, true), "1/1 oz");
  EXPECT_EQ(b.GetCuWt(true, false, true), "38/38 µm");
  EXPECT_EQ(TCompactBuild(QStringLiteral("1600=x")).GetCuWt(true, true, true), "None");
  // Between the named weights the ounces are computed: 25 µm / 35 = 0.714...
  EXPECT_EQ(TCompactBuild(QStringLiteral("1600=x 25")).GetCuWt(true, true, true), "0.7 oz");
  // Only a plated outer layer of two or more layers loses its 20 µm of plating when unfinished.
  EXPECT_EQ(TCompactBuild(QStringLiteral("1600=x 35")).GetCuWt(false, false, true), "35 µm");
  // 35 - 20 = 15 on both sides, although the text lists no P item.
  EXPECT_EQ(TCompactBuild(QStringLiteral("1600=35 x 35")).GetCuWt(false, false, true), "15/15 µm");
  EXPECT_EQ(TCompactBuild(QStringLiteral("1600=P 18 x 35 x 35 x 18 P")).GetCuWt(false, false, false),
            "35/35 µm");
  // CuText adds ounces only where the thickness has a named weight; 25 µm lies between ½ and 1 oz
  // and is shown in µm alone.
  EXPECT_EQ(TCompactBuild::CuText(105), "3 oz (105 µm)");
  EXPECT_EQ(TCompactBuild::CuText(25), "25 µm");
}

// Each named ounce weight at both ends of its band, and the computed weight just outside.
TEST(TCompactBuild, OunceBandsOfTheCopperWeight) {
  const struct {
    int32_t um;
    const char* oz;
  } cases[] = {
      {0, "0"},     {3, "0"},     {4, "1/8"},   {7, "1/8"},   {8, "¼"},     {10, "¼"},
      {11, "1/3"},  {14, "1/3"},  {15, "½"},    {20, "½"},    {21, "0.6"},  {29, "0.8"},
      {30, "1"},    {45, "1"},    {46, "1.3"},  {59, "1.7"},  {60, "2"},    {80, "2"},
      {81, "2.3"},  {89, "2.5"},  {90, "3"},    {120, "3"},   {121, "3.5"}, {125, "4"},
      {155, "4"},   {156, "4.5"}, {160, "5"},   {190, "5"},   {191, "5.5"}, {195, "6"},
      {225, "6"},   {226, "6.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.um);
    // A one-layer build has no plating, so the number in the text is exactly the weight looked up.
    // Between the bands the value is divided by 35: 46 / 35 = 1.31 reads "1.3", and 191 / 35 =
    // 5.46 reads "5.5".
    const TCompactBuild b(QStringLiteral("1600=x ") + QString::number(c.um));
    EXPECT_EQ(b.GetCuWt(true, true, true), QString::fromUtf8(c.oz) + QStringLiteral(" oz"));
  }
}

TEST(TCompactBuild, LinkLayerIsCarriedOnlyWhenPositive) {
  const TCompactBuild linked(QStringLiteral("1600=<2>P 18 x 18 P"));
  EXPECT_EQ(linked.fLinkLayer, 2);
  EXPECT_EQ(linked.fCBD, "1600=<2>P 18 x 18 P");
  const TCompactBuild zero(QStringLiteral("1600=<0>x"));
  EXPECT_EQ(zero.fLinkLayer, 0);
  // The 0 is kept in the field but left out of the rebuilt text.
  EXPECT_EQ(zero.fCBD, "1600=x");
  const TCompactBuild unclosed(QStringLiteral("1600=<2 x"));
  // Without the closing bracket there is no link layer, and "<2" stays behind as an item of its
  // own next to "x".
  EXPECT_EQ(unclosed.fLinkLayer, -1);
  EXPECT_EQ(unclosed.ItemCount(), 2);
}

TEST(TCompactBuild, MetalBaseShorthand) {
  // ALU stands for a free metal carrier, "x-t", with a free dielectric added on each side that has
  // a neighbour: one before it at the end of a build, one before and one after it in the middle.
  EXPECT_EQ(TCompactBuild(QStringLiteral("1600=P 18 x 18 P ALU")).fBldMat, "P 18 x 18 P x x-t");
  EXPECT_EQ(TCompactBuild(QStringLiteral("1600=P 18 x ALU x 18 P")).fBldMat,
            "P 18 x x x-t x x 18 P");
  const TCompactBuild single(QStringLiteral("1600=35 x x-t"));
  EXPECT_EQ(single.GetItem(0).fStyle, clsConductor);
  EXPECT_EQ(single.GetItem(2).fStyle, clsThermal);
  EXPECT_EQ(single.fFreeCount, 2);
  EXPECT_TRUE(single.HasThermalCarrier());
  // Here the carrier is the last item. It counts as inner only with further items on both sides,
  // as in the build below.
  EXPECT_FALSE(single.HasInnerCarrier());
  EXPECT_TRUE(TCompactBuild(QStringLiteral("1600=P 18 x x-t x 18 P")).HasInnerCarrier());
}

TEST(TCompactBuild, MaterialParts) {
  const TCompactBuild alias(QStringLiteral("1600=P 18 x 18 P|Rogers 4003C (IPC-4103 /10)"));
  // The text after "|" is looked up among the aliases and replaced by the material's own record,
  // so the rebuilt text no longer holds the alias.
  EXPECT_EQ(alias.fMatl, R"(["RO4003C^4103/10^280^N^Rogers"])");
  EXPECT_EQ(alias.fCBD, R"(1600=P 18 x 18 P|["RO4003C^4103/10^280^N^Rogers"])");
  EXPECT_EQ(alias.GetTg(), 280);
  const TCompactBuild unknown(QStringLiteral("1600=P 18 x 18 P|Unobtainium 7"));
  // Text that no alias matches is not lost: the record gets the general name of its style and
  // keeps the text as its description.
  EXPECT_EQ(unknown.fDefMatlRec.Name, "Dielectric");
  EXPECT_EQ(unknown.fDefMatlRec.Descr, "Unobtainium 7");

  const TCompactBuild item(
      QStringLiteral("1846=P 18 508}[\"RO4003C^4103/10^280^N^Rogers\"] 18 1320 18 P"));
  // The default material comes first, and materials set on single items follow in parentheses.
  EXPECT_EQ(item.fMatl,
            R"(["FR-4^4101/21^110"] (["RO4003C^4103/10^280^N^Rogers"]))");
  EXPECT_EQ(item.MaterialText(),
            "FR-4, IPC-4101/21, Tg>110 (typical Tg=130) (RO4003C, IPC-4103/10, Tg>280, "
            "Manuf: Rogers)");
  EXPECT_TRUE(item.HasSpecialMaterial());
  EXPECT_EQ(item.fLay, 3);
  EXPECT_EQ(item.GetItem(2).fStyle, clsDielectric);

  const TCompactBuild underscores(QStringLiteral(
      "1492=P 18 1x1080 18 1080 18 1x1080 18 200}Panasonic_R1755C 18 1x1080 18 P"));
  // Blanks separate the items, so a material name inside an item is written with underscores,
  // which are turned back into blanks here.
  EXPECT_EQ(underscores.GetItem(8).fDescr, "Panasonic R1755C");
  EXPECT_EQ(underscores.GetItem(8).fMatl.Descr, "Panasonic R1755C");
}

TEST(TCompactBuild, SpecialMaterialRule) {
  // A maker's name alone does not make a material special: IT-180 from ITEQ is not, while
  // halogen-free FR-4 without any maker is.
  const struct {
    const char* cbd;
    bool special;
  } cases[] = {
      {"1600=P 18 x 18 P", false},
      {"1600=P 18 x 18 P|[\"FR-4 Halogen-free^4101/92^110^Y\"]", true},
      {"1600=P 18 x 18 P|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", false},
      {"1600=P 18 x 18 P|[\"IT-180^4101/129^170^N^ITEQ\"]", false},
      {"1600=P 18 x 18 P|[\"RO4350B^4103/11^280^N^Rogers\"]", true},
      {"1600=P 18 x 18 P|[\"370HR^4101/126^170^N^Isola\"]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cbd);
    EXPECT_EQ(TCompactBuild(QString::fromUtf8(c.cbd)).HasSpecialMaterial(), c.special);
  }
}

TEST(TCompactBuild, ItemSuffixes) {
  const TCompactBuild b(QStringLiteral("970=P 18 90-p}[\"1x3313\"] 35 100-ci 35 2x1080-p 35 P"));
  EXPECT_EQ(b.GetItem(2).fStyle, clsPrepreg);
  // Suffix letters combine: in "100-ci" the c makes the item a core and the i marks it as
  // impedance-critical.
  EXPECT_EQ(b.GetItem(4).fStyle, clsCore);
  EXPECT_TRUE(b.GetItem(4).fImped);
  EXPECT_TRUE(b.HasImpedance());
  // Two plies of 1080 at 70 µm each.
  EXPECT_EQ(b.GetItem(6).fThick, 140);
  const TCompactBuild flex(QStringLiteral("100=P 18-f 25-fl x-f 18-f P"));
  // In "25-fl" the l makes a cover layer and the f marks it flexible. It is no copper, so fFlexLay
  // below counts just the two foils.
  EXPECT_EQ(flex.GetItem(2).fStyle, clsCoverLay);
  EXPECT_EQ(flex.GetItem(2).GetThickness(), 25);
  EXPECT_EQ(flex.fFlexLay, 2);
  EXPECT_TRUE(flex.GetItem(0).fFlex);  // plating next to a flexible foil bends with it
  EXPECT_EQ(flex.fProdType, 5);
}

TEST(TCompactBuild, ItemMaterialsDecideThermalAndFlexibleItems) {
  const struct {
    const char* token;
    bool cu;
    TCBDLayerStyle style;
    bool flex;
  } cases[] = {
      {"1500}Aluminium_5052", false, clsThermal, false},  // "alu" in the material: a carrier
      {"1500}ALU_base", true, clsThermal, false},
      {"50}Pyralux_AP_alu", false, clsDielectric, false},  // ... unless it is Pyralux
      {"x}Polyimide_Flex", false, clsDielectric, true},     // "flex" in a dielectric's material
      {"2x1080-p}FLEX_prepreg", false, clsPrepreg, true},
      {"35}Flex_copper", true, clsConductor, false},        // not on copper
      {"100}Rogers", false, clsDielectric, false},
  };
  for (const auto& c : cases) {
    // The flag tells how a bare number is read: 35 with true is a conductor, 100 with false a
    // dielectric. A metal carrier is recognised with either value.
    const TCBDLayer item(QString::fromUtf8(c.token), c.cu);
    EXPECT_EQ(item.fStyle, c.style) << c.token;
    EXPECT_EQ(item.fFlex, c.flex) << c.token;
  }
}

TEST(TCompactBuild, TwoLayerFlexPlatesTwelveMicrons) {
  const TCompactBuild flex(QStringLiteral("50=P 18-f x-f 18-f P"));
  EXPECT_EQ(flex.fProdType, 5);
  // 18 µm of foil plus 12 µm of plating.
  EXPECT_EQ(flex.fCuO, 30);
  EXPECT_EQ(flex.LayerCuThickness(1), 30);
  EXPECT_EQ(flex.LayerCuThickness(2), 30);
  // A rigid build, and a flexible one of more layers, plate 20 µm.
  const TCompactBuild rigid(QStringLiteral("50=P 18 x 18 P"));
  EXPECT_EQ(rigid.fCuO, 38);
  EXPECT_EQ(rigid.LayerCuThickness(1), 38);
  const TCompactBuild four(QStringLiteral("200=P 18-f x-f 18-f x-f 18-f x-f 18-f P"));
  EXPECT_EQ(four.fCuO, 38);
  EXPECT_EQ(four.LayerCuThickness(4), 38);
}

TEST(TCompactBuild, TwoBlanksGiveAnUnreadableItem) {
  const TCompactBuild b(QStringLiteral("1600=P 18  x 18 P"));
  // The two blanks enclose an empty item, which is kept at index 2 so that the mistake stays
  // visible in the result. ASSERT guards the index used next.
  ASSERT_EQ(b.ItemCount(), 6);
  EXPECT_EQ(b.GetItem(2).fStyle, clsOther);
  EXPECT_EQ(b.GetItem(2).fThick, -1);
  // The index equal to the count is already out of range, and it raises instead of being clamped.
  EXPECT_THROW(b.GetItem(b.ItemCount()), ERangeError);
  EXPECT_THROW(b.GetItem(-1), ERangeError);
}

// The build text the Gerber job import writes for tests/data/gbrjob/cad-full.gbrjob: its items
// end with a blank before the material part.
const char16_t kJobBuild[] =
    u"1540=P 18 200}[\"FR4^^N^^_Dk=4.5_Df=0.02\"] 35 1000}[\"FR-4_Mid-Tg^4101/24^150\"] 35 "
    u"200}[\"FR-4^4101/21^110\"] 18 P |[\"FR4^^N^^Type: dielectric layer 1 (prepreg) Dk=4.5 Df=0.02\"]";

TEST(TCompactBuild, BlanksAroundTheItemsAddNoItem) {
  const TCompactBuild job{QString::fromUtf16(kJobBuild)};
  EXPECT_EQ(job.ItemCount(), 9);
  EXPECT_EQ(job.fLay, 4);
  EXPECT_EQ(job.fCuO, 38);
  EXPECT_EQ(job.fCuI, 35);
  // With every item fixed, the nominal thickness is computed from what lies between the outer
  // copper: 200 + 35 + 1000 + 35 + 200 = 1470. The 1540 in the text is not used.
  EXPECT_EQ(job.fThk, 1470);
  EXPECT_EQ(job.CopperText(), "1 oz (38 µm) outer, 1 oz (35 µm) inner");
  // A blank taken for an item could bring a free thickness into a build whose items are all fixed.
  EXPECT_FALSE(job.StackupText().contains(u"free thickness")) << job.StackupText().toStdString();
  EXPECT_TRUE(job.fCBD.contains(u" 18 P|[\"FR4^")) << job.fCBD.toStdString();

  // Blanks may stand after the equals sign, after the link layer, before the tolerance and at the
  // end. The first case also shows the nominal value being corrected: the one dielectric is 1600,
  // so 1670 is rebuilt as 1600.
  const struct {
    const char* cbd;
    const char* rebuilt;
  } cases[] = {
      {"1670=P 18 1600 18 P ", "1600=P 18 1600 18 P"},
      {"1600= P 18 x 18 P", "1600=P 18 x 18 P"},
      {"1600=P 18 x 18 P {0.15mm", "1600=P 18 x 18 P{0.15mm"},
      {"1600=<2> P 18 x 35 x 35 x 18 P ", "1600=<2>P 18 x 35 x 35 x 18 P"},
      {"1600= ", "1600=x"},
  };
  for (const auto& c : cases) {
    const TCompactBuild b{QString::fromUtf8(c.cbd)};
    const TCompactBuild plain{QString::fromUtf8(c.rebuilt)};
    // The plain text is parsed as well, so the item count and inner copper are compared with a
    // build that never had the extra blanks.
    EXPECT_EQ(b.fCBD, c.rebuilt) << c.cbd;
    EXPECT_EQ(b.ItemCount(), plain.ItemCount()) << c.cbd;
    EXPECT_EQ(b.fCuI, plain.fCuI) << c.cbd;
  }
}

TEST(TCompactBuild, OverflowRaisesInsteadOfWrapping) {
  // Twice 2147483647 is 4294967294, beyond a 32-bit signed sum. The constructor itself has to
  // raise, since it computes the totals.
  EXPECT_THROW(TCompactBuild(QStringLiteral("1=35 2147483647 2147483647 35")), EIntOverflow);
}

TEST(TCompactBuild, StackupTextOfAFixedBuild) {
  const TCompactBuild b(QStringLiteral("1610=P 18 1x1080 35 1400 35 1x1080 18 P"));
  // One line per item, led by ten marks that show its kind; the twenty backslashes in the literal
  // are ten in the text. Thin items are given in µm, while 1400 is given as 1.4 mm.
  EXPECT_EQ(b.StackupText(),
            "----------  copper plating 20 µm\r\n"
            "----------  copper 18 µm\r\n"
            "//////////  1x1080 Prepreg 1x1080 70 µm\r\n"
            "----------  copper 35 µm\r\n"
            "\\\\\\\\\\\\\\\\\\\\  1.4 mm\r\n"
            "----------  copper 35 µm\r\n"
            "//////////  1x1080 Prepreg 1x1080 70 µm\r\n"
            "----------  copper 18 µm\r\n"
            "----------  copper plating 20 µm\r\n"
            "Nominal thickness: 1.61 mm\r\n"
            "Material: FR-4, IPC-4101/21, Tg>110 (typical Tg=130)\r\n"
            "Thickness tolerance: ±10%\r\n");
}

TEST(TCompactBuild, StackupTextOfAMetalBaseBuild) {
  const TCompactBuild b(QStringLiteral("1600=35 x x-t"));
  // Three items give five lines, because a line of slashes without text is put before and after
  // the metal carrier. Free items show "(free thickness)" in place of a number.
  EXPECT_EQ(b.StackupText(),
            "----------  copper 35 µm\r\n"
            "\\\\\\\\\\\\\\\\\\\\  (free thickness)\r\n"
            "//////////  \r\n"
            "##########  thermal metal carrier Aluminum (free thickness)\r\n"
            "//////////  \r\n"
            "Nominal thickness: 1.6 mm\r\n"
            "Material: FR-4, IPC-4101/21, Tg>110 (typical Tg=130)\r\n"
            "Thickness tolerance: ±10%\r\n");
}

// The lines of stiffener, adhesive, cover layer, flexible, impedance-critical and air-gap items.
TEST(TCompactBuild, StackupTextOfAFlexBuild) {
  const TCompactBuild b(QStringLiteral("500=200-s 25-a 25-l 18-f 50-fi 18-f 25-l 100-g"));
  const QString text = b.StackupText();
  // Only the start and the end are compared; the material line between them is left open. The
  // nominal value is the 50 µm dielectric between the two foils, not the 500 in the text.
  EXPECT_TRUE(
      text.startsWith(QString::fromUtf8("==========  stiffener Stiffener 200 µm\r\n"
                                        "oooooooooo  adhesive Adhesive 25 µm\r\n"
                                        "~~~~~~~~~~  cover layer Cover layer 25 µm\r\n"
                                        "----------  copper FLEX 18 µm\r\n"
                                        "\\\\\\\\\\\\\\\\\\\\  FLEX Ω-Critical **FLEX 50 µm\r\n"
                                        "----------  copper FLEX 18 µm\r\n"
                                        "~~~~~~~~~~  cover layer Cover layer 25 µm\r\n"
                                        "            air gap Air gap 100 µm\r\n"
                                        // the dielectric between the foils
                                        "Nominal thickness: 0.05 mm\r\n")))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(QString::fromUtf8("Thickness tolerance: ±0.10mm\r\n")));
}

TEST(TCompactBuild, HalogenFreeNeedsEveryDielectricToBe) {
  // Items without a material of their own count as FR-4 whatever the default says.
  EXPECT_FALSE(TCompactBuild(QStringLiteral("1550=P 18 x 18 P|[\"FR-4 Halogen-free^4101/92^110^Y\"]"))
                   .IsHalogenFree());
  // The material is set on the item itself here, and this is what the check looks at.
  EXPECT_TRUE(TCompactBuild(QStringLiteral("1550=P 18 x}IPC-4101/92 18 P")).IsHalogenFree());
}

TEST(TCompactBuild, PrepregCoreOrder) {
  EXPECT_TRUE(TCompactBuild(QStringLiteral("1000=P 18 1x7628 35 150-c 35 1x7628 18 P"))
                  .IsPrepregCoreAlternating());
  // This build alternates too, but with cores on the outside, and that order does not count:
  // prepreg has to lie outermost.
  EXPECT_FALSE(TCompactBuild(QStringLiteral("1000=P 18 150-c 35 1x7628 35 150-c 18 P"))
                   .IsPrepregCoreAlternating());
}

TEST(TCompactBuild, ColoursByStyle) {
  const TCompactBuild b(QStringLiteral("1600=P 18 x 18 P"));
  EXPECT_EQ(b.GetItem(1).GetColor(), 0x000077DDu);  // 221, 119, 0 as $00BBGGRR
  // The same colour value as on screen, with 07 in the top byte.
  EXPECT_EQ(b.GetItem(1).GetPdfColor(), 0x070077DDu);
  // Where the screen uses the button-face colour, the PDF gets plain white, FFFFFF, with the same
  // top byte.
  EXPECT_EQ(TCBDLayer(QStringLiteral("-1g"), false).GetPdfColor(), 0x07FFFFFFu);
  EXPECT_EQ(TCBDLayer(QStringLiteral("-1g"), false).GetColor(), kClBtnFace);
}

// Every build the catalogue and the examples hold rebuilds to the same text and values. (The
// tolerance default may change with the thickness the parser computes, so it is not compared.)
TEST(TCompactBuild, NormalisedTextIsStable) {
  QStringList builds;
  for (const char16_t* text : kExampleBuilds) builds << QString::fromUtf16(text);
  // Catalogue IDs have gaps, so the whole range is tried and IDs that answer an empty text are
  // passed over.
  for (int32_t id = 0; id <= 31000; ++id)
    if (!StdBuildupCBD(id).isEmpty()) builds << StdBuildupCBD(id);
  // Without this check an empty catalogue would leave only the few examples, and the test would
  // pass without proving much.
  ASSERT_GT(builds.size(), 50);
  for (const QString& text : builds) {
    SCOPED_TRACE(text.toStdString());
    const TCompactBuild first(text);
    // The rebuilt text is compared with a second rebuild, not with the input, because the first
    // parse may rewrite it, for example by writing out ALU.
    const TCompactBuild second(first.fCBD);
    EXPECT_EQ(second.fCBD, first.fCBD);
    EXPECT_EQ(second.fThk, first.fThk);
    EXPECT_EQ(second.fLay, first.fLay);
    EXPECT_EQ(second.fCuO, first.fCuO);
    EXPECT_EQ(second.fMatl, first.fMatl);
  }
}

TEST(PlyThickness, SumsPliesAndIgnoresNotes) {
  const struct {
    const char* plies;
    int32_t um;
  } cases[] = {{"2x7628+1x2116", 475}, {"1x3313+1x7628+1x3313", 360}, {"2x1080 (140µm)", 140},
               {"2X106", 100},         {"ax7628", 0},                {"1x9999", 0},
               {"7628", 0},            {"", 0}};
  // Each part is a count, an x of either case and a glass style: "2X106" is 2 * 50 = 100. A note
  // after a blank is ignored. A missing or unreadable count and an unknown style give 0 and do not
  // raise.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plies);
    EXPECT_EQ(PlyThickness(QString::fromUtf8(c.plies)), c.um);
  }
  // Takes the bare style without a count and answers the thickness of one ply.
  EXPECT_EQ(GlassStyleThickness(QStringLiteral("2113")), 100);
}

TEST(TCBDMatl, TextFormRoundTrip) {
  const struct {
    const char* text;
  } cases[] = {{"[\"FR-4^4101/21^110\"]"},
               {"[\"FR-4 Halogen-free^4101/92^110^Y\"]"},
               {"[\"FR-4 CTI>=600^4101/21^110^N^^^600\"]"},
               {"[\"RO4003C^4103/10^280^N^Rogers\"]"},
               {"[\"Polyimide (Flex)^4204/1^^N^^with cover foil\"]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TCBDMatl m;
    m.ParseText(QString::fromUtf8(c.text));
    EXPECT_TRUE(m.Active);
    // The fields between the carets are name, IPC sheet, Tg, halogen-free, maker, description and
    // CTI. Empty fields at the end are dropped, and N is written only when a later field follows,
    // so "FR-4^4101/21^110" has to come back without it.
    EXPECT_EQ(m.ToCBD(), QString::fromUtf8(c.text));
  }
  TCBDMatl nameOnly;
  nameOnly.Active = true;
  nameOnly.Name = QStringLiteral("X");
  nameOnly.HalFree = true;
  // Empty fields before the last filled one keep their carets, or the Y would be read as another
  // field.
  EXPECT_EQ(nameOnly.ToCBD(), R"(["X^^^Y"])");
  // A new record is not active and writes no text at all.
  EXPECT_EQ(TCBDMatl().ToCBD(), "");
}

TEST(TCBDMatl, AliasesMatchWholeLinesInTableOrder) {
  const struct {
    const char* desc;
    TCBDLayerStyle style;
    const char* text;
  } cases[] = {
      {"FR-4 -- IPC-4101 /21", clsDielectric, "[\"FR-4^4101/21^110\"]"},
      {"FR-4 -- IPC-4101B /21", clsDielectric, "[\"FR-4^4101/21^110\"]"},
      {"FR-4 -- IPC-4101C /21", clsDielectric, "[\"FR-4^4101/21^110\"]"},
      {"FR-4 -- IPC-4101d /21", clsDielectric, "[\"FR-4^4101/21^110\"]"},
      {"fr-4 -- IPC-4101 /21", clsDielectric, "[\"Dielectric^^^N^^fr-4 -- IPC-4101 /21\"]"},
      {"FR 4 – VT47", clsDielectric, "[\"VT-47^4101/126^170^N^Ventec\"]"},
      {"Bergquist Aluminium", clsThermal, "[\"HR T30.20^^90^Y^Bergquist^1.5W/mK\"]"},
      {"", clsThermal, "[\"Thermal dielectric\"]"},
      {"", clsPlating, "[\"Copper\"]"},
      {"", clsStiffener, ""},
      {"odd", clsConductor, "[\"Copper^^^N^^odd\"]"},
      {"odd", clsAdhesive, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desc);
    // A revision letter after 4101 is dropped in either case, but the rest must match exactly, so
    // "fr-4" falls back to the general name with the text as description. Empty text gives the
    // name alone. Stiffener and adhesive have no general material and stay empty.
    EXPECT_EQ(TCBDMatl(QString::fromUtf8(c.desc), c.style).ToCBD(), QString::fromUtf8(c.text));
  }
  // "Mid-Tg FR-4 -- IPC-4101 /24, CTE z-axis<225 post-Tg (Isola 370HR or equiv)" is listed
  // under rows 4 (with ",ITEQ ..." appended) and 23; the exact line belongs to row 23 only.
  EXPECT_EQ(TCBDMatl(QStringLiteral("Mid-Tg FR-4 -- IPC-4101 /24, CTE z-axis<225 post-Tg "
                                    "(Isola 370HR or equiv)"),
                     clsDielectric)
                .Name,
            "370HR");
  // A line that rows 4 and 23 both list in full is the first row's.
  EXPECT_EQ(TCBDMatl(QString::fromUtf8("Mid-Tg FR-4 -- IPC-4101 /24, Z-axis CTE < 50 ppm/°C below "
                                       "Tg and < 250 ppm/°C above Tg"),
                     clsDielectric)
                .ToCBD(),
            StdMaterials[4]);
}

TEST(TCBDMatl, DisplayTexts) {
  // The constructor takes a record's own text form as well as an alias.
  TCBDMatl fr4(StdMaterials[0], clsDielectric);
  EXPECT_TRUE(fr4.IsDefault());
  EXPECT_EQ(fr4.DisplayName(), "FR-4, IPC-4101/21, Tg>110 (typical Tg=130)");
  TCBDMatl rogers(StdMaterials[31], clsDielectric);
  EXPECT_FALSE(rogers.IsDefault());
  EXPECT_EQ(rogers.ShortName(), "Rogers RO4003C");
  TCBDMatl cti(StdMaterials[13], clsDielectric);
  // Details leaves out the name, which DisplayName puts in front.
  EXPECT_EQ(cti.Details(), "IPC-4101/21, Tg>110 (typical Tg=130), CTI>=600");
  EXPECT_EQ(TCBDMatl().DisplayName(), "");
}

TEST(Laminates, TablesHaveTheirRows) {
  EXPECT_EQ(StdMaterials[39], R"(["VT-47^4101/126^170^N^Ventec"])");
  EXPECT_EQ(ThermalMaterials[5], R"(["TCB-8^^140^N^Polytronics^^600"])");
  // The aliases of a row are one string with a line for each alias, so splitting at the line ends
  // gives their number.
  EXPECT_EQ(StdMaterialAliases[5].split("\r\n").size(), 19);
  for (const QString& text : StdMaterials) {
    TCBDMatl m;
    m.ParseText(text);
    EXPECT_EQ(m.ToCBD(), text);  // every catalogue text is in its normal form
  }
}

// The published catalogue (tests/data/laminates/catalogue.tsv): "S" rows are standard material
// texts, "T" rows thermal ones, "SA" and "TA" lines one alias of the row each.
TEST(Laminates, EveryTextAndAliasOfThePublishedCatalogue) {
  QFile file(testDataDir() + QStringLiteral("/laminates/catalogue.tsv"));
  // A file that cannot be opened ends the test here, before the counts below could mislead.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QMap<int, QString> std, thermal;
  QMap<int, QStringList> stdAliases, thermalAliases;
  QList<std::pair<QString, bool>> aliases;  // in table order, thermal or not
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.split(u'\t');
    // Kind, row and text. The split keeps empty parts, so a line with a missing or extra tab is
    // noticed.
    ASSERT_EQ(f.size(), 3) << line.toStdString();
    const int row = f[1].toInt();
    if (f[0] == u"S") std[row] = f[2];
    if (f[0] == u"T") thermal[row] = f[2];
    if (f[0] == u"SA") stdAliases[row] << f[2];
    if (f[0] == u"TA") thermalAliases[row] << f[2];
    // Both alias kinds end in A. This list keeps the order of the file, while the maps above group
    // the aliases by row.
    if (f[0].endsWith(u'A')) aliases.push_back({f[2], f[0] == u"TA"});
  }
  // Wrong counts stop the test before the rows are compared, as std[i] on a missing row would
  // quietly insert an empty text.
  ASSERT_EQ(std.size(), kStdMaterialCount);
  ASSERT_EQ(thermal.size(), kThermalMaterialCount);
  for (int i = 0; i < kStdMaterialCount; ++i) {
    EXPECT_EQ(StdMaterials[i], std[i]) << i;
    EXPECT_EQ(StdMaterialAliases[i].split(QStringLiteral("\r\n")), stdAliases[i]) << i;
  }
  for (int i = 0; i < kThermalMaterialCount; ++i) EXPECT_EQ(ThermalMaterials[i], thermal[i]) << i;
  // The thermal aliases have a count of their own, separate from that of the thermal materials.
  for (int i = 0; i < kThermalAliasCount; ++i)
    EXPECT_EQ(ThermalMaterialAliases[i].split(QStringLiteral("\r\n")), thermalAliases[i]) << i;

  // Each alias names the material of the first row holding it (standard rows before thermal
  // ones), after "4101B", "4101C" and "4101D" are read as "4101".
  const auto firstRow = [&](const QString& text) -> QString {
    // QStringList::contains compares whole strings, so an alias that is merely the beginning of a
    // longer line does not match that line.
    for (int i = 0; i < kStdMaterialCount; ++i)
      if (stdAliases[i].contains(text)) return std[i];
    for (int i = 0; i < kThermalAliasCount; ++i)
      if (thermalAliases[i].contains(text)) return thermal[i];
    return {};
  };
  static const QRegularExpression revision(QStringLiteral("4101[BCD]"),
                                           QRegularExpression::CaseInsensitiveOption);
  int matched = 0;
  for (const auto& [alias, isThermal] : aliases) {
    // Works on a copy, because replace changes the string in place and alias is const here.
    const QString expected = firstRow(QString(alias).replace(revision, QStringLiteral("4101")));
    if (expected.isEmpty()) continue;  // an alias of a revision letter reads as a generic text
    ++matched;
    EXPECT_EQ(TCBDMatl(alias, isThermal ? clsThermal : clsDielectric).ToCBD(), expected)
        << alias.toStdString();
  }
  // The loop skips aliases without an expected row, so this lower bound makes sure that enough of
  // them were really compared.
  EXPECT_GE(matched, 110);
}

}  // namespace
