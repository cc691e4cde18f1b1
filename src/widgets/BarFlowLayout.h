#pragma once

#include <QLayout>
#include <QList>

#include <memory>
#include <vector>

// Lays tool bars out in rows as wide as the widget, each bar at its full width, so that no bar
// hides buttons behind its overflow mark; a bar that does not fit on a row starts the next one.
// Trailing widgets (the window's notes) stand right-aligned at the end of the last row, or on a
// row of their own when it has no room.
class BarFlowLayout final : public QLayout {
public:
  explicit BarFlowLayout(QWidget* parent);
  ~BarFlowLayout() override;

  void addItem(QLayoutItem* item) override;
  // A bar placed before the one at index (at the end when index is out of range).
  void insertWidget(int index, QWidget* widget);
  void addTrailing(QWidget* widget);
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;

private:
  // Places the items within rect (or only measures); the height used.
  int arrange(const QRect& rect, bool place) const;

  struct Entry {
    std::unique_ptr<QLayoutItem> item;
    bool trailing = false;
  };
  std::vector<Entry> fItems;
};
