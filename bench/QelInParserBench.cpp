/*
 * Times TQelInParser::Parse on a Gerber layer from the corpus and on two generated texts, one
 * heavy in drawing statements and one in escapes. The text is complete before timing starts, and
 * each iteration wraps it in a new buffer because a parse must begin at the first byte. The
 * generated cases run at several sizes and report them for the complexity fit.
 */
#include "readers/QelInParser.h"
#include "TestPaths.h"

#include "board/QelData.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <cstdlib>

namespace {

// Aborts the whole run if the file can't be opened, so no benchmark reports times for empty input.
QByteArray readCorpusFile(const char* relative) {
  QFile file(corpusDir() + QStringLiteral("/") + QString::fromLatin1(relative));
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  return file.readAll();
}

// Target: the 1.7 MB top copper layer of a real board in at most 0.3 s.
void BM_QelInParser_Parse(benchmark::State& state) {
  const QByteArray bytes = readCorpusFile("gerbv/example/hellboard/hellboard.front.gbr");
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(bytes);  // shares the bytes, no copy
    buffer.open(QIODevice::ReadOnly);
    QString report;
    benchmark::DoNotOptimize(
        TQelInParser::Parse(buffer, QStringLiteral("hellboard.front.gbr"), 1280, report));
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_QelInParser_Parse)->Unit(benchmark::kMillisecond);

// Flashes and strokes in growing numbers: the time per statement must stay flat.
void BM_QelInParser_Generated(benchmark::State& state) {
  QByteArray text = "%FSLAX24Y24*%%MOMM*%%ADD10C,0.1*%%ADD11R,0.2X0.3*%G01*\n";
  for (int64_t i = 0; i < state.range(0); ++i) {
    const QByteArray x = QByteArray::number(i % 5000 * 20);
    const QByteArray y = QByteArray::number(i / 5000 * 20);
    // The 5 is appended as a digit, not added: i = 5001 has x = y = 20, so D10 flashes at X20Y20
    // and then strokes from there to X205Y205. The largest x, 99980, becomes 999805, which still
    // fits the six digits of the 2.4 format.
    text += (i % 2 ? "D10*X" : "D11*X") + x + "Y" + y + "D03*X" + x + "Y" + y + "D02*X" + x + "5Y" +
            y + "5D01*\n";
  }
  text += "M02*\n";
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QString report;
    benchmark::DoNotOptimize(TQelInParser::Parse(buffer, QStringLiteral("generated.gbr"), 1280,
                                                 false, report, ftXGerber));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_QelInParser_Generated)
    ->Range(1 << 12, 1 << 17)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// One long comment full of distinct escapes: decoding must stay linear in its length.
void BM_QelInParser_EscapedComment(benchmark::State& state) {
  QByteArray text = "%FSLAX24Y24*%%MOMM*%G04 ";
  for (int64_t i = 0; i < state.range(0); ++i)
    text += "\\u" + QByteArray::number(0x4E00 + i % 0x5000, 16).toUpper();
  text += "*M02*";
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QString report;
    benchmark::DoNotOptimize(
        TQelInParser::Parse(buffer, QStringLiteral("c.gbr"), 1280, false, report, ftXGerber));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_QelInParser_EscapedComment)
    ->Range(1 << 10, 1 << 15)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
