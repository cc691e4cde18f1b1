// The board packer's speed: the greedy stage over many boxes and the order search's attempts
// per second, in a 500 x 600 mm bin.

#include "panel/QelMaxRectsBinPack.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace {

constexpr int32_t kMm = 1000000;
constexpr int32_t kBinW = 500 * kMm, kBinH = 600 * kMm;

// Boxes of lo..hi mm a side whose total area just exceeds the bin, so the run is the greedy
// stage alone and it places boxes until the bin is full.
TQelListBox overfull(int count) {
  std::mt19937 rng(7);
  const double side = std::sqrt(1.05 * 500.0 * 600.0 / count);
  std::uniform_real_distribution<double> d(0.6 * side, 1.4 * side);
  TQelListBox l;
  double area = 0;
  while (l.Count() < count || area <= 500.0 * 600.0) {
    const double w = d(rng), h = d(rng);
    l.Add(TQelBox(0, 0, int32_t(w * kMm), int32_t(h * kMm)));
    area += w * h;
  }
  return l;
}

void BM_GreedyStage(benchmark::State& state) {
  const TQelListBox boxes = overfull(int(state.range(0)));
  for (auto _ : state) {
    TQelMaxRectsBinPack p(kBinW, kBinH);
    TQelBinPackControl t;
    TQelListBox input = boxes;
    p.BinPack(input, t);
    if (!t.Interrupt) state.SkipWithError("the set fits: a search would follow");
    benchmark::DoNotOptimize(p.UsedRects().Count());
  }
  state.counters["boxes"] = double(boxes.Count());
}
BENCHMARK(BM_GreedyStage)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// Twelve boxes of about 150 mm a side (95 % of the bin's area, but only nine fit): the search runs for a fixed time; attempts per second.
void BM_SearchAttempts(benchmark::State& state) {
  TQelListBox boxes;
  for (int i = 0; i < 12; ++i) boxes.Add(TQelBox(0, 0, (147 + i) * kMm, (147 + i) * kMm + i * kMm / 2));
  double attempts = 0, seconds = 0;
  for (auto _ : state) {
    TQelMaxRectsBinPack p(kBinW, kBinH);
    TQelBinPackControl t;
    TQelListBox input = boxes;
    const auto start = std::chrono::steady_clock::now();
    std::thread worker([&] { p.BinPack(input, t); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.RequestStop();
    worker.join();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    attempts += t.Iterations;
    if (t.Iterations <= 6) state.SkipWithError("the greedy stage placed everything: no search");
  }
  state.counters["attempts_per_s"] = attempts / seconds;
}
BENCHMARK(BM_SearchAttempts)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
