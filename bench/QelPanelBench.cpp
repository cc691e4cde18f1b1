// The panel engine's speed targets: a drag (snapping and the movement check), the nearest-place
// search, arrays with frame, tabs and fill, the fill of a large panel and tab-hole conflicts.

#include "PanelTestKit.h"  // tests/panel: the boards and panels of the tests
#include "board/QelFeTab.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

namespace {

// Sorts its own copy, so the caller's samples keep their order. The index is p times the count,
// cut down to a whole number and held at the last element: 300 samples with p = 0.99 give index
// 297, the third largest. v must hold at least one value, because size() - 1 wraps around at zero.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// A board of w x h mm whose keep-out contour has 200 vertices around it.
std::unique_ptr<TQelStepItem> contourBoard(double w, double h) {
  auto step = makeBoard(QStringLiteral("K"), w, h);
  const TQelPoint c = mmPoint(w / 2, h / 2);
  // The contour is an ellipse with half axes 1.45 times those of the board. The factor lies just
  // above the square root of two, so the corners of a w x h rectangle around c are still inside.
  // For w = 20, rx is 14,500,000.
  const double rx = w / 2 * 1.45e6, ry = h / 2 * 1.45e6;
  for (int i = 0; i < 200; ++i) {
    // Angles run from 1.8 to 360 degrees, so the last vertex lies at angle zero.
    const double a = 2 * std::numbers::pi * (i + 1) / 200;
    step->FProfileKeepOut.AddLine(
        TQelPoint(c.X + int32_t(rx * std::cos(a)), c.Y + int32_t(ry * std::sin(a))));
  }
  // The box is stored apart from the contour and has to be taken once the last vertex is in, or it
  // would describe a smaller outline.
  step->FKeepOutBox = step->FProfileKeepOut.BoundBox();
  return step;
}

// A board with n copper features on each of four copper layers.
std::unique_ptr<TQelStepItem> copperBoard(double w, double h, int n) {
  auto step = makeBoard(QStringLiteral("C"), w, h);
  // The fixed seed repeats the same random sequence on every run, which keeps timings comparable.
  // The 0.5 mm margin keeps the 0.3 mm pads inside the board.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> x(0.5, w - 0.5), y(0.5, h - 0.5);
  for (int32_t id : {1280, 1281, 1282, 1283}) {
    TQelLayerItem* l = step->FLayers.GetFirstItemWithLayerID(id);
    if (!l) {
      step->AddLayerItem(std::make_unique<TQelLayerItem>(id), QStringLiteral("C-%1").arg(id));
      // The new layer was moved into the step, so its pointer is fetched again by id.
      l = step->FLayers.GetFirstItemWithLayerID(id);
    }
    auto pad = std::make_unique<TQelShBasic>(mm(0.3), ShRound, 0.0f);
    pad->CalculateBoundingBox();
    TQelShape* shape = l->FShapes.Add(std::move(pad));
    for (int i = 0; i < n; ++i)
      l->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(x(rng), y(rng)), shape));
    // Boxes are brought up to date from the inside out: the shape, then the layer with its pads,
    // then the step.
    l->CalculateBoundingBox(true);
  }
  step->CalculateBoundingBox(true);
  return step;
}

// 200 boards (20 x 10) of 20 x 15 mm with 200-vertex keep-out contours, 2,000 frame features.
std::unique_ptr<TQelBoard> dragPanel() {
  auto doc = makePanel(contourBoard(20, 15), 20, 10, mmBox(15, 15, 15, 15), mmPoint(8, 8));
  TQelStepContainer& panel = panelOf(*doc);
  TQelLayerItem& mask = *panel.FLayers.GetFirstItemWithLayerID(768);
  auto s = std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f);
  s->CalculateBoundingBox();
  TQelShape* shape = mask.FShapes.Add(std::move(s));
  const TQelBox b = panel.BoundBox();
  for (int i = 0; i < 2000; ++i) {
    // Odd and even i put 1,000 pads each along two sides at right angles, 5 mm in and so within
    // the 15 mm margin. t grows by 0.001 from one pad to the next on the same side.
    const double t = i / 2000.0;
    const TQelPoint p = i % 2 ? TQelPoint(int32_t(b.W + t * b.GetWidth()), b.S + mm(5))
                              : TQelPoint(b.W + mm(5), int32_t(b.S + t * b.GetHeight()));
    mask.AddFeature(std::make_unique<TQelFePadItem>(p, shape));
  }
  mask.CalculateBoundingBox(true);
  return doc;
}

// Plays a drag of 20 boards: every round snaps a proposed movement and checks the snapped result,
// as one pointer move would. Median and 99th percentile are reported because a mean would hide
// single slow moves.
void BM_QelPanel_DragSnapAndValidMovement(benchmark::State& state) {
  auto doc = dragPanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelListInstance picked;
  // Extracting takes the boards out of the panel's list, which leaves 180 to check against and
  // keeps the dragged ones from meeting themselves. The count shrinks with each call, so the index
  // follows the middle: 100, 99, 99, 98.
  for (int i = 0; i < 20; ++i) picked.Add(panel.FInstances.ExtractAt(panel.FInstances.Count() / 2));
  const TQelBox edge = panel.BoundBox();
  std::vector<double> ms;
  std::vector<double> cpu;  // the thread's own time: other jobs on the machine do not count
  auto threadMs = [] {
    timespec t{};
    // This clock covers the calling thread alone; work handed to another thread would show in the
    // wall time but not here.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  int step = 0;
  for (auto _ : state) {
    // Sweeps x from -7 to 7.43 mm and y from -3 to 3.09 mm. The pair repeats after 120 rounds, the
    // least common multiple of 40 and 30.
    const TQelPoint movement(mm(0.37) * (step % 40) - mm(7), mm(0.21) * (step % 30) - mm(3));
    ++step;
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = threadMs();
    TQelPoint p1, p2;
    const TQelPoint m = panel.Snap(picked, movement, edge, mmPoint(0.5, 0.5), p1, p2);
    benchmark::DoNotOptimize(panel.ValidMovement(picked, m, edge, true, false));
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu.push_back(threadMs() - c0);
  }
  state.counters["median_ms"] = percentile(ms, 0.5);
  state.counters["p99_ms"] = percentile(ms, 0.99);
  state.counters["cpu_median_ms"] = percentile(cpu, 0.5);
  state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
}
BENCHMARK(BM_QelPanel_DragSnapAndValidMovement)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_QelPanel_NearestValidMovementOnAFullPanel(benchmark::State& state) {
  auto doc = dragPanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelListInstance picked;
  // The board is extracted before the target is looked up, so the middle index refers to the 199
  // that remain.
  picked.Add(panel.FInstances.ExtractAt(0));
  // Dropped onto a board in the middle of a full panel.
  const TQelInstanceItem& target = *panel.FInstances.GetItem(panel.FInstances.Count() / 2);
  // Sharing the target's location makes the search start from a full overlap.
  picked.First()->SetLocation(target.Location());
  for (auto _ : state)
    benchmark::DoNotOptimize(panel.GetNearestValidMovement(picked, target.BoundBox().GetCenter()));
}
BENCHMARK(BM_QelPanel_NearestValidMovementOnAFullPanel)->Unit(benchmark::kMillisecond);

void BM_QelPanel_Array50x50WithFrameTabsAndFill(benchmark::State& state) {
  for (auto _ : state) {
    // Each round needs a fresh one-board panel, since the array call would otherwise start from
    // 2,500 boards. Building it and making the first fill stay outside the timing.
    state.PauseTiming();
    auto doc =
        makePanel(makeBoard(QStringLiteral("A"), 10, 8), 1, 1, mmBox(10, 10, 10, 10), TQelPoint());
    TQelStepContainer& panel = panelOf(*doc);
    panel.AddCopperFill(true, false, false, mm(0.3));
    state.ResumeTiming();
    // The order matters: the neighbour lists describe the boards just placed, tabs follow, and the
    // fill comes last, when boards and tabs are in place.
    panel.SetInstanceArray(50, 50, mmBox(10, 10, 10, 10), mmPoint(2.4, 2.4), false);
    panel.MakeInstanceNeighbourLists();
    panel.AddTabs(mm(2), mm(0.5), mm(0.25), 0, true, false);
    panel.AddCopperFill(false, false, false, mm(0.3));
    benchmark::DoNotOptimize(panel.GetTabCount());
  }
}
BENCHMARK(BM_QelPanel_Array50x50WithFrameTabsAndFill)->Unit(benchmark::kMillisecond);

void BM_QelPanel_Array20x20Of50kFeatureBoard(benchmark::State& state) {
  // 12,500 pads on each of four layers make the 50,000 features. The panel is built once, so from
  // the second round on the array call meets a panel that already has 400 boards.
  auto doc = makePanel(copperBoard(20, 15, 12500), 1, 1, mmBox(10, 10, 10, 10), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  for (auto _ : state) {
    panel.SetInstanceArray(20, 20, mmBox(10, 10, 10, 10), mmPoint(2.4, 2.4), false);
    benchmark::DoNotOptimize(panel.BoundBox());
  }
}
BENCHMARK(BM_QelPanel_Array20x20Of50kFeatureBoard)->Unit(benchmark::kMillisecond);

// 600 x 500 mm, 20 boards of 100 x 80 mm, 6 inner layers.
std::unique_ptr<TQelBoard> fillPanel() {
  auto doc = makePanel(copperBoard(100, 80, 2000), 5, 4, mmBox(20, 20, 20, 20), mmPoint(12, 24));
  TQelStepContainer& panel = panelOf(*doc);
  // Boards, gaps and margins take 588 x 432 mm (5 x 100 + 4 x 12 + 40 by 4 x 80 + 3 x 24 + 40);
  // the box is then set to the full size.
  panel.SetBoundBox(mmBox(0, 0, 600, 500));
  // copperBoard already uses 1282 and 1283, so the lookup avoids adding a second layer with the
  // same id.
  for (int32_t id = 1282; id < 1288; ++id)
    if (!panel.FLayers.GetFirstItemWithLayerID(id))
      panel.FLayers.Add(std::make_unique<TQelLayerItem>(id));
  return doc;
}

void BM_QelPanel_FillOuterRefresh(benchmark::State& state) {
  auto doc = fillPanel();
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddCopperFill(true, false, false, mm(0.3));
  for (auto _ : state) panel.AddCopperFill(false, false, false, mm(0.3));
  const TQelFePolygonItem* fill = panel.GetCopperFillPolygon(1280);
  // -1 tells a missing fill polygon from a fill with no openings.
  state.counters["openings"] = fill ? double(fill->Polygon().CutOuts().Count()) : -1;
}
BENCHMARK(BM_QelPanel_FillOuterRefresh)->Unit(benchmark::kMillisecond);

void BM_QelPanel_FillDotsSixInnerLayers(benchmark::State& state) {
  auto doc = fillPanel();
  TQelStepContainer& panel = panelOf(*doc);
  for (auto _ : state) panel.AddCopperFill(false, true, false, mm(0.3));
  state.counters["layers"] = 6;
  state.counters["dots_1282"] =
      double(panel.FLayers.GetFirstItemWithLayerID(1282)
                 ->FeatureCount());  // the time per layer is the time shown divided by six
}
BENCHMARK(BM_QelPanel_FillDotsSixInnerLayers)->Unit(benchmark::kMillisecond);

void BM_QelPanel_TabHoleCopperConflicts(benchmark::State& state) {
  auto doc = makePanel(copperBoard(30, 20, 25000), 20, 10, mmBox(10, 10, 10, 10), mmPoint(6, 6));
  TQelStepContainer& panel = panelOf(*doc);
  // One shape serves all tabs, which get a bare pointer to it, so it has to stay alive while the
  // conflicts are counted.
  auto shape = std::make_unique<TQelShTab>(mm(2), mm(0.5), mm(0.25), 0, 0, 0);
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    TQelInstanceItem& inst = *panel.FInstances.GetItem(i);
    for (int t = 0; t < 8; ++t) {
      // Four tabs along each long side, at x = 4.8, 10.8, 16.8 and 22.8 mm and 1.2 mm outside the
      // 20 mm high board. With 200 boards that makes 1,600 tabs.
      const double x = -1.2 + (t % 4 + 1) * 6.0;
      inst.FTabs.Add(std::make_unique<TQelFeTabItem>(mmPoint(x, t < 4 ? -1.2 : 21.2), shape.get(),
                                                     mm(2.4), 0.0f, false, true, true, TlCenter, 0,
                                                     0, false));
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(panel.GetTabHoleCprConflicts());
  state.counters["holes"] = panel.GetTabHoleCount();
}
BENCHMARK(BM_QelPanel_TabHoleCopperConflicts)->Unit(benchmark::kMillisecond);

}  // namespace
