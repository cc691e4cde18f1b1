// X2 attributes of the main reader: file, aperture and object attributes, and their copying onto
// the shapes, features and components the reader makes.

#include "qel/QelInParser.h"

void TQelInParser::ParseAttribute(const QString& statement) {
  (void)statement;  // not read yet; attributes change no geometry
}

void TQelInParser::ApplyAttributes(TQelObject& object) {
  (void)object;  // no attributes are read yet, so there is nothing to copy
}

// One pass over the text: replacing every spelling of each escape in turn would scan the whole
// text once per escape, which a long comment full of escapes turns into minutes.
QString TQelInParser::DecodeEscapes(const QString& text) const {
  if (!text.contains(QLatin1Char('\\'))) return text;
  auto isHex = [](QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
  };
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) == QLatin1Char('\\') && i + 5 < text.size() &&
        text.at(i + 1).toLower() == QLatin1Char('u') && isHex(text.at(i + 2)) &&
        isHex(text.at(i + 3)) && isHex(text.at(i + 4)) && isHex(text.at(i + 5))) {
      result += QChar(char16_t(text.mid(i + 2, 4).toUInt(nullptr, 16)));
      i += 5;
    } else {
      result += text.at(i);
    }
  }
  return result;
}
