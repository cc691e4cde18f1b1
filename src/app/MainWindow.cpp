/*
 * Implements the application's main window: menus, tool bar, status bar, docked panes and a tabbed
 * work area, filled from what a DocumentRegistry offers. A file or product is turned into a key; a
 * tab that already has the key comes to the front, otherwise the registry's opener makes a widget
 * that addDocument puts in a new tab. The tabs carry key and product number as dynamic properties,
 * from which open documents are found and the chosen product is tracked. A change of session goes
 * through updateSession, which also refreshes the commands the user may see. Between beginLongWork
 * and the matching endLongWork, closing a tab or the window is put off.
 */
#include "app/MainWindow.h"

#include "app/RecentFiles.h"
#include "backend/dmAccessZIV.h"
#include "geometry/QelBase.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "widgets/AboutBox.h"
#include "widgets/DocumentRegistry.h"
#include "widgets/ShellUtils.h"
#include "widgets/dlgBugReport.h"
#include "widgets/dlgTeamViewer.h"
#include "widgets/dmToolBar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// restoreLayout and saveLayout share this section; under another name a saved layout would no
// longer be found.
const QString kLayoutSection = QStringLiteral("MainWindow");
const char kKeyProperty[] = "qelDocumentKey";
const char kProductProperty[] = "qelProductNumber";  // as the user gave it; the key is upper case

// The identity of an open file. The canonical path resolves links and "..", so two spellings of
// one file share a tab; it is empty for a file that does not exist, and the absolute path then
// stands in. The prefix keeps paths apart from product numbers.
QString fileKey(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return QStringLiteral("file:") + (canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

// Case and outer blanks do not count: " ab12 " and "AB12" both give "product:AB12".
QString productKey(const QString& prodNr) {
  return QStringLiteral("product:") + prodNr.trimmed().toUpper();
}

}  // namespace

QString applicationTitle() {
  return QString::fromLatin1(kApplicationTitle);
}

// What the empty work area tells the user: only the ways of opening that a module offers.
QString MainWindow::emptyAreaHint(const DocumentRegistry& registry) {
  const bool files = registry.HasFileOpeners();
  const bool products = registry.FindProductOpener() != nullptr;
  if (files && products)
    return QStringLiteral("Open a board file with File \u2192 Open... (Ctrl+Shift+O) or a product "
                          "with File \u2192 Open product..., or drop files here.");
  if (files)
    return QStringLiteral(
        "Open a board file with File \u2192 Open... (Ctrl+Shift+O), or drop files here.");
  if (products) return QStringLiteral("Open a product with File \u2192 Open product....");
  return QStringLiteral("No module that shows boards or products is installed yet.");
}

// Without an access object the session reads as offline and the login command is hidden. With an
// empty ini path, recent files and layout are neither read nor written.
MainWindow::MainWindow(QWidget* parent)
    : MainWindow(documentRegistry(), nullptr, nullptr, QString(), parent) {}

MainWindow::MainWindow(DocumentRegistry& registry,
                       TdmAccessZIV* access,
                       SecretStore* store,
                       const QString& iniPath,
                       QWidget* parent)
    : QMainWindow(parent),
      fRegistry(registry),
      fAccess(access),
      fStore(store),
      fIniPath(iniPath),
      fTabs(new QTabWidget(this)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(applicationTitle());
  setAcceptDrops(true);
  fTabs->setObjectName(QStringLiteral("workArea"));
  fTabs->setTabsClosable(true);
  fTabs->setMovable(true);
  fTabs->setDocumentMode(true);
  connect(fTabs, &QTabWidget::tabCloseRequested, this, &MainWindow::closeTab);
  // When the last tab goes the index is -1 and the widget null. That case and a file's tab both
  // pass an empty string, which productChosen ignores.
  connect(fTabs, &QTabWidget::currentChanged, this, [this](int index) {
    const QWidget* tab = fTabs->widget(index);
    productChosen(tab ? tab->property(kProductProperty).toString() : QString());
  });
  // Without documents the work area says how to get one, rather than lying empty.
  fStack = new QStackedWidget(this);
  auto* empty = new QWidget(fStack);
  auto* hint = new QLabel(emptyAreaHint(registry), empty);
  hint->setObjectName(QStringLiteral("lblEmptyHint"));
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  hint->setEnabled(false);  // drawn in the muted text colour
  QFont hintFont = hint->font();
  hintFont.setPointSizeF(hintFont.pointSizeF() * 1.25);
  hint->setFont(hintFont);
  auto* emptyLayout = new QVBoxLayout(empty);
  emptyLayout->addSpacing(160);  // above the middle, where a document's view would start
  emptyLayout->addWidget(hint);
  emptyLayout->addStretch(1);
  // The hint must be page 0: closeTab returns to it by that index once no tab is left.
  fStack->addWidget(empty);
  fStack->addWidget(fTabs);
  setCentralWidget(fStack);
  // The Options command calls this without a test, and calling an empty std::function throws.
  // logIn and chosenProduct are tested where they are used and may stay unset.
  showOptions = [] {};
  buildMenus();
  buildStatusBar();
  buildPanes();
  ResizeWithinScreen(*this, 1280, 800);
  // Must follow the build steps, as it writes to the labels, the login action and the module menu
  // they create.
  updateSession();
}

MainWindow::~MainWindow() = default;

// Registry tools get their actions once, here; the Modules menu stays empty until rebuildModules
// fills it. The tool bar shares its actions with the menus, so both run the same command.
void MainWindow::buildMenus() {
  QStyle* st = style();
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* open = file->addAction(st->standardIcon(QStyle::SP_DialogOpenButton),
                                  QStringLiteral("&Open..."), this, &MainWindow::askOpenFile);
  // Ctrl+O belongs to the board viewer; the shell keeps off the viewer's keys.
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  open->setStatusTip(QStringLiteral("Open a board file"));
  QAction* openProd =
      file->addAction(st->standardIcon(QStyle::SP_FileDialogDetailedView),
                      QStringLiteral("Open &product..."), this, &MainWindow::askOpenProduct);
  openProd->setStatusTip(QStringLiteral("Open a product by its number"));
  fRecentMenu = file->addMenu(QStringLiteral("&Recent files"));
  connect(fRecentMenu, &QMenu::aboutToShow, this, &MainWindow::rebuildRecentMenu);
  file->addSeparator();
  file->addAction(QStringLiteral("&Close tab"), this, [this] {
    if (fTabs->currentIndex() >= 0) closeTab(fTabs->currentIndex());
  });
  fLoginAction = file->addAction(QStringLiteral("&Log in..."), this, [this] {
    if (logIn) logIn();
  });
  file->addSeparator();
  file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

  fModulesMenu = menuBar()->addMenu(QStringLiteral("&Modules"));
  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  QAction* options =
      tools->addAction(QStringLiteral("&Options..."), this, [this] { showOptions(); });
  options->setStatusTip(QStringLiteral("The server, the proxy, folders and warnings"));
  if (!fRegistry.Tools().empty()) tools->addSeparator();
  // Actions are appended in registry order, because rebuildModules pairs them with the tools by
  // index.
  for (const DocumentRegistry::ModuleCommand& tool : fRegistry.Tools()) {
    QAction* action = tools->addAction(tool.icon, tool.caption);
    action->setStatusTip(tool.hint);
    // The lambda keeps its own copy of the function and so does not depend on the registry's entry
    // staying where it is.
    const std::function<void()> run = tool.run;
    connect(action, &QAction::triggered, this, [run] {
      // Qt does not support exceptions passing through its signal code, so an Exception is shown
      // to the user here.
      try {
        run();
      } catch (const Exception& e) {
        ShowMsg(e.Message(), MsgKind::Error);
      }
    });
    fToolActions << action;
  }
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("&About..."), this, [] { TAboutBox::Execute(); });
  help->addAction(QStringLiteral("&Report a problem..."), this, [] {
    TBugRec rec;
    TdlgBugReport::Execute(rec);
  });
  help->addAction(QStringLiteral("Remote &support..."), this,
                  [this] { TdlgTeamViewer::Execute(fAccess); });

  fToolBar = addToolBar(QStringLiteral("Main"));
  // saveState and restoreState recognise tool bars and docks by object name, so it has to stay the
  // same from one run to the next.
  fToolBar->setObjectName(QStringLiteral("barMain"));
  fToolBar->addAction(open);
  fToolBar->addAction(openProd);
  fToolBar->addSeparator();
  fToolBar->addAction(options);
  TdmToolBar::StyleBar(*fToolBar);
  rebuildRecentMenu();
}

void MainWindow::buildStatusBar() {
  statusBar()->setSizeGripEnabled(true);
  fProgress = new QProgressBar(this);
  fProgress->setObjectName(QStringLiteral("pbWork"));
  fProgress->setRange(0, 100);
  fProgress->setMaximumWidth(200);
  fProgress->hide();
  fUserLabel = new QLabel(this);
  fUserLabel->setObjectName(QStringLiteral("lblUser"));
  fServerLabel = new QLabel(this);
  fServerLabel->setObjectName(QStringLiteral("lblServer"));
  statusBar()->addPermanentWidget(fProgress);
  statusBar()->addPermanentWidget(fUserLabel);
  statusBar()->addPermanentWidget(fServerLabel);
  // Long work advances the shared record and lets the UI paint now and then; the bar follows it
  // on those occasions.
  fProgressTimer = new QTimer(this);
  // The timer fires only when events are processed, so during work on this thread the bar moves
  // when that work lets the UI run.
  fProgressTimer->setInterval(100);
  connect(fProgressTimer, &QTimer::timeout, this, &MainWindow::showProgress);
  fProgressTimer->start();
}

void MainWindow::buildPanes() {
  for (const DocumentRegistry::Pane& pane : fRegistry.Panes()) {
    auto* dock = new QDockWidget(pane.title, this);
    // The saved window state finds the dock by this name, so it should be unique among the panes.
    dock->setObjectName(pane.name);
    // A pane scrolls rather than claim more than its share: a page of many frames side by side
    // would otherwise hold the dock, and take the open board's room, at its least width.
    auto* scroll = new QScrollArea(dock);
    scroll->setObjectName(pane.name + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow with the dock; it scrolls only below its minimum size.
    scroll->setWidgetResizable(true);
    // A pane that stacks its panels scrolls down: its bar's room is kept, so the bar showing up
    // does not narrow the pane below what it needs.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(pane.create(scroll));
    dock->setWidget(scroll);
    addDockWidget(Qt::DockWidgetArea(pane.area), dock);
    if (pane.hidden) dock->hide();
  }
}

// Polled by the timer. The bar shows while the shared record has steps and stands below 100
// percent; with no steps or at 100 it hides and keeps its last value.
void MainWindow::showProgress() {
  const TQelProgress& progress = QelProgress();
  const bool running = progress.StepCount > 0 && progress.Percent() < 100;
  if (running) fProgress->setValue(progress.Percent());
  fProgress->setVisible(running);
}

void MainWindow::setServerBusy(bool busy) {
  // Override cursors form a stack. Ignoring a repeated state keeps one push to one pop; a second
  // push would leave the wait cursor standing. Calls are not counted, so the first false ends the
  // busy state.
  if (busy == fServerBusy) return;
  fServerBusy = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    statusBar()->showMessage(QStringLiteral("Waiting for the server…"));
  } else {
    QApplication::restoreOverrideCursor();
    statusBar()->clearMessage();
  }
}

// To be called whenever login, offline mode or rights change. The label reads "USER (COMPANY)", or
// just the user name when the company is empty.
void MainWindow::updateSession() {
  const bool online = fAccess && !fAccess->OfflineMode() && fAccess->LoggedIn();
  if (online) {
    const QString company = fAccess->UserTrnCoName();
    fUserLabel->setText(company.isEmpty() ? fAccess->UserName()
                                          : fAccess->UserName() + QStringLiteral(" (") + company +
                                                QLatin1Char(')'));
  } else {
    fUserLabel->setText(QStringLiteral("Offline"));
  }
  fServerLabel->setText(fAccess ? fAccess->ServerUrl() : QString());
  // Offered when there is an access object but no online session, which includes offline mode.
  fLoginAction->setVisible(fAccess && !online);
  rebuildModules();
}

void MainWindow::rebuildModules() {
  // The menu owns the actions made below, so clearing it deletes them together with their
  // connections.
  fModulesMenu->clear();
  const bool online = fAccess && !fAccess->OfflineMode() && fAccess->LoggedIn();
  // The tool actions were made once at construction; both limits keep the index valid should the
  // registry's list have changed in length since.
  for (qsizetype i = 0; i < fToolActions.size() && i < qsizetype(fRegistry.Tools().size()); ++i) {
    const DocumentRegistry::ModuleCommand& tool = fRegistry.Tools()[size_t(i)];
    // A right of 0 or less means that none is needed. GetAllow is asked only when online, which
    // also guarantees that fAccess is not null.
    fToolActions[i]->setVisible(tool.right <= 0 || (online && fAccess->GetAllow(tool.right)));
    fToolActions[i]->setEnabled(online || !tool.online);
  }
  for (const DocumentRegistry::ModuleCommand& module : fRegistry.Modules()) {
    // A command the user has no right to is hidden, not just greyed.
    if (module.right > 0 && !(online && fAccess->GetAllow(module.right))) continue;
    QAction* action = fModulesMenu->addAction(module.icon, module.caption);
    action->setStatusTip(module.hint);
    action->setToolTip(module.hint);
    action->setEnabled(online || !module.online);
    const std::function<void()> run = module.run;
    connect(action, &QAction::triggered, this, [run] {
      try {
        run();
      } catch (const Exception& e) {
        ShowMsg(e.Message(), MsgKind::Error);
      }
    });
  }
  // With no command left, the whole menu disappears from the menu bar.
  fModulesMenu->menuAction()->setVisible(!fModulesMenu->isEmpty());
}

QStringList MainWindow::recentFiles() const {
  return fIniPath.isEmpty() ? QStringList() : RecentFiles(fIniPath).List();
}

void MainWindow::rebuildRecentMenu() {
  fRecentMenu->clear();
  const QStringList files = recentFiles();
  for (int i = 0; i < files.size(); ++i) {
    const QString path = files[i];
    // The first nine entries get the keys 1 to 9, the tenth 0, and the eleventh starts again at 1.
    // The path is filled in last, so a "%1" within it is not replaced.
    fRecentMenu->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(path), this,
                           [this, path] { openRecent(path); });
  }
  fRecentMenu->menuAction()->setEnabled(!files.isEmpty());
}

// Tests for the file first, so that a vanished one is taken off the stored list instead of failing
// in an opener.
void MainWindow::openRecent(const QString& path) {
  if (!QFileInfo::exists(path)) {
    RecentFiles(fIniPath).Remove(path);
    ShowMsg(QStringLiteral("The file \"%1\" no longer exists. It is removed from the list of "
                           "recent files.")
                .arg(path),
            MsgKind::Warning);
    rebuildRecentMenu();
    return;
  }
  openFile(path);
}

// Searches afresh on each call, since the user can move tabs and an index does not last. Returns
// -1 when no tab has the key.
int MainWindow::tabOfKey(const QString& key) const {
  for (int i = 0; i < fTabs->count(); ++i)
    if (fTabs->widget(i)->property(kKeyProperty).toString() == key) return i;
  return -1;
}

// Takes over the widget: addTab makes the tab widget its parent. Switching the stack matters for
// the first document, when the hint is still in front.
bool MainWindow::addDocument(const QString& key,
                             const QString& title,
                             const QString& tip,
                             QWidget* widget) {
  widget->setProperty(kKeyProperty, key);
  const int index = fTabs->addTab(widget, title);
  fTabs->setTabToolTip(index, tip);
  fTabs->setCurrentIndex(index);
  fStack->setCurrentWidget(fTabs);
  // A pane widened on the way (the cart takes up to half the window) keeps its width after it is
  // closed or tabbed away: a document opened then would get a strip. The panes go back to their
  // first-start shares and scroll.
  if (isVisible() && centralWidget()->width() < width() / 2) fitPanes();
  return true;
}

// Returns true when the file has a tab or was handed to another window; false when the user
// declines, nothing opens its kind, or the opener fails or returns null.
bool MainWindow::openFile(const QString& path) {
  const QString key = fileKey(path);
  const int open = tabOfKey(key);
  // An open file is not read again, and the recent list stays as it is.
  if (open >= 0) {
    fTabs->setCurrentIndex(open);
    return true;
  }
  try {
    const TFileType kind = RecognizeFileTypeOfFile(path);
    const DocumentRegistry::FileOpener* opener = fRegistry.FindFileOpener(kind);
    if (!opener) {
      const QString name = QFileInfo(path).fileName();
      // Asked only when no opener is registered for the kind, so an opener takes precedence over a
      // hand-off.
      if (const DocumentRegistry::HandOff* handOff = fRegistry.FindHandOff(kind)) {
        if (!AskYesNo(QStringLiteral("\"%1\" cannot be opened here: files of the kind \"%2\" are read "
                                     "by the window \"%3\" (Modules \u2192 %3).\r\n\r\nOpen it there?")
                          .arg(name, FileTypeName(kind), handOff->window),
                      QStringLiteral("Open")))
          return false;
        // A file handed over gets no tab here and is not added to the recent files.
        handOff->open(path);
        return true;
      }
      ShowMsg(QStringLiteral("\"%1\" cannot be opened here: files of the kind \"%2\" have no "
                             "module that opens them.")
                  .arg(name, FileTypeName(kind)),
              MsgKind::Warning);
      return false;
    }
    std::unique_ptr<QWidget> widget = (*opener)(path);
    if (!widget) return false;
    addDocument(key, QFileInfo(path).fileName(), QFileInfo(path).absoluteFilePath(),
                widget.release());  // the tab widget owns it now
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
  if (!fIniPath.isEmpty()) RecentFiles(fIniPath).Add(path);
  // Opening the submenu is not enough to refresh it: while the list is empty the submenu is
  // disabled and cannot be opened, so it is rebuilt here to enable it.
  rebuildRecentMenu();
  return true;
}

bool MainWindow::openProduct(const QString& prodNr) {
  const QString number = prodNr.trimmed();
  if (number.isEmpty()) return false;
  const QString key = productKey(number);
  const int open = tabOfKey(key);
  if (open >= 0) {
    fTabs->setCurrentIndex(open);
    return true;
  }
  const DocumentRegistry::ProductOpener* opener = fRegistry.FindProductOpener();
  if (!opener) {
    ShowMsg(QStringLiteral("Products cannot be opened yet: no module that opens them is "
                           "installed."),
            MsgKind::Warning);
    return false;
  }
  try {
    std::unique_ptr<QWidget> widget = (*opener)(number);
    // Null means that there is nothing to show and the user has already been told why, so no
    // message follows.
    if (!widget) return false;
    // Must be set before addDocument: making the tab current runs the currentChanged handler,
    // which reads the number from here.
    widget->setProperty(kProductProperty, number);
    addDocument(key, number, QStringLiteral("Product ") + number, widget.release());
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
  return true;
}

QString MainWindow::currentProduct() const {
  const QWidget* tab = fTabs->currentWidget();
  // The current tab counts only while the tabs are in front of the hint; a file's tab has no
  // number and gives an empty string.
  return tab && fStack->currentWidget() == fTabs ? tab->property(kProductProperty).toString() : QString();
}

// The number chosen last wins, then the current tab's, then whatever the chosenProduct callback
// supplies.
QString MainWindow::productToActOn() const {
  if (!fLastChosen.isEmpty()) return fLastChosen;
  if (const QString tab = currentProduct(); !tab.isEmpty()) return tab;
  return chosenProduct ? chosenProduct() : QString();
}

void MainWindow::productChosen(const QString& prodNr) {
  // An empty number leaves the last choice standing, so it outlasts a switch to a file's tab and
  // the closing of its own tab.
  if (!prodNr.isEmpty()) fLastChosen = prodNr;
}

// An existing file takes precedence: if the working folder holds a file named 100010, that
// argument opens the file. A folder or a missing path is tried as a product number.
bool MainWindow::openArgument(const QString& argument) {
  if (argument.trimmed().isEmpty()) return false;
  if (QFileInfo(argument).isFile()) return openFile(argument);
  return openProduct(argument);
}

void MainWindow::askOpenFile() {
  const QString path = AskOpenFileName(
      QStringLiteral("Open"),
      QStringLiteral("CAM files (*.gbr *.ger *.gtl *.gbl *.gto *.gbo *.gts *.gbs *.drl *.xln "
                     "*.txt *.nc *.zip *.qel);;All files (*)"));
  if (!path.isEmpty()) openFile(path);
}

void MainWindow::askOpenProduct() {
  TextRequest request;
  request.caption = QStringLiteral("Open product");
  request.prompt = QStringLiteral("Product number:");
  if (chosenProduct) request.value = chosenProduct();
  request.validator = [](const QString& text, QString& message) {
    if (text.trimmed().isEmpty()) return false;
    // Outer blanks are allowed because openProduct trims them; "AB 12" is refused.
    if (text.trimmed().contains(QLatin1Char(' '))) {
      message = QStringLiteral("A product number holds no blanks.");
      return false;
    }
    return true;
  };
  QString number;
  if (InputQuery(request, number)) openProduct(number);
}

// During long work the widget is remembered rather than the index, which would shift as tabs move
// or close.
void MainWindow::closeTab(int index) {
  QWidget* widget = fTabs->widget(index);
  if (!widget) return;
  if (fLongWork > 0) {
    // The work may still be using the document: take it away when the work ends.
    if (!fPendingTabCloses.contains(widget)) fPendingTabCloses << widget;
    return;
  }
  fTabs->removeTab(index);
  // removeTab does not delete the page. Deletion waits for the event loop, as the widget's own
  // code may still be on the call stack.
  widget->deleteLater();
  if (fTabs->count() == 0) fStack->setCurrentIndex(0);
}

// Calls may nest; each needs its own endLongWork, or closing stays put off.
void MainWindow::beginLongWork() {
  ++fLongWork;
}

void MainWindow::endLongWork() {
  // A call without a matching begin is ignored. With two pieces of work under way, the first end
  // lowers the count to 1 and returns; the second reaches 0 and carries out the closes put off.
  if (fLongWork == 0 || --fLongWork > 0) return;
  // The list is emptied before the loop. closeTab then really closes, since the count is 0, and a
  // widget no longer in a tab is skipped.
  const QList<QWidget*> pending = std::exchange(fPendingTabCloses, {});
  for (QWidget* widget : pending) {
    const int index = fTabs->indexOf(widget);
    if (index >= 0) closeTab(index);
  }
  // The close runs from the event loop, after the caller has finished, and goes through
  // closeEvent, so the registry is still asked.
  if (std::exchange(fPendingWindowClose, false)) QTimer::singleShot(0, this, &QWidget::close);
}

// The registry is asked before the layout is saved, so a refused close writes nothing.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (fLongWork > 0) {
    fPendingWindowClose = true;
    event->ignore();
    return;
  }
  if (!fRegistry.MayClose()) {  // e.g. the cart still holds positions
    event->ignore();
    return;
  }
  saveLayout();
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  // Files go through openFile one by one: a failure shows its message and the rest still open.
  // Addresses that are not local files are skipped.
  for (const QUrl& url : urls)
    if (url.isLocalFile()) openFile(url.toLocalFile());
}

void MainWindow::restoreLayout() {
  if (fIniPath.isEmpty()) return;
  TIniFile ini(fIniPath);
  const QByteArray geometry = QByteArray::fromBase64(
      ini.ReadString(kLayoutSection, QStringLiteral("Geometry"), QString()).toLatin1());
  const QByteArray state = QByteArray::fromBase64(
      ini.ReadString(kLayoutSection, QStringLiteral("State"), QString()).toLatin1());
  // The geometry comes first, so the docks are laid out in the window's final size. A saved state
  // keeps the user's pane widths; fitPanes serves the first start, when there is none.
  if (!geometry.isEmpty()) restoreGeometry(geometry);
  if (!state.isEmpty()) {
    restoreState(state);
    return;
  }
  fitPanes();
}

void MainWindow::fitPanes() {
  // The side panes take a fifth of the window each, or what they need up to half of it (the cart
  // beside an open board: its columns read whole); a pane that needs more takes two fifths and
  // scrolls, so the open document keeps the most room. A pane tabbed away behind another in its
  // side leaves the width to the one in front.
  QList<QDockWidget*> docks;
  QList<int> widths;
  for (QDockWidget* dock : findChildren<QDockWidget*>()) {
    const Qt::DockWidgetArea area = dockWidgetArea(dock);
    if (dock->isHidden() || (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea)) continue;
    // Behind another pane's tab a pane stays visible, laid aside where nothing of it shows.
    if (isVisible() && (!dock->isVisible() ||
                        (!tabifiedDockWidgets(dock).isEmpty() && dock->visibleRegion().isEmpty())))
      continue;
    const auto* scroll = qobject_cast<const QScrollArea*>(dock->widget());
    const QWidget* content = scroll && scroll->widget() ? scroll->widget() : dock->widget();
    // The least width the content asks for, by its hint or its set minimum, whichever is larger.
    int needs = content ? content->minimumSizeHint().expandedTo(content->minimumSize()).width() : 0;
    // The pane's own scroll bar, frame and margins beside what it holds: as they stand once shown.
    if (scroll)
      needs += dock->isVisible() ? dock->width() - scroll->viewport()->width()
                                 : scroll->verticalScrollBar()->sizeHint().width() + 2 * scroll->frameWidth();
    docks << dock;
    // In a window 1280 wide, a pane needing 200 gets 256, one needing 500 gets 500, and one
    // needing 700 gets 512 and scrolls.
    widths << std::max(width() / 5, needs <= width() / 2 ? needs : 2 * width() / 5);
  }
  if (docks.isEmpty()) return;
  // Where the panes together need more than the open document leaves them, the narrower ones give
  // way down to their fifth: the widest keeps what its texts need. Left to itself the window would
  // take from each alike.
  const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
  const QWidget* document = centralWidget();
  // What panes, separators and the document's least width take beyond the window. With 1280, a
  // document of 600, panes of 500 and 300 and separators of 4 it starts at -672 and ends at 128.
  int excess = -(width() - document->minimumSizeHint().expandedTo(document->minimumSize()).width() -
                 int(docks.size()) * separator);
  for (int w : widths) excess += w;
  const auto widest = std::max_element(widths.begin(), widths.end());
  for (auto w = widths.begin(); w != widths.end() && excess > 0; ++w) {
    if (w == widest) continue;
    // In that example the pane of 300 gives 44 and stops at its fifth, 256. The remaining 84 is
    // left for the window's own layout to settle.
    const int give = std::min(excess, *w - width() / 5);
    if (give <= 0) continue;
    *w -= give;
    excess -= give;
  }
  resizeDocks(docks, widths, Qt::Horizontal);
}

// Writes the two entries restoreLayout reads. Both are binary data, kept as Base64 so that they
// fit a line of the text file.
void MainWindow::saveLayout() const {
  if (fIniPath.isEmpty()) return;
  TIniFile ini(fIniPath);
  ini.WriteString(kLayoutSection, QStringLiteral("Geometry"),
                  QString::fromLatin1(saveGeometry().toBase64()));
  ini.WriteString(kLayoutSection, QStringLiteral("State"),
                  QString::fromLatin1(saveState().toBase64()));
}

#include "moc_MainWindow.cpp"
