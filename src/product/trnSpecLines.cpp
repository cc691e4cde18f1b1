/*
 * Holds a text as a list of Name=Value lines and hands the values out by name. The constructor
 * splits the text and builds a name index; find is the one lookup, used directly by Peek, Take and
 * SetValue and through Take by the typed reads. Taking a line only marks it, so the positions in
 * the index stay good and Remaining can put out the rest in order. Whatever changes a name or
 * grows the list must call reindex before the next lookup.
 */
#include "product/trnSpecLines.h"

#include "platform/NumberFormat.h"
#include "platform/TextLines.h"

#include <cmath>

SpecLines::SpecLines(const QString& text) {
  const QStringList lines = splitLines(text);
  fLines.reserve(size_t(lines.size()));
  for (const QString& s : lines) {
    Line line;
    line.text = s;
    const qsizetype eq = s.indexOf(u'=');
    // Splits at the first '=' only, so "a=b=c" has the name "a" and the value "b=c".
    if (eq >= 0) {
      line.name = s.left(eq);
      line.value = s.mid(eq + 1);
    }
    fLines.push_back(std::move(line));
  }
  reindex();
}

QStringList SpecLines::splitLines(const QString& text) {
  return textLines(text);
}

size_t SpecLines::NameHash::operator()(QStringView name) const noexcept {
  size_t h = size_t(name.size());
  for (QChar c : name) {
    char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') u = char16_t(u + 32);
    // Characters beyond ASCII all count as 128, since 'Ä' and 'ä' compare equal and must not hash
    // apart.
    h = h * 31 + (u < 128 ? u : 128);
  }
  return h;
}

void SpecLines::reindex() {
  fIndex.clear();
  for (size_t i = 0; i < fLines.size(); ++i) {
    const Line& line = fLines[i];
    // Tests the text and not the name: a line "=5" has an empty name and is still indexed.
    if (line.text.indexOf(u'=') < 0) continue;  // no name: never matches
    fIndex[QStringView(line.name)].push_back(int32_t(i));
  }
}

int32_t SpecLines::find(QStringView name) const {
  const auto it = fIndex.find(name);
  if (it == fIndex.end()) return -1;
  for (int32_t i : it->second)
    if (!fLines[size_t(i)].taken) return i;
  return -1;
}

QString SpecLines::Peek(const QString& name) const {
  const int32_t i = find(name);
  return i < 0 ? QString() : fLines[size_t(i)].value;
}

std::optional<QString> SpecLines::Take(const QString& name) {
  const int32_t i = find(name);
  if (i < 0) return std::nullopt;
  fLines[size_t(i)].taken = true;
  return fLines[size_t(i)].value;
}

int32_t SpecLines::Integer(const QString& name, int32_t missing, int32_t bad) {
  const std::optional<QString> v = Take(name);
  return v ? StrToIntDef(*v, bad) : missing;
}

float SpecLines::Decimal(const QString& name) {
  const std::optional<QString> v = Take(name);
  if (!v) return 0;
  // "INF", "NAN" and numbers beyond the single range are no sizes; reading them as 0 keeps every
  // later computation (areas, weights) finite.
  const float f = static_cast<float>(StrToFloatDef(*v, 0));
  return std::isfinite(f) ? f : 0;
}

bool SpecLines::Flag(const QString& name, const QString& yes) {
  const std::optional<QString> v = Take(name);
  // The comparison is exact, so "yes" is not "YES"; the line counts as taken either way.
  return v && *v == yes;
}

QString SpecLines::Text(const QString& name, const QString& missing) {
  const std::optional<QString> v = Take(name);
  return v ? *v : missing;
}

void SpecLines::SetValue(const QString& name, const QString& value) {
  // find skips taken lines, so a name whose lines are all taken gets a new line at the end.
  const int32_t i = find(name);
  if (i >= 0) {
    Line& line = fLines[size_t(i)];
    line.value = value;
    line.text = line.name + u'=' + value;
    return;
  }
  Line line;
  line.name = name;
  line.value = value;
  line.text = name + u'=' + value;
  fLines.push_back(std::move(line));
  reindex();  // the vector may have moved the names the index points to
}

void SpecLines::RenameKey(const QString& from, const QString& to) {
  const auto it = fIndex.find(QStringView(from));
  if (it == fIndex.end()) return;
  for (int32_t i : it->second) {
    Line& line = fLines[size_t(i)];
    // This may free the characters an index key points to, so no lookup may run before reindex.
    line.name = to;
    line.text = to + u'=' + line.value;
  }
  reindex();
}

// Whole values only: rewriting "=true" wherever it stands turned a name "a=true b" into
// "a=YES b", and the same in descriptions and requests for quotation.
void SpecLines::NormaliseFlags() {
  for (Line& line : fLines) {
    if (line.text.indexOf(u'=') < 0) continue;
    QString yesNo;
    if (line.value.compare(u"true", Qt::CaseInsensitive) == 0)
      yesNo = QStringLiteral("YES");
    else if (line.value.compare(u"false", Qt::CaseInsensitive) == 0)
      yesNo = QStringLiteral("NO");
    else
      continue;
    line.value = yesNo;
    line.text = line.name + u'=' + yesNo;
  }
}

QString SpecLines::Remaining() const {
  QString s;
  for (const Line& line : fLines) {
    if (line.taken) continue;
    s += line.text;
    s += QStringLiteral("\r\n");
  }
  return s;
}
