/*
 * Fills and runs a modal window that shows one product from the server on several sheets: board,
 * stack-up, specification and panel optimizer, plus sheets made by installed hooks. ShowProduct
 * sets the order of calls: SetSuperUser, SetProdNr, SetVMode, FormShow, then the modal loop.
 * SetProdNr unpacks the product's package, hands its entries to the frames and decides which
 * sheets show; SetVMode relies on the product and board flag it leaves behind. The hooks are
 * process-wide and read while a product is filled, so they must be installed before that. An
 * application-wide event filter routes keys and wheel turns to the 3-D view or the board viewer.
 */
#include "productviewer/QelProdVwr.h"

#include "assembly/fraCompList.h"
#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "geometry/QelLayers.h"
#include "panel/QelFrameSet.h"
#include "paneleditor/fraOptimalPnl.h"
#include "paneleditor/fraPanelCalc.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/ProductNumberQuestion.h"
#include "platform/UserFormat.h"
#include "platform/ZipSignature.h"
#include "product/ProductBackend.h"
#include "product/trnProduct.h"
#include "productviewer/fraCompVwr.h"
#include "specs/fraProdSpec.h"
#include "specs/fraStackViewer.h"
#include "viewer/QelViewer.h"
#include "viewer/QelVwrTypes.h"
#include "viewer/StlMesh.h"
#include "viewer/ViewerInput.h"
#include "viewer/fraGLScene.h"
#include "viewer/fraQelSidebar.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// This accessor and the three below return a reference to a function-local static, so the same
// call serves to read and to replace it. An empty function means nothing is installed, which
// callers test before calling.
TfrmProdVwr::Runner& testRunner() {
  static TfrmProdVwr::Runner runner;
  return runner;
}
TfrmProdVwr::MechFrameHook& mechFrameHook() {
  static TfrmProdVwr::MechFrameHook hook;
  return hook;
}
TfrmProdVwr::HistoryTabHook& historyTabHook() {
  static TfrmProdVwr::HistoryTabHook hook;
  return hook;
}
TfrmProdVwr::QuoteTabHook& quoteTabHook() {
  static TfrmProdVwr::QuoteTabHook hook;
  return hook;
}

// The hourglass while the window fills, restored on every way out.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would restore the cursor twice and so pop an override set by someone else.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Windows colour values are $00BBGGRR.
QColor colorOfTColor(int32_t c) {
  // Red sits in the lowest byte: 0x0000FF gives QColor(255, 0, 0). The top byte is ignored.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
constexpr int32_t clSilver = 0xC0C0C0;

constexpr int kTopComponents = 4240, kBottomComponents = 4241;

// Both ID ranges are inclusive. The component layers 4240 and 4241 lie outside them.
bool assemblyHides(const TQelLayerID& id) {
  return id.IsDrill() || id.IsCopperInner() || (id.ID >= 368 && id.ID <= 383) ||
         (id.ID >= 4099 && id.ID <= 4116);
}

// The product picture: centred, scaled down proportionally when larger than the control.
class PictureBox final : public QWidget {
public:
  using QWidget::QWidget;
  void setPicture(const QImage& picture) {
    fPicture = picture;
    update();
  }
  const QImage& picture() const { return fPicture; }

protected:
  void paintEvent(QPaintEvent*) override {
    if (fPicture.isNull()) return;
    // A picture that fits keeps its size. One of 1000 x 500 in a 400 x 400 control becomes 400 x
    // 200 and is drawn at (0, 100).
    QSize size = fPicture.size();
    if (size.width() > width() || size.height() > height())
      size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, fPicture);
  }

private:
  QImage fPicture;
};

}  // namespace

// Returns the runner that was installed, so a test can put it back; the three hook setters below
// work the same way.
TfrmProdVwr::Runner TfrmProdVwr::SetRunnerForTesting(Runner runner) {
  return std::exchange(testRunner(), std::move(runner));
}

TfrmProdVwr::MechFrameHook TfrmProdVwr::SetMechFrameHook(MechFrameHook hook) {
  return std::exchange(mechFrameHook(), std::move(hook));
}

TfrmProdVwr::HistoryTabHook TfrmProdVwr::SetHistoryTabHook(HistoryTabHook hook) {
  return std::exchange(historyTabHook(), std::move(hook));
}

TfrmProdVwr::QuoteTabHook TfrmProdVwr::SetQuoteTabHook(QuoteTabHook hook) {
  return std::exchange(quoteTabHook(), std::move(hook));
}

// The window lives on the stack, so it and all it owns are gone when this returns. Errors of
// SetProdNr other than missing product data pass to the caller.
void TfrmProdVwr::ShowProduct(const QString& nr, bool Super, TVwrMode VwrMode) {
  TfrmProdVwr frm(QApplication::activeWindow());
  frm.SetSuperUser(Super);
  frm.SetProdNr(nr);
  if (frm.Closed()) return;  // told already: the product's data is missing
  try {
    frm.SetVMode(VwrMode);
  } catch (const EListError& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    if (testRunner()) testRunner()(nullptr);
    return;
  }
  // Comes before the runner or exec(), so the window has its sheet, size and place before the
  // modal loop starts.
  frm.FormShow();
  if (testRunner())
    testRunner()(&frm);
  else
    frm.exec();
}

TfrmProdVwr::TfrmProdVwr(QWidget* parent) : QDialog(parent) {
  setWindowTitle(u"Tarnis Product Viewer"_s);
  setFont(QFont(u"Tahoma"_s));
  resize(760, 606);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pag = new QTabWidget(this);
  pag->setStyleSheet(
      u"QTabBar::tab { height: 26px; } QTabBar::tab:selected { font-weight: bold; }"_s);
  layout->addWidget(pag);

  tabProduct = new QWidget;
  auto* productLayout = new QVBoxLayout(tabProduct);
  productLayout->setContentsMargins(0, 0, 0, 0);
  fVwr = new TfraQelVwr(tabProduct);
  fVwr->SetFileMode(fmOther);
  productLayout->addWidget(fVwr);

  tabStackup = new QWidget;
  auto* stackLayout = new QVBoxLayout(tabStackup);
  stackLayout->setContentsMargins(0, 0, 0, 0);
  stack = new TfraStackViewer(tabStackup);
  stackLayout->addWidget(stack);

  tabSpecs = new QWidget;
  auto* specsLayout = new QHBoxLayout(tabSpecs);
  specsLayout->setContentsMargins(0, 0, 0, 0);
  specsLayout->setSpacing(2);
  // At a line height of 16 the width below is 261 * 16 / 13 = 321 by integer division; at 12 it
  // stays at 261.
  spec = new TfraProdSpec(tabSpecs);
  // 261 pixels held the specification at a 13-pixel line; a larger font gets as much more room.
  spec->setFixedWidth(std::max(261, 261 * spec->fontMetrics().height() / 13));
  pnlRight = new QWidget(tabSpecs);
  auto* right = new QVBoxLayout(pnlRight);
  right->setContentsMargins(0, 0, 0, 0);
  img = new PictureBox(pnlRight);
  img->setMinimumHeight(120);
  img->hide();
  eltTools = new QTreeWidget(pnlRight);
  eltTools->setColumnCount(3);
  // The untitled third column marks the unplated tools; a blank cell reads as plated.
  eltTools->setHeaderLabels({u"Diameter"_s, u"Quantity"_s, QString()});
  eltTools->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  eltTools->hide();
  right->addWidget(img, 1);
  right->addWidget(eltTools, 1);
  specsLayout->addWidget(spec);
  specsLayout->addWidget(pnlRight, 1);

  // The order fixes the indexes 0 to 3 that SetProdNr, FormShow and the key and wheel handling use
  // as plain numbers. The hooks' sheets are added behind these, so they do not shift them.
  pag->addTab(tabProduct, u"Product view"_s);
  pag->addTab(tabStackup, u"Stackup view"_s);
  pag->addTab(tabSpecs, u"Product specifications"_s);
  tabPanel = new QWidget;
  new QVBoxLayout(tabPanel);
  pag->addTab(tabPanel, u"Panel optimizer"_s);
  // Stays hidden until showOptimizer has filled the sheet.
  pag->setTabVisible(3, false);
  connect(pag, &QTabWidget::currentChanged, this, &TfrmProdVwr::pagChange);

  pop = new QMenu(this);
  mnuCopyInfo =
      pop->addAction(u"Copy product info to clipboard"_s, this, &TfrmProdVwr::CopyProductInfo);
  // Qt emits this signal under the custom context menu policy, which SetSuperUser switches on and
  // off.
  connect(spec, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (FSuperUser) pop->popup(spec->mapToGlobal(pos));
  });

  // The arrow keys reach a shown 3-D view from anywhere in the window, and key preview routes the
  // keys of the product sheet to the viewer frame: both through one application filter, removed
  // with the window.
  qApp->installEventFilter(this);
}

TfrmProdVwr::~TfrmProdVwr() {
  // Done before members and child widgets go, so eventFilter is not called on a window that is
  // half torn down.
  qApp->removeEventFilter(this);
}

void TfrmProdVwr::SetSuperUser(bool value) {
  FSuperUser = value;
  fVwr->SetFileMode(value ? fmAll : fmOther);
  spec->setContextMenuPolicy(value ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

// An id of 0 or less leaves a blank product on show. Connectors and OTS products are shown without
// fetching a package. When the package is missing, the window is marked closed and the method
// returns before the frames are given the new product.
void TfrmProdVwr::SetProdNr(const QString& nr) {
  FProdNr = nr;
  setWindowTitle(u"Tarnis Product Viewer - "_s + nr);
  WaitCursor wait;
  ProductBackend& backend = requireProductBackend();
  const int32_t id = backend.GetProductId(nr);
  pag->setTabVisible(0, false);
  bool hasBoard = false;
  if (id > 0) {
    fProd = std::make_unique<TtrnProduct>(id);
    if (!fProd->IsConnector() && !fProd->IsOTS()) {
      std::unique_ptr<QBuffer> package;
      try {
        package = backend.GetProduct(id);
        // A null package is turned into the same "not found" error the backend may raise, so one
        // handler deals with both.
        if (!package) throw Exception(u"The product data was not found on the server"_s);
      } catch (const Exception& e) {
        // The case is told apart by the message text, so the wording thrown above must keep "not
        // found". Other errors go on to the caller.
        if (!e.Message().contains(u"not found"_s, Qt::CaseInsensitive)) throw;
        ShowMsg(u"Unable to display product "_s + nr +
                    u" because the product data was not found on the server"_s,
                MsgKind::Error);
        // The flag is what ShowProduct checks; the window is not on screen yet, so close() alone
        // would not stop it from starting the modal loop.
        fClosed = true;
        close();
        return;
      }
      if (!package->isOpen()) package->open(QIODevice::ReadWrite);
      // Must come before the zip reader opens the buffer, which needs the signature in place.
      RestoreZipSignature(*package);
      TZipStream zip(*package);
      // Each of the three entries may be null, which is why they are tested one by one below.
      std::unique_ptr<QBuffer> qel = zip.FilesByName(u"board.qel"_s);
      std::unique_ptr<QBuffer> files = zip.FilesByName(u"files.txt"_s);
      std::unique_ptr<QBuffer> stl = zip.FilesByName(u"image.stl"_s);
      if (qel) {
        fVwr->Load(qel.get(), files.get(), *fProd);
        hasBoard = fVwr->Board() && fVwr->Board()->Step();
      } else if (!fProd->IsMechPart()) {
        // Without a board the sidebar still lists the package's files. A mechanical part is left
        // to the hook further down.
        fVwr->SideBar()->PopulateFilesList(files.get(), fProd->ProdTypeID());
      }
      if (fProd->IsBoard()) {
        // fillTools goes through the board's step without testing it, hence the guard.
        if (hasBoard) fillTools();
        stack->SetTitle(fProd->StyleName());
        stack->SetBuildup(fProd->Buildups(0));
      }
      if (stl && stl->size() > 0) {
        // Created for the first product that has a model and reused after that. Its stretch of 4
        // against 1 gives it most of the height beside the picture and the tool tree.
        if (!fraStlVwr) {
          fraStlVwr = new TFrameGLScene(pnlRight);
          static_cast<QVBoxLayout*>(pnlRight->layout())->addWidget(fraStlVwr, 4);
        }
        try {
          stl->seek(0);
          fraStlVwr->LoadFromStream(nr + u".stl"_s, *stl);
          // A negative colour of a mechanical part stands for none and becomes silver; other
          // products get a near-white model.
          fraStlVwr->SetColor(
              fProd->IsMechPart()
                  ? colorOfTColor(fProd->MechColor() < 0 ? clSilver : fProd->MechColor())
                  : QColor(248, 248, 248));
          fraStlVwr->show();
        } catch (const EStlError& e) {
          // A model that does not read leaves the rest of the product to look at.
          fraStlVwr->hide();
          ShowMsg(e.Message(), MsgKind::Error);
        }
      }
      // Runs after the model was loaded or refused, so stlVisible() reports the final state to the
      // hook.
      if (fProd->IsMechPart() && !qel && mechFrameHook()) {
        if (files) files->seek(0);
        mechFrameHook()(*spec, files.get(), stlVisible());
      }
    }
  } else {
    // A blank product instead of null lets the code below use fProd without testing it.
    fProd = std::make_unique<TtrnProduct>();  // the server does not know the number
  }
  // Kept for SetVMode, which must not touch the board's step without it.
  fHasBoard = hasBoard;
  pag->setTabVisible(0, hasBoard);
  pag->setTabVisible(1, fProd->IsBoard());
  // The frame gets a bare pointer; fProd keeps ownership.
  spec->SetProduct(fProd.get());
  spec->pnlBottom->hide();
  // As wide as the specification's texts need (a build-up's whole name), at least the usual room.
  spec->setFixedWidth(std::max(std::max(261, 261 * spec->fontMetrics().height() / 13), spec->minimumSizeHint().width()));
  if (tabHistory) {  // the previous product's
    // removeTab takes the page out of the tab widget but does not delete it, so that is done
    // separately.
    pag->removeTab(pag->indexOf(tabHistory));
    tabHistory->deleteLater();
    tabHistory = nullptr;
  }
  if (historyTabHook() && fProd->ProdID() > 0) {
    tabHistory = historyTabHook()(*fProd, pag);
    if (tabHistory) pag->addTab(tabHistory, u"History"_s);
  }
  if (tabQuote) {
    pag->removeTab(pag->indexOf(tabQuote));
    tabQuote->deleteLater();
    tabQuote = nullptr;
  }
  // Unlike the history hook, this one is also called for a product without an ID.
  if (quoteTabHook()) {
    tabQuote = quoteTabHook()(*fProd, pag);
    if (tabQuote) pag->addTab(tabQuote, u"Quotation"_s);
  }
  stack->SetProdNr(nr);
  stack->SetProdName(fProd->Name());
  if (hasBoard) stack->SetProdDrills(fVwr->Board()->Step()->GetDrillDepths());
  eltTools->setVisible(fProd->IsBoard() && eltTools->topLevelItemCount() > 0);
  showPicture();
  if (fProd->IsGraphic() && hasBoard) fVwr->Viewer()->ZoomToStep();
  if (fProd->IsBoard() && hasBoard) showOptimizer();
  // Without a quotation sheet that takes it, the price has nowhere to go.
  if (fraCalc) fraCalc->btnExport->setVisible(quotePriceTaker() != nullptr);
}

void TfrmProdVwr::fillTools() {
  FillTools(*eltTools, fVwr->Board()->Step()->DrillToolReport(false));
}

// A line whose first field is a whole number is a tool in nanometres; other lines start a new
// root. "Layer A", "300000,12," and "1000000,4,NP" give the root "Layer A" with the rows 0.3 / 12
// / blank and 1.0 / 4 / Unplated, the decimals in the user's format.
void TfrmProdVwr::FillTools(QTreeWidget& tree, const QString& report) {
  tree.clear();
  const QStringList lines = report.split(QRegularExpression(u"\r\n|\n|\r"_s), Qt::SkipEmptyParts);
  QTreeWidgetItem* root = nullptr;
  for (const QString& line : lines) {
    const QStringList fields = line.split(u',');
    bool isTool = false;
    // Before the first root no line counts as a tool, so the first line becomes a root even if it
    // starts with a number and no tool is left without a parent. A missing field reads as empty.
    const qlonglong nm = root ? fields.value(0).trimmed().toLongLong(&isTool) : 0;
    if (!isTool) {
      root = new QTreeWidgetItem(&tree, {line});
      root->setFirstColumnSpanned(true);
      continue;
    }
    auto* tool = new QTreeWidgetItem(root);
    tool->setText(0, FormatFloat(u"0.0#"_s, double(nm) / 1e6, userFormat()));
    tool->setText(1, fields.value(1).trimmed());
    if (fields.value(2).trimmed() == u"NP"_s) tool->setText(2, u"Unplated"_s);
  }
  tree.expandAll();
}

// No data, or data that does not decode as JPEG, leaves a null image; that clears the previous
// picture and hides the box.
void TfrmProdVwr::showPicture() {
  auto* box = static_cast<PictureBox*>(img);
  QImage picture;
  const QByteArray data = fProd ? fProd->ProductImageData() : QByteArray();
  if (!data.isEmpty()) picture.loadFromData(data, "JPEG");
  box->setPicture(picture);
  img->setVisible(!picture.isNull());
}

QImage TfrmProdVwr::Picture() const {
  return static_cast<PictureBox*>(img)->picture();
}

// Needs a loaded board. The sheet is built once per window, with fraOptimal itself as the mark
// that it exists.
void TfrmProdVwr::showOptimizer() {
  if (fraOptimal) return;
  TQelFrameSet frames;
  try {
    frames = TQelFrameSet(true);
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Warning);  // the optimizer works on no frames as well
  }
  fraOptimal = new TfraOptimalPnl(tabPanel, std::move(frames));
  fraCalc = new TfraPanelCalc(tabPanel);
  // The quantity the optimizer plans for: the window has no order, so the user sets it here.
  auto* qtyRow = new QHBoxLayout;
  qtyRow->addWidget(new QLabel(u"Quantity"_s, tabPanel));
  spinQty = new QSpinBox(tabPanel);
  spinQty->setRange(1, 10000000);
  spinQty->setValue(100);
  qtyRow->addWidget(spinQty);
  qtyRow->addStretch(1);
  auto* panelLayout = static_cast<QVBoxLayout*>(tabPanel->layout());
  panelLayout->addLayout(qtyRow);
  panelLayout->addWidget(fraOptimal, 3);
  panelLayout->addWidget(fraCalc, 1);
  fraCalc->SetProduct(fProd.get());
  fraCalc->OnExport = [this](QObject*) { calcExport(); };
  // Also runs from the spin box's signal, where an exception must not escape into Qt's event loop;
  // so errors end in a message box here.
  const auto optimize = [this] {
    try {
      fraOptimal->SetProdQty(spinQty->value());
      fraOptimal->Optimize();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  };
  try {
    fraOptimal->Initialize();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
  fraOptimal->SetProdNr(FProdNr);
  fraOptimal->SetProd(fProd.get());
  fraOptimal->SetBoard(fVwr->Board());
  fraOptimal->SetProdLay(fProd->Layers());
  // The first run comes after the product, board and layer count are set, and the spin box is
  // connected after it, so a change of quantity finds all inputs in place.
  optimize();
  connect(spinQty, &QSpinBox::valueChanged, this, optimize);
  fraOptimal->OnClick = [this](QObject*) { optimizerClick(); };
  pag->setTabVisible(3, true);
}

void TfrmProdVwr::optimizerClick() {
  // The calculator follows the optimizer's selected row: area of one panel, boards per panel,
  // panels to make. A row of no boards (or none chosen) prices nothing of a panel.
  const TPanelRec rec = fraOptimal->SelPanelRec();
  if (rec.Qty() == 0) {
    fraCalc->Clear();
    return;
  }
  const TQelFrame frame = fraOptimal->SelFrame();
  // Sides in nanometres give square metres: 500 mm x 400 mm is 5e8 * 4e8 / 1e18 = 0.2. Both are
  // cast before multiplying, since 2e17 would not fit a 32-bit integer.
  fraCalc->SetPanelArea(float(double(frame.PanelSize.X) * double(frame.PanelSize.Y) / 1e18));
  fraCalc->SetBrdsPerPnl(rec.Qty());
  try {
    fraCalc->SetPanels(fraOptimal->SelPnlQty());
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

// Null both when there is no quotation sheet and when the sheet does not take prices.
QuotePriceTaker* TfrmProdVwr::quotePriceTaker() const {
  return dynamic_cast<QuotePriceTaker*>(tabQuote);
}

// "Insert price in quote grid": the quotation sheet comes to the front with the total in its grid.
void TfrmProdVwr::calcExport() {
  QuotePriceTaker* taker = quotePriceTaker();
  if (!taker) return;
  // The sheet loads what it needs when first shown, so it is made current before the price is
  // inserted.
  pag->setCurrentWidget(tabQuote);
  taker->InsertPrice(fraCalc->Price());
}

// Call it after SetProdNr. The mode is stored before the checks, so VMode() returns the new mode
// even when this raises.
void TfrmProdVwr::SetVMode(TVwrMode mode) {
  FVMode = mode;
  TQelStepItem* step = fHasBoard ? fVwr->Board()->Step() : nullptr;
  // Checked in every mode: a product of type 18 needs at least one of the two component layers,
  // and having no board counts as having neither.
  if (fProd && fProd->ProdTypeID() == 18) {
    const bool hasComponents = step && (step->FLayers.GetFirstItemWithLayerID(kTopComponents) ||
                                        step->FLayers.GetFirstItemWithLayerID(kBottomComponents));
    if (!hasComponents)
      throw EListError(u"Component layers for PCBA product "_s + FProdNr + u" missing"_s);
  }
  if (mode == vmAssy || mode == vmDual) {
    if (!cvwr) {
      cpnl = new QWidget(tabSpecs);
      auto* l = new QVBoxLayout(cpnl);
      l->setContentsMargins(1, 0, 1, 0);
      cvwr = new TfraCompVwr(cpnl);
      l->addWidget(cvwr);
      // The 2 extra pixels are the left and right margins of 1 set above.
      cpnl->setFixedWidth(cvwr->width() + 2);
      static_cast<QHBoxLayout*>(tabSpecs->layout())->insertWidget(0, cpnl);
    }
    cvwr->fProdNr = FProdNr;
    cvwr->fAllow = true;
    // Type 18 without a board was refused above, so this concerns the other product types.
    if (!step) throw EListError(u"Board data for product "_s + FProdNr + u" missing"_s);
    cvwr->fList->Populate(*step);
    cvwr->fQtys.clear();
    eltTools->hide();
  }
  // The layers are deleted from the viewer's own board, not from a copy, so going back to another
  // mode does not restore them; the product must be loaded again. The layer list and the drawing
  // are refreshed because both showed the removed layers.
  if (mode == vmAssy && fProd && fProd->IsGraphic() && step) {
    RemoveAssemblyHiddenLayers(*step);
    fVwr->PopulateLayerList();
    fVwr->Viewer()->DrawStepItem(true);
  }
}

void RemoveAssemblyHiddenLayers(TQelStepItem& step) {
  // Runs from the back so that a deletion does not shift the layers still to be tested. The signed
  // index lets an empty list start at -1 and end at once.
  for (qsizetype i = step.FLayers.Count() - 1; i >= 0; --i)
    if (assemblyHides(step.FLayers.GetItem(i)->FLayerID)) step.FLayers.Delete(i);
}

void TfrmProdVwr::CopyProductInfo() {
  // The frame has no product before SetProdNr has run; then the clipboard is left alone.
  TtrnProduct* p = spec->Product();
  if (p) QGuiApplication::clipboard()->setText(p->GetProductInfo(0));
}

// Shown on its sheet: the sheet itself is hidden while another one is current.
bool TfrmProdVwr::stlVisible() const { return fraStlVwr && fraStlVwr->isVisibleTo(tabSpecs); }

// The board sheet comes first unless a 3-D model shows, which lives on the specification sheet.
void TfrmProdVwr::FormShow() {
  if (pag->isTabVisible(0) && !stlVisible())
    pag->setCurrentIndex(0);
  else if (pag->isTabVisible(2))
    pag->setCurrentIndex(2);
  else
    pag->setCurrentIndex(1);
  // Set by hand because currentChanged is not emitted when the chosen sheet was current already.
  fKeyPreview = pag->currentIndex() == 0;
  QWidget* main = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) main = w;
  const QRect screen =
      (main ? main->screen() : QGuiApplication::primaryScreen())->availableGeometry();
  // On a 1920 x 1080 screen this gives 1536 x 864; a main window of 1200 x 900 lowers it to 1140 x
  // 855.
  double w = 0.8 * screen.width(), h = 0.8 * screen.height();
  if (main) {
    w = std::min(w, 0.95 * main->width());
    h = std::min(h, 0.95 * main->height());
  }
  resize(int(std::nearbyint(w)), int(std::nearbyint(h)));
  // Uses the new size, so it must follow the resize.
  move(screen.center() - rect().center());
  QCoreApplication::processEvents();
}

void TfrmProdVwr::pagChange(int index) {
  fKeyPreview = index == 0;
}

// isAncestorOf accepts widgets of the same window only, so a message box opened from here is not
// owned and keeps its keys.
bool TfrmProdVwr::ownsWidget(QObject* o) const {
  auto* w = qobject_cast<QWidget*>(o);
  return w && (w == this || isAncestorOf(w));
}

// Sees the events of the whole application. Returning true swallows an event; whatever is not
// claimed here goes on to QDialog.
bool TfrmProdVwr::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    const uint16_t vk = vkFromQtKey(key->key());
    // The four arrow codes are consecutive, so one range test covers them. This comes before the
    // key preview, so a shown model takes the arrows even from the board sheet.
    if (type == QEvent::KeyPress && vk >= VK_LEFT && vk <= VK_DOWN && stlVisible()) {
      int k = vk;
      fraStlVwr->FrameKeyDown(k);
      return true;
    }
    // On the board sheet both presses and releases end here, so neither the focused widget nor the
    // dialog handles them.
    if (fKeyPreview && ownsWidget(watched)) {
      uint16_t k = vk;
      const TShiftState shift = shiftStateOf(key->modifiers(), QGuiApplication::mouseButtons());
      if (type == QEvent::KeyPress)
        fVwr->KeyDown(k, shift);
      else
        fVwr->KeyUp(k, shift);
      return true;
    }
  } else if (type == QEvent::Wheel && pag->currentIndex() == 0 && ownsWidget(watched) &&
             tabProduct->isAncestorOf(static_cast<QWidget*>(watched))) {
    // The cast is sound because ownsWidget has established that the target is a widget.
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint global = wheel->globalPosition().toPoint();
    if (global.x() > tabProduct->mapToGlobal(QPoint(0, 0)).x()) tabProduct->setFocus();
    bool handled = false;
    fVwr->MouseWheel(shiftStateOf(wheel->modifiers(), wheel->buttons()), wheel->angleDelta().y(),
                     global, handled);
    // A turn the viewer did not use goes on to the widget under the pointer.
    if (handled) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmProdVwr::keyPressEvent(QKeyEvent* event) {
  // Escape still closes the window: the 3-D view has no use for it.
  if (pag->currentIndex() == 2 && stlVisible() && event->key() != Qt::Key_Escape) {
    // Reached by keys that no child widget used; the arrows were taken by the event filter before.
    int k = vkFromQtKey(event->key());
    fraStlVwr->FrameKeyDown(k);
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmProdVwr::showEvent(QShowEvent* event) {
  fKeyPreview = pag->currentIndex() == 0;
  QDialog::showEvent(event);
}

// The command keeps a reference to access, which must outlive it, and its own copy of selected,
// which may be empty.
DocumentRegistry::ModuleCommand ViewProductCommand(TdmAccessZIV& access,
                                                   std::function<QString()> selected) {
  constexpr int kAllowOffice = 10;
  const auto run = [&access, selected] {
    const QString nr = AskProductNumber(u"View product"_s, selected ? selected() : QString());
    if (nr.isEmpty()) return;
    try {
      // The permission is asked on each run, so a change of rights counts from the next product
      // opened.
      TfrmProdVwr::ShowProduct(nr, access.GetAllow(kAllowOffice), vmProd);
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  };
  return {u"&View product\u2026"_s,
          {},
          u"Show a product with its board, stack-up and specification"_s,
          0,
          true,
          run};
}

#include "moc_QelProdVwr.cpp"
