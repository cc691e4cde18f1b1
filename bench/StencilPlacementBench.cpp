// Frame placement and step regions on the generated board of about 100,000 openings per side.
// Targets: a placement change, a frame quarter turn and a bottom mirroring 200 ms each; a frame
// taken from a 5,000-segment contour 200 ms; a region by objects over 10,000 openings 500 ms.
#include "StencilBoardGen.h"
#include "board/QelFeSegment.h"
#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilSteps.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A loaded designer with both paste sides switched on, a 736 mm square frame and sameLocation off,
// ready for the placement calls. Everything here happens before the callers' timed loops.
std::unique_ptr<StencilDesigner> placed() {
  auto d = std::make_unique<StencilDesigner>();
  d->LoadProductBoard(stencilbench::makeBoard(), QStringLiteral("Bench"), QStringLiteral("1"));
  d->fisPT = d->fisPB = true;
  MakeFrameOutlineLayer(736000000, 736000000, *d->StencilBoard);
  d->controls.sameLocation = false;
  return d;
}

void BM_StencilPlacementChange(benchmark::State& state) {
  auto d = placed();
  int spacing = 10;
  for (auto _ : state) {
    d->controls.spacingMm = spacing;
    spacing = spacing == 10 ? 20 : 10;  // every round really moves the bottom data
    // The bottom data is placed first, so the frame is placed with the bottom already at its new
    // position. If the first call fails, the second is not made.
    if (!d->PlaceBottomData() || !d->PlaceFrame()) state.SkipWithError("not placed");
  }
}
BENCHMARK(BM_StencilPlacementChange)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StencilFrameRotation(benchmark::State& state) {
  auto d = placed();
  for (auto _ : state) {
    // Four rounds of a quarter turn bring the frame back to its first orientation. Placing it
    // again after each turn is part of the measured time.
    d->RotateFrame90();
    d->PlaceFrame();
  }
}
BENCHMARK(BM_StencilFrameRotation)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_StencilBottomMirroring(benchmark::State& state) {
  auto d = placed();
  // Each round mirrors the result of the one before, with no reload in between.
  for (auto _ : state) d->MirrorBottomData(true, false);
}
BENCHMARK(BM_StencilBottomMirroring)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_StencilFrameFromContour(benchmark::State& state) {
  TQelLayerItem sel(4097);
  TQelShape* brush = sel.FShapes.Add(std::make_unique<TQelShBrush>(10000, ShRound, 0.0f));
  sel.AddSetItem(0);
  constexpr int n = 5000;
  const double r = 300e6;
  // Neighbouring segments get their shared point from the same call, so the ends match to the
  // nanometre. The contour closes too: at(5000) has an angle of 2 pi and rounds to (300000000, 0),
  // the same as at(0).
  auto at = [&](int i) {
    const double a = 2 * M_PI * i / n;
    return TQelPoint(int32_t(std::lround(r * std::cos(a))), int32_t(std::lround(r * std::sin(a))));
  };
  // Every other segment reversed, as contours from files come.
  for (int i = 0; i < n; ++i)
    sel.LastSet()->AddFeature(i % 2 ? std::make_unique<TQelFeLine>(at(i + 1), at(i), brush)
                                    : std::make_unique<TQelFeLine>(at(i), at(i + 1), brush));
  for (auto _ : state) {
    double w = 0, h = 0;
    // The size is only asked for once the contour is known to be closed; w and h are results that
    // nothing here reads.
    if (!SelectedContourClosed(sel) || !SelectedContourSizeValid(sel, w, h)) state.SkipWithError("refused");
  }
}
BENCHMARK(BM_StencilFrameFromContour)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StencilRegionByObjects(benchmark::State& state) {
  auto d = placed();
  TQelStepItem& step = *d->StencilBoard->Step();
  // The first 10,000 top openings as the selection.
  TQelLayerItem* paste = step.FLayers.GetFirstItemWithLayerID(StLayerPasteTop);
  auto sel = std::make_unique<TQelLayerItem>(4097);
  sel->AddSetItem(0);
  int copied = 0;
  // copied limits both loops together, so the selection stops at 10,000 openings even when they
  // are spread over several sets.
  for (qsizetype s = 0; s < paste->SetCount() && copied < 10000; ++s) {
    const TQelListFeature& fs = paste->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count() && copied < 10000; ++i, ++copied) {
      auto c = fs.GetItem(i)->Clone(TQelPoint(0, 0), 0.0f, false);
      // A feature may have no shape, and then nothing is set. Otherwise the copy gets a shape held
      // by the selection layer itself.
      if (const TQelShape* sh = fs.GetItem(i)->Shape()) c->SetShape(sel->FShapes.GetOrAddShape(sh->Clone(0, false)));
      sel->LastSet()->AddFeature(std::move(c));
    }
  }
  // The old layer 4097 goes first, because lookups by number return the first match and would find
  // it instead of the new selection.
  step.FLayers.DeleteByLayerID(4097);
  step.AddLayerItem(std::move(sel), QString());
  const int32_t id = StepLayerID(true, false, 100);
  for (auto _ : state) {
    if (!AddRegionByObjects(step, 4097, id, 500000, nullptr)) state.SkipWithError("no region");
    state.PauseTiming();
    // The region just made is removed with the clock stopped, so every round adds it to a board
    // that has no layer with this number.
    step.FLayers.DeleteByLayerID(id);
    state.ResumeTiming();
  }
  state.counters["openings"] = copied;
}
BENCHMARK(BM_StencilRegionByObjects)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
