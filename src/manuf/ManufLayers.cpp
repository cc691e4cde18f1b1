// The board-layer check of a bare board: prepares every layer for export and compares the layers
// with the product record; ends with the solder-mask opening check.
#include "manuf/Manuf.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"


#include <algorithm>
#include <cmath>

namespace {

bool containsI(const QString& s, const QString& p) { return s.contains(p, Qt::CaseInsensitive); }

// One row of the paste renaming: a layer name with this ending gets the replacement ending and the
// layer ID. So 1234-13.pma becomes 1234-pb.gbr with ID 1031.
struct TPasteRename {
  const char* Ending;
  const char* Replacement;
  int32_t ID;
};
// The first matching row wins. Two different endings lead to the same layer ID 1031.
constexpr TPasteRename kPaste[] = {{"-02.pma", "-pt.gbr", 775}, {"-13.pma", "-pb.gbr", 1031}, {"-20.pma", "-pb.gbr", 1031}};

// The size that counts for the very-small-aperture rule; negative for shapes without extent
// (a font's box is cleared).
int64_t apertureSize(const TQelShape& s) {
  // For a ring the material counts, not the outline: width 600000 with an inner size of 500000
  // gives 100000, although its box is 600000 wide.
  if (const auto* d = dynamic_cast<const TQelShDonut*>(&s)) return int64_t(d->Width()) - d->Inner();
  const TQelBox& b = s.BoundBox;
  // Edges the wrong way round mark a cleared box, which has no size to judge.
  if (b.W > b.E || b.S > b.N) return -1;
  return std::min(int64_t(b.E) - b.W, int64_t(b.N) - b.S);
}

// Features of the dark sets (colour 0) of a layer, with a shape, sorted by X.
using TFeatureRefs = std::vector<const TQelFeature*>;
// The order findAt needs for its binary search. The sort is stable, so features with equal X keep
// their file order.
void sortByX(TFeatureRefs& v) {
  std::stable_sort(v.begin(), v.end(), [](const TQelFeature* a, const TQelFeature* b) { return a->Location().X < b->Location().X; });
}
// Pads from sets of another colour are left out, so on the mask they do not count as openings and
// on the copper they do not ask for one.
TFeatureRefs collectPads(const TQelLayerItem& l) {
  TFeatureRefs into;
  for (qsizetype s = 0; s < l.FSets.Count(); ++s) {
    const TQelSetItem* set = l.FSets.GetItem(s);
    if (set->Color() != 0) continue;
    for (qsizetype i = 0; i < set->FFeatures.Count(); ++i)
      if (const TQelFeature* f = set->FFeatures.GetItem(i); f->Shape() && dynamic_cast<const TQelFePadItem*>(f)) into.push_back(f);
  }
  sortByX(into);
  return into;
}

// A feature of the X-sorted list within tol of p in both axes; every feature sharing the X range
// is looked at, so pads on one column are all found.
const TQelFeature* findAt(const TFeatureRefs& sorted, TQelPoint p, int32_t tol) {
  // Worked out in 64 bits, so that a point near the end of the coordinate range cannot overflow
  // when the tolerance is applied. For X 5000 and tolerance 100 the search starts at 4900 and ends
  // after 5100, both included.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), int64_t(p.X) - tol,
                             [](const TQelFeature* f, int64_t x) { return f->Location().X < x; });
  for (; it != sorted.end() && int64_t((*it)->Location().X) <= int64_t(p.X) + tol; ++it)
    if (std::abs(int64_t((*it)->Location().Y) - p.Y) <= tol) return *it;
  // No feature within the tolerance; the callers read this as no pad or no hole at that place.
  return nullptr;
}

}  // namespace

// Copies the shape named "Outer" from the last set of layer 256 to the given layer as a polygon.
// It reads layer 256 itself, so it has to be called while that layer still exists. If the layer,
// the shape or its polygon is missing, nothing is added.
void TManuf::AddOuterProfile(int32_t layerID, const QString& suffix) {
  const TQelLayerItem* contour = fLayers ? fLayers->GetFirstItemWithLayerID(256) : nullptr;
  const TQelSetItem* last = contour ? contour->LastSet() : nullptr;
  const auto* outer = last ? dynamic_cast<const TQelFeSlotItem*>(last->FFeatures.GetItemByName(QStringLiteral("Outer"))) : nullptr;
  if (!outer) return;
  std::unique_ptr<TQelPolygon> path = outer->ToPolygon();
  if (!path) return;
  TQelLayerItem* profile = LayerFor(layerID);
  profile->SetName(fProd->ProdNumeric() + suffix);
  auto feature = std::make_unique<TQelFePolygonItem>(std::make_unique<TQelPolygonAdv>(std::move(path)));
  // Done while the feature is still held here; the next statement hands it over to the layer.
  feature->CalculateBoundingBox();
  profile->AddFeature(std::move(feature));
}

// Needs layer 260 and a board product, otherwise nothing is checked or changed. The order of the
// steps matters: the walk renames and deletes layers, the product checks then look at what is
// left, and only after that does layer 260 take over ID 256, which the walk has freed. Findings go
// to fMsgs; none of them stops the method.
void TManuf::CheckBoardLayers() {
  TQelLayerItem* rout = fLayers ? fLayers->GetFirstItemWithLayerID(260) : nullptr;
  if (!rout || !fProdB) return;

  // 1. Board size against the product.
  TQelBox B = rout->CalculateBoundingBox(true);
  {
    TQelBox compared = B;
    // With a panel loaded, its size is what the product is compared with. B keeps the box of layer
    // 260 for the layer checks below.
    if (fPanel && fPanel->Step()) compared = fPanel->Step()->CalculateBoundingBox(true);
    // The subtraction is done in 64 bits because the two edges may lie far apart on either side of
    // zero.
    const float w = float(int64_t(compared.E) - compared.W), h = float(int64_t(compared.N) - compared.S);
    if (std::abs(w - float(fProdB->SizeXQel())) > 500000.0f && std::abs(h - float(fProdB->SizeYQel())) > 500000.0f)
      fMsgs << QStringLiteral("Error: Board size in product description does not match size in QEL, which is: ") +
                   TQelPoint{int32_t(w), int32_t(h)}.AsText();
  }
  // Comes after the size comparison, which needs the true box. The margin of 1300000 nm, or 1.3
  // mm, lets layers reach slightly past the contour without a warning.
  B.Expand(1300000);

  // 2. Layer walk, last to first.
  bool flexArea = false, coverOrStiffener = false;
  // The highest level found, or 0 if the board has no via filling layer.
  int32_t viaFilling = 0;
  // Goes backwards because layers are deleted on the way: a deletion only shifts layers that were
  // already visited.
  for (qsizetype i = fLayers->Count() - 1; i >= 0; --i) {
    TQelLayerItem* l = fLayers->GetItem(i);
    // The name as it was on entry; the draw errors further down quote it.
    const QString name = l->Name();
    bool renamed = false;
    for (const TPasteRename& p : kPaste)
      if (name.endsWith(QLatin1String(p.Ending), Qt::CaseInsensitive)) {
        l->SetName(name.left(name.size() - qsizetype(qstrlen(p.Ending))) + QLatin1String(p.Replacement));
        l->FLayerID.SetID(p.ID);
        renamed = true;
        break;
      }
    // A renamed paste layer is finished here and takes no part in the other checks of this walk.
    if (renamed) continue;
    const int32_t id = l->LayerID();
    // Either a word in the name or ID 284 is enough. CheckStackup receives the result after the
    // walk.
    if (containsI(name, QStringLiteral("flex")) || containsI(name, QStringLiteral("area")) ||
        containsI(name, QStringLiteral("rigid")) || id == 284)
      flexArea = true;
    if (id == 256) {
      const TQelSetItem* last = l->LastSet();
      // The outer contour is saved to layer 271 first, since the deletion below removes its
      // source. This is done for customer packages, and for manufacturing packages when fX2 is
      // set.
      if (last && last->FFeatures.GetItemByName(QStringLiteral("Outer")) &&
          (fTarget == mtCust || (fTarget == mtManuf && fX2)))
        AddOuterProfile(271, QStringLiteral("-pro.gbr"));
      // The ID has to be free, because layer 260 takes it in step 5.
      fLayers->Delete(i);
      continue;
    }
    if (id == 264) {
      fLayers->Delete(i);
      continue;
    }
    // The level is the distance from 368, so layer 371 stands for level 3. With several such
    // layers the highest level counts, and step 3 compares it with the product.
    if (id >= 368 && id <= 375) viaFilling = std::max(viaFilling, id - 368);
    // From here on lid shows the assigned ID, while id keeps the old negative number and so
    // matches none of the fixed layer numbers tested below.
    if (id < 0) AssignInternalLayerID(*l);
    const TQelBox box = l->CalculateBoundingBox(true);
    l->PurgeShapes();
    const TQelLayerID& lid = l->FLayerID;
    const QString catalogue = lid.LayerName();
    // An empty layer has no box to compare: its cleared box would read as lying outside the board.
    if (fIsCAM && lid.IsProductionFile() && l->FeatureCount() > 0) {
      const TQelBoxCheckResult r = B.Check(box);
      // The other results of the check are accepted. B already includes the margin, so a layer 1
      // mm over the edge is not reported.
      if (r == crSurroundedBy || r == crOverlap || r == crSeparate)
        fMsgs << QStringLiteral("Warning: Layer ") + catalogue +
                     QStringLiteral(" looks like it has objects outside of the board contour. Please check and correct.");
    }
    // Draws with apertures that cannot draw.
    int badDraws = 0;
    // Runs for every target, not just in CAM mode.
    for (qsizetype s = 0; s < l->FSets.Count(); ++s) {
      const TQelListFeature& fs = l->FSets.GetItem(s)->FFeatures;
      for (qsizetype k = 0; k < fs.Count(); ++k) {
        const auto* seg = dynamic_cast<const TQelFeSegment*>(fs.GetItem(k));
        // Segments without a shape and those drawn with a brush have no aperture to judge.
        if (!seg || !seg->Shape() || seg->Shape()->ShapeStyle() == ShsBrush) continue;
        // A ring (or thermal) counts even when its form is round or square: swept along a draw it covers its
        // own hole, so the copper drawn is not what the aperture names.
        const auto* prim = dynamic_cast<const TQelShPrimitive*>(seg->Shape());
        if (prim && !dynamic_cast<const TQelShDonut*>(prim) && (prim->Style() == ShRound || prim->Style() == ShSquare))
          continue;
        if (dynamic_cast<const TQelShDrillTool*>(seg->Shape())) continue;  // rout tools are round
        // All bad draws are counted but only 15 are written out: 17 of them give 15 errors and one
        // info line with the total.
        if (++badDraws <= 15)
          fMsgs << QStringLiteral("Error: Draw with non round/square shape D") + QString::number(seg->Shape()->Tag()) +
                       QStringLiteral(" in layer ") + name + QStringLiteral(" at ") + seg->Location().AsText();
      }
    }
    if (badDraws > 15)
      fMsgs << QStringLiteral("Info: Only the first 15 of ") + QString::number(badDraws) +
                   QStringLiteral(" invalid draw errors are listed.");
    if (fIsCAM) {
      if (id == 384 || id == 385 || id == 393 || id == 394) coverOrStiffener = true;
      if (id >= 1536 && id <= 1565)
        fMsgs << QStringLiteral("Warning: Negative copper layer ") + catalogue + QStringLiteral(" found. Convert to positive!!");
      if (id == 4096)
        fMsgs << QStringLiteral("Warning: This file contains a Remark layer. It will be included in the files to the "
                                "manufacturer.");
    }
    // Apertures.
    if (lid.IsProductionFile() && (lid.IsCopper() || lid.IsDrill() || lid.IsMask())) {
      bool macro = false;
      int64_t smallest = -1;
      QString small;
      // In nanometres: 0.125 mm for notation, 0.1 mm for the rest. Only smaller sizes are listed,
      // so exactly 100000 passes on copper.
      const int64_t limit = lid.IsNotation() ? 125000 : 100000;
      for (qsizetype k = 0; k < l->FShapes.Count(); ++k) {
        TQelShape* s = l->FShapes.GetItem(k);
        const bool font = dynamic_cast<TQelShFont*>(s) != nullptr;
        // Text fonts are normal on notation. On the other layers they go on to the size test, but
        // are never reported as undefined shapes.
        if (font && lid.IsNotation()) continue;
        const TQelShapeStyleEnum st = s->ShapeStyle();
        // Only noted here, so that the layer gets a single info line however many macros it has.
        if (st == ShsUserShape || st == ShsPolygonShape) {
          macro = true;
        } else if (!dynamic_cast<TQelShPrimitive*>(s) && !dynamic_cast<TQelShDrillTool*>(s) && !font) {
          fMsgs << QStringLiteral("Error: Undefined shape D") + QString::number(s->Tag()) + QStringLiteral(" on layer ") +
                       catalogue + QStringLiteral(": ") + s->ClassName();
        }
        const int64_t size = apertureSize(*s);
        // Shapes without extent must not take part: their -1 would otherwise become the smallest
        // size.
        if (size < 0) continue;
        // Kept over all shapes of the layer. It is shown only when some D-code is below the limit,
        // and then it belongs to one of those.
        smallest = smallest < 0 ? size : std::min(smallest, size);
        if (size < limit) small += QString::number(s->Tag()) + QLatin1Char(',');
      }
      if (macro) fMsgs << QStringLiteral("Info: There are macro apertures on layer ") + catalogue;
      if (fIsCAM && !small.isEmpty()) {
        // Removes the comma left after the last D-code.
        small.chop(1);
        const QString mm = FormatFloat(QStringLiteral("0.0######"), double(smallest) / 1e6, userFormat());
        fMsgs << QStringLiteral("Warning: There are very small apertures (down to ") + mm + QStringLiteral(") on layer ") +
                     catalogue + QStringLiteral(" with D-codes: ") + small;
      }
    }
    // Copper that looks like a negative drawn as positive.
    if (fIsCAM && lid.IsCopper() && l->FSets.Count() == 1 && l->FSets.GetItem(0)->Color() == 0) {
      // P counts polygons, D pads, L draws longer than 1 mm and S the shorter ones. Other features
      // are not counted.
      int64_t P = 0, D = 0, L = 0, S = 0;
      const TQelListFeature& fs = l->FSets.GetItem(0)->FFeatures;
      for (qsizetype k = 0; k < fs.Count(); ++k) {
        const TQelFeature* f = fs.GetItem(k);
        if (dynamic_cast<const TQelFePolygonItem*>(f))
          ++P;
        else if (dynamic_cast<const TQelFePadItem*>(f))
          ++D;
        else if (const auto* seg = dynamic_cast<const TQelFeSegment*>(f)) {
          // Computed in doubles, as the difference of two 32-bit coordinates may not fit in 32
          // bits.
          const double len = std::hypot(double(seg->EndLocation().X) - seg->Location().X,
                                        double(seg->EndLocation().Y) - seg->Location().Y);
          (len > 1000000.0 ? L : S)++;
        }
      }
      // Either pattern is enough. The first: no polygons, many pads, few long draws and at least
      // as many short ones, such as D 30, L 10, S 12. The second ignores polygons and wants pads
      // to outnumber the draws by more than half: D 100 with L 40 and S 20 passes the bound of 90,
      // and L is within 49.
      if ((P == 0 && D >= 26 && L <= 24 && S >= L) || (D > Round(double(L + S) * 1.5) && L <= 49))
        fMsgs << QStringLiteral("Warning: Layer ") + catalogue +
                     QStringLiteral(" might be a negative layer even though it is set to positive. Please check.");
    }
  }

  // 3. Product cross-checks.
  if (fIsCAM) {
    // Both flags are complete only after the walk has seen every layer.
    CheckStackup(flexArea, coverOrStiffener);
    // Looks at the layers as the walk left them, with paste layers renamed and layers 256 and 264
    // gone.
    auto present = [&](int32_t id) { return fLayers->GetFirstItemWithLayerID(id) != nullptr; };
    const TManufProduct& p = *fProdB;
    // Pairs a layer ID with whether the product calls for that layer. For mask and legend, colour
    // ID 2 stands for no such layer; for the cover layers, values from 3 up call for one.
    const struct {
      int32_t Layer;
      bool Wanted;
      const char* Text;
    } special[] = {
        {393, p.StiffenerTop(), "Stiffener Top property"},
        {394, p.StiffenerBot(), "Stiffener Bottom property"},
        {384, p.CoverLayerTop() >= 3, "CoverLayer Top property"},
        {385, p.CoverLayerBot() >= 3, "CoverLayer Bottom property"},
        {272, p.DepthRoutT(), "Depth Rout Top property"},
        {280, p.DepthRoutB(), "Depth Rout Bottom property"},
        {771, p.GoldAreaTop() > 0, "Gold Area Top property"},
        {1027, p.GoldAreaBot() > 0, "Gold Area Bottom property"},
        {768, p.SolderTopID() != 2, "Solder Mask Top color property"},
        {1024, p.SolderBotID() != 2, "Solder Mask Bottom color property"},
        {769, p.LegendTopID() != 2, "Legend Top color property"},
        {1025, p.LegendBotID() != 2, "Legend Bottom color property"},
        {772, p.PeelOffTop(), "Peel Off Top property"},
        {1028, p.PeelOffBot(), "Peel Off Bottom property"},
    };
    for (const auto& row : special)
      if (present(row.Layer) != row.Wanted)
        fMsgs << QStringLiteral("Warning: ") + QLatin1String(row.Text) + QStringLiteral(" does not match layer presence/absence.");
    // Without a via filling layer the walk leaves 0, so a product that asks for filling is
    // reported as well.
    if (p.ViaFilling() != viaFilling)
      fMsgs << QStringLiteral("Warning: Via Filling property does not match the most complex Via Filling layer (if any).");
    // Log texts are read by people only: a plain misspelling in them is corrected ("separate").
    if (p.ImpCtl())
      fMsgs << QStringLiteral("Info: Board has impedance control. There MUST be info about impedances in comment or separate file.");
    if (p.HalfMoon()) fMsgs << QStringLiteral("Info: Board has castellated/half-moon holes. Please check if this is correct.");
    if (p.Countersink()) fMsgs << QStringLiteral("Info: Board has countersink holes. Please add info about the countersink.");
    // Legend IDs above 10 are the high-resolution ones.
    if (p.LegendBotID() > 10 || p.LegendTopID() > 10)
      fMsgs << QStringLiteral("Warning: Board has Hi-res notation. This is not recommended. Please enlarge texts if possible "
                              "and set to standard resolution.");
    // Class 2 is the normal case and stays silent. Class 4 is only the stored number for "2+" and
    // is shown that way.
    if (p.IPCClass() != 2)
      fMsgs << QStringLiteral("Info: IPC class is: ") + (p.IPCClass() == 4 ? QStringLiteral("2+") : QString::number(p.IPCClass()));
    if (p.FinishID() == 1) {
      // The product number decides which advice fits: 208000 is the first to get the lead-free
      // one.
      if (p.ProdID() > 207999)
        fMsgs << QStringLiteral("Warning: This board might be set to \"Standard ROHS\". It should be set to Lead-Free HASL to "
                                "avoid confusion.");
      else
        fMsgs << QStringLiteral("Warning: This board has standard surface and MIGHT only have been product at Brenvik Factory. "
                                "Please check the surface is correct (customer might expect electroless tin).");
    }
    // Boards with a single layer are not compared. A side with ID 2 has no mask or legend, so a
    // difference from it means nothing.
    if (p.Layers() > 1) {
      if (p.SolderTopID() != p.SolderBotID() && p.SolderTopID() != 2 && p.SolderBotID() != 2)
        fMsgs << QStringLiteral("Info: Soldermask colors on top and bottom side are different. It is easier to produce with "
                                "the same colors.");
      if (p.LegendTopID() != p.LegendBotID() && p.LegendTopID() != 2 && p.LegendBotID() != 2)
        fMsgs << QStringLiteral("Info: Legend colors on top and bottom side are different. It is easier to produce with the "
                                "same colors.");
    }
  }

  // 4. A paste download needs paste layers.
  if (fTarget == mtPaste && !fLayers->GetFirstItemWithLayerID(775) && !fLayers->GetFirstItemWithLayerID(1031))
    fMsgs << QStringLiteral("Error: Download customer paste mask file, but no paste files exists.");

  // 5. The board outline is the delivered contour.
  rout->SetName(fProd->ProdNumeric() + QStringLiteral("---.gbr"));
  // The old layers with ID 256 were deleted in step 2, so this one cannot clash with them. A
  // second call finds no layer 260 and returns at its start, unless the board has another one.
  rout->FLayerID.SetID(256);

  // 6. Scratch data: the single mask set repeated on the legend in white.
  for (const auto& [mask, legend, cover, side] :
       {std::tuple{768, 769, 384, "top"}, std::tuple{1024, 1025, 385, "bottom"}}) {
    TQelLayerItem* m = fLayers->GetFirstItemWithLayerID(mask);
    TQelLayerItem* lg = fLayers->GetFirstItemWithLayerID(legend);
    // Both mask and legend must exist on the side, and a cover layer there rules the copy out.
    if (!m || !lg || fLayers->GetFirstItemWithLayerID(cover)) continue;
    // Only a mask made of one set can be repeated as it is. With several sets, dark and clear
    // parts would have to be merged first, which is what the warning asks for in CAM mode.
    if ((fTarget == mtManuf || fTarget == mtCust) && m->SetCount() == 1) {
      const qsizetype index = m->CopySetTo(0, *lg, true, -1);
      // The copied set gets the clear colour, so on the legend it takes away print instead of
      // adding it.
      if (TQelSetItem* copied = index >= 0 && index < lg->SetCount() ? lg->FSets.GetItem(index) : lg->LastSet())
        copied->SetColor(QelClearColor);
    } else if (fIsCAM && m->SetCount() > 1) {
      fMsgs << QStringLiteral("Warning: Can not create scratch data for layer Legend ") + QLatin1String(side) +
                   QStringLiteral(". Soldermask must not be made of paint and scratch. Convert to merged polygons.");
    }
  }

  // 7. Solder-mask openings.
  if (fIsCAM) CheckSolderMaskOpenings();
}

// Looks, on each side, for copper pads and unplated holes that have no mask pad at the same place.
// All lookups go through findAt with a tolerance of 100 nm. Without the through drill layer 766
// neither pads nor holes are checked. It only reports and changes no layer.
void TManuf::CheckSolderMaskOpenings() {
  Tray(QStringLiteral("yellow: Checking SM openings..."));
  const TQelLayerItem* drill = fLayers ? fLayers->GetFirstItemWithLayerID(766) : nullptr;
  if (!drill) return;
  // Limits the hole list and not the pads. A pad over a hole that was left out is treated like a
  // pad without a hole.
  constexpr qsizetype kMaxHoles = 10000;
  const qsizetype total = drill->FeatureCount();
  if (total > kMaxHoles)
    fMsgs << QStringLiteral("Warning: Board has ") + QString::number(total) +
                 QStringLiteral(" through holes. Only the first 10k holes have been checked for solder mask openings.");
  // Holes are taken in file order up to the limit and sorted by X only afterwards, as findAt
  // requires. The NP hole warnings below therefore come out from left to right.
  TFeatureRefs holes;
  for (qsizetype s = 0; s < drill->FSets.Count() && qsizetype(holes.size()) <= kMaxHoles; ++s) {
    const TQelListFeature& fs = drill->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count() && qsizetype(holes.size()) <= kMaxHoles; ++i) holes.push_back(fs.GetItem(i));
  }
  sortByX(holes);
  // Copper 1280 goes with mask 768 on top, copper 1281 with mask 1024 on the bottom. The letter
  // ends the @SP and @SH marks of the messages.
  for (const auto& [cuID, maskID, side] : {std::tuple{1280, 768, 'T'}, std::tuple{1281, 1024, 'B'}}) {
    const TQelLayerItem* cu = fLayers->GetFirstItemWithLayerID(cuID);
    const TQelLayerItem* mask = fLayers->GetFirstItemWithLayerID(maskID);
    // A side without copper or without mask is passed over, and the other one is still checked.
    if (!cu || !mask) continue;
    const TFeatureRefs cuPads = collectPads(*cu), maskPads = collectPads(*mask);
    const QString catalogue = cu->FLayerID.LayerName();
    const QString sideLetter = QString(QLatin1Char(side));
    int padFindings = 0;
    for (const TQelFeature* pad : cuPads) {
      // Only mask pads count as openings here; one drawn as a polygon or with lines is not seen.
      if (findAt(maskPads, pad->Location(), 100)) continue;
      // A pad on a small hole may stay covered. Up to 700000 nm, or 0.7 mm, it is skipped: a 0.6
      // mm hole gives no warning, a 0.8 mm hole does. A pad without any hole is always reported.
      if (const TQelFeature* hole = findAt(holes, pad->Location(), 100)) {
        const TQelShape* hs = hole->Shape();
        const auto* tool = dynamic_cast<const TQelShDrillTool*>(hs);
        // The tool width if there is one, else the width of the shape's box. A hole without a
        // shape gives 0 and so counts as small.
        const int64_t width = tool ? tool->Width() : hs ? int64_t(hs->BoundBox.E) - hs->BoundBox.W : 0;
        if (width <= 700000) continue;
      }
      if (++padFindings <= 15)
        fMsgs << QStringLiteral("Warning: Possible missing SM opening for PAD on ") + catalogue + QStringLiteral(" at: ") +
                     pad->Location().AsText() + QStringLiteral(" @SP") + sideLetter;
    }
    // Tells the full number when the warnings above stopped at 15.
    if (padFindings > 15)
      fMsgs << QStringLiteral("Info: Only the first 15 of ") + QString::number(padFindings) +
                   QStringLiteral(" missing SM openings warnings are listed. @SP") + sideLetter;
    // Starts again for each side, so top and bottom each get their own 15 warnings.
    int holeFindings = 0;
    for (const TQelFeature* h : holes) {
      const auto* mech = dynamic_cast<const TQelFeMech*>(h);
      // Only mechanical features marked as unplated are of interest. They go through the whole
      // board, so the same holes are tested against the mask of either side, whatever their size.
      if (!mech || mech->Plating()) continue;
      if (findAt(maskPads, mech->Location(), 100)) continue;
      if (++holeFindings <= 15)
        fMsgs << QStringLiteral("Warning: Possible missing SM opening for NP-HOLE on ") + catalogue + QStringLiteral(" at: ") +
                     mech->Location().AsText() + QStringLiteral(" @SH") + sideLetter;
    }
    if (holeFindings > 15)
      fMsgs << QStringLiteral("Info: Only the first 15 of ") + QString::number(holeFindings) +
                   QStringLiteral(" missing SM openings warnings are listed. @SH") + sideLetter;
  }
}
