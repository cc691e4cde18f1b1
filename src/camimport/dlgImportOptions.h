#pragma once

#include "camimport/ImportSettings.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class UpDownScrollArea;
class QSpinBox;

// "Options": the import module's per-user defaults. Reads the configuration when shown and
// writes it only on OK.
class TdlgImportOptions final : public QDialog {
  Q_OBJECT
public:
  // Shows the dialog over the session's configuration file; AMRUPath is the folder shown beside
  // both "Most recently used folder" choices. The caller reads the settings again afterwards.
  static void Execute(const QString& AMRUPath);
  // Tests answer the modal dialog: the hook gets it once shown and returns its result.
  static void setExecHookForTesting(std::function<int(TdlgImportOptions&)> hook);

  TdlgImportOptions(const QString& mruPath, const QString& iniPath, bool office, QWidget* parent);

  // What the controls hold now, as they would be saved.
  ImportSettings Settings() const;
  void SaveSettings();  // what OK writes (done(Accepted) calls it)

  QGroupBox* grpImport;
  QRadioButton* rbInMRU;
  QRadioButton* rbInMyDoc;
  QRadioButton* rbInPWD;
  QRadioButton* rbInUser;
  QLabel* lblInMRU;
  QLabel* lblInMyDoc;
  QLabel* lblInPWD;
  QLineEdit* edtInUser;
  QGroupBox* grpExport;
  QRadioButton* rbOutMRU;
  QRadioButton* rbOutMyDoc;
  QRadioButton* rbOutPWD;
  QRadioButton* rbOutUser;
  QLabel* lblOutMRU;
  QLabel* lblOutMyDoc;
  QLabel* lblOutPWD;
  QLineEdit* edtOutUser;
  QGroupBox* grpDefault;
  QComboBox* cmbFinish;
  QComboBox* cmbSolder;
  QComboBox* cmbLegend;
  QComboBox* cmbCutDia;
  QGroupBox* grpPrototype;
  QComboBox* cmbFinishP;
  QComboBox* cmbSolderP;
  QComboBox* cmbLegendP;
  QGroupBox* grpAutolink;
  QRadioButton* rbLinkName;
  QRadioButton* rbLinkFilter;
  QRadioButton* rbLinkOff;
  QGroupBox* grpMinWarn;
  QSpinBox* edtTol;
  QSpinBox* edtRing;
  QGroupBox* grpOptions;
  QCheckBox* chkAutoOpenFiles;
  QCheckBox* chkDisableEstimates;
  QCheckBox* chkTitleBlock;
  QGroupBox* grpInternal;
  QLineEdit* edtTestPath;
  QCheckBox* chkShowWarnings;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void done(int result) override;

private:
  void FormShow();
  // False keeps the dialog open (a missing folder the user did not want created).
  bool FormCloseQuery();
  void rbUserClick(QRadioButton* sender);
  bool checkFolder(QLineEdit* edit, bool mustExist);
  // The edit with its "Select Directory" button, which works while the edit is editable.
  QHBoxLayout* directoryEdit(QLineEdit* edit);
  // As wide as the groups need and as tall as they are, up to the screen's height.
  void fitToScreen();

  UpDownScrollArea* scrOptions;
  QString fIniPath;
  bool fOffice;
};
