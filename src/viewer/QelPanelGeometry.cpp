/*
 * Places a step's boxes where an instance shows them and forwards the other panel questions to the
 * engine's own members. Boxes are turned about the step's origin first, then moved by the
 * instance's location and by that of its parent. An instance without a step gives a cleared box or
 * a zero offset.
 */
#include "viewer/QelPanelGeometry.h"

#include "board/QelData.h"
#include "board/QelFeTab.h"

namespace viewerpanel {

namespace {

TQelBox placed(const TQelInstanceItem& I, const TQelBox& B, TQelPoint ParentLocation) {
  TQelBox r = TQelBox::Cleared();
  // A box turned inside out has no area; uniting its corners would make a real box of it.
  if (B.W > B.E) return r;
  for (int i = 0; i < 4; ++i) {
    // Four corners are needed because a turn changes which ones are outermost: a box 10 by 5
    // turned by 90 degrees becomes 5 by 10.
    TQelPoint p = B.GetCornerByIndex(i);
    if (I.FRotation != 0) p.Rotate(I.FRotation);
    p.AddPoint(I.FLocation);
    p.AddPoint(ParentLocation);
    r.Union(p);
  }
  return r;
}

}  // namespace

TQelPoint AbsoluteLocation(const TQelInstanceItem& I, TQelPoint ParentLocation) {
  TQelPoint p = I.FLocation;
  p.AddPoint(ParentLocation);
  return p;
}

TQelBox AbsoluteBoundBox(const TQelInstanceItem& I, TQelPoint ParentLocation) {
  return I.FStep ? placed(I, I.FStep->BoundBox(), ParentLocation) : TQelBox::Cleared();
}

TQelBox AbsoluteRouteBox(const TQelInstanceItem& I, TQelPoint ParentLocation) {
  return I.FStep ? placed(I, I.FStep->RouteBox(), ParentLocation) : TQelBox::Cleared();
}

TQelPoint RotationOffset(const TQelInstanceItem& I) {
  return I.FStep ? I.RotationOffset() : TQelPoint();
}

// A size, not a place: that the engine finds the instances touching Area by their absolute
// route boxes (see the header) moves at most which boards count near the edge of the view.
double GetLargestEmbeddedArea(const TQelStepContainer& APanel, const TQelBox& Area) {
  return static_cast<double>(APanel.GetLargestEmbeddedArea(Area));
}

bool HasTabSldRemoval(const TQelStepContainer& APanel) {
  return APanel.HasTabSldRemoval();
}

int32_t GetTabHoleDia(const TQelInstanceItem& I) {
  return I.GetTabHoleDia();
}

std::vector<TabHoleConflict> GetTabHoleCprConflictsAsPoints(const TQelInstanceItem& I) {
  TQelIntegers layers;
  const TQelPoints points = I.GetTabHoleCprConflictsAsPoints(layers);
  std::vector<TabHoleConflict> conflicts;
  conflicts.reserve(points.size());
  // Points and layers are matched by index; a point without a layer entry gets layer 0.
  for (size_t i = 0; i < points.size(); ++i)
    conflicts.push_back({points[i], i < layers.size() ? layers[i] : 0});
  return conflicts;
}

std::unique_ptr<TQelStepItem> FlattenPanel(TQelStepContainer& APanel) {
  return APanel.Flatten(false);
}

}  // namespace viewerpanel
