#pragma once

// Boxes in failure messages as their edges, west, south, east, north. TQelBox lives in the global
// namespace, where the test framework looks for its printer.

#include "geometry/QelBase.h"

#include <ostream>

inline void PrintTo(const TQelBox& b, std::ostream* os) {
  *os << "(" << b.W << ", " << b.S << ", " << b.E << ", " << b.N << ")";
}
