// The import's graphic editor on large boards. Targets: LoadImage of 12 layers of 200k features
// (drawing excluded) 3 s; MinRing with 100k holes over 12 copper layers 5 s; AutoContour of 3,000
// segments 1 s; ExportGerberMerged of 4 x 200k holes 2 s; AddRoutes of a 2,000-segment chain 0.5 s;
// SelectInRect on a 500k-feature layer 200 ms; an alignment pick among 100k holes 100 ms.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "camimport/MainGraphic.h"

#include <benchmark/benchmark.h>

#include <QBuffer>

#include <cmath>
#include <memory>

namespace {

constexpr int32_t kMm = 1000000;

// Features on a 0.5 mm grid of 500 columns; with skew each row is shifted by 1 um more, so that
// no two rows share an X (a grid-aligned board is the pad lookup's worst case).
TQelPoint gridPoint(int i, bool skew) {
  return TQelPoint((i % 500) * kMm / 2 + (skew ? (i / 500) * 1000 : 0), (i / 500) * kMm / 2);
}

std::unique_ptr<TQelLayerItem> pads(int32_t id, int count, int32_t size, bool skew = false) {
  auto l = std::make_unique<TQelLayerItem>(id);
  l->AddShape(std::make_unique<TQelShBasic>(size, ShRound, 0.0f));
  for (int i = 0; i < count; ++i)
    l->AddFeature(std::make_unique<TQelFePadItem>(gridPoint(i, skew), l->LastShape()));
  return l;
}

std::unique_ptr<TQelLayerItem> holes(int32_t id, int count, int32_t dia, bool skew = false) {
  auto l = std::make_unique<TQelLayerItem>(id);
  l->AddShape(std::make_unique<TQelShDrillTool>(dia, true));
  for (int i = 0; i < count; ++i)
    l->AddFeature(std::make_unique<TQelFeHoleItem>(gridPoint(i, skew), l->LastShape(), true));
  return l;
}

// A closed polygon of n line segments on a 100 mm circle.
std::unique_ptr<TQelLayerItem> ring(int32_t id, int n) {
  auto l = std::make_unique<TQelLayerItem>(id);
  l->AddShape(std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
  const auto at = [n](int i) {
    const double a = 2 * M_PI * (i % n) / n;
    return TQelPoint(int32_t(std::lround(50 * kMm * std::cos(a))), int32_t(std::lround(50 * kMm * std::sin(a))));
  };
  for (int i = 0; i < n; ++i) {
    auto f = std::make_unique<TQelFeLine>(at(i), at(i + 1), l->LastShape());
    f->SetTag(i + 1);
    l->AddFeature(std::move(f));
  }
  return l;
}

// A closed outline of n lines: a 100 x 50 mm board whose south edge is a saw of n - 3 teeth.
// (A many-sided circle would be fitted with arcs; see the report on the offset check.)
std::unique_ptr<TQelLayerItem> sawtooth(int32_t id, int n) {
  auto l = std::make_unique<TQelLayerItem>(id);
  l->AddShape(std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
  std::vector<TQelPoint> pts;
  const int teeth = n - 3;
  for (int i = 0; i <= teeth; ++i) pts.emplace_back(int32_t(int64_t(100) * kMm * i / teeth), (i % 2) * kMm / 2);
  pts.emplace_back(100 * kMm, 50 * kMm);
  pts.emplace_back(0, 50 * kMm);
  for (size_t i = 0; i < pts.size(); ++i) {
    auto f = std::make_unique<TQelFeLine>(pts[i], pts[(i + 1) % pts.size()], l->LastShape());
    f->SetTag(int32_t(i) + 1);
    l->AddFeature(std::move(f));
  }
  return l;
}

void BM_LoadImage_12x200k(benchmark::State& state) {
  std::unique_ptr<TMainGraphic> g;
  for (auto _ : state) {
    state.PauseTiming();
    g = std::make_unique<TMainGraphic>();  // the previous board goes while the clock is stopped
    std::vector<std::unique_ptr<TQelLayerItem>> layers;
    for (int i = 0; i < 12; ++i) layers.push_back(pads(1280 + i, 200000, 300000));
    state.ResumeTiming();
    for (int i = 0; i < 12; ++i) g->LoadImage(i + 1, 1280 + i, std::move(layers[size_t(i)]));
    benchmark::DoNotOptimize(g->Board());
  }
}
BENCHMARK(BM_LoadImage_12x200k)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MinRing_100kHoles_12Copper(benchmark::State& state) {
  const bool skew = state.range(0) != 0;
  TMainGraphic g;
  for (int i = 0; i < 12; ++i) g.LoadImage(i + 1, 1280 + i, pads(1280 + i, 100000, 600000, skew));
  g.LoadImage(20, 766, holes(766, 100000, 300000, skew));
  g.OnRequestDrillDepth = [](int, int& d) { d = 766; };
  qsizetype all = 0, copper = 0;
  for (qsizetype i = 0; i < g.Board()->Step()->Layers().Count(); ++i) {
    const TQelLayerItem* l = g.Board()->Step()->Layers().GetItem(i);
    all += l->FeatureCount();
    if (l->FLayerID.IsCopper()) copper += l->FeatureCount();
  }
  for (auto _ : state) benchmark::DoNotOptimize(g.MinRing());
  // The check copies the copper layers only: this share of the board's features.
  state.counters["copied_share"] = double(copper) / double(all);
}
BENCHMARK(BM_MinRing_100kHoles_12Copper)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AutoContour_3000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TMainGraphic g;
    g.SetDefaultRout(2400000);
    g.Clear();
    g.LoadImage(1, 260, ring(260, 3000));
    state.ResumeTiming();
    g.AutoContour();
    state.PauseTiming();
    const bool made = g.BoardArea() > 0;
    state.ResumeTiming();
    if (!made) state.SkipWithError("no outer contour");
  }
}
BENCHMARK(BM_AutoContour_3000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportGerberMerged_4x200k(benchmark::State& state) {
  TMainGraphic g;
  for (int i = 0; i < 4; ++i) g.LoadImage(i + 1, 512 + i, holes(512 + i, 200000, 300000 + i * 50000));
  const QStringList ids{"1", "2", "3", "4"};
  for (auto _ : state) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!g.ExportGerberMerged(766, ids, out)) state.SkipWithError("nothing written");
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK(BM_ExportGerberMerged_4x200k)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AddRoutes_2000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TMainGraphic g;
    g.SetDefaultRout(2400000);
    g.Clear();
    std::unique_ptr<TQelLayerItem> outline = sawtooth(260, 2000);
    std::vector<const TQelFeature*> fs;
    for (qsizetype i = 0; i < outline->LastSet()->FeatureCount(); ++i) fs.push_back(outline->LastSet()->Features().GetItem(i));
    g.SelectIntoHighlight(fs);
    state.ResumeTiming();
    benchmark::DoNotOptimize(g.AddRoutes(0, 2400000, false, 0));
  }
}
BENCHMARK(BM_AddRoutes_2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectInRect_500k(benchmark::State& state) {
  TMainGraphic g;
  auto l = std::make_unique<TQelLayerItem>(1280);
  l->AddShape(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
  for (int i = 0; i < 500000; ++i) {
    const TQelPoint p = gridPoint(i, false);
    l->AddFeature(std::make_unique<TQelFeLine>(p, TQelPoint(p.X + kMm / 4, p.Y), l->LastShape()));
  }
  g.LoadImage(1, 1280, std::move(l));
  g.SetActiveLayer(1280);
  g.btnSelectClick(1);
  // A drag over a few hundred segments, as a user picks an outline part.
  const TQelBox box(TQelPoint(10 * kMm, 10 * kMm), TQelPoint(20 * kMm, 15 * kMm));
  for (auto _ : state) {
    g.SelectInRect(box, false);
    benchmark::DoNotOptimize(g.LayHighlight()->FeatureCount());
  }
}
BENCHMARK(BM_SelectInRect_500k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AlignPick_100kHoles(benchmark::State& state) {
  TMainGraphic g;
  g.LoadImage(1, 512, holes(512, 100000, 300000));
  g.LoadImage(2, 1280, pads(1280, 1, 600000));  // overlaps the holes: entering moves nothing
  // One hole under the pick, at (100, 50) mm of the 0.5 mm grid.
  for (auto _ : state) {
    g.SetGraphicMode(gmNone);
    g.SetGraphicMode(gmDrillAlign);
    benchmark::DoNotOptimize(g.AlignPick(TQelBox(TQelPoint(99900000, 49900000), TQelPoint(100100000, 50100000))));
  }
}
BENCHMARK(BM_AlignPick_100kHoles)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
