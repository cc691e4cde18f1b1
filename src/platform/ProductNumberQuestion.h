#pragma once

#include <QString>

// A product number asked for under the caption with the proposed one shown (through the text
// question of Messages.h): the trimmed answer, empty when the user cancels or enters none.
QString AskProductNumber(const QString& caption, const QString& proposed);
