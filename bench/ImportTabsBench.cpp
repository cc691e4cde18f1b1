// The import's drill tab and layer stack sidebar: reloading the tool grid of a 300-tool file
// among 16, answering every statistic, and painting a stack of 60 rows with 16 drill columns.

#include "camimport/fraImportSidebar.h"
#include "camimport/fraTabDrill.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTableWidget>

namespace {

// Loads the tab with 16 files of 300 tools each. AddFile comes first, since SetToolList names its
// file by the same number, f + 1.
void fillDrillTab(TfraTabDrill& tab) {
  tab.OnLayersReq = [&tab](QObject*) { tab.SetLayers(12); };
  const int32_t depths[] = {766, 736, 737, 720, 4610, 4620, 766, 690};
  for (int f = 0; f < 16; ++f) {
    QString tools;
    // Each tool is one CRLF line: t = 5 gives "5=137500;U;5". Every fifth tool is U, the rest P,
    // and the second field runs from 107500 to 2350000.
    for (int t = 1; t <= 300; ++t)
      tools += QStringLiteral("%1=%2;%3;%4\r\n").arg(t).arg(100000 + t * 7500).arg(t % 5 ? 'P' : 'U').arg(t % 13);
    tab.AddFile(f + 1, 512 + f, QStringLiteral("file%1.drl").arg(f), depths[f % 8]);
    tab.SetToolList(f + 1, tools);
  }
}

void BM_DrillTab_ReloadToolGrid(benchmark::State& state) {
  TfraTabDrill tab;
  fillDrillTab(tab);
  int row = 1;
  for (auto _ : state) {
    // Steps through 2, 3 and so on to 16, then 1, so that no two rounds in a row select the same
    // file.
    row = row % 16 + 1;
    tab.SelectFileRow(row);
    benchmark::DoNotOptimize(tab.grdTools->rowCount());
  }
}
BENCHMARK(BM_DrillTab_ReloadToolGrid)->Unit(benchmark::kMillisecond);

void BM_DrillTab_AllStatistics(benchmark::State& state) {
  TfraTabDrill tab;
  fillDrillTab(tab);
  const TDrillFiles& f = tab.Files();
  for (auto _ : state) {
    // Adding every answer into one sum that goes to DoNotOptimize keeps the compiler from dropping
    // calls whose results are otherwise unused.
    int64_t sum = f.HolesPlated() + f.HolesUnplated() + f.HolesBlindTop() + f.HolesBlindBot() + f.ToolsPlated() +
                  f.ToolsUnplated() + f.ToolsBlindTop() + f.ToolsBlindBot() + f.MinHoleThru() + f.MinHoleBlind() +
                  f.MinHoleBuried() + f.BuriedDepths();
    sum += f.DrillDepths().size() + f.FilesByLayer().size() + f.DrillMap().size() + f.FileList().size();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DrillTab_AllStatistics)->Unit(benchmark::kMillisecond);

void BM_Sidebar_Paint60Rows16Drills(benchmark::State& state) {
  TfraImportSidebar bar;
  bar.SetQuiet(true);
  bar.SetCopperLayers(30);
  for (int32_t id = 1280; id <= 1309; ++id) bar.Link(id, QStringLiteral("cu%1").arg(id), 0);
  // These 30 ids and the 30 copper ids 1280 to 1309 make the 60 rows. The drills linked below pass
  // a span as third argument, where these pass 0.
  for (int32_t id : {260, 258, 256, 777, 776, 775, 774, 773, 772, 771, 770, 769, 768, 1024, 1025, 1026, 1027, 1028,
                     1029, 1030, 1031, 4096, 4099, 368, 369, 128, 129, 130, 131, 132})
    bar.Link(id, QStringLiteral("f%1").arg(id), 0);
  const int32_t spans[] = {766, 736, 740, 720, 725, 4610, 4630, 4700, 766, 745, 730, 4611, 4612, 4613, 766, 738};
  for (int i = 0; i < 16; ++i) bar.Link(512 + i, QStringLiteral("d%1").arg(i), spans[i]);
  bar.SetQuiet(false);
  QWidget* pb = bar.PaintBox();
  QImage image(pb->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // The painter ends with each round, as a QImage takes only one active painter at a time.
    QPainter p(&image);
    pb->render(&p);
  }
  state.counters["rows"] = bar.Stack().Lays().Count();
}
BENCHMARK(BM_Sidebar_Paint60Rows16Drills)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform while QApplication is constructed, so this has to come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
