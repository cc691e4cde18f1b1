/*
 * Asks the user for the number format, unit, zero suppression and coordinate mode of a file and
 * turns the answers into a short text of two statements. AskCoordinateFormat builds the dialog,
 * runs it or the test hook, and on acceptance takes the text from FormatText, which reads the
 * controls and leaves the wording to CoordinateFormatText. Every group starts with a choice made,
 * so there is a complete answer even if the user only presses OK.
 */
#include "fileset/dlgNCFmt.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Created on first use and empty until a test sets it; an empty hook makes AskCoordinateFormat run
// the real dialog.
std::function<int(TdlgNCFmt&)>& ncFmtHook() {
  static std::function<int(TdlgNCFmt&)> hook;
  return hook;
}

// Made without a parent; the layout it is added to gives it one, and with that an owner.
QLabel* note(const QString& text) {
  auto* l = new QLabel(text);
  l->setWordWrap(true);
  return l;
}

// The range of 1 to 6 keeps each count to a single digit, which CoordinateFormatText relies on
// when it writes the two counts side by side.
QSpinBox* digits(int value) {
  auto* s = new QSpinBox;
  s->setRange(1, 6);
  s->setValue(value);
  // The count is chosen with the arrows only, as a typed one could leave the range.
  s->findChild<QLineEdit*>()->setReadOnly(true);
  return s;
}

}  // namespace

// Both axes get the same digits. For 2 and 4 with all three flags false the result is
// "%FSLAX24Y24*%" and "%MOIN*%", each on a line of its own. For 5 and 3 with trailing, relative
// and metric set it is "%FSTIX53Y53*%" and "%MOMM*%".
QString CoordinateFormatText(int before, int after, bool trailing, bool relative, bool metric) {
  const QString d = QString::number(before) + QString::number(after);
  return QStringLiteral("%FS") + (trailing ? u'T' : u'L') +
         (relative ? QStringLiteral("IX") : QStringLiteral("AX")) + d + u'Y' + d +
         QStringLiteral("*%\r\n%MO") + (metric ? QStringLiteral("MM*%") : QStringLiteral("IN*%")) +
         QStringLiteral("\r\n");
}

TdlgNCFmt::TdlgNCFmt(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Specify coordinate format"));
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(note(QStringLiteral(
      "It was not possible to automatically determine the input file's coordinate format. Without "
      "this information, the file cannot be correctly interpreted.")));
  lay->addWidget(note(QStringLiteral(
      "Consult the report file generated with your output files or the output settings of your "
      "design system to determine the format used when your files were generated. If a wrong "
      "setting is chosen, the resulting image will be distorted and all files must be "
      "re-imported.")));

  auto* number = new QGroupBox(QStringLiteral("Number format"));
  auto* nl = new QVBoxLayout(number);
  nl->addWidget(note(QStringLiteral(
      "For historical reasons, decimal points are omitted from the file.\r\nTherefore, it is "
      "necessary to specify how many digits in each number are before and after the decimal point "
      "so that it can be properly re-inserted when the file is interpreted. Typically, files with "
      "unspecified format use 2.4 for inch coordinates or 5.3 for mm coordinates. If a wrong value "
      "is chosen, the image will be scaled by a power of 10.")));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Digits before and after decimal point:")));
  // Starts at 2.4, the format the note above names as typical for inch files, in line with the
  // Inch button being checked at first.
  spinBefore = digits(2);
  spinAfter = digits(4);
  row->addWidget(spinBefore);
  row->addWidget(spinAfter);
  nl->addLayout(row);
  lay->addWidget(number);

  // Builds one titled box of radio buttons and checks the first of them, so the order in each call
  // below sets the default: Inch, Leading and Absolute. The list must not be empty, as its first
  // element is used without a test.
  auto group = [&](const QString& title, const QString& caption, const QString& text,
                   std::initializer_list<QRadioButton*> buttons) {
    auto* box = new QGroupBox(title);
    auto* bl = new QVBoxLayout(box);
    bl->addWidget(note(text));
    bl->addWidget(new QLabel(caption));
    // The button group makes the choice exclusive within its box and is owned by the box, so it
    // goes when the dialog goes.
    auto* exclusive = new QButtonGroup(box);
    for (QRadioButton* b : buttons) {
      exclusive->addButton(b);
      bl->addWidget(b);
    }
    (*buttons.begin())->setChecked(true);
    lay->addWidget(box);
  };
  rbInch = new QRadioButton(QStringLiteral("Inch"));
  rbMm = new QRadioButton(QStringLiteral("Millimeter"));
  group(QStringLiteral("Unit of measure"), QStringLiteral("Unit of measure:"),
        QStringLiteral("Typically, older files are generated with Inch units. If a wrong value is "
                       "chosen, the image will be scaled by a factor of 25.4."),
        {rbInch, rbMm});
  rbLeading = new QRadioButton(QStringLiteral("Leading"));
  rbTrailing = new QRadioButton(QStringLiteral("Trailing"));
  rbNone = new QRadioButton(QStringLiteral("None"));
  group(QStringLiteral("Zero suppression"), QStringLiteral("Zero suppression:"),
        QStringLiteral("In order to save space, leading or trailing zeros are often omitted from "
                       "the file. Usually, leading zeroes are omitted. If a wrong value is chosen, "
                       "some objects in the image will be distorted or in the wrong place."),
        {rbLeading, rbTrailing, rbNone});
  rbAbsolute = new QRadioButton(QStringLiteral("Absolute"));
  rbRelative = new QRadioButton(QStringLiteral("Relative"));
  group(QStringLiteral("Absolute or incremental coordinates"), QStringLiteral("Coordinates are:"),
        QStringLiteral("Coordinates in the file may be specified as absolute (distance from the "
                       "origin) or incremental (distance from the previous coordinate). Usually, "
                       "coordinates are absolute. If a wrong value is chosen, objects will be "
                       "scattered."),
        {rbAbsolute, rbRelative});

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(buttons);
}

// Only one button of each group is read, the other choices being its opposite. "None" is thus not
// looked at by itself: with rbTrailing unchecked it gives the same "L" as "Leading".
QString TdlgNCFmt::FormatText() const {
  return CoordinateFormatText(spinBefore->value(), spinAfter->value(), rbTrailing->isChecked(),
                              rbRelative->isChecked(), rbMm->isChecked());
}

bool AskCoordinateFormat(QString& AText) {
  // Cleared before the dialog runs, so text left from an earlier call cannot pass for an answer
  // after Cancel.
  AText.clear();
  TdlgNCFmt dlg;
  // The hook stands in for exec: it may set the controls, and its return value counts as the
  // dialog's result. Anything but Accepted is a cancel.
  const int result = ncFmtHook() ? ncFmtHook()(dlg) : dlg.exec();
  if (result != QDialog::Accepted) return false;
  AText = dlg.FormatText();
  return true;
}

void setNCFmtHookForTesting(std::function<int(TdlgNCFmt&)> hook) { ncFmtHook() = std::move(hook); }

#include "moc_dlgNCFmt.cpp"
