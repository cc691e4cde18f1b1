#pragma once

// "Product Import": the module window that takes a customer's manufacturing files through
// linking, parsing, graphic editing and approval to a product. Built in code from the file list,
// the drill and route tabs, the graphic editor, the layer side bar and the specification frames;
// what it decides without widgets lives in ImportWindowRules, ImportParser and ImportParsing.

#include "camimport/ImportChecks.h"
#include "camimport/ImportParser.h"
#include "camimport/ImportSettings.h"
#include "readers/Recognizer.h"

#include <QHash>
#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QBuffer;
class QIODevice;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class TPackageSink;
class QStackedWidget;
class QTreeWidget;
class TdmAccessZIV;
class TGerberMenu;
class TODBJob;
struct TBugRec;
class TdlgImportChecklist;
class TfraFileGrid;
class TfraImportSidebar;
class TfraMainGraphic;
class TfraProdSpecBrd;
class TfraProdSpecOpt;
class TfraProdSpecStat;
class TfraTabDrill;
class TfraTabRoute;
class TfrmProgress;
struct TOdbRow;  // ImportPackage.h
class TQelLayerItem;
class TQelViewer;
class TtrnProduct;
enum class ImportPage;  // ImportWindowRules.h: the window's header stays free of the editor's enums

// What the window reaches outside; tests give their own.
struct ImportWindowServices {
  TdmAccessZIV* access = nullptr;  // null: no session (offline)
  QString appTitle = QStringLiteral("Tarnis Quorvane");
  bool preRelease = false;
  QString manualHost = QStringLiteral("https://manual.example.com");
  QStringList commandLine;  // the program's arguments after its name
  // The colour dialog: true with the chosen colour; customColors are "ColorA=RRGGBB" entries.
  std::function<bool(int32_t& color, const QStringList& customColors)> chooseColor;
  // Opens a document or page (quick help, the PDF manual).
  std::function<void(const QString& target)> openDocument;
  // The problem report dialog; empty: the shell's.
  std::function<void(const TBugRec& rec)> bugReport;
  // Logs in again after the connection was lost; true when logged in. Empty: not offered.
  std::function<bool()> relogin;
  // The owner question (result as TdlgSelectOwner::SelectProductOwner); empty: that dialog.
  std::function<int32_t(const QString& nr, const QString& name, QString& company)> selectOwner;
};

class TfrmImport final : public QMainWindow {
  Q_OBJECT
public:
  explicit TfrmImport(ImportWindowServices services, QWidget* parent = nullptr);
  ~TfrmImport() override;

  // The number of the product published last while the window was open; "" when none.
  const QString& MRPProdNr() const { return fMRPProdNr; }

  // The main window's "Import PCB": shows the window modally and returns MRPProdNr.
  static QString Execute(ImportWindowServices services);

  // --- for the main window's tests and the demo --------------------------------------------------
  QAction* Action(const QString& name) const { return fActions.value(name); }
  TfraFileGrid* FileGrid() const { return fg; }
  TfraMainGraphic* Graphic() const { return mg; }
  TfraImportSidebar* Sidebar() const { return fraLays; }
  TfraTabDrill* DrillTab() const { return dt; }
  TtrnProduct* Product() const { return fProd.get(); }
  TImportParser& Parser() { return *fParser; }
  bool Unsaved() const { return fUnsaved; }
  void SetUnsaved(bool v) { fUnsaved = v; }
  ImportPage CurrentPage() const { return fPage; }
  QString HelpTitle() const;
  QString LinkModeText() const;
  QLabel* pnlOpenFrom = nullptr;
  QLabel* pnlAutolink = nullptr;
  QLabel* pnlSaveTo = nullptr;
  QLabel* lblHelp = nullptr;
  QLineEdit* edtName = nullptr;
  QLineEdit* edtArt = nullptr;
  QLineEdit* edtDescr = nullptr;
  QPlainTextEdit* memText = nullptr;
  QWidget* pnlViewer = nullptr;

  // Adds files as the file dialog would, then runs what follows adding.
  bool AddFiles(const QStringList& files);
  void ShowQuickHelp(int helpContext, const QString& keyword);
  // The page of the "Quick help" command for the current mode and page.
  QString QuickHelpAddress() const;
  // Brings the product record up to date from the frames and the board.
  void UpdateProductFromBoard();
  // Takes the due measures on a worker behind a progress window with Cancel; none when called
  // off. The viewer's minimum highlights are off meanwhile.
  static std::optional<TFeatureMinima> MeasureMinima(const TFeatureMinima& minima,
                                                     TMinimaDue due,
                                                     TQelViewer* viewer);
  // The publish run after the checks and the checklist; the new number, "" when it stopped.
  QString PublishImportedProduct();
  // The package of Gerber files and texts, members named after baseName, into sink (committed by
  // the caller). False when the user stopped at a UL-mark question; nothing more is written then.
  // The board is the same afterwards, failure or not.
  bool BuildPublishPackage(TPackageSink& sink, const QString& baseName);
  // The same zipped into zipBytes, or without it written as files into folder.
  bool BuildPublishPackage(const QString& folder, const QString& baseName, QByteArray* zipBytes);
  bool BuildPublishPackage(const QString& baseName, QByteArray& zipBytes) {
    return BuildPublishPackage(QString(), baseName, &zipBytes);
  }
  QStringList GetPublishInfo(const QString& baseName) const;
  // The stack-up drawing as PDF; empty without a stack-up, a build-up text or a drawing function.
  QByteArray MakeStackupDrawing();
  // The imported files as they were added, zipped into zipBytes or written into folder.
  void SaveOriginalFiles(const QString& folder, const QString& baseName, QByteArray* zipBytes);
  // The ODB++ layer tree's rows: column 1 holds the linked layer ID and column 2 the drill span,
  // each as the column's Qt::UserRole data; the files list holds each file's bytes likewise.
  QList<TOdbRow> OdbRows() const;
  // The work as a package file in the work-file format (members encrypted with the fixed work
  // passphrase, which the format needs and which protects nothing) that "Add files" reads back;
  // true when written.
  bool SaveWork(const QString& file, const QString& baseName);

  // ODB++ jobs and old order packages (ufrmImportODB.cpp)
  TODBJob* ODBJob() const { return fODBJob.get(); }
  QTreeWidget* ODBLayerTree() const { return eltODB; }
  QTreeWidget* ODBFilesList() const { return eltODBFiles; }
  QTreeWidget* ODBToolsTree() const { return eltODBTools; }
  TGerberMenu* ODBLayerMenu() const { return fODBMnu; }
  QMenu* ODBToolsMenu() const { return popToolsDrill; }
  // The layer menu's choice of layer L for the focused row of the layer tree.
  void popODBLayerClick(int32_t L);
  // Whether the layer menu may open for the focused row.
  bool popODBPopup() const;
  // The tools tree's popup entries follow the focused row.
  void popToolsDrillPopup();
  void mnuViaTentedClick(int item);  // an entry of kViaProtectionItems
  void mnuViaRemoveClick();
  void eltODBFilesDblClick();

signals:
  void closed();  // the window was closed (its work kept or discarded)

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // construction (ufrmImport.cpp)
  void buildActions();
  void buildMenusAndBars();
  void buildPanes();
  void bindFrames();
  QAction* addAction(const QString& name,
                     const QString& caption,
                     const QString& keys,
                     const QString& hint,
                     std::function<void()> run);
  QWidget* page(const QString& title, QWidget* content);

  // window (ufrmImport.cpp)
  void FormShow();
  void FirstActivation();
  bool AddCommandLineFiles();
  void ApplyUserRights();
  void UpdateCaption();
  void ReadSettings();
  void ReadDefaults();
  void ResetProduct();
  QString DefaultFolder(bool save) const;
  void UpdateLinkModeText();
  void ShowPage(ImportPage page);
  void GraphicModeChanged();
  void UpdatePlacementActions();
  void GraphicModeAction(QAction* action);
  void FileNew();
  void FileOpen();
  void ConfigOptions();
  void LinkModeChosen();
  void LayerCommand(int tag, const QString& item);
  void HelpQuick();
  void HelpBug();
  void HelpAbout();
  void FormMouseEnter(QWidget* control);
  bool forwardKey(QKeyEvent* event);

  // checks (ufrmImportChecks.cpp)
  bool ConnectionLost();
  TImportFacts ImportFacts();
  void UnlinkLayer(int32_t layer, bool silent);
  // The facts are gathered once per publish: gathering asks about thin notation lines.
  bool CheckBeforePublish(const TImportFacts& facts);
  bool CheckMinimumValues(const TImportFacts& facts);
  QString GetDrillDepths() const;
  void OpsImportSpecs();
  void OpsCircuitData();
  void OpsPrototype();
  void AdoptProduct(std::unique_ptr<TtrnProduct> product);

  // ODB++ jobs and old order packages (ufrmImportODB.cpp)
  void buildODB();
  void SetODBMode(bool on);
  void LoadODBJob();
  bool loadODBJobFirst();
  void LoadOldOrderPackage();
  void pnlFilesODBResize();
  void popODBDrawItem(QAction* item);
  void mnuViaAboutClick();
  void rebuildODBTools();
  TQelLayerItem* odbDrillLayer(const QString& name) const;

  // publishing (ufrmImportPublish.cpp)
  void FilePublish();
  void ShowChecklist();
  void ChecklistClose();
  void FileSave();
  void IntOrig();
  void IntUnzipped();
  void HelpAssist();
  QString TestPath() const;
  void CloseTextView();
  void ViewerShowLayer(TQelLayerItem* layer);

  // files (ufrmImportFiles.cpp)
  void AfterFilesAdded();
  void AutoAdjustDrillFormat();
  void LinkFileToLayer(QBuffer& FileStream,
                       const QString& FullFileName,
                       int32_t FileID,
                       int32_t NewLayerID,
                       int32_t PrevLayerID,
                       TFileType ft,
                       bool& Success,
                       int32_t& ActualLayerID);
  void ReplaceFile(QBuffer& FileStream,
                   const QString& FullFileName,
                   int32_t FileID,
                   int32_t NewLayerID,
                   int32_t PrevLayerID,
                   TFileType ft,
                   bool& Success,
                   int32_t& ActualLayerID);
  void ShowImage(
      QBuffer& FileStream, const QString& FullFileName, int32_t FileID, TFileType ft, bool& viewed);
  void ShowTwoImages(QBuffer& fs1,
                     QBuffer& fs2,
                     const QString& name1,
                     const QString& name2,
                     int32_t id1,
                     int32_t id2,
                     TFileType ft1,
                     TFileType ft2,
                     bool& viewed);
  void ShowText(QIODevice& Stream);
  void ClearImage();
  void LoadBoardSpecs(QIODevice& Stream);
  void ProductDefaultsAfterLink(int32_t target, int32_t previous);
  void handleNoScale(TQelLayerItem& layer);

  // layers, drills and colours (ufrmImportLayers.cpp)
  void BeforeAutoLink();
  void AfterAutoLink();
  void LinkLoneOutline();  // before the automatic contour, which needs the outline
  void SetBoardLayerCount(int32_t count);
  void LayersRequest();
  void CopperCountChanged(QObject* sender);
  void LayerVisibilityChanged();
  void ApplyVisibleLayers();
  void DrillDepthChanged(int32_t FileID, int32_t depth);
  void DrillScaled(QObject* sender);
  void PlugTool(int32_t DrillID, int32_t ToolID, int32_t LayerID, bool Remove);
  void ShowDrillImage(int32_t LayerID, bool vis);
  void ShowTool(int32_t LayerID, int32_t ToolNr, bool vis);
  void ToolChanged(int32_t FileID, int32_t ToolNr, int32_t Size, bool Plated);
  void ToolListChanged(int32_t FileID, const QString& list);
  void LayerColorChange(QObject* item, int32_t layerId, int32_t& color);
  void LayerColorsReset(QObject* item);
  void markEstimatesStale(bool keepUserFeatures);
  void AutoContourDone(const QString& info, int mode, int dia);
  void AutoContourBusy();  // the automatic contour under the hourglass
  void AddRoutes(int mode, int32_t dia, bool plated, int32_t depth);
  void DeleteRoutes(const QString& ids, bool empty);
  void linkWorkLayers();

  ImportWindowServices fServices;
  QHash<QString, QAction*> fActions;
  QActionGroup* fPageGroup = nullptr;
  QActionGroup* fModeGroup = nullptr;
  QActionGroup* fLinkGroup = nullptr;

  TfraTabDrill* dt = nullptr;
  TfraFileGrid* fg = nullptr;
  TfraMainGraphic* mg = nullptr;
  TfraTabRoute* rt = nullptr;
  TfraProdSpecBrd* fraBrd = nullptr;
  TfraProdSpecStat* fraStat = nullptr;
  TfraProdSpecOpt* fraOpt = nullptr;
  TfraImportSidebar* fraLays = nullptr;
  QStackedWidget* pagLeft = nullptr;
  QStackedWidget* pagViewer = nullptr;
  QSplitter* splMain = nullptr;
  QSplitter* splLeft = nullptr;
  QWidget* pnlLeft = nullptr;
  QWidget* pnlHelp = nullptr;
  QLabel* lblHelpTitle = nullptr;
  QLabel* lblNoStats = nullptr;
  QTreeWidget* eltODB = nullptr;
  QTreeWidget* eltODBFiles = nullptr;
  QTreeWidget* eltODBTools = nullptr;
  QPushButton* btnCloseText = nullptr;
  QHash<ImportPage, QWidget*> fPages;
  QWidget* fPageODB = nullptr;
  QWidget* fPageODBTools = nullptr;
  QWidget* pnlFilesODB = nullptr;
  QWidget* lblODBNote = nullptr;
  TGerberMenu* fODBMnu = nullptr;
  QMenu* popToolsDrill = nullptr;
  QMenu* mnuViaProtection = nullptr;
  QAction* mnuViaRemove = nullptr;
  std::unique_ptr<TODBJob> fODBJob;  // the loaded job; null outside ODB++ mode

  std::unique_ptr<TImportParser> fParser;
  std::unique_ptr<TtrnProduct> fProd;
  std::unique_ptr<TdlgImportChecklist> fdlgChecklist;
  TfrmProgress* ffrmProgress = nullptr;  // the running publish, save or output's; not owned
  ImportPage fPage{};  // the files page
  int32_t fBrdSpecSID = 0;
  QString fCaptionBase;
  int32_t fDefaultFinish = 6;
  int32_t fDefaultSolder = 6;
  int32_t fDefaultLegend = 5;
  int32_t fDefaultRout = 1600000;
  bool fDisableEstimates = false;
  bool fEstimating = false;  // the minimum values are being measured off the window's thread
  int32_t fMinFeatureState = -1;
  int32_t fMinHoleClearState = -1;
  QString fMRUPath;  // the folder files were opened from or saved to last
  QString fWorkingDir;
  QString fMRPProdNr;
  QString fRemarks;
  bool fPublishing = false;
  bool fShowOpenFiles = false;
  bool fInitialized = false;
  bool fUnsaved = false;
  bool fKeyPreview = true;
  bool fViewMirrored = false;
};
