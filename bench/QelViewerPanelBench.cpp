// Dragging 20 boards of a 500-board panel in the viewer at 1600 x 1000, with the panel engine's
// real facade: each mouse move snaps, checks and draws the moving picture. Target: at most
// 16 ms a move, the six tries of a move whose first places are all taken included.

#include "../tests/panel/PanelTestKit.h"
#include "panel/QelManipulations.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

struct NoPointer final : ViewerPointer {
  QPoint pos() const override { return {}; }
  void setPos(QPoint) override {}
};

// 25 x 20 boards of 10 x 5 mm with shared routs, a frame with 150 mm free on the east side;
// the 5 x 4 boards at the south-west corner picked up with a dragged box.
struct BigPanel {
  NoPointer pointer;
  std::unique_ptr<TQelBoard> doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 25, 20,
                                             mmBox(10, 10, 150, 10), mmPoint(2.4, 2.4));
  TQelImage image;
  std::unique_ptr<TQelViewer> viewer;
  std::unique_ptr<TQelManipulator> m;
  QPoint grab;

  BigPanel() {
    setViewerPointer(&pointer);
    image.resize(1600, 1000);
    viewer = std::make_unique<TQelViewer>(&image);
    viewer->SetBoard(doc.get());
    m = std::make_unique<TQelManipulator>(doc->Step());
    viewer->SetQelManipulator(m.get());
    viewer->SetEditMode(true);
    viewer->DrawStepItem(true);
    const QPoint a = viewer->StepToScreenCoordinates(mmPoint(8, 8));
    const QPoint b = viewer->StepToScreenCoordinates(mmPoint(10 + 5 * 12.4 - 3.2, 10 + 4 * 7.4 - 3.2));
    viewer->MouseDown(mbLeft, {ssLeft}, a);
    viewer->MouseUp(mbLeft, {}, b);
    if (m->SelectedInstances().Count() != 20 || !viewer->InstanceIsMoving()) {
      fprintf(stderr, "picked up %d boards\n", int(m->SelectedInstances().Count()));
      std::abort();
    }
    grab = viewer->StepToScreenCoordinates(viewer->GrabLocation());
    viewer->MouseMove({}, grab);
  }
};

// Across the free part of the frame: the first try holds.
void BM_QelViewerPanel_DragInFreeSpace(benchmark::State& state) {
  BigPanel p;
  const QPoint start = p.viewer->StepToScreenCoordinates(mmPoint(380, 60));
  p.viewer->MouseMove({}, start);
  int i = 0;
  for (auto _ : state) {
    const int k = i++ % 40;
    p.viewer->MouseMove({}, start + QPoint(k < 20 ? k * 3 : (40 - k) * 3, k < 20 ? k * 2 : (40 - k) * 2));
  }
}
BENCHMARK(BM_QelViewerPanel_DragInFreeSpace)->Unit(benchmark::kMillisecond);

// Over the other boards: every place is taken, all six tries run on each move.
void BM_QelViewerPanel_DragOverTakenPlaces(benchmark::State& state) {
  BigPanel p;
  const QPoint over = p.viewer->StepToScreenCoordinates(mmPoint(200, 150));
  int i = 0;
  for (auto _ : state) {
    const int k = i++ % 40;
    p.viewer->MouseMove({}, over + QPoint(k < 20 ? k * 7 : (40 - k) * 7, k < 20 ? k * 5 : (40 - k) * 5));
  }
}
BENCHMARK(BM_QelViewerPanel_DragOverTakenPlaces)->Unit(benchmark::kMillisecond);

// One try alone, as the facade answers it: a snap and a check of a taken place.
void BM_QelViewerPanel_FacadeSnapAndCheck(benchmark::State& state) {
  BigPanel p;
  const TQelPoint movement = mmPoint(120, 90);
  const int32_t d = 10 * 300000;
  for (auto _ : state) {
    TQelPoint p1, p2;
    const TQelPoint s = p.m->Snap(movement, p.viewer->SnapEdge(), {d, d}, p1, p2);
    benchmark::DoNotOptimize(p.m->ValidMovement(s, p.viewer->SnapEdge(), true, false));
  }
}
BENCHMARK(BM_QelViewerPanel_FacadeSnapAndCheck)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
