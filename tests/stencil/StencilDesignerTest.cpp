// The designer's state behind its window: mode rules, guidance texts, reset and "New".
#include "ScopedUserFormat.h"
#include "StencilPasteFixture.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ZipBombs.h"
#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilFootprintLists.h"
#include "stencil/uStencilFrameTree.h"
#include "stencil/uStencilOptions.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// Names of every control state that is on, so a table row lists what a mode turns on.
QStringList onStates(const ModeControls& c) {
  // Builds the list from the fields named below, so the comparison in
  // EveryModeTurnsOnExactlyItsControls covers just these. A new field of ModeControls has to be
  // added here as well, or a mode that switches it on by mistake goes unnoticed.
  QStringList on;
  const auto add = [&](bool v, const char* name) {
    if (v) on << QString::fromLatin1(name);
  };
  const auto pair = [&](SidePair p, const char* name) {
    // The joined std::string is a temporary that lives until the end of the full statement, so the
    // pointer from c_str() stays valid while add copies the text into a QString. Keeping that
    // pointer in a variable for a later statement would leave it dangling.
    add(p.top, (std::string(name) + ".top").c_str());
    add(p.bottom, (std::string(name) + ".bot").c_str());
  };
  add(c.selectFromDataDown, "selectFromDataDown");
  add(c.frameLayerListEnabled, "frameLayerList");
  add(c.fiducialSelectDown, "fidDown");
  add(c.fiducialSelectEnabled, "fidEnabled");
  pair(c.fiducialSide, "fidSide");
  pair(c.fiducialSideEnabled, "fidSideEnabled");
  add(c.unselectAllFiducialsEnabled, "unselectFids");
  add(c.fiducialRowVisible, "fidRow");
  add(c.placeTextDown, "placeTextDown");
  add(c.markDown, "markDown");
  add(c.unmarkDown, "unmarkDown");
  add(c.adjustAllChecked, "adjustAll");
  pair(c.adjustSelected, "adjustSel");
  add(c.applyAdjustEnabled, "apply");
  add(c.reductionRowVisible, "reductionRow");
  add(c.adjustRadiosEnabled, "adjustRadios");
  add(c.errorsTopEnabled, "errorsTop");
  add(c.errorsBotEnabled, "errorsBot");
  add(c.errorsButtonsRaised, "errorsRaised");
  add(c.moveIndicatorDown, "moveIndicatorDown");
  add(c.deleteRowVisible, "deleteRow");
  add(c.deleteSelectedEnabled, "deleteSelected");
  pair(c.deleteSide, "deleteSide");
  add(c.undeleteEnabled, "undelete");
  add(c.splitRowVisible, "splitRow");
  add(c.splitOpeningsEnabled, "splitOpenings");
  pair(c.splitSide, "splitSide");
  pair(c.splitSideEnabled, "splitSideEnabled");
  add(c.splitSelectDown, "splitSelectDown");
  add(c.splitSelectEnabled, "splitSelectEnabled");
  add(c.largePadsDown, "largeDown");
  add(c.smallPadsDown, "smallDown");
  add(c.largePadsEnabled, "largeEnabled");
  add(c.smallPadsEnabled, "smallEnabled");
  pair(c.largeSmallSideEnabled, "padSideEnabled");
  add(c.createRegionDown, "createRegionDown");
  add(c.removeRegionDown, "removeRegionDown");
  add(c.etchDirectionEnabled, "etchDirection");
  add(c.transferRowVisible, "transferRow");
  pair(c.transferSide, "transferSide");
  add(c.transferSizeReset, "transferSizeReset");
  add(c.undoTransfersEnabled, "undoTransfers");
  add(c.widthHeightRowVisible, "whRow");
  add(c.widthHeightSelectDown, "whDown");
  add(c.widthHeightSelectEnabled, "whEnabled");
  pair(c.widthHeightSide, "whSide");
  pair(c.widthHeightSideEnabled, "whSideEnabled");
  add(c.showAspectDown, "aspectDown");
  add(c.showAreaDown, "areaDown");
  add(c.showThicknessDown, "thicknessDown");
  return on;
}

// SkipEmptyParts matters for rows with an empty plus or minus: splitting "" would otherwise give
// one empty name, which would end up in the expected list and fail the comparison.
QStringList words(const char* s) { return QString::fromLatin1(s).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

}  // namespace

// Every mode against one busy state (both sides loaded, every side radio checked, every undo
// flag set, both error layers filled): each row lists what the mode adds to and takes from what
// a mode without rules of its own shows.
TEST(UpdateModeControls, EveryModeTurnsOnExactlyItsControls) {
  // Only in.mode changes from row to row; everything else stays at this busy state. With both
  // sides loaded, all side radios checked and the undo flags set, a state that is off in the
  // result is off because of the mode and not because its data is missing.
  ModeControlInputs in;
  in.hasBoard = in.isPT = in.isPB = true;
  in.fidTopCnt = 2;
  in.deletedTop = in.deletedBottom = in.transferedTop = in.transferedBottom = true;
  in.errorsTopHasFeatures = in.errorsBotHasFeatures = true;
  in.fiducialSide = in.adjustSelected = in.deleteSide = in.splitSide = in.transferSide = in.widthHeightSide = {true, true};
  // The five states that are on in this busy state when a mode has no rules of its own, as in
  // gmMoveFrameText, whose row adds and removes nothing. A row's expectation is this list plus its
  // plus column, less its minus column.
  const QStringList neutral = words("adjustRadios errorsTop errorsBot etchDirection transferSizeReset");
  // The pieces of this literal are joined by the preprocessor's successor step without a
  // separator, so the trailing space in each piece keeps the last name of one line apart from the
  // first name of the next.
  const char* idleOn =
      "fidEnabled fidSideEnabled.top fidSideEnabled.bot unselectFids errorsRaised splitSideEnabled.top "
      "splitSideEnabled.bot splitSelectEnabled largeEnabled smallEnabled padSideEnabled.top padSideEnabled.bot whEnabled "
      "whSideEnabled.top whSideEnabled.bot";
  // Traced for gmTransfereObjects: five neutral states, plus transferRow, both transferSide
  // entries and undoTransfers, minus transferSizeReset, leaves eight names that must be on.
  // Anything else that is on fails the row too.
  const struct {
    TGraphicsMode mode;
    const char* plus;
    const char* minus;
  } rows[] = {
      {gmNone, idleOn, ""},
      {gmSelectFiducials, "fidDown fidEnabled fidSide.top fidSide.bot fidSideEnabled.top fidSideEnabled.bot unselectFids fidRow", ""},
      {gmAdjustAll, "adjustAll apply", ""},
      {gmSelctiveAdjust, "adjustSel.top adjustSel.bot reductionRow", "errorsTop errorsBot"},
      {gmDeleteObjects, "deleteRow deleteSide.top deleteSide.bot undelete", ""},
      {gmPlaceText, "placeTextDown", ""},
      {gmMarkAsText, "markDown", ""},
      {gmUnmarkText, "unmarkDown", ""},
      {gmShowSelctiveAdjust, "", ""},
      {gmSplitFeatures, "splitRow splitSide.top splitSide.bot splitSideEnabled.top splitSideEnabled.bot splitSelectDown splitSelectEnabled", ""},
      {gmEtchThickness, "createRegionDown", ""},
      {gmEtchThicknessOver, "createRegionDown", ""},
      {gmEtchThicknessFixed, "createRegionDown", ""},
      {gmEtchDelete, "removeRegionDown", "etchDirection"},
      {gmMoveFrameText, "", ""},
      {gmSelectFrame, "selectFromDataDown frameLayerList", ""},
      {gmSelectFrameObjects, "", ""},
      {gmMoveDataIndicatorText, "moveIndicatorDown", ""},
      {gmShowPossFiducialsTop, "", ""},
      {gmShowPossFiducialsBottom, "", ""},
      {gmShowPossCooling, "largeDown largeEnabled padSideEnabled.top padSideEnabled.bot", ""},
      {gmShowSmallPads, "smallDown smallEnabled padSideEnabled.top padSideEnabled.bot", ""},
      {gmShowAdjustments, "", ""},
      {gmSelectPnpFeatures, "", ""},
      {gmShowReductionBugs, "", "adjustRadios"},
      {gmTransfereObjects, "transferRow transferSide.top transferSide.bot undoTransfers", "transferSizeReset"},
      {gmEditWidthHeight, "whRow whDown whEnabled whSide.top whSide.bot whSideEnabled.top whSideEnabled.bot", ""},
      {gmShowMinAspectApertures, "aspectDown", ""},
      {gmShowMinAreaApertures, "areaDown", ""},
      {gmShowMinThicknessApertures, "thicknessDown", ""},
  };
  // A fatal check, because the loop below runs to StencilGraphicsModeCount and would index past
  // the table if a mode were added without a row.
  ASSERT_EQ(std::size(rows), size_t(StencilGraphicsModeCount));
  for (int i = 0; i < StencilGraphicsModeCount; ++i) {
    const auto& r = rows[i];
    // Together with the size check this shows that each mode value from 0 up has exactly one row;
    // without it, a doubled row could hide a mode that has none.
    ASSERT_EQ(int(r.mode), i) << "rows follow the declaration order";
    SCOPED_TRACE(i);
    in.mode = r.mode;
    QStringList expected = neutral + words(r.plus);
    // The removal runs after the plus names are joined on, so a name in the minus column wins over
    // both other sources. Duplicates go next, since onStates reports each state at most once.
    for (const QString& m : words(r.minus)) expected.removeAll(m);
    expected.removeDuplicates();
    QStringList got = onStates(UpdateModeControls(in));
    // onStates lists names in the order of its own calls, the table in reading order. Sorting both
    // sides leaves only the content to compare.
    expected.sort();
    got.sort();
    EXPECT_EQ(got, expected);
  }
}

TEST(UpdateModeControls, SideRulesFollowTheLoadedSidesAndTheUndoFlags) {
  ModeControlInputs in;
  in.hasBoard = true;
  in.isPT = true;  // bottom side empty
  // SidePair is top first, then bottom, so here only the bottom radio is checked. Undelete depends
  // on the flag of the checked side: deletedTop alone leaves it off, and setting deletedBottom
  // turns it on.
  in.deleteSide = {false, true};
  in.deletedTop = true;  // deleted on the top, but the bottom radio is checked
  in.mode = gmDeleteObjects;
  EXPECT_FALSE(UpdateModeControls(in).undeleteEnabled);
  in.deletedBottom = true;
  EXPECT_TRUE(UpdateModeControls(in).undeleteEnabled);

  in.mode = gmNone;
  const ModeControls idle = UpdateModeControls(in);
  // The extra parentheses around the braced SidePair are needed: the preprocessor does not treat
  // braces as grouping and would split the macro's arguments at the comma inside them.
  EXPECT_EQ(idle.fiducialSideEnabled, (SidePair{true, false}));
  EXPECT_EQ(idle.widthHeightSideEnabled, (SidePair{true, false}));
  EXPECT_FALSE(idle.unselectAllFiducialsEnabled) << "no fiducial chosen";
  EXPECT_FALSE(idle.errorsTopEnabled) << "error layer empty";
  // The error layer gets its features in the same step in which the board goes, so the missing
  // board is the only reason left for the button to stay disabled.
  in.hasBoard = false;
  in.errorsTopHasFeatures = true;
  EXPECT_FALSE(UpdateModeControls(in).errorsTopEnabled) << "no board";
}

TEST(UpdateModeControls, SelectingModesPreselectOnlyWhenNothingIsChosen) {
  // Each case gives the mode entered, the selection mode in force, whether a button of the row is
  // already down and whether the settings choose, then the row to preselect and the resulting
  // selection mode. A preselection is expected only when the current mode is smNone and no button
  // is down.
  const struct {
    TGraphicsMode mode;
    TSelectMode current;
    bool rowDown;
    bool bySettings;
    SelectRow row;
    TSelectMode result;
  } cases[] = {
      {gmDeleteObjects, smNone, false, false, SelectRow::Delete, smSelect},
      {gmDeleteObjects, smNone, false, true, SelectRow::Delete, smSelect},  // no preferred mode counts as "Select"
      {gmDeleteObjects, smSelectAdd, false, false, SelectRow::None, smSelectAdd},
      {gmDeleteObjects, smNone, true, false, SelectRow::None, smNone},
      {gmSplitFeatures, smNone, false, false, SelectRow::Split, smSelect},
      {gmSelectFiducials, smNone, false, false, SelectRow::Fiducial, smSelect},
      {gmTransfereObjects, smNone, false, false, SelectRow::Transfer, smSelect},
      {gmEditWidthHeight, smNone, false, false, SelectRow::WidthHeight, smSelect},
      {gmSelctiveAdjust, smNone, false, false, SelectRow::Reduction, smSelect},
      {gmAdjustAll, smNone, false, false, SelectRow::None, smNone},
      {gmNone, smSelectSimilar, false, false, SelectRow::None, smNone},  // leaving a mode ends the selection mode
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    // Fresh inputs for each case, so a selection mode or button state set by one case cannot leak
    // into the next.
    ModeControlInputs in;
    in.mode = c.mode;
    in.selectMode = c.current;
    in.rowButtonDown = c.rowDown;
    in.preselectFromSettings = c.bySettings;
    const ModeControls out = UpdateModeControls(in);
    EXPECT_EQ(out.preselectRow, c.row);
    EXPECT_EQ(out.selectMode, c.result);
    // The flag needs both parts: the settings switch on and a row that really gets a preselection.
    // In the table only the second case has both.
    EXPECT_EQ(out.preselectBySettings, c.bySettings && c.row != SelectRow::None);
  }
  // The options' preferred selection mode presses its button of the row.
  for (const auto& [text, mode] : {std::pair{"Similar", smSelectSimilar}, std::pair{"Add", smSelectAdd}, std::pair{"Select", smSelect}}) {
    // std::pair deduces const char* for the text because its deduction takes arguments by value.
    // That gives the three entries one common type although the literals differ in length, which
    // the braced list of the loop requires.
    ModeControlInputs in;
    in.mode = gmDeleteObjects;
    in.preselectFromSettings = true;
    in.preselectText = QString::fromLatin1(text);
    EXPECT_EQ(UpdateModeControls(in).selectMode, mode) << text;
    // The preferred text is still set here. With the switch off, "Similar" and "Add" must
    // therefore fall back to smSelect, which shows that the text alone has no effect.
    in.preselectFromSettings = false;
    EXPECT_EQ(UpdateModeControls(in).selectMode, smSelect) << "the setting applies only with its switches on";
  }
}

TEST(UpdateGuidance, PicksTheTextOfPanelAndMode) {
  // The common start of the cases is a loaded top side and a thickness of 120. Each case changes
  // only the inputs it is about, so a case that needs no data or no thickness has to take them
  // away itself.
  const auto base = [] {
    GuidanceInputs in;
    in.isPT = true;
    in.stencilThickness = 120;
    return in;
  };
  // Long guidance texts are pinned at both ends instead of in full. Both columns matter: several
  // panels share an opening, while the end shows which mode or missing choice decided the text.
  const struct {
    const char* what;
    std::function<void(GuidanceInputs&)> set;
    const char* starts;  // the text begins with this
    const char* ends;    // and ends with this
  } cases[] = {
      {"no data on any panel", [](GuidanceInputs& g) { g.helpState = 5; g.isPT = false; },
       "<b>No data loaded.", "\"Frame\", to open the first panel and load data.</b>"},
      {"no panel shown", [](GuidanceInputs& g) { g.helpState = 0; }, "", ""},
      {"file mode, no frame", [](GuidanceInputs& g) { g.helpState = 1; },
       "<b>Select a frame for your stencil(s) in the frame list", "go to the Frame manager."},
      {"frame from data, no layer", [](GuidanceInputs& g) { g.helpState = 1; g.selectFromDataChecked = g.selectFromDataDown = true; },
       "<b>Choose the active layer to select you frame", "dropdown box.</b>"},
      {"generic frame without size wins over thickness",
       [](GuidanceInputs& g) { g.helpState = 1; g.frameChosen = g.frameFocused = true; g.focusedFrameLicensed = false;
                               // Two things are missing here at once, the thickness (-1) and the
                               // size of generic frame 1. The expected text asks for the size,
                               // which fixes the precedence; the next case has only the thickness
                               // missing and gets the thickness text.
                               g.stencilThickness = -1; g.focusedFrameId = 1; g.frameSizeValid = false; },
       "<b>Type size for generic frame", "on the screen.</b>"},
      {"unlicensed frame, no thickness",
       [](GuidanceInputs& g) { g.helpState = 1; g.frameChosen = g.frameFocused = true; g.focusedFrameLicensed = false;
                               g.stencilThickness = -1; g.focusedFrameId = 500; },
       "<b>Choose thickness for stencil.</b>", "<b>Choose thickness for stencil.</b>"},
      {"centre and individual location", [](GuidanceInputs& g) { g.helpState = 2; g.individualLocation = true; },
       "Position data according to the center", "two sides</b>"},
      {"reduction, selective", [](GuidanceInputs& g) { g.helpState = 3; g.mode = gmSelctiveAdjust; },
       "<b>Choose selection method and select the objects to reduce", "changes to data.</b>"},
      {"fiducials, both kinds of candidates", [](GuidanceInputs& g) { g.helpState = 4; g.inferredCandidates = g.panelCandidates = true; },
       "<b>Select fiducials.</b>", "delete the others!</b>"},
      {"fiducials, panel button down", [](GuidanceInputs& g) { g.helpState = 4; g.mode = gmShowPossFiducialsTop; g.panelButtonDown = true; },
       "<b>Fiducials inserted by Tarnis Panel are now highlighted.</b>", "as normal holes"},
      {"delete, similar with nothing selected", [](GuidanceInputs& g) { g.helpState = 7; g.mode = gmDeleteObjects; g.selectMode = smSelectSimilar; },
       "<b>Choose selection method and select the objects you wish to delete.", "try again</font>.</b>"},
      {"steps without thickness overrides the mode", [](GuidanceInputs& g) { g.helpState = 8; g.mode = gmEtchDelete; g.stencilThickness = 0; },
       "Define regions where the thickness differs", "<b>Choose total stencil thickness, region thickness, stencil top/bottom and selection method.</b>"},
      {"steps, idle with a thickness", [](GuidanceInputs& g) { g.helpState = 8; },
       "Define regions where the thickness differs", "<br><b>Region thickness, stencil top/bottom and selection method.</b>"},
      {"steps, remove on the first list entry", [](GuidanceInputs& g) { g.helpState = 8; g.mode = gmEtchDelete; g.regionListOnFirst = true; },
       "<b>You must select the thickness", "list.</b>"},
      {"transfer lists what is missing", [](GuidanceInputs& g) { g.helpState = 9; g.transferSizeChosen = true; g.transferDestination = {true, false}; },
       "<b>Transfer objects from other layers to paste layer</b>.",
       "<br><br><b>Select the source layer from the dropdown box.; </b><b>Choose a selection mode. </b>"},
      {"footprints without test pads", [](GuidanceInputs& g) { g.helpState = 10; },
       "To optimize stencil openings by footprint", "Assembly Data Manager module."},
      {"footprints, side chosen, no row", [](GuidanceInputs& g) { g.helpState = 10; g.footprintSidesEnabled = g.footprintSideChecked = true; },
       "Double click on an component group", "highlight it's pads."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GuidanceInputs in = base();
    c.set(in);
    const QString t = UpdateGuidance(in);
    // An empty starts column means that the text itself must be empty. This needs its own check
    // because startsWith with an empty string is true for any text and would let a wrong text
    // pass.
    if (!*c.starts) {
      EXPECT_TRUE(t.isEmpty()) << t.toStdString();
      continue;
    }
    EXPECT_TRUE(t.startsWith(QString::fromLatin1(c.starts))) << t.toStdString();
    EXPECT_TRUE(t.endsWith(QString::fromLatin1(c.ends))) << t.toStdString();
  }
  EXPECT_EQ(StencilInfoTitle(4), QStringLiteral("   Info: Fiducial marks"));
  // Panel number 11 has no topic of its own and gets the bare title, whereas 4 gets its topic
  // appended. The leading spaces are part of the expected caption.
  EXPECT_EQ(StencilInfoTitle(11), QStringLiteral("   Info"));
  EXPECT_EQ(StencilHelpSuffix(8), QStringLiteral("/step"));
  // The question before a mode is entered on a turned or mirrored view.
  EXPECT_EQ(StencilViewResetText(true, true), QStringLiteral("The viewer shows the board rotated and mirrored.\r\nTo make changes to the board the viewer should be reset."));
  EXPECT_EQ(StencilViewResetText(true, false), QStringLiteral("The viewer shows the board rotated.\r\nTo make changes to the board the viewer should be reset."));
  EXPECT_EQ(StencilViewResetText(false, true), QStringLiteral("The viewer shows the board mirrored.\r\nTo make changes to the board the viewer should be reset."));
}

namespace {

// Counts the hooks later work fills, and can make the product load fail.
class ProbeDesigner : public StencilDesigner {
public:
  int loads = 0;
  bool failLoad = false;
  void LoadProduct() override {
    // The call is counted before the throw, so a failed load still shows as one attempt; the last
    // case of the \"New\" test relies on that.
    ++loads;
    if (failLoad) throw std::runtime_error("server gone");
  }
};

}  // namespace

TEST(StencilDesigner, ResetReturnsEveryFieldAndControlToItsStart) {
  // Fields are first moved away from their start values, since a reset that forgot one would
  // otherwise pass unnoticed. A new field with a start value belongs in both halves of this test:
  // changed here and checked after ResetDesigner.
  ProbeDesigner d;
  d.fisPT = d.fisPB = d.fisFrame = d.fisPILocal = d.fManualZoom = true;
  d.fIsProductChange = d.fWarnedNoMirror = d.fWarnedPotentialReductionError = d.fIsDeletedTop = true;
  d.fGlobalAdjust = -10;
  d.fGlobalAdjustCu = false;
  d.fStencilThickness = 120;
  d.FGMode = gmDeleteObjects;
  d.FSelectMode = smSelectAdd;
  d.fMirrorBottom = mirXaxis;
  d.fLoadedMove = TQelPoint(5, 6);
  d.fLoadedMoved = true;
  d.fHelpState = 7;
  d.fTopPasteFN = QStringLiteral("a.gtp");
  d.fMRPProdNr = QStringLiteral("4711pt");
  d.FAreaRatio = 0.5;
  d.controls.shownPanel = 7;
  d.controls.stencilTopChecked = d.controls.stencilTopEnabled = true;
  d.controls.mirrorBottomChecked = false;
  d.controls.adjustValue = -10;
  // ownedBoard holds the board and StencilBoard is a plain pointer into it. The two have to change
  // together: a reset that dropped the owner alone would leave StencilBoard dangling, hence the
  // check for nullptr below.
  d.ownedBoard = std::make_unique<TQelBoard>(true);
  d.StencilBoard = d.ownedBoard.get();

  d.ResetDesigner();
  EXPECT_FALSE(d.fisPT || d.fisPB || d.fisFrame || d.fisPILocal || d.fManualZoom);
  EXPECT_FALSE(d.fIsProductChange || d.fWarnedNoMirror || d.fWarnedPotentialReductionError || d.fIsDeletedTop);
  EXPECT_EQ(d.fGlobalAdjust, 0);
  EXPECT_TRUE(d.fGlobalAdjustCu);
  // -1 stands for no thickness chosen, the same value with which the UpdateRatios test asks for a
  // recommended thickness. A start value of 0 would not say the same.
  EXPECT_EQ(d.fStencilThickness, -1);
  EXPECT_EQ(d.fFrameFromLayerId, -1);
  EXPECT_EQ(d.FGMode, gmNone);
  EXPECT_EQ(d.FSelectMode, smNone);
  EXPECT_EQ(d.fMirrorBottom, mirNone);
  EXPECT_EQ(d.fLoadedMove, TQelPoint());
  EXPECT_FALSE(d.fLoadedMoved);
  EXPECT_EQ(d.fHelpState, 1);
  EXPECT_TRUE(d.fTopPasteFN.isEmpty() && d.fMRPProdNr.isEmpty());
  // With DBL_MAX as the start, any real ratio compares smaller, so a search for the minimum can
  // take over the first opening it meets without a special case.
  EXPECT_EQ(d.FAreaRatio, DBL_MAX);
  EXPECT_EQ(d.fPnPTxtSize, 1748300);
  EXPECT_EQ(d.fPnPShSize, 2000000);
  EXPECT_EQ(d.StencilBoard, nullptr);
  // The reset must leave these lists allocated, not null. The check is fatal because the following
  // expectations describe a designer that is ready for use.
  ASSERT_TRUE(d.fSelectList && d.fTextList && d.fSavedSplit && d.fAdjustments);
  const StencilDesignerControls& c = d.controls;
  EXPECT_EQ(c.caption, QStringLiteral("Tarnis Stencil Creator"));
  EXPECT_EQ(c.productLabel, QStringLiteral("New product"));
  EXPECT_EQ(c.shownPanel, 1);
  EXPECT_FALSE(c.stencilTopChecked || c.stencilTopEnabled);
  EXPECT_EQ(c.stencilTopCaption, QStringLiteral("Load gerber->"));
  EXPECT_EQ(c.loadTop, (LoadButtonState{QStringLiteral("Load top"), 1, false}));
  EXPECT_EQ(c.loadBottom, (LoadButtonState{QStringLiteral("Load bottom"), 2, false}));
  // mirrorBottomChecked was set to false above, so true here proves that the reset writes it. The
  // box is ticked but disabled, as there is no bottom side yet that could be mirrored.
  EXPECT_TRUE(c.mirrorBottomChecked && !c.mirrorBottomEnabled && c.mirrorHorizontal);
  EXPECT_TRUE(c.pasteDataChecked && c.sameLocation && c.placeCenter && c.dualHorizontal);
  EXPECT_EQ(c.spacingMm, 10);
  EXPECT_EQ(c.adjustValue, 0);
  EXPECT_EQ(c.cornerRadiusUm, 70);
  EXPECT_EQ(c.thicknessEtchRepeat, QStringLiteral("SELECT STENCIL THICKNESS"));
}

// The paste and outline open dialogs start where "LoadMode" says; without a chosen folder the
// last file's folder is remembered for the options dialog.
TEST(StencilDesigner, OpenDialogsStartInTheChosenFolder) {
  QTemporaryDir dir;
  // The map plays the settings file for both hooks. It is declared before the designer, so it
  // outlives the lambdas that hold a reference to it; a missing key reads as an empty string.
  QMap<QString, QString> settings;
  StencilDesigner d;
  d.readSetting = [&](const QString& k) { return settings.value(k); };
  d.writeSetting = [&](const QString& k, const QString& v) { settings[k] = v; };
  // The three values tried in this test: \"2\" opens the folder in LoadPath, \"1\" the documents
  // folder, and \"0\" gives no folder but has RememberOpenedFile store the folder of the last
  // file.
  settings[QStringLiteral("LoadMode")] = QStringLiteral("2");
  settings[QStringLiteral("LoadPath")] = dir.path();
  EXPECT_EQ(d.OpenFolder(), dir.path());
  // filePath only builds a name and creates nothing on disk. The setting therefore points to a
  // folder that does not exist, and OpenFolder has to answer with an empty string instead of
  // passing it on.
  settings[QStringLiteral("LoadPath")] = dir.filePath(QStringLiteral("gone"));
  EXPECT_TRUE(d.OpenFolder().isEmpty()) << "a folder that is no longer there";
  d.RememberOpenedFile(dir.filePath(QStringLiteral("a.gbr")));
  EXPECT_EQ(settings.value(QStringLiteral("LoadPath")), dir.filePath(QStringLiteral("gone"))) << "the user's folder stays";
  settings[QStringLiteral("LoadMode")] = QStringLiteral("1");
  EXPECT_EQ(d.OpenFolder(), GetDocumentsFolder());
  settings[QStringLiteral("LoadMode")] = QStringLiteral("0");
  EXPECT_TRUE(d.OpenFolder().isEmpty());
  // The folder \"sub\" is not created either. RememberOpenedFile is expected to store the
  // directory part of the name alone, whether or not it exists; only OpenFolder looks at the disk.
  d.RememberOpenedFile(dir.filePath(QStringLiteral("sub/a.gbr")));
  EXPECT_EQ(settings.value(QStringLiteral("LoadPath")), dir.filePath(QStringLiteral("sub")));
}

TEST(StencilDesigner, CornerRadiusComesFromTheOptionsAndIsBroughtIntoRange) {
  // With rounding off the radius setting is ignored and the start value 70 stays. With it on, the
  // radius is held within 10 to 800: 5 becomes 10 and 900 becomes 800, each with one message,
  // while 300 passes silently.
  const struct {
    const char* rounding;
    const char* radius;
    int expected;
    bool told;
  } cases[] = {
      {"false", "300", 70, false}, {"true", "300", 300, false}, {"true", "5", 10, true}, {"true", "900", 800, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    ProbeDesigner d;
    int told = 0;
    d.questions.inform = [&](const QString&) { ++told; };
    // The hooks are in place before ResetDesigner because the reset itself reads the options.
    // Other keys read as empty, so nothing else is switched on by accident.
    d.readSetting = [&](const QString& key) {
      if (key == QLatin1String("GrbCornerRounding")) return QString::fromLatin1(c.rounding);
      if (key == QLatin1String("CornerRadius")) return QString::fromLatin1(c.radius);
      return QString();
    };
    d.ResetDesigner();
    EXPECT_EQ(d.controls.cornerRadiusUm, c.expected);
    EXPECT_EQ(told, c.told ? 1 : 0);
  }
}

TEST(StencilDesigner, NewReloadsTheProductAndRestoresItsFlagsEvenWhenLoadingFails) {
  // The product is loaded only when there is one and it is not local. The last case lets that load
  // throw and still counts one attempt.
  const struct {
    bool product, local, fail;
    int loads;
  } cases[] = {{true, false, false, 1}, {true, true, false, 0}, {false, false, false, 0}, {true, false, true, 1}};
  for (const auto& c : cases) {
    ProbeDesigner d;
    d.hasProduct = c.product;
    d.fisPILocal = c.local;
    d.failLoad = c.fail;
    d.fisPT = d.fIsProductChange = true;
    if (c.fail) {
      // ClearAll must let the exception through to its caller, not swallow it. The expectations
      // after the branch are shared by all cases, so the flags have to be right on the throwing
      // path as well.
      EXPECT_THROW(d.ClearAll(), std::runtime_error);
    }
    else
      d.ClearAll();
    EXPECT_EQ(d.loads, c.loads);
    EXPECT_TRUE(d.fIsFormActivated);
    // fDisableClick is the flag that makes ShowLayers do nothing. If a failed load left it set,
    // the window would stay unresponsive, so it must be down again even after the exception.
    EXPECT_FALSE(d.fDisableClick || d.fIsProductChange || d.fisPT);
    // ResetDesigner on its own clears fisPILocal, as the reset test shows. ClearAll has to end
    // with the value it started with, or the next \"New\" would take a local product for one to be
    // loaded.
    EXPECT_EQ(d.fisPILocal, c.local) << "a second \"New\" must not load it either";
  }
}

TEST(StencilDesigner, AnOverflowingLoadedMoveIsRefusedWithAMessage) {
  StencilDesigner d;
  QStringList told;
  d.questions.inform = [&](const QString& t) { told << t; };
  // Traced: 0 + 2000000000 fits in 32 bits. Adding 200000000 would give 2200000000, above the
  // limit of 2147483647, and -5 + INT32_MIN would fall below the lower limit. Either coordinate is
  // enough to refuse the move.
  EXPECT_TRUE(d.AddLoadedMove(TQelPoint(2000000000, -5)));
  EXPECT_FALSE(d.AddLoadedMove(TQelPoint(200000000, 0)));
  EXPECT_FALSE(d.AddLoadedMove(TQelPoint(0, INT32_MIN)));
  // A refused move must leave both coordinates as they were; adding X before Y has been checked
  // would break this for the third call.
  EXPECT_EQ(d.fLoadedMove, TQelPoint(2000000000, -5));
  EXPECT_EQ(told.size(), 2);
}

namespace {

using PasteFixture = PasteFixtureOf<ProbeDesigner>;

}  // namespace

// After a -10 % adjustment a 1.00 mm² reference expects 0.90 mm², within 0.81..0.99.
TEST(CheckReductionDeviations, ReportsOpeningsOutsideTenPercentOfTheExpectedArea) {
  PasteFixture f;
  f.d.fisPT = true;
  f.d.fGlobalAdjust = -10;
  // Coordinates are in nanometres, so height times 1000 turns micrometres into them. A height of
  // 820 gives 0.82 mm², inside the range; 990 lies exactly on the upper limit of 0.99 and is
  // accepted; 1000 is an opening that was not reduced at all and is reported.
  const struct {
    int32_t x;
    int32_t height;  // of a 1 mm wide opening, in µm
    int32_t refOffset;
    bool reported;
  } cases[] = {
      {0, 800, 0, true}, {10, 820, 0, false}, {20, 900, 0, false}, {30, 990, 0, false}, {40, 1000, 0, true},
      {50, 800, 1, false},  // reference 1 nm off: never paired
  };
  // The set's tag holds the adjustment its openings have received. Only a set whose tag equals
  // fGlobalAdjust, here -10, takes part in the check, and the pads added next go into this set.
  f.set(StLayerPasteTop, QStringLiteral("SolderPasteTop"), -10);
  for (const auto& c : cases) f.pad(StLayerPasteTop, c.x * kMm, 0, kMm, c.height * 1000);
  f.set(StLayerPasteTop, QStringLiteral("SolderPasteTop"), -20);  // a specific adjustment: not checked
  // With 0.1 mm² against an expected 0.9 this opening would surely be reported if its set were
  // checked. Its absence from the result shows that the -20 set is skipped.
  f.pad(StLayerPasteTop, 60 * kMm, 0, kMm, 100 * 1000);
  // Layer 294 holds the reference openings at full size, 1 mm by 1 mm. An opening is paired with
  // its reference by exact location, which is why an offset of one nanometre in the last case is
  // enough to leave it unpaired.
  for (const auto& c : cases) f.pad(294, c.x * kMm + c.refOffset, 0, kMm, kMm);
  f.pad(294, 60 * kMm, 0, kMm, kMm);

  f.answer = 100;  // jump to the reduction panel
  EXPECT_TRUE(f.d.CheckReductionDeviations(false));
  const TQelLayerItem* errors = StencilLayer(*f.board, 2062);
  ASSERT_NE(errors, nullptr);
  QList<int32_t> reported, expected;
  // Dividing by kMm brings the location back to the x of the table, so the list can be compared
  // with the reported cases in their order.
  for (qsizetype i = 0; i < errors->LastSet()->FeatureCount(); ++i) reported << errors->LastSet()->FFeatures.GetItem(i)->Location().X / kMm;
  for (const auto& c : cases)
    if (c.reported) expected << c.x;
  EXPECT_EQ(reported, expected);
  EXPECT_EQ(errors->ShapeCount(), 2) << "identical apertures shared";
  EXPECT_TRUE(f.d.controls.errorsTopEnabled);
  EXPECT_TRUE(f.d.fWarnedPotentialReductionError);
  ASSERT_EQ(f.asked.size(), 1);
  EXPECT_TRUE(f.asked[0].endsWith(QStringLiteral("\r\nDo you want to jump to the Reduce tab?")));
  // Answer 100 accepted the jump, and panel 3 is the reduction panel. The second check below
  // depends on this state: the same finding is then put without the offer to jump.
  EXPECT_EQ(f.d.controls.shownPanel, 3);

  // On the reduction panel the same finding is only told; a second check rebuilds, not adds.
  EXPECT_TRUE(f.d.CheckReductionDeviations(false));
  EXPECT_EQ(f.asked.size(), 2);
  EXPECT_FALSE(f.asked[1].contains(QStringLiteral("jump")));
  // errors still points to the layer found after the first check. The second check therefore has
  // to empty and refill that same layer; replacing it would leave the pointer dangling, and adding
  // to it would double the count.
  EXPECT_EQ(errors->FeatureCount(), expected.size());
  // The argument silences the message only. The return value still tells the caller that
  // deviations were found.
  EXPECT_TRUE(f.d.CheckReductionDeviations(true));
  EXPECT_EQ(f.asked.size(), 2) << "silent";
}

TEST(ApplyGlobalAdjustment, TheQuestionsThreeAnswers) {
  // Answer 100 changes the specifically adjusted openings too, 101 changes only those under the
  // old global value, and 102 cancels. Going from -10 to -5, the -20 set thus ends at -5, -20 and
  // -20.
  const struct {
    int answer;
    int32_t tagOld, tagSpecific;  // the tags of the -10 set and the -20 set afterwards
    bool specificChanged;
    bool changed;
  } cases[] = {{100, -5, -5, true, true}, {101, -5, -20, false, true}, {102, -10, -20, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    PasteFixture f;
    // fGlobalAdjust is the adjustment in force, controls.adjustValue the one asked for. The set
    // tagged -10 matches the first and counts as global; the set tagged -20 does not and is what
    // the question is about.
    f.d.fGlobalAdjust = -10;
    f.d.controls.adjustValue = -5;
    f.set(StLayerPasteTop, QStringLiteral("SolderPasteTop"), -10);
    const TQelFeature* old = f.pad(StLayerPasteTop, 0, 0, kMm, kMm);
    f.set(StLayerPasteTop, QStringLiteral("SolderPasteTop"), -20);
    const TQelFeature* specific = f.pad(StLayerPasteTop, 5 * kMm, 0, 2 * kMm, kMm);
    // The areas are taken as plain numbers before the call, and afterwards the openings are looked
    // up again by their X. The test thus does not depend on the feature pointers or the order of
    // the sets surviving the adjustment.
    const int64_t oldArea = old->Area(), specificArea = specific->Area();
    f.answer = c.answer;
    f.d.ApplyGlobalAdjustment();
    EXPECT_EQ(f.asked.size(), 1);
    const TQelLayerItem& paste = f.layer(StLayerPasteTop);
    ASSERT_EQ(paste.SetCount(), 2);
    QMap<int, int32_t> tagOfX;  // set tag by the X of its opening
    QMap<int, int64_t> areaOfX;
    for (qsizetype s = 0; s < paste.SetCount(); ++s) {
      const TQelFeature* ft = paste.FSets.GetItem(s)->FFeatures.GetItem(0);
      tagOfX[ft->Location().X / kMm] = paste.FSets.GetItem(s)->Tag();
      areaOfX[ft->Location().X / kMm] = ft->Area();
    }
    EXPECT_EQ(tagOfX[0], c.tagOld);
    EXPECT_EQ(tagOfX[5], c.tagSpecific);
    EXPECT_EQ(areaOfX[0] < oldArea, c.changed);
    EXPECT_EQ(areaOfX[5] < specificArea, c.specificChanged);
    // Cancelling has to leave everything alone: the global value stays at -10 and the product is
    // not marked as changed. A value written before the question was asked would show up here.
    EXPECT_EQ(f.d.fGlobalAdjust, c.changed ? -5 : -10);
    EXPECT_EQ(f.d.fIsProductChange, c.changed);
  }
}

TEST(ApplyGlobalAdjustment, FirstAdjustmentAsksNothingAndMarksEitherSideAsUnsaved) {
  PasteFixture f;
  // The designer starts with a global adjustment of 0 and the only set is tagged 0 as well. No
  // opening carries a deviating adjustment, so there is nothing to ask about.
  f.d.controls.adjustValue = -10;
  f.set(StLayerPasteBottom, QStringLiteral("SolderPasteTop"), 0);
  f.pad(StLayerPasteBottom, 0, 0, kMm, kMm);
  f.d.ApplyGlobalAdjustment();
  EXPECT_TRUE(f.asked.isEmpty());
  EXPECT_EQ(f.layer(StLayerPasteBottom).LastSet()->Tag(), -10);
  EXPECT_TRUE(f.d.fIsProductChange) << "bottom paste alone is unsaved work too";
}

TEST(PasteLayers, PreparationCopiesNamesAndTags) {
  PasteFixture f;
  f.pad(StLayerPasteTop, 0, 0, kMm, kMm, std::make_unique<TQelShRounded>(kMm, kMm, 50000, ShRound, 0.0f, true, true, true, true));
  f.pad(StLayerPasteTop, 3 * kMm, 0, kMm, 2 * kMm);
  // One aperture gets a tag in advance, the other stays untagged. This separates the two rules
  // checked below: untagged apertures are numbered from 100 and an existing tag is kept.
  f.layer(StLayerPasteTop).FShapes.GetItem(1)->SetTag(7);
  f.pad(291, 0, 0, kMm, kMm);
  f.pad(StLayerContour, 0, 0, 10 * kMm, 10 * kMm);
  f.pad(1280, 0, 0, kMm, kMm);

  // The copies are taken first, while the layers are as loaded; the preparation afterwards renames
  // sets and tags apertures on the paste layer itself.
  f.d.MakePasteWorkCopies(&f.step(), true);
  f.d.PreparePasteLayer(true);
  f.d.SetIsPT(true);

  const TQelLayerItem& paste = f.layer(StLayerPasteTop);
  EXPECT_EQ(paste.FSets.GetItem(0)->Name(), QStringLiteral("SolderPasteTop"));
  // Tag 1000 marks a freshly loaded set that has no adjustment yet. FillAdjustmentTree shows such
  // a set as \"100% Global\", in contrast to a real adjustment such as -20, shown as \"80%\".
  EXPECT_EQ(paste.FSets.GetItem(0)->Tag(), 1000);
  EXPECT_EQ(paste.FShapes.GetItem(0)->Name(), QStringLiteral("50000(R)"));
  EXPECT_EQ(paste.FShapes.GetItem(0)->Tag(), 100) << "untagged apertures numbered from 100";
  EXPECT_EQ(paste.FShapes.GetItem(1)->Tag(), 7) << "tagged ones keep theirs";
  EXPECT_EQ(f.layer(1280).FShapes.GetItem(0)->Tag(), 100) << "copper numbered again from 100";
  EXPECT_FALSE(f.layer(291).FLayerID.Visible);
  EXPECT_EQ(f.layer(289).FeatureCount(), 2);
  EXPECT_EQ(f.layer(289).Name(), QStringLiteral("-qt.gbr"));
  EXPECT_EQ(f.layer(2054).FeatureCount(), 1) << "contour copy";
  EXPECT_EQ(f.layer(2056).FeatureCount(), 2) << "no outline: the paste data";
  EXPECT_EQ(StencilLayer(*f.board, 2058), nullptr) << "no drills, no copy";

  // The untouched copy is made once; filled work copies stay.
  f.pad(StLayerPasteTop, 9 * kMm, 0, kMm, kMm);
  // The paste layer now has three openings, while both copies keep the two they were made with.
  // Filling them again on every call would lose the state as loaded, which later steps go back to.
  f.d.MakePasteWorkCopies(&f.step(), true);
  EXPECT_EQ(f.layer(289).FeatureCount(), 2);
  EXPECT_EQ(f.layer(2056).FeatureCount(), 2);
}

TEST(PasteLayers, SideSettersDriveTheSideControls) {
  PasteFixture f;  // file mode
  f.d.SetIsPB(true);
  const StencilDesignerControls& c = f.d.controls;
  EXPECT_EQ(c.textPaste.checked, (SidePair{false, true}));
  EXPECT_TRUE(c.stencilBotChecked && c.stencilBotEnabled && c.mirrorBottomEnabled && c.mirrorBottomChecked);
  // The second value of the load button follows its role: 2 while it loads the bottom, 12 while it
  // deletes the data, and 2 again after SetIsPB(false). Caption and number have to change
  // together.
  EXPECT_EQ(c.loadBottom, (LoadButtonState{QStringLiteral("Delete data"), 12, false}));
  EXPECT_EQ(c.stencilBotCaption, QStringLiteral("Data loaded"));
  EXPECT_TRUE(c.eitherSideControlsEnabled && c.adjustAllEnabled);
  EXPECT_FALSE(c.fiducialCopper.enabled.bottom) << "no copper bottom";
  f.d.SetIsPT(true);
  // Loading the top moves the text side over to it although the bottom is still loaded, because
  // this is a choice of one side. The enabled states of the next check add up instead, and both
  // sides become available.
  EXPECT_EQ(c.textPaste.checked, (SidePair{true, false}));
  EXPECT_EQ(c.deleteSide.enabled, (SidePair{true, true}));

  // Mirroring and identification belong to the bottom data. They are set here so that unloading
  // the side has something to clear; left behind, they would apply to the next bottom that is
  // loaded.
  f.d.fMirrorBottom = mirXaxis;
  f.d.controls.idBotName = QStringLiteral("B");
  f.d.SetIsPB(false);
  EXPECT_EQ(f.d.fMirrorBottom, mirNone);
  EXPECT_TRUE(c.idBotName.isEmpty());
  EXPECT_EQ(c.loadBottom, (LoadButtonState{QStringLiteral("Load bottom"), 2, false}));
  EXPECT_TRUE(c.stencilBotRed);

  PasteFixture p;  // product mode, mirroring from the options
  p.d.hasProduct = true;
  // Every key but MirrorHorizontal reads as \"true\". The expected result, mirroring checked but
  // not horizontal, can therefore come only from reading the two options separately.
  p.d.readSetting = [](const QString& key) {
    return key == QLatin1String("MirrorHorizontal") ? QStringLiteral("false") : QStringLiteral("true");
  };
  p.pad(4169, 0, 0, kMm, kMm);
  // Called for its side effect: it puts a bottom paste layer without openings on the board. The
  // caption must depend on openings being there, not on the layer merely existing.
  p.layer(StLayerPasteBottom);
  p.d.SetIsPB(true);
  EXPECT_EQ(p.d.controls.stencilBotCaption, QStringLiteral("No data found"))
      << "an empty paste layer";
  EXPECT_TRUE(p.d.controls.stencilBotRed);
  p.pad(StLayerPasteBottom, 0, 0, kMm, kMm);
  // The flag is already true at this point. The setter must still refresh its controls when the
  // value does not change, since the layer has gained an opening in the meantime.
  p.d.SetIsPB(true);
  EXPECT_EQ(p.d.controls.stencilBotCaption, QStringLiteral("Data found"));
  EXPECT_FALSE(p.d.controls.stencilBotRed);
  EXPECT_TRUE(p.d.controls.mirrorBottomChecked);
  EXPECT_FALSE(p.d.controls.mirrorHorizontal);
  EXPECT_TRUE(p.d.controls.footprintSide.checked.bottom) << "no top test pads";
}

namespace {

// A board with round paste pads on both sides, copper under them and a contour.
std::unique_ptr<TQelBoard> productBoard(int32_t widthMm) {
  // The fixture serves only to build the board. The pads are spaced 2 mm apart, and their
  // diameters lie on and just outside the limits for fiducial candidates: 800 and 1200 are in, 799
  // and 1201 out.
  PasteFixture f;
  for (const int32_t paste : {StLayerPasteTop, StLayerPasteBottom}) {
    const struct {
      int32_t x;
      int32_t diameterUm;
    } pads[] = {{2, 800}, {4, 1200}, {6, 799}, {8, 1201}, {10, 1000}};
    for (const auto& p : pads) {
      f.pad(paste, p.x * kMm, 2 * kMm, 0, 0, std::make_unique<TQelShBasic>(p.diameterUm * 1000, ShRound, 0.0f));
      f.pad(paste == StLayerPasteTop ? 1280 : 1281, p.x * kMm, 2 * kMm, 0, 0, std::make_unique<TQelShBasic>(p.diameterUm * 1000, ShRound, 0.0f));
    }
  }
  // The contour's corners as marks: the box without aperture sizes is the board.
  f.pad(StLayerContour, 0, 0, 0, 0, std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
  // The board is widthMm wide and 20 mm high. A width of 30 thus makes it wider than high and 15
  // higher than wide, and the tests use exactly that to turn dualHorizontal off and on.
  f.pad(StLayerContour, widthMm * kMm, 20 * kMm, 0, 0, std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
  // The explicit move is required: board is a member of the fixture, not a local variable, so the
  // return statement would not move it by itself, and a unique_ptr cannot be copied.
  return std::move(f.board);
}

// The layer IDs the viewer's layer list shows for the step.
QList<int32_t> listedLayers(TQelStepItem& step) {
  // GetViewerLayerList can return nothing, in which case the list stays empty. The result is held
  // by the if statement, so its rows stay valid during the loop.
  QList<int32_t> ids;
  if (const auto rows = step.FLayers.GetViewerLayerList(true))
    for (const auto& row : *rows) ids << row.Layer->LayerID();
  return ids;
}

// The paste references exist but, as work layers, stay out of the viewer's layer list.
void expectReferencesUnlisted(TQelStepItem& step) {
  const QList<int32_t> listed = listedLayers(step);
  for (const int32_t id : {291, 292, 294, 295}) {
    EXPECT_NE(step.FLayers.GetFirstItemWithLayerID(id), nullptr) << id;
    EXPECT_FALSE(listed.contains(id)) << id;
  }
  // Guards the checks above: an empty layer list would satisfy all of them, so at least one
  // ordinary layer has to be listed.
  EXPECT_TRUE(listed.contains(StLayerPasteTop));
}

}  // namespace

// The adjustment's reference as the options store it in the settings file ("1"/"0"): the paste
// data as loaded only with the adjustment group on and copper off.
TEST(LoadProductBoard, AdjustmentReferenceFollowsTheStoredOptions) {
  // Of the four combinations only one selects the loaded paste data as reference: group on and
  // copper off. With the group off, copper is used whatever the copper option says, as the third
  // case shows.
  const struct {
    bool group, copper, copperChosen;
  } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.group << c.copper);
    QTemporaryDir dir;
    // The options go through the real writer and are read back as text, so the test covers the
    // stored form of the switches. The file object is declared before the designer, whose hook
    // refers to it.
    TIniFile ini(dir.filePath(QStringLiteral("user.ini")));
    TStencilOptions o;
    o.UseSettings = true;
    o.GrbAdjustment = c.group;
    o.AdjustByCopper = c.copper;
    WriteStencilOptions(ini, o);
    ProbeDesigner d;
    d.readSetting = [&ini](const QString& key) { return ini.ReadString(QStringLiteral("Stencil"), key, QString()); };
    ASSERT_TRUE(d.LoadProductBoard(productBoard(30), QStringLiteral("Widget"), QStringLiteral("Main/4711.qel")));
    EXPECT_EQ(d.controls.copperAsReference, c.copperChosen);
  }
}

TEST(LoadProductBoard, PreparesBothSidesAndFindsFiducialCandidates) {
  ProbeDesigner d;
  d.fIsProductChange = true;
  d.productArticle = QStringLiteral("ART-7");
  d.productDescription = QStringLiteral("Controller board");
  ASSERT_TRUE(d.LoadProductBoard(productBoard(30), QStringLiteral("Widget"), QStringLiteral("Main/4711.qel")));
  // The product number comes from the third argument with folder and extension removed:
  // \"Main/4711.qel\" gives 4711.
  EXPECT_EQ(d.controls.caption, QStringLiteral("Tarnis Stencil Creator - Product name: Widget. (product no.: 4711)"));
  EXPECT_TRUE(d.fisPT && d.fisPB && d.fisOutline);
  EXPECT_FALSE(d.fIsProductChange);
  EXPECT_FALSE(d.controls.dualHorizontal) << "a board wider than high places top and bottom vertically";
  EXPECT_TRUE(d.controls.copperAsReference);
  // Each side's identification takes the product's name, article and description.
  for (const auto& [name, article, description] :
       {std::tuple{d.controls.idTopName, d.controls.idTopArticle, d.controls.idTopDescription},
        std::tuple{d.controls.idBotName, d.controls.idBotArticle, d.controls.idBotDescription}}) {
    EXPECT_EQ(name, QStringLiteral("Widget"));
    EXPECT_EQ(article, QStringLiteral("ART-7"));
    EXPECT_EQ(description, QStringLiteral("Controller board"));
  }
  ASSERT_NE(d.StencilManipulator, nullptr);
  EXPECT_EQ(StencilLayer(*d.StencilBoard, StLayerPasteTop)->FSets.GetItem(0)->Tag(), 1000);
  EXPECT_NE(StencilLayer(*d.StencilBoard, 289), nullptr);
  // 0.8 and 1.2 mm are candidates, 0.799 and 1.201 mm are not; on each side.
  QList<int32_t> top, bottom;
  // Expected for the top are the pads at 2, 4 and 10 mm with 0.8, 1.2 and 1.0 mm diameter. The
  // lists are compared in order, so the candidates have to come in the order of the pads.
  for (qsizetype i = 0; i < d.fPosFidList.Count(); ++i)
    (d.fPosFidList.Items(i)->top() ? top : bottom) << d.fPosFidList.Items(i)->Location().X / kMm;
  EXPECT_EQ(top, (QList<int32_t>{2, 4, 10}));
  // The bottom was mirrored on load, about the centre of the 30 mm board's contour copy.
  EXPECT_EQ(bottom, (QList<int32_t>{28, 26, 20}));
  EXPECT_EQ(d.fMirrorBottom, mirXaxis);
  EXPECT_EQ(d.visibleLayers, (QList<int32_t>{StLayerContour, StLayerFrame, StLayerPasteTop, StLayerPasteBottom}));
  expectReferencesUnlisted(*d.StencilBoard->Step());

  ProbeDesigner tall;
  tall.LoadProductBoard(productBoard(15), QStringLiteral("Tall"), QStringLiteral("5"));
  EXPECT_TRUE(tall.controls.dualHorizontal);
}

TEST(LoadProductBoard, RefusesDataLargerThan1050Millimetres) {
  // The two widths lie on either side of the limit. The corner marks measure from centre to
  // centre, so the aperture of the marks does not add to the size.
  for (const int32_t width : {1049, 1051}) {
    SCOPED_TRACE(width);
    ProbeDesigner d;
    QStringList told, errors;
    d.questions.inform = [&](const QString& t) { told << t; };
    // Messages are sorted by kind, and inform feeds the same list as the other notices. The
    // refusal must therefore arrive as an error; sent as a plain notice it would fail the check
    // that told is empty.
    d.questions.show = [&](const MessageRequest& r) {
      (r.kind == MsgKind::Error ? errors : told) << r.text;
      return mrFirstCommand;
    };
    const bool ok = d.LoadProductBoard(productBoard(width), QStringLiteral("Big"), QStringLiteral("9"));
    EXPECT_EQ(ok, width == 1049);
    EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
    EXPECT_EQ(
        errors,
        width == 1049
            ? QStringList()
            : QStringList{QStringLiteral(
                  "The imported product size exceed the limit of 1050 mm. The data will not be "
                  "loaded. Please contact your sales office or Tarnis support.")});
    // After a refusal the designer still has a board with a step, but one without layers. Callers
    // can go on using StencilBoard, and none of the oversized data remains in it.
    EXPECT_EQ(d.StencilBoard->Step()->FLayers.Count() == 0, width != 1049);
  }
}

TEST(LoadProductBoard, WithoutPasteOffersEmptyPasteLayers) {
  // Answer 100 means yes and 101 no. The first question is whether to create paste layers at all,
  // the next two ask for top and bottom; a no to the first ends the questions, so that case has a
  // single answer.
  const struct {
    QList<int> answers;
    bool top, bottom;
  } cases[] = {{{101}, false, false}, {{100, 100, 101}, true, false}, {{100, 101, 100}, false, true}};
  for (const auto& c : cases) {
    ProbeDesigner d;
    d.hasProduct = true;
    int asked = 0;
    QStringList prompts, notes;
    d.questions.ask = [&](const QString&, const QString& text, const QStringList&) {
      prompts << text;
      // Questions beyond the listed answers are answered with no. An unexpected one then shows up
      // as a wrong count in the check of asked instead of reading past the list.
      return c.answers.value(asked++, 101);
    };
    d.questions.informWithVerification = [&](const QString&, const QString&, const QString& text) {
      notes << text;
      return false;
    };
    auto board = std::make_unique<TQelBoard>(true);
    // The board has one layer, 1280, and no paste on either side, which is the situation that
    // leads to the offer of empty paste layers.
    board->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(1280), QString());
    d.LoadProductBoard(std::move(board), QStringLiteral("Bare"), QString());
    EXPECT_EQ(asked, c.answers.size());
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_TRUE(prompts[0].endsWith("create empty paste layers and transfer from existing layers to paste?"))
        << prompts[0].toStdString();
    EXPECT_EQ(d.fisPT, c.top);
    EXPECT_EQ(d.fisPB, c.bottom);
    EXPECT_EQ(StencilLayer(*d.StencilBoard, StLayerPasteTop) != nullptr, c.top);
    EXPECT_EQ(d.controls.productLabel, QStringLiteral("New product"));
    // The empty layers wait for a transfer: nothing is found on them yet.
    EXPECT_EQ(d.controls.stencilTopCaption, QStringLiteral("No data found"));
    EXPECT_EQ(d.controls.stencilBotCaption, QStringLiteral("No data found"));
    EXPECT_TRUE(d.controls.stencilTopRed && d.controls.stencilBotRed);
    // Mirroring the bottom is told, naming the tab by its button.
    ASSERT_EQ(notes.size(), c.bottom ? 1 : 0);
    if (c.bottom) {
      EXPECT_TRUE(
          notes[0].endsWith(QStringLiteral("Hint: Go to the Place tab to change the mirroring")))
          << notes[0].toStdString();
    }
  }
}

TEST(LoadProductBoard, FlattensAPanelIntoOneStep) {
  std::unique_ptr<TQelBoard> board = productBoard(15);
  board->Step()->SetName(QStringLiteral("B"));
  board->CalculateBoundingBox(true);
  board->EmbedStep(2, 2, 0, TQelBox(5 * kMm, 5 * kMm, 5 * kMm, 5 * kMm), TQelPoint(2 * kMm, 2 * kMm), false, false, false,
                   false, PCSNormal);
  // Confirms that the board handed over really is a panel. Without this the check for a plain step
  // after loading would pass even if nothing had been flattened.
  ASSERT_NE(dynamic_cast<TQelStepContainer*>(board->Step()), nullptr);
  ProbeDesigner d;
  ASSERT_TRUE(d.LoadProductBoard(std::move(board), QStringLiteral("Panel"), QStringLiteral("12")));
  EXPECT_EQ(dynamic_cast<TQelStepContainer*>(d.StencilBoard->Step()), nullptr);
  // Four boards of five pads each give 20 openings on the one remaining step; a smaller number
  // would mean that only some of the instances were copied.
  EXPECT_EQ(StencilLayer(*d.StencilBoard, StLayerPasteTop)->FeatureCount(), 4 * 5);
  EXPECT_EQ(d.fPosFidList.Count(), 2 * 4 * 3) << "three candidates per side in each of the four boards";
  expectReferencesUnlisted(*d.StencilBoard->Step());
}

TEST(MirrorBottomData, MirrorsBottomLayersInPlaceAndDropsLayersAStencilNeverUses) {
  PasteFixture f;
  f.d.fisPB = true;
  f.pad(StLayerPasteBottom, 10 * kMm, 2 * kMm, kMm, kMm);
  f.pad(StLayerPasteBottom, 30 * kMm, 8 * kMm, kMm, kMm);
  f.pad(StLayerPasteTop, 12 * kMm, 2 * kMm, kMm, kMm);
  // Eight further layers, of which the four checked first below must disappear and the other four
  // must stay. Giving each a pad makes sure that a layer is not dropped just for being empty.
  for (const int32_t id : {512, 765, 767, 1282, 528, 766, 1280, 1281}) f.pad(id, 0, 0, kMm, kMm);
  QStringList warned;
  f.d.questions.informWithVerification = [&](const QString& caption, const QString&, const QString&) {
    warned << caption;
    // Returning true stands for the user ticking the box of the message. The designer is expected
    // to store that as \"1\" in its setting, and the count at the end shows that no further
    // message followed.
    return true;
  };
  QMap<QString, QString> written;
  f.d.writeSetting = [&](const QString& k, const QString& v) { written[k] = v; };

  // Checked and horizontal by default: one horizontal step.
  EXPECT_TRUE(f.d.ApplyBottomMirroring(true));
  EXPECT_EQ(f.d.fMirrorBottom, mirXaxis);
  EXPECT_TRUE(f.d.fIsProductChange);
  for (const int32_t id : {512, 765, 767, 1282}) EXPECT_EQ(StencilLayer(*f.board, id), nullptr) << id;
  for (const int32_t id : {528, 766, 1280, 1281}) EXPECT_NE(StencilLayer(*f.board, id), nullptr) << id;
  // The paste box (top and bottom, with sizes) runs from 9.5 to 30.5 mm: X is mirrored about 20 mm.
  const TQelListFeature& bottom = f.layer(StLayerPasteBottom).LastSet()->FFeatures;
  // The edges of the box add up to 40 mm, so x becomes 40 - x: 10 goes to 30 and 30 to 10. Y is
  // untouched, and the top pad at 12 mm does not move.
  EXPECT_EQ(bottom.GetItem(0)->Location(), TQelPoint(30 * kMm, 2 * kMm));
  EXPECT_EQ(bottom.GetItem(1)->Location(), TQelPoint(10 * kMm, 8 * kMm));
  EXPECT_EQ(f.layer(StLayerPasteTop).LastSet()->FFeatures.GetItem(0)->Location(), TQelPoint(12 * kMm, 2 * kMm));
  EXPECT_EQ(warned, QStringList{QStringLiteral("Bottom data mirrored")});
  EXPECT_EQ(written.value(QStringLiteral("WarnedForMirroBotDataProduct")), QStringLiteral("1"));

  // Vertically wanted: undo the horizontal step, then mirror Y about the box (1.5 to 8.5 mm).
  f.d.controls.mirrorHorizontal = false;
  EXPECT_TRUE(f.d.ApplyBottomMirroring(false));
  EXPECT_EQ(f.d.fMirrorBottom, mirYaxis);
  // X is back at its first value because the horizontal step was undone. The vertical edges add up
  // to 10 mm, so y becomes 10 - y and 2 goes to 8. Mirroring on top of the old state would have
  // left x at 30.
  EXPECT_EQ(bottom.GetItem(0)->Location(), TQelPoint(10 * kMm, 8 * kMm));
  EXPECT_EQ(bottom.GetItem(1)->Location(), TQelPoint(30 * kMm, 2 * kMm));
  // The return value tells whether anything was moved. A second call with unchanged controls must
  // do nothing, as each further mirroring would flip the data back.
  EXPECT_FALSE(f.d.ApplyBottomMirroring(false)) << "already as wanted";

  f.d.controls.mirrorBottomChecked = false;
  EXPECT_TRUE(f.d.ApplyBottomMirroring(false));
  EXPECT_EQ(f.d.fMirrorBottom, mirNone);
  EXPECT_EQ(bottom.GetItem(0)->Location(), TQelPoint(10 * kMm, 2 * kMm));
  EXPECT_EQ(warned.size(), 1);
}

// A bottom component of the footprint list turns over with its pads, back and forth: its place
// stays their centre, and each pad faces the side it now lies on.
TEST(MirrorBottomData, BottomComponentsStayOnTheirPads) {
  PasteFixture f;
  f.d.fisPB = true;
  TQelFeature* west = f.pad(StLayerPasteBottom, 10 * kMm, 2 * kMm, kMm, kMm);
  TQelFeature* east = f.pad(StLayerPasteBottom, 12 * kMm, 2 * kMm, kMm, kMm);
  for (const int32_t x : {10, 30}) f.pad(StLayerPasteTop, x * kMm, 8 * kMm, kMm, kMm);  // the box: 9.5 .. 30.5 mm
  // The footprint list's highlight of the component, 10 to 12 mm: it turns over with it.
  const TQelFeature* highlight = f.pad(StLayerHighlightBottom, 11 * kMm, 2 * kMm, 2 * kMm, kMm);
  // The list takes ownership of the item and hands back a plain pointer, which stays usable as
  // long as the item remains in the list.
  TStPnpItem* r1 = f.d.LPnpBottom.Add(std::make_unique<TStPnpItem>());
  r1->fTopSide = false;
  r1->fLocation = TQelPoint(11 * kMm, 2 * kMm);
  // The box covers both pads with their sizes: centres at 10 and 12 mm and half a millimetre on
  // each side give 9.5 to 12.5 mm.
  r1->fBox = TQelBox(9500000, 1500000, 12500000, 2500000);
  for (TQelFeature* pad : {west, east}) r1->fLPadLoc.AddFeature(pad)->SetDirection(r1->fLocation, 2);
  const float facingEast = r1->fLPadLoc.Items(0)->FDirection;  // the pad west of the centre
  const float facingWest = r1->fLPadLoc.Items(1)->FDirection;
  // The test tells the two pads apart by their directions. If these were equal from the start, the
  // comparison at the end of each step could not detect a missed turn.
  ASSERT_NE(facingEast, facingWest);

  // The steps run one after the other on the same data. The first maps 11 to 40 - 11 = 29 mm and
  // the box to 27.5 .. 30.5; the second starts from there, undoes it and maps y from 2 to 8 mm.
  const struct {
    bool horizontal;
    TQelPoint location;
    TQelBox box;
    bool swapped;  // the first pad lies east of the centre
  } steps[] = {
      {true, TQelPoint(29 * kMm, 2 * kMm), TQelBox(27500000, 1500000, 30500000, 2500000), true},
      {false, TQelPoint(11 * kMm, 8 * kMm), TQelBox(9500000, 7500000, 12500000, 8500000), false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.horizontal ? "horizontal" : "vertical");
    f.d.controls.mirrorHorizontal = s.horizontal;
    ASSERT_TRUE(f.d.ApplyBottomMirroring(false));
    EXPECT_EQ(r1->fLocation, TQelPoint((west->Location().X + east->Location().X) / 2, west->Location().Y));
    EXPECT_EQ(r1->fLocation, s.location);
    EXPECT_EQ(highlight->Location(), s.location);
    EXPECT_EQ(r1->fBox, s.box);
    // After the horizontal step the first pad lies at 30 mm, east of the centre at 29, so it must
    // have the direction the second pad had at first. After the vertical step it is west again.
    EXPECT_EQ(r1->fLPadLoc.Items(0)->FDirection, s.swapped ? facingWest : facingEast);
  }
}

TEST(SetGMode, EntersModesOnlyWithABoardAndAnUnturnedView) {
  PasteFixture f;
  f.d.fisPT = true;
  f.d.fHelpState = 7;
  f.pad(StLayerPasteTop, 0, 0, kMm, kMm);
  f.pad(4097, 0, 0, kMm, kMm);
  bool viewReset = false;
  // The hook reports whether the view is now in its default position. While it returns false the
  // mode must not change, because a mode entered on a turned view would work with coordinates that
  // do not match the picture.
  f.d.ensureDefaultView = [&] { return viewReset; };
  f.d.SetGMode(gmDeleteObjects);
  EXPECT_EQ(f.d.FGMode, gmNone) << "the user kept the turned view";
  viewReset = true;
  f.d.SetGMode(gmDeleteObjects);
  EXPECT_EQ(f.d.FGMode, gmDeleteObjects);
  EXPECT_EQ(f.d.FSelectMode, smSelect) << "preselected";
  EXPECT_TRUE(f.d.modeControls.deleteRowVisible);
  // The pad placed on the selection layer before the call must be gone; a selection left over from
  // earlier would otherwise become the target of the new mode.
  EXPECT_EQ(f.layer(4097).FeatureCount(), 0) << "a mode starts with an empty selection";
  EXPECT_TRUE(f.d.guidanceText.startsWith(QStringLiteral("<b>Choose selection method and select the objects you wish to delete.")));

  // Leaving the transfer mode takes the transferred openings into the untouched copy.
  f.d.SetGMode(gmTransfereObjects);
  // Plays the part of a transferred opening, placed while the transfer mode is active. Leaving the
  // mode brings the copy on layer 289 to two openings, so later steps that go back to the copy
  // know the new one as well.
  f.pad(StLayerPasteTop, 5 * kMm, 0, kMm, kMm);
  f.d.SetGMode(gmNone);
  EXPECT_EQ(f.d.FSelectMode, smNone);
  EXPECT_EQ(f.layer(289).FeatureCount(), 2);

  ProbeDesigner boardless;
  boardless.SetGMode(gmAdjustAll);
  EXPECT_EQ(boardless.FGMode, gmNone);
}

namespace {

// Openings for the selection: a large 10 x 10 mm pad, three 1 x 1 mm pads of one aperture and a
// 2 x 1 mm pad, all on the top paste layer.
struct SelectFixture : PasteFixture {
  SelectFixture() {
    pad(StLayerPasteTop, 50 * kMm, 50 * kMm, 10 * kMm, 10 * kMm);
    for (const int x : {10, 12, 14}) pad(StLayerPasteTop, x * kMm, 10 * kMm, kMm, kMm);
    pad(StLayerPasteTop, 17 * kMm, 10 * kMm, 2 * kMm, kMm);
    // The selection and counter layers are read directly by the tests, so they have to exist even
    // in the cases in which nothing gets selected.
    d.EnsureWorkLayers();
  }
  // The box is given in millimetres in the order west, south, east, north and converted to the
  // board's nanometres here. The return value is the number of openings selected afterwards, not
  // only of those added.
  int select(TSelectMode mode, double w, double s, double e, double n, bool insideOnly = false) {
    d.FSelectMode = mode;
    return d.SelectInBox(
        TQelBox(int32_t(w * kMm), int32_t(s * kMm), int32_t(e * kMm), int32_t(n * kMm)),
        StLayerPasteTop, insideOnly);
  }
};

}  // namespace

TEST(SelectInBox, HitsBySelectModeAndCriteria) {
  // clang-format off
  const struct { const char* name; std::function<int(SelectFixture&)> run; int selected; bool told; } kCases[] = {
      {"box inside a large pad misses it",   [](SelectFixture& f) { return f.select(smSelect, 48, 48, 52, 52); }, 0, false},
      {"box crossing its edge hits it",      [](SelectFixture& f) { return f.select(smSelect, 40, 40, 50, 50); }, 1, false},
      {"inside-only needs the whole pad",    [](SelectFixture& f) { return f.select(smSelect, 9.6, 9, 10.4, 11, true); }, 0, false},
      {"inside-only takes a whole pad",      [](SelectFixture& f) { return f.select(smSelect, 9, 9, 11, 11, true); }, 1, false},
      {"similar takes the aperture's pads",  [](SelectFixture& f) { return f.select(smSelectSimilar, 9, 9, 11, 11); }, 3, false},
      {"similar refuses two hits",           [](SelectFixture& f) { return f.select(smSelectSimilar, 9, 9, 13, 11); }, 0, true},
      {"add keeps what was selected",        [](SelectFixture& f) { f.select(smSelect, 9, 9, 11, 11); return f.select(smSelectAdd, 11, 9, 13, 11); }, 2, false},
      {"add replaces among fiducials",       [](SelectFixture& f) { f.select(smSelect, 9, 9, 11, 11); f.d.FGMode = gmSelectFiducials;
                                                                     // Outside the fiducial mode the same two boxes give
                                                                     // 2, as the case before shows. Among fiducials only
                                                                     // the pad of the second box remains.
                                                                     return f.select(smSelectAdd, 11, 9, 13, 11); }, 1, false},
      {"subtract drops pads it only touches",[](SelectFixture& f) { f.select(smSelectSimilar, 9, 9, 11, 11);
                                                                     // The pads picked by similar are at 10, 12 and 14
                                                                     // mm. The last one spans 13.5 to 14.5, so a box from
                                                                     // 14.4 only touches it; that is enough to drop it,
                                                                     // leaving two.
                                                                     return f.select(smSelectSub, 14.4, 9, 15, 11); }, 2, false},
      {"no select mode selects nothing",     [](SelectFixture& f) { return f.select(smNone, 0, 0, 100, 100); }, 0, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The large pad spans 45 to 55 mm. A box from 48 to 52 lies inside without meeting its edge
    // and misses it, while one from 40 to 50 crosses the edge. Likewise 9.6 to 10.4 does not hold
    // the pad that spans 9.5 to 10.5.
    SelectFixture f;
    EXPECT_EQ(c.run(f), c.selected);
    EXPECT_EQ(StencilLayer(*f.board, 4097)->FeatureCount(), c.selected);
    EXPECT_EQ(f.asked.contains(QStringLiteral("Only mark 1 object to select similar objects.")),
              c.told);
    // Layer 2050 is used for counting hits during the selection. Left filled, it would add the old
    // hits to the next count, for example when similar checks that just one object was marked.
    EXPECT_EQ(StencilLayer(*f.board, 2050)->FeatureCount(), 0) << "the hit counter is emptied";
    EXPECT_EQ(StencilLayer(*f.board, StLayerPasteTop)->FeatureCount(), 5) << "selecting copies";
  }
}

// A click draws the zero box; it takes the opening under the point, wherever the origin lies
// (the zero box itself took the whole layer round the origin and nothing elsewhere).
TEST(SelectInBox, AClickTakesTheOpeningUnderIt) {
  for (const bool originInside : {true, false}) {
    SCOPED_TRACE(originInside);
    // clang-format off
    const struct { double x, y; int selected; } kClicks[] = {
        {10, 10, 1}, {50, 53, 1} /* inside the large pad */, {11, 10, 0}, {0, 0, 0}};
    // clang-format on
    for (const auto& c : kClicks) {
      SelectFixture f;
      // The extra pad stretches the layer's extent to include the origin; without it the extent
      // starts at 9.5 mm. The zero box lies at the origin, so both situations have to give the
      // same answer.
      if (originInside) f.pad(StLayerPasteTop, -2 * kMm, -2 * kMm, kMm, kMm);
      // Press and release at the same point make DrawnBox return the zero box, whatever the place.
      // The position survives only in these two fields, so SelectInBox has to take it from there.
      f.d.fPMouseDown = f.d.fPMouseUp = TQelPoint(int32_t(c.x * kMm), int32_t(c.y * kMm));
      const TQelBox box = f.d.DrawnBox();
      EXPECT_EQ(box, TQelBox(0, 0, 0, 0));
      f.d.FSelectMode = smSelect;
      EXPECT_EQ(f.d.SelectInBox(box, StLayerPasteTop, false), c.selected) << c.x << ", " << c.y;
      if (c.selected == 1) {
        // A count of one could also come from a wrong pad. The extent of the selection must
        // contain the clicked point, which ties the result to the opening under it.
        EXPECT_TRUE(StencilLayer(*f.board, 4097)->BoundBox().PointInside(f.d.fPMouseUp));
      }
    }
  }
}

TEST(SelectInBox, DrawnBoxFollowsTheDragInEveryDirection) {
  // clang-format off
  const struct { TQelPoint down, up; } kDrags[] = {
      {{1, 2}, {5, 7}}, {{1, 7}, {5, 2}}, {{5, 7}, {1, 2}}, {{5, 2}, {1, 7}}};
  // clang-format on
  for (const auto& c : kDrags) {
    // The four drags join the same two corners along both diagonals and in both directions. The
    // result has to be ordered, with the smaller coordinates as west and south; an unordered box
    // would hit nothing when dragged leftwards or downwards.
    ProbeDesigner d;
    d.fPMouseDown = c.down;
    d.fPMouseUp = c.up;
    EXPECT_EQ(d.DrawnBox(), TQelBox(1, 2, 5, 7));
  }
}

TEST(SelectInBox, ABoxInTheFirstBoardSelectsInEveryBoardOfTheArray) {
  PasteFixture f;
  // A 3 x 2 array of boards 20 x 15 mm apart; each board has one opening of its own aperture
  // copy, so the selection gathers six equal apertures and merges them.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j)
      f.pad(StLayerPasteTop, (5 + 20 * i) * kMm, (5 + 15 * j) * kMm, kMm, kMm,
            std::make_unique<TQelShRect>(kMm, kMm, ShRect, 0.0f));
  f.pad(StLayerPasteTop, 9 * kMm, 9 * kMm, 2 * kMm, 2 * kMm);  // outside the drawn box
  f.d.fPanelReport.Create(
      QStringLiteral("INST.1 B=X0 Y0 ROT0\nINST.2 B=X20 Y0 ROT0\nINST.3 B=X40 Y0 ROT0\n"
                     "INST.4 B=X0 Y15 ROT0\nINST.5 B=X20 Y15 ROT0\nINST.6 B=X40 Y15 ROT0\n"));
  ASSERT_TRUE(f.d.fPanelReport.IsArray());
  // The array's size is derived from the instance lines: three different X values and two Y
  // values. Checked fatally because the expected count of six depends on it.
  ASSERT_EQ(f.d.fPanelReport.InstCnt, TQelPoint(3, 2));
  f.d.EnsureWorkLayers();
  f.layer(4129).FLayerID.SetVisible(true);
  // Tells the selection that the box was drawn within the first board, which is the condition for
  // repeating it. The opening at 5 mm lies in the box from 4 to 6, and shifts of 20 and 15 mm
  // reach the other five.
  f.d.fInsideInstanceOne = true;
  f.d.FSelectMode = smSelect;
  EXPECT_EQ(f.d.SelectInBox(TQelBox(4 * kMm, 4 * kMm, 6 * kMm, 6 * kMm), StLayerPasteTop, false),
            6);
  EXPECT_EQ(StencilLayer(*f.board, 4097)->ShapeCount(), 1) << "equal apertures merged";
  // The same box with the flag off selects a single opening. The array report alone must not cause
  // the repetition.
  f.d.fInsideInstanceOne = false;
  EXPECT_EQ(f.d.SelectInBox(TQelBox(4 * kMm, 4 * kMm, 6 * kMm, 6 * kMm), StLayerPasteTop, false), 1)
      << "outside the first board: once";
}

namespace {

// The selection layer as what it holds: sets in order, each feature's kind, place and aperture.
QStringList selectionText(const TQelLayerItem& l) {
  // Comparing as text shows in a failure which feature differs. The type names from typeid depend
  // on the compiler, but both sides come from the same run, so they can be compared with each
  // other.
  QStringList out;
  for (qsizetype s = 0; s < l.SetCount(); ++s) {
    const TQelSetItem& set = *l.FSets.GetItem(s);
    out << QStringLiteral("set ") + set.Name();
    for (qsizetype i = 0; i < set.FFeatures.Count(); ++i) {
      const TQelFeature& f = *set.FFeatures.GetItem(i);
      const TQelBox b = f.BoundBox;
      // A feature may have no aperture; it is then written with an empty type and a size of zero,
      // so the pointer is not followed.
      const TQelShape* sh = f.Shape();
      out << QStringLiteral("%1 %2 %3 %4 %5 tag %6 shape %7 %8x%9")
                 .arg(QString::fromLatin1(typeid(f).name()))
                 .arg(b.W).arg(b.S).arg(b.E).arg(b.N)
                 .arg(f.Tag())
                 .arg(sh ? QString::fromLatin1(typeid(*sh).name()) : QString())
                 .arg(sh ? sh->BoundBox.GetWidth() : 0)
                 .arg(sh ? sh->BoundBox.GetHeight() : 0);
    }
  }
  // The number of apertures is written separately because one that no feature uses would not
  // appear in the lines above. It reveals a selection that was not purged or merged.
  out << QStringLiteral("shapes %1").arg(l.ShapeCount());
  return out;
}

}  // namespace

TEST(SelectInBox, ReplicatedSelectionEqualsTheBoardsCopyOfEveryBox) {
  // A 4 x 3 array 20 x 15 mm apart; each board has openings inside the box, one crossing its
  // edge, one beyond it, and a second set; the result must be what copying box after box with
  // the board's own routine gives, with its apertures purged and merged.
  for (const bool insideOnly : {false, true})
    for (const TSelectMode mode : {smSelect, smSelectAdd}) {
      SCOPED_TRACE(testing::Message() << "insideOnly " << insideOnly << " mode " << int(mode));
      // The criteria of an ordinary selection: the box surrounds the opening, overlaps it or
      // equals it. Inside-only selection keeps just the first of them.
      const TQelBoxCheckResults kHits{crSurrounds, crOverlap, crIdentical};
      PasteFixture f;
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
          // The origin of the board in column i and row j. Each board repeats the same openings
          // relative to it, so a box shifted by whole steps meets the same picture everywhere.
          const int32_t x = 20 * i * kMm, y = 15 * j * kMm;
          f.pad(StLayerPasteTop, x + 4 * kMm, y + 4 * kMm, kMm, kMm);
          f.pad(StLayerPasteTop, x + 6 * kMm, y + 5 * kMm, 2 * kMm, kMm);  // crosses the edge
          f.pad(StLayerPasteTop, x + 12 * kMm, y + 4 * kMm, kMm, kMm);     // beyond the box
        }
      // Starts a second set, so that the comparison also covers how openings are spread over sets.
      // Its round pads at 3 mm reach from 2.5 to 3.5 and therefore cross the lower edge of the
      // box.
      f.set(StLayerPasteTop, QStringLiteral("other"));
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
          f.pad(StLayerPasteTop, (20 * i + 5) * kMm, (15 * j + 3) * kMm, kMm, kMm,
                std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f));
      QString report;
      for (int j = 0, n = 1; j < 3; ++j)
        for (int i = 0; i < 4; ++i, ++n)
          report += QStringLiteral("INST.%1 B=X%2 Y%3 ROT0\n").arg(n).arg(20 * i).arg(15 * j);
      f.d.fPanelReport.Create(report);
      ASSERT_TRUE(f.d.fPanelReport.IsArray());
      f.d.EnsureWorkLayers();
      f.layer(4129).FLayerID.SetVisible(true);
      TQelLayerItem& source = f.layer(StLayerPasteTop);
      source.CalculateBoundingBox(true);
      const TQelBox box(3 * kMm, 3 * kMm, 6 * kMm, 6 * kMm);

      // With a selection made before, as adding keeps it.
      TQelLayerItem reference(4097);
      if (mode == smSelectAdd) {
        // Gives both sides the same earlier selection: the pad at 12 mm of the first board,
        // selected once because the instance flag is off. The flag is switched on again before the
        // selection under test.
        f.d.FSelectMode = smSelect;
        f.d.fInsideInstanceOne = false;
        const TQelBox before(11 * kMm, 3 * kMm, 13 * kMm, 5 * kMm);
        f.d.SelectInBox(before, StLayerPasteTop, false);
        source.MoveToLayerBySelection(before, reference, true, kHits, false);
        PurgeUnusedShapes(reference);
      }
      const TQelBoxCheckResults criteria = insideOnly ? TQelBoxCheckResults{crSurrounds} : kHits;
      // Copies column by column, although the report lists the instances row by row. selectionText
      // keeps the order of the features, so the designer must visit the boards in this same order.
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
          // A copy for each board, because MoveBy changes the box in place; shifting the original
          // would add up the steps from one board to the next.
          TQelBox b = box;
          b.MoveBy(i * f.d.fPanelReport.Step.X, j * f.d.fPanelReport.Step.Y);
          source.MoveToLayerBySelection(b, reference, true, criteria, false);
        }
      PurgeUnusedShapes(reference);
      reference.MergeSimilarShapes();

      f.d.FSelectMode = mode;
      f.d.fInsideInstanceOne = true;
      const int n = f.d.SelectInBox(box, StLayerPasteTop, insideOnly);
      EXPECT_EQ(n, reference.FeatureCount());
      // Of the four openings of a board only the pad at 4 mm lies wholly inside the box; the 2 mm
      // wide one and the round one cross its edge. That gives 12 over twelve boards, or 36 with
      // the crossing ones, plus the earlier pad when adding.
      EXPECT_EQ(n, (insideOnly ? 12 : 36) + (mode == smSelectAdd ? 1 : 0));
      EXPECT_EQ(selectionText(f.layer(4097)).join(QLatin1Char(10)).toStdString(),
                selectionText(reference).join(QLatin1Char(10)).toStdString());
      EXPECT_EQ(f.layer(4097).CalculateBoundingBox(true), reference.CalculateBoundingBox(true));
    }
}

TEST(ShowLayers, VisibilityZoomAndDisplayLayers) {
  PasteFixture f;
  f.pad(StLayerPasteTop, 10 * kMm, 10 * kMm, kMm, kMm);
  f.pad(StLayerPasteBottom, 30 * kMm, 10 * kMm, kMm, kMm);
  f.pad(2054, 1 * kMm, 1 * kMm, kMm, kMm);   // contour copy of the top
  f.pad(2055, 50 * kMm, 1 * kMm, kMm, kMm);  // and of the bottom
  f.layer(StLayerContour);
  TQelBox redrawn = TQelBox::Cleared();
  int redraws = 0;
  // Records the box handed to the view and the number of redraws. The count is what later tells a
  // call that did nothing from one that redrew without zooming.
  f.d.onRedraw = [&](const TQelBox& zoom) {
    redrawn = zoom;
    ++redraws;
  };
  // Exactly these, zoomed to the bottom paste: the layer zoom wins over the zoom to all.
  f.d.ShowLayers({StLayerPasteTop, StLayerPasteBottom}, 0, true, StLayerPasteBottom);
  EXPECT_TRUE(f.layer(StLayerPasteTop).FLayerID.Visible);
  EXPECT_FALSE(f.layer(2054).FLayerID.Visible);
  // The bottom pad spans 29.5 to 30.5 mm by 9.5 to 10.5 mm, and the zoom leaves 5 mm around it on
  // each side: 24.5 to 35.5 and 4.5 to 15.5.
  EXPECT_EQ(redrawn, TQelBox(24500000, 4500000, 35500000, 15500000));
  // Individual location with both sides shown: the bottom copy first, then the top one.
  f.d.individualLocation = true;
  f.d.ShowLayers({}, 3, false, -1);
  ASSERT_EQ(f.layer(StLayerContour).FeatureCount(), 2);
  // 50 mm is the place of the bottom copy from layer 2055, so the first set must be the bottom
  // one. The order is part of the result, not just the number of copies.
  EXPECT_EQ(f.layer(StLayerContour).FSets.GetItem(0)->FFeatures.GetItem(0)->Location().X, 50 * kMm);
  EXPECT_EQ(redrawn, TQelBox::Cleared()) << "no zoom asked: the view keeps its box";
  // Only the top shown: the contour shows the top copy.
  f.d.ShowLayers({StLayerPasteBottom}, 2, false, -1);
  ASSERT_EQ(f.layer(StLayerContour).FeatureCount(), 1);
  EXPECT_EQ(f.layer(StLayerContour).FSets.GetItem(0)->FFeatures.GetItem(0)->Location().X, 1 * kMm);
  // A script keeps every visibility but still redraws; a busy window does nothing.
  f.d.ScriptDisableUpdate = true;
  // Mode 0 would normally show exactly the listed layer, so the bottom paste would appear and the
  // top one vanish. With the script flag set both keep the state they had.
  f.d.ShowLayers({StLayerPasteBottom}, 0, false, -1);
  EXPECT_FALSE(f.layer(StLayerPasteBottom).FLayerID.Visible);
  EXPECT_TRUE(f.layer(StLayerPasteTop).FLayerID.Visible);
  f.d.ScriptDisableUpdate = false;
  // The count is taken right before the blocked call, so the check does not depend on how many
  // redraws the earlier steps caused. Zoom and showing the bottom are both asked for, and neither
  // may happen.
  const int before = redraws;
  f.d.fDisableClick = true;
  f.d.ShowLayers({StLayerPasteBottom}, 1, true, -1);
  EXPECT_EQ(redraws, before);
  EXPECT_FALSE(f.layer(StLayerPasteBottom).FLayerID.Visible);
}

// Modes 3, 4 and 5 act on every layer of the step whatever the list holds; with no side shown the
// display layers keep what they showed.
TEST(ShowLayers, WholeStepModesAndNoVisibleSide) {
  PasteFixture f;
  f.pad(StLayerPasteTop, 10 * kMm, 10 * kMm, kMm, kMm);
  f.pad(StLayerPasteBottom, 30 * kMm, 10 * kMm, kMm, kMm);
  f.pad(2054, 1 * kMm, 1 * kMm, kMm, kMm);
  f.pad(2055, 50 * kMm, 1 * kMm, kMm, kMm);
  f.layer(StLayerContour);
  f.d.ShowLayers({StLayerPasteTop, StLayerContour}, 0, false, -1);
  ASSERT_EQ(f.layer(StLayerContour).FeatureCount(), 1);  // the top copy
  // Collects the visible layers in sorted order, so that the comparisons depend on which layers
  // are shown and not on their order in the step.
  const auto visible = [&] {
    QList<int32_t> ids;
    for (qsizetype i = 0; i < f.step().FLayers.Count(); ++i)
      if (f.step().FLayers.GetItem(i)->FLayerID.Visible) ids << f.step().FLayers.GetItem(i)->LayerID();
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  QList<int32_t> all;
  for (qsizetype i = 0; i < f.step().FLayers.Count(); ++i) all << f.step().FLayers.GetItem(i)->LayerID();
  std::sort(all.begin(), all.end());
  QList<int32_t> rest = all;
  rest.removeAll(StLayerPasteTop);
  rest.removeAll(StLayerContour);

  f.d.ShowLayers({StLayerPasteTop}, 5, false, -1);  // inverted: the listed layer is not singled out
  // Mode 0 had left only the top paste and the contour visible. Inverting the whole step hides
  // these two and shows all others, including the bottom paste, which the call did not name.
  EXPECT_EQ(visible(), rest);
  f.d.individualLocation = true;
  f.d.ShowLayers({StLayerPasteTop}, 4, false, -1);
  EXPECT_EQ(visible(), all);
  f.d.ShowLayers({StLayerPasteTop}, 3, false, -1);
  EXPECT_TRUE(visible().isEmpty());
  // Nothing shown: the contour keeps both copies it got while everything was shown, although the
  // top copy has gone meanwhile.
  f.layer(2054).Clear();
  f.d.ShowLayers({}, 1, false, -1);
  EXPECT_EQ(f.layer(StLayerContour).FeatureCount(), 2);
}

namespace {

// A library: the two generic frames, a public standard frame, a public company-size frame, the
// campaign frame, an inactive one and, optionally, one of the user's company.
TStencilFrameList frameLibrary(bool withOwn) {
  TStencilFrameList list;
  // An owner of 0 makes the frame public and leaves the company name empty; any other number gives
  // it the company \"Acme\". All frames share size and reduction, so the cases differ only in who
  // may see them.
  const auto add = [&](int32_t id, int32_t owner, const char* name, bool active) {
    list.Add(std::make_unique<TStencilFrame>(
        id, owner, 120, 10, 0, 584.2, 584.6, QString::fromLatin1(name),
        owner ? QStringLiteral("Acme") : QString(), active, false, false));
  };
  add(1, 0, "generic", true);
  add(2, 0, "annotated", true);
  add(50, 0, "Standard 584", true);
  add(500, 0, "Public large", true);
  add(10782, 0, "Campaign", true);
  // The inactive frame appears in none of the expected lists, not even for office users or with
  // all frames shown.
  add(60, 0, "Retired", false);
  if (withOwn) add(900, 77, "Our frame", true);
  return list;
}

QStringList captions(const std::vector<FrameTreeRow>& rows) {
  QStringList c;
  for (const FrameTreeRow& r : rows) c << r.caption;
  return c;
}

}  // namespace

TEST(StencilFrameTree, ShowsTheFramesAUserMayChoose) {
  // clang-format off
  const struct { const char* name; bool own, office, showAll; int32_t officeId; QStringList expected; bool ownResult; } kCases[] = {
      {"company with own frames sees no public ones", true, false, false, 1,
       {"Campaign", "Our frame"}, true},
      {"show all brings the public frames back", true, false, true, 1,
       {"Generic frame", "Annotated frame", "Standard 584", "Public large", "Campaign", "Our frame"}, true},
      {"company without frames: standard ones and a way to define one", false, false, false, 1,
       {"Generic frame", "Annotated frame", "Standard 584", "Campaign", "Define a frame"}, false},
      {"sales office 5 never sees the campaign frame", false, false, false, 5,
       {"Generic frame", "Annotated frame", "Standard 584", "Define a frame"}, false},
      {"office users see every active frame", true, true, false, 1,
       {"Generic frame", "Annotated frame", "Standard 584", "Public large", "Campaign", "Our frame"}, true},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TStencilFrameList list = frameLibrary(c.own);
    FrameTreeUser user;
    user.allowOffice = c.office;
    user.officeId = c.officeId;
    // Starts as the opposite of what is expected, so the check passes only if the function really
    // writes the result instead of leaving the variable alone.
    bool own = !c.ownResult;
    const std::vector<FrameTreeRow> rows = StencilFrameTreeRows(list, user, c.showAll, own);
    EXPECT_EQ(captions(rows), c.expected);
    EXPECT_EQ(own, c.ownResult);
  }
  bool own = false;
  FrameTreeUser office;
  office.allowOffice = true;
  const TStencilFrameList list = frameLibrary(true);
  const std::vector<FrameTreeRow> rows = StencilFrameTreeRows(list, office, false, own);
  EXPECT_EQ(rows[0].size, QStringLiteral("Enter size"));
  EXPECT_TRUE(rows[0].red);
  // Sizes are rounded to whole millimetres, not cut off: 584.2 becomes 584 and 584.6 becomes 585.
  // The stored reduction of 10 appears with its sign as -10.
  EXPECT_EQ(rows[2].size, QStringLiteral("584x585"));
  EXPECT_EQ(rows[2].reduction, QStringLiteral("-10"));
  EXPECT_EQ(rows[2].owner, QStringLiteral("public"));
  EXPECT_EQ(rows.back().owner, QStringLiteral("Acme"));
  EXPECT_EQ(rows.back().hint, QStringLiteral("Frame id: 900"));
}

TEST(StencilFrameTree, ReductionIsShownAsANegativeNumberAndNoneAsZero) {
  // clang-format off
  const struct { int32_t reduction; const char* shown; } kCases[] = {{10, "-10"}, {0, "0"}, {-1, ""}};
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reduction);
    TStencilFrameList list;
    list.Add(std::make_unique<TStencilFrame>(50, 0, 120, c.reduction, 0, 584.2, 584.6, QStringLiteral("Standard"),
                                             QString(), true, false, false));
    bool own = false;
    const std::vector<FrameTreeRow> rows = StencilFrameTreeRows(list, FrameTreeUser{}, false, own);
    ASSERT_FALSE(rows.empty());
    // A reduction of 0 is a real value and shown as \"0\" without a minus sign, whereas -1 gives
    // an empty column. Testing for greater than zero alone would mix up the two.
    EXPECT_EQ(rows[0].reduction, QString::fromLatin1(c.shown));
  }
}

TEST(StencilFrameTree, SizeColumnLeavesFramesSizedOnUseEmpty) {
  // clang-format off
  const struct { int32_t id; double x, y; const char* shown; } kCases[] = {
      {1, 0, 0, "Enter size"}, {50, 584.2, 584.6, "584x585"},
      {10782, 0, 0, ""} /* the campaign frame, sized from the board */, {1100, 0, 0, ""}};
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    TStencilFrameList list;
    list.Add(std::make_unique<TStencilFrame>(c.id, 0, 120, 10, 0, c.x, c.y, QStringLiteral("Frame"),
                                             QString(), true, false, false));
    bool own = false;
    FrameTreeUser office;
    // An office user sees every active frame whatever its number, so the single frame of each case
    // is certain to be in the first row.
    office.allowOffice = true;
    const std::vector<FrameTreeRow> rows = StencilFrameTreeRows(list, office, false, own);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].size, QString::fromLatin1(c.shown));
  }
}

TEST(StencilFrameTree, FilterIgnoresCase) {
  // Each text is found through a different field: \"STANDARD\" in the caption, \"ACME\" in the
  // owner and \"id: 50\" in the hint. The empty filter lets every row through.
  FrameTreeRow row;
  row.caption = QStringLiteral("Standard 584");
  row.owner = QStringLiteral("acme boards");
  row.hint = QStringLiteral("Frame id: 50");
  // clang-format off
  const struct { const char* filter; bool shown; } kCases[] = {
      {"", true}, {"ACME", true}, {"STANDARD", true}, {"id: 50", true}, {"other", false}};
  // clang-format on
  for (const auto& c : kCases)
    EXPECT_EQ(FrameTreeRowMatches(row, QString::fromLatin1(c.filter)), c.shown) << c.filter;
}

TEST(OpeningRatios, SizesByStyleAndTheRatiosOfAnOpening) {
  // The shapes are given as functions because a unique_ptr cannot be copied out of a constant
  // table; each call makes a new one. An area of -1 means that the area of this case is not
  // compared.
  const struct {
    const char* name;
    std::function<std::unique_ptr<TQelShape>()> shape;
    bool sized;
    int w, h;
    double area;
  } cases[] = {
      {"rect", [] { return std::make_unique<TQelShRect>(300000, 250000, ShRect, 0.0f); }, true, 300, 250, 75000},
      {"oval", [] { return std::make_unique<TQelShRect>(400000, 200000, ShOval, 0.0f); }, true, 400, 200, -1},
      {"round", [] { return std::make_unique<TQelShBasic>(300000, ShRound, 0.0f); }, true, 300, 300, 70686},
      {"square", [] { return std::make_unique<TQelShBasic>(200400, ShSquare, 0.0f); }, true, 200, 200, 40160},
      {"octagon", [] { return std::make_unique<TQelShBasic>(300000, ShOctagon, 0.0f); }, false, 0, 0, 0},
      {"user shape", [] { return std::make_unique<TQelShUserShape>(); }, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sh = c.shape();
    const std::optional<OpeningSize> s = OpeningSizeOf(*sh);
    ASSERT_EQ(s.has_value(), c.sized);
    if (!s) continue;
    EXPECT_EQ(s->w, c.w);
    EXPECT_EQ(s->h, c.h);
    if (c.area >= 0) {
      // The area comes from the exact dimensions, not from the rounded ones: the square of 200.4
      // um is shown as 200 wide, yet its area is 200.4 squared, 40160, and not 40000. For the
      // round one it is pi times 150 squared, 70686.
      EXPECT_EQ(s->area, c.area);
    }
  }
  const OpeningSize rect{300, 250, 75000};
  {
    // Two significant digits, in the user's number format.
    const ScopedUserFormat german(ScopedUserFormat::german());
    // Traced for a 120 um stencil: the aspect ratio is the shorter side over the thickness, 250 /
    // 120 = 2.08. The area ratio is the opening over its wall, 75000 / (1100 x 120) = 0.568, where
    // 1100 is the perimeter.
    EXPECT_EQ(RatioText(rect.aspectRatio(120)), QStringLiteral("2,1"));
    EXPECT_EQ(RatioText(rect.areaRatio(120)), QStringLiteral("0,57"));
    EXPECT_EQ(RatioText(0.7), QStringLiteral("0,7"));
    EXPECT_EQ(RatioText(12.4), QStringLiteral("12"));
  }
  const OpeningSize round{300, 300, 70686};
  // The area rule gives 70686 / (1200 x 0.66) = 89.25 um with 1200 as four times the diameter. The
  // aspect rule would allow 300 / 1.5 = 200, and the smaller of the two is the limit.
  EXPECT_NEAR(round.maxThickness(), 89.25, 0.01) << "the area rule binds before 300 / 1.5";

  // The limits belong to the better colour: an aspect ratio of exactly 1.5 is already orange and
  // exactly 1.7 already normal. The area ratio has lower limits, being red at 0.65, orange at 0.7
  // and normal at 0.75.
  const struct {
    double value;
    RatioColour aspect, area;
  } colours[] = {{0.65, RatioColour::Red, RatioColour::Red},     {0.7, RatioColour::Red, RatioColour::Orange},
                 {0.75, RatioColour::Red, RatioColour::Normal},  {1.5, RatioColour::Orange, RatioColour::Normal},
                 {1.69, RatioColour::Orange, RatioColour::Normal}, {1.7, RatioColour::Normal, RatioColour::Normal}};
  for (const auto& c : colours) {
    EXPECT_EQ(AspectColour(c.value), c.aspect) << c.value;
    EXPECT_EQ(AreaColour(c.value), c.area) << c.value;
  }
}

TEST(UpdateRatios, SmallestRatiosOverBothSidesWithTheirApertures) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the numbers below are written with a point
  PasteFixture f;
  f.d.UpdateRatios();
  EXPECT_FALSE(f.d.ratios.visible) << "no paste data, no panel";

  f.d.fisPT = f.d.fisPB = true;
  f.pad(StLayerPasteTop, 0, 0, 1000000, 1000000);
  f.pad(StLayerPasteTop, 5 * kMm, 0, 300000, 300000, std::make_unique<TQelShBasic>(300000, ShRound, 0.0f));
  f.pad(StLayerPasteBottom, 0, 0, 300000, 250000);
  f.pad(StLayerPasteBottom, 0, 0, 0, 0, std::make_unique<TQelShBasic>(100000, ShOctagon, 0.0f));  // skipped
  // The identifiers are read back from the layer because they are assigned when the pads are
  // added. Index 1 is the round aperture, the second one used on the top.
  const int32_t roundTop = f.layer(StLayerPasteTop).FShapes.GetItem(1)->ID();
  const int32_t rectBottom = f.layer(StLayerPasteBottom).FShapes.GetItem(0)->ID();

  f.d.fStencilThickness = -1;  // nothing chosen: the recommended thickness of the round opening
  f.d.UpdateRatios();
  EXPECT_TRUE(f.d.ratios.visible);
  EXPECT_FALSE(f.d.ratios.thicknessChosen);
  // The bottom rectangle allows min(250 / 1.5, 75000 / (1100 * 0.66)) = 103 um; the round one less.
  EXPECT_EQ(f.d.ratios.maxThicknessText, QStringLiteral("89 um"));
  // A top aperture is stored with its plain identifier, a bottom one with a million added. One
  // number thus names both side and aperture, although the two layers number theirs independently.
  EXPECT_EQ(f.d.FMaxRecStencilAptTag, roundTop);

  f.d.fStencilThickness = 120;
  f.d.UpdateRatios();
  EXPECT_TRUE(f.d.ratios.thicknessChosen);
  // The rectangle's shorter side decides: 250 / 120 = 2.08, against 300 / 120 = 2.5 for the round
  // opening. The smallest aspect ratio therefore comes from the bottom while the smallest area
  // ratio comes from the top.
  EXPECT_EQ(f.d.ratios.aspectText, QStringLiteral("2.1"));
  EXPECT_EQ(f.d.ratios.aspectColour, RatioColour::Normal);
  // Each minimum keeps its own aperture: the round top opening has the smaller area ratio,
  // 70686 / (1200 * 120).
  EXPECT_EQ(f.d.ratios.areaText, QStringLiteral("0.49"));
  EXPECT_EQ(f.d.ratios.areaColour, RatioColour::Red);
  EXPECT_EQ(f.d.FAspectMinTag, rectBottom + 1000000) << "bottom apertures are tagged above a million";
  EXPECT_EQ(f.d.FAreaMinTag, roundTop);
  // The recommended thickness is offered only while none is chosen. With 120 set, the ratios take
  // its place and the text must not linger from the call before.
  EXPECT_TRUE(f.d.ratios.maxThicknessText.isEmpty());

  // A long narrow opening, 100 x 2000 um: its aspect rule (100 / 1.5 = 67 um) binds before its area
  // rule (200000 / (4200 * 0.66) = 72 um) and before the round opening.
  f.pad(StLayerPasteBottom, 2 * kMm, 0, 100000, 2000000);
  // The aperture added last is at the end of the list, so it is fetched by count and not by a
  // fixed index, which would also have to allow for the skipped octagon.
  const TQelListShape& bottomShapes = f.layer(StLayerPasteBottom).FShapes;
  const int32_t narrowBottom = bottomShapes.GetItem(bottomShapes.Count() - 1)->ID();
  f.d.fStencilThickness = -1;
  f.d.UpdateRatios();
  EXPECT_EQ(f.d.ratios.maxThicknessText, QStringLiteral("67 um"));
  EXPECT_EQ(f.d.FMaxRecStencilAptTag, narrowBottom + 1000000);
  EXPECT_NEAR((OpeningSize{100, 2000, 200000}.maxThickness()), 66.67, 0.01);
}

namespace {

// A top opening of w x h at x over a 1.2 mm copper pad and a 1 mm original opening.
struct SelectiveFixture : PasteFixture {
  SelectiveFixture() {
    d.fSelectList = std::make_unique<TStencilSelectionList>();
    d.FGMode = gmSelctiveAdjust;
    d.FSelectMode = smSelect;
    d.controls.adjustSelected.checked.top = true;
    d.controls.copperAsReference = true;
    set(StLayerPasteTop, QStringLiteral("SolderPasteTop"), 1000);
    // Two identical places, 5 mm apart: tests adjust the one at 0 and use the other to show that
    // an unselected opening stays as it is. The copper pad has 1.44 mm² and the original 1 mm², so
    // the result tells which reference was used.
    for (const int x : {0, 5}) {
      pad(StLayerPasteTop, x * kMm, 0, kMm, kMm);
      pad(291, x * kMm, 0, 1200000, 1200000);
      pad(294, x * kMm, 0, kMm, kMm);
    }
  }
  // Searches all sets, because an adjusted opening moves into the set of its adjustment. The
  // location is what identifies it, as neither its set nor its size stays the same; nullptr means
  // there is none at x.
  const TQelFeature* opening(int x) {
    const TQelLayerItem& paste = layer(StLayerPasteTop);
    for (qsizetype s = 0; s < paste.SetCount(); ++s)
      for (qsizetype i = 0; i < paste.FSets.GetItem(s)->FeatureCount(); ++i)
        if (paste.FSets.GetItem(s)->FFeatures.GetItem(i)->Location().X == x * kMm) return paste.FSets.GetItem(s)->FFeatures.GetItem(i);
    return nullptr;
  }
  // Selects the opening at x as the mouse would (a copy of it on the selection layer), applies.
  void apply(int value, int x = 0) {
    layer(4097).Clear();
    // Takes the size the opening has now, which after a first adjustment differs from the drawn
    // one. There must be an opening at x, since the result of the search is used without a check.
    const TQelBox b = opening(x)->BoundBox;
    pad(4097, (b.W + b.E) / 2, (b.S + b.N) / 2, b.E - b.W, b.N - b.S);
    d.controls.adjustValue = value;
    d.SetSelectedAsGMode(&step());
  }
};

}  // namespace

TEST(SetSelectedAsGMode, SelectiveAdjustmentRebuildsFromTheReference) {
  // Running -10 % twice gives 1.44 x 0.9 = 1.296 mm² both times and not 1.166, because each run
  // starts from the reference and not from the current opening.
  const struct {
    const char* name;
    std::vector<int> values;
    bool copper;
    double areaMm2;  // of the adjusted opening
    int32_t tag;
  } cases[] = {
      {"-10 % twice against copper", {-10, -10}, true, 1.44 * 0.9, -10},
      {"0 % copies the copper pad", {0}, true, 1.44, 0},
      {"against the original opening", {-20}, false, 0.8, -20},
      {"outside -99..99 keeps the size and still tags", {150}, true, 1.0, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SelectiveFixture f;
    f.d.controls.copperAsReference = c.copper;
    for (const int v : c.values) f.apply(v);
    const TQelFeature* adjusted = f.opening(0);
    ASSERT_NE(adjusted, nullptr);
    // Sides are whole nanometres, so the area cannot match a percentage exactly; the tolerance is
    // far smaller than the differences between the cases.
    EXPECT_NEAR(double(adjusted->Area()) / (double(kMm) * kMm), c.areaMm2, 0.002);
    EXPECT_EQ(f.opening(5)->Area(), int64_t(kMm) * kMm) << "an unselected opening is untouched";
    const TQelLayerItem& paste = f.layer(StLayerPasteTop);
    ASSERT_EQ(paste.SetCount(), 2) << "one set per adjustment, even after two runs";
    EXPECT_EQ(paste.LastSet()->Tag(), c.tag);
    EXPECT_EQ(paste.LastSet()->Name(), QStringLiteral("SolderPasteTop"));
    EXPECT_EQ(paste.LastSet()->FeatureCount(), 1);
    EXPECT_EQ(paste.FSets.GetItem(0)->Tag(), 1000);
    // Each run leaves its own entry, also when it repeats the same value. The log therefore grows
    // to two in the first case although there is still only one set for the adjustment.
    ASSERT_EQ(f.d.fSelectList->Count(), qsizetype(c.values.size()));
    EXPECT_EQ(f.d.fSelectList->Items(0)->fSelectType, QStringLiteral("Reduction"));
    EXPECT_EQ(f.d.fSelectList->Items(0)->fReduction, c.values[0]);
    EXPECT_TRUE(f.d.fIsProductChange);
  }
}

// Under a global reduction a fiducial opening is smaller than its original; picked as a fiducial it
// gets its original size back and moves to the fiducial layer whole, although the box drawn round
// the reduced opening does not hold the restored one.
TEST(SetSelectedAsGMode, AReducedFiducialMovesAtItsOriginalSize) {
  PasteFixture f;
  f.d.fSelectList = std::make_unique<TStencilSelectionList>();
  f.d.FGMode = gmSelectFiducials;
  f.d.FSelectMode = smSelect;
  f.d.controls.fiducialPaste.checked.top = true;
  f.d.fGlobalAdjust = -10;
  // Both sides shrink by the square root of 0.9, since the reduction applies to the area: 1000000
  // x 0.948683 = 948683 nm.
  const int32_t reduced = 948683;  // 1 mm less 10 % of its area
  f.pad(StLayerPasteTop, 0, 0, reduced, reduced);
  f.pad(StLayerPasteTop, 5 * kMm, 0, reduced, reduced);
  for (const int x : {0, 5}) f.pad(294, x * kMm, 0, kMm, kMm);
  f.layer(StLayerPasteTop).CalculateBoundingBox(true);
  // The selection is 2 um larger than the reduced opening, so it spans 950683 nm and still falls
  // short of the restored 1 mm. A move that searched with this box after restoring the size would
  // not find the opening wholly inside.
  f.pad(4097, 0, 0, reduced + 2000, reduced + 2000);
  f.layer(4097).CalculateBoundingBox(true);
  f.d.SetSelectedAsGMode(&f.step());

  const TQelLayerItem* fids = StencilLayer(*f.board, StLayerFiducialsTop);
  ASSERT_NE(fids, nullptr);
  ASSERT_EQ(fids->FeatureCount(), 1);
  const TQelFeature* fid = fids->LastSet()->FFeatures.GetItem(0);
  EXPECT_EQ(fid->Location(), TQelPoint(0, 0));
  EXPECT_EQ(fid->Area(), int64_t(kMm) * kMm) << "the original size";
  EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 1) << "only the other opening stays paste";
  // The counter has to follow the layer, as the controls use the number of fiducials to decide
  // whether unselecting them is possible.
  EXPECT_EQ(f.d.fFidTopCnt, 1);
}

TEST(SetSelectedAsGMode, SameValueJoinsItsSetAndOtherModesChangeNothing) {
  SelectiveFixture f;
  f.apply(-20, 0);
  f.apply(-20, 5);
  const TQelLayerItem& paste = f.layer(StLayerPasteTop);
  // Still two sets: the one tagged 1000 stays although both openings have left it, and the second
  // run joins the existing -20 set instead of opening another.
  ASSERT_EQ(paste.SetCount(), 2);
  EXPECT_EQ(paste.LastSet()->FeatureCount(), 2);

  SelectiveFixture g;
  // The two parts of the condition are tried separately: first the right mode without a selection
  // mode, then a selection mode in a mode that does not act on selected openings. Neither may
  // touch the paste or mark the product as changed.
  g.d.FSelectMode = smNone;
  g.apply(-20);
  g.d.FSelectMode = smSelect;
  g.d.FGMode = gmAdjustAll;
  g.apply(-20);
  EXPECT_EQ(g.layer(StLayerPasteTop).SetCount(), 1);
  EXPECT_EQ(g.opening(0)->Area(), int64_t(kMm) * kMm);
  EXPECT_FALSE(g.d.fIsProductChange);
}

TEST(FillAdjustmentTree, RowsFollowTheSetTagsThroughSelectiveAndGlobalAdjustments) {
  using Rows = QList<QPair<QString, QString>>;
  const auto top = [](const char* v) { return QPair<QString, QString>(QStringLiteral("Top"), QString::fromUtf8(v)); };
  // Answer 101 leaves the selective adjustment alone and gives two rows, 90% and 80%. Answer 100
  // brings it to the new global value as well, and the equal adjustments then show as a single
  // row.
  const struct {
    int answer;  // to "Change previously selected adjustments?"
    Rows after;
  } cases[] = {{101, {top("90%"), top("80%")}}, {100, {top("90%")}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    SelectiveFixture f;
    f.d.FillAdjustmentTree();
    EXPECT_EQ(f.d.adjustmentRows, Rows({top("100% Global")})) << "a freshly loaded side";
    // The tree is not filled by hand after this point. Both the selective and the global
    // adjustment are expected to refresh the rows themselves.
    f.apply(-20);
    EXPECT_EQ(f.d.adjustmentRows, Rows({top("100% Global"), top("80%")}));
    f.answer = c.answer;
    f.d.controls.adjustValue = -10;
    f.d.ApplyGlobalAdjustment();
    EXPECT_EQ(f.d.adjustmentRows, c.after);
  }
  SelectiveFixture f;
  f.pad(StLayerPasteBottom, 0, 0, kMm, kMm);
  f.layer(StLayerPasteBottom).LastSet()->SetTag(1000);
  // Layer 298 holds the bottom fiducials. They get a row of their own behind the paste rows of
  // their side, without a percentage, because they are not part of the adjustment.
  f.pad(298, 0, 0, kMm, kMm);
  f.d.FillAdjustmentTree();
  EXPECT_EQ(f.d.adjustmentRows,
            Rows({top("100% Global"), {QStringLiteral("Bottom"), QStringLiteral("100% Global")}, {QStringLiteral("Bottom"), QStringLiteral("Fiducial")}}));
}

// A product's archive from the server is anybody's upload: its board stream is unpacked within
// the limits of a customer's archive, so a bomb is refused with the reason before memory fills.
TEST(StencilDesigner, AProductArchiveBombIsRefusedWithTheReason) {
  StencilDesigner designer;
  QString told;
  // The failure must reach the user through this hook and the return value. An exception leaving
  // LoadProductArchive would end the test instead.
  designer.questions.inform = [&told](const QString& text) { told = text; };
  EXPECT_FALSE(
      designer.LoadProductArchive(zeroBomb(int64_t{64} << 20, int64_t{64} << 20, "board.qel"),
                                  QStringLiteral("Bomb"), QStringLiteral("700001")));
  // The message names the product by the number from the third argument, not by its name, and
  // appends the reason behind the colon. The next check makes sure that this reason is the
  // archive's excessive expansion and not some other read error.
  EXPECT_TRUE(told.startsWith(QStringLiteral("The product 700001 could not be read: ")))
      << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("likely archive bomb"))) << told.toStdString();
}
