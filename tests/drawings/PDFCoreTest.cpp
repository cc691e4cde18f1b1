#include "drawings/PDFCore.h"

#include "PdfPeers.h"
#include "TestPaths.h"
#include "PeerRequired.h"

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace pdfpeers;

namespace {

class PdfDoc : public testing::Test {
protected:
  void SetUp() override {
    if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdftoppm", "qpdf");
    ASSERT_TRUE(dir.isValid());
  }
  QString write(TPdfDoc& doc, const QString& name) {
    const QString path = save(doc.ToStream(), dir.filePath(name));
    expectQpdfClean(path);
    return path;
  }
  // The page's content stream, uncompressed by qpdf.
  QString content(const QString& path) {
    const QString out = dir.filePath(QStringLiteral("qdf.pdf"));
    run(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"),
                                 path, out});
    QFile f(out);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(f.readAll());
  }
  QTemporaryDir dir;
};

TEST(TMarginsTest, DerivedEdges) {
  const TMargins m = TMargins::Create(210, 297, 20, 10, 10, 10);
  EXPECT_FLOAT_EQ(m.InnerWidth(), 180);
  EXPECT_FLOAT_EQ(m.InnerHeight(), 277);
  EXPECT_FLOAT_EQ(m.RightEdge(), 200);
  EXPECT_FLOAT_EQ(m.TopEdge(), 287);
  EXPECT_FLOAT_EQ(m.Center().X, 110);
  EXPECT_FLOAT_EQ(m.Center().Y, 148.5);
}

TEST(NotesTableCellsTest, SplitsAtBarsAndBlankRuns) {
  const struct {
    const char* row;
    QStringList cells;
  } cases[] = {
      {"Symbol|Diameter|Qty|Plated", {"Symbol", "Diameter", "Qty", "Plated"}},
      {"a b|c", {"a", "b", "c"}},
      {"a |  b", {"a", "b"}},
      {"a||b", {"a", "", "b"}},
      {"a|b|", {"a", "b", ""}},
      {"  lead\ttab  ", {"lead", "tab"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(NotesTableCells(QString::fromLatin1(c.row)), c.cells) << c.row;
}

// Widths in points of Times 10 (Liberation Serif shares its metrics).
TEST_F(PdfDoc, WrapTextFollowsWordsAndBreaks) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  const double one = doc.TextWidth(QStringLiteral("alpha beta"), false) * kPdfK;
  const struct {
    const char* text;
    double width;
    const char* lines;
  } cases[] = {
      {"alpha beta", one + 1, "alpha beta"},
      {"alpha beta", one - 1, "alpha\nbeta"},              // the last word wraps too
      {"alpha beta gamma", one + 1, "alpha beta\ngamma"},  // the blank after "beta" is not drawn
      {"alpha\n\nbeta", 1000, "alpha\n\nbeta"},            // empty source lines stay
      {"extraordinarily x", 5, "extraordinarily\nx"},      // a long word stands alone
      {"well-known fact", doc.TextWidth(QStringLiteral("well-known"), false) * kPdfK + 1,
       "well-known\nfact"},
      {"well-known x", doc.TextWidth(QStringLiteral("known x"), false) * kPdfK + 0.5,
       "well-\nknown x"},  // the hyphen is not repeated
  };
  for (const auto& c : cases)
    EXPECT_EQ(doc.WrapText(QString::fromLatin1(c.text), c.width), QString::fromLatin1(c.lines))
        << c.text;
}

TEST_F(PdfDoc, TextBoxKeepsLinesThatFitAndMarksTheCut) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  doc.SetFillColor(0x00FF00);
  // Two lines of 10 pt fit in 2 x 10 / k + margins; three do not.
  const float h = float(2 * 10 / kPdfK) + 2.5f;
  doc.TextBox(QStringLiteral("first\nsecond\nthird"), {20, 200}, 60, h, 1, true, false);
  EXPECT_EQ(doc.CanvasFillColor(), 0x00FF00u);
  EXPECT_FLOAT_EQ(doc.TextMargins().Height, h);
  // Blank text: only the border, the canvas fill untouched.
  doc.TextBox(QStringLiteral("   "), {20, 100}, 60, 10, 5, true, false);
  EXPECT_EQ(doc.CanvasFillColor(), 0x00FF00u);
  // A box too low for one line still shows it.
  doc.TextBox(QStringLiteral("lonely"), {20, 50}, 60, 1, 5, false, false);
  const QString path = write(doc, QStringLiteral("box.pdf"));
  const auto all = words(path);
  EXPECT_EQ(find(all, QStringLiteral("first")).size(), 1);
  EXPECT_EQ(find(all, QStringLiteral("second...")).size(), 1);
  EXPECT_TRUE(find(all, QStringLiteral("third")).isEmpty());
  EXPECT_EQ(find(all, QStringLiteral("lonely")).size(), 1);
}

// Each of the nine positions puts the word at its side of the box (y-up millimetres on the
// page, pdftotext reports points from the top).
TEST_F(PdfDoc, TextBoxPositions) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  const TPointF loc{50, 100};
  const float w = 80, h = 40;
  for (int pos = 1; pos <= 9; ++pos)
    doc.TextBox(QStringLiteral("P%1").arg(pos), loc, w, h, pos, pos == 1, false);
  const auto all = words(write(doc, QStringLiteral("pos.pdf")));
  const double left = loc.X * kPdfK, right = (loc.X + w) * kPdfK;
  const double top = (297 - loc.Y - h) * kPdfK, bottom = (297 - loc.Y) * kPdfK;
  for (int pos = 1; pos <= 9; ++pos) {
    const auto found = find(all, QStringLiteral("P%1").arg(pos));
    ASSERT_EQ(found.size(), 1) << pos;
    const Word& word = found.first();
    const double cx = (word.xMin + word.xMax) / 2, cy = (word.yMin + word.yMax) / 2;
    const int col = (pos - 1) % 3, row = (pos - 1) / 3;
    const double wantX = col == 0 ? left + kPdfK : col == 2 ? right - kPdfK : (left + right) / 2;
    if (col == 0) { EXPECT_NEAR(word.xMin, wantX, 1.0) << pos; }
    if (col == 2) { EXPECT_NEAR(word.xMax, wantX, 1.0) << pos; }
    if (col == 1) { EXPECT_NEAR(cx, wantX, 1.0) << pos; }
    const double wantY = row == 0 ? top + kPdfK + 5 : row == 2 ? bottom - kPdfK - 5 : (top + bottom) / 2;
    EXPECT_NEAR(cy, wantY, 4.0) << pos;
  }
}

TEST_F(PdfDoc, ArcsEndAtTheirEndPointInQuarterTurns) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  // End points 0.05 mm apart: a straight line.
  doc.Arc({10, 10}, {10.05f, 10}, {20, 10}, false);
  doc.Stroke();
  // A half turn, whose one-curve formula divides by zero.
  doc.Arc({110, 100}, {90, 100}, {100, 100}, false);
  EXPECT_FLOAT_EQ(doc.CurrentPoint().X, 90);
  doc.Stroke();
  // Three quarters clockwise.
  doc.Arc({100, 50}, {110, 40}, {100, 40}, true);
  doc.Stroke();
  EXPECT_FLOAT_EQ(doc.CurrentPoint().X, NoPoint.X);
  const QString c = content(write(doc, QStringLiteral("arc.pdf")));
  // Curves as 'c' operators: 2 for the half turn, 3 for the three quarters, none for the line.
  static const QRegularExpression curve(QStringLiteral("\\sc\\n"));
  EXPECT_EQ(c.count(curve), 5);
  // The half turn ends at 90 mm = 255.118 pt.
  EXPECT_TRUE(c.contains(QLatin1String("255.118"))) << c.toStdString();
}

TEST_F(PdfDoc, TransformsAreUndoneByTheirCounterparts) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  doc.Translate({100, 100});
  doc.Rotate(90);
  doc.Scale(2);
  EXPECT_FLOAT_EQ(doc.CurrentPoint().X, NoPoint.X);
  doc.TextOut(QStringLiteral("turned"), {0, 0}, false);
  doc.UnScale(2);
  doc.UnRotate(90);
  doc.UnTranslate({100, 100});
  doc.TextOut(QStringLiteral("upright"), {30, 250}, false);
  const auto all = words(write(doc, QStringLiteral("tf.pdf")));
  const auto upright = find(all, QStringLiteral("upright"));
  ASSERT_EQ(upright.size(), 1);
  EXPECT_NEAR(upright.first().xMin, 30 * kPdfK, 0.5);
  EXPECT_NEAR(upright.first().yMax, (297 - 250) * kPdfK, 3);
  // The turned word reads upward, so its box is taller than wide, and starts at (100, 100).
  const auto turned = find(all, QStringLiteral("turned"));
  ASSERT_EQ(turned.size(), 1);
  EXPECT_GT(turned.first().yMax - turned.first().yMin, turned.first().xMax - turned.first().xMin);
  EXPECT_NEAR(turned.first().yMax, (297 - 100) * kPdfK, 2);
}

TEST_F(PdfDoc, DimensionTextGoesOutsideWhenTooWide) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  // Inside: 100 mm leaves room.
  doc.DimH({20, 200}, 100, 10, QStringLiteral("inside"));
  // A 10 mm dimension with a wider text: beyond the end arrow, 3.5 mm on.
  const QString wide = QStringLiteral("wider-than-ten-millimetres");
  doc.DimH({20, 100}, 10, 10, wide);
  doc.DimH({120, 100}, -10, 10, wide);
  const float tw = doc.TextWidth(wide, false) + 2;
  const auto all = words(write(doc, QStringLiteral("dim.pdf")));
  const auto inside = find(all, QStringLiteral("inside"));
  ASSERT_EQ(inside.size(), 1);
  EXPECT_NEAR((inside.first().xMin + inside.first().xMax) / 2, 70 * kPdfK, 1.5);
  const auto out = find(all, wide);
  ASSERT_EQ(out.size(), 2);
  // TextBox centres the text in its box of width tw, whose left edge lies at 33.5 mm.
  EXPECT_NEAR((out[0].xMin + out[0].xMax) / 2, (33.5 + tw / 2) * kPdfK, 1.5);
  EXPECT_NEAR((out[1].xMin + out[1].xMax) / 2, (120 - 10 - 3.5 - tw / 2) * kPdfK, 1.5);
}

// The vertical dimension reads upward: its text inside and centred when there is room, and
// 3.5 mm beyond the arrow at either end when not.
TEST_F(PdfDoc, VerticalDimensionTextGoesOutsideWhenTooTall) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  const QString wide = QStringLiteral("wider-than-ten-millimetres");
  const float tw = doc.TextWidth(wide, false) + 2;
  doc.DimV({40, 100}, 100, 10, QStringLiteral("inside"));
  doc.DimV({100, 100}, 10, 10, wide);
  doc.DimV({160, 150}, -10, 10, wide);
  const auto all = words(write(doc, QStringLiteral("dimv.pdf")));
  const auto yCentre = [](const Word& w) { return 297 - (w.yMin + w.yMax) / 2 / kPdfK; };
  const auto inside = find(all, QStringLiteral("inside"));
  ASSERT_EQ(inside.size(), 1);
  EXPECT_NEAR(yCentre(inside.first()), 150, 0.6);
  EXPECT_GT(inside.first().yMax - inside.first().yMin, inside.first().xMax - inside.first().xMin);
  const auto out = find(all, wide);
  ASSERT_EQ(out.size(), 2);
  const Word& up = out[0].xMin < out[1].xMin ? out[0] : out[1];
  const Word& down = out[0].xMin < out[1].xMin ? out[1] : out[0];
  // Centred in its box of length tw, which starts 3.5 mm beyond the end point.
  EXPECT_NEAR(yCentre(up), 100 + 10 + 3.5 + tw / 2, 0.6);
  EXPECT_NEAR(yCentre(down), 150 - 10 - 3.5 - tw / 2, 0.6);
  // Along the dimension line, reading upward.
  EXPECT_GT(up.xMin, 105 * kPdfK);
  EXPECT_LT(up.xMax, 113 * kPdfK);
  EXPECT_GT(up.yMax - up.yMin, up.xMax - up.xMin);
}

// Between the two: the text fits the dimension but leaves less than 6 mm, so it stays centred
// and the arrows stand outside the extension lines, pointing in.
TEST_F(PdfDoc, TightDimensionCentresItsTextBetweenOutsideArrows) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  const QString txt = QStringLiteral("tight");
  const float l = doc.TextWidth(txt, false) + 2 + 3;  // tw + 3
  doc.DimH({50, 200}, l, 10, txt);
  doc.DimH({50, 100}, 60, 10, QStringLiteral("roomy"));  // inside, for the arrows' other side
  const QString path = write(doc, QStringLiteral("tight.pdf"));
  const auto text = find(words(path), txt);
  ASSERT_EQ(text.size(), 1);
  EXPECT_NEAR((text.first().xMin + text.first().xMax) / 2, (50 + l / 2) * kPdfK, 1.0);
  const QString stem = dir.filePath(QStringLiteral("tight"));
  run(QStringLiteral("pdftoppm"),
      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("254"),
       QStringLiteral("-singlefile"), path, stem});
  const QImage img(stem + QStringLiteral(".png"));
  ASSERT_FALSE(img.isNull());
  // The arrow head is 2 mm long: dark 1 mm from its tip on its own side only.
  const auto darkAt = [&](double x, double y) {
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy)
      darkest = std::min(darkest, qGray(img.pixel(int(x * 10), int((297 - y) * 10) + dy)));
    return darkest < 128;
  };
  EXPECT_TRUE(darkAt(49, 210));
  EXPECT_FALSE(darkAt(51, 210));
  EXPECT_TRUE(darkAt(50 + l + 1, 210));
  EXPECT_FALSE(darkAt(50 + l - 1, 210));
  EXPECT_TRUE(darkAt(51, 110));  // inside: the heads point out from the middle
  EXPECT_FALSE(darkAt(49, 110));
}

// A turn of no size is not concatenated at all: the pen stays where the path left it.
TEST(PdfDocTransforms, NoTurnLeavesThePen) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  for (float r : {0.0f, 0.0001f, -0.0001f}) {
    doc.Line({10, 10}, {20, 10});
    doc.Rotate(r);
    EXPECT_FLOAT_EQ(doc.CurrentPoint().X, 20) << r;
    doc.UnRotate(r);
    EXPECT_FLOAT_EQ(doc.CurrentPoint().X, 20) << r;
    doc.Stroke();
  }
  doc.Line({10, 10}, {20, 10});
  doc.Rotate(0.001f);
  EXPECT_FLOAT_EQ(doc.CurrentPoint().X, NoPoint.X);
  doc.UnRotate(0.001f);
}

TEST_F(PdfDoc, CalloutBoxSidesAtTheBoundaries) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  // r = 135 + 180: the tail points at 135 degrees, the box above it; r = 45: tail at 225, left.
  doc.Callout({100, 200}, 315, QStringLiteral("above"));
  doc.Callout({100, 100}, 45, QStringLiteral("left"));
  // r = 135: tail at 315 degrees, the box below it; r = 180: tail at 0 degrees, the box right.
  doc.Callout({60, 150}, 135, QStringLiteral("below"));
  doc.Callout({150, 150}, 180, QStringLiteral("right"));
  const auto all = words(write(doc, QStringLiteral("callout.pdf")));
  const double tailX = 100 - 3.5 * std::sqrt(0.5);
  const auto below = find(all, QStringLiteral("below"));
  ASSERT_EQ(below.size(), 1);
  EXPECT_NEAR((below.first().xMin + below.first().xMax) / 2, (60 + 3.5 * std::sqrt(0.5)) * kPdfK, 1.5);
  EXPECT_GT(below.first().yMin, (297 - 150 + 3.5 * std::sqrt(0.5)) * kPdfK - 0.5);
  const auto right = find(all, QStringLiteral("right"));
  ASSERT_EQ(right.size(), 1);
  EXPECT_GT(right.first().xMin, 153.5 * kPdfK);
  EXPECT_NEAR((right.first().yMin + right.first().yMax) / 2, (297 - 150) * kPdfK, 2.5);
  const auto above = find(all, QStringLiteral("above"));
  ASSERT_EQ(above.size(), 1);
  EXPECT_NEAR((above.first().xMin + above.first().xMax) / 2, tailX * kPdfK, 1.5);
  EXPECT_LT(above.first().yMax, (297 - 200 - 3.5 * std::sqrt(0.5)) * kPdfK + 0.5);
  const auto left = find(all, QStringLiteral("left"));
  ASSERT_EQ(left.size(), 1);
  EXPECT_LT(left.first().xMax, tailX * kPdfK);
}

TEST_F(PdfDoc, NotesTableAndBlockFromTheTopLeftCorner) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  doc.NotesTable({QStringLiteral("Symbol|Diameter|Qty|Plated"), QStringLiteral("A|0.30|120|Yes")});
  EXPECT_FLOAT_EQ(doc.TextMargins().Left, 1);  // restored
  const auto all = words(write(doc, QStringLiteral("table.pdf")));
  const auto head = find(all, QStringLiteral("Symbol"));
  const auto cell = find(all, QStringLiteral("0.30"));
  ASSERT_EQ(head.size(), 1);
  ASSERT_EQ(cell.size(), 1);
  EXPECT_GT(head.first().xMin, 20 * kPdfK);
  EXPECT_LT(head.first().yMin, cell.first().yMin);
  EXPECT_GT(cell.first().xMin, head.first().xMax);

  // The notes block is framed in the top left corner of the drawing area.
  TPdfDoc notes;
  notes.AddPage(TPdfPageSize::A4, false);
  notes.NotesBlock({QStringLiteral("First"), QStringLiteral("Second")});
  const auto block = words(write(notes, QStringLiteral("notes.pdf")));
  const auto first = find(block, QStringLiteral("First"));
  ASSERT_EQ(first.size(), 1);
  const TMargins& page = notes.Page();
  EXPECT_NEAR(first.first().xMin, (page.Left + notes.TextMargins().Left) * kPdfK, 1.5);
  EXPECT_NEAR(first.first().yMin, (297 - page.TopEdge() + notes.TextMargins().Top) * kPdfK, 2);
}

// XCross draws the diagonals of a square whose half side is r·√r.
TEST_F(PdfDoc, XCrossArmsReachRTimesRootR) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  doc.XCross({100, 150}, 4, QString());
  doc.Stroke();
  const QString path = write(doc, QStringLiteral("xcross.pdf"));
  const QString stem = dir.filePath(QStringLiteral("xcross"));
  run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("254"),
                                   QStringLiteral("-singlefile"), path, stem});
  const QImage img(stem + QStringLiteral(".png"));
  ASSERT_FALSE(img.isNull());
  // 10 pixels a millimetre; darkest pixel of a small neighbourhood at (x, y) mm.
  const auto darkAt = [&](double x, double y) {
    int darkest = 255;
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -3; dy <= 3; ++dy)
        darkest = std::min(darkest, qGray(img.pixel(int(x * 10) + dx, int((297 - y) * 10) + dy)));
    return darkest < 128;
  };
  EXPECT_TRUE(darkAt(94, 144));   // 6 mm along both axes: within the arm of 8 mm
  EXPECT_TRUE(darkAt(107, 157));
  EXPECT_FALSE(darkAt(91, 141));  // past its end
}

TEST_F(PdfDoc, GlyphsOutsideTheFacesComeFromTheFallbackAndAllFontsAreEmbedded) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  doc.TextOut(QStringLiteral("Times µm ø ± ○ ⌀"), {20, 250}, false);
  doc.SetFontName(QStringLiteral("Helvitica"));
  doc.TextOut(QStringLiteral("Sans"), {20, 240}, true);
  doc.SetFontName(QStringLiteral("Courier New"));
  doc.TextOut(QStringLiteral("Mono"), {20, 230}, false);
  const QString path = write(doc, QStringLiteral("fonts.pdf"));
  EXPECT_TRUE(run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                  .contains(QStringLiteral("µm ø ± ○ ⌀")));
  const QString fonts = run(QStringLiteral("pdffonts"), {path});
  for (const char* face : {"LiberationSerif", "LiberationSans-Bold", "LiberationMono", "DejaVuSans"})
    EXPECT_TRUE(fonts.contains(QLatin1String(face))) << face << fonts.toStdString();
  // Every font line says "emb yes".
  const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
  for (const QString& line : lines) EXPECT_TRUE(line.contains(QLatin1String(" yes "))) << line.toStdString();
}

TEST_F(PdfDoc, SheetSizesInPoints) {
  const struct {
    TPdfPageSize size;
    bool landscape;
    const char* pdfinfo;
  } cases[] = {{TPdfPageSize::A4, false, "595 x 842"},   {TPdfPageSize::A3, true, "1190 x 842"},
               {TPdfPageSize::A1, true, "2382 x 1683"},  {TPdfPageSize::A5, false, "419 x 595"},
               {TPdfPageSize::Letter, false, "612 x 792"}, {TPdfPageSize::Legal, true, "1008 x 612"},
               {TPdfPageSize::A0, false, "2382 x 3369"}, {TPdfPageSize::A2, false, "1190 x 1683"}};
  for (const auto& c : cases) {
    TPdfDoc doc;
    doc.AddPage(c.size, c.landscape);
    EXPECT_FLOAT_EQ(doc.Page().Left, c.landscape ? 10 : 20);
    const QString info = run(QStringLiteral("pdfinfo"), {write(doc, QStringLiteral("s.pdf"))});
    EXPECT_TRUE(infoValue(info, QStringLiteral("Page size")).startsWith(QLatin1String(c.pdfinfo)))
        << c.pdfinfo << " " << infoValue(info, QStringLiteral("Page size")).toStdString();
  }
}

}  // namespace

namespace {

// Clear parts of a dark figure: white paints over the layer colour, and on a white fill the
// layer colour paints; the fields keep their values for the way back.
TEST(PdfDocColours, InvertAndBack) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  const TPdfColor saved = PdfDrawColor;
  PdfDrawColor = 0x0000FF;
  doc.SetFillColor(0x00FF00);
  doc.SetStrokeColor(0x123456);
  doc.InvertColor();
  EXPECT_EQ(doc.CanvasFillColor(), kPdfWhite);
  EXPECT_EQ(doc.CanvasStrokeColor(), kPdfWhite);
  doc.UnInvertColor();
  EXPECT_EQ(doc.CanvasFillColor(), 0x00FF00u);
  EXPECT_EQ(doc.CanvasStrokeColor(), 0x123456u);
  doc.SetFillColor(kPdfWhite);
  doc.InvertColor();
  EXPECT_EQ(doc.CanvasFillColor(), 0x0000FFu);
  EXPECT_EQ(doc.FillColor(), kPdfWhite);
  PdfDrawColor = saved;
}

}  // namespace
