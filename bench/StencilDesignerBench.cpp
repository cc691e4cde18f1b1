// The stencil designer's state on the generated board of about 100,000 openings per side.
// Targets: taking the product in 5 s, the global adjustment of both sides 2 s, the deviation
// check 200 ms, one bottom mirroring 300 ms.
#include "StencilBoardGen.h"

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

}  // namespace
