// The typed lists of the board model: copying features into another aperture table, lookups over
// features and sets, the shape table's copies and conversions, and the layer list's questions.
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace lists {

constexpr int32_t kMm = 1000000;

TQelShape* roundShape(TQelListShape& table, int32_t width, int32_t tag, const char* name = "") {
  auto s = std::make_unique<TQelShBasic>(width, ShRound, 0.0f);
  s->CalculateBoundingBox();
  s->SetTag(tag);
  s->SetName(QString::fromLatin1(name));
  return table.Add(std::move(s));
}

TQelFePadItem* pad(TQelListFeature& list, TQelShape* shape, TQelPoint at) {
  return static_cast<TQelFePadItem*>(list.Add(std::make_unique<TQelFePadItem>(at, shape)));
}

// A shape with the sizes of two bars and four corner discs, as CAD macros draw a rounded pad.
std::unique_ptr<TQelShUserShape> roundedMacro() {
  auto user = std::make_unique<TQelShUserShape>();
  auto bar = [&](int32_t w, int32_t h) {
    auto r = std::make_unique<TQelShRect>(w, h, ShRect, 0.0f);
    r->CalculateBoundingBox();
    user->AddShape(std::move(r), 0, 0, true);
  };
  bar(4 * kMm, 2400000);
  bar(3200000, 3200000);
  for (const TQelPoint c : {TQelPoint(-1600000, -1200000), TQelPoint(1600000, -1200000),
                            TQelPoint(1600000, 1200000), TQelPoint(-1600000, 1200000)}) {
    auto disc = std::make_unique<TQelShBasic>(800000, ShRound, 0.0f);
    disc->CalculateBoundingBox();
    user->AddShape(std::move(disc), c.X, c.Y, true);
  }
  return user;
}

// A copied feature finds its aperture in the destination table by, in this order: the copy whose
// tag is the source shape's ID, the one named with that ID, the one with the source's own tag
// (only when that is not 0), the one of the source's name; failing all, a clone joins the table.
TEST(QelListFeature, CopiedFeaturesFindTheirAperturesInOrder) {
  TQelListShape source;
  TQelShape* byId = roundShape(source, 100000, 10);
  TQelShape* byIdName = roundShape(source, 200000, 11);
  TQelShape* byTag = roundShape(source, 300000, 7);
  TQelShape* byName = roundShape(source, 400000, 0, "X");  // tag 0: the tag rule must not apply
  TQelShape* cloned = roundShape(source, 500000, 0, "Y");
  TQelListFeature features;
  std::vector<TQelFeature*> originals;
  for (TQelShape* s : {byId, byIdName, byTag, byName, cloned})
    originals.push_back(pad(features, s, TQelPoint(s->BoundBox.E, 0)));

  TQelListShape dest;
  TQelShape* d1 = roundShape(dest, 1, byId->ID(), "a");
  TQelShape* d2 = roundShape(dest, 2, 0, QString::number(byIdName->ID()).toLatin1().constData());
  TQelShape* d3 = roundShape(dest, 3, 7, "c");
  TQelShape* d4 = roundShape(dest, 4, 0, "X");
  TQelListFeature copies;
  features.CopyListFeature(copies, dest, 1000, -2000, 0, false, 0, 0, 0, 0, {crSurrounds}, false);

  ASSERT_EQ(copies.Count(), 5);
  const TQelShape* expected[] = {d1, d2, d3, d4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copies.GetItem(i)->Shape(), expected[i]) << i;
  ASSERT_EQ(dest.Count(), 5);
  EXPECT_EQ(copies.GetItem(4)->Shape(), dest.GetItem(4));
  EXPECT_EQ(dest.GetItem(4)->Tag(), cloned->ID());
  EXPECT_NE(dest.GetItem(4), cloned);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(copies.GetItem(i)->Tag(), originals[size_t(i)]->ID());
    TQelPoint moved = originals[size_t(i)]->Location();
    moved.AddPoint(1000, -2000);
    EXPECT_EQ(copies.GetItem(i)->Location(), moved);
  }
}

// With a selection a feature is copied when the selection box's check against the feature's box
// is one of the criteria; with IncludeSameShapes every feature sharing an aperture with a chosen
// one comes along, wherever it lies.
TEST(QelListFeature, CopyBySelectionTakesFeaturesOfTheSameAperture) {
  TQelListShape table;
  TQelShape* a = roundShape(table, 100000, 10);
  TQelShape* b = roundShape(table, 200000, 11);
  TQelListFeature features;
  pad(features, a, {0, 0});
  pad(features, a, {10 * kMm, 0});
  pad(features, b, {20 * kMm, 0});
  pad(features, b, {0, 120000});  // its box overlaps the selection without lying inside it
  // clang-format off
  const struct { const char* name; bool sameShapes; TQelBoxCheckResults criteria;
                 std::vector<TQelPoint> copied; } cases[] = {
      {"InsideOnly",        false, {crSurrounds},            {{0, 0}}},
      {"InsideOrOverlap",   false, {crSurrounds, crOverlap}, {{0, 0}, {0, 120000}}},
      {"WithSameAperture",  true,  {crSurrounds},            {{0, 0}, {10 * kMm, 0}}},
      {"BothApertures",     true,  {crSurrounds, crOverlap},
                                   {{0, 0}, {10 * kMm, 0}, {20 * kMm, 0}, {0, 120000}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelListShape dest;
    table.CopyListShapeTo(dest, 0, false, false);
    TQelListFeature copies;
    features.CopyListFeature(copies, dest, 0, 0, 0, false, -100000, -100000, 100000, 100000,
                             c.criteria, c.sameShapes);
    std::vector<TQelPoint> at;
    for (qsizetype i = 0; i < copies.Count(); ++i) at.push_back(copies.GetItem(i)->Location());
    EXPECT_EQ(at, c.copied);
  }
}

TEST(QelListFeature, LookupsByDesignatorAndInDarkSetsOnly) {
  TQelListShape table;
  TQelShape* s = roundShape(table, 10000, 0);
  TQelListFeature list;
  EXPECT_EQ(list.GetItemByDes(QStringLiteral("R1"), false), nullptr);
  TQelFePadItem* pin = pad(list, s, {0, 0});
  pin->SetDes(QStringLiteral("R1"));
  auto* comp =
      static_cast<TQelFeComponent*>(list.Add(std::make_unique<TQelFeComponent>(TQelPoint())));
  comp->SetDes(QStringLiteral("R1"));
  EXPECT_EQ(list.GetItemByDes(QStringLiteral("R1"), false), pin);
  EXPECT_EQ(list.GetItemByDes(QStringLiteral("R1"), true), comp);
  EXPECT_EQ(list.GetItemByDes(QStringLiteral("r1"), false), nullptr);  // exact text

  // The counterpart in a clear set is passed over for the one in a dark set.
  TQelLayerItem layer(1280);
  TQelShape* shape = roundShape(layer.FShapes, 10000, 0);
  TQelSetItem* clear = layer.FSets.GetItem(layer.AddSetItem(QelClearColor));
  pad(clear->FFeatures, shape, {0, 0});
  TQelSetItem* dark = layer.FSets.GetItem(layer.AddSetItem(0));
  TQelFePadItem* twin = pad(dark->FFeatures, shape, {5000, 0});
  TQelFePadItem ref({0, 0}, shape);
  EXPECT_EQ(layer.FSets.GetFeatureByRefFeature(ref), twin);
  clear->FColor = 0;
  EXPECT_EQ(layer.FSets.GetFeatureByRefFeature(ref), clear->FFeatures.GetItem(0));
}

// The narrowest pad over all sets; MaxInt when no set has one wider than the drill + 10000 nm.
// On negative copper a donut counts with its hole: the copper there is the ring's inside.
TEST(QelListSet, PadWidthsOverSetsAndOnNegativeCopper) {
  TQelLayerItem layer(1280);
  TQelSetItem* first = layer.FSets.GetItem(layer.AddSetItem(0));
  TQelSetItem* second = layer.FSets.GetItem(layer.AddSetItem(0));
  pad(first->FFeatures, roundShape(layer.FShapes, 600000, 0), {0, 0});
  pad(second->FFeatures, roundShape(layer.FShapes, 400000, 0), {0, 0});
  QString style = QStringLiteral("stale");
  EXPECT_EQ(layer.MinPadWidthAtPoint({0, 0}, style, 300000), 400000);
  EXPECT_EQ(style, "Round");
  EXPECT_EQ(layer.MaxPadWidthAtPoint({0, 0}, style, 300000), 600000);
  EXPECT_EQ(layer.MinPadWidthAtPoint({0, 0}, style, 590000), QelMaxInt);
  EXPECT_TRUE(style.isEmpty());

  for (const int32_t id : {1280, 1536}) {
    SCOPED_TRACE(id);
    TQelLayerItem copper(id);
    auto ring = std::make_unique<TQelShDonut>(kMm, 600000, ShRound, 0.0f);
    ring->CalculateBoundingBox();
    copper.AddFeature(
        std::make_unique<TQelFePadItem>(TQelPoint(), copper.FShapes.Add(std::move(ring))));
    EXPECT_EQ(copper.MaxPadWidthAtPoint({0, 0}, style, 100000), id == 1536 ? 600000 : kMm);
  }
}

// Contour tools 61-69 and 71-79 take the first number from their own upwards under which the
// destination holds no tool of another width; every copy of a contour table is named by its tag
// and tagged with its source's ID.
TEST(QelListShape, ContourCopiesRenumberTheirRoutTools) {
  TQelListShape source;
  auto addTool = [&](int32_t width, int32_t tag) {
    TQelShape* t = source.Add(std::make_unique<TQelShDrillTool>(width, true));
    t->SetTag(tag);
    return t;
  };
  TQelShape* narrow = addTool(2 * kMm, 61);
  TQelShape* wide = addTool(3 * kMm, 61);
  TQelShape* other = addTool(kMm, 40);  // not a contour rout tool: keeps its number
  TQelShape* brush = roundShape(source, 200000, 5, "pen");
  TQelShape* untagged = roundShape(source, 300000, 0);

  TQelListShape dest;
  TQelShape* taken = dest.Add(std::make_unique<TQelShDrillTool>(3 * kMm, true));
  taken->SetName(QStringLiteral("61"));
  source.CopyListShapeTo(dest, 0, false, true);
  ASSERT_EQ(dest.Count(), 6);
  // clang-format off
  const struct { const TQelShape* from; QString name; } expected[] = {
      {narrow,   "62"},   // "61" is a 3 mm tool there
      {wide,     "61"},   // the same width: shares the number
      {other,    "40"},
      {brush,    "5"},    // a contour table names every copy by its tag
      {untagged, QString::number(untagged->ID())},
  };
  // clang-format on
  for (qsizetype i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dest.GetItem(i + 1)->Name(), expected[i].name);
    EXPECT_EQ(dest.GetItem(i + 1)->Tag(), expected[i].from->ID());
  }

  TQelListShape plain;
  source.CopyListShapeTo(plain, 0, false, false);
  EXPECT_EQ(plain.GetItem(0)->Name(), "61");
  EXPECT_EQ(plain.GetItem(3)->Name(), "pen");  // a named shape keeps its name
}

// Rotated copies are made once for the shapes between a step's markers that a turn changes.
TEST(QelListShape, RotatedClonesAreMadeOnceBetweenTheMarkers) {
  TQelListShape table;
  auto rect = [&](const char* name) {
    auto r = std::make_unique<TQelShRect>(2 * kMm, kMm, ShRect, 0.0f);
    r->CalculateBoundingBox();
    r->SetName(QString::fromLatin1(name));
    return table.Add(std::move(r));
  };
  TQelShape* first = rect("0-RotationStart-7");
  roundShape(table, kMm, 0);  // round: a turn does not change it
  TQelShape* last = rect("0-RotationEnd-7");
  rect("after the end marker");
  table.AddRotatedClones(8, 90, false);  // another step's markers
  EXPECT_EQ(table.Count(), 4);
  table.AddRotatedClones(7, 0, false);
  EXPECT_EQ(table.Count(), 4);
  table.AddRotatedClones(7, 90, false);
  ASSERT_EQ(table.Count(), 6);
  EXPECT_EQ(table.GetItem(4)->Tag(), first->ID() + 90000);
  EXPECT_EQ(table.GetItem(5)->Tag(), last->ID() + 90000);
  EXPECT_EQ(static_cast<TQelShRect*>(table.GetItem(4))->Width(), kMm);  // a quarter turn
  EXPECT_EQ(static_cast<TQelShRect*>(table.GetItem(4))->Height(), 2 * kMm);
  table.AddRotatedClones(7, 90, false);
  EXPECT_EQ(table.Count(), 6) << "the clones exist already";
}

TEST(QelListShape, TagsWidthsSortAndMacroConversion) {
  TQelListShape empty;
  EXPECT_EQ(empty.HighestUsedShapeTag(), 0);
  EXPECT_EQ(empty.GetMaxWidth(), 0);

  TQelListShape table;
  auto rect = std::make_unique<TQelShRect>(500000, 100000, ShRect, 0.0f);
  rect->CalculateBoundingBox();
  rect->SetTag(-3);
  TQelShape* r = table.Add(std::move(rect));
  TQelShape* round = roundShape(table, 300000, 12);
  TQelShape* tool = table.Add(std::make_unique<TQelShDrillTool>(800000, true));
  EXPECT_EQ(table.HighestUsedShapeTag(), 12);
  EXPECT_EQ(table.GetMaxWidth(), 800000);
  table.SortByWidth();  // primitives by width, anything else as width 0
  EXPECT_EQ(table.GetItem(0), tool);
  EXPECT_EQ(table.GetItem(1), round);
  EXPECT_EQ(table.GetItem(2), r);

  TQelListShape macros;
  std::unique_ptr<TQelShUserShape> user = roundedMacro();
  user->SetTag(20);
  TQelShape* old = macros.Add(std::move(user));
  auto few = std::make_unique<TQelShUserShape>();  // four primitives: never a rounded pad
  for (int i = 0; i < 4; ++i) {
    auto disc = std::make_unique<TQelShBasic>(800000, ShRound, 0.0f);
    disc->CalculateBoundingBox();
    few->AddShape(std::move(disc), i * kMm, 0, true);
  }
  few->SetTag(21);
  macros.Add(std::move(few));
  EXPECT_EQ(macros.ConvertUserShapesToRounded(), 1);
  ASSERT_EQ(macros.Count(), 3);
  EXPECT_EQ(old->Tag(), -20);
  EXPECT_EQ(macros.GetItem(1)->Tag(), 21);
  auto* rounded = dynamic_cast<TQelShRounded*>(macros.GetItem(2));
  ASSERT_NE(rounded, nullptr);
  EXPECT_EQ(rounded->Tag(), 20);
  EXPECT_EQ(rounded->Width(), 4 * kMm);
  EXPECT_EQ(rounded->Height(), 3200000);
  EXPECT_EQ(rounded->Cut(), 400000);
}

// Opened into an empty viewer, a board without top copper or top mask shows its bottom side;
// the bottom legend only when there is no top legend.
TEST(QelListLayer, ViewerListTurnsOnTheBottomOfABottomOnlyBoard) {
  for (const bool withTopLegend : {false, true}) {
    SCOPED_TRACE(withTopLegend);
    TQelListLayer list;
    for (int32_t id : {1281, 1024, 1025, 256}) list.Add(std::make_unique<TQelLayerItem>(id));
    if (withTopLegend) list.Add(std::make_unique<TQelLayerItem>(769));
    for (qsizetype i = 0; i < list.Count(); ++i)
      list.GetItem(i)->FLayerID.Visible = list.GetItem(i)->LayerID() == 256;
    const auto entries = list.GetViewerLayerList(true);
    ASSERT_NE(entries, nullptr);
    EXPECT_TRUE(list.GetFirstItemWithLayerID(1281)->FLayerID.Visible);
    EXPECT_TRUE(list.GetFirstItemWithLayerID(1024)->FLayerID.Visible);
    EXPECT_EQ(list.GetFirstItemWithLayerID(1025)->FLayerID.Visible, !withTopLegend);
    QStringList texts;
    for (const auto& e : *entries) texts << e.Text;
    EXPECT_TRUE(texts.contains(TQelLayerID(1281).LayerName())) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Route")));
  }
  TQelListLayer shown;
  shown.Add(std::make_unique<TQelLayerItem>(1281))->FLayerID.Visible = false;
  shown.Add(std::make_unique<TQelLayerItem>(256))->FLayerID.Visible = true;
  shown.GetViewerLayerList(false);  // not newly opened: the flags stay
  EXPECT_FALSE(shown.GetItem(0)->FLayerID.Visible);
}

TEST(QelListLayer, ExchangeCountAndFindTheLayerOfAFeature) {
  TQelListLayer list;
  TQelLayerItem* top = list.Add(std::make_unique<TQelLayerItem>(1280));
  top->SetName(QStringLiteral("board.gtl"));
  top->FLayerID.Visible = true;
  TQelLayerItem* bottom = list.Add(std::make_unique<TQelLayerItem>(1281));
  bottom->SetName(QStringLiteral("board.gbl"));
  bottom->FLayerID.Visible = false;
  list.Add(std::make_unique<TQelLayerItem>(768));
  EXPECT_EQ(list.CuLayerCount(), 2);

  list.ExchangeLayers(1280, 1281);
  EXPECT_EQ(top->LayerID(), 1281);
  EXPECT_EQ(top->Name(), "board.gbl");
  EXPECT_FALSE(top->FLayerID.Visible);
  EXPECT_EQ(bottom->LayerID(), 1280);
  EXPECT_EQ(bottom->Name(), "board.gtl");
  EXPECT_TRUE(bottom->FLayerID.Visible);
  list.ExchangeLayers(1280, 4000);  // one of them missing: nothing happens
  EXPECT_EQ(bottom->LayerID(), 1280);

  TQelShape* s = roundShape(bottom->FShapes, 1000, 0);
  bottom->AddSetItem(0);
  bottom->AddSetItem(0);
  TQelFePadItem* p = pad(bottom->LastSet()->FFeatures, s, {0, 0});
  EXPECT_EQ(list.GetLayerByFeature(p), bottom);
  TQelFePadItem stray({0, 0}, s);
  EXPECT_EQ(list.GetLayerByFeature(&stray), nullptr);
}

// The viewer snaps to the nearest feature of the layers it shows and highlights by the text a
// feature carries; both walk the layers in order.
TEST(QelListLayer, NearestFeatureAndTaggedFeatureLookups) {
  TQelListLayer list;
  auto layerWithPad = [&](int32_t id, bool visible, TQelPoint at) {
    TQelLayerItem* layer = list.Add(std::make_unique<TQelLayerItem>(id));
    layer->FLayerID.Visible = visible;
    layer->AddSetItem(0);
    return pad(layer->LastSet()->FFeatures, roundShape(layer->FShapes, 1000, 0), at);
  };
  TQelFePadItem* hiddenNear = layerWithPad(1280, false, {1000, 0});
  TQelFePadItem* east = layerWithPad(1281, true, {50000, 0});
  TQelFePadItem* west = layerWithPad(768, true, {-50000, 0});
  int64_t d = 0;
  TQelFeature* f = nullptr;
  // The hidden layer's pad is nearest but not seen; of two at one distance the first layer's wins.
  TQelPoint p = list.ClosestPointTo({0, 0}, d, f, TQelClassIDs());
  EXPECT_EQ(f, east);
  EXPECT_GT(p.X, 0);
  EXPECT_EQ(d, int64_t{p.X} * p.X + int64_t{p.Y} * p.Y);
  list.GetItem(0)->FLayerID.Visible = true;
  list.ClosestPointTo({0, 0}, d, f, TQelClassIDs());
  EXPECT_EQ(f, hiddenNear);
  for (qsizetype i = 0; i < list.Count(); ++i) list.GetItem(i)->FLayerID.Visible = false;
  p = list.ClosestPointTo({7, 8}, d, f, TQelClassIDs());
  EXPECT_EQ(p, TQelPoint(7, 8));
  EXPECT_EQ(d, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(f, nullptr);

  // The first layer holding the text wins, unless only copper may answer.
  west->SetTempStr(QStringLiteral("U7"));
  east->SetTempStr(QStringLiteral("U7"));
  EXPECT_EQ(list.GetFeatureByTempStr(QStringLiteral("U7"), false), east);
  list.Exchange(1, 2);
  EXPECT_EQ(list.GetFeatureByTempStr(QStringLiteral("U7"), false), west);
  EXPECT_EQ(list.GetFeatureByTempStr(QStringLiteral("U7"), true), east);
  EXPECT_EQ(list.GetFeatureByTempStr(QStringLiteral("U8"), false), nullptr);
}

}  // namespace lists

namespace lists {

// A component copied or moved into another layer takes its pins' apertures from that layer's
// table too, whichever way it goes there; a pin left on the source's aperture loses it when the
// board is saved and dangles once the source is gone.
TEST(QelListFeature, ComponentPinsFollowTheirComponentIntoTheNewTable) {
  const TQelBox everything(-100 * kMm, -100 * kMm, 100 * kMm, 100 * kMm);
  const struct {
    const char* name;
    std::function<std::unique_ptr<TQelLayerItem>(TQelLayerItem&)> copy;
  } kPaths[] = {
      {"layer copy", [](TQelLayerItem& l) { return l.Clone(0, 0, 0, false); }},
      {"selection",
       [&](TQelLayerItem& l) {
         auto d = std::make_unique<TQelLayerItem>(0);
         l.SelectFeatures(everything, *d, 0, {});
         return d;
       }},
      {"copy by selection",
       [&](TQelLayerItem& l) {
         auto d = std::make_unique<TQelLayerItem>(4240);
         l.MoveToLayerBySelection(everything, *d, true, {crSurrounds}, false);
         return d;
       }},
      {"move by selection",
       [&](TQelLayerItem& l) {
         auto d = std::make_unique<TQelLayerItem>(4240);
         l.MoveToLayerBySelection(everything, *d, false, {crSurrounds}, false);
         return d;
       }},
  };
  for (const auto& path : kPaths) {
    SCOPED_TRACE(path.name);
    auto source = std::make_unique<TQelLayerItem>(4240);
    source->AddSetItem(0);
    TQelShape* small = roundShape(source->FShapes, 300000, 0);
    TQelShape* large = roundShape(source->FShapes, 900000, 0);
    auto comp = std::make_unique<TQelFeComponent>(TQelPoint(5 * kMm, 5 * kMm));
    comp->Pins().Add(std::make_unique<TQelFePadItem>(TQelPoint(4 * kMm, 5 * kMm), small));
    comp->Pins().Add(std::make_unique<TQelFePadItem>(TQelPoint(6 * kMm, 5 * kMm), large));
    comp->CalculateBoundingBox();
    source->AddFeature(std::move(comp));
    source->CalculateBoundingBox(true);

    const std::unique_ptr<TQelLayerItem> dest = path.copy(*source);
    source.reset();  // nothing of the copy may lean on the source
    ASSERT_GT(dest->SetCount(), 0);
    ASSERT_EQ(dest->LastSet()->FeatureCount(), 1);
    const auto* copied =
        dynamic_cast<const TQelFeComponent*>(dest->LastSet()->FFeatures.GetItem(0));
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->Pins().Count(), 2);
    const int32_t widths[] = {300000, 900000};
    for (qsizetype i = 0; i < 2; ++i) {
      const TQelShape* shape = copied->Pins().GetItem(i)->Shape();
      ASSERT_NE(shape, nullptr) << "pin " << i;
      if (dest->FShapes.IndexOf(shape) < 0) {
        ADD_FAILURE() << "pin " << i << " keeps an aperture of another table";
        continue;
      }
      EXPECT_EQ(static_cast<const TQelShBasic*>(shape)->Width(), widths[i]) << "pin " << i;
    }
  }
}

}  // namespace lists
