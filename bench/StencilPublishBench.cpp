// Publishing and scripts on the generated board of about 100,000 openings per side. Targets:
// both sides packaged and handed over as Base64 with a frame 3 s (peak memory 300 MB, reported as
// maxrss_mb), a script run (frame, placement, global adjustment, data fiducials) 3 s, data
// fiducial detection 200 ms.
#include "StencilBoardGen.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilPublishRun.h"
#include "stencil/uStencilScriptRun.h"
#include "stencil/uStencilTypes.h"

#include <benchmark/benchmark.h>

#include <QIODevice>

#include <sys/resource.h>

namespace {

// Ten round 1 mm fiducials on each side, so detection has something to mark.
void addFiducials(TQelBoard& Board) {
  for (const int32_t id : {StLayerPasteTop, StLayerPasteBottom}) {
    TQelLayerItem* paste = StencilLayer(Board, id);
    TQelShape* s = stencilbench::roundShape(*paste, 1000000);
    for (int i = 0; i < 3; ++i) {
      auto p = std::make_unique<TQelFePadItem>(TQelPoint(-5000000 - i * 4000000, -5000000), s);
      p->CalculateBoundingBox();
      paste->LastSet()->AddFeature(std::move(p));
    }
    paste->CalculateBoundingBox(true);
  }
}

double maxRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

void BM_StencilPublishBothSides(benchmark::State& state) {
  auto board = stencilbench::makeBoard();
  MakeFrameOutlineLayer(600000000, 600000000, *board);
  TStencilSelectionList log;
  StencilProductFacts top;
  top.BoardNr = "4711";
  top.ThicknessTag = 120;
  top.SizeXText = top.SizeYText = "600";
  StencilProductFacts bottom = top;
  bottom.Top = false;
  StencilPublishInfoFacts info;
  StencilPublishServer server;
  server.numbering = {[](const QString&) { return 0; }, [] { return 1; }};
  qint64 sent = 0;
  server.publish = [&sent](const QString&, int32_t, QIODevice& Zip) {
    sent += Zip.readAll().toBase64().size();  // the request body's copy
    return 1;
  };
  // What the board alone holds, so the publishing's own share of the peak shows.
  const double boardMb = maxRssMb();
  for (auto _ : state) {
    const StencilRunResult r = PublishStencilRun(*board, log, true, true, top, bottom, info, true, true, 55, 0, server);
    if (!r.error.isEmpty()) state.SkipWithError(r.error.toStdString().c_str());
  }
  state.counters["base64_mb"] = double(sent) / state.iterations() / 1e6;
  state.counters["maxrss_mb"] = maxRssMb();
  state.counters["board_mb"] = boardMb;
}
BENCHMARK(BM_StencilPublishBothSides)->Unit(benchmark::kMillisecond)->Iterations(2);

std::unique_ptr<StencilDesigner> loaded() {
  auto board = stencilbench::makeBoard();
  addFiducials(*board);
  auto d = std::make_unique<StencilDesigner>();
  d->LoadProductBoard(std::move(board), QStringLiteral("Bench"), QStringLiteral("1"));
  return d;
}

void BM_StencilDetectDataFiducials(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto d = loaded();
    state.ResumeTiming();
    benchmark::DoNotOptimize(DetectDataFiducials(*d, 2, 20, 800000, 1200000));
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StencilDetectDataFiducials)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StencilRunScript(benchmark::State& state) {
  TStencilScriptSettings s = DemoScriptByCenter();
  s.FrameId = -1;
  s.SizeX = s.SizeY = 600000000;
  s.Adjustment = -10;
  s.AdjustGlobal = true;
  s.SelectDataFiducials = true;
  s.FidSizeMin = 800000;
  s.FidSizeMax = 1200000;
  s.SameLocation = false;
  for (auto _ : state) {
    state.PauseTiming();
    auto d = loaded();
    bool frame = false;
    ScriptFrameHost host;
    host.makeFrameOfSize = [&](int64_t X, int64_t Y) {
      frame = MakeFrameOutlineLayer(int32_t(X), int32_t(Y), *d->StencilBoard);
    };
    host.hasFrameLayer = [&] { return frame; };
    state.ResumeTiming();
    if (!ApplyScriptSettings(*d, s, host)) state.SkipWithError("script stopped");
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StencilRunScript)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
