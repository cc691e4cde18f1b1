/*
 * Prints a job's production documentation: the job table and process rows, a page of cutting and
 * edge figures beside the drill tool lists, then a stack-up drawing and one drill template per
 * drill layer with holes. The constructor fills gaps in its own copy of the job and counts the
 * pages before anything is drawn, because the first page already prints the total and refers
 * forward to the figure page. That count uses the same ProcessRows and layoutToolLists as the
 * drawing, so the two must stay in step. FCurrY is the shared cursor in millimetres; it falls as a
 * page fills.
 */
#include "drawings/PDFManuf.h"

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "drawings/DrillPrep.h"
#include "drawings/PDFCore.h"
#include "drawings/PDFLayer.h"
#include "drawings/PDFStackup.h"
#include "drawings/TitleRec.h"
#include "geometry/QelLayers.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kRowH = 13;
// 195 - 13 * 13 = 26 is the last row that passes the y < 25 test in AddProcessRow, which makes 14
// rows; on later pages 249 - 17 * 13 = 28 makes 18. These counts have to change together with that
// test, the row height or the starting heights.
constexpr int32_t kRowsFirstPage = 14;  // data rows from y 195 down to 26
constexpr int32_t kRowsNextPage = 18;   // data rows from y 249 down to 28
constexpr float kListFoot = 10;         // drill lists continue on a new page below this
constexpr TPdfColor kLightGrey = 0x07CCCCCC;

QString crlf() { return QStringLiteral("\r\n"); }
// Patterns are UTF-8 source text: the figures' angles carry a degree sign.
QString f(const char* pattern, double v) {
  return FormatFloat(QString::fromUtf8(pattern), v);
}

// Works on its own copy of s, since QString::replace changes the string in place. Matching ignores
// case.
QString replaceAll(QString s, const QString& what, const QString& with) {
  return s.replace(what, with, Qt::CaseInsensitive);
}

// A figure's value in its one-line box: the box fits the usual values, and a longer one is set
// smaller until it fits rather than wrapped and cut off with "...", since the workshop reads the
// number from it.
void valueLine(TPdfDoc& p, const QString& text, TPointF loc, float w, float h, int pos) {
  // The caller's size is kept here and put back at the end, so the shrinking does not leak into
  // the next text. The loop goes down in quarter points and stops at 4; a text still too wide then
  // is printed at that size.
  const float size = p.FontSize();
  const float room = w - p.TextMargins().Left - p.TextMargins().Right;
  while (p.FontSize() > 4 && p.TextWidth(text, false) > room) p.SetFontSize(p.FontSize() - 0.25f);
  p.TextBox(text, loc, w, h, pos, false, false);
  p.SetFontSize(size);
}

// Null when no shape has the tag or the shape is not a drill tool, so callers have to test the
// result.
TQelShDrillTool* toolTagged(const TQelLayerItem& layer, int32_t tag) {
  return dynamic_cast<TQelShDrillTool*>(layer.FShapes.GetItemByTag(tag));
}

// The board the job makes: the step itself, or a panel's first board.
const TQelStepItem* boardOf(const TQelStepItem* step) {
  // A panel without embedded boards stands for itself, and a null step comes back as null, which
  // the callers test for.
  if (const auto* panel = dynamic_cast<const TQelStepContainer*>(step);
      panel && panel->FEmbeddeds.Count() > 0)
    return panel->FEmbeddeds.GetItem(0);
  return step;
}

// The specification's smallest hole (µm) when the drill files had no hole of the kind.
constexpr int32_t kNoHoleUm = 10000;

// The smallest hole of the board's drill layers of a kind, 0 when it has none.
int32_t smallestHole(const TQelStepItem* board, TQelDrillLayerIDs kind) {
  if (!board) return 0;
  const int32_t d = board->MinimumHoleDiameter(kind);
  return d >= 10000000 ? 0 : d;  // the board's answer when no drill layer holds a tool
}

// The first drill layer with holes that matches, for the name its file had in the package.
const TQelLayerItem* drillLayer(const TQelStepItem* step, bool (*matches)(const TQelLayerID&)) {
  if (!step) return nullptr;
  for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
    const TQelLayerItem* l = step->FLayers.GetItem(i);
    if (l->FLayerID.IsDrill() && matches(l->FLayerID) && l->FeatureCount() > 0) return l;
  }
  return nullptr;
}

bool isUnplatedThrough(const TQelLayerID& id) {
  return id.IsDrillNP();
}
// Blind, buried and unplated drills are ruled out, which leaves the drill whose name can stand for
// the job's main program.
bool isPlatedThrough(const TQelLayerID& id) {
  return !id.IsBlind() && !id.IsBuried() && !id.IsDrillNP();
}

}  // namespace

// The order of the steps matters: the job's gaps are filled first, then the process rows are
// counted, the tool lists prepared and laid out without drawing, and the later drawings added to
// the total. ProcessRows runs here before fFigurePage is set, which does no harm because only the
// number of rows is used.
TPDFManuf::TPDFManuf(TPdfDoc* pdf, TQelStepItem* step, const TProductionJobRec& job,
                     TtrnProduct* prod, const TLangRecSet& lang)
    : FLang(lang), FLangMode(job.LanguageMode), FPdfDoc(pdf), FProd(prod), FJob(job), FStep(step) {
  // One panel throughout: the job's (what page 1, the cut plan and the usage speak of), or the
  // step's outline when the job names none. The panels are those the cut plan cuts from the
  // sheets when the job gives no count of its own: "Panel qty 0" beside a plan of 12 panels
  // would contradict it.
  if ((FJob.PanelSize.X <= 0 || FJob.PanelSize.Y <= 0) && FStep)
    FJob.PanelSize = FStep->FBoundBox.GetSize();
  // The job's own size and smallest holes are printed as it gives them. Where it leaves one out,
  // the board fills it in, or for a hole the specification's minimum when the board has no drill
  // data of that kind: the unset 0 would print "0.0x0.0 mm" and "Min. hole: 0.0 mm" for a board
  // that has both.
  const TQelStepItem* board = boardOf(FStep);
  // A board without extent leaves the size at zero, and the job table then prints a blank cell.
  if ((FJob.BoardSize.X <= 0 || FJob.BoardSize.Y <= 0) && board && !board->FBoundBox.ZeroExtent())
    FJob.BoardSize = board->FBoundBox.GetSize();
  // The first source that has a value wins: the job, then the board, then the specification. The
  // specification is in micrometres and the job in nanometres, so 200 becomes 200000.
  const auto minimum = [&](int32_t& hole, TQelDrillLayerIDs kind, int32_t specUm) {
    if (hole > 0) return;
    if (const int32_t d = smallestHole(board, kind); d > 0)
      hole = d;
    // The import stores 10000 µm as the minimum of drill files without holes of the kind: that
    // is "none", not a 10 mm hole.
    else if (FProd && specUm > 0 && specUm < kNoHoleUm)
      hole = specUm * 1000;
  };
  minimum(FJob.Drill.MinHole, DLIDAllButBuriedAndBlind, FProd ? FProd->MinThru() : 0);
  // Both blind sides are filled from the same minimum, as the board and the specification give one
  // figure for blind holes, not one per side.
  minimum(FJob.BlindTop.MinHole, DLIDBlind, FProd ? FProd->MinBlind() : 0);
  minimum(FJob.BlindBot.MinHole, DLIDBlind, FProd ? FProd->MinBlind() : 0);
  // The drill programs are named as the package names them, where the job names none: an empty
  // name would head the lists with nothing, or with an "-NP" file the package does not have.
  fDrillNamedByJob = !FJob.Drill.Filename.isEmpty();
  // The flag is recorded just before the name is filled in. Afterwards a name taken from the layer
  // could not be told from one the job gave, and unplatedDrillName depends on that difference.
  if (const TQelLayerItem* plated = drillLayer(FStep, isPlatedThrough);
      plated && !fDrillNamedByJob)
    FJob.Drill.Filename = plated->Name();
  if (FJob.PnlQty <= 0 && FJob.SheetSize.X > 0 && FJob.SheetSize.Y > 0) {
    // Multiplied in 64 bits: 3 sheets of 4 panels give 12, while a product beyond the 32-bit range
    // falls back to 0, which is printed as blank.
    const int64_t panels = int64_t{FJob.MatlQty} * FJob.RawMatlPnl.Qty();
    FJob.PnlQty = panels > 0 && panels <= INT32_MAX ? static_cast<int32_t>(panels) : 0;
  }
  // Page one is added here; DrawPageHeader only writes on the page that is current, and later
  // pages are added by the methods that need them.
  FPdfDoc->AddPage(TPdfPageSize::A4, false);
  FPdfDoc->SetFontName(!FLang.FontName.isEmpty() && FLangMode != 0 ? FLang.FontName
                                                                  : QStringLiteral("Helvitica"));
  FPdfDoc->TextMargins() = TMargins::Create(20, 5, 0.5, 0, 0.5, 0);
  FCurrPage = 0;
  // The pages follow what is drawn, not the count of enabled steps: the final inspection of the
  // outer layers has no row, the separate unplated drilling has one the count leaves out, and tool
  // lists may run on to further pages. "See page ##" and "Page n of m" then name pages that exist.
  const auto rows = static_cast<int32_t>(ProcessRows().size());
  // The rows beyond the first page are divided by 18 and rounded up: 14 rows need one page, 15 to
  // 32 need two and 33 need three.
  fProcessPages = rows <= kRowsFirstPage ? 1 : 1 + (rows - kRowsFirstPage + kRowsNextPage - 1) / kRowsNextPage;
  // Has to run before the layout below, which walks the lists it stores. The same lists are used
  // again when the page is drawn.
  prepareToolLists();
  fFigurePage = fProcessPages + 1;
  // This pass draws nothing and returns how many extra pages the lists run on to.
  FPages = fFigurePage + layoutToolLists(false);
  // FPages stays the number of text pages, and FCount goes on to include the stack-up and the
  // templates. DrawManuf numbers the drawings from FPages + 1 up to FCount.
  FCount = FPages;
  FStackup = FProd && !FProd->Buildups(0).isEmpty();
  if (FStackup) ++FCount;
  if (FStep)
    for (qsizetype i = 0; i < FStep->FLayers.Count(); ++i) {
      const TQelLayerItem* l = FStep->FLayers.GetItem(i);
      // The same test as in the template loop of DrawManuf; if they differed, the printed sheet
      // total would be wrong.
      if (l->FLayerID.IsDrill() && l->FeatureCount() > 0) ++FCount;
    }
}

TPDFManuf::~TPDFManuf() = default;

// A negative mode means the document's own language mode; ProcessRows passes 1 explicitly to set a
// second language beside the first.
QString TPDFManuf::Translate(const QString& s, bool sl, int32_t mode) const {
  const int32_t m = mode < 0 ? FLangMode : mode;
  // Two headings are printed correctly spelt, but language sets hold them under their older
  // misspelt keys: look them up by those, and show the correct English wherever the key would be.
  static const QHash<QString, QString> kStoredKeys = {{QStringLiteral("Receiver"), QStringLiteral("Reciever")},
                                                      {QStringLiteral("Desiccant"), QStringLiteral("Dessicant")}};
  const QString key = kStoredKeys.value(s, s);
  TLangRec rec = FLang.Lookup(key, m);
  // For a text that is not in the table key equals s, so these two assignments change nothing.
  if (rec.Orig == key) rec.Orig = s;
  if (rec.User == key) rec.User = s;
  return rec.LangStr(m, sl);
}

// The number goes in after the translation, so the text that is looked up still holds its "##" and
// matches the key in the language set.
QString TPDFManuf::pageRef(const QString& text) const {
  return replaceAll(Translate(text), QStringLiteral("##"), QString::number(fFigurePage));
}

void TPDFManuf::DrawManuf(TPdfDoc* pdf, TQelStepItem* AStep, const TProductionJobRec& AJob,
                          TtrnProduct* AProd, const TLangRecSet& ALang) {
  TPDFManuf m(pdf, AStep, AJob, AProd, ALang);
  // The progress total is a byte: without the limit, 300 pages would wrap round to 44.
  QelProgress().Init(static_cast<uint8_t>(std::min(m.FCount, 255)));
  m.DrawPages();
  TTitleRec info;
  info.Title = QStringLiteral("Production Documentation");
  info.CreatedBy = GetVersionInfoValue(QStringLiteral("FileDescription"));
  info.DrawingNr = AJob.JobNr;
  pdf->AddMetadata(info.GetStrings());
  // The text pages are finished, so the drawings' numbers continue from their count.
  int32_t n = m.FPages;
  // The flag is set only when there is a product record with a build-up, which is why AProd is
  // used here without a test.
  if (m.FStackup) {
    QString spans = AProd->fDrillDepths;
    // The product's own drill depths come first; the step is asked only when they are empty.
    if (spans.isEmpty() && AStep) spans = AStep->GetDrillDepths();
    info.Scale = TPDFStackup::DrawStackup(pdf, AProd->Buildups(0), spans);
    ++n;
    QelProgress().Advance(1);
    info.Sheet = QString::number(n) + u'/' + QString::number(m.FCount);
    info.Title = QStringLiteral("Production Documentation\r\nStackup drawing");
    const QStringList t = info.GetStrings();
    pdf->DrawingFrame(&t);
  }
  if (!AStep) return;
  for (qsizetype i = 0; i < AStep->FLayers.Count(); ++i) {
    const TQelLayerItem* l = AStep->FLayers.GetItem(i);
    // Empty drill layers get no template and were not counted in the constructor either.
    if (!l->FLayerID.IsDrill() || l->FeatureCount() == 0) continue;
    info.Scale = TPDFTemplate::DrawTemplate(pdf, AStep, l->LayerID());
    info.Title = QStringLiteral("Production Documentation\r\nDrill Template\r\n(") +
                 l->FLayerID.LayerName() + u')';
    // Raised before the sheet text is made: with 4 text pages and a stack-up, the first template
    // is sheet 6.
    ++n;
    QelProgress().Advance(1);
    info.Sheet = QString::number(n) + u'/' + QString::number(m.FCount);
    const QStringList t = info.GetStrings();
    pdf->DrawingFrame(&t);
  }
}

// The order is that of the pages. The signatures and the job table go on page one, the process
// table may add pages after it, and DrawLastPage starts a page of its own, the one that the "See
// page" references name.
void TPDFManuf::DrawPages() {
  DrawPageHeader();
  DrawSignatures();
  DrawJobTable();
  DrawProcessTable();
  DrawLastPage();
}

void TPDFManuf::DrawPageHeader() {
  ++FCurrPage;
  if (FCurrPage > 1) QelProgress().Advance(1);
  TPdfDoc& p = *FPdfDoc;
  p.SetFontName(!FLang.FontName.isEmpty() && FLangMode != 0 ? FLang.FontName
                                                           : QStringLiteral("Helvitica"));
  p.TextMargins() = TMargins::Create(20, 5, 0.5, 0, 0.5, 0.5);
  p.SetFontSize(16);
  p.TextBox(Translate(QStringLiteral("Production Documentation"), true), {10, 280}, 190, 7, 2, false, false);
  p.SetFontSize(12);
  p.TextBox(Translate(QStringLiteral("Job #"), true) + QStringLiteral("   ") + FJob.JobNr, {10, 275}, 190, 8,
            5, false, false);
  p.SetFontSize(8);
  QString pg = Translate(QStringLiteral("Page ## of %%"));
  // Filled in after the translation, so each language can place the page number and the total
  // where its wording needs them.
  pg = replaceAll(pg, QStringLiteral("##"), QString::number(FCurrPage));
  pg = replaceAll(pg, QStringLiteral("%%"), QString::number(FCount));
  p.TextBox(pg, {100, 276}, 100, 10, 9, false, false);
}

void TPDFManuf::DrawSignatures() {
  TPdfDoc& p = *FPdfDoc;
  p.SetFontSize(6);
  const char* labels[] = {"Created by", "QAE check by", "Plan dept check by", "Company check by"};
  // Four boxes 38 mm wide stand edge to edge from 10 to 162, and the date box takes the last 38 up
  // to 200. They reach up to y = 23, just below the lowest process row of page one.
  const float xs[] = {10, 48, 86, 124};
  for (int i = 0; i < 4; ++i)
    p.TextBox(Translate(QLatin1String(labels[i]), true), {xs[i], 10}, 38, 13, 1, true, false);
  p.SetFontSize(8);
  p.TextBox(FormatDateTime(QStringLiteral("dddddd"), currentDateTime(), userFormat()), {162, 10}, 38, 13, 5,
            true, false);
}

int32_t TPDFManuf::boardThickness() const {
  // The integer before the first "=" of the build text; 1600 µm when there is none.
  const QString cbd = FProd ? FProd->Buildups(0) : QString();
  const qsizetype eq = cbd.indexOf(u'=');
  int32_t t = 0;
  // The missing "=" is tested first because left(-1) would return the whole text. "1600=" and
  // whatever follows gives 1600, and a text that starts with "=" or with a non-number gives the
  // default.
  if (eq < 0 || !TryStrToInt(cbd.left(eq), t)) return 1600;
  return t;
}

// Four rows of four caption and value pairs. FJob.Inch picks the unit for the whole table, and a
// value the job or the product does not have becomes an empty cell, so the grid keeps its shape.
void TPDFManuf::DrawJobTable() {
  TPdfDoc& p = *FPdfDoc;
  const bool in = FJob.Inch;
  // Nanometres per inch or per millimetre: 101600000 prints as 4.0 in or, without decimals, as 102
  // mm.
  const double div = in ? 25400000.0 : 1000000.0;
  const QString unit = in ? QStringLiteral(" in") : QStringLiteral(" mm");
  const char* unitFmt = in ? "0.0" : "0";
  auto size = [&](TQelPoint pt, const char* fmt) {
    return f(fmt, pt.X / div) + u'x' + f(fmt, pt.Y / div) + unit;
  };
  // A day count of 0 is a date the job never got (the calendar's day 0 is 30 Dec 1899): blank.
  auto date = [](int32_t days) {
    return days == 0 ? QString() : DateToStr(QDate(1899, 12, 30).addDays(days), userFormat());
  };
  const TCompactBuild b = FProd ? FProd->Build() : TCompactBuild();
  // A record without a build-up (a board without specification) gives no thickness, copper or
  // material: those cells are left blank, not filled with an empty build's FR-4 of 1.6 mm.
  const bool built = FStackup;
  // Takes micrometres: 1600 gives 1.6 mm, or 63 mil in inch mode.
  auto thk = [&](int32_t um) {
    return !built ? QString() : in ? f("0 mil ", um / 25.4) : f("0.0# mm ", um / 1000.0);
  };
  const auto ifBuilt = [built](const QString& text) { return built ? text : QString(); };
  // Without a sheet size the panel is taken as the raw material.
  const QString raw = (FJob.SheetSize.X > 0 && FJob.SheetSize.Y > 0) ? size(FJob.SheetSize, unitFmt)
                                                                     : size(FJob.PanelSize, unitFmt);
  const QString ary = (FJob.ArraySize.X > 0 && FJob.ArraySize.Y > 0) ? size(FJob.ArraySize, "0.0") : QString();
  // A count the job does not give (0, as a new job holds it) is left blank for the hand to fill
  // in: printed, it would order no boards or no material.
  const auto count = [](int32_t n) { return n > 0 ? QString::number(n) : QString(); };
  const QString board =
      FJob.BoardSize.X > 0 && FJob.BoardSize.Y > 0 ? size(FJob.BoardSize, "0.0") : QString();
  struct Cell {
    QString text;
    bool bold;
  };
  const float ys[] = {262, 249, 236, 223};
  const float xs[] = {10, 35, 60, 85, 105, 130, 150, 175};
  // The widths add up to 190, so the columns run without gaps from 10 to 200. Each entry of xs is
  // the one before it plus that column's width, and they have to be changed together.
  const float ws[] = {25, 25, 25, 20, 25, 20, 25, 25};
  auto T = [&](const char* s) { return Cell{Translate(QLatin1String(s)), false}; };
  // clang-format off
  const Cell rows[4][8] = {
      {T("Order type"), {Translate(FJob.OrderModeStr()), true}, T("Order quantity"), {count(FJob.Qty), false},
       T("Board size"), {board, false}, T("Board thickness"), {thk(b.fThk), true}},
      {T("Cust. product #"), {FJob.ProdNr, false}, T("Raw material"), {raw, false}, T("Array size"), {ary, false},
       T("Finished Cu thickness"), {ifBuilt(b.GetCuWt(true, in, true)), true}},
      {T("PO #"), {FJob.PoNr, false}, T("Raw matl qty"), {count(FJob.MatlQty), false},
       T("Panel size"), {size(FJob.PanelSize, unitFmt), true}, T("Material style"),
       {ifBuilt(b.fDefMatlRec.DisplayName()), false}},
      {T("Customer #"), {FJob.CustNr, false}, T("Order date"), {date(FJob.Ordered), false}, T("Delivery date"),
       {date(FJob.Due), false}, T("Core material"),
       {ifBuilt(thk(b.fCore) + crlf() + b.GetCuWt(false, in, b.fLay < 3)), false}},
  };
  // clang-format on
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c)
      p.TextBox(rows[r][c].text, {xs[c], ys[r]}, ws[c], kRowH, 5, true, rows[r][c].bold);
}

// Lists the enabled steps in the order they are printed. The constructor calls it to count and
// DrawProcessTable to draw, so the number of rows may depend only on the job and the step, not on
// how far the drawing has got.
std::vector<TPDFManuf::ProcessRow> TPDFManuf::ProcessRows() const {
  std::vector<ProcessRow> rows;
  const TProductionJobRec& j = FJob;
  auto T = [&](const QString& s) { return Translate(s); };
  auto T1 = [&](const QString& s) { return Translate(s, true); };
  auto L = [](const char* s) { return QString::fromUtf8(s); };
  auto add = [&](const char* name, int32_t layout, const QString& remark,
                 std::initializer_list<QString> cells) {
    ProcessRow r;
    r.layout = layout;
    r.s[0] = T(L(name));
    r.s[2] = remark;
    int i = 0;
    for (const QString& c : cells) {
      // s[2] is kept for the remark, so the first cell goes to s[1], the second to s[3] and the
      // third to s[4]; the seven cells of the packing row end at s[8].
      r.s[i == 0 ? 1 : i + 2] = c;
      ++i;
    }
    rows.push_back(r);
  };
  auto film = [&](bool wet, bool single) {
    const QString s = wet ? L("Wet film") : L("Dry film");
    return single ? T1(s) : T(s);
  };
  // Stretch factors differ from 1 only in the far decimals: 1.00025 prints in full, while a plain
  // 1 prints as 1.0.
  const QString stretch = "0.0#########";
  if (j.RawMatl.Enabled) add("Matl cut", 1, j.RawMatl.Comment, {pageRef(L("See material cut plan on page ##"))});
  if (j.InnerCuImage.Enabled)
    add("Inner pattern", 3, j.InnerCuImage.Comment,
        {T(L("Cu add size:")) + L("  ") + j.MilUmStr(j.InnerCuImage.CuAddSize()), film(j.InnerCuImage.Wet, true),
         T1(L("Stretch")) + crlf() + L("X:  ") + FormatFloat(stretch, j.InnerCuImage.ScaleX) + crlf() + L("Y:  ") +
             FormatFloat(stretch, j.InnerCuImage.ScaleY)});
  // Shared by the inner and outer etch rows. The first text is the copper thickness; the second
  // holds the smallest line and space, one under the other.
  auto etchCells = [&](const TImageProcessRec& e) {
    return std::pair<QString, QString>(
        T(L("Cu thickness:")) + L("  ") + j.OzUmStr(e.Size1),
        T1(L("Minimum")) + crlf() + T1(L("line")) + L(":  ") + j.MilUmStr(e.Size2) + crlf() + T1(L("space")) +
            L(":  ") + j.MilUmStr(e.Size3));
  };
  if (j.InnerEtch.Enabled) {
    const auto [a, b] = etchCells(j.InnerEtch);
    add("Inner etch", 2, j.InnerEtch.Comment, {a, b});
  }
  if (j.InnerStrip.Enabled) add("Inner strip", 1, j.InnerStrip.Comment, {film(j.InnerStrip.Wet, false)});
  if (j.InnerQC.Enabled) add("Inner QC", 1, j.InnerQC.Comment, {QString()});
  if (j.Drill.Enabled) {
    add("Drilling", 2, j.Drill.Comment,
        {T(L("Filename:")) + j.Drill.Filename, T(L("Min. hole:")) + L("  ") + j.MilMmStr(j.Drill.MinHole)});
    if (!j.Drill.SlotFile.isEmpty()) add("Plated slots", 1, QString(), {T(L("Filename:")) + j.Drill.SlotFile});
  }
  auto blind = [&](const char* name, const TDrillProcessRec& d) {
    add(name, 31, d.Comment,
        {T1(L("Filename:")) + d.Filename,
         T(L("Depth:")) + L("  ") + QString::number(d.Depth) + L("  ") + T(L("layers")),
         T(L("Min. hole:")) + L("  ") + j.MilMmStr(d.MinHole)});
  };
  if (j.BlindTop.Enabled) blind("Blind via top", j.BlindTop);
  if (j.BlindBot.Enabled) blind("Blind via bottom", j.BlindBot);
  if (j.Plating.Enabled)
    add("Hole plating", 3, j.Plating.Comment,
        {T(L("Finished thickness:")) + L("  ") + j.OzUmStr(j.Plating.Size1),
         T1(L("Hole Cu")) + L("  ≥") + QString::number(j.Plating.Size2) + L(" µm"),
         T1(L("Cu area")) + crlf() + T1(L("top")) + L(":") + f("0.0#%", j.Plating.ScaleX) + crlf() + T1(L("bottom")) +
             L(":") + f("0.0#%", j.Plating.ScaleY)});
  if (j.OuterCuImage.Enabled)
    add("Outer pattern", 2, j.OuterCuImage.Comment,
        {film(j.OuterCuImage.Wet, true), T(L("Cu add size:")) + L("  ") + j.MilUmStr(j.OuterCuImage.CuAddSize())});
  if (j.OuterEtch.Enabled) {
    const auto [a, b] = etchCells(j.OuterEtch);
    add("Outer etch", 2, j.OuterEtch.Comment, {a, b});
  }
  if (j.OuterStrip.Enabled) add("Outer strip", 1, j.OuterStrip.Comment, {film(j.OuterStrip.Wet, false)});
  if (j.SolMask.Enabled) {
    QString vias;
    const QString t2 = j.SolMask.Text2();
    if (!t2.isEmpty()) {
      // Mode 2 prints the via text untranslated and then its mode 1 translation in the same cell;
      // the other modes print one translation.
      if (FLangMode == 2)
        vias = L("Vias ") + t2 + L("  ") + Translate(L("Vias"), false, 1) + L(" ") + Translate(t2, false, 1);
      else
        vias = T(L("Vias")) + L(" ") + T(t2);
    }
    add("Solder mask", 4, j.SolMask.Comment,
        {T1(L("Color:")) + L("  ") + T1(j.SolMask.Text1()),
         j.SolMask.ModeOpt2() ? T1(L("Heat-cured")) : T1(L("Photosensitive")),
         j.SolMask.ModeOpt1() ? T1(L("Both sides")) : T1(L("One side")), vias});
  }
  if (j.Legend.Enabled)
    add("Legend", 2, j.Legend.Comment,
        {T1(L("Color:")) + L("  ") + T1(j.Legend.Text), j.Legend.ModeOpt1() ? T1(L("Both sides")) : T1(L("One side"))});
  if (j.HardAu.Enabled)
    add("Gold finger", 1, j.HardAu.Comment,
        {T1(L("Top side")) + L(":  ") + f("0.0#", j.HardAu.Size1) + L(" cm²") + crlf() + T1(L("Bottom side")) +
         L(":  ") + f("0.0#", j.HardAu.Size2) + L(" cm²")});
  if (j.Surface.Enabled) add("Surface finish", 1, j.Surface.Comment, {T(j.Surface.Text)});
  if (j.Addl.Enabled) {
    auto cell = [&](const char* head, const QString& v) {
      // An option that is not set gives an empty cell without its heading, and the two others keep
      // their places.
      return v.isEmpty() ? QString() : T(L(head)) + crlf() + T1(v);
    };
    add("Addl masks", 30, j.Addl.Comment,
        {cell("Peel-off mask:", j.Addl.PeelStr()), cell("Carbon print:", j.Addl.CarbonStr()),
         cell("Kapton tape:", j.Addl.KaptonStr())});
  }
  const QString testText = j.Eltest.Mode == 1   ? T(L("Fixture"))
                           : j.Eltest.Mode == 2 ? T(L("Fixture from customer")) + crlf() + T1(L("Number")) + L(": ") +
                                                      j.Eltest.Text
                                                : T(L("Flying probe"));
  // The V-cut and electrical test rows are built by lambdas because each can stand in one of two
  // places. The flags are tested once before and once after the depanelizing row with opposite
  // sense, so an enabled step appears exactly once.
  auto vcut = [&] { add("V-cut", 1, j.Scoring.Comment, {pageRef(L("See V-cut requirements on page ##"))}); };
  auto eltest = [&] { add("El-test", 1, j.Eltest.Comment, {testText}); };
  if (j.Scoring.Enabled && !j.VcutAfterRout) vcut();
  if (j.Eltest.Enabled && !j.TestAfterRout) eltest();
  // Depth 0 means that the unplated holes are drilled separately. prepareToolLists uses the same
  // condition to split them off into a list of their own.
  if (j.Drill.Enabled && j.Drill.Depth == 0)
    add("Drilling", 1, j.Drill.Comment, {T(L("Filename:")) + crlf() + unplatedDrillName()});
  if (j.Routing.Enabled)
    add("Depanelizing", 2, j.Routing.Comment,
        {j.Routing.ModeOpt2() ? T(L("Manual cut")) : T(L("Routing")),
         j.Routing.ModeOpt1() ? T1(L("Bevel edge")) + crlf() +
                                    replaceAll(T1(L("See page ##")), L("##"), QString::number(fFigurePage))
                              : QString()});
  if (j.Scoring.Enabled && j.VcutAfterRout) vcut();
  if (j.Eltest.Enabled && j.TestAfterRout) eltest();
  if (j.FinalQC.Enabled) add("Final QA", 1, j.FinalQC.Comment, {QString()});
  if (j.Packing.Enabled) {
    const TPackProcessRec& k = j.Packing;
    // Each option has a fixed box in layout 7. One that is not wanted is passed as an empty text,
    // since leaving it out would move the later ones into the wrong boxes.
    add("Pack and ship", 7, k.Comment,
        {k.Vacuum ? T(L("Vacuum")) : T(L("Normal")), k.Panel ? T(L("by PNL")) : T(L("by PCS")),
         k.Dessicant ? T1(L("Desiccant")) : QString(), k.CoC ? T(L("CoC rpt")) : QString(),
         k.QA ? T(L("QA rpt")) : QString(), k.Section ? T(L("X-section")) : QString(),
         k.Solder ? T(L("Solderability")) : QString()});
  }
  return rows;
}

void TPDFManuf::AddProcessRow(int32_t n, const ProcessRow& row, bool header) {
  TPdfDoc& p = *FPdfDoc;
  // On page one the last row stands at 26, so the next would be at 13, across the signature boxes,
  // and goes to a new page instead. The test comes before the drawing, so a table that just fills
  // a page adds no empty one.
  if (FCurrY < 25) {
    p.AddPage(TPdfPageSize::A4, false);
    DrawPageHeader();
    FCurrY = 262;
    ProcessRow h;
    h.s[0] = Translate(QStringLiteral("Process"));
    h.s[1] = Translate(QStringLiteral("Technical requirement"));
    h.s[2] = Translate(QStringLiteral("Remark"));
    const char* heads[] = {"Qty", "Operator", "Receiver", "Time", "Inspector"};
    for (int i = 0; i < 5; ++i) h.s[3 + i] = Translate(QLatin1String(heads[i]));
    // The call goes only one level deep, because the cursor was set to 262 just before. It leaves
    // the cursor at 249, where the waiting row is then drawn.
    AddProcessRow(0, h, true);
  }
  const float y = FCurrY;
  // y is the lower edge of the row and dy the height above it, so a box with dy = 4.5 and h = 8.5
  // ends at the row's top, 13.
  auto box = [&](const QString& s, float x, float dy, float w, float h) {
    p.TextBox(s, {x, y + dy}, w, h, 5, true, header);
  };
  box(header ? Translate(QStringLiteral("#")) : QString::number(n), 10, 0, 5, kRowH);
  box(row.s[0], 15, 0, 20, kRowH);
  const QString* s = row.s;  // s[1] is s2, s[3] is s4 ...
  // Each layout divides the same field, 70 by 13 mm from x = 35, without gaps. Layout 30 makes
  // three columns of 24 + 23 + 23; layout 31 sets one strip of 4.5 over two boxes of 8.5. The
  // header uses the undivided field.
  switch (header ? 1 : row.layout) {
    case 2: box(s[1], 35, 0, 35, 13); box(s[3], 70, 0, 35, 13); break;
    case 3: box(s[1], 35, 4.5, 35, 8.5); box(s[3], 35, 0, 35, 4.5); box(s[4], 70, 0, 35, 13); break;
    case 4:
      box(s[1], 35, 4.5, 35, 8.5); box(s[3], 35, 0, 35, 4.5);
      box(s[4], 70, 6.5, 35, 6.5); box(s[5], 70, 0, 35, 6.5);
      break;
    case 7:
      box(s[1], 35, 4.5, 17.5, 8.5); box(s[3], 52.5, 4.5, 17.5, 8.5); box(s[4], 35, 0, 35, 4.5);
      box(s[5], 70, 6.5, 17.5, 6.5); box(s[6], 87.5, 6.5, 17.5, 6.5);
      box(s[7], 70, 0, 17.5, 6.5); box(s[8], 87.5, 0, 17.5, 6.5);
      break;
    case 30: box(s[1], 35, 0, 24, 13); box(s[3], 59, 0, 23, 13); box(s[4], 82, 0, 23, 13); break;
    case 31: box(s[1], 35, 8.5, 70, 4.5); box(s[3], 35, 0, 35, 8.5); box(s[4], 70, 0, 35, 8.5); break;
    default: box(s[1], 35, 0, 70, 13); break;
  }
  const float cx[] = {105, 113, 125.5, 138, 150};
  const float cw[] = {8, 12.5, 12.5, 12, 12};
  // Quantity, operator, receiver, time and inspector are headed in the header and left empty in
  // the data rows, to be filled in by hand.
  for (int i = 0; i < 5; ++i) box(header ? s[3 + i] : QString(), cx[i], 0, cw[i], kRowH);
  box(s[2], 162, 0, 38, kRowH);
  FCurrY = y - kRowH;
}

void TPDFManuf::DrawProcessTable() {
  // The header stands at 208 and the first data row 13 below it at 195, the height the
  // constructor's page count starts from.
  FCurrY = 208;
  FPdfDoc->SetFontSize(7);
  ProcessRow h;
  h.s[0] = Translate(QStringLiteral("Process"));
  h.s[1] = Translate(QStringLiteral("Technical requirement"));
  h.s[2] = Translate(QStringLiteral("Remark"));
  const char* heads[] = {"Qty", "Operator", "Receiver", "Time", "Inspector"};
  for (int i = 0; i < 5; ++i) h.s[3 + i] = Translate(QLatin1String(heads[i]));
  AddProcessRow(0, h, true);
  int32_t n = 1;
  // Built anew here: the figure page is known by now, so the references carry its real number.
  for (const ProcessRow& r : ProcessRows()) AddProcessRow(n++, r, false);
  FPdfDoc->SetFontSize(8);
}

// Fills fToolLists once, from the constructor, with the prepared layers and their titles in
// printing order. Each list owns its layer, so it stays valid until the tool lists are drawn.
void TPDFManuf::prepareToolLists() {
  fToolLists.clear();
  if (!FStep) return;
  const TQelBox bb = FStep->FBoundBox;
  const TQelBox& m = FJob.PnlMargin;
  // The step's box less the panel margins on all four sides, handed to each preparation as its
  // active area.
  const TQelBox active(bb.W + m.W, bb.S + m.S, bb.E - m.E, bb.N - m.N);
  // The suffix takes the place of the dot: "board.drl" with "-1." becomes "board-1.drl". A name
  // without a dot comes back unchanged.
  auto dotted = [](QString name, const QString& with) { return name.replace(u'.', with); };
  auto add = [&](std::unique_ptr<TQelLayerItem> l, const QString& title) {
    // PrepareDrillLayer may return no layer, and then there is no list.
    if (l) fToolLists.push_back({std::move(l), title});
  };
  if (FJob.Drill.Enabled) {
    // Counts only the lists that are not the unplated drill. The first keeps the job's file name
    // and the next get -1, -2 and so on.
    int i = 0;
    for (qsizetype k = 0; k < FStep->FLayers.Count(); ++k) {
      const TQelLayerItem* l = FStep->FLayers.GetItem(k);
      // Blind drills are left to the two calls further down, each with its own file name and tool
      // compensation.
      if (!l->FLayerID.IsDrill() || l->FLayerID.IsBlind()) continue;
      QString name = FJob.Drill.Filename;
      bool extractNP = FJob.Drill.Depth == 0;
      // A separate unplated drill file is the NP drill wherever it sits in the list (a file linked
      // as an NP drill comes before the plated one), never a second plated drill.
      const bool unplated = l->FLayerID.IsDrillNP();
      if (unplated) {
        name = unplatedDrillName();
        extractNP = false;
      } else if (i > 0) {
        name = dotted(name, QStringLiteral("-%1.").arg(i));
      }
      std::unique_ptr<TQelLayerItem> np;
      auto prepared = PrepareDrillLayer(*FStep, l->LayerID(), FJob.Drill.ToolComp, active, extractNP,
                                        FJob.Drill.SlotFile.isEmpty(), np);
      add(std::move(prepared), name);
      // Holes that were split off follow at once under the same name with "-NP", so both lists of
      // a drill stand together.
      if (np) add(std::move(np), dotted(name, QStringLiteral("-NP.")));
      if (!unplated) ++i;
    }
  }
  auto blind = [&](const TDrillProcessRec& d, bool top) {
    if (!d.Enabled) return;
    for (qsizetype k = 0; k < FStep->FLayers.Count(); ++k) {
      const TQelLayerItem* l = FStep->FLayers.GetItem(k);
      if (top ? !l->FLayerID.IsBlindTop() : !l->FLayerID.IsBlindBottom()) continue;
      QString name = d.Filename;
      const int32_t delta = l->FLayerID.DrillDelta();
      // The file name is the job's when the layer goes as deep as the job says. With a job depth
      // of 2, a layer that spans 3 gets "-3" in its name.
      if (d.Depth != delta) name = dotted(name, QStringLiteral("-%1.").arg(delta));
      std::unique_ptr<TQelLayerItem> np;
      add(PrepareDrillLayer(*FStep, l->LayerID(), d.ToolComp, active, false, false, np), name);
    }
  };
  blind(FJob.BlindTop, true);
  blind(FJob.BlindBot, false);
  if (FJob.Routing.Enabled)
    for (qsizetype k = 0; k < FStep->FLayers.Count(); ++k)
      if (FStep->FLayers.GetItem(k)->LayerID() == 262) {
        // The routing layer, 262, is listed like a drill, with the main drill's tool compensation.
        // Nothing is split off, so np stays unused.
        std::unique_ptr<TQelLayerItem> np;
        add(PrepareDrillLayer(*FStep, 262, FJob.Drill.ToolComp, active, false, false, np),
            FJob.JobNr + QStringLiteral("-TR.rou"));
      }
}

// The unplated through holes' program: the job's program with "-NP" where the job names it (the
// file the unplated holes are split off into), else the package's own unplated file when the
// board has one (a KiCad "-NPTH.drl").
QString TPDFManuf::unplatedDrillName() const {
  if (const TQelLayerItem* np = drillLayer(FStep, isUnplatedThrough);
      !fDrillNamedByJob && np && !np->Name().isEmpty())
    return np->Name();
  QString name = FJob.Drill.Filename;
  return name.replace(u'.', QStringLiteral("-NP."));
}

// Takes 3.5 mm for the title and 8.5 for the column heads. layoutToolLists counts these 12 mm in
// its own y, so the two have to agree.
void TPDFManuf::DrawToolListHead(const QString& title) {
  TPdfDoc& p = *FPdfDoc;
  FCurrY -= 3.5f;
  p.TextBox(title, {105, FCurrY}, 95, 3.5, 5, true, true);
  FCurrY -= 8.5f;
  const std::pair<QString, std::pair<float, float>> heads[] = {
      {Translate(QStringLiteral("No.")), {105, 8}},       {Translate(QStringLiteral("Finish dia")), {113, 15}},
      {Translate(QStringLiteral("Tol")), {128, 8}},       {Translate(QStringLiteral("Tool dia")), {136, 15}},
      {Translate(QStringLiteral("Hole qty")), {151, 15}}, {QStringLiteral("P\r\nT\r\nH"), {166, 4}},
      {Translate(QStringLiteral("Remark")), {170, 30}}};
  for (const auto& [text, xw] : heads) p.TextBox(text, {xw.first, FCurrY}, xw.second, 8.5, 5, true, false);
}

// With draw false it only moves y and counts page breaks; with draw true it also prints. Both runs
// take the same path through the breaks, which keeps the page total right, so a change of height
// must not depend on draw. The result is the number of pages added after the current one.
int32_t TPDFManuf::layoutToolLists(bool draw) {
  TPdfDoc& p = *FPdfDoc;
  int32_t added = 0;
  float y = 267;
  auto newPage = [&] {
    ++added;
    if (draw) {
      p.AddPage(TPdfPageSize::A4, false);
      DrawPageHeader();
      // The page header has changed the font size, so the lists' own is set again.
      p.SetFontSize(7);
    }
    // Later pages start at 275; the first starts at 267 because the list heading takes the 8 mm
    // above.
    y = 275;
  };
  for (const ToolList& list : fToolLists) {
    const TQelLayerItem& l = *list.layer;
    // A list starts on this page only if its 12 mm head and one 3 mm row still fit, so a head
    // never stands alone at the foot.
    if (y - 12 - 3 < kListFoot) newPage();
    FCurrY = y;
    if (draw) DrawToolListHead(list.title);
    y -= 12;
    qsizetype total = 0;
    // Set 0 is passed over. From 1 on, the set's index is also the tag of its tool and the number
    // printed after "T".
    for (qsizetype t = 1; t < l.SetCount(); ++t) {
      // A first list has its head down to 255, and 81 rows bring y to 12. Row 82 would end at 9,
      // below the foot of 10, and moves to a new page.
      if (y - 3 < kListFoot) {
        newPage();
        FCurrY = y;
        // A list that reaches the page foot goes on under its repeated title and header.
        if (draw) DrawToolListHead(list.title);
        y -= 12;
      }
      y -= 3;
      const TQelShDrillTool* tool = toolTagged(l, static_cast<int32_t>(t));
      const qsizetype holes = l.FSets.GetItem(t)->FeatureCount();
      total += holes;
      if (!draw) continue;
      const QString name = tool ? tool->Name() : QString();
      const bool frame = name.contains(QLatin1String("FRAMEOBJECT"), Qt::CaseInsensitive);
      // The non-plated drill's holes are unplated whatever their tools were called in their file,
      // as on the drill template.
      const bool unplated = l.FLayerID.IsDrillNP();
      // A set without a tool still gets its row with number and hole count, only the diameters
      // stay blank. The name must be exactly "NP" to count as unplated here, whereas a frame
      // object is known by a part of its name.
      const QString cells[] = {QStringLiteral("T%1").arg(t),
                               tool ? TDrlRepRec::DiameterText(tool->OrigWidth(), 2, 2) : QString(),
                               QString(),
                               tool ? TDrlRepRec::DiameterText(tool->Width(), 2, 2) : QString(),
                               QString::number(holes),
                               unplated || name.compare(QLatin1String("NP"), Qt::CaseInsensitive) == 0 || frame
                                   ? QStringLiteral("N")
                                   : QStringLiteral("Y"),
                               frame ? QStringLiteral("TOOLING") : QString()};
      const float xs[] = {105, 113, 128, 136, 151, 166, 170};
      const float ws[] = {8, 15, 8, 15, 15, 4, 30};
      for (int c = 0; c < 7; ++c) p.TextBox(cells[c], {xs[c], y}, ws[c], 3, 5, true, false);
    }
    // The total line needs its own 3 mm and may move to a new page without repeating the head.
    if (y - 3 < kListFoot) newPage();
    y -= 3;
    if (draw) {
      p.TextBox(Translate(QStringLiteral("Total"), true), {128, y}, 23, 3, 5, true, false);
      p.TextBox(QString::number(total), {151, y}, 15, 3, 5, true, false);
    }
    // Leaves a gap of one row before the next list.
    y -= 3;
  }
  FCurrY = y;
  return added;
}

// The left half is filled first, from 275 downwards; each block lowers FCurrY by its own height,
// so one that is not needed leaves no hole. The right half then starts again at the top with the
// tool lists, which may add pages. They come last because after a page break the left half could
// no longer be reached.
void TPDFManuf::DrawLastPage() {
  TPdfDoc& p = *FPdfDoc;
  p.AddPage(TPdfPageSize::A4, false);
  DrawPageHeader();
  FCurrY = 275;
  if (FJob.RawMatl.Enabled) DrawMaterial();
  if (FJob.Scoring.Enabled) DrawVcutRequirements();
  if (FJob.Routing.ModeOpt1()) DrawBevelRequirements();
  FCurrY = 267;
  p.SetFontSize(10);
  p.TextBox(Translate(QStringLiteral("Drill tool list"), true), {105, 267}, 95, 8, 2, true, true);
  p.SetFontSize(7);
  p.TextBox(Translate(QStringLiteral("Tolerance"), true) +
                QStringLiteral(":   A±0.076mm   B±0.05mm   C±______mm"),
            {105, 267}, 95, 8, 8, false, false);
  FCurrY = 267;
  layoutToolLists(true);
}

// The table and the panel diagram hang side by side from the same height y0, and the cut plan
// follows below. The frame and its title are drawn last, since their height is known only when the
// cut plan has moved the cursor.
void TPDFManuf::DrawMaterial() {
  TPdfDoc& p = *FPdfDoc;
  const float y0 = FCurrY;
  p.SetFontSize(7.5);
  float y = y0 - 11;
  const TQelPoint sh = FJob.SheetSize;
  const bool sheet = sh.X > 0 && sh.Y > 0;
  auto sizeText = [](int64_t x, int64_t yv, const char* inchFmt) {
    return f("0", x / 1e6) + u'*' + f("0", yv / 1e6) + QStringLiteral(" mm\r\n(") + f(inchFmt, x / 25.4e6) + u'*' +
           f(inchFmt, yv / 25.4e6) + QStringLiteral(" in)");
  };
  const int64_t bw = FJob.PanelSize.X;
  const int64_t bh = FJob.PanelSize.Y;
  // Without panels on the sheet the job says nothing of its use: blank rather than 0.0%.
  QString usage;
  // The first factor is converted to double, so the areas in square nanometres are not multiplied
  // as integers, which could overflow. Four panels of 300 x 400 mm on a sheet of 1000 x 1200 mm
  // give 40.0%.
  if (sheet && FJob.RawMatlPnl.Qty() > 0)
    usage = f("0.0", static_cast<double>(bw) * bh * FJob.RawMatlPnl.Qty() /
                         (static_cast<double>(sh.X) * sh.Y) * 100) + u'%';
  // Counts the job never got (0) stay blank, as on page 1: printed, they would cut no sheets.
  const std::pair<const char*, QString> rows[] = {
      {"Sheet size", sheet ? sizeText(sh.X, sh.Y, "0.0") : QString()},
      {"Panel size", sizeText(bw, bh, "0.00")},
      {"Sheet qty", sheet && FJob.MatlQty > 0 ? QString::number(FJob.MatlQty) : QString()},
      {"Panel qty", FJob.PnlQty > 0 ? QString::number(FJob.PnlQty) : QString()},
      {"Material usage", usage}};
  for (const auto& [label, value] : rows) {
    p.TextBox(Translate(QLatin1String(label)), {10, y}, 24, 7, 5, true, false);
    p.TextBox(value, {34, y}, 26, 7, 5, true, false);
    y -= 7;
  }
  // Called while the cursor is still at y0, from which the diagram takes its top edge; it leaves
  // the cursor alone.
  DrawPanelDiagram();
  // The five rows of 7 mm begin at y0 - 11, so the last ends at y0 - 39, with 4 mm to spare.
  FCurrY = y0 - 43;
  if (sheet) DrawCutPlan();
  p.SetFontSize(10);
  p.TextBox(Translate(QStringLiteral("Material cut plan"), true), {10, FCurrY}, 94, y0 - FCurrY, 2, true, true);
  FCurrY -= 4;
}

// Shows the panel lying on its long side, always 20 mm wide, with its height in proportion and its
// margins as a token 1 mm. The real values are in the labels.
void TPDFManuf::DrawPanelDiagram() {
  TPdfDoc& p = *FPdfDoc;
  p.SetFontSize(6);
  const float yT = FCurrY - 6;
  double w = FJob.PanelSize.X;
  double h = FJob.PanelSize.Y;
  const TQelBox& m = FJob.PnlMargin;
  double aw = w - m.W - m.E;
  double ah = h - m.N - m.S;
  double bottom = m.S;
  double right = m.E;
  // A panel of 400 x 600 mm is shown as 600 x 400, which makes the box 13 mm high. The active size
  // and the two labelled margins are swapped with it, so they stay with the edges they belong to.
  if (h > w) {
    std::swap(w, h);
    std::swap(aw, ah);
    std::swap(bottom, right);
  }
  // The width is the divisor in the next line.
  if (w <= 0) return;
  const float hD = static_cast<float>(Round(h / w * 20));
  p.TextBox(QString(), {64, yT - hD}, 20, hD, 5, true, false);
  p.TextBox(f("0", aw / 1e6) + QStringLiteral(" * ") + f("0", ah / 1e6) + QStringLiteral("\r\n(") +
                f("0.00", aw / 25.4e6) + QStringLiteral(" * ") + f("0.00", ah / 25.4e6) + u')',
            {65, yT - hD + 1}, 18, hD - 2, 5, true, false);
  // The dimension gets an empty text because its label has two lines, which the text box after it
  // sets beside the arrow.
  p.DimV({84, yT}, -hD, 16, QString());
  p.TextBox(f("0", h / 1e6) + QStringLiteral("\r\n(") + f("0.00", h / 25.4e6) + u')', {84, yT - hD}, 16, hD, 6,
            false, false);
  p.DimV({84, yT - hD}, 1, 7, QString());
  p.TextBox(f("0.0#", bottom / 1e6) + QStringLiteral("\r\n(") + f("0.00", bottom / 25.4e6) + u')',
            {91, yT - hD - 10}, 10, 8, 1, false, false);
  p.DimH({64, yT - hD}, 20, -10, QString());
  p.TextBox(f("0", w / 1e6) + QStringLiteral("\r\n(") + f("0.00", w / 25.4e6) + u')', {64, yT - hD - 14}, 20, 8, 5,
            false, false);
  p.DimH({84, yT - hD}, -1, -4, f("0.0#", right / 1e6) + QStringLiteral(" (") + f("0.00", right / 25.4e6) + u')');
}

// Draws the sheet 70 mm wide and fills it with up to three zones of panels: zone 1 upright, zone 2
// with the panels turned, zone 3 upright again. ColsFirst puts zone 2 to the right of zone 1 and
// zone 3 below zone 2; otherwise zone 2 lies below zone 1 and zone 3 to the right of zone 2. It
// divides by the sheet's width, so it is called only when there is a sheet size.
void TPDFManuf::DrawCutPlan() {
  TPdfDoc& p = *FPdfDoc;
  p.SetFontSize(6);
  const float y0 = FCurrY;
  const TPanelRec& r = FJob.RawMatlPnl;
  const double sx = FJob.SheetSize.X;
  const double sy = FJob.SheetSize.Y;
  const double a = r.RotateBrd ? FJob.PanelSize.Y : FJob.PanelSize.X;
  const double b = r.RotateBrd ? FJob.PanelSize.X : FJob.PanelSize.Y;
  // One scale serves both directions. A sheet of 1000 x 1200 mm becomes 84 high, and a panel of
  // 300 x 400 mm becomes 21 by 28. Rounding to whole millimetres affects only the drawing; the
  // labels use the true sizes kept below.
  const float hS = static_cast<float>(Round(sy / sx * 70));
  const float pw = static_cast<float>(Round(a / sx * 70));
  const float ph = static_cast<float>(Round(b / sx * 70));
  const double c1 = a / 1e6, r1 = b / 1e6, c2 = r1, r2 = c1;
  const float top = y0 - 4;
  p.SetFillColor(kLightGrey);
  p.Rectangle({25, top - hS}, 70, hS);
  p.StrokeAndFill();
  p.DimV({25, top - hS}, hS, -9, f("0", sy / 1e6) + QStringLiteral(" (") + f("0.0", sy / 25.4e6) + u')');
  p.DimH({25, top - hS}, 70, -7, f("0", sx / 1e6) + QStringLiteral(" (") + f("0.0", sx / 25.4e6) + u')');
  // The cursor is moved past the plan at once; all that follows is placed from top, which stays
  // fixed.
  FCurrY -= 15 + hS;
  p.SetFillColor(kPdfWhite);
  auto panel = [&](float x, float y, float w, float h) {
    p.Rectangle({x, y}, w, h);
    p.StrokeAndFill();
  };
  auto twoLine = [](double mm) { return f("0", mm) + QStringLiteral("\r\n(") + f("0.00", mm / 25.4) + u')'; };
  // F and G hold the width and height of the sheet still free, in real millimetres. Each labelled
  // column takes from F and each row from G, and what is left is printed as the offcut when it is
  // more than 0.5 mm.
  double F = sx / 1e6;
  double G = sy / 1e6;
  // In columns drawn narrower than 12 mm the inch value goes on a second line.
  const QString sep = pw < 12 ? QStringLiteral("\r\n(") : QStringLiteral(" (");
  const QString colLabel1 = f("0", c1) + sep + f("0.00", c1 / 25.4) + u')';
  float x = 25, y = top;
  const bool zone1 = r.Cols1 > 0 && r.Rows1 > 0;
  const bool zone2 = r.Cols2 > 0 && r.Rows2 > 0;
  if (zone1) {
    for (int32_t row = 0; row < r.Rows1; ++row) {
      x = 25;
      y -= ph;
      for (int32_t c = 0; c < r.Cols1; ++c) {
        panel(x, y, pw, ph);
        if (row == 0) {
          p.TextBox(colLabel1, {x, top}, pw, 8, 8, false, false);
          F -= c1;
        }
        x += pw;
      }
      p.TextBox(twoLine(r1), {10, y}, 15, ph, 6, false, false);
      G -= r1;
    }
    if (zone2 && G > 0.5) p.TextBox(twoLine(G), {10, top - hS}, 15, 10, 9, false, false);
  }
  // Keeps the edge where zone 1 ended, its right side or its lower one, before zone 2 moves x and
  // y; zone 3 starts from it. Without zone 1 it is the sheet's left or top edge.
  const float m = r.ColsFirst ? x : y;
  if (zone2) {
    const float startX = r.ColsFirst ? x : 25;
    if (r.ColsFirst) y = top;
    G = sy / 1e6;
    for (int32_t row = 0; row < r.Rows2; ++row) {
      x = startX;
      y -= pw;
      for (int32_t c = 0; c < r.Cols2; ++c) {
        // Width and height change places here because the panels of zone 2 are turned by a
        // quarter.
        panel(x, y, ph, pw);
        const QString label = f("0", c2) + QStringLiteral(" (") + f("0.00", c2 / 25.4) + u')';
        if (!r.ColsFirst)
          p.TextBox(label, {x, top - hS}, ph, 8, 2, false, false);
        else if (row == 0)
          p.TextBox(label, {x, top}, ph, 8, 8, false, false);
        if (row == 0) F -= c2;
        x += ph;
      }
      // Beside zone 1 the left margin already holds that zone's row heights, so these go to the
      // right of the sheet.
      if (r.ColsFirst && zone1)
        p.TextBox(twoLine(r2), {95.2f, y}, 15, pw, 4, false, false);
      else
        p.TextBox(twoLine(r2), {10, y}, 15, pw, 6, false, false);
      G -= r2;
    }
    if (G > 0.5) p.TextBox(twoLine(G), {95.2f, top - hS}, 15, 10, 7, false, false);
  }
  if (F > 0.5) p.TextBox(twoLine(F), {x, top}, 10, 8, 7, false, false);
  if (r.Cols3 > 0 && r.Rows3 > 0) {
    float startX = x;
    if (r.ColsFirst)
      startX = m;
    else
      y = m;
    if (r.ColsFirst) y = top;  // zone 3 lies below zone 2, which started at the top
    // With two rows of turned panels drawn 21 mm high, zone 3 starts 42 mm below the top of the
    // sheet.
    if (r.ColsFirst && zone2) y = top - r.Rows2 * pw;
    for (int32_t row = 0; row < r.Rows3; ++row) {
      x = startX;
      y -= ph;
      for (int32_t c = 0; c < r.Cols3; ++c) {
        panel(x, y, pw, ph);
        // Zone 3 labels its columns whenever zone 1 draws none, a half-set zone 1 (3 x 0) included:
        // otherwise those columns would stand unlabelled.
        if (row == 0 && !zone1) p.TextBox(colLabel1, {x, y0 - 12 - hS}, pw, 8, 2, false, false);
        x += pw;
      }
      if (row == 0 && r.ColsFirst) {
        if (zone1)
          p.TextBox(twoLine(r1), {95.2f, y}, 15, ph, 4, false, false);
        else
          p.TextBox(twoLine(r1), {10, y}, 15, ph, 6, false, false);
      }
    }
  }
  p.SetFontSize(8);
}

// A fixed sketch of a board section with a groove from each side; only the numbers change with the
// job. The cursor ends 32 mm lower, 28 for the frame and 4 as a gap.
void TPDFManuf::DrawVcutRequirements() {
  TPdfDoc& p = *FPdfDoc;
  const float Y = FCurrY;
  const int32_t t = boardThickness();
  // In micrometres, the material left between the grooves: 400 prints as 0.4 mm and 15.7 mil.
  const double k = FJob.Scoring.Size2;
  p.SetFontSize(10);
  p.TextBox(Translate(QStringLiteral("V-cut requirements"), true), {10, Y - 28}, 95, 28, 2, true, true);
  p.SetFontSize(6);
  p.SetFillColor(kLightGrey);
  const TPointF pts[] = {{53.5, Y - 12}, {57.5, Y - 16}, {61.5, Y - 12}, {82, Y - 12}, {82, Y - 25},
                         {61.5, Y - 25}, {57.5, Y - 21}, {53.5, Y - 25}, {33, Y - 25}, {33, Y - 12}};
  // The path starts at the last point of the list, so the loop ends where it began and the outline
  // is closed before it is filled.
  p.MoveTo({33, Y - 12});
  for (const TPointF& pt : pts) p.Line(pt);
  p.StrokeAndFill();
  p.DimV({33, Y - 25}, 13, -3, QString());
  p.TextBox(f("0.0##", t / 1000.0) + QStringLiteral(" mm\r\n") + f("0.0", t / 25.4) + QStringLiteral(" mil"),
            {10, Y - 25}, 18, 13, 6, false, false);
  p.DimV({82, Y - 21}, 5, 3, QString());
  p.TextBox(f("0.0#", k / 1000.0) + QStringLiteral(" mm\r\n") + f("0.0", k / 25.4) + QStringLiteral(" mil"),
            {87, Y - 25}, 20, 13, 4, false, false);
  p.Line({50.5, Y - 9}, {52.5, Y - 11});
  p.Line({52.5, Y - 8.5f}, {51.5, Y - 10});
  p.Arc({51.5, Y - 10}, {63.5, Y - 10}, {57.5, Y - 16}, true);
  p.Line({62.5, Y - 8.5f});
  p.Line({62.5, Y - 11}, {64.5, Y - 9});
  p.Stroke();
  p.TextBox(f("0°", FJob.Scoring.Size1), {53.5, Y - 8}, 8, 3, 5, false, false);
  FCurrY -= 32;
}

// The same kind of fixed sketch for a board edge bevelled from both faces. Size1 is the angle in
// degrees and Size2 the depth of the bevel in micrometres, measured inwards from the edge.
void TPDFManuf::DrawBevelRequirements() {
  TPdfDoc& p = *FPdfDoc;
  const float Y = FCurrY;
  const int32_t t = boardThickness();
  const double alpha = FJob.Routing.Size1;
  const double b = FJob.Routing.Size2;
  p.SetFontSize(10);
  p.TextBox(Translate(QStringLiteral("Beveled edge requirements"), true), {10, Y - 28}, 95, 28, 2, true, true);
  p.SetFontSize(8);
  p.SetFillColor(kLightGrey);
  const TPointF pts[] = {{70, Y - 12}, {82, Y - 16}, {82, Y - 21}, {70, Y - 25}, {33, Y - 25}, {33, Y - 12}};
  p.MoveTo({33, Y - 12});
  for (const TPointF& pt : pts) p.Line(pt);
  p.StrokeAndFill();
  p.DimV({33, Y - 25}, 13, -3, QString());
  p.TextBox(f("0.0##", t / 1000.0) + QStringLiteral(" mm\r\n") + f("0.0", t / 25.4) + QStringLiteral(" mil"),
            {10, Y - 25}, 18, 13, 6, false, false);
  p.DimV({82, Y - 21}, 5, 3, QString());
  // The flat left at the edge is the thickness less what the bevel removes on both faces. For 1600
  // µm, 30 degrees and a depth of 500 it is 1600 - 0.577 * 1000, about 1023 µm. The angle is
  // turned into radians for std::tan.
  double land = t - std::tan(alpha * M_PI / 180.0) * 2 * b;
  // A steep or deep bevel would take away more than the thickness; the flat is then shown as 0,
  // not as a negative length.
  if (land < 0) land = 0;
  p.TextBox(f("0.0##", land / 1000.0) + QStringLiteral(" mm\r\n") + f("0.0", land / 25.4) + QStringLiteral(" mil"),
            {87, Y - 25}, 18, 13, 4, false, false);
  p.Line({82, Y - 15}, {82, Y - 9});
  p.Stroke();
  p.DimH({70, Y - 12}, 12, 3, QString());
  valueLine(p,
            f("0.0##", b / 1000.0) + QStringLiteral(" mm   ") + f("0.0", b / 25.4) +
                QStringLiteral(" mil"),
            {82.5, Y - 11}, 22.5, 4, 4);
  p.Line({68.5, Y - 11.5f}, {58, Y - 8});
  p.Line({58.5, Y - 9.5f}, {59.5, Y - 8.5f});
  p.Arc({59.5, Y - 8.5f}, {58.932f, Y - 12}, {70, Y - 12}, false);
  p.Line({58.35f, Y - 10.95f});
  p.Stroke();
  p.TextBox(f("0°", alpha), {38.5, Y - 12}, 20, 4, 6, false, false);
  FCurrY -= 32;
}
