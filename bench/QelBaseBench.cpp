/*
 * Times the small geometry operations that larger ones are built from, and the lookup of a layer's
 * colour. The geometry benchmarks draw their input from one seeded generator before the loop, so
 * the passes work on the same points. Their results go to DoNotOptimize, or the compiler could
 * drop the work. The colour benchmark instead needs a settings file in a temporary folder,
 * prepared before its loop.
 */
#include "geometry/QelBase.h"
#include "geometry/QelLayers.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

std::vector<TQelPoint> randomPoints(size_t n) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int32_t> d(-500000000, 500000000);
  std::vector<TQelPoint> points(n);
  // Values in braces are evaluated from left to right, so X is drawn before Y with any compiler
  // and the points stay reproducible.
  for (TQelPoint& p : points) p = {d(rng), d(rng)};
  return points;
}

void BM_QelBox_UnionOfPoints(benchmark::State& state) {
  const std::vector<TQelPoint> points = randomPoints(size_t(state.range(0)));
  for (auto _ : state) {
    TQelBox box = TQelBox::Cleared();
    for (const TQelPoint& p : points) box.Union(p);
    benchmark::DoNotOptimize(box);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QelBox_UnionOfPoints)->Arg(1 << 16);

void BM_QelBox_IntersectAndInside(benchmark::State& state) {
  const std::vector<TQelPoint> points = randomPoints(size_t(state.range(0)));
  const TQelBox probe(-100000000, -100000000, 100000000, 100000000);
  for (auto _ : state) {
    int hits = 0;
    // Neighbouring points span a box, so the loop starts at 1 and n points give n - 1 boxes. The
    // minimum and maximum put the corners in order: points (5, 1) and (2, 7) give the box 2, 1, 5,
    // 7.
    for (size_t i = 1; i < points.size(); ++i) {
      const TQelBox b(std::min(points[i - 1].X, points[i].X), std::min(points[i - 1].Y, points[i].Y),
                      std::max(points[i - 1].X, points[i].X), std::max(points[i - 1].Y, points[i].Y));
      hits += probe.InterSectsWith(b) + probe.PointInside(points[i]);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QelBox_IntersectAndInside)->Arg(1 << 16);

void BM_QelPoint_MoveAndRotate(benchmark::State& state) {
  const std::vector<TQelPoint> points = randomPoints(size_t(state.range(0)));
  for (auto _ : state) {
    // The point is taken by value, so moving and turning it leaves the input as it was for the
    // next pass.
    for (TQelPoint p : points) {
      p.AddPoint(1000, -1000);
      p.Rotate90(true, 0, 0);
      p.Rotate(30.0f);
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QelPoint_MoveAndRotate)->Arg(1 << 14);

void BM_QelIntersect_Lines(benchmark::State& state) {
  // A test reads four points in a row, hence the extra ones here. Writing the limit as i + 3 <
  // size avoids a subtraction that would wrap around for a short unsigned size.
  const std::vector<TQelPoint> points = randomPoints(size_t(state.range(0)) + 4);
  for (auto _ : state) {
    int crossings = 0;
    TQelPoint at;
    for (size_t i = 0; i + 3 < points.size(); ++i)
      crossings += LineIntersection(points[i], points[i + 1], points[i + 2], points[i + 3], at) == 2;
    benchmark::DoNotOptimize(crossings);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QelIntersect_Lines)->Arg(1 << 14);

// The viewer asks for each layer's colour on every paint.
void BM_QelLayerID_UserColor(benchmark::State& state) {
  QTemporaryDir dir;
  // The root must be moved before ConfigIniPath() is asked, so that the entries go to the
  // temporary folder.
  setAppPathsRootForTesting(dir.path());
  TIniFile ini(ConfigIniPath());
  for (int32_t id : {1280, 1281, 768, 1024, 769, 1025, 4096}) ini.WriteInteger("CustomColors", QString::number(id), id);
  // A file changed in the last two seconds is compared by content on every call; after that the
  // file's status alone tells that nothing changed, which is the case a viewer meets.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  // Seven of these twelve ids have an entry in the file and five do not, so both outcomes of the
  // lookup are timed.
  const int32_t layers[] = {1280, 1281, 1282, 1283, 768, 1024, 769, 1025, 512, 256, 4096, 775};
  for (auto _ : state)
    for (int32_t id : layers) benchmark::DoNotOptimize(TQelLayerID(id).UserColor());
  state.SetItemsProcessed(state.iterations() * int64_t(std::size(layers)));
  // The folder is deleted when the function returns, so the root is taken off it first.
  setAppPathsRootForTesting(QString());
}
BENCHMARK(BM_QelLayerID_UserColor);

}  // namespace
