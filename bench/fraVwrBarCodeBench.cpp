/*
 * Times renderDatamatrix and renderQr on the same 1500-character text, which is built before the
 * timed loop so that only the rendering is measured.
 */
#include "widgets/fraVwrBarCode.h"

#include <benchmark/benchmark.h>

namespace {

QString text1500() {
  QString s;
  // The last piece may overshoot, so left cuts the text to exactly 1500.
  for (int i = 0; s.size() < 1500; ++i) s += QStringLiteral("Panel %1 lot 2026-05; ").arg(i);
  return s.left(1500);
}

void BM_PreviewDatamatrix1500(benchmark::State& state) {
  const QString t = text1500();
  for (auto _ : state) benchmark::DoNotOptimize(renderDatamatrix(t, 0.3f));
}
BENCHMARK(BM_PreviewDatamatrix1500)->Unit(benchmark::kMillisecond);

void BM_PreviewQr1500(benchmark::State& state) {
  const QString t = text1500();
  for (auto _ : state) benchmark::DoNotOptimize(renderQr(t, 0.3f));
}
BENCHMARK(BM_PreviewQr1500)->Unit(benchmark::kMillisecond);

}  // namespace
