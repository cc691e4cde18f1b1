#pragma once

#include <QString>

#include <cstdint>

class QLineEdit;

// Number fields of the specification frames show and read numbers in the user's format.
QString userFloat(const QString& pattern, double v);
double readUserFloat(const QLineEdit* e, double def = 0);
int32_t readUserInt(const QLineEdit* e, int32_t def = 0);

// Opens a web page of the frames (manual pages, datasheets, addresses in product texts): http
// and https only; anything else, or an empty address, is refused with a message. True when opened.
bool OpenWebPage(const QString& url);
