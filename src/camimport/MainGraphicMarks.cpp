// Placing the standard board marks into a box and removing what a placing mode placed.

#include "camimport/MainGraphic.h"

#include "board/QelData.h"
#include "board/QelFeText.h"
#include "camimport/QelSymbols.h"
#include "platform/Messages.h"

#include <QStringList>

// Draws standard marks into a box the user selected and takes placed items away again, both
// steered by FGraphicMode. PlaceSymbol picks the drawing routine and the smallest box for the
// mode, and draws only if the box is large enough. RemoveModeSymbols clears whole groups of
// related items by name or tag range, and for remarks also cuts their blocks out of fMessageToCAM.
bool TMainGraphic::PlaceSymbol(TQelLayerItem* layer, const TQelBox& box, bool mirrored) {
  if (!layer) return false;
  const int32_t w = box.GetWidth(), h = box.GetHeight();
  // Comparing the shorter and longer side makes a limit independent of how the box is turned.
  const int32_t lo = std::min(w, h), hi = std::max(w, h);
  using Draw = void (TQelSymbols::*)(TQelLayerItem*, const TQelBox&, bool);
  Draw draw = nullptr;
  bool large = false;
  switch (FGraphicMode) {
    case gmPlacePB: draw = &TQelSymbols::PbFree, large = lo >= 2500000; break;
    case gmPlaceCE: draw = &TQelSymbols::CE, large = lo >= 1250000; break;
    // Uses width and height directly, so orientation counts: 2000000 by 2700000 fits, the same box
    // turned by 90 degrees does not.
    case gmPlaceWEEE: draw = &TQelSymbols::WEEE, large = w >= 2000000 && h >= 2700000; break;
    case gmPlaceRecycle: draw = &TQelSymbols::Recycle, large = lo >= 3000000; break;
    case gmPlaceESD: draw = &TQelSymbols::ESD, large = lo >= 1250000; break;
    // Both limits are exclusive here: a shorter side of exactly 1250000 is refused, though CE and
    // ESD accept it.
    case gmPlaceRoHS: draw = &TQelSymbols::RoHS, large = lo > 1250000 && hi > 4167000; break;
    default: return false;
  }
  if (!large) {
    ShowMsg(QStringLiteral("Selected rectangle too small. Please select a larger boundary rectangle."),
            MsgKind::Error);
    return false;
  }
  (TQelSymbols().*draw)(layer, box, mirrored);
  layer->CalculateBoundingBox(true);
  return true;
}

void TMainGraphic::RemoveModeSymbols() {
  TQelListLayer& layers = FBoard->Step()->Layers();
  // Searches every layer of the step, not just the symbol layer.
  const auto byName = [&](const QStringList& names) {
    for (qsizetype i = 0; i < layers.Count(); ++i)
      for (const QString& n : names) layers.GetItem(i)->DeleteFeaturesByName(n);
  };
  // Identifier marks (tags 50-59) and UL rectangles (40-49) with their texts, on the symbol layer.
  const auto byTag = [&](int32_t first) {
    if (!FLaySymbol || FLaySymbol->SetCount() == 0) return;
    TQelListFeature& fs = FLaySymbol->LastSet()->Features();
    // Backwards, so that deleting an entry does not shift those still to be checked.
    for (qsizetype i = fs.Count() - 1; i >= 0; --i) {
      const TQelFeature& f = *fs.GetItem(i);
      // Texts carry the tag themselves, other features have it on their shape. Without a shape the
      // value is -1, which lies in neither range.
      const int32_t tag = dynamic_cast<const TQelFeTextItem*>(&f) ? f.Tag() : f.Shape() ? f.Shape()->Tag() : -1;
      if (tag >= first && tag <= first + 9) fs.Delete(i);
    }
  };
  switch (FGraphicMode) {
    case gmNone: case gmPlaceBV: byTag(50); break;
    case gmPlaceUL: byTag(40); break;
    case gmFiducial: byName({QStringLiteral("FID::TARNIS")}); break;
    // Any of these six modes removes the marks of all six.
    case gmPlacePB: case gmPlaceCE: case gmPlaceWEEE: case gmPlaceRecycle: case gmPlaceESD: case gmPlaceRoHS:
      byName({QStringLiteral("PbMark"), QStringLiteral("CeMark"), QStringLiteral("WEEEMark"),
              QStringLiteral("RecycleMark"), QStringLiteral("ESDMark"), QStringLiteral("RoHSMark")});
      break;
    case gmPlaceAnnot: case gmPlaceBarCode: case gmPlaceDataMatrix: case gmPlaceText:
      byName({QStringLiteral("AnnotFld"), QStringLiteral("BarCode"), QStringLiteral("DataMatrix"),
              QStringLiteral("TextMark")});
      break;
    case gmRemark: {
      if (FLayRemark && FLayRemark->SetCount()) {
        TQelListFeature& fs = FLayRemark->LastSet()->Features();
        while (fs.Count()) fs.Delete(fs.Count() - 1);
      }
      // Each remark's block runs from its heading to the next empty line, which stays.
      QStringList kept;
      // Lines are dropped while this is set. For "a", heading, "text", empty line, "b", the result
      // is "a", empty line, "b". A block without a closing empty line runs to the end of the
      // message.
      bool inBlock = false;
      for (const QString& line : fMessageToCAM.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Graphic remark in -rm.gbr at X="), Qt::CaseInsensitive))
          inBlock = true;
        else if (inBlock && line.trimmed().isEmpty())
          inBlock = false;
        if (!inBlock) kept << line;
      }
      fMessageToCAM = kept.join(QLatin1Char('\n'));
      break;
    }
    default: break;
  }
  // Runs for every mode, including those without a case above.
  dropPlacedLeftovers();
}
