// The apertures and features whose geometry the canvas draws: donuts, thermals, moirés, rounded
// and chamfered rectangles, user shapes, polygon apertures, regions, texts and components.

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/NumberFormat.h"
#include "viewer/QelBmpOfStepItem.h"
#include "viewer/QelDrawVisitor.h"
#include "writers/QelOutFont.h"

#include <cmath>
#include <numbers>

namespace {

// Polar step from C: r is in board units and the angle in degrees, counter-clockwise from +X. With
// r = 100 and 90 degrees the result lies 100 above C.
TQelPoint around(TQelPoint C, double r, double angleDeg) {
  const double a = angleDeg * std::numbers::pi / 180;
  return TQelPoint::CreateFloat(C.X + r * std::cos(a), C.Y + r * std::sin(a));
}

}  // namespace

void TQelDrawVisitor::VisitQelShape(TQelShape&) {
  SetPenWidth(0);
}

// A navajo white pen marks the hole for this one draw only: the pen mode is put back and the set's
// own colour selected afterwards, so later holes are not affected.
void TQelDrawVisitor::VisitQelShDrillTool(TQelShDrillTool& AObject) {
  const bool np = FHighlightMinNPClearance && GetPenColor() == QelNavajoWhite;
  const int mode = GetPenMode();
  if (np) SetPenMode(QelPenMerge);
  // The radius has FZoomFactor as its floor, so small holes do not vanish when zoomed out: a width
  // of 200 at a factor of 500 is drawn with radius 500, not 100.
  DrawCircle(FFeatureLocation, std::max(FZoomFactor, AObject.Width() / 2));
  if (np) {
    SetPenMode(mode);
    SetColor(FCurrentSetColor);
  }
}

// Width and Inner are both full sizes. For W = 100 and I = 60 the filled pen is 20 wide and runs
// at radius (100 - 20) / 2 = 40, inking 30 to 50. The branches test the saved mode because
// FDisplayMode has been overwritten by then; pen width and mode are both restored at the end.
void TQelDrawVisitor::VisitQelShDonut(TQelShDonut& AObject) {
  const int32_t oldWidth = GetPenWidth();
  const TQelDisplayMode mode = FDisplayMode;
  const int32_t W = AObject.Width(), I = AObject.Inner();
  if (mode == DMFilled) {
    SetPenWidth((W - I) / 2);
    FDisplayMode = DMOutlined;  // a ring is its centre line stroked with a thick pen
  }
  const TQelPoint c = FFeatureLocation;
  if (AObject.Style() == ShRound) {
    SetCapStyle(QelCapRound);
    DrawCircle(c, (W - (mode == DMFilled ? GetPenWidth() : 0)) / 2);
    if (mode == DMOutlined) DrawCircle(c, I / 2);
  } else {
    SetCapStyle(QelCapSquare);
    auto square = [&](int32_t half) {
      MoveTo({c.X - half, c.Y - half});
      LineTo({c.X + half, c.Y - half});
      LineTo({c.X + half, c.Y + half});
      LineTo({c.X - half, c.Y + half});
      LineTo({c.X - half, c.Y - half});
    };
    if (mode == DMOutlined) {
      SetPenWidth(0);
      square(W / 2);
      square(I / 2);
    } else {
      // One closed stroke, so its corners join instead of overlapping caps.
      beginPath();
      square((W - GetPenWidth()) / 2);
      QPainterPath p = endPath();
      p.closeSubpath();
      strokePath(p);
    }
  }
  SetPenWidth(oldWidth);
  FDisplayMode = mode;
}

// Draws the n sectors of the ring and leaves a gap of SpokeWidth between neighbours. The early
// return also protects the divisions by n.
void TQelDrawVisitor::VisitQelShThermal(TQelShThermal& AObject) {
  const int n = AObject.SpokeCount();
  if (n <= 0) return;
  const TQelPoint C = FFeatureLocation;
  const double ro = AObject.Width() / 2.0, ri = AObject.Inner() / 2.0;
  const double g = AObject.SpokeWidth();
  const double rho = AObject.Rotation();
  // Each sector's arc is its share of the circumference less one gap. With ro = 100, n = 4 and g =
  // 20 that is 157.08 - 20, rounded to 137. Subtracting the same length on both circles, not the
  // same angle, keeps a gap about equally wide from the inside to the outside.
  const double lo = Round(2 * std::numbers::pi * ro / n - g);
  const double li = Round(2 * std::numbers::pi * ri / n - g);
  // Positions along each circle as arc lengths counter-clockwise from +X.
  double so = Round(2 * std::numbers::pi * ro * rho / 360) + g / 2;
  // Starting half a gap past the rotation angle centres the first gap on that angle.
  double si = Round(2 * std::numbers::pi * ri * rho / 360) + g / 2;
  auto onCircle = [&](double r, double arcLen) {
    return around(C, r, arcLen / r * 180 / std::numbers::pi);
  };
  const int32_t iro = Round(ro), iri = Round(ri);
  for (int k = 0; k < n; ++k) {
    const TQelPoint po = onCircle(ro, so), pi = onCircle(ri, si);
    const TQelPoint eo = onCircle(ro, so + lo), ei = onCircle(ri, si + li);
    const bool filled = FDisplayMode == DMFilled;
    if (filled) beginPath();
    // One closed contour per sector: outer arc forward, line inwards, inner arc back, line out to
    // the start. The last argument of DrawArcTo differs because the inner arc runs clockwise.
    MoveTo(po);
    DrawArcTo(po, C, eo, iro, false);
    LineTo(ei);
    DrawArcTo(ei, C, pi, iri, true);
    LineTo(po);
    if (filled) fillPath(endPath(), false);
    so += lo + g;
    si += li + g;
  }
}

// Rings are laid from the outside in. For a width of 200, ring width 10 and gap 20, the filled
// strokes run at radii 95, 65 and 35, while outlined mode draws the edge pairs 100/90, 70/60 and
// 40/30.
void TQelDrawVisitor::VisitQelShMoire(TQelShMoire& AObject) {
  const int32_t oldWidth = GetPenWidth();
  const TQelDisplayMode mode = FDisplayMode;
  const double a = AObject.Width() / 2.0;
  const double rw = AObject.RingWidth(), rg = AObject.RingGap();
  if (mode == DMFilled) {
    SetPenWidth(AObject.RingWidth());
    FDisplayMode = DMOutlined;
  }
  const double p = mode == DMFilled ? GetPenWidth() : 0;
  for (int i = 0; i < AObject.RingCount(); ++i) {
    const double r = a - p / 2 - i * (rw + rg);
    if (r <= 0) break;
    DrawCircle(FFeatureLocation, Round(r));
    if (mode == DMOutlined) {
      const double inner = a - (i + 1) * rw - i * rg;
      // A ring that reaches the centre has no inner edge, so only its outer circle is drawn.
      if (inner > 0) DrawCircle(FFeatureLocation, Round(inner));
    }
  }
  // Mode and pen width go back before the cross is drawn, so that the bars follow the caller's
  // display mode instead of the ring's stroke settings.
  FDisplayMode = mode;
  SetPenWidth(oldWidth);
  barCross(FFeatureLocation, AObject.SpokeLength(), AObject.SpokeWidth(), true, AObject.Rotation());
}

void TQelDrawVisitor::VisitQelShRounded(TQelShRounded& AObject) {
  const int32_t c = AObject.Cut();
  if (c <= 0 || AObject.QtyCorners() == 0) {
    VisitQelShRect(AObject);
    return;
  }
  const int32_t w = AObject.Width(), h = AObject.Height();
  const double theta = AObject.Rotation();
  const TQelPoint C = FFeatureLocation;
  // Four round corners without rotation fit a single path; the other cases are assembled from
  // overlapping pieces below.
  if (theta == 0 && AObject.Style() == ShRound && FDisplayMode == DMFilled &&
      AObject.QtyCorners() == 4) {
    QPainterPath path;
    path.addRoundedRect(QRectF(C.X - w / 2.0, C.Y - h / 2.0, w, h), c, c);
    fillPath(path, true);
    return;
  }
  // Two crossing bars cover everything but the corners. With w = 100, h = 60 and c = 10 they
  // measure 80 x 60 and 100 x 40, and the corner pieces are centred at (±40, ±20), turned by theta
  // about C.
  DrawRect(C, w - 2 * c, h, theta);
  DrawRect(C, w, h - 2 * c, theta);
  const double t = theta * std::numbers::pi / 180;
  const double dx = w / 2.0 - c, dy = h / 2.0 - c;
  // Corners in the order SW, NW, SE, NE.
  const struct {
    double sx, sy;
    bool flagged;
  } corners[] = {
      {-1, -1, AObject.SW()}, {-1, 1, AObject.NW()}, {1, -1, AObject.SE()}, {1, 1, AObject.NE()}};
  for (const auto& k : corners) {
    const double x = k.sx * dx, y = k.sy * dy;
    const TQelPoint p = TQelPoint::CreateFloat(C.X + x * std::cos(t) - y * std::sin(t),
                                               C.Y + x * std::sin(t) + y * std::cos(t));
    // Each piece reaches exactly to the edges. A circle of radius c rounds the corner; a square of
    // side √2·c turned by 45 degrees has a half diagonal of c, so its side forms the chamfer; an
    // unflagged corner gets a 2c square and stays sharp.
    if (k.flagged && AObject.Style() == ShRound)
      DrawCircle(p, c);
    else if (k.flagged)
      DrawRect(p, Round(std::numbers::sqrt2 * c), Round(std::numbers::sqrt2 * c), theta + 45);
    else
      DrawRect(p, 2 * c, 2 * c, theta);
  }
}

// Moves FFeatureLocation to each primitive in turn and back again, so a primitive's visitor must
// leave it as it found it. Surplus entries in the longer of the two lists are ignored.
void TQelDrawVisitor::VisitQelShUserShape(TQelShUserShape& AObject) {
  if (FDontDrawUserShapes) return;
  const TQelListShape& prims = AObject.Prims();
  const TQelListPoint& locs = AObject.Locs();
  const TQelBooleans& exps = AObject.Exps();
  for (qsizetype i = 0; i < prims.Count() && i < locs.Count(); ++i) {
    const TQelPoint loc = locs.GetPoint(i);
    FFeatureLocation.AddPoint(loc);
    // Exposure matters only when filling, and a primitive without an entry counts as on. The two
    // toggles must stay paired, or the rest of the features would be drawn with the wrong
    // polarity.
    const bool off = FDisplayMode == DMFilled && size_t(i) < exps.size() && !exps[size_t(i)];
    if (off) {
      TogglePolarity();
      FHasUserShapeWithExposureOff = true;
    }
    prims.GetItem(i)->AcceptQelObjectVisitor(*this);
    if (off) TogglePolarity();
    FFeatureLocation.SubstractPoint(loc);
  }
}

void TQelDrawVisitor::VisitQelShPolygonShape(TQelShPolygonShape& AObject) {
  SetPenWidth(0);
  // Makes contourStart place the contour at the feature location while the polygon is visited.
  FIsPolygonShape = true;
  AObject.Polygon().AcceptQelObjectVisitor(*this);
  FIsPolygonShape = false;
}

// An aperture polygon starts at the feature location and its own Start is ignored. Other polygons
// start at Start, shifted by the instance when drawing directly: (10, 20) in an instance at (1000,
// 0) becomes (1010, 20).
TQelPoint TQelDrawVisitor::contourStart(const TQelPolygon& APolygon) const {
  if (FIsPolygonShape) return FFeatureLocation;
  TQelPoint s = APolygon.Start;
  if (drawingDirectly()) s.AddPoint(FInstanceLocation);
  return s;
}

void TQelDrawVisitor::VisitQelPolygon(TQelPolygon& AObject) {
  const TQelPoint start = contourStart(AObject);
  if (FDisplayMode == DMOutlined)
    DrawPolySteps(start, AObject.Segments());
  else
    FillPolySteps(start, AObject.Segments());
}

// Outlined mode just traces each contour. The odd-even fill relies on cut-outs that lie inside the
// outline and do not overlap, since a point within two cut-outs is enclosed by three contours and
// gets filled.
void TQelDrawVisitor::VisitQelPolygonAdv(TQelPolygonAdv& AObject) {
  TQelPolygon& outer = AObject.Outer();
  const bool holes = outer.IsValid(0, 0) && AObject.CutOuts().Count() > 0;
  if (FDisplayMode == DMOutlined || !holes) {
    VisitQelPolygon(outer);
    if (holes)
      for (qsizetype i = 0; i < AObject.CutOuts().Count(); ++i)
        VisitQelPolygon(*AObject.CutOuts().GetItem(i));
    return;
  }
  // The outline and its cut-outs are one odd-even area. Clearing the cut-outs with the other
  // polarity would also erase what earlier features drew inside them, and paint them dark in a
  // clear set.
  beginPath();
  DrawPolySteps(contourStart(outer), outer.Segments());
  for (qsizetype i = 0; i < AObject.CutOuts().Count(); ++i) {
    const TQelPolygon& cut = *AObject.CutOuts().GetItem(i);
    DrawPolySteps(contourStart(cut), cut.Segments());
  }
  QPainterPath path = endPath();
  path.setFillRule(Qt::OddEvenFill);
  fillPath(path, false);
}

void TQelDrawVisitor::VisitQelFePolygonItem(TQelFePolygonItem& AObject) {
  VisitQelFeature(AObject);
  if (!FFeatureInView) return;
  // In a set of several features, or with cut-outs, navajo white is used for an outline pass only
  // and the area then follows in the set's colour. A lone polygon without cut-outs skips this and
  // is drawn in navajo white itself.
  if (GetPenColor() == QelNavajoWhite &&
      (FSetCount > 1 || AObject.Polygon().CutOuts().Count() > 0)) {
    const TQelDisplayMode mode = FDisplayMode;
    FDisplayMode = DMOutlined;
    AObject.Polygon().AcceptQelObjectVisitor(*this);
    FDisplayMode = mode;
    SetColor(FCurrentSetColor);
  }
  AObject.Polygon().AcceptQelObjectVisitor(*this);
}

void TQelDrawVisitor::VisitQelFeTextItem(TQelFeTextItem& AObject) {
  VisitQelFeature(AObject);
  if (!FFeatureInView) return;
  // Declared before lines so that it is destroyed after them; it must live for the whole visit.
  std::unique_ptr<TQelShBasic> stroke;
  std::unique_ptr<TQelListFeature> lines = MakeStrokeText(AObject, stroke);
  if (lines) lines->AcceptQelObjectVisitor(*this);
}

void TQelDrawVisitor::VisitQelFeComponent(TQelFeComponent& AObject) {
  VisitQelFeature(AObject);
  if (!FFeatureInView) return;
  const TQelPoint L = FFeatureLocation;
  const int32_t z = FZoomFactor;
  const TQelListFeature& pins = AObject.Pins();
  // Pin positions are relative to the component. The first pin is drawn as a turned square, which
  // tells it apart from the round ones.
  if (AObject.HasKey() && pins.Count() > 0) {
    DrawCircle(L, 150000);
    for (qsizetype i = 0; i < pins.Count(); ++i) {
      TQelPoint p = pins.GetItem(i)->Location();
      p.AddPoint(L);
      if (i == 0)
        DrawRect(p, 254600, 254600, AObject.Rot() + 45.0);
      else
        DrawCircle(p, 100000);
    }
  } else {
    // The fixed-size circle appears only once 7 * z exceeds its radius, that is from z = 21429.
    // The 64-bit factor keeps the product from overflowing.
    if (7LL * z > 150000) DrawCircle(L, 150000);
    // The small cross shows the orientation, and on the bottom side its direction is mirrored left
    // to right: at rotation 0 it sits at 135 degrees for the top and 45 for the bottom.
    const double dir = AObject.Bot() ? 45.0 - AObject.Rot() : AObject.Rot() + 135.0;
    barCross(around(L, 11.0 * z, dir), 5 * z, z, true, 0);
  }
  // Calls DrawPolySteps directly because the contour begins at the outline's Start plus L, whereas
  // contourStart would drop Start while FIsPolygonShape is set. The outline is stroked in either
  // display mode.
  if (TQelPolygon* outline = AObject.GetOutline(QString()); outline && AObject.HasOutline()) {
    const int32_t width = GetPenWidth();
    const int cap = FCapStyle;
    SetPenWidth(100000);
    SetCapStyle(QelCapRound);
    const TQelPoint loc = FFeatureLocation;
    FIsPolygonShape = false;
    TQelPoint start = outline->Start;
    start.AddPoint(L);
    // The outline's steps are relative to the component: draw them as a polygon aperture would.
    FFeatureLocation = L;
    FIsPolygonShape = true;
    DrawPolySteps(start, outline->Segments());
    FIsPolygonShape = false;
    FFeatureLocation = loc;
    SetPenWidth(width);
    SetCapStyle(cap);
  } else {
    // Without an outline a larger cross marks the location; its size follows the zoom factor.
    barCross(L, 21 * z, z, true, 0);
  }
}
