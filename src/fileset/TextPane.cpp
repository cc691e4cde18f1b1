/*
 * Shows plain text in fixed-pitch rows by arithmetic on two tables: where each line starts in the
 * text, and on which visual row each line starts. The scroll bar counts visual rows, so painting
 * and clicking both turn a row into a line by binary search, then into a character offset. Setting
 * a text builds the first table; the second follows from it and the pane's width in characters,
 * and must be up to date before a row is looked up.
 */
#include "fileset/TextPane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

TTextPane::TTextPane(QWidget* parent) : QAbstractScrollArea(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // lines wrap
  viewport()->setCursor(Qt::IBeamCursor);
}

void TTextPane::setText(const QString& text) {
  fText = text;
  fLines.assign(1, 0);
  const QChar* data = fText.constData();
  const qsizetype n = fText.size();
  for (qsizetype i = 0; i < n; ++i)
    if (data[i] == u'\n') fLines.push_back(i + 1);
  fSelStart = fSelEnd = 0;
  // Forces rewrap to run: columns() is at least 1, so the widths differ even when the new text has
  // as many lines as the old one.
  fColumns = 0;
  updateScrollBars();
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

qsizetype TTextPane::lineOf(qsizetype pos) const {
  return qsizetype(std::upper_bound(fLines.begin(), fLines.end(), pos) - fLines.begin()) - 1;
}

QString TTextPane::lineText(qsizetype line) const {
  const qsizetype start = fLines[size_t(line)];
  const qsizetype end = line + 1 < lineCount() ? fLines[size_t(line + 1)] - 1 : fText.size();
  return fText.mid(start, end - start);
}

int TTextPane::lineHeight() const { return fontMetrics().lineSpacing(); }

int TTextPane::columns() const {
  // The 8 covers the 4-pixel inset the text is painted at and as much on the right. The minimum of
  // 1 keeps rewrap from dividing by zero in a very narrow pane.
  return std::max(1, (viewport()->width() - 8) / std::max(1, fontMetrics().horizontalAdvance(u'M')));
}

void TTextPane::rewrap() {
  const int cols = columns();
  if (cols == fColumns && fRows.size() == fLines.size() + 1) return;
  fColumns = cols;
  fRows.resize(fLines.size() + 1);
  qsizetype row = 0;
  for (size_t i = 0; i < fLines.size(); ++i) {
    fRows[i] = row;
    const qsizetype end = i + 1 < fLines.size() ? fLines[i + 1] - 1 : fText.size();
    // Rounds up, with one row even for an empty line: at 80 columns, 200 characters take (200 +
    // 79) / 80 = 3 rows.
    row += std::max<qsizetype>(1, (end - fLines[i] + cols - 1) / cols);
  }
  fRows.back() = row;
}

qsizetype TTextPane::rowOf(qsizetype pos) const {
  const qsizetype line = lineOf(pos);
  return fRows[size_t(line)] + (pos - fLines[size_t(line)]) / fColumns;
}

void TTextPane::updateScrollBars() {
  rewrap();
  const int visible = std::max(1, viewport()->height() / lineHeight());
  verticalScrollBar()->setRange(0, int(std::max<qsizetype>(0, fRows.back() - visible)));
  verticalScrollBar()->setPageStep(visible);
}

void TTextPane::setSelection(qsizetype start, qsizetype end) {
  fSelStart = std::clamp<qsizetype>(start, 0, fText.size());
  // An end before the start collapses onto the start, so fSelStart <= fSelEnd holds.
  fSelEnd = std::clamp<qsizetype>(end, fSelStart, fText.size());
  // rowOf divides by fColumns, which is 0 until the first rewrap.
  rewrap();
  const qsizetype row = rowOf(fSelStart);
  QScrollBar* v = verticalScrollBar();
  // Scrolls only when the start is off screen, and then puts it half a page down: row 100 with 20
  // rows a page scrolls to 90.
  if (row < v->value() || row >= v->value() + v->pageStep()) v->setValue(int(row - v->pageStep() / 2));
  viewport()->update();
}

void TTextPane::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const int lh = lineHeight();
  const QFontMetrics fm = fontMetrics();
  const QPalette& pal = palette();
  const qsizetype firstRow = verticalScrollBar()->value();
  // The search leaves out the last entry of fRows, the total, so that it ends on a real line; sub
  // is then the row within that line.
  qsizetype line = qsizetype(std::upper_bound(fRows.begin(), fRows.end() - 1, firstRow) - fRows.begin()) - 1;
  qsizetype sub = firstRow - fRows[size_t(std::max<qsizetype>(0, line))];
  for (int y = 0; line >= 0 && line < lineCount() && y < viewport()->height(); y += lh) {
    const QString text = lineText(line);
    const qsizetype from = sub * fColumns;
    const QString seg = text.mid(from, fColumns);
    const qsizetype start = fLines[size_t(line)] + from;
    // The selection in this row's own columns: for a row starting at 160, a selection from 150 to
    // 170 gives 0 to 10. A row outside the selection gives an empty range.
    const qsizetype a = std::clamp<qsizetype>(fSelStart - start, 0, seg.size());
    const qsizetype b = std::clamp<qsizetype>(fSelEnd - start, 0, seg.size());
    p.setPen(pal.color(QPalette::Text));
    p.drawText(4, y + fm.ascent(), seg);
    if (b > a) {
      const int x0 = 4 + fm.horizontalAdvance(seg.left(a));
      const int x1 = 4 + fm.horizontalAdvance(seg.left(b));
      p.fillRect(QRect(x0, y, x1 - x0, lh), pal.color(QPalette::Active, QPalette::Highlight));
      p.setPen(pal.color(QPalette::Active, QPalette::HighlightedText));
      p.drawText(x0, y + fm.ascent(), seg.mid(a, b - a));
    }
    // Must end a line just where rewrap's count does: 80 characters at 80 columns fill one row,
    // with no empty row after it.
    if (from + fColumns >= text.size()) {
      ++line;
      sub = 0;
    } else {
      ++sub;
    }
  }
}

void TTextPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void TTextPane::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    if (hasSelection()) QApplication::clipboard()->setText(fText.mid(fSelStart, fSelEnd - fSelStart));
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    fSelStart = 0;
    fSelEnd = fText.size();
    viewport()->update();
    return;
  }
  QScrollBar* v = verticalScrollBar();
  switch (event->key()) {
    case Qt::Key_Up: v->setValue(v->value() - 1); break;
    case Qt::Key_Down: v->setValue(v->value() + 1); break;
    case Qt::Key_PageUp: v->setValue(v->value() - v->pageStep()); break;
    case Qt::Key_PageDown: v->setValue(v->value() + v->pageStep()); break;
    case Qt::Key_Home: v->setValue(0); break;
    case Qt::Key_End: v->setValue(v->maximum()); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  viewport()->update();
}

void TTextPane::mousePressEvent(QMouseEvent* event) {
  rewrap();
  // A click below the text counts as one on the last row.
  const qsizetype row = std::min(fRows.back() - 1, verticalScrollBar()->value() +
                                                       qsizetype(event->position().y()) / lineHeight());
  const qsizetype line = qsizetype(std::upper_bound(fRows.begin(), fRows.end() - 1, row) - fRows.begin()) - 1;
  const QString text = lineText(line);
  const qsizetype from = (row - fRows[size_t(line)]) * fColumns;
  const QString seg = text.mid(from, fColumns);
  const int x = int(event->position().x()) - 4;
  // Counts the characters whose right edge lies at or before x, so the caret goes in front of the
  // one clicked: at 10 pixels each, x = 25 gives column 2.
  qsizetype column = 0;
  while (column < seg.size() && fontMetrics().horizontalAdvance(seg.left(column + 1)) <= x) ++column;
  fSelStart = fSelEnd = fLines[size_t(line)] + from + column;
  viewport()->update();
}

#include "moc_TextPane.cpp"
