#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <string>

// Numbers in files and in the server's texts always use the invariant "en-US" format (decimal
// point, no grouping), never the user's locale. These keep the run-time library's semantics,
// which stored files and peers rely on.

// Banker's rounding: halves go to the even neighbour (Round(2.5) == 2, Round(-1.5) == -2).
// Raises EInvalidOp for NaN and EIntOverflow when the result does not fit.
int64_t Round(double v);
// Toward zero, with the same errors as Round.
int64_t Trunc(double v);

// A FormatFloat pattern such as "0.0##", "0.00%", "#,##0.00", "0" or "0.000E+00": '0' is a
// required digit, '#' an optional one, ',' anywhere asks for thousands separators, "E+"/"E-"
// followed by '0's gives scientific form, text in quotes and any other character (also '%', which
// does not scale the value) are copied; up to three sections "positive;negative;zero". Halves
// round away from zero. NaN and infinities give "NAN", "INF", "-INF"; values of 10^18 and more give
// FloatToStr. A pattern of "" gives FloatToStr.
QString FormatFloat(const QString& pattern, double v);

// The run-time library's Format for the conversions the program uses: %d, %s, %f (2 decimals
// unless a precision is given), %g, %e, %x, %n, %%, with an index ("%1:s"), width, precision
// ('*' takes them from the arguments) and '-' alignment. Arguments are taken in order; a missing
// argument, a string for a number, a number for %s or a float for %d/%x raises EConvertError.
// An integer for %f/%g/%e/%n is taken as its value.
class FormatArg {
public:
  FormatArg(int v) : fKind(Kind::Int), fInt(v) {}
  FormatArg(long v) : fKind(Kind::Int), fInt(v) {}
  FormatArg(long long v) : fKind(Kind::Int), fInt(v) {}
  FormatArg(unsigned v) : fKind(Kind::Int), fInt(v) {}
  FormatArg(double v) : fKind(Kind::Float), fFloat(v) {}
  FormatArg(const QString& v) : fKind(Kind::String), fString(v) {}
  FormatArg(const char* v) : fKind(Kind::String), fString(QString::fromUtf8(v)) {}

  enum class Kind { Int, Float, String };
  Kind kind() const { return fKind; }
  int64_t toInt() const { return fInt; }
  double toFloat() const { return fFloat; }
  const QString& toString() const { return fString; }

private:
  Kind fKind;
  int64_t fInt = 0;
  double fFloat = 0;
  QString fString;
};
QString Format(const QString& format, std::initializer_list<FormatArg> args);

// Up to 15 significant digits, shortest form, exponent form ("1E20", "1.5E-7") outside the
// range the run-time library prints plainly.
QString FloatToStr(double v);

// Appends value / 10^scale as FormatFloat does with the pattern "0." followed by minDecimals
// zeros and (maxDecimals - minDecimals) "#" (e.g. "0.0##"): rounded half away from zero, no sign
// when it rounds to zero. Exact integer arithmetic without temporary strings, for writers that
// print millions of coordinates; the text is FormatFloat's for |value| below 10^15 (beyond, it
// defers to FormatFloat). scale 0..18, 0 <= minDecimals <= maxDecimals <= 18.
void appendScaledDecimal(QString& out, int64_t value, int scale, int minDecimals,
                         int maxDecimals);
// The same, for text built as bytes.
void appendScaledDecimal(std::string& out, int64_t value, int scale, int minDecimals,
                         int maxDecimals);
void appendScaledDecimal(QByteArray& out, int64_t value, int scale, int minDecimals,
                         int maxDecimals);

// Decimal point only; leading and trailing blanks are allowed; raises EConvertError with
// "'text' is not a valid floating point value" / "'text' is not a valid integer value".
double StrToFloat(const QString& s);
double StrToFloatDef(const QString& s, double def);
bool TryStrToFloat(const QString& s, double& v);
bool TryStrToFloat(QStringView s, double& v);  // the same, without copying the text
int32_t StrToInt(const QString& s);  // also accepts "$1F" and "0x1F" hexadecimal
int32_t StrToIntDef(const QString& s, int32_t def);
bool TryStrToInt(const QString& s, int32_t& v);
bool TryStrToInt(QStringView s, int32_t& v);
int64_t StrToInt64(const QString& s);
int64_t StrToInt64Def(const QString& s, int64_t def);
bool TryStrToInt64(const QString& s, int64_t& v);
QString IntToStr(int64_t v);
