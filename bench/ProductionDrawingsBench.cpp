// Drill-layer preparation on 50,000 holes (target 0.5 s), and the traveller (5 s) and document
// set (10 s, 60 MB) of a 12-layer board with 50,000 features per layer. Runs in drawings_bench.
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "drawings/DrillPrep.h"
#include "drawings/PDFUtils.h"
#include "drawings/ProductionJob.h"
#include "product/trnProduct.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <memory>

namespace {

// Returns the highest resident memory of the process so far, in kB, from the VmHWM line of the
// Linux status file. A line "VmHWM:   123456 kB" loses its first six characters and the blanks
// around it, and the first word left is 123456. The result is 0 when the file cannot be opened or
// has no such line.
long peakKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

// The holes and pads built from this count lie on a grid of 250 columns, so 50,000 of them fill
// 200 rows.
constexpr int kFeatures = 50000;

// A through drill of 200 tools (a few 10 µm apart, so rounding merges them) and 50,000 holes.
std::unique_ptr<TQelLayerItem> drillLayer() {
  auto drill = std::make_unique<TQelLayerItem>(766);
  drill->SetName(QStringLiteral("board-1.drl"));
  drill->AddSetItem(0);
  // Sizes run from 200,000 to 2,588,000. Tools 0, 50, 100 and 150 are made unplated.
  for (int t = 0; t < 200; ++t) drill->AddShape(std::make_unique<TQelShDrillTool>(200000 + t * 12000, t % 50 != 0));
  // The hole's plated flag repeats the rule of its tool, so the two agree. Hole 250 lies in column
  // 0 of row 1 and takes tool 50, and both are unplated.
  for (int i = 0; i < kFeatures; ++i)
    drill->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint((i % 250) * 800000, (i / 250) * 800000),
                                                       drill->FShapes.GetItem(i % 200), i % 200 % 50 != 0));
  return drill;
}

// Ten copper layers of pads, the drill and the unplated drill.
std::unique_ptr<TQelStepItem> twelveLayerBoard() {
  auto step = std::make_unique<TQelStepItem>(nullptr);
  for (int32_t id : {1280, 1281, 1282, 1283, 1284, 1285, 1286, 1287, 1288, 1289}) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    // The layer takes over the shape and the pads keep a plain pointer to it, so a layer's pads
    // must refer to a shape of that same layer.
    TQelShape* pad = layer->FShapes.Add(std::make_unique<TQelShBasic>(300000, ShRound, 0.0f));
    for (int i = 0; i < kFeatures; ++i)
      layer->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint((i % 250) * 800000, (i / 250) * 800000), pad));
    step->AddLayerItem(std::move(layer), QStringLiteral("cu%1").arg(id));
  }
  step->AddLayerItem(drillLayer(), QStringLiteral("drill"));
  auto np = std::make_unique<TQelLayerItem>(765);
  TQelShape* tool = np->FShapes.Add(std::make_unique<TQelShDrillTool>(3000000, false));
  // Half a pitch, 400,000, is added in X, which puts these holes midway between the columns of the
  // plated grid.
  for (int i = 0; i < kFeatures; ++i)
    np->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint((i % 250) * 800000 + 400000, (i / 250) * 800000), tool,
                                                    false));
  step->AddLayerItem(std::move(np), QStringLiteral("npth"));
  // The box is set by hand to 200 x 160 mm. The last hole centres, at 199.6 mm and 159.2 mm, lie
  // just inside it.
  step->SetBoundBox({0, 0, 200000000, 160000000});
  return step;
}

void BM_PrepareDrillLayer50000Holes(benchmark::State& state) {
  TQelStepItem step(nullptr);
  step.FLayers.Add(drillLayer());
  TToolCompRec comp;
  comp.FromStr(QStringLiteral("50=5,ELSE=10"));
  for (auto _ : state) {
    // Declared inside the loop, so each pass hands over an empty pointer and frees what the
    // previous one received.
    std::unique_ptr<TQelLayerItem> np;
    auto prepared = PrepareDrillLayer(step, 766, comp, TQelBox(), true, true, np);
    benchmark::DoNotOptimize(prepared.get());
  }
}
BENCHMARK(BM_PrepareDrillLayer50000Holes)->Unit(benchmark::kMillisecond);

void BM_Traveller12Layers(benchmark::State& state) {
  const auto step = twelveLayerBoard();
  TtrnProduct prod;
  prod.SetBuildup(QStringLiteral("1600=P 18 x 18 P"));
  TProductionJobRec job;
  job.JobNr = QStringLiteral("J1");
  job.Drill.Enabled = true;
  job.Drill.Filename = QStringLiteral("J1.drl");
  job.FinalQC.Enabled = true;
  for (auto _ : state) {
    auto pdf = TPDFUtils::ManufacturingDocumentation(step.get(), job, &prod, TLangRecSet());
    benchmark::DoNotOptimize(pdf.get());
  }
}
BENCHMARK(BM_Traveller12Layers)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DocumentSet12Layers(benchmark::State& state) {
  // Three readings of the peak split the memory use. With 50,000 kB at the start, 300,000 after
  // building and 380,000 at the end, the board counts 244 MB and the set 78 MB. The peak belongs
  // to the whole process and never falls, so memory below a peak reached earlier adds nothing to
  // either figure.
  const long start = peakKb();
  const auto step = twelveLayerBoard();
  const long before = peakKb();
  qsizetype bytes = 0;
  for (auto _ : state) {
    auto pdf = TPDFUtils::DocumentSet(step.get(), QStringLiteral("1600=P 18 8x18 P"), TTitleRec(), QString());
    bytes = pdf->size();
  }
  state.counters["pdfMB"] = double(bytes) / 1e6;
  // The board alone raises the peak; what the set adds on top of it is the growth.
  state.counters["boardMB"] = double(before - start) / 1024;
  state.counters["peakGrowthMB"] = double(peakKb() - before) / 1024;
}
BENCHMARK(BM_DocumentSet12Layers)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
