#pragma once

// Asks where to place an object: X and Y in mm or inch.

#include "geometry/QelBase.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QRadioButton;

class TdlgCoord final : public QDialog {
  Q_OBJECT
public:
  explicit TdlgCoord(QWidget* parent = nullptr);

  // The point the user confirmed, or (MaxInt, MaxInt) when cancelled.
  static TQelPoint Execute(const TQelPoint& p, const QString& Descr);
  // Tests answer the modal dialog: the hook gets the dialog before it shows and returns the result.
  using ExecHook = std::function<int(TdlgCoord&)>;
  static ExecHook setExecHook(ExecHook hook);

  // The fields in nanometres; a field that is no number reads as 0.
  TQelPoint Coord() const;
  void SetCoord(const TQelPoint& p);

  QLineEdit* edtX = nullptr;
  QLineEdit* edtY = nullptr;
  QRadioButton* rbMM = nullptr;
  QRadioButton* rbIN = nullptr;
  QLabel* lblPrompt = nullptr;
};
