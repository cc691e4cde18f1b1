// The frame's product texts and the "TOP"/"BOTTOM" indicators of two data sets on one stencil.
#include "stencil/uStencilDesigner.h"

#include "board/QelData.h"
#include "board/QelFeText.h"
#include "platform/Checked.h"

namespace {

// Draws the fixed product texts on the frame layer and the side indicators beside the data.
// GetFrameTextValues gathers the values from the controls, and ReplaceFixedFrameTexts picks one
// for an fTextList entry by its code. Entries store their point without the frame's move, so the
// drawing code adds fFrameMove. Both kinds of text are refreshed by deleting features by name and
// placing them anew, so the names used for drawing and deleting must stay in step.
QString placeholder(const char* words) { return QLatin1Char('"') + QString::fromLatin1(words) + QLatin1Char('"'); }

// Texts need a font of their cell height on the layer.
void ensureFont(TQelLayerItem& layer, int32_t height) {
  for (qsizetype i = 0; i < layer.FShapes.Count(); ++i)
    if (auto* f = dynamic_cast<TQelShFont*>(layer.FShapes.GetItem(i)); f && f->CellHeight() == height) return;
  layer.FShapes.Add(std::make_unique<TQelShFont>(height, FSNormalBold));
}

TQelLayerItem* layerOf(TQelBoard* board, int32_t id) { return board ? StencilLayer(*board, id) : nullptr; }

TQelPoint plus(TQelPoint a, TQelPoint b) { return {checkedAdd(a.X, b.X), checkedAdd(a.Y, b.Y)}; }

}  // namespace

StencilFrameTextValues StencilDesigner::GetFrameTextValues() const {
  StencilFrameTextValues v;
  v.Number = controls.productLabel == QStringLiteral("New product") ? placeholder("bv-nr") : controls.productLabel;
  // The top side's product data is used unless bottom paste is loaded alone, so with neither side
  // loaded it is still the top's.
  const bool top = fisPT || !fisPB;
  const QString name = top ? controls.idTopName : controls.idBotName;
  const QString article = top ? controls.idTopArticle : controls.idBotArticle;
  const QString description = top ? controls.idTopDescription : controls.idBotDescription;
  v.ProductName = name.isEmpty() ? placeholder("Product name") : name;
  v.Article = article.isEmpty() ? placeholder("Product article") : article;
  v.Description = description.isEmpty() ? placeholder("Product description") : description;
  v.Thickness = fStencilThickness > 0 ? QString::number(fStencilThickness) + QStringLiteral(" um") : placeholder("Stencil thickness");
  StencilSideText(fisPT, fisPB, controls.joinTopBottom, v.PasteSide);
  v.Company = fCompName;
  return v;
}

void StencilDesigner::ReplaceFrameTexts(bool TopSide, bool NoPlaceholders) {
  const StencilFrameTextValues v = GetFrameTextValues();
  ReplaceFixedFrameTexts(TopSide, v.Number, NoPlaceholders, v.Description, v.PasteSide, v.Thickness, QString());
}

void StencilDesigner::ReplaceFixedFrameTexts(bool TopSide,
                                             const QString& Number,
                                             bool NoPlaceholders,
                                             const QString& Description,
                                             const QString& PasteSide,
                                             const QString& Thickness,
                                             const QString& NumberSuffix) {
  TQelLayerItem* frame = layerOf(StencilBoard, StLayerFrame);
  if (!frame) return;
  // Old texts go before fTextList is checked, so without a list the frame ends up with no fixed
  // texts rather than with outdated ones.
  DeleteNamedFeatures(*StencilBoard, QStringLiteral("Fixed"), StLayerFrame);
  QString name = TopSide ? controls.idTopName : controls.idBotName;
  QString article = TopSide ? controls.idTopArticle : controls.idBotArticle;
  QString description = Description;
  if (name.isEmpty()) name = placeholder("Product name");
  // With NoPlaceholders an empty article or description stays empty here, and the loop below then
  // skips its entry.
  if (!NoPlaceholders) {
    if (article.isEmpty()) article = placeholder("Product article");
    if (description.isEmpty()) description = placeholder("Product description");
  }
  if (!fTextList) return;
  if (frame->SetCount() == 0) frame->AddSetItem(0);
  for (qsizetype i = 0; i < fTextList->Count(); ++i) {
    const TStencilText& t = *fTextList->Items(i);
    QString text;
    switch (t.fDCode) {
      case 50: text = Number + NumberSuffix; break;
      case 51: text = PasteSide; break;
      case 52: text = name; break;
      case 54: text = article; break;
      case 55: text = description; break;
      case 56: text = fCompName; break;
      case 58: text = Thickness; break;
      // Inside the switch, continue goes on with the next list entry, so a code not handled here
      // draws nothing.
      default: continue;
    }
    if (text.isEmpty()) continue;
    ensureFont(*frame, t.fPadSize);
    // An entry at (5, 7) with a frame move of (100, 0) is drawn at (105, 7). The next refresh
    // finds the text by the name "Fixed".
    frame->PlaceText(plus(t.fPoint, fFrameMove), text, t.fPadSize, float(fFrameRotate), false, false, QStringLiteral("Fixed"));
  }
}

// Reduces the frame texts to the product number, placed again at the point of the first entry with
// code 50. Without such an entry the list is just emptied, and the result is still true; false
// means there was no frame layer or no list.
bool StencilDesigner::DeleteFrameTexts() {
  TQelLayerItem* frame = layerOf(StencilBoard, StLayerFrame);
  if (!frame || !fTextList) return false;
  DeleteNamedFeatures(*StencilBoard, QStringLiteral("Fixed"), StLayerFrame);
  TQelPoint at;
  bool found = false;
  for (qsizetype i = 0; i < fTextList->Count() && !found; ++i)
    if (fTextList->Items(i)->fDCode == 50) {
      at = fTextList->Items(i)->fPoint;
      found = true;
    }
  fTextList->Clear();
  if (!found) return true;
  StencilFrameTextValues v;
  v.Number = GetFrameTextValues().Number;
  bool placed = false;
  TQelPoint size;
  const TQelPoint where = plus(at, fFrameMove);
  PlaceFrameTexts(1, *StencilBoard, v, placed, where.X, where.Y, *fTextList, size);
  // The entry keeps its place in the frame: later refreshes add the frame move again.
  for (qsizetype i = 0; i < fTextList->Count(); ++i) fTextList->Items(i)->fPoint = at;
  fFixedTextSize = size;
  return true;
}

void StencilDesigner::PlaceDataIndicators(int32_t X, int32_t Y) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* frame = step ? step->FLayers.GetFirstItemWithLayerID(StLayerFrame) : nullptr;
  if (!frame) return;
  // Old indicators are removed before the conditions are tested, so switching the option off makes
  // them disappear.
  DeleteNamedFeatures(*StencilBoard, QStringLiteral("DataIdicatorTop"), StLayerFrame);
  DeleteNamedFeatures(*StencilBoard, QStringLiteral("DataIdicatorBot"), StLayerFrame);
  if (!(fisPT || fisPB) || !controls.joinTopBottom || !addIndicatorsChecked) return;

  const int32_t height = 4 * 1000000;
  const TQelBox frameBox = frame->CalculateBoundingBox(false);  // the cut line, not its brush
  // A missing layer and one without features both give the cleared box, which the W <= E tests
  // below use to skip that side's text.
  auto boxOf = [&](int32_t id) {
    TQelLayerItem* l = step->FLayers.GetFirstItemWithLayerID(id);
    return l && l->FeatureCount() > 0 ? l->CalculateBoundingBox(true) : TQelBox::Cleared();
  };
  const TQelBox top = boxOf(2054), bottom = boxOf(2055);
  const bool vertical = !controls.dualHorizontal;
  auto anchor = [&](const TQelBox& b) {
    if (vertical) {
      // The text goes 50 mm left of the data, but not beyond the frame. With the data's west edge
      // at 40 mm and the frame's at 0, the result of -10 mm lies outside and becomes 0.2 mm.
      TQelPoint p(checkedSub(b.W, 50 * 1000000), b.GetCenter().Y);
      if (p.X < frameBox.W) p.X = checkedAdd(frameBox.W, 200000);
      return p;
    }
    TQelPoint p(b.GetCenter().X, checkedSub(b.S, 30 * 1000000));
    if (p.Y < frameBox.S) p.Y = checkedAdd(frameBox.S, 200000);
    return p;
  };
  TQelPoint aTop = anchor(top), aBot = anchor(bottom);
  // (0, 0) stands for no position given. Otherwise the reference indicator lands on X, Y and the
  // other gets the same shift, so their distance is kept. A reference at (10, 20) and a target of
  // (15, 20) move both by (5, 0).
  if (X != 0 || Y != 0) {
    const bool refBottom = vertical ? !controls.swapChecked : controls.swapChecked;
    const TQelPoint ref = refBottom ? aBot : aTop;
    const TQelPoint by(checkedSub(X, ref.X), checkedSub(Y, ref.Y));
    aTop = plus(aTop, by);
    aBot = plus(aBot, by);
  }
  // Applied after the shift, so a rotated reference indicator starts 3.3 mm to the right of the
  // given X.
  if (rotateIndicators90) {
    aTop = plus(aTop, TQelPoint(3300000, 0));
    aBot = plus(aBot, TQelPoint(3300000, 0));
  }
  // Both texts get one name, chosen by the arrangement. As that can change between calls, the
  // removal at the top has to cover both names.
  const QString name = vertical ? QStringLiteral("DataIdicatorTop") : QStringLiteral("DataIdicatorBot");
  TQelLayerItem scratch(StLayerTextScratch);
  ensureFont(scratch, height);
  const float rotation = rotateIndicators90 ? 90.0f : 0.0f;
  if (fisPT && top.W <= top.E) scratch.PlaceText(aTop, QStringLiteral("TOP"), height, rotation, false, false, name);
  if (fisPB && bottom.W <= bottom.E) scratch.PlaceText(aBot, QStringLiteral("BOTTOM"), height, rotation, false, false, name);
  if (scratch.HasNoFeatures()) return;
  const TQelBox b = scratch.CalculateBoundingBox(true);
  // The size is signed. Y starts negative and turns positive when, in a vertical arrangement, the
  // top data ends lower than the bottom data. X turns negative when, side by side, the bottom data
  // ends left of the top data.
  fIndicatorSize = TQelPoint(b.GetWidth(), -b.GetHeight());
  if (fisPT && fisPB) {
    if (vertical && top.N < bottom.N) fIndicatorSize.Y = -fIndicatorSize.Y;
    if (!vertical && bottom.E < top.E) fIndicatorSize.X = -fIndicatorSize.X;
  }
  qsizetype target = -1;
  for (qsizetype s = frame->FSets.Count() - 1; s >= 0 && target < 0; --s)
    if (frame->FSets.GetItem(s)->Name() == QStringLiteral("TextBottom")) target = s;
  for (qsizetype s = 0; s < scratch.FSets.Count(); ++s) {
    // The returned index is the target for the next set, so the indicators gather in one set
    // instead of spreading over several.
    const qsizetype d = scratch.CopySetTo(s, *frame, true, target);
    frame->FSets.GetItem(d)->SetName(QStringLiteral("TextBottom"));
    target = d;
  }
  frame->CalculateBoundingBox(true);
}
