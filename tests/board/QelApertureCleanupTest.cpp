// Drawn pads turned into flashes, apertures merged and purged, features filtered against a
// reference layer or by size, compensation and area changes.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace {

// Coordinates are whole nanometres, so a 32-bit value reaches a little over 2147 mm.
constexpr int32_t kMm = 1000000;
constexpr int32_t kTopCopper = 1280;

// The box is worked out while the shape is still owned here. Afterwards the layer owns it, and the
// returned pointer lasts only as long as the shape stays in the layer's table, which merging or
// purging can end.
TQelShape* addShape(TQelLayerItem& layer, std::unique_ptr<TQelShape> shape) {
  shape->CalculateBoundingBox();
  return layer.FShapes.Add(std::move(shape));
}

// A negative set leaves the choice of set to the layer. Any other value must be the index of a set
// that already exists, because it is used unchecked.
TQelFeature* addFeature(TQelLayerItem& layer, std::unique_ptr<TQelFeature> f, qsizetype set = -1) {
  f->CalculateBoundingBox();
  // Taken before the move, since f is empty afterwards. The pointer is borrowed from the layer and
  // must not be used once the feature is deleted or replaced.
  TQelFeature* raw = f.get();
  if (set < 0)
    layer.AddFeature(std::move(f));
  else
    layer.FSets.GetItem(set)->AddFeature(std::move(f));
  return raw;
}

// Builds the outline from the size alone, centred on the origin, then moves it by the box's
// centre. A box from 10 to 12 mm by 0 to 1 mm starts as +-1 by +-0.5 mm and is moved by (11, 0.5)
// mm.
std::unique_ptr<TQelFePolygonItem> rectRegion(const TQelBox& b) {
  auto adv = TQelPolygonAdv::CreateOuterRectangle(b.GetWidth(), b.GetHeight());
  adv->Offset(b.GetCenter());
  return std::make_unique<TQelFePolygonItem>(std::move(adv));
}

// Lists the features set by set, in the order they stand there, so tests can pick them by index.
// The pointers are borrowed: fetch the list again after a call that replaces or deletes features.
std::vector<TQelFeature*> allFeatures(const TQelLayerItem& layer) {
  std::vector<TQelFeature*> out;
  for (qsizetype s = 0; s < layer.SetCount(); ++s)
    for (qsizetype i = 0; i < layer.FSets.GetItem(s)->FeatureCount(); ++i)
      out.push_back(layer.FSets.GetItem(s)->FFeatures.GetItem(i));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drawn pads

TEST(GetRoundRects, SquareRegionsBecomeFlashesSharingOneShape) {
  TQelLayerItem layer(kTopCopper);
  layer.AddSetItem(0);
  addFeature(layer, rectRegion({0, 0, kMm, kMm}));
  addFeature(layer, rectRegion({5 * kMm, 0, 6 * kMm, kMm}));
  addFeature(layer, rectRegion({10 * kMm, 0, 12 * kMm, kMm}));  // 2 x 1 mm
  auto holed = rectRegion({20 * kMm, 0, 24 * kMm, 4 * kMm});
  // The cut-out sits at the centre of the 4 mm square, so the hole alone keeps this region from
  // becoming a pad like the two squares before it.
  holed->Polygon().CutOuts().Add(TQelPolygon::CreateCircle(TQelPoint(22 * kMm, 2 * kMm), kMm / 2));
  addFeature(layer, std::move(holed));

  // The result adds up the changes of several stages and is no count of features: it is 8 here
  // although the layer holds 4. Three regions give only 2 rectangles because the equal squares
  // share one.
  EXPECT_EQ(layer.GetRoundRects(), 3 + 2 + 3) << "3 regions, 2 rectangles turned rounded, 3 pads";
  const std::vector<TQelFeature*> f = allFeatures(layer);
  ASSERT_EQ(f.size(), 4u);
  // Stops the test here on failure, because the lines below use the shapes of these pads.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(dynamic_cast<TQelFePadItem*>(f[size_t(i)])) << i;
  EXPECT_TRUE(dynamic_cast<TQelFePolygonItem*>(f[3])) << "a region with a cut-out stays";
  EXPECT_EQ(f[0]->Location(), TQelPoint(kMm / 2, kMm / 2));
  EXPECT_EQ(f[1]->Location(), TQelPoint(11 * kMm / 2, kMm / 2));
  EXPECT_EQ(f[0]->Shape(), f[1]->Shape()) << "equal pads share one aperture";
  // The square and the rectangle end as rounded rectangles without a cut.
  const auto* square = dynamic_cast<const TQelShRounded*>(f[0]->Shape());
  const auto* rect = dynamic_cast<const TQelShRounded*>(f[2]->Shape());
  ASSERT_TRUE(square && rect);
  EXPECT_EQ(square->Width(), kMm);
  EXPECT_EQ(square->Height(), kMm);
  EXPECT_EQ(square->Cut(), 0);
  // Turned by the direction the outline was drawn in, the rectangle covers its region again.
  const bool across = rect->Rotation() == 90.0f || rect->Rotation() == 270.0f;
  EXPECT_TRUE(across || rect->Rotation() == 0.0f || rect->Rotation() == 180.0f) << rect->Rotation();
  EXPECT_EQ(across ? rect->Height() : rect->Width(), 2 * kMm);
  EXPECT_EQ(across ? rect->Width() : rect->Height(), kMm);
  EXPECT_GE(square->Tag(), 100);
}

TEST(GetRoundRects, RoundedRegionKeepsItsCornerRadius) {
  TQelLayerItem layer(kTopCopper);
  const TQelBox box(0, 0, 3 * kMm, 2 * kMm);
  auto adv = TQelPolygonAdv::CreateOuterRectangle(box, TQelPanelCorners(PCSRounded, 400000));
  addFeature(layer, std::make_unique<TQelFePolygonItem>(std::move(adv)));
  // A lower bound is enough here, since the exact way of counting is pinned by the test above.
  EXPECT_GE(layer.GetRoundRects(), 1);
  const std::vector<TQelFeature*> f = allFeatures(layer);
  ASSERT_EQ(f.size(), 1u);
  const auto* shape = dynamic_cast<const TQelShRounded*>(f[0]->Shape());
  ASSERT_TRUE(dynamic_cast<TQelFePadItem*>(f[0]) && shape);
  EXPECT_EQ(shape->Width(), 3 * kMm);
  EXPECT_EQ(shape->Height(), 2 * kMm);
  EXPECT_EQ(shape->Cut(), 400000);
  EXPECT_EQ(shape->Style(), ShRound);
  EXPECT_EQ(f[0]->Location(), box.GetCenter());
}

TEST(GetRoundRects, AxisParallelStrokesBecomeFlashes) {
  // Width and height describe the shape before rotation. A stroke of 1000000 with a 200000 brush
  // reaches 100000 past both ends, giving 1200000 x 200000; the vertical stroke has the same size
  // turned by 90. A dot has no length, so it stays 200000 x 200000.
  struct Expected {
    TQelClassID cls;
    int32_t w, h;
    TQelShapeEnum style;
    float rotation;
  };
  // clang-format off
  const struct {
    // The last three cases each break one condition: direction, length or brush. The long stroke
    // measures exactly 25400000 between its ends, so a length of one inch is already too much.
    const char* name;
    TQelShapeEnum brush;
    TQelPoint from, to;
    std::optional<Expected> pad;  // none: the line stays
  } cases[] = {
      {"RoundHorizontal", ShRound,  {0, 0}, {kMm, 0}, Expected{CTQelShRect, 1200000, 200000, ShOval, 0}},
      {"RoundVertical",   ShRound,  {0, 0}, {0, kMm}, Expected{CTQelShRect, 1200000, 200000, ShOval, 90}},
      {"SquareBrush",     ShSquare, {0, 0}, {kMm, 0}, Expected{CTQelShRounded, 1200000, 200000, ShRound, 0}},
      {"SquareDot",       ShSquare, {0, 0}, {0, 0},   Expected{CTQelShRounded, 200000, 200000, ShRound, 0}},
      {"Diagonal",        ShRound,  {0, 0}, {kMm, kMm}, std::nullopt},
      {"LongerThanInch",  ShRound,  {0, 0}, {25400000, 0}, std::nullopt},
      {"OctagonBrush",    ShOctagon, {0, 0}, {kMm, 0}, std::nullopt},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelLayerItem layer(kTopCopper);
    TQelShape* brush = addShape(layer, std::make_unique<TQelShBasic>(200000, c.brush, 0.0f));
    addFeature(layer, std::make_unique<TQelFeLine>(c.from, c.to, brush));
    layer.GetRoundRects();
    const std::vector<TQelFeature*> f = allFeatures(layer);
    // An ASSERT leaves the whole test function, so the cases after a failing one do not run. The
    // trace names the case that failed.
    ASSERT_EQ(f.size(), 1u);
    if (!c.pad) {
      EXPECT_TRUE(dynamic_cast<TQelFeLine*>(f[0]));
      continue;
    }
    ASSERT_TRUE(dynamic_cast<TQelFePadItem*>(f[0]));
    EXPECT_EQ(f[0]->Location(), TQelPoint((c.from.X + c.to.X) / 2, (c.from.Y + c.to.Y) / 2));
    const auto* rect = dynamic_cast<const TQelShRect*>(f[0]->Shape());
    ASSERT_TRUE(rect);
    // The cast above also accepts classes derived from TQelShRect, and the square brush cases rely
    // on that. The class id tells the two kinds apart.
    EXPECT_EQ(rect->ClassID(), c.pad->cls);
    EXPECT_EQ(rect->Width(), c.pad->w);
    EXPECT_EQ(rect->Height(), c.pad->h);
    EXPECT_EQ(rect->Style(), c.pad->style);
    EXPECT_EQ(rect->Rotation(), c.pad->rotation);
  }
}

TEST(GetRoundRects, FramedRectangleBecomesOneRoundedPad) {
  // A 2 x 1 mm rectangle flash framed by a 0.2 mm round stroke along its edge.
  TQelLayerItem layer(kTopCopper);
  TQelShape* rect = addShape(layer, std::make_unique<TQelShRect>(2 * kMm, kMm, ShRect, 0.0f));
  TQelShape* pen = addShape(layer, std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
  const TQelPoint c(10 * kMm, 10 * kMm);
  addFeature(layer, std::make_unique<TQelFePadItem>(c, rect));
  // The corners are those of the flash itself: 10 +- 1 mm and 10 +- 0.5 mm. The pen runs along the
  // edge with half its width outside.
  const TQelPoint corners[] = {
      {9 * kMm, 9500000}, {11 * kMm, 9500000}, {11 * kMm, 10500000}, {9 * kMm, 10500000}};
  // The modulo closes the frame: the fourth line ends where the first began.
  for (int i = 0; i < 4; ++i)
    addFeature(layer, std::make_unique<TQelFeLine>(corners[i], corners[(i + 1) % 4], pen));
  layer.GetRoundRects();
  const std::vector<TQelFeature*> f = allFeatures(layer);
  ASSERT_EQ(f.size(), 1u);
  const auto* shape = dynamic_cast<const TQelShRounded*>(f[0]->Shape());
  ASSERT_TRUE(shape);
  EXPECT_EQ(f[0]->Location(), c);
  // 2000000 plus 100000 of pen on both sides. The height follows the same way, and the corner cut
  // is half the pen's width.
  EXPECT_EQ(shape->Width(), 2200000);
  EXPECT_EQ(shape->Height(), 1200000);
  EXPECT_EQ(shape->Cut(), 100000);
}

// A rounded pad drawn as its outline (up the left side first) with a fill stroke across it
// becomes one rounded pad of the outline's size, rounded by the pen; a trace leaving its edge and
// a pad beside it stay. An
// outline without a fill is no pad, and neither is one larger than an inch: their lines stay
// lines, made flashes one by one later.
TEST(GetRoundRects, OutlineWithAFillBecomesOneRoundedPad) {
  // clang-format off
  const struct { const char* name; double w, h; bool fill, pad; } cases[] = {
      {"filled",       2, 1,  true,  true},
      {"not filled",   2, 1,  false, false},
      {"over an inch", 26, 1, true,  false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelLayerItem layer(kTopCopper);
    TQelShape* pen = addShape(layer, std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
    TQelShape* dot = addShape(layer, std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f));
    // Starting at 10 mm leaves room on the left for the trace, which runs out to x = 0.
    const int32_t x0 = 10 * kMm, y0 = 10 * kMm;
    // A width of 26 mm passes the inch of 25.4 mm while the height stays small, so one side alone
    // is enough to rule the pad out.
    const int32_t x1 = x0 + int32_t(c.w * kMm), y1 = y0 + int32_t(c.h * kMm);
    // The fill and the trace come first and start on the left edge: the outline's chain then
    // keeps its order, and sorted by X its four lines still follow each other.
    const int32_t yc = (y0 + y1) / 2;
    if (c.fill) addFeature(layer, std::make_unique<TQelFeLine>(TQelPoint(x0, yc), TQelPoint(x1, yc), pen));
    addFeature(layer, std::make_unique<TQelFeLine>(TQelPoint(x0, y0 + 200000), TQelPoint(0, y0 + 200000), pen));
    const TQelPoint corners[] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    for (int i = 0; i < 4; ++i)
      addFeature(layer, std::make_unique<TQelFeLine>(corners[i], corners[(i + 1) % 4], pen));
    // The dot is 1 mm wide and centred 2 mm past the corner in both directions, so it cannot touch
    // the outline or count as inside it.
    addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(x1 + 2 * kMm, y1 + 2 * kMm), dot));
    layer.GetRoundRects();

    TQelBox outline(x0, y0, x1, y1);
    // Half the pen's width turns the centre line of the strokes into their outer edge: 2 x 1 mm
    // becomes 2.2 x 1.2 mm.
    outline.Expand(100000);
    std::vector<const TQelFeature*> inside;
    bool traceKept = false, padKept = false;
    for (TQelFeature* f : allFeatures(layer)) {
      const TQelBox b = f->CalculateBoundingBox();
      // Equality counts as inside, because the merged pad and the outline's own lines reach
      // exactly to this edge.
      if (b.W >= outline.W && b.E <= outline.E && b.S >= outline.S && b.N <= outline.N) inside.push_back(f);
      // Recognised by position and not by class, because the horizontal trace may itself have
      // become a flash. Its box reaches left of x = 0, well past the limit at 1 mm, which nothing
      // else here does.
      traceKept = traceKept || b.W < x0 - 9 * kMm;
      padKept = padKept || f->Location() == TQelPoint(x1 + 2 * kMm, y1 + 2 * kMm);
    }
    EXPECT_TRUE(traceKept);
    EXPECT_TRUE(padKept);
    // Null unless exactly one feature is left inside, so an outline that was merged only in part
    // fails as well.
    const auto* rounded = inside.size() == 1 ? dynamic_cast<const TQelShRounded*>(inside[0]->Shape()) : nullptr;
    EXPECT_EQ(rounded != nullptr, c.pad);
    if (!c.pad) {
      // Counts features whatever their class: 4 for the bare outline, 5 with the fill. The trace
      // is not among them because it reaches out of the box.
      EXPECT_EQ(inside.size(), 4u + (c.fill ? 1 : 0));
      continue;
    }
    ASSERT_TRUE(rounded);
    EXPECT_EQ(inside[0]->Location(), TQelPoint((x0 + x1) / 2, yc));
    EXPECT_EQ(rounded->Width(), outline.GetWidth());
    EXPECT_EQ(rounded->Height(), outline.GetHeight());
    EXPECT_EQ(rounded->Cut(), 100000);
    EXPECT_EQ(rounded->Style(), ShRound);
  }
}

// ---------------------------------------------------------------------------------------------
// Apertures

TEST(ShapeTable, MergesEqualAperturesAndPurgesUnusedOnes) {
  TQelLayerItem layer(kTopCopper);
  std::vector<TQelShape*> equal;
  for (int i = 0; i < 3; ++i) {
    // The widths 300000, 301000 and 302000 differ and stand between the equal shapes, so merging
    // has to find equals that are not neighbours.
    addShape(layer, std::make_unique<TQelShBasic>(300000 + 1000 * i, ShSquare, 0.0f));  // differ
    equal.push_back(addShape(layer, std::make_unique<TQelShBasic>(500000, ShRound, 0.0f)));
  }
  for (int i = 0; i < 3; ++i)
    addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(i * kMm, 0), equal[size_t(i)]));
  // Of three equal shapes two go, which leaves 4 of the 6 in the table.
  EXPECT_EQ(layer.MergeSimilarShapes(), 2);
  EXPECT_EQ(layer.ShapeCount(), 4);
  std::set<TQelShape*> used;
  for (TQelFeature* f : allFeatures(layer)) used.insert(f->Shape());
  // The first of the equals survives and the features are pointed at it. The other two pointers in
  // equal must not be followed from here on.
  EXPECT_EQ(used, std::set<TQelShape*>{equal[0]});
  EXPECT_EQ(layer.MergeSimilarShapes(), 0);

  // Refused are a shape replaced by itself, a negative index and an index one past the end, the
  // table holding indices 0 to 3.
  EXPECT_FALSE(layer.ReplaceShape(1, 1));
  EXPECT_FALSE(layer.ReplaceShape(-1, 0));
  EXPECT_FALSE(layer.ReplaceShape(0, 4));
  // The three squares are used by no feature, so only the merged round shape stays.
  layer.PurgeShapes();
  ASSERT_EQ(layer.ShapeCount(), 1);
  EXPECT_EQ(layer.FShapes.GetItem(0), equal[0]);

  TQelLayerItem noSets(kTopCopper);
  addShape(noSets, std::make_unique<TQelShBasic>(500000, ShRound, 0.0f));
  noSets.PurgeShapes();
  EXPECT_EQ(noSets.ShapeCount(), 1) << "a layer without sets keeps its table";
}

TEST(ShapeTable, MinimumCornerCutMakesOneCopyPerShape) {
  TQelLayerItem layer(kTopCopper);
  layer.AddSetItem(0);
  layer.AddSetItem(0);
  // Its cut of 50000 lies below the minimum of 100000 used later, while the cut of the second
  // shape, 200000, lies above it.
  auto* small = static_cast<TQelShRounded*>(addShape(
      layer,
      std::make_unique<TQelShRounded>(kMm, kMm, 50000, ShRound, 0.0f, true, true, true, true)));
  auto* big = static_cast<TQelShRounded*>(addShape(
      layer,
      std::make_unique<TQelShRounded>(kMm, kMm, 200000, ShRound, 0.0f, true, true, true, true)));
  TQelFeature* a = addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(0, 0), small), 0);
  TQelFeature* b = addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(kMm, 0), small), 0);
  TQelFeature* c =
      addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(2 * kMm, 0), big), 0);
  TQelFeature* other = addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(), small), 1);

  layer.SetMinimumShRoundedCut(100000, 2);  // no such set
  EXPECT_EQ(layer.ShapeCount(), 2);
  // Two features of set 0 use the small shape, yet the table grows by one only. The original has
  // to stay unchanged because the feature in set 1 still uses it.
  layer.SetMinimumShRoundedCut(100000, 0);
  ASSERT_EQ(layer.ShapeCount(), 3);
  EXPECT_EQ(a->Shape(), b->Shape());
  EXPECT_NE(a->Shape(), small);
  EXPECT_EQ(static_cast<const TQelShRounded*>(a->Shape())->Cut(), 100000);
  // The tag is computed from the original's id, which lets a later call for another set recognise
  // the copy.
  EXPECT_EQ(a->Shape()->Tag(), QelMaxInt - small->ID());
  EXPECT_EQ(c->Shape(), big);
  EXPECT_EQ(other->Shape(), small) << "other sets are left alone";
  layer.SetMinimumShRoundedCut(100000, 1);
  EXPECT_EQ(other->Shape(), a->Shape()) << "the copy is found again by its tag";
}

// ---------------------------------------------------------------------------------------------
// Deleting features

TEST(DeleteFeatures, EmptyReferenceEmptiesTheLayer) {
  TQelLayerItem layer(kTopCopper);
  TQelShape* pad = addShape(layer, std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f));
  addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(), pad));
  addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(kMm, 0), pad));
  TQelLayerItem reference(800);
  // Nothing can overlap an empty reference, so both pads go. The set and the aperture go with
  // them, which leaves pad pointing at nothing usable.
  EXPECT_EQ(layer.DeleteNonOverlappingFeatures(reference), 2);
  EXPECT_EQ(layer.SetCount(), 0);
  EXPECT_EQ(layer.ShapeCount(), 0);
}

TEST(DeleteFeatures, KeepsAFeatureMatchingTheWholeReference) {
  // The reference's bound box is the feature's own: it lies inside, and it overlaps.
  TQelLayerItem reference(800);
  TQelShape* refPad = addShape(reference, std::make_unique<TQelShBasic>(kMm, ShSquare, 0.0f));
  addFeature(reference, std::make_unique<TQelFePadItem>(TQelPoint(kMm, kMm), refPad));
  // addFeature works out the box of the feature alone. This call works out the box of the whole
  // layer, which the deletion also compares with.
  reference.CalculateBoundingBox(true);
  TQelLayerItem layer(kTopCopper);
  TQelShape* pad = addShape(layer, std::make_unique<TQelShBasic>(kMm, ShSquare, 0.0f));
  addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(kMm, kMm), pad));
  EXPECT_EQ(layer.DeleteNonOverlappingFeatures(reference), 0);
  EXPECT_EQ(layer.FeatureCount(), 1);
}

TEST(DeleteFeatures, KeepsWhatTouchesALongReferenceLine) {
  // The reference: a small pad and a 100 mm line. A pad on the line's far left must stay even
  // after the sweep has moved past the line for the pad at (5, 5) mm.
  TQelLayerItem reference(800);
  TQelShape* refPad = addShape(reference, std::make_unique<TQelShBasic>(kMm, ShSquare, 0.0f));
  TQelShape* pen = addShape(reference, std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
  addFeature(reference, std::make_unique<TQelFePadItem>(TQelPoint(5 * kMm, 5 * kMm), refPad));
  addFeature(reference,
             std::make_unique<TQelFeLine>(TQelPoint(0, 0), TQelPoint(100 * kMm, 0), pen));
  reference.CalculateBoundingBox(true);

  TQelLayerItem layer(kTopCopper);
  TQelShape* pad = addShape(layer, std::make_unique<TQelShBasic>(100000, ShSquare, 0.0f));
  TQelFeature* onPad =
      addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(5 * kMm, 5 * kMm), pad));
  TQelFeature* onLine =
      addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(3 * kMm, 0), pad));
  // This pad lies inside the reference's overall box, which spans both the pad and the line, but
  // touches neither. It goes for lack of overlap, not for lying outside.
  addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(3 * kMm, 3 * kMm), pad));  // alone
  EXPECT_EQ(layer.DeleteNonOverlappingFeatures(reference), 1);
  const std::vector<TQelFeature*> left = allFeatures(layer);
  // Compared as sets, so the test does not depend on the order the sweep leaves. Equal pointers
  // also show that the kept features are the same objects.
  EXPECT_EQ(std::set<TQelFeature*>(left.begin(), left.end()),
            (std::set<TQelFeature*>{onPad, onLine}));
}

TEST(DeleteFeatures, SweepAgreesWithComparingEveryPair) {
  // The fixed seed repeats the same layouts on every run of one build. Another standard library or
  // compiler may draw others, since neither the distribution's algorithm nor the order of two
  // draws in one argument list is fixed. Expectations come from the objects made, so they still
  // fit.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> at(0, 50 * kMm);
  std::uniform_int_distribution<int32_t> size(100000, 3 * kMm);
  int kept = 0;
  for (int round = 0; round < 20; ++round) {
    TQelLayerItem reference(800);
    TQelLayerItem layer(kTopCopper);
    std::vector<TQelBox> refBoxes;
    for (int s = 0; s < 2; ++s) {
      reference.AddSetItem(0);
      for (int i = 0; i < 40; ++i) {
        TQelShape* sh =
            addShape(reference, std::make_unique<TQelShBasic>(size(rng), ShSquare, 0.0f));
        // One feature in five is a horizontal line, up to 50 mm long, so the sweep meets boxes far
        // wider than the pads, which are at most 3 mm.
        if (i % 5 == 0) {
          TQelPoint a(at(rng), at(rng)), b(at(rng), a.Y);
          refBoxes.push_back(
              addFeature(reference, std::make_unique<TQelFeLine>(a, b, sh), s)->BoundBox);
        } else {
          refBoxes.push_back(
              addFeature(reference,
                         std::make_unique<TQelFePadItem>(TQelPoint(at(rng), at(rng)), sh), s)
                  ->BoundBox);
        }
      }
    }
    // Must follow the last addFeature on the reference, because the box is read for every feature
    // below.
    reference.CalculateBoundingBox(true);
    // Features are told apart by their centre. Two pads on the same point would count once and
    // upset the total below, which is very unlikely on a 50 mm field with nanometre steps.
    std::set<std::pair<int32_t, int32_t>> expected;
    for (int i = 0; i < 200; ++i) {
      TQelShape* sh = addShape(layer, std::make_unique<TQelShBasic>(size(rng), ShSquare, 0.0f));
      TQelFeature* f =
          addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(at(rng), at(rng)), sh));
      // Overlap alone is not enough: a feature that touches a reference feature but sticks out of
      // the reference's overall box is expected to go.
      const TQelBoxCheckResult within = reference.BoundBox().Check(f->BoundBox);
      bool hit = false;
      for (const TQelBox& r : refBoxes) hit = hit || r.InterSectsWith(f->BoundBox);
      if (hit && (within == crSurrounds || within == crIdentical))
        expected.insert({f->Location().X, f->Location().Y});
    }
    const int deleted = layer.DeleteNonOverlappingFeatures(reference);
    std::set<std::pair<int32_t, int32_t>> got;
    for (TQelFeature* f : allFeatures(layer)) got.insert({f->Location().X, f->Location().Y});
    EXPECT_EQ(got, expected) << "round " << round;
    EXPECT_EQ(deleted, 200 - int(got.size()));
    kept += int(got.size());
  }
  // Without this, the comparison could pass on empty sets in all rounds. At most 20 * 200 = 4000
  // features can be kept.
  EXPECT_GT(kept, 100) << "the random layers must overlap somewhere";
}

TEST(DeleteFeatures, ByLength) {
  TQelLayerItem layer(kTopCopper);
  TQelShape* pen = addShape(layer, std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
  // The lines lie at different heights and are 1, 2 and 3 mm long, so no two share a length.
  for (const int32_t len : {kMm, 2 * kMm, 3 * kMm})
    addFeature(layer, std::make_unique<TQelFeLine>(TQelPoint(0, len), TQelPoint(len, len), pen));
  addFeature(layer, rectRegion({0, 0, 2 * kMm, kMm}));
  addFeature(layer, rectRegion({0, 0, kMm, 3 * kMm}));
  // clang-format off
  const struct { bool segments; int32_t limit; bool lower; int deleted; } cases[] = {
      {true,  2 * kMm, true,  1},  // below 2 mm
      {true,  2 * kMm, false, 2},  // 2 mm and more: the equal one goes
      {true,  0,       true,  0},
      {false, 2 * kMm, true,  0},  // regions by their larger side: 2 and 3 mm
      {false, 2 * kMm, false, 2},
      {false, 3 * kMm, true,  1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.segments << " " << c.limit << " " << c.lower);
    // Deleting changes the layer, so each case starts from its own copy of the five features.
    std::unique_ptr<TQelLayerItem> l = layer.Clone(0, 0, 0, false);
    const qsizetype before = l->FeatureCount();
    // With lower set, what is strictly shorter than the limit goes; otherwise what is equal or
    // longer goes. For 2 mm that removes the 1 mm line in the first case and the 2 and 3 mm lines
    // in the second.
    const int n = c.segments ? l->DeleteSegmentsByLength(c.limit, c.lower)
                             : l->DeletePolygonsByLength(c.limit, c.lower);
    EXPECT_EQ(n, c.deleted);
    EXPECT_EQ(l->FeatureCount(), before - n);
  }
}

// ---------------------------------------------------------------------------------------------
// Sizes

TEST(Compensate, GrowsDarkAndShrinksClearOnNegativeCopper) {
  // The two layers differ in what happens to the pad alone: it grows on the first and shrinks on
  // 1536. The regions behave alike on both, following the colour of their set.
  for (const int32_t id : {kTopCopper, 1536}) {
    SCOPED_TRACE(id);
    TQelLayerItem layer(id);
    layer.AddSetItem(0);
    layer.AddSetItem(QelClearColor);
    auto* pad = static_cast<TQelShBasic*>(
        addShape(layer, std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f)));
    addFeature(layer, std::make_unique<TQelFePadItem>(TQelPoint(), pad), 0);
    TQelFeature* dark = addFeature(layer, rectRegion({0, 0, 4 * kMm, 4 * kMm}), 0);
    TQelFeature* clear = addFeature(layer, rectRegion({kMm, kMm, 3 * kMm, 3 * kMm}), 1);

    // A size of zero must leave both shapes and outlines as they were.
    layer.Compensate(0);
    EXPECT_EQ(pad->Width(), kMm);
    EXPECT_EQ(dark->BoundBox, TQelBox(0, 0, 4 * kMm, 4 * kMm));

    layer.Compensate(100000);
    // Sizes grow by Addsize, so each edge moves by half of it.
    EXPECT_EQ(pad->Width(), id == kTopCopper ? kMm + 100000 : kMm - 100000);
    // 4000000 + 100000 gives a width of 4100000 for the dark region. The clear one goes from
    // 2000000 to 1900000, so its edges move inwards by 50000.
    EXPECT_EQ(dark->BoundBox, TQelBox(-50000, -50000, 4050000, 4050000));
    EXPECT_EQ(clear->BoundBox, TQelBox(1050000, 1050000, 2950000, 2950000));
  }
}

TEST(ChangeArea, ReferenceLayerKeepsChangesFromAddingUp) {
  // Each call makes a separate layer with equal content, so a reference never shares objects with
  // the layer being changed. The square pads come first, which padArea relies on when it reads
  // feature 0.
  const auto build = [] {
    auto layer = std::make_unique<TQelLayerItem>(kTopCopper);
    TQelShape* sq = addShape(*layer, std::make_unique<TQelShBasic>(kMm, ShSquare, 0.0f));
    TQelShape* pen = addShape(*layer, std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
    addFeature(*layer, std::make_unique<TQelFePadItem>(TQelPoint(0, 0), sq));
    addFeature(*layer, std::make_unique<TQelFePadItem>(TQelPoint(5 * kMm, 0), sq));
    addFeature(*layer, std::make_unique<TQelFeLine>(TQelPoint(0, 5 * kMm),
                                                    TQelPoint(4 * kMm, 5 * kMm), pen));
    layer->CalculateBoundingBox(true);
    return layer;
  };
  // Returned as double so that the ratios below are not integer divisions.
  const auto padArea = [](const TQelLayerItem& l) {
    return double(allFeatures(l)[0]->Shape()->Area());
  };
  const double original = padArea(*build());

  {
    std::unique_ptr<TQelLayerItem> layer = build();
    layer->ChangeAreaAllObjects(100, nullptr);
    EXPECT_EQ(padArea(*layer), original) << "100 % is out of range";
  }
  {
    std::unique_ptr<TQelLayerItem> layer = build();
    std::unique_ptr<TQelLayerItem> reference = build();
    const TQelBox all = layer->BoundBox();
    // Both calls start from the untouched reference, so the second yields 0.8 of the original
    // again and not 0.8 * 0.8.
    layer->ChangeAreaSelectedObjects(all, -20, reference.get());
    layer->ChangeAreaSelectedObjects(all, -20, reference.get());
    EXPECT_NEAR(padArea(*layer) / original, 0.8, 0.01);
    const std::vector<TQelFeature*> f = allFeatures(*layer);
    EXPECT_EQ(f[0]->Shape(), f[1]->Shape()) << "pads of one aperture keep sharing one";
    for (qsizetype i = 0; i < layer->ShapeCount(); ++i)
      EXPECT_FALSE(layer->FShapes.GetItem(i)->Name().contains("NewChangedShape"));
  }
  {
    std::unique_ptr<TQelLayerItem> layer = build();
    const TQelBox all = layer->BoundBox();
    // Here the second call starts from the result of the first: 0.8 * 0.8 = 0.64.
    layer->ChangeAreaSelectedObjects(all, -20, nullptr);
    layer->ChangeAreaSelectedObjects(all, -20, nullptr);
    EXPECT_NEAR(padArea(*layer) / original, 0.64, 0.01) << "without a reference it adds up";
  }
  {
    std::unique_ptr<TQelLayerItem> layer = build();
    // Both pads share one aperture, so changing that in place would change the first pad too. The
    // feature has to end up with an aperture of its own.
    TQelFeature* second = allFeatures(*layer)[1];
    layer->ChangeAreaFeature(second, 50, nullptr);
    EXPECT_NEAR(double(second->Shape()->Area()) / original, 1.5, 0.01);
    EXPECT_EQ(padArea(*layer), original) << "only the feature named";
  }
}

// Lines and regions are changed from their reference as well: a line keeps its middle and its
// length is scaled by sqrt(1 + p / 100); a region's area changes by the percentage once however
// often the change is made.
TEST(ChangeArea, LinesAndRegionsChangeOnceFromTheirReference) {
  const auto build = [] {
    auto layer = std::make_unique<TQelLayerItem>(kTopCopper);
    TQelShape* pen = addShape(*layer, std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
    addFeature(*layer, std::make_unique<TQelFeLine>(TQelPoint(0, 5 * kMm),
                                                    TQelPoint(4 * kMm, 5 * kMm), pen));
    // 2 x 2 mm, which is the area of 4 square millimetres that the last check divides by.
    addFeature(*layer, rectRegion({10 * kMm, 0, 12 * kMm, 2 * kMm}));
    layer->CalculateBoundingBox(true);
    return layer;
  };
  std::unique_ptr<TQelLayerItem> layer = build();
  std::unique_ptr<TQelLayerItem> reference = build();
  // Taken once before the first change, so both rounds select with the same box even though the
  // objects have shrunk in between.
  const TQelBox all = layer->BoundBox();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    layer->ChangeAreaSelectedObjects(all, -20, reference.get());
    const std::vector<TQelFeature*> f = allFeatures(*layer);
    ASSERT_EQ(f.size(), 2u);
    const auto* line = dynamic_cast<const TQelFeLine*>(f[0]);
    ASSERT_NE(line, nullptr);
    // c = (L - sqrt(0.8) L) / 2 = 211145.5 nm at each end. A second change finds no reference
    // for the shortened line (its start has moved by more than the 20000 nm the counterpart
    // search allows), so only the first change of a line is asserted here.
    if (round == 0) {
      EXPECT_NEAR(line->Location().X, 211146, 1);
      EXPECT_NEAR(line->EndLocation().X, 4 * kMm - 211146, 1);
      EXPECT_EQ(line->Location().Y, 5 * kMm);
    }
    // The factor 4.0 makes the whole product floating point, as 4 * 10^12 would overflow 32 bits.
    // If the changes added up, the second round would give 0.64.
    EXPECT_NEAR(double(f[1]->Area()) / (4.0 * kMm * kMm), 0.8, 0.01);
  }
}
