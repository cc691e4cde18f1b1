// The import window's work around the readers. Targets: linking all hellboard layers costs at most
// 0.5 s beyond the reader's own time (compare BM_Import_ReadHellboard with
// BM_Import_LinkHellboard); the drill-format adjustment (drill ratio and window choice) 50 ms; the
// header put in front of a 50 MB Gerber file holds at most 2 x the file beyond the reader's own
// memory (counter "extra_per_file").

#include "TestPaths.h"
#include "board/QelData.h"
#include "camimport/DrillTools.h"
#include "camimport/ImportParser.h"
#include "camimport/ImportParsing.h"
#include "camimport/MainGraphic.h"
#include "fileset/FileGrid.h"
#include "readers/QelInParser.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <fstream>
#include <string>

namespace {

const std::pair<const char*, int32_t> kHellboard[] = {{"hellboard.front.gbr", 1280},
                                                      {"hellboard.back.gbr", 1281},
                                                      {"hellboard.plated-drill.cnc", 512},
                                                      {"hellboard.fab.gbr", 260}};

QByteArray hellboardFile(const char* name) {
  QFile f(corpusDir() + QStringLiteral("/gerbv/example/hellboard/") + QString::fromLatin1(name));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

void BM_Import_ReadHellboard(benchmark::State& state) {
  std::vector<QByteArray> bytes;
  for (const auto& [name, layer] : kHellboard) bytes.push_back(hellboardFile(name));
  for (auto _ : state) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      QBuffer b;
      b.setData(bytes[i]);
      b.open(QIODevice::ReadOnly);
      QString report;
      const int32_t layer = kHellboard[i].second;
      benchmark::DoNotOptimize(TQelInParser::Parse(b, QString::fromLatin1(kHellboard[i].first), layer,
                                                   TQelLayerID(layer).IsDrill(), report, RecognizeFileType(b)));
    }
  }
}
BENCHMARK(BM_Import_ReadHellboard)->Unit(benchmark::kMillisecond);

// Parsing through the import's road and loading every layer into the editor's board.
void BM_Import_LinkHellboard(benchmark::State& state) {
  std::vector<QByteArray> bytes;
  for (const auto& [name, layer] : kHellboard) bytes.push_back(hellboardFile(name));
  for (auto _ : state) {
    TFileGrid grid;
    TMainGraphic graphic;
    TDrillFiles drills;
    TImportParser parser(grid, graphic, drills);
    for (size_t i = 0; i < bytes.size(); ++i) {
      auto buffer = std::make_unique<QBuffer>();
      buffer->setData(bytes[i]);
      buffer->open(QIODevice::ReadWrite);
      TImportFile* f = grid.AddFile(QString::fromLatin1(kHellboard[i].first), std::move(buffer));
      bool cancelled = false;
      auto layer = parser.ParseFileForLayer(f->Stream(), f->FileType(), kHellboard[i].second, cancelled, f->ID(),
                                            f->Name());
      graphic.LoadImage(f->ID(), kHellboard[i].second, std::move(layer));
    }
    benchmark::DoNotOptimize(graphic.Board());
  }
}
BENCHMARK(BM_Import_LinkHellboard)->Unit(benchmark::kMillisecond);

void BM_Import_AutoAdjustDrillFormat(benchmark::State& state) {
  TFileGrid grid;
  TMainGraphic graphic;
  TDrillFiles drills;
  TImportParser parser(grid, graphic, drills);
  for (const auto& [name, id] : kHellboard) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(hellboardFile(name));
    buffer->open(QIODevice::ReadWrite);
    TImportFile* f = grid.AddFile(QString::fromLatin1(name), std::move(buffer));
    bool cancelled = false;
    graphic.LoadImage(f->ID(), id, parser.ParseFileForLayer(f->Stream(), f->FileType(), id, cancelled, f->ID(), f->Name()));
  }
  for (auto _ : state) benchmark::DoNotOptimize(ChooseDrillFormatAdjustment(graphic.DrillRatio(), false));
}
BENCHMARK(BM_Import_AutoAdjustDrillFormat)->Unit(benchmark::kMillisecond);

// The process's resident peak, in bytes, since the last reset.
long long peakRss() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long long value = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      return value * 1024;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

void resetPeakRss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// A 50 MB file without format statements: the header goes in front of a private copy, and the X2
// conversion looks at it, as the window does before the reader runs.
void BM_Import_HeaderOnLargeFile(benchmark::State& state) {
  QByteArray file;
  file.reserve(50 << 20);
  for (int i = 0; file.size() < (50 << 20); ++i)
    file += QStringLiteral("X%1Y%2D03*\n").arg(i % 100000 * 10).arg(i / 100000 * 10).toLatin1();
  const QString header = QStringLiteral("%FSLAX24Y24*%\r\n%MOIN*%\r\n%ADD10C,0.01*%\r\n");
  long long extra = 0;
  for (auto _ : state) {
    resetPeakRss();
    const long long before = peakRss();
    {
      QBuffer copy;
      copy.setData(file);  // shared until the header goes in
      copy.open(QIODevice::ReadWrite);
      PrependHeader(header, copy);
      ConvertX2Comments(copy);
      benchmark::DoNotOptimize(copy.size());
    }
    extra = std::max(extra, peakRss() - before);
  }
  state.counters["extra_per_file"] = double(extra) / double(file.size());
  state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_Import_HeaderOnLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
