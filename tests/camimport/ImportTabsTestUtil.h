#pragma once

#include "platform/UserFormat.h"

#include <QString>

// A number text as the user's locale writes it: the tests run with a decimal point and again under
// a decimal-comma locale.
inline QString loc(QString s) {
  s.replace(u'.', userFormat().DecimalSeparator);
  return s;
}
