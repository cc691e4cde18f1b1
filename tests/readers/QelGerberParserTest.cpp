// The older reader family's frame, aperture parser, point helpers and Gerber reader.

#include "OlderReaderTestKit.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "readers/QelInParser.h"
#include "readers/TarnisGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace oldreadertest;

namespace {

// Feeds short Gerber, aperture, drill and placement texts to the older readers and compares
// shapes, positions, report lines and exception messages with values worked out by hand. The
// geometry helpers come first, then the aperture parser on bare definitions, then whole files
// through readAs, and last the entry points and the scaling. Lengths from these readers are in
// tenths of a micrometre, so 1 mm is 10000, until ScaleToNanometres multiplies them by 100. This
// header gives millimetres with three decimals, absolute positions and leading zeros omitted, and
// defines D10 as a 0.1 mm circle, so a text that starts with it can select D10 at once.
const QByteArray kMM = "%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,0.1*%\n";  // 1 file unit = 10 units

// ---------------------------------------------------------------------------------------------
// Point helpers.

TEST(TarnisGeometry, PolarAnglesCoverTheirRange) {
  using namespace TarnisGeometry;
  // Angles run from -pi/2 up to, but not including, 3*pi/2, so the lower left quadrant comes out
  // above pi: (-1, -1) is 5*pi/4 where atan2 would give -3*pi/4. The zero vector has no direction
  // and gets the lower end, -pi/2.
  struct Row {
    double x, y, angle;
  } rows[] = {
      {1, 0, 0},         {0, 1, M_PI / 2}, {0, -1, -M_PI / 2},
      {0, 0, -M_PI / 2}, {-1, 0, M_PI},    {-1, -1, 5 * M_PI / 4},
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(Polar(r.x, r.y).Angle, r.angle) << r.x << "," << r.y;
}

// Halves go to the even neighbour, so 2.5 and -2.5 shrink to 2 and -2 while 3.5 grows to 4. Code
// that expects halves to round away from zero would be one unit off.
TEST(TarnisGeometry, RoundsTiesToEvenAndRaisesOnOverflow) {
  using namespace TarnisGeometry;
  EXPECT_EQ(RoundUnits(2.5), 2);
  EXPECT_EQ(RoundUnits(3.5), 4);
  EXPECT_EQ(RoundUnits(-2.5), -2);
  EXPECT_EQ(VectorLength({0, -7}), 7);
  EXPECT_EQ(Distance({0, 0}, {3, 4}), 5);
  // One past either end of the 32-bit range raises instead of wrapping, which would throw a
  // coordinate to the far side of the board. The 3e9 further down is above 2147483647, so the
  // conversion from double is guarded as well as the sums.
  EXPECT_THROW(Add({INT_MAX, 0}, {1, 0}), EIntOverflow);
  EXPECT_THROW(Subtract({INT_MIN, 0}, {1, 0}), EIntOverflow);
  EXPECT_THROW(RoundUnits(3e9), EIntOverflow);
}

TEST(TarnisGeometry, ArcPointsAndCorners) {
  using namespace TarnisGeometry;
  const TQelPoint c{100, 100};
  EXPECT_EQ(QuarterPoint(c, 10, 0), TQelPoint(110, 100));
  EXPECT_EQ(QuarterPoint(c, 10, M_PI), TQelPoint(90, 100));
  EXPECT_EQ(QuarterPoint(c, 10, -M_PI / 2), TQelPoint(100, 90));
  // Angles outside one turn are reduced first: 5*pi/2 and -3*pi/2 both mean pi/2, the point
  // straight above the centre.
  EXPECT_EQ(QuarterPoint(c, 10, 5 * M_PI / 2), TQelPoint(100, 110));
  EXPECT_EQ(QuarterPoint(c, 10, -3 * M_PI / 2), TQelPoint(100, 110));
  // The centre of a chord for a signed radius: clockwise (positive) and the other side.
  EXPECT_EQ(ArcCentre({10, 0}, {0, -10}, 10), TQelPoint(0, 0));
  // Two centres lie 10 away from both (10, 0) and (0, -10): the origin and (10, -10). The sign of
  // the radius is what picks between them.
  EXPECT_EQ(ArcCentre({10, 0}, {0, -10}, -10), TQelPoint(10, -10));
  // A chord of no length has no direction to measure a centre from, so the point itself comes back
  // whatever the radius.
  EXPECT_EQ(ArcCentre({5, 5}, {5, 5}, 3), TQelPoint(5, 5));
  // The width is split evenly about the line, 20 giving 10 on each side. The corners run
  // counter-clockwise from the right-hand side of the start, and callers that index them depend on
  // that order.
  const auto line = ThickLineCorners({0, 0}, {100, 0}, 20);
  EXPECT_EQ(line[0], TQelPoint(0, -10));
  EXPECT_EQ(line[1], TQelPoint(100, -10));
  EXPECT_EQ(line[2], TQelPoint(100, 10));
  EXPECT_EQ(line[3], TQelPoint(0, 10));
  EXPECT_EQ(Turn({100, 0}, M_PI / 2), TQelPoint(0, 100));
  // Size comes first, then the angle, then the centre: 20 by 10 about (5, 5) spans x from -5 to 15
  // and y from 0 to 10. Corners 0 and 2 are diagonal opposites.
  const auto box = TurnedRectangle(20, 10, 0, {5, 5});
  EXPECT_EQ(box[0], TQelPoint(-5, 0));
  EXPECT_EQ(box[2], TQelPoint(15, 10));
}

// ---------------------------------------------------------------------------------------------
// Aperture parser.

struct AptRow {
  // The definition as it stands between the percent signs of a file, or a drill tool line.
  const char* definition;
  // Unit of the numbers in the definition. An inch is 254000 units, so 0.01 inch becomes 2540.
  bool inch;
  // Expected text from describe, with sizes in tenths of a micrometre and a turn as r and degrees.
  const char* shape;
  // Code the shape must be filed under; features find their shape by it, so leading zeros are
  // dropped and T01 is filed as 1.
  int32_t tag;
};

// Covers the shape chosen for each template. A tall oval is stored lying down and turned by 90. A
// four-sided polygon is given by its outer diameter, so 1.0 becomes a square of side 1/sqrt(2) =
// 0.7071 turned by 45, and a hexagon turned by 10 is stored with 40. A round hole in a circle or a
// square hole in a square makes a donut, while a rectangular hole in a circle needs a composite of
// two parts.
TEST(TApertureParser, TemplatesAndToolsBuildTheirShapes) {
  const AptRow rows[] = {
      {"ADD10C,0.5", false, "Round 5000", 10},
      {"ADD10C,0.01", true, "Round 2540", 10},
      {"ADD11R,1.0X0.5X0X0", false, "Rect 10000x5000", 11},  // zero hole sizes dropped
      {"ADD11R,1.0X1.0", false, "Square 10000", 11},
      {"ADD12O,0.5X1.0", false, "Oval 10000x5000 r90", 12},
      {"ADD12O,1.0X0.5", false, "Oval 10000x5000", 12},
      {"ADD13P,1.0X4", false, "Square 7071 r45", 13},
      {"ADD14P,1.0X6X10", false, "Hexagon 10000 r40", 14},
      {"ADD14P,1.0X8", false, "Octagon 10000", 14},
      {"ADD15C,1.0X0.5", false, "Donut Round 10000/5000", 15},
      {"ADD16R,1.0X1.0X0.5X0.5", false, "Donut Square 10000/5000", 16},
      {"ADD17C,1.0X0.3X0.2", false, "User 2", 17},
      {"ADD17O,1.0X0.5X0.2", false, "User 2", 17},
      {"ADD17P,1.0X5X0X0.2", false, "Polygon 5", 17},
      {"T01C0.8U", false, "Drill 8000 NP", 1},
      {"T3C0.8", false, "Drill 8000", 3},
      {"T3", false, "Drill 0", 3},
      {"ADT10C,0.8", false, "Drill 8000", 10},
      {"ADT11R,0.8X0.5", false, "Drill 8000 NP", 11},
  };
  for (const AptRow& r : rows) {
    TQelListShape shapes;
    // The constructor does the whole parse and appends the shape to the list. With no macro list
    // passed in, these rows can name only the built-in templates and drill tools.
    TApertureParser parser(QString::fromLatin1(r.definition), nullptr, shapes, r.inch);
    // A fatal check, because the lines below read item 0 and must not run on an empty list.
    ASSERT_EQ(shapes.Count(), 1) << r.definition;
    EXPECT_EQ(describe(*shapes.GetItem(0)), QString::fromLatin1(r.shape)) << r.definition;
    EXPECT_EQ(shapes.GetItem(0)->Tag(), r.tag) << r.definition;
    EXPECT_EQ(parser.Code(), r.tag);
  }
  TQelListShape shapes;
  // Style follows the resulting shape and not the letter: an oval with equal sides is a circle.
  EXPECT_EQ(TApertureParser("ADD19O,0.5X0.5", nullptr, shapes, false).Style(),
            TApertureParser::asCircle);
  EXPECT_EQ(TApertureParser("ADD19P,1X4X0X0.2", nullptr, shapes, false).Style(),
            TApertureParser::asOpenPolygon);
}

// CheckDefinition only splits the text into a code and a name, without building a shape. The name
// runs up to the comma or the end, so THERM is found with no parameters behind it.
TEST(TApertureParser, DefinitionCheck) {
  int32_t code = 0;
  QString name;
  EXPECT_TRUE(TApertureParser::CheckDefinition("ADD10C,0.5", code, name));
  EXPECT_EQ(code, 10);
  EXPECT_EQ(name, "C");
  EXPECT_TRUE(TApertureParser::CheckDefinition("ADD123THERM", code, name));
  EXPECT_EQ(name, "THERM");
  // In turn: a code below 10, no code, no name before the comma, a text cut off after AD, and a
  // code with nothing after it.
  for (const char* bad : {"ADD9C,0.5", "ADDC,0.5", "ADD10,0.5", "AD", "ADD10"})
    EXPECT_FALSE(TApertureParser::CheckDefinition(bad, code, name)) << bad;
}

// Each entry is the macro name, an equals sign and the macro body, which starts with the name
// again. Lookup goes by the part before the equals sign; the part after it is what error messages
// quote, as the EMPTY row further down shows. Primitives end with an asterisk and their fields are
// split by commas.
const QStringList kMacros = {
    "CIRC=CIRC*1,1,$1,0,0*",
    "VAR=VAR*$3=$1x2*1,1,$3,0,0*",
    "IC=IC*1,1,0.0102,0,0*",
    "TWO=TWO*1,1,0.5,0,0*1,0,0.2,0,0*",
    "OFF=OFF*1,1,0.5,1,0*",
    "VEC=VEC*20,1,0.2,-0.5,0,0.5,0,0*",
    "VECUP=VECUP*20,1,0.2,0,-0.5,0,0.5,0*",
    "CTR=CTR*21,1,1,0.5,0,0,30*",
    "LL=LL*22,1,1,0.5,-0.5,-0.25,0*",
    "THERM=THERM*7,0,0,1,0.8,0.1,0*",
    "SQ=SQ*0 a comment*4,1,4,-0.5,-0.5,0.5,-0.5,0.5,0.5,-0.5,0.5,-0.5,-0.5,0*",
    "TRI=TRI*4,1,3,-0.5,-0.5,0.5,-0.5,0,0.5,-0.5,-0.5,0*",
    "HEX=HEX*5,1,6,0,0,1,0*",
    "MOIRE=MOIRE*6,0,0,1,0.1,0.1,2,0.05,1.2,0*",
    "OUT=OUT*4,1,3,0,0,1,0,1,1,0,0*",  // no rotation: read unturned, as the main reader does
    "OUTBAD=OUTBAD*4,1,3,0,0,1,0,1,1*",  // a point short
    "OUTMORE=OUTMORE*4,1,2,0,0,1,0,1,1,0,0*",  // points beyond the vertex count
    "MANY=MANY*5,1,100000,0,0,1,0*",
    "EXPO=EXPO*1,A,0.5,0,0*",
    "NINE=NINE*9,1,2*",
    "EMPTY=EMPTY*0 nothing*",
    "RINGS=RINGS*6,0,0,1,0.1,0.1,2.5,0.05,1.2,0*",
};

// A macro with a single primitive is turned into a plain shape where one fits, and kept as a
// composite otherwise. LL gives its lower left corner, (-0.5, -0.25) with size 1 by 0.5, which
// puts the centre at the origin, so it qualifies. In IC, 0.0102 inch is 0.25908 mm; rounding to
// 0.259 mm first gives 2590, while direct conversion would give 2591. The macro hexagon is
// described as a six-point polygon, unlike the hexagon of the P template.
TEST(TApertureParser, MacrosBuildPrimitivesOrComposites) {
  const AptRow rows[] = {
      {"ADD20CIRC,0.5", false, "Round 5000", 20},  // one centred primitive stands alone
      {"ADD21VAR,0.5", false, "Round 10000", 21},  // $3 = $1 x 2
      {"ADD22IC", true, "Round 2590", 22},         // 0.0102 inch rounded to the micrometre first
      {"ADD23TWO", false, "User 2", 23},
      {"ADD24OFF", false, "User 1", 24},  // off centre: stays a composite
      {"ADD25VEC", false, "Rect 10000x2000", 25},
      {"ADD25VECUP", false, "Rect 2000x10000", 25},
      {"ADD26CTR", false, "Rect 10000x5000 r30", 26},
      {"ADD26LL", false, "Rect 10000x5000", 26},  // its centre lands on the origin
      {"ADD27THERM", false, "Thermal 10000/8000 gap 1000", 27},
      {"ADD28SQ", false, "Square 10000", 28},
      {"ADD28TRI", false, "Polygon 3", 28},
      {"ADD28OUT", false, "Polygon 3", 28},
      {"ADD29HEX", false, "Polygon 6", 29},
      {"ADD29MOIRE", false, "Moire 10000", 29},
  };
  for (const AptRow& r : rows) {
    TQelListShape shapes;
    TApertureParser parser(QString::fromLatin1(r.definition), &kMacros, shapes, r.inch);
    ASSERT_EQ(shapes.Count(), 1) << r.definition;
    EXPECT_EQ(describe(*shapes.GetItem(0)), QString::fromLatin1(r.shape)) << r.definition;
    EXPECT_EQ(shapes.GetItem(0)->Tag(), r.tag) << r.definition;
    // Also holds for OUT, whose outline leaves out the rotation: that form is accepted without a
    // warning.
    EXPECT_TRUE(parser.Warning().isEmpty()) << r.definition;
  }
}

// Oversized outlines are reported and still read, so the constructor must return here and not
// throw. The code appears in the text because one file can define many apertures.
TEST(TApertureParser, OutlineWarningsNameTheCode) {
  QString body = "BIG=BIG*4,1,52,0,0";
  // Adds 52 points after the start, with x switching between 60 and 0 mm. The first one, (60,
  // 0.01) mm, is 600000,100 in reader units, which is the coordinate the second warning must
  // quote.
  for (int i = 1; i <= 52; ++i) body += QStringLiteral(",%1,%2").arg(i % 2 ? 60 : 0).arg(i * 0.01);
  body += ",0*";
  const QStringList macros{body};
  TQelListShape shapes;
  TApertureParser parser("ADD10BIG", &macros, shapes, false);
  EXPECT_TRUE(parser.Warning().startsWith(
      "WARNING: D-Code 10 Outline macro primitive has more than 50 points. "))
      << parser.Warning().toStdString();
  EXPECT_TRUE(parser.Warning().contains(
      "Outline macro primitive has out of range coordinate: 600000,100. "));
}

// Each message gives the reason, mostly with the offending text, and most end with the definition
// itself, so a user can find it in the file. The numeric rows cover text that is no number, a
// number too large to use (1e300), a fractional vertex count and counts beyond the limit.
TEST(TApertureParser, RefusesWhatItCannotBuild) {
  struct Row {
    const char* definition;
    const char* message;
    // Tells which of the two exception types must arrive: true for EGerberImageException, false
    // for EGerberApertureException.
    bool image = false;
  } rows[] = {
      {"ADD9C,0.5", "Invalid aperture number (D-code): ADD9C,0.5"},
      {"ADD10C,0.5X0.1X0.1X0.1",
       "Wrong number of parameters for Circle aperture: 0.5,0.1,0.1,0.1 : ADD10C,0.5X0.1X0.1X0.1"},
      {"ADD10R,0.5", "Wrong number of parameters for Rectangle aperture: 0.5 : ADD10R,0.5"},
      {"ADD10P,1.0X13", "Invalid number of vertices for Polygon aperture: 1.0,13 : ADD10P,1.0X13"},
      {"ADD10P,1.0X2.5",
       "Invalid number of vertices for Polygon aperture: 1.0,2.5 : ADD10P,1.0X2.5"},
      {"ADD10C,abc", "Invalid parameter (unable to convert to float): abc : ADD10C,abc"},
      {"ADD10C,1e300", "Invalid parameter (unable to convert to float): 1e300 : ADD10C,1e300"},
      {"ADD10FOO,1", "Aperture macro not found: FOO : ADD10FOO,1"},
      {"ADD10OUTBAD", "Syntax error for outline macro primitive: 4,1,3,0,0,1,0,1,1 : ADD10OUTBAD"},
      {"ADD10OUTMORE",
       "Syntax error for outline macro primitive: 4,1,2,0,0,1,0,1,1,0,0 : ADD10OUTMORE"},
      {"ADD10MANY", "Syntax error for polygon macro primitive: 5,1,100000,0,0,1,0 : ADD10MANY"},
      {"ADD10RINGS",
       "Syntax error for moire macro primitive: 6,0,0,1,0.1,0.1,2.5,0.05,1.2,0 : ADD10RINGS"},
      {"ADD10EXPO", "Invalid macro primitive exposure value: A : ADD10EXPO"},
      {"ADD10NINE", "Invalid aperture primitive definition: 9,1,2 : ADD10NINE"},
      {"ADD10EMPTY",
       "Aperture macro contains no valid primitives: \r\nEMPTY*0 nothing* : ADD10EMPTY"},
      {"ADT10Q,1", "Invalid drill aperture type: ADT10Q,1"},
      {"ADT10000C,1", "Invalid aperture number (D-code): 10000"},
      {"X10", "Invalid aperture definition: X10"},
      {"TXC1", "Unable to interpret tool definition: TXC1", true},
  };
  for (const Row& r : rows) {
    TQelListShape shapes;
    try {
      TApertureParser(QString::fromLatin1(r.definition), &kMacros, shapes, false);
      // Reached only when the constructor returns, so a definition that is wrongly accepted fails
      // by name.
      ADD_FAILURE() << r.definition << " was accepted";
    } catch (const EGerberImageException& e) {
      EXPECT_TRUE(r.image) << r.definition;
      EXPECT_EQ(e.Message(), QString::fromLatin1(r.message));
    } catch (const EGerberApertureException& e) {
      EXPECT_FALSE(r.image) << r.definition;
      EXPECT_EQ(e.Message(), QString::fromLatin1(r.message));
    }
    // A refused definition must leave nothing in the caller's list, not even a shape half built
    // before the throw.
    EXPECT_EQ(shapes.Count(), 0) << r.definition;
  }
}

// An exposure given by a modifier, worked out to a number that is neither 0, 1 nor 2 (0.1, 0.5,
// 3): read by this reader as the main reader reads it, exposed, so that vetting a file never
// refuses what the rest of the program draws. 0 and 2 stay clear here.
TEST(TApertureParser, ExposureIsAnyNumberAsInTheMainReader) {
  // Two circles about the same centre, each with its own exposure and diameter modifier. In the
  // first row $1 = 0.1 and $2 = 1.0 give the exposed outer circle, $3 = 0 and $4 = 0.5 the clear
  // inner one.
  const QStringList macros{"EXP=EXP*1,$1,$2,0,0*1,$3,$4,0,0*"};
  // clang-format off
  const struct { const char* definition; bool outer; bool inner; } rows[] = {
      {"ADD10EXP,0.1X1.0X0X0.5", true,  false},
      {"ADD11EXP,1X1.0X0.5X0.5", true,  true},
      {"ADD12EXP,3X1.0X2X0.5",   true,  false},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.definition);
    TQelListShape shapes;
    TApertureParser parser(QString::fromLatin1(r.definition), &macros, shapes, false);
    // Two primitives cannot collapse into one plain shape, so the cast must succeed. Prims and
    // Exps run in parallel, with entry i of one belonging to entry i of the other, and the count
    // is checked before Exps is indexed.
    const auto* composite = dynamic_cast<const TQelShUserShape*>(shapes.GetItem(0));
    ASSERT_TRUE(composite);
    ASSERT_EQ(composite->Prims().Count(), 2);
    EXPECT_EQ(composite->Exps()[0], r.outer);
    EXPECT_EQ(composite->Exps()[1], r.inner);
  }
}

// The shape of a customer's file that vetting refused while reading drew it: a macro whose
// exposure is a modifier, instanced with 0.1. Both readers read it, to the same picture.
TEST(TGerberParser, AnExposureModifierReadsAsInTheMainReader) {
  // The format is inches with four decimals, so X2000 is 0.2 inch. The right edge of the picture
  // is 0.2 + 0.04 = 0.24 inch, or 6096000 nm, and the left edge is -0.05 inch, or -1270000 nm.
  const QByteArray file =
      "G04 exposure given by a modifier*\n%FSLAX24Y24*%\n%MOIN*%\n"
      "%AMRING*\n1,$1,$2,0,0*\n1,$3,$4,0,0*\n%\n"
      "%ADD10RING,0.1X0.100X0X0.050*%\n%ADD11RING,1X0.080X0.5X0.040*%\n"
      "D10*\nX0Y0D03*\nD11*\nX2000Y0D03*\nM02*\n";
  const Read older = readAs(file, ftXGerber);
  ASSERT_TRUE(older.layer) << older.error.toStdString();
  // The main reader's layer is compared as it comes, in nanometres, so the older one has to be
  // scaled before the boxes can match.
  ScaleToNanometres(*older.layer);
  QBuffer buffer;
  buffer.setData(file);
  buffer.open(QIODevice::ReadOnly);
  QString report;
  const auto main = TQelInParser::Parse(buffer, "t.gbr", 1280, false, report, ftXGerber);
  ASSERT_TRUE(main);
  EXPECT_EQ(older.layer->FeatureCount(), 2);
  EXPECT_EQ(main->FeatureCount(), 2);
  // 0.1 inch wide at the origin, 0.08 inch at 0.2 inch.
  EXPECT_EQ(older.layer->CalculateBoundingBox(true), TQelBox(-1270000, -1270000, 6096000, 1270000));
  EXPECT_EQ(main->CalculateBoundingBox(true), older.layer->CalculateBoundingBox(true));
  for (const TQelLayerItem* layer : {older.layer.get(), main.get()}) {
    const auto* ring = dynamic_cast<const TQelShUserShape*>(layer->FShapes.GetItemByTag(10));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->Exps()[0]);
    EXPECT_FALSE(ring->Exps()[1]);  // a clear hole of 0.05 inch
  }
}

// ---------------------------------------------------------------------------------------------
// Gerber reader.

TEST(TGerberParser, CoordinateValues) {
  // L means leading zeros are omitted and T trailing ones. With four decimals of an inch, X15000
  // under L is 1.5 inch = 38.1 mm = 381000. Under T, X15 is filled on the right to 150000, which
  // is 15 inch = 3810000, and X1 becomes 10 inch = 2540000.
  struct Row {
    const char* format;
    const char* unit;
    const char* word;
    int32_t x;
  } rows[] = {
      {"FSLAX24Y24", "MOIN", "X15000", 381000},
      {"FSLAX24Y24", "MOIN", "X1.5", 381},  // the point is dropped: X15
      {"FSLAX24Y24", "MOIN", "X-15000", -381000},
      {"FSTAX24Y24", "MOIN", "X15", 3810000},
      {"FSTAX24Y24", "MOIN", "X155", 3937000},
      {"FSTAX24Y24", "MOIN", "X1", 2540000},
      {"FSLAX33Y33", "MOMM", "X1500", 15000},
      {"FSTAX33Y33", "MOMM", "X15", 1500000},
  };
  for (const Row& r : rows) {
    const QByteArray text = QByteArray("%") + r.format + "*%\n%" + r.unit +
                            "*%\n%ADD10C,0.01*%\nD10*\n" + r.word + "Y0D03*\nM02*\n";
    const Read read = readAs(text, ftXGerber);
    ASSERT_TRUE(read.layer) << r.word << read.error.toStdString();
    const auto pads = featuresOf<TQelFePadItem>(*read.layer);
    ASSERT_EQ(pads.size(), 1u) << r.word;
    EXPECT_EQ(pads[0]->Location().X, r.x) << r.format << " " << r.word;
  }
}

TEST(TGerberParser, IncrementalDataAccumulates) {
  for (const char* unit : {"MOIN", "MOMM"}) {
    const Read read = readAs(
        QByteArray("%FSLIX24Y24*%%") + unit + "*%%ADD10C,0.01*%D10*X100Y50D03*X100Y-50D03*M02*",
        ftXGerber);
    ASSERT_TRUE(read.layer) << read.error.toStdString();
    const auto pads = featuresOf<TQelFePadItem>(*read.layer);
    ASSERT_EQ(pads.size(), 2u);
    // One file unit of 0.0001 inch is 25.4 reader units. Holding ten times that value keeps the
    // sum in integers: 200 * 254 / 10 = 5080.
    const int32_t scale = QByteArray(unit) == "MOIN" ? 254 : 10;  // units per file unit x 10
    EXPECT_EQ(pads[1]->Location(), TQelPoint(200 * scale / 10, 0)) << unit;
  }
}

// A failed read gives no layer, and its error text carries the whole report, not just the last
// message. The rows cover a missing or cut-off format, a draw or flash before a D-code is chosen,
// and codes that are zero or above 65535.
TEST(TGerberParser, ErrorsEndTheReadWithTheWholeReport) {
  struct Row {
    const char* text;
    const char* error;  // the report line of the error
  } rows[] = {
      {"%FSLAX24Y24*%G00X0Y0*", "ERROR: Unknown G-code: G0"},
      {"X100Y100D03*", "ERROR: Coordinate format undefined"},
      {"%FSLAX*%", "ERROR: Unable to parse Format Statement: FSLAX"},
      {"%FSLAX2*%", "ERROR: Unable to parse Format Statement: FSLAX2"},
      // A draw or flash with no D-code selected is a reader error with the report, not a bare
      // range error that would leave the user none.
      {"%FSLAX24Y24*%X100Y0D01*", "ERROR: Undefined D-code: D0"},
      {"%FSLAX24Y24*%X100Y0D03*", "ERROR: Undefined D-code: D0"},
      {"%1,1,0.5,0,0*%", "ERROR: Attempt to add macro primitive to nonexistent macro: 1,1,0.5,0,0"},
      {"%ADD10*%", "ERROR: Unable to interpret aperture definition: ADD10"},
      {"%ADD10C,0.1X0.1X0.1X0.1*%",
       "ERROR: Wrong number of parameters for Circle aperture: 0.1,0.1,0.1,0.1 : "
       "ADD10C,0.1X0.1X0.1X0.1"},
      {"%ADD70000C,0.1*%", "ERROR: Invalid aperture number (D-code): 70000"},
      {"D0*", "ERROR: Invalid aperture number (D-code): 0"},
      {"D70000*", "ERROR: Invalid aperture number (D-code): 70000"},
      {"XA*", "ERROR: Invalid Gerber code encountered: X"},
      {"G99999999999*", "ERROR: Invalid Gerber code encountered: G99999999999"},
  };
  for (const Row& r : rows) {
    const Read read = readAs(r.text, ftXGerber);
    EXPECT_FALSE(read.layer) << r.text;
    EXPECT_TRUE(read.error.startsWith(QStringLiteral("Errors encountered:\r\n"))) << r.text;
    // Matching the line end too keeps a longer message, such as one for another G-code with the
    // same first digits, from passing.
    EXPECT_TRUE(read.error.contains(QString::fromLatin1(r.error) + "\r\n"))
        << r.text << "\n"
        << read.error.toStdString();
  }
  // Compared in full: the image line closes the report even after an error, and keeps its trailing
  // space when the file gives no image name.
  EXPECT_EQ(readAs("%FSLAX24Y24*%G00X0Y0*", ftXGerber).error,
            "Errors encountered:\r\nERROR: Unknown G-code: G0\r\nPositive image \r\n");
  EXPECT_EQ(readAs("%FSLAX24Y24*%%INBOARD*%X100Y0D03*", ftXGerber).error,
            "Errors encountered:\r\nERROR: Undefined D-code: D0\r\nPositive image BOARD\r\n");
  // The closing image line counts the sets built before the error.
  EXPECT_TRUE(readAs(kMM + "D10*X0Y0D03*%LPC*%X100Y0D03*G00*", ftXGerber)
                  .error.endsWith(
                      "ERROR: Unknown G-code: G0\r\nPositive image has 2 \"levels\" in imported "
                      "gerber file\r\n"));
}

// An aperture defined after something was drawn starts a new set. D11 and D12 each arrive after a
// draw, which makes three sets; D10 in the header comes before any drawing and adds none.
TEST(TGerberParser, SetsPerLevelAndApertureDefinition) {
  const Read three = readAs(
      kMM + "D10*X0Y0D02*X1000Y0D01*%ADD11C,0.2*%D11*X2000Y0D01*%ADD12C,0.3*%D12*X3000Y0D01*M02*",
      ftXGerber);
  ASSERT_TRUE(three.layer) << three.error.toStdString();
  EXPECT_EQ(three.layer->SetCount(), 3);
  EXPECT_TRUE(three.report.contains("Positive image has 3 \"levels\" in imported gerber file\r\n"))
      << three.report.toStdString();
  const Read one = readAs(kMM + "D10*X0Y0D02*X1000Y0D01*M02*", ftXGerber);
  EXPECT_EQ(one.layer->SetCount(), 1);
  // The line about levels is written only when there is more than one set.
  EXPECT_FALSE(one.report.contains("levels"));
  // A clear level, and a set that was opened but got nothing is reused.
  const Read clear = readAs(kMM + "D10*X0Y0D03*%LPC*%%LNHOLE*%X1000Y0D03*M02*", ftXGerber);
  ASSERT_EQ(clear.layer->SetCount(), 2);
  EXPECT_EQ(clear.layer->FSets.GetItem(0)->FColor, 0);
  EXPECT_EQ(clear.layer->FSets.GetItem(1)->FColor, QelClearColor);
  EXPECT_EQ(clear.layer->FSets.GetItem(1)->Name(), "HOLE");
}

TEST(TGerberParser, ImageAndApertureReportLines) {
  const Read negative = readAs("%IPNEG*%%INBOARD*%" + kMM + "D10*X0Y0D03*M02*", ftXGerber);
  ASSERT_TRUE(negative.layer);
  // The file name and the image line come first in the report, although the polarity and the name
  // were set by commands in the file itself.
  EXPECT_TRUE(negative.report.startsWith("t.gbr\r\nNegative image BOARD\r\n"))
      << negative.report.toStdString();
  EXPECT_EQ(negative.layer->FeatureCount(), 1);
  // The D11 block still moves the pen although its draw is left out of the layer. The report lists
  // codes that were used without a definition, not those merely selected.
  const Read undefined = readAs(kMM + "D12*D11*X0Y0D02*X100Y0D01*D10*X200Y0D01*M02*", ftXGerber);
  ASSERT_TRUE(undefined.layer);
  EXPECT_EQ(undefined.layer->FeatureCount(), 1);  // only the D10 draw
  // D11 drew; D12 was selected but never used, so it has no line in any form (not "D-12").
  QStringList undefinedLines;
  for (const QString& line : undefined.report.split(QStringLiteral("\r\n")))
    if (line.contains(QStringLiteral("Undefined D-code"))) undefinedLines << line;
  EXPECT_EQ(undefinedLines,
            QStringList{QStringLiteral("Possible Warning: Undefined D-code encountered: D11")});
  // The highest code there is, and codes above the highest one defined.
  const Read high = readAs(
      kMM + "%ADD65535C,0.2*%D65535*X0Y0D03*D20000*X0Y0D02*X100Y0D01*D65534*X300Y0D03*M02*",
      ftXGerber);
  ASSERT_TRUE(high.layer) << high.error.toStdString();
  EXPECT_EQ(high.layer->FeatureCount(), 1);  // only the D65535 flash
  EXPECT_TRUE(high.report.contains("Possible Warning: Undefined D-code encountered: D20000\r\n"))
      << high.report.toStdString();
  // Three wordings for commands that are skipped: KO is known but not supported, MI with both axes
  // at 0 gets the plain form, and XYZ is not known at all.
  const Read ignored = readAs(kMM + "%KO*%%MIA0B0*%%XYZ*%D10*X0Y0D03*M02*", ftXGerber);
  EXPECT_TRUE(
      ignored.report.contains("Warning: Extended Gerber command ignored (not supported): KO\r\n"));
  EXPECT_TRUE(ignored.report.contains("Warning: Extended Gerber command ignored: MIA0B0\r\n"));
  EXPECT_TRUE(ignored.report.contains(
      "Warning: Extended Gerber command ignored (unknown parameter): XYZ\r\n"));
}

TEST(TGerberParser, DrawsFlashesAndRegions) {
  // A draw of no length is a flash; D01 alone draws to where the pen already is.
  const Read dot = readAs(kMM + "D10*X100Y100D02*D01*M02*", ftXGerber);
  ASSERT_TRUE(dot.layer);
  ASSERT_EQ(featuresOf<TQelFePadItem>(*dot.layer).size(), 1u);
  EXPECT_EQ(featuresOf<TQelFePadItem>(*dot.layer)[0]->Location(), TQelPoint(1000, 1000));

  // A block whose only coordinate is its last word still draws in the current mode.
  const Read modal = readAs(kMM + "D10*X0Y0D02*X1000Y0D01*Y1000*M02*", ftXGerber);
  ASSERT_EQ(featuresOf<TQelFeLine>(*modal.layer).size(), 2u);
  EXPECT_EQ(featuresOf<TQelFeLine>(*modal.layer)[1]->EndLocation(), TQelPoint(10000, 10000));

  const Read region =
      readAs(kMM + "D10*G36*X0Y0D02*X1000Y0D01*X1000Y1000D01*X500Y500D03*G37*M02*", ftXGerber);
  ASSERT_TRUE(region.layer) << region.error.toStdString();
  const auto polygons = featuresOf<TQelFePolygonItem>(*region.layer);
  ASSERT_EQ(polygons.size(), 1u);
  // The two draws give two sides and closing the outline adds the third.
  EXPECT_EQ(polygons[0]->Polygon().Outer().Segments().Count(), 3);  // closed by the flash
  EXPECT_EQ(polygons[0]->Tag(), 1);
  // The flash only ends the outline and is reported; it must not leave a pad on the layer as well.
  EXPECT_TRUE(featuresOf<TQelFePadItem>(*region.layer).empty());
  EXPECT_TRUE(
      region.report.contains("Warning: Flash within polygon ignored : D10x=0.5 mm, y=0.5 mm\r\n"))
      << region.report.toStdString();
  // The position is read by the user: in the user's number format.
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  // This setting is shared by the whole program, so it has to be put back once the read is done.
  setUserFormatForTesting(comma);
  const Read commaRegion =
      readAs(kMM + "D10*G36*X0Y0D02*X1000Y0D01*X1000Y1000D01*X500Y625D03*G37*M02*", ftXGerber);
  // Reset before the check, since the report text is already built by then and later tests rely on
  // the default format.
  setUserFormatForTesting(std::nullopt);
  EXPECT_TRUE(commaRegion.report.contains(
      "Warning: Flash within polygon ignored : D10x=0,5 mm, y=0,625 mm\r\n"))
      << commaRegion.report.toStdString();
  // Every move inside G36 starts a region of its own.
  const Read two = readAs(
      kMM + "D10*G36*X0Y0D02*X1000Y0D01*X0Y1000D01*X5000Y0D02*X6000Y0D01*X5000Y1000D01*G37*M02*",
      ftXGerber);
  EXPECT_EQ(featuresOf<TQelFePolygonItem>(*two.layer).size(), 2u);
}

// An arc is split wherever it crosses an axis through its centre, so no piece spans more than a
// quarter turn. In multi-quadrant mode (G75) equal start and end points mean a full circle, hence
// four pieces; in single-quadrant mode (G74) the same points mean no travel at all, so no arc
// appears.
TEST(TGerberParser, ArcsAreCutAtTheAxes) {
  struct Row {
    const char* blocks;
    // Expected number of pieces. The line count is checked as well, so that an arc drawn as its
    // chord would be noticed.
    size_t arcs, lines;
  } rows[] = {
      {"G75*G02*X1000Y0D02*X1000Y0I-1000J0D01*", 4, 0},  // full circle
      {"G75*G03*X1000Y0D02*X1000Y0I-1000J0D01*", 4, 0},
      {"G75*G02*X1000Y0D02*X0Y-1000I-1000J0D01*", 1, 0},  // one clockwise quarter
      {"G75*G03*X1000Y0D02*X-1000Y0I-1000J0D01*", 2, 0},  // half a turn
      {"G75*G03*X1000Y0D02*X0Y-1000I-1000J0D01*", 3, 0},  // three quarters the other way
      {"G74*G02*X1000Y0D02*X0Y-1000I1000J0D01*", 1, 0},
      {"G74*G02*X1000Y0D02*X1000Y0I1000J0D01*", 0, 0},  // single quadrant: a flash
  };
  for (const Row& r : rows) {
    const Read read = readAs(kMM + "D10*" + r.blocks + "M02*", ftXGerber);
    ASSERT_TRUE(read.layer) << r.blocks << read.error.toStdString();
    EXPECT_EQ(featuresOf<TQelFeArc>(*read.layer).size(), r.arcs) << r.blocks;
    EXPECT_EQ(featuresOf<TQelFeLine>(*read.layer).size(), r.lines) << r.blocks;
  }
  const Read quarter = readAs(kMM + "D10*G75*G02*X1000Y0D02*X0Y-1000I-1000J0D01*M02*", ftXGerber);
  const TQelFeArc* arc = featuresOf<TQelFeArc>(*quarter.layer)[0];
  // In G75 the offsets are signed and counted from the start point: 1000 - 1000 = 0.
  EXPECT_EQ(arc->Center(), TQelPoint(0, 0));
  EXPECT_TRUE(arc->ClockWise());
  const Read signedCentre =
      readAs(kMM + "D10*G74*G02*X1000Y0D02*X0Y-1000I-1000J0D01*M02*", ftXGerber);
  // G74 offsets should carry no sign. The warning gives the start of the arc, x = 1.0 mm, as its
  // position.
  EXPECT_TRUE(signedCentre.report.contains(
      "Warning: Signed center point found in single quadrant arc at x=1.0 mm, y=0.0 mm"))
      << signedCentre.report.toStdString();
}

// Single quadrant: the unsigned offsets are put on the side the travel turns to. Eight arcs
// about (10, 20) mm, one in each quadrant each way, with non-zero I and J (ends 3-4-5 mm out).
TEST(TGerberParser, SingleQuadrantArcCentresFromTheTravel) {
  // The from and to values are millimetres from the centre (10, 20), not board positions.
  struct Row {
    const char* name;
    int fromX, fromY, toX, toY;
    bool cw;
  } rows[] = {
      {"FirstCCW", 4, 3, 3, 4, false},     {"FirstCW", 3, 4, 4, 3, true},
      {"SecondCCW", -3, 4, -4, 3, false},  {"SecondCW", -4, 3, -3, 4, true},
      {"ThirdCCW", -4, -3, -3, -4, false}, {"ThirdCW", -3, -4, -4, -3, true},
      {"FourthCCW", 3, -4, 4, -3, false},  {"FourthCW", 4, -3, 3, -4, true},
  };
  // Three decimals make 1 mm 1000 file units, so word('X', 14) gives X14000.
  auto word = [](char axis, int mm) { return axis + QByteArray::number(mm * 1000); };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Read read = readAs(kMM + "D10*G74*" + (r.cw ? "G02*" : "G03*") + word('X', 10 + r.fromX) +
                                 word('Y', 20 + r.fromY) + "D02*" + word('X', 10 + r.toX) +
                                 word('Y', 20 + r.toY) + word('I', std::abs(r.fromX)) +
                                 word('J', std::abs(r.fromY)) + "D01*M02*",
                             ftXGerber);
    ASSERT_TRUE(read.layer) << read.error.toStdString();
    const auto arcs = featuresOf<TQelFeArc>(*read.layer);
    // Start and end share a quadrant about the centre, so the arc must stay in one piece. A wrong
    // centre would show up here or in the checks below.
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0]->Center(), TQelPoint(100000, 200000));
    EXPECT_EQ(arcs[0]->Location(), TQelPoint((10 + r.fromX) * 10000, (20 + r.fromY) * 10000));
    EXPECT_EQ(arcs[0]->EndLocation(), TQelPoint((10 + r.toX) * 10000, (20 + r.toY) * 10000));
    EXPECT_EQ(arcs[0]->ClockWise(), r.cw);
  }
}

// A repeat of 1 by 1 is a single image and reads without a question. Other forms, including a bare
// SR with no counts, ask the user once. Yes reads the file without the repeats; No turns the
// warning into an error that ends the read.
TEST(TGerberParser, StepAndRepeatAsksThroughTheUser) {
  struct Row {
    const char* command;
    bool answer;
    int questions;
    bool reads;
  } rows[] = {
      {"SRX1Y1I0J0", true, 0, true},
      {"SRX2Y1I1.0J0", true, 1, true},
      {"SRX2Y1I1.0J0", false, 1, false},
      {"SR", true, 1, true},
  };
  for (const Row& r : rows) {
    int asked = 0;
    // The handler is shared by the program and this lambda holds references to locals of the loop,
    // so the previous handler must be restored before the iteration ends. No fatal check stands
    // between the two calls, as it would leave the function with the handler still set.
    const MessageHandler saved = setMessageHandler([&](const MessageRequest& m) {
      ++asked;
      EXPECT_TRUE(m.text.startsWith("This file contains multiple images."));
      return r.answer ? mrYes : mrNo;
    });
    const Read read = readAs(kMM + "%" + r.command + "*%D10*X0Y0D03*M02*", ftXGerber);
    setMessageHandler(saved);
    EXPECT_EQ(asked, r.questions) << r.command;
    EXPECT_EQ(bool(read.layer), r.reads) << r.command;
    if (!r.reads) {
      EXPECT_TRUE(read.error.contains(
          QStringLiteral("ERROR: Warning: Extended Gerber command ignored (not supported): ") +
          r.command));
    }
  }
}

TEST(TGerberParser, AttributesAndFileFunction) {
  // TA attributes stay in force for the apertures defined after them. TDX removes X before kMM
  // defines D10, so that shape keeps only .AperFunction.
  const Read read =
      readAs("%TF.FileFunction,Copper,L1,Top*%%TA.AperFunction,SMDPad*%%TAX,1*%%TDX*%" + kMM +
                 "D10*X0Y0D03*M02*",
             ftXGerber, "noname.gbr");
  ASSERT_TRUE(read.layer) << read.error.toStdString();
  // The file name says nothing about a layer, so the ID has to come from the FileFunction
  // attribute.
  EXPECT_GT(read.layer->LayerID(), 0);
  EXPECT_TRUE(read.report.contains("Gerber File Function Attribute assigned to: "));
  EXPECT_EQ(read.layer->FShapes.GetItem(0)->Attr, ".AperFunction=SMDPad");
}

// ---------------------------------------------------------------------------------------------
// Entry points.

TEST(TInputParser, ChoosesTheReaderByTypeAndName) {
  // The same text goes through most of the calls below, so differences in the result come from the
  // name, the type or the drill flag.
  const QByteArray gerber = kMM + "D10*X100Y100D03*M02*";
  // The previous board outline reads nothing, whatever it holds.
  const Read previous = readAs(gerber, ftXGerber, "board-xc.gbr");
  EXPECT_FALSE(previous.layer);
  // An empty report, as distinct from an error, shows that the file was skipped and not that it
  // failed.
  EXPECT_TRUE(previous.report.isEmpty());
  // On a drill layer a Gerber file is drill data: a hole instead of a pad.
  const Read drill = readAs(gerber, ftXGerber, "board--0.gbr");
  ASSERT_TRUE(drill.layer) << drill.error.toStdString();
  EXPECT_EQ(featuresOf<TQelFeHoleItem>(*drill.layer).size(), 1u) << drill.report.toStdString();
  EXPECT_TRUE(drill.report.contains("Drill image"));
  // The last argument asks for drill data outright, with a name that gives no hint of it.
  const Read asDrill = readAs(gerber, ftXGerber, "t.gbr", true);
  EXPECT_EQ(featuresOf<TQelFeHoleItem>(*asDrill.layer).size(), 1u);
  const Read plain = readAs(gerber, ftXGerber, "folder/t.gbr");
  // The layer takes the bare file name, without the folder.
  EXPECT_EQ(plain.layer->Name(), "t.gbr");
  EXPECT_FALSE(readAs(gerber, ftPDF).layer);
  // A drill file that names its unit is marked for the caller.
  const Read noscale = readAs("M48\nMETRIC\nT1C0.8\n%\nT1\nX1000Y1000\nM30\n", ftDrill, "a.drl");
  EXPECT_EQ(noscale.layer->Name(), "NOSCALEa.drl");
}

TEST(TInputParser, OwnPickAndPlaceFiles) {
  auto parse = [](const QByteArray& text) {
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return TInputParser::ParseXYR(buffer, "dir/pnp.xyr");
  };
  // Without the XYR line at the top the file is not taken as one of the program's own, even if its
  // columns look right.
  EXPECT_FALSE(parse("Designator\tX\tY\n"));
  // The second line gives the sense of rotation for the whole file. Fields are split by tabs, the
  // row that starts with a bracket is left out, and the package name may be missing, as for U3.
  const auto cw =
      parse(";XYR Tarnis\n;CW\nU1\t10.0\t20.0\t90\tSOT23\n[U2\t1\t1\t90\nU3\t1.5\t2\t90\n");
  ASSERT_TRUE(cw);
  EXPECT_EQ(cw->ShapeCount(), 2);  // the font and one marker for both components at 90
  const auto* marker = dynamic_cast<const TQelShPrimitive*>(cw->FShapes.GetItem(1));
  ASSERT_TRUE(marker);
  // Shapes turn counter-clockwise, so 90 clockwise is stored as 360 - 90 = 270.
  EXPECT_EQ(marker->Rotation(), 270);
  const auto pads = featuresOf<TQelFePadItem>(*cw);
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_EQ(pads[0]->Location(), TQelPoint(1000, 2000));  // hundredths of a millimetre
  EXPECT_EQ(pads[0]->Name(), "U1::SOT23");
  // Each designator stands 0.15 mm up and right of its pad in a half-millimetre normal font.
  const auto texts = featuresOf<TQelFeTextItem>(*cw);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->Location(), TQelPoint(2500, 3500));
  EXPECT_EQ(texts[0]->Text(), "U1");
  // The designator stays upright although its component is turned by 90.
  EXPECT_EQ(texts[0]->Rotation(), 0);
  EXPECT_EQ(texts[1]->Text(), "U3");
  const TQelShFont* font = texts[0]->Font();
  ASSERT_TRUE(font);
  // The font is kept in the layer's shape list under tag -1, out of the way of real D-codes, and
  // the text item points to that same object.
  EXPECT_EQ(font, cw->FShapes.GetItemByTag(-1));
  EXPECT_EQ(font->CellHeight(), 5000);
  EXPECT_EQ(font->Style(), FSNormal);
  // Scaled for the model, the designator is two half-millimetre cells, not a 17 cm banner.
  ScaleToNanometres(*cw);
  EXPECT_EQ(font->CellHeight(), 500000);
  // The scaled offset is 250000 and 350000 nm. Two characters of 300000 nm each make the width,
  // and the cell height of 500000 nm makes the height.
  EXPECT_EQ(texts[0]->BoundBox, TQelBox(250000, 350000, 250000 + 2 * 300000, 350000 + 500000));
  const auto ccw = parse(";XYR Tarnis\n;CCW rotation\nU1\t10.0\t20.0\t90\n");
  EXPECT_EQ(dynamic_cast<const TQelShPrimitive*>(ccw->FShapes.GetItem(1))->Rotation(), 90);
}

// Scaling has to reach three places: feature coordinates, the sizes of simple shapes, and the
// points held inside a polygon shape. The 1 mm line ends at 1000 file units = 10000 reader units =
// 1000000 nm. Missing one place would leave that part 100 times too small.
TEST(TInputParser, ScalingToNanometres) {
  const Read read = readAs(
      kMM + "%AMBOX*4,1,3,0,0,1,0,1,1,0,0,0*%%ADD11BOX*%D10*X0Y0D02*X1000Y0D01*D11*X0Y0D03*M02*",
      ftXGerber);
  ASSERT_TRUE(read.layer) << read.error.toStdString();
  ScaleToNanometres(*read.layer);
  const auto lines = featuresOf<TQelFeLine>(*read.layer);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->EndLocation(), TQelPoint(1000000, 0));
  EXPECT_EQ(describe(*read.layer->FShapes.GetItem(0)), "Round 100000");
  const auto* triangle = dynamic_cast<TQelShPolygonShape*>(read.layer->FShapes.GetItem(1));
  ASSERT_TRUE(triangle);
  // The first side of BOX runs from (0, 0) to (1, 0) mm, so its end must be scaled exactly once,
  // to 1000000 nm.
  EXPECT_EQ(triangle->Polygon().Outer().Segments().GetItem(0)->EndLocation, TQelPoint(1000000, 0));
}

}  // namespace
