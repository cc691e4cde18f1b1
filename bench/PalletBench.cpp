// The solder pallet designer's model on a selective pallet of 310 x 250 mm with 20 openings and
// 30 pockets on three depths. Targets: Redraw when the openings or pockets changed 300 ms (and
// nothing when they did not); CheckOpening with ClipToClearance 100 ms; LocateOpenings on a
// 10 x 10 panel of distinct boards 1 s; the milling program 3 s and at most 20 MB.
#include "PalletTestBoard.h"
#include "board/QelFeSegment.h"
#include "platform/Messages.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace pallettest;

namespace {

struct SelectivePallet {
  Bench b{2, 190, 140, 10};
  SelectivePallet() {
    b.pallet.SetDepth(1, 2);
    b.pallet.SetDepth(2, 3.5);
    b.pallet.SetDepth(3, 5);
    // The last opening starts at x = 10 + 4 * 36 = 154 and y = 10 + 3 * 33 = 109, so it ends at
    // 168 and 119.
    for (int i = 0; i < 20; ++i) {  // 5 x 4 openings of 14 x 10 mm
      const double x = 10 + (i % 5) * 36, y = 10 + (i / 5) * 33;
      b.addRegion(PalLayerHole, x, y, x + 14, y + 10);
    }
    // Pocket columns start at x = 28, after the first openings end at 24, and are 6 wide, so they
    // end at 34 before the next openings at 46. The modulo puts ten pockets on each of the three
    // depths.
    for (int i = 0; i < 30; ++i) {  // 30 pockets of 8 x 6 mm between them
      const double x = 28 + (i % 5) * 36, y = 4 + (i / 5) * 22;
      b.addRegion(PalLayerPocket1 + i % 3, x, y, x + 6, y + 8);
    }
    // Set before the drawing is built, so that a question from there on is answered with No
    // instead of waiting for a user.
    setMessageHandler([](const MessageRequest&) { return mrNo; });
    b.d.BuildPalletDrawing();
    TMillingParams& m = b.d.FParams;
    m.Format = 1;
    m.Width = m.Depth = 600;
    m.Origin = 2;
    m.Feed = 600;
    m.Speed = 24000;
    m.ZHeight = b.pallet.RoutLength();
    m.ZClear = 20;
    m.XOffset = 100 * kMm;
    m.YOffset = 100 * kMm;
  }
  // Removes the handler again, so its fixed answer does not reach the benchmarks that run later.
  ~SelectivePallet() { setMessageHandler({}); }
};

void BM_Pallet_RedrawChanged(benchmark::State& state) {
  SelectivePallet p;
  for (auto _ : state) {
    // No layer can hold -1 features, so both stored counts are out of date. They are reset in each
    // pass because a redraw may bring them up to date, and the next one would then find nothing to
    // do.
    p.b.d.FOpeningCnt = p.b.d.FPocketCnt = -1;  // as after a new outline
    p.b.d.Redraw(false);
  }
  size_t vertices = 0;
  // Runs after the timed loop. Layers that do not exist and features that are not polygons are
  // skipped, and only outer contours are counted, not holes.
  for (int32_t id = PalLayerFloor; id <= PalLayerUnderside + 3; ++id)
    if (const TQelLayerItem* l = p.b.layer(id))
      for (qsizetype s = 0; s < l->FSets.Count(); ++s)
        for (qsizetype i = 0; i < l->FSets.GetItem(s)->FFeatures.Count(); ++i)
          if (auto* r = dynamic_cast<const TQelFePolygonItem*>(l->FSets.GetItem(s)->FFeatures.GetItem(i)))
            vertices += size_t(r->Polygon().Outer().Segments().Count());
  state.counters["derived_vertices"] = double(vertices);
}
BENCHMARK(BM_Pallet_RedrawChanged)->Unit(benchmark::kMillisecond);

void BM_Pallet_RedrawUnchanged(benchmark::State& state) {
  SelectivePallet p;
  // The stored counts are left as the fixture's build set them, so this times the check that finds
  // nothing to redraw.
  for (auto _ : state) p.b.d.Redraw(false);
}
BENCHMARK(BM_Pallet_RedrawUnchanged)->Unit(benchmark::kMicrosecond);

void BM_Pallet_CheckOpeningAndClip(benchmark::State& state) {
  SelectivePallet p;
  p.b.d.Tool = ptRect;
  for (auto _ : state) {
    // Built anew in each pass, so that every pass clips the same rectangle whatever the clipping
    // did to the last one.
    auto outline = rectangleMm(60, 100, 90, 125);
    benchmark::DoNotOptimize(p.b.d.CheckOpening(*outline));
    p.b.d.ClipToClearance(p.b.d.ActiveLayer(), outline);
  }
}
BENCHMARK(BM_Pallet_CheckOpeningAndClip)->Unit(benchmark::kMillisecond);

void BM_Pallet_LocateOpenings10x10(benchmark::State& state) {
  Bench b(1, 100, 80);
  b.pcb.SetBrdsOnPanel(100);
  TQelLayerItem& boards = addLayer(*b.board, PalLayerBoards);
  auto pen = std::make_unique<TQelShBasic>(200000, ShRound, 0.0f);
  pen->CalculateBoundingBox();
  // The lines must use the returned pointer: pen is moved from here, and the list may hand back an
  // equal shape it already has.
  TQelShape* brush = boards.FShapes.GetOrAddShape(std::move(pen));
  // Steps of 110 and 90 mm leave 10 mm between boards of 100 x 80 mm.
  for (int i = 0; i < 100; ++i) {  // distinct boards: every one is searched
    const int32_t x = (i % 10) * 110 * kMm, y = (i / 10) * 90 * kMm;
    const QString name = QStringLiteral("brd%1").arg(i);
    b.d.FReport.Embeddeds.push_back({name, {100 * kMm, 80 * kMm}});
    b.d.FReport.Instances.push_back({name, {x, y}, 0, false, {}});
    // The first corner is repeated at the end, so four lines from c[k] to c[k + 1] close the
    // outline.
    const TQelPoint c[] = {{x, y}, {x, y + 80 * kMm}, {x + 100 * kMm, y + 80 * kMm}, {x + 100 * kMm, y}, {x, y}};
    for (int k = 0; k < 4; ++k) {
      auto line = std::make_unique<TQelFeLine>(c[k], c[k + 1], brush);
      line->CalculateBoundingBox();
      boards.AddFeature(std::move(line));
    }
  }
  setMessageHandler([](const MessageRequest&) { return mrOk; });
  for (auto _ : state) {
    // Without this the openings of earlier passes would still be there, and the final count would
    // not be that of one search.
    b.d.FLayHole->Clear();
    benchmark::DoNotOptimize(b.d.LocateOpenings());
  }
  setMessageHandler({});
  state.counters["openings"] = double(b.d.FLayHole->FeatureCount());
}
BENCHMARK(BM_Pallet_LocateOpenings10x10)->Unit(benchmark::kMillisecond);

void BM_Pallet_MillingProgram(benchmark::State& state) {
  SelectivePallet p;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("bench_pallet.nc"));
  for (auto _ : state) benchmark::DoNotOptimize(p.b.d.WriteMillingProgram(file));
  if (qEnvironmentVariableIsSet("PALLET_DUMP")) {
    // QFile::copy does not overwrite an existing file, so an earlier dump is removed first. The
    // copy is needed because the temporary directory is deleted when the function returns.
    QFile::remove(QStringLiteral("/tmp/p73bench.nc"));
    QFile::copy(file, QStringLiteral("/tmp/p73bench.nc"));
    QFile::remove(QStringLiteral("/tmp/p73bench-bot.nc"));
    QFile::copy(dir.filePath(QStringLiteral("bench_pallet-bot.nc")), QStringLiteral("/tmp/p73bench-bot.nc"));
  }
  // The program is a pair of files, the named one and its "-bot" sibling; QFileInfo gives size 0
  // for a file that does not exist.
  const qint64 bytes = QFileInfo(file).size() + QFileInfo(dir.filePath(QStringLiteral("bench_pallet-bot.nc"))).size();
  state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_Pallet_MillingProgram)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

namespace {
// Only the pocket count is made stale, so the difference from BM_Pallet_RedrawChanged shows what
// the openings cost.
void BM_Pallet_RedrawPocketsChanged(benchmark::State& state) {
  SelectivePallet p;
  for (auto _ : state) {
    p.b.d.FPocketCnt = -1;  // a new pocket: the underside only
    p.b.d.Redraw(false);
  }
}
BENCHMARK(BM_Pallet_RedrawPocketsChanged)->Unit(benchmark::kMillisecond);
}  // namespace
