#pragma once

// The product viewer: one product's board in the viewer frame, its stack-up, its specification
// with the drill tools and picture, its 3-D model and, in the assembly modes, its components.
// Callers open it with ShowProduct; the window is filled from the server, shown modally and freed.

#include "widgets/DocumentRegistry.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class TdmAccessZIV;
class QImage;
class QIODevice;
class QMenu;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class TFrameGLScene;
class TfraCompVwr;
class TfraOptimalPnl;
class TfraPanelCalc;
class TfraProdSpec;
class TfraQelVwr;
class TfraStackViewer;
class TtrnProduct;

// vmProd: the product as it is; vmAssy: the assembly view (drill, inner copper and some other
// layers removed) with the component viewer; vmDual: the component viewer beside the whole product.
enum TVwrMode : uint8_t { vmProd, vmAssy, vmDual };

class TQelStepItem;

// Takes off a step the layers an assembly view leaves out: drills, inner copper, and the ranges of
// the manufacturing-only layers.
void RemoveAssemblyHiddenLayers(TQelStepItem& step);

// A quotation sheet that takes a price into its quote grid: the price calculator's "Insert price
// in quote grid". The sheet tells the user itself when no cell can take the price.
class QuotePriceTaker {
public:
  virtual ~QuotePriceTaker() = default;
  virtual void InsertPrice(float price) = 0;
};

class TfrmProdVwr final : public QDialog {
  Q_OBJECT
public:
  // Creates the window, fills it for nr and shows it modally. A product whose board or component
  // data the mode needs but lacks is told in an error box and no window is shown.
  static void ShowProduct(const QString& nr, bool Super, TVwrMode VwrMode);

  explicit TfrmProdVwr(QWidget* parent = nullptr);
  ~TfrmProdVwr() override;

  QString ProdNr() const { return FProdNr; }
  // Fills the window from the server. Raises the backend's errors other than a missing package.
  void SetProdNr(const QString& nr);
  bool SuperUser() const { return FSuperUser; }
  void SetSuperUser(bool value);
  TVwrMode VMode() const { return FVMode; }
  // Raises EListError when the product lacks the board or component layers the mode needs.
  void SetVMode(TVwrMode mode);
  TfraQelVwr* Vwr() const { return fVwr; }

  // Whether filling closed the window (the product's data is missing on the server).
  bool Closed() const { return fClosed; }
  TtrnProduct* Product() const { return fProd.get(); }
  QImage Picture() const;
  // "Copy product info to clipboard".
  void CopyProductInfo();
  // The tool tree from a step's drill tool report: each layer's line a root, each tool a row of
  // its diameter in mm, its count and "Unplated" where its holes are not plated.
  static void FillTools(QTreeWidget& tree, const QString& report);
  // Chooses the first sheet and sizes the window to the main window and the screen.
  void FormShow();

  // Tests stand in for the modal loop: the runner gets the filled window and returns what exec()
  // would; it is also told when ShowProduct refuses to show a window (nullptr).
  using Runner = std::function<int(TfrmProdVwr* shown)>;
  static Runner SetRunnerForTesting(Runner runner);

  // The mechanical part's specification frame belongs to the product kinds' frames; they install
  // this to receive the package's files list and whether the 3-D view shows beside them.
  using MechFrameHook = std::function<void(TfraProdSpec& spec, QIODevice* files, bool viewerShown)>;
  static MechFrameHook SetMechFrameHook(MechFrameHook hook);
  // The product's history sheet belongs to the orders' windows, above this one: the program
  // installs this to make it for each product shown (no sheet without it).
  using HistoryTabHook = std::function<QWidget*(const TtrnProduct& prod, QWidget* parent)>;
  static HistoryTabHook SetHistoryTabHook(HistoryTabHook hook);
  // The quotation sheet likewise (the quotations module's frame; no sheet without it). The sheet
  // prices the product it is made for and loads what it needs when first shown; when it is a
  // QuotePriceTaker, the price calculator's export button puts its total into it.
  using QuoteTabHook = HistoryTabHook;
  static QuoteTabHook SetQuoteTabHook(QuoteTabHook hook);

  // The window's parts, for the code that embeds it and for tests.
  QTabWidget* pag;
  QWidget *tabProduct, *tabStackup, *tabSpecs, *tabPanel;
  TfraQelVwr* fVwr;
  TfraStackViewer* stack;
  TfraProdSpec* spec;
  QWidget* img;  // the product picture
  QTreeWidget* eltTools;
  QMenu* pop;
  QAction* mnuCopyInfo;
  QWidget* cpnl = nullptr;
  TfraCompVwr* cvwr = nullptr;
  TFrameGLScene* fraStlVwr = nullptr;
  TfraOptimalPnl* fraOptimal = nullptr;
  TfraPanelCalc* fraCalc = nullptr;
  QSpinBox* spinQty = nullptr;  // the quantity the optimizer plans for
  QWidget* tabHistory = nullptr;  // made by the history hook, when installed
  QWidget* tabQuote = nullptr;    // made by the quotation hook, when installed

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void fillTools();
  void showPicture();
  void showOptimizer();
  void optimizerClick();
  void calcExport();
  QuotePriceTaker* quotePriceTaker() const;
  void pagChange(int index);
  bool stlVisible() const;
  bool ownsWidget(QObject* o) const;

  std::unique_ptr<TtrnProduct> fProd;
  QString FProdNr;
  bool FSuperUser = false;
  TVwrMode FVMode = vmProd;
  bool fKeyPreview = false;
  bool fClosed = false;
  bool fHasBoard = false;  // "board.qel" was loaded
  QWidget* pnlRight;
};

// The main window's "View product…": the product viewer for the product the browser has selected,
// or for a number the user types instead; office users see every file of the package.
DocumentRegistry::ModuleCommand ViewProductCommand(TdmAccessZIV& access,
                                                   std::function<QString()> selected);
