#include "board/QelData.h"
#include "readers/QelInParser.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <algorithm>

namespace {

std::unique_ptr<TQelLayerItem> parseGerber(const QByteArray& text) {
  QBuffer buffer;
  buffer.setData(text);  // shares the bytes, no copy
  buffer.open(QIODevice::ReadOnly);
  QString report;
  return TQelInParser::Parse(buffer, QStringLiteral("bench.gbr"), 1280, false, report, ftXGerber);
}

// The peak resident memory of the process since the last reset, in MB.
double peakResidentMB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  return 0;
}

void resetPeakResident() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

}  // namespace

// Target: 100,000 flashes under %LR over 500 apertures in at most 1 s. Each flash needs the
// turned copy of its aperture; looking it up by comparing against the shape table made this
// quadratic in the number of apertures.
void BM_QelInParser_RotatedFlashes(benchmark::State& state) {
  QByteArray text = "%FSLAX24Y24*%%MOMM*%";
  for (int a = 0; a < 500; ++a)
    text += "%ADD" + QByteArray::number(10 + a) + "R,0." + QByteArray::number(100 + a) + "X0.05*%";
  text += "%LR30*%";
  for (int i = 0; i < 100000; ++i)
    text += "D" + QByteArray::number(10 + i % 500) + "*X" + QByteArray::number(i % 1000 * 100) +
            "Y" + QByteArray::number(i / 1000 * 100) + "D03*\n";
  text += "M02*";
  for (auto _ : state) benchmark::DoNotOptimize(parseGerber(text));
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_QelInParser_RotatedFlashes)->Unit(benchmark::kMillisecond);

// Target: a 10 × 10 step-and-repeat of a block of 50,000 features (5 million copies) in at most
// 3 s and 1 GB.
void BM_QelInParser_StepRepeatBlock(benchmark::State& state) {
  QByteArray text = "%FSLAX24Y24*%%MOMM*%%ADD10C,0.1*%%ADD11R,0.2X0.3*%G01*%SRX10Y10I100.0J100.0*%";
  for (int i = 0; i < 25000; ++i) {
    const QByteArray x = QByteArray::number(i % 250 * 3000);
    const QByteArray y = QByteArray::number(i / 250 * 3000);
    text += "D11*X" + x + "Y" + y + "D03*D10*X" + x + "Y" + y + "D02*X" + x + "5Y" + y + "5D01*\n";
  }
  text += "%SR*%M02*";
  double peak = 0;
  qsizetype features = 0;
  for (auto _ : state) {
    resetPeakResident();
    auto layer = parseGerber(text);
    features = layer->FeatureCount();
    peak = std::max(peak, peakResidentMB());
  }
  state.counters["features"] = double(features);
  state.counters["peak_MB"] = peak;
  state.SetItemsProcessed(state.iterations() * features);
}
BENCHMARK(BM_QelInParser_StepRepeatBlock)->Unit(benchmark::kMillisecond)->Iterations(3);
