/*
 * Models a milled track as a start point, FLocation, followed by a list of steps that carry an end
 * and, for arcs, a centre and direction. A step has no start of its own: it begins where its
 * predecessor ended, so edits have to keep the start point and the list in agreement. BoundBox,
 * FOriginallyClosed and FIsClockwise are stored results derived from that path; path-building
 * calls go through refreshClosed, and the geometric moves through CalculateBoundingBox. Distance
 * queries work on the centreline and subtract half the tool width afterwards. The free function at
 * the end flattens arcs to chords and finds the smallest gap between a slot and another path.
 */
#include "board/QelFeSlot.h"

#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "board/QelSlotGap.h"
#include "board/QelSvg.h"
#include "geometry/QelObjectVisitor.h"
#include "platform/BinaryStream.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Gives the step type for the same curve run backwards: the two arc directions swap and a line
// stays a line. The centre is unaffected, so callers reuse it as it is.
TQelPolyStepType reversedType(TQelPolyStepType t) {
  switch (t) {
    case psLine:
      return psLine;
    case psCCWArc:
      return psCWArc;
    case psCWArc:
      return psCCWArc;
  }
  return psLine;
}

// A path as points: every arc as chords whose bulge stays within kChordBulge.
constexpr double kChordBulge = 1000;

// Writes the start and then the end of each step, with extra points inside larger arcs. A path
// without steps therefore yields exactly one point, which SlotGapToPath has to allow for.
void appendPath(std::vector<QPointF>& out, const TQelPolygon& path) {
  TQelPoint from = path.Start;
  out.emplace_back(from.X, from.Y);
  const TQelListPolyStep& steps = path.Segments();
  for (qsizetype i = 0; i < steps.Count(); ++i) {
    const TQelPolyStepItem& s = *steps.GetItem(i);
    // Arcs with a radius up to kChordBulge become a single chord. The limit also keeps 1 -
    // kChordBulge / r between 0 and 1, inside the domain of acos further down.
    const double r = s.IsArc() ? from.DistanceBetween(s.Center) : 0;
    if (r > kChordBulge) {
      const double sweep = s.CentralAngle(from) * std::numbers::pi / 180;
      const double a0 = std::atan2(double(from.Y) - s.Center.Y, double(from.X) - s.Center.X);
      // A chord spanning angle p bulges by r * (1 - cos(p / 2)); solving that for kChordBulge
      // gives the widest step allowed. With r = 100000 it is 2 * acos(0.99), about 0.283 radians,
      // so a half circle needs 3.1416 / 0.283 = 11.1, rounded up to 12 chords.
      const double perChord = 2 * std::acos(1 - kChordBulge / r);
      const int n = int(std::clamp(std::ceil(std::fabs(sweep) / perChord), 1.0, 4096.0));
      // Interior points only: the last point is taken from EndLocation below, so rounding in the
      // sine and cosine cannot pull the path away from its stored end.
      for (int k = 1; k < n; ++k) {
        const double a = a0 + sweep * k / n;
        out.emplace_back(s.Center.X + r * std::cos(a), s.Center.Y + r * std::sin(a));
      }
    }
    from = s.EndLocation;
    out.emplace_back(from.X, from.Y);
  }
}

double dot(QPointF a, QPointF b) {
  return a.x() * b.x() + a.y() * b.y();
}
// The sign tells on which side of a the vector b lies, and zero means they are parallel;
// segmentsCross builds on this.
double cross(QPointF a, QPointF b) {
  return a.x() * b.y() - a.y() * b.x();
}

// The point of segment a-b nearest to p.
QPointF nearestOnSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double len2 = dot(ab, ab);
  // The projection is clamped to the segment's ends. A segment of zero length gives t = 0 and so
  // returns a, which avoids dividing by zero for single points and repeated ends.
  const double t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
  return a + ab * t;
}

// True for a proper crossing, where each segment has its ends strictly on opposite sides of the
// other. Touching ends and collinear overlap give false; SlotGapToPath still finds a gap of zero
// for those through its end-to-segment distances.
bool segmentsCross(QPointF a, QPointF b, QPointF c, QPointF d) {
  const double d1 = cross(b - a, c - a), d2 = cross(b - a, d - a);
  const double d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// A null shape, or one that is not a drill tool, has width 0, since dynamic_cast yields null in
// both cases.
int32_t toolWidthOf(const TQelShape* s) {
  const auto* tool = dynamic_cast<const TQelShDrillTool*>(s);
  return tool ? tool->Width() : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TQelFeSlotItem::TQelFeSlotItem(TQelPoint ALocation, TQelShape* ADrillTool, bool Plating)
    : TQelFeMech(ALocation, ADrillTool, Plating), FSegments(std::make_unique<TQelListPolyStep>()) {
  // The path is still empty here, so this covers the start alone. Constructors that delegate to
  // this one must extend the box for the steps they add.
  TQelFeSlotItem::CalculateBoundingBox();
}

// Copies the steps, so the polygon keeps its own. They go straight into the list instead of
// through AddSegment, which is why the box and the closed state are worked out once at the end.
TQelFeSlotItem::TQelFeSlotItem(const TQelPolygon& APolygon, TQelShape* ADrillTool, bool Plating)
    : TQelFeSlotItem(APolygon.Start, ADrillTool, Plating) {
  const TQelListPolyStep& steps = APolygon.Segments();
  FSegments->Reserve(steps.Count());
  for (qsizetype i = 0; i < steps.Count(); ++i)
    FSegments->Add(std::make_unique<TQelPolyStepItem>(*steps.GetItem(i)));
  CalculateBoundingBox();
  refreshClosed();
}

// The south-west corner is a provisional start: AddBoundBox moves it to the end of the last step
// it creates. A box of zero extent raises EAssertionFailed, and the unnamed last parameter has no
// effect.
TQelFeSlotItem::TQelFeSlotItem(const TQelBox& ABoundBox,
                               TQelShape* ADrillTool,
                               const TQelPanelCorners& ACorners,
                               bool Plating,
                               int32_t)
    : TQelFeSlotItem(ABoundBox.SW(), ADrillTool, Plating) {
  if (ABoundBox.ZeroExtent()) throw EAssertionFailed();
  AddBoundBox(ABoundBox, ACorners);
  FOriginallyClosed = true;
  FIsClockwise = false;
}

TQelFeSlotItem::TQelFeSlotItem(const TQelBox& ABoundBox, TQelShape* ADrillTool)
    : TQelFeSlotItem(ABoundBox, ADrillTool, TQelPanelCorners(), true, 0) {}

TQelFeSlotItem::TQelFeSlotItem(const TQelListPolyStep& AListPolyStep, TQelShape* ADrillTool)
    : TQelFeSlotItem(TQelPoint(), ADrillTool, false) {
  if (AListPolyStep.Count() == 0) throw EAssertionFailed();
  // The list has no start point, so the end of its last step serves as one, which closes the path.
  // It must be set before the steps are added, because AddSegment compares against it when
  // refreshing the closed state.
  FLocation = AListPolyStep.Last()->EndLocation;
  for (qsizetype i = 0; i < AListPolyStep.Count(); ++i)
    AddSegment(AListPolyStep.GetItem(i)->Clone(TQelPoint(), 0, false));
}

TQelFeSlotItem::~TQelFeSlotItem() = default;

// ---------------------------------------------------------------------------------------------
// Path queries

bool TQelFeSlotItem::IsValidPolygon(int32_t ClosedMarginX, int32_t ClosedMarginY) const {
  // The list's own test runs first, so Last() is asked only of a list that passed it. The margins
  // then say how far the last end may lie from the start.
  return FSegments->IsValidPolygon() &&
         FSegments->Last()->EndLocation.Colocated(FLocation, ClosedMarginX, ClosedMarginY);
}

bool TQelFeSlotItem::GetIsClockwise() {
  // The direction is recomputed while the path is closed; for an open path the stored value is
  // returned unchanged. Updating that stored value is why this getter is not const.
  if (FOriginallyClosed && IsValidPolygon(0, 0)) FIsClockwise = FSegments->GetIsClockWise();
  return FIsClockwise;
}

bool TQelFeSlotItem::GetIsRectangular() const {
  return IsValidPolygon(0, 0) && FSegments->GetIsRectangular();
}

TQelPoint TQelFeSlotItem::GetEndLocation() const {
  // An empty path answers QelNoPoint here, not its start; code that wants to continue the path
  // must fall back to FLocation itself.
  return FSegments->Count() > 0 ? FSegments->Last()->EndLocation : QelNoPoint;
}

TQelPoint TQelFeSlotItem::GetPreviousEndLocation(qsizetype AIndex) const {
  return AIndex == 0 ? FLocation : FSegments->GetItem(AIndex - 1)->EndLocation;
}

double TQelFeSlotItem::DistanceToPrevious(qsizetype AIndex) const {
  return FSegments->DistanceToPrevious(AIndex, GetPreviousEndLocation(AIndex));
}

double TQelFeSlotItem::Length() const {
  double sum = 0;
  for (qsizetype i = 0; i < FSegments->Count(); ++i) sum += DistanceToPrevious(i);
  return sum;
}

int32_t TQelFeSlotItem::RouteWidth() const {
  return toolWidthOf(FShape);
}

qsizetype TQelFeSlotItem::GetIndexOfClosestEdgeTo(TQelPoint ALocation,
                                                  TQelPoint& ClosestPoint,
                                                  double& Distance) const {
  return FSegments->GetIndexOfClosestEdgeToPoint(FLocation, ALocation, ClosestPoint, Distance);
}

bool TQelFeSlotItem::PointOnSegment(TQelPoint APoint, qsizetype AIndex) const {
  return FSegments->PointOnSegment(APoint, AIndex, GetPreviousEndLocation(AIndex), 20000);
}

// Returns null unless the path closes exactly. The steps are cloned, so the caller owns the
// polygon independently of the slot.
std::unique_ptr<TQelPolygon> TQelFeSlotItem::ToPolygon() const {
  if (!IsValidPolygon(0, 0)) return nullptr;
  auto polygon = std::make_unique<TQelPolygon>(FLocation);
  for (qsizetype i = 0; i < FSegments->Count(); ++i)
    polygon->AddSegment(FSegments->GetItem(i)->Clone(TQelPoint(), 0, false));
  return polygon;
}

// ---------------------------------------------------------------------------------------------
// Path edits

void TQelFeSlotItem::refreshClosed() {
  // Call this after changing the list or the start. An open path keeps its last known direction,
  // because the winding is read only when the path is closed.
  FOriginallyClosed = IsValidPolygon(0, 0);
  if (FOriginallyClosed) FIsClockwise = FSegments->GetIsClockWise();
}

qsizetype TQelFeSlotItem::AddSegment(std::unique_ptr<TQelPolyStepItem> APolyStepItem) {
  if (!FShape) throw EAssertionFailed();
  // Read before the move below, after which APolyStepItem is empty. The box then only has to grow
  // by the tool's box at this new end.
  const TQelPoint end = APolyStepItem->EndLocation;
  FSegments->Add(std::move(APolyStepItem));
  BoundBox.Union(
      TQelBox::CreateCentered(FShape->BoundBox.GetWidth(), FShape->BoundBox.GetHeight(), end));
  refreshClosed();
  return FSegments->Count() - 1;
}

// Joins a line or arc to whichever end of the path it touches within Margin, turning it round if
// needed, and returns -1 if it touches neither. With a path from (0,0) to (100,0) and Margin 5, a
// line from (0,3) to (0,50) matches the start by its first point: the new start is (0,50), the new
// first step ends at (0,3), and the old first step now begins there.
qsizetype TQelFeSlotItem::AddSegment(const TQelFeature& AFeSegmentItem, int32_t Margin) {
  if (!FShape) throw EAssertionFailed();
  const auto* segment = dynamic_cast<const TQelFeSegment*>(&AFeSegmentItem);
  const TQelPoint S = AFeSegmentItem.Location();
  // A feature that is not a segment counts as one point. If it touches the path it reaches the
  // exception below, otherwise it is turned away with -1 like the rest.
  const TQelPoint E = segment ? segment->EndLocation() : S;
  const TQelPoint P = FSegments->Count() > 0 ? FSegments->Last()->EndLocation : FLocation;
  const TQelPoint L = FLocation;
  enum { appendForward, appendReversed, prependReversed, prependForward, none } how = none;
  // The order decides ties: the path's end is tried before its start, and unreversed before
  // reversed at the end. On an empty path both ends are FLocation, so a matching feature is
  // appended and the start stays put.
  if (S.Colocated(P, Margin, Margin))
    how = appendForward;
  else if (E.Colocated(P, Margin, Margin))
    how = appendReversed;
  else if (S.Colocated(L, Margin, Margin))
    how = prependReversed;
  else if (E.Colocated(L, Margin, Margin))
    how = prependForward;
  if (how == none) return -1;

  const bool reversed = how == appendReversed || how == prependReversed;
  std::unique_ptr<TQelPolyStepItem> step;
  // A step stores where it finishes in the path's direction: E if the feature runs that way, S if
  // it is turned round.
  const TQelPoint end = how == appendForward || how == prependForward ? E : S;
  const auto* arc = dynamic_cast<const TQelFeArc*>(&AFeSegmentItem);
  if (dynamic_cast<const TQelFeLine*>(&AFeSegmentItem) || (arc && S.DistanceBetween(E) <= Margin)) {
    step = std::make_unique<TQelPolyStepItem>(end);  // a full circle as well
  } else if (arc) {
    TQelPolyStepType t = arc->ClockWise() ? psCWArc : psCCWArc;
    if (reversed) t = reversedType(t);
    step = std::make_unique<TQelPolyStepItem>(end, arc->Center(), t);
  } else {
    // Raised before the list or the start is touched, so a rejected feature leaves the slot as it
    // was.
    throw Exception(QStringLiteral("Unknown object type during contour creation"));
  }

  qsizetype result;
  TQelPoint grown;
  if (how == appendForward || how == appendReversed) {
    grown = step->EndLocation;
    FSegments->Add(std::move(step));
    result = FSegments->Count() - 1;
  } else {
    FSegments->Insert(0, std::move(step));
    // The inserted step ends at the old start, so the path now begins at the feature's other
    // point. That point is also the one the box has to grow by.
    FLocation = how == prependReversed ? E : S;
    grown = FLocation;
    result = FSegments->Count() - 1;
  }
  BoundBox.Union(
      TQelBox::CreateCentered(FShape->BoundBox.GetWidth(), FShape->BoundBox.GetHeight(), grown));
  refreshClosed();
  return result;
}

void TQelFeSlotItem::AddBoundBox(const TQelBox& ABoundBox, const TQelPanelCorners& ACorners) {
  // The list creates the steps from the box and corners without knowing the slot's start, so the
  // start is then set to the last end to keep the loop closed.
  FSegments->AddBoundBox(ABoundBox, ACorners);
  if (FSegments->Count() > 0) FLocation = FSegments->Last()->EndLocation;
  BoundBox = ABoundBox;
}

void TQelFeSlotItem::RemoveSmallSegments(int32_t ALimit) {
  // The list does not hold the start point, so leading steps are checked here. Each deletion
  // brings up a new first step, tested against the same unmoved start; a path whose ends all lie
  // within ALimit of it ends up empty.
  while (FSegments->Count() > 0 &&
         FSegments->First()->EndLocation.Colocated(FLocation, ALimit, ALimit))
    FSegments->Delete(0);
  FSegments->RemoveSmallSegments(ALimit);
}

// Rebuilds the list back to front. A step stores its end, so a reversed step takes its end from
// the step before but its centre and type from the step it retraces: start A with steps to B, C, D
// becomes start D with steps to C, B, A.
void TQelFeSlotItem::ReverseDirection() {
  const qsizetype n = FSegments->Count();
  if (n == 0) return;
  auto list = std::make_unique<TQelListPolyStep>();
  list->Reserve(n);
  for (qsizetype i = n - 2; i >= 0; --i) {
    const TQelPolyStepItem& after = *FSegments->GetItem(i + 1);
    list->Add(std::make_unique<TQelPolyStepItem>(FSegments->GetItem(i)->EndLocation, after.Center,
                                                 reversedType(after.PolyStepType())));
  }
  const TQelPolyStepItem& first = *FSegments->GetItem(0);
  list->Add(std::make_unique<TQelPolyStepItem>(FLocation, first.Center,
                                               reversedType(first.PolyStepType())));
  // The old start has already been used as the last new end, and the old last end must be read
  // before the list is replaced on the next line.
  FLocation = FSegments->Last()->EndLocation;
  FSegments = std::move(list);
  if (FOriginallyClosed) FIsClockwise = !FIsClockwise;
}

void TQelFeSlotItem::ConvertLinesToArcs() {
  if (FSegments->Count() < 3) return;
  // Taken before the conversion, which rewrites the list. A loop is afterwards anchored again at
  // its last end, so that start and end still coincide.
  const bool closed = IsValidPolygon(0, 0);
  FSegments->ConvertLinesToArcs(closed);
  if (closed && FSegments->Count() > 0) FLocation = FSegments->Last()->EndLocation;
}

void TQelFeSlotItem::TagScoringProtection(bool SkipScoringProtectionX,
                                          bool SkipScoringProtectionY) {
  // A tag already set is kept. Otherwise X contributes 10 and Y 20, so skipping both gives 30.
  if (Tag() != 0) return;
  SetTag((SkipScoringProtectionX ? 10 : 0) + (SkipScoringProtectionY ? 20 : 0));
}

std::vector<std::unique_ptr<TQelFeature>> TQelFeSlotItem::SegmentFeatures(TQelShape* ABrush) const {
  std::vector<std::unique_ptr<TQelFeature>> result;
  result.reserve(size_t(FSegments->Count()));
  TQelPoint prev = FLocation;
  for (qsizetype i = 0; i < FSegments->Count(); ++i) {
    const TQelPolyStepItem& s = *FSegments->GetItem(i);
    if (s.IsArc())
      result.push_back(std::make_unique<TQelFeArc>(prev, s.EndLocation, s.Center,
                                                   s.PolyStepType() == psCWArc, ABrush));
    else
      result.push_back(std::make_unique<TQelFeLine>(prev, s.EndLocation, ABrush));
    prev = s.EndLocation;
  }
  // The first feature carries the number of features that follow it: a path of four steps gives
  // tag 3. An empty path returns an empty vector and sets no tag.
  if (!result.empty()) result.front()->SetTag(checkedNarrow<int32_t>(FSegments->Count() - 1));
  return result;
}

// Tests whether the milled width swallows the feature. For a round basic shape its radius is added
// to the distance of its centre: with a tool 1000 wide, a pad 400 wide at distance 250 gives 450 <
// 500 and is covered, while at 300 it gives 500 and is not. Other shapes need the four corners of
// their box within half the width.
bool TQelFeSlotItem::CoversFeature(const TQelFeature& AFeature) const {
  const int32_t half = RouteWidth() / 2;
  if (RouteWidth() == 0) return false;
  TQelPoint closest;
  double distance = 0;
  const TQelShape* shape = AFeature.Shape();
  if (dynamic_cast<const TQelShBasic*>(shape) && shape->ShapeStyle() == ShsRound) {
    GetIndexOfClosestEdgeTo(AFeature.Location(), closest, distance);
    return AFeature.BoundBox.GetWidth() / 2 + distance < half;
  }
  for (int i = 0; i < 4; ++i) {
    GetIndexOfClosestEdgeTo(AFeature.BoundBox.GetCornerByIndex(i), closest, distance);
    if (!(distance < half)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The feature's own operations

void TQelFeSlotItem::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelFeSlotItem(*this);
}

// The order is the stored format: base data, closed flag, direction flag, then the steps. A reader
// has to take them in the same sequence.
void TQelFeSlotItem::WriteToStream(QIODevice& AStream) const {
  TQelFeMech::WriteToStream(AStream);
  BinaryStream::writeBoolean(AStream, FOriginallyClosed);
  BinaryStream::writeBoolean(AStream, FIsClockwise);
  FSegments->WriteToStream(AStream);
}

TQelBox TQelFeSlotItem::CalculateBoundingBox() {
  // A 0.1 mm tool is the readers' stand-in for "no tool": the path alone counts.
  const bool noTool = RouteWidth() == 100000;
  // Without a tool the box starts cleared and grows by bare step ends; the base box, which would
  // bring in the tool's size, is left out.
  TQelBox box = noTool ? TQelBox::Cleared() : TQelFeMech::CalculateBoundingBox();
  const int32_t w = noTool || !FShape ? 0 : FShape->BoundBox.GetWidth();
  const int32_t h = noTool || !FShape ? 0 : FShape->BoundBox.GetHeight();
  if (FSegments)
    for (qsizetype i = 0; i < FSegments->Count(); ++i)
      box.Union(TQelBox::CreateCentered(w, h, FSegments->GetItem(i)->EndLocation));
  BoundBox = box;
  return BoundBox;
}

// Decided from the bounding boxes alone, so it can be true where the box meets no milled material,
// such as inside a bend of the path.
bool TQelFeSlotItem::IntersectsWith(const TQelBox& ABox) const {
  const TQelBoxCheckResult r = ABox.Check(BoundBox);
  return r == crSurrounds || r == crOverlap || r == crIdentical;
}

// Adds one tool footprint to length times width, the footprint standing for the two half-tool ends
// of the stroke. A length of 1000 and a width of 200 give 200000 plus the tool's area. Places
// where the path crosses itself count twice.
int64_t TQelFeSlotItem::Area() const {
  const int64_t toolArea = FShape ? FShape->Area() : 0;
  const double width = dynamic_cast<const TQelShDrillTool*>(FShape) ? RouteWidth()
                       : FShape                                     ? FShape->BoundBox.GetWidth()
                                                                    : 0;
  return checkedAdd(toolArea, Round(Length() * width));
}

std::unique_ptr<TQelFeature> TQelFeSlotItem::Clone(TQelPoint AOffset,
                                                   float ARotation,
                                                   bool Mirrored) const {
  const float rotation = static_cast<float>(qelCheckedRotation(ARotation));
  auto copy = std::make_unique<TQelFeSlotItem>(FLocation, FShape, FPlating);
  // The copy is built at the untransformed start and moved here; the steps below are cloned with
  // the same offset, rotation and mirroring, so start and steps stay together. AddSegment needs a
  // tool, so a slot with steps but no tool raises EAssertionFailed.
  copy->CloneTransform(AOffset, Mirrored, rotation);
  copy->SetName(Name());
  for (qsizetype i = 0; i < FSegments->Count(); ++i)
    copy->AddSegment(FSegments->GetItem(i)->Clone(AOffset, rotation, Mirrored));
  // An unmoved "Outer" slot takes over the stored box, which may differ from the one AddSegment
  // accumulates, as after AddBoundBox.
  if (Name() == QLatin1String("Outer") && AOffset == TQelPoint() && std::fabs(rotation) <= 0.0001f)
    copy->BoundBox = BoundBox;
  // At an angle such as 45 degrees the quadrant borders no longer fall where they did on the arcs,
  // so arcs over several quadrants are split; multiples of 90 keep them as they are.
  if (Round(rotation) % 90 != 0) copy->FSegments->SplitMultiQuadrantArcs(copy->FLocation);
  copy->SetNetName(NetName());
  copy->SetDes(Des());
  copy->SetPinNr(PinNr());
  copy->SetPinName(PinName());
  copy->SetAttr(Attr());
  return copy;
}

bool TQelFeSlotItem::Colocated(const TQelFeature& AFeature, bool CheckShapes) const {
  if (!TQelFeMech::Colocated(AFeature, CheckShapes)) return false;
  const auto* other = dynamic_cast<const TQelFeSlotItem*>(&AFeature);
  if (!other) return false;
  const qsizetype n = FSegments->Count();
  if (n != other->FSegments->Count()) return false;
  const TQelPoint end = GetEndLocation(), otherEnd = other->GetEndLocation();
  if (FLocation == other->FLocation && end == otherEnd) {
    for (qsizetype i = 0; i < n; ++i)
      if (!FSegments->GetItem(i)->SameProperties(*other->FSegments->GetItem(i))) return false;
    return true;
  }
  // What remains is the same path run the other way, so the ends must match crosswise.
  if (FLocation != otherEnd || end != other->FLocation) return false;
  for (qsizetype i = 0; i < n; ++i) {
    const TQelPolyStepItem& mine = *FSegments->GetItem(i);
    const TQelPolyStepItem& theirs = *other->FSegments->GetItem(n - 1 - i);
    if (mine.PolyStepType() != reversedType(theirs.PolyStepType()) || mine.Center != theirs.Center)
      return false;
    // Step i here retraces their step n-1-i, whose start is the end of their step n-2-i. With n =
    // 3, our step 0 must end where their step 1 ends. The last step has no such predecessor, and
    // its end was compared with their start above.
    if (i < n - 1 && mine.EndLocation != other->FSegments->GetItem(n - 2 - i)->EndLocation)
      return false;
  }
  return true;
}

TQelPoint TQelFeSlotItem::ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const {
  TQelPoint result = TQelFeMech::ClosestPointTo(APoint, SqrDist);
  int64_t d = 0;
  const TQelPoint p = FSegments->ClosestPointTo(APoint, d);
  // The count is checked because d starts at 0: without it an empty path could win with a distance
  // nobody measured.
  if (FSegments->Count() > 0 && d < SqrDist) {
    SqrDist = d;
    result = p;
  }
  return result;
}

TQelPoint TQelFeSlotItem::ShortestDistanceTo(TQelPoint APoint, double& Distance) const {
  TQelPoint closest = FLocation;
  double d = FLocation.DistanceBetween(APoint);
  if (FSegments->Count() > 0) GetIndexOfClosestEdgeTo(APoint, closest, d);
  const int32_t half = RouteWidth() / 2;
  // Measured to the edge of the milled track, so it turns negative inside it: with a tool 1000
  // wide, a centreline distance of 800 gives 300 and one of 400 gives -100. An empty path is
  // measured from its start.
  Distance = d - half;
  closest.Move(half, APoint);
  return closest;
}

// Steps hold absolute positions, so the start and the list must undergo the same change before the
// box is rebuilt. Offset, Rotate, Rotate90 and Scale follow the same pattern.
void TQelFeSlotItem::Mirror(int32_t AOrigin, bool AXMirror) {
  FLocation.Mirror(AOrigin, AXMirror);
  FSegments->Mirror(AOrigin, AXMirror);
  CalculateBoundingBox();
}

void TQelFeSlotItem::Offset(TQelPoint p) {
  FLocation.AddPoint(p);
  FSegments->Offset(p);
  CalculateBoundingBox();
}

void TQelFeSlotItem::Rotate(double ARotation) {
  // Checked before anything moves: an infinite angle must not leave the path half turned.
  const double rotation = qelCheckedRotation(ARotation);
  FLocation.Rotate(static_cast<float>(rotation));
  FSegments->Rotate(rotation);
  CalculateBoundingBox();
}

void TQelFeSlotItem::Rotate90(bool ccw) {
  FLocation.Rotate90(ccw, 0, 0);
  FSegments->Rotate90(ccw);
  CalculateBoundingBox();
}

// Scales positions only; the tool and so the width of the track stay the same.
void TQelFeSlotItem::Scale(double AXFactor, double AYFactor) {
  FLocation.MultiplyBy(AXFactor, AYFactor);
  FSegments->Scale(AXFactor, AYFactor);
  CalculateBoundingBox();
}

void TQelFeSlotItem::svgLines(QByteArray& AOut, QByteArrayView AHead) const {
  svgPathLines(AOut, AHead, FLocation, *FSegments);
}

void TQelFeSlotItem::WriteToSvg(QByteArray& AOut) const {
  const int32_t w = RouteWidth();
  QByteArray head = "<path stroke-width=\"";
  appendSvgLength(head, w);
  head += "\" ";
  // A closed outline of a hair-thin tool is an area to fill; everything else is a stroke.
  if (!(FSegments->IsValidPolygon() && w < 50000)) head += "fill=\"none\" ";
  head += "stroke-linecap=\"round\"";
  svgLines(AOut, head);
}

void TQelFeSlotItem::WriteToSvgContour(QByteArray& AOut) const {
  QByteArray head = "<path class=\"QELSlot_";
  // The name is free text placed inside an attribute, hence the escaping.
  appendSvgEscaped(head, Name().toUtf8());
  head += "\" ";
  // The name picks the drawing: "Outer" has no stroke and no fill attribute, so SVG's default fill
  // applies; "Inner" is filled and stroked at tool width; other names are stroked only. Case is
  // ignored here, unlike in Clone.
  if (Name().compare(QLatin1String("Outer"), Qt::CaseInsensitive) == 0) {
    head += "stroke-width=\"0\"";
  } else {
    head += "stroke=\"black\" stroke-width=\"";
    appendSvgLength(head, RouteWidth());
    // Both literals begin with the quote that closes the stroke-width value opened above.
    if (Name().compare(QLatin1String("Inner"), Qt::CaseInsensitive) == 0)
      head += "\" fill=\"black\"";
    else
      head += "\" fill=\"none\" stroke-linecap=\"round\"";
  }
  svgLines(AOut, head);
}

QString TQelFeSlotItem::ToString() const {
  QString s = TQelFeMech::ToString();
  for (qsizetype i = 0; i < FSegments->Count(); ++i)
    s += kCrLf + QStringLiteral("Segment ") + QString::number(i) + QStringLiteral(": ") +
         FSegments->GetItem(i)->AsText();
  s += kCrLf + (FPlating ? QStringLiteral("Plated") : QStringLiteral("Unplated")) +
       QStringLiteral(" milling track");
  if (FOriginallyClosed)
    s += kCrLf + (FIsClockwise ? QStringLiteral("C") : QStringLiteral("Counter-c")) +
         QStringLiteral("lockwise closed loop contour");
  return s;
}

// Returns the distance from the path to the edge of the milled track, negative where they overlap.
// OnPath and OnSlot are the nearest pair of points, with OnSlot on the centreline: a centreline
// gap of 700 with a tool 1000 wide returns 200.
double SlotGapToPath(const TQelFeSlotItem& ASlot,
                     const TQelPolygon& APath,
                     bool Closed,
                     TQelPoint& OnPath,
                     TQelPoint& OnSlot) {
  TQelPolygon centre(ASlot.Location());
  for (qsizetype i = 0; i < ASlot.Segments().Count(); ++i)
    centre.AddSegment(ASlot.Segments().GetItem(i)->Clone({0, 0}, 0, false));
  std::vector<QPointF> slot, path;
  appendPath(slot, centre);
  appendPath(path, APath);
  // Adds the edge back to the start. If the path already ended there, the edge has zero length,
  // which nearestOnSegment handles.
  if (Closed) path.push_back(path.front());
  // Segments that do not cross are nearest at an end of one of them.
  double best = INFINITY;
  QPointF bestOnPath, bestOnSlot;
  const auto consider = [&](QPointF onPath, QPointF onSlot) {
    const QPointF d = onPath - onSlot;
    const double gap = std::sqrt(dot(d, d));
    if (gap < best) best = gap, bestOnPath = onPath, bestOnSlot = onSlot;
  };
  // A lone point still counts as one segment with both ends equal, so a slot without steps is
  // measured as well; the std::min on the second index below serves this case.
  const size_t ns = slot.size() == 1 ? 1 : slot.size() - 1;
  const size_t np = path.size() == 1 ? 1 : path.size() - 1;
  // Two segments are no nearer than their boxes: a rout of hundreds of steps beside a region of
  // thousands of edges measures only the pairs whose boxes come within the best gap so far, its
  // steps taken nearest to the path's box first.
  const auto boxOf = [](const std::vector<QPointF>& pts, size_t k) {
    const QPointF a = pts[k], b = pts[std::min(k + 1, pts.size() - 1)];
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
  };
  const auto boxGap = [](const QRectF& p, const QRectF& q) {
    const double dx = std::max({0.0, q.left() - p.right(), p.left() - q.right()});
    const double dy = std::max({0.0, q.top() - p.bottom(), p.top() - q.bottom()});
    return std::sqrt(dx * dx + dy * dy);
  };
  std::vector<QRectF> pathBoxes(np);
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (size_t j = 0; j < np; ++j) {
    const QRectF& b = pathBoxes[j] = boxOf(path, j);
    left = std::min(left, b.left()), top = std::min(top, b.top());
    right = std::max(right, b.right()), bottom = std::max(bottom, b.bottom());
  }
  const QRectF pathBox(QPointF(left, top), QPointF(right, bottom));
  std::vector<std::pair<double, size_t>> slotOrder(ns);
  for (size_t i = 0; i < ns; ++i) slotOrder[i] = {boxGap(boxOf(slot, i), pathBox), i};
  // Pairs sort by gap first, so once one step's gap reaches the best found, the later ones cannot
  // improve on it and the loop may stop instead of skip.
  std::sort(slotOrder.begin(), slotOrder.end());
  for (const auto& [gapToPath, i] : slotOrder) {
    if (best <= 0 || gapToPath >= best) break;
    const QPointF a = slot[i], b = slot[std::min(i + 1, slot.size() - 1)];
    const QRectF slotBox = boxOf(slot, i);
    for (size_t j = 0; j < np && best > 0; ++j) {
      if (boxGap(slotBox, pathBoxes[j]) >= best) continue;
      const QPointF c = path[j], d = path[std::min(j + 1, path.size() - 1)];
      if (segmentsCross(a, b, c, d)) {
        // Solves for the crossing along a-b; the divisor is nonzero because segments that properly
        // cross are not parallel. For (0,0)-(10,0) and (4,-5)-(4,5), t = 40 / 100, giving (4,0).
        // Passing the point twice makes the gap 0, which ends both loops.
        const double t = cross(c - a, d - c) / cross(b - a, d - c);
        consider(a + (b - a) * t, a + (b - a) * t);
        continue;
      }
      for (const QPointF p : {c, d}) consider(p, nearestOnSegment(p, a, b));
      for (const QPointF p : {a, b}) consider(nearestOnSegment(p, c, d), p);
    }
  }
  OnPath = TQelPoint(int32_t(std::lround(bestOnPath.x())), int32_t(std::lround(bestOnPath.y())));
  OnSlot = TQelPoint(int32_t(std::lround(bestOnSlot.x())), int32_t(std::lround(bestOnSlot.y())));
  return best - ASlot.RouteWidth() / 2;
}
