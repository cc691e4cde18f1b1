// Contour steps and step lists: transforms, measures, nearest edges and the clipping-library paths.
#include "geometry/QelBasePolygon.h"

#include "geometry/QelBasePolyStepDetail.h"

#include "platform/BinaryStream.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <polyclipping/clipper.hpp>

#include <QIODevice>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

// Brings a direction into -180 .. 180 degrees.
double normalizeAngle(double a) {
  // Infinity minus 360 is still infinity, so without this test the loops below would never end for
  // such a value.
  if (!std::isfinite(a)) return a;
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
  // Both ends of the range are kept as they are: 270 becomes -90, while 180 and -180 each stay.
  return a;
}

// Sorting each axis on its own lets the points come in either order: (5, 1) and (2, 8) give the
// box 2, 1, 5, 8.
TQelBox spanBox(TQelPoint a, TQelPoint b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

}  // namespace

namespace contour_detail {

// Takes the difference of the two directions from the centre, then adds or removes one turn when
// its sign disagrees with the arc type. From 170 to -170 degrees the difference is -340: a
// counter-clockwise arc gets 20, a clockwise one keeps -340.
double sweepDegrees(const TQelPolyStepItem& step, TQelPoint start) {
  // An arc that ends where it starts counts as having no sweep, so a full circle has to be made of
  // several arcs, as TQelPolygon::CreateCircle does with four quarters.
  if (!step.IsArc() || start == step.EndLocation) return 0;
  const double a = step.Center.AngleTo(start);
  const double c = step.AngleFromCenter();
  double d = c - a;
  if (step.PolyStepType() == psCCWArc) {
    if (d < 0) d += 360;
  } else if (d > 0) {
    d -= 360;
  }
  return d;
}

void appendFlattened(const TQelPolyStepItem& step, TQelPoint prev, double length, int NumbOfSegments,
                     int MinArcLength, std::vector<TQelPoint>& out) {
  if (step.IsArc()) {
    int64_t n = 0;
    double c = 0;
    // An arc no longer than MinArcLength keeps n at 0 and becomes one chord to its end.
    if (length > MinArcLength) {
      if (NumbOfSegments > 0) {
        n = NumbOfSegments;
      } else {
        // Only the branch that derives the count divides by MinArcLength; with a fixed
        // NumbOfSegments a value of 0 is accepted.
        if (MinArcLength <= 0) throw EZeroDivide();
        // Rounding down keeps each piece at least MinArcLength long: 100000 with a minimum of
        // 35000 gives n = 2 and c = 50000.
        n = Trunc(length / MinArcLength);
      }
      c = length / double(n);
    }
    // This can fail for a fixed count only. With 4 segments and a minimum of 20000, an arc of
    // 60000 would get pieces of 15000, so it stays one chord.
    if (n > 1 && c >= MinArcLength) {
      // Walked back from the end, then stored from the start onwards.
      const size_t first = out.size();
      // An arc in n pieces has n - 1 inner points. With n = 4, k = 1 is nearest the end and goes
      // to slot 2, and k = 3 goes to slot 0.
      out.resize(first + size_t(n - 1));
      for (int64_t k = 1; k < n; ++k) {
        // Each point starts again from the exact end, so coordinate rounding does not add up from
        // one point to the next.
        TQelPoint p = step.EndLocation;
        p.MoveAlongArc(double(k) * c, step.Center, step.PolyStepType() == psCCWArc);
        out[first + size_t(n - 1 - k)] = p;
      }
    }
  }
  (void)prev;
  // The end is stored unchanged and last, so the vertices of the contour survive flattening
  // exactly.
  out.push_back(step.EndLocation);
}

// The list must hold at least one step, because the start of the first step is read from the last
// one; Area() checks the count before it calls this.
std::vector<TQelPoint> flattenedVertices(const TQelListPolyStep& list, int NumbOfSegments, int MinArcLength) {
  std::vector<TQelPoint> out;
  out.reserve(size_t(list.Count()) + 8);
  // Steps store only their end. In a closed contour the first step therefore starts where the last
  // one ends.
  TQelPoint prev = list.Last()->EndLocation;
  for (qsizetype i = 0; i < list.Count(); ++i) {
    const TQelPolyStepItem& s = *list.GetItem(i);
    // The length matters for arcs only, so lines skip the distance calculation.
    const double length = s.IsArc() ? list.DistanceToPrevious(i, prev) : 0;
    appendFlattened(s, prev, length, NumbOfSegments, MinArcLength, out);
    prev = s.EndLocation;
  }
  return out;
}

}  // namespace contour_detail

using namespace contour_detail;

// ---------------------------------------------------------------------------------------------
// TQelPolyStepItem

TQelPolyStepItem::TQelPolyStepItem(TQelPoint AEnd, TQelPoint ACenter, TQelPolyStepType APolyStepType)
    : EndLocation(AEnd), Center(ACenter), fPolyStepType(APolyStepType) {}

TQelPolyStepItem::TQelPolyStepItem(TQelPoint AEnd) : EndLocation(AEnd) {}

TQelPolyStepItem::TQelPolyStepItem(const TQelPolyStepItem& APolyStepItem)
    : TQelObject(APolyStepItem),
      EndLocation(APolyStepItem.EndLocation),
      Center(APolyStepItem.Center),
      fPolyStepType(APolyStepItem.fPolyStepType) {}

// Resetting the centre of a line matters to SameProperties(), which compares centres whatever the
// type: a former arc would otherwise differ from an equal line.
void TQelPolyStepItem::SetPolyStepType(TQelPolyStepType AType) {
  fPolyStepType = AType;
  if (AType == psLine) Center = {};
}

// Rotation comes before the offset, and the order counts: (10, 0) turned by 180 degrees and
// shifted by (5, 0) gives (-5, 0), the other way round (-15, 0). The centre goes through the same
// two operations, so the arc keeps its shape.
std::unique_ptr<TQelPolyStepItem> TQelPolyStepItem::Clone(TQelPoint AOffset, float ARotation, bool) const {
  auto copy = std::make_unique<TQelPolyStepItem>(*this);
  copy->EndLocation.Rotate(ARotation);
  copy->EndLocation.AddPoint(AOffset);
  if (IsArc()) {
    copy->Center.Rotate(ARotation);
    copy->Center.AddPoint(AOffset);
  }
  return copy;
}

// A reflection reverses the sense of rotation, so a counter-clockwise arc has to become a
// clockwise one to bulge to the same side of the contour. ChangeDirection() leaves lines alone.
void TQelPolyStepItem::Mirror(int32_t AOrigin, bool AXMirror) {
  EndLocation.Mirror(AOrigin, AXMirror);
  Center.Mirror(AOrigin, AXMirror);
  ChangeDirection();
}

void TQelPolyStepItem::Move(double ALength, TQelPoint ADirection) {
  EndLocation.Move(ALength, ADirection);
  if (IsArc()) Center.Move(ALength, ADirection);
}

void TQelPolyStepItem::Offset(TQelPoint p) {
  EndLocation.AddPoint(p);
  if (IsArc()) Center.AddPoint(p);
}

// End and centre turn by the same single-precision angle. TQelPolygon::Rotate() narrows the angle
// for its start point in the same way, which keeps a closed contour closed.
void TQelPolyStepItem::Rotate(double ARotation, TQelPoint AOrigin) {
  const float rot = static_cast<float>(ARotation);
  EndLocation.Rotate(rot, AOrigin);
  if (IsArc()) Center.Rotate(rot, AOrigin);
}

void TQelPolyStepItem::Rotate90(bool ccw) {
  EndLocation.Rotate90(ccw, 0, 0);
  Center.Rotate90(ccw, 0, 0);
}

// No radius is stored: Radius() measures it from the scaled centre and end, so nothing else needs
// updating here.
void TQelPolyStepItem::Scale(double AXFactor, double AYFactor) {
  EndLocation.MultiplyBy(AXFactor, AYFactor);
  Center.MultiplyBy(AXFactor, AYFactor);
}

void TQelPolyStepItem::ChangeDirection() {
  if (fPolyStepType == psCCWArc)
    fPolyStepType = psCWArc;
  else if (fPolyStepType == psCWArc)
    fPolyStepType = psCCWArc;
}

// -1 marks a line, which has no radius; code that multiplies by this value has to test IsArc()
// first.
double TQelPolyStepItem::Radius() const { return IsArc() ? Center.DistanceBetween(EndLocation) : -1; }

double TQelPolyStepItem::AngleFromCenter() const { return Center.AngleTo(EndLocation); }

// The direction of travel on an arc is at right angles to the radius: 90 degrees ahead of it
// counter-clockwise, 90 behind it clockwise. A counter-clockwise start at 135 degrees gives 225,
// normalized to -135.
double TQelPolyStepItem::AngleOfEntry(TQelPoint StartPoint) const {
  if (!IsArc()) return normalizeAngle(StartPoint.AngleTo(EndLocation));
  const double a = Center.AngleTo(StartPoint);
  return normalizeAngle(fPolyStepType == psCCWArc ? a + 90 : a - 90);
}

// A line leaves in the direction it entered. For an arc the tangent is taken at its end, and
// StartPoint plays no part.
double TQelPolyStepItem::AngleOfExit(TQelPoint StartPoint) const {
  if (!IsArc()) return AngleOfEntry(StartPoint);
  const double a = AngleFromCenter();
  return normalizeAngle(fPolyStepType == psCCWArc ? a + 90 : a - 90);
}

// Single-precision counterpart of sweepDegrees(), with the same one-turn correction. Equal start
// and end directions give 0, not a full turn.
float TQelPolyStepItem::CentralAngle(TQelPoint StartPoint) const {
  if (!IsArc()) return 0;
  const float a = static_cast<float>(Center.AngleTo(StartPoint));
  const float c = static_cast<float>(AngleFromCenter());
  float d = c - a;
  if (fPolyStepType == psCCWArc) {
    if (c < a) d += 360;
  } else if (c > a) {
    d -= 360;
  }
  return d;
}

TQuadrant TQelPolyStepItem::QuadrantFromCenter() const { return Center.QuadrantTo(EndLocation); }

// An empty set of quadrants stands for the one that holds the step's own end, seen from the
// centre.
float TQelPolyStepItem::QuadrantLimit(TQuadrant Quadrants) const {
  const TQuadrant q = Quadrants.IsEmpty() ? QuadrantFromCenter() : Quadrants;
  return static_cast<float>(QuadrantLimitAngle(q, fPolyStepType == psCWArc));
}

// A step does not know where it starts, so its end is the one candidate it can offer. Distances to
// the edge itself come from GetEdgeDistanceToPoint(), which is given the start.
TQelPoint TQelPolyStepItem::ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const {
  SqrDist = EndLocation.SqrDistanceBetween(APoint);
  return EndLocation;
}

QString TQelPolyStepItem::AsText() const {
  if (!IsArc()) return QStringLiteral("Line to ") + EndLocation.AsText();
  // The two halves join to "Counter-clockwise" or "Clockwise".
  return (fPolyStepType == psCCWArc ? QStringLiteral("Counter-c") : QStringLiteral("C")) +
         QStringLiteral("lockwise arc to ") + EndLocation.AsText() + QStringLiteral(", center at ") +
         Center.AsText();
}

// The base comparison has to succeed before the cast, which does no type check of its own.
bool TQelPolyStepItem::SameProperties(const TQelObject& AQelObject) const {
  if (!TQelObject::SameProperties(AQelObject)) return false;
  const auto& other = static_cast<const TQelPolyStepItem&>(AQelObject);
  return fPolyStepType == other.fPolyStepType && EndLocation == other.EndLocation && Center == other.Center;
}

void TQelPolyStepItem::WriteToStream(QIODevice& AStream) const {
  TQelObject::WriteToStream(AStream);
  BinaryStream::writeUInt8(AStream, fPolyStepType);
  EndLocation.WriteToStream(AStream);
  // Lines are written without a centre. The type byte ahead of the points tells which of the two
  // layouts follows, so it has to be written first.
  if (IsArc()) Center.WriteToStream(AStream);
}

// ---------------------------------------------------------------------------------------------
// TQelListPolyStep: lookups and transforms

TQelPolyStepItem* TQelListPolyStep::GetItemByID(int32_t AID) const {
  // The casts in these lookups are unchecked and rely on the list holding nothing but steps.
  return static_cast<TQelPolyStepItem*>(TQelList::GetItemByID(AID));
}
TQelPolyStepItem* TQelListPolyStep::GetItemByName(const QString& AName) const {
  return static_cast<TQelPolyStepItem*>(TQelList::GetItemByName(AName));
}
TQelPolyStepItem* TQelListPolyStep::GetItemByTag(int32_t ATag) const {
  return static_cast<TQelPolyStepItem*>(TQelList::GetItemByTag(ATag));
}

TQelPolyStepItem* TQelListPolyStep::GetItemNext(qsizetype Index) const {
  // Taking the index modulo a count of 0 would be undefined, so an empty list is reported by an
  // exception.
  if (Count() == 0) throw EZeroDivide();
  return GetItem((Index + 1) % Count());
}

// The contour is treated as closed: the step before index 0 is the last one.
TQelPolyStepItem* TQelListPolyStep::GetItemPrevious(qsizetype Index) const {
  return GetItem(Index == 0 ? Count() - 1 : Index - 1);
}

TQelPolyStepItem* TQelListPolyStep::AddLine(TQelPoint AEnd) { return Add(std::make_unique<TQelPolyStepItem>(AEnd)); }

TQelPolyStepItem* TQelListPolyStep::AddArc(TQelPoint AEnd, TQelPoint ACenter, TQelPolyStepType AType) {
  return Add(std::make_unique<TQelPolyStepItem>(AEnd, ACenter, AType));
}

// A step's start is the end of the step before it, and for index 0 the end of the last step. This
// holds for closed contours only.
TQelPoint TQelListPolyStep::startOf(qsizetype AIndex) const {
  return GetItem(AIndex == 0 ? Count() - 1 : AIndex - 1)->EndLocation;
}

std::unique_ptr<TQelListPolyStep> TQelListPolyStep::Clone(TQelPoint AOffset, float ARotation, bool Mirrored) const {
  auto copy = std::make_unique<TQelListPolyStep>();
  copy->Reserve(Count());
  for (qsizetype i = 0; i < Count(); ++i) copy->Add(GetItem(i)->Clone(AOffset, ARotation, Mirrored));
  return copy;
}

void TQelListPolyStep::Mirror(int32_t AOrigin, bool AXMirror) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Mirror(AOrigin, AXMirror);
}
void TQelListPolyStep::Offset(TQelPoint p) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Offset(p);
}
void TQelListPolyStep::MoveSegments(double ALength, TQelPoint ADirection) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Move(ALength, ADirection);
}
// The turn is about the origin of the coordinates, not about the middle of the contour.
void TQelListPolyStep::Rotate(double ARotation) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Rotate(ARotation, TQelPoint());
}
void TQelListPolyStep::Rotate90(bool ccw) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Rotate90(ccw);
}
void TQelListPolyStep::Scale(double AXFactor, double AYFactor) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Scale(AXFactor, AYFactor);
}

// Leaves the list empty and hands ownership of the steps to the caller, in their old order.
// Extracting from the back means no remaining items have to move up.
std::vector<std::unique_ptr<TQelPolyStepItem>> TQelListPolyStep::takeAllSteps() {
  std::vector<std::unique_ptr<TQelPolyStepItem>> steps(static_cast<size_t>(Count()));
  for (qsizetype i = Count() - 1; i >= 0; --i) {
    std::unique_ptr<TQelObject> o = ExtractAt(i);
    // ExtractAt() returns the base type, so ownership passes through the raw pointer; nothing
    // between release and reset can throw and lose the step.
    steps[size_t(i)].reset(static_cast<TQelPolyStepItem*>(o.release()));
  }
  return steps;
}

// Appends to whatever the list already holds and leaves the vector empty. ConvertArcsToLines()
// relies on this to join two partly used vectors after an exception.
void TQelListPolyStep::putAllSteps(std::vector<std::unique_ptr<TQelPolyStepItem>>& steps) {
  Reserve(Count() + qsizetype(steps.size()));
  for (auto& s : steps)
    if (s) Add(std::move(s));  // moved-out slots are skipped
  steps.clear();
}

// ---------------------------------------------------------------------------------------------
// Measures

TQelBox TQelListPolyStep::BoundBox() const {
  // Only step ends widen the box; the bulge of an arc between its ends does not.
  TQelBox b = TQelBox::Cleared();
  for (qsizetype i = 0; i < Count(); ++i) b.Union(GetItem(i)->EndLocation);
  return b;
}

// The length of an arc is its sweep times its radius. Comparing only the absolute directions from
// the centre gave arcs that cross the 0 or 180 degree direction a length too short (an arc from
// -45 to 45 degrees had none); for arcs kept within one quadrant both agree.
double TQelListPolyStep::DistanceToPrevious(qsizetype AIndex, TQelPoint PreviousLoc) const {
  const TQelPolyStepItem& s = *GetItem(AIndex);
  if (!s.IsArc()) return PreviousLoc.DistanceBetween(s.EndLocation);
  // A sweep of 90 degrees at a radius of 10000 gives 90 / 180 * pi * 10000, about 15708. The
  // absolute value drops the direction of the arc.
  return std::fabs(sweepDegrees(s, PreviousLoc)) / 180.0 * std::numbers::pi * s.Radius();
}

void TQelListPolyStep::ConvertArcsToLines(int NumbOfSegments, int MinArcLength) {
  if (Count() <= 2) return;
  bool anyArc = false;
  // Without an arc there is nothing to change, and the steps need not be taken out and put back.
  for (qsizetype i = 0; i < Count() && !anyArc; ++i) anyArc = GetItem(i)->IsArc();
  if (!anyArc) return;
  // Rebuilt in one go: inserting chords one by one would move the whole tail per chord. The
  // original steps keep their identity; the inserted chords are new lines.
  std::vector<std::unique_ptr<TQelPolyStepItem>> steps = takeAllSteps();
  std::vector<std::unique_ptr<TQelPolyStepItem>> rebuilt;
  rebuilt.reserve(steps.size());
  std::vector<TQelPoint> points;
  TQelPoint prev = steps.back()->EndLocation;
  try {
  for (auto& s : steps) {
    if (s->IsArc()) {
      points.clear();
      const double length = std::fabs(sweepDegrees(*s, prev)) / 180.0 * std::numbers::pi * s->Radius();
      appendFlattened(*s, prev, length, NumbOfSegments, MinArcLength, points);
      // The last point is left out because it is the end of the arc step itself, which follows as
      // a line.
      for (size_t k = 0; k + 1 < points.size(); ++k) rebuilt.push_back(std::make_unique<TQelPolyStepItem>(points[k]));
      s->SetPolyStepType(psLine);
    }
    // The end has to be read before the step is moved away, since s is null afterwards.
    prev = s->EndLocation;
    rebuilt.push_back(std::move(s));
  }
  } catch (...) {
    putAllSteps(rebuilt);  // what was converted so far, then the rest as it was
    putAllSteps(steps);
    throw;
  }
  putAllSteps(rebuilt);
}

int64_t TQelListPolyStep::Area() const {
  if (Count() <= 2) return 0;
  // Arcs are measured by chords, four for an arc of at least 80000 and a single one below that, so
  // the area of a contour with arcs is approximate.
  const std::vector<TQelPoint> v = flattenedVertices(*this, 4, 20000);
  TQelPoint p = v.back();
  int64_t s = 0;
  for (const TQelPoint q : v) {
    // Each edge adds the cross product of its ends, which is twice a signed triangle area. A
    // counter-clockwise square of side 10 at the origin sums to 200 and returns 100; run clockwise
    // it returns -100.
    s = checkedAdd(s, checkedSub(checkedMul<int64_t>(p.X, q.Y), checkedMul<int64_t>(q.X, p.Y)));
    p = q;
  }
  return s / 2;
}

TQelPoint TQelListPolyStep::Centroid() const {
  if (Count() == 0) throw EZeroDivide();
  TQelPoint p = Last()->EndLocation;
  double sx = 0, sy = 0;
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelPoint v = GetItem(i)->EndLocation;
    // Converting to double before multiplying keeps the product of two large coordinates from
    // overflowing.
    const double cross = double(p.X) * v.Y - double(v.X) * p.Y;
    sx += (double(p.X) + v.X) * cross;
    sy += (double(p.Y) + v.Y) * cross;
    p = v;
  }
  const int64_t a = Area();
  // Dividing by a zero area gave infinities or NaN that turned into arbitrary points.
  if (a == 0) throw EZeroDivide();
  // The sums and the area share the sign of the direction, so it cancels out. For the square from
  // 0 to 10, sx is 3000, and 3000 / 6 / 100 gives 5.
  return TQelPoint::CreateFloat(double(Round(sx / 6 / double(a))), double(Round(sy / 6 / double(a))));
}

// Searching from the back means that, of several steps ending at APoint, the one with the highest
// index wins.
qsizetype TQelListPolyStep::Colocated(TQelPoint APoint) const {
  if (Count() == 0) return -1;
  for (qsizetype i = Count() - 1; i >= 1; --i)
    if (GetItem(i)->EndLocation == APoint) return i;
  return 0;
}

// An empty list leaves SqrDist at INT64_MAX, so a caller comparing with another candidate keeps
// its own. Of equally near ends the first one is kept.
TQelPoint TQelListPolyStep::ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const {
  SqrDist = INT64_MAX;
  TQelPoint result;
  for (qsizetype i = 0; i < Count(); ++i) {
    int64_t d = 0;
    const TQelPoint p = GetItem(i)->ClosestPointTo(APoint, d);
    if (d < SqrDist) {
      SqrDist = d;
      result = p;
    }
  }
  return result;
}

double TQelListPolyStep::GetEdgeDistanceToPoint(qsizetype AEdgeIndex, TQelPoint AStartLoc, TQelPoint APoint,
                                                TQelPoint& ClosestPoint) const {
  const TQelPolyStepItem& step = *GetItem(AEdgeIndex);
  // AStartLoc serves edge 0 only; the other edges start at the end of the step before.
  const TQelPoint s = AEdgeIndex == 0 ? AStartLoc : GetItem(AEdgeIndex - 1)->EndLocation;
  const TQelPoint e = step.EndLocation;
  if (!step.IsArc()) return DistancePointToSegment(APoint, s, e, true, ClosestPoint);
  const auto nearerEnd = [&] { return APoint.DistanceBetween(s) < APoint.DistanceBetween(e) ? s : e; };
  // From the centre all points of the arc are equally far and no direction can be drawn, so the
  // end is taken.
  if (APoint == step.Center) {
    ClosestPoint = e;
  } else {
    TQelPoint q1, q2;
    if (LineCircleIntersectionTol(step.Center, APoint, step.Center, false, 0, q1, q2, step.Radius()) > 0) {
      ClosestPoint = nearerEnd();
    } else {
      // The box of the two end points stands in for the arc's extent.
      const TQelBox b = spanBox(s, e);
      // The line through the centre can meet the circle on two opposite sides. For the quarter
      // from (10, 0) to (0, 10) about the origin and the point (20, 20), the hit near (7, 7) lies
      // in the box and the one near (-7, -7) does not.
      if (b.PointInside(q1))
        ClosestPoint = q1;
      else if (b.PointInside(q2))
        ClosestPoint = q2;
      else
        ClosestPoint = nearerEnd();
    }
  }
  return APoint.DistanceBetween(ClosestPoint);
}

// An empty list returns -1 with Distance at DBL_MAX and leaves ClosestPoint untouched. Among
// equally near edges the lowest index wins.
qsizetype TQelListPolyStep::GetIndexOfClosestEdgeToPoint(TQelPoint AStartLoc, TQelPoint APoint,
                                                         TQelPoint& ClosestPoint, double& Distance) const {
  Distance = DBL_MAX;
  qsizetype result = -1;
  for (qsizetype i = 0; i < Count(); ++i) {
    TQelPoint p;
    const double d = GetEdgeDistanceToPoint(i, AStartLoc, APoint, p);
    if (d < Distance) {
      Distance = d;
      result = i;
      ClosestPoint = p;
    }
    // A point lying on an edge cannot be beaten, so the search ends there.
    if (std::fabs(Distance) <= 1e-12) break;
  }
  return result;
}

// Measures from the step ends of ASegmentList to the edges of this list. The other list's edges
// are not examined between their ends, and the index returned belongs to this list.
qsizetype TQelListPolyStep::GetIndexOfClosestEdgeToSegmentList(TQelPoint AStartLoc,
                                                               const TQelListPolyStep& ASegmentList,
                                                               TQelPoint& ClosestPoint, double& Distance) const {
  Distance = DBL_MAX;
  qsizetype result = -1;
  for (qsizetype k = 0; k < ASegmentList.Count(); ++k) {
    TQelPoint p;
    double d = 0;
    const qsizetype i = GetIndexOfClosestEdgeToPoint(AStartLoc, ASegmentList.GetItem(k)->EndLocation, p, d);
    if (d < Distance) {
      Distance = d;
      result = i;
      ClosestPoint = p;
    }
    if (std::fabs(Distance) <= 1e-12) break;
  }
  return result;
}

// The direction of the straight line to the next vertex, even when an arc leads there; after the
// last step it wraps to the first.
double TQelListPolyStep::AngleToNext(qsizetype Index) const {
  return GetItem(Index)->EndLocation.AngleTo(GetItemNext(Index)->EndLocation);
}

double TQelListPolyStep::AngleToPrev(qsizetype Index) const {
  return GetItem(Index)->EndLocation.AngleTo(GetItemPrevious(Index)->EndLocation);
}

void TQelListPolyStep::AddBoundBox(const TQelBox& ABoundBox, const TQelPanelCorners& ACorners) {
  Clear();
  const int32_t W = ABoundBox.W, S = ABoundBox.S, E = ABoundBox.E, N = ABoundBox.N;
  int32_t s = ACorners.Size;
  // The limit keeps 4 * s at 10000000 or less, well inside 32 bits.
  if ((ACorners.Style == PCSChamferedTop || ACorners.Style == PCSChamferedSide) && s > 2500000) s = 2500000;
  int32_t a = 0, b = 0;
  switch (ACorners.Style) {
    case PCSNormal: break;
    case PCSRounded: a = s, b = s; break;
    // For a size of 1000 this gives a = 800 along the horizontal edges and b = 4000 along the
    // vertical ones; the side style swaps the two.
    case PCSChamferedTop: a = checkedMul(4, s) / 5, b = checkedMul(4, s); break;
    case PCSChamferedSide: a = checkedMul(4, s), b = checkedMul(4, s) / 5; break;
  }
  const auto at = [](int32_t x, int32_t y) { return TQelPoint(x, y); };
  // The outline runs clockwise, beginning with the south edge towards the west. Each edge stops
  // short of its corner by a or b, leaving room for the corner steps.
  AddLine(at(checkedAdd(W, a), S));
  AddLine(at(W, checkedSub(N, b)));
  AddLine(at(checkedSub(E, a), N));
  AddLine(at(E, checkedAdd(S, b)));
  if (a < 1) return;
  if (ACorners.Style == PCSRounded) {
    // Each insertion shifts the later lines by one, so the corners go to 1, 3 and 5 and the last
    // is appended. Edges and corners then alternate.
    Insert(1, std::make_unique<TQelPolyStepItem>(at(W, checkedAdd(S, s)), at(checkedAdd(W, s), checkedAdd(S, s)),
                                                 psCWArc));
    Insert(3, std::make_unique<TQelPolyStepItem>(at(checkedAdd(W, s), N), at(checkedAdd(W, s), checkedSub(N, s)),
                                                 psCWArc));
    Insert(5, std::make_unique<TQelPolyStepItem>(at(E, checkedSub(N, s)), at(checkedSub(E, s), checkedSub(N, s)),
                                                 psCWArc));
    Add(std::make_unique<TQelPolyStepItem>(at(checkedSub(E, s), S), at(checkedSub(E, s), checkedAdd(S, s)),
                                           psCWArc));
  } else {
    Insert(1, std::make_unique<TQelPolyStepItem>(at(W, checkedAdd(S, b))));
    Insert(3, std::make_unique<TQelPolyStepItem>(at(checkedAdd(W, a), N)));
    Insert(5, std::make_unique<TQelPolyStepItem>(at(E, checkedSub(N, b))));
    AddLine(at(checkedSub(E, a), S));
  }
}

// Changes this list: its arcs are turned into lines for good, in pieces of at least 35000, so an
// arc of 120000 becomes three of 40000. Clone the list first if the arcs are still needed.
TQelClipperPath TQelListPolyStep::AsClipper() {
  ConvertArcsToLines(0, 35000);
  TQelClipperPath path;
  path.reserve(size_t(Count()));
  for (qsizetype i = 0; i < Count(); ++i) path.push_back(GetItem(i)->EndLocation.AsClipper());
  return path;
}

void TQelListPolyStep::FromClipper(const TQelClipperPath& APath, bool Closed) {
  Clear();
  ClipperLib::Path cleaned;
  ClipperLib::CleanPolygon(APath, cleaned, 25.0);
  // Cleaning can leave too few points for an area; the list then stays empty, which callers have
  // to expect.
  if (cleaned.size() < 3) return;
  Reserve(qsizetype(cleaned.size()));
  for (const ClipperLib::IntPoint& p : cleaned) AddLine(TQelPoint::CreateFromClipper(p));
  // Arcs are looked for while the short chords are still there; small segments are removed only
  // afterwards.
  ConvertLinesToArcs(Closed);
  RemoveSmallSegments(20000);
}
