#pragma once

#include "geometry/QelBase.h"  // TQelPoint, TQelBox are held by value

#include <cstdint>
#include <vector>

class TQelListPolyStep;
namespace contour_detail {
struct HitStep;
}

// A contour frozen for many inside tests. TQelListPolyStep::PointInPolygon reads every step on
// every call; this copies the steps once into one array and files them by height, so a point
// costs a binary search and the steps whose height band holds it. The answers, the touch flag
// and the errors are those of the list's PointInPolygon for the contour as it was when this was
// built; later changes to the list are not seen: build a new one.
class ContourHitTest {
public:
  explicit ContourHitTest(const TQelListPolyStep& contour);
  ~ContourHitTest();
  ContourHitTest(ContourHitTest&&) noexcept;
  ContourHitTest& operator=(ContourHitTest&&) noexcept;

  bool pointInPolygon(TQelPoint P) const;
  // Touch as in TQelListPolyStep::PointInPolygon: on input whether a vertex hit counts as
  // inside, on output whether that happened.
  bool pointInPolygon(TQelPoint P, bool& Touch) const;

  // How many step references the height index holds (memory and tests).
  size_t indexSize() const noexcept { return fFiled.size(); }

private:
  size_t bandOf(int64_t y) const;  // y within fBandFloor.front() .. fBandFloor.back() - 1

  std::vector<contour_detail::HitStep> fSteps;
  TQelBox fBox;  // of the step ends
  // Band k covers the heights fBandFloor[k] .. fBandFloor[k + 1] - 1 and holds the steps
  // fFiled[fBandFirst[k]] .. fFiled[fBandFirst[k + 1] - 1], in list order.
  std::vector<int64_t> fBandFloor;
  std::vector<uint32_t> fBandFirst;
  std::vector<uint32_t> fFiled;
};
