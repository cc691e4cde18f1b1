#include "writers/QelOutParser.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"

#include <benchmark/benchmark.h>

#include <QBuffer>

#include <memory>

namespace {

// A copper layer of n pads on a 1 mm grid over a few apertures; with attributes every tenth pad
// starts a new net and each pad is a pin, so the attribute diff runs on every feature.
std::unique_ptr<TQelLayerItem> padLayer(int64_t n, bool attributes) {
  auto layer = std::make_unique<TQelLayerItem>(1280);
  layer->SetName(QStringLiteral("pads"));
  TQelShape* shapes[4];
  for (int i = 0; i < 4; ++i)
    shapes[i] = layer->FShapes.GetItem(
        layer->AddShape(std::make_unique<TQelShBasic>(300000 + 100000 * i, ShRound, 0.0f)));
  TQelSetItem* set = layer->FSets.GetItem(layer->AddSetItem(0));
  for (int64_t k = 0; k < n; ++k) {
    auto pad = std::make_unique<TQelFePadItem>(
        TQelPoint(int32_t(k % 1000) * 1000000, int32_t(k / 1000) * 1000000), shapes[(k / 7) % 4]);
    if (attributes) {
      pad->SetDes(QStringLiteral("U%1").arg(k / 100));
      pad->SetPinNr(QString::number(k % 100 + 1));
      pad->SetNetName(QStringLiteral("N%1").arg(k / 10));
    }
    set->AddFeature(std::move(pad));
  }
  return layer;
}

void BM_QelOutParser_Pads(benchmark::State& state) {
  const std::unique_ptr<TQelLayerItem> layer = padLayer(state.range(0), state.range(1) != 0);
  int64_t bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<QBuffer> out =
        TQelOutParser::ToStream(layer.get(), opfGerber, 2, TParserOptions{opoX2}, 10);
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["output_MB"] = double(bytes) / 1e6;
}
// The target: 1,000,000 pads in at most 3 s.
BENCHMARK(BM_QelOutParser_Pads)
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
