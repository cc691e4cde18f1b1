#pragma once

// The panel editor's window. In panelization mode a user steps published boards into a
// production panel and adds its frame objects; in masks mode the same window adds assembly masks
// to one board. The main window creates it for its two module commands, shows it modally and
// reads ProdNr and EmbeddedCnt afterwards. The window keeps one board document, one viewer
// frame, one editing facade and (from the first show) one login bridge; every command works on
// these. The panel page's handlers live in QelPanelPage.cpp.

#include "backend/ZivConnection.h"
#include "geometry/QelBase.h"
#include "panel/PanelSettings.h"
#include "widgets/DocumentRegistry.h"

#include <QImage>
#include <QMainWindow>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QBuffer;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class TQelRadioGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QToolBar;
class QWidget;
class TDynMinSpinBox;
class PanelEditorPages;
class TQelBoard;
class TQelLogin;
class TQelManipulator;
class TQelStepContainer;
class TQelStepItem;
class TdmAccessZIV;
class TdmBrowserZIV;
class TfraProdChooser;
class TfraQelVwr;
class TtrnProduct;

// The suggested "Save As" name: the number's file-name part without extension, plus ".qel" when
// plainQel (masks mode, a standalone board) or the number already says "-Panelized", else
// "-Panelized.qel".
QString PanelSaveAsName(const QString& prodNr, bool plainQel);

// "Quick help": the manual's page of the panel module for a help page (1 panel ... 9 remarks).
QString PanelQuickHelpUrl(const QString& base, int page);

// The AllowOffice right of the user whose rights a panel editor window applied last.
bool PanelEditorIsOfficeUser();

// The standalone program is recognised by its executable's name.
bool IsStandaloneExecutable(const QString& exeName);

class TFormMain final : public QMainWindow {
  Q_OBJECT
  // The pages of frame objects, masks and coupons, the pointer tools and the scripts menu.
  friend class PanelEditorPages;

public:
  // Access: the session's backend connection (none: the window acts as not logged in).
  explicit TFormMain(TdmAccessZIV* access = nullptr, QWidget* parent = nullptr);
  ~TFormMain() override;

  // Makes the login bridge at the first show; the program installs one over its session.
  static std::function<std::unique_ptr<TQelLogin>(TdmAccessZIV&)>& LoginFactory();

  int EmbeddedCnt() const { return fEmbeddedCnt; }
  QString ProdNr() const { return fProdNr; }
  void SetProdNrProperty(const QString& value) { fProdNr = value; }
  bool MasksMode() const { return fMasksMode; }
  void SetMasksMode(bool value);
  QString ScriptName() const { return fScriptName; }

  void SetProdNr(const QString& AProdNr);
  void ApplyUserRights();
  void ShowHelpPage(int Index);
  int HelpPageIndex() const { return fHelpTag; }
  QString HelpTitle() const;
  QString HelpText() const;
  QImage HelpIcon() const;  // the picture beside the help title

  QAction* Action(const QString& name) const;
  // Script manager, remark tools and problem report stay hidden until a handler is installed and
  // named here (before the window is shown); page actions until their page has controls.
  void SetActionHandled(const QString& name);
  QToolBar* ToolBar(const QString& name) const;
  TfraQelVwr* VwrFrame() const { return fraQelVwr; }
  TQelBoard* Board() const;
  TQelManipulator* Manipulator() const { return FManip.get(); }
  TfraProdChooser* FrameChooser() const { return fFrameChooser; }
  QWidget* Page(int index) const;  // 1 panel ... 8 coupons
  QLabel* ShareNotice() const { return LabelShareNotice; }
  // The product was shared with this user for quotation only: nothing made of it may be
  // published, and the share note says why. The creator calls it before the window is shown.
  void ForbidPublishing();
  bool IsSaved() const { return fIsSaved; }
  bool StandAlone() const { return fStandAlone; }
  TApplicationIdZiv ParentAppId() const { return FParentAppId; }

  // Showing, as QWidget::show runs it; tests call it directly.
  void FormShow();
  // The closing question; true when the window may close.
  bool FormCloseQuery();
  void FormClose();

  // The panel page (QelPanelPage.cpp).
  void PanelChange(const QObject* Sender);
  TQelPanelCornerStyle GetCornerStyle() const;
  int GetRouteWidthIndex() const;
  int32_t GetRouteWidth() const;
  double GetRouteWidthMM() const;
  void FillRouteWidths();
  void CheckRouteWidth();
  void UpdateSingleProductState();
  void UpdateOuterDimensions();
  TQelBox FrameFromOuterDimensions(TQelBox margins);
  bool ValidBoardSize();
  void SetInstanceLimits();
  void RefreshComponentsStatus();
  void ButtonBinPackClick();
  // Adds the product numbered Name to the panel, or opens it when there is no panel yet. The
  // product is opened into a board of its own: a failure leaves the window's board as it was.
  void AddProductToPanel(const QObject* Sender, const QString& Name, int X, int Y);
  // Opens into the window's board as the opener does (a board is replaced, a panel gains a
  // board), but on a copy: the window's board changes only when the opener succeeds.
  using ProductFetcher = std::function<void(std::unique_ptr<TQelBoard>& board, const QString& prodNr)>;
  void OpenBoard(const ProductFetcher& open, const QString& name);
  // How a product is fetched by number (the server by default); tests install a local one.
  void SetProductFetcher(ProductFetcher fetcher) { fFetchProduct = std::move(fetcher); }
  // What opens a production mix by its number; unset: the server's mix.
  void SetMixFetcher(ProductFetcher fetcher) { fFetchMix = std::move(fetcher); }
  void ActionFileNewExecute();
  // "Unpanelize": the panel's board on its own again.
  void ActionUnpanelizeExecute();

  QWidget* PanelPageControl(const char* name) const;
  // Pages 2 to 8, the pointer and keyboard tools and the scripts (QelPanelPages.h).
  PanelEditorPages* Pages() const { return fPanelPages.get(); }

  // File commands (QelFileCommands.cpp).
  // The publish information; its first line names the board's step.
  QString GetPublishInfo() const;
  // The checks before "Save As" (tabs, multi-product size); false ends the command.
  bool FileSaveAsBeforeExecute();
  void FileSaveAsExecute();
  // Writes the product file; raises on failure, leaving the window's model unchanged.
  void SaveAs(const QString& fileName);
  // Draws the panel into a new file of the private temporary folder and opens it; its path.
  QString ActionPanelDrawingExecute();
  // "Export as Gerber" into a folder (the files written) and "Export as Gerber (Zipped)".
  QStringList ExportGerber(const QString& folder);
  void ExportGerberZipped(const QString& fileName);
  // "&Open..." and "Import from Gerber": each file through the opener, on a copy of the board.
  void OpenFiles(const QStringList& files);
  // Asks the export folder; tests install their own.
  static std::function<QString(QWidget*)>& FolderChooser();
  // "&Replace board in panel...": the board of that file takes the place of the panel's board
  // of its size (turned 90 degrees when it lies the other way). False when refused (told).
  bool FileReplaceBoardAccept(const QString& fileName);
  // The files of the opened products (a product file or archive, "PK" or "QEL" signed): the base
  // of exports and of the published package.
  QByteArray& ProductStream() { return fProductStream; }
  // The product record the window works with: the login bridge's after an open by number.
  TtrnProduct* Product() const { return fProduct.get(); }
  void SetProduct(std::unique_ptr<TtrnProduct> product);

  // Publishing (QelPublish.cpp): the new product number, or "" when nothing was published. In
  // masks mode the masks page's publishing runs instead (PublishMasks); until one is installed
  // masks mode offers no publish command.
  QString ActionPublishExecute();
  std::function<void()> PublishMasks;
  // The record "Price &quotation" prices; null when the panel's record cannot be built.
  std::unique_ptr<TtrnProduct> PriceQuotationRecord();
  void ActionPriceExecute();

signals:
  void Closed();  // the window closed (its modal run ends)

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void createActions();
  void createMenusAndToolBars();
  void createSideBar();
  void createPanelPage(QWidget* page);
  void ActionInsertPanelExecute(int tag);
  void boardChanged();
  void hideUnbuiltActions();
  void readSettings();
  void writeSettings();
  void readCustomColors();
  bool isPanel() const;
  QByteArray boardStream() const;  // the board as a native stream; empty when there is none
  void showPanelAsOpened();
  TQelStepContainer* panel() const;
  QString routeWidthTextOfIndex(int index) const;
  void setBoardStep();
  void connectExports();
  void connectOpeners();
  // The owner's comment on a product found by number, when it has one.
  void showOwnerComment(const QString& prodNr);
  // True when the server's record of the opened product number became fProduct.
  bool loadProductRecord();
  struct PanelTitleBlock panelTitleBlock() const;

  TdmAccessZIV* fAccess = nullptr;
  std::unique_ptr<TdmBrowserZIV> fBrowser;  // over fAccess; the login bridge refers to it
  TfraQelVwr* fraQelVwr = nullptr;
  std::unique_ptr<TQelManipulator> FManip;
  std::unique_ptr<TQelLogin> fLogin;
  TfraProdChooser* fFrameChooser = nullptr;
  std::map<QString, QAction*> fActions;
  QSet<QString> fHandled;
  std::map<QString, QToolBar*> fToolBars;
  QMenu* fMainMenu[4]{};
  QWidget* PanelSideBar = nullptr;
  QWidget* pnlHelp = nullptr;
  QLabel* fHelpTitle = nullptr;
  QLabel* fHelpIcon = nullptr;
  QLabel* fHelpHtml = nullptr;
  QWidget* PanelProperties = nullptr;
  QWidget* fPages[9]{};
  QLabel* LabelMillimeters = nullptr;
  QWidget* PanelChooser = nullptr;
  QLabel* LabelShareNotice = nullptr;
  bool fPublishForbidden = false;  // ForbidPublishing
  class TProductSearchBox* ElSpinEditProductSearch = nullptr;
  class TProductSearchBox* ElSpinEditMixSearch = nullptr;
  QAction* fFindMixAction = nullptr;
  QAction* fFindMixLabel = nullptr;
  QAction* fPackAction = nullptr;
  QAction* fBarOtherPublish = nullptr;

  // The panel page's controls.
  QSpinBox* NumberBoxInstancesX = nullptr;
  QSpinBox* NumberBoxInstancesY = nullptr;
  TDynMinSpinBox* NumberBoxInstanceSpaceX = nullptr;
  TDynMinSpinBox* NumberBoxInstanceSpaceY = nullptr;
  QComboBox* ComboBoxRouteWidth = nullptr;
  QDoubleSpinBox* NumberBoxFrameN = nullptr;
  QDoubleSpinBox* NumberBoxFrameE = nullptr;
  QDoubleSpinBox* NumberBoxFrameW = nullptr;
  QDoubleSpinBox* NumberBoxFrameS = nullptr;
  TDynMinSpinBox* NumberBoxOuterDimensionX = nullptr;
  TDynMinSpinBox* NumberBoxOuterDimensionY = nullptr;
  TQelRadioGroup* RadioGroupCorners = nullptr;
  QCheckBox* CheckBoxScoringX = nullptr;
  QCheckBox* CheckBoxScoringY = nullptr;
  QCheckBox* ElCheckBoxScoringProtectX = nullptr;
  QCheckBox* ElCheckBoxScoringProtectY = nullptr;
  QCheckBox* CheckBoxCopperFillOutside = nullptr;
  QCheckBox* CheckBoxCopperFillInside = nullptr;
  QCheckBox* CheckBoxRot90 = nullptr;
  TQelRadioGroup* RadioGroupManufactureAs = nullptr;
  // Labels that follow their controls' visible or enabled state.
  QLabel* LabelInstances = nullptr;
  QLabel* LabelInstancesX = nullptr;
  QLabel* LabelInstancesY = nullptr;
  QLabel* LabelInstanceSpace = nullptr;
  QLabel* LabelInstanceSpaceX = nullptr;
  QLabel* LabelInstanceSpaceY = nullptr;
  QLabel* LabelRouteWidth = nullptr;
  QLabel* LabelFrame = nullptr;

  TPanelSettings fSettings;  // what was read; keys without a control here are written back as read
  QString fProdNr;
  QString fScriptName;
  bool fStandAlone = false;
  bool fMasksMode = false;
  bool fIsSaved = false;
  // The board as the masks-mode window loaded it: closing with it unchanged loses no masks.
  QByteArray fOpenedStream;
  bool fPanelizing = false;
  bool fPanelSizeChanging = false;
  bool fIgnoreOuterTool = false;
  bool FIsSingleProductPanel = false;
  bool FValidBoardSize = false;
  bool fShown = false;
  bool fAppIdTaken = false;
  bool fLoggedInAtShow = false;
  int fHelpTag = 0;
  int fEmbeddedCnt = 0;
  TApplicationIdZiv FParentAppId = AIENGINEERS;
  std::unique_ptr<TtrnProduct> fProduct;
  ProductFetcher fFetchProduct;
  ProductFetcher fFetchMix;
  QByteArray fProductStream;
  QBuffer* fWorkStream = nullptr;  // the opener's working stream while an open runs
  std::unique_ptr<PanelEditorPages> fPanelPages;  // freed first: it refers to the controls above
};

// The editor's modal run from the main window: the product number in, the number published (or
// the one given) out. Masks mode for "Add Mask to PCB".
struct PanelEditorRun {
  QString ProdNr;
  int EmbeddedCnt = 0;
};
// quoteOnly: the product was shared for quotation only (ForbidPublishing).
PanelEditorRun RunPanelEditor(TdmAccessZIV* access,
                              const QString& prodNr,
                              bool masksMode,
                              QWidget* parent,
                              bool quoteOnly = false);
// The run the module commands below start: RunPanelEditor unless another is set (tests set one
// to see what a command passes without a modal window). Returns the run set before.
using PanelEditorRunner = std::function<PanelEditorRun(
    TdmAccessZIV* access, const QString& prodNr, bool masksMode, QWidget* parent, bool quoteOnly)>;
PanelEditorRunner setPanelEditorRunner(PanelEditorRunner runner);

// The main window's module commands "Panelize PCB" and "Add Mask to PCB", for its registry: each
// opens the editor modally on the product selected in the product browser (selected: its number,
// or ""); published runs when a new product came out of it. sharedForQuotationOnly tells of a
// product number whether it was shared with the user for quotation only.
std::vector<DocumentRegistry::ModuleCommand> PanelEditorCommands(
    TdmAccessZIV& access,
    std::function<QString()> selected,
    std::function<void()> published,
    std::function<bool(const QString&)> sharedForQuotationOnly = {});
