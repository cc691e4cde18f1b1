// Building features in bulk: a board holds millions of pads and lines, and a million pads must fit
// well under 300 MB. Reports the time per feature and the memory each takes, both as sizeof and as
// the growth of the resident set while the features live.

#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kFeatures = 1000000;

// The resident set in bytes, from the kernel's page count.
double residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

template <class MakeOne>
void buildFeatures(benchmark::State& state, MakeOne makeOne, double sizeOfOne) {
  double rssPerFeature = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<TQelFeature>> features;  // the owning list of a set, in short
    features.reserve(kFeatures);
    const double before = residentBytes();
    state.ResumeTiming();
    for (int i = 0; i < kFeatures; ++i) features.push_back(makeOne(i));
    state.PauseTiming();
    // The list's own pointers count too: they are part of what a feature costs on a board.
    rssPerFeature = (residentBytes() - before) / kFeatures;
    benchmark::DoNotOptimize(features.data());
    features.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFeatures);
  state.counters["sizeof_bytes"] = sizeOfOne;
  state.counters["rss_bytes_per_feature"] = rssPerFeature;  // also megabytes per million
}

void BM_QelFeature_BuildPads(benchmark::State& state) {
  TQelShBasic round(250000, ShRound, 0);
  buildFeatures(
      state,
      [&](int i) {
        return std::make_unique<TQelFePadItem>(TQelPoint((i % 1000) * 500000, (i / 1000) * 500000),
                                               &round);
      },
      sizeof(TQelFePadItem));
}
BENCHMARK(BM_QelFeature_BuildPads)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QelFeature_BuildLines(benchmark::State& state) {
  TQelShBasic brush(150000, ShRound, 0);
  buildFeatures(
      state,
      [&](int i) {
        const TQelPoint start((i % 1000) * 500000, (i / 1000) * 500000);
        return std::make_unique<TQelFeLine>(start, TQelPoint(start.X + 400000, start.Y + 100000),
                                            &brush);
      },
      sizeof(TQelFeLine));
}
BENCHMARK(BM_QelFeature_BuildLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// Transforming a board: every feature turned by a quarter, exactly.
void BM_QelFeature_Rotate90Lines(benchmark::State& state) {
  TQelShBasic brush(150000, ShRound, 0);
  std::vector<std::unique_ptr<TQelFeLine>> lines;
  lines.reserve(kFeatures);
  for (int i = 0; i < kFeatures; ++i) {
    const TQelPoint start((i % 1000) * 500000, (i / 1000) * 500000);
    lines.push_back(
        std::make_unique<TQelFeLine>(start, TQelPoint(start.X + 400000, start.Y), &brush));
  }
  for (auto _ : state)
    for (auto& line : lines) line->Rotate90(true);
  state.SetItemsProcessed(state.iterations() * kFeatures);
}
BENCHMARK(BM_QelFeature_Rotate90Lines)->Unit(benchmark::kMillisecond);

}  // namespace
