#pragma once

// The text viewer: a file of the import set, or one on disk, as plain text with a simple
// case-sensitive search. Each viewer is a window of its own that frees itself when closed.

#include <QWidget>

class QIODevice;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "999 B", "1.00 kB", "0.00 MB": below 1000 bytes in bytes (0 counts as megabytes), below a
// million in kilobytes, else in megabytes, with two decimals in the user's number format.
QString TextFileSizeText(qint64 size);
// UTF-8 when the bytes are valid UTF-8 (a byte-order mark is dropped), else Windows-1252.
QString DecodeViewerText(const QByteArray& bytes);

class TdlgTxtVwr final : public QWidget {
  Q_OBJECT
public:
  explicit TdlgTxtVwr(QWidget* parent = nullptr);
  void SetContent(const QByteArray& bytes, const QString& name, qint64 size);
  // Finds edtFind's text after the selection (or the caret); asks to restart at the end.
  void Find();

  QPlainTextEdit* Memo1;
  QLabel* labName;
  QLabel* labSize;
  QLineEdit* edtFind;
  QPushButton* btnFind;
  QPushButton* Button1;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QString fText;  // the memo's text, line breaks as one character each, as the memo counts them
};

// Opens a viewer on the stream (rewound and read) or, without one, on the file named; a missing
// file shows nothing (null). The window is shown without waiting.
TdlgTxtVwr* ShowTextFile(QIODevice* stream, const QString& name);
