/*
 * Builds, face by face, the model of a fixture block from two boxes and a few dimensions: a lobed
 * base 12 mm high, a hollow chamber inside it, a hose nipple, a rim around a pocket, a dust duct
 * and the mounts standing in the pocket. The constructor runs the steps in a fixed order, and they
 * work together through member pointers to faces: one step stores a face, a later one cuts an
 * opening in it. The floor pointer changes on the way, from the top of the block at z = 12 to the
 * pocket floor at z = 10. Board data in nanometres becomes millimetres before use.
 */
#include "writers/trnIgesDepanel.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Narrows to float, the precision of the model's points. Tracer::Line compares coordinates
// exactly, so two points meant to share one must get it from the same expression.
TPoint3D P3(double x, double y, double z) { return {float(x), float(y), float(z)}; }
TPoint3D plus(TPoint3D a, TPoint3D b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
TPoint3D times(TPoint3D a, double f) { return {float(a.X * f), float(a.Y * f), float(a.Z * f)}; }
TPoint3D at(TPoint3D a, double z) { return {a.X, a.Y, float(z)}; }

// Walks an outline at one height: each step goes into a low and a raised composite curve, and its
// wall (a rectangle along a line, a quarter cylinder along an arc) into the model.
class Tracer {
public:
  // The low curve lies at z = base and the raised one at base + height; the z of points passed to
  // Line and Arc is ignored.
  Tracer(std::function<TIgesEntity*(std::unique_ptr<TIgesEntity>)> add, double base, double height)
      : fAdd(std::move(add)), fBase(base), fHeight(height) {}

  // The caller moves both curves out once the outline is closed. They are null afterwards, so Line
  // and Arc must not be called again.
  std::unique_ptr<TIgesEntCntnr> Low = TIgesEntCntnr::CreateCurve();
  std::unique_ptr<TIgesEntCntnr> High = TIgesEntCntnr::CreateCurve();

  // Takes steps parallel to X or Y only. The rectangle grows from its corner towards larger
  // coordinates, so a step running backwards starts its wall at b: from x = 50 to x = 10 the
  // corner is at 10 and the length 40. The wall is returned so that openings can be cut in it
  // later.
  TIgesEntity* Line(TPoint3D a, TPoint3D b) {
    Low->AddChild(std::make_unique<TIgesEntLine>(at(a, fBase), at(b, fBase)));
    High->AddChild(std::make_unique<TIgesEntLine>(at(a, fBase + fHeight), at(b, fBase + fHeight)));
    const bool alongX = a.Y == b.Y;
    const TPoint3D corner = (a.X > b.X || a.Y > b.Y) ? b : a;
    const double len = alongX ? std::fabs(b.X - a.X) : std::fabs(b.Y - a.Y);
    return fAdd(IgesRectFace(at(corner, fBase), alongX ? ioY : ioX, float(fHeight), float(len)));
  }

  // Quarter circles only, since the wall's sweep is fixed at 90 degrees. It is swept
  // counter-clockwise, so a clockwise arc starts its wall at b: an arc from 90 degrees down to 0
  // gives a wall from 0 to 90.
  void Arc(TPoint3D c, TPoint3D a, TPoint3D b, bool cw) {
    Low->AddChild(std::make_unique<TIgesEntArc>(at(c, fBase), at(a, fBase), at(b, fBase), cw));
    High->AddChild(std::make_unique<TIgesEntArc>(at(c, fBase + fHeight), at(a, fBase + fHeight), at(b, fBase + fHeight), cw));
    const double r = std::hypot(double(a.X) - c.X, double(a.Y) - c.Y);
    fAdd(IgesCylinderWall(at(c, fBase), ioZ, 90, float(IgesAngleDeg(c, cw ? b : a)), float(fHeight), float(r)));
  }

private:
  std::function<TIgesEntity*(std::unique_ptr<TIgesEntity>)> fAdd;
  double fBase, fHeight;
};

double mm(int32_t nm) { return nm / 1e6; }

}  // namespace

// The order matters. The nipple cuts a base wall and joins a chamber wall, the rim cuts the top of
// the block and then replaces fFloor, the duct needs the walls kept by the rim step, and the pads
// need the chamber faces and the new fFloor.
TIgesDepanel::TIgesDepanel(const TIgesDepanelProps& AProps, const TQelLayerItem* ALay)
    : TIgesEntCntnr(402, 7, 0), fProps(AProps) {
  baseBlock();
  vacuumChamber();
  hoseNipple();
  rimAndPocket();
  dustDuct();
  pads(ALay);
}

// The model is a single item of the document, a group owning its faces, and goes away with the
// document once the text is made.
QString TIgesDepanel::DepanelToIges(const QString& AName, const TIgesDepanelProps& AProps, const TQelLayerItem* ALay) {
  TIgesDoc doc;
  doc.Name = AName;
  doc.Items.push_back(std::make_unique<TIgesDepanel>(AProps, ALay));
  return doc.ToString();
}

// Traces the outline counter-clockwise from (22, 0), relative to the south-west corner of RegBox.
// Around each corner it swings out by 8 mm through two arcs of radius 4, a clockwise and a
// counter-clockwise one, and comes back the same way. The straight middle parts run from 22 to Wd
// - 22 and to Ht - 22, so both sides of the box must exceed 44 mm.
void TIgesDepanel::baseBlock() {
  const TQelBox& b = fProps.RegBox;
  const double W = mm(b.W), S = mm(b.S), Wd = mm(b.E) - W, Ht = mm(b.N) - S;
  const auto p = [&](double x, double y) { return P3(W + x, S + y, 0); };
  Tracer t([this](std::unique_ptr<TIgesEntity> e) { return add(std::move(e)); }, 0, 12);
  TPoint3D cur = p(22, 0);
  // Moves cur to the end of the step, so that the next one starts exactly there and the outline
  // has no gaps.
  const auto line = [&](double x, double y) {
    TIgesEntity* w = t.Line(cur, p(x, y));
    cur = p(x, y);
    return w;
  };
  const auto arc = [&](double cx, double cy, double x, double y, bool cw) {
    t.Arc(p(cx, cy), cur, p(x, y), cw);
    cur = p(x, y);
  };
  // The four straight middle walls are kept because hoseNipple opens one of them.
  fBaseS = line(Wd - 22, 0);
  arc(Wd - 22, -4, Wd - 18, -4, true);
  arc(Wd - 14, -4, Wd - 14, -8, false);
  line(Wd + 4, -8);
  arc(Wd + 4, -4, Wd + 8, -4, false);
  line(Wd + 8, 14);
  arc(Wd + 4, 14, Wd + 4, 18, false);
  arc(Wd + 4, 22, Wd, 22, true);
  fBaseE = line(Wd, Ht - 22);
  arc(Wd + 4, Ht - 22, Wd + 4, Ht - 18, true);
  arc(Wd + 4, Ht - 14, Wd + 8, Ht - 14, false);
  line(Wd + 8, Ht + 4);
  arc(Wd + 4, Ht + 4, Wd + 4, Ht + 8, false);
  line(Wd - 14, Ht + 8);
  arc(Wd - 14, Ht + 4, Wd - 18, Ht + 4, false);
  arc(Wd - 22, Ht + 4, Wd - 22, Ht, true);
  fBaseN = line(22, Ht);
  arc(22, Ht + 4, 18, Ht + 4, true);
  arc(14, Ht + 4, 14, Ht + 8, false);
  line(-4, Ht + 8);
  arc(-4, Ht + 4, -8, Ht + 4, false);
  line(-8, Ht - 14);
  arc(-4, Ht - 14, -4, Ht - 18, false);
  arc(-4, Ht - 22, 0, Ht - 22, true);
  fBaseW = line(0, 22);
  arc(-4, 22, -4, 18, true);
  arc(-4, 14, -8, 14, false);
  line(-8, -4);
  arc(-4, -4, -4, -8, false);
  line(14, -8);
  arc(14, -4, 18, -4, false);
  arc(22, -4, 22, 0, true);
  // The same outline closes the block below at z = 0 and above at z = 12.
  fBot = add(IgesPlaneFace(std::move(t.Low), ioZ, 0));
  fFloor = add(IgesPlaneFace(std::move(t.High), ioZ, 12));
  const double E = mm(b.E), N = mm(b.N);
  // Three holes at each corner of RegBox: radius 2 on the corner itself and radius 3 at 10 mm
  // along both sides. They fit because the outline reaches 8 mm beyond the corner.
  const struct {
    double x, y, r;
  } holes[] = {{W, S, 2}, {W, S + 10, 3}, {W + 10, S, 3}, {E, S, 2}, {E, S + 10, 3}, {E - 10, S, 3},
               {E, N, 2}, {E, N - 10, 3}, {E - 10, N, 3}, {W, N, 2}, {W, N - 10, 3}, {W + 10, N, 3}};
  // Has to happen while fFloor is still the top of the block; after rimAndPocket it is the pocket
  // floor.
  for (const auto& h : holes) add(IgesConnectPlanes(fFloor, fBot, P3(h.x, h.y, 0), float(h.r)));
}

// A closed box under PnlBox from z = 2 to z = 8, which leaves 2 mm of material below it and 2 mm
// up to the pocket floor at 10. The wall indices are 0 south, 1 west, 2 north, 3 east, the same
// numbering as the side in hoseNipple.
void TIgesDepanel::vacuumChamber() {
  const TQelBox& b = fProps.PnlBox;
  const double W = mm(b.W), S = mm(b.S), E = mm(b.E), N = mm(b.N);
  const float Wp = float(E - W), Hp = float(N - S);
  fFloorV = add(IgesRectFace(P3(W, S, 2), ioZ, Hp, Wp));
  fChamber[1] = add(IgesRectFace(P3(W, S, 2), ioX, 6, Hp));
  fChamber[0] = add(IgesRectFace(P3(W, S, 2), ioY, 6, Wp));
  fChamber[3] = add(IgesRectFace(P3(E, S, 2), ioX, 6, Hp));
  fChamber[2] = add(IgesRectFace(P3(W, N, 2), ioY, 6, Wp));
  fCeilV = add(IgesRectFace(P3(W, S, 8), ioZ, Hp, Wp));
}

// HoseLoc counts three places per side; a value outside 0 to 11 means no nipple. The first place
// of a side lies to the west or north, the second in the middle, the third to the east or south: 5
// is side 1, west, at its southern place.
void TIgesDepanel::hoseNipple() {
  const int loc = fProps.HoseLoc;
  if (loc < 0 || loc > 11) return;
  const int side = loc / 3;  // 0 south, 1 west, 2 north, 3 east
  const TQelBox& r = fProps.RegBox;
  const TQelBox& p = fProps.PnlBox;
  const double cx = (mm(r.W) + mm(r.E)) / 2, cy = (mm(r.S) + mm(r.N)) / 2;
  const bool alongY = side == 0 || side == 2;  // the nipple's axis
  const TIgesOrient o = alongY ? ioY : ioX;
  // Outward direction along the nipple's axis: negative for south and west.
  const double d = side <= 1 ? -1 : 1;
  const double edge = side == 0 ? mm(r.S) : side == 1 ? mm(r.W) : side == 2 ? mm(r.N) : mm(r.E);
  // At z = 6.25 the opening of radius 5 spans 1.25 to 11.25, inside the 12 mm wall, and the bore
  // of radius 1.7 spans 4.55 to 7.95, inside the chamber's 2 to 8.
  TPoint3D B = alongY ? P3(cx, edge, 6.25) : P3(edge, cy, 6.25);
  const double regSide = alongY ? mm(r.E) - mm(r.W) : mm(r.N) - mm(r.S);
  const double pnlSide = alongY ? mm(p.E) - mm(p.W) : mm(p.N) - mm(p.S);
  // Shift of the outer places from the middle. The first limit keeps the axis 28 mm from the
  // corner, so the radius 5 opening ends 1 mm before the straight wall does at 22. The second
  // keeps it within the chamber wall. With sides of 200 and 160 mm the shift is min(72, 60) = 60.
  const double s = std::min(regSide / 2 - 28, pnlSide * 0.375);
  if (loc == 0 || loc == 6) B.X -= float(s);
  if (loc == 2 || loc == 8) B.X += float(s);
  if (loc == 3 || loc == 9) B.Y += float(s);
  if (loc == 5 || loc == 11) B.Y -= float(s);
  const double H = fProps.HoseDia / 2;
  // The point on the axis at a distance outward from the base block's side wall.
  const auto out = [&](double dist) {
    TPoint3D q = B;
    (alongY ? q.Y : q.X) = float(edge + d * dist);
    return q;
  };
  // A cylinder between two outward distances, from its smaller coordinate.
  const auto cylinder = [&](double from, double to, double radius) {
    // Cylinders extend towards larger coordinates, so on the south and west sides the start is the
    // outermost point: from 0 to 6 on the south side starts at edge - 6.
    const TPoint3D a = out(d > 0 ? from : to);
    return IgesCylinderWall(a, o, 360, 0, float(std::fabs(to - from)), float(radius));
  };
  TIgesEntity* wall = side == 0 ? fBaseS : side == 1 ? fBaseW : side == 2 ? fBaseN : fBaseE;
  // The wall is opened where the boss of radius 5 stands on it, which then runs 6 mm outward.
  IgesAddHole(wall, B, 5);
  add(cylinder(0, 6, 5));
  TIgesEntity* boss = add(IgesDisc(out(6), o, 5));
  TIgesEntity* flange = add(IgesDisc(out(10), o, float(H + 0.85)));
  add(IgesConnectPlanes(boss, flange, B, float(H + 0.4)));
  // The barb: a cone from the flange to the shank, its line offset along +X (+Y for an X axis).
  const TPoint3D radial = alongY ? P3(1, 0, 0) : P3(0, 1, 0);
  // For a hose diameter of 6, H is 3: the cone narrows from radius 3.85 at 10 mm outward to 2.85
  // at 13 mm, and the shank keeps 2.85 up to 16.
  const TPoint3D e10 = plus(out(10), times(radial, H + 0.85)), e13 = plus(out(13), times(radial, H - 0.15));
  const bool up = d > 0;
  // The profile line and the base point both start at the smaller coordinate, so the two ends swap
  // places when outward is negative.
  add(IgesRevolvedFace(up ? out(10) : out(13), std::make_unique<TIgesEntLine>(up ? e10 : e13, up ? e13 : e10), o, 360, 0));
  add(cylinder(13, 16, H - 0.15));
  TIgesEntity* tip = add(IgesDisc(out(16), o, float(H - 0.15)));
  // Joins the tip to the chamber wall of the same side, which is why the chamber uses the side
  // numbering.
  add(IgesConnectPlanes(tip, fChamber[side], B, 1.7f));
}

// The rim stands on the block 4 mm outside PnlBox, with corners of radius 2, from z = 12 to ZClear
// + 13. The pocket walls follow PnlBox itself from z = 10 to the same height, so K = ZClear + 1
// and h = ZClear + 3 must change together. With ZClear = 10 the top is at 23.
void TIgesDepanel::rimAndPocket() {
  const TQelBox& b = fProps.PnlBox;
  const double W = mm(b.W), S = mm(b.S), E = mm(b.E), N = mm(b.N);
  const float Wp = float(E - W), Hp = float(N - S);
  const double K = fProps.ZClear + 1;
  Tracer t([this](std::unique_ptr<TIgesEntity> e) { return add(std::move(e)); }, 12, K);
  // Indexed south, west, north, east like DustLoc, while the outline is traced south, east, north,
  // west.
  TIgesEntity* walls[4];
  walls[0] = t.Line(P3(W - 2, S - 4, 0), P3(E + 2, S - 4, 0));
  t.Arc(P3(E + 2, S - 2, 0), P3(E + 2, S - 4, 0), P3(E + 4, S - 2, 0), false);
  walls[3] = t.Line(P3(E + 4, S - 2, 0), P3(E + 4, N + 2, 0));
  t.Arc(P3(E + 2, N + 2, 0), P3(E + 4, N + 2, 0), P3(E + 2, N + 4, 0), false);
  walls[2] = t.Line(P3(E + 2, N + 4, 0), P3(W - 2, N + 4, 0));
  t.Arc(P3(W - 2, N + 2, 0), P3(W - 2, N + 4, 0), P3(W - 4, N + 2, 0), false);
  walls[1] = t.Line(P3(W - 4, N + 2, 0), P3(W - 4, S - 2, 0));
  t.Arc(P3(W - 2, S - 2, 0), P3(W - 4, S - 2, 0), P3(W - 2, S - 4, 0), false);
  // A DustLoc outside 0 to 3 names no side; then neither wall is recorded here and dustDuct has
  // nothing to cut.
  const bool duct = fProps.DustLoc >= 0 && fProps.DustLoc <= 3;
  if (duct) fDustO = walls[fProps.DustLoc];
  // Cuts the rim's footprint out of the block's top. It must come before fFloor is replaced at the
  // end of this method.
  static_cast<TIgesEntSfcTrim*>(fFloor)->AddCutout(std::move(t.Low));
  auto* top = static_cast<TIgesEntSfcTrim*>(add(IgesPlaneFace(std::move(t.High), ioZ, float(fProps.ZClear + 13))));
  const float h = float(fProps.ZClear + 3);
  TIgesEntity* pocket[4];
  pocket[0] = add(IgesRectFace(P3(W, S, 10), ioY, h, Wp));
  pocket[3] = add(IgesRectFace(P3(E, S, 10), ioX, h, Hp));
  pocket[2] = add(IgesRectFace(P3(W, N, 10), ioY, h, Wp));
  pocket[1] = add(IgesRectFace(P3(W, S, 10), ioX, h, Hp));
  if (duct) fDustI = pocket[fProps.DustLoc];
  const double zt = fProps.ZClear + 13;
  // The inner boundary of the rim's top face: a closed loop along PnlBox that leaves a frame 4 mm
  // wide.
  auto ring = TIgesEntCntnr::CreateCurve();
  const TPoint3D sw = P3(W, S, zt), se = P3(E, S, zt), ne = P3(E, N, zt), nw = P3(W, N, zt);
  ring->AddChild(std::make_unique<TIgesEntLine>(sw, se));
  ring->AddChild(std::make_unique<TIgesEntLine>(se, ne));
  ring->AddChild(std::make_unique<TIgesEntLine>(ne, nw));
  ring->AddChild(std::make_unique<TIgesEntLine>(nw, sw));
  top->AddCutout(std::move(ring));
  // From here on fFloor means the pocket floor, which the pads cut and stand on. The former face
  // stays in the model.
  fFloor = add(IgesRectFace(P3(W, S, 10), ioZ, Hp, Wp));
}

void TIgesDepanel::dustDuct() {
  if (!fDustI || !fDustO) return;
  const int loc = fProps.DustLoc;
  const bool ns = loc == 0 || loc == 2;
  const TIgesOrient o = ns ? ioY : ioX;
  // Local axes: tv runs along the wall, nv along the duct, z upward. The sign d turns nv outward.
  const TPoint3D tv = ns ? P3(1, 0, 0) : P3(0, 1, 0), nv = ns ? P3(0, 1, 0) : P3(1, 0, 0), z = P3(0, 0, 1);
  const double d = (loc == 0 || loc == 1) ? -1 : 1;
  const TQelBox& b = fProps.PnlBox;
  const double W = mm(b.W), S = mm(b.S), E = mm(b.E), N = mm(b.N);
  // The slot's end centres lie a quarter of the side from the middle. On a 160 mm side they are 80
  // mm apart, and a slot of radius 2.5 is 85 mm long.
  const double L4 = (ns ? E - W : N - S) / 4;
  // Middle of the slot at the pocket wall. Around z = 17.5 the inner slot covers 15 to 20 and the
  // outer one of radius 4 covers 13.5 to 21.5, so the rim has to be higher than that.
  const TPoint3D Q = loc == 0 ? P3((W + E) / 2, S, 17.5)
                     : loc == 2 ? P3((W + E) / 2, N, 17.5)
                     : loc == 1 ? P3(W, (S + N) / 2, 17.5)
                                : P3(E, (S + N) / 2, 17.5);
  const auto arc = [o](TPoint3D c, double r, double a, double s) {
    return std::make_unique<TIgesEntArc>(c, float(r), float(a), float(s), o);
  };
  const auto line = [](TPoint3D a, TPoint3D b2) { return std::make_unique<TIgesEntLine>(a, b2); };
  TPoint3D A1 = plus(Q, times(tv, L4)), A2 = plus(Q, times(tv, -L4));
  // Reads A1 and A2 by reference, so the same call gives the slot at the pocket wall before
  // moveOut and at the rim wall after it. The pieces join end to end: the arc about A1 ends r
  // above it, where the top line begins.
  const auto slot = [&](double r) {
    auto c = TIgesEntCntnr::CreateCurve();
    c->AddChild(arc(A1, r, -90, 180));
    c->AddChild(line(plus(A1, times(z, r)), plus(A2, times(z, r))));
    c->AddChild(arc(A2, r, 90, 180));
    c->AddChild(line(plus(A2, times(z, -r)), plus(A1, times(z, -r))));
    return c;
  };
  static_cast<TIgesEntSfcTrim*>(fDustI)->AddCutout(slot(2.5));
  // The channel through the rim, from the pocket wall to the rim wall.
  const auto moveOut = [&] {
    A1 = plus(A1, times(nv, 4 * d));
    A2 = plus(A2, times(nv, 4 * d));
  };
  // The channel faces start at the smaller coordinate, which is the rim wall when outward is
  // negative and the pocket wall otherwise. Hence the move comes before or after them, but happens
  // once either way, and the lofts start at the rim wall.
  if (d < 0) moveOut();
  for (double zz : {20.0, 15.0}) {
    const TPoint3D corner = at(A2, zz);
    add(ns ? IgesRectFace(corner, ioZ, 4, float(2 * L4)) : IgesRectFace(corner, ioZ, float(2 * L4), 4));
  }
  // Start angles for an X axis are 90 degrees on from those for a Y axis, -90 and 90 becoming 0
  // and 180.
  add(IgesCylinderWall(A1, o, 180, ns ? -90 : 0, 4, 2.5));
  add(IgesCylinderWall(A2, o, 180, ns ? 90 : 180, 4, 2.5));
  if (d > 0) moveOut();
  // The lofts from the slot to the hose.
  const TPoint3D C3 = plus(plus(Q, times(nv, 24 * d)), P3(0, 0, 6));
  const TPoint3D Ca = plus(C3, times(nv, 10 * d)), Ce = plus(Ca, times(nv, 17 * d));
  const auto ruled = [&](std::unique_ptr<TIgesEntity> a, std::unique_ptr<TIgesEntity> b2) {
    add(std::make_unique<TIgesEntSfcRuled>(std::move(a), std::move(b2), false));
  };
  // Makes one skin of the duct in two stages: slot of radius rs to a larger slot of radius rm at
  // C3, then to a circle of radius F at Ca, divided into four quarter arcs, followed by a straight
  // sleeve to Ce. Both curves of a ruled pair run the same way, otherwise the surface would twist.
  // Returns the flat underside for the outer skin and null for the inner one.
  const auto loft = [&](double rs, double rm, double F, bool outer) -> TIgesEntity* {
    const TPoint3D C4 = plus(C3, times(tv, rm)), C5 = plus(C3, times(tv, -rm));
    ruled(arc(A1, rs, -90, 180), arc(C4, rm, -90, 180));
    ruled(arc(C4, rm, -90, 180), arc(Ca, F, -45, 90));
    ruled(line(plus(A1, times(z, rs)), plus(A2, times(z, rs))), line(plus(C4, times(z, rm)), plus(C5, times(z, rm))));
    ruled(line(plus(C4, times(z, rm)), plus(C5, times(z, rm))), arc(Ca, F, 45, 90));
    ruled(arc(A2, rs, 90, 180), arc(C5, rm, 90, 180));
    ruled(arc(C5, rm, 90, 180), arc(Ca, F, 135, 90));
    TIgesEntity* flat = nullptr;
    if (!outer) {
      ruled(line(plus(A2, times(z, -rs)), plus(A1, times(z, -rs))), line(plus(C5, times(z, -rm)), plus(C4, times(z, -rm))));
    } else {
      // The outer underside is level, since 17.5 - 4 and 23.5 - 10 both give 13.5. It can
      // therefore be a trimmed plane, which accepts the cutout for the pillar; a ruled surface has
      // none.
      auto c = TIgesEntCntnr::CreateCurve();
      const TPoint3D a1 = plus(A1, times(z, -rs)), a2 = plus(A2, times(z, -rs));
      const TPoint3D c5 = plus(C5, times(z, -rm)), c4 = plus(C4, times(z, -rm));
      c->AddChild(line(a1, a2));
      c->AddChild(line(a2, c5));
      c->AddChild(line(c5, c4));
      c->AddChild(line(c4, a1));
      flat = add(IgesPlaneFace(std::move(c), ioZ, 13.5f));
    }
    ruled(line(plus(C5, times(z, -rm)), plus(C4, times(z, -rm))), arc(Ca, F, -135, 90));
    add(std::make_unique<TIgesEntSfcRev>(std::make_unique<TIgesEntLine>(Ca, Ce), float(F)));
    return flat;
  };
  // The inner skin stays 1.5 mm inside the outer one in all three sections: 2.5 and 4, 8.5 and 10,
  // F and F2.
  const double F = fProps.DustDia / 2 - 1.5, F2 = fProps.DustDia / 2;
  loft(2.5, 8.5, F, false);
  static_cast<TIgesEntSfcTrim*>(fDustO)->AddCutout(slot(4));
  TIgesEntity* flat = loft(4, 10, F2, true);
  auto* end = static_cast<TIgesEntSfcTrim*>(add(IgesDisc(Ce, o, float(F2))));
  // Leaves a ring that closes the gap between the two sleeves at the hose end.
  end->AddCutout(std::make_unique<TIgesEntArc>(Ce, float(F2 - 1.5), o));
  // A pillar of radius 4 from z = 0 to the underside at 13.5, its axis 18.5 mm outward from the
  // pocket wall.
  const TPoint3D D = at(plus(C3, times(nv, -5.5 * d)), 13.5);
  static_cast<TIgesEntSfcTrim*>(flat)->AddCutout(std::make_unique<TIgesEntArc>(D, 4.0f, ioZ));
  add(IgesCylinderWall(at(D, 0), ioZ, 360, 0, 13.5f, 4));
  add(IgesDisc(at(D, 0), ioZ, 4));
}

// Places one mount per pad, chosen by the pad's shape. Without a layer, four mounts of different
// kinds go to fixed places; features that are not pads, and pads without a shape, are skipped.
void TIgesDepanel::pads(const TQelLayerItem* ALay) {
  if (!ALay) {
    smallSuctionMount(60, 40);
    largeSuctionMount(70, 40);
    roundPedestal(80, 40, 2);
    oblongPedestal(100, 40, 2.4f, 192);
    return;
  }
  for (qsizetype i = 0; i < ALay->FSets.Count(); ++i) {
    const TQelSetItem* set = ALay->FSets.GetItem(i);
    for (qsizetype j = 0; j < set->FeatureCount(); ++j) {
      const auto* pad = dynamic_cast<const TQelFePadItem*>(set->Features().Features(j));
      if (!pad || !pad->Shape()) continue;
      const float x = float(mm(pad->Location().X)), y = float(mm(pad->Location().Y));
      const TQelShape* s = pad->Shape();
      if (auto* donut = dynamic_cast<const TQelShDonut*>(s)) {
        // In nanometres: a donut wider than 9.5 mm gets the large mount, one of exactly 9.5 mm the
        // small one.
        if (donut->Width() > 9500000)
          largeSuctionMount(x, y);
        else
          smallSuctionMount(x, y);
      } else if (auto* rect = dynamic_cast<const TQelShRect*>(s)) {
        // The 3 mm taken off the size return as the shaft's and foot's margins: a 6 mm square
        // gives a diameter of 3. For an oblong only the height counts, as the stadium's length is
        // fixed.
        if (rect->Width() == rect->Height())
          roundPedestal(x, y, float(mm(rect->Width()) - 3));
        else
          oblongPedestal(x, y, float(mm(rect->Height()) - 3), rect->Rotation());
      } else if (auto* basic = dynamic_cast<const TQelShBasic*>(s)) {
        roundPedestal(x, y, float(mm(basic->Width()) - 3));
      }
    }
  }
}

// These join the chamber's floor and ceiling, z = 2 to 8, and do not reach the pocket. Their
// centres are 2.83 mm from the mount's axis, so with radius 1 they stay clear of its bore, at most
// 1.5 in radius.
void TIgesDepanel::suctionHoles(float x, float y) {
  for (auto [dx, dy] : {std::pair{2, 2}, {-2, 2}, {-2, -2}, {2, -2}})
    add(IgesConnectPlanes(fCeilV, fFloorV, P3(x + dx, y + dy, 0), 1));
}

// From the top down: a head of radius 2.425, a neck of radius 1.5, a cone widening to radius 3 at
// ZClear + 0.2, and a foot down to the pocket floor.
void TIgesDepanel::smallSuctionMount(float x, float y) {
  const double zc = fProps.ZClear;
  TIgesEntity* top = add(IgesDisc(P3(x, y, zc + 6), ioZ, 2.425f));
  add(IgesCylinderWall(P3(x, y, zc + 4.6), ioZ, 360, 0, 1.4f, 2.425f));
  TIgesEntity* shoulder = add(IgesDisc(P3(x, y, zc + 4.6), ioZ, 2.425f));
  IgesAddHole(shoulder, P3(x, y, zc + 4.6), 1.5f);
  add(IgesCylinderWall(P3(x, y, zc + 1.6), ioZ, 360, 0, 3, 1.5f));
  add(IgesRevolvedFace(P3(x, y, zc + 0.2),
                       std::make_unique<TIgesEntLine>(P3(x + 3, y, zc + 0.2), P3(x + 1.5, y, zc + 1.6)), ioZ, 360, 0));
  // The foot exists only if the cone ends above the floor at 10; with ZClear = 12 it is 2.2 mm
  // high.
  if (zc + 0.2 > 10) add(IgesCylinderWall(P3(x, y, 10), ioZ, 360, 0, float(zc + 0.2 - 10), 3));
  IgesAddHole(fFloor, P3(x, y, 10), 3);
  add(IgesConnectPlanes(top, fCeilV, P3(x, y, 0), 0.75f));
  suctionHoles(x, y);
}

// Differs from the small mount in having no cone: its neck of radius 3 joins the shoulder directly
// to the pocket floor.
void TIgesDepanel::largeSuctionMount(float x, float y) {
  const double zc = fProps.ZClear;
  TIgesEntity* top = add(IgesDisc(P3(x, y, zc + 6), ioZ, 3.8f));
  add(IgesCylinderWall(P3(x, y, zc + 4), ioZ, 360, 0, 2, 3.8f));
  TIgesEntity* shoulder = add(IgesDisc(P3(x, y, zc + 4), ioZ, 3.8f));
  add(IgesConnectPlanes(shoulder, fFloor, P3(x, y, 0), 3));
  add(IgesConnectPlanes(top, fCeilV, P3(x, y, 0), 1.5f));
  suctionHoles(x, y);
}

void TIgesDepanel::roundPedestal(float x, float y, float dia) {
  const double zc = fProps.ZClear, c = dia / 2.0, h = c - (fProps.ESD ? 0.15 : 0.1);
  IgesAddHole(fFloor, P3(x, y, 10), float(c + 3));
  add(IgesRevolvedFace(P3(x, y, 10), std::make_unique<TIgesEntLine>(P3(x + c + 3, y, 10), P3(x + c + 1, y, 12)), ioZ, 360, 0));
  add(IgesCylinderWall(P3(x, y, 12), ioZ, 360, 0, float(zc - 2), float(c + 1)));
  TIgesEntity* shoulder = add(IgesDisc(P3(x, y, zc + 10), ioZ, float(c + 1)));
  IgesAddHole(shoulder, P3(x, y, zc + 10), float(h));
  add(IgesCylinderWall(P3(x, y, zc + 10), ioZ, 360, 0, 2, float(h)));
  add(IgesRevolvedFace(P3(x, y, zc + 12), std::make_unique<TIgesEntLine>(P3(x + h, y, zc + 12), P3(x + h - 0.2, y, zc + 13)),
                       ioZ, 360, 0));
  add(IgesDisc(P3(x, y, zc + 13), ioZ, float(h - 0.2)));
  // A column of radius 4 through the chamber, under the pedestal.
  add(IgesConnectPlanes(fFloorV, fCeilV, P3(x, y, 0), 4));
}

// The round pedestal drawn out along its rotation: every circle becomes a stadium whose half
// circles lie 3 mm either side of the location; half cylinders and half cones stand at the ends,
// ruled surfaces along the flat sides.
void TIgesDepanel::oblongPedestal(float x, float y, float width, float rotation) {
  const double zc = fProps.ZClear, c = width / 2.0, h = c - (fProps.ESD ? 0.15 : 0.1);
  const double phi = rotation * kDeg;
  // u points along the pedestal and v a quarter turn counter-clockwise from it.
  const TPoint3D u = P3(std::cos(phi), std::sin(phi), 0), v = P3(-std::sin(phi), std::cos(phi), 0);
  const TPoint3D loc = P3(x, y, 0);
  const TPoint3D c1 = plus(loc, times(u, 3)), c2 = plus(loc, times(u, -3));
  // A closed counter-clockwise loop: half circle about c1, side, half circle about c2, side back.
  // With r = 4.5 it is 15 mm long and 9 mm wide.
  const auto stadium = [&](double r, double z) {
    auto k = TIgesEntCntnr::CreateCurve();
    const TPoint3D a = at(plus(c1, times(v, -r)), z), b = at(plus(c1, times(v, r)), z);
    const TPoint3D e = at(plus(c2, times(v, r)), z), f = at(plus(c2, times(v, -r)), z);
    k->AddChild(std::make_unique<TIgesEntArc>(at(c1, z), a, b, false));
    k->AddChild(std::make_unique<TIgesEntLine>(b, e));
    k->AddChild(std::make_unique<TIgesEntArc>(at(c2, z), e, f, false));
    k->AddChild(std::make_unique<TIgesEntLine>(f, a));
    return k;
  };
  // One band of the stack from radius r0 at z0 to radius r1 at z1: ends and flat sides.
  const auto band = [&](double r0, double z0, double r1, double z1) {
    // Cylinders need their start angle, the direction of -v at c1 and +v at c2: 102 and 282 for a
    // rotation of 192. The cones get 0 because their profile line already stands there.
    const double start1 = rotation - 90.0, start2 = rotation + 90.0;
    // The exact comparison holds because callers pass the same expression for both radii of a
    // straight band.
    if (r0 == r1) {
      add(IgesCylinderWall(at(c1, z0), ioZ, 180, float(start1), float(z1 - z0), float(r0)));
      add(IgesCylinderWall(at(c2, z0), ioZ, 180, float(start2), float(z1 - z0), float(r0)));
    } else {
      add(IgesRevolvedFace(at(c1, z0), std::make_unique<TIgesEntLine>(at(plus(c1, times(v, -r0)), z0), at(plus(c1, times(v, -r1)), z1)),
                           ioZ, 180, 0));
      add(IgesRevolvedFace(at(c2, z0), std::make_unique<TIgesEntLine>(at(plus(c2, times(v, r0)), z0), at(plus(c2, times(v, r1)), z1)),
                           ioZ, 180, 0));
    }
    for (double side : {-1.0, 1.0}) {
      auto l0 = std::make_unique<TIgesEntLine>(at(plus(c1, times(v, side * r0)), z0), at(plus(c2, times(v, side * r0)), z0));
      auto l1 = std::make_unique<TIgesEntLine>(at(plus(c1, times(v, side * r1)), z1), at(plus(c2, times(v, side * r1)), z1));
      add(std::make_unique<TIgesEntSfcRuled>(std::move(l0), std::move(l1), false));
    }
  };
  static_cast<TIgesEntSfcTrim*>(fFloor)->AddCutout(stadium(c + 3, 10));
  // Each band begins at the radius and height where the one below ended, apart from the step
  // inward at the shoulder; the levels are those of roundPedestal.
  band(c + 3, 10, c + 1, 12);
  band(c + 1, 12, c + 1, zc + 10);
  auto* shoulder = static_cast<TIgesEntSfcTrim*>(add(IgesPlaneFace(stadium(c + 1, zc + 10), ioZ, float(zc + 10))));
  shoulder->AddCutout(stadium(h, zc + 10));
  band(h, zc + 10, h, zc + 12);
  band(h, zc + 12, h - 0.2, zc + 13);
  add(IgesPlaneFace(stadium(h - 0.2, zc + 13), ioZ, float(zc + 13)));
  add(IgesConnectPlanes(fFloorV, fCeilV, loc, 4));
}
