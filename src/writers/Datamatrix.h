#pragma once

#include "platform/Exception.h"

#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

// The encodation requested; E_NONE takes the character codes as codewords unchanged.
enum TEncoding : uint8_t { E_ASCII, E_C40, E_TEXT, E_BASE256, E_NONE, E_AUTO };

// AUTO, then the 30 ECC200 symbol sizes: the 24 square ones ascending, then the 6 rectangles.
// clang-format off
enum TFormat : uint8_t {
  AUTO,
  C10X10, C12X12, C14X14, C16X16, C18X18, C20X20, C22X22, C24X24, C26X26,
  C32X32, C36X36, C40X40, C44X44, C48X48, C52X52, C64X64, C72X72, C80X80, C88X88, C96X96,
  C104X104, C120X120, C132X132, C144X144,
  C8X18, C8X32, C12X26, C12X36, C16X36, C16X48,
};
// clang-format on

// The module matrix, indexed [column][row] from the top left; non-zero is a dark module.
using T2DArray = std::vector<std::vector<int>>;

// The text needs more data codewords than the largest symbol holds. The original engine left
// the previous (usually empty) symbol in place and reported nothing, so a board got a bare frame.
struct EDatamatrixCapacity : Exception {
  using Exception::Exception;
};

// One row of the ECC200 symbol-size table.
struct DatamatrixSize {
  int rows, cols;          // symbol size in modules
  int datarows, datacols;  // one data region
  int regions;
  int maprows, mapcols;  // all data regions without their finder patterns
  int totaldata;         // data codewords of the symbol
  int reeddata, reederr, reedblocks;
};
// The size of format 1 .. 30 (not AUTO).
const DatamatrixSize& datamatrixSize(TFormat format);
constexpr int kDatamatrixMaxData = 1558;  // data codewords of the 144 by 144 symbol

// Encodes a text as a DataMatrix ECC200 symbol (ISO/IEC 16022). Created per use: given a text,
// encoded once with doCode (or painted with paintBarcode), read and freed.
class TDatamatrix {
public:
  TDatamatrix();

  // Encodes Code into the module matrix and the size fields. An empty Code leaves every result
  // as it was. A character above 255 raises ERangeError (except with E_NONE, whose codes are
  // checked as codewords); a text that no symbol size holds raises EDatamatrixCapacity.
  void doCode();

  // Encodes first when rebuild() is set; without a canvas that is all. Then fills the canvas's
  // clip rectangle with BackColor and paints each module as a PixelsDot square from (Margin,
  // Margin), and sets CurrentX/CurrentY to the right and bottom edge of the symbol. Defined in
  // DatamatrixPaint.cpp (target writersdraw), so the engine itself needs no QtGui.
  void paintBarcode(QPainter* canvas);

  int PixelsDot() const { return FPixelsDot; }
  void SetPixelsDot(int v) { FPixelsDot = v; }
  const QString& Code() const { return FCode; }
  void SetCode(const QString& v) { FCode = v; }
  bool rebuild() const { return FreBuild; }
  void SetRebuild(bool v) { FreBuild = v; }
  const T2DArray& Bitmap() const { return FBitmap; }
  int XSize() const { return cols; }
  int CurrentX() const { return FCurrentX; }
  int CurrentY() const { return FCurrentY; }
  int YSize() const { return rows; }
  int Margin() const { return FMargin; }
  void SetMargin(int v) { FMargin = v; }
  TFormat PreferredFormat() const { return FPreferredFormat; }
  void SetPreferredFormat(TFormat v) { FPreferredFormat = v; }
  TEncoding Encoding() const { return FEncoding; }
  void SetEncoding(TEncoding v) { FEncoding = v; }
  uint32_t BackColor() const { return FBackColor; }  // $00BBGGRR
  void SetBackColor(uint32_t v) { FBackColor = v; }
  uint32_t BarColor() const { return FBarColor; }
  void SetBarColor(uint32_t v) { FBarColor = v; }
  TFormat CalculatedFormat() const { return FCalculatedFormat; }
  TEncoding CurrentEncoding() const { return FCurrentEncoding; }

  // The codewords of the last symbol in placement order: data (with padding) interleaved, then
  // the error codewords interleaved.
  const std::vector<int>& codewords() const { return fCodewords; }

private:
  void chooseSize(std::vector<int>& data);
  void addErrorCorrection(const std::vector<int>& data);
  void placeModules();

  int FPixelsDot = 4;
  int FMargin = 30;
  TEncoding FCurrentEncoding = E_ASCII;
  TFormat FPreferredFormat = AUTO;
  int rows = 0, cols = 0;
  int datarows = 0, datacols = 0;
  int regions = 0;
  int maprows = 0, mapcols = 0;
  int totaldata = 0;
  int totalerr = 0;
  int reeddata = 0, reederr = 0, reedblocks = 0;
  int FCurrentX = 0, FCurrentY = 0;  // right and bottom edge of the last painting, in pixels
  int C49rest = 0;  // C40/Text values pending at the end of the data
  T2DArray FBitmap;
  bool FreBuild = true;
  QString FInternalCode;
  QString FCode = QStringLiteral("This is a test of the barcode DataMatrix");
  // Per placement cell: a fixed 0 or 1, or codeword number (from 1) * 10 + bit (1 = most
  // significant).
  int FCharPlacer_nrow = 0, FCharPlacer_ncol = 0;
  std::vector<int> FCharPlacer_array;
  TFormat FCalculatedFormat = AUTO;
  TEncoding FEncoding = E_ASCII;
  uint32_t FBackColor = 0xFFFFFF;
  uint32_t FBarColor = 0x000000;
  std::vector<int> fCodewords;
};
