#pragma once

// The assembly data manager: the window in which a user attaches and curates the assembly data of
// a board or PCB-assembly product (component layers, BOM data, test points, remarks, part links)
// and saves them into the product's files. The logic lives in adm::AssemblyDataManager; this
// window shows it, forwards the controls' events and asks the user.

#include "assembly/AdmModel.h"
#include "assembly/CompLayers.h"
#include "geometry/QelBase.h"

#include <QDialog>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QIODevice;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QTabWidget;
class QTableWidget;
class QTextBrowser;
class QTimer;
class QToolBar;
class TfraCompList;
class TfraComponent;
class TfraQelVwr;
class TQelBoard;
class TtrnProduct;
class TTQProduct;
struct TOctoPartResultSet;

class TdlgADM final : public QDialog {
  Q_OBJECT
public:
  // False at once for a product that is neither a board nor an assembly. ShareMode: the share
  // scope plus 10 for an active order; contact goes to the assembly RFQ.
  static bool Execute(TtrnProduct* prod, int ShareMode, const QString& contact);
  // The share mode the main window passes for a browser row: the scope of its share with the
  // user's company (0 for an own product), plus 10 when it has orders.
  static int ShareModeOf(const TTQProduct& prod);
  // Tests answer the modal window: the hook gets it before it shows and returns its result.
  using ExecHook = std::function<int(TdlgADM&)>;
  static ExecHook setExecHook(ExecHook hook);

  // server: the calls of saving, importing from the product and the product search (not owned).
  explicit TdlgADM(adm::AdmServer* server, QWidget* parent = nullptr);
  ~TdlgADM() override;

  // Writing it loads the product's board into the viewer (boardLoader when set).
  void SetProd(TtrnProduct* prod);
  TtrnProduct* Prod() const { return FProd; }
  // warn: show the ordered-assembly warning when the rules call for it (once per product shown).
  void SetShare(int v, bool warn = true);
  int Share() const { return fShare; }
  void SetContact(const QString& v) { fContact = v; }
  const QString& Contact() const { return fContact; }
  const QString& ProdName() const { return FProdName; }
  bool ZIVMode() const { return fZIVMode; }
  bool fActiveOrder = false;

  // The rights the window reads when shown; tests set them in place of the session's.
  struct Rights {
    bool plus = false;
    bool office = false;
    bool online = true;
  };
  std::optional<Rights> rightsForTesting;
  // Loads the product's board (tests and the demo hand one in); default: the viewer's product load.
  std::function<std::unique_ptr<TQelBoard>(const TtrnProduct&)> boardLoader;
  // The import dialogs: tests and the demo drive them without a modal window. Each returns -1 when
  // cancelled, else 0 plus 1 / 2 for a top / bottom layer made.
  std::function<int(QIODevice& str, TCompLayers& lays, TQelPoint size, bool bottomOnly)> pnpImport;
  std::function<int(QIODevice* str, TCompLayers& lays, TQelPoint sw, QString& fileName)> bomImport;
  std::function<bool(const QString& caption, const QString& prompt, QString& text)> inputMemo;
  // The part search of Link (default: the component-search service, three results with sellers).
  std::function<TOctoPartResultSet(const QString& mpn)> partSearch;
  // The pricing estimator and the assembly RFQ dialog that Prices opens (default: the modal dialogs).
  std::function<void(const QString& lines, int32_t prodId, QString& summary)> priceEstimator;
  std::function<void(TtrnProduct* prod, int32_t fiducials, const QString& contact)> rfqDialog;

  void FormShow();
  adm::AssemblyDataManager& Model() { return *fAdm; }
  TfraQelVwr* Viewer() const { return fProdVwr; }
  TfraCompList* Comps() const { return fComps; }
  TfraComponent* Editor() const { return fEditor; }
  QAction* action(const QString& name) const;  // by object name ("btnSave", "mnuDNP", ...)
  QLabel* noSaveLabel() const { return lblNoSave; }
  QLabel* estPriceLabel() const { return lblEstPrice; }
  QTabWidget* pages() const { return pag; }
  QTableWidget* bomGrid() const { return gridBom; }
  QLabel* helpTitle() const { return pnlTitleHelp; }
  QLineEdit* productSearch() const { return edtEpnr; }
  int ZoomSize() const { return fZoomSize; }  // micrometres
  void flushSearchTimer();

  // Operations other parts of the window (and tests) run.
  void SetModified(int kind);
  void UpdateButtons();
  void SetEditing(bool on);
  bool Editing() const;
  void ReleaseTools();
  void RefreshComponents();
  void RefreshBomGrid();
  void RedrawBoard(bool zoomToFit);
  void ShowComponentSide(bool bottom, bool force);
  void ShowToolHelp(QAction* button);
  int CurrentTool() const;
  void ToolClick(QAction* button);

  // The mouse on the viewer image, in image pixels (tests call these as the events do).
  void ImgMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint p);
  void ImgMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint p);
  void ImgMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint p);

  // Commands.
  void Import(int kind, bool fromProduct);
  void Save();
  void ListDblClick();
  void ListFocused();
  void EditDone(bool ok);
  void Link();
  void Prices();
  void ExportBom();
  void ExportPnP();
  void FindProduct();
  void Clear();
  void PopupOpening();
  // The focused tree row with all its sub-rows.
  void ExpandFocused(bool expand);

protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  // Esc and every other dismissal go through the close rules.
  void reject() override { close(); }
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildToolbars(QWidget* host);
  void buildPopup();
  QAction* addButton(QToolBar* bar, const QString& name, const QString& caption, const QString& hint, int tag = 0);
  QAction* addMenu(QMenu* menu, const QString& name, const QString& caption);
  void adoptBoard();
  void fitLeastSize();
  void pageChanged();
  void listButton(QAction* button);
  void applySearch();
  void gridDblClick(int row);
  bool canClose();
  void statusCommand(QAction* item);
  // The approval items' pictures: mark approved (BOM 17, Place 18), remove the approval (22, 23).
  static constexpr int kImgApproveBom = 17, kImgApprovePlace = 18, kImgRemoveBom = 22, kImgRemovePlace = 23;
  void setApprovalImage(QAction* a, int image);
  void classCommand(int style);
  void editMode(int mode);
  void toggleAlerts();
  void rotate(bool cw);
  void deleteComponents();
  void swapLayer();
  void deletePinsOrOutlines(bool pins);
  void changeMpn();
  void zoomSize();
  void highlightAllInstances();
  void zoomToInstance();
  void markInstance(TQelPoint p);
  void highlightPads(const QString& des);
  void searchComponent();
  void nextComponent();
  void placeRemark(const TQelBox& box);
  void editRemark(const TQelBox& box);
  void deleteRemarks(const TQelBox& box);
  void addComponentAt(TQelPoint p, bool fiducial);
  bool prepareTool(int tool);
  TQelBox pickBox(QPoint a, QPoint b) const;
  void removeRubber();
  // Runs an event's work; what it raises is shown, never passed on into Qt.
  void guarded(const std::function<void()>& body);

  adm::AdmServer* fServer;  // not owned
  CompList* fList = nullptr;
  std::unique_ptr<adm::AssemblyDataManager> fAdm;  // over the list frame's rows
  TtrnProduct* FProd = nullptr;  // the caller's, or fOwnProd
  std::unique_ptr<TtrnProduct> fOwnProd;  // a product the office search found
  QString FProdName;
  QString fContact;
  int fShare = 0;
  bool fZIVMode = false;
  bool fOffice = false;
  bool fOnline = true;
  bool FLoading = true;
  bool fBOMLoaded = false;
  int fZoomSize = 35000;  // micrometres, the double-click zoom ("ADM"/"Zoom")
  QPoint FMouseDownPt, FMouseMovePt, FMouseRubberPt;  // (0,0): unset
  bool fRubberCircle = false;
  bool fViewerHasMouse = true;
  bool fFitOnShow = true;  // until the first show has fit the board to the viewer

  TfraQelVwr* fProdVwr;
  TfraCompList* fComps;
  TfraComponent* fEditor;
  QTabWidget* pag;
  QTableWidget* gridBom;
  QLineEdit* edtSearch;
  QTimer* tim;
  QLabel *lblEstPrice, *lblNoSave, *pnlTitle2, *pnlTitleHelp, *imgHelp;
  QTextBrowser* htmHelp;
  QPushButton *btnZoom, *btnZoomAll;
  QCheckBox* chkPads;
  QProgressBar* prg;
  QLineEdit* edtEpnr;
  QWidget* pnlList;
  QWidget* pnlVwr;
  QMenu* popComp;
  QList<QAction*> fTools;  // by tag 1..10
  QList<QToolBar*> fBars;
};
