/*
 * Keeps the stencil designer's shared state and brings it to a defined start. Construction and
 * "New" both go through ResetDesigner, which empties the lists, drops the board and rebuilds the
 * control states; ClearAll frees the old data first and may load the product again afterwards.
 * Stored options arrive through the readSetting callback and steer the start folder, the corner
 * radius and the preselection. The two input builders snapshot this state into plain structs for
 * the mode and guidance rules, so they change nothing here.
 */
#include "stencil/uStencilDesigner.h"

#include "board/QelData.h"
#include "panel/QelManipulations.h"
#include "platform/AppPaths.h"
#include "platform/Checked.h"

#include <QFileInfo>

StencilDesigner::StencilDesigner() {
  // During construction the virtual UpdatePlacementControls resolves to this class's version, not
  // an override. The callbacks are still unset too, so settings fall back to their defaults and
  // the corner radius starts at 70.
  ResetDesigner();
  fIsFormActivated = false;
}

StencilDesigner::~StencilDesigner() = default;

bool StencilDesigner::settingBool(const QString& Key, bool Def) const {
  if (!readSetting) return Def;
  const QString v = readSetting(Key).trimmed().toLower();
  bool number = false;
  const int n = v.toInt(&number);
  // A number is decided before the words, so "2" and "-1" are on and "0" is off. Empty text, "on"
  // or "1.5" matches neither and gives Def.
  if (number) return n != 0;
  if (v == QLatin1String("true") || v == QLatin1String("yes")) return true;
  if (v == QLatin1String("false") || v == QLatin1String("no")) return false;
  return Def;
}

int StencilDesigner::settingInt(const QString& Key) const {
  // Missing or unreadable text gives 0, the same as a stored "0", so an absent "LoadMode" acts as
  // mode 0.
  return readSetting ? readSetting(Key).trimmed().toInt() : 0;
}

QString StencilDesigner::OpenFolder() const {
  switch (settingInt(QStringLiteral("LoadMode"))) {
    case 1: return GetDocumentsFolder();
    case 2: {
      const QString path = readSetting ? readSetting(QStringLiteral("LoadPath")).trimmed() : QString();
      // The path is checked at each call, so a folder deleted since it was stored gives the same
      // empty result as no choice.
      return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
    }
    default: return {};
  }
}

void StencilDesigner::RememberOpenedFile(const QString& Path) {
  // Without a chosen folder the last one used is what the options propose.
  if (settingInt(QStringLiteral("LoadMode")) == 0 && writeSetting && !Path.isEmpty())
    writeSetting(QStringLiteral("LoadPath"), QFileInfo(Path).absolutePath());
}

// StencilBoard does not own its board and may point at ownedBoard, so both are cleared together.
// The lists stay null afterwards until ResetDesigner creates them again; code that uses them must
// not run in between.
void StencilDesigner::FreeDesignData() {
  StencilViewer = nullptr;
  StencilManipulator.reset();
  StencilBoard = nullptr;
  ownedBoard.reset();
  fSelectList.reset();
  fTextList.reset();
  fSavedSplit.reset();
  fAdjustments.reset();
}

void StencilDesigner::ResetDesigner() {
  fIsFormActivated = false;
  fPanelReport.Clear();
  fIsProductChange = false;
  fMRPProdNr.clear();
  fScriptName.clear();
  fScriptTxt.clear();
  fTopPasteFN.clear();
  fBotPasteFN.clear();
  fContFN.clear();
  fCompName.clear();

  fPanelFidList.Clear();
  fPosFidList.Clear();
  LPnpTop.Clear();
  LPnpBottom.Clear();
  // Fresh objects rather than cleared ones, because FreeDesignData may have left these pointers
  // null.
  fSavedSplit = std::make_unique<TStUserShapeList>();
  fAdjustments = std::make_unique<TStencilAdjustments>();
  adjustmentRows.clear();
  fSelectList = std::make_unique<TStencilSelectionList>();
  fTextList = std::make_unique<TStencilTextList>();

  FGMode = gmNone;
  FSelectMode = smNone;

  fPnPTxtSize = 1748300;
  fPnPShSize = 2000000;
  fStencilThickness = -1;
  fFrameFromLayerId = -1;
  // DBL_MAX lies above every real ratio, so a search for the smallest value can start from it.
  FAspectRatio = FAreaRatio = FMaxRecStencilThickness = DBL_MAX;
  ratios = StencilRatioPanel();
  FAspectMinTag = FAreaMinTag = FMaxRecStencilAptTag = 0;
  fFidTopCnt = fFidBotCnt = 0;
  fGlobalAdjust = 0;
  fGlobalAdjustCu = true;
  fFrameRotate = 0;
  fPMouseDown = fPMouseUp = fMirrorBottomMove = fFrameMove = fTotMoveB = fLoadedMove = TQelPoint();
  fLoadedMoved = false;
  fMirrorBottom = mirNone;

  fisPT = fisPB = fisFrame = fManualZoom = fisPILocal = false;
  fShowingRefTop = fShowingRefBot = fShowingHighl = false;
  fIsDeletedTop = fIsDeletedBottom = fIsTransferedTop = fIsTransferedBottom = false;
  fWarnedFiducials = fWarnedNoMirror = fWarnedBoardOverlap = fWarnedPotentialReductionError = false;
  fEtchLayers = 0;
  fSelectedLayerID = -1;

  StencilBoard = nullptr;
  // The manipulator is destroyed while ownedBoard still exists; keep this order.
  StencilManipulator.reset();
  ownedBoard.reset();

  fHelpState = 1;
  StencilDesignerControls& c = controls;
  // Replaces all control states at once through the reference, so every start value that differs
  // from the struct's defaults has to be set after this line.
  c = StencilDesignerControls();
  c.caption = QStringLiteral("Tarnis Stencil Creator");
  c.productLabel = QStringLiteral("New product");
  c.shownPanel = 1;
  c.stencilTopCaption = c.stencilBotCaption = QStringLiteral("Load gerber->");
  c.loadTop = {QStringLiteral("Load top"), 1, false};
  c.loadBottom = {QStringLiteral("Load bottom"), 2, false};
  c.loadOutline = {QStringLiteral("Load outline"), 1, false};
  c.thicknessEtchRepeat = QStringLiteral("SELECT STENCIL THICKNESS");
  // The stored radius starts every window while its group is on, settings in use or not.
  c.cornerRadiusUm = settingBool(QStringLiteral("GrbCornerRounding")) ? settingInt(QStringLiteral("CornerRadius")) : 70;
  c.internalToolbarVisible = allowOffice && !fNoLogin;
  c.selectFrameEnabled = hasProduct;
  framePanel = FramePanel();
  unmarkEnabled = false;
  UpdatePlacementControls();
  // The board is already gone here, so this only brings the stored radius into range, telling the
  // user if needed. With rounding on but no stored radius, 0 becomes 10.
  ApplyCornerRadius();
}

void StencilDesigner::ClearAll() {
  fDisableClick = true;
  fIsFormActivated = false;
  // The destructor runs on every way out, also when LoadProduct throws. Since it runs after
  // loading, a product change flagged during the load is cleared as well.
  struct Restore {
    StencilDesigner& d;
    ~Restore() {
      d.fIsFormActivated = true;
      d.fIsProductChange = false;
      d.fDisableClick = false;
    }
  } restore{*this};
  // The reset clears the search flag; a product the internal search brought must stay unloaded
  // by this and every later "New", so the flag is kept across the reset.
  const bool searched = fisPILocal;
  FreeDesignData();
  ResetDesigner();
  fisPILocal = searched;
  fisPT = fisPB = false;
  // hasProduct is not touched by the reset, so it still tells whether there is a product to load
  // again.
  if (hasProduct && !searched) LoadProduct();
}

bool StencilDesigner::AddLoadedMove(TQelPoint Vector) {
  try {
    // Both sums are formed before the assignment, so if X fits and Y overflows, the old move stays
    // whole. The overflow exception ends here; callers see only the false result.
    const TQelPoint sum(checkedAdd(fLoadedMove.X, Vector.X), checkedAdd(fLoadedMove.Y, Vector.Y));
    fLoadedMove = sum;
    return true;
  } catch (const EIntOverflow&) {
    if (questions.inform) questions.inform(QStringLiteral("The data cannot be moved that far: the move would leave the coordinate range."));
    return false;
  }
}

ModeControlInputs StencilDesigner::modeInputs() const {
  ModeControlInputs in;
  in.mode = FGMode;
  in.selectMode = FSelectMode;
  in.hasBoard = StencilBoard != nullptr;
  in.isPT = fisPT;
  in.isPB = fisPB;
  in.fidTopCnt = fFidTopCnt;
  in.fidBotCnt = fFidBotCnt;
  in.deletedTop = fIsDeletedTop;
  in.deletedBottom = fIsDeletedBottom;
  in.transferedTop = fIsTransferedTop;
  in.transferedBottom = fIsTransferedBottom;
  // Without a board, the two error flags keep the defaults of ModeControlInputs; with one, a
  // missing layer counts as having no features.
  if (StencilBoard) {
    const TQelLayerItem* top = StencilLayer(*StencilBoard, 2062);
    const TQelLayerItem* bot = StencilLayer(*StencilBoard, 2063);
    in.errorsTopHasFeatures = top && top->FeatureCount() > 0;
    in.errorsBotHasFeatures = bot && bot->FeatureCount() > 0;
  }
  in.fiducialSide = controls.fiducialPaste.checked;
  in.adjustSelected = controls.adjustSelected.checked;
  in.deleteSide = controls.deleteSide.checked;
  in.splitSide = controls.splitSide.checked;
  in.transferSide = controls.transferSide.checked;
  in.widthHeightSide = controls.widthHeightSide.checked;
  // Both switches must be on, and a missing one counts as off.
  in.preselectFromSettings = settingBool(QStringLiteral("UseSettings")) && settingBool(QStringLiteral("GrbPreselect"));
  if (readSetting) in.preselectText = readSetting(QStringLiteral("SelectMode"));
  return in;
}

GuidanceInputs StencilDesigner::guidanceInputs() const {
  GuidanceInputs in;
  in.helpState = fHelpState;
  in.mode = FGMode;
  in.selectMode = FSelectMode;
  in.isPT = fisPT;
  in.isPB = fisPB;
  in.hasProduct = hasProduct;
  in.stencilThickness = fStencilThickness;
  in.placeCenter = controls.placeCenter;
  in.placeFrameEdge = !controls.placeCenter;
  in.individualLocation = !controls.sameLocation;
  in.transferDestination = controls.transferSide.checked;
  in.footprintSidesEnabled = controls.footprintSide.enabled.top || controls.footprintSide.enabled.bottom;
  in.footprintSideChecked = controls.footprintSide.checked.top || controls.footprintSide.checked.bottom;
  in.footprintRowFocused = footprintRowFocused;
  in.frameFocused = framePanel.focusedFrameId > 0;
  // A focused row in the frame list is enough to count as chosen, whereas the size is valid only
  // once a frame is in place.
  in.frameChosen = fisFrame || in.frameFocused;
  in.focusedFrameId = framePanel.focusedFrameId;
  in.focusedFrameLicensed = framePanel.focusedFrameLicensed;
  in.frameSizeValid = fisFrame;
  in.selectFromDataChecked = !controls.selectFromListChecked;
  in.selectFromDataDown = FGMode == gmSelectFrame;
  in.frameLayerChosen = fSelectedLayerID > 0;
  // Without a board, a step or layer 4097, selectionEmpty keeps its default.
  if (StencilBoard && StencilBoard->Step())
    if (const TQelLayerItem* sel = StencilBoard->Step()->FLayers.GetFirstItemWithLayerID(4097))
      in.selectionEmpty = sel->FeatureCount() == 0;
  return in;
}

void StencilDesigner::ApplyCornerRadius() {
  // A reference, so the corrected value also lands in the control state: 5 becomes 10 and 900
  // becomes 800, while 10 and 800 pass without a notice. This happens before the board check, so
  // the radius is valid even with nothing loaded.
  int& r = controls.cornerRadiusUm;
  if (r < 10 || r > 800) {
    if (questions.inform)
      questions.inform(QStringLiteral("Notice: Your corner radius is outside the allowed values. The value will be set to "
                                      "the nearest limit."));
    r = r < 10 ? 10 : 800;
  }
  if (!StencilBoard || !StencilBoard->Step()) return;
  // A paste layer that does not exist is skipped. The radius is scaled from micrometres by 1000,
  // so 70 is passed as 70000; the limit of 800 keeps the product well inside int.
  for (const int32_t id : {StLayerPasteTop, StLayerPasteBottom})
    if (TQelLayerItem* layer = StencilLayer(*StencilBoard, id))
      for (qsizetype s = 0; s < layer->SetCount(); ++s) layer->SetMinimumShRoundedCut(r * 1000, s);
}
