/*
 * Arranges widgets from left to right in rows that wrap at the available width, with trailing
 * widgets held together at the right end of the last row. Measuring and placing share one routine,
 * arrange, so the height reported for a width is the height the placed rows take. The entries own
 * their layout items, and indexes count ordinary and trailing entries alike.
 */
#include "widgets/BarFlowLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

BarFlowLayout::BarFlowLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(2);
}

BarFlowLayout::~BarFlowLayout() = default;

void BarFlowLayout::addItem(QLayoutItem* item) {
  fItems.push_back({std::unique_ptr<QLayoutItem>(item), false});
}

void BarFlowLayout::insertWidget(int index, QWidget* widget) {
  addChildWidget(widget);
  // An index out of range, such as -1, appends. Landing behind trailing entries does no harm, as
  // arrange lays out the ordinary ones first.
  const auto at = index >= 0 && index < count() ? fItems.begin() + index : fItems.end();
  fItems.insert(at, {std::make_unique<QWidgetItem>(widget), false});
  invalidate();
}

void BarFlowLayout::addTrailing(QWidget* widget) {
  addChildWidget(widget);
  fItems.push_back({std::make_unique<QWidgetItem>(widget), true});
  invalidate();
}

int BarFlowLayout::count() const {
  return int(fItems.size());
}

QLayoutItem* BarFlowLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? fItems[size_t(index)].item.get() : nullptr;
}

QLayoutItem* BarFlowLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  // Ownership passes to the caller; without the release, erase would delete the item being
  // returned.
  QLayoutItem* item = fItems[size_t(index)].item.release();
  fItems.erase(fItems.begin() + index);
  return item;
}

int BarFlowLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

void BarFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

QSize BarFlowLayout::sizeHint() const {
  // One row when the width allows it.
  int width = 0;
  // Counts a gap after every item, the last included: widths 50 and 30 with spacing 2 give 84,
  // where the row itself takes 82.
  for (const Entry& e : fItems)
    if (!e.item->isEmpty()) width += e.item->sizeHint().width() + spacing();
  const QMargins m = contentsMargins();
  width += m.left() + m.right();
  return {width, heightForWidth(width)};
}

QSize BarFlowLayout::minimumSize() const {
  // The widest bar whole.
  int width = 0;
  for (const Entry& e : fItems)
    if (!e.item->isEmpty()) width = std::max(width, e.item->sizeHint().width());
  const QMargins m = contentsMargins();
  width += m.left() + m.right();
  return {width, heightForWidth(width)};
}

// Returns the height used, margins included; with place false no item is moved. Only the left, top
// and width of rect matter, which is why heightForWidth can pass a height of 0.
int BarFlowLayout::arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int gap = spacing();
  int x = area.left(), y = area.top(), rowHeight = 0;
  for (const Entry& e : fItems) {
    if (e.trailing || e.item->isEmpty()) continue;
    const QSize size = e.item->sizeHint();
    // The first item of a row never wraps, so one wider than the area leaves no empty row above
    // it. QRect::right() is the last pixel inside, hence the + 1. In a width of 100 with gap 2, a
    // 50 after a 60 would end at 112 and wraps.
    if (x > area.left() && x + size.width() > area.right() + 1) {
      x = area.left();
      y += rowHeight + gap;
      rowHeight = 0;
    }
    if (place) e.item->setGeometry(QRect(QPoint(x, y), size));
    x += size.width() + gap;
    rowHeight = std::max(rowHeight, size.height());
  }
  int trailingWidth = 0, trailingHeight = 0;
  for (const Entry& e : fItems)
    if (e.trailing && !e.item->isEmpty()) {
      trailingWidth += e.item->sizeHint().width() + (trailingWidth > 0 ? gap : 0);
      trailingHeight = std::max(trailingHeight, e.item->sizeHint().height());
    }
  if (trailingWidth > 0) {
    // The trailing group wraps as a whole. x needs no reset, as the group is placed from the right
    // edge.
    if (x > area.left() && x + trailingWidth > area.right() + 1) {
      y += rowHeight + gap;
      rowHeight = 0;
    }
    rowHeight = std::max(rowHeight, trailingHeight);
    int right = area.right() + 1;
    // Walking backwards puts the last one added at the edge and keeps their order: widths 20 and
    // 30 in 100 with gap 2 start at 48 and 70.
    for (auto it = fItems.rbegin(); it != fItems.rend(); ++it) {
      if (!it->trailing || it->item->isEmpty()) continue;
      const QSize size = it->item->sizeHint();
      right -= size.width();
      if (place)
        it->item->setGeometry(QRect(QPoint(right, y + (rowHeight - size.height()) / 2), size));
      right -= gap;
    }
  }
  return y + rowHeight - rect.top() + contentsMargins().bottom();
}
