#pragma once

#include <QString>

#include <cstdint>

class QLineEdit;

// Number fields of the specification frames show and read numbers in the user's format.
QString userFloat(const QString& pattern, double v);
double readUserFloat(const QLineEdit* e, double def = 0);
int32_t readUserInt(const QLineEdit* e, int32_t def = 0);
