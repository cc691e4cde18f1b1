/*
 * Wraps InputQuery: a false result becomes an empty string, just as a blank answer does after
 * trimming.
 */
#include "platform/ProductNumberQuestion.h"

#include "platform/Messages.h"

QString AskProductNumber(const QString& caption, const QString& proposed) {
  TextRequest ask;
  ask.caption = caption;
  ask.prompt = QStringLiteral("Product number");
  ask.value = proposed;
  QString nr;
  return InputQuery(ask, nr) ? nr.trimmed() : QString();
}
