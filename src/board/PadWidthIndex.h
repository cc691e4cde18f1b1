#pragma once

#include "geometry/QelBase.h"  // TQelPoint is held by value

#include <cstdint>
#include <vector>

class TQelLayerItem;

// The pads of one copper layer by X, for the widest pad at a plated hole: the same answer as the
// layer's MaxPadWidthAtPoint on a copy sorted by X, without the copy. The ring measure asks it for
// every plated hole of every copper layer; copying and sorting each layer of a large job for that
// cost more than the lookups themselves.
class PadWidthIndex {
public:
  // Reads the layer's pads where they are; each shape's width is taken once.
  explicit PadWidthIndex(const TQelLayerItem& layer);

  // The widest pad within 10 µm of the point in X and in Y whose narrowest width exceeds the
  // drill by more than 10 µm; QelMaxInt (2147483647) when no pad covers the point.
  int32_t MaxPadWidthAt(TQelPoint at, int32_t drill) const;

private:
  struct Pad {
    int32_t x;
    int32_t y;
    int32_t width;
  };
  std::vector<Pad> fPads;  // by x
};
