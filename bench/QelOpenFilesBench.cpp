/*
 * Times TQelOpenFile::OpenStream as it turns bytes in memory into a board, once for a large
 * product file built here and once for a zip of Gerber and drill files. Both benchmarks prepare
 * their bytes ahead of the timed loop and hand them to openBytes with the smallest feature count
 * the result may have. That count keeps an opening that reads too little from passing as a fast
 * one. Counting and freeing the board happen while the timer is paused.
 */
#include "opening/QelOpenFiles.h"

#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "platform/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <memory>

namespace {

// A product file whose board holds 1M pads and lines on 8 layers, with its specification.
QByteArray makeBigProductFile() {
  TQelBoard board(true);
  constexpr int kLayers = 8;
  constexpr int kPerLayer = 1000000 / kLayers;
  const int32_t ids[kLayers] = {1280, 1281, 768, 1024, 769, 1025, 1282, 1283};
  for (int l = 0; l < kLayers; ++l) {
    auto* layer = board.Step()->FLayers.Add(std::make_unique<TQelLayerItem>(ids[l]));
    TQelShape* shapes[4];
    for (int s = 0; s < 4; ++s)
      shapes[s] =
          layer->FShapes.Add(std::make_unique<TQelShBasic>(100000 + s * 10000, ShRound, 0.0f));
    auto* set = layer->FSets.Add(std::make_unique<TQelSetItem>(0, QString()));
    for (int i = 0; i < kPerLayer; ++i) {
      // Rows of 1,000 at a pitch of 100,000: i = 2,345 is column 345 of row 2, so (34,500,000,
      // 200,000).
      const TQelPoint p{(i % 1000) * 100000, (i / 1000) * 100000};
      if (i % 2)
        set->FFeatures.Add(std::make_unique<TQelFePadItem>(p, shapes[i % 4]));
      else
        set->FFeatures.Add(
            std::make_unique<TQelFeLine>(p, TQelPoint{p.X + 50000, p.Y}, shapes[i % 4]));
    }
  }
  board.CalculateBoundingBox(true);
  return WriteToZipArchive(board, csSave, QStringLiteral("ProductTypeID=1"), QString(), QString(),
                           QString())
      ->data();
}

void openBytes(benchmark::State& state,
               const QByteArray& bytes,
               const QString& name,
               qsizetype features) {
  for (auto _ : state) {
    // A new buffer each round puts the read position back at 0. setData has to come before open,
    // since QBuffer ignores it while open.
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadWrite);
    std::unique_ptr<TQelBoard> board;
    static_cast<void>(TQelOpenFile::OpenStream(board, name, stream, false, QString(), fpNonGraphic,
                                               QString(), 0));
    benchmark::DoNotOptimize(board.get());
    state.PauseTiming();  // freeing the board is not opening it
    qsizetype read = 0;
    for (qsizetype l = 0; l < board->Step()->FLayers.Count(); ++l)
      read += board->Step()->FLayers.GetItem(l)->FeatureCount();
    // The limit is a lower bound, not the exact count, so features beyond it are accepted.
    if (read < features) state.SkipWithError("the board lacks features");
    board.reset();
    state.ResumeTiming();
  }
  // The rate refers to the size of the zipped input, not to the unpacked data.
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Target: 2.5 s.
void BM_QelOpenFile_ProductFile1MFeatures(benchmark::State& state) {
  openBytes(state, makeBigProductFile(), QStringLiteral("100123"), 1000000);
}
BENCHMARK(BM_QelOpenFile_ProductFile1MFeatures)->Unit(benchmark::kMillisecond)->Iterations(3);

// Target: 1.5 s. The corpus' hellboard layers (about 5.6 MB of Gerber and drill data) zipped.
void BM_QelOpenFile_HellboardArchive(benchmark::State& state) {
  const QDir dir(corpusDir() + QStringLiteral("/gerbv/example/hellboard"));
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const QString& name :
       dir.entryList({QStringLiteral("*.gbr"), QStringLiteral("*.cnc")}, QDir::Files)) {
    QFile file(dir.filePath(name));
    // Returning before the timed loop is enough here: the benchmark is then reported as skipped
    // with this message.
    if (!file.open(QIODevice::ReadOnly)) {
      state.SkipWithError("the hellboard corpus is missing");
      return;
    }
    zip.Add(name, file.readAll());
  }
  openBytes(state, zip.Commit(), QStringLiteral("hellboard.zip"), 10000);
}
BENCHMARK(BM_QelOpenFile_HellboardArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
