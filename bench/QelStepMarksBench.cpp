// The step's own speed targets: repairing the drill scale of 200k holes, the zipped Gerber export
// of 1M features on 8 layers, and the paste reference layers of 100k pads.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"

#include <benchmark/benchmark.h>

#include <QBuffer>

#include <memory>
#include <random>

namespace {

// A million units make a millimetre. Coordinates are int32_t and end near 2147 mm, so the widest
// value here, 1000 * mm = 1e9, still fits.
constexpr int32_t mm = 1000000;

// A 10 x 8 mm board whose through drill holds n holes spread over 100 times its size.
std::unique_ptr<TQelStepItem> drilledBoard(int n) {
  auto step = std::make_unique<TQelStepItem>(nullptr);
  auto copper = std::make_unique<TQelLayerItem>(1280);
  // This layer gets no features, so its box is set by hand to give the board its size.
  copper->FBoundBox = TQelBox(0, 0, 10 * mm, 8 * mm);
  step->FLayers.Add(std::move(copper));
  auto drill = std::make_unique<TQelLayerItem>(766);
  // Add hands back a plain pointer while FShapes keeps the tool. Every hole below refers to it, so
  // the tool has to stay in this layer.
  TQelShape* tool = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(300000, true));
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> x(0, 1000 * mm), y(0, 800 * mm);
  for (int i = 0; i < n; ++i)
    drill->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(x(rng), y(rng)), tool, true));
  // The drill layer goes in last: BM_AdjustDrillScale reads it back as FLayers.Last().
  step->FLayers.Add(std::move(drill));
  return step;
}

// Each pass gets a new board, built with the clock stopped, so no call starts from holes an
// earlier one has already adjusted. The fixed seed in drilledBoard makes the passes comparable.
void BM_AdjustDrillScale(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TQelStepItem> step = drilledBoard(int(state.range(0)));
    state.ResumeTiming();
    step->AdjustDrillScale();
    benchmark::DoNotOptimize(step->FLayers.Last()->BoundBox());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AdjustDrillScale)->Arg(200000)->Unit(benchmark::kMillisecond);

// Eight layers of n / 8 features each: pads, lines and holes with a few hundred apertures.
std::unique_ptr<TQelStepItem> exportBoard(int n) {
  auto step = std::make_unique<TQelStepItem>(nullptr);
  step->SetName(QStringLiteral("B"));
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> pos(0, 200 * mm);
  // Only 766 gets drill tools and holes; the other seven get round apertures with lines and pads
  // in turn. For n = 1000000 each layer holds 125000 features.
  const int32_t ids[8] = {1280, 1281, 1282, 1283, 768, 1024, 769, 766};
  for (int32_t id : ids) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    layer->SetName(QStringLiteral("B") + layer->FLayerID.FileSuffix(false));
    std::vector<TQelShape*> shapes;
    for (int k = 0; k < 200; ++k) {
      std::unique_ptr<TQelShape> s;
      if (id == 766)
        s = std::make_unique<TQelShDrillTool>(200000 + 1000 * k, true);
      else
        s = std::make_unique<TQelShBasic>(100000 + 1000 * k, ShRound, 0.0f);
      shapes.push_back(layer->FShapes.Add(std::move(s)));
    }
    for (int i = 0; i < n / 8; ++i) {
      // As 200 is even, i % 200 and i % 2 agree in parity: lines use only the even-numbered shapes
      // and pads the odd ones, 100 each. The drill layer's holes use all 200.
      TQelShape* s = shapes[size_t(i % 200)];
      const TQelPoint p(pos(rng), pos(rng));
      if (id == 766)
        layer->AddFeature(std::make_unique<TQelFeHoleItem>(p, s, true));
      else if (i % 2)
        layer->AddFeature(std::make_unique<TQelFePadItem>(p, s));
      else
        layer->AddFeature(std::make_unique<TQelFeLine>(p, TQelPoint(p.X + mm, p.Y), s));
    }
    step->FLayers.Add(std::move(layer));
  }
  return step;
}

void BM_ExportToGerberStreamZipped(benchmark::State& state) {
  std::unique_ptr<TQelStepItem> step = exportBoard(int(state.range(0)));
  int64_t bytes = 0;
  for (auto _ : state) {
    // The export has to fill this empty pointer, as its size is read right after the call; the
    // counter shows the last pass's size in units of 1e6 bytes.
    std::unique_ptr<QBuffer> zip;
    step->ExportToGerberStreamZipped(zip, false, QString(), QString(), false, 1);
    bytes = zip->size();
  }
  state.counters["zip MB"] = double(bytes) / 1e6;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportToGerberStreamZipped)->Arg(1000000)->Unit(benchmark::kMillisecond);

// n pads of paste over as many copper pads and short tracks: in exact columns (every pad of a
// column at one X, the worst case for clean-ups that sweep along X), or scattered.
std::unique_ptr<TQelStepItem> pasteBoard(int n, bool scattered) {
  auto step = std::make_unique<TQelStepItem>(nullptr);
  auto paste = std::make_unique<TQelLayerItem>(775);
  auto copper = std::make_unique<TQelLayerItem>(1280);
  TQelShape* p = paste->FShapes.Add(std::make_unique<TQelShRect>(600000, 300000, ShRect, 0.0f));
  TQelShape* c = copper->FShapes.Add(std::make_unique<TQelShRect>(700000, 400000, ShRect, 0.0f));
  TQelShape* t = copper->FShapes.Add(std::make_unique<TQelShBasic>(150000, ShRound, 0.0f));
  const int side = 320;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> jitter(0, 300000);
  for (int i = 0; i < n; ++i) {
    // Fills row by row: i = 1000 lands in column 40, row 3, at 60 mm, 3 mm. 100000 pads make 313
    // rows, the last half full.
    TQelPoint at((i % side) * 1500000, (i / side) * 1000000);
    // Shifts of up to 0.3 mm in X and 0.1 mm in Y break up the columns, yet neighbours stay at
    // least 1.2 mm or 0.9 mm apart.
    if (scattered) at = TQelPoint(at.X + jitter(rng), at.Y + jitter(rng) / 3);
    paste->AddFeature(std::make_unique<TQelFePadItem>(at, p));
    copper->AddFeature(std::make_unique<TQelFePadItem>(at, c));
    if (i % 4 == 0)
      copper->AddFeature(std::make_unique<TQelFeLine>(at, TQelPoint(at.X + 700000, at.Y), t));
  }
  // Has to come before the moves below, which leave paste and copper null.
  paste->CalculateBoundingBox(true);
  copper->CalculateBoundingBox(true);
  step->FLayers.Add(std::move(paste));
  step->FLayers.Add(std::move(copper));
  return step;
}

void BM_GetRoundRectsAndReferenceForPaste(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TQelStepItem> step = pasteBoard(int(state.range(0)), state.range(1) != 0);
    state.ResumeTiming();
    step->GetRoundRectsAndReferenceForPaste(true);
    benchmark::DoNotOptimize(step->FLayers.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The second argument picks the layout: 0 for exact columns, 1 for scattered pads.
BENCHMARK(BM_GetRoundRectsAndReferenceForPaste)
    ->ArgNames({"pads", "scattered"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
