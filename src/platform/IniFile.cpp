/*
 * Reads and writes INI files while keeping their comments, blank lines and section order. Reading
 * calls go through load, which fetches the file's bytes again but parses them only when they have
 * changed, and then search the parsed sections. Writing calls load first as well, change the
 * sections in memory and end in save, which replaces the file; edits made on disk since the last
 * call are therefore kept. Without a file name, load and save do nothing and the sections are the
 * only content.
 */
#include "platform/IniFile.h"

#include "platform/Codec1252.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

bool sameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& s) {
  return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// Old files were written in the Windows code page; a file that is valid UTF-8 was written by us.
QString decodeBytes(const QByteArray& bytes) {
  static const QByteArray kBom("\xEF\xBB\xBF");
  // The mark settles the encoding, so the code page is not tried even if invalid sequences follow.
  if (bytes.startsWith(kBom)) return QString::fromUtf8(bytes.mid(kBom.size()));
  QStringDecoder utf8(QStringConverter::Utf8);
  QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  return Codec1252::decode(bytes);
}

// Blank lines at the end of a section are the gap before the next one, which ToText writes.
template <typename Entry>
void dropTrailingBlanks(std::vector<Entry>& entries) {
  // Comments also have an empty key, but their text is not blank, so they stop the loop.
  while (!entries.empty() && entries.back().key.isEmpty() &&
         entries.back().value.trimmed().isEmpty())
    entries.pop_back();
}

QString quoted(const QString& s) {
  return QLatin1Char('"') + s + QLatin1Char('"');
}

}  // namespace

// Nothing is read here; the first call that needs the content loads the file.
TIniFile::TIniFile(const QString& fileName) : fFileName(fileName) {}

TIniFile TIniFile::FromText(const QString& text) {
  TIniFile ini;
  ini.parse(text);
  ini.fLoaded = true;
  return ini;
}

// Rebuilds the preamble and sections from scratch, so pointers from findSection do not survive it.
// Lines that are no key=value pair are stored whole under an empty key, which lets buildText write
// them back unchanged and makes lookups skip them.
void TIniFile::parse(const QString& text) const {
  fSections.clear();
  fPreamble.clear();
  std::vector<Entry>* lines = &fPreamble;
  // A lone CR ends a line too: old editors on other systems wrote them.
  qsizetype pos = 0;
  const qsizetype n = text.size();
  while (pos < n) {
    qsizetype end = pos;
    while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r')) ++end;
    const QString line = text.mid(pos, end - pos);
    pos = end + 1;
    // CR LF counts as one line end; without this step each such line would be followed by an extra
    // blank one.
    if (end < n && text[end] == QLatin1Char('\r') && pos < n && text[pos] == QLatin1Char('\n'))
      ++pos;

    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
      qsizetype close = trimmed.indexOf(QLatin1Char(']'));
      // An unclosed header takes the rest of the line as its name: "[Main" gives close = 5 and the
      // name "Main".
      if (close < 0) close = trimmed.size();
      const QString name = trimmed.mid(1, close - 1).trimmed();
      // A section that appears twice is one section: lookups always found the first.
      auto section = std::find_if(fSections.begin(), fSections.end(),
                                  [&](const Section& s) { return sameName(s.name, name); });
      if (section == fSections.end()) section = fSections.insert(section, Section{name, {}});
      lines = &section->entries;
      continue;
    }
    // Only the first '=' splits the line, so "a=b=c" is key "a" with value "b=c". A line starting
    // with '=' gets no key and is kept as plain text.
    const qsizetype eq =
        trimmed.startsWith(QLatin1Char(';')) ? -1 : trimmed.indexOf(QLatin1Char('='));
    const QString key = eq > 0 ? trimmed.left(eq).trimmed() : QString();
    if (key.isEmpty() || lines == &fPreamble)  // keys before any section belong to none
      lines->push_back(Entry{QString(), line});
    else
      lines->push_back(Entry{key, trimmed.mid(eq + 1).trimmed()});
  }
  dropTrailingBlanks(fPreamble);
  for (Section& section : fSections) dropTrailingBlanks(section.entries);
}

QString TIniFile::ToText() const {
  load();
  return buildText();
}

// Kept apart from ToText because save needs the changed sections as they are; a load at that point
// would parse the old file over them.
QString TIniFile::buildText() const {
  const QString crlf = QStringLiteral("\r\n");
  QString text;
  for (const Entry& line : fPreamble) text += line.value + crlf;
  for (const Section& section : fSections) {
    if (!text.isEmpty()) text += crlf;
    text += QLatin1Char('[') + section.name + QLatin1Char(']') + crlf;
    for (const Entry& entry : section.entries) {
      if (entry.key.isEmpty())
        text += entry.value + crlf;
      else
        text += entry.key + QLatin1Char('=') + entry.value + crlf;
    }
  }
  return text;
}

// A file that is missing or cannot be read counts as empty for reading calls. Before a write, a
// file that exists but cannot be read raises EFileError instead, since saving would replace its
// content with just the new entry.
void TIniFile::load(bool forWrite) const {
  if (fFileName.isEmpty()) return;  // in memory: the sections are the content
  QFile file(fFileName);
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) {
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
      if (forWrite)
        throw EFileError(QStringLiteral("Cannot read the file %1: %2")
                             .arg(quoted(fFileName), file.errorString()));
      // A read that failed midway may have returned part of the file, which must not pass for the
      // whole.
      bytes.clear();
    }
  } else if (forWrite && QFileInfo::exists(fFileName)) {
    throw EFileError(QStringLiteral("Cannot read the file %1 before writing to it: %2")
                         .arg(quoted(fFileName), file.errorString()));
  }
  // Equal bytes are not enough: after a failed save the sections hold changes that the file lacks,
  // and fLoaded is false to force a new parse.
  if (fLoaded && bytes == fLoadedBytes) return;
  parse(decodeBytes(bytes));
  fLoadedBytes = bytes;
  fLoaded = true;
}

// Writes UTF-8 without a byte order mark, so a file in the old code page changes encoding at its
// first save. If writing fails, the exception leaves the change unsaved and the next load discards
// it.
void TIniFile::save() {
  if (fFileName.isEmpty()) return;
  // Until the new content is on disk the sections differ from the file: parse again next time.
  fLoaded = false;
  const QByteArray bytes = buildText().toUtf8();
  // The content goes to a temporary file that takes the place of the real one at commit, so a
  // failed write leaves the old file whole.
  QSaveFile file(fFileName);  // also refuses to replace a read-only file
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EFileError(
        QStringLiteral("Cannot write the file %1: %2").arg(quoted(fFileName), file.errorString()));
  fLoadedBytes = bytes;
  fLoaded = true;
}

// The pointer refers into fSections and holds only until the next parse or change of the list.
const TIniFile::Section* TIniFile::findSection(const QString& name) const {
  const QString wanted = name.trimmed();
  for (const Section& section : fSections)
    if (sameName(section.name, wanted)) return &section;
  return nullptr;
}

TIniFile::Section* TIniFile::findSection(const QString& name) {
  return const_cast<Section*>(std::as_const(*this).findSection(name));
}

// Of duplicate keys the first one counts. A key that is present with an empty value returns that
// empty text, not def.
QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  load();
  if (const Section* s = findSection(section)) {
    const QString wanted = key.trimmed();
    for (const Entry& entry : s->entries)
      if (!entry.key.isEmpty() && sameName(entry.key, wanted)) return entry.value;
  }
  return def;
}

int32_t TIniFile::ReadInteger(const QString& section, const QString& key, int32_t def) const {
  return StrToIntDef(ReadString(section, key, QString()), def);
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
  const QString text = ReadString(section, key, QString());
  // A key with an empty value is treated like a missing one.
  return text.isEmpty() ? def : StrToFloatDef(text, def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  // As settings files have always read: any integer other than 0 is true, text that is no integer is the default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// The names and the value are trimmed and checked before the file is touched, because parse must
// read back exactly what is written: a ']' would end the section name early, an '=' would end the
// key early, and a leading ';' or '[' would turn the line into a comment or a header. The value
// itself may contain '='.
void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  const QString sectionName = section.trimmed();
  const QString keyName = key.trimmed();
  const QString text = value.trimmed();
  const QString where =
      QStringLiteral("[%1] %2 in %3").arg(sectionName, keyName, quoted(fFileName));
  if (hasLineBreak(sectionName) || sectionName.contains(QLatin1Char(']')))
    throw EFileError(
        QStringLiteral("Cannot write the section name %1 to %2: it must be one line without ']'")
            .arg(quoted(sectionName), quoted(fFileName)));
  if (keyName.isEmpty() || hasLineBreak(keyName) || keyName.contains(QLatin1Char('=')) ||
      keyName.startsWith(QLatin1Char(';')) || keyName.startsWith(QLatin1Char('[')))
    throw EFileError(
        QStringLiteral("Cannot write the key %1: a key must be one line without '='").arg(where));
  if (hasLineBreak(text))
    throw EFileError(
        QStringLiteral("Cannot write the value of %1: it holds a line break").arg(where));

  // Must come before findSection, since a parse replaces the sections that s would point into.
  load(true);
  Section* s = findSection(sectionName);
  if (!s) s = &fSections.emplace_back(Section{sectionName, {}});
  // Stops at the first match, the same entry that ReadString returns.
  auto it = std::find_if(s->entries.begin(), s->entries.end(), [&](const Entry& e) {
    return !e.key.isEmpty() && sameName(e.key, keyName);
  });
  if (it == s->entries.end())
    s->entries.push_back(Entry{keyName, text});
  else if (it->value != text)
    it->value = text;
  else
    return;  // the file holds it already
  save();
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int32_t value) {
  WriteString(section, key, QString::number(value));
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value) {
  WriteString(section, key, FloatToStr(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const {
  load();
  return findSection(section) != nullptr;
}

// Tells a key with an empty value from a missing one, which ReadString with an empty default
// cannot.
bool TIniFile::ValueExists(const QString& section, const QString& key) const {
  return ReadSection(section).contains(key.trimmed(), Qt::CaseInsensitive);
}

QStringList TIniFile::ReadSections() const {
  load();
  QStringList names;
  for (const Section& section : fSections) names << section.name;
  return names;
}

QStringList TIniFile::ReadSection(const QString& section) const {
  load();
  QStringList keys;
  if (const Section* s = findSection(section))
    for (const Entry& entry : s->entries)
      if (!entry.key.isEmpty()) keys << entry.key;
  return keys;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
  load();
  QStringList lines;
  if (const Section* s = findSection(section))
    for (const Entry& entry : s->entries)
      if (!entry.key.isEmpty()) lines << entry.key + QLatin1Char('=') + entry.value;
  return lines;
}

// The comments inside the section go with it. When no section matches, the file is not rewritten.
void TIniFile::EraseSection(const QString& section) {
  load(true);
  const QString wanted = section.trimmed();
  const auto removed =
      std::erase_if(fSections, [&](const Section& s) { return sameName(s.name, wanted); });
  if (removed > 0) save();
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
  load(true);
  Section* s = findSection(section);
  if (!s) return;
  const QString wanted = key.trimmed();
  // Removes duplicates of the key too; otherwise a later one would come to light as the value on
  // the next read.
  const auto removed = std::erase_if(
      s->entries, [&](const Entry& e) { return !e.key.isEmpty() && sameName(e.key, wanted); });
  if (removed == 0) return;
  // Removing the last key can leave blank lines at the section's end, which would add to the gap
  // that buildText writes.
  dropTrailingBlanks(s->entries);
  save();
}
