#include "geometry/ContourHitTest.h"

#include "geometry/QelBasePolyHitDetail.h"
#include "geometry/QelBasePolygon.h"

#include <algorithm>
#include <climits>

using namespace contour_detail;

namespace {

// References the height index may hold per step before neighbouring bands are merged: a comb of
// long teeth would otherwise file every tooth in every band.
constexpr size_t kFiledPerStep = 32;

}  // namespace

ContourHitTest::ContourHitTest(const TQelListPolyStep& contour) {
  if (contour.Count() <= 2) return;  // never inside, as for the list
  fSteps = hitSteps(contour);
  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  std::vector<int64_t> cuts;
  cuts.reserve(2 * fSteps.size());
  for (const HitStep& s : fSteps) {
    minX = std::min(minX, s.end.X), maxX = std::max(maxX, s.end.X);
    minY = std::min(minY, s.end.Y), maxY = std::max(maxY, s.end.Y);
    cuts.push_back(bandLow(s.start, s.end));
    cuts.push_back(bandHigh(s.start, s.end) + 1);
  }
  fBox = {minX, minY, maxX, maxY};
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

  // Between two neighbouring cuts every height meets the same steps. Every stride-th cut is kept
  // (the first and the last always), the stride doubling until the index fits its budget.
  const size_t budget = std::min<size_t>(kFiledPerStep * fSteps.size() + 1024, UINT32_MAX);
  for (size_t stride = 1;; stride *= 2) {
    fBandFloor.clear();
    for (size_t i = 0; i + 1 < cuts.size(); i += stride) fBandFloor.push_back(cuts[i]);
    fBandFloor.push_back(cuts.back());
    size_t filed = 0;
    for (const HitStep& s : fSteps)
      filed += bandOf(bandHigh(s.start, s.end)) - bandOf(bandLow(s.start, s.end)) + 1;
    if (filed <= budget || fBandFloor.size() <= 2) break;
  }

  const size_t bands = fBandFloor.size() - 1;
  std::vector<uint32_t> perBand(bands, 0);
  for (const HitStep& s : fSteps) {
    const size_t last = bandOf(bandHigh(s.start, s.end));
    for (size_t k = bandOf(bandLow(s.start, s.end)); k <= last; ++k) ++perBand[k];
  }
  fBandFirst.assign(bands + 1, 0);
  for (size_t k = 0; k < bands; ++k) fBandFirst[k + 1] = fBandFirst[k] + perBand[k];
  fFiled.resize(fBandFirst[bands]);
  std::vector<uint32_t> next(fBandFirst.begin(), fBandFirst.end() - 1);
  for (uint32_t i = 0; i < fSteps.size(); ++i) {
    const size_t last = bandOf(bandHigh(fSteps[i].start, fSteps[i].end));
    for (size_t k = bandOf(bandLow(fSteps[i].start, fSteps[i].end)); k <= last; ++k)
      fFiled[next[k]++] = i;
  }
}

size_t ContourHitTest::bandOf(int64_t y) const {
  return size_t(std::upper_bound(fBandFloor.begin(), fBandFloor.end(), y) - fBandFloor.begin()) - 1;
}

ContourHitTest::~ContourHitTest() = default;
ContourHitTest::ContourHitTest(ContourHitTest&&) noexcept = default;
ContourHitTest& ContourHitTest::operator=(ContourHitTest&&) noexcept = default;

bool ContourHitTest::pointInPolygon(TQelPoint P) const {
  bool touch = false;
  return pointInPolygon(P, touch);
}

bool ContourHitTest::pointInPolygon(TQelPoint P, bool& Touch) const {
  const bool TouchWanted = Touch;
  Touch = false;
  if (fSteps.empty()) return false;
  WestRayPass pass;
  pass.P = P;
  pass.touchWanted = TouchWanted;
  // The band's steps are those the list's sweep would look at, and more; visit passes over the
  // extra ones as the sweep does, and in list order, so even a step that raises does so first.
  if (P.Y >= fBandFloor.front() && P.Y < fBandFloor.back()) {
    const size_t k = bandOf(P.Y);
    for (uint32_t j = fBandFirst[k]; j < fBandFirst[k + 1]; ++j) {
      const HitStep& s = fSteps[fFiled[j]];
      pass.visit(s.start, s);
    }
  }
  return decideInside(pass, fBox, Touch,
                      [this]() -> const std::vector<HitStep>& { return fSteps; });
}
