/*
 * Turns JSON text into a flat list of tokens that is read step by step, and writes indented JSON
 * in the other direction. A JsonReader constructor runs the whole RapidJSON parse: TokenCollector
 * receives the parser's events and fills fTokens and fArena, so malformed text throws before a
 * reader exists. Read then moves through that list, and the typed reads, Skip and Fail build on it
 * and on the current token. Tokens carry a byte offset, which becomes line and column only when an
 * error is raised. JsonWriter passes its calls to a RapidJSON PrettyWriter that collects the
 * output in memory.
 */
#include "platform/Json.h"

#include "platform/NumberFormat.h"

// RapidJSON stays inside this file. Its checks are programming errors of ours, never input
// errors (the reader reports those as parse errors), so they become Q_ASSERT.
#include <QtGlobal>
// Must stand before the RapidJSON headers, which otherwise define their own assert. Q_ASSERT
// normally checks nothing in a release build, so writer calls in a wrong order go unnoticed there.
#define RAPIDJSON_ASSERT(x) Q_ASSERT(x)
// RapidJSON 1.1's internal stack adds to its null start pointer before its first allocation,
// which clang's undefined-behaviour checks report on every parse; later releases fixed it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include <cmath>
#include <limits>

EJsonError::EJsonError(const QString& what, int32_t line, int32_t column)
    : Exception(QStringLiteral("%1 (line %2, column %3)").arg(what).arg(line).arg(column)),
      Line(line),
      Column(column) {}

namespace {

// Line and character column of a byte offset.
void lineAndColumn(const QByteArray& text, qsizetype offset, int32_t& line, int32_t& column) {
  offset = qBound<qsizetype>(0, offset, text.size());
  // lastIndexOf counts a negative start from the end: the first line needs no search.
  const qsizetype lineStart = offset == 0 ? 0 : text.lastIndexOf('\n', offset - 1) + 1;
  line = static_cast<int32_t>(text.left(lineStart).count('\n')) + 1;
  // Decoding first makes an "é" of two bytes one column. The size counts UTF-16 units, so a
  // character outside the basic plane takes two.
  column =
      static_cast<int32_t>(QString::fromUtf8(text.mid(lineStart, offset - lineStart)).size()) + 1;
}

[[noreturn]] void raiseAt(const QByteArray& text, qsizetype offset, const QString& what) {
  int32_t line = 0;
  int32_t column = 0;
  lineAndColumn(text, offset, line, column);
  throw EJsonError(what, line, column);
}

// Stores each parser event as a token. A handler that returns false stops the parse, and only
// open() does that. The list, the arena and the stream are references to the caller's objects and
// must outlive the collector.
class TokenCollector : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TokenCollector> {
public:
  TokenCollector(std::vector<JsonReader::Token>& tokens,
                 std::string& arena,
                 const rapidjson::StringStream& stream)
      : fTokens(tokens), fArena(arena), fStream(stream) {}

  // Tells parse() why the parser stopped, since RapidJSON itself reports only that a handler ended
  // the parse.
  bool tooDeep = false;

  // The parser works on a copy of the stream inside strings and numbers, so the stream stands at
  // the start of those tokens; after a literal it stands behind it.
  bool Null() { return add(JsonToken::Null, nullptr, 0, 4); }
  bool Bool(bool b) {
    return b ? add(JsonToken::Boolean, "true", 4, 4) : add(JsonToken::Boolean, "false", 5, 5);
  }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    const std::string_view text(s, n);
    // The spelling decides, not the value: "12" is an Integer, while "12.0", "1e3" and "NaN" are
    // Floats.
    const bool isInteger = text.find_first_of(".eEIN") == std::string_view::npos;
    return add(isInteger ? JsonToken::Integer : JsonToken::Float, s, n);
  }
  bool String(const char* s, rapidjson::SizeType n, bool) { return add(JsonToken::String, s, n); }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    return add(JsonToken::PropertyName, s, n);
  }
  bool StartObject() { return open(JsonToken::StartObject); }
  bool EndObject(rapidjson::SizeType) { return close(JsonToken::EndObject); }
  bool StartArray() { return open(JsonToken::StartArray); }
  bool EndArray(rapidjson::SizeType) { return close(JsonToken::EndArray); }

private:
  bool add(JsonToken kind, const char* s, size_t n, size_t behind = 0) {
    // The start is taken before the text is appended, so it marks where that text will begin. For
    // a null at offset 5 the stream stands at 9, and 9 - 4 gives the offset back. 32 bits are
    // enough because parse() limits the source to kMaxTextBytes and decoded text is no longer than
    // its source.
    fTokens.push_back({kind, static_cast<uint32_t>(fArena.size()), static_cast<uint32_t>(n),
                       static_cast<uint32_t>(fStream.Tell() - behind)});
    if (n) fArena.append(s, n);
    return true;
  }
  bool open(JsonToken kind) {
    // Level 256 still passes; the 257th open bracket ends the parse.
    if (++fDepth > JsonReader::kMaxDepth) {
      tooDeep = true;
      return false;
    }
    return add(kind, nullptr, 0);
  }
  bool close(JsonToken kind) {
    --fDepth;
    return add(kind, nullptr, 0);
  }

  std::vector<JsonReader::Token>& fTokens;
  std::string& fArena;
  const rapidjson::StringStream& fStream;
  int32_t fDepth = 0;
};

bool isNumberToken(JsonToken t) {
  return t == JsonToken::Integer || t == JsonToken::Float;
}

// The number forms a string value may hold: the invariant format and the writer symbols.
bool stringToDouble(const QString& s, double& v) {
  const QString t = s.trimmed();
  if (t == QLatin1String("NaN")) {
    v = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (t == QLatin1String("Infinity") || t == QLatin1String("-Infinity")) {
    v = t.startsWith('-') ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
    return true;
  }
  return TryStrToFloat(t, v);
}

// A number token's text: JSON grammar or one of RapidJSON's non-finite spellings.
double numberTokenToDouble(const QString& text) {
  double v = 0;
  // The spellings below, such as "-NaN" and "-Inf", have no case of their own in stringToDouble,
  // so they are matched by what they contain.
  if (stringToDouble(text, v)) return v;
  if (text.contains(QLatin1String("NaN"))) return std::numeric_limits<double>::quiet_NaN();
  if (text.contains(QLatin1String("Inf")))
    return text.startsWith('-') ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
  bool ok = false;
  v = text.toDouble(&ok);  // locale-independent
  return ok ? v : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

JsonReader::JsonReader(const QByteArray& utf8) {
  parse(utf8);
}

JsonReader::JsonReader(const QString& text) {
  // Each UTF-16 unit needs at least one byte in UTF-8, so a text over the limit here is over it in
  // bytes too and need not be converted. parse() checks the exact byte count.
  if (text.size() > kMaxTextBytes)
    throw EJsonError(QStringLiteral("JSON text longer than 64 MB"), 1, 1);
  parse(text.toUtf8());
}

void JsonReader::parse(const QByteArray& utf8) {
  if (utf8.size() > kMaxTextBytes)
    throw EJsonError(QStringLiteral("JSON text longer than 64 MB"), 1, 1);
  // Stored before parsing because the stream reads from these bytes and raiseAt counts lines in
  // them.
  fSource = utf8;
  fTokens.reserve(static_cast<size_t>(utf8.size() / 8));
  fArena.reserve(static_cast<size_t>(utf8.size() / 2));
  // RapidJSON reads a zero-terminated text (QByteArray always is): a NUL byte inside the text
  // ends it early, and is then reported as a missing value or as trailing garbage below.
  rapidjson::StringStream stream(fSource.constData());
  TokenCollector collector(fTokens, fArena, stream);
  rapidjson::Reader reader;
  // Numbers arrive as text through RawNumber, so their digits are not rounded. The parser stops
  // behind the root value and leaves the rest of the text to the check at the end.
  constexpr unsigned flags = rapidjson::kParseIterativeFlag |
                             rapidjson::kParseNumbersAsStringsFlag |
                             rapidjson::kParseNanAndInfFlag | rapidjson::kParseStopWhenDoneFlag;
  const rapidjson::ParseResult result = reader.Parse<flags>(stream, collector);
  // Tested before the general error, because stopping for depth also sets an error in the result,
  // with a less helpful message.
  if (collector.tooDeep)
    raiseAt(fSource, static_cast<qsizetype>(stream.Tell()),
            QStringLiteral("JSON nesting deeper than %1 levels").arg(kMaxDepth));
  if (result.IsError())
    raiseAt(fSource, static_cast<qsizetype>(result.Offset()),
            QString::fromUtf8(rapidjson::GetParseError_En(result.Code())));
  // Only blanks may follow the root value.
  qsizetype rest = static_cast<qsizetype>(stream.Tell());
  while (rest < fSource.size() && QByteArrayView(" \t\r\n").contains(fSource.at(rest))) ++rest;
  if (rest < fSource.size())
    raiseAt(fSource, rest,
            QStringLiteral("The document root must not be followed by other values."));
}

bool JsonReader::Read() {
  // Stops one past the last token, so further calls keep returning false and leave the depth
  // alone.
  if (fPos < static_cast<qsizetype>(fTokens.size())) ++fPos;
  const Token* t = current();
  if (!t) return false;
  // A start token already counts as inside its container and an end token as outside, which Skip
  // relies on.
  if (t->kind == JsonToken::StartObject || t->kind == JsonToken::StartArray) ++fDepth;
  if (t->kind == JsonToken::EndObject || t->kind == JsonToken::EndArray) --fDepth;
  return true;
}

const JsonReader::Token* JsonReader::current() const {
  if (fPos < 0 || fPos >= static_cast<qsizetype>(fTokens.size())) return nullptr;
  return &fTokens[static_cast<size_t>(fPos)];
}

JsonToken JsonReader::TokenType() const {
  const Token* t = current();
  return t ? t->kind : JsonToken::None;
}

JsonToken JsonReader::PeekType() const {
  const qsizetype next = fPos + 1;
  return next < static_cast<qsizetype>(fTokens.size()) ? fTokens[static_cast<size_t>(next)].kind
                                                       : JsonToken::None;
}

QString JsonReader::Value() const {
  const Token* t = current();
  if (!t || !t->length) return {};
  return QString::fromUtf8(fArena.data() + t->start, t->length);
}

bool JsonReader::BoolValue() const {
  const Token* t = current();
  // The collector stores "true" or "false" as the text, so a length of 4 means true.
  return t && t->kind == JsonToken::Boolean && t->length == 4;
}

QString JsonReader::ReadAsString() {
  // Null and "" both come back as an empty string; a caller that must tell them apart has to ask
  // TokenType() afterwards.
  Read();
  switch (TokenType()) {
    case JsonToken::String:
    case JsonToken::Integer:
    case JsonToken::Float:
    case JsonToken::Boolean:
      return Value();
    case JsonToken::Null:
      return {};
    default:
      Fail(QStringLiteral("Error reading string: a string was expected"));
  }
}

double JsonReader::ReadAsDouble() {
  Read();
  const JsonToken kind = TokenType();
  if (kind == JsonToken::Null) return 0;
  if (isNumberToken(kind)) return numberTokenToDouble(Value());
  if (kind == JsonToken::String) {
    const QString s = Value();
    double v = 0;
    if (s.trimmed().isEmpty()) return 0;
    if (stringToDouble(s, v)) return v;
    Fail(QStringLiteral("Could not convert string to double: %1").arg(s));
  }
  Fail(QStringLiteral("Error reading double: a number was expected"));
}

int32_t JsonReader::ReadAsInt32() {
  Read();
  const JsonToken kind = TokenType();
  if (kind == JsonToken::Null) return 0;
  if (kind == JsonToken::String || isNumberToken(kind)) {
    const QString s = Value();
    if (kind == JsonToken::String && s.trimmed().isEmpty()) return 0;
    bool ok = false;
    // Tried first so that plain whole numbers need no detour through double. A value such as
    // 2147483648 converts but is out of range, fails the second test as well and raises.
    const qlonglong whole = s.trimmed().toLongLong(&ok);
    if (ok && whole >= INT32_MIN && whole <= INT32_MAX) return static_cast<int32_t>(whole);
    double v = 0;
    // Some writers put whole numbers as 4.0 or 4E0.
    if (stringToDouble(s, v) && std::isfinite(v) && v == std::trunc(v) && v >= INT32_MIN &&
        v <= INT32_MAX)
      return static_cast<int32_t>(v);
    Fail(QStringLiteral("Could not convert to integer: %1").arg(s));
  }
  Fail(QStringLiteral("Error reading integer: a number was expected"));
}

void JsonReader::Skip() {
  const JsonToken kind = TokenType();
  if (kind != JsonToken::StartObject && kind != JsonToken::StartArray) return;
  // Read has already counted the current start token, so the depth falls below this value only at
  // the matching end. In [1,[2]] from the first bracket it goes 1, 2, 1 and stops at 0.
  const int32_t depth = fDepth;
  while (fDepth >= depth && Read()) {
  }
}

void JsonReader::SkipValue() {
  Read();
  Skip();
}

void JsonReader::Fail(const QString& what) const {
  const Token* t = current();
  // With no current token, before the first Read or after the end, the position is the end of the
  // text.
  raiseAt(fSource, t ? static_cast<qsizetype>(t->offset) : fSource.size(), what);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The writer's output with CR LF line breaks. Raw line breaks come only from the layout:
// strings escape theirs.
struct CrLfStream {
  using Ch = char;
  std::string text;
  void Put(char c) {
    if (c == '\n') text.push_back('\r');
    text.push_back(c);
  }
  // RapidJSON's writer requires this of its stream; nothing is buffered here.
  void Flush() {}
};

}  // namespace

// The writer keeps a pointer to out, so out must be declared, and thereby constructed, first.
struct JsonWriter::Impl {
  CrLfStream out;
  rapidjson::PrettyWriter<CrLfStream> writer{out};
};

JsonWriter::JsonWriter() : d(std::make_unique<Impl>()) {
  d->writer.SetIndent(' ', 4);
}
// Defined here because unique_ptr needs the complete Impl to delete it.
JsonWriter::~JsonWriter() = default;

void JsonWriter::StartObject() {
  d->writer.StartObject();
}
void JsonWriter::EndObject() {
  d->writer.EndObject();
}
void JsonWriter::StartArray() {
  d->writer.StartArray();
}
void JsonWriter::EndArray() {
  d->writer.EndArray();
}

// Inside an object, call this before each value: the RapidJSON writer counts names and values
// alike to choose between a colon and a comma.
void JsonWriter::Name(const QString& name) {
  const QByteArray utf8 = name.toUtf8();
  d->writer.Key(utf8.constData(), static_cast<rapidjson::SizeType>(utf8.size()), true);
}

void JsonWriter::String(const QString& v) {
  const QByteArray utf8 = v.toUtf8();
  d->writer.String(utf8.constData(), static_cast<rapidjson::SizeType>(utf8.size()), true);
}

void JsonWriter::Integer(int64_t v) {
  d->writer.Int64(v);
}

void JsonWriter::Double(double v) {
  if (!std::isfinite(v)) {
    d->writer.Null();
    return;
  }
  // Written as raw text so that FloatToStr, not RapidJSON, decides the digits.
  const QByteArray text = FloatToStr(v).toLatin1();
  d->writer.RawValue(text.constData(), static_cast<size_t>(text.size()), rapidjson::kNumberType);
}

void JsonWriter::Boolean(bool v) {
  d->writer.Bool(v);
}
void JsonWriter::Null() {
  d->writer.Null();
}

QString JsonWriter::ToString() const {
  return QString::fromUtf8(d->out.text.data(), static_cast<qsizetype>(d->out.text.size()));
}

// Refers to the writer's own buffer: it changes with further writes and ends with the writer.
const std::string& JsonWriter::Utf8() const {
  return d->out.text;
}

// The result includes the surrounding quotes. The length is passed along, so a NUL character
// inside the text does not cut it short.
QString JsonQuote(const QString& text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  const QByteArray utf8 = text.toUtf8();
  writer.String(utf8.constData(), static_cast<rapidjson::SizeType>(utf8.size()), true);
  return QString::fromUtf8(buffer.GetString(), static_cast<qsizetype>(buffer.GetSize()));
}
