#include "widgets/dmToolBar.h"

#include "widgets/SmokeyQuartzKamri.h"

#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

namespace {

QString gradient(const QColor& from, const QColor& to) {
  return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
      .arg(from.name(), to.name());
}

}  // namespace

TdmToolBar& TdmToolBar::Instance() {
  static TdmToolBar styler;
  return styler;
}

void TdmToolBar::SelectStyle(int style) {
  Instance().fStyle = style;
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
