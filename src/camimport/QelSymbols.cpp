/*
 * Draws compliance marks as lines, arcs, pads and filled regions on a layer. A mark first derives
 * the size of one grid unit from the box and passes it to Create, which resets the drawing state;
 * then it sets Name and calls the primitives. These send grid points through Map, which scales,
 * mirrors and turns them about the box's centre. The current Brush, PShape and Name are shared
 * state: a change affects what is drawn afterwards, not what is already on the layer. Filled parts
 * need RegionStart, then the edges, then RegionClose, which alone puts the region on the layer.
 */
#include "camimport/QelSymbols.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

struct P {
  int32_t x, y;
};

// The recycling mark's three arms and arrows are one arm and one arrow turned by a third and two
// thirds of a turn about the loop's centre, rounded back onto the grid.
constexpr P kLoopCentre{3, 2};

// Turns counter-clockwise about kLoopCentre. With thirds = 1, {0, -17} lies (-3, -19) from the
// centre, turns to about (17.95, 6.90) and comes back as {21, 9}.
P turnThird(P p, int thirds) {
  const double a = thirds * 2.0 * M_PI / 3.0;
  const double x = p.x - kLoopCentre.x, y = p.y - kLoopCentre.y;
  return {static_cast<int32_t>(std::lround(kLoopCentre.x + x * std::cos(a) - y * std::sin(a))),
          static_cast<int32_t>(std::lround(kLoopCentre.y + x * std::sin(a) + y * std::cos(a)))};
}

// The negated comparison also catches NaN, which would pass a plain "too large" test.
int32_t toInt(double v) {
  if (!(std::abs(v) < 2147483647.0)) throw EIntOverflow();
  return static_cast<int32_t>(std::lround(v));
}

}  // namespace

// Constructor and destructor are defined here because the header only declares TQelPolygon, and
// unique_ptr needs the full type to delete it.
TQelSymbols::TQelSymbols() = default;
TQelSymbols::~TQelSymbols() = default;

// The layer's table owns the shape returned. When an equal one exists, the shape passed in is
// freed on return, so callers must go on with the result. Layer has to be set first.
TQelShape* TQelSymbols::GetOrAddShape(std::unique_ptr<TQelShape> shape) const {
  const qsizetype same = Layer->IdenticalShapeIndex(*shape);
  if (same >= 0) return Layer->FShapes.GetItem(same);
  return Layer->FShapes.Add(std::move(shape));
}

// Layer is set before the brush is made, as GetOrAddShape works on it. A unit of 50000 nm with d =
// 2 would give a brush of 100000 nm, which is raised to 125000. Shapes and contours left from an
// earlier mark are dropped.
void TQelSymbols::Create(TQelLayerItem* l, const TQelBox& b, int32_t y, int32_t d, bool m) {
  Layer = l;
  Mirror = m;
  Center = b.GetCenter();
  ScaleY = y;
  ScaleX = m ? checkedNeg(y) : y;
  const int32_t w = std::max(checkedMul(y, d), int32_t{125000});
  Brush = GetOrAddShape(std::make_unique<TQelShBasic>(w, ShRound, 0.0f));
  PShape = nullptr;
  Poly.reset();
}

// The quarter turn takes (x, y) to (-y, x): with unit 1000 and the centre at 0, (10, 2) lands on
// (-2000, 10000). ScaleX stays with the mark's own x even when turned, so a mirrored mark flips
// along its reading direction and gives (-2000, -10000).
TQelPoint TQelSymbols::Map(int32_t x, int32_t y, bool rotate) const {
  if (rotate)
    return {checkedAdd(Center.X, checkedMul(checkedNeg(y), ScaleY)),
            checkedAdd(Center.Y, checkedMul(x, ScaleX))};
  return {checkedAdd(Center.X, checkedMul(x, ScaleX)), checkedAdd(Center.Y, checkedMul(y, ScaleY))};
}

void TQelSymbols::named() {
  if (TQelFeature* f = Layer->LastFeature()) f->SetName(Name);
}

// Mirroring reverses the sense of an arc, hence cw != Mirror; a quarter turn leaves it as it is.
void TQelSymbols::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xc, int32_t yc,
                      bool cw, bool rotate) {
  Layer->AddFeature(std::make_unique<TQelFeArc>(Map(x1, y1, rotate), Map(x2, y2, rotate),
                                                Map(xc, yc, rotate), cw != Mirror, Brush));
  named();
}

// Four quarter arcs run clockwise from the left. Their ends are taken from the mapped centre, so
// the direction doesn't depend on Mirror, and rotate moves just the centre.
void TQelSymbols::Circle(int32_t x, int32_t y, int32_t r, bool rotate) {
  const TQelPoint c = Map(x, y, rotate);
  const int32_t R = checkedMul(r, std::abs(ScaleY));
  const TQelPoint left{checkedSub(c.X, R), c.Y}, top{c.X, checkedAdd(c.Y, R)},
      right{checkedAdd(c.X, R), c.Y}, bottom{c.X, checkedSub(c.Y, R)};
  const std::pair<TQelPoint, TQelPoint> quarters[] = {
      {left, top}, {top, right}, {right, bottom}, {bottom, left}};
  for (const auto& [from, to] : quarters) {
    Layer->AddFeature(std::make_unique<TQelFeArc>(from, to, c, true, Brush));
    named();
  }
}

void TQelSymbols::Segment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool rotate) {
  Layer->AddFeature(std::make_unique<TQelFeLine>(Map(x1, y1, rotate), Map(x2, y2, rotate), Brush));
  named();
}

// Draws nothing until the mark has set PShape, which Create clears.
void TQelSymbols::Flash(int32_t x, int32_t y) {
  if (!PShape) return;
  Layer->AddFeature(std::make_unique<TQelFePadItem>(Map(x, y), PShape));
  named();
}

void TQelSymbols::RegionStart(int32_t x, int32_t y) {
  Poly = std::make_unique<TQelPolygon>(Map(x, y));
}

void TQelSymbols::RegionLineTo(int32_t x, int32_t y) {
  if (Poly) Poly->AddSegment(std::make_unique<TQelPolyStepItem>(Map(x, y)));
}

// Region arcs have no direction argument: they run clockwise on the grid, so corners must be
// listed in that sense. A mirrored mark gets them counter-clockwise.
void TQelSymbols::RegionArcTo(int32_t x, int32_t y, int32_t xc, int32_t yc) {
  if (Poly)
    Poly->AddSegment(std::make_unique<TQelPolyStepItem>(Map(x, y), Map(xc, yc),
                                                         Mirror ? psCCWArc : psCWArc));
}

void TQelSymbols::RegionClose() {
  if (!Poly) return;
  // The empty test comes first, so EndPoint is asked only of a contour that has segments.
  if (Poly->Segments().Count() == 0 || Poly->EndPoint() != Poly->Start)
    Poly->AddSegment(std::make_unique<TQelPolyStepItem>(Poly->Start));
  // Poly is emptied before the checks, so a rejected contour doesn't linger. A start with one line
  // becomes two segments once closed and is dropped; a triangle has three and is kept.
  std::unique_ptr<TQelPolygon> poly = std::move(Poly);
  if (poly->Segments().Count() <= 2 || poly->EndPoint() != poly->Start) return;
  auto region = std::make_unique<TQelFePolygonItem>(std::make_unique<TQelPolygonAdv>(std::move(poly)));
  region->SetName(Name);
  Layer->AddFeature(std::move(region));
}

// --- the marks ---------------------------------------------------------------------------------

void TQelSymbols::CE(TQelLayerItem* l, const TQelBox& b, bool m) {
  if (!l) return;
  // The mark counts as 100 units wide and 70 high. A box of 10 by 3.5 mm gives the smaller of 10
  // and 5 mm, so a unit of 50000 nm.
  const double fit = std::min<double>(b.GetWidth(), b.GetHeight() / 0.7);
  Create(l, b, toInt(fit / 100.0), 10, m);
  Name = QStringLiteral("CeMark");
  PShape = GetOrAddShape(std::make_unique<TQelShBasic>(checkedMul(10, ScaleY), ShSquare, 0.0f));
  Arc(-15, -30, -45, 0, -15, 0, true);  // the C
  Arc(-45, 0, -15, 30, -15, 0, true);
  Arc(44, -30, 14, 0, 44, 0, true);  // the E's bow and bar
  Arc(14, 0, 44, 30, 44, 0, true);
  Segment(17, 0, 36, 0);
  // Square stroke ends.
  for (const P p : {P{45, 30}, P{45, -30}, P{-14, -30}, P{-14, 30}, P{36, 0}}) Flash(p.x, p.y);
}

void TQelSymbols::PbFree(TQelLayerItem* l, const TQelBox& b, bool m) {
  if (!l) return;
  Create(l, b, std::min(b.GetWidth(), b.GetHeight()) / 100, 5, m);
  Name = QStringLiteral("PbMark");
  // Radius 47 plus half the 5-unit brush reaches 49.5, just inside the 50 units from centre to
  // edge.
  Circle(0, 0, 47);
  Segment(-33, 33, 33, -33);  // the strike
  // P
  Segment(-30, -22, -30, 22);
  Segment(-30, 22, -13, 22);
  Arc(-13, 22, -2, 11, -13, 11, true);
  Arc(-2, 11, -13, 0, -13, 11, true);
  Segment(-13, 0, -30, 0);
  // b
  Segment(11, 22, 11, -22);
  Arc(11, -3, 22, 8, 22, -3, true);
  Arc(22, 8, 33, -3, 22, -3, true);
  Segment(33, -3, 33, -11);
  Arc(33, -11, 22, -22, 22, -11, true);
  Arc(22, -22, 11, -11, 22, -11, true);
}

void TQelSymbols::RoHS(TQelLayerItem* l, const TQelBox& b, bool m) {
  if (!l) return;
  const int32_t W = b.GetWidth(), H = b.GetHeight();
  // In a box taller than wide the mark is turned a quarter. The unit is then taken from the longer
  // and shorter side: 4 by 10 mm gives the smaller of 100000 and 121212 nm.
  const bool r = W < H;
  Create(l, b, std::min(std::max(W, H) / 100, std::min(W, H) / 33), 3, m);
  Name = QStringLiteral("RoHSMark");
  // Frame
  Segment(-49, -17, -49, 17, r);
  Segment(-49, 17, 49, 17, r);
  Segment(49, 17, 49, -17, r);
  Segment(49, -17, -49, -17, r);
  // The frame keeps the 3-unit brush it was drawn with; the letters get a thicker one.
  Brush = GetOrAddShape(std::make_unique<TQelShBasic>(checkedMul(5, ScaleY), ShRound, 0.0f));
  // R
  Segment(-41, -9, -41, 9, r);
  Segment(-41, 9, -34, 9, r);
  Arc(-34, 9, -29, 4, -34, 4, true, r);
  Arc(-29, 4, -34, -1, -34, 4, true, r);
  Segment(-34, -1, -41, -1, r);
  Segment(-35, -1, -28, -9, r);
  // o: the circle primitive does not turn, so its centre is given turned.
  if (r)
    Circle(-12, -2, 7, true);
  else
    Circle(-12, -2, 7);
  // H
  Segment(7, -9, 7, 9, r);
  Segment(7, 0, 20, 0, r);
  Segment(20, -9, 20, 9, r);
  // S
  Segment(30, -8, 32, -9, r);
  Segment(32, -9, 38, -9, r);
  // The S changes direction halfway: its lower bow runs counter-clockwise, its upper bow
  // clockwise.
  Arc(38, -9, 42, -5, 38, -5, false, r);
  Arc(42, -5, 38, -1, 38, -5, false, r);
  Segment(38, -1, 34, 1, r);
  Arc(34, 1, 30, 5, 34, 5, true, r);
  Arc(30, 5, 34, 9, 34, 5, true, r);
  Segment(34, 9, 39, 9, r);
  Segment(39, 9, 41, 8, r);
}

void TQelSymbols::ESD(TQelLayerItem* l, const TQelBox& b, bool m) {
  if (!l) return;
  Create(l, b, std::min(b.GetWidth(), b.GetHeight()) / 100, 2, m);
  Name = QStringLiteral("ESDMark");
  // The first corner starts the region and RegionClose adds the last edge, so lists needn't repeat
  // the start. A list must not be empty, as its first corner is read at once.
  const auto region = [this](std::initializer_list<P> corners) {
    const P* c = corners.begin();
    RegionStart(c->x, c->y);
    for (++c; c != corners.end(); ++c) RegionLineTo(c->x, c->y);
    RegionClose();
  };
  // The filled triangle is cut by the white strike bar and the white reaching hand: below the
  // bar with the fingers' outline, above the bar over the back of the hand, and right of the
  // palm; then two dark gaps between the fingers above the bar.
  region({{-49, -49}, {-28, -8}, {-23, -10}, {-24, -16}, {-21, -30}, {-18, -36}, {-15, -36},
          {-14, -30}, {-12, -34}, {-9, -34}, {-8, -28}, {-6, -31}, {-3, -31}, {-3, -24},
          {0, -27}, {3, -27}, {6, -25}, {49, -49}});
  region({{-25, -2}, {-20, -4}, {-13, 7}, {18, 15}, {0, 49}});
  region({{11, -20}, {44, -38}, {21, 7}, {16, 4}, {13, -4}, {12, -12}});
  region({{-13, -8}, {-11, -4}, {-9, -1}, {-7, -1}, {-8, -4}, {-10, -7}, {-11, -9}});
  region({{-6, -12}, {-4, -8}, {-2, -5}, {0, -5}, {-1, -8}, {-3, -11}, {-4, -13}});
  // Outline and the bar's edges.
  Segment(-49, -49, 0, 49);
  Segment(0, 49, 49, -49);
  Segment(49, -49, -49, -49);
  Segment(-28, -8, 49, -49);
  Segment(44, -38, -25, -2);
  // The fingers below the bar: the gaps between them, knuckle creases and nails.
  static constexpr P kFingers[][2] = {
      {{-14, -30}, {-13, -20}}, {{-8, -28}, {-8, -19}},  {{-3, -24}, {-4, -17}},
      {{-20, -24}, {-16, -24}}, {{-20, -29}, {-16, -29}}, {{-18, -33}, {-16, -33}},
      {{-13, -25}, {-10, -25}}, {{-12, -28}, {-10, -28}}, {{-12, -31}, {-10, -31}},
      {{-8, -22}, {-5, -22}},   {{-7, -25}, {-5, -25}},   {{-7, -29}, {-5, -29}},
      {{-2, -19}, {1, -20}},    {{-1, -23}, {2, -23}},    {{-20, -20}, {-16, -14}}};
  for (const auto& s : kFingers) Segment(s[0].x, s[0].y, s[1].x, s[1].y);
}

void TQelSymbols::Recycle(TQelLayerItem* l, const TQelBox& b, bool m) {
  if (!l) return;
  Create(l, b, std::min(b.GetWidth(), b.GetHeight()) / 100, 5, m);
  Name = QStringLiteral("RecycleMark");
  // Each figure: corners with the centre of the arc that ends there ({0, 0, false} for a line).
  struct Corner {
    P at;
    P centre;
    bool arc;
  };
  static const Corner kArm[] = {{{0, -17}, {}, false},     {{0, -38}, {}, false},
                                {{-18, -38}, {}, false},   {{-28, -28}, {-18, -28}, true},
                                {{-27, -23}, {}, false},   {{-24, -17}, {}, false}};
  static const Corner kArrow[] = {{{-33, -29}, {}, false},  {{-44, -11}, {}, false},
                                  {{-46, -5}, {-36, -5}, true}, {{-43, 2}, {-36, -5}, true},
                                  {{-40, 7}, {}, false},    {{-50, 12}, {}, false},
                                  {{-26, 13}, {}, false},   {{-13, -8}, {}, false},
                                  {{-21, -4}, {}, false},   {{-32, -23}, {}, false}};
  // Arc centres are turned along with the corners; otherwise the turned arcs would bend about a
  // point of the unturned figure. The first corner only starts the region, so its arc flag is not
  // read.
  const auto figure = [this](const auto& corners, int thirds) {
    bool first = true;
    for (const Corner& c : corners) {
      const P at = thirds ? turnThird(c.at, thirds) : c.at;
      if (first)
        RegionStart(at.x, at.y);
      else if (c.arc) {
        const P centre = thirds ? turnThird(c.centre, thirds) : c.centre;
        RegionArcTo(at.x, at.y, centre.x, centre.y);
      } else
        RegionLineTo(at.x, at.y);
      first = false;
    }
    RegionClose();
  };
  for (int thirds = 0; thirds < 3; ++thirds) {
    figure(kArm, thirds);
    figure(kArrow, thirds);
  }
}

void TQelSymbols::WEEE(TQelLayerItem* l, const TQelBox& b, bool m) {
  if (!l) return;
  // The mark counts as 100 units wide and 135 high, so a box of 20 by 20 mm is limited by its
  // height: 148148 nm per unit.
  const double fit = std::min(b.GetWidth() / 100.0, b.GetHeight() / 135.0);
  Create(l, b, toInt(fit), 3, m);
  Name = QStringLiteral("WEEEMark");
  Segment(-49, -32, 49, 66);  // crossed out
  Segment(49, -32, -49, 66);
  static constexpr P kBin[][2] = {
      // body and foot
      {{12, -24}, {-16, -24}}, {{-16, -24}, {-22, 55}}, {{28, 56}, {22, -14}},
      {{-14, -24}, {-14, -30}}, {{-14, -30}, {-11, -30}}, {{-11, -30}, {-11, -24}},
      // lid rim, a thin rectangle
      {{-26, 51}, {30, 52}}, {{30, 52}, {29, 55}}, {{29, 55}, {-26, 54}}, {{-26, 54}, {-26, 51}},
      // the lid's top edge
      {{-22, 55}, {-16, 59}}, {{-16, 59}, {-2, 61}}, {{-2, 61}, {21, 60}}, {{21, 60}, {28, 56}},
      // hinge
      {{-16, 54}, {-16, 63}}, {{-16, 63}, {-12, 63}}, {{-12, 63}, {-12, 54}}, {{-12, 54}, {-16, 54}},
      // grip on the lid
      {{-2, 61}, {-2, 64}}, {{-2, 64}, {11, 64}}, {{11, 64}, {11, 60}},
      // label plate
      {{-2, 32}, {15, 32}}, {{15, 32}, {15, 35}}, {{15, 35}, {-2, 35}}, {{-2, 35}, {-2, 32}},
      // side handle
      {{26, 37}, {34, 37}}, {{34, 37}, {34, 45}}, {{34, 45}, {26, 45}}, {{26, 45}, {26, 37}}};
  for (const auto& s : kBin) Segment(s[0].x, s[0].y, s[1].x, s[1].y);
  Circle(20, -22, 9);  // the wheel
  Circle(20, -22, 7);
  // Flash needs this round shape; it fills the wheel's hub and puts a dot at the lid's right end.
  PShape = GetOrAddShape(std::make_unique<TQelShBasic>(checkedMul(7, ScaleY), ShRound, 0.0f));
  Flash(20, -22);
  Flash(31, 55);
  // Set last, since strokes drawn after it would come out 18 units thick.
  Brush = GetOrAddShape(std::make_unique<TQelShBasic>(checkedMul(18, ScaleY), ShSquare, 0.0f));
  Segment(-35, -58, 35, -58);  // the bar below the bin
}
