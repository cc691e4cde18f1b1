#pragma once

// "Specify coordinate format": the number format of a Gerber or drill file that does not state
// one, answered as the format and unit statements that are put in front of the file.

#include <QDialog>

#include <functional>

class QRadioButton;
class QSpinBox;

// The statements for the choices: "%FS" L|T A|I "X" b a "Y" b a "*%" and "%MO" IN|MM "*%", each
// followed by CR LF. No zero suppression reads as leading.
QString CoordinateFormatText(int before, int after, bool trailing, bool relative, bool metric);

class TdlgNCFmt final : public QDialog {
  Q_OBJECT
public:
  explicit TdlgNCFmt(QWidget* parent = nullptr);
  QString FormatText() const;

  QSpinBox* spinBefore;
  QSpinBox* spinAfter;
  QRadioButton* rbInch;
  QRadioButton* rbMm;
  QRadioButton* rbLeading;
  QRadioButton* rbTrailing;
  QRadioButton* rbNone;
  QRadioButton* rbAbsolute;
  QRadioButton* rbRelative;
};

// Shows the dialog modally; true with the statements in AText on OK, false (AText empty) on
// Cancel.
bool AskCoordinateFormat(QString& AText);
// Tests answer the dialog: the hook gets the shown dialog and returns its result.
void setNCFmtHookForTesting(std::function<int(TdlgNCFmt&)> hook);
