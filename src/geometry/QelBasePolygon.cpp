// Polygons (a contour with its start point), their standard outlines and paste shapes, polygon
// lists, regions with cut-outs and the polygon aperture.
#include "geometry/QelBasePolygon.h"

#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <polyclipping/clipper.hpp>

#include <QIODevice>
#include <QStringList>

#include <cmath>
#include <numbers>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Works on its own copy of the point. A negative length moves against the given angle, which
// CreatePasteBowTie() uses to go from a corner inwards.
TQelPoint moved(TQelPoint p, double length, double angle) {
  p.Move(length, angle);
  return p;
}

// Callers add and subtract in 64 bits and narrow once here, so intermediate sums cannot overflow.
TQelPoint pt64(int64_t x, int64_t y) { return {checkedNarrow<int32_t>(x), checkedNarrow<int32_t>(y)}; }

// A secant in single precision, as the paste creators take them.
float secant(float degrees) { return 1.0f / static_cast<float>(std::cos(double(degrees) * kDegToRad)); }

// The rounded corner that the paste outlines start with: south-west, up the west side, north-west.
void addWestSide(TQelPolygon& p, int32_t W, int32_t S, int32_t N, int32_t r) {
  // The start lies on the south edge, r in from the corner. The paste outlines can therefore close
  // with a plain line along that edge back to Start.
  p.Start = {checkedAdd(W, r), S};
  p.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(W, checkedAdd(S, r)),
                                                  TQelPoint(checkedAdd(W, r), checkedAdd(S, r)), psCWArc));
  p.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(W, checkedSub(N, r))));
  p.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(checkedAdd(W, r), N),
                                                  TQelPoint(checkedAdd(W, r), checkedSub(N, r)), psCWArc));
}

void addLine(TQelPolygon& p, TQelPoint end) { p.AddSegment(std::make_unique<TQelPolyStepItem>(end)); }
void addCWArc(TQelPolygon& p, TQelPoint end, TQelPoint center) {
  p.AddSegment(std::make_unique<TQelPolyStepItem>(end, center, psCWArc));
}

// Builds one diagonal bar of the cross in the quadrant east of the centre, its inner corner cut
// back by the plus-shaped gap. A pad of 200 by 200 with cross width 14 and plus width 40 gives
// (90, 100), (20, 30), (20, 20), (30, 20), (100, 90), (100, 100) and back to the start.
std::unique_ptr<TQelPolygon> crossPolygon(int32_t OrgPadWidth, int32_t OrgPadHeight, int32_t CrossWidth,
                                          int32_t PlusWidth, bool negateY) {
  const int64_t w = Round(OrgPadWidth / 2.0), h = Round(OrgPadHeight / 2.0);
  const int64_t c = Round(CrossWidth / 2.0), p = Round(PlusWidth / 2.0);
  const int64_t k = Round(double(w) / double(h));
  // Both halves have to be non-zero, as w and h are used as divisors and alpha goes into a sine
  // and a cosine below. A square pad gives 45 degrees.
  const double alpha = std::atan(double(w) / double(h));
  const int64_t sy = negateY ? -1 : 1;
  // The sign flips y for the whole outline, which mirrors the bar to the south and also reverses
  // its direction of travel.
  const auto at = [&](int64_t x, int64_t y) { return pt64(x, sy * y); };
  auto poly = std::make_unique<TQelPolygon>(at(w - Round(c / std::sin(alpha)), h));
  addLine(*poly, at(p, k * p + Round(c / std::cos(alpha))));
  addLine(*poly, at(p, p));
  addLine(*poly, at(Round(double(c) * h / (double(w) * std::cos(alpha))) + Round(double(p) * h / double(w)), p));
  addLine(*poly, at(w, h - Round(c / std::cos(alpha))));
  addLine(*poly, at(w, h));
  addLine(*poly, poly->Start);
  return poly;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQelPolygon

TQelPolygon::TQelPolygon() : fSegments(std::make_unique<TQelListPolyStep>()) {}

TQelPolygon::TQelPolygon(TQelPoint AStart) : Start(AStart), fSegments(std::make_unique<TQelListPolyStep>()) {}

// The contour is closed, so its start is the end of the last step. A path that cleaning reduces to
// nothing gives a polygon without segments.
TQelPolygon::TQelPolygon(const TQelClipperPath& APath) : TQelPolygon() {
  fSegments->FromClipper(APath, true);
  if (fSegments->Count() > 0) Start = fSegments->Last()->EndLocation;
}

TQelPolygon::~TQelPolygon() = default;

// Goes counter-clockwise from the top in four quarter arcs. One arc would end where it starts and
// so count as having no sweep. The quarter ends are also the outermost points, so a bounding box
// built from step ends is exact.
std::unique_ptr<TQelPolygon> TQelPolygon::CreateCircle(TQelPoint Offset, int32_t Radius) {
  const int32_t cx = Offset.X, cy = Offset.Y;
  auto p = std::make_unique<TQelPolygon>(TQelPoint(cx, checkedAdd(cy, Radius)));
  p->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(checkedSub(cx, Radius), cy), Offset, psCCWArc));
  p->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(cx, checkedSub(cy, Radius)), Offset, psCCWArc));
  p->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(checkedAdd(cx, Radius), cy), Offset, psCCWArc));
  p->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(cx, checkedAdd(cy, Radius)), Offset, psCCWArc));
  return p;
}

std::unique_ptr<TQelPolygon> TQelPolygon::CreateCircle(int32_t Radius) { return CreateCircle(TQelPoint(), Radius); }

std::unique_ptr<TQelPolygon> TQelPolygon::CreateOval(TQelPoint Offset, int32_t Width, int32_t Height,
                                                     double Rotation) {
  // Halves are whole numbers, so an odd size loses one unit: a width of 41 is drawn as 40.
  const int32_t cx = Offset.X, cy = Offset.Y, hw = Width / 2, hh = Height / 2;
  auto p = std::make_unique<TQelPolygon>();
  const auto arc = [&](int64_t x, int64_t y, int64_t ccx, int64_t ccy) {
    p->AddSegment(std::make_unique<TQelPolyStepItem>(pt64(x, y), pt64(ccx, ccy), psCCWArc));
  };
  const auto line = [&](int64_t x, int64_t y) { p->AddSegment(std::make_unique<TQelPolyStepItem>(pt64(x, y))); };
  if (Height >= Width) {
    // d is the distance from the middle to each cap centre. For 40 by 100, hw is 20 and hh is 50,
    // so the caps of radius 20 are centred 30 below and 30 above. Equal sides give d = 0, a circle
    // with two lines of no length.
    const int64_t d = int64_t(hh) - hw;
    p->Start = pt64(int64_t(cx) - hw, cy - d);
    arc(cx, int64_t(cy) - hh, cx, cy - d);
    arc(int64_t(cx) + hw, cy - d, cx, cy - d);
    line(int64_t(cx) + hw, cy + d);
    arc(cx, int64_t(cy) + hh, cx, cy + d);
    arc(int64_t(cx) - hw, cy + d, cx, cy + d);
    line(int64_t(cx) - hw, cy - d);
  } else {
    // The same construction lying down: the caps sit e to the east and west, with hh as their
    // radius.
    const int64_t e = int64_t(hw) - hh;
    p->Start = pt64(cx + e, int64_t(cy) - hh);
    arc(int64_t(cx) + hw, cy, cx + e, cy);
    arc(cx + e, int64_t(cy) + hh, cx + e, cy);
    line(cx - e, int64_t(cy) + hh);
    arc(int64_t(cx) - hw, cy, cx - e, cy);
    arc(cx - e, int64_t(cy) - hh, cx - e, cy);
    line(cx + e, int64_t(cy) - hh);
  }
  // Rotate() turns about the origin, so with an Offset other than zero the centre of the oval
  // travels too. Skipping a zero angle spares the points a needless conversion.
  if (std::fabs(Rotation) > 1e-12) p->Rotate(Rotation);
  return p;
}

std::unique_ptr<TQelPolygon> TQelPolygon::CreateOval(int32_t Width, int32_t Height, double Rotation) {
  return CreateOval(TQelPoint(), Width, Height, Rotation);
}

std::unique_ptr<TQelPolygon> TQelPolygon::CreateRectangle(const TQelBox& B) {
  return CreateRectangle(B, TQelPanelCorners());
}

std::unique_ptr<TQelPolygon> TQelPolygon::CreateRectangle(const TQelBox& B, const TQelPanelCorners& ACorners) {
  auto p = std::make_unique<TQelPolygon>();
  p->fSegments->AddBoundBox(B, ACorners);
  // AddBoundBox() adds at least four lines, so a last step exists, and the closed outline starts
  // at its end.
  p->Start = p->fSegments->Last()->EndLocation;
  return p;
}

// Runs clockwise from the south-west corner, and the fourth line returns to it, so the outline is
// closed as IsValid() requires. The sizes are halved in whole numbers: a width of 5 gives a side
// of 4.
std::unique_ptr<TQelPolygon> TQelPolygon::CreateRectangle(TQelPoint Offset, int32_t Width, int32_t Height) {
  const int64_t cx = Offset.X, cy = Offset.Y, hw = Width / 2, hh = Height / 2;
  auto p = std::make_unique<TQelPolygon>(pt64(cx - hw, cy - hh));
  addLine(*p, pt64(cx - hw, cy + hh));
  addLine(*p, pt64(cx + hw, cy + hh));
  addLine(*p, pt64(cx + hw, cy - hh));
  addLine(*p, pt64(cx - hw, cy - hh));
  return p;
}

std::unique_ptr<TQelPolygon> TQelPolygon::CreateRectangle(int32_t Width, int32_t Height) {
  return CreateRectangle(TQelPoint(), Width, Height);
}

// Radius reaches to the corners, not to the middle of the sides, and Rotation is the direction of
// the first corner.
std::unique_ptr<TQelPolygon> TQelPolygon::CreateRegularPolygon(TQelPoint Offset, double Radius, int Sides,
                                                               double Rotation) {
  if (Sides < 3) throw EAssertionFailed();
  const double a = 360.0 / Sides;
  const auto vertex = [&](double angle) {
    TQelPoint v;
    v.PolarToCartesian(Radius, angle);
    v.AddPoint(Offset);
    return v;
  };
  auto p = std::make_unique<TQelPolygon>(vertex(Rotation));
  // The loop runs up to and including Sides, so the last line leads to Rotation + 360, which is
  // the start again. Six sides place corners at 60, 120 and so on up to 360 degrees past Rotation.
  for (int i = 1; i <= Sides; ++i) addLine(*p, vertex(Rotation + a * i));
  return p;
}

std::unique_ptr<TQelPolygon> TQelPolygon::CreateRegularPolygon(double Radius, int Sides, double Rotation) {
  return CreateRegularPolygon(TQelPoint(), Radius, Sides, Rotation);
}

std::unique_ptr<TQelPolygon> TQelPolygon::CreatePasteBowTie(int32_t Width, int32_t Height, int32_t Cut,
                                                            int32_t CornerRad, float Direction, float OrgRotation,
                                                            int32_t) {
  const int32_t W = -(Width / 2), E = Width / 2, S = -(Height / 2), N = Height / 2;
  // The tip of the notch, on the horizontal centre line and Cut in from the east side.
  const TQelPoint T(checkedSub(E, Cut), 0);
  // Corners are rounded with a radius of at least 5000, even when a smaller one or none is asked
  // for.
  const int32_t r = std::max(CornerRad, 5000);
  auto p = std::make_unique<TQelPolygon>();
  addWestSide(*p, W, S, N, r);
  // o is half the inner angle of the north-east corner, between the north edge and the slanted
  // edge to T. When that edge points to -135 degrees, the corner measures 45 degrees and o is
  // 22.5.
  const float o = (180.0f - static_cast<float>(std::fabs(TQelPoint(E, N).AngleTo(T)))) / 2.0f;
  // A circle of radius r touching both edges has its centre r / sin(o) from the corner, written
  // here as a secant. With o at 22.5 that is about 2.61 * r.
  const int64_t d = Round(double(r) * double(secant(90.0f - o)));
  // The negative length along o leads inwards on the bisector: for o = 22.5 the direction is
  // 202.5, midway between 180 and 225.
  const TQelPoint C1 = moved(TQelPoint(E, N), double(-d), o);
  addLine(*p, moved(C1, r, 90));
  // The arc begins where the circle touches the north edge, at 90 degrees, and ends where it
  // touches the slanted edge, at 2 * o - 90, which is -45 for o = 22.5.
  addCWArc(*p, moved(C1, r, 2.0 * o - 90), C1);
  addLine(*p, T);
  // The south-east corner mirrors the north-east one, so the angles change sign. The outline still
  // runs clockwise and therefore meets the slanted edge first.
  const TQelPoint C2 = moved(TQelPoint(E, S), double(-d), -o);
  addLine(*p, moved(C2, r, 90.0 - 2.0 * o));
  addCWArc(*p, moved(C2, r, -90), C2);
  addLine(*p, p->Start);
  // The outline was built around the origin, so turning about the origin keeps it in place; the
  // two angles simply add up.
  p->Rotate(double(OrgRotation + Direction));
  return p;
}

std::unique_ptr<TQelPolygon> TQelPolygon::CreatePasteCrossPolygon1(int32_t OrgPadWidth, int32_t OrgPadHeight,
                                                                   int32_t CrossWidth, int32_t PlusWidth) {
  return crossPolygon(OrgPadWidth, OrgPadHeight, CrossWidth, PlusWidth, false);
}

std::unique_ptr<TQelPolygon> TQelPolygon::CreatePasteCrossPolygon2(int32_t OrgPadWidth, int32_t OrgPadHeight,
                                                                   int32_t CrossWidth, int32_t PlusWidth, int32_t) {
  return crossPolygon(OrgPadWidth, OrgPadHeight, CrossWidth, PlusWidth, true);
}

std::unique_ptr<TQelPolygon> TQelPolygon::CreatePasteHomePlate(int32_t Width, int32_t Height, int32_t Cut,
                                                               int32_t CornerRad, int32_t Nose, float Direction,
                                                               float OrgRotation) {
  // E is where the slanted edges begin, Cut in from the east end at Width / 2, where the nose
  // lies.
  const int32_t W = -(Width / 2), E = checkedSub(Width / 2, Cut), S = -(Height / 2), N = Height / 2;
  // Without a nose both slanted edges meet in one tip on the centre line. With one, T and T2 are
  // the ends of a short vertical edge, half of Nose above and below that line.
  const TQelPoint T(Width / 2, Nose <= 0 ? 0 : Nose / 2);
  const TQelPoint T2(Width / 2, checkedNeg(Nose) / 2);
  const int32_t r = std::max(CornerRad, 5000);
  auto p = std::make_unique<TQelPolygon>();
  addWestSide(*p, W, S, N, r);
  // t is half the angle by which the outline turns at the shoulder. A slanted edge running at -45
  // degrees gives t = 22.5.
  const float t = static_cast<float>(std::fabs(TQelPoint(E, N).AngleTo(T))) / 2.0f;
  // The centre of the rounding lies r / cos(t) from the corner, about 1.08 * r for t = 22.5, in
  // the direction midway between the two edges.
  const int64_t d1 = Round(double(r) * double(secant(t)));
  const TQelPoint C1 = moved(TQelPoint(E, N), double(d1), -(double(t) + 90));
  addLine(*p, moved(C1, r, 90));
  // The arc ends square to the slanted edge, at 90 - 2 * t; with t = 22.5 that is 45 degrees.
  addCWArc(*p, moved(C1, r, 90.0 - 2.0 * t), C1);
  if (Nose <= 0) {
    const int64_t d2 = Round(double(r) * double(secant(90.0f - 2.0f * t)));
    // A single arc rounds the tip. Its centre lies straight west of T, so the part below the
    // centre line mirrors the part above.
    const TQelPoint C2 = moved(T, double(d2), 180);
    addLine(*p, moved(C2, r, 90.0 - 2.0 * t));
    addCWArc(*p, moved(C2, r, 2.0 * t - 90), C2);
  } else {
    // From the slanted edge to the vertical nose the outline turns by 90 - 2 * t, and g is half of
    // that. With t = 22.5, g is 22.5 as well, and the arc runs from 45 degrees to 0.
    const float g = 45.0f - t;
    const int64_t d2 = Round(double(r) * double(secant(g)));
    const TQelPoint C2 = moved(T, double(d2), double(g) - 180);
    addLine(*p, moved(C2, r, 2.0 * g));
    addCWArc(*p, moved(C2, r, 0), C2);
    // Lower end of the nose, the mirror image of the upper one: its arc starts at 0 and ends at -2
    // * g.
    const TQelPoint C3 = moved(T2, double(d2), 180.0 - g);
    addLine(*p, moved(C3, r, 0));
    addCWArc(*p, moved(C3, r, -2.0 * g), C3);
  }
  const int64_t d3 = Round(double(r) * double(secant(t)));
  // The south shoulder repeats the north one with reversed angles and leads into the south edge at
  // -90 degrees.
  const TQelPoint C4 = moved(TQelPoint(E, S), double(d3), double(t) + 90);
  addLine(*p, moved(C4, r, 2.0 * t - 90));
  addCWArc(*p, moved(C4, r, -90), C4);
  addLine(*p, p->Start);
  p->Rotate(double(OrgRotation + Direction));
  return p;
}

// Flattening happens in the polygon's own segments, so its arcs are gone after this call.
TQelClipperPath TQelPolygon::AsClipper() { return fSegments->AsClipper(); }

// A polygon without segments ends where it starts, which lets Compensate() assign the result to
// Start without a check.
TQelPoint TQelPolygon::EndPoint() const {
  return fSegments->Count() == 0 ? Start : fSegments->Last()->EndLocation;
}

// Takes ownership of the step and returns its index. The step begins at the current end point, so
// the order of the calls defines the outline.
qsizetype TQelPolygon::AddSegment(std::unique_ptr<TQelPolyStepItem> APolyStepItem) {
  fSegments->Add(std::move(APolyStepItem));
  return fSegments->Count() - 1;
}

TQelBox TQelPolygon::CalculateBoundingBox() const {
  // Beginning with Start gives a polygon without segments a box of no size at that point. Arcs
  // count with their ends only.
  TQelBox b(Start, Start);
  for (qsizetype i = 0; i < fSegments->Count(); ++i) b.Union(fSegments->GetItem(i)->EndLocation);
  return b;
}

void TQelPolygon::Clear() {
  Start = {};
  fSegments->Clear();
  FNext.reset();
}

// Start gets the same rotation and offset as the steps, in the same order, so a closed polygon
// stays closed. The copy is built from Start and the steps alone; FNext is not carried over.
std::unique_ptr<TQelPolygon> TQelPolygon::Clone(TQelPoint AOffset, float ARotation, bool Mirrored) const {
  TQelPoint s = Start;
  s.Rotate(ARotation);
  s.AddPoint(AOffset);
  auto copy = std::make_unique<TQelPolygon>(s);
  copy->fSegments->Reserve(fSegments->Count());
  for (qsizetype i = 0; i < fSegments->Count(); ++i)
    copy->AddSegment(fSegments->GetItem(i)->Clone(AOffset, ARotation, Mirrored));
  return copy;
}

// Looks at corners only, not along the edges. Without segments the list reports INT64_MAX, so
// Start is returned; on a tie Start wins too.
TQelPoint TQelPolygon::ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const {
  SqrDist = Start.SqrDistanceBetween(APoint);
  int64_t d = 0;
  const TQelPoint p = fSegments->ClosestPointTo(APoint, d);
  if (d < SqrDist) {
    SqrDist = d;
    return p;
  }
  return Start;
}

void TQelPolygon::Compensate(int32_t Addsize, bool KeepSmall) {
  // The division is in whole numbers, so an Addsize of 25 offsets the segments by 12.
  fSegments->Offset(Addsize / 2, KeepSmall);
  // Offsetting moves the vertices, so the old start no longer lies on the outline and has to be
  // taken from the last step again.
  Start = EndPoint();
}

// The list does not know where its first edge begins, so Start is passed along. With no segments
// the result is -1.
qsizetype TQelPolygon::GetIndexOfClosestEdgeTo(TQelPoint ALocation, TQelPoint& ClosestPoint, double& Distance) const {
  return fSegments->GetIndexOfClosestEdgeToPoint(Start, ALocation, ClosestPoint, Distance);
}

qsizetype TQelPolygon::GetIndexOfClosestEdgeToSegmentList(const TQelListPolyStep& ASegmentList,
                                                          TQelPoint& ClosestPoint, double& Distance) const {
  return fSegments->GetIndexOfClosestEdgeToSegmentList(Start, ASegmentList, ClosestPoint, Distance);
}

TQelPoint TQelPolygon::GetStartLocation(qsizetype Index) const {
  return Index == 0 ? Start : fSegments->GetItem(Index - 1)->EndLocation;
}

// One vertex inside is enough. Only the vertices of this polygon are tested, so two bars that
// cross without a corner inside each other give false.
bool TQelPolygon::HasVertexInsidePolygon(const TQelPolygon& P) const {
  if (P.fSegments->PointInPolygon(Start)) return true;
  for (qsizetype i = 0; i < fSegments->Count(); ++i)
    if (P.fSegments->PointInPolygon(fSegments->GetItem(i)->EndLocation)) return true;
  return false;
}

bool TQelPolygon::IsInsideQelBox(const TQelBox& B) const {
  if (!B.PointInside(Start)) return false;
  for (qsizetype i = 0; i < fSegments->Count(); ++i)
    if (!B.PointInside(fSegments->GetItem(i)->EndLocation)) return false;
  return true;
}

// Tests the vertices one by one and stops at the first one outside; edges between them are not
// examined.
bool TQelPolygon::IsInsidePolygon(const TQelPolygon& P, bool Touch) const {
  int touches = 0;
  // The flag works both ways: it goes in as the permission to touch the border and is read back as
  // whether the point did touch.
  bool touch = Touch;
  if (!P.fSegments->PointInPolygon(Start, touch)) return false;
  if (touch) ++touches;
  for (qsizetype i = 0; i < fSegments->Count(); ++i) {
    // After two touching vertices the permission is withdrawn, so from then on each vertex is
    // tested with the flag off.
    touch = Touch && touches < 2;
    if (!P.fSegments->PointInPolygon(fSegments->GetItem(i)->EndLocation, touch)) return false;
    if (touch) ++touches;
  }
  return true;
}

// The count is tested first, so the last step is read only when there is one. A closed outline
// needs at least three steps, and the margins say how far its end may lie from Start on each axis.
bool TQelPolygon::IsValid(int32_t ClosedMarginX, int32_t ClosedMarginY) const {
  return fSegments->Count() > 2 && Start.Colocated(fSegments->Last()->EndLocation, ClosedMarginX, ClosedMarginY);
}

void TQelPolygon::Mirror(int32_t AOrigin, bool AXMirror) {
  Start.Mirror(AOrigin, AXMirror);
  fSegments->Mirror(AOrigin, AXMirror);
}

void TQelPolygon::Move(double ALength, TQelPoint ADirection) {
  Start.Move(ALength, ADirection);
  fSegments->MoveSegments(ALength, ADirection);
}

void TQelPolygon::Offset(TQelPoint p) {
  Start.AddPoint(p);
  fSegments->Offset(p);
}

void TQelPolygon::Rotate(double ARotation) {
  // Start is turned by the same single-precision angle about the same origin as the steps; a
  // different precision could leave it a unit away from the last step's end.
  Start.Rotate(static_cast<float>(ARotation), TQelPoint());
  fSegments->Rotate(ARotation);
}

void TQelPolygon::Rotate90(bool ccw) {
  Start.Rotate90(ccw, 0, 0);
  fSegments->Rotate90(ccw);
}

void TQelPolygon::Scale(double AXFactor, double AYFactor) {
  Start.MultiplyBy(AXFactor, AYFactor);
  fSegments->Scale(AXFactor, AYFactor);
}

void TQelPolygon::ChangeArea(int32_t APercentage) {
  // 0 changes nothing; returning early also spares a flat outline the centroid's zero divide.
  if (!OKAreaChange(APercentage) || APercentage == 0) return;
  const TQelBox B = CalculateBoundingBox();
  // Moves the south-west corner of the box to the origin, which keeps the coordinates small for
  // the products in Area() and for scaling. The last offset takes this back.
  Offset(TQelPoint(checkedNeg(B.W), checkedNeg(B.S)));
  const TQelPoint C1 = Centroid();
  // Area grows with the square of the lengths, so the factor is the root: +21 percent gives 1.1.
  const double f = std::sqrt(1 + APercentage / 100.0);
  Scale(f, f);
  // Scaling about the origin also shifts the centroid, and the difference is undone below. A
  // square of side 100 at (1000, 1000) has C1 at 50 and C2 at 55 on each axis, so it moves by -5 +
  // 1000 and covers 995 to 1105, still centred on 1050.
  const TQelPoint C2 = Centroid();
  TQelPoint back = C1;
  back.SubstractPoint(C2);
  back.AddPoint(B.W, B.S);
  Offset(back);
}

void TQelPolygon::ReverseDirection() {
  const qsizetype n = fSegments->Count();
  if (n == 0) return;
  const auto reversed = [](TQelPolyStepType t) {
    return t == psCCWArc ? psCWArc : t == psCWArc ? psCCWArc : psLine;
  };
  auto list = std::make_unique<TQelListPolyStep>();
  list->Reserve(n);
  for (qsizetype i = n - 2; i >= 0; --i) {
    // A step holds its end and the shape of the edge leading there. Backwards, the edge to vertex
    // i is the one that belonged to step i + 1, so the end comes from one step and the centre and
    // type from the next.
    const TQelPolyStepItem& after = *fSegments->GetItem(i + 1);
    list->Add(std::make_unique<TQelPolyStepItem>(fSegments->GetItem(i)->EndLocation, after.Center,
                                                 reversed(after.PolyStepType())));
  }
  const TQelPolyStepItem& first = *fSegments->GetItem(0);
  // The edge of the first step is now the last one and leads to the old start. From S through A, B
  // and C the outline becomes C, B, A, S.
  list->Add(std::make_unique<TQelPolyStepItem>(Start, first.Center, reversed(first.PolyStepType())));
  // Start may change only after its old value has gone into the last step, and the old list has to
  // live until its last end has been read.
  Start = fSegments->Last()->EndLocation;
  fSegments = std::move(list);
}

// Keeps the part with the largest area in this polygon and returns the others, owned by the
// caller. A null result means that the outline was not exactly closed, had too few steps, or gave
// no usable part.
std::unique_ptr<TQelListPolygon> TQelPolygon::SplitSelfIntersectingPolygon() {
  if (!IsValid(0, 0)) return nullptr;
  std::unique_ptr<TQelListPolygon> result;
  // Each pass takes one part off the segments; the loop ends when the list has nothing more to
  // give.
  for (;;) {
    std::unique_ptr<TQelListPolyStep> part = fSegments->SplitSelfIntersectingPolygon();
    fSegments->RemoveSmallSegments(0);
    if (!part) break;
    part->RemoveSmallSegments(0);
    // Parts left with two steps or fewer enclose nothing and are dropped.
    if (part->Count() > 2) {
      auto poly = std::make_unique<TQelPolygon>(part->Last()->EndLocation);
      poly->fSegments = std::move(part);
      if (!result) result = std::make_unique<TQelListPolygon>();
      result->Add(std::move(poly));
    }
  }
  if (!result) return nullptr;
  int64_t largest = 0;
  TQelPolygon* biggest = result->LargestArea(largest);
  // Parts may run in either direction, so sizes are compared without sign. If 100 remains here and
  // the parts have 300 and 50, this polygon takes the 300 and the list returns 100 and 50.
  if (biggest && std::llabs(fSegments->Area()) < largest) {
    SwapSegments(*biggest);
    // The start belongs to the polygon, not to the segments, so after the exchange it has to be
    // read again from the new last step.
    if (biggest->fSegments->Count() > 0) biggest->Start = biggest->fSegments->Last()->EndLocation;
  }
  if (fSegments->Count() > 0) Start = fSegments->Last()->EndLocation;
  return result;
}

bool TQelPolygon::SameProperties(const TQelObject& AQelObject) const {
  if (!TQelObject::SameProperties(AQelObject)) return false;
  const auto& other = static_cast<const TQelPolygon&>(AQelObject);
  // The start point counts, so the same outline begun at another corner is not equal.
  return Start == other.Start && fSegments->SameProperties(*other.fSegments);
}

void TQelPolygon::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) { Visitor.VisitQelPolygon(*this); }

void TQelPolygon::WriteToStream(QIODevice& AStream) const {
  TQelObject::WriteToStream(AStream);
  // Start goes first because the steps carry only their ends.
  Start.WriteToStream(AStream);
  fSegments->WriteToStream(AStream);
}

// ---------------------------------------------------------------------------------------------
// TQelListPolygon

TQelPolygon* TQelListPolygon::GetItemByID(int32_t AID) const {
  return static_cast<TQelPolygon*>(TQelList::GetItemByID(AID));
}
TQelPolygon* TQelListPolygon::GetItemByName(const QString& AName) const {
  return static_cast<TQelPolygon*>(TQelList::GetItemByName(AName));
}
TQelPolygon* TQelListPolygon::GetItemByTag(int32_t ATag) const {
  return static_cast<TQelPolygon*>(TQelList::GetItemByTag(ATag));
}

int64_t TQelListPolygon::Area() const {
  int64_t sum = 0;
  // Each area is taken without its sign, so polygons running in opposite directions add up instead
  // of cancelling. Where polygons overlap, the shared area is counted twice.
  for (qsizetype i = 0; i < Count(); ++i) sum = checkedAdd<int64_t>(sum, std::llabs(GetItem(i)->Segments().Area()));
  return sum;
}

TQelPolygon* TQelListPolygon::LargestArea(int64_t& AArea) const {
  // Starting below zero lets a polygon of area 0 be chosen as well. An empty list returns null and
  // leaves this value in AArea, so test the pointer first.
  AArea = -INT64_MAX;
  TQelPolygon* result = nullptr;
  for (qsizetype i = 0; i < Count(); ++i) {
    const int64_t a = std::llabs(GetItem(i)->Segments().Area());
    if (a > AArea) {
      AArea = a;
      result = GetItem(i);
    }
  }
  return result;
}

// Each polygon is scaled about its own centroid, so the centroids stay put while the gaps between
// neighbours change.
void TQelListPolygon::ChangeArea(int32_t APercentage) {
  if (!OKAreaChange(APercentage)) return;
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->ChangeArea(APercentage);
}

// For an empty list SqrDist stays at INT64_MAX, which lets TQelPolygonAdv::ClosestPointTo() keep
// the point of its outline.
TQelPoint TQelListPolygon::ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const {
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

int TQelListPolygon::DeleteInsideSelection(const TQelBox& ASelection, const QString& AName) {
  int deleted = 0;
  QStringList names = AName.split(QLatin1Char(','));
  // Blanks around the commas are dropped, so "A, B" holds the names A and B.
  for (QString& n : names) n = n.trimmed();
  // The index moves on only when nothing was deleted, because deleting brings the next polygon to
  // the same position.
  for (qsizetype i = 0; i < Count();) {
    QString name = GetItem(i)->Name();
    // Corner marks are cut out wherever they occur and in either case, so the polygons "Coupon SW"
    // and "Coupon ne" both match the entry "Coupon".
    for (const char* corner : {"SW", "SE", "NE", "NW"}) name.remove(QLatin1String(corner), Qt::CaseInsensitive);
    // A name that consists of a corner mark alone is empty by now. The test below keeps such
    // polygons, which would otherwise match an empty entry such as the middle one of "A,,B".
    name = name.trimmed();
    // A whole name of the list: "Coupon" lies inside "ZCoupon", and removing an impedance
    // coupon must not pour copper over the board coupon's opening.
    if (!name.isEmpty() && names.contains(name, Qt::CaseInsensitive) &&
        GetItem(i)->CalculateBoundingBox().InterSectsWith(ASelection)) {
      Delete(i);
      ++deleted;
    } else {
      ++i;
    }
  }
  return deleted;
}

void TQelListPolygon::Mirror(int32_t AOrigin, bool AXMirror) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Mirror(AOrigin, AXMirror);
}
void TQelListPolygon::Move(double ALength, TQelPoint ADirection) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Move(ALength, ADirection);
}
void TQelListPolygon::Offset(TQelPoint p) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Offset(p);
}
// The polygons all turn about the origin, so their positions relative to one another are
// preserved.
void TQelListPolygon::Rotate(double ARotation) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Rotate(ARotation);
}
void TQelListPolygon::Rotate90(bool ccw) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Rotate90(ccw);
}
void TQelListPolygon::Scale(double AXFactor, double AYFactor) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Scale(AXFactor, AYFactor);
}

// ---------------------------------------------------------------------------------------------
// TQelPolygonAdv

TQelPolygonAdv::TQelPolygonAdv() : fOuter(std::make_unique<TQelPolygon>()) {}
TQelPolygonAdv::TQelPolygonAdv(TQelPoint AStart) : fOuter(std::make_unique<TQelPolygon>(AStart)) {}
TQelPolygonAdv::TQelPolygonAdv(std::unique_ptr<TQelPolygon> AOuter) : fOuter(std::move(AOuter)) {
  // A null outline is replaced by an empty one, because the methods below use fOuter without
  // checking it.
  if (!fOuter) fOuter = std::make_unique<TQelPolygon>();
}
TQelPolygonAdv::~TQelPolygonAdv() = default;

std::unique_ptr<TQelPolygonAdv> TQelPolygonAdv::CreateOuterCircle(int32_t Radius) {
  return std::make_unique<TQelPolygonAdv>(TQelPolygon::CreateCircle(Radius));
}
std::unique_ptr<TQelPolygonAdv> TQelPolygonAdv::CreateOuterOval(int32_t Width, int32_t Height, double Rotation) {
  return std::make_unique<TQelPolygonAdv>(TQelPolygon::CreateOval(Width, Height, Rotation));
}
std::unique_ptr<TQelPolygonAdv> TQelPolygonAdv::CreateOuterRectangle(int32_t Width, int32_t Height) {
  return std::make_unique<TQelPolygonAdv>(TQelPolygon::CreateRectangle(Width, Height));
}
std::unique_ptr<TQelPolygonAdv> TQelPolygonAdv::CreateOuterRectangle(const TQelBox& B,
                                                                     const TQelPanelCorners& ACorners) {
  return std::make_unique<TQelPolygonAdv>(TQelPolygon::CreateRectangle(B, ACorners));
}
std::unique_ptr<TQelPolygonAdv> TQelPolygonAdv::CreateOuterRegularPolygon(double Radius, int Sides,
                                                                          double Rotation) {
  return std::make_unique<TQelPolygonAdv>(TQelPolygon::CreateRegularPolygon(Radius, Sides, Rotation));
}

qsizetype TQelPolygonAdv::AddSegmentToOuter(TQelPoint AEnd) {
  return fOuter->AddSegment(std::make_unique<TQelPolyStepItem>(AEnd));
}
qsizetype TQelPolygonAdv::AddSegmentToOuter(std::unique_ptr<TQelPolyStepItem> APolyStepItem) {
  return fOuter->AddSegment(std::move(APolyStepItem));
}

int64_t TQelPolygonAdv::Area() const {
  // An emptied region (a panel's fill taken away keeps its openings for later) covers nothing.
  if (fOuter->Segments().IsEmpty()) return 0;
  // Signs are ignored, so the direction of the outlines does not matter. The result is right for
  // cut-outs that lie inside the outline and do not overlap: 1000 with openings of 200 and 100
  // gives 700.
  return checkedSub<int64_t>(std::llabs(fOuter->Segments().Area()), fCutOuts.Area());
}

void TQelPolygonAdv::Clear() {
  fOuter->Clear();
  fCutOuts.Clear();
}

std::unique_ptr<TQelPolygonAdv> TQelPolygonAdv::Clone(TQelPoint AOffset, float ARotation, bool Mirrored) const {
  auto copy = std::make_unique<TQelPolygonAdv>(fOuter->Clone(AOffset, ARotation, Mirrored));
  for (qsizetype i = 0; i < fCutOuts.Count(); ++i)
    copy->fCutOuts.Add(fCutOuts.GetItem(i)->Clone(AOffset, ARotation, Mirrored));
  return copy;
}

// Compares corners of the outline and of the cut-outs; on a tie the outline wins. Without cut-outs
// d is INT64_MAX and the outline's point stands.
TQelPoint TQelPolygonAdv::ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const {
  TQelPoint result = fOuter->ClosestPointTo(APoint, SqrDist);
  int64_t d = 0;
  const TQelPoint p = fCutOuts.ClosestPointTo(APoint, d);
  if (d < SqrDist) {
    SqrDist = d;
    result = p;
  }
  return result;
}

// Measures to the edges, not just the corners, but of the outline only; cut-outs are not
// considered. An outline without segments leaves Distance at DBL_MAX and the point at its default.
TQelPoint TQelPolygonAdv::ShortestDistanceTo(TQelPoint APoint, double& Distance) const {
  TQelPoint p;
  fOuter->GetIndexOfClosestEdgeTo(APoint, p, Distance);
  return p;
}

TQelPoint TQelPolygonAdv::ShortestDistanceTo(const TQelListPolyStep& ASegmentList, double& Distance) const {
  TQelPoint p;
  fOuter->GetIndexOfClosestEdgeToSegmentList(ASegmentList, p, Distance);
  return p;
}

void TQelPolygonAdv::Compensate(int32_t Addsize) {
  fOuter->Compensate(Addsize, true);
  // When the region grows, its openings have to shrink, so they get the opposite sign: an Addsize
  // of 10 offsets the outline by 5 and the cut-outs by -5.
  for (qsizetype i = 0; i < fCutOuts.Count(); ++i) fCutOuts.GetItem(i)->Compensate(checkedNeg(Addsize), true);
}

// The margins apply to the cut-outs; the outline has to close exactly. One bad cut-out makes the
// whole region invalid.
bool TQelPolygonAdv::IsValid(int32_t ClosedMarginX, int32_t ClosedMarginY) const {
  if (!fOuter->IsValid(0, 0)) return false;
  for (qsizetype i = 0; i < fCutOuts.Count(); ++i)
    if (!fCutOuts.GetItem(i)->IsValid(ClosedMarginX, ClosedMarginY)) return false;
  return true;
}

void TQelPolygonAdv::Mirror(int32_t AOrigin, bool AXMirror) {
  fOuter->Mirror(AOrigin, AXMirror);
  fCutOuts.Mirror(AOrigin, AXMirror);
}
void TQelPolygonAdv::Move(double ALength, TQelPoint ADirection) {
  fOuter->Move(ALength, ADirection);
  fCutOuts.Move(ALength, ADirection);
}
void TQelPolygonAdv::Offset(TQelPoint P) {
  fOuter->Offset(P);
  fCutOuts.Offset(P);
}
void TQelPolygonAdv::Rotate(double ARotation) {
  fOuter->Rotate(ARotation);
  fCutOuts.Rotate(ARotation);
}
void TQelPolygonAdv::Rotate90(bool ccw) {
  fOuter->Rotate90(ccw);
  fCutOuts.Rotate90(ccw);
}
void TQelPolygonAdv::Scale(double AXFactor, double AYFactor) {
  fOuter->Scale(AXFactor, AYFactor);
  fCutOuts.Scale(AXFactor, AYFactor);
}

// Outline and cut-outs change by the same percentage, so the area that remains does too: 1000 -
// 300 at +21 percent becomes 1210 - 363 = 847, which is 700 * 1.21. Each opening keeps its own
// centroid.
void TQelPolygonAdv::ChangeArea(int32_t APercentage) {
  if (!TQelObject::OKAreaChange(APercentage)) return;
  fOuter->ChangeArea(APercentage);
  fCutOuts.ChangeArea(APercentage);
}

bool TQelPolygonAdv::SameProperties(const TQelObject& AQelObject) const {
  if (!TQelObject::SameProperties(AQelObject)) return false;
  const auto& other = static_cast<const TQelPolygonAdv&>(AQelObject);
  return fOuter->SameProperties(*other.fOuter) && fCutOuts.SameProperties(other.fCutOuts);
}

void TQelPolygonAdv::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) { Visitor.VisitQelPolygonAdv(*this); }

void TQelPolygonAdv::WriteToStream(QIODevice& AStream) const {
  TQelObject::WriteToStream(AStream);
  fOuter->WriteToStream(AStream);
  fCutOuts.WriteToStream(AStream);
}

// ---------------------------------------------------------------------------------------------
// TQelShPolygonShape

TQelShPolygonShape::TQelShPolygonShape() : TQelShPolygonShape(std::make_unique<TQelPolygon>()) {}

TQelShPolygonShape::TQelShPolygonShape(TQelPoint AStart)
    : TQelShPolygonShape(std::make_unique<TQelPolygon>(AStart)) {}

// The other public constructors end up here, so BoundBox matches the polygon from the start. It is
// a stored copy, and code that changes the polygon has to bring it up to date.
TQelShPolygonShape::TQelShPolygonShape(std::unique_ptr<TQelPolygon> AOuter)
    : fPolygon(std::make_unique<TQelPolygonAdv>(std::move(AOuter))) {
  CalculateBoundingBox();
}

// Copies the TQelShape part only and leaves out the polygon. Clone() has to supply fPolygon before
// the copy is used.
TQelShPolygonShape::TQelShPolygonShape(const TQelShPolygonShape& ASource) : TQelShape(ASource) {}

TQelShPolygonShape::~TQelShPolygonShape() = default;

std::unique_ptr<TQelShPolygonShape> TQelShPolygonShape::CreateOuterCircle(int32_t Radius) {
  return std::make_unique<TQelShPolygonShape>(TQelPolygon::CreateCircle(Radius));
}
std::unique_ptr<TQelShPolygonShape> TQelShPolygonShape::CreateOuterOval(int32_t Width, int32_t Height,
                                                                        double Rotation) {
  return std::make_unique<TQelShPolygonShape>(TQelPolygon::CreateOval(Width, Height, Rotation));
}
std::unique_ptr<TQelShPolygonShape> TQelShPolygonShape::CreateOuterRectangle(int32_t Width, int32_t Height) {
  return std::make_unique<TQelShPolygonShape>(TQelPolygon::CreateRectangle(Width, Height));
}
std::unique_ptr<TQelShPolygonShape> TQelShPolygonShape::CreateOuterRectangle(const TQelBox& B) {
  return std::make_unique<TQelShPolygonShape>(TQelPolygon::CreateRectangle(B));
}
std::unique_ptr<TQelShPolygonShape> TQelShPolygonShape::CreateOuterRegularPolygon(double Radius, int Sides,
                                                                                  double Rotation) {
  return std::make_unique<TQelShPolygonShape>(TQelPolygon::CreateRegularPolygon(Radius, Sides, Rotation));
}
std::unique_ptr<TQelShPolygonShape> TQelShPolygonShape::CreateOuterPasteBowTie(int32_t Width, int32_t Height,
                                                                               int32_t Cut, int32_t CornerRad,
                                                                               float Direction, float OrgRotation,
                                                                               int32_t Dummy) {
  return std::make_unique<TQelShPolygonShape>(
      TQelPolygon::CreatePasteBowTie(Width, Height, Cut, CornerRad, Direction, OrgRotation, Dummy));
}
std::unique_ptr<TQelShPolygonShape> TQelShPolygonShape::CreateOuterPasteHomePlate(int32_t Width, int32_t Height,
                                                                                  int32_t Cut, int32_t CornerRad,
                                                                                  int32_t Nose, float Direction,
                                                                                  float OrgRotation) {
  return std::make_unique<TQelShPolygonShape>(
      TQelPolygon::CreatePasteHomePlate(Width, Height, Cut, CornerRad, Nose, Direction, OrgRotation));
}
std::unique_ptr<TQelShPolygonShape> TQelShPolygonShape::CreateOuterPasteCrossPolygon1(int32_t OrgPadWidth,
                                                                                      int32_t OrgPadHeight,
                                                                                      int32_t CrossWidth,
                                                                                      int32_t PlusWidth) {
  return std::make_unique<TQelShPolygonShape>(
      TQelPolygon::CreatePasteCrossPolygon1(OrgPadWidth, OrgPadHeight, CrossWidth, PlusWidth));
}
std::unique_ptr<TQelShPolygonShape> TQelShPolygonShape::CreateOuterPasteCrossPolygon2(
    int32_t OrgPadWidth, int32_t OrgPadHeight, int32_t CrossWidth, int32_t PlusWidth, int32_t Dummy) {
  return std::make_unique<TQelShPolygonShape>(
      TQelPolygon::CreatePasteCrossPolygon2(OrgPadWidth, OrgPadHeight, CrossWidth, PlusWidth, Dummy));
}

void TQelShPolygonShape::SetPolygon(std::unique_ptr<TQelPolygonAdv> APolygon) {
  // Null becomes an empty region, since the methods of this class use fPolygon unchecked. BoundBox
  // is not touched here; CalculateBoundingBox() brings it in line with the new polygon.
  fPolygon = APolygon ? std::move(APolygon) : std::make_unique<TQelPolygonAdv>();
}

qsizetype TQelShPolygonShape::AddSegmentToOuter(TQelPoint AEnd) {
  // Widening the box by the new end is enough when adding, so the polygon need not be walked
  // again.
  BoundBox.Union(AEnd);
  return fPolygon->AddSegmentToOuter(AEnd);
}

qsizetype TQelShPolygonShape::AddSegmentToOuter(std::unique_ptr<TQelPolyStepItem> APolyStepItem) {
  // The end has to be read before the step is moved into the polygon, and the pointer must not be
  // null.
  BoundBox.Union(APolyStepItem->EndLocation);
  return fPolygon->AddSegmentToOuter(std::move(APolyStepItem));
}

bool TQelShPolygonShape::IsValid(int32_t ClosedMarginX, int32_t ClosedMarginY) const {
  return fPolygon->IsValid(ClosedMarginX, ClosedMarginY);
}

bool TQelShPolygonShape::SameProperties(const TQelObject& AQelObject) const {
  if (!TQelShape::SameProperties(AQelObject)) return false;
  return fPolygon->SameProperties(*static_cast<const TQelShPolygonShape&>(AQelObject).fPolygon);
}

void TQelShPolygonShape::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelShPolygonShape(*this);
}

void TQelShPolygonShape::WriteToStream(QIODevice& AStream) const {
  TQelShape::WriteToStream(AStream);
  fPolygon->WriteToStream(AStream);
}

QString TQelShPolygonShape::ToString() const {
  QString s = TQelShape::ToString();
  // Each cut-out adds a line with its index, counted from 0, and its bounding box.
  for (qsizetype i = 0; i < fPolygon->CutOuts().Count(); ++i)
    s += QStringLiteral("\r\nCutout ") + QString::number(i) + QLatin1Char(' ') +
         fPolygon->CutOuts().GetItem(i)->CalculateBoundingBox().AsText();
  return s;
}

TQelBox TQelShPolygonShape::CalculateBoundingBox() {
  BoundBox = fPolygon->CalculateBoundingBox();
  return BoundBox;
}

QString TQelShPolygonShape::GetStyleDescr() const { return QStringLiteral("Polygon"); }
TQelShapeStyleEnum TQelShPolygonShape::GetShapeStyle() const { return ShsPolygonShape; }
int64_t TQelShPolygonShape::Area() const { return fPolygon->Area(); }

std::unique_ptr<TQelShape> TQelShPolygonShape::Clone(float ARotation, bool Mirrored) const {
  std::unique_ptr<TQelShPolygonShape> copy(new TQelShPolygonShape(*this));  // private copy: owned at once
  // The steps are cloned with the same rotation and a zero offset, so the start only needs turning
  // to stay on the last step's end.
  const auto rotatedStart = [&](const TQelPolygon& p) {
    TQelPoint s = p.Start;
    s.Rotate(ARotation);
    return s;
  };
  const TQelPolygon& outer = fPolygon->Outer();
  copy->fPolygon = std::make_unique<TQelPolygonAdv>(rotatedStart(outer));
  for (qsizetype i = 0; i < outer.Segments().Count(); ++i)
    copy->AddSegmentToOuter(outer.Segments().GetItem(i)->Clone(TQelPoint(), ARotation, Mirrored));
  // Cut-outs are rebuilt the same way but added directly to the polygon, without touching the box,
  // to which only the outline contributes here.
  for (qsizetype k = 0; k < fPolygon->CutOuts().Count(); ++k) {
    const TQelPolygon& cut = *fPolygon->CutOuts().GetItem(k);
    auto c = std::make_unique<TQelPolygon>(rotatedStart(cut));
    for (qsizetype i = 0; i < cut.Segments().Count(); ++i)
      c->AddSegment(cut.Segments().GetItem(i)->Clone(TQelPoint(), ARotation, Mirrored));
    copy->fPolygon->CutOuts().Add(std::move(c));
  }
  return copy;
}

bool TQelShPolygonShape::ChangeArea(int32_t APercentage) {
  // The base class decides whether the percentage is accepted; if it refuses, the polygon keeps
  // its size and the caller gets false.
  const bool ok = TQelShape::ChangeArea(APercentage);
  if (ok) fPolygon->ChangeArea(APercentage);
  return ok;
}

void TQelShPolygonShape::Compensate(int32_t Addsize) { fPolygon->Compensate(Addsize); }
void TQelShPolygonShape::Mirror(bool AXMirror) {
  fPolygon->Mirror(0, AXMirror);
  CalculateBoundingBox();  // an outline off the origin turns over with its box
}
void TQelShPolygonShape::Rotate(double ARotation) { fPolygon->Rotate(ARotation); }

void TQelShPolygonShape::Rotate90(bool CCW) {
  fPolygon->Rotate90(CCW);
  // A quarter turn swaps width and height and carries an outline off the origin to another place,
  // so the stored box has to be taken anew.
  CalculateBoundingBox();
}
