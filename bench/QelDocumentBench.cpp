// The board document's clean-ups and design-rule minima on large boards.

#include "CountedSection.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// Adds a round shape to the layer and returns a plain pointer to it. The layer owns the shape, so
// the pointer is for features of that layer and must not be deleted.
TQelShape* roundShape(TQelLayerItem& l, int32_t width) {
  auto s = std::make_unique<TQelShBasic>(width, ShRound, 0.0f);
  s->CalculateBoundingBox();
  return l.FShapes.Add(std::move(s));
}

// Short tracks on a 400 x 400 mm board, about one in ten lying on another one.
std::unique_ptr<TQelLayerItem> tracks(int n) {
  auto l = std::make_unique<TQelLayerItem>(1280);
  TQelShape* brush = roundShape(*l, 150000);
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> coord(0, 400000000);
  // Holds the end points of all tracks so far, copies included, so a later track can repeat one of
  // them exactly.
  std::vector<std::pair<TQelPoint, TQelPoint>> made;
  for (int i = 0; i < n; ++i) {
    TQelPoint a, b;
    // The test for i > 0 comes first because the list is still empty for the first track, and a
    // remainder by its size would divide by zero.
    if (i > 0 && rng() % 10 == 0) {
      const auto& m = made[rng() % made.size()];
      a = m.first;
      b = m.second;
    } else {
      a = TQelPoint(coord(rng), coord(rng));
      // A new track is 1 mm long and runs either along X or along Y, with about equal chance.
      b = rng() % 2 ? TQelPoint(a.X + 1000000, a.Y) : TQelPoint(a.X, a.Y + 1000000);
    }
    made.emplace_back(a, b);
    l->AddFeature(std::make_unique<TQelFeLine>(a, b, brush));
  }
  return l;
}

// Pads on a grid with every tenth duplicated and every tenth covered by a larger pad.
std::unique_ptr<TQelLayerItem> pads(int n) {
  auto l = std::make_unique<TQelLayerItem>(1280);
  TQelShape* small = roundShape(*l, 300000);
  auto sq = std::make_unique<TQelShBasic>(800000, ShSquare, 0.0f);
  sq->CalculateBoundingBox();
  TQelShape* big = l->FShapes.Add(std::move(sq));
  std::mt19937 rng(2);
  for (int i = 0; i < n; ++i) {
    // Rows hold 500 places at a pitch of 1 mm: i = 1234 lies at X = 234 mm, Y = 2 mm.
    const TQelPoint p((i % 500) * 1000000, (i / 500) * 1000000);
    l->AddFeature(std::make_unique<TQelFePadItem>(p, i % 10 == 3 ? big : small));
    // Places 5, 15, 25 and so on carry two equal pads on the same point, so 200,000 places give
    // 220,000 features.
    if (i % 10 == 5) l->AddFeature(std::make_unique<TQelFePadItem>(p, small));
  }
  // Shuffle, as readers deliver them.
  TQelListFeature& fl = l->LastSet()->FFeatures;
  // Walks from the end and swaps each entry with one at or before it, so each feature is moved but
  // none is lost or doubled. The generator is seeded, so the order is the same in each run.
  for (qsizetype i = fl.Count() - 1; i > 0; --i) fl.Exchange(i, qsizetype(rng() % (i + 1)));
  return l;
}

// Open polylines of ten segments each, their segments shuffled and half of them reversed.
std::unique_ptr<TQelLayerItem> polylines(int n) {
  auto l = std::make_unique<TQelLayerItem>(260);
  TQelShape* brush = roundShape(*l, 100000);
  std::mt19937 rng(3);
  for (int i = 0; i < n; ++i) {
    // Ten consecutive values of i make one zigzag chain. For i = 4237 the chain is 423 and k is 7,
    // so the chain starts at (46,000,000, 2,000,000) and the segment runs from (46,700,000,
    // 2,050,000) to (46,800,000, 2,000,000). The end of segment k is computed like the start of
    // segment k + 1, so the two meet exactly.
    const int chain = i / 10;
    const int k = i % 10;
    const int32_t x0 = (chain % 400) * 2000000, y0 = (chain / 400) * 2000000;
    TQelPoint a(x0 + k * 100000, y0 + (k % 2) * 50000);
    TQelPoint b(x0 + (k + 1) * 100000, y0 + ((k + 1) % 2) * 50000);
    // Turning a segment round leaves its line unchanged but swaps start and end, so neighbours in
    // a chain may meet start to start or end to end.
    if (rng() % 2) std::swap(a, b);
    l->AddFeature(std::make_unique<TQelFeLine>(a, b, brush));
  }
  TQelListFeature& fl = l->LastSet()->FFeatures;
  for (qsizetype i = fl.Count() - 1; i > 0; --i) fl.Exchange(i, qsizetype(rng() % (i + 1)));
  return l;
}

// Closed squares (cut-outs of a rout layer): no chain has a free end to start from.
std::unique_ptr<TQelLayerItem> squares(int n) {
  auto l = std::make_unique<TQelLayerItem>(256);
  TQelShape* brush = roundShape(*l, 100000);
  std::mt19937 rng(5);
  // Four lines make a square, so n counts lines and not squares: 20,000 gives 5,000 squares of 1
  // mm, 400 to a row at a pitch of 2 mm.
  for (int i = 0; i < n / 4; ++i) {
    const int32_t x = (i % 400) * 2000000, y = (i / 400) * 2000000;
    // The corners are listed in order round the square. The index (k + 1) % 4 leads the last side
    // from corner 3 back to corner 0, which closes it without a gap.
    const TQelPoint c[4] = {{x, y}, {x + 1000000, y}, {x + 1000000, y + 1000000}, {x, y + 1000000}};
    for (int k = 0; k < 4; ++k)
      l->AddFeature(std::make_unique<TQelFeLine>(c[k], c[(k + 1) % 4], brush));
  }
  TQelListFeature& fl = l->LastSet()->FFeatures;
  for (qsizetype i = fl.Count() - 1; i > 0; --i) fl.Exchange(i, qsizetype(rng() % (i + 1)));
  return l;
}

// Complements the open chains of BM_PolygonSort with contours in which each point joins two lines.
// The sort changes the layer, so a new one is built for each pass with the clock stopped.
void BM_PolygonSortClosed(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto l = squares(int(state.range(0)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(l->PolygonSort(1000, false));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PolygonSortClosed)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_RemoveCoveredSegments(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Built again in each pass, because a layer already cleaned would leave the next pass little
    // to remove.
    auto l = tracks(int(state.range(0)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(l->RemoveCoveredSegments(false));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RemoveCoveredSegments)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_PolygonSort(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto l = polylines(int(state.range(0)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(l->PolygonSort(1000, false));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PolygonSort)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The item count is the number of grid places, while the layer itself holds a tenth more pads
// because of the doubled ones.
void BM_RemoveDuplicates(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto l = pads(int(state.range(0)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(l->RemoveDuplicates(true));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RemoveDuplicates)->Arg(200000)->Unit(benchmark::kMillisecond);

// Uses the same pad layer as BM_RemoveDuplicates, so the times of the two clean-ups can be
// compared on equal input.
void BM_RemoveCoveredPadItems(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto l = pads(int(state.range(0)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(l->RemoveCoveredPadItems());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RemoveCoveredPadItems)->Arg(200000)->Unit(benchmark::kMillisecond);

// 20,000 holes among 500,000 copper pads on two layers, 500 x 500 mm.
std::unique_ptr<TQelStepItem> drilledBoard(bool plated) {
  // The flag decides the layer id, the tool and the position of the pads. Plated holes get a pad
  // centred on them on both copper layers, as an annular ring needs. Unplated holes lie among pads
  // placed at random, which is the case for clearances.
  auto step = std::make_unique<TQelStepItem>(nullptr);
  auto drill = std::make_unique<TQelLayerItem>(plated ? 766 : 765);
  auto tool = std::make_unique<TQelShDrillTool>(300000, plated);
  if (!plated) tool->SetName(QStringLiteral("NP"));
  // The pointer is taken before the layer moves into the step. Moving a unique_ptr passes on
  // ownership but leaves the object where it is, so t stays valid.
  TQelShape* t = drill->FShapes.Add(std::move(tool));
  std::mt19937 rng(4);
  std::uniform_int_distribution<int> coord(0, 500000000);
  // Remembers the hole centres, because the copper layers are made afterwards and may have to put
  // pads on them.
  std::vector<TQelPoint> holes;
  for (int i = 0; i < 20000; ++i) {
    holes.emplace_back(coord(rng), coord(rng));
    drill->AddFeature(std::make_unique<TQelFeHoleItem>(holes.back(), t, plated));
  }
  step->AddLayerItem(std::move(drill), QString());
  for (int32_t id : {1280, 1281}) {
    auto cu = std::make_unique<TQelLayerItem>(id);
    TQelShape* pad = roundShape(*cu, 600000);
    // With plated holes the first 20,000 pads take the hole centres and the other 230,000 are
    // random. A 0.6 mm pad round a 0.3 mm hole leaves a ring of 0.15 mm.
    for (int i = 0; i < 250000; ++i) {
      const TQelPoint p =
          plated && i < 20000 ? holes[size_t(i)] : TQelPoint(coord(rng), coord(rng));
      cu->AddFeature(std::make_unique<TQelFePadItem>(p, pad));
    }
    step->AddLayerItem(std::move(cu), QString());
  }
  return step;
}

void BM_MinimumNPHoleClearance(benchmark::State& state) {
  // The board is built once, outside the loop, because making half a million pads is not what is
  // measured. The single iteration set below times the first call on a fresh board.
  auto step = drilledBoard(false);
  for (auto _ : state) benchmark::DoNotOptimize(step->MinimumNPHoleClearance());
}
BENCHMARK(BM_MinimumNPHoleClearance)->Unit(benchmark::kMillisecond)->Iterations(1);

// The contour layer's unplated routs of a 2 mm tool.
struct UnplatedRouts {
  // Adds routs to one layer, all with the tool made here. It keeps a reference to the layer, so
  // the layer must outlive it. Moving the layer's unique_ptr into a step is no problem, since the
  // layer object stays at its address.
  explicit UnplatedRouts(TQelLayerItem& contour) : layer(contour) {
    auto made = std::make_unique<TQelShDrillTool>(2000000, false);
    made->SetName(QStringLiteral("NP"));
    tool = layer.FShapes.Add(std::move(made));
  }
  // The first point starts the slot and each further point adds a straight segment, so the path
  // must not be empty. The path is not closed here: a caller who wants a closed rout repeats the
  // first point at the end.
  void operator()(const std::vector<TQelPoint>& path) const {
    auto s = std::make_unique<TQelFeSlotItem>(path.front(), tool, false);
    for (size_t i = 1; i < path.size(); ++i)
      s->AddSegment(std::make_unique<TQelPolyStepItem>(path[i]));
    layer.AddFeature(std::move(s));
  }
  TQelLayerItem& layer;
  TQelShape* tool = nullptr;
};

// The same copper inside a rigid-flex outline of 2,000 short steps and 16 cut-outs, all unplated
// routs of the contour layer: the plain product of copper and routs took minutes here.
void BM_MinimumNPSlotClearance(benchmark::State& state) {
  auto step = drilledBoard(false);
  auto contour = std::make_unique<TQelLayerItem>(256);
  const UnplatedRouts slot(*contour);
  // The four loops go anticlockwise from the lower left corner, 1 mm outside the copper. Each
  // gives 501 points from -1 mm to 501 mm, and odd points stand 0.3 mm further out, so the edge
  // zigzags. Together with the closing point these are 2,005 points, or 2,004 steps.
  std::vector<TQelPoint> outer;
  for (int i = 0; i <= 500; ++i)
    outer.emplace_back(-1000000 + i * 1004000, -1000000 - (i % 2) * 300000);
  for (int i = 0; i <= 500; ++i)
    outer.emplace_back(501000000 + (i % 2) * 300000, -1000000 + i * 1004000);
  for (int i = 0; i <= 500; ++i)
    outer.emplace_back(501000000 - i * 1004000, 501000000 + (i % 2) * 300000);
  for (int i = 0; i <= 500; ++i)
    outer.emplace_back(-1000000 - (i % 2) * 300000, 501000000 - i * 1004000);
  outer.push_back(outer.front());
  slot(outer);
  // The cut-outs are 8 x 3 mm and lie in a 4 x 4 grid at a pitch of 120 mm, with their lower left
  // corners between 20 mm and 380 mm. The first point is repeated to close each one.
  for (int k = 0; k < 16; ++k) {
    const int32_t x = 20000000 + (k % 4) * 120000000, y = 20000000 + (k / 4) * 120000000;
    slot({{x, y}, {x + 8000000, y}, {x + 8000000, y + 3000000}, {x, y + 3000000}, {x, y}});
  }
  step->AddLayerItem(std::move(contour), QString());
  for (auto _ : state) benchmark::DoNotOptimize(step->MinimumNPSlotClearance());
}
BENCHMARK(BM_MinimumNPSlotClearance)->Unit(benchmark::kMillisecond)->Iterations(1);

// A rigid-flex job's shape: an outline rout of 256 short steps (its rounded corners drawn as
// polylines) and a few cut-out routs beside copper regions of hundreds of edges each, many of them
// within reach of the outline, on four layers. Every region near the rout was measured edge by
// edge against every step of it, which froze the import window for the better part of a minute.
void BM_MinimumNPSlotClearancePolygons(benchmark::State& state) {
  auto step = std::make_unique<TQelStepItem>(nullptr);
  constexpr int32_t kSize = 200000000;  // 200 mm
  for (int32_t id : {1280, 1281, 1282, 1283}) {
    auto cu = std::make_unique<TQelLayerItem>(id);
    // Pours 0 to 99 lie along the bottom, the next hundreds along the right, top and left sides.
    for (int i = 0; i < 400; ++i) {
      // Round pours of 3 mm radius, 400 edges each, in a ring 1 mm inside the outline.
      const int side = i / 100, k = i % 100;
      // The centres are 1.9 mm apart, so the 3 mm pours overlap their neighbours. They lie 4.2 mm
      // inside the edge on even layer ids and 4.7 mm on odd ones, which leaves 1.2 mm or 1.7 mm of
      // clearance to the outline.
      const int32_t along = 5000000 + k * 1900000, inside = 4200000 + (id % 2) * 500000;
      const TQelPoint at = side == 0   ? TQelPoint(along, inside)
                           : side == 1 ? TQelPoint(kSize - inside, along)
                           : side == 2 ? TQelPoint(kSize - along, kSize - inside)
                                       : TQelPoint(inside, kSize - along);
      // The polygon is made round the origin and then moved to its place.
      auto region = TQelPolygonAdv::CreateOuterRegularPolygon(3000000, 400, 0.0);
      region->Offset(at);
      cu->AddFeature(std::make_unique<TQelFePolygonItem>(std::move(region)));
    }
    step->AddLayerItem(std::move(cu), QString());
  }
  auto contour = std::make_unique<TQelLayerItem>(256);
  const UnplatedRouts slot(*contour);
  // The outline: four sides of 40 steps and four corners of 24 steps on a 10 mm radius.
  std::vector<TQelPoint> outer;
  const double r = 10000000;
  // The corners go anticlockwise from the lower right. The angles below are derived from the
  // index, so this order must not change without them.
  const TQelPoint centres[4] = {{kSize - 10000000, 10000000},
                                {kSize - 10000000, kSize - 10000000},
                                {10000000, kSize - 10000000},
                                {10000000, 10000000}};
  for (int c = 0; c < 4; ++c) {
    // Corner c starts at (c - 1) times 90 degrees. Corner 0 thus turns from -90 to 0 degrees, from
    // (190, 0) mm to (200, 10) mm, in 25 points.
    const double from = (c - 1) * M_PI / 2;
    for (int k = 0; k <= 24; ++k) {
      const double a = from + k * (M_PI / 2) / 24;
      outer.emplace_back(int32_t(centres[c].X + r * std::cos(a)),
                         int32_t(centres[c].Y + r * std::sin(a)));
    }
    const TQelPoint end = outer.back(), next = centres[(c + 1) % 4];
    // The next corner, c + 1, starts at c times 90 degrees, so this is the first point of its arc.
    // For c = 3 it is 270 degrees, the same direction as the -90 of corner 0.
    const double nextFrom = c * M_PI / 2;
    const TQelPoint to(int32_t(next.X + r * std::cos(nextFrom)),
                       int32_t(next.Y + r * std::sin(nextFrom)));
    // Both ends of the side already belong to the arcs, so k runs from 1 to 39 and yields 40
    // steps. The product needs 64 bits: a side of 180,000,000 times 39 is about 7 billion, beyond
    // a 32-bit integer.
    for (int k = 1; k < 40; ++k)
      outer.emplace_back(end.X + int32_t(int64_t(to.X - end.X) * k / 40),
                         end.Y + int32_t(int64_t(to.Y - end.Y) * k / 40));
  }
  // Each corner and the side after it add 64 points. With the first one repeated, the outline has
  // 256 steps and is closed.
  outer.push_back(outer.front());
  slot(outer);
  for (int k = 0; k < 4; ++k) {
    const int32_t x = 60000000 + (k % 2) * 60000000, y = 60000000 + (k / 2) * 60000000;
    slot({{x, y}, {x + 20000000, y}, {x + 20000000, y + 5000000}, {x, y + 5000000}, {x, y}});
  }
  step->AddLayerItem(std::move(contour), QString());
  // Declared after the board is ready, so its lifetime covers the measured loop and not the
  // set-up. It is destroyed before the step, so freeing the board falls outside it as well.
  const CountedSection counted;
  for (auto _ : state) benchmark::DoNotOptimize(step->MinimumNPSlotClearance());
}
BENCHMARK(BM_MinimumNPSlotClearancePolygons)->Unit(benchmark::kMillisecond)->Iterations(1);

// The generated rigid-flex job's shape (bench/make_rigidflex_odb.py) as the ODB++ reader gives it:
// ten copper layers of 60,000 pads and tracks each over a 120 x 80 mm board, with forty square
// pours; the profile as an unplated outline rout of about 130 steps (a flex tail stepped along its
// bends, rounded corners as arcs) and eight cut-outs. Copper lies all along the outline and
// crosses it: every copper feature against every step took 16 G instructions.
std::unique_ptr<TQelStepItem> rigidFlexJob() {
  constexpr int32_t mm = 1000000;
  // Converts millimetres to the integer unit of the board. Rounding is the same for equal
  // arguments, so a contour that returns to its first coordinates closes exactly.
  const auto at = [](double x, double y) {
    return TQelPoint(int32_t(std::lround(x * mm)), int32_t(std::lround(y * mm)));
  };
  auto step = std::make_unique<TQelStepItem>(nullptr);
  for (int layer = 0; layer < 10; ++layer) {
    auto cu = std::make_unique<TQelLayerItem>(1280 + layer);
    // Four of these serve as pads and the round 150,000 one, index 3, as the brush of the tracks.
    // The pad choice below replaces index 3 by 0, so the brush is never used as a pad.
    TQelShape* shapes[5] = {
        roundShape(*cu, 250000),
        cu->FShapes.Add(std::make_unique<TQelShRect>(600000, 400000, ShRect, 0.0f)),
        cu->FShapes.Add(std::make_unique<TQelShRect>(800000, 400000, ShOval, 0.0f)),
        roundShape(*cu, 150000),
        cu->FShapes.Add(std::make_unique<TQelShBasic>(500000, ShSquare, 0.0f))};
    for (TQelShape* s : shapes) s->CalculateBoundingBox();
    // The layer's index is the seed, so the ten layers differ from each other but are the same in
    // each run.
    std::mt19937 rng{unsigned(layer)};
    // Start points stay 2 mm inside the board, but a track may run up to 4 mm in X and Y. Its end
    // can lie between -2 mm and 122 mm in X, which is how copper comes to cross the outline.
    std::uniform_real_distribution<double> x(2, 118), y(2, 78), d(-4, 4);
    for (int i = 0; i < 60000; ++i) {
      const TQelPoint p = at(x(rng), y(rng));
      // One feature in three is a track, so a layer has 20,000 tracks and 40,000 pads.
      if (i % 3 == 0)
        cu->AddFeature(std::make_unique<TQelFeLine>(
            p, TQelPoint(p.X + int32_t(d(rng) * mm), p.Y + int32_t(d(rng) * mm)), shapes[3]));
      else
        cu->AddFeature(std::make_unique<TQelFePadItem>(p, shapes[i % 5 == 3 ? 0 : i % 5]));
    }
    // The pours are 10 mm squares in 8 columns and 5 rows at a pitch of 14 mm, which leaves 4 mm
    // between them. The last one ends at X = 113 mm, Y = 71 mm.
    for (int k = 0; k < 40; ++k) {
      const double px = 5 + (k % 8) * 14, py = 5 + (k / 8) * 14;
      auto pour = std::make_unique<TQelFePolygonItem>(
          std::make_unique<TQelPolygonAdv>(TQelPolygon::CreateRectangle(TQelBox(
              at(px, py).X, at(px, py).Y, at(px + 10, py + 10).X, at(px + 10, py + 10).Y))));
      // A 2 mm square is cut from the middle of the pour, from 4 mm to 6 mm on both axes, so the
      // region has an inner edge to measure as well.
      pour->Polygon().CutOuts().Add(TQelPolygon::CreateRectangle(TQelBox(
          at(px + 4, py + 4).X, at(px + 4, py + 4).Y, at(px + 6, py + 6).X, at(px + 6, py + 6).Y)));
      pour->CalculateBoundingBox();
      cu->AddFeature(std::move(pour));
    }
    step->AddLayerItem(std::move(cu), QString());
  }
  auto contour = std::make_unique<TQelLayerItem>(256);
  auto made = std::make_unique<TQelShDrillTool>(200000, false);
  TQelShape* tool = contour->FShapes.Add(std::move(made));
  // Starts at (0, 2) mm, and the last line returns there, so the 126 segments form a closed
  // contour.
  auto outline = std::make_unique<TQelFeSlotItem>(at(0, 2), tool, false);
  const auto line = [&](TQelFeSlotItem& s, double px, double py) {
    s.AddSegment(std::make_unique<TQelPolyStepItem>(at(px, py)));
  };
  const auto arc = [&](TQelFeSlotItem& s, double px, double py, double cx, double cy) {
    s.AddSegment(std::make_unique<TQelPolyStepItem>(at(px, py), at(cx, cy), psCWArc));
  };
  arc(*outline, 2, 0, 2, 2);
  for (int i = 1; i < 60; ++i) line(*outline, 2 + i * 2, 0.5 * (i % 2));
  line(*outline, 118, 0);
  arc(*outline, 120, 2, 118, 2);
  line(*outline, 120, 78);
  arc(*outline, 118, 80, 118, 78);
  for (int i = 59; i > 0; --i) line(*outline, 2 + i * 2, 80 - 0.5 * (i % 2));
  line(*outline, 2, 80);
  arc(*outline, 0, 78, 2, 78);
  line(*outline, 0, 2);
  outline->SetName(QStringLiteral("Outer"));
  outline->CalculateBoundingBox();
  contour->AddFeature(std::move(outline));
  // The cut-outs are 6 x 4 mm at a pitch of 13 mm, from X = 10 mm to X = 107 mm. The slot starts
  // at its lower left corner, so the fourth line has to lead back there.
  for (int k = 0; k < 8; ++k) {
    const double cx = 10 + k * 13;
    auto cut = std::make_unique<TQelFeSlotItem>(at(cx, 38), tool, false);
    line(*cut, cx, 42);
    line(*cut, cx + 6, 42);
    line(*cut, cx + 6, 38);
    line(*cut, cx, 38);
    cut->SetName(QStringLiteral("Inner"));
    cut->CalculateBoundingBox();
    contour->AddFeature(std::move(cut));
  }
  step->AddLayerItem(std::move(contour), QString());
  return step;
}

void BM_MinimumNPClearanceRigidFlexJob(benchmark::State& state) {
  auto step = rigidFlexJob();
  // Comes after the board is built, so the set-up stays outside its lifetime.
  const CountedSection counted;
  for (auto _ : state) benchmark::DoNotOptimize(step->MinimumNPClearance());
}
BENCHMARK(BM_MinimumNPClearanceRigidFlexJob)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MinimumAnnularRing(benchmark::State& state) {
  // Asks for the plated board, since with unplated holes no pad would be placed on a hole on
  // purpose.
  auto step = drilledBoard(true);
  for (auto _ : state) benchmark::DoNotOptimize(step->MinimumAnnularRing());
}
BENCHMARK(BM_MinimumAnnularRing)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
