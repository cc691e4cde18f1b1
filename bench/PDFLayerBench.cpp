// A layer page of 500,000 features (targets: 5 s, 40 MB) and a panel diagram with 20,000 labels
// (target: 0.3 s). Runs in drawings_bench, whose main makes the GUI application fonts need.
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "drawings/PDFCore.h"
#include "drawings/PDFLayer.h"
#include "drawings/QelPdf.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <memory>

namespace {

// The resident high-water mark in kB (Linux).
long peakKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // A line such as "VmHWM:   51200 kB" loses its six-character key, is trimmed and cut at the
  // first space, which leaves 51200.
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

void BM_LayerPage500000Features(benchmark::State& state) {
  auto step = std::make_unique<TQelStepItem>(nullptr);
  auto layer = std::make_unique<TQelLayerItem>(1280);
  // The features take these raw pointers, so the shapes must stay in the layer's list; moving the
  // layer's unique_ptr into the step later does not move the layer itself.
  TQelShape* pad = layer->FShapes.Add(std::make_unique<TQelShBasic>(300000, ShRound, 0.0f));
  TQelShape* brush = layer->FShapes.Add(std::make_unique<TQelShBasic>(150000, ShRound, 0.0f));
  // Two features per pass give 500,000 on a 500 by 500 grid; the farthest line ends at 499 *
  // 400000 + 200000 = 199,800,000, inside the 200,000,000 box.
  for (int i = 0; i < 250000; ++i) {
    const TQelPoint p{(i % 500) * 400000, (i / 500) * 400000};
    layer->AddFeature(std::make_unique<TQelFePadItem>(p, pad));
    layer->AddFeature(std::make_unique<TQelFeLine>(p, TQelPoint{p.X + 200000, p.Y + 200000}, brush));
  }
  step->AddLayerItem(std::move(layer), QStringLiteral("cu"));
  step->SetBoundBox({0, 0, 200000000, 200000000});
  // Taken after the model is built, so the growth counts only what goes above the peak already
  // reached.
  const long before = peakKb();
  qsizetype bytes = 0;
  for (auto _ : state) {
    TPdfDoc doc;
    TPDFLayer::Draw(&doc, step.get(), 1280);
    // Read before ToStream, so this is the drawing's share alone, while peakGrowthMB also covers
    // the serialised bytes.
    state.counters["drawnMB"] = double(peakKb() - before) / 1024;
    bytes = doc.ToStream().size();
  }
  state.counters["pdfMB"] = double(bytes) / 1e6;
  state.counters["peakGrowthMB"] = double(peakKb() - before) / 1024;
}
// One iteration, because the high-water mark does not fall: a repeat would hide its memory under
// the first pass's peak.
BENCHMARK(BM_LayerPage500000Features)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PanelDiagram20000Labels(benchmark::State& state) {
  TQelBoard board(false);
  board.SetStep(std::make_unique<TQelStepContainer>(nullptr));
  auto* panel = static_cast<TQelStepContainer*>(board.Step());
  static_cast<TQelCollection*>(panel)->SetBoundBox({0, 0, 600000000, 500000000});
  auto drill = std::make_unique<TQelLayerItem>(766);
  TQelShape* tool = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(500000, true));
  TQelSetItem* set = drill->GetOrCreateSet(QStringLiteral("TOOL"));
  // The last hole lies at 199 * 3000000 = 597,000,000 and 99 * 5000000 = 495,000,000, inside the
  // panel box.
  for (int i = 0; i < 20000; ++i)
    set->FFeatures.Add(std::make_unique<TQelFeHoleItem>(TQelPoint{(i % 200) * 3000000, (i / 200) * 5000000}, tool, true));
  panel->AddLayerItem(std::move(drill), QStringLiteral("drill"));
  for (auto _ : state) benchmark::DoNotOptimize(TQelPdf::PdfPanel(panel)->size());
}
BENCHMARK(BM_PanelDiagram20000Labels)->Unit(benchmark::kMillisecond);

}  // namespace
