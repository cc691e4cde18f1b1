#pragma once

// A read-only view of a large text: only the lines on screen are laid out, so a file of many
// megabytes opens at once (a text document would build a block per line first). Lines wrap at
// the pane's width in a fixed-pitch font, so each line's rows follow from its length; the
// selection is a range of characters, line breaks counting one each.

#include <QAbstractScrollArea>
#include <QString>

#include <vector>

class TTextPane final : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit TTextPane(QWidget* parent = nullptr);

  // Lines end at LF; the caller turns CR LF and CR into LF first.
  void setText(const QString& text);
  const QString& text() const { return fText; }
  // Selects [start, end) and scrolls it into view; start == end puts the caret there.
  void setSelection(qsizetype start, qsizetype end);
  qsizetype selectionStart() const { return fSelStart; }
  qsizetype selectionEnd() const { return fSelEnd; }
  bool hasSelection() const { return fSelEnd > fSelStart; }
  qsizetype caret() const { return fSelEnd; }
  qsizetype lineOf(qsizetype pos) const;
  qsizetype lineCount() const { return qsizetype(fLines.size()); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  int lineHeight() const;
  int columns() const;  // characters per row
  void rewrap();        // rows per line for the current width
  void updateScrollBars();
  QString lineText(qsizetype line) const;
  qsizetype rowOf(qsizetype pos) const;  // the visual row of a position

  QString fText;
  std::vector<qsizetype> fLines{0};  // start of each line
  std::vector<qsizetype> fRows{0};   // first visual row of each line, and the total at the end
  int fColumns = 0;                  // the width fRows was made for
  qsizetype fSelStart = 0;
  qsizetype fSelEnd = 0;
};
