// The designer's editing tools without a window: selection-driven modes, fiducials, deleting,
// width and height, transfers, tooling holes, the reduction panel's actions and the footprint
// tools.
#include "StencilPasteFixture.h"
#include "StencilStrokedBoard.h"
#include "board/QelFeComponent.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "stencil/uStencilPublishSet.h"
#include "stencil/uStencilSplitFunctions.h"

#include "ScopedUserFormat.h"
#include <gtest/gtest.h>

namespace {

using Fixture = PasteFixtureOf<>;

// Puts a copy of the opening's box on the selection layer, as a click on it would.
void select(Fixture& f, const TQelFeature* opening) {
  // The parameter only has its BoundBox read, so that box must already be calculated when a test
  // calls this.
  TQelLayerItem& sel = f.layer(4097);
  const TQelBox b = opening->BoundBox;
  // pad takes a centre and a size, so the edges are converted back: an opening from 4.5 to 5.5 mm
  // gives centre 5 mm and width 1 mm. The halving is integer division, so a box whose edges add up
  // to an odd number lands half a unit off.
  f.pad(4097, (b.W + b.E) / 2, (b.S + b.N) / 2, b.E - b.W, b.N - b.S);
  // The layer's own box has to follow the added pad, because tests read it back as the drawn box,
  // as the width and height test does with fSelectBox.
  sel.CalculateBoundingBox(true);
}

// Flattens the layer set by set, in storage order, and the tests index into the result on that
// basis. The pointers are borrowed from the layer, so the list has to be fetched again after an
// action that removes or replaces openings.
std::vector<const TQelFeature*> features(const TQelLayerItem& l) {
  std::vector<const TQelFeature*> out;
  for (qsizetype s = 0; s < l.SetCount(); ++s)
    for (qsizetype i = 0; i < l.FSets.GetItem(s)->FeatureCount(); ++i) out.push_back(l.FSets.GetItem(s)->FFeatures.GetItem(i));
  return out;
}

// Compares X alone and exactly, and returns the first match in set order. Two openings above each
// other cannot be told apart this way, and null comes back when nothing matches, so callers that
// dereference the result rely on the opening being there.
const TQelFeature* at(const TQelLayerItem& l, int32_t x) {
  for (const TQelFeature* f : features(l))
    if (f->Location().X == x) return f;
  return nullptr;
}

// One mm is 1,000,000 units, so a square mm is 10^12 units. That is beyond 32 bits, hence the
// product is formed in double.
double mm2(const TQelFeature* f) { return double(f->Area()) / (double(kMm) * kMm); }

// A stroke from (x, y) to (x + 2.5 mm, y) with a round brush of d on the layer's last set: an
// oblong opening.
void stroke(Fixture& f, int32_t id, int32_t x, int32_t y, int32_t d) {
  // The set is added only when the layer has none, since LastSet needs one to exist. The brush
  // belongs to the layer's shape list and the line merely points to it. With d = 1 mm the drawn
  // outline is 3.5 mm long and 1 mm high, as the round ends add half a brush at either side.
  TQelLayerItem& l = f.layer(id);
  if (l.SetCount() == 0) l.AddSetItem(0);
  TQelShape* brush = l.FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(d, ShRound, 0.0f));
  auto line = std::make_unique<TQelFeLine>(TQelPoint(x, y), TQelPoint(x + 2500000, y), brush);
  line->CalculateBoundingBox();
  l.LastSet()->AddFeature(std::move(line));
}

}  // namespace

// A box whose second opening cannot be adjusted (its corner cut overflows the aperture key)
// leaves the first one as it was; the earlier box keeps its adjustment.
TEST(SetSelectedAsGMode, AFailingBoxChangesNothingOfItsOwn) {
  Fixture f;
  f.d.fSelectList = std::make_unique<TStencilSelectionList>();
  f.d.FGMode = gmSelctiveAdjust;
  f.d.FSelectMode = smSelect;
  f.d.controls.adjustSelected.checked.top = true;
  // The value is a percentage of the area, not of the side: -20 takes a 1 mm square from 1.0 to
  // 0.8 square mm, which is what the check on the last set expects.
  f.d.controls.adjustValue = -20;
  f.set(StLayerPasteTop, QStringLiteral("SolderPasteTop"), 1000);
  f.pad(StLayerPasteTop, -20 * kMm, 0, kMm, kMm);
  // This opening shares the second box with the large one and is stored before it, so there is a
  // change to take back when the large one fails. Stored the other way round, the test could pass
  // without any restoring.
  f.pad(StLayerPasteTop, 0, 0, kMm, kMm);
  f.pad(StLayerPasteTop, 0, 0, 10 * kMm, 10 * kMm,
        std::make_unique<TQelShRounded>(10 * kMm, 10 * kMm, 3 * kMm, ShRound, 0.0f, true, true, true, true));
  f.layer(StLayerPasteTop).CalculateBoundingBox(true);
  // The boxes are placed in the order they are meant to be handled: the one at -20 mm holds a
  // single adjustable opening, the one at the origin holds the small opening and the one that
  // fails.
  f.pad(4097, -20 * kMm, 0, kMm, kMm);
  f.pad(4097, 0, 0, 10 * kMm, 10 * kMm);
  f.d.SetSelectedAsGMode(&f.step());

  ASSERT_EQ(f.asked.size(), 1);
  EXPECT_TRUE(f.asked[0].startsWith(QStringLiteral("Error in SetSelectedAsGMode-loop")));
  const TQelLayerItem& paste = f.layer(StLayerPasteTop);
  // Adjusted openings move to a set of their own behind the original one. Two sets therefore mean
  // the original plus that of the first box; a third would be a leftover of the failed box.
  ASSERT_EQ(paste.SetCount(), 2) << "the first box's set, no set of the failed one";
  EXPECT_NEAR(mm2(paste.LastSet()->FFeatures.GetItem(0)), 0.8, 0.001) << "the first box applied";
  EXPECT_EQ(paste.LastSet()->FeatureCount(), 1);
  const TQelListFeature& kept = paste.FSets.GetItem(0)->FFeatures;
  // Of the three openings the one at -20 mm has gone to the new set, so two remain here in their
  // old order, the 1 mm one first and the 10 mm one second.
  ASSERT_EQ(kept.Count(), 2);
  EXPECT_DOUBLE_EQ(mm2(kept.GetItem(0)), 1.0) << "the failed box's first opening is put back";
  EXPECT_EQ(kept.GetItem(1)->Location(), TQelPoint(0, 0));
  // Two boxes were handled but the selection list has one entry, so the failed box leaves no trace
  // in the log either.
  EXPECT_EQ(f.d.fSelectList->Count(), 1);
}

// Manual selection on paste moves, on copper copies; the captions follow; "Unselect all" brings
// both back to paste (the copper pad as a copy).
TEST(Fiducials, ManualSelectionCaptionsAndUnselectAll) {
  Fixture f;
  f.d.fSelectList = std::make_unique<TStencilSelectionList>();
  f.d.FGMode = gmSelectFiducials;
  f.d.FSelectMode = smSelect;
  f.pad(StLayerPasteTop, 0, 0, kMm, kMm);
  f.pad(StLayerPasteTop, 5 * kMm, 0, kMm, kMm);
  f.pad(1280, 9 * kMm, 0, 2 * kMm, 2 * kMm);
  // The boxes of both layers are brought up to date after the pads are added, before the selection
  // code looks for openings in them.
  f.layer(StLayerPasteTop).CalculateBoundingBox(true);
  f.layer(1280).CalculateBoundingBox(true);
  // The candidate is entered by hand at the centre of the first pad, with an ID that is not taken
  // from that pad. Selecting the pad must then bring the number of assumed fiducials from one down
  // to zero.
  f.d.fPosFidList.Add(std::make_unique<TStFiducialItem>(TQelPoint(0, 0), 1, true, 1, kMm));

  f.d.controls.fiducialPaste.checked.top = true;
  select(f, at(f.layer(StLayerPasteTop), 0));
  f.d.SetSelectedAsGMode(&f.step());
  EXPECT_EQ(features(f.layer(StLayerPasteTop)).size(), 1u) << "moved off the paste layer";
  EXPECT_EQ(f.layer(StLayerFiducialsTop).FeatureCount(), 1);
  EXPECT_EQ(f.d.fFidTopCnt, 1);
  EXPECT_EQ(f.d.fiducialPanel.pasteTopHint, QStringLiteral("Fiducial count top side: 1"));
  EXPECT_EQ(f.d.fiducialPanel.possTop, QStringLiteral("Show assumed fiducials top side (0)"))
      << "the inferred fiducial at the box centre counts as chosen";
  EXPECT_TRUE(f.d.fiducialPanel.unselectEnabled);
  EXPECT_EQ(f.d.fSelectList->Items(0)->fSelectType, QStringLiteral("FiducialTop"));

  // The box of the first selection is cleared so that the next call handles the copper pad's box
  // alone. The two side radios are swapped with it, as they decide which layer the selection is
  // applied to.
  f.layer(4097).Clear();
  f.d.controls.fiducialPaste.checked.top = false;
  f.d.controls.fiducialCopper.checked.top = true;
  select(f, at(f.layer(1280), 9 * kMm));
  f.d.SetSelectedAsGMode(&f.step());
  EXPECT_EQ(f.layer(1280).FeatureCount(), 1) << "copper is copied, never moved";
  // The count runs over both sources: one fiducial moved from paste plus one copied from copper.
  EXPECT_EQ(f.d.fFidTopCnt, 2);

  f.d.DeleteAllFiducials();
  // StencilLayer gives null for a layer that is not there, which tells a removed fiducial layer
  // from one that is merely empty.
  EXPECT_EQ(StencilLayer(*f.board, StLayerFiducialsTop), nullptr);
  // Three openings: the one at 5 mm that was never chosen, the one at the origin moved back, and
  // the 2 mm copper pad, which was not on paste before.
  EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 3);
  ASSERT_NE(at(f.layer(StLayerPasteTop), 9 * kMm), nullptr);
  EXPECT_DOUBLE_EQ(mm2(at(f.layer(StLayerPasteTop), 9 * kMm)), 4.0);
  EXPECT_EQ(f.d.fiducialPanel.labTop, QStringLiteral("Fiducials for PCB top side: 0"));
  EXPECT_FALSE(f.d.fiducialPanel.unselectEnabled);
}

// Runs one set of pads through both candidate lists. The inferred list holds the pads at 0 and 50
// mm, the panel list the overlapping pair near 100 mm and one entry without a pad. Setting the
// first list and then the second as fiducials must add up to four and leave the square pad on
// paste.
TEST(Fiducials, InferredSetAllAndMergedPanelBoxes) {
  Fixture f;
  f.d.fSelectList = std::make_unique<TStencilSelectionList>();
  f.d.fisPT = true;
  // Builds a new aperture per call because pad takes ownership of what it is given. That the
  // fiducials still end up with one shared aperture is checked further down.
  auto round = [] { return std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f); };
  const TQelFeature* a = f.pad(StLayerPasteTop, 0, 0, kMm, kMm, round());
  const TQelFeature* b = f.pad(StLayerPasteTop, 50 * kMm, 0, kMm, kMm, round());
  const TQelFeature* c = f.pad(StLayerPasteTop, 100 * kMm, 0, kMm, kMm, round());
  // The centres are 0.8 mm apart and the pads 1 mm wide, so this pair overlaps by 0.2 mm and its
  // boxes have to be merged.
  const TQelFeature* d = f.pad(StLayerPasteTop, 100 * kMm + 800000, 0, kMm, kMm, round());
  // In neither candidate list, so it is the one opening left on paste at the end.
  f.pad(StLayerPasteTop, 30 * kMm, 0, kMm, kMm);
  f.layer(StLayerPasteTop).CalculateBoundingBox(true);
  for (const TQelFeature* p : {a, b})
    f.d.fPosFidList.Add(std::make_unique<TStFiducialItem>(p->Location(), p->ID(), true, 1, kMm));
  for (const TQelFeature* p : {c, d})
    f.d.fPanelFidList.Add(std::make_unique<TStFiducialItem>(p->Location(), p->ID(), true, 1, kMm));
  // No pad has this ID. The entry checks that a candidate whose opening has gone does not upset
  // the box collection or the count of fiducials set.
  f.d.fPanelFidList.Add(std::make_unique<TStFiducialItem>(TQelPoint(7, 7), -99, true, 1, kMm));

  const std::vector<TQelBox> boxes = f.d.CollectPanelFiducialBoxes(true);
  ASSERT_EQ(boxes.size(), 2u) << "the touching pair merges; a lost pad keeps its empty box";
  // The merged box reaches from the left edge of the first pad to the right edge of the second:
  // 99.5 mm to 101.3 mm, and half a pad above and below the axis.
  EXPECT_EQ(boxes[0], TQelBox(100 * kMm - kMm / 2, -kMm / 2, 100 * kMm + 800000 + kMm / 2, kMm / 2));

  EXPECT_EQ(f.d.HighlightFiducialCandidates(true, false, true), 2);
  f.d.ApplyFiducialCandidates(false, true, StencilDesigner::CandidateAction::SetAll);
  EXPECT_EQ(f.d.fFidTopCnt, 2);
  EXPECT_EQ(f.d.fiducialPanel.possTop, QStringLiteral("Show assumed fiducials top side (0)"));
  EXPECT_FALSE(f.d.fiducialPanel.possTopEnabled);
  EXPECT_EQ(f.d.fiducialPanel.pasteTopHint, QStringLiteral("Fiducial count top side: 2"));
  const auto fids = features(f.layer(StLayerFiducialsTop));
  ASSERT_EQ(fids.size(), 2u);
  EXPECT_EQ(fids[0]->Shape(), fids[1]->Shape()) << "identical fiducials share one aperture";
  EXPECT_EQ(f.layer(4097).FeatureCount(), 0) << "the inferred ones end with the selection cleared";

  f.d.ApplyFiducialCandidates(true, true, StencilDesigner::CandidateAction::SetAll);
  // Two inferred and two panel fiducials. The panel list had three entries, but the one without a
  // pad adds nothing.
  EXPECT_EQ(f.d.fFidTopCnt, 4);
  EXPECT_EQ(f.layer(4097).FeatureCount(), 4) << "the panel ones end shown with the fiducial layer";
  EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 1);
  EXPECT_EQ(f.d.fiducialPanel.panelTop, QStringLiteral("Show top fiducials in panel frame (0)"));
  EXPECT_EQ(f.d.fSelectList->Items(f.d.fSelectList->Count() - 1)->fSelectType,
            QStringLiteral("Set all Panel fiducials as fiducials."));
}

namespace {
// Two round 1 mm openings (the fiducial candidates, at 0 and 50 mm) and a square one between
// them on the top paste layer, with a selection list; returns the two candidates.
std::pair<const TQelFeature*, const TQelFeature*> twoCandidatesAndASquare(Fixture& f) {
  // The selection list has to exist before an action is applied, since the tests read the logged
  // text from its last entry.
  f.d.fSelectList = std::make_unique<TStencilSelectionList>();
  f.d.fisPT = true;
  auto round = [] { return std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f); };
  const TQelFeature* a = f.pad(StLayerPasteTop, 0, 0, kMm, kMm, round());
  const TQelFeature* b = f.pad(StLayerPasteTop, 50 * kMm, 0, kMm, kMm, round());
  f.pad(StLayerPasteTop, 30 * kMm, 0, kMm, kMm);
  f.layer(StLayerPasteTop).CalculateBoundingBox(true);
  // Both pointers are borrowed from the paste layer. The callers read place and ID from them while
  // filling a candidate list, before an action can take the openings off the layer.
  return {a, b};
}
}  // namespace

// "Delete all possible fiducials" takes the highlighted candidates off the paste layer and forgets
// them; the other openings stay.
TEST(Fiducials, DeleteAllPossibleFiducialsRemovesTheHighlightedOpenings) {
  Fixture f;
  const auto [a, b] = twoCandidatesAndASquare(f);
  for (const TQelFeature* p : {a, b})
    f.d.fPosFidList.Add(std::make_unique<TStFiducialItem>(p->Location(), p->ID(), true, 1, kMm));

  // Highlighting comes first because the action that follows works on the highlighted candidates.
  // The arguments pick the top side, the inferred rather than the panel list, and switch the
  // highlight on.
  ASSERT_EQ(f.d.HighlightFiducialCandidates(true, false, true), 2);
  f.d.ApplyFiducialCandidates(false, true, StencilDesigner::CandidateAction::DeleteAll);
  const auto kept = features(f.layer(StLayerPasteTop));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]->Location(), TQelPoint(30 * kMm, 0));
  // The candidates are dropped together with their openings; an entry left behind would be counted
  // and offered again.
  EXPECT_EQ(f.d.fPosFidList.CountSide(true), 0);
  EXPECT_EQ(StencilLayer(*f.board, StLayerFiducialsTop), nullptr) << "deleted, not made fiducials";
  EXPECT_EQ(f.d.fSelectList->Items(f.d.fSelectList->Count() - 1)->fSelectType,
            QStringLiteral("Delete all possible fids."));
}

// A panel report's fiducial marks find their openings by place and size; a bad mark, or an opening
// of another size at a mark's place, is no panel fiducial.
TEST(Fiducials, PanelReportMarksMatchOpeningsByPlaceAndSize) {
  Fixture f;
  f.d.fisPT = true;
  auto round = [](int32_t d) { return std::make_unique<TQelShBasic>(d, ShRound, 0.0f); };
  // Each mark below has one reason to match or fail. This pad agrees in place and size. The pad at
  // 20 mm is 1.2 mm wide where the report says 1. The one at 30 mm is named on a BAD line. The one
  // at 40 mm is marked for the bottom side.
  const TQelFeature* mark = f.pad(StLayerPasteTop, 10 * kMm, 5 * kMm, kMm, kMm, round(kMm));
  f.pad(StLayerPasteTop, 20 * kMm, 5 * kMm, 1200000, 1200000, round(1200000));
  f.pad(StLayerPasteTop, 30 * kMm, 5 * kMm, kMm, kMm, round(kMm));
  f.pad(StLayerPasteTop, 40 * kMm, 5 * kMm, kMm, kMm, round(kMm));
  stroke(f, StLayerPasteTop, 50 * kMm, 5 * kMm, kMm);  // starts at a mark, but no flash
  f.d.LoadPanelReport(
      QStringLiteral("FID=X10 Y5 SIZE1 ROUND TOP (SW X10 Y5)\n"
                     "FID=X20 Y5 SIZE1 ROUND TOP (SW X20 Y5)\n"
                     "BAD=X30 Y5 SIZE1 ROUND TOP BOARD (SW X30 Y5)\n"
                     "FID=X40 Y5 SIZE1 ROUND BOTTOM (SW X40 Y5)\n"
                     "FID=X50 Y5 SIZE1 ROUND TOP (SW X50 Y5)\n"));
  ASSERT_EQ(f.d.fPanelFidList.Count(), 1);
  EXPECT_EQ(f.d.fPanelFidList.Items(0)->Location(), TQelPoint(10 * kMm, 5 * kMm));
  // The entry keeps the opening's ID as well as its place, which is how the opening is found again
  // when candidates are highlighted or applied.
  EXPECT_EQ(f.d.fPanelFidList.Items(0)->FeatId(), mark->ID());
  EXPECT_TRUE(f.d.fPanelFidList.Items(0)->top());

  // The inferred ones skip the pad the report already names: it is offered under the panel
  // button only.
  f.d.FindPossibleFiducials(true);
  QList<int32_t> inferred;
  for (qsizetype i = 0; i < f.d.fPosFidList.Count(); ++i)
    inferred << f.d.fPosFidList.Items(i)->Location().X / kMm;
  // Integer division turns the places into whole mm. The 1.2 mm flash at 20 mm is accepted here
  // although it failed against the report's 1 mm, the pad at 10 mm is already a panel fiducial,
  // and the stroke at 50 mm is no flash.
  EXPECT_EQ(inferred, (QList<int32_t>{20, 30, 40}));
  f.d.UpdateFiducialCaptions();
  EXPECT_EQ(f.d.fiducialPanel.possTop, QStringLiteral("Show assumed fiducials top side (3)"));
  EXPECT_EQ(f.d.fiducialPanel.panelTop, QStringLiteral("Show top fiducials in panel frame (1)"));
}

// Only a round flash is a fiducial candidate: 1 mm openings that merely look round (a rounded
// rectangle with full corners, a ring) are not, nor is an oblong opening stroked with a 1 mm
// round brush, although its brush is a round aperture of fiducial size.
TEST(Fiducials, NoInferredFiducialsWithoutARoundFlash) {
  Fixture f;
  // Corners of 0.5 mm on a 1 mm square leave no straight edge, so the outline is a full circle.
  // The aperture's type, not its outline, must decide.
  f.pad(StLayerPasteTop, 0, 0, kMm, kMm,
        std::make_unique<TQelShRounded>(kMm, kMm, kMm / 2, ShRound, 0.0f, true, true, true, true));
  f.pad(StLayerPasteTop, 10 * kMm, 0, kMm, kMm,
        std::make_unique<TQelShDonut>(kMm, kMm / 4, ShRound, 0.0f));
  f.pad(StLayerPasteTop, 20 * kMm, 0, kMm, kMm, std::make_unique<TQelShBasic>(kMm, ShSquare, 0.0f));
  // The brush is the same round 1 mm aperture that would qualify as a flash, so a search through
  // the apertures alone would wrongly take it.
  stroke(f, StLayerPasteTop, 30 * kMm, 0, kMm);
  f.d.FindPossibleFiducials(true);
  EXPECT_EQ(f.d.fPosFidList.Count(), 0);

  // With a 1 mm round flash beside them, that flash alone is the candidate.
  f.pad(StLayerPasteTop, 40 * kMm, 0, kMm, kMm, std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f));
  // A second search over the same layer has to end with one entry, so the shapes rejected before
  // stay rejected when a real candidate is present.
  f.d.FindPossibleFiducials(true);
  ASSERT_EQ(f.d.fPosFidList.Count(), 1);
  EXPECT_EQ(f.d.fPosFidList.Items(0)->Location(), TQelPoint(40 * kMm, 0));
}

// "Cut all" leaves the openings as they are, "Delete all" of the panel marks removes them; either
// forgets only that side's candidates and logs its own text.
TEST(Fiducials, CutAllKeepsTheOpeningsPanelDeleteAllRemovesThem) {
  using A = StencilDesigner::CandidateAction;
  // The combinations the test of the inferred \"Delete all\" does not cover. pasteLeft lists the X
  // places in mm, in rising order, that must remain on paste.
  const struct {
    bool panel;
    A action;
    const char* log;
    QList<int32_t> pasteLeft;
  } cases[] = {
      {false, A::CutAll, "Cut all possible fiducials as normal holes.", {0, 30, 50}},
      {true, A::CutAll, "Cut all panel fiducials as normal holes.", {0, 30, 50}},
      {true, A::DeleteAll, "Delete all panel fiducials.", {30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    // A new fixture per case, since an action changes the paste layer, the lists and the log.
    Fixture f;
    const auto [a, b] = twoCandidatesAndASquare(f);
    TStFiducialList& list = c.panel ? f.d.fPanelFidList : f.d.fPosFidList;
    for (const TQelFeature* p : {a, b})
      list.Add(std::make_unique<TStFiducialItem>(p->Location(), p->ID(), true, 1, kMm));
    // A candidate of the bottom side with an ID that belongs to no opening. It must survive the
    // action on the top side, and it must not be counted among the two highlighted ones.
    list.Add(std::make_unique<TStFiducialItem>(TQelPoint(5 * kMm, 5 * kMm), -7, false, 1, kMm));

    ASSERT_EQ(f.d.HighlightFiducialCandidates(true, c.panel, true), 2);
    // Reset after the setup, so that a true flag further down can only come from the action
    // itself.
    f.d.fIsProductChange = false;
    f.d.ApplyFiducialCandidates(c.panel, true, c.action);
    QList<int32_t> left;
    for (const TQelFeature* p : features(f.layer(StLayerPasteTop))) left << p->Location().X / kMm;
    // The openings are stored as 0, 50, 30, the square one last. Sorting makes the comparison
    // depend on what is left and not on the storage order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.pasteLeft);
    EXPECT_EQ(StencilLayer(*f.board, StLayerFiducialsTop), nullptr) << "nothing becomes a fiducial";
    EXPECT_EQ(list.CountSide(true), 0);
    EXPECT_EQ(list.CountSide(false), 1) << "the other side keeps its candidates";
    EXPECT_EQ(f.layer(4097).FeatureCount(), 0);
    EXPECT_EQ(f.d.FGMode, gmNone);
    EXPECT_TRUE(f.d.fIsProductChange);
    EXPECT_EQ(f.d.fSelectList->Items(f.d.fSelectList->Count() - 1)->fSelectType,
              QString::fromLatin1(c.log));
    EXPECT_FALSE(c.panel ? f.d.fiducialPanel.panelTopEnabled : f.d.fiducialPanel.possTopEnabled);
  }
}

// A confirmed undelete empties the store, so a second one brings nothing twice.
TEST(DeleteUndelete, DeleteThenUndeleteTwiceNeverDuplicates) {
  Fixture f;
  f.d.FGMode = gmDeleteObjects;
  // In this mode the openings are taken from the boxes on the selection layer, so the test sets no
  // drawn box. A plain select goes by the last drawn box instead.
  f.d.FSelectMode = smSelectAdd;
  f.d.controls.deleteSide.checked.top = true;
  f.pad(StLayerPasteTop, 0, 0, 2 * kMm, 2 * kMm);
  f.pad(StLayerPasteTop, 0, 0, kMm / 2, kMm / 2);  // inside the first one's box
  f.pad(StLayerPasteTop, 10 * kMm, 0, kMm, kMm);
  f.layer(StLayerPasteTop).CalculateBoundingBox(true);
  // The first opening is 2 mm wide, so its box runs from -1 to 1 mm and encloses the 0.5 mm
  // opening. One click therefore deletes two of the three openings.
  select(f, features(f.layer(StLayerPasteTop))[0]);
  f.d.DeleteSelected();
  EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 1) << "the small opening inside goes too";
  EXPECT_TRUE(f.d.fIsDeletedTop);
  EXPECT_TRUE(f.d.modeControls.undeleteEnabled);

  // The fixture answers every question with this value: 101 is No, 100 is Yes.
  f.answer = 101;
  f.d.Undelete();
  EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 1) << "No restores nothing";
  // The first round brings the two deleted openings back, from one to three. The second must leave
  // the count at three, which holds because the store was emptied by the first.
  for (int round = 0; round < 2; ++round) {
    f.answer = 100;
    f.d.Undelete();
    EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 3) << "round " << round;
  }
  EXPECT_FALSE(f.d.modeControls.undeleteEnabled);
  // This layer is the top side's store of deleted openings.
  EXPECT_EQ(f.layer(2048).FeatureCount(), 0);
  EXPECT_EQ(f.asked.last(), QStringLiteral("Do you want to transfer all selected objects back to stencil top side?"));
}

// Applies the default change to a 1 mm by 2 mm opening: the shorter side goes from 1,000,000 to
// 990,000 units, while the longer side and the centre stay.
TEST(WidthHeightEdit, DefaultsShrinkTheShorterSideByOnePercent) {
  Fixture f;
  f.d.FGMode = gmEditWidthHeight;
  f.d.FSelectMode = smSelect;
  f.d.controls.widthHeightSide.checked.top = true;
  f.pad(StLayerPasteTop, 0, 0, kMm, 2 * kMm);
  f.layer(StLayerPasteTop).CalculateBoundingBox(true);
  select(f, features(f.layer(StLayerPasteTop))[0]);
  // A mouse drag would leave its box here. The test calls no mouse handler, so it sets the box by
  // hand to that of the selected opening.
  f.d.fSelectBox = f.layer(4097).BoundBox();
  f.d.EditWidthHeightApply(0, -1);
  const auto now = features(f.layer(StLayerPasteTop));
  ASSERT_EQ(now.size(), 1u);
  const TQelBox b = now[0]->BoundBox;
  // Smaller and larger side are compared instead of width and height, so the result holds
  // whichever way the new aperture is oriented.
  EXPECT_EQ(std::min(b.GetWidth(), b.GetHeight()), 990000);
  EXPECT_EQ(std::max(b.GetWidth(), b.GetHeight()), 2 * kMm);
  EXPECT_EQ(now[0]->Location(), TQelPoint(0, 0));
}

namespace {

// Common start of the transfer tests: a drill layer with 0.8 mm holes at 0 and 5 mm as the source,
// and a top paste layer with one opening as the target. The tests choose a source and a box
// through take and then look at the selection and the staged copies.
struct TransferFixture : Fixture {
  TransferFixture() {
    d.fSelectList = std::make_unique<TStencilSelectionList>();
    d.FGMode = gmTransfereObjects;
    d.FSelectMode = smSelect;
    d.controls.transferSide.checked.top = true;
    d.fIsFormActivated = true;
    // Far from both holes, so the boxes drawn round them do not touch it. It is the one opening
    // that must remain after the transfers are undone.
    pad(StLayerPasteTop, 50 * kMm, 50 * kMm, kMm, kMm);
    TQelLayerItem& drill = layer(StLayerDrillThrough);
    drill.AddSetItem(0);
    // Both holes point to this one tool, which the drill layer's shape list owns.
    TQelShape* tool = drill.FShapes.GetOrAddShape(std::make_unique<TQelShDrillTool>(800000, true));
    for (const int x : {0, 5}) {
      auto hole = std::make_unique<TQelFeHoleItem>(TQelPoint(x * kMm, 0), tool, true);
      hole->CalculateBoundingBox();
      drill.LastSet()->AddFeature(std::move(hole));
    }
    drill.CalculateBoundingBox(true);
  }
  // The source layer has to be set before the call, because TransferSelect gets the box alone. The
  // result is the number of features selected.
  int take(int32_t layerId, const TQelBox& box) {
    d.fSelectedLayerID = layerId;
    return d.TransferSelect(box);
  }
};

}  // namespace

TEST(Transfer, HolesBecomeRoundPadsBySizeOption) {
  const struct {
    const char* name;
    bool oversize, scale;
    double value;
    int32_t width;
  } cases[] = {{"1:1", false, false, 0, 800000}, {"Oversize 0.1 mm", true, false, 0.1, 900000}, {"Scale 1.5", false, true, 1.5, 1200000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferFixture f;
    // The option that is not in use gets its neutral value, 0 mm to add or a factor of 1. An 0.8
    // mm hole thus becomes 0.8 mm at 1:1, 0.9 mm with 0.1 mm added, and 1.2 mm at a scale of 1.5.
    f.d.transfer = {c.oversize, c.scale, c.oversize ? c.value : 0.0, c.scale ? c.value : 1.0};
    // The box ends at 1 mm, so the hole at 5 mm stays out and exactly one is taken.
    EXPECT_EQ(f.take(StLayerDrillThrough, TQelBox(-kMm, -kMm, kMm, kMm)), 1);
    const auto sel = features(f.layer(4097));
    ASSERT_EQ(sel.size(), 1u);
    // The cast proves that the drill tool has been replaced by an ordinary aperture, which is what
    // a paste layer needs.
    const auto* shape = dynamic_cast<const TQelShBasic*>(sel[0]->Shape());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Width(), c.width);
    EXPECT_TRUE(f.d.acceptTransferEnabled);
    EXPECT_EQ(f.layer(2051).FeatureCount(), 1) << "staged";
  }
}

// "Selection Add" grows only the new box's hits, never the earlier ones again.
TEST(Transfer, SelectionAddGrowsOnlyTheNewHits) {
  TransferFixture f;
  for (const int x : {0, 5}) f.pad(1280, x * kMm, 0, kMm, kMm);
  f.layer(1280).CalculateBoundingBox(true);
  // Adds 0.1 mm to the width, which makes a double treatment visible: the first pad would measure
  // 1.2 mm after the second box instead of 1.1 mm.
  f.d.transfer = {true, false, 0.1, 1.0};
  f.take(1280, TQelBox(-kMm, -kMm, kMm, kMm));
  f.d.FSelectMode = smSelectAdd;
  f.take(1280, TQelBox(4 * kMm, -kMm, 6 * kMm, kMm));
  const auto sel = features(f.layer(4097));
  ASSERT_EQ(sel.size(), 2u);
  for (const TQelFeature* p : sel) EXPECT_EQ(p->BoundBox.GetWidth(), 1100000);
  EXPECT_EQ(features(f.layer(1280))[0]->BoundBox.GetWidth(), kMm) << "the source keeps its size";
}

// A click on a copper layer far from the origin, as a customer's board lies: the pad under the
// point, not the track that ends on it nor the whole layer; select similar says what to do when
// the click or box marks too much, and only updates the guidance when it marks nothing.
TEST(Transfer, AClickTakesTheFeatureUnderThePoint) {
  // The place is large enough that code measuring from the origin would miss. 250 mm is
  // 250,000,000 units, still well inside 32 bits.
  const TQelPoint o(250 * kMm, 180 * kMm);
  const auto pt = [&](double x, double y) {
    return TQelPoint(o.X + int32_t(x * kMm), o.Y + int32_t(y * kMm));
  };
  // clang-format off
  const struct { const char* name; TSelectMode mode; TQelPoint down, up; int selected; const char* said; } cases[] = {
      {"OnAPad",                 smSelect,        pt(0, 0),   pt(0, 0),   1, nullptr},
      {"OnTheTrackAlone",        smSelect,        pt(3, 0),   pt(3, 0),   1, nullptr},
      {"OnBareBoard",            smSelect,        pt(0, 5),   pt(0, 5),   0, nullptr},
      {"SimilarOnAPad",          smSelectSimilar, pt(0, 0),   pt(0, 0),   3, nullptr},
      {"SimilarOnBareBoard",     smSelectSimilar, pt(0, 5),   pt(0, 5),   0, nullptr},
      {"SimilarBoxOverNothing",  smSelectSimilar, pt(1, 4),   pt(3, 6),   0, nullptr},
      {"SimilarBoxOverTwo",      smSelectSimilar, pt(-1, -1), pt(3, 1),   0, "Only mark 1 object"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferFixture f;
    TQelLayerItem& copper = f.layer(1280);
    // Three equal pads, 1.5 mm wide. The first covers -0.75 to 0.75 mm and the second 1.25 to 2.75
    // mm, so a click at 3 mm meets the track alone, while a click at 0 meets both a pad and the
    // track's end.
    for (const double x : {0.0, 2.0, 10.0}) f.pad(1280, pt(x, 0).X, o.Y, 3 * kMm / 2, kMm);
    TQelShape* track =
        copper.FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(kMm / 5, ShRound, 0.0f));
    // The track runs from the first pad's centre to 5 mm, crossing the second pad. It has another
    // aperture than the pads, so select similar on a pad must return three and leave it out.
    auto line = std::make_unique<TQelFeLine>(pt(0, 0), pt(5, 0), track);
    line->CalculateBoundingBox();
    copper.LastSet()->AddFeature(std::move(line));
    copper.CalculateBoundingBox(true);
    f.d.FSelectMode = c.mode;
    // Equal points for press and release make a click, from which DrawnBox yields a box without
    // size. Different points make a dragged box.
    f.d.fPMouseDown = c.down;
    f.d.fPMouseUp = c.up;
    EXPECT_EQ(f.take(1280, f.d.DrawnBox()), c.selected);
    const auto sel = features(f.layer(4097));
    if (c.selected == 1) {
      // Both sides are truth values: a line is expected exactly in the case that clicks at 3 mm,
      // where no pad lies under the point.
      EXPECT_EQ(dynamic_cast<const TQelFeLine*>(sel[0]) != nullptr, c.down == pt(3, 0))
          << "a track only off the pads";
      // The log a script replays names what was taken, not the click's zero box.
      EXPECT_EQ(f.d.fSelectList->Items(f.d.fSelectList->Count() - 1)->fBox, sel[0]->BoundBox);
    }
    // The one case with a text drags a similar-selection box from -1 to 3 mm, which covers the
    // pads at 0 and 2 mm. Select similar needs a single sample, so nothing is selected and the
    // user is told.
    if (c.said) {
      ASSERT_EQ(f.asked.size(), 1);
      EXPECT_TRUE(f.asked.first().startsWith(QLatin1String(c.said)))
          << f.asked.first().toStdString();
    } else {
      EXPECT_TRUE(f.asked.isEmpty());
    }
  }
}

// The source lists offer what the user sees: a hidden layer, a solder mask too, is left out
// until it is shown.
TEST(Transfer, TheSourceListsOfferOnlyShownLayers) {
  TransferFixture f;
  for (const int32_t id : {768, 1024, 1280}) {
    f.pad(id, 0, 0, kMm, kMm);
    f.layer(id).FLayerID.SetVisible(id == 1024);
  }
  // The rule is checked for both source lists, the one for transfers and the other one. Visibility
  // is what separates the three layers here, as they were filled alike.
  for (const bool transfer : {true, false}) {
    QList<int32_t> offered;
    for (const TQelLayerItem* l : f.d.SourceLayers(transfer)) offered << l->LayerID();
    EXPECT_FALSE(offered.contains(768)) << transfer;
    EXPECT_TRUE(offered.contains(1024)) << transfer;
    EXPECT_FALSE(offered.contains(1280)) << transfer;
  }
}

// Follows one rout slot made of a straight step and an arc step. The transfer has to yield a line
// and an arc in that order, both as wide as the routing tool.
TEST(Transfer, ASlotWithAnArcIsOneFeaturePerStep) {
  TransferFixture f;
  TQelLayerItem& contour = f.layer(StLayerContour);
  contour.AddSetItem(0);
  TQelShape* tool = contour.FShapes.GetOrAddShape(std::make_unique<TQelShDrillTool>(2 * kMm, false));
  auto slot = std::make_unique<TQelFeSlotItem>(TQelPoint(0, 10 * kMm), tool, false);
  slot->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * kMm, 10 * kMm)));
  // A counterclockwise half circle from (10, 10) to (10, 20) mm about (10, 15), so its radius is 5
  // mm. The centre must survive the conversion, otherwise the arc would bulge differently.
  slot->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * kMm, 20 * kMm), TQelPoint(10 * kMm, 15 * kMm), psCCWArc));
  slot->CalculateBoundingBox();
  contour.LastSet()->AddFeature(std::move(slot));
  contour.CalculateBoundingBox(true);
  // The box encloses the whole slot including the arc, which reaches out to 15 mm plus half the
  // tool width.
  f.take(StLayerContour, TQelBox(-5 * kMm, 5 * kMm, 30 * kMm, 30 * kMm));
  const auto sel = features(f.layer(4097));
  ASSERT_EQ(sel.size(), 2u);
  EXPECT_NE(dynamic_cast<const TQelFeLine*>(sel[0]), nullptr);
  const auto* arc = dynamic_cast<const TQelFeArc*>(sel[1]);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->Center(), TQelPoint(10 * kMm, 15 * kMm));
  // The cast is unchecked: it relies on the slot's drill tool having been converted to a basic
  // aperture of the same 2 mm width.
  EXPECT_EQ(static_cast<const TQelShBasic*>(arc->Shape())->Width(), 2 * kMm);
}

// From the contour only rout slots come over: the board outline drawn beside them stays, and a
// box over nothing but outline stages nothing.
TEST(Transfer, TheContourGivesItsRoutSlotsOnly) {
  TransferFixture f;
  TQelLayerItem& contour = f.layer(StLayerContour);
  contour.AddSetItem(0);
  TQelShape* tool = contour.FShapes.GetOrAddShape(std::make_unique<TQelShDrillTool>(2 * kMm, false));
  auto slot = std::make_unique<TQelFeSlotItem>(TQelPoint(100 * kMm, 10 * kMm), tool, false);
  slot->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(110 * kMm, 10 * kMm)));
  slot->CalculateBoundingBox();
  contour.LastSet()->AddFeature(std::move(slot));
  TQelShape* pen = contour.FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(kMm / 10, ShRound, 0.0f));
  // The line at 15 mm lies beside the slot, inside the first box drawn below. The one at 40 mm is
  // alone, for the second box.
  for (const int32_t y : {15, 40}) {
    auto edge = std::make_unique<TQelFeLine>(TQelPoint(100 * kMm, y * kMm), TQelPoint(120 * kMm, y * kMm), pen);
    edge->CalculateBoundingBox();
    contour.LastSet()->AddFeature(std::move(edge));
  }
  contour.CalculateBoundingBox(true);
  // The box from 5 to 20 mm in Y meets the slot at 10 mm and the outline at 15 mm, yet one feature
  // is counted.
  EXPECT_EQ(f.take(StLayerContour, TQelBox(95 * kMm, 5 * kMm, 125 * kMm, 20 * kMm)), 1);
  const auto sel = features(f.layer(4097));
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_EQ(static_cast<const TQelShBasic*>(sel[0]->Shape())->Width(), 2 * kMm) << "the slot, not the outline";
  EXPECT_EQ(f.layer(2051).FeatureCount(), 1);

  // A second fixture starts with an empty selection and nothing staged, so the zeros below cannot
  // be remains of the first transfer.
  TransferFixture g;
  g.layer(StLayerContour);
  // The limits span the full integer range and the offsets are zero, so the contour arrives whole
  // and in place.
  contour.CopyLayerTo(g.layer(StLayerContour), true, 0, 0, 0, false, -QelMaxInt, -QelMaxInt, QelMaxInt, QelMaxInt);
  g.layer(StLayerContour).CalculateBoundingBox(true);
  // Only the outline at 40 mm lies in this box. With nothing staged the accept button must stay
  // disabled too.
  EXPECT_EQ(g.take(StLayerContour, TQelBox(95 * kMm, 35 * kMm, 125 * kMm, 45 * kMm)), 0);
  EXPECT_EQ(g.layer(4097).FeatureCount(), 0);
  EXPECT_EQ(g.layer(2051).FeatureCount(), 0);
  EXPECT_FALSE(g.d.acceptTransferEnabled);
}

// Scaled from any other layer: apertures grow by what the scale adds to their width, a polygon
// scales about its centre, and what cannot be resized comes over unchanged with a warning.
TEST(Transfer, ScaledFeaturesOfOtherLayersAndTheirWarnings) {
  // Four features with a different fate each: an aperture that grows, a polygon that scales, a
  // drill tool that cannot be resized and a component that has no shape. The shared place is far
  // from the origin, so scaling about the wrong point would show.
  const TQelPoint o(150 * kMm, 90 * kMm);
  TransferFixture f;
  f.d.transfer = {false, true, 0.0, 1.5};
  TQelFeature* rect = f.pad(1280, o.X, o.Y, kMm, kMm / 2);
  TQelLayerItem& copper = f.layer(1280);
  auto region = std::make_unique<TQelFePolygonItem>(TQelPoint(o.X + 9 * kMm, o.Y - kMm / 2));
  // The Y values are halved below, so the points run round a rectangle from 9 to 11 mm and from
  // -0.5 to 0.5 mm, relative to the shared place, and end on the starting point.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{11, -1}, {11, 1}, {9, 1}, {9, -1}})
    region->AddSegmentToOuter(std::make_unique<TQelPolyStepItem>(TQelPoint(o.X + x * kMm, o.Y + y * kMm / 2)));
  region->CalculateBoundingBox();
  copper.LastSet()->AddFeature(std::move(region));
  TQelShape* tool = copper.FShapes.GetOrAddShape(std::make_unique<TQelShDrillTool>(kMm, true));
  auto hole = std::make_unique<TQelFePadItem>(TQelPoint(o.X + 20 * kMm, o.Y), tool);
  hole->CalculateBoundingBox();
  copper.LastSet()->AddFeature(std::move(hole));
  auto part = std::make_unique<TQelFeComponent>(TQelPoint(o.X + 30 * kMm, o.Y));
  part->CalculateBoundingBox();
  copper.LastSet()->AddFeature(std::move(part));
  copper.CalculateBoundingBox(true);
  // A copy of the box, not a reference, so that the last check can notice a change to the source.
  const TQelBox rectBefore = rect->BoundBox;

  // All four features are selected, including the two that cannot be resized.
  EXPECT_EQ(f.take(1280, TQelBox(o.X - 5 * kMm, o.Y - 5 * kMm, o.X + 35 * kMm, o.Y + 5 * kMm)), 4);
  const auto sel = features(f.layer(4097));
  ASSERT_EQ(sel.size(), 4u);
  EXPECT_EQ(sel[0]->BoundBox.GetWidth(), 1500000) << "1 mm grown by round(1 mm x 1.5) - 1 mm";
  // The growth is worked out from the width and added to both sides: 1 mm x 1.5 adds 0.5 mm, so
  // the height goes from 0.5 to 1 mm, not to the 0.75 mm that plain scaling would give.
  EXPECT_EQ(sel[0]->BoundBox.GetHeight(), kMm);
  EXPECT_EQ(sel[0]->Location(), o);
  // The 2 mm by 1 mm rectangle becomes 3 mm by 1.5 mm about its centre at 10 mm, so it runs from
  // 8.5 to 11.5 mm and from -0.75 to 0.75 mm.
  EXPECT_EQ(sel[1]->BoundBox, TQelBox(o.X + 17 * kMm / 2, o.Y - 3 * kMm / 4, o.X + 23 * kMm / 2, o.Y + 3 * kMm / 4))
      << "the polygon scaled about its centre";
  EXPECT_EQ(sel[2]->Shape()->CalculateBoundingBox().GetWidth(), kMm) << "a drill tool stays as it is";
  QStringList warned = f.d.transferWarnings;
  // Sorted because the order in which the warnings arise is not part of the rule.
  warned.sort();
  EXPECT_EQ(warned, (QStringList{QStringLiteral("No shape"), tool->StyleDescr()}));
  EXPECT_EQ(rect->BoundBox, rectBefore) << "the source keeps its size";
}

// Deleting after a plain select removes what the last drawn box hits, also an opening the selection
// layer does not hold.
TEST(DeleteUndelete, APlainSelectDeletesWhatTheLastBoxHits) {
  Fixture f;
  f.d.FGMode = gmDeleteObjects;
  f.d.FSelectMode = smSelect;
  f.d.controls.deleteSide.checked.top = true;
  for (const int x : {100, 103, 120}) f.pad(StLayerPasteTop, x * kMm, 50 * kMm, kMm, kMm);
  f.layer(StLayerPasteTop).CalculateBoundingBox(true);
  select(f, features(f.layer(StLayerPasteTop))[0]);
  // The selection layer holds the first opening alone, but this box also covers the one at 103 mm.
  // Two openings must go, which shows that the drawn box decides in this mode. The opening at 120
  // mm lies outside.
  f.d.fSelectBox = TQelBox(99 * kMm, 49 * kMm, 104 * kMm, 51 * kMm);
  f.d.DeleteSelected();
  const auto left = features(f.layer(StLayerPasteTop));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->Location().X, 120 * kMm);
  EXPECT_EQ(f.layer(2048).FeatureCount(), 2) << "both kept for an undelete";
}

// A product's paste layer made empty reads "No data found" until openings are transferred onto it.
TEST(Transfer, AnEmptyProductSideIsFoundOnceOpeningsArrive) {
  TransferFixture f;
  f.d.hasProduct = true;
  // Cleared before SetIsPT, because that call sets the caption from what the layer holds at that
  // moment. The layer itself still exists, so having a paste layer is not enough for \"Data
  // found\".
  f.layer(StLayerPasteTop).Clear();
  f.d.SetIsPT(true);
  EXPECT_EQ(f.d.controls.stencilTopCaption, QStringLiteral("No data found"));
  f.take(StLayerDrillThrough, TQelBox(-kMm, -kMm, kMm, kMm));
  f.d.AcceptTransfer();
  EXPECT_EQ(f.d.controls.stencilTopCaption, QStringLiteral("Data found"));
  EXPECT_FALSE(f.d.controls.stencilTopRed);
  // Undoing takes the layer back to empty, so caption and colour have to be worked out again and
  // not just set once on accepting.
  f.d.UndoTransfers();
  EXPECT_EQ(f.d.controls.stencilTopCaption, QStringLiteral("No data found"));
  EXPECT_TRUE(f.d.controls.stencilTopRed);
}

// Covers two ways of adding openings and taking them back. Accepted batches collect until one undo
// removes them together; the tooling holes of a panel report go to both paste sides at once and
// have their own undo.
TEST(Transfer, AcceptUndoAndToolingHoles) {
  TransferFixture f;
  f.d.AcceptTransfer();
  EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 1) << "nothing selected: nothing accepted";
  f.take(StLayerDrillThrough, TQelBox(-kMm, -kMm, kMm, kMm));
  f.d.AcceptTransfer();
  // The second hole is accepted as a batch of its own, so that the undo below has two batches to
  // remove. One opening at the start plus two holes gives three.
  f.take(StLayerDrillThrough, TQelBox(4 * kMm, -kMm, 6 * kMm, kMm));
  f.d.AcceptTransfer();
  EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 3);
  EXPECT_TRUE(f.d.fIsTransferedTop);
  EXPECT_FALSE(f.d.acceptTransferEnabled);
  f.d.UndoTransfers();
  EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 1) << "both batches gone";
  EXPECT_TRUE(f.d.fIsTransferedTop) << "the flag stays";

  // The holes are expected on both sides below, so both are marked as present. The bottom layer
  // gets one opening of its own to tell old from new.
  f.d.fisPT = f.d.fisPB = true;
  f.pad(StLayerPasteBottom, 0, 0, kMm, kMm);
  f.d.fMirrorBottom = mirXaxis;
  f.d.fMirrorBottomMove = TQelPoint(100 * kMm, 0);
  f.d.fTotMoveB = TQelPoint(0, 3 * kMm);
  for (const int x : {10, 20, 30})
    {
      TPnlRptHole h;
      h.Style = hsTool;
      h.Location = TQelPoint(x * kMm, kMm);
      // Diameters of 3, 3 and 2 mm: the first two must share an aperture, the third must start a
      // new one.
      h.Dia = x < 30 ? 3 * kMm : 2 * kMm;
      f.d.fPanelReport.Holes.push_back(h);
    }
  f.d.TransferToolingHoles();
  const auto top = features(f.layer(StLayerPasteTop));
  ASSERT_EQ(top.size(), 4u);
  // Index 0 is the opening that was there before; the holes follow in the order of the report.
  // Comparing the pointers shows that the aperture is shared and not just equal.
  EXPECT_EQ(top[1]->Shape(), top[2]->Shape()) << "equal diameters in a row share the aperture";
  EXPECT_NE(top[2]->Shape(), top[3]->Shape());
  EXPECT_EQ(top[3]->Name(), QStringLiteral("AutoMovedFeat"));
  const auto bottom = features(f.layer(StLayerPasteBottom));
  ASSERT_EQ(bottom.size(), 4u);
  // The hole at (10, 1) mm is mirrored to (-10, 1), moved by 100 mm to (90, 1) and then by the
  // bottom's 3 mm to (90, 4). The top side keeps the places from the report.
  EXPECT_EQ(bottom[1]->Location(), TQelPoint(90 * kMm, 4 * kMm)) << "mirrored, moved, then the bottom's move";
  // Disabled after the transfer, so the same holes cannot be added twice, and enabled again by the
  // undo.
  EXPECT_FALSE(f.d.toolingHolesEnabled);
  f.d.UndoToolingHoles();
  EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 1);
  EXPECT_EQ(f.layer(StLayerPasteBottom).FeatureCount(), 1);
  EXPECT_TRUE(f.d.toolingHolesEnabled);
}

// Sets three corner radii one after the other on an opening that was loaded with a cut of its own.
// Each radius must start from the loaded cut and not from the result of the one before.
TEST(Reduction, CornerCutsRestoredBeforeTheRadius) {
  Fixture f;
  auto rounded = std::make_unique<TQelShRounded>(kMm, kMm, 50000, ShRound, 0.0f, true, true, true, true);
  // The name carries the loaded cut of 50,000 units, from which it can be restored after a larger
  // radius has replaced it.
  rounded->SetName(QStringLiteral("50000(R)"));
  f.pad(StLayerPasteTop, 0, 0, kMm, kMm, std::move(rounded));
  // A pass that drops unused apertures (the pad-size highlight) keeps the loaded cut's name.
  f.d.HighlightPadsBySize(true, false, true, 0.1);
  f.d.controls.cornerRadiusUm = 250;
  f.d.CornerRadiusTimer();
  // Looks the opening and its aperture up again on each call, because a pass may replace the
  // aperture. The cast relies on the aperture still being a rounded one.
  const auto cut = [&] { return static_cast<const TQelShRounded*>(features(f.layer(StLayerPasteTop))[0]->Shape())->Cut(); };
  // The control is in micrometres and the cut in units of a millionth of a mm, so 250 becomes
  // 250,000.
  EXPECT_EQ(cut(), 250000);
  f.d.controls.cornerRadiusUm = 100;
  f.d.CornerRadiusTimer();
  EXPECT_EQ(cut(), 100000) << "the earlier radius is undone first";
  f.d.controls.cornerRadiusUm = 5;
  f.d.CornerRadiusTimer();
  // 10 micrometres would be a cut of 10,000, smaller than the 50,000 the opening came with, so the
  // loaded cut stays.
  EXPECT_EQ(cut(), 50000) << "5 becomes 10, below the loaded cut";
  EXPECT_EQ(f.asked.size(), 1);
}

// Takes the reduction panel from top to bottom: rows per adjustment, the ratio for a stencil
// thickness, the highlight of the critical apertures, and the refusal of a thickness that
// conflicts with an etch region.
TEST(Reduction, RowsRatioAperturesAndThickness) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the numbers below are written with a point
  Fixture f;
  f.d.fisPT = f.d.fisPB = true;
  f.set(StLayerPasteTop, QStringLiteral("SolderPasteTop"), 1000);
  f.pad(StLayerPasteTop, 0, 0, kMm, kMm);
  // A second set with its own adjustment value on the same layer. The tree has to list it as a
  // separate row, giving two rows for the top and one for the bottom.
  f.set(StLayerPasteTop, QStringLiteral("SolderPasteTop"), -20);
  f.pad(StLayerPasteTop, 5 * kMm, 0, kMm, kMm);
  f.pad(StLayerPasteBottom, 0, 0, 300000, 250000);
  f.pad(StLayerPasteBottom, 3 * kMm, 0, 300000, 250000);
  f.d.FillAdjustmentTree();
  ASSERT_EQ(f.d.adjustmentRows.size(), 3);
  f.d.HighlightAdjustmentRow(&f.step(), 1);
  EXPECT_EQ(f.d.FGMode, gmShowAdjustments);
  ASSERT_EQ(f.layer(4097).FeatureCount(), 1);
  EXPECT_EQ(features(f.layer(4097))[0]->Location().X, 5 * kMm) << "the 80% row";

  f.d.ThicknessChosen(3, QStringLiteral("120*"));
  // The star after the number is not part of the value; 120 is what is stored.
  EXPECT_EQ(f.d.fStencilThickness, 120);
  // Area ratio is opening area over wall area. For 0.3 by 0.25 mm at 0.12 mm thickness that is
  // 0.075 / (2 x 0.55 x 0.12) = 0.568, shown as 0.57. The 1 mm openings on top reach 2.08, so the
  // bottom aperture is the critical one.
  EXPECT_EQ(f.d.ratios.areaText, QStringLiteral("0.57"));
  // The count is of openings, not apertures: both bottom openings use the one aperture.
  EXPECT_EQ(f.d.ShowRatioApertures(2, true), 2) << "the bottom aperture, on the bottom layer";
  EXPECT_EQ(f.d.FGMode, gmShowMinAreaApertures);
  f.d.ShowRatioApertures(2, false);
  EXPECT_EQ(f.layer(4097).FeatureCount(), 0);

  // Reports a conflict for thicknesses below 150, so choosing 120 again, accepted a moment ago,
  // must now be refused. The thickness falls back to 0 and the list to its first entry.
  f.d.hasThickerEtchRegion = [](int t) { return t < 150; };
  f.d.ThicknessChosen(3, QStringLiteral("120"));
  EXPECT_EQ(f.d.fStencilThickness, 0);
  EXPECT_EQ(f.d.controls.thicknessIndex, 0);
  EXPECT_TRUE(f.asked.last().startsWith(QStringLiteral("You have defined etch layers thicker")));
}

// Checks the filter on a grouped list, where the last number of a row is the index of its header
// or -1 for a header, and on a flat one. Matching ignores case, and a row needs to meet all the
// words given.
TEST(FootprintFilter, WordsOfDesignatorAndRotation) {
  // clang-format off
  std::vector<FootprintFilterRow> grouped = {
      {"C0805", false, false, -1}, {"C12 90", false, false, 0}, {"C13 0", false, false, 0},
      {"R0805", false, false, -1}, {"R1 90", false, false, 3}};
  // clang-format on
  FilterFootprintRows(grouped, QStringLiteral("c1, 90"), false);
  // Collects the texts of the visible rows in list order, so a wrong row and a wrong order both
  // fail.
  const auto visible = [](const std::vector<FootprintFilterRow>& rows) {
    QStringList v;
    for (const auto& r : rows)
      if (r.visible) v << r.text;
    return v;
  };
  // \"C12 90\" meets both words, \"C13 0\" fails on the rotation and \"R1 90\" on the designator.
  // The header C0805 is shown because a row below it is, while R0805 has none left and is hidden.
  EXPECT_EQ(visible(grouped), QStringList({"C0805", "C12 90"}));
  // The second flag on the last row marks it as edited, which matters only in the call that asks
  // for edited rows to be hidden.
  std::vector<FootprintFilterRow> flat = {{"R1 / 0", false}, {"R10 / 90", false}, {"C1 / 0", false}, {"R2 / 0", true, true}};
  FilterFootprintRows(flat, QStringLiteral("r1"), false);
  EXPECT_EQ(visible(flat), QStringList({"R1 / 0", "R10 / 90"}));
  FilterFootprintRows(flat, QString(), true);
  EXPECT_EQ(visible(flat).size(), 3) << "empty filter: all but the edited one";
}

// The footprint list's status icon of a component row: inactive, edited by split type, or by
// what the analysis found in its pads.
TEST(FootprintRowIcon, ByStateSplitTypeAndPads) {
  Fixture f;
  std::vector<std::unique_ptr<TStPnpItem>> parts;
  int32_t place = 0;
  struct Pad {
    int32_t x, y, w, h;
  };
  // A component of the pads around its own place, analysed as the list builder does.
  const auto part = [&](std::vector<Pad> pads, bool round) -> TStPnpItem& {
    // Components are placed 20 mm apart, so the pads of one cannot touch those of the next on the
    // shared paste layer.
    place += 20 * kMm;
    const TQelPoint c(place, 20 * kMm);
    std::vector<TQelFeature*> fs;
    for (const Pad& p : pads)
      fs.push_back(f.pad(StLayerPasteTop, c.X + p.x, c.Y + p.y, p.w, p.h,
                         round ? std::make_unique<TQelShBasic>(p.w, ShRound, 0.0f) : nullptr));
    auto item =
        std::make_unique<TStPnpItem>(fs.front(), c, 0.0f, QString(), QString(), true, 0, csUndef);
    for (size_t i = 1; i < fs.size(); ++i) item->AddFeature(fs[i]);
    // The pads have to be complete before they are analysed, and the shape lists are filled after
    // that. The icon depends on what these two steps leave in the item.
    item->AnalysePadList();
    item->FillShapeLists();
    // The vector owns the item, and the returned reference is to the item itself. Later additions
    // may move the vector's pointers, but not the items, so the addresses kept in the table below
    // remain valid.
    parts.push_back(std::move(item));
    return *parts.back();
  };
  // Spreads n pads 2 mm apart about the component's centre: two pads at -1 and 1 mm, three at -2,
  // 0 and 2 mm.
  const auto row = [](int n) {
    std::vector<Pad> pads;
    for (int i = 0; i < n; ++i) pads.push_back({(2 * i - n + 1) * kMm, 0, 600000, 1500000});
    return pads;
  };
  const int32_t l = kMm, s = 300000;  // pad length outwards, and width
  // Two pads on each side, 3 mm from the centre, with the long side pointing outwards. Left and
  // right pads are 1 mm wide and 0.3 mm high; top and bottom ones are turned.
  const std::vector<Pad> fourSides{{-3 * kMm, -kMm / 2, l, s}, {-3 * kMm, kMm / 2, l, s},
                                   {3 * kMm, -kMm / 2, l, s},  {3 * kMm, kMm / 2, l, s},
                                   {-kMm / 2, -3 * kMm, s, l}, {kMm / 2, -3 * kMm, s, l},
                                   {-kMm / 2, 3 * kMm, s, l},  {kMm / 2, 3 * kMm, s, l}};
  std::vector<Pad> twoSides;
  // Four pads on the left and four on the right. The count of eight equals that of the four-sided
  // part, so the icon has to come from the arrangement.
  for (const int32_t x : {-3 * kMm, 3 * kMm})
    for (const int32_t y : {-1500000, -500000, 500000, 1500000}) twoSides.push_back({x, y, l, s});

  const struct {
    const char* what;
    TStPnpItem* component;
    int icon;
  } found[] = {
      {"2 pads", &part(row(2), false), 8},
      {"3 pads", &part(row(3), false), 9},
      {"4 pads", &part(row(4), false), 11},
      {"5 pads", &part(row(5), false), 12},
      {"6 pads", &part(row(6), false), 7},
      {"8 pads on four sides", &part(fourSides, false), 14},
      {"8 pads on two sides", &part(twoSides, false), 13},
      {"one round pad", &part({{0, 0, kMm, kMm}}, true), 18},
      {"four round pads: a BGA",
       &part({{-kMm, -kMm, 500000, 500000},
              {kMm, -kMm, 500000, 500000},
              {-kMm, kMm, 500000, 500000},
              {kMm, kMm, 500000, 500000}},
             true),
       17},
      {"no pads found", parts.emplace_back(std::make_unique<TStPnpItem>()).get(), -1},
  };
  for (const auto& c : found) EXPECT_EQ(FootprintRowIcon(*c.component), c.icon) << c.what;

  TStPnpItem& chip = *found[0].component;
  // The loop below changes every user shape of this component; with none in the list the edited
  // types would be set nowhere and the checks would mean little.
  ASSERT_GE(chip.fLUserShList.Count(), 1);
  const struct {
    TStSplitType type;
    int icon;
  } edited[] = {{sstArray, 16},    {sstRect, 2},   {sstRound, 4}, {sstObround, 3},
                {sstHomePlate, 5}, {sstBowTie, 6}, {sstCross, 15}};
  // From here on the component counts as edited, so its two pads no longer decide the icon and the
  // type of its user shapes does.
  chip.FSplitted = true;
  for (const auto& c : edited) {
    for (qsizetype i = 0; i < chip.fLUserShList.Count(); ++i)
      chip.fLUserShList.Items(i)->FNewSplitType = c.type;
    EXPECT_EQ(FootprintRowIcon(chip), c.icon) << int(c.type);
  }
  // Openings of one component edited to different types.
  chip.fLUserShList.Add(std::make_unique<TStUserShapeItem>(*chip.fLPadLoc.Items(0), false));
  chip.fLUserShList.Items(0)->FNewSplitType = sstRect;
  chip.fLUserShList.Last()->FNewSplitType = sstRound;
  // Mixed types have no icon of their own and share number 15 with the cross.
  EXPECT_EQ(FootprintRowIcon(chip), 15);
  // Being inactive outranks the edits, which are still in place at this point.
  chip.fActive = false;
  EXPECT_EQ(FootprintRowIcon(chip), 1) << "an inactive component, edited or not";
}

// The openings measure 1.9 mm by 3 mm. At a limit of 2 mm they count as small and not as large,
// which shows that the shorter side is compared; by the longer side they would be large.
TEST(PadSizeHighlight, LargeAndSmallBySmallerSide) {
  Fixture f;
  f.pad(StLayerPasteTop, 0, 0, 1900000, 3 * kMm);
  f.pad(StLayerPasteTop, 5 * kMm, 0, 1900000, 3 * kMm);
  EXPECT_EQ(f.d.HighlightPadsBySize(true, true, true, 2.0), 0);
  EXPECT_EQ(f.d.HighlightPadsBySize(true, true, false, 2.0), 2);
  EXPECT_EQ(f.layer(4097).FeatureCount(), 2);
  // A limit equal to the shorter side still counts as large, so the bound is inclusive in that
  // direction.
  EXPECT_EQ(f.d.HighlightPadsBySize(true, true, true, 1.9), 2);
}

// Replaces three selected openings by one new shape. The new opening is designed over one of them
// and has to land centred on each.
TEST(ApplySplit, ByOpeningCentresTheNewOpeningOnEachSelected) {
  Fixture f;
  f.d.fSelectList = std::make_unique<TStencilSelectionList>();
  // The work layers must exist before the split's own layers are filled below.
  f.d.EnsureWorkLayers();
  for (const int x : {0, 5, 10}) f.pad(StLayerPasteTop, x * kMm, 0, kMm, 2 * kMm);
  f.layer(StLayerPasteTop).CalculateBoundingBox(true);
  for (const TQelFeature* p : features(f.layer(StLayerPasteTop))) select(f, p);
  // The opening the split was designed on, a copy of the one at 10 mm. The next line puts the new
  // opening at the same centre, so the distance between the two is zero and the new opening
  // belongs at the middle of each selected one.
  f.pad(2051, 10 * kMm, 0, kMm, 2 * kMm);
  f.pad(2052, 10 * kMm, 0, 500000, 500000);
  f.d.ApplySplit(QStringLiteral("OffsetX: 0"), false, true, nullptr);
  const auto now = features(f.layer(StLayerPasteTop));
  ASSERT_EQ(now.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(now[i]->Location(), TQelPoint(int32_t(i) * 5 * kMm, 0));
    // The new opening is 0.5 mm square, so 0.25 square mm, in place of the former 2 square mm.
    EXPECT_DOUBLE_EQ(mm2(now[i]), 0.25);
  }
  // One log entry per opening replaced, not one for the whole action.
  ASSERT_EQ(f.d.fSelectList->Count(), 3);
  EXPECT_EQ(f.d.fSelectList->Items(2)->fSelectType, QStringLiteral("Split"));
  EXPECT_EQ(f.layer(2052).FeatureCount(), 0);
}

// Traces the point (10, 20) through the four mirror modes. For mirXaxis it becomes (-10, 20), then
// (90, 20) by the mirror move and (91, 22) by the bottom's move. Without mirroring the mirror move
// is left out, so the result is (11, 22).
TEST(StencilDesigner, BottomPlacementPointMirrorsThenMoves) {
  const struct {
    TMirrorMode mode;
    TQelPoint expected;
  } cases[] = {{mirNone, {11, 22}}, {mirXaxis, {-9 + 100, 22 + 0}}, {mirYaxis, {11 + 100, -18}}, {mirBoth, {-9 + 100, -18}}};
  for (const auto& c : cases) {
    StencilDesigner d;
    d.fMirrorBottom = c.mode;
    d.fMirrorBottomMove = TQelPoint(100, 0);
    d.fTotMoveB = TQelPoint(1, 2);
    EXPECT_EQ(d.BottomPlacementPoint(TQelPoint(10, 20)), c.expected) << int(c.mode);
  }
}

// A group edit replaces only the openings over the edited components' own pads: a small part
// inside a larger part's footprint keeps its openings, and a second edit keeps the replacements
// of the first (the pads update them in place).
TEST(GroupEdit, NeighboursInsideTheFootprintAndEarlierReplacementsStay) {
  Fixture f;
  // Builds a component from pads already on the paste layer. The first pad goes in through the
  // constructor and the others through AddFeature, before the analysis and the shape lists, which
  // need the full pad list.
  const auto part = [](const std::vector<TQelFeature*>& pads, int32_t x) {
    auto c = std::make_unique<TStPnpItem>(pads.front(), TQelPoint(x, 0), 0.0f, QString(), QString(), true, 0, csUndef);
    for (size_t i = 1; i < pads.size(); ++i) c->AddFeature(pads[i]);
    c->AnalysePadList();
    c->FillShapeLists();
    return c;
  };
  auto a = part({f.pad(StLayerPasteTop, -2 * kMm, 0, kMm, 2 * kMm), f.pad(StLayerPasteTop, 2 * kMm, 0, kMm, 2 * kMm)}, 0);
  // Two small pads at 0.3 mm either side of the same centre, which puts them between the pads of
  // the first component at 2 mm.
  auto b = part({f.pad(StLayerPasteTop, -300000, 0, 200000, 200000), f.pad(StLayerPasteTop, 300000, 0, 200000, 200000)}, 0);
  auto c = part({f.pad(StLayerPasteTop, 18 * kMm, 0, kMm, 2 * kMm), f.pad(StLayerPasteTop, 22 * kMm, 0, kMm, 2 * kMm)},
                20 * kMm);
  TQelLayerItem& paste = f.layer(StLayerPasteTop);
  paste.CalculateBoundingBox(true);
  // The precondition of the whole test: the small part really lies in the larger one's box.
  // Without this overlap its openings would survive even a replacement that goes by the box.
  ASSERT_TRUE(a->fBox.InterSectsWith(b->fLPadLoc.Items(0)->FPad->BoundBox));
  const auto onLayer = [&paste](const TQelFeature* x) { return paste.LastSet()->FFeatures.IndexOfID(x->ID()) >= 0; };
  // A pad must be marked as drawn and the opening it names must be found on the layer. Either
  // alone would miss a pad that points to an opening already removed.
  const auto replacementsOnLayer = [&paste](const TStPnpItem& p) {
    for (qsizetype i = 0; i < p.fLPadLoc.Count(); ++i)
      if (!p.fLPadLoc.Items(i)->FPadDrawn || !paste.LastSet()->FFeatures.GetItemByID(p.fLPadLoc.Items(i)->FNewFeatureID))
        return false;
    return true;
  };
  // Only the first component is edited by hand; the other one in the group has to take over the
  // same shape.
  TStUserShapeItem& u = *a->fLUserShList.Items(0);
  u.FNewSplitType = sstRect;
  u.FNewParA = 800000;
  u.FNewParB = 1500000;

  // The second height finds the replacements of the first round on the layer in place of the
  // original pads, so it tests updating what an edit has drawn.
  for (const int32_t height : {800000, 700000}) {
    SCOPED_TRACE(height);
    u.FNewParA = height;
    // Called after the new size is set and before the group edit, so that the edit sees the shape
    // as changed.
    a->SetUserShapeChanged();
    f.d.ApplyGroupEdit({a.get(), c.get()}, *a);
    for (qsizetype i = 0; i < b->fLPadLoc.Count(); ++i) EXPECT_TRUE(onLayer(b->fLPadLoc.Items(i)->FPad)) << i;
    EXPECT_TRUE(replacementsOnLayer(*a));
    EXPECT_TRUE(replacementsOnLayer(*c));
    // The count stays at six in both rounds. Originals left behind or replacements added twice
    // would raise it.
    EXPECT_EQ(paste.FeatureCount(), 2 + 4);  // the neighbour's two and the four replacements
  }
}

namespace {

// Both paste sides hold an opening at the origin; the bottom one more beside it.
struct TwoSides : Fixture {
  TwoSides() {
    d.fisPT = d.fisPB = true;
    d.fSelectList = std::make_unique<TStencilSelectionList>();
    pad(StLayerPasteTop, 0, 0, kMm, kMm);
    pad(StLayerPasteBottom, 0, 0, kMm, kMm);
    pad(StLayerPasteBottom, 20 * kMm, 0, kMm, kMm);
    // Both layers need their boxes up to date before drawBox looks for openings in them.
    layer(StLayerPasteTop).CalculateBoundingBox(true);
    layer(StLayerPasteBottom).CalculateBoundingBox(true);
  }
  // A box around the origin drawn in the present mode, on the layer the mode selects on.
  int drawBox(bool InsideOnly) { return d.SelectInBox(TQelBox(-kMm, -kMm, kMm, kMm), d.ModeSideLayer(), InsideOnly); }
};

}  // namespace

// Entering the fiducial selection with no side radio checked picks the first side with data and
// shows its fiducials; the mouse selection and the move onto the fiducial layer take that side,
// so the bottom opening under the box stays where it is.
TEST(SideRule, FiducialSelectionPicksAndKeepsOneSide) {
  TwoSides f;
  // The mode is entered through SetGMode and not by setting FGMode, because choosing a side is
  // part of entering it.
  f.d.SetGMode(gmSelectFiducials);
  EXPECT_EQ(f.d.controls.fiducialPaste.checked, (SidePair{true, false}));
  ASSERT_EQ(f.drawBox(true), 1);
  f.d.SetSelectedAsGMode(&f.step());
  EXPECT_EQ(f.layer(StLayerFiducialsTop).FeatureCount(), 1);
  EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 0);
  EXPECT_EQ(f.layer(StLayerPasteBottom).FeatureCount(), 2) << "the bottom opening under the box stays";
  EXPECT_EQ(StencilLayer(*f.board, StLayerFiducialsBottom), nullptr);

  // Leaving clears the radios; coming back shows the side's fiducials at once.
  f.d.SetGMode(gmNone);
  EXPECT_EQ(f.d.controls.fiducialPaste.checked, SidePair{});
  EXPECT_EQ(f.layer(4097).FeatureCount(), 0);
  f.d.SetGMode(gmSelectFiducials);
  EXPECT_EQ(f.layer(4097).FeatureCount(), 1) << "the top fiducial, highlighted";

  // The first side whose layer exists, in the order of the panel's radios.
  const struct {
    // The layers are created in the order listed. The pair 1281 and 1280 is given in reverse, so
    // the expected 1280 cannot come from the order of creation.
    std::vector<int32_t> layers;
    int32_t picked;
  } cases[] = {{{StLayerPasteBottom, 1280}, StLayerPasteBottom}, {{1281, 1280}, 1280}, {{1281}, 1281}};
  for (const auto& c : cases) {
    Fixture g;
    for (const int32_t id : c.layers) g.pad(id, 0, 0, kMm, kMm);
    g.d.SetGMode(gmSelectFiducials);
    EXPECT_EQ(g.d.ModeSideLayer(), c.picked);
  }
}

// Every side-radio mode selects and edits on one side, also with none or both radios checked.
TEST(SideRule, EditsLandOnTheSideTheMouseSelectedOn) {
  {
    TwoSides f;  // delete with no side checked: the top opening, kept for undelete
    // Setting the mode directly leaves both radios unchecked, which is the state this case is
    // about. The top side is then used for selecting and for deleting alike.
    f.d.FGMode = gmDeleteObjects;
    f.d.FSelectMode = smSelect;
    ASSERT_EQ(f.drawBox(false), 1);
    f.d.DeleteSelected();
    EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 0);
    EXPECT_EQ(f.layer(StLayerPasteBottom).FeatureCount(), 2);
    EXPECT_EQ(f.layer(2048).FeatureCount(), 1) << "the deleted opening waits in the top store";
    EXPECT_TRUE(f.d.fIsDeletedTop);
  }
  {
    TwoSides f;  // both "Adjust selected" boxes checked: the bottom, as selected
    f.d.FGMode = gmSelctiveAdjust;
    f.d.FSelectMode = smSelect;
    // With both boxes checked one side still has to be picked, here the bottom. The top opening
    // lies at the same place, so an edit on the wrong side would show at once.
    f.d.controls.adjustSelected.checked = {true, true};
    f.d.controls.adjustValue = -36;
    ASSERT_EQ(f.drawBox(false), 1);
    f.d.SetSelectedAsGMode(&f.step());
    EXPECT_DOUBLE_EQ(mm2(at(f.layer(StLayerPasteTop), 0)), 1.0);
    // A reduction by 36 percent should leave about 0.64 square mm, well below the bound of 0.9.
    EXPECT_LT(mm2(at(f.layer(StLayerPasteBottom), 0)), 0.9) << "the selected bottom opening shrank";
  }
  {
    TwoSides f;  // the split selection with no side checked: the top, as the edit takes it
    f.d.SetGMode(gmSplitFeatures);
    EXPECT_EQ(f.d.controls.splitSide.checked, (SidePair{true, false}));
    EXPECT_EQ(f.d.ModeSideLayer(), StLayerPasteTop);
    EXPECT_EQ(f.d.controls.splitSide.pasteLayer(), StLayerPasteTop);
  }
  {
    Fixture g;  // only bottom data: the split selection takes the bottom
    g.pad(StLayerPasteBottom, 0, 0, kMm, kMm);
    g.d.SetGMode(gmSplitFeatures);
    EXPECT_EQ(g.d.controls.splitSide.checked, (SidePair{false, true}));
    EXPECT_EQ(g.d.ModeSideLayer(), StLayerPasteBottom);
  }
}

// The left release in the selecting modes: similar fiducials only after the user agrees, a
// deletion's box in the operation log the publish information prints, one aperture per split.
TEST(ReleaseSelection, ConfirmsSimilarFiducialsLogsDeletionsRefusesMixedSplits) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the numbers below are written with a point
  {
    Fixture f;
    for (const int32_t x : {0, 5, 10}) f.pad(StLayerPasteTop, x * kMm, 0, kMm, kMm);
    f.layer(StLayerPasteTop).CalculateBoundingBox(true);
    f.d.SetGMode(gmSelectFiducials);
    f.d.FSelectMode = smSelectSimilar;
    // The box covers the first pad alone; the other two are found because they have the same
    // aperture.
    const TQelBox firstPad(-kMm, -kMm, kMm, kMm);
    f.answer = 101;
    // -1 stands for a release that was refused, as opposed to 0 for a box that hit nothing.
    EXPECT_EQ(f.d.ReleaseSelection(firstPad), -1);
    ASSERT_EQ(f.asked.size(), 1);
    EXPECT_EQ(f.asked[0], QStringLiteral("There has been found 3 of the same type. Select them all as fiducials?"));
    EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 3) << "No leaves the openings";
    EXPECT_EQ(f.layer(StLayerFiducialsTop).FeatureCount(), 0);
    // The same box is released again, which works because the refusal left the openings where they
    // were.
    f.answer = 100;
    EXPECT_EQ(f.d.ReleaseSelection(firstPad), 3);
    EXPECT_EQ(f.layer(StLayerFiducialsTop).FeatureCount(), 3);
    EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 0);
    EXPECT_EQ(f.layer(4097).FeatureCount(), 3) << "the side's fiducials shown";
  }
  {
    TwoSides f;
    f.layer(StLayerPasteBottom).SetName(QStringLiteral("paste-bottom.gbr"));
    // The side is checked before the mode is entered, so the mode finds a side already chosen and
    // keeps the bottom.
    f.d.controls.deleteSide.checked = {false, true};
    f.d.SetGMode(gmDeleteObjects);
    EXPECT_EQ(f.d.ReleaseSelection(TQelBox(19 * kMm, -kMm, 21 * kMm, kMm)), 1);
    EXPECT_TRUE(f.d.modeControls.deleteSelectedEnabled);
    // A box over empty board returns 0 and must also switch off the delete button that the earlier
    // hit had enabled.
    EXPECT_EQ(f.d.ReleaseSelection(TQelBox(50 * kMm, 50 * kMm, 51 * kMm, 51 * kMm)), 0);
    EXPECT_FALSE(f.d.modeControls.deleteSelectedEnabled);
    // Every release is logged, also one whose box hit nothing.
    const QStringList log = StencilOperationLog(*f.d.fSelectList);
    EXPECT_EQ(
        log,
        (QStringList{
            QStringLiteral(
                "1 Delete objects box at, start:    19.00 x -1.00 end: 21.00x 1.00. Select mode: "
                "Select. Layer: -pb.gbr"),
            QStringLiteral(
                "2 Delete objects box at, start:    50.00 x 50.00 end: 51.00x 51.00. Select mode: "
                "Select. Layer: -pb.gbr")}))
        << "the layer by its export suffix, not by the file it was loaded from";
  }
  {
    TwoSides f;
    // It is 0.5 mm wide about the origin, so it ends at 0.25 mm. The box that starts at 0.3 mm
    // further down misses it and still meets the 1 mm opening, which ends at 0.5 mm.
    f.pad(StLayerPasteTop, 0, 0, kMm / 2, kMm / 4);  // a second aperture inside the box
    f.layer(StLayerPasteTop).CalculateBoundingBox(true);
    f.d.SetGMode(gmSplitFeatures);
    std::vector<MessageRequest> told;
    // Replaces the fixture's way of answering, so that the kind of the message can be checked as
    // well as its text.
    f.d.questions.show = [&told](const MessageRequest& r) {
      told.push_back(r);
      return 0;
    };
    EXPECT_EQ(f.d.ReleaseSelection(TQelBox(-kMm, -kMm, kMm, kMm)), -1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(
        told[0].text,
        QStringLiteral("The selected feature(s) has more than one shape. That is not allowed."));
    EXPECT_EQ(told[0].kind, MsgKind::Error);
    EXPECT_FALSE(f.d.modeControls.splitOpeningsEnabled);
    EXPECT_EQ(f.d.ReleaseSelection(TQelBox(300000, -kMm, kMm, kMm)), 1) << "the large one alone";
    EXPECT_TRUE(f.d.modeControls.splitOpeningsEnabled);
  }
}

// Only the transfer list leaves out the paste layers it transfers into.
TEST(SourceLayers, OnlyTheTransferListDropsThePasteLayers) {
  Fixture f;
  // The layers are made in mixed order, paste among copper and others, and all shown, so a layer
  // missing from the lists below is left out for what it is and not for being hidden.
  for (const int32_t id : {StLayerPasteTop, 1280, StLayerFrame, 4097, 2050, 4160, StLayerPasteBottom, 1536}) {
    f.pad(id, 0, 0, kMm, kMm);
    f.layer(id).FLayerID.SetVisible(true);
  }
  f.pad(1281, 0, 0, kMm, kMm);
  f.layer(1281).FLayerID.SetVisible(false);  // hidden layers are never offered
  const auto ids = [&](bool transfer) {
    std::vector<int32_t> out;
    for (const TQelLayerItem* l : f.d.SourceLayers(transfer)) out.push_back(l->LayerID());
    return out;
  };
  // Layers such as the frame and the selection layer are visible but not offered. The vectors are
  // compared as they come, so the order of the list counts too.
  EXPECT_EQ(ids(false), (std::vector<int32_t>{StLayerPasteTop, 1280, StLayerPasteBottom}));
  EXPECT_EQ(ids(true), std::vector<int32_t>{1280});
}

// A paste file whose pads are drawn as strokes loads as one opening per pad.
TEST(LoadPasteFile, PadsDrawnAsStrokesLoadAsOneOpeningEach) {
  StencilDesigner d;
  QBuffer data;
  // The data has to be set before the buffer is opened, because QBuffer ignores setData while it
  // is open.
  data.setData(stenciltest::strokedGerber(stenciltest::strokedLayer(true, true)));
  data.open(QIODevice::ReadOnly);
  ASSERT_TRUE(d.LoadPasteFile(true, QStringLiteral("/files/top paste.gbr"), data));
  // The assertion above guards this dereference, since the layer is there only after a successful
  // load.
  const TQelLayerItem& paste = *StencilLayer(*d.StencilBoard, StLayerPasteTop);
  EXPECT_EQ(paste.FeatureCount(), 150);
  EXPECT_EQ(StencilLayer(*d.StencilBoard, 294)->FeatureCount(), 150)
      << "the reference as loaded too";
  // The right count alone could also come from strokes, so the type of every opening in the last
  // set is checked too.
  for (qsizetype i = 0; i < paste.LastSet()->FeatureCount(); ++i)
    EXPECT_NE(dynamic_cast<const TQelFePadItem*>(paste.LastSet()->FFeatures.GetItem(i)), nullptr);
}
