/*
 * Times turning a generated job into JSON text and parsing such text back, at 1,000, 10,000 and
 * 100,000 entries, and fits how the time grows with the entry count. Both directions build their
 * input from the same generator before the timed loop, so their figures compare.
 */
#include "exchange/GbrJob.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

namespace {

// A job with n stack-up entries; 100,000 make a text of about 10 MB.
TGbrJob bigJob(int64_t n) {
  TGbrJob job;
  job.Hdr.Sw = {QStringLiteral("Bench"), QStringLiteral("qel_bench"), QStringLiteral("1")};
  // Even entries are copper, so n = 1000 gives 500 layers.
  job.Specs.Layers = static_cast<int32_t>(n / 2);
  job.Matls.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    TGbrJobMatl m;
    const bool copper = i % 2 == 0;
    m.Style = copper ? QStringLiteral("Copper") : QStringLiteral("Dielectric");
    // Dielectrics cycle through seven thicknesses: i = 5 gives 0.1625, i = 7 gives 0.1 again.
    m.Thick = copper ? 0.035 : 0.1 + (i % 7) * 0.0125;
    if (!copper) m.Matl = QStringLiteral("FR4");
    m.Name = QStringLiteral("L%1").arg(i);
    job.Matls.push_back(m);
  }
  return job;
}

void BM_GbrJob_Write(benchmark::State& state) {
  const TGbrJob job = bigJob(state.range(0));
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QString text = job.WriteJSON();
    // Counts UTF-16 units, not the memory held, which is twice that.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["text_MB"] = bytes / 1e6;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GbrJob_Write)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_GbrJob_Read(benchmark::State& state) {
  const QString text = bigJob(state.range(0)).WriteJSON();
  for (auto _ : state) {
    // Fresh each round, so nothing accumulates across iterations.
    QStringList unknown;
    benchmark::DoNotOptimize(TGbrJob::Read(text, unknown));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
  state.counters["text_MB"] = text.size() / 1e6;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GbrJob_Read)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
