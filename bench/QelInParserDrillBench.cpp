#include "board/QelData.h"
#include "readers/QelInParser.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>

namespace {

// An Excellon program of the usual shape: twenty tools in the header, then the hits of each tool
// in turn, coordinates with implied decimals (metric 3.3, trailing zeros kept).
QByteArray generatedDrillFile(int64_t holes) {
  QByteArray text = "M48\r\n;generated\r\nMETRIC,TZ,000.000\r\n";
  constexpr int kTools = 20;
  for (int t = 1; t <= kTools; ++t)
    text += "T" + QByteArray::number(t) + "C" + QByteArray::number(0.2 + 0.05 * t, 'f', 3) + "\r\n";
  text += "%\r\nG90\r\nG05\r\n";
  for (int64_t i = 0; i < holes; ++i) {
    if (i % (holes / kTools + 1) == 0)
      text += "T" + QByteArray::number(i / (holes / kTools + 1) + 1) + "\r\n";
    text += "X" + QByteArray::number(i % 400 * 1250 + 1000) + "Y" +
            QByteArray::number(i / 400 * 1000 + 1500) + "\r\n";
  }
  text += "M30\r\n";
  return text;
}

// Target: 200,000 holes in at most 1 s; the time per hole must stay flat.
void BM_QelInParser_DrillHoles(benchmark::State& state) {
  const QByteArray text = generatedDrillFile(state.range(0));
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QString report;
    benchmark::DoNotOptimize(
        TQelInParser::Parse(buffer, QStringLiteral("generated.drl"), 512, false, report, ftDrill));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_QelInParser_DrillHoles)
    ->RangeMultiplier(4)
    ->Range(12500, 200000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
