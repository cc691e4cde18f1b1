// The interactive viewer on hellboard at 1600 x 1000: a refresh, each kind of mouse move that
// draws an overlay, and a wheel zoom step with its render. Targets: refresh at most 5 ms, a
// cross-hair, rubber-band or measurement move at most 2 ms, a wheel step at most 200 ms.

#include "TestPaths.h"
#include "board/QelData.h"
#include "readers/QelInParser.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

struct Hellboard {
  TQelBoard board{true};
  TQelImage image;
  std::unique_ptr<TQelViewer> viewer;
  Hellboard() {
    const QString dir = corpusDir() + QStringLiteral("/gerbv/example/hellboard/hellboard.");
    const struct {
      const char* name;
      int32_t id;
    } files[] = {{"front.gbr", 1280}, {"back.gbr", 1281}, {"group1.gbr", 1282},
                 {"group2.gbr", 1283}, {"plated-drill.cnc", 766}};
    for (const auto& f : files) {
      QString report;
      auto layer = TQelInParser::Parse(dir + QString::fromLatin1(f.name), report, f.id);
      layer->FLayerID.SetVisible(true);
      board.Step()->FLayers.Add(std::move(layer));
    }
    board.Step()->CalculateBoundingBox(true);
    board.Step()->FRouteBox = board.Step()->BoundBox();
    image.resize(1600, 1000);
    viewer = std::make_unique<TQelViewer>(&image);
    viewer->SetBoard(&board);
    viewer->DrawStepItem(true);
  }
};

void BM_QelViewer_Refresh(benchmark::State& state) {
  Hellboard h;
  for (auto _ : state) h.viewer->Refresh();
}
BENCHMARK(BM_QelViewer_Refresh)->Unit(benchmark::kMillisecond);

// The picture is shared with the rendered bitmap until an overlay draws: the copy lands there.
void BM_QelViewer_RefreshAndOverlay(benchmark::State& state) {
  Hellboard h;
  for (auto _ : state) {
    h.viewer->Refresh();
    h.viewer->DrawCrossHair(300, 200);
  }
}
BENCHMARK(BM_QelViewer_RefreshAndOverlay)->Unit(benchmark::kMillisecond);

// Moves back and forth between two points, so every move erases and draws.
void moves(benchmark::State& state, TShiftState shift, bool crossHair) {
  Hellboard h;
  TQelViewer& v = *h.viewer;
  v.SetUseCrossHair(crossHair);
  v.MouseMove({}, {400, 300});
  if (shift.Contains(ssLeft)) v.MouseDown(mbLeft, shift, {400, 300});
  int i = 0;
  for (auto _ : state) {
    ++i;
    v.MouseMove(shift, {800 + (i & 1) * 7, 600 + (i & 1) * 5});
  }
}
void BM_QelViewer_CrossHairMove(benchmark::State& state) {
  moves(state, {}, true);
}
void BM_QelViewer_RubberBandMove(benchmark::State& state) {
  moves(state, {ssLeft, ssMiddle}, false);
}
void BM_QelViewer_MeasurementMove(benchmark::State& state) {
  moves(state, {ssLeft}, false);
}
BENCHMARK(BM_QelViewer_CrossHairMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QelViewer_RubberBandMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QelViewer_MeasurementMove)->Unit(benchmark::kMicrosecond);

void BM_QelViewer_WheelZoomStep(benchmark::State& state) {
  Hellboard h;
  int i = 0;
  for (auto _ : state) h.viewer->MouseWheel((i++ & 1) ? -120 : 120, {}, {700, 450});
}
BENCHMARK(BM_QelViewer_WheelZoomStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
