#pragma once

// Text handling shared by the CAD readers: loading a stream as lines the way the old string lists
// did, the run-time library's trimming (every character up to the blank), and field splitting.

#include <QString>
#include <QStringList>
#include <QStringView>

class QIODevice;

// All lines of the stream from position 0. A byte-order mark selects UTF-8 or UTF-16, otherwise
// the bytes are Windows-1252; lines end at CR LF, LF or CR, and a final line break adds no line.
QStringList cadTextLines(QIODevice& stream);
QStringList cadTextLines(const QByteArray& bytes);

// Without leading and trailing characters up to and including the blank (controls too).
QString cadTrim(QStringView s);
QString cadTrimLeft(QStringView s);
QString cadTrimRight(QStringView s);

// Cut at every separator. With dropEmpty runs of separators count as one and empty fields go;
// without it a separator at the very end adds no field.
QStringList cadSplit(const QString& line, QChar separator, bool dropEmpty);

// Delimited text as the old string lists read it: fields end at the delimiter or, outside double
// quotes, at a blank; quotes group a field and a doubled quote inside stands for one. The quote
// character may be another one, as the lists allowed.
QStringList cadDelimitedText(const QString& line, QChar delimiter, QChar quote = u'"');
