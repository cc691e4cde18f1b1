/*
 * Builds a small panel in memory, has TQelPdf draw it and checks the bytes. Most checks split the
 * output at CRLF and compare whole lines, so a change of number format, operator order or line
 * breaks fails them. Panel drawing coordinates are tenths of a micron, so 1 mm is 10000 units. The
 * cross-reference offsets are tested against the real positions, and two of the tests also let
 * outside PDF tools read the result. Features point to shapes held by their layer, so a shape is
 * added to the layer before a feature uses it.
 */
#include "drawings/QelPdf.h"

#include "PdfPeers.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "panel/PanelTestKit.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// A 300 x 200 mm panel of 2 x 2 boards with a 0.3 mm tooling hole at (10, 5) mm, a fiducial on
// top copper and one on the legend, and the panel's bad mark.
std::unique_ptr<TQelBoard> diagramPanel(int boards = 2) {
  std::unique_ptr<TQelBoard> doc;
  if (boards > 0) {
    // The size follows from the parts: 5 + 143 + 4 + 143 + 5 = 300 mm across and 5 + 93 + 4 + 93 +
    // 5 = 200 mm up. Tests state positions against these edges, so changing one number here moves
    // them.
    doc = makePanel(makeBoard(QStringLiteral("B"), 143, 93), boards, 2, mmBox(5, 5, 5, 5), mmPoint(4, 4));
  } else {
    // With no boards there is nothing to derive a size from, so the same 300 x 200 mm box is set
    // directly.
    doc = std::make_unique<TQelBoard>(false);
    doc->SetStep(std::make_unique<TQelStepContainer>(nullptr));
    static_cast<TQelCollection&>(panelOf(*doc)).SetBoundBox(mmBox(0, 0, 300, 200));
  }
  TQelStepContainer& panel = panelOf(*doc);
  auto drill = std::make_unique<TQelLayerItem>(766);
  TQelShape* tool = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(300000, true));
  drill->GetOrCreateSet(QStringLiteral("TOOL"))
      ->FFeatures.Add(std::make_unique<TQelFeHoleItem>(mmPoint(10, 5), tool, true));
  // The move empties drill, so all its shapes and features must be in place before this line.
  panel.AddLayerItem(std::move(drill), QStringLiteral("drill"));
  for (int32_t id : {1280, 769}) {
    TQelLayerItem* l = panel.FLayers.GetFirstItemWithLayerID(id);
    // AddLayerItem returns an index, which GetItem turns back into the layer; a layer the panel
    // already has is reused.
    if (!l) l = panel.FLayers.GetItem(panel.AddLayerItem(std::make_unique<TQelLayerItem>(id), QString::number(id)));
    TQelShape* pad = l->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
    l->GetOrCreateSet(QStringLiteral("FID"))->FFeatures.Add(std::make_unique<TQelFePadItem>(mmPoint(5, 195), pad));
    if (id == 769) {
      // A later test takes shape 1 of this layer for a board's own mark, so the order of the two
      // pads matters.
      TQelShape* big = l->FShapes.Add(std::make_unique<TQelShBasic>(mm(3), ShRound, 0.0f));
      auto bad = std::make_unique<TQelFePadItem>(mmPoint(295, 195), big);
      // The name tells whose mark it is: PANEL for the whole panel, BOARD and an instance ID for a
      // single board.
      bad->SetName(QStringLiteral("PANEL"));
      l->GetOrCreateSet(QStringLiteral("BAD"))->FFeatures.Add(std::move(bad));
    }
  }
  return doc;
}

// Latin-1 turns each byte into one character, so no byte of the file can be lost or merged in
// decoding.
QStringList lines(const QByteArray& pdf) { return QString::fromLatin1(pdf).split(QStringLiteral("\r\n")); }

// Every xref entry must name the offset of its "n 0 obj" line, and startxref that of "xref".
void expectOffsetsTrue(const QByteArray& pdf) {
  const QStringList l = lines(pdf);
  // Matches a whole line, so "startxref" is not taken for the table. The next line reads like "0
  // 8": the first object number and the count of entries.
  const qsizetype x = l.indexOf(QStringLiteral("xref"));
  ASSERT_GT(x, 0);
  const int n = l.at(x + 1).section(QLatin1Char(' '), 1).toInt();
  for (int i = 1; i < n; ++i) {
    // Entries start two lines after "xref" and the first is the free entry 0, hence x + 2 + i for
    // object i. Its first ten digits are the byte offset.
    const qsizetype off = l.at(x + 2 + i).left(10).toLongLong();
    EXPECT_TRUE(pdf.mid(off).startsWith(QByteArray::number(i) + " 0 obj\r\n")) << i;
  }
  EXPECT_TRUE(pdf.mid(l.at(l.indexOf(QStringLiteral("startxref")) + 1).toLongLong()).startsWith("xref\r\n"));
}

}  // namespace

TEST(QelPdfLayout, PanelDiagramFollowsTheWriterLineByLine) {
  auto doc = diagramPanel();
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_EQ(panel.BoundBox(), mmBox(0, 0, 300, 200));
  panel.SetName(QStringLiteral("P1"));
  panel.SetTag(0);
  // PdfPanel returns a temporary buffer that is gone after this statement, so the bytes are copied
  // and not held by reference.
  const QByteArray pdf = TQelPdf::PdfPanel(&panel)->data();
  const QStringList l = lines(pdf);
  EXPECT_EQ(l.at(0), "%PDF-1.2");
  EXPECT_EQ(l.at(1), "1 0 obj");
  EXPECT_TRUE(l.contains(QStringLiteral("/Title ()")));
  EXPECT_TRUE(l.contains(QStringLiteral("/Subject (Panel diagram)")));
  EXPECT_TRUE(l.contains(QStringLiteral("0000000010 00000 n")));
  EXPECT_EQ(l.at(l.indexOf(QStringLiteral("xref")) + 2), "0000000000 65535 f");
  // Object 1 comes right after the header: the 8 characters of "%PDF-1.2" and the CRLF make offset
  // 10.
  EXPECT_EQ(l.at(l.indexOf(QStringLiteral("xref")) + 3), "0000000010 00000 n");
  for (const char* want : {"4 0 obj", "5 0 obj", "<< /Type /Pages ", "6 0 R", "/Count 1", "/Parent 5 0 R",
                           "/MediaBox [0 0 792 592]", "/Contents 4 0 R", "7 0 obj", "<< /Type /Catalog ",
                           "/Pages 5 0 R", "<< /Size 8", "/Root 7 0 R", "/Info 1 0 R",
                           "1 0 0 1 184 196 cm",
                           // more digits than the five decimals that drew 1:2 panels 1.2 % small
                           "0.00014173228 0 0 0.00014173228 0 0 cm",
                           "3000 w 100000 50000 m 100010 50000 l S",
                           // upright cross on top copper, diagonal on the legend
                           "500 w 35000 1950000 m 65000 1950000 l 50000 1935000 m 50000 1965000 l S",
                           "500 w 39394 1939394 m 60606 1960606 l 39394 1960606 m 60606 1939394 l S",
                           "(1:2) Tj", "364.657 59 366 57.657 366 56 c", "(P1) Tj"})
    EXPECT_TRUE(l.contains(QLatin1String(want))) << want;
  // Objects 1 to 7 and the free entry 0 make the /Size of 8, so an eighth object would contradict
  // the trailer.
  EXPECT_FALSE(l.contains(QStringLiteral("8 0 obj")));
  expectOffsetsTrue(pdf);
  // Comes after the byte checks, so that these run even on a machine without the tools.
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  const QString file = pdfpeers::save(pdf, pdfpeers::scratchPath(QStringLiteral("qelpdf-diagram.pdf")));
  pdfpeers::expectQpdfClean(file);
  const QString text = pdfpeers::run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
  for (const char* want : {"Panel size:", "1:2", "Fiducial top", "Width: 300.00 mm", "Height: 200.00 mm", "X10.0", "Y5.0"})
    EXPECT_TRUE(text.contains(QLatin1String(want))) << want;
}

TEST(QelPdfLayout, NamesFromDataAreEscapedAndCannotAddOperators) {
  auto doc = diagramPanel();
  TQelStepContainer& panel = panelOf(*doc);
  // Written unescaped, the first ")" would end the string and the rest of the name would run as
  // drawing operators. Each parenthesis and backslash must get a backslash before it.
  panel.SetName(QStringLiteral("A(B) Tj ET 0 0 m 999 999 l S BT (\\"));
  panel.SetTag(42);
  const QByteArray pdf = TQelPdf::PdfPanel(&panel)->data();
  const QStringList l = lines(pdf);
  EXPECT_TRUE(l.contains(QStringLiteral("/Title (42)")));
  EXPECT_TRUE(l.contains(QStringLiteral("(A\\(B\\) Tj ET 0 0 m 999 999 l S BT \\(\\\\) Tj")));
  // The author ends in a backslash, which unescaped would cancel the closing parenthesis and let
  // the string run on into the next entry.
  const QByteArray other = TQelPdf::PdfDrawing(QStringLiteral("0 0 m 10 10 l S"), QStringLiteral("S\u03A9\u2192"),
                                               QStringLiteral("T"), QString(), QStringLiteral("C:\\dir\\"), true)
                               ->data();
  const QStringList o = lines(other);
  EXPECT_TRUE(o.contains(QStringLiteral("/Author (C:\\\\dir\\\\)")));
  EXPECT_TRUE(o.contains(QStringLiteral("/Subject (S?" "?)")));  // not in the code page: one "?" each
  EXPECT_TRUE(o.contains(QStringLiteral("/MediaBox [0 0 792 592]")));
  expectOffsetsTrue(other);
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  for (const auto& [bytes, name] : {std::pair{pdf, "qelpdf-escaped.pdf"}, std::pair{other, "qelpdf-drawing.pdf"}}) {
    const QString file = pdfpeers::save(bytes, pdfpeers::scratchPath(QLatin1String(name)));
    pdfpeers::expectQpdfClean(file);
  }
  const QString text = pdfpeers::run(QStringLiteral("pdftotext"),
                                     {pdfpeers::scratchPath(QStringLiteral("qelpdf-escaped.pdf")), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("A(B) Tj ET"))) << text.toStdString();
}

TEST(QelPdfLayout, PanelWithoutBoardsStillGetsItsDiagram) {
  auto doc = diagramPanel(0);
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_EQ(panel.FInstances.Count(), 0);
  // Declared outside the macro, which puts its statement in a block of its own; a variable
  // declared inside would be gone by the next line.
  std::unique_ptr<QBuffer> out;
  ASSERT_NO_THROW(out = TQelPdf::PdfPanel(&panel));
  const QStringList l = lines(out->data());
  // The tool's label goes right of the panel: box E + 2 mm.
  EXPECT_TRUE(l.contains(QStringLiteral("3020000 52000 Td")));
  EXPECT_FALSE(out->data().contains("from board origin"));
  expectOffsetsTrue(out->data());
}

TEST(QelPdfLayout, BoardOutlinesLeaveOutFrameAperturesAndKeepTheTags) {
  auto doc = diagramPanel();
  TQelStepContainer& panel = panelOf(*doc);
  // The panel holds the board once and places it four times, so a feature added here shows in each
  // of the four outlines.
  TQelLayerItem* rout = panel.FEmbeddeds.GetItem(0)->FLayers.GetFirstItemWithLayerID(256);
  ASSERT_NE(rout, nullptr);
  TQelFeature* outer = rout->FSets.GetItem(0)->FFeatures.GetItem(0);
  TQelShape* line = rout->FShapes.Add(std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
  auto a = std::make_unique<TQelFeLine>(mmPoint(1, 1), mmPoint(2, 1), line);
  // A half circle of 1 mm radius from (3, 1) to (5, 1) mm around (4, 1), so its start appears as
  // 30000 10000.
  auto b = std::make_unique<TQelFeArc>(mmPoint(3, 1), mmPoint(5, 1), mmPoint(4, 1), true, line);
  TQelFeature* arc = b.get();
  rout->FSets.GetItem(0)->FFeatures.Add(std::move(a));
  rout->FSets.GetItem(0)->FFeatures.Add(std::move(b));
  // The shape's tag decides: features drawn with the shape tagged 45 are left out, and with tag 0
  // the same line appears. The tags on the features must read the same after drawing as before.
  line->SetTag(45);
  outer->SetTag(7);
  arc->SetTag(3);
  const QByteArray pdf = TQelPdf::PdfPanel(&panel)->data();
  EXPECT_FALSE(pdf.contains("2000 w 10000 10000 m 20000 10000 l S"));
  EXPECT_EQ(outer->Tag(), 7);
  EXPECT_EQ(arc->Tag(), 3);
  line->SetTag(0);
  const QByteArray drawn = TQelPdf::PdfPanel(&panel)->data();
  EXPECT_EQ(drawn.count("2000 w 10000 10000 m 20000 10000 l S"), 4);  // once per board
  // The half circle is split in two quarter curves, never a division by zero.
  EXPECT_FALSE(drawn.contains("nan"));
  EXPECT_TRUE(drawn.contains("2000 w 30000 10000 m "));
  expectOffsetsTrue(drawn);
}

// A unit is 100 nm: 150 is 1.5 units and 250 is 2.5, and both go to the even 2, while 50 (0.5)
// goes to 0. The last case, the largest 32-bit number, must convert without overflow.
TEST(QelPdfLayout, NanometresToTenthsOfMicronsHalvesToEven) {
  const struct { int64_t nm; int32_t units; } kCases[] = {
      {150, 2}, {250, 2}, {-150, -2}, {-250, -2}, {149, 1}, {151, 2}, {-51, -1}, {50, 0}, {2147483647, 21474836}};
  for (const auto& c : kCases) EXPECT_EQ(TQelPdf::ToUnits(c.nm), c.units) << c.nm;
}

namespace {

// True when a text is written at (x, y): the "x y Td" line directly followed by "(text) Tj".
bool textAt(const QStringList& l, const QString& xy, const QString& text) {
  // Stopping one short of the end keeps the look at the next line inside the list, also when the
  // list is empty.
  for (qsizetype i = 0; i + 1 < l.size(); ++i)
    if (l.at(i) == xy + QStringLiteral(" Td") && l.at(i + 1) == QLatin1Char('(') + text + QStringLiteral(") Tj"))
      return true;
  return false;
}

}  // namespace

// Checks label places on each side of the panel and the circle of its bad mark at (295, 195) mm.
// The 3 mm pad has a radius of 15000 units, and 15000 * 0.5522847498 = 8284 puts the first curve's
// control point at 2950000 + 8284 = 2958284.
TEST(QelPdfLayout, LabelsSitOnTheSideNearestTheirPointAndMarksAreCircles) {
  auto doc = diagramPanel();
  TQelStepContainer& panel = panelOf(*doc);
  // First board at (5, 5) mm: the sides are split at X 5 / 295 mm and Y 5 mm.
  TQelLayerItem* drill = panel.FLayers.GetFirstItemWithLayerID(766);
  TQelShape* tool = drill->FShapes.GetItem(0);
  // One hole for each side in turn: left of X 5, right of X 295, below Y 5, and one inside the
  // boards, which is labelled above.
  for (const TQelPoint p : {mmPoint(2, 100), mmPoint(299, 100), mmPoint(100, 2), mmPoint(100, 100)})
    drill->GetOrCreateSet(QStringLiteral("TOOL"))->FFeatures.Add(std::make_unique<TQelFeHoleItem>(p, tool, true));
  // The first board's own bad mark, 2.5 mm right and 3 mm up from its origin.
  TQelLayerItem* legend = panel.FLayers.GetFirstItemWithLayerID(769);
  auto mark = std::make_unique<TQelFePadItem>(mmPoint(7.5, 8), legend->FShapes.GetItem(1));
  // The ID ties the mark to the first board, whose origin is (5, 5) mm; (7.5, 8) is therefore
  // reported as X2.5 Y3.0.
  mark->SetName(QStringLiteral("BOARD") + QString::number(panel.FInstances.GetItem(0)->ID()));
  legend->GetOrCreateSet(QStringLiteral("BAD"))->FFeatures.Add(std::move(mark));
  const QStringList l = lines(TQelPdf::PdfPanel(&panel)->data());

  const struct { const char* xy; const char* text; } kLabels[] = {
      {"-140000 1002000", "X2.0"},  {"-140000 974000", "Y100.0"},   // left: box W - (m + 2) * 2 mm
      {"3020000 1002000", "X299.0"}, {"3020000 974000", "Y100.0"},  // right: box E + 2 mm
      {"940000 -28000", "X100.0"},  {"940000 -56000", "Y2.0"},      // below: box S - 2.8 mm
      {"940000 2034000", "X100.0"}, {"940000 2006000", "Y100.0"},   // above: box N + 3.4 mm
      {"50000 2034000", "X10.0"},                                   // on the line Y = 5 mm: above
      {"2000 2000", "Y5.0"},        {"2000 30000", "X5.0"},         // the board's own origin
      {"369 43", "X2.5 Y3.0"},      {"369 33", "from board origin"},
  };
  for (const auto& c : kLabels)
    EXPECT_TRUE(textAt(l, QLatin1String(c.xy), QLatin1String(c.text))) << c.xy << " " << c.text;
  // The panel's bad mark (3 mm pad): four quarter curves with controls r * 0.5522847498 out.
  for (const char* quarter : {"1000 w 2950000 1965000 m 2958284 1965000 2965000 1958284 2965000 1950000 c S",
                              "1000 w 2965000 1950000 m 2965000 1941716 2958284 1935000 2950000 1935000 c S",
                              "1000 w 2950000 1935000 m 2941716 1935000 2935000 1941716 2935000 1950000 c S",
                              "1000 w 2935000 1950000 m 2935000 1958284 2941716 1965000 2950000 1965000 c S"})
    EXPECT_TRUE(l.contains(QLatin1String(quarter))) << quarter;
}

// With a description the title is at height 42 and the description at 26; alone, the title sits
// midway, at 34.
TEST(QelPdfLayout, FrameTitleTakesTwoLinesOnlyWithADescription) {
  const struct { const char* descr; const char* titleAt; const char* title; const char* descrAt; } kCases[] = {
      {"D", "570 42", "T", "570 26"},
      {"", "570 34", "T", nullptr},
  };
  for (const auto& c : kCases) {
    const QStringList l = lines(TQelPdf::PdfDrawing(QStringLiteral("0 0 m 10 10 l S"), QStringLiteral("S"),
                                                    QStringLiteral("T"), QLatin1String(c.descr), QString(), true)
                                    ->data());
    EXPECT_TRUE(textAt(l, QLatin1String(c.titleAt), QLatin1String(c.title))) << c.descr;
    // Null marks the case without a description, where there is no second line to look for.
    if (c.descrAt) {
      EXPECT_TRUE(textAt(l, QLatin1String(c.descrAt), QLatin1String(c.descr)));
    }
  }
}
