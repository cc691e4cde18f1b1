// The stencil designer's state on the generated board of about 100,000 openings per side.
// Targets: taking the product in 5 s, the global adjustment of both sides 2 s, the deviation
// check 200 ms, one bottom mirroring 300 ms, a selection repeated over a 10 x 10 array 300 ms, the
// view refresh with 20,000 drills 50 ms (without painting).
#include "StencilBoardGen.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "stencil/uStencilDesigner.h"

#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<StencilDesigner> loaded() {
  auto d = std::make_unique<StencilDesigner>();
  d->LoadProductBoard(stencilbench::makeBoard(), QStringLiteral("Bench"), QStringLiteral("1"));
  return d;
}

void BM_StencilDesignerLoadProductBoard(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto board = stencilbench::makeBoard();
    auto d = std::make_unique<StencilDesigner>();
    state.ResumeTiming();
    if (!d->LoadProductBoard(std::move(board), QStringLiteral("Bench"), QStringLiteral("1"))) state.SkipWithError("not loaded");
    state.PauseTiming();  // freeing the board is not part of the work
    d.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StencilDesignerLoadProductBoard)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StencilDesignerGlobalAdjustment(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto d = loaded();
    d->controls.adjustValue = -10;
    state.ResumeTiming();
    int answer = 100;
    d->ApplyGlobalAdjustmentToStep(d->StencilBoard->Step(), answer, 0);
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StencilDesignerGlobalAdjustment)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StencilDesignerCheckReductionDeviations(benchmark::State& state) {
  auto d = loaded();
  d->controls.adjustValue = -10;
  int answer = 100;
  d->ApplyGlobalAdjustmentToStep(d->StencilBoard->Step(), answer, 0);
  for (auto _ : state) benchmark::DoNotOptimize(d->CheckReductionDeviations(true));
}
BENCHMARK(BM_StencilDesignerCheckReductionDeviations)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StencilDesignerMirrorBottomData(benchmark::State& state) {
  auto d = loaded();
  for (auto _ : state) benchmark::DoNotOptimize(d->MirrorBottomData(true, false));
}
BENCHMARK(BM_StencilDesignerMirrorBottomData)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_StencilDesignerSelectInBoxReplicated(benchmark::State& state) {
  auto d = loaded();
  TQelStepItem* step = d->StencilBoard->Step();
  const TQelBox all =
      step->FLayers.GetFirstItemWithLayerID(StLayerPasteTop)->CalculateBoundingBox(true);
  // The board read as a 10 x 10 array of equal boards; the box covers the first one.
  QString report;
  const double w = all.GetWidth() / 1e6 / 10, h = all.GetHeight() / 1e6 / 10;
  for (int j = 0, n = 1; j < 10; ++j)
    for (int i = 0; i < 10; ++i, ++n)
      report += QStringLiteral("INST.%1 B=X%2 Y%3 ROT0\n")
                    .arg(n)
                    .arg(all.W / 1e6 + i * w)
                    .arg(all.S / 1e6 + j * h);
  d->fPanelReport.Create(report);
  if (!d->fPanelReport.IsArray()) state.SkipWithError("no array");
  d->EnsureWorkLayers();
  step->AddLayerItem(std::make_unique<TQelLayerItem>(4129), QString());
  step->LastLayer()->FLayerID.SetVisible(true);
  d->fInsideInstanceOne = true;
  d->FSelectMode = smSelect;
  const TQelBox first(all.W, all.S, all.W + int32_t(w * 1e6), all.S + int32_t(h * 1e6));
  int selected = 0;
  for (auto _ : state) selected = d->SelectInBox(first, StLayerPasteTop, false);
  state.counters["selected"] = selected;
}
BENCHMARK(BM_StencilDesignerSelectInBoxReplicated)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StencilDesignerShowLayers(benchmark::State& state) {
  auto d = loaded();
  TQelStepItem* step = d->StencilBoard->Step();
  // 20,000 through drills in the display layer and both work copies.
  for (const int32_t id : {StLayerDrillThrough, 2058, 2059}) {
    TQelLayerItem* l = step->FLayers.GetFirstItemWithLayerID(id);
    if (!l) {
      step->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
      l = step->LastLayer();
    }
    l->Clear();
    l->AddSetItem(0);
    auto drill = std::make_unique<TQelShBasic>(300000, ShRound, 0.0f);
    drill->CalculateBoundingBox();
    TQelShape* s = l->FShapes.Add(std::move(drill));
    for (int i = 0; i < 20000; ++i) {
      auto f =
          std::make_unique<TQelFePadItem>(TQelPoint((i % 200) * 1000000, (i / 200) * 1000000), s);
      f->CalculateBoundingBox();
      l->LastSet()->AddFeature(std::move(f));
    }
  }
  for (auto _ : state) d->ShowLayers({StLayerPasteTop}, 1, false, -1);
  state.counters["drills"] =
      double(step->FLayers.GetFirstItemWithLayerID(StLayerDrillThrough)->FeatureCount());
}
BENCHMARK(BM_StencilDesignerShowLayers)->Unit(benchmark::kMillisecond)->Iterations(5);

// Target 50 ms: the ratio panel over every aperture of both paste layers.
void BM_StencilDesignerUpdateRatios(benchmark::State& state) {
  auto d = loaded();
  d->fStencilThickness = 120;
  for (auto _ : state) {
    d->UpdateRatios();
    benchmark::DoNotOptimize(d->FAreaRatio);
  }
}
BENCHMARK(BM_StencilDesignerUpdateRatios)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
