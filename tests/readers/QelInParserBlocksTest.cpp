// Aperture blocks, step-and-repeat and the load transforms of the main reader.

#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"
#include "readers/QelInParser.h"
#include "readers/ReaderTestKit.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace readertest;

Parsed parse(const QByteArray& text, int32_t layerId = 1280, bool mech = false) {
  return parseAs(text, ftXGerber, layerId, mech);
}

// The message of a failure, which must be one of the image errors.
QString parseError(const QByteArray& text) {
  try {
    parse(text);
  } catch (const EParserImageException& e) {
    return e.Message();
  } catch (const Exception& e) {
    return QStringLiteral("wrong kind: ") + e.Message();
  }
  return {};
}

// Locations in micrometres, sorted, so that rows can list them in any order.
std::vector<std::pair<int, int>> locationsUm(const TQelLayerItem& layer) {
  std::vector<std::pair<int, int>> result;
  for (const TQelFeature* f : features(layer))
    result.emplace_back(f->Location().X / 1000, f->Location().Y / 1000);
  std::sort(result.begin(), result.end());
  return result;
}

std::vector<int32_t> setColors(const TQelLayerItem& layer) {
  std::vector<int32_t> result;
  for (qsizetype s = 0; s < layer.FSets.Count(); ++s)
    result.push_back(layer.FSets.GetItem(s)->Color());
  return result;
}

// Millimetres, 2.4 digits: X10000 is 1 mm.
const QByteArray kHead = "%FSLAX24Y24*%%MOMM*%%ADD10C,0.1*%%ADD11R,0.5X0.2*%%ADD12C,0.3*%\n";
constexpr int32_t D = 0;              // dark
constexpr int32_t C = QelClearColor;  // clear

}  // namespace

// ---------------------------------------------------------------------------------------------
// Step-and-repeat

TEST(QelInParserBlocks, StepRepeatReplicatesOntoTheGrid) {
  // clang-format off
  const struct {
    const char* name;
    QByteArray body;
    std::vector<std::pair<int, int>> locations;  // µm
    std::vector<int32_t> colors;                 // of the output's sets
  } kCases[] = {
      // The first graphics of the file: each repetition gets a set of its own.
      {"FirstGraphics", "%SRX3Y2I5.0J4.0*%D10*X10000Y10000D03*%SR*%",
       {{1000, 1000}, {1000, 5000}, {6000, 1000}, {6000, 5000}, {11000, 1000}, {11000, 5000}},
       {D, D, D, D, D, D}},
      // Same polarity as the output's last set: the copies join it.
      {"JoinsLastSet", "D12*X0Y0D03*%SRX2Y1I1.0J0*%D10*X0Y0D03*%SR*%",
       {{0, 0}, {0, 0}, {1000, 0}}, {D}},
      // Dark and clear sets are repeated set by set, per repetition.
      {"KeepsPolarities", "D12*X0Y0D03*%SRX1Y2I0J2.0*%%LPD*%D10*X0Y0D03*%LPC*%D12*X0Y0D03*%SR*%",
       {{0, 0}, {0, 0}, {0, 0}, {0, 2000}, {0, 2000}}, {D, D, C, D, C}},
      // Polarity is the plotter's state: a step-and-repeat opened after %LPC draws clear.
      {"ClearOverDark", "D12*X0Y0D03*%LPC*%%SRX2Y1I1.0J0*%D10*X0Y0D03*%SR*%",
       {{0, 0}, {0, 0}, {1000, 0}}, {D, C}},
      // A new SR closes the open one; SRX1Y1 is a close, not a block of one.
      {"NextStepRepeatCloses", "%SRX2Y1I1.0J0*%D10*X0Y0D03*%SRX1Y2I0J3.0*%D10*X0Y0D03*%SRX1Y1I0J0*%D10*X50000Y0D03*",
       {{0, 0}, {0, 0}, {0, 3000}, {1000, 0}, {5000, 0}}, {D, D}},
      // A count of 0 is read as 1: as written it would drop the graphics.
      {"ZeroCountIsOne", "%SRX0Y2I0J1.0*%D10*X0Y0D03*%SR*%", {{0, 0}, {0, 1000}}, {D, D}},
      // Strokes and regions are copied as well as pads.
      {"StrokesAndRegions", "%SRX2Y1I10.0J0*%D10*X0Y0D02*X10000Y0D01*G36*X0Y20000D02*X10000Y20000D01*X10000Y30000D01*G37*%SR*%",
       {{0, 0}, {0, 2000}, {10000, 0}, {10000, 2000}}, {D, D}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(kHead + c.body + "M02*");
    EXPECT_EQ(locationsUm(*p.layer), c.locations);
    EXPECT_EQ(setColors(*p.layer), c.colors);
    EXPECT_FALSE(p.report.contains(QLatin1String("Critical")));
  }
}

TEST(QelInParserBlocks, StepDistancesFollowTheUnitExactly) {
  // Five inches three times: single-precision arithmetic put the third copy 4 nm short.
  const Parsed p = parse("%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%%SRX3Y1I5.0J0*%D10*X0Y0D03*%SR*%M02*");
  std::vector<int32_t> xs;
  for (const TQelFeature* f : features(*p.layer)) xs.push_back(f->Location().X);
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<int32_t>{0, 127000000, 254000000}));
}

TEST(QelInParserBlocks, CopiesAreIndependentOfTheSource) {
  const Parsed p = parse(kHead + "%SRX2Y1I1.0J0*%D11*X0Y0D03*%SR*%M02*");
  const std::vector<TQelFeature*> all = features(*p.layer);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NE(all[0]->ID(), all[1]->ID());
  EXPECT_EQ(all[0]->Shape(), all[1]->Shape());  // apertures stay shared
  EXPECT_EQ(all[1]->BoundBox.W, all[1]->Location().X - 250000);
}

// ---------------------------------------------------------------------------------------------
// Aperture blocks

TEST(QelInParserBlocks, BlockIsCopiedAtEachFlash) {
  // A pad and a line around the block's origin, flashed at two places.
  const Parsed p = parse(kHead +
                         "G01*%ABD20*%D10*X10000Y0D03*X0Y0D02*X0Y10000D01*%AB*%"
                         "D20*X100000Y0D03*X0Y100000D03*M02*");
  EXPECT_EQ(locationsUm(*p.layer),
            (std::vector<std::pair<int, int>>{{0, 10000}, {1000, 10000}, {10000, 0}, {11000, 0}}));
  const auto lines = [&] {
    std::vector<TQelFeLine*> result;
    for (TQelFeature* f : features(*p.layer))
      if (auto* line = dynamic_cast<TQelFeLine*>(f)) result.push_back(line);
    return result;
  }();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->EndLocation(), TQelPoint(10000000, 1000000));
  EXPECT_TRUE(p.report.isEmpty()) << p.report.toStdString();
}

TEST(QelInParserBlocks, StepRepeatInsideABlockFillsTheBlock) {
  // The block holds three copies of a pad, then one more pad after the closing SR.
  const Parsed p = parse(kHead +
                         "%ABD20*%D10*%SRX3Y1I1.0J0*%X0Y0D03*%SR*%X0Y20000D03*%AB*%"
                         "D20*X100000Y0D03*M02*");
  EXPECT_EQ(locationsUm(*p.layer),
            (std::vector<std::pair<int, int>>{{10000, 0}, {10000, 2000}, {11000, 0}, {12000, 0}}));
}

TEST(QelInParserBlocks, NestedBlocksAreCopiedWhole) {
  const Parsed p = parse(kHead +
                         "%ABD20*%D10*X0Y0D03*%ABD21*%D12*X10000Y0D03*%AB*%D21*X0Y10000D03*%AB*%"
                         "D20*X100000Y0D03*M02*");
  // D21 was flashed inside D20 only; D20 holds its own pad and that copy.
  EXPECT_EQ(locationsUm(*p.layer), (std::vector<std::pair<int, int>>{{10000, 0}, {11000, 1000}}));
}

TEST(QelInParserBlocks, BlockFlashPolarityAndSets) {
  // clang-format off
  const struct { const char* name; QByteArray body; std::vector<int32_t> colors; } kCases[] = {
      {"DarkJoinsDark",   "D12*X0Y0D03*D20*X0Y0D03*",                     {D}},
      {"ClearIsToggled",  "D12*X0Y0D03*%LPC*%D20*X0Y0D03*",               {D, C}},
      {"FirstGraphics",   "D20*X0Y0D03*",                                 {D}},
      {"TwoSetBlock",     "D21*X0Y0D03*",                                 {D, C}},
      {"TwoSetBlockClear","D12*X0Y0D03*%LPC*%D21*X0Y0D03*",               {D, C, D}},
      // The flash leaves a clear set last; the pad after it is dark, as %LPD says.
      {"DarkAfterFlash",  "D21*X0Y0D03*D12*X50000Y0D03*",                 {D, C, D}},
  };
  // clang-format on
  const QByteArray blocks =
      "%ABD20*%D10*X0Y0D03*%AB*%%ABD21*%D12*X0Y0D03*%LPC*%D10*X0Y0D03*%LPD*%%AB*%";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(kHead + blocks + c.body + "M02*");
    EXPECT_EQ(setColors(*p.layer), c.colors);
  }
}

TEST(QelInParserBlocks, CopiedSetsTakeTheApertureAttributes) {
  // Under aperture attributes a block flash and a two-set step-and-repeat make new sets that
  // carry the attribute lines; once the attributes are deleted the last flash joins the set
  // before it.
  const Parsed p =
      parse(kHead +
            "%ABD20*%D10*X0Y0D03*%AB*%D12*X0Y0D03*"
            "%TA.AperFunction,Conductor*%%TAKey,\"v\"*%D20*X0Y0D03*"
            "%SRX1Y2I0J1.0*%D10*X0Y0D03*%LPC*%X0Y0D03*%SR*%%TD*%%LPD*%D20*X0Y0D03*M02*");
  const QString attr = QStringLiteral(".AperFunction=Conductor\r\nKey=v");
  ASSERT_EQ(setColors(*p.layer), (std::vector<int32_t>{D, D, D, C, D, C, D}));
  for (qsizetype s = 0; s < p.layer->SetCount(); ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(p.layer->FSets.GetItem(s)->FAttr, s >= 1 && s <= 5 ? attr : QString());
  }
  EXPECT_EQ(p.layer->FeatureCount(), 7);
}

TEST(QelInParserBlocks, PolarityCarriesAcrossBlocks) {
  // clang-format off
  const struct { const char* name; QByteArray body; std::vector<int32_t> colors; } kCases[] = {
      // The pad after the block is clear, as set inside the block.
      {"ClearAfterBlock", "%ABD20*%%LPC*%D10*X0Y0D03*%AB*%D12*X0Y0D03*",                     {C}},
      // The block opened after %LPC holds a clear pad; flashed dark it stays clear.
      {"ClearIntoBlock",  "%LPC*%%ABD20*%D10*X0Y0D03*%AB*%%LPD*%D12*X0Y0D03*D20*X0Y0D03*", {D, C}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(kHead + c.body + "M02*");
    EXPECT_EQ(setColors(*p.layer), c.colors);
  }
}

TEST(QelInParserBlocks, BlockFlashedInsideItselfIsUndefined) {
  // Copying a block into itself would never end; until closed the block is not defined.
  const Parsed p = parse(kHead + "%ABD20*%D10*X0Y0D03*D20*X10000Y0D03*%AB*%D20*X0Y0D03*M02*");
  EXPECT_EQ(features(*p.layer).size(), 1u);
  EXPECT_TRUE(p.report.contains(QLatin1String("Undefined D-code encountered: D20")));
}

TEST(QelInParserBlocks, RejectsBrokenAndOversizedBlocks) {
  QByteArray deep = kHead;
  for (int i = 0; i < 40; ++i) deep += "%ABD" + QByteArray::number(100 + i) + "*%";
  // clang-format off
  const struct { const char* name; QByteArray text; const char* message; } kCases[] = {
      {"ApertureTaken",     kHead + "%ABD10*%%AB*%",                          "Cannot create block for previously assigned D-Code: ABD10"},
      {"BlockTaken",        kHead + "%ABD20*%%AB*%%ABD20*%%AB*%",             "Cannot create block for previously assigned D-Code: ABD20"},
      {"BlockInStepRepeat", kHead + "%SRX2Y2I1J1*%%ABD20*%",                  "AB command encountered within SR block"},
      {"CloseInStepRepeat", kHead + "%SRX2Y2I1J1*%%AB*%",                     "AB command encountered within SR block"},
      {"NestingTooDeep",    deep,                                             "Aperture block nesting too deep: ABD133"},
      {"CountTooLarge",     kHead + "%SRX100000Y100000I1J1*%",                "Step and repeat count too large: SRX100000Y100000I1J1"},
      {"CountOverflows",    kHead + "%SRX2147483647Y2147483647I1J1*%",        "Step and repeat count too large: SRX2147483647Y2147483647I1J1"},
      {"DistanceTooLarge",  kHead + "%SRX2Y1I3000.0J0*%",                     "in block: SRX2Y1I3000.0J0"},
      {"GridTooLarge",      kHead + "%SRX3Y1I1500.0J0*%",                     "in block: SRX3Y1I1500.0J0"},
      {"TooManyCopies",     kHead + "%SRX1000Y1000I1J1*%D10*X0Y0D03*X1Y0D03*X2Y0D03*X3Y0D03*X4Y0D03*"
                                    "X5Y0D03*X6Y0D03*X7Y0D03*X8Y0D03*X9Y0D03*X10Y0D03*X11Y0D03*X12Y0D03*"
                                    "X13Y0D03*X14Y0D03*X15Y0D03*X16Y0D03*%SR*%",
                                                                              "Step and repeat makes too many features: SRX1000Y1000I1J1"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString error = parseError(c.text + "M02*");
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.message))) << error.toStdString();
  }
}

TEST(QelInParserBlocks, EndOfFileInsideBlocks) {
  const QString warning = QStringLiteral(
      "End of file encountered without closing current block. Data may be incorrect.");
  // clang-format off
  const struct { const char* name; QByteArray body; size_t features; bool warned; } kCases[] = {
      {"OpenStepRepeat",        "%SRX2Y2I1J1*%D10*X0Y0D03*",                    4, false},
      {"OpenBlock",             "%ABD20*%D10*X0Y0D03*",                          0, true},
      {"StepRepeatInOpenBlock", "%ABD20*%%SRX2Y2I1J1*%D10*X0Y0D03*",             0, true},
      {"ClosedBlocks",          "%ABD20*%D10*X0Y0D03*%AB*%%SRX2Y1I1J1*%D20*X0Y0D03*%SR*%", 2, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(kHead + c.body + "M02*");
    EXPECT_EQ(features(*p.layer).size(), c.features);
    EXPECT_EQ(p.report.contains(warning), c.warned) << p.report.toStdString();
  }
}

TEST(QelInParserBlocks, DrillToolsOfBlocksBelongToTheOutputLayer) {
  // On a drill layer a region becomes a rout slot whose tool the reader makes in the current
  // layer's shapes; inside a block that is the scratch layer, which is freed long before the
  // copies are.
  const Parsed p = parse(
      "%FSLAX24Y24*%%MOMM*%%ADD10C,0.5*%"
      "%SRX2Y1I5.0J0*%G36*X0Y0D02*X10000Y0D01*X10000Y10000D01*G37*%SR*%"
      "%ABD20*%G36*X0Y0D02*X0Y10000D01*G37*%AB*%D20*X100000Y0D03*M02*",
      512, true);
  const std::vector<TQelFeature*> all = features(*p.layer);
  ASSERT_EQ(all.size(), 3u);
  for (const TQelFeature* f : all) {
    ASSERT_TRUE(f->Shape());
    EXPECT_GE(p.layer->FShapes.IndexOf(f->Shape()), 0) << f->ToString().toStdString();
  }
}

// A stroke with a drill tool on a drill layer is a rout slot, also when it is drawn in a block
// and only copied to the drill layer afterwards.
TEST(QelInParserBlocks, StrokesOfBlocksOnDrillLayersAreSlots) {
  const Parsed p = parse(
      "%FSLAX24Y24*%%MOMM*%%ADD10C,0.5*%"
      "%SRX2Y1I5.0J0*%D10*G01*X0Y0D02*X10000Y0D01*%SR*%M02*",
      512, true);
  const std::vector<TQelFeature*> all = features(*p.layer);
  ASSERT_EQ(all.size(), 2u);
  for (const TQelFeature* f : all)
    EXPECT_TRUE(dynamic_cast<const TQelFeSlotItem*>(f)) << f->ToString().toStdString();
}

// ---------------------------------------------------------------------------------------------
// Load transforms

TEST(QelInParserBlocks, LoadTransformsTurnFlashedApertures) {
  // clang-format off
  const struct { const char* name; QByteArray load; double rotation; int32_t w; int32_t h; } kCases[] = {
      {"Rotate45",     "%LR45*%",        45, 500000, 200000},
      {"Scale2",       "%LS2.0*%",        0, 1000000, 400000},
      {"BelowTolerance","%LR0.05*%%LS1.00005*%", 0, 500000, 200000},
      {"ResetToNone",  "%LR30*%%LR0*%",   0, 500000, 200000},
      // No image at a scale of zero or below: ignored, as an unreadable scale is.
      {"ZeroScale",    "%LS0*%",          0, 500000, 200000},
      {"NegativeScale","%LS-1*%",         0, 500000, 200000},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(kHead + c.load + "D11*X0Y0D03*M02*");
    const std::vector<TQelFeature*> all = features(*p.layer);
    ASSERT_EQ(all.size(), 1u);
    const auto* rect = dynamic_cast<const TQelShRect*>(all[0]->Shape());
    ASSERT_TRUE(rect);
    EXPECT_NEAR(rect->Rotation(), c.rotation, 1e-4);
    EXPECT_EQ(rect->Width(), c.w);
    EXPECT_EQ(rect->Height(), c.h);
    EXPECT_EQ(rect->Tag() == 11, c.rotation == 0 && c.w == 500000);  // untouched: D11 itself
  }
}

TEST(QelInParserBlocks, RoundStrokesIgnoreLoadTransforms) {
  const Parsed p = parse(kHead + "%LR45*%%LS2*%D10*X0Y0D02*X10000Y0D01*D11*X20000Y0D01*M02*");
  const std::vector<TQelFeature*> all = features(*p.layer);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->Shape()->Tag(), 10);  // the round aperture itself
  const auto* rect = dynamic_cast<const TQelShRect*>(all[1]->Shape());
  ASSERT_TRUE(rect);
  EXPECT_NEAR(rect->Rotation(), 45, 1e-4);
  EXPECT_EQ(rect->Width(), 1000000);
  EXPECT_EQ(all[0]->Location(), TQelPoint(0, 0));  // coordinates are never transformed
}

TEST(QelInParserBlocks, TransformedAperturesAreShared) {
  // D11 and D13 are equal: both flash onto one turned copy, made once however often flashed.
  QByteArray text = kHead + "%ADD13R,0.5X0.2*%%LR90*%";
  for (int i = 0; i < 50; ++i)
    text += (i % 2 ? "D11*X" : "D13*X") + QByteArray::number(i) + "Y0D03*";
  text += "%LR0*%D11*X0Y0D03*%LMX*%D11*X0Y0D03*M02*";
  const Parsed p = parse(text);
  const std::vector<TQelFeature*> all = features(*p.layer);
  ASSERT_EQ(all.size(), 52u);
  for (int i = 1; i < 50; ++i) EXPECT_EQ(all[i]->Shape(), all[0]->Shape());
  EXPECT_EQ(all[0]->Shape()->Tag(), 0);
  EXPECT_EQ(all[50]->Shape()->Tag(), 11);
  // A rectangle mirrors onto itself: the last equal shape of the table is taken, no new one.
  EXPECT_EQ(all[51]->Shape()->Tag(), 13);
  EXPECT_EQ(p.layer->ShapeCount(), 5);  // four apertures and the quarter turn
}

TEST(QelInParserBlocks, FlashedBlocksFollowTheLoadTransforms) {
  // The block's pad one mm right of its origin: turned a quarter, mirrored in X, or doubled.
  // clang-format off
  const struct { const char* name; QByteArray load; TQelPoint pad; double rotation; int32_t w; } kCases[] = {
      {"None",      "",          {11000000, 10000000}, 0,  500000},
      // A quarter turn of a rectangle swaps its sides.
      {"Rotate90",  "%LR90*%",   {10000000, 11000000}, 0,  200000},
      {"MirrorX",   "%LMX*%",    {9000000, 10000000},  0,  500000},
      {"MirrorXY",  "%LMXY*%",   {9000000, 10000000},  0,  500000},
      {"Scale2",    "%LS2*%",    {12000000, 10000000}, 0,  1000000},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p =
        parse(kHead + "%ABD20*%D11*X10000Y0D03*%AB*%" + c.load + "D20*X100000Y100000D03*M02*");
    const std::vector<TQelFeature*> all = features(*p.layer);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->Location(), c.pad);
    const auto* rect = dynamic_cast<const TQelShRect*>(all[0]->Shape());
    ASSERT_TRUE(rect);
    EXPECT_NEAR(std::fmod(rect->Rotation() + 360, 360), c.rotation, 1e-3);
    EXPECT_EQ(rect->Width(), c.w);
    EXPECT_EQ(all[0]->BoundBox.E - all[0]->BoundBox.W, rect->BoundBox.E - rect->BoundBox.W);
  }
}

// ---------------------------------------------------------------------------------------------
// Real files

struct CorpusCase {
  const char* name;
  const char* file;
  size_t features;
  qsizetype sets;
  TQelBox box;  // nm, with the apertures
};

class QelInParserBlocksFiles : public testing::TestWithParam<CorpusCase> {};

TEST_P(QelInParserBlocksFiles, MatchesCountsAndBoxes) {
  const CorpusCase& c = GetParam();
  QFile file(corpusDir() + QStringLiteral("/") + QString::fromLatin1(c.file));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Parsed p = parse(file.readAll());
  EXPECT_EQ(features(*p.layer).size(), c.features);
  EXPECT_EQ(p.layer->SetCount(), c.sets);
  const TQelBox box = p.layer->CalculateBoundingBox(true);
  EXPECT_EQ(box.W, c.box.W);
  EXPECT_EQ(box.S, c.box.S);
  EXPECT_EQ(box.E, c.box.E);
  EXPECT_EQ(box.N, c.box.N);
  EXPECT_FALSE(p.report.contains(QLatin1String("Critical"))) << p.report.toStdString();
}

// Counts and boxes worked out by hand from each file's statements.
// clang-format off
INSTANTIATE_TEST_SUITE_P(, QelInParserBlocksFiles, testing::Values(
    // 2 × 2 of a dark and a clear pad over a dark and a clear pad: 2 sets + 4 × 2.
    CorpusCase{"MultiPolarityOverExisting", "tracespace-gerbers/step-repeats/multi-polarity-over-existing.gbr",
               10, 10, TQelBox(-15875000, -15875000, 15875000, 15875000)},
    // Five alternating pads at the origin, 2 × 2 half an inch apart; the largest is 1 inch.
    CorpusCase{"MultiPolaritySelf", "tracespace-gerbers/step-repeats/multi-polarity-over-self.gbr",
               20, 20, TQelBox(-12700000, -12700000, 25400000, 25400000)},
    CorpusCase{"MultiPolarity", "tracespace-gerbers/step-repeats/multi-polarity.gbr",
               18, 18, TQelBox(-6350000, -6350000, 57150000, 31750000)},
    CorpusCase{"OnePolarity", "tracespace-gerbers/step-repeats/one-polarity.gbr",
               6, 6, TQelBox(-6350000, -6350000, 57150000, 31750000)},
    // A cross of two 2-inch strokes, 3 × 2 at 5 and 2 inches.
    CorpusCase{"Crosshairs", "gerbv/test/inputs/test-layer-step-and_repeat-1.gbx",
               12, 6, TQelBox(-26035000, -26035000, 280035000, 76835000)},
    CorpusCase{"Squares", "gerbv/test/inputs/test-layer-step-and_repeat-2.gbx",
               6, 6, TQelBox(10160000, 0, 66040000, 30480000)}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on
