// A board placed on a panel: the instance transform, its boxes, hit tests and tab counts.

#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "geometry/QelObjectVisitor.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Maps between a step's own coordinates and the panel it is placed on: a point is turned by
// FRotation about the step's origin, then moved by FLocation. Hit tests go the other way, taking
// the panel point back into the step, so that one set of contours and features serves all
// instances of that step. Tabs are held apart, already turned and relative to FLocation, so each
// change of angle must turn them as well. FBoundBox is a stored result that the setters refresh.
// The copper check indexes a step once in its own coordinates and brings each tab hole to it.
constexpr int32_t kTolerance = 20000;  // between contours and parallel edges

TQelPoint plus(TQelPoint a, TQelPoint b) {
  a.AddPoint(b);
  return a;
}

TQelPoint minus(TQelPoint a, TQelPoint b) {
  a.SubstractPoint(b);
  return a;
}

// A tab's own frame turns with the instance: its location, its slot angle or its arc centre.
void turnTab(TQelFeTabItem& tab, double d) {
  // Tab coordinates are relative to the instance's location, so turning about (0, 0) here is
  // turning about that location.
  if (tab.IsArcTab()) {
    tab.SetSlotArcCenter(qelTurnPoint(tab.SlotArcCenter(), d));
  } else {
    double a = tab.SlotAngle() + d;
    // One correction is enough while the sum is less than a full turn out of range: 350 + 20 = 370
    // becomes 10.
    if (a >= 360) a -= 360;
    if (a < 0) a += 360;
    tab.SetSlotAngle(static_cast<float>(a));
  }
  tab.SetLocation(qelTurnPoint(tab.Location(), d));
}

}  // namespace

// Does not wrap: 360 degrees is not zero here, though it turns a point onto itself.
bool qelRotationIsZero(double ADegrees) {
  return std::fabs(ADegrees) <= 1e-4;
}

// The tolerance grows with the smaller angle but never falls below 1e-4: 90 and 90.005 are the
// same (tolerance 0.009), 0 and 0.005 are not. Angles are not wrapped, so 0 and 360 differ.
bool qelSameRotation(double A, double B) {
  const double tol = std::max(1e-4 * std::min(std::fabs(A), std::fabs(B)), 1e-4);
  return std::fabs(A - B) <= tol;
}

// Turns counter-clockwise about the origin, with Y pointing north: (10, 0) by 90 degrees gives (0,
// 10). The angle is first brought into one turn, so -90 is handled as 270.
TQelPoint qelTurnPoint(TQelPoint P, double ADegrees) {
  if (ADegrees == 0) return P;  // most boards stand upright: no trigonometry for them
  double r = std::fmod(qelCheckedRotation(ADegrees), 360.0);
  if (r < 0) r += 360.0;
  const double quarters = r / 90.0;
  const double whole = std::nearbyint(quarters);
  if (std::fabs(quarters - whole) * 90.0 <= 1e-6) {
    // Quarter turns stay exact, so turning back gives the very point again.
    switch (static_cast<int>(whole) % 4) {
      case 0:
        return P;
      case 1:
        return {checkedNeg(P.Y), P.X};
      case 2:
        return {checkedNeg(P.X), checkedNeg(P.Y)};
      default:
        return {P.Y, checkedNeg(P.X)};
    }
  }
  // Other angles round each coordinate to whole nanometres, so turning there and back may miss the
  // starting point slightly.
  const double rad = r * std::numbers::pi / 180.0;
  const double c = std::cos(rad);
  const double s = std::sin(rad);
  return {roundToNm(P.X * c - P.Y * s), roundToNm(P.X * s + P.Y * c)};
}

TQelBox qelTurnBox(const TQelBox& ABox, double ADegrees) {
  if (ADegrees == 0) return ABox;
  TQelBox b = TQelBox::Cleared();
  // The result is the upright box around the four turned corners, so at odd angles it grows: a 10
  // by 10 square turned by 45 degrees needs about 14.14 by 14.14. Turning it back does not give
  // the first box again.
  for (int i = 0; i < 4; ++i) b.Union(qelTurnPoint(ABox.GetCornerByIndex(i), ADegrees));
  return b;
}

// ---------------------------------------------------------------------------------------------
// TQelInstanceItem

TQelInstanceItem::TQelInstanceItem() : FNeighbourBoundbox(TQelBox::Cleared()) {}

// Leaves the bounding box uncalculated and so accepts a null step, unlike the constructor that
// goes through SetVariables.
TQelInstanceItem::TQelInstanceItem(TQelStepItem* AStep) : TQelInstanceItem() {
  FStep = AStep;
  FPlacementStatus = TQelInstPlacementStatus::Create(false, false);
}

TQelInstanceItem::TQelInstanceItem(TQelStepItem* AStep,
                                   TQelPoint ALocation,
                                   float ARotation,
                                   bool Mirrored)
    : TQelInstanceItem() {
  SetVariables(AStep, ALocation, ARotation, Mirrored);
}

// Copies pointers, not what they point to: the copy shows the same step and lists the same
// neighbours, until MakeNeighbourList is run for it.
TQelInstanceItem::TQelInstanceItem(const TQelInstanceItem& AInstance)
    : TQelCollection(AInstance),
      FStep(AInstance.FStep),
      FLocation(AInstance.FLocation),
      FRotation(AInstance.FRotation),
      FMirror(AInstance.FMirror),
      FNeighbours(AInstance.FNeighbours),
      FNeighbourBoundbox(AInstance.FNeighbourBoundbox),
      FPlacementStatus(AInstance.FPlacementStatus) {}

// The panel is found through the step's parent, not through a link of the instance's own; the
// result is null without a step or when the parent is no panel.
TQelStepContainer* TQelInstanceItem::Panel() const {
  return FStep ? dynamic_cast<TQelStepContainer*>(FStep->Parent()) : nullptr;
}

void TQelInstanceItem::SetVariables(TQelStepItem* AStep,
                                    TQelPoint ALocation,
                                    float ARotation,
                                    bool Mirrored) {
  FStep = AStep;
  FLocation = ALocation;
  FRotation = ARotation;
  FMirror = Mirrored;
  // Must come last, as the box is worked out from the step, location and angle just stored. A null
  // step throws here, after the fields have been set.
  CalculateBoundingBox(true);
}

void TQelInstanceItem::SetLocation(TQelPoint Value) {
  FLocation = Value;
  CalculateBoundingBox(true);
}

void TQelInstanceItem::SetRotation(float Value) {
  if (qelSameRotation(Value, FRotation)) return;
  // The difference is needed before FRotation is overwritten, because tabs and location are
  // already turned by the old angle.
  const double d = static_cast<double>(Value) - FRotation;
  for (qsizetype i = 0; i < FTabs.Count(); ++i)
    if (auto* tab = dynamic_cast<TQelFeTabItem*>(FTabs.GetItem(i))) turnTab(*tab, d);
  // About the box centre C: R(d)(R(r)P + L - C) + C = R(r + d)P + (R(d)(L - C) + C).
  const TQelPoint c = FBoundBox.GetCenter();
  // FBoundBox still holds the old box here, which gives the fixed centre. For a 20 by 20 step at
  // (0, 0) going from 0 to 90 degrees, C is (10, 10), L - C = (-10, -10) turns to (10, -10), and
  // the new location is (20, 0): the board covers the same square.
  FLocation = plus(qelTurnPoint(minus(FLocation, c), d), c);
  FRotation = Value;
  CalculateBoundingBox(true);
}

// Turns the instance by an added angle about any panel point. Location and tabs need separate
// turns: the location goes round AOrigin, while the tabs, being relative to it, only turn in their
// own frame. With AOrigin (10, 0) and 90 degrees, a location of (30, 0) becomes (10, 20).
void TQelInstanceItem::Rotate(float ARotation, TQelPoint AOrigin) {
  if (qelRotationIsZero(ARotation)) return;
  double r = static_cast<double>(FRotation) + ARotation;
  // The stored angle is corrected by one turn at most, so a rotation of 0 turned by -90 is kept as
  // 270.
  if (r >= 360) r -= 360;
  if (r < 0) r += 360;
  FRotation = static_cast<float>(r);
  for (qsizetype i = 0; i < FTabs.Count(); ++i)
    if (auto* tab = dynamic_cast<TQelFeTabItem*>(FTabs.GetItem(i))) turnTab(*tab, ARotation);
  FLocation = plus(qelTurnPoint(minus(FLocation, AOrigin), ARotation), AOrigin);
  CalculateBoundingBox(true);
  AdjustOverlappingTabs();
  RemoveSingleMutualTabs();
}

// The location that keeps the step's box centre where it is in step coordinates, despite the turn
// about the origin. For centre (10, 5) and 90 degrees, the turned centre is (-5, 10) and the
// offset (15, -5); their sum is (10, 5) again.
TQelPoint TQelInstanceItem::RotationOffset() const {
  if (!FStep) throw EAssertionFailed();
  const TQelPoint c = FStep->BoundBox().GetCenter();
  return minus(c, qelTurnPoint(c, FRotation));
}

TQelPoint TQelInstanceItem::LocalToGlobalPoint(TQelPoint APoint) const {
  // Turn first, then move; GlobalToLocalPoint undoes this in reverse order. At 90 degrees and
  // location (100, 50), the step point (10, 0) becomes (0, 10) and then (100, 60).
  return plus(qelTurnPoint(APoint, FRotation), FLocation);
}

TQelPoint TQelInstanceItem::GlobalToLocalPoint(TQelPoint APoint) const {
  return qelTurnPoint(minus(APoint, FLocation), -static_cast<double>(FRotation));
}

TQelBox TQelInstanceItem::LocalToGlobalBox(const TQelBox& ABox) const {
  TQelBox b = qelTurnBox(ABox, FRotation);
  b.MoveBy(FLocation);
  return b;
}

// At angles other than quarter turns the result is the box around a turned box, so it can take in
// more than ABox covers.
TQelBox TQelInstanceItem::GlobalToLocalBox(const TQelBox& ABox) const {
  TQelBox b = ABox;
  b.MoveBy(checkedNeg(FLocation.X), checkedNeg(FLocation.Y));
  return qelTurnBox(b, -static_cast<double>(FRotation));
}

void TQelInstanceItem::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelInstanceItem(*this);
}

// Has to run again whenever the step's own box changes, since FBoundBox is not derived on reading.
TQelBox TQelInstanceItem::CalculateBoundingBox(bool IncludeShapeSizes) {
  if (!FStep) throw EAssertionFailed();
  TQelCollection::CalculateBoundingBox(IncludeShapeSizes);
  const TQelBox b = FStep->BoundBox();
  // A step without extent still gets a position: a box of no size at the location.
  FBoundBox = b.ZeroExtent() ? TQelBox(FLocation, FLocation) : LocalToGlobalBox(b);
  return FBoundBox;
}

// Leaves FBoundBox alone. A missing or empty layer gives a cleared box, which callers must expect.
TQelBox TQelInstanceItem::CalculateBoundindBox(int32_t ALayerID) const {
  if (!FStep) throw EAssertionFailed();
  const TQelLayerItem* l = FStep->FLayers.GetFirstItemWithLayerID(ALayerID);
  if (!l || l->BoundBox().ZeroExtent()) return TQelBox::Cleared();
  // Turned about the step's origin like every feature the layer holds. Moving the layer box by
  // the whole step's turn offset and then turning it about its own centre, as older versions did,
  // puts a layer that is not centred on the board beside the features it bounds.
  return LocalToGlobalBox(l->BoundBox());
}

TQelBox TQelInstanceItem::RouteBox() const {
  if (!FStep) throw EAssertionFailed();
  // Falls back from the step's route box to its full box, and last to the stored instance box, so
  // a step without a rout still has bounds for neighbour and hit tests.
  TQelBox c = FStep->RouteBox();
  if (c.ZeroExtent()) c = FStep->BoundBox();
  return c.ZeroExtent() ? FBoundBox : LocalToGlobalBox(c);
}

TQelBox TQelInstanceItem::KeepOutBox() const {
  if (!FStep) throw EAssertionFailed();
  const TQelBox c = FStep->KeepOutBox();
  return c.ZeroExtent() ? RouteBox() : LocalToGlobalBox(c);
}

// The contour is in step coordinates. Without a valid keep-out polygon the rout profile stands in,
// and that may be empty, which callers have to check.
const TQelListPolyStep& TQelInstanceItem::keepOutContour() const {
  if (!FStep) throw EAssertionFailed();
  return FStep->FProfileKeepOut.IsValidPolygon() ? FStep->FProfileKeepOut : FStep->FProfileRoute;
}

TQelPoint TQelInstanceItem::AbsoluteLocation() const {
  if (!FStep || !FStep->Parent() || FStep->Parent()->BoundBox().ZeroExtent())
    throw EAssertionFailed();
  const TQelBox p = FStep->Parent()->BoundBox();
  TQelPoint l = FLocation;
  // The panel's south-west corner is added only when neither coordinate is negative: a corner at
  // (5, 5) takes (10, 20) to (15, 25), a corner at (-5, 5) leaves it as it is.
  if (p.W >= 0 && p.S >= 0) l.AddPoint(p.W, p.S);
  return l;
}

TQelBox TQelInstanceItem::AbsoluteBoundBox() const {
  const TQelStepContainer* panel = Panel();
  TQelBox b = FBoundBox;
  if (panel && !panel->BoundBox().ZeroExtent()) b.MoveBy(panel->BoundBox().SW());
  return b;
}

TQelBox TQelInstanceItem::AbsoluteRouteBox() const {
  const TQelStepContainer* panel = Panel();
  if (!panel) throw EAssertionFailed();
  if (const auto* outer = dynamic_cast<const TQelStepContainer*>(panel->Parent())) {
    // A nested panel's boards are drawn through the outer instances that show that panel.
    TQelBox b = TQelBox::Cleared();
    for (qsizetype i = 0; i < outer->FInstances.Count(); ++i) {
      const TQelInstanceItem& o = *outer->FInstances.GetItem(i);
      const auto* inner = dynamic_cast<const TQelStepContainer*>(o.FStep);
      // Matches by pointer, so this very instance must be in the inner panel's list. The result
      // joins the whole boxes of the outer instances that show the panel, not the place of this
      // board within them.
      if (inner && inner->FInstances.IndexOf(this) >= 0) b.Union(o.AbsoluteBoundBox());
    }
    return b;
  }
  if (panel->BoundBox().ZeroExtent()) throw EAssertionFailed();
  TQelBox b = RouteBox();
  b.MoveBy(panel->BoundBox().SW());
  return b;
}

bool TQelInstanceItem::PointInside(TQelPoint APoint) const {
  const TQelPoint q = GlobalToLocalPoint(APoint);
  // Both tests must hold: the box cheaply rejects distant points before the polygon is walked, and
  // a point in the contour but outside the route box does not count. FStep must be set.
  return FStep->RouteBox().PointInside(q) && keepOutContour().PointInPolygon(q);
}

// True on overlap, not only on full containment: the centre or one corner of ABox inside the
// contour is enough.
bool TQelInstanceItem::BoxInside(const TQelBox& ABox) const {
  if (!ABox.InterSectsWith(RouteBox())) return false;
  if (PointInside(ABox.GetCenter())) return true;
  for (int i = 0; i < 4; ++i)
    if (PointInside(ABox.GetCornerByIndex(i))) return true;
  return false;
}

bool TQelInstanceItem::IntersectsWith(const TQelInstanceItem& AInstance) const {
  const TQelListPolyStep& mine = keepOutContour();
  const TQelListPolyStep& theirs = AInstance.keepOutContour();
  // A board without an outline has no contour to cross (nor a box to shrink): as seen from either
  // side.
  if (mine.IsEmpty() || theirs.IsEmpty()) return false;
  TQelBox k = theirs.BoundBox();
  // Shrinking by 0.02 mm keeps contour points that lie on or just within the other board's edge
  // from counting as overlap.
  k.Expand(-kTolerance);
  // Brings this contour into the other board's coordinates, so the other contour is used as it
  // stands.
  auto across = [&](TQelPoint v) { return AInstance.GlobalToLocalPoint(LocalToGlobalPoint(v)); };
  // The contour is closed, so the first step starts where the last one ends.
  TQelPoint p1 = across(mine.Last()->EndLocation);
  for (qsizetype i = 0; i < mine.Count(); ++i) {
    const TQelPolyStepItem& step = *mine.GetItem(i);
    const TQelPoint p2 = across(step.EndLocation);
    // Halves are added before the remainders so that the sum of two large coordinates cannot
    // overflow: for 5 and 7 it is 2 + 3 + (1 + 1) / 2 = 6.
    const TQelPoint m((p1.X / 2 + p2.X / 2) + (p1.X % 2 + p2.X % 2) / 2,
                      (p1.Y / 2 + p2.Y / 2) + (p1.Y % 2 + p2.Y % 2) / 2);
    if (k.PointInside(p2) && theirs.PointInPolygon(p2)) return true;
    // The midpoint finds a straight edge whose ends both miss the inside. For an arc it would lie
    // on the chord, not on the contour, so arcs are left to the crossing test.
    if (!step.IsArc() && k.PointInside(m) && theirs.PointInPolygon(m)) return true;
    const TQelPoint c = step.IsArc() ? across(step.Center) : TQelPoint();
    if (theirs.SegmentIntersects(p1, p2, c, step.PolyStepType(), kTolerance)) return true;
    p1 = p2;
  }
  return false;
}

bool TQelInstanceItem::IntersectsWithLine(TQelPoint AP1, TQelPoint AP2) const {
  if (keepOutContour().IsEmpty()) return false;
  return FStep->FProfile.SegmentIntersects(GlobalToLocalPoint(AP1), GlobalToLocalPoint(AP2),
                                           TQelPoint(), psLine, kTolerance);
}

// Returns the edge's index within SlotItem, or -1. ClosestPoint is in step coordinates, although
// ALocation is a panel point. When the contour layer or its features are missing, ClosestPoint is
// not written and Distance stays at the largest double.
qsizetype TQelInstanceItem::GetIndexOfClosestRouteEdgeTo(TQelPoint ALocation,
                                                         TQelFeSlotItem*& SlotItem,
                                                         TQelPoint& ClosestPoint,
                                                         double& Distance) const {
  Distance = std::numeric_limits<double>::max();
  SlotItem = nullptr;
  qsizetype result = -1;
  const TQelLayerItem* rout = FStep->FLayers.GetFirstItemWithLayerID(256);
  if (!rout || rout->FSets.IsEmpty() || rout->FSets.Last()->FFeatures.IsEmpty()) return result;
  const TQelPoint q = GlobalToLocalPoint(ALocation);
  const TQelListFeature& features = rout->FSets.Last()->FFeatures;
  for (qsizetype i = 0; i < features.Count(); ++i) {
    auto* slot = dynamic_cast<TQelFeSlotItem*>(features.GetItem(i));
    if (!slot) continue;
    TQelPoint cp;
    double d = 0;
    const qsizetype edge = slot->GetIndexOfClosestEdgeTo(q, cp, d);
    // The strict comparison keeps the earlier slot when two are equally near.
    if (edge >= 0 && d < Distance) {
      Distance = d;
      ClosestPoint = cp;
      SlotItem = slot;
      result = edge;
    }
  }
  // Without a usable slot edge the step's box supplies the point and distance, while the index
  // stays -1.
  if (!SlotItem) ClosestPoint = FStep->BoundBox().GetClosestPoint(q, Distance);
  return result;
}

// Compares tab holes, tab features and step features, each searched in its own coordinates.
// Squared distances can be compared across them because turning and moving keep lengths. If
// nothing is found, APoint comes back with the largest distance.
TQelPoint TQelInstanceItem::ClosestPointTo(TQelPoint APoint,
                                           int64_t& SqrDist,
                                           TQelFeature*& ClosestFeature,
                                           const TQelClassIDs& ObjectTypes) const {
  TQelPoint result = APoint;
  SqrDist = std::numeric_limits<int64_t>::max();
  ClosestFeature = nullptr;
  // Remembers which coordinates the best point is in, so that only the winner is converted at the
  // end. Holes are already panel points and leave ClosestFeature null; on a tie the earlier kind
  // stays.
  enum { none, hole, tab, step } won = none;
  for (qsizetype i = 0; i < FTabs.Count(); ++i)
    if (auto* t = dynamic_cast<const TQelFeTabItem*>(FTabs.GetItem(i)))
      for (TQelPoint h : t->GetTabHoleLocations(FLocation)) {
        const int64_t d = h.SqrDistanceBetween(APoint);
        if (d < SqrDist) SqrDist = d, result = h, won = hole;
      }
  // Tabs are kept relative to the location, already turned.
  const TQelPoint qTab = minus(APoint, FLocation);
  int64_t d = 0;
  TQelFeature* f = nullptr;
  TQelPoint p = FTabs.ClosestPointTo(qTab, d, f, ObjectTypes);
  if (f && d < SqrDist) SqrDist = d, result = p, ClosestFeature = f, won = tab;
  const TQelPoint qStep = GlobalToLocalPoint(APoint);
  p = FStep->ClosestPointTo(qStep, d, f, ObjectTypes);
  if (f && d < SqrDist) SqrDist = d, result = p, ClosestFeature = f, won = step;
  switch (won) {
    case none:
    case hole:
      return result;
    case tab:
      return plus(result, FLocation);
    case step:
      return LocalToGlobalPoint(result);
  }
  return result;
}

// Neighbours are chosen by route box, but the joined box takes their full bounding boxes. The list
// holds plain pointers and a snapshot of positions, so it must be rebuilt after instances move or
// are removed; the neighbours' own lists are not touched.
void TQelInstanceItem::MakeNeighbourList(const TQelListInstance& AListInstance) {
  FNeighbours.clear();
  const TQelBox mine = RouteBox();
  FNeighbourBoundbox = mine;
  for (qsizetype i = 0; i < AListInstance.Count(); ++i) {
    TQelInstanceItem* o = AListInstance.GetItem(i);
    if (o == this || !o->RouteBox().InterSectsWith(mine)) continue;
    FNeighbours.push_back(o);
    FNeighbourBoundbox.Union(o->BoundBox());
  }
}

int TQelInstanceItem::GetTabHoleCount() const {
  int n = 0;
  for (qsizetype i = 0; i < FTabs.Count(); ++i)
    if (auto* t = dynamic_cast<const TQelFeTabItem*>(FTabs.GetItem(i))) n += t->GetHoleCount();
  return n;
}

// The first tab with a nonzero diameter answers for the whole instance; 0 means there is none.
int32_t TQelInstanceItem::GetTabHoleDia() const {
  for (qsizetype i = 0; i < FTabs.Count(); ++i)
    if (auto* t = dynamic_cast<const TQelFeTabItem*>(FTabs.GetItem(i)))
      if (const TQelShTab* s = t->TabShape(); s && s->HoleDia() != 0) return s->HoleDia();
  return 0;
}

namespace {

// The copper of one step in square cells, so that a test hole looks only at the features near
// it: a board of 10^5 features is indexed once and asked thousands of times.
class CopperIndex {
public:
  // Keeps pointers into the step's layers and features, so the step must outlive the index and
  // stay unchanged while it is used. Being in step coordinates, one index serves instances at
  // different places and angles.
  explicit CopperIndex(const TQelStepItem& step) {
    for (qsizetype l = 0; l < step.FLayers.Count(); ++l) {
      const TQelLayerItem& layer = *step.FLayers.GetItem(l);
      if (layer.LayerID() < 1280 || layer.LayerID() > 1565) continue;
      Layer entry{&layer, {}};
      for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
        const TQelListFeature& fl = layer.FSets.GetItem(s)->FFeatures;
        for (qsizetype i = 0; i < fl.Count(); ++i) {
          const TQelFeature* f = fl.GetItem(i);
          const TQelBox& b = f->BoundBox;
          // An inverted box marks a feature without extent, which has no cells to go into.
          if (b.W > b.E || b.S > b.N) continue;
          // A feature is entered in every cell its box touches, so a query needs to look only at
          // the cells under its own box.
          for (int64_t cx = cell(b.W); cx <= cell(b.E); ++cx)
            for (int64_t cy = cell(b.S); cy <= cell(b.N); ++cy)
              entry.cells[key(cx, cy)].push_back(f);
        }
      }
      fLayers.push_back(std::move(entry));
    }
  }
  // The copper layers that have a feature meeting ABox, in layer order.
  void conflicts(const TQelBox& ABox, std::vector<const TQelLayerItem*>& out) const {
    out.clear();
    for (const Layer& layer : fLayers) {
      bool hit = false;
      // One hit settles a layer, so the search stops there and the layer is reported once per
      // query.
      for (int64_t cx = cell(ABox.W); cx <= cell(ABox.E) && !hit; ++cx)
        for (int64_t cy = cell(ABox.S); cy <= cell(ABox.N) && !hit; ++cy) {
          const auto it = layer.cells.constFind(key(cx, cy));
          if (it == layer.cells.constEnd()) continue;
          for (const TQelFeature* f : *it)
            if (f->IntersectsWith(ABox) && !isFillDot(*f)) {
              hit = true;
              break;
            }
        }
      if (hit) out.push_back(layer.layer);
    }
  }

private:
  static constexpr int64_t kCell = 2000000;  // 2 mm: a few perforation holes
  struct Layer {
    const TQelLayerItem* layer;
    QHash<quint64, std::vector<const TQelFeature*>> cells;
  };
  // Counting from INT32_MIN keeps the dividend from being negative; plain division would round
  // towards zero and make the cell around 0 twice as wide. Coordinate 0 falls in cell 1073, and
  // the highest cell is 2147, so both numbers fit the key's 32-bit halves.
  static int64_t cell(int32_t v) { return (static_cast<int64_t>(v) - INT32_MIN) / kCell; }
  static quint64 key(int64_t cx, int64_t cy) {
    return (static_cast<quint64>(cx) << 32) | static_cast<quint32>(cy);
  }
  // Frame fill dots are no copper of the board (TQelListFeature::IsSeperateFrom skips them too).
  static bool isFillDot(const TQelFeature& f) {
    auto* basic = dynamic_cast<const TQelShBasic*>(f.Shape());
    return basic && basic->Width() == 2000200;
  }
  std::vector<Layer> fLayers;
};

struct HoleConflict {
  TQelPoint hole;  // panel coordinates
  TQelPoint tab;   // panel coordinates
  const TQelLayerItem* layer;
};

// Gives one entry for each pair of hole and layer, so a hole over copper on two layers appears
// twice.
std::vector<HoleConflict> holeConflicts(const TQelInstanceItem& inst, const CopperIndex& index) {
  std::vector<HoleConflict> out;
  std::vector<const TQelLayerItem*> layers;
  for (qsizetype i = 0; i < inst.FTabs.Count(); ++i) {
    auto* t = dynamic_cast<const TQelFeTabItem*>(inst.FTabs.GetItem(i));
    const TQelShTab* s = t ? t->TabShape() : nullptr;
    if (!s || s->HoleDia() <= 0) continue;
    // The hole is tested with 0.3 mm added to its diameter: 500000 becomes 800000 nm.
    const int32_t clearance = checkedAdd(s->HoleDia(), 300000);
    const TQelPoint tabAt = plus(t->Location(), inst.FLocation);
    for (TQelPoint h : t->GetTabHoleLocations(inst.FLocation)) {
      // Hole locations come in panel coordinates and must be taken back into the step, where the
      // index lives.
      index.conflicts(TQelBox::CreateCentered(clearance, inst.GlobalToLocalPoint(h)), layers);
      for (const TQelLayerItem* l : layers) out.push_back({h, tabAt, l});
    }
  }
  return out;
}

}  // namespace

// Points and ConflictLayers run in parallel: entry i of one belongs to entry i of the other. Both
// are empty when there are no holes or no conflicts.
TQelPoints TQelInstanceItem::GetTabHoleCprConflictsAsPoints(TQelIntegers& ConflictLayers) const {
  ConflictLayers.clear();
  TQelPoints points;
  if (FTabs.IsEmpty() || GetTabHoleCount() == 0 || !FStep) return points;
  const CopperIndex index(*FStep);
  for (const HoleConflict& c : holeConflicts(*this, index)) {
    points.push_back(c.hole);
    ConflictLayers.push_back(c.layer->LayerID());
  }
  return points;
}

QString TQelInstanceItem::GetTabHoleCprConflictsAsString() const {
  QString out;
  if (FTabs.IsEmpty() || GetTabHoleCount() == 0 || !FStep) return out;
  const CopperIndex index(*FStep);
  // Lines name the tab's position, not the hole's, so a tab with several conflicting holes repeats
  // its line.
  for (const HoleConflict& c : holeConflicts(*this, index))
    out += c.tab.AsUserText() + QStringLiteral(", ") + c.layer->Name() + QStringLiteral("\n\r");
  return out;
}

QString TQelStepContainer::GetTabHoleCprConflicts() const {
  // Each board's copper is indexed once for all its instances.
  QHash<const TQelStepItem*, std::shared_ptr<CopperIndex>> indexes;
  QString joined;
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *FInstances.GetItem(i);
    if (inst.FTabs.IsEmpty() || inst.GetTabHoleCount() == 0) continue;
    // The reference into the hash is used only within this pass, because a later insertion may
    // move the entries.
    std::shared_ptr<CopperIndex>& index = indexes[inst.FStep];
    if (!index) index = std::make_shared<CopperIndex>(*inst.FStep);
    for (const HoleConflict& c : holeConflicts(inst, *index))
      joined += c.tab.AsUserText() + QStringLiteral(", ") + c.layer->Name() + QStringLiteral("\n\r");
  }
  if (joined.isEmpty()) return {};
  QStringList names;
  for (qsizetype i = 0; i < FLayers.Count(); ++i) {
    const QString& n = FLayers.GetItem(i)->Name();
    // Selects the panel's own layers whose names occur in the collected text, which puts them in
    // panel order with repeats dropped.
    if (!n.isEmpty() && joined.contains(n)) names << n;
  }
  // One name is returned bare; three give "A, B and C".
  if (names.size() <= 1) return names.join(QString());
  const QString last = names.takeLast();
  return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}
