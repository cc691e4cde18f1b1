/*
 * Splits comma text into items and joins items back into it. splitCommaText walks one index
 * through the text; each pass takes a quoted or plain item, then steps over the blanks and at most
 * one comma behind it. joinCommaText quotes the items that the splitter would otherwise cut or
 * misread.
 */
#include "platform/CommaText.h"

namespace {

bool isBlank(QChar c) {
  return c.unicode() >= 1 && c.unicode() <= u' ';
}

// At text[i] == '"': the quoted item with doubled quotes made single; an unclosed quote runs to
// the end. Leaves i after the closing quote.
QString extractQuoted(const QString& text, qsizetype& i) {
  QString item;
  ++i;
  while (i < text.size()) {
    if (text[i] == u'"') {
      if (i + 1 < text.size() && text[i + 1] == u'"') {
        item += u'"';
        i += 2;
        continue;
      }
      ++i;
      return item;
    }
    item += text[i++];
  }
  return item;
}

}  // namespace

QStringList splitCommaText(const QString& text) {
  QStringList items;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && isBlank(text[i])) ++i;
  // A NUL where an item would start ends the list, whatever follows.
  while (i < n && text[i] != QChar(0)) {
    if (text[i] == u'"') {
      items << extractQuoted(text, i);
    } else {
      const qsizetype start = i;
      while (i < n && text[i].unicode() > u' ' && text[i] != u',') ++i;
      items << text.mid(start, i - start);
    }
    while (i < n && isBlank(text[i])) ++i;
    if (i < n && text[i] == u',') {
      // In "a," the comma is the last character and the loop is about to end, so the empty last
      // item is added here.
      if (i + 1 >= n) items << QString();
      do {
        ++i;
      } while (i < n && isBlank(text[i]));
    }
  }
  return items;
}

QString joinCommaText(const QStringList& items) {
  // Without the quotes the text would be empty, which splits into no items at all.
  if (items.size() == 1 && items.front().isEmpty()) return QStringLiteral("\"\"");
  QString out;
  for (qsizetype k = 0; k < items.size(); ++k) {
    const QString& s = items[k];
    bool quote = false;
    for (QChar c : s) {
      if (c.unicode() <= u' ' || c == u'"' || c == u',') {
        quote = true;
        break;
      }
    }
    if (k > 0) out += u',';
    if (quote) {
      QString q = s;
      q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
      out += u'"' + q + u'"';
    } else {
      out += s;
    }
  }
  return out;
}
