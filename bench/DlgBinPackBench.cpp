// The bin-packing dialog's tick and the panel optimizer's recomputation, offscreen with a widget
// application (own main). Targets: a tick (apply the newest placement, redraw, relabel) within
// 20 ms on a forty-board panel; Optimize with 20 frames and 20 sheets at frame widths 0..100 mm
// within 200 ms.

#include "paneleditor/DlgBinPack.h"
#include "panel/QelBinPackThread.h"
#include "paneleditor/fraOptimalPnl.h"
#include "platform/AppPaths.h"
#include "viewer/fraQelVwr.h"

#include "BinPackTestKit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSpinBox>
#include <QTemporaryDir>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Lets a real packing thread run until it has a placement, then calls the dialog's timer handler
// directly, so no event loop or timer interval enters the time.
void BM_DlgBinPackTick(benchmark::State& state) {
  Batch b;
  fortyBoardPanel(b);
  TQelStepContainer* panel = b.panel;
  // Declared before the thread and the dialog so that it is destroyed after them; the dialog draws
  // in its viewer.
  TfraQelVwr frame;
  frame.resize(1000, 700);
  frame.SetBoard(std::move(b.doc));
  auto thread = std::make_unique<TQelBinPackThread>(panel, mmBox(10, 10, 10, 10));
  while (!thread->Interrupt && thread->Permutations <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The wait ends on either flag, so Interrupt is tested first; returning here leaves the timed
  // loop unentered, as SkipWithError requires.
  if (thread->Interrupt) {
    state.SkipWithError("the greedy stage placed every board: no dialog");
    return;
  }
  TDlgBinPack dlg(panel, mmBox(10, 10, 10, 10), frame.Viewer(), std::move(thread));
  frame.show();
  // The dialog has taken over the thread, so this reference holds only while dlg lives.
  TQelBinPackThread& t = *dlg.BinPackThread();
  for (auto _ : state) {
    {
      // Waiting for the lock and copying fall in the paused time. The braces release HandOff
      // before the tick, which would otherwise run with it held.
      state.PauseTiming();
      std::lock_guard lock(t.HandOff);  // the placement again, as if newly published
      // A tick is expected to empty UsedRects, as the check after the loop shows; without the
      // refill later passes would have nothing to apply.
      t.UsedRects = t.PrevUsedRects;
      state.ResumeTiming();
    }
    dlg.SetRedraw();  // every tick applies and draws: the worst case
    dlg.UpdateDialogTimerTimer();
  }
  if (t.UsedRects.Count() != 0) state.SkipWithError("the tick applied nothing");
  state.counters["boards"] = 40;
}
BENCHMARK(BM_DlgBinPackTick)->Unit(benchmark::kMillisecond);

void BM_OptimalPnlOptimize(benchmark::State& state) {
  QTemporaryDir dir;
  TQelFrameSet frames;
  for (int i = 0; i < 20; ++i) {
    TQelFrame f;
    f.Descr = QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'));
    // Lengths are in millionths of a millimetre: the panels grow from 250 x 200 mm to 630 x 485
    // mm.
    f.PanelSize = TQelPoint((250 + 20 * i) * 1000000, (200 + 15 * i) * 1000000);
    f.PanelFrame = TQelBox(10000000, 10000000, 10000000, 10000000);
    f.RouteDiam = 2000000;
    frames.FItems.push_back(f);
  }
  TfraOptimalPnl opt(nullptr, frames, dir.filePath("bench.ini"));
  opt.Initialize();
  QStringList widths, heights;
  // The two lists run in step, from 1000 and 1200 to 1380 and 1010, so no two sheets are alike.
  for (int i = 0; i < 20; ++i) widths << QString::number(1000 + 20 * i), heights << QString::number(1200 - 10 * i);
  opt.SetSheetSet(QStringLiteral("Width=%1\r\nHeight=%2").arg(widths.join(','), heights.join(',')));
  auto board = std::make_unique<TQelBoard>(true);
  const TQelBox box(0, 0, 100000000, 80000000);
  board->Step()->FProfile.AddBoundBox(box, TQelPanelCorners());
  board->Step()->SetBoundBox(box);
  opt.SetBoard(board.get());
  // QSpinBox clamps a value to its own limits without complaint, so the range measured also
  // depends on how the frame sets them up.
  opt.spinMin->setValue(0);
  opt.spinMax->setValue(100);
  opt.SetProdQty(1000);
  for (auto _ : state) opt.Optimize();
  state.counters["frames"] = 20;
  state.counters["sheets"] = 20;
}
BENCHMARK(BM_OptimalPnlOptimize)->Unit(benchmark::kMillisecond);

}  // namespace

// Qt picks its platform plugin while the application object is constructed, so the variable must
// be set before that; a value from the caller is kept.
int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir appRoot;
  // Must come before the first benchmark runs, and appRoot has to outlive them all because its
  // destructor deletes the directory.
  setAppPathsRootForTesting(appRoot.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
