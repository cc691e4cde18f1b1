#include "cadreaders/QelPnPParser.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>

namespace {

QByteArray placements(int n) {
  QByteArray out = "TOP SIDE:\r\n";
  for (int i = 0; i < n; ++i)
    out += "R" + QByteArray::number(i) + " " + QByteArray::number(i % 300 * 0.5) + " " +
           QByteArray::number(i / 300 * 0.5) + " " + QByteArray::number(i % 4 * 90) + " RES 0603 10k\r\n";
  return out;
}

// Target: 20,000 placements in at most 1 s, into a new layer and again into the caller's layer
// (where each row looks its designator up: a hash, not a search).
void BM_QelPnPParser_Parse(benchmark::State& state) {
  const QByteArray bytes = placements(int(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<TQelLayerItem> top, bottom;
    for (int pass = 0; pass < 2; ++pass) {
      QBuffer buffer;
      buffer.setData(bytes);
      buffer.open(QIODevice::ReadOnly);
      TPnPParser::Parse(buffer, pptCadstar3, top, bottom);
    }
    benchmark::DoNotOptimize(top);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_QelPnPParser_Parse)->Unit(benchmark::kMillisecond)->Arg(5000)->Arg(20000)->Complexity();

}  // namespace
