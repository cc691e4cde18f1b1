// The panel report of a large panel: 10,000 placements and 20,000 tabs (target: 0.3 s).
#include "exchange/PnlRpt.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

QString bigReport() {
  QString s = QStringLiteral("PANEL WIDTH=1000\nPANEL HEIGHT=1000\nROUT WIDTH=2\n");
  // A 100 by 100 array at a pitch of 9.5; the last placement is at 5 + 99 * 9.5 = 945.5, within
  // the 1000 panel.
  for (int i = 0; i < 10000; ++i)
    s += QStringLiteral("INST.%1 BRD=X%2 Y%3 ROT0 D50X1.000 D50Y1.000\n").arg(i + 1).arg(5 + (i % 100) * 9.5).arg(5 + (i / 100) * 9.5);
  // Two tabs per placement: i = 0 and 1 both name INST.1, at X 9 and 13.75.
  for (int i = 0; i < 20000; ++i)
    s += QStringLiteral("TAB=INST.%1 X%2 Y%3 AUTO-CENTER\n").arg(i / 2 + 1).arg(9 + (i % 200) * 4.75).arg(5 + (i / 200) * 9.5);
  return s;
}

void BM_PanelReport10000Instances20000Tabs(benchmark::State& state) {
  const QString text = bigReport();
  for (auto _ : state) {
    TPnlRpt r;
    r.Create(text);
    benchmark::DoNotOptimize(r.UniqTabCnt);
    // Guards the timing: a report whose 100 columns were not recognised is flagged as an error.
    if (r.InstCnt.X != 100) state.SkipWithError("not read as an array");
  }
}
BENCHMARK(BM_PanelReport10000Instances20000Tabs)->Unit(benchmark::kMillisecond);

}  // namespace
