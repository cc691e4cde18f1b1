#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

// A group box of radio buttons read and set by index (-1: none), the forms' radio groups.
class TQelRadioGroup final : public QGroupBox {
  Q_OBJECT
public:
  TQelRadioGroup(const QString& name, const QString& title, const QStringList& items, int columns,
                 QWidget* parent = nullptr);
  int ItemIndex() const { return fGroup.checkedId(); }
  void SetItemIndex(int index);
  QAbstractButton* Button(int index) const { return fGroup.button(index); }

signals:
  void Click();  // the user or the program changed the selection

private:
  QButtonGroup fGroup;
};

// A number box with a lower bound that may change at run time (held in nanometres, the form's
// tag): while the user types the box accepts anything from 0 so intermediate values can be
// entered; when it loses the focus it clamps the entry to the bound again.
#include <QDoubleSpinBox>
class TDynMinSpinBox final : public QDoubleSpinBox {
  Q_OBJECT
public:
  explicit TDynMinSpinBox(const QString& name, QWidget* parent = nullptr);
  int64_t Tag = 0;  // the bound in nanometres
  void ApplyBound();  // what leaving the box does

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// The "Find product" and "Find mix" boxes: their arrows, after stepping by one, move on to the
// next number the server knows in that direction (Next), under the hourglass; Esc pressed
// meanwhile stops the search (Next polls Cancelled). Enter or a double-click opens or adds that
// number (Accept). Errors of either are shown, not thrown out of the event.
#include <QSpinBox>
#include <functional>
class TProductSearchBox final : public QSpinBox {
  Q_OBJECT
public:
  explicit TProductSearchBox(const QString& name, QWidget* parent = nullptr);
  std::function<int(int value, int direction)> Next;
  std::function<void()> Accept;
  void stepBy(int steps) override;
  // Lets pending events run; true once Esc was pressed during the running search.
  bool Cancelled();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  void accept();
  bool fSearching = false;
  bool fCancelled = false;
};
