/*
 * Builds short display texts from plain strings: postal lines, hyphenated quotation numbers, lists
 * of HTML links and text without tags. The public functions share no state and do not call each
 * other; only the postal line asks for a backend country name.
 */
#include "utils/TextFormat.h"

#include "utils/Iso3166.h"

namespace {

// Countries that write the city before the post code.
bool cityFirst(int32_t countryId) {
  switch (countryId) {
    case 1:   // USA
    case 11:  // Canada
    case 44:  // UK
    case 61:  // Australia
      return true;
    default:
      return false;
  }
}

// Countries whose post codes carry the country's letters.
QString postCodePrefix(int32_t countryId) {
  switch (countryId) {
    case 298: return QStringLiteral("FO-");
    case 370: return QStringLiteral("LT-");
    case 371: return QStringLiteral("LV-");
    case 373: return QStringLiteral("MD-");
    default: return {};
  }
}

}  // namespace

QString FormatPostalAddress(const QString& PostCode, const QString& City, int32_t CountryID, bool NoCountry, bool OneLine) {
  QString code = PostCode.trimmed();
  const QString prefix = postCodePrefix(CountryID);
  // A code that has the prefix in either case stays as typed: for 371, 1010 becomes LV-1010 but
  // lv-1010 is kept. An empty prefix matches any code, so nothing is added.
  if (!code.isEmpty() && !code.startsWith(prefix, Qt::CaseInsensitive)) code.prepend(prefix);
  const QString city = City.trimmed();
  QString line = cityFirst(CountryID) ? city + u' ' + code : code + u' ' + city;
  // Takes off the blank left over when the code or the city is empty.
  line = line.trimmed();
  const QString country = NoCountry ? QString() : BackendCountryName(CountryID);
  if (country.isEmpty()) return line;
  if (line.isEmpty()) return country;
  return line + (OneLine ? QStringLiteral(", ") : QStringLiteral("\r\n")) + country;
}

QString FormatQuoteNumber(const QString& s) {
  QString result = s;
  // The later dash goes in first, while position 6 has not moved yet.
  if (s.size() > 10) result.insert(10, u'-');
  if (s.size() > 6) result.insert(6, u'-');
  return result;
}

QString MakeHtmlLinks(const QStringList& captions, const QStringList& values, const QString& prefix) {
  QStringList links;
  for (qsizetype i = 0; i < captions.size(); ++i) {
    // Only a missing entry falls back to the caption; an empty value stays empty and links to the
    // bare prefix.
    const QString value = i < values.size() ? values[i] : captions[i];
    links.append(QStringLiteral("<a href=\"%1\">%2</a>")
                     .arg((prefix + value.trimmed()).toHtmlEscaped(), captions[i].trimmed().toHtmlEscaped()));
  }
  return QStringLiteral("<center>") + links.join(QStringLiteral("<br>")) + QStringLiteral("</center>");
}

QString StripHtmlTags(const QString& text) {
  QString result;
  result.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] == u'<') {
      const qsizetype close = text.indexOf(u'>', i + 1);
      if (close < 0) {
        // Nothing from here on can be a closed tag, so the rest is copied at once: a<b>c<d gives
        // ac<d.
        result += text.mid(i);
        break;
      }
      i = close + 1;
      continue;
    }
    result += text[i++];
  }
  return result;
}
