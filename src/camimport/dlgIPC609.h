#pragma once

// Composes the J-STD-609A marking text from the groups of the dialog (ComposeIpc609 does the
// joining); the graphic editor places the result on a legend layer.

#include "camimport/Ipc609.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TdlgIPC609 final : public QDialog {
  Q_OBJECT
public:
  explicit TdlgIPC609(QWidget* parent = nullptr);

  // Presets the base material and finish, shows the dialog modally and returns the marking on
  // "OK", "" otherwise.
  static QString MakeString(const QString& matl, int surfaceid);
  // Tests answer the modal dialog: the hook gets the dialog before it shows and returns the result.
  using ExecHook = std::function<int(TdlgIPC609&)>;
  static ExecHook setExecHook(ExecHook hook);

  void Preset(const QString& matl, int surfaceid);
  TIpc609Choice Choice() const;
  // Composes again after any change; shows the error of a bad slash sheet.
  void Compose();
  // The base-material choices of the "..." button.
  void ChooseBase();

  QRadioButton* rbBaseExclude = nullptr;
  QRadioButton* rbBaseInclude = nullptr;
  QLineEdit* edtBase = nullptr;
  QCheckBox* chkBase = nullptr;
  QPushButton* btnBase = nullptr;
  QButtonGroup* grpSurface = nullptr;  // ids 0..6 for b0..b6
  QButtonGroup* grpReflow = nullptr;   // id -1 exclude, else the alloy number
  QButtonGroup* grpWave = nullptr;
  QButtonGroup* grpCoating = nullptr;  // id -1 exclude, else 0..4
  QButtonGroup* grpSeparator = nullptr;  // 0 slash, 1 space, 2 hyphen
  QLineEdit* edtOut = nullptr;
  QPushButton* btnOK = nullptr;

private:
  bool fComposing = false;
};
