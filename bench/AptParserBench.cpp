#include "readers/AptParser.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

namespace {

// A report of n lines in the four-column layout, its shapes and sizes varied as a real one is.
QString report(int n) {
  static const char* const shapes[] = {"ROUND",   "SQUARE",  "RECT", "DONUT",
                                       "THERMAL", "OCTAGON", "OVAL"};
  QString out = QStringLiteral("CODE SHAPE SIZE SIZE2\r\n");
  for (int i = 0; i < n; ++i)
    out += QStringLiteral("D%1 %2 %3MIL %4MIL\r\n")
               .arg(10 + i % 990)
               .arg(QString::fromLatin1(shapes[i % 7]))
               .arg(20 + i % 180)
               .arg(10 + i % 90);
  return out;
}

// Target: a report of 10,000 lines converts in at most 100 ms.
void BM_AptParser_AptListToGerber(benchmark::State& state) {
  const QString text = report(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(AptListToGerber(7, text, QStringLiteral("a.apt")));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AptParser_AptListToGerber)
    ->Unit(benchmark::kMillisecond)
    ->Arg(2500)
    ->Arg(10000)
    ->Complexity();

void BM_AptParser_BuiltInTables(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(Nor01ApertureTable(true));
    benchmark::DoNotOptimize(Perfag10aApertureTable(true));
  }
}
BENCHMARK(BM_AptParser_BuiltInTables)->Unit(benchmark::kMillisecond);

}  // namespace
