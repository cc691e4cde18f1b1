// Openings of the copper fill at the corners of the panel or of every board.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "geometry/QelBasePolygon.h"

// Cuts one named opening into the copper fill for each chosen corner, of the panel's box or of
// each board's box, on the chosen copper layers. With no corner chosen it returns false and
// changes nothing.
bool TQelStepContainer::PlaceCornerFillOpenings(int32_t XDist,
                                                int32_t YDist,
                                                TQelPoint ASize,
                                                TQelShapeEnum AStyle,
                                                bool SW,
                                                bool SE,
                                                bool NE,
                                                bool NW,
                                                bool Top,
                                                bool Bottom,
                                                bool Inner,
                                                const QString& AName,
                                                TQelFramePlacementRefPoint RefPoint) {
  if (!(SW || SE || NE || NW)) return false;
  const bool corners[4] = {SW, SE, NE, NW};
  static const char* const names[4] = {"SW", "SE", "NE", "NW"};
  // This rests on the order of the enumeration: the reference points that refer to boards must
  // stay at or after this value.
  const bool boards = RefPoint >= FPRPBoardsXCornerYCorner;
  bool result = false;
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    const TQelLayerID& id = FLayers.GetItem(l)->FLayerID;
    if (!id.IsCopperPos()) continue;
    if (!((id.ID == 1280 && Top) || (id.ID == 1281 && Bottom) ||
          (id.LayerStyle() == lyInner && Inner)))
      continue;
    // True means that a layer was selected, even if that layer has no fill polygon to cut.
    result = true;
    TQelFePolygonItem* fill = GetCopperFillPolygon(id.ID);
    if (!fill) continue;
    for (int c = 0; c < 4; ++c) {
      if (!corners[c]) continue;
      const qsizetype boxes = boards ? FInstances.Count() : 1;
      for (qsizetype i = 0; i < boxes; ++i) {
        const TQelBox box = boards ? FInstances.GetItem(i)->BoundBox() : FBoundBox;
        // The index c is also the corner number handed on, so the order SW, SE, NE, NW of both
        // arrays must stay.
        const TQelPoint at = FrameObjectLocation(box, RefPoint, TQelPoint(XDist, YDist), c);
        std::unique_ptr<TQelPolygon> opening =
            GetCopperFillOpening(at, ASize, AStyle, AName, 300000);
        opening->SetName(AName + QLatin1Char(' ') + QLatin1String(names[c]));
        // The polygon's list of cut-outs takes over ownership; the opening is named before that,
        // for example "FID NE".
        fill->Polygon().CutOuts().Add(std::move(opening));
      }
    }
  }
  return result;
}
