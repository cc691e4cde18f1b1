/*
 * Joins the file list, drill and outline pages, board graphic, layer sidebar and specification
 * frames into one modal import window. The constructor creates the widgets, then the actions and
 * menus that are looked up by name, then the parser, and finally binds the frames' events to
 * handlers here. Execute shows the window and waits in its own event loop until it is closed; the
 * first show reads settings and user rights and starts a fresh product. Added files go from the
 * grid through the link handlers, while the specification frames share the one product in fProd,
 * which ResetProduct replaces.
 */
#include "camimport/ufrmImport.h"

#include "assembly/dlgBOMImport.h"
#include "assembly/dlgPnPImport.h"
#include "backend/dmAccessZIV.h"
#include "cadreaders/QelODBParser.h"  // the window owns the job
#include "camimport/ImportODB.h"
#include "camimport/ImportWindowRules.h"
#include "camimport/MainGraphic.h"
#include "camimport/dlgImportChecklist.h"
#include "camimport/dlgImportOptions.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/fraTabDrill.h"
#include "camimport/fraTabRoute.h"
#include "fileset/dlgApertures.h"
#include "fileset/dlgFilters.h"
#include "fileset/dlgNCFmt.h"
#include "fileset/fraFileGrid.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/SafeFileName.h"
#include "product/trnProduct.h"
#include "readers/DrillConventions.h"
#include "specs/fraProdSpecBrd.h"
#include "specs/fraProdSpecOpt.h"
#include "specs/fraProdSpecStat.h"
#include "viewer/QelViewer.h"
#include "viewer/ViewerInput.h"
#include "viewer/dlgQelInspector.h"
#include "widgets/AboutBox.h"
#include "widgets/InputMemo.h"
#include "widgets/OpenDocument.h"
#include "widgets/ShellUtils.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/UpDownScrollArea.h"
#include "widgets/dlgBugReport.h"
#include "widgets/dlgTeamViewer.h"
#include "widgets/dmToolBar.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const QString kImport = QStringLiteral("Import");
// The least width the main splitter leaves the left pane.
constexpr int kLeftPaneMin = 320;

// The hourglass for a long step, put back on every way out.
struct WaitCursor {
  // Qt keeps override cursors on a stack, so nested holders, such as AutoContourBusy inside a
  // longer step, each take back just their own.
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  // A copy would restore twice for one set and so remove the hourglass of an outer step that is
  // still running.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The grid links the files it takes one by one; the board is drawn once, after the last.
template <class Files>
QString addAndLink(TFileGrid& grid, TMainGraphic& graphic, const Files& files) {
  // Lives until the function returns, also when AddFiles throws. The argument is a list of files
  // or, from FileOpen, a folder; callers read an empty result as nothing taken.
  const TMainGraphic::DrawingHold hold(graphic);
  return grid.AddFiles(files);
}

}  // namespace

TfrmImport::TfrmImport(ImportWindowServices services, QWidget* parent)
    : QMainWindow(parent), fServices(std::move(services)) {
  setObjectName(QStringLiteral("frmImport"));
  setWindowTitle(QStringLiteral("Tarnis Quorvane Product Import "));
  fWorkingDir = QDir::currentPath();
  fMRUPath = fWorkingDir;
  TdmToolBar::SelectStyle(7);
  buildPanes();
  buildActions();
  buildMenusAndBars();
  // The parser is given the grid, the graphic and the drill files that belong to the panes, so it
  // must come after buildPanes. bindFrames sets the parser's callbacks and therefore needs it to
  // exist.
  fParser = std::make_unique<TImportParser>(fg->Grid(), mg->Graphic(), dt->Files());
  bindFrames();
  buildODB();
  TdmToolBar::StyleForm(*this);
}

TfrmImport::~TfrmImport() {
  // Viewed copies of customers' files carry this window's prefix in the temporary folder.
  DeleteTempFiles(QStringLiteral("qimp_"));
}

// Runs the window from the stack, modal to the whole application, and returns the product number
// it holds once the loop has ended. The window is destroyed on return, after that number has been
// read.
QString TfrmImport::Execute(ImportWindowServices services) {
  TfrmImport window(std::move(services), QApplication::activeWindow());
  window.setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  bool closed = false;
  QObject::connect(&window, &TfrmImport::closed, &loop, [&] {
    closed = true;
    loop.quit();
  });
  // Its size where the window manager does not maximise it: the screen's room, less the frame.
  // Narrower, its tool bars take more rows than the screen's height leaves them.
  if (const QScreen* screen = window.screen())
    ResizeWithinScreen(window, screen->availableSize().width(), screen->availableSize().height());
  window.showMaximized();
  // Showing may run the start-up file dialog, during which the window can already be closed: a
  // loop started after its quit would never end.
  if (!closed) loop.exec();
  return window.MRPProdNr();
}

// --- construction ------------------------------------------------------------------------------

QWidget* TfrmImport::page(const QString& title, QWidget* content) {
  auto* w = new QWidget(pagLeft);
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  auto* head = new QLabel(title, w);
  head->setObjectName(QStringLiteral("lblPageTitle"));
  TdmToolBar::StyleTitle(*head);
  v->addWidget(head);
  v->addWidget(content, 1);
  // The wrapper, not the content, becomes the page in the stack. Callers must keep the returned
  // widget, because ShowPage hands it to setCurrentWidget, which accepts only the stack's own
  // pages.
  pagLeft->addWidget(w);
  return w;
}

// A widget created with a splitter as its parent is inserted into that splitter at once, so the
// order of construction here is the order on screen: pages above help on the left, then the
// viewer, then the layer sidebar.
void TfrmImport::buildPanes() {
  splMain = new QSplitter(Qt::Horizontal, this);
  setCentralWidget(splMain);

  pnlLeft = new QWidget(splMain);
  auto* leftLayout = new QVBoxLayout(pnlLeft);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  splLeft = new QSplitter(Qt::Vertical, pnlLeft);
  leftLayout->addWidget(splLeft);
  pagLeft = new QStackedWidget;
  // The pages scroll up and down: the tallest of them, with the tool bars' rows, made the window
  // taller than the screen.
  new UpDownScrollArea(pagLeft, splLeft);

  fg = new TfraFileGrid(pagLeft);
  fPages[ImportPage::Files] = page(QStringLiteral("   Imported files"), fg);
  auto* odb = new QWidget(pagLeft);
  auto* odbLayout = new QVBoxLayout(odb);
  eltODB = new QTreeWidget(odb);
  eltODB->setHeaderLabels(
      {QStringLiteral("Layer"), QStringLiteral("Linked to"), QStringLiteral("Depth")});
  eltODBFiles = new QTreeWidget(odb);
  eltODBFiles->setHeaderLabels({QStringLiteral("Other files")});
  odbLayout->addWidget(eltODB, 2);
  odbLayout->addWidget(eltODBFiles, 1);
  odbLayout->addWidget(new QLabel(
      QStringLiteral(
          "Note: Import of ODB++ files is a relatively new technology which,\nwhile usable in most "
          "cases, "
          "has not yet been widely tested by Tarnis.\nPlease inspect your board before and after "
          "publishing.\nPlease use Help|Send problem report... if you encounter problems."),
      odb));
  // The two ODB++ pages stay out of fPages. ShowPage puts them in place of Files and Drills while
  // the grid holds an ODB++ job, so the menu needs no commands of its own for them.
  fPageODB = page(QStringLiteral("   ODB++ job contents"), odb);
  dt = new TfraTabDrill(pagLeft);
  fPages[ImportPage::Drills] = page(QStringLiteral("   Drill files and tools"), dt);
  eltODBTools = new QTreeWidget(pagLeft);
  fPageODBTools = page(QStringLiteral("   ODB++ drill tools"), eltODBTools);
  rt = new TfraTabRoute(pagLeft);
  fPages[ImportPage::Outline] = page(QStringLiteral("   Board outline"), rt);
  fraBrd = new TfraProdSpecBrd(pagLeft);
  fraBrd->SetImportMode(true);
  fPages[ImportPage::Specs] = page(QStringLiteral("   Board specifications"), fraBrd);
  auto* stats = new QWidget(pagLeft);
  auto* statsLayout = new QVBoxLayout(stats);
  fraStat = new TfraProdSpecStat(stats);
  fraStat->SetImportMode(true);
  lblNoStats = new QLabel(
      QStringLiteral(
          "An outer contour\nmust be defined\nbefore board statistics\nmay be displayed"),
      stats);
  statsLayout->addWidget(fraStat);
  statsLayout->addWidget(lblNoStats);
  fPages[ImportPage::Stats] = page(QStringLiteral("   Board statistics"), stats);
  auto* opts = new QWidget(pagLeft);
  auto* optsLayout = new QVBoxLayout(opts);
  auto* ident = new QFormLayout;
  edtName = new QLineEdit(opts);
  edtName->setObjectName(QStringLiteral("edtName"));
  edtArt = new QLineEdit(opts);
  edtDescr = new QLineEdit(opts);
  ident->addRow(QStringLiteral("Name"), edtName);
  ident->addRow(QStringLiteral("Article no."), edtArt);
  ident->addRow(QStringLiteral("Description"), edtDescr);
  optsLayout->addLayout(ident);
  fraOpt = new TfraProdSpecOpt(opts);
  fraOpt->SetImportMode(true);
  optsLayout->addWidget(fraOpt, 1);
  fPages[ImportPage::Options] = page(QStringLiteral("   Product ID and options"), opts);

  pnlHelp = new QWidget(splLeft);
  pnlHelp->setObjectName(QStringLiteral("pnlHelp"));
  auto* helpLayout = new QVBoxLayout(pnlHelp);
  helpLayout->setContentsMargins(0, 0, 0, 0);
  lblHelpTitle = new QLabel(QStringLiteral("   Info"), pnlHelp);
  TdmToolBar::StyleTitle(*lblHelpTitle);
  // The viewer's list of keys is taller than a small screen leaves the pane: it scrolls, or the
  // window's least height would grow past the screen.
  auto* helpScroll = new QScrollArea(pnlHelp);
  helpScroll->setFrameShape(QFrame::NoFrame);
  helpScroll->setWidgetResizable(true);
  helpScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lblHelp = new QLabel(helpScroll);
  lblHelp->setTextFormat(Qt::RichText);
  lblHelp->setWordWrap(true);
  lblHelp->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  helpScroll->setWidget(lblHelp);
  helpLayout->addWidget(lblHelpTitle);
  helpLayout->addWidget(helpScroll, 1);
  splLeft->setStretchFactor(0, 3);
  splLeft->setStretchFactor(1, 1);

  pnlViewer = new QWidget(splMain);
  pnlViewer->setObjectName(QStringLiteral("pnlViewer"));
  auto* viewerLayout = new QVBoxLayout(pnlViewer);
  viewerLayout->setContentsMargins(0, 0, 0, 0);
  pagViewer = new QStackedWidget(pnlViewer);
  mg = new TfraMainGraphic(pagViewer);  // hosted as it is; it owns the board
  // Must be added first: index 0 means the board is showing. CloseTextView returns to that index,
  // and eventFilter passes keys and wheel turns to the editor only while it is current.
  pagViewer->addWidget(mg);
  auto* textPane = new QWidget(pagViewer);
  auto* textLayout = new QVBoxLayout(textPane);
  memText = new QPlainTextEdit(textPane);
  memText->setReadOnly(true);
  btnCloseText = new QPushButton(QStringLiteral("Close"), textPane);
  textLayout->addWidget(memText, 1);
  textLayout->addWidget(btnCloseText, 0, Qt::AlignRight);
  pagViewer->addWidget(textPane);
  viewerLayout->addWidget(pagViewer);
  connect(btnCloseText, &QPushButton::clicked, this, &TfrmImport::CloseTextView);

  fraLays = new TfraImportSidebar(splMain);
  fraLays->SetCopperLayers(2);
  // Only the viewer has a stretch factor, so it takes the extra width when the window grows and
  // the two side panes keep theirs.
  splMain->setStretchFactor(0, 0);
  splMain->setStretchFactor(1, 1);
  splMain->setStretchFactor(2, 0);
  splMain->setSizes({380, 900, 220});

  pnlOpenFrom = new QLabel(QStringLiteral("Open files from:"), this);
  pnlOpenFrom->setToolTip(QStringLiteral("Product dimensions\n(size of bound box)"));
  pnlAutolink = new QLabel(QStringLiteral("Autolink:"), this);
  pnlAutolink->setToolTip(QStringLiteral("Current view mode\n(click to change)"));
  pnlSaveTo = new QLabel(QStringLiteral("Save files to:"), this);
  for (QLabel* l : {pnlOpenFrom, pnlAutolink, pnlSaveTo}) statusBar()->addWidget(l, 1);

  // Entering one of these panes with the mouse changes the text of the help panel, through
  // eventFilter and FormMouseEnter.
  for (QWidget* w : {static_cast<QWidget*>(pnlHelp), pnlViewer, static_cast<QWidget*>(fraLays),
                     static_cast<QWidget*>(pnlOpenFrom), static_cast<QWidget*>(pnlAutolink),
                     static_cast<QWidget*>(pnlSaveTo)})
    w->installEventFilter(this);
  mg->installEventFilter(this);
  qApp->installEventFilter(this);  // key preview: the window sees keys before its controls
}

// Makes an action and stores it under its name, which is how Action finds it later. An empty run
// leaves the trigger unconnected, for callers that connect it themselves: the graphic modes, the
// toggles and the commands that bindFrames guards.
QAction* TfrmImport::addAction(const QString& name,
                               const QString& caption,
                               const QString& keys,
                               const QString& hint,
                               std::function<void()> run) {
  auto* a = new QAction(caption, this);
  a->setObjectName(name);
  if (!keys.isEmpty()) a->setShortcut(QKeySequence(keys));
  a->setToolTip(hint);
  a->setStatusTip(hint);
  if (run)
    connect(a, &QAction::triggered, this, ReportingErrors(std::move(run)));  // nothing leaves a slot
  // Adding the action to the window itself keeps its shortcut working even if no menu or bar shows
  // it, as with the commands for layers 1 to 10. The call is qualified because the member of the
  // same name hides the base class's.
  QMainWindow::addAction(a);
  fActions.insert(name, a);
  return a;
}

void TfrmImport::buildActions() {
  addAction(QStringLiteral("actFileNew"), QStringLiteral("New product"), QStringLiteral("Ctrl+N"),
            QStringLiteral("Clear all data and start a new product"), [this] { FileNew(); });
  addAction(QStringLiteral("actFileOpen"), QStringLiteral("Add files"), QStringLiteral("Ctrl+A"),
            QStringLiteral("Add files to the current product"), [this] { FileOpen(); });
  addAction(QStringLiteral("actFilePublish"), QStringLiteral("Publish"), QStringLiteral("Ctrl+P"),
            QStringLiteral("Publish to Product Browser"),
            {});  // publishing comes with its own module part
  addAction(QStringLiteral("actFileSave"), QStringLiteral("Save"), QStringLiteral("Ctrl+S"),
            QStringLiteral("Save the product files to a local hard disk"), {});
  addAction(
      QStringLiteral("actFileMessage"), QStringLiteral("Message to fabricator..."), {},
      QStringLiteral("Enter special information that must\nbe communicated to the fabricator"),
      [this] {
        InputMemo(QStringLiteral("Message to fabricator"),
                  QStringLiteral(
                      "Enter information or remarks which the fabricator should be aware of while "
                      "preparing the product for fabrication."),
                  fRemarks);
      });
  addAction(QStringLiteral("actFileChecklist"), QStringLiteral("Approval checklist..."), {},
            QStringLiteral("Open the approval checklist"), {});
  addAction(QStringLiteral("actFileExit"), QStringLiteral("Exit"), QStringLiteral("Ctrl+Alt+X"),
            QStringLiteral("Close the Import module"), [this] { close(); });

  // An action group is exclusive by default, so ticking one page unticks the former one. ShowPage
  // ticks the right action when code, not the user, changes the page.
  fPageGroup = new QActionGroup(this);
  const struct {
    const char* name;
    const char* caption;
    const char* keys;
    const char* hint;
    ImportPage page;
  } pages[] = {
      {"actOpsFiles", "Files", "Ctrl+F", "Show the list of imported files", ImportPage::Files},
      {"actOpsDrills", "Drills", "Ctrl+D", "Show the list of drill files and drill tools",
       ImportPage::Drills},
      {"actOpsOutline", "Outline", "Ctrl+O",
       "Specify the board outline, cutouts, slots and scoring lines", ImportPage::Outline},
      {"actOpsSpecs", "Specs", "Ctrl+B", "Specify the board specifications", ImportPage::Specs},
      {"actOpsStats", "Stats", "Ctrl+T", "Show board statistics", ImportPage::Stats},
      {"actOpsOpts", "ID && Options", "Ctrl+I", "Specify product identification and options",
       ImportPage::Options},
  };
  // The page is copied into each handler. The table is local to this function, so a reference to
  // its row would dangle by the time the action is triggered.
  for (const auto& p : pages) {
    QAction* a = addAction(QString::fromLatin1(p.name), QString::fromLatin1(p.caption),
                           QString::fromLatin1(p.keys), QString::fromLatin1(p.hint),
                           [this, pg = p.page] { ShowPage(pg); });
    a->setCheckable(true);
    fPageGroup->addAction(a);
  }

  const struct {
    const char* name;
    const char* caption;
    const char* keys;
    const char* hint;
    TGraphicMode mode;
  } modes[] = {
      {"actOpsAlignDrill", "Align drills", "Ctrl+F6", "Align drill files with Gerber files",
       gmDrillAlign},
      {"actOpsPadstack", "Padstack", "Ctrl+F7", "Click on a hole to view padstack details",
       gmPadstack},
      {"actOpsFiducial", "Fiducial", "Ctrl+F8", "Add fiducial marks to the board", gmFiducial},
      {"actOpsBatchNo", "Batch no", "Ctrl+F9",
       "Specify the location of the manufacturer's ID/batch number on the board", gmPlaceBV},
      {"actOpsSymbol", "Symbols", "Ctrl+F10", "Place graphical symbols on the board", gmPlaceUL},
      {"actOpsRemark", "Remarks", "Ctrl+F11", "Add graphical remarks to the board", gmRemark},
      {"actOpsAlignPnp", "Align P&&P", "Ctrl+F12", "Align PnP data with Gerber files", gmPnPAlign},
      {"actOpsAlign356", "Align test points", "Shift+F12",
       "Align test point data (from IPC-D-356 file) with Gerber files", gm356Align},
  };
  // The mode travels in the action's data: GraphicModeAction reads it to switch the editor, and
  // GraphicModeChanged compares it to set the tick. These actions are in no exclusive group,
  // because clicking the ticked one must be able to untick it and leave the mode.
  for (const auto& m : modes) {
    QAction* a = addAction(QString::fromLatin1(m.name), QString::fromLatin1(m.caption),
                           QString::fromLatin1(m.keys), QString::fromLatin1(m.hint), {});
    a->setCheckable(true);
    a->setData(int(m.mode));
    connect(a, &QAction::triggered, this, [this, a] { GraphicModeAction(a); });
  }
  addAction(QStringLiteral("actOpsDelete"), QStringLiteral("Delete"), {},
            QStringLiteral("Delete object"), [this] {
              mg->Graphic().RemoveModeSymbols();
              mg->Graphic().Redraw();
              // Works out afresh whether the delete command still has something to act on, now
              // that symbols are gone.
              GraphicModeChanged();
            });
  addAction(QStringLiteral("actOpsImport"), QStringLiteral("Import board product specs"), {},
            QStringLiteral("Import board specifications from an existing product"), {});
  addAction(QStringLiteral("actOpsCircuitData"), QStringLiteral("Import CircuitData specs"), {},
            QStringLiteral("Import board specifications from a CircuitData file"), {});
  addAction(
      QStringLiteral("actOpsPrototype"), QStringLiteral("Make prototype"), {},
      QStringLiteral(
          "Adds 'Prototype' to the product description\nand sets solder mask and legend colors "
          "and\nsurface finish to the default prototype values"),
      {});

  // The three link modes exclude one another. They share one handler without an argument;
  // LinkModeChosen looks up which of them is ticked.
  fLinkGroup = new QActionGroup(this);
  for (const auto& [name, caption, keys, hint] :
       {std::tuple{"actConfigLinkName", "Autolink by file names", "Ctrl+Alt+N",
                   "Link files to layers with best guess from file names"},
        std::tuple{"actConfigLinkFilter", "Autolink by filter", "Ctrl+Alt+F",
                   "Link files to layers using best matching link filter"},
        std::tuple{"actConfigLinkOff", "Autolinking off", "Ctrl+Alt+Q",
                   "Disable the autolinking feature"}}) {
    QAction* a = addAction(QString::fromLatin1(name), QString::fromLatin1(caption),
                           QString::fromLatin1(keys), QString::fromLatin1(hint),
                           [this] { LinkModeChosen(); });
    a->setCheckable(true);
    fLinkGroup->addAction(a);
  }
  QAction* outline = addAction(
      QStringLiteral("actConfigLinkOutline"), QStringLiteral("Automatic outline enabled"), {},
      QStringLiteral("Automatically define board outline\n(outer and inner contours), if possible"),
      {});
  outline->setCheckable(true);
  outline->setChecked(true);
  // Connected after the tick is set, so the first caption stays as written above and must agree
  // with that initial state. ShowPage reads the tick when the outline page opens.
  connect(outline, &QAction::toggled, this, [outline](bool on) {
    outline->setText(QStringLiteral("Automatic outline ") +
                     (on ? QStringLiteral("enabled") : QStringLiteral("disabled")));
  });
  addAction(QStringLiteral("actConfigLinkMap"), QStringLiteral("Create filter as mapped"),
            QStringLiteral("Ctrl+M"),
            QStringLiteral("Create a link filter from current\nfile-to-layer mapping"), [this] {
              const TDrillFiles& d = dt->Files();
              fg->Grid().CreateFilter(float(d.HistoryScale), d.HistoryRotate, d.HistoryMirror);
            });
  addAction(QStringLiteral("actConfigLinkMgr"), QStringLiteral("Manage link filters"),
            QStringLiteral("Ctrl+L"), QStringLiteral("Open the link filter manager"), [this] {
              ManageFilters(fServices.access);
              fg->Grid().RefreshFilters();
            });
  // Makes a tickable setting. It listens to toggled, not triggered, so the setting also follows
  // when code changes the tick.
  const auto toggle = [this](const char* name, const char* caption, const char* keys,
                             const char* hint, std::function<void(bool)> set) {
    QAction* a = addAction(QString::fromLatin1(name), QString::fromLatin1(caption),
                           QString::fromLatin1(keys), QString::fromLatin1(hint), {});
    a->setCheckable(true);
    connect(a, &QAction::toggled, this, std::move(set));
  };
  toggle("actConfigHideLinked", "Hide linked files", "Ctrl+Alt+L",
         "In the file list, hide files which\nare already linked to a layer",
         [this](bool on) { fg->Grid().SetHideLinked(on); });
  toggle("actConfigHideImg", "Hide non-image files", "Ctrl+Alt+I",
         "In the file list, hide files\nthat are not image files",
         [this](bool on) { fg->Grid().SetHideNonImg(on); });
  toggle("actConfigHideCommon", "Hide common part of file names", "Ctrl+Alt+C",
         "In the file list, hide the\ncommon part of file names", [this](bool on) {
           fg->Grid().SetHideCommon(on);
           dt->SetCommonName(on ? fg->Grid().CommonPartOfFileNames() : QString());
         });
  toggle("actConfigHideLeft", "Hide left sidebar", {}, "Hide the left sidebar",
         [this](bool on) { pnlLeft->setVisible(!on); });
  toggle("actConfigHideRight", "Hide right sidebar", {}, "Hide the right sidebar",
         [this](bool on) { fraLays->setVisible(!on); });
  addAction(QStringLiteral("actConfigOptions"), QStringLiteral("Options"), {},
            QStringLiteral("Edit settings and options for the Import module"),
            [this] { ConfigOptions(); });

  addAction(QStringLiteral("actHelpQuick"), QStringLiteral("Quick help"), QStringLiteral("F1"),
            QStringLiteral("Show online help"), [this] { HelpQuick(); });
  addAction(QStringLiteral("actHelpManual"), QStringLiteral("User manual"), QStringLiteral("F2"),
            QStringLiteral("Open the PDF user manual"), [this] {
              // The manual lies beside the program, and its name is the full program name with
              // .pdf appended: a program app.exe has the manual app.exe.pdf.
              const QString pdf = QCoreApplication::applicationFilePath() + QStringLiteral(".pdf");
              if (fServices.openDocument) fServices.openDocument(pdf);
            });
  addAction(QStringLiteral("actHelpAssist"), QStringLiteral("Request assistance..."), {},
            QStringLiteral("Get help importing your files\nfrom a Tarnis engineer"), {});
  addAction(QStringLiteral("actHelpSupport"), QStringLiteral("Interactive support..."), {}, {},
            [this] { TdlgTeamViewer::Execute(fServices.access); });
  addAction(QStringLiteral("actHelpBug"), QStringLiteral("Send problem report..."), {},
            QStringLiteral("Send a problem report to Tarnis Support"), [this] { HelpBug(); });
  addAction(QStringLiteral("actHelpAbout"), QStringLiteral("About"), {},
            QStringLiteral("Show program information"), [this] { HelpAbout(); });

  addAction(QStringLiteral("actIntOrig"), QStringLiteral("Output original files"), {},
            QStringLiteral(
                "Saves the original input files\nto the Test Path\nas a zip file named 410000*"),
            {});
  addAction(QStringLiteral("actIntUnzipped"), QStringLiteral("Output unzipped files"), {},
            QStringLiteral(
                "Saves the unzipped output files\nto the Test Path\nwith files named 510000*\n"),
            {});
  addAction(QStringLiteral("actIntCopy"), QStringLiteral("Copy specs"), {},
            QStringLiteral("Copy board specifications to clipboard"), [this] {
              // Brings the product up to date with the board first; otherwise the clipboard would
              // receive the figures from before the latest change.
              UpdateProductFromBoard();
              QGuiApplication::clipboard()->setText(fProd->ProductInfo());
            });
  addAction(QStringLiteral("actIntInspector"), QStringLiteral("QEL Inspector"), {},
            QStringLiteral("Opens the current board\nin the QEL Object Inspector"),
            [this] { TdlgQelInspector::Execute(mg->Graphic().Board()); });

  // The tag selects the case in LayerCommand. Top, bottom, all and none have cases of their own;
  // contour and drill fall through to the default there, which uses the sidebar item named in the
  // last column.
  const struct {
    const char* name;
    const char* caption;
    const char* keys;
    int tag;
    const char* item;
  } layers[] = {
      {"actLayTop", "Show top layers", "Ctrl+Alt+T", 1280, "mnuLayerTop"},
      {"actLayBot", "Show bottom layers", "Ctrl+Alt+B", 1281, "mnuLayerBottom"},
      {"actLayAll", "Show all layers", "Ctrl+Alt+A", 0, "mnuLayerAll"},
      {"actLayNone", "Hide all layers", "Ctrl+Alt+H", -1, "mnuLayerNone"},
      {"actLayContour", "Show contour", "Ctrl+Alt+O", 256, "mnuLayerContour"},
      {"actLayDrill", "Show drills", "Ctrl+Alt+D", 512, "mnuLayerDrill"},
  };
  for (const auto& l : layers)
    addAction(QString::fromLatin1(l.name), QString::fromLatin1(l.caption),
              QString::fromLatin1(l.keys), {},
              [this, tag = l.tag, item = QString::fromLatin1(l.item)] { LayerCommand(tag, item); });
  // The shortcut uses the last digit of the number, so layer 3 is on Ctrl+Alt+3 and layer 10 on
  // Ctrl+Alt+0.
  for (int n = 1; n <= 10; ++n)
    addAction(QStringLiteral("actLay%1").arg(n), QStringLiteral("Show layer %1").arg(n),
              QStringLiteral("Ctrl+Alt+%1").arg(n % 10), {},
              [this, n] { LayerCommand(n, QStringLiteral("mnuLayer%1").arg(n)); });
}

void TfrmImport::buildMenusAndBars() {
  // Fills a menu or a tool bar from action names, a null entry giving a separator. The names are
  // looked up at once, so the actions must have been created before.
  const auto fill = [this](auto* target, std::initializer_list<const char*> names) {
    for (const char* n : names) {
      if (!n)
        target->addSeparator();
      else
        target->addAction(Action(QString::fromLatin1(n)));
    }
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  fill(file, {"actFileNew", "actFileOpen", nullptr, "actFilePublish", "actFileSave", nullptr,
              "actFileMessage", "actFileChecklist", nullptr, "actFileExit"});
  QMenu* actions = menuBar()->addMenu(QStringLiteral("&Actions"));
  fill(actions,
       {"actOpsFiles",   "actOpsDrills", "actOpsOutline",    "actOpsSpecs",       "actOpsStats",
        "actOpsOpts",    nullptr,        "actOpsAlignDrill", "actOpsPadstack",    "actOpsFiducial",
        "actOpsBatchNo", "actOpsSymbol", "actOpsRemark",     "actOpsAlignPnp",    "actOpsAlign356",
        "actOpsDelete",  nullptr,        "actOpsImport",     "actOpsCircuitData", "actOpsPrototype",
        nullptr,         "actLayTop",    "actLayBot",        "actLayAll",         "actLayNone",
        "actLayContour", "actLayDrill"});
  QMenu* config = menuBar()->addMenu(QStringLiteral("&Configure"));
  fill(config, {"actConfigLinkName", "actConfigLinkFilter", "actConfigLinkOff",
                "actConfigLinkOutline", nullptr, "actConfigLinkMap", "actConfigLinkMgr", nullptr,
                "actConfigHideLinked", "actConfigHideImg", "actConfigHideCommon",
                "actConfigHideLeft", "actConfigHideRight", nullptr, "actConfigOptions"});
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  fill(help, {"actHelpQuick", "actHelpManual", nullptr, "actHelpAssist", "actHelpSupport",
              "actHelpBug", nullptr, "actHelpAbout"});

  const auto bar = [this, &fill](const char* title, std::initializer_list<const char*> names) {
    QToolBar* b = addToolBar(QString::fromLatin1(title));
    b->setObjectName(QString::fromLatin1(title));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fill(b, names);
    TdmToolBar::StyleBar(*b);
    return b;
  };
  bar("Product Actions", {"actFileOpen", "actFilePublish", "actFileSave", "actFileNew"});
  QToolBar* imports =
      bar("Import Actions",
          {"actOpsFiles", "actOpsDrills", "actOpsOutline", "actOpsSpecs", "actOpsStats",
           "actOpsOpts", nullptr, "actOpsFiducial", "actOpsAlignPnp", "actOpsPadstack",
           "actOpsBatchNo", "actOpsSymbol", "actOpsRemark", nullptr, "actOpsDelete"});
  {
    // The two alignments share one button; its menu offers both.
    QAction* pnp = Action(QStringLiteral("actOpsAlignPnp"));
    auto* align = new QToolButton(imports);
    align->setObjectName(QStringLiteral("btnAlign"));
    align->setText(QStringLiteral("Align"));
    align->setToolButtonStyle(Qt::ToolButtonTextOnly);
    align->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(align);
    menu->addAction(pnp);
    menu->addAction(QStringLiteral("Align test pads"),
                    [this] { Action(QStringLiteral("actOpsAlign356"))->trigger(); });
    align->setMenu(menu);
    // The button is placed in front of the Align P&P action, which must still be in the bar to
    // mark the spot. Only then is the action taken out of the bar; it stays in the Actions menu
    // and in the button's own menu.
    imports->insertWidget(pnp, align);
    imports->removeAction(pnp);
  }
  bar("Configure", {"actConfigLinkName", "actConfigLinkFilter", "actConfigLinkOff", nullptr,
                    "actConfigHideLinked", "actConfigHideImg", "actConfigHideCommon", nullptr,
                    "actConfigOptions"});
  bar("Help",
      {"actFileExit", "actHelpManual", nullptr, "actHelpQuick", "actHelpAssist", "actHelpSupport"});
  QToolBar* internal =
      bar("Internal use only", {"actIntOrig", "actIntUnzipped", "actIntCopy", "actIntInspector"});
  // Replaces the title as object name. ApplyUserRights finds the bar by this name in order to show
  // or hide it, so the two strings must stay the same.
  internal->setObjectName(QStringLiteral("barInternal"));
  TdmToolBar::WrapBars(*this);
}

void TfrmImport::bindFrames() {
  TFileGrid& grid = fg->Grid();
  // Runs a handler body and turns an Exception into an error message, so that it does not travel
  // on into the frame that raised the event. Handlers capture a copy, because this local is gone
  // when bindFrames returns. Exceptions of other types still pass through.
  const auto guarded = [this](auto&& body) {
    try {
      body();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  };
  grid.OnLinkFile = [this, guarded](QBuffer& s, const QString& n, int32_t id, int32_t nl,
                                    int32_t pl, TFileType ft, bool& ok, int32_t& actual) {
    // Cleared before the guarded call, so that a handler that throws leaves the grid with the
    // answer that the file was not linked.
    ok = false;
    guarded([&] { LinkFileToLayer(s, n, id, nl, pl, ft, ok, actual); });
  };
  grid.OnReplaceFile = [this, guarded](QBuffer& s, const QString& n, int32_t id, int32_t nl,
                                       int32_t pl, TFileType ft, bool& ok, int32_t& actual) {
    ok = false;
    guarded([&] { ReplaceFile(s, n, id, nl, pl, ft, ok, actual); });
  };
  grid.OnShowImage = [this, guarded](QBuffer& s, const QString& n, int32_t id, TFileType ft,
                                     bool& viewed) {
    guarded([&] { ShowImage(s, n, id, ft, viewed); });
  };
  grid.OnShowTwoImages = [this, guarded](QBuffer& a, QBuffer& b, const QString& na,
                                         const QString& nb, int32_t ia, int32_t ib, TFileType fa,
                                         TFileType fb, bool& viewed) {
    guarded([&] { ShowTwoImages(a, b, na, nb, ia, ib, fa, fb, viewed); });
  };
  grid.OnShowText = [this](QIODevice& s) { ShowText(s); };
  grid.OnClearImage = [this] { ClearImage(); };
  grid.OnBeforeAutoLink = [this] { BeforeAutoLink(); };
  grid.OnAfterAutoLink = [this, guarded] { guarded([&] { AfterAutoLink(); }); };
  grid.OnBoardSpecs = [this](QIODevice& s) { LoadBoardSpecs(s); };
  grid.OnDepthChange = [this](int32_t id, int32_t depth) { DrillDepthChanged(id, depth); };
  grid.OnLayersReq = [this] { LayersRequest(); };
  grid.OnResetColors = [this] { mg->Graphic().ResetColors(); };
  grid.OnSetBoardLayerCount = [this](int32_t n) { SetBoardLayerCount(n); };
  grid.View.CopyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
  grid.OnFilePopupPosReq = [this](QPoint& p) { p = mg->mapToGlobal(QPoint(0, 0)); };
  fg->OnHelpChanged = [this](QWidget*) { ShowQuickHelp(fg->Grid().HelpState(), QString()); };

  dt->OnDepthChange = [this](int32_t id, int32_t depth) { DrillDepthChanged(id, depth); };
  dt->OnLayersReq = [this](QObject*) { LayersRequest(); };
  dt->OnDrillScale = [this](QObject* s) { DrillScaled(s); };
  dt->OnPlugTool = [this](int32_t d, int32_t t, int32_t l, bool r) { PlugTool(d, t, l, r); };
  dt->OnShowDrillImage = [this](int32_t l, bool v) { ShowDrillImage(l, v); };
  dt->OnShowTool = [this](int32_t l, int32_t t, bool v) { ShowTool(l, t, v); };
  dt->OnToolChange = [this](int32_t f, int32_t t, int32_t s, bool p) { ToolChanged(f, t, s, p); };
  dt->OnToolListChange = [this](int32_t f, const QString& l) { ToolListChanged(f, l); };
  dt->OnHelp = [this](int context) { ShowQuickHelp(context, QString()); };

  mg->OnParentMouseEnter = [this] { FormMouseEnter(mg); };  // the editor's mode changed its help
  if (TQelViewer* v = mg->Viewer())
    v->OnShowLayer = [this](TQelLayerItem* layer) { ViewerShowLayer(layer); };

  TMainGraphic& g = mg->Graphic();
  g.SetZoomMargin(2500000);
  g.OnGModeChange = [this](void*) { GraphicModeChanged(); };
  // A new pick in the graphic drops the selected rows of the route list, so that list and board do
  // not show two selections.
  g.OnBeforeSelection = [this](void*) { rt->ClearSelection(); };
  g.OnAfterSelection = [this](void*, TChainTypes types, int size) {
    // A size above 500000 nm, which is 0.5 mm, is taken over as the cutter diameter: 1600000 sets
    // 1.6 mm. A smaller one leaves the box as it was. The buttons are then set by the kinds of
    // chain selected.
    if (size > 500000) rt->SetCutterDia(size);
    rt->EnableRouteButtons(types);
  };
  g.OnAutoContour = [this](void*, const QString& info, int mode, int dia) {
    AutoContourDone(info, mode, dia);
  };
  // A route layer read back (the "---" file of a package) becomes routes, tool by tool.
  g.OnForceContour = [this](void* sender) {
    const auto* brush = static_cast<const TQelShBasic*>(sender);  // the editor's round brush
    const ReadBackRoute r = RouteOfRouteTool(brush->Tag(), brush->Width(), fDefaultRout);
    AddRoutes(r.mode, r.dia, r.plated, 0);
    // The buttons go off as they do after a click on one of them, until the next selection turns
    // them on.
    rt->DisableRouteButtons();
  };
  g.OnAddNotationMarkLayer = [this](bool isTop, int) {
    fraLays->Link(isTop ? 769 : 1025,
                  isTop ? QStringLiteral("Marks silk top") : QStringLiteral("Marks silk bottom"),
                  0);
    // Marks on a side without legend are printed only when the product orders a legend there.
    if (fProd && (isTop ? fProd->LegendTopID() : fProd->LegendBotID()) <= 2) {
      // ResetProduct stores id 2 together with the name None, so an id of 2 or less counts as no
      // legend; a legend already chosen keeps its colour. Id and name are separate fields and must
      // be set together, which is why the name is fetched for this code.
      constexpr int32_t kWhite = 5;
      const QString name = TtrnProduct::SpecCodeName(0, kWhite);
      if (isTop)
        fProd->SetLegendTopID(kWhite), fProd->SetLegendTopName(name);
      else
        fProd->SetLegendBotID(kWhite), fProd->SetLegendBotName(name);
      fraBrd->SetProduct(fProd.get());
    }
    UpdateProductFromBoard();
  };
  g.OnMirror = [this](void*) {
    fViewMirrored = !fViewMirrored;  // each report turns the view over
    fraLays->ShowSide(fViewMirrored);
  };
  g.OnShowTopLayer = [this](void*) {
    fraLays->TriggerAt({}, QStringLiteral("mnuLayerTop"));
    ApplyVisibleLayers();
  };
  g.OnShowBotLayer = [this](void*) {
    fraLays->TriggerAt({}, QStringLiteral("mnuLayerBottom"));
    ApplyVisibleLayers();
  };
  g.OnShowSymbols = [this](void* sender) {
    // Remarks have a layer of their own, 4096; other symbols go to 4099. The sender tells which of
    // the two was drawn on, and a null sender counts as the second. The layer is linked and
    // switched on so that the new symbol shows.
    const int32_t id = sender && sender == mg->Graphic().LayRemark() ? 4096 : 4099;
    fraLays->Link(id, QString(), 0);
    fraLays->SetVisibility(id, true);
    ApplyVisibleLayers();
  };
  g.OnRequestDrillDepth = [this](int layer, int& depth) {
    // With an ODB++ job loaded the depth comes from the job; otherwise the drill page knows it.
    depth = fODBJob ? ODBDrillDepth(*fODBJob, layer) : dt->DepthOfLayer(layer);
  };
  g.OnRequestProductInfo = [this](QString& build, int& finish) {
    // An empty name and a finish of 0 are the answers while there is no product or, for the name,
    // while no style has been chosen.
    build = fProd && fProd->StyleID() > 0 ? fProd->StyleName() : QString();
    finish = fProd ? fProd->FinishID() : 0;
  };

  rt->OnActiveLayerSelect = [this](QObject*, int32_t layer) {
    // The layer is 0 when the outline page has nothing chosen in its layer box.
    mg->Graphic().SetActiveLayer(layer);
    mg->Graphic().Redraw();
  };
  rt->OnAddRoutes = [this](QObject*, int mode, int32_t dia, bool plated, int32_t depth) {
    AddRoutes(mode, dia, plated, depth);
  };
  rt->OnDeleteRoutes = [this](QObject*, const QString& ids, bool empty) {
    DeleteRoutes(ids, empty);
  };
  rt->OnHighlightRoutes = [this](QObject*, const QString& ids, bool) {
    mg->Graphic().HighlightRoutes(ids);
  };
  rt->OnLayersReq = [this](QObject*, QString& csv) { csv = fraLays->VisibleLayers(); };
  rt->OnHelp = [this](int context) { ShowQuickHelp(context, QString()); };

  // From here on the commands that buildActions left without a handler are connected, each with
  // the guard around it.
  connect(Action(QStringLiteral("actFilePublish")), &QAction::triggered, this,
          [this, guarded] { guarded([&] { FilePublish(); }); });
  connect(Action(QStringLiteral("actFileSave")), &QAction::triggered, this,
          [this, guarded] { guarded([&] { FileSave(); }); });
  connect(Action(QStringLiteral("actOpsImport")), &QAction::triggered, this,
          [this, guarded] { guarded([&] { OpsImportSpecs(); }); });
  connect(Action(QStringLiteral("actOpsCircuitData")), &QAction::triggered, this,
          [this, guarded] { guarded([&] { OpsCircuitData(); }); });
  connect(Action(QStringLiteral("actOpsPrototype")), &QAction::triggered, this,
          [this, guarded] { guarded([&] { OpsPrototype(); }); });
  connect(Action(QStringLiteral("actHelpAssist")), &QAction::triggered, this,
          [this, guarded] { guarded([&] { HelpAssist(); }); });
  connect(Action(QStringLiteral("actIntOrig")), &QAction::triggered, this,
          [this, guarded] { guarded([&] { IntOrig(); }); });
  connect(Action(QStringLiteral("actIntUnzipped")), &QAction::triggered, this,
          [this, guarded] { guarded([&] { IntUnzipped(); }); });
  connect(Action(QStringLiteral("actFileChecklist")), &QAction::triggered, this,
          [this, guarded] { guarded([&] { ShowChecklist(); }); });

  fraBrd->OnDepthsReq = [this](QObject*) { return GetDrillDepths(); };
  // A minimum edited by hand puts the state at 1, the value that ResetProduct also uses when
  // estimates are disabled.
  connect(fraStat, &TfraProdSpecStat::OnEditMins, this, [this] { fMinFeatureState = 1; });

  fraLays->OnColor = [this](QObject* item, int32_t id, int32_t& color) {
    LayerColorChange(item, id, color);
  };
  fraLays->OnColorReset = [this](QObject* item) { LayerColorsReset(item); };
  fraLays->OnCuCount = [this](QObject* sender) { CopperCountChanged(sender); };
  fraLays->OnVisChange = [this](QObject*) { LayerVisibilityChanged(); };
  fraLays->OnMouseEnter = [this](QObject*) { FormMouseEnter(fraLays); };

  // textChanged also fires when code fills or clears the field, so product and caption follow in
  // both cases. ResetProduct relies on this and creates the new product before it clears the three
  // fields.
  connect(edtName, &QLineEdit::textChanged, this, [this](const QString& s) {
    if (fProd) fProd->SetName(s);
    UpdateCaption();
  });
  connect(edtArt, &QLineEdit::textChanged, this, [this](const QString& s) {
    if (fProd) fProd->SetArticle(s);
  });
  connect(edtDescr, &QLineEdit::textChanged, this, [this](const QString& s) {
    if (fProd) fProd->SetDescription(s);
  });

  // The parser asks its questions through these callbacks, so the dialogs, the sidebar and the
  // text view stay with the window. They are set once and survive every change of product, since
  // ResetProduct resets the parser instead of making a new one.
  TImportParser& p = *fParser;
  p.PnPImport = [](QIODevice& str, TCompLayers& lays, TQelPoint size, bool bottom) {
    return TdlgPnPImport::Execute(str, lays, size, bottom, true);
  };
  p.BOMImport = [](QIODevice& str, TCompLayers& lays, TQelPoint sw) {
    QString fn;
    return TdlgBOMImport::Execute(&str, lays, sw, fn, true);
  };
  p.AskApertureTable = [this](QString& apt, const QString& name, const QString& missing) {
    return SpecifyApertureTable(apt, name, &fg->Grid().ImportFiles(), missing);
  };
  p.AskCoordinateFormat = [](QString& statements) { return ::AskCoordinateFormat(statements); };
  p.ShowReport = [](const QString& caption, const QString& text) {
    ShowMsg(text, MsgKind::Warning, {}, false, caption);
  };
  p.LinkInSidebar = [this](int32_t layer, const QString& name) { fraLays->Link(layer, name, 0); };
  p.CloseTextView = [this] { CloseTextView(); };
  // Calls must come in pairs, true and then false. The cursors are stacked, so a missing false
  // would leave the hourglass on, and a surplus one would take away somebody else's.
  p.Busy = [](bool busy) {
    if (busy)
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QGuiApplication::restoreOverrideCursor();
  };
}

// --- showing and settings ----------------------------------------------------------------------

void TfrmImport::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window gets further show events after being hidden or minimised. FormShow sets the flag, so
  // the set-up below runs for the first one only.
  if (fInitialized) return;
  FormShow();
  // The warnings wait for the show to return: a message box's event loop inside the show would
  // run deferred deletions of widgets the window is showing. Posted after FormShow, whose own
  // processEvents would run them at once.
  QMetaObject::invokeMethod(
      this,
      [this] {
        WarnAdminNetworkPaths();
        if (!(fServices.access && fServices.access->AllowPublish()))
          ShowMsg(
              QStringLiteral("You do not have publish rights.\r\nSome functionality is disabled."),
              MsgKind::Warning);
      },
      Qt::QueuedConnection);
}

// Sets up the window on its first show, in an order the steps depend on. ReadSettings supplies
// fDisableEstimates, which ResetProduct turns into its starting states, and ApplyUserRights
// supplies the caption base, which ResetProduct's call of UpdateCaption needs. Both must therefore
// run before the product is made.
void TfrmImport::FormShow() {
  ShowPage(ImportPage::Files);
  fMRPProdNr.clear();
  TIniFile ini(ConfigIniPath());
  ini.WriteInteger(QStringLiteral("Login"), QStringLiteral("Bld"), GetBuildNumber());
  ReadSettings();
  ApplyUserRights();
  ResetProduct();
  mg->Graphic().SetGraphicMode(gmPadstack);
  mg->Clear();
  // No access service counts as offline, and the two help commands that need a connection are
  // hidden.
  const bool offline = !fServices.access || fServices.access->OfflineMode();
  Action(QStringLiteral("actHelpQuick"))->setVisible(!offline);
  Action(QStringLiteral("actHelpBug"))->setVisible(!offline);
  // From now on FileOpen and the start-up file dialog are allowed; both do nothing while the flag
  // is false.
  fInitialized = true;
  ShowQuickHelp(1000, QString());
  bool given = false;
  for (const QString& arg : fServices.commandLine) given = given || QFileInfo(arg).isFile();
  if (!given) return;
  // Files named on the command line take the place of the start-up file dialog. ReadSettings has
  // just loaded this flag from the settings, so it can be overruled only after that call.
  fShowOpenFiles = false;
  // A large job takes seconds: the window is drawn, with its title, before the files are read,
  // rather than standing as an empty grey box until they are.
  QMetaObject::invokeMethod(
      this,
      [this] {
        repaint();
        AddCommandLineFiles();
      },
      Qt::QueuedConnection);
}

void TfrmImport::ReadSettings() {
  TIniFile ini(ConfigIniPath());
  const ImportSettings s = ImportSettings::Read(ini, fWorkingDir);
  // Only a remembered folder (mode 1, the default here as when closing writes it) is the last one.
  fMRUPath = ini.ReadInteger(kImport, QStringLiteral("LoadMode"), 1) == 1   ? s.LoadPath
             : ini.ReadInteger(kImport, QStringLiteral("SaveMode"), 1) == 1 ? s.SavePath
                                                                            : fWorkingDir;
  TFileGrid& grid = fg->Grid();
  grid.SetNameLinking(s.NameLinking);
  bool autoLink = s.AutoLink;
  // Linking by name and linking by filter exclude each other. If both are stored, the name wins,
  // and the stored AutoLink is switched off so that the next reader of the settings, such as
  // ConfigOptions, finds the same mode.
  if (s.NameLinking) {
    ini.WriteBool(kImport, QStringLiteral("AutoLink"), false);
    autoLink = false;
  }
  grid.SetAutoLink(autoLink);
  // setChecked moves the tick without emitting triggered, so LinkModeChosen does not run here; the
  // grid has been set directly above. ConfigOptions uses trigger for the opposite reason.
  Action(s.NameLinking ? QStringLiteral("actConfigLinkName")
         : autoLink    ? QStringLiteral("actConfigLinkFilter")
                       : QStringLiteral("actConfigLinkOff"))
      ->setChecked(true);
  grid.SetNOR01(false);
  fParser->ShowWarnings = s.ShowWarnings;
  fShowOpenFiles = s.OpenFiles;
  fDisableEstimates = s.DisableEstimates;
  // DefaultFolder takes fMRUPath into account, so both texts are made after that path has been
  // set.
  pnlOpenFrom->setText(QStringLiteral("Open files from: ") + DefaultFolder(false));
  pnlSaveTo->setText(QStringLiteral("Save files to: ") + DefaultFolder(true));
}

// Loads the defaults for finish, solder mask, legend and cutter. ResetProduct calls it for each
// new product and ConfigOptions after the dialog. The cutter goes to three places that must agree:
// the outline page, the graphic, and fDefaultRout, which is used when a route layer is read back.
void TfrmImport::ReadDefaults() {
  const ImportSettings s = ImportSettings::Read(TIniFile(ConfigIniPath()), fWorkingDir);
  fDefaultFinish = s.DefaultFinish;
  fDefaultSolder = s.DefaultSolder;
  fDefaultLegend = s.DefaultLegend;
  fDefaultRout = CutterDiameterNm(s.DefaultContour);
  rt->SetCutterDia(fDefaultRout);
  mg->Graphic().SetDefaultRout(fDefaultRout);
}

// Reads the settings on each call instead of keeping a copy, so a mode or path changed in the
// options dialog counts at once. save selects which pair of mode and path is used; the recent,
// working and documents folders are passed along for the modes that need them.
QString TfrmImport::DefaultFolder(bool save) const {
  const ImportSettings s = ImportSettings::Read(TIniFile(ConfigIniPath()), fMRUPath);
  return DefaultFolderFor(save ? s.SaveMode : s.LoadMode, save ? s.SavePath : s.LoadPath, fMRUPath,
                          fWorkingDir, GetDocumentsFolder());
}

// Shows, hides and enables commands by the user's rights. A missing access service gives neither
// publish nor office rights, so the code below needs no further null checks for those two. Without
// publish rights the specification, statistics and options commands disappear and measuring is
// switched off.
void TfrmImport::ApplyUserRights() {
  fg->Grid().RefreshFilters();
  TdmAccessZIV* a = fServices.access;
  const bool publish = a && a->AllowPublish();
  const bool office = a && a->AllowOffice();
  Action(QStringLiteral("actFilePublish"))->setVisible(publish);
  Action(QStringLiteral("actFilePublish"))->setEnabled(publish);
  for (const char* n : {"actOpsSpecs", "actOpsStats", "actOpsOpts", "actHelpAssist"})
    Action(QString::fromLatin1(n))->setVisible(publish);
  mg->Graphic().SetDisableMeasure(!publish);
  if (QToolBar* internal = findChild<QToolBar*>(QStringLiteral("barInternal")))
    internal->setVisible(office);
  // Hiding the bar does not disable the actions on it, so they are switched off one by one as
  // well.
  for (const char* n : {"actIntOrig", "actIntUnzipped", "actIntCopy", "actIntInspector"})
    Action(QString::fromLatin1(n))->setEnabled(office);
  fParser->Office = office;
  fraBrd->AllowCustomStackupFetch(office);  // another product's stack-up, by its number
  const bool loggedIn = a && a->LoggedIn() && !a->OfflineMode();
  // Licence number and user name are read only when logged in and online; otherwise the caption
  // gets 0 and an empty name.
  fCaptionBase =
      ImportCaptionBase(fServices.appTitle, fServices.preRelease, loggedIn,
                        loggedIn ? a->UserLicenseID() : 0, loggedIn ? a->UserName() : QString());
  const int32_t office_id = a ? a->UserOfficeID() : 0;
  Action(QStringLiteral("actHelpSupport"))->setVisible(office_id == 1 || office_id == 3);
  UpdateCaption();
}

// Called from several places, some of them before a product exists; the name part is then empty.
void TfrmImport::UpdateCaption() {
  if (fCaptionBase.isEmpty()) return;  // before the rights, the form's own caption stays
  setWindowTitle(ImportCaption(fCaptionBase, fProd ? edtName->text() : QString()));
}

// Starts a new product and resets the state that belongs to it. Files, drills, board, routes and
// sidebar are left alone; FileNew clears those itself after this call.
void TfrmImport::ResetProduct() {
  ReadDefaults();
  fUnsaved = false;
  fParser->Reset();
  ForgetLeadingZerosOmitted();  // a new customer's drill files are asked about afresh
  // ConfigOptions sets the same pair of starting values from the same flag, so a change here
  // belongs there too.
  fMinFeatureState = fDisableEstimates ? 1 : -1;
  fMinHoleClearState = fDisableEstimates ? 0 : -1;
  fraStat->lblEstimateInfo->hide();
  UpdateLinkModeText();
  fRemarks.clear();
  fdlgChecklist.reset();
  // The former product is destroyed by this assignment. The three frames were given its raw
  // pointer, so the loop below must hand them the new one before any of them uses it.
  fProd = std::make_unique<TtrnProduct>();
  fProd->SetProdTypeID(1);
  fProd->SetLegendTopID(2);
  fProd->SetLegendBotID(2);
  fProd->SetSolderTopID(2);
  fProd->SetSolderBotID(2);
  fProd->SetFinishID(2);
  // The names are kept apart from the ids, so each field just set to id 2 also needs its text. The
  // loop goes through the setters as member pointers.
  for (auto set : {&TtrnProduct::SetLegendTopName, &TtrnProduct::SetLegendBotName,
                   &TtrnProduct::SetSolderTopName, &TtrnProduct::SetSolderBotName,
                   &TtrnProduct::SetFinishName})
    (fProd.get()->*set)(QStringLiteral("None"));
  fProd->SetStackupName(QStringLiteral("Choose stackup -->"));
  for (ProdSpecTypeFrame* f :
       {static_cast<ProdSpecTypeFrame*>(fraBrd), static_cast<ProdSpecTypeFrame*>(fraStat),
        static_cast<ProdSpecTypeFrame*>(fraOpt)}) {
    f->SetProduct(fProd.get());
    f->EnableProductControls(true);
  }
  // Called again for the statistics frame with one more fact: more than one route in the list
  // means the board could be a panel.
  fraStat->EnableProductControls(true, rt->CouldBePanel());
  for (QLineEdit* e : {edtName, edtArt, edtDescr}) e->clear();
  fBrdSpecSID = 0;
  CloseTextView();
  UpdateCaption();
}

void TfrmImport::UpdateLinkModeText() {
  pnlAutolink->setText(LinkModeText());
  pnlAutolink->setToolTip(pnlAutolink->text());
}

// Hands the grid's state to the global function of the same name, which does the wording. Without
// the leading colons the call would find this member instead.
QString TfrmImport::LinkModeText() const {
  const TFileGrid& g = fg->Grid();
  return ::LinkModeText(g.IsODB(), g.CommonName(), g.NameLinking(), g.NameLinkText(), g.AutoLink(),
                        g.FilterName());
}

// Takes those arguments that name existing files and ignores the rest. The result tells whether
// there were such files, not whether the grid took them, and AfterFilesAdded runs in either case.
bool TfrmImport::AddCommandLineFiles() {
  QStringList files;
  for (const QString& arg : fServices.commandLine)
    if (QFileInfo(arg).isFile()) files << arg;
  if (files.isEmpty()) return false;
  const QString folder = addAndLink(fg->Grid(), mg->Graphic(), files);
  if (!folder.isEmpty()) fMRUPath = folder;
  AfterFilesAdded();
  pnlOpenFrom->clear();
  return true;
}

// Adds the files and returns false, leaving the recent folder as it was, when the grid took none.
// The sidebar is kept quiet while files are linked one by one.
bool TfrmImport::AddFiles(const QStringList& files) {
  WaitCursor wait;
  fraLays->SetQuiet(true);
  // Ends the quiet on every way out, the early return and exceptions included. Locals go in
  // reverse order, so AfterFilesAdded still runs quietly and the sidebar is back to normal before
  // the hourglass goes.
  const auto loud = qScopeGuard([this] { fraLays->SetQuiet(false); });
  const QString folder = addAndLink(fg->Grid(), mg->Graphic(), files);
  if (folder.isEmpty()) return false;
  fMRUPath = folder;
  AfterFilesAdded();
  return true;
}

void TfrmImport::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The start-up file dialog waits until the window is set up and active. The zero timer lets this
  // event return first, so the dialog's own event loop does not run inside the activation.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && fShowOpenFiles &&
      fInitialized)
    QTimer::singleShot(0, this, &TfrmImport::FirstActivation);
}

void TfrmImport::FirstActivation() {
  if (!fShowOpenFiles) return;
  QCoreApplication::processEvents();
  fShowOpenFiles = false;
  TIniFile ini(ConfigIniPath());
  // Writes the default into the settings when the entry is missing, so that the file shows the
  // value in force. The line below then reads either this value or the user's own.
  if (!ini.ValueExists(kImport, QStringLiteral("OpenFiles")))
    ini.WriteBool(kImport, QStringLiteral("OpenFiles"), true);
  if (ini.ReadBool(kImport, QStringLiteral("OpenFiles"), true))
    Action(QStringLiteral("actFileOpen"))->trigger();
}

// Closing is refused when the user chooses to keep unsaved work. Otherwise the recent folder is
// stored for loading and for saving, each only if its mode is 1, the mode that remembers the last
// folder; the other modes leave the stored path untouched.
void TfrmImport::closeEvent(QCloseEvent* event) {
  if (AskKeepUnsavedWork(fUnsaved, true)) {
    event->ignore();
    return;
  }
  TIniFile ini(ConfigIniPath());
  if (ini.ReadInteger(kImport, QStringLiteral("LoadMode"), 1) == 1)
    ini.WriteString(QStringLiteral("Paths"), QStringLiteral("LoadPath"), fMRUPath);
  if (ini.ReadInteger(kImport, QStringLiteral("SaveMode"), 1) == 1)
    ini.WriteString(QStringLiteral("Paths"), QStringLiteral("SavePath"), fMRUPath);
  event->accept();
  // Ends the event loop in Execute. A refused close returns above without emitting it, so the loop
  // goes on.
  emit closed();
}

// --- commands ----------------------------------------------------------------------------------

void TfrmImport::FileNew() {
  // The question comes before anything is cleared, so a user who keeps the work loses nothing.
  if (AskKeepUnsavedWork(fUnsaved, false)) return;
  ResetProduct();
  dt->Clear();
  fg->Grid().Clear();
  mg->Clear();
  rt->Clear();
  fraLays->Clear();
  SetODBMode(false);
  UpdatePlacementActions();
  ShowPage(ImportPage::Files);
  // Needed a second time: the call inside ResetProduct read the grid before it was cleared, so its
  // text could still describe the former files.
  UpdateLinkModeText();
  Action(QStringLiteral("actFileOpen"))->trigger();
}

// A large outline takes a while to sort into chains: the hourglass shows before the work starts.
void TfrmImport::AutoContourBusy() {
  WaitCursor wait;
  // Clicks and keys stay queued during this call, so no other command can start between the
  // hourglass and the sorting.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // paints the cursor
  mg->Graphic().AutoContour();
}

void TfrmImport::FileOpen() {
  // The action and its shortcut exist as soon as the window is built, but settings and product
  // come with FormShow, so the command does nothing until that has run.
  if (!fInitialized) return;
  WaitCursor wait;
  fraLays->SetQuiet(true);
  const auto loud = qScopeGuard([this] { fraLays->SetQuiet(false); });
  const QString folder = addAndLink(fg->Grid(), mg->Graphic(), DefaultFolder(false));
  // An empty folder means that no file was taken, for instance after a cancelled dialog. Recent
  // folder, status text and settings then stay as they were.
  if (folder.isEmpty()) return;
  fMRUPath = folder;
  AfterFilesAdded();
  pnlOpenFrom->setText(QStringLiteral("Open files from: ") + DefaultFolder(false));
  TIniFile ini(ConfigIniPath());
  if (ini.ReadInteger(kImport, QStringLiteral("LoadMode"), 1) == 1)
    ini.WriteString(QStringLiteral("Paths"), QStringLiteral("LoadPath"), fMRUPath);
}

// Opens the options dialog and then reads the settings again, however the dialog was closed. The
// grid, the parser and the defaults for the next product are refreshed; fProd itself is not
// touched.
void TfrmImport::ConfigOptions() {
  TdlgImportOptions::Execute(fMRUPath);
  ReadDefaults();
  const ImportSettings s = ImportSettings::Read(TIniFile(ConfigIniPath()), fWorkingDir);
  fg->Grid().SetAutoLink(s.AutoLink);
  fg->Grid().SetNameLinking(s.NameLinking);
  fParser->ShowWarnings = s.ShowWarnings;
  fDisableEstimates = s.DisableEstimates;
  fMinFeatureState = fDisableEstimates ? 1 : -1;
  fMinHoleClearState = fDisableEstimates ? 0 : -1;
  // trigger, not setChecked: it runs LinkModeChosen even if this mode was ticked already. That
  // sets the grid from the ticked action, refreshes the status text and adjusts the width of the
  // left pane.
  Action(s.NameLinking ? QStringLiteral("actConfigLinkName")
         : s.AutoLink  ? QStringLiteral("actConfigLinkFilter")
                       : QStringLiteral("actConfigLinkOff"))
      ->trigger();
  pnlOpenFrom->setText(QStringLiteral("Open files from: ") + DefaultFolder(false));
  pnlSaveTo->setText(QStringLiteral("Save files to: ") + DefaultFolder(true));
}

void TfrmImport::LinkModeChosen() {
  // With neither of the two ticked the third mode is on, and both ways of linking are switched off
  // below.
  const bool name = Action(QStringLiteral("actConfigLinkName"))->isChecked();
  const bool filter = Action(QStringLiteral("actConfigLinkFilter"))->isChecked();
  // The mode applies to files added from now on; the saved mode is the options dialog's.
  TFileGrid& grid = fg->Grid();
  grid.SetAutoLink(filter);
  grid.SetNameLinking(name);
  UpdateLinkModeText();
  pnlLeft->setMinimumWidth(kLeftPaneMin + (name ? 65 : 0));  // room for the name-analysis columns
}

void TfrmImport::LayerCommand(int tag, const QString& item) {
  switch (tag) {
    case -1:
      fraLays->TriggerAt({}, QStringLiteral("mnuLayerNone"));
      break;
    case 0:
      fraLays->TriggerAt({}, QStringLiteral("mnuLayerAll"));
      break;
    case 1280:
      fraLays->TriggerAt({}, QStringLiteral("mnuLayerTop"));
      break;
    case 1281:
      fraLays->TriggerAt({}, QStringLiteral("mnuLayerBottom"));
      break;
    // Serves the numbered layers as well as contour and drill, whose tags have no case here. Layer
    // 3, for example, arrives with the item mnuLayer3 and triggers just that one.
    default:
      fraLays->TriggerAt({}, item);
      break;
  }
}

// Shows a page and brings the editor into the state that page needs. Any graphic mode is ended
// first, then the drill tools are reloaded, and the switch below does what is special to the page.
// Only the outline page turns on a mode of its own, the selection of routes.
void TfrmImport::ShowPage(ImportPage pg) {
  fPage = pg;
  const bool odb = fg->Grid().IsODB();
  QWidget* w = fPages.value(pg);
  if (odb && pg == ImportPage::Files) w = fPageODB;
  if (odb && pg == ImportPage::Drills) w = fPageODBTools;
  pagLeft->setCurrentWidget(w);
  // Indexed by the number of the page, so the order must be that of ImportPage.
  const char* names[] = {"actOpsFiles", "actOpsDrills", "actOpsOutline",
                         "actOpsSpecs", "actOpsStats",  "actOpsOpts"};
  Action(QString::fromLatin1(names[int(pg)]))->setChecked(true);

  TMainGraphic& g = mg->Graphic();
  // Must run before the mode is set to gmNone below, since the mode still tells that the outline
  // page is being left. With no valid contour the layer box is emptied, and the next ShowFrame
  // then looks for layer 260 first.
  if (g.GraphicMode() == gmRouteSelect && !g.ValidContour()) rt->DeselectActiveLayer();
  g.SetGraphicMode(gmNone);
  dt->LoadToolTree();
  if (const TDrillFile* f = dt->ActiveFile()) g.ShowAllTools(f->LayerID());
  switch (pg) {
    case ImportPage::Files:
      fg->Grid().SetCopperLayers(fraLays->CopperLayers());
      ApplyVisibleLayers();
      break;
    case ImportPage::Outline:
      // The outline page offers only layers that are visible in the sidebar, so 260 has to be
      // linked and switched on before ShowFrame asks for them.
      fraLays->Link(260, QString(), 0);
      fraLays->SetVisibility(260, true);
      if (Action(QStringLiteral("actConfigLinkOutline"))->isChecked() && g.Board()) AutoContourBusy();
      g.SetGraphicMode(gmRouteSelect);
      // Only an empty box takes the first diameter: the text is not parsed here, so a switch of
      // page shows no error box, and a typed diameter stays for the add command to check.
      if (QComboBox* dia = rt->cmbCutDia; dia->currentText().trimmed().isEmpty()) {
        dia->setCurrentIndex(0);
        dia->setEditText(dia->itemText(0));  // also when the first item was the last one chosen
      }
      rt->ShowFrame();
      break;
    default:
      ApplyVisibleLayers();
      // The common part of the file names is proposed only while both the product and the field
      // are empty, so a name typed by the user is not overwritten.
      if (fProd && fProd->Name().isEmpty() && edtName->text().isEmpty()) {
        edtName->setText(fg->Grid().CommonName());
        UpdateCaption();
      }
      break;
  }
  UpdateProductFromBoard();
}

// Qt has already flipped the tick when this runs, so a ticked action means its mode is wanted and
// an unticked one means back to gmNone. GraphicModeChanged then sets all the ticks from the mode
// the editor really has, which puts things right if it did not take the new one.
void TfrmImport::GraphicModeAction(QAction* action) {
  UpdateProductFromBoard();
  mg->Graphic().SetGraphicMode(action->isChecked() ? TGraphicMode(action->data().toInt()) : gmNone);
  GraphicModeChanged();
}

// The three alignments are blocked only while routes are being selected. The placement commands
// also need a board with a valid contour, because what they add is placed on that board.
void TfrmImport::UpdatePlacementActions() {
  TMainGraphic& g = mg->Graphic();
  const bool route = g.GraphicMode() == gmRouteSelect;
  const bool valid = g.Board() && g.ValidContour();
  for (const char* n : {"actOpsAlignDrill", "actOpsAlignPnp", "actOpsAlign356"})
    Action(QString::fromLatin1(n))->setEnabled(!route);
  for (const char* n :
       {"actOpsPadstack", "actOpsFiducial", "actOpsBatchNo", "actOpsSymbol", "actOpsRemark"}) {
    QAction* a = Action(QString::fromLatin1(n));
    a->setEnabled(!route && valid);
    // The tick is dropped here for all of them; GraphicModeChanged, which calls this first, sets
    // it again for the active mode. Other callers leave them unticked.
    a->setChecked(false);
  }
}

void TfrmImport::GraphicModeChanged() {
  TMainGraphic& g = mg->Graphic();
  const TGraphicMode mode = g.GraphicMode();
  UpdatePlacementActions();
  // The symbol action is left out of this list. Several modes belong to it and its data changes,
  // so a plain comparison would not do; it is tested as a range below.
  for (const char* n : {"actOpsAlignDrill", "actOpsPadstack", "actOpsFiducial", "actOpsBatchNo",
                        "actOpsRemark", "actOpsAlignPnp", "actOpsAlign356"}) {
    QAction* a = Action(QString::fromLatin1(n));
    a->setChecked(a->data().toInt() == mode);
  }
  QAction* symbol = Action(QStringLiteral("actOpsSymbol"));
  const bool isSymbol = mode >= gmPlaceUL && mode <= gmPlaceText;
  symbol->setChecked(isSymbol);
  if (isSymbol) symbol->setData(int(mode));  // executing it again returns to the same symbol
  bool idMarks = false;
  if (g.Board() && g.ValidContour()) {
    const TMarkSet marks = g.Marks();
    // Looks for a mark numbered 50 to 59 and stops at the first one found. DeleteCommandFor uses
    // the answer, together with the mode, to decide whether the delete command is enabled and what
    // its hint says. Without a valid contour the answer stays false.
    for (int k = 50; k <= 59 && !idMarks; ++k) idMarks = marks.test(size_t(k));
  }
  const DeleteCommand del = DeleteCommandFor(mode, idMarks);
  QAction* deleteAction = Action(QStringLiteral("actOpsDelete"));
  deleteAction->setEnabled(del.enabled);
  deleteAction->setToolTip(del.hint);
  if (g.HelpContext() > 0) ShowQuickHelp(g.HelpContext(), QString());
}

QString TfrmImport::QuickHelpAddress() const {
  return fServices.manualHost + QuickHelpPath(mg->Graphic().GraphicMode(), fPage);
}

void TfrmImport::HelpQuick() {
  if (fServices.openDocument) fServices.openDocument(QuickHelpAddress());
}

void TfrmImport::HelpBug() {
  // The zip is named after the customer's files: a safe name, unique in our own temporary
  // folder, and gone again when the report is done.
  QString base;
  const QByteArray zip = ProblemReportZip(fg->Grid(), base);
  // The six X characters are replaced with a unique part, and the file is deleted when this object
  // goes out of scope, after the report call below has returned.
  QTemporaryFile file(GetAppTempFolder() + base + QStringLiteral("-XXXXXX.zip"));
  TBugRec rec;
  rec.Category = QStringLiteral("Import");
  rec.DisableFileUpload = true;
  rec.TrnID = fServices.access ? QString::number(fServices.access->UserLicenseID()) : QString();
  // The zip is attached only when it was written completely. If it is empty or writing fails, the
  // report still goes out, just without the file.
  if (!zip.isEmpty() && file.open() && file.write(zip) == zip.size()) {
    // The report opens the file by its name while this object still has it open, so buffered bytes
    // must reach the disk first.
    file.flush();
    rec.Files << file.fileName();
  }
  if (fServices.bugReport)
    fServices.bugReport(rec);
  else
    TdlgBugReport::Execute(rec);
}

void TfrmImport::HelpAbout() {
  QStringList user;
  if (fServices.access && fServices.access->LoggedIn()) {
    user << QStringLiteral("Account number: ") + QString::number(fServices.access->UserLicenseID());
    if (!fServices.access->UserName().isEmpty()) user << QStringLiteral("User: ") + fServices.access->UserName();
  }
  TAboutBox::Execute(user);
}

void TfrmImport::ShowQuickHelp(int helpContext, const QString& keyword) {
  const QuickHelpText t = QuickHelpFor(helpContext, keyword);
  // Remembered on the help panel itself, because FormMouseEnter reads this property. Moving the
  // mouse from a control onto its help text thus keeps the same context, so the text can be read
  // and scrolled.
  pnlHelp->setProperty("helpContext", helpContext);
  lblHelpTitle->setText(QStringLiteral("   Info: ") + t.title);
  lblHelp->setText(withStyleColours(t.html, lblHelp->palette()));
}

QString TfrmImport::HelpTitle() const {
  return lblHelpTitle->text();
}

// Finds the help for the pane under the mouse. Its own property is the starting value, 0 if there
// is none; the viewer asks the editor and falls back on 2000, the file grid reports its state, and
// the sidebar has 3000. Whatever is still 0 becomes 1000, so a status bar label shows the same
// help as at start-up.
void TfrmImport::FormMouseEnter(QWidget* control) {
  int context = control->property("helpContext").toInt();
  QString keyword = control->property("helpKeyword").toString();
  if (control == pnlViewer || control == mg)
    context = mg->Graphic().HelpContext() > 0 ? mg->Graphic().HelpContext() : 2000;
  if (control == fg) context = fg->Grid().HelpState();
  if (control == fraLays) context = 3000;
  if (context == 0) context = 1000;
  ShowQuickHelp(context, keyword);
}

void TfrmImport::ViewerShowLayer(TQelLayerItem* layer) {
  if (layer) fraLays->SetVisibility(layer->LayerID(), true);
}

void TfrmImport::CloseTextView() {
  if (!pagViewer) return;
  // Back to the board, with its keys going to the editor again.
  pagViewer->setCurrentIndex(0);
  fKeyPreview = true;
}

// --- keyboard and wheel ------------------------------------------------------------------------

bool TfrmImport::forwardKey(QKeyEvent* event) {
  QWidget* focus = QApplication::focusWidget();
  // Text fields, spin boxes, lists and combo boxes keep their keys. Otherwise a letter typed into
  // the product name would also act as a command on the board.
  if (focus && (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
                qobject_cast<QTreeView*>(focus) || qobject_cast<QComboBox*>(focus) ||
                qobject_cast<QPlainTextEdit*>(focus)))
    return false;
  const int key = event->key();
  // Layer visibility is brought up to date before the editor gets one of these three keys, and the
  // A key updates the product as well.
  if (key == Qt::Key_A || key == Qt::Key_D || key == Qt::Key_N) {
    ApplyVisibleLayers();
    if (key == Qt::Key_A) UpdateProductFromBoard();
  }
  // The editor decides what a key means in its mode and passes the rest on to its viewer.
  if (const uint16_t k = vkFromQtKey(key); k != 0) mg->KeyDownEx(k, shiftStateOf(event->modifiers()));
  // Only the arrows are reported as used. Other keys go to the editor and still continue to the
  // control with the focus.
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Installed on the application, so it sees the events of all windows in the program. Each case
// below therefore first checks that the widget belongs to this window, and lets the event pass if
// not.
bool TfrmImport::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == this && watched != qApp) {
        if (w == pnlViewer || w == mg) {
          // Keys are previewed only if the board, not the text view, is showing when the mouse
          // comes in. The focus moves with the mouse, so the editor's keys work without a click.
          fKeyPreview = pagViewer->currentIndex() == 0;
          mg->setFocus();
        }
        if (w == pnlHelp || w == pnlViewer || w == mg || w == fraLays || w == pnlOpenFrom ||
            w == pnlAutolink || w == pnlSaveTo)
          FormMouseEnter(w);
      }
      break;
    case QEvent::KeyPress: {
      auto* w = qobject_cast<QWidget*>(watched);
      if (!w || w->window() != this || !fKeyPreview) break;
      if (pagViewer->currentIndex() != 0) break;
      if (!(w == mg || mg->isAncestorOf(w))) break;  // the mouse left the viewer pane
      auto* key = static_cast<QKeyEvent*>(event);
      if (forwardKey(key)) return true;  // arrows reach the editor, not the focus chain
      break;
    }
    case QEvent::Wheel: {
      auto* w = qobject_cast<QWidget*>(watched);
      if (!w || w->window() != this || pagViewer->currentIndex() != 0 || !mg->Viewer()) break;
      if (!(w == mg || mg->isAncestorOf(w))) break;
      auto* wheel = static_cast<QWheelEvent*>(event);
      const TShiftState shift = shiftStateOf(wheel->modifiers());
      // The event belongs to whichever child lies under the mouse, and its local position is
      // relative to that child. Going through the global position gives the point in the editor's
      // own coordinates, whatever child was hit.
      const QPoint at = mg->mapFromGlobal(wheel->globalPosition().toPoint());
      mg->Viewer()->MouseWheel(wheel->angleDelta().y(), shift, at);
      // Stops the event here, so the child under the mouse does not act on the same turn of the
      // wheel again.
      return true;
    }
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

#include "moc_ufrmImport.cpp"
