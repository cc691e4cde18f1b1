// Manufacturing packages: a manufacturer package of a 12-layer board with 500,000 features,
// built in memory without the network (target: 5 s).
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "manuf/Manuf.h"
#include "platform/ZipArchive.h"
#include "readers/QelInParser.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>

namespace {

// Writes each layer as Gerber text and parses it, so the features come out of the reader. The
// division drops the remainder: 500,000 features over 12 layers give 41,666 each, 499,992 in all.
std::unique_ptr<TQelBoard> bigBoard(int layers, int features) {
  auto board = std::make_unique<TQelBoard>(true);
  const int perLayer = features / layers;
  for (int l = 0; l < layers; ++l) {
    // Coordinates are millimetres with six decimals, so the 200000 used below is a step of 0.2 mm.
    // D11 is selected once and serves every flash.
    QByteArray g = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\n%ADD11R,0.5X0.3*%\nD11*\n";
    g.reserve(perLayer * 32);
    for (int i = 0; i < perLayer; ++i)
      g += "X" + QByteArray::number(int64_t(i % 700) * 200000) + "Y" + QByteArray::number(int64_t(i / 700) * 200000) +
           "D03*\n";
    g += "M02*\n";
    QBuffer b(&g);
    b.open(QIODevice::ReadOnly);
    QString report;
    // With 12 layers, l = 1 gives 1282 and l = 10 gives 1291, while the last, l = 11, gets 1281.
    const int32_t id = l == 0 ? 1280 : l == layers - 1 ? 1281 : 1281 + l;  // top, inner 2..11, bottom
    auto layer = TQelInParser::Parse(b, QStringLiteral("l.gbr"), id, report);
    layer->SetName(QString());
    board->Step()->AddLayerItem(std::move(layer), QString());
  }
  return board;
}

void BM_Manuf_ManufacturerPackage(benchmark::State& state) {
  const int features = int(state.range(0));
  for (auto _ : state) {
    // Assign takes over the product and the board, so each round needs new ones. They are made
    // while the clock is stopped, which keeps the Gerber parsing out of the figure.
    state.PauseTiming();
    TManuf m;
    auto prod = std::make_unique<TManufProduct>();
    prod->SetProdNr(QStringLiteral("12345"));
    prod->SetProdTypeID(1);
    m.Assign(std::move(prod), nullptr, bigBoard(12, features));
    m.fTarget = mtManuf;
    state.ResumeTiming();
    m.BuildPackage();
    benchmark::DoNotOptimize(m.fOutput->size());
    state.counters["zip_MB"] = double(m.fOutput->size()) / 1e6;
    qsizetype count = 0;
    for (qsizetype i = 0; i < m.fLayers->Count(); ++i) count += m.fLayers->GetItem(i)->FeatureCount();
    state.counters["features"] = double(count);
    state.counters["members"] = double(ZipArchive(m.fOutput->data()).Count());
  }
}
BENCHMARK(BM_Manuf_ManufacturerPackage)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace


namespace {

// Overlaps among 100,000 holes on a 500 mm square, about one in a hundred touching a neighbour
// (target: 0.5 s).
void BM_Manuf_HoleOverlaps(benchmark::State& state) {
  std::vector<THoleAt> holes;
  uint64_t seed = 37;
  // The fixed seed and wrapping unsigned arithmetic give the same holes in each run. Shifting by
  // 35 keeps the top 29 bits, at most 536,870,911, so the int32_t cast stays non-negative and the
  // remainder lands in 0 to 499,999,999. Shifting by 40 leaves 24 bits, for sizes of 300,000 to
  // 999,999.
  auto next = [&] { return seed = seed * 6364136223846793005ULL + 1442695040888963407ULL; };
  for (int64_t i = 0; i < state.range(0); ++i)
    holes.push_back({int32_t(next() >> 35) % 500000000, int32_t(next() >> 35) % 500000000,
                     300000 + int32_t(next() >> 40) % 700000});
  int64_t count = 0;
  for (auto _ : state) {
    std::vector<std::pair<int, int>> listed;
    count = FindHoleOverlaps(holes, 5, listed);
    benchmark::DoNotOptimize(listed);
  }
  state.counters["overlaps"] = double(count);
}
BENCHMARK(BM_Manuf_HoleOverlaps)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Keeps a platform chosen by the caller; the default must be in place before QGuiApplication is
  // constructed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

namespace {

// The solder-mask opening check with 10,001 holes and 200,000 copper pads on each side, every
// pad but one in fifty covered by a mask pad (target: 0.5 s).
void BM_Manuf_SolderMaskOpenings(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TManuf m;
    auto prod = std::make_unique<TManufProduct>();
    prod->SetProdNr(QStringLiteral("12345"));
    prod->SetProdTypeID(1);
    m.Assign(std::move(prod), nullptr, std::make_unique<TQelBoard>(true));
    m.fIsCAM = true;
    TQelStepItem& step = *m.fBoard->Step();
    // Adds a layer with one set ready to take features. The references are kept while more layers
    // are added (cu is used after mask is made), so layer objects must not move when the list
    // grows.
    auto layer = [&](int32_t id) -> TQelLayerItem& {
      step.AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
      step.LastLayer()->AddSetItem(0);
      return *step.LastLayer();
    };
    TQelLayerItem& drill = layer(766);
    TQelShape* tool = drill.FShapes.Add(std::make_unique<TQelShDrillTool>(400000, true));
    // Rows of 100 on a 2 mm grid; hole 10,000 stands alone in the last row, at (0, 200) mm. Every
    // seventh hole, from 0 on, gets false as its last argument.
    for (int i = 0; i < 10001; ++i)
      drill.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint{(i % 100) * 2000000, (i / 100) * 2000000}, tool, i % 7 != 0));
    for (const auto& [cuID, maskID] : {std::pair{1280, 768}, std::pair{1281, 1024}}) {
      TQelLayerItem& cu = layer(cuID);
      TQelLayerItem& mask = layer(maskID);
      TQelShape* p = cu.FShapes.Add(std::make_unique<TQelShBasic>(600000, ShRound, 0.0f));
      TQelShape* o = mask.FShapes.Add(std::make_unique<TQelShBasic>(700000, ShRound, 0.0f));
      for (int i = 0; i < 200000; ++i) {
        // The shift in X keeps every pad centre at least 0.5 mm from a hole centre.
        const TQelPoint at{(i % 400) * 1000000 + 500000, (i / 400) * 1000000};
        cu.AddFeature(std::make_unique<TQelFePadItem>(at, p));
        // Leaves 4,000 pads on each side without an opening: i = 0, 50, 100 and so on.
        if (i % 50 != 0) mask.AddFeature(std::make_unique<TQelFePadItem>(at, o));
      }
    }
    state.ResumeTiming();
    m.CheckSolderMaskOpenings();
    state.counters["lines"] = double(m.fMsgs.size());
  }
}
BENCHMARK(BM_Manuf_SolderMaskOpenings)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
