#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// The working list of the Name=Value text and quote-key readers: Name=Value lines that the readers
// take one by one. Names compare without regard to case and exactly (no blanks trimmed); the
// first line not yet taken wins, so a name's second line is what a second read would see and,
// when nobody reads it, what is carried. Lookups go through an index by name, so reading a text
// stays linear in its length.
class SpecLines {
public:
  explicit SpecLines(const QString& text);

  // The platform's string-list text: CR, LF and CR LF each end a line; a break at the very end
  // starts no further line.
  static QStringList splitLines(const QString& text);

  bool Has(const QString& name) const { return find(name) >= 0; }
  // The value of the first line of that name, without taking it; empty when there is none.
  QString Peek(const QString& name) const;
  // Takes the first line of that name and gives its value; nothing when there is none.
  std::optional<QString> Take(const QString& name);

  // Typed reads that take the line. `missing` is the value for an absent line, `bad` for a value
  // that is no integer.
  int32_t Integer(const QString& name, int32_t missing, int32_t bad = 0);
  float Decimal(const QString& name);  // 0 when absent, no number or not finite
  bool Flag(const QString& name, const QString& yes = QStringLiteral("YES"));
  QString Text(const QString& name, const QString& missing = QString());

  // Sets the value of the first line of that name, or appends a line.
  void SetValue(const QString& name, const QString& value);
  // Renames every line whose name is `from` (any case) to `to`; values stay as they are.
  void RenameKey(const QString& from, const QString& to);
  // Rewrites every value that is, as a whole and in any case, "true" or "false" to "YES" or "NO".
  // Only whole values: the words inside a name, a description or a request for quotation are
  // the user's text and come back as typed.
  void NormaliseFlags();

  // The lines not taken, in their order, CR LF after each.
  QString Remaining() const;

private:
  struct Line {
    QString name;  // empty for a line without '='
    QString value;
    QString text;
    bool taken = false;
  };
  // Names compare as the platform's case-insensitive compare does; the hash folds ASCII letters
  // and counts every other character alike, so names that compare equal hash alike.
  struct NameHash {
    size_t operator()(QStringView name) const noexcept;
  };
  struct NameEqual {
    bool operator()(QStringView a, QStringView b) const noexcept {
      return a.compare(b, Qt::CaseInsensitive) == 0;
    }
  };

  int32_t find(QStringView name) const;
  void reindex();

  std::vector<Line> fLines;
  // name -> its lines in order; the views point into the names held by fLines
  std::unordered_map<QStringView, std::vector<int32_t>, NameHash, NameEqual> fIndex;
};
