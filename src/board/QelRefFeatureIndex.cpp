#include "board/QelRefFeatureIndex.h"

#include "board/QelData.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {

// Two features are candidates when their locations are at most this far apart on either axis.
constexpr int32_t kColocated = 20000;

int64_t floorDiv(int64_t v, int64_t d) {
  return v >= 0 ? v / d : -((-v + d - 1) / d);
}

// Cells are kColocated wide, so a candidate lies in the 3 x 3 cells around the point; the row
// is the low half of the key so a column's three neighbouring rows are one key range.
int64_t cellKey(int64_t cx, int64_t cy) {
  return (cx << 32) + (cy + (int64_t(1) << 31));
}

}  // namespace

bool refCandidateStep(const TQelFeature& R,
                      TQelFeature* item,
                      TQelClassID cls,
                      int64_t refArea,
                      TQelFeature*& best,
                      double& bestDist) {
  if (item->ClassID() != cls) return false;
  if (!item->Location().Colocated(R.Location(), kColocated, kColocated)) return false;
  const double d = item->Location().DistanceBetween(R.Location());
  if (best) {
    const bool closer = d < bestDist;
    const bool betterArea =
        item->Location() == best->Location() && std::llabs(item->BoundBox.GetArea() - refArea) <
                                                    std::llabs(best->BoundBox.GetArea() - refArea);
    if (!closer && !betterArea) return false;
  }
  auto* rr = dynamic_cast<const TQelShRounded*>(R.Shape());
  auto* ir = dynamic_cast<TQelShRounded*>(item->Shape());
  if (rr && ir) ir->SetCut(rr->Cut());
  best = item;
  bestDist = d;
  return R.Shape() && item->Shape() && R.Shape()->SameProperties(*item->Shape());
}

RefFeatureListIndex::RefFeatureListIndex(const TQelListFeature& list) : fList(list) {
  const qsizetype n = list.Count();
  fEast.resize(size_t(n));
  std::vector<int32_t> west(static_cast<size_t>(n));
  fCells.reserve(size_t(n));
  for (qsizetype i = 0; i < n; ++i) {
    const TQelFeature* f = list.GetItem(i);
    fEast[size_t(i)] = f->BoundBox.E;
    west[size_t(i)] = f->BoundBox.W;
    fCells.emplace_back(
        cellKey(floorDiv(f->Location().X, kColocated), floorDiv(f->Location().Y, kColocated)), i);
  }
  std::sort(fCells.begin(), fCells.end());
  fWestMax.push_back(std::move(west));
  for (size_t len = 2; len <= size_t(n); len *= 2) {
    const std::vector<int32_t>& prev = fWestMax.back();
    std::vector<int32_t> level(size_t(n) - len + 1);
    for (size_t i = 0; i < level.size(); ++i) level[i] = std::max(prev[i], prev[i + len / 2]);
    fWestMax.push_back(std::move(level));
  }
}

int32_t RefFeatureListIndex::maxWest(qsizetype from, qsizetype to) const {
  const size_t len = size_t(to - from + 1);
  const int k = std::bit_width(len) - 1;
  return std::max(fWestMax[size_t(k)][size_t(from)],
                  fWestMax[size_t(k)][size_t(to) + 1 - (size_t(1) << k)]);
}

TQelFeature* RefFeatureListIndex::find(const TQelFeature& R) const {
  const qsizetype n = qsizetype(fEast.size());
  if (n == 0) return nullptr;
  // Where the list's own scan starts: a binary search for an east edge within the width of R's
  // west edge (the start of the list when none), then back over the boxes ending at or east of
  // R's west edge.
  const int32_t w = R.BoundBox.GetWidth();
  qsizetype start = fList.BinarySearchByBoundboxE(R.BoundBox.W, w);
  if (start < 0) start = 0;
  if (start > 0 && fEast[size_t(start)] >= R.BoundBox.W) {
    const qsizetype first =
        std::lower_bound(fEast.begin(), fEast.end(), R.BoundBox.W) - fEast.begin();
    start = std::max<qsizetype>(0, first - 1);
  }
  // The scan ends at the first box whose west edge lies more than ten widths east of R.
  const int64_t limit = int64_t(R.BoundBox.E) + 10 * int64_t(w);
  std::vector<qsizetype> candidates;
  const int64_t cx = floorDiv(R.Location().X, kColocated);
  const int64_t cy = floorDiv(R.Location().Y, kColocated);
  for (int64_t x = cx - 1; x <= cx + 1; ++x) {
    auto from = std::lower_bound(fCells.begin(), fCells.end(),
                                 std::make_pair(cellKey(x, cy - 1), qsizetype(-1)));
    for (auto it = from; it != fCells.end() && it->first <= cellKey(x, cy + 1); ++it)
      if (it->second >= start) candidates.push_back(it->second);
  }
  std::sort(candidates.begin(), candidates.end());
  TQelFeature* best = nullptr;
  double bestDist = 0;
  const TQelClassID cls = R.ClassID();
  const int64_t refArea = R.BoundBox.GetArea();
  for (const qsizetype k : candidates) {
    if (int64_t(maxWest(start, k)) > limit) break;
    if (refCandidateStep(R, fList.GetItem(k), cls, refArea, best, bestDist)) break;
  }
  return best;
}

RefFeatureIndex::RefFeatureIndex(const TQelListSet& sets) {
  for (qsizetype i = 0; i < sets.Count(); ++i)
    if (sets.GetItem(i)->FColor == 0) fLists.emplace_back(sets.GetItem(i)->FFeatures);
}

TQelFeature* RefFeatureIndex::find(const TQelFeature& R) const {
  for (const RefFeatureListIndex& list : fLists)
    if (TQelFeature* f = list.find(R)) return f;
  return nullptr;
}
