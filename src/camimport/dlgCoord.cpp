/*
 * Asks the user for a point and hands it back in nanometres. Execute fills a new dialog through
 * SetCoord and runs it modally or through the hook. OK tests both fields before the dialog closes,
 * and Coord then parses them again for the result. The unit buttons count when a field is read, so
 * switching between mm and inch leaves the typed numbers as they are.
 */
#include "dlgCoord.h"

#include "camimport/ImportDialogsLogic.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
TdlgCoord::ExecHook& execHook() {
  static TdlgCoord::ExecHook hook;
  return hook;
}
}  // namespace

// Hands back the previous hook so that a caller can restore it afterwards.
TdlgCoord::ExecHook TdlgCoord::setExecHook(ExecHook hook) {
  ExecHook old = std::move(execHook());
  execHook() = std::move(hook);
  return old;
}

TdlgCoord::TdlgCoord(QWidget* parent) : QDialog(parent) {
  auto* g = new QGridLayout(this);
  lblPrompt = new QLabel(this);
  g->addWidget(lblPrompt, 0, 0, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("X:"), this), 1, 0);
  edtX = new QLineEdit(this);
  g->addWidget(edtX, 1, 1);
  g->addWidget(new QLabel(QStringLiteral("Y:"), this), 2, 0);
  edtY = new QLineEdit(this);
  g->addWidget(edtY, 2, 1);
  rbMM = new QRadioButton(QStringLiteral("mm"), this);
  rbMM->setChecked(true);
  rbIN = new QRadioButton(QStringLiteral("inch"), this);
  g->addWidget(rbMM, 1, 2);
  g->addWidget(rbIN, 2, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    int32_t nm = 0;
    // X is tested before Y; the first field that fails gets the message and the focus, and the
    // dialog stays open.
    for (QLineEdit* e : {edtX, edtY})
      if (!CoordFieldToNm(e->text(), rbIN->isChecked(), nm)) {
        ShowMsg(e->text() + QStringLiteral(" is not a valid floating point value"), MsgKind::Error);
        e->setFocus();
        return;
      }
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  g->addWidget(buttons, 3, 0, 1, 3);
}

TQelPoint TdlgCoord::Coord() const {
  TQelPoint p;
  if (!CoordFieldToNm(edtX->text(), rbIN->isChecked(), p.X)) p.X = 0;
  if (!CoordFieldToNm(edtY->text(), rbIN->isChecked(), p.Y)) p.Y = 0;
  return p;
}

void TdlgCoord::SetCoord(const TQelPoint& p) {
  // Writes mm whichever unit is selected, so rbMM must be checked, as it is in a new dialog. Four
  // decimals keep steps of 100 nm: 1234567 nm is shown as 1.2346.
  edtX->setText(FormatFloat(QStringLiteral("0.0000"), p.X / 1e6, userFormat()));
  edtY->setText(FormatFloat(QStringLiteral("0.0000"), p.Y / 1e6, userFormat()));
}

TQelPoint TdlgCoord::Execute(const TQelPoint& p, const QString& Descr) {
  TdlgCoord dlg;
  dlg.SetCoord(p);
  dlg.setWindowTitle(Descr + QStringLiteral(" coordinates"));
  dlg.lblPrompt->setText(QStringLiteral("Specify the coordinates where you wish to place a ") + Descr.toLower());
  const int result = execHook() ? execHook()(dlg) : dlg.exec();
  return result == QDialog::Accepted ? dlg.Coord() : NoCoordPoint();
}

#include "moc_dlgCoord.cpp"
