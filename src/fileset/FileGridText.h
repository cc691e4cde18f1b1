#pragma once

// The text helpers of automatic linking, exposed for their tests.

#include <QString>
#include <QStringList>

class TImportFile;

// The first run of digits; "" when there is none.
QString FirstNumber(const QString& s);
// Every run of digits, in order.
QStringList NumberGroups(const QString& s);
// Two numbers from 1 to 60 (of at most 5 digits) in the text give the file's drill span.
bool FindDrillSpan(const QString& s, TImportFile& f);
// Without the symbols at both ends, and without runs of two or more equal symbols.
QString TrimSymbols(const QString& s);
// A read-me line without the words that say nothing about the layer and without long numbers.
QString StripReadMeNoise(const QString& s);
