// Frame objects of a panel: where they stand, the test that keeps them inside the panel and off
// the boards, tooling holes and slots, fiducials, corner pads and mask openings.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// The order is the corner index used throughout: it matches the {SW, SE, NE, NW} arrays below and
// the number handed to FrameObjectLocation, so all of them must change together.
const char* const kCornerNames[4] = {"SW", "SE", "NE", "NW"};

// Relies on the order of the enum: values from FPRPBoardsXCornerYCorner upwards measure from the
// boards, lower ones from the panel. A new value has to be added on the correct side of that
// border.
bool isBoardRef(TQelFramePlacementRefPoint RefPoint) {
  return RefPoint >= FPRPBoardsXCornerYCorner;
}

// A Width x Height box centred on C.
TQelBox boxAround(TQelPoint C, int32_t Width, int32_t Height) {
  // An odd size puts its spare unit on the east and north side, so the box keeps its exact size:
  // width 5 around X 10 runs from 8 to 13.
  return {checkedSub(C.X, Width / 2), checkedSub(C.Y, Height / 2),
          checkedAdd(C.X, Width - Width / 2), checkedAdd(C.Y, Height - Height / 2)};
}

// Compares locations exactly and looks at nothing else, so a feature with another tool or plating
// at the same point also counts as present.
bool featureAt(const TQelSetItem& set, TQelPoint P) {
  for (qsizetype f = 0; f < set.FFeatures.Count(); ++f)
    if (set.FFeatures.GetItem(f)->Location() == P) return true;
  return false;
}

}  // namespace

// Gives the distance of a point from the corner of the quarter it lies in, or an empty string when
// it is outside the box; the box edges still count as inside. In a box from 0 to 100000000 on both
// axes, the point (90000000, 5000000) lies in the SE quarter, 10 from the east edge and 5 from the
// south edge after the division by 1e6.
QString TQelStepContainer::CornerOffsetText(TQelPoint APoint) const {
  const TQelBox& b = FBoundBox;
  if (APoint.X < b.W || APoint.X > b.E || APoint.Y < b.S || APoint.Y > b.N) return QString();
  // The sum is taken in 64 bits because two large 32-bit edges can exceed the 32-bit range:
  // 1500000000 + 2000000000 would not fit.
  const int64_t cx = (static_cast<int64_t>(b.W) + b.E) / 2;
  const int64_t cy = (static_cast<int64_t>(b.S) + b.N) / 2;
  const int64_t X = APoint.X;
  const int64_t Y = APoint.Y;
  QString corner;
  int64_t dx = 0;
  int64_t dy = 0;
  // Each quarter includes its edges; the first that holds the point wins.
  if (X <= cx && Y <= cy)
    corner = QStringLiteral("SW"), dx = X - b.W, dy = Y - b.S;
  else if (X >= cx && Y <= cy)
    corner = QStringLiteral("SE"), dx = b.E - X, dy = Y - b.S;
  else if (X >= cx && Y >= cy)
    corner = QStringLiteral("NE"), dx = b.E - X, dy = b.N - Y;
  else
    corner = QStringLiteral("NW"), dx = X - b.W, dy = b.N - Y;
  // Shows at least one decimal and at most six, which is just enough for a single unit, 0.000001
  // after the division.
  const QString pattern = QStringLiteral("0.0#####");
  return corner + QStringLiteral(" X") + FormatFloat(pattern, std::abs(dx) / 1e6) +
         QStringLiteral(" Y") + FormatFloat(pattern, std::abs(dy) / 1e6);
}

// Tests the chosen corners as one group: a single object that does not fit refuses the whole
// placement. With a board reference the test is repeated around the box of each instance, and Edge
// has no effect there. For a panel reference with no corner chosen nothing is tested and the
// answer is true.
bool TQelStepContainer::ValidPlacementOfFrameObjects(int32_t XDist,
                                                     int32_t YDist,
                                                     int32_t Width,
                                                     int32_t Height,
                                                     bool SW,
                                                     bool SE,
                                                     bool NE,
                                                     bool NW,
                                                     TQelFramePlacementRefPoint RefPoint,
                                                     bool Edge) const {
  const std::array<bool, 4> corners = {SW, SE, NE, NW};
  // The two boxes play different parts: around is the box the corner positions are measured from,
  // limit is the one the object has to stay within. They differ for boards and when holes may
  // cross the panel edge.
  const auto fits = [&](const TQelBox& limit, const TQelBox& around) {
    for (int c = 0; c < 4; ++c) {
      if (!corners[c]) continue;
      const TQelBox obj =
          boxAround(FrameObjectLocation(around, RefPoint, TQelPoint(XDist, YDist), c), Width, Height);
      // Any relation other than crSurrounds fails, so an object that partly sticks out of the
      // limit is refused as well as one wholly outside.
      if (limit.Check(obj) != crSurrounds || BoxIntersectsWithAnyInstance(obj, false)) return false;
    }
    return true;
  };
  if (isBoardRef(RefPoint)) {
    for (qsizetype i = 0; i < FInstances.Count(); ++i) {
      const TQelBox box = FInstances.GetItem(i)->BoundBox();
      // An instance whose box has no extent offers no corners to measure from, so it fails the
      // whole placement instead of being skipped. Objects measured from a board must still lie
      // inside the panel box.
      if (box.ZeroExtent() || !fits(FBoundBox, box)) return false;
    }
    return true;
  }
  // A copy, so the expansion below leaves FBoundBox alone; the corner positions are still measured
  // from the unexpanded panel. For a slot the shorter side sets the allowance.
  TQelBox limit = FBoundBox;
  if (Edge) limit.Expand(std::min(Width, Height));  // holes may reach over the edge that far
  return fits(limit, FBoundBox);
}

// Adds one pad per chosen corner, or per chosen corner of each instance with a board reference. It
// makes no fit test itself; the PlaceFrame methods run ValidPlacementOfFrameObjects before they
// get here.
void TQelStepContainer::PlaceCornerPads(TQelLayerItem& ALayer,
                                        int32_t XDist,
                                        int32_t YDist,
                                        int32_t ADiameter,
                                        TQelShapeEnum AStyle,
                                        bool SW,
                                        bool SE,
                                        bool NE,
                                        bool NW,
                                        const QString& ASetName,
                                        int32_t AHeight,
                                        TQelFramePlacementRefPoint RefPoint) {
  TQelSetItem* set = ALayer.GetOrCreateSet(ASetName);
  // All pads of one call share this shape, which is fetched once from the layer.
  TQelShape* shape = nullptr;
  const bool pnp = ALayer.FLayerID.IsPnP();
  // On a pick-and-place layer the pad is a marker of fixed size, so the diameter, height and style
  // passed in are ignored.
  if (pnp)
    shape = ALayer.GetFrameShape(CTQelShBasic, 2000000, ShPnp, 2000000, false);
  else if (AStyle == ShOval || AStyle == ShRect)
    shape = ALayer.GetFrameShape(CTQelShRect, ADiameter, AStyle, AHeight, false);
  else
    shape = ALayer.GetFrameShape(CTQelShBasic, ADiameter, AStyle, AHeight, false);
  const std::array<bool, 4> corners = {SW, SE, NE, NW};
  // Three instances and two chosen corners give six pads with a board reference, but two with a
  // panel reference.
  const qsizetype boxes = isBoardRef(RefPoint) ? FInstances.Count() : 1;
  for (int c = 0; c < 4; ++c) {
    if (!corners[c]) continue;
    const QString corner = QLatin1String(kCornerNames[c]);
    for (qsizetype i = 0; i < boxes; ++i) {
      const TQelBox box = isBoardRef(RefPoint) ? FInstances.GetItem(i)->BoundBox() : FBoundBox;
      auto pad = std::make_unique<TQelFePadItem>(
          FrameObjectLocation(box, RefPoint, TQelPoint(XDist, YDist), c), shape);
      // For the SW corner a pick-and-place layer gets "FIDSW::Fiducial at SW corner", other layers
      // just "SW".
      pad->SetName(pnp ? QStringLiteral("FID") + corner + QStringLiteral("::Fiducial at ") +
                             corner + QStringLiteral(" corner")
                       : corner);
      // The set takes over the pad here and the local pointer is empty afterwards, so the name has
      // to be set first.
      set->AddFeature(std::move(pad));
    }
  }
  ALayer.CalculateBoundingBox(true);
}

// The flags come in another order than in the sibling methods: bottom before top, then NW, NE, SE,
// SW. As they are all bool, the compiler accepts swapped arguments without complaint. The result
// is true once at least one layer matched.
bool TQelStepContainer::PlaceCornerMaskOpenings(int32_t XDist,
                                                int32_t YDist,
                                                TQelFramePlacementRefPoint RefPoint,
                                                const QString& ASetName,
                                                bool BottomSide,
                                                bool TopSide,
                                                bool NW,
                                                bool NE,
                                                bool SE,
                                                bool SW,
                                                TQelShapeEnum AStyle,
                                                TQelPoint ASize) {
  if (!(SW || SE || NE || NW)) return false;
  bool placed = false;
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& L = *FLayers.GetItem(l);
    const int32_t id = L.LayerID();
    // Layers 768 and 384 belong to the top side, 1024 and 385 to the bottom. The loop does not
    // stop at the first match, so several layers can receive openings.
    if ((TopSide && (id == 768 || id == 384)) || (BottomSide && (id == 1024 || id == 385))) {
      // The X part of the size becomes the pad's diameter or width, the Y part its height.
      PlaceCornerPads(L, XDist, YDist, ASize.X, AStyle, SW, SE, NE, NW, ASetName, ASize.Y, RefPoint);
      placed = true;
    }
  }
  return placed;
}

// Drills round tooling holes at the chosen corners, then opens mask and fill around them. The
// layer lookup and the fit test come before any change, so a false result leaves the panel as it
// was.
bool TQelStepContainer::PlaceFrameDrills(int32_t XDist,
                                         int32_t YDist,
                                         int32_t ADiameter,
                                         bool SW,
                                         bool SE,
                                         bool NE,
                                         bool NW,
                                         bool Plated,
                                         TQelFramePlacementRefPoint RefPoint) {
  TQelLayerItem* L = FLayers.GetFirstItemWithLayerID(766);
  if (!L || !ValidPlacementOfFrameObjects(XDist, YDist, ADiameter, ADiameter, SW, SE, NE, NW,
                                          RefPoint, true))
    return false;
  TQelSetItem* set = L->GetOrCreateSet(QStringLiteral("TOOL"));
  TQelShape* tool = L->GetFrameShape(CTQelShDrillTool, ADiameter, ShRound, 0, false);
  const std::array<bool, 4> corners = {SW, SE, NE, NW};
  for (int c = 0; c < 4; ++c) {
    if (!corners[c]) continue;
    const TQelPoint at = FrameObjectLocation(FBoundBox, RefPoint, TQelPoint(XDist, YDist), c);
    // A corner that already holds a feature in the TOOL set keeps it, so repeating the call does
    // not stack holes.
    if (featureAt(*set, at)) continue;
    auto hole = std::make_unique<TQelFeHoleItem>(at, tool, Plated);
    hole->SetName(QLatin1String(kCornerNames[c]));
    set->AddFeature(std::move(hole));
  }
  L->CalculateBoundingBox(true);
  // The opening is 200000 wider than the hole, which leaves 100000 all round: a 3000000 hole gets
  // a 3200000 opening.
  const int32_t mask = checkedAdd(ADiameter, 200000);
  PlaceCornerMaskOpenings(XDist, YDist, RefPoint, QStringLiteral("TOOL"), true, true, NW, NE, SE,
                          SW, ShRound, TQelPoint(mask, mask));
  PlaceCornerFillOpenings(XDist, YDist, TQelPoint(mask, mask), ShRound, SW, SE, NE, NW, true, true,
                          true, QStringLiteral("TOOL"), RefPoint);
  return true;
}

// Makes each slot by moving a round tool, as wide as the shorter side, along the longer one.
// AWidth and AHeight are the overall size, and equal sides throw before anything is touched.
bool TQelStepContainer::PlaceFrameSlots(int32_t XDist,
                                        int32_t YDist,
                                        int32_t AWidth,
                                        int32_t AHeight,
                                        bool SW,
                                        bool SE,
                                        bool NE,
                                        bool NW,
                                        bool Plated,
                                        TQelFramePlacementRefPoint RefPoint) {
  if (AWidth == AHeight) throw EAssertionFailed();  // round holes are tooling drills
  TQelLayerItem* L = FLayers.GetFirstItemWithLayerID(256);
  if (!L ||
      !ValidPlacementOfFrameObjects(XDist, YDist, AWidth, AHeight, SW, SE, NE, NW, RefPoint, true))
    return false;
  TQelSetItem* set = L->GetOrCreateSet(QStringLiteral("TOOL"));
  TQelShape* tool =
      L->GetFrameShape(CTQelShDrillTool, std::min(AWidth, AHeight), ShRound, 0, false);
  // A tag of 0 marks a tool without a number. A tool that already has one keeps it, so slots
  // placed earlier with that tool are not renumbered.
  if (tool->Tag() == 0) {
    // Takes the lowest free tag from 71 to 79; 80 remains when all nine are in use.
    int32_t tag = 80;
    for (int32_t t = 71; t <= 79; ++t)
      if (L->FShapes.IndexOfTag(t) < 0) {
        tag = t;
        break;
      }
    tool->SetTag(tag);
    tool->SetName(QString::number(tag));
  }
  // Half the travel of the tool centre. A 3000000 by 1000000 slot has a 1000000 tool moving from
  // -1000000 to +1000000 around the middle; the tool radius of 500000 at both ends completes the
  // 3000000.
  const int32_t half = (std::max(AWidth, AHeight) - std::min(AWidth, AHeight)) / 2;
  const std::array<bool, 4> corners = {SW, SE, NE, NW};
  for (int c = 0; c < 4; ++c) {
    if (!corners[c]) continue;
    const TQelPoint at = FrameObjectLocation(FBoundBox, RefPoint, TQelPoint(XDist, YDist), c);
    const bool horizontal = AHeight < AWidth;
    const TQelPoint from = horizontal ? TQelPoint(checkedSub(at.X, half), at.Y)
                                      : TQelPoint(at.X, checkedSub(at.Y, half));
    const TQelPoint to = horizontal ? TQelPoint(checkedAdd(at.X, half), at.Y)
                                    : TQelPoint(at.X, checkedAdd(at.Y, half));
    // The duplicate test uses the start of the path, not the middle, because the slot is created
    // at that point.
    if (featureAt(*set, from)) continue;
    auto slot = std::make_unique<TQelFeSlotItem>(from, tool, Plated);
    slot->AddSegment(std::make_unique<TQelPolyStepItem>(to));
    slot->SetName(QLatin1String(kCornerNames[c]));
    // Has to follow AddSegment, so that the box takes in the whole path, and precede the move into
    // the set.
    slot->CalculateBoundingBox();
    set->AddFeature(std::move(slot));
  }
  L->CalculateBoundingBox(true);
  const TQelPoint mask(checkedAdd(AWidth, 200000), checkedAdd(AHeight, 200000));
  PlaceCornerMaskOpenings(XDist, YDist, RefPoint, QStringLiteral("TOOL"), true, true, NW, NE, SE,
                          SW, ShOval, mask);
  PlaceCornerFillOpenings(XDist, YDist, mask, ShOval, SW, SE, NE, NW, true, true, true,
                          QStringLiteral("TOOL"), RefPoint);
  return true;
}

// Places a single hole on the layer the caller names. The helpers think in corners, so the
// position is passed on as a SW offset: with the panel's west edge at 1000000, an X of 6000000
// becomes 5000000.
bool TQelStepContainer::PlaceFrameDrill(TQelPoint APos,
                                        int32_t ADiameter,
                                        int32_t LayID,
                                        bool FirstTool) {
  TQelLayerItem* L = FLayers.GetFirstItemWithLayerID(LayID);
  // The position is absolute; the test measures it from the panel's corner.
  const TQelPoint dist(checkedSub(APos.X, FBoundBox.W), checkedSub(APos.Y, FBoundBox.S));
  // The last argument is false, so unlike the corner drills this hole may not reach over the panel
  // edge.
  if (!L || !ValidPlacementOfFrameObjects(dist.X, dist.Y, ADiameter, ADiameter, true, false, false,
                                          false, FPRPPanelXCornerYCorner, false))
    return false;
  const bool plated = LayID != 765;
  TQelSetItem* set = L->GetOrCreateSet(QStringLiteral("TOOL"));
  TQelShape* tool = L->GetFrameShape(CTQelShDrillTool, ADiameter, ShRound, 0, plated);
  // The name is set before the duplicate test, so the tool gets it even when no hole is added.
  if (FirstTool) tool->SetName(QStringLiteral("FRAMEOBJECTFIRST"));
  // A feature already at this point is not an error: the hole is left out, the openings are still
  // made and the result is true.
  if (!featureAt(*set, APos)) set->AddFeature(std::make_unique<TQelFeHoleItem>(APos, tool, plated));
  L->CalculateBoundingBox(true);
  const int32_t mask = checkedAdd(ADiameter, 200000);
  // The lone true before ShRound is SW, which comes last in this parameter list but first in the
  // fill call below.
  PlaceCornerMaskOpenings(dist.X, dist.Y, FPRPPanelXCornerYCorner, QStringLiteral("TOOL"), true,
                          true, false, false, false, true, ShRound, TQelPoint(mask, mask));
  PlaceCornerFillOpenings(dist.X, dist.Y, TQelPoint(mask, mask), ShRound, true, false, false,
                          false, true, true, true, QStringLiteral("TOOL"), FPRPPanelXCornerYCorner);
  return true;
}

bool TQelStepContainer::PlaceFrameFiducials(int32_t XDist,
                                            int32_t YDist,
                                            int32_t Diameter,
                                            int32_t DiameterSldrMsk,
                                            int32_t ClearZone,
                                            TQelShapeEnum AFidStyle,
                                            TQelShapeEnum ASldrMskStyle,
                                            bool SW,
                                            bool SE,
                                            bool NE,
                                            bool NW,
                                            bool TopSide,
                                            bool BottomSide,
                                            bool PasteMask,
                                            TQelFramePlacementRefPoint RefPoint) {
  // The fit test uses the larger of the pad and its mask opening, so the opening stays inside the
  // panel and off the boards too: a 1000000 pad with a 2000000 opening is tested as 2000000.
  const int32_t square = std::max(Diameter, DiameterSldrMsk);
  if (!ValidPlacementOfFrameObjects(XDist, YDist, square, square, SW, SE, NE, NW, RefPoint, false) ||
      !(TopSide || BottomSide))
    return false;
  bool placed = false;
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& L = *FLayers.GetItem(l);
    const int32_t id = L.LayerID();
    // Layers 1280 and 4160 on top and 1281 and 4161 on the bottom follow the side flags alone; the
    // other four also need PasteMask.
    const bool take = (TopSide && (id == 1280 || id == 4160)) ||
                      (BottomSide && (id == 1281 || id == 4161)) ||
                      (TopSide && PasteMask && (id == 775 || id == 384)) ||
                      (BottomSide && PasteMask && (id == 1031 || id == 385));
    if (!take) continue;
    // The height makes a rectangular style a flat bar: a diameter of 1000000 gives 1000000 by
    // 250000. The call below swaps the two sizes, and the upright bar on the same centre completes
    // the cross.
    PlaceCornerPads(L, XDist, YDist, Diameter, AFidStyle, SW, SE, NE, NW, QStringLiteral("FID"),
                    Diameter / 4, RefPoint);
    // Pick-and-place layers are left out because PlaceCornerPads ignores the size there, so a
    // second call would put the same marker on the same spot twice.
    if (AFidStyle == ShRect && !L.FLayerID.IsPnP())  // the second bar of the cross
      PlaceCornerPads(L, XDist, YDist, Diameter / 4, AFidStyle, SW, SE, NE, NW,
                      QStringLiteral("FID"), Diameter, RefPoint);
    placed = true;
  }
  if (placed)
    PlaceCornerMaskOpenings(XDist, YDist, RefPoint, QStringLiteral("FID"), BottomSide, TopSide, NW,
                            NE, SE, SW, ASldrMskStyle, TQelPoint(DiameterSldrMsk, DiameterSldrMsk));
  const int32_t zone = checkedSub(ClearZone, 600000);
  PlaceCornerFillOpenings(XDist, YDist, TQelPoint(zone, zone), ASldrMskStyle, SW, SE, NE, NW,
                          TopSide, BottomSide, false, QStringLiteral("FID"), RefPoint);
  // Reports whether a layer received pads; the fill openings have no influence on it.
  return placed;
}
