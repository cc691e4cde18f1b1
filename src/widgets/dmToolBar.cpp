#include "widgets/dmToolBar.h"

#include "widgets/SmokeyQuartzKamri.h"

#include <QDockWidget>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

namespace {

QString gradient(const QColor& from, const QColor& to) {
  return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
      .arg(from.name(), to.name());
}

// Breaks the top tool bars of a window into rows that each fit its width, in the order the bars
// stand: again whenever the window's width changes, and soon after a bar is shown, hidden or its
// buttons change. A bar wider than the window alone keeps a row of its own.
class BarWrapper final : public QObject {
public:
  explicit BarWrapper(QMainWindow& form) : QObject(&form), fForm(form) {
    setObjectName(QStringLiteral("qelBarWrapper"));
    form.installEventFilter(this);
  }
  void wrap() {
    fPending = false;
    const int room = fForm.width();
    QList<QToolBar*> bars;
    for (QToolBar* b : fForm.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
      b->installEventFilter(this);  // once: installing again only moves it to the front
      if (fForm.toolBarArea(b) == Qt::TopToolBarArea && !b->isHidden()) bars << b;
    }
    // Rows first, then along each row: the order the user sees (creation order before the first
    // layout, when every bar still stands at the origin).
    std::stable_sort(bars.begin(), bars.end(), [](const QToolBar* a, const QToolBar* b) {
      return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    int used = 0;
    for (QToolBar* b : bars) {
      const int needs = b->sizeHint().width() + kGap;
      const bool breaks = used > 0 && used + needs > room;
      if (fForm.toolBarBreak(b) != breaks) {
        if (breaks)
          fForm.insertToolBarBreak(b);
        else
          fForm.removeToolBarBreak(b);
      }
      used = (breaks ? 0 : used) + needs;
    }
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == &fForm) {
      if (type == QEvent::Resize || type == QEvent::Show) wrap();
    } else if (type == QEvent::LayoutRequest || type == QEvent::ShowToParent ||
               type == QEvent::HideToParent) {
      // A bar's buttons shown or hidden: measured once the bar has laid them out.
      if (!fPending) {
        fPending = true;
        QMetaObject::invokeMethod(this, &BarWrapper::wrap, Qt::QueuedConnection);
      }
    }
    return false;
  }

private:
  static constexpr int kGap = 6;  // the window's spacing and frame beside each bar
  QMainWindow& fForm;
  bool fPending = false;
};

}  // namespace

TdmToolBar& TdmToolBar::Instance() {
  static TdmToolBar styler;
  return styler;
}

void TdmToolBar::SelectStyle(int style) {
  Instance().fStyle = style;
}

void TdmToolBar::SelectFormStyle(bool mainForm) {
  if (mainForm)
    SelectStyle(1);
  else
    Instance();
}

QColor TdmToolBar::DockColor() const {
  return smokeyQuartzKamriPalette().color(QPalette::Window);
}

QColor TdmToolBar::DockGradientEnd() const {
  return smokeyQuartzKamriPalette().color(QPalette::Base);
}

QColor TdmToolBar::Color() const {
  return smokeyQuartzKamriPalette().color(QPalette::Button);
}

QColor TdmToolBar::GradientEnd() const {
  return smokeyQuartzKamriPalette().color(QPalette::Window);
}

QColor TdmToolBar::TextColor() const {
  return smokeyQuartzKamriPalette().color(QPalette::WindowText);
}

void TdmToolBar::StyleForm(QWidget& form) {
  form.setPalette(smokeyQuartzKamriPalette());
  form.setAutoFillBackground(true);
  for (QToolBar* bar : form.findChildren<QToolBar*>()) StyleBar(*bar);
  for (QDockWidget* dock : form.findChildren<QDockWidget*>())
    dock->setStyleSheet(QStringLiteral("QDockWidget::title { background: %1; padding: 3px; }")
                            .arg(gradient(Instance().Color(), Instance().GradientEnd())));
  for (QWidget* title : form.findChildren<QWidget*>()) {
    if (title->property("qelTitlePanel").toBool()) StyleTitle(*title);
  }
}

void TdmToolBar::StyleTitle(QWidget& title) {
  const TdmToolBar& s = Instance();
  title.setProperty("qelTitlePanel", true);
  QFont font = title.font();
  font.setBold(true);
  title.setFont(font);
  title.setStyleSheet(QStringLiteral("background: %1; color: %2; padding: 2px 6px;")
                          .arg(gradient(s.Color(), s.GradientEnd()), s.TextColor().name()));
}

void TdmToolBar::StyleElXTree(QTreeView& tree) {
  tree.setPalette(smokeyQuartzKamriPalette());
  tree.setAlternatingRowColors(true);
  tree.setFrameShape(QFrame::NoFrame);
  tree.setUniformRowHeights(true);
}

void TdmToolBar::StyleBar(QToolBar& bar) {
  const TdmToolBar& s = Instance();
  bar.setIconSize(QSize(20, 20));
  bar.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar.setStyleSheet(QStringLiteral("QToolBar { background: %1; border: none; spacing: 3px; }")
                        .arg(gradient(s.DockColor(), s.DockGradientEnd())));
}

void TdmToolBar::barResize(QToolBar& bar) {
  int width = 0;
  for (QAction* action : bar.actions()) {
    if (!action->isVisible()) continue;
    if (QWidget* w = bar.widgetForAction(action)) width += w->sizeHint().width();
  }
  bar.setMinimumWidth(width + 2 * bar.contentsMargins().left() + 8);
  bar.adjustSize();
  bar.updateGeometry();
}

void TdmToolBar::WrapBars(QMainWindow& form) {
  if (form.findChild<QObject*>(QStringLiteral("qelBarWrapper"), Qt::FindDirectChildrenOnly)) return;
  (new BarWrapper(form))->wrap();
}
