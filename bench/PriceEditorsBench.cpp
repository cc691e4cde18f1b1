// The price curve editor: a full redraw over the widest range with every segment shown, and the
// reference list built from many price lists.
#include "pricing/PriceEditorWidgets.h"
#include "pricing/dlgCrvEdit.h"
#include "pricing/trnPrice.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QLineSeries>
#include <QSpinBox>
#include <QTreeWidget>

#include <memory>

namespace {

// Sixteen segments, power laws and lines in turn, up to 100,000.
TtrnPriceSegments sixteenSegments() {
  TtrnPriceSegments crv(0.5f);
  // Odd passes add a power law and even ones a line; the upper ends rise by 6250, from 6250 to 16
  // * 6250 = 100,000.
  for (int i = 1; i <= 16; ++i)
    crv.Add(
        TtrnPriceSegment(i % 2 ? -0.15f : -0.0001f, i % 2 ? 12.0f : 3.0f, i * 6250.0f, i % 2 == 0));
  return crv;
}

void BM_CrvEdit_DrawChart_ShowSegments(benchmark::State& state) {
  TtrnPriceCurve element(3, 0, sixteenSegments(), 2, 3, 0, 3);
  TdlgCrvEdit dlg;
  dlg.resize(1400, 900);
  dlg.SetPriceElement(&element);
  dlg.show();
  // Lets the shown window be laid out before timing, so the chart has its real plot area.
  QApplication::processEvents();
  // The range is opened to the full extent of the sixteen segments before the loop, so the redraws
  // that these changes may cause are not timed.
  dlg.spinMin->setValue(0);
  dlg.spinMax->setValue(100000);
  dlg.chkShowSegments->setChecked(true);
  for (auto _ : state) {
    dlg.DrawChart();
    QApplication::processEvents();  // the chart lays its series out
  }
  qsizetype points = 0;
  // Hidden series and those without points of the XY kind are left out.
  for (QAbstractSeries* s : dlg.cht->chart()->series())
    if (auto* xy = qobject_cast<QXYSeries*>(s); xy && s->isVisible()) points += xy->count();
  state.counters["points_new_curve"] = static_cast<double>(dlg.serNew->count());
  state.counters["points_all_series"] = static_cast<double>(points);
  state.counters["plot_width_px"] = dlg.cht->chart()->plotArea().width();
}
BENCHMARK(BM_CrvEdit_DrawChart_ShowSegments)->Unit(benchmark::kMillisecond);

// Ten lists of 200 curve elements each.
void BM_CrvEdit_ReferenceList(benchmark::State& state) {
  // The price lists are shared by the whole process, so they are cleared here and again at the
  // end; otherwise leftovers would change the row count here or in later benchmarks.
  resetPriceListsForTesting();
  for (int no = 1; no <= 10; ++no) {
    auto list = std::make_unique<TtrnPriceList>();
    list->FNo = no;
    list->FName = QStringLiteral("List %1").arg(no);
    // The first argument cycles through 3, 4 and 5 and the fourth through 0 to 3, so the curves
    // differ from one another in kind while sharing the same segments.
    for (int i = 0; i < 200; ++i)
      list->FFBase.Add(
          std::make_unique<TtrnPriceCurve>(3 + i % 3, 0, sixteenSegments(), i % 4, 3, 0, 3));
    PriceLists().Put(std::move(list));
  }
  TtrnPriceCurve element(3, 0, sixteenSegments(), 2, 3, 0, 3);
  TdlgCrvEdit dlg;
  dlg.SetPriceElement(&element);
  for (auto _ : state) {
    dlg.BuildReferenceList();
    benchmark::DoNotOptimize(dlg.eltCurves->topLevelItemCount());
  }
  state.counters["rows"] = dlg.eltCurves->topLevelItemCount();
  resetPriceListsForTesting();
}
BENCHMARK(BM_CrvEdit_ReferenceList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform plugin when constructed; it
  // replaces a value already set in the environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Widgets need a live application object, so it is created before any benchmark runs and
  // outlives them all.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
