// Board queries and design checks on small drawn boards of known figures.

#include "GraphicFixture.h"
#include "platform/Cancellation.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace {

// A copper layer with round pads of the given sizes (mm) at the given points.
std::unique_ptr<TQelLayerItem> padLayer(int32_t id, const std::vector<std::pair<TQelPoint, double>>& pads) {
  auto l = std::make_unique<TQelLayerItem>(id);
  for (const auto& [at, size] : pads) {
    l->AddShape(std::make_unique<TQelShBasic>(int32_t(size * kMm), ShRound, 0.0f));
    l->AddFeature(std::make_unique<TQelFePadItem>(at, l->LastShape()));
  }
  return l;
}

// Four copper layers; holes: A through (0.3 mm), B blind top to inner 1 (0.2 mm), C buried inner 1
// to inner 2 (0.25 mm).
struct RingBoard : ::testing::Test {
  RingBoard() {
    const TQelPoint A = mm(5, 5), B = mm(10, 5), C = mm(15, 5);
    g.LoadImage(1, 1280, padLayer(1280, {{A, 0.7}, {B, 0.5}}));
    g.LoadImage(2, 1281, padLayer(1281, {{A, 0.6}, {B, 0.1}, {C, 0.1}}));  // B and C do not reach bottom
    g.LoadImage(3, 1282, padLayer(1282, {{A, 0.5}, {B, 0.3}, {C, 0.45}}));
    g.LoadImage(4, 1283, padLayer(1283, {{A, 0.9}, {C, 0.65}}));
    g.LoadImage(5, 512, drillLayer(512, 0.3, {A}));
    g.LoadImage(6, 513, drillLayer(513, 0.2, {B}));
    g.LoadImage(7, 514, drillLayer(514, 0.25, {C}));
    spans = {{512, 766}, {513, TQelLayerID::DrillLayerIDFromSpan(1280, 1282, 4)},
             {514, TQelLayerID::DrillLayerIDFromSpan(1282, 1283, 4)}};
  }
  TMainGraphic g;
  std::map<int, int> spans;
};

TEST_F(RingBoard, MinRingFollowsTheDrillSpans) {
  EXPECT_EQ(g.MinRing(), TQelPoint(2147483647, 2147483647));  // no spans asked: nothing measured
  g.OnRequestDrillDepth = [&](int layer, int& depth) { depth = spans[layer]; };
  // Outer: A top 0.2, A bottom 0.15, B top 0.15 -> 0.15. Inner: A 0.1, B 0.05, C 0.1 and 0.2 -> 0.05.
  EXPECT_EQ(g.MinRing(), TQelPoint(150000, 50000));
  EXPECT_EQ(g.Board()->Step()->FMinRing, TQelPoint(150000, 50000));
  // B drilled through instead: its 0.3 mm inner-2 pad is missing, the top ring stays.
  spans[513] = 766;
  EXPECT_EQ(g.MinRing(), TQelPoint(150000, 50000));
}

// A second hole beside a 0.1 mm ring: its ring counts only when it is drilled plated (by its
// span and its tool); a pad no wider than the drill is no pad of the hole. The outline keeps its
// layer through the check.
TEST(MinRing, UnplatedSpansAndToolsAreNotMeasured) {
  // clang-format off
  const struct { const char* what; int32_t span; bool plated; double pad; int32_t outer; } kCases[] = {
      {"plated through",        766, true,  0.35,  25000},
      {"pad under the drill",   766, true,  0.3,  100000},  // no pad wider than the drill: none
      {"unplated through span", 765, true,  0.35, 100000},
      {"unplated tool",         766, false, 0.35, 100000},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TMainGraphic g;
    const TQelPoint H = mm(5, 5), U = mm(10, 5);
    g.LoadImage(1, 1280, padLayer(1280, {{H, 0.5}, {U, c.pad}}));
    g.LoadImage(2, 1281, padLayer(1281, {{H, 0.5}, {U, c.pad}}));
    g.LoadImage(3, 512, drillLayer(512, 0.3, {H}));
    g.LoadImage(4, 513, drillLayer(513, 0.3, {U}, c.plated));
    auto outline = brushLayer(260);
    addRect(*outline, 0, 0, 20, 10, 1);
    g.LoadImage(5, 260, std::move(outline));
    g.OnRequestDrillDepth = [&](int layer, int& depth) { depth = layer == 513 ? c.span : 766; };
    EXPECT_EQ(g.MinRing(), TQelPoint(c.outer, 2147483647));
    EXPECT_EQ(g.Files().LayerByID(260), g.GetFile(5));
    EXPECT_EQ(g.Board()->Step()->Layers().GetFirstItemWithLayerID(262), nullptr);
  }
}

// Measured on the import's worker with the spans taken beforehand on the window's thread; called
// off, it stops with ECancelled, its helper threads too, and keeps the step's last minimum.
TEST_F(RingBoard, MinRingOnAWorkerTakesTheSpansAlongAndCanBeCalledOff) {
  g.OnRequestDrillDepth = [&](int layer, int& depth) { depth = spans[layer]; };
  const QHash<int32_t, int32_t> taken = g.DrillSpans();
  g.OnRequestDrillDepth = nullptr;  // the window is not asked from the worker
  std::atomic<bool> cancel{true};
  {
    const CancelScope scope(&cancel);
    EXPECT_THROW(g.MinRing(taken), ECancelled);
  }
  EXPECT_EQ(g.Board()->Step()->FMinRing, TQelPoint(2147483647, 2147483647));
  EXPECT_EQ(g.MinRing(taken), TQelPoint(150000, 50000));
}

TEST(MinRing, ThroughHoleBoardAgreesWithTheBoardCheck) {
  TMainGraphic g;
  g.LoadImage(1, 1280, padLayer(1280, {{mm(1, 1), 1.0}, {mm(3, 1), 0.8}, {mm(5, 1), 1.6}}));
  g.LoadImage(2, 1281, padLayer(1281, {{mm(1, 1), 0.9}, {mm(3, 1), 1.2}, {mm(5, 1), 1.1}}));
  g.LoadImage(3, 766, drillLayer(766, 0.6, {mm(1, 1), mm(3, 1), mm(5, 1)}));
  g.LoadImage(4, 260, brushLayer(260));  // an outline layer keeps its ID
  g.OnRequestDrillDepth = [](int, int& depth) { depth = 766; };
  const TQelPoint ours = g.MinRing();
  EXPECT_EQ(ours, TQelPoint(100000, 2147483647));
  EXPECT_EQ(ours, g.Board()->Step()->MinimumAnnularRing());
  EXPECT_EQ(g.GetFile(4)->LayerID(), 260);
}

TEST(DesignChecks, MinTrackIgnoresHairlines) {
  TMainGraphic g;
  g.LoadImage(1, 1280, padLayer(1280, {{mm(1, 1), 0.04}, {mm(2, 2), 0.15}}));
  g.LoadImage(2, 1282, padLayer(1282, {{mm(1, 1), 0.03}}));
  EXPECT_EQ(g.MinTrack(), TQelPoint(150000, 2147483647));
}

TEST(DesignChecks, NotationQuestionsAndTheirAnswers) {
  struct Case {
    const char* what;
    std::vector<int> answers;
    bool result;
    int32_t width;  // nm afterwards
  };
  const std::vector<Case> cases{
      {"widen, then high resolution", {mrFirstCommand, mrFirstCommand}, true, 125000},
      {"widen, no high resolution", {mrFirstCommand, mrFirstCommand + 1}, false, 125000},
      {"keep thin lines, no high resolution", {mrFirstCommand + 1, mrFirstCommand + 1}, true, 100000},
      {"dismissed first question widens", {mrCancel, mrFirstCommand + 1}, false, 125000},
      {"dismissed first question, then high resolution", {mrCancel, mrFirstCommand}, true, 125000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMainGraphic g;
    auto legend = brushLayer(769, 0.1);
    addLine(*legend, mm(0, 0), mm(5, 0), 1);
    // A small text: a region of more than a hundred steps under 0.7 mm.
    auto region = std::make_unique<TQelFePolygonItem>(mm(10, 10));
    for (int i = 1; i <= 101; ++i) region->AddSegmentToOuter(std::make_unique<TQelPolyStepItem>(mm(10 + 0.005 * i, 10 + (i % 2) * 0.3)));
    region->CalculateBoundingBox();
    legend->AddFeature(std::move(region));
    g.LoadImage(1, 769, std::move(legend));
    ScriptedMessages messages;
    for (int a : c.answers) messages.add(a);
    EXPECT_EQ(g.NotationIsHiRes(), c.result);
    EXPECT_EQ(messages.requests().front().caption, QStringLiteral("Modify notation line widths"));
    EXPECT_TRUE(messages.texts().front().startsWith(QStringLiteral("There are line widths as small as ")));
    EXPECT_EQ(static_cast<TQelShBasic*>(g.GetFile(1)->Shapes().GetItem(0))->Width(), c.width);
  }
  TMainGraphic none;
  EXPECT_FALSE(none.NotationIsHiRes());  // no legend: nothing asked
}

TEST(DesignChecks, DrillsInsideTheGrownContour) {
  for (const auto& [reach, inside] : std::vector<std::pair<double, bool>>{{4, true}, {6, false}}) {
    TMainGraphic g;
    g.SetDefaultRout(2400000);
    g.Clear();
    auto outline = brushLayer(260);
    addRect(*outline, 0, 0, 50, 40, 1);
    g.SelectIntoHighlight(featuresOf(*outline));
    g.AddRoutes(0, 2400000, false, 0);
    g.LoadImage(1, 512, drillLayer(512, 0.0, {mm(10, 10), mm(50 + reach, 20)}));
    EXPECT_EQ(g.IsDrillsInsideContour(), inside) << reach;
  }
}

TEST(DesignChecks, RoutFigures) {
  TMainGraphic g;
  g.SetDefaultRout(2400000);
  g.Clear();
  EXPECT_EQ(g.RoutMinDia(), 2400);
  EXPECT_EQ(g.RoutCount(), 0);
  auto slot = brushLayer(260);
  addLine(*slot, mm(0, 0), mm(20, 0), 1);
  g.SelectIntoHighlight(featuresOf(*slot));
  g.AddRoutes(2, 1200000, false, 0);
  auto score = brushLayer(260);
  addLine(*score, mm(0, 10), mm(50, 10), 2);
  g.SelectIntoHighlight(featuresOf(*score));
  g.AddRoutes(3, 300000, false, 0);
  EXPECT_EQ(g.RoutCount(), 1);
  EXPECT_FLOAT_EQ(g.RoutLength(), 20e6f);
  EXPECT_EQ(g.RoutMinDia(), 1200);
  EXPECT_TRUE(g.HasScoring());
  EXPECT_FALSE(g.HasPlatedSlots());
}

TEST(BoardQueries, LayersAndMarks) {
  TMainGraphic g;
  EXPECT_EQ(g.BoardSize(), TQelBox::Cleared());
  EXPECT_EQ(g.BoardArea(), 0.0f);
  auto gold = std::make_unique<TQelLayerItem>(771);
  gold->AddShape(std::make_unique<TQelShRect>(10 * kMm, 20 * kMm, ShRect, 0.0f));  // 2 cm²
  gold->AddFeature(std::make_unique<TQelFePadItem>(mm(5, 5), gold->LastShape()));
  g.LoadImage(1, 771, std::move(gold));
  auto speck = std::make_unique<TQelLayerItem>(1027);
  speck->AddShape(std::make_unique<TQelShRect>(500000, kMm, ShRect, 0.0f));  // 0.5 mm²
  speck->AddFeature(std::make_unique<TQelFePadItem>(mm(5, 5), speck->LastShape()));
  g.LoadImage(2, 1027, std::move(speck));
  EXPECT_NEAR(g.GoldT(), 2.0f, 1e-4);
  EXPECT_EQ(g.GoldB(), 0.0f);
  EXPECT_FALSE(g.HasCarbon());
  g.LoadImage(3, 1026, std::make_unique<TQelLayerItem>(1026));
  EXPECT_TRUE(g.HasCarbon());
  EXPECT_EQ(g.ViaFilling(), 0);
  TQelLayerItem* sym = g.LaySymbol();
  sym->AddFeature(std::make_unique<TQelFePadItem>(mm(1, 1), sym->Shapes().GetItemByTag(41)));
  sym->AddFeature(std::make_unique<TQelFePadItem>(mm(1, 1), sym->Shapes().GetItemByTag(52)));
  const TMarkSet marks = g.Marks();
  EXPECT_EQ(marks.count(), 2u);
  EXPECT_TRUE(marks.test(41) && marks.test(52));
}

// Half-moon holes are plated holes (flag set, tool not named "NP") whose box the outer route
// crosses or touches; an unplated hole on the edge, or a plated one inside, is none.
TEST(BoardQueries, HalfMoonHolesAreCutByTheOuterRoute) {
  // clang-format off
  const struct { const char* what; TQelPoint at; bool plated; const char* tool; bool halfMoon; } kCases[] = {
      {"plated on the edge",         mm(50, 20),     true,  "",   true},
      {"plated reaching the edge",   mm(49.7, 20),   true,  "",   true},
      {"plated touching the edge",   mm(49.5, 20),   true,  "",   true},
      {"plated touching a corner",   mm(49.5, 39.5), true,  "",   true},
      {"plated just off the edge",   mm(49.4, 20),   true,  "",   false},
      {"plated inside",              mm(40, 20),     true,  "",   false},
      {"unplated on the edge",       mm(50, 20),     false, "NP", false},
      {"flag off, tool not NP",      mm(50, 20),     false, "T1", false},
      {"flag on, tool named NP",     mm(50, 20),     true,  "NP", false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TMainGraphic g;
    g.SetDefaultRout(2400000);
    g.Clear();
    auto drills = drillLayer(512, 1.0, {c.at}, c.plated);
    drills->Shapes().GetItem(0)->SetName(QString::fromLatin1(c.tool));
    g.LoadImage(1, 512, std::move(drills));
    EXPECT_FALSE(g.HasHalfMoon());  // no outer route yet
    auto outline = brushLayer(260);
    addRect(*outline, 0, 0, 50, 40, 1);
    g.SelectIntoHighlight(featuresOf(*outline));
    g.AddRoutes(0, 2400000, false, 0);
    EXPECT_EQ(g.HasHalfMoon(), c.halfMoon);
  }
}

TEST(BoardQueries, DrillRatioNeedsFiftyHoles) {
  for (const auto& [holes, ratio] : std::vector<std::pair<int, float>>{{49, 1.0f}, {60, 2.0f}}) {
    TMainGraphic g;
    g.LoadImage(1, 1280, padLayer(1280, {{mm(0, 0), 0.0}, {mm(50, 50), 0.0}}));
    std::vector<TQelPoint> at;
    for (int i = 0; i < holes; ++i) at.push_back(mm(100.0 * i / (holes - 1), 50.0 * (i % 2)));
    g.LoadImage(2, 512, drillLayer(512, 0.0, at));
    EXPECT_NEAR(g.DrillRatio(), ratio, 0.01) << holes;
  }
}

TEST(BoardQueries, AdjustZeroAndBack) {
  TMainGraphic g;
  g.SetDefaultRout(2400000);
  g.Clear();
  auto outline = brushLayer(260);
  addRect(*outline, 20, 30, 120, 110, 1);
  g.SelectIntoHighlight(featuresOf(*outline));
  g.AddRoutes(0, 2400000, false, 0);
  g.LoadImage(1, 512, drillLayer(512, 1.0, {mm(25, 35)}));
  g.AdjustZero(false);
  EXPECT_EQ(g.BoardSize().SW(), TQelPoint(0, 0));
  EXPECT_EQ(g.GetFile(1)->LastSet()->Features().GetItem(0)->Location(), mm(5, 5));
  g.AdjustZero(true);
  EXPECT_EQ(g.BoardSize().SW(), mm(20, 30));
  EXPECT_EQ(g.GetFile(1)->LastSet()->Features().GetItem(0)->Location(), mm(25, 35));
}

TEST(BoardQueries, AnnotationFieldReport) {
  TMainGraphic g;
  auto legend = std::make_unique<TQelLayerItem>(769);
  legend->AddShape(std::make_unique<TQelShRect>(10 * kMm, 5 * kMm, ShRect, 0.0f));
  for (const TQelPoint p : {mm(20, 10), mm(40.5, 10)}) {
    auto f = std::make_unique<TQelFePadItem>(p, legend->LastShape());
    f->SetName(QStringLiteral("AnnotFld"));
    f->CalculateBoundingBox();
    legend->AddFeature(std::move(f));
  }
  g.LoadImage(1, 769, std::move(legend));
  const QString name = TQelLayerID(769).LayerName().toUpper();
  EXPECT_EQ(g.AnnotationFieldReport(),
            QStringLiteral("ANNOT=X20.0 Y10.0 WIDTH10.0 HEIGHT5.0 ") + name + QStringLiteral("\r\n") +
                QStringLiteral("ANNOT=X40.5 Y10.0 WIDTH10.0 HEIGHT5.0 ") + name + QStringLiteral("\r\n"));
}

}  // namespace
