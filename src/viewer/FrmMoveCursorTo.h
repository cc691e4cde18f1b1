#pragma once

// The dialog that puts the cursor on typed millimetres: absolute, from the relative zero or from
// the cursor. A target cross-hair on the viewer's picture follows the boxes while it is open.

#include "geometry/QelBase.h"
#include "viewer/QelViewer.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TQelBoard;
class TQelDrawVisitor;

class TDlgMoveCursorTo final : public QDialog {
  Q_OBJECT
public:
  static bool ShowDialog(TQelPoint& ALocation,
                         TQelPoint& ARelZero,
                         TQelPoint& ALockCursorPos,
                         TQelCursorPosMethod& APosMethod,
                         int32_t AZoomFactor,
                         TQelViewer* AImage,
                         TQelDrawVisitor* AVisitor,
                         TQelBoard* ABoard);

  QDoubleSpinBox* NumberBoxX;
  QDoubleSpinBox* NumberBoxY;
  QButtonGroup* RadioGroupIncrement;
  QButtonGroup* RadioGroupPositionMethod;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QPushButton* ButtonSetRelZero;
  QPushButton* MoveToClosestObject;
  QCheckBox* CheckBoxLockX;
  QCheckBox* CheckBoxLockY;

  // The target in board coordinates, held to the drawing area; OK refuses a target beyond it.
  TQelPoint Target() const;
  TQelPoint RelZero() const { return FRelZero; }
  TQelPoint PrevRelZero() const { return FPrevRelZero; }
  QPoint PrevCrossHair() const { return FPrevCrossHair; }

private:
  TDlgMoveCursorTo(QWidget* parent);
  void SetPositionMethod(int m);
  void SetRelZero(TQelPoint P);
  void NumberBoxChangeValue(QDoubleSpinBox* box);
  void RadioGroupIncrementClick();
  bool TargetNm(int64_t& x, int64_t& y) const;  // false: beyond 32-bit nanometres
  void ButtonOKClick();
  void ButtonSetRelZeroClick();
  void CheckBoxLockClick(QCheckBox* box);
  void MoveToClosestObjectClick();
  void moveCrossHair();

  TQelViewer* FImage = nullptr;       // the viewer whose picture shows the target; not owned
  TQelDrawVisitor* FVisitor = nullptr;  // not owned
  TQelBoard* FBoard = nullptr;          // not owned
  QPoint FPrevCrossHair;
  TQelPoint FLocation;
  TQelPoint FRelZero;
  TQelPoint FPrevRelZero;
  bool fBusy = false;
};
