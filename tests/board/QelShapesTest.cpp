/*
 * Pins the numeric behaviour of the aperture classes: boxes, areas, resizing, turning, mirroring,
 * comparison, cloning, texts, visitor dispatch and the byte order of their stream records. Many
 * tests are table driven: a row holds a factory, the loop builds a fresh shape from it, applies
 * one operation and compares exact integers, so a change of rounding shows up. Lengths are
 * integers with 1000000 to the millimetre, and angles are in degrees. Boxes are mostly compared as
 * text through one helper. The tests share no shapes, but the stream test sets a global layer ID
 * and has to put it back at its end.
 */
#include "board/QelShapes.h"

#include "geometry/QelBasePolygon.h"
#include "platform/BinaryStream.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

using ShapeFactory = std::function<std::unique_ptr<TQelShape>()>;

// Captures the arguments by value and builds the shape when the factory is called, not when the
// table is initialised. Each call gives a new object, so a case that mutates its shape cannot
// disturb another one.
template <class T, class... Args>
ShapeFactory make(Args... args) {
  return [=] { return std::unique_ptr<TQelShape>(std::make_unique<T>(args...)); };
}

// Formats as west, south, east, north. Comparing the text instead of the box makes a failed
// expectation print all four numbers.
std::string box(const TQelBox& b) {
  return QStringLiteral("(%1, %2, %3, %4)").arg(b.W).arg(b.S).arg(b.E).arg(b.N).toStdString();
}
std::string box(int32_t w, int32_t s, int32_t e, int32_t n) {
  return box(TQelBox(w, s, e, n));
}

std::unique_ptr<TQelShUserShape> twoBarPad(TQelPoint nwCircle, bool nwFirst) {
  auto u = std::make_unique<TQelShUserShape>();
  u->AddShape(std::make_unique<TQelShRect>(4000000, 2400000, ShRect, 0), 0, 0, true);
  u->AddShape(std::make_unique<TQelShRect>(3200000, 3200000, ShRect, 0), 0, 0, true);
  const TQelPoint others[] = {{-1600000, -1200000}, {1600000, -1200000}, {1600000, 1200000}};
  auto circle = [&](TQelPoint p) {
    u->AddShape(std::make_unique<TQelShBasic>(800000, ShRound, 0), p.X, p.Y, true);
  };
  if (nwFirst) circle(nwCircle);
  for (TQelPoint p : others) circle(p);
  if (!nwFirst) circle(nwCircle);
  return u;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Geometry of every aperture kind

// clang-format off
const struct {
  const char* name;
  // Called once per run of the loop. Until then no aperture exists, only the captured arguments.
  ShapeFactory shape;
  // For a turned oval this is the box of its turned rectangle, not of the round ends: 3000000 x
  // 1000000 at 90.5 degrees gives 1500000 * 0.00873 + 500000 * 0.99996 = 513071 to each side. A
  // moire is boxed by its spokes when they reach past the rings, hence 1500000 for spokes of
  // 3000000.
  std::string box;
  // In square units, so it needs 64 bits. Polygons and rings use their true area: the hexagon
  // donut is 649519052838 * (1 - 0.25) = 487139289629. Other kinds are coarser: a moire counts its
  // whole box, a round brush the square of its width, and a thermal the full ring. The odd round
  // width 1000001 goes into the area unhalved, although its box and radius use 500000.
  int64_t area;
  // Half the width where the factory is given ShRound, and for the drill tool; the other rows
  // expect 0. The rounded rectangle therefore expects 1000000, half its width, and not its corner
  // cut of 200000.
  int32_t radius;
  // The narrowest extent across the pad, independent of its rotation. Polygons are measured across
  // the flats: 1000000 * cos 30 = 866025 for the hexagon and 1000000 * cos 22.5 = 923880 for the
  // octagon. Rectangles and ovals give their shorter side.
  int32_t minPadWidth;
  // An oval gets its own value at exactly 90 degrees; at 90.5 it is an ordinary oval again.
  TQelShapeStyleEnum style;
  // Follows the style passed in rather than the class in some rows: a round brush is described as
  // "Round" although its style value is ShsBrush.
  const char* descr;
} kGeometry[] = {
    {"RoundOddWidth",   make<TQelShBasic>(1000001, ShRound, 0.0f),  box(-500000, -500000, 500000, 500000), 785399734195, 500000, 1000001, ShsRound, "Round"},
    // The true regular-polygon areas and widths across the flats.
    {"Hexagon",         make<TQelShBasic>(1000000, ShHexagon, 0.0f), box(-433013, -500000, 433013, 500000), 649519052838, 0, 866025, ShsHexagon, "Hexagon"},
    {"Octagon",         make<TQelShBasic>(1000000, ShOctagon, 0.0f), box(-500000, -500000, 500000, 500000), 707106781187, 0, 923880, ShsOctagon, "Octagon"},
    {"Square",          make<TQelShBasic>(1000000, ShSquare, 0.0f),  box(-500000, -500000, 500000, 500000), 1000000000000, 0, 1000000, ShsSquare, "Square"},
    {"SquareAt45",      make<TQelShBasic>(1000000, ShSquare, 45.0f), box(-707107, -707107, 707107, 707107), 1000000000000, 0, 1000000, ShsSquare, "Square"},
    {"VirtualReportsTriangle", make<TQelShBasic>(1000, ShVirtual, 0.0f), box(-500, -500, 500, 500), 1000000, 0, 1000, ShsTriangle, ""},
    {"RoundDonut",      make<TQelShDonut>(1000000, 500000, ShRound, 0.0f),   box(-500000, -500000, 500000, 500000), 589048622548, 500000, 1000000, ShsDonut, "Round donut"},
    {"HexagonDonut",    make<TQelShDonut>(1000000, 500000, ShHexagon, 0.0f), box(-433013, -500000, 433013, 500000), 487139289629, 0, 866025, ShsDonut, "Hexagon donut"},
    {"SquareDonut",     make<TQelShDonut>(1000000, 600000, ShSquare, 0.0f),  box(-500000, -500000, 500000, 500000), 640000000000, 0, 1000000, ShsDonut, "Square donut"},
    {"ThermalSpokesNotSubtracted", make<TQelShThermal>(1000000, 500000, 100000, 4, ShRound, 0.0f), box(-500000, -500000, 500000, 500000), 589048622548, 500000, 1000000, ShsThermal, "Round donut thermal"},
    {"MoireLongSpokes", make<TQelShMoire>(1000000, 100000, 100000, 3, 50000, 3000000, 0.0f), box(-1500000, -1500000, 1500000, 1500000), 9000000000000, 0, 1000000, ShsMoire, "Moire"},
    {"Rectangle",       make<TQelShRect>(2000000, 1000000, ShRect, 0.0f),    box(-1000000, -500000, 1000000, 500000), 2000000000000, 0, 1000000, ShsRect, "Rectangle"},
    {"RectangleAt90",   make<TQelShRect>(2000000, 1000000, ShRect, 90.0f),   box(-500000, -1000000, 500000, 1000000), 2000000000000, 0, 1000000, ShsRect, "Rectangle"},
    {"OvalWide",        make<TQelShRect>(3000000, 1000000, ShOval, 0.0f),    box(-1500000, -500000, 1500000, 500000), 2785398163397, 0, 1000000, ShsOval, "Oval"},
    {"OvalTall",        make<TQelShRect>(1000000, 3000000, ShOval, 0.0f),    box(-500000, -1500000, 500000, 1500000), 2785398163397, 0, 1000000, ShsOval, "Oval"},
    {"OvalAtExactly90", make<TQelShRect>(3000000, 1000000, ShOval, 90.0f),   box(-500000, -1500000, 500000, 1500000), 2785398163397, 0, 1000000, ShsOval90, "Oval"},
    {"OvalAt90Point5",  make<TQelShRect>(3000000, 1000000, ShOval, 90.5f),   box(-513071, -1504306, 513071, 1504306), 2785398163397, 0, 1000000, ShsOval, "Oval"},
    {"Ellipse",         make<TQelShRect>(2000000, 1000000, ShEllipse, 0.0f), box(-1000000, -500000, 1000000, 500000), 1570796326795, 0, 1000000, ShsEllipse, "Ellipse"},
    {"Diamond",         make<TQelShRect>(2000000, 1000000, ShDiamond, 0.0f), box(-1000000, -500000, 1000000, 500000), 1000000000000, 0, 1000000, ShsDiamond, "Diamond"},
    {"RoundedRect",     make<TQelShRounded>(2000000, 1000000, 200000, ShRound, 0.0f, true, true, true, true), box(-1000000, -500000, 1000000, 500000), 1965663706144, 1000000, 1000000, ShsRoundedRect, "Rounded rect"},
    {"RoundedRectAt90TurnsItsBox", make<TQelShRounded>(2000000, 1000000, 200000, ShRound, 90.0f, true, true, true, true), box(-500000, -1000000, 500000, 1000000), 1965663706144, 1000000, 1000000, ShsRoundedRect, "Rounded rect"},
    {"ChamferedRectKeepsRectArea", make<TQelShRounded>(2000000, 1000000, 200000, ShChamfer, 0.0f, true, true, true, true), box(-1000000, -500000, 1000000, 500000), 2000000000000, 0, 1000000, ShsChamfer, "Chamfered rect"},
    {"Brush",           make<TQelShBrush>(200000, ShRound, 0.0f),            box(-100000, -100000, 100000, 100000), 40000000000, 100000, 200000, ShsBrush, "Round"},
    {"DrillTool",       make<TQelShDrillTool>(300000, false),                box(-150000, -150000, 150000, 150000), 70685834706, 150000, 300000, ShsDrillTool, "Tool"},
    {"EmptyUserShape",  make<TQelShUserShape>(),                             box(TQelBox::Cleared()), 0, 0, 0, ShsUserShape, "UserShape"},
};
// clang-format on

TEST(QelShapes, GeometryOfEveryKind) {
  for (const auto& c : kGeometry) {
    SCOPED_TRACE(c.name);
    const auto s = c.shape();
    // The box is read straight after construction, without a call to CalculateBoundingBox, so the
    // constructors themselves have to fill it in.
    EXPECT_EQ(box(s->BoundBox), c.box);
    EXPECT_EQ(s->Area(), c.area);
    EXPECT_EQ(s->Radius(), c.radius);
    EXPECT_EQ(s->MinPadWidth(false), c.minPadWidth);
    EXPECT_EQ(s->ShapeStyle(), c.style);
    EXPECT_EQ(s->StyleDescr(), QString::fromLatin1(c.descr));
  }
}

// The hexagon and octagon areas and flat widths agree with the contours of the same polygons.
TEST(QelShapes, HexagonAndOctagonMatchTheirContours) {
  // The contours take the circumscribed radius, 1000000 for a flash 2000000 wide. With its first
  // corner at 30 degrees the hexagon has corners at 90 and 270, so its flats already face east and
  // west and need no further turn. The octagon starts with a corner at 0 and must be turned by
  // 22.5 degrees before its box measures flat to flat.
  for (auto [style, sides, firstCorner, flatTurn] :
       {std::tuple{ShHexagon, 6, 30.0, 0.0}, std::tuple{ShOctagon, 8, 0.0, 22.5}}) {
    SCOPED_TRACE(sides);
    const TQelShBasic flash(2000000, style, 0);
    const auto contour = TQelPolygon::CreateRegularPolygon(1000000, sides, firstCorner);
    // The absolute value makes the check independent of the sign of the contour's area. The
    // tolerance is relative, 1e-5 of the flash area, because the contour's corners are rounded to
    // whole units while the flash area comes from the exact polygon.
    EXPECT_NEAR(double(flash.Area()), double(std::llabs(contour->Segments().Area())),
                1e-5 * flash.Area());
    EXPECT_EQ(box(flash.BoundBox), box(contour->CalculateBoundingBox()));
    const auto flats = TQelPolygon::CreateRegularPolygon(1000000, sides, firstCorner + flatTurn);
    const TQelBox flatBox = flats->CalculateBoundingBox();
    // The smaller side of the box is the distance across the flats: for the hexagon 2000000 * cos
    // 30 = 1732051, against a height of 2000000 from corner to corner. Two units are allowed for
    // rounding on either side of the box.
    EXPECT_NEAR(flash.MinPadWidth(false), std::min(flatBox.GetWidth(), flatBox.GetHeight()), 2);
    const TQelShDonut ring(2000000, 1000000, style, 0);
    // Passing true makes the donut report its hole instead of its outer contour. The hole has the
    // same style as the ring, so it must match a solid polygon of the inner width, 866025 for the
    // hexagon.
    EXPECT_EQ(ring.MinPadWidth(true), TQelShBasic(1000000, style, 0).MinPadWidth(false));
  }
}

// The largest 32-bit width squared is about 4.6e18, which still fits a signed 64-bit area.
// Doubling that width gives 4294967294, which no longer fits 32 bits, and Scale raises instead of
// wrapping round.
TEST(QelShapes, AreasOutOfRangeRaise) {
  EXPECT_EQ(TQelShRect(2147483647, 2147483647, ShRect, 0).Area(), int64_t(2147483647) * 2147483647);
  EXPECT_THROW(TQelShBasic(2147483647, ShOctagon, 0).Scale(2), ERangeError);
}

// ---------------------------------------------------------------------------------------------
// Growing, shrinking and compensating

TEST(QelShapes, ChangeAreaScalesEveryLinearSize) {
  TQelShBasic round(1000000, ShRound, 0);
  // The argument is a percentage of area, so lengths grow by its root: sqrt(1.21) = 1.1 turns
  // 1000000 into 1100000.
  EXPECT_TRUE(round.ChangeArea(21));
  EXPECT_EQ(round.Width(), 1100000);
  EXPECT_EQ(box(round.BoundBox), box(-500000, -500000, 500000, 500000));  // not recalculated
  // Changes of 100 percent or more either way are refused by returning false, and the width stays
  // as it was. The accepted values in this test run from -75 to 99.
  for (int outside : {100, -100, 1000}) {
    EXPECT_FALSE(round.ChangeArea(outside));
    EXPECT_EQ(round.Width(), 1100000);
  }

  TQelShThermal thermal(1000000, 500000, 100000, 4, ShRound, 0);
  // A quarter of the area remains, so each length is halved: the hole and the spokes shrink along
  // with the outside.
  EXPECT_TRUE(thermal.ChangeArea(-75));
  EXPECT_EQ(thermal.Width(), 500000);
  EXPECT_EQ(thermal.Inner(), 250000);
  EXPECT_EQ(thermal.SpokeWidth(), 50000);

  TQelShMoire moire(1000000, 100000, 60000, 3, 40000, 1200000, 0);
  EXPECT_TRUE(moire.ChangeArea(99));  // sizes x sqrt(1.99)
  const double f = std::sqrt(1.99);
  EXPECT_EQ(moire.Width(), std::lround(1000000 * f));
  EXPECT_EQ(moire.RingWidth(), std::lround(100000 * f));
  EXPECT_EQ(moire.RingGap(), std::lround(60000 * f));
  EXPECT_EQ(moire.SpokeWidth(), std::lround(40000 * f));
  EXPECT_EQ(moire.SpokeLength(), std::lround(1200000 * f));
  // The ring count is a number, not a length, and must stay out of the scaling.
  EXPECT_EQ(moire.RingCount(), 3);

  TQelShRounded rounded(2000000, 1000000, 400000, ShRound, 0, true, true, true, true);
  EXPECT_EQ(rounded.Cut(), 400000);
  // The corner cut scales with the sides, which keeps the pad's proportions: 400000 * 0.5 =
  // 200000.
  EXPECT_TRUE(rounded.ChangeArea(-75));
  EXPECT_EQ(rounded.Width(), 1000000);
  EXPECT_EQ(rounded.Height(), 500000);
  EXPECT_EQ(rounded.Cut(), 200000);

  TQelShDrillTool tool(1000000, true);
  EXPECT_TRUE(tool.ChangeArea(21));
  EXPECT_EQ(tool.Width(), 1100000);
  EXPECT_FALSE(tool.ChangeArea(-100));

  TQelShBasic huge(2000000000, ShRound, 0);
  // 2000000000 * sqrt(1.99) is about 2.82e9, past the 32-bit limit of 2147483647. The percentage
  // itself is allowed, so this raises rather than returning false.
  EXPECT_THROW(huge.ChangeArea(99), ERangeError);
}

TEST(QelShapes, CompensateGrowsCopperAndShrinksHolesAndGaps) {
  TQelShThermal thermal(1000000, 500000, 100000, 4, ShRound, 0);
  // The amount is added once to a whole width, not once per side: 1000000 becomes 1020000, that is
  // 10000 on each edge. The hole takes it with the opposite sign, since growing copper closes it
  // in.
  thermal.Compensate(20000);
  EXPECT_EQ(thermal.Width(), 1020000);
  EXPECT_EQ(thermal.Inner(), 480000);
  EXPECT_EQ(thermal.SpokeWidth(), 120000);

  TQelShMoire moire(1000000, 100000, 60000, 3, 40000, 1200000, 0);
  // A negative amount thins the copper, so the gap between rings is the one size that gets larger:
  // 60000 + 10000 = 70000.
  moire.Compensate(-10000);
  EXPECT_EQ(moire.Width(), 990000);
  EXPECT_EQ(moire.RingWidth(), 90000);
  EXPECT_EQ(moire.RingGap(), 70000);
  EXPECT_EQ(moire.SpokeWidth(), 30000);
  EXPECT_EQ(moire.SpokeLength(), 1190000);

  TQelShRect rect(2000000, 1000000, ShRect, 0);
  rect.Compensate(1000);
  EXPECT_EQ(rect.Width(), 2001000);
  EXPECT_EQ(rect.Height(), 1001000);

  TQelShBasic big(2147483000, ShRound, 0);
  // 2147483000 + 1000 is past 2147483647. The integer addition raises EIntOverflow, whereas
  // scaling out of range raises ERangeError; callers that catch one do not thereby catch the
  // other.
  EXPECT_THROW(big.Compensate(1000), EIntOverflow);
  // The outer width could take the change, but the inner one would fall to -2147484000, below the
  // 32-bit minimum. The outer width must still be 1000 afterwards, so the new sizes have to be
  // worked out before any is stored.
  TQelShDonut ring(1000, -2147483000, ShRound, 0);
  EXPECT_THROW(ring.Compensate(1000), EIntOverflow);
  EXPECT_EQ(ring.Width(), 1000);  // nothing half-done
}

// ---------------------------------------------------------------------------------------------
// Rotation, mirroring, scaling

TEST(QelShapes, ChangesOnRotation) {
  // clang-format off
  const struct { const char* name; ShapeFactory shape; double rotation; bool changes; } cases[] = {
      {"RoundNever",            make<TQelShBasic>(1000, ShRound, 0.0f), 33.0, false},
      {"SquareQuarterTurn",     make<TQelShBasic>(1000, ShSquare, 0.0f), 90.0, false},
      {"SquareOddAngle",        make<TQelShBasic>(1000, ShSquare, 0.0f), 45.0, true},
      {"SquareAlreadyTurned",   make<TQelShBasic>(1000, ShSquare, 10.0f), 90.0, true},
      {"OctagonQuarterTurn",    make<TQelShBasic>(1000, ShOctagon, 0.0f), -270.0, false},
      {"HexagonQuarterTurn",    make<TQelShBasic>(1000, ShHexagon, 0.0f), 90.0, true},
      {"RoundDonut",            make<TQelShDonut>(1000, 500, ShRound, 0.0f), 12.0, false},
      {"RoundBrush",            make<TQelShBrush>(1000, ShRound, 0.0f), 12.0, false},
      {"Moire",                 make<TQelShMoire>(1000, 10, 10, 2, 10, 900, 0.0f), 90.0, true},
      {"ThermalFourSpokes",     make<TQelShThermal>(1000, 500, 100, 4, ShRound, 0.0f), 45.0, false},
      {"ThermalTwoSpokes",      make<TQelShThermal>(1000, 500, 100, 2, ShRound, 0.0f), 180.0, true},
      {"ThermalThreeSpokes",    make<TQelShThermal>(1000, 500, 100, 3, ShRound, 0.0f), 120.0, true},
      {"RectHalfTurn",          make<TQelShRect>(2000, 1000, ShRect, 0.0f), -180.0, false},
      {"RectQuarterTurn",       make<TQelShRect>(2000, 1000, ShRect, 0.0f), 90.0, true},
      {"TriangleHalfTurn",      make<TQelShRect>(2000, 1000, ShTriangle, 0.0f), 180.0, true},
      {"DrillTool",             make<TQelShDrillTool>(1000, true), 37.0, false},
      {"UserShape",             make<TQelShUserShape>(), 180.0, true},
      {"RoundedAllCornersHalfTurn", make<TQelShRounded>(2000, 1000, 100, ShRound, 0.0f, true, true, true, true), 180.0, false},
      // A rounded pad turned by a quarter is another pad: it must get its own turned copy.
      {"RoundedAllCornersQuarterTurn", make<TQelShRounded>(2000, 1000, 100, ShRound, 0.0f, true, true, true, true), 90.0, true},
      {"RoundedAllCornersOddAngle", make<TQelShRounded>(2000, 1000, 100, ShRound, 0.0f, true, true, true, true), 30.0, true},
      {"RoundedOneCornerHalfTurn", make<TQelShRounded>(2000, 1000, 100, ShRound, 0.0f, false, false, false, true), 180.0, true},
      {"RoundedOppositeCornersHalfTurn", make<TQelShRounded>(2000, 1000, 100, ShRound, 0.0f, true, false, true, false), 180.0, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // True means the turned pad is different copper. The answer depends on the symmetry of the
    // shape and on its present angle: an upright square survives a quarter turn, but one already
    // at 10 degrees counts as changed. A rounded pad with corners at SW and NE survives a half
    // turn because the two trade places, while one with a single rounded corner does not.
    EXPECT_EQ(c.shape()->ChangesOnRotation(c.rotation), c.changes);
  }
}

TEST(QelShapes, RotateTurnsQuarterTurnsExactlyAndAddsOtherAngles) {
  TQelShBasic square(1000000, ShSquare, 0);
  // An angle that is no quarter turn is added to the stored rotation and leaves the width alone.
  square.Rotate(45);
  EXPECT_FLOAT_EQ(square.Rotation(), 45);
  EXPECT_EQ(box(square.BoundBox), box(-500000, -500000, 500000, 500000));  // not recalculated
  square.Rotate(90);  // 45 is no quarter: the angle adds
  EXPECT_FLOAT_EQ(square.Rotation(), 135);

  TQelShBasic upright(1000000, ShSquare, 0);
  // An upright square looks the same after a quarter turn, so no angle is recorded.
  upright.Rotate(90);
  EXPECT_FLOAT_EQ(upright.Rotation(), 0);

  // clang-format off
  const struct { const char* name; double rotation; int32_t width, height; std::string box; } turns[] = {
      {"Quarter",          90, 1000000, 2000000, box(-500000, -1000000, 500000, 1000000)},
      {"Half",            180, 2000000, 1000000, box(-1000000, -500000, 1000000, 500000)},
      {"ThreeQuarters",   270, 1000000, 2000000, box(-500000, -1000000, 500000, 1000000)},
      {"MinusQuarter",    -90, 1000000, 2000000, box(-500000, -1000000, 500000, 1000000)},
      {"FullTurnPlusOne", 450, 1000000, 2000000, box(-500000, -1000000, 500000, 1000000)},
      {"FullTurn",        360, 2000000, 1000000, box(-1000000, -500000, 1000000, 500000)},
  };
  // clang-format on
  for (const auto& t : turns) {
    SCOPED_TRACE(t.name);
    TQelShRect rect(2000000, 1000000, ShRect, 0);
    // Quarter turns of an upright rectangle are done by swapping width and height, which keeps the
    // rotation at 0 and the numbers exact. The angle is first brought into one turn: 450 acts as
    // 90, and -90 swaps the sides just as 270 does. Unlike the 45 degree turn above, the box is
    // brought up to date too.
    rect.Rotate(t.rotation);
    EXPECT_EQ(rect.Width(), t.width);
    EXPECT_EQ(rect.Height(), t.height);
    EXPECT_FLOAT_EQ(rect.Rotation(), 0);
    EXPECT_EQ(box(rect.BoundBox), t.box);
  }
}

TEST(QelShapes, Rotate90) {
  TQelShRect rect(2000000, 1000000, ShRect, 0);
  rect.Rotate90(true);
  EXPECT_EQ(rect.Width(), 1000000);
  EXPECT_EQ(rect.Height(), 2000000);
  EXPECT_EQ(box(rect.BoundBox), box(-500000, -1000000, 500000, 1000000));

  // A triangle has no half-turn symmetry, so swapping its sides would lose which way it points.
  // The turn goes into the angle instead, 90 counter-clockwise or 270 clockwise, the width stays
  // 2000000, and the box is still the turned one.
  for (auto [ccw, expected] : {std::pair{false, 270.0f}, std::pair{true, 90.0f}}) {
    TQelShRect triangle(2000000, 1000000, ShTriangle, 0);
    triangle.Rotate90(ccw);
    EXPECT_FLOAT_EQ(triangle.Rotation(), expected);
    EXPECT_EQ(triangle.Width(), 2000000);
    EXPECT_EQ(box(triangle.BoundBox), box(-500000, -1000000, 500000, 1000000));
  }

  // An oval also keeps its sides and stores the angle, and at 90 its style becomes ShsOval90. A
  // second turn returns to 0 rather than 180, because a half-turned oval is the same oval.
  TQelShRect oval(3000000, 1000000, ShOval, 0);
  oval.Rotate90(false);
  EXPECT_FLOAT_EQ(oval.Rotation(), 90);
  EXPECT_EQ(oval.GetShapeStyle(), ShsOval90);
  EXPECT_EQ(box(oval.BoundBox), box(-500000, -1500000, 500000, 1500000));
  oval.Rotate90(false);
  EXPECT_FLOAT_EQ(oval.Rotation(), 0);
  EXPECT_EQ(oval.Width(), 3000000);

  TQelShBasic hexagon(1000000, ShHexagon, 300);
  // 300 + 90 = 390 is wrapped to 30.
  hexagon.Rotate90(true);
  EXPECT_FLOAT_EQ(hexagon.Rotation(), 30);
  TQelShBasic square(1000000, ShSquare, 0);
  square.Rotate90(false);
  EXPECT_FLOAT_EQ(square.Rotation(), 0);
}

// A composite whose pieces lie off its origin covers the mirror image of its box once mirrored:
// the pads drawn with it are measured, selected and checked by that box.
TEST(QelShapes, MirroredCompositeCoversTheMirrorImageOfItsBox) {
  for (const bool xMirror : {true, false}) {
    SCOPED_TRACE(xMirror);
    // The circle covers 4 to 6 mm by 2 to 4 mm and the bar 0.5 to 1.5 mm by -2 to 2 mm; together
    // they give the asserted box. No side of it is the negative of its opposite, so a box left as
    // it was, or mirrored across the wrong axis, cannot pass.
    TQelShUserShape composite;
    composite.AddShape(std::make_unique<TQelShBasic>(2000000, ShRound, 0), 5000000, 3000000, true);
    composite.AddShape(std::make_unique<TQelShRect>(1000000, 4000000, ShRect, 0), 1000000, 0, true);
    ASSERT_EQ(composite.BoundBox, TQelBox(500000, -2000000, 6000000, 4000000));
    composite.Mirror(xMirror);
    // Mirroring negates the sides and also swaps them: with xMirror the old east edge 6000000
    // becomes the new west edge -6000000. Negating without the swap would leave a box whose west
    // lies east of its east.
    EXPECT_EQ(composite.BoundBox, xMirror ? TQelBox(-6000000, -2000000, -500000, 4000000)
                                          : TQelBox(500000, -4000000, 6000000, 2000000));
    EXPECT_EQ(composite.BoundBox, composite.CalculateBoundingBox());  // the pieces agree
    // An outline aperture drawn off its origin likewise.
    auto outline = TQelShPolygonShape::CreateOuterRectangle(TQelBox(1000000, 2000000, 4000000, 3000000));
    // Here the distance from the origin is in the contour itself and not in a primitive's offset,
    // so the contour has to be mirrored as well.
    outline->Mirror(xMirror);
    EXPECT_EQ(outline->BoundBox, xMirror ? TQelBox(-4000000, 2000000, -1000000, 3000000)
                                         : TQelBox(1000000, -3000000, 4000000, -2000000));
  }
}

TEST(QelShapes, MirrorChangesOnlyTheRotation) {
  // clang-format off
  const struct { const char* name; ShapeFactory shape; bool xMirror; float rotation; } cases[] = {
      {"SquareAt90",       make<TQelShBasic>(1000000, ShSquare, 90.0f), true, 0},
      {"RoundAt0",         make<TQelShBasic>(1000000, ShRound, 0.0f), true, 0},
      {"HexagonAt10",      make<TQelShBasic>(1000000, ShHexagon, 10.0f), true, 170},
      {"OctagonAt200",     make<TQelShBasic>(1000000, ShOctagon, 200.0f), false, -20},
      {"TriangleRect",     make<TQelShRect>(2000000, 1000000, ShTriangle, 30.0f), true, -30},
      {"PnpX",             make<TQelShBasic>(1000000, ShPnp, 30.0f), true, 330},
      {"PnpY",             make<TQelShBasic>(1000000, ShPnp, 30.0f), false, 150},
      {"RectAt0",          make<TQelShRect>(2000000, 1000000, ShRect, 0.0f), true, 0},
      {"RectAt30",         make<TQelShRect>(2000000, 1000000, ShRect, 30.0f), true, 150},
      {"DonutAt0",         make<TQelShDonut>(1000000, 500000, ShSquare, 0.0f), true, 180},
      {"RoundedKeeps180",  make<TQelShRounded>(2000000, 1000000, 100000, ShRound, 0.0f, true, true, true, true), true, 180},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = c.shape();
    const TQelBox before = s->BoundBox;
    // The new angle depends on the kind: 180 - 10 = 170 for the hexagon, 180 - 200 = -20 for the
    // octagon, -30 for the triangle. The PNP mark ends at 360 - 30 = 330 in X and at 180 - 30 =
    // 150 in Y. The octagon and triangle show that a negative result is not wrapped.
    s->Mirror(c.xMirror);
    // The rotation belongs to the primitive class, not to the shape base. The static cast is valid
    // because each row of this table builds a primitive; a composite added here would need a
    // different check.
    EXPECT_FLOAT_EQ(static_cast<TQelShPrimitive&>(*s).Rotation(), c.rotation);
    // These apertures are centred on their own origin, so the mirror image of the box is the same
    // box.
    EXPECT_EQ(box(s->BoundBox), box(before));
  }
}

TEST(QelShapes, ScaleRecalculatesTheBox) {
  TQelShRect rect(2000000, 1000000, ShRect, 0);
  // The factor applies to lengths, not to area as in ChangeArea: 2 doubles both sides.
  rect.Scale(2);
  EXPECT_EQ(rect.Width(), 4000000);
  EXPECT_EQ(rect.Height(), 2000000);
  EXPECT_EQ(box(rect.BoundBox), box(-2000000, -1000000, 2000000, 1000000));

  TQelShMoire moire(1000000, 100000, 100000, 3, 50000, 3000000, 0);
  EXPECT_EQ(box(moire.BoundBox), box(-1500000, -1500000, 1500000, 1500000));
  moire.Scale(2);
  EXPECT_EQ(moire.SpokeLength(), 6000000);
  EXPECT_EQ(box(moire.BoundBox),
            box(-1000000, -1000000, 1000000, 1000000));  // the square of the width

  TQelShThermal thermal(1000000, 500000, 100000, 4, ShRound, 0);
  thermal.Scale(0.5);
  EXPECT_EQ(thermal.Width(), 500000);
  EXPECT_EQ(thermal.Inner(), 250000);
  EXPECT_EQ(thermal.SpokeWidth(), 50000);

  TQelShRounded rounded(2000000, 1000000, 400000, ShRound, 0, true, true, true, true);
  // 400000 * 1.5 = 600000 stays below half of the new height, 750000, so the scaled cut is not
  // limited.
  rounded.Scale(1.5);
  EXPECT_EQ(rounded.Cut(), 600000);
  EXPECT_EQ(box(rounded.BoundBox), box(-1500000, -750000, 1500000, 750000));

  TQelShDrillTool tool(300000, true);
  tool.Scale(2);
  EXPECT_EQ(box(tool.BoundBox), box(-300000, -300000, 300000, 300000));

  TQelShRect huge(2000000000, 1, ShRect, 0);
  // 2000000000 * 2 does not fit 32 bits and raises ERangeError. A factor that is not a number
  // raises another type, EInvalidOp.
  EXPECT_THROW(huge.Scale(2), ERangeError);
  EXPECT_THROW(huge.Scale(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
}

// Angles that can never be normalised are refused at once; huge finite ones return promptly.
TEST(QelShapes, NonFiniteRotationsRaise) {
  const double inf = std::numeric_limits<double>::infinity(),
               nan = std::numeric_limits<double>::quiet_NaN();
  for (double bad : {inf, -inf, nan}) {
    SCOPED_TRACE(bad);
    // Converting to float keeps infinities and NaN as they are, so the constructor sees the bad
    // value itself.
    EXPECT_THROW(TQelShBasic(1000, ShSquare, float(bad)), ERangeError);
    TQelShRect rect(2000, 1000, ShRect, 0);
    EXPECT_THROW(rect.SetRotation(float(bad)), ERangeError);
    EXPECT_THROW(rect.Rotate(bad), ERangeError);
    // After both refused calls the angle is still 0: a bad value must be rejected before anything
    // is stored.
    EXPECT_FLOAT_EQ(rect.Rotation(), 0);
    TQelShUserShape composite;
    // The composite is empty, so the check cannot be left to its primitives; it has to happen in
    // the composite itself.
    EXPECT_THROW(composite.Rotate(bad), ERangeError);
  }
  TQelShBasic pnp(1000, ShPnp, 0);
  // Floats near 1e30 lie far more than 360 apart, so taking 360 away gives the same number back.
  // The angle has to be reduced in a single step, such as a remainder.
  pnp.SetRotation(1e30f);
  pnp.Rotate90(true);  // a loop subtracting 360 would never end here
  EXPECT_GE(pnp.Rotation(), 0);
  EXPECT_LT(pnp.Rotation(), 360);
  pnp.SetRotation(-1e30f);
  pnp.Mirror(true);
  // A mirrored angle may be negative, so the allowed range here is open on both sides, unlike the
  // 0 to 360 expected after Rotate90.
  EXPECT_GT(pnp.Rotation(), -360);
  EXPECT_LT(pnp.Rotation(), 360);
  TQelShRect rect(2000, 1000, ShRect, 0);
  rect.Rotate(1e30);
  EXPECT_TRUE(std::isfinite(rect.Rotation()));
}

// ---------------------------------------------------------------------------------------------
// Equality, similarity, copies

TEST(QelShapes, SamePropertiesComparesEveryDimension) {
  // Takes the shape over, sets its attribute and hands it back, so that a row can hold two
  // apertures differing in that text alone.
  auto withAttr = [](std::unique_ptr<TQelShape> s, const char* attr) {
    s->Attr = QString::fromLatin1(attr);
    return s;
  };
  // clang-format off
  const struct { const char* name; ShapeFactory a, b; bool same; } cases[] = {
      {"WidthWithin100",      make<TQelShBasic>(1000000, ShRound, 0.0f), make<TQelShBasic>(1000100, ShRound, 0.0f), true},
      {"WidthBeyond100",      make<TQelShBasic>(1000000, ShRound, 0.0f), make<TQelShBasic>(1000101, ShRound, 0.0f), false},
      {"OtherStyle",          make<TQelShBasic>(1000000, ShRound, 0.0f), make<TQelShBasic>(1000000, ShSquare, 0.0f), false},
      {"RotationWithinTenth", make<TQelShBasic>(1000000, ShSquare, 10.0f), make<TQelShBasic>(1000000, ShSquare, 10.05f), true},
      {"RotationBeyondTenth", make<TQelShBasic>(1000000, ShSquare, 10.0f), make<TQelShBasic>(1000000, ShSquare, 10.2f), false},
      {"OtherClass",          make<TQelShBasic>(1000000, ShRound, 0.0f), make<TQelShBrush>(1000000, ShRound, 0.0f), false},
      {"OtherAttr",           [&] { return withAttr(std::make_unique<TQelShBasic>(1000, ShRound, 0), "a"); },
                              [&] { return withAttr(std::make_unique<TQelShBasic>(1000, ShRound, 0), "b"); }, false},
      // Different holes, spokes and rings are different copper.
      {"DonutInner",          make<TQelShDonut>(500000, 200000, ShRound, 0.0f), make<TQelShDonut>(500000, 300000, ShRound, 0.0f), false},
      {"DonutInnerWithin100", make<TQelShDonut>(500000, 200000, ShRound, 0.0f), make<TQelShDonut>(500000, 200050, ShRound, 0.0f), true},
      {"ThermalSpokeWidth",   make<TQelShThermal>(1000000, 500000, 100000, 4, ShRound, 0.0f), make<TQelShThermal>(1000000, 500000, 150000, 4, ShRound, 0.0f), false},
      {"ThermalSpokeCount",   make<TQelShThermal>(1000000, 500000, 100000, 4, ShRound, 0.0f), make<TQelShThermal>(1000000, 500000, 100000, 3, ShRound, 0.0f), false},
      {"ThermalInner",        make<TQelShThermal>(1000000, 500000, 100000, 4, ShRound, 0.0f), make<TQelShThermal>(1000000, 600000, 100000, 4, ShRound, 0.0f), false},
      {"ThermalEqual",        make<TQelShThermal>(1000000, 500000, 100000, 4, ShRound, 0.0f), make<TQelShThermal>(1000000, 500000, 100000, 4, ShRound, 0.0f), true},
      {"MoireRingCount",      make<TQelShMoire>(1000000, 10000, 10000, 3, 1000, 900000, 0.0f), make<TQelShMoire>(1000000, 10000, 10000, 4, 1000, 900000, 0.0f), false},
      {"MoireRingGap",        make<TQelShMoire>(1000000, 10000, 10000, 3, 1000, 900000, 0.0f), make<TQelShMoire>(1000000, 10000, 20000, 3, 1000, 900000, 0.0f), false},
      {"MoireRingWidth",      make<TQelShMoire>(1000000, 10000, 10000, 3, 1000, 900000, 0.0f), make<TQelShMoire>(1000000, 20000, 10000, 3, 1000, 900000, 0.0f), false},
      {"MoireSpokeLength",    make<TQelShMoire>(1000000, 10000, 10000, 3, 1000, 900000, 0.0f), make<TQelShMoire>(1000000, 10000, 10000, 3, 1000, 800000, 0.0f), false},
      {"MoireEqual",          make<TQelShMoire>(1000000, 10000, 10000, 3, 1000, 900000, 0.0f), make<TQelShMoire>(1000000, 10000, 10000, 3, 1000, 900000, 0.0f), true},
      {"RectHeight",          make<TQelShRect>(2000000, 1000000, ShRect, 0.0f), make<TQelShRect>(2000000, 1000200, ShRect, 0.0f), false},
      {"RoundedCut",          make<TQelShRounded>(2000000, 1000000, 100000, ShRound, 0.0f, true, true, true, true), make<TQelShRounded>(2000000, 1000000, 100200, ShRound, 0.0f, true, true, true, true), false},
      {"RoundedCorners",      make<TQelShRounded>(2000000, 1000000, 100000, ShRound, 0.0f, true, true, true, true), make<TQelShRounded>(2000000, 1000000, 100000, ShRound, 0.0f, true, true, true, false), false},
      {"ToolsNPxAndNPy",      [] { auto t = std::make_unique<TQelShDrillTool>(300000, true); t->SetName("NPx"); return std::unique_ptr<TQelShape>(std::move(t)); },
                              [] { auto t = std::make_unique<TQelShDrillTool>(300000, true); t->SetName("NPy"); return std::unique_ptr<TQelShape>(std::move(t)); }, true},
      {"ToolsNPAndPlated",    make<TQelShDrillTool>(300000, false), [] { auto t = std::make_unique<TQelShDrillTool>(300000, true); t->SetName("T1"); return std::unique_ptr<TQelShape>(std::move(t)); }, false},
      {"ToolsOtherDepth",     make<TQelShDrillTool>(300000, 300000, DrCarbide, 0, 0, 0), make<TQelShDrillTool>(300000, 300000, DrCarbide, 0, 0, 1), false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = c.a(), b = c.b();
    // Lengths may differ by up to 100 units: 1000100 matches 1000000 but 1000101 does not. For
    // angles, 0.05 degrees apart is equal and 0.2 is not. Class, style, attribute, spoke and ring
    // counts and the corner flags must match. Two drill tools named NPx and NPy count as the same,
    // while NP and T1 do not.
    EXPECT_EQ(a->SameProperties(*b), c.same);
    // Asked the other way round as well, since a comparison that looked at one side's fields alone
    // could answer differently.
    EXPECT_EQ(b->SameProperties(*a), c.same);
  }
}

TEST(QelShapes, UserShapesWithOtherExposuresDiffer) {
  // A 1.0 mm disc with a 0.4 mm disc on top of it. Added clear, the second one cuts a hole and
  // makes a ring; added dark, it changes nothing in the first. Sizes and offsets are the same
  // either way.
  auto build = [](bool secondDark) {
    auto u = std::make_unique<TQelShUserShape>();
    u->AddShape(std::make_unique<TQelShBasic>(1000000, ShRound, 0), 0, 0, true);
    u->AddShape(std::make_unique<TQelShBasic>(400000, ShRound, 0), 0, 0, secondDark);
    return u;
  };
  const auto ring = build(false), disc = build(true);
  // The clear primitive is tagged, but tags are no dimension: only the exposure tells them apart.
  EXPECT_FALSE(ring->SameProperties(*disc));
  EXPECT_TRUE(ring->SameProperties(*build(false)));
  const auto moved = build(false);
  moved->Rotate90(true);
  EXPECT_TRUE(ring->SameProperties(*moved));  // round primitives at the origin: nothing moved
  auto offset = std::make_unique<TQelShUserShape>();
  offset->AddShape(std::make_unique<TQelShBasic>(1000000, ShRound, 0), 0, 0, true);
  // One unit off centre is enough to make the composites differ: offsets do not get the 100 unit
  // tolerance that lengths have.
  offset->AddShape(std::make_unique<TQelShBasic>(400000, ShRound, 0), 1, 0, false);
  EXPECT_FALSE(ring->SameProperties(*offset));
}

TEST(QelShapes, IsSimilar) {
  const TQelShRect wide(2000000, 1000000, ShRect, 0);
  // Only the proportions are compared, 2:1 in both, so neither the doubled size nor the other
  // style matters.
  EXPECT_TRUE(wide.IsSimilar(TQelShRect(4000000, 2000000, ShOval, 0)));
  // 4000000 / 2000800 is about 1.9992, 0.04 percent off 2 and accepted. The next case, 1.996, is
  // 0.2 percent off and refused.
  EXPECT_TRUE(wide.IsSimilar(TQelShRect(4000000, 2000800, ShRect, 0)));
  EXPECT_FALSE(wide.IsSimilar(TQelShRect(4000000, 2004000, ShRect, 0)));
  EXPECT_FALSE(wide.IsSimilar(TQelShRect(1000000, 2000000, ShRect, 0)));  // orientation counts
  EXPECT_FALSE(wide.IsSimilar(TQelShBasic(1000000, ShSquare, 0)));
  // With a zero width there is no ratio to compare. Two zero widths count as similar whatever
  // their heights, and a zero width is not similar to a non-zero one.
  EXPECT_TRUE(TQelShRect(0, 5, ShRect, 0).IsSimilar(TQelShRect(0, 9, ShRect, 0)));
  EXPECT_FALSE(TQelShRect(0, 5, ShRect, 0).IsSimilar(TQelShRect(1, 9, ShRect, 0)));
}

TEST(QelShapes, CloneMakesTurnedCopiesOfItsOwnClass) {
  TQelShRect rect(2000000, 1000000, ShRect, 30);
  rect.SetTag(12);
  rect.Purpose = QStringLiteral("SMDPad");
  rect.Attr = QStringLiteral("x");
  // The arguments are a further rotation and a mirror flag. The mirror takes the rectangle's 30
  // degrees to 180 - 30 = 150.
  const auto copy = rect.Clone(0, true);
  // Applied to a reference to a polymorphic object, typeid gives its real class. This catches a
  // copy made as the base class, which the static type of the pointer would hide.
  const TQelShape& copyShape = *copy;
  ASSERT_EQ(typeid(copyShape), typeid(TQelShRect));
  // A copy is an object of its own and gets a new ID, while the tag, purpose and attribute are
  // carried over.
  EXPECT_NE(copy->ID(), rect.ID());
  EXPECT_EQ(copy->Tag(), 12);
  EXPECT_EQ(copy->Purpose, rect.Purpose);
  EXPECT_EQ(copy->Attr, rect.Attr);
  EXPECT_FLOAT_EQ(static_cast<TQelShRect&>(*copy).Rotation(), 150);  // mirrored

  // The turn is applied but the mirror flag is not: had it been, the hexagon would stand at 180 -
  // 15 = 165.
  const auto turned = TQelShBasic(1000000, ShHexagon, 0).Clone(15, true);
  EXPECT_FLOAT_EQ(static_cast<TQelShBasic&>(*turned).Rotation(), 15);  // basics ignore the mirror

  // A single rounded corner makes the pad asymmetric, so an applied mirror would show up in the
  // comparison below.
  const TQelShRounded rounded(2000000, 1000000, 100000, ShRound, 0, false, false, false, true);
  const auto roundedCopy = rounded.Clone(0, true);
  const TQelShape& roundedCopyShape = *roundedCopy;
  ASSERT_EQ(typeid(roundedCopyShape), typeid(TQelShRounded));
  EXPECT_TRUE(roundedCopy->SameProperties(rounded));  // the mirror is not applied

  // A brush copy takes neither the 45 degrees nor the mirror.
  const auto brush = TQelShBrush(100000, ShSquare, 0).Clone(45, true);
  const TQelShape& brushShape = *brush;
  ASSERT_EQ(typeid(brushShape), typeid(TQelShBrush));
  EXPECT_FLOAT_EQ(static_cast<TQelShBrush&>(*brush).Rotation(), 0);

  TQelShDrillTool tool(300000, false);
  // The name NP comes from building the tool as unplated. It has to survive the copy, because
  // comparing tools looks at it.
  const auto toolCopy = tool.Clone(90, true);
  EXPECT_EQ(toolCopy->Name(), QStringLiteral("NP"));
  EXPECT_TRUE(toolCopy->SameProperties(tool));

  // The plain primitive class cannot clone itself: it raises, so a concrete class needs its own
  // version.
  EXPECT_THROW(TQelShPrimitive(1000, ShRound, 0).Clone(0, false), EAssertionFailed);
}

// ---------------------------------------------------------------------------------------------
// Texts

TEST(QelShapes, ToStringDescribesTheAperture) {
  // This is U+00BA, the ordinal indicator, and not the similar looking degree sign U+00B0. The
  // expected text and the produced one have to use the same character.
  const QString deg(QChar(0x00BA));
  TQelShThermal thermal(1000000, 500000, 100000, 4, ShRound, 22.5f);
  thermal.Purpose = QStringLiteral("ThermalRelief");
  // Only the end of the text is compared, so whatever stands before the purpose line is not pinned
  // here. A rotation other than 0 is followed by CCW, as the contrast with the rectangle below
  // shows.
  EXPECT_TRUE(thermal.ToString().endsWith(
      QStringLiteral(
          "\r\n.AperFunction: ThermalRelief\r\nStyle: Round donut thermal\r\nRotation: 22.5") +
      deg +
      QStringLiteral(" CCW\r\nWidth: 1.0 mm\r\nInner width: 0.5 mm\r\n4 Spokes: 0.1 mm width")))
      << thermal.ToString().toStdString();

  // Lengths are written in millimetres with as many decimals as they need, up to six, and at least
  // one: 1234567 gives 1.234567, while 1000000 gives 1.0.
  const TQelShRect rect(1234567, 1000, ShRect, 0);
  EXPECT_TRUE(
      rect.ToString().endsWith(QStringLiteral("\r\nStyle: Rectangle\r\nRotation: 0") + deg +
                               QStringLiteral("\r\nWidth: 1.234567 mm\r\nHeight: 0.001 mm")))
      << rect.ToString().toStdString();

  const TQelShMoire moire(1000000, 100000, 50000, 3, 20000, 1200000, 0);
  EXPECT_TRUE(moire.ToString().endsWith(QStringLiteral(
      "\r\n3 rings (0.1 mm width, 0.05 mm gap)\r\nSpokes: 0.02 mm width, 1.2 mm length")));

  // clang-format off
  const struct { bool sw, se, ne, nw; TQelShapeEnum style; const char* tail; } corners[] = {
      {false, false, false, true, ShRound,   "0.25 mm radius at NWcorner"},
      {true, false, true, true,   ShRound,   "0.25 mm radius at SW NW NEcorners"},
      {true, true, true, true,    ShChamfer, "0.25 mm chamfered at all corners"},
      {false, false, false, false, ShRound,  "0.25 mm radius at nocorner"},
  };
  // clang-format on
  for (const auto& c : corners) {
    // The requested cut of 400000 exceeds half the height, so it is limited to 500000 / 2 =
    // 250000. That is why the texts say 0.25 mm. The flags are passed as SW, SE, NE, NW, but the
    // text lists NW before NE.
    const TQelShRounded r(1000000, 500000, 400000, c.style, 0, c.sw, c.se, c.ne, c.nw);
    EXPECT_TRUE(
        r.ToString().endsWith(QStringLiteral("Height: 0.5 mm\r\n") + QString::fromLatin1(c.tail)))
        << r.ToString().toStdString();
  }

  // The arguments are the width, the original width, the kind of tool, the upper and lower
  // tolerance and the depth, as the expected text shows. A tool built from a width alone prints no
  // original diameter.
  TQelShDrillTool tool(1000000, 1100000, DrRouter, 50000, 0, 2000000);
  EXPECT_TRUE(tool.ToString().endsWith(QStringLiteral(
      "\r\nRouter tool with 1.0 mm diameter\r\nOriginal diameter: 1.1 mm\r\nTolerance: +0.05 -0.0 "
      "mm\r\nDepth: 2.0 mm")))
      << tool.ToString().toStdString();
  EXPECT_FALSE(TQelShDrillTool(1000000, true).ToString().contains(QStringLiteral("Original")));

  TQelShUserShape u;
  u.AddShape(std::make_unique<TQelShBasic>(1000000, ShRound, 0), 0, 0, true);
  u.AddShape(std::make_unique<TQelShBasic>(400000, ShRound, 0), 1500000, -250000, false);
  const QString text = u.ToString();
  // A composite lists its primitives with exposure, index and offset, each followed by the
  // primitive's own text. The tag shown there equals the index, because AddShape sets it.
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nDark primitive: 0 at (0.0, 0.0)\r\nTQelShBasic")));
  EXPECT_TRUE(text.contains(
      QStringLiteral("\r\nClear primitive: 1 at (1.5, -0.25)\r\nTQelShBasic (Tag: 1)")));
  EXPECT_FALSE(text.contains(QStringLiteral(".AperFunction")));
}

// ---------------------------------------------------------------------------------------------
// User shapes

TEST(QelShapes, AddShapeOwnsAndPlacesPrimitives) {
  TQelShUserShape u;
  // Ownership moves to the composite, and the return value is the index of the new primitive. The
  // same index finds its offset and its exposure, so the three lists must stay equally long and in
  // the same order.
  EXPECT_EQ(u.AddShape(std::make_unique<TQelShRect>(2000000, 1000000, ShRect, 0), 500000, 0, true),
            0);
  EXPECT_EQ(u.AddShape(std::make_unique<TQelShBasic>(400000, ShRound, 0), -1000000, 300000, false),
            1);
  EXPECT_EQ(u.Prims().GetItem(0)->Tag(), 0);
  EXPECT_EQ(u.Prims().GetItem(1)->Tag(), 1);
  EXPECT_EQ(u.Exps(), (TQelBooleans{true, false}));
  // The clear circle counts too: it spans -1200000 to -800000 and alone sets the west edge.
  EXPECT_EQ(box(u.BoundBox), box(-1200000, -500000, 1500000, 500000));
  // A composite put together by hand reports the area of its box, 2700000 * 1000000, without
  // regard to gaps or clear parts.
  EXPECT_EQ(u.Area(), u.BoundBox.GetArea());
  EXPECT_EQ(u.MinPadWidth(true), 1000000);

  u.Compensate(10000);  // copper grows, the clear cut-out shrinks
  EXPECT_EQ(static_cast<TQelShRect*>(u.Prims().GetItem(0))->Width(), 2010000);
  EXPECT_EQ(static_cast<TQelShBasic*>(u.Prims().GetItem(1))->Width(), 390000);
}

TEST(QelShapes, UserShapeTransforms) {
  auto build = [] {
    auto u = std::make_unique<TQelShUserShape>();
    u->AddShape(std::make_unique<TQelShRect>(2000000, 1000000, ShRect, 0), 0, 0, true);
    // An offset this large has more digits than a single-precision number can hold, so a turn
    // computed in that precision would miss the expected integers.
    u->AddShape(std::make_unique<TQelShBasic>(400000, ShRound, 0), 123456789, 98765431, true);
    return u;
  };
  // Quarter turns move offsets exactly, however far from the origin.
  for (auto [rotation, x, y] :
       {std::tuple{90.0, -98765431, 123456789}, std::tuple{-90.0, 98765431, -123456789},
        std::tuple{180.0, -123456789, -98765431}}) {
    SCOPED_TRACE(rotation);
    auto u = build();
    u->Rotate(rotation);
    // A quarter turn counter-clockwise maps (x, y) to (-y, x), so (123456789, 98765431) becomes
    // (-98765431, 123456789).
    EXPECT_EQ(u->Locs().GetPoint(1), TQelPoint(x, y));
    const auto* bar = static_cast<TQelShRect*>(u->Prims().GetItem(0));
    // The primitives are turned along with their offsets: the bar swaps its sides on a quarter
    // turn and keeps them on a half turn.
    EXPECT_EQ(bar->Width(), rotation == 180.0 ? 2000000 : 1000000);
    // The expected box is put together from the turned pieces. The bar sits at offset 0, so its
    // own box needs no shift.
    TQelBox expected = bar->BoundBox;
    expected.Union(TQelBox::CreateCentered(400000, TQelPoint(x, y)));
    EXPECT_EQ(box(u->BoundBox), box(expected));
  }

  auto u = build();
  u->Mirror(true);
  EXPECT_EQ(u->Locs().GetPoint(1), TQelPoint(-123456789, 98765431));
  EXPECT_FLOAT_EQ(static_cast<TQelShRect*>(u->Prims().GetItem(0))->Rotation(), 0);

  u = build();
  u->Scale(0.5);
  // The exact halves are 61728394.5 and 49382715.5. The first goes down and the second up, each to
  // the even neighbour.
  EXPECT_EQ(u->Locs().GetPoint(1), TQelPoint(61728394, 49382716));  // halves to even
  EXPECT_EQ(static_cast<TQelShBasic*>(u->Prims().GetItem(1))->Width(), 200000);
  EXPECT_EQ(u->BoundBox.N, 49382716 + 100000);

  const auto clone = build()->Clone(90, true);
  const auto& c = static_cast<const TQelShUserShape&>(*clone);
  // The order of the two operations matters. Turning first gives (-98765431, 123456789), and
  // mirroring in X then gives the expected point. Mirroring first and turning afterwards would end
  // at (-98765431, -123456789).
  EXPECT_EQ(c.Locs().GetPoint(1), TQelPoint(98765431, 123456789));
}

TEST(QelShapes, UserShapeRotate90TurnsItsBoxAboutTheOrigin) {
  for (auto [ccw, expected] :
       {std::pair{false, box(0, -10, 20, 0)}, std::pair{true, box(-20, 0, 0, 10)}}) {
    TQelShUserShape u;
    u.AddShape(std::make_unique<TQelShRect>(10, 20, ShRect, 0), 5, 10, true);
    EXPECT_EQ(box(u.BoundBox), box(0, 0, 10, 20));
    // The bar covers (0, 0) to (10, 20), with the origin at a corner. Clockwise, (x, y) maps to
    // (y, -x), which gives (0, -10) to (20, 0). Turning about the centre of the box would leave it
    // around (5, 10).
    u.Rotate90(ccw);
    EXPECT_EQ(box(u.BoundBox), expected);
  }
  // An empty composite has a cleared box, which is a marker and not a place. It must come through
  // turning and scaling unchanged, and the area must stay 0.
  TQelShUserShape empty;
  empty.Rotate90(true);
  empty.Scale(2);
  EXPECT_EQ(box(empty.BoundBox), box(TQelBox::Cleared()));
  EXPECT_EQ(empty.Area(), 0);
}

TEST(QelShapes, UserShapeChangeAreaSpreadsOverlappingPrimitives) {
  TQelShUserShape u;
  u.AddShape(std::make_unique<TQelShRect>(1000000, 1000000, ShRect, 0), -400000, 0, true);
  u.AddShape(std::make_unique<TQelShRect>(1000000, 1000000, ShRect, 0), 400000, 0, true);
  u.AddShape(std::make_unique<TQelShBasic>(100000, ShRound, 0), 0, 5000000, true);
  // Boxes in their own frames all surround the origin; the composite's centre is elsewhere.
  EXPECT_EQ(u.BoundBox.GetCenter(), TQelPoint(0, 2275000));
  // The same limits hold as for a single aperture: 100 percent is refused.
  EXPECT_FALSE(u.ChangeArea(100));
  ASSERT_TRUE(u.ChangeArea(21));  // sides x 1.1: the south-west corners move by 50000 * sqrt 2
  // A side of 1000000 grows to 1100000, so each corner moves 50000 along both axes, 50000 * sqrt 2
  // diagonally.
  const double d = 50000 * std::sqrt(2.0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TQelPoint start[] = {{-400000, 0}, {400000, 0}, {0, 5000000}};
    TQelPoint expected = start[i];
    // Each offset shifts along its line to the composite's centre, by the distance its own corner
    // moved. The small circle grows from 100000 to 110000, so its corner moves 5000 on each axis
    // and its offset by 5000 * sqrt 2.
    expected.Move(i == 2 ? -5000 * std::sqrt(2.0) : -d, TQelPoint(0, 2275000));
    EXPECT_EQ(u.Locs().GetPoint(i), expected);
  }
  EXPECT_EQ(static_cast<TQelShRect*>(u.Prims().GetItem(0))->Width(), 1100000);

  // A pattern centred on its origin keeps its offsets: only the pads grow.
  TQelShUserShape array;
  // Two pads side by side, 1000000 apart, with square corners since the cut is 0. Their common
  // centre is the origin.
  array.AddPasteArray(600000, 400000, 0, 2, 1, 1000000, 0, 0, 0);
  ASSERT_TRUE(array.ChangeArea(21));
  EXPECT_EQ(array.Locs().GetPoint(0), TQelPoint(-500000, 0));
  EXPECT_EQ(array.Locs().GetPoint(1), TQelPoint(500000, 0));
  EXPECT_EQ(static_cast<TQelShRounded*>(array.Prims().GetItem(0))->Width(), 660000);

  // A piece that overlaps no other stays where it is, though the centre lies elsewhere.
  TQelShUserShape apart;
  apart.AddShape(std::make_unique<TQelShRect>(1000000, 1000000, ShRect, 0), -400000, 0, true);
  apart.AddShape(std::make_unique<TQelShRect>(1000000, 1000000, ShRect, 0), 400000, 0, true);
  // The outline lies far away in its own coordinates and is added at offset 0. Overlap is judged
  // on the pieces' own frames, so a piece moved away by its offset alone, like the small circle in
  // the first composite, would still count as overlapping.
  const TQelBox far(5000000, 0, 6000000, 1000000);
  apart.AddShape(std::make_unique<TQelShPolygonShape>(TQelPolygon::CreateRectangle(far)), 0, 0,
                 true);
  // The control: the same outline grown on its own. If the composite had shifted its piece, the
  // two boxes would differ.
  TQelShPolygonShape alone(TQelPolygon::CreateRectangle(far));
  ASSERT_TRUE(apart.ChangeArea(21));
  ASSERT_TRUE(alone.ChangeArea(21));
  EXPECT_EQ(box(apart.Prims().GetItem(2)->CalculateBoundingBox()),
            box(alone.CalculateBoundingBox()));
  // Without this check the comparison above would also pass if nothing at all were spread.
  EXPECT_NE(apart.Locs().GetPoint(0), TQelPoint(-400000, 0));  // the overlapping pair did move
}

TEST(QelShapes, PasteArray) {
  // clang-format off
  const struct { const char* name; int32_t dx; int32_t xs[2]; } cases[] = {
      {"EvenSpan", 1000000, {-500000, 500000}},
      {"HalfSpanRoundsToEven", 1000001, {-500000, 500001}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelShUserShape u;
    // The arguments are pad width, height and corner cut, then columns and rows, then the two
    // pitches. The pattern is centred: for a pitch of 1000001 half the span is 500000.5, rounded
    // to 500000, so the columns stand at -500000 and -500000 + 1000001 = 500001.
    u.AddPasteArray(600000, 400000, 100000, 2, 3, c.dx, 800000, 0, 0);
    ASSERT_EQ(u.Prims().Count(), 6);
    const int32_t ys[] = {-800000, 0, 800000};
    // Pads are added column by column from the west and, within a column, from south to north, so
    // the index is column * 3 + row.
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 3; ++row)
        EXPECT_EQ(u.Locs().GetPoint(col * 3 + row), TQelPoint(c.xs[col], ys[row]));
    const TQelShRounded pad(600000, 400000, 100000, ShRound, 0, true, true, true, true);
    // A paste array knows its area as the sum of its pads, unlike a hand-made composite, which
    // reports its box.
    EXPECT_EQ(u.Area(), 6 * pad.Area());
    EXPECT_EQ(u.ShapeStyle(), ShsSplitArray);
    EXPECT_EQ(u.StyleDescr(), QStringLiteral("Split array"));
    EXPECT_EQ(box(u.BoundBox), box(c.xs[0] - 300000, -1000000, c.xs[1] + 300000, 1000000));
  }
  TQelShUserShape turned;
  // Turned by 90 degrees, the pad from (-500000, 0) lands on (0, -500000). The pads turn too, so
  // the box is half of 400000 wide and 500000 + 300000 high to either side.
  turned.AddPasteArray(600000, 400000, 100000, 2, 1, 1000000, 0, 90, 0);
  EXPECT_EQ(turned.Locs().GetPoint(0), TQelPoint(0, -500000));
  EXPECT_EQ(box(turned.BoundBox), box(-200000, -800000, 200000, 800000));
  TQelShUserShape overflow;
  // Three columns span two pitches, 4000000000, which does not fit 32 bits.
  EXPECT_THROW(overflow.AddPasteArray(1000, 1000, 0, 3, 1, 2000000000, 0, 0, 0), EIntOverflow);
}

TEST(QelShapes, PasteOutlinesWithCornerDiscs) {
  TQelShUserShape bowTie;
  bowTie.AddPasteBowTie(2000000, 1000000, 300000, 100000, 0, 0);
  EXPECT_EQ(bowTie.ShapeStyle(), ShsBowTie);
  TQelShUserShape plate;
  plate.AddPasteHomePlate(2000000, 1000000, 300000, 100000, 400000, 0, 0);
  EXPECT_EQ(plate.ShapeStyle(), ShsHomePlate);
  EXPECT_EQ(plate.StyleDescr(), QStringLiteral("Home plate"));
  // Each arc of the outline gets a disc of twice the corner radius on the arc's centre.
  for (const TQelShUserShape* u : {&bowTie, &plate}) {
    SCOPED_TRACE(u->StyleDescr().toStdString());
    // The outline is added before the discs. The checked cast gives null when the first primitive
    // is something else, and the assertion stops the test before that pointer is used.
    const auto* outline = dynamic_cast<TQelShPolygonShape*>(u->Prims().GetItem(0));
    ASSERT_NE(outline, nullptr);
    const TQelListPolyStep& steps = outline->Polygon().Outer().Segments();
    std::vector<TQelPoint> centres;
    for (qsizetype i = 0; i < steps.Count(); ++i)
      if (steps.GetItem(i)->IsArc()) centres.push_back(steps.GetItem(i)->Center);
    ASSERT_FALSE(centres.empty());
    // Has to be an assertion: the loop below uses the arc number + 1 as a primitive index, which
    // must exist.
    ASSERT_EQ(u->Prims().Count(), qsizetype(1 + centres.size()));
    for (size_t k = 0; k < centres.size(); ++k) {
      EXPECT_EQ(u->Locs().GetPoint(qsizetype(k + 1)), centres[k]);
      // Twice the corner radius of 100000 that was passed in.
      EXPECT_EQ(static_cast<TQelShBasic*>(u->Prims().GetItem(qsizetype(k + 1)))->Width(), 200000);
    }
    // The discs add nothing to the area; it is that of the outline alone.
    EXPECT_EQ(u->Area(), std::llabs(steps.Area()));
  }
  EXPECT_LT(plate.Area(), int64_t(2000000) * 1000000);

  TQelShUserShape cross;
  cross.AddPasteCross(2200000, 2200000, 200000, 100000, 100000, 45, 0);
  EXPECT_EQ(cross.Prims().Count(), 4);
  // The split cross, in contrast to the bow tie and the home plate, reports the area of its box.
  EXPECT_EQ(cross.Area(), cross.BoundBox.GetArea());
  EXPECT_EQ(box(cross.BoundBox), box(-1000000, -1000000, 1000000, 1000000));
  EXPECT_EQ(cross.StyleDescr(), QStringLiteral("Split cross"));
  // The pieces come in pairs, each followed by its mirror image.
  const std::unique_ptr<TQelShPolygonShape> pieces[] = {
      TQelShPolygonShape::CreateOuterPasteCrossPolygon1(2000000, 2000000, 200000, 100000),
      TQelShPolygonShape::CreateOuterPasteCrossPolygon2(2000000, 2000000, 200000, 100000, 0)};
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind);
    // Taken before the call to Mirror, which changes the piece in place.
    const std::string plain = box(pieces[kind]->CalculateBoundingBox());
    pieces[kind]->Mirror(true);
    const std::string mirrored = box(pieces[kind]->CalculateBoundingBox());
    // A piece symmetric about the Y axis would make the two checks below say nothing about the
    // mirroring, so the test stops here if the boxes are equal.
    ASSERT_NE(plain, mirrored);
    EXPECT_EQ(box(cross.Prims().GetItem(2 * kind)->CalculateBoundingBox()), plain);
    EXPECT_EQ(box(cross.Prims().GetItem(2 * kind + 1)->CalculateBoundingBox()), mirrored);
  }
}

TEST(QelShapes, CopyOfUserShapeIsDeepAndForgetsItsStyle) {
  TQelShUserShape u;
  u.AddPasteArray(600000, 400000, 100000, 2, 1, 1000000, 0, 0, 0);
  u.Purpose = QStringLiteral("SMDPad");
  const auto copy = u.Clone(0, false);
  auto& c = static_cast<TQelShUserShape&>(*copy);
  // The copy is no longer a split array by style but keeps the array's area, the sum of the pads.
  // Its box, 1600000 x 400000, would give a larger number.
  EXPECT_EQ(c.ShapeStyle(), ShsUserShape);
  EXPECT_EQ(c.Area(), u.Area());
  EXPECT_TRUE(c.SameProperties(u));
  // Different addresses show that the pads were copied, not shared. Scaling the copy afterwards
  // confirms it, as the source keeps its width of 600000.
  EXPECT_NE(c.Prims().GetItem(0), u.Prims().GetItem(0));
  c.Scale(2);
  EXPECT_EQ(static_cast<TQelShRounded*>(u.Prims().GetItem(0))->Width(), 600000);
  EXPECT_FALSE(c.SameProperties(u));
}

// ---------------------------------------------------------------------------------------------
// Rounded rectangles

TEST(QelShapes, ConvertRecognisesRoundedPads) {
  // One bar and n - 1 circles, all at the origin, so that a case can choose the number of
  // primitives.
  auto withPrims = [](int n) {
    auto u = std::make_unique<TQelShUserShape>();
    u->AddShape(std::make_unique<TQelShRect>(4000000, 2400000, ShRect, 0), 0, 0, true);
    for (int i = 1; i < n; ++i)
      u->AddShape(std::make_unique<TQelShBasic>(800000, ShRound, 0), 0, 0, true);
    return u;
  };
  // clang-format off
  const struct { const char* name; std::function<std::unique_ptr<TQelShUserShape>()> shape; int32_t width, height, cut; } cases[] = {
      {"TwoBars",             [] { return twoBarPad({-1600000, 1200000}, false); }, 4000000, 3200000, 400000},
      {"CircleMovedInwards",  [] { return twoBarPad({-1597000, 1200000}, false); }, 0, 0, 0},
      {"CircleMovedOutwards", [] { return twoBarPad({-1603000, 1200000}, false); }, 4003000, 3200000, 400000},
      {"InwardCircleFirst",   [] { return twoBarPad({-1597000, 1200000}, true); },  4000000, 3200000, 400000},
      {"FourPrimitives",      [&] { return withPrims(4); }, 0, 0, 0},
      {"FiftyOnePrimitives",  [&] { return withPrims(51); }, 0, 0, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto u = c.shape();
    const auto r = TQelShRounded::Convert(*u);
    // A width of 0 in the table marks a composite that must not be recognised, for which Convert
    // returns null.
    if (c.width == 0) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    ASSERT_NE(r, nullptr);
    // The size follows from where the circles reach: one moved out to -1603000 with radius 400000
    // ends at -2003000, so the width is 2003000 + 2000000 = 4003000.
    EXPECT_EQ(r->Width(), c.width);
    EXPECT_EQ(r->Height(), c.height);
    // The corner cut is the radius of the circles, half of 800000.
    EXPECT_EQ(r->Cut(), c.cut);
    EXPECT_EQ(r->Style(), ShRound);
    EXPECT_EQ(r->QtyCorners(), 4);
  }
}

TEST(QelShapes, ConvertRecognisesTurnedBars) {
  auto u = std::make_unique<TQelShUserShape>();
  u->AddShape(std::make_unique<TQelShRect>(4000000, 2400000, ShRect, 30), 0, 0, true);
  u->AddShape(std::make_unique<TQelShRect>(3200000, 3200000, ShRect, 30), 0, 0, true);
  for (TQelPoint p : {TQelPoint(1600000, 1200000), TQelPoint(-1600000, 1200000),
                      TQelPoint(-1600000, -1200000), TQelPoint(1600000, -1200000)}) {
    // The turned corner is rounded to whole units, so the circles lie slightly off their exact
    // places. The pad must still be recognised and give back exact sizes.
    p.Rotate(30.0f);
    u->AddShape(std::make_unique<TQelShBasic>(800000, ShRound, 0), p.X, p.Y, true);
  }
  const auto r = TQelShRounded::Convert(*u);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Width(), 4000000);
  EXPECT_EQ(r->Height(), 3200000);
  // The pad comes back in its own frame, with unturned sides and the bars' 30 degrees as its
  // rotation.
  EXPECT_FLOAT_EQ(r->Rotation(), 30);
  EXPECT_EQ(r->Cut(), 400000);

  // One circle off its corner by 3 micrometres breaks both patterns.
  auto off = std::make_unique<TQelShUserShape>();
  off->AddShape(std::make_unique<TQelShRect>(4000000, 2400000, ShRect, 30), 0, 0, true);
  off->AddShape(std::make_unique<TQelShRect>(3200000, 3200000, ShRect, 30), 0, 0, true);
  for (TQelPoint p : {TQelPoint(1603000, 1200000), TQelPoint(-1600000, 1200000),
                      TQelPoint(-1600000, -1200000), TQelPoint(1600000, -1200000)}) {
    p.Rotate(30.0f);
    off->AddShape(std::make_unique<TQelShBasic>(800000, ShRound, 0), p.X, p.Y, true);
  }
  EXPECT_EQ(TQelShRounded::Convert(*off), nullptr);
}

TEST(QelShapes, RoundedCutAndCorners) {
  const TQelShRounded limited(1000000, 500000, 400000, ShRound, 0, false, false, false, true);
  // A cut is limited to half the shorter side, 500000 / 2. A larger one would make neighbouring
  // corners overlap.
  EXPECT_EQ(limited.Cut(), 250000);
  EXPECT_EQ(limited.QtyCorners(), 1);
  // The copy has to take over the limited cut and the corner flags, not the default of all four.
  const TQelShRounded copy(limited);
  EXPECT_EQ(copy.Cut(), 250000);
  EXPECT_TRUE(copy.NW());
  EXPECT_FALSE(copy.SW());
  EXPECT_EQ(TQelShRounded(2000000, 1000000, 200000, ShRound, 0, true, false, false, false).Area(),
            2000000000000 - 8584073464);  // one corner loses c^2 - pi c^2 / 4
}

// The corner flags name corners of the unrotated pad, so turning or mirroring it moves them.
TEST(QelShapes, RoundedCornersFollowTurnsAndMirrors) {
  // Reads the flags in the order SW, SE, NE, NW, the order in which the constructor takes them.
  auto corners = [](const TQelShRounded& r) {
    return QString::fromLatin1("%1%2%3%4").arg(r.SW()).arg(r.SE()).arg(r.NE()).arg(r.NW());
  };
  TQelShRounded r(2000000, 1000000, 200000, ShRound, 0, false, false, false, true);  // NW only
  r.Rotate90(true);
  EXPECT_EQ(corners(r), QStringLiteral("1000"));  // NW turns to SW
  // The quarter turn is stored by swapping the sides, so the flags have to move along; with the
  // old flags the wrong corner would be rounded.
  EXPECT_EQ(r.Width(), 1000000);
  r.Rotate90(false);
  EXPECT_EQ(corners(r), QStringLiteral("0001"));
  // The starting corner is NW again after the turn back, and a half turn takes it to the opposite
  // one.
  r.Rotate(180);
  EXPECT_EQ(corners(r), QStringLiteral("0100"));  // SE

  TQelShRounded m(2000000, 1000000, 200000, ShRound, 0, false, false, false, true);
  m.Mirror(true);  // turned by a half: the mirrored NW corner, NE, is now drawn from SW
  EXPECT_FLOAT_EQ(m.Rotation(), 180);
  EXPECT_EQ(corners(m), QStringLiteral("1000"));
  TQelShRounded n(2000000, 1000000, 200000, ShRound, 0, false, false, false, true);
  n.Mirror(false);  // across Y, NW becomes SW, drawn turned by a half from NE
  EXPECT_EQ(corners(n), QStringLiteral("0010"));
}

// ---------------------------------------------------------------------------------------------
// Visitor and stream

namespace {

// Overrides the operations one by one, each noting its own name, so a shape that calls the wrong
// one is reported by the name it did call.
class RecordingVisitor final : public TQelObjectVisitor {
public:
  // Keeps the last call and stays empty when there is none, which matches no row of the table.
  QString called;
  void VisitQelFeArc(TQelFeArc&) override { called = "FeArc"; }
  void VisitQelFeature(TQelFeature&) override { called = "Feature"; }
  void VisitQelFeComponent(TQelFeComponent&) override { called = "FeComponent"; }
  void VisitQelFeHoleItem(TQelFeHoleItem&) override { called = "FeHoleItem"; }
  void VisitQelFeLine(TQelFeLine&) override { called = "FeLine"; }
  void VisitQelFePadItem(TQelFePadItem&) override { called = "FePadItem"; }
  void VisitQelFePolygonItem(TQelFePolygonItem&) override { called = "FePolygonItem"; }
  void VisitQelFeSegment(TQelFeSegment&) override { called = "FeSegment"; }
  void VisitQelFeSlotItem(TQelFeSlotItem&) override { called = "FeSlotItem"; }
  void VisitQelFeTabItem(TQelFeTabItem&) override { called = "FeTabItem"; }
  void VisitQelFeTextItem(TQelFeTextItem&) override { called = "FeTextItem"; }
  void VisitQelInstanceItem(TQelInstanceItem&) override { called = "InstanceItem"; }
  void VisitQelLayerItem(TQelLayerItem&) override { called = "LayerItem"; }
  void VisitQelList(TQelList&) override { called = "List"; }
  void VisitQelListLayer(TQelListLayer&) override { called = "ListLayer"; }
  void VisitQelObject(TQelObject&) override { called = "Object"; }
  void VisitQelPolygon(TQelPolygon&) override { called = "Polygon"; }
  void VisitQelPolygonAdv(TQelPolygonAdv&) override { called = "PolygonAdv"; }
  void VisitQelSetItem(TQelSetItem&) override { called = "SetItem"; }
  void VisitQelShape(TQelShape&) override { called = "Shape"; }
  void VisitQelShBasic(TQelShBasic&) override { called = "ShBasic"; }
  void VisitQelShDonut(TQelShDonut&) override { called = "ShDonut"; }
  void VisitQelShDrillTool(TQelShDrillTool&) override { called = "ShDrillTool"; }
  void VisitQelShMoire(TQelShMoire&) override { called = "ShMoire"; }
  void VisitQelShPolygonShape(TQelShPolygonShape&) override { called = "ShPolygonShape"; }
  void VisitQelShRect(TQelShRect&) override { called = "ShRect"; }
  void VisitQelShRounded(TQelShRounded&) override { called = "ShRounded"; }
  void VisitQelShTab(TQelShTab&) override { called = "ShTab"; }
  void VisitQelShThermal(TQelShThermal&) override { called = "ShThermal"; }
  void VisitQelShUserShape(TQelShUserShape&) override { called = "ShUserShape"; }
  void VisitQelStepContainer(TQelStepContainer&) override { called = "StepContainer"; }
  void VisitQelStepItem(TQelStepItem&) override { called = "StepItem"; }
};

}  // namespace

TEST(QelShapes, AcceptCallsTheOperationOfItsClass) {
  // clang-format off
  const struct { const char* name; ShapeFactory shape; const char* visit; } cases[] = {
      {"Primitive", [] { return std::make_unique<TQelShPrimitive>(1000, ShRound, 0.0f); }, "Shape"},
      {"Basic",     make<TQelShBasic>(1000, ShRound, 0.0f), "ShBasic"},
      {"Brush",     make<TQelShBrush>(1000, ShRound, 0.0f), "Shape"},
      {"Donut",     make<TQelShDonut>(1000, 500, ShRound, 0.0f), "ShDonut"},
      {"Thermal",   make<TQelShThermal>(1000, 500, 100, 4, ShRound, 0.0f), "ShThermal"},
      {"Moire",     make<TQelShMoire>(1000, 10, 10, 2, 10, 900, 0.0f), "ShMoire"},
      {"Rect",      make<TQelShRect>(2000, 1000, ShRect, 0.0f), "ShRect"},
      {"Rounded",   make<TQelShRounded>(2000, 1000, 100, ShRound, 0.0f, true, true, true, true), "ShRounded"},
      {"UserShape", make<TQelShUserShape>(), "ShUserShape"},
      {"DrillTool", make<TQelShDrillTool>(1000, true), "ShDrillTool"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingVisitor v;
    // The temporary shape lives until the end of this statement, and the visitor keeps just a
    // text, so nothing refers to the shape afterwards. Brushes and plain primitives have no
    // operation of their own and arrive at the general one for shapes.
    c.shape()->AcceptQelObjectVisitor(v);
    EXPECT_EQ(v.called, QString::fromLatin1(c.visit));
  }
}

namespace {

// Writes an object to a memory buffer and reads it back field by field. Each read moves the
// position on, so the order of the calls in a test is the record layout it checks.
struct ReadBack {
  QBuffer buffer;
  explicit ReadBack(const TQelObject& o) {
    buffer.open(QIODevice::ReadWrite);
    o.WriteToStream(buffer);
    // After writing, the position is at the end; without going back to the start, the first read
    // would find nothing.
    buffer.seek(0);
  }
  uint8_t byte() { return BinaryStream::readUInt8(buffer); }
  int32_t int32() { return BinaryStream::readInt32(buffer); }
  float single() { return BinaryStream::readSingle(buffer); }
  QString string() { return BinaryStream::readString(buffer); }
  // Shows that the record holds no further bytes after the fields read.
  bool atEnd() const { return buffer.atEnd(); }
  // Class byte, ID, then Purpose before Attr.
  void header(TQelClassID id, const TQelShape& s) {
    EXPECT_EQ(byte(), uint8_t(id));
    EXPECT_EQ(int32(), s.ID());
    EXPECT_EQ(string(), s.Purpose);
    EXPECT_EQ(string(), s.Attr);
  }
};

}  // namespace

TEST(QelShapes, StreamRecords) {
  // Global state, set back to 0 at the end. The checks in between are expectations, which carry on
  // after a failure; an assertion would leave the function early and the value 1 in place for
  // later tests.
  SetQelStreamLayerID(1);
  TQelShThermal thermal(1000000, 500000, 100000, 4, ShOctagon, 22.5f);
  thermal.Purpose = QStringLiteral("ThermalRelief");
  thermal.Attr = QStringLiteral("a");
  {
    ReadBack r(thermal);
    r.header(CTQelShThermal, thermal);
    // Width, rotation as a single and style byte come first for a primitive. The fields of its
    // class follow: for a thermal the inner width, the spoke width and the spoke count.
    EXPECT_EQ(r.int32(), 1000000);
    EXPECT_FLOAT_EQ(r.single(), 22.5f);
    EXPECT_EQ(r.byte(), uint8_t(ShOctagon));
    EXPECT_EQ(r.int32(), 500000);
    EXPECT_EQ(r.int32(), 100000);
    EXPECT_EQ(r.int32(), 4);
    EXPECT_TRUE(r.atEnd());
  }
  const TQelShRounded rounded(2000000, 1000000, 100000, ShChamfer, 0, true, false, true, false);
  {
    ReadBack r(rounded);
    r.header(CTQelShRounded, rounded);
    EXPECT_EQ(r.int32(), 2000000);
    r.single();
    EXPECT_EQ(r.byte(), uint8_t(ShChamfer));
    EXPECT_EQ(r.int32(), 1000000);
    EXPECT_EQ(r.int32(), 100000);
    // One byte per corner, in the order SW, SE, NE, NW. With alternate corners set, an order
    // shifted by one would be noticed.
    for (uint8_t flag : {1, 0, 1, 0}) EXPECT_EQ(r.byte(), flag);
    EXPECT_TRUE(r.atEnd());
  }
  // The five values are all different, so two fields written in the wrong order cannot pass
  // unnoticed.
  const TQelShMoire moire(1000000, 11, 12, 13, 14, 15, 0);
  {
    ReadBack r(moire);
    r.header(CTQelShMoire, moire);
    // Steps over the width, rotation and style byte, which the thermal record already checks.
    r.int32(), r.single(), r.byte();
    for (int32_t v : {11, 12, 13, 14, 15}) EXPECT_EQ(r.int32(), v);
    EXPECT_TRUE(r.atEnd());
  }
  const TQelShBrush brush(1000, ShSquare, 0);
  {
    ReadBack r(brush);
    // A brush adds no field to the common part of a primitive: the record ends after the style
    // byte.
    r.header(CTQelShBrush, brush);
    EXPECT_EQ(r.int32(), 1000);
    r.single();
    EXPECT_EQ(r.byte(), uint8_t(ShSquare));
    EXPECT_TRUE(r.atEnd());
  }
  const TQelShDrillTool tool(1000000, 1100000, DrLaser, 1, 2, 3);
  {
    ReadBack r(tool);
    EXPECT_EQ(r.byte(), uint8_t(CTQelShDrillTool));
    EXPECT_EQ(r.int32(), tool.ID());
    EXPECT_EQ(r.string(), QString());  // drill tools carry their name: "NP" means unplated
    r.string(), r.string();
    // Both widths are written, then one byte for the kind of tool, then the two tolerances and the
    // depth.
    for (int32_t v : {1000000, 1100000}) EXPECT_EQ(r.int32(), v);
    EXPECT_EQ(r.byte(), uint8_t(DrLaser));
    for (int32_t v : {1, 2, 3}) EXPECT_EQ(r.int32(), v);
    EXPECT_TRUE(r.atEnd());
  }
  TQelShUserShape u;
  u.AddShape(std::make_unique<TQelShBasic>(1000, ShRound, 0), 5, -6, true);
  u.AddShape(std::make_unique<TQelShRect>(2000, 1000, ShRect, 0), 7, 8, false);
  {
    ReadBack r(u);
    r.header(CTQelShUserShape, u);
    // The primitives are written as a list with its own class byte and count, and each one in it
    // is a complete record. The offsets follow as a second list of the same kind.
    EXPECT_EQ(r.byte(), uint8_t(CTQelListShape));
    EXPECT_EQ(r.int32(), 2);
    EXPECT_EQ(r.byte(), uint8_t(CTQelShBasic));
    // Skips the rest of a basic record: ID, purpose, attribute, width, rotation and style. The
    // rectangle below has one more integer, its height; leaving that out would put every later
    // read out of step.
    r.int32(), r.string(), r.string(), r.int32(), r.single(), r.byte();
    EXPECT_EQ(r.byte(), uint8_t(CTQelShRect));
    r.int32(), r.string(), r.string(), r.int32(), r.single(), r.byte(), r.int32();
    EXPECT_EQ(r.byte(), uint8_t(CTQelListPoint));
    EXPECT_EQ(r.int32(), 2);
    // Offsets are stored as pairs of X and Y, in the order the primitives were added.
    for (int32_t v : {5, -6, 7, 8}) EXPECT_EQ(r.int32(), v);
    // The exposures come last, one byte each, 1 for dark and 0 for clear. They have no count of
    // their own; a reader has to take it from the lists before them.
    EXPECT_EQ(r.byte(), 1);
    EXPECT_EQ(r.byte(), 0);
    EXPECT_TRUE(r.atEnd());
  }
  SetQelStreamLayerID(0);
}
