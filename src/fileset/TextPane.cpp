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
  viewport()->setCursor(Qt::IBeamCursor);
}

void TTextPane::setText(const QString& text) {
  fText = text;
  fLines.assign(1, 0);
  fLongest = 0;
  const QChar* data = fText.constData();
  const qsizetype n = fText.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (data[i] == u'\n') {
      fLongest = std::max(fLongest, i - fLines.back());
      fLines.push_back(i + 1);
    }
  }
  fLongest = std::max(fLongest, n - fLines.back());
  fSelStart = fSelEnd = 0;
  updateScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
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

void TTextPane::updateScrollBars() {
  const int visible = std::max(1, viewport()->height() / lineHeight());
  verticalScrollBar()->setRange(0, int(std::max<qsizetype>(0, lineCount() - visible)));
  verticalScrollBar()->setPageStep(visible);
  const int width = int(std::min<qsizetype>(fLongest, 100000)) * fontMetrics().horizontalAdvance(u'M');
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width() + 8));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void TTextPane::setSelection(qsizetype start, qsizetype end) {
  fSelStart = std::clamp<qsizetype>(start, 0, fText.size());
  fSelEnd = std::clamp<qsizetype>(end, fSelStart, fText.size());
  const qsizetype line = lineOf(fSelStart);
  QScrollBar* v = verticalScrollBar();
  if (line < v->value() || line >= v->value() + v->pageStep()) v->setValue(int(line - v->pageStep() / 2));
  const int x = fontMetrics().horizontalAdvance(fText.mid(fLines[size_t(line)], fSelStart - fLines[size_t(line)]));
  QScrollBar* h = horizontalScrollBar();
  if (x < h->value() || x > h->value() + viewport()->width() - 40) h->setValue(std::max(0, x - 40));
  viewport()->update();
}

void TTextPane::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const int lh = lineHeight();
  const QFontMetrics fm = fontMetrics();
  const int dx = 4 - horizontalScrollBar()->value();
  const QPalette& pal = palette();
  const qsizetype first = verticalScrollBar()->value();
  for (qsizetype line = first, y = 0; line < lineCount() && y < viewport()->height(); ++line, y += lh) {
    const QString text = lineText(line);
    const qsizetype start = fLines[size_t(line)];
    const qsizetype a = std::clamp<qsizetype>(fSelStart - start, 0, text.size());
    const qsizetype b = std::clamp<qsizetype>(fSelEnd - start, 0, text.size());
    if (b > a) {
      const int x0 = fm.horizontalAdvance(text.left(a));
      const int x1 = fm.horizontalAdvance(text.left(b));
      p.fillRect(QRect(dx + x0, int(y), x1 - x0, lh), pal.color(QPalette::Active, QPalette::Highlight));
    }
    p.setPen(pal.color(QPalette::Text));
    p.drawText(dx, int(y) + fm.ascent(), text);
    if (b > a) {
      p.setPen(pal.color(QPalette::Active, QPalette::HighlightedText));
      p.drawText(dx + fm.horizontalAdvance(text.left(a)), int(y) + fm.ascent(), text.mid(a, b - a));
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
  const qsizetype line = std::min(lineCount() - 1, verticalScrollBar()->value() +
                                                       qsizetype(event->position().y()) / lineHeight());
  const QString text = lineText(line);
  const int x = int(event->position().x()) - 4 + horizontalScrollBar()->value();
  qsizetype column = 0;
  while (column < text.size() && fontMetrics().horizontalAdvance(text.left(column + 1)) <= x) ++column;
  fSelStart = fSelEnd = fLines[size_t(line)] + column;
  viewport()->update();
}
