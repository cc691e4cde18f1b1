/*
 * Fills a modal memo dialog over the active window and runs it, or passes it to an installed hook
 * whose result then counts as the dialog's.
 */
#include "InputMemo.h"

#include "widgets/dlgInputMemo.h"

#include <QApplication>
#include <QPlainTextEdit>

namespace {
InputMemoHook& hook() {
  static InputMemoHook h;
  return h;
}
}  // namespace

// Returns the previous hook so the caller can restore it; an empty one brings back the real
// dialog.
InputMemoHook setInputMemoHook(InputMemoHook h) {
  InputMemoHook old = std::move(hook());
  hook() = std::move(h);
  return old;
}

bool InputMemo(const QString& Caption, const QString& Prompt, QString& Text) {
  TdlgInputMemo dlg(QApplication::activeWindow());
  dlg.setWindowTitle(Caption);
  dlg.SetPrompt(Prompt);
  dlg.SetText(Text);
  dlg.memo()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  const int result = hook() ? hook()(dlg) : dlg.exec();
  if (result != QDialog::Accepted) return false;
  Text = dlg.Text().trimmed();
  return true;
}
