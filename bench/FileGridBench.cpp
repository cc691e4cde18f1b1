// The file list: a customer's zip added to an empty set (unpacked, typed, headed and linked),
// automatic linking over a big set with a long read-me, and drill programs split.
#include "fileset/FileGrid.h"
#include "platform/Messages.h"
#include "platform/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

// Copper-like Gerber text of about bytes bytes.
QByteArray gerberOf(qsizetype bytes, int seed) {
  QByteArray g = "%FSLAX24Y24*%\r\n%MOIN*%\r\n%ADD10C,0.010*%\r\n%ADD11R,0.060X0.040*%\r\nD10*\r\n";
  g.reserve(bytes + 64);
  for (int i = 0; g.size() < bytes; ++i)
    g += "X" + QByteArray::number((i * 37 + seed) % 90000) + "Y" +
         QByteArray::number((i * 91 + seed) % 70000) + (i % 3 ? "D01*\r\n" : "D02*\r\n");
  return g + "M02*\r\n";
}

QByteArray drillOf(qsizetype bytes) {
  QByteArray d = "M48\r\nINCH\r\nT1C0.030\r\nT2C0.040\r\n%\r\nT1\r\n";
  for (int i = 0; d.size() < bytes; ++i)
    d += "X" + QByteArray::number(i % 90000) + "Y" + QByteArray::number((i * 7) % 70000) + "\r\n";
  return d + "M30\r\n";
}

const char* const kLayerNames[] = {"top", "bottom", "mask_top", "mask_bot", "silk_top",
                                   "silk_bot", "paste_top", "paste_bot", "outline"};

// A customer's zip: Gerber layers, inner layers, Excellon programs and a read-me; written once.
struct CustomerZip {
  QTemporaryDir dir;
  QString path;
  qint64 unpacked = 0;
  CustomerZip(int files, qsizetype totalBytes) {
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    // 36 Gerber files and three drill files of a quarter their size make up the total.
    const qsizetype each = totalBytes * 4 / ((files - 4) * 4 + 3);
    for (int i = 0; i < files - 4; ++i) {
      const QByteArray name =
          i < 9 ? QByteArray("cust-") + kLayerNames[i] + ".gbr"
                : "cust-inner" + QByteArray::number(i - 7) + ".gbr";
      const QByteArray g = gerberOf(each, i);
      unpacked += g.size();
      zip.Add(QString::fromLatin1(name), g);
    }
    for (int i = 0; i < 3; ++i) {
      const QByteArray d = drillOf(each / 4);
      unpacked += d.size();
      zip.Add(QStringLiteral("cust-drill%1.drl").arg(i + 1), d);
    }
    zip.Add(QStringLiteral("readme.txt"), "Board cust, 40 layers of data\r\n");
    path = dir.filePath(QStringLiteral("customer.zip"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(zip.Commit());
  }
};

void stubOwner(TFileGrid& grid) {
  grid.OnLinkFile = [](QBuffer&, const QString&, int32_t, int32_t, int32_t, TFileType,
                       bool& Success, int32_t&) { Success = true; };
}

long peakRssMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

void BM_FileGrid_AddCustomerZip(benchmark::State& state) {
  static const MessageHandler quiet =
      setMessageHandler([](const MessageRequest&) { return mrNo; });
  (void)quiet;
  const CustomerZip zip(40, state.range(0) << 20);
  for (auto _ : state) {
    TFileGrid grid;
    stubOwner(grid);
    grid.SetNameLinking(true);
    grid.AddFiles(QStringList{zip.path});
    if (grid.FileCount() < 40) state.SkipWithError("not every member was added");
    benchmark::DoNotOptimize(grid.LinkScore(false));
  }
  state.SetBytesProcessed(state.iterations() * zip.unpacked);
  state.counters["unpacked_MB"] = double(zip.unpacked) / (1 << 20);
  state.counters["peak_rss_MB"] = double(peakRssMB());
}
// 60 MB: the 2 s target; 200 MB: 5 s at a peak below twice the unpacked size (run it alone for
// the peak: --benchmark_filter=AddCustomerZip/200).
BENCHMARK(BM_FileGrid_AddCustomerZip)->Arg(60)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

// 150 files whose names say little, so every pass runs and the read-me of 5,000 lines is searched.
void BM_FileGrid_PerformLinking(benchmark::State& state) {
  const MessageHandler previous = setMessageHandler([](const MessageRequest&) { return mrNo; });
  const QByteArray gerber = gerberOf(200, 1);
  QByteArray readme;
  for (int i = 0; i < 5000; ++i)
    readme += "Line " + QByteArray::number(i) + ": file job-" + QByteArray::number(i % 150) +
              ".art is " + kLayerNames[i % 9] + " of the panel\r\n";
  for (auto _ : state) {
    state.PauseTiming();
    TFileGrid grid;
    stubOwner(grid);
    grid.SetNameLinking(true);
    for (int i = 0; i < 150; ++i) {
      auto b = std::make_unique<QBuffer>();
      b->setData(gerber);
      grid.AddFile(QStringLiteral("job-%1.art").arg(i), std::move(b));
    }
    auto r = std::make_unique<QBuffer>();
    r->setData(readme);
    grid.AddFile(QStringLiteral("notes.txt"), std::move(r));
    state.ResumeTiming();
    grid.PerformLinking(true);
    benchmark::DoNotOptimize(grid.LastPass());
  }
  setMessageHandler(previous);
}
BENCHMARK(BM_FileGrid_PerformLinking)->Unit(benchmark::kMillisecond);

void BM_FileGrid_SplitDrillPrograms(benchmark::State& state) {
  QByteArray bytes;
  const qsizetype size = state.range(0) << 20;
  for (int p = 0; bytes.size() < size; ++p) bytes += drillOf(64 * 1024);
  for (auto _ : state) {
    TFileGrid grid;
    grid.SplitDrillPrograms(QStringLiteral("big.drl"), &bytes);
    benchmark::DoNotOptimize(grid.FileCount());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FileGrid_SplitDrillPrograms)
    ->RangeMultiplier(2)
    ->Range(8, 64)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
