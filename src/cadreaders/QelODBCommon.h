#pragma once

// What every ODB++ text file shares: comments, units, number conversion and record fields.

#include "readers/QelInParser.h"  // EParserException

#include <QString>
#include <QStringList>

#include <cstdint>

// Raised for jobs that cannot be read; the message starts "Unable to create ODB++ job: ".
struct EODBException : EParserException {
  using EParserException::EParserException;
};
[[noreturn]] void odbFail(const QString& what);

// Every line cut at its first "#" and trimmed; empty lines removed.
QStringList odbStripComments(const QStringList& lines);
// True when a line reads "U MM" or "UNITS=MM" (any case).
bool odbIsMetric(const QStringList& lines);

// Coordinates and text sizes: inch or millimetre numbers to nanometres. Symbol dimensions: mils or
// microns. Numbers use the decimal point whatever the user's locale; a number that is not one
// raises EConvertError, a result beyond 32 bits ERangeError (the features reader adds the layer
// and line to both).
int32_t odbCoord(const QString& text, bool metric);
int32_t odbSymbolSize(const QString& text, bool metric);
int32_t odbToNm(double value, double factor, const QString& text);

// A record's fields: the part before the first ";" split at every single blank (two blanks make
// an empty field). attributes, when given, gets the lines of the part after the ";".
QStringList odbFields(const QString& record, QStringList* attributes = nullptr);
// The first field of a line as the dispatch sees it: up to the first blank or ";".
QString odbRecordType(const QString& line);
// ODB++ angles are clockwise degrees, the board's counter-clockwise: a < 0 gives -a, else 360 - a.
double odbAngle(double a);
