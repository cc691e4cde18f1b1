#pragma once

// The geometry of placed instances that the panel drawing asks of the panel engine. The panel
// engine owns these operations; until its members on the panel classes are in the model, the
// viewer computes them here from what the panel data model holds (location, rotation, the
// placed route box), so the switch to the engine's members is this one file.
//
// Placement, as TQelInstanceItem::CalculateBoundingBox has it: a step point p lands at
// rot(p) + location, turned counter-clockwise about the step's origin; nested panels add their
// own location (ParentLocation).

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
// The model does not record tab solder-mask removal yet: false.
bool HasTabSldRemoval(const TQelStepContainer& APanel);
// The perforation hole diameter of the instance's tabs (the first tab with holes), or 0.
int32_t GetTabHoleDia(const TQelInstanceItem& I);

struct TabHoleConflict {
  TQelPoint Location;
  int32_t LayerID = 0;
};
// Tab holes that meet copper: the copper check is the engine's; none until it lands.
std::vector<TabHoleConflict> GetTabHoleCprConflictsAsPoints(const TQelInstanceItem& I);

}  // namespace viewerpanel
