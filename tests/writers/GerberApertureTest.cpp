/*
 * Checks the Gerber aperture definitions that GerberApertureTable writes for board shapes, first
 * as text and then as rendered pixels. The text tests hand a shape to a new table, take the
 * finished lines from its EncodedLines and compare them whole, or read the numbers back and
 * measure the geometry. Others cover the shapes and D-codes that are refused, and how a shape list
 * gets its codes. The last test flashes one aperture per grid cell, has gerbv draw the sheet and
 * probes the image for copper and gaps. Shapes come from factories, so a row builds its own when
 * it runs.
 */
#include "board/QelFeTab.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "writers/EncodedLines.h"
#include "writers/QelOutParserApertures.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// Shape sizes are whole nanometres in an int32_t, which ends near 2147 mm; the sizes here stay far
// below that. A literal such as 200000 is therefore 0.2 mm.
constexpr int32_t kMm = 1000000;  // nanometres

// The lines written, each of which must end in CR LF.
QStringList linesOf(EncodedLines& out) {
  // Text that ends in CR LF leaves one empty string after the split, and that is what takeLast()
  // removes. A missing final line end leaves real text there and fails the check. A bare LF is not
  // split, so it stays inside a line and upsets the comparison in the caller.
  QStringList lines = QString::fromLatin1(out.Take()).split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines.takeLast(), QString()) << "the last line is not ended";
  return lines;
}

// Returns the lines of one definition from a table of its own, so nothing written earlier can
// influence the result. The last constructor argument is false here: the table is not for a plated
// drill layer, and unplated tools come out round.
QStringList definitionOf(const TQelShape& shape, int32_t dcode) {
  EncodedLines out(false);
  GerberApertureTable table(out, QStringLiteral("Gerber"), false);
  table.WriteDefinition(shape, dcode);
  return linesOf(out);
}

// Returns the message of the export exception, or a marker text when the shape is accepted, so
// that a missing refusal shows up as an ordinary string mismatch. Another type of exception is not
// caught and fails the test by itself.
QString refusalOf(const TQelShape& shape) {
  EncodedLines out(false);
  GerberApertureTable table(out, QStringLiteral("Gerber"), false);
  try {
    table.WriteDefinition(shape, 10);
  } catch (const EQelExportException& e) {
    return e.Message();
  }
  return QStringLiteral("<no refusal>");
}

using ShapeMaker = std::function<std::unique_ptr<TQelShape>()>;

// Packs constructor arguments into a factory. They are captured by value, so the factory can
// outlive the expression that made it, can be called repeatedly and yields a new shape on every
// call. A table of unique_ptrs could not be filled the same way, because a vector copies its
// elements out of an initializer list.
template <class T, class... A>
ShapeMaker make(A... args) {
  return [=] { return std::make_unique<T>(args...); };
}

// The four flags name the corners that are cut, counter-clockwise from the south-west. With true,
// false, false, true on a 2 x 1 mm shape and a cut of 0.2 mm, the two left corners go: the outline
// runs from (-1.0, -0.3) to (-0.8, -0.5) and has six vertices.
std::unique_ptr<TQelShRounded> rounded(int32_t w,
                                       int32_t h,
                                       int32_t cut,
                                       TQelShapeEnum style,
                                       float rot,
                                       bool sw,
                                       bool se,
                                       bool ne,
                                       bool nw) {
  return std::make_unique<TQelShRounded>(w, h, cut, style, rot, sw, se, ne, nw);
}

// Puts a 1 mm disc in the middle of a 4 x 2 mm oval. The last argument of AddShape is the
// exposure, so holeClears is negated for the disc. The oval has to come first: a clearing
// primitive takes away what was drawn before it, not what follows.
std::unique_ptr<TQelShUserShape> obroundWithHole(bool holeClears) {
  auto user = std::make_unique<TQelShUserShape>();
  user->AddShape(std::make_unique<TQelShRect>(4 * kMm, 2 * kMm, ShOval, 0.0f), 0, 0, true);
  user->AddShape(std::make_unique<TQelShBasic>(1 * kMm, ShRound, 0.0f), 0, 0, !holeClears);
  return user;
}

// A 4 mm square with 4 * perSide vertices on its outline.
std::unique_ptr<TQelShPolygonShape> manyVertexPolygon(int perSide) {
  // The start point is the south-west corner and the sides follow counter-clockwise: bottom,
  // right, top, left. The left side comes back to the start, so the outline has 4 * perSide
  // segments and no separate closing one.
  auto poly = std::make_unique<TQelShPolygonShape>(TQelPoint(-2 * kMm, -2 * kMm));
  for (int side = 0; side < 4; ++side) {
    for (int k = 1; k <= perSide; ++k) {
      // The step is an integer division. For 25 steps it is exactly 160000 nm; for 12 it is 333333
      // nm, and a side ends 4 nm before its corner, which vanishes in the four decimals written.
      const int32_t t = -2 * kMm + k * (4 * kMm / perSide);
      const TQelPoint corners[] = {{t, -2 * kMm}, {2 * kMm, t}, {-t, 2 * kMm}, {-2 * kMm, -t}};
      poly->AddSegmentToOuter(corners[side]);
    }
  }
  return poly;
}

// The circle's argument is its radius: the tests expect a cleared area of pi square millimetres
// and copper again at 1.2 mm from the centre.
std::unique_ptr<TQelShape> polygonWithCutOut() {
  auto poly = TQelShPolygonShape::CreateOuterRectangle(4 * kMm, 4 * kMm);
  poly->Polygon().CutOuts().Add(TQelPolygon::CreateCircle(1 * kMm));
  return poly;
}

}  // namespace

// clang-format off
const struct { const char* name; ShapeMaker shape; QStringList expected; } kDefinitions[] = {
    {"RoundBasic",        make<TQelShBasic>(1 * kMm, ShRound, 0.0f), {"%ADD10C,1.0*%"}},
    {"LengthsKeepFourDecimals", make<TQelShBasic>(123456, ShRound, 0.0f), {"%ADD10C,0.1235*%"}},
    // Our unturned hexagon stands on a corner; the format's has one on +X: it is turned back 30°.
    {"HexagonUnturned",   make<TQelShBasic>(1500000, ShHexagon, 0.0f), {"%ADD10P,1.5X6X-30.0*%"}},
    {"HexagonAsRead",     make<TQelShBasic>(1500000, ShHexagon, 30.0f), {"%ADD10P,1.5X6*%"}},
    {"OctagonTurned",     make<TQelShBasic>(2 * kMm, ShOctagon, 22.5f), {"%ADD10P,2.0X8X22.5*%"}},
    {"SquareAtZero",      make<TQelShBasic>(1 * kMm, ShSquare, 0.0f), {"%ADD10R,1.0X1.0*%"}},
    {"SquareAtNinety",    make<TQelShBasic>(1 * kMm, ShSquare, 90.0f), {"%ADD10R,1.0X1.0*%"}},
    {"SquareAtThirty",    make<TQelShBasic>(1 * kMm, ShSquare, 30.0f), {"%ADD10P,1.4142X4X75.0*%"}},
    {"Brush",             make<TQelShBrush>(200000, ShRound, 0.0f), {"%ADD10C,0.2*%"}},
    {"RoundDonut",        make<TQelShDonut>(1 * kMm, 500000, ShRound, 0.0f), {"%ADD10C,1.0X0.5*%"}},
    {"SquareDonut",       make<TQelShDonut>(1 * kMm, 500000, ShSquare, 90.0f), {"%ADD10R,1.0X1.0X0.5X0.5*%"}},
    {"HexagonDonut",      make<TQelShDonut>(1 * kMm, 500000, ShHexagon, 0.0f),
        {"%AMDONUT10*", "5,1,6,0.0,0.0,1.0,-30.0*", "5,0,6,0.0,0.0,0.5,-30.0*%", "%ADD10DONUT10*%"}},
    // The polygon primitive takes the circumscribed diameter: the square's diagonal, not its side.
    {"TurnedSquareDonut", make<TQelShDonut>(1 * kMm, 500000, ShSquare, 30.0f),
        {"%AMDONUT10*", "5,1,4,0.0,0.0,1.4142,75.0*", "5,0,4,0.0,0.0,0.7071,75.0*%", "%ADD10DONUT10*%"}},
    {"RoundThermal",      make<TQelShThermal>(1 * kMm, 600000, 200000, 4, ShRound, 0.0f),
        {"%AMTHERMAL10*", "7,0.0,0.0,1.0,0.6,0.2,0.0*%", "%ADD10THERMAL10*%"}},
    {"TwoSpokeThermal",   make<TQelShThermal>(1 * kMm, 600000, 200000, 2, ShRound, 0.0f),
        {"%AMTHERMAL10*", "1,1,1.0,0.0,0.0,0*", "1,0,0.6,0.0,0.0,0*", "21,0,1.0,0.2,0.0,0.0,0.0*%",
         "%ADD10THERMAL10*%"}},
    {"OctagonThermal",    make<TQelShThermal>(1 * kMm, 600000, 200000, 4, ShOctagon, 0.0f),
        {"%AMTHERMAL10*", "5,1,8,0.0,0.0,1.0,0.0*", "5,0,8,0.0,0.0,0.6,0.0*", "21,0,1.0,0.2,0.0,0.0,22.5*",
         "21,0,1.0,0.2,0.0,0.0,112.5*%", "%ADD10THERMAL10*%"}},
    {"Rectangle",         make<TQelShRect>(2 * kMm, 1 * kMm, ShRect, 180.0f), {"%ADD10R,2.0X1.0*%"}},
    {"Oval",              make<TQelShRect>(2 * kMm, 1 * kMm, ShOval, 0.0f), {"%ADD10O,2.0X1.0*%"}},
    {"OvalStanding",      make<TQelShRect>(2 * kMm, 1 * kMm, ShOval, -90.0f), {"%ADD10O,1.0X2.0*%"}},
    {"Diamond",           make<TQelShRect>(2 * kMm, 1 * kMm, ShDiamond, 0.0f),
        {"%AMDIAMOND10*", "4,1,4,0.0,0.5,1.0,0.0,0.0,-0.5,-1.0,0.0,0.0,0.5,0*%", "%ADD10DIAMOND10*%"}},
    {"Triangle",          make<TQelShRect>(2 * kMm, 1 * kMm, ShTriangle, 0.0f),
        {"%AMTRI10*", "4,1,3,0.0,0.5,1.0,-0.5,-1.0,-0.5,0.0,0.5,0*%", "%ADD10TRI10*%"}},
    {"RectangleAtNinety", make<TQelShRect>(2 * kMm, 1 * kMm, ShRect, 90.0f),
        {"%AMRECT10*", "20,1,1.0,0.0,-1.0,0.0,1.0,0*%", "%ADD10RECT10*%"}},
    {"RoundedWithoutCut", [] { return rounded(2 * kMm, 1 * kMm, 0, ShRound, 0, true, true, true, true); },
        {"%ADD10R,2.0X1.0*%"}},
    // Without a cut it is still a turned rectangle, not an upright one.
    {"TurnedRoundedWithoutCut", [] { return rounded(2 * kMm, 1 * kMm, 0, ShRound, 90, true, true, true, true); },
        {"%AMRECT10*", "20,1,1.0,0.0,-1.0,0.0,1.0,0*%", "%ADD10RECT10*%"}},
    {"Moire",             make<TQelShMoire>(5 * kMm, 500000, 500000, 2, 200000, 6 * kMm, 0.0f),
        {"%AMMOIRE10*", "1,1,5.0,0.0,0.0,0*", "1,0,4.0,0.0,0.0,0*", "1,1,3.0,0.0,0.0,0*", "1,0,2.0,0.0,0.0,0*",
         "21,1,0.2,6.0,0.0,0.0,0*", "21,1,6.0,0.2,0.0,0.0,0*%", "%ADD10MOIRE10*%"}},
    // No ring count: rings until the diameter is spent.
    {"MoireWithoutRingCount", make<TQelShMoire>(5 * kMm, 500000, 500000, 0, 200000, 6 * kMm, 0.0f),
        {"%AMMOIRE10*", "1,1,5.0,0.0,0.0,0*", "1,0,4.0,0.0,0.0,0*", "1,1,3.0,0.0,0.0,0*", "1,0,2.0,0.0,0.0,0*",
         "1,1,1.0,0.0,0.0,0*", "21,1,0.2,6.0,0.0,0.0,0*", "21,1,6.0,0.2,0.0,0.0,0*%", "%ADD10MOIRE10*%"}},
    // A width that leaves less than a whole step in the middle ends on the last whole ring.
    {"MoireStopsBeforeAPartRing", make<TQelShMoire>(5500000, 500000, 500000, 0, 200000, 6 * kMm, 0.0f),
        {"%AMMOIRE10*", "1,1,5.5,0.0,0.0,0*", "1,0,4.5,0.0,0.0,0*", "1,1,3.5,0.0,0.0,0*", "1,0,2.5,0.0,0.0,0*",
         "1,1,1.5,0.0,0.0,0*", "21,1,0.2,6.0,0.0,0.0,0*", "21,1,6.0,0.2,0.0,0.0,0*%", "%ADD10MOIRE10*%"}},
    {"DrillTool",         make<TQelShDrillTool>(800000, true), {"%ADD10C,0.8*%"}},
    // Off a plated drill layer nothing needs telling apart: every tool is round.
    {"UnplatedTool",      make<TQelShDrillTool>(800000, false), {"%ADD10C,0.8*%"}},
    {"ChamferTwoCorners", [] { return rounded(2 * kMm, 1 * kMm, 200000, ShChamfer, 0, true, false, false, true); },
        {"%AMRND10*", "4,1,6,-1.0,-0.3,-0.8,-0.5,1.0,-0.5,", "1.0,0.5,-0.8,0.5,-1.0,0.3,-1.0,-0.3,0*%",
         "%ADD10RND10*%"}},
    {"ObroundWithHole",   [] { return obroundWithHole(true); }, {"%ADD10O,4.0X2.0X1.0*%"}},
    // An exposed disc on the oval is no hole.
    {"ObroundWithExposedDisc", [] { return obroundWithHole(false); },
        {"%AMUSER10*", "1,1,2.0,-1.0,0.0,0*", "1,1,2.0,1.0,0.0,0*", "20,1,2.0,-1.0,0.0,1.0,0.0,0*",
         "1,1,1.0,0.0,0.0,0*%", "%ADD10USER10*%"}},
};
// clang-format on

TEST(GerberApertureTable, WritesEachFormExactly) {
  // Some expected numbers are derived. The polygon form counts its turn from a corner on +X, and
  // an unturned square has its corner at 45°, so a 1 mm square at 30° is written with diagonal
  // 1.4142 and turn 75. Moire circles alternate between dark and clear, and the diameter drops by
  // twice the ring width or gap: 5.0, 4.0, 3.0, 2.0 for 0.5 mm each.
  for (const auto& c : kDefinitions) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<TQelShape> shape = c.shape();
    // The whole list is compared, so the order of primitives, the wrapping of lines and the place
    // of the closing percent sign count as well as the numbers.
    EXPECT_EQ(definitionOf(*shape, 10), c.expected);
  }
}

// On a plated drill layer the unplated tools ("NP") are squares of the tool's width; the plated
// ones stay round.
TEST(GerberApertureTable, UnplatedToolsOfAPlatedDrillLayerAreSquare) {
  EncodedLines out(false);
  GerberApertureTable table(out, QStringLiteral("Gerber"), true);
  // Both tools are 0.8 mm wide and go through one table, so the difference between R and C comes
  // from the plating flag alone.
  table.WriteDefinition(TQelShDrillTool(800000, false), 10);
  table.WriteDefinition(TQelShDrillTool(800000, true), 11);
  EXPECT_EQ(linesOf(out), (QStringList{"%ADD10R,0.8X0.8*%", "%ADD11C,0.8*%"}));
}

// The returned form has to agree with what was written. An oval with a clearing disc has a form of
// its own, while the same oval with an exposed disc falls back to a macro.
TEST(GerberApertureTable, TellsTheWriterWhichFormItChose) {
  EncodedLines out(false);
  GerberApertureTable table(out, QStringLiteral("Gerber"), false);
  EXPECT_EQ(table.WriteDefinition(TQelShBasic(1 * kMm, ShRound, 0), 10),
            GerberApertureForm::Standard);
  EXPECT_EQ(table.WriteDefinition(TQelShMoire(5 * kMm, 1, 1, 1, 1, 1, 0), 11),
            GerberApertureForm::Macro);
  EXPECT_EQ(table.WriteDefinition(*obroundWithHole(true), 12), GerberApertureForm::ObroundWithHole);
  EXPECT_EQ(table.WriteDefinition(*obroundWithHole(false), 13), GerberApertureForm::Macro);
}

// The glyphs play no part in the definition: it is one circle as wide as the stroke of the font.
TEST(GerberApertureTable, FontIsARoundApertureOfItsStroke) {
  const TQelShFont font(2 * TQelShFont::MinCellHeight, FSNormalBold);
  const QStringList out = definitionOf(font, 10);
  ASSERT_EQ(out.size(), 1);
  ASSERT_TRUE(out[0].startsWith("%ADD10C,") && out[0].endsWith("*%")) << out[0].toStdString();
  // The prefix "%ADD10C," has 8 characters and the ending "*%" has 2, so the number is what
  // remains after taking 10 off the length. The check before this line makes sure that both are
  // there.
  const double widthMm = out[0].mid(8, out[0].size() - 10).toDouble();
  // The tolerance is half a unit of the fourth decimal, the most that rounding can shift the
  // width.
  EXPECT_NEAR(widthMm, font.StrokeWidth() / 1e6, 0.00005);
}

// Macros are not shared between equal shapes. The D-code is part of the macro name, which keeps
// names apart as long as the codes differ.
TEST(GerberApertureTable, EqualShapesGetAMacroEach) {
  const TQelShThermal thermal(1 * kMm, 600000, 200000, 4, ShRound, 0);
  EncodedLines out(false);
  GerberApertureTable table(out, QStringLiteral("Gerber"), false);
  table.WriteDefinition(thermal, 12);
  table.WriteDefinition(TQelShThermal(thermal), 13);
  EXPECT_EQ(linesOf(out),
            QStringList({"%AMTHERMAL12*", "7,0.0,0.0,1.0,0.6,0.2,0.0*%", "%ADD12THERMAL12*%",
                         "%AMTHERMAL13*", "7,0.0,0.0,1.0,0.6,0.2,0.0*%", "%ADD13THERMAL13*%"}));
}

// The outline's coordinate pairs, from its first line to the one ending "0*%".
static std::vector<double> outlineNumbers(const QStringList& out, QString& header) {
  // Leaves out the macro's opening line and the %ADD line, then joins the rest without a
  // separator: a wrapped line ends in the comma that divides its last field from the next one.
  QString all = out.mid(1, out.size() - 2).join(QString());
  EXPECT_TRUE(all.endsWith(",0*%")) << all.toStdString();
  // Removes the closing ",0*%", which holds the outline's rotation, so that the last field left is
  // a Y coordinate.
  all.chop(4);
  QStringList fields = all.split(',');
  // The first three fields are the primitive code, the exposure and the number of steps; the
  // coordinates start at index 3.
  header = fields.mid(0, 3).join(',');
  std::vector<double> numbers;
  for (const QString& f : fields.mid(3)) numbers.push_back(f.toDouble());
  return numbers;
}

TEST(GerberApertureTable, RoundedCornersAreFlattenedIntoOneClosedOutline) {
  const auto shape = rounded(2 * kMm, 1 * kMm, 300000, ShRound, 0, true, true, true, true);
  const QStringList out = definitionOf(*shape, 10);
  QString header;
  const std::vector<double> n = outlineNumbers(out, header);
  // A quarter arc of radius 0.3 mm is 0.47 mm long and becomes nine chords with ten points. Four
  // arcs make 36 chords, and the four straight sides between them bring the count to 40 steps.
  EXPECT_EQ(header, "4,1,40");
  ASSERT_EQ(n.size(), 82u);  // 41 points: ten per corner arc and the closing one
  // The closing point must repeat the first one as written, after rounding, hence the exact
  // comparison.
  EXPECT_EQ(n[0], n[80]);
  EXPECT_EQ(n[1], n[81]);
  // Every point lies on the outline: on a corner arc or within the straight sides.
  for (size_t i = 0; i < n.size(); i += 2) {
    // The arc centres lie one radius inside the sides: 1.0 - 0.3 = 0.7 in X and 0.5 - 0.3 = 0.2 in
    // Y. The signs of the point choose the corner it belongs to. The ends of the straight sides
    // are arc ends too, so one distance test serves for the whole outline.
    const double cx = std::copysign(0.7, n[i]), cy = std::copysign(0.2, n[i + 1]);
    EXPECT_NEAR(std::hypot(n[i] - cx, n[i + 1] - cy), 0.3, 0.0002) << i / 2;
  }
  // Looks at the wrapped lines between the opening one and the outline's last line; the bound i +
  // 2 leaves out that last line and the %ADD line.
  for (qsizetype i = 1; i + 2 < out.size(); ++i) EXPECT_LE(out[i].size(), 60 + 20) << i;
}

// Twelve steps per side give 48 segments, few enough for a single outline primitive. With the
// closing point that makes 49 points, or 98 numbers.
TEST(GerberApertureTable, LongOutlinesWrapAboutSeventyCharacters) {
  const QStringList out = definitionOf(*manyVertexPolygon(12), 10);
  // Five lines guarantee at least two wrapped lines for the loop below, which would otherwise pass
  // without testing anything.
  ASSERT_GE(out.size(), 5);
  EXPECT_EQ(out.first(), "%AMPOLY10*");
  EXPECT_EQ(out.last(), "%ADD10POLY10*%");
  QString header;
  EXPECT_EQ(outlineNumbers(out, header).size(), 98u);
  EXPECT_EQ(header, "4,1,48");
  // A line breaks once it has passed 70 characters, so the lines have a lower bound as well as an
  // upper one. The outline's last line holds whatever is left and may be shorter, so the loop
  // stops before it.
  for (qsizetype i = 1; i + 2 < out.size(); ++i) {
    EXPECT_GT(out[i].size(), 70) << i;
    EXPECT_LE(out[i].size(), 70 + 20) << i;
  }
}

// The outlines of a macro, each as its exposure and points.
static std::vector<std::pair<bool, std::vector<QPointF>>> outlinesOf(const QStringList& macro) {
  std::vector<std::pair<bool, std::vector<QPointF>>> outlines;
  // An asterisk ends a primitive, whatever line it falls on, so the lines are joined before
  // splitting. The macro's closing percent sign remains as a piece of one field.
  const QStringList primitives =
      macro.mid(1, macro.size() - 2).join(QString()).split('*', Qt::SkipEmptyParts);
  for (const QString& primitive : primitives) {
    const QStringList f = primitive.split(',');
    // Skips that lone percent sign, which has too few fields, and primitives other than outlines.
    if (f.size() < 3 || f[0] != "4") continue;
    std::vector<QPointF> points;
    // Coordinates come in pairs from index 3. The condition i + 1 < size leaves the rotation at
    // the end without a partner and so keeps it out of the points.
    for (qsizetype i = 3; i + 1 < f.size(); i += 2)
      points.emplace_back(f[i].toDouble(), f[i + 1].toDouble());
    // The step count leaves out the repeated start point, so there is one point more than it says.
    // areaOf() relies on that repeated point.
    EXPECT_EQ(qsizetype(points.size()), f[2].toInt() + 1) << primitive.toStdString();
    EXPECT_EQ(points.front(), points.back());
    outlines.emplace_back(f[1] == "1", points);
  }
  return outlines;
}

// Shoelace formula over a closed ring, whose last point must equal its first because no closing
// edge is added here. The absolute value makes the direction of the ring irrelevant. Writing i + 1
// < size keeps an empty ring from wrapping the unsigned index; its area is 0.
static double areaOf(const std::vector<QPointF>& ring) {
  double twice = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i)
    twice += ring[i].x() * ring[i + 1].y() - ring[i + 1].x() * ring[i].y();
  return std::fabs(twice) / 2;
}

TEST(GerberApertureTable, ContoursTooLongForOnePrimitiveAreCutIntoPiecesOfTheSameArea) {
  // clang-format off
  const struct { const char* name; ShapeMaker shape; double exposedMm2; double clearedMm2; } cases[] = {
      {"HundredVertices", [] { return std::unique_ptr<TQelShape>(manyVertexPolygon(25)); }, 16, 0},
      {"CircleCutOut",    polygonWithCutOut, 16, std::numbers::pi},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double exposed = 0, cleared = 0;
    size_t pieces = 0;
    // The shape and the lines are temporaries that are gone before the first pass. That does no
    // harm, since outlinesOf() returns its points by value and the loop keeps that result alive.
    for (const auto& [isExposed, ring] : outlinesOf(definitionOf(*c.shape(), 10))) {
      // A ring may have one point more than the permitted steps, again because of the repeated
      // start point.
      EXPECT_LE(ring.size(), size_t(GerberApertureTable::kMaxOutlineSteps + 1));
      (isExposed ? exposed : cleared) += areaOf(ring);
      ++pieces;
    }
    // For the hundred vertices this proves that the contour was divided. The square with the
    // circle reaches two in any case, with one exposed and one cleared outline.
    EXPECT_GE(pieces, 2u);
    // Comparing sums leaves the place of the cuts open, yet a piece that is lost or written twice
    // changes the total and fails.
    EXPECT_NEAR(exposed, c.exposedMm2, 0.0001);
    EXPECT_NEAR(cleared, c.clearedMm2, 0.01);  // the chords cut a little off the circle
  }
}

TEST(GerberApertureTable, ArcsOfPolygonAperturesBecomeChords) {
  // The argument is the radius, 0.3 mm, as the distance check below confirms.
  auto poly = TQelShPolygonShape::CreateOuterCircle(300000);
  const QStringList out = definitionOf(*poly, 10);
  QString header;
  const std::vector<double> n = outlineNumbers(out, header);
  EXPECT_EQ(header, "4,1,36");  // four quarter arcs of 0.47 mm: nine chords each
  // Steps through neighbouring points, two numbers at a time. The last point serves only as the
  // end of a chord; it closes the ring.
  for (size_t i = 0; i + 3 < n.size(); i += 2) {
    EXPECT_NEAR(std::hypot(n[i], n[i + 1]), 0.3, 0.0001);
    // Nine chords per quarter turn 10° each and are 2 * 0.3 * sin(5°) = 0.0523 mm long. Ten would
    // turn 9° and measure 0.0471 mm, below the limit. The allowance of 0.0001 mm covers the
    // rounding of the coordinates.
    EXPECT_GE(std::hypot(n[i + 2] - n[i], n[i + 3] - n[i + 1]),
              0.05 - 0.0001);  // chords of >= 0.05 mm
  }
}

TEST(GerberApertureTable, RefusesWhatTheFormatCannotCarry) {
  // clang-format off
  const struct { const char* name; ShapeMaker shape; const char* message; } cases[] = {
      {"Ellipse", make<TQelShRect>(2 * kMm, 1 * kMm, ShEllipse, 0.0f),
       "Elliptical shape may not be exported to Gerber format"},
      {"EllipseInUserShape", [] {
         // The round shape comes first and is acceptable, so the refusal has to come from
         // examining the later members too. The message differs from that for an ellipse on its
         // own.
         auto user = std::make_unique<TQelShUserShape>();
         user->AddShape(std::make_unique<TQelShBasic>(1 * kMm, ShRound, 0.0f), 0, 0, true);
         user->AddShape(std::make_unique<TQelShRect>(2 * kMm, 1 * kMm, ShEllipse, 0.0f), kMm, 0, true);
         return user; },
       "Elliptical primitive in user shape may not be exported to Gerber format"},
      {"ThreeSpokes", make<TQelShThermal>(1 * kMm, 600000, 200000, 3, ShRound, 0.0f),
       "TQelShThermal with three spokes may not be exported to Gerber format"},
      {"ToolInUserShape", [] {
         // A drill tool is a valid aperture by itself; it is refused here because it is a member
         // of a composite.
         auto user = std::make_unique<TQelShUserShape>();
         user->AddShape(std::make_unique<TQelShDrillTool>(1 * kMm, true), 0, 0, true);
         return user; },
       "TQelShDrillTool within a TQelShUserShape may not be exported to Gerber format"},
      {"RoutTab", make<TQelShTab>(2 * kMm, 500000, 800000, 0, 0, 0),
       "TQelShTab may not be exported to Gerber format"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The full text is compared, so a shape that is refused for the wrong reason fails as well.
    EXPECT_EQ(refusalOf(*c.shape()), QString::fromUtf8(c.message));
  }
}

// 10 is the lowest code accepted. The loop tries the value just below it, and also zero and a
// negative number.
TEST(GerberApertureTable, DCodesBelowTenAreRefused) {
  EXPECT_NO_THROW(GerberApertureTable::CheckDCode(10));
  for (int32_t code : {9, 1, 0, -1}) {
    try {
      GerberApertureTable::CheckDCode(code);
      // Reached only when CheckDCode() returned normally; the message then names the code that got
      // through.
      ADD_FAILURE() << code;
    } catch (const EQelExportException& e) {
      EXPECT_EQ(e.Message(), "D-codes may not be less than 10");
    }
  }
  // The visitor reports no used shape, so no code would be handed out, yet a starting code of 5
  // must still be refused.
  TQelListShape shapes;
  shapes.Add(std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f));
  EXPECT_THROW(GerberApertureTable::AssignDCodes(shapes, 5, [](const auto&) {}),
               EQelExportException);
}

TEST(GerberApertureTable, SettlesEveryShapesDCodeBeforeWriting) {
  // clang-format off
  const struct {
    // A first of 10 or more renumbers, while -1 keeps the tags. The entries of used are indices
    // into tags, in the order the features are visited, repeats included. In the first row index 3
    // is visited before 0 and twice, yet shape 0 gets 10 and shape 3 gets 11, the unused ones
    // become 0, the hidden -1 stays and next is 12.
    const char* name; int32_t first; std::vector<int32_t> tags; std::vector<int> used;
    // For kept tags, next is the lowest code still free, not one above the highest. In the row
    // with 3, 10, 0, 12, 7, 15, -1 the codes 10, 12 and 15 are held, so 3 becomes 11, 7 becomes 13
    // and next is 14 although 15 is in use.
    std::vector<int32_t> expected; int32_t next;
  } cases[] = {
      // Used shapes in table order; unused ones are left out, hidden ones stay hidden.
      {"NumberedFromFirst",   10, {0, 0, -1, 55, 7}, {3, 0, 3},    {10, 0, -1, 11, 0}, 12},
      {"HundredOnwards",     100, {5, 5},            {1, 0},       {100, 101},         102},
      {"HiddenStaysHidden",   10, {-1, 0},           {0, 1},       {-1, 10},           11},
      {"NoShapes",           100, {},                {},           {},                 100},
      // Kept tags: codes below 10 move to the lowest codes no other shape holds.
      {"KeptBelowTenMoved",   -1, {3, 10, 0, 12, 7, 15, -1}, {},   {11, 10, 0, 12, 13, 15, -1}, 14},
      {"KeptTagsUntouched",   -1, {20, 30, 0},       {0, 1},       {20, 30, 0},        10},
      // One tag on two shapes: the first keeps it, the second takes a free code.
      {"KeptTwinRenumbered",  -1, {12, 12, 10, 12},  {},           {12, 11, 10, 13},   14},
      // A used shape that never had a code (a layer built in code) is numbered; unused stay 0.
      {"KeptUsedZeroNumbered", -1, {0, 10, 0},       {0},          {11, 10, 0},        12},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelListShape shapes;
    for (int32_t tag : c.tags)
      shapes.Add(std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f))->SetTag(tag);
    // AssignDCodes() learns which shapes are in use by passing a callback to this lambda, which
    // calls it with one shape per feature. The null call must neither crash nor use up a code.
    const int32_t next = GerberApertureTable::AssignDCodes(shapes, c.first, [&](const auto& visit) {
      visit(nullptr);  // a feature without a shape
      for (int i : c.used) visit(shapes.GetItem(i));
    });
    // The codes are left in the shapes' tags, so they are read back from the list in table order.
    std::vector<int32_t> tags;
    for (qsizetype i = 0; i < shapes.Count(); ++i) tags.push_back(shapes.GetItem(i)->Tag());
    EXPECT_EQ(tags, c.expected);
    EXPECT_EQ(next, c.next);
  }
}

// ---------------------------------------------------------------------------------------------
// gerbv renders every form: dark where the aperture has copper, light in its holes, gaps and cut
// corners, and nothing outside it.

namespace {

// A point where the rendered image is sampled, with Y pointing up, and the shade expected there.
struct Probe {
  double x = 0;  // mm from the flash
  double y = 0;
  bool dark = false;
};
Probe at(double x, double y, bool dark) {
  return {x, y, dark};
}
// The angle runs counter-clockwise from +X. The centre can be moved for shapes placed inside a
// composite, such as the thermal at (0, 1.5).
Probe polar(double r, double angleDeg, bool dark, double cx = 0, double cy = 0) {
  const double a = angleDeg * std::numbers::pi / 180;
  return {cx + r * std::cos(a), cy + r * std::sin(a), dark};
}
// (x, y) of the unturned shape, turned by angleDeg about the flash.
Probe turned(double x, double y, double angleDeg, bool dark) {
  // Turns counter-clockwise: (1.9, 0.9) at 30° becomes about (1.20, 1.73). The probes of a turned
  // shape can thus be written in its own upright coordinates.
  const double a = angleDeg * std::numbers::pi / 180;
  return {x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a), dark};
}

// One form for the gerbv sheet. The probes test chosen points inside and near the aperture, and
// the extent bounds where any dark pixel may lie.
struct PeerCase {
  const char* name;
  ShapeMaker shape;
  double extent;  // mm: the aperture lies within +-extent of the flash in X and Y
  std::vector<Probe> probes;
};

std::unique_ptr<TQelShape> mirroredTurnedChamfer() {
  // The cut corner (2, 1) goes to (-1, 2) with the quarter turn and to (1, 2) with the mirror. The
  // probe at (0.9, 1.9) is therefore light; turning and mirroring in the other order would put the
  // cut elsewhere.
  auto shape = rounded(4 * kMm, 2 * kMm, 1 * kMm, ShChamfer, 90, false, false, true, false);
  shape->Mirror(true);  // in X: the cut corner goes from the north-west to the north-east
  return shape;
}

// Primitives turned and placed away from the composite's origin.
std::unique_ptr<TQelShape> placedPrimitives() {
  // The cleared square is 0.8 mm wide, and at 45° its corner reaches 0.57 mm along X. The probe
  // 0.5 mm from its centre is light only if the turn is applied, since an upright square would end
  // at 0.4 mm. The chamfered rectangle tells in the same way by its one cut corner, which the turn
  // moves to the north-west.
  auto user = std::make_unique<TQelShUserShape>();
  user->AddShape(std::make_unique<TQelShBasic>(2400000, ShRound, 0.0f), -1500000, 0, true);
  user->AddShape(std::make_unique<TQelShBasic>(800000, ShSquare, 45.0f), -1500000, 0, false);
  user->AddShape(rounded(2 * kMm, 1 * kMm, 500000, ShChamfer, 90, false, false, true, false),
                 1500000, 500000, true);
  return user;
}

// The donut and the thermal both have an outer radius of 1 mm and their centres are 2.12 mm apart,
// so they do not overlap and neither can blot out the other's gaps. Turned by 20°, the thermal has
// a gap at 20° and copper at 65°.
std::unique_ptr<TQelShape> placedRings() {
  auto user = std::make_unique<TQelShUserShape>();
  user->AddShape(std::make_unique<TQelShDonut>(2 * kMm, 1 * kMm, ShRound, 30.0f), 1500000, 0, true);
  user->AddShape(std::make_unique<TQelShBasic>(1500000, ShHexagon, 10.0f), -1500000, 0, true);
  user->AddShape(std::make_unique<TQelShThermal>(2 * kMm, 1 * kMm, 400000, 4, ShRound, 20.0f), 0,
                 1500000, true);
  return user;
}

// In millimetres, for the extent of the font's row: its dot may reach half a stroke from the
// flash, plus 0.1 mm.
const double kFontStrokeMm = TQelShFont::GetStrokeWidth(TQelShFont::MinCellHeight, FSNormal) / 1e6;

// clang-format off
const std::vector<PeerCase> kPeerCases = {
    {"RoundBasic", make<TQelShBasic>(4 * kMm, ShRound, 0.0f), 2.1,
     {at(0, 0, true), polar(1.8, 0, true), polar(2.3, 0, false), polar(2.3, 90, false)}},
    {"SquareAtThirty", make<TQelShBasic>(4 * kMm, ShSquare, 30.0f), 2.9,
     {polar(2.6, 75, true), polar(2.3, 30, false), polar(2.3, 120, false)}},
    {"Hexagon", make<TQelShBasic>(4 * kMm, ShHexagon, 0.0f), 2.1,
     {polar(1.9, 90, true), polar(1.9, 30, true), polar(1.9, 0, false), polar(1.9, 60, false)}},
    {"Octagon", make<TQelShBasic>(4 * kMm, ShOctagon, 0.0f), 2.1,
     {polar(1.95, 0, true), polar(1.95, 22.5, false)}},
    {"Brush", make<TQelShBrush>(1 * kMm, ShRound, 0.0f), 0.6, {at(0, 0, true), at(0.7, 0, false)}},
    {"RoundDonut", make<TQelShDonut>(4 * kMm, 2 * kMm, ShRound, 0.0f), 2.1,
     {polar(1.5, 0, true), at(0, 0, false), polar(2.3, 0, false)}},
    {"SquareDonut", make<TQelShDonut>(4 * kMm, 2 * kMm, ShSquare, 0.0f), 2.1,
     {at(1.8, 1.8, true), at(0.8, 0.8, false), at(0, 0, false)}},
    {"TurnedSquareDonut", make<TQelShDonut>(4 * kMm, 2 * kMm, ShSquare, 30.0f), 2.9,
     {polar(1.5, 30, true), polar(2.6, 75, true), at(0, 0, false), polar(1.3, 75, false), polar(2.3, 30, false)}},
    {"HexagonDonut", make<TQelShDonut>(4 * kMm, 2 * kMm, ShHexagon, 0.0f), 2.1,
     {polar(1.5, 0, true), at(0, 0, false)}},
    {"RoundThermal", make<TQelShThermal>(4 * kMm, 2 * kMm, 600000, 4, ShRound, 0.0f), 2.1,
     {polar(1.5, 45, true), polar(1.5, 0, false), polar(1.5, 90, false), at(0, 0, false)}},
    {"TwoSpokeThermal", make<TQelShThermal>(4 * kMm, 2 * kMm, 600000, 2, ShRound, 0.0f), 2.1,
     {polar(1.5, 90, true), polar(1.5, 45, true), polar(1.5, 0, false), polar(1.5, 180, false)}},
    {"SquareThermal", make<TQelShThermal>(4 * kMm, 2 * kMm, 600000, 4, ShSquare, 0.0f), 2.1,
     {polar(2.5, 45, true), polar(1.5, 0, false), polar(1.5, 90, false), at(0, 0, false)}},
    {"Moire", make<TQelShMoire>(5 * kMm, 500000, 500000, 2, 200000, 6 * kMm, 0.0f), 3.1,
     {polar(2.2, 45, true), polar(1.75, 45, false), polar(1.25, 45, true), polar(0.5, 45, false),
      polar(2.8, 0, true), polar(2.8, 90, true), polar(2.8, 45, false)}},
    {"Rectangle", make<TQelShRect>(4 * kMm, 2 * kMm, ShRect, 0.0f), 2.1,
     {at(1.8, 0.8, true), at(0, 1.2, false), at(2.2, 0, false)}},
    {"Oval", make<TQelShRect>(4 * kMm, 2 * kMm, ShOval, 0.0f), 2.1,
     {at(1.8, 0, true), at(0, 0.9, true), at(1.9, 0.9, false)}},
    {"OvalStanding", make<TQelShRect>(4 * kMm, 2 * kMm, ShOval, 90.0f), 2.1,
     {at(0, 1.8, true), at(0.9, 1.9, false), at(1.8, 0, false)}},
    {"OvalAtThirty", make<TQelShRect>(4 * kMm, 2 * kMm, ShOval, 30.0f), 2.1,
     {polar(1.8, 30, true), polar(1.2, 120, false)}},
    {"TallOvalAtThirty", make<TQelShRect>(2 * kMm, 4 * kMm, ShOval, 30.0f), 2.1,
     {polar(1.8, 120, true), polar(1.2, 30, false)}},
    {"Diamond", make<TQelShRect>(4 * kMm, 2 * kMm, ShDiamond, 0.0f), 2.1,
     {at(1.5, 0, true), at(0, 0.8, true), at(1.2, 0.6, false)}},
    {"Triangle", make<TQelShRect>(4 * kMm, 2 * kMm, ShTriangle, 180.0f), 2.1,
     {at(0, 0.8, true), at(-1.5, 0.9, true), at(-1.5, -0.5, false), at(0, -1.3, false)}},
    {"RectangleAtThirty", make<TQelShRect>(4 * kMm, 2 * kMm, ShRect, 30.0f), 2.3,
     {polar(1.9, 30, true), polar(1.2, 120, false)}},
    {"RoundedAllCorners", [] { return rounded(4 * kMm, 2 * kMm, 800000, ShRound, 0, true, true, true, true); }, 2.1,
     {at(0, 0, true), at(1.9, 0, true), at(1.5, 0.9, true), at(1.95, 0.95, false), at(-1.95, -0.95, false)}},
    {"ChamferTwoCorners", [] { return rounded(4 * kMm, 2 * kMm, 1 * kMm, ShChamfer, 0, false, true, false, true); },
     2.1, {at(1.9, -0.9, false), at(1.9, 0.9, true), at(-1.9, 0.9, false), at(-1.9, -0.9, true)}},
    // One cut corner shows where a turn or a mirror took the shape.
    {"ChamferTurnedNinety", [] { return rounded(4 * kMm, 2 * kMm, 1 * kMm, ShChamfer, 90, false, false, true, false); },
     2.1, {at(-0.9, 1.9, false), at(0.9, 1.9, true), at(0.9, -1.9, true), at(-0.9, -1.9, true)}},
    {"RoundedTurnedNinety", [] { return rounded(4 * kMm, 2 * kMm, 1 * kMm, ShRound, 90, false, false, true, false); },
     2.1, {at(-0.9, 1.9, false), at(0.9, 1.9, true), at(0.9, -1.9, true), at(-0.9, -1.9, true)}},
    {"ChamferTurnedNinetyMirrored", mirroredTurnedChamfer,
     2.1, {at(0.9, 1.9, false), at(-0.9, 1.9, true), at(-0.9, -1.9, true), at(0.9, -1.9, true)}},
    {"RoundedTurnedThirty", [] { return rounded(4 * kMm, 2 * kMm, 1 * kMm, ShRound, 30, false, false, true, false); },
     2.3, {turned(1.9, 0.9, 30, false), turned(-1.9, 0.9, 30, true), turned(1.9, -0.9, 30, true),
           turned(-1.9, -0.9, 30, true)}},
    {"DrillTool", make<TQelShDrillTool>(2 * kMm, true), 1.1, {at(0, 0, true), at(1.1, 0, false)}},
    {"UnplatedTool", make<TQelShDrillTool>(2 * kMm, false), 1.1,
     {at(0, 0, true), at(0.9, 0.9, false), at(-0.9, -0.9, false)}},
    {"Font", make<TQelShFont>(TQelShFont::MinCellHeight, FSNormal), kFontStrokeMm / 2 + 0.1,
     {at(0, 0, true)}},
    {"PolygonWithCutOut", polygonWithCutOut, 2.1,
     {at(1.5, 1.5, true), at(1.2, 0, true), at(0, 0, false), at(0.9, 0, false)}},
    {"ManyVertexPolygon", [] { return std::unique_ptr<TQelShape>(manyVertexPolygon(25)); }, 2.1,
     {at(1.9, 1.9, true), at(0, 0, true), at(2.2, 0, false)}},
    {"PlacedPrimitives", placedPrimitives, 2.8,
     {at(-1.5, 0, false), at(-1.0, 0, false), at(-0.85, 0, true), at(-2.6, 0, true),
      at(1.05, 1.45, false), at(1.95, 1.45, true), at(1.95, -0.45, true), at(1.05, -0.45, true)}},
    {"PlacedRings", placedRings, 2.6,
     {at(1.5, 0, false), at(2.25, 0, true), at(-1.5, 0, true), at(-1.5, 0.9, false),
      at(0, 1.5, false), polar(0.75, 20, false, 0, 1.5), polar(0.75, 65, true, 0, 1.5)}},  // the thermal
    {"ObroundWithHole", [] { return std::unique_ptr<TQelShape>(obroundWithHole(true)); }, 2.1,
     {at(1.5, 0, true), at(0, 0, false)}},
    {"ObroundWithExposedDisc", [] { return std::unique_ptr<TQelShape>(obroundWithHole(false)); }, 2.1,
     {at(1.5, 0, true), at(0, 0, true)}},
};
// clang-format on

constexpr int kColumns = 6;
constexpr double kCellMm = 12.7;  // half an inch: 200 pixels at 400 dpi
// One pixel is 0.0635 mm wide, so a probe nearer than that to an edge could read either side of
// it.
constexpr double kPixelsPerMm = 400 / 25.4;

// The sheet is declared with millimetres and six decimals, so a coordinate is written as whole
// nanometres: 6.35 mm becomes 6350000.
QString nm(double mm) {
  return QString::number(qRound64(mm * 1e6));
}

}  // namespace

TEST(GerberApertureTable, GerbvRendersEveryForm) {
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (gerbv.isEmpty()) QEL_PEER_MISSING("gerbv");
  // Rounds up, so that a last row that is not full still counts: 36 forms take 6 rows, 37 would
  // take 7.
  const int rows = int((kPeerCases.size() + kColumns - 1) / kColumns);
  // Cells fill from left to right and from the bottom row up. Form 7 is in column 1 of row 1, with
  // its centre at (19.05, 19.05). The centre is 6.35 mm from the cell's edge, well over the
  // largest extent, so neighbours stay apart.
  const auto centreOf = [](size_t i) {
    return QPointF((double(i % kColumns) + 0.5) * kCellMm, (double(i / kColumns) + 0.5) * kCellMm);
  };

  // The file function as a comment: this gerbv reports every extended attribute command on stderr.
  QStringList lines = {"G04 #@! TF.FileFunction,Other,Apertures*", "%FSLAX46Y46*%", "%MOMM*%"};
  QStringList flashes;
  for (size_t i = 0; i < kPeerCases.size(); ++i) {
    const int32_t dcode = int32_t(10 + i);
    EncodedLines definition(false);
    // A table for each form is enough even though the definitions end up in one file: the codes
    // differ, and so do the macro names built from them.
    GerberApertureTable table(definition, QStringLiteral("Gerber"), false);
    table.WriteDefinition(*kPeerCases[i].shape(), dcode);
    lines += linesOf(definition);
    // Selects the aperture, then flashes it once at the centre of its cell. The flashes are
    // gathered separately so that they come after the definitions they refer to.
    flashes << "D" + QString::number(dcode) + "*"
            << "X" + nm(centreOf(i).x()) + "Y" + nm(centreOf(i).y()) + "D03*";
  }
  lines += flashes;
  lines << "M02*";

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString gbr = dir.filePath("apertures.gbr");
  const QString png = dir.filePath("apertures.png");
  {
    // The inner block closes the file, and so flushes it to disk, before gerbv opens it.
    QFile file(gbr);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((lines.join("\r\n") + "\r\n").toLatin1());
  }
  QProcess run;
  // No border, a fixed origin and 400 dpi tie the pixels to the sheet's coordinates; without them
  // gerbv would choose its own framing. The window is half an inch per cell, so 6 by 6 cells give
  // 1200 by 1200 pixels.
  run.start(gerbv, {"-x", "png", "-o", png, "-B0", "-O0x0", "-D400",
                    "-W" + QString::number(kColumns * 0.5) + "x" + QString::number(rows * 0.5),
                    "-b#FFFFFF", "-f#000000FF", gbr});
  // Waits without a time limit; the result is false if gerbv could not be started.
  ASSERT_TRUE(run.waitForFinished(-1));
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0);
  // Anything on stderr is a failure, so a definition that gerbv complains about but still draws
  // does not pass.
  EXPECT_EQ(QString::fromLocal8Bit(run.readAllStandardError()).toStdString(), "");
  const QImage image(png);
  ASSERT_FALSE(image.isNull());
  // The pixel arithmetic below holds only at exactly 200 pixels per cell.
  ASSERT_EQ(image.width(), kColumns * 200);
  ASSERT_EQ(image.height(), rows * 200);

  // Image rows count downwards and the sheet's Y upwards, so the row is flipped: in an image 1200
  // pixels high, y = 0.1 mm is pixel 1 from the bottom, which is row 1198.
  const auto isDark = [&](double xMm, double yMm) {
    const int px = int(std::floor(xMm * kPixelsPerMm));
    const int py = image.height() - 1 - int(std::floor(yMm * kPixelsPerMm));
    // The middle grey divides the blended pixels along an edge between dark and light.
    return qGray(image.pixel(px, py)) < 128;
  };
  for (size_t i = 0; i < kPeerCases.size(); ++i) {
    SCOPED_TRACE(kPeerCases[i].name);
    for (const Probe& p : kPeerCases[i].probes) {
      EXPECT_EQ(isDark(centreOf(i).x() + p.x, centreOf(i).y() + p.y), p.dark)
          << "at (" << p.x << ", " << p.y << ")";
    }
  }
  // Nothing dark outside the apertures' extents.
  std::vector<int> strays(kPeerCases.size() + 1, 0);
  for (int py = 0; py < image.height(); ++py) {
    for (int px = 0; px < image.width(); ++px) {
      if (qGray(image.pixel(px, py)) >= 128) continue;
      // The reverse of isDark(), taken at the middle of the pixel: row 1198 of 1200 gives 1.5 /
      // 15.75 = 0.095 mm.
      const double x = (px + 0.5) / kPixelsPerMm;
      const double y = (image.height() - py - 0.5) / kPixelsPerMm;
      // The reverse of centreOf(): the row from the bottom times the columns, plus the column.
      const size_t cell =
          size_t(std::floor(y / kCellMm)) * kColumns + size_t(std::floor(x / kCellMm));
      // Positions after the last form in a row that is not full belong to no aperture. They share
      // the extra element at the end of strays, which also keeps the index within kPeerCases.
      if (cell >= kPeerCases.size()) {
        ++strays.back();
        continue;
      }
      // The 0.15 mm on top is a little over two pixels, for blended edges. The limit is a square
      // around the flash, so gaps and cut corners inside it are left to the probes.
      const double reach = kPeerCases[cell].extent + 0.15;
      if (std::fabs(x - centreOf(cell).x()) > reach || std::fabs(y - centreOf(cell).y()) > reach)
        ++strays[cell];
    }
  }
  // Reporting the count once per form keeps a badly drawn aperture from producing thousands of
  // failures, one for each pixel.
  for (size_t i = 0; i < kPeerCases.size(); ++i) EXPECT_EQ(strays[i], 0) << kPeerCases[i].name;
  EXPECT_EQ(strays.back(), 0) << "in the empty cells";
}
