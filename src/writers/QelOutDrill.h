#pragma once

// The geometry of drill and rout output that does not depend on the writer's state: the row of
// hits that drills one step of a slot on a drill layer.

#include "geometry/QelBase.h"         // TQelPoint is returned by value
#include "geometry/QelBasePolygon.h"  // TQelPolyStepType

#include <cstdint>
#include <vector>

// The hits that drill one step of a slot from `from` to `to` with a tool of diameter `diameter`:
// first the end, then three passes that fill the way at 80 % of the diameter, then half of it,
// then a quarter. An arc step (psCCWArc or psCWArc around `centre`) is stepped along the arc
// itself, across ±180° and for a full circle (to == from) all the way round; no hit lies beyond
// the step's end. A tool without size drills the end only.
std::vector<TQelPoint> drilledSlotStepHits(
    TQelPoint from, TQelPoint to, TQelPoint centre, TQelPolyStepType type, int32_t diameter);
