#include "readers/Calculate.h"

#include "platform/Exception.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

bool isDelimiter(QChar c) {
  switch (c.unicode()) {
    case '%':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '/':
    case '^':
      return true;
    default:
      return false;
  }
}

bool isOperatorToken(const QString& token) {
  return token.size() == 1 && isDelimiter(token[0]);
}

// Blanks and line breaks may stand anywhere, also inside numbers ("1 000").
QString strip(const QString& text) {
  QString s;
  s.reserve(text.size());
  for (QChar c : text)
    if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t' && c != u'\f') s.append(c);
  qsizetype from = 0, to = s.size();
  while (from < to && s[from].unicode() <= ' ') ++from;
  while (to > from && s[to - 1].unicode() <= ' ') --to;
  return s.mid(from, to - from);
}

bool isDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// Sign, digits with an optional point and decimals, optional exponent; the point is always ".".
bool parseNumber(const QString& text, long double& value) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  qsizetype digits = 0;
  while (i < n && isDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == u'.') {
    ++i;
    while (i < n && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    qsizetype expDigits = 0;
    while (i < n && isDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  std::string ascii = text.toStdString();
  if (ascii[0] == '+') ascii.erase(0, 1);  // from_chars takes no plus sign
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  return ec == std::errc() && end == ascii.data() + ascii.size();
}

// The general form of at most 15 significant digits that every intermediate result takes.
QString toText(long double v, const QString& what) {
  const double d = static_cast<double>(v);
  if (std::isnan(d)) throw EInvalidOp();
  if (!std::isfinite(d)) throw Exception(QStringLiteral("Numeric overflow : ") + what);
  return FloatToStr(d);
}

// Rounded as the pattern "0" shows it: halves away from zero.
int64_t wholeNumber(long double v) {
  return StrToInt64(FormatFloat(QStringLiteral("0"), static_cast<double>(v)));
}

long double power(long double base, long double exponent, int maxMultiplied) {
  if (exponent != std::trunc(exponent) || std::fabs(exponent) > maxMultiplied)
    return std::pow(base, exponent);
  long double result = 1;
  for (int i = static_cast<int>(std::fabs(exponent)); i > 0; --i) result *= base;
  if (exponent < 0) {
    if (result == 0) throw EZeroDivide();
    result = 1 / result;
  }
  return result;
}

}  // namespace

QString Tcalculate::GetCustom(const QString& expression, const QString& format) {
  QString text = expression;
  QString name;
  const qsizetype eq = text.indexOf(u'=');
  if (eq >= 0) {
    name = text.left(eq);
    if (name.isEmpty()) throw Exception(QStringLiteral("Variable Empty"));
    text = text.mid(eq + 1);
  }
  current_pos = 1;
  fNesting = 0;
  FParams = {{}};
  text = strip(text);
  const QString result = reduce(text);
  const long double value = operandValue(result);
  toText(value, result);  // refuses what no pattern can show
  const QString answer = FormatFloat(format, static_cast<double>(value));
  NameValue::SetValue(FMemory, QStringLiteral("_ANS"), answer);
  if (!name.isEmpty()) NameValue::SetValue(FMemory, name, answer);
  return answer;
}

int32_t Tcalculate::GetInt(const QString& expression) {
  return StrToInt(GetCustom(expression, QStringLiteral("0")));
}

long double Tcalculate::GetMoney(const QString& expression) {
  return StrToFloat(GetCustom(expression, QStringLiteral("0.00")));
}

QString Tcalculate::GetPercent(const QString& expression) {
  return GetCustom(expression, QStringLiteral("0.00%"));
}

QString Tcalculate::reduce(const QString& text) {
  struct Level {
    int& nesting;
    explicit Level(int& n) : nesting(n) {
      if (++nesting > kMaxNesting)
        throw Exception(
            QStringLiteral("Expression nested too deeply (more than %1 levels)").arg(kMaxNesting));
    }
    ~Level() { --nesting; }
  } level(fNesting);

  const qsizetype size = text.size();
  const auto at = [&](qsizetype pos) { return text[pos - 1]; };  // 1-based
  QStringList tokens;
  while (current_pos <= size && at(current_pos) != u')') {
    QString& token = tokens.emplace_back();
    const qsizetype from = current_pos;
    while (current_pos <= size && !isDelimiter(at(current_pos))) ++current_pos;
    token = text.mid(from - 1, current_pos - from);
    if (current_pos > size) break;
    const QChar c = at(current_pos);
    if (c == u'(') {
      ++current_pos;
      if (current_pos >= 3 && !isDelimiter(at(current_pos - 2))) {
        // A call: its own argument list, so that a call inside an argument keeps to its own.
        FParams.append(QStringList());
        const QString first = reduce(text);
        QStringList params = FParams.takeLast();
        params.prepend(first);
        tokens.last() = functionValue(tokens.last(), params);
      } else {
        const QString group = reduce(text);
        tokens.last() = group;
      }
      ++current_pos;  // the ")", or past the end when it is missing
    } else if (c == u',') {
      ++current_pos;
      const QString argument = reduce(text);
      FParams.last().prepend(argument);
    } else if (c == u')') {
      break;
    } else {
      if (tokens.last().isEmpty()) tokens.removeLast();
      tokens.append(QString(c));
      ++current_pos;
    }
  }

  // A minus at the start or after an operator belongs to its operand: -2^2 is 4.
  for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i] == u"-" && (i == 0 || isOperatorToken(tokens[i - 1]))) {
      tokens.removeAt(i);
      tokens[i].prepend(u'-');
    }
  }

  // One sweep per precedence level, left to right. Equal to taking the leftmost operator each time,
  // without the quadratic cost on long expressions.
  static const QString kLevels[] = {QStringLiteral("^"), QStringLiteral("*/%"),
                                    QStringLiteral("+-")};
  for (const QString& ops : kLevels) {
    QStringList out;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
      const QString& token = tokens[k];
      if (out.isEmpty() || token.size() != 1 || !ops.contains(token[0])) {
        out.append(token);
        continue;
      }
      if (k + 1 >= tokens.size())
        throw Exception(QStringLiteral("Missing operand : ") + out.last() + token);
      out.last() = applyOperator(out.last(), token[0], tokens[k + 1]);
      ++k;
    }
    tokens = std::move(out);
  }
  return tokens.join(u'\n').trimmed();
}

QString Tcalculate::applyOperator(const QString& left, QChar op, const QString& right) {
  const QString what = left + op + right;
  const long double r = operandValue(right);
  if ((op == u'/' || op == u'%') && r == 0)
    throw Exception(QStringLiteral("Division by zero : ") + left + u'/' + right);
  const long double l = operandValue(left);
  long double v = 0;
  switch (op.unicode()) {
    case '+':
      v = l + r;
      break;
    case '-':
      v = l - r;
      break;
    case '*':
      v = l * r;
      break;
    case '/':
      v = l / r;
      break;
    case '^':
      v = power(l, r, kMaxMultipliedExponent);
      break;
    case '%': {
      const int64_t a = wholeNumber(l), b = wholeNumber(r);
      if (b == 0) throw EZeroDivide();
      v = b == -1 ? 0 : a % b;  // the sign of the left operand, as the readers' remainder had
      break;
    }
    default:
      throw Exception(QStringLiteral("Invalid Operation : ") + what);
  }
  return toText(v, what);
}

long double Tcalculate::operandValue(const QString& text) {
  if (FUndefined.contains(text, Qt::CaseInsensitive))
    throw Exception(QStringLiteral("Circular dependency found: ") + text);
  FUndefined.append(text);
  long double value = 0;
  if (parseNumber(text, value)) {
    // a literal
  } else if (const qsizetype line = NameValue::IndexOfName(FMemory, text); line >= 0) {
    const int saved = current_pos;
    current_pos = 1;
    const QString stored = strip(NameValue::ValueOf(FMemory[line]));
    value = StrToFloat(reduce(stored));
    current_pos = saved;
  } else if (FOnFindVariable) {
    FOnFindVariable(*this, text, value);
  } else {
    FUndefined.clear();
    throw Exception(QStringLiteral("Variable Undefined : ") + text);
  }
  FUndefined.removeLast();
  return value;
}

QString Tcalculate::functionValue(const QString& name, const QStringList& params) {
  if (!FOnFindFunction) throw Exception(QStringLiteral("Function Undefined : ") + name);
  long double value = 0;
  FOnFindFunction(*this, name, params, value);
  return toText(value, name + u'(' + params.join(u',') + u')');
}
