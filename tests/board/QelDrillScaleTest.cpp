#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int32_t mm = 1000000;

// A board whose copper spans (0, 0) to (w, h) and whose through drill holds n holes spread over
// the box (x0, y0) to (x0 + dw, y0 + dh), corners included.
std::unique_ptr<TQelStepItem> board(
    int64_t w, int64_t h, int n, int64_t x0, int64_t y0, int64_t dw, int64_t dh) {
  auto step = std::make_unique<TQelStepItem>(nullptr);
  auto copper = std::make_unique<TQelLayerItem>(1280);
  copper->FBoundBox = TQelBox(0, 0, int32_t(w), int32_t(h));
  step->FLayers.Add(std::move(copper));
  auto drill = std::make_unique<TQelLayerItem>(766);
  TQelShape* tool = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(300000, true));
  for (int i = 0; i < n; ++i) {
    const int64_t x = x0 + (i == n - 1 ? dw : dw * (i % 7) / 7);
    const int64_t y = y0 + (i == n - 1 ? dh : dh * (i % 5) / 5);
    drill->AddFeature(
        std::make_unique<TQelFeHoleItem>(TQelPoint(int32_t(x), int32_t(y)), tool, true));
  }
  step->FLayers.Add(std::move(drill));
  return step;
}

TEST(DrillScale, RatioPicksTheRowThatBringsItBackToOne) {
  // clang-format off
  const struct { const char* name; int64_t board; int n; int64_t drills; double ratio; double scaled; } cases[] = {
      {"HundredTimes",   10 * mm,  60, 950 * mm,  95,     9.5 * mm},  // 0.1 twice
      {"TenTimes",       10 * mm,  60, 110 * mm,  11,     11 * mm},
      {"ThousandTimes",  1 * mm,   60, 900 * mm,  900,    0.9 * mm},
      {"TenthOnly",      100 * mm, 60, 9 * mm,    0.09,   90 * mm},
      {"MatchesNoRow",   10 * mm,  60, 15 * mm,   1.5,    15 * mm},
      {"TooFewHoles",    10 * mm,  49, 950 * mm,  1,      950 * mm},
      {"MmReadAsInch",   10 * mm,  60, 254 * mm,  25.4,   10 * mm},  // x 1/25.4
      {"InchReadAsMm",   100 * mm, 60, 3937000,   0.03937, 99999800},  // x 25.4
      {"TenthInchAsMm",  100 * mm, 60, 25400000,  0.254,  100 * mm},   // x 10/2.54
      {"InchThousandth", 10 * mm,  60, 39370000,  3.937,  9999980},    // x 0.254
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto step = board(c.board, c.board, c.n, 0, 0, c.drills, c.drills);
    EXPECT_NEAR(step->DrillRatio(), c.ratio, c.ratio * 1e-6);
    step->AdjustDrillScale();
    const TQelBox after = step->FLayers.GetFirstItemWithLayerID(766)->CalculateBoundingBox(false);
    EXPECT_NEAR(after.GetWidth(), c.scaled, 2);
  }
}

TEST(DrillScale, NoRatioWithoutDrillsOrBoard) {
  auto noCopper = board(10 * mm, 10 * mm, 60, 0, 0, 950 * mm, 950 * mm);
  noCopper->FLayers.DeleteByLayerID(1280);
  EXPECT_EQ(noCopper->DrillRatio(), 1.0f);
  TQelStepItem empty(nullptr);
  EXPECT_EQ(empty.DrillRatio(), 1.0f);
  // Copper of no width would divide by zero.
  auto flat = board(10 * mm, 0, 60, 0, 0, 950 * mm, 950 * mm);
  EXPECT_EQ(flat->DrillRatio(), 1.0f);
  // The contour's box stands in for the copper when there is one.
  auto contour = board(10 * mm, 10 * mm, 60, 0, 0, 100 * mm, 100 * mm);
  auto rout = std::make_unique<TQelLayerItem>(256);
  TQelShape* t = rout->FShapes.Add(std::make_unique<TQelShDrillTool>(0, false));
  rout->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(0, 0), t, false));
  rout->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(50 * mm, 50 * mm), t, false));
  contour->FLayers.Add(std::move(rout));
  EXPECT_NEAR(contour->DrillRatio(), 2.0, 1e-6);
}

TEST(DrillScale, OverflowNamesTheLayer) {
  // A tenth of the board: scaled by 10 the holes far out leave the 32-bit range.
  auto step = board(400 * mm, 400 * mm, 60, 1000 * mm, 0, 40 * mm, 40 * mm);
  try {
    step->AdjustDrillScale();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_TRUE(
        e.Message().startsWith("Error while scaling " + TQelLayerID(766).LayerName() + ": "))
        << e.Message().toStdString();
  }
}

}  // namespace
