/*
 * Asks for a text of several lines under a prompt that wraps. The prompt's panel is measured by
 * hand in layoutPrompt, which has to run after each change of the prompt or the dialog's size.
 * Line ends are LF inside the edit and CR LF outside it; SetText and Text convert.
 */
#include "widgets/dlgInputMemo.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

TdlgInputMemo::TdlgInputMemo(QWidget* parent)
    : QDialog(parent),
      fTop(new QWidget(this)),
      fPrompt(new QLabel(fTop)),
      fMemo(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("dlgInputMemo"));
  fPrompt->setWordWrap(true);
  fPrompt->move(8, 8);
  fMemo->setObjectName(QStringLiteral("memText"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(fTop);
  layout->addWidget(fMemo, 1);
  layout->addWidget(buttons);
  resize(420, 300);
  // Execute keeps this prompt when it is given an empty one.
  SetPrompt(QStringLiteral("Enter your text below"));
}

bool TdlgInputMemo::Execute(const QString& caption, const QString& prompt, QString& text) {
  TdlgInputMemo dlg(QApplication::activeWindow());
  dlg.setWindowTitle(caption);
  if (!prompt.isEmpty()) dlg.SetPrompt(prompt);
  dlg.SetText(text);
  // On Cancel the caller's text stays as it was.
  if (dlg.exec() != QDialog::Accepted) return false;
  text = dlg.Text();
  return true;
}

QString TdlgInputMemo::Prompt() const {
  return fPrompt->text();
}

void TdlgInputMemo::SetPrompt(const QString& prompt) {
  fPrompt->setText(prompt);
  layoutPrompt();
}

void TdlgInputMemo::layoutPrompt() {
  // The label starts 8 pixels in and leaves 9 after it: a panel of 420 gives 403. The lower bound
  // keeps the width positive on a very narrow panel.
  const int width = std::max(1, fTop->width() - 17);
  fPrompt->setFixedWidth(width);
  const int height = fPrompt->heightForWidth(width);
  fPrompt->setFixedHeight(height);
  // The fixed height keeps the panel to its prompt, and the memo takes the rest.
  fTop->setFixedHeight(height + 17);
}

void TdlgInputMemo::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // A new width can change how many lines the prompt needs.
  layoutPrompt();
}

QString TdlgInputMemo::Text() const {
  // Lines end in CR LF, as the callers store and mail them.
  return fMemo->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
}

void TdlgInputMemo::SetText(const QString& text) {
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  fMemo->setPlainText(plain);
}

#include "moc_dlgInputMemo.cpp"
