// The test fixture designers' model on large boards. Targets: a site search of a click on a board
// of 4 copper layers x 300,000 pads 50 ms; 5,000 pins placed with their spacing checks (an
// import) 2 s; moving, turning and flipping a board of 1,000,000 features 300 ms each; a fixture
// rebuild that does not move the board 20 ms.
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "fixtures/FixtureGeometry.h"
#include "fixtures/VelkorJigModel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int32_t kMm = 1000000;

TQelLayerItem& addLayer(TQelBoard& board, int32_t id) {
  auto layer = std::make_unique<TQelLayerItem>(id);
  layer->FLayerID.SetVisible(true);
  TQelLayerItem* l = board.Step()->FLayers.Add(std::move(layer));
  l->AddSetItem(0);
  return *l;
}

// A board of `layers` copper layers of `pads` pads each on a square grid of 0.5 mm pitch, with a
// contour around them.
std::unique_ptr<TQelBoard> padBoard(int layers, int pads) {
  auto board = std::make_unique<TQelBoard>(true);
  const int side = int(std::ceil(std::sqrt(double(pads))));
  const int32_t size = side * 500000;
  TQelLayerItem& contour = addLayer(*board, 256);
  auto brushOwned = std::make_unique<TQelShBasic>(200000, ShRound, 0.0f);
  brushOwned->CalculateBoundingBox();
  TQelShape* brush = contour.FShapes.GetOrAddShape(std::move(brushOwned));
  const TQelPoint c[] = {{0, 0}, {0, size}, {size, size}, {size, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    auto line = std::make_unique<TQelFeLine>(c[i], c[i + 1], brush);
    line->CalculateBoundingBox();
    contour.AddFeature(std::move(line));
  }
  for (int k = 0; k < layers; ++k) {
    TQelLayerItem& l = addLayer(*board, 1281 + k);  // bottom copper, then inner layers
    auto padShape = std::make_unique<TQelShBasic>(300000, ShRound, 0.0f);
    padShape->CalculateBoundingBox();
    TQelShape* shape = l.FShapes.GetOrAddShape(std::move(padShape));
    for (int i = 0; i < pads; ++i) {
      auto pad = std::make_unique<TQelFePadItem>(
          TQelPoint((i % side) * 500000 + 250000, (i / side) * 500000 + 250000), shape);
      pad->CalculateBoundingBox();
      l.AddFeature(std::move(pad));
    }
  }
  board->CalculateBoundingBox(true);
  return board;
}

void BM_FixtureFindPinSite(benchmark::State& state) {
  auto board = padBoard(4, 300000);
  TVelkorJigModel m;
  m.SetBoard(board.get());
  std::mt19937 rnd(7);
  const int32_t size =
      board->Step()->FLayers.GetFirstItemWithLayerID(256)->CalculateBoundingBox(false).GetWidth();
  std::uniform_int_distribution<int32_t> at(kMm, size - kMm);
  m.FindPinSite(TQelBox::CreateCentered(100000, {250000, 250000}), 1);  // builds the index once
  for (auto _ : state) {
    const TQelPoint p(at(rnd) / 500000 * 500000 + 250000, at(rnd) / 500000 * 500000 + 250000);
    const TPinSite site = m.FindPinSite(TQelBox::CreateCentered(100000, p), 1);
    if (site.Result != TPinSiteResult::Found) {
      state.SkipWithError("no pad under the click");
      break;
    }
  }
}
BENCHMARK(BM_FixtureFindPinSite)->Unit(benchmark::kMillisecond);

// A click and the pin it places, as the user works: placing a pin must not cost the next click
// a new index of the large copper layers.
void BM_FixtureClickAndPlace(benchmark::State& state) {
  auto board = padBoard(4, 300000);
  TVelkorJigModel m;
  m.SetBoard(board.get());
  m.fLoading = true;
  int i = 0;
  for (auto _ : state) {
    const TQelPoint p((i % 90) * 3000000 + 250000, (i / 90) * 3000000 + 250000);
    ++i;
    const TPinSite site = m.FindPinSite(TQelBox::CreateCentered(100000, p), 1);
    if (site.Result != TPinSiteResult::Found ||
        !m.AddPin(m.PinRequest(ptR100, site.Point, site.HoleText))) {
      state.SkipWithError("no pin placed");
      break;
    }
  }
}
BENCHMARK(BM_FixtureClickAndPlace)->Unit(benchmark::kMillisecond)->Iterations(200);

// The first click after the board moved: the index of the searched layer is built again.
void BM_FixtureFindPinSiteFirstClick(benchmark::State& state) {
  auto board = padBoard(4, 300000);
  TVelkorJigModel m;
  m.SetBoard(board.get());
  for (auto _ : state) {
    state.PauseTiming();
    m.SetBoard(board.get());  // drops the cached index
    state.ResumeTiming();
    benchmark::DoNotOptimize(m.FindPinSite(TQelBox::CreateCentered(100000, {250000, 250000}), 1));
  }
}
BENCHMARK(BM_FixtureFindPinSiteFirstClick)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FixtureAddPinImport(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto board = padBoard(1, 100);
    auto m = std::make_unique<TVelkorJigModel>();
    m->SetBoard(board.get());
    m->fLoading = true;
    state.ResumeTiming();
    for (int i = 0; i < 5000; ++i) {
      dlgTestPin::TPinRec r;
      r.PinType = ptR100;
      r.Location = {(i % 71) * 2600000, (i / 71) * 2600000};
      r.Diameter = PinHoleDiameter[ptR100];
      r.SigName = QStringLiteral("N%1").arg(i);
      r.Head = QStringLiteral("A");
      r.New = true;
      m->AddPin(r);
    }
    state.PauseTiming();
    if (m->FPinCount != 5000) state.SkipWithError("pins refused");
    m.reset();
    board.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FixtureAddPinImport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FixtureApplyBoardOffset(benchmark::State& state) {
  auto board = padBoard(4, 250000);
  TVelkorJigModel m;
  m.SetBoard(board.get());
  int32_t dx = 10 * kMm;
  for (auto _ : state) {
    m.FBrdCtr.X += dx;
    dx = -dx;
    m.ApplyBoardOffset();
  }
}
BENCHMARK(BM_FixtureApplyBoardOffset)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_FixtureRotate(benchmark::State& state) {
  auto board = padBoard(4, 250000);
  TVelkorJigModel m;
  m.SetBoard(board.get());
  for (auto _ : state) m.btnRotateClick(false);
}
BENCHMARK(BM_FixtureRotate)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_FixtureFlip(benchmark::State& state) {
  auto board = padBoard(4, 250000);
  TVelkorJigModel m;
  m.SetBoard(board.get());
  for (auto _ : state) m.btnFlipClick(false);
}
BENCHMARK(BM_FixtureFlip)->Unit(benchmark::kMillisecond)->Iterations(4);

// A rebuild with the board in place, on a board of 4 x 10,000 pads and on one of 1,000,000.
void BM_FixtureRebuild(benchmark::State& state) {
  auto board = padBoard(4, int(state.range(0)));
  TVelkorJigModel m;
  m.SetBoard(board.get());
  m.FBrdCtr = m.DefaultBoardCenter();
  m.RebuildFixture();
  for (auto _ : state) m.RebuildFixture();
}
BENCHMARK(BM_FixtureRebuild)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(250000);

}  // namespace
