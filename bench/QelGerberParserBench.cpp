/*
 * Times TInputParser::Parse on input held in memory: a Gerber layer from the corpus, generated
 * aperture definitions and a generated drill file. Each benchmark prepares its text before the
 * timed loop, then passes it to one shared helper on every iteration. The generated cases also
 * report their size, which lets the library fit how the time grows.
 */
#include "readers/QelGerberParser.h"

#include "TestPaths.h"
#include "board/QelData.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>

namespace {

// Each call opens a new buffer, so every parse starts at the first byte. That small setup cost is
// part of the measured time.
std::unique_ptr<TQelLayerItem> parse(const QByteArray& text, const QString& name, TFileType type) {
  QBuffer buffer;
  buffer.setData(text);
  buffer.open(QIODevice::ReadOnly);
  QString report;
  return TInputParser::Parse(buffer, name, type, report, false);
}

// Target: a real copper layer through the older Gerber reader in at most 0.5 s.
void BM_TGerberParser_Hellboard(benchmark::State& state) {
  QFile file(corpusDir() + QStringLiteral("/gerbv/example/hellboard/hellboard.front.gbr"));
  if (!file.open(QIODevice::ReadOnly)) {
    state.SkipWithError("hellboard.front.gbr is missing");
    return;
  }
  const QByteArray text = file.readAll();
  for (auto _ : state)
    benchmark::DoNotOptimize(parse(text, QStringLiteral("front.gbr"), ftXGerber));
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_TGerberParser_Hellboard)->Unit(benchmark::kMillisecond);

// Target: 5,000 aperture definitions, each flashed once (so 5,000 sets), in at most 0.5 s.
void BM_TGerberParser_ApertureDefinitions(benchmark::State& state) {
  QByteArray text = "%FSLAX24Y24*%\n%MOIN*%\n";
  for (int i = 0; i < state.range(0); ++i) {
    const QByteArray code = QByteArray::number(10 + i);
    // Codes stay unique while diameters repeat after 800: i = 801 defines D811 as 0.0101 inch, as
    // i = 1 does for D11, and flashes it at X80100Y3100.
    text += "%ADD" + code + "C,0." + QByteArray::number(100 + i % 800).rightJustified(4, '0') +
            "*%\nD" + code + "*\nX" + QByteArray::number(i * 100) + "Y" +
            QByteArray::number(i % 70 * 100) + "D03*\n";
  }
  text += "M02*\n";
  for (auto _ : state)
    benchmark::DoNotOptimize(parse(text, QStringLiteral("apertures.gbr"), ftXGerber));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TGerberParser_ApertureDefinitions)
    ->Arg(1250)
    ->Arg(5000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// Target: a generated Excellon file of 200,000 holes in at most 1 s, linear in holes.
void BM_TDrillParser_Holes(benchmark::State& state) {
  QByteArray text = "M48\r\nMETRIC,TZ,000.000\r\n";
  constexpr int kTools = 20;
  for (int t = 1; t <= kTools; ++t)
    text += "T" + QByteArray::number(t) + "C" + QByteArray::number(0.2 + 0.05 * t, 'f', 3) + "\r\n";
  text += "%\r\nG90\r\n";
  const int64_t holes = state.range(0);
  for (int64_t i = 0; i < holes; ++i) {
    // The + 1 rounds the block length up, so the tool number can't pass kTools: 200,000 holes make
    // blocks of 10,001, T2 starts at hole 10,001 and T20 at 190,019.
    if (i % (holes / kTools + 1) == 0)
      text += "T" + QByteArray::number(i / (holes / kTools + 1) + 1) + "\r\n";
    text += "X" + QByteArray::number(i % 400 * 1250 + 1000) + "Y" +
            QByteArray::number(i / 400 * 1000 + 1500) + "\r\n";
  }
  text += "M30\r\n";
  for (auto _ : state)
    benchmark::DoNotOptimize(parse(text, QStringLiteral("generated.drl"), ftDrill));
  state.SetBytesProcessed(state.iterations() * text.size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TDrillParser_Holes)
    ->RangeMultiplier(4)
    ->Range(12500, 200000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
