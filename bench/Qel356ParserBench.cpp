/*
 * Times the reading of an IPC-D-356 netlist that is put together in memory, so no disk access is
 * measured. The text is built once, with a header, 100,000 test records and an end record. Each
 * pass parses it from a fresh buffer and checks the number of features.
 */
#include "cadreaders/Qel356Parser.h"

#include "board/QelData.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>

namespace {

// Target: 100,000 test records in at most 1 s.
void BM_Qel356Parser_Parse(benchmark::State& state) {
  QByteArray bytes = "C  bench\r\nP  JOB   bench\r\nP  UNITS CUST 0\r\n";
  for (int i = 0; i < 100000; ++i) {
    const QByteArray net = ("NET" + QByteArray::number(i % 5000)).leftJustified(14, ' ');
    // Coordinates are padded to six digits to keep the columns fixed: record 1234 gets x = 005850
    // and y = 000025.
    const QByteArray x = QByteArray::number(i % 1000 * 25).rightJustified(6, '0');
    const QByteArray y = QByteArray::number(i / 1000 * 25).rightJustified(6, '0');
    bytes += "317" + net + "   U" + QByteArray::number(i % 900).leftJustified(5, ' ') + "-" +
             QByteArray::number(i % 64 + 1).leftJustified(4, ' ') + "       A0" + QByteArray::number(i % 3) + "X+" + x +
             "Y+" + y + "X0" + QByteArray::number(200 + i % 4 * 10) + "Y0" + (i % 2 ? "200" : "000") + "R000\r\n";
  }
  bytes += "999\r\n";
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QString report;
    auto layer = T356Parser::Parse(buffer, QString(), false, report);
    // A parser that gave up early would look fast, so a missing or short layer marks the run as
    // failed.
    if (!layer || layer->FeatureCount() < 60000) state.SkipWithError("netlist not read");
    benchmark::DoNotOptimize(layer);
  }
}
BENCHMARK(BM_Qel356Parser_Parse)->Unit(benchmark::kMillisecond);

}  // namespace
