#pragma once

// "Add component": asks for a new component's designator and stays open while the text is not a
// valid, unused designator; with a focused component it offers to copy that one's properties.

#include "assembly/AdmModel.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

class TdlgAddComponent final : public QDialog {
  Q_OBJECT
public:
  using Checker = std::function<adm::DesignatorCheck(const QString&)>;
  // The designator entered, or "" when cancelled; copy tells whether to copy the properties of
  // copyFrom (its designator and part number, "" for none: no box is shown).
  static QString Execute(QWidget* parent, const Checker& check, const QString& copyFrom, bool& copy);
  // Tests answer the dialog: the hook gets it before it shows and returns its result.
  using ExecHook = std::function<int(TdlgAddComponent&)>;
  static ExecHook setExecHook(ExecHook hook);

  TdlgAddComponent(QWidget* parent, Checker check, const QString& copyFrom);
  QLineEdit* edit() const { return fEdit; }
  QCheckBox* copyBox() const { return fCopy; }
  QLabel* footer() const { return fFooter; }
  // OK: accepted only when the text passes; otherwise the user is told why and the box stays.
  void tryAccept();

private:
  Checker fCheck;
  QLineEdit* fEdit;
  QCheckBox* fCopy;
  QLabel* fFooter;
};
