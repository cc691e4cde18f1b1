/*
 * Places test coupons on a panel: a hole coupon, an impedance coupon made of traces, pads and
 * reference planes, and a ready-made board coupon whose contents are moved over. The first two
 * share edgeSearch, which snaps the wanted point to a panel edge and yields rotation and centre.
 * The impedance coupon is then drawn in local across and along coordinates that CouponFrame turns
 * into panel coordinates. Trace records carry their own validity: TZTraceRec::Create leaves a
 * negative Style for a bad trace, FailMsg words it, and PlaceZCoupon refuses the coupon before
 * drawing anything.
 */
#include "panel/QelCoupons.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"
#include "platform/CommaText.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <memory>

namespace {

constexpr int32_t kEdgeGap = 300000;  // coupons keep 0.3 mm from the panel's edge

// The place the edge search found: the snapped point, the coupon's rotation and centre.
struct EdgePlace {
  bool found = false;
  TQelPoint Q;
  int rot = 0;
  TQelPoint C;
};

// The size of a coupon lying along the west or east edge (alongY) or the south or north edge.
using CouponSize = std::function<TQelPoint(bool alongY)>;

// Tries the four sides and keeps the nearest one where the coupon fits. A side that fails the
// tests does not lower bestD, so a farther side can still win; at equal distance the earlier side
// stays. For a step that is no panel the result is never found.
EdgePlace edgeSearch(TQelStepItem& step, TQelPoint P, const CouponSize& size) {
  EdgePlace best;
  double bestD = DBL_MAX;
  const TQelBox B = step.BoundBox();
  auto* panel = dynamic_cast<TQelStepContainer*>(&step);
  for (int k = 0; k < 4; ++k) {
    TQelPoint N;
    const double d =
        DistancePointToSegment(P, B.GetCornerByIndex(k), B.GetCornerByIndex(k + 1), true, N);
    if (d >= bestD) continue;
    // N is the nearest point on the side. Where it differs from P in X the point is moved in X
    // alone, otherwise in Y alone, so the coordinate along the edge stays as the caller gave it.
    const TQelPoint Q = N.X != P.X ? TQelPoint(N.X, P.Y) : TQelPoint(P.X, N.Y);
    int rot = 270;
    if (Q.X == B.W)
      rot = 0;
    else if (Q.X == B.E)
      rot = 180;
    else if (Q.Y == B.S)
      rot = 90;
    const bool alongY = rot == 0 || rot == 180;
    const TQelPoint s = size(alongY);
    TQelPoint C;
    switch (rot) {
      // Q marks the coupon's lower end along the edge, not its middle. For a size of 4600000 by
      // 23848000 on the west edge, the centre lies 2300000 + 300000 = 2600000 to the right of Q
      // and 11924000 above it.
      case 0:
        C = TQelPoint(checkedAdd(Q.X, s.X / 2 + kEdgeGap), checkedAdd(Q.Y, s.Y / 2));
        break;
      case 180:
        C = TQelPoint(checkedSub(Q.X, s.X / 2 + kEdgeGap), checkedAdd(Q.Y, s.Y / 2));
        break;
      case 90:
        C = TQelPoint(checkedAdd(Q.X, s.X / 2), checkedAdd(Q.Y, s.Y / 2 + kEdgeGap));
        break;
      default:
        C = TQelPoint(checkedAdd(Q.X, s.X / 2), checkedSub(Q.Y, s.Y / 2 + kEdgeGap));
        break;
    }
    if (!panel) continue;
    // The test measures from the panel's corner; the coupon stands at the absolute centre.
    if (!panel->ValidPlacementOfFrameObjects(checkedSub(C.X, B.W), checkedSub(C.Y, B.S), s.X, s.Y,
                                             true, false, false, false, FPRPPanelXCornerYCorner,
                                             false))
      continue;
    // The upper half is taken as the remainder, so an odd size keeps its full extent: 5 becomes 2
    // on one side and 3 on the other.
    const TQelBox box(C.X - s.X / 2, C.Y - s.Y / 2, C.X + (s.X - s.X / 2), C.Y + (s.Y - s.Y / 2));
    if (!step.IsSeperateFrom(box, false)) continue;
    bestD = d;
    best = {true, Q, rot, C};
  }
  return best;
}

// Copper layer number n (1 = top) as a layer ID: the last number is the bottom copper.
int32_t copperLayerID(int32_t n, int32_t copperCount) {
  // Zero means no layer, and PlaceZCoupon tests for it. With four copper layers the numbers 1, 2,
  // 3, 4 give 1280, 1282, 1283, 1281. A number above the count is not caught here, but by the
  // caller's lookup of the ID.
  if (n <= 0) return 0;
  if (n == 1) return 1280;
  if (n == copperCount) return 1281;
  return 1280 + n;
}

// Coupon coordinates (c across, a along) to panel coordinates.
struct CouponFrame {
  TQelPoint O;
  int rot = 0;
  // Across is X for rotations 0 and 180 and Y for 90 and 270. The mapping swaps axes but never
  // mirrors, so callers multiply the across value by the sign from direction. Sums are made in 64
  // bits and checked when narrowed.
  TQelPoint at(int64_t c, int64_t a) const {
    const bool alongY = rot == 0 || rot == 180;
    return alongY ? TQelPoint(checkedNarrow<int32_t>(O.X + c), checkedNarrow<int32_t>(O.Y + a))
                  : TQelPoint(checkedNarrow<int32_t>(O.X + a), checkedNarrow<int32_t>(O.Y + c));
  }
};

TQelSetItem& couponSet(TQelLayerItem& lay) {
  return *lay.GetOrCreateSet(QStringLiteral("ZCoupon"));
}

void addNamed(TQelSetItem& set, std::unique_ptr<TQelFeature> f) {
  f->SetName(QStringLiteral("ZCoupon"));
  set.AddFeature(std::move(f));
}

// A quarter circle the short way from A to B about M.
void addArc(TQelSetItem& set, TQelPoint A, TQelPoint B, TQelPoint M, TQelShape* brush) {
  // The cross product of the two radii is negative when B lies clockwise of A with Y pointing up,
  // and that sets the arc's direction flag. For A (1,0), B (0,1) and M (0,0) it is 1, so the flag
  // is false. Products of nanometre coordinates need 64 bits.
  const int64_t cross = (static_cast<int64_t>(A.X) - M.X) * (static_cast<int64_t>(B.Y) - M.Y) -
                        (static_cast<int64_t>(A.Y) - M.Y) * (static_cast<int64_t>(B.X) - M.X);
  addNamed(set, std::make_unique<TQelFeArc>(A, B, M, cross < 0, brush));
}

void addLine(TQelSetItem& set, TQelPoint A, TQelPoint B, TQelShape* brush) {
  // Zero-length pieces do occur: for style 6 the offset H is 0, so the straight part between the
  // two lead-in arcs vanishes.
  if (A == B) return;
  addNamed(set, std::make_unique<TQelFeLine>(A, B, brush));
}

// The 1.45 mm font of the coupon's labels.
TQelShFont* couponFont(TQelLayerItem& lay) {
  return static_cast<TQelShFont*>(lay.GetFrameShape(CTQelShFont, 1450000, ShRound, 0, false));
}

// The sign that points from the pads into the panel: plus on the west and south edges, minus on
// the other two. A wing trace takes the opposite side of the pad rows.
int direction(int rot, bool wing) {
  const int e = (rot == 0 || rot == 90) ? 1 : -1;
  return wing ? -e : e;
}

}  // namespace

// Parses style, copper layer count, signal layer, width and space in micrometres, and "T" for a
// wing trace. The text "0,4,1,150" gives Style 0 on layer 1 with Width 150000. Bad input does not
// raise for a missing or unreadable number; it ends in a negative Style, while a length too large
// for 32 bits is left to checkedMul.
TZTraceRec TZTraceRec::Create(const QString& s) {
  const QStringList f = splitCommaText(s);
  const auto number = [&](int i, bool& ok) { return f.value(i).trimmed().toInt(&ok); };
  TZTraceRec r;
  bool ok = false;
  r.Style = number(0, ok);
  if (!ok) r.Style = -1;
  bool okN = false;
  int32_t n = number(1, okN);
  if (!okN) n = 0;
  r.Layer = number(2, ok);
  if (!ok) r.Layer = 0;
  const int32_t L = r.Layer;
  if (r.Style < 0 || r.Style > 6) {
    r.Style = -1;
  } else {
    bool inRange = false;
    // The ranges leave room for the reference planes. Styles 0 and 3 need a layer below the
    // signal, 1 and 4 one above, 2 and 5 both; style 6 uses L and L + 1 as signals and so needs L
    // - 1 and L + 2.
    switch (r.Style) {
      case 0:
      case 3:
        inRange = L >= 1 && L <= n - 1;
        break;
      case 1:
      case 4:
        inRange = L >= 2 && L <= n;
        break;
      case 2:
      case 5:
        inRange = L >= 2 && L <= n - 1;
        break;
      default:
        inRange = L >= 2 && L <= n - 2;
        break;
    }
    // The style stays recoverable from the code: style 2 on a bad layer becomes -32. FailMsg
    // depends on this offset and on the 40 used for bad sizes below.
    if (!inRange) r.Style = -(r.Style + 30);
  }
  // Comes after the layer test on purpose, so too few layers replaces whatever code was set
  // before.
  if (n < 2) r.Style = -2;
  const int32_t width = number(3, ok);
  r.Width = ok ? checkedMul<int32_t>(width, 1000) : 0;
  const int32_t space = f.size() >= 5 ? number(4, ok) : 0;
  r.Space = f.size() >= 5 && ok ? checkedMul<int32_t>(space, 1000) : 0;
  r.Wing = f.size() >= 6 && f.at(5) == QLatin1String("T");
  // Sizes are judged only when style and layer have passed, so a layer fault is reported first. A
  // pair of 150000 with a space of 200000 takes 500000 of the allowed 820000. Single traces and
  // style 6 lose their space value, as it plays no part in their drawing.
  if (r.Style >= 0) {
    bool good = false;
    if (r.Style >= 3 && r.Style <= 5) {
      good = r.Width >= 75000 && r.Space >= 75000 &&
             2LL * r.Width + r.Space <= 820000;
    } else {
      r.Space = 0;
      good = r.Width >= 75000 && r.Width <= 720000;
    }
    if (!good) r.Style = -(r.Style + 40);
  }
  return r;
}

// The size codes do not say which limit failed, so Width and Space are looked at again: below
// 75000 is the minimum, otherwise the maximum was exceeded. A valid trace gives an empty text.
QString TZTraceRec::FailMsg() const {
  switch (Style) {
    case -40:
    case -41:
    case -42:
    case -46:
      return Width < 75000 ? QStringLiteral("Trace width must be at least 75µm")
                           : QStringLiteral("Trace width must be less than 720µm");
    case -43:
    case -44:
    case -45:
      return (Width < 75000 || Space < 75000)
                 ? QStringLiteral("Trace width and spacing must be at least 75µm")
                 : QStringLiteral("Sum of trace widths and spacing must be less than 820µm");
    case -32:
    case -35:
    case -36:
      return QStringLiteral("Invalid signal layer for stripline");
    case -31:
    case -34:
      return QStringLiteral("Invalid signal layer for microstrip with signal below plane");
    case -30:
    case -33:
      return QStringLiteral("Invalid signal layer for microstrip with signal above plane");
    case -2:
      return QStringLiteral("A coupon may not be placed on a panel with less than 2 layers");
    case -1:
      return QStringLiteral("Invalid coupon style");
    default:
      return QString();
  }
}

namespace {

// The copper layers a trace needs besides its own signal layer. For style 6 that includes L + 1,
// its second signal.
std::vector<int32_t> occupied(const TZTraceRec& t) {
  const int32_t L = t.Layer;
  switch (t.Style) {
    case 0:
    case 3:
      return {L + 1};
    case 1:
    case 4:
      return {L - 1};
    case 2:
    case 5:
      return {L - 1, L + 1};
    case 6:
      return {L - 1, L + 1, L + 2};
    default:
      return {};
  }
}

}  // namespace

// Two traces collide when they share a signal layer or when one's signal lies on a layer the other
// occupies. Style 0 on layer 1 occupies layer 2, so a trace on layer 2 conflicts with it. Sharing
// just a plane is allowed: style 0 on layer 1 and style 1 on layer 3 both use layer 2. Invalid
// traces, and traces on opposite sides of the pads, do not conflict.
bool TZTraceRec::Conflict(const TZTraceRec& t) const {
  if (Style < 0 || t.Style < 0 || Wing != t.Wing) return false;
  if (Layer == t.Layer) return true;
  const std::vector<int32_t> mine = occupied(*this);
  const std::vector<int32_t> theirs = occupied(t);
  return std::find(mine.begin(), mine.end(), t.Layer) != mine.end() ||
         std::find(theirs.begin(), theirs.end(), Layer) != theirs.end();
}

// Draws one trace as a run from its pad out to a column, up to the far end, round and back. Row
// idx starts at idx times 5080000, two pad rows per trace. The points are laid out so that each
// arc is a quarter circle with equal radii at both ends; moving one point means moving its
// neighbours and the centre too.
void TZTraceRec::PlaceTrace(TQelLayerItem& lay, TQelPoint ref, int rot, int idx, bool broadside) const {
  TQelSetItem& set = couponSet(lay);
  TQelShape* brush = lay.GetFrameShape(CTQelShBasic, Width, ShRound, 0, false);
  const CouponFrame F{ref, rot};
  const int64_t e = direction(rot, Wing);
  const int64_t as = static_cast<int64_t>(idx) * 5080000;
  // Half the distance between the centre lines of a pair. With Width 150000 and Space 200000 it is
  // 175000, so the centres are 350000 apart and the gap is 200000.
  const int64_t H = (Style >= 3 && Style <= 5) ? (static_cast<int64_t>(Width) + Space) / 2 : 0;
  struct Pass {
    int64_t k;
    int64_t h;
  };
  // A pair is drawn in two passes from opposite pads with offsets H and -H. Style 6 makes one pass
  // per call, and broadside chooses the opposite pad for the second layer, after which both traces
  // run exactly above each other. Other styles start straight from the pad without a lead-in.
  std::vector<Pass> passes;
  bool leadIn = true;
  if (Style >= 3 && Style <= 5)
    passes = {{1, H}, {-1, -H}};
  else if (Style == 6)
    passes = {{broadside ? -1 : 1, 0}};
  else
    passes = {{1, 0}}, leadIn = false;
  for (const Pass& p : passes) {
    const int64_t k = p.k, h = p.h;
    TQelPoint P;
    int64_t Pa = as;
    if (leadIn) {
      const TQelPoint pad = F.at(k * e * 1270000, as);
      const TQelPoint a1 = F.at(k * e * 635000, as);
      addLine(set, pad, a1, brush);
      const TQelPoint a2 = F.at(e * h, as + 635000 - H);
      addArc(set, a1, a2, F.at(k * e * 635000, as + 635000 - H), brush);
      const TQelPoint a3 = F.at(e * h, as + 635000);
      addLine(set, a2, a3, brush);
      // The row position takes the opposite offset so that the bend keeps both traces of a pair
      // about the same centre, with radii 635000 - h. The later bends follow the same rule, which
      // holds the spacing constant round each corner.
      Pa = as + 1270000 - h;
      P = F.at(e * 635000, Pa);
      addArc(set, a3, P, F.at(e * 635000, as + 635000), brush);
    } else {
      P = F.at(e * 1270000, as);
    }
    const TQelPoint m1 = F.at(e * 3048000, Pa);
    addLine(set, P, m1, brush);
    const TQelPoint m2 = F.at(e * (3810000 + h), Pa + 762000 + h);
    addArc(set, m1, m2, F.at(e * 3048000, Pa + 762000 + h), brush);
    const TQelPoint m3 = F.at(e * (3810000 + h), 57658000);
    addLine(set, m2, m3, brush);
    const TQelPoint top = F.at(e * 4572000, 57658000);
    const TQelPoint m4 = F.at(e * 4572000, 58420000 - h);
    const TQelPoint m5 = F.at(e * (5334000 - h), 57658000);
    addArc(set, m3, m4, top, brush);
    addArc(set, m4, m5, top, brush);
    const TQelPoint m6 = F.at(e * (5334000 - h), idx == 0 ? 0 : 762000);
    addLine(set, m5, m6, brush);
    // Later rows start farther along and lose 5080000 of the outgoing column per row. They turn
    // round at the near end and regain it: for single traces the end lies at 2540000 for idx 1 and
    // at 7620000 for idx 2. That gives rows from 1 on an equal length. Row 0 has no room for the
    // turn and ends at 0.
    if (idx > 0) {
      const TQelPoint bottom = F.at(e * 4572000, 762000);
      const TQelPoint r1 = F.at(e * 4572000, h);
      const TQelPoint r2 = F.at(e * (3810000 + h), 762000);
      addArc(set, m6, r1, bottom, brush);
      addArc(set, r1, r2, bottom, brush);
      const int64_t back = (Style >= 3 && Style <= 5) ? as - 1270000 : as - 2540000;
      addLine(set, r2, F.at(e * (3810000 + h), back), brush);
    }
  }
}

void TZTraceRec::PlaceAnnot(TQelLayerItem& lay, TQelPoint ref, int rot, int idx) const {
  TQelSetItem& set = couponSet(lay);
  TQelShFont* font = couponFont(lay);
  const int32_t ch = font->CellHeight();
  const int32_t cw = font->CellWidth();
  const int64_t e = direction(rot, Wing);
  const bool horizontal = rot == 0 || rot == 180;
  const int64_t along = static_cast<int64_t>(idx) * 5080000 - ch / 2;
  const TQelPoint anchor =
      horizontal ? TQelPoint(checkedNarrow<int32_t>(ref.X + e * 2050000), checkedNarrow<int32_t>(ref.Y + along))
                 : TQelPoint(checkedNarrow<int32_t>(ref.X + along), checkedNarrow<int32_t>(ref.Y + e * 2050000));
  QString layerLabel;
  if (Style == 6)
    layerLabel = QString::number(Layer) + QLatin1Char('/') + QString::number(Layer + 1) +
                 QStringLiteral("BC");
  else
    layerLabel = QString::number(Layer) + QLatin1Char(':') +
                 (Style >= 3 ? QStringLiteral("Dif") : QStringLiteral("SE"));
  const QStringList labels = {FormatFloat(QStringLiteral("0"), Width / 1000.0) + QStringLiteral("um"),
                              layerLabel, QStringLiteral("Plane")};
  for (int i = 0; i < labels.size(); ++i) {
    // Six characters at most, so a label such as "10/11BC" is cut to "10/11B".
    const QString text = labels.at(i).left(6);
    const int64_t wl = static_cast<int64_t>(cw) * text.size() + 100000;
    int64_t x = anchor.X, y = anchor.Y;
    if (horizontal) {
      y += static_cast<int64_t>(i) * 1270000;
      // The text is moved back by its estimated width, so that it ends at the anchor instead of
      // running over the pads. The rotated case below does the same in Y for the opposite sign.
      if (e < 0) x -= wl;
    } else {
      x += static_cast<int64_t>(i) * 1270000;
      if (e > 0) y += wl;
    }
    auto t = std::make_unique<TQelFeTextItem>(
        TQelPoint(checkedNarrow<int32_t>(x), checkedNarrow<int32_t>(y)), font, text,
        horizontal ? 0.0f : 270.0f, false, false);
    addNamed(set, std::move(t));
  }
}

TZTraceRec TZCouponRec::Trace(int Index) const {
  // The substitute text has a layer count of 0, so the record comes back with Style -2 and fails
  // the checks like any invalid trace; no exception is raised.
  if (Index < 0 || Index >= Count()) return TZTraceRec::Create(QStringLiteral("-1,0,0,0"));
  return fTraces[static_cast<size_t>(Index)];
}

bool TZCouponRec::GetHasWing() const {
  return std::any_of(fTraces.begin(), fTraces.end(), [](const TZTraceRec& t) { return t.Wing; });
}

TQelPoint TBrdCouponRec::Dim() const {
  const int32_t W = Box.GetWidth();
  const int32_t H = Box.GetHeight();
  // Rot counts quarter turns and may be negative or above 3: -1 becomes 3 and 5 becomes 1. Odd
  // turns swap width and height, and the signs give the direction of each extent.
  switch (((Rot % 4) + 4) % 4) {
    case 0:
      return {W, -H};
    case 1:
      return {-H, -W};
    case 2:
      return {-W, H};
    default:
      return {H, W};
  }
}

// On a panel the location is snapped to an edge and nothing is drawn if no place is found. Any
// other step gets the coupon unrotated at the given point, and the result is then false. With
// GetVldLocOnly set the call ends after the search, with ALocation already moved if a place was
// found.
bool TQelStepItem::PlaceCoupon(TQelPoint& ALocation, int32_t ACopperThickness, bool GetVldLocOnly) {
  auto* panel = dynamic_cast<TQelStepContainer*>(this);
  constexpr int32_t kW = 4600000, kH = 23848000;
  const EdgePlace place = edgeSearch(*this, ALocation, [](bool alongY) {
    return alongY ? TQelPoint(kW, kH) : TQelPoint(kH, kW);
  });
  if (place.found) ALocation = place.Q;
  if (GetVldLocOnly || (panel && !place.found)) return place.found;
  const uint16_t rotation = panel ? static_cast<uint16_t>(place.rot) : 0;
  const TQelPoint loc = ALocation;
  // Passes over the plated drill layers until five holes stand; a pass is never cut short, and
  // a hole numbered past the coupon's five places draws nothing.
  int holes = 0;
  for (int index = 0;; ++index) {
    for (qsizetype l = 0; l < FLayers.Count(); ++l) {
      TQelLayerItem& L = *FLayers.GetItem(l);
      if (!L.FLayerID.IsDrillPlt()) continue;
      std::vector<TQelShape*> tools;
      if (panel)
        panel->GetCouponTools(tools, L.LayerID());
      else
        L.GetCouponTools(tools);
      if (tools.empty()) continue;
      std::stable_sort(tools.begin(), tools.end(), [](const TQelShape* a, const TQelShape* b) {
        return a->BoundBox.GetWidth() < b->BoundBox.GetWidth();
      });
      // Tools are taken from narrow to wide, one per layer and pass. Once a layer has run out, its
      // tools are reused only when the pass number has caught up with the hole count. One layer
      // with two tools thus gives tools 0, 1, 0, 1, 0 and stops at five holes.
      const int count = static_cast<int>(tools.size());
      const TQelShape* tool = nullptr;
      if (index < count)
        tool = tools[static_cast<size_t>(index)];
      else if (index >= holes)
        tool = tools[static_cast<size_t>(index % count)];
      if (!tool) continue;
      L.PlaceCoupon(loc, rotation, dynamic_cast<const TQelShDrillTool*>(tool), holes,
                    ACopperThickness);
      ++holes;
    }
    // The test for zero ends the loop when no layer offers a tool; without it the passes would
    // never stop.
    if (holes == 0 || holes >= 5) break;
  }
  const bool alongY = rotation == 0 || rotation == 180;
  const TQelPoint size = alongY ? TQelPoint(kW, kH) : TQelPoint(kH, kW);
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& L = *FLayers.GetItem(l);
    const TLayerStyle style = L.FLayerID.LayerStyle();
    if (!(L.FLayerID.IsCopperPos() || style == lySolder || style == lyCoatingNonCond ||
          style == lyNotation))
      continue;
    // The opening is centred on place.C, while the layer's own drawing starts from the snapped
    // edge point.
    if (panel && L.FLayerID.IsCopperPos())
      panel->PlaceFillOpening(place.C, size, ShRect, L.LayerID(), QStringLiteral("Coupon"), 0);
    L.PlaceCoupon(loc, rotation, nullptr, holes, ACopperThickness);
  }
  return panel != nullptr;
}

bool PlaceZCoupon(TQelStepContainer& APanel,
                  TQelPoint& ALocation,
                  const TZCouponRec& Coupon,
                  TQelPoint Slots,
                  bool GetVldLocOnly,
                  QString* Message) {
  const int32_t copperCount = APanel.GetCopperLayerCount();
  // Refused before anything is searched or drawn: more traces than pad rows, or a trace whose
  // signal layer the panel does not have.
  if (Coupon.Count() > ZCouponMaxTraces) {
    if (Message) *Message = QStringLiteral("A coupon holds at most 12 traces");
    return false;
  }
  for (int m = 0; m < Coupon.Count(); ++m) {
    const TZTraceRec t = Coupon.Trace(m);
    const int32_t id = copperLayerID(t.Layer, copperCount);
    // Style 6 carries a second signal on the next copper layer, which has to exist as well.
    const bool second = t.Style == 6 && !APanel.FLayers.GetFirstItemWithLayerID(
                                            copperLayerID(t.Layer + 1, copperCount));
    if (t.Style < 0 || id == 0 || !APanel.FLayers.GetFirstItemWithLayerID(id) || second) {
      if (Message)
        *Message = t.Style < 0 ? t.FailMsg()
                               : QStringLiteral("The panel has no copper layer %1 for trace %2")
                                     .arg(second ? t.Layer + 1 : t.Layer)
                                     .arg(m + 1);
      return false;
    }
  }
  const bool wing = Coupon.GetHasWing();
  // The width is 6985000 on each trace side of the pad centre line. Without a wing the other side
  // shrinks to 2540000, which makes 9525000 instead of 13970000.
  const int32_t a = wing ? 13970000 : 9525000;
  constexpr int32_t kLen = 60960000;
  // The rout channel is added across the coupon so that the place found has room for it too.
  const EdgePlace place = edgeSearch(APanel, ALocation, [&](bool alongY) {
    return alongY ? TQelPoint(checkedAdd(a, Slots.X), kLen) : TQelPoint(kLen, checkedAdd(a, Slots.Y));
  });
  if (place.found) ALocation = place.Q;
  if (!place.found || GetVldLocOnly) return place.found;
  const int rot = place.rot;
  const bool alongY = rot == 0 || rot == 180;
  TQelPoint C = place.C;
  // With a channel of 2400000 and no wing, the search centre lies 5962500 + 300000 from the edge.
  // Moving it by 1200000 gives 5062500, which is half the coupon plus the edge gap, so the channel
  // is left on the inner side.
  switch (rot) {  // towards the panel's edge by half the rout channel
    case 0:
      C.X = checkedSub(C.X, Slots.X / 2);
      break;
    case 180:
      C.X = checkedAdd(C.X, Slots.X / 2);
      break;
    case 90:
      C.Y = checkedSub(C.Y, Slots.Y / 2);
      break;
    default:
      C.Y = checkedAdd(C.Y, Slots.Y / 2);
      break;
  }
  const TQelPoint openingSize =
      alongY ? TQelPoint(a + 300000, 61260000) : TQelPoint(61260000, a + 300000);
  // O is the midpoint of the first pad row. The 24 rows at 2540000 span 58420000, hence half of
  // that back from the centre. Without a wing the pads also move 2222500 towards the edge: 4762500
  // - 2222500 = 2540000 remains there and 6985000 on the trace side.
  TQelPoint O;
  if (alongY) {
    O = TQelPoint(C.X, checkedSub(C.Y, 29210000));
    if (!wing) O.X = rot == 0 ? checkedSub(O.X, 2222500) : checkedAdd(O.X, 2222500);
  } else {
    O = TQelPoint(checkedSub(C.X, 29210000), C.Y);
    if (!wing) O.Y = rot == 90 ? checkedSub(O.Y, 2222500) : checkedAdd(O.Y, 2222500);
  }
  const CouponFrame F{O, rot};
  for (qsizetype l = 0; l < APanel.FLayers.Count(); ++l) {
    TQelLayerItem& L = *APanel.FLayers.GetItem(l);
    const bool drill = L.FLayerID.IsDrillPlt();
    const bool copper = L.FLayerID.IsCopperPos();
    const bool solder = L.FLayerID.LayerStyle() == lySolder;
    if (!(drill || copper || solder)) continue;
    // Drill, copper and solder layers get the same two columns of pads, differing in size. The
    // solder pads are 200000 wider than the copper ones, 100000 all round.
    TQelSetItem& set = couponSet(L);
    TQelShape* shape = drill ? L.GetFrameShape(CTQelShDrillTool, 1000000, ShRound, 0, false)
                             : L.GetFrameShape(CTQelShBasic, copper ? 1524000 : 1724000, ShRound, 0, false);
    for (int r = 0; r < 24; ++r)
      for (int side : {1, -1}) {
        const TQelPoint p = F.at(side * 1270000LL, r * 2540000LL);
        if (drill)
          addNamed(set, std::make_unique<TQelFeHoleItem>(p, shape, true));
        else
          addNamed(set, std::make_unique<TQelFePadItem>(p, shape));
      }
  }
  for (int m = 0; m < Coupon.Count(); ++m) {
    const TZTraceRec t = Coupon.Trace(m);
    const int32_t L = t.Layer;
    if (TQelLayerItem* sig = APanel.FLayers.GetFirstItemWithLayerID(copperLayerID(L, copperCount)))
      t.PlaceTrace(*sig, O, rot, m, false);
    if (t.Style == 6)
      if (TQelLayerItem* sig2 =
              APanel.FLayers.GetFirstItemWithLayerID(copperLayerID(L + 1, copperCount)))
        t.PlaceTrace(*sig2, O, rot, m, true);
    TQelLayerItem* legend = APanel.FLayers.GetFirstItemWithLayerID(769);
    // The legend layer is created when absent, because the labels need it. A coupon without traces
    // does not create it, so the titles below test for it again.
    if (!legend) legend = APanel.FLayers.Add(std::make_unique<TQelLayerItem>(769));
    t.PlaceAnnot(*legend, O, rot, m);
    // Picks the planes next to the signal, in step with the layer ranges checked in Create; 0
    // stands for no plane on that side. A change to one style has to be made in both places.
    const bool hasUpper = t.Style == 1 || t.Style == 2 || t.Style == 4 || t.Style == 5 || t.Style == 6;
    const int32_t lower = (t.Style == 0 || t.Style == 2 || t.Style == 3 || t.Style == 5)
                              ? L + 1
                              : (t.Style == 6 ? L + 2 : 0);
    const int64_t e = direction(rot, t.Wing);
    // The plane is joined at the trace's second pad row. For single traces the line starts at the
    // pad on the trace's side; for pairs and style 6 it starts at the opposite pad and crosses
    // both.
    const int64_t g = t.Style <= 2 ? e : -e;
    for (int32_t ref : {hasUpper ? L - 1 : 0, lower}) {
      TQelLayerItem* plane = ref > 0 ? APanel.FLayers.GetFirstItemWithLayerID(
                                           copperLayerID(ref, copperCount))
                                     : nullptr;
      if (!plane || !plane->FLayerID.IsCopperPos()) continue;  // a missing plane is skipped
      TQelSetItem& set = couponSet(*plane);
      // The plane reaches from 2882900 to 6616700 across, so it covers both trace columns near
      // 3810000 and 5334000 but stays clear of the pad rows.
      TQelShape* rect = alongY
                            ? plane->GetFrameShape(CTQelShRect, 3733800, ShRect, 60452000, false)
                            : plane->GetFrameShape(CTQelShRect, 60452000, ShRect, 3733800, false);
      addNamed(set, std::make_unique<TQelFePadItem>(F.at(e * 4749800, 29210000), rect));
      TQelShape* brush = plane->GetFrameShape(CTQelShBasic, 1524000, ShRound, 0, false);
      const int64_t row = m * 5080000LL + 2540000;
      addLine(set, F.at(g * 1270000, row), F.at(e * 4749800, row), brush);
    }
  }
  for (qsizetype l = 0; l < APanel.FLayers.Count(); ++l) {
    const TQelLayerID& id = APanel.FLayers.GetItem(l)->FLayerID;
    // One opening per copper layer, 300000 larger than the coupon in both directions and therefore
    // 150000 wider on each side.
    if (id.IsCopperPos())
      APanel.PlaceFillOpening(C, openingSize, ShRect, id.ID, QStringLiteral("ZCoupon"), 0);
  }
  if (TQelLayerItem* legend = APanel.FLayers.GetFirstItemWithLayerID(769)) {
    TQelSetItem& set = couponSet(*legend);
    TQelShFont* font = couponFont(*legend);
    const int32_t ch = font->CellHeight();
    const int32_t cw = font->CellWidth();
    const QString titles[2] = {QStringLiteral("Test Coupon"), QStringLiteral("Impedance")};
    for (int i = 0; i < 2; ++i) {
      int64_t I = static_cast<int64_t>(cw) * titles[i].size() / 2;
      if (!wing) I -= ((rot == 90 || rot == 180) ? -1 : 1) * 2222500LL;
      const int64_t step = 59200000LL + i * (static_cast<int64_t>(ch) - 100000);
      const TQelPoint at = alongY ? TQelPoint(checkedNarrow<int32_t>(O.X - I),
                                              checkedNarrow<int32_t>(O.Y + step))
                                  : TQelPoint(checkedNarrow<int32_t>(O.X + step),
                                              checkedNarrow<int32_t>(O.Y + I));
      addNamed(set, std::make_unique<TQelFeTextItem>(at, font, titles[i],
                                                     alongY ? 0.0f : 270.0f, false, false));
    }
  }
  return true;
}

// Moves the step's shapes and features into the panel rather than copying them, so AStep is left
// without them on each matched layer. The step's box must lie inside the panel and clear of its
// instances, otherwise nothing is touched. The result is true when at least one layer matched.
bool PlaceFrameBrdCoupon(TQelStepContainer& APanel, TQelStepItem& AStep) {
  const TQelBox box = AStep.BoundBox();
  if (APanel.BoundBox().Check(box) != crSurrounds || APanel.BoxIntersectsWithAnyInstance(box, false))
    return false;
  bool any = false;
  for (qsizetype l = 0; l < APanel.FLayers.Count(); ++l) {
    TQelLayerItem& P = *APanel.FLayers.GetItem(l);
    TQelLayerItem* S = nullptr;
    for (qsizetype k = 0; k < AStep.FLayers.Count() && !S; ++k)
      if (AStep.FLayers.GetItem(k)->LayerID() == P.LayerID()) S = AStep.FLayers.GetItem(k);
    if (!S) continue;
    any = true;
    // Features refer to these shapes, so both have to change owner together. Walking from the end
    // keeps the remaining indexes valid while entries are extracted.
    for (qsizetype s = S->FShapes.Count() - 1; s >= 0; --s)
      P.FShapes.Add(S->FShapes.ExtractAt(s));
    TQelSetItem* set = P.GetOrCreateSet(QStringLiteral("BrdCoupon"));
    for (qsizetype s = 0; s < S->FSets.Count(); ++s) {
      TQelListFeature& fl = S->FSets.GetItem(s)->FFeatures;
      for (qsizetype f = fl.Count() - 1; f >= 0; --f) set->FFeatures.Add(fl.ExtractAt(f));
    }
    // An opening is made only on copper layers that have a fill polygon to cut.
    if (P.FLayerID.IsCopper() && APanel.GetCopperFillPolygon(P.LayerID()))
      APanel.PlaceFillOpening(box.GetCenter(), box.GetSize(), ShRect, P.LayerID(),
                              QStringLiteral("BrdCoupon"), 300000);
  }
  return any;
}
