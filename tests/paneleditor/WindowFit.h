#pragma once

// Whether a window of the panel editor can be used on a screen of 1280 x 800: laid out as a
// window manager keeps it there (its size or the screen's, whichever is smaller, but never below
// its layout's least size), every control it shows must lie whole inside the window and inside
// every pane that holds it, or in a pane that scrolls.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSize>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

inline constexpr QSize kSmallScreen(1280, 800);
inline constexpr int kTitleBar = 32;  // what the window manager takes above the window

namespace windowfit {

inline bool isControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w);
}

// A part of another control (a spin box's edit, a list's scroll bar, a combo box's view).
inline bool insideAControl(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (isControl(p)) return true;
  return false;
}

inline QString nameOf(const QWidget* w) {
  QString n = w->objectName();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
    n += QStringLiteral(" \"") + b->text().simplified() + QLatin1Char('"');
  return n.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : n;
}

}  // namespace windowfit

// The window, shown and laid out for a 1280 x 800 screen; one line for each control that cannot
// be reached, and one when the window's least size is larger than the screen.
inline QStringList unreachableOnSmallScreen(QWidget& window) {
  using namespace windowfit;
  QStringList found;
  const QSize room(kSmallScreen.width(), kSmallScreen.height() - kTitleBar);
  if (!window.isVisible()) window.show();
  QApplication::processEvents();
  const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
  if (least.width() > room.width() || least.height() > room.height())
    found << QStringLiteral("%1 needs at least %2 x %3")
                 .arg(window.windowTitle())
                 .arg(least.width())
                 .arg(least.height());
  window.resize(window.size().expandedTo(window.sizeHint()).boundedTo(room).expandedTo(least));
  QApplication::processEvents();
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window) || !isControl(w) || insideAControl(w, &window)) continue;
    const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
    bool scrolls = false;
    QString clippedBy;
    for (QWidget* p = w->parentWidget(); p && p != &window && !scrolls; p = p->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget()) {
        // A pane that scrolls brings a control into view in the directions it scrolls in; in a
        // direction it does not, the control must lie within the pane's view.
        scrolls = true;
        const QRect inContent(w->mapTo(area->widget(), QPoint(0, 0)), w->size());
        const QSize view = area->viewport()->size();
        if ((area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
             (inContent.left() < 0 || inContent.right() >= view.width())) ||
            (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
             (inContent.top() < 0 || inContent.bottom() >= view.height())))
          found << QStringLiteral("%1 is cut by %2, which does not scroll that way")
                       .arg(nameOf(w), nameOf(area));
      } else if (clippedBy.isEmpty() &&
                 !QRect(p->mapTo(&window, QPoint(0, 0)), p->size()).contains(r)) {
        clippedBy = nameOf(p);
      }
    }
    if (scrolls) continue;
    if (!window.rect().contains(r))
      found << QStringLiteral("%1 lies outside the %2 x %3 window")
                   .arg(nameOf(w))
                   .arg(window.width())
                   .arg(window.height());
    else if (!clippedBy.isEmpty())
      found << QStringLiteral("%1 is cut by %2").arg(nameOf(w), clippedBy);
  }
  return found;
}
