// The shell's speed targets: start to login window, progress updates from tight loops, and the
// specification strips of a long product list. Runs offscreen; its own main makes the
// application object the widgets need.
#include "backend/dmAccessZIV.h"
#include "platform/AppPaths.h"
#include "widgets/DocumentRegistry.h"
#include "app/MainWindow.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/dlgLogin.h"
#include "widgets/dmImageList.h"
#include "widgets/frmProgress.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// What the program does before the user sees the login window: style, main window (menus,
// tool bar, status bar, panes, layout), the connection's settings and the login window shown.
void BM_Shell_StartToLoginWindow(benchmark::State& state) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("tarnis.ini");
  for (auto _ : state) {
    applySmokeyQuartzKamri(*qApp);
    DocumentRegistry registry;
    TdmAccessZIV access;
    access.ApplySettings(ConnectionSettings::Load(ini));
    MainWindow window(registry, &access, nullptr, ini);
    window.restoreLayout();
    TdlgLogin login(access, nullptr, ini, AIENGINEERS);
    login.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(login.isVisible());
  }
}
BENCHMARK(BM_Shell_StartToLoginWindow)->Unit(benchmark::kMillisecond);

void BM_TfrmProgress_SetPosition(benchmark::State& state) {
  auto progress = TfrmProgress::_Create(0, 1000000, "Working");
  progress->show();
  for (auto _ : state) {
    for (int32_t i = 0; i < 1000000; ++i) progress->SetPosition(i);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_TfrmProgress_SetPosition)->Unit(benchmark::kMillisecond);

void BM_TdmImageList_DrawSpecsCanvas(benchmark::State& state) {
  const int rows = int(state.range(0));
  TIconSpecs specs;
  specs.Gold = specs.Scoring = specs.ViaFill = specs.Kapton = true;
  specs.IPCClass = 3;
  specs.MinTol = 100;
  QImage row(260, 18, QImage::Format_RGB32);
  TdmImageList& list = TdmImageList::Instance();
  for (auto _ : state) {
    QPainter painter(&row);
    for (int i = 0; i < rows; ++i)
      list.DrawSpecsCanvas(painter, row.rect(), i % 2 == 0, QColor(0xEA, 0xFF, 0xD6),
                           QColor(0xEA, 0xFF, 0xD6), specs);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_TdmImageList_DrawSpecsCanvas)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir appRoot;
  setAppPathsRootForTesting(appRoot.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
