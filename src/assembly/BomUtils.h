#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Texts found in customers' bills of materials: component values in the compact notation where an
// SI prefix or unit letter stands for the decimal point (4K7, 100n, 6V3, 0W25), tolerances, ratings,
// dielectric codes, package names, part-number guesses, BOM grid columns and designator ranges.
// Values are read and written in the user's number format, because they come from the user's own
// spreadsheets. Nothing here holds state.

// The no-value answer of TextToValue.
inline constexpr float kNoValue = -1234.0f;
// One range such as "R1-R99999999" in a customer's BOM would otherwise fill memory: larger ranges
// are left as one entry.
inline constexpr int kMaxDesignatorRange = 10000;

// Number and power-of-ten exponent of a value text ("4k7" is 4.7 and 3).
bool ParseScaledText(const QString& text, float& x, int& exponent);
// The value of a text, or kNoValue.
float TextToValue(const QString& text);
// The compact notation of x with the unit letter ("R", 4700 gives "4K7").
QString FormatScaledValue(const QString& unit, double x);

// The normalisers answer whether the text reads as such; s is only meaningful when they succeed.
// Value kinds: 0 plain number, 1 capacitance, 2 resistance, 3 inductance, 4 and 5 frequency.
bool NormaliseValue(const QString& text, QString& s, int kind);
bool NormaliseTolerance(const QString& text, QString& s);
bool NormaliseVoltage(const QString& text, QString& s);
bool NormaliseCurrent(const QString& text, QString& s);
bool NormalisePower(const QString& text, QString& s);
bool NormaliseTcr(const QString& text, QString& s);
// Codes are compared as given: lower-case "x7r" is not recognised.
bool NormaliseDielectric(const QString& text, QString& s);
bool NormalisePackage(const QString& text, QString& s);
bool LooksLikePartNumber(const QString& text, QString& s);

// A BOM grid as the import dialog shows it: cells[row][column], row 0 and column 0 fixed. Column 0
// holds the row marks (source row number, "-" for a skipped empty row, "Hdr"); row 0 the column
// kinds of the data columns. Rows may be shorter than others: missing cells read as empty.
struct BomGrid {
  QList<QStringList> cells;
  QList<int> colWidths;

  int rowCount() const { return int(cells.size()); }
  int colCount() const;
  QString cell(int row, int col) const;
  void setCell(int row, int col, const QString& text);
};

// Finds the header row, marks rows, writes the column kinds into row 0. When textWidth is given,
// every column (the fixed one included) is sized to its widest text plus 4 pixels; the grid's
// window passes its font's measure.
void AnalyseBomGrid(BomGrid& grid, int& firstRow, int& hdrRow,
                    const std::function<int(const QString&)>& textWidth = {});

// Replaces range entries ("R1-R5", "R1-5") by the single designators, in place. Returns the range
// entries left as they were because they span more than kMaxDesignatorRange designators, so the
// caller can name them.
QStringList ExpandDesignatorRanges(QStringList& list);
