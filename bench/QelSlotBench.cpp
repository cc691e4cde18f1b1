// The worst case of building an inner contour: a cut-out whose inward offset never becomes
// usable is offset and checked again in 5 um steps until the router would overlap the outline
// by an eighth of its width (60 rounds for a 2.4 mm router), each round with a full validity
// check. Target: at most 2 s for a contour of about 500 steps.

#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int32_t mm = 1000000;

// Two 20 mm squares joined by a 1 mm neck, counter-clockwise, every side cut into pieces of
// about 0.35 mm with every other vertex pushed 30 um outwards so that the clean-up keeps them.
// A 2.4 mm router cannot pass the neck: every inward offset turns it inside out.
std::vector<TQelPoint> dumbbell(int piecesPer20mm) {
  const int32_t neck = mm;
  const std::vector<TQelPoint> corners = {{0, 0},
                                          {20 * mm, 0},
                                          {20 * mm, 10 * mm - neck / 2},
                                          {30 * mm, 10 * mm - neck / 2},
                                          {30 * mm, 0},
                                          {50 * mm, 0},
                                          {50 * mm, 20 * mm},
                                          {30 * mm, 20 * mm},
                                          {30 * mm, 10 * mm + neck / 2},
                                          {20 * mm, 10 * mm + neck / 2},
                                          {20 * mm, 20 * mm},
                                          {0, 20 * mm}};
  std::vector<TQelPoint> points;
  for (size_t k = 0; k < corners.size(); ++k) {
    const TQelPoint a = corners[k], b = corners[(k + 1) % corners.size()];
    const double length = a.DistanceBetween(b);
    const int n = std::max(1, int(piecesPer20mm * length / (20.0 * mm)));
    for (int i = 0; i < n; ++i) {
      const double t = double(i) / n;
      double x = a.X + (b.X - a.X) * t, y = a.Y + (b.Y - a.Y) * t;
      if (i % 2) {
        x += (b.Y - a.Y) / length * 30000;
        y -= (b.X - a.X) / length * 30000;
      }
      points.push_back(TQelPoint::CreateFloat(x, y));
    }
  }
  return points;
}

void BM_QelFeSlotItem_InnerRetries(benchmark::State& state) {
  TQelShBasic aperture(200000, ShRound, 0);
  aperture.SetTag(80);  // rout code of an inner contour
  const std::vector<TQelPoint> points = dumbbell(int(state.range(0)));
  TQelList run;
  for (size_t i = 0; i < points.size(); ++i)
    run.Add(std::make_unique<TQelFeLine>(points[i], points[(i + 1) % points.size()], &aperture));
  run.GetItem(0)->SetTag(int32_t(run.Count() - 1));
  for (auto _ : state) {
    TQelShDrillTool tool(2400000, false);
    TQelFeSlotItem inner(run, 0, &tool, nullptr);
    benchmark::DoNotOptimize(inner.Segments().Count());
  }
  state.counters["steps"] = double(points.size());
}
// 58 pieces per 20 mm give 514 steps. Coarser cuttings of the same outline are no measure of
// the worst case: some of their offsets pass the check early.
BENCHMARK(BM_QelFeSlotItem_InnerRetries)->Arg(58)->Unit(benchmark::kMillisecond);

}  // namespace
