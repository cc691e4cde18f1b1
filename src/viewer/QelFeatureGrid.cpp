#include "viewer/QelFeatureGrid.h"

#include "board/QelData.h"
#include "board/QelFeature.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// About this many features a cell: fewer cells cost less to build, more test fewer boxes.
constexpr int64_t kFeaturesPerCell = 4;
constexpr int64_t kMaxCells = int64_t(1) << 22;
// A feature spanning more cells than this either way is offered to every query instead.
constexpr int64_t kApartCells = 4;
// Features whose extents choose the cell size.
constexpr size_t kExtentSamples = 4096;

const TQelBox& boxOf(const TQelObject* AItem) {
  return static_cast<const TQelItem*>(AItem)->BoundBox;
}

}  // namespace

FeatureGrid::FeatureGrid(const TQelListFeature& AList)
    : fCount(AList.Count()), fDigest(digest(AList)) {
  const qsizetype n = fCount;
  int64_t w = INT64_MAX, s = INT64_MAX, e = INT64_MIN, north = INT64_MIN;
  for (qsizetype i = 0; i < n; ++i) {
    const TQelBox& b = boxOf(AList.Items(i));
    if (b.W > b.E || b.S > b.N) continue;
    w = std::min<int64_t>(w, b.W);
    s = std::min<int64_t>(s, b.S);
    e = std::max<int64_t>(e, b.W);
    north = std::max<int64_t>(north, b.S);
  }
  if (w > e) {  // no box the cells could hold
    for (qsizetype i = 0; i < n; ++i) fApart.push_back(uint32_t(i));
    fCellStart.assign(1, 0);
    return;
  }
  // Cells no smaller than most features (judged on a sample), or crowded pads would all be set
  // apart; else square-ish, about kFeaturesPerCell features each.
  std::vector<int64_t> extents;
  const qsizetype stride = std::max<qsizetype>(1, n / qsizetype(kExtentSamples));
  for (qsizetype i = 0; i < n; i += stride) {
    const TQelBox& b = boxOf(AList.Items(i));
    if (b.W <= b.E && b.S <= b.N)
      extents.push_back(std::max(int64_t(b.E) - b.W, int64_t(b.N) - b.S));
  }
  const auto typical = extents.begin() + std::ptrdiff_t(extents.size() * 9 / 10);
  std::nth_element(extents.begin(), typical, extents.end());
  const double spanX = double(e - w) + 1, spanY = double(north - s) + 1;
  const double cells = double(std::clamp<int64_t>(n / kFeaturesPerCell, 1, kMaxCells));
  const double side = std::max({1.0, std::sqrt(spanX * spanY / cells),
                                typical == extents.end() ? 0.0 : double(*typical)});
  fNx = int(std::clamp(std::ceil(spanX / side), 1.0, double(kMaxCells)));
  fNy = int(std::clamp(std::ceil(spanY / side), 1.0, double(kMaxCells / fNx)));
  fCellW = std::max<int64_t>(1, int64_t(std::ceil(spanX / fNx)));
  fCellH = std::max<int64_t>(1, int64_t(std::ceil(spanY / fNy)));
  fOriginX = w;
  fOriginY = s;
  // The cell of a feature, or -1 for one kept apart; counted, then placed in list order.
  auto cellOf = [&](const TQelBox& b) -> int64_t {
    if (b.W > b.E || b.S > b.N || int64_t(b.E) - b.W > kApartCells * fCellW ||
        int64_t(b.N) - b.S > kApartCells * fCellH)
      return -1;
    return (b.S - fOriginY) / fCellH * fNx + (b.W - fOriginX) / fCellW;
  };
  fCellStart.assign(size_t(fNx) * fNy + 1, 0);
  for (qsizetype i = 0; i < n; ++i) {
    const TQelBox& b = boxOf(AList.Items(i));
    const int64_t c = cellOf(b);
    if (c < 0) {
      fApart.push_back(uint32_t(i));
      continue;
    }
    fReachW = std::max<int64_t>(fReachW, int64_t(b.E) - b.W);
    fReachH = std::max<int64_t>(fReachH, int64_t(b.N) - b.S);
    ++fCellStart[size_t(c) + 1];
  }
  for (size_t c = 1; c < fCellStart.size(); ++c) fCellStart[c] += fCellStart[c - 1];
  fCellItems.resize(fCellStart.back());
  std::vector<uint32_t> fill(fCellStart.begin(), fCellStart.end() - 1);
  for (qsizetype i = 0; i < n; ++i)  // ascending, so each cell's indexes are too
    if (const int64_t c = cellOf(boxOf(AList.Items(i))); c >= 0)
      fCellItems[fill[size_t(c)]++] = uint32_t(i);
}

uint64_t FeatureGrid::digest(const TQelListFeature& AList) {
  // Each box's edges mixed into a running value (splitmix64's finaliser), so that a moved,
  // swapped or resized box changes it. Four values, each over every fourth box, folded at the
  // end: one chain of multiplications would wait on itself, four keep the processor busy while
  // the boxes are fetched.
  auto mix = [](uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  };
  auto edges = [](const TQelBox& b, uint64_t h) {
    return (h ^ (uint64_t(uint32_t(b.W)) << 32 | uint32_t(b.S))) +
           (uint64_t(uint32_t(b.E)) << 32 | uint32_t(b.N)) * 0x9E3779B97F4A7C15u;
  };
  uint64_t h[4] = {0x9E3779B97F4A7C15u, 0x3C6EF372FE94F82Au, 0xDAA66D2C7DDF743Fu,
                   0x78DDE6E5FD29F054u};
  const qsizetype n = AList.Count();
  qsizetype i = 0;
  for (; i + 4 <= n; i += 4)
    for (int k = 0; k < 4; ++k) h[k] = mix(edges(boxOf(AList.Items(i + k)), h[k]));
  for (; i < n; ++i) h[0] = mix(edges(boxOf(AList.Items(i)), h[0]));
  return mix(mix(mix(h[0] ^ h[1]) ^ h[2]) ^ h[3]);
}

bool FeatureGrid::matches(const TQelListFeature& AList) const {
  return AList.Count() == fCount && digest(AList) == fDigest;
}

void FeatureGrid::candidates(const TQelListFeature& AList,
                             const TQelBox& ABox,
                             std::vector<uint64_t>& AMarks,
                             std::vector<uint32_t>& AResult) const {
  AResult.clear();
  const size_t n = size_t(fCount);
  // A feature in the cells meets the box only if its corner lies within the box grown south-west
  // by the largest extent the cells hold.
  int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
  if (fNx > 0 && ABox.W <= ABox.E && ABox.S <= ABox.N) {
    x0 = std::max<int64_t>(0, (ABox.W - fReachW - fOriginX) / fCellW - 1);
    x1 = std::min<int64_t>(fNx - 1, (ABox.E - fOriginX) / fCellW + 1);
    y0 = std::max<int64_t>(0, (ABox.S - fReachH - fOriginY) / fCellH - 1);
    y1 = std::min<int64_t>(fNy - 1, (ABox.N - fOriginY) / fCellH + 1);
  }
  const int64_t cellsHit = x1 >= x0 && y1 >= y0 ? (x1 - x0 + 1) * (y1 - y0 + 1) : 0;
  auto meets = [&](const TQelBox& b) {
    return !(ABox.E < b.W || b.E < ABox.W || ABox.N < b.S || b.N < ABox.S);
  };
  // Most of the grid asked for: every box tested in order is cheaper than marking.
  if (cellsHit * 2 > int64_t(fNx) * fNy) {
    for (size_t i = 0; i < n; ++i)
      if (const TQelBox& b = boxOf(AList.Items(qsizetype(i))); meets(b) || b.W > b.E || b.S > b.N)
        AResult.push_back(uint32_t(i));
    return;
  }
  AMarks.assign((n + 63) / 64, 0);
  for (uint32_t i : fApart) AMarks[i / 64] |= uint64_t(1) << (i % 64);
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t c = y * fNx + x0, end = y * fNx + x1; c <= end; ++c)
      for (uint32_t k = fCellStart[size_t(c)]; k < fCellStart[size_t(c) + 1]; ++k) {
        const uint32_t i = fCellItems[k];
        if (meets(boxOf(AList.Items(i)))) AMarks[i / 64] |= uint64_t(1) << (i % 64);
      }
  for (size_t word = 0; word < AMarks.size(); ++word)
    for (uint64_t bits = AMarks[word]; bits; bits &= bits - 1)
      AResult.push_back(uint32_t(word * 64 + size_t(std::countr_zero(bits))));
}

const FeatureGrid* FeatureGridCache::grid(const TQelListFeature& AList,
                                          uint64_t ADraw,
                                          bool ADeferCheck) {
  if (AList.Count() < kMinFeatures) return nullptr;
  std::lock_guard lock(fMutex);
  Entry& e = fEntries[&AList];
  if (ADraw != 0 && e.checked == ADraw && e.grid) return e.grid.get();
  if (e.grid && ADraw != 0 && ADeferCheck && AList.Count() >= kDeferredCheck) {
    fWaiting.push_back(&AList);
  } else if (!e.grid || !e.grid->matches(AList)) {
    e.grid = std::make_unique<FeatureGrid>(AList);
  }
  e.checked = ADraw;
  e.wrong = false;
  return e.grid.get();
}

void FeatureGridCache::runChecks() {
  for (;;) {
    const TQelListFeature* list = nullptr;
    const FeatureGrid* grid = nullptr;
    {
      std::lock_guard lock(fMutex);
      if (fWaiting.empty()) return;
      list = fWaiting.back();
      fWaiting.pop_back();
      grid = fEntries.at(list).grid.get();
    }
    // The lists and grids stay as they are until the draw has settled.
    const bool wrong = !grid->matches(*list);
    std::lock_guard lock(fMutex);
    fEntries.at(list).wrong = wrong;
  }
}

bool FeatureGridCache::settled(uint64_t ADraw) {
  runChecks();
  std::lock_guard lock(fMutex);
  bool right = true;
  for (auto& [list, e] : fEntries) {
    if (!e.wrong) continue;
    e.grid.reset();
    e.wrong = false;
    if (e.checked == ADraw) right = false;
    e.checked = 0;
  }
  return right;
}

void FeatureGridCache::abandonChecks() {
  std::lock_guard lock(fMutex);
  fWaiting.clear();
}

void FeatureGridCache::dropUnusedBefore(uint64_t ADraw) {
  std::lock_guard lock(fMutex);
  std::erase_if(fEntries, [&](const auto& e) { return e.second.checked < ADraw; });
}
