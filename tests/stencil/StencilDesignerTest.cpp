// The designer's state behind its window: mode rules, guidance texts, reset and "New".
#include "stencil/uStencilDesigner.h"

#include "board/QelData.h"

#include <gtest/gtest.h>

#include <functional>
#include <QMap>
#include <QStringList>

#include <stdexcept>

namespace {

// Names of every control state that is on, so a table row lists what a mode turns on.
QStringList onStates(const ModeControls& c) {
  QStringList on;
  const auto add = [&](bool v, const char* name) {
    if (v) on << QString::fromLatin1(name);
  };
  const auto pair = [&](SidePair p, const char* name) {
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

QStringList words(const char* s) { return QString::fromLatin1(s).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

}  // namespace

// Every mode against one busy state (both sides loaded, every side radio checked, every undo
// flag set, both error layers filled): each row lists what the mode adds to and takes from what
// a mode without rules of its own shows.
TEST(UpdateModeControls, EveryModeTurnsOnExactlyItsControls) {
  ModeControlInputs in;
  in.hasBoard = in.isPT = in.isPB = true;
  in.fidTopCnt = 2;
  in.deletedTop = in.deletedBottom = in.transferedTop = in.transferedBottom = true;
  in.errorsTopHasFeatures = in.errorsBotHasFeatures = true;
  in.fiducialSide = in.adjustSelected = in.deleteSide = in.splitSide = in.transferSide = in.widthHeightSide = {true, true};
  const QStringList neutral = words("adjustRadios errorsTop errorsBot etchDirection transferSizeReset");
  const char* idleOn =
      "fidEnabled fidSideEnabled.top fidSideEnabled.bot unselectFids errorsRaised splitSideEnabled.top "
      "splitSideEnabled.bot splitSelectEnabled largeEnabled smallEnabled padSideEnabled.top padSideEnabled.bot whEnabled "
      "whSideEnabled.top whSideEnabled.bot";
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
  ASSERT_EQ(std::size(rows), size_t(StencilGraphicsModeCount));
  for (int i = 0; i < StencilGraphicsModeCount; ++i) {
    const auto& r = rows[i];
    ASSERT_EQ(int(r.mode), i) << "rows follow the declaration order";
    SCOPED_TRACE(i);
    in.mode = r.mode;
    QStringList expected = neutral + words(r.plus);
    for (const QString& m : words(r.minus)) expected.removeAll(m);
    expected.removeDuplicates();
    QStringList got = onStates(UpdateModeControls(in));
    expected.sort();
    got.sort();
    EXPECT_EQ(got, expected);
  }
}

TEST(UpdateModeControls, SideRulesFollowTheLoadedSidesAndTheUndoFlags) {
  ModeControlInputs in;
  in.hasBoard = true;
  in.isPT = true;  // bottom side empty
  in.deleteSide = {false, true};
  in.deletedTop = true;  // deleted on the top, but the bottom radio is checked
  in.mode = gmDeleteObjects;
  EXPECT_FALSE(UpdateModeControls(in).undeleteEnabled);
  in.deletedBottom = true;
  EXPECT_TRUE(UpdateModeControls(in).undeleteEnabled);

  in.mode = gmNone;
  const ModeControls idle = UpdateModeControls(in);
  EXPECT_EQ(idle.fiducialSideEnabled, (SidePair{true, false}));
  EXPECT_EQ(idle.widthHeightSideEnabled, (SidePair{true, false}));
  EXPECT_FALSE(idle.unselectAllFiducialsEnabled) << "no fiducial chosen";
  EXPECT_FALSE(idle.errorsTopEnabled) << "error layer empty";
  in.hasBoard = false;
  in.errorsTopHasFeatures = true;
  EXPECT_FALSE(UpdateModeControls(in).errorsTopEnabled) << "no board";
}

TEST(UpdateModeControls, SelectingModesPreselectOnlyWhenNothingIsChosen) {
  const struct {
    TGraphicsMode mode;
    TSelectMode current;
    bool rowDown;
    bool bySettings;
    SelectRow row;
    TSelectMode result;
  } cases[] = {
      {gmDeleteObjects, smNone, false, false, SelectRow::Delete, smSelect},
      {gmDeleteObjects, smNone, false, true, SelectRow::Delete, smNone},  // the settings' button decides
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
    ModeControlInputs in;
    in.mode = c.mode;
    in.selectMode = c.current;
    in.rowButtonDown = c.rowDown;
    in.preselectFromSettings = c.bySettings;
    const ModeControls out = UpdateModeControls(in);
    EXPECT_EQ(out.preselectRow, c.row);
    EXPECT_EQ(out.selectMode, c.result);
    EXPECT_EQ(out.preselectBySettings, c.bySettings && c.row != SelectRow::None);
  }
}

TEST(UpdateGuidance, PicksTheTextOfPanelAndMode) {
  const auto base = [] {
    GuidanceInputs in;
    in.isPT = true;
    in.stencilThickness = 120;
    return in;
  };
  const struct {
    const char* what;
    std::function<void(GuidanceInputs&)> set;
    const char* starts;  // the text begins with this
    const char* ends;    // and ends with this
  } cases[] = {
      {"no data on any panel", [](GuidanceInputs& g) { g.helpState = 5; g.isPT = false; },
       "<b>No data loaded.", "to load data.</b>"},
      {"no panel shown", [](GuidanceInputs& g) { g.helpState = 0; }, "", ""},
      {"file mode, no frame", [](GuidanceInputs& g) { g.helpState = 1; },
       "<b>Select a frame for your stencil(s) in the list below", "go to the Frame manager."},
      {"frame from data, no layer", [](GuidanceInputs& g) { g.helpState = 1; g.selectFromDataChecked = g.selectFromDataDown = true; },
       "<b>Choose the active layer to select you frame", "dropdown box.</b>"},
      {"generic frame without size wins over thickness",
       [](GuidanceInputs& g) { g.helpState = 1; g.frameChosen = g.frameFocused = true; g.focusedFrameLicensed = false;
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
       "Define regions where the thickness differs", "selection method.</b>"},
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
    if (!*c.starts) {
      EXPECT_TRUE(t.isEmpty()) << t.toStdString();
      continue;
    }
    EXPECT_TRUE(t.startsWith(QString::fromLatin1(c.starts))) << t.toStdString();
    EXPECT_TRUE(t.endsWith(QString::fromLatin1(c.ends))) << t.toStdString();
  }
  EXPECT_EQ(StencilInfoTitle(4), QStringLiteral("   Info: Fiducial marks"));
  EXPECT_EQ(StencilInfoTitle(11), QStringLiteral("   Info"));
  EXPECT_EQ(StencilHelpSuffix(8), QStringLiteral("/step"));
}

namespace {

// Counts the hooks later work fills, and can make the product load fail.
class ProbeDesigner : public StencilDesigner {
public:
  int loads = 0;
  bool failLoad = false;
  void LoadProduct() override {
    ++loads;
    if (failLoad) throw std::runtime_error("server gone");
  }
};

}  // namespace

TEST(StencilDesigner, ResetReturnsEveryFieldAndControlToItsStart) {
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
  d.ownedBoard = std::make_unique<TQelBoard>(true);
  d.StencilBoard = d.ownedBoard.get();

  d.ResetDesigner();
  EXPECT_FALSE(d.fisPT || d.fisPB || d.fisFrame || d.fisPILocal || d.fManualZoom);
  EXPECT_FALSE(d.fIsProductChange || d.fWarnedNoMirror || d.fWarnedPotentialReductionError || d.fIsDeletedTop);
  EXPECT_EQ(d.fGlobalAdjust, 0);
  EXPECT_TRUE(d.fGlobalAdjustCu);
  EXPECT_EQ(d.fStencilThickness, -1);
  EXPECT_EQ(d.fFrameFromLayerId, -1);
  EXPECT_EQ(d.FGMode, gmNone);
  EXPECT_EQ(d.FSelectMode, smNone);
  EXPECT_EQ(d.fMirrorBottom, mirNone);
  EXPECT_EQ(d.fLoadedMove, TQelPoint());
  EXPECT_FALSE(d.fLoadedMoved);
  EXPECT_EQ(d.fHelpState, 1);
  EXPECT_TRUE(d.fTopPasteFN.isEmpty() && d.fMRPProdNr.isEmpty());
  EXPECT_EQ(d.FAreaRatio, DBL_MAX);
  EXPECT_EQ(d.fPnPTxtSize, 1748300);
  EXPECT_EQ(d.fPnPShSize, 2000000);
  EXPECT_EQ(d.StencilBoard, nullptr);
  ASSERT_TRUE(d.fSelectList && d.fTextList && d.fSavedSplit && d.fAdjustments);
  const StencilDesignerControls& c = d.controls;
  EXPECT_EQ(c.caption, QStringLiteral("Tarnis Stencil Creator"));
  EXPECT_EQ(c.productLabel, QStringLiteral("New product"));
  EXPECT_EQ(c.shownPanel, 1);
  EXPECT_FALSE(c.stencilTopChecked || c.stencilTopEnabled);
  EXPECT_EQ(c.stencilTopCaption, QStringLiteral("Load gerber->"));
  EXPECT_EQ(c.loadTop, (LoadButtonState{QStringLiteral("Load top"), 1, false}));
  EXPECT_EQ(c.loadBottom, (LoadButtonState{QStringLiteral("Load bottom"), 2, false}));
  EXPECT_TRUE(c.mirrorBottomChecked && !c.mirrorBottomEnabled && c.mirrorHorizontal);
  EXPECT_TRUE(c.pasteDataChecked && c.sameLocation && c.placeCenter && c.dualHorizontal);
  EXPECT_EQ(c.spacingMm, 10);
  EXPECT_EQ(c.adjustValue, 0);
  EXPECT_EQ(c.cornerRadiusUm, 70);
  EXPECT_EQ(c.thicknessEtchRepeat, QStringLiteral("SELECT STENCIL THICKNESS"));
}

TEST(StencilDesigner, CornerRadiusComesFromTheOptionsAndIsBroughtIntoRange) {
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
    if (c.fail)
      EXPECT_THROW(d.ClearAll(), std::runtime_error);
    else
      d.ClearAll();
    EXPECT_EQ(d.loads, c.loads);
    EXPECT_TRUE(d.fIsFormActivated);
    EXPECT_FALSE(d.fDisableClick || d.fIsProductChange || d.fisPT);
    EXPECT_EQ(d.fisPILocal, c.local) << "a second \"New\" must not load it either";
  }
}

TEST(StencilDesigner, AnOverflowingLoadedMoveIsRefusedWithAMessage) {
  StencilDesigner d;
  QStringList told;
  d.questions.inform = [&](const QString& t) { told << t; };
  EXPECT_TRUE(d.AddLoadedMove(TQelPoint(2000000000, -5)));
  EXPECT_FALSE(d.AddLoadedMove(TQelPoint(200000000, 0)));
  EXPECT_FALSE(d.AddLoadedMove(TQelPoint(0, INT32_MIN)));
  EXPECT_EQ(d.fLoadedMove, TQelPoint(2000000000, -5));
  EXPECT_EQ(told.size(), 2);
}
