#include "viewer/QelDrawVisitor.h"

#include "CountedSection.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "readers/QelInParser.h"
#include "viewer/QelBmpOfStepItem.h"
#include "viewer/QelFeatureGrid.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <memory>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

// hellboard's four copper layers and its drill file, every layer visible.
std::unique_ptr<TQelStepItem> hellboard(TQelCollection* parent) {
  auto step = std::make_unique<TQelStepItem>(parent);
  const QString dir = corpusDir() + QStringLiteral("/gerbv/example/hellboard/hellboard.");
  const struct {
    const char* name;
    int32_t id;
  } files[] = {{"front.gbr", 1280},
               {"back.gbr", 1281},
               {"group1.gbr", 1282},
               {"group2.gbr", 1283},
               {"plated-drill.cnc", 766}};
  for (const auto& f : files) {
    QString report;
    auto layer = TQelInParser::Parse(dir + QString::fromLatin1(f.name), report, f.id);
    layer->FLayerID.SetVisible(true);
    step->FLayers.Add(std::move(layer));
  }
  step->CalculateBoundingBox(true);
  step->FRouteBox = step->BoundBox();
  return step;
}

TQelBox grown(TQelBox b) {
  b.Expand(std::max(b.GetWidth(), b.GetHeight()) / 50);
  return b;
}

// Target: the whole of hellboard at 1600 x 1000 in at most 60 ms once warm. The argument is the
// count of bands drawn in parallel: 0 as many as the machine gives, 1 a single thread.
void BM_QelDrawVisitor_Hellboard(benchmark::State& state) {
  TQelBoard board(false);
  board.SetStep(hellboard(&board));
  TQelStepItem& step = *board.Step();
  TQelDrawVisitor v;
  v.setBandCount(int(state.range(0)));
  const TQelBox area = grown(step.BoundBox());
  v.DrawStepItem(step, kWidth, kHeight, area, true);  // warm-up
  for (auto _ : state) benchmark::DoNotOptimize(v.DrawStepItem(step, kWidth, kHeight, area, true));
}
BENCHMARK(BM_QelDrawVisitor_Hellboard)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A million features on four copper layers: pads of three kinds and short traces on a 250 mm
// board. Targets: the whole view in at most 250 ms (with its progress report), 1 % of it in 16 ms.
// The second argument is the count of bands, as for hellboard.
struct MillionBoard {
  TQelBoard board{true};
  MillionBoard() {
    TQelStepItem& step = *board.Step();
    for (int32_t id : {1280, 1281, 1282, 1283}) {
      auto layer = std::make_unique<TQelLayerItem>(id);
      layer->FLayerID.SetVisible(true);
      TQelShape* round = layer->FShapes.Add(std::make_unique<TQelShBasic>(300000, ShRound, 0.f));
      TQelShape* square = layer->FShapes.Add(std::make_unique<TQelShBasic>(400000, ShSquare, 0.f));
      TQelShape* rect =
          layer->FShapes.Add(std::make_unique<TQelShRect>(600000, 300000, ShRect, 0.f));
      TQelShape* brush = layer->FShapes.Add(std::make_unique<TQelShBasic>(150000, ShRound, 0.f));
      TQelSetItem& set = *layer->FSets.GetItem(layer->AddSetItem(0));
      for (int i = 0; i < 250000; ++i) {
        const TQelPoint p((i % 500) * 500000 + id % 4 * 100000, (i / 500) * 500000);
        switch (i % 4) {
          case 0:
            set.AddFeature(std::make_unique<TQelFePadItem>(p, round));
            break;
          case 1:
            set.AddFeature(std::make_unique<TQelFePadItem>(p, square));
            break;
          case 2:
            set.AddFeature(std::make_unique<TQelFePadItem>(p, rect));
            break;
          default:
            set.AddFeature(
                std::make_unique<TQelFeLine>(p, TQelPoint(p.X + 400000, p.Y + 300000), brush));
            break;
        }
      }
      step.FLayers.Add(std::move(layer));
    }
    step.CalculateBoundingBox(true);
  }
};

// A redraw once the grids are built, as a zoom step draws: apart, so that the instruction guard
// (bench/instruction-guard.sh) can count it alone.
[[gnu::noinline]] TBmpOfStepItem* redrawMillion(TQelDrawVisitor& v,
                                                TQelStepItem& step,
                                                const TQelBox& area) {
  return v.DrawStepItem(step, kWidth, kHeight, area, true);
}

MillionBoard& millionBoard() {
  static MillionBoard m;  // built once for both benchmarks that use it
  return m;
}

void BM_QelDrawVisitor_MillionFeatures(benchmark::State& state) {
  MillionBoard& m = millionBoard();
  TQelStepItem& step = *m.board.Step();
  int reports = 0;
  step.FOnDrawUpdate = [&](TQelStepItem*) { ++reports; };
  TQelBox area = grown(step.BoundBox());
  if (state.range(0) == 1)
    area = TQelBox::CreateCentered(area.GetWidth() / 10, area.GetHeight() / 10, area.GetCenter());
  TQelDrawVisitor v;
  v.setBandCount(int(state.range(1)));
  // Warm, as the viewer is after its first zoom: the sets' grids are built (BM_FeatureGrid_Build).
  v.DrawStepItem(step, kWidth, kHeight, area, true);
  reports = 0;
  {
    const CountedSection counted;
    for (auto _ : state) benchmark::DoNotOptimize(redrawMillion(v, step, area));
  }
  state.counters["reports"] = double(reports) / double(state.iterations());
  step.FOnDrawUpdate = nullptr;
}
BENCHMARK(BM_QelDrawVisitor_MillionFeatures)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 4})  // four bands on any machine: what the instruction guard counts
    ->Unit(benchmark::kMillisecond);

// The grids of the million features' four sets, built as the first zoomed draw builds them.
void BM_FeatureGrid_Build(benchmark::State& state) {
  MillionBoard& m = millionBoard();
  TQelStepItem& step = *m.board.Step();
  for (auto _ : state)
    for (qsizetype i = 0; i < step.FLayers.Count(); ++i)
      benchmark::DoNotOptimize(FeatureGrid(step.FLayers.GetItem(i)->FSets.GetItem(0)->FFeatures));
}
BENCHMARK(BM_FeatureGrid_Build)->Unit(benchmark::kMillisecond);

// A panel of 500 hellboards. Targets: the first render (every bitmap built) in at most 2 s; after
// a pan at the same zoom, the cache warm, in at most 100 ms. 25 x 20 boards of 101.6 mm do not
// fit the 2.1 m a box can span, so they are placed 80 mm apart and overlap; the work is the same.
struct HellPanel {
  TQelBoard board{false};
  TQelStepContainer* panel;
  HellPanel() {
    auto p = std::make_unique<TQelStepContainer>(&board);
    panel = p.get();
    board.SetStep(std::move(p));
    TQelStepItem* s = panel->FEmbeddeds.GetItem(panel->AddStepItem(hellboard(panel)));
    const TQelBox r = s->RouteBox();
    for (int i = 0; i < 500; ++i)
      panel->AddInstance(std::make_unique<TQelInstanceItem>(
          s, TQelPoint(i % 25 * 80000000 - 1000000000 - r.W, i / 25 * 80000000 - 800000000 - r.S),
          0.f, false));
    panel->CalculateBoundingBox(true);
  }
};

void BM_QelDrawVisitor_Panel500(benchmark::State& state) {
  static HellPanel h;
  const TQelBox area = grown(h.panel->BoundBox());
  const bool pan = state.range(0) == 1;
  TQelDrawVisitor v;
  if (pan) v.DrawStepItem(*h.panel, kWidth, kHeight, area, true);
  TQelBox moved = area;
  int step = 0;
  int renders = 0;
  for (auto _ : state) {
    if (pan) {
      moved.MoveBy(((++step) % 2 ? 1 : -1) * 3000000, 0);
      v.SetDrawBox(v.CalculateDrawBox(kWidth, kHeight, moved.GetCenter()));
      v.SetUpdateBox(v.DrawBox());
      v.SetOffset(v.CalculateCanvasOffset(v.DrawBox(), kHeight));
      benchmark::DoNotOptimize(v.DrawStepItem(*h.panel, kWidth, kHeight, moved, false));
    } else {
      TQelDrawVisitor fresh;
      benchmark::DoNotOptimize(fresh.DrawStepItem(*h.panel, kWidth, kHeight, area, true));
      renders = fresh.stepRenderCount();
    }
  }
  // Step bitmaps rendered by the last first render, or in all by the panning visitor.
  state.counters["renders"] = double(pan ? v.stepRenderCount() : renders);
  if (pan) {
    double bytes = 0;
    for (qsizetype i = 0; i < v.BmpsOfStepItems().Count(); ++i)
      bytes += double(v.BmpsOfStepItems().Items(i)->MemoryBytes());
    state.counters["cacheMB"] = bytes / (1024 * 1024);  // against the 512 MB cap
  }
}
BENCHMARK(BM_QelDrawVisitor_Panel500)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Coverage of a 500 x 500 mm step sampled every 100 µm (25 million samples), drawn at 100 µm a
// pixel: the render with the measure against the render alone. Target: the measure in 300 ms.
void BM_QelDrawVisitor_Coverage(benchmark::State& state) {
  TQelBoard board(true);
  TQelStepItem& step = *board.Step();
  auto layer = std::make_unique<TQelLayerItem>(1280);
  layer->FLayerID.SetVisible(true);
  TQelShape* big =
      layer->FShapes.Add(std::make_unique<TQelShRect>(250000000, 500000000, ShRect, 0.f));
  layer->FSets.GetItem(layer->AddSetItem(0))
      ->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(125000000, 250000000), big));
  auto other = std::make_unique<TQelLayerItem>(1281);
  other->FLayerID.SetVisible(true);
  TQelShape* dot = other->FShapes.Add(std::make_unique<TQelShBasic>(100000, ShRound, 0.f));
  other->FSets.GetItem(other->AddSetItem(0))
      ->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(500000000, 500000000), dot));
  step.FLayers.Add(std::move(layer));
  step.FLayers.Add(std::move(other));
  step.CalculateBoundingBox(true);
  const TQelBox area(0, 0, 500000000, 500000000);
  TQelDrawVisitor v;
  for (auto _ : state) {
    if (state.range(0) == 1) v.SetColCvrCol(0x0030BF);
    benchmark::DoNotOptimize(v.DrawStepItem(step, 5000, 5000, area, true));
  }
  state.counters["percent"] = v.ColCvrPercent();
}
BENCHMARK(BM_QelDrawVisitor_Coverage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
