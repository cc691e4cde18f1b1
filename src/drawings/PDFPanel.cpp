/*
 * Draws a panel of boards on one PDF sheet, with fiducial symbols, optional dimensions, a label on
 * each board and a block of notes. The panel report supplies pads, holes, offsets and step; the
 * geometry comes from the layers of the panel and its boards. The notes are composed first,
 * because their extent goes into BeginSheet and because the same pass assigns the symbols that are
 * drawn later. Dimensions stack outwards from the panel edge in levels, so each group starts where
 * the previous one stopped. The notes are printed after EndSheet, and the text left in FSheetSize
 * is returned for the title block.
 */
#include "drawings/PDFPanel.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "drawings/PDFUtils.h"
#include "drawings/PdfFlatten.h"
#include "platform/NumberFormat.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// f1 and f2 take nanometres, while f3 takes a value already in millimetres; f2(1250000) gives
// "1.25".
QString f1(int64_t nm) { return FormatFloat(QStringLiteral("0.0"), double(nm) / 1e6); }
QString f2(int64_t nm) { return FormatFloat(QStringLiteral("0.0#"), double(nm) / 1e6); }
QString f3(double mm) { return FormatFloat(QStringLiteral("0.0##"), mm); }

// A shape number outside 0 to 2 yields no shape word, so the table is never indexed out of range.
// Shape 0 with size 1500000 gives "round 1.5".
QString padText(const TPnlRptPad& p) {
  static const char* kShapes[] = {"round", "square", "cross"};
  const QString shape = p.Shape >= 0 && p.Shape <= 2 ? QLatin1String(kShapes[p.Shape]) : QString();
  return shape + QLatin1Char(' ') + f2(p.Size);
}

QString cornerWord(TPnlRptAnchorStyle a) {
  switch (a) {
    case asUnspecified: return QStringLiteral("board");
    case asSW: return QStringLiteral("bottom left");
    case asSE: return QStringLiteral("bottom right");
    case asNE: return QStringLiteral("top right");
    case asNW: return QStringLiteral("top left");
  }
  return {};
}

// True when a rotation lies within 45 degrees of a quarter or three-quarter turn, where a box's
// width and height trade places. fmod keeps the sign, so -90 is first lifted to 270.
bool quarterSwap(double rot) {
  double r = std::fmod(rot, 360.0);
  if (r < 0) r += 360;
  return (r >= 45 && r <= 135) || (r >= 225 && r <= 315);
}

}  // namespace

// The symbol sorts the pads: "BAD" for a panel's bad mark, "BRD" for a board's, and empty for a
// fiducial, which gets its letter in collectNotes. n is the pad's index in the report.
TFidRec TFidRec::Create(const TPnlRptPad& p, int32_t n) {
  TFidRec r;
  r.Loc = p.Location;
  if (p.Bottom)
    r.Bot = n;
  else
    r.Top = n;
  if (p.Bad) r.Symbol = p.Panel ? QStringLiteral("BAD") : QStringLiteral("BRD");
  return r;
}

// The cast is unchecked, so FStep must be a container; both DrawPanel overloads take one.
TQelStepContainer* TPDFPanel::panel() const { return static_cast<TQelStepContainer*>(FStep); }

QString TPDFPanel::DrawPanel(TPdfDoc* pdf, TQelStepContainer* AStep, bool NoDim, bool ShowTabs) {
  return DrawPanel(pdf, AStep, AStep->GetPanelReport(QString()), NoDim, ShowTabs);
}

// Each call uses a fresh object, so no notes or fiducials carry over from one panel to the next.
QString TPDFPanel::DrawPanel(TPdfDoc* pdf, TQelStepContainer* AStep, const QString& report, bool NoDim, bool ShowTabs) {
  TPDFPanel q(pdf, AStep);
  return q.Run(report, NoDim, ShowTabs);
}

QString TPDFPanel::Run(const QString& report, bool NoDim, bool ShowTabs) {
  // Must be set before collectNotes, which writes the step and spacing as text when dimensions are
  // off.
  FDrawDims = !NoDim;
  FDrawTabs = ShowTabs;
  FPnlRpt.Create(report);
  collectNotes();
  drawContent();
  drawFiducials();
  if (FDrawDims) drawDimensions();
  drawBoardLabels();
  EndSheet();
  FPdfDoc->NotesBlock(FTbl);
  FTbl.clear();
  return FSheetSize;
}

void TPDFPanel::collectNotes() {
  const TPnlRpt& r = FPnlRpt;
  FFidArray.clear();
  QString B;
  for (size_t i = 0; i < r.Pads.size(); ++i) {
    const TPnlRptPad& pad = r.Pads[i];
    // The first board bad mark that is met supplies the position text; later ones leave it
    // unchanged.
    if (pad.Bad && !pad.Panel && B.isEmpty())
      B = QStringLiteral("Board marks X ") + f1(pad.Distance.Distance.X) + QStringLiteral(" Y ") +
          f1(pad.Distance.Distance.Y) + QStringLiteral(" from ") + cornerWord(pad.Distance.Anchor) +
          QStringLiteral(" corner");
    const TFidRec rec = TFidRec::Create(pad, int32_t(i));
    // Pads at exactly the same location share one record, so a top and a bottom pad become one
    // symbol. The record keeps the symbol of the pad that came first, and a later pad on the same
    // side replaces the index.
    auto same = std::find_if(FFidArray.begin(), FFidArray.end(), [&](const TFidRec& f) { return f.Loc == rec.Loc; });
    if (same == FFidArray.end())
      FFidArray.push_back(rec);
    else if (pad.Bottom)
      same->Bot = int32_t(i);
    else
      same->Top = int32_t(i);
  }
  QStringList notes;
  for (TFidRec& f : FFidArray) {
    // Board bad marks get no description here, since their position is already in B.
    if (f.Symbol == QLatin1String("BRD")) continue;
    auto side = [&](int32_t idx) {
      // A negative index means no pad on that side; such a side, or a pad of size below 1, gives
      // empty text and drops out of the description.
      return idx >= 0 && r.Pads[size_t(idx)].Size >= 1 ? padText(r.Pads[size_t(idx)]) : QString();
    };
    const QString top = side(f.Top), bottom = side(f.Bot);
    QString desc;
    if (top.compare(bottom, CI) != 0) {
      if (!top.isEmpty()) desc = QStringLiteral("Top ") + top;
      if (!top.isEmpty() && !bottom.isEmpty()) desc += QStringLiteral("; ");
      if (!bottom.isEmpty()) desc += QStringLiteral("Bottom ") + bottom;
    } else {
      desc = QStringLiteral("Both sides ") + top;
    }
    if (f.Symbol.isEmpty()) {
      // Equal descriptions share a letter, and the index in notes gives that letter. Descriptions
      // "Top round 1.0", "Both sides round 1.0", "Top round 1.0" become A, B, A, with two lines in
      // the notes.
      qsizetype k = notes.indexOf(desc);
      if (k < 0) {
        notes << desc;
        k = notes.size() - 1;
      }
      f.Symbol = QChar(char16_t(u'A' + k));
    } else if (f.Symbol == QLatin1String("BAD")) {
      // Panel marks go in front, so the board position text stays last.
      B = B.isEmpty() ? desc : desc + QStringLiteral("; ") + B;
    }
  }
  FTbl.clear();
  for (qsizetype k = 0; k < notes.size(); ++k)
    FTbl << QChar(char16_t(u'A' + k)) + QStringLiteral(" = Fiducial: ") + notes.at(k);
  if (!B.isEmpty()) FTbl << QStringLiteral("\u25CB = Bad marks: ") + B;
  // With dimensions on, drawDimensions shows these figures instead.
  if (r.IsArray() && !FDrawDims)
    FTbl << QStringLiteral("Step: X = ") + f2(r.Step.X) + QStringLiteral(", Y = ") + f2(r.Step.Y) +
                QStringLiteral("; Spacing: X = ") + f2(r.InstSpace.X) + QStringLiteral(", Y = ") + f2(r.InstSpace.Y);
  QStringList widths;
  if (r.RoutDia > 0) widths << QStringLiteral("Slot width: ") + f2(r.RoutDia);
  if (r.TabWidth > 0) widths << QStringLiteral("Tab width: ") + f2(r.TabWidth);
  if (!widths.isEmpty()) FTbl << widths.join(QStringLiteral("; "));
  if (!FTbl.isEmpty()) FTbl << QStringLiteral("All dimensions in mm");
  qsizetype longest = 0;
  for (const QString& l : FTbl) longest = std::max(longest, l.size());
  TMargins& tm = FPdfDoc->TextMargins();
  // The notes' width is estimated from the longest line at 0.235 per character, so 40 characters
  // take 9.4 plus the margins. FTbl must be complete by now, or the reserved area would not match
  // what NotesBlock prints.
  BeginSheet({float(longest * 0.235 + tm.Left + tm.Right), float(FTbl.size() * 10 / kPdfK + tm.Top + tm.Bottom)}, 0, 30);
}

// Draws one layer without its polygons. A set with a nonzero colour is painted white and so erases
// what lies beneath, which makes the order of sets and of layers significant. A null layer is
// accepted, so callers pass lookups straight in.
void TPDFPanel::drawPanelLayer(TQelLayerItem* layer) {
  if (!layer) return;
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
    TQelSetItem* set = layer->FSets.GetItem(s);
    // drawFiducials puts its own symbols at the pads from the report.
    if (set->Name() == QLatin1String("FID") || set->Name() == QLatin1String("BAD")) continue;
    const TPdfColor c = set->FColor != 0 ? kPdfWhite : kPdfBlack;
    FPdfDoc->SetStrokeColor(c);
    FPdfDoc->SetFillColor(c);
    for (qsizetype k = 0; k < set->FFeatures.Count(); ++k) {
      TQelFeature* f = set->FFeatures.GetItem(k);
      if (!dynamic_cast<TQelFePolygonItem*>(f)) DrawFeature(*f);
    }
  }
  FPdfDoc->SetStrokeColor(kPdfBlack);
  FPdfDoc->SetFillColor(kPdfBlack);
}

void TPDFPanel::drawContent() {
  TQelStepContainer* p = panel();
  if (FDrawTabs) {
    // flat owns the flattened step and must outlive every use of step; without a flattened copy
    // the panel itself is drawn.
    auto flat = flattenForDrawing(*p);
    TQelStepItem* step = flat ? flat.get() : p;
    if (TQelLayerItem* contour = step->FLayers.GetFirstItemWithLayerID(256)) {
      std::vector<std::pair<TQelFeature*, int32_t>> kept;
      // The tags are changed for the two drawing calls alone. The guard puts them back even if
      // drawing throws, which matters when step is the panel itself and the change would otherwise
      // stay in the board data.
      const auto restore = qScopeGuard([&] {
        for (auto& [f, tag] : kept) f->SetTag(tag);
      });
      for (qsizetype s = 0; s < contour->FSets.Count(); ++s)
        for (qsizetype k = 0; k < contour->FSets.GetItem(s)->FFeatures.Count(); ++k) {
          TQelFeature* f = contour->FSets.GetItem(s)->FFeatures.GetItem(k);
          // The shape's tag decides, but the feature's own tag is the one overridden and saved.
          const int32_t tag = f->Shape() ? f->Shape()->Tag() : 0;
          if (tag >= 40 && tag <= 59) {
            kept.emplace_back(f, f->Tag());
            f->SetTag(-1);
          }
        }
      DrawLayer(contour, kPdfBlack);
      DrawHollowSlots(contour);
    }
    FPdfDoc->SetStrokeColor(kPdfBlack);  // the hollow slots end in white
    FPdfDoc->SetFillColor(kPdfBlack);
    if (TQelLayerItem* drill = step->FLayers.GetFirstItemWithLayerID(766)) {
      for (qsizetype s = 0; s < drill->FSets.Count(); ++s)
        for (qsizetype k = 0; k < drill->FSets.GetItem(s)->FFeatures.Count(); ++k) {
          auto* hole = dynamic_cast<TQelFeHoleItem*>(drill->FSets.GetItem(s)->FFeatures.GetItem(k));
          const auto* tool = hole ? dynamic_cast<const TQelShDrillTool*>(hole->Shape()) : nullptr;
          if (!tool || hole->Plating() || tool->Name().compare(QLatin1String("TabTool"), CI) != 0) continue;
          // Unplated TabTool holes from 0.25 to 1.35 mm are candidates, limits included.
          if (tool->Width() < 250000 || tool->Width() > 1350000) continue;
          // Holes above 0.6 mm are left out when they lie wholly within one board's box. A 1.0 mm
          // hole centred on a board edge reaches 0.5 mm outside and is drawn; a 0.5 mm hole is
          // drawn wherever it is.
          if (tool->Width() > 600000) {
            const TQelBox hb = TQelBox::CreateCentered(tool->Width(), hole->Location());
            bool inside = false;
            for (qsizetype i = 0; i < p->FInstances.Count() && !inside; ++i) {
              const TQelBox b = p->FInstances.GetItem(i)->BoundBox();
              inside = b.W <= hb.W && b.S <= hb.S && hb.E <= b.E && hb.N <= b.N;
            }
            if (inside) continue;
          }
          DrawFeature(*hole);
        }
    }
  } else {
    drawPanelLayer(p->FLayers.GetFirstItemWithLayerID(256));
    for (qsizetype i = 0; i < p->FInstances.Count(); ++i) {
      const TQelInstanceItem* inst = p->FInstances.GetItem(i);
      // Skipping before Translate keeps the coordinate changes paired; below, they are undone in
      // reverse order.
      if (!inst->Step()) continue;
      const TPointF loc = nmToMm(inst->Location());
      FPdfDoc->Translate(loc);
      if (inst->Rotation() != 0) FPdfDoc->Rotate(inst->Rotation());
      drawPanelLayer(inst->Step()->FLayers.GetFirstItemWithLayerID(260));
      if (inst->Rotation() != 0) FPdfDoc->UnRotate(inst->Rotation());
      FPdfDoc->UnTranslate(loc);
    }
  }
  // Runs in both modes and after the boards, so white sets in these panel layers can cover board
  // graphics.
  for (int32_t id : {1280, 1281, 769, 1025, 766, 765}) drawPanelLayer(p->FLayers.GetFirstItemWithLayerID(id));
}

void TPDFPanel::drawFiducials() {
  const float oldSize = FPdfDoc->FontSize();
  FPdfDoc->SetFontSize(6);
  for (const TFidRec& f : FFidArray) {
    const TPointF loc = nmToMm(f.Loc);
    // Both kinds of bad mark become the circle that the notes explain; fiducials get a cross with
    // their letter.
    if (f.Symbol.compare(QLatin1String("BAD"), CI) == 0 || f.Symbol.compare(QLatin1String("BRD"), CI) == 0)
      FPdfDoc->Circle(loc, 1.5f);
    else
      FPdfDoc->XCross(loc, 1.25f, f.Symbol);
  }
  FPdfDoc->Stroke();
  FPdfDoc->SetFontSize(oldSize);
}

void TPDFPanel::drawDimensions() {
  const TPnlRpt& r = FPnlRpt;
  TPdfDoc& d = *FPdfDoc;
  const float oldSize = d.FontSize();
  d.SetFontSize(6);
  const TQelBox box = FStep->BoundBox();
  const float W = nmToMm(box.W), S = nmToMm(box.S), E = nmToMm(box.E), N = nmToMm(box.N);
  // Offsets per anchor corner (asSW..asNW at 1..4) and axis, distinct, in first-seen order.
  std::array<std::vector<float>, 5> hx, vy;
  auto collect = [&](const TPnlRptDist& dist) {
    if (dist.Anchor == asUnspecified) return;
    const float x = nmToMm(dist.Distance.X), y = nmToMm(dist.Distance.Y);
    auto& h = hx[dist.Anchor];
    auto& v = vy[dist.Anchor];
    // Exact comparison of floats works here because equal nanometre values convert to equal
    // floats.
    if (std::find(h.begin(), h.end(), x) == h.end()) h.push_back(x);
    if (std::find(v.begin(), v.end(), y) == v.end()) v.push_back(y);
  };
  for (const TPnlRptHole& h : r.Holes) collect(h.Distance);
  // Board bad marks are left out; the notes describe their position in words.
  for (const TPnlRptPad& p : r.Pads)
    if (!(p.Bad && !p.Panel)) collect(p.Distance);
  for (auto& l : hx) std::sort(l.begin(), l.end());
  for (auto& l : vy) std::sort(l.begin(), l.end());
  // Levels sit 3 apart, starting 4 from the edge: 4, 7, 10. Below and left of the panel the offset
  // is negated.
  auto lvl = [](size_t i) { return float(3 * i + 4); };
  for (size_t i = 0; i < hx[asSW].size(); ++i) d.DimH({W, S}, hx[asSW][i], -lvl(i), f3(hx[asSW][i]));
  for (size_t i = 0; i < vy[asSW].size(); ++i) d.DimV({W, S}, vy[asSW][i], -lvl(i), f3(vy[asSW][i]));
  // Offsets from the right or top edge run inwards, so the drawn length is negated while the text
  // stays positive.
  for (size_t i = 0; i < hx[asSE].size(); ++i) d.DimH({E, S}, -hx[asSE][i], -lvl(i), f3(hx[asSE][i]));
  for (size_t i = 0; i < vy[asSE].size(); ++i) d.DimV({E, S}, vy[asSE][i], lvl(i), f3(vy[asSE][i]));
  for (size_t i = 0; i < hx[asNE].size(); ++i) d.DimH({E, N}, -hx[asNE][i], lvl(i), f3(hx[asNE][i]));
  for (size_t i = 0; i < vy[asNE].size(); ++i) d.DimV({E, N}, -vy[asNE][i], lvl(i), f3(vy[asNE][i]));
  for (size_t i = 0; i < hx[asNW].size(); ++i) d.DimH({W, N}, hx[asNW][i], lvl(i), f3(hx[asNW][i]));
  for (size_t i = 0; i < vy[asNW].size(); ++i) d.DimV({W, N}, -vy[asNW][i], -lvl(i), f3(vy[asNW][i]));
  // m and c count the levels used below and to the left. Both corners on a side share its levels,
  // hence the larger count.
  size_t m = std::max(hx[asSW].size(), hx[asSE].size());
  size_t c = std::max(vy[asSW].size(), vy[asNW].size());
  const size_t topCount = std::max(hx[asNW].size(), hx[asNE].size());
  const size_t rightCount = std::max(vy[asSE].size(), vy[asNE].size());
  if (r.IsArray()) {
    if (r.InstCnt.X > 1) {
      // The board width is the step less the spacing: a step of 52 with a spacing of 2 gives 50.
      const float fw = nmToMm(r.Frame.W), bw = nmToMm(int64_t(r.Step.X) - r.InstSpace.X);
      d.DimH({W, S}, fw, -lvl(m), f3(fw));
      d.DimH({W + fw, S}, bw, -lvl(m), f3(bw));
      // A gap above 0.3 mm gets its own dimension, plus the step one level further out, so two
      // levels are used. With m = 2 the frame, board and gap sit at 10, the step at 13, and the
      // overall size follows at 16.
      if (r.InstSpace.X > 300000) {
        d.DimH({W + fw, S}, nmToMm(r.Step.X), -float(3 * m + 7), f3(nmToMm(r.Step.X)));
        d.DimH({W + fw + bw, S}, nmToMm(r.InstSpace.X), -lvl(m), f3(nmToMm(r.InstSpace.X)));
        m += 2;
      } else {
        m += 1;
      }
    }
    if (r.InstCnt.Y > 1) {
      const float fs = nmToMm(r.Frame.S), bh = nmToMm(int64_t(r.Step.Y) - r.InstSpace.Y);
      d.DimV({W, S}, fs, -lvl(c), f3(fs));
      d.DimV({W, S + fs}, bh, -lvl(c), f3(bh));
      if (r.InstSpace.Y > 300000) {
        d.DimV({W, S + fs}, nmToMm(r.Step.Y), -float(3 * c + 7), f3(nmToMm(r.Step.Y)));
        d.DimV({W, S + fs + bh}, nmToMm(r.InstSpace.Y), -lvl(c), f3(nmToMm(r.InstSpace.Y)));
        c += 2;
      } else {
        c += 1;
      }
    }
  }
  // The overall size takes the next free level, outside everything placed so far.
  d.DimH({W, S}, nmToMm(r.Size.X), -lvl(m), f3(nmToMm(r.Size.X)));
  d.DimV({W, S}, nmToMm(r.Size.Y), -lvl(c), f3(nmToMm(r.Size.Y)));
  for (const TPnlRptHole& h : r.Holes) {
    const TPnlRptAnchorStyle a = h.Distance.Anchor;
    if (a == asUnspecified) continue;
    QString text = QStringLiteral("\u00F8") + f2(h.Dia);
    if (h.Slot) text += QStringLiteral("\u00D7") + f2(h.Len);
    const float x = nmToMm(h.Location.X), y = nmToMm(h.Location.Y);
    // The smaller offset tells which edge is nearer. A hole 20 across and 5 up from the bottom
    // left corner is called out below the panel; equal offsets go to the side. Below and left, the
    // callout starts one level beyond the overall size, hence 7 rather than 4.
    if (h.Distance.Distance.X > h.Distance.Distance.Y) {
      if (a == asSW || a == asSE)
        d.Callout({x, S - float(3 * m + 7)}, 90, text);
      else
        d.Callout({x, N + float(3 * topCount + 4)}, 270, text);
    } else {
      if (a == asSW || a == asNW)
        d.Callout({W - float(3 * c + 7), y}, 0, text);
      else
        d.Callout({E + float(3 * rightCount + 4), y}, 180, text);
    }
  }
  d.SetFontSize(oldSize);
}

void TPDFPanel::drawBoardLabels() {
  TPdfDoc& d = *FPdfDoc;
  const float oldSize = d.FontSize();
  TQelStepContainer* p = panel();
  for (qsizetype i = 0; i < p->FInstances.Count(); ++i) {
    TQelInstanceItem* inst = p->FInstances.GetItem(i);
    // The printed coordinates are the absolute ones, while the label is placed by the location
    // within the panel.
    const TPointF abs = nmToMm(inst->AbsoluteLocation());
    // The placement's box turned back into the board's frame: the board's own extents. A box
    // that was never measured (a placement read from a file) is taken from the board itself.
    TQelBox b = inst->BoundBox();
    bool turned = quarterSwap(inst->Rotation());
    if (b.E <= b.W || b.N <= b.S) {
      b = inst->Step() ? inst->Step()->BoundBox() : TQelBox();
      // The board's own box is not rotated, so it must not be swapped.
      turned = false;
    }
    float ew = nmToMm(int64_t(b.E) - b.W), eh = nmToMm(int64_t(b.N) - b.S);
    // A 50 by 30 board turned 90 degrees has a box 30 wide and 50 high; the swap restores 50 by 30
    // for text drawn in the rotated frame.
    if (turned) std::swap(ew, eh);
    const TPointF loc = nmToMm(inst->Location());
    d.Translate(loc);
    if (inst->Rotation() != 0) d.Rotate(inst->Rotation());
    d.SetFontSize(12);
    d.TextBox(inst->Step() ? inst->Step()->Name() : QString(), {0, 0}, ew, eh, 5, false, true);
    d.SetFontSize(6);
    d.TextBox(QStringLiteral("X: ") + f3(abs.X) + QStringLiteral("\nY: ") + f3(abs.Y), {0, 0}, ew, eh, 7, false, false);
    if (inst->Rotation() != 0) d.UnRotate(inst->Rotation());
    d.UnTranslate(loc);
  }
  d.SetFontSize(oldSize);
}

// Returns null without a step. info is a copy, so filling in Scale and Sheet leaves the caller's
// record alone.
std::unique_ptr<QBuffer> TPDFUtils::PanelDrawing(TQelStepContainer* Step, TTitleRec info, bool NoDim, bool DrawTabs) {
  if (!Step) return nullptr;
  TPdfDoc doc;
  // Drawing comes first because its returned text belongs in the title strings, which both the
  // frame and the metadata use.
  info.Scale = TPDFPanel::DrawPanel(&doc, Step, NoDim, DrawTabs);
  info.Sheet = QStringLiteral("1/1");
  const QStringList titles = info.GetStrings();
  doc.DrawingFrame(&titles);
  doc.AddMetadata(titles);
  return pdfStream(doc.ToStream());
}
