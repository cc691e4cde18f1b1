// The test fixture designers' windows: the pin list of 5,000 pins rewritten by a board move (target
// at most 200 ms, with one change signal for the list view), and a rubber-band mouse move over a
// board of 1,000,000 features (target at most 5 ms: the move inverts two rectangles, no board is
// drawn).

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "fixtures/FixturePinView.h"
#include "fixtures/dlgVelkorJig.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSignalSpy>
#include <QToolButton>

#include <memory>

namespace {

constexpr int32_t kMm = 1000000;

// A board W x H mm with n pads on the bottom copper in a grid and a contour.
std::unique_ptr<TQelBoard> padBoard(int n, int32_t wMm, int32_t hMm) {
  auto board = std::make_unique<TQelBoard>(true);
  auto copper = std::make_unique<TQelLayerItem>(1281);
  copper->FLayerID.SetVisible(true);
  copper->AddSetItem(0);
  auto round = std::make_unique<TQelShBasic>(300000, ShRound, 0.0f);
  round->CalculateBoundingBox();
  TQelShape* shape = copper->FShapes.GetOrAddShape(std::move(round));
  const int side = int(std::ceil(std::sqrt(double(n))));
  const int64_t stepX = int64_t(wMm) * kMm / side, stepY = int64_t(hMm) * kMm / side;
  for (int i = 0; i < n; ++i) {
    auto pad = std::make_unique<TQelFePadItem>(
        TQelPoint(int32_t(stepX / 2 + (i % side) * stepX), int32_t(stepY / 2 + (i / side) * stepY)), shape);
    pad->CalculateBoundingBox();
    copper->AddFeature(std::move(pad));
  }
  board->Step()->FLayers.Add(std::move(copper));
  board->CalculateBoundingBox(true);
  return board;
}

void BM_PinListMove5000(benchmark::State& state) {
  TVelkorJigModel m;
  std::unique_ptr<TQelBoard> board = padBoard(100, 200, 150);
  m.SetBoard(board.get());
  m.ActiveXText = QStringLiteral("210 mm");
  m.ActiveYText = QStringLiteral("168 mm");
  m.FBrdCtr = m.DefaultBoardCenter();
  m.RebuildFixture();
  m.fLoading = true;  // no dialog, no status per pin
  const int rows = int(state.range(0));
  // A grid over the active area at the receptacles' pitch; the few sites the automatic pins
  // refuse are skipped.
  const TQelBox area = m.fActiveBox;
  const int columns = (area.GetWidth() - 6 * kMm) / 1900000;
  for (int i = 0; m.PinList.Count() < rows && i < 4 * rows; ++i) {
    dlgTestPin::TPinRec r;
    r.PinType = ptR75;
    r.Location = {area.W + 3 * kMm + (i % columns) * 1900000, area.S + 3 * kMm + (i / columns) * 1900000};
    r.Diameter = PinHoleDiameter[ptR75];
    r.SigName = QStringLiteral("N%1").arg(i);
    r.Head = QStringLiteral("A");
    r.ConnName = QStringLiteral("1");
    m.AddPin(r);
  }
  m.fLoading = false;
  TFixturePinView view(m.PinList);
  QSignalSpy changed(&view, &QAbstractItemModel::dataChanged);
  bool right = true;
  for (auto _ : state) {
    m.btnOffsetLeftClick(right ? TBoardMove::Right : TBoardMove::Left);
    right = !right;
  }
  state.counters["rows"] = double(m.PinList.Count());
  state.counters["signals_per_move"] = double(changed.count()) / double(state.iterations());
}
BENCHMARK(BM_PinListMove5000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_RubberBandMove1M(benchmark::State& state) {
  std::unique_ptr<TdlgVelkorJig> w = TdlgVelkorJig::Prepare(nullptr);
  w->resize(1600, 1000);
  w->show();
  QApplication::processEvents();
  w->viewer()->SetBoard(padBoard(int(state.range(0)), 300, 200));
  w->viewer()->Viewer()->SetBoard(w->viewer()->Board());
  w->viewer()->Viewer()->Initialize(false);
  w->viewer()->Viewer()->DrawStepItem(false);
  w->model().SetBoard(w->viewer()->Board());
  w->btnDelete->click();
  const QPoint down(200, 150);
  w->ViewerMouseDown(mbLeft, {}, down);
  int i = 0;
  for (auto _ : state) {
    w->ViewerMouseMove({}, down + QPoint(300 + (i % 200), 200 + (i % 150)), true);
    ++i;
  }
  w->ViewerMouseLeave();
  state.counters["features"] = double(state.range(0));
}
BENCHMARK(BM_RubberBandMove1M)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
