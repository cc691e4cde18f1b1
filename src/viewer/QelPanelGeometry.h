#pragma once

// The geometry of placed instances that the panel drawing asks of the panel engine, in one
// place. Rotation offset, embedded areas, tab holes and their copper conflicts are the engine's
// members on the panel classes. The placed location and boxes are computed here along the chain
// of instances being drawn (a step point p lands at rot(p) + location, plus the location of the
// instance that shows a nested panel, ParentLocation): the engine's absolute values are taken
// from the panel's box corner instead, which the drawing's mapping already holds.

#include "geometry/QelBase.h"

#include <cstdint>
#include <vector>

class TQelInstanceItem;
class TQelStepContainer;

namespace viewerpanel {

TQelPoint AbsoluteLocation(const TQelInstanceItem& I, TQelPoint ParentLocation);
// The step's bound box (AbsoluteBoundBox) or route box (AbsoluteRouteBox), turned and placed.
TQelBox AbsoluteBoundBox(const TQelInstanceItem& I, TQelPoint ParentLocation);
TQelBox AbsoluteRouteBox(const TQelInstanceItem& I, TQelPoint ParentLocation);
// How far the step's drawing moves when it is turned about its bound-box centre instead of its
// origin: centre - rot(centre).
TQelPoint RotationOffset(const TQelInstanceItem& I);
// The largest route-box area of the instances that touch Area (nm²); 0 when none does.
double GetLargestEmbeddedArea(const TQelStepContainer& APanel, const TQelBox& Area);
bool HasTabSldRemoval(const TQelStepContainer& APanel);
// The perforation hole diameter of the instance's tabs (the first tab with holes), or 0.
int32_t GetTabHoleDia(const TQelInstanceItem& I);

struct TabHoleConflict {
  TQelPoint Location;
  int32_t LayerID = 0;
};
// Tab holes whose clearance meets copper of the step, with the copper layer's ID.
std::vector<TabHoleConflict> GetTabHoleCprConflictsAsPoints(const TQelInstanceItem& I);

}  // namespace viewerpanel
