/*
 * Measures how long a circuit data package takes to write as JSON, to read back and to yield its
 * product, at growing layer counts. bigPackage makes the input for all three benchmarks, and the
 * same count gives the same package each time. Only the call under test sits in the timed loop:
 * the reader gets text written beforehand, and GetProduct gets a package that has already been
 * through text. Each benchmark passes its layer count to SetComplexityN, from which the library
 * fits a growth curve.
 */
#include "exchange/CircuitData.h"
#include "product/trnProduct.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// A package of one product with n layers (copper and laminate in turn, each with its
// attributes) and a few custom materials; 2,000 layers make a text of about 1 MB.
TCircuitData bigPackage(int64_t n) {
  TCircuitData cd;
  cd.Hdr.Project = QStringLiteral("Bench");
  TCDProduct& p = cd.Prods.emplace_back();
  p.Name = QStringLiteral("Bench_board");
  p.Sections.emplace_back().Create(1);
  p.Layers.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    TCDLayer& l = p.Layers.emplace_back();
    const bool copper = i % 2 == 0;
    l.Sequence = static_cast<int32_t>(i + 1);
    l.HasSequence = true;
    // The index padded to twelve digits fills the last group, so layer 7 ends in 000000000007:
    // unique within the package and the same in every run.
    l.UUID = QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i, 12, 10, QLatin1Char('0'));
    l.Style = copper ? QStringLiteral("conductive") : QStringLiteral("dielectric");
    // Copper counts its own layers while laminate takes the sequence number: i = 0, 1, 2 give
    // Copper_Layer_1, dielectric_2, Copper_Layer_2.
    l.Name = copper ? QStringLiteral("Copper_Layer_%1").arg(i / 2 + 1)
                    : QStringLiteral("dielectric_%1").arg(i + 1);
    l.Sections = {QStringLiteral("Section_1")};
    // These laminate names must match the five custom materials created below, Laminate 0 to
    // Laminate 4.
    l.Matls = {copper ? QStringLiteral("Copper") : QStringLiteral("Laminate %1").arg(i % 5)};
    l.Thick = copper ? 35 : 100 + (i % 7) * 12.5f;
    if (copper) {
      l.Attr.MinTrack = 100 + (i % 3) * 25;
      l.Attr.MinClear = 125;
      l.Attr.Style = QStringLiteral("signal");
      l.Attr.Polarity = QStringLiteral("positive");
    }
  }
  p.Metrics.Brd.SizeX = 200;
  p.Metrics.Brd.SizeY = 150;
  p.Metrics.Brd.Thick = 18;
  for (int i = 0; i < 5; ++i) {
    cdpackage::TCDMatl& m = cd.Custom.Matls.emplace_back();
    m.Create(QStringLiteral("Laminate %1").arg(i), QStringLiteral("dielectric"),
             QStringLiteral("FR4"));
    m.PropName = QStringLiteral("Laminate_%1").arg(i);
    m.Manuf = QStringLiteral("Maker");
    m.Attr.SlashSheet = {126};
    m.Attr.TgMin = 170;
  }
  return cd;
}

void BM_CircuitData_Write(benchmark::State& state) {
  TCircuitData cd = bigPackage(state.range(0));
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QString text = cd.WriteJSON();
    // Counted in QString's UTF-16 units. Every pass writes the same package, so the last size
    // stands for all of them.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["text_MB"] = bytes / 1e6;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CircuitData_Write)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CircuitData_Read(benchmark::State& state) {
  const QString text = bigPackage(state.range(0)).WriteJSON();
  for (auto _ : state) benchmark::DoNotOptimize(TCircuitData::Create(text));
  state.SetBytesProcessed(state.iterations() * text.size());
  state.counters["text_MB"] = text.size() / 1e6;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CircuitData_Read)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CircuitData_GetProduct(benchmark::State& state) {
  TCircuitData cd = TCircuitData::Create(bigPackage(state.range(0)).WriteJSON());
  for (auto _ : state) benchmark::DoNotOptimize(cd.GetProduct());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CircuitData_GetProduct)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
