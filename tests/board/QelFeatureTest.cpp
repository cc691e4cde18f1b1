/*
 * Exercises the base feature: a location on the board plus a pointer to a shape that several
 * features may share. The box follows from the two and has to be refreshed whenever either
 * changes, while transformations move the location and leave the shape alone. Distances, equality,
 * the stream record, the text form and copying are then checked on top of that. Shapes are held by
 * the tests in unique_ptrs and handed over as raw pointers, so they must live longer than the
 * features using them.
 */
#include "board/QelFeature.h"

#include "board/FeatureTestKit.h"
#include "board/QelShapes.h"
#include "platform/BinaryStream.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <memory>

using featuretest::BoxShape;
using featuretest::rectShape;
using featuretest::roundShape;

// A rout slot as far as the feature base sees one: found by its class name, measured by its
// own ShortestDistanceTo. The path runs along the X axis from (0, 0) to (10 mm, 0).
namespace standin {
class TQelFeSlotItem : public TQelFeMech {
public:
  // With no shape the inherited box is a single point at the origin, so the measured results can
  // only come from the override below.
  TQelFeSlotItem() : TQelFeMech({0, 0}, nullptr, false) {}
  TQelPoint ShortestDistanceTo(TQelPoint APoint, double& Distance) const override {
    TQelPoint foot;
    Distance = DistancePointToSegment(APoint, {0, 0}, {10000000, 0}, true, foot);
    return foot;
  }
  using TQelFeMech::ShortestDistanceTo;
};
}  // namespace standin

namespace {

// Real apertures: a round basic one, and a 2 x 1 mm rectangle stored with the round style.
std::unique_ptr<TQelShape> basicRound(int32_t width) {
  // The box is computed before a feature is built on the shape, because the feature's own box is
  // the shape's box moved to its location.
  auto s = std::make_unique<TQelShBasic>(width, ShRound, 0.0f);
  s->CalculateBoundingBox();
  return s;
}
// The style says round although the outline is not a circle, so code that looks at the style alone
// would measure this wrongly.
std::unique_ptr<TQelShape> roundStyleRect() {
  auto s = std::make_unique<TQelShRect>(2000000, 1000000, ShRound, 0.0f);
  s->CalculateBoundingBox();
  return s;
}

// State is reset on both sides of a test, so none starts from what an earlier one left or leaves
// its own behind.
class QelFeatureTest : public testing::Test {
protected:
  void SetUp() override { resetQelUnitStateForTesting(); }
  void TearDown() override { resetQelUnitStateForTesting(); }
};

}  // namespace

TEST_F(QelFeatureTest, BoundBoxPlacesTheShapeAtTheLocation) {
  // The box is deliberately not centred on the shape's origin. At (1000, 2000) its west edge is
  // 1000 - 100 = 900 and its east edge 1000 + 300 = 1300, which a calculation from width and
  // height alone would miss.
  auto offCentre = std::make_unique<BoxShape>(TQelBox(-100, -50, 300, 70), ShsShape, 0, 0);
  TQelFeature bare({5, 7}, nullptr);
  EXPECT_EQ(bare.BoundBox, TQelBox(5, 7, 5, 7));
  EXPECT_EQ(bare.Area(), 0);

  TQelFeature f({1000, 2000}, offCentre.get());
  EXPECT_EQ(f.BoundBox, TQelBox(900, 1950, 1300, 2070));
  EXPECT_EQ(f.Area(), 400 * 120);

  f.SetLocation({0, 0});
  EXPECT_EQ(f.BoundBox, TQelBox(-100, -50, 300, 70));
  f.Offset({10, -10});
  EXPECT_EQ(f.Location(), TQelPoint(10, -10));
  EXPECT_EQ(f.BoundBox, TQelBox(-90, -60, 310, 60));
  // X is 10 at this point, so the sum passes 2147483647 by 10 and must raise instead of wrapping
  // to the far side of the board.
  EXPECT_THROW(f.Offset({2147483647, 0}), EIntOverflow);
}

TEST_F(QelFeatureTest, TransformationsActAboutTheBoardOrigin) {
  auto shape = rectShape(200, 100);
  // clang-format off
  const struct { const char* name; void (*apply)(TQelFeature&); TQelPoint location; } rows[] = {
      {"QuarterTurnCcw", [](TQelFeature& f) { f.Rotate90(true); },         {-2000, 1000}},
      {"QuarterTurnCw",  [](TQelFeature& f) { f.Rotate90(false); },        {2000, -1000}},
      {"MirrorX",        [](TQelFeature& f) { f.Mirror(300, true); },       {-400, 2000}},
      {"MirrorY",        [](TQelFeature& f) { f.Mirror(0, false); },        {1000, -2000}},
      {"Scale",          [](TQelFeature& f) { f.Scale(1.5, -0.25); },       {1500, -500}},
      {"HalfTurn",       [](TQelFeature& f) { f.Rotate(180); },             {-1000, -2000}},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a fresh feature at (1000, 2000), so the rows do not build on each
    // other. A counter-clockwise quarter turn maps (x, y) to (-y, x), giving (-2000, 1000), and
    // mirroring about X = 300 gives 2 x 300 - 1000 = -400.
    TQelFeature f({1000, 2000}, shape.get());
    row.apply(f);
    EXPECT_EQ(f.Location(), row.location);
    // The shape is shared by the layer and never turned: the box is the same shape box, moved.
    EXPECT_EQ(f.BoundBox, TQelBox(row.location.X - 100, row.location.Y - 50, row.location.X + 100,
                                  row.location.Y + 50));
  }
}

TEST_F(QelFeatureTest, RotationRejectsNonFiniteAnglesAndReducesHugeOnes) {
  TQelFeature f({1000000, 0}, nullptr);
  for (double bad : {NAN, INFINITY, -INFINITY}) {
    // The angle has to be checked before the location is touched, or a refused call would leave
    // the feature displaced.
    EXPECT_THROW(f.Rotate(bad), ERangeError);
    EXPECT_EQ(f.Location(), TQelPoint(1000000, 0));  // untouched
  }
  // 3600090 degrees is ten thousand turns and a quarter.
  f.Rotate(3600090.0);
  EXPECT_NEAR(f.Location().X, 0, 1);
  EXPECT_NEAR(f.Location().Y, 1000000, 1);
  TQelFeature g({1000000, 0}, nullptr);
  g.Rotate(1e300);  // ends, wherever it lands
  // Where so large an angle ends up depends on its rounding, so only the distance from the origin
  // is checked, which a rotation must keep.
  EXPECT_NEAR(g.Location().DistanceBetween(TQelPoint(0, 0)), 1000000, 2);
  // Whole turns are removed and the sign stays: -725 + 720 = -5. The result is not moved into 0 to
  // 360, and an angle within one turn passes unchanged.
  EXPECT_EQ(qelCheckedRotation(-725), -5);
  EXPECT_EQ(qelCheckedRotation(359.5), 359.5);
}

TEST_F(QelFeatureTest, BaseCloneIsNotSupported) {
  TQelFeature f({0, 0}, nullptr);
  // The base class raises here, so a kind that is to be cloned has to bring its own Clone.
  EXPECT_THROW(f.Clone({0, 0}, 0, false), EAssertionFailed);
}

TEST_F(QelFeatureTest, ColocatedInTheBaseOnlyComparesShapes) {
  auto a = roundShape(100), b = roundShape(100);
  // g lies 500 away on both axes and still matches f, so location plays no part. The flag decides
  // whether equal shapes are enough or the very same shape object is required.
  TQelFeature f({0, 0}, a.get()), g({500, 500}, a.get()), h({0, 0}, b.get());
  EXPECT_TRUE(f.Colocated(g, false));
  EXPECT_TRUE(f.Colocated(g, true));
  EXPECT_TRUE(f.Colocated(h, false));
  EXPECT_FALSE(f.Colocated(h, true));  // equal apertures, but not the same object
}

TEST_F(QelFeatureTest, ClosestPointIsTheLocationAndOverflowRaises) {
  TQelFeature f({-2000000000, 3}, nullptr);
  int64_t sqr = 0;
  EXPECT_EQ(f.ClosestPointTo({-1999999997, 7}, sqr), TQelPoint(-2000000000, 3));
  // The differences are 3 and 4, so the squared distance is 9 + 16 = 25. No root is taken.
  EXPECT_EQ(sqr, 25);
  // Here the X difference alone is 4000000000, beyond an int32, although both coordinates are
  // valid.
  EXPECT_THROW(f.ClosestPointTo({2000000000, 0}, sqr), EIntOverflow);
}

TEST_F(QelFeatureTest, DistanceToAPointIsMeasuredToTheEdge) {
  auto round = basicRound(1000000);
  auto rect = rectShape(1000000, 400000);
  auto roundRect = roundStyleRect();
  // clang-format off
  const struct { const char* name; TQelShape* shape; TQelPoint to; double distance; TQelPoint at; } rows[] = {
      {"RoundOutside", round.get(), {2000000, 0},  1500000, {500000, 0}},
      {"RoundInside",  round.get(), {0, 200000},   -300000, {0, 500000}},
      {"RectBesides",  rect.get(),  {0, 1200000},  1000000, {0, 200000}},
      {"RectCorner",   rect.get(),  {800000, 600000}, 500000, {500000, 200000}},
      // Measured to its box, not to a circle of half its width.
      {"RoundStyleRectangle", roundRect.get(), {0, 2000000}, 1500000, {0, 500000}},
      {"NoShape",      nullptr,     {3, 4},        5,       {0, 0}},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TQelFeature f({0, 0}, row.shape);
    double d = 0;
    // The call returns the nearest point on the edge and writes the distance to d, negative inside
    // a round shape: 200000 - 500000 = -300000. At the rectangle's corner the gaps of 300000 and
    // 400000 give 500000. Without a shape the location itself is measured to.
    EXPECT_EQ(f.ShortestDistanceTo(row.to, d), row.at);
    EXPECT_DOUBLE_EQ(d, row.distance);
  }
}

TEST_F(QelFeatureTest, DistanceToAFeatureIsMeasuredToRoutSlotsOnly) {
  auto round = basicRound(1000000);
  auto rect = rectShape(1000000, 400000);
  TQelFeature other({0, 0}, nullptr);
  TQelFeature pad({3000000, 2000000}, round.get());
  double d = 0;
  // Against a feature that is no slot there is no result, and the two marker values say so.
  // Callers must test for them before using the point or distance.
  EXPECT_EQ(pad.ShortestDistanceTo(other, d), QelNoPoint);
  EXPECT_EQ(d, QelNoDistance);

  standin::TQelFeSlotItem slot;
  // For a round pad the returned point is the foot on the slot's path, and the distance is 2000000
  // less the radius of 500000.
  EXPECT_EQ(pad.ShortestDistanceTo(slot, d), TQelPoint(3000000, 0));
  EXPECT_DOUBLE_EQ(d, 1500000);
  TQelFeature square({3000000, 2000000}, rect.get());
  // For any other shape the point lies on the pad's box instead: the lower edge is at 2000000 -
  // 200000 = 1800000, which is also its distance from the path.
  EXPECT_EQ(square.ShortestDistanceTo(slot, d), TQelPoint(3000000, 1800000));
  EXPECT_DOUBLE_EQ(d, 1800000);
  auto roundRect = roundStyleRect();
  TQelFeature rectPad({3000000, 2000000}, roundRect.get());
  EXPECT_EQ(rectPad.ShortestDistanceTo(slot, d), TQelPoint(3000000, 1500000));
  EXPECT_DOUBLE_EQ(d, 1500000);
}

TEST_F(QelFeatureTest, IntersectsWithUsesTheOtherFeaturesBox) {
  auto shape = rectShape(100, 100);
  // Boxes reach 50 to each side, so at 100 they share the edge X = 50 and count as intersecting;
  // at 101 one unit of space separates them.
  TQelFeature f({0, 0}, shape.get()), touching({100, 0}, shape.get()), apart({101, 0}, shape.get());
  EXPECT_TRUE(f.IntersectsWith(touching));
  EXPECT_FALSE(f.IntersectsWith(apart));
  EXPECT_TRUE(f.IntersectsWith(TQelBox(50, 50, 60, 60)));
}

TEST_F(QelFeatureTest, SamePropertiesComparesEveryText) {
  auto a = roundShape(100), b = roundShape(100), c = roundShape(200);
  auto base = [&] {
    auto f = std::make_unique<TQelFeature>(TQelPoint(1, 2), a.get());
    f->SetDes("R1");
    f->SetNetName("GND");
    f->SetPinName("A");
    f->SetPinNr("1");
    f->SetAttr("x");
    return f;
  };
  // clang-format off
  const struct { const char* name; void (*change)(TQelFeature&, TQelShape*, TQelShape*); bool same; } rows[] = {
      {"Identical",       [](TQelFeature&, TQelShape*, TQelShape*) {}, true},
      {"EqualOtherShape", [](TQelFeature& f, TQelShape* eq, TQelShape*) { f.SetShape(eq); }, true},
      {"Location",        [](TQelFeature& f, TQelShape*, TQelShape*) { f.SetLocation({1, 3}); }, false},
      {"Des",             [](TQelFeature& f, TQelShape*, TQelShape*) { f.SetDes("r1"); }, false},
      {"NetName",         [](TQelFeature& f, TQelShape*, TQelShape*) { f.SetNetName(""); }, false},
      {"PinName",         [](TQelFeature& f, TQelShape*, TQelShape*) { f.SetPinName("B"); }, false},
      {"PinNr",           [](TQelFeature& f, TQelShape*, TQelShape*) { f.SetPinNr("2"); }, false},
      {"Attr",            [](TQelFeature& f, TQelShape*, TQelShape*) { f.SetAttr("y"); }, false},
      {"NoShape",         [](TQelFeature& f, TQelShape*, TQelShape*) { f.SetShape(nullptr); }, false},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto f = base(), g = base();
    // Only g is changed, and comparing in both directions also covers the row where just one side
    // has a null shape. An equal shape in another object still counts as the same, whereas texts
    // are case-sensitive: r1 differs from R1.
    row.change(*g, b.get(), c.get());
    EXPECT_EQ(f->SameProperties(*g), row.same);
    EXPECT_EQ(g->SameProperties(*f), row.same);
  }
  TQelFeMech mech({1, 2}, nullptr, true);
  TQelFeature plain({1, 2}, nullptr);
  EXPECT_FALSE(plain.SameProperties(mech));  // another class
}

TEST_F(QelFeatureTest, RecordHoldsShapeLocationAndTexts) {
  auto shape = roundShape(100);
  shape->SetID(77);
  TQelFeMech f({-5, 6}, shape.get(), true);
  f.SetID(12);
  f.SetDes("U1");
  // A character outside ASCII shows that the text encoding survives the round trip.
  f.SetAttr("¶");
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  f.WriteToStream(buffer);
  buffer.seek(0);
  EXPECT_EQ(BinaryStream::readUInt8(buffer), uint8_t(CTQelFeMech));
  EXPECT_EQ(BinaryStream::readInt32(buffer), 12);
  // The shape is stored by its ID and not by its content, so a reader needs the shape already
  // known under that number.
  EXPECT_EQ(BinaryStream::readInt32(buffer), 77);
  EXPECT_EQ(BinaryStream::readInt32(buffer), -5);
  EXPECT_EQ(BinaryStream::readInt32(buffer), 6);
  EXPECT_EQ(BinaryStream::readString(buffer), "U1");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BinaryStream::readString(buffer), "");
  EXPECT_EQ(BinaryStream::readString(buffer), "¶");
  // The flag of the derived class comes after the base fields, so the base part of the record
  // stays the same for both classes.
  EXPECT_TRUE(BinaryStream::readBoolean(buffer));
  EXPECT_TRUE(buffer.atEnd());

  TQelFeature bare({0, 0}, nullptr);
  QBuffer b2;
  b2.open(QIODevice::ReadWrite);
  bare.WriteToStream(b2);
  // Skips the class byte and the four bytes of the object ID to reach the shape ID, where -1
  // stands for no shape.
  b2.seek(5);
  EXPECT_EQ(BinaryStream::readInt32(b2), -1);
}

TEST_F(QelFeatureTest, TextNamesShapeLocationAndPins) {
  auto shape = rectShape(1000000, 1000000);
  TQelFeature f({1500000, -250000}, shape.get());
  f.SetDes("C7");
  f.SetPinNr("2");
  f.SetPinName("K");
  f.SetNetName("VCC");
  f.SetAttr("hidden");
  const QStringList lines = f.ToString().split("\r\n");
  // An ASSERT ends the test here if lines are lacking, before the indexing below could run past
  // the end.
  ASSERT_GE(lines.count(), 7);
  EXPECT_EQ(lines[0], "TQelFeature");
  EXPECT_TRUE(lines[1].startsWith("Bound box: "));
  EXPECT_EQ(lines[2], "Shape: BoxShape");
  EXPECT_TRUE(lines[3].startsWith("        Bound box: "));
  // Comparing the whole remainder also proves that the attribute is left out of the text.
  EXPECT_EQ(lines.mid(4), QStringList({"Location: (1.5, -0.25)", "Designator: C7",
                                       "Pin number: 2, name: K", "Net name: VCC"}));
  TQelFeature bare({0, 0}, nullptr);
  bare.SetPinName("K");  // a name without a number is not shown
  // From the third line on there is only the location: a missing shape and empty texts produce no
  // lines of their own.
  EXPECT_EQ(bare.ToString().split("\r\n").mid(2), QStringList({"Location: (0.0, 0.0)"}));
}

TEST_F(QelFeatureTest, CopiesShareTheShapeAndOwnTheirTexts) {
  // Through a concrete kind that exposes the copy: a derived class's clone.
  struct Copyable : TQelFeArt {
    using TQelFeArt::TQelFeArt;
    Copyable(const Copyable&) = default;
  };
  auto shape = roundShape(100);
  Copyable f({1, 1}, shape.get());
  f.SetTag(4);
  f.SetNetName("N");
  Copyable g(f);
  // The copy takes a fresh ID while the tag, shape pointer and texts are carried over.
  EXPECT_NE(g.ID(), f.ID());
  EXPECT_EQ(g.Tag(), 4);
  EXPECT_EQ(g.Shape(), shape.get());
  // Changing the copy's net name must not reach the original, even if the two share text storage
  // until then.
  g.SetNetName("M");
  EXPECT_EQ(f.NetName(), "N");
  EXPECT_EQ(g.BoundBox, f.BoundBox);
}

TEST_F(QelFeatureTest, AcceptCallsTheFeatureOperation) {
  featuretest::RecordingVisitor v;
  TQelFeMech mech({0, 0}, nullptr, false);
  mech.AcceptQelObjectVisitor(v);
  // A derived feature without a visitor operation of its own arrives through the general feature
  // one.
  EXPECT_EQ(v.Called, "VisitQelFeature");
}

TEST_F(QelFeatureTest, AFeatureWithoutTextsStaysSmall) {
  // A board holds millions of features: location, shape and box with no text storage of their own.
  EXPECT_LE(sizeof(TQelFeature), 128u);
}
