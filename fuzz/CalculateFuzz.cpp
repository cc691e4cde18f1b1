#include "platform/Exception.h"
#include "readers/Calculate.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// A macro's arithmetic from a customer's file: the first line is the expression, the lines after
// it fill the memory as "$n=value" lines do. Every outcome is a value or an Exception.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QStringList lines = text.split(QLatin1Char('\n'));
  const QString expression = lines.takeFirst();
  Tcalculate calc;
  calc.setMemory(lines);
  try {
    calc.GetCustom(expression, QStringLiteral("0.#########"));
  } catch (const Exception&) {
  }
  try {
    calc.GetInt(expression);  // the same evaluator again: a failure above may leave names behind
  } catch (const Exception&) {
  }
  return 0;
}
