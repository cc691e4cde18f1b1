/*
 * Gives size hints that add the vertical scroll bar and the frame to the content's width, since
 * content cut off at the side could not be scrolled into view.
 */
#include "widgets/UpDownScrollArea.h"

#include <QScrollBar>

UpDownScrollArea::UpDownScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidget(content);
}

QSize UpDownScrollArea::minimumSizeHint() const {
  return {besideTheBar(widget() ? widget()->minimumSizeHint().width() : 0),
          QScrollArea::minimumSizeHint().height()};
}

QSize UpDownScrollArea::sizeHint() const {
  if (!widget()) return QScrollArea::sizeHint();
  // The larger of hint and minimum counts in each direction: 200x50 with a minimum of 150x80 gives
  // 200x80.
  const QSize content = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
  return {besideTheBar(content.width()), content.height() + 2 * frameWidth()};
}

int UpDownScrollArea::besideTheBar(int contentWidth) const {
  return contentWidth + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}
