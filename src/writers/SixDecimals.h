#pragma once

#include <QByteArray>

// Appends v as FormatFloat writes it with "0.0#####" (keepOneDecimal) or "0.######": the value
// taken to 15 significant digits, rounded half away from zero to six decimals, in the invariant
// format. The writers of big drawings and models format millions of numbers this way without
// going through QString.
void appendSixDecimals(QByteArray& out, double v, bool keepOneDecimal);
