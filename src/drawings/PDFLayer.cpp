/*
 * Draws one board step on a page, either as its outline with one or more layers over it or as a
 * drill template with lettered hole crosses and a tool table. Each entry point gets its step from
 * pageStep, begins the sheet, draws the outline, then the layers or holes, and ends the sheet. The
 * drawing object is given a plain pointer to the step, so the PageStep has to outlive it. For a
 * template the tool records come first, since they decide both the room the table needs and the
 * letters at the holes.
 */
#include "drawings/PDFLayer.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "drawings/PdfFlatten.h"
#include "geometry/QelLayers.h"
#include "platform/CommaText.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace {

constexpr TPdfColor kGreen = 0x0700CC00;  // red 0, green 204, blue 0

bool drawnMirrored(int32_t id) { return id == 4241 || (id >= 4274 && id <= 4301); }

// The step a page draws: the flattened panel, a mirrored copy, or the caller's step itself.
struct PageStep {
  // Empty when the caller's own step is drawn; step then points at an object this struct does not
  // own.
  std::unique_ptr<TQelStepItem> owned;
  TQelStepItem* step = nullptr;
};

// A null result from flattenForDrawing means the step is used as it is. Mirroring works on a
// clone, so the caller's board keeps its coordinates.
PageStep pageStep(TQelStepItem* AStep, bool mirrored) {
  PageStep r;
  r.owned = flattenForDrawing(*AStep);
  r.step = r.owned ? r.owned.get() : AStep;
  if (mirrored) {
    // Seen from below: mirrored about x = 0, then moved back over the board's own span.
    auto copy = r.step->Clone();
    const TQelBox box = r.step->BoundBox();
    for (qsizetype i = 0; i < copy->FLayers.Count(); ++i) {
      TQelLayerItem* l = copy->FLayers.GetItem(i);
      l->Mirror(0, true);
      // With W = 10 and E = 110, x = 30 becomes -30 and then 90, so the board still spans 10 to
      // 110.
      l->Offset({int32_t(int64_t(box.W) + box.E), 0});
      l->CalculateBoundingBox(true);
    }
    copy->SetBoundBox(box);
    // This releases a flattened step held until now, so step must be pointed at the copy straight
    // after.
    r.owned = std::move(copy);
    r.step = r.owned.get();
  }
  return r;
}

TQelLayerItem* requiredLayer(TQelStepItem* step, int32_t id) {
  TQelLayerItem* l = step->FLayers.GetFirstItemWithLayerID(id);
  if (!l) throw Exception(QStringLiteral("The board has no layer %1 to draw").arg(id));
  return l;
}

}  // namespace

void drawOutline(TPdfQel& q, TQelStepItem& step, bool omitScoring) {
  TQelLayerItem* outline = step.FLayers.GetFirstItemWithLayerID(256);
  if (!outline) return;
  std::vector<std::pair<TQelFeature*, int32_t>> kept;
  const auto restore = qScopeGuard([&] {
    for (auto& [f, tag] : kept) f->SetTag(tag);
  });
  for (qsizetype s = 0; s < outline->FSets.Count(); ++s) {
    TQelSetItem* set = outline->FSets.GetItem(s);
    for (qsizetype k = 0; k < set->FFeatures.Count(); ++k) {
      TQelFeature* f = set->FFeatures.GetItem(k);
      // The choice goes by the shape's tag, but the mark is set on the feature's own tag. A
      // feature without a shape counts as 0 and stays.
      const int32_t tag = f->Shape() ? f->Shape()->Tag() : 0;
      if ((tag >= 40 && tag <= 59) || (omitScoring && tag == 95)) {
        kept.emplace_back(f, f->Tag());
        f->SetTag(-1);
      }
    }
  }
  q.DrawLayer(outline, kPdfBlack);
}

QString TPDFLayer::Draw(TPdfDoc* pdf, TQelStepItem* AStep, int32_t Layer) {
  // Checked on the caller's step first, so a missing layer raises its error before a sheet is
  // begun.
  requiredLayer(AStep, Layer);
  PageStep page = pageStep(AStep, drawnMirrored(Layer));
  TPDFLayer q(pdf, page.step);
  q.BeginSheet({0, 0}, Layer == 4182 || Layer == 4183 ? Layer : 0, 0);
  q.FDrawOmitSlots = !(Layer == 765 || Layer == 766);
  drawOutline(q, *page.step, q.FDrawOmitSlots);
  q.DrawLayer(requiredLayer(page.step, Layer), kPdfBlack);
  q.EndSheet();
  return q.FSheetSize;
}

// A listed layer the step lacks is passed over here, unlike in the single-layer form. If both 4182
// and 4183 are listed, the later one sets the fit.
QString TPDFLayer::Draw(TPdfDoc* pdf, TQelStepItem* AStep, const QString& IDs, bool m) {
  std::vector<int32_t> ids;
  for (const QString& s : IDs.split(QLatin1Char(','))) ids.push_back(StrToInt(s.trimmed()));
  int32_t fit = 0;
  for (int32_t id : ids)
    if (id == 4182 || id == 4183) fit = id;
  PageStep page = pageStep(AStep, m);
  TPDFLayer q(pdf, page.step);
  q.BeginSheet({0, 0}, fit, 0);
  q.FDrawOmitSlots = true;
  drawOutline(q, *page.step, true);
  // Order counts: "769,768" draws 769 in black and then 768 in green, while "768,769" draws both
  // in black.
  const bool maskUnderLegend = ids.size() == 2 && ((ids[0] == 769 && ids[1] == 768) || (ids[0] == 1025 && ids[1] == 1024));
  for (size_t i = 0; i < ids.size(); ++i)
    if (TQelLayerItem* l = page.step->FLayers.GetFirstItemWithLayerID(ids[i]))
      q.DrawLayer(l, maskUnderLegend && i == 1 ? kGreen : kPdfBlack);
  q.EndSheet();
  return q.FSheetSize;
}

TDrlRepRec TDrlRepRec::Create(const QString& s) {
  const QStringList f = splitCommaText(s);
  TDrlRepRec r;
  r.dia = f.isEmpty() ? 0 : StrToIntDef(f.at(0), 0);
  r.qty = f.size() > 1 ? StrToIntDef(f.at(1), 0) : 0;
  // The third field must be present and empty to mean plated; a line of two fields counts as
  // unplated.
  r.plt = f.size() > 2 && f.at(2).isEmpty();
  // An unplated 0.3 mm tool gets 1000300000 and so sorts behind a plated 3 mm one at 3000000.
  r.cmp = r.plt ? r.dia : int64_t(r.dia) + 1000000000;
  return r;
}

QString TDrlRepRec::DiameterText(int32_t nm, int minDecimals, int maxDecimals) {
  QString text;
  appendScaledDecimal(text, nm, 6, minDecimals, maxDecimals);
  return text;
}

QString TDrlRepRec::AsText() const {
  return sym + QLatin1Char('|') + DiameterText(dia, 1, 2) + QLatin1Char('|') + QString::number(qty) +
         QLatin1Char('|') + (plt ? QStringLiteral("Yes") : QStringLiteral("No"));
}

bool TDrlRepRec::IsSameTool(const TQelFeature* fe) const {
  const auto* mech = dynamic_cast<const TQelFeMech*>(fe);
  if (!mech || !(dynamic_cast<const TQelFeHoleItem*>(fe) || dynamic_cast<const TQelFeSlotItem*>(fe))) return false;
  const auto* tool = dynamic_cast<const TQelShDrillTool*>(fe->Shape());
  if (!tool) return false;
  const bool plated = mech->Plating() || !tool->Name().contains(QLatin1String("NP"), Qt::CaseInsensitive);
  return tool->Width() == dia && plated == plt;
}

void TPDFTemplate::InitPage() {
  FTbl = FLay->DrillToolReport(false).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  int32_t most = 0;
  for (qsizetype i = 1; i < FTbl.size(); ++i) {
    const TDrlRepRec r = TDrlRepRec::Create(FTbl.at(i));
    if (r.dia == 0 || r.qty <= 0) continue;
    FToolArray.push_back(r);
    most = std::max(most, r.qty);
  }
  std::stable_sort(FToolArray.begin(), FToolArray.end(),
                   [](const TDrlRepRec& a, const TDrlRepRec& b) { return a.cmp < b.cmp; });
  bool blankGiven = false;
  char16_t letter = u'A';
  for (TDrlRepRec& r : FToolArray) {
    // The first tool with the highest count keeps an empty symbol: counts of 4, 120 and 16 give A,
    // blank and B.
    if (!blankGiven && r.qty == most) {
      blankGiven = true;
      continue;
    }
    r.sym = QString(QChar(letter++));
  }
  FTbl = {QStringLiteral("Symbol|Diameter|Qty|Plated")};
  for (const TDrlRepRec& r : FToolArray) FTbl << r.AsText();
  qsizetype longest = 0;
  for (const QString& row : FTbl) longest = std::max(longest, row.size());
  // With the 26-character heading as the longest row, the table asks for (26 + 3) * 0.235 + 8 =
  // 14.815 mm.
  BeginSheet({float((longest + 3) * 0.235 + 8), float(FTbl.size() * 4.5278)}, 0, 5);
}

QString TPDFTemplate::DrawTemplate(TPdfDoc* pdf, TQelStepItem* AStep, int32_t Layer) {
  requiredLayer(AStep, Layer);
  PageStep page = pageStep(AStep, false);
  TPDFTemplate q(pdf, page.step);
  q.FLayID = Layer;
  q.FLay = requiredLayer(page.step, Layer);
  // The non-plated drill's holes are unplated whatever their tools were called in the file they
  // came from: its page lists and marks them so, without touching the board.
  std::unique_ptr<TQelLayerItem> unplated;
  if (TQelLayerID(Layer).IsDrillNP()) {
    unplated = q.FLay->Clone(0, 0, 0, false);
    unplated->MarkHolesUnplated();
    q.FLay = unplated.get();
  }
  // Begins the sheet and fills FToolArray, so it has to precede the outline and the crosses.
  q.InitPage();
  drawOutline(q, *page.step, false);
  const float oldSize = pdf->FontSize();
  pdf->SetFontSize(6);
  for (qsizetype s = 0; s < q.FLay->FSets.Count(); ++s) {
    TQelSetItem* set = q.FLay->FSets.GetItem(s);
    const TPdfColor c = set->FColor != 0 ? kPdfWhite : kPdfBlack;
    pdf->SetStrokeColor(c);
    pdf->SetFillColor(c);
    for (qsizetype k = 0; k < set->FFeatures.Count(); ++k) {
      const TQelFeature* f = set->FFeatures.GetItem(k);
      // Slots get no cross, though IsSameTool would match them.
      if (!dynamic_cast<const TQelFeHoleItem*>(f)) continue;
      const auto* tool = dynamic_cast<const TQelShDrillTool*>(f->Shape());
      QString sym;
      for (const TDrlRepRec& r : q.FToolArray)
        if (r.IsSameTool(f)) {
          sym = r.sym;
          break;
        }
      q.FPdfDoc->Cross(nmToMm(f->Location()), nmToMm(tool ? tool->Width() : 0) / 2, sym);
    }
    pdf->Stroke();  // per set: clear sets are white
  }
  // The last set may have been a white one.
  pdf->SetStrokeColor(kPdfBlack);
  pdf->SetFillColor(kPdfBlack);
  const TQelBox box = page.step->BoundBox();
  const float w = nmToMm(int64_t(box.E) - box.W), h = nmToMm(int64_t(box.N) - box.S);
  pdf->DimH(nmToMm(box.SW()), w, -4, FormatFloat(QStringLiteral("0.0##"), w));
  pdf->DimV(nmToMm(box.SW()), h, -4, FormatFloat(QStringLiteral("0.0##"), h));
  pdf->SetFontSize(oldSize);
  q.EndSheet();
  pdf->NotesTable(q.FTbl);
  q.FTbl.clear();
  return q.FSheetSize;
}
