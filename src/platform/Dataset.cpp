#include "platform/Dataset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

[[noreturn]] void raise(const QString& text) {
  throw EDatabaseError(text);
}

bool parseBool(const QString& text, bool& ok) {
  const QString t = text.trimmed();
  ok = true;
  if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1") return true;
  if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0" || t.isEmpty()) return false;
  ok = false;
  return false;
}

// Converts a value to the storage form of a field type; a null value stays null.
QVariant convertTo(const QVariant& value, FieldType type, const QString& fieldName) {
  if (!value.isValid() || value.isNull()) return {};
  const auto bad = [&]() -> QVariant {
    raise(QStringLiteral("Field '%1': cannot convert '%2' to %3")
              .arg(fieldName, value.toString(), MemTable::TypeName(type)));
  };
  const int id = value.typeId();
  const bool isNumber = id == QMetaType::Int || id == QMetaType::LongLong ||
                        id == QMetaType::UInt || id == QMetaType::ULongLong ||
                        id == QMetaType::Double || id == QMetaType::Float;
  switch (type) {
    case FieldType::String:
      if (id == QMetaType::Bool) return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
      if (id == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
      return value.toString();
    case FieldType::Integer: {
      if (id == QMetaType::Bool) return qint64(value.toBool() ? 1 : 0);
      if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return bad();
        return qint64(d);
      }
      bool ok = false;
      const qint64 v = isNumber ? value.toLongLong(&ok) : value.toString().trimmed().toLongLong(&ok);
      if (!ok) return bad();
      return v;
    }
    case FieldType::Float: {
      bool ok = false;
      const double v = isNumber ? value.toDouble(&ok) : value.toString().trimmed().toDouble(&ok);
      if (!ok || !std::isfinite(v)) return bad();
      return v;
    }
    case FieldType::Boolean: {
      if (id == QMetaType::Bool) return value.toBool();
      if (isNumber) return value.toDouble() != 0.0;
      bool ok = false;
      const bool v = parseBool(value.toString(), ok);
      if (!ok) return bad();
      return v;
    }
    case FieldType::Blob:
      if (id == QMetaType::QByteArray) return value.toByteArray();
      return value.toString().toUtf8();
  }
  return {};
}

FieldType typeFromName(const QString& name, bool& ok) {
  ok = true;
  if (name == u"string") return FieldType::String;
  if (name == u"integer") return FieldType::Integer;
  if (name == u"float") return FieldType::Float;
  if (name == u"boolean") return FieldType::Boolean;
  if (name == u"blob") return FieldType::Blob;
  ok = false;
  return FieldType::String;
}

}  // namespace

// --- MemField ---------------------------------------------------------------------------------

const QString& MemField::FieldName() const {
  return fTable->fFields.at(size_t(fColumn)).name;
}

FieldType MemField::DataType() const {
  return fTable->fFields.at(size_t(fColumn)).type;
}

QVariant MemField::Value() const {
  fTable->checkCurrent();
  return fTable->fRows.at(size_t(fTable->fCurrent)).at(size_t(fColumn));
}

bool MemField::IsNull() const {
  return Value().isNull();
}

QString MemField::AsString() const {
  const QVariant v = Value();
  if (v.isNull()) return {};
  return convertTo(v, FieldType::String, FieldName()).toString();
}

int64_t MemField::AsLargeInt() const {
  const QVariant v = Value();
  if (v.isNull()) return 0;
  return convertTo(v, FieldType::Integer, FieldName()).toLongLong();
}

int32_t MemField::AsInteger() const {
  const int64_t v = AsLargeInt();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    raise(QStringLiteral("Field '%1': %2 is out of the integer range").arg(FieldName()).arg(v));
  return int32_t(v);
}

double MemField::AsFloat() const {
  const QVariant v = Value();
  if (v.isNull()) return 0.0;
  return convertTo(v, FieldType::Float, FieldName()).toDouble();
}

bool MemField::AsBoolean() const {
  const QVariant v = Value();
  if (v.isNull()) return false;
  return convertTo(v, FieldType::Boolean, FieldName()).toBool();
}

QByteArray MemField::AsBytes() const {
  const QVariant v = Value();
  if (v.isNull()) return {};
  return convertTo(v, FieldType::Blob, FieldName()).toByteArray();
}

void MemField::SetValue(const QVariant& value) {
  fTable->checkCurrent();
  fTable->fRows[size_t(fTable->fCurrent)][size_t(fColumn)] = convertTo(value, DataType(), FieldName());
}

void MemField::Clear() {
  SetValue(QVariant());
}

// --- MemTable ---------------------------------------------------------------------------------

QString MemTable::TypeName(FieldType type) {
  switch (type) {
    case FieldType::String: return QStringLiteral("string");
    case FieldType::Integer: return QStringLiteral("integer");
    case FieldType::Float: return QStringLiteral("float");
    case FieldType::Boolean: return QStringLiteral("boolean");
    case FieldType::Blob: return QStringLiteral("blob");
  }
  return {};
}

void MemTable::AddField(const QString& name, FieldType type) {
  if (name.trimmed().isEmpty()) raise(QStringLiteral("A field needs a name"));
  if (HasField(name)) raise(QStringLiteral("Duplicate field name '%1'").arg(name));
  fFields.push_back({name, type});
  for (auto& row : fRows) row.emplace_back();
}

int MemTable::FieldIndex(const QString& name) const {
  for (size_t i = 0; i < fFields.size(); ++i)
    if (fFields[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

MemField MemTable::FieldByName(const QString& name) {
  const int column = FieldIndex(name);
  if (column < 0) raise(QStringLiteral("Field '%1' not found").arg(name));
  return MemField(*this, column);
}

MemField MemTable::Field(int column) {
  checkListIndex(column, FieldCount());
  return MemField(*this, column);
}

void MemTable::checkCurrent() const {
  if (fCurrent < 0 || fCurrent >= RecordCount()) raise(QStringLiteral("The table has no current row"));
}

void MemTable::SetRecNo(int row) {
  checkListIndex(row, RecordCount());
  fCurrent = row;
  fEof = false;
}

void MemTable::First() {
  fCurrent = fRows.empty() ? -1 : 0;
  fEof = fRows.empty();
}

void MemTable::Next() {
  if (fCurrent + 1 < RecordCount())
    ++fCurrent;
  else
    fEof = true;
}

bool MemTable::Eof() const {
  return fEof || fRows.empty();
}

bool MemTable::Locate(const std::function<bool(MemTable&)>& match) {
  for (int row = std::max(fCurrent, 0); row < RecordCount(); ++row) {
    fCurrent = row;
    fEof = false;
    if (match(*this)) return true;
  }
  if (!fRows.empty()) fCurrent = RecordCount() - 1;
  fEof = true;
  return false;
}

void MemTable::Append() {
  fRows.emplace_back(fFields.size());
  fCurrent = RecordCount() - 1;
  fEof = false;
}

void MemTable::Delete() {
  checkCurrent();
  fRows.erase(fRows.begin() + fCurrent);
  if (fCurrent < fLoadedRows) --fLoadedRows;
  if (fCurrent >= RecordCount()) fCurrent = RecordCount() - 1;
  fEof = fRows.empty();
}

void MemTable::EmptyTable() {
  fRows.clear();
  fCurrent = -1;
  fLoadedRows = 0;
  fEof = true;
}

void MemTable::Clear() {
  EmptyTable();
  fFields.clear();
}

void MemTable::SetCell(int row, int column, const QVariant& value) {
  checkListIndex(row, RecordCount());
  checkListIndex(column, FieldCount());
  fRows[size_t(row)][size_t(column)] = convertTo(value, fFields[size_t(column)].type, fFields[size_t(column)].name);
}

QJsonObject MemTable::ToJson(bool onlyAppended) const {
  QJsonArray fields;
  for (const FieldDef& f : fFields)
    fields.append(QJsonObject{{QStringLiteral("name"), f.name}, {QStringLiteral("type"), TypeName(f.type)}});
  QJsonArray rows;
  for (size_t r = onlyAppended ? size_t(fLoadedRows) : 0; r < fRows.size(); ++r) {
    QJsonArray row;
    for (size_t c = 0; c < fFields.size(); ++c) {
      const QVariant& v = fRows[r][c];
      if (v.isNull()) {
        row.append(QJsonValue::Null);
        continue;
      }
      switch (fFields[c].type) {
        case FieldType::String: row.append(v.toString()); break;
        case FieldType::Integer: row.append(v.toLongLong()); break;
        case FieldType::Float: row.append(v.toDouble()); break;
        case FieldType::Boolean: row.append(v.toBool()); break;
        case FieldType::Blob: row.append(QString::fromLatin1(v.toByteArray().toBase64())); break;
      }
    }
    rows.append(row);
  }
  return {{QStringLiteral("fields"), fields}, {QStringLiteral("rows"), rows}};
}

QByteArray MemTable::ToJsonText(bool onlyAppended) const {
  return QJsonDocument(ToJson(onlyAppended)).toJson(QJsonDocument::Compact);
}

MemTable MemTable::FromJson(const QJsonObject& json) {
  MemTable table;
  const QJsonValue fields = json.value(u"fields");
  if (!fields.isArray()) raise(QStringLiteral("Table: \"fields\" must be an array"));
  for (const QJsonValue& f : fields.toArray()) {
    const QJsonObject def = f.toObject();
    const QJsonValue name = def.value(u"name");
    const QJsonValue type = def.value(u"type");
    if (!f.isObject() || !name.isString() || !type.isString())
      raise(QStringLiteral("Table: each field needs a \"name\" and a \"type\" text"));
    bool ok = false;
    const FieldType t = typeFromName(type.toString(), ok);
    if (!ok) raise(QStringLiteral("Table: unknown field type \"%1\"").arg(type.toString()));
    table.AddField(name.toString(), t);
  }
  const QJsonValue rows = json.value(u"rows");
  if (!rows.isUndefined() && !rows.isArray()) raise(QStringLiteral("Table: \"rows\" must be an array"));
  for (const QJsonValue& r : rows.toArray()) {
    if (!r.isArray() || r.toArray().size() != table.FieldCount())
      raise(QStringLiteral("Table: row %1 must be an array of %2 values")
                .arg(table.RecordCount() + 1)
                .arg(table.FieldCount()));
    const QJsonArray cells = r.toArray();
    table.fRows.emplace_back(table.fFields.size());
    auto& row = table.fRows.back();
    for (int c = 0; c < table.FieldCount(); ++c) {
      const QJsonValue cell = cells.at(c);
      const FieldDef& def = table.fFields[size_t(c)];
      if (cell.isNull()) continue;
      const auto badCell = [&] {
        raise(QStringLiteral("Table: row %1, field '%2' must be %3")
                  .arg(table.RecordCount())
                  .arg(def.name, TypeName(def.type)));
      };
      switch (def.type) {
        case FieldType::String:
          if (!cell.isString()) badCell();
          row[size_t(c)] = cell.toString();
          break;
        case FieldType::Integer: {
          const double d = cell.toDouble();
          if (!cell.isDouble() || d != std::trunc(d) || std::fabs(d) > 9.0e15) badCell();
          row[size_t(c)] = qint64(d);
          break;
        }
        case FieldType::Float:
          if (!cell.isDouble()) badCell();
          row[size_t(c)] = cell.toDouble();
          break;
        case FieldType::Boolean:
          if (!cell.isBool()) badCell();
          row[size_t(c)] = cell.toBool();
          break;
        case FieldType::Blob: {
          if (!cell.isString()) badCell();
          const auto decoded = QByteArray::fromBase64Encoding(cell.toString().toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
          if (!decoded) badCell();
          row[size_t(c)] = *decoded;
          break;
        }
      }
    }
  }
  table.fLoadedRows = table.RecordCount();
  table.First();
  return table;
}

MemTable MemTable::FromJsonText(const QByteArray& text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError)
    raise(QStringLiteral("Table: malformed JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
  if (!doc.isObject()) raise(QStringLiteral("Table: the JSON text must be an object"));
  return FromJson(doc.object());
}
