// The stencil model on a generated board of about 100,000 openings per side over 15,000
// components. Targets: naming 0.5 s, both footprint lists 1 s, pitch of a 10,000-pad component
// 50 ms, loading the paste Gerber 3 s (500 MB), the publish package 2 s (300 MB).
#include "StencilBoardGen.h"

#include "stencil/uStencilFootprint.h"
#include "stencil/uStencilFootprintLists.h"
#include "stencil/uStencilLoad.h"
#include "stencil/uStencilPublish.h"
#include "stencil/uStencilTypes.h"

#include <benchmark/benchmark.h>

#include <QBuffer>

#include <sys/resource.h>

namespace {

// Linux gives ru_maxrss in kilobytes, so dividing by 1024 yields megabytes. It is the process's
// high-water mark and never falls, so a reading also covers every benchmark that ran earlier in
// the same process.
double peakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// Naming writes into the board, so every round needs a new board with unnamed openings, built
// while the clock is stopped.
void BM_StencilNamePasteFromPadLayer(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto board = stencilbench::makeBoard();
    state.ResumeTiming();
    NamePasteFromPadLayer(*board);
    state.PauseTiming();  // freeing the board is not part of the work
    if (StencilLayer(*board, StLayerPasteTop)->LastSet()->FFeatures.First()->Des().isEmpty())
      state.SkipWithError("openings not named");
    board.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StencilNamePasteFromPadLayer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StencilBuildFootprintListsBothSides(benchmark::State& state) {
  auto board = stencilbench::makeBoard();
  // The generated openings carry no names, so they are named once here, ahead of the loop, and
  // only the list building is timed.
  NamePasteFromPadLayer(*board);
  TStPnpList top, bottom;
  for (auto _ : state) {
    BuildFootprintLists(*board, top, bottom, false);
    // One generated side has 3 + 300 + 3,000 + 11,697 = 15,000 components, so a single missing one
    // trips this check.
    if (top.Count() < 15000) state.SkipWithError("components missing");
  }
  state.counters["components"] = static_cast<double>(top.Count() + bottom.Count());
}
BENCHMARK(BM_StencilBuildFootprintListsBothSides)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StencilPitch10000Pads(benchmark::State& state) {
  TQelLayerItem layer(775);
  layer.AddSetItem(0);
  TQelShape* ball = stencilbench::roundShape(layer, 300000);
  // A 100 x 100 grid with 500,000 nm between neighbours in both directions, which is the pitch
  // expected below.
  for (int i = 0; i < 10000; ++i) {
    auto p = std::make_unique<TQelFePadItem>(TQelPoint((i % 100) * 500000, (i / 100) * 500000), ball);
    p->CalculateBoundingBox();
    layer.LastSet()->AddFeature(std::move(p));
  }
  const TQelListFeature& fs = layer.LastSet()->FFeatures;
  for (auto _ : state) {
    TStPnpItem c(fs.GetItem(0), TQelPoint(25000000, 25000000), 0, QString(), QString(), true, 0, csUndef);
    // Pad 0 went in through the constructor, so the filling starts at 1. Filling the item is part
    // of the timed work.
    for (qsizetype i = 1; i < fs.Count(); ++i) c.fLPadLoc.AddFeature(fs.GetItem(i));
    if (c.Pitch() != 500000) state.SkipWithError("wrong pitch");
  }
}
BENCHMARK(BM_StencilPitch10000Pads)->Unit(benchmark::kMillisecond);

void BM_StencilLoadPasteGerber100k(benchmark::State& state) {
  auto source = stencilbench::makeBoard();
  const std::unique_ptr<QBuffer> gbr =
      StencilLayer(*source, StLayerPasteTop)
          ->ExportToGerberStream(CopperLayers{2}, 1, true, false, true, false);
  // The stream holds its own bytes, so the source board can go before loading starts and does not
  // sit in memory beside the loaded one.
  source.reset();
  for (auto _ : state) {
    std::unique_ptr<TQelBoard> board;
    QBuffer b;
    b.setData(gbr->data());
    QString code;
    // A side has 7,500 + 19,200 + 48,000 + 23,394 = 98,094 openings, so 90,000 leaves some room.
    // The load result is tested first because the board is dereferenced only after a success.
    if (!LoadStencilLayer(board, b, StLayerPasteTop, nullptr, code, QStringLiteral("paste")) ||
        StencilLayer(*board, StLayerPasteTop)->FeatureCount() < 90000)
      state.SkipWithError("not loaded");
  }
  state.counters["peak_MB"] = peakMb();
}
BENCHMARK(BM_StencilLoadPasteGerber100k)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StencilPublishZip2x100k(benchmark::State& state) {
  auto board = stencilbench::makeBoard();
  MakeFrameOutlineLayer(600000000, 900000000, *board);
  for (auto _ : state) {
    QBuffer out;
    const StencilPublishZipResult r =
        BuildStencilPublishZip(*board, out, QStringLiteral("123"), QStringLiteral("info"), true, true, nullptr);
    if (!r.Written) state.SkipWithError("no package");
    benchmark::DoNotOptimize(out.data().size());
  }
  state.counters["peak_MB"] = peakMb();
}
BENCHMARK(BM_StencilPublishZip2x100k)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
