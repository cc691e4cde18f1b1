/*
 * Pins what TQelLayerID derives from a layer number: kinds, sides, copper positions, drill spans,
 * flipping, sort order, names, file suffixes, X2 values and colours. It also covers the types
 * built on those IDs, the drill chart TQelDwgHoles and the colour table TQelLayerColors. Most
 * checks are tables of IDs with expected results, and functions that depend on the board also take
 * its copper count. The user colour test needs a settings file, so it points the application paths
 * at a temporary directory and puts them back afterwards. The last test sweeps the kind predicates
 * over a run of IDs and compares them with inclusive ranges.
 */
#include "geometry/QelLayers.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <vector>

// The kinds overlap, so a row cannot be worked out from one column: 4178 is a plated drill and a
// top layer at once, but not mechanical. The upper and lower flags take no copper count, so they
// cannot depend on the board; inner 1 (1282) is upper and inner 2 (1539, the negative) is lower.
TEST(QelLayerID, VisibilityAndKinds) {
  EXPECT_TRUE(TQelLayerID(768).Visible);
  EXPECT_TRUE(TQelLayerID(769).Visible);
  EXPECT_FALSE(TQelLayerID(1024).Visible);
  EXPECT_FALSE(TQelLayerID(770).Visible);
  EXPECT_TRUE(TQelLayerID(5291).Visible);
  // clang-format off
  const struct { int32_t id; bool drill, plated, copper, inner, top, bottom, upper, lower, mech, paste, prod; } rows[] = {
      //id   drill  plt    cu     inner  top    bot    upper  lower  mech   paste  prod
      {512,  true,  true,  false, false, false, false, false, false, true,  false, true},
      {530,  true,  false, false, false, false, false, false, false, true,  false, true},
      {700,  true,  false, false, false, false, false, false, false, true,  false, true},
      {737,  true,  true,  false, false, false, false, false, false, true,  false, true},
      {765,  true,  false, false, false, false, false, false, false, true,  false, true},
      {4178, true,  true,  false, false, true,  false, true,  false, false, false, true},
      {4609, true,  true,  false, false, false, false, false, false, true,  false, true},
      {1282, false, false, true,  true,  false, false, true,  false, false, false, true},
      {1539, false, false, true,  true,  false, false, false, true,  false, false, true},
      {1400, false, false, true,  false, false, false, false, false, false, false, true},
      {775,  false, false, false, false, true,  false, true,  false, false, true,  false},
      {1031, false, false, false, false, false, true,  false, true,  false, true,  false},
      {261,  false, false, false, false, false, false, false, false, false, true,  false},
      {263,  false, false, false, false, false, false, false, false, false, false, true},
      {4160, false, false, false, false, true,  false, true,  false, false, false, false},
      {2050, false, false, false, false, false, false, false, false, false, false, false},
      {-1,   false, false, false, false, false, false, false, false, false, false, false},
  };
  // clang-format on
  for (const auto& r : rows) {
    // The checks below do not print the ID themselves; the trace adds it to each failure.
    SCOPED_TRACE(r.id);
    const TQelLayerID l(r.id);
    EXPECT_EQ(l.IsDrill(), r.drill);
    EXPECT_EQ(l.IsDrillPlt(), r.plated);
    EXPECT_EQ(l.IsCopper(), r.copper);
    EXPECT_EQ(l.IsCopperInner(), r.inner);
    EXPECT_EQ(l.IsTop(), r.top);
    EXPECT_EQ(l.IsBottom(), r.bottom);
    EXPECT_EQ(l.IsUpper(), r.upper);
    EXPECT_EQ(l.IsLower(), r.lower);
    EXPECT_EQ(l.IsMechanical(), r.mech);
    EXPECT_EQ(l.IsPaste(), r.paste);
    EXPECT_EQ(l.IsProductionFile(), r.prod);
  }
  // 1400 lies between the positive block 1280 to 1309 and the negative block 1536 to 1565. It
  // still counts as copper, but it has no inner number.
  EXPECT_EQ(TQelLayerID(1400).InnerLayerNo(), 0);
  EXPECT_TRUE(TQelLayerID(4178).IsProductionTestFixtureFile(true));
  EXPECT_FALSE(TQelLayerID(4178).IsProductionTestFixtureFile(false));
  EXPECT_TRUE(TQelLayerID(4179).IsProductionTestFixtureFile(false));
  // The argument true selects the narrower set: outer copper drops out of it, while component
  // layers such as 4250 stay.
  EXPECT_TRUE(TQelLayerID(1280).IsProductionAssyFile(false));
  EXPECT_FALSE(TQelLayerID(1280).IsProductionAssyFile(true));
  EXPECT_TRUE(TQelLayerID(4250).IsProductionAssyFile(true));
  // The product zip takes more layers than the customer zip, outer copper among them.
  EXPECT_TRUE(TQelLayerID(1280).IsPasteInProductZip());
  EXPECT_FALSE(TQelLayerID(1280).IsPasteInCustomerZip());
  // Being a drill is not enough for the document set: the fixture plate 4178 stays out, while the
  // buried drill 4609 belongs to it.
  EXPECT_FALSE(TQelLayerID(4178).IsDocumentSetLayer());
  EXPECT_TRUE(TQelLayerID(4609).IsDocumentSetLayer());
}

// Positions count copper layers from the top as 1, so inner n is copper n + 1 and has ID 1281 + n.
// Blind drills count depth instead: 735 plus the depth from the top, 719 plus the depth from the
// bottom. The results for a drill therefore change with the copper count passed in, 6 in most
// checks here.
TEST(QelLayerID, CopperAndDrillGeometry) {
  EXPECT_EQ(TQelLayerID(1283).CopperLayerNo(6), 3);
  // The bottom has no fixed position; its number is the copper count itself, for the negative ID
  // as well.
  EXPECT_EQ(TQelLayerID(1537).CopperLayerNo(6), 6);
  // Layers that are not copper give -1 here, whereas their buddy below is 0.
  EXPECT_EQ(TQelLayerID(769).CopperLayerNo(6), -1);
  // The buddy is the same copper layer in the other polarity, 256 away: 1283 + 256 = 1539.
  EXPECT_EQ(TQelLayerID(1283).CopperBuddy().ID, 1539);
  EXPECT_EQ(TQelLayerID(1539).CopperBuddy().ID, 1283);
  EXPECT_EQ(TQelLayerID(769).CopperBuddy().ID, 0);
  // clang-format off
  const struct { int32_t a, b, id; } spans[] = {
      {1280, 1283, 737}, {1284, 1281, 721}, {1282, 1283, 4609}, {1280, 1281, 766}, {1283, 1283, 766},
      {1282, 1298, 4864}, {1298, 1299, 5121}, {1308, 1309, 5291}, {999, 1283, 737}, {1284, 999, 721},
  };
  // clang-format on
  for (const auto& s : spans) {
    SCOPED_TRACE(QString("%1-%2").arg(s.a).arg(s.b).toStdString());
    // An unknown first end counts as the top and an unknown second end as the bottom: 999 to 1283
    // gives 737, and 1284 to 999 gives 721. Two equal ends give the through drill 766.
    EXPECT_EQ(TQelLayerID::DrillLayerIDFromSpan(s.a, s.b, 6), s.id);
    if (TQelLayerID(s.id).IsBuried()) {
      int32_t upper = 0, lower = 0;
      buriedDrillSpan(s.id, upper, lower);
      // Decoded spans hold inner numbers, not IDs, so 1281 is added back. The smaller ID must be
      // the upper end, whichever way round a row gives its ends.
      EXPECT_EQ(1281 + upper, std::min(s.a, s.b));
      EXPECT_EQ(1281 + lower, std::max(s.a, s.b));
    }
  }
  // Every buried code decodes back to the span it was made from.
  for (int32_t i = 1; i <= 28; ++i)
    for (int32_t j = i + 1; j <= 28; ++j) {
      // Covers all 378 spans. The codes do not simply count up with the lower end: inner 1 to 3 is
      // 4610, but inner 1 to 17 is 4864.
      int32_t u = 0, l = 0;
      buriedDrillSpan(buriedDrillID(i, j), u, l);
      ASSERT_EQ(std::make_pair(u, l), std::make_pair(i, j));
    }
  EXPECT_EQ(TQelLayerID(4609).DrillStart(6).ID, 1282);
  EXPECT_EQ(TQelLayerID(4609).DrillStop(6).ID, 1283);
  // Inner 1 to 2 lies exactly in the middle of four layers. Such a span starts from its upper end.
  EXPECT_EQ(TQelLayerID(4609).DrillStart(4).ID, 1282);
  // On six layers inner 3 to 4 is copper 4 to 5, nearer to the bottom, so its start is the lower
  // layer 1285.
  EXPECT_EQ(TQelLayerID(4643).DrillStart(6).ID, 1285);  // inner 3 to 4: drilled from the bottom
  EXPECT_EQ(TQelLayerID(737).DrillStop(6).ID, 1283);
  for (const int32_t through : {512, 543, 766, 767, 4178}) {  // every other drill: top to bottom
    EXPECT_EQ(TQelLayerID(through).DrillStart(6).ID, 1280) << through;
    EXPECT_EQ(TQelLayerID(through).DrillStop(6).ID, 1281) << through;
  }
  // A layer that is not a drill starts nowhere, and 0 says so.
  EXPECT_EQ(TQelLayerID(1280).DrillStart(6).ID, 0);
  // Test fixture files: the upper plate and the jig go with the top, the lower plate with the
  // bottom.
  for (const int32_t id : {4176, 4178}) {
    EXPECT_TRUE(TQelLayerID(id).IsProductionTestFixtureFile(true)) << id;
    EXPECT_FALSE(TQelLayerID(id).IsProductionTestFixtureFile(false)) << id;
  }
  EXPECT_FALSE(TQelLayerID(4179).IsProductionTestFixtureFile(true));
  EXPECT_TRUE(TQelLayerID(4179).IsProductionTestFixtureFile(false));
  for (const int32_t id : {4177, 4180, 4182, 4183, 4184, 4186, 4187}) {
    EXPECT_TRUE(TQelLayerID(id).IsProductionTestFixtureFile(true)) << id;
    EXPECT_TRUE(TQelLayerID(id).IsProductionTestFixtureFile(false)) << id;
  }
  for (const int32_t id : {4181, 4185, 4168, 1280})
    EXPECT_FALSE(TQelLayerID(id).IsProductionTestFixtureFile(true)) << id;
  // From the bottom, two layers deep on six: copper 6 up to copper 4, which is inner 3 or 1284.
  EXPECT_EQ(TQelLayerID(721).DrillStart(6).ID, 1281);
  EXPECT_EQ(TQelLayerID(721).DrillStop(6).ID, 1284);
  EXPECT_EQ(TQelLayerID(741).DrillStop(6).ID, 0);  // deeper than the board
  // A drill may reach the layer next to the far side; one layer deeper and it stops nowhere.
  EXPECT_EQ(TQelLayerID(723).DrillStop(6).ID, 1282);
  // 724 is five deep and 6 - 5 = 1 would be the top copper, so it has no stop; 723 ends one layer
  // earlier, on copper 2. The same holds from the other side for 739 and 740.
  EXPECT_EQ(TQelLayerID(724).DrillStop(6).ID, 0);
  EXPECT_EQ(TQelLayerID(739).DrillStop(6).ID, 1285);
  EXPECT_EQ(TQelLayerID(740).DrillStop(6).ID, 0);
  EXPECT_EQ(TQelLayerID(1280).DrillStart(6).ID, 0);
  // The delta is the number of layers crossed and needs no copper count: inner 1 to 2 is one, and
  // 737 - 735 is two.
  EXPECT_EQ(TQelLayerID(4609).DrillDelta(), 1);
  EXPECT_EQ(TQelLayerID(737).DrillDelta(), 2);

  const TQelLayerID blind(737);
  for (int32_t id : {766}) EXPECT_TRUE(TQelLayerID(id).IsConnected(1285, 6));
  // 512 starts and stops at the outer layers like 766, yet it connects nothing. Connection
  // therefore cannot be taken from DrillStart and DrillStop alone.
  EXPECT_FALSE(TQelLayerID(512).IsConnected(1280, 6));
  // 737 covers copper 1 to 3 with both ends included, so inner 1 in the middle is connected as
  // well and inner 3 is not.
  EXPECT_TRUE(blind.IsConnected(1280, 6));
  EXPECT_TRUE(blind.IsConnected(1282, 6));
  EXPECT_TRUE(blind.IsConnected(1283, 6));
  EXPECT_FALSE(blind.IsConnected(1284, 6));
  EXPECT_FALSE(blind.IsConnected(1281, 6));
  EXPECT_TRUE(TQelLayerID(1283).IsConnected(737, 6));  // either order
  EXPECT_FALSE(TQelLayerID(1283).IsConnected(769, 6));
  // 721 covers copper 4 to 6: inner 4 is within it, and inner 2 on copper 3 is just outside.
  EXPECT_TRUE(TQelLayerID(721).IsConnected(1285, 6));
  EXPECT_FALSE(TQelLayerID(721).IsConnected(1283, 6));
  EXPECT_TRUE(TQelLayerID(4610).IsConnected(1283, 6));   // inner 1 to 3
  EXPECT_FALSE(TQelLayerID(4610).IsConnected(1285, 6));
  EXPECT_FALSE(TQelLayerID(766).IsConnected(1287, 6));   // inner 6 is not on a 6-layer board
}

// On a board with n copper layers, position c moves to n + 1 - c. With six layers the span copper
// 2 to 3 becomes 4 to 5, so 4609 turns into 4643. An embedded component also changes from above to
// below its layer: 4242, above inner 1, becomes 4277, below inner 4. Layers without a counterpart,
// such as 263 and 512, keep their ID.
TEST(QelLayerID, FlipAndOrder) {
  // clang-format off
  const struct { int32_t from, to; } flips[] = {
      {4609, 4643}, {1538, 1541}, {272, 280}, {737, 721}, {769, 1025}, {4242, 4277}, {4277, 4242},
      {1282, 1285}, {700, 716}, {1092, 836}, {263, 263}, {512, 512}, {150, 151},
  };
  // clang-format on
  for (const auto& f : flips) {
    TQelLayerID l(f.from);
    // The result is returned either way. With true the object stays as it was, with false it takes
    // the new ID, so the two calls have to come in this order.
    EXPECT_EQ(l.Flip(6, true), f.to) << f.from;
    EXPECT_EQ(l.ID, f.from);
    l.Flip(6, false);
    EXPECT_EQ(l.ID, f.to);
  }
  // Copper 2 to 3 on four layers mirrors onto itself.
  EXPECT_EQ(TQelLayerID(4609).Flip(4, true), 4609);
  // Every top/bottom pair turns over both ways.
  // clang-format off
  const int32_t pairs[][2] = {{150, 151}, {272, 280}, {289, 290}, {291, 292}, {294, 295}, {384, 385},
                              {393, 394}, {1280, 1281}, {1536, 1537}, {4160, 4161}, {4168, 4169}, {4240, 4241}};
  // clang-format on
  for (const auto& p : pairs) {
    // Partners are not a fixed distance apart: 272 pairs with 280, 1280 with 1281. Checking both
    // directions catches a pair that is entered one way only.
    EXPECT_EQ(TQelLayerID(p[0]).Flip(6, true), p[1]) << p[0];
    EXPECT_EQ(TQelLayerID(p[1]).Flip(6, true), p[0]) << p[1];
  }
  // A negative layer is listed directly behind its positive one, with no room for another layer
  // between them.
  EXPECT_EQ(TQelLayerID(1536).ListOrder(), TQelLayerID(1280).ListOrder() + 1);
  // clang-format off
  const int32_t ordered[] = {260, 256, 512, 766, 4609, 769, 768, 1280, 1536, 1282, 1538, 1309, 1281, 1537,
                             1024, 1025, 775, 1031, 0, 128, 4096};
  // clang-format on
  for (size_t i = 1; i < std::size(ordered); ++i)
    EXPECT_LT(TQelLayerID(ordered[i - 1]).ListOrder(), TQelLayerID(ordered[i]).ListOrder()) << ordered[i];
  // The through drill comes first, the others follow by DrillDelta: 4609 crosses one layer, 737
  // two, 4611 and 738 three. For that tie the input order decides, so 4611 stays ahead of 738.
  std::vector<int32_t> drills{4611, 738, 4609, 766, 737};
  TQelLayerID::SortDrillLayerIDs(drills);
  EXPECT_EQ(drills, (std::vector<int32_t>{766, 4609, 737, 4611, 738}));  // stable
}

// Drills that touch a common copper layer cannot share a column. 737 and 738 both start at the top
// and need two columns. The through drill 766 only sets a flag here, and the list may hold blanks,
// words and layers that are not drills.
TEST(QelLayerID, DrillChart) {
  const TQelDwgHoles holes("766, 737,738, 721,4609 ,x,769", 6);
  EXPECT_TRUE(holes.fThru);
  EXPECT_FALSE(holes.fOverflow);
  EXPECT_EQ(holes.fDepths[0][0], 737);
  EXPECT_EQ(holes.fDepths[1][0], 738);
  // LayerStatus counts columns from 1 while fDepths counts from 0, so column 1 is fDepths[0] with
  // 737, covering copper 1 to 3.
  EXPECT_EQ(holes.LayerStatus(1, 1, 6), dhsStart);
  EXPECT_EQ(holes.LayerStatus(1, 2, 6), dhsHole);
  EXPECT_EQ(holes.LayerStatus(1, 3, 6), dhsEnd);
  // Column 0 has no blind or buried drill in it, and it gives dhsNone even though a through drill
  // is present.
  EXPECT_EQ(holes.LayerStatus(0, 1, 6), dhsNone);
  // 721 (bottom to inner 3) is connected to neither end of 737 or 738? 738 stops at inner 3.
  bool found721 = false, found4609 = false;
  // Which column these two land in is left open; it only matters that the chart did not lose them.
  for (const auto& column : holes.fDepths)
    for (int32_t id : column) found721 |= id == 721, found4609 |= id == 4609;
  EXPECT_TRUE(found721);
  EXPECT_TRUE(found4609);
  // Drilled from the bottom: 721 runs from copper 6 up to copper 4 on six layers; the buried span
  // inner 3 to inner 4 (4643) lies in the lower half, so it too is drilled upwards, from copper 5
  // to
  // 4. 721 reaches copper 4 and 5, so the span is refused there and takes the second column.
  const TQelDwgHoles fromBottom("721,4643", 6);
  // The statuses below are read by column, so a different layout has to stop the test here.
  ASSERT_EQ(fromBottom.fDepths[0][0], 721);
  // A buried span has no end at a surface: its start on copper 5 reads dhsEnd, not
  // dhsStartFromBot, and its stop on copper 4 reads dhsEndFromBot.
  ASSERT_EQ(fromBottom.fDepths[1][0], 4643);
  // clang-format off
  const struct { int32_t column, layer; TQelDwgHoleStatus status; } statuses[] = {
      {1, 6, dhsStartFromBot}, {1, 5, dhsHole}, {1, 4, dhsEndFromBot}, {1, 3, dhsNone},
      {2, 5, dhsEnd},          {2, 4, dhsEndFromBot}, {2, 6, dhsNone},
  };
  // clang-format on
  for (const auto& c : statuses)
    EXPECT_EQ(fromBottom.LayerStatus(c.column, c.layer, 6), c.status) << c.column << "/" << c.layer;
  // On eight layers the span copper 2 to 5 is drilled downwards, from copper 2; the bottom drill
  // 722 reaches copper 5 only, the span's stop, which is enough to refuse the first column.
  const int32_t span = TQelLayerID::DrillLayerIDFromSpan(1282, 1285, 8);
  const TQelDwgHoles atStop(QString("722,%1").arg(span), 8);
  EXPECT_EQ(atStop.fDepths[0][0], 722);
  // An empty place in a column holds 0, which shows that the span was not added behind 722.
  EXPECT_EQ(atStop.fDepths[0][1], 0);
  EXPECT_EQ(atStop.fDepths[1][0], span);
  const TQelDwgHoles many("737,738,739,740,741,742", 12);
  // All six drills start at the top, so each needs a column of its own, and that is more than the
  // chart has. The deepest, 742, goes seven layers down and still stops inside twelve.
  EXPECT_TRUE(many.fOverflow);
  EXPECT_FALSE(many.fThru);
}

// The array is indexed by id - 144, so the names must stay in ID order without gaps. The bottom
// drawings 146 and 151 have different names although both are written "AssemblyDrawing,Bot" in X2.
TEST(QelLayerID, NamesOfTheAssemblyDocuments) {
  const char* const names[] = {"Assembly Instructions", "Assembly Drawing", "Assembly Drawing (bottom)",
                               "Parts List",            "Pick&Place",       "Pick&Place (bottom)",
                               "Assembly Drawing Top",  "Assembly Drawing Bottom", "Drill Drawing"};
  for (int32_t id = 144; id <= 152; ++id)
    EXPECT_EQ(TQelLayerID(id).LayerName(), QString::fromLatin1(names[id - 144])) << id;
}

// The suffix -zz marks an ID without a suffix of its own, and in the X2 column "Other," with the
// layer name is the fallback. Inner layers are named by inner number but written by copper number:
// "Inner 2" is L3. A backdrill from the bottom counts from the copper count, so 689 on six layers
// reads 6,4.
TEST(QelLayerID, NamesAndTexts) {
  // clang-format off
  const struct { int32_t id; const char* name; const char* suffix; const char* x2; } rows[] = {
      {-1,   "Not selected",                    "-zz.gbr",          "Other,Not_selected"},
      {0,    "Not used",                        "-zz.gbr",          "Other,Not_used"},
      {130,  "Documentation",                   "-92.gbr",          "Other,Documentation"},
      {146,  "Assembly Drawing (bottom)",       "AssyDrawingBot.txt","AssemblyDrawing,Bot"},
      {152,  "Drill Drawing",                   "-ddwg.gbr",        "Drillmap"},
      {257,  "Routing plated",                  "--p.gbr",          "Plated,1,6,PTH,Rout"},
      {263,  "Contour compensated",             "-zz.gbr",          "NonPlated,1,6,NPTH,Rout"},
      {291,  "Unknown(291)",                    "-zz.gbr",          "Other,Unknown(291)"},
      {299,  "Stencil frame protection text",   "-prot.gbr",        "Other,Stencil_frame_protection"},
      {371,  "Plugged vias",                    "-v3.gbr",          "Other,ViaProtect_3"},
      {515,  "Drill 3",                         "-zz.gbr",          "Plated,1,6,PTH,Drill"},
      {689,  "Backdrill 2 layers from bot",     "-bkb2.gbr",        "NonPlated,6,4,Blind,Drill"},
      {704,  "Backdrill 1 layer from top",      "-bkt.gbr",         "NonPlated,1,2,Blind,Drill"},
      {721,  "Drill blind bottom, 2 layers deep","-db2.gbr",        "Plated,6,4,Blind,Drill"},
      {737,  "Drill blind top, 2 layers deep",  "-dt2.gbr",         "Plated,1,3,Blind,Drill"},
      {772,  "Peel off top",                    "-bt.gbr",          "Peelablemask,Top"},
      {289,  "Paste mask top (orig.)",          "-qt.gbr",          "Other,Paste_top_original"},  // not the openings
      {775,  "Paste mask top",                  "-pt.gbr",          "Paste,Top"},
      {803,  "240 um, etch top, squeegee side", "-pts240.gbr",      "Other,240_um__etch_top__squeegee_side"},
      {1025, "Legend bottom",                   "-22.gbr",          "Legend,Bot"},
      {1072, "50 um, etch bottom, PCB side",    "-pbp050.gbr",      "Other,50_um__etch_bottom__PCB_side"},
      {1283, "Inner 2",                         "-05.gbr",          "Copper,L3,Inr"},
      {1539, "Inner 2 (negative)",              "-06.gbr",          "Copper,L3,Inr"},
      {1795, "User layer 4",                    "-83.gbr",          "OtherDrawing,User_layer_4"},
      {2053, "Unknown(2053)",                   "-int05.gbr",       "Other,Unknown(2053)"},
      {4113, "Position of UL-mark on TOP NOTATION ", "-m1.gbr",     "Other,Symbol"},
      {4160, "Pick&Place top",                  "-at.xyr",          "Other,Pick&Place_top"},
      {4182, "Test fixture annotation",         "-tfl.gbr",         "OtherDrawing,TestFixture_Label"},
      {4233, "Pallet pocket depth 1",           "-p2.gbr",          "Other,Pallet_pocket_depth_1"},
      {4243, "Embedded component above inner 2","-cmt2.gbr",        "Component,L3,Top"},
      {4276, "Embedded component below inner 3","-cmb3.gbr",        "Component,L4,Bot"},
      {4609, "Drill buried, I1 to I2",          "-d2-3.gbr",        "Plated,2,3,Buried,Drill"},
      {4865, "Drill buried, I1 to I18",         "-d2-19.gbr",       "Plated,2,19,Buried,Drill"},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    const TQelLayerID l(r.id);
    EXPECT_EQ(l.LayerName(), QString::fromLatin1(r.name));
    EXPECT_EQ(l.FileSuffix(false), QString::fromLatin1(r.suffix));
    // Six copper layers are assumed in the expected values; the bottom is L6 only because of that
    // argument.
    EXPECT_EQ(l.GerberFileFunction(6, true), QString::fromLatin1(r.x2));
  }
  // With true, inner layers get .gbi names and a numbering that starts two lower: -03 here where
  // the .gbr name has -05.
  EXPECT_EQ(TQelLayerID(1283).FileSuffix(true), "-03.gbi");
  EXPECT_EQ(TQelLayerID(1539).FileSuffix(true), "-04.gbi");
  // With false the value is wrapped as a complete attribute line, line end included, ready to be
  // written to a file.
  EXPECT_EQ(TQelLayerID(1283).GerberFileFunction(6, false), "%TF.FileFunction,Copper,L3,Inr*%\r\n");
  // A writer that knows no copper count still names a layer for the bottom side.
  for (const int32_t count : {0, 1}) {
    // A count below two is treated as two, otherwise the bottom would come out as L0 or L1.
    EXPECT_EQ(TQelLayerID(4241).GerberFileFunction(count, true), "Component,L2,Bot");
    EXPECT_EQ(TQelLayerID(1281).GerberFileFunction(count, true), "Copper,L2,Bot");
  }
  EXPECT_EQ(TQelLayerID(4241).GerberFileFunction(4, true), "Component,L4,Bot");
  // Each ID adds 10 um from 50 um on, so 1092 is 50 + 20 * 10 = 250.
  EXPECT_EQ(TQelLayerID(1072).PasteEtchThickness(), 50);
  EXPECT_EQ(TQelLayerID(1092).PasteEtchThickness(), 250);
  // 805 lies in the range that IsPasteEtch accepts, but behind the last thickness of its row, so 0
  // has to be expected from etch layers too.
  EXPECT_EQ(TQelLayerID(805).PasteEtchThickness(), 0);
  // FileFunction has texts of its own: 291 gets one here although LayerName only knows it as
  // "Unknown(291)".
  EXPECT_EQ(TQelLayerID(291).FileFunction(), "PasteTop reference");
  EXPECT_EQ(TQelLayerID(2053).FileFunction(), "Internal5");
  EXPECT_EQ(TQelLayerID(1283).OutputProcessStyle(), "Copper Inner Bottom");
  EXPECT_EQ(TQelLayerID(1284).OutputProcessStyle(), "Copper Inner Top");
  // 4608 is in the buried range but gets no style, unlike the first real span, 4609.
  EXPECT_EQ(TQelLayerID(4608).OutputProcessStyle(), "");
  EXPECT_EQ(TQelLayerID(4609).OutputProcessStyle(), "Drill Through Plated");
  EXPECT_EQ(TQelLayerID(2054).LayerSide(), lsTop);
  // A buried drill has no side, while inner copper has one of its own, lsInner.
  EXPECT_EQ(TQelLayerID(4609).LayerSide(), lsNA);
  EXPECT_EQ(TQelLayerID(1540).LayerSide(), lsInner);
  // clang-format off
  const struct { TLayerStyle style; std::vector<int32_t> ids; } styles[] = {
      {lyRoute,          {256, 259, 262, 264, 272, 276, 280}},
      {lyUser,           {260, 1792, 1799}},
      {lyInternal,       {291, 292, 294, 295, 2048, 2069, 4097}},
      {lyCore,           {336}},
      {lyPrepreg,        {352}},
      {lyHoleFill,       {369, 375}},
      {lyCoatingNonCond, {384, 385}},
      {lyMech,           {392, 394}},
      {lyDrill,          {512, 767, 4608, 5291}},
      {lySolder,         {768, 1024}},
      {lyNotation,       {769, 1025}},
      {lyCarbon,         {770, 1026}},
      {lyGold,           {771, 1027}},
      {lyPeelOff,        {772, 1028}},
      {lyGlue,           {773, 1029}},
      {lyPaste,          {775, 1031}},
      {lyOuter,          {1280, 1281, 1536, 1537}},
      {lyInner,          {1282, 1309, 1538, 1565}},
      {lyProbe,          {4168, 4169, 4178, 4179}},
      {lyNone,           {0, 261, 271, 281, 293, 368, 376, 774, 776, 4096, 4240}},
  };
  // clang-format on
  for (const auto& row : styles)
    for (int32_t id : row.ids) EXPECT_EQ(TQelLayerID(id).LayerStyle(), row.style) << id;

  // clang-format off
  const struct { int32_t id; const char* process; const char* post; const char* file; } tovik[] = {
      {512,  "Drill unspecified", "_FLAT", "Drill unspecified"},
      {770,  "Unspecified mask",  "_FLAT", "Unspecified mask"},
      {4096, "XXX",               "_FLAT", "XXX"},
      {259,  "VCUT",              "_VCut", "-sc"},
      {769,  "NotationTop",       "_FLAT", "-ep"},
      {1539, "CopperInner (negative)2", "_FLAT", "-06"},
      {1283, "CopperInner2",      "_FLAT", "-05"},
      {1793, "UserLayer2",        "_FLAT", "UserLayer2"},
      {257,  "Plated",            "_NCD",  "--p"},
      {258,  "UnPlated",          "_NCD",  "--u"},
      {262,  "UnPlated",          "_NCD",  "-tr"},
      {720,  "MicroViaBottom",    "_NCD",  "-db"},
      {736,  "MicroViaTop",       "_NCD",  "-dt"},
      {765,  "UnPlated",          "_NCD",  "-np"},
      {766,  "Plated",            "_NCD",  "--0"},
      {768,  "SolderMaskTop",     "_FLAT", "-01"},
      {1024, "SolderMaskBottom",  "_FLAT", "-21"},
      {1025, "NotationBottom",    "_FLAT", "-22"},
      {1280, "CopperTop",         "_FLAT", "-02"},
      {1536, "CopperTop",         "_FLAT", "-02"},
      {1281, "CopperBottom",      "_FLAT", "-20"},
      {1537, "CopperBottom",      "_FLAT", "-20"},
  };
  // clang-format on
  for (const auto& t : tovik) {
    // The file string starts with a value so that a call which leaves it untouched is noticed.
    QString post, process, file = "junk";
    // The call takes post before process, while the rows list process first. All three are
    // strings, so a swap would compile. It returns true even for layers that get only a generic
    // text, such as 512 or 4096.
    EXPECT_TRUE(TQelLayerID(t.id).TovikProcessName(post, process, file));
    // Inner names keep the polarity, as in "CopperInner (negative)2", but the outer negatives 1536
    // and 1537 get the same names as 1280 and 1281.
    EXPECT_EQ(process, t.process) << t.id;
    EXPECT_EQ(post, t.post) << t.id;
    EXPECT_EQ(file, t.file) << t.id;
  }
}

TEST(QelLayerID, Colours) {
  EXPECT_EQ(TQelLayerID(4096).DefaultColor(), 0x5F73FC);
  EXPECT_EQ(TQelLayerID(1283).DefaultColor(), 0xFF0000);
  EXPECT_EQ(TQelLayerID(1290).DefaultColor(), 0x008400);
  EXPECT_EQ(TQelLayerID(784).DefaultColor(), 0x807000);
  // The colour grows by 0x1000 per step at first, so 787 is three steps above 784. This is not one
  // ramp for the whole row: the same rule would give 0x810000 for 793, not 0x908000.
  EXPECT_EQ(TQelLayerID(787).DefaultColor(), 0x807000 + 3 * 0x1000);
  EXPECT_EQ(TQelLayerID(793).DefaultColor(), 0x908000);
  EXPECT_EQ(TQelLayerID(796).DefaultColor(), 0xFFFF00);  // k 12 falls back
  EXPECT_EQ(TQelLayerID(1092).DefaultColor(), 0xA08000 + 4 * 0x100000);
  EXPECT_EQ(TQelLayerID(4250).DefaultColor(), 0x719CBD);
  // An ID without an entry gets the general fallback colour, the same one as 796 above.
  EXPECT_EQ(TQelLayerID(9999).DefaultColor(), 0xFFFF00);
  EXPECT_EQ(TQelLayerID(1280).ClassicColor(), 0x0000E8);
  // Where the classic palette has no colour of its own, the default palette answers.
  EXPECT_EQ(TQelLayerID(4096).ClassicColor(), 0x5F73FC);

  TQelLayerColors colors;
  EXPECT_EQ(colors.GetItem(4096), 0x5F73FC);
  // Values are decimal, so 255 becomes 0x0000FF. A line with a key or value that is not a number,
  // or without an equals sign, is dropped and does not stop the lines after it.
  colors.Populate({"4096=255", "x=1", "1280=abc", "noequals", " 769 = 16 "});
  EXPECT_EQ(colors.GetItem(4096), 0x0000FF);
  // The rejected line must leave the default colour in place, not a 0.
  EXPECT_EQ(colors.GetItem(1280), 0x0030BF);
  // A blank after a number makes it no integer: the 769 line is ignored like the others.
  EXPECT_EQ(colors.Count(), 1);
  EXPECT_EQ(colors.GetItem(769), TQelLayerID(769).DefaultColor());
  // Greying is not uniform: 768 and 1024 get a darker grey than most, and 4096 keeps its default
  // colour.
  TQelLayerColors grey = TQelLayerColors::CreateGrayed();
  for (int32_t id : {260, 769, 1025, 0, 1282, 1309}) EXPECT_EQ(grey.GetItem(id), 0x808080) << id;
  for (int32_t id : {768, 1024}) EXPECT_EQ(grey.GetItem(id), 0x202020) << id;
  grey.SetItem(768, 0x123456);
  // The reset must replace a colour set by hand as well, not just add the greys that are absent.
  grey.ResetGrayed();
  EXPECT_EQ(grey.GetItem(768), 0x202020);
  EXPECT_EQ(grey.GetItem(1300), 0x808080);
  EXPECT_EQ(grey.GetItem(1031), 0x000000);
  EXPECT_EQ(grey.GetItem(1281), 0x404040);
  EXPECT_EQ(grey.GetItem(4096), 0x5F73FC);
}

// Every colour of the default palette, at both ends of each range it is given for.
TEST(QelLayerID, DefaultAndClassicPalettes) {
  // clang-format off
  const struct { int32_t color; std::vector<int32_t> ids; } defaults[] = {
      {0x000000, {256, 259, 262, 263, 271, 280, 512, 767, 4608, 5291}},
      {0xC0DCC0, {260, 264}},
      {0x808000, {289, 290}},
      {0x268080, {293, 384}},
      {0x5F73FC, {296, 297, 4096}},
      {0xA349A4, {298}},
      {0xA4FFA4, {336, 352}},
      {0x1F6666, {385}},
      {0x206A20, {768}},
      {0xFFFFFF, {769, 4097, 4135, 4177, 4184}},
      {0xD4D4D4, {775}},
      {0x1B5A1B, {1024}},
      {0xBFBFBF, {1025}},
      {0xEBCE87, {1031}},
      {0x0030BF, {1280, 1536}},
      {0x002C75, {1281, 1537}},
      {0xC08000, {1282, 1538}},
      {0xFF0000, {1283, 1539}},
      {0x800080, {1284, 1540}},
      {0x008400, {1285, 1309, 1541, 1565}},
      {0x00FFFF, {4129, 4180}},
      {0xFF00FF, {4136}},
      {0x808000, {4137, 4226}},
      {0x00D7FF, {4168, 4169}},
      {0x908070, {4176}},
      {0x809FFF, {4178}},
      {0x5595FF, {4179}},
      {0xE08100, {4186}},
      {0xE08200, {4187}},
      {0xC0C0C0, {4224}},
      {0xF0FBFF, {4225}},
      {0x578B2E, {4227}},
      {0x8FBC8F, {4228}},
      {0x1E69D2, {4229}},
      {0x8B0000, {4230}},
      {0x008A00, {4232}},
      {0x008A8A, {4233}},
      {0x78C778, {4234}},
      {0x78C7C7, {4235}},
      {0x7878C7, {4236}},
      {0x4040DC, {4237}},
      {0x0000FF, {4238}},
      {0x00008B, {4239}},
      {0x719CBD, {4240, 4301}},
      {0xFFFF00, {0, 128, 261, 4098, 4302, 5292}},
  };
  // The same colour can mean another layer here: 0xFF0000 is inner 2 in the default palette but
  // the bottom copper in the classic one.
  const struct { int32_t color; std::vector<int32_t> ids; } classic[] = {
      {0x1E641E, {768}},
      {0xEBCE87, {775}},
      {0x008040, {1024}},
      {0xFFFFFF, {1025}},
      {0x0000E8, {1280, 1536}},
      {0xFF0000, {1281, 1537}},
      {0xFF8000, {1282, 1538}},
      {0x0058B0, {1283, 1539}},
      {0xFF00FF, {4136}},
      {0x0045FF, {4137}},
      {0x000000, {256, 4608}},  // the default palette elsewhere
      {0x5F73FC, {296}},
  };
  // clang-format on
  for (const auto& row : defaults)
    for (int32_t id : row.ids) EXPECT_EQ(TQelLayerID(id).DefaultColor(), row.color) << id;
  for (const auto& row : classic)
    for (int32_t id : row.ids) EXPECT_EQ(TQelLayerID(id).ClassicColor(), row.color) << id;
}

// UserColor must follow the file at every call, so the file is created, changed, changed within
// the same length, and removed, with a reading after each step.
TEST(QelLayerID, UserColourSeesEveryChangeOfTheFile) {
  QTemporaryDir dir;
  // Stops before the application paths are touched, so an early return leaves nothing to put back.
  ASSERT_TRUE(dir.isValid());
  // Must come before ConfigIniPath is asked, or the test would read and write the settings of the
  // real application.
  setAppPathsRootForTesting(dir.path());
  const QString path = ConfigIniPath();
  EXPECT_EQ(TQelLayerID(4096).UserColor(), 0x5F73FC);  // no file yet
  TIniFile(path).WriteInteger("CustomColors", "4096", 255);
  EXPECT_EQ(TQelLayerID(4096).UserColor(), 0x0000FF);
  EXPECT_EQ(TQelLayerID(1280).UserColor(), 0x0030BF);  // missing key
  // Same length, same second: only the content tells.
  TIniFile(path).WriteInteger("CustomColors", "4096", 256);
  EXPECT_EQ(TQelLayerID(4096).UserColor(), 256);
  TIniFile(path).WriteInteger("CustomColors", "4096", 65280);
  EXPECT_EQ(TQelLayerID(4096).UserColor(), 0x00FF00);
  QFile::remove(path);
  // With the file gone the default has to return; a colour remembered from the last reading would
  // show here.
  EXPECT_EQ(TQelLayerID(4096).UserColor(), 0x5F73FC);
  // The path setting outlives this test, while the temporary directory is deleted when it ends.
  setAppPathsRootForTesting(QString());
}

namespace {

// Inclusive ranges of layer IDs.
using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// Both ends belong to a range. The search takes the first hit, so ranges may overlap or be
// unsorted, and an empty list contains nothing.
bool inRanges(const Ranges& ranges, int32_t id) {
  for (const auto& [from, to] : ranges)
    if (id >= from && id <= to) return true;
  return false;
}

// Turns loose IDs into ranges of length one, so they can be joined with real ranges.
Ranges single(std::initializer_list<int32_t> ids) {
  Ranges r;
  for (int32_t id : ids) r.push_back({id, id});
  return r;
}

// The first list is taken by value, so the named lists below can be used again after a join.
// Nothing is merged or sorted, which inRanges does not need.
Ranges join(Ranges a, const Ranges& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// Every kind predicate over every ID a board can hold, against the ranges that define the kinds:
// a bound one off or a range left out fails here.
TEST(QelLayerID, KindPredicatesOverEveryID) {
  // The fixture plates 4178 and 4179 are drills far from the main range, so lists meant for
  // ordinary drills below name the other two ranges themselves.
  const Ranges drill = {{512, 767}, {4178, 4179}, {4608, 5291}};
  const Ranges copper = {{1280, 1565}};
  const Ranges mask = {{768, 777}, {1024, 1033}};
  const Ranges via = {{368, 383}}, flex = {{384, 399}}, component = {{4240, 4301}};
  const Ranges pnp = single({4160, 4161});
  const Ranges pasteEtch = {{784, 836}, {1040, 1092}};
  // Having a partner in Flip does not make a layer a top or bottom one: 150 and 151, or 272 and
  // 280, turn into each other but are in neither list.
  const Ranges top = join({{768, 777}, {784, 836}},
                          single({289, 291, 294, 384, 393, 1280, 1536, 4160, 4168, 4178, 4240}));
  // Masks and etch layers lie 256 above their top partners, 768 to 1024 and 784 to 1040; the
  // single IDs follow no such rule.
  const Ranges bottom = join({{1024, 1033}, {1040, 1092}},
                             single({290, 292, 295, 385, 394, 1281, 1537, 4161, 4169, 4179, 4241}));
  // Lists the exceptions, because IsProductionFile is true for anything else, unassigned numbers
  // included. The component range is split on purpose of the check: 4270 to 4273 count as
  // production files, the rest of 4240 to 4301 does not.
  const Ranges notProduction =
      join({{-1, 0},
            {128, 152},
            {784, 836},
            {1040, 1092},
            {1792, 1799},
            {2048, 2069},
            {4240, 4269},
            {4274, 4301}},
           single({260, 261, 264, 289, 290, 296, 773, 775, 1029, 1031, 4160, 4161, 4168, 4169}));
  const Ranges pasteInCustomerZip =
      join(pasteEtch, single({256, 259, 289, 290, 296, 765, 766, 775, 1031}));
  // The assembly documents end at 151 here; the drill drawing 152 is not part of this set.
  const Ranges assyRfq = join(join(component, {{144, 151}}),
                              single({256, 296, 765, 766, 769, 775, 1025, 1031, 4160, 4161}));
  const struct {
    const char* name;
    // A pointer to a member lets one loop call every predicate, but only those without arguments
    // fit this type. IsProductionAssyFile takes a flag and is checked separately.
    bool (TQelLayerID::*is)() const;
    Ranges ids;
  } kKinds[] = {
      {"IsCopper", &TQelLayerID::IsCopper, copper},
      {"IsCopperPos", &TQelLayerID::IsCopperPos, {{1280, 1309}}},
      {"IsCopperNeg", &TQelLayerID::IsCopperNeg, {{1536, 1565}}},
      {"IsCopperInner", &TQelLayerID::IsCopperInner, {{1282, 1309}, {1538, 1565}}},
      {"IsDrill", &TQelLayerID::IsDrill, drill},
      {"IsDrillPlt",
       &TQelLayerID::IsDrillPlt,
       {{512, 527}, {544, 687}, {720, 764}, {766, 767}, {4178, 4179}, {4608, 5291}}},
      {"IsBlind", &TQelLayerID::IsBlind, {{720, 751}}},
      {"IsBlindBottom", &TQelLayerID::IsBlindBottom, {{720, 735}}},
      {"IsBlindTop", &TQelLayerID::IsBlindTop, {{736, 751}}},
      {"IsBuried", &TQelLayerID::IsBuried, {{4608, 5291}}},
      {"IsVia", &TQelLayerID::IsVia, via},
      {"IsFlex", &TQelLayerID::IsFlex, flex},
      {"IsMask", &TQelLayerID::IsMask, mask},
      {"IsMaskTop", &TQelLayerID::IsMaskTop, {{768, 777}}},
      {"IsMaskBottom", &TQelLayerID::IsMaskBottom, {{1024, 1033}}},
      {"IsNotation", &TQelLayerID::IsNotation, single({769, 1025})},
      {"IsPaste", &TQelLayerID::IsPaste,
       join(join(pasteEtch, {{296, 300}}), single({261, 775, 1031}))},
      {"IsPasteEtch", &TQelLayerID::IsPasteEtch, pasteEtch},
      {"IsMechanical",
       &TQelLayerID::IsMechanical,
       {{256, 258}, {272, 284}, {512, 767}, {4608, 5291}}},
      {"IsUser", &TQelLayerID::IsUser, {{1792, 1799}}},
      {"IsSymbol", &TQelLayerID::IsSymbol, {{4099, 4116}}},
      {"IsPnP", &TQelLayerID::IsPnP, pnp},
      {"IsComponent", &TQelLayerID::IsComponent, component},
      {"IsDocumentation", &TQelLayerID::IsDocumentation,
       join({{128, 135}, {144, 151}}, single({4182, 4183}))},
      {"IsTop", &TQelLayerID::IsTop, top},
      {"IsBottom", &TQelLayerID::IsBottom, bottom},
      {"IsDocumentSetLayer", &TQelLayerID::IsDocumentSetLayer,
       join(join(join(copper, mask), join(via, flex)),  // drills, but not 4178 and 4179
            join(join(component, {{512, 767}, {4608, 5291}}), single({4096, 4182, 4183})))},
      {"IsDocumentSetAssyLayer", &TQelLayerID::IsDocumentSetAssyLayer,
       join(join(mask, join(pnp, component)), single({1280, 1281, 4096}))},
      {"IsProductionPasteFile", &TQelLayerID::IsProductionPasteFile,
       join(pasteEtch,
            single({296, 299, 300, 768, 769, 775, 1024, 1025, 1031, 1280, 1281, 4160, 4161}))},
      {"IsPasteInCustomerZip", &TQelLayerID::IsPasteInCustomerZip, pasteInCustomerZip},
      {"IsPasteInProductZip", &TQelLayerID::IsPasteInProductZip,
       join(pasteInCustomerZip, single({299, 300, 768, 769, 1024, 1025, 1280, 1281, 4160, 4161}))},
  };
  // Starts below -1 and ends beyond the last drill 5291, so the outermost bounds are tested from
  // outside as well.
  for (int32_t id = -2; id <= 5400; ++id) {
    const TQelLayerID layer(id);
    // The first mismatch ends the test, since one wrong bound could otherwise fail for hundreds of
    // IDs.
    for (const auto& k : kKinds)
      ASSERT_EQ((layer.*k.is)(), inRanges(k.ids, id)) << k.name << " of " << id;
    // The result is negated because the list holds the layers that are not production files.
    ASSERT_EQ(layer.IsProductionFile(), !inRanges(notProduction, id)) << id;
    ASSERT_EQ(layer.IsProductionAssyFile(true), inRanges(assyRfq, id)) << id;
    // With false the set only grows: masks, outer copper, cover layers and test points join, and
    // nothing accepted with true is lost.
    ASSERT_EQ(layer.IsProductionAssyFile(false),
              inRanges(join(assyRfq, single({384, 385, 768, 1024, 1280, 1281, 4168, 4169})), id))
        << id;
  }
}
