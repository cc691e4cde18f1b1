#include "PeerRequired.h"
#include "geometry/QelBase.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <QBuffer>
#include <QLocale>
#include <QPointF>
#include <QRectF>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <utility>
#include <vector>

namespace {

QByteArray bytesOf(const auto& value) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  value.WriteToStream(buffer);
  return buffer.data();
}

}  // namespace

void PrintTo(const TQelPoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }
void PrintTo(const TQelBox& b, std::ostream* os) { *os << "[" << b.W << ", " << b.S << ", " << b.E << ", " << b.N << "]"; }

TEST(QelPoint, HalvesTruncateTowardZero) {
  EXPECT_EQ(TQelBox(1, 0, 2, 0).GetCenter().X, 1);
  EXPECT_EQ(TQelBox(-1, 0, 0, 0).GetCenter().X, 0);
  EXPECT_EQ(TQelPoint(-3, 0).MidPoint({0, 0}), TQelPoint(-1, 0));
  EXPECT_EQ(TQelPoint(INT32_MAX, INT32_MAX).MidPoint({INT32_MAX, INT32_MAX}), TQelPoint(INT32_MAX, INT32_MAX));
}

TEST(QelPoint, TextFormsRoundTrip) {
  const TQelPoint p(1500000, -250);
  EXPECT_EQ(p.AsText(), "(1.5, -0.00025)");
  EXPECT_EQ(TQelPoint::CreateFromText(p.AsText()), p);
  EXPECT_EQ(TQelPoint(0, 1234567).AsTextY(), "1.235");
  EXPECT_EQ(TQelPoint(0, 0).AsTextX(), "0.0");
  EXPECT_EQ(TQelPoint(1234567, 0).AsTextX(), "1.235");
  // Read through a single-precision value: 2 nm short of the exact count.
  EXPECT_EQ(TQelPoint::CreateFromText("(123.456789, 0)").X, 123456787);
  EXPECT_EQ(TQelPoint::CreateFromText("(abc, 2)"), TQelPoint(0, 2000000));
  EXPECT_EQ(TQelPoint::CreateFromText(""), TQelPoint(0, 0));
  EXPECT_EQ(TQelBox(0, 0, 10000000, 5000000).AsString(2), "10.0x5.0");
  EXPECT_EQ(TQelBox(0, 0, 10000000, 5000000).AsString(0), "10x5");
  EXPECT_EQ(TQelBox(0, 0, 2000000, 1000000).AsText(), "2.0x1.0 at (1.0, 0.5)");
  EXPECT_EQ(TQelBox(0, 0, 2000000, 1000000).AsCoords(), "(0.0, 0.0),(2.0, 1.0)");
}

TEST(QelPoint, TextFormsIgnoreTheUserLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) QEL_PEER_MISSING("de_DE.UTF-8");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QString point = TQelPoint(1500000, -250).AsText();
  const QString box = TQelBox(0, 0, 2500000, 1000000).AsText();
  const TQelPoint parsed = TQelPoint::CreateFromText("(1.5, 2.25)");
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(point, "(1.5, -0.00025)");
  EXPECT_EQ(box, "2.5x1.0 at (1.25, 0.5)");
  EXPECT_EQ(parsed, TQelPoint(1500000, 2250000));
}

TEST(QelPoint, FloatCreationWrapsAtMaxInt) {
  EXPECT_EQ(TQelPoint::CreateFloat(2147483647.0, -2147483648.0), TQelPoint(0, -1));
  EXPECT_EQ(TQelPoint::CreateFloat(2.5, 3.5), TQelPoint(2, 4));  // ties to even
}

TEST(QelPoint, CheckedArithmeticRaises) {
  TQelPoint p(INT32_MAX, 0);
  EXPECT_THROW(p.AddPoint(1, 0), EIntOverflow);
  EXPECT_EQ(p, TQelPoint(INT32_MAX, 0));  // unchanged by the failed addition
  EXPECT_THROW(TQelPoint(INT32_MIN, 0).SubstractPoint(1), EIntOverflow);
  EXPECT_THROW(TQelPoint(2000000000, 0).MultiplyBy(2.0), ERangeError);
  EXPECT_THROW(TQelPoint(1, 1).DivideBy(0), EZeroDivide);
  EXPECT_THROW(TQelPoint(1, 1).MultiplyBy(std::nan("")), EInvalidOp);
  EXPECT_THROW(TQelPoint(INT32_MIN, 0).SqrDistanceBetween(TQelPoint(1, 0)), EIntOverflow);
  EXPECT_THROW(TQelPoint(1500000000, 0).Mirror(-1000000000, true), EIntOverflow);
  EXPECT_THROW(TQelPoint::CreateFromClipper(ClipperLib::IntPoint(1LL << 32, 0)), ERangeError);
}

TEST(QelPoint, Transforms) {
  TQelPoint p(10, 20);
  p.Rotate90(true, 0, 0);
  EXPECT_EQ(p, TQelPoint(-20, 10));
  p.Rotate90(false, 0, 0);
  EXPECT_EQ(p, TQelPoint(10, 20));
  p.Rotate90(true, 5, 5);
  EXPECT_EQ(p, TQelPoint(-10, 10));
  TQelPoint q(100, 0);
  q.Rotate(0.00005f);
  EXPECT_EQ(q, TQelPoint(100, 0));
  // Up to 0.0001 degree nothing turns, even a metre from the origin; twice that turns it.
  TQelPoint metre(1000000000, 0);
  metre.Rotate(0.0001f);
  EXPECT_EQ(metre, TQelPoint(1000000000, 0));
  metre.Rotate(0.0002f);
  EXPECT_NE(metre.Y, 0);
  q.Rotate(90.0f, TQelPoint(50, 0));
  EXPECT_EQ(q, TQelPoint(50, 50));
  // Through single-precision polar form a far point moves by a few nanometres.
  TQelPoint far(123456789, 0);
  far.Rotate(90.0f);
  EXPECT_EQ(far, TQelPoint(0, 123456792));
  // The angle is held in single precision too: in double precision this point would land at
  // (57534000, 147261768).
  TQelPoint skew(123456789, 98765432);
  skew.Rotate(30.0f);
  EXPECT_EQ(skew, TQelPoint(57534011, 147261772));
  TQelPoint m(3, 4);
  m.Mirror(10, true);
  EXPECT_EQ(m, TQelPoint(17, 4));
  m.Mirror(0, false);
  EXPECT_EQ(m, TQelPoint(17, -4));
  TQelPoint mv(0, 0);
  mv.Move(10, TQelPoint(0, 5));
  EXPECT_EQ(mv, TQelPoint(0, 10));
  TQelPoint arc(10, 0);
  arc.MoveAlongArc(10 * 3.14159265358979 / 2, TQelPoint(0, 0), false);
  EXPECT_EQ(arc, TQelPoint(0, 10));
  TQelPoint cw(10, 0);
  cw.MoveAlongArc(10 * 3.14159265358979 / 2, TQelPoint(0, 0), true);
  EXPECT_EQ(cw, TQelPoint(0, -10));
  EXPECT_DOUBLE_EQ(TQelPoint(0, 0).AngleTo(-1, 0), 180);
  EXPECT_EQ(TQelPoint(0, 0).SqrDistanceBetween(TQelPoint(3, 4)), 25);
  EXPECT_TRUE(TQelPoint(5, 5).Colocated(7, 3, 2, 2));
  EXPECT_FALSE(TQelPoint(5, 5).Colocated(8, 5, 2, 2));
  TQelPoint d(10, 25);
  d.DivideBy(4);  // 2.5 and 6.25: halves go to the even neighbour
  EXPECT_EQ(d, TQelPoint(2, 6));
  EXPECT_DOUBLE_EQ(TQelPoint(0, 0).SqrDistanceBetween(1.5, 2.0), 6.25);
  EXPECT_EQ(TQelPoint(1500, -250).asTPointF(1000), QPointF(1.5, -0.25));
  // The screen form turns the Y axis over.
  EXPECT_EQ(TQelPoint(1500, -250).asTPointF(1000, QPointF(10, 20)), QPointF(11.5, 20.25));
}

// Angles handed to the model's rotations: a non-number is refused before it turns any coordinate
// into garbage; whole turns beyond one are dropped; ordinary angles pass unchanged.
TEST(QelPoint, RotationAnglesAreChecked) {
  EXPECT_THROW(qelCheckedRotation(std::nan("")), ERangeError);
  EXPECT_THROW(qelCheckedRotation(HUGE_VAL), ERangeError);
  EXPECT_DOUBLE_EQ(qelCheckedRotation(765), 45);
  EXPECT_DOUBLE_EQ(qelCheckedRotation(-450), -90);
  EXPECT_DOUBLE_EQ(qelCheckedRotation(-359.5), -359.5);
  EXPECT_DOUBLE_EQ(qelCheckedRotation(360), 360);
}

TEST(QelPoint, Quadrants) {
  // clang-format off
  const struct { TQelPoint to; TQuadrant q; double cw, ccw; } cases[] = {
      {{10, 0},   {1, 4}, -90,  90},
      {{0, 10},   {1, 2},   0, 180},
      {{-10, 0},  {2, 3},  90, -90},
      {{0, -10},  {3, 4}, 180,   0},
      {{10, 10},  {1},      0,  90},
      {{-10, 10}, {2},     90, 180},
      {{-10, -10},{3},    180, -90},
      {{10, -10}, {4},    -90,   0},
      // Within 0.1 degree of an axis the direction counts as the axis itself.
      {{1000000, 1000},  {1, 4}, -90,  90},  // 0.057 degrees
      {{1000, 1000000},  {1, 2},   0, 180},
      {{1000000, 2000},  {1},      0,  90},  // 0.115 degrees
      {{-1000000, -1000},{2, 3},  90, -90},
      {{1000, -1000000}, {3, 4}, 180,   0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to.AsText().toStdString());
    const TQuadrant q = TQelPoint(0, 0).QuadrantTo(c.to);
    EXPECT_EQ(q, c.q);
    EXPECT_EQ(QuadrantLimitAngle(q, true), c.cw);
    EXPECT_EQ(QuadrantLimitAngle(q, false), c.ccw);
  }
}

TEST(QelPoint, LocatedOnLine) {
  EXPECT_TRUE(TQelPoint(5, 5).IsLocatedOnLine({0, 0}, {10, 10}, 0));
  EXPECT_FALSE(TQelPoint(5, 6).IsLocatedOnLine({0, 0}, {10, 10}, 0));
  EXPECT_TRUE(TQelPoint(5, 6).IsLocatedOnLine({0, 0}, {10, 10}, 1));
  EXPECT_FALSE(TQelPoint(11, 11).IsLocatedOnLine({0, 0}, {10, 10}, 0));
  // Products of far-apart coordinates exceed 64 bits; they must still compare exactly.
  EXPECT_TRUE(TQelPoint(0, 0).IsLocatedOnLine({-2000000000, -2000000000}, {2000000000, 2000000000}, 0));
  EXPECT_FALSE(TQelPoint(0, 1).IsLocatedOnLine({-2000000000, -2000000000}, {2000000000, 2000000000}, 0));
}

TEST(QelPoint, WritesLittleEndian) {
  EXPECT_EQ(bytesOf(TQelPoint(1, -2)).toHex(), "01000000feffffff");
  EXPECT_EQ(bytesOf(TQelBox(1, 2, 3, 4)).toHex(), "01000000020000000300000004000000");
  EXPECT_EQ(bytesOf(TQelPanelCorners(PCSChamferedTop, 258)).toHex(), "0201000002");
  TQelListPoint list;
  list.Add({1, 2});
  EXPECT_EQ(bytesOf(list).toHex(), "07010000000100000002000000");
}

TEST(QelBox, ClearedBoxAndUnion) {
  TQelBox b = TQelBox::Cleared();
  EXPECT_TRUE(b.ZeroExtent());
  EXPECT_EQ(b.GetWidth(), 0);
  EXPECT_EQ(b.GetArea(), 0);
  EXPECT_TRUE(b.ValidSize());
  b.Expand(5);
  EXPECT_TRUE(b.ZeroExtent());
  EXPECT_EQ(b.W, 2147483642);
  TQelBox u = TQelBox::Cleared();
  u.Union(TQelPoint(3, 4));
  EXPECT_EQ(u, TQelBox(3, 4, 3, 4));
  EXPECT_FALSE(TQelBox(0, 0, 1073741823, 10).ValidSize());
  EXPECT_FALSE(TQelBox(-1050000000, 0, 1050000000, 10).ValidSize());
  EXPECT_FALSE(TQelBox(0, -1050000000, 10, 1050000000).ValidSize());
  TQelBox sat(0, 0, 2147483000, 10);
  sat.Expand(1000, 0);
  EXPECT_EQ(sat.E, INT32_MAX);
  TQelBox low(-2147483000, 0, 0, 10);
  EXPECT_THROW(low.Expand(1000, 0), ERangeError);
}

TEST(QelBox, Construction) {
  EXPECT_EQ(TQelBox::CreateOverlap({0, 0, 10, 10}, {10, 0, 20, 10}), TQelBox(0, 0, 0, 0));
  EXPECT_EQ(TQelBox::CreateOverlap({0, 0, 10, 10}, {5, 5, 20, 20}), TQelBox(5, 5, 10, 10));
  EXPECT_EQ(TQelBox::CreateCentered(10, 4, {0, 0}), TQelBox(-5, -2, 5, 2));
  EXPECT_EQ(TQelBox::CreateCentered(11, {0, 0}), TQelBox(-5, -5, 5, 5));
  // Oversized boxes keep their centre and end at the working limit on one side.
  // Past 2147483647 the 64-bit form takes over and clips the east edge.
  EXPECT_EQ(TQelBox::CreateCentered(2100000000, 10, {1100000000, 0}), TQelBox(50000000, -5, INT32_MAX, 5));
  const TQelBox limited = TQelBox::CreateLimited(-3000000000LL, 0, 3000000200LL, 10);
  EXPECT_EQ(limited, TQelBox(200 - 1073741823, 0, 1073741823, 10));
  EXPECT_EQ(TQelBox::CreateLimited(-3000000200LL, 0, 3000000000LL, 10), TQelBox(-1073741823, 0, 1073741823 - 200, 10));
  EXPECT_THROW(TQelBox::CreateLimited(-6000000000LL, 0, 0, 10), ERangeError);
  EXPECT_THROW(TQelBox::CreateLimited(-3000000000LL, 0, -2000000000LL, 10), ERangeError);
  EXPECT_THROW(TQelBox::CreateFromPath({}), ERangeError);
  EXPECT_EQ(TQelBox::CreateFromPath(TQelBox(1, 2, 3, 4).AsClipper()), TQelBox(1, 2, 3, 4));
  EXPECT_EQ(TQelBox::CreateFloat(0.5, 1.5, 2.5, 3.5), TQelBox(0, 2, 2, 4));
}

TEST(QelBox, Relations) {
  // clang-format off
  const struct { const char* name; TQelBox a, b; TQelBoxCheckResult r; } cases[] = {
      {"SharedEdge", {0, 0, 10, 10}, {10, 0, 20, 10}, crOverlap},
      {"Itself",     {0, 0, 10, 10}, {0, 0, 10, 10},  crIdentical},
      {"Holds",      {0, 0, 10, 10}, {2, 2, 8, 8},    crSurrounds},
      {"HeldBy",     {2, 2, 8, 8},   {0, 0, 10, 10},  crSurroundedBy},
      {"Apart",      {0, 0, 10, 10}, {11, 0, 20, 10}, crSeparate},
      {"Crossing",   {0, 0, 10, 10}, {5, 5, 15, 15},  crOverlap},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.Check(c.b), c.r);
  }
  const TQelBox box(0, 0, 100, 100);
  EXPECT_FALSE(box.IntersectsWithCircle({50, 50}, 10));
  EXPECT_TRUE(box.IntersectsWithCircle({0, 50}, 10));
  EXPECT_FALSE(box.IntersectsWithCircle({50, 50}, 200));
  EXPECT_TRUE(box.InterSectsWithLine({-10, 50}, {50, 50}));
  EXPECT_FALSE(box.InterSectsWithLine({10, 50}, {50, 50}));
  EXPECT_TRUE(box.InterSectsWithLine({50, 50}, {110, 50}));  // through the east edge only
  EXPECT_TRUE(box.PointOnEdge({100, 30}));
  EXPECT_FALSE(box.PointOnEdge({99, 30}));
  EXPECT_TRUE(box.SameSize(TQelBox(0, 0, 100, 100), false, 0));
  EXPECT_FALSE(TQelBox(0, 0, 100, 50).SameSize(TQelBox(0, 0, 50, 100), false, 0));
  EXPECT_TRUE(TQelBox(0, 0, 100, 50).SameSize(TQelBox(0, 0, 50, 100), true, 0));
  EXPECT_TRUE(TQelBox(0, 0, 100, 50).SameSize(TQelBox(0, 0, 103, 50), false, 3));
  // Margin 0 allows a relative 1e-4 of the smaller size.
  EXPECT_TRUE(TQelBox(0, 0, 10000000, 50).SameSize(TQelBox(0, 0, 10000900, 50), false, 0));
  EXPECT_FALSE(TQelBox(0, 0, 10000000, 50).SameSize(TQelBox(0, 0, 10002000, 50), false, 0));
  EXPECT_FALSE(TQelBox(0, 0, 10, 10).AllowRoundedCorners());
  EXPECT_TRUE(TQelBox(1, 1, 10, 10).AllowRoundedCorners());
  EXPECT_FALSE(TQelBox(-10, 0, 0, 10).AllowRoundedCorners());  // south-east corner at the origin
  EXPECT_FALSE(TQelBox(0, -10, 10, 0).AllowRoundedCorners());  // north-west corner at the origin
}

// Where a box lies beside another: strictly apart for the four directions, closed ranges for the
// overlaps; and the edges by index.
TEST(QelBox, DirectionsAndEdges) {
  const TQelBox a(0, 0, 10, 10);
  // clang-format off
  const struct { const char* name; TQelBox b; bool west, east, south, north, horizontally, vertically; } kCases[] = {
      //                              a west  a east  a south a north same Y  same X   of b
      {"EastOfA",    {11, 2, 20, 8},  true,   false,  false,  false,  true,   false},
      {"TouchingE",  {10, 2, 20, 8},  false,  false,  false,  false,  true,   true},
      {"WestOfA",    {-9, 2, -1, 8},  false,  true,   false,  false,  true,   false},
      {"NorthOfA",   {2, 11, 8, 20},  false,  false,  true,   false,  false,  true},
      {"SouthOfA",   {2, -9, 8, -1},  false,  false,  false,  true,   false,  true},
      {"Diagonal",   {11, 11, 20, 20}, true,  false,  true,   false,  false,  false},
      {"Inside",     {2, 2, 8, 8},    false,  false,  false,  false,  true,   true},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(a.LocatedWestOf(c.b), c.west);
    EXPECT_EQ(a.LocatedEastOf(c.b), c.east);
    EXPECT_EQ(a.LocatedSouthOf(c.b), c.south);
    EXPECT_EQ(a.LocatedNorthOf(c.b), c.north);
    EXPECT_EQ(a.InterSectsHorizontallyWith(c.b), c.horizontally);
    EXPECT_EQ(a.InterSectsVerticallyWith(c.b), c.vertically);
  }

  const TQelBox box(0, 0, 10, 20);
  const std::pair<TQelPoint, TQelPoint> edges[] = {
      {{0, 0}, {0, 20}}, {{0, 0}, {10, 0}}, {{10, 0}, {10, 20}}, {{10, 20}, {0, 20}}};
  for (int i = 0; i < 8; ++i) {  // the index counts modulo 4
    SCOPED_TRACE(i);
    TQelPoint p1, p2;
    box.GetEdgesByIndex(i, p1, p2);
    EXPECT_EQ(p1, edges[i % 4].first);
    EXPECT_EQ(p2, edges[i % 4].second);
  }
  // The inner side of each edge, the edge itself included.
  EXPECT_EQ(std::vector<bool>({box.PointInsideEdge(0, {0, 50}), box.PointInsideEdge(0, {-1, 5}),
                               box.PointInsideEdge(1, {50, 0}), box.PointInsideEdge(1, {5, -1}),
                               box.PointInsideEdge(2, {10, -50}), box.PointInsideEdge(2, {11, 5}),
                               box.PointInsideEdge(3, {-50, 20}), box.PointInsideEdge(3, {5, 21})}),
            std::vector<bool>({true, false, true, false, true, false, true, false}));
  EXPECT_FALSE(box.IsSquare());
  EXPECT_TRUE(TQelBox(-5, 3, 5, 13).IsSquare());
  TQelBox moved(10, 20, 30, 40);
  moved.Substract(TQelBox(1, 2, 3, 4));
  EXPECT_EQ(moved, TQelBox(9, 18, 27, 36));
}

TEST(QelBox, Transforms) {
  TQelBox r(0, 0, 10, 20);
  r.Rotate(90.0f);
  EXPECT_EQ(r, TQelBox(-20, 0, 0, 10));
  TQelBox diag(0, 0, 10, 0);
  diag.Rotate(45.0f);  // only the two stored corners turn
  EXPECT_EQ(diag, TQelBox(0, 0, 7, 7));
  TQelBox a(0, 0, 40, 20);
  a.ChangeArea(-75);
  EXPECT_EQ(a, TQelBox(10, 5, 30, 15));
  for (int percent : {0, 100, -100}) {
    TQelBox same(0, 0, 40, 20);
    same.ChangeArea(percent);
    EXPECT_EQ(same, TQelBox(0, 0, 40, 20)) << percent;
  }
  TQelBox m(0, 0, 11, 4);
  m.Mirror(0, true);
  EXPECT_EQ(m, TQelBox(-10, 0, 0, 4));  // an odd width loses one nanometre
  TQelBox rot(-10, -5, 10, 5);
  rot.ChangeByRotation(90);
  EXPECT_EQ(rot, TQelBox(-5, -10, 5, 10));
  TQelBox mv(1, 2, 11, 12);
  mv.MoveTo(100, 200);
  EXPECT_EQ(mv, TQelBox(100, 200, 110, 210));
  EXPECT_THROW(mv.MoveBy(INT32_MAX, 0), EIntOverflow);
  // clang-format off
  const struct { TQelBox box; TQelPoint shift; } adjacent[] = {
      {{12, 0, 22, 10},    {-2, 0}},   // west edge near the other's east edge
      {{-10, 0, 1, 10},    {-1, 0}},   // east edge near the other's west edge
      {{20, 11, 30, 21},   {0, -1}},   // south edge near the other's north edge
      {{20, -12, 30, 1},   {0, -1}},   // north edge near the other's south edge
      {{20, 20, 30, 30},   {0, 0}},
  };
  // clang-format on
  for (const auto& c : adjacent) {
    TQelBox adj = c.box;
    EXPECT_EQ(adj.MakeAdjacentWith(TQelBox(0, 0, 10, 10), 3), c.shift);
    EXPECT_EQ(adj, TQelBox(c.box.W + c.shift.X, c.box.S + c.shift.Y, c.box.E + c.shift.X,
                           c.box.N + c.shift.Y));
  }
  TQelBox margins(0, 0, 10, 10);
  margins.Expand(TQelBox(1, 2, 3, 4));  // four margins added edge by edge
  EXPECT_EQ(margins, TQelBox(1, 2, 13, 14));
  TQelBox aboutOrigin(10, 0, 20, 10);
  aboutOrigin.Rotate(90.0f, TQelPoint(10, 0));
  EXPECT_EQ(aboutOrigin, TQelBox(0, 0, 10, 10));
  const QRectF screen = TQelBox(0, 0, 10, 20).AsTRectF(10);
  EXPECT_EQ(screen.left(), 0);
  EXPECT_EQ(screen.top(), 2);  // north on top
  EXPECT_EQ(screen.right(), 1);
  EXPECT_EQ(screen.bottom(), 0);
}

TEST(QelBox, NearestFeatures) {
  const TQelBox b(0, 0, 10, 10);
  double d = 0;
  EXPECT_EQ(b.GetClosestCorner({9, 12}, d), TQelPoint(10, 10));
  EXPECT_DOUBLE_EQ(d, std::sqrt(5.0));
  EXPECT_EQ(b.GetClosestCorner({5, 5}, d), TQelPoint(0, 0));    // ties keep the earlier corner
  EXPECT_EQ(b.GetClosestCorner({10, 5}, d), TQelPoint(10, 0));  // south-east before north-east
  EXPECT_EQ(b.GetClosestPoint({5, -3}, d), TQelPoint(5, 0));
  EXPECT_DOUBLE_EQ(d, 3);
  EXPECT_EQ(b.GetClosestPoint({5, 5}, d), TQelPoint(5, 0));  // ties keep the earlier (south) edge
  TQelPoint p1(-1, -1), p2(-1, -1);
  EXPECT_FALSE(b.NearestSideToPointOutSide({5, 5}, {6, 6}, p1, p2));
  EXPECT_TRUE(b.NearestSideToPointOutSide({-5, 5}, {5, 5}, p1, p2));
  EXPECT_EQ(p1, TQelPoint(0, 0));
  EXPECT_EQ(p2, TQelPoint(0, 10));
  // clang-format off
  const struct { TQelPoint outside; TQelPoint p1, p2; } sides[] = {
      {{15, 5},  {10, 0},  {10, 10}},  // east
      {{5, 15},  {0, 10},  {10, 10}},  // north
      {{5, -5},  {0, 0},   {10, 0}},   // south
      {{-4, -1}, {0, 0},   {0, 10}},   // below the box but through the west edge
  };
  // clang-format on
  for (const auto& c : sides) {
    TQelPoint a(-1, -1), z(-1, -1);
    EXPECT_TRUE(b.NearestSideToPointOutSide(c.outside, {4, 3}, a, z));
    EXPECT_EQ(a, c.p1) << c.outside.X << "," << c.outside.Y;
    EXPECT_EQ(z, c.p2);
  }
  TQelPoint ref;
  // The box's west edge placed at x = 100 lies 10 east of the vertical segment at x = 90.
  const TQelPoint snap = TQelBox(0, 0, 20, 40).SnapToEdge({90, 0}, {90, 40}, {100, 0}, 0.0f, ref);
  EXPECT_EQ(snap.X, 10);
  EXPECT_EQ(ref.X, 90);
  // The box's south edge placed at y = 100 lies 10 north of the horizontal segment at y = 90.
  const TQelPoint snapY = TQelBox(0, 0, 40, 20).SnapToEdge({0, 90}, {40, 90}, {0, 100}, 0.0f, ref);
  EXPECT_EQ(snapY.Y, 10);
  EXPECT_EQ(ref.Y, 90);
}

TEST(QelBoxList, SortsByTrueAreaAndPermutes) {
  TQelListBox list;
  // 2^31 and 1 differ by 2147483647: compared modulo that number they were equal, and the
  // smaller W put the large box first.
  list.Add({-10, 0, 65526, 32768});
  list.Add({0, 0, 10, 10});
  list.Add({5, 0, 15, 10});
  list.Add({0, 0, 1, 1});
  list.SortByAreaAscending();
  EXPECT_EQ(list.GetBox(0), TQelBox(0, 0, 1, 1));
  EXPECT_EQ(list.GetBox(1), TQelBox(0, 0, 10, 10));
  EXPECT_EQ(list.GetBox(2), TQelBox(5, 0, 15, 10));
  EXPECT_EQ(list.GetBox(3), TQelBox(-10, 0, 65526, 32768));
  EXPECT_EQ(list.BoundBox(), TQelBox(-10, 0, 65526, 32768));
  EXPECT_EQ(TQelListBox().BoundBox(), TQelBox::Cleared());
  TQelListBox apart;
  apart.Add({0, 0, 10, 10});
  apart.Add({5, -5, 20, 5});
  EXPECT_EQ(apart.BoundBox(), TQelBox(0, -5, 20, 10));

  TQelListBox perm;
  for (int s : {1, 2, 3}) perm.Add({0, 0, s, s});
  int permutations = 1;
  while (perm.NextPermutation() != 0) ++permutations;
  EXPECT_EQ(permutations, 6);
  EXPECT_EQ(perm.GetBox(0), TQelBox(0, 0, 3, 3));  // now descending
  EXPECT_EQ(perm.NextPermutation(), 0);
  EXPECT_EQ(perm.GetBox(0), TQelBox(0, 0, 3, 3));
  // Boards of one size are not told apart: A, A, B has three orders, not six.
  TQelListBox same;
  for (int s : {2, 2, 3}) same.Add({0, 0, s, s});
  permutations = 1;
  while (same.NextPermutation() != 0 && permutations < 10) ++permutations;
  EXPECT_EQ(permutations, 3);
  EXPECT_EQ(same.GetBox(0), TQelBox(0, 0, 3, 3));

  TQelListBox other;
  other.Add({5, 0, 15, 10});
  other.Add({-10, 0, 65526, 32768});
  other.Add({0, 0, 1, 1});
  other.Add({0, 0, 10, 10});
  EXPECT_TRUE(list.Colocated(other));
  other.Delete(0);
  EXPECT_FALSE(list.Colocated(other));
  EXPECT_THROW(list.GetBox(4), EListError);
  list.Insert(0, {0, 0, 3, 3});
  EXPECT_EQ(list.GetBox(0), TQelBox(0, 0, 3, 3));
  EXPECT_DOUBLE_EQ(list.Area(), 9 + 1 + 100 + 100 + 65536.0 * 32768);
}

TEST(QelPointList, TransformsEveryPoint) {
  TQelListPoint list;
  list.Add({10, 0});
  list.Insert(0, {0, 10});
  list.Rotate90(true);
  EXPECT_EQ(list.GetPoint(0), TQelPoint(-10, 0));
  EXPECT_EQ(list.GetPoint(1), TQelPoint(0, 10));
  list.Scale(2.5);
  EXPECT_EQ(list.GetPoint(0), TQelPoint(-25, 0));
  TQelListPoint copy;
  copy.Add({-25, 0});
  copy.Add({0, 25});
  EXPECT_TRUE(list.Colocated(copy));
  copy.SetPoint(1, {0, 26});
  EXPECT_FALSE(list.Colocated(copy));
  EXPECT_THROW(list.Insert(5, {}), EListError);
  list.Mirror(5, true);
  EXPECT_EQ(list.GetPoint(0), TQelPoint(35, 0));
  EXPECT_EQ(list.GetPoint(1), TQelPoint(10, 25));
  list.Move(10, TQelPoint(10, 100));  // each point 10 nm towards the one point
  EXPECT_EQ(list.GetPoint(1), TQelPoint(10, 35));
  list.Rotate(90.0f);
  EXPECT_EQ(list.GetPoint(1), TQelPoint(-35, 10));
  list.Delete(0);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetPoint(0), TQelPoint(-35, 10));
}

// ---------------------------------------------------------------------------------------------

TEST(QelIntersect, PointToSegment) {
  TQelPoint n;
  EXPECT_DOUBLE_EQ(DistancePointToSegment({5, 5}, {0, 0}, {10, 0}, true, n), 5);
  EXPECT_EQ(n, TQelPoint(5, 0));
  EXPECT_DOUBLE_EQ(DistancePointToSegment({-3, 4}, {0, 0}, {10, 0}, true, n), 5);
  EXPECT_EQ(n, TQelPoint(0, 0));
  EXPECT_DOUBLE_EQ(DistancePointToSegment({-3, 4}, {0, 0}, {10, 0}, false, n), 4);
  EXPECT_EQ(n, TQelPoint(-3, 0));
  EXPECT_DOUBLE_EQ(DistancePointToSegment({3, 4}, {0, 0}, {0, 0}, false, n), 5);
}

TEST(QelIntersect, Lines) {
  // clang-format off
  const struct { const char* name; TQelPoint p1, p2, p3, p4; int code; TQelPoint at; } cases[] = {
      {"Crossing",   {0, 0}, {10, 10}, {0, 10}, {10, 0}, 2,  {5, 5}},
      {"Parallel",   {0, 0}, {1, 1},   {5, 0},  {6, 1},  -2, {1, 1}},
      {"Coincident", {0, 0}, {2, 2},   {1, 1},  {3, 3},  -1, {2, 2}},
      {"BeyondOne",  {0, 0}, {10, 0},  {20, -5},{20, 5}, 1,  {20, 0}},
      // Both ranges are closed: segments that only touch cross.
      {"TouchEnd",   {0, 0}, {10, 0},  {10, -5},{10, 5}, 2,  {10, 0}},
      {"TouchStart", {0, 0}, {10, 0},  {0, -5}, {0, 5},  2,  {0, 0}},
      {"SharedEnd",  {0, 0}, {10, 10}, {10, 10},{20, 0}, 2,  {10, 10}},
      {"BeyondBoth", {0, 0}, {10, 0},  {20, 5}, {20, 10},0,  {20, 0}},
      // Nearly parallel lines meet about 10^13 nm away; the crossing used to wrap round into
      // the board. Now they count as parallel and the point stays P2.
      {"FarOff",     {0, 0}, {1000000000, 0}, {0, 10}, {1000000000, 11}, -2, {1000000000, 0}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelPoint at(-7, -7);
    EXPECT_EQ(LineIntersection(c.p1, c.p2, c.p3, c.p4, at), c.code);
    EXPECT_EQ(at, c.at);
  }
  TQelPoint at;
  EXPECT_THROW(LineIntersection(-1, 0, INT64_MAX, 0, 0, 0, 1, 1, at), EIntOverflow);
}

TEST(QelIntersect, LineAndCircle) {
  TQelPoint p1, p2;
  EXPECT_TRUE(LineCircleIntersection({-10, 0}, {10, 0}, {0, 0}, 5, false, p1, p2));
  EXPECT_EQ(p1, TQelPoint(5, 0));
  EXPECT_EQ(p2, TQelPoint(-5, 0));
  EXPECT_TRUE(LineCircleIntersection({-10, 0}, {0, 0}, {0, 0}, 5, true, p1, p2));
  EXPECT_EQ(p1, QelNoPoint);
  EXPECT_EQ(p2, TQelPoint(-5, 0));
  EXPECT_FALSE(LineCircleIntersection({-10, 9}, {10, 9}, {0, 0}, 5, false, p1, p2));
  EXPECT_FALSE(LineCircleIntersection({0, 0}, {0, 0}, {0, 0}, 5, false, p1, p2));
  // A point 2 nm outside the reach is found on the third retry.
  EXPECT_EQ(LineCircleIntersectionTol({-10, 7}, {10, 7}, {0, 0}, true, 5, p1, p2, 5), 2);
  EXPECT_EQ(LineCircleIntersectionTol({-10, 7}, {10, 7}, {0, 0}, true, 1, p1, p2, 5), 2);  // Count + 1
  TQelPoint p;
  EXPECT_EQ(NearestLineCircleIntersection({-10, 0}, {10, 0}, {0, 0}, false, 0, p, 5, {-8, 1}), 0);
  EXPECT_EQ(p, TQelPoint(-5, 0));
}

TEST(QelIntersect, SegmentAndArc) {
  TQelPoint p;
  // The arc from (5, 0) to (0, 5) about the origin: only the crossing at x = 3 lies in its box.
  EXPECT_EQ(SegmentArcIntersection({-10, 4}, {10, 4}, {5, 0}, 0, p, 5, {-10, 4}, {0, 0}, {0, 5}), 0);
  EXPECT_EQ(p, TQelPoint(3, 4));
  // A segment through both ends of a half circle: both crossings count, the one nearer Ref wins.
  EXPECT_EQ(SegmentArcIntersection({-2000, 0}, {2000, 0}, {-1000, 0}, 0, p, 1000, {-1900, 0}, {0, 0}, {1000, 0}), 0);
  EXPECT_EQ(p, TQelPoint(-1000, 0));
  EXPECT_EQ(SegmentArcIntersection({-2000, 0}, {2000, 0}, {-1000, 0}, 0, p, 1000, {1900, 0}, {0, 0}, {1000, 0}), 0);
  EXPECT_EQ(p, TQelPoint(1000, 0));
  EXPECT_EQ(SegmentArcIntersection({-10, 4}, {-6, 4}, {5, 0}, 0, p, 5, {0, 0}, {0, 0}, {0, 5}), 1);
  // The line crosses the circle twice, both below the arc: not found, and P is the crossing
  // farther along the segment.
  EXPECT_EQ(SegmentArcIntersection({-10, -4}, {10, -4}, {5, 0}, 0, p, 5, {-10, -4}, {0, 0}, {0, 5}), 1);
  EXPECT_EQ(p, TQelPoint(3, -4));
  uint8_t found = 9;
  TQelPoint q1, q2;
  EXPECT_EQ(SegmentCircleIntersections({-10, 4}, {10, 4}, {5, 0}, 0, found, q1, q2, 5, {0, 0}, {0, 5}), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(q2, TQelPoint(3, 4));
  EXPECT_EQ(SegmentCircleIntersections({-10, -4}, {10, -4}, {5, 0}, 0, found, q1, q2, 5, {0, 0}, {0, 5}), 1);
  EXPECT_EQ(found, 0);
}

TEST(QelIntersect, Circles) {
  TQelPoint p1(-7, -7), p2(-7, -7);
  EXPECT_EQ(CircleCircleIntersection({0, 0}, {8, 0}, p1, p2, 5, 5), 0);
  EXPECT_EQ(p1, TQelPoint(4, 3));
  EXPECT_EQ(p2, TQelPoint(4, -3));
  EXPECT_EQ(CircleCircleIntersection({0, 0}, {10, 0}, p1, p2, 1, 1), 8);
  // The second radius grew by 8.08 to 9.08: k = 0.92768, h = 0.3734.
  EXPECT_EQ(p1, TQelPoint(1, 0));
  // At millimetre scale the growth by 1.01 times the gap shows: the grown circle is the smaller
  // one, or the second when both are equal; without the extra 1 % the circles would only touch.
  // clang-format off
  const struct { double r1, r2, gap; TQelPoint at; } grown[] = {
      {1000000, 1000000, 8000000, {927680, 373376}},   // R2 grows to 9.08 mm
      {1000000, 2000000, 7000000, {8056245, 470974}},  // R1 grows to 8.07 mm
  };
  // clang-format on
  for (const auto& g : grown) {
    SCOPED_TRACE(g.r2);
    EXPECT_EQ(CircleCircleIntersection({0, 0}, {10000000, 0}, p1, p2, g.r1, g.r2), g.gap);
    EXPECT_EQ(p1, g.at);
    EXPECT_EQ(p2, TQelPoint(g.at.X, -g.at.Y));
  }
  TQelPoint s1(-7, -7), s2(-7, -7);
  EXPECT_EQ(CircleCircleIntersection({3, 3}, {3, 3}, s1, s2, 1, 2), -DBL_MAX);
  EXPECT_EQ(s1, TQelPoint(-7, -7));
  EXPECT_EQ(s2, TQelPoint(-7, -7));
  TQelPoint p;
  EXPECT_EQ(NearestCircleCircleIntersection({0, 0}, {8, 0}, {4, -10}, p, 5, 5), 0);
  EXPECT_EQ(p, TQelPoint(4, -3));
  EXPECT_EQ(NearestCircleCircleIntersection({0, 0}, {100, 0}, {7, 7}, p, 20, 25), 0);  // almost concentric
  EXPECT_EQ(p, TQelPoint(7, 7));
  // Two circles of a kilometre's radius whose centres lie a nanometre apart meet far beyond the
  // coordinates a board has: no point, rather than a range error.
  TQelPoint f1(-7, -7), f2(-7, -7);
  EXPECT_EQ(CircleCircleIntersection({0, 0}, {1, 0}, f1, f2, 1e12, 1e12 + 0.5), 0);
  EXPECT_EQ(f1, QelNoPoint);
  EXPECT_EQ(f2, QelNoPoint);
}

TEST(QelIntersect, ArcCentres) {
  TQelPoint c1, c2;
  ArcCentersFromChord({0, 0}, {10, 0}, c1, c2, 13);
  EXPECT_EQ(c1, TQelPoint(5, 12));
  EXPECT_EQ(c2, TQelPoint(5, -12));
  EXPECT_THROW(ArcCentersFromChord({0, 0}, {10, 0}, c1, c2, 4), EInvalidOp);
  TQelPoint fixed;
  FixArcCenter({0, 0}, {10, 0}, {5, 12}, fixed);
  EXPECT_EQ(fixed, TQelPoint(5, 12));
  // The centre moves onto the chord's bisector at the larger end distance, on the side nearer the
  // old centre: r = sqrt(157) gives h = sqrt(157 - 25) = 11.49 below the chord's middle.
  FixArcCenter({0, 0}, {10, 0}, {6, -11}, fixed);
  EXPECT_EQ(fixed, TQelPoint(5, -11));
  // Scaled up the rounding no longer hides the radius: h = sqrt(157e6 - 25e6) = 11489.1
  // (the smaller end distance would give 10583).
  FixArcCenter({0, 0}, {10000, 0}, {6000, -11000}, fixed);
  EXPECT_EQ(fixed, TQelPoint(5000, -11489));
  FixArcCenter({0, 0}, {10000, 0}, {4000, 11000}, fixed);
  EXPECT_EQ(fixed, TQelPoint(5000, 11489));
  EXPECT_EQ(RoundedMidValue(-3, 0), -2);
  EXPECT_EQ(RoundedMidValue(1, 2), 2);
  EXPECT_EQ(RoundedMidValue(2, 3), 2);
  EXPECT_EQ(RoundedMidValue(INT32_MAX, INT32_MAX), INT32_MAX);
}

TEST(QelIntersect, ParallelEdges) {
  TQelPoint offset, ref(-1, -1);
  ParallelEdgeOffset({0, 0}, {0, 100}, {30, 10}, {31, 120}, offset, ref);
  EXPECT_EQ(offset, TQelPoint(30, 10));  // the mid value 30.5 rounds to the even 30
  EXPECT_EQ(ref, TQelPoint(0, 0));
  ParallelEdgeOffset({0, 0}, {50000, 10}, {0, 30}, {50000, 31}, offset, ref);
  EXPECT_EQ(offset, TQelPoint(0, 25));
  EXPECT_EQ(ref, TQelPoint(50000, 5));
  ParallelEdgeOffset({0, 0}, {100, 50000}, {0, 0}, {50000, 1}, offset, ref);
  EXPECT_EQ(offset, QelNoPoint);
  // Edges leaning by 10000 nm over a millimetre still count as vertical, 30000 nm no longer.
  ParallelEdgeOffset({0, 0}, {10000, 1000000}, {500000, 0}, {510000, 1000000}, offset, ref);
  EXPECT_EQ(offset, TQelPoint(500000, 0));
  ParallelEdgeOffset({0, 0}, {30000, 1000000}, {500000, 0}, {530000, 1000000}, offset, ref);
  EXPECT_EQ(offset, QelNoPoint);
}
