#include "readers/Calculate.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

// Readable failure output.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kMacroPattern = QStringLiteral("0.#########");

// The message of the Exception that evaluating raises, or "no error: <value>".
QString outcome(Tcalculate& calc,
                const QString& expression,
                const QString& pattern = kMacroPattern) {
  try {
    return QStringLiteral("no error: ") + calc.GetCustom(expression, pattern);
  } catch (const Exception& e) {
    return e.Message();
  }
}

}  // namespace

TEST(Calculate, Values) {
  // clang-format off
  const struct { const char* expression; const char* memory; const char* pattern; const char* value; } rows[] = {
      {"2+3*4",          "", "0.#########", "14"},
      {"(2+3)*4",        "", "0.#########", "20"},
      {"-2^2",           "", "0.#########", "4"},   // the minus belongs to the number
      {"2*-3",           "", "0.#########", "-6"},
      {"5--3",           "", "0.#########", "8"},
      {"2^3^2",          "", "0.#########", "64"},  // one level associates to the left
      {"8/2*2",          "", "0.#########", "8"},
      {"2-3-4",          "", "0.#########", "-5"},
      {"7%3",            "", "0.#########", "1"},
      {"-7%3",           "", "0.#########", "-1"},  // the sign of the left operand
      {"7.6%3",          "", "0.#########", "2"},   // 8 mod 3
      {"(3+4",           "", "0.#########", "7"},   // a missing ")" is accepted
      {"3)+4",           "", "0.#########", "3"},   // an outer ")" ends the expression
      {"1,2",            "", "0.#########", "1"},
      {" 2 *\t3\r\n",    "", "0.#########", "6"},
      {"((((1+1))))*2",  "", "0.#########", "4"},
      {"2^-2",           "", "0.#########", "0.25"},
      {"2^0",            "", "0.#########", "1"},
      {"4^0.5",          "", "0.#########", "2"},   // through the logarithm
      {"1.5E2+1",        "", "0.#########", "151"},
      // Every intermediate result is 15 significant digits of text.
      {"(1/3)*3",        "", "",            "0.999999999999999"},
      {"(1/3)*3",        "", "0.#########", "1"},
      {"0-$1",           "$1=2", "0.#########", "-2"},
      {"$2+1",           "$1=0.5\n$2=$1*2", "0.#########", "2"},
      {"$A*2",           "$a=(1+2)", "0.#########", "6"},  // names compare without case
      {"$1+$1",          "$1=1\n$1=5", "0.#########", "2"},  // the first line of a name wins
      {"1^1000000000",   "", "0.#########", "1"},
      {"0.5^100",        "", "0",           "0"},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.expression);
    Tcalculate calc;
    if (*r.memory) calc.setMemory(QString::fromLatin1(r.memory).split(u'\n'));
    EXPECT_EQ(outcome(calc, QString::fromLatin1(r.expression), QString::fromLatin1(r.pattern)),
              QStringLiteral("no error: ") + QString::fromLatin1(r.value));
  }
}

TEST(Calculate, Errors) {
  // clang-format off
  const struct { const char* expression; const char* memory; const char* message; } rows[] = {
      {"1/0",          "", "Division by zero : 1/0"},
      {"1%0",          "", "Division by zero : 1/0"},
      {"2/(1-1)",      "", "Division by zero : 2/0"},
      {"1%0.3",        "", "Division by zero"},  // zero only once rounded
      {"=5",           "", "Variable Empty"},
      {"2 x 3",        "", "Variable Undefined : 2x3"},
      {"+3",           "", "Variable Undefined : +\n3"},
      {"-$1",          "$1=2", "Variable Undefined : -$1"},
      {"sin(1)",       "", "Function Undefined : sin"},
      {"$1",           "$1=$2+0\n$2=$1+0", "Circular dependency found: $1"},
      {"$2+1",         "$1=0.5\n$2=$1", "'$1' is not a valid floating point value"},
      {"5+",           "", "Missing operand : 5+"},
      {"1e-1",         "", "Variable Undefined : 1e"},  // "-" cuts a written exponent
      {"(-8)^0.5",     "", "Invalid floating point operation"},
      {"0^-2",         "", "Division by zero"},
      // Beyond what the readers can hold: refused with a message instead of 'INF' as a name.
      {"2^1000000000", "", "Numeric overflow : 2^1000000000"},
      {"1E300*1E300",  "", "Numeric overflow : 1E300*1E300"},
      {"1e400",        "", "Numeric overflow : 1e400"},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.expression);
    Tcalculate calc;
    if (*r.memory) calc.setMemory(QString::fromLatin1(r.memory).split(u'\n'));
    EXPECT_EQ(outcome(calc, QString::fromLatin1(r.expression)), QString::fromLatin1(r.message));
  }
}

TEST(Calculate, NestingIsBounded) {
  const QString limit = QStringLiteral("Expression nested too deeply (more than 256 levels)");
  const QString deep = QString(100000, u'(') + u'1' + QString(100000, u')');
  Tcalculate calc;
  EXPECT_EQ(outcome(calc, deep), limit);
  EXPECT_EQ(outcome(calc, QStringLiteral("1") + QStringLiteral(",1").repeated(100000)), limit);
  // A chain of variables nests as well.
  QStringList chain;
  for (int i = 0; i < 1000; ++i) chain << QStringLiteral("$%1=$%2+1").arg(i).arg(i + 1);
  chain << QStringLiteral("$1000=0");
  Tcalculate chained;
  chained.setMemory(chain);
  EXPECT_EQ(outcome(chained, QStringLiteral("$0")), limit);
  // Just inside the limit still works.
  const QString fine = QString(200, u'(') + u'1' + QString(200, u')');
  Tcalculate ok;
  EXPECT_EQ(outcome(ok, fine), QStringLiteral("no error: 1"));
}

TEST(Calculate, LongFlatExpressionsAreLinear) {
  // 200,000 terms: a reduction that rescanned from the start per operator would take minutes.
  Tcalculate calc;
  EXPECT_EQ(outcome(calc, QStringLiteral("1") + QStringLiteral("+1").repeated(199999),
                    QStringLiteral("0")),
            QStringLiteral("no error: 200000"));
}

TEST(Calculate, MemoryKeepsAnswers) {
  Tcalculate calc;
  calc.setMemory({QStringLiteral("$1=2")});
  EXPECT_EQ(calc.GetCustom(QStringLiteral("$4=$1*3"), kMacroPattern), "6");
  EXPECT_EQ(calc.memory(), QStringList({"$1=2", "_ANS=6", "$4=6"}));
  EXPECT_EQ(calc.GetCustom(QStringLiteral("$4+_ANS"), kMacroPattern), "12");
  EXPECT_EQ(calc.memory(), QStringList({"$1=2", "_ANS=12", "$4=6"}));
  EXPECT_EQ(calc.GetCustom(QStringLiteral("$1=$1+1"), kMacroPattern), "3");  // replaces the line
  EXPECT_EQ(calc.memory(), QStringList({"$1=3", "_ANS=3", "$4=6"}));
}

TEST(Calculate, FailuresLeaveTheChainBehind) {
  // A failure other than an undefined name leaves the names being worked out, so using one of
  // them again on the same evaluator reports a circle; an undefined name clears them.
  Tcalculate calc;
  calc.setMemory({QStringLiteral("$1=1/0")});
  EXPECT_EQ(outcome(calc, QStringLiteral("$1+1")), "Division by zero : 1/0");
  EXPECT_EQ(outcome(calc, QStringLiteral("$1+1")), "Circular dependency found: $1");
  EXPECT_EQ(outcome(calc, QStringLiteral("$9")), "Variable Undefined : $9");
  EXPECT_EQ(outcome(calc, QStringLiteral("1+1")), "no error: 2");
}

TEST(Calculate, Conversions) {
  Tcalculate calc;
  EXPECT_EQ(calc.GetInt(QStringLiteral("7/2")), 4);
  EXPECT_EQ(calc.GetInt(QStringLiteral("-7/2")), -4);
  EXPECT_DOUBLE_EQ(static_cast<double>(calc.GetMoney(QStringLiteral("1/3"))), 0.33);
  EXPECT_EQ(calc.GetPercent(QStringLiteral("12.5")), "12.50%");
  EXPECT_THROW(calc.GetInt(QStringLiteral("3000000000")), EConvertError);
}

TEST(Calculate, Handlers) {
  Tcalculate calc;
  QStringList asked;
  calc.SetOnFindVariable([&](Tcalculate&, const QString& name, long double& value) {
    asked << name;
    if (name == QLatin1String("width")) value = 2.5;
  });
  QList<QStringList> calls;
  calc.SetOnFindFunction(
      [&](Tcalculate&, const QString& name, const QStringList& params, long double& value) {
        calls << (QStringList(name) + params);
        for (const QString& p : params) value += p.toDouble();
      });
  EXPECT_EQ(calc.GetCustom(QStringLiteral("width*2+unknown"), kMacroPattern), "5");
  EXPECT_EQ(calc.GetCustom(QStringLiteral("left-right"), kMacroPattern), "0");
  EXPECT_EQ(asked, QStringList({"width", "unknown", "right", "left"}));  // the right operand first
  // Each call gets exactly its own arguments, also when one of them is a further call.
  EXPECT_EQ(calc.GetCustom(QStringLiteral("sum(add(1,2),3,4)*2"), kMacroPattern), "20");
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[0], QStringList({"add", "1", "2"}));
  EXPECT_EQ(calls[1], QStringList({"sum", "3", "3", "4"}));
}
