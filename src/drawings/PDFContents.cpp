/*
 * Plans the page numbers of a drawing set and draws its contents page and bill-of-materials pages.
 * The constructor sorts the additional text into documents or bill lines, collects the layer
 * names, works out the page counts and then draws the contents at once, so the total on the first
 * sheet is already known. Output runs down the page from fY, which newPage sets near the top edge
 * and the heading, list and table helpers lower. DrawBOMPages is a separate call and gets its
 * first page number from the caller.
 */
#include "drawings/PDFContents.h"

#include "board/QelData.h"
#include "drawings/PDFCore.h"
#include "geometry/QelLayers.h"
#include "platform/TextLines.h"
#include "product/trnProduct.h"

#include <cmath>

namespace {

constexpr int kPinsOnContents = 30;
constexpr int kBomFirst = 59;
constexpr int kBomNext = 60;

QString crlf() { return QStringLiteral("\r\n"); }

// Pin lines per continuation page: all that remain when at most 49, else 45.
int nextPinChunk(int remaining) { return remaining <= 49 ? remaining : 45; }

// The product information as listed on the contents page. A board record whose colours and
// finish are unset is a board drawn without a specification: it holds only what the board gave
// (size, copper, build-up, counts, weight), and its lines that read "NO" or nothing are left out
// here, as they would state a specification the board does not have.
QStringList productLines(TtrnProduct& prod) {
  QStringList lines = prod.GetProductInfo(0).split(crlf());
  if (prod.IsBoard() && prod.IsEmpty())
    lines.removeIf([](const QString& l) { return l.endsWith(u": ") || l.endsWith(u": NO"); });
  return lines;
}

}  // namespace

TPDFContents::TPDFContents(TPdfDoc* pdf, TQelStepItem* AStep, const TTitleRec& Info, TtrnProduct* Prod,
                           const QString& Addl, bool Assy)
    : FInfo(Info), FPdfDoc(pdf), FProd(Prod), fT0(Info.Title) {
  // The text is a bill of materials for an assembly set and a document or pin list otherwise.
  // FDocs stays empty for an assembly set, so drawContents then prints neither pins nor documents.
  const QStringList lines = textLines(Addl);
  if (Assy) {
    FBOM = lines;
    FHasBOM = true;
  } else {
    FDocs = lines;
  }
  // Prod may be null: both flags are then false, and the stack-up test below stops at board before
  // it reaches Prod.
  fTestFixture = Prod && Prod->IsTestFixture();
  const bool board = Prod && Prod->IsBoard();
  if (AStep) {
    if (fTestFixture) {
      for (int32_t id : {4182, 4183}) {
        const TQelLayerItem* l = AStep->FLayers.GetFirstItemWithLayerID(id);
        if (l && l->FeatureCount() > 0) FLayers << l->FLayerID.LayerName();
      }
    } else {
      for (qsizetype i = 0; i < AStep->FLayers.Count(); ++i) {
        const TQelLayerItem* l = AStep->FLayers.GetItem(i);
        const bool doc = Assy ? l->FLayerID.IsDocumentSetAssyLayer() : l->FLayerID.IsDocumentSetLayer();
        if (!doc || l->FeatureCount() == 0) continue;
        FLayers << l->FLayerID.LayerName();
        // Templates are drawn for boards only, so only boards list and count them.
        if (!Assy && board && l->FLayerID.IsDrill()) FTemplates << l->FLayerID.LayerName();
      }
    }
  }
  // A board whose record gives no build-up gets no stack-up page: the drawing would invent a
  // dielectric and leave out the copper. The traveller leaves it out alike.
  FStackup = board && !Assy && !Prod->Buildups(0).isEmpty();
  FPages = 1;
  // Steps through the same chunks as drawContents does later. With 80 pins, 30 go on the contents
  // page and the other 50 make chunks of 45 and 5, so FPages is 3; with 79 the other 49 fit on one
  // page and FPages is 2.
  if (fTestFixture && FDocs.size() >= 36)
    for (int remaining = static_cast<int>(FDocs.size()) - 1 - kPinsOnContents; remaining > 0;
         remaining -= nextPinChunk(remaining))
      ++FPages;
  // The header is not a row, so a bill with nothing else gets no page. Adding kBomNext - 1 rounds
  // up: 119 rows give 1 + 119 / 60 = 2 pages, 120 rows give 1 + 120 / 60 = 3.
  const int bomRows = FBOM.size() > 1 ? static_cast<int>(FBOM.size()) - 1 : 0;
  FBomCnt = bomRows == 0 ? 0 : bomRows <= kBomFirst ? 1 : 1 + (bomRows - kBomFirst + kBomNext - 1) / kBomNext;
  FCount = FPages + static_cast<int32_t>(FLayers.size() + FTemplates.size()) + (FStackup ? 1 : 0) + FBomCnt;
  drawContents();
}

// Builds the title from fT0 each time, so the suffix of the page before is not carried along. That
// page must have had its frame() already, because frame() takes title and sheet number from FInfo,
// which is overwritten here.
void TPDFContents::newPage(const QString& titleSuffix, int32_t sheet) {
  FInfo.Scale = QStringLiteral("A4");
  FInfo.Sheet = QString::number(sheet) + u'/' + QString::number(FCount);
  FInfo.Title = fT0 + crlf() + titleSuffix;
  FPdfDoc->AddPage(TPdfPageSize::A4, false);
  fY = FPdfDoc->Page().TopEdge() - 8;
}

void TPDFContents::frame() {
  const QStringList t = FInfo.GetStrings();
  FPdfDoc->DrawingFrame(&t);
}

// Leaves the font at size 20, so whatever prints beneath sets its own size; the line width is put
// back.
void TPDFContents::heading(const QString& text) {
  TPdfDoc& p = *FPdfDoc;
  const float x0 = p.Page().Left + 8;
  const float w = p.Page().InnerWidth();
  p.SetFontSize(20);
  fY -= 1.5f * p.FontHeight();
  p.TextOut(text, {x0, fY}, true);
  fY -= 1;
  const float lw = p.LineWidth();
  p.SetLineWidth(0.70015746f);
  p.Line({x0, fY}, {x0 + w - 16, fY});
  p.Stroke();
  p.SetLineWidth(lw);
}

// A leading "<B>" makes a line bold and unindented, and a "|" divides it into a left part and a
// right-aligned part. Lines too wide for a column are held back and printed beneath the two
// columns.
void TPDFContents::twoColumnList(const QStringList& lines) {
  TPdfDoc& p = *FPdfDoc;
  const float x0 = p.Page().Left + 8;
  const float c = (p.Page().InnerWidth() - 16) / 2;
  p.SetFontSize(12);
  const float fh = p.FontHeight();
  QStringList shortLines, longLines;
  for (const QString& l : lines) {
    const QString shown = l.startsWith(QLatin1String("<B>")) ? l.mid(3) : l;
    (p.TextWidth(QString(shown).replace(u'|', u' '), false) >= c - 2 ? longLines : shortLines) << l;
  }
  auto row = [&](const QString& text, bool right) {
    if (text.trimmed().isEmpty()) return;
    const bool bold = text.startsWith(QLatin1String("<B>"));
    const QString t = bold ? text.mid(3) : text;
    const float indent = bold ? 0 : 5;
    const float start = (right ? x0 + c + 2 : x0) + indent;
    const qsizetype bar = t.indexOf(u'|');
    p.TextOut(bar < 0 ? t : t.left(bar), {start, fY}, bold);
    if (bar >= 0 && !t.mid(bar + 1).trimmed().isEmpty()) {
      const QString after = t.mid(bar + 1);
      const float end = right ? x0 + 2 * c : x0 + c - 2;
      p.TextOut(after, {end - p.TextWidth(after, bold), fY}, bold);
    }
  };
  const float yStart = fY;
  const int n = static_cast<int>(shortLines.size());
  const int r = (n + 1) / 2;
  for (int i = 0; i < r; ++i) {
    fY -= fh;
    row(shortLines[i], false);
    if (i + r < n) row(shortLines[i + r], true);
  }
  if (r > 0) {
    const float lw = p.LineWidth();
    p.SetLineWidth(0.35007873f);
    p.Line({x0 + c, yStart - 1}, {x0 + c, fY - 1});
    p.Stroke();
    p.SetLineWidth(lw);
  }
  for (const QString& l : longLines) {
    fY -= fh;
    row(l, false);
  }
  fY -= 2;
}

// Measures the cells in a first pass and prints in a second, so that the columns line up over all
// rows. The first line is measured bold because it is printed bold. The bottom of the page is not
// checked here; callers cut long lists into chunks.
void TPDFContents::table(const QStringList& lines) {
  TPdfDoc& p = *FPdfDoc;
  const float x0 = p.Page().Left + 8;
  p.SetFontSize(12);
  std::vector<float> widths;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split(u'\t');
    if (widths.size() < static_cast<size_t>(cells.size())) widths.resize(cells.size(), 0);
    for (qsizetype j = 0; j < cells.size(); ++j)
      widths[j] = std::max(widths[j], p.TextWidth(cells[j], i == 0) + 2);
  }
  for (qsizetype i = 0; i < lines.size(); ++i) {
    fY -= p.FontHeight();
    float x = x0;
    const QStringList cells = lines[i].split(u'\t');
    for (qsizetype j = 0; j < cells.size(); ++j) {
      p.TextOut(cells[j], {x, fY}, i == 0);
      x += widths[j];
    }
  }
}

void TPDFContents::drawContents() {
  newPage(QStringLiteral("Table of Contents"), 1);
  QStringList toc{QStringLiteral("Table of Contents|1")};
  // Numbering continues from the last contents page, in step with the sum in FCount. With FPages
  // 1, three layers, a stack-up, two templates and three bill pages, the layers get 2 to 4, the
  // stack-up 5, the templates 6 and 7 and the bill 8-10, and FCount is 10.
  int32_t page = FPages;
  if (!FLayers.isEmpty()) {
    toc << QStringLiteral("<B>Layer Drawings");
    for (const QString& l : FLayers) toc << l + u'|' + QString::number(++page);
  }
  if (FStackup) toc << QStringLiteral("<B>Stackup Drawing") << QStringLiteral("Stackup Drawing|") + QString::number(++page);
  if (!FTemplates.isEmpty()) {
    toc << QStringLiteral("<B>Drill Template Drawings");
    for (const QString& l : FTemplates) toc << l + u'|' + QString::number(++page);
  }
  if (FBomCnt > 0) {
    const int32_t first = page + 1;
    page += FBomCnt;
    toc << QStringLiteral("<B>Bill of Materials")
        << QStringLiteral("Bill of Materials|") + QString::number(first) +
               (FBomCnt > 1 ? u'-' + QString::number(page) : QString());
  }
  heading(QStringLiteral("Table of Contents"));
  twoColumnList(toc);
  heading(QStringLiteral("Product Info"));
  if (FProd) twoColumnList(productLines(*FProd));
  if (!FDocs.isEmpty()) {
    if (fTestFixture && FDocs.size() < 36) {
      heading(QStringLiteral("Test pin list"));
      table(FDocs);
    } else if (fTestFixture) {
      const QString header = FDocs.first();
      QStringList pins = FDocs.mid(1);
      heading(QStringLiteral("Test pin list"));
      table(QStringList{header} + pins.mid(0, kPinsOnContents));
      pins = pins.mid(kPinsOnContents);
      int32_t sheet = 1;
      while (!pins.isEmpty()) {
        frame();
        newPage(QStringLiteral("Test pin list (continued)"), ++sheet);
        heading(QStringLiteral("Test pin list (continued)"));
        const int take = nextPinChunk(static_cast<int>(pins.size()));
        table(QStringList{header} + pins.mid(0, take));
        pins = pins.mid(take);
      }
    } else {
      heading(QStringLiteral("Additional Documents in Product"));
      twoColumnList(FDocs);
    }
  }
  frame();
  FInfo.Title = fT0;
}

void TPDFContents::DrawBOMPages(int32_t n) {
  // A count above zero also means that FBOM holds a header and at least one row, so first() below
  // is valid.
  if (FBomCnt <= 0) return;
  newPage(QStringLiteral("Bill of Materials"), n);
  const QString header = FBOM.first();
  QStringList rows = FBOM.mid(1);
  if (rows.size() <= kBomFirst) {
    heading(QStringLiteral("Bill of Materials"));
    table(FBOM);
  } else {
    heading(QStringLiteral("Bill of Materials"));
    table(QStringList{header} + rows.mid(0, kBomFirst));
    rows = rows.mid(kBomFirst);
    while (!rows.isEmpty()) {
      frame();
      newPage(QStringLiteral("Bill of Materials (continued)"), ++n);
      heading(QStringLiteral("Bill of Materials (continued)"));
      table(QStringList{header} + rows.mid(0, kBomNext));
      rows = rows.mid(kBomNext);
    }
  }
  frame();
  FInfo.Title = fT0;
}
