/*
 * Times the writing of one layer with a million features to DXF and reports the size of the result
 * in MB. The layer is built on first use, kept in a function-local static and handed out as const,
 * so both iterations write the same data and the building stays outside the timed loop.
 */
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "writers/QelDxfOut.h"

#include <benchmark/benchmark.h>

namespace {

// One million features: lines, arcs, round pads and holes on a rout layer.
const TQelLayerItem& bigLayer() {
  static const std::unique_ptr<TQelLayerItem> layer = [] {
    auto l = std::make_unique<TQelLayerItem>(256);
    l->AddShape(std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
    TQelShape* round = l->LastShape();
    l->AddShape(std::make_unique<TQelShDrillTool>(1000000, false));
    TQelShape* drill = l->LastShape();
    for (int i = 0; i < 1000000; ++i) {
      // The pitch of 250000 leaves room for the 200000 long line. As 1000 is a multiple of 4, a
      // column holds a single kind: i = 1002 is a pad at (500000, 250000).
      const TQelPoint p((i % 1000) * 250000, (i / 1000) * 250000);
      switch (i % 4) {
        case 0: l->AddFeature(std::make_unique<TQelFeLine>(p, TQelPoint(p.X + 200000, p.Y), round)); break;
        case 1:
          l->AddFeature(std::make_unique<TQelFeArc>(p, TQelPoint(p.X + 100000, p.Y + 100000), TQelPoint(p.X, p.Y + 100000), false, round));
          break;
        case 2: l->AddFeature(std::make_unique<TQelFePadItem>(p, round)); break;
        default: l->AddFeature(std::make_unique<TQelFeHoleItem>(p, drill, false)); break;
      }
    }
    l->CalculateBoundingBox(true);
    return l;
  }();
  return *layer;
}

void BM_LayerToDxf1M(benchmark::State& state) {
  const TQelLayerItem& layer = bigLayer();
  qint64 bytes = 0;
  for (auto _ : state) {
    auto stream = TDxfOutParser::LayerToDxf(&layer);
    bytes = stream->size();
  }
  state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_LayerToDxf1M)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
