#include "viewer/QelPanelGeometry.h"

#include "board/QelData.h"
#include "board/QelFeTab.h"

#include <algorithm>

namespace viewerpanel {

namespace {

TQelBox placed(const TQelInstanceItem& I, const TQelBox& B, TQelPoint ParentLocation) {
  TQelBox r = TQelBox::Cleared();
  if (B.W > B.E) return r;
  for (int i = 0; i < 4; ++i) {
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
  if (!I.FStep || I.FRotation == 0) return {};
  const TQelPoint c = I.FStep->BoundBox().GetCenter();
  TQelPoint turned = c;
  turned.Rotate(I.FRotation);
  TQelPoint r = c;
  r.SubstractPoint(turned);
  return r;
}

// The largest route box of the instances drawn in Area, placed along the drawing's chain.
double GetLargestEmbeddedArea(const TQelStepContainer& APanel, const TQelBox& Area) {
  double largest = 0;
  for (qsizetype i = 0; i < APanel.FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *APanel.FInstances.GetItem(i);
    const TQelBox b = AbsoluteRouteBox(inst, {});
    if (b.W > b.E || !b.InterSectsWith(Area)) continue;
    largest = std::max(largest, double(b.E - double(b.W)) * (double(b.N) - b.S));
  }
  return largest;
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
  for (size_t i = 0; i < points.size(); ++i)
    conflicts.push_back({points[i], i < layers.size() ? layers[i] : 0});
  return conflicts;
}

}  // namespace viewerpanel
