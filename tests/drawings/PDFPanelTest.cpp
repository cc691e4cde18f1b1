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
