/*
 * Works out how the stencil designer's controls should look in the current graphics mode, and
 * supplies the captions, help suffixes and messages of its panels. UpdateModeControls reads only
 * the inputs it is given and returns a fresh ModeControls, so nothing carries over from one call
 * to the next except what the caller passes in again. The small helpers before it classify the
 * mode. The text functions share one table, indexed by a help state that counts from 1.
 */
#include "stencil/uStencilModes.h"

#include <array>

namespace {

// The modes that create a region. gmEtchDelete is left out because it presses the remove button
// instead.
bool isEtchCreate(TGraphicsMode m) {
  return m == gmEtchThickness || m == gmEtchThicknessOver || m == gmEtchThicknessFixed;
}

// Outside its mode a side choice falls back to the default pair, so it is not still set when the
// mode is entered again.
SidePair keepIn(bool inMode, SidePair current) { return inMode ? current : SidePair{}; }

// Names the selection row a mode works with. None, for the remaining modes, also switches off the
// preselection at the end of UpdateModeControls.
SelectRow rowOf(TGraphicsMode m) {
  switch (m) {
    case gmSelectFiducials: return SelectRow::Fiducial;
    case gmSelctiveAdjust: return SelectRow::Reduction;
    case gmDeleteObjects: return SelectRow::Delete;
    case gmSplitFeatures: return SelectRow::Split;
    case gmTransfereObjects: return SelectRow::Transfer;
    case gmEditWidthHeight: return SelectRow::WidthHeight;
    default: return SelectRow::None;
  }
}

struct PanelInfo {
  const char* caption;
  const char* suffix;
};
// Position is meaning here: help state 1 reads entry 0 and state 10 entry 9. A new panel needs the
// array size and the range checks in the functions below changed together.
constexpr std::array<PanelInfo, 10> kPanels{{
    {"Stencil and frame properties", "/frame"},
    {"Placement", "/placement"},
    {"Shape manipulation", "/shape"},
    {"Fiducial marks", "/fiducial"},
    {"Split or edit openings", "/split"},
    {"Text and identification", "/text"},
    {"Delete objects", "/delete"},
    {"Reduced thickness regions", "/step"},
    {"Transfer object", "/transfer"},
    {"Component footprints", "/pnp"},
}};

}  // namespace

// Most tools follow one pattern: a button is down in its own mode, and enabled when idle or in
// that mode, so a running mode can be left by its own button while the others are locked.
ModeControls UpdateModeControls(const ModeControlInputs& in) {
  const TGraphicsMode m = in.mode;
  const bool idle = m == gmNone;
  ModeControls c;

  c.selectFromDataDown = m == gmSelectFrame;
  c.frameLayerListEnabled = c.selectFromDataDown;

  const bool fid = m == gmSelectFiducials;
  c.fiducialSelectDown = fid;
  c.fiducialSelectEnabled = idle || fid;
  c.fiducialSide = keepIn(fid, in.fiducialSide);
  // A side also needs its paste: in fiducial mode with only top paste loaded this gives true,
  // false.
  c.fiducialSideEnabled = {(idle || fid) && in.isPT, (idle || fid) && in.isPB};
  c.unselectAllFiducialsEnabled = (in.fidTopCnt > 0 || in.fidBotCnt > 0) && (idle || fid);
  c.fiducialRowVisible = fid;

  c.placeTextDown = m == gmPlaceText;
  c.markDown = m == gmMarkAsText;
  c.unmarkDown = m == gmUnmarkText;

  c.adjustAllChecked = m == gmAdjustAll;
  c.adjustSelected = keepIn(m == gmSelctiveAdjust, in.adjustSelected);
  c.applyAdjustEnabled = c.adjustAllChecked;
  c.reductionRowVisible = m == gmSelctiveAdjust;
  c.adjustRadiosEnabled = m != gmShowReductionBugs;
  // Unlike the tools around them, the error buttons do not wait for idle; only selective
  // adjustment or the lack of a board blocks them.
  const bool errorsUsable = in.hasBoard && m != gmSelctiveAdjust;
  c.errorsTopEnabled = errorsUsable && in.errorsTopHasFeatures;
  c.errorsBotEnabled = errorsUsable && in.errorsBotHasFeatures;
  c.errorsButtonsRaised = idle;

  c.moveIndicatorDown = m == gmMoveDataIndicatorText;

  c.deleteRowVisible = m == gmDeleteObjects;
  c.deleteSelectedEnabled = false;
  c.deleteSide = keepIn(m == gmDeleteObjects, in.deleteSide);
  // Uses the side just computed, not the input, so outside delete mode it follows the reset pair.
  // With only top chosen and only bottom objects deleted, it stays off.
  c.undeleteEnabled = (c.deleteSide.top && in.deletedTop) || (c.deleteSide.bottom && in.deletedBottom);

  const bool split = m == gmSplitFeatures;
  c.splitRowVisible = split;
  c.splitOpeningsEnabled = false;
  c.splitSide = keepIn(split, in.splitSide);
  c.splitSideEnabled = {(idle || split) && in.isPT, (idle || split) && in.isPB};
  c.splitSelectDown = split;
  c.splitSelectEnabled = idle || split;

  c.largePadsDown = m == gmShowPossCooling;
  c.smallPadsDown = m == gmShowSmallPads;
  c.largePadsEnabled = idle || c.largePadsDown;
  c.smallPadsEnabled = idle || c.smallPadsDown;
  // Either pad display keeps the side choice usable, since both share it.
  const bool padsUsable = idle || c.largePadsDown || c.smallPadsDown;
  c.largeSmallSideEnabled = {padsUsable && in.isPT, padsUsable && in.isPB};

  c.createRegionDown = isEtchCreate(m);
  c.removeRegionDown = m == gmEtchDelete;
  c.etchDirectionEnabled = m != gmEtchDelete;

  const bool transfer = m == gmTransfereObjects;
  c.transferRowVisible = transfer;
  c.transferSide = keepIn(transfer, in.transferSide);
  c.transferSizeReset = !transfer;
  c.undoTransfersEnabled =
      (c.transferSide.top && in.transferedTop) || (c.transferSide.bottom && in.transferedBottom);

  const bool wh = m == gmEditWidthHeight;
  c.widthHeightRowVisible = wh;
  c.widthHeightSelectDown = wh;
  c.widthHeightSelectEnabled = idle || wh;
  c.widthHeightSide = keepIn(wh, in.widthHeightSide);
  c.widthHeightSideEnabled = {(idle || wh) && in.isPT, (idle || wh) && in.isPB};

  c.showAspectDown = m == gmShowMinAspectApertures;
  c.showAreaDown = m == gmShowMinAreaApertures;
  c.showThicknessDown = m == gmShowMinThicknessApertures;

  // Entering a selecting mode with nothing chosen presses a default selection button, so the
  // first drawn box already selects.
  c.selectMode = m == gmNone ? smNone : in.selectMode;
  const SelectRow row = rowOf(m);
  // Skipped when a row button is already down or a selection mode is set, so the user's own choice
  // is not overwritten.
  if (row != SelectRow::None && !in.rowButtonDown && in.selectMode == smNone) {
    c.preselectRow = row;
    c.preselectBySettings = in.preselectFromSettings;
    // The options' preferred mode ("Select", "Similar" or "Add"; empty counts as "Select"), else
    // "Select". The split row has no "Select" button: only the mode is set.
    c.selectMode = smSelect;
    if (in.preselectFromSettings) {
      // "Similar" is looked for first and wins if the text holds both words. Case is ignored, and
      // a text with neither leaves "Select" standing.
      if (in.preselectText.contains(QLatin1String("Similar"), Qt::CaseInsensitive)) c.selectMode = smSelectSimilar;
      else if (in.preselectText.contains(QLatin1String("Add"), Qt::CaseInsensitive)) c.selectMode = smSelectAdd;
    }
  }
  return c;
}

QString StencilInfoCaption(int HelpState) {
  // State 0 or 11 gives an empty string instead of reading outside the table.
  if (HelpState < 1 || HelpState > 10) return {};
  return QString::fromLatin1(kPanels[HelpState - 1].caption);
}

QString StencilHelpSuffix(int HelpState) {
  if (HelpState < 1 || HelpState > 10) return {};
  return QString::fromLatin1(kPanels[HelpState - 1].suffix);
}

// At least one flag should be set: with neither, the wording still falls through to "mirrored".
QString StencilViewResetText(bool Turned, bool Mirrored) {
  const QString what = Turned && Mirrored ? QStringLiteral("rotated and mirrored") : Turned ? QStringLiteral("rotated") : QStringLiteral("mirrored");
  return QStringLiteral("The viewer shows the board ") + what +
         QStringLiteral(".\r\nTo make changes to the board the viewer should be reset.");
}

QString StencilInfoTitle(int HelpState) {
  // Checked here as well, so an unknown state gives a bare "Info" without a dangling colon. State
  // 3 gives "Info: Shape manipulation" after the leading blanks.
  if (HelpState < 1 || HelpState > 10) return QStringLiteral("   Info");
  return QStringLiteral("   Info: ") + StencilInfoCaption(HelpState);
}
