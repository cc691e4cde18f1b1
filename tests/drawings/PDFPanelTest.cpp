#include "drawings/PDFPanel.h"

#include "PdfPeers.h"
#include "drawings/PDFUtils.h"
#include "panel/PanelTestKit.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// 2 x 2 boards of 100 x 80 mm, 2 mm apart, in a frame of 10 mm: a 222 x 182 mm panel.
std::unique_ptr<TQelBoard> arrayPanel() {
  return makePanel(makeBoard(QStringLiteral("B"), 100, 80), 2, 2, mmBox(10, 10, 10, 10), mmPoint(2, 2));
}

const char* kReport =
    "PANEL WIDTH=222\nPANEL HEIGHT=182\nROUT WIDTH=2\nEMBEDDED WIDTH BV-B=100\nEMBEDDED HEIGHT BV-B=80\n"
    "FRAME SIZE (W S E N)=10 10 10 10\nINSTANCE ARRAY=X2 Y2\nINSTANCE SPACING=X2 Y2\n"
    "INST.1 B=X10 Y10 ROT0\nINST.2 B=X112 Y10 ROT0\nINST.3 B=X10 Y92 ROT0\nINST.4 B=X112 Y92 ROT0\n"
    "TAB WIDTH=2.5\n"
    "TOOLING-HOLE=X10 Y3 DIA3 (SW X10 Y3)\nTOOLING-HOLE=X3 Y10 DIA3 (SW X3 Y10)\n"
    "BAD=X217 Y177 SIZE3 ROUND TOP PANEL (NE X5 Y5)\n"
    "BAD=X15 Y15 SIZE1 ROUND TOP BOARD (SW X5 Y5)\nBAD=X117 Y15 SIZE1 ROUND TOP BOARD (SW X5 Y5)\n";

QString notesText(TQelStepContainer& panel, const QString& report, bool noDim, const QString& name) {
  TPdfDoc doc;
  TPDFPanel::DrawPanel(&doc, &panel, report, noDim, false);
  const QString file = pdfpeers::save(doc.ToStream(), pdfpeers::scratchPath(name));
  pdfpeers::expectQpdfClean(file);
  return pdfpeers::run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).simplified();
}

}  // namespace

TEST(PDFPanel, NotesNameFiducialsBadMarksAndTheArray) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto doc = arrayPanel();
  TQelStepContainer& panel = panelOf(*doc);
  // clang-format off
  const struct { const char* name; const char* pads; bool noDim; QStringList has; QStringList hasNot; } kCases[] = {
      {"BothSides", "FID=X5 Y177 SIZE1 ROUND TOP (NW X5 Y5)\nFIDBOTTOM=X5 Y177 SIZE1 ROUND BOTTOM (NW X5 Y5)\n", false,
       {"A = Fiducial: Both sides round 1.0", "Slot width: 2.0; Tab width: 2.5", "All dimensions in mm",
        "\u25CB = Bad marks: Top round 3.0; Board marks X 5.0 Y 5.0 from bottom left corner"},
       {"Step: X", "B = Fiducial"}},
      {"TopAndBottomDiffer", "FID=X5 Y177 SIZE1 ROUND TOP (NW X5 Y5)\nFIDBOTTOM=X5 Y177 SIZE1.5 ROUND BOTTOM (NW X5 Y5)\n"
                             "FID=X217 Y5 SIZE1 ROUND TOP (SE X5 Y5)\nFIDBOTTOM=X217 Y5 SIZE1.5 ROUND BOTTOM (SE X5 Y5)\n", true,
       {"A = Fiducial: Top round 1.0; Bottom round 1.5", "Step: X = 102.0, Y = 82.0; Spacing: X = 2.0, Y = 2.0"},
       {"B = Fiducial"}},  // equal descriptions share a letter
  };
  // clang-format on
  for (const auto& c : kCases) {
    const QString text = notesText(panel, QLatin1String(kReport) + QLatin1String(c.pads), c.noDim,
                                   QLatin1String(c.name) + QStringLiteral(".pdf"));
    for (const QString& w : c.has) EXPECT_TRUE(text.contains(w)) << c.name << ": " << w.toStdString() << "\n" << text.toStdString();
    for (const QString& w : c.hasNot) EXPECT_FALSE(text.contains(w)) << c.name << ": " << w.toStdString();
  }
  // Dimensions: the overall size, the frame and board widths, the hole offsets and a callout.
  const QString dims = notesText(panel, QLatin1String(kReport), false, QStringLiteral("dims.pdf"));
  for (const char* w : {"222.0", "182.0", "10.0", "100.0", "102.0", "3.0", "\u00F83.0"})
    EXPECT_TRUE(dims.contains(QString::fromUtf8(w))) << w;
}

// The notes block is as wide as its longest line: when that is the line of the rout's and the
// tabs' widths, it stays one whole line, and the lines after it stay too.
TEST(PDFPanel, TheWidthsNoteIsNeverCut) {
  if (!pdfpeers::haveTools())
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto doc = arrayPanel();
  TQelStepContainer& panel = panelOf(*doc);
  for (const char* widths : {"1.6|2.4", "1.8|2.4", "2|2.5", "1|2.4"}) {
    SCOPED_TRACE(widths);
    const QStringList w = QString::fromLatin1(widths).split(u'|');
    const QString report = QStringLiteral("PANEL WIDTH=222\nPANEL HEIGHT=182\nROUT WIDTH=") + w[0] +
                           QStringLiteral("\nTAB WIDTH=") + w[1] + QStringLiteral("\n");
    const QString text = notesText(panel, report, false, QStringLiteral("widths.pdf"));
    const auto f2 = [](const QString& v) { return QString::number(v.toDouble(), 'f', 1); };
    EXPECT_TRUE(text.contains(QStringLiteral("Slot width: ") + f2(w[0]) +
                              QStringLiteral("; Tab width: ") + f2(w[1]) +
                              QStringLiteral(" All dimensions in mm")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("..."))) << text.toStdString();
  }
}

// A hole's callout goes across the edge its larger offset runs along: 100 mm right and 3 mm up
// from the bottom left corner, below the panel under the hole; 3 mm right and 90 mm up, left of
// the panel beside it.
TEST(PDFPanel, HoleCalloutsFaceTheEdgeOfTheLargerOffset) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto doc = arrayPanel();
  TQelStepContainer& panel = panelOf(*doc);
  TPdfDoc pdf;
  TPDFPanel::DrawPanel(&pdf, &panel,
                       QStringLiteral("PANEL WIDTH=222\nPANEL HEIGHT=182\n"
                                      "TOOLING-HOLE=X100 Y3 DIA3 (SW X100 Y3)\n"
                                      "TOOLING-HOLE=X3 Y90 DIA2.5 (SW X3 Y90)\n"),
                       false, false);
  const auto words = pdfpeers::words(pdfpeers::save(pdf.ToStream(), pdfpeers::scratchPath(QStringLiteral("callouts.pdf"))));
  const auto below = pdfpeers::find(words, QStringLiteral("\u00F83.0"));
  const auto left = pdfpeers::find(words, QStringLiteral("\u00F82.5"));
  const auto width = pdfpeers::find(words, QStringLiteral("222.0"));
  ASSERT_EQ(below.size(), 1);
  ASSERT_EQ(left.size(), 1);
  ASSERT_EQ(width.size(), 1);
  // The panel's width dimension runs under it, centred: the hole 100 of 222 mm in lies just left
  // of its text; the other callout sits far left, higher up the page.
  const double mid = (width.first().xMin + width.first().xMax) / 2;
  EXPECT_LT((below.first().xMin + below.first().xMax) / 2, mid);
  EXPECT_GT((below.first().xMin + below.first().xMax) / 2, mid - 60);
  EXPECT_GT(below.first().yMin, left.first().yMax);
  EXPECT_LT(left.first().xMax, below.first().xMin - 50);
}

// From the top corners a callout stands above the panel, from the right-hand ones right of it,
// one level beyond that side's dimensions (two on each: 10 mm), the text beyond the 3.5 mm arrow.
TEST(PDFPanel, CalloutsFromTheTopAndRightCornersStandAboveAndRight) {
  if (!pdfpeers::haveTools())
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto doc = arrayPanel();
  TQelStepContainer& panel = panelOf(*doc);
  TPdfDoc pdf;
  TPDFPanel q(&pdf, &panel);
  q.Run(QStringLiteral("PANEL WIDTH=222\nPANEL HEIGHT=182\n"
                       "TOOLING-HOLE=X150 Y179 DIA2 (NE X72 Y3)\n"  // along the top edge
                       "TOOLING-HOLE=X40 Y176 DIA2.2 (NW X40 Y6)\n"
                       "TOOLING-HOLE=X219 Y60 DIA1.5 (SE X3 Y60)\n"  // along the right edge
                       "TOOLING-HOLE=X216 Y120 DIA1.2 (NE X6 Y62)\n"),
        false, false);
  ASSERT_FALSE(q.FScaled);
  const QString file =
      pdfpeers::save(pdf.ToStream(), pdfpeers::scratchPath(QStringLiteral("callouts-ne.pdf")));
  const QString size = pdfpeers::infoValue(pdfpeers::run(QStringLiteral("pdfinfo"), {file}),
                                           QStringLiteral("Page size"));
  const double pageH = size.section(QLatin1Char(' '), 2, 2).toDouble();
  ASSERT_GT(pageH, 0) << size.toStdString();
  const auto all = pdfpeers::words(file);
  constexpr double k = 72 / 25.4;
  // Page points from the top to panel millimetres.
  const auto px = [&](double x) { return x / k - q.FOrigin.X; };
  const auto py = [&](double y) { return (pageH - y) / k - q.FOrigin.Y; };
  const struct {
    const char* text;
    bool above;
    double at;
  } kCases[] = {{"\u00F82.0", true, 150},
                {"\u00F82.2", true, 40},
                {"\u00F81.5", false, 60},
                {"\u00F81.2", false, 120}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto w = pdfpeers::find(all, QString::fromUtf8(c.text));
    ASSERT_EQ(w.size(), 1);
    const pdfpeers::Word& t = w.first();
    if (c.above) {
      EXPECT_NEAR((px(t.xMin) + px(t.xMax)) / 2, c.at, 0.5);  // over the hole
      EXPECT_NEAR(py(t.yMax), 182 + 10 + 3.5 + 1, 0.7);       // the box's bottom on the tail's end
    } else {
      EXPECT_NEAR((py(t.yMin) + py(t.yMax)) / 2, c.at, 0.5);  // level with the hole
      EXPECT_NEAR(px(t.xMin), 222 + 10 + 3.5 + 1, 0.5);       // the box's left edge and margin
    }
  }
}

TEST(PDFPanel, FiducialsShareAPlaceAndALetter) {
  TPnlRpt r;
  r.Create(QStringLiteral("FID=X5 Y5 SIZE1\nFIDBOTTOM=X5 Y5 SIZE1 BOTTOM\nBAD=X9 Y9 SIZE2\n"));
  const TFidRec top = TFidRec::Create(r.Pads[0], 0), bottom = TFidRec::Create(r.Pads[1], 1), bad = TFidRec::Create(r.Pads[2], 2);
  EXPECT_EQ(top.Top, 0);
  EXPECT_EQ(top.Bot, -1);
  EXPECT_EQ(bottom.Bot, 1);
  EXPECT_EQ(bottom.Top, -1);
  EXPECT_EQ(bad.Symbol, "BAD");  // the first bad mark became the panel's
}

// Tab mode draws the routed contour and the break-off holes of the tab tool: a 0.5 mm hole
// inside a board is drawn, a 1.0 mm one there is not, and the panel is unchanged. Across the
// board's edge a 1.35 mm hole is drawn, a 1.4 mm one is too large for a tab hole.
TEST(PDFPanel, TabModeDrawsSmallTabHolesInsideBoards) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto doc = arrayPanel();
  TQelStepContainer& panel = panelOf(*doc);
  // Break-off holes come with the boards: each placed board brings its copy.
  TQelStepItem& board = *panel.FEmbeddeds.GetItem(0);
  TQelLayerItem* drill = board.FLayers.GetFirstItemWithLayerID(766);
  if (!drill) drill = board.FLayers.GetItem(board.AddLayerItem(std::make_unique<TQelLayerItem>(766), QStringLiteral("drill")));
  const struct { double dia; TQelPoint at; } holes[] = {
      {0.5, mmPoint(40, 40)}, {1.0, mmPoint(60, 40)}, {1.35, mmPoint(0.6, 20)}, {1.4, mmPoint(0.6, 60)}};
  for (const auto& h : holes) {
    auto tool = std::make_unique<TQelShDrillTool>(mm(h.dia), false);
    tool->SetName(QStringLiteral("TABTOOL"));
    TQelShape* t = drill->FShapes.Add(std::move(tool));
    drill->AddFeature(std::make_unique<TQelFeHoleItem>(h.at, t, false));
  }
  const qsizetype layers = panel.FLayers.Count();
  const qsizetype boardLayers = board.FLayers.Count();
  const QString firstBoardLayer = board.FLayers.GetItem(0)->Name();
  board.SetTag(5);
  TPdfDoc pdf;
  TPDFPanel q(&pdf, &panel);
  q.Run(QLatin1String(kReport), true, true);
  EXPECT_EQ(panel.FLayers.Count(), layers);
  EXPECT_EQ(drill->FeatureCount(), 4);
  EXPECT_EQ(board.FLayers.Count(), boardLayers);  // the caller's boards as they were
  EXPECT_EQ(board.FLayers.GetItem(0)->Name(), firstBoardLayer);
  EXPECT_EQ(board.Tag(), 5);
  const QString base = pdfpeers::scratchPath(QStringLiteral("panel-tabs"));
  const QString file = pdfpeers::save(pdf.ToStream(), base + QStringLiteral(".pdf"));
  pdfpeers::expectQpdfClean(file);
  pdfpeers::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), file, base});
  const QImage img(base + QStringLiteral(".png"));
  ASSERT_FALSE(img.isNull());
  const double f = q.FScaled ? 0.5 : 1;
  auto dark = [&](double x, double y) {
    const double px = (q.FOrigin.X + x * f) * 150 / 25.4, py = img.height() - (q.FOrigin.Y + y * f) * 150 / 25.4;
    return qGray(img.pixel(int(px), int(py))) < 128;
  };
  EXPECT_TRUE(dark(50, 50));
  EXPECT_FALSE(dark(70, 50));
  EXPECT_TRUE(dark(10.6, 30));
  EXPECT_FALSE(dark(10.6, 70));
}

// The step and spacing dimensions are drawn only for boards more than 0.3 mm apart; a fiducial's
// cross carries its note letter, a bad mark is a plain circle with no letters.
TEST(PDFPanel, StepDimensionsOnlyForRealSpacingAndMarksCarryTheirLetters) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto doc = arrayPanel();
  TQelStepContainer& panel = panelOf(*doc);
  const struct { const char* spacing; bool drawn; } kCases[] = {{"0.3", false}, {"0.31", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.spacing);
    const QString s = QLatin1String(c.spacing);
    const QString report = QStringLiteral(
                               "PANEL WIDTH=222\nPANEL HEIGHT=182\nROUT WIDTH=2\nEMBEDDED WIDTH BV-B=100\n"
                               "EMBEDDED HEIGHT BV-B=80\nFRAME SIZE (W S E N)=10 10 10 10\nINSTANCE ARRAY=X2 Y2\n") +
                           QStringLiteral("INSTANCE SPACING=X%1 Y%1\n").arg(s) +
                           QStringLiteral("FID=X5 Y177 SIZE1 ROUND TOP (NW X5 Y5)\n"
                                          "BAD=X217 Y177 SIZE3 ROUND TOP PANEL (NE X5 Y5)\n"
                                          "BAD=X15 Y15 SIZE1 ROUND TOP BOARD (SW X5 Y5)\n");
    TPdfDoc pdf;
    TPDFPanel::DrawPanel(&pdf, &panel, report, false, false);
    const auto words = pdfpeers::words(pdfpeers::save(pdf.ToStream(), pdfpeers::scratchPath(QStringLiteral("step.pdf"))));
    const int n = c.drawn ? 1 : 0;
    EXPECT_EQ(pdfpeers::find(words, s).size(), 2 * n);  // across and up
    EXPECT_EQ(pdfpeers::find(words, QStringLiteral("100") + s.mid(1)).size(), n);  // step across: 100 mm board
    EXPECT_EQ(pdfpeers::find(words, QStringLiteral("80") + s.mid(1)).size(), n);   // step up: 80 mm board
    EXPECT_EQ(pdfpeers::find(words, QStringLiteral("A")).size(), 2);  // the note and the cross
    EXPECT_TRUE(pdfpeers::find(words, QStringLiteral("BAD")).isEmpty());
    EXPECT_TRUE(pdfpeers::find(words, QStringLiteral("BRD")).isEmpty());
  }
}

// Hole distances from one corner stack outward from the panel's edge, 4 mm for the first and
// 3 mm more for each further one.
TEST(PDFPanel, HoleDimensionsStackOutsideTheEdge) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto doc = arrayPanel();
  TQelStepContainer& panel = panelOf(*doc);
  TPdfDoc pdf;
  TPDFPanel q(&pdf, &panel);
  q.Run(QStringLiteral("PANEL WIDTH=222\nPANEL HEIGHT=182\n"
                       "TOOLING-HOLE=X10 Y3 DIA3 (SW X10 Y3)\nTOOLING-HOLE=X30 Y3 DIA3 (SW X30 Y3)\n"),
        false, false);
  const QString file = pdfpeers::save(pdf.ToStream(), pdfpeers::scratchPath(QStringLiteral("hole-dims.pdf")));
  const QString size = pdfpeers::infoValue(pdfpeers::run(QStringLiteral("pdfinfo"), {file}), QStringLiteral("Page size"));
  const double pageH = size.section(QLatin1Char(' '), 2, 2).toDouble();
  ASSERT_GT(pageH, 0) << size.toStdString();
  ASSERT_FALSE(q.FScaled);
  const auto all = pdfpeers::words(file);
  constexpr double ptPerMm = 72 / 25.4;
  const double edge = pageH - q.FOrigin.Y * ptPerMm;  // the panel's lower edge, from the page's top
  const struct { const char* text; double level; } dims[] = {{"10.0", 4}, {"30.0", 7}};
  for (const auto& dim : dims) {
    SCOPED_TRACE(dim.text);
    // The 10.0 also stands in the frame's and the boards' dimensions: the one below the edge.
    QList<pdfpeers::Word> below;
    for (const pdfpeers::Word& w : pdfpeers::find(all, QLatin1String(dim.text)))
      if (w.yMin > edge) below << w;
    ASSERT_EQ(below.size(), 1);
    // The text stands on its dimension line, within half a millimetre of it.
    const double centre = (below.first().yMin + below.first().yMax) / 2;
    EXPECT_NEAR((centre - edge) / ptPerMm, dim.level, 0.5);
  }
}

// A board placed turned a quarter: its outline and its name are drawn on the turned board, not
// where the unturned board would lie, and the name reads upward along its long side.
TEST(PDFPanel, ATurnedBoardIsOutlinedAndNamedWhereItLies) {
  if (!pdfpeers::haveTools())
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  // A 100 x 40 mm board in a 120 x 120 mm panel, placed at (50, 10) turned by 90 degrees: it
  // covers x 10 to 50 and y 10 to 110.
  auto doc = makePanel(makeBoard(QStringLiteral("Turned"), 100, 40), 1, 1, mmBox(10, 10, 10, 70),
                       TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& inst = *panel.FInstances.GetItem(0);
  inst.SetVariables(inst.Step(), mmPoint(50, 10), 90, false);
  const TQelBox placed = inst.BoundBox();
  ASSERT_EQ(placed.W, mm(10));
  ASSERT_EQ(placed.N, mm(110));
  TPdfDoc pdf;
  TPDFPanel q(&pdf, &panel);
  q.Run(QStringLiteral("PANEL WIDTH=120\nPANEL HEIGHT=120\n"), true, false);
  const QString base = pdfpeers::scratchPath(QStringLiteral("panel-turned"));
  const QString file = pdfpeers::save(pdf.ToStream(), base + QStringLiteral(".pdf"));
  pdfpeers::run(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                 QStringLiteral("-singlefile"), file, base});
  const QImage img(base + QStringLiteral(".png"));
  ASSERT_FALSE(img.isNull());
  const double f = q.FScaled ? 0.5 : 1;
  constexpr double dpmm = 300 / 25.4;
  const auto toPx = [&](double x, double y) {
    return QPoint(int((q.FOrigin.X + x * f) * dpmm),
                  int(img.height() - (q.FOrigin.Y + y * f) * dpmm));
  };
  // The outline is a thin line: the darkest pixel of a little square about the point.
  const auto inked = [&](double x, double y) {
    const QPoint c = toPx(x, y);
    int darkest = 255;
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -3; dy <= 3; ++dy)
        darkest = std::min(darkest, qGray(img.pixel(c.x() + dx, c.y() + dy)));
    return darkest < 160;
  };
  EXPECT_TRUE(inked(10, 85));    // the turned board's left edge
  EXPECT_TRUE(inked(50, 85));    // its right edge
  EXPECT_TRUE(inked(35, 110));   // its top edge
  EXPECT_FALSE(inked(110, 30));  // the unturned board's right edge
  EXPECT_FALSE(inked(80, 50));   // and its top edge
  const auto name = pdfpeers::find(pdfpeers::words(file), QStringLiteral("Turned"));
  ASSERT_EQ(name.size(), 1);
  const pdfpeers::Word& w = name.first();
  EXPECT_GT(w.yMax - w.yMin, w.xMax - w.xMin);  // reads along the board's long side, upward
  constexpr double k = 72 / 25.4;
  const QString size = pdfpeers::infoValue(pdfpeers::run(QStringLiteral("pdfinfo"), {file}),
                                           QStringLiteral("Page size"));
  const double pageH = size.section(QLatin1Char(' '), 2, 2).toDouble();
  EXPECT_NEAR(((w.xMin + w.xMax) / 2 / k - q.FOrigin.X) / f, 30, 2);
  EXPECT_NEAR(((pageH - (w.yMin + w.yMax) / 2) / k - q.FOrigin.Y) / f, 60, 2);
}

// The drawing's title block carries the sheet the panel was fitted to and the one sheet it has,
// whatever the caller's record said, and the caller's title; no panel, no drawing.
TEST(PDFPanel, PanelDrawingNamesItsScaleAndItsOneSheet) {
  if (!pdfpeers::haveTools())
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  EXPECT_EQ(TPDFUtils::PanelDrawing(nullptr, TTitleRec(), false, false), nullptr);
  auto doc = arrayPanel();
  TQelStepContainer& panel = panelOf(*doc);
  TTitleRec info;
  info.Title = QStringLiteral("Panel drawing");
  info.Scale = QStringLiteral("5:1");
  info.Sheet = QStringLiteral("3/7");
  const std::unique_ptr<QBuffer> pdf = TPDFUtils::PanelDrawing(&panel, info, false, false);
  ASSERT_NE(pdf, nullptr);
  TPdfDoc fitted;
  const QString sheet = TPDFPanel::DrawPanel(&fitted, &panel, false, false);
  ASSERT_TRUE(sheet.endsWith(QStringLiteral("1:1")) || sheet.endsWith(QStringLiteral("1:2")))
      << sheet.toStdString();
  TTitleRec back;
  const QByteArray bytes = pdf->data();
  back.CreateFromPDF(&bytes);
  EXPECT_EQ(back.Title, info.Title);
  // Scale and sheet stand in the title block only.
  const QString file =
      pdfpeers::save(bytes, pdfpeers::scratchPath(QStringLiteral("panel-title.pdf")));
  const QString text = pdfpeers::run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("1/1"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("3/7")));
  EXPECT_FALSE(text.contains(QStringLiteral("5:1")));
  for (const QString& line : sheet.split(QLatin1Char('\n')))  // the sheet size, then the scale
    EXPECT_TRUE(text.contains(line.trimmed())) << line.toStdString() << "\n" << text.toStdString();
}
