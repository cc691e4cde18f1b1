// Collections, sets, layers and the layer and step lists.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "geometry/QelObjectVisitor.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/SafeFileName.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <unordered_set>

namespace {

// These IDs get special treatment twice: CalculateBoundingBox tries to leave the rout markers out
// of the layer's box, and Flip turns the direction labels.
bool isContourLayer(int32_t id) {
  return id == 256 || id == 260 || id == 264;
}

// The range includes 50 to 57, the direction labels that flipRoutLabels exchanges, so turning a
// label does not change whether it counts as a marker.
bool isRoutMarkerTag(int32_t tag) {
  return (tag >= 40 && tag <= 89) || tag == 95;
}

// TQelLayerItem::CalculateBoundingBox lends a set its layer's file suffix as a name to trigger
// this test. That works only while the suffix is one of these three strings.
bool isContourSetName(const QString& n) {
  return n == QLatin1String("---.gbr") || n == QLatin1String("-xb.gbr") ||
         n == QLatin1String("-xc.gbr");
}

// A layer's box is a cache its owner calculates; one never calculated (still cleared) says
// nothing about where the features are, so it must not turn a selection away.
bool boxMayHoldSelection(const TQelBox& cached, const TQelBox& selection) {
  return cached == TQelBox::Cleared() || selection.InterSectsWith(cached);
}

// The file's own name of a layer named after a path ("/tmp/job/top.gtl", "gerber\\top.gtl").
QString fileNameOf(const QString& AName) {
  // When SafeFileName leaves nothing, the name is returned as it came, so a named layer does not
  // end up with an empty label.
  const QString base = SafeFileName(AName);
  return base.isEmpty() ? AName : base;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQelCollection

TQelCollection::TQelCollection() : FBoundBox(TQelBox::Cleared()) {}

TQelCollection::TQelCollection(const TQelCollection& ASource)
    : TQelObject(ASource), FBoundBox(ASource.FBoundBox) {}

// The base version only empties the box. The overrides call it first, so that extents of features
// since removed do not survive a recalculation.
TQelBox TQelCollection::CalculateBoundingBox(bool) {
  FBoundBox.Clear();
  return FBoundBox;
}

// Uses the ID when the collection has no name, replaces control characters and those not allowed
// in file names by an underscore, and then makes sure that there is an extension.
QString TQelCollection::GetFileNameForExportToGerber() const {
  QString s = Name().isEmpty() ? QString::number(ID()) : Name();
  for (QChar& c : s) {
    const ushort u = c.unicode();
    if (u < 32 || QStringLiteral("\"*/:<>?\\|").contains(c)) c = QLatin1Char('_');
  }
  const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
  // A dot counts as the start of an extension only if something follows it. "top.gtl" is returned
  // unchanged, while "top." on a layer that is not pick and place becomes "top..gbr".
  if (dot >= 0 && dot < s.size() - 1) return s;
  if (auto* layer = dynamic_cast<const TQelLayerItem*>(this))
    return s + (layer->FLayerID.IsPnP() ? QStringLiteral(".xyr") : QStringLiteral(".gbr"));
  return s + QStringLiteral(".zip");
}

// The limits hold in either orientation, but one side must stay within 500000000. A box of
// 550000000 by 550000000 fails both tests, though neither side exceeds 600000000.
bool TQelCollection::SizeValidForProduction() const {
  const int64_t w = FBoundBox.GetWidth();
  const int64_t h = FBoundBox.GetHeight();
  return (w <= 500000000 && h <= 600000000) || (w <= 600000000 && h <= 500000000);
}

// ---------------------------------------------------------------------------------------------
// TQelSetItem

TQelSetItem::TQelSetItem(int32_t AColor, const QString& AName) : FColor(AColor) {
  SetName(AName);
}

void TQelSetItem::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelSetItem(*this);
}

// With IncludeShapeSizes the box covers the stored boxes of the features, which must be up to date
// as they are not recalculated here. Without it, only locations, valid slot paths and segment end
// points count.
TQelBox TQelSetItem::CalculateBoundingBox(bool IncludeShapeSizes) {
  TQelCollection::CalculateBoundingBox(IncludeShapeSizes);
  const bool contour = isContourSetName(Name());
  for (qsizetype i = 0; i < FFeatures.Count(); ++i) {
    const TQelFeature& f = *FFeatures.GetItem(i);
    // Markers are annotation and would make the contour look larger than it is. A set under any
    // other name keeps them in its box.
    if (contour && f.Shape() && isRoutMarkerTag(f.Shape()->Tag())) continue;
    if (IncludeShapeSizes) {
      FBoundBox.Union(f.BoundBox);
      continue;
    }
    // Location covers only one point of a feature. Slots and segments extend beyond it, hence the
    // additions below.
    FBoundBox.Union(f.Location());
    if (auto* slot = dynamic_cast<const TQelFeSlotItem*>(&f)) {
      if (slot->IsValidSlot()) FBoundBox.Union(slot->Segments().BoundBox());
    } else if (auto* seg = dynamic_cast<const TQelFeSegment*>(&f))
      FBoundBox.Union(seg->EndLocation());
  }
  return FBoundBox;
}

qsizetype TQelSetItem::AddFeature(std::unique_ptr<TQelFeature> AFeature) {
  FFeatures.Add(std::move(AFeature));
  return FFeatures.Count() - 1;
}

void TQelSetItem::InsertFeature(qsizetype Index, std::unique_ptr<TQelFeature> AFeature) {
  FFeatures.Insert(Index, std::move(AFeature));
}

void TQelSetItem::ReplaceFeature(std::unique_ptr<TQelFeature> AFeature, qsizetype AIndex) {
  FFeatures.Replace(std::move(AFeature), AIndex);
}

TQelFeature* TQelSetItem::LastFeature() const {
  return FFeatures.IsEmpty() ? nullptr : FFeatures.Last();
}

// Switches between 0 and QelClearColor. A set with any other colour stays as it is.
void TQelSetItem::ToggleDarkClear() {
  if (FColor == 0)
    FColor = QelClearColor;
  else if (FColor == QelClearColor)
    FColor = 0;
}

// A set whose colour is not 0 reports itself as separate from any feature, without looking at the
// geometry.
bool TQelSetItem::IsSeperateFrom(const TQelFeature* AFeature) const {
  if (FColor != 0) return true;
  return FFeatures.IsSeperateFrom(AFeature);
}

TQelPoint TQelSetItem::ClosestPointTo(TQelPoint APoint,
                                      int64_t& SqrDist,
                                      TQelFeature*& ClosestFeature,
                                      const TQelClassIDs& ObjectTypes) const {
  ClosestFeature = nullptr;
  return FFeatures.ClosestPointTo(APoint, SqrDist, ClosestFeature, ObjectTypes);
}

void TQelSetItem::MoveToSetBySelection(const TQelBox& ASelectionBox,
                                       TQelSetItem& ADestSet,
                                       bool KeepSource) {
  FFeatures.MoveToListFeatureBySelection(ASelectionBox, ADestSet.FFeatures, KeepSource);
}

void TQelSetItem::CopySet(TQelSetItem& ADestSet,
                          TQelListShape& ShapeList,
                          int32_t AOffsetX,
                          int32_t AOffsetY,
                          float ARotation,
                          bool Mirrored,
                          int32_t ASelectionW,
                          int32_t AselectionS,
                          int32_t AselectionE,
                          int32_t AselectionN,
                          const TQelBoxCheckResults& SelectCriteria,
                          bool IncludeSameShapes) const {
  // Only a nameless destination takes over the name. When several sets are copied into one, as
  // MoveToLayerBySelection does with KeepSource, a name set by an earlier copy stays.
  if (ADestSet.Name().isEmpty()) ADestSet.SetName(Name());
  FFeatures.CopyListFeature(ADestSet.FFeatures, ShapeList, AOffsetX, AOffsetY, ARotation, Mirrored,
                            ASelectionW, AselectionS, AselectionE, AselectionN, SelectCriteria,
                            IncludeSameShapes);
}

// ---------------------------------------------------------------------------------------------
// TQelLayerItem

TQelLayerItem::TQelLayerItem(TQelLayerID ALayerID) : FLayerID(ALayerID) {}
TQelLayerItem::TQelLayerItem(int32_t ALayerID) : FLayerID(ALayerID) {}

void TQelLayerItem::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelLayerItem(*this);
}

// Recalculates the sets as well, so their own stored boxes are refreshed along with the layer's.
// On contour layers each set is measured under a borrowed name.
TQelBox TQelLayerItem::CalculateBoundingBox(bool IncludeShapeSizes) {
  TQelCollection::CalculateBoundingBox(IncludeShapeSizes);
  const bool contour = isContourLayer(FLayerID.ID);
  const QString suffix = contour ? FLayerID.FileSuffix(false) : QString();
  for (qsizetype i = 0; i < FSets.Count(); ++i) {
    TQelSetItem& set = *FSets.GetItem(i);
    if (!contour) {
      FBoundBox.Union(set.CalculateBoundingBox(IncludeShapeSizes));
      continue;
    }
    const QString own = set.Name();
    // The borrowed name makes the set skip its rout markers. The set's own name has to be put back
    // before anything else looks at it.
    set.SetName(suffix);
    FBoundBox.Union(set.CalculateBoundingBox(IncludeShapeSizes));
    set.SetName(own);
    // If the layer's box still has no extent, the set is measured again under its own name. A
    // layer that holds nothing but markers thus still gets a usable box.
    if (FBoundBox.ZeroExtent()) FBoundBox.Union(set.CalculateBoundingBox(IncludeShapeSizes));
  }
  return FBoundBox;
}

// Both lists are emptied together because features point to the shapes in FShapes. FBoundBox is
// not touched and needs CalculateBoundingBox afterwards.
void TQelLayerItem::Clear() {
  FShapes.Clear();
  FSets.Clear();
}

// Appends to the last set, but opens a new dark one if there is none or if the last is named
// "BV/UL", which keeps foreign features out of that set. The returned index counts within the set,
// not across the layer.
qsizetype TQelLayerItem::AddFeature(std::unique_ptr<TQelFeature> AFeature) {
  if (FSets.IsEmpty() || FSets.Last()->Name() == QLatin1String("BV/UL"))
    FSets.Add(std::make_unique<TQelSetItem>(0, QString()));
  return FSets.Last()->AddFeature(std::move(AFeature));
}

// Index is a position in the last set. Unlike AddFeature, this also inserts into a set named
// "BV/UL".
void TQelLayerItem::InsertFeature(qsizetype Index, std::unique_ptr<TQelFeature> AFeature) {
  if (FSets.IsEmpty()) FSets.Add(std::make_unique<TQelSetItem>(0, QString()));
  FSets.Last()->InsertFeature(Index, std::move(AFeature));
}

qsizetype TQelLayerItem::AddSetItem(int32_t Color) {
  FSets.Add(std::make_unique<TQelSetItem>(Color, QString()));
  return FSets.Count() - 1;
}

TQelSetItem* TQelLayerItem::GetOrCreateSet(const QString& AName) {
  for (qsizetype i = 0; i < FSets.Count(); ++i)
    if (FSets.GetItem(i)->Name() == AName) return FSets.GetItem(i);
  auto set = std::make_unique<TQelSetItem>(0, AName);
  // On a route layer the new set goes to the front, so the last set, where the direction labels
  // sit, remains last. All set indexes move up by one in that case.
  if (FLayerID.LayerStyle() == lyRoute) return FSets.Insert(0, std::move(set));
  return FSets.Add(std::move(set));
}

TQelFeature* TQelLayerItem::LastFeature() const {
  return FSets.IsEmpty() ? nullptr : FSets.Last()->LastFeature();
}

bool TQelLayerItem::HasNoFeatures() const {
  return FSets.FeatureCount() == 0;
}

int TQelLayerItem::DeleteFeaturesByName(const QString& AName) {
  int n = 0;
  for (qsizetype i = 0; i < FSets.Count(); ++i) n += FSets.GetItem(i)->DeleteByName(AName);
  return n;
}

// Everything ends up in the first set with colour 0, so the colours of the other sets are lost.
// Nothing happens on a layer without sets.
void TQelLayerItem::MergeAllSets() {
  if (FSets.IsEmpty()) return;
  TQelSetItem& first = *FSets.First();
  first.FColor = 0;
  for (qsizetype s = FSets.Count() - 1; s >= 1; --s) {
    TQelSetItem& set = *FSets.GetItem(s);
    // Features are taken from the end, which reverses their order: with sets (x), (a, b) and (c,
    // d) the result is x, d, c, b, a. They must be out of the set before Delete destroys it.
    while (!set.FFeatures.IsEmpty())
      first.FFeatures.Add(set.FFeatures.ExtractAt(set.FeatureCount() - 1));
    FSets.Delete(s);
  }
}

int32_t TQelLayerItem::MaxPadWidthAtPoint(TQelPoint APoint, QString& AStyle, int32_t ADrill) const {
  return FSets.MaxPadWidthAtPoint(APoint, AStyle, ADrill, FLayerID.IsCopperNeg());
}

int32_t TQelLayerItem::MinPadWidthAtPoint(TQelPoint APoint, QString& AStyle, int32_t ADrill) const {
  return FSets.MinPadWidthAtPoint(APoint, AStyle, ADrill, FLayerID.IsCopperNeg());
}

// Adds up the boxes of the single features, so overlapping parts count more than once. The sum is
// not the covered area, nor the area of the layer's own box.
int64_t TQelLayerItem::BoundBoxArea() const {
  int64_t sum = 0;
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    const TQelListFeature& fl = FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fl.Count(); ++i)
      sum = checkedAdd(sum, fl.GetItem(i)->BoundBox.GetArea());
  }
  return sum;
}

int32_t TQelLayerItem::GetLargestFeatureDimension() const {
  int32_t best = 0;
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    const TQelListFeature& fl = FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fl.Count(); ++i)
      best =
          std::max({best, fl.GetItem(i)->BoundBox.GetWidth(), fl.GetItem(i)->BoundBox.GetHeight()});
  }
  return best;
}

qsizetype TQelLayerItem::AddShape(std::unique_ptr<TQelShape> AShape) {
  FShapes.Add(std::move(AShape));
  return FShapes.Count() - 1;
}

// Returns the first match by SameProperties, or -1. CopyFeaturesByShapeTag uses it to avoid adding
// an aperture the destination already has.
qsizetype TQelLayerItem::IdenticalShapeIndex(const TQelShape& sh) const {
  for (qsizetype i = 0; i < FShapes.Count(); ++i)
    if (FShapes.GetItem(i)->SameProperties(sh)) return i;
  return -1;
}

void TQelLayerItem::Mirror(int32_t AOrigin, bool AXMirror) {
  FShapes.Mirror(AXMirror);
  FSets.Mirror(AOrigin, AXMirror);
}

// Shapes come before sets here for the same reason as in Flip.
void TQelLayerItem::Rotate90(bool CCW) {
  FShapes.Rotate90(CCW);
  FSets.Rotate90(CCW);
}

// Mirrors the content and, unless MirrorOnly is set, also moves the layer to its counterpart in a
// stack of ALayCount copper layers. The return value is the ID the layer has afterwards.
int32_t TQelLayerItem::Flip(int32_t ALayCount, int32_t AOrigin, bool MirrorOnly, bool AXMirror) {
  // The apertures first, as in Mirror: the features measure themselves by their turned boxes.
  FShapes.Mirror(AXMirror);
  FSets.Flip(AOrigin, AXMirror);
  if (MirrorOnly) return FLayerID.ID;
  QString name = Name();
  const QString oldSuffix = FLayerID.FileSuffix(false);
  if (!oldSuffix.isEmpty()) {
    // Only the first occurrence of the old suffix is cut out, and the new one is appended at the
    // end. With suffixes "-x" and "-y", "job-x" becomes "job-y". The old suffix has to be fetched
    // before FLayerID.Flip changes the ID.
    const qsizetype at = name.indexOf(oldSuffix);
    if (at >= 0) name.remove(at, oldSuffix.size());
  }
  FLayerID.Flip(ALayCount, false);
  SetName(name + FLayerID.FileSuffix(false));
  // Tests the ID after the flip. The check for sets is needed because flipRoutLabels goes straight
  // to the last one.
  if (isContourLayer(FLayerID.ID) && !FSets.IsEmpty()) flipRoutLabels(AXMirror);
  return FLayerID.ID;
}

// The direction labels of a rout sit in the last set of a contour layer, their shapes tagged 50
// to 57 by the direction they point; mirroring exchanges the directions and moves each label so
// that it stays beside the mirrored rout.
void TQelLayerItem::flipRoutLabels(bool AXMirror) {
  constexpr int32_t Cell = 1748300;
  const int32_t w13 = checkedMul(13, TQelShFont::GetCellWidth(Cell));
  // clang-format off
  static constexpr int32_t xSwap[8] = {52, 57, 50, 55, 56, 53, 54, 51};  // 50..57 -> new tag
  // Both tables are indexed by tag minus 50 and undo themselves when applied twice: xSwap pairs 50
  // with 52 and 51 with 57, ySwap pairs 50 with 56 and 51 with 53. Odd tags stay odd and even ones
  // even, which the shift below depends on.
  static constexpr int32_t ySwap[8] = {56, 53, 54, 51, 52, 57, 50, 55};
  // clang-format on
  const TQelListFeature& fl = FSets.Last()->FFeatures;
  // Labels of one direction share their aperture: its tag turns once, however many use it.
  std::unordered_set<const TQelShape*> turned;
  for (qsizetype i = 0; i < fl.Count(); ++i) {
    TQelFeature* f = fl.GetItem(i);
    TQelShape* s = f->Shape();
    if (!s) continue;
    // A shape that was turned already skips the range test and the exchange, but its label must
    // still be moved. Without this record, two labels sharing tag 50 would turn it to 52 and back
    // to 50.
    if (!turned.count(s)) {
      if (s->Tag() < 50 || s->Tag() > 57) continue;
      s->SetTag((AXMirror ? xSwap : ySwap)[s->Tag() - 50]);
      turned.insert(s);
    }
    const int32_t t = s->Tag();
    // Even and odd directions need different shifts: mirrored in X, an even label moves by 13 cell
    // widths and an odd one by one Cell; mirrored in Y it is the other way round.
    const bool even = t % 2 == 0;
    const TQelPoint shift = AXMirror ? (even ? TQelPoint(-w13, 0) : TQelPoint(-Cell, 0))
                                     : (even ? TQelPoint(0, -Cell) : TQelPoint(0, -w13));
    const TQelBox box = f->BoundBox;
    TQelPoint loc = f->Location();
    loc.AddPoint(shift);
    f->SetLocation(loc);
    f->BoundBox = box;  // the label's box is left where it was
  }
}

// Builds the wanted shape, then returns an equal one from the layer if there is one and drops the
// new. The layer owns the result either way, and it may be shared, so a caller that changes it
// changes other features too.
TQelShape* TQelLayerItem::GetFrameShape(
    TQelClassID ClassType, int32_t ADiameter, TQelShapeEnum AStyle, int32_t AHeight, bool Plated) {
  std::unique_ptr<TQelShape> S;
  switch (ClassType) {
    case CTQelShBasic:
      if (AStyle == ShDiamond)
        S = std::make_unique<TQelShBasic>(ADiameter, ShSquare, 45.0f);
      else if (AStyle == ShOctagon)
        S = std::make_unique<TQelShBasic>(ADiameter, ShOctagon, 22.5f);
      else
        S = std::make_unique<TQelShBasic>(ADiameter, AStyle, 0.0f);
      break;
    case CTQelShRect:
      // An upright oval is stored as a lying one turned by 90 degrees: 2 by 5 becomes 5 by 2 at
      // 90. A diamond is likewise kept as a square turned by 45.
      if (AStyle == ShOval && ADiameter < AHeight)
        S = std::make_unique<TQelShRect>(AHeight, ADiameter, AStyle, 90.0f);
      else
        S = std::make_unique<TQelShRect>(ADiameter, AHeight, AStyle, 0.0f);
      break;
    case CTQelShDrillTool:
      S = std::make_unique<TQelShDrillTool>(ADiameter, Plated);
      break;
    case CTQelShFont:
      S = std::make_unique<TQelShFont>(ADiameter, FSNormal);
      break;
    default:
      throw EAssertionFailed();
  }
  // A font keeps the empty box it is made with: texts measure themselves by their cells, and a
  // cleared box would overflow the first text's box.
  if (ClassType != CTQelShFont) S->CalculateBoundingBox();
  S->SetName(QStringLiteral("FRAMEOBJECT"));
  for (qsizetype i = 0; i < FShapes.Count(); ++i) {
    TQelShape* t = FShapes.GetItem(i);
    // Shapes with these two names are not shared with frame objects, even when their properties
    // are equal.
    if (t->Name() == QLatin1String("SldMskRemovalTabs") ||
        t->Name() == QLatin1String("SldMskRemovalTabHoles"))
      continue;
    if (S->SameProperties(*t)) return t;
  }
  return FShapes.Add(std::move(S));
}

namespace {

// The copies' Tag held their source's ID and their Name the source's tag while features were
// matched to them; the shapes the destination had before keep theirs.
void restoreCopiedShapeTags(TQelLayerItem& ADestLayer, qsizetype AFirstNew) {
  // AFirstNew is the shape count taken before copyShapeTableTo ran. With 3 shapes before and 2
  // copied, items 3 and 4 are switched. Running this twice over the same shapes would undo it.
  for (qsizetype i = AFirstNew; i < ADestLayer.FShapes.Count(); ++i)
    ADestLayer.FShapes.GetItem(i)->SwitchNameAndTag();
}

}  // namespace

void TQelLayerItem::copyShapeTableTo(TQelLayerItem& ADestLayer) const {
  FShapes.CopyListShapeTo(ADestLayer.FShapes, 0, false, false);
}

// The caller owns the clone. It gets the layer ID and a freshly calculated box, but neither this
// method nor CopyLayerTo passes on the layer's name.
std::unique_ptr<TQelLayerItem> TQelLayerItem::Clone(int32_t AOffsetX,
                                                    int32_t AOffsetY,
                                                    float ARotation,
                                                    bool Mirrored) const {
  auto c = std::make_unique<TQelLayerItem>(FLayerID);
  CopyLayerTo(*c, true, AOffsetX, AOffsetY, ARotation, Mirrored, 0, 0, 0, 0);
  c->CalculateBoundingBox(true);
  if (FLayerID.ID == 260) c->PolygonSort(20000, true);
  return c;
}

// With CopyShapes false, the destination must already hold shapes that the features can be matched
// to, since none are added from this layer's table and no tags are restored.
void TQelLayerItem::CopyLayerTo(TQelLayerItem& ADestLayer,
                                bool CopyShapes,
                                int32_t AOffsetX,
                                int32_t AOffsetY,
                                float ARotation,
                                bool Mirrored,
                                int32_t ASelectionW,
                                int32_t AselectionS,
                                int32_t AselectionE,
                                int32_t AselectionN) const {
  // The shapes must arrive first, because the copied features look up their apertures among them
  // by tag.
  if (CopyShapes) copyShapeTableTo(ADestLayer);
  FSets.CopyListSet(ADestLayer.FSets, ADestLayer.FShapes, AOffsetX, AOffsetY, ARotation, Mirrored,
                    ASelectionW, AselectionS, AselectionE, AselectionN);
  if (!CopyShapes) return;
  for (qsizetype i = 0; i < ADestLayer.FShapes.Count(); ++i) {
    TQelShape* d = ADestLayer.FShapes.GetItem(i);
    // At this point a copied shape's Tag still holds the ID of its source. A source with ID 17 and
    // tag 50 gives a copy that arrives with 17 and leaves with 50; if the source's tag is 0, the
    // copy keeps 17.
    const TQelShape* src = FShapes.GetItemByID(d->Tag());
    if (src && src->Tag() != 0) d->SetTag(src->Tag());
  }
}

qsizetype TQelLayerItem::CopySetTo(qsizetype ASourceSet,
                                   TQelLayerItem& ADestLayer,
                                   bool CopyShapes,
                                   qsizetype ADestSet) const {
  // An invalid source index copies nothing and hands ADestSet back as it came. An invalid
  // destination index opens a new set in the source's colour, whereas an existing destination set
  // keeps its own.
  if (ASourceSet < 0 || ASourceSet >= FSets.Count()) return ADestSet;
  const TQelSetItem& src = *FSets.GetItem(ASourceSet);
  if (ADestSet < 0 || ADestSet >= ADestLayer.FSets.Count())
    ADestSet = ADestLayer.AddSetItem(src.FColor);
  const qsizetype firstNew = ADestLayer.FShapes.Count();
  if (CopyShapes) copyShapeTableTo(ADestLayer);
  src.CopySet(*ADestLayer.FSets.GetItem(ADestSet), ADestLayer.FShapes, 0, 0, 0, false, 0, 0, 0, 0,
              {crSurrounds}, false);
  if (CopyShapes) restoreCopiedShapeTags(ADestLayer, firstNew);
  return ADestSet;
}

// Copies go into the last set of the destination whichever set they came from, so set colours are
// not carried over. ADestLayer has to be another layer: features added to the set being scanned
// would be found again.
int TQelLayerItem::CopyFeaturesByShapeTag(int32_t ATag, TQelLayerItem& ADestLayer) const {
  int n = 0;
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    const TQelListFeature& fl = FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fl.Count(); ++i) {
      const TQelFeature& f = *fl.GetItem(i);
      if (!f.Shape() || f.Shape()->Tag() != ATag) continue;
      std::unique_ptr<TQelFeature> c = f.Clone(TQelPoint(0, 0), 0, false);
      // An equal shape in the destination is reused and receives ATag, which also affects features
      // there that already use it.
      const qsizetype same = ADestLayer.IdenticalShapeIndex(*f.Shape());
      TQelShape* shape = same >= 0 ? ADestLayer.FShapes.GetItem(same)
                                   : ADestLayer.FShapes.Add(f.Shape()->Clone(0, false));
      shape->SetTag(ATag);
      // The copy must point to the destination's shape, since the source's shape goes away with
      // its own layer, or at once in MoveFeaturesByShapeTag.
      c->SetShape(shape);
      ADestLayer.AddFeature(std::move(c));
      ++n;
    }
  }
  return n;
}

// Features go before shapes, as the test reads the tag through the feature's shape. If no feature
// matched, the shapes with this tag are left in the table.
int TQelLayerItem::DeleteFeaturesByShapeTag(int32_t ATag) {
  int n = 0;
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    TQelListFeature& fl = FSets.GetItem(s)->FFeatures;
    for (qsizetype i = fl.Count() - 1; i >= 0; --i)
      if (fl.GetItem(i)->Shape() && fl.GetItem(i)->Shape()->Tag() == ATag) {
        fl.Delete(i);
        ++n;
      }
  }
  if (n > 0)
    for (qsizetype i = FShapes.Count() - 1; i >= 0; --i)
      if (FShapes.GetItem(i)->Tag() == ATag) FShapes.Delete(i);
  return n;
}

// Copying comes first because deleting also removes the source shapes. The result is the number of
// features copied.
int TQelLayerItem::MoveFeaturesByShapeTag(int32_t ATag, TQelLayerItem& ADestLayer) {
  const int n = CopyFeaturesByShapeTag(ATag, ADestLayer);
  DeleteFeaturesByShapeTag(ATag);
  return n;
}

// Copies the selected features and leaves this layer as it is. If the box rules the layer out, the
// selection layer does not even receive the shapes.
void TQelLayerItem::SelectFeatures(const TQelBox& ASelectionBox,
                                   TQelLayerItem& ASelectionLayer,
                                   int32_t Chains,
                                   const TQelClassIDs& ObjectTypes) const {
  if (!boxMayHoldSelection(FBoundBox, ASelectionBox)) return;
  // Has to be read before the shapes are copied. Otherwise the new shapes could not be told from
  // those the selection layer had before.
  const qsizetype firstNew = ASelectionLayer.FShapes.Count();
  copyShapeTableTo(ASelectionLayer);
  FSets.SelectFeatures(ASelectionBox, ASelectionLayer, Chains, ObjectTypes);
  restoreCopiedShapeTags(ASelectionLayer, firstNew);
}

// Relies on a calculated FBoundBox: it is compared directly, without the allowance for a cleared
// box that SelectFeatures makes.
void TQelLayerItem::MoveToLayerBySelection(const TQelBox& ASelectionBox,
                                           TQelLayerItem& ADestLayer,
                                           bool KeepSource,
                                           const TQelBoxCheckResults& SelectCriteria,
                                           bool IncludeSameShapes) {
  if (!ASelectionBox.InterSectsWith(FBoundBox)) return;
  const qsizetype firstNew = ADestLayer.FShapes.Count();
  copyShapeTableTo(ADestLayer);
  if (KeepSource) {
    // When the source is kept, the copies from all its sets land in the destination's last set and
    // take on that set's colour.
    if (ADestLayer.FSets.IsEmpty()) ADestLayer.AddSetItem(0);
    for (qsizetype s = 0; s < FSets.Count(); ++s)
      FSets.GetItem(s)->CopySet(*ADestLayer.LastSet(), ADestLayer.FShapes, 0, 0, 0, false,
                                ASelectionBox.W, ASelectionBox.S, ASelectionBox.E, ASelectionBox.N,
                                SelectCriteria, IncludeSameShapes);
  } else {
    FSets.MoveToLayerBySelection(ASelectionBox, ADestLayer, SelectCriteria, IncludeSameShapes);
  }
  restoreCopiedShapeTags(ADestLayer, firstNew);
  // Only the destination's box is brought up to date here; after a move, the source still has its
  // earlier one.
  ADestLayer.CalculateBoundingBox(true);
}

// ---------------------------------------------------------------------------------------------
// TQelListLayer

void TQelListLayer::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelListLayer(*this);
}

// Searches from the end, so with several layers of one ID it finds the last in the list: for IDs
// 256, 768, 256 the result is 2.
qsizetype TQelListLayer::GetIndexOfFirstItemWithLayerID(int32_t ALayerID) const {
  for (qsizetype i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->FLayerID.ID == ALayerID) return i;
  return -1;
}

TQelLayerItem* TQelListLayer::GetFirstItemWithLayerID(int32_t ALayerID) const {
  const qsizetype i = GetIndexOfFirstItemWithLayerID(ALayerID);
  return i >= 0 ? GetItem(i) : nullptr;
}

int TQelListLayer::CuLayerCount() const {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->FLayerID.IsCopper()) ++n;
  return n;
}

qsizetype TQelListLayer::ShapeCount(int32_t ALayerID) const {
  qsizetype n = 0;
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->FLayerID.ID == ALayerID) n += GetItem(i)->ShapeCount();
  return n;
}

// Counts down so that Delete does not shift layers still to be checked.
int TQelListLayer::DeleteByLayerID(int32_t ALayerID) {
  int n = 0;
  for (qsizetype i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->FLayerID.ID == ALayerID) {
      Delete(i);
      ++n;
    }
  return n;
}

// ALayerID 0 stands for all layers. Returns the total number deleted.
int TQelListLayer::DeleteInsideSelection(const TQelBox& ASelection,
                                         const TQelClassIDs& ObjectTypes,
                                         const QString& ASetName,
                                         int32_t ALayerID) {
  int n = 0;
  for (qsizetype i = Count() - 1; i >= 0; --i)
    if (ALayerID == 0 || GetItem(i)->FLayerID.ID == ALayerID)
      n += GetItem(i)->DeleteInsideSelection(ASelection, ObjectTypes, ASetName);
  return n;
}

// Exchanges what the layers are called and which ID they carry, visibility included, while
// features and list positions stay. Nothing changes if either ID is missing.
void TQelListLayer::ExchangeLayers(int32_t LayerID1, int32_t LayerID2) {
  TQelLayerItem* a = GetFirstItemWithLayerID(LayerID1);
  TQelLayerItem* b = GetFirstItemWithLayerID(LayerID2);
  if (!a || !b) return;
  std::swap(a->FLayerID, b->FLayerID);
  const QString n = a->Name();
  a->SetName(b->Name());
  b->SetName(n);
}

// The copper count is taken once before any layer changes, because each layer needs the size of
// the stack to find its counterpart.
void TQelListLayer::Flip(int32_t AOrigin, bool MirrorOnly, bool AXMirror) {
  const int n = CuLayerCount();
  std::vector<int32_t> visible;
  for (qsizetype i = 0; i < Count(); ++i) {
    // Works on a copy, so the layer keeps its ID here. With MirrorOnly the IDs stay and the
    // visible set moves: if A was visible and its counterpart is B, B is shown next. Otherwise the
    // layers swap IDs and the list of visible IDs stays the same.
    TQelLayerID id = GetItem(i)->FLayerID;
    if (!id.Visible) continue;
    visible.push_back(MirrorOnly ? id.Flip(n, true) : id.ID);
  }
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Flip(n, AOrigin, MirrorOnly, AXMirror);
  // Must come last, since it matches by the IDs the layers have after flipping.
  SetLayerVisibility(visible);
}

void TQelListLayer::SelectFeatures(const TQelBox& ASelectionBox,
                                   int32_t ASourceLayerID,
                                   TQelLayerItem& ASelectionLayer,
                                   int32_t Chains,
                                   const TQelClassIDs& ObjectTypes) const {
  // All layers with the ID contribute, whereas MoveToLayerBySelection works on a single one.
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelLayerItem& l = *GetItem(i);
    if (l.FLayerID.ID == ASourceLayerID && boxMayHoldSelection(l.FBoundBox, ASelectionBox))
      l.SelectFeatures(ASelectionBox, ASelectionLayer, Chains, ObjectTypes);
  }
}

void TQelListLayer::MoveToLayerBySelection(const TQelBox& ASelectionBox,
                                           int32_t ASourceLayerID,
                                           int32_t ADestLayerID,
                                           bool KeepSource,
                                           const TQelBoxCheckResults& SelectCriteria,
                                           bool IncludeSameShapes) {
  TQelLayerItem* src = GetFirstItemWithLayerID(ASourceLayerID);
  if (!src || !ASelectionBox.InterSectsWith(src->FBoundBox)) return;
  // Looked up only after the box test, so a selection that misses the source does not create a
  // destination layer.
  TQelLayerItem* dest = GetFirstItemWithLayerID(ADestLayerID);
  if (!dest) dest = Add(std::make_unique<TQelLayerItem>(ADestLayerID));
  src->MoveToLayerBySelection(ASelectionBox, *dest, KeepSource, SelectCriteria, IncludeSameShapes);
  // A destination left without sets, typically one just created, is taken out again, so no empty
  // layer remains in the list.
  if (dest->SetCount() == 0) Remove(dest);
}

void TQelListLayer::Offset(TQelPoint p) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Offset(p);
}

// Hidden layers are ignored. If no visible layer has a match, APoint comes back with the largest
// SqrDist and a null feature. On equal distances the earlier layer wins.
TQelPoint TQelListLayer::ClosestPointTo(TQelPoint APoint,
                                        int64_t& SqrDist,
                                        TQelFeature*& ClosestFeature,
                                        const TQelClassIDs& ObjectTypes) const {
  TQelPoint best = APoint;
  SqrDist = std::numeric_limits<int64_t>::max();
  ClosestFeature = nullptr;
  for (qsizetype i = 0; i < Count(); ++i) {
    if (!GetItem(i)->FLayerID.Visible) continue;
    // Both are left unset here, so FSets.ClosestPointTo has to fill them even when it finds
    // nothing.
    int64_t d;
    TQelFeature* f;
    const TQelPoint p = GetItem(i)->FSets.ClosestPointTo(APoint, d, f, ObjectTypes);
    if (d < SqrDist) {
      SqrDist = d;
      best = p;
      ClosestFeature = f;
    }
  }
  return best;
}

bool TQelListLayer::IsSeperateFrom(const TQelBox& ABoundBox, bool IgnoreIfEqualCoordinate) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (!GetItem(i)->FSets.IsSeperateFrom(ABoundBox, IgnoreIfEqualCoordinate)) return false;
  return true;
}

TQelFeature* TQelListLayer::GetFeatureByTempStr(const QString& AAttr, bool CprOnly) const {
  for (qsizetype i = 0; i < Count(); ++i) {
    if (CprOnly && !GetItem(i)->FLayerID.IsCopper()) continue;
    if (TQelFeature* f = GetItem(i)->FSets.GetFeatureByTempStr(AAttr)) return f;
  }
  return nullptr;
}

TQelLayerItem* TQelListLayer::GetLayerByFeature(const TQelFeature* AFeature) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->FSets.GetSetByFeature(AFeature)) return GetItem(i);
  return nullptr;
}

// Returns null for an empty list, otherwise entries in display order whose layer pointers still
// belong to this list. With WasEmpty it may also switch layers on.
std::unique_ptr<std::vector<TQelListLayer::ViewerEntry>> TQelListLayer::GetViewerLayerList(
    bool WasEmpty) {
  if (IsEmpty()) return nullptr;
  auto entries = std::make_unique<std::vector<ViewerEntry>>();
  bool has1280 = false, has768 = false, has769 = false, anyVisible = false;
  for (qsizetype i = 0; i < Count(); ++i) {
    TQelLayerItem* l = GetItem(i);
    const bool internal = l->FLayerID.LayerStyle() == lyInternal;
    if (internal && l->Name().isEmpty()) continue;
    // Text serves as the sort key first and is overwritten with the display name later. Keys are
    // compared as strings, so "1000" comes before "200". Internal layers without a name are left
    // out.
    entries->push_back({QString::number(l->FLayerID.ListOrder()), l});
    if (internal) continue;
    has1280 = has1280 || l->LayerID() == 1280;
    has768 = has768 || l->LayerID() == 768;
    has769 = has769 || l->LayerID() == 769;
    anyVisible = anyVisible || l->FLayerID.Visible;
  }
  std::stable_sort(entries->begin(), entries->end(),
                   [](const ViewerEntry& a, const ViewerEntry& b) { return a.Text < b.Text; });
  // Runs only if neither 1280 nor 768 is present and some non-internal layer is visible. Given
  // layers 1024 and 1025 without 769, both are switched on; with 769 present, 1025 is switched
  // off.
  if (WasEmpty && !has1280 && !has768 && anyVisible)
    for (qsizetype i = 0; i < Count(); ++i) {
      TQelLayerID& id = GetItem(i)->FLayerID;
      if (id.ID == 1281 || id.ID == 1024) id.Visible = true;
      if (id.ID == 1025) id.Visible = !has769;
    }
  for (ViewerEntry& e : *entries) {
    const TQelLayerID& id = e.Layer->FLayerID;
    const QString catalogue = id.ID > 0 ? id.LayerName() : QString();
    if (id.ID == 256) {
      e.Text = QStringLiteral("Route");
    } else if (id.ID > 0 && !catalogue.contains(QLatin1String("Unknown"), Qt::CaseInsensitive)) {
      e.Text = catalogue;
    } else {
      // A layer read from a file is named after the path it was opened by, without the folder
      // (a "." or "-" in a folder would garble the name).
      QString n = fileNameOf(e.Layer->Name());
      // The name is cut at its first dot, and then everything up to the first remaining dash goes:
      // "board-top.gbr" becomes "board-top", then "top". A dash after the dot has no effect.
      const qsizetype dot = n.indexOf(QLatin1Char('.'));
      if (dot >= 0) n.truncate(dot);
      const qsizetype dash = n.indexOf(QLatin1Char('-'));
      if (dash >= 0) n = n.mid(dash + 1);
      e.Text = n;
    }
  }
  // Files that differ only after their first dot ("uno.gtl", "uno.gbl", "board.group1.gbr") or
  // before the dash would show as one name for different layers: those show their whole file name.
  QHash<QString, int> uses;
  // Counts are complete before any text changes, so all entries of a clash are renamed and not
  // just the later ones. Entries of layer 256 and those showing their catalogue name keep their
  // text.
  for (const ViewerEntry& e : *entries) ++uses[e.Text];
  for (ViewerEntry& e : *entries)
    if (uses.value(e.Text) > 1 && e.Layer->FLayerID.ID != 256 && e.Text != e.Layer->FLayerID.LayerName())
      e.Text = fileNameOf(e.Layer->Name());
  return entries;
}

// Sets both ways: a layer whose ID is not in the list is hidden, so an empty list hides all
// layers.
void TQelListLayer::SetLayerVisibility(const std::vector<int32_t>& ALayerIDList) {
  for (qsizetype i = 0; i < Count(); ++i) {
    TQelLayerID& id = GetItem(i)->FLayerID;
    id.Visible = std::find(ALayerIDList.begin(), ALayerIDList.end(), id.ID) != ALayerIDList.end();
  }
}

// Chooses a viewer mode and shows just the layers that belong to it. The return value is the mode,
// or 0 if several copper layers are present and none of the earlier cases applies; visibility is
// then left as it was.
uint8_t TQelListLayer::SetDefaultViewerVisibility(const QString& AProdNr) {
  auto has = [this](int32_t id) { return GetIndexOfFirstItemWithLayerID(id) >= 0; };
  uint8_t mode;
  // The first match decides, so a list with both 4177 and 4137 gets mode 3. The product number
  // matters only if none of the three layer IDs is present.
  if (has(4177))
    mode = 3;
  else if (has(4137))
    mode = 4;
  else if (has(4226))
    mode = 5;
  else if (AProdNr.contains(QLatin1Char('p'), Qt::CaseInsensitive) ||
           (AProdNr == QLatin1String("-1") && has(261)))
    mode = 2;
  else if (CuLayerCount() > 1)
    return 0;
  else
    mode = 1;
  auto inMode = [mode](int32_t id) {
    switch (mode) {
      case 1:
        for (int32_t v : {256, 384, 385, 765, 766, 768, 769, 1024, 1025, 1280, 1281, 1536, 1537})
          if (id == v) return true;
        return false;
      case 2:
        return id == 261 || id == 775 || (id >= 784 && id <= 836) || id == 1031;
      case 3:
        return id == 260 || (id >= 4176 && id <= 4180);
      case 4:
        return id == 256 || id == 4136 || id == 4137;
      default:
        return (id >= 4224 && id <= 4230) || (id >= 4233 && id <= 4235);
    }
  };
  // Looked up once before the loop. The answers cannot change inside it, as only visibility is
  // written.
  const bool has768 = has(768);
  const bool has1024 = has(1024);
  for (qsizetype i = 0; i < Count(); ++i) {
    TQelLayerID& id = GetItem(i)->FLayerID;
    id.Visible = inMode(id.ID);
    // In mode 1, layer 384 gives way to 768 and 385 to 1024, so each is shown only when the other
    // is absent.
    if (mode == 1 && ((id.ID == 384 && has768) || (id.ID == 385 && has1024))) id.Visible = false;
  }
  return mode;
}

// Sets each layer from the three switches, regardless of its earlier state. Layer 768 needs
// ViewTop without Stencil, 775 needs both, and 1031 needs Stencil without ViewTop. Comps affects
// 4240 and 4241 only.
void TQelListLayer::SetsideVisible(bool ViewTop, bool Stencil, bool Comps) {
  for (qsizetype i = 0; i < Count(); ++i) {
    TQelLayerID& l = GetItem(i)->FLayerID;
    const int32_t id = l.ID;
    // Any ID not named below stays hidden, for example 260 and 264.
    bool v = false;
    if (id >= 256 && id <= 259)
      v = true;
    else if (id == 261 || id == 296)
      v = Stencil;
    else if (id == 272 || id == 384 || id == 392 || id == 393 || id == 768 || id == 769 ||
             (id >= 736 && id <= 751))
      v = ViewTop && !Stencil;
    else if (id == 280 || id == 385 || id == 394 || (id >= 720 && id <= 735) || id == 1024 ||
             id == 1025)
      v = !ViewTop && !Stencil;
    else if (id == 297 || id == 775)
      v = ViewTop && Stencil;
    else if (id == 298 || id == 1031)
      v = Stencil && !ViewTop;
    else if ((id >= 512 && id <= 527) || id == 765 || id == 766)
      v = !Stencil;
    else if (id == 1280 || id == 1536)
      v = ViewTop;
    else if (id == 1281 || id == 1537)
      v = !ViewTop;
    else if (id == 4240)
      v = ViewTop && Comps;
    else if (id == 4241)
      v = Comps && !ViewTop;
    l.Visible = v;
  }
}

// ---------------------------------------------------------------------------------------------
// TQelListStep

TQelStepItem* TQelListStep::GetItem(qsizetype Index) const {
  // The cast is unchecked and relies on the list holding only TQelStepItem objects.
  return static_cast<TQelStepItem*>(Items(Index));
}
TQelStepItem* TQelListStep::GetItemByID(int32_t AID) const {
  return static_cast<TQelStepItem*>(TQelList::GetItemByID(AID));
}
TQelStepItem* TQelListStep::GetItemByName(const QString& AName) const {
  return static_cast<TQelStepItem*>(TQelList::GetItemByName(AName));
}
QString TQelListStep::Names(qsizetype Index) const {
  return GetItem(Index)->Name();
}

// Sums over the steps, each of which adds up all its layers with this ID. Equal shapes in
// different steps are counted separately.
qsizetype TQelListStep::ShapeCount(int32_t ALayerID) const {
  qsizetype n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += GetItem(i)->FLayers.ShapeCount(ALayerID);
  return n;
}
