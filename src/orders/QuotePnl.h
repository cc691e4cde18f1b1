#pragma once

#include <QFrame>
#include <QString>

#include <cstdint>

class QLabel;

// One price of a stored quotation: 60 x 40 pixels with the price without one-time costs and the
// one-time costs (both hidden) above the bold total, or only "NA" for a negative total. A
// double-click anywhere on it raises OnDblClick.
class TQuotePnl final : public QFrame {
  Q_OBJECT
public:
  static constexpr int kWidth = 60;
  static constexpr int kHeight = 40;

  // A panel on its owner at (left, top); listNo is the list number x 1000 + the country.
  static TQuotePnl* CreateWithPrice(QWidget* owner,
                                    int64_t start,
                                    int64_t total,
                                    int32_t listNo,
                                    int top,
                                    int left,
                                    const QString& listName);

  int32_t ListNo() const { return fListNo; }
  // The labels read as whole numbers; 0 where the text is none (a "NA" panel).
  int64_t Board() const;
  int64_t Start() const;
  int64_t Price() const;
  void SetBoard(int64_t v);
  void SetStart(int64_t v);
  void SetPrice(int64_t v);
  QString ListName() const { return fListName; }
  void SetListName(const QString& v) { fListName = v; }

  QLabel* lblBoard = nullptr;
  QLabel* lblStart = nullptr;
  QLabel* lblSum = nullptr;

signals:
  void OnDblClick(TQuotePnl* sender);

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  explicit TQuotePnl(QWidget* owner);
  QLabel* addLabel(int top, bool bold);

  int32_t fListNo = 0;
  QString fListName;  // kept for the cell, not shown
};
