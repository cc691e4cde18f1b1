#pragma once

// The stencil creator window: the designer's viewer, ten tool panels of which one shows at a
// time, the info panel with the guidance, menus and tool bars. Its logic lives in the designer
// state (StencilDesigner) that the window owns; the widgets forward their events there and take
// the control states back.

#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilFrameTree.h"
#include "stencil/uStencilKeys.h"
#include "stencil/uStencilScriptRun.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAbstractButton;
class QBuffer;
class QAction;
class QButtonGroup;
class QCheckBox;
class QColor;
class QComboBox;
class QIcon;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QWheelEvent;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTextBrowser;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QKeyEvent;
class TfrmStencilShapeSplitter;
class TdlgAutoStencil;
class QMenu;
class QVBoxLayout;
class QWidget;
class TdmAccessZIV;
class TfraQelVwr;
class TTQProduct;
class TtrnProduct;

// The main window's "Create Stencil" command: the designer for the browser's selected board
// product (file mode without one); a shared product passes the owner of its first share. When a
// stencil was published, offer is asked to file its number into the shown folder.
struct CreateStencilCommand {
  QString caption = QStringLiteral("Create Stencil");
  QString hint = QStringLiteral("Design solder paste stencils");
  // The owner text a shared product passes: "<owner ID>=<owner name>" of its first share.
  static QString OwnerText(const TTQProduct* prod);
  // The product the designer opens for the selection: only a board product goes in.
  static bool Accepts(const TTQProduct* prod);
};
void RunCreateStencil(TdmAccessZIV* access,
                      const TTQProduct* selected,
                      const std::function<bool(const QString& ProdNr)>& offerAddToFolder);

// The designer state of the window: loading a product goes to the server.
class CreatorDesigner final : public StencilDesigner {
public:
  TdmAccessZIV* access = nullptr;  // null: no server (file mode, tests)
  int32_t productId = 0;
  QString productName, productNr;
  // Called with the archive's bytes when there is no server: tests hand the product in.
  std::function<QByteArray()> archiveSource;
  std::function<QString()> panelReportSource;
  std::function<void(bool busy)> busyHook;  // the board moves to the viewer after a load

  void LoadProduct() override;
  bool loaded = false;
  // The licence ID of the one account besides the office users that gets the footprint tools;
  // 0: none. The build sets it (QEL_FOOTPRINT_TOOLS_ACCOUNT).
  int32_t footprintToolsAccount = 0;
};

class TfrmStencilCreator final : public QMainWindow {
  Q_OBJECT
public:
  // Opens the designer modally for prod (null: file mode) and returns the number of the stencil
  // product published last, or "".
  static QString Execute(const TtrnProduct* prod,
                         const QString& Owner,
                         const QString& Script,
                         TdmAccessZIV* access);

  TfrmStencilCreator(const TtrnProduct* prod, TdmAccessZIV* access, QWidget* parent = nullptr);
  ~TfrmStencilCreator() override;

  // The start-up of a shown window, in its order; Execute calls it once the window shows.
  void FormShow();
  CreatorDesigner& designer() { return *fDesigner; }
  TfraQelVwr* viewer() const { return fViewer; }
  QString MRPProdNr() const { return fDesigner->fMRPProdNr; }
  void SetProductOwner(const QString& Owner) { fDesigner->fProductOwner = Owner; }
  QString ScriptName() const { return fDesigner->fScriptName; }
  void SetScriptName(const QString& Name) { fDesigner->fScriptName = Name; }
  bool NoLogin() const { return fDesigner->fNoLogin; }
  void SetNoLogin(bool V) { fDesigner->fNoLogin = V; }

  // Shows tool panel n (1..10) as its action does; unchecks the action while busy.
  void InsertPanelExecute(int n);
  // Selects the thickness in the list: "30" picks "30*", an unknown one keeps the selection,
  // 0 or less picks "Choose stencil thickness".
  void SelectThickness(int Thickness);
  void ApplyCornerRadius();
  // The "New" command and its question.
  void btnClearClick();
  // A drawn box in step coordinates as a left release in the current mode would use it; outside
  // the modes, Shift and Alt ask the viewer for its report of the objects at the screen point.
  void releaseLeft(TQelPoint Down, TQelPoint Up, Qt::KeyboardModifiers Modifiers = {}, QPoint ScreenPoint = {});
  // The right-button gestures: a drag west and north zooms to the board's contour (or the whole
  // step) with a 5 mm margin; the others go to the viewer, and a drag east and south then zooms to
  // the whole board, or to the first marked opening while potential errors are shown.
  void releaseRight(QMouseEvent* e);
  // Copies the designer's control states into the widgets and redraws.
  void syncControls();
  // Takes the states the user set in the widgets into the designer's control states.
  void readControls();
  // Runs the start script: header "<TarnisStencilScript>", a "<Settings>" ... "</Settings>"
  // block; false (with a message for a broken block) when nothing was applied.
  bool RunScriptFile(const QString& Name);
  // Fills the frame list from the library; true when the user's company has active frames.
  bool FillFrameTree(bool ShowAll);
  // Asks for a text and shows only the frames whose caption, owner or hint hold it.
  void FilterFrameTree();
  TStencilFrameList fFList;  // the frame library as read from the server

  // The key preview: the window's commands, and the rest to the viewer unless an edit box has
  // the focus. True when the key is used up.
  bool FormKeyDown(const StencilKeyPress& Key, QWidget* Focus);
  // The split dialog for the selection: by opening (Control the Split panel's button or null for
  // the viewer) or by component (the PnP panel's "Edit openings" or the list).
  void OpenShapeSplitter(QObject* Control, bool FromListDoubleClick = false);
  // Runs the split dialog; tests replace it to drive the dialog without a modal loop.
  std::function<int(TfrmStencilShapeSplitter&)> splitterExec;
  // The component list of a side, flat or grouped by the switches; then filtered.
  void FillFootprintList(bool Top);
  // "PnP list", only while visible: shows or hides the component list with "Show component list"
  // kept in step; a shown list is filled for the checked side.
  void ActionPnPListExecute(bool Shown);
  void FillFootprintTree(bool Top);
  void FilterFootprintList();
  TStFootprintSettings GetFootprintSettings() const;
  bool FootprintGroupingOn() const;
  // The list's click, double click and the two highlight buttons (Tag 1 selected, 2 all).
  void trPnpClick();
  void trPnpDblClick();
  void btnPnpVisClick(int Tag);
  QTreeWidget* footprintList() const { return trPnp; }
  QTimer* cornerRadiusTimer() const { return tmRadius; }

  // --- Placement and Text panels (uStencilCreatorPlacement.cpp) ---
  // A placement choice changed: controls, bottom data, frame and indicators again; a control
  // as Sender also redraws zoomed to the whole board.
  void calcBoth(QObject* Sender);
  void calcFrame();
  void calcBoard();
  void rbDataPlaceClick();
  void cb2On1Click();
  void cbAddTopBotIndicatorClick();
  void btnMoveDataIndicatorTextClick(bool Down);
  void btnRotateFrame90Click();
  void cbFrameRoundCornersClick(bool Checked);
  void cbMirrorBottomClick(bool Checked);
  void btnPlaceTextClick(bool Down);
  void btnClearTextClick();
  void btnMoveFrameTextClick(bool Down);
  void btnDeleteFrameTextClick();
  void edtNamesExit();
  // "Mark" (Unmark false) or "Unmark" pressed or raised.
  void btnMarkAsTextClick(bool Down, bool Unmark);
  void rbMarkTextClick(bool Top);

  // --- Frame panel (uStencilCreatorFrames.cpp) ---
  void trFramesItemFocused(QTreeWidgetItem* Item);
  void SetFrameLoaded(bool On);
  void SetStencilType(int Index, bool Locked);
  // The stencil type list from the frame-system code table; a filled list is kept.
  void FillStencilTypes();
  bool GetSizeFromEdits(int32_t& Width, int32_t& Height, bool Warn);
  bool SizeCampaignFrame(const TStencilFrame& Frame, int32_t& Width, int32_t& Height, bool Inform);
  bool SizeRegistrationFrame(const TStencilFrame& Frame, int32_t& Width, int32_t& Height);
  void OpenFrameManager();
  void edtSizeExit();
  void rbFrameSelectClick(int Tag);
  void btnSelectFrameFromDataClick(bool Down);
  void btnDeleteSelectedFrameClick();
  void btnFrameManagerClick();
  void cbStencilSideClick(bool Top, bool Checked);
  void btnBvNrClick();
  TStencilFrame* focusedFrame() const;
  // The frame's Gerber file; the server's by default, tests hand files in.
  std::function<std::unique_ptr<QBuffer>(int32_t FrameId)> frameDownload;
  // Shows the frame manager over the list modally; the frame manager's window unless a test
  // installs another.
  using FrameManagerRunner =
      std::function<void(TStencilFrameList& Frames, const QString& ProductOwner, QWidget* Parent)>;
  static FrameManagerRunner& frameManagerRunner();

  // --- Steps panel (uStencilCreatorSteps.cpp) ---
  void ActionEtchChangeExecute();
  void btnEtchMarkClick(bool Down);
  void btnEtchDeleteClick(bool Down);
  void rbEtchStencilClick();
  void rbEtchRegClick();
  void rbEtchSideClick(bool Top);
  void cbThicknessEtchChange();
  void FillStepThicknessList();
  // Lines "<layer name>=<ID>" of the step layers with features, sorted; the count.
  int ListStepLayers(QStringList& Lines) const;
  void UpdateStepControls();
  // The step layer of the panel's side, etch direction and chosen thickness; -1 for none.
  int32_t StepLayerID() const;

  // --- the viewer's geometry modes (uStencilCreatorRegions.cpp) ---
  // The left release in the text, region, frame-text and frame-from-data modes; true when the
  // mode was one of those.
  bool releaseGeometryMode(const TQelBox& Box);
  // The ratio captions' links: "RATIOS" and "FINISH" open the manual's pages.
  void labAspectLinkClick(const QString& Link);
  std::function<void(const QString& Url)> openLink;
  // A fiducial side radio: the mode, the side's fiducials highlighted, and the view zoomed to the
  // fiducials when the chosen layer is out of view and they lie in its area.
  void rbFidClick(int32_t LayerID);
  // Publishing (uStencilCreatorPublish.cpp). btnPublishClick is the "Publish" command: the
  // checks, the owner, each side from a copy of the board, the messages and the offers; the window
  // closes when every side went. PublishStencils answers "0", "1", "-1", a check's message or
  // "Error in selecting company.".
  void btnPublishClick();
  QString PublishStencils();
  // Stores the current frame in the user's frame library; false when nothing was stored.
  bool AddFrameToLibrary();
  QStringList publishedNumbers() const { return fPublishedNumbers; }

  // Scripts (uStencilCreatorScripts.cpp): the Scripts menu from the scripts folder, the current
  // settings saved as a script, and the script manager.
  void BuildScriptMenu();
  QMenu* scriptMenu() const { return popAutostencil; }
  QString SaveSettingsAsScript();
  void AutoScriptManagerExecute();
  // Shows the script manager; tests replace it to drive the dialog without a modal loop.
  std::function<void(TdlgAutoStencil&)> scriptManagerExec;

  // The [Stencil] preferences into the designer and the window (uStencilCreatorOptions.cpp), and
  // the "Options" command that edits them.
  void ApplyStencilOptions();
  void ActionSettingsExecute();

  QAction* panelAction(int n) const;
  QWidget* panel(int n) const;
  QWidget* control(const QString& name) const;  // by object name
  bool serverBusy() const { return fServerBusy; }
  QString infoText() const;

signals:
  void closed();

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildMenusAndBars();
  void buildPanels();
  QWidget* buildFramePanel();
  QWidget* buildPlacementPanel();
  QWidget* buildShapesPanel();
  QWidget* buildFiducialPanel();
  QWidget* buildSplitPanel();
  QWidget* buildTextPanel();
  QWidget* buildDeletePanel();
  QWidget* buildStepsPanel();
  QWidget* buildTransferPanel();
  QWidget* buildPnpPanel();
  QWidget* selectRow(const QString& name, bool withSelectOne);
  void buildReductionTools(QVBoxLayout* l);
  void buildFiducialTools(QVBoxLayout* l);
  void buildSplitTools(QVBoxLayout* l);
  void buildDeleteTools(QWidget* p);
  void buildTransferTools(QVBoxLayout* l);
  void buildPnpTools(QVBoxLayout* l);
  void syncTools();
  void buildPlacementTools(QVBoxLayout* l);
  void buildTextTools(QVBoxLayout* l);
  void buildFrameTools(QVBoxLayout* l);
  void buildStepsTools(QVBoxLayout* l);
  // The four panels' own widgets to and from the designer's states.
  void syncPanels();
  void readPanels();
  void syncSteps();
  void readSteps();
  void refreshAfterPlacement(bool Zoom);
  // The layer itself when it lies outside the viewer's current view, else -1.
  int32_t zoomLayerIfNeeded(int32_t LayerID) const;
  // On a panel of several boards the first board's outline shows while a selecting mode is on.
  void showInstanceLayerForMode();
  void applyAdjust();
  void saveReferenceFile(const StencilKeyPress& Key);
  void setFootprintRowIcon(QTreeWidgetItem* Row);
  void showFootprintSide(bool Top);
  // NamePasteFromPadLayer and BuildFootprintLists, once per load, with the hourglass.
  void ensureFootprintLists();
  // The focused component's openings highlighted (when active) and the view zoomed to them, or to
  // its box or placement point; "Edit openings" for one selected row with several openings.
  void HighlightFocusedComponent(bool Highlight, bool Zoom);
  bool footprintListTop() const;
  void showTransferWarnings();
  void connectViewer();
  // The size of the outline that follows the pointer in the current mode, if it has one.
  std::optional<TQelPoint> pointerOutline() const;
  void redraw(const TQelBox& zoom);
  void showInfo();
  void loadGerber(bool top);
  void showSideMessage(const QString& text);
  void tellPrepareTime();
  void loadOutline();
  // A wheel turn over the image: the viewer zooms or pans at the point, then the cursor goes to
  // the image's centre so that the next notch works on what is now in the middle.
  void imageWheel(QWheelEvent* e);
  void handBoardToViewer();
  // The reverse, while a file is read into the designer's board.
  void takeBoardFromViewer();
  // The viewer's file mode and its side bar's list of the loaded product's files.
  void showProductFiles();
  void enterMode(TGraphicsMode mode);
  // A side radio of the delete, width/height or split box: its mode on that side's paste layer,
  // shown with the contour, the copper and the selection only.
  void enterSideMode(TGraphicsMode mode, bool top);
  // Runs a command's body; what it raises is shown, never passed on into Qt.
  void guarded(const std::function<void()>& body);

  std::unique_ptr<CreatorDesigner> fDesigner;
  std::unique_ptr<TtrnProduct> fProduct;
  TdmAccessZIV* fAccess = nullptr;
  TfraQelVwr* fViewer = nullptr;
  QStackedWidget* pnlOption = nullptr;
  QTextBrowser* htmHelp = nullptr;
  QLabel* labInfoTitle = nullptr;
  QLabel* imgHelp = nullptr;  // the shown panel's icon beside the info title
  QLabel* labPNo = nullptr;
  QAction* fPanelActions[10] = {};
  QComboBox* cbThickness = nullptr;
  QTreeWidget* trFrames = nullptr;
  QSpinBox* seCornerRadius = nullptr;
  QSpinBox* seAdjust = nullptr;
  std::map<QString, QButtonGroup*> fSelectRows;
  QTreeWidget* trAdjustments = nullptr;
  QTreeWidget* trPnp = nullptr;
  QTimer* tmRadius = nullptr;
  std::unique_ptr<StencilKeys> fKeys;
  bool fFillingTools = false;
  bool fSyncing = false;  // widgets being set from the states: their signals are not the user's
  TQelPoint fFixedEtchSize;        // the fixed step region: width and negated height in nm
  int fStepListThickness = -2;     // the stencil thickness the region list was filled for
  bool fPublished = false;
  Qt::MouseButton fMouseButtonDown = Qt::NoButton;  // of the last press; kept after the release
  QPoint fPressAt;                                  // where on the image that press was
  bool fServerBusy = false;  // a server call of this window's connection is waiting
  std::function<void(bool)>
      fPreviousBusyHook;  // set by publishing, which ends the window with its result
  bool fPublishing = false;  // a publishing run waits for the server: a second click is ignored
  QStringList fPublishedNumbers;  // every stencil product this window published
  QMenu* popAutostencil = nullptr;
  ScriptFrameHost scriptFrameHost();
};

// Makes the product owner dialog the owner question of publishing, unless one is installed.
void InstallStencilOwnerDialog();

// A 16-pixel rounded square of the colour with the number in white: the panels' and the
// footprint list's states' icons.
QIcon NumberedTileIcon(const QColor& colour, int number);
