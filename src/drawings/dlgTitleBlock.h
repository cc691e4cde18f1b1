#pragma once

#include "drawings/TitleRec.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// The modal editor in which the user adjusts a drawing's title block before it is generated.
// Values the user chooses to remember live in section "TitleBlock" of the configuration file,
// and a switch per kind of drawing in section "Main" stops the editor from being shown.
class TdlgTitleBlock : public QDialog {
  Q_OBJECT
public:
  // How the dialog is shown; tests replace it to act on the open dialog offscreen.
  using ShowModal = std::function<void(TdlgTitleBlock&)>;

  // Shows the editor for product prodnr unless switched off, writes the values back into t and
  // returns the ticked options (tboFirst for opt1 and so on; an empty opt has no check box).
  static TTitleBlockOptions EditTitleBlock(const QString& prodnr, TTitleRec& t,
                                           const QString& opt1, const QString& opt2,
                                           const QString& opt3, const ShowModal& show = {});

  explicit TdlgTitleBlock(QWidget* parent = nullptr);

  QLabel* lblInfo;
  QWidget* pnlOptions;
  QCheckBox* chkOpt1;
  QCheckBox* chkOpt2;
  QCheckBox* chkOpt3;
  QLineEdit* edtRespDept;
  QLineEdit* edtTechRef;
  QLineEdit* edtDocType;
  QLineEdit* edtDocStatus;
  QPlainTextEdit* memOwner;
  QLineEdit* edtCreated;
  QLineEdit* edtApproved;
  QPlainTextEdit* memTitle;
  QLineEdit* edtDrawingNr;
  QLineEdit* edtRev;
  QLineEdit* edtDate;
  QCheckBox* chkRemember;
  QCheckBox* chkDontShow;
};
