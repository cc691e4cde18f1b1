#include "paneleditor/ToolBarMenu.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// The bar's buttons in the order it was built, kept on the bar: a button taken off returns to
// its place among those still there.
class BarOrder final : public QObject {
public:
  explicit BarOrder(QToolBar& bar) : QObject(&bar) {
    setObjectName(QStringLiteral("ToolBarOrder"));
  }
  QList<QPointer<QAction>> actions;
};

BarOrder& orderOf(QToolBar& bar) {
  auto* order =
      bar.findChild<BarOrder*>(QStringLiteral("ToolBarOrder"), Qt::FindDirectChildrenOnly);
  if (!order) order = new BarOrder(bar);
  for (QAction* a : bar.actions())  // buttons added since the last look go at the end
    if (!order->actions.contains(a)) order->actions << a;
  return *order;
}

// The control of a bar's action, also while the action is off the bar.
QWidget* widgetOf(QToolBar& bar, QAction* a) {
  if (auto* w = qobject_cast<QWidgetAction*>(a); w && w->defaultWidget()) return w->defaultWidget();
  return bar.widgetForAction(a);
}

bool isLabel(QToolBar& bar, QAction* a) {
  return qobject_cast<QLabel*>(widgetOf(bar, a));
}

QString captionOf(QToolBar& bar, QAction* a) {
  if (!a->iconText().isEmpty()) return a->iconText();
  QWidget* w = widgetOf(bar, a);
  if (auto* button = qobject_cast<QToolButton*>(w); button && !button->text().isEmpty())
    return button->text();
  return w ? w->toolTip() : QString();
}

void putBack(QToolBar& bar, const QList<QPointer<QAction>>& order, QAction* a) {
  const qsizetype at = order.indexOf(a);
  QAction* before = nullptr;
  for (qsizetype i = at + 1; i < order.size() && !before; ++i)
    if (order[i] && bar.actions().contains(order[i].data())) before = order[i];
  bar.insertAction(before, a);
}

// Sets whether the button shows on the bar; a search box takes its caption label along.
void showButton(QToolBar& bar, QAction* a, bool on) {
  BarOrder& order = orderOf(bar);
  const qsizetype at = order.actions.indexOf(a);
  QAction* label = at > 0 && order.actions[at - 1] && isLabel(bar, order.actions[at - 1])
                       ? order.actions[at - 1].data()
                       : nullptr;
  if (on == bar.actions().contains(a)) return;
  if (on) {
    putBack(bar, order.actions, a);
    if (label) putBack(bar, order.actions, label);
  } else {
    bar.removeAction(a);
    if (label) bar.removeAction(label);
  }
}

}  // namespace

std::unique_ptr<QMenu> ToolBarMenu(QMainWindow& window, QToolBar& bar) {
  auto menu = std::make_unique<QMenu>();
  menu->setObjectName(QStringLiteral("ToolBarMenu"));
  QMenu* buttons = menu->addMenu(QStringLiteral("Add or Remove Buttons"));
  QToolBar* target = &bar;
  for (const QPointer<QAction>& a : orderOf(bar).actions) {
    // Separators and caption labels are no buttons; what the user may not use is not offered.
    if (!a || a->isSeparator() || !a->isVisible() || isLabel(bar, a)) continue;
    const QString caption = captionOf(bar, a);
    if (caption.isEmpty()) continue;
    QAction* entry = buttons->addAction(a->icon(), caption);
    entry->setCheckable(true);
    entry->setChecked(bar.actions().contains(a.data()));
    QObject::connect(entry, &QAction::toggled, target, [target, button = a](bool on) {
      if (button) showButton(*target, button, on);
    });
  }
  if (QMenu* bars = window.createPopupMenu()) {
    bars->setTitle(QStringLiteral("Options"));
    bars->setParent(menu.get(), bars->windowFlags());
    menu->addMenu(bars);
  } else {
    menu->addAction(QStringLiteral("Options"))->setEnabled(false);
  }
  return menu;
}

void OfferToolBarMenu(QMainWindow& window, QToolBar& bar) {
  bar.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&bar, &QWidget::customContextMenuRequested, &bar,
                   [&window, &bar](const QPoint& at) {
                     const std::unique_ptr<QMenu> menu = ToolBarMenu(window, bar);
                     menu->exec(bar.mapToGlobal(at));
                   });
}
