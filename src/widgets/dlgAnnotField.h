#pragma once

// "Specify size of annotation field": how large a field must be to hold a text, a Code 128 bar
// code, a QR code or a DataMatrix symbol of a chosen size. A live preview draws the content and
// shows the field's width and height; OK returns them. The last entries are kept in section
// "AnnotFld" of the configuration file. Used by the panel editor and the graphic editor.

#include "geometry/QelBase.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QButtonGroup;
class TfraVwrBarCode;

class TdlgAnnotField final : public QDialog {
  Q_OBJECT
public:
  // The field size in nanometres on OK; (0, 0) on any other outcome. Callers keep their
  // previous size when (0, 0) comes back.
  static TQelPoint AnnotFieldSize();
  // The same, answering false on Cancel and leaving Size alone.
  static bool AnnotFieldSize(TQelPoint& Size);

  explicit TdlgAnnotField(QWidget* parent = nullptr);
  ~TdlgAnnotField() override;

  TQelPoint Size() const;  // the preview's field size, nm

  void FormShow();   // reads the settings and draws the preview
  void FormClose();  // writes the settings (also on Cancel)
  void rgClick();
  void UpdatePreview();

  QLineEdit* edtText = nullptr;
  QButtonGroup* rg = nullptr;  // "Display type": 0 plain text, 1 Code128, 2 QR code, 3 Datamatrix
  QLabel* lblSize = nullptr;
  QDoubleSpinBox* edtSize = nullptr;
  QLabel* lblSizeU = nullptr;
  QCheckBox* chkVert = nullptr;
  TfraVwrBarCode* vwr = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void done(int r) override;

private:
  bool isBarCode() const;
  int mode() const;
  void setMode(int m);
  void clampSize(double v);
  bool fShown = false;
};
