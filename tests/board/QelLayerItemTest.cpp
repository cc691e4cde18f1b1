// A layer's sets and aperture table: merging sets, frame shapes, features by shape tag, the
// contour layers' bounding box, regions with cut-outs and the removal of covered segments.
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <vector>

namespace layeritem {

constexpr int32_t kMm = 1000000;

TQelPoint mm(double x, double y) {
  return TQelPoint(int32_t(x * kMm), int32_t(y * kMm));
}

TQelShape* shape(TQelLayerItem& l, int32_t width, int32_t tag) {
  auto s = std::make_unique<TQelShBasic>(width, ShRound, 0.0f);
  s->CalculateBoundingBox();
  s->SetTag(tag);
  return l.FShapes.Add(std::move(s));
}

void pad(TQelSetItem& set, TQelShape* s, TQelPoint at) {
  set.AddFeature(std::make_unique<TQelFePadItem>(at, s));
}

std::vector<TQelPoint> locations(const TQelListFeature& fs) {
  std::vector<TQelPoint> out;
  for (qsizetype i = 0; i < fs.Count(); ++i) out.push_back(fs.GetItem(i)->Location());
  return out;
}

}  // namespace layeritem

using namespace layeritem;

// The first set turns dark and takes the others' features, from the last set to the second, each
// set's features from its last to its first.
TEST(QelLayerItem, MergeAllSetsTakesTheLaterSetsBackwards) {
  TQelLayerItem l(1280);
  TQelShape* s = shape(l, kMm, 10);
  const QStringList names = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  const int32_t colours[] = {0xFFFFFF, 0xFFFFFF, 0};
  for (int k = 0; k < 3; ++k) {
    TQelSetItem& set = *l.FSets.Add(std::make_unique<TQelSetItem>(colours[k], names[k]));
    pad(set, s, mm(k, 1));
    pad(set, s, mm(k, 2));
  }
  l.MergeAllSets();
  ASSERT_EQ(l.SetCount(), 1);
  EXPECT_EQ(l.FSets.First()->FColor, 0);
  EXPECT_EQ(l.FSets.First()->Name(), QStringLiteral("a"));
  EXPECT_EQ(locations(l.FSets.First()->FFeatures),
            (std::vector<TQelPoint>{mm(0, 1), mm(0, 2), mm(2, 2), mm(2, 1), mm(1, 2), mm(1, 1)}));
}

// Frame shapes by class and style; an equal shape of the table is taken again, but never one of the
// solder-mask openings of tabs.
TEST(QelLayerItem, FrameShapesAndTheTabOpeningsTheyLeaveAlone) {
  struct Row {
    const char* name;
    TQelClassID cls;
    TQelShapeEnum style;
    int32_t d, h;
    TQelShapeEnum wantStyle;
    float wantRot;
    int32_t wantW, wantH;  // a rectangle's width and height
  };
  // clang-format off
  const Row rows[] = {
      {"diamond",        CTQelShBasic, ShDiamond, 2 * kMm, 0,       ShSquare,  45.0f, 0,       0},
      {"octagon",        CTQelShBasic, ShOctagon, 2 * kMm, 0,       ShOctagon, 22.5f, 0,       0},
      {"round",          CTQelShBasic, ShRound,   2 * kMm, 0,       ShRound,   0.0f,  0,       0},
      {"oval upright",   CTQelShRect,  ShOval,    1 * kMm, 3 * kMm, ShOval,    90.0f, 3 * kMm, 1 * kMm},
      {"oval lying",     CTQelShRect,  ShOval,    3 * kMm, 1 * kMm, ShOval,    0.0f,  3 * kMm, 1 * kMm},
      {"rectangle tall", CTQelShRect,  ShSquare,  1 * kMm, 3 * kMm, ShSquare,  0.0f,  1 * kMm, 3 * kMm},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TQelLayerItem l(1280);
    TQelShape* got = l.GetFrameShape(r.cls, r.d, r.style, r.h, true);
    auto* p = dynamic_cast<TQelShPrimitive*>(got);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Name(), QStringLiteral("FRAMEOBJECT"));
    EXPECT_EQ(p->Style(), r.wantStyle);
    EXPECT_FLOAT_EQ(p->Rotation(), r.wantRot);
    if (auto* rect = dynamic_cast<TQelShRect*>(p)) {
      EXPECT_EQ(rect->Width(), r.wantW);
      EXPECT_EQ(rect->Height(), r.wantH);
    } else {
      EXPECT_EQ(p->Width(), r.d);
    }
    EXPECT_EQ(l.GetFrameShape(r.cls, r.d, r.style, r.h, true), got)
        << "an equal shape is taken again";
    EXPECT_EQ(l.ShapeCount(), 1);
  }
  TQelLayerItem legend(24);  // owns the shape looked at below
  auto* font = dynamic_cast<TQelShFont*>(
      legend.GetFrameShape(CTQelShFont, 3 * kMm, ShRound, 0, false));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->CellHeight(), 3 * kMm);
  EXPECT_THROW(TQelLayerItem(1).GetFrameShape(CTQelShDonut, kMm, ShRound, 0, false),
               EAssertionFailed);

  for (const char* opening : {"SldMskRemovalTabs", "SldMskRemovalTabHoles"}) {
    SCOPED_TRACE(opening);
    TQelLayerItem mask(775);
    TQelShape* tabs = mask.GetFrameShape(CTQelShBasic, kMm, ShRound, 0, false);
    tabs->SetName(QString::fromLatin1(opening));
    TQelShape* frame = mask.GetFrameShape(CTQelShBasic, kMm, ShRound, 0, false);
    EXPECT_NE(frame, tabs);
    EXPECT_EQ(frame->Name(), QStringLiteral("FRAMEOBJECT"));
    EXPECT_EQ(mask.ShapeCount(), 2);
  }
}

// Copying by shape tag reuses an equal shape of the destination and gives it the tag; deleting
// takes the features and the shapes of that tag; moving is both.
TEST(QelLayerItem, FeaturesByShapeTag) {
  TQelLayerItem src(1280), dst(1281);
  TQelShape* a = shape(src, kMm, 11);
  TQelShape* b = shape(src, 2 * kMm, 12);
  TQelSetItem& set = *src.FSets.Add(std::make_unique<TQelSetItem>(0, QString()));
  pad(set, a, mm(1, 1));
  pad(set, b, mm(2, 2));
  pad(set, a, mm(3, 3));
  TQelShape* equal = shape(dst, kMm, 0);  // same size, no tag yet

  EXPECT_EQ(src.CopyFeaturesByShapeTag(11, dst), 2);
  EXPECT_EQ(dst.FeatureCount(), 2);
  EXPECT_EQ(dst.ShapeCount(), 1);
  EXPECT_EQ(equal->Tag(), 11);
  EXPECT_EQ(locations(dst.LastSet()->FFeatures), (std::vector<TQelPoint>{mm(1, 1), mm(3, 3)}));
  EXPECT_EQ(src.FeatureCount(), 3);

  EXPECT_EQ(src.MoveFeaturesByShapeTag(12, dst), 1);
  EXPECT_EQ(dst.ShapeCount(), 2);
  EXPECT_EQ(dst.LastFeature()->Shape()->Tag(), 12);
  EXPECT_EQ(src.FeatureCount(), 2);
  EXPECT_EQ(src.ShapeCount(), 1);

  EXPECT_EQ(src.DeleteFeaturesByShapeTag(99), 0);
  EXPECT_EQ(src.ShapeCount(), 1);
  EXPECT_EQ(src.DeleteFeaturesByShapeTag(11), 2);
  EXPECT_EQ(src.FeatureCount(), 0);
  EXPECT_EQ(src.ShapeCount(), 0);
}

// On the contour layers the rout markers (tags 40 to 89) and the scoring tool (95) stay out of the
// box; a contour of nothing but markers still has their box. Other layers count everything.
TEST(QelLayerItem, ContourBoxesLeaveOutRoutMarkersAndScoring) {
  struct Row {
    int32_t layer, tag;
    bool counted;
  };
  // clang-format off
  const Row rows[] = {
      {256, 39, true}, {256, 40, false}, {256, 89, false}, {256, 90, true}, {256, 95, false},
      {260, 61, false}, {264, 95, false}, {1280, 50, true}, {1280, 95, true},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.layer << " tag " << r.tag);
    TQelLayerItem l(r.layer);
    TQelSetItem& set = *l.FSets.Add(std::make_unique<TQelSetItem>(0, QStringLiteral("own")));
    set.AddFeature(std::make_unique<TQelFeLine>(mm(0, 0), mm(10, 8), shape(l, 0, 10)));
    pad(set, shape(l, 0, r.tag), mm(100, 50));
    const TQelBox box = l.CalculateBoundingBox(false);
    EXPECT_EQ(box,
              r.counted ? TQelBox(0, 0, 100 * kMm, 50 * kMm) : TQelBox(0, 0, 10 * kMm, 8 * kMm));
    EXPECT_EQ(set.Name(), QStringLiteral("own")) << "the set's name is lent back";
  }
  TQelLayerItem markersOnly(256);
  pad(*markersOnly.FSets.Add(std::make_unique<TQelSetItem>(0, QString())),
      shape(markersOnly, 0, 50), mm(5, 5));
  EXPECT_EQ(markersOnly.CalculateBoundingBox(false), TQelBox(5 * kMm, 5 * kMm, 5 * kMm, 5 * kMm));
}

// A region with a hole is drawn before the earlier regions that lie inside its outline.
TEST(QelListFeature, RegionsWithCutOutsGoBeforeTheIslandsInsideThem) {
  const auto square = [](double w, double s, double e, double n) {
    auto p = std::make_unique<TQelPolygonAdv>(mm(w, s));
    for (TQelPoint q : {mm(e, s), mm(e, n), mm(w, n), mm(w, s)}) p->AddSegmentToOuter(q);
    return p;
  };
  TQelSetItem set(0, QString());
  TQelListFeature& fs = set.FFeatures;
  fs.Add(std::make_unique<TQelFePolygonItem>(square(50, 50, 60, 60)));  // elsewhere
  fs.Add(std::make_unique<TQelFePolygonItem>(square(4, 4, 6, 6)));      // an island in the hole
  auto holed = square(0, 0, 10, 10);
  holed->CutOuts().Add(TQelPolygon::CreateRectangle(TQelBox(3 * kMm, 3 * kMm, 7 * kMm, 7 * kMm)));
  fs.Add(std::make_unique<TQelFePolygonItem>(std::move(holed)));
  fs.Add(std::make_unique<TQelFePolygonItem>(square(20, 20, 30, 30)));  // later: stays
  fs.ReorderPolygonsWithCutouts();
  EXPECT_EQ(locations(fs), (std::vector<TQelPoint>{mm(50, 50), mm(0, 0), mm(4, 4), mm(20, 20)}));
}

// What each kind of overlap of two collinear lines leaves: one line over both (the later line
// covers, is covered, or joins the earlier one at either end).
TEST(QelListFeature, CoveredSegmentsJoinByTheirOverlap) {
  struct Row {
    const char* name;
    double earlierFrom, earlierTo, laterFrom, laterTo;
    double wantFrom, wantTo;
  };
  // clang-format off
  const Row rows[] = {
      {"covers",       2, 4,  0, 6,   0, 6},
      {"covered by",   0, 6,  2, 4,   0, 6},
      {"start/start",  4, 10, 6, 0,   10, 0},
      {"start/end",    4, 10, 0, 6,   0, 10},
      {"end/start",    0, 6,  4, 10,  0, 10},
      {"end/end",      0, 6,  10, 4,  0, 10},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TQelLayerItem l(1280);
    TQelShape* brush = shape(l, 200000, 10);
    TQelSetItem& set = *l.FSets.Add(std::make_unique<TQelSetItem>(0, QString()));
    set.AddFeature(std::make_unique<TQelFeLine>(mm(r.earlierFrom, 0), mm(r.earlierTo, 0), brush));
    set.AddFeature(std::make_unique<TQelFeLine>(mm(r.laterFrom, 0), mm(r.laterTo, 0), brush));
    set.AddFeature(std::make_unique<TQelFeLine>(mm(0, 5), mm(10, 5), brush));  // apart: stays
    EXPECT_EQ(set.FFeatures.RemoveCoveredSegments(false), 1);
    ASSERT_EQ(set.FeatureCount(), 2);
    auto* joined = dynamic_cast<TQelFeLine*>(set.FFeatures.GetItem(0));
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->Location(), mm(r.wantFrom, 0));
    EXPECT_EQ(joined->EndLocation(), mm(r.wantTo, 0));
    EXPECT_EQ(joined->BoundBox.W, std::min(r.wantFrom, r.wantTo) * kMm - 100000);
    EXPECT_EQ(joined->BoundBox.E, std::max(r.wantFrom, r.wantTo) * kMm + 100000);
  }
}

// InsertFeature goes into the last set even when that is the marking set; the other small
// queries of a layer count over all its sets.
TEST(QelLayerItem, InsertNamesAreasAndIdenticalShapes) {
  TQelLayerItem layer(769);
  EXPECT_TRUE(layer.HasNoFeatures());
  TQelSetItem* marks = layer.GetOrCreateSet(QStringLiteral("BV/UL"));
  TQelShape* s = shape(layer, 100000, 10);
  layer.InsertFeature(0, std::make_unique<TQelFePadItem>(TQelPoint(0, 0), s));
  EXPECT_EQ(layer.SetCount(), 1);
  EXPECT_EQ(marks->FeatureCount(), 1);
  EXPECT_FALSE(layer.HasNoFeatures());

  TQelSetItem* other = layer.FSets.GetItem(layer.AddSetItem(QelClearColor));
  pad(*other, s, mm(5, 0));
  TQelShape* pen = shape(layer, 200000, 11);
  other->AddFeature(std::make_unique<TQelFeLine>(mm(0, 2), mm(3, 2), pen));
  layer.InsertFeature(0, std::make_unique<TQelFePadItem>(mm(9, 9), s));
  EXPECT_EQ(other->FFeatures.GetItem(0)->Location(), mm(9, 9));
  // Pads 0.1 mm square, the line's box 3.2 x 0.2 mm.
  EXPECT_EQ(layer.BoundBoxArea(), 3 * int64_t(100000) * 100000 + int64_t(3200000) * 200000);
  EXPECT_EQ(layer.GetLargestFeatureDimension(), 3200000);

  marks->FFeatures.GetItem(0)->SetName(QStringLiteral("Coupon"));
  other->FFeatures.GetItem(1)->SetName(QStringLiteral("Coupon"));
  EXPECT_EQ(layer.DeleteFeaturesByName(QStringLiteral("Coupon")), 2);
  EXPECT_EQ(layer.FeatureCount(), 2);

  TQelShBasic same(100000, ShRound, 0.0f);
  same.CalculateBoundingBox();
  EXPECT_EQ(layer.IdenticalShapeIndex(same), 0);
  TQelShBasic wider(300000, ShRound, 0.0f);
  EXPECT_EQ(layer.IdenticalShapeIndex(wider), -1);
}

// A copy with a selection box takes only what lies inside it; the copied apertures carry the
// source's D-codes.
TEST(QelLayerItem, CopyWithASelectionBoxTakesWhatLiesInside) {
  TQelLayerItem source(1280);
  source.AddSetItem(0);
  TQelShape* s = shape(source, 100000, 17);
  pad(*source.LastSet(), s, mm(0, 0));
  pad(*source.LastSet(), s, mm(10, 0));
  TQelLayerItem dest(1280);
  source.CopyLayerTo(dest, true, 0, 0, 0, false, -kMm, -kMm, kMm, kMm);
  ASSERT_EQ(dest.FeatureCount(), 1);
  EXPECT_EQ(dest.LastSet()->FFeatures.GetItem(0)->Location(), mm(0, 0));
  EXPECT_EQ(dest.LastSet()->FFeatures.GetItem(0)->Shape()->Tag(), 17);
}

// A cloned board outline (layer 260) comes chained head to tail; other layers keep their order.
TEST(QelLayerItem, CloneOfTheOutlineLayerChainsItsSegments) {
  for (const int32_t id : {260, 1280}) {
    SCOPED_TRACE(id);
    TQelLayerItem outline(id);
    TQelShape* pen = shape(outline, 100000, 10);
    const TQelPoint A = mm(0, 0), B = mm(10, 0), C = mm(10, 10), D = mm(0, 10);
    outline.AddFeature(std::make_unique<TQelFeLine>(C, B, pen));
    outline.AddFeature(std::make_unique<TQelFeLine>(A, B, pen));
    outline.AddFeature(std::make_unique<TQelFeLine>(D, A, pen));
    outline.AddFeature(std::make_unique<TQelFeLine>(C, D, pen));
    const std::unique_ptr<TQelLayerItem> copy = outline.Clone(0, 0, 0, false);
    const TQelListFeature& fs = copy->LastSet()->FFeatures;
    ASSERT_EQ(fs.Count(), 4);
    bool headToTail = true;
    for (qsizetype i = 0; i < 3; ++i)
      headToTail = headToTail && static_cast<TQelFeSegment*>(fs.GetItem(i))->EndLocation() ==
                                     fs.GetItem(i + 1)->Location();
    EXPECT_EQ(headToTail, id == 260);
    EXPECT_EQ(fs.GetItem(0)->Tag() == 3, id == 260);  // the chain's length less one
  }
}

// Only an axis-parallel primitive covers the pads inside its box: a turned rectangle's box holds
// corners the pad does not.
TEST(QelListFeature, CoveredPadsOnlyUnderAxisParallelApertures) {
  for (const float rotation : {0.0f, 45.0f}) {
    SCOPED_TRACE(rotation);
    TQelLayerItem layer(1280);
    auto r = std::make_unique<TQelShRect>(2 * kMm, 2 * kMm, ShRect, rotation);
    r->CalculateBoundingBox();
    TQelShape* big = layer.FShapes.Add(std::move(r));
    layer.AddSetItem(0);
    pad(*layer.LastSet(), shape(layer, 100000, 10), mm(0.9, 0.9));  // in a corner of the box
    pad(*layer.LastSet(), big, mm(0, 0));
    EXPECT_EQ(layer.RemoveCoveredPadItems(), rotation == 0 ? 1 : 0);
  }
}

// A set copied into an unnamed set names it; a named destination keeps its name.
TEST(QelSetItem, CopySetNamesAnUnnamedDestination) {
  TQelLayerItem layer(769);
  TQelSetItem* source = layer.GetOrCreateSet(QStringLiteral("Coupon"));
  pad(*source, shape(layer, 1000, 3), mm(1, 1));
  TQelLayerItem dest(769);
  layer.FShapes.CopyListShapeTo(dest.FShapes, 0, false, false);
  TQelSetItem* unnamed = dest.FSets.GetItem(dest.AddSetItem(0));
  TQelSetItem* named = dest.GetOrCreateSet(QStringLiteral("FRAME"));
  for (TQelSetItem* d : {unnamed, named})
    source->CopySet(*d, dest.FShapes, 0, 0, 0, false, 0, 0, 0, 0, {crSurrounds}, false);
  EXPECT_EQ(unnamed->Name(), "Coupon");
  EXPECT_EQ(named->Name(), "FRAME");
  EXPECT_EQ(unnamed->FeatureCount(), 1);
  EXPECT_EQ(named->FeatureCount(), 1);
  EXPECT_EQ(layer.CopySetTo(0, dest, false, -1), 2);
  EXPECT_EQ(dest.FSets.GetItem(2)->Name(), "Coupon");
}
