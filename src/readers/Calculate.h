#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Tcalculate;

// Asked for an operand that is neither a number nor a known variable; value starts at 0.
using TFindVariableEvent =
    std::function<void(Tcalculate& Sender, const QString& name, long double& value)>;
// Asked for a function call; params holds the argument texts, first argument first.
using TFindFunctionEvent = std::function<void(
    Tcalculate& Sender, const QString& name, const QStringList& params, long double& value)>;

// Evaluates the arithmetic of aperture macros as text: every intermediate result is turned back
// into text of 15 significant digits before the next operation uses it, which the readers' results
// depend on. Variables are Name=Value lines whose values are expressions, evaluated at each use.
// Errors raise Exception with the texts callers and users know.
class Tcalculate {
public:
  Tcalculate() = default;

  // The value of expression formatted with a FormatFloat pattern ("0.#########"). "name=expr"
  // also stores the answer under name; every answer is stored under "_ANS".
  QString GetCustom(const QString& expression, const QString& format);
  int32_t GetInt(const QString& expression);  // halves away from zero
  long double GetMoney(const QString& expression);
  QString GetPercent(const QString& expression);  // "12.50%" for 12.5: the value is not scaled

  const QStringList& memory() const { return FMemory; }
  void setMemory(const QStringList& lines) { FMemory = lines; }
  const TFindVariableEvent& OnFindVariable() const { return FOnFindVariable; }
  void SetOnFindVariable(TFindVariableEvent handler) { FOnFindVariable = std::move(handler); }
  const TFindFunctionEvent& OnFindFunction() const { return FOnFindFunction; }
  void SetOnFindFunction(TFindFunctionEvent handler) { FOnFindFunction = std::move(handler); }

  // Parentheses, argument lists and variables that refer to variables each nest one level; past
  // this the expression is refused instead of exhausting the stack.
  static constexpr int kMaxNesting = 256;
  // Whole-number powers up to this are multiplied out, as the readers always did; larger ones
  // would take as many steps as the exponent, so they go through the library's power function.
  static constexpr int kMaxMultipliedExponent = 64;

private:
  QString reduce(const QString& text);
  QString applyOperator(const QString& left, QChar op, const QString& right);
  long double operandValue(const QString& text);
  QString functionValue(const QString& name, const QStringList& params);

  TFindVariableEvent FOnFindVariable;
  TFindFunctionEvent FOnFindFunction;
  QStringList FMemory;
  QStringList FUndefined;             // the chain of operands being worked out: finds circles
  QList<QStringList> FParams = {{}};  // argument texts; one list per call being made
  int current_pos = 1;                // 1-based, in the text being cut into tokens
  int fNesting = 0;
};
