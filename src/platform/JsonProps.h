#pragma once

#include <QString>

#include <cstdint>

class JsonReader;
class JsonWriter;

// What every JSON format of ours does the same way: how a Boolean property is read, how a
// property of each basic type is written, and how a free text becomes an identifier.

// Reads the next value: true only for the JSON literal true. A string "true", a number or null
// gives false. An object or array value is passed over whole, so that its members are never
// taken for members of the object being read.
bool ReadJsonBool(JsonReader& r);

// The name, then the value, as the next member of the current object.
void WriteJsonProp(JsonWriter& w, const QString& name, bool value);
void WriteJsonProp(JsonWriter& w, const QString& name, int32_t value);
// A single-precision value is rounded to four decimals in two half-even steps (to 1/10^8, then
// to 1/10^4), so that the float's binary noise never reaches the text: 1.6f writes as 1.6.
void WriteJsonProp(JsonWriter& w, const QString& name, float value);
void WriteJsonProp(JsonWriter& w, const QString& name, double value);
void WriteJsonProp(JsonWriter& w, const QString& name, const QString& value);
void WriteJsonProp(JsonWriter& w, const QString& name, const char* value) = delete;
// The rounding of the float overload, for callers and tests: the value written.
double RoundSingleForJson(float value);

// An identifier-safe text: letters reduced to their ASCII base letter (é to e, ø to o), blanks
// to "_", only A-Z, a-z, 0-9, "-" and "_" kept.
QString SanitizeIdentifier(const QString& text);
