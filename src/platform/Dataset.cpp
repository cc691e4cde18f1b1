/*
 * Holds typed rows in memory with a cursor, a row filter and a JSON form. Values enter through
 * convertTo or FromJson, which bring them to the storage type of their column. FilterParser turns
 * a filter text into a FilterNode tree, evaluate runs it over the stored rows, and the positions
 * of those that pass form fView. From then on fCurrent and row arguments count visible rows, and
 * storedRow turns them into positions in fRows. MemField works on whatever row is current, and
 * fLoadedRows divides loaded rows from those appended later.
 */
#include "platform/Dataset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

[[noreturn]] void raise(const QString& text) {
  throw EDatabaseError(text);
}

// An empty text counts as false with ok set. Any text other than true, false, 1 or 0 returns false
// with ok cleared, so callers must look at ok before the result.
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
      if (id == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
      if (id == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
      return value.toString();
    case FieldType::Integer: {
      if (id == QMetaType::Bool) return qint64(value.toBool() ? 1 : 0);
      if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = value.toDouble();
        // Only whole numbers pass: 3.0 becomes 3, while 3.5 is refused rather than cut. The limit
        // of 9.0e15 lies just below 2^53, up to which a double holds each integer exactly.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return bad();
        return qint64(d);
      }
      bool ok = false;
      const qint64 v =
          isNumber ? value.toLongLong(&ok) : value.toString().trimmed().toLongLong(&ok);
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

// Must accept what TypeName writes, or a table saved by ToJson could not be loaded. The match is
// case-sensitive, and the String returned for an unknown name means nothing.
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

// --- Filter expressions ------------------------------------------------------------------------

// A value met while a filter is evaluated: a literal of the text or a field of the row.
struct FilterValue {
  // kind tells which of the members below holds the value; the others keep their defaults. A fresh
  // value is Null.
  enum Kind { Null, Text, Int, Real, Bool } kind = Null;
  QString text;
  qint64 i = 0;
  double d = 0.0;
  bool b = false;

  bool isNumber() const { return kind == Int || kind == Real; }
  double asReal() const { return kind == Int ? double(i) : d; }
  QString asText() const {
    switch (kind) {
      case Null:
        return {};
      case Text:
        return text;
      case Int:
        return QString::number(i);
      case Real:
        return QString::number(d, 'g', 15);
      case Bool:
        return b ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
  }
};

FilterValue fieldValue(const QVariant& cell, FieldType type) {
  FilterValue v;
  if (!cell.isValid() || cell.isNull()) return v;
  switch (type) {
    case FieldType::String:
      v.kind = FilterValue::Text;
      v.text = cell.toString();
      break;
    case FieldType::Blob:
      v.kind = FilterValue::Text;
      v.text = QString::fromUtf8(cell.toByteArray());
      break;
    case FieldType::Integer:
      v.kind = FilterValue::Int;
      v.i = cell.toLongLong();
      break;
    case FieldType::Float:
      v.kind = FilterValue::Real;
      v.d = cell.toDouble();
      break;
    case FieldType::Boolean:
      v.kind = FilterValue::Bool;
      v.b = cell.toBool();
      break;
  }
  return v;
}

template <typename T>
int threeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const FilterValue& a, const FilterValue& b) {
  // Two integers are compared exactly; as doubles, 9007199254740993 and 9007199254740992 would
  // look equal.
  if (a.kind == FilterValue::Int && b.kind == FilterValue::Int) return threeWay(a.i, b.i);
  return threeWay(a.asReal(), b.asReal());
}

// Reads a text as a number the way a filter literal is written (invariant format).
bool textAsNumber(const QString& text, FilterValue& out) {
  const QString t = text.trimmed();
  bool ok = false;
  // The integer reading comes first so that 64-bit values keep all their digits. A number with a
  // point falls through to double, and out is left untouched on failure.
  const qint64 i = t.toLongLong(&ok);
  if (ok) {
    out.kind = FilterValue::Int;
    out.i = i;
    return true;
  }
  const double d = t.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return false;
  out.kind = FilterValue::Real;
  out.d = d;
  return true;
}

// Orders two non-null values; a text meets a number or a boolean in that one's terms when it
// can, and as text otherwise.
int compareValues(const FilterValue& a, const FilterValue& b) {
  using K = FilterValue;
  if (a.isNumber() && b.isNumber()) return compareNumbers(a, b);
  if (a.kind == K::Bool || b.kind == K::Bool) {
    // Brings the other side into boolean terms: a field holding True against the literal 2
    // compares equal, since 2 counts as true. Text that parseBool refuses is compared as text
    // instead.
    const FilterValue& other = a.kind == K::Bool ? b : a;
    bool otherBool = false;
    if (other.kind == K::Bool) {
      otherBool = other.b;
    } else if (other.isNumber()) {
      otherBool = other.asReal() != 0.0;
    } else {
      bool ok = false;
      otherBool = parseBool(other.text, ok);
      if (!ok) return QString::compare(a.asText(), b.asText(), Qt::CaseSensitive);
    }
    // other no longer tells its side, so the operands are put back in order here; otherwise < and
    // > would be reversed when the boolean stands on the right.
    const bool left = a.kind == K::Bool ? a.b : otherBool;
    const bool right = a.kind == K::Bool ? otherBool : b.b;
    return threeWay(int(left), int(right));
  }
  if (a.isNumber() || b.isNumber()) {
    FilterValue number;
    // One side is a number here and the other a text, as the callers exclude nulls. The text '10'
    // against the number 9 gives 1, while a text comparison would put '10' first.
    const bool textLeft = !a.isNumber();
    if (textAsNumber(textLeft ? a.text : b.text, number))
      return textLeft ? compareNumbers(number, b) : compareNumbers(a, number);
  }
  return QString::compare(a.asText(), b.asText(), Qt::CaseSensitive);
}

// '%' matches any run of characters, '_' exactly one; everything else itself. Backtracks only to
// the last '%', so the cost stays within text length times pattern length.
bool likeMatch(QStringView text, QStringView pattern) {
  // starP is the last '%' seen and starT the text position where its run ends. On a mismatch the
  // run grows by one character and matching resumes behind the '%': for 'abab' like '%ab' the
  // pattern is used up at t = 2, so starT moves to 1, then to 2, and the second 'ab' matches to
  // the end.
  qsizetype t = 0, p = 0, starP = -1, starT = 0;
  while (t < text.size()) {
    // A '%' in the pattern is excluded here, or a '%' in the text would use it up as a plain
    // character.
    if (p < pattern.size() && pattern[p] != u'%' && (pattern[p] == u'_' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'%') {
      starP = p++;
      starT = t;
    } else if (starP >= 0) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'%') ++p;
  return p == pattern.size();
}

// kind decides which members count: op for Compare, negate for Like and In, literal for Literal,
// column and type for Field, kids for the conditions. column is fixed at parse time, so a tree
// holds only while the table's fields stay as they were.
struct FilterNode {
  enum Kind { Literal, Field, Compare, Like, In, And, Or, Not } kind = Literal;
  enum Op { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;
  bool negate = false;  // "not like", "not in"
  FilterValue literal;
  int column = -1;
  FieldType type = FieldType::String;
  std::vector<std::unique_ptr<FilterNode>> kids;  // operands first, then patterns or list items
};

FilterValue evaluateOperand(const FilterNode& node, const std::vector<QVariant>& row) {
  if (node.kind == FilterNode::Field) return fieldValue(row[size_t(node.column)], node.type);
  return node.literal;
}

// A comparison with a null field is neither true nor false, and "not" keeps it so: a row whose
// field is null passes neither "Status = 'OK'" nor "not Status = 'OK'", as in SQL.
enum class Truth { False, True, Unknown };

Truth truth(bool b) {
  return b ? Truth::True : Truth::False;
}

// Works down the tree for one row. applyFilter keeps a row only on True, so Unknown drops it just
// as False does; the difference matters under Not, And and Or.
Truth evaluate(const FilterNode& node, const std::vector<QVariant>& row) {
  switch (node.kind) {
    case FilterNode::Literal:
    case FilterNode::Field:
      return Truth::Unknown;  // the parser never leaves a bare operand as a condition
    case FilterNode::Compare: {
      const FilterValue a = evaluateOperand(*node.kids[0], row);
      const FilterValue b = evaluateOperand(*node.kids[1], row);
      if (a.kind == FilterValue::Null || b.kind == FilterValue::Null) return Truth::Unknown;
      const int c = compareValues(a, b);
      switch (node.op) {
        case FilterNode::Eq:
          return truth(c == 0);
        case FilterNode::Ne:
          return truth(c != 0);
        case FilterNode::Lt:
          return truth(c < 0);
        case FilterNode::Gt:
          return truth(c > 0);
        case FilterNode::Le:
          return truth(c <= 0);
        case FilterNode::Ge:
          return truth(c >= 0);
      }
      return Truth::Unknown;
    }
    case FilterNode::Like: {
      const FilterValue a = evaluateOperand(*node.kids[0], row);
      const FilterValue pattern = evaluateOperand(*node.kids[1], row);
      if (a.kind == FilterValue::Null || pattern.kind == FilterValue::Null) return Truth::Unknown;
      return truth(likeMatch(a.asText(), pattern.asText()) != node.negate);
    }
    case FilterNode::In: {
      const FilterValue a = evaluateOperand(*node.kids[0], row);
      if (a.kind == FilterValue::Null) return Truth::Unknown;
      for (size_t k = 1; k < node.kids.size(); ++k) {
        const FilterValue item = evaluateOperand(*node.kids[k], row);
        // A null item matches nothing and does not make the result Unknown: for the value 3 and a
        // list of 1, 2 and a null field, the answer is False, and True under "not in".
        if (item.kind != FilterValue::Null && compareValues(a, item) == 0)
          return truth(!node.negate);
      }
      return truth(node.negate);
    }
    case FilterNode::And: {
      Truth result = Truth::True;
      for (const auto& kid : node.kids) {
        const Truth t = evaluate(*kid, row);
        // False settles the matter even after an Unknown, so an Unknown is only noted and the loop
        // goes on. With Status null and Qty 5, "Status = 'OK' and Qty = 9" goes Unknown, then
        // False, and a "not" around it lets the row pass.
        if (t == Truth::False) return Truth::False;
        if (t == Truth::Unknown) result = Truth::Unknown;
      }
      return result;
    }
    case FilterNode::Or: {
      Truth result = Truth::False;
      for (const auto& kid : node.kids) {
        const Truth t = evaluate(*kid, row);
        if (t == Truth::True) return Truth::True;
        if (t == Truth::Unknown) result = Truth::Unknown;
      }
      return result;
    }
    case FilterNode::Not: {
      const Truth t = evaluate(*node.kids[0], row);
      return t == Truth::Unknown ? t : truth(t == Truth::False);
    }
  }
  return Truth::Unknown;
}

// Parses a filter text into a tree, resolving field names against the table's columns.
//   expr      := and {"or" and}
//   and       := not {"and" not}
//   not       := "not" not | "(" expr ")" | condition
//   condition := operand (compare operand | ["not"] "like" operand | ["not"] "in" "(" operand {","
//   operand} ")") operand   := field | 'text' | number
class FilterParser {
public:
  // Both references are kept without a copy, so the text and the table must outlive the parser.
  FilterParser(const QString& text, const MemTable& table) : fText(text), fTable(table) {}

  std::unique_ptr<FilterNode> Parse() {
    // Loads the first token. From here on each parse method finds its first token in fTok and
    // leaves fTok on the one behind its own part.
    next();
    if (fTok == End) return nullptr;  // an empty filter lets every row through
    auto node = parseOr();
    if (fTok != End) fail(QStringLiteral("unexpected %1").arg(describe()));
    return node;
  }

private:
  enum Token { End, Ident, String, Number, LParen, RParen, Comma, CompareOp };
  static constexpr int kMaxDepth = 100;  // keeps hostile nesting from exhausting the stack

  [[noreturn]] void fail(const QString& reason) const {
    // The texts go into one arg call; in a chain, a '%1' inside the filter text would itself be
    // replaced. The position counts from 1 and is the start of the current token.
    raise(QStringLiteral("Filter '%1': %2 at position %3")
              .arg(fText, reason, QString::number(fTokPos + 1)));
  }

  QString describe() const {
    switch (fTok) {
      case End:
        return QStringLiteral("end of filter");
      case String:
        return QStringLiteral("text '%1'").arg(fTokText);
      default:
        return QStringLiteral("'%1'").arg(fTokText);
    }
  }

  bool isKeyword(const char16_t* word) const {
    return fTok == Ident && fTokText.compare(QStringView(word), Qt::CaseInsensitive) == 0;
  }

  // A digit, or a point or sign that a digit (or a point and a digit) follows.
  bool startsNumber(qsizetype i) const {
    const auto digitAt = [&](qsizetype k) {
      return k < fText.size() && fText[k] >= u'0' && fText[k] <= u'9';
    };
    // Lets "-5", ".5" and "-.5" start a number, while a sign before anything else is left to fail
    // as an unexpected character.
    if (i < fText.size() && (fText[i] == u'-' || fText[i] == u'+')) ++i;
    if (i < fText.size() && fText[i] == u'.') ++i;
    return digitAt(i);
  }

  void next() {
    const qsizetype n = fText.size();
    while (fPos < n && fText[fPos].isSpace()) ++fPos;
    fTokPos = fPos;
    fTokText.clear();
    if (fPos >= n) {
      fTok = End;
      return;
    }
    const QChar c = fText[fPos];
    const auto isDigit = [&](qsizetype i) { return i < n && fText[i] >= u'0' && fText[i] <= u'9'; };
    if (c.isLetter() || c == u'_') {
      while (fPos < n && (fText[fPos].isLetterOrNumber() || fText[fPos] == u'_')) ++fPos;
      fTok = Ident;
    } else if (startsNumber(fPos)) {
      // The sign belongs to the number, and exponents are not read: "1e5" gives the number 1 and
      // the word e5.
      if (c == u'-' || c == u'+') ++fPos;
      while (isDigit(fPos)) ++fPos;
      if (fPos < n && fText[fPos] == u'.') {
        ++fPos;
        while (isDigit(fPos)) ++fPos;
      }
      fTok = Number;
    } else if (c == u'\'') {
      ++fPos;
      for (;;) {
        if (fPos >= n) {
          fail(QStringLiteral("the text that begins here has no closing quote"));
        }
        if (fText[fPos] == u'\'') {
          // A doubled quote stands for one: 'it''s' yields it's.
          if (fPos + 1 < n && fText[fPos + 1] == u'\'') {
            fTokText += u'\'';
            fPos += 2;
            continue;
          }
          ++fPos;
          break;
        }
        fTokText += fText[fPos++];
      }
      fTok = String;
      // Returns early because fTokText already holds the unescaped text, which the assignment at
      // the end would overwrite with the quoted source.
      return;
    } else if (c == u'(' || c == u')' || c == u',') {
      ++fPos;
      fTok = c == u'(' ? LParen : (c == u')' ? RParen : Comma);
    } else if (c == u'=' || c == u'<' || c == u'>') {
      ++fPos;
      if (c != u'=' && fPos < n && (fText[fPos] == u'=' || (c == u'<' && fText[fPos] == u'>')))
        ++fPos;
      fTok = CompareOp;
    } else {
      fail(QStringLiteral("unexpected character '%1'").arg(c));
    }
    fTokText = fText.mid(fTokPos, fPos - fTokPos);
  }

  void enter() {
    if (++fDepth > kMaxDepth) fail(QStringLiteral("the filter is nested too deeply"));
  }

  // Each operand is parsed one level down, so "and" binds tighter than "or": A = 1 or B = 2 and C
  // = 3 becomes Or(A = 1, And(B = 2, C = 3)). A single operand comes back without a wrapping node.
  std::unique_ptr<FilterNode> parseOr() {
    auto first = parseAnd();
    if (!isKeyword(u"or")) return first;
    auto node = std::make_unique<FilterNode>();
    node->kind = FilterNode::Or;
    node->kids.push_back(std::move(first));
    while (isKeyword(u"or")) {
      next();
      node->kids.push_back(parseAnd());
    }
    return node;
  }

  std::unique_ptr<FilterNode> parseAnd() {
    auto first = parseNot();
    if (!isKeyword(u"and")) return first;
    auto node = std::make_unique<FilterNode>();
    node->kind = FilterNode::And;
    node->kids.push_back(std::move(first));
    while (isKeyword(u"and")) {
      next();
      node->kids.push_back(parseNot());
    }
    return node;
  }

  std::unique_ptr<FilterNode> parseNot() {
    // Nested parentheses and repeated "not" both come back through parseNot, so counting in this
    // one place bounds the recursion of the parser and, through the depth of the tree, that of
    // evaluate.
    enter();
    std::unique_ptr<FilterNode> result;
    if (isKeyword(u"not")) {
      next();
      result = std::make_unique<FilterNode>();
      result->kind = FilterNode::Not;
      // Recurses into parseNot rather than parseOr, so "not" covers only the next condition: not A
      // = 1 and B = 2 means (not A = 1) and B = 2.
      result->kids.push_back(parseNot());
    } else if (fTok == LParen) {
      next();
      result = parseOr();
      if (fTok != RParen) fail(QStringLiteral("')' expected instead of %1").arg(describe()));
      next();
    } else {
      result = parseCondition();
    }
    --fDepth;
    return result;
  }

  std::unique_ptr<FilterNode> parseCondition() {
    auto left = parseOperand();
    auto node = std::make_unique<FilterNode>();
    if (fTok == CompareOp) {
      node->kind = FilterNode::Compare;
      // Must be read before next() replaces fTokText. The scanner builds just six operators, so
      // what remains for the last branch is >=.
      node->op = fTokText == u"="    ? FilterNode::Eq
                 : fTokText == u"<>" ? FilterNode::Ne
                 : fTokText == u"<"  ? FilterNode::Lt
                 : fTokText == u">"  ? FilterNode::Gt
                 : fTokText == u"<=" ? FilterNode::Le
                                     : FilterNode::Ge;
      next();
      node->kids.push_back(std::move(left));
      node->kids.push_back(parseOperand());
      return node;
    }
    if (isKeyword(u"not")) {
      // This is the "not" behind the operand, as in Name not like 'A%'; a leading one was already
      // taken by parseNot and has its own node.
      node->negate = true;
      next();
      if (!isKeyword(u"like") && !isKeyword(u"in"))
        fail(QStringLiteral("'like' or 'in' expected instead of %1").arg(describe()));
    }
    if (isKeyword(u"like")) {
      next();
      node->kind = FilterNode::Like;
      node->kids.push_back(std::move(left));
      node->kids.push_back(parseOperand());
      return node;
    }
    if (isKeyword(u"in")) {
      next();
      node->kind = FilterNode::In;
      node->kids.push_back(std::move(left));
      if (fTok != LParen) fail(QStringLiteral("'(' expected instead of %1").arg(describe()));
      do {
        // Skips the '(' on the first pass and a comma on later ones. An operand must follow each
        // time, so an empty list and a trailing comma are refused.
        next();
        node->kids.push_back(parseOperand());
      } while (fTok == Comma);
      if (fTok != RParen) fail(QStringLiteral("')' expected instead of %1").arg(describe()));
      next();
      return node;
    }
    fail(QStringLiteral("a comparison expected instead of %1").arg(describe()));
  }

  std::unique_ptr<FilterNode> parseOperand() {
    auto node = std::make_unique<FilterNode>();
    switch (fTok) {
      case Ident: {
        static const char16_t* const kKeywords[] = {u"and", u"or", u"not", u"like", u"in"};
        for (const char16_t* word : kKeywords)
          if (isKeyword(word))
            fail(QStringLiteral("a field or value expected instead of %1").arg(describe()));
        node->kind = FilterNode::Field;
        // The name is looked up once, so an unknown field fails at parse time even if the table
        // has no rows.
        node->column = fTable.FieldIndex(fTokText);
        if (node->column < 0) fail(QStringLiteral("field '%1' not found").arg(fTokText));
        node->type = fTable.FieldDefAt(node->column).type;
        break;
      }
      case String:
        node->literal.kind = FilterValue::Text;
        node->literal.text = fTokText;
        break;
      case Number:
        if (!textAsNumber(fTokText, node->literal))
          fail(QStringLiteral("the number %1 is out of range").arg(fTokText));
        break;
      default:
        fail(QStringLiteral("a field or value expected instead of %1").arg(describe()));
    }
    next();
    return node;
  }

  const QString& fText;
  const MemTable& fTable;
  qsizetype fPos = 0;
  Token fTok = End;
  qsizetype fTokPos = 0;
  QString fTokText;  // the token as written; a quoted text without its quotes
  int fDepth = 0;
};

}  // namespace

// --- MemField ---------------------------------------------------------------------------------

const QString& MemField::FieldName() const {
  // The reference points into the table's field list, so it holds only until fields are added or
  // cleared.
  return fTable->fFields.at(size_t(fColumn)).name;
}

FieldType MemField::DataType() const {
  return fTable->fFields.at(size_t(fColumn)).type;
}

// A field knows its table and column but no row, so one MemField can be kept across Next() and
// reads whichever row is current. Without a current row checkCurrent raises.
QVariant MemField::Value() const {
  fTable->checkCurrent();
  return fTable->fRows.at(size_t(fTable->storedRow(fTable->fCurrent))).at(size_t(fColumn));
}

bool MemField::IsNull() const {
  return Value().isNull();
}

// Null reads as an empty text here, and as zero, false or empty bytes in the getters below; a
// caller that must tell the two apart asks IsNull.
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
  // The value is read at 64 bits first, so one that does not fit, such as 3000000000, raises
  // instead of wrapping.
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
  // Stores the value in the column's own type, which the getters, fieldValue and ToJson rely on;
  // if the conversion raises, the old value stays. The filter is not run again, so a changed row
  // stays visible until applyFilter next runs.
  fTable->fRows[size_t(fTable->storedRow(fTable->fCurrent))][size_t(fColumn)] =
      convertTo(value, DataType(), FieldName());
}

void MemField::Clear() {
  SetValue(QVariant());
}

// --- MemTable ---------------------------------------------------------------------------------

QString MemTable::TypeName(FieldType type) {
  switch (type) {
    case FieldType::String:
      return QStringLiteral("string");
    case FieldType::Integer:
      return QStringLiteral("integer");
    case FieldType::Float:
      return QStringLiteral("float");
    case FieldType::Boolean:
      return QStringLiteral("boolean");
    case FieldType::Blob:
      return QStringLiteral("blob");
  }
  return {};
}

void MemTable::AddField(const QString& name, FieldType type) {
  if (name.trimmed().isEmpty()) raise(QStringLiteral("A field needs a name"));
  if (HasField(name)) raise(QStringLiteral("Duplicate field name '%1'").arg(name));
  fFields.push_back({name, type});
  // Gives each existing row a null cell for the new column. A row must be as wide as fFields,
  // since cells are indexed by column.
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
  if (fCurrent < 0 || fCurrent >= RecordCount())
    raise(QStringLiteral("The table has no current row"));
}

void MemTable::SetRecNo(int row) {
  checkListIndex(row, RecordCount());
  fCurrent = row;
  fEof = false;
}

void MemTable::First() {
  // An empty table has no current row, marked by -1, and is at its end at once, so a loop over
  // First, Eof and Next runs zero times.
  fCurrent = IsEmpty() ? -1 : 0;
  fEof = IsEmpty();
}

// At the last row the cursor stays and only fEof changes, so after a full loop the last row is
// still current.
void MemTable::Next() {
  if (fCurrent + 1 < RecordCount())
    ++fCurrent;
  else
    fEof = true;
}

bool MemTable::Eof() const {
  return fEof || IsEmpty();
}

bool MemTable::Locate(const std::function<bool(MemTable&)>& match) {
  // The search begins with the current row itself. The cursor moves before each call so that match
  // can read the row through its fields; without a hit it rests on the last row with fEof set.
  for (int row = std::max(fCurrent, 0); row < RecordCount(); ++row) {
    fCurrent = row;
    fEof = false;
    if (match(*this)) return true;
  }
  if (!IsEmpty()) fCurrent = RecordCount() - 1;
  fEof = true;
  return false;
}

void MemTable::Append() {
  fRows.emplace_back(fFields.size());
  // Under a filter the new row is shown untested. If it were left out, fCurrent below would land
  // on another row, and values meant for the new one would overwrite it.
  if (fViewActive) fView.push_back(int(fRows.size()) - 1);
  fCurrent = RecordCount() - 1;
  fEof = false;
}

void MemTable::Delete() {
  checkCurrent();
  const int stored = storedRow(fCurrent);
  fRows.erase(fRows.begin() + stored);
  // fLoadedRows marks where appended rows begin and must move with them: with 5 loaded and 2
  // appended rows, deleting stored row 3 leaves 4 loaded, and the appended ones begin at 4.
  if (stored < fLoadedRows) --fLoadedRows;
  if (fViewActive) {
    fView.erase(fView.begin() + fCurrent);
    // The view holds stored positions, and those behind the deleted row have moved down by one: a
    // view of 1, 3, 6 with 3 deleted becomes 1, 5.
    for (int& row : fView)
      if (row > stored) --row;
  }
  // The row after the deleted one slides under the cursor. If the last was deleted, the cursor
  // steps back to the new last row, or to -1 when none is left.
  if (fCurrent >= RecordCount()) fCurrent = RecordCount() - 1;
  fEof = IsEmpty();
}

void MemTable::EmptyTable() {
  // Fields, filter text and fViewActive stay, so rows appended afterwards still go into an active
  // view.
  fRows.clear();
  fView.clear();
  fCurrent = -1;
  fLoadedRows = 0;
  fEof = true;
}

void MemTable::Clear() {
  EmptyTable();
  fFields.clear();
  fFilter.clear();  // its field names went with the fields
  fFiltered = false;
  fViewActive = false;
}

void MemTable::SetFilter(const QString& text) {
  // The new text takes effect at once; if it does not parse, the exception leaves the old filter
  // and view in force.
  if (fFiltered)
    applyFilter(text, true);
  else
    fFilter = text;  // checked when filtering is switched on, as the run-time library does
}

void MemTable::SetFiltered(bool on) {
  // Parses and evaluates again even if filtering is already on, so this also refreshes the view
  // after edits. text then refers to fFilter itself, and its assignment in applyFilter changes
  // nothing.
  applyFilter(fFilter, on);
}

void MemTable::applyFilter(const QString& text, bool on) {
  std::vector<int> view;
  std::unique_ptr<FilterNode> condition;
  if (on) condition = FilterParser(text, *this).Parse();  // raises before anything changed
  if (condition) {
    for (size_t row = 0; row < fRows.size(); ++row)
      if (evaluate(*condition, fRows[row]) == Truth::True) view.push_back(int(row));
  }
  fFilter = text;
  fFiltered = on;
  // An empty filter parses to no condition: filtering counts as on, but without a view all rows
  // show.
  fViewActive = condition != nullptr;
  fView = std::move(view);
  // The old cursor position counted rows of the previous view, so it means nothing in the new one.
  First();
}

const QVariant& MemTable::Cell(int row, int column) const {
  checkListIndex(row, RecordCount());
  checkListIndex(column, FieldCount());
  return fRows[size_t(storedRow(row))][size_t(column)];
}

void MemTable::SetCell(int row, int column, const QVariant& value) {
  checkListIndex(row, RecordCount());
  checkListIndex(column, FieldCount());
  fRows[size_t(storedRow(row))][size_t(column)] =
      convertTo(value, fFields[size_t(column)].type, fFields[size_t(column)].name);
}

QJsonObject MemTable::ToJson(bool onlyAppended) const {
  QJsonArray fields;
  for (const FieldDef& f : fFields)
    fields.append(
        QJsonObject{{QStringLiteral("name"), f.name}, {QStringLiteral("type"), TypeName(f.type)}});
  QJsonArray rows;
  // Runs over the stored rows and not the view, so rows hidden by a filter are written too. With
  // onlyAppended it starts at fLoadedRows, which leaves out edits to loaded rows.
  for (size_t r = onlyAppended ? size_t(fLoadedRows) : 0; r < fRows.size(); ++r) {
    QJsonArray row;
    for (size_t c = 0; c < fFields.size(); ++c) {
      const QVariant& v = fRows[r][c];
      if (v.isNull()) {
        row.append(QJsonValue::Null);
        continue;
      }
      switch (fFields[c].type) {
        case FieldType::String:
          row.append(v.toString());
          break;
        case FieldType::Integer:
          row.append(v.toLongLong());
          break;
        case FieldType::Float:
          row.append(v.toDouble());
          break;
        case FieldType::Boolean:
          row.append(v.toBool());
          break;
        case FieldType::Blob:
          // JSON has no byte type, so the bytes travel as Base64 text, and FromJson knows from the
          // field type that it must decode them.
          row.append(QString::fromLatin1(v.toByteArray().toBase64()));
          break;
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
  // Fills a local table, so a bad document ends in an exception and never in a half-filled table.
  // Fields are read first because a row is a plain array whose cells match the fields by position.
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
  if (!rows.isUndefined() && !rows.isArray())
    raise(QStringLiteral("Table: \"rows\" must be an array"));
  for (const QJsonValue& r : rows.toArray()) {
    // The exact width is required, which keeps cells.at(c) below in range. The message counts from
    // 1; badCell needs no + 1 because its row has already been added.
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
          // The abort option matters: by default the decoder skips invalid characters and would
          // return other bytes without an error.
          const auto decoded = QByteArray::fromBase64Encoding(
              cell.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
          if (!decoded) badCell();
          row[size_t(c)] = *decoded;
          break;
        }
      }
    }
  }
  // Rows added from now on lie behind this mark and are what ToJson writes for onlyAppended.
  table.fLoadedRows = table.RecordCount();
  table.First();
  return table;
}

MemTable MemTable::FromJsonText(const QByteArray& text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  // Syntax is judged first so that the message can name the offset; FromJson then checks the
  // structure.
  if (error.error != QJsonParseError::NoError)
    raise(QStringLiteral("Table: malformed JSON at offset %1: %2")
              .arg(error.offset)
              .arg(error.errorString()));
  if (!doc.isObject()) raise(QStringLiteral("Table: the JSON text must be an object"));
  return FromJson(doc.object());
}
