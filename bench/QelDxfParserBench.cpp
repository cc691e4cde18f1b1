/*
 * Times the reading of a DXF drawing held in memory, so no disk access is measured, and reports
 * throughput and peak memory. The text is generated once into a static byte array before the timed
 * loop; the iteration then wraps it in a buffer, parses it into a layer and checks the feature
 * count.
 */
#include "cadreaders/QelDxfParser.h"

#include "board/QelData.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>

#include <sys/resource.h>

namespace {

// About 50 MB: 300,000 entities (lines, arcs, circles and four-vertex bulged polylines) on three
// layers, each with its own line weight.
const QByteArray& bigDrawing() {
  static const QByteArray bytes = [] {
    QByteArray out = "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
    out.reserve(52'000'000);
    for (int i = 0; i < 300000; ++i) {
      const QByteArray x = QByteArray::number((i % 1000) * 0.173, 'f', 6);
      const QByteArray y = QByteArray::number((i / 1000) * 0.251, 'f', 6);
      const QByteArray layer = "LAYER_" + QByteArray::number(i % 3);
      // The weight follows the same i % 3 as the layer name, so a layer never mixes weights: i = 5
      // gives LAYER_2 with 13 + 2 * 5 = 23.
      const QByteArray common = "5\r\n" + QByteArray::number(0x100 + i, 16) + "\r\n330\r\n1F\r\n100\r\nAcDbEntity\r\n8\r\n" +
                                layer + "\r\n370\r\n" + QByteArray::number(13 + i % 3 * 5) + "\r\n";
      switch (i % 4) {
        case 0:
          out += "0\r\nLINE\r\n" + common + "100\r\nAcDbLine\r\n10\r\n" + x + "\r\n20\r\n" + y + "\r\n30\r\n0.0\r\n11\r\n" +
                 y + "\r\n21\r\n" + x + "\r\n31\r\n0.0\r\n";
          break;
        case 1:
          out += "0\r\nARC\r\n" + common + "100\r\nAcDbCircle\r\n10\r\n" + x + "\r\n20\r\n" + y +
                 "\r\n30\r\n0.0\r\n40\r\n0.125\r\n100\r\nAcDbArc\r\n50\r\n15.0\r\n51\r\n235.0\r\n";
          break;
        case 2:
          out += "0\r\nCIRCLE\r\n" + common + "100\r\nAcDbCircle\r\n10\r\n" + x + "\r\n20\r\n" + y +
                 "\r\n30\r\n0.0\r\n40\r\n0.25\r\n";
          break;
        default:
          // Group 42 after the first vertex bulges only the segment leaving it; 70 set to 1 closes
          // the outline.
          out += "0\r\nLWPOLYLINE\r\n" + common + "100\r\nAcDbPolyline\r\n90\r\n4\r\n70\r\n1\r\n10\r\n" + x + "\r\n20\r\n" +
                 y + "\r\n42\r\n0.25\r\n10\r\n" + y + "\r\n20\r\n" + x + "\r\n10\r\n" + x + "\r\n20\r\n" + x +
                 "\r\n10\r\n" + y + "\r\n20\r\n" + y + "\r\n";
      }
    }
    return out + "0\r\nENDSEC\r\n0\r\nEOF\r\n";
  }();
  return bytes;
}

// Target: read and converted in at most 8 s, peak memory at most 1 GB.
void BM_QelDxfParser_Parse(benchmark::State& state) {
  const QByteArray& bytes = bigDrawing();
  for (auto _ : state) {
    QBuffer buffer;
    // The data has to be set before the open, as QBuffer ignores setData while it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QString report;
    auto layer = TDxfParser::Parse(buffer, QStringLiteral("big.dxf"), report);
    if (!layer || layer->FeatureCount() < 300000) state.SkipWithError("drawing not read");
    benchmark::DoNotOptimize(layer);
  }
  // On Linux ru_maxrss is the peak of the whole process in kilobytes, so it includes the drawing's
  // own bytes and anything run earlier.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024;
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_QelDxfParser_Parse)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
