// Assembly data files: the BOM grid analysis, the parsed BOM and the component update, the
// pick-and-place source splitting, and the component list with its filter and lists.

#include "assembly/BomImport.h"
#include "assembly/CompList.h"
#include "assembly/PnPImport.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "platform/Messages.h"

#include <benchmark/benchmark.h>

namespace {

// 5,000 rows of 15 columns: designators, values, packages, part numbers and the rest.
BomGrid bomGrid(int rows) {
  BomGrid g;
  // Row 0 is left empty and the column titles stand in row 1. mappedBom later writes the column
  // kinds into row 0.
  g.cells << QStringList(16, QString());
  g.cells << QStringList{"",          "Designator",   "Qty",          "Value",
                         "Package",   "Manuf part #", "Manufacturer", "Description",
                         "Tolerance", "Voltage",      "Power",        "DNP",
                         "Height",    "Supplier",     "SKU",          "Note"};
  for (int r = 0; r < rows; ++r) {
    const QString n = QString::number(r + 1);
    // Values repeat after 97 rows, part numbers after 800 and makers after 7, while designators
    // and SKUs are unique. Every 50th row, starting with the first, is marked DNP: 100 of 5,000.
    g.cells << QStringList{n,
                           QStringLiteral("R") + n,
                           QStringLiteral("1"),
                           QString::number(r % 97 + 1) + QStringLiteral("k"),
                           r % 2 ? QStringLiteral("0603") : QStringLiteral("0805"),
                           QStringLiteral("RC-") + QString::number(r % 800),
                           QStringLiteral("Maker ") + QString::number(r % 7),
                           QStringLiteral("Resistor thick film"),
                           QStringLiteral("1%"),
                           QStringLiteral("50V"),
                           QStringLiteral("0.1W"),
                           r % 50 ? QString() : QStringLiteral("DNP"),
                           QStringLiteral("0,5"),
                           QStringLiteral("Dist"),
                           QStringLiteral("SK-") + n,
                           QString()};
  }
  return g;
}

// Writes the column kinds by hand, so the parsing benchmarks do not depend on what AnalyseBomGrid
// would choose. The kinds must stay in the order of bomGrid's 16 columns; an empty one leaves its
// column without a kind, as for Qty and Tolerance.
BomImport mappedBom(int rows) {
  BomImport b;
  b.Source = bomGrid(rows);
  const char* const kinds[] = {
      "", "Designator", "", "Value", "Package", "Manuf part #",  "Manufacturer", "Description",
      "", "",           "", "DNP",   "Height",  "Supplier name", "Supplier SKU", "Additional info"};
  for (int c = 0; c < 16; ++c) b.Source.setCell(0, c, QString::fromLatin1(kinds[c]));
  b.Options.Hdr = 1;
  b.SeparatorAsked = true;
  return b;
}

// A step of n placed resistors, capacitors and ICs: 800 distinct parts, three suppliers each.
std::unique_ptr<TQelStepItem> boardOf(int n) {
  auto step = std::make_unique<TQelStepItem>(nullptr);
  TQelLayerItem* top = step->FLayers.Add(std::make_unique<TQelLayerItem>(4240));
  TQelLayerItem* bot = step->FLayers.Add(std::make_unique<TQelLayerItem>(4241));
  const char* const prefixes[] = {"R", "C", "U", "L", "D", "Q", "J", "Y"};
  for (int i = 0; i < n; ++i) {
    auto c = std::make_unique<TQelFeComponent>(TQelPoint(i * 100000, (i % 100) * 200000));
    // 800 is a multiple of 4, 5 and 8, so instances of one part agree in prefix, side, rotation
    // and flags and differ in designator and X. Component 801 is part 1 again, with the designator
    // C802 beside C2.
    const int part = i % 800;
    c->SetDes(QString::fromLatin1(prefixes[part % 8]) + QString::number(i + 1));
    c->SetValue(QString::number(part) + QStringLiteral("k"));
    c->SetPkgName(QStringLiteral("0603"));
    c->SetManufPN(QStringLiteral("PN-") + QString::number(part));
    c->SetPnP(true);
    c->SetOkBom(part % 3 == 0);
    c->SetOkPnp(i % 5 != 0);
    // The remainder is taken first, giving 0, 90, 180 or 270. Components at 0 are also the ones
    // that go on the bottom layer, one in four.
    c->SetRot(i % 4 * 90);
    c->Suppliers() << QStringLiteral("A=a") + QString::number(part)
                   << QStringLiteral("B=b") + QString::number(part)
                   << QStringLiteral("C=c") + QString::number(part);
    (i % 4 ? top : bot)->AddFeature(std::move(c));
  }
  return step;
}

void BM_AnalyseBomGrid(benchmark::State& state) {
  const BomGrid source = bomGrid(int(state.range(0)));
  for (auto _ : state) {
    // The analysis changes the grid it is given, so each pass starts from a copy of the untouched
    // source. The copy is part of the time.
    BomGrid g = source;
    // Both values are passed along with the grid and set anew here, so a result from one pass
    // cannot steer the next.
    int first = 1, hdr = 0;
    AnalyseBomGrid(g, first, hdr);
    benchmark::DoNotOptimize(g);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AnalyseBomGrid)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_BuildParsedBom(benchmark::State& state) {
  BomImport b = mappedBom(int(state.range(0)));
  for (auto _ : state) {
    // The import is kept between passes: each call starts from the same Source and builds Parsed
    // again.
    b.BuildParsedBom();
    benchmark::DoNotOptimize(b.Parsed);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildParsedBom)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

// 5,000 parsed rows onto 5,000 components: the designator look-up is a hash, not a scan.
void BM_ApplyBom(benchmark::State& state) {
  const int n = int(state.range(0));
  BomImport b = mappedBom(n);
  b.BuildParsedBom();
  for (auto _ : state) {
    // ApplyBom updates the components, so they are made anew with the clock stopped. Otherwise
    // later passes would run on parts that already have their values.
    state.PauseTiming();
    TQelLayerItem layer(4240);
    for (int i = 0; i < n; ++i) {
      auto c = std::make_unique<TQelFeComponent>(TQelPoint(i, i));
      // R1 to Rn are exactly the designators bomGrid writes, so each parsed row has a component to
      // find.
      c->SetDes(QStringLiteral("R") + QString::number(i + 1));
      layer.AddFeature(std::move(c));
    }
    TCompLayers lays;
    lays.Top = &layer;
    state.ResumeTiming();
    benchmark::DoNotOptimize(b.ApplyBom(lays, TQelPoint(0, 0)));
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ApplyBom)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

// A 20,000-line quoted CSV split and converted, as after every edit of the dialog.
void BM_ParseSourceBuildXyr(benchmark::State& state) {
  QStringList lines{QStringLiteral(
      "\"Designator\",\"Footprint\",\"Mid X\",\"Mid Y\",\"Layer\",\"Rotation\",\"Comment\"")};
  // Coordinates carry their unit inside the quotes, as in "1000.992mil", so the conversion has to
  // separate number and unit on each line. Every third line, from the first, is on side B.
  for (int i = 0; i < state.range(0); ++i)
    lines << QStringLiteral(
                 "\"R%1\",\"0805_REFL\",\"%2.992mil\",\"%3.008mil\",\"%4\",\"90.00\",\"1K 1%\"")
                 .arg(i)
                 .arg(1000 + i % 3000)
                 .arg(2000 + i % 1000)
                 .arg(i % 3 ? QStringLiteral("T") : QStringLiteral("B"));
  PnPSourceFormat f;
  f.Hdr = 1, f.SepIndex = 1, f.QuoteIndex = 1;
  PnPConvert conv;
  conv.Unit = 3;
  // The CSV's seven columns each appear once, counted from 1: 3 and 4 are Mid X and Mid Y, 6 is
  // Rotation. The 0 belongs to a field this file has no column for.
  const PnPColumns cols{1, 7, 2, 0, 3, 4, 6, 5};
  for (auto _ : state) {
    const QList<QStringList> rows = ParseSource(lines, f);
    const XyrTables t = BuildXyr(rows, 7, cols, conv, true);
    benchmark::DoNotOptimize(t);
  }
  // The rate is given in source lines per second, the title line not counted.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseSourceBuildXyr)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CompList_Populate(benchmark::State& state) {
  auto step = boardOf(int(state.range(0)));
  CompList list;
  for (auto _ : state) {
    // One list is reused, so from the second pass on it has been filled before when the call
    // begins.
    list.Populate(*step);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompList_Populate)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CompList_Filter(benchmark::State& state) {
  auto step = boardOf(5000);
  CompList list;
  list.Populate(*step);
  // On this board R goes to every eighth component, so the range holds only R1, R9 and so on to
  // R297: 38 of 5,000. Text and toggle are set before the loop, which leaves Filter alone in the
  // timing.
  list.SetFilterText(QStringLiteral("R1-R300"));
  list.Toggles().dnp = true;
  for (auto _ : state) {
    list.Filter();
    benchmark::DoNotOptimize(list.Row(0).hidden);
  }
}
BENCHMARK(BM_CompList_Filter)->Unit(benchmark::kMillisecond);

void BM_CompList_Lists(benchmark::State& state) {
  auto step = boardOf(5000);
  CompList list;
  list.Populate(*step);
  QStringList lines;
  for (auto _ : state) {
    // The argument is passed on as the number of the list wanted, so each Arg below times a
    // different list over the same 5,000 components. The lines go into one variable reused by all
    // passes.
    list.BOM(int(state.range(0)), lines);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_CompList_Lists)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(10)
    ->Arg(11)
    ->Unit(benchmark::kMillisecond);

}  // namespace
