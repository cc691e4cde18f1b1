#pragma once

#include <QDoubleSpinBox>

// A spin box for a decimal number a user reads and types: shown and read in the user's number
// format (their decimal separator, no grouping) with the box's decimals, as every other number
// on the screen; a box of its own locale would show the system's or the C format instead.
class UserDoubleSpinBox final : public QDoubleSpinBox {
public:
  using QDoubleSpinBox::QDoubleSpinBox;

  QString textFromValue(double value) const override;
  double valueFromText(const QString& text) const override;
  QValidator::State validate(QString& input, int& pos) const override;

private:
  QString number(const QString& text) const;  // the text without prefix and suffix
};
