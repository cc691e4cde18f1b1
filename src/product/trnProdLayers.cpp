/*
 * Expands a product's compact build into the full list of its physical layers, top to bottom.
 * Create walks the build items once and inserts, at the right depth, the layers that only the
 * product's specification knows, such as finishes, masks, covers and stiffeners. Tape and carbon
 * follow at the end of the list, and rigid-flex products then get their substacks assigned.
 */
#include "product/trnProdLayers.h"

#include "platform/Clock.h"
#include "product/trnProduct.h"

TtrnProdLayer::TtrnProdLayer(TtrnProdLayerStyle sty, int32_t id, int32_t thk, bool bot, bool flex) {
  Clear();
  Style = sty;
  AttrID = id;
  Thick = thk;
  IsBottom = bot;
  IsFlex = flex;
  UUID = newGuid().toString(QUuid::WithBraces).toUpper();
}

// Leaves the UUID alone, so a cleared layer keeps its identity; the constructor assigns a new one
// after calling this.
void TtrnProdLayer::Clear() {
  Style = plsNone;
  AttrID = 0;
  Thick = 0;
  Track = 0;
  Space = 0;
  IsBottom = false;
  IsFlex = false;
  Matl.Clear();
  Substacks.clear();
}

// An active material always gives the name. Otherwise a dielectric falls back to FR4 and a finish
// is named by its AttrID, into which Create puts the product's finish id.
QString TtrnProdLayer::MatlName() const {
  if (Matl.Active) return Matl.Name;
  if (Style == plsDiel) return QStringLiteral("FR4");
  if (Style != plsFinish) return {};
  switch (AttrID) {
    case 2:
      return QStringLiteral("c_bare_copper");
    case 3:
      return QStringLiteral("enig");
    case 4:
      return QStringLiteral("iag");
    case 5:
      return QStringLiteral("isn");
    case 6:
      return QStringLiteral("b1_lfhasl");
    case 7:
      return QStringLiteral("gwb");
    case 8:
      return QStringLiteral("osp");
    case 9:
      return QStringLiteral("g");
    case 10:
      return QStringLiteral("s_hasl");
    case 11:
      return QStringLiteral("Special");
    case 12:
      return QStringLiteral("enepig");
    default:
      return {};
  }
}

namespace {

// Core, prepreg and plain dielectric become one style. An air gap has no layer style, and Create
// skips it before getting here.
TtrnProdLayerStyle styleOf(TCBDLayerStyle s) {
  switch (s) {
    case clsConductor:
      return plsCond;
    case clsPlating:
      return plsPlating;
    case clsDielectric:
    case clsCore:
    case clsPrepreg:
      return plsDiel;
    case clsThermal:
      return plsThermal;
    case clsStiffener:
      return plsStiff;
    case clsAdhesive:
      return plsGlue;
    case clsSolderMask:
      return plsSolder;
    case clsCoverLay:
      return plsCover;
    case clsAirGap:
    case clsOther:
      return plsNone;
  }
  return plsNone;
}

}  // namespace

void TtrnProdLayers::Create(const TtrnProduct& p) {
  Lays.clear();
  // Layers added through this come from the specification, which is why their thickness is 0.
  const auto add = [this](TtrnProdLayerStyle sty, int32_t id, bool bot = false, bool flex = false) {
    Lays.emplace_back(sty, id, 0, bot, flex);
  };
  const TCompactBuild b = p.Build();
  bool inside = false, topMask = false, topStiff = false, topCover = false, topFinish = false;
  bool botFinish = false, botCover = false, botStiff = false, botMaskFromBuild = false;
  int32_t lastCu = 0;
  const int32_t layers = p.Layers();

  if (p.PeelOffTop()) add(plsPeel, 0);
  if (p.LegendTopID() > 2) add(plsLegend, p.LegendTopID());
  for (int32_t i = 0; i < b.ItemCount(); ++i) {
    const TCBDLayer item = b.GetItem(i);
    const TCBDLayerStyle s = item.fStyle;
    if (s == clsAirGap) continue;
    if (s == clsConductor || s == clsPlating || s == clsDielectric || s == clsCore ||
        s == clsPrepreg)
      inside = true;
    // The first copper or dielectric item ends the outer top side. The mask is added here only if
    // the build did not bring its own; ids up to 2 add no layer.
    if (inside && !topMask) {
      topMask = true;
      if (p.SolderTopID() > 2) add(plsSolder, p.SolderTopID());
    }
    if (!topStiff && item.fFlex && s != clsAdhesive) {
      topStiff = true;
      if (s != clsStiffener && p.StiffenerTop()) add(plsStiff, 0);
    }
    if (!topCover && item.fFlex && s != clsStiffener && s != clsAdhesive) {
      topCover = true;
      if (s != clsCoverLay && p.CoverLayerTop() > 2) add(plsCover, 0, false, true);
    }
    if (!topFinish && (s == clsConductor || s == clsPlating)) {
      topFinish = true;
      if (p.GoldAreaTop() > 0) add(plsGold, 0);
      add(plsFinish, p.FinishID());
    }
    // lastCu is set further down, so this fires on the item after the bottom copper. Plating is
    // let through first, so that the finish lies outside it. The check on layers keeps the initial
    // lastCu of 0 from matching.
    if (!botFinish && layers > 0 && layers == lastCu && s != clsPlating) {
      botFinish = true;
      add(plsFinish, p.FinishID(), true);
      if (p.GoldAreaBot() > 0) add(plsGold, 0, true);
    }

    // Class 4, which is 2+, also gets the thickness of 25.
    const int32_t thick = s == clsPlating && p.IPCClass() > 2 ? 25 : item.GetThickness();
    TtrnProdLayer own(styleOf(s), 0, thick, false, item.fFlex);
    if (s == clsConductor) {
      lastCu = item.fLayerNo;
      own.AttrID = item.fLayerNo;
      // With four layers, 2 and 3 take the inner track and clearance, 1 and 4 the outer ones.
      const bool inner = item.fLayerNo > 1 && item.fLayerNo < layers;
      own.Track = inner ? p.TrackI() : p.TrackO();
      own.Space = inner ? p.ClearI() : p.ClearO();
      own.IsBottom = item.fLayerNo == layers;
    } else if (s == clsSolderMask) {
      // A mask met before any copper or dielectric is the top one, a later one the bottom one.
      own.AttrID = inside ? p.SolderBotID() : p.SolderTopID();
      own.IsBottom = inside;
      (inside ? botMaskFromBuild : topMask) = true;
    }
    own.Matl = item.fMatl;
    Lays.push_back(std::move(own));

    // The bottom cover and stiffener go after the first rigid item below the flexible part.
    if (topCover && !botCover && !item.fFlex && s != clsStiffener && s != clsAdhesive) {
      botCover = true;
      if (s != clsCoverLay && p.CoverLayerBot() > 2) add(plsCover, 0, true, true);
    }
    if (topStiff && !botStiff && !item.fFlex && s != clsAdhesive) {
      botStiff = true;
      if (s != clsStiffener && p.StiffenerBot()) add(plsStiff, 0, true);
    }
  }
  // Needed when the build ends with the bottom copper or its plating, as no later item then
  // triggered the finish.
  if (!botFinish) {
    add(plsFinish, p.FinishID(), true);
    if (p.GoldAreaBot() > 0) add(plsGold, 0, true);
  }
  if (!botMaskFromBuild && p.SolderBotID() > 2) add(plsSolder, p.SolderBotID(), true);
  if (p.LegendBotID() > 2) add(plsLegend, p.LegendBotID(), true);
  if (p.PeelOffBot()) add(plsPeel, 0, true);
  if (p.Kapton()) add(plsTape, 0);
  if (p.Carbon()) add(plsCarbon, 0);
  if (p.IsRigidFlex()) {
    // Runs last because it needs the complete list: flexible layers, covers and stiffeners belong
    // to both substacks, everything else to the first only.
    for (TtrnProdLayer& lay : Lays) {
      if (!lay.IsFlex && lay.Style != plsCover && lay.Style != plsStiff)
        lay.Substacks = {1};
      else
        lay.Substacks = {1, 2};
    }
  }
}
