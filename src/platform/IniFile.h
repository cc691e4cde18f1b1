#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The configuration files' INI format. Sections and keys keep their order and their case as
// written (lookups ignore case), values are plain text (no quoting, no lists), and every write
// reaches the file at once, so two objects on one file, made one after the other, agree.
// A file that cannot be read behaves as empty; one that cannot be written raises EFileError.
class TIniFile {
public:
  explicit TIniFile(const QString& fileName);

  const QString& FileName() const { return fFileName; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  int32_t ReadInteger(const QString& section, const QString& key, int32_t def) const;
  double ReadFloat(const QString& section, const QString& key, double def) const;  // invariant format
  bool ReadBool(const QString& section, const QString& key, bool def) const;       // "1"/"0"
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
    QString key;
    QString value;
  };
  struct Section {
    QString name;
    std::vector<Entry> entries;
  };
  TIniFile() = default;
  void load();
  void save() const;
  const Section* findSection(const QString& name) const;
  Section* findSection(const QString& name);
  void parse(const QString& text);

  QString fFileName;  // empty for an in-memory file
  std::vector<Section> fSections;
};
