#include "widgets/TitleBarRoom.h"

#include "widgets/ShellUtils.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

// Set on a window once it was kept on the screen with its real frame, until it hides.
constexpr char kFramedPlaced[] = "qelFramedPlaced";

// The window manager's icon and its three buttons beside the title.
constexpr int kIconAndButtons = 120;

bool framedWindow(const QWidget& w) {
  if (!w.isWindow()) return false;
  const Qt::WindowType type = w.windowType();
  return (type == Qt::Window || type == Qt::Dialog) &&
         !w.windowFlags().testFlag(Qt::FramelessWindowHint);
}

}  // namespace

QString titleBarText(const QWidget& window) {
  QString title = window.windowTitle().remove(QLatin1String("[*]"));
  const QString program = QGuiApplication::applicationDisplayName();
  if (!title.isEmpty() && !program.isEmpty() && !title.endsWith(program))
    title += QStringLiteral(" \u2014 ") + program;
  return title;
}

int titleBarWidth(const QWidget& window) {
  QFont bold = window.font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(titleBarText(window)) + kIconAndButtons;
}

TitleBarRoom::TitleBarRoom() {
  QCoreApplication::instance()->installEventFilter(this);
}

TitleBarRoom::~TitleBarRoom() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void TitleBarRoom::makeRoom(QWidget& window, bool centred) {
  if (!framedWindow(window) || window.windowTitle().isEmpty() ||
      (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  int needs = titleBarWidth(window);
  const QScreen* screen = window.screen();
  // The borders come beside the window: with them it is no wider than the screen.
  if (screen)
    needs = std::min(needs, screen->availableGeometry().width() - WindowFrameSize(window).width());
  const int growth = needs - window.width();
  if (growth <= 0) return;
  if (window.maximumWidth() < needs) window.setMaximumWidth(needs);
  window.resize(needs, window.height());
  if (centred) window.move(window.x() - growth / 2, window.y());
  KeepOnScreen(window);
}

bool TitleBarRoom::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::Show || type == QEvent::WindowTitleChange) && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    // On Show the window is laid out and placed but not yet on the screen: widened now, it opens
    // at its new width.
    if (type == QEvent::Show || w->isVisible())
      makeRoom(*w, type == QEvent::Show && qobject_cast<QDialog*>(w));
    // Every window opens whole on its screen, frame included, however large it asked to be.
    if (type == QEvent::Show && framedWindow(*w)) KeepOnScreen(*w);
  }
  // On Show a window manager has not framed the window yet: the window is placed for a frame
  // guessed from the style, and a window manager that sets the window's own area where its frame
  // was asked to go pushes the title bar past the screen's top. Once the real frame is known, the
  // window is kept on the screen again, once per showing: later moves are the user's.
  if (watched->isWidgetType() &&
      (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate)) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->isVisible() && framedWindow(*w) && !w->property(kFramedPlaced).toBool() &&
        w->frameGeometry() != w->geometry()) {
      w->setProperty(kFramedPlaced, true);
      KeepOnScreen(*w);
    }
  }
  if (type == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
    watched->setProperty(kFramedPlaced, QVariant());
  return QObject::eventFilter(watched, event);
}
