#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QWidget;

// A modal box for a few lines of text: a prompt over a memo, OK (the default) and Cancel.
class TdlgInputMemo final : public QDialog {
  Q_OBJECT
public:
  explicit TdlgInputMemo(QWidget* parent = nullptr);

  // True on OK, with the memo's text in text.
  static bool Execute(const QString& caption, const QString& prompt, QString& text);

  QString Prompt() const;
  // Re-wraps the prompt to the top panel's width less 17 pixels; the panel grows to the label's
  // height plus 17.
  void SetPrompt(const QString& prompt);
  // The memo's lines joined by CR LF.
  QString Text() const;
  void SetText(const QString& text);

  QWidget* topPanel() const { return fTop; }
  QLabel* promptLabel() const { return fPrompt; }
  QPlainTextEdit* memo() const { return fMemo; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void layoutPrompt();

  QWidget* fTop;
  QLabel* fPrompt;
  QPlainTextEdit* fMemo;
};
