#pragma once

// How far copper keeps from a rout slot's cut: the clearance checks measure traces and regions
// with it.

#include "geometry/QelBase.h"

class TQelFeSlotItem;
class TQelPolygon;

// The gap between the slot tool's cut edge and a path (Closed: back to its start), arcs taken as
// chords within a micrometre; negative as far as the tool reaches over the path. OnPath receives
// the path's point nearest to the slot, OnSlot the slot's centre-line point nearest to it.
double SlotGapToPath(const TQelFeSlotItem& ASlot,
                     const TQelPolygon& APath,
                     bool Closed,
                     TQelPoint& OnPath,
                     TQelPoint& OnSlot);
