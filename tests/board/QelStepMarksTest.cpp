/*
 * Checks how a board step writes identification marks, product numbers, mask areas and paste
 * references onto its layers. Tests call a method of the step, then look the resulting layer up by
 * its numeric id and inspect the features, texts and boxes found there. The fixture supplies a
 * named step of 100 by 80 mm, and some tests first build source layers by hand, because several
 * methods derive their output from the outline, mask, paste or copper. Refused calls are tested as
 * well, mostly by checking that they leave no new layer behind.
 */
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Coordinates are whole units of a millionth of a millimetre, so an int32_t reaches only to about
// 2147 mm.
constexpr int32_t mm = 1000000;
constexpr int32_t kCell = 1748300;
// The multiplication comes before the division, which keeps the integer result exact: 1748300 * 3
// / 5 = 1048980 per character, and 13 characters make 13636740.
constexpr int32_t kBVWidth = 13 * (kCell * 3 / 5);  // "MMWWYY.XXXXXX" in cells of kCell

class StepMarksTest : public testing::Test {
protected:
  // The unit state is shared beyond the fixture, so it is reset before and after each test. The
  // name and box set here feed later expectations: the name appears in layer names and texts, and
  // the box sets the size and centre of the product number.
  void SetUp() override {
    resetQelUnitStateForTesting();
    step.SetName(QStringLiteral("P1234"));
    step.FBoundBox = TQelBox(0, 0, 100 * mm, 80 * mm);
  }
  void TearDown() override { resetQelUnitStateForTesting(); }

  TQelLayerItem& addLayer(int32_t id) {
    return *step.FLayers.Add(std::make_unique<TQelLayerItem>(id));
  }
  // Gives null when the step has no such layer; the tests use that to show that a refused call
  // created nothing.
  TQelLayerItem* layer(int32_t id) const { return step.FLayers.GetFirstItemWithLayerID(id); }
  // Accepts a null layer and then returns an empty list, so a missing layer shows up as a wrong
  // count instead of a crash. The pointers still belong to the layer and must not be used after it
  // is cleared.
  static std::vector<TQelFeTextItem*> texts(const TQelLayerItem* l) {
    std::vector<TQelFeTextItem*> out;
    for (qsizetype s = 0; l && s < l->FSets.Count(); ++s)
      for (qsizetype i = 0; i < l->FSets.GetItem(s)->FeatureCount(); ++i)
        if (auto* t = dynamic_cast<TQelFeTextItem*>(l->FSets.GetItem(s)->FFeatures.GetItem(i)))
          out.push_back(t);
    return out;
  }
  // The shape goes into the layer's own list first, since the pad only refers to it. It is
  // returned so that a caller can place a second pad with the very same shape.
  TQelShape* pad(TQelLayerItem& l, TQelPoint at, int32_t w, int32_t h) {
    TQelShape* s = l.FShapes.Add(std::make_unique<TQelShRect>(w, h, ShRect, 0.0f));
    l.AddFeature(std::make_unique<TQelFePadItem>(at, s));
    return s;
  }

  // Googletest builds a new fixture for each test, so layers never carry over between tests. Cases
  // looped inside one test share this step and must clear its layers themselves.
  TQelStepItem step{nullptr};
};

// The given point is the low corner of the area the text covers, whatever its turn, so the text
// origin has to move. Turned by 90 degrees, the text extends one cell to the left of its origin,
// hence the shift of kCell in X for code 51. Mirroring applies after the turn and flips X: for
// code 53 the text then already lies to the right, and no shift is needed.
TEST_F(StepMarksTest, BVNumberPlacedByCode) {
  // clang-format off
  const struct { int32_t code; int32_t layer; float rot; bool mirrored; TQelPoint at; } cases[] = {
      {50, 769,  0,   false, {10 * mm, 20 * mm}},
      {51, 769,  90,  false, {10 * mm + kCell, 20 * mm}},
      {52, 1025, 0,   true,  {10 * mm + kBVWidth, 20 * mm}},
      {53, 1025, 90,  true,  {10 * mm, 20 * mm}},
      {54, 769,  180, false, {10 * mm + kBVWidth, 20 * mm + kCell}},
      {55, 769,  270, false, {10 * mm, 20 * mm + kBVWidth}},
      {56, 1025, 180, true,  {10 * mm, 20 * mm + kCell}},
      {57, 1025, 270, true,  {10 * mm + kCell, 20 * mm + kBVWidth}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    step.FLayers.Clear();
    step.AddBVNumberToLayer({10 * mm, 20 * mm}, c.code, QString());
    // Read twice, the contour must not print the number twice at one place.
    step.AddBVNumberToLayer({10 * mm, 20 * mm}, c.code, QString());
    ASSERT_EQ(step.FLayers.Count(), 1);
    const TQelLayerItem* l = layer(c.layer);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Name(), "P1234" + TQelLayerID(c.layer).FileSuffix(false));
    const TQelSetItem* set = l->FSets.GetItemByName("BV/UL");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->FeatureCount(), 1);
    const auto* t = dynamic_cast<const TQelFeTextItem*>(set->FFeatures.First());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Text(), "MMWWYY.XXXXXX");
    EXPECT_EQ(t->Location(), c.at);
    EXPECT_FLOAT_EQ(t->Rotation(), c.rot);
    EXPECT_EQ(t->Mirrored(), c.mirrored);
    ASSERT_NE(t->Font(), nullptr);
    EXPECT_EQ(t->Font()->Name(), QString::number(c.code));
    EXPECT_EQ(t->Font()->CellHeight(), kCell);
  }
  step.FLayers.Clear();
  // 49 and 58 lie just outside the accepted range of 50 to 57, and 40 is a code for the other kind
  // of mark. None of them may create a layer.
  for (int32_t code : {49, 58, 40, 0}) step.AddBVNumberToLayer({0, 0}, code, QString());
  EXPECT_EQ(step.FLayers.Count(), 0);
}

// The mark's frame is four chained lines that the layer's mark finder recognises, and the text
// sits in the middle of it whatever its turn and side.
TEST_F(StepMarksTest, ULMarkFrameAndCentredText) {
  // clang-format off
  const struct { int32_t code; int32_t layer; TQelPoint a, b; float rot; bool mirrored; } cases[] = {
      {40, 769,  {10 * mm, 10 * mm}, {40 * mm, 20 * mm}, 0,  false},
      {41, 768,  {40 * mm, 20 * mm}, {10 * mm, 10 * mm}, 0,  false},  // corners in any order
      {42, 1025, {10 * mm, 10 * mm}, {20 * mm, 50 * mm}, 90, true},
      {43, 1024, {10 * mm, 10 * mm}, {40 * mm, 20 * mm}, 0,  true},
      {44, 1024, {10 * mm, 10 * mm}, {20 * mm, 50 * mm}, 90, true},
      {40, 769,  {10 * mm, 10 * mm}, {20 * mm, 50 * mm}, 90, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Code 40 occurs twice, so the turn is needed as well to tell which case failed.
    SCOPED_TRACE(testing::Message() << c.code << " " << c.rot);
    step.FLayers.Clear();
    step.AddULMarkToLayer(c.a, c.b, c.code);
    const TQelLayerItem* l = layer(c.layer);
    ASSERT_NE(l, nullptr);
    // The turn follows the frame's proportions and not the code: code 40 gives 0 for a frame of 30
    // by 10 mm and 90 for one of 10 by 40 mm. That lets the expected far corner be chosen from the
    // turn.
    const TQelBox frame(10 * mm, 10 * mm, c.rot == 0 ? 40 * mm : 20 * mm,
                        c.rot == 0 ? 20 * mm : 50 * mm);
    EXPECT_EQ(l->GetULLayer(), TQelBoxes{frame});
    const std::vector<TQelFeTextItem*> t = texts(l);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]->Text(), "UL mark");
    EXPECT_FLOAT_EQ(t[0]->Rotation(), c.rot);
    EXPECT_EQ(t[0]->Mirrored(), c.mirrored);
    EXPECT_EQ(t[0]->Font()->Name(), "49");
    const TQelBox tb = t[0]->BoundBox;
    // Centring a text involves halving and rounding, so two units of deviation are accepted.
    EXPECT_NEAR(tb.GetCenter().X, frame.GetCenter().X, 2);
    EXPECT_NEAR(tb.GetCenter().Y, frame.GetCenter().Y, 2);
    // The text fits inside the frame.
    EXPECT_EQ(frame.Check(tb), crSurrounds);
  }
}

// Both corners coincide, which leaves no room for a text to fit. The call must still return and
// place exactly one text.
TEST_F(StepMarksTest, ULMarkOfADegenerateFrameEnds) {
  step.AddULMarkToLayer({5, 5}, {5, 5}, 40);
  ASSERT_NE(layer(769), nullptr);
  EXPECT_EQ(texts(layer(769)).size(), 1u);
}

// A contour file's mark codes put the marks on the legend and mask layers when the rout layer is
// made; the step then reports the UL codes its contour carries.
TEST_F(StepMarksTest, RoutLayerFromAContourPlacesItsMarks) {
  TQelLayerItem& outline = addLayer(260);
  // A mark code travels as the tag of a shape, and features drawn with that shape form the mark.
  // One brush therefore serves all four frame lines, while the pad gets its own.
  auto brush = [&](int32_t code) {
    TQelShape* s = outline.FShapes.Add(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
    s->SetTag(code);
    return s;
  };
  TQelShape* ul = brush(41);
  const std::vector<TQelPoint> frame{
      {10 * mm, 10 * mm}, {40 * mm, 10 * mm}, {40 * mm, 20 * mm}, {10 * mm, 20 * mm}};
  // The modulo closes the frame: the last line runs from corner 3 back to corner 0.
  for (int e = 0; e < 4; ++e)
    outline.AddFeature(std::make_unique<TQelFeLine>(frame[e], frame[(e + 1) % 4], ul));
  outline.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(60 * mm, 5 * mm), brush(53)));
  EXPECT_TRUE(step.GetULLayers().IsEmpty() == false);
  EXPECT_TRUE(step.GetULLayers().Contains(41));
  // The contour also carries code 53, which belongs to the number marks and must not be counted
  // here.
  EXPECT_EQ(step.GetULLayers().Count(), 1u);

  step.AddRouteLayer(&outline, QString(), 2 * mm, false, QStringLiteral("123456.ABCDEF"), false);
  ASSERT_NE(layer(768), nullptr);
  EXPECT_EQ(layer(768)->GetULLayer(), TQelBoxes{TQelBox(10 * mm, 10 * mm, 40 * mm, 20 * mm)});
  const std::vector<TQelFeTextItem*> bv = texts(layer(1025));
  ASSERT_EQ(bv.size(), 1u);
  EXPECT_EQ(bv[0]->Text(), "123456.ABCDEF");
  // Code 53 needs no shift of the origin, so the text sits exactly at the pad's position.
  EXPECT_EQ(bv[0]->Location(), TQelPoint(60 * mm, 5 * mm));
  EXPECT_TRUE(bv[0]->Mirrored());

  // Rebuilding an existing rout layer leaves the marks alone.
  step.AddRouteLayer(&outline, QString(), 2 * mm, false, QString(), false);
  EXPECT_EQ(texts(layer(1025)).size(), 1u);
  EXPECT_EQ(texts(layer(768)).size(), 1u);
}

// The tag 40 sits on layer 256 here, and only the outline, layer 260 in the test above, may
// contribute codes.
TEST_F(StepMarksTest, ULCodesNeedTheOutlineLayer) {
  TQelLayerItem& rout = addLayer(256);
  rout.FShapes.Add(std::make_unique<TQelShBasic>(1000, ShRound, 0.0f))->SetTag(40);
  EXPECT_TRUE(step.GetULLayers().IsEmpty());
}

TEST_F(StepMarksTest, ReplaceBVTextPutsTheProductNumberIn) {
  EXPECT_FALSE(step.ReplaceBVText("ABCDEFG.HIJKL"));  // no legend
  step.AddBVNumberToLayer({0, 0}, 56, QString());
  addLayer(769).GetOrCreateSet("BV/UL");  // an empty mark set after the bottom legend
  EXPECT_FALSE(step.ReplaceBVText("too short"));
  // The step's name takes the place of the eighth and ninth characters: "0123456" stays, ".8"
  // becomes "P1234", and "9ABC" follows. The empty set on layer 769 must not keep the text on
  // layer 1025 from being found.
  EXPECT_TRUE(step.ReplaceBVText("0123456.89ABC"));
  EXPECT_EQ(texts(layer(1025))[0]->Text(), "0123456P12349ABC");
}

TEST_F(StepMarksTest, ProductNumberLayer) {
  TQelLayerItem& outline = addLayer(260);
  TQelShape* pen = outline.FShapes.Add(std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
  outline.AddFeature(std::make_unique<TQelFeLine>(TQelPoint(0, 0), TQelPoint(100 * mm, 0), pen));
  step.AddLnProductNumber();
  step.AddLnProductNumber();  // emptied first, never doubled
  const TQelLayerItem* l = layer(4128);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Name(), "P1234");
  // One outline line and one text make two features; a second call that did not empty the layer
  // first would leave more.
  EXPECT_EQ(l->FeatureCount(), 2);
  const std::vector<TQelFeTextItem*> t = texts(l);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]->Text(), "P1234");
  // Five cells across the width: 100 mm / 5 = 20 mm a cell, below 0.9 x 80 mm.
  EXPECT_EQ(t[0]->Font()->CellWidth(),
            TQelShFont::GetCellWidth(TQelShFont::GetCellHeight(20 * mm)));
  EXPECT_NEAR(t[0]->BoundBox.GetCenter().X, 50 * mm, 10);
  EXPECT_NEAR(t[0]->BoundBox.GetCenter().Y, 40 * mm, 10);

  // For a panelized step the layer is still created, but it stays empty.
  TQelStepContainer panel(nullptr);
  panel.SetName("P1234-Panelized");
  panel.AddLnProductNumber();
  ASSERT_NE(panel.FLayers.GetFirstItemWithLayerID(4128), nullptr);
  EXPECT_EQ(panel.FLayers.GetFirstItemWithLayerID(4128)->FeatureCount(), 0);
}

TEST_F(StepMarksTest, PadsAndMasksFromABox) {
  const TQelBox area(10 * mm, 10 * mm, 30 * mm, 20 * mm);
  // clang-format off
  const struct { const char* name; int32_t id; TQelBox box; } refused[] = {
      {"EmptyBox",   768,  TQelBox(10 * mm, 10 * mm, 10 * mm, 20 * mm)},
      {"OutsideBox", 768,  TQelBox(90 * mm, 10 * mm, 110 * mm, 20 * mm)},
      {"NotAMask",   1280, area},
      {"BelowMasks", 767,  area},
      {"AboveMasks", 1034, area},
  };
  // clang-format on
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(step.PlaceMask(c.id, c.box, true));
    // The other rows use a valid box and fail on the layer id alone. Placing a pad is not limited
    // to masks, as layer 1793 shows below, so only the rows with a bad box apply to it.
    if (c.id == 768) {
      EXPECT_FALSE(step.PlacePadFromBox(TQelLayerID(c.id), c.box, "ANNOT"));
    }
  }
  EXPECT_TRUE(step.FLayers.IsEmpty());

  ASSERT_TRUE(step.PlacePadFromBox(TQelLayerID(1793), area, "ANNOT"));
  const TQelLayerItem* user = layer(1793);
  ASSERT_NE(user, nullptr);
  ASSERT_NE(user->FSets.GetItemByName("ANNOT"), nullptr);
  const TQelFeature* p = user->FSets.GetItemByName("ANNOT")->FFeatures.First();
  EXPECT_EQ(p->Name(), "ANNOT");
  EXPECT_EQ(p->BoundBox, area);

  // Copying needs the side's solder mask; features inside the area come along. A mask refused
  // leaves no empty layer behind.
  EXPECT_FALSE(step.PlaceMask(771, area, false));
  EXPECT_EQ(layer(771), nullptr);
  TQelLayerItem& mask = addLayer(768);
  pad(mask, {15 * mm, 15 * mm}, mm, mm);
  pad(mask, {60 * mm, 15 * mm}, mm, mm);
  EXPECT_FALSE(step.PlaceMask(772, TQelBox(35 * mm, 10 * mm, 45 * mm, 20 * mm), false));
  EXPECT_EQ(layer(772), nullptr);  // nothing of the mask in that area
  EXPECT_TRUE(step.PlaceMask(771, area, false));
  ASSERT_NE(layer(771), nullptr);
  EXPECT_TRUE(layer(771)->FLayerID.Visible);
  // Of the two mask pads, only the one at X = 15 mm lies within the area from 10 to 30 mm; the one
  // at 60 mm stays out.
  EXPECT_EQ(layer(771)->FeatureCount(), 1);
  EXPECT_FALSE(step.PlaceMask(1030, area, false));  // bottom: no 1024
  EXPECT_EQ(layer(1030), nullptr);
  EXPECT_FALSE(step.PlaceMask(768, area, false));   // onto itself gains nothing
  // With true the area itself is drawn as a feature, so no solder mask is needed and the layer
  // refused just above now succeeds.
  EXPECT_TRUE(step.PlaceMask(1030, area, true));
  EXPECT_EQ(layer(1030)->LastFeature()->BoundBox, area);
}

TEST_F(StepMarksTest, PasteReferenceLayers) {
  step.GetRoundRectsAndReferenceForPaste(true);  // no paste: nothing
  EXPECT_TRUE(step.FLayers.IsEmpty());
  TQelLayerItem& paste = addLayer(775);
  TQelShape* twoByOne = pad(paste, {10 * mm, 10 * mm}, 2 * mm, mm);
  // An exact duplicate of the first pad. It has to be dropped, so the paste layer ends with two
  // features out of three.
  paste.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(10 * mm, 10 * mm), twoByOne));
  pad(paste, {30 * mm, 10 * mm}, 2 * mm, mm);
  TQelLayerItem& copper = addLayer(1280);
  pad(copper, {10 * mm, 10 * mm}, 2 * mm, mm);  // under the paste
  pad(copper, {60 * mm, 60 * mm}, 2 * mm, mm);  // away from it
  TQelShape* pen = copper.FShapes.Add(std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
  copper.AddFeature(  // a track through the paste pad, far longer than any pad
      std::make_unique<TQelFeLine>(TQelPoint(0, 10 * mm), TQelPoint(50 * mm, 10 * mm), pen));
  copper.AddFeature(  // a short one that touches it: kept
      std::make_unique<TQelFeLine>(TQelPoint(29500000, 10 * mm), TQelPoint(30500000, 10200000),
                                   pen));
  addLayer(294);  // replaced, not doubled
  QelProgress().Init(10);

  step.GetRoundRectsAndReferenceForPaste(true);
  EXPECT_EQ(QelProgress().Step, 5);
  EXPECT_EQ(layer(775)->FeatureCount(), 2);
  ASSERT_NE(layer(294), nullptr);
  int count294 = 0;
  // A lookup by id returns only the first match and would hide a second layer 294, so all layers
  // are counted.
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i)
    count294 += step.FLayers.GetItem(i)->LayerID() == 294;
  EXPECT_EQ(count294, 1);
  EXPECT_EQ(layer(294)->FeatureCount(), 2);
  ASSERT_NE(layer(291), nullptr);
  EXPECT_EQ(layer(291)->FeatureCount(), 2);
  EXPECT_EQ(layer(1280)->FeatureCount(), 4);  // the copper itself is untouched
  EXPECT_EQ(layer(292), nullptr);
}

}  // namespace
