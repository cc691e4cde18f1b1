// The product texts on the stencil frame and the marks that stand for them in frame files.

#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "platform/Messages.h"

#include <algorithm>

namespace {

constexpr int32_t kFiveMm = 5000000;

// Never returns an empty text: a missing value becomes its label in quotes, such as "Product name"
// with the quote marks. With cut set, a value keeps its first 40 characters.
QString orLabel(const QString& v, const char* label, bool cut) {
  if (v.isEmpty()) return QLatin1Char('"') + QString::fromLatin1(label) + QLatin1Char('"');
  return cut ? v.left(40) : v;
}

void placeOn(TQelLayerItem& scratch, TQelPoint at, const QString& text, int32_t height) {
  bool haveFont = false;
  // One font per cell height is enough, so a font is added only when the layer has none of this
  // height; it must be there before PlaceText runs.
  for (qsizetype i = 0; i < scratch.FShapes.Count() && !haveFont; ++i)
    if (auto* f = dynamic_cast<TQelShFont*>(scratch.FShapes.GetItem(i)); f && f->CellHeight() == height) haveFont = true;
  if (!haveFont) scratch.FShapes.Add(std::make_unique<TQelShFont>(height, FSNormalBold));
  scratch.PlaceText(at, text, height, 0.0f, false, false, QStringLiteral("Fixed"));
}

}  // namespace

// Modes 1 and 2 place texts at a given point; any other mode puts them where the frame layer
// carries marks. TextList records point, height and tag of each text placed, in all modes, even
// when the board has no frame layer to copy them to.
void PlaceFrameTexts(int Mode,
                     TQelBoard& Board,
                     const StencilFrameTextValues& v,
                     bool& NumberPlaced,
                     int32_t X,
                     int32_t Y,
                     TStencilTextList& TextList,
                     TQelPoint& Size) {
  NumberPlaced = false;
  TextList.Clear();
  const QString company = orLabel(v.Company, "Company name", true);
  const QString name = orLabel(v.ProductName, "Product name", true);
  const QString article = orLabel(v.Article, "Product article", true);
  const QString number = orLabel(v.Number, "Product number", true);
  const QString description = orLabel(v.Description, "Product description", false);
  const QString thickness = orLabel(v.Thickness, "Frame thickness", false);
  const QString side = orLabel(v.PasteSide, "Paste side", false);

  // Texts are first built on a layer of their own, so that the bounding box below measures them
  // alone and not the frame around them.
  TQelLayerItem scratch(StLayerTextScratch);
  auto place = [&](TQelPoint at, int32_t tag, const QString& text, int32_t height) {
    placeOn(scratch, at, text, height);
    TextList.Add(std::make_unique<TStencilText>(at, height, tag));
  };
  TQelLayerItem* frame = StencilLayer(Board, StLayerFrame);
  if (Mode == 1 || Mode == 2) {
    // A coordinate of 0 means "not given" and becomes 5 mm.
    const TQelPoint first(X == 0 ? kFiveMm : X, Y == 0 ? kFiveMm : Y);
    place(first, 50, number, kFiveMm);
    NumberPlaced = true;
    if (Mode == 2) {
      // These stack above the number in 5 mm steps: with the number at Y 5 mm, the article is at
      // 10, the name at 15 and the company at 20.
      const QString more[] = {article, name, company};
      const int32_t tags[] = {54, 52, 56};
      for (int i = 0; i < 3; ++i)
        place(TQelPoint(first.X, checkedAdd(first.Y, checkedMul(kFiveMm, i + 1))), tags[i], more[i], kFiveMm);
    }
  } else if (frame) {
    // Both loops run backwards because marks are deleted on the way; going forwards, each deletion
    // would shift the next mark into the current index and skip it.
    for (qsizetype s = frame->FSets.Count() - 1; s >= 0; --s) {
      TQelListFeature& fs = frame->FSets.GetItem(s)->FFeatures;
      for (qsizetype i = fs.Count() - 1; i >= 0; --i) {
        const TQelFeature* mark = fs.GetItem(i);
        const TQelShape* sh = mark->Shape();
        const int32_t tag = sh ? sh->Tag() : 0;
        if (tag < 50 || tag > 58) continue;
        const auto* prim = dynamic_cast<const TQelShPrimitive*>(sh);
        // The mark's width sets the text height, held between 2 and 9 mm: a 1 mm mark gives 2 mm
        // text, as does a mark whose shape is no primitive.
        const int32_t height = std::clamp(prim ? prim->Width() : 0, 2000000, 9000000);
        QString text;
        switch (tag) {
          case 50: text = number; NumberPlaced = true; break;
          case 51: text = side; break;
          case 52: text = name; break;
          case 54: text = article; break;
          case 55: text = description; break;
          case 56: text = company; break;
          case 58: text = thickness; break;
          default: break;
        }
        // Only tags 53 and 57 arrive here without a text. Their marks are still removed, but
        // nothing takes their place.
        if (!text.isEmpty()) place(mark->Location(), tag, text, height);
        // Must stay after the placing, which still reads the mark's location.
        fs.Delete(i);
      }
    }
  }
  // Without texts the size is zero; otherwise the box height is passed on with its sign reversed.
  const TQelBox box = scratch.CalculateBoundingBox(true);
  Size = scratch.HasNoFeatures() ? TQelPoint()
                                 : TQelPoint(box.GetWidth(), checkedNeg(box.GetHeight()));
  if (frame) {
    if (frame->FShapes.Count() == 0)
      ShowMsg(QStringLiteral("No Shapes in "), MsgKind::Warning);
    else if (!scratch.HasNoFeatures())
      for (qsizetype s = 0; s < scratch.FSets.Count(); ++s) {
        const qsizetype d = scratch.CopySetTo(s, *frame, true, -1);
        frame->FSets.GetItem(d)->SetName(QStringLiteral("TextBottom"));
      }
  }
}

void PlaceFrameTexts(int Mode,
                     TQelBoard& Board,
                     const StencilFrameTextValues& Values,
                     bool& NumberPlaced,
                     TStencilTextList& TextList,
                     TQelPoint& Size) {
  PlaceFrameTexts(Mode, Board, Values, NumberPlaced, 0, 0, TextList, Size);
}

bool PlaceFrameTexts(int Mode, TQelBoard& Board, const StencilFrameTextValues& Values, TStencilTextList& TextList) {
  bool placed = false;
  TQelPoint size;
  PlaceFrameTexts(Mode, Board, Values, placed, 0, 0, TextList, size);
  return placed;
}

// Writes TextList to the frame layer as pads, each moved by X and Y. The shape carries the tag and
// the width, the two things PlaceFrameTexts reads from a mark.
bool PlaceFixedFrameTexts(TQelBoard& Board, const TStencilTextList& TextList, int32_t X, int32_t Y) {
  TQelLayerItem* frame = StencilLayer(Board, StLayerFrame);
  if (!frame) return true;
  // Removed before the loop adds the new pads; the name is the one placeOn hands to PlaceText.
  DeleteNamedFeatures(Board, QStringLiteral("Fixed"), StLayerFrame);
  // LastSet below needs at least one set to add the pads to.
  if (frame->SetCount() == 0) frame->AddSetItem(0);
  for (qsizetype i = 0; i < TextList.Count(); ++i) {
    const TStencilText* t = TextList.Items(i);
    TQelShape* shape = frame->FShapes.GetItemByTag(t->fDCode);
    // A shape that already has the tag is resized and reused, so entries with equal tags share it
    // and the last width applies to all their pads.
    if (auto* p = dynamic_cast<TQelShPrimitive*>(shape)) {
      p->SetWidth(t->fPadSize);
      p->CalculateBoundingBox();
    } else {
      auto round = std::make_unique<TQelShBasic>(t->fPadSize, ShRound, 0.0f);
      round->SetTag(t->fDCode);
      round->CalculateBoundingBox();
      shape = frame->FShapes.Add(std::move(round));
    }
    auto pad = std::make_unique<TQelFePadItem>(TQelPoint(checkedAdd(t->fPoint.X, X), checkedAdd(t->fPoint.Y, Y)), shape);
    pad->CalculateBoundingBox();
    frame->LastSet()->AddFeature(std::move(pad));
  }
  return true;
}
