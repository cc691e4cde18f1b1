// The feature and set lists: sorted searches, pad-width queries, selection, copying and moving.

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelRefFeatureIndex.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Start value of the closest-point searches. A squared distance still at this value after a search
// means that no feature was found.
constexpr int64_t HighInt64 = std::numeric_limits<int64_t>::max();

// An empty filter admits every feature, so callers pass an empty set of class IDs to mean "no
// restriction".
bool admits(const TQelClassIDs& filter, const TQelFeature& f) {
  return filter.IsEmpty() || filter.Contains(f.ClassID());
}

int32_t keyLocationX(const TQelFeature& f) {
  return f.Location().X;
}
int32_t keyBoundBoxE(const TQelFeature& f) {
  return f.BoundBox.E;
}
// Only segments have an end location, and any other feature throws. Sorting or searching by end X
// therefore needs a list of segments, since a single other item that gets compared or probed
// raises EAssertionFailed.
int32_t keyEndX(const TQelFeature& f) {
  auto* s = dynamic_cast<const TQelFeSegment*>(&f);
  if (!s) throw EAssertionFailed();
  return s->EndLocation().X;
}

// Both limits belong to the range. The 64-bit arguments keep v - eps and v + eps from overflowing
// when v lies near the ends of int32_t.
bool inRange(int64_t k, int64_t v, int64_t eps) {
  return v - eps <= k && k <= v + eps;
}

// The list must already be sorted ascending by the same key, which is not checked. The result is
// some item within Epsilon, not necessarily the first: with V = 100, Epsilon = 10 and keys 50, 95,
// 105, 108, 200, the first probe is index 2 (105) and is returned, although index 1 matches too.
// Use firstItem when the lowest index matters. Returns -1 for no match.
template <class Key>
qsizetype binarySearchByKey(const TQelListFeature& list, int32_t V, int32_t Epsilon, Key key) {
  if (list.Count() == 0) return -1;
  qsizetype lo = 0;
  qsizetype hi = list.Count() - 1;
  while (lo <= hi) {
    const qsizetype mid = lo + (hi - lo) / 2;
    const int64_t k = key(*list.GetItem(mid));
    if (inRange(k, V, Epsilon)) return mid;
    // The range test has already failed, so a key not below V - Epsilon must lie above V + Epsilon
    // and the search goes left. With V = 100 and Epsilon = 10, key 111 goes left and key 89 goes
    // right.
    if (k >= int64_t(V) - Epsilon)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -1;
}

// Walks back from a hit R of binarySearchByKey to the lowest index whose key is still at least V -
// Epsilon. The walk is linear, so a long run of near-equal keys costs one step per item. A miss
// (-1) is passed through, which lets callers chain the two calls without a test between them.
template <class Key>
qsizetype firstItem(const TQelListFeature& list,
                    qsizetype R,
                    int32_t V,
                    int32_t Epsilon,
                    Key key,
                    bool segmentsOnly) {
  if (R < 0) return -1;
  while (R > 0) {
    const TQelFeature& prev = *list.GetItem(R - 1);
    // Must come before key(prev): with keyEndX as the key, a non-segment would throw there. The
    // walk stops at such an item rather than skipping it.
    if (segmentsOnly && !dynamic_cast<const TQelFeSegment*>(&prev)) break;
    if (key(prev) < int64_t(V) - Epsilon) break;
    --R;
  }
  return R;
}

// The four edges of two boxes compared as floats, as stored files were always compared.
bool edgeNear(int32_t a, int32_t b) {
  // The casts matter for large coordinates, because a float cannot hold every integer above
  // 16777216. For a = 20000001 and b = 19998000 the true difference is 2001, but a rounds to
  // 20000000, the difference becomes 2000 and the edges count as near. An integer comparison would
  // change such results.
  return std::fabs(static_cast<float>(a) - static_cast<float>(b)) <= 2000.0f;
}

// Recognised by the exact width of a TQelShBasic shape, with no tolerance. A feature without a
// shape gives false, since dynamic_cast of a null pointer is null.
bool isCopperFillPad(const TQelFeature& f) {
  auto* basic = dynamic_cast<const TQelShBasic*>(f.Shape());
  return basic && basic->Width() == 2000200;
}

// Builds the text that SortByDesPin compares. Numeric pins are padded to four digits so that text
// order equals number order: "U1" with pin 7 gives "U1|0007", which sorts before "U1|0010", while
// a plain "10" would sort before "7". A pin such as "A7" is used as it stands. Designators get no
// padding, so "U10" sorts before "U2".
QString desPinKey(const TQelFeature& f) {
  bool isInt = false;
  const int pin = f.PinNr().toInt(&isInt);
  const QString pinText =
      isInt ? QStringLiteral("%1").arg(pin, 4, 10, QLatin1Char('0')) : f.PinNr();
  return f.Des() + QLatin1Char('|') + pinText;
}

// Shared body of MaxPadWidthAtPoint and MinPadWidthAtPoint; better(w, result) decides whether a
// new width replaces the current one. The list must be sorted by location X. When no pad
// qualifies, the caller's none value comes back with an empty AStyle.
template <class Pick>
int32_t padWidthAtPoint(const TQelListFeature& list,
                        TQelPoint APoint,
                        QString& AStyle,
                        int32_t ADrill,
                        bool IsNeg,
                        int32_t none,
                        Pick better) {
  AStyle.clear();
  const qsizetype I = list.BinarySearchByLocationX(APoint.X, 10000);
  if (I < 0) return none;
  int32_t result = none;
  bool found = false;
  const int64_t lowX = int64_t(APoint.X) - 10000;
  const int64_t highX = int64_t(APoint.X) + 10000;
  // A pad counts only when it is more than 10000 wider than the drill: for a drill of 300000 a
  // width of 310000 is rejected and 310001 accepted. The sum is 64-bit so that a large ADrill
  // cannot overflow.
  const int64_t minWidth = int64_t(ADrill) + 10000;
  auto consider = [&](const TQelFeature& f) {
    if (!dynamic_cast<const TQelFePadItem*>(&f) || !f.Shape()) return;
    // The two scans below limit X only, so this test is what rules out pads at the same X but
    // another Y.
    if (!f.Location().Colocated(APoint, 10000, 10000)) return;
    const int32_t w = f.Shape()->MinPadWidth(IsNeg);
    if (w <= minWidth) return;
    // The first qualifying pad is taken without asking better, so the result does not depend on
    // how none compares with real widths. On equal widths the pad met first keeps its style.
    if (!found || better(w, result)) {
      result = w;
      found = true;
      AStyle = f.Shape()->GetStyleDescr();
    }
  };
  // The binary search may land anywhere inside the X window, so the window is walked in both
  // directions from I. The second loop starts at I + 1 so that the hit is not considered twice.
  for (qsizetype i = I; i >= 0 && list.GetItem(i)->Location().X >= lowX; --i)
    consider(*list.GetItem(i));
  for (qsizetype i = I + 1; i < list.Count() && list.GetItem(i)->Location().X <= highX; ++i)
    consider(*list.GetItem(i));
  return result;
}

// The destination shape of a copied or selected feature: the copy of its shape carries the
// source shape's ID in its Tag.
TQelShape* resolveCopiedShape(const TQelListShape& ShapeList, const TQelShape& S) {
  // The lookups run from the most to the least specific. For a shape with ID 12 and Tag 5, the
  // list is asked for Tag 12, then for the name "12", then for Tag 5, and last for the shape's own
  // name. Swapping them could pick a different shape that merely shares a name. A null result
  // leaves it to the caller to add a copy.
  if (TQelShape* s = ShapeList.GetItemByTag(S.ID())) return s;
  if (TQelShape* s = ShapeList.GetItemByName(QString::number(S.ID()))) return s;
  // Zero is treated as "no tag"; without this test an untagged source would match some untagged
  // shape in the list.
  if (S.Tag() != 0)
    if (TQelShape* s = ShapeList.GetItemByTag(S.Tag())) return s;
  if (TQelShape* s = ShapeList.GetItemByName(S.Name())) return s;
  return nullptr;
}

// A component's pins take their apertures from the component's own layer. A copy of the
// component copies its pins with the source's apertures, so wherever the copy takes its
// aperture from another table, its pins follow into that same table: left as they were, they
// would point into the source's table, lose their apertures when saved (the stream finds
// apertures only in the pin's own layer) and dangle once the source is freed.
template <class Map>
void mapPinShapes(TQelFeature& ACopy, Map map) {
  auto* component = dynamic_cast<TQelFeComponent*>(&ACopy);
  if (!component) return;
  TQelListFeature& pins = component->Pins();
  for (qsizetype i = 0; i < pins.Count(); ++i) {
    TQelFeature& pin = *pins.GetItem(i);
    // A pin without a shape is left alone. The result of map is stored even when it is null, so a
    // pin loses its shape if the target table has no counterpart.
    if (const TQelShape* shape = pin.Shape()) pin.SetShape(map(*shape));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQelListFeature: access and sorts

TQelFeature* TQelListFeature::GetItem(qsizetype Index) const {
  // The cast is unchecked, here and in the lookups below, so nothing but TQelFeature objects may
  // ever be put into this list.
  return static_cast<TQelFeature*>(Items(Index));
}
TQelFeature* TQelListFeature::GetItemByID(int32_t AID) const {
  return static_cast<TQelFeature*>(TQelList::GetItemByID(AID));
}
TQelFeature* TQelListFeature::GetItemByName(const QString& AName) const {
  return static_cast<TQelFeature*>(TQelList::GetItemByName(AName));
}
TQelFeature* TQelListFeature::GetItemByTag(int32_t ATag) const {
  return static_cast<TQelFeature*>(TQelList::GetItemByTag(ATag));
}
TQelFeature* TQelListFeature::GetItemByTempStr(const QString& s) const {
  return static_cast<TQelFeature*>(TQelList::GetItemByTempStr(s));
}

// Returns the first match in list order, comparing case-sensitively, or null. With IsComp set,
// only items whose class ID is exactly that of a component are looked at, so a pin or text with
// the same designator is passed over.
TQelFeature* TQelListFeature::GetItemByDes(const QString& des, bool IsComp) const {
  for (qsizetype i = 0; i < Count(); ++i) {
    TQelFeature* f = GetItem(i);
    if (IsComp && f->ClassID() != CTQelFeComponent) continue;
    if (f->Des() == des) return f;
  }
  return nullptr;
}

// Establishes the order that BinarySearchByLocationX, BinarySearchByLocation and the pad-width
// queries rely on. Each sort replaces the previous one, so only the searches for the most recent
// key are valid.
void TQelListFeature::SortByXCoordinate() {
  Sort([](const TQelObject* a, const TQelObject* b) {
    return keyLocationX(static_cast<const TQelFeature&>(*a)) <
           keyLocationX(static_cast<const TQelFeature&>(*b));
  });
}

// Required before BinarySearchByBoundboxE and GetFeatureByRefFeature.
void TQelListFeature::SortByEBoundBox() {
  Sort([](const TQelObject* a, const TQelObject* b) {
    return static_cast<const TQelFeature*>(a)->BoundBox.E <
           static_cast<const TQelFeature*>(b)->BoundBox.E;
  });
}

// Required before the end-location searches. keyEndX throws if a feature that is not a segment
// gets compared.
void TQelListFeature::SortByXSegmEndCoordinate() {
  Sort([](const TQelObject* a, const TQelObject* b) {
    return keyEndX(static_cast<const TQelFeature&>(*a)) <
           keyEndX(static_cast<const TQelFeature&>(*b));
  });
}

// Uses TempStr as scratch space, so the keys are built once per item rather than on every
// comparison. Whatever TempStr held before is lost, and afterwards it is empty on every item, so
// GetItemByTempStr cannot find earlier values.
void TQelListFeature::SortByDesPin() {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->SetTempStr(desPinKey(*GetItem(i)));
  Sort([](const TQelObject* a, const TQelObject* b) {
    return a->TempStr().compare(b->TempStr(), Qt::CaseInsensitive) < 0;
  });
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->SetTempStr(QString());
}

// ---------------------------------------------------------------------------------------------
// TQelListFeature: searches

qsizetype TQelListFeature::BinarySearchByLocationX(int32_t AXLocation, int32_t Epsilon) const {
  return binarySearchByKey(*this, AXLocation, Epsilon, keyLocationX);
}
qsizetype TQelListFeature::BinarySearchByLocationXFirstItemInList(int32_t AXLocation,
                                                                  int32_t Epsilon) const {
  return firstItem(*this, BinarySearchByLocationX(AXLocation, Epsilon), AXLocation, Epsilon,
                   keyLocationX, false);
}
qsizetype TQelListFeature::BinarySearchByBoundboxE(int32_t ABoundBoxE, int32_t Epsilon) const {
  return binarySearchByKey(*this, ABoundBoxE, Epsilon, keyBoundBoxE);
}
qsizetype TQelListFeature::BinarySearchByBoundboxEFirstItemInList(int32_t ABoundBoxE,
                                                                  int32_t Epsilon) const {
  return firstItem(*this, BinarySearchByBoundboxE(ABoundBoxE, Epsilon), ABoundBoxE, Epsilon,
                   keyBoundBoxE, false);
}
qsizetype TQelListFeature::BinarySearchByEndLocX(int32_t AXEndLoc, int32_t Epsilon) const {
  return binarySearchByKey(*this, AXEndLoc, Epsilon, keyEndX);
}
// Passes segmentsOnly, so the walk back ends at a non-segment without throwing. The binary search
// before it has no such guard and throws if it probes one.
qsizetype TQelListFeature::BinarySearchByEndLocXFirstItemInList(int32_t AXEndLoc,
                                                                int32_t Epsilon) const {
  return firstItem(*this, BinarySearchByEndLocX(AXEndLoc, Epsilon), AXEndLoc, Epsilon, keyEndX,
                   true);
}

// Starts at the first item inside the X window and walks up until X and Y both fit. For the points
// (96, 0), (100, 50), (104, 50) and a search for (100, 50) with Epsilon 5, the walk starts at
// index 0, rejects it for its Y and returns 1. Starting from an arbitrary hit could miss matches
// at lower indexes.
qsizetype TQelListFeature::BinarySearchByLocation(TQelPoint ALocation, int32_t Epsilon) const {
  qsizetype I = BinarySearchByLocationXFirstItemInList(ALocation.X, Epsilon);
  if (I < 0) return -1;
  while (!GetItem(I)->Location().Colocated(ALocation, Epsilon, Epsilon)) {
    ++I;
    // The index test has to come first, because both GetItem here and the loop condition would
    // otherwise read past the end. Once X exceeds the window, the sort order rules out all later
    // items.
    if (I >= Count() || int64_t(GetItem(I)->Location().X) > int64_t(ALocation.X) + Epsilon)
      return -1;
  }
  return I;
}

// Same scheme as BinarySearchByLocation, but on segment ends: the X limit ends the scan and
// Colocated settles the match.
qsizetype TQelListFeature::BinarySearchByEndLoc(TQelPoint AEndLoc, int32_t Epsilon) const {
  qsizetype I = BinarySearchByEndLocXFirstItemInList(AEndLoc.X, Epsilon);
  if (I < 0) return -1;
  for (; I < Count(); ++I) {
    auto* s = dynamic_cast<const TQelFeSegment*>(GetItem(I));
    if (!s) continue;  // neither matches nor ends the scan
    if (int64_t(s->EndLocation().X) > int64_t(AEndLoc.X) + Epsilon) return -1;
    if (s->EndLocation().Colocated(AEndLoc, Epsilon, Epsilon)) return I;
  }
  return -1;
}

// Widens the two indexes, which must be valid on entry, outward from where the caller set them.
// Each stops at the first item outside the interval or at the end of the list, so the result can
// include one outside item per side. For X values 10, 20, 30, 40, 50, the interval 20 to 40 and
// both indexes at 2, the result is 0 and 4, which takes in 10 and 50. Callers that need an exact
// interval must test the items again.
void TQelListFeature::FindIndexesOfIntervalLocX(int32_t IntervalStart,
                                                int32_t IntervalEnd,
                                                qsizetype& IntervalStartIndex,
                                                qsizetype& IntervalEndIndex) const {
  while (IntervalStartIndex > 0 && GetItem(IntervalStartIndex)->Location().X >= IntervalStart)
    --IntervalStartIndex;
  while (IntervalEndIndex < Count() - 1 && GetItem(IntervalEndIndex)->Location().X <= IntervalEnd)
    ++IntervalEndIndex;
}

// Like FindIndexesOfIntervalLocX, but on segment end X. An item that is not a segment stops the
// widening on its side.
void TQelListFeature::FindIndexesOfIntervalSegmEndLocX(int32_t IntervalStart,
                                                       int32_t IntervalEnd,
                                                       qsizetype& IntervalStartIndex,
                                                       qsizetype& IntervalEndIndex) const {
  auto endX = [this](qsizetype i, int32_t& x) {
    auto* s = dynamic_cast<const TQelFeSegment*>(GetItem(i));
    if (!s) return false;
    x = s->EndLocation().X;
    return true;
  };
  int32_t x = 0;
  while (IntervalStartIndex > 0 && endX(IntervalStartIndex, x) && x >= IntervalStart)
    --IntervalStartIndex;
  while (IntervalEndIndex < Count() - 1 && endX(IntervalEndIndex, x) && x <= IntervalEnd)
    ++IntervalEndIndex;
}

// Returns 0 when no pad qualifies, while MinPadWidthAtPoint returns QelMaxInt, so the two need
// different tests for "nothing found".
int32_t TQelListFeature::MaxPadWidthAtPoint(TQelPoint APoint,
                                            QString& AStyle,
                                            int32_t ADrill,
                                            bool IsNeg) const {
  return padWidthAtPoint(*this, APoint, AStyle, ADrill, IsNeg, 0,
                         [](int32_t w, int32_t best) { return w > best; });
}

int32_t TQelListFeature::MinPadWidthAtPoint(TQelPoint APoint,
                                            QString& AStyle,
                                            int32_t ADrill,
                                            bool IsNeg) const {
  return padWidthAtPoint(*this, APoint, AStyle, ADrill, IsNeg, QelMaxInt,
                         [](int32_t w, int32_t best) { return w < best; });
}

// Needs the list sorted by the E edge of the bounding box. It picks a start near the W edge of R,
// steps back over items that reach R.W, then scans forward while refCandidateStep keeps best and
// bestDist up to date and tells when to stop. Returns null if no candidate was accepted.
TQelFeature* TQelListFeature::GetFeatureByRefFeature(const TQelFeature& R) const {
  const int32_t w = R.BoundBox.GetWidth();
  qsizetype I = BinarySearchByBoundboxE(R.BoundBox.W, w);
  // Without an item near R.W the scan simply begins at the start of the list, so a miss costs time
  // but loses no candidates.
  if (I < 0) I = 0;
  while (I > 0 && GetItem(I)->BoundBox.E >= R.BoundBox.W) --I;
  TQelFeature* best = nullptr;
  double bestDist = 0;
  const TQelClassID cls = R.ClassID();
  const int64_t refArea = R.BoundBox.GetArea();
  for (; I < Count(); ++I) {
    TQelFeature* item = GetItem(I);
    // Gives up once an item starts more than ten widths of R to the right of it. For R from W = 0
    // to E = 100, an item with W = 1100 is still examined and one with W = 1101 ends the scan. The
    // 64-bit arithmetic keeps the multiplied width from overflowing.
    if (int64_t(R.BoundBox.E) < int64_t(item->BoundBox.W) - 10 * int64_t(w)) break;
    if (refCandidateStep(R, item, cls, refArea, best, bestDist)) break;
  }
  return best;
}

// Needs no sort order, and takes only exactly equal locations, unlike BinarySearchByLocation with
// its tolerance.
qsizetype TQelListFeature::IndexOfLocation(TQelPoint ALocation) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->Location() == ALocation) return i;
  return -1;
}

qsizetype TQelListFeature::IndexOfIntersectingBoundBox(const TQelBox& ABoundBox) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->IntersectsWith(ABoundBox)) return i;
  return -1;
}

// A feature with the same ID is ignored, so a member of this list, or a copy that kept its ID,
// does not collide with itself. Null throws even when the list is empty.
bool TQelListFeature::IsSeperateFrom(const TQelFeature* AFeature) const {
  if (!AFeature) throw EAssertionFailed();
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelFeature* f = GetItem(i);
    if (f->ID() != AFeature->ID() && f->IntersectsWith(*AFeature)) return false;
  }
  return true;
}

bool TQelListFeature::IsSeperateFrom(const TQelBox& B, bool IgnoreIfEqualCoordinate) const {
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelFeature& f = *GetItem(i);
    if (!f.IntersectsWith(B)) continue;
    // With the flag set, an overlapping feature counts only if at least one of its edges is near
    // the same edge of B. An overlap with W at 1500 against B.W = 0 counts; one whose four edges
    // all differ by far more than 2000 is passed over.
    if (IgnoreIfEqualCoordinate) {
      const TQelBox& b = f.BoundBox;
      if (!(edgeNear(b.W, B.W) || edgeNear(b.S, B.S) || edgeNear(b.E, B.E) || edgeNear(b.N, B.N)))
        continue;
    }
    // Pads of this kind never count as a collision, whether or not the flag is set.
    if (isCopperFillPad(f)) continue;
    return false;
  }
  return true;
}

// When no feature is admitted, the result is APoint itself, with a null ClosestFeature and SqrDist
// at the maximum, so callers should test the feature and not the point. On equal distances the
// earlier feature stays, because the comparison is strict.
TQelPoint TQelListFeature::ClosestPointTo(TQelPoint APoint,
                                          int64_t& SqrDist,
                                          TQelFeature*& ClosestFeature,
                                          const TQelClassIDs& ObjectTypes) const {
  SqrDist = HighInt64;
  ClosestFeature = nullptr;
  TQelPoint result = APoint;
  for (qsizetype i = 0; i < Count(); ++i) {
    TQelFeature* f = GetItem(i);
    if (!admits(ObjectTypes, *f)) continue;
    // Preset so that a feature which leaves d untouched cannot be chosen.
    int64_t d = HighInt64;
    const TQelPoint p = f->ClosestPointTo(APoint, d);
    if (d < SqrDist) {
      SqrDist = d;
      result = p;
      ClosestFeature = f;
    }
  }
  return result;
}

// Adds up the area of each feature on its own, so overlapping features count more than once. The
// sum goes through checkedAdd because many large areas could exceed 64 bits.
int64_t TQelListFeature::FeatureArea() const {
  int64_t sum = 0;
  for (qsizetype i = 0; i < Count(); ++i) sum = checkedAdd(sum, GetItem(i)->Area());
  return sum;
}

// Here the feature's box is the receiver and ABox the argument, the other way round from the
// selection methods below. Keep this in mind when choosing the criteria.
int TQelListFeature::FeatureCountInBox(const TQelBox& ABox,
                                       const TQelBoxCheckResults& InBoxCriteria) const {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i)
    if (InBoxCriteria.Contains(GetItem(i)->BoundBox.Check(ABox))) ++n;
  return n;
}

int TQelListFeature::PlatedHolesCount() const {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i)
    if (auto* h = dynamic_cast<const TQelFeHoleItem*>(GetItem(i)); h && h->Plating()) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// TQelListFeature: selection, copying, moving

void TQelListFeature::SelectFeatures(const TQelBox& ASelectionBox,
                                     TQelLayerItem& ASelectionLayer,
                                     int32_t Chains,
                                     const TQelClassIDs& ObjectTypes) const {
  // One flag per index of this list. It keeps the chain search from adding a segment a second
  // time, so the list must not change while this method runs.
  std::vector<bool> selected(static_cast<size_t>(Count()), false);
  auto select = [&](qsizetype i) {
    const TQelFeature& f = *GetItem(i);
    std::unique_ptr<TQelFeature> c = f.Clone(TQelPoint(0, 0), 0, false);
    // The tag leads from the selected copy back to its source feature.
    c->SetTag(f.ID());
    const auto copied = [&](const TQelShape& S) {
      // The selection layer must already hold copies of the shapes, tagged with their source IDs.
      // A shape that is missing there leaves the copy without one.
      return ASelectionLayer.FShapes.GetItemByTag(S.ID());
    };
    c->SetShape(f.Shape() ? copied(*f.Shape()) : nullptr);
    mapPinShapes(*c, copied);
    ASelectionLayer.AddFeature(std::move(c));
    selected[static_cast<size_t>(i)] = true;
  };
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelFeature& f = *GetItem(i);
    if (!admits(ObjectTypes, f)) continue;
    if (ASelectionBox.Check(f.BoundBox) == crSurrounds || f.IntersectsWith(ASelectionBox))
      select(i);
  }
  // Lines or arcs in the filter are enough to switch the chain search on; the search itself does
  // not consult the filter again.
  const bool segmentsAdmitted = ObjectTypes.IsEmpty() || ObjectTypes.Contains(CTQelFeLine) ||
                                ObjectTypes.Contains(CTQelFeArc);
  // The set count is tested because LastSet is used below, and with nothing selected there may be
  // no set to grow from.
  if (Chains <= 0 || ASelectionLayer.SetCount() == 0 || !segmentsAdmitted) return;
  bool grown = true;
  // Each round adds at most one segment connected to the selection and then starts over, until a
  // full pass adds none. If A touches B and B touches C but only A lies in the box, round one adds
  // B, round two adds C and round three ends the loop. It must end, since each round that adds
  // something sets one more flag.
  while (grown) {
    grown = false;
    // Fetched anew in each round, because select has added to the layer in the meantime. For the
    // same reason the inner loop is left right after a call to select.
    const TQelListFeature& sel = ASelectionLayer.LastSet()->FFeatures;
    for (qsizetype i = 0; i < Count() && !grown; ++i) {
      if (selected[static_cast<size_t>(i)]) continue;
      auto* seg = dynamic_cast<const TQelFeSegment*>(GetItem(i));
      if (!seg) continue;
      for (qsizetype j = 0; j < sel.Count(); ++j) {
        auto* other = dynamic_cast<const TQelFeSegment*>(sel.GetItem(j));
        if (other && other->IsConnectedWith(*seg, Chains)) {
          select(i);
          grown = true;
          break;
        }
      }
    }
  }
}

void TQelListFeature::CopyListFeature(TQelListFeature& ADestListFeature,
                                      TQelListShape& ShapeList,
                                      int32_t AOffsetX,
                                      int32_t AOffsetY,
                                      float ARotation,
                                      bool Mirrored,
                                      int32_t ASelectionW,
                                      int32_t AselectionS,
                                      int32_t AselectionE,
                                      int32_t AselectionN,
                                      const TQelBoxCheckResults& SelectCriteria,
                                      bool IncludeSameShapes) const {
  // Four zeros stand for "no selection", and then every feature is copied whatever SelectCriteria
  // says.
  const bool hasSelection =
      !(ASelectionW == 0 && AselectionS == 0 && AselectionE == 0 && AselectionN == 0);
  const TQelBox sel(ASelectionW, AselectionS, AselectionE, AselectionN);
  // A shape of this name marks a ShapeList that also holds rotated variants. Copying at an angle
  // must then use those variants instead of the plain copies.
  const bool rotatedShapes = ShapeList.IndexOfName(QStringLiteral("0-RotationStart"), 0, true) >= 0;
  const bool rotated = std::fabs(ARotation) > 1e-4;

  auto copyOne = [&](const TQelFeature& F) {
    std::unique_ptr<TQelFeature> C = F.Clone(TQelPoint(AOffsetX, AOffsetY), ARotation, Mirrored);
    C->SetTag(F.ID());
    const auto copied = [&](const TQelShape& S) {
      TQelShape* resolved = resolveCopiedShape(ShapeList, S);
      if (!resolved) {
        // Tagging the clone with the source ID makes resolveCopiedShape find it at its first
        // lookup for the next feature, so a shape used by many features is added once.
        std::unique_ptr<TQelShape> clone = S.Clone(0, false);
        clone->SetTag(S.ID());
        resolved = ShapeList.Add(std::move(clone));
      }
      if (rotatedShapes && rotated && resolved->ChangesOnRotation(ARotation)) {
        // The variant's tag is computed from the ID of the resolved destination shape, not of the
        // source, so the lookup above has to come first. The variants must exist before features
        // are copied; a missing one throws.
        resolved = ShapeList.GetItemByTag(qelRotatedShapeTag(resolved->ID(), ARotation));
        if (!resolved) throw EAssertionFailed();
      }
      return resolved;
    };
    if (const TQelShape* S = F.Shape()) C->SetShape(copied(*S));
    mapPinShapes(*C, copied);
    ADestListFeature.Add(std::move(C));
  };

  if (!hasSelection || !IncludeSameShapes) {
    for (qsizetype i = 0; i < Count(); ++i) {
      const TQelFeature& f = *GetItem(i);
      if (!hasSelection || SelectCriteria.Contains(sel.Check(f.BoundBox))) copyOne(f);
    }
    return;
  }
  // Two passes: the first collects the shapes of the features that meet the criteria, the second
  // copies every feature using one of them, wherever it lies. If one pad in the box uses a shape,
  // a pad far outside with the same shape is copied too. Null is collected like any shape, so one
  // selected feature without a shape brings in all others without one.
  QSet<const TQelShape*> shapes;
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelFeature& f = *GetItem(i);
    if (SelectCriteria.Contains(sel.Check(f.BoundBox))) shapes.insert(f.Shape());
  }
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelFeature& f = *GetItem(i);
    if (shapes.contains(f.Shape())) copyOne(f);
  }
}

void TQelListFeature::MoveToLayerBySelection(const TQelBox& ASelectionBox,
                                             TQelLayerItem& ADestLayer,
                                             const TQelBoxCheckResults& SelectCriteria,
                                             bool IncludeSameShapes) {
  QSet<const TQelShape*> remembered;
  auto moveAt = [&](qsizetype i) {
    std::unique_ptr<TQelObject> obj = ExtractAt(i);
    std::unique_ptr<TQelFeature> f(static_cast<TQelFeature*>(obj.release()));
    // Must run before SetShape, which replaces the old pointer that the second pass compares with.
    // The pointers serve only as keys and are not dereferenced.
    if (IncludeSameShapes) remembered.insert(f->Shape());
    // Shapes are found by tag, so the destination layer must already hold copies tagged with the
    // source shape IDs. Otherwise the moved feature ends up without a shape.
    const auto moved = [&](const TQelShape& S) { return ADestLayer.FShapes.GetItemByTag(S.ID()); };
    f->SetShape(f->Shape() ? moved(*f->Shape()) : nullptr);
    mapPinShapes(*f, moved);
    ADestLayer.AddFeature(std::move(f));
  };
  // The index advances only when nothing was moved: after an extraction the next item takes the
  // freed place, and an increment would skip it.
  for (qsizetype i = 0; i < Count();) {
    if (SelectCriteria.Contains(ASelectionBox.Check(GetItem(i)->BoundBox)))
      moveAt(i);
    else
      ++i;
  }
  if (!IncludeSameShapes) return;
  // Runs over what is left and pulls in the features that share a shape with a moved one. It needs
  // its own pass because such features may come before the first selected one.
  for (qsizetype i = 0; i < Count();) {
    if (remembered.contains(GetItem(i)->Shape()))
      moveAt(i);
    else
      ++i;
  }
}

// Selects by intersection, not by criteria, and leaves the shapes as they are, unlike
// MoveToLayerBySelection. The destination should therefore use the same shape table. With
// KeepSource the features are cloned and the source list stays unchanged.
void TQelListFeature::MoveToListFeatureBySelection(const TQelBox& ASelectionBox,
                                                   TQelListFeature& ADestListFeature,
                                                   bool KeepSource) {
  for (qsizetype i = 0; i < Count();) {
    TQelFeature* f = GetItem(i);
    if (!f->IntersectsWith(ASelectionBox)) {
      ++i;
      continue;
    }
    if (KeepSource) {
      ADestListFeature.Add(f->Clone(TQelPoint(0, 0), 0, false));
      ++i;
    } else {
      ADestListFeature.Add(ExtractAt(i));
    }
  }
}

int TQelListFeature::DeleteInsideSelection(const TQelBox& ASelection,
                                           const TQelClassIDs& ObjectTypes) {
  int n = 0;
  // Runs from the end so that a deletion does not shift the items still to be visited.
  for (qsizetype i = Count() - 1; i >= 0; --i) {
    const TQelFeature& f = *GetItem(i);
    if (admits(ObjectTypes, f) && f.IntersectsWith(ASelection)) {
      Delete(i);
      ++n;
    }
  }
  return n;
}

void TQelListFeature::Offset(TQelPoint p) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Offset(p);
}
// The list order is not adjusted to the new coordinates. If X values 10 and 20 become -10 and -20,
// the list is in descending order and the binary searches fail, so sort again after mirroring,
// rotating or scaling by a negative factor.
void TQelListFeature::Mirror(int32_t AOrigin, bool AXMirror) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Mirror(AOrigin, AXMirror);
}
void TQelListFeature::Rotate90(bool ccw) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Rotate90(ccw);
}
void TQelListFeature::Scale(double AXFactor, double AYFactor) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Scale(AXFactor, AYFactor);
}

// ---------------------------------------------------------------------------------------------
// TQelListSet

QString TQelListSet::Names(qsizetype Index) const {
  return GetItem(Index)->Name();
}

qsizetype TQelListSet::FeatureCount() const {
  qsizetype n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += GetItem(i)->FeatureCount();
  return n;
}

TQelPoint TQelListSet::ClosestPointTo(TQelPoint APoint,
                                      int64_t& SqrDist,
                                      TQelFeature*& ClosestFeature,
                                      const TQelClassIDs& ObjectTypes) const {
  SqrDist = HighInt64;
  ClosestFeature = nullptr;
  TQelPoint best = APoint;
  for (qsizetype i = 0; i < Count(); ++i) {
    // Neither variable has a start value, so the set's ClosestPointTo must write both, even when
    // it finds nothing.
    int64_t d;
    TQelFeature* f;
    const TQelPoint p = GetItem(i)->ClosestPointTo(APoint, d, f, ObjectTypes);
    if (d < SqrDist) {
      SqrDist = d;
      best = p;
      ClosestFeature = f;
    }
  }
  return best;
}

void TQelListSet::CopyListSet(TQelListSet& ADestListSet,
                              TQelListShape& ShapeList,
                              int32_t AOffsetX,
                              int32_t AOffsetY,
                              float ARotation,
                              bool Mirrored,
                              int32_t ASelectionW,
                              int32_t AselectionS,
                              int32_t AselectionE,
                              int32_t AselectionN) const {
  // D is kept across the source sets and never moves back to an earlier set, so the copied sets
  // keep their drawing order. A source set of color 0 that follows one of color 1 is not merged
  // into a destination set before the one used last.
  qsizetype D = 0;
  for (qsizetype s = 0; s < Count(); ++s) {
    const TQelSetItem& S = *GetItem(s);
    while (D < ADestListSet.Count()) {
      const TQelSetItem& d = *ADestListSet.GetItem(D);
      // A destination set fits if the color agrees and it is either empty or has the same name. An
      // empty set is thus reused under its old name, while a filled set with another name is
      // passed over.
      if (d.FColor == S.FColor && !(d.FeatureCount() > 0 && d.Name() != S.Name())) break;
      ++D;
    }
    if (D >= ADestListSet.Count()) {
      // New sets go before the marking set when that is the last one.
      qsizetype bv = -1;
      for (qsizetype k = 0; k < ADestListSet.Count() && bv < 0; ++k)
        if (ADestListSet.GetItem(k)->Name() == QLatin1String("BV/UL")) bv = k;
      // D equals the count here, so D - 1 is the index of the marking set. With sets A and BV/UL,
      // D goes from 2 to 1 and the order becomes A, new set, BV/UL.
      if (bv >= 0 && bv == ADestListSet.Count() - 1) D = D - 1;
      ADestListSet.Insert(D, std::make_unique<TQelSetItem>(S.FColor, S.Name()));
    }
    // Sets are copied with fixed criteria: only surrounded features, without extending to others
    // of the same shape. The destination set is created before this is known, so it can remain
    // empty until PurgeSets is called.
    S.CopySet(*ADestListSet.GetItem(D), ShapeList, AOffsetX, AOffsetY, ARotation, Mirrored,
              ASelectionW, AselectionS, AselectionE, AselectionN, {crSurrounds}, false);
  }
}

int TQelListSet::DeleteInsideSelection(const TQelBox& ASelection,
                                       const TQelClassIDs& ObjectTypes,
                                       const QString& ASetName) {
  int n = 0;
  for (qsizetype i = Count() - 1; i >= 0; --i) {
    TQelSetItem& s = *GetItem(i);
    // The set's name is looked for inside ASetName, not the reverse, so one string such as "top,
    // bottom" can address several sets. Unnamed sets need their own test because an empty string
    // is contained in every string.
    if (!ASetName.isEmpty() &&
        (s.Name().isEmpty() || !ASetName.contains(s.Name(), Qt::CaseInsensitive)))
      continue;
    n += s.FFeatures.DeleteInsideSelection(ASelection, ObjectTypes);
    // Also removes a set that was already empty before the call, provided it passed the name
    // filter. The returned number counts features only. The backward loop keeps the remaining
    // indexes valid.
    if (s.FeatureCount() == 0) Delete(i);
  }
  return n;
}

int64_t TQelListSet::FeatureArea() const {
  int64_t sum = 0;
  for (qsizetype i = 0; i < Count(); ++i)
    sum = checkedAdd(sum, GetItem(i)->FFeatures.FeatureArea());
  return sum;
}

int TQelListSet::FeatureCountInBox(const TQelBox& ABox,
                                   const TQelBoxCheckResults& InBoxCriteria) const {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i)
    n = checkedAdd(n, GetItem(i)->FFeatures.FeatureCountInBox(ABox, InBoxCriteria));
  return n;
}

int TQelListSet::PlatedHolesCount() const {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += GetItem(i)->FFeatures.PlatedHolesCount();
  return n;
}

TQelFeature* TQelListSet::GetFeatureByTempStr(const QString& s) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (TQelFeature* f = GetItem(i)->FFeatures.GetItemByTempStr(s)) return f;
  return nullptr;
}

TQelFeature* TQelListSet::GetFeatureByName(const QString& AName) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (TQelFeature* f = GetItem(i)->FFeatures.GetItemByName(AName)) return f;
  return nullptr;
}

TQelFeature* TQelListSet::GetFeatureByDesig(const QString& ADes, bool IsComp) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (TQelFeature* f = GetItem(i)->FFeatures.GetItemByDes(ADes, IsComp)) return f;
  return nullptr;
}

// Searches only sets of color 0. The first set that yields a candidate decides, even if a later
// set holds a closer one.
TQelFeature* TQelListSet::GetFeatureByRefFeature(const TQelFeature& ARefFeature) const {
  for (qsizetype i = 0; i < Count(); ++i) {
    if (GetItem(i)->FColor != 0) continue;
    if (TQelFeature* f = GetItem(i)->FFeatures.GetFeatureByRefFeature(ARefFeature)) return f;
  }
  return nullptr;
}

TQelSetItem* TQelListSet::GetSetByFeature(const TQelFeature* AFeature) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->FFeatures.IndexOf(AFeature) >= 0) return GetItem(i);
  return nullptr;
}

bool TQelListSet::IsSeperateFrom(const TQelBox& ABoundBox, bool IgnoreIfEqualCoordinate) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (!GetItem(i)->FFeatures.IsSeperateFrom(ABoundBox, IgnoreIfEqualCoordinate)) return false;
  return true;
}

bool TQelListSet::IsSeperateFrom(const TQelFeature* AFeature) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (!GetItem(i)->IsSeperateFrom(AFeature)) return false;
  return true;
}

int32_t TQelListSet::MaxPadWidthAtPoint(TQelPoint APoint,
                                        QString& AStyle,
                                        int32_t ADrill,
                                        bool IsNeg) const {
  int32_t best = 0;
  AStyle.clear();
  for (qsizetype i = 0; i < Count(); ++i) {
    // A separate string is needed because the call clears its style argument. Passing AStyle
    // directly would erase the style of the best set so far as soon as a later set has no matching
    // pad.
    QString style;
    const int32_t w = GetItem(i)->FFeatures.MaxPadWidthAtPoint(APoint, style, ADrill, IsNeg);
    if (w > best) {
      best = w;
      AStyle = style;
    }
  }
  // The per-list query reports 0 for "nothing found", but here it becomes QelMaxInt, the same
  // value that MinPadWidthAtPoint gives. Callers must test for it before using the width.
  return best <= 0 ? QelMaxInt : best;
}

int32_t TQelListSet::MinPadWidthAtPoint(TQelPoint APoint,
                                        QString& AStyle,
                                        int32_t ADrill,
                                        bool IsNeg) const {
  int32_t best = QelMaxInt;
  AStyle.clear();
  for (qsizetype i = 0; i < Count(); ++i) {
    QString style;
    const int32_t w = GetItem(i)->FFeatures.MinPadWidthAtPoint(APoint, style, ADrill, IsNeg);
    // An unsuccessful set returns QelMaxInt, which is never less than best, so it changes neither
    // the width nor the style.
    if (w < best) {
      best = w;
      AStyle = style;
    }
  }
  return best;
}

void TQelListSet::Mirror(int32_t AOrigin, bool AXMirror) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->FFeatures.Mirror(AOrigin, AXMirror);
}
void TQelListSet::Offset(TQelPoint p) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->FFeatures.Offset(p);
}
void TQelListSet::Rotate90(bool ccw) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->FFeatures.Rotate90(ccw);
}
void TQelListSet::Scale(double AXFactor, double AYFactor) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->FFeatures.Scale(AXFactor, AYFactor);
}

int TQelListSet::PolygonSort(int32_t Gap, bool UseTags, TQelListShape* AShapeList) {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += GetItem(i)->PolygonSort(Gap, UseTags, AShapeList);
  return n;
}
int TQelListSet::RemoveCoveredPadItems() {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += GetItem(i)->FFeatures.RemoveCoveredPadItems();
  return n;
}
int TQelListSet::RemoveCoveredSegments(bool CheckShapes) {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i)
    n += GetItem(i)->FFeatures.RemoveCoveredSegments(CheckShapes);
  return n;
}
int TQelListSet::RemoveDuplicates(bool CheckShapes) {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += GetItem(i)->FFeatures.RemoveDuplicates(CheckShapes);
  return n;
}
int TQelListSet::SplitMultiQuadrantArcs() {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += GetItem(i)->FFeatures.SplitMultiQuadrantArcs();
  return n;
}

// Goes backward because each deletion shifts the sets behind it.
void TQelListSet::PurgeSets() {
  for (qsizetype i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->FeatureCount() == 0) Delete(i);
}

// All sets select into the same layer, one after another. The chain search starts from that
// layer's last set, so segments chosen from an earlier set can draw in connected ones from a later
// set, but not the other way round.
void TQelListSet::SelectFeatures(const TQelBox& ASelectionBox,
                                 TQelLayerItem& ASelectionLayer,
                                 int32_t Chains,
                                 const TQelClassIDs& ObjectTypes) const {
  for (qsizetype i = 0; i < Count(); ++i)
    GetItem(i)->FFeatures.SelectFeatures(ASelectionBox, ASelectionLayer, Chains, ObjectTypes);
}

// Shapes are remembered separately for each set. IncludeSameShapes therefore does not carry over:
// a shape moved out of one set draws nothing from another set unless a feature there was itself
// selected.
void TQelListSet::MoveToLayerBySelection(const TQelBox& ASelectionBox,
                                         TQelLayerItem& ADestLayer,
                                         const TQelBoxCheckResults& SelectCriteria,
                                         bool IncludeSameShapes) {
  for (qsizetype i = 0; i < Count(); ++i)
    GetItem(i)->FFeatures.MoveToLayerBySelection(ASelectionBox, ADestLayer, SelectCriteria,
                                                 IncludeSameShapes);
}

qsizetype TQelListSet::MoveToSetBySelection(const TQelBox& ASelectionBox,
                                            qsizetype ASetIndex,
                                            int32_t AColor,
                                            bool KeepSource) {
  // Any index out of range, such as -1, asks for a new unnamed set at the end, and AColor is used
  // only then. The returned index tells the caller where the features went.
  if (ASetIndex < 0 || ASetIndex >= Count()) {
    Add(std::make_unique<TQelSetItem>(AColor, QString()));
    ASetIndex = Count() - 1;
  }
  TQelSetItem& dest = *GetItem(ASetIndex);
  // The destination is left out, since its features would otherwise be moved or cloned into the
  // very list being walked.
  for (qsizetype i = 0; i < Count(); ++i)
    if (i != ASetIndex) GetItem(i)->MoveToSetBySelection(ASelectionBox, dest, KeepSource);
  return ASetIndex;
}
