#pragma once

#include "specs/RALColors.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;

// "Select paint color": a RAL Classic colour by group, an NCS notation, or any colour by its
// RGB or HSL values, with the closest RAL or NCS colour found on request. Every change passes
// through one routine (ApplyColor) that brings the other controls in line with it.
class TdlgPaintColor final : public QDialog {
  Q_OBJECT
public:
  // The colour and its name text go in and, on OK, come back changed; false on Cancel.
  static bool Execute(TColorValue& color, QString& colorName);

  // Tests and screenshots drive the dialog instead of the modal run (nothing set: exec).
  using Runner = std::function<int(TdlgPaintColor& dlg)>;
  static Runner SetRunnerForTesting(Runner runner);

  explicit TdlgPaintColor(QWidget* parent = nullptr);

  TColorValue Color() const { return fColor; }
  void SetColor(TColorValue c) { ApplyColor(c, nullptr); }
  QString ColorName() const;
  void SetColorName(const QString& name);

  // The change routine; source is the control the change came from (nullptr: none).
  void ApplyColor(TColorValue color, QObject* source);
  // The RGB or HSL edits' pending change, now (the timer's work).
  void timTimer();
  // The colour the hue/saturation picture shows at a point of it.
  TColorValue PictureColorAt(const QPoint& p) const;

  QComboBox *cmbRal, *cpRal;
  QFrame* sh;
  QLabel* img;
  QFrame *shH, *shS, *shB;
  QLabel *grdW, *grdB;
  QSpinBox *edtR, *edtG, *edtB, *edtH, *edtS, *edtL;
  QLineEdit* edtNCS;
  QLabel* lblInvalid;
  QCheckBox* chkMatch;
  QTimer* tim;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void cmbRalChange();
  void cpRalSelect();
  void edtRChange();
  void edtHChange();
  void edtNCSChange();
  void chkMatchClick();
  void selectRal(int32_t code);
  void paintStrip(TColorValue middle);
  void pictureClick(const QPoint& p);
  void stripClick(QLabel* half, int y);
  TColorValue pickerColor() const;

  TColorValue fColor = 0;
  bool fRGB = false;
  bool fUpdating = false;
};
