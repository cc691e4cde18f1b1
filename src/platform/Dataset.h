#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

// The in-memory table that the backend fills: rows of named, typed fields with a current row.
// Field names compare without regard to case, since the server's answers and the callers spell
// the same column differently ("onhold" and "OnHold"). The JSON form is the one the application
// server reads and writes:
//   {"fields": [{"name": "ID", "type": "integer"}, ...], "rows": [[1, "text", null], ...]}
// Types: "string", "integer", "float", "boolean", "blob" (base64 text in JSON).

struct EDatabaseError : Exception {
  using Exception::Exception;
};

enum class FieldType { String, Integer, Float, Boolean, Blob };

class MemTable;

// One column of the current row, read and written as the run-time library's fields are.
class MemField {
public:
  MemField(MemTable& table, int column) : fTable(&table), fColumn(column) {}
  const QString& FieldName() const;
  FieldType DataType() const;
  bool IsNull() const;
  QVariant Value() const;
  QString AsString() const;  // booleans read "True" / "False"; null reads ""
  int64_t AsLargeInt() const;
  int32_t AsInteger() const;  // raises EDatabaseError when the value is no integer
  double AsFloat() const;
  bool AsBoolean() const;  // "True", "true", "1" and non-zero numbers are true
  QByteArray AsBytes() const;
  void SetValue(const QVariant& value);  // converted to the field's type; raises when it cannot
  void Clear();

private:
  MemTable* fTable;  // not owned
  int fColumn;
};

class MemTable {
public:
  struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
  };

  MemTable() = default;

  // Structure
  void AddField(const QString& name, FieldType type);
  int FieldCount() const { return int(fFields.size()); }
  const FieldDef& FieldDefAt(int column) const { return fFields.at(size_t(column)); }
  int FieldIndex(const QString& name) const;  // -1 when absent
  bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
  // Raises EDatabaseError "Field 'name' not found" when absent, or when there is no current row.
  MemField FieldByName(const QString& name);
  MemField Field(int column);

  // Rows and the cursor. While a filter is in force, "rows" are the rows that pass it: the
  // cursor, RecordCount, IsEmpty, Locate and the row numbers of Cell and SetCell see no others.
  int RecordCount() const { return fViewActive ? int(fView.size()) : int(fRows.size()); }
  bool IsEmpty() const { return RecordCount() == 0; }
  int RecNo() const { return fCurrent; }  // 0-based among the rows in view; -1 without rows
  void SetRecNo(int row);
  void First();
  void Next();
  bool Eof() const;
  // Positions on the first row at or after the current one that matches; false when none.
  bool Locate(const std::function<bool(MemTable&)>& match);

  // Editing: Append adds an empty row and makes it current; SetFieldValue writes the current row.
  void Append();
  void SetFieldValue(const QString& name, const QVariant& value) {
    FieldByName(name).SetValue(value);
  }
  void Delete();      // the current row
  void EmptyTable();  // rows only; the fields stay
  void Clear();       // fields, rows and the filter
  // Rows appended since the table was filled from JSON (or created): what a post sends.
  int AppendedCount() const { return int(fRows.size()) - fLoadedRows; }
  void MarkAllLoaded() { fLoadedRows = int(fRows.size()); }

  // Filtering, as the run-time library's datasets do it: a `Filter` text plus a `Filtered` switch.
  // The text compares fields with literals or with each other:
  //   OfficeID = 3 and CurrencyID = 2     firstname like '%jo%'     eventtypeid in (2003,2004)
  //   not (Delivery = 'True' or AddrType >= 3)
  // Operators = <> < > <= >=, like (% any run, _ one character), in, and, or, not, parentheses;
  // texts in single quotes ('' for a quote), numbers; field names and keywords ignore case, text
  // comparisons do not. A text meets a number as a number when it reads as one, a boolean field
  // meets 'True' / 'False' as a boolean. A comparison with a null field is neither true nor
  // false, so such a row passes neither the condition nor its "not".
  // Setting either while filtering is on applies the filter at once and moves to the first row
  // (a text set while it is off is only kept, and checked when filtering is switched on);
  // a malformed text or an unknown field raises EDatabaseError naming the filter and leaves the
  // previous filter in force. Rows appended or changed while filtered stay in view until the
  // filter is next applied. JSON transfer always carries every row.
  const QString& Filter() const { return fFilter; }
  void SetFilter(const QString& text);
  bool Filtered() const { return fFiltered; }
  void SetFiltered(bool on);

  // Raw access for code that walks columns (rows as RecordCount counts them).
  const QVariant& Cell(int row, int column) const;
  void SetCell(int row, int column, const QVariant& value);

  // JSON transfer. FromJson raises EDatabaseError with a text naming what is wrong.
  QJsonObject ToJson(bool onlyAppended = false) const;
  static MemTable FromJson(const QJsonObject& json);
  static MemTable FromJsonText(const QByteArray& text);
  QByteArray ToJsonText(bool onlyAppended = false) const;

  static QString TypeName(FieldType type);

private:
  friend class MemField;
  void checkCurrent() const;
  int storedRow(int row) const { return fViewActive ? fView[size_t(row)] : row; }
  void applyFilter(const QString& text, bool on);

  std::vector<FieldDef> fFields;
  std::vector<std::vector<QVariant>> fRows;
  int fCurrent = -1;
  int fLoadedRows = 0;
  bool fEof = true;  // Next ran past the last row
  QString fFilter;
  bool fFiltered = false;
  bool fViewActive = false;  // filtered with a non-empty text: fView lists the rows in view
  std::vector<int> fView;    // indexes into fRows, ascending
};
