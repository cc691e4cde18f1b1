#pragma once

// The state the stencil designer window owns: the designer's board, its editing facade and its
// viewer, every field its tools share, and the control states that the reset and the side setters
// decide. The window forwards its widgets' events to this object and copies control states back,
// so all of it runs without a window.

#include "exchange/PnlRpt.h"
#include "geometry/QelBase.h"
#include "platform/Messages.h"
#include "stencil/uStencilFootprint.h"
#include "stencil/uStencilModes.h"
#include "stencil/uStencilPlacement.h"
#include "stencil/uStencilRatios.h"
#include "stencil/uStencilTypes.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cfloat>
#include <functional>
#include <memory>
#include <vector>

class QBuffer;
class QByteArray;
class TQelBoard;
class TQelManipulator;
class TQelFeature;
class TQelSetItem;
class TQelLayerItem;
class TQelStepItem;
class TfraQelVwr;

// One button of the frame panel's load row.
struct LoadButtonState {
  QString caption;
  int tag = 0;
  bool visible = false;
  bool operator==(const LoadButtonState&) const = default;
};

// A pair of side radios with their enabled and checked states.
struct SideRadios {
  SidePair enabled;
  SidePair checked;
  // The paste layer a tool of this pair works on: the bottom one only when its radio is checked,
  // so the mouse selection and the edit that follows never take different sides.
  int32_t pasteLayer() const { return checked.bottom ? StLayerPasteBottom : StLayerPasteTop; }
};

// The controls whose state the reset, the side setters and the adjustment decide. Widgets the
// later tools drive themselves are not mirrored here.
struct StencilDesignerControls {
  // Window.
  QString caption;
  QString productLabel;
  int shownPanel = 1;           // 1..10, the visible tool panel
  bool pnpListVisible = false;  // "PnP list"
  bool internalToolbarVisible = false;
  bool createScriptEnabled = false;
  // Frame panel.
  bool stencilTopChecked = false, stencilTopEnabled = false;
  bool stencilBotChecked = false, stencilBotEnabled = false;
  QString stencilTopCaption, stencilBotCaption;
  bool stencilTopRed = false, stencilBotRed = false;
  LoadButtonState loadTop, loadBottom, loadOutline;
  bool selectFromListChecked = true, selectFromDataEnabled = false;
  // The group "Select frame": with a product, or once data is loaded.
  bool selectFrameEnabled = false;
  int thicknessIndex = 0;
  QString thicknessEtchRepeat;
  bool polishChecked = true;
  // Placement panel.
  bool pasteDataChecked = true, pasteDataEnabled = true, boardOutlineEnabled = false;
  int spacingMm = 10;
  bool sameLocation = true, toFarthestEdge = true, placeCenter = true;
  bool swapChecked = false, joinTopBottom = false, dualHorizontal = true;
  bool addIndicatorsEnabled = true, moveTextEnabled = false;
  bool mirrorBottomChecked = true, mirrorBottomEnabled = false;
  bool mirrorHorizontal = true, mirrorDirectionsEnabled = false;
  // Shapes panel.
  int adjustValue = 0;  // seAdjust
  bool adjustEnabled = false, adjustAllEnabled = true, adjustAllChecked = false, applyEnabled = false;
  int cornerRadiusUm = 70;
  bool cornerRadiusEnabled = false;
  bool copperAsReference = false, copperAsReferenceEnabled = false;
  bool errorsTopEnabled = false, errorsBotEnabled = false;
  // Side radios of the tool panels.
  SideRadios fiducialPaste, fiducialCopper, adjustSelected, deleteSide, splitSide, widthHeightSide,
      textPaste, stepSide, transferSide, footprintSide;
  bool largePadsTopChecked = false;  // the pad-size view's side: top, else bottom
  bool eitherSideControlsEnabled = false;  // corner radius, fiducial and pad views, "Mark", regions
  bool footprintSwitchEnabled = false;
  // Identification groups.
  bool idTopEnabled = false, idBotEnabled = false;
  QString idTopName, idTopArticle, idTopDescription, idBotName, idBotArticle, idBotDescription;
  // Others.
  bool transferOneToOne = true;
  int editWidth = 0, editHeight = 0;
  QString footprintFilter;
};

// The ratio panel as the last UpdateRatios left it.
struct StencilRatioPanel {
  bool visible = false;          // some paste data is present
  bool thicknessChosen = false;  // aspect and area shown, else the recommended thickness
  QString aspectText, areaText, maxThicknessText;
  RatioColour aspectColour = RatioColour::Normal, areaColour = RatioColour::Normal;
  static QString aspectHint() { return QStringLiteral("Aspect ratio should, as a general rule, be above 1.55"); }
  static QString areaHint() { return QStringLiteral("Area ratio should, as a general rule, be above 0.66"); }
};

// The answers the designer asks of its user; tests script them.
struct StencilDesignerQuestions {
  // A confirmation with command buttons; returns the chosen result (100, 101, ...).
  std::function<int(const QString& Caption, const QString& Text, const QStringList& Buttons)> ask;
  // An information or warning box with only OK.
  std::function<void(const QString& Text)> inform;
  // A message of a stated kind (a warning or an error with OK; with buttons, a question that
  // returns the chosen result). Unset, inform or ask puts it.
  std::function<int(const MessageRequest& Request)> show;
  // A message with OK only, of the kind given; told through inform where show is not given.
  void tell(const QString& Text, MsgKind Kind) const {
    if (show) {
      MessageRequest request;
      request.text = Text;
      request.kind = Kind;
      show(request);
    } else if (inform) {
      inform(Text);
    }
  }
  void tellError(const QString& Text) const { tell(Text, MsgKind::Error); }
  // An information dialog with a "Do not show this message again" box; returns whether it was ticked.
  std::function<bool(const QString& Caption, const QString& Title, const QString& Text)> informWithVerification;
};

// The footprint list's status icon of a component row (image indexes of the list's icons).
int FootprintRowIcon(TStPnpItem& Component);
// A row of the footprint list as the filter sees it.
struct FootprintFilterRow {
  QString text;             // column 0, a blank, column 1
  bool hasStatusIcon = false;
  bool edited = false;
  int group = -1;           // index of its group row; -1 for a group row or a flat-list row
  bool visible = true;
};
// Which rows stay visible: every word of the filter (commas or blanks between words) in the
// row's text; edited rows hidden on request; a group row only with a visible child.
void FilterFootprintRows(std::vector<FootprintFilterRow>& Rows, const QString& Filter, bool HideEdited);

class StencilDesigner {
public:
  StencilDesigner();
  virtual ~StencilDesigner();
  StencilDesigner(const StencilDesigner&) = delete;
  StencilDesigner& operator=(const StencilDesigner&) = delete;

  // The three values every tool of the designer shares.
  TfraQelVwr* StencilViewer = nullptr;  // the window's viewer frame; the window owns the widget
  TQelBoard* StencilBoard = nullptr;    // the viewer's board in product mode, else ownedBoard
  std::unique_ptr<TQelManipulator> StencilManipulator;
  std::unique_ptr<TQelBoard> ownedBoard;  // file mode: the board made by the first loaded file

  // Product and identity.
  bool hasProduct = false;  // product mode
  QString productNumber;
  QString fProductOwner, fMRPProdNr, fScriptName, fCompName;
  bool fNoLogin = false, fisPILocal = false;
  // Data present and file names.
  bool fisPT = false, fisPB = false, fisFrame = false, fisOutline = false, fisPanelTooling = false;
  QString fTopPasteFN, fBotPasteFN, fContFN;
  // Placement.
  TQelPoint fLoadedMove, fMirrorBottomMove, fFrameMove, fTotMoveB;
  bool fLoadedMoved = false;
  TMirrorMode fMirrorBottom = mirNone;
  int fFrameRotate = 0;
  // Frames, thickness and texts.
  int fFrameFromLayerId = -1;
  int fStencilThickness = -1;
  std::unique_ptr<TStencilTextList> fTextList;
  // Openings and ratios.
  std::unique_ptr<TStencilAdjustments> fAdjustments;
  int fGlobalAdjust = 0;
  bool fGlobalAdjustCu = true;
  double FAspectRatio = DBL_MAX, FAreaRatio = DBL_MAX, FMaxRecStencilThickness = DBL_MAX;
  int FAspectMinTag = 0, FAreaMinTag = 0, FMaxRecStencilAptTag = 0;
  // The side of each of those apertures: an aperture's ID may itself pass 1000000 on a big board,
  // so the side is not read back from the tag.
  bool FAspectMinBottom = false, FAreaMinBottom = false, FMaxRecStencilAptBottom = false;
  std::unique_ptr<TStUserShapeList> fSavedSplit;
  TStPnpList LPnpTop, LPnpBottom;
  int fPnPTxtSize = 1748300, fPnPShSize = 2000000;
  // Fiducials.
  TStFiducialList fPanelFidList, fPosFidList;
  int fFidTopCnt = 0, fFidBotCnt = 0;
  // Operation log and script.
  std::unique_ptr<TStencilSelectionList> fSelectList;
  QString fScriptTxt;
  // Interaction.
  TGraphicsMode FGMode = gmNone;
  TSelectMode FSelectMode = smNone;
  TQelPoint fPMouseDown, fPMouseUp;
  int32_t fClickSlack = 0;  // nm around a click that still count as on a feature (a few pixels)
  TQelBox fPickedBox;  // what the last selection took: the drawn box, or a click's feature's box
  TQelBox fSelectBox;
  int fSelectedLayerID = -1;
  bool fManualZoom = false, fMouseOverViewer = false;
  bool fShowingRefTop = false, fShowingRefBot = false, fShowingHighl = false;
  bool fInsideInstanceOne = false;
  // Window state.
  bool fIsFormActivated = false, fDisableClick = false, ScriptDisableUpdate = false;
  bool fIsProductChange = false;
  int fHelpState = 1;
  bool fIsDeletedTop = false, fIsDeletedBottom = false, fIsTransferedTop = false, fIsTransferedBottom = false;
  bool fWarnedFiducials = false, fWarnedNoMirror = false, fWarnedBoardOverlap = false,
       fWarnedPotentialReductionError = false;
  int fEtchLayers = 0;

  StencilDesignerControls controls;
  StencilRatioPanel ratios;
  StencilDesignerQuestions questions;
  // Rights and options the reset and the setters read.
  bool allowOffice = false;
  std::function<QString(const QString& Key)> readSetting;  // section "Stencil"; empty when absent
  std::function<void(const QString& Key, const QString& Value)> writeSetting;
  // The folder the open-file dialogs for paste and outline files start in, by "LoadMode": the
  // Documents folder (1), "LoadPath" when it is a folder (2), else none.
  QString OpenFolder() const;
  // With "LoadMode" 0 the folder of every opened file becomes "LoadPath".
  void RememberOpenedFile(const QString& Path);

  void ResetDesigner();
  void FreeDesignData();
  // "New" after its question: reset, and load the product again unless the internal search
  // brought it. The flags come back also when loading raises.
  void ClearAll();
  void SetProductChanged(bool Value) { fIsProductChange = Value; }
  void SetMirrorBottomMove(TQelPoint Value) { fMirrorBottomMove = Value; }
  // Adds to the file-mode move; an overflow of either coordinate raises and changes nothing.
  bool AddLoadedMove(TQelPoint Vector);
  // Brings the corner radius into 10..800 µm (telling the user) and gives it to every set of the
  // paste layers as the minimum corner cut of their rounded rectangles.
  void ApplyCornerRadius();

  // Paste-layer bookkeeping (uStencilPasteLayers.cpp).
  // Untouched copy of a side's paste data (once) and the work copies of contour, outline and
  // drills (only while empty), after paste data of that side was loaded.
  void MakePasteWorkCopies(TQelStepItem* Step, bool Top);
  // The paste references of one side (copper 291/292, as loaded 294/295) derived by the board.
  // They are work layers, kept out of the viewer's layer list while they have no name; the board
  // names them after their file suffix, which for these IDs is the meaningless "-zz", so the
  // names are taken off again. A panel derives its boards' references and is flattened first:
  // UnnameReferenceLayers then does the taking off.
  static void DerivePasteReferences(TQelStepItem& Step, bool Top);
  static void UnnameReferenceLayers(TQelStepItem& Step);
  // Hides the side's references, names rounded apertures by their loaded cut and marks every
  // set as a never-adjusted opening set; nothing without the paste layer or its copper reference.
  void PreparePasteLayer(bool Top);
  void ApplyGlobalAdjustment();
  // Answer: 0 asks the user when sets carry a specific adjustment; 100 overwrites them, 101
  // keeps them, 102 cancels. OldTag is the previous global value.
  void ApplyGlobalAdjustmentToStep(TQelStepItem* Step, int& Answer, int OldTag);
  // Copies openings whose area is more than 10 % off what the global adjustment should have made
  // of their reference onto 2062 / 2063; true when one was found.
  bool CheckReductionDeviations(bool Silent);
  void SetIsPT(bool Value);
  void SetIsPB(bool Value);
  // The "Top stencil" / "Bottom stencil" status texts: "Data found" (a product) or "Data loaded"
  // (files) when the side has openings, else "No data found" / "Load gerber->" in red.
  void RefreshDataStatus();
  void EnableAdjustControls(bool Value);
  // "Adjust all" ticked by the designer itself (a frame's default, a script, a paste file with a
  // chosen frame): "Apply " goes with it, as with the user's own tick.
  void CheckAdjustAll();
  // "Apply ": with "Adjust all" ticked, or in the selective mode once a selection found openings.
  bool ApplyAdjustEnabled() const;
  // A chosen frame's default adjustment taken over: the field shows it, "Adjust all" is ticked
  // and, unless a script runs, it is applied. fGlobalAdjust keeps the value in force until the
  // application, which tells the openings at that value from specific adjustments.
  void AdoptDefaultAdjustment(int Adjustment);
  // Applies the graphic mode to each box of the selection layer in turn; in the selective
  // adjustment the openings in a box are rebuilt from their reference with "Adjust" percent and
  // gathered in the side's set of that adjustment, one log entry per box.
  void SetSelectedAsGMode(TQelStepItem* Step);
  void CollectAdjustments(TQelStepItem* Step);
  QList<QPair<QString, QString>> adjustmentRows;  // the adjustment tree's two columns
  void TagPasteShapes(bool Top);
  void SetMirrorBottom(TMirrorMode Value) { fMirrorBottom = Value; }
  // The product load once the board is in memory (uStencilLoadProduct.cpp): a panel is
  // flattened, references derived, the paste layers prepared and inferred fiducials found.
  // Returns false when the data is too large (every layer is then deleted).
  bool LoadProductBoard(std::unique_ptr<TQelBoard> Board, const QString& ProductName, const QString& ProductNr);
  // The board product's article and description: a load hands them to each side's
  // identification with the name, so an untouched publish carries them on.
  QString productArticle, productDescription;
  bool DataExceedsMaxSize();
  void FindPossibleFiducials(bool Top);
  void SetOutlineLoaded(bool Value);
  // Bottom mirroring (uStencilMirror.cpp): brings the bottom data to the mirroring the Placement
  // panel asks for; true when it changed.
  bool ApplyBottomMirroring(bool Warn);
  // One mirroring step of all bottom data; true when a layer was mirrored.
  bool MirrorBottomData(bool Horizontal, bool Warn);
  // Drops the layers a stencil never uses once the bottom data is mirrored.
  void DeleteNonStencilLayers();
  // The layers the viewer shows after a load.
  QList<int32_t> visibleLayers;
  bool madePasteLayers = false;  // the product had no paste: the layers were made empty at loading

  // Enters a graphic mode (uStencilModes.cpp members): nothing without a board, when both modes
  // are gmNone, or when the view is turned or mirrored and the user keeps it so. Leaving the
  // transfer mode refreshes the untouched copies and references with the transferred objects.
  // The control states and guidance that result land in modeControls and guidanceText.
  // Entering the fiducial or split selection with no side radio checked checks the first side
  // with data, and the fiducial selection shows that side's fiducials.
  void SetGMode(TGraphicsMode Mode);
  // The layer the present mode selects on and edits, by the mode's side radios: one rule for the
  // mouse selection and the edit that applies it.
  int32_t ModeSideLayer() const;
  // Whether the viewer shows the board unturned and unmirrored, asking to reset it otherwise.
  std::function<bool()> ensureDefaultView;
  ModeControls modeControls;
  QString guidanceText;
  bool panelIsRegularArray = false;

  // Shows a tool panel (1..10) and its guidance.
  void InsertPanel(int Panel);

  // Viewer interaction (uStencilSelect.cpp).
  // The selection layer 4097 and the work layers 2048..2064, each only when missing.
  void EnsureWorkLayers();
  // Copies what the drawn box hits on LayerID onto the selection layer 4097 by the select mode,
  // repeated over every board of a regular panel when the box lies inside the first one;
  // returns the feature count of 4097. A click (the all-zero box of a press and release at one
  // point) takes the one feature under the point: a pad or region before a track over it.
  int SelectInBox(const TQelBox& Box, int32_t LayerID, bool InsideOnly);
  // The visible layers a source-layer list offers, in step order: no pick-and-place, symbol,
  // negative copper, selection, frame or work layers; the transfer list also none of the paste
  // layers it transfers into, but the solder masks, shown or not: their openings are the pads.
  std::vector<const TQelLayerItem*> SourceLayers(bool Transfer) const;
  // A left release in a selecting mode: selects with the drawn box on the mode's side and does what
  // the mode does with a selection (fiducials applied at once after a confirmation for similar
  // objects, a "Delete" log entry, one aperture only for splitting). Returns the selection's
  // feature count, or -1 when the handling ended there.
  int ReleaseSelection(const TQelBox& Box);
  // The box drawn from a press and a release in step coordinates: all zero when the two share
  // an X or a Y. The press and release points swap their Y values as the window's do.
  TQelBox DrawnBox();
  TPnlRpt fPanelReport;
  bool instanceHighlightVisible() const;

  // The view refresh without painting: visibilities by mode (0 exactly these, 1 show, 2 hide,
  // 3 hide all, 4 show all, 5 invert), the display layers refilled from the visible side's work
  // copies, and the zoom box (grown by 5 mm) when one is asked for. The viewer's redraw hook
  // runs last.
  void ShowLayers(const QList<int32_t>& LayerIDs, int Mode, bool ZoomAll, int32_t ZoomLayerID);
  void SetLayersVisibility(TQelStepItem* Step, const QList<int32_t>& LayerIDs, int Mode);
  void ShowSideWorkLayers();
  bool individualLocation = false;  // the placement radio "Individual location"
  TQelBox zoomBox;                  // the last zoom box ShowLayers asked for; empty: unchanged
  std::function<void(const TQelBox& Zoom)> onRedraw;

  // Loading from the server (uStencilLoadServer.cpp): a product archive as downloaded, with
  // the product's identity. False when no data was loaded (told to the user). The owner's
  // comment on the product is told once its board has been read.
  bool LoadProductArchive(QByteArray Archive,
                          const QString& ProductName,
                          const QString& ProductNr,
                          const QString& OwnerComment = QString());
  // The panel report's text: panel fiducials on matching paste pads and the tooling flag.
  void LoadPanelReport(const QString& ReportText);
  QString panelReportText;  // the product's "PanelReport.txt", read by the product load
  QByteArray productFiles;  // the archive's "files.txt": the product files the viewer's side bar lists
  qint64 prepareMs = -1;  // how long the product load's paste preparation took, for the side bar
  void AddInstanceHighlight();
  void SetPanelTooling(bool Value) { fisPanelTooling = Value; }
  // File mode: moves all data so the centring reference starts at the origin.
  void MoveDataToOrigin();
  // File mode: a paste file (Top) or its deletion; the file's bytes and name.
  bool LoadPasteFile(bool Top, const QString& FileName, QBuffer& Data);
  void DeletePasteData(bool Top);
  // File mode: a board-outline file read into the contour layer, aligned with the paste data,
  // and its deletion; the work copies of contour and outline follow.
  bool LoadOutlineFile(const QString& FileName, QBuffer& Data);
  void DeleteOutlineData();

  // The shown panel's guidance, from the state and the given panel-local facts.
  GuidanceInputs guidanceInputs() const;
  ModeControlInputs modeInputs() const;

  // "Do not show this message again" boxes: the warning is shown unless its key is true, and the
  // key keeps the box's state.
  void warnOnce(const QString& Key,
                const QString& Caption,
                const QString& Title,
                const QString& Text);

  // Filled by later work; each does nothing until then.
  // Loads the product from the server; the server step comes with the window's issue.
  virtual void LoadProduct() {}
  // The Placement panel's enabled states, captions and labels from the data and the choices
  // (uStencilPlacementControls.cpp); they land in placementPanel and controls.
  virtual void UpdatePlacementControls();
  // A frame in place or not: the frame-dependent controls follow; off removes the frame layer and
  // the usable area.
  virtual void SetFrameLoaded(bool On);
  // Smallest aspect and area ratio over both paste layers' apertures with a thickness chosen,
  // else the recommended maximum thickness; the panel's texts and colours land in ratios.
  virtual void UpdateRatios();
  // The adjustments in force, one row (side, value) per distinct set adjustment of both paste
  // layers and per fiducial layer: "100% Global", "90%", "Fiducial".
  virtual void FillAdjustmentTree();
  // The fiducial panel's captions, hints and enabled states from the counts and the candidate
  // lists (uStencilFiducials.cpp); they land in fiducialPanel.
  virtual void UpdateFiducialCaptions();
  virtual void BuildScriptMenu() {}
  virtual void LoadStencilOptionsIntoDesigner() {}

  // Reduction panel (uStencilReduction.cpp).
  // Gives every rounded aperture named "<cut>(R)" of both paste layers its loaded cut back.
  void RestoreOriginalCuts(TQelStepItem* Step);
  // The corner-radius debounce's end: loaded cuts back, then the radius as a minimum.
  void CornerRadiusTimer();
  // The openings of an adjustment row on the selection layer; -1 leaves the mode.
  void HighlightAdjustmentRow(TQelStepItem* Step, int Row);
  // A "Show apertures" button: Which 0 thickness, 1 aspect, 2 area; Down false leaves the mode.
  // Returns the number of highlighted openings.
  int ShowRatioApertures(int Which, bool Down);
  // "Potential errors top/bot": the side's error layer on the selection layer.
  void ShowReductionErrors(bool Top, bool Down);
  void SetStencilThickness(int Micrometres);
  // The thickness list's entry: the first entry is "no thickness"; "30*" reads 30.
  void ThicknessChosen(int Index, const QString& Text);
  // Whether a step region thicker than the chosen stencil exists; the step tool fills it in.
  std::function<bool(int Thickness)> hasThickerEtchRegion;

  // Fiducials (uStencilFiducials.cpp).
  struct FiducialPanel {
    QString pasteTopHint, pasteBotHint, labTop, labBot, possTop, possBot, panelTop, panelBot;
    bool unselectEnabled = false, possTopEnabled = false, possBotEnabled = false,
         panelTopEnabled = false, panelBotEnabled = false;
  } fiducialPanel;
  enum class CandidateAction { SetAll, DeleteAll, CutAll };
  // Clears the selection and puts the side's fiducial layer on it.
  void ShowSelectedFiducials(bool Top);
  // "Unselect all fiducials": every fiducial back into its paste layer.
  void DeleteAllFiducials();
  // The inferred (Panel false) or panel fiducials of a side highlighted in their mode; returns
  // the count; Down false leaves the mode.
  int HighlightFiducialCandidates(bool Done, bool Panel, bool Top);
  // One entry of the two candidate menus for the side whose button is down.
  void ApplyFiducialCandidates(bool Panel, bool Top, CandidateAction Action);
  // "Edit selection" and its "Accept" / "Cancel".
  void EditFiducialSelection(bool Top);
  void EndFiducialEdit(bool Top, bool Accept);
  // One box per panel fiducial of the side, touching boxes merged.
  std::vector<TQelBox> CollectPanelFiducialBoxes(bool Top) const;

  // Editing openings (uStencilEditOpenings.cpp).
  int RemoveSelectedFeatures(int32_t LayerID, bool KeepSource, const TQelBoxCheckResults& Criteria);
  void SetIsDeletedTop(bool Value);
  void SetIsDeletedBottom(bool Value);
  void SetIsTransferedTop(bool Value);
  void SetIsTransferedBottom(bool Value);
  void DeleteSelected();
  // Asks to move the side's deleted openings back; the store is emptied when they are.
  void Undelete();
  // Width and height in whole percent of the selected openings' sides.
  void EditWidthHeightApply(double WidthPercent, double HeightPercent);
  // Transfer: the mode from the panel's state, the conversions of a drawn box's hits, Accept
  // and the two undos.
  void UpdateTransferMode();
  int TransferSelect(const TQelBox& Box);
  void AcceptTransfer();
  void UndoTransfers();
  void TransferToolingHoles();
  void UndoToolingHoles();
  TQelPoint BottomPlacementPoint(TQelPoint P) const;
  struct TransferOptions {
    bool oversize = false, scale = false;  // neither: 1:1
    double oversizeMm = 0.0, scaleFactor = 1.0;
  } transfer;
  bool widthHeightApplyEnabled = false;
  bool acceptTransferEnabled = false, toolingHolesEnabled = true, undoToolingHolesEnabled = false;
  QStringList transferWarnings;  // the resize pass's warnings, shown by the window

  // Footprint tools (uStencilFootprintTools.cpp).
  // The component's openings on the selection layer (cleared first); the count.
  int HighlightComponentPads(const TStPnpItem& Component);
  // Openings of the several components on the selection layer; the count.
  int HighlightComponents(const std::vector<const TStPnpItem*>& Components);
  // "Show large pads" / "Show small pads": pads whose smaller side is at least / at most SizeMm.
  int HighlightPadsBySize(bool Top, bool Highlight, bool Large, double SizeMm);
  // After the split dialog's OK: by component the focused component's openings replaced by layer
  // 2052; by opening each selected opening by the dialog's opening centred on it.
  void ApplySplit(const QString& Description, bool ByComponent, bool Top, TStPnpItem* Focused);
  // The model's edits given to every component (or only Selected) of a group.
  void ApplyGroupEdit(const std::vector<TStPnpItem*>& Components, TStPnpItem& Model);
  // Whether several components may be edited as a group under the grouping switches.
  static bool CanEditFootprintGroup(const TStFootprintSettings& Settings);
  TStPnpList& pnpList(bool Top) { return Top ? LPnpTop : LPnpBottom; }
  bool footprintRowFocused = false;  // the component list has a focused row
  // Openings of the paste layers' last sets by designator, rebuilt when the set changed.
  struct DesignatorIndex {
    const TQelSetItem* set = nullptr;
    qsizetype count = -1;
    QHash<QString, std::vector<const TQelFeature*>> byDes;
  } fDesIndex[2];

  // Frame placement (uStencilPlaceFrame.cpp). The millimetre entries of the Placement panel;
  // its radio and check states are read from controls.
  StencilPlacementSettings placementEntries;
  StencilPlacementSettings PlacementSettings() const;
  QString sizeXText, sizeYText;  // the stencil size fields
  // The box placement works with: the board-outline or paste copies of one or both sides.
  TQelBox GetDataBox(bool OneSide);
  // Moves the bottom data to its place beside the top data (or back to where it was loaded).
  // False when the result left the 32-bit range: the user is told, nothing moves.
  bool PlaceBottomData();
  void MoveBottomData(TQelPoint Vector);
  // Moves the frame and the usable area so the data lies where the panel asks; false as above.
  bool PlaceFrame();
  void AddFrameMove(TQelPoint Vector);  // raises on overflow
  void AddFrameRotation(int Degrees);
  void RotateFrame90();
  bool RoundFrameCorners(int32_t Radius);
  // "center" / "frame edge": undoes the bottom move and fills empty edge distances with a default.
  void DataPlaceModeChanged();
  // "Mirror bottom data" clicked: unchecking mirrored data asks whether to keep it so; then the
  // bottom data is brought to the chosen state.
  void MirrorBottomClicked(bool Checked);

  // Frame texts and indicators (uStencilPlaceTexts.cpp).
  TQelPoint fFixedTextSize, fIndicatorSize;
  bool addIndicatorsChecked = false, rotateIndicators90 = false;
  // Number, name, article, description, paste side and thickness as the frame prints them.
  StencilFrameTextValues GetFrameTextValues() const;
  void ReplaceFrameTexts(bool TopSide, bool NoPlaceholders);
  void ReplaceFixedFrameTexts(bool TopSide,
                              const QString& Number,
                              bool NoPlaceholders,
                              const QString& Description,
                              const QString& PasteSide,
                              const QString& Thickness,
                              const QString& NumberSuffix);
  // "Delete" of the frame texts, after its question: only the product number stays, where it was.
  bool DeleteFrameTexts();
  // "TOP"/"BOTTOM" beside the two data sets; (0, 0) asks for the default place.
  void PlaceDataIndicators(int32_t X, int32_t Y);

  // Step regions (uStencilStepPanel.cpp).
  // The create-mode entries of "Region thickness"; a stencil thickness without step layers is told.
  std::vector<std::pair<QString, int>> FillStepThicknessList();
  // True, after telling the user, when a step layer is thicker than the stencil thickness.
  bool StepThickerThanStencil(int StencilThickness);
  // Deletes empty step layers and recounts fEtchLayers.
  void UpdateStepLayers();

  // The Placement and Frame panels' states that the rules above decide
  // (uStencilPlacementControls.cpp).
  struct PlacementPanel {
    bool frameEdgeEnabled = false, individualEnabled = false, joinEnabled = false, sameLocationEnabled = true;
    bool indicatorsEnabled = false, dualEnabled = false, centerGroupVisible = true;
    bool spacingEnabled = false, bottomEdgeEnabled = false;
    QString swapCaption, acrossLabel, edgeTopLabel, edgeBottomLabel;
  } placementPanel;
  struct FramePanel {
    bool freeTextEnabled = false, rotateEnabled = false, frameTextEnabled = false, offsetsEnabled = false;
    bool roundEnabled = false, roundChecked = false;
    bool deleteSelectedEnabled = false, treeEnabled = true, selectFromDataDown = false;
    bool sizeReadOnly = true;
    int stencilType = -1;  // index of the type list; -1 none
    bool typeLocked = false;
    QString frameChosen = QStringLiteral("Frame chosen: None");
    int32_t focusedFrameId = 0;  // the frame of the list's focused row; 0 for none
    bool focusedFrameLicensed = false;
  } framePanel;
  // "Mark" / "Unmark": the side's empty text sets go (leaving the mode when one went), "Unmark"
  // is usable while a marked text remains, and the marked texts are copied onto the selection.
  void ShowMarkedText(bool Top);
  bool unmarkEnabled = false;
  // The frame texts moved so their block's lower-left corner lies at P, then placed again.
  void MoveFrameTexts(TQelPoint P);
  // The selection's contour becomes the frame layer: one outline aperture tagged 90, its set
  // named "CuttingOutside", frame mode on.
  void AcceptFrameContour();
  // Appends an entry to the operation log.
  void LogSelection(const TQelBox& Box, const QString& Layer, const QString& Type);

  // A setting of section "Stencil" as a switch or a whole number. The options dialog writes
  // switches as "1"/"0"; any other whole number counts as on, "true"/"false" are read as well,
  // and a missing or unreadable value gives Def.
  bool settingBool(const QString& Key, bool Def = false) const;
  int settingInt(const QString& Key) const;

protected:
  // The side radios the entered mode keeps or picks, and the fiducial selection's first view.
  void applyModeSides(TQelStepItem& Step);
};
