/*
 * Measures the conversions between doubles and text: FormatFloat with three patterns, FloatToStr,
 * and StrToFloat. All of them work on the same 4,096 generated coordinates, prepared before the
 * timed loop. Items processed count single values, so the reported rates compare directly across
 * the benchmarks.
 */
#include "platform/NumberFormat.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace {

// Millimetre values as the writers format them: nanometre coordinates of a board divided by 10^6.
std::vector<double> boardCoordinates() {
  std::vector<double> values;
  values.reserve(4096);
  int64_t nm = -123456789;
  for (int i = 0; i < 4096; ++i) {
    // The remainder stays below 400,000,000 in magnitude, so the next product is at most about
    // 4.4e17 and fits int64_t. It also keeps the sign of its dividend, so the negative start
    // carries on.
    nm = (nm * 1103515245 + 12345) % 400000000;
    values.push_back(static_cast<double>(nm) / 1e6);
  }
  return values;
}

void BM_FormatFloat(benchmark::State& state, const char* pattern) {
  const std::vector<double> values = boardCoordinates();
  const QString p = QString::fromLatin1(pattern);
  for (auto _ : state)
    for (double v : values) benchmark::DoNotOptimize(FormatFloat(p, v));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK_CAPTURE(BM_FormatFloat, Millimetres, "0.0##");
BENCHMARK_CAPTURE(BM_FormatFloat, SixDecimals, "0.0#####");
BENCHMARK_CAPTURE(BM_FormatFloat, Grouped, "#,##0.00");

void BM_FloatToStr(benchmark::State& state) {
  const std::vector<double> values = boardCoordinates();
  for (auto _ : state)
    for (double v : values) benchmark::DoNotOptimize(FloatToStr(v));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_FloatToStr);

void BM_StrToFloat(benchmark::State& state) {
  QStringList texts;
  // Six decimals keep every nanometre of the value in the text.
  for (double v : boardCoordinates()) texts << FormatFloat(QStringLiteral("0.0#####"), v);
  for (auto _ : state)
    for (const QString& t : texts) benchmark::DoNotOptimize(StrToFloat(t));
  state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_StrToFloat);

}  // namespace
