// The assembly data manager's window: layout, rights, flags, button states, editing mode, pages,
// help, keys, the product search and the close rules.
#include "assemblyadm/dlgADM.h"

#include "assembly/CompList.h"
#include "assembly/fraCompList.h"
#include "assembly/fraComponent.h"
#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelVwr.h"
#include "widgets/BarFlowLayout.h"
#include "widgets/OpenDocument.h"
#include "widgets/ShellUtils.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/dmToolBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace adm;

namespace {

// Created on first use and shared by the whole process, so a hook can be set before any window
// exists.
TdlgADM::ExecHook& execHook() {
  static TdlgADM::ExecHook h;
  return h;
}

// The tool titles by tag, and the steps of each tool in our words.
const char* const kToolTitles[] = {"Working with assembly data", "Align component layer", "Move component",
                                   "Add outline to component",   "Add key pin to component", "Add component",
                                   "Add fiducial mark",          "Create remark",            "Edit remark",
                                   "Delete remark",              "Align test point layer(s)"};
// ShowToolHelp indexes this list and kToolTitles with the button's tag and checks no range. Tags
// run from 0 (no tool) to 10, so a new tool needs an entry in both lists at the same position.
const char* const kToolSteps[] = {
    "<ol><li>Import the pick and place data (top side, or both sides).</li><li>Import the bottom side's data "
    "when it comes in a file of its own.</li><li>Align the component layers with their copper pads.</li>"
    "<li>Import the bill of materials.</li><li>Place the components the pick and place data lacks.</li>"
    "<li>Add outlines and key pins.</li><li>Check and edit the components.</li><li>Save the product.</li></ol>"
    "<p>Ctrl+Z highlights the focused row, Ctrl+E edits it, Ctrl+D searches its part.</p>",
    "<ol><li>Click a component's pick point (or a group of its pads).</li><li>Click the copper pads (or the "
    "component) it belongs on.</li></ol><p>Every visible component layer moves by the difference.</p>",
    "<ol><li>Click the component.</li><li>Click or drag over the copper pads it belongs on.</li></ol>"
    "<p>Hold Ctrl to pan and zoom the view meanwhile.</p>",
    "<ol><li>Select the component in the list.</li><li>Drag a rectangle around its footprint.</li></ol>"
    "<p>Every instance of the component gets the outline; hold Ctrl for a body outline.</p>",
    "<ol><li>Select the component in the list.</li><li>Click its pin 1.</li></ol><p>Every instance gets the "
    "same key pin.</p>",
    "<ol><li>Focus a component in the list to copy its properties (optional).</li><li>Click where the new "
    "component goes and enter its designator.</li></ol>",
    "<ol><li>Click the pad that is a fiducial mark.</li></ol><p>It is named after the marks there are.</p>",
    "<ol><li>Drag a rectangle where the remark goes.</li><li>Enter its text.</li></ol>",
    "<ol><li>Drag over one line of a remark made in this session.</li><li>Enter the new text.</li></ol>",
    "<ol><li>Drag over the remarks to delete.</li><li>Confirm.</li></ol>",
    "<ol><li>Click a test point (or copper pads).</li><li>Click the copper pads (or the test point) it "
    "belongs on.</li></ol><p>Both test point layers move.</p>",
};

QString configIni() { return ConfigIniPath(); }

}  // namespace

// Hands back the previous hook, so that a caller can put it back when it is done.
TdlgADM::ExecHook TdlgADM::setExecHook(ExecHook hook) {
  ExecHook old = std::move(execHook());
  execHook() = std::move(hook);
  return old;
}

// Packs two facts into one number: the units digit is the scope of the first share with a positive
// scope, taken only when ShareState is 2, and 10 is added for a product that was ordered. Scope 2
// on an ordered product gives 12, which Execute splits again into active order and share 2.
int TdlgADM::ShareModeOf(const TTQProduct& prod) {
  int mode = 0;
  if (prod.ShareState == 2)
    for (const TShareRec& s : prod.Shares)
      if (s.Scope > 0) {
        mode = s.Scope;
        break;
      }
  if (prod.ReorderCount > 0 || prod.LastOrdered.isValid()) mode += 10;
  return mode;
}

// Returns false when there is no product or it is neither a board nor an assembly. True means that
// the window ran, not that anything was saved.
bool TdlgADM::Execute(TtrnProduct* prod, int ShareMode, const QString& contact) {
  if (!prod || !(prod->IsBoard() || prod->IsAssy())) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Declared before the dialog, which keeps a plain pointer to it, so the server is destroyed
  // after the dialog.
  std::unique_ptr<AdmServer> server = NewSessionAdmServer();
  TdlgADM dlg(server.get(), QApplication::activeWindow());
  dlg.SetContact(contact);
  // The caller's record may be the product browser's row, which lacks the base product of an
  // assembly and its status: the window works on the record the server holds.
  try {
    dlg.fOwnProd = StoredProductRecord(*server, *prod);
  } catch (const Exception&) {
    // opened with what the caller knows; a save still keeps the stored specification
  }
  // Must precede SetShare, whose rules ask whether the product is an assembly and what its status
  // is.
  dlg.SetProd(dlg.fOwnProd ? dlg.fOwnProd.get() : prod);
  // Set before SetShare because the share rules read it: mode 12 means an active order with share
  // 2.
  dlg.fActiveOrder = ShareMode > 9;
  dlg.SetShare(ShareMode % 10);
  QApplication::restoreOverrideCursor();
  dlg.setWindowState(Qt::WindowMaximized);
  // Runs while the window is still hidden, when RedrawBoard draws nothing; showEvent catches up on
  // the fit.
  dlg.FormShow();
  if (execHook())
    execHook()(dlg);
  else
    dlg.exec();
  return true;
}

TdlgADM::TdlgADM(AdmServer* server, QWidget* parent)
    : QDialog(parent), fServer(server) {
  setObjectName(QStringLiteral("dlgADM"));
  setWindowTitle(QStringLiteral("Tarnis Assembly Data Manager"));
  // Opened at its least size the viewer between the side panes is too narrow for its status
  // texts, which then overlap: it opens as large as the screen allows, up to 1400 x 900.
  ResizeWithinScreen(*this, 1400, 900);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  TdmToolBar::SelectStyle(7);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(2, 2, 2, 2);
  auto* dock = new QWidget(this);
  dock->setObjectName(QStringLiteral("pnlDock"));
  root->addWidget(dock);
  // Comes early because the rest of the constructor looks up actions by name and uses the product
  // number edit made here. The handlers it connects run later, when the manager exists.
  buildToolbars(dock);

  auto* split = new QSplitter(Qt::Horizontal, this);
  root->addWidget(split, 1);
  // Left: the component list and the help panel.
  pnlList = new QWidget(split);
  auto* left = new QVBoxLayout(pnlList);
  left->setContentsMargins(0, 0, 0, 0);
  fComps = new TfraCompList(pnlList);
  left->addWidget(fComps, 3);
  auto* help = new QWidget(pnlList);
  auto* helpLay = new QVBoxLayout(help);
  helpLay->setContentsMargins(0, 0, 0, 0);
  auto* titleRow = new QHBoxLayout;
  imgHelp = new QLabel(help);
  pnlTitleHelp = new QLabel(help);
  pnlTitleHelp->setObjectName(QStringLiteral("pnlTitleHelp"));
  titleRow->addWidget(imgHelp);
  titleRow->addWidget(pnlTitleHelp, 1);
  helpLay->addLayout(titleRow);
  htmHelp = new QTextBrowser(help);
  htmHelp->setObjectName(QStringLiteral("htmHelp"));
  helpLay->addWidget(htmHelp);
  left->addWidget(help, 1);

  // Centre: the pages.
  pag = new QTabWidget(split);
  pnlVwr = new QWidget;
  pnlVwr->setObjectName(QStringLiteral("pnlVwr"));
  auto* vl = new QVBoxLayout(pnlVwr);
  vl->setContentsMargins(0, 0, 0, 0);
  fProdVwr = new TfraQelVwr(pnlVwr);
  vl->addWidget(fProdVwr);
  pag->addTab(pnlVwr, QStringLiteral("Product view"));
  auto* bomPage = new QWidget;
  auto* bl = new QVBoxLayout(bomPage);
  auto* searchRow = new QHBoxLayout;
  edtSearch = new QLineEdit(bomPage);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setPlaceholderText(QStringLiteral("Search"));
  auto* btnSearch = new QPushButton(QStringLiteral("Clear"), bomPage);
  btnSearch->setToolTip(QStringLiteral("Clear search text"));
  searchRow->addWidget(edtSearch);
  searchRow->addWidget(btnSearch);
  searchRow->addStretch();
  bl->addLayout(searchRow);
  gridBom = new QTableWidget(bomPage);
  gridBom->setObjectName(QStringLiteral("gridBom"));
  gridBom->setColumnCount(5);
  gridBom->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridBom->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridBom->horizontalHeader()->setVisible(false);  // the report's first row is its header
  gridBom->verticalHeader()->setVisible(false);
  bl->addWidget(gridBom);
  pag->addTab(bomPage, QStringLiteral("Bill of Materials"));
  tim = new QTimer(this);
  tim->setSingleShot(true);
  tim->setInterval(750);
  connect(tim, &QTimer::timeout, this, [this] { applySearch(); });
  // Each keystroke restarts the 750 ms delay, so the grid is searched when the typing pauses and
  // not once per letter.
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { tim->start(); });
  connect(btnSearch, &QPushButton::clicked, this, [this] {
    tim->stop();
    edtSearch->clear();
    // Clearing the edit has just started the delay again through textChanged; applySearch stops
    // it, so the search runs once and at once.
    applySearch();
  });
  connect(gridBom, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { guarded([&] { gridDblClick(row); }); });
  // Connected after both tabs were added: adding the first tab already emits currentChanged, and
  // pageChanged needs the manager, which is created further down.
  connect(pag, &QTabWidget::currentChanged, this, [this] { guarded([&] { pageChanged(); }); });

  // Right: the component editor and the highlight buttons.
  auto* right = new QWidget(split);
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  pnlTitle2 = new QLabel(QStringLiteral("   Component properties"), right);
  pnlTitle2->setObjectName(QStringLiteral("pnlTitle2"));
  rl->addWidget(pnlTitle2);
  // The editor scrolls up and down: with a component shown its panels are taller than a screen of
  // 800 pixels, and squeezed they drew over each other.
  auto* editorScroll = new QScrollArea(right);
  editorScroll->setObjectName(QStringLiteral("scrEditor"));
  editorScroll->setFrameShape(QFrame::NoFrame);
  editorScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editorScroll->setWidgetResizable(true);
  fEditor = new TfraComponent(editorScroll);
  editorScroll->setWidget(fEditor);
  rl->addWidget(editorScroll, 1);
  btnZoom = new QPushButton(QStringLiteral("Highlight instance"), right);
  btnZoomAll = new QPushButton(QStringLiteral("Highlight all instances"), right);
  chkPads = new QCheckBox(QStringLiteral("Highlight instance pads"), right);
  for (QWidget* w : {static_cast<QWidget*>(btnZoom), static_cast<QWidget*>(btnZoomAll), static_cast<QWidget*>(chkPads)}) {
    w->setEnabled(false);
    rl->addWidget(w);
  }
  prg = new QProgressBar(right);
  prg->setVisible(false);
  rl->addWidget(prg);

  TdmToolBar::StyleForm(*this);
  TdmToolBar::StyleTitle(*pnlTitle2);
  TdmToolBar::StyleTitle(*pnlTitleHelp);

  // The side panes at their least widths, measured in the style's fonts; what the window has
  // beyond them goes to the board viewer.
  ensurePolished();
  // Horizontal scrolling is switched off, so the pane must be wide enough for the editor and for
  // the vertical scroll bar that takes its share when it appears.
  editorScroll->setMinimumWidth(fEditor->minimumSizeHint().width() +
                                editorScroll->verticalScrollBar()->sizeHint().width());
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setStretchFactor(2, 0);
  split->setSizes({pnlList->minimumSizeHint().width(), 900, right->minimumSizeHint().width()});
  // The part numbers' column takes the list's width beyond the quantities' column: sharing it
  // with that column cut the part numbers the list was widened for.
  fComps->tree()->header()->setStretchLastSection(false);
  fitLeastSize();

  // The list the model works on is the frame's own.
  fList = &fComps->ListRef();
  // The manager holds on to the frame's own list, so both see the same rows. As a member it is
  // destroyed before the child widgets, and therefore before the list.
  fAdm = std::make_unique<AssemblyDataManager>(*fList);
  // Lets the manager rebuild the tree without knowing the frame. Without a step the list just
  // stays empty.
  fAdm->onPopulate = [this] {
    fComps->Clear();
    if (TQelStepItem* step = fAdm->Step()) fComps->Populate(*step);
  };

  fComps->OnDblClick = [this](QObject*) { guarded([&] { ListDblClick(); }); };
  fComps->OnFocused = [this](QObject*) { guarded([&] { ListFocused(); }); };
  buildPopup();
  fComps->tree()->setContextMenuPolicy(Qt::CustomContextMenu);
  // PopupOpening runs before the menu appears so that its entries fit the focused row. The
  // position comes in viewport coordinates and is mapped from there.
  connect(fComps->tree(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    guarded([&] { PopupOpening(); });
    popComp->popup(fComps->tree()->viewport()->mapToGlobal(p));
  });
  connect(fEditor, &TfraComponent::OnEditDone, this, [this](QObject* sender) {
    // The sender is the editor's OK or Cancel button and its caption tells which; anything but
    // "OK" counts as cancelled.
    guarded([&] { EditDone(sender && sender->property("text").toString() == QStringLiteral("OK")); });
  });
  connect(fEditor, &TfraComponent::OnGetNextComp, this, [this] { guarded([&] { nextComponent(); }); });
  connect(btnZoom, &QPushButton::clicked, this, [this] { guarded([&] { zoomToInstance(); }); });
  connect(btnZoomAll, &QPushButton::clicked, this, [this] { guarded([&] { highlightAllInstances(); }); });

  if (TfraQelImg* img = fProdVwr->Img()) {
    img->OnImgMouseDown = [this](QMouseEvent* e) { guarded([&] { ImgMouseDown(e->button(), e->modifiers(), e->position().toPoint()); }); };
    img->OnImgMouseMove = [this](QMouseEvent* e) { guarded([&] { ImgMouseMove(e->buttons(), e->modifiers(), e->position().toPoint()); }); };
    img->OnImgMouseUp = [this](QMouseEvent* e) { guarded([&] { ImgMouseUp(e->button(), e->modifiers(), e->position().toPoint()); }); };
    // The focus goes to the panel as soon as the pointer enters the image, which is what lets
    // eventFilter pass the arrow keys to the viewer without a click.
    img->OnImgMouseEnter = [this] {
      if (TQelViewer* v = fProdVwr->Viewer()) {
        v->SetZoomMode(ZMUndefined);
        v->SetCrossCursor();
      }
      pnlVwr->setFocus();
    };
    img->OnImgMouseLeave = [this] {
      if (TQelViewer* v = fProdVwr->Viewer(); v && v->ImageCursor() > 0 && v->ImageCursor() <= 2) v->RemoveOldZoomBox();
    };
  }
  // Filters two widgets: the viewer panel for its arrow keys and the product number edit for a
  // double click that starts the search.
  pnlVwr->installEventFilter(this);
  edtEpnr->installEventFilter(this);

  // The zoom size survives between sessions: closeEvent writes it, and 35000 applies when the file
  // has no value.
  fZoomSize = TIniFile(configIni()).ReadInteger(QStringLiteral("ADM"), QStringLiteral("Zoom"), 35000);
  fAdm->fHasSaved = false;
  // A negative kind leaves Save disabled, so the window starts without unsaved changes.
  SetModified(-1);
}

TdlgADM::~TdlgADM() = default;

// Wraps the bodies of the event handlers. An exception must not travel through Qt's event loop, so
// it ends here as an error message and the window stays open.
void TdlgADM::guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const Exception& e) {
    QApplication::restoreOverrideCursor();
    ShowMsg(e.Message(), MsgKind::Error);
  } catch (const std::exception& e) {
    ShowMsg(QString::fromLocal8Bit(e.what()), MsgKind::Error);
  }
}

// The object name is the button's key: action() finds it by that name throughout this window. The
// tag links a tool to its help text, and without a hint the caption serves as the tool tip.
QAction* TdlgADM::addButton(QToolBar* bar, const QString& name, const QString& caption, const QString& hint, int tag) {
  auto* a = new QAction(caption, this);
  a->setObjectName(name);
  a->setToolTip(hint.isEmpty() ? caption : hint);
  a->setStatusTip(hint);
  a->setProperty("tag", tag);
  bar->addAction(a);
  return a;
}

// Gives null for an unknown name. Most callers use the result without a test, so a name must match
// the one given to addButton exactly.
QAction* TdlgADM::action(const QString& name) const { return findChild<QAction*>(name); }

void TdlgADM::buildToolbars(QWidget* host) {
  // The bars wrap into as many rows as the window's width needs: a bar squeezed into a row too
  // short for it hides its last buttons behind a faint overflow mark.
  auto* rows = new BarFlowLayout(host);
  // Creates a bar that starts with its title label and registers it in fBars, the list SetEditing
  // walks to lock the buttons. A bar made without this helper would stay usable during editing.
  const auto bar = [&](const QString& name, const QString& title) {
    auto* b = new QToolBar(title, host);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setWindowTitle(title);
    b->setToolTip(title);
    // Each bar leads with its title: the bars share captions such as "Import" and "Align", and
    // the title says what they act on.
    auto* caption = new QLabel(title, b);
    caption->setObjectName(name + QStringLiteral("Title"));
    caption->setStyleSheet(QStringLiteral("font-weight: bold; margin: 0 4px;"));
    b->addWidget(caption);
    rows->addWidget(b);
    fBars.append(b);
    return b;
  };
  QToolBar* barPnp = bar(QStringLiteral("barPnp"), QStringLiteral("Pick and place actions"));
  QAction* imp = addButton(barPnp, QStringLiteral("btnPnPImport"), QStringLiteral("Import"), QStringLiteral("Import a Pick and Place data file\r\nfor top side or both sides"));
  QAction* move = addButton(barPnp, QStringLiteral("btnPnPMove"), QStringLiteral("Move"), QStringLiteral("Align component with its copper pads"), 2);
  addButton(barPnp, QStringLiteral("btnPnPExport"), QStringLiteral("Export"), QStringLiteral("Export PnP data to a text file"));
  QAction* align = addButton(barPnp, QStringLiteral("btnPnPAlign"), QStringLiteral("Align"), QStringLiteral("Align all components on layer"), 1);
  QAction* bot = addButton(barPnp, QStringLiteral("btnPnPImpBot"), QStringLiteral("Bottom"), QStringLiteral("Import a Pick and Place data file\r\nfor bottom side"));
  QAction* outline = addButton(barPnp, QStringLiteral("btnPnPOutline"), QStringLiteral("Outline"), QStringLiteral("Define a component outline"), 3);
  QAction* key = addButton(barPnp, QStringLiteral("btnPnPKey"), QStringLiteral("Key pin"), QStringLiteral("Define a component's key pin"), 4);
  QAction* add = addButton(barPnp, QStringLiteral("btnPnPAdd"), QStringLiteral("Add"), QStringLiteral("Create a component"), 5);
  QAction* fid = addButton(barPnp, QStringLiteral("btnPnPFid"), QStringLiteral("Fiducial"), QStringLiteral("Mark a pad as a fiducial"), 6);
  QToolBar* barBom = bar(QStringLiteral("barBom"), QStringLiteral("Bill of materials actions"));
  QAction* bomImp = addButton(barBom, QStringLiteral("btnBomImport"), QStringLiteral("Import"), QStringLiteral("Import a Bill of Materials file"));
  addButton(barBom, QStringLiteral("btnBomExport"), QStringLiteral("Export"), QStringLiteral("Export BOM data to an Excel file"));
  QAction* comp = addButton(barBom, QStringLiteral("btnBomComp"), QStringLiteral("Comps"), QStringLiteral("Display a component list"));
  QAction* supp = addButton(barBom, QStringLiteral("btnBomSupp"), QStringLiteral("Suppliers"), QStringLiteral("Display a supplier list"));
  QAction* place = addButton(barBom, QStringLiteral("btnBomPlace"), QStringLiteral("Place"), QStringLiteral("Display a placement list"));
  QAction* temp = addButton(barBom, QStringLiteral("btnBomTemp"), QStringLiteral("Temp"), QStringLiteral("Display a solder temperature report"));
  QAction* viewer = addButton(barBom, QStringLiteral("btnViewer"), QStringLiteral("Viewer"), QString());
  addButton(barBom, QStringLiteral("btnOctopart"), QStringLiteral("Link"), QStringLiteral("Link components to Octopart parts (if match)"));
  QToolBar* bar356 = bar(QStringLiteral("bar356"), QStringLiteral("IPC-D-356 actions"));
  QAction* imp356 = addButton(bar356, QStringLiteral("btn356Import"), QStringLiteral("Import"), QStringLiteral("Import an IPC-D-356 test point data file"));
  QAction* align356 = addButton(bar356, QStringLiteral("btn356Align"), QStringLiteral("Align"), QStringLiteral("Align all imported test points"), 10);
  addButton(bar356, QStringLiteral("btn356Merge"), QStringLiteral("Merge"), QStringLiteral("Extract pin and net data\r\nfrom test point layers and\r\nadd it to component layers"));
  QToolBar* barRemark = bar(QStringLiteral("barRemark"), QStringLiteral("Remark actions"));
  QAction* rAdd = addButton(barRemark, QStringLiteral("btnRemarkAdd"), QStringLiteral("Add"), QStringLiteral("Add a remark to the board"), 7);
  QAction* rEdit = addButton(barRemark, QStringLiteral("btnRemarkEdit"), QStringLiteral("Edit"), QStringLiteral("Edit selected remark text"), 8);
  QAction* rDel = addButton(barRemark, QStringLiteral("btnRemarkDel"), QStringLiteral("Delete"), QStringLiteral("Delete selected remarks from the board"), 9);
  QToolBar* barProduct = bar(QStringLiteral("barProduct"), QStringLiteral("Product actions"));
  addButton(barProduct, QStringLiteral("btnPrice"), QStringLiteral("Prices"), QStringLiteral("Get estimated prices for components"));
  QAction* save = addButton(barProduct, QStringLiteral("btnSave"), QStringLiteral("Save"), kSaveHint);
  // Stays off until SetModified or UpdateButtons sees a change that may be saved.
  save->setEnabled(false);
  addButton(barProduct, QStringLiteral("btnPDF"), QStringLiteral("BOM"), QStringLiteral("Save the currently displayed BOM as a PDF file"));
  addButton(barProduct, QStringLiteral("btnClear"), QStringLiteral("Clear"), QStringLiteral("Delete all components"));
  QToolBar* barHelp = bar(QStringLiteral("barHelp"), QStringLiteral("Help"));
  addButton(barHelp, QStringLiteral("btnExit"), QStringLiteral("Exit"), QStringLiteral("Close the Assembly Data Manager"));
  addButton(barHelp, QStringLiteral("btnHelp"), QStringLiteral("Help"), QStringLiteral("Show the quick help web page"));
  addButton(barHelp, QStringLiteral("btnManual"), QStringLiteral("Manual"), QStringLiteral("Open the user manual"));
  QToolBar* barSuper = bar(QStringLiteral("barSuper"), QStringLiteral("Internal use only"));
  barSuper->addWidget(new QLabel(QStringLiteral("Find product "), barSuper));
  edtEpnr = new QLineEdit(barSuper);
  edtEpnr->setObjectName(QStringLiteral("edtEpnr"));
  edtEpnr->setMaximumWidth(90);
  barSuper->addWidget(edtEpnr);
  addButton(barSuper, QStringLiteral("btnEpNr"), QStringLiteral("Search"), QStringLiteral("Find the specified product"));
  addButton(barSuper, QStringLiteral("btnComment"), QStringLiteral("Comment"), QString());
  lblEstPrice = new QLabel(host);
  lblEstPrice->setObjectName(QStringLiteral("lblEstPrice"));
  lblEstPrice->setVisible(false);
  rows->addTrailing(lblEstPrice);
  lblNoSave = new QLabel(host);
  lblNoSave->setObjectName(QStringLiteral("lblNoSave"));
  lblNoSave->setStyleSheet(warningStyleSheet(palette(), QStringLiteral("font-weight: bold; margin-right: 6px;")));
  lblNoSave->setVisible(false);
  rows->addTrailing(lblNoSave);

  // The order matters: CurrentTool returns the position plus one, which equals the tag given
  // above, from 1 for aligning a layer to 10 for aligning test points. ReleaseTools also relies on
  // the first entry.
  fTools = {align, move, outline, key, add, fid, rAdd, rEdit, rDel, align356};
  for (QAction* t : fTools) {
    t->setCheckable(true);
    // triggered fires when the user activates the button but not on setChecked, so code that
    // changes the check marks has to call ToolClick itself.
    connect(t, &QAction::triggered, this, [this, t] { guarded([&] { ToolClick(t); }); });
  }
  for (QAction* l : {comp, supp, place, temp, viewer}) {
    // Being checkable does not make these exclusive; listButton keeps one of them checked.
    l->setCheckable(true);
    connect(l, &QAction::triggered, this, [this, l] { guarded([&] { listButton(l); }); });
  }
  // Each import button drops down "Import file from product" for its kind.
  const std::pair<QAction*, int> imports[] = {{imp, 1}, {bot, 2}, {bomImp, 3}, {imp356, 4}};
  for (const auto& [button, kind] : imports) {
    auto* menu = new QMenu(this);
    QAction* item = menu->addAction(QStringLiteral("Import file from product"));
    item->setObjectName(QStringLiteral("mnuProdFile%1").arg(kind));
    button->setMenu(menu);
    // The kind is copied under a new name because C++17 does not let a lambda capture a structured
    // binding. The menu entry imports the file kept with the product, the button itself passes
    // false.
    connect(item, &QAction::triggered, this, [this, k = kind] { guarded([&] { Import(k, true); }); });
    connect(button, &QAction::triggered, this, [this, k = kind] { guarded([&] { Import(k, false); }); });
  }
  for (QToolBar* b : fBars) {
    TdmToolBar::StyleBar(*b);
    // With this mode a click on the button starts the import, and only its arrow opens the menu.
    for (QAction* a : b->actions())
      if (auto* tb = qobject_cast<QToolButton*>(b->widgetForAction(a)); tb && a->menu()) tb->setPopupMode(QToolButton::MenuButtonPopup);
  }
  // Looks the action up at once, so every button named below must exist by now.
  const auto on = [this](const char* name, auto f) {
    connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [this, f] { guarded([&] { f(); }); });
  };
  on("btnPnPExport", [this] { ExportPnP(); });
  on("btnBomExport", [this] { ExportBom(); });
  on("btnOctopart", [this] { Link(); });
  on("btn356Merge", [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Brings the cursor back on each way out, an exception from the merge included.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    fAdm->MergeTestPoints([this](const QString& s) {
      if (TfraQelImg* img = fProdVwr->Img()) img->SetExtra(1, false, s);
      // Lets the progress text appear during the merge while holding back clicks and keys, so the
      // user cannot start another command halfway through.
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    UpdateButtons();
    RedrawBoard(true);
  });
  on("btnPrice", [this] { Prices(); });
  on("btnSave", [this] { Save(); });
  on("btnClear", [this] { Clear(); });
  on("btnExit", [this] { close(); });
  on("btnPDF", [] { ShowMsg(QStringLiteral("Not yet implemented"), MsgKind::Information); });
  on("btnHelp", [] { OpenDocument(QStringLiteral("https://manual.tarnis.example/modules/assembly-data-manager")); });
  on("btnManual", [] { OpenDocument(QFileInfo(QApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".pdf")); });
  on("btnEpNr", [this] { FindProduct(); });
  connect(edtEpnr, &QLineEdit::returnPressed, this, [this] { guarded([&] { FindProduct(); }); });
}

// --- product, share, show ------------------------------------------------------------------------

void TdlgADM::adoptBoard() {
  // Run after the viewer has loaded a product. Until then the manager would still work on the
  // previous board.
  fAdm->SetBoard(fProdVwr->Board());
  fAdm->SetProd(FProd);
}

// The smallest screen the window opens whole on.
constexpr int kLeastScreenWidth = 1280;

// The window's least size follows what its panes need to show whole: the component list its
// widest part number, the viewer its status texts up to the board's size, the editor its panels.
// Both grow once a product is shown, so this runs again then.
void TdlgADM::fitLeastSize() {
  QTreeWidget* tree = fComps->tree();
  // The delegate is asked for its size outside of painting, so the option carries by hand what a
  // paint call would supply: font, icon size and the wish to show text.
  QStyleOptionViewItem option;
  option.initFrom(tree);
  option.font = tree->font();
  option.decorationSize = tree->iconSize();
  option.features = QStyleOptionViewItem::HasDisplay;
  int widest = tree->header()->sectionSizeHint(0);
  int second = std::max(tree->header()->sectionSize(1), tree->header()->sectionSizeHint(1));
  // Visits every row, including those that are collapsed or filtered out, so the width does not
  // depend on what is open at the moment.
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    // Counts the indentation steps left of the text. A row with one parent in a tree with root
    // decoration has depth 2, and with an indentation of 20 pixels its text starts 40 pixels in.
    int depth = tree->rootIsDecorated() ? 1 : 0;
    for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) ++depth;
    const QModelIndex index = tree->indexFromItem(*it, 0);
    widest = std::max(widest, depth * tree->indentation() + tree->itemDelegateForIndex(index)->sizeHint(option, index).width());
    const QModelIndex right = tree->indexFromItem(*it, 1);
    second = std::max(second, tree->itemDelegateForIndex(right)->sizeHint(option, right).width());
  }
  // Both columns, the frame on both sides and room for the scroll bar, so that the bar does not
  // cover text when it appears.
  tree->setMinimumWidth(widest + second + 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width());
  // The viewer wants its status texts up to the board's size; it takes what the other panes
  // leave of a 1280 pixel wide screen with the window's frame, never less than its own least.
  pnlVwr->setMinimumWidth(0);
  // The panes' layouts keep their last least sizes until the event loop asks again.
  for (QWidget* up = tree; up && up != this; up = up->parentWidget()) {
    if (up->layout()) up->layout()->invalidate();
    up->updateGeometry();
  }
  layout()->invalidate();
  const QSize panes = layout()->totalMinimumSize();
  int extra = 0;
  if (TfraQelImg* img = fProdVwr->Img()) {
    // Width the viewer needs next to its image part, for instance for panels of its own.
    const int beside = std::max(0, fProdVwr->minimumSizeHint().width() - img->minimumSizeHint().width());
    int strip = 0;
    for (const QWidget* panel : {static_cast<QWidget*>(img->pnlView), static_cast<QWidget*>(img->pnlUnit),
                                 static_cast<QWidget*>(img->pnlPos), static_cast<QWidget*>(img->pnlBound)})
      strip += std::max(panel->minimumWidth(), panel->sizeHint().width()) + img->pnlBottom->layout()->spacing();
    // How much the status strip needs beyond the least width the viewer panel reports by itself.
    extra = std::max(0, beside + strip - pnlVwr->minimumSizeHint().width());
  }
  const int frame = 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
  // Limits the extra width to what the screen leaves. With panes of 1000 pixels and a frame of 8,
  // at most 272 are left, so a strip that wants 400 more gets 272. Wider panes leave 0.
  extra = std::min(extra, std::max(0, kLeastScreenWidth - frame - panes.width()));
  pnlVwr->setMinimumWidth(pnlVwr->minimumSizeHint().width() + extra);
  // Does not go below 1000 x 720, even when the panes would need less.
  setMinimumSize(std::max(1000, panes.width() + extra), std::max(720, panes.height()));
}

// Switches the window to another product: board, title, component list, buttons and sizes. The
// record is not copied, so it must outlive its use here; Execute and FindProduct keep theirs in
// fOwnProd. Null only disables the two export buttons and forgets the product.
void TdlgADM::SetProd(TtrnProduct* prod) {
  // These depend on a filled grid and come back in RefreshBomGrid once a report has rows.
  action(QStringLiteral("btnBomExport"))->setEnabled(false);
  action(QStringLiteral("btnPDF"))->setEnabled(false);
  FProd = prod;
  if (!prod) return;
  fEditor->SetProductID(prod->ProdID());
  FProdName = prod->ProdNr();
  fProdVwr->SetFileMode(prod->IsAssy() ? fmAssy : fmOther);
  // A loader set from outside replaces the viewer's own loading and also suppresses the warning
  // about a missing board below.
  if (boardLoader) {
    fProdVwr->SetBoard(boardLoader(*prod));
  } else if (prod->IsAssy()) {
    // The board comes from the product the assembly is based on, while the assembly's own number
    // is passed separately.
    fProdVwr->SetProdNr(prod->BasedOn());
    fProdVwr->SetProdNrAssy(prod->ProdNr());
  } else {
    fProdVwr->SetProdNr(prod->ProdNr());
  }
  // A product without a board opens with an empty view and list: the user learns why.
  if (!boardLoader && !fProdVwr->NoBoardReason().isEmpty()) ShowMsg(fProdVwr->NoBoardReason(), MsgKind::Warning);
  setWindowTitle(QStringLiteral("Tarnis Assembly Data Manager - ") + FProdName);
  // Must come before the Layer and RefreshComponents calls below, which ask the manager for the
  // new board's data.
  adoptBoard();
  AssemblyDataManager::SetBottomFlags(fAdm->Layer(LayCompTop));
  AssemblyDataManager::SetBottomFlags(fAdm->Layer(LayCompBot));
  RefreshComponents();
  UpdateButtons();
  // Last, because the widths are measured on the new rows and on the viewer's new status texts.
  fitLeastSize();
}

// Applies the rules for a share to the price and save buttons and the label beside the bars.
// Execute and FindProduct set fActiveOrder and the product beforehand, since the rules use both.
// Without a product it assumes a plain board with status 0.
void TdlgADM::SetShare(int v, bool warn) {
  fShare = v;
  const ShareRules r = ComputeShareRules(v, fZIVMode, fActiveOrder, FProd && FProd->IsAssy(), FProd ? FProd->AssyStatus() : 0);
  action(QStringLiteral("btnPrice"))->setEnabled(r.priceEnabled);
  QAction* save = action(QStringLiteral("btnSave"));
  if (r.showOrderedWarning && warn) ShowMsg(kOrderedWarning, MsgKind::Warning);
  // This only removes the obstacles. Whether Save becomes enabled is left to SetModified and
  // UpdateButtons, which know whether there are changes.
  if (r.saveEnabled) {
    save->setToolTip(kSaveHint);
    lblNoSave->clear();
    lblNoSave->setVisible(false);
  } else {
    save->setEnabled(false);
    // The hint also works as a lock: SetModified and UpdateButtons keep Save disabled as long as
    // the tool tip contains the word "modified". Rewording it can change the behaviour.
    save->setToolTip(r.saveHint);
    lblNoSave->setText(r.noSaveLabel);
    lblNoSave->setVisible(true);
  }
}

void TdlgADM::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Execute readies the window before it shows, when the fit of FormShow cannot draw; the board
  // and the layers added since the viewer read it are fit once the viewer has its size.
  if (!fFitOnShow) return;
  // Cleared before drawing, so the fit happens once and a later show keeps the zoom the user has
  // chosen.
  fFitOnShow = false;
  guarded([&] { RedrawBoard(true); });
}

// Readies the window for use after the product and share are set: reads the rights, shows or hides
// buttons by them, picks the first page and puts the editor into display mode.
void TdlgADM::FormShow() {
  fBOMLoaded = false;
  pag->setCurrentIndex(0);
  // Without an access module the user has neither the Plus nor the office right but counts as
  // online, since only an explicit offline mode clears that flag.
  const Rights rights = rightsForTesting ? *rightsForTesting
                                         : Rights{dmAccessZIV && dmAccessZIV->AllowPlus(), dmAccessZIV && dmAccessZIV->AllowOffice(),
                                                  !(dmAccessZIV && dmAccessZIV->OfflineMode())};
  fOnline = rights.online;
  fOffice = rights.office;
  action(QStringLiteral("btnHelp"))->setVisible(fOnline);
  action(QStringLiteral("btnPrice"))->setVisible(fOnline);
  fZIVMode = rights.plus;
  fEditor->SetCanSearch(true);
  findChild<QToolBar*>(QStringLiteral("barSuper"))->setVisible(fOffice);
  QAction* price = action(QStringLiteral("btnPrice"));
  if (!fZIVMode) {
    price->setText(QStringLiteral("RFQ"));
    price->setToolTip(QStringLiteral("Generate an RFQ for assembly"));
  }
  // The share rules depend on the Plus right, read only now; the ordered warning was shown when
  // the share was set.
  SetShare(fShare, false);
  // The empty grid's 5 columns are set before a shared product's component list fills it: set
  // after, they cut that list down to its first five columns (no designators, no suppliers).
  gridBom->setColumnCount(5);
  // For a Plus user a shared product opens on its component list instead of the board.
  if (fZIVMode && fList->Count() > 0 && fShare > 0) {
    action(QStringLiteral("btnBomComp"))->setChecked(true);
    listButton(action(QStringLiteral("btnBomComp")));
  }
  action(QStringLiteral("btnPnPExport"))->setVisible(fZIVMode);
  action(QStringLiteral("btnBomExport"))->setVisible(fZIVMode);
  action(QStringLiteral("btnOctopart"))->setVisible(fZIVMode && fOnline);
  // This action belongs to the popup menu and may be absent, hence the test.
  if (QAction* m = action(QStringLiteral("mnuOctopart"))) m->setVisible(fZIVMode && fOnline);
  // Called directly because setting page 0 above emits no signal when that page was already
  // current.
  pageChanged();
  FMouseMovePt = FMouseRubberPt = QPoint();
  FLoading = false;
  ShowToolHelp(nullptr);
  fEditor->SetMode(0);
  UpdateButtons();
  RedrawBoard(true);
}

// --- flags and buttons ---------------------------------------------------------------------------

void TdlgADM::SetModified(int kind) {
  // The manager keeps the flags, this window only adjusts the button. Save turns on for a kind of
  // 0 or more, unless its tool tip says that the product may not be modified.
  fAdm->SetModified(kind);
  QAction* save = action(QStringLiteral("btnSave"));
  if (!save) return;
  save->setEnabled(kind >= 0 && !save->toolTip().contains(QStringLiteral("modified"), Qt::CaseInsensitive));
}

// Works out the state of most buttons afresh from the page, the layers, the list and the change
// flags. It must not run while a component is being edited, because it would switch on what
// SetEditing switched off.
void TdlgADM::UpdateButtons() {
  const bool V = pag->currentIndex() == 0;
  const auto en = [this](const char* name, bool on) { action(QString::fromLatin1(name))->setEnabled(on); };
  TQelStepItem* step = fAdm->Step();
  if (step) {
    const TQelLayerItem* t = fAdm->Layer(LayCompTop);
    const TQelLayerItem* b = fAdm->Layer(LayCompBot);
    // A side can be imported as long as its component layer is missing or empty, which keeps a
    // second import from landing on placed components.
    en("btnPnPImport", V && (!t || t->HasNoFeatures()));
    en("btnPnPImpBot", V && (!b || b->HasNoFeatures()));
  } else {
    en("btnPnPImport", false);
    en("btnPnPImpBot", false);
  }
  // Reads the two import buttons, so it has to follow the lines that set them. With a top side
  // imported and the bottom still empty one of them is off, and the alignment tools become
  // available; with both sides still importable there is nothing to align.
  const bool alignOn = V && !(action(QStringLiteral("btnPnPImport"))->isEnabled() && action(QStringLiteral("btnPnPImpBot"))->isEnabled());
  for (const char* n : {"btnPnPAlign", "btnPnPMove", "btnPnPOutline", "btnPnPKey"}) en(n, alignOn);
  // Share 1 excludes export; RefreshBomGrid applies the same rule to the bill of materials.
  en("btnPnPExport", fShare != 1 && alignOn);
  for (const char* n : {"btnPnPAdd", "btnPnPFid", "btnBomImport", "btnRemarkAdd", "btnRemarkEdit", "btnRemarkDel"}) en(n, V);
  for (const char* n : {"btnViewer", "btnExit", "btnHelp", "btnManual"}) en(n, true);
  en("btnPrice", fShare == 0 || fZIVMode);  // the share rule; editing mode never leaves it off
  const bool rows = fList->Count() > 0;
  for (const char* n : {"btnBomComp", "btnBomSupp", "btnBomPlace", "btnBomTemp"}) en(n, rows);
  const bool tp = step && (fAdm->Layer(LayTestTop) || fAdm->Layer(LayTestBot));
  en("btn356Align", tp);
  en("btn356Merge", tp);
  QAction* save = action(QStringLiteral("btnSave"));
  save->setEnabled(fAdm->AnyModified() && !save->toolTip().contains(QStringLiteral("modified"), Qt::CaseInsensitive));
  // Searching for another product would replace the current one, so it is closed while there are
  // unsaved changes.
  en("btnEpNr", !fAdm->AnyModified());
  edtEpnr->setEnabled(!fAdm->AnyModified());
}

// There is no separate flag: the disabled list frame is the editing state. Disabling fComps for
// another reason would also change how keys and closing behave.
bool TdlgADM::Editing() const { return !fComps->isEnabled(); }

// Locks or unlocks everything around the component editor. The editor's mode must be set first,
// because modes 0 and 2 only display and turn a request to edit into its opposite.
void TdlgADM::SetEditing(bool on) {
  ReleaseTools();
  if (fEditor->Mode() == 0 || fEditor->Mode() == 2) on = false;
  if (on) {
    // Switches off every button of every bar; UpdateButtons restores them when editing ends.
    for (QToolBar* b : fBars)
      for (QAction* a : b->actions())
        if (!qobject_cast<QLabel*>(b->widgetForAction(a))) a->setEnabled(false);  // titles stay readable
    edtEpnr->setEnabled(false);
    pnlTitle2->setText(QStringLiteral("   EDITING Component properties"));
    fComps->tree()->setStyleSheet(QStringLiteral("QTreeWidget { background: %1 }").arg(pnlList->palette().window().color().name()));
  } else {
    pnlTitle2->setText(QStringLiteral("   Component properties"));
    fComps->tree()->setStyleSheet(QString());
  }
  fComps->setEnabled(!on);
  gridBom->setEnabled(!on);
  // Comes after the list frame is enabled again, so the buttons are computed for the normal state.
  if (!on) UpdateButtons();
}

// Drops the active tool and goes back to the general help. Unchecking by code fires no triggered
// signal, so ToolClick is called by hand with a button that is now unchecked.
void TdlgADM::ReleaseTools() {
  for (QAction* t : fTools) t->setChecked(false);
  ToolClick(fTools.at(0));
  ShowToolHelp(nullptr);
  // Skipped during editing, when updating would enable the buttons that must stay locked.
  if (fComps->isEnabled()) UpdateButtons();
}

// Gives the tag of the checked tool, such as 2 for Move, or 0 when none is checked.
int TdlgADM::CurrentTool() const {
  for (int i = 0; i < fTools.size(); ++i)
    if (fTools.at(i)->isChecked()) return i + 1;
  return 0;
}

// Rebuilds the component rows from the board and then shows the matching side. Without a step the
// list is emptied.
void TdlgADM::RefreshComponents() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  if (TQelStepItem* step = fAdm->Step()) {
    // Noted before the refresh: the bottom side counts as current when its layer exists and is
    // either shown or the only component layer.
    const bool bottom = fAdm->Layer(LayCompBot) && (fAdm->LayerShown(LayCompBot) || !fAdm->Layer(LayCompTop));
    fAdm->RefreshComponents();
    (void)step;
    ShowComponentSide(bottom, false);
  } else {
    fComps->Clear();
  }
  UpdateButtons();
}

// Makes the visible layers agree with one side of the board. The full switch happens when forced
// or when the focused component lies on the other side; otherwise the opposite component layer is
// merely hidden and the rest of the view stays.
void TdlgADM::ShowComponentSide(bool bottom, bool force) {
  TQelStepItem* step = fAdm->Step();
  if (!step || step->FLayers.Count() == 0) return;
  const TQelFeComponent* focused = fList->FocusedComp();
  if (force || (focused && focused->Bot() != bottom)) {
    fProdVwr->ShowSide(bottom ? 1 : 0);
    for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
      TQelLayerItem* lay = step->FLayers.GetItem(i);
      // Touches component layers only, so copper, mask and other layers keep the visibility
      // ShowSide left them with.
      if (IsCompLayer(lay->LayerID())) lay->FLayerID.SetVisible(lay->LayerID() == (bottom ? LayCompBot : LayCompTop));
    }
    fAdm->SetLayerShown(LayOutline, true);
  } else {
    fAdm->SetLayerShown(bottom ? LayCompTop : LayCompBot, false);
  }
  // The layers have changed by now, so the manager is told first, then the layer list is rebuilt
  // and the board redrawn at its present zoom.
  fAdm->BoardChanged();
  fProdVwr->PopulateLayerList();
  RedrawBoard(false);
}

// Draws the board again, fitted to the view on request. Any drag in progress is forgotten even
// when nothing can be drawn, since its points belong to the old picture.
void TdlgADM::RedrawBoard(bool zoomToFit) {
  FMouseRubberPt = FMouseDownPt = FMouseMovePt = QPoint();
  TQelViewer* v = fProdVwr->Viewer();
  TQelBoard* board = fProdVwr->Board();
  if (!v || !board || !board->Step() || !isVisible()) return;
  // Computed before Initialize, so that the fit takes in components added or moved since the last
  // drawing.
  board->CalculateBoundingBox(true);
  if (zoomToFit) v->Initialize(false);
  v->DrawStepItem(true);
}

// --- pages, lists and help -------------------------------------------------------------------------

void TdlgADM::pageChanged() {
  // Lets the newly chosen page paint before a long report fills it; user input stays queued
  // meanwhile.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (pag->currentIndex() == 1) RefreshBomGrid();
  // The tools work on the board view, so none stays active across a page change.
  ReleaseTools();
}

void TdlgADM::listButton(QAction* button) {
  const QStringList names = {QStringLiteral("btnBomComp"), QStringLiteral("btnBomSupp"), QStringLiteral("btnBomPlace"),
                             QStringLiteral("btnBomTemp"), QStringLiteral("btnViewer")};
  // Makes the five buttons behave like a radio group. Pressing the checked button again would
  // uncheck it, and this loop checks it once more.
  for (const QString& n : names) action(n)->setChecked(action(n) == button);
  if (button->objectName() == QStringLiteral("btnViewer")) {
    // When page 0 is already current this emits nothing and pageChanged does not run, so the tools
    // are released explicitly.
    pag->setCurrentIndex(0);
    ReleaseTools();
    return;
  }
  // On the grid page a page change would emit no signal, so the report is refreshed directly. From
  // the board page the change itself leads to the refresh through pageChanged.
  if (pag->currentIndex() == 1)
    RefreshBomGrid();
  else
    pag->setCurrentIndex(1);
}

void TdlgADM::RefreshBomGrid() {
  if (pag->currentIndex() != 1) return;
  // The position in this list is the report mode handed to BOM: 0 components, 1 suppliers, 2
  // placement, 3 solder temperature.
  const QStringList names = {QStringLiteral("btnBomComp"), QStringLiteral("btnBomSupp"), QStringLiteral("btnBomPlace"), QStringLiteral("btnBomTemp")};
  int report = -1;
  for (int i = 0; i < names.size(); ++i)
    if (action(names.at(i))->isChecked()) report = i;
  // With none of the four checked, as after pressing Viewer, the grid keeps its last contents.
  if (report < 0) return;
  const int rows = fComps->BOM(report, *gridBom);
  if (rows > 0) {
    action(QStringLiteral("btnBomExport"))->setEnabled(fShare != 1);
    action(QStringLiteral("btnPDF"))->setEnabled(fShare != 1);
  }
  // A new report brings cells without marks, so a search text still in the edit is applied again.
  if (!edtSearch->text().trimmed().isEmpty()) applySearch();
}

void TdlgADM::flushSearchTimer() {
  // Acts only on a search still waiting for its delay; with nothing pending the grid is left as it
  // is.
  if (tim->isActive()) {
    tim->stop();
    applySearch();
  }
}

// Marks the matching cells and hides nothing. The comparison ignores case, so "10k" marks a cell
// with "RES 10K 0603", and an empty text removes all marks.
void TdlgADM::applySearch() {
  tim->stop();
  const QString text = edtSearch->text().trimmed();
  const QColor hit = palette().color(QPalette::Highlight).lighter(170);
  for (int r = 0; r < gridBom->rowCount(); ++r)
    for (int c = 0; c < gridBom->columnCount(); ++c)
      if (QTableWidgetItem* item = gridBom->item(r, c))
        item->setBackground(!text.isEmpty() && item->text().contains(text, Qt::CaseInsensitive) ? QBrush(hit) : QBrush());
}

// Finds the list row behind a report row and opens it for editing. The first column carries the
// component's ID; a header or any other text that is not a number is ignored.
void TdlgADM::gridDblClick(int row) {
  QTableWidgetItem* item = gridBom->item(row, 0);
  if (!item) return;
  bool ok = false;
  const int id = item->text().toInt(&ok);
  if (!ok) return;
  fList->ClearFocus();
  // Placement and temperature reports list instances, the other two list components. The ID is
  // compared only with rows of the matching kind, so that the right level of the tree gets the
  // focus.
  const bool instanceLevel = action(QStringLiteral("btnBomPlace"))->isChecked() || action(QStringLiteral("btnBomTemp"))->isChecked();
  for (int i = 0; i < fList->Count(); ++i) {
    const CompListRow& r = fList->Row(i);
    if ((instanceLevel ? r.kind == CompRowKind::Instance : r.kind == CompRowKind::Component) && r.comp && r.comp->ID() == id) {
      fComps->Focus(i);
      editMode(-1);
      return;
    }
  }
}

void TdlgADM::ShowToolHelp(QAction* button) {
  // No button means tag 0, the general instructions for working with assembly data.
  const int tag = button ? button->property("tag").toInt() : 0;
  pnlTitleHelp->setVisible(true);
  pnlTitleHelp->setText(QStringLiteral("   Info: ") + QString::fromLatin1(kToolTitles[tag]));
  htmHelp->setHtml(QString::fromLatin1(kToolSteps[tag]));
  // Without an icon an empty pixmap is set, which clears the picture of the tool shown before.
  imgHelp->setPixmap(button && !button->icon().isNull() ? button->icon().pixmap(24, 24) : QPixmap());
}

// --- keys and wheel --------------------------------------------------------------------------------

void TdlgADM::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const bool arrows = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_End || key == Qt::Key_Home ||
                      key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
  // While editing, arrows take the normal way and only Ctrl+D and Ctrl+S act. Everything else is
  // accepted and dropped, Escape included, so that a stray Escape does not close the dialog in the
  // middle of an edit.
  if (Editing()) {
    if (arrows) {
      QDialog::keyPressEvent(e);
      return;
    }
    if (ctrl && key == Qt::Key_D) fEditor->OctopartSearch();
    if (ctrl && key == Qt::Key_S) fEditor->OK();
    e->accept();
    return;
  }
  if (ctrl && (key == Qt::Key_D || key == Qt::Key_E)) {
    guarded([&] {
      if (key == Qt::Key_D)
        searchComponent();
      else
        editMode(-1);
    });
  } else if (ctrl && key == Qt::Key_Z) {
    guarded([&] { ListDblClick(); });
  } else if ((e->modifiers() & Qt::AltModifier) && (key == Qt::Key_A || key == Qt::Key_E || key == Qt::Key_C)) {
    // Alt+A switches the alerts, Alt+E expands the focused row and Alt+C collapses it.
    guarded([&] {
      if (key == Qt::Key_A) {
        toggleAlerts();
      } else {
        ExpandFocused(key == Qt::Key_E);
      }
    });
  } else if (pag->currentIndex() == 0 && key != Qt::Key_Escape) {
    // The viewer expects virtual key codes; 0 means that the key has none, and nothing is sent.
    uint16_t vk = vkFromQtKey(key);
    if (vk) fProdVwr->KeyDown(vk, shiftStateOf(e->modifiers()));
  } else if (key == Qt::Key_Escape) {
    QDialog::keyPressEvent(e);
    return;
  }
  e->accept();
}

void TdlgADM::ExpandFocused(bool expand) {
  // Passes through the whole subtree, so all levels below the focused row open or close together.
  // The function refers to itself by reference, which is why it is a std::function and not a plain
  // lambda.
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
    it->setExpanded(expand);
    for (int i = 0; i < it->childCount(); ++i) walk(it->child(i));
  };
  if (QTreeWidgetItem* item = fComps->tree()->currentItem()) walk(item);
}

bool TdlgADM::eventFilter(QObject* watched, QEvent* event) {
  // The arrows reach the viewer while its panel has the focus, instead of moving the focus.
  if (watched == pnlVwr && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Left, Up, Right and Down have consecutive codes in Qt, so one range test covers all four.
    if (k->key() >= Qt::Key_Left && k->key() <= Qt::Key_Down) {
      uint16_t vk = vkFromQtKey(k->key());
      fProdVwr->KeyDown(vk, shiftStateOf(k->modifiers()));
      // Reports the key as handled; otherwise Qt would also use the arrow to move the focus.
      return true;
    }
  }
  if (watched == edtEpnr && event->type() == QEvent::MouseButtonDblClick) guarded([&] { FindProduct(); });
  return QDialog::eventFilter(watched, event);
}

void TdlgADM::wheelEvent(QWheelEvent* e) {
  // On the bill of materials page the wheel has nothing to zoom.
  if (pag->currentIndex() != 0) return;
  const QPoint global = e->globalPosition().toPoint();
  // The pointer position is in screen coordinates, so the panel's rectangle is mapped to the
  // screen before they are compared.
  const QRect area(pnlVwr->mapToGlobal(QPoint(0, 0)), pnlVwr->size());
  if (global.x() > area.left() && global.y() < area.bottom()) pnlVwr->setFocus();
  bool handled = false;
  fProdVwr->MouseWheel(shiftStateOf(e->modifiers()), e->angleDelta().y(), global, handled);
  e->accept();
}

// --- product search and closing ---------------------------------------------------------------------

void TdlgADM::FindProduct() {
  bool ok = false;
  const int number = edtEpnr->text().trimmed().toInt(&ok);
  if (!ok || !fServer) return;
  // Converting to a number and back removes leading zeros, so "00123" is looked up as "123".
  const int32_t id = fServer->GetProductId(QString::number(number));
  if (id <= 0) return;
  auto found = std::make_unique<TtrnProduct>(id);
  // Fills in number and ID where the loaded record came without them, since the window title, the
  // viewer and the editor depend on them.
  if (found->ProdNr().isEmpty()) found->SetProdNr(QString::number(number));
  if (found->ProdID() <= 0) found->SetProdID(id);
  if (!found->IsBoard() && !found->IsAssy()) {
    ShowMsg(found->ProdNr() + QStringLiteral(" is not a board or PCBA product"), MsgKind::Error);
    return;
  }
  // The found product's own state from the server: whether it is ordered and whether the user may
  // change it, never the state of the product shown before.
  const int mode = ShareModeFromReorderCount(fServer->GetProdReorderCount(id), true);
  // The window takes the record over, which frees the one it owned before. SetProd has to follow
  // directly, because FProd may still point to that old record.
  fOwnProd = std::move(found);
  fActiveOrder = mode > 9;
  SetProd(fOwnProd.get());
  SetShare(mode % 10);
  const int page = pag->currentIndex();
  // Goes to the other page and back so that currentChanged fires and pageChanged runs for the page
  // shown. On the grid page this refills the report with the new product's rows.
  pag->setCurrentIndex(1 - page);
  pag->setCurrentIndex(page);
}

// Asks up to three questions, and the first No keeps the window open: leaving an edit, losing
// unsaved changes and losing component alerts.
bool TdlgADM::canClose() {
  if (Editing()) {
    if (!AskYesNo(QStringLiteral("You are currently in edit mode.\r\nDo you wish to abandon editing and then close the Assembly Data Manager?")))
      return false;
    // Ends the edit as cancelled first, so the checks below see the window in its normal state
    // with its buttons updated.
    EditDone(false);
  }
  // Save must be enabled too: a user who may not save this product is not asked about changes that
  // could not be stored anyway.
  if (action(QStringLiteral("btnSave"))->isEnabled() && fAdm->AnyModified() &&
      !AskYesNo(QStringLiteral("You have made changes to the product data which have not been saved.\r\nAre you sure you wish to close without saving the changes?")))
    return false;
  bool alerted = false;
  for (int i = 0; i < fList->Count(); ++i) alerted = alerted || (fList->Row(i).comp && fList->Row(i).comp->Alert());
  if (alerted &&
      !AskYesNo(QStringLiteral("There are \"alerted\" (red text) components in the component list.\r\nComponent alerts are not saved with the product.\r\nAre you sure you wish to close the Assembly Data Manager?")))
    return false;
  return true;
}

void TdlgADM::closeEvent(QCloseEvent* e) {
  // Starts as false, so an exception inside canClose, reported by guarded, leaves the window open.
  bool close = false;
  guarded([&] { close = canClose(); });
  if (!close) {
    e->ignore();
    return;
  }
  TIniFile ini(configIni());
  ini.WriteInteger(QStringLiteral("ADM"), QStringLiteral("Zoom"), fZoomSize);
  // Accepted tells the caller that something was saved during the session, regardless of how the
  // window was closed.
  setResult(fAdm->fHasSaved ? QDialog::Accepted : QDialog::Rejected);
  SetModified(-1);
  e->accept();
  // Ends the dialog with the result set above. The base class's closeEvent is not called, as it
  // would reject the dialog and replace an Accepted result.
  QDialog::done(result());
}

#include "moc_dlgADM.cpp"
