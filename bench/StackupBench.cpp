// The stack-up windows' speed targets: reading a large materials catalogue and filling its tree,
// rebuilding the standard-build table on a layer or tab change, and painting a 30-layer build with
// five drill-span columns. Runs offscreen; its own main makes the application object.
#include "platform/AppPaths.h"
#include "product/trnCompactBuild.h"
#include "product/trnStdBuildups.h"
#include "specs/CircuitDataMatl.h"
#include "specs/StackDrawing.h"
#include "specs/dlgCircuitDataMatl.h"
#include "specs/fraStackSelector.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTabBar>
#include <QTemporaryDir>

namespace {

// 50 pages of 100 version-2 materials each, in the service's compact form.
QStringList cataloguePages() {
  static const char* const kFunctions[] = {"dielectric", "soldermask", "stiffener", "conductive"};
  QStringList pages;
  for (int p = 0; p < 50; ++p) {
    QString page = QStringLiteral("[");
    for (int i = 0; i < 100; ++i) {
      const int n = p * 100 + i;
      if (i) page += u',';
      page += QStringLiteral(
                  "{\"version\":2.0,\"circuitdata_material_db_id\":\"m%1\",\"name\":\"Material %1\","
                  "\"function\":\"%2\",\"group\":\"Group %3\",\"manufacturer\":\"Maker %4\",\"flexible\":false,"
                  "\"additional\":\"halogen_free\",\"remark\":\"Remark %1\",\"attributes\":{\"ipc_standard\":4101,"
                  "\"ipc_slash_sheet\":[21,24],\"tg_min\":%5,\"dk\":4.%6,\"df\":0.018,\"cti\":%7,\"resin\":\"Epoxy\","
                  "\"filler\":[\"silica\"],\"thickness\":%8}}")
                  .arg(n)
                  .arg(QLatin1String(kFunctions[n % 4]))
                  .arg(n % 40)
                  .arg(n % 25)
                  .arg(130 + n % 60)
                  .arg(n % 9)
                  .arg(n % 6)
                  .arg(50 + n % 300);
    }
    pages << page + u']';
  }
  return pages;
}

void BM_MaterialsCatalogue_Read(benchmark::State& state) {
  const QStringList pages = cataloguePages();
  for (auto _ : state) {
    cdcatalogue::TCDMatls list;
    QStringList msgs;
    for (int p = 0; p < pages.size(); ++p) list.Create(pages[p], p == 0, msgs);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_MaterialsCatalogue_Read)->Unit(benchmark::kMillisecond);

// The tree of the dielectrics among 5,000 materials, built as the window builds it.
void BM_MaterialsCatalogue_Tree(benchmark::State& state) {
  cdcatalogue::TCDMatls list;
  QStringList msgs;
  const QStringList pages = cataloguePages();
  for (int p = 0; p < pages.size(); ++p) list.Create(pages[p], p == 0, msgs);
  for (auto _ : state) {
    TdlgCircuitDataMatl dlg;
    dlg.SetStyle(clsDielectric);
    dlg.ShowMaterials(list);
    benchmark::DoNotOptimize(dlg.elt);
  }
}
BENCHMARK(BM_MaterialsCatalogue_Tree)->Unit(benchmark::kMillisecond);

// A layer change and a tab change: the whole table again, company builds from the cache.
void BM_StackSelector_Rebuild(benchmark::State& state) {
  TfraStackSelector::SetCompanyBuildsForTesting([](int32_t) {
    return std::vector<TfraStackSelector::CompanyBuild>{{QStringLiteral("1600=P 18 x 35 x 35 x 18 P"), QStringLiteral("4")}};
  });
  TfraStackSelector s;
  s.resize(700, 600);
  s.SetShowAll(true);
  s.SetLayers(4);
  s.show();
  QApplication::processEvents();
  int i = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      s.SetLayers(++i % 2 ? 6 : 4);
    } else {
      s.tab->setCurrentIndex(++i % 2);
    }
    QApplication::processEvents();  // laid out and painted, as the user sees it
  }
}
BENCHMARK(BM_StackSelector_Rebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StackDrawing_Paint30Layers(benchmark::State& state) {
  const TCompactBuild build(StdBuildupCBD(30101));
  // Through holes and blind and buried spans that fill the five span columns.
  const QString drills = QStringLiteral("766,736,737,738,739,720,721,722,723,4610,4700,4800,4900,5000");
  QImage image(900, 1400, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    StackDrawing drawing(build, drills);
    drawing.Draw(p, image.width(), QColor(240, 240, 240));
    benchmark::DoNotOptimize(drawing.Bottom);
  }
}
BENCHMARK(BM_StackDrawing_Paint30Layers)->Unit(benchmark::kMillisecond);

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
