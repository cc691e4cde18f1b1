#pragma once

// The lines of SVG text as the picture writes them: UTF-8, every line ended by a line break.

#include <QByteArray>
#include <QString>
#include <QStringList>

inline QStringList svgTextLines(const QByteArray& svg) {
  QString text = QString::fromUtf8(svg);
  if (text.endsWith(u'\n')) text.chop(1);
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}
