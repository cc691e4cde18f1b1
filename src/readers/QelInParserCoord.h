#pragma once

// The number format of a Gerber or drill file: unit, digit counts, zero omission and
// incremental mode, and the decoding of coordinate texts into millimetres and nanometres.

#include "geometry/QelBase.h"  // TQelPoint is passed by value

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <cstdint>

// The order is compared by the readers: keep it.
enum TUoM : uint8_t { ipuUndef, ipuInch, ipuMM, ipuMil, ipuUM };

// A value record: the reader holds one and passes it by reference, so a format widened while
// reading stays widened for the rest of the file.
struct TCoord {
  bool Incr = false;  // values are added to the previous position
  TUoM UoM = ipuUndef;
  bool Zeros = false;  // true: trailing zeros left out (padded on the right)
  int32_t Dig = 0;     // integer digits; 0 = not defined
  int32_t Dec = 0;     // decimal digits; 0 = not defined
  int32_t Fmt = 0;     // the drill-plotter format family; 0 elsewhere
  bool IsApt = false;  // aperture modifiers: always plain decimal numbers

  void Init() { *this = TCoord(); }
  int32_t Digits() const;
  QString FsCmd() const;
  // The text of an MO, FS or "%%" format statement, without its "%" delimiters.
  void ApplyCommand(const QString& statement);
  double GetMMVal(QStringView text, bool drillData);
  int32_t GetQelVal(QStringView text);
  // A word such as "X12345": its letter selects which reference coordinate an incremental value
  // is added to.
  int32_t GetCoordinate(QStringView word, TQelPoint reference, bool drillData);
  // The same, for a word read straight from a file's bytes.
  int32_t GetCoordinate(QLatin1String word, TQelPoint reference, bool drillData);

private:
  // The usual coordinate in one pass, from UTF-16 or single-byte text: an optional sign and no
  // more digits than the format has. False where the general reading is needed.
  template <typename Char>
  bool plainValue(const Char* text, qsizetype size, double& value) const;
  int32_t toCoordinate(QChar letter, double millimetres, TQelPoint reference) const;
  // A value in the file's unit in millimetres, refused beyond the largest coordinate.
  double toMillimetres(double value) const;
};
