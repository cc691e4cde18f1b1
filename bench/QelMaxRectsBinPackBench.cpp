// The board packer's speed: the greedy stage over many boxes and the order search's attempts
// per second, in a 500 x 600 mm bin.

#include "panel/QelMaxRectsBinPack.h"

#include <benchmark/benchmark.h>
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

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
// Occupancy against the published maximal-rectangles heuristics, written here from their
// description: each step scores every remaining box in every free rectangle (unturned first) and
// places the best one (global best fit); free rectangles that the box overlaps are split in four
// and contained ones dropped.
namespace reference {

enum class Rule { ShortSide, BottomLeft, ContactPoint };

struct Rect {
  int64_t x, y, w, h;
};

int64_t common(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  return (a1 < b0 || b1 < a0) ? 0 : std::min(a1, b1) - std::max(a0, b0);
}

double pack(const std::vector<std::pair<int64_t, int64_t>>& boxes, int64_t W, int64_t H, Rule rule) {
  std::vector<Rect> freeRects{{0, 0, W, H}}, used;
  std::vector<std::pair<int64_t, int64_t>> rest = boxes;
  double area = 0;
  while (!rest.empty()) {
    int64_t best1 = INT64_MAX, best2 = INT64_MAX;
    size_t bestIndex = rest.size();
    Rect bestRect{};
    for (size_t k = 0; k < rest.size(); ++k) {
      for (const Rect& f : freeRects) {
        for (int turn = 0; turn < 2; ++turn) {
          const int64_t w = turn ? rest[k].second : rest[k].first, h = turn ? rest[k].first : rest[k].second;
          if (w > f.w || h > f.h) continue;
          int64_t s1 = 0, s2 = 0;
          if (rule == Rule::ShortSide) {
            s1 = std::min(f.w - w, f.h - h), s2 = std::max(f.w - w, f.h - h);
          } else if (rule == Rule::BottomLeft) {
            s1 = f.y + h, s2 = f.x;
          } else {
            int64_t c = 0;
            if (f.x == 0 || f.x + w == W) c += h;
            if (f.y == 0 || f.y + h == H) c += w;
            for (const Rect& u : used) {
              if (u.x == f.x + w || u.x + u.w == f.x) c += common(u.y, u.y + u.h, f.y, f.y + h);
              if (u.y == f.y + h || u.y + u.h == f.y) c += common(u.x, u.x + u.w, f.x, f.x + w);
            }
            s1 = -c;
          }
          if (s1 < best1 || (s1 == best1 && s2 < best2)) best1 = s1, best2 = s2, bestIndex = k, bestRect = {f.x, f.y, w, h};
        }
      }
    }
    if (bestIndex == rest.size()) break;
    const Rect u = bestRect;
    std::vector<Rect> next;
    for (const Rect& f : freeRects) {
      if (u.x >= f.x + f.w || u.x + u.w <= f.x || u.y >= f.y + f.h || u.y + u.h <= f.y) {
        next.push_back(f);
        continue;
      }
      if (u.x > f.x) next.push_back({f.x, f.y, u.x - f.x, f.h});
      if (u.x + u.w < f.x + f.w) next.push_back({u.x + u.w, f.y, f.x + f.w - u.x - u.w, f.h});
      if (u.y > f.y) next.push_back({f.x, f.y, f.w, u.y - f.y});
      if (u.y + u.h < f.y + f.h) next.push_back({f.x, u.y + u.h, f.w, f.y + f.h - u.y - u.h});
    }
    freeRects.clear();
    for (size_t i = 0; i < next.size(); ++i) {
      bool contained = false;
      for (size_t j = 0; j < next.size() && !contained; ++j) {
        const Rect &a = next[i], &b = next[j];
        contained = i != j && a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h &&
                    (a.x != b.x || a.y != b.y || a.w != b.w || a.h != b.h || j < i);
      }
      if (!contained) freeRects.push_back(next[i]);
    }
    used.push_back(u);
    area += double(u.w) * double(u.h);
    rest.erase(rest.begin() + ptrdiff_t(bestIndex));
  }
  return area / (double(W) * double(H));
}

}  // namespace reference

// A hundred box sets of 20 to 200 boxes, 50 % to 150 % of the set's mean side, each above the
// bin's area (redrawn larger until it is), so every packer fills what it can and ours stops after
// its greedy stage. Mean occupancy in per cent: ours, the maximal-rectangles heuristics with global
// best fit, and the skyline packer of stb_rect_pack (bottom-left and best-fit; it does not turn
// boxes, so each box is laid with its longer side along x, as its users do).
std::vector<std::vector<std::pair<int64_t, int64_t>>> occupancySets(int count) {
  std::mt19937 rng(11);
  std::vector<std::vector<std::pair<int64_t, int64_t>>> sets;
  for (int s = 0; s < count; ++s) {
    const int n = std::uniform_int_distribution<int>(20, 200)(rng);
    double scale = 1.2;
    std::vector<std::pair<int64_t, int64_t>> set;
    for (double area = 0; area <= 500.0 * 600.0; scale *= 1.05) {
      const double side = std::sqrt(scale * 500.0 * 600.0 / n);
      std::uniform_real_distribution<double> d(0.5 * side, 1.5 * side);
      set.clear();
      area = 0;
      for (int i = 0; i < n; ++i) {
        const double w = d(rng), h = d(rng);
        set.emplace_back(int64_t(w * kMm), int64_t(h * kMm));
        area += w * h;
      }
    }
    sets.push_back(std::move(set));
  }
  return sets;
}

double skyline(const std::vector<std::pair<int64_t, int64_t>>& set, int heuristic) {
  constexpr int64_t kUnit = kMm / 100;  // 10 um: the skyline keeps one node per unit of width
  const int w = int(kBinW / kUnit), h = int(kBinH / kUnit);
  std::vector<stbrp_node> nodes(size_t(w) + 1);
  stbrp_context context;
  stbrp_init_target(&context, w, h, nodes.data(), int(nodes.size()));
  stbrp_setup_heuristic(&context, heuristic);
  std::vector<stbrp_rect> rects;
  for (const auto& [a, b] : set) {
    stbrp_rect r{};
    r.id = int(rects.size());
    r.w = int((std::max(a, b) + kUnit - 1) / kUnit);
    r.h = int((std::min(a, b) + kUnit - 1) / kUnit);
    rects.push_back(r);
  }
  stbrp_pack_rects(&context, rects.data(), int(rects.size()));
  double area = 0;
  for (const stbrp_rect& r : rects)
    if (r.was_packed) area += double(set[size_t(r.id)].first) * double(set[size_t(r.id)].second);
  return area / (double(kBinW) * kBinH);
}

void BM_OccupancyAgainstReference(benchmark::State& state) {
  const auto sets = occupancySets(int(state.range(0)));
  double ours = 0, shortSide = 0, bottomLeft = 0, contact = 0, skyBL = 0, skyBF = 0;
  int counted = 0;
  for (auto _ : state) {
    for (const auto& set : sets) {
      TQelListBox input;
      for (const auto& [w, h] : set) input.Add(TQelBox(0, 0, int32_t(w), int32_t(h)));
      TQelMaxRectsBinPack p(kBinW, kBinH);
      TQelBinPackControl t;
      p.BinPack(input, t);  // overfull: returns after the greedy stage
      ours += p.UsedRects().Area() / (double(kBinW) * kBinH);
      shortSide += reference::pack(set, kBinW, kBinH, reference::Rule::ShortSide);
      bottomLeft += reference::pack(set, kBinW, kBinH, reference::Rule::BottomLeft);
      contact += reference::pack(set, kBinW, kBinH, reference::Rule::ContactPoint);
      skyBL += skyline(set, STBRP_HEURISTIC_Skyline_BL_sortHeight);
      skyBF += skyline(set, STBRP_HEURISTIC_Skyline_BF_sortHeight);
      ++counted;
    }
  }
  state.counters["sets"] = counted;
  state.counters["ours_pct"] = 100 * ours / counted;
  state.counters["bssf_pct"] = 100 * shortSide / counted;
  state.counters["bl_pct"] = 100 * bottomLeft / counted;
  state.counters["cp_pct"] = 100 * contact / counted;
  state.counters["sky_bl_pct"] = 100 * skyBL / counted;
  state.counters["sky_bf_pct"] = 100 * skyBF / counted;
}
BENCHMARK(BM_OccupancyAgainstReference)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace
