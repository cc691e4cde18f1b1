#include "drawings/PDFManuf.h"

#include "PdfPeers.h"
#include "PeerRequired.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "drawings/PDFCore.h"
#include "drawings/PDFUtils.h"
#include "platform/AppPaths.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using namespace pdfpeers;

// A 200 x 150 mm panel step with a through drill of 90 tools of 3 holes each (a list too long
// for one page) and one unplated tool.
struct Panel {
  TQelStepItem step{nullptr};
  explicit Panel(int holesPerTool) {
    step.FLayers.Add(std::make_unique<TQelLayerItem>(766));
    TQelLayerItem& drill = *step.FLayers.Last();
    drill.SetName(QStringLiteral("job-1.drl"));
    drill.AddSetItem(0);
    for (int t = 0; t < 90; ++t) {
      drill.AddShape(std::make_unique<TQelShDrillTool>(300000 + t * 50000, true));
      for (int i = 0; i < holesPerTool; ++i)
        drill.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(10000000 + i * 2000000, 10000000 + t * 2000000),
                                                          drill.LastShape(), true));
    }
    drill.AddShape(std::make_unique<TQelShDrillTool>(3000000, false));
    drill.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(5000000, 5000000), drill.LastShape(), false));
    step.FBoundBox = TQelBox(0, 0, 200000000, 150000000);
  }
};

TProductionJobRec sixteenStepJob() {
  TProductionJobRec j;
  j.JobNr = QStringLiteral("J4711");
  j.Qty = 500;
  j.SheetSize = TQelPoint(610000000, 510000000);
  j.PanelSize = TQelPoint(200000000, 150000000);
  j.BoardSize = TQelPoint(50000000, 40000000);
  j.PnlMargin = TQelBox(10000000, 10000000, 10000000, 10000000);
  j.MatlQty = 3;
  j.PnlQty = 18;
  j.RawMatlPnl.FromString(QStringLiteral("2,3,0,0,0,0,T,F"));
  j.TestAfterRout = true;
  j.VcutAfterRout = false;
  for (auto* s : {&j.RawMatl, &j.InnerQC, &j.OuterQC, &j.FinalQC}) s->Enabled = true;
  for (auto* s : {&j.InnerCuImage, &j.InnerEtch, &j.InnerStrip, &j.Plating, &j.OuterCuImage, &j.OuterEtch})
    s->Enabled = true;
  j.Drill.Enabled = true;
  j.Drill.Depth = 1;
  j.Drill.Filename = QStringLiteral("J4711.drl");
  for (auto* s : {&j.SolMask, &j.Legend, &j.Surface, &j.Scoring, &j.Eltest, &j.Routing}) s->Enabled = true;
  j.SolMask.Text = QStringLiteral("Green|Open");
  j.Scoring.Size1 = 30;
  j.Scoring.Size2 = 500;
  j.Routing.Mode = 1;  // bevelled edge
  j.Routing.Size1 = 45;
  j.Routing.Size2 = 700;
  j.Packing.Enabled = true;
  return j;
}

QStringList pagesOf(const QString& layout) { return layout.split(QLatin1Char('\f'), Qt::SkipEmptyParts); }

// The words whose middle lies in the box at (x, y), w x h mm, on a page (A4 portrait, 297 mm high).
QStringList wordsIn(const QList<Word>& all, int page, double x, double y, double w, double h) {
  QStringList in;
  for (const Word& word : all) {
    const double cx = (word.xMin + word.xMax) / 2 * 25.4 / 72,
                 cy = 297 - (word.yMin + word.yMax) / 2 * 25.4 / 72;
    if (word.page == page && cx > x && cx < x + w && cy > y && cy < y + h) in << word.text;
  }
  return in;
}

// One page rendered at 10 pixels a millimetre.
QImage pageImage(const QString& pdf, int page, const QString& stem) {
  const QString n = QString::number(page);
  run(QStringLiteral("pdftoppm"),
      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-f"), n,
       QStringLiteral("-l"), n, QStringLiteral("-singlefile"), pdf, stem});
  return QImage(stem + QStringLiteral(".png"));
}

// Where drawn lines cross a straight scan of the page, in mm from the page's lower left corner:
// the middle of each run of dark pixels. Grey fills (CC) are not dark.
QList<double> linesAcross(const QImage& img, bool vertical, double at, double from, double to) {
  QList<double> found;
  int runStart = -1;
  const int a = int(from * 10), b = int(to * 10);
  for (int i = a; i <= b + 1; ++i) {
    const bool dark = i <= b && qGray(vertical ? img.pixel(int(at * 10), int((297 - i / 10.0) * 10))
                                               : img.pixel(i, int((297 - at) * 10))) < 160;
    if (dark && runStart < 0) runStart = i;
    if (!dark && runStart >= 0) {
      found << (runStart + i - 1) / 20.0;
      runStart = -1;
    }
  }
  return found;
}

TEST(PDFManufTest, ProcessRowsFollowTheJobAndCountWhatIsDrawn) {
  TProductionJobRec j = sixteenStepJob();
  TPdfDoc doc;
  TPDFManuf m(&doc, nullptr, j, nullptr, TLangRecSet());
  const auto rows = m.ProcessRows();
  QStringList names;
  for (const auto& r : rows) names << r.s[0];
  EXPECT_EQ(names.join(u','),
            QStringLiteral("Matl cut,Inner pattern,Inner etch,Inner strip,Inner QC,Drilling,Hole plating,"
                           "Outer pattern,Outer etch,Solder mask,Legend,Surface finish,V-cut,Depanelizing,"
                           "El-test,Final QA,Pack and ship"));
  // OuterQC is enabled but has no row; 17 rows need a second table page, so the last page is 3.
  EXPECT_EQ(m.Pages(), 3);
  EXPECT_EQ(rows.front().s[1], QStringLiteral("See material cut plan on page 3"));

  j.VcutAfterRout = true;
  j.TestAfterRout = false;
  j.InnerQC.Enabled = j.InnerStrip.Enabled = j.Legend.Enabled = false;
  TPdfDoc doc2;
  TPDFManuf m2(&doc2, nullptr, j, nullptr, TLangRecSet());
  QStringList tail;
  for (const auto& r : m2.ProcessRows()) tail << r.s[0];
  EXPECT_EQ(tail.mid(tail.indexOf(QStringLiteral("Surface finish"))).join(u','),
            QStringLiteral("Surface finish,El-test,Depanelizing,V-cut,Final QA,Pack and ship"));
  // 14 rows fit on page 1: the last page is 2, although the count of enabled steps (16, with the
  // outer QC and the drilling's extra) would name a page 3 that is never drawn.
  EXPECT_EQ(j.EnabledProcessCount(), 16);
  EXPECT_EQ(m2.Pages(), 2);

  TLangRecSet de;
  de.Add(TLangRec::Create(QStringLiteral("Drilling"), QStringLiteral("Bohren")));
  de.Add(TLangRec::Create(QStringLiteral("Legend"), QStringLiteral("Legend")));
  j.LanguageMode = 2;
  j.Legend.Enabled = true;
  TPdfDoc doc3;
  TPDFManuf m3(&doc3, nullptr, j, nullptr, de);
  EXPECT_EQ(m3.Translate(QStringLiteral("Drilling")), QStringLiteral("Drilling\r\nBohren"));
  EXPECT_EQ(m3.Translate(QStringLiteral("Drilling"), true), QStringLiteral("Drilling   Bohren"));
  EXPECT_EQ(m3.Translate(QStringLiteral("Legend")), QStringLiteral("Legend"));

  // Two headings are shown correctly spelt and still found under the keys language sets use.
  de.Add(TLangRec::Create(QStringLiteral("Reciever"), QStringLiteral("Empf\u00E4nger")));
  de.Add(TLangRec::Create(QStringLiteral("Dessicant"), QStringLiteral("Trockenmittel")));
  TPdfDoc doc4;
  TPDFManuf m4(&doc4, nullptr, j, nullptr, de);
  // clang-format off
  const struct { const char* shown; int mode; const char* text; } kKeys[] = {
      {"Receiver",  2, "Receiver\r\nEmpf\u00E4nger"}, {"Receiver",  0, "Receiver"},
      {"Desiccant", 2, "Desiccant\r\nTrockenmittel"},
  };
  // clang-format on
  for (const auto& k : kKeys)
    EXPECT_EQ(m4.Translate(QLatin1String(k.shown), false, k.mode), QString::fromUtf8(k.text)) << k.shown << k.mode;
  TPdfDoc doc5;
  TPDFManuf english(&doc5, nullptr, j, nullptr, TLangRecSet());
  EXPECT_EQ(english.Translate(QStringLiteral("Desiccant"), false, 2), QStringLiteral("Desiccant"));
}

// The cells of the rows whose texts depend on the job's settings and language mode.
TEST(PDFManufTest, ProcessRowCellsFollowTheJobsSettings) {
  TLangRecSet de;
  de.Add(TLangRec::Create(QStringLiteral("Vias"), QStringLiteral("Durchkontaktierungen")));
  de.Add(TLangRec::Create(QStringLiteral("Open"), QStringLiteral("Offen")));
  // clang-format off
  const struct {
    const char* name; void (*setUp)(TProductionJobRec&); const char* row; int cell; const char* expected;
  } kCases[] = {
      {"vias, one language", [](TProductionJobRec&) {},
       "Solder mask", 5, "Vias Open"},
      // Both languages: the English words, then each looked up as a translation of its own.
      {"vias, both languages", [](TProductionJobRec& j) { j.LanguageMode = 2; },
       "Solder mask", 5, "Vias Open  Vias Open"},
      {"fixture from the customer", [](TProductionJobRec& j) { j.Eltest.Mode = 2; j.Eltest.Text = QStringLiteral("F-17"); },
       "El-test", 1, "Fixture from customer\r\nNumber: F-17"},
      {"own fixture", [](TProductionJobRec& j) { j.Eltest.Mode = 1; },
       "El-test", 1, "Fixture"},
      {"flying probe", [](TProductionJobRec& j) { j.Eltest.Mode = 0; },
       "El-test", 1, "Flying probe"},
      {"packed by panel", [](TProductionJobRec& j) { j.Packing.Panel = true; },
       "Pack and ship", 3, "by PNL"},
      {"packed by piece", [](TProductionJobRec& j) { j.Packing.Panel = false; },
       "Pack and ship", 3, "by PCS"},
      {"plated slots", [](TProductionJobRec& j) { j.Drill.SlotFile = QStringLiteral("J4711.slt"); },
       "Plated slots", 1, "Filename:J4711.slt"},
      {"copper area in percent", [](TProductionJobRec& j) { j.Plating.ScaleX = 42.5; j.Plating.ScaleY = 38; },
       "Hole plating", 4, "Cu area\r\ntop:42.5%\r\nbottom:38.0%"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TProductionJobRec j = sixteenStepJob();
    c.setUp(j);
    TPdfDoc doc;
    TPDFManuf m(&doc, nullptr, j, nullptr, de);
    const auto rows = m.ProcessRows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const TPDFManuf::ProcessRow& r) {
      return r.s[0].startsWith(QLatin1String(c.row));
    });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->s[c.cell], QLatin1String(c.expected));
  }
}

// Each technical-requirement layout puts its cells where the workshop looks for them: one row per
// layout, read by position on page 1 (rows 13 mm high from the header row at 208 down), with the
// header's columns and a remark.
TEST(PDFManufTest, ProcessTableCellsStandInTheirLayoutsPlaces) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  TProductionJobRec job;
  job.JobNr = QStringLiteral("J77");
  for (auto* s : {&job.InnerCuImage, &job.InnerEtch}) s->Enabled = true;
  job.InnerCuImage.Comment = QStringLiteral("Remark-one");
  job.BlindTop.Enabled = true;
  job.BlindTop.Filename = QStringLiteral("B.drl");
  job.BlindTop.Depth = 2;
  job.SolMask.Enabled = true;
  job.SolMask.Text = QStringLiteral("Green|Open");
  job.SolMask.Mode = 3;  // heat-cured, both sides
  job.Addl.Enabled = true;
  job.Addl.Vacuum = job.Addl.Panel = true;  // peel-off both sides
  job.Addl.Dessicant = true;                // carbon top
  job.Addl.Section = true;                  // kapton bottom
  TPackProcessRec& k = job.Packing;
  k.Enabled = k.Vacuum = k.Panel = k.Dessicant = k.CoC = k.QA = k.Section = k.Solder = true;
  TtrnProduct prod;
  const auto stream = TPDFUtils::ManufacturingDocumentation(nullptr, job, &prod, TLangRecSet());
  QTemporaryDir dir;
  const QList<Word> all = words(save(stream->data(), dir.filePath(localName(QStringLiteral("rows.pdf")))));
  // clang-format off
  const struct { double x, y, w, h; const char* text; } kCells[] = {
      // header row
      {35, 208, 70, 13, "Technical requirement"}, {105, 208, 8, 13, "Qty"}, {113, 208, 12.5, 13, "Operator"},
      {125.5, 208, 12.5, 13, "Receiver"}, {138, 208, 12, 13, "Time"}, {150, 208, 12, 13, "Inspector"},
      {162, 208, 38, 13, "Remark"},
      // 1: Inner pattern, layout 3
      {10, 195, 5, 13, "1"}, {15, 195, 20, 13, "Inner pattern"},
      {35, 199.5, 35, 8.5, "Cu add size: .+"}, {35, 195, 35, 4.5, "Dry film"}, {70, 195, 35, 13, "Stretch X: .+ Y: .+"},
      {105, 195, 57, 13, ""}, {162, 195, 38, 13, "Remark-one"},
      // 2: Inner etch, layout 2
      {10, 182, 5, 13, "2"}, {35, 182, 35, 13, "Cu thickness: .+"}, {70, 182, 35, 13, "Minimum line: .+ space: .+"},
      // 3: Blind via top, layout 31
      {35, 177.5, 70, 4.5, "Filename:B\\.drl"}, {35, 169, 35, 8.5, "Depth: 2 layers"}, {70, 169, 35, 8.5, "Min\\. hole: .+"},
      // 4: Solder mask, layout 4
      {35, 160.5, 35, 8.5, "Color: Green"}, {35, 156, 35, 4.5, "Heat-cured"},
      {70, 162.5, 35, 6.5, "Both sides"}, {70, 156, 35, 6.5, "Vias Open"},
      // 5: Addl masks, layout 30
      {35, 143, 24, 13, "Peel-off mask: Both"}, {59, 143, 23, 13, "Carbon print: Top"}, {82, 143, 23, 13, "Kapton tape: Bottom"},
      // 6: Pack and ship, layout 7
      {10, 130, 5, 13, "6"}, {35, 134.5, 17.5, 8.5, "Vacuum"}, {52.5, 134.5, 17.5, 8.5, "by PNL"}, {35, 130, 35, 4.5, "Desiccant"},
      {70, 136.5, 17.5, 6.5, "CoC rpt"}, {87.5, 136.5, 17.5, 6.5, "QA rpt"},
      {70, 130, 17.5, 6.5, "X-section"}, {87.5, 130, 17.5, 6.5, "Solderability"},
  };
  // clang-format on
  for (const auto& c : kCells) {
    const QString got = wordsIn(all, 1, c.x, c.y, c.w, c.h).join(u' ');
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(c.text))).match(got).hasMatch())
        << c.x << "," << c.y << ": " << got.toStdString();
  }
}

TEST(PDFManufTest, TravellerReadsBackPageByPage) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(3);  // 90 tools: the list continues on a further page
  TtrnProduct prod;
  prod.SetBuildup(QStringLiteral("1600=P 18 1x1080 35 1400 35 1x1080 18 P"));
  const TProductionJobRec job = sixteenStepJob();
  const auto stream = TPDFUtils::ManufacturingDocumentation(&panel.step, job, &prod, TLangRecSet());
  QTemporaryDir dir;
  const QString path = save(stream->data(), dir.filePath(localName(QStringLiteral("traveller.pdf"))));
  expectQpdfClean(path);
  const int pageCount =
      infoValue(run(QStringLiteral("pdfinfo"), {path}), QStringLiteral("Pages")).toInt();
  // table pages 1-2, last page 3 and its continuation 4, stack-up 5, drill template 6
  EXPECT_EQ(pageCount, 6);
  const QStringList pages = pagesOf(layoutText(path));
  ASSERT_GE(pages.size(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pageCount)))
        << "page " << i + 1;
  EXPECT_TRUE(pages[4].contains(QStringLiteral("5/6")));
  EXPECT_TRUE(pages[5].contains(QStringLiteral("6/6")));
  const QString p1 = pages[0];
  EXPECT_TRUE(p1.contains(QStringLiteral("See material cut plan on page 3")));
  // Signs outside ASCII (≥, µ, °, ±) read as themselves, never as a Latin-1 reading of UTF-8.
  EXPECT_TRUE(p1.contains(QRegularExpression(QStringLiteral("Hole Cu +\u2265\\d+ \u00B5m"))))
      << p1.toStdString();
  for (const QString& page : pages)
    EXPECT_FALSE(page.contains(QChar(u'\u00C2'))) << page.toStdString();
  // The job has no order or delivery date: nothing is printed, not the calendar's day 0.
  EXPECT_FALSE(p1.contains(QStringLiteral("1899"))) << p1.toStdString();
  EXPECT_LT(p1.indexOf(QStringLiteral("V-cut")), p1.indexOf(QStringLiteral("Depanelizing")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("El-test")));  // row 15 on the second table page
  const QString last = pages[2];
  EXPECT_TRUE(last.contains(QStringLiteral("200 (7.87)")));
  EXPECT_TRUE(last.contains(QStringLiteral("210")));
  EXPECT_TRUE(last.contains(QStringLiteral("0.2 mm")));  // 45°, 700 µm back-off, 1600 µm board
  EXPECT_TRUE(last.contains(QStringLiteral("J4711.drl")));
  EXPECT_TRUE(pages[3].contains(QStringLiteral("J4711.drl")));  // the list's title repeats
  // totals: 270 plated holes (and the unplated one drilled with them)
  EXPECT_TRUE((last + pages[3]).contains(QRegularExpression(QStringLiteral("Total\\s+271"))));
  const QString shots = qEnvironmentVariable("QEL_SCREENSHOT_DIR");  // pictures for a reviewer, when asked for
  if (!shots.isEmpty() && QDir(shots).exists() && localName(QStringLiteral("x")) == QStringLiteral("x"))
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), path,
                                     shots + QStringLiteral("/drawings2-traveller")});
}

// The lists are named after the job's programs: a blind drill deeper or shallower than the job's
// depth with the layer's own depth, the tab removal after the job number; a frame tool is marked
// as tooling. Page 1 carries the array size and the four sign-off boxes.
TEST(PDFManufTest, TravellerNamesItsListsAndLabelsItsBoxes) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  TQelStepItem step(nullptr);
  const auto addLayer = [&](uint16_t id, const char* toolName, bool plated) {
    auto l = std::make_unique<TQelLayerItem>(id);
    l->AddShape(std::make_unique<TQelShDrillTool>(3000000, plated));
    auto* tool = static_cast<TQelShDrillTool*>(l->LastShape());
    if (toolName) tool->SetName(QLatin1String(toolName));
    l->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(50000000, 50000000), tool, plated));
    step.FLayers.Add(std::move(l));
  };
  addLayer(766, "FRAMEOBJECT", true);
  addLayer(513, nullptr, true);  // a second plated drill through the board: its own numbered list
  addLayer(737, nullptr, true);  // blind from the top, 2 layers deep
  addLayer(262, nullptr, false);  // tab removal
  step.FBoundBox = TQelBox(0, 0, 200000000, 150000000);
  TProductionJobRec job;
  job.JobNr = QStringLiteral("J8");
  job.ArraySize = TQelPoint(100000000, 80000000);
  job.Drill.Enabled = true;
  job.Drill.Depth = 1;
  job.Drill.Filename = QStringLiteral("J8.drl");
  job.BlindTop.Enabled = true;
  job.BlindTop.Depth = 1;
  job.BlindTop.Filename = QStringLiteral("J8-bt.drl");
  job.Routing.Enabled = true;
  const auto stream = TPDFUtils::ManufacturingDocumentation(&step, job, nullptr, TLangRecSet());
  QTemporaryDir dir;
  const QString text = layoutText(save(stream->data(), dir.filePath(QStringLiteral("lists.pdf"))));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("J8-TR\\.rou\\b")))) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\bJ8\\.drl\\b")))) << text.toStdString();
  // The drill tolerances stand under the tool list's title, the third one left to fill in.
  EXPECT_TRUE(text.contains(QRegularExpression(
      QStringLiteral("Tolerance:\\s+A\u00B10\\.076mm\\s+B\u00B10\\.05mm\\s+C\u00B1_{6}mm"))))
      << text.toStdString();
  for (const char* shown : {"J8-1.drl", "J8-bt-2.drl", "100.0x80.0", "Created by", "QAE check by",
                            "Plan dept check by", "Company check by"})
    EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << "\n" << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\bN\\s+TOOLING\\b")))) << text.toStdString();
}

// A tool named "np" drills unplated holes whatever the case of its name; the PTH column must not
// send them to plating.
TEST(PDFManufTest, ToolListMarksUnplatedToolsInAnyCase) {
  if (!haveTools()) {
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  }
  Panel panel(1);
  TQelLayerItem& drill = *panel.step.FLayers.Last();
  drill.AddShape(std::make_unique<TQelShDrillTool>(5500000, true));
  drill.LastShape()->SetName(QStringLiteral("np"));
  drill.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(7000000, 5000000), drill.LastShape(), false));
  TtrnProduct prod;
  const auto stream = TPDFUtils::ManufacturingDocumentation(&panel.step, sixteenStepJob(), &prod, TLangRecSet());
  QTemporaryDir dir;
  const QString text = layoutText(save(stream->data(), dir.filePath(localName(QStringLiteral("np.pdf")))));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("T\\d+\\s+5\\.50\\s+5\\.50\\s+1\\s+N\\b")))) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("T1\\s+0\\.30\\s+0\\.30\\s+1\\s+Y\\b"))));
}

// The non-plated drill file's holes are unplated whatever its tools are called (a separate NPTH
// file names none "NP"), and a 1/8 inch tool reads 3.18 as on the drill template.
TEST(PDFManufTest, NonPlatedDrillListsItsToolsUnplated) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(1);
  panel.step.FLayers.Add(std::make_unique<TQelLayerItem>(765));
  TQelLayerItem& npth = *panel.step.FLayers.Last();
  npth.SetName(QStringLiteral("job-NPTH.drl"));
  npth.AddSetItem(0);
  npth.AddShape(std::make_unique<TQelShDrillTool>(3175000, true));
  for (int i = 0; i < 2; ++i)
    npth.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(20000000 + i * 5000000, 5000000), npth.LastShape(), true));
  TtrnProduct prod;
  const auto stream = TPDFUtils::ManufacturingDocumentation(&panel.step, sixteenStepJob(), &prod, TLangRecSet());
  QTemporaryDir dir;
  const QString text = layoutText(save(stream->data(), dir.filePath(localName(QStringLiteral("npth.pdf")))));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("T1\\s+3\\.18\\s+3\\.18\\s+2\\s+N\\b")))) << text.toStdString();
  EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("3\\.17")))) << text.toStdString();
}

// The edge figures on the drawn page: a build text without "=" counts as 1600 µm, a bevel whose
// back-off eats the board leaves no land rather than a negative one, the back-off reads whole in
// both units however long, and the angles read with their degree sign.
TEST(PDFManufTest, EdgeFiguresOnTheDrawnPage) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  struct Case {
    const char* build;
    float backOff;
    const char* thickness;
    const char* land;
    const char* backOffText;  // a pattern: pdftotext may set the three blanks apart as it likes
  };
  const Case cases[] = {{"1600=P 18 x 18 P", 700, "1.6 mm", "0.2 mm", "0\\.7 mm +27\\.6 mil"},
                        {"1600=P 18 x 18 P", 900, "1.6 mm", "0.0 mm", "0\\.9 mm +35\\.4 mil"},
                        {"P 18 x 18 P", 700, "1.6 mm", "0.2 mm", "0\\.7 mm +27\\.6 mil"},
                        {"1000=P 18 x 18 P", 300, "1.0 mm", "0.4 mm", "0\\.3 mm +11\\.8 mil"},
                        {"3200=P 18 x 18 P", 1250, "3.2 mm", "0.7 mm", "1\\.25 mm +49\\.2 mil"}};
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build);
    TtrnProduct prod;
    prod.SetBuildup(QString::fromLatin1(c.build));
    TProductionJobRec job;
    job.Scoring.Enabled = true;
    job.Scoring.Size1 = 30;
    job.Scoring.Size2 = 500;
    job.Routing.Mode = 1;
    job.Routing.Size1 = 45;
    job.Routing.Size2 = c.backOff;
    const auto stream = TPDFUtils::ManufacturingDocumentation(nullptr, job, &prod, TLangRecSet());
    const QString path = save(stream->data(), dir.filePath(localName(QStringLiteral("edges.pdf"))));
    expectQpdfClean(path);
    const QStringList pages = pagesOf(layoutText(path));
    ASSERT_EQ(pages.size(), 3);  // table, figures, stack-up
    const QString figures = pages[1];
    EXPECT_TRUE(figures.contains(QStringLiteral("V-cut requirements")));
    EXPECT_EQ(figures.count(QString::fromLatin1(c.thickness)), 2);  // both figures
    EXPECT_TRUE(figures.contains(QString::fromLatin1(c.land)));
    EXPECT_TRUE(figures.contains(QStringLiteral("0.5 mm")));  // the V-cut's remaining core
    EXPECT_TRUE(figures.contains(QRegularExpression(QString::fromLatin1(c.backOffText))))
        << figures.toStdString();
    EXPECT_FALSE(figures.contains(QStringLiteral("..."))) << figures.toStdString();
    EXPECT_TRUE(figures.contains(QStringLiteral("45\u00B0")));  // the bevel's angle
    EXPECT_TRUE(figures.contains(QStringLiteral("30\u00B0")));  // the V-cut's angle
    EXPECT_FALSE(figures.contains(QChar(u'\u00C2'))) << figures.toStdString();
  }
}

}  // namespace

// Zone 3 with columns first and no zone 2 lies right of zone 1 from the sheet's top edge, as if
// zone 2 had started there with no rows: its row label, right of the sheet, is level with zone
// 1's first row label, not below zone 1's last row (which would leave the sheet).
TEST(PDFManufTest, CutPlanZoneThreeWithoutZoneTwoStartsAtTheTop) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(1);
  TProductionJobRec job = sixteenStepJob();
  job.RawMatlPnl.FromString(QStringLiteral("2,3,0,0,1,2,T,F"));  // 2 x 3, no zone 2, 1 x 2 columns first
  TtrnProduct prod;
  const auto stream = TPDFUtils::ManufacturingDocumentation(&panel.step, job, &prod, TLangRecSet());
  QTemporaryDir dir;
  const QList<Word> labels = find(words(save(stream->data(), dir.filePath(localName(QStringLiteral("cut.pdf"))))),
                                  QStringLiteral("(5.91)"));  // the 150 mm row labels, inches
  QList<double> left, right;  // label tops in points, left and right of the sheet
  for (const Word& w : labels)
    if (w.xMin < 80) left << w.yMin;
  ASSERT_EQ(left.size(), 3) << "one per row of zone 1";
  std::sort(left.begin(), left.end());
  // Right of the sheet and no higher than its top edge (the job table above names the size too).
  for (const Word& w : labels)
    if (w.xMin >= 80 && w.yMin > left[0] - 20) right << w.yMin;
  ASSERT_EQ(right.size(), 1) << "zone 3's first row only";
  EXPECT_NEAR(right[0], left[0], 1.0);
  EXPECT_GT(left[1] - left[0], 30.0) << "rows are 17 mm apart: the comparison can tell them";
}

// The drilling's smallest hole: the board's where a board with holes is given, the
// specification's (MinThruHole, µm) where none is, and the job's own entry only without either.
// The job's own board size and smallest hole are printed as it gives them; what it leaves out
// comes from the board, and a hole the board cannot give from the specification's minimum.
TEST(PDFManufTest, JobsFiguresFirstThenTheBoardsThenTheSpecification) {
  if (!pdfpeers::haveTools())
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  // The traveller writes its figures in the user's format: a decimal point here, whatever the
  // locale the suite runs under.
  setUserFormatForTesting(UserFormatSettings{});
  const auto restore = qScopeGuard([] { setUserFormatForTesting(std::nullopt); });
  TQelStepItem board(nullptr);
  auto drill = std::make_unique<TQelLayerItem>(766);
  TQelShape* tool = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(800000, true));
  drill->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(1000000, 1000000), tool, true));
  board.AddLayerItem(std::move(drill), QStringLiteral("board.drl"));
  board.SetBoundBox(TQelBox(0, 0, 50000000, 40000000));
  // clang-format off
  const struct {
    const char* name; TQelStepItem* step; int32_t specUm; int32_t jobNm; int32_t jobSizeNm;
    const char* hole; const char* size;
  } kCases[] = {
      {"board fills what the job leaves out", &board,  400, 0,      0,        "0.8 mm", "50.0x40.0"},
      {"the job's own figures over a board",  &board,  400, 300000, 70000000, "0.3 mm", "70.0x70.0"},
      {"specification",                       nullptr, 400, 0,      0,        "0.4 mm", nullptr},
      {"the job's own entry",                 nullptr, 0,   300000, 0,        "0.3 mm", nullptr},
      // A specification read from drill files without holes holds 10000 µm: no hole, not 10 mm.
      {"specification of no holes",           nullptr, 10000, 0,    0,        "0.0 mm", nullptr},
  };
  // clang-format on
  QTemporaryDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TtrnProduct prod;
    prod.SetMinThru(c.specUm);
    prod.SetMinBlind(c.specUm);
    TProductionJobRec job;
    job.Drill.Enabled = true;
    job.Drill.Depth = 1;
    job.Drill.MinHole = c.jobNm;
    job.BlindTop.Enabled = true;
    job.BoardSize = TQelPoint(c.jobSizeNm, c.jobSizeNm);
    const auto stream = TPDFUtils::ManufacturingDocumentation(c.step, job, &prod, TLangRecSet());
    const QString text = pdfpeers::layoutText(
        pdfpeers::save(stream->data(), dir.filePath(QStringLiteral("hole.pdf"))));
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("Min\\. hole: +") + QRegularExpression::escape(QLatin1String(c.hole)))))
        << text.toStdString();
    if (c.size) {
      EXPECT_TRUE(text.contains(QLatin1String(c.size))) << text.toStdString();
    }
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("Min\\. hole: +10\\.0 mm"))))
        << text.toStdString();
  }
}

// The job table's cells read where they stand on page 1: raw material is the sheet, or the panel
// when the sheet has a side of 0; an array with a side of 0 leaves its cell empty; a quantity the
// job never got (0) is left blank for the hand, not printed as an order of nothing.
TEST(PDFManufTest, JobTableCellsFallBackAndStayBlank) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(1);
  // clang-format off
  const struct {
    const char* name; TQelPoint sheet; TQelPoint array; int32_t qty; int32_t matlQty;
    QStringList raw; QStringList arr; QStringList qtyCell; QStringList matlCell;
  } kCases[] = {
      {"sheet and array given", {610000000, 510000000}, {100000000, 80000000}, 500, 3,
       {"610x510", "mm"}, {"100.0x80.0", "mm"}, {"500"}, {"3"}},
      {"a side of 0",           {610000000, 0},         {100000000, 0},        0,   0,
       {"230x240", "mm"}, {}, {}, {}},
  };
  // clang-format on
  QTemporaryDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TProductionJobRec job = sixteenStepJob();
    job.PanelSize = TQelPoint(230000000, 240000000);
    job.SheetSize = c.sheet;
    job.ArraySize = c.array;
    job.Qty = c.qty;
    job.MatlQty = c.matlQty;
    TtrnProduct prod;
    const auto stream =
        TPDFUtils::ManufacturingDocumentation(&panel.step, job, &prod, TLangRecSet());
    const QList<Word> all =
        words(save(stream->data(), dir.filePath(localName(QStringLiteral("cells.pdf")))));
    const auto cell = [&](double x, double y, double w) { return wordsIn(all, 1, x, y, w, 13); };
    EXPECT_EQ(cell(85, 249, 20), c.raw);
    EXPECT_EQ(cell(130, 249, 20), c.arr);
    EXPECT_EQ(cell(85, 262, 20), c.qtyCell);
    EXPECT_EQ(cell(85, 236, 20), c.matlCell);
    EXPECT_EQ(cell(130, 236, 20),
              (QStringList{QStringLiteral("230x240"), QStringLiteral("mm")}));  // panel size
  }
}

// The unplated holes' program is the job's program with "-NP" where the job names it, and the
// package's own unplated file where the job names none: in the process table and over its list.
TEST(PDFManufTest, UnplatedProgramNamedAfterTheJobsProgram) {
  if (!pdfpeers::haveTools())
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  TQelStepItem board(nullptr);
  const auto addDrill = [&](uint16_t id, int32_t width, bool plated, const char* name) {
    auto l = std::make_unique<TQelLayerItem>(id);
    TQelShape* tool = l->FShapes.Add(std::make_unique<TQelShDrillTool>(width, plated));
    l->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(5000000, 5000000), tool, plated));
    board.AddLayerItem(std::move(l), QLatin1String(name));
  };
  addDrill(766, 800000, true, "board-PTH.drl");
  addDrill(765, 3000000, false, "board-NPTH.drl");
  board.SetBoundBox(TQelBox(0, 0, 50000000, 40000000));
  // clang-format off
  const struct { const char* jobFile; const char* named; const char* notNamed; } kCases[] = {
      {"J7.drl", "J7-NP.drl",      "board-NPTH.drl"},
      {"",       "board-NPTH.drl", "-NP.drl"},
  };
  // clang-format on
  QTemporaryDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.jobFile);
    TProductionJobRec job;
    job.JobNr = QStringLiteral("J7");
    job.Drill.Enabled = true;
    job.Drill.Depth = 0;
    job.Drill.Filename = QLatin1String(c.jobFile);
    const auto stream = TPDFUtils::ManufacturingDocumentation(&board, job, nullptr, TLangRecSet());
    const QString text = pdfpeers::layoutText(
        pdfpeers::save(stream->data(), dir.filePath(QStringLiteral("np.pdf"))));
    EXPECT_GE(text.count(QLatin1String(c.named)), 2) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String(c.notNamed))) << text.toStdString();
  }
}

// The panel diagram is drawn lying: a panel higher than wide is turned, its longer side
// (300 mm, 11.81") under the diagram and its shorter (200 mm, 7.87") beside it.
TEST(PDFManufTest, PanelDiagramLiesOnItsLongerSide) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(1);
  for (const TQelPoint size : {TQelPoint(300000000, 200000000), TQelPoint(200000000, 300000000)}) {
    SCOPED_TRACE(size.X);
    TProductionJobRec job = sixteenStepJob();
    job.PanelSize = size;
    TtrnProduct prod;
    const auto stream = TPDFUtils::ManufacturingDocumentation(&panel.step, job, &prod, TLangRecSet());
    QTemporaryDir dir;
    const QList<Word> all = words(save(stream->data(), dir.filePath(localName(QStringLiteral("diagram.pdf")))));
    // The diagram stands above the cut plan, which names the sizes again: take the topmost of each.
    auto topmost = [&](const QString& text) {
      const QList<Word> found = find(all, text);
      return found.isEmpty() ? Word{} : *std::min_element(found.begin(), found.end(), [](const Word& a, const Word& b) {
        return a.yMin < b.yMin;
      });
    };
    const Word longer = topmost(QStringLiteral("(11.81)")), shorter = topmost(QStringLiteral("(7.87)"));
    ASSERT_FALSE(longer.text.isEmpty());
    ASSERT_FALSE(shorter.text.isEmpty());
    EXPECT_LT(longer.xMax, shorter.xMin);  // under the diagram, the other at its right
    EXPECT_GT(longer.yMin, shorter.yMax);
  }
}

// A second zone of turned panels right of the first (columns first) labels its rows right of the
// sheet, where they cannot stand on the first zone's labels at its left.
TEST(PDFManufTest, CutPlanZoneTwoRightOfZoneOneLabelsItsRowsOnTheRight) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(1);
  TProductionJobRec job = sixteenStepJob();
  job.RawMatlPnl.FromString(QStringLiteral("2,3,1,2,0,0,T,F"));  // 2 x 3, then 1 x 2 turned, columns first
  TtrnProduct prod;
  const auto stream = TPDFUtils::ManufacturingDocumentation(&panel.step, job, &prod, TLangRecSet());
  QTemporaryDir dir;
  const QList<Word> all = words(save(stream->data(), dir.filePath(localName(QStringLiteral("cut2.pdf")))));
  QList<Word> zone1Rows, zone2Rows;  // row labels: 150 mm rows of zone 1, 200 mm rows of zone 2
  for (const Word& w : all) {
    if (w.page != 3 || w.yMin < 200) continue;  // the plan, below the material block
    if (w.text == QLatin1String("(5.91)")) zone1Rows << w;
    if (w.text == QLatin1String("(7.87)")) zone2Rows << w;
  }
  ASSERT_EQ(zone1Rows.size(), 3);
  ASSERT_EQ(zone2Rows.size(), 2);
  for (const Word& w : zone1Rows) EXPECT_LT(w.xMin, 80) << w.yMin;
  // 95.2 mm from the page's left edge, right of the 610 mm sheet drawn to scale.
  for (const Word& w : zone2Rows) EXPECT_NEAR(w.xMin, 95.2 * 72 / 25.4, 3.0) << w.yMin;
}

// Without a sheet the material block gives the panel's size and count only, draws no cut plan,
// and its frame still closes 43 mm under its top, round the rows and the panel diagram.
TEST(PDFManufTest, MaterialBlockWithoutASheetFramesRowsAndDiagramOnly) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(1);
  TProductionJobRec job = sixteenStepJob();
  job.SheetSize = TQelPoint(0, 510000000);
  TtrnProduct prod;
  const auto stream = TPDFUtils::ManufacturingDocumentation(&panel.step, job, &prod, TLangRecSet());
  QTemporaryDir dir;
  const QString path = save(stream->data(), dir.filePath(localName(QStringLiteral("nosheet.pdf"))));
  const QList<Word> all = words(path);
  const int lastPage = 3;  // after two table pages
  // The words in the value box of the row at y (26 x 7 mm at x 34).
  const auto value = [&](double y) { return wordsIn(all, lastPage, 34, y, 26, 7); };
  // Rows from the block's top at 275: 264, 257, 250, 243, 236.
  EXPECT_EQ(value(264), QStringList());
  EXPECT_EQ(value(257), (QStringList{QStringLiteral("200*150"), QStringLiteral("mm"),
                                     QStringLiteral("(7.87*5.91"), QStringLiteral("in)")}));
  EXPECT_EQ(value(250), QStringList());
  EXPECT_EQ(value(243), QStringList{QStringLiteral("18")});
  EXPECT_EQ(value(236), QStringList());
  for (const Word& w : all)  // no sheet dimension, no remaining width: no cut plan
    if (w.page == lastPage) {
      EXPECT_TRUE(w.text != QLatin1String("610") && w.text != QLatin1String("210"))
          << w.text.toStdString();
    }
  const QString stem = dir.filePath(QStringLiteral("nosheet"));
  run(QStringLiteral("pdftoppm"),
      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-f"),
       QStringLiteral("3"), QStringLiteral("-l"), QStringLiteral("3"),
       QStringLiteral("-singlefile"), path, stem});
  const QImage img(stem + QStringLiteral(".png"));
  ASSERT_FALSE(img.isNull());
  const auto dark = [&](double x, double y) {  // 10 pixels a millimetre
    int darkest = 255;
    for (int d = -2; d <= 2; ++d)
      darkest = std::min(darkest, qGray(img.pixel(int(x * 10), int((297 - y) * 10) + d)));
    return darkest < 160;
  };
  EXPECT_TRUE(dark(50, 232));     // the frame's lower edge, 43 mm under the block's top
  EXPECT_TRUE(dark(10, 250));     // its left edge beside the rows
  EXPECT_TRUE(dark(104, 250));    // its right edge beside the diagram
  EXPECT_FALSE(dark(50, 234));    // nothing between the rows and the frame
  EXPECT_FALSE(dark(50, 230.5));  // nor below it, above the V-cut figure
}

// A cut plan column drawn narrower than 12 mm puts its inch value under the millimetres, even
// where both would fit one line; a wider one keeps both on one line.
TEST(PDFManufTest, NarrowCutPlanColumnsLabelInchesOnASecondLine) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(1);
  // clang-format off
  const struct { const char* name; TQelPoint size; const char* mm; const char* inch; bool below; } kCases[] = {
      {"96 mm: 11 mm drawn",   {96000000, 60000000},   "96",  "(3.78)", true},   // both would fit one line
      {"200 mm: 23 mm drawn",  {200000000, 150000000}, "200", "(7.87)", false},
  };
  // clang-format on
  QTemporaryDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TProductionJobRec job = sixteenStepJob();
    job.PanelSize = c.size;
    TtrnProduct prod;
    const auto stream =
        TPDFUtils::ManufacturingDocumentation(&panel.step, job, &prod, TLangRecSet());
    const QList<Word> all =
        words(save(stream->data(), dir.filePath(localName(QStringLiteral("narrow.pdf")))));
    // The first column's label: left of the panel diagram (x < 60 mm), above the sheet.
    QList<Word> mmWords, inchWords;
    for (const Word& w : all) {
      if (w.page != 3 || w.xMax > 60 * 72 / 25.4 || w.xMin < 25 * 72 / 25.4) continue;
      if (w.text == QLatin1String(c.mm)) mmWords << w;
      if (w.text == QLatin1String(c.inch)) inchWords << w;
    }
    ASSERT_FALSE(mmWords.isEmpty());
    const Word& m = *std::min_element(mmWords.begin(), mmWords.end(),
                                      [](const Word& a, const Word& b) { return a.yMin < b.yMin; });
    const auto beside = std::find_if(inchWords.begin(), inchWords.end(), [&](const Word& w) {
      return c.below ? std::abs((w.xMin + w.xMax) / 2 - (m.xMin + m.xMax) / 2) < 3 &&
                           w.yMin >= m.yMax - 1 && w.yMin < m.yMax + 6
                     : std::abs(w.yMin - m.yMin) < 1 && w.xMin > m.xMax && w.xMin < m.xMax + 6;
    });
    EXPECT_NE(beside, inchWords.end()) << m.xMin << "," << m.yMin;
  }
}

// A through drill drilled with its unplated holes split off (depth 0) gives two lists: the plated
// holes under the program's name, the unplated ones under its "-NP" name, each with its count.
TEST(PDFManufTest, ThroughDrillSplitsItsUnplatedHolesIntoTheirOwnList) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(1);  // 90 plated tools of one hole each and one unplated 3 mm hole
  TProductionJobRec job = sixteenStepJob();
  job.Drill.Depth = 0;
  TtrnProduct prod;
  const auto stream = TPDFUtils::ManufacturingDocumentation(&panel.step, job, &prod, TLangRecSet());
  QTemporaryDir dir;
  const QString path = save(stream->data(), dir.filePath(localName(QStringLiteral("split.pdf"))));
  const QStringList pages = pagesOf(layoutText(path));
  ASSERT_GE(pages.size(), 4);
  QString lists;  // the last page and its continuation: after the two table pages
  for (int i = 2; i < pages.size() && !pages[i].contains(QStringLiteral("Stackup")); ++i)
    lists += pages[i];
  const qsizetype plated = lists.indexOf(QRegularExpression(QStringLiteral("\\bJ4711\\.drl\\b")));
  const qsizetype np = lists.indexOf(QStringLiteral("J4711-NP.drl"));
  ASSERT_GE(plated, 0) << lists.toStdString();
  ASSERT_GT(np, plated) << lists.toStdString();
  EXPECT_TRUE(lists.left(np).contains(QRegularExpression(QStringLiteral("Total\\s+90\\b"))))
      << lists.toStdString();
  const QString npList = lists.mid(np);
  EXPECT_TRUE(
      npList.contains(QRegularExpression(QStringLiteral("T1\\s+3\\.00\\s+3\\.00\\s+1\\s+N\\b"))))
      << npList.toStdString();
  EXPECT_TRUE(npList.contains(QRegularExpression(QStringLiteral("Total\\s+1\\b"))))
      << npList.toStdString();
}

namespace {

// The job table of a board with a build-up, in the job's unit: the build column gives the
// finished thickness, the finished outer copper, the material and the core with its copper; the
// sizes read in inches with " in" for an inch job.
TEST(PDFManufTest, JobTableReadsTheBuildInTheJobsUnit) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(1);
  const QString mu = QStringLiteral("\u00B5m");
  // clang-format off
  const struct {
    bool inch; QStringList board, raw, array, panelSize, thickness, finishedCu, core;
  } kCases[] = {
      {false, {"50.0x40.0", "mm"}, {"610x510", "mm"}, {"100.0x80.0", "mm"}, {"200x150", "mm"},
       {"1.61", "mm"}, {"38/38", mu}, {"1.4", "mm", "35/35", mu}},
      {true,  {"2.0x1.6", "in"},   {"24.0x20.1", "in"}, {"3.9x3.1", "in"},  {"7.9x5.9", "in"},
       {"63", "mil"}, {"1/1", "oz"}, {"55", "mil", "1/1", "oz"}},
  };
  // clang-format on
  QTemporaryDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.inch ? "inch" : "mm");
    TProductionJobRec job = sixteenStepJob();
    job.Inch = c.inch;
    job.ArraySize = TQelPoint(100000000, 80000000);
    TtrnProduct prod;
    prod.SetBuildup(QStringLiteral("1600=P 18 1x1080 35 1400 35 1x1080 18 P"));
    const auto stream =
        TPDFUtils::ManufacturingDocumentation(&panel.step, job, &prod, TLangRecSet());
    const QList<Word> all =
        words(save(stream->data(), dir.filePath(localName(QStringLiteral("build.pdf")))));
    const auto cell = [&](double x, double y, double w) { return wordsIn(all, 1, x, y, w, 13); };
    EXPECT_EQ(cell(130, 262, 20), c.board);
    EXPECT_EQ(cell(85, 249, 20), c.raw);
    EXPECT_EQ(cell(130, 249, 20), c.array);
    EXPECT_EQ(cell(130, 236, 20), c.panelSize);
    EXPECT_EQ(cell(175, 262, 25), c.thickness);
    EXPECT_EQ(cell(175, 249, 25), c.finishedCu);
    EXPECT_TRUE(cell(175, 236, 25).join(u' ').startsWith(QLatin1String("FR-4")))
        << cell(175, 236, 25).join(u' ').toStdString();
    EXPECT_EQ(cell(175, 223, 25), c.core);
  }
}

// The document's information names the traveller, its program and the job; only a drill layer
// that holds holes gets a template page, and only those pages are counted.
TEST(PDFManufTest, InformationAndTemplatesOfDrillLayersWithHoles) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  TQelStepItem step(nullptr);
  auto drill = std::make_unique<TQelLayerItem>(766);
  TQelShape* tool = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(800000, true));
  drill->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(5000000, 5000000), tool, true));
  step.AddLayerItem(std::move(drill), QStringLiteral("board.drl"));
  step.AddLayerItem(std::make_unique<TQelLayerItem>(737), QStringLiteral("empty.drl"));  // no holes
  step.SetBoundBox(TQelBox(0, 0, 50000000, 40000000));
  TProductionJobRec job;
  job.JobNr = QStringLiteral("J5150");
  const auto stream = TPDFUtils::ManufacturingDocumentation(&step, job, nullptr, TLangRecSet());
  QTemporaryDir dir;
  const QString path = save(stream->data(), dir.filePath(localName(QStringLiteral("info.pdf"))));
  EXPECT_EQ(infoValue(run(QStringLiteral("pdfinfo"), {path}), QStringLiteral("Pages")),
            QStringLiteral("3"));  // table, last page, one template
  const QString custom = run(QStringLiteral("pdfinfo"), {QStringLiteral("-custom"), path});
  EXPECT_EQ(infoValue(custom, QStringLiteral("Title")), QStringLiteral("Production Documentation"));
  EXPECT_EQ(infoValue(custom, QStringLiteral("DrawingNumber")), QStringLiteral("J5150"));
  const QString program = GetVersionInfoValue(QStringLiteral("FileDescription"));
  ASSERT_FALSE(program.isEmpty());
  EXPECT_EQ(infoValue(custom, QStringLiteral("CreatedBy")), program);
  const QStringList pages = pagesOf(layoutText(path));
  ASSERT_EQ(pages.size(), 3);
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1 of 3"))) << pages[0].toStdString();
  EXPECT_TRUE(pages[2].contains(QStringLiteral("3/3"))) << pages[2].toStdString();
  EXPECT_TRUE(pages[2].contains(QStringLiteral("Drill Template"))) << pages[2].toStdString();
}

// The cut plan to scale: a 610 x 510 mm sheet is drawn 70 x 59 mm, its 200 x 150 mm panels 23 x
// 17 mm, read as the lines on the rendered page (the plan's top edge lies 47 mm under the block's
// top at 275).
TEST(PDFManufTest, CutPlanDrawsSheetAndPanelsToScale) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(1);
  TtrnProduct prod;
  const auto stream =
      TPDFUtils::ManufacturingDocumentation(&panel.step, sixteenStepJob(), &prod, TLangRecSet());
  QTemporaryDir dir;
  const QString path = save(stream->data(), dir.filePath(localName(QStringLiteral("scale.pdf"))));
  const QImage img = pageImage(path, 3, dir.filePath(QStringLiteral("scale")));
  ASSERT_FALSE(img.isNull());
  const auto expectLines = [](const QList<double>& found, const QList<double>& expected) {
    ASSERT_EQ(found.size(), expected.size()) << ::testing::PrintToString(found);
    for (qsizetype i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], expected[i], 0.4) << i;
  };
  // Down the first column: the panel rows' edges, then the sheet's lower edge.
  expectLines(linesAcross(img, true, 36, 165, 226), {169, 177, 194, 211});
  // Across the second row: the columns' edges and the sheet's right edge.
  expectLines(linesAcross(img, false, 196, 20, 100), {25, 48, 71, 95});
}

// Turned panels cut rows first: zone 1 is one row of four panels lying on their long side (17 mm
// columns, 23 mm high), zone 2 starts at the sheet's left edge below it with two rows of three
// panels standing upright, labelled at the left; the heights left over after each zone are named
// at the sheet's lower corners.
TEST(PDFManufTest, CutPlanOfTurnedPanelsRowsFirst) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(1);
  TProductionJobRec job = sixteenStepJob();
  job.RawMatlPnl.FromString(QStringLiteral("4,1,3,2,0,0,F,T"));
  TtrnProduct prod;
  const auto stream = TPDFUtils::ManufacturingDocumentation(&panel.step, job, &prod, TLangRecSet());
  QTemporaryDir dir;
  const QString path = save(stream->data(), dir.filePath(localName(QStringLiteral("turned.pdf"))));
  const QImage img = pageImage(path, 3, dir.filePath(QStringLiteral("turned")));
  ASSERT_FALSE(img.isNull());
  const auto expectLines = [](const QList<double>& found, const QList<double>& expected) {
    ASSERT_EQ(found.size(), expected.size()) << ::testing::PrintToString(found);
    for (qsizetype i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], expected[i], 0.4) << i;
  };
  // The sheet's top edge is at 228 and its lower edge at 169.
  expectLines(linesAcross(img, true, 30, 165, 226), {169, 171, 188, 205});  // rows 23, 17, 17
  // Scanned between the row labels' lines, which stand just left of the sheet.
  expectLines(linesAcross(img, false, 208, 20, 100), {25, 42, 59, 76, 93, 95});  // zone 1
  expectLines(linesAcross(img, false, 190, 20, 94.5), {25, 48, 71, 94});         // zone 2
  const QList<Word> all = words(path);
  const auto at = [&](double x, double y, double w, double h) {
    QStringList in = wordsIn(all, 3, x, y, w, h);
    in.removeDuplicates();  // zone 2's column labels are drawn once a row, in one place
    return in.join(u' ');
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(at(25 + 17 * i, 228, 17, 8), QLatin1String("150 (5.91)")) << i;
  // Row labels end at the sheet's left edge; the sheet's height dimension stands further left.
  EXPECT_EQ(at(18, 205, 7, 23), QLatin1String("200 (7.87)"));
  EXPECT_EQ(at(10, 169, 15, 5), QLatin1String("310 (12.20)"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(at(25 + 23 * i, 169, 23, 8), QLatin1String("200 (7.87)")) << i;
  EXPECT_EQ(at(18, 188, 7, 17), QLatin1String("150 (5.91)"));
  EXPECT_EQ(at(18, 174, 7, 14), QLatin1String("150 (5.91)"));
  EXPECT_EQ(at(95.2, 169, 9, 10), QLatin1String("210 (8.27)"));
}

// The panel diagram gives the active area (the outline less its margins) and the bottom and
// right margins; a panel higher than wide is drawn turned, so its east margin stands at the
// bottom and its south margin at the right.
TEST(PDFManufTest, PanelDiagramNamesActiveAreaAndMargins) {
  if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  Panel panel(1);
  // clang-format off
  const struct { const char* name; TQelPoint size; const char* active; const char* bottom; const char* right; } kCases[] = {
      {"lying",  {200000000, 150000000}, "186 * 132 (7.32 * 5.20)", "7.0 (0.28)", "9.0 (0.35)"},
      {"turned", {150000000, 200000000}, "182 * 136 (7.17 * 5.35)", "9.0 (0.35)", "7.0 (0.28)"},
  };
  // clang-format on
  QTemporaryDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TProductionJobRec job = sixteenStepJob();
    job.PanelSize = c.size;
    job.PnlMargin = TQelBox(5000000, 7000000, 9000000, 11000000);  // W, S, E, N
    TtrnProduct prod;
    const auto stream =
        TPDFUtils::ManufacturingDocumentation(&panel.step, job, &prod, TLangRecSet());
    const QList<Word> all =
        words(save(stream->data(), dir.filePath(localName(QStringLiteral("margins.pdf")))));
    // The diagram's top lies 6 mm under the block's top at 275; it is 20 mm wide and 15 high.
    EXPECT_EQ(wordsIn(all, 3, 65, 255, 18, 13).join(u' '), QLatin1String(c.active));
    EXPECT_EQ(wordsIn(all, 3, 91, 244, 10, 8).join(u' '), QLatin1String(c.bottom));
    // The right margin's 1 mm dimension is too short for its text: it stands outside, on the left.
    EXPECT_EQ(wordsIn(all, 3, 60, 247, 24, 5).join(u' '), QLatin1String(c.right));
  }
}

}  // namespace
