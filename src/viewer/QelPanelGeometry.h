#pragma once

// The geometry of placed instances that the panel drawing asks of the panel engine, in one
// place. Rotation offset, largest embedded area, tab holes and their copper conflicts are the
// engine's members on the panel classes.
//
// The placed location and boxes are computed here instead, along the chain of instances being
// drawn: a step point p lands at rot(p) + location, plus ParentLocation, the location of the
// instance that shows a nested panel. The engine's absolute values are the instance's values
// shifted by the SW corner of the panel's box, while the drawing puts the panel's own layers at
// their coordinates and a board where the engine's hit tests find it (LocalToGlobalPoint, no
// shift): on a panel whose box does not start at the origin (a frame not at (0, 0), or a panel
// without frame whose box is its boards' union) stamped boards would land a corner's offset away
// from the frame and from the same boards drawn directly. For a board of a nested panel the
// engine answers with the box of every outer instance showing that panel, where the drawing
// needs the one instance it is drawing through.

#include "geometry/QelBase.h"
// The panel engine's editing facade: the viewer edits a panel's boards only through it.
#include "panel/QelManipulations.h"

#include <cstdint>
#include <memory>
#include <vector>

class TQelInstanceItem;
class TQelStepContainer;
class TQelStepItem;

namespace viewerpanel {

TQelPoint AbsoluteLocation(const TQelInstanceItem& I, TQelPoint ParentLocation);
// The step's bound box (AbsoluteBoundBox) or route box (AbsoluteRouteBox), turned and placed.
TQelBox AbsoluteBoundBox(const TQelInstanceItem& I, TQelPoint ParentLocation);
TQelBox AbsoluteRouteBox(const TQelInstanceItem& I, TQelPoint ParentLocation);
// How far the step's drawing moves when it is turned about its bound-box centre instead of its
// origin: centre - rot(centre); (0, 0) for an instance without step.
TQelPoint RotationOffset(const TQelInstanceItem& I);
// The largest route-box area (nm²) of the boards Area concerns: of the embedded steps when Area
// holds the whole panel, else of the instances that touch it; 0 when none does.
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

// The panel as one plain step with every instance's features in panel coordinates (the
// viewer frame's FlattenOnLoad); the caller owns it. Marks of the BV/UL set are not kept.
std::unique_ptr<TQelStepItem> FlattenPanel(TQelStepContainer& APanel);

}  // namespace viewerpanel
