/*
 * Turns the raw bytes of a CAD file into decoded lines and cuts single lines into fields. The
 * bytes are decoded as a whole before they are cut, so line ends are looked for among characters;
 * in UTF-16 a byte of 0x0A may be half of another character. Trimming and the scanner for
 * delimited text share one notion of blank, any character up to U+0020.
 */
#include "cadreaders/CadText.h"

#include "platform/Codec1252.h"

#include <QIODevice>

namespace {

bool isBlankOrControl(QChar c) {
  return c.unicode() <= u' ';
}

QString decodeText(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    const bool little = bytes.at(0) == '\xFF';
    QString text;
    text.reserve((bytes.size() - 2) / 2);
    // Testing i + 1 drops an odd last byte. Little-endian bytes 41 00 give lo 0x41 and hi 0x00,
    // hence "A".
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
      const auto lo = static_cast<uint8_t>(bytes.at(little ? i : i + 1));
      const auto hi = static_cast<uint8_t>(bytes.at(little ? i + 1 : i));
      text.append(QChar(static_cast<char16_t>(hi << 8 | lo)));
    }
    return text;
  }
  return Codec1252::decode(bytes);
}

}  // namespace

QStringList cadTextLines(const QByteArray& bytes) {
  const QString text = decodeText(bytes);
  QStringList lines;
  const qsizetype n = text.size();
  for (qsizetype from = 0; from < n;) {
    qsizetype to = from;
    while (to < n && text.at(to) != u'\r' && text.at(to) != u'\n') ++to;
    lines.append(text.mid(from, to - from));
    // CR LF is one break; without this step each such pair would add an empty line.
    if (to < n && text.at(to) == u'\r' && to + 1 < n && text.at(to + 1) == u'\n') ++to;
    from = to + 1;
  }
  return lines;
}

QStringList cadTextLines(QIODevice& stream) {
  stream.seek(0);
  return cadTextLines(stream.readAll());
}

QString cadTrim(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && isBlankOrControl(s.at(b))) ++b;
  while (e > b && isBlankOrControl(s.at(e - 1))) --e;
  return s.mid(b, e - b).toString();
}

QString cadTrimLeft(QStringView s) {
  qsizetype b = 0;
  while (b < s.size() && isBlankOrControl(s.at(b))) ++b;
  return s.mid(b).toString();
}

QString cadTrimRight(QStringView s) {
  qsizetype e = s.size();
  while (e > 0 && isBlankOrControl(s.at(e - 1))) --e;
  return s.left(e).toString();
}

QStringList cadSplit(const QString& line, QChar separator, bool dropEmpty) {
  QStringList fields = line.split(separator, dropEmpty ? Qt::SkipEmptyParts : Qt::KeepEmptyParts);
  // Only one empty field goes: "a;b;;" cut at the semicolon gives a, b and one empty field. An
  // empty line still gives one empty field.
  if (!dropEmpty && !fields.isEmpty() && line.endsWith(separator)) fields.removeLast();
  return fields;
}

QStringList cadDelimitedText(const QString& line, QChar delimiter, QChar quote) {
  QStringList fields;
  const qsizetype n = line.size();
  qsizetype p = 0;
  auto skipBlanks = [&] {
    while (p < n && isBlankOrControl(line.at(p))) ++p;
  };
  skipBlanks();
  while (p < n) {
    QString field;
    if (line.at(p) == quote) {
      ++p;
      while (p < n) {
        if (line.at(p) == quote) {
          if (p + 1 < n && line.at(p + 1) == quote) {
            field.append(quote);
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        field.append(line.at(p++));
      }
    } else {
      // Blanks are skipped already, so an empty run here means p stands on the delimiter. That is
      // consumed below, so the loop moves on: "a,,b" gives a, an empty field and b.
      const qsizetype from = p;
      while (p < n && !isBlankOrControl(line.at(p)) && line.at(p) != delimiter) ++p;
      field = line.mid(from, p - from);
    }
    fields.append(field);
    skipBlanks();
    if (p < n && line.at(p) == delimiter) {
      // A delimiter as the last character still announces a field: "a," gives a and an empty one.
      if (p + 1 >= n) fields.append(QString());
      ++p;
      skipBlanks();
    }
  }
  return fields;
}
