// Contour operations at the sizes boards bring: offsetting a long rounded outline, fitting arcs to
// chords, inside tests against a detailed outline, and splitting many self-crossing loops.
//
// Targets: offset of a 5,000-step rounded outline <= 200 ms; ConvertLinesToArcs of 100,000
// chords <= 1 s; 1M PointInPolygon queries against a 2,000-step outline <= 2 s (through a
// prepared ContourHitTest; the list's own test reads every step on every call);
// SplitSelfIntersectingPolygon of 5,000 steps with 10 loops <= 2 s.
#include "geometry/QelBasePolygon.h"

#include "geometry/ContourHitTest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr int32_t mm = 1000000;

// A comb of rounded teeth (eight steps each, four quarter arcs) on a base: about 8 steps a tooth.
std::unique_ptr<TQelListPolyStep> roundedComb(int teeth) {
  constexpr int32_t u = mm / 4;  // 1,000 teeth span 1 m, inside the working range of the maths
  auto list = std::make_unique<TQelListPolyStep>();
  const int32_t r = u / 2;
  for (int i = 0; i < teeth; ++i) {
    const int32_t x = i * 4 * u;
    list->AddLine({x, 4 * u + r});
    list->AddArc({x + r, 5 * u}, {x + r, 4 * u + r}, psCWArc);
    list->AddLine({x + 2 * u - r, 5 * u});
    list->AddArc({x + 2 * u, 4 * u + r}, {x + 2 * u - r, 4 * u + r}, psCWArc);
    list->AddLine({x + 2 * u, r});
    list->AddArc({x + 2 * u + r, 0}, {x + 2 * u + r, r}, psCCWArc);
    list->AddLine({x + 4 * u - r, 0});
    list->AddArc({x + 4 * u, r}, {x + 4 * u - r, r}, psCCWArc);
  }
  list->AddLine({teeth * 4 * u, -5 * u});
  list->AddLine({0, -5 * u});
  list->AddLine({0, 0});
  return list;
}

void BM_Offset_RoundedOutline5000(benchmark::State& state) {
  const auto outline = roundedComb(625);  // 5,003 steps
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = outline->Clone(TQelPoint(), 0, false);
    state.ResumeTiming();
    benchmark::DoNotOptimize(copy->Offset(100000, false));
  }
  state.counters["steps"] = double(outline->Count());
}
BENCHMARK(BM_Offset_RoundedOutline5000)->Unit(benchmark::kMillisecond);

void BM_ConvertLinesToArcs_100kChords(benchmark::State& state) {
  auto chords = roundedComb(1000);
  chords->ConvertArcsToLines(0, 7854);  // 25 chords a quarter: 100,000 chords
  qsizetype arcsAfter = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = chords->Clone(TQelPoint(), 0, false);
    state.ResumeTiming();
    copy->ConvertLinesToArcs(true);
    arcsAfter = copy->Count();
  }
  state.counters["steps_in"] = double(chords->Count());
  state.counters["steps_out"] = double(arcsAfter);
}
BENCHMARK(BM_ConvertLinesToArcs_100kChords)->Unit(benchmark::kMillisecond);

// A spiky 2,000-step outline (random radii at sorted angles) and a million points in its box.
struct InsideQueries {
  TQelListPolyStep outline;
  std::vector<TQelPoint> queries;
  InsideQueries() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi), radius(10.0 * mm, 20.0 * mm);
    std::vector<double> angles(2000);
    for (double& a : angles) a = angle(rng);
    std::sort(angles.begin(), angles.end());
    for (double a : angles) {
      const double rr = radius(rng);
      outline.AddLine({int32_t(std::lround(rr * std::cos(a))), int32_t(std::lround(rr * std::sin(a)))});
    }
    const TQelBox box = outline.BoundBox();
    std::uniform_int_distribution<int32_t> x(box.W, box.E), y(box.S, box.N);
    queries.resize(1000000);
    for (TQelPoint& q : queries) q = {x(rng), y(rng)};
  }
};

const InsideQueries& insideQueries() {
  static const InsideQueries q;
  return q;
}

void BM_PointInPolygon_1M_vs_2000Steps(benchmark::State& state) {
  const InsideQueries& q = insideQueries();
  int64_t inside = 0;
  for (auto _ : state) {
    inside = 0;
    for (const TQelPoint& p : q.queries) inside += q.outline.PointInPolygon(p);
  }
  state.counters["inside"] = double(inside);
  state.SetItemsProcessed(state.iterations() * int64_t(q.queries.size()));
}
BENCHMARK(BM_PointInPolygon_1M_vs_2000Steps)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same million points through a prepared tester; building it is part of the time.
void BM_ContourHitTest_1M_vs_2000Steps(benchmark::State& state) {
  const InsideQueries& q = insideQueries();
  int64_t inside = 0;
  size_t filed = 0;
  for (auto _ : state) {
    const ContourHitTest tester(q.outline);
    inside = 0;
    for (const TQelPoint& p : q.queries) inside += tester.pointInPolygon(p);
    filed = tester.indexSize();
  }
  state.counters["inside"] = double(inside);  // must equal the list's count above
  state.counters["filed"] = double(filed);
  state.SetItemsProcessed(state.iterations() * int64_t(q.queries.size()));
}
BENCHMARK(BM_ContourHitTest_1M_vs_2000Steps)->Unit(benchmark::kMillisecond)->Iterations(3);

// Building the tester alone, for outlines of growing size: the index must stay n log n.
void BM_ContourHitTest_Build(benchmark::State& state) {
  auto comb = roundedComb(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ContourHitTest(*comb).indexSize());
  state.SetComplexityN(comb->Count());
}
BENCHMARK(BM_ContourHitTest_Build)->Range(64, 8192)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_SplitSelfIntersecting_5000Steps10Loops(benchmark::State& state) {
  auto make = [] {
    auto p = std::make_unique<TQelPolygon>(TQelPoint(0, 0));
    const auto add = [&](int32_t px, int32_t py) {
      p->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(px, py)));
    };
    for (int t = 0; t < 10; ++t) {
      const int32_t x = t * 4 * mm;
      add(x + mm, 0);
      add(x + mm, 5 * mm);
      add(x + 3 * mm, 7 * mm);
      add(x + mm, 7 * mm);
      add(x + 3 * mm, 5 * mm);  // crosses the step before the last: a loop
      add(x + 3 * mm, 0);
      add(x + 4 * mm, 0);
    }
    add(40 * mm, -5 * mm);
    const int filler = 5000 - 72;
    for (int k = 1; k <= filler; ++k) add(40 * mm - int32_t(int64_t(40) * mm * k / filler), -5 * mm - (k % 2) * 1000);
    add(0, 0);
    return p;
  };
  size_t loops = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto p = make();
    state.ResumeTiming();
    auto parts = p->SplitSelfIntersectingPolygon();
    loops = parts ? size_t(parts->Count()) : 0;
  }
  state.counters["loops"] = double(loops);
}
BENCHMARK(BM_SplitSelfIntersecting_5000Steps10Loops)->Unit(benchmark::kMillisecond);

}  // namespace
