/*
 * Helpers on top of JsonReader and JsonWriter: a tolerant Boolean read, one overload per value
 * type that writes a name and its value, rounding for single-precision numbers, and a reduction of
 * free text to ASCII identifier characters. The write helpers expect the writer to stand inside an
 * open object.
 */
#include "platform/JsonProps.h"

#include "platform/Json.h"

#include <QChar>

#include <cmath>

bool ReadJsonBool(JsonReader& r) {
  r.Read();
  switch (r.TokenType()) {
    case JsonToken::Boolean:
      return r.BoolValue();
    case JsonToken::StartObject:
    case JsonToken::StartArray:
      // Moves to the matching end token, so the caller's next Read gets what follows the value,
      // not its contents.
      r.Skip();
      return false;
    default:
      return false;
  }
}

void WriteJsonProp(JsonWriter& w, const QString& name, bool value) {
  w.Name(name);
  w.Boolean(value);
}

void WriteJsonProp(JsonWriter& w, const QString& name, int32_t value) {
  w.Name(name);
  w.Integer(value);
}

double RoundSingleForJson(float value) {
  const long double v = value;
  const long double scaled = v * 10000.0L * 10000.0L;
  // Beyond 64 bits a float has no decimals left to round.
  if (!std::isfinite(value) || std::fabs(scaled) >= 9.2e18L) return value;
  // Rounds to 8 decimals, then to 4, so float noise does not decide a half. 0.12345f is about
  // 0.1234500036: a becomes 12345000, a / 10000 is 1234.5, and the even neighbour 1234 gives
  // 0.1234.
  const long double a = std::nearbyintl(scaled);  // halves to even in the default mode
  const long double b = std::nearbyintl(a / 10000.0L);
  return static_cast<double>(b / 10000.0L);
}

void WriteJsonProp(JsonWriter& w, const QString& name, float value) {
  w.Name(name);
  w.Double(RoundSingleForJson(value));
}

void WriteJsonProp(JsonWriter& w, const QString& name, double value) {
  w.Name(name);
  w.Double(value);
}

void WriteJsonProp(JsonWriter& w, const QString& name, const QString& value) {
  w.Name(name);
  w.String(value);
}

namespace {

// Letters that carry a stroke rather than a combining mark have no decomposition.
QChar strokeLetterBase(QChar c) {
  switch (c.unicode()) {
    case 0x00D8:
      return QLatin1Char('O');  // Ø
    case 0x00F8:
      return QLatin1Char('o');  // ø
    case 0x0110:
      return QLatin1Char('D');  // Đ
    case 0x0111:
      return QLatin1Char('d');  // đ
    case 0x0141:
      return QLatin1Char('L');  // Ł
    case 0x0142:
      return QLatin1Char('l');  // ł
    case 0x0126:
      return QLatin1Char('H');  // Ħ
    case 0x0127:
      return QLatin1Char('h');  // ħ
    default:
      // The null character matches no branch in SanitizeIdentifier, so the letter is dropped.
      return QChar();
  }
}

}  // namespace

QString SanitizeIdentifier(const QString& text) {
  QString result;
  // Splits "é" into "e" and a combining mark, which is then dropped. "Größe 5" becomes "Groe_5",
  // since ß has no decomposition. Different texts can give the same result, and it can be empty.
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  result.reserve(decomposed.size());
  for (QChar c : decomposed) {
    if (c.unicode() >= 0x80) c = strokeLetterBase(c);
    const char16_t u = c.unicode();
    if (u == u' ')
      result += QLatin1Char('_');
    else if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
             u == u'-' || u == u'_')
      result += c;
  }
  return result;
}
