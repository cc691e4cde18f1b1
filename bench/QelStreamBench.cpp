/*
 * Times writing, parsing and deflating the stream of one synthetic board with a million features.
 * makeBigBoard builds the board in memory and writeBoard turns it into bytes; the write benchmark
 * repeats that second step, while the read and deflate benchmarks prepare the bytes before their
 * loops and so leave writing out of their figures. All three report their rate in bytes of the
 * undeflated stream, which keeps them comparable.
 */
#include "board/QelStream.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeature.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "geometry/QelBase.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>

#include <memory>

namespace {

// A board of 1M features on 8 layers: pads, lines and arcs on a handful of apertures each, the
// mix a routed copper layer has.
std::unique_ptr<TQelBoard> makeBigBoard() {
  auto board = std::make_unique<TQelBoard>(true);
  constexpr int kLayers = 8;
  constexpr int kPerLayer = 1000000 / kLayers;
  for (int l = 0; l < kLayers; ++l) {
    auto* layer = board->Step()->FLayers.Add(std::make_unique<TQelLayerItem>(l + 1));
    TQelShape* shapes[8];
    for (int s = 0; s < 8; ++s)
      shapes[s] =
          layer->FShapes.Add(std::make_unique<TQelShBasic>(100000 + s * 10000, ShRound, 0.0f));
    auto* set = layer->FSets.Add(std::make_unique<TQelSetItem>(0, QString()));
    for (int i = 0; i < kPerLayer; ++i) {
      // A grid of 1000 columns and, for 125000 features, 125 rows, 100000 units apart.
      const TQelPoint p{(i % 1000) * 100000, (i / 1000) * 100000};
      TQelShape* shape = shapes[i % 8];
      // Kinds repeat every 3 features and shapes every 8, so each kind meets each shape once in 24
      // features.
      switch (i % 3) {
        case 0:
          set->FFeatures.Add(std::make_unique<TQelFePadItem>(p, shape));
          break;
        case 1:
          set->FFeatures.Add(std::make_unique<TQelFeLine>(p, TQelPoint{p.X + 50000, p.Y}, shape));
          break;
        default:
          // The third point is 50000 units from both others and at a right angle to them, as the
          // centre of a quarter circle is.
          set->FFeatures.Add(std::make_unique<TQelFeArc>(p, TQelPoint{p.X + 50000, p.Y + 50000},
                                                         TQelPoint{p.X, p.Y + 50000}, true, shape));
      }
    }
  }
  return board;
}

QByteArray writeBoard(const TQelBoard& board) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  board.WriteToStream(out);
  // QByteArray is implicitly shared, so the bytes outlive the local buffer without a deep copy.
  return out.data();
}

// Target: 1.5 s.
void BM_QelStream_Write1MFeatures(benchmark::State& state) {
  const auto board = makeBigBoard();
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray data = writeBoard(*board);
    bytes = data.size();
    benchmark::DoNotOptimize(data.constData());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_QelStream_Write1MFeatures)->Unit(benchmark::kMillisecond)->Iterations(3);

// Target: 2 s.
void BM_QelStream_Read1MFeatures(benchmark::State& state) {
  // The temporary board is freed at the end of this statement; only its bytes remain during the
  // loop.
  const QByteArray data = writeBoard(*makeBigBoard());
  for (auto _ : state) {
    QBuffer in;
    // Must precede open, since QBuffer ignores setData once it is open.
    in.setData(data);
    in.open(QIODevice::ReadOnly);
    auto board = TQelParser::ParseQel(in);
    benchmark::DoNotOptimize(board.get());
    state.PauseTiming();  // freeing a million features is not reading
    // Reset by hand, because at the end of the scope the clock would be running again.
    board.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_QelStream_Read1MFeatures)->Unit(benchmark::kMillisecond)->Iterations(3);

// Target: 2 s. The board stream deflated into a product file, as saving does.
void BM_QelStream_Deflate1MFeatures(benchmark::State& state) {
  const QByteArray data = writeBoard(*makeBigBoard());
  for (auto _ : state) {
    const std::unique_ptr<QBuffer> product = WriteProdFile(data, ProdFileTexts{});
    benchmark::DoNotOptimize(product->data().constData());
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_QelStream_Deflate1MFeatures)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
