/*
 * Shows a component list as a tree with a designator filter, hide buttons and counters, all fed
 * from the row model fList. Populate hands the state of the controls to the model, lets it build
 * its rows, and showRows then makes one tree item per row, so that fItems and the model share the
 * same index. Filtering never rebuilds the tree: the model marks rows as hidden and showHidden
 * copies the marks. Focus travels both ways between tree and model, and fSyncing keeps a change
 * made by one side from coming back as a new change from the other.
 */
#include "assembly/fraCompList.h"

#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// These names, the titles below and the two value arrays in showCounters share one order. A new or
// moved row must be changed in all of them, and in the loops that count to 7.
const char* const kCounterRows[] = {"Top", "Bot", "Pth", "Dnp", "Tot", "Uniq", "Fid"};
const char* const kCounterTitles[] = {"Top side PnP components",
                                      "Bottom side PnP components",
                                      "Non-PnP components",
                                      "\"Do Not Place\" components",
                                      "Total",
                                      "Unique components",
                                      "Board fiducial marks"};

}  // namespace

// Codes 0 to 3 give a disc and 4 to 7 a ring in the same four colours, 8 to 13 a rounded square.
// Code 2 is a red disc, for example, and code 6 a red ring.
QIcon TfraCompList::statusIcon(int code) {
  // Side by shape (top filled, bottom ring), state by colour; approvals as coloured squares.
  static const QColor colours[] = {Qt::gray,
                                   QColor(0, 140, 0),
                                   QColor(200, 0, 0),
                                   Qt::black,
                                   Qt::gray,
                                   QColor(0, 140, 0),
                                   QColor(200, 0, 0),
                                   Qt::black,
                                   QColor(230, 150, 0),
                                   QColor(40, 90, 230),
                                   QColor(0, 170, 0),
                                   QColor(0, 120, 60),
                                   QColor(40, 90, 230),
                                   QColor(0, 170, 0)};
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // An unknown code is pulled into the table instead of reading past it: -1 draws as 0, 20 as 13.
  const QColor c = colours[qBound(0, code, 13)];
  if (code < 8) {
    p.setPen(QPen(c, 2));
    p.setBrush(code < 4 ? QBrush(c) : Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 10, 10));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(2, 2, 10, 10), 2, 2);
    // The white tick is drawn over the square, so code 11 differs from the other green ones by
    // more than its shade.
    if (code == 11) {
      p.setPen(QPen(Qt::white, 2));
      p.drawLine(4, 7, 6, 10), p.drawLine(6, 10, 10, 4);
    }
  }
  return QIcon(pm);
}

TfraCompList::TfraCompList(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("fraCompList"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // The filter and its clear button on one row, the tree and hide buttons below: in one row the
  // ten buttons made the list so wide that a window of 1280 pixels left the board viewer no room.
  auto* bar = new QHBoxLayout;
  edtFilter = new QLineEdit(this);
  edtFilter->setPlaceholderText(QStringLiteral("Designator filter"));
  edtFilter->setMinimumWidth(edtFilter->fontMetrics().horizontalAdvance(edtFilter->placeholderText()) + 16);
  bar->addWidget(edtFilter, 1);
  // bar is captured by reference, so each button lands in the row that bar points to at the time
  // of the call. Pointing bar to a new layout further down moves the later buttons to the second
  // row.
  auto addButton = [&](const QString& name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
  };
  QToolButton* btnSearch = addButton(QStringLiteral("btnSearch"), QStringLiteral("×"),
                                     QStringLiteral("Clear filtering"));
  layout->addLayout(bar);
  bar = new QHBoxLayout;
  QToolButton* btnExpand =
      addButton(QStringLiteral("btnExpand"), QStringLiteral("+"), QStringLiteral("Expand all"));
  QToolButton* btnCollapse =
      addButton(QStringLiteral("btnCollapse"), QStringLiteral("−"), QStringLiteral("Collapse all"));
  QToolButton* btnExpComp = addButton(QStringLiteral("btnExpComp"), QStringLiteral("±"),
                                      QStringLiteral("Show components"));
  // The position in this list is the index into fToggles, which Populate and applyFilter read by
  // number: 0 pnp, 1 non, 2 dnp, 3 fid, 4 green, 5 blue. Hints and icon codes follow the same
  // order.
  const char* const names[] = {"btnPnP", "btnNon", "btnDNP", "btnFid", "btnGreen", "btnBlue"};
  const char* const hints[] = {
      "Hide components in pick and place data", "Hide components not in pick and place data",
      "Hide \"Do not place\" components",       "Hide fiducial marks",
      "Hide BOM-approved components",           "Hide placement-approved components"};
  const int icons[] = {1, 0, 2, 3, 10, 9};
  for (int i = 0; i < 6; ++i) {
    fToggles[i] = addButton(QString::fromLatin1(names[i]), QString(), QString::fromUtf8(hints[i]));
    fToggles[i]->setIcon(statusIcon(icons[i]));
    fToggles[i]->setCheckable(true);
    connect(fToggles[i], &QToolButton::toggled, this, [this] { applyFilter(); });
    // The first hide button is already in the bar, so count() - 1 puts the stretch before it: with
    // three tree buttons and this one, at index 3.
    if (i == 0) bar->insertStretch(bar->count() - 1, 1);  // tree buttons left, hide buttons right
  }
  layout->addLayout(bar);
  fFilterNote = new QLabel(this);
  fFilterNote->setWordWrap(true);
  fFilterNote->hide();
  layout->addWidget(fFilterNote);

  eltComps = new QTreeWidget(this);
  eltComps->setObjectName(QStringLiteral("eltComps"));
  eltComps->setHeaderLabels({QStringLiteral("Component"), QStringLiteral("Qty/Rot")});
  eltComps->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The captions take what the quantities leave; fitColumns widens the tree to its texts.
  eltComps->header()->setStretchLastSection(false);
  eltComps->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  // Fixed keeps the user from dragging the quantity column; fitColumns sets its width through
  // resizeSection.
  eltComps->header()->setSectionResizeMode(1, QHeaderView::Fixed);
  // Mouse presses on the rows arrive at the viewport, not at the tree widget, so the filter has to
  // sit there.
  eltComps->viewport()->installEventFilter(this);
  layout->addWidget(eltComps, 1);

  auto* summary = new QGridLayout;
  summary->addWidget(new QLabel(QStringLiteral("In list"), this), 0, 1);
  summary->addWidget(new QLabel(QStringLiteral("Approved"), this), 0, 2);
  for (int r = 0; r < 7; ++r) {
    summary->addWidget(new QLabel(QString::fromUtf8(kCounterTitles[r]), this), r + 1, 0);
    for (int k = 0; k < 2; ++k) {
      auto* l = new QLabel(QStringLiteral("0"), this);
      // The object name is the key by which counterLabel finds the label again: row 0 gives
      // lblTopL for the list and lblTopA for the approved count.
      l->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(kCounterRows[r]) +
                       (k ? QStringLiteral("A") : QStringLiteral("L")));
      l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      summary->addWidget(l, r + 1, k + 1);
    }
  }
  layout->addLayout(summary);

  fTimer = new QTimer(this);
  fTimer->setSingleShot(true);
  fTimer->setInterval(500);
  connect(fTimer, &QTimer::timeout, this, [this] { applyFilter(); });
  // Each keystroke restarts the 500 ms wait, so the filter runs once typing pauses. Empty or blank
  // text skips the wait and brings the rows back at once.
  connect(edtFilter, &QLineEdit::textChanged, this, [this](const QString& t) {
    fTimer->stop();
    if (t.trimmed().isEmpty())
      applyFilter();
    else
      fTimer->start();
  });
  // No direct call to the filter is needed: clearing a filled field emits textChanged, whose
  // handler applies the empty text.
  connect(btnSearch, &QToolButton::clicked, this, [this] {
    fTimer->stop();
    edtFilter->clear();
  });
  connect(btnExpand, &QToolButton::clicked, eltComps, &QTreeWidget::expandAll);
  connect(btnCollapse, &QToolButton::clicked, eltComps, &QTreeWidget::collapseAll);
  // Collapsing first closes the deeper levels too, so that opening the top items shows exactly one
  // level below them.
  connect(btnExpComp, &QToolButton::clicked, this, [this] {
    eltComps->collapseAll();
    for (int i = 0; i < eltComps->topLevelItemCount(); ++i)
      eltComps->topLevelItem(i)->setExpanded(true);
  });
  connect(eltComps, &QTreeWidget::currentItemChanged, this, [this] { treeFocusChanged(); });
  // Copies the whole selection to the model by shared index. It does not test fSyncing, so a
  // selection made by followFocus reaches the model as well.
  connect(eltComps, &QTreeWidget::itemSelectionChanged, this, [this] {
    for (size_t i = 0; i < fItems.size(); ++i) fList.SetSelected(int(i), fItems[i]->isSelected());
  });
  connect(eltComps, &QTreeWidget::itemDoubleClicked, this, [this] {
    QApplication::processEvents();
    if (OnDblClick) OnDblClick(eltComps);
  });
  fList.onFocusChanged = [this] { followFocus(); };
}

TfraCompList::~TfraCompList() {
  // The callback captures this, so it is dropped before the members are destroyed and cannot reach
  // a frame that is half gone.
  fList.onFocusChanged = nullptr;
}

QToolButton* TfraCompList::toggle(int i) const {
  return i >= 0 && i < 6 ? fToggles[i] : nullptr;
}

// Returns null when no label has that name; showCounters uses the result unchecked and relies on
// the names built in the constructor.
QLabel* TfraCompList::counterLabel(const QString& name) const {
  return findChild<QLabel*>(name);
}

// Notes Ctrl and Alt before the tree handles the press, so both flags are current when the focus
// signals follow. The event is passed on, and the tree still selects as usual.
bool TfraCompList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == eltComps->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto mods = static_cast<QMouseEvent*>(event)->modifiers();
    fCtrl = mods & Qt::ControlModifier;
    fAlt = mods & Qt::AltModifier;
  }
  return QWidget::eventFilter(watched, event);
}

// Applies a filter text still waiting for the timer, for callers that need the list up to date
// now; without a pending text it does nothing.
void TfraCompList::flushFilterTimer() {
  if (fTimer->isActive()) applyFilter();
}

void TfraCompList::Clear() {
  fList.Clear();
  showRows();
  showCounters();
}

void TfraCompList::Populate(TQelStepItem& step) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fList.SetFilterText(edtFilter->text());
  CompListToggles& t = fList.Toggles();
  t.pnp = fToggles[0]->isChecked(), t.non = fToggles[1]->isChecked();
  t.dnp = fToggles[2]->isChecked(), t.fid = fToggles[3]->isChecked();
  t.green = fToggles[4]->isChecked(), t.blue = fToggles[5]->isChecked();
  // While this is set, the tree's focus signals are ignored and a followFocus called back from the
  // model does not report through OnFocused.
  fSyncing = true;
  fList.Populate(step);
  showRows();
  fSyncing = false;
  showCounters();
  // Runs after fSyncing is cleared, so OnFocused reports the final focus, also when no row has it.
  followFocus();
  QApplication::restoreOverrideCursor();
}

void TfraCompList::PropagateAlerts() {
  fList.PropagateAlerts();
  showRows();
}

void TfraCompList::showRows() {
  fSyncing = true;
  eltComps->setUpdatesEnabled(false);
  eltComps->clear();
  fItems.assign(size_t(fList.Count()), nullptr);
  for (int i = 0; i < fList.Count(); ++i) {
    const CompListRow& r = fList.Row(i);
    // A parent row must come before its children in the model: a row with parent 2 needs fItems[2]
    // to be made already. A negative parent means a top-level item.
    QTreeWidgetItem* item = r.parent < 0 ? new QTreeWidgetItem(eltComps)
                                         : new QTreeWidgetItem(fItems[size_t(r.parent)]);
    item->setText(0, r.caption);
    item->setText(1, r.cell1);
    item->setToolTip(0, r.hint);
    item->setIcon(0, statusIcon(r.code1));
    item->setIcon(1, statusIcon(r.code2));
    // The row index travels with the item; treeFocusChanged reads it back to tell the model which
    // row was chosen.
    item->setData(0, Qt::UserRole, i);
    if (r.redBold) {
      QFont f = item->font(0);
      f.setBold(true);
      item->setFont(0, f);
      item->setForeground(0, warningTextColour(palette()));
    }
    fItems[size_t(i)] = item;
  }
  showHidden();
  fitColumns();
  eltComps->setUpdatesEnabled(true);
  fSyncing = false;
}

// Part numbers are read and compared whole: the tree asks for the width of its longest caption
// and quantity, closed branches and rows the filter hides included, so that opening a branch or
// clearing the filter does not cut them. A third of the window (or of the screen, when larger) is
// the limit: beyond it the board beside the list would have no room.
void TfraCompList::fitColumns() {
  QStyleOptionViewItem option;
  option.initFrom(eltComps);
  option.font = eltComps->font();
  const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, eltComps);
  option.decorationSize = eltComps->iconSize().isValid() ? eltComps->iconSize() : QSize(icon, icon);
  const QAbstractItemModel* model = eltComps->model();
  int needs[2] = {0, 0};
  const std::function<void(const QModelIndex&, int)> measure = [&](const QModelIndex& parent,
                                                                   int depth) {
    for (int r = 0; r < model->rowCount(parent); ++r) {
      for (int c = 0; c < 2; ++c) {
        const QModelIndex index = model->index(r, c, parent);
        // Only the first column is indented. With an indentation of 20 and a decorated root, an
        // item at depth 2 needs 20 * 3 = 60 pixels before its text.
        const int indent =
            c == 0 ? eltComps->indentation() * (depth + (eltComps->rootIsDecorated() ? 1 : 0)) : 0;
        needs[c] = std::max(
            needs[c],
            indent + eltComps->itemDelegateForIndex(index)->sizeHint(option, index).width());
      }
      measure(model->index(r, 0, parent), depth + 1);
    }
  };
  measure(QModelIndex(), 0);
  QHeaderView* header = eltComps->header();
  for (int c = 0; c < 2; ++c) needs[c] = std::max(needs[c], header->sectionSizeHint(c));
  header->resizeSection(1, needs[1]);
  // With a window of 1280 pixels on a screen 1920 wide, the limit is 640.
  const int limit =
      std::max(window()->width(), screen() ? screen()->availableGeometry().width() : 0) / 3;
  // Only the caption part is cut to the limit; quantities, frame and scroll bar are added in full.
  // A caption need of 900 with a limit of 640 counts as 640.
  eltComps->setMinimumWidth(std::min(needs[0], limit) + needs[1] + 2 * eltComps->frameWidth() +
                            style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, eltComps));
}

// With a filter text or a hide button active, all branches are opened so that matches inside
// closed ones can be seen. They stay open once the filter is cleared.
void TfraCompList::showHidden() {
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->setHidden(fList.Row(int(i)).hidden);
  if (!fList.FilterText().trimmed().isEmpty() || fList.Toggles().any()) eltComps->expandAll();
}

void TfraCompList::applyFilter() {
  // A hide button or flushFilterTimer can get here while a text is waiting; stopping the timer
  // keeps the same filter from running a second time.
  fTimer->stop();
  fList.SetFilterText(edtFilter->text());
  CompListToggles& t = fList.Toggles();
  t.pnp = fToggles[0]->isChecked(), t.non = fToggles[1]->isChecked();
  t.dnp = fToggles[2]->isChecked(), t.fid = fToggles[3]->isChecked();
  t.green = fToggles[4]->isChecked(), t.blue = fToggles[5]->isChecked();
  fList.Filter();
  showHidden();
  const QStringList large = fList.tooLargeRanges();
  fFilterNote->setText(large.isEmpty()
                           ? QString()
                           : QStringLiteral("Ranges too large to expand, matched as text: ") +
                                 large.join(QStringLiteral(", ")));
  fFilterNote->setVisible(!large.isEmpty());
  followFocus();
}

void TfraCompList::showCounters() {
  const int l[] = {fList.CntTopL,
                   fList.CntBotL,
                   fList.CntPthL,
                   fList.CntDnpL,
                   fList.CntTopL + fList.CntBotL + fList.CntPthL + fList.CntDnpL,
                   fList.CntUniqL,
                   fList.CntFidL};
  const int a[] = {fList.CntTopA,
                   fList.CntBotA,
                   fList.CntPthA,
                   fList.CntDnpA,
                   fList.CntTopA + fList.CntBotA + fList.CntPthA + fList.CntDnpA,
                   fList.CntUniqA,
                   fList.CntFidA};
  for (int r = 0; r < 7; ++r) {
    const QString base = QStringLiteral("lbl") + QString::fromLatin1(kCounterRows[r]);
    counterLabel(base + QStringLiteral("L"))->setText(QString::number(l[r]));
    counterLabel(base + QStringLiteral("A"))->setText(QString::number(a[r]));
  }
}

void TfraCompList::followFocus() {
  const int f = fList.Focused();
  // The former state is restored at the end, so a call nested in another update does not end that
  // update's protection too early.
  const bool was = fSyncing;
  fSyncing = true;
  if (f >= 0 && size_t(f) < fItems.size()) {
    QApplication::processEvents();
    // ClearAndSelect reduces a multiple selection to the focused row.
    eltComps->setCurrentItem(fItems[size_t(f)], 0, QItemSelectionModel::ClearAndSelect);
    eltComps->scrollToItem(fItems[size_t(f)]);
  } else {
    eltComps->setCurrentItem(nullptr);
  }
  fSyncing = was;
  // Only an outermost call reports. When treeFocusChanged sets the model's focus and the model
  // calls back here, this stays silent and treeFocusChanged reports once itself.
  if (!was && OnFocused) OnFocused(eltComps);
}

void TfraCompList::treeFocusChanged() {
  if (fSyncing) return;
  QTreeWidgetItem* item = eltComps->currentItem();
  // -1 stands for no current item and clears the model's focus.
  const int idx = item ? item->data(0, Qt::UserRole).toInt() : -1;
  fSyncing = true;
  if (idx >= 0)
    fList.Focus(idx);
  else
    fList.ClearFocus();
  fSyncing = false;
  QApplication::processEvents();
  if (OnFocused) OnFocused(eltComps);
}

// Fills the grid from the model's tab-separated lines and returns the column count. With a count
// of 0 or less the grid is left without rows.
int TfraCompList::BOM(int mode, QTableWidget& grid) const {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  grid.clear();
  grid.setRowCount(0);
  QStringList lines;
  const int cols = fList.BOM(mode, lines);
  if (cols > 0) {
    grid.setColumnCount(cols);
    grid.setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
      const QStringList cells = lines.at(r).split(QLatin1Char('\t'));
      // Cells beyond the column count are dropped, and a short line leaves places without an item,
      // which is why the width loop tests each item for null.
      for (int c = 0; c < cells.size() && c < cols; ++c)
        grid.setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    // Column widths are measured only for a grid that sits in a parent widget; one without a
    // parent just receives the data.
    if (grid.parentWidget()) {
      const QFontMetrics fm(grid.font());
      for (int c = 0; c < cols; ++c) {
        int w = 0;
        for (int r = 0; r < grid.rowCount(); ++r)
          if (QTableWidgetItem* it = grid.item(r, c))
            w = std::max(w, fm.horizontalAdvance(it->text()));
        grid.setColumnWidth(c, w + 4 + 8);
      }
      // For modes below 10 the first column is shrunk to nothing, yet its cells keep their text
      // and can still be read from the grid.
      if (mode < 10) grid.setColumnWidth(0, 0);
    }
  }
  QApplication::restoreOverrideCursor();
  return cols;
}

#include "moc_fraCompList.cpp"
