// Frame marks of a panel: bad-board marks, break-out drills, texts, bar codes, the UL-mark
// position marker, carrying frame objects along with the panel's box, and removals.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "writers/QelBarCode.h"
#include "writers/QelOutFont.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// An odd size puts the extra unit on the east and north sides, so the box keeps its full size:
// width 5 around 10 runs from 8 to 13.
TQelBox boxAround(TQelPoint C, int32_t Width, int32_t Height) {
  return {checkedSub(C.X, Width / 2), checkedSub(C.Y, Height / 2),
          checkedAdd(C.X, Width - Width / 2), checkedAdd(C.Y, Height - Height / 2)};
}

// The sum is taken in 64 bits: edges at 2000000000 and 2100000000 add up to more than 32 bits
// hold, though their middle, 2050000000, fits.
TQelPoint centreOf(const TQelBox& b) {
  return {static_cast<int32_t>((static_cast<int64_t>(b.W) + b.E) / 2),
          static_cast<int32_t>((static_cast<int64_t>(b.S) + b.N) / 2)};
}

}  // namespace

// Places a mark at a corner of the panel, at a corner of each board, or both. The result only
// reports whether the marks lie inside the panel and clear of the boards: a mark that does not is
// still placed. Arguments that select nothing valid return true without placing anything. Both
// corner numbers read 0 north-west, 1 south-west, 2 north-east, 3 south-east.
bool TQelStepContainer::PlaceBadMarks(TQelPoint PanelDist,
                                      TQelPoint BoardDist,
                                      int32_t Diameter,
                                      TQelShapeEnum ShapeStyle,
                                      uint8_t PanelCorner,
                                      uint8_t BoardCorner,
                                      bool TopSide,
                                      bool BottomSide,
                                      bool PlaceOnNotation) {
  if (BoardCorner > 3 || PanelCorner > 3 || Diameter < 0 || !(TopSide || BottomSide)) return true;
  // A distance with both parts at the maximum switches that kind of mark off.
  const TQelPoint none(QelMaxInt, QelMaxInt);
  bool valid = true;
  // The test uses the plain Diameter on each layer, also where the pad itself is drawn larger.
  const auto check = [&](TQelPoint at) {
    const TQelBox b = boxAround(at, Diameter, Diameter);
    if (FBoundBox.Check(b) != crSurrounds || BoxIntersectsWithAnyInstance(b, false)) valid = false;
  };
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& L = *FLayers.GetItem(l);
    const int32_t id = L.LayerID();
    // Notation marks go on the notation layers alone; otherwise each chosen side takes its copper
    // layer and its solder layer together.
    const bool take = PlaceOnNotation ? ((TopSide && id == 769) || (BottomSide && id == 1025))
                                      : ((TopSide && (id == 1280 || id == 768)) ||
                                         (BottomSide && (id == 1281 || id == 1024)));
    if (!take) continue;
    TQelSetItem* set = L.GetOrCreateSet(QStringLiteral("BAD"));
    // On a solder layer the mark is 500000 wider than on copper: a Diameter of 1000000 gives
    // 1500000 there.
    const int32_t dia = !PlaceOnNotation && L.FLayerID.LayerStyle() == lySolder
                            ? checkedAdd(Diameter, 500000)
                            : Diameter;
    TQelShape* shape = L.GetFrameShape(CTQelShBasic, dia, ShapeStyle, 0, false);
    const auto place = [&](TQelPoint at, const QString& name) {
      auto pad = std::make_unique<TQelFePadItem>(at, shape);
      pad->SetName(name);
      set->AddFeature(std::move(pad));
      check(at);
      // Only copper has a fill to keep away from the mark, and the opening follows the size of the
      // pad.
      if (L.FLayerID.IsCopperPos())
        PlaceFillOpening(at, TQelPoint(dia, dia), ShapeStyle, id, QStringLiteral("BAD"), 550000);
    };
    if (PanelDist != none) {
      const TQelBox& b = FBoundBox;
      // PanelDist counts inwards from the chosen corner, so positive values lie inside the panel
      // at each of the four.
      const int32_t x = PanelCorner <= 1 ? checkedAdd(b.W, PanelDist.X) : checkedSub(b.E, PanelDist.X);
      const int32_t y = (PanelCorner == 0 || PanelCorner == 2) ? checkedSub(b.N, PanelDist.Y)
                                                               : checkedAdd(b.S, PanelDist.Y);
      place(TQelPoint(x, y), QStringLiteral("PANEL"));
    }
    if (BoardDist != none) {
      for (qsizetype i = 0; i < FInstances.Count(); ++i) {
        const TQelInstanceItem& inst = *FInstances.GetItem(i);
        const TQelBox b = inst.AbsoluteBoundBox();  // where the instance tests below see it
        // BoardDist is added with its sign, unlike PanelDist: (2, 2) at the north-east corner lies
        // outside the board, while at the north-west corner X must be negative for that.
        const int32_t x = BoardCorner <= 1 ? b.W : b.E;
        const int32_t y = (BoardCorner == 0 || BoardCorner == 2) ? b.N : b.S;
        place(TQelPoint(checkedAdd(x, BoardDist.X), checkedAdd(y, BoardDist.Y)),
              QStringLiteral("BOARD") + QString::number(inst.ID()));
      }
    }
    L.CalculateBoundingBox(true);
  }
  return valid;
}

// Drills rows and columns of holes along the board sides that face the frame, opening the solder
// mask and the copper around each hole. Returns the number of holes placed, which is 0 when no
// side is chosen.
int TQelStepContainer::PlaceBreakOutDrills(int32_t ADiameter,
                                           int32_t DrillSpacing,
                                           bool Top,
                                           bool Bottom,
                                           bool Left,
                                           bool Right) {
  if (!(Top || Bottom || Left || Right)) return 0;
  const int32_t p = checkedAdd(ADiameter, DrillSpacing);
  // The pitch divides below and is the step of both loops: zero would fail the division, and zero
  // or less would keep the loops from ending.
  if (p <= 0) return 0;
  const TQelBox& P = FBoundBox;
  const int64_t Wp = static_cast<int64_t>(P.E) - P.W;
  const int64_t Hp = static_cast<int64_t>(P.N) - P.S;
  // Centres the row: half a pitch plus half of what whole pitches leave over. A width of 10300000
  // at pitch 1000000 leaves 300000, so the start is 500000 + 299000 / 2 = 649500. The tenth hole
  // falls on 9649500, just under the loop's limit of 9650500. Without the 1000 taken off, both
  // would be 9650000 and the strict comparison would lose that hole.
  const int64_t xStart = p / 2 + (Wp - (Wp / p) * p - 1000) / 2;
  const int64_t yStart = p / 2 + (Hp - (Hp / p) * p - 1000) / 2;
  TQelSetItem* maskTop = nullptr;
  TQelSetItem* maskBottom = nullptr;
  TQelShape* maskShapeTop = nullptr;
  TQelShape* maskShapeBottom = nullptr;
  const int32_t maskDia = checkedAdd(ADiameter, 200000);
  // The solder layers are optional: where one is missing its set stays null and the holes are
  // drilled without a mask pad on that side.
  if (TQelLayerItem* m = FLayers.GetFirstItemWithLayerID(768)) {
    maskTop = m->GetOrCreateSet(QStringLiteral("BREAK"));
    maskShapeTop = m->GetFrameShape(CTQelShBasic, maskDia, ShRound, 0, false);
  }
  if (TQelLayerItem* m = FLayers.GetFirstItemWithLayerID(1024)) {
    maskBottom = m->GetOrCreateSet(QStringLiteral("BREAK"));
    maskShapeBottom = m->GetFrameShape(CTQelShBasic, maskDia, ShRound, 0, false);
  }
  int count = 0;
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& L = *FLayers.GetItem(l);
    if (L.LayerID() != 766) continue;
    TQelSetItem* set = L.GetOrCreateSet(QStringLiteral("BREAK"));
    TQelShape* tool = L.GetFrameShape(CTQelShDrillTool, ADiameter, ShRound, 0, false);
    for (qsizetype i = 0; i < FInstances.Count(); ++i) {
      const TQelInstanceItem& inst = *FInstances.GetItem(i);
      const TQelBox I = inst.BoundBox();
      const int32_t halfRoute = inst.FStep ? inst.FStep->RouteWidth() / 2 : 0;
      // Tries one place and adds the hole with all that belongs to it, or nothing. Places are
      // dropped without notice when they are refused by the boards or lie too near a hole already
      // in the set.
      const auto tryHole = [&](int64_t x, int64_t y) {
        // Rows and columns may run past the panel's edges: a place beyond the coordinate range
        // is an overflow like any other coordinate sum.
        if (!std::in_range<int32_t>(x) || !std::in_range<int32_t>(y)) throw EIntOverflow();
        const TQelPoint at(static_cast<int32_t>(x), static_cast<int32_t>(y));
        TQelBox square = boxAround(at, ADiameter, ADiameter);
        // The tested square is widened by half the route width, so that the router's path counts
        // along with the hole.
        square.Expand(halfRoute);
        if (FInstances.BoxInside(square)) return;
        // Slightly smaller than the pitch, so regular neighbours pass while a second hole at the
        // same place is refused, as when two boards share a line. With diameter 1000000 and
        // spacing 200000 the box is 1180000 wide: its edge is 590000 from the centre, and a hole
        // one pitch away starts at 700000.
        const int32_t pitchBox = checkedSub(checkedAdd(ADiameter, DrillSpacing), 20000);
        const TQelBox near = boxAround(at, pitchBox, pitchBox);
        for (qsizetype f = 0; f < set->FFeatures.Count(); ++f)
          if (set->FFeatures.GetItem(f)->BoundBox.InterSectsWith(near)) return;
        set->AddFeature(std::make_unique<TQelFeHoleItem>(at, tool, false));
        if (maskTop) maskTop->AddFeature(std::make_unique<TQelFePadItem>(at, maskShapeTop));
        if (maskBottom) maskBottom->AddFeature(std::make_unique<TQelFePadItem>(at, maskShapeBottom));
        ++count;
        // A drilled hole passes through the whole stack, so the fill is opened on inner and outer
        // copper alike, at the diameter of the mask pad.
        for (qsizetype c = 0; c < FLayers.Count(); ++c) {
          const TQelLayerID& cid = FLayers.GetItem(c)->FLayerID;
          const TLayerStyle st = cid.LayerStyle();
          if (st == lyOuter || st == lyInner)
            PlaceFillOpening(at, TQelPoint(maskDia, maskDia), ShRound, cid.ID,
                             QStringLiteral("BREAK"), 300000);
        }
      };
      const TQuadrant faces = FInstances.NextToFrame(i);
      if (faces.Contains(0)) {  // the south side faces the frame: columns beside the board
        const int32_t xl = checkedSub(I.W, 1000);
        const int32_t xr = checkedAdd(I.E, 1000);
        // The test line runs the full height of the panel and 1000 beyond at both ends; a board
        // anywhere on it rules out the whole column.
        const auto usable = [&](int32_t x) {
          return !FInstances.IntersectsWithLine(TQelPoint(x, checkedSub(P.S, 1000)),
                                                TQelPoint(x, checkedAdd(P.N, 1000)));
        };
        const bool left = Left && usable(xl);
        const bool right = Right && usable(xr);
        if (left || right)
          for (int64_t y = static_cast<int64_t>(P.S) - 1000 + yStart;
               y < static_cast<int64_t>(P.N) + 1000 - yStart; y += p) {
            if (left) tryHole(xl, y);
            if (right) tryHole(xr, y);
          }
      }
      if (faces.Contains(3)) {  // the west side faces the frame: rows below and above
        const int32_t yb = checkedSub(I.S, 1000);
        const int32_t yt = checkedAdd(I.N, 1000);
        // The same test lengthwise: the line spans the panel's full width, so one board across it
        // rules out the row.
        const auto usable = [&](int32_t y) {
          return !FInstances.IntersectsWithLine(TQelPoint(checkedSub(P.W, 1000), y),
                                                TQelPoint(checkedAdd(P.E, 1000), y));
        };
        const bool bottom = Bottom && usable(yb);
        const bool top = Top && usable(yt);
        // The choice of sides stands in the loop condition, so nothing is tried when neither row
        // is usable.
        for (int64_t x = static_cast<int64_t>(P.W) + xStart;
             (bottom || top) && x < static_cast<int64_t>(P.E) - xStart; x += p) {
          if (bottom) tryHole(x, I.S);
          if (top) tryHole(x, I.N);
        }
      }
    }
    L.CalculateBoundingBox(true);
  }
  return count;
}

// Writes a text as drilled holes if its estimated box fits inside the panel and clear of the
// boards. A missing layer or a box that does not fit gives false.
bool TQelStepContainer::PlaceDrillText(TQelPoint& ALocation,
                                       const QString& AText,
                                       int32_t ADiameter,
                                       float ARotation,
                                       bool Mirrored,
                                       int32_t LayID) {
  TQelLayerItem* L = FLayers.GetFirstItemWithLayerID(LayID);
  if (!L) return false;
  // The box is an estimate of 9 diameters per character and 10 in height: four characters at
  // diameter 1000 take 36000 by 10000. The product is formed in 64 bits and narrowed with a check,
  // so a long text cannot wrap round to a small box.
  const int64_t w = 9LL * ADiameter * AText.size();
  TQelBox box(ALocation.X, ALocation.Y, checkedNarrow<int32_t>(ALocation.X + w),
              checkedAdd(ALocation.Y, checkedMul<int32_t>(10, ADiameter)));
  // A mirrored text runs west from its location, so its box is moved west by its whole width.
  if (Mirrored) box.MoveBy(checkedNarrow<int32_t>(-w), 0);
  // Smaller angles are tested with the unturned box.
  if (std::fabs(ARotation) > 45) {  // turned about its south-west corner
    const TQelPoint sw = box.SW();
    // The corner is moved to the origin for the turn and back afterwards, which makes it the fixed
    // point.
    box.MoveBy(-sw.X, -sw.Y);
    box = qelTurnBox(box, ARotation);
    box.MoveBy(sw);
  }
  if (FBoundBox.Check(box) != crSurrounds || BoxIntersectsWithAnyInstance(box, false)) return false;
  // Set and tool are fetched only after the checks, so a refused text leaves no empty set behind.
  TQelSetItem* set = L->GetOrCreateSet(QStringLiteral("DRILLTEXT"));
  auto* tool = static_cast<TQelShDrillTool*>(
      L->GetFrameShape(CTQelShDrillTool, ADiameter, ShRound, 0, false));
  TQelDrillText::MakeText(*set, tool, ALocation, AText, ARotation, Mirrored);
  L->CalculateBoundingBox(true);
  return true;
}

// Places a text on a copper, solder or notation layer and opens the copper fill behind it. The
// smallest cell height accepted is 1748300; anything lower is refused before a box is worked out.
bool TQelStepContainer::PlaceText(TQelLayerID ALayerID,
                                  TQelPoint Pos,
                                  const QString& Atext,
                                  int32_t ACellHeight,
                                  float ARotation,
                                  bool Mirrored,
                                  bool UseBaseLine) {
  const TLayerStyle style = ALayerID.LayerStyle();
  if (!(style == lyOuter || style == lyInner || style == lySolder || style == lyNotation) ||
      ACellHeight < 1748300)
    return false;
  const TQelBox box =
      TQelFeTextItem::PreCalculateBoundingBox(Pos, Atext, ACellHeight, ARotation, Mirrored);
  // Notation text skips this test: it may lie over a board or reach past the panel's edge.
  if (style != lyNotation &&
      (FBoundBox.Check(box) != crSurrounds || BoxIntersectsWithAnyInstance(box, false)))
    return false;
  TQelLayerItem* L = FLayers.GetFirstItemWithLayerID(ALayerID.ID);
  if (!L) return false;
  L->PlaceText(Pos, Atext, ACellHeight, box, ARotation, Mirrored, UseBaseLine, QStringLiteral("Text"));
  // Text on a solder layer needs its opening in the copper of the same side, so 768 becomes 1280
  // and 1024 becomes 1281; another layer passes its own ID.
  const int32_t fillLayer = ALayerID.ID == 768 ? 1280 : ALayerID.ID == 1024 ? 1281 : ALayerID.ID;
  PlaceFillOpening(centreOf(box), box.GetSize(), ShRect, fillLayer, QStringLiteral("Text"), 300000);
  return true;
}

// Places a bar code with its south-west corner at ALocation. The checks before the layer lookup
// return the result in its initial state; a missing layer and a text that cannot be printed each
// have an outcome of their own.
TQelStepContainer::BarCodeResult TQelStepContainer::PlaceBarCode(TQelLayerID ALayerID,
                                                                  TQelPoint ALocation,
                                                                  const QString& AText,
                                                                  bool Vertical,
                                                                  bool AnyLayer) {
  BarCodeResult result;
  if (!AnyLayer && !ALayerID.IsNotation()) return result;
  TQelPoint extent = TQelBarCode::BarCode128Extent(AText, 200000);
  // The extent is that of a lying code, so an upright one swaps width and height before the box is
  // tested.
  if (Vertical) std::swap(extent.X, extent.Y);
  TQelBox box(ALocation.X, ALocation.Y, checkedAdd(ALocation.X, extent.X),
              checkedAdd(ALocation.Y, extent.Y));
  if (FBoundBox.Check(box) != crSurrounds || BoxIntersectsWithAnyInstance(box, false)) return result;
  TQelLayerItem* L = FLayers.GetFirstItemWithLayerID(ALayerID.ID);
  if (!L) {
    result.Outcome = BarCodePlacement::NoLayer;
    return result;
  }
  result.Message = TQelBarCode::BarCode128(ALocation, *L, AText, Vertical, 200000, false);
  // An empty message means success; otherwise it goes to the caller along with the outcome.
  if (!result.Message.isEmpty()) {
    result.Outcome = BarCodePlacement::NotPrintable;
    return result;
  }
  result.Outcome = BarCodePlacement::Placed;
  if (AnyLayer) {
    // The box grows in two steps: by 600000 for the opening in the copper, then by 300000 more for
    // the mask, which thus stands 900000 off the code. The order matters, as each opening takes
    // the size the box has at that moment.
    box.Expand(600000);
    if (ALayerID.IsCopperPos())
      PlaceFillOpeningsAllCpr(centreOf(box), box.GetSize(), ShRect, QStringLiteral("BARCODE"));
    box.Expand(300000);
    // The mask openings are placed by distance from the panel's south-west corner, so the centre
    // is made relative to it: 6000 in a panel that starts at 1000 becomes 5000.
    const TQelPoint c = centreOf(box);
    PlaceCornerMaskOpenings(checkedSub(c.X, FBoundBox.W), checkedSub(c.Y, FBoundBox.S),
                            FPRPPanelXCornerYCorner, QStringLiteral("BARCODE"), true, true, false,
                            false, false, true, ShRect, box.GetSize());
  }
  return result;
}

// Here ALocation is the centre of the code, unlike the bar code's corner.
bool TQelStepContainer::PlaceDataMatrix(TQelLayerID ALayerID,
                                        TQelPoint ALocation,
                                        const QString& AText,
                                        bool AnyLayer) {
  if (!AnyLayer && !ALayerID.IsNotation()) return false;
  // The symbol is treated as square, so one side of its extent is enough for the box.
  const int32_t side = TQelBarCode::DatamatrixExtent(AText, 300000).X;
  TQelBox box = boxAround(ALocation, side, side);
  if (FBoundBox.Check(box) != crSurrounds || BoxIntersectsWithAnyInstance(box, false)) return false;
  TQelLayerItem* L = FLayers.GetFirstItemWithLayerID(ALayerID.ID);
  if (!L) return false;
  TQelBarCode::DataMatrix(ALocation, *L, AText, QStringLiteral("DataMatrix"), 300000, false);
  if (AnyLayer) {
    // Widened in the same two steps as for the bar code, first for copper and then for the mask.
    box.Expand(600000);
    if (ALayerID.IsCopperPos())
      PlaceFillOpeningsAllCpr(centreOf(box), box.GetSize(), ShRect, QStringLiteral("DataMatrix"));
    box.Expand(300000);
    const TQelPoint c = centreOf(box);
    PlaceCornerMaskOpenings(checkedSub(c.X, FBoundBox.W), checkedSub(c.Y, FBoundBox.S),
                            FPRPPanelXCornerYCorner, QStringLiteral("DataMatrix"), true, true,
                            false, false, false, true, ShSquare, box.GetSize());
  }
  return true;
}

// Looks for a free strip along the panel's edges for the marker and puts a small pad on layer 256
// there; the tag on the pad's shape tells how the strip lies and on which side. Without that
// layer, or without a notation layer on either side, it returns false and places nothing.
bool TQelStepContainer::PlaceULMarkPosition() {
  TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(256);
  const bool top = FLayers.GetFirstItemWithLayerID(769) != nullptr;
  const bool bottom = FLayers.GetFirstItemWithLayerID(1025) != nullptr;
  if (!rout || !(top || bottom)) return false;
  struct Try {
    TQelFramePlacementRefPoint ref;
    int corner;  // 0 SW, 1 SE, 3 NW
    TQelPoint dist;
    bool horizontal;
  };
  // The order is the preference: south edge, north edge, west, east, and the first that fits is
  // taken. 6817850 is half the strip's length of 13635700; 1500000 is the 500000 of the opposite
  // edge plus the strip's width of 1000000.
  const Try tries[4] = {{FPRPPanelXCenterYCorner, 0, {6817850, 500000}, true},
                        {FPRPPanelXCenterYCorner, 3, {6817850, 1500000}, true},
                        {FPRPPanelXCornerYCenter, 0, {500000, 6817850}, false},
                        {FPRPPanelXCornerYCenter, 1, {1500000, 6817850}, false}};
  for (const Try& t : tries) {
    const int32_t w = t.horizontal ? 13635700 : 1000000;
    const int32_t h = t.horizontal ? 1000000 : 13635700;
    // The strip is tested at its full size, though only a pad of 100000 is placed, so that the
    // marker itself will have room.
    if (!ValidPlacementOfFrameObjects(t.dist.X, t.dist.Y, w, h, t.corner == 0, t.corner == 1,
                                      false, t.corner == 3, t.ref, false))
      continue;
    PlaceCornerPads(*rout, t.dist.X, t.dist.Y, 100000, ShRound, t.corner == 0, t.corner == 1,
                    false, t.corner == 3, QString(), 0, t.ref);
    // Top wins when both notation layers exist. Lying strips get 50 for top and 52 for bottom,
    // upright ones 51 and 53.
    const int32_t tag = t.horizontal ? (top ? 50 : 52) : (top ? 51 : 53);
    TQelShape* marker = rout->GetFrameShape(CTQelShBasic, 100000, ShRound, 0, false);
    marker->SetTag(tag);
    marker->SetName(QString::number(tag));
    return true;
  }
  return false;
}

int TQelStepContainer::DeleteAllInstancesByStepName(const QString& AName) {
  const qsizetype e = FEmbeddeds.IndexOfName(AName);
  if (e < 0) return 0;
  const TQelStepItem* step = FEmbeddeds.GetItem(e);
  // Backwards, because a deletion moves the later entries down and a forward loop would step over
  // the next one.
  for (qsizetype i = FInstances.Count() - 1; i >= 0; --i)
    if (FInstances.GetItem(i)->FStep == step) FInstances.Delete(i);
  // Only after the loop, which compares against the step's address and needs the step in place
  // until then.
  PurgeEmbeddeds();
  return 0;
}

// Places a rectangular field on a solder or notation layer, clear of the boards. Another layer, an
// overlap with a board or a field the step refuses gives false.
bool TQelStepContainer::PlaceAnnotationField(TQelLayerID ALayerID, const TQelBox& AAnnotationField) {
  const TLayerStyle style = ALayerID.LayerStyle();
  if (!(style == lySolder || style == lyNotation) ||
      BoxIntersectsWithAnyInstance(AAnnotationField, false))
    return false;
  // A field the step refuses (empty, or not inside the panel) leaves the copper fill whole.
  if (!PlacePadFromBox(ALayerID, AAnnotationField, QStringLiteral("ANNOT"))) return false;
  // Only the two solder layers have copper of their own side to open; for the rest 0 means that no
  // opening is made.
  const int32_t fill = ALayerID.ID == 768 ? 1280 : ALayerID.ID == 1024 ? 1281 : 0;
  if (fill != 0)
    PlaceFillOpening(centreOf(AAnnotationField), AAnnotationField.GetSize(), ShRect, fill,
                     QStringLiteral("ANNOT"), 300000);
  return true;
}
