// The marks the business prints on every board (the BV number, the UL mark, the product-number
// layer), masks and pads placed from a box, and the paste reference layers of the stencil work.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <memory>

namespace {

// In nanometres, so about 1.75 mm. It sets both the font size and the offsets that
// AddBVNumberToLayer adds, so the two must keep using the same value.
constexpr int32_t kBVCellHeight = 1748300;
// The BV number and the UL mark share this one set on a layer, so code that walks the set must
// tell their texts apart.
const QString kMarkSet = QStringLiteral("BV/UL");
// 13 characters. ReplaceBVText finds the text to change by its length, so a new number must be 13
// long to replace this placeholder.
const QString kBVPlaceholder = QStringLiteral("MMWWYY.XXXXXX");

// The step's layer with that ID, or a new one named after the step (then the layers are sorted
// for drawing again).
TQelLayerItem& layerOrNew(TQelStepItem& step, int32_t id) {
  if (TQelLayerItem* l = step.FLayers.GetFirstItemWithLayerID(id)) return *l;
  auto layer = std::make_unique<TQelLayerItem>(id);
  layer->SetName(step.Name() + layer->FLayerID.FileSuffix(false));
  TQelLayerItem* added = step.FLayers.Add(std::move(layer));
  step.SortLayersForDrawing(false);
  return *added;
}

// Shapes of other kinds may carry the same name, so the type is tested before the name. Returns
// null when the layer has no such font, and callers then add one.
TQelShFont* fontNamed(const TQelLayerItem& layer, const QString& name) {
  for (qsizetype i = 0; i < layer.FShapes.Count(); ++i)
    if (auto* f = dynamic_cast<TQelShFont*>(layer.FShapes.GetItem(i)); f && f->Name() == name)
      return f;
  return nullptr;
}

// A box that touches the board edge all round still counts as inside (crIdentical); one that only
// partly overlaps does not. A box without extent is refused first.
bool insideStep(const TQelStepItem& step, const TQelBox& box) {
  if (box.ZeroExtent()) return false;
  const TQelBoxCheckResult c = step.BoundBox().Check(box);
  return c == crSurrounds || c == crIdentical;
}

// Replaces the step's layer(s) with AID by ALayer, which takes that ID.
void replaceLayer(TQelStepItem& step, std::unique_ptr<TQelLayerItem> ALayer, int32_t AID) {
  step.FLayers.DeleteByLayerID(AID);
  // The ID must be set before the name, because the file suffix in the name is derived from it.
  ALayer->FLayerID.ID = AID;
  ALayer->SetName(step.Name() + ALayer->FLayerID.FileSuffix(false));
  step.FLayers.Add(std::move(ALayer));
}

void cleanReference(TQelLayerItem& layer) {
  layer.RemoveDuplicates(true);
  layer.RemoveCoveredSegments(true);
  QelProgress().Advance(1);
  layer.GetRoundRects();
  layer.RemoveCoveredPadItems();
  layer.CalculateBoundingBox(true);  // the overlap test below measures against this box
}

}  // namespace

// ALocation is the lower left corner of the area the finished text covers, whatever its rotation
// or side. The table turns that corner into the text's own anchor point. Codes 50 to 53 differ
// from 54 to 57 by half a turn; the codes on layer 1025 are mirrored.
void TQelStepItem::AddBVNumberToLayer(TQelPoint ALocation, int32_t ADCode, const QString& BVText) {
  // w is the length of the whole text and H its cell height. Example: code 51 turns the text by 90
  // degrees, so it runs upwards with its height to the left, and the anchor moves right by one
  // cell height. Code 55 runs downwards, so the anchor moves up by w.
  struct Placement {
    int32_t layer;
    float rotation;
    bool addW;  // X + w
    bool addHToX;
    bool addHToY;
    bool addWToY;
  };
  // clang-format off
  static const Placement kTable[8] = {
      {769,  0,   false, false, false, false},  // 50
      {769,  90,  false, true,  false, false},  // 51
      {1025, 0,   true,  false, false, false},  // 52
      {1025, 90,  false, false, false, false},  // 53
      {769,  180, true,  false, true,  false},  // 54
      {769,  270, false, false, false, true},   // 55
      {1025, 180, false, false, true,  false},  // 56
      {1025, 270, false, true,  false, true},   // 57
  };
  // clang-format on
  if (ADCode < 50 || ADCode > 57) return;
  // The range check above keeps this index within 0 to 7.
  const Placement& p = kTable[ADCode - 50];
  const QString text = BVText.isEmpty() ? kBVPlaceholder : BVText;
  const int32_t w =
      checkedMul(checkedNarrow<int32_t>(text.length()), TQelShFont::GetCellWidth(kBVCellHeight));
  TQelPoint at = ALocation;
  if (p.addW) at.X = checkedAdd(at.X, w);
  if (p.addHToX) at.X = checkedAdd(at.X, kBVCellHeight);
  if (p.addHToY) at.Y = checkedAdd(at.Y, kBVCellHeight);
  if (p.addWToY) at.Y = checkedAdd(at.Y, w);

  TQelLayerItem& layer = layerOrNew(*this, p.layer);
  TQelSetItem* set = layer.GetOrCreateSet(kMarkSet);
  // A contour read twice must not print the number twice at one place.
  for (qsizetype i = 0; i < set->FeatureCount(); ++i) {
    const auto* t = dynamic_cast<const TQelFeTextItem*>(set->FFeatures.GetItem(i));
    // A placeholder already at this spot counts as the number and stays as it is; ReplaceBVText is
    // what swaps in the real text.
    if (t && t->Location() == at && (t->Text() == kBVPlaceholder || t->Text() == text)) return;
  }
  // The font is named after the code, so all numbers with the same code on a layer share one font.
  const QString fontName = QString::number(ADCode);
  TQelShFont* font = fontNamed(layer, fontName);
  if (!font) {
    auto f = std::make_unique<TQelShFont>(kBVCellHeight, FSNormal);
    f->SetName(fontName);
    font = layer.FShapes.Add(std::move(f));
  }
  set->AddFeature(
      std::make_unique<TQelFeTextItem>(at, font, text, p.rotation, p.layer == 1025, false));
}

// A and B are any two opposite corners. Draws the frame and fits the words into it. Every code
// other than 40, 41 and 42 goes to layer 1024.
void TQelStepItem::AddULMarkToLayer(TQelPoint A, TQelPoint B, int32_t ADCode) {
  int32_t id = 1024;
  if (ADCode == 40)
    id = 769;
  else if (ADCode == 41)
    id = 768;
  else if (ADCode == 42)
    id = 1025;
  TQelLayerItem& layer = layerOrNew(*this, id);
  TQelSetItem* set = layer.GetOrCreateSet(kMarkSet);

  const QString code = QString::number(ADCode);
  TQelShape* brush = nullptr;
  for (qsizetype i = 0; i < layer.FShapes.Count() && !brush; ++i)
    if (auto* b = dynamic_cast<TQelShBrush*>(layer.FShapes.GetItem(i)); b && b->Name() == code)
      brush = b;
  if (!brush) {
    auto b = std::make_unique<TQelShBrush>(2500, ShRound, 0.0f);
    b->SetName(code);
    brush = layer.FShapes.Add(std::move(b));
  }
  TQelBox box(std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y));
  // One closed chain SW, SE, NE, NW: the shape the mark finder on layers recognises.
  for (int e = 0; e < 4; ++e)
    set->AddFeature(
        std::make_unique<TQelFeLine>(box.GetCornerByIndex(e), box.GetCornerByIndex(e + 1), brush));

  const int32_t width = box.GetWidth();
  const int32_t height = box.GetHeight();
  // The text runs along the longer side; a square box gets the upright text.
  const float rotation = width > height ? 0.0f : 90.0f;
  const int32_t along = rotation == 0 ? width : height;
  const int32_t across = rotation == 0 ? height : width;
  const bool mirrored = id == 1024 || id == 1025;
  const QString text = QStringLiteral("UL mark");
  TQelShFont* font = fontNamed(layer, QStringLiteral("49"));
  if (!font) {
    // Starts at nine tenths of the short side and drops by a tenth until the text fits the long
    // side. With a short side of 2000000 the heights tried are 1800000, 1620000, 1458000 and so
    // on. A font "49" already on the layer is used at its own height instead.
    int32_t h = static_cast<int32_t>(int64_t(across) * 9 / 10);
    // Below ten nanometres a tenth is nothing: a degenerate box would never end the search.
    while (h >= 10 && int64_t(TQelShFont::GetCellWidth(h)) * text.length() > along) h -= h / 10;
    auto f = std::make_unique<TQelShFont>(h, FSNormal);
    f->SetName(QStringLiteral("49"));
    font = layer.FShapes.Add(std::move(f));
  }
  const TQelPoint c = box.GetCenter();
  const TQelBox tb =
      TQelFeTextItem::PreCalculateBoundingBox(c, text, font->CellHeight(), rotation, mirrored);
  // The anchor lies on the right for upright text that is not mirrored and for level text that is,
  // and on the left otherwise. This agrees with the X offsets for codes 50 to 53 in
  // AddBVNumberToLayer.
  const bool toRight = (rotation == 90) != mirrored;
  const int32_t dx = tb.GetWidth() / 2;
  TQelPoint at(toRight ? checkedAdd(c.X, dx) : checkedSub(c.X, dx),
               checkedSub(c.Y, tb.GetHeight() / 2));
  set->AddFeature(std::make_unique<TQelFeTextItem>(at, font, text, rotation, mirrored, false));
}

bool TQelStepItem::ReplaceBVText(const QString& ANewBVText) {
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& layer = *FLayers.GetItem(l);
    if (!layer.FLayerID.IsNotation()) continue;
    TQelSetItem* set = layer.FSets.GetItemByName(kMarkSet);
    if (!set) continue;
    for (qsizetype i = 0; i < set->FeatureCount(); ++i) {
      auto* t = dynamic_cast<TQelFeTextItem*>(set->FFeatures.GetItem(i));
      // The length test also passes over the "UL mark" text, which lives in the same set but has
      // only 7 characters.
      if (!t || t->Text().length() != ANewBVText.length()) continue;
      // Keeps the first 7 and the last 4 characters of the new number and puts the step name
      // between them. With "123456.ABCDEF" and a step named "07" the text becomes "123456.07CDEF".
      t->SetText(ANewBVText.left(7) + Name() + ANewBVText.right(4));
      return true;
    }
    return false;
  }
  return false;
}

// Reads the marks from the tags of the shapes on layer 260, not from the features. Without that
// layer the result is empty.
TULMarks TQelStepItem::GetULLayers() const {
  TULMarks marks;
  const TQelLayerItem* outline = FLayers.GetFirstItemWithLayerID(260);
  if (!outline) return marks;
  for (qsizetype i = 0; i < outline->FShapes.Count(); ++i) {
    const int32_t tag = outline->FShapes.GetItem(i)->Tag();
    if (tag >= 40 && tag <= 43) marks.Include(tag);
  }
  return marks;
}

// Can be called again: an existing layer 4128 is emptied and refilled. For a step container or a
// step without a name the layer exists afterwards but stays empty.
void TQelStepItem::AddLnProductNumber() {
  TQelLayerItem* layer = FLayers.GetFirstItemWithLayerID(4128);
  if (layer) {
    layer->Clear();
  } else {
    AddLayerItem(std::make_unique<TQelLayerItem>(4128), Name());
    layer = FLayers.GetFirstItemWithLayerID(4128);
  }
  if (dynamic_cast<TQelStepContainer*>(this) || Name().isEmpty()) return;
  if (const TQelLayerItem* outline = FLayers.GetFirstItemWithLayerID(260))
    outline->CopyLayerTo(*layer, true, 0, 0, 0, false, 0, 0, 0, 0);
  const TQelBox box = FBoundBox;
  if (box.ZeroExtent()) return;
  const int32_t len = checkedNarrow<int32_t>(Name().length());
  // One character may be no wider than its share of the board width, nor than nine tenths of the
  // board height. A board 100 mm by 20 mm with a 10 character name gives min(18, 10) = 10 mm. The
  // name is not empty here, so the division is valid.
  const int32_t cellWidth =
      std::min(checkedNarrow<int32_t>(Round(0.9 * box.GetHeight())), box.GetWidth() / len);
  auto font = std::make_unique<TQelShFont>(TQelShFont::GetCellHeight(cellWidth), FSNormal);
  const TQelPoint c = box.GetCenter();
  // Steps back half the text length and half the cell height from the centre, as the text starts
  // at its lower left corner.
  const TQelPoint at(checkedSub(c.X, checkedNarrow<int32_t>(int64_t(len) * font->CellWidth() / 2)),
                     checkedSub(c.Y, font->CellHeight() / 2));
  TQelShFont* f = layer->FShapes.Add(std::move(font));
  layer->AddFeature(std::make_unique<TQelFeTextItem>(at, f, Name(), 0.0f, false, false));
  layer->CalculateBoundingBox(true);
}

// Returns false and changes nothing when the box is empty or not within the step. An empty set
// name puts the pad directly on the layer.
bool TQelStepItem::PlacePadFromBox(TQelLayerID ALayerID,
                                   const TQelBox& ABox,
                                   const QString& ASetName) {
  if (!insideStep(*this, ABox)) return false;
  TQelLayerItem* layer = FLayers.GetFirstItemWithLayerID(ALayerID.ID);
  if (!layer) {
    auto l = std::make_unique<TQelLayerItem>(ALayerID);
    l->SetName(Name() + l->FLayerID.FileSuffix(false));
    layer = FLayers.Add(std::move(l));
    SortLayersForDrawing(false);
  }
  // The layer owns the shape and the pad only points to it, so the shape has to be added first.
  TQelShape* shape = layer->FShapes.Add(
      std::make_unique<TQelShRect>(ABox.GetWidth(), ABox.GetHeight(), ShRect, 0.0f));
  auto pad = std::make_unique<TQelFePadItem>(ABox.GetCenter(), shape);
  pad->SetName(ASetName);
  if (ASetName.isEmpty())
    layer->AddFeature(std::move(pad));
  else
    layer->GetOrCreateSet(ASetName)->AddFeature(std::move(pad));
  layer->CalculateBoundingBox(true);
  return true;
}

// A rectangle becomes one pad of the size of AArea; otherwise the part of the solder mask within
// AArea is copied. Returns true only when the layer gained features.
bool TQelStepItem::PlaceMask(int32_t ALayerID, const TQelBox& AArea, bool RectangleType) {
  if (ALayerID < 768 || ALayerID > 1033 || !insideStep(*this, AArea)) return false;
  const TQelLayerItem* mask = nullptr;
  if (!RectangleType) {
    // IDs up to 777 take their mask from layer 768, the higher ones from 1024.
    mask = FLayers.GetFirstItemWithLayerID(ALayerID <= 777 ? 768 : 1024);
    // Copying the solder mask onto itself would read what it writes: nothing is gained.
    if (!mask || mask->LayerID() == ALayerID) return false;
  }
  // Must be asked before layerOrNew creates the layer, since only a layer made by this call may be
  // removed again below.
  const bool existed = FLayers.GetFirstItemWithLayerID(ALayerID) != nullptr;
  TQelLayerItem& layer = layerOrNew(*this, ALayerID);
  layer.FLayerID.SetVisible(true);
  const qsizetype before = layer.FeatureCount();
  if (RectangleType) {
    TQelShape* shape = layer.FShapes.Add(
        std::make_unique<TQelShRect>(AArea.GetWidth(), AArea.GetHeight(), ShRect, 0.0f));
    layer.AddFeature(std::make_unique<TQelFePadItem>(AArea.GetCenter(), shape));
  } else {
    mask->CopyLayerTo(layer, layer.ShapeCount() < mask->ShapeCount(), 0, 0, 0, false, AArea.W,
                      AArea.S, AArea.E, AArea.N);
  }
  // A mask that gained nothing is refused: a layer made for it goes again, not left empty.
  if (layer.FeatureCount() == before && !existed) {
    FLayers.Remove(&layer);
    return false;
  }
  layer.CalculateBoundingBox(true);
  return layer.FeatureCount() > before;
}

// Cleans the paste layer in place, then derives two layers from it: the copper features that
// overlap the paste (291 or 292) and a copy of the cleaned paste (294 or 295). Does nothing
// without paste features.
void TQelStepItem::GetRoundRectsAndReferenceForPaste(bool IsTop) {
  TQelLayerItem* ref = FLayers.GetFirstItemWithLayerID(IsTop ? 775 : 1031);
  if (!ref || ref->HasNoFeatures()) return;
  cleanReference(*ref);
  if (const TQelLayerItem* copper = FLayers.GetFirstItemWithLayerID(IsTop ? 1280 : 1281)) {
    std::unique_ptr<TQelLayerItem> copy = copper->Clone(0, 0, 0, false);
    // Copper much longer than the largest paste feature is taken out before the overlap test. If
    // that feature measures 1000000, the limit is 1100000: segments go from 1100001 on, polygons
    // from 2200001 on.
    const int32_t limit =
        checkedNarrow<int32_t>(Round(1.1 * double(ref->GetLargestFeatureDimension())));
    // These delete from the limit on; one more keeps what is exactly as long as the limit.
    copy->DeleteSegmentsByLength(checkedAdd(limit, 1), false);
    copy->DeletePolygonsByLength(checkedAdd(checkedMul(limit, 2), 1), false);
    // Needs the paste layer's bounding box, which cleanReference has brought up to date above.
    copy->DeleteNonOverlappingFeatures(*ref);
    cleanReference(*copy);
    QelProgress().Advance(2);
    copy->CalculateBoundingBox(true);
    replaceLayer(*this, std::move(copy), IsTop ? 291 : 292);
  }
  std::unique_ptr<TQelLayerItem> refCopy = ref->Clone(0, 0, 0, false);
  refCopy->CalculateBoundingBox(true);
  replaceLayer(*this, std::move(refCopy), IsTop ? 294 : 295);
  QelProgress().Advance(1);
  SortLayersForDrawing(false);
}
