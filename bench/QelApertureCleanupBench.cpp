// A layer's aperture clean-ups on large boards: drawn pads turned into flashes, and features
// filtered against a reference layer. Target: 100k features in under 3 s each.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int32_t kBoard = 400000000;  // 400 mm

// Pads drawn the ways customers' data draw them: square and rectangular regions, strokes with
// round and square brushes, and some real flashes, in 40 sizes.
std::unique_ptr<TQelLayerItem> drawnPads(int n) {
  auto l = std::make_unique<TQelLayerItem>(1280);
  // The seed is fixed, so the same n gives the same layer in each pass and results can be
  // compared.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> coord(0, kBoard);
  std::vector<TQelShape*> brushes;
  for (int i = 0; i < 40; ++i) {
    // Widths run from 100,000 to 490,000, with square brushes at even indexes and round ones at
    // odd.
    auto s = std::make_unique<TQelShBasic>(100000 + 10000 * i, i % 2 ? ShRound : ShSquare, 0.0f);
    s->CalculateBoundingBox();
    brushes.push_back(l->FShapes.Add(std::move(s)));
  }
  for (int i = 0; i < n; ++i) {
    const TQelPoint at(coord(rng), coord(rng));
    // Forty sizes are possible, from 300,000 to 2,250,000.
    const int32_t size = 300000 + 50000 * int32_t(rng() % 40);
    // The index picks the kind, a quarter of n each: 0 is a 2:1 rectangle, 1 a square, 2 a
    // horizontal stroke and 3 a real flash.
    switch (i % 4) {
      case 0:
      case 1: {
        auto adv = TQelPolygonAdv::CreateOuterRectangle(size, i % 4 ? size : 2 * size);
        adv->Offset(at);
        l->AddFeature(std::make_unique<TQelFePolygonItem>(std::move(adv)));
        break;
      }
      case 2:
        l->AddFeature(std::make_unique<TQelFeLine>(at, TQelPoint(at.X + size, at.Y),
                                                   brushes[rng() % brushes.size()]));
        break;
      default:
        l->AddFeature(std::make_unique<TQelFePadItem>(at, brushes[rng() % brushes.size()]));
    }
  }
  l->CalculateBoundingBox(true);
  return l;
}

// All pads share one round shape. The caller picks the seed, so two layers of the same size can
// have their pads in different places.
std::unique_ptr<TQelLayerItem> randomPads(int n, unsigned seed) {
  auto l = std::make_unique<TQelLayerItem>(1280);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> coord(0, kBoard);
  auto s = std::make_unique<TQelShBasic>(600000, ShRound, 0.0f);
  s->CalculateBoundingBox();
  TQelShape* pad = l->FShapes.Add(std::move(s));
  for (int i = 0; i < n; ++i) {
    auto f = std::make_unique<TQelFePadItem>(TQelPoint(coord(rng), coord(rng)), pad);
    f->CalculateBoundingBox();
    l->AddFeature(std::move(f));
  }
  l->CalculateBoundingBox(true);
  return l;
}

void BM_QelLayer_GetRoundRects(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    // The clean-up works on the layer itself, so each pass needs a new one, built while the clock
    // stands still. The layer is freed at the end of the loop body, which is inside the timed
    // part.
    state.PauseTiming();
    std::unique_ptr<TQelLayerItem> l = drawnPads(n);
    state.ResumeTiming();
    benchmark::DoNotOptimize(l->GetRoundRects());
  }
  state.SetItemsProcessed(state.iterations() * n);
  // Complexity() fits its curve over the sizes 1,000, 10,000 and 100,000 and needs the size
  // reported here.
  state.SetComplexityN(n);
}
BENCHMARK(BM_QelLayer_GetRoundRects)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_QelLayer_DeleteNonOverlappingFeatures(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Seeds 5 and 6 give the layer and its reference different positions. With equal seeds each
    // pad would lie exactly on its counterpart and the filter would have nothing to remove.
    std::unique_ptr<TQelLayerItem> l = randomPads(n, 5);
    std::unique_ptr<TQelLayerItem> ref = randomPads(n, 6);
    state.ResumeTiming();
    benchmark::DoNotOptimize(l->DeleteNonOverlappingFeatures(*ref));
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}
BENCHMARK(BM_QelLayer_DeleteNonOverlappingFeatures)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
