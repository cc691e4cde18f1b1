#pragma once

#include <QScrollArea>

// A pane that scrolls what it holds up and down only: as wide as its content needs beside the
// scroll bar, as low as its window makes it. Tall pages and dialogs sit in one, so that they can
// be used on a screen lower than they are.
class UpDownScrollArea final : public QScrollArea {
public:
  explicit UpDownScrollArea(QWidget* content, QWidget* parent = nullptr);

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;  // the content whole

private:
  int besideTheBar(int contentWidth) const;  // the width with room for the scroll bar
};
