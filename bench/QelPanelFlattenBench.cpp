// Flattening a production panel: 48 instances of a 100 000-feature, 10-layer board in three
// rotations. Targets: flattening at most 3 s and 1.5 GB peak RSS (reported as a counter); the
// folder export of that panel at most 10 s.

#include "PanelTestKit.h"  // tests/panel: the boards and panels of the tests
#include "board/QelFeSegment.h"

#include "panel/QelPanelExport.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <random>

namespace {

// A board whose 10 layers hold 10 000 features each (pads and lines of a few apertures).
std::unique_ptr<TQelStepItem> bigBoard() {
  auto step = makeBoard(QStringLiteral("Big"), 60, 40);
  std::mt19937 rng(11);
  // Starting points stay 1 mm from the edge, so a line of 0.5 mm drawn from x = 59 ends at 59.5,
  // still on the 60 mm board.
  std::uniform_int_distribution<int32_t> x(mm(1), mm(59)), y(mm(1), mm(39));
  const int32_t ids[10] = {1280, 1281, 1282, 1283, 1284, 1285, 768, 1024, 769, 1025};
  for (int32_t id : ids) {
    TQelLayerItem* l = step->FLayers.GetFirstItemWithLayerID(id);
    if (!l) {
      step->AddLayerItem(std::make_unique<TQelLayerItem>(id), QStringLiteral("Big-%1").arg(id));
      // AddLayerItem took ownership of the new layer, so it is looked up again before shapes and
      // features go in.
      l = step->FLayers.GetFirstItemWithLayerID(id);
    }
    std::vector<TQelShape*> shapes;
    for (int s = 0; s < 20; ++s) {
      auto r = std::make_unique<TQelShRect>(mm(0.2) + s * 10000, mm(0.5), ShRect, 0.0f);
      r->CalculateBoundingBox();
      shapes.push_back(l->FShapes.Add(std::move(r)));
    }
    auto brush = std::make_unique<TQelShBasic>(mm(0.15), ShRound, 0.0f);
    brush->CalculateBoundingBox();
    TQelShape* b = l->FShapes.Add(std::move(brush));
    for (int i = 0; i < 10000; ++i) {
      const TQelPoint p(x(rng), y(rng));
      // Pads fall on odd i and so take the apertures with odd index, 0.21 to 0.39 mm wide; all
      // lines share the one round brush.
      if (i % 2)
        l->AddFeature(std::make_unique<TQelFePadItem>(p, shapes[size_t(i % 20)]));
      else
        l->AddFeature(std::make_unique<TQelFeLine>(p, TQelPoint(p.X + mm(0.5), p.Y), b));
    }
  }
  step->CalculateBoundingBox(true);
  return step;
}

// Turns are dealt out in list order, i % 3, so 16 of the 48 boards get each of 0, 90 and 180
// degrees.
std::unique_ptr<TQelBoard> bigPanel() {
  auto doc = makePanel(bigBoard(), 8, 6, mmBox(10, 10, 10, 10), mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  const float turns[3] = {0, 90, 180};
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
    panel.FInstances.GetItem(i)->FRotation = turns[i % 3];
  return doc;
}

// The boards alone bring 48 x 100,000 = 4.8 million features to the flat panel. Counting them and
// freeing that panel at the end of each round are part of the measured time.
void BM_QelPanel_Flatten48(benchmark::State& state) {
  auto doc = bigPanel();
  TQelStepContainer& panel = panelOf(*doc);
  int64_t features = 0;
  for (auto _ : state) {
    const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
    // Reset every round, so the counter shows one flattening and not the sum of both.
    features = 0;
    for (qsizetype l = 0; l < flat->FLayers.Count(); ++l) features += flat->FLayers.GetItem(l)->FeatureCount();
    benchmark::DoNotOptimize(flat.get());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["flat_features"] = double(features);
  // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process since its start, so
  // building the panel and benchmarks run earlier count too; run this one alone to judge the
  // memory target.
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_QelPanel_Flatten48)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_QelPanel_FolderExport48(benchmark::State& state) {
  auto doc = bigPanel();
  TQelStepContainer& panel = panelOf(*doc);
  for (auto _ : state) {
    // A new empty folder each round keeps files of an earlier export out of the way. Its removal
    // when dir goes out of scope is timed as well.
    QTemporaryDir dir;
    std::unique_ptr<QBuffer> zip;
    benchmark::DoNotOptimize(ExportToGerberFiles(panel, zip, dir.path(), true, QString(), 0));
  }
}
BENCHMARK(BM_QelPanel_FolderExport48)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
