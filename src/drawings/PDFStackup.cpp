/*
 * Draws a board's build-up as a cross-section on a page of its own and can wrap that page into a
 * finished PDF. The constructor parses the build-up and the drill depths, picks the vertical
 * factor from the thickness and centres the diagram with its notes, so the page must already
 * exist. Items are then drawn from the top down and share FYPos, which each drawn item lowers by
 * its height; their order therefore matters. The title frame comes last because the drawing
 * returns the scale text it prints.
 */
#include "drawings/PDFStackup.h"

#include "drawings/PDFUtils.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <QStringList>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr TPdfColor kPlating = 0x070099FF;    // (255, 153, 0)
constexpr TPdfColor kClearance = 0x0700D8D8;  // (216, 216, 0)

bool isDielectric(TCBDLayerStyle s) { return s == clsDielectric || s == clsCore || s == clsPrepreg; }
bool isSurface(TCBDLayerStyle s) { return s == clsSolderMask || s == clsCoverLay || s == clsAirGap; }
QString mm3(double um) { return FormatFloat(QStringLiteral("0.0##"), um / 1000.0); }

}  // namespace

// FHoles needs fLay from the parsed build, which works because FBuild is declared before it:
// members are initialised in declaration order.
TPDFStackup::TPDFStackup(TPdfDoc* doc, const QString& cbd, const QString& depths)
    : FBuild(cbd), FDoc(doc), FHoles(depths, FBuild.fLay) {
  for (const QString& s : depths.split(QLatin1Char(','))) {
    int32_t v;
    if (!TryStrToInt(s.trimmed(), v)) continue;
    FDepths.push_back(v);
    if ((v >= 688 && v <= 703) || (v >= 720 && v <= 735))
      ++FCntBot;
    else if ((v >= 704 && v <= 719) || (v >= 736 && v <= 751))
      ++FCntTop;
    else if (v >= 4608 && v <= 5291)
      ++FCntBuried;
  }
  int32_t t = FBuild.TotalThickness();
  // A thin build with more than one counted depth moves up a step: 600 um alone would take the
  // factor 0.2, but with two such depths t becomes 800 and gives 0.1.
  if (t <= 700 && FCntBot + FCntBuried + FCntTop > 1) t = 800;
  // FYFactor is millimetres on paper per micrometre of build, so 1600 um takes 0.1 and stands
  // about 160 mm tall, while 3200 um at 0.06 takes 192 mm. The limits are inclusive and must be
  // tested in rising order.
  if (t <= 700)
    FYFactor = 0.2f, FScale = QStringLiteral("20:1");
  else if (t <= 2000)
    FYFactor = 0.1f, FScale = QStringLiteral("10:1");
  else if (t <= 3300)
    FYFactor = 0.06f, FScale = QStringLiteral("6:1");
  else if (t <= 4000)
    FYFactor = 0.05f, FScale = QStringLiteral("5:1");
  else if (t <= 5300)
    FYFactor = 0.04f, FScale = QStringLiteral("4:1");
  else
    FYFactor = 0.02f, FScale = QStringLiteral("2:1");
  double sum = 0;
  for (int32_t i = 0; i < FBuild.ItemCount(); ++i) {
    // A negative thickness marks a free item, which counts with the build's free thickness.
    const int32_t th = FBuild.GetItem(i).GetThickness();
    sum += th < 0 ? FBuild.FreeThickness() : th;
  }
  FDiagHeight = float(sum * FYFactor);
  const TMargins& page = FDoc->Page();
  // The 33 mm notes box starts 33 mm above the block's lower edge and ends at 66, leaving 5 mm
  // below the diagram's base at 71. Half of the height left on the page goes under the block.
  const float s = (page.InnerHeight() - (FDiagHeight + 71)) / 2;
  FDiagLoc = {page.Left + 15, page.Bottom + 71 + s};
  FTextLoc = {page.Left + 5, page.Bottom + 33 + s};
}

QString TPDFStackup::DrawStackup(TPdfDoc* pdf, const QString& cbd, const QString& depths) {
  pdf->AddPage(TPdfPageSize::A4, false);
  TPDFStackup s(pdf, cbd, depths);
  const float oldSize = pdf->FontSize();
  pdf->SetFontSize(6);
  s.drawItems();
  s.drawNotes();
  pdf->SetFontSize(oldSize);
  return s.FScale + kCrLf + QStringLiteral("A4");
}

void TPDFStackup::drawItems() {
  FYPos = FDiagLoc.Y + FDiagHeight;
  float top = 0, bottom = 0;
  const int32_t n = FBuild.ItemCount();
  for (int32_t i = 0; i < n; ++i) {
    const TCBDLayer item = FBuild.GetItem(i);
    // A free build is measured from the upper edge of its first non-surface item to the lower edge
    // of the last one among the final two items. Other builds are measured between the inner faces
    // of the outer copper, so bottom is taken before the last copper layer is drawn and top after
    // the first. Zero means not found yet.
    if (FBuild.fFree) {
      if (top == 0 && !isSurface(item.fStyle)) top = FYPos;
    } else if (bottom == 0 && item.fStyle == clsConductor && item.fLayerNo == FBuild.fLay) {
      bottom = FYPos;
    }
    drawItem(i);
    if (!FBuild.fFree && top == 0 && item.fStyle == clsConductor) top = FYPos;
    if (FBuild.fFree && i >= n - 2 && !isSurface(item.fStyle)) bottom = FYPos;
  }
  if (FBuild.fLay > 2)
    FDoc->DimV({FDiagLoc.X, bottom}, top - bottom, -3, mm3(FBuild.fThk) + QStringLiteral(" mm"));
}

QString TPDFStackup::itemLabel(int32_t i, const TCBDLayer& item, int32_t t) const {
  QString text = item.fDescr;
  if (item.fStyle == clsConductor) {
    if (t == -1) return QStringLiteral("Copper thickness not defined");
    if (t == 0) return QStringLiteral("Conductive layer omitted");
    if (text.isEmpty()) text = QStringLiteral("Copper layer");
    text = QString::number(t) + QStringLiteral(" um ") + text;
    // Copper that plating makes thicker shows both values: 18 um finished at 43 um reads "18 um
    // Copper layer (ca. 43 um with plating)".
    const int32_t finished = FBuild.LayerCuThickness(item.fLayerNo);
    if (finished > t) text += QStringLiteral(" (ca. ") + QString::number(finished) + QStringLiteral(" um with plating)");
    return text;
  }
  if (item.fStyle == clsPlating) {
    // Counts the run of platings around this one, up to three on either side, because drawItem
    // draws only those touching copper. Three in a row below the last copper layer give one band,
    // labelled 3x.
    int count = 1;
    for (int32_t k = i - 1; k >= 0 && k >= i - 3 && FBuild.GetItem(k).fStyle == clsPlating; --k) ++count;
    for (int32_t k = i + 1; k < FBuild.ItemCount() && k <= i + 3 && FBuild.GetItem(k).fStyle == clsPlating; ++k) ++count;
    return count > 1 ? QString::number(count) + QStringLiteral("x Hole plating") : QStringLiteral("Hole plating");
  }
  text = isDielectric(item.fStyle) && item.fDescr.isEmpty() ? FBuild.fDefMatlRec.DisplayName() : item.ItemText();
  if (FBuild.fLay > 2) {
    if (t > 0) {
      if (item.fStyle == clsCore)
        text = QStringLiteral("(Core) ") + text;
      else if (item.fStyle == clsPrepreg && !item.GetBaseToken().contains(QLatin1Char('x'), Qt::CaseInsensitive))
        text = QStringLiteral("(Prepreg) ") + text;
    } else if (FBuild.fFreeCount > 1) {
      text = QStringLiteral("Free thickness ") + text;
    }
  }
  return text;
}

QString TPDFStackup::decorate(QString label, const TCBDLayer& item) const {
  // FLEX is taken off first and put back last, so that it stands in front of the impedance
  // asterisks: "FLEX Core" becomes "FLEX    ** Core".
  if (label.startsWith(QLatin1String("FLEX"))) label = label.remove(QLatin1String("FLEX")).trimmed();
  if (item.fImped && FBuild.fLay > 2 && !label.contains(QLatin1String("**"))) label = QStringLiteral("** ") + label;
  if (item.fFlex) label = QStringLiteral("FLEX    ") + label;
  return label;
}

void TPDFStackup::band(float x, float y, float w, float h, TPdfColor c) {
  FDoc->SetFillColor(c);
  FDoc->Rectangle({x, y}, w, h);
  FDoc->StrokeAndFill();
  FDoc->SetFillColor(kPdfBlack);
}

void TPDFStackup::drawItem(int32_t i) {
  const TCBDLayer item = FBuild.GetItem(i);
  const int32_t n = FBuild.ItemCount();
  const bool prevCu = i > 0 && FBuild.GetItem(i - 1).fStyle == clsConductor;
  const bool nextCu = i + 1 < n && FBuild.GetItem(i + 1).fStyle == clsConductor;
  // A plating with no copper next to it returns before FYPos moves, so it takes no height and the
  // next item closes up to the one above.
  if (item.fStyle == clsPlating && !prevCu && !nextCu) return;
  const bool rigidFlex = FBuild.fFlexLay > 0 && FBuild.fFlexLay < FBuild.fLay;
  const float w = item.fFlex && rigidFlex ? 100 : 90;
  const float labelX = FDiagLoc.X + w + 2;
  const float labelW = FDoc->Page().InnerWidth() - labelX;
  const float r = 20 * FYFactor;
  const int32_t t = item.GetThickness();
  const float F = float(FBuild.FreeThickness()) * FYFactor;
  float h;
  if (FBuild.HasThermalCarrier() && t < 0) {
    // With a thermal carrier each free dielectric shrinks to 2 * r and the thermal item takes up
    // the rest. For two free items with F = 70 and r = 2, the dielectric gets 4 and the thermal
    // item 140 - 4 = 136, still 140 together.
    if (isDielectric(item.fStyle))
      h = 2 * r;
    else if (item.fStyle == clsThermal)
      h = float(FBuild.fFreeCount) * F - 2 * r * float(FBuild.fFreeCount - 1);
    else if (item.fStyle == clsSolderMask)
      h = r;
    else
      h = float(t) * FYFactor;
  } else if (isDielectric(item.fStyle) && t < 0) {
    h = F;
  } else if (item.fStyle == clsSolderMask && t == 0) {
    h = r;
  } else {
    h = float(t) * FYFactor;
  }
  // From here on FYPos is the item's lower edge and FYPos + h its upper one.
  FYPos -= h;
  const QString label = itemLabel(i, item, t);
  if (item.fStyle == clsConductor)
    FDoc->TextBox(QString::number(item.fLayerNo), {FTextLoc.X, FYPos}, 5, h, 6, false, false);
  const TPdfColor colour = item.GetPdfColor();
  if (isDielectric(item.fStyle) && t > 0 && item.GetBaseToken().contains(QLatin1Char('x'))) {
    // Plies run down from the item's upper edge: "2x1080+150" gives two plies of glass 1080, then
    // one of 150 um. FYPos already follows from the item's whole thickness, so the next item's
    // place does not depend on the sum of the plies.
    float y = FYPos + h;
    for (const QString& entry : item.GetBaseToken().split(QLatin1Char('+'))) {
      int count = 1;
      int32_t ply;
      QString style;
      const qsizetype x = entry.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
      if (x >= 0) {
        count = StrToInt(entry.left(x));
        const QString glass = entry.mid(x + 1);
        ply = GlassStyleThickness(glass);
        style = QLatin1Char('(') + glass + QStringLiteral(") ");
      } else {
        ply = StrToInt(entry);
      }
      const QString text = FBuild.fLay > 2 ? mm3(ply) + QStringLiteral(" mm ") + style + label : label;
      for (int k = 0; k < count && k < 1000; ++k) {
        const float ph = float(ply) * FYFactor;
        y -= ph;
        band(FDiagLoc.X, y, w, ph, colour);
        FDoc->TextBox(decorate(text, item), {labelX, y}, labelW, ph, 4, false, false);
      }
    }
  } else {
    QString text = label;
    if (isDielectric(item.fStyle) && t > 0 && (FBuild.fLay > 2 || FBuild.HasThermalCarrier()))
      text = mm3(t) + QStringLiteral(" mm ") + text;
    band(FDiagLoc.X, FYPos, w, h, colour);
    FDoc->TextBox(decorate(text, item), {labelX, FYPos}, labelW, h, 4, false, false);
  }
  // The through drill's column.
  if (FHoles.fThru) {
    const float x0 = FDiagLoc.X + 15;
    // The clearance reaches r past the hole on both sides and is painted first, so that the hole
    // can be laid over its middle.
    if (FBuild.HasInnerCarrier() && item.fStyle == clsThermal) band(x0 - r, FYPos, 2 * r + 10, h, kClearance);
    int kind;
    const bool cuOrPlating = item.fStyle == clsConductor || item.fStyle == clsPlating;
    if (!FBuild.HasPlating() || item.fLayerNo == 0 || (item.fLayerNo == FBuild.fLay && !cuOrPlating))
      kind = 0;
    else if (item.fStyle == clsPlating && item.fLayerNo == 1)
      kind = 2;
    else if (item.fStyle == clsPlating && item.fLayerNo == FBuild.fLay)
      kind = 3;
    else
      kind = 1;
    segment(kind, x0, FYPos, h, 10);
    if (item.fLayerNo == FBuild.fLay && i > 0 && FBuild.GetItem(i - 1).fStyle == clsPlating) {
      // The hole just drawn strokes its outline in white along the edge shared with the plating
      // above, so the lines closing that plating's walls are drawn again.
      FDoc->Line({x0, FYPos + h}, {x0 + r, FYPos + h});
      FDoc->Line({x0 + 10 - r, FYPos + h}, {x0 + 10, FYPos + h});
      FDoc->Stroke();
    }
  }
  // The blind, buried and back-drilled spans.
  const bool nextPlating = i + 1 < n && FBuild.GetItem(i + 1).fStyle == clsPlating;
  const bool nextOther = i + 1 < n && FBuild.GetItem(i + 1).fStyle != clsConductor && FBuild.GetItem(i + 1).fStyle != clsPlating;
  const bool prevPlating = i > 0 && FBuild.GetItem(i - 1).fStyle == clsPlating;
  const bool prevOther = i > 0 && FBuild.GetItem(i - 1).fStyle != clsConductor && FBuild.GetItem(i - 1).fStyle != clsPlating;
  for (int c = 1; c <= 5; ++c) {
    const TQelDwgHoleStatus st = FHoles.LayerStatus(c, item.fLayerNo, FBuild.fLay);
    const bool cu = item.fStyle == clsConductor, pl = item.fStyle == clsPlating;
    int kind = -1;
    // A span ending on copper gets a drill tip, 4 from above and 5 from below, unless plating
    // comes next in the drilling direction and the wall runs on into it. At the end layer, items
    // that are neither copper nor plating get no hole from above, but are drilled through from
    // below.
    switch (st) {
      case dhsNone: break;
      case dhsHole: kind = 1; break;
      case dhsStart: kind = pl ? 2 : 1; break;
      case dhsEnd: kind = cu ? (nextPlating ? 1 : 4) : pl ? (nextOther ? 3 : 1) : -1; break;
      case dhsStartFromBot: kind = pl ? 3 : 1; break;
      case dhsEndFromBot: kind = cu ? (prevPlating ? 1 : 5) : pl ? (prevOther ? 2 : 1) : 1; break;
    }
    // Columns are 7 mm wide and 12 mm apart: the first spans 30 to 37 and the fifth 78 to 85,
    // beside the through hole at 15 to 25 and within the 90 mm band.
    if (kind >= 0) segment(kind, FDiagLoc.X + 18 + 12 * c, FYPos, h, 7);
  }
}

// Draws one item's slice of a hole with its lower left corner at x, y. Kinds 0 to 3 have straight
// sides, 4 and 5 are drill tips. The wall width p is 20 um at the drawing's factor, so 2 mm at
// 0.1.
void TPDFStackup::segment(int kind, float x, float y, float h, float w) {
  TPdfDoc& d = *FDoc;
  const float p = 20 * FYFactor;
  auto fillRect = [&](TPointF at, float rw, float rh, TPdfColor c) {
    d.SetStrokeColor(c);
    d.SetFillColor(c);
    d.Rectangle(at, rw, rh);
    d.StrokeAndFill();
  };
  auto black = [&] {
    d.SetStrokeColor(kPdfBlack);
    d.SetFillColor(kPdfBlack);
  };
  auto line = [&](TPointF a, TPointF b) { d.Line(a, b); };
  if (kind <= 3) {
    fillRect({x, y}, w, h, kPdfWhite);
    if (kind >= 1) {
      fillRect({x, y}, p, h, kPlating);
      fillRect({x + w - p, y}, p, h, kPlating);
    }
    black();
    if (kind <= 1) {
      line({x, y}, {x, y + h});
      line({x + w, y}, {x + w, y + h});
    }
    if (kind >= 1) {
      line({x + p, y}, {x + p, y + h});
      line({x + w - p, y}, {x + w - p, y + h});
    }
    if (kind == 2 || kind == 3) {
      const float cy = kind == 2 ? y + h : y;
      line({x, cy}, {x + p, cy});
      line({x + w - p, cy}, {x + w, cy});
    }
    d.Stroke();
  } else if (kind == 4) {
    // This tip straddles the item's upper edge: its point lies p below it and its arms rise p / 2
    // over the item above, which is already painted.
    const float t = y + h;
    d.SetStrokeColor(kPlating);
    d.SetFillColor(kPlating);
    d.MoveTo({x, t});
    d.Line({x + w / 2, t - p});
    d.Line({x + w, t});
    d.Line({x + w - p, t + p / 2});
    d.Line({x + w / 2, t});
    d.Line({x + p, t + p / 2});
    d.Line({x, t});
    d.StrokeAndFill();
    black();
    line({x, t}, {x + w / 2, t - p});
    d.Line({x + w, t});
    line({x + p, t + p / 2}, {x + w / 2, t});
    d.Line({x + w - p, t + p / 2});
    d.Stroke();
  } else {
    // This tip stays above the item's lower edge, since the next item's band is painted later and
    // would cover whatever hung below.
    fillRect({x + p, y}, 2 * p, p / 2, kPdfWhite);
    d.SetStrokeColor(kPlating);
    d.SetFillColor(kPlating);
    d.MoveTo({x, y});
    d.Line({x, y + p / 2});
    d.Line({x + w / 2, y + 1.5f * p});
    d.Line({x + w, y + p / 2});
    d.Line({x + w, y});
    d.Line({x + w - p, y});
    d.Line({x + w / 2, y + p / 2});
    d.Line({x + p, y});
    d.Line({x, y});
    d.StrokeAndFill();
    black();
    line({x, y}, {x, y + p / 2});
    d.Line({x + w / 2, y + 1.5f * p});
    d.Line({x + w, y + p / 2});
    d.Line({x + w, y});
    line({x + w - p, y}, {x + w / 2, y + p / 2});
    d.Line({x + p, y});
    d.Stroke();
  }
  black();
}

void TPDFStackup::drawNotes() {
  QStringList lines;
  QString word;
  if (!FBuild.HasThermalCarrier() && (FBuild.fLay == 0 || (FBuild.fLay <= 2 && !FBuild.fFree)))
    word = QStringLiteral("Dielectric");
  else if (FBuild.fFree)
    word = QStringLiteral("Nominal");
  else
    word = QStringLiteral("Total");
  QString first = word + QStringLiteral(" thickness: ") + mm3(FBuild.fThk) + QStringLiteral(" mm +/- ") + FBuild.fTol;
  // "Total" is used only for builds that are not free, where the dimension in drawItems also
  // leaves out the outer copper.
  if (word == QLatin1String("Total")) first += QStringLiteral(" (excluding outer copper)");
  lines << first;
  if (FBuild.ItemCount() <= 5 && FBuild.fCBD.contains(QLatin1String("ALU")))
    lines << QStringLiteral("Material: ") + FBuild.fDefMatlRec.DisplayName();
  if (FBuild.HasPlating())
    lines << QStringLiteral("Copper plating in accordance with IPC-601x Hole Cu plating tables, as applicable");
  // The asterisks point to those decorate sets before impedance labels, which it does only above
  // two layers.
  if (FBuild.HasImpedance())
    lines << (FBuild.fLay <= 2 ? QStringLiteral("NOTE: Thickness is impedance critical")
                               : QStringLiteral("** NOTE: This thickness is impedance critical"));
  const float oldSize = FDoc->FontSize();
  FDoc->SetFontSize(10);
  FDoc->TextBox(lines.join(QLatin1Char('\n')), FTextLoc, FDoc->Page().InnerWidth() - 10, 33, 4, false, false);
  FDoc->SetFontSize(oldSize);
}

std::unique_ptr<QBuffer> TPDFUtils::ProductStackupDrawing(const QString& cbd, TTitleRec info, const QString& depths) {
  TPdfDoc doc;
  // The scale must be in info before GetStrings copies the titles for the frame and the metadata.
  info.Scale = TPDFStackup::DrawStackup(&doc, cbd, depths);
  info.Sheet = QStringLiteral("1/1");
  const QStringList titles = info.GetStrings();
  doc.DrawingFrame(&titles);
  doc.AddMetadata(titles);
  return pdfStream(doc.ToStream());
}

std::unique_ptr<QBuffer> TPDFUtils::StackupDrawing(const QString& cbd,
                                                   const QString& nr,
                                                   const QString& descr,
                                                   const QString& depths) {
  TTitleRec info;
  info.Owner = QStringLiteral("Tarnis");
  info.CreatedBy = GetVersionInfoValue(QStringLiteral("FileDescription"))
                       .remove(QStringLiteral("Tarnis"), Qt::CaseInsensitive)
                       .remove(QStringLiteral("Brenvik"), Qt::CaseInsensitive);
  info.Title = descr;
  info.DrawingNr = nr.right(2) == QLatin1String("21") ? QStringLiteral("CUSTOM STACKUP") : QStringLiteral("STACKUP ") + nr;
  info.DocType = QStringLiteral("Stackup drawing");
  info.Rev = QStringLiteral("A");
  info.Date = DateToStr(currentDateTime().date(), userFormat());
  info.Sheet = QStringLiteral("1/1");
  return ProductStackupDrawing(cbd, info, depths);
}
