/*
 * Measures the throughput of THpglParser on one generated plot, built once and parsed from a new
 * buffer in each iteration.
 */
#include "cadreaders/QelHpglParser.h"

#include "board/QelData.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>

namespace {

// Target: a 20 MB plot in at most 3 s.
void BM_QelHpglParser_Parse(benchmark::State& state) {
  QByteArray bytes = "IN;SP1;";
  // The loop ends with the first step that reaches 20,000,000 bytes, so the spare million absorbs
  // the overshoot without a reallocation.
  bytes.reserve(21'000'000);
  for (int i = 0; bytes.size() < 20'000'000; ++i) {
    const QByteArray x = QByteArray::number(i % 4000), y = QByteArray::number(i / 4000 % 4000);
    bytes += "PU" + x + "," + y + ";PD" + y + "," + x + "," + x + ",0;";
    // For example, i = 4050 has x = 50 and y = 1, and selects pen 4050 % 7 + 1 = 5.
    if (i % 50 == 0) bytes += "AA" + x + "," + y + ",45;CI25;SP" + QByteArray::number(i % 7 + 1) + ";";
  }
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    THpglParser parser(buffer, true);
    benchmark::DoNotOptimize(parser.takeLayer());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_QelHpglParser_Parse)->Unit(benchmark::kMillisecond);

}  // namespace
