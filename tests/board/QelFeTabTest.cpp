/*
 * Checks rout tabs, the bridges left in a slot, together with the shape that holds their
 * dimensions. A tab combines that shape with a place, a slot width and a direction, and from these
 * it derives its box, its row of holes, the two slot ends beside it and the cut that removes it.
 * The same tab can sit on a straight slot or on an arc, and an arc centre of (0, 0) stands for
 * straight, so arc tests keep their centre off the origin. Later tests mirror, clone and store
 * tabs and check that the derived geometry follows.
 */
#include "board/QelFeTab.h"

#include "board/FeatureTestKit.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "platform/BinaryStream.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace {

constexpr int32_t mm = 1000000;

class QelFeTabTest : public testing::Test {
protected:
  void SetUp() override { resetQelUnitStateForTesting(); }
  void TearDown() override { resetQelUnitStateForTesting(); }

  // Width 2 mm, holes 0.5 mm at a 0.8 mm pitch, 0.25 mm off the slot edge.
  TQelShTab shape{2 * mm, 500000, 300000, 250000, 0, 0};

  // The two zeros are the arc centre, which makes the tab straight. The tab refers to the
  // fixture's shape, so it must not outlive the fixture.
  TQelFeTabItem straight(TQelPoint at, float angle, bool cw, bool outer) {
    return TQelFeTabItem(at, &shape, 2 * mm, angle, cw, outer, false, TlCenter, 0, 0, false);
  }
};

// Points worked out through sines and cosines are rounded to whole units, so a difference of two
// units is allowed by default.
void expectNear(TQelPoint actual, TQelPoint expected, int32_t tolerance = 2) {
  EXPECT_NEAR(actual.X, expected.X, tolerance) << actual.X << "," << actual.Y;
  EXPECT_NEAR(actual.Y, expected.Y, tolerance) << actual.X << "," << actual.Y;
}

TEST_F(QelFeTabTest, ShapeBasics) {
  EXPECT_EQ(shape.BoundBox, TQelBox(-mm, -mm, mm, mm));
  EXPECT_EQ(shape.StyleDescr(), "Rout tab");
  EXPECT_EQ(shape.ShapeStyle(), ShsTab);
  featuretest::RecordingVisitor visitor;
  shape.AcceptQelObjectVisitor(visitor);
  EXPECT_EQ(visitor.Called, "VisitQelShTab");

  shape.Purpose = "Tab";
  shape.SetName("T1");
  // A copy takes over the purpose and the dimensions, but it starts without a name.
  const TQelShTab copy(shape);
  EXPECT_EQ(copy.Purpose, "Tab");
  EXPECT_EQ(copy.HoleSpacing(), 300000);
  EXPECT_EQ(copy.Name(), "");

  TQelShTab scaled(2 * mm, 500000, 300000, 250000, 1000, 3);
  // Scaling multiplies all the dimensions and clears the bounding box, so the old box cannot be
  // mistaken for the new size.
  scaled.Scale(1.5);
  EXPECT_EQ(scaled.Width(), 3 * mm);
  EXPECT_EQ(scaled.HoleDia(), 750000);
  EXPECT_EQ(scaled.HoleSpacing(), 450000);
  EXPECT_EQ(scaled.HoleOffset(), 375000);
  EXPECT_EQ(scaled.Offset(), 1500);
  EXPECT_EQ(scaled.OffsetWidth(), 4);  // 4.5 rounds to even
  EXPECT_EQ(scaled.BoundBox, TQelBox::Cleared());
  // 3 mm times 10000 is 3e10 units, beyond the 32-bit range. The check has to come before the
  // first field is written, or a failed call would leave the shape half scaled.
  EXPECT_THROW(scaled.Scale(1e4), ERangeError);
  EXPECT_EQ(scaled.Width(), 3 * mm);  // all or nothing

  EXPECT_TRUE(shape.ToString().endsWith(
      "\r\nWidth: 2.0 mm\r\nHole dia: 0.5 mm\r\nHole spacing: 0.3 mm\r\nHole offset: 0.25 mm"));
  // Dimensions of zero are left out of the text, so this shape lists its width and tab offset and
  // says nothing about holes.
  TQelShTab offsets(mm, 0, 0, 0, 400000, 0);
  EXPECT_TRUE(offsets.ToString().endsWith("\r\nWidth: 1.0 mm\r\nTab offset: 0.4 mm"));
}

TEST_F(QelFeTabTest, OrientationTests) {
  // clang-format off
  const struct { float angle; TQelPoint center; bool arc; bool horiz; bool vert; } cases[] = {
      {0,    {0, 0},   false, true,  false},
      {0,    {5, 0},   true,  false, false},  // an arc tab is not horizontal
      {-90,  {0, 0},   false, false, true},
      {270,  {0, 0},   false, false, true},
      {180,  {0, 0},   false, true,  false},
      {-360, {0, 0},   false, true,  false},
      {45,   {0, 0},   false, false, false},
      {0.05f, {0, 0},  false, true,  false},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Angles are compared after wrapping, so 270 counts as -90 and -360 as 0, and 0.05 degrees
    // still passes as horizontal.
    const TQelFeTabItem tab({0, 0}, &shape, mm, c.angle, false, false, false, TlStart, c.center.X,
                            c.center.Y, false);
    EXPECT_EQ(tab.IsArcTab(), c.arc) << c.angle;
    EXPECT_EQ(tab.HorizOrient(), c.horiz) << c.angle;
    EXPECT_EQ(tab.VertOrient(), c.vert) << c.angle;
  }
  EXPECT_TRUE(
      straight({0, 0}, 90, false, false).SameOrientation(straight({0, 0}, -270, false, false)));
  // Slanted tabs count as having the same orientation even when they stand at right angles to each
  // other, as -45 and 45 degrees do.
  EXPECT_TRUE(
      straight({0, 0}, -45, false, false).SameOrientation(straight({0, 0}, 45, false, false)));
  EXPECT_FALSE(
      straight({0, 0}, 0, false, false).SameOrientation(straight({0, 0}, 90, false, false)));
}

TEST_F(QelFeTabTest, BoundBoxLiesAlongTheSlot) {
  // The box reaches 2 mm from the centre along the slot and 1 mm across it. Turning the slot by 90
  // degrees swaps the two.
  EXPECT_EQ(straight({50 * mm, 0}, 0, false, false).BoundBox, TQelBox(48 * mm, -mm, 52 * mm, mm));
  EXPECT_EQ(straight({50 * mm, 0}, 90, false, false).BoundBox,
            TQelBox(49 * mm, -2 * mm, 51 * mm, 2 * mm));
  // On an arc about (0, 0) at (0, 10 mm) the tangent is horizontal.
  const TQelBox arc = TQelFeTabItem::PreCalculateBoundingBox({0, 10 * mm}, &shape, 2 * mm, 0, 0, 0);
  EXPECT_EQ(arc, TQelBox(-2 * mm, 9 * mm, 2 * mm, 11 * mm));
  // Without a shape there are no dimensions to use, and the box shrinks to the tab's own point.
  const TQelBox noShape = TQelFeTabItem::PreCalculateBoundingBox({2, 4}, nullptr, 2 * mm, 30, 0, 0);
  EXPECT_EQ(noShape, TQelBox(2, 4, 2, 4));
}

TEST_F(QelFeTabTest, HoleCount) {
  // Two whole pitches fit on each side of the middle hole, so the count is 2 * 2 + 1 = 5.
  EXPECT_EQ(straight({0, 0}, 0, false, false).GetHoleCount(), 5);  // g = 2 mm, 2 mm div 0.8 mm = 2
  // A hole diameter of zero means a tab without holes, whatever the spacing says.
  TQelShTab plain(2 * mm, 0, 300000, 0, 0, 0);
  const TQelFeTabItem none({0, 0}, &plain, 2 * mm, 0, false, false, false, TlStart, 0, 0, false);
  EXPECT_EQ(none.GetHoleCount(), 0);
  EXPECT_TRUE(none.GetTabHoleLocations({0, 0}).empty());
  TQelShTab wide(2 * mm, 400000, 400000, 0, 0, 0);  // exactly 2.5 pitches: still 2 per side
  EXPECT_EQ(TQelFeTabItem({0, 0}, &wide, 2 * mm, 0, false, false, false, TlStart, 0, 0, false)
                .GetHoleCount(),
            5);
}

TEST_F(QelFeTabTest, StraightHolesLieOnTheSideAwayFromTheBoard) {
  // clang-format off
  const struct { bool cw; bool outer; int sign; } sides[] = {
      {false, false, -1}, {true, true, -1}, {true, false, 1}, {false, true, 1},
  };
  // clang-format on
  const TQelPoint instance(100 * mm, 200 * mm);
  for (const auto& c : sides) {
    // The row lies on the negative side when the two flags are equal and on the positive side when
    // they differ. Positions include the instance's offset, so X is centred on 100 + 50 = 150 mm.
    const TQelPoints holes = straight({50 * mm, 0}, 0, c.cw, c.outer).GetTabHoleLocations(instance);
    ASSERT_EQ(holes.size(), 5u);
    const int32_t y = 200 * mm + c.sign * 1250000;  // slot width div 2 + hole offset
    for (int i = 0; i < 5; ++i) expectNear(holes[size_t(i)], {150 * mm + (i - 2) * 800000, y});
  }
  // Along a vertical slot the row turns with it.
  const TQelPoints up = straight({0, 0}, 90, false, false).GetTabHoleLocations({0, 0});
  // Turned by 90 degrees, the side that was below the slot is now to its right, and the index
  // grows upwards. Hole 2 stays the middle of the row.
  expectNear(up[2], {1250000, 0});
  expectNear(up[3], {1250000, 800000});
  expectNear(up[0], {1250000, -1600000});
}

TEST_F(QelFeTabTest, ArcHolesFollowTheCircle) {
  // Outer slot running counter-clockwise: the holes lie inside the arc, at 10 - 1.25 mm.
  const TQelFeTabItem tab({10 * mm, 0}, &shape, 2 * mm, 0, false, true, false, TlCenter, 0, 0,
                          false);
  ASSERT_FALSE(tab.IsArcTab());  // a centre of (0, 0) means a straight slot
  const TQelFeTabItem arc({10 * mm, 10 * mm}, &shape, 2 * mm, 0, false, true, false, TlCenter, 0,
                          10 * mm, false);
  ASSERT_TRUE(arc.IsArcTab());
  const TQelPoint instance(mm, 0);
  const TQelPoints holes = arc.GetTabHoleLocations(instance);
  ASSERT_EQ(holes.size(), 5u);
  // The arc's centre moves with the instance just as the tab does, from (0, 10) to (1, 10).
  const TQelPoint centre(mm, 10 * mm);
  const double R = 8750000;
  for (const TQelPoint& p : holes) EXPECT_NEAR(centre.DistanceBetween(p), R, 1.5);
  expectNear(holes[2], {mm + 8750000, 10 * mm});
  // The 0.8 mm pitch is measured along the circle of the holes: 0.8 / 8.75 radians, or about 5.24
  // degrees. Hole 3 lies that far clockwise from the middle one, so hole 1 is above the centre.
  const double step = 800000 * 180 / (std::numbers::pi * R);
  expectNear(holes[3],
             TQelPoint::CreateFloat(mm + R * std::cos(-step * std::numbers::pi / 180),
                                    10 * mm + R * std::sin(-step * std::numbers::pi / 180)));
  EXPECT_GT(holes[1].Y, 10 * mm);
}

TEST_F(QelFeTabTest, SlotEndHolesAndDepanelCut) {
  const TQelFeTabItem tab = straight({50 * mm, 0}, 0, false, false);
  const TQelPoint instance(0, 5 * mm);
  // The flag picks the start or the end of the gap, which are 2 mm to either side of the tab at 50
  // mm.
  EXPECT_EQ(tab.GetSlotHoleLocation(instance, true), TQelPoint(48 * mm, 5 * mm));
  EXPECT_EQ(tab.GetSlotHoleLocation(instance, false), TQelPoint(52 * mm, 5 * mm));
  TQelShBasic router(2 * mm, ShRound, 0);
  EXPECT_EQ(tab.DepanelSlot(instance, nullptr), nullptr);
  const std::unique_ptr<TQelFeature> cut = tab.DepanelSlot(instance, &router);
  const auto* line = dynamic_cast<const TQelFeLine*>(cut.get());
  ASSERT_TRUE(line);
  // The cut runs from the end of the gap back to its start, and without a router shape none is
  // made.
  EXPECT_EQ(line->Location(), TQelPoint(52 * mm, 5 * mm));
  EXPECT_EQ(line->EndLocation(), TQelPoint(48 * mm, 5 * mm));

  // On a circle of 10 mm the 4 mm gap spans 4 / 10 radians.
  const TQelFeTabItem arc({10 * mm, 0}, &shape, 2 * mm, 0, true, false, false, TlCenter, 0, 1,
                          false);
  // The centre is one unit off the origin, because (0, 0) would make the tab straight. The
  // distance between the ends is the chord, 2 * 10 mm * sin(0.2), or about 3.97 mm.
  const std::unique_ptr<TQelFeature> arcCut = arc.DepanelSlot({0, 0}, &router);
  const auto* feArc = dynamic_cast<const TQelFeArc*>(arcCut.get());
  ASSERT_TRUE(feArc);
  EXPECT_TRUE(feArc->ClockWise());
  EXPECT_NEAR(feArc->Location().DistanceBetween(feArc->EndLocation()), 2 * 10 * mm * std::sin(0.2),
              3);
  // A tab of a slot turning the other way is cut along the same short arc, not round the circle.
  const TQelFeTabItem other({10 * mm, 0}, &shape, 2 * mm, 0, false, false, false, TlCenter, 0, 1,
                            false);
  const std::unique_ptr<TQelFeature> otherCut = other.DepanelSlot({0, 0}, &router);
  ASSERT_TRUE(dynamic_cast<const TQelFeArc*>(otherCut.get()));
  EXPECT_TRUE(static_cast<const TQelFeArc*>(otherCut.get())->ClockWise());
}

TEST_F(QelFeTabTest, MirrorTwiceRestoresAndColocatedIsNever) {
  TQelFeTabItem tab({3 * mm, 4 * mm}, &shape, 2 * mm, 30, false, false, false, TlEnd, 0, 0, false);
  // Mirroring in X turns an angle a into 180 - a, here 30 into 150, and reverses the slot's turn.
  // Mirroring in Y negates the angle instead.
  tab.Mirror(0, true);
  EXPECT_FLOAT_EQ(tab.SlotAngle(), 150);
  EXPECT_TRUE(tab.SlotDirectCW());
  EXPECT_EQ(tab.Location(), TQelPoint(-3 * mm, 4 * mm));
  tab.Mirror(0, true);
  EXPECT_FLOAT_EQ(tab.SlotAngle(), 30);
  EXPECT_FALSE(tab.SlotDirectCW());
  EXPECT_EQ(tab.Location(), TQelPoint(3 * mm, 4 * mm));
  tab.Mirror(0, false);
  EXPECT_FLOAT_EQ(tab.SlotAngle(), -30);
  TQelFeTabItem arc({10 * mm, 10 * mm}, &shape, 2 * mm, 0, false, false, false, TlEnd, 0, 10 * mm,
                    false);
  arc.Mirror(0, true);
  EXPECT_EQ(arc.SlotArcCenter(), TQelPoint(0, 10 * mm));  // (0, y) mirrored in X stays
  // The centre is mirrored about the given origin: 2 * 1 - 0 = 2 mm.
  arc.Mirror(mm, true);
  EXPECT_EQ(arc.SlotArcCenter(), TQelPoint(2 * mm, 10 * mm));

  // Even a tab compared with itself is not colocated, with either value of the flag.
  EXPECT_FALSE(tab.Colocated(tab, false));
  EXPECT_FALSE(tab.Colocated(tab, true));
}

// A flipped board keeps the tabs on its rounded edges: mirrored, an arc tab still sits on the
// mirrored arc, and the gap it leaves is the mirror image of the one before (its ends swap, since
// the mirrored path runs the other way round). Its holes stay on their side of the arc, each the
// mirror image of one before.
TEST_F(QelFeTabTest, MirroredArcTabStaysOnTheMirroredArc) {
  for (const bool xMirror : {true, false}) {
    SCOPED_TRACE(xMirror);
    const TQelPoint centre(5 * mm, 3 * mm);
    // The tab is 4 mm and 3 mm away from the centre, so it sits on a circle of radius 5 mm, at a
    // slant where a mix-up of the axes would show.
    TQelFeTabItem arc({5 * mm + 4 * mm, 3 * mm + 3 * mm}, &shape, 2 * mm, 0, false, true, false,
                      TlCenter, centre.X, centre.Y, false);
    // The ends and holes have to be taken before Mirror, which changes the tab in place.
    const TQelPoint start = arc.GetSlotHoleLocation({0, 0}, true);
    const TQelPoint end = arc.GetSlotHoleLocation({0, 0}, false);
    const TQelPoints holes = arc.GetTabHoleLocations({0, 0});
    ASSERT_EQ(holes.size(), 5u);
    // An origin other than zero brings the term 2 * origin into play, which a mirror about zero
    // would hide.
    const int32_t origin = mm;
    const auto mirrored = [&](TQelPoint p) {
      return xMirror ? TQelPoint(2 * origin - p.X, p.Y) : TQelPoint(p.X, 2 * origin - p.Y);
    };
    arc.Mirror(origin, xMirror);
    EXPECT_TRUE(arc.IsArcTab());
    EXPECT_EQ(arc.SlotArcCenter(), mirrored(centre));
    expectNear(arc.GetSlotHoleLocation({0, 0}, false), mirrored(start));
    expectNear(arc.GetSlotHoleLocation({0, 0}, true), mirrored(end));
    const TQelPoints after = arc.GetTabHoleLocations({0, 0});
    ASSERT_EQ(after.size(), holes.size());
    for (size_t i = 0; i < holes.size(); ++i)  // the row runs the other way round too
      expectNear(after[holes.size() - 1 - i], mirrored(holes[i]));
    TQelShBasic router(2 * mm, ShRound, 0);
    const std::unique_ptr<TQelFeature> cut = arc.DepanelSlot({0, 0}, &router);
    EXPECT_TRUE(dynamic_cast<const TQelFeArc*>(cut.get()));
  }
}

TEST_F(QelFeTabTest, CopiesCloneAndRecord) {
  TQelFeTabItem tab({3 * mm, 4 * mm}, &shape, 2 * mm, 90, true, true, true, TlEnd, 0, 0, true);
  tab.SetName("keep out");
  tab.SetDes("J1");
  const TQelFeTabItem copy(tab);
  EXPECT_EQ(copy.Name(), "");
  EXPECT_EQ(copy.Des(), "J1");
  EXPECT_TRUE(copy.AddSlotHoles());
  // The turn comes before the shift: (3, 4) becomes (-4, 3), and adding 1 mm in X gives (-3, 3).
  // The other order would end at (-4, 4).
  const std::unique_ptr<TQelFeature> moved = tab.Clone({mm, 0}, 90, false);
  EXPECT_EQ(moved->Location(), TQelPoint(-3 * mm, 3 * mm));
  EXPECT_FLOAT_EQ(static_cast<TQelFeTabItem&>(*moved).SlotAngle(), 90);  // not turned
  EXPECT_THROW(tab.Rotate(std::numeric_limits<double>::infinity()), ERangeError);

  EXPECT_TRUE(tab.ToString().endsWith(
      "\r\nSlot width: 2.0\r\nOn outer slot\r\nManually placed\r\nAdd slot holes"));

  QBuffer whole, base;
  whole.open(QIODevice::WriteOnly);
  base.open(QIODevice::WriteOnly);
  tab.WriteToStream(whole);
  tab.TQelFeature::WriteToStream(base);
  QBuffer in;
  // The base record's length is used to skip the part that both streams share, which leaves the
  // tab's own fields.
  in.setData(whole.data().mid(base.data().size()));
  in.open(QIODevice::ReadOnly);
  // The 20 bytes are a four-byte angle, two flags, three four-byte integers, another flag and one
  // byte for the last value. The reads below have to follow that order, as the record holds no
  // field markers.
  EXPECT_EQ(in.size(), 20);  // AddSlotHoles is not stored
  EXPECT_FLOAT_EQ(BinaryStream::readSingle(in), 90);
  EXPECT_TRUE(BinaryStream::readBoolean(in));
  EXPECT_TRUE(BinaryStream::readBoolean(in));
  EXPECT_EQ(BinaryStream::readInt32(in), 2 * mm);
  EXPECT_EQ(BinaryStream::readInt32(in), 0);
  EXPECT_EQ(BinaryStream::readInt32(in), 0);
  EXPECT_TRUE(BinaryStream::readBoolean(in));
  EXPECT_EQ(BinaryStream::readUInt8(in), uint8_t(TlEnd));
}

}  // namespace
