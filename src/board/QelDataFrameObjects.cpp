// Carrying a panel's frame objects along when its box changes (panel engine; here with the
// panel's box setter, which calls it).

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"

namespace {

// Moves the frame objects on a panel's own layers after its box has changed from the old box to
// FBoundBox, which must already hold the new one. The travel of the east and north edges is taken
// once; each object's name and place then decide which part of it applies. Objects that meet an
// instance afterwards are deleted, so the instance boxes must be current too. Centres are summed
// in 64 bits, since two large int32 edges could overflow.
TQelPoint centreOf(const TQelBox& b) {
  return {static_cast<int32_t>((static_cast<int64_t>(b.W) + b.E) / 2),
          static_cast<int32_t>((static_cast<int64_t>(b.S) + b.N) / 2)};
}

}  // namespace

void TQelStepContainer::AdjustFrameObjectLocations(const TQelBox& AOldBoundBox) {
  const TQelBox& nb = FBoundBox;
  if (nb == AOldBoundBox || AOldBoundBox.ZeroExtent()) return;
  // Only the east and north edges count: a box that changes at its west or south edge alone shifts
  // nothing.
  const int32_t dE = checkedSub(nb.E, AOldBoundBox.E);
  const int32_t dN = checkedSub(nb.N, AOldBoundBox.N);
  const TQelPoint oldCentre = centreOf(AOldBoundBox);
  bool couponSeen = false;
  TQelPoint couponRef;
  // Objects that keep their place relative to the nearer edge, by their reference point.
  const auto edgeShift = [&](const QString& name, const TQelBox& box) {
    TQelPoint R = centreOf(box);
    // All coupons follow the first one met, so a row of them across the centre is not torn apart.
    if (name == QLatin1String("Coupon")) {
      if (!couponSeen) couponSeen = true, couponRef = R;
      R = couponRef;
    }
    // If E goes from 300 to 250 mm with W at 0, an object at X 200 lies past the old centre 150
    // and moves by -50; one at X 100 stays.
    const int32_t dx = (nb.E < R.X || R.X > oldCentre.X) ? dE : 0;
    const int32_t dy = (nb.N < R.Y || R.Y > oldCentre.Y) ? dN : 0;
    return TQelPoint(dx, dy);
  };
  const auto shiftFor = [&](const QString& name, const TQelBox& box) {
    if (name == QLatin1String("Annot") || name == QLatin1String("Text") ||
        name == QLatin1String("BarCode") || name == QLatin1String("Coupon") ||
        name == QLatin1String("DataMatrix"))
      return edgeShift(name, box);
    if (name.contains(QLatin1String("NE"))) return TQelPoint(dE, dN);
    if (name.contains(QLatin1String("SE"))) return TQelPoint(dE, 0);
    if (name.contains(QLatin1String("NW"))) return TQelPoint(0, dN);
    return TQelPoint(0, 0);
  };
  const auto meetsInstance = [&](const TQelBox& b) {
    for (qsizetype i = 0; i < FInstances.Count(); ++i)
      if (FInstances.GetItem(i)->BoundBox().InterSectsWith(b)) return true;
    return false;
  };
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& L = *FLayers.GetItem(l);
    const TLayerStyle style = L.FLayerID.LayerStyle();
    if (style == lyUser) continue;
    // Sets, features and openings are walked backwards because deleting one shifts the indexes
    // after it.
    for (qsizetype s = L.FSets.Count() - 1; s >= 0; --s) {
      TQelSetItem& set = *L.FSets.GetItem(s);
      if (style == lyRoute && set.Name() != QLatin1String("TOOL")) continue;
      if (set.Name() == QLatin1String("BREAK") || set.Name() == QLatin1String("BAD")) {
        L.FSets.Delete(s);
        continue;
      }
      for (qsizetype f = set.FFeatures.Count() - 1; f >= 0; --f) {
        TQelFeature& feature = *set.FFeatures.GetItem(f);
        if (auto* fill = dynamic_cast<TQelFePolygonItem*>(&feature)) {
          TQelListPolygon& cutOuts = fill->Polygon().CutOuts();
          for (qsizetype o = cutOuts.Count() - 1; o >= 0; --o) {
            TQelPolygon& opening = *cutOuts.GetItem(o);
            if (opening.Name() == QLatin1String("BREAK") || opening.Name() == QLatin1String("BAD")) {
              cutOuts.Delete(o);
              continue;
            }
            // The fill itself stays in place; only its openings move.
            opening.Offset(shiftFor(opening.Name(), opening.CalculateBoundingBox()));
            TQelBox b = opening.CalculateBoundingBox();
            b.Expand(-400000);
            if (meetsInstance(b)) cutOuts.Delete(o);
          }
          continue;
        }
        feature.Offset(shiftFor(feature.Name(), feature.BoundBox));
        TQelBox b = feature.BoundBox;
        if (L.FLayerID.IsMask()) b.Expand(-100000);
        if (meetsInstance(b) || nb.Check(feature.BoundBox) != crSurrounds) set.FFeatures.Delete(f);
      }
    }
  }
}
