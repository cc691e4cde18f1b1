#include "shell/MessageDialog.h"

#include "platform/Messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <map>

namespace {

QMessageBox::Icon iconOf(MsgKind kind) {
  switch (kind) {
    case MsgKind::Warning:
      return QMessageBox::Warning;
    case MsgKind::Error:
      return QMessageBox::Critical;
    case MsgKind::Information:
      return QMessageBox::Information;
    case MsgKind::Confirm:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QString withLineFeeds(QString text) {
  return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

}  // namespace

int showMessageDialog(const MessageRequest& request) {
  QMessageBox box(QApplication::activeWindow());
  box.setIcon(iconOf(request.kind));
  box.setWindowTitle(request.caption.isEmpty() ? msgKindCaption(request.kind) : request.caption);
  box.setText(withLineFeeds(request.text));

  std::map<const QAbstractButton*, int> results;
  QStringList notes;
  QPushButton* defaultButton = nullptr;
  for (int i = 0; i < request.buttons.size(); ++i) {
    // "&Caption\r\nnote": the caption goes on the button, the note beside the buttons.
    const QString entry = withLineFeeds(request.buttons[i]);
    if (entry.trimmed().isEmpty()) continue;  // an empty entry is no button but keeps its number
    const qsizetype lineBreak = entry.indexOf(QLatin1Char('\n'));
    const QString caption = entry.left(lineBreak);
    const QString note = lineBreak < 0 ? QString() : entry.mid(lineBreak + 1).trimmed();
    // One role for every command button: the button box keeps them in the order added.
    QPushButton* button = box.addButton(caption, QMessageBox::ActionRole);
    results[button] = mrFirstCommand + i;
    if (!note.isEmpty()) {
      button->setToolTip(note);
      notes << QString(caption).remove(QLatin1Char('&')) + QStringLiteral(": ") + note;
    }
    if (i == request.defaultIndex || !defaultButton) defaultButton = button;
  }
  if (!notes.isEmpty()) box.setInformativeText(notes.join(QLatin1Char('\n')));

  if (results.empty()) {
    if (request.kind == MsgKind::Confirm) {
      defaultButton = box.addButton(QMessageBox::Yes);
      results[defaultButton] = mrYes;
      results[box.addButton(QMessageBox::No)] = mrNo;
    } else {
      defaultButton = box.addButton(QMessageBox::Ok);
      results[defaultButton] = mrOk;
    }
  }
  if (defaultButton) box.setDefaultButton(defaultButton);

  // Without a Cancel button the box would pick a lone button or "No" as its escape answer; a
  // dismissal must read as mrCancel, so a hidden Cancel takes the Escape key and the close box.
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  results[cancel] = mrCancel;
  if (!request.withCancel) cancel->hide();
  box.setEscapeButton(cancel);

  box.exec();
  const auto found = results.find(box.clickedButton());
  return found == results.end() ? mrCancel : found->second;
}

std::optional<QString> showTextDialog(const TextRequest& request) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(request.caption);
  dialog.setLabelText(request.prompt);
  dialog.setTextValue(request.value);
  dialog.setTextEchoMode(request.password ? QLineEdit::Password : QLineEdit::Normal);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

QString showFileDialog(const FileNameRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), request.title, request.folder, request.filters);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void installMessageDialog() {
  setMessageHandler(&showMessageDialog);
  setTextHandler(&showTextDialog);
  setFileNameHandler(&showFileDialog);
}
