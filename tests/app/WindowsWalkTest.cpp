// Every module window as a user opens it: the program's modules registered as at start-up, the
// main window logged in to the local server with a product selected, each entry of the Modules
// menu run in turn. Each window that opens is looked at as it opens and again at 1280 x 800, then
// closed; no text of it may be cut short while the window has room for it.
#include "CutTexts.h"
#include "backend/LoggedInServerTest.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "backend/ZivQelSession.h"
#include "board/QelSession.h"
#include "browser/ProductBrowser.h"
#include "platform/Messages.h"
#include "widgets/DocumentRegistry.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <iostream>

namespace {

constexpr QSize kScreen(1280, 800);

// While the walk closes a window, its questions ("exit without saving?") are answered Yes, so that
// the window closes as the user's confirmed close would close it; elsewhere No.
bool gClosing = false;

void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents();
  }
}

QString nameOf(const QWidget& w) {
  const QString title = w.windowTitle();
  return title.isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : title;
}

// Looks at a window as it is and at the screen's size; what is cut goes to the findings.
class Inspector {
public:
  void inspect(QWidget& window, const QString& via) {
    ++fWindows;
    const QString name = QStringLiteral("%1 (%2)").arg(nameOf(window), via);
    settle();
    for (const QString& cut : cutTexts(window))
      fFindings << QStringLiteral("%1 at %2 x %3: %4").arg(name).arg(window.width()).arg(window.height()).arg(cut);
    if (window.size() != kScreen && !window.isMaximized()) {
      window.resize(kScreen);
      settle();
      for (const QString& cut : cutTexts(window))
        fFindings << QStringLiteral("%1 at %2 x %3: %4").arg(name).arg(window.width()).arg(window.height()).arg(cut);
    }
  }
  // The same window again, after something changed in it; counted once.
  void recheck(QWidget& window, const QString& via) {
    settle();
    for (const QString& cut : cutTexts(window))
      fFindings << QStringLiteral("%1 (%2) at %3 x %4: %5").arg(nameOf(window), via).arg(window.width()).arg(window.height()).arg(cut);
  }
  int windows() const { return fWindows; }
  const QStringList& findings() const { return fFindings; }

private:
  int fWindows = 0;
  QStringList fFindings;
};

// While a module runs, every new window it shows is inspected and closed (a dialog rejected), so
// that the module's own loop ends as the user's Cancel or close would end it.
class Watcher {
public:
  Watcher(Inspector& inspector, const QString& via) : fInspector(inspector), fVia(via) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) fBefore << w;
    QObject::connect(&fTimer, &QTimer::timeout, [this] { tick(); });
    fTimer.start(100);
  }
  // Windows a module left open after it returned.
  void closeLeftovers() {
    tick();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !fBefore.contains(w) && !qobject_cast<QMenu*>(w)) close(*w);
  }

private:
  void tick() {
    if (fBusy) return;
    fBusy = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || fBefore.contains(w) || qobject_cast<QMenu*>(w) || w->windowType() == Qt::ToolTip)
        continue;
      if (!fSeen.contains(w)) {
        fSeen << w;
        fInspector.inspect(*w, fVia);
      }
      close(*w);
      break;  // the innermost loop ends first; the next tick takes the window beneath
    }
    fBusy = false;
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
};

class WindowsWalk : public LoggedInServerTest {
protected:
  void SetUp() override {
    LoggedInServerTest::SetUp();
    if (HasFatalFailure()) return;
    savedPalette = QApplication::palette();
    applySmokeyQuartzKamri(*qApp);
    QApplication::setApplicationDisplayName(applicationTitle());  // as the program runs: in every title bar
    // Questions are answered No or Cancel, texts asked for get the product, files none.
    previousMessages = setMessageHandler([this](const MessageRequest& r) {
      messages << r.text;
      if (r.kind == MsgKind::Confirm) return gClosing ? mrYes : mrNo;
      return mrCancel;
    });
    previousTexts = setTextHandler([this](const TextRequest&) -> std::optional<QString> { return product; });
    previousFiles = setFileNameHandler([](const FileNameRequest&) { return QString(); });
  }
  void TearDown() override {
    setMessageHandler(std::move(previousMessages));
    setTextHandler(std::move(previousTexts));
    setFileNameHandler(std::move(previousFiles));
    QApplication::setApplicationDisplayName({});
    qApp->setStyleSheet({});
    QApplication::setPalette(savedPalette);
    LoggedInServerTest::TearDown();
  }

  QPalette savedPalette;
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
  window.resize(kScreen);
  window.show();
  window.updateSession();
  settle();
  ProductBrowser* browser = productBrowser();
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(browser->SelectAndRefresh(product)) << "the seeded product " << product.toStdString();

  Inspector inspector;
  inspector.inspect(window, QStringLiteral("the main window"));
  QStringList walked, noWindow;
  QList<QAction*> commands = window.modulesMenu()->actions();
  commands << window.toolActions();  // "Show Cart" and the other tools
  for (QAction* action : commands) {
    if (action->isSeparator() || action->menu() || !action->isEnabled()) continue;
    const QString caption = action->text().remove(QLatin1Char('&'));
    walked << caption;
    std::cout << "[ module   ] " << caption.toStdString() << std::endl;
    const int before = inspector.windows();
    Watcher watcher(inspector, caption);
    action->trigger();
    watcher.closeLeftovers();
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
  // The walk reached the modules: the menu has them, and each opened at least its own window.
  EXPECT_GE(walked.size(), 10) << walked.join(QStringLiteral(", ")).toStdString();
  // Those that first ask a question (the pallet's style), a file (none given here) or that dock a
  // pane open no window of their own; the depanel editor opens none for a single board.
  EXPECT_EQ(noWindow.join(QStringLiteral(", ")).toStdString(),
            "Solder Pallet, Depanelize PCB, Quote from CircuitData file..., Show Cart");
  std::cout << "[ walked   ] " << inspector.windows() << " windows through " << walked.size() << " modules: "
            << walked.join(QStringLiteral(", ")).toStdString() << '\n';
  QStringList findings = inspector.findings();
  findings.removeDuplicates();
  EXPECT_TRUE(findings.isEmpty()) << findings.size() << " cut text(s):\n" << findings.join(QLatin1Char('\n')).toStdString();
}
