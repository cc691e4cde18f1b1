// Find tabs on large panels (boards of 20 routs each, with a tab in every gap; again over its own
// routs; with a report listing a corner tab per board) and a cup repeated
// over a 10 x 10 array.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "exchange/PnlRpt.h"
#include "fixtures/DepanelFixture.h"
#include "fixtures/DepanelTabs.h"
#include "geometry/QelBasePolygon.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kMm = 1000000;

// Boards of 40 x 40 mm, 15 mm apart; each edge is five routs with four 5 mm gaps.
void buildPanel(TQelLayerItem& contour, int boards) {
  contour.AddShape(std::make_unique<TQelShDrillTool>(2 * kMm, false));
  TQelShape* tool = contour.LastShape();
  const int cols = 32;  // 1,000 boards stay within 1.8 m
  for (int b = 0; b < boards; ++b) {
    const int32_t x0 = (b % cols) * 55 * kMm, y0 = (b / cols) * 55 * kMm;
    const TQelPoint corners[5] = {{x0, y0}, {x0 + 40 * kMm, y0}, {x0 + 40 * kMm, y0 + 40 * kMm}, {x0, y0 + 40 * kMm}, {x0, y0}};
    for (int e = 0; e < 4; ++e) {
      const TQelPoint a = corners[e], c = corners[e + 1];
      const int32_t ux = (c.X - a.X) / 40, uy = (c.Y - a.Y) / 40;  // 1 mm along the edge
      // Pieces of 4, 5 x 4 ... : [0,4], [9,13], [18,22], [27,31], [36,40] mm.
      for (int p = 0; p < 5; ++p) {
        const int32_t s = p * 9, t = p == 4 ? 40 : p * 9 + 4;
        auto slot = std::make_unique<TQelFeSlotItem>(TQelPoint(a.X + s * ux, a.Y + s * uy), tool, false);
        slot->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(a.X + t * ux, a.Y + t * uy)));
        slot->CalculateBoundingBox();
        contour.AddFeature(std::move(slot));
      }
    }
  }
}

void BM_FindTabs(benchmark::State& state) {
  TQelLayerItem contour(256);
  buildPanel(contour, int(state.range(0)));
  qsizetype routs = 0;
  for (auto _ : state) {
    TQelLayerItem milling(4136);
    FindTabs(contour, milling, nullptr, 4.0, false);
    routs = milling.FeatureCount();
  }
  state.counters["slots"] = double(contour.FeatureCount());
  state.counters["routs"] = double(routs);
}
BENCHMARK(BM_FindTabs)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// "Find tabs" again: the routs of the first run are taken out before the new ones are found,
// with a registration drill ahead of them that stays.
void BM_FindTabsAgain(benchmark::State& state) {
  TQelLayerItem contour(256);
  buildPanel(contour, int(state.range(0)));
  std::unique_ptr<TQelLayerItem> milling;
  for (auto _ : state) {
    state.PauseTiming();  // the last layer's destruction and the first run are not measured
    milling = std::make_unique<TQelLayerItem>(4136);
    milling->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(-10 * kMm, -10 * kMm), LayerShape(*milling, 4 * kMm)));
    FindTabs(contour, *milling, nullptr, 4.0, false);
    state.ResumeTiming();
    FindTabs(contour, *milling, nullptr, 4.0, false);
  }
  state.counters["routs"] = double(milling->FeatureCount());
}
BENCHMARK(BM_FindTabsAgain)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// With a panel report: a break-off tab (the pairing pass) and a corner tab at every board, whose
// box of 3 mm has its south midpoint on the end of the board's first rout.
void BM_FindTabsReport(benchmark::State& state) {
  TQelLayerItem contour(256);
  const int boards = int(state.range(0));
  buildPanel(contour, boards);
  TPnlRpt report;
  report.RoutDia = 2 * kMm;
  report.TabWidth = 3 * kMm;
  TPnlRptTab tab;
  tab.Style = tsAuto;
  report.UniqTabs.push_back(tab);
  for (int b = 0; b < boards; ++b) {
    tab.Style = tsCorner;
    tab.Location = {(b % 32) * 55 * kMm + 4 * kMm, (b / 32) * 55 * kMm + 1500000};
    report.UniqTabs.push_back(tab);
  }
  report.TabCnt = int32_t(report.UniqTabs.size());
  qsizetype routs = 0;
  for (auto _ : state) {
    TQelLayerItem milling(4136);
    FindTabs(contour, milling, &report, 4.0, false);
    routs = milling.FeatureCount();
  }
  state.counters["routs"] = double(routs);
}
BENCHMARK(BM_FindTabsReport)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CupOverArray(benchmark::State& state) {
  for (auto _ : state) {
    TQelLayerItem fixture(4137);
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j)
        AddFixtureObject(fixture, InstancePoint({5 * kMm, 5 * kMm}, i, j, 30 * kMm, 30 * kMm, false, 0), dokCup, 0,
                         2500000, 8 * kMm);
    // And a pedestal next to every cup, each checked against all of them.
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j)
        AddFixtureObject(fixture, InstancePoint({20 * kMm, 5 * kMm}, i, j, 30 * kMm, 30 * kMm, false, 0), dokHolePed, 0,
                         0, 5 * kMm);
    benchmark::DoNotOptimize(fixture.FeatureCount());
  }
}
BENCHMARK(BM_CupOverArray)->Unit(benchmark::kMillisecond);

}  // namespace
