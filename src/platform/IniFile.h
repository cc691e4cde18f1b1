#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The configuration files' INI format. Sections and keys keep their order and their case as
// written (lookups ignore case), values are plain text (no quoting, no lists), and every write
// reaches the file at once, so two objects on one file, made one after the other, agree.
// A file that cannot be read behaves as empty; one that cannot be written raises EFileError.
//
// As in the settings files users already have, blanks around keys and values are not part of them, a line that
// starts with ';' is a comment, and the first '=' of a line ends its key. Comments and blank
// lines inside sections survive a rewrite. A file is read as UTF-8 (with or without a BOM), or
// as Windows-1252 when it is not valid UTF-8, and written as UTF-8 with CR LF line ends.
class TIniFile {
public:
  explicit TIniFile(const QString& fileName);

  const QString& FileName() const { return fFileName; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  int32_t ReadInteger(const QString& section, const QString& key, int32_t def) const;
  double ReadFloat(const QString& section,
                   const QString& key,
                   double def) const;                                         // invariant format
  bool ReadBool(const QString& section, const QString& key, bool def) const;  // "1"/"0"
  // Raise EFileError when the file cannot be written, and when the section, key or value cannot
  // be stored as one line (a line break anywhere, a ']' in a section, an '=' in a key).
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int32_t value);
  void WriteFloat(const QString& section, const QString& key, double value);
  void WriteBool(const QString& section, const QString& key, bool value);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;        // the keys
  QStringList ReadSectionValues(const QString& section) const;  // "key=value" lines
  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& key);

  // The same content as text, and from text: the in-memory form used for files on the server.
  QString ToText() const;
  static TIniFile FromText(const QString& text);

private:
  struct Entry {
    QString key;    // empty for a comment, a blank line or a line without a key
    QString value;  // for those, the line as it stands
  };
  struct Section {
    QString name;
    std::vector<Entry> entries;
  };
  TIniFile() = default;
  // Brings the sections up to date with the file; forWrite raises when an existing file
  // cannot be read, which would otherwise be replaced by the one value being written.
  void load(bool forWrite = false) const;
  void save();
  const Section* findSection(const QString& name) const;
  Section* findSection(const QString& name);
  void parse(const QString& text) const;
  QString buildText() const;  // the sections as they are, without looking at the file

  QString fFileName;  // empty for an in-memory file
  // What the file held when last read or written; reads parse again only when it changed.
  mutable std::vector<Section> fSections;
  mutable std::vector<Entry> fPreamble;  // lines before the first section, kept as they stand
  mutable QByteArray fLoadedBytes;
  mutable bool fLoaded = false;
};
