// The assembly data manager's rules and board tools without a window.
#include "AdmFixture.h"

#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "geometry/QelBasePolygon.h"

#include <array>
#include <cmath>
#include <vector>

using namespace adm;

// clang-format off
const struct RightsCase {
  const char* name; int share; bool ziv; bool active; bool assy; int status;
  bool price; bool save; const char* label;
} kRights[] = {
  {"OwnProduct",            0,  false, false, false, 0,  true,  true,  ""},
  {"QuoteShare",            1,  false, false, false, 0,  false, false, "Warning: This product may not be modified by you."},
  {"QuoteSharePlus",        1,  true,  false, false, 0,  true,  false, "Warning: This product may not be modified by you."},
  {"EngineeringSharePlus",  2,  true,  false, false, 0,  true,  false, "Warning: This product may not be modified by you."},
  {"ManufactureShare",      3,  false, false, false, 0,  false, false, "Warning: This product may not be modified by you."},
  {"ManufactureSharePlus",  3,  true,  false, false, 0,  true,  true,  ""},
  {"Mode13ActiveOrder",     3,  true,  true,  false, 0,  true,  false, "Warning: This product may not be modified while in production."},
  {"OrderedAssembly",       0,  true,  false, true,  30, true,  false, "Warning: This PCBA product is locked, and may not be modified."},
  {"AssemblyBelowOrdered",  0,  true,  false, true,  29, true,  true,  ""},
};
// clang-format on

TEST(AdmRules, ShareScopeRightsAndLocks) {
  for (const RightsCase& c : kRights) {
    SCOPED_TRACE(c.name);
    const ShareRules r = ComputeShareRules(c.share, c.ziv, c.active, c.assy, c.status);
    EXPECT_EQ(r.priceEnabled, c.price);
    EXPECT_EQ(r.saveEnabled, c.save);
    EXPECT_EQ(r.noSaveLabel, QString::fromUtf8(c.label));
    EXPECT_EQ(r.showOrderedWarning, c.assy && c.status > 29);
    // Save is never enabled again while its hint says the product may not be modified.
    EXPECT_EQ(r.saveHint.contains(QStringLiteral("modified")), !c.save);
  }
  EXPECT_EQ(kOrderedWarning, QStringLiteral("This PCBA product has been ordered, and may not be changed."));
}

TEST(AdmRules, ShareModeOfAFoundProductComesFromTheServer) {
  EXPECT_EQ(ShareModeFromReorderCount(0, true), 0);
  EXPECT_EQ(ShareModeFromReorderCount(2, true), 10);   // ordered: active order, Save stays off
  EXPECT_EQ(ShareModeFromReorderCount(-2, true), 10);
  EXPECT_EQ(ShareModeFromReorderCount(-1, true), 1);   // the user may not modify it
  EXPECT_EQ(ShareModeFromReorderCount(0, false), 1);
  const ShareRules r = ComputeShareRules(13 % 10, true, 13 > 9, false, 0);
  EXPECT_FALSE(r.saveEnabled);
}

TEST(AdmRules, ProductFilesOfferedForImport) {
  const auto offered = ImportableProductFiles(
      QStringLiteral("100001-cmt.gbr\r\nBoardSpecs.txt\r\nparts.csv\r\nMessageToCAM.txt\r\nDrawing.PDF\r\npnp.XYR\r\n"));
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0], std::make_pair(2, QStringLiteral("parts.csv")));
  EXPECT_EQ(offered[1], std::make_pair(5, QStringLiteral("pnp.XYR")));
}

TEST(AdmRules, SourceCopyNamesAreSafeFileNames) {
  AdmBoard b;
  EXPECT_TRUE(b.adm.SetSourceCopy(1, QStringLiteral("/home/u/../../etc/pnp.txt"), "x"));
  EXPECT_EQ(b.adm.fSources[0].name, QStringLiteral("pnp.txt"));
  EXPECT_TRUE(b.adm.SetSourceCopy(3, QStringLiteral("C:\\boards\\bom.xlsx"), "y"));
  EXPECT_EQ(b.adm.fSources[2].name, QStringLiteral("bom.xlsx"));
  EXPECT_FALSE(b.adm.SetSourceCopy(2, QStringLiteral("/tmp/.."), "z"));
  EXPECT_FALSE(b.adm.fSources[1].Present());
}

// --- picks and alignment ------------------------------------------------------------------------

struct AlignBoard : AdmBoard {
  TQelFeComponent* u1;
  TQelFeComponent* hidden;
  AlignBoard() {
    u1 = &addComp(top(), {"U1", 10, 10});
    hidden = &addComp(shownLayer(step(), LayCompBot, false), {"U2", 30, 30});
    TQelLayerItem& cu = shownLayer(step(), LayCopperTop);
    addPad(cu, 10.0, 9.8, 0.4);
    addPad(cu, 11.0, 9.8, 0.4);
    refresh();
    adm.PlacementsImported(true, true);
    adm.SetLayerShown(LayCompBot, false);  // the list shows both component layers
  }
};

TEST(AdmTools, AlignInBothPickOrdersMovesShownComponentLayers) {
  // clang-format off
  const struct { const char* name; bool componentFirst; } kOrders[] = {{"ComponentFirst", true}, {"PadsFirst", false}};
  // clang-format on
  for (const auto& c : kOrders) {
    SCOPED_TRACE(c.name);
    AlignBoard b;
    ScriptedMessages msgs;
    const TQelBox onComponent = AssemblyDataManager::PickBox(mmPt(10, 10), mmPt(10, 10));
    const TQelBox overPads = AssemblyDataManager::PickBox(mmPt(9.7, 9.5), mmPt(11.3, 9.9));
    ASSERT_TRUE(b.adm.FirstPick(c.componentFirst ? onComponent : overPads, toolAlign));
    EXPECT_EQ(b.adm.FAlignMode, c.componentFirst ? pkCopper : pkComponent);
    ASSERT_TRUE(b.adm.SecondPick(c.componentFirst ? overPads : onComponent, toolAlign));
    EXPECT_EQ(b.u1->Location(), mmPt(10.5, 9.8));
    EXPECT_EQ(b.hidden->Location(),
              mmPt(30, 30));  // a hidden layer stays where it was, and the user is told
    EXPECT_EQ(
        msgs.asked,
        QStringList{"Only the shown component layers were aligned. Not moved: Component bottom.\r\n"
                    "Show that side and align it to its own pads before saving."});
    EXPECT_TRUE(b.adm.FModTop);
    EXPECT_FALSE(b.adm.FModBot);
    EXPECT_FALSE(b.adm.fHasFirstPick);
  }
}

// A part whose marker lies beside its two pads, and a neighbour's pad the box around them cuts
// at its edge: the part ends on the centre of its own pads. A second pick on bare board still
// completes, on the centre of the pick box; the align tool moves the layer there alike.
TEST(AdmTools, SecondPickTakesThePadsTheBoxHoldsOrTheBoxCentre) {
  // clang-format off
  const struct { const char* name; int tool; } kTools[] = {{"Align", toolAlign}, {"Move", toolMove}};
  // clang-format on
  for (const auto& c : kTools) {
    SCOPED_TRACE(c.name);
    for (const bool bare : {false, true}) {
      SCOPED_TRACE(bare ? "bare board" : "pads");
      AdmBoard b;
      TQelFeComponent* u1 = &addComp(b.top(), {"U1", 260.5, 190.3});
      shownLayer(b.step(), LayCompBot, false);
      TQelLayerItem& cu = shownLayer(b.step(), LayCopperTop);
      for (const double x : {259.0, 261.0, 262.3}) addPad(cu, x, 190, 0.8);
      b.refresh();
      ScriptedMessages msgs;
      ASSERT_TRUE(b.adm.FirstPick(
          AssemblyDataManager::PickBox(mmPt(260.5, 190.3), mmPt(260.5, 190.3)), c.tool));
      const TQelBox second =
          bare ? AssemblyDataManager::PickBox(mmPt(270, 200), mmPt(272, 202.4))
               : AssemblyDataManager::PickBox(mmPt(258.4, 189.4), mmPt(262.0, 190.6));
      ASSERT_TRUE(b.adm.SecondPick(second, c.tool));
      EXPECT_EQ(u1->Location(), bare ? mmPt(271, 201.2) : mmPt(260, 190));
      EXPECT_TRUE(msgs.asked.isEmpty()) << msgs.asked.join('|').toStdString();
      EXPECT_FALSE(b.adm.fHasFirstPick);
      EXPECT_TRUE(b.adm.FModTop);
    }
  }
}

namespace {

TQelFeature& addRectPad(TQelLayerItem& lay, double x, double y, double w, double h) {
  TQelShape* shape =
      lay.FShapes.GetOrAddShape(std::make_unique<TQelShRect>(mm(w), mm(h), ShRect, 0.0f));
  auto pad = std::make_unique<TQelFePadItem>(mmPt(x, y), shape);
  pad->CalculateBoundingBox();
  TQelFeature& ref = *pad;
  lay.AddFeature(std::move(pad));
  return ref;
}

// A QFP-64 of 0.5 mm pitch (16 pads a side, rows 5.7 mm from its centre) away from the origin,
// with neighbours whose pads a box drawn round it holds whole: a capacitor beside its top right
// corner, one below its bottom left corner and a SOT-23 at its left. Its placement, U1, lies off
// by what an unaligned placement file gives, outside the box.
struct QfpBoard : AdmBoard {
  static constexpr double kCx = 137.25, kCy = 84.63;
  TQelFeComponent* u1;
  TQelBox around;  // the box drawn round the QFP
  QfpBoard() {
    TQelLayerItem& cu = shownLayer(step(), LayCopperTop);
    for (int i = 0; i < 16; ++i) {
      const double t = -3.75 + 0.5 * i;
      addRectPad(cu, kCx + t, kCy + 5.7, 0.28, 1.4);
      addRectPad(cu, kCx + t, kCy - 5.7, 0.28, 1.4);
      addRectPad(cu, kCx - 5.7, kCy + t, 1.4, 0.28);
      addRectPad(cu, kCx + 5.7, kCy + t, 1.4, 0.28);
    }
    for (const double dy : {5.1, 6.1}) addRectPad(cu, kCx + 7.0, kCy + dy, 0.55, 0.5);    // C1
    for (const double dx : {-5.4, -4.4}) addRectPad(cu, kCx + dx, kCy - 7.3, 0.5, 0.55);  // C2
    for (const auto& [dx, dy] :
         {std::pair{-7.6, 1.0}, std::pair{-7.6, 2.9}, std::pair{-6.6, 1.95}})  // Q1
      addRectPad(cu, kCx + dx, kCy + dy, 0.6, 0.7);
    u1 = &addComp(top(), {"U1", kCx - 9.31, kCy + 8.27});
    shownLayer(step(), LayCompBot, false);
    refresh();
    around = AssemblyDataManager::PickBox(mmPt(kCx - 8.1, kCy - 7.8), mmPt(kCx + 7.5, kCy + 6.6));
  }
};

}  // namespace

// Aligned or moved by a box drawn round it, the QFP's placement lands on its own pads, not on
// the centre of every pad the box holds.
TEST(AdmTools, ABoxRoundAPartTakesThatPartsPadsOnly) {
  // clang-format off
  const struct { const char* name; int tool; bool padsFirst; } kCases[] = {
    {"AlignComponentFirst", toolAlign, false}, {"AlignPadsFirst", toolAlign, true}, {"Move", toolMove, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QfpBoard b;
    // The box does hold the neighbours' pads whole: their bounds are well off the QFP's centre.
    TQelBox held = TQelBox::Cleared();
    int whole = 0;
    const TQelLayerItem* cu = b.adm.Layer(LayCopperTop);
    for (qsizetype i = 0; i < cu->FSets.GetItem(0)->FFeatures.Count(); ++i) {
      const TQelFeature* f = cu->FSets.GetItem(0)->FFeatures.GetItem(i);
      if (b.around.Check(f->BoundBox) == crSurrounds) held.Union(f->BoundBox), ++whole;
    }
    ASSERT_EQ(whole, 64 + 7);
    ASSERT_GT(std::abs(held.GetCenter().X - mm(QfpBoard::kCx)) +
                  std::abs(held.GetCenter().Y - mm(QfpBoard::kCy)),
              150000);

    ScriptedMessages msgs;
    const TQelBox onMarker = AssemblyDataManager::PickBox(b.u1->Location(), b.u1->Location());
    ASSERT_TRUE(b.adm.FirstPick(c.padsFirst ? b.around : onMarker, c.tool));
    ASSERT_TRUE(b.adm.SecondPick(c.padsFirst ? onMarker : b.around, c.tool));
    EXPECT_NEAR(b.u1->Location().X, mm(QfpBoard::kCx), 3000);
    EXPECT_NEAR(b.u1->Location().Y, mm(QfpBoard::kCy), 3000);
  }
}

// A part without pairs of pads about its centre keeps the centre of all its pads: a SOT-23 alone.
TEST(AdmTools, APartOfThreePadsSnapsToTheirBounds) {
  AdmBoard b;
  b.top();
  TQelLayerItem& cu = shownLayer(b.step(), LayCopperTop);
  for (const auto& [x, y] : {std::pair{60.05, 40.0}, std::pair{61.95, 40.0}, std::pair{61.0, 42.1}})
    addRectPad(cu, x, y, 0.6, 0.7);
  int kind = pkCopper;
  EXPECT_EQ(b.adm.SnapPoint(AssemblyDataManager::PickBox(mmPt(59.5, 39.4), mmPt(62.6, 42.6)), kind),
            mmPt(61, 41.05));
  EXPECT_EQ(kind, pkCopper);
}

// Parts too small for pairs about a centre, boxed with a neighbour's pad the box holds whole:
// the part's own pads are found by their mirror, and where the pads cannot tell (three like pads
// in a row, unevenly apart) the user is told and nothing moves.
TEST(AdmTools, ASmallPartBoxedWithANeighboursPadLandsOnItsOwnPads) {
  // clang-format off
  const struct { const char* name; std::vector<std::array<double, 4>> pads; TQelPoint box[2]; TQelPoint centre; } kCases[] = {
    // An 0603 with a SOT-23's pad (smaller) beside it.
    {"TwoPadPart", {{120.0, 70.0, 0.9, 0.95}, {121.6, 70.0, 0.9, 0.95}, {122.5, 70.9, 0.6, 0.7}},
     {mmPt(119.3, 69.3), mmPt(123.0, 71.4)}, mmPt(120.8, 70.0)},
    // A SOT-23 with an 0603's pad (larger) below its left pad.
    {"Sot23", {{60.05, 40.0, 0.6, 0.7}, {61.95, 40.0, 0.6, 0.7}, {61.0, 42.1, 0.6, 0.7}, {59.6, 38.6, 0.9, 0.95}},
     {mmPt(59.0, 38.0), mmPt(62.6, 42.6)}, mmPt(61.0, 41.05)},
    // Three like pads in a row, unevenly apart: which two are the part's the pads cannot tell.
    {"AmbiguousRow", {{10.0, 10.0, 0.9, 0.95}, {11.6, 10.0, 0.9, 0.95}, {12.6, 10.0, 0.9, 0.95}},
     {mmPt(9.3, 9.3), mmPt(13.3, 10.7)}, TQelPoint()},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AdmBoard b;
    TQelFeComponent* part = &addComp(b.top(), {"U1", 100, 100});
    shownLayer(b.step(), LayCompBot, false);
    TQelLayerItem& cu = shownLayer(b.step(), LayCopperTop);
    for (const auto& [x, y, w, h] : c.pads) addRectPad(cu, x, y, w, h);
    b.refresh();
    ScriptedMessages msgs;
    ASSERT_TRUE(
        b.adm.FirstPick(AssemblyDataManager::PickBox(mmPt(100, 100), mmPt(100, 100)), toolAlign));
    const bool aligned =
        b.adm.SecondPick(AssemblyDataManager::PickBox(c.box[0], c.box[1]), toolAlign);
    if (c.centre != TQelPoint()) {
      EXPECT_TRUE(aligned);
      EXPECT_NEAR(part->Location().X, c.centre.X, 1000);
      EXPECT_NEAR(part->Location().Y, c.centre.Y, 1000);
    } else {
      EXPECT_FALSE(aligned);
      EXPECT_EQ(part->Location(), mmPt(100, 100));
      ASSERT_EQ(msgs.asked.size(), 1);
      EXPECT_TRUE(msgs.asked.front().startsWith(QStringLiteral("Could not find the part's pads")));
      EXPECT_TRUE(b.adm.fHasFirstPick);  // the user picks again
    }
  }
}

// Each side is aligned with its own side shown: after the top, aligning the bottom names no side
// as unaligned; a side imported again is named until it is aligned again.
TEST(AdmTools, ASideAlignedBeforeIsNotNamedUnaligned) {
  AdmBoard b;
  TQelFeComponent* r1 = &addComp(b.top(), {"R1", 10, 10});
  TQelFeComponent* c1 = &addComp(b.bottom(), {"C1", 30, 30});
  addPad(shownLayer(b.step(), LayCopperTop), 10.4, 9.8, 0.4);
  addPad(shownLayer(b.step(), LayCopperBot), 29.5, 30.2, 0.4);
  b.refresh();
  b.adm.PlacementsImported(true, true);
  const auto align = [&](TQelFeComponent* c, TQelPoint pad, bool bottom) {
    b.adm.SetLayerShown(LayCompTop, !bottom);
    b.adm.SetLayerShown(LayCompBot, bottom);
    EXPECT_TRUE(
        b.adm.FirstPick(AssemblyDataManager::PickBox(c->Location(), c->Location()), toolAlign));
    EXPECT_TRUE(b.adm.SecondPick(AssemblyDataManager::PickBox(pad, pad), toolAlign));
    EXPECT_EQ(c->Location(), pad);
  };
  ScriptedMessages msgs;
  align(r1, mmPt(10.4, 9.8), false);
  EXPECT_EQ(msgs.asked.size(), 1);  // the bottom is not aligned yet
  align(c1, mmPt(29.5, 30.2), true);
  EXPECT_EQ(msgs.asked.size(), 1) << msgs.asked.join(u'|').toStdString();
  b.adm.PlacementsImported(true, false);
  r1->SetLocation(mmPt(10, 10));
  align(r1, mmPt(10.4, 9.8), false);
  EXPECT_EQ(msgs.asked.size(), 1);  // the bottom was aligned
  b.adm.PlacementsImported(false, true);
  c1->SetLocation(mmPt(30, 30));
  align(r1, mmPt(10.4, 9.8), false);  // nothing to move: the top stays, the bottom is named
  ASSERT_EQ(msgs.asked.size(), 2);
  EXPECT_TRUE(msgs.asked.last().contains(QStringLiteral("Component bottom")));
}

TEST(AdmTools, PickBoxIsAtLeastATenthOfAMillimetre) {
  const TQelBox click = AssemblyDataManager::PickBox(mmPt(5, 5), mmPt(5, 5));
  EXPECT_EQ(click, TQelBox(mm(4.95), mm(4.95), mm(5.05), mm(5.05)));
  const TQelBox drag = AssemblyDataManager::PickBox(mmPt(5.02, 5), mmPt(4.97, 7));
  EXPECT_EQ(drag.GetWidth(), 100000);
  EXPECT_EQ(drag.GetHeight(), mm(2));
  EXPECT_EQ(drag.GetCenter().X, mm(4.995));
}

TEST(AdmTools, OnlyOneComponentPickPoint) {
  AdmBoard b;
  addComp(b.top(), {"C1", 10, 10});
  addComp(b.top(), {"C2", 10.03, 10});
  addComp(b.top(), {"C3", 20, 20});
  addComp(b.top(), {"C4", 20, 20});  // the same point as C3: one pick point
  b.refresh();
  ScriptedMessages msgs;
  int kind = pkCompOrCopper;
  b.adm.SnapPoint(AssemblyDataManager::PickBox(mmPt(10, 10), mmPt(10.03, 10)), kind);
  EXPECT_EQ(kind, pkNone);
  EXPECT_EQ(msgs.asked, QStringList{QStringLiteral("Please select only one component pick point")});
  kind = pkCompOrCopper;
  EXPECT_EQ(b.adm.SnapPoint(AssemblyDataManager::PickBox(mmPt(20, 20), mmPt(20, 20)), kind), mmPt(20, 20));
  EXPECT_EQ(kind, pkComponent);
  ASSERT_TRUE(b.adm.fCurrComp);
  EXPECT_EQ(b.adm.fCurrComp->Des(), QStringLiteral("C3"));
  EXPECT_EQ(msgs.asked.size(), 1);
}

// Two test pads in one pick box refuse the pick, as two component pick points do; one pad snaps.
TEST(AdmTools, OnlyOneTestPoint) {
  AdmBoard b;
  TQelLayerItem& tps = shownLayer(b.step(), LayTestTop);
  addPad(tps, 2, 2, 0.3, "U1", "1");
  addPad(tps, 2.4, 2, 0.3, "U1", "2");
  b.refresh();
  ScriptedMessages msgs;
  int kind = pkTestOrCopper;
  b.adm.SnapPoint(AssemblyDataManager::PickBox(mmPt(1.9, 1.9), mmPt(2.5, 2.1)), kind);
  EXPECT_EQ(kind, pkNone);
  EXPECT_EQ(msgs.asked, QStringList{QStringLiteral("Please select only one test point")});
  kind = pkTestOrCopper;
  EXPECT_EQ(b.adm.SnapPoint(AssemblyDataManager::PickBox(mmPt(2.4, 2), mmPt(2.4, 2)), kind),
            mmPt(2.4, 2));
  EXPECT_EQ(kind, pkTestPoint);
  EXPECT_EQ(msgs.asked.size(), 1);
}

TEST(AdmTools, CopperSnapsOnlyOnTheShownSide) {
  AdmBoard b;
  addComp(b.top(), {"U1", 50, 50});
  shownLayer(b.step(), LayCompBot, false);
  addPad(shownLayer(b.step(), LayCopperTop), 1, 1, 0.5);
  addPad(shownLayer(b.step(), LayCopperBot), 5, 5, 0.5);
  int kind = pkCopper;
  EXPECT_EQ(b.adm.SnapPoint(AssemblyDataManager::PickBox(mmPt(0.9, 0.9), mmPt(1.1, 1.1)), kind), mmPt(1, 1));
  EXPECT_EQ(kind, pkCopper);
  kind = pkCopper;
  b.adm.SnapPoint(AssemblyDataManager::PickBox(mmPt(4.9, 4.9), mmPt(5.1, 5.1)), kind);
  EXPECT_EQ(kind, pkNone);
  b.top().FLayerID.SetVisible(false);
  kind = pkCopper;
  b.adm.SnapPoint(AssemblyDataManager::PickBox(mmPt(0.9, 0.9), mmPt(1.1, 1.1)), kind);
  EXPECT_EQ(kind, pkNone);
}

TEST(AdmTools, MoveComponentOntoItsPads) {
  AlignBoard b;
  ASSERT_TRUE(b.adm.FirstPick(AssemblyDataManager::PickBox(mmPt(10, 10), mmPt(10, 10)), toolMove));
  ASSERT_TRUE(b.adm.SecondPick(AssemblyDataManager::PickBox(mmPt(9.7, 9.5), mmPt(11.3, 9.9)), toolMove));
  EXPECT_EQ(b.u1->Location(), mmPt(10.5, 9.8));
  EXPECT_TRUE(b.adm.FModTop);
}

TEST(AdmTools, TestPointLayersAlignTogether) {
  AdmBoard b;
  addComp(b.top(), {"U1", 50, 50});
  TQelFeature& tp = addPad(shownLayer(b.step(), LayTestTop), 2, 2, 0.3, "U1", "1");
  TQelFeature& tpb = addPad(shownLayer(b.step(), LayTestBot, false), 3, 3, 0.3, "U1", "2");
  addPad(shownLayer(b.step(), LayCopperTop), 2.2, 1.9, 0.3);
  ASSERT_TRUE(b.adm.FirstPick(AssemblyDataManager::PickBox(mmPt(2, 2), mmPt(2, 2)), toolAlignTP));
  EXPECT_EQ(b.adm.FAlignMode, pkCopper);
  ASSERT_TRUE(b.adm.SecondPick(AssemblyDataManager::PickBox(mmPt(2.2, 1.9), mmPt(2.2, 1.9)), toolAlignTP));
  EXPECT_EQ(tp.Location(), mmPt(2.2, 1.9));
  EXPECT_EQ(tpb.Location(), mmPt(3.2, 2.9));
  EXPECT_TRUE(b.adm.FMod356);
}

// --- key pins and outlines ----------------------------------------------------------------------

namespace {

// The board offset of a component-frame point: bottom instances are mirrored, then turned.
TQelPoint boardOffset(TQelPoint q, double rot, bool bottom) {
  if (bottom) q.X = -q.X;
  if (rot != 0) q.Rotate(float(rot));
  return q;
}

bool near(TQelPoint a, TQelPoint b, int32_t tol) { return std::abs(a.X - b.X) <= tol && std::abs(a.Y - b.Y) <= tol; }

}  // namespace

TEST(AdmTools, KeyPinAndOutlineLandOnTheSamePlaceOfEveryInstance) {
  const TQelPoint pins[3] = {mmPt(-1, 0), mmPt(1, 0), mmPt(0.3, 0.8)};
  const TQelPoint outlineAt = mmPt(0.5, -0.4);
  int checked = 0;
  for (bool focusBottom : {false, true})
    for (int focusRot = 0; focusRot < 360; focusRot += 15) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(focusBottom ? "bottom" : "top").arg(focusRot).toStdString());
      AdmBoard b;
      TQelFeComponent* focused = nullptr;
      std::vector<TQelFeComponent*> all;
      for (bool bottom : {false, true})
        for (int rot = 0; rot < 360; rot += 45) {
          TQelLayerItem& lay = bottom ? b.bottom() : b.top();
          const double x = 10 + rot / 10.0, y = bottom ? 40 : 10;
          TQelFeComponent& c = addComp(lay, {"U", x, y, double(rot), "IC", "SO8", "PART-1"});
          c.SetDes(QStringLiteral("U%1%2").arg(bottom ? 100 : 0).arg(rot));
          for (int p = 0; p < 3; ++p) {
            TQelShape* sh = lay.FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(mm(0.3), ShRound, 0.0f));
            auto pad = std::make_unique<TQelFePadItem>(boardOffset(pins[p], rot, bottom), sh);
            pad->SetPinNr(QString::number(p + 1));
            c.Pins().Add(std::move(pad));
          }
          all.push_back(&c);
        }
      // The focused instance at the rotation under test, placed last.
      TQelLayerItem& flay = focusBottom ? b.bottom() : b.top();
      focused = &addComp(flay, {"U999", 70, 70, double(focusRot), "IC", "SO8", "PART-1"});
      for (int p = 0; p < 3; ++p) {
        TQelShape* sh = flay.FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(mm(0.3), ShRound, 0.0f));
        auto pad = std::make_unique<TQelFePadItem>(boardOffset(pins[p], focusRot, focusBottom), sh);
        pad->SetPinNr(QString::number(p + 1));
        focused->Pins().Add(std::move(pad));
      }
      all.push_back(focused);
      b.refresh();
      b.list.Focus(b.rowOf(focused));
      ASSERT_EQ(b.list.FocusedInstCount(), int(all.size()));

      // Key pin: a click on pin 3 of the focused instance keys pin 3 of every instance.
      TQelPoint at = focused->Location();
      at.AddPoint(boardOffset(pins[2], focusRot, focusBottom));
      ASSERT_TRUE(b.adm.ApplyOutlineOrKeyPin(AssemblyDataManager::PickBox(at, at), true, toolKeyPin));
      for (TQelFeComponent* c : all) {
        EXPECT_TRUE(c->HasKey()) << c->Des().toStdString();
        EXPECT_EQ(c->Pins().GetItem(0)->PinNr(), QStringLiteral("3")) << c->Des().toStdString();
      }
      // Outline: a 1 x 0.6 mm box drawn on the focused instance, centred where drawn, and at the
      // same component-relative place on every other instance.
      TQelPoint centre = focused->Location();
      centre.AddPoint(boardOffset(outlineAt, focusRot, focusBottom));
      ASSERT_TRUE(b.adm.ApplyOutlineOrKeyPin(TQelBox::CreateCentered(mm(1), mm(0.6), centre), false, toolOutline));
      for (TQelFeComponent* c : all) {
        TQelPolygon* o = c->GetOutline(QStringLiteral("Body"));
        ASSERT_TRUE(o) << c->Des().toStdString();
        TQelPoint expected = c->Location();
        expected.AddPoint(boardOffset(outlineAt, c->Rot(), c->Bot()));
        TQelPoint got = o->CalculateBoundingBox().GetCenter();
        got.AddPoint(c->Location());
        EXPECT_TRUE(near(got, expected, 20)) << c->Des().toStdString();
        ++checked;
      }
      EXPECT_TRUE(near(focused->GetOutline(QStringLiteral("Body"))->CalculateBoundingBox().GetCenter(),
                       boardOffset(outlineAt, focusRot, focusBottom), 5));
    }
  EXPECT_EQ(checked, 2 * 24 * 17);
}

TEST(AdmTools, OutlineAndKeyPinRefusals) {
  AdmBoard b;
  TQelFeComponent& c = addComp(b.top(), {"R1", 5, 5});
  b.refresh();
  ScriptedMessages msgs;
  EXPECT_FALSE(b.adm.ApplyOutlineOrKeyPin(TQelBox(0, 0, 10, 10), true, toolOutline));
  b.list.Focus(b.rowOf(&c));
  EXPECT_TRUE(b.adm.ApplyOutlineOrKeyPin(TQelBox(mm(4), mm(4), mm(6), mm(6)), true, toolOutline));
  EXPECT_FALSE(b.adm.ApplyOutlineOrKeyPin(TQelBox(mm(4), mm(4), mm(6), mm(6)), true, toolOutline));
  // Without pins the key pin is a new diamond pad, inserted first.
  EXPECT_TRUE(b.adm.ApplyOutlineOrKeyPin(TQelBox(mm(4), mm(4), mm(4.2), mm(4.2)), true, toolKeyPin));
  ASSERT_EQ(c.Pins().Count(), 1);
  EXPECT_TRUE(c.HasKey());
  EXPECT_EQ(c.Pins().GetItem(0)->Location(), mmPt(-0.9, -0.9));
  EXPECT_EQ(msgs.asked, (QStringList{QStringLiteral("You must select a component in the component list"),
                                     QStringLiteral("This component already has an outline")}));
}

// --- new components -------------------------------------------------------------------------------

TEST(AdmTools, DesignatorChecksAndProposals) {
  AdmBoard b;
  for (const char* d : {"R10", "R11", "R0", "R1C1", "FID1", "FID2"}) addComp(b.top(), {d, 1, 1});
  b.refresh();
  // clang-format off
  const struct { const char* text; const char* title; const char* proposal; } kCases[] = {
    {"",      "Designator not specified", ""},
    {"10R",   "Invalid designator",       ""},
    {"R",     "Invalid designator",       ""},
    {"r10",   "Designator not unique",    "r12"},
    {"R0",    "Designator not unique",    "R1"},
    {"R1C1",  "Designator not unique",    "R1C2"},
    {"R010",  "",                         ""},
    {"C5",    "",                         ""},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const DesignatorCheck r = b.adm.CheckDesignator(QString::fromLatin1(c.text));
    EXPECT_EQ(r.ok, *c.title == 0);
    EXPECT_EQ(r.title, QString::fromLatin1(c.title));
    EXPECT_EQ(r.proposal, QString::fromLatin1(c.proposal));
  }
  EXPECT_EQ(b.adm.CheckDesignator(QStringLiteral("r10")).text,
            QStringLiteral("A component with designator r10 exists. Use the suggested designator (r12) or enter another designator."));
  EXPECT_EQ(b.adm.CheckDesignator(QStringLiteral("7")).text,
            QStringLiteral("A designator must begin with a letter (A..Z) and end with a numeric digit (0..9)."));
  EXPECT_EQ(b.adm.NextFiducialDesignator(), QStringLiteral("FID3"));
}

TEST(AdmTools, AddComponentAndFiducial) {
  AdmBoard b;
  TQelFeComponent& r10 = addComp(b.top(), {"R10", 1, 1, 0, "10k", "0603", "RC0603-10K"});
  r10.SetMnt(QStringLiteral("SMD"));
  b.refresh();
  const DesignatorCheck check = b.adm.CheckDesignator(QStringLiteral("r10"));
  EXPECT_EQ(check.proposal, QStringLiteral("r11"));
  TQelFeComponent* made = b.adm.AddComponentAt(mmPt(3, 4), false, check.proposal, &r10);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Des(), QStringLiteral("R11"));
  EXPECT_EQ(made->ManufPN(), QStringLiteral("RC0603-10K"));
  EXPECT_EQ(made->Mnt(), QStringLiteral("SMD"));
  EXPECT_EQ(made->Location(), mmPt(3, 4));
  EXPECT_TRUE(b.adm.FModTop);
  EXPECT_GE(b.rowOf(made), 0);

  AdmBoard f;
  TQelLayerItem& bot = f.bottom();
  addComp(bot, {"F7", 1, 1}).SetStyle(csFid);
  addComp(bot, {"F8", 2, 1}).SetStyle(csFid);
  f.refresh();
  EXPECT_EQ(f.adm.NextFiducialDesignator(), QStringLiteral("F9"));
  TQelFeComponent* fid = f.adm.AddComponentAt(mmPt(5, 5), true, f.adm.NextFiducialDesignator(), nullptr);
  ASSERT_TRUE(fid);
  EXPECT_EQ(fid->Style(), csFid);
  EXPECT_TRUE(fid->Bot());
  EXPECT_TRUE(f.adm.FModBot);
}

TEST(AdmTools, PanelPicksSearchAFlatCopyThatFollowsVisibility) {
  auto board = std::make_unique<TQelBoard>(true);
  TQelStepItem& step = *board->Step();
  addComp(shownLayer(step, LayCompTop), {"U1", 5, 5});
  TQelLayerItem& outline = shownLayer(step, LayOutline);
  TQelShape* brush = outline.FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(mm(0.2), ShRound, 0.0f));
  const TQelPoint c[] = {mmPt(0, 0), mmPt(10, 0), mmPt(10, 10), mmPt(0, 10)};
  for (int i = 0; i < 4; ++i) outline.AddFeature(std::make_unique<TQelFeLine>(c[i], c[(i + 1) % 4], brush));
  board->CalculateBoundingBox(true);
  std::unique_ptr<TQelStepContainer> panel = TQelStepItem::EmbedStep(board->SetStep(nullptr), 2, 1, mm(2), TQelBox(mm(5), mm(5), mm(5), mm(5)),
                                                                     mmPt(2, 2), false, false, false, false, PCSNormal, false, false,
                                                                     false, false, false);
  TQelStepContainer* p = panel.get();
  board->SetStep(std::move(panel));
  board->CalculateBoundingBox(true);
  CompList list;
  AssemblyDataManager adm(list);
  adm.SetBoard(board.get());
  // Both boards' U1 are found in the flat copy, each where its board lies.
  int found = 0;
  TQelStepItem* flat = adm.SearchStep();
  ASSERT_NE(flat, board->Step());
  EXPECT_EQ(adm.SearchStep(), flat);  // kept between picks
  const TQelLayerItem* comps = flat->FLayers.GetFirstItemWithLayerID(LayCompTop);
  ASSERT_TRUE(comps);
  for (qsizetype s = 0; s < comps->SetCount(); ++s)
    for (qsizetype i = 0; i < comps->FSets.GetItem(s)->FeatureCount(); ++i) {
      const TQelPoint at = comps->FSets.GetItem(s)->FFeatures.GetItem(i)->Location();
      EXPECT_TRUE(adm.FindComponentAt(AssemblyDataManager::PickBox(at, at)));
      ++found;
    }
  EXPECT_EQ(found, 2);
  // Hiding the component layer in the panel (its own layer and its boards', as the viewer does)
  // hides it in the kept copy too.
  if (TQelLayerItem* own = p->FLayers.GetFirstItemWithLayerID(LayCompTop)) own->FLayerID.SetVisible(false);
  for (qsizetype e = 0; e < p->FEmbeddeds.Count(); ++e)
    if (TQelLayerItem* l = p->FEmbeddeds.GetItem(e)->FLayers.GetFirstItemWithLayerID(LayCompTop)) l->FLayerID.SetVisible(false);
  const TQelPoint at = comps->FSets.GetItem(0)->FFeatures.GetItem(0)->Location();
  EXPECT_FALSE(adm.FindComponentAt(AssemblyDataManager::PickBox(at, at)));
  EXPECT_EQ(adm.SearchStep(), flat);
}
