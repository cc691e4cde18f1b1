/*
 * Wraps a widget in a frameless area that scrolls vertically only, and asks for enough width that
 * nothing is cut off sideways.
 */
#include "paneleditor/UpDownScrollArea.h"

#include <QScrollBar>

UpDownScrollArea::UpDownScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidget(content);
}

QSize UpDownScrollArea::minimumSizeHint() const {
  return {contentWidth(), QScrollArea::minimumSizeHint().height()};
}

QSize UpDownScrollArea::sizeHint() const {
  const int height = widget() ? widget()->sizeHint().height() + 2 * frameWidth() : QScrollArea::sizeHint().height();
  return {contentWidth(), height};
}

int UpDownScrollArea::contentWidth() const {
  const int content = widget() ? widget()->minimumSizeHint().width() : 0;
  // Room for the vertical bar is counted even while it is hidden, so its appearance does not cover
  // content.
  return content + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}
