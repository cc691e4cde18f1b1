// Every module window as a user opens it: the program's modules registered as at start-up, the
// main window logged in to the local server with a product selected, each entry of the Modules
// menu run in turn, and the import opened on a board's files. Each window that opens is looked at
// as it opens and again at 1280 x 800; the dialogs its tool bars and buttons open (publish,
// options, title block, …) are opened and looked at too; then it is closed. Every message and
// question is shown as the program shows it and looked at before it is answered. No text may be
// cut short while the window has room for it, and every window, as it opens and at the screen's
// 1280 x 800, fits the screen with each of its enabled buttons in reach. The windows on the way
// of a user who opens an ODB++ job, logs in and publishes (the job's progress, the login, the
// owner and the product's identification) are looked at the same way.
#include "CutTexts.h"
#include "PeerRequired.h"
#include "TestPaths.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "assembly/CompLayers.h"
#include "assembly/dlgBOMImport.h"
#include "assembly/dlgPnPImport.h"
#include "backend/LoggedInServerTest.h"
#include "backend/ZivQelSession.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelSession.h"
#include "browser/ProductBrowser.h"
#include "browser/dlgSelectCompany.h"
#include "camimport/dlgImportChecklist.h"
#include "camimport/dlgSelectOwner.h"
#include "fixtures/dlgMilling.h"
#include "paneleditor/QelPublishForm.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "specs/dlgSelectStackup.h"
#include "stencil/dlgAutoStencil.h"
#include "stencil/dlgStencilOptions.h"
#include "stencil/formAEStencilFrame.h"
#include "stencil/uStencilFrameStore.h"
#include "widgets/DocumentRegistry.h"
#include "widgets/MessageDialog.h"
#include "widgets/ShellUtils.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/TitleBarRoom.h"
#include "widgets/dlgLogin.h"
#include "widgets/frmProgress.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>
#include <iostream>
#include <memory>

namespace {

constexpr QSize kScreen(1280, 800);

// While the walk closes a window, its questions ("exit without saving?") are answered Yes, so that
// the window closes as the user's confirmed close would close it; elsewhere No.
bool gClosing = false;

QString nameOf(const QWidget& w) {
  const QString title = w.windowTitle();
  return title.isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : title;
}

// The tab widgets within a widget that no other tab widget there holds.
QList<QTabWidget*> outermostTabs(QWidget& window, QWidget& within) {
  QList<QTabWidget*> found;
  for (QTabWidget* tabs : within.findChildren<QTabWidget*>()) {
    if (!tabs->isVisible() || tabs->window() != &window) continue;
    bool inner = false;
    for (QWidget* p = tabs->parentWidget(); p && p != &within; p = p->parentWidget())
      inner = inner || qobject_cast<QTabWidget*>(p);
    if (!inner) found << tabs;
  }
  return found;
}

// Lets events run until the condition holds or the time is up; whether it holds.
bool waitFor(const std::function<bool()>& holds, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!holds() && clock.elapsed() < ms) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return holds();
}

bool underWindowManager() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Under a window manager a window is measured as the user meets it: framed, its frame's size
// known, active and at rest. A window it does not frame within about 2 s is measured as it is.
constexpr int kFramingMs = 2000;
void waitFramed(QWidget& window) {
  if (!underWindowManager() || !window.isVisible() || !window.isWindow() ||
      window.windowFlags().testFlag(Qt::FramelessWindowHint) || window.windowType() == Qt::ToolTip ||
      window.windowType() == Qt::Popup)
    return;
  window.raise();  // a window without a parent may open behind the main window
  window.activateWindow();
  // Framed, active, and where the window manager and the program leave it: its frame at rest for
  // a tenth of a second (a window kept on the screen once framed moves right after).
  QRect last;
  QElapsedTimer still;
  still.start();
  waitFor(
      [&] {
        const QRect now = window.frameGeometry();
        if (now != last) {
          last = now;
          still.restart();
        }
        return now != window.geometry() && window.isActiveWindow() && still.elapsed() >= 100;
      },
      kFramingMs);
}

// Looks at a window as it is and at the screen's size; what is cut goes to the findings. Module
// windows, the dialogs opened from them, and messages are counted apart.
class Inspector {
public:
  enum Kind { ModuleWindow, Dialog, Message };
  void shot(QWidget& window, const QString& via) {
    static const QString dir = qEnvironmentVariable("QEL_WALK_SHOTS");
    if (dir.isEmpty()) return;
    static int n = 0;
    settle();
    QString name =
        QStringLiteral("%1-%2-%3").arg(++n, 3, 10, QLatin1Char('0')).arg(via, nameOf(window));
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    window.grab().save(dir + QLatin1Char('/') + name.left(80) + QStringLiteral(".png"));
    // On a real display the whole screen too, once the window manager has framed the window: the
    // title bars as a user reads them.
    if (underWindowManager() && window.isVisible()) {
      waitFramed(window);
      QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + name.left(80) +
                                                           QStringLiteral("-screen.png"));
    }
  }
  void inspect(QWidget& window, const QString& via, Kind kind = ModuleWindow) {
    ++fCounts[kind];
    fTitles << window.windowTitle();
    waitFramed(window);
    shot(window, via);
    fScreen = screenOf(window);
    if (kind == Message) {  // sized by its text: looked at as it shows
      settle();
      for (const QString& cut : measure(window))
        fFindings << QStringLiteral("%1 (%2): %3").arg(nameOf(window), via, cut);
      return;
    }
    const QString name = QStringLiteral("%1 (%2)").arg(nameOf(window), via);
    settle();
    atLeastItsMinimum(window);
    for (const QString& cut : everyPage(window, via))
      fFindings << QStringLiteral("%1 at %2 x %3: %4").arg(name).arg(window.width()).arg(window.height()).arg(cut);
    // A window that opens maximized fills the screen only where a window manager maximizes it
    // (offscreen Qt does it itself): the user who restores it, and a desktop without one, read it
    // at its normal size.
    if (window.isMaximized()) {
      const QRect maximized = window.frameGeometry();
      window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
      // A window manager restores the window in its own time: the walk places it once it has.
      if (underWindowManager())
        waitFor([&window, maximized] { return window.frameGeometry() != maximized; }, kFramingMs);
      // Offscreen Qt keeps the maximized size as the normal one: the size a window takes when
      // it shows unmaximized.
      window.adjustSize();
      // Where the restored window lies is the window manager's choice: at the screen's corner.
      window.move(0, 0);
      settle();
      if (underWindowManager())
        waitFor([&window] { return window.frameGeometry().topLeft() == QPoint(0, 0); }, kFramingMs);
      atLeastItsMinimum(window);
      for (const QString& cut : everyPage(window, via + QStringLiteral(" restored")))
        fFindings << QStringLiteral("%1 restored to %2 x %3: %4").arg(name).arg(window.width()).arg(window.height()).arg(cut);
      window.setWindowState(window.windowState() | Qt::WindowMaximized);
      settle();
    }
    // The window made as large as the screen with its frame, the frame at the screen's corner.
    const QSize most = kScreen.shrunkBy(windowFrame(window));
    if ((window.size() != most || window.pos() != QPoint(0, 0)) && !window.isMaximized()) {
      fScreen = kScreen;
      window.resize(most);
      window.move(0, 0);
      settle();
      if (underWindowManager())
        waitFor([&window, most] { return window.frameGeometry().topLeft() == QPoint(0, 0) && window.size() == most; },
                kFramingMs);
      atLeastItsMinimum(window);
      for (const QString& cut : everyPage(window, via))
        fFindings << QStringLiteral("%1 at %2 x %3: %4").arg(name).arg(window.width()).arg(window.height()).arg(cut);
    }
  }
  // The same window again, after something changed in it; counted once.
  void recheck(QWidget& window, const QString& via) {
    waitFramed(window);
    fScreen = screenOf(window);
    shot(window, via);
    settle();
    for (const QString& cut : everyPage(window, via))
      fFindings << QStringLiteral("%1 (%2) at %3 x %4: %5").arg(nameOf(window), via).arg(window.width()).arg(window.height()).arg(cut);
  }
  int windows() const { return fCounts[ModuleWindow] + fCounts[Dialog]; }
  int count(Kind kind) const { return fCounts[kind]; }
  bool saw(const QString& title) const { return fTitles.contains(title); }
  const QStringList& findings() const { return fFindings; }

private:
  // What is cut, and what the screen does not show or reach.
  // Against the screen it opens on, or the walk's 1280 x 800 once resized to it.
  QStringList measure(QWidget& window) { return cutTexts(window) + offScreen(window, fScreen); }
  static QSize screenOf(const QWidget& window) {
    return window.screen() ? window.screen()->availableGeometry().size() : kScreen;
  }

  // A window manager keeps a window at least as large as its layout's minimum; offscreen Qt does
  // not, and squeezes what a user never sees squeezed.
  static void atLeastItsMinimum(QWidget& window) {
    // A maximized window fills the screen where a window manager maximizes it; offscreen Qt
    // leaves one maximized before it showed at its own size, and grown from there it would no
    // longer be maximized but lie where it was centred.
    if (window.isMaximized() && !underWindowManager()) {
      const QRect room = window.screen()->availableGeometry();
      if (window.geometry() != room) {
        window.setGeometry(room);
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        settle();
      }
      return;
    }
    const QSize least =
        window.size().expandedTo(window.minimumSizeHint()).expandedTo(window.minimumSize());
    if (least != window.size()) {
      window.resize(least);
      settle();
    }
  }

  // The window's texts, and those on each page of its tabs as a user who clicks through them
  // reads them; each tab widget is left on the page it showed.
  QStringList everyPage(QWidget& window, const QString& via) {
    QStringList found = measure(window);
    visitPages(window, window, via, found);
    return found;
  }
  void visitPages(QWidget& window, QWidget& within, const QString& via, QStringList& found) {
    for (const QPointer<QTabWidget> tabs : outermostTabs(window, within)) {
      const int was = tabs->currentIndex();
      for (int i = 0; tabs && i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
        const QString page =
            QStringLiteral("on the tab \"%1\": ").arg(tabs->tabText(i).remove(u'&'));
        if (i != was) {
          tabs->setCurrentIndex(i);
          settle();
          shot(window, via + QStringLiteral(" tab ") + tabs->tabText(i));
          for (const QString& cut : measure(window)) found << page + cut;
        }
        QStringList inner;
        if (tabs && tabs->widget(i)) visitPages(window, *tabs->widget(i), via, inner);
        for (const QString& cut : inner) found << page + cut;
      }
      if (tabs) tabs->setCurrentIndex(was);
      settle();
    }
  }

  int fCounts[3] = {0, 0, 0};
  QStringList fFindings;
  QSet<QString> fTitles;    // of every window looked at
  QSize fScreen = kScreen;  // what the window is measured against now
};

Inspector* gInspector = nullptr;  // the walk's, while it runs
QString gVia;                     // the module being walked
QString gStep;                    // what the walk did last, for the stuck report
QElapsedTimer gStepClock;         // since then
int gPendingMessages = 0;         // messages shown and not yet answered

QSet<QObject*> gMessageDialogs;  // the dialogs messages came up in (a long choice shows as a list)

// The modal window on top, as a line of the walk's log: its class, title and text.
QString describeModal() {
  QWidget* w = QApplication::activeModalWidget();
  if (!w) return QStringLiteral("no modal window");
  QString text;
  if (auto* m = qobject_cast<QMessageBox*>(w)) text = m->text();
  return QStringLiteral("%1 \"%2\" %3").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(), text.simplified().left(200));
}

// A message the program shows, once it is up: looked at, then answered as the walk answers, a
// confirmation No (Yes while the walk closes a window), anything else its default button (Enter).
// A window above the message is closed by the ticks first; one that never lets the message come
// up fails the walk instead of leaving the message waiting for ever.
void answerMessage(const MessageRequest& r, bool closing, int tries) {
  auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  auto* message = qobject_cast<QMessageBox*>(box);
  if (tries == 0 && box && !gMessageDialogs.contains(box)) {  // the first try runs in the message's own loop
    gMessageDialogs << box;
    QObject::connect(box, &QObject::destroyed, [](QObject* o) { gMessageDialogs.remove(o); });
  }
  // A long text shows its head as the message and the rest below it.
  if (!box || (message && (message->text().isEmpty() ||
                           !QString(r.text).replace(QLatin1String("\r\n"), QLatin1String("\n")).startsWith(message->text())))) {
    if (tries < 1000) {
      QTimer::singleShot(20, qApp, [r, closing, tries] { answerMessage(r, closing, tries + 1); });
      return;
    }
    ADD_FAILURE() << "the message \"" << r.text.simplified().toStdString() << "\" did not come up on top; on top: "
                  << describeModal().toStdString();
    if (!box) return;
    box->reject();
    return;
  }
  if (gInspector) gInspector->inspect(*box, gVia, Inspector::Message);
  if (!message) {
    box->accept();  // the long choice as a list: its default entry
    return;
  }
  QAbstractButton* answer = r.kind == MsgKind::Confirm && r.buttons.isEmpty()
                                ? message->button(closing ? QMessageBox::Yes : QMessageBox::No)
                                : message->defaultButton();
  if (answer)
    answer->click();
  else
    message->reject();
}

// A text question as the program asks it: looked at, then answered with the given text.
void answerText(const QString& text, int tries) {
  auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
  if (!box) {
    if (tries < 1000) {
      QTimer::singleShot(20, qApp, [text, tries] { answerText(text, tries + 1); });
      return;
    }
    ADD_FAILURE() << "a text question did not come up on top; on top: " << describeModal().toStdString();
    if (auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget())) top->reject();
    return;
  }
  if (gInspector) gInspector->inspect(*box, gVia, Inspector::Message);
  box->setTextValue(text);
  box->accept();
}

// A message or text question on top is answered by its own answerer above.
bool messageOnTop() {
  QWidget* top = QApplication::activeModalWidget();
  return qobject_cast<QMessageBox*>(top) || qobject_cast<QInputDialog*>(top) || gMessageDialogs.contains(top);
}

void startStep(const QString& step) {
  gStep = step;
  gStepClock.start();
}

// A step that neither ends nor lets the walk go on (a window no tick closes, a loop that waits for
// something that never comes) fails the walk with what is on the screen, and the windows on top
// are closed until the walk moves again, instead of the walk waiting for the test's time limit.
class StuckWatch {
public:
  StuckWatch() {
    QObject::connect(&fTimer, &QTimer::timeout, [this] { check(); });
    fTimer.start(1000);
  }

private:
  void check() {
    if (!gStepClock.isValid() || gStepClock.elapsed() < kLimitMs) return;
    if (fReported != gStep) {
      fReported = gStep;
      QStringList open;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) open << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
      ADD_FAILURE() << "the walk is stuck at " << gStep.toStdString() << " for " << kLimitMs / 1000
                    << " s; on top: " << describeModal().toStdString()
                    << "; open: " << open.join(QStringLiteral(", ")).toStdString();
    }
    if (auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget())) top->reject();
  }
  static constexpr qint64 kLimitMs = 180'000;  // the slowest module takes seconds on a loaded machine
  QTimer fTimer;
  QString fReported;
};

// What a module window offers that opens a dialog of its own: tool bar actions and buttons of
// these names.
bool opensDialog(const QString& caption) {
  static const QRegularExpression names(
      QStringLiteral("^(Publish|Check ?list|Owner|Title block|Options|Settings|Frame manager|Import PnP|RFQ|"
                     "Send RFQ|PDF|Properties|Preferences|Layer setup|Drill tools|Prices|Configure|Script manager|Milling)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return names.match(caption.trimmed()).hasMatch();
}

// While a module runs, every new window it shows is inspected and closed (a dialog rejected), so
// that the module's own loop ends as the user's Cancel or close would end it.
class Watcher : public QObject {
public:
  // explore: the first new window is the module's own, explored for its dialogs; otherwise every
  // window is a dialog, looked at and closed.
  Watcher(Inspector& inspector, const QString& via, bool explore = true)
      : fInspector(inspector), fVia(via), fFirst(explore) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) fBefore << w;
    QObject::connect(&fTimer, &QTimer::timeout, [this] { tick(); });
    fTimer.start(100);
    qApp->installEventFilter(this);
  }
  ~Watcher() override { qApp->removeEventFilter(this); }
  // For a module window whose content comes after it shows (a job read once the window is up,
  // placements the user imports): the walk waits until ready says the content is there, then
  // whenReady looks at the window with it, before the window's dialogs are opened.
  std::function<bool(QWidget&)> ready;
  std::function<void(QWidget&)> whenReady;
  // Windows a module left open after it returned.
  void closeLeftovers() {
    tick();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !fBefore.contains(w) && !qobject_cast<QMenu*>(w)) close(*w);
  }

protected:
  // A window that comes up is looked at by the first tick after it shows, not by the next one of
  // the timer: a progress window shows for as long as its work takes.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
      QTimer::singleShot(0, this, [this] { tick(); });
    return false;
  }

private:
  // Looks at the windows that came up and closes one. The close runs after the tick is done: a
  // window whose close opens another (a checklist closed into publishing, which asks for the
  // owner) leaves that one to the ticks of the loop it opens.
  void tick() {
    if (fBusy) return;
    // While a message waits for its answer, only a window above it is closed: the innermost loop
    // ends first.
    if (gPendingMessages > 0 && (messageOnTop() || !QApplication::activeModalWidget())) return;
    QPointer<QWidget> closing;
    {
      fBusy = true;
      const auto notBusy = qScopeGuard([this] { fBusy = false; });
      const QWidgetList windows = gPendingMessages > 0 ? QWidgetList{QApplication::activeModalWidget()}
                                                       : QApplication::topLevelWidgets();
      for (QWidget* w : windows) {
        if (!w->isVisible() || fBefore.contains(w) || qobject_cast<QMenu*>(w) || w->windowType() == Qt::ToolTip)
          continue;
        if (fExploring && w == fExplored) continue;  // closed once its dialogs were opened
        // A progress window closes when its work is done; closing it would call the work off.
        if (qobject_cast<TfrmProgress*>(w)) {
          if (!fSeen.contains(w)) {
            fSeen << w;
            const QSize was = w->size();
            fInspector.inspect(*w, fVia, Inspector::Dialog);
            w->resize(was);
          }
          continue;
        }
        // Qt's own file dialog, which a window opens without asking through the platform: its
        // columns are Qt's, not ours.
        if (qobject_cast<QFileDialog*>(w)) {
          closing = w;
          break;
        }
        // The module's own window is looked at once its wait cursor is gone: until then it is
        // still filling in (the stencil creator reads its product and frames).
        if (fFirst && !fSeen.contains(w) && QApplication::overrideCursor()) {
          if (!fWaitCursor.isValid()) fWaitCursor.start();
          if (fWaitCursor.elapsed() < kBusyLimitMs) break;
          ADD_FAILURE() << fVia.toStdString() << ": the wait cursor still shows after " << kBusyLimitMs / 1000 << " s";
        }
        if (!fSeen.contains(w)) {
          fSeen << w;
          // The module's first window is explored for its dialogs; what opens from there is a dialog.
          const bool first = fFirst;
          fFirst = false;
          fInspector.inspect(*w, fVia, first ? Inspector::ModuleWindow : Inspector::Dialog);
          if (first) {
            fExploring = true;
            fExplored = w;
            QTimer::singleShot(0, qApp, [this] { exploreWhenAnswered(); });
            break;
          }
        }
        closing = w;
        break;  // the innermost loop ends first; the next tick takes the window beneath
      }
    }
    if (closing) close(*closing);
  }
  // A message the window asked while opening is answered first: a dialog opened above it would
  // wait for ticks that wait for the message.
  void exploreWhenAnswered() {
    if (!fWaiting.isValid()) fWaiting.start();
    const bool waited = fExplored && ready && !ready(*fExplored);
    // Nor is it explored while its wait cursor shows.
    const bool busy = QApplication::overrideCursor() != nullptr && fWaiting.elapsed() < kBusyLimitMs;
    if (gPendingMessages > 0 || busy || (waited && fWaiting.elapsed() < kReadyLimitMs)) {
      QTimer::singleShot(10, qApp, [this] { exploreWhenAnswered(); });
      return;
    }
    if (waited)
      ADD_FAILURE() << fVia.toStdString() << ": the window's content did not come within "
                    << kReadyLimitMs / 1000 << " s";
    else if (fExplored && whenReady)
      whenReady(*fExplored);
    explore(fExplored);
  }
  // Opens each dialog the window offers, one after the other; the ticks look at each and close it.
  void explore(QPointer<QWidget> window) {
    const auto done = qScopeGuard([this] { fExploring = false; });
    QList<QObject*> commands;
    if (window)
      for (QAction* a : window->findChildren<QAction*>())
        if (a->isEnabled() && !a->menu() && opensDialog(a->text().remove(u'&'))) commands << a;
    if (window)
      for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isVisibleTo(window) && b->isEnabled() && opensDialog(b->text().remove(u'&'))) commands << b;
    for (QObject* c : commands) {
      if (!window || !window->isVisible()) break;
      const QString caption = (qobject_cast<QAction*>(c) ? qobject_cast<QAction*>(c)->text() : qobject_cast<QPushButton*>(c)->text()).remove(u'&');
      std::cout << "[ opens    ] " << fVia.toStdString() << " > " << caption.toStdString() << std::endl;
      startStep(fVia + QStringLiteral(" > ") + caption);
      const int windows = fInspector.windows();
      const int messages = fInspector.count(Inspector::Message);
      if (auto* a = qobject_cast<QAction*>(c)) a->trigger();
      if (auto* b = qobject_cast<QPushButton*>(c)) b->click();
      tick();  // a dialog that is not modal is looked at and closed now
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && !fBefore.contains(w) && fSeen.contains(w) && !qobject_cast<QMenu*>(w)) close(*w);
      // How many windows the command put in the user's way before the walk closed the first: a
      // command's count shows here even where the walk's Cancel ends it early.
      std::cout << "[ counted  ] " << fVia.toStdString() << " > " << caption.toStdString() << ": "
                << fInspector.windows() - windows << " window(s), "
                << fInspector.count(Inspector::Message) - messages << " message(s)" << std::endl;
    }
  }
  static void close(QWidget& w) {
    gClosing = true;
    if (auto* dialog = qobject_cast<QDialog*>(&w))
      dialog->reject();
    else
      w.close();
    gClosing = false;
  }

  Inspector& fInspector;
  QString fVia;
  QSet<QWidget*> fBefore;
  QSet<QWidget*> fSeen;
  QTimer fTimer;
  bool fBusy = false;
  bool fFirst = true;       // the next new window is the module's own
  bool fExploring = false;     // set while the module's window waits for its dialogs to be opened
  QPointer<QWidget> fExplored;  // that window
  QElapsedTimer fWaiting;       // since the window first waited for its content
  QElapsedTimer fWaitCursor;    // since the module's window first showed under a wait cursor
  static constexpr qint64 kReadyLimitMs = 120'000;
  static constexpr qint64 kBusyLimitMs = 30'000;
};

// The import window's tree of an ODB++ job's layers, once the job is read.
QTreeWidget* odbLayerTree(QWidget& window) {
  for (QTreeWidget* tree : window.findChildren<QTreeWidget*>())
    if (tree->headerItem()->text(2) == QLatin1String("Path in the job")) return tree;
  return nullptr;
}

class WindowsWalk : public LoggedInServerTest {
protected:
  void SetUp() override {
    LoggedInServerTest::SetUp();
    if (HasFatalFailure()) return;
    savedPalette = QApplication::palette();
    applySmokeyQuartzKamri(*qApp);
    QApplication::setApplicationDisplayName(applicationTitle());  // as the program runs: in every title bar
    titleBarRoom = std::make_unique<TitleBarRoom>();
    // Messages and questions show as the program shows them and are answered once looked at;
    // texts asked for get the product, a CircuitData file the test's package, other files none.
    previousMessages = setMessageHandler([this](const MessageRequest& r) {
      messages << r.text;
      const bool closing = gClosing;
      ++gPendingMessages;
      QTimer::singleShot(0, qApp, [r, closing] { answerMessage(r, closing, 0); });
      const int answer = showMessageDialog(r);
      --gPendingMessages;
      return answer;
    });
    previousTexts = setTextHandler([this](const TextRequest& r) -> std::optional<QString> {
      ++gPendingMessages;
      QTimer::singleShot(0, qApp, [this] { answerText(product, 0); });
      std::optional<QString> answer = showTextDialog(r);
      --gPendingMessages;
      return answer;
    });
    previousFiles = setFileNameHandler([this](const FileNameRequest& r) {
      // A milling program is saved where the walk keeps its files: the designers open their
      // milling setup on the way (cancelled there, nothing is written).
      if (r.save && r.title.contains(QLatin1String("program")))
        return root.filePath(QStringLiteral("program.nc"));
      if (!r.save && r.filters.contains(QLatin1String("CircuitData")))
        return testDataDir() + QStringLiteral("/circuitdata/full.cdjson");
      // A real board's placements, for the assembly data manager's rows.
      if (!r.save && r.filters.contains(QLatin1String("PnP files")))
        return corpusDir() +
               QStringLiteral("/gerbv/example/protel-pnp/Pick_Place_for_SE_SG_IF_V2.txt");
      return QString();
    });
  }
  void TearDown() override {
    setMessageHandler(std::move(previousMessages));
    setTextHandler(std::move(previousTexts));
    setFileNameHandler(std::move(previousFiles));
    titleBarRoom.reset();
    QApplication::setApplicationDisplayName({});
    qApp->setStyleSheet({});
    QApplication::setPalette(savedPalette);
    LoggedInServerTest::TearDown();
  }

  QPalette savedPalette;
  std::unique_ptr<TitleBarRoom> titleBarRoom;
  QStringList messages;
  QString product = QStringLiteral("100001");
  MessageHandler previousMessages;
  TextHandler previousTexts;
  FileNameHandler previousFiles;
};

}  // namespace

TEST_F(WindowsWalk, NoTextIsCutWhereTheWindowHasRoom) {
  if (HasFatalFailure()) return;
  ZivQelSession session(*access);  // as the program's session: the modules read the user through it
  setQelSession(&session);
  const auto noSession = qScopeGuard([] { setQelSession(nullptr); });
  DocumentRegistry registry;
  RegisterModules(registry, *access);
  registry.NotifyLogin();
  MainWindow window(registry, access.get(), nullptr, root.filePath(QStringLiteral("tarnis.ini")));
  window.resize(kScreen.shrunkBy(windowFrame(window)));  // with its frame, the whole screen
  window.move(0, 0);
  window.restoreLayout();  // as the program lays out its panes on a first start
  window.show();
  window.updateSession();
  settle();
  ProductBrowser* browser = productBrowser();
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(browser->SelectAndRefresh(product)) << "the seeded product " << product.toStdString();

  StuckWatch stuck;
  Inspector inspector;
  gInspector = &inspector;
  const auto noInspector = qScopeGuard([] { gInspector = nullptr; });
  inspector.inspect(window, QStringLiteral("the main window"));
  QStringList walked, noWindow;
  QList<QAction*> commands = window.modulesMenu()->actions();
  commands << window.toolActions();  // "Show Cart" and the other tools
  for (QAction* action : commands) {
    if (action->isSeparator() || action->menu() || !action->isEnabled()) continue;
    const QString caption = action->text().remove(QLatin1Char('&'));
    walked << caption;
    std::cout << "[ module   ] " << caption.toStdString() << std::endl;
    startStep(caption);
    // The depaneling editor works on a panel, the assembly data manager best on an assembly with
    // its components: the seeded ones are selected for them.
    const QString on = caption == QLatin1String("Depanelize PCB")  ? QStringLiteral("100002")
                       : caption == QLatin1String("Assy Data Mgr") ? QStringLiteral("100003")
                                                                   : product;
    ASSERT_TRUE(browser->SelectAndRefresh(on)) << on.toStdString();
    const int before = inspector.windows();
    gVia = caption;
    Watcher watcher(inspector, caption);
    // The assembly data manager opens on the assembly's components, or with none: the user's
    // first step then imports the placements ("Import PnP"), and the rows are read as they come.
    int componentRows = -1;
    if (caption == QLatin1String("Assy Data Mgr"))
      watcher.whenReady = [&](QWidget& adm) {
        auto* import = adm.findChild<QAction*>(QStringLiteral("btnPnPImport"));
        if (import && import->isEnabled()) import->trigger();
        // The window maximized again after it was looked at restored: read once it has its size,
        // which, as when it was first looked at, is at least what its panes need.
        for (QSize was; was != adm.size();) {
          was = adm.size();
          QApplication::processEvents();
          settle();
          adm.resize(adm.size().expandedTo(adm.minimumSizeHint()));
        }
        if (auto* list = adm.findChild<QTreeWidget*>(QStringLiteral("eltComps")))
          componentRows = list->topLevelItemCount();
        inspector.recheck(adm, caption + QStringLiteral(" with its components"));
      };
    action->trigger();
    watcher.closeLeftovers();
    if (caption == QLatin1String("Assy Data Mgr")) {
      EXPECT_GT(componentRows, 0) << "no component row was measured";
    }
    if (inspector.windows() == before) noWindow << caption;
    if (!messages.isEmpty()) std::cout << "[ says     ] " << messages.join(QStringLiteral(" | ")).simplified().toStdString() << '\n';
    messages.clear();
    settle();
    // The cart shows its total and its order button without scrolling.
    if (caption == QLatin1String("Show Cart")) {
      for (QWidget* w : window.findChildren<QWidget*>()) {
        if (const auto* b = qobject_cast<QPushButton*>(w); b && b->text().remove(u'&') == QLatin1String("Place order")) {
          EXPECT_EQ(b->visibleRegion().boundingRect().size(), b->size()) << "the cart's \"Place order\"";
        }
      }
    }
    // Panes the module docked into the main window, and what it opened in a tab.
    inspector.recheck(window, QStringLiteral("the main window after Modules > ") + caption);
  }
  inspector.recheck(window, QStringLiteral("after the modules"));
  // The product viewer pane on each kind the browser lists: a board, its panel, and an assembly
  // with its components.
  for (const char* number : {"100002", "100003", "100001"}) {
    ASSERT_TRUE(browser->SelectAndRefresh(QString::fromLatin1(number))) << number;
    for (QDockWidget* dock : window.findChildren<QDockWidget*>())
      if (dock->objectName().contains(QLatin1String("Viewer"), Qt::CaseInsensitive) ||
          dock->windowTitle() == QLatin1String("Product viewer"))
        dock->raise();
    inspector.recheck(window,
                      QStringLiteral("the product viewer on ") + QString::fromLatin1(number));
  }
  // A board opened with File > Open beside the product viewer, at the main window's own size: the
  // board's view, its size and both panes read whole.
  {
    gVia = QStringLiteral("a board beside the product viewer");
    startStep(gVia);
    ASSERT_TRUE(window.openFile(corpusDir() +
                                QStringLiteral("/gerbv/example/hellboard/hellboard.front.gbr")));
    settle();
    inspector.recheck(window, gVia);
    QWidget* board = window.documentTabs()->currentWidget();
    ASSERT_NE(board, nullptr);
    EXPECT_GE(board->width(), window.width() / 4) << "the board gets a strip";
    window.closeTab(window.documentTabs()->currentIndex());
    settle();
  }
  int odbRows = -1;  // of the job's layer tree, when the import window was looked at with it
  // The import on what customers send: a board's files in an archive, and an ODB++ job, each
  // handed to the import by File > Open. The job's progress window is looked at while it shows.
  // An ODB++ job is read once the window is up: the window is looked at again with the job's
  // layer tree filled, its branches opened as a user opens them to read the layers.
  const auto importArchive = [&](const QString& what, TFileType kind, const QString& archive) {
    const DocumentRegistry::HandOff* handOff = registry.FindHandOff(kind);
    ASSERT_NE(handOff, nullptr);
    const int before = inspector.windows();
    gVia = QStringLiteral("Import PCB with ") + what;
    std::cout << "[ module   ] " << gVia.toStdString() << std::endl;
    startStep(gVia);
    Watcher watcher(inspector, gVia);
    if (kind == ftODB) {
      // The tree fills while the job is read, before the window turns to the job's page: under a
      // window manager the first rows come well before that page shows. So the walk waits for the
      // tree in sight as well, and for no progress window.
      watcher.ready = [](QWidget& import) {
        const QTreeWidget* tree = odbLayerTree(import);
        bool reading = false;
        for (QWidget* w : QApplication::topLevelWidgets())
          reading = reading || (qobject_cast<TfrmProgress*>(w) && w->isVisible());
        return tree && tree->topLevelItemCount() > 0 && tree->isVisible() && !reading;
      };
      watcher.whenReady = [&](QWidget& import) {
        QTreeWidget* tree = odbLayerTree(import);
        if (tree->objectName().isEmpty())
          tree->setObjectName(QStringLiteral("eltODB"));  // for the findings
        tree->expandAll();
        inspector.recheck(import, gVia + QStringLiteral(" read"));
        for (const char* name : {"SOLDERMASK_TOP_COVERLAY", "DIELECTRIC_FLEX_CORE_2"}) {
          EXPECT_EQ(tree->findItems(QString::fromLatin1(name), Qt::MatchExactly).size(), 1)
              << name << " is not among the rows measured";
        }
        odbRows = tree->topLevelItemCount();
      };
    }
    handOff->open(archive);
    watcher.closeLeftovers();
    EXPECT_GT(inspector.windows(), before) << "the import did not open on " << what.toStdString();
    messages.clear();
  };
  QEL_REQUIRE_PEER("tar", "zip", "python3");
  QTemporaryDir dir;
  const auto run = [&dir](const QString& program, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  };
  ASSERT_TRUE(run(
      QStringLiteral("tar"),
      {QStringLiteral("-cf"), dir.filePath(QStringLiteral("hellboard.tar")), QStringLiteral("-C"),
       corpusDir() + QStringLiteral("/gerbv/example"), QStringLiteral("hellboard")}));
  importArchive(QStringLiteral("a board's files"), ftTar,
                dir.filePath(QStringLiteral("hellboard.tar")));
  // A board whose outline does not close: the message that lists the many gaps joined shows
  // whole on the screen with its OK.
  ASSERT_TRUE(run(
      QStringLiteral("tar"),
      {QStringLiteral("-cf"), dir.filePath(QStringLiteral("protel-pnp.tar")), QStringLiteral("-C"),
       corpusDir() + QStringLiteral("/gerbv/example"), QStringLiteral("protel-pnp")}));
  const int messagesBefore = inspector.count(Inspector::Message);
  importArchive(QStringLiteral("a board with placements"), ftTar,
                dir.filePath(QStringLiteral("protel-pnp.tar")));
  EXPECT_GT(inspector.count(Inspector::Message), messagesBefore)
      << "no message of the board's outline was looked at";
  ASSERT_TRUE(
      run(QStringLiteral("python3"),
          {testDataDir() + QStringLiteral("/../cadreaders/make_odb_fixtures.py"), dir.path()}));
  // Layer names as real jobs give them, longer than the generated job's: its top solder mask, and
  // a dielectric row; neither has features of its own.
  {
    QFile matrix(dir.filePath(QStringLiteral("odbjob/matrix/matrix")));
    ASSERT_TRUE(matrix.open(QIODevice::ReadWrite));
    QByteArray text = matrix.readAll();
    ASSERT_TRUE(text.contains("NAME=SMT\n"));
    text.replace("NAME=SMT\n", "NAME=SOLDERMASK_TOP_COVERLAY\n");
    text +=
        "LAYER {\n   ROW=9\n   CONTEXT=BOARD\n   TYPE=DIELECTRIC\n   NAME=DIELECTRIC_FLEX_CORE_2\n"
        "   POLARITY=POSITIVE\n}\n\n";
    matrix.seek(0);
    ASSERT_EQ(matrix.write(text), text.size());
  }
  ASSERT_TRUE(run(QStringLiteral("zip"),
                  {QStringLiteral("-qr"), QStringLiteral("job.zip"), QStringLiteral("odbjob")}));
  const int progressBefore = inspector.count(Inspector::Dialog);
  importArchive(QStringLiteral("an ODB++ job"), ftODB, dir.filePath(QStringLiteral("job.zip")));
  EXPECT_GT(odbRows, 0) << "the job's layer tree was not measured";
  EXPECT_GT(inspector.count(Inspector::Dialog), progressBefore)
      << "the job's progress window was not looked at";
  EXPECT_TRUE(inspector.saw(QStringLiteral("Opening ODB++ job")));

  // Dialogs a user meets on the way, opened as their callers open them: logging in, choosing the
  // owner of a new product (a company's partners; an office's companies), and the identification
  // of a panel about to be published.
  const auto openDialog = [&](const QString& title, const std::function<void()>& open) {
    gVia = title;
    std::cout << "[ dialog   ] " << title.toStdString() << std::endl;
    startStep(title);
    Watcher watcher(inspector, title, false);
    open();
    watcher.closeLeftovers();
    EXPECT_TRUE(inspector.saw(title)) << title.toStdString() << " was not looked at";
    messages.clear();
  };
  openDialog(QStringLiteral("Log in - Engineers"), [&] {
    TdlgLogin::Execute(*access, nullptr, root.filePath(QStringLiteral("login.ini")), AIENGINEERS);
  });
  openDialog(QStringLiteral("Select product owner"), [&] {
    QString company;
    TdlgSelectOwner::SelectProductOwner(*access, dmBrowserZIV(), product,
                                        QStringLiteral("Demo controller board"), company);
  });
  openDialog(QStringLiteral("Select product owner"), [] {
    QString company = QStringLiteral("Demo");
    TdlgSelectCompany::SelectBrvCo(1, company, &dmBrowserZIV());
  });
  openDialog(QStringLiteral("Product Identification"), [] {
    QString name = QStringLiteral("Demo controller panel"), article, owner, description;
    int32_t selector = 0;
    TDlgPublish::ShowDialog(name, article, selector, owner, description, dmBrowserZIV());
  });

  // The stencil creator's settings, its script manager and its frame editor, and the assembly
  // data's placement and BOM imports, opened as their callers open them.
  openDialog(QStringLiteral("Stencil options"), [&] {
    TIniFile ini(root.filePath(QStringLiteral("stencil.ini")));
    ShowStencilOptions({QStringLiteral("Choose stencil thickness"), QStringLiteral("100 um"),
                        QStringLiteral("120 um"), QStringLiteral("150 um")},
                       ini);
  });
  TStencilFrameList frames;  // the frame templates on the server, as the frame manager reads them
  LoadStencilFrames(frames);
  EXPECT_GT(frames.Count(), 0) << "no frame template to list";
  openDialog(QStringLiteral("Autostencil script manager"), [&] {
    TdlgAutoStencil manager(root.filePath(QStringLiteral("scripts")));
    manager.SetFrameList(&frames);
    manager.exec();
  });
  openDialog(QStringLiteral("Create stencil frame"),
             [&] { TformAEStencilFrame::Execute(frames, QString(), -1, nullptr); });
  {
    // A placement file whose columns the import does not know: the user maps them.
    QFile placements(corpusDir() +
                     QStringLiteral("/gerbv/example/protel-pnp/Pick_Place_for_SE_SG_IF_V2.csv"));
    ASSERT_TRUE(placements.open(QIODevice::ReadOnly));
    TCompLayers lays;
    openDialog(QStringLiteral("Pick and Place Data Import"), [&] {
      TdlgPnPImport dialog(nullptr, false);
      dialog.SetFileStream(&placements);
      dialog.SetAlerts(true);
      dialog.SetStepSize(100, 80);
      PnPImportSettings mapped;
      mapped.Format.Hdr = 1, mapped.Format.SepIndex = 1, mapped.Format.QuoteIndex = 1;
      mapped.Convert.Unit = 3, mapped.Convert.CCW = true;
      mapped.Columns = {1, 11, 2, 0, 3, 4, 10, 9};
      dialog.applySettings(mapped);
      dialog.exec();
    });
    QFile bom(testDataDir() + QStringLiteral("/assembly/corpus-bom.xlsx"));
    ASSERT_TRUE(bom.open(QIODevice::ReadOnly));
    lays.ensure(false);
    QString fileName;
    openDialog(QStringLiteral("Import BOM"), [&] {
      TdlgBOMImport::Execute(&bom, lays, TQelPoint(0, 0), fileName, true);
    });
  }
  // The milling setup as the depanel editor opens it, with the workpiece's registration holes
  // (the pallet designer's, without them, opened from its Milling command above), and the import's
  // approval checklist as publishing shows it, for a customer and for the office.
  openDialog(QStringLiteral("Milling program setup"), [] {
    TMillingParams params;
    params.PnlSizeX = 206;  // mm: the demo panel
    params.PnlSizeY = 160;
    TdlgMilling::Execute(params, true);
  });
  for (const bool internal : {false, true}) {
    openDialog(QStringLiteral("Approval checklist"), [internal] {
      TdlgImportChecklist checklist;
      checklist.SetInternal(internal);
      checklist.SetPublishing(true);
      checklist.exec();
    });
  }

  // The walk reached the modules: the menu has them, and each opened at least its own window.
  EXPECT_GE(walked.size(), 10) << walked.join(QStringLiteral(", ")).toStdString();
  // Every module opens a window of its own but the cart, which docks a pane.
  EXPECT_EQ(noWindow.join(QStringLiteral(", ")).toStdString(), "Show Cart");
  EXPECT_GT(inspector.count(Inspector::Message), 0);
  EXPECT_GT(inspector.count(Inspector::Dialog), 0);
  std::cout << "[ walked   ] " << inspector.count(Inspector::ModuleWindow) << " module windows, "
            << inspector.count(Inspector::Dialog) << " dialogs and " << inspector.count(Inspector::Message)
            << " messages through " << walked.size() << " modules: " << walked.join(QStringLiteral(", ")).toStdString()
            << '\n';
  QStringList findings = inspector.findings();
  findings.removeDuplicates();
  // Lists of a record's many fields in a side panel, beside the board or the charts: the product
  // browser, the fixture's pins, the order history, an ODB++ job's layers. Their first two
  // columns (number and name; a job's layer and what it is linked to) show; the others (a layer's
  // path in the job) are read by scrolling sideways or widening the panel, as in a file manager.
  // The fixture's connectors are few and their sizes are read together: their list is measured.
  static const QRegularExpression browsed(QStringLiteral(
      "(column header [2-9]|cell \\(.*, [2-9]\\)) of (tvProducts|eltPins|eltOrders|eltODB) "));
  findings.removeIf([](const QString& f) { return browsed.match(f).hasMatch(); });
  EXPECT_TRUE(findings.isEmpty()) << findings.size() << " cut text(s):\n" << findings.join(QLatin1Char('\n')).toStdString();
}

// "Product layer buildup", opened as the board specification opens it, asks for more room than a
// 1280 x 800 screen has: it opens with its frame on the screen, OK and Cancel in reach, and no
// text cut.
TEST_F(WindowsWalk, TheLayerBuildupOpensWholeOnTheScreen) {
  if (HasFatalFailure()) return;
  Inspector inspector;
  bool ran = false;
  const auto previous = TdlgSelectStackup::SetRunnerForTesting([&](TdlgSelectStackup& dlg) {
    ran = true;
    dlg.show();
    settle();
    const QRect room = dlg.screen()->availableGeometry();
    const QSize frame = WindowFrameSize(dlg);
    const QRect whole(dlg.pos(), dlg.size() + frame);
    EXPECT_TRUE(room.contains(whole)) << whole.x() << "," << whole.y() << " " << whole.width() << "x"
                                      << whole.height() << " on " << room.width() << "x" << room.height();
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
      if (!b->isVisible()) continue;
      const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
      EXPECT_TRUE(room.contains(at)) << b->text().toStdString() << " lies past the screen";
    }
    inspector.inspect(dlg, QStringLiteral("the board specification"), Inspector::Dialog);
    return int(QDialog::Rejected);
  });
  const auto restore = qScopeGuard([&] { TdlgSelectStackup::SetRunnerForTesting(previous); });
  QString descr = QStringLiteral("4001"), cbd = QStringLiteral("1600=P 18 x 35 x 35 x 18 P");
  EXPECT_EQ(TdlgSelectStackup::ChooseStackup(-4, descr, cbd, true, 0, QStringLiteral("766")), -1);
  ASSERT_TRUE(ran);
  EXPECT_TRUE(inspector.saw(QStringLiteral("Product layer buildup")));
  EXPECT_TRUE(inspector.findings().isEmpty()) << inspector.findings().join(QLatin1Char('\n')).toStdString();
}
