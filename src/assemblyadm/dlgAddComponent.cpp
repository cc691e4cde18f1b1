/*
 * Builds a modal box around one line edit and runs it from the static Execute, which turns the
 * outcome into a string and a copy flag. OK goes to tryAccept, which puts the text to the caller's
 * checker and closes the box only on a pass. A hook shared by the whole process can replace the
 * modal loop.
 */
#include "assemblyadm/dlgAddComponent.h"

#include "platform/Messages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

TdlgAddComponent::ExecHook& hook() {
  static TdlgAddComponent::ExecHook h;
  return h;
}

}  // namespace

TdlgAddComponent::ExecHook TdlgAddComponent::setExecHook(ExecHook h) {
  // The previous hook is handed back so that a caller can restore it afterwards.
  ExecHook old = std::move(hook());
  hook() = std::move(h);
  return old;
}

TdlgAddComponent::TdlgAddComponent(QWidget* parent, Checker check, const QString& copyFrom)
    : QDialog(parent), fCheck(std::move(check)) {
  setWindowTitle(QStringLiteral("Add component"));
  auto* l = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  top->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  auto* instruction = new QLabel(QStringLiteral("Component designator"), this);
  QFont f = instruction->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.2);
  instruction->setFont(f);
  texts->addWidget(instruction);
  texts->addWidget(new QLabel(QStringLiteral("The component designator must be unique.\r\nIf the specified designator already exists,\r\nan unused designator will be proposed."), this));
  fEdit = new QLineEdit(this);
  texts->addWidget(fEdit);
  top->addLayout(texts);
  l->addLayout(top);
  fCopy = new QCheckBox(QStringLiteral("Copy component properties"), this);
  fCopy->setChecked(true);
  fCopy->setVisible(!copyFrom.isEmpty());
  l->addWidget(fCopy);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  l->addWidget(buttons);
  fFooter = new QLabel(copyFrom.isEmpty() ? QString() : QStringLiteral("Copy from: ") + copyFrom, this);
  fFooter->setVisible(!copyFrom.isEmpty());
  l->addWidget(fFooter);
  // OK is wired to tryAccept, not accept, so a refused text leaves the box open.
  connect(buttons, &QDialogButtonBox::accepted, this, &TdlgAddComponent::tryAccept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TdlgAddComponent::tryAccept() {
  adm::DesignatorCheck r;
  // Without a checker this default stands and any text passes.
  r.ok = true;
  if (fCheck) r = fCheck(fEdit->text());
  if (r.ok) {
    accept();
    return;
  }
  MessageRequest m;
  m.caption = r.title;
  m.text = r.title + QStringLiteral("\r\n") + r.text;
  m.kind = r.errorIcon ? MsgKind::Error : MsgKind::Confirm;
  m.buttons = {QStringLiteral("OK")};
  ShowMsg(m);
  // A proposal only replaces the text; it is checked when OK is pressed again. An empty one leaves
  // the user's entry.
  if (!r.proposal.isEmpty()) fEdit->setText(r.proposal);
  fEdit->setFocus();
}

QString TdlgAddComponent::Execute(QWidget* parent, const Checker& check, const QString& copyFrom, bool& copy) {
  TdlgAddComponent dlg(parent, check, copyFrom);
  const int result = hook() ? hook()(dlg) : dlg.exec();
  // On cancel, copy keeps the value the caller gave it.
  if (result != QDialog::Accepted) return {};
  // The box is checked even while hidden, so copyFrom must be tested too.
  copy = !copyFrom.isEmpty() && dlg.copyBox()->isChecked();
  return dlg.edit()->text();
}

#include "moc_dlgAddComponent.cpp"
