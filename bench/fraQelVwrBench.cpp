// The viewer frame's loading paths. Targets: one small member from a 100 MB package at most
// 20 ms per extraction with the package held once; product 100001 by number to a drawn board over
// loopback at most 1 s; the side bar's layer list of a 60-layer board at most 20 ms.

#include "server/ServerProcess.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "platform/AppPaths.h"
#include "platform/ZipArchive.h"
#include "product/ProductBackend.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/QelVwrTypes.h"
#include "viewer/fraQelSidebar.h"
#include "viewer/fraQelVwr.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

namespace {

// A package of 100 MB: one large member that does not compress, and the small one asked for.
QByteArray largePackage() {
  QByteArray noise(100 * 1024 * 1024, Qt::Uninitialized);
  QRandomGenerator rng(43);
  rng.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add(QStringLiteral("scan.bin"), noise);
  zip.Add(QStringLiteral("files.txt"), QByteArray("scan.bin\r\n"));
  return zip.Commit();
}

void BM_ZipStream_SmallMemberOfLargePackage(benchmark::State& state) {
  static const QByteArray bytes = largePackage();
  const TZipStream zip(bytes);
  for (auto _ : state) benchmark::DoNotOptimize(zip.FilesByName(QStringLiteral("files.txt")));
  // Held once: the package's bytes are the caller's, shared, not copied.
  state.counters["package_MB"] = double(bytes.size()) / (1024 * 1024);
  state.counters["shared"] = zip.Bytes().constData() == bytes.constData() ? 1 : 0;
}
BENCHMARK(BM_ZipStream_SmallMemberOfLargePackage)->Unit(benchmark::kMillisecond);

void BM_Sidebar_PopulateLayerList60(benchmark::State& state) {
  TQelBoard board(true);
  int32_t ids[60];
  for (int i = 0; i < 30; ++i) ids[i] = 1280 + i;  // copper 1 to 30
  for (int i = 0; i < 30; ++i) ids[30 + i] = 512 + i;  // drill spans
  for (int32_t id : ids) board.Step()->FLayers.Add(std::make_unique<TQelLayerItem>(id));
  TQelImage image;
  image.resize(800, 600);
  TQelViewer viewer(&image);
  viewer.SetBoard(&board);
  TfraQelSidebar bar;
  bar.SetViewer(&viewer);
  for (auto _ : state) bar.PopulateLayerList();
  state.counters["rows"] = bar.LayerList()->count();
}
BENCHMARK(BM_Sidebar_PopulateLayerList60)->Unit(benchmark::kMillisecond);

void BM_Frame_ProductByNumber(benchmark::State& state) {
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  ServerProcess server;
  if (!server.Started()) {
    state.SkipWithError(server.Error().toUtf8().constData());
    return;
  }
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("demo"), kDemoPassword);
  ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
  setProductBackend(&products);
  TfraQelVwr frame;
  frame.resize(1200, 800);
  int i = 0;
  for (auto _ : state) {
    // Two numbers in turn, so the last-number cache of the product ID never answers.
    frame.SetProdNr((i++ & 1) ? QStringLiteral("100005") : QStringLiteral("100001"));
    frame.Viewer()->DrawStepItem(true);
  }
  setProductBackend(nullptr);
  setAppPathsRootForTesting({});
}
BENCHMARK(BM_Frame_ProductByNumber)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
