/*
 * Builds the apertures for a component's new shapes on a paste layer, draws pads with them and
 * takes the openings they replace off the layer. Apertures come first: a new shape keeps the tag
 * of the one built for it, and the pad step finds it by that tag. A drawn pad position remembers
 * its feature's ID, so a later edit updates the feature in place and detaching leaves it alone.
 * Changed flags on user shapes and pad positions steer what is redone.
 */
#include "stencil/uStencilSplitFunctions.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "stencil/uStencilFootprint.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

// Both ranges leave out their upper end, so 360 gives false although 0 gives true; MakeShape folds
// 360 and above to 0 before asking.
bool DirectionAlongX(float d) { return (d >= 0 && d < 90) || (d >= 180 && d < 270); }

bool IsQuarterTurn(float a) {
  for (float q : {0.f, 90.f, 180.f, 270.f, 360.f})
    if (std::fabs(a - q) <= 1.0f) return true;
  return false;
}

namespace {

float turned(float a, float b) {
  // Whole turns are taken off or added after the sum: 270 + 135 = 405 becomes 45, -30 + 10 = -20
  // becomes 340.
  double r = double(a) + b;
  while (r >= 360) r -= 360;
  while (r < 0) r += 360;
  return static_cast<float>(r);
}

QString polyName(const char* kind, const TStUserShapeItem& u) {
  return QString::fromLatin1(kind) + QString::number(u.FNewParA) + QLatin1Char(';') + QString::number(u.FNewParB) +
         QLatin1Char(';') + QString::number(u.FNewParD) + QLatin1Char(';') + QString::number(u.FNewParC) +
         QLatin1Char(';') + FloatToStr(u.FNewParA) + QLatin1Char(';') + FloatToStr(u.FNewParH);
}

}  // namespace

// Besides returning the aperture this writes its area to u.FNewArea, so a caller that must leave
// the user shape alone passes a temporary. A split type without a case gives null and leaves the
// area as it was.
std::unique_ptr<TQelShape> TStNewShapeItem::MakeShape(TStUserShapeItem& u) const {
  const float dir = FDirection >= 360 ? 0.f : FDirection;  // cooling pads face nowhere
  const bool alongX = DirectionAlongX(dir);
  const bool wideByRule = alongX || u.FCntNewShDir > 2;
  std::unique_ptr<TQelShape> shape;
  switch (u.FNewSplitType) {
    case sstArray: {
      auto s = std::make_unique<TQelShUserShape>();
      s->AddPasteArray(u.FNewParB, u.FNewParA, u.FNewParC, u.FNewParD, u.FNewParE, u.FNewParF, u.FNewParG, dir, u.FNewParH);
      s->SetName(QStringLiteral("sstArray;"));
      shape = std::move(s);
      break;
    }
    case sstCross: {
      auto s = std::make_unique<TQelShUserShape>();
      s->AddPasteCross(u.FNewParB, u.FNewParA, u.FNewParC, u.FNewParD, u.FNewParE, 0, u.FNewParH);
      s->SetName(QStringLiteral("sstCross;"));
      // The builder leaves the area unset (its bound box would stand in): the four parts count.
      int64_t area = 0;
      for (qsizetype i = 0; i < s->Prims().Count(); ++i) area = checkedAdd(area, s->Prims().GetItem(i)->Area());
      s->FArea = area;
      shape = std::move(s);
      break;
    }
    case sstRect:
    case sstObround: {
      // Obrounds go by direction alone, rectangles also by FCntNewShDir. An obround with A =
      // 300000 and B = 500000 is 500000 wide at direction 0 and 300000 wide at 90.
      const bool wide = u.FNewSplitType == sstRect ? wideByRule : alongX;
      const int32_t w = wide ? u.FNewParB : u.FNewParA;
      const int32_t h = wide ? u.FNewParA : u.FNewParB;
      // Half the shorter side rounds the obround's ends fully: sides of 300000 and 500000 get a
      // cut of 150000.
      const int32_t cut = u.FNewSplitType == sstRect
                              ? u.FNewParC
                              : checkedFromDouble<int32_t>(Round(std::min(u.FNewParA, u.FNewParB) / 2.0));
      // An H near a quarter turn is dropped and the direction stands alone; any other H is added.
      // Direction 90 stays 90 with H = 90 and becomes 135 with H = 45.
      const float rot = IsQuarterTurn(u.FNewParH) ? dir : turned(dir, u.FNewParH);
      auto s = std::make_unique<TQelShRounded>(w, h, 0, ShRound, rot, true, true, true, true);
      s->SetCut(cut);
      s->CalculateBoundingBox();
      shape = std::move(s);
      break;
    }
    case sstRound: {
      auto s = std::make_unique<TQelShBasic>(u.FNewParA, ShRound, 0.0f);
      s->CalculateBoundingBox();
      shape = std::move(s);
      break;
    }
    case sstHomePlate:
    case sstBowTie: {
      const int32_t w = wideByRule ? u.FNewParB : u.FNewParA;
      const int32_t h = wideByRule ? u.FNewParA : u.FNewParB;
      const int32_t corner = std::max(u.FNewParC, 5000);
      auto s = std::make_unique<TQelShUserShape>();
      if (u.FNewSplitType == sstHomePlate) {
        s->AddPasteHomePlate(w, h, u.FNewParD, corner, u.FNewParE, dir, u.FNewParH);
        s->SetName(polyName("sstHomePlate;", u));
      } else {
        s->AddPasteBowTie(w, h, u.FNewParD, corner, dir, u.FNewParH);
        s->SetName(polyName("sstBowTie;", u));
      }
      shape = std::move(s);
      break;
    }
    default:
      return nullptr;
  }
  u.FNewArea = shape->Area();
  return shape;
}

bool AddNewShapes(TQelLayerItem& Layer, TStPnpItem& c, int32_t UserIndex) {
  bool added = false;
  for (qsizetype ui = 0; ui < c.fLUserShList.Count(); ++ui) {
    TStUserShapeItem* u = c.fLUserShList.Items(ui);
    // -1 matches no position, so then only changed shapes pass; an index lets its shape through
    // even when unchanged.
    if (!u->FChanged && ui != UserIndex) continue;
    for (qsizetype k = 0; k < c.fLNewShList.Count(); ++k) {
      TStNewShapeItem* ns = c.fLNewShList.Items(k);
      if (ns->FUserShIndex != ui) continue;
      std::unique_ptr<TQelShape> shape;
      if (UserIndex < 0) {
        shape = ns->MakeShape(*u);
      } else {
        const TStPadLoc* first = c.GetFirstPadLocfromUserShIndec(static_cast<int32_t>(ui));
        if (!first) continue;
        // A temporary takes MakeShape's area, so the real user shape keeps its own. The direction
        // count is copied because MakeShape picks width and height by it.
        TStUserShapeItem preview(*first, true);
        preview.FCntNewShDir = u->FCntNewShDir;
        shape = ns->MakeShape(preview);
      }
      if (!shape) continue;
      // Tags start at 100 and go on from the highest in use: 12 gives 100, 100 gives 101.
      // AddSplitPads finds the aperture by the tag kept in ns.
      const int32_t tag = std::max(checkedAdd(Layer.FShapes.HighestUsedShapeTag(), 1), 100);
      shape->SetTag(tag);
      ns->FShapeTag = tag;
      Layer.FShapes.Add(std::move(shape));
      added = true;
    }
  }
  return added;
}

bool AddSplitPads(TQelLayerItem& Layer, TStPnpItem& c, int32_t UserIndex, bool Purge) {
  const bool added = AddNewShapes(Layer, c, UserIndex);
  if (Layer.SetCount() == 0) Layer.AddSetItem(0);
  for (qsizetype i = 0; i < c.fLPadLoc.Count(); ++i) {
    TStPadLoc* p = c.fLPadLoc.Items(i);
    if (p->FNewShIndex < 0 || p->FNewShIndex >= c.fLNewShList.Count()) continue;
    const TStNewShapeItem* ns = c.fLNewShList.Items(p->FNewShIndex);
    TStUserShapeItem* u = c.GetUserShFromNewShIndex(p->FNewShIndex);
    if (!u) continue;
    TQelPoint loc = p->Location();
    if (u->FNewParI != 0 || u->FNewParJ != 0) {
      // I = 100, J = 20 becomes (100, 20) at 0, (20, -100) at 90, (-100, 20) at 180 and (20, 100)
      // at 270: J changes axis but keeps its sign.
      const int32_t I = u->FNewParI, J = u->FNewParJ;
      TQelPoint off;
      if (p->FDirection == 0) off = {I, J};
      else if (p->FDirection == 180) off = {checkedNeg(I), J};
      else if (p->FDirection == 90) off = {J, checkedNeg(I)};
      else if (p->FDirection == 270) off = {J, I};
      loc = TQelPoint(checkedAdd(loc.X, off.X), checkedAdd(loc.Y, off.Y));
    }
    TQelShape* shape = Layer.FShapes.GetItemByTag(ns->FShapeTag);
    if (!p->FPadDrawn) {
      // Without a split type a pad is drawn only for the user shape UserIndex names. A missing
      // aperture leaves FPadDrawn false, so a later call can still draw it.
      if ((u->FNewSplitType != sstNone || UserIndex == ns->FUserShIndex) && shape) {
        auto pad = std::make_unique<TQelFePadItem>(loc, shape);
        pad->CalculateBoundingBox();
        if (p->FPad) {
          pad->SetDes(p->FPad->Des());
          pad->SetPinNr(p->FPad->PinNr());
          pad->SetNetName(p->FPad->NetName());
        }
        // The ID has to be read before the pad moves into the set; later edits and
        // DetachReplacedOpenings know the feature by it.
        p->FNewFeatureID = pad->ID();
        Layer.LastSet()->AddFeature(std::move(pad));
        p->FPadDrawn = true;
        p->FChanged = false;
      }
    } else if (p->FChanged) {
      TQelFeature* f = Layer.LastSet()->FFeatures.GetItemByID(p->FNewFeatureID);
      if (auto* pad = dynamic_cast<TQelFePadItem*>(f)) {
        // Clearing the user shape's flag keeps the next call with -1 from building its apertures
        // again. With no different aperture both flags stay, but position and box are still
        // updated.
        if (shape && pad->Shape() != shape) {
          pad->SetShape(shape);
          p->FChanged = false;
          u->FChanged = false;
        }
        if (pad->Location() != loc) pad->SetLocation(loc);
        pad->CalculateBoundingBox();
      }
    }
  }
  // Purging waits until the pads hold their new apertures; before that these would count as
  // unused.
  if (Purge) PurgeUnusedShapes(Layer);
  if (added && UserIndex == -1) c.FSplitted = true;
  return added;
}

// Three passes: collect the candidate openings, give those touched by a pad to a component, then
// extract. Nothing leaves the layer before all owners are known, so the pointers in the index and
// the map stay valid.
void DetachReplacedOpenings(TQelLayerItem& Layer, const std::vector<TStPnpItem*>& Components) {
  // The openings to replace are those over the components' own pads. A component's box is not
  // used: it spans the whole footprint and meets the openings of neighbours inside or beside it,
  // which would vanish from the stencil. Replacements drawn by an earlier edit stay: the pads
  // update them in place and would not draw them again.
  QSet<int32_t> drawn;
  for (const TStPnpItem* c : Components)
    for (qsizetype i = 0; i < c->fLPadLoc.Count(); ++i)
      if (const TStPadLoc* p = c->fLPadLoc.Items(i); p->FPadDrawn) drawn.insert(p->FNewFeatureID);
  // One index of the layer by west edge serves every pad: a group edit of thousands of
  // components would otherwise scan the layer once per pad.
  std::vector<const TQelFeature*> byW;
  int64_t maxWidth = 0;
  for (qsizetype s = 0; s < Layer.FSets.Count(); ++s) {
    const TQelListFeature& fs = Layer.FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      const TQelFeature* f = fs.GetItem(i);
      if (drawn.contains(f->ID())) continue;
      byW.push_back(f);
      maxWidth = std::max<int64_t>(maxWidth, int64_t(f->BoundBox.E) - f->BoundBox.W);
    }
  }
  std::sort(byW.begin(), byW.end(), [](const TQelFeature* a, const TQelFeature* b) { return a->BoundBox.W < b->BoundBox.W; });
  // The first component over an opening takes it, as editing one after the other would.
  QHash<const TQelFeature*, TStPnpItem*> owner;
  for (TStPnpItem* c : Components)
    for (qsizetype i = 0; i < c->fLPadLoc.Count(); ++i) {
      const TStPadLoc* p = c->fLPadLoc.Items(i);
      if (!p->FPad) continue;
      const TQelBox& box = p->FPad->BoundBox;
      // For a pad from 1000 to 1500 and a widest opening of 300 the search begins at west edge
      // 700: an opening starting at 650 ends by 950 and can't touch.
      auto it = std::lower_bound(byW.begin(), byW.end(), int64_t(box.W) - maxWidth,
                                 [](const TQelFeature* f, int64_t w) { return int64_t(f->BoundBox.W) < w; });
      for (; it != byW.end() && (*it)->BoundBox.W <= box.E; ++it)
        if ((*it)->BoundBox.InterSectsWith(box) && !owner.contains(*it)) owner.insert(*it, c);
    }
  if (owner.isEmpty()) return;
  for (qsizetype s = 0; s < Layer.FSets.Count(); ++s) {
    TQelListFeature& fs = Layer.FSets.GetItem(s)->FFeatures;
    // Backwards, so that an extraction doesn't shift the features still to be visited.
    for (qsizetype f = fs.Count() - 1; f >= 0; --f)
      if (TStPnpItem* c = owner.value(fs.GetItem(f), nullptr)) {
        auto* detached = static_cast<TQelFeature*>(fs.ExtractAt(f).release());
        // The pads still name these openings; their apertures stay with the layer.
        detached->SetShape(nullptr);
        c->fDetached.emplace_back(detached);
      }
  }
}

bool AddEditedShapeToLayer(TQelLayerItem& Layer, TStPnpItem& c, bool DeleteOriginal) {
  if (DeleteOriginal) DetachReplacedOpenings(Layer, {&c});
  return AddSplitPads(Layer, c, -1);
}

// The box goes on the layer as it is, neither cut at the step's edge nor repeated over a panel,
// unlike the overload that takes a step.
void AddEtchRectangles(TQelBoard& Board, int32_t LayerID, const TQelBox& Box) {
  TQelLayerItem* layer = StencilLayer(Board, LayerID);
  if (!layer) {
    Board.Step()->AddLayerItem(std::make_unique<TQelLayerItem>(LayerID), QString());
    layer = Board.Step()->LastLayer();
  }
  if (layer->SetCount() == 0) layer->AddSetItem(0);
  auto rect = std::make_unique<TQelShRect>(Box.GetWidth(), Box.GetHeight(), ShRect, 0.0f);
  rect->CalculateBoundingBox();
  TQelShape* shape = layer->FShapes.GetOrAddShape(std::move(rect));
  auto pad = std::make_unique<TQelFePadItem>(Box.GetCenter(), shape);
  pad->CalculateBoundingBox();
  layer->LastSet()->AddFeature(std::move(pad));
}
