/*
 * Exercises pads, drill holes and polygon regions placed on a board: their areas, boxes,
 * transforms, clones, contacts, clearances, records and texts. Pads and holes refer to a shape by
 * pointer and their clones point to the same one, so the tests declare a shape before the features
 * that use it. A region has no shape but takes over an outline polygon, and its location has to
 * stay equal to that outline's start. Coordinates are whole nanometres, and boxes read least X,
 * least Y, greatest X, greatest Y.
 */
#include "board/QelFeItems.h"

#include "board/FeatureTestKit.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/BinaryStream.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// The unit state is shared between tests, so it is reset both before and after each one. A test
// then neither depends on what ran earlier nor leaves anything behind.
class QelFeItemsTest : public testing::Test {
protected:
  void SetUp() override { resetQelUnitStateForTesting(); }
  void TearDown() override { resetQelUnitStateForTesting(); }
};

// Takes a box of any proportions, despite the name. The new polygon is handed over to the region,
// which the caller then owns.
std::unique_ptr<TQelFePolygonItem> squareRegion(TQelBox box) {
  return std::make_unique<TQelFePolygonItem>(
      TQelPolygonAdv::CreateOuterRectangle(box, TQelPanelCorners()));
}

// Returns the bytes by value, so they outlive the local buffer they were written to.
QByteArray recordOf(const TQelObject& o) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  o.WriteToStream(buffer);
  return buffer.data();
}

}  // namespace

TEST_F(QelFeItemsTest, PadAreaIsTheAperturesAndClonesShareIt) {
  TQelShBasic round{1000000, ShRound, 0};
  TQelFePadItem pad({1000, 2000}, &round);
  EXPECT_EQ(pad.Area(), round.Area());
  // Half the 1000000 aperture on either side of the location: 1000 - 500000 = -499000 and 1000 +
  // 500000 = 501000 in X.
  EXPECT_EQ(pad.BoundBox, TQelBox(-499000, -498000, 501000, 502000));
  pad.SetTag(3);
  pad.SetName("P");
  pad.SetDes("U1");
  pad.SetPinNr("7");
  // The turn comes first and the move second: (1000, 2000) turned by 90 becomes (-2000, 1000), and
  // adding (10, 0) gives (-1990, 1000). The mirror flag leaves the location as it is.
  auto copy = pad.Clone({10, 0}, 90, true);
  ASSERT_TRUE(dynamic_cast<TQelFePadItem*>(copy.get()));
  EXPECT_EQ(copy->Location(), TQelPoint(-1990, 1000));
  EXPECT_EQ(copy->Shape(), &round);
  EXPECT_EQ(copy->Tag(), 3);
  EXPECT_EQ(copy->Name(), "P");
  EXPECT_EQ(copy->Des(), "U1");
  EXPECT_EQ(copy->PinNr(), "7");
  EXPECT_EQ(copy->BoundBox, TQelBox(-501990, -499000, 498010, 501000));
  EXPECT_TRUE(copy->SameProperties(*copy));
  EXPECT_FALSE(copy->SameProperties(pad));  // moved

  featuretest::RecordingVisitor v;
  pad.AcceptQelObjectVisitor(v);
  EXPECT_EQ(v.Called, "VisitQelFePadItem");
  // The plain feature record: nothing of the pad's own.
  EXPECT_EQ(recordOf(pad).size(), 1 + 4 + 4 + 8 + 5 * 4 + 2 * 2 + 2 * 1);
}

TEST_F(QelFeItemsTest, PadsAreColocatedAtTheSamePointOnly) {
  // Equal in every dimension but two separate objects, which shows that the strict comparison asks
  // for the same shape object and not for an equal one.
  TQelShBasic a{1000000, ShRound, 0}, b{1000000, ShRound, 0};
  TQelFePadItem pad({5, 5}, &a);
  TQelFeHoleItem hole({5, 5}, &a, true);
  TQelFePadItem same({5, 5}, &a), moved({5, 6}, &a), equalShape({5, 5}, &b);
  EXPECT_TRUE(pad.Colocated(same, true));
  EXPECT_FALSE(pad.Colocated(moved, false));
  EXPECT_FALSE(pad.Colocated(equalShape, true));
  EXPECT_TRUE(pad.Colocated(equalShape, false));
  // A hole at the same point with the same shape still differs, because the kind of feature counts
  // even when shapes are ignored.
  EXPECT_FALSE(pad.Colocated(hole, false));
}

TEST_F(QelFeItemsTest, TurnedRectanglePadMeetsRoundFeaturesOnlyAcrossItsOutline) {
  // Turned by 45 degrees, the rectangle has a box reaching (1000000 + 500000) * 0.7071 = 1060660
  // along X, while its long side crosses the axis at 500000 * 1.4142 = 707107. A dot of radius
  // 100000 at X = 1150000 starts at 1050000, so it touches the box but not the outline.
  TQelShRect turned{2000000, 1000000, ShRect, 45};
  TQelShRect square{2000000, 1000000, ShRect, 0};
  TQelShBasic dot{200000, ShRound, 0};
  TQelShRect smallSquare{200000, 200000, ShSquare, 0};
  TQelFePadItem pad({0, 0}, &turned);
  // clang-format off
  const struct { const char* name; TQelShape* shape; TQelPoint at; bool hits; } rows[] = {
      // The boxes touch, but the outline crosses the X axis at 707107.
      {"BesideTheCorner",  &dot,         {1150000, 0}, false},
      {"OnTheOutline",     &dot,         {707107, 0},  true},
      {"AtTheCentre",      &dot,         {0, 0},       false},  // inside, crossing nothing
      {"BoxesApart",       &dot,         {1300000, 0}, false},
      {"NotRoundSoBoxes",  &smallSquare, {1150000, 0}, true},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TQelFePadItem other(row.at, row.shape);
    EXPECT_EQ(pad.IntersectsWith(other), row.hits);
  }
  // An unturned rectangle keeps the box answer.
  TQelFePadItem straight({0, 0}, &square);
  // The same position as the AtTheCentre row with the opposite answer: overlapping boxes are
  // enough here, whereas the turned pad needs its outline to be crossed.
  TQelFePadItem centre({0, 0}, &dot);
  EXPECT_TRUE(straight.IntersectsWith(centre));
}

TEST_F(QelFeItemsTest, RegionStartsAtItsOutlineAndGrowsWithSteps) {
  // Built from a point alone, the region has an outline with a start and no steps, ready to be
  // extended.
  TQelFePolygonItem region(TQelPoint(5, 5));
  EXPECT_EQ(region.Location(), TQelPoint(5, 5));
  EXPECT_EQ(region.Shape(), nullptr);
  EXPECT_EQ(region.Captives(), nullptr);
  EXPECT_EQ(region.AddSegmentToOuter(std::make_unique<TQelPolyStepItem>(TQelPoint(100, 5))), 0);
  // The box follows as soon as a step is added, with no separate call to recalculate it.
  EXPECT_EQ(region.BoundBox.E, 100);
  region.AddSegmentToOuter(std::make_unique<TQelPolyStepItem>(TQelPoint(100, 50)));
  EXPECT_FALSE(region.IsValid(0, 0));  // open
  // An outline counts as closed once its last step ends on the start point. This step completes
  // the triangle (5, 5), (100, 5), (100, 50).
  region.AddSegmentToOuter(std::make_unique<TQelPolyStepItem>(TQelPoint(5, 5)));
  EXPECT_TRUE(region.IsValid(0, 0));
  EXPECT_EQ(region.BoundBox, TQelBox(5, 5, 100, 50));
}

TEST_F(QelFeItemsTest, RegionAreaCountsCutOuts) {
  auto poly =
      TQelPolygonAdv::CreateOuterRectangle(TQelBox(0, 0, 10000000, 10000000), TQelPanelCorners());
  poly->CutOuts().Add(TQelPolygon::CreateRectangle(TQelBox(4000000, 4000000, 6000000, 6000000)));
  TQelFePolygonItem region(std::move(poly));
  // 10000000 squared is 1e14 and the 2000000 square cut-out takes away 4e12, leaving 9.6e13. That
  // is far beyond 32 bits, hence the 64-bit type.
  EXPECT_EQ(region.Area(), int64_t(96000000000000));
  region.Rotate90(true);
  EXPECT_EQ(region.Area(), int64_t(96000000000000));
  EXPECT_EQ(region.BoundBox, TQelBox(-10000000, 0, 0, 10000000));
}

TEST_F(QelFeItemsTest, RegionScaleInPlaceKeepsTheCentre) {
  auto region = squareRegion({0, 0, 100, 100});
  // Scaling is about the middle (50, 50), so a side of 100 becomes 200 and spans -50 to 150.
  region->ScaleInPlace(2, 2);
  EXPECT_EQ(region->BoundBox, TQelBox(-50, -50, 150, 150));
  // The argument is a percentage of area, so the sides change by its square root: -75 leaves a
  // quarter of the area, and sides of 200 shrink to 100.
  region->ChangeArea(-75);
  EXPECT_EQ(region->BoundBox, TQelBox(0, 0, 100, 100));
  const TQelPoint location = region->Location();
  region->ChangeArea(100);  // out of range: nothing
  EXPECT_EQ(region->BoundBox, TQelBox(0, 0, 100, 100));
  EXPECT_EQ(region->Location(), location);
}

TEST_F(QelFeItemsTest, RegionTransformsMoveLocationOutlineAndBox) {
  // clang-format off
  const struct { const char* name; void (*apply)(TQelFeature&); TQelBox box; } rows[] = {
      {"Offset",   [](TQelFeature& f) { f.Offset({10, 20}); },      {10, 20, 110, 70}},
      {"MirrorX",  [](TQelFeature& f) { f.Mirror(0, true); },       {-100, 0, 0, 50}},
      {"MirrorY",  [](TQelFeature& f) { f.Mirror(100, false); },    {0, 150, 100, 200}},
      {"Turn90",   [](TQelFeature& f) { f.Rotate90(true); },        {-50, 0, 0, 100}},
      {"TurnCw",   [](TQelFeature& f) { f.Rotate90(false); },       {0, -100, 50, 0}},
      {"Scale",    [](TQelFeature& f) { f.Scale(3, 2); },           {0, 0, 300, 100}},
      {"HalfTurn", [](TQelFeature& f) { f.Rotate(180); },           {-100, -50, 0, 0}},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh region for each row, since the transforms change it in place and would otherwise add
    // up.
    auto region = squareRegion({0, 0, 100, 50});
    row.apply(*region);
    EXPECT_EQ(region->BoundBox, row.box);
    // Location and outline start are read separately, so a transform that moved just one of them
    // fails here even if the box is right.
    EXPECT_EQ(region->Location(), region->Polygon().Outer().Start);
  }
}

// Contact means crossing the outer edge. A box or pad lying wholly inside the region, or a box
// wholly around it, does not count.
TEST_F(QelFeItemsTest, RegionContactsLookAtTheOuterEdge) {
  auto region = squareRegion({0, 0, 1000000, 1000000});
  // clang-format off
  const struct { const char* name; TQelBox box; bool hits; } boxes[] = {
      {"CrossesAnEdge", {900000, 400000, 1100000, 600000}, true},
      {"WhollyInside",  {400000, 400000, 600000, 600000},  false},
      {"WhollyAround",  {-10, -10, 1000010, 1000010},      false},
      {"Apart",         {1100000, 0, 1200000, 100},        false},
  };
  // clang-format on
  for (const auto& row : boxes) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(region->IntersectsWith(row.box), row.hits);
  }
  TQelShBasic dot{200000, ShRound, 0};
  TQelShRect square{200000, 200000, ShSquare, 0};
  // The dot's radius is 100000, so from X = 1050000 it reaches back to 950000, across the edge at
  // 1000000.
  EXPECT_TRUE(region->IntersectsWith(TQelFePadItem({1050000, 500000}, &dot)));
  EXPECT_FALSE(region->IntersectsWith(TQelFePadItem({500000, 500000}, &dot)));
  EXPECT_TRUE(region->IntersectsWith(TQelFePadItem({1050000, 500000}, &square)));
  EXPECT_FALSE(region->IntersectsWith(TQelFePadItem({500000, 500000}, &square)));

  // Two regions with identical outlines are never duplicates.
  auto twin = squareRegion({0, 0, 1000000, 1000000});
  EXPECT_FALSE(region->Colocated(*twin, false));
  EXPECT_TRUE(region->SameProperties(*twin));

  double d = 0;
  // A distance between two regions is not worked out. The caller gets the QelNoPoint and
  // QelNoDistance markers and has to test for them before using the result.
  EXPECT_EQ(region->ShortestDistanceTo(*twin, d), QelNoPoint);
  EXPECT_EQ(d, QelNoDistance);
  const TQelPoint nearest = region->ShortestDistanceTo(TQelPoint(1500000, 500000), d);
  EXPECT_EQ(nearest, TQelPoint(1000000, 500000));
  EXPECT_DOUBLE_EQ(d, 500000);
  int64_t sqr = 0;
  region->ClosestPointTo({1500000, 500000}, sqr);
  // The result is a squared distance. No point of the outline is nearer than 500000, so this is a
  // lower bound and not an exact value. The cast comes before the multiplication, because 2.5e11
  // would overflow a 32-bit int.
  EXPECT_GE(sqr, int64_t(500000) * 500000);
}

TEST_F(QelFeItemsTest, RegionCloneTurnsMovesAndCopiesTexts) {
  auto region = squareRegion({0, 0, 100, 50});
  region->SetPurpose("Conductor");
  region->SetNetName("GND");
  region->SetDes("U2");
  region->SetAttr("a");
  region->SetTag(9);
  region->SetName("pour");
  // Turning by 90 gives the box (-50, 0, 0, 100), and the move by 1000 then gives (950, 0, 1000,
  // 100). Unlike a pad's clone, a region's clone drops the tag and the name.
  auto copy = region->Clone({1000, 0}, 90, false);
  auto* r = dynamic_cast<TQelFePolygonItem*>(copy.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->BoundBox, TQelBox(950, 0, 1000, 100));
  EXPECT_EQ(r->Location(), r->Polygon().Outer().Start);
  EXPECT_EQ(r->Purpose(), "Conductor");
  EXPECT_EQ(r->NetName(), "GND");
  EXPECT_EQ(r->Des(), "U2");
  EXPECT_EQ(r->Attr(), "a");
  EXPECT_EQ(r->Tag(), 0);  // not copied
  EXPECT_EQ(r->Name(), "");
  EXPECT_EQ(region->BoundBox, TQelBox(0, 0, 100, 50));  // the source stays
  auto mirrored = region->Clone({0, 0}, 0, true);
  EXPECT_EQ(mirrored->Area(), region->Area());
}

TEST_F(QelFeItemsTest, RegionRecordAndText) {
  auto poly =
      TQelPolygonAdv::CreateOuterRectangle(TQelBox(0, 0, 2000000, 1000000), TQelPanelCorners());
  poly->CutOuts().Add(TQelPolygon::CreateRectangle(TQelBox(100000, 100000, 200000, 200000)));
  TQelFePolygonItem region(std::move(poly));
  region.SetPurpose("Conductor");
  const QByteArray record = recordOf(region);
  // The expected bytes come from the polygon's own writer, so this test fixes where the outline
  // sits in the record and not how it is laid out.
  const QByteArray outline = recordOf(region.Polygon());
  // The part shared with other features: type byte, ID, shape ID, two coordinates and five texts.
  // The texts are empty here, so each takes just its 4-byte length, 37 bytes in all.
  const int common = 1 + 4 + 4 + 8 + 5 * 4;
  EXPECT_EQ(record.mid(common, outline.size()), outline);
  QBuffer tail;
  tail.setData(record.mid(common + outline.size()));
  tail.open(QIODevice::ReadOnly);
  EXPECT_EQ(BinaryStream::readString(tail), "Conductor");
  EXPECT_TRUE(tail.atEnd());
  EXPECT_EQ(uint8_t(record[0]), uint8_t(CTQelFePolygonItem));
  EXPECT_EQ(record.mid(5, 4), QByteArray("\xff\xff\xff\xff", 4));  // no shape

  const QStringList lines = region.ToString().split("\r\n");
  const qsizetype start = lines.indexOf(QStringLiteral("Start: ") + region.Location().AsText());
  ASSERT_GE(start, 0);
  EXPECT_EQ(lines.mid(start + 1, 4).join('|').count("Segment "), 4);
  EXPECT_TRUE(lines[start + 1].startsWith("Segment 0: "));
  EXPECT_TRUE(lines.last().startsWith("Cutout 0 "));
  // One start line, four segments and one cut-out. Another line after the start would break this
  // count.
  EXPECT_EQ(lines.count() - start, 6);

  featuretest::RecordingVisitor v;
  region.AcceptQelObjectVisitor(v);
  EXPECT_EQ(v.Called, "VisitQelFePolygonItem");
}

TEST_F(QelFeItemsTest, HolesAreDrillTools) {
  TQelShDrillTool tool(1000000, true);
  // Same values as the first tool but another object, used below to show that tools are compared
  // by identity.
  TQelShDrillTool other(1000000, true);
  TQelFeHoleItem hole({100, 200}, &tool, true);
  EXPECT_EQ(hole.Area(), Round(std::numbers::pi * 500000.0 * 500000.0));
  EXPECT_TRUE(hole.Plating());

  TQelFeHoleItem unplated({100, 200}, &tool, false);
  EXPECT_TRUE(hole.Colocated(unplated, true));  // plating not compared
  EXPECT_FALSE(hole.Colocated(TQelFeHoleItem({100, 201}, &tool, true), false));
  EXPECT_FALSE(hole.Colocated(TQelFeHoleItem({100, 200}, &other, true), true));
  EXPECT_FALSE(hole.Colocated(TQelFePadItem({100, 200}, &tool), false));

  auto copy = unplated.Clone({0, 0}, 180, true);
  auto* h = dynamic_cast<TQelFeHoleItem*>(copy.get());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Location(), TQelPoint(-100, -200));
  EXPECT_FALSE(h->Plating());
  EXPECT_EQ(h->Shape(), &tool);

  EXPECT_TRUE(hole.ToString().endsWith("\r\nPlated drill hole"));
  EXPECT_TRUE(unplated.ToString().endsWith("\r\nUnplated drill hole"));
  const QByteArray record = recordOf(hole);
  EXPECT_EQ(uint8_t(record[0]), uint8_t(CTQelFeHoleItem));
  // The plating flag closes the record, as a single byte of 1 for a plated hole.
  EXPECT_EQ(record.back(), char(1));

  featuretest::RecordingVisitor v;
  hole.AcceptQelObjectVisitor(v);
  EXPECT_EQ(v.Called, "VisitQelFeHoleItem");
}

// A region has no brush: the point it reports against a rout is on its own outline where that
// comes nearest the rout, the copper's edge; moved towards the middle of its box it would lie
// inside the copper.
TEST_F(QelFeItemsTest, RegionClearanceToARoutReportsItsNearestEdgePoint) {
  TQelShDrillTool cutter(1000000, false);
  TQelFeSlotItem rout({0, 0}, &cutter, false);
  rout.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(100000000, 10000000)));
  // The step was added after construction, so the box is brought up to date before the clearance
  // is asked for.
  rout.CalculateBoundingBox();
  auto pour = squareRegion({40000000, 20000000, 60000000, 30000000});
  double d = 0;
  // The rout climbs 1 in 10. Above it the pour's lower edge has 20 - 4 = 16 mm at X = 40 mm but 20
  // - 6 = 14 mm at X = 60 mm, so the lower right corner is nearest.
  EXPECT_EQ(pour->ShortestDistanceTo(rout, d), TQelPoint(60000000, 20000000));
  // 14 mm above the rout's line at X = 60 mm, measured square to it, less half the cutter.
  EXPECT_NEAR(d, 14000000 / std::sqrt(1.01) - 500000, 2);
}
