// Drill reports, the unplated part of the through drill, coupons (their DataMatrix written as
// Gerber, drawn by gerbv and read by dmtxread), test drills, texts and UL mark boxes.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"
#include "writers/QelBarCode.h"
#include "writers/QelOutParser.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

// Layer ids handed to TQelLayerItem. The same call behaves differently by id: DrillToolReport
// fills a report on 766 and returns an empty string on 1280, so these numbers pick the branch
// under test.
constexpr int32_t kThroughDrill = 766;
constexpr int32_t kTopCopper = 1280;
constexpr int32_t kTopMask = 768;
constexpr int32_t kTopLegend = 769;

// The layer's shape table takes ownership; the returned pointer is borrowed and lives no longer
// than the table's entry. Table order is the order of these calls, which the tool lists and
// reports checked below depend on.
TQelShDrillTool* addTool(TQelLayerItem& layer, int32_t width, int32_t tag, const QString& name) {
  auto tool = std::make_unique<TQelShDrillTool>(width, true);
  tool->SetTag(tag);
  tool->SetName(name);
  return static_cast<TQelShDrillTool*>(layer.FShapes.Add(std::move(tool)));
}

// The raw pointer is taken before the move because the unique_ptr is null afterwards. Several
// tests call this on a layer that has no set yet and then find the holes in FSets.First().
TQelFeHoleItem* addHole(TQelLayerItem& layer, TQelShape* tool, TQelPoint at, bool plated) {
  auto hole = std::make_unique<TQelFeHoleItem>(at, tool, plated);
  TQelFeHoleItem* raw = hole.get();
  layer.AddFeature(std::move(hole));
  return raw;
}

// Copies the pointers, not the features: the set still owns them, so the list is stale once a
// feature is deleted from the set.
std::vector<const TQelFeature*> featuresOf(const TQelSetItem& set) {
  std::vector<const TQelFeature*> out;
  for (qsizetype i = 0; i < set.FeatureCount(); ++i) out.push_back(set.FFeatures.GetItem(i));
  return out;
}

// Ends every line with CRLF, the last one too, as DrillToolReport does. ToolList differs: it puts
// CRLF between entries and nothing after the last.
QString crlf(std::initializer_list<QString> lines) {
  QString s;
  for (const QString& l : lines) s += l + QStringLiteral("\r\n");
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tool reports

TEST(DrillToolReport, ReportsToolsWithCountsAndPurposes) {
  // The heading is taken from the layer id's own name, so the expected reports follow the naming
  // instead of repeating its wording.
  const QString name = TQelLayerID(kThroughDrill).LayerName();
  struct Hole {
    int tool;
    bool plated;
  };
  // clang-format off
  const struct {
    const char* name;
    int32_t layerId;
    // Hole::tool indexes the tools array built in the loop: 0 is the 0.8 mm tool with tag 4, 1 the
    // 1.2 mm tool with tag 7.
    std::vector<Hole> holes;
    bool withTags;
    // Report lines read width, count, NP or nothing, tag. Three plated holes of tool 0 give
    // "800000,3,,4"; without tags the last comma goes as well, leaving "800000,3,".
    QString expected;
  } cases[] = {
      {"PlatedWithTags",   kThroughDrill, {{0, true}, {0, true}, {0, true}}, true,
       crlf({name, "800000,3,,4"})},
      {"PlatedNoTags",     kThroughDrill, {{0, true}, {0, true}, {0, true}}, false,
       crlf({name, "800000,3,"})},
      {"UnplatedOnly",     kThroughDrill, {{1, false}}, true, crlf({name, "1200000,1,NP,7"})},
      // A tool drilling one plated hole counts as plated.
      {"MixedIsPlated",    kThroughDrill, {{1, false}, {1, true}}, true, crlf({name, "1200000,2,,7"})},
      {"TableOrder",       kThroughDrill, {{1, true}, {0, false}}, true,
       crlf({name, "800000,1,NP,4", "1200000,1,,7"})},
      {"UnusedTools",      kThroughDrill, {}, true, ""},
      {"CopperLayer",      kTopCopper, {{0, true}}, true, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelLayerItem layer(c.layerId);
    // With a set in place, the empty report of UnusedTools comes from the lack of holes and not
    // from the lack of a set.
    layer.AddSetItem(0);
    // A braced list is evaluated left to right, so the 0.8 mm tool is first in the table.
    // TableOrder drills the 1.2 mm tool first and still expects the 0.8 mm line on top.
    TQelShDrillTool* tools[] = {addTool(layer, 800000, 4, {}), addTool(layer, 1200000, 7, {})};
    // One tool has a purpose and the other none, so the checks after the report cover both a
    // filled and an empty purpose being restored.
    tools[1]->Purpose = QStringLiteral("ViaDrill");
    addTool(layer, 0, 9, {});  // zero width: never reported
    // All holes of a case lie on the same point; they must still be counted one by one, not merged
    // by location.
    for (const Hole& h : c.holes) addHole(layer, tools[h.tool], {}, h.plated);
    EXPECT_EQ(layer.DrillToolReport(c.withTags), c.expected);
    // The counts were kept in the tags for a while: tags and purposes are back.
    EXPECT_EQ(tools[0]->Tag(), 4);
    EXPECT_EQ(tools[1]->Tag(), 7);
    EXPECT_EQ(tools[0]->Purpose, QString());
    EXPECT_EQ(tools[1]->Purpose, QStringLiteral("ViaDrill"));
  }
}

TEST(DrillToolReport, ToolListAndPlatingQueries) {
  TQelLayerItem layer(kThroughDrill);
  TQelShDrillTool* a = addTool(layer, 300000, 1, QStringLiteral("NP"));
  TQelShDrillTool* b = addTool(layer, 500000, 2, QStringLiteral("np"));  // not exactly "NP"
  TQelShDrillTool* c = addTool(layer, 1100000, 3, {});
  // Tool a gets one unplated hole, b two plated ones and c one plated one. The counts, the P and U
  // marks and the coupon selection below all follow from this.
  addHole(layer, a, {0, 0}, false);
  addHole(layer, b, {1, 0}, true);
  addHole(layer, b, {2, 0}, true);
  addHole(layer, c, {3, 0}, true);
  layer.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(), nullptr));  // no shape: ignored
  // Each entry is tag=width;P or U;hole count. Tool b shows P with its two plated holes although
  // it is named "np".
  EXPECT_EQ(layer.ToolList(), QStringLiteral("1=300000;U;1\r\n2=500000;P;2\r\n3=1100000;P;1"));
  EXPECT_TRUE(layer.HasUnplated());
  // Counts tools, not holes: b and c make 2 although they have three plated holes between them.
  EXPECT_EQ(layer.PlatedToolsCount(), 2);
  EXPECT_TRUE(layer.IsMixedDrillThrough());

  // Tool a drops out because its hole is unplated, c because 1.1 mm is over the limit, and b
  // appears once despite its two holes.
  std::vector<TQelShape*> coupon;
  layer.GetCouponTools(coupon);  // through drill: plated holes' tools up to 1 mm, each once
  EXPECT_EQ(coupon, (std::vector<TQelShape*>{b}));

  // Neither tool has a hole and one is 2 mm wide, yet both are returned: the plating and width
  // conditions of the through drill do not apply here.
  TQelLayerItem blind(736);  // another plated drill layer: the whole table
  addTool(blind, 200000, 1, {});
  addTool(blind, 2000000, 2, {});
  std::vector<TQelShape*> all;
  blind.GetCouponTools(all);
  EXPECT_EQ(all.size(), 2u);

  b->SetName(QStringLiteral("nP"));
  a->SetName({});
  EXPECT_TRUE(layer.HasUnplated()) << "the name is compared without regard to case";
  // Tool a still has its unplated hole, but no tool carries the NP name any more. HasUnplated goes
  // by the tool names, not by the plating of the holes.
  b->SetName({});
  EXPECT_FALSE(layer.HasUnplated());

  TQelLayerItem copper(kTopCopper);
  std::vector<TQelShape*> none;
  copper.GetCouponTools(none);
  EXPECT_TRUE(none.empty());
}

TEST(DrillToolReport, ExtractsUnplatedHolesIntoTheirOwnLayer) {
  TQelLayerItem layer(kThroughDrill);
  // This tool drills both plated and unplated holes, so extraction cannot simply hand it over:
  // both layers need a tool of this width afterwards.
  TQelShDrillTool* shared = addTool(layer, 1000000, 1, {});
  TQelShDrillTool* npOnly = addTool(layer, 3000000, 2, QStringLiteral("NP"));
  addHole(layer, shared, {0, 0}, true);
  addHole(layer, shared, {1, 0}, false);
  addHole(layer, npOnly, {2, 0}, false);
  addHole(layer, shared, {3, 0}, true);
  // A second set is added before the last hole, so the extraction is run on a layer with more than
  // one set.
  layer.AddSetItem(0);
  addHole(layer, npOnly, {4, 0}, false);

  // The caller owns the returned layer; a null pointer means that nothing was extracted. The
  // source layer is changed in place.
  const std::unique_ptr<TQelLayerItem> np = layer.ExtractNPFromLnDrillThrough();
  ASSERT_TRUE(np);
  EXPECT_EQ(np->LayerID(), 765);
  // The holes at x = 1, 2 and 4 move. They use two tools, hence two shapes in the new table.
  EXPECT_EQ(np->FeatureCount(), 3);
  EXPECT_EQ(np->ShapeCount(), 2);
  for (qsizetype s = 0; s < np->SetCount(); ++s)
    for (const TQelFeature* f : featuresOf(*np->FSets.GetItem(s))) {
      EXPECT_FALSE(static_cast<const TQelFeMech*>(f)->Plating());
      // A hole's shape is a plain pointer into a layer's table. One still pointing at the old
      // layer's table would outlive its tool if that layer went first.
      EXPECT_GE(np->FShapes.IndexOf(f->Shape()), 0) << "the moved holes use the new table";
    }
  // The plated holes that shared the moved tool now share one copy of it.
  ASSERT_EQ(layer.FeatureCount(), 2);
  // The holes from x = 0 and x = 3 remain, now next to each other at indices 0 and 1.
  const TQelFeature* left0 = layer.FSets.First()->FFeatures.GetItem(0);
  const TQelFeature* left1 = layer.FSets.First()->FFeatures.GetItem(1);
  EXPECT_EQ(left0->Shape(), left1->Shape());
  EXPECT_GE(layer.FShapes.IndexOf(left0->Shape()), 0);
  // The remaining tool is checked by width and not against the pointer kept in shared, since that
  // object moved to the other layer with the unplated holes.
  EXPECT_EQ(static_cast<const TQelShDrillTool*>(left0->Shape())->Width(), 1000000);
  EXPECT_FALSE(layer.IsMixedDrillThrough());

  // Nothing unplated, or another layer: nothing moves.
  const QString before = layer.ToolList();
  EXPECT_FALSE(layer.ExtractNPFromLnDrillThrough());
  EXPECT_EQ(layer.ToolList(), before);
  // Layer 765 with an NP tool and an unplated hole still gives null: the layer id is checked, not
  // just the contents.
  TQelLayerItem other(765);
  addHole(other, addTool(other, 1000000, 1, QStringLiteral("NP")), {}, false);
  EXPECT_FALSE(other.ExtractNPFromLnDrillThrough());
  EXPECT_EQ(other.FeatureCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Coupons

namespace {

// The heights (or widths when turned) of the coupon's test bars, group by group.
std::vector<int32_t> barSizes(const TQelLayerItem& layer, bool turned) {
  // sizes keeps the order in which the widths first appear, while the map sorts its keys.
  // Comparing the vector therefore also checks that the groups are placed from thin to thick.
  std::vector<int32_t> sizes;
  std::map<int32_t, int> count;
  for (const TQelFeature* f : featuresOf(*layer.FSets.GetItemByName(QStringLiteral("Coupon")))) {
    const auto* rect = dynamic_cast<const TQelShRect*>(f->Shape());
    // Skips the coupon's other features, the rings and code modules, which are not rectangles.
    if (!rect) continue;
    // The long side is 1.5 mm in every group; the short side is the size under test. A quarter
    // turn swaps the two.
    EXPECT_EQ(turned ? rect->Height() : rect->Width(), 1500000);
    const int32_t size = turned ? rect->Width() : rect->Height();
    // The post-increment makes the test true at the first bar of a size, so each size is listed
    // once while the count goes on.
    if (count[size]++ == 0) sizes.push_back(size);
  }
  for (const auto& [size, n] : count) EXPECT_EQ(n, 5) << "bars of " << size;
  return sizes;
}

// Locations come set by set in feature order, which need not be the order in which the holes were
// placed.
std::vector<TQelPoint> holeLocations(const TQelLayerItem& layer) {
  std::vector<TQelPoint> out;
  for (qsizetype s = 0; s < layer.SetCount(); ++s)
    for (const TQelFeature* f : featuresOf(*layer.FSets.GetItem(s)))
      if (dynamic_cast<const TQelFeHoleItem*>(f)) out.push_back(f->Location());
  return out;
}

}  // namespace

// The expected first bar is 20/7 of the copper thickness, rounded to a 25 um step and held between
// 100 and 200 um; three more groups follow, each 25 um wider. For 45 um: 45000 * 20 / 7 = 128571,
// which gives 125000, then 150000, 175000 and 200000.
TEST(Coupon, TestBarsFollowTheCopperThickness) {
  // clang-format off
  const struct { int32_t cu; uint16_t rot; std::vector<int32_t> sizes; } cases[] = {
      {35000,  0,   {100000, 125000, 150000, 175000}},
      {70000,  0,   {200000, 225000, 250000, 275000}},
      {70000,  90,  {200000, 225000, 250000, 275000}},
      {0,      180, {100000, 125000, 150000, 175000}},  // below the thinnest bar
      {45000,  270, {125000, 150000, 175000, 200000}},  // 128571 rounds to the 125000 step
      {52000,  0,   {150000, 175000, 200000, 225000}},  // 148571 rounds up
      {500000, 0,   {200000, 225000, 250000, 275000}},  // the widest first bar
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cu << " nm at " << c.rot);
    TQelLayerItem layer(kTopCopper);
    layer.PlaceCoupon({10000000, 10000000}, c.rot, nullptr, 0, c.cu);
    EXPECT_EQ(barSizes(layer, c.rot == 90 || c.rot == 270), c.sizes);
  }
}

// Bars in a column are 200 um apart, twice their 100 um width, and the second column is shifted by
// 100 um and by one bar length. A turn of 180 negates X and leaves Y; 90 swaps X and Y.
TEST(Coupon, FirstBarGroupSitsAboveTheRings) {
  // Three bars in one column and two in the next, staggered by a bar's width.
  // clang-format off
  const struct { uint16_t rot; std::vector<TQelPoint> bars; } cases[] = {
      {0,   {{1050000, 6950000}, {1050000, 7150000}, {1050000, 7350000},
             {2550000, 7050000}, {2550000, 7250000}}},
      {180, {{-1050000, 6950000}, {-1050000, 7150000}, {-1050000, 7350000},
             {-2550000, 7050000}, {-2550000, 7250000}}},
      {90,  {{6950000, 1050000}, {7150000, 1050000}, {7350000, 1050000},
             {7050000, 2550000}, {7250000, 2550000}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rot);
    TQelLayerItem layer(kTopCopper);
    // The thickness matters here: 35 um copper makes the first group 100 um wide, and that width
    // is how the loop below recognises it.
    layer.PlaceCoupon({}, c.rot, nullptr, 0, 35000);
    std::vector<TQelPoint> first;
    for (const TQelFeature* f : featuresOf(*layer.FSets.GetItemByName(QStringLiteral("Coupon")))) {
      const auto* rect = dynamic_cast<const TQelShRect*>(f->Shape());
      // Taking the smaller side finds the group in both orientations, since at 90 degrees the
      // width is the short side.
      if (rect && std::min(rect->Width(), rect->Height()) == 100000) first.push_back(f->Location());
    }
    EXPECT_EQ(first, c.bars);
  }
}

TEST(Coupon, RowsRunAcrossForEveryRotation) {
  const TQelShDrillTool tool(450000, true);
  // clang-format off
  const struct { uint16_t rot; TQelPoint hole; } cases[] = {
      {0,   {1000000, 11912500}},
      {90,  {11912500, 1000000}},
      {180, {-1000000, 11912500}},
      {270, {11912500, -1000000}},
      {45,  {1000000, 11912500}},  // not a quarter turn: as 0
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rot);
    TQelLayerItem drill(kThroughDrill);
    // A drill layer gets one hole per call, for the given tool at the given place in the row;
    // index 2 is the middle one of five.
    drill.PlaceCoupon({}, c.rot, &tool, 2, 35000);
    EXPECT_EQ(holeLocations(drill), std::vector<TQelPoint>{c.hole});
    const auto* hole = drill.FSets.GetItemByName(QStringLiteral("Coupon"))->FFeatures.GetItem(0);
    EXPECT_TRUE(static_cast<const TQelFeMech*>(hole)->Plating());
    EXPECT_EQ(static_cast<const TQelShDrillTool*>(hole->Shape())->Width(), 450000);
    EXPECT_EQ(hole->Name(), QStringLiteral("Coupon"));
    // The layer was empty, so its box must be exactly the hole's 0.45 mm square: placing a coupon
    // also updates the bounding box.
    EXPECT_EQ(drill.BoundBox(), TQelBox::CreateCentered(450000, c.hole));
  }
}

TEST(Coupon, WhatEachLayerKindGets) {
  const TQelShDrillTool tool(300000, true);
  {
    TQelLayerItem drill(kThroughDrill);
    drill.PlaceCoupon({}, 0, &tool, 5, 35000);
    // The set is created even though no hole fits in it, unlike the call without a tool below,
    // which leaves the layer without sets.
    ASSERT_TRUE(drill.FSets.GetItemByName(QStringLiteral("Coupon")));
    EXPECT_EQ(drill.FeatureCount(), 0) << "hole index 5 is outside the row";
  }
  {
    TQelLayerItem drill(kThroughDrill);
    drill.PlaceCoupon({}, 0, nullptr, 0, 35000);
    EXPECT_EQ(drill.SetCount(), 0) << "no tool, no coupon";
  }
  {
    TQelLayerItem paste(800);
    paste.PlaceCoupon({}, 0, &tool, 0, 35000);
    EXPECT_EQ(paste.SetCount(), 0);
  }
  {
    // Mask: a backing pad 0.8 mm wider than the code, and five openings of 1.55 mm.
    TQelLayerItem mask(kTopMask);
    mask.PlaceCoupon({}, 0, nullptr, 0, 35000);
    // The size of the placeholder code is asked from the encoder with 0.3 mm modules, so the
    // expected pad width follows the encoder.
    const int32_t code = TQelBarCode::DatamatrixExtent(QStringLiteral("123456"), 300000).X;
    // A multiset keeps the five equal openings apart; a plain set would fold them into one and
    // hide a missing opening.
    std::multiset<int32_t> widths;
    for (const TQelFeature* f : featuresOf(*mask.FSets.GetItemByName(QStringLiteral("Coupon"))))
      widths.insert(static_cast<const TQelShBasic*>(f->Shape())->Width());
    EXPECT_EQ(widths,
              (std::multiset<int32_t>{1550000, 1550000, 1550000, 1550000, 1550000, code + 800000}));
    // The backing pad is the first feature and is centred on the code.
    // ReplacingResizesTheMaskBackingPad also reads it at index 0.
    EXPECT_EQ(mask.FSets.First()->FFeatures.GetItem(0)->Location(), TQelPoint(2450000, 2499500));
  }
  {
    // Legend: the code, far off the rows, and nothing else.
    TQelLayerItem legend(kTopLegend);
    legend.PlaceCoupon({}, 0, nullptr, 0, 35000);
    TQelBox box = TQelBox::Cleared();
    for (const TQelFeature* f : featuresOf(*legend.FSets.GetItemByName(QStringLiteral("Coupon")))) {
      // Checked for every feature in the set, so a ring or bar on the legend would fail here.
      EXPECT_EQ(f->Shape()->Name(), QStringLiteral("DatamatrixShape300000"));
      box.Union(f->Location());
    }
    EXPECT_EQ(box.GetCenter(), TQelPoint(2450000, 21330000));
  }
}

namespace {

// The layer written as Gerber, drawn by gerbv around `area` and read by dmtxread; nullopt when
// either program is missing.
std::optional<QString> readBack(TQelLayerItem& layer, const TQelBox& area) {
  // Both programs are looked up before anything is written. An empty string, unlike nullopt, means
  // that they exist but no text came back.
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  const QString dmtxread = QStandardPaths::findExecutable(QStringLiteral("dmtxread"));
  if (gerbv.isEmpty() || dmtxread.isEmpty()) return std::nullopt;
  const std::unique_ptr<QBuffer> out = TQelOutParser::ToStream(&layer, opfGerber, 1, {}, 10);
  if (!out) {
    ADD_FAILURE() << "nothing written";
    return QString();
  }
  // The directory and its files go when this object is destroyed, so both programs have to finish
  // before the function returns.
  QTemporaryDir dir;
  const QString gbr = dir.filePath(QStringLiteral("coupon.gbr"));
  const QString png = dir.filePath(QStringLiteral("coupon.png"));
  QFile file(gbr);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(out->data());
  // Closing flushes the buffered data; gerbv opens the file by name and could otherwise read an
  // incomplete one.
  file.close();
  // At 508 dpi a 50 um step is one pixel, so module edges fall on pixel edges: at other
  // resolutions gerbv leaves hairline gaps between neighbouring flashes that decoders stumble on.
  const double inch = 25400000.0;
  QProcess run;
  // Lengths are in nanometres and gerbv is given inches, hence the division. An 8 mm window at 508
  // dpi is 160 pixels wide, and a 0.3 mm module 6 pixels. Black on white without a border gives
  // dmtxread its contrast.
  run.start(
      gerbv,
      {"-x", "png", "-o", png, "-B0", "-D508", "-b#FFFFFF", "-f#000000FF",
       QStringLiteral("-O%1x%2").arg(area.W / inch).arg(area.S / inch),
       QStringLiteral("-W%1x%2").arg(area.GetWidth() / inch).arg(area.GetHeight() / inch), gbr});
  EXPECT_TRUE(run.waitForFinished(-1));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  QProcess read;
  // Stops after the first code or after 30 seconds, so a picture without a readable code ends in
  // an empty string instead of a long search.
  read.start(dmtxread, {"-N1", "-m30000", png});
  EXPECT_TRUE(read.waitForFinished(-1));
  return QString::fromLatin1(read.readAllStandardOutput()).trimmed();
}

void keepOnlySet(TQelLayerItem& layer, const QString& name) {
  // Runs backwards so that a deletion does not shift the sets still to be visited.
  for (qsizetype s = layer.SetCount() - 1; s >= 0; --s)
    if (layer.FSets.GetItem(s)->Name() != name) layer.FSets.Delete(s);
}

}  // namespace

TEST(Coupon, PlaceholderCodeReplacedByTheFirstEightCharacters) {
  // gerbv takes no negative origin: the whole window lies in the first quadrant.
  const TQelPoint at(5000000, 5000000);
  TQelLayerItem copper(kTopCopper);
  copper.PlaceCoupon(at, 0, nullptr, 0, 35000);
  // The coupon's origin plus the code's offset of (2450000, 2499500), the same offset as the
  // mask's backing pad.
  const TQelPoint code(7450000, 7499500);
  const TQelBox area = TQelBox::CreateCentered(8000000, code);
  // Counted before the replacement, to be compared with the count after it.
  const qsizetype shapes = copper.ShapeCount();
  {
    // The code alone, without the rings and bars around it.
    TQelLayerItem placeholder(kTopCopper);
    // A second layer is used because filtering deletes the rings and bars, which the copper layer
    // still needs for the count further down.
    placeholder.PlaceCoupon(at, 0, nullptr, 0, 35000);
    TQelListFeature& features = placeholder.FSets.First()->FFeatures;
    for (qsizetype i = features.Count() - 1; i >= 0; --i)
      if (features.GetItem(i)->Shape()->Name() != QStringLiteral("DatamatrixShape300000"))
        features.Delete(i);
    const std::optional<QString> read = readBack(placeholder, area);
    // The value is dereferenced right below, so the test relies on this macro leaving it when a
    // program is missing.
    if (!read) QEL_PEER_MISSING("gerbv", "dmtxread");
    EXPECT_EQ(*read, QStringLiteral("123456"));
  }

  // Ten characters go in and the first eight, "Q2407150", are encoded. The new modules go into a
  // set of their own, named DataMatrix.
  copper.ReplaceCouponDataMatrix(QStringLiteral("Q2407150X9"));
  EXPECT_EQ(copper.ShapeCount(), shapes) << "no aperture added for a backing pad copper lacks";
  const TQelSetItem* coupon = copper.FSets.GetItemByName(QStringLiteral("Coupon"));
  // Five rings plus four groups of five bars make 25 features left in the coupon set.
  EXPECT_EQ(coupon->FeatureCount(), 5 + 4 * 5) << "rings and bars stay, the modules go";
  const TQelSetItem* matrix = copper.FSets.GetItemByName(QStringLiteral("DataMatrix"));
  ASSERT_TRUE(matrix);
  TQelBox box = TQelBox::Cleared();
  // Joins the module centres, not their outlines; with modules of one size the centre of the box
  // is the same either way.
  for (const TQelFeature* f : featuresOf(*matrix)) box.Union(f->Location());
  EXPECT_EQ(box.GetCenter(), code) << "the new code sits where the placeholder was";
  keepOnlySet(copper, QStringLiteral("DataMatrix"));
  EXPECT_EQ(readBack(copper, area).value_or(QString()), QStringLiteral("Q2407150"));
}

TEST(Coupon, ReplacingResizesTheMaskBackingPad) {
  TQelLayerItem mask(kTopMask);
  mask.PlaceCoupon({}, 0, nullptr, 0, 35000);
  mask.ReplaceCouponDataMatrix(QString());
  // Looks the shape up again on each call, because a replacement may give the pad another shape
  // and a stored pointer would then be out of date.
  const auto backingWidth = [&] {
    return static_cast<const TQelShBasic*>(mask.FSets.First()->FFeatures.GetItem(0)->Shape())
        ->Width();
  };
  const int32_t before = backingWidth();
  mask.ReplaceCouponDataMatrix(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  // The 26 letters are cut to "ABCDEFGH" as well, and the pad is 0.8 mm wider than that code, 0.4
  // mm on each side.
  const int32_t expected =
      TQelBarCode::DatamatrixExtent(QStringLiteral("ABCDEFGH"), 300000).X + 800000;
  // Shows that the two widths really differ; otherwise a pad that was never resized would pass the
  // next check.
  EXPECT_NE(before, expected);
  EXPECT_EQ(backingWidth(), expected);
  // The backing pad and five openings. Deleting the pad along with the old code would leave 5.
  EXPECT_EQ(mask.FeatureCount(), 6) << "the backing pad is no module";
  EXPECT_FALSE(mask.FSets.GetItemByName(QStringLiteral("DataMatrix")));
}

// ---------------------------------------------------------------------------------------------
// Test drills, texts, UL marks

TEST(TestDrills, HolesKeepTheirEdgeGap) {
  // clang-format off
  const struct { TQelPoint inc; TQelPoint second; TQelPoint third; } cases[] = {
      {{1000000, 0},  {1500000, 0},  {2500000 + 700000, 0}},
      {{-1000000, 0}, {-1500000, 0}, {-3200000, 0}},
      {{0, -1000000}, {0, -1500000}, {0, -3200000}},
      {{0, 0},        {0, 0},        {0, 0}},  // no increment: no direction to go in
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inc.X << ", " << c.inc.Y);
    TQelLayerItem layer(kThroughDrill);
    addTool(layer, 400000, 1, {});
    // Sits between two tools in the table. If it were taken for a tool, its 0.9 mm would add a
    // hole and push the next ones outwards.
    layer.FShapes.Add(std::make_unique<TQelShBasic>(900000, ShRound, 0.0f));  // not a tool
    addTool(layer, 600000, 2, QStringLiteral("NP"));
    addTool(layer, 800000, 3, {});
    TQelPoint start(0, 0), inc = c.inc;
    // The increment is the gap between hole edges, so both radii are added. From the 0.4 mm to the
    // 0.6 mm tool: 200000 + 1000000 + 300000 = 1500000; on to the 0.8 mm tool: 1500000 + 300000 +
    // 1000000 + 400000 = 3200000.
    layer.AddTestDrills(start, inc);
    std::vector<TQelPoint> at = holeLocations(layer);
    // New holes are inserted by tool, so their order in the set is not their order along the row.
    // One coordinate is zero in each case, so the absolute sum is the distance from the start.
    std::sort(at.begin(), at.end(), [](TQelPoint a, TQelPoint b) {
      return std::abs(int64_t(a.X) + a.Y) < std::abs(int64_t(b.X) + b.Y);
    });
    EXPECT_EQ(at, (std::vector<TQelPoint>{{0, 0}, c.second, c.third}));
    // start is updated by the call and ends on the last hole placed.
    EXPECT_EQ(start, c.third);
  }
}

TEST(TestDrills, HoleJoinsItsToolsOtherHoles) {
  TQelLayerItem layer(kThroughDrill);
  TQelShDrillTool* a = addTool(layer, 400000, 1, {});
  TQelShDrillTool* b = addTool(layer, 600000, 2, QStringLiteral("NP"));
  // The two tools alternate, so the place of each test hole shows whether it follows its own
  // tool's holes or is merely appended.
  TQelFeHoleItem* a0 = addHole(layer, a, {0, 100}, true);
  TQelFeHoleItem* b1 = addHole(layer, b, {0, 200}, false);
  TQelFeHoleItem* a2 = addHole(layer, a, {0, 300}, true);
  TQelFeHoleItem* b3 = addHole(layer, b, {0, 400}, false);
  TQelPoint start(5000000, 0), inc(1000000, 0);
  layer.AddTestDrills(start, inc);
  const std::vector<const TQelFeature*> got = featuresOf(*layer.FSets.First());
  // Four existing holes plus one for each tool. The assertion stops the test before the indexing
  // below could run past the end.
  ASSERT_EQ(got.size(), 6u);
  // Tool a's last hole is at 2: the test hole follows it. Tool b's last is the set's last, so
  // the test hole goes before it.
  EXPECT_EQ(got[0], a0);
  EXPECT_EQ(got[1], b1);
  EXPECT_EQ(got[2], a2);
  EXPECT_EQ(got[3]->Shape(), a);
  EXPECT_TRUE(static_cast<const TQelFeMech*>(got[3])->Plating());
  EXPECT_EQ(got[4]->Shape(), b);
  EXPECT_FALSE(static_cast<const TQelFeMech*>(got[4])->Plating()) << "tool named NP";
  EXPECT_EQ(got[5], b3);

  // A drill tool in the table is not enough: a copper layer gets no test holes.
  TQelLayerItem copper(kTopCopper);
  addTool(copper, 400000, 1, {});
  copper.AddTestDrills(start, inc);
  EXPECT_EQ(copper.FeatureCount(), 0);
}

TEST(LayerText, ReusesFontsAndFindsTheLastDarkSet) {
  TQelLayerItem layer(kTopLegend);
  layer.AddSetItem(0);
  // The pad takes index 0 of the dark set, so the first text is expected at index 1.
  layer.FSets.First()->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(), nullptr));
  layer.AddSetItem(QelClearColor);
  // PlaceText returns the index of the new text within its set, not the index of the set; the
  // three calls give 1, 2 and 3.
  EXPECT_EQ(layer.PlaceText({0, 0}, QStringLiteral("A1"), 2000000, 0, false, false, "T1"), 1);
  EXPECT_EQ(layer.PlaceText({0, 0}, QStringLiteral("B2"), 2000000, 90, true, true, "T2"), 2);
  EXPECT_EQ(layer.ShapeCount(), 1) << "the same cell height shares one font";
  EXPECT_EQ(layer.PlaceText({0, 0}, QStringLiteral("C3"), 3000000, 0, false, false, "T3"), 3);
  EXPECT_EQ(layer.ShapeCount(), 2);
  EXPECT_EQ(layer.FSets.GetItem(1)->FeatureCount(), 0) << "never into the clear set";
  // Index 2 is what the second call returned. The cast gives null if something other than a text
  // is there.
  const auto* t2 = dynamic_cast<const TQelFeTextItem*>(layer.FSets.First()->FFeatures.GetItem(2));
  ASSERT_TRUE(t2);
  EXPECT_EQ(t2->Text(), QStringLiteral("B2"));
  EXPECT_EQ(t2->Name(), QStringLiteral("T2"));
  EXPECT_TRUE(t2->Mirrored());
  EXPECT_EQ(t2->Font()->CellHeight(), 2000000);

  TQelLayerItem clearOnly(kTopLegend);
  clearOnly.AddSetItem(QelClearColor);
  // The box handed in is joined with the layer's own: the left and lower edges come from it, as
  // does the right one, while the top stays at 10 because 7 is less. The extent of the 2 mm text
  // is not added.
  const TQelBox extra(-5, -5, 100000000, 7);
  clearOnly.SetBoundBox(TQelBox(0, 0, 10, 10));
  EXPECT_EQ(clearOnly.PlaceText({}, QStringLiteral("X"), 2000000, extra, 0, false, false, ""), 0);
  // With just a clear set present, a new set of colour 0 is appended and the text becomes its
  // first feature, index 0.
  EXPECT_EQ(clearOnly.SetCount(), 2);
  EXPECT_EQ(clearOnly.FSets.Last()->Color(), 0);
  EXPECT_EQ(clearOnly.BoundBox(), TQelBox(-5, -5, 100000000, 10));
}

TEST(ULMarks, FindsRectanglesOfFourConnectedLines) {
  const auto build = [](int32_t layerId, const std::vector<std::vector<TQelPoint>>& chains) {
    auto layer = std::make_unique<TQelLayerItem>(layerId);
    TQelShape* pen = layer->FShapes.Add(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
    TQelSetItem* set = layer->GetOrCreateSet(QStringLiteral("BV/UL"));
    for (const auto& chain : chains) {
      // The pad separates two chains and also counts as a feature. One square alone has four
      // features and gives no box, as FourFeaturesOnly expects.
      if (chain.empty()) set->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(), pen));
      // A chain of n points makes n - 1 lines. Writing i + 1 < size() avoids size() - 1, which
      // would wrap around for an empty chain.
      for (size_t i = 0; i + 1 < chain.size(); ++i)
        set->AddFeature(std::make_unique<TQelFeLine>(chain[i], chain[i + 1], pen));
    }
    return layer;
  };
  // The first point is repeated at the end, so five points give four lines that close on
  // themselves.
  const std::vector<TQelPoint> square{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}};
  const std::vector<TQelPoint> threeSides{{20, 0}, {30, 0}, {30, 5}, {20, 5}};
  // Has four lines as well, but the last one ends at (40, 1) instead of (40, 0), so the outline
  // does not close.
  const std::vector<TQelPoint> open{{40, 0}, {50, 0}, {50, 5}, {40, 5}, {40, 1}};
  const std::vector<TQelPoint> second{{60, 0}, {70, 0}, {70, 8}, {60, 8}, {60, 0}};
  // clang-format off
  const struct {
    const char* name;
    int32_t layerId;
    std::vector<std::vector<TQelPoint>> chains;  // an empty chain is a pad
    // In BrokenChainAtGap the first line of the second square does not join the three lines before
    // it and is lost with the break. Three lines of that square remain, too few for a rectangle,
    // so no box is expected.
    TQelBoxes expected;
  } cases[] = {
      {"TwoSquares",        kTopLegend, {square, {}, second}, {{0, 0, 10, 5}, {60, 0, 70, 8}}},
      {"ThreeSidesAndOpen", kTopLegend, {threeSides, {}, open, {}}, {}},
      {"BrokenChainAtGap",  1025, {threeSides, second}, {}},  // the gap line is dropped
      {"MaskLayer",         768,  {square, {}, second}, {{0, 0, 10, 5}, {60, 0, 70, 8}}},
      {"FourFeaturesOnly",  kTopLegend, {square}, {}},
      {"CopperLayer",       kTopCopper, {square, {}, second}, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(build(c.layerId, c.chains)->GetULLayer(), c.expected);
  }
}
