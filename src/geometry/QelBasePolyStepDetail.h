#pragma once

// Helpers the contour units share; not part of the model's interface.

#include "geometry/QelBasePolygon.h"

#include <vector>

namespace contour_detail {

// The signed sweep of an arc in degrees (counter-clockwise positive), computed in double
// precision; 0 for a line and for an arc whose start equals its end.
double sweepDegrees(const TQelPolyStepItem& step, TQelPoint start);

// The chord points that flattening puts in front of an arc step (none for a line), then the
// step's end. length is the step's length from prev.
void appendFlattened(const TQelPolyStepItem& step, TQelPoint prev, double length, int NumbOfSegments,
                     int MinArcLength, std::vector<TQelPoint>& out);

// The vertices of the list as its flattened copy would hold them, without building the copy.
std::vector<TQelPoint> flattenedVertices(const TQelListPolyStep& list, int NumbOfSegments, int MinArcLength);

}  // namespace contour_detail
