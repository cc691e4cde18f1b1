#pragma once

// Finding the reference feature of each opening when the area of a whole layer is changed. The
// lists' own lookup scans every reference from a box-sorted position, which is quadratic on a
// dense board; this index answers the same question from a location grid and a range-maximum
// table built once per call, visiting the same candidates in the same order, so the feature
// found (and the corner cuts the lookup copies on the way) stay identical.

#include "geometry/QelBase.h"

#include <cstdint>
#include <vector>

class TQelFeature;
class TQelListFeature;
class TQelListSet;

// One candidate step of the reference lookup: takes item as the new best when it is of R's class,
// lies within 20 µm of R and is closer (or as close with a more similar area); a rounded best
// takes R's corner cut. True when the search may stop (same aperture properties).
bool refCandidateStep(const TQelFeature& R,
                      TQelFeature* item,
                      TQelClassID cls,
                      int64_t refArea,
                      TQelFeature*& best,
                      double& bestDist);

// Over one feature list sorted by the east edge of the bound boxes (SortByEBoundBox); the list
// must not change while the index is used.
class RefFeatureListIndex {
public:
  explicit RefFeatureListIndex(const TQelListFeature& list);
  // The same as list.GetFeatureByRefFeature(R).
  TQelFeature* find(const TQelFeature& R) const;

private:
  int32_t maxWest(qsizetype from, qsizetype to) const;  // inclusive range

  const TQelListFeature& fList;
  std::vector<int32_t> fEast;                         // per position, ascending
  std::vector<std::vector<int32_t>> fWestMax;         // sparse table: level k covers 2^k positions
  std::vector<std::pair<int64_t, qsizetype>> fCells;  // (grid cell, position), sorted
};

// Over the sets of a layer, as TQelListSet::GetFeatureByRefFeature: the first set of colour 0
// that has a match.
class RefFeatureIndex {
public:
  explicit RefFeatureIndex(const TQelListSet& sets);
  TQelFeature* find(const TQelFeature& R) const;

private:
  std::vector<RefFeatureListIndex> fLists;
};
