#include "specs/ProdSpecFields.h"

#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <QLineEdit>

QString userFloat(const QString& pattern, double v) { return FormatFloat(pattern, v, userFormat()); }

double readUserFloat(const QLineEdit* e, double def) {
  double v = 0;
  return TryUserStrToFloat(e->text(), v, userFormat()) ? v : def;
}

int32_t readUserInt(const QLineEdit* e, int32_t def) {
  int32_t v = 0;
  return TryStrToInt(e->text().trimmed(), v) ? v : def;
}
