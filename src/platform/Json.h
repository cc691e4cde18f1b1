#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The one JSON layer for every JSON whose member order, duplicate keys or number text matter
// (job files, CircuitData packages, the materials catalogue). Everything else may keep using
// QJsonDocument, which sorts members, keeps one of duplicate keys and turns numbers to doubles.
//
// The reader parses the whole text at once with RapidJSON's SAX parser (iterative, so hostile
// nesting cannot exhaust the stack) into a flat list of tokens that keeps the order and the
// duplicates of members and the text of every number; it then hands the tokens out one by one
// in the manner of a streaming token reader. "NaN", "Infinity" and "-Infinity" are taken as
// numbers, as the files of some peers hold them.

// A parse error or a value that a typed read cannot take. Line and Column are 1-based; the
// column counts characters.
struct EJsonError : Exception {
  EJsonError(const QString& what, int32_t line, int32_t column);
  int32_t Line = 0;
  int32_t Column = 0;
};

enum class JsonToken : uint8_t {
  None,  // before the first token and after the last
  StartObject,
  EndObject,
  StartArray,
  EndArray,
  PropertyName,
  String,
  Integer,
  Float,
  Boolean,
  Null,
};

class JsonReader {
public:
  static constexpr int32_t kMaxDepth = 256;
  static constexpr qsizetype kMaxTextBytes = 64 * 1024 * 1024;

  // Raise EJsonError when the text is not well-formed JSON, nests deeper than kMaxDepth or is
  // longer than kMaxTextBytes.
  explicit JsonReader(const QByteArray& utf8);
  explicit JsonReader(const QString& text);

  // Advances to the next token; false (and TokenType None) when there is none left.
  bool Read();
  JsonToken TokenType() const;
  // The next token's kind without advancing; None at the end.
  JsonToken PeekType() const;
  // The current token's text: the name, the string, the number as written, "true"/"false";
  // empty for the others.
  QString Value() const;
  bool BoolValue() const;

  // Typed reads advance to the next token and take it as a value. A string takes a string or
  // the text of a number or Boolean; a number takes a number or a string holding one in the
  // invariant form (also "NaN", "Infinity", "-Infinity"); null, and an empty string for a
  // number, read as empty or 0. Anything else raises EJsonError at the value's position.
  QString ReadAsString();
  double ReadAsDouble();
  int32_t ReadAsInt32();

  // When the current token starts an object or array, advances to its end token.
  void Skip();
  // Reads the next value and passes over all of it.
  void SkipValue();

  // Raises EJsonError with the position of the current token.
  [[noreturn]] void Fail(const QString& what) const;
  int32_t Depth() const { return fDepth; }

  struct Token {
    JsonToken kind;
    uint32_t start;  // the text in fArena
    uint32_t length;
    uint32_t offset;  // byte offset of the token's start in the source
  };

private:
  void parse(const QByteArray& utf8);
  const Token* current() const;

  std::vector<Token> fTokens;
  std::string fArena;  // the texts of all tokens, one after the other
  QByteArray fSource;  // kept for line and column of errors
  qsizetype fPos = -1;
  int32_t fDepth = 0;
};

// An indented writer: four blanks a level, ": " after names, an empty object or array closed at
// once, CR LF line breaks. Numbers go out in the invariant format, shortest form with at most 15
// significant digits; NaN and infinities, which no strict JSON reader accepts, go out as null.
class JsonWriter {
public:
  JsonWriter();
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void StartObject();
  void EndObject();
  void StartArray();
  void EndArray();
  void Name(const QString& name);
  void String(const QString& v);
  void Integer(int64_t v);
  void Double(double v);
  void Boolean(bool v);
  void Null();

  QString ToString() const;
  const std::string& Utf8() const;

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// The text as a quoted JSON string, escaped as the writer escapes it: for writers of fixed
// layouts that place JSON strings themselves.
QString JsonQuote(const QString& text);
