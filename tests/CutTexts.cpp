#include "CutTexts.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Room the window manager's title bar takes beside the title: the icon and three buttons.
constexpr int kTitleBarButtons = 120;
// The frame offscreen, where no window manager draws one (see windowFrame).
constexpr int kTitleBarAllowance = 24;
constexpr int kBorderAllowance = 4;
// Rounding between the metrics and the layout: a text one or two pixels over still shows whole.
constexpr int kSlack = 2;

QString plain(QString text) {
  text.remove(QLatin1Char('\r'));
  return text;
}

int plainWidth(const QString& text, const QFont& font) {
  const QFontMetrics metrics(font);
  int widest = 0;
  for (const QString& line : plain(text).split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

int textWidth(const QString& text, const QFont& font, Qt::TextFormat format) {
  const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
  if (!rich) return plainWidth(text, font);
  QTextDocument document;
  document.setDefaultFont(font);
  document.setDocumentMargin(0);
  document.setHtml(text);
  return int(std::ceil(document.idealWidth()));
}

QString withoutMnemonic(QString text) {
  text.replace(QLatin1String("&&"), QLatin1String("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

// A pane that does not scroll sideways: it gives its texts its whole width, or hides its scroll
// bar, so what it cuts at the side is cut; what lies below its fold is read by scrolling, unless
// it has no scroll bar that way either.
bool scrollsVertically(const QWidget* viewport) {
  const auto* area = qobject_cast<const QScrollArea*>(viewport->parentWidget());
  return area && area->viewport() == viewport && area->widget() &&
         ((area->widgetResizable() && area->widget()->width() <= viewport->width()) ||
          area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff);
}

bool scrollsUpAndDown(const QWidget* viewport) {
  const auto* area = qobject_cast<const QScrollArea*>(viewport->parentWidget());
  return area && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

// Widgets scrolled sideways in an area, or drawn over a view's cells, are cut by scrolling, not by
// room.
bool scrolled(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
        area && area->viewport() == p && !scrollsVertically(p))
      return true;
  }
  return false;
}

// The part of a widget its parents leave visible, in its own coordinates; unless asked for what is
// in sight now, a pane that scrolls up and down cuts only at its sides.
QRect visiblePart(const QWidget* w, const QWidget* top, bool inSightNow = false) {
  QRect shown(w->mapTo(top, QPoint(0, 0)), w->size());
  bool belowFold = false;  // inside such a pane: its parents' height does not cut either
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    belowFold =
        belowFold || (!inSightNow && p != top && scrollsVertically(p) && scrollsUpAndDown(p));
    QRect clip(p->mapTo(top, QPoint(0, 0)), p->size());
    if (belowFold) {
      clip.setTop(shown.top());
      clip.setBottom(shown.bottom());
    }
    shown &= clip;
    if (p == top) break;
  }
  return shown.translated(-w->mapTo(top, QPoint(0, 0)));
}

QString line(const QString& what, const QString& text, int needs, int has) {
  return QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(what, plain(text).simplified()).arg(needs).arg(has);
}

QString viewName(const QAbstractItemView& view) {
  return view.objectName().isEmpty() ? QString::fromLatin1(view.metaObject()->className())
                                     : view.objectName();
}

// A view's column headers and the cells of its first rows, each against the width its column
// gives it and the view's edge leaves in sight: a header title or a cell text cut short, or read
// only by scrolling sideways.
void checkView(QAbstractItemView& view, QStringList& found) {
  const QAbstractItemModel* model = view.model();
  if (!model || !view.isVisible()) return;
  QHeaderView* header = nullptr;
  if (auto* tree = qobject_cast<QTreeView*>(&view)) header = tree->header();
  if (auto* table = qobject_cast<QTableView*>(&view)) header = table->horizontalHeader();
  const int columns = model->columnCount(view.rootIndex());
  if (header && header->isVisible()) {
    const QFontMetrics metrics(header->font());
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c = 0; c < columns; ++c) {
      if (header->isSectionHidden(c)) continue;
      const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      if (title.trimmed().isEmpty()) continue;
      // A column reaching past the view's edge is read only by scrolling sideways.
      const int has =
          std::max(0, std::min(header->sectionSize(c),
                               header->viewport()->width() - header->sectionViewportPosition(c)));
      const int needs = plainWidth(title, header->font()) + margin +
                        (header->isSortIndicatorShown() && header->sortIndicatorSection() == c
                             ? header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header)
                             : 0);
      if (needs > has + kSlack)
        found << line(QStringLiteral("column header %1 of %2").arg(c).arg(viewName(view)), title,
                      needs, has);
    }
  }
  // The cells of the first rows as the view shows them, a tree's branches opened as a user opens
  // them to read their child lines (closed again afterwards): the numbers, names and prices a user
  // compares.
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.font = view.font();
  auto* tree = qobject_cast<QTreeView*>(&view);
  auto* table = qobject_cast<QTableView*>(&view);
  QList<QModelIndex> rows;  // column 0 of each row shown, in order
  QList<QPersistentModelIndex> opened;
  const auto closeAgain = qScopeGuard([&] {
    for (const QPersistentModelIndex& i : opened)
      if (i.isValid()) tree->collapse(i);
  });
  if (tree) {
    for (QModelIndex i = model->index(0, 0, view.rootIndex()); i.isValid() && rows.size() < 40;
         i = tree->indexBelow(i)) {
      rows << i;
      if (tree->itemsExpandable() && model->hasChildren(i) && !tree->isExpanded(i)) {
        opened << i;
        tree->expand(i);
      }
    }
  } else {
    for (int r = 0; r < std::min(model->rowCount(view.rootIndex()), 40); ++r)
      if (!table || !table->isRowHidden(r)) rows << model->index(r, 0, view.rootIndex());
  }
  for (const QModelIndex& first : rows) {
    const int r = first.row();
    const QString where =
        first.parent() == view.rootIndex()
            ? QString::number(r)
            : QStringLiteral("%1 under \"%2\"").arg(r).arg(first.parent().data().toString());
    for (int c = 0; c < columns; ++c) {
      if (header && header->isSectionHidden(c)) continue;
      if (table && table->isColumnHidden(c)) continue;
      const QModelIndex index = first.siblingAtColumn(c);
      const QString text = index.data(Qt::DisplayRole).toString();
      if (text.trimmed().isEmpty() || view.indexWidget(index)) continue;
      const QRect rect = view.visualRect(index);
      if (rect.isEmpty()) continue;
      const QFont font = index.data(Qt::FontRole).canConvert<QFont>() ? index.data(Qt::FontRole).value<QFont>() : view.font();
      // The delegate's own measure: text, icon, check box and margins as they are painted.
      QStyleOptionViewItem cell = option;
      cell.font = font;
      int needs = view.itemDelegateForIndex(index)->sizeHint(cell, index).width();
      // A size the program set for the row says nothing of its text: the text, its check box and
      // icon as the style lays them out.
      if (index.data(Qt::SizeHintRole).isValid()) {
        const QStyle& style = *view.style();
        const int margin =
            2 * (style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
        needs = textWidth(text.section(QLatin1Char('\n'), 0, 0), font, Qt::AutoText) + margin;
        if (index.data(Qt::CheckStateRole).isValid())
          needs += style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view) + margin;
        if (!index.data(Qt::DecorationRole).isNull()) needs += view.iconSize().width() + margin;
      }
      const int has = std::max(0, std::min(rect.width(), view.viewport()->width() - rect.left()));
      if (needs > has + kSlack)
        found << line(QStringLiteral("cell (%1, %2) of %3").arg(where).arg(c).arg(viewName(view)),
                      text.section(QLatin1Char('\n'), 0, 0), needs, has);
    }
  }
}

// A tab bar's captions: a tab narrower than its caption needs, or out of the bar's sight behind
// its end or its scroll arrows.
void checkTabs(const QTabBar& bar, QStringList& found) {
  // The scroll arrows of a bar whose tabs do not fit cover its end.
  int visibleEnd = bar.width();
  for (const QToolButton* arrow : bar.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (arrow->isVisible() && arrow->objectName().startsWith(QLatin1String("Scroll")))
      visibleEnd = std::min(visibleEnd, arrow->x());
  for (int i = 0; i < bar.count(); ++i) {
    if (!bar.isTabVisible(i) || bar.tabText(i).trimmed().isEmpty()) continue;
    const QString text = withoutMnemonic(bar.tabText(i));
    const int icon = bar.tabIcon(i).isNull() ? 0 : bar.iconSize().width() + 4;
    const QWidget* button = bar.tabButton(i, QTabBar::RightSide);
    const int needs = plainWidth(text, bar.font()) + icon + (button ? button->width() + 4 : 0) +
                      bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
    const QRect rect = bar.tabRect(i);
    const int has = std::min(rect.width(), std::max(0, visibleEnd - rect.left()));
    if (needs > has + kSlack) found << line(QStringLiteral("tab"), text, needs, has);
  }
}

// A tool bar too short for its buttons shows a "»" at its end and hides the buttons that do not
// fit behind it: their commands are out of sight.
void checkToolBar(const QToolBar& bar, QStringList& found) {
  const auto* more = bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"),
                                                 Qt::FindDirectChildrenOnly);
  if (!more || !more->isVisible()) return;
  QStringList hidden;
  int room = 0;
  for (QAction* a : bar.actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    const QWidget* button = bar.widgetForAction(a);
    if (!button || button->isVisible()) continue;
    hidden << (a->text().isEmpty() ? a->toolTip() : a->text()).remove(u'&');
    room += button->sizeHint().width();
  }
  if (hidden.isEmpty()) return;
  const QString name = bar.windowTitle().isEmpty() ? bar.objectName() : bar.windowTitle();
  found << QStringLiteral("tool bar \"%1\" hides %2 button(s) behind \u00bb: %3 (%4 px of buttons)")
               .arg(name)
               .arg(hidden.size())
               .arg(hidden.join(QStringLiteral(", ")))
               .arg(room);
}

}  // namespace

void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents();
  }
}

QStringList cutTexts(QWidget& window) {
  QStringList found;
  struct Placed {
    const QWidget* widget;
    QString what, text;
    QRect rect;  // in sight, in the window
  };
  std::vector<Placed> placed;
  // The title as the title bar shows it: on X11 Qt adds the program's display name.
  QString title = window.windowTitle().remove(QLatin1String("[*]"));
  const QString program = QGuiApplication::applicationDisplayName();
  if (!title.isEmpty() && !program.isEmpty() && !title.endsWith(program))
    title += QStringLiteral(" \u2014 ") + program;
  if (window.isWindow() && !title.isEmpty()) {
    QFont titleFont = window.font();
    titleFont.setBold(true);
    const int needs = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarButtons;
    if (needs > window.width()) found << line(QStringLiteral("window title"), title, needs, window.width());
  }
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != &window) continue;
    if (qobject_cast<QHeaderView*>(w)) continue;  // measured with its view
    if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !qobject_cast<QComboBox*>(view->parentWidget())) {
      if (!scrolled(w, &window)) checkView(*view, found);
    }
    if (auto* bar = qobject_cast<QTabBar*>(w)) {
      if (!scrolled(w, &window)) checkTabs(*bar, found);
      continue;
    }
    if (auto* bar = qobject_cast<QToolBar*>(w)) {
      checkToolBar(*bar, found);
      continue;
    }
    // A pane wider than its place: its right side is out of sight until the user scrolls.
    if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widgetResizable() && area->widget() &&
                                                    area->horizontalScrollBar()->isVisible()) {
      const QWidget* dock = area->parentWidget();
      found << line(QStringLiteral("pane"), dock ? dock->windowTitle() : area->objectName(),
                    area->widget()->minimumSizeHint().width(), area->viewport()->width());
      continue;
    }
    if (scrolled(w, &window)) continue;
    QString what, text;
    int needs = 0;
    int height = QFontMetrics(w->font()).height();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().trimmed().isEmpty()) continue;
      what = QStringLiteral("label");
      text = label->buddy() ? withoutMnemonic(label->text()) : label->text();
      // Word-wrapped labels wrap: only their height can cut them.
      needs = label->wordWrap() ? 0 : textWidth(text, label->font(), label->textFormat()) + 2 * label->margin() +
                                          2 * label->frameWidth() + std::max(label->indent(), 0);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      text = withoutMnemonic(button->text());
      if (text.trimmed().isEmpty()) continue;
      const auto* tool = qobject_cast<QToolButton*>(button);
      if (tool && (tool->toolButtonStyle() == Qt::ToolButtonIconOnly ||
                   (tool->toolButtonStyle() == Qt::ToolButtonFollowStyle && !tool->icon().isNull())))
        continue;
      what = QStringLiteral("button");
      const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
      const int bare = plainWidth(text, button->font()) + icon;
      if (qobject_cast<QPushButton*>(button))
        needs = std::min(button->sizeHint().width(),
                         bare + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                             2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
      else
        needs = std::min(button->sizeHint().width(), bare + 40);  // a check box's indicator and spacing
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      // A value the user cannot change, or the hint of an empty field, has to show whole.
      if (edit->isReadOnly() && !edit->text().isEmpty()) {
        what = QStringLiteral("read-only field");
        text = edit->text();
      } else if (edit->text().isEmpty() && !edit->placeholderText().isEmpty()) {
        what = QStringLiteral("field hint");
        text = edit->placeholderText();
      } else {
        continue;
      }
      const QMargins m = edit->textMargins();
      needs = plainWidth(text, edit->font()) + m.left() + m.right() + 4 +
              2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) + (edit->hasFrame() ? 2 : 0);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // The choice shown: what the box needs for it, as its size hint counts for its widest item.
      if (combo->isEditable() || combo->currentText().trimmed().isEmpty()) continue;
      what = QStringLiteral("combo box");
      text = combo->currentText();
      QStyleOptionComboBox opt;
      opt.initFrom(combo);
      opt.editable = false;
      opt.currentText = text;
      const int icon = combo->itemIcon(combo->currentIndex()).isNull() ? 0 : combo->iconSize().width() + 4;
      needs = combo->style()
                  ->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                     QSize(plainWidth(text, combo->font()) + icon, QFontMetrics(combo->font()).height()),
                                     combo)
                  .width();
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
      // The value with its prefix and suffix, beside the arrows.
      text = spin->text();
      if (text.trimmed().isEmpty()) continue;
      what = QStringLiteral("spin box");
      QStyleOptionSpinBox opt;
      opt.initFrom(spin);
      opt.buttonSymbols = spin->buttonSymbols();
      opt.frame = spin->hasFrame();
      needs = spin->style()
                  ->sizeFromContents(QStyle::CT_SpinBox, &opt,
                                     QSize(plainWidth(text, spin->font()) + 2, QFontMetrics(spin->font()).height()), spin)
                  .width();
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      if (group->title().isEmpty()) continue;
      what = QStringLiteral("group title");
      text = withoutMnemonic(group->title());
      needs = plainWidth(text, group->font()) + (group->isCheckable() ? 24 : 0) + 12;
    } else if (auto* dock = qobject_cast<QDockWidget*>(w)) {
      if (dock->isFloating() || dock->windowTitle().isEmpty()) continue;
      what = QStringLiteral("pane title");
      text = dock->windowTitle();
      needs = plainWidth(text, dock->font()) + 48;  // its float and close buttons
    } else {
      continue;
    }
    const QRect shown = visiblePart(w, &window);
    // Placed wholly beyond the window's edge, as a frame's part that a dialog leaves out: not a
    // text cut short but one the window does not show.
    if (shown.isEmpty() && !QRect(QPoint(0, 0), window.size()).intersects(QRect(w->mapTo(&window, QPoint(0, 0)), w->size())))
      continue;
    if (const QRect now = visiblePart(w, &window, true);
        !now.isEmpty() && !qobject_cast<QGroupBox*>(w) && !qobject_cast<QDockWidget*>(w))
      placed.push_back(
          {w, what, plain(text).simplified(), now.translated(w->mapTo(&window, QPoint(0, 0)))});
    const int has = std::min(w->width(), shown.width());
    if (needs > has + kSlack) {
      found << line(what, text, needs, has);
    } else if (shown.height() + kSlack < std::min(w->height(), height)) {
      found << QStringLiteral("%1 \"%2\" shows %3 of its %4 px height")
                   .arg(what, plain(text).simplified())
                   .arg(std::max(shown.height(), 0))
                   .arg(height);
    }
  }
  // Two texts drawn over each other: a layout squeezed below what its widgets need puts each at its
  // minimum size, one on top of the next.
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const Placed& a = placed[i];
      const Placed& b = placed[j];
      if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget)) continue;
      const QRect both = a.rect & b.rect;
      if (both.width() > kSlack && both.height() > kSlack)
        found << QStringLiteral("%1 \"%2\" and %3 \"%4\" overlap by %5 px")
                     .arg(a.what, a.text, b.what, b.text)
                     .arg(both.width());
    }
  return found;
}

namespace {

// Offscreen Qt draws no frame but tells a thin one of its own; a window manager's shows once it
// has framed the window.
bool framedByWindowManager(const QWidget& window) {
  return QGuiApplication::platformName() != QLatin1String("offscreen") &&
         window.frameGeometry() != window.geometry();
}

}  // namespace

QMargins windowFrame(const QWidget& window) {
  const Qt::WindowType type = window.windowType();
  if (!window.isWindow() || (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) ||
      window.windowFlags().testFlag(Qt::FramelessWindowHint))
    return {};
  const QRect outer = window.frameGeometry();
  const QRect inner = window.geometry();
  if (framedByWindowManager(window))
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
  if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return {};
  return {kBorderAllowance, kTitleBarAllowance + kBorderAllowance, kBorderAllowance, kBorderAllowance};
}

QStringList offScreen(QWidget& window, QSize screen) {
  QStringList found;
  const QMargins frame = windowFrame(window);
  const bool framed = window.isWindow() && framedByWindowManager(window);
  // Where the window lies on the screen. Placed by a window manager: its frame as it lies.
  // Otherwise where the program put it, which offscreen Qt keeps, past the screen's edge too: the
  // thin frame offscreen Qt tells of (the program keeps that one on the screen, and a window
  // manager's larger one again once it has framed the window). A maximized window a window
  // manager lays at the screen's corner.
  const QRect room(QPoint(0, 0), screen);
  const bool maximized = window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
  const QRect placed = framed      ? window.frameGeometry()
                       : maximized ? QRect(room.topLeft(), window.size())
                                   : window.frameGeometry();
  const QRect client = framed || !maximized ? window.geometry() : placed;
  // Its size with a window manager's frame.
  const QRect whole = framed ? placed : QRect(placed.topLeft(), window.size().grownBy(frame));
  if (whole.width() > screen.width() || whole.height() > screen.height())
    found << QStringLiteral("the window with its frame is %1 x %2 px, more than the screen's %3 x %4")
                 .arg(whole.width())
                 .arg(whole.height())
                 .arg(screen.width())
                 .arg(screen.height());
  else if (!room.contains(placed))
    found << QStringLiteral(
                 "the window's frame lies past the screen's edge: %1 x %2 px at %3, %4 on %5 x %6")
                 .arg(placed.width())
                 .arg(placed.height())
                 .arg(placed.x())
                 .arg(placed.y())
                 .arg(screen.width())
                 .arg(screen.height());
  // The part of the window's own area on the screen, in its coordinates.
  const QRect shown = (room & client).translated(-client.topLeft());
  for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || !b->isEnabled() || b->window() != &window) continue;
    if (b->objectName() == QLatin1String("qt_toolbar_ext_button"))
      continue;  // told with its tool bar
    // Parked wholly beyond the window's edge, as the pane of a tab behind another: not shown, and
    // reached by that tab.
    bool parked = false;
    for (const QWidget* p = b; p && p != &window && !parked; p = p->parentWidget())
      parked = !QRect(QPoint(0, 0), window.size())
                    .intersects(QRect(p->mapTo(&window, QPoint(0, 0)), p->size()));
    if (parked) continue;
    // Cut by its parents, except a pane's that scrolls: what lies beyond it is reached by
    // scrolling there.
    QRect part(b->mapTo(&window, QPoint(0, 0)), b->size());
    for (const QWidget* p = b->parentWidget(); p && p != &window; p = p->parentWidget()) {
      if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
          area && area->viewport() == p) {
        part = QRect(area->mapTo(&window, QPoint(0, 0)), area->size());  // reached as the pane is
        p = area;
        continue;
      }
      part &= QRect(p->mapTo(&window, QPoint(0, 0)), p->size());
    }
    part &= shown;
    QString text = withoutMnemonic(b->text());
    if (text.trimmed().isEmpty()) text = b->toolTip().isEmpty() ? b->objectName() : b->toolTip();
    if (part.width() < std::min(b->width(), 8) || part.height() < std::min(b->height(), 8))
      found << QStringLiteral("button \"%1\" is out of reach: %2 of its %3 x %4 px on the screen")
                   .arg(plain(text).simplified())
                   .arg(part.isEmpty()
                            ? QStringLiteral("none")
                            : QStringLiteral("%1 x %2").arg(part.width()).arg(part.height()))
                   .arg(b->width())
                   .arg(b->height());
  }
  return found;
}
