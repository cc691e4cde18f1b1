/*
 * Draws the layers and features of a board step onto a PDF sheet, turning nanometre board data
 * into millimetre paths on the document. BeginSheet picks the paper and sets the transform that
 * the drawing calls rely on, and EndSheet undoes it and shows the warnings gathered meanwhile.
 * DrawLayer walks a layer's sets in order and sends simple marks into batched strokes and the rest
 * to DrawFeature, which builds slots and texts itself and hands pads to DrawShape and components
 * to drawComponent. Between features the document is expected to have line width W and round caps
 * and joins, so code that changes these puts them back.
 */
#include "drawings/PDFCoreQel.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Exception.h"
#include "platform/Messages.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace {

constexpr float W = kPdfW;
// The document takes coordinates in millimetres but line widths and font sizes in points, so
// widths and text heights are multiplied by this and positions are not.
constexpr float kK = float(kPdfK);

// One choice of paper; half means the board is drawn at 1:2 on it.
struct SheetRow {
  TPdfPageSize size;
  const char* name;
  bool landscape;
  bool half;
};

// The first row whose test holds decides; all comparisons are strict.
SheetRow chooseSheet(double w, double h, double tw, double th) {
  if (w < 140 && h + th < 205) return {TPdfPageSize::A4, "A4", false, false};
  // Portrait rows add the table's height to the drawing's, landscape rows let the table's width
  // extend the limit instead. With no table, 200 by 100 mm fails the first row on width and stops
  // here with A4 landscape.
  if (w < 227 + tw && h < 118) return {TPdfPageSize::A4, "A4", true, false};
  if (w < 227 && h + th < 328) return {TPdfPageSize::A3, "A3", false, false};
  if (w < 350 + tw && h < 205) return {TPdfPageSize::A3, "A3", true, false};
  if (w < 350 && h + th < 502) return {TPdfPageSize::A2, "A2", false, false};
  if (w < 524 + tw && h < 328) return {TPdfPageSize::A2, "A2", true, false};
  // From here on the sheets are half scale, so a smaller paper comes back into use: 600 by 300 mm
  // without a table passes over this row because 600 is not below 524, and gets A3 landscape at
  // 1:2 from the next.
  if (w < 524 && h + th < 748) return {TPdfPageSize::A3, "A3", false, true};
  if (w < 770 + tw && h < 502) return {TPdfPageSize::A3, "A3", true, true};
  if (w < 770 && h + th < 1092) return {TPdfPageSize::A2, "A2", false, true};
  // The last row has no test, so a drawing of any greater size also ends up here, whether or not
  // it fits.
  return {TPdfPageSize::A1, "A1", true, true};
}

// Turns p about the origin by deg degrees, counter-clockwise with y up: (-0.325, 0.325) turned by
// 90 becomes (-0.325, -0.325).
TPointF rotated(TPointF p, double deg) {
  const double a = deg * M_PI / 180;
  return {float(p.X * std::cos(a) - p.Y * std::sin(a)), float(p.X * std::sin(a) + p.Y * std::cos(a))};
}

TPointF add(TPointF a, TPointF b) { return {a.X + b.X, a.Y + b.Y}; }

}  // namespace

TPdfQel::TPdfQel(TPdfDoc* doc, TQelStepItem* step) : FPdfDoc(doc), FStep(step) {}

TPdfQel::~TPdfQel() = default;

// Keeps each distinct text once, so a bad shape used by thousands of pads gives a single line in
// the warning.
void TPdfQel::message(const QString& text) {
  if (!fMessages.contains(text)) fMessages << text;
}

void TPdfQel::showMessages() {
  if (fMessages.isEmpty()) return;
  const QString text = fMessages.join(QLatin1Char('\n'));
  // The list is emptied before the message is shown, so the next sheet starts with none of these
  // texts even if showing them is interrupted.
  fMessages.clear();
  ShowMsg(text, MsgKind::Warning);
}

// Chooses the paper for one layer, or for the whole step when LayerID is not positive or finds no
// layer, and moves the origin so that board coordinates can be drawn as they are. Margin counts
// only in the choice of paper; the centring works with the bare box. EndSheet has to follow before
// the next BeginSheet, because FOrigin and FScaled hold just one sheet's transform.
void TPdfQel::BeginSheet(TPointF TableSize, int32_t LayerID, float Margin) {
  FScaled = false;
  const TQelLayerItem* layer = LayerID > 0 ? FStep->FLayers.GetFirstItemWithLayerID(LayerID) : nullptr;
  const TQelBox box = layer ? layer->BoundBox() : FStep->BoundBox();
  // The subtraction is done in 64 bits, so that the distance between two far-apart nanometre
  // coordinates cannot overflow a narrower type.
  double sx = nmToMm(int64_t(box.E) - box.W), sy = nmToMm(int64_t(box.N) - box.S);
  const double tw = TableSize.X, th = TableSize.Y;
  const SheetRow row = chooseSheet(sx + 2 * Margin, sy + 2 * Margin, tw, th);
  FPdfDoc->AddPage(row.size, row.landscape);
  FScaled = row.half;
  // A layer's box is in the same coordinates as its features, so only the box's own corner is
  // taken off: taking the step's corner off too would shift a fitted layer by the step's distance
  // from the origin, off the sheet for a board far from it.
  double ox = nmToMm(box.W), oy = nmToMm(box.S);
  // Size and corner are halved along with the scale, because the centring below and the
  // translation are in page millimetres. At 1:2 a corner at 100 mm lies 50 mm from the translated
  // origin.
  if (FScaled) sx /= 2, sy /= 2, ox /= 2, oy /= 2;
  const TMargins& page = FPdfDoc->Page();
  double cx, cy;
  if (row.landscape) {
    // In landscape the table's width is left free at the right, in portrait its height at the top.
    // With an inner width of 277, a table of 50 and a board of 127 mm, cx is 50. The lowest 33 mm
    // inside the margins stay free in both cases.
    cx = (page.InnerWidth() - tw - sx) / 2;
    cy = (page.InnerHeight() - 33 - sy) / 2;
  } else {
    cx = (page.InnerWidth() - sx) / 2;
    cy = (page.InnerHeight() - th - 33 - sy) / 2;
  }
  FOrigin = {float(page.Left + cx - ox), float(page.Bottom + 33 + cy - oy)};
  // The translation comes before the scale so that FOrigin itself is not halved; a board point p
  // lands on FOrigin + p, or FOrigin + p / 2 at half scale.
  FPdfDoc->Translate(FOrigin);
  if (FScaled) FPdfDoc->Scale(0.5f);
  FSheetSize = QLatin1String(row.name) + QStringLiteral("\r\n") + (FScaled ? QStringLiteral("1:2") : QStringLiteral("1:1"));
}

void TPdfQel::EndSheet() {
  // Undone in the reverse order of BeginSheet: the scale was applied last and has to go first, or
  // the translation would be taken back in halved units.
  if (FScaled) FPdfDoc->UnScale(0.5f);
  FPdfDoc->UnTranslate(FOrigin);
  showMessages();
}

namespace {

// Round marks and round-ended strokes of one width in a row go into one path painted once: a
// round mark is a dot (a stroke of no length with round caps as wide as the mark plus its
// outline), which looks as the filled and outlined circle does but takes a tenth of the page
// content. Large layers would otherwise hold hundreds of megabytes of page content in memory.
class StrokeRun {
public:
  explicit StrokeRun(TPdfDoc& doc) : fDoc(doc) {}
  // The last run is painted here. DrawLayer makes one StrokeRun for each set, so its strokes reach
  // the page before the next set changes the colour.
  ~StrokeRun() { flush(); }

  void dot(TPointF p, float widthPt) {
    start(widthPt);
    fDoc.Line(p, {p.X + 0.0001f, p.Y});  // a lineTo to the same point would be dropped
  }
  void line(TPointF a, TPointF b, float widthPt) {
    start(widthPt);
    fDoc.Line(a, b);
  }
  // Paints what has been collected and puts the line width back to the base width, which circles
  // drawn on their own afterwards depend on. Caps are not set here: dots come out round only while
  // the document's cap is round.
  void flush() {
    if (fCount == 0) return;
    fDoc.SetLineWidth(fWidth);
    fDoc.Stroke();
    fDoc.SetLineWidth(kPdfW);
    fCount = 0;
  }

private:
  void start(float widthPt) {
    // One path has one width, so a different width ends the run; the limit of 20000 keeps a single
    // path from growing without bound.
    if (fCount > 0 && (widthPt != fWidth || fCount >= 20000)) flush();
    fWidth = widthPt;
    ++fCount;
  }
  TPdfDoc& fDoc;
  float fWidth = 0;
  int fCount = 0;
};

// The width in points a feature goes into a run with, or 0 when it is drawn on its own.
float runWidth(const TQelFeature& f, bool& isDot) {
  const TQelShape* shape = f.Shape();
  if (dynamic_cast<const TQelFeHoleItem*>(&f)) {
    const auto* d = dynamic_cast<const TQelShDrillTool*>(shape);
    isDot = true;
    // A hole drawn on its own has an outline of kPdfW centred on its edge, which adds half of that
    // on each side: 1 mm gives 2.835 + 0.350 = 3.185 points.
    return d ? nmToMm(d->Width()) * float(kPdfK) + kPdfW : 0;
  }
  const auto* basic = dynamic_cast<const TQelShBasic*>(shape);
  if (!basic || (basic->Style() != ShRound && basic->Style() != ShPnp)) return 0;
  if (dynamic_cast<const TQelFePadItem*>(&f)) {
    isDot = true;
    // Pads are outlined with a quarter of the base width, so a 1 mm pad gives 2.835 + 0.088 =
    // 2.922 points.
    return nmToMm(basic->Width()) * float(kPdfK) + kPdfW / 4;
  }
  if (dynamic_cast<const TQelFeLine*>(&f)) {
    isDot = false;
    return nmToMm(basic->Width()) * float(kPdfK);
  }
  return 0;
}

}  // namespace

// Sets are painted in order, one over the other: a set with a nonzero FColor is white and so
// clears what earlier sets left beneath it. The guard puts the colours back to black on every way
// out, also when drawing throws.
void TPdfQel::DrawLayer(TQelLayerItem* layer, TPdfColor colour) {
  if (!layer) throw Exception(QStringLiteral("The board has no such layer to draw"));
  PdfDrawColor = colour;
  const auto restore = qScopeGuard([this] {
    PdfDrawColor = kPdfBlack;
    FPdfDoc->SetStrokeColor(kPdfBlack);
    FPdfDoc->SetFillColor(kPdfBlack);
  });
  const qsizetype total = layer->FeatureCount();
  qsizetype done = 0;
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
    TQelSetItem* set = layer->FSets.GetItem(s);
    const TPdfColor c = set->FColor != 0 ? kPdfWhite : PdfDrawColor;
    FPdfDoc->SetStrokeColor(c);
    FPdfDoc->SetFillColor(c);
    StrokeRun run(*FPdfDoc);
    for (qsizetype k = 0; k < set->FFeatures.Count(); ++k) {
      TQelFeature& f = *set->FFeatures.GetItem(k);
      bool isDot = false;
      // Features with a negative tag are not drawn; width 0 sends them to DrawFeature, which
      // returns at once.
      const float w = f.Tag() < 0 ? 0 : runWidth(f, isDot);
      if (w > 0 && isDot) {
        run.dot(nmToMm(f.Location()), w);
      } else if (w > 0) {
        // The cast relies on runWidth, which gives a positive width with isDot false for a
        // TQelFeLine and nothing else.
        run.line(nmToMm(f.Location()), nmToMm(static_cast<TQelFeSegment&>(f).EndLocation()), w);
      } else {
        // The collected strokes go to the page first, to keep the features' order: a cut-out
        // painted by DrawFeature must cover the earlier ones and not be covered by them.
        run.flush();
        DrawFeature(f);
      }
      // Large layers take seconds: the shared progress record tells the window how far we are.
      if (total > 20000 && (++done & 4095) == 0) QelProgress().SetFraction(float(done) / float(total));
    }
  }
}

// Draws a narrower stroke in the opposite colour along the middle of each slot, which leaves only
// a rim of the slot DrawLayer painted. It therefore has to run after DrawLayer for the same layer.
void TPdfQel::DrawHollowSlots(TQelLayerItem* layer) {
  if (!layer) return;
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
    TQelSetItem* set = layer->FSets.GetItem(s);
    const TPdfColor c = set->FColor != 0 ? PdfDrawColor : kPdfWhite;
    FPdfDoc->SetStrokeColor(c);
    FPdfDoc->SetFillColor(c);
    for (qsizetype k = 0; k < set->FFeatures.Count(); ++k) {
      const auto* slot = dynamic_cast<const TQelFeSlotItem*>(set->FFeatures.GetItem(k));
      if (!slot) continue;
      const auto* tool = dynamic_cast<const TQelShDrillTool*>(slot->Shape());
      const int32_t tag = tool ? tool->Tag() : 0;
      // Slots with a tool tag from 80 to 95 stay solid.
      if (tag >= 80 && tag <= 95) continue;
      const float a = nmToMm(tool ? tool->Width() : 0) * kK;
      // Takes six base line widths off, three on each side, but keeps at least a third of the
      // slot's width. A 2 mm slot of 5.669 points gets 3.569; a 1 mm slot of 2.835 would be left
      // with 0.734 and gets 0.945 instead.
      FPdfDoc->SetLineWidth(std::max(a - 2.1004724f, a / 3));
      TPointF prev = nmToMm(slot->Location());
      FPdfDoc->MoveTo(prev);
      for (qsizetype i = 0; i < slot->Segments().Count(); ++i) {
        const TQelPolyStepItem* st = slot->Segments().GetItem(i);
        const TPointF end = nmToMm(st->EndLocation);
        if (st->IsArc())
          FPdfDoc->Arc(prev, end, nmToMm(st->Center), st->PolyStepType() == psCWArc);
        else
          FPdfDoc->Line(prev, end);
        prev = end;
      }
      FPdfDoc->Stroke();
    }
  }
  FPdfDoc->SetLineWidth(W);
}

// Adds one contour to the current path and paints nothing; the caller strokes or fills. Each
// segment stores only its end, so the start is carried along in prev. No closing line is added
// beyond the polygon's own segments.
void TPdfQel::PolygonPath(const TQelPolygon& polygon) {
  TPointF prev = nmToMm(polygon.Start);
  FPdfDoc->MoveTo(prev);  // a new contour, never joined to the previous one
  for (qsizetype i = 0; i < polygon.Segments().Count(); ++i) {
    const TQelPolyStepItem* st = polygon.Segments().GetItem(i);
    const TPointF end = nmToMm(st->EndLocation);
    if (st->IsArc())
      FPdfDoc->Arc(prev, end, nmToMm(st->Center), st->PolyStepType() == psCWArc);
    else
      FPdfDoc->Line(prev, end);
    prev = end;
  }
}

// Draws a single feature in the document's current colours. The type tests are tried from the top
// and the first that matches decides.
void TPdfQel::DrawFeature(TQelFeature& f) {
  if (f.Tag() < 0) return;
  const TQelShape* shape = f.Shape();
  float p = 0;
  if (const auto* d = dynamic_cast<const TQelShDrillTool*>(shape))
    p = nmToMm(d->Width());
  else if (const auto* pr = dynamic_cast<const TQelShPrimitive*>(shape))
    p = nmToMm(pr->Width());
  const TPointF loc = nmToMm(f.Location());
  if (dynamic_cast<TQelFeHoleItem*>(&f)) {
    FPdfDoc->Circle(loc, p / 2);
    FPdfDoc->StrokeAndFill();
  } else if (auto* seg = dynamic_cast<TQelFeSegment*>(&f)) {
    const auto* prim = dynamic_cast<const TQelShPrimitive*>(shape);
    const bool square = prim && (prim->Style() == ShRect || prim->Style() == ShSquare);
    FPdfDoc->SetLineWidth(p * kK);
    if (square) FPdfDoc->SetLineCap(TPdfLineCap::Square);
    if (auto* arc = dynamic_cast<TQelFeArc*>(&f))
      FPdfDoc->Arc(loc, nmToMm(arc->EndLocation()), nmToMm(arc->Center()), arc->ClockWise());
    else
      FPdfDoc->Line(loc, nmToMm(seg->EndLocation()));
    FPdfDoc->Stroke();
    // The round cap has to come back, since the dots and lines of StrokeRun use whatever cap is
    // set.
    if (square) FPdfDoc->SetLineCap(TPdfLineCap::Round);
    FPdfDoc->SetLineWidth(W);
  } else if (auto* text = dynamic_cast<TQelFeTextItem*>(&f)) {
    if (text->Text().isEmpty()) return;
    const auto* font = dynamic_cast<const TQelShFont*>(shape);
    const QString oldName = FPdfDoc->FontName();
    const float oldSize = FPdfDoc->FontSize();
    FPdfDoc->SetFontName(QStringLiteral("Courier"));
    FPdfDoc->SetFontSize(nmToMm(font ? font->CellHeight() : 0) * kK);
    const TPdfColor fill = FPdfDoc->FillColor();
    // Text is painted in the font colour, so the fill colour is lent to it and given back below
    // together with font name and size.
    FPdfDoc->SetFillColor(FPdfDoc->FontColor());
    FPdfDoc->Translate(loc);
    FPdfDoc->Rotate(text->Rotation());
    FPdfDoc->TextOut(text->Text(), {0, 0}, false);
    FPdfDoc->UnRotate(text->Rotation());
    FPdfDoc->UnTranslate(loc);
    FPdfDoc->SetFillColor(fill);
    FPdfDoc->SetFontName(oldName);
    FPdfDoc->SetFontSize(oldSize);
  } else if (dynamic_cast<TQelFePadItem*>(&f)) {
    DrawShape(loc, shape);
  } else if (auto* region = dynamic_cast<TQelFePolygonItem*>(&f)) {
    FPdfDoc->SetLineWidth(W / 4);
    PolygonPath(region->Polygon().Outer());
    FPdfDoc->StrokeAndFill();
    if (region->Polygon().CutOuts().Count() > 0) {
      // Cut-outs are not left open in the path but painted over the finished region in the
      // inverted colour, so they also cover whatever was drawn beneath the region.
      FPdfDoc->InvertColor();
      for (qsizetype i = 0; i < region->Polygon().CutOuts().Count(); ++i) {
        PolygonPath(*region->Polygon().CutOuts().GetItem(i));
        FPdfDoc->StrokeAndFill();
      }
      FPdfDoc->UnInvertColor();
    }
    FPdfDoc->SetLineWidth(W);
  } else if (auto* slot = dynamic_cast<TQelFeSlotItem*>(&f)) {
    // With FDrawOmitSlots set, only slots whose shape has a tag from 90 to 95 are drawn.
    if (FDrawOmitSlots && !(shape && shape->Tag() >= 90 && shape->Tag() <= 95)) return;
    const auto* tool = dynamic_cast<const TQelShDrillTool*>(shape);
    // The lower limit keeps a slot visible when its tool is missing or has no width.
    FPdfDoc->SetLineWidth(std::max(nmToMm(tool ? tool->Width() : 0), 0.35007874f) * kK);
    TPointF prev = loc;
    FPdfDoc->MoveTo(prev);
    for (qsizetype i = 0; i < slot->Segments().Count(); ++i) {
      const TQelPolyStepItem* st = slot->Segments().GetItem(i);
      const TPointF end = nmToMm(st->EndLocation);
      if (st->IsArc())
        FPdfDoc->Arc(prev, end, nmToMm(st->Center), st->PolyStepType() == psCWArc);
      else
        FPdfDoc->Line(prev, end);
      prev = end;
    }
    FPdfDoc->Stroke();
    FPdfDoc->SetLineWidth(W);
  } else if (dynamic_cast<TQelFeComponent*>(&f)) {
    drawComponent(f);
  }
}

// Marks a component with a dot, its designator, its outline if it has a valid one, and either a
// square on the first pin or a small cross beside the dot.
void TPdfQel::drawComponent(TQelFeature& f) {
  auto& comp = static_cast<TQelFeComponent&>(f);
  const TPointF loc = nmToMm(comp.Location());
  FPdfDoc->SetLineWidth(W);
  FPdfDoc->Circle(loc, 0.25f);
  FPdfDoc->StrokeAndFill();
  const QString des = comp.Des().trimmed();
  if (!des.isEmpty()) {
    const float oldSize = FPdfDoc->FontSize();
    FPdfDoc->SetFontSize(2.1166666f);
    const float w = FPdfDoc->TextWidth(des, false);
    // The baseline sits FontHeight·0.83 points below the location, so that the designator's
    // letters stand across it; TextOut takes millimetres.
    FPdfDoc->TextOut(des, {loc.X - w / 2, loc.Y - FPdfDoc->FontHeight() * 0.83f / float(kPdfK)}, false);
    FPdfDoc->SetFillColor(FPdfDoc->FillColor());
    FPdfDoc->SetFontSize(oldSize);
  }
  if (comp.HasOutline()) {
    if (const TQelPolygon* outline = comp.GetOutline(QString())) {
      // The outline is relative to the component, so a moved copy is drawn. It is stroked without
      // a fill to leave what lies inside it visible.
      const auto moved = outline->Clone(comp.Location(), 0, false);
      if (moved->IsValid(0, 0)) {
        PolygonPath(*moved);
        FPdfDoc->Stroke();
      }
    }
  }
  // A keyed component whose pins were never read has no first pin to mark: it gets the cross,
  // rather than an index into an empty pin list.
  if (comp.HasKey() && comp.Pins().Count() > 0) {
    FPdfDoc->SetLineJoin(TPdfLineJoin::Miter);
    FPdfDoc->SetLineCap(TPdfLineCap::Square);
    // Pin locations are offsets from the component, hence the addition.
    FPdfDoc->RegularPolygon(add(loc, nmToMm(comp.Pins().GetItem(0)->Location())), 0.3f, 4);
    FPdfDoc->StrokeAndFill();
    FPdfDoc->SetLineJoin(TPdfLineJoin::Round);
    FPdfDoc->SetLineCap(TPdfLineCap::Round);
  } else {
    FPdfDoc->SetLineWidth(W / 2);
    // Unturned, the cross sits up and left of the location, about 0.46 mm away and clear of the
    // dot of radius 0.25; it turns with the component and so shows its orientation.
    FPdfDoc->Cross(add(loc, rotated({-0.325f, 0.325f}, comp.Rot())), 0.1f, QString());
    FPdfDoc->Stroke();
    FPdfDoc->SetLineWidth(W);
  }
}

// Draws a shape centred on location. The guards run in reverse order of declaration, so the
// rotation is undone before the translation, and they also cover the early returns of
// drawShapeBody.
void TPdfQel::DrawShape(TPointF location, const TQelShape* shape) {
  FPdfDoc->Translate(location);
  const auto undo = qScopeGuard([&] {
    FPdfDoc->UnTranslate(location);
    FPdfDoc->SetLineWidth(W);
  });
  const auto* prim = dynamic_cast<const TQelShPrimitive*>(shape);
  // Polygon shapes are drawn without a rotation.
  const bool turns = prim && !dynamic_cast<const TQelShPolygonShape*>(shape);
  const float rot = turns ? prim->Rotation() : 0;
  if (turns) FPdfDoc->Rotate(-rot);
  const auto unturn = qScopeGuard([&] {
    if (turns) FPdfDoc->UnRotate(-rot);
  });
  drawShapeBody(shape);
}

// Draws the shape around the origin, in the transform DrawShape has set up. The caller resets the
// line width, but caps and joins have to be restored here before each return. A null shape fails
// every cast and ends in the message at the bottom.
void TPdfQel::drawShapeBody(const TQelShape* shape) {
  TPdfDoc& d = *FPdfDoc;
  auto mitre = [&] {
    d.SetLineJoin(TPdfLineJoin::Miter);
    d.SetLineCap(TPdfLineCap::Square);
  };
  auto rounded = [&] {
    d.SetLineJoin(TPdfLineJoin::Round);
    d.SetLineCap(TPdfLineCap::Round);
  };
  if (const auto* m = dynamic_cast<const TQelShMoire*>(shape)) {
    const float ring = nmToMm(m->RingWidth()), gap = nmToMm(m->RingGap());
    d.SetLineWidth(ring * kK);
    // The stroke is centred on the circle, so half a ring is taken off to keep the outer edge at
    // half the width. With width 10, ring 1 and gap 0.5 the radii are 4.5, 3 and 1.5; the next
    // would be 0, so the loop stops after three rings even if more are asked for.
    float r = (nmToMm(m->Width()) - ring) / 2;
    // The outer ring is always drawn; the test for room comes after each circle, so a moiré
    // narrower than three ring widths still shows its ring.
    for (int i = 0; i < m->RingCount(); ++i) {
      d.Circle({0, 0}, r);
      r = r - ring - gap;
      if (r < ring) break;
    }
    d.Stroke();
    // Butt caps end the spokes exactly at half the spoke length; other caps would lengthen them.
    d.SetLineCap(TPdfLineCap::Butt);
    d.SetLineWidth(nmToMm(m->SpokeWidth()) * kK);
    d.Cross({0, 0}, nmToMm(m->SpokeLength()) / 2, QString());
    d.Stroke();
    d.SetLineCap(TPdfLineCap::Round);
  } else if (const auto* dn = dynamic_cast<const TQelShDonut*>(shape)) {
    // The donut is one thick stroke along the middle of its band. Outer 10 and inner 6 give a band
    // t of 2 and a radius a of 4, so the stroke reaches from 3 to 5.
    const float t = (nmToMm(dn->Width()) - nmToMm(dn->Inner())) / 2;
    d.SetLineWidth(t * kK);
    mitre();
    const float a = (nmToMm(dn->Width()) - t) / 2;
    switch (dn->Style()) {
      case ShRound: d.Circle({0, 0}, a); break;
      case ShHexagon: d.RegularPolygon({0, 0}, a, 6); break;
      case ShOctagon: d.RegularPolygon({0, 0}, a, 8); break;
      case ShSquare: d.Rectangle({-a, -a}, 2 * a, 2 * a); break;
      default: break;
    }
    d.Stroke();
    rounded();
    const auto* th = dynamic_cast<const TQelShThermal*>(shape);
    if (th && th->SpokeCount() > 0) {
      d.SetLineCap(TPdfLineCap::Butt);
      d.InvertColor();
      // Distance from the centre to the middle of the band where a spoke crosses it. On a polygon
      // that is the middle of a side, nearer than the corner: with a = 4, 3.464 for the hexagon
      // and 3.696 for the octagon.
      const float q = dn->Style() == ShHexagon   ? a * float(std::cos(M_PI / 6))
                      : dn->Style() == ShOctagon ? a * float(std::cos(M_PI / 8))
                                                 : a;
      const float sw = nmToMm(th->SpokeWidth());
      for (int i = 0; i < th->SpokeCount(); ++i) {
        // The line width is still the band's t, so this short line across the spoke's direction
        // paints a block t deep and sw wide, which opens a gap in the band.
        d.Line({q, -sw / 2}, {q, sw / 2});
        d.Stroke();
        // After the last spoke the turns add up to 360 degrees, so no counter-rotation is needed.
        d.Rotate(360.0f / float(th->SpokeCount()));
      }
      d.SetLineCap(TPdfLineCap::Round);
      d.UnInvertColor();
    }
  } else if (const auto* rr = dynamic_cast<const TQelShRounded*>(shape)) {
    d.SetLineWidth(W / 4);
    const float h = nmToMm(rr->Width()) / 2, v = nmToMm(rr->Height()) / 2, c = nmToMm(rr->Cut());
    const bool arc = rr->Style() == ShRound;
    // Cuts a corner with a clockwise quarter arc or a straight chamfer. It leaves cur alone, so
    // each caller has to set cur to the corner's end.
    auto corner = [&](TPointF from, TPointF to, TPointF centre) {
      if (arc)
        d.Arc(from, to, centre, true);
      else
        d.Line(from, to);
    };
    // The outline runs clockwise from the left side just below the top left corner. With width 4,
    // height 2 and cut 0.5 it starts at (-2, 0.5), and the first corner ends at (-1.5, 1). Corners
    // that are switched off are drawn square.
    TPointF cur{-h, v - c};
    d.MoveTo(cur);
    auto lineTo = [&](TPointF p) {
      d.Line(cur, p);
      cur = p;
    };
    if (rr->NW()) {
      corner(cur, {c - h, v}, {c - h, v - c});
      cur = {c - h, v};
    } else {
      lineTo({-h, v});
    }
    if (rr->NE()) {
      lineTo({h - c, v});
      corner(cur, {h, v - c}, {h - c, v - c});
      cur = {h, v - c};
    } else {
      lineTo({h, v});
    }
    if (rr->SE()) {
      lineTo({h, c - v});
      corner(cur, {h - c, -v}, {h - c, c - v});
      cur = {h - c, -v};
    } else {
      lineTo({h, -v});
    }
    if (rr->SW()) {
      lineTo({c - h, -v});
      corner(cur, {-h, c - v}, {c - h, c - v});
      cur = {-h, c - v};
    } else {
      lineTo({-h, -v});
    }
    lineTo({-h, v - c});
    d.StrokeAndFill();
  } else if (const auto* rc = dynamic_cast<const TQelShRect*>(shape)) {
    d.SetLineWidth(W / 4);
    const float h = nmToMm(rc->Width()) / 2, v = nmToMm(rc->Height()) / 2;
    switch (rc->Style()) {
      case ShDiamond:
        d.MoveTo({-h, 0});
        d.Line({0, v});
        d.Line({h, 0});
        d.Line({0, -v});
        d.Line({-h, 0});
        break;
      case ShOval:
        // Two straight sides joined by half circles of radius v, each made of two quarter arcs. A
        // 6 by 2 mm oval has its arc centres at (-2, 0) and (2, 0).
        d.MoveTo({v - h, v});
        d.Line({h - v, v});
        d.Arc({h - v, v}, {h, 0}, {h - v, 0}, true);
        d.Arc({h, 0}, {h - v, -v}, {h - v, 0}, true);
        d.Line({v - h, -v});
        d.Arc({v - h, -v}, {-h, 0}, {v - h, 0}, true);
        d.Arc({-h, 0}, {v - h, v}, {v - h, 0}, true);
        break;
      case ShRect: d.Rectangle({-h, -v}, 2 * h, 2 * v); break;
      case ShTriangle:
        d.MoveTo({-h, -v});
        d.Line({0, v});
        d.Line({h, -v});
        d.Line({-h, -v});
        break;
      default: message(QStringLiteral("Invalid shape style for TQelShRect; shape ignored")); return;
    }
    d.StrokeAndFill();
  } else if (const auto* b = dynamic_cast<const TQelShBasic*>(shape)) {
    d.SetLineWidth(W / 4);
    mitre();
    const float r = nmToMm(b->Width()) / 2;
    switch (b->Style()) {
      case ShRound:
      case ShPnp: d.Circle({0, 0}, r); break;
      case ShHexagon: d.RegularPolygon({0, 0}, r, 6); break;
      case ShOctagon: d.RegularPolygon({0, 0}, r, 8); break;
      case ShSquare: d.Rectangle({-r, -r}, 2 * r, 2 * r); break;
      default:
        // The mitred joins are already set at this point, so they have to be reset before leaving
        // early.
        rounded();
        message(QStringLiteral("Invalid shape style for TQelShBasic"));
        return;
    }
    d.StrokeAndFill();
    rounded();
  } else if (const auto* ps = dynamic_cast<const TQelShPolygonShape*>(shape)) {
    d.SetLineWidth(W / 4);
    PolygonPath(ps->Polygon().Outer());
    d.StrokeAndFill();
    if (ps->Polygon().CutOuts().Count() > 0) {
      d.InvertColor();
      for (qsizetype i = 0; i < ps->Polygon().CutOuts().Count(); ++i) {
        PolygonPath(*ps->Polygon().CutOuts().GetItem(i));
        d.StrokeAndFill();
      }
      d.UnInvertColor();
    }
  } else if (const auto* us = dynamic_cast<const TQelShUserShape*>(shape)) {
    for (qsizetype i = 0; i < us->Prims().Count(); ++i) {
      const TQelShape* prim = us->Prims().GetItem(i);
      const bool clear = prim->Tag() == 1;
      if (clear) d.InvertColor();
      // Each part goes through DrawShape again with its own place and rotation, inside the
      // transform of the whole shape; Prims and Locs are matched by index. Parts with tag 1 are
      // painted inverted and clear what earlier parts drew, so the order counts.
      DrawShape(nmToMm(us->Locs().GetPoint(i)), prim);
      if (clear) d.UnInvertColor();
    }
  } else {
    message(QStringLiteral("Undefined shape type ignored: ") +
            (shape ? shape->ClassName() : QStringLiteral("(none)")));
  }
}
