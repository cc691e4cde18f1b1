#pragma once

// The designer's graphic modes and what they mean for the tool panels: which buttons are down,
// which side choices are usable, which selection rows show, and the guidance text of the info
// panel. Pure functions of the designer's state, so the window only copies the answer into its
// widgets and the rules can be checked without one.

#include "stencil/uStencilTypes.h"

#include <QString>

#include <cstdint>

// Ordinals are stored nowhere but kept in declaration order: the window's button tags use them.
enum TGraphicsMode : uint8_t {
  gmNone, gmSelectFiducials, gmAdjustAll, gmSelctiveAdjust, gmDeleteObjects, gmPlaceText,
  gmMarkAsText, gmUnmarkText, gmShowSelctiveAdjust, gmSplitFeatures, gmEtchThickness,
  gmEtchThicknessOver, gmEtchThicknessFixed, gmEtchDelete, gmMoveFrameText, gmSelectFrame,
  gmSelectFrameObjects, gmMoveDataIndicatorText, gmShowPossFiducialsTop, gmShowPossFiducialsBottom,
  gmShowPossCooling, gmShowSmallPads, gmShowAdjustments, gmSelectPnpFeatures, gmShowReductionBugs,
  gmTransfereObjects, gmEditWidthHeight, gmShowMinAspectApertures, gmShowMinAreaApertures,
  gmShowMinThicknessApertures,
};
inline constexpr int StencilGraphicsModeCount = 30;

// A checked pair of side radios (top / bottom).
struct SidePair {
  bool top = false;
  bool bottom = false;
  bool operator==(const SidePair&) const = default;
};

// What the mode rules read besides the mode itself.
struct ModeControlInputs {
  TGraphicsMode mode = gmNone;
  TSelectMode selectMode = smNone;
  bool hasBoard = false;
  bool isPT = false;
  bool isPB = false;
  int fidTopCnt = 0;
  int fidBotCnt = 0;
  bool deletedTop = false, deletedBottom = false;
  bool transferedTop = false, transferedBottom = false;
  bool errorsTopHasFeatures = false;  // layer 2062
  bool errorsBotHasFeatures = false;  // layer 2063
  // Current states the rules keep inside their own mode.
  SidePair fiducialSide, adjustSelected, deleteSide, splitSide, transferSide, widthHeightSide;
  // Whether a selection-mode button of the mode's row is down already (preselection).
  bool rowButtonDown = false;
  // Options "UseSettings" and "GrbPreselect" both on, and "SelectMode".
  bool preselectFromSettings = false;
  QString preselectText;
};

// The row whose selection buttons a mode preselects.
enum class SelectRow : uint8_t { None, Fiducial, Reduction, Delete, Split, Transfer, WidthHeight };

struct ModeControls {
  bool selectFromDataDown = false, frameLayerListEnabled = false;
  bool fiducialSelectDown = false, fiducialSelectEnabled = false;
  SidePair fiducialSide, fiducialSideEnabled;
  bool unselectAllFiducialsEnabled = false, fiducialRowVisible = false;
  bool placeTextDown = false, markDown = false, unmarkDown = false;
  bool adjustAllChecked = false;
  SidePair adjustSelected;
  bool applyAdjustEnabled = false, reductionRowVisible = false, adjustRadiosEnabled = false;
  bool errorsTopEnabled = false, errorsBotEnabled = false, errorsButtonsRaised = false;
  bool moveIndicatorDown = false;
  bool deleteRowVisible = false, deleteSelectedEnabled = false;
  SidePair deleteSide;
  bool undeleteEnabled = false;
  bool splitRowVisible = false, splitOpeningsEnabled = false;
  SidePair splitSide, splitSideEnabled;
  bool splitSelectDown = false, splitSelectEnabled = false;
  bool largePadsDown = false, smallPadsDown = false, largePadsEnabled = false, smallPadsEnabled = false;
  SidePair largeSmallSideEnabled;
  bool createRegionDown = false, removeRegionDown = false, etchDirectionEnabled = false;
  bool transferRowVisible = false;
  SidePair transferSide;
  bool transferSizeReset = false;  // "1:1" checked, "Oversize"/"Scale" unchecked, no layer chosen
  bool undoTransfersEnabled = false;
  bool widthHeightRowVisible = false, widthHeightSelectDown = false, widthHeightSelectEnabled = false;
  SidePair widthHeightSide, widthHeightSideEnabled;
  bool showAspectDown = false, showAreaDown = false, showThicknessDown = false;
  // Preselection: the row to press a button in, and the mode that results.
  SelectRow preselectRow = SelectRow::None;
  bool preselectBySettings = false;  // press the buttons whose name holds preselectText
  TSelectMode selectMode = smNone;
};

ModeControls UpdateModeControls(const ModeControlInputs& in);

// Everything the guidance texts depend on.
struct GuidanceInputs {
  int helpState = 0;  // the shown tool panel, 1..10
  TGraphicsMode mode = gmNone;
  TSelectMode selectMode = smNone;
  bool isPT = false, isPB = false;
  // Frame panel.
  bool hasProduct = false, frameChosen = false, frameFocused = false, focusedFrameLicensed = true;
  int32_t focusedFrameId = 0;
  bool frameSizeValid = true;
  int stencilThickness = -1;
  bool selectFromDataChecked = false, selectFromDataDown = false, frameLayerChosen = false;
  // Placement panel.
  bool placeFrameEdge = false, placeCenter = true, individualLocation = false;
  // Fiducial panel: candidate buttons enabled, and down.
  bool inferredCandidates = false, panelCandidates = false;
  bool inferredButtonDown = false, panelButtonDown = false;
  // Delete panel.
  bool selectionEmpty = true;
  // Steps panel: the region list on its first entry.
  bool regionListOnFirst = false;
  // Transfer panel.
  SidePair transferDestination;
  bool transferSourceChosen = false, transferSizeChosen = false;
  // Footprint panel.
  bool footprintSidesEnabled = false, footprintSideChecked = false, footprintRowFocused = false;
};

QString UpdateGuidance(const GuidanceInputs& in);
// The footprint panel's notice when neither side has test-pad data; the window also warns with it.
QString StencilNoTestPadsNotice();

// The text of "Reset viewer?" for a view that is turned, mirrored or both.
QString StencilViewResetText(bool Turned, bool Mirrored);
// The info panel's title line for a shown panel ("   Info" outside 1..10).
QString StencilInfoTitle(int HelpState);
// The panel's info caption and online help page suffix; empty outside 1..10.
QString StencilInfoCaption(int HelpState);
QString StencilHelpSuffix(int HelpState);
