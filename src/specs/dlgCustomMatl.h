#pragma once

#include "product/trnCompactBuild.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// "Specify a material definition": one material record edited by hand or taken from the
// materials catalogue.
class TdlgCustomMatl final : public QDialog {
  Q_OBJECT
public:
  // On OK m becomes the edited record and the result is true; m is untouched on Cancel.
  static bool Execute(TCBDMatl& m, TCBDLayerStyle s);
  // Tests drive the dialog Execute builds instead of its modal loop and return its result
  // (nothing set: exec runs); the previous runner is returned.
  using Runner = std::function<int(TdlgCustomMatl& dlg)>;
  static Runner SetRunnerForTesting(Runner runner);
  // The catalogue window behind "Select from" (nothing set: the real one).
  using ExecuteFn = std::function<bool(TCBDMatl&, TCBDLayerStyle)>;
  static ExecuteFn SetCatalogueForTesting(ExecuteFn fn);

  explicit TdlgCustomMatl(QWidget* parent = nullptr);

  TCBDMatl MatlRec() const;
  void SetMatlRec(const TCBDMatl& m);
  void SetStyle(TCBDLayerStyle s);
  void btnCDClick();

  QLineEdit* edtName;
  QLineEdit* edtManuf;
  QLineEdit* edtDescr;
  QGroupBox* pnlSheet;
  QSpinBox* edtSheet;
  QRadioButton* rb4101;
  QRadioButton* rb4103;
  QRadioButton* rb4204;
  QSpinBox* edtTg;
  QLabel* lblTg;
  QComboBox* cmbCTI;
  QLabel* lblCTI;
  QCheckBox* chkHalFree;
  QGroupBox* pnlSM;
  QRadioButton* rbT;
  QRadioButton* rbH;
  QRadioButton* rbFT;
  QRadioButton* rbFH;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnCD;

protected:
  void done(int r) override;

private:
  void edtNameChange();
  void fitHeight();

  QLabel* fTgCaption;
  TCBDLayerStyle fStyle = clsDielectric;
  bool fLoading = false;
};
