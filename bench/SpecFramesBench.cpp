#include "TestPaths.h"
#include "product/trnProduct.h"
#include "specs/RALColors.h"
#include "specs/fraProdSpecAssy.h"
#include "specs/fraProdSpecDepanel.h"
#include "specs/fraProdSpecJig.h"
#include "specs/fraProdSpecMech.h"
#include "specs/fraProdSpecPallet.h"
#include "specs/fraProdSpecStencil.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <memory>

// The paint dialog searches the closest RAL colour on every colour change (at most 20 ms for a
// colour far from all of them at the largest tolerance); the frames are loaded and read back on
// every product the container shows (each at most 10 ms). The main is StackupBench.cpp's.
namespace {

QString productText(const QString& name) {
  QFile f(testDataDir() + QStringLiteral("/products/") + name);
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readAll());
}

void BM_RalMatchIndex_NoMatch(benchmark::State& state) {
  const TColorValue magenta = RgbValue(255, 0, 255);
  for (auto _ : state) benchmark::DoNotOptimize(RalMatchIndex(magenta, 15));
}
BENCHMARK(BM_RalMatchIndex_NoMatch)->Unit(benchmark::kMillisecond);

template <class Frame>
void loadAndRead(benchmark::State& state, const char* file) {
  TtrnProduct p(productText(QLatin1String(file)));
  Frame f;
  f.EnableProductControls(true);
  for (auto _ : state) {
    f.SetProduct(&p);
    benchmark::DoNotOptimize(f.Product());
  }
}
void BM_SpecFrame_Stencil(benchmark::State& s) {
  loadAndRead<TfraProdSpecStencil>(s, "stencil.txt");
}
void BM_SpecFrame_Fixture(benchmark::State& s) {
  loadAndRead<TfraProdSpecJig>(s, "fixture.txt");
}
void BM_SpecFrame_Mech(benchmark::State& s) {
  loadAndRead<TfraProdSpecMech>(s, "mechpart.txt");
}
void BM_SpecFrame_Depanel(benchmark::State& s) {
  loadAndRead<TfraProdSpecDepanel>(s, "depanel.txt");
}
void BM_SpecFrame_Pallet(benchmark::State& s) {
  loadAndRead<TfraProdSpecPallet>(s, "pallet.txt");
}
void BM_SpecFrame_Assembly(benchmark::State& s) {
  loadAndRead<TfraProdSpecAssy>(s, "assembly.txt");
}
BENCHMARK(BM_SpecFrame_Stencil)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpecFrame_Fixture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpecFrame_Mech)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpecFrame_Depanel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpecFrame_Pallet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpecFrame_Assembly)->Unit(benchmark::kMillisecond);

}  // namespace
