// Board, board step and the panel's data: ownership, bound boxes, layer management, copies.

#include "board/QelData.h"

#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "geometry/QelObjectVisitor.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace {

// A box without extent counts as 0, so in the size comparisons of CalculateBoundingBox it gives
// way to a box that has real area.
int64_t boxArea(const TQelBox& b) {
  return b.ZeroExtent() ? 0 : b.GetArea();
}

// The sums are made in 64 bits, so an edge near the end of the 32-bit range cannot overflow when
// reach is added to it.
bool surroundsWithin(const TQelBox& outer, const TQelBox& inner, int64_t reach) {
  return int64_t{outer.W} - reach <= inner.W && int64_t{outer.E} + reach >= inner.E &&
         int64_t{outer.S} - reach <= inner.S && int64_t{outer.N} + reach >= inner.N;
}

// An outline layer is the board's edge when the contour the router follows runs along it or inside
// it: the contour's path may stand off the edge by up to its cutter's radius (reach), and a little
// more for rounding. A rout inside the board, such as an ODB++ job's rout layer of one slit, is no
// edge: the contour is.
bool outlineSurroundsContour(const TQelBox& outline, const TQelBox& contourPath, int64_t reach) {
  constexpr int64_t kSlack = 100000;  // 0.1 mm
  return surroundsWithin(outline, contourPath, reach + kSlack);
}

// An outline layer whose drawing is narrower than a millimetre either way is a line or a mark (a
// customer's board.GKO holding one short slit): no board is that thin, and it is no edge.
bool outlineHasArea(const TQelBox& outline) {
  constexpr int32_t kThinnest = 1000000;
  return !outline.ZeroExtent() && outline.GetWidth() >= kThinnest &&
         outline.GetHeight() >= kThinnest;
}

// Without a contour, an outline that lies within the copper's reach and takes in less than a
// quarter of it is a rout inside the board (a customer's board.GKO holding one slot), not its
// edge. Copper stands within a board's edge; where it reaches past it (pads or a pour drawn over
// the edge, trimmed by the router) it does so by a little, and the edge still takes in most of the
// copper's box: to cover less than a quarter, the copper would reach past the edge by half the
// board's size on every side.
bool outlineIsRoutWithinCopper(const TQelBox& outline, const TQelBox& copper) {
  // For copper of 100 x 100 mm the limit is 2500 square mm: an outline of 40 x 40 mm inside it
  // (1600) is taken for a rout, one of 60 x 60 mm (3600) is kept as the edge.
  return !copper.ZeroExtent() && surroundsWithin(copper, outline, 0) &&
         boxArea(outline) < boxArea(copper) / 4;
}

// The largest radius of a contour layer's cutters: a rout tool drawn thin may cut wide.
int64_t cutterReach(const TQelLayerItem& contour) {
  // Half the width counts, since the path runs along the cutter's centre. A tool with a Width of
  // 0.2 mm and an OrigWidth of 2.4 mm gives a reach of 1.2 mm. Shapes that are neither a drill
  // tool nor a primitive add nothing.
  int64_t reach = 0;
  for (qsizetype i = 0; i < contour.FShapes.Count(); ++i) {
    const TQelShape* s = contour.FShapes.GetItem(i);
    int64_t width = 0;
    if (const auto* tool = dynamic_cast<const TQelShDrillTool*>(s))
      width = std::max(tool->Width(), tool->OrigWidth());
    else if (const auto* primitive = dynamic_cast<const TQelShPrimitive*>(s))
      width = primitive->Width();
    reach = std::max(reach, width / 2);
  }
  return reach;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQelStepItem

TQelStepItem::TQelStepItem(TQelCollection* AParent)
    : FParent(AParent), FKeepOutBox(TQelBox::Cleared()), FRouteBox(TQelBox::Cleared()) {}

TQelStepItem::~TQelStepItem() = default;

// Climbs the parent links, through any panels this step is nested in, until it meets a board. A
// chain that ends in null, or in a collection that is neither board nor step, throws, so callers
// never get nullptr.
TQelBoard* TQelStepItem::ParentBoard() const {
  TQelCollection* p = FParent;
  while (p) {
    if (auto* board = dynamic_cast<TQelBoard*>(p)) return board;
    auto* step = dynamic_cast<TQelStepItem*>(p);
    if (!step) break;
    p = step->FParent;
  }
  throw EAssertionFailed();
}

int32_t TQelStepItem::RouteWidth() const {
  // This is how far the route box reaches past the bounding box on the west side alone, not the
  // width of the route box: a bound W of 0 and a route W of -2000000 give 2000000. RouteHeight
  // measures the south side in the same way.
  return checkedSub(FBoundBox.W, FRouteBox.W);
}
int32_t TQelStepItem::RouteHeight() const {
  return checkedSub(FBoundBox.S, FRouteBox.S);
}

void TQelStepItem::SetLoadStage(TQelLoadStage Value) {
  if (Value == FLoadStage) return;
  FLoadStage = Value;
  // The info text belongs to the stage just left. It is cleared before the callback, so a listener
  // that reads LoadStageText() does not see the new stage with the old text; new info therefore
  // has to be set after the stage.
  FLoadStageInfo.clear();
  if (FOnLoadStageChange) FOnLoadStageChange(this);
}

void TQelStepItem::SetLoadStageInfo(const QString& Value) {
  if (Value == FLoadStageInfo) return;
  FLoadStageInfo = Value;
  if (FOnLoadStageChange) FOnLoadStageChange(this);
}

// Gives "Parsing.." without info and "Parsing: abc" with the info "abc". The idle stage returns
// early, so it stays empty even when info is set.
QString TQelStepItem::LoadStageText() const {
  QString s;
  switch (FLoadStage) {
    case LSDownloading:
      s = QStringLiteral("Downloading");
      break;
    case LSParsing:
      s = QStringLiteral("Parsing");
      break;
    case LSCaching:
      s = QStringLiteral("Caching");
      break;
    case LSDrawing:
      s = QStringLiteral("Drawing");
      break;
    case LSIdle:
      return QString();
  }
  return FLoadStageInfo.isEmpty() ? s + QStringLiteral("..")
                                  : s + QStringLiteral(": ") + FLoadStageInfo;
}

void TQelStepItem::DrawUpdate() {
  if (FOnDrawUpdate) FOnDrawUpdate(this);
}

void TQelStepItem::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelStepItem(*this);
}

// Layer 256 supplies the route box and layer 260 the outline, while the other layers are united
// into the board's box. That union is then replaced by the edge, if one can be told from outline,
// contour or profile. The final steps fit the route box to the board's box and the keep-out box to
// the route box, so their order matters.
TQelBox TQelStepItem::CalculateBoundingBox(bool IncludeShapeSizes) {
  TQelCollection::CalculateBoundingBox(IncludeShapeSizes);
  TQelBox outline = TQelBox::Cleared();
  TQelBox contourPath = TQelBox::Cleared();
  TQelBox copper = TQelBox::Cleared();
  int64_t reach = 0;
  FRouteBox = FBoundBox;
  for (qsizetype i = 0; i < FLayers.Count(); ++i) {
    TQelLayerItem& l = *FLayers.GetItem(i);
    if (l.LayerID() == 256) {
      // Measured without shape sizes, because outlineSurroundsContour adds the cutter's radius
      // itself through reach. With sizes included the radius would count twice.
      contourPath.Union(l.CalculateBoundingBox(false));
      reach = std::max(reach, cutterReach(l));
      FRouteBox = l.CalculateBoundingBox(IncludeShapeSizes);  // the layer keeps this box
    } else if (l.LayerID() == 260) {
      outline = l.CalculateBoundingBox(false);
    } else {
      const TQelBox box = l.CalculateBoundingBox(IncludeShapeSizes);
      FBoundBox.Union(box);
      // Kept apart from FBoundBox so that drawings and legends do not enlarge the box that the
      // outline is weighed against.
      if (l.FLayerID.IsCopper()) copper.Union(box);
    }
  }
  // A cleared box fails this test, but an outline shrunk to a line or a point passes. Such an
  // outline is no edge, yet it counts as drawn and so rules out the profile below.
  const bool outlineDrawn = outline.W <= outline.E && outline.S <= outline.N;
  const bool outlineIsEdge =
      outlineHasArea(outline) &&
      (contourPath.ZeroExtent() ? !outlineIsRoutWithinCopper(outline, copper)
                                : outlineSurroundsContour(outline, contourPath, reach));
  if (outlineIsEdge)
    FBoundBox = outline;
  else if (outlineDrawn && !contourPath.ZeroExtent())  // a rout, a line or a point: not the edge
    FBoundBox = contourPath;
  // Without an outline the board is its profile (its copper, when the rout was made around it):
  // never as large as a drawing or legend that reaches past its edge.
  else if (!outlineDrawn && FProfile.IsValidPolygon() && !FProfile.BoundBox().ZeroExtent())
    FBoundBox = FProfile.BoundBox();
  if (FBoundBox.ZeroExtent()) FBoundBox = FRouteBox;
  // Boxes are compared by area, not by containment. A route box of 90 x 90 mm around a board of
  // 100 x 100 mm is replaced by the board's box. The keep-out box is not cleared first, so one
  // left larger by an earlier call stays.
  if (boxArea(FRouteBox) < boxArea(FBoundBox)) FRouteBox = FBoundBox;
  if (boxArea(FKeepOutBox) < boxArea(FRouteBox)) FKeepOutBox = FRouteBox;
  if (auto* board = dynamic_cast<TQelBoard*>(FParent)) board->SetBoundBox(FRouteBox);
  return FBoundBox;
}

bool TQelStepItem::GetIsEmpty() const {
  return FLayers.IsEmpty();
}

// The argument's type picks the overload: an integer means a layer ID, a bool means shape sizes.
// Measuring one layer remeasures the whole step and updates its boxes and the parent board's, but
// when the layer is missing a cleared box returns before any of that.
TQelBox TQelStepItem::CalculateBoundingBox(int32_t ALayerID) {
  TQelLayerItem* l = FLayers.GetFirstItemWithLayerID(ALayerID);
  if (!l) return TQelBox::Cleared();
  CalculateBoundingBox(true);
  return l->BoundBox();
}

// Takes in whatever is drawn on layers with a positive ID, without looking for an edge as
// CalculateBoundingBox does. The route box becomes the same box, and the keep-out box is left
// alone.
TQelBox TQelStepItem::CalculateGlobalBoundingBox() {
  FBoundBox.Clear();
  for (qsizetype i = 0; i < FLayers.Count(); ++i) {
    TQelLayerItem& l = *FLayers.GetItem(i);
    const int32_t id = l.LayerID();
    if (id <= 0) continue;
    // Measured as a plain layer: contour layers would leave their markers out.
    l.FLayerID.ID = 0;
    FBoundBox.Union(l.CalculateBoundingBox(true));
    // The ID must go back before the next layer: lookups and sorting go by it, and a layer left at
    // 0 would be skipped by the next call.
    l.FLayerID.ID = id;
  }
  FRouteBox = FBoundBox;
  if (auto* board = dynamic_cast<TQelBoard*>(FParent)) board->SetBoundBox(FBoundBox);
  return FBoundBox;
}

TQelPoint TQelStepItem::ClosestPointTo(TQelPoint APoint,
                                       int64_t& SqrDist,
                                       TQelFeature*& ClosestFeature,
                                       const TQelClassIDs& ObjectTypes) const {
  return FLayers.ClosestPointTo(APoint, SqrDist, ClosestFeature, ObjectTypes);
}

int TQelStepItem::DeleteInsideSelection(const TQelBox& ASelection,
                                        const TQelClassIDs& ObjectTypes,
                                        const QString& ASetName,
                                        int32_t ALayerID) {
  return FLayers.DeleteInsideSelection(ASelection, ObjectTypes, ASetName, ALayerID);
}

int64_t TQelStepItem::FeatureArea(int32_t ALayerID) const {
  TQelLayerItem* l = FLayers.GetFirstItemWithLayerID(ALayerID);
  return l ? l->FeatureArea() : 0;
}

// Derives the count from the highest copper number present, not from the number of copper layers.
// Layers 1280, 1281 and 1283 give n = 3 and so 4, although 1282 is absent. Negative copper shares
// the numbering: 1538 stands at the same place as 1282.
int TQelStepItem::GetCopperLayerCount() const {
  int32_t highest = 0;
  bool top = false;
  for (qsizetype i = 0; i < FLayers.Count(); ++i) {
    const TQelLayerID& id = FLayers.GetItem(i)->FLayerID;
    if (!id.IsCopper()) continue;
    if (id.ID == 1280 || id.ID == 1536) top = true;
    // Positive and negative copper count alike: compare their numbers within the range.
    const int32_t n = id.IsCopperNeg() ? id.ID - 1536 : id.ID - 1280;
    highest = std::max(highest, n + 1);
  }
  if (highest == 0) return 0;
  const int32_t n = highest - 1;  // 0 = top, 1 = bottom, 2.. = inner
  // A bottom layer alone counts as 1. Only when a top layer was seen too does the same highest
  // number mean 2.
  if (n == 1) return top ? 2 : 1;
  if (n == 0) return 1;
  return n + 1;
}

QString TQelStepItem::GetDrillDepths() const {
  QStringList ids;
  for (qsizetype i = 0; i < FLayers.Count(); ++i)
    if (FLayers.GetItem(i)->FLayerID.IsDrill())
      ids << QString::number(FLayers.GetItem(i)->LayerID());
  return ids.join(QLatin1Char(','));
}

// A layer that does not exist gives false, so false does not prove that the step has features on
// that layer.
bool TQelStepItem::LayerIsEmpty(int32_t ALayerID) const {
  TQelLayerItem* l = FLayers.GetFirstItemWithLayerID(ALayerID);
  return l && l->HasNoFeatures();
}

bool TQelStepItem::LayerVisible(int32_t ALayerID) const {
  for (qsizetype i = 0; i < FLayers.Count(); ++i)
    if (FLayers.GetItem(i)->LayerID() == ALayerID) return FLayers.GetItem(i)->FLayerID.Visible;
  return false;
}

qsizetype TQelStepItem::ShapeCount(int32_t ALayerID) const {
  TQelLayerItem* l = FLayers.GetFirstItemWithLayerID(ALayerID);
  return l ? l->ShapeCount() : 0;
}

int64_t TQelStepItem::BoundBoxArea(int32_t ALayerID) const {
  TQelLayerItem* l = FLayers.GetFirstItemWithLayerID(ALayerID);
  return l ? l->BoundBoxArea() : 0;
}

// Counts holes or, with Holes false, tools. Asking for 720 or 736 sums a range of 16 layer IDs.
// Layer 766 may mix plated and unplated holes, so 766 returns its plated part and 765 returns
// layer 765 plus the unplated part of 766. With 4 holes on 765 and 100 on 766, of which 90 are
// plated, 765 gives 14 and 766 gives 90. Other IDs give 0.
int TQelStepItem::QtyHolesTools(int32_t ALayerID, bool Holes) const {
  int32_t lo;
  int32_t hi;
  switch (ALayerID) {
    case 720:
      lo = 720, hi = 735;
      break;
    case 736:
      lo = 736, hi = 751;
      break;
    case 765:
      lo = 765, hi = 766;
      break;
    case 766:
      lo = 766, hi = 766;
      break;
    default:
      return 0;
  }
  int n = 0;
  for (qsizetype i = 0; i < FLayers.Count(); ++i) {
    const TQelLayerItem& l = *FLayers.GetItem(i);
    const int32_t id = l.LayerID();
    if (id < lo || id > hi) continue;
    if (id != 766) {
      n += Holes ? int(l.FeatureCount()) : int(l.ShapeCount());
      continue;
    }
    // Tools carry no plating flag here: a drill tool counts as plated unless its name is "NP", the
    // name MarkHolesUnplated gives.
    int platedTools = 0;
    for (qsizetype s = 0; s < l.FShapes.Count(); ++s)
      if (auto* t = dynamic_cast<const TQelShDrillTool*>(l.FShapes.GetItem(s));
          t && t->Name() != QLatin1String("NP"))
        ++platedTools;
    const int plated = Holes ? l.FSets.PlatedHolesCount() : platedTools;
    const int all = Holes ? int(l.FeatureCount()) : int(l.ShapeCount());
    n += ALayerID == 766 ? plated : all - plated;
  }
  return n;
}

// Removes the features only: the layers stay in the list, and route layers keep their sets as
// well.
void TQelStepItem::ClearAllLayers() {
  for (qsizetype i = 0; i < FLayers.Count(); ++i)
    if (FLayers.GetItem(i)->FLayerID.LayerStyle() != lyRoute) FLayers.GetItem(i)->FSets.Clear();
}

void TQelStepItem::ReplaceTmp(const QString& OldTmp, const QString& NewTmp) {
  for (qsizetype i = 0; i < FLayers.Count(); ++i) {
    const TQelListSet& sets = FLayers.GetItem(i)->FSets;
    for (qsizetype s = 0; s < sets.Count(); ++s) {
      const TQelListFeature& fl = sets.GetItem(s)->FFeatures;
      for (qsizetype f = 0; f < fl.Count(); ++f) {
        TQelFeature* feature = fl.GetItem(f);
        // The search text may stand anywhere within the temporary string, and the rest of that
        // string is kept. The replacement is made on a copy and then stored through the setter.
        if (feature->TempStr().contains(OldTmp))
          feature->SetTempStr(QString(feature->TempStr()).replace(OldTmp, NewTmp));
      }
    }
  }
}

void TQelStepItem::ClearHighlight() {
  // An empty replacement cuts the marker out and leaves other text in the temporary string as it
  // was.
  ReplaceTmp(QStringLiteral("HIGHLIGHTME!"), QString());
}

void TQelLayerItem::MarkHolesUnplated() {
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    const TQelListFeature& fl = FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fl.Count(); ++i)
      if (auto* m = dynamic_cast<TQelFeMech*>(fl.GetItem(i))) {
        m->SetPlating(false);
        // The flag marks the hole and the name marks its tool. QtyHolesTools goes by the name when
        // it counts tools, so both have to be set together.
        if (m->Shape()) m->Shape()->SetName(QStringLiteral("NP"));
      }
  }
}

void TQelStepItem::MarkNPHolesUnplated() {
  if (TQelLayerItem* l = FLayers.GetFirstItemWithLayerID(765)) l->MarkHolesUnplated();
}

void TQelStepItem::MoveToLayerBySelection(const TQelBox& ASelectionBox,
                                          int32_t ASourceLayerID,
                                          int32_t ADestLayerID,
                                          bool KeepSource,
                                          const TQelBoxCheckResults& SelectCriteria,
                                          bool IncludeSameShapes) {
  // The test uses the stored box, so the step has to be measured beforehand: with a stale or
  // cleared FBoundBox a valid selection could be dropped here without notice.
  if (!ASelectionBox.InterSectsWith(FBoundBox)) return;
  const qsizetype before = FLayers.Count();
  FLayers.MoveToLayerBySelection(ASelectionBox, ASourceLayerID, ADestLayerID, KeepSource,
                                 SelectCriteria, IncludeSameShapes);
  // A changed count means the layer list itself was altered, for instance by a destination layer
  // that did not exist yet, so the drawing order has to be restored.
  if (FLayers.Count() != before) SortLayersForDrawing(false);
}

void TQelStepItem::SetsideVisible(bool ViewTop, bool Stencil, bool Comps) {
  FLayers.SetsideVisible(ViewTop, Stencil, Comps);
}

// Flipping toggles the name: "Main" becomes "MainFlipped" and then "Main" again. The match ignores
// case, and GetUnFlippedName removes each occurrence, not just one at the end.
QString TQelStepItem::GetFlipName() const {
  if (Name().contains(QLatin1String("Flipped"), Qt::CaseInsensitive)) return GetUnFlippedName();
  return Name() + QStringLiteral("Flipped");
}

QString TQelStepItem::GetUnFlippedName() const {
  return QString(Name()).remove(QStringLiteral("Flipped"), Qt::CaseInsensitive);
}

void TQelStepItem::Flip(bool MirrorOnly, bool XFlip) {
  // One origin, the centre of the stored box, serves the profiles and the layers alike, so they
  // stay aligned and the box still fits after mirroring. The box must therefore be up to date
  // before the call.
  const TQelPoint c = FBoundBox.GetCenter();
  const int32_t origin = XFlip ? c.X : c.Y;
  FProfileKeepOut.Mirror(origin, XFlip);
  FProfileRoute.Mirror(origin, XFlip);
  FProfile.Mirror(origin, XFlip);
  FLayers.Flip(origin, MirrorOnly, XFlip);
  SetName(GetFlipName());
  if (!MirrorOnly) SortLayersForDrawing(false);
}

// Gives each layer a sort key in its Tag, overwriting what the Tag held, and sorts by it. On the
// way it sets the side of the components and, for a step in a panel, brings the boards' drill IDs
// and this step's layer visibility into line. A step with fewer than two layers is left entirely
// untouched.
void TQelStepItem::SortLayersForDrawing(bool ImportMode) {
  if (FLayers.Count() <= 1) return;
  // Outside an import, layer 512 takes over the ID 766 if that one is free. The check keeps two
  // layers from sharing 766, and it has to come before the keys are made from the IDs.
  if (!ImportMode && !FLayers.GetFirstItemWithLayerID(766))
    if (TQelLayerItem* l = FLayers.GetFirstItemWithLayerID(512)) l->FLayerID.ID = 766;
  auto group = [](int32_t id) -> int64_t {
    if (id == 256 || id == 260 || id == 264 || id == 769 || id == 1025) return 1;
    if (id == 768 || id == 1024) return 3;
    if (id == 384 || id == 385) return 4;
    if (id >= 1536 && id <= 1565) return 5;
    if (id >= 1280 && id <= 1309) return 6;
    if (id == 767 || (id >= 4608 && id <= 5291)) return 7;
    if (id >= 512 && id <= 766) return 8;
    if (id == 262 || (id >= 4097 && id <= 4116)) return 15;
    return 9;
  };
  // The largest key, 15 x 2^24 + 5291, fits the 32-bit Tag.
  for (qsizetype i = 0; i < FLayers.Count(); ++i) {
    TQelLayerItem* l = FLayers.GetItem(i);
    const int32_t id = l->LayerID();
    // The group fills the high part and the ID decides within it. Layer 1280 is in group 6 and
    // gets 100664576; layer 766 is in group 8 and gets 134218494, so it comes after the copper
    // despite its lower ID.
    l->SetTag(static_cast<int32_t>(group(id) * 16777216 + id));
    if (!l->FLayerID.IsComponent()) continue;
    // The side follows from the layer's present ID and is set afresh on each sort, so components
    // whose layer has changed its ID are corrected here.
    const bool bottom = id == 4241 || (id >= 4274 && id <= 4301);
    for (qsizetype s = 0; s < l->FSets.Count(); ++s) {
      const TQelListFeature& fl = l->FSets.GetItem(s)->FFeatures;
      for (qsizetype f = 0; f < fl.Count(); ++f)
        if (auto* c = dynamic_cast<TQelFeComponent*>(fl.GetItem(f))) c->SetBot(bottom);
    }
  }
  FLayers.Sort([](const TQelObject* a, const TQelObject* b) { return a->Tag() < b->Tag(); });
  auto* panel = dynamic_cast<TQelStepContainer*>(FParent);
  if (!panel) return;
  // The boards embedded in the panel get the same renumbering as above, so that 766 means the same
  // layer in each of them. They are not sorted again here.
  for (qsizetype e = 0; e < panel->FEmbeddeds.Count(); ++e) {
    TQelListLayer& layers = panel->FEmbeddeds.GetItem(e)->FLayers;
    if (!layers.GetFirstItemWithLayerID(766))
      if (TQelLayerItem* l = layers.GetFirstItemWithLayerID(512)) l->FLayerID.ID = 766;
  }
  // Visibility is copied by position, not by looking up the ID. The count check keeps the index
  // within this step's list, and a pair whose IDs differ is passed over.
  if (panel->FEmbeddeds.Count() >= 2 && FLayers.Count() >= panel->FLayers.Count())
    for (qsizetype i = 0; i < panel->FLayers.Count(); ++i) {
      TQelLayerID& mine = FLayers.GetItem(i)->FLayerID;
      const TQelLayerID& theirs = panel->FLayers.GetItem(i)->FLayerID;
      if (mine.ID == theirs.ID) mine.Visible = theirs.Visible;
    }
}

// Trims everything to the step's box plus a margin of 0.25 mm. It works down from layers to sets
// to features and skips what lies wholly inside at each level, so the stored boxes must be
// current. The loops run backwards because they delete as they go.
void TQelStepItem::DeleteOutsideBoundBox() {
  // A parent whose Tag is -1 switches the trimming off for its steps.
  if (FParent && FParent->Tag() == -1) return;
  // A panel's layers stand for the layers of its boards, most of them empty frame layers: a
  // panel embedded in a panel keeps every one, or the outer panel would get no frame layer for
  // them and the two levels could not be flattened together.
  const bool keepLayers = dynamic_cast<const TQelStepContainer*>(this) != nullptr;
  TQelBox limit = FBoundBox;
  limit.Expand(250000);
  auto inside = [&limit](const TQelBox& b) {
    const TQelBoxCheckResult c = b.Check(limit);
    return c == crSurroundedBy || c == crIdentical;
  };
  for (qsizetype l = FLayers.Count() - 1; l >= 0; --l) {
    TQelLayerItem& layer = *FLayers.GetItem(l);
    if (inside(layer.BoundBox()) || layer.LayerID() == 4096) continue;
    for (qsizetype s = layer.FSets.Count() - 1; s >= 0; --s) {
      TQelSetItem& set = *layer.FSets.GetItem(s);
      if (inside(set.BoundBox())) continue;
      TQelListFeature& fl = set.FFeatures;
      for (qsizetype i = fl.Count() - 1; i >= 0; --i) {
        TQelFeature& f = *fl.GetItem(i);
        const TQelBoxCheckResult c = f.BoundBox.Check(limit);
        if (c == crSurroundedBy || c == crIdentical) continue;
        // Only features wholly outside are deleted. Of those that cross the limit, segments are
        // shortened below, while others stay whole.
        if (c == crSeparate) {
          fl.Delete(i);
          continue;
        }
        auto* seg = dynamic_cast<TQelFeSegment*>(&f);
        if (!seg) continue;
        // A segment is wider than its centre line, so the cut is pulled in by half its width along
        // each axis it runs on. For a horizontal segment 200000 wide and a limit ending at E =
        // 10250000, the line is cut at 10150000 and its end reaches the limit exactly. A segment
        // without a shape is cut at the limit itself.
        const int32_t half = seg->Shape() ? seg->Shape()->BoundBox.GetWidth() / 2 : 0;
        TQelBox cut = limit;
        if (seg->Location().X != seg->EndLocation().X) cut.W += half, cut.E -= half;
        if (seg->Location().Y != seg->EndLocation().Y) cut.S += half, cut.N -= half;
        seg->CutOnBoundBox(cut);
      }
      // A set goes once its last feature has gone, and the layer below likewise. The references
      // set and layer are dead after these deletions and must not be used past them.
      if (fl.IsEmpty()) layer.FSets.Delete(s);
    }
    if (layer.FSets.IsEmpty() && !keepLayers) FLayers.Delete(l);
  }
}

std::unique_ptr<TQelStepItem> TQelStepItem::reportCopy() const {
  // A panel reports on its boards' features where its instances put them: a copy is flattened
  // (flattening changes the embedded steps, so never this panel's own).
  std::unique_ptr<TQelStepItem> copy = Clone();
  auto* panel = dynamic_cast<TQelStepContainer*>(copy.get());
  if (!panel) return copy;
  // The boards' marking sets stay out; a panel without boards has nothing to report on and refuses.
  return panel->Flatten(false);
}

// Repeats the header for each feature that meets the box, for example "<1280=Dark set 0, abc>",
// followed by the feature's own lines. Set numbers count within the copy, so for a panel they
// refer to the flattened layers. Hidden layers are left out.
QString TQelStepItem::GetObjectReport(const TQelBox& box) const {
  std::unique_ptr<TQelStepItem> copy = reportCopy();
  QString out;
  for (qsizetype l = 0; l < copy->FLayers.Count(); ++l) {
    const TQelLayerItem& layer = *copy->FLayers.GetItem(l);
    if (!layer.FLayerID.Visible) continue;
    for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
      const TQelSetItem& set = *layer.FSets.GetItem(s);
      QString header = QStringLiteral("<%1=%2 set %3")
                           .arg(layer.LayerID())
                           .arg(set.FColor != 0 ? QStringLiteral("Clear") : QStringLiteral("Dark"))
                           .arg(s);
      if (!set.Name().isEmpty()) header += QStringLiteral(", ") + set.Name();
      for (qsizetype i = 0; i < set.FFeatures.Count(); ++i) {
        const TQelFeature& f = *set.FFeatures.GetItem(i);
        if (!f.IntersectsWith(box)) continue;
        out += header + QStringLiteral(">\r\n");
        for (const QString& line : f.ToString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
          out += line + QStringLiteral("\r\n");
      }
    }
  }
  return out;
}

// The answer has three forms: empty when no visible drill layer has a hole in the box, a bare
// count such as "3" when there are several, and the full padstack for exactly one hole. The full
// form starts with the drill's layer and width and adds a line for each copper, mask, 384 or 385
// layer that yields a pad.
QString TQelStepItem::GetPadstackReport(const TQelBox& box) const {
  std::unique_ptr<TQelStepItem> copy = reportCopy();
  QStringList lines;
  TQelPoint at;
  int32_t drillWidth = 0;
  for (qsizetype l = 0; l < copy->FLayers.Count(); ++l) {
    const TQelLayerItem& layer = *copy->FLayers.GetItem(l);
    if (!layer.FLayerID.Visible || !layer.FLayerID.IsDrill()) continue;
    TQelLayerItem selection(0);
    layer.SelectFeatures(box, selection, -1, {CTQelFeHoleItem});
    for (qsizetype s = 0; s < selection.FSets.Count(); ++s) {
      const TQelListFeature& fl = selection.FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fl.Count(); ++i) {
        const TQelFeature& hole = *fl.GetItem(i);
        // Each hole overwrites these two values. They are used further down only when a single
        // line was collected, and then they belong to that one hole.
        drillWidth = hole.Shape() ? hole.Shape()->BoundBox.GetWidth() : 0;
        at = hole.Location();
        lines << QStringLiteral("%1=%2").arg(layer.LayerID()).arg(drillWidth);
      }
    }
  }
  if (lines.isEmpty()) return QString();
  if (lines.size() > 1) return QString::number(lines.size());
  for (qsizetype l = 0; l < copy->FLayers.Count(); ++l) {
    TQelLayerItem& layer = *copy->FLayers.GetItem(l);
    const TQelLayerID& id = layer.FLayerID;
    if (!id.IsCopper() && !id.IsMask() && id.ID != 384 && id.ID != 385) continue;
    for (qsizetype s = 0; s < layer.FSets.Count(); ++s)
      layer.FSets.GetItem(s)->FFeatures.SortByXCoordinate();
    QString style;
    const int32_t w = layer.MaxPadWidthAtPoint(at, style, drillWidth);
    // A width of QelMaxInt means no result for that layer, so it gets no line.
    if (w != QelMaxInt) lines << QStringLiteral("%1=%2,%3").arg(id.ID).arg(style).arg(w);
  }
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString TQelStepItem::GetComponentReport(const TQelBox& box) const {
  std::unique_ptr<TQelStepItem> copy = reportCopy();
  const TQelPoint centre = box.GetCenter();
  bool found = false;
  int64_t bestDist = 0;
  QString result;
  for (qsizetype l = 0; l < copy->FLayers.Count(); ++l) {
    const TQelLayerItem& layer = *copy->FLayers.GetItem(l);
    if (!layer.FLayerID.Visible || !layer.FLayerID.IsComponent()) continue;
    TQelLayerItem selection(0);
    layer.SelectFeatures(box, selection, -1, {});
    for (qsizetype s = 0; s < selection.FSets.Count(); ++s) {
      const TQelListFeature& fl = selection.FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fl.Count(); ++i) {
        auto* c = dynamic_cast<const TQelFeComponent*>(fl.GetItem(i));
        if (!c) continue;
        const int64_t d = Round(c->Location().DistanceBetween(centre));
        // The found flag lets the first component in, since the starting distance of 0 would
        // otherwise beat it. Of components equally far from the centre, the first one met is kept.
        if (!found || d < bestDist) {
          found = true;
          bestDist = d;
          result = c->Extended();  // the selection layer dies with this scope
        }
      }
    }
  }
  return result;
}

// Returns the new index when the layer was appended, -2 when it replaced the one with the same ID,
// and -1 when it was refused. IDs of 0 or less are appended without a check, so several such
// layers can stand side by side.
int TQelStepItem::AddLayerItem(std::unique_ptr<TQelLayerItem> ALayerItem, const QString& AName) {
  if (!AName.isEmpty()) ALayerItem->SetName(AName);
  const int32_t id = ALayerItem->LayerID();
  const qsizetype existing = id > 0 ? FLayers.GetIndexOfFirstItemWithLayerID(id) : -1;
  if (existing >= 0) {
    const QString& name = ALayerItem->Name();
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    // The part of the new name before the first dash decides. "top-2" gives "top", which matches
    // an existing "Top copper". A name without a dash gives an empty prefix, which matches only an
    // unnamed layer. Each layer of the step is tried, not just the one with the same ID.
    const QString prefix = dash >= 0 ? name.left(dash) : QString();
    bool match = false;
    for (qsizetype i = 0; i < FLayers.Count() && !match; ++i) {
      const QString& n = FLayers.GetItem(i)->Name();
      match =
          prefix.isEmpty() ? n.isEmpty() : (n == prefix || n.contains(prefix, Qt::CaseInsensitive));
    }
    if (!match) return -1;  // the new layer is freed on return
    FLayers.Delete(existing);
    // The replacement goes to the end of the list, not into the old place, so indexes above the
    // old one shift down and the drawing order may need another sort.
    FLayers.Add(std::move(ALayerItem));
    return -2;
  }
  FLayers.Add(std::move(ALayerItem));
  return static_cast<int>(FLayers.Count() - 1);
}

// This method, AddSetItem and AddShape work on the last layer, so a layer has to be added first
// and filled before the next one is added. Without any layer they throw.
qsizetype TQelStepItem::AddFeature(std::unique_ptr<TQelFeature> AFeature) {
  if (FLayers.IsEmpty()) throw EAssertionFailed();
  return LastLayer()->AddFeature(std::move(AFeature));
}

qsizetype TQelStepItem::AddSetItem(int32_t Color) {
  if (FLayers.IsEmpty()) throw EAssertionFailed();
  return LastLayer()->AddSetItem(Color);
}

qsizetype TQelStepItem::AddShape(std::unique_ptr<TQelShape> AShape) {
  if (FLayers.IsEmpty()) throw EAssertionFailed();
  return LastLayer()->AddShape(std::move(AShape));
}

std::unique_ptr<TQelLayerItem> TQelStepItem::SelectFeatures(const TQelBox& ASelectionBox,
                                                            int32_t ASourceLayerID,
                                                            int32_t Chains,
                                                            const TQelClassIDs& ObjectTypes) const {
  // The result is never null: a selection that misses the step's box gives an empty layer with the
  // ID 0. The caller owns it.
  auto result = std::make_unique<TQelLayerItem>(0);
  if (ASelectionBox.InterSectsWith(FBoundBox))
    FLayers.SelectFeatures(ASelectionBox, ASourceLayerID, *result, Chains, ObjectTypes);
  return result;
}

void TQelStepItem::cloneInto(TQelStepItem& c) const {
  c.SetTag(Tag());
  c.SetName(Name());
  c.SetBoundBox(FBoundBox);  // before the layers: a panel's setter then redraws nothing
  c.FKeepOutBox = FKeepOutBox;
  c.FRouteBox = FRouteBox;
  c.FOnThreadTerminate = FOnThreadTerminate;
  // Copied before the load stage is set, so the callback can already fire for the copy, with the
  // copy as its sender.
  c.FOnLoadStageChange = FOnLoadStageChange;
  c.SetLoadStage(FLoadStage);
  // Has to follow SetLoadStage, which clears the info text when the stage changes.
  c.SetLoadStageInfo(FLoadStageInfo);
  for (qsizetype i = 0; i < FLayers.Count(); ++i) {
    const TQelLayerItem& l = *FLayers.GetItem(i);
    c.AddLayerItem(l.Clone(0, 0, 0, false), l.Name());
  }
  c.FProfileKeepOut = std::move(*FProfileKeepOut.Clone(TQelPoint(0, 0), 0, false));
  c.FProfileRoute = std::move(*FProfileRoute.Clone(TQelPoint(0, 0), 0, false));
  c.FProfile = std::move(*FProfile.Clone(TQelPoint(0, 0), 0, false));
}

// The copy points to the same parent, but the parent does not hold it: the caller owns it and must
// not let it outlive that parent.
std::unique_ptr<TQelStepItem> TQelStepItem::Clone() const {
  auto c = std::make_unique<TQelStepItem>(FParent);
  cloneInto(*c);
  return c;
}

// ---------------------------------------------------------------------------------------------
// TQelBoard

TQelBoard::TQelBoard(bool AssignStep) {
  // Without a step, AddLayerItem and CalculateGlobalBoundingBox throw until SetStep supplies one.
  if (AssignStep) FStep = std::make_unique<TQelStepItem>(this);
}

TQelBoard::~TQelBoard() = default;

// The caller gets the old step back and owns it from then on; its parent link still points to this
// board. A null step is accepted and leaves the board's box as it was.
std::unique_ptr<TQelStepItem> TQelBoard::SetStep(std::unique_ptr<TQelStepItem> AStep) {
  std::unique_ptr<TQelStepItem> old = std::move(FStep);
  FStep = std::move(AStep);
  if (FStep) {
    FStep->SetParent(this);
    FBoundBox = FStep->BoundBox();
  }
  return old;
}

TQelBox TQelBoard::CalculateBoundingBox(bool IncludeShapeSizes) {
  TQelCollection::CalculateBoundingBox(IncludeShapeSizes);
  // While measuring, the step writes its route box into this board. The assignment then overrides
  // that with the returned box, so after this call the board holds the edge and not the route.
  if (FStep) FBoundBox = FStep->CalculateBoundingBox(IncludeShapeSizes);
  return FBoundBox;
}

TQelBox TQelBoard::CalculateGlobalBoundingBox() {
  if (!FStep) throw EAssertionFailed();
  FBoundBox.Clear();
  if (auto* panel = dynamic_cast<TQelStepContainer*>(FStep.get())) {
    // Everything placed on a panel: a panel just read from a stream keeps its own box as stored
    // but has none for its boards yet, and drawing them or placing anything relative to the
    // panel reads those. The panel's own boxes stay as they are; its layers are measured as
    // plain layers besides.
    TQelBox all = panel->BoundBox();
    // The boards come before their instances, since an instance's box depends on the board it
    // places.
    for (qsizetype e = 0; e < panel->FEmbeddeds.Count(); ++e) panel->FEmbeddeds.GetItem(e)->CalculateBoundingBox(true);
    for (qsizetype i = 0; i < panel->FInstances.Count(); ++i) {
      TQelInstanceItem& inst = *panel->FInstances.GetItem(i);
      inst.CalculateBoundingBox(true);
      all.Union(panel->BoundBox().ZeroExtent() ? inst.BoundBox() : inst.AbsoluteBoundBox());
    }
    for (qsizetype i = 0; i < panel->FLayers.Count(); ++i) {
      TQelLayerItem& l = *panel->FLayers.GetItem(i);
      const int32_t id = l.LayerID();
      if (id <= 0) continue;
      l.FLayerID.ID = 0;
      all.Union(l.CalculateBoundingBox(true));
      l.FLayerID.ID = id;
    }
    FBoundBox = all;
    return FBoundBox;
  }
  // A plain step, unlike a panel, does get its own bound and route boxes replaced here.
  FBoundBox = FStep->CalculateGlobalBoundingBox();
  return FBoundBox;
}

int TQelBoard::AddLayerItem(std::unique_ptr<TQelLayerItem> ALayerItem, const QString& AName) {
  if (!FStep) throw EAssertionFailed();
  return FStep->AddLayerItem(std::move(ALayerItem), AName);
}

void TQelStepItem::SetBoundBox(const TQelBox& ABox) {
  FBoundBox = ABox;
  // The qualified call runs the base setter directly, past any override in the board, and just
  // stores the box so that board and step agree.
  if (auto* board = dynamic_cast<TQelBoard*>(FParent)) board->TQelCollection::SetBoundBox(ABox);
}

// For streams of version 1 or lower, moves layers 774 and 1030 to 775 and 1031. Whether to do so
// is judged by the top step's layers alone, but the change then goes down through all nested
// panels and boards.
void TQelBoard::FixVersionIssues(int32_t Ver) {
  if (Ver > 1 || !FStep) return;
  std::function<void(TQelStepItem&, bool&, bool&)> scan = [&](TQelStepItem& s, bool& tape,
                                                              bool& paste) {
    for (qsizetype i = 0; i < s.FLayers.Count(); ++i) {
      const int32_t id = s.FLayers.GetItem(i)->LayerID();
      tape = tape || id == 774 || id == 1030;
      paste = paste || id == 775 || id == 1031;
    }
  };
  bool tape = false;
  bool paste = false;
  scan(*FStep, tape, paste);
  // If 775 or 1031 is already in use the IDs are right as they stand, and renaming could put two
  // layers of one step on the same ID.
  if (!tape || paste) return;
  std::function<void(TQelStepItem&)> rename = [&](TQelStepItem& s) {
    for (qsizetype i = 0; i < s.FLayers.Count(); ++i) {
      TQelLayerID& id = s.FLayers.GetItem(i)->FLayerID;
      if (id.ID == 774) id.ID = 775;
      if (id.ID == 1030) id.ID = 1031;
    }
    if (auto* panel = dynamic_cast<TQelStepContainer*>(&s))
      for (qsizetype i = 0; i < panel->FEmbeddeds.Count(); ++i)
        rename(*panel->FEmbeddeds.GetItem(i));
  };
  rename(*FStep);
}
