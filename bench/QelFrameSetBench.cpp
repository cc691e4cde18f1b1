// Frame sets: the copper coverage of "%COPPERPCT%" at 0.4 mm a pixel on a 600 x 500 mm panel
// (target: at most 1 s a layer), reading a large frames document, and a frame placed on a preview
// panel as the frame manager does on every change.

#include "panel/QelFrameSet.h"

#include "FramesTestKit.h"
#include "PanelTestKit.h"

#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<TQelBoard> copperPanel(double w, double h) {
  auto doc = std::make_unique<TQelBoard>(false);
  doc->SetStep(std::make_unique<TQelStepContainer>(doc.get()));
  TQelStepContainer& panel = panelOf(*doc);
  panel.SetBoundBox(mmBox(0, 0, w, h));
  for (int32_t id : {766, 1280, 1281, 769}) panel.FLayers.Add(std::make_unique<TQelLayerItem>(id));
  // A grid of 2 x 2 mm pads every 4 mm: a quarter of the copper layer.
  TQelLayerItem* top = panel.FLayers.GetFirstItemWithLayerID(1280);
  TQelShape* pad = top->FShapes.Add(std::make_unique<TQelShRect>(mm(2), mm(2), ShRect, 0.f));
  for (double x = 2; x < w; x += 4)
    for (double y = 2; y < h; y += 4)
      top->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(x, y), pad));
  panel.SortLayersForDrawing(false);
  return doc;
}

void BM_FrameCopperCoverage(benchmark::State& state) {
  auto doc = copperPanel(600, 500);
  double pct = 0;
  for (auto _ : state) pct = FrameLayerCoverage(panelOf(*doc), 1280, true);
  state.counters["percent"] = pct;
  state.counters["pads"] =
      double(panelOf(*doc).FLayers.GetFirstItemWithLayerID(1280)->FeatureCount());
}
BENCHMARK(BM_FrameCopperCoverage)->Unit(benchmark::kMillisecond);

void BM_FrameSetRead(benchmark::State& state) {
  QString objects;
  for (int i = 0; i < 20; ++i)
    objects += objectXml(QStringLiteral("Text"), QStringLiteral("T%1").arg(i));
  QString frames;
  for (int i = 0; i < state.range(0); ++i)
    frames += frameXml(QStringLiteral("F%1").arg(i), "300000000", {}, objects);
  const QString text = framesXml(frames);
  for (auto _ : state) benchmark::DoNotOptimize(TQelFrameSet::FromText(text));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameSetRead)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FramePlaceOnPreview(benchmark::State& state) {
  const QString objects = objectXml("Hole", "Tooling") +
                          objectXml("Text", "Lot", "2000000", "Center") +
                          objectXml("BarCode", "Code", "0", "Right");
  const TQelFrame frame =
      TQelFrameSet::FromText(framesXml(frameXml("F", "600000000", {}, objects))).GetItem(0);
  auto doc = copperPanel(600, 500);
  for (auto _ : state)
    frame.PlaceFrameObjects(panelOf(*doc), QStringLiteral("%BATCHNAME%=B1"), 10, false, 0, 0);
}
BENCHMARK(BM_FramePlaceOnPreview)->Unit(benchmark::kMillisecond);

}  // namespace
