#pragma once

#include "geometry/QelBase.h"

#include <QString>

#include <cstdint>
#include <vector>

class TDatamatrix;
class TQelLayerItem;

// Machine-readable marks on board and panel layers: a Code 128 bar code (code set B) drawn as
// lines and a DataMatrix ECC200 symbol drawn as square pads, one per module, and how large they
// will be. All lengths are nanometres.
class TQelBarCode {
public:
  // Draws s with the lower-left corner of its extent at pos: rot runs the bar code along Y, invert
  // draws the bars dark instead of cutting them out of a dark field (flipped on copper layers,
  // mirrored on the bottom side). The bars go to the set "BarCode", the field to "BarCodeCZ".
  // Returns an empty text, or for a text with characters outside 32 .. 127 the message saying
  // so, and then draws nothing.
  static QString BarCode128(
      TQelPoint pos, TQelLayerItem& lay, const QString& s, bool rot, int32_t xsize, bool invert);
  // The symbol of s centred on pos as pads of pixel nm in the set nam: the light modules and a
  // two-module border, or with invert the dark modules (swapped on copper layers, mirrored on the
  // bottom side). Characters the encoder cannot take raise ERangeError, a text no symbol holds
  // EDatamatrixCapacity; either way the layer is left as it was.
  static void DataMatrix(TQelPoint pos,
                         TQelLayerItem& lay,
                         const QString& s,
                         const QString& nam,
                         int32_t pixel,
                         bool invert);
  // Every character code is 32 to 127; an empty text is valid.
  static bool IsValidCode128(const QString& s);
  // The horizontal symbol with its quiet zones; callers swap X and Y for a vertical bar code.
  static TQelPoint BarCode128Extent(const QString& s, int32_t xsize);
  // ((cols + 2) * pixel, (rows + 2) * pixel); for a text with characters the encoder cannot take,
  // an estimate of pixel * (length div 3 + 2) on both axes. A text too long for any symbol
  // raises EDatamatrixCapacity.
  static TQelPoint DatamatrixExtent(const QString& s, int32_t pixel);
};

// Code 128-B values: a character's value is its code - 32.
constexpr int kCode128StartB = 104;
// The check value (0 .. 102) of a valid text: (104 + sum of i * value of character i) mod 103.
int code128CheckValue(const QString& s);
// The module widths of the whole symbol, alternately bar and space starting with a bar: start B,
// each character, the check character and the stop pattern with its final bar; 11 * length + 35
// modules in all. An invalid text raises ERangeError.
std::vector<int> code128Elements(const QString& s);

// One bar of a Code 128 symbol: a line drawn with a square aperture `modules` * xsize wide.
struct Code128Bar {
  int modules = 0;
  TQelPoint start;
  TQelPoint end;
};
// Where a Code 128 symbol's features go when drawn with its extent's lower-left corner at pos.
struct Code128Layout {
  int32_t height = 0;  // bar height
  // The extent (swapped when vertical) from pos: the dark field behind the bars, which is drawn
  // only when the bars are cut out of it.
  TQelBox field;
  std::vector<Code128Bar> bars;
};
// rot: the bar code runs along Y; mirror: the bars advance towards negative X (Y when vertical),
// as on the bottom side. An invalid text raises ERangeError, lengths that leave 32 bits
// EIntOverflow.
Code128Layout code128Layout(TQelPoint pos, const QString& s, bool rot, int32_t xsize, bool mirror);

// Encodes a board mark's text as the board does: automatic encodation, one pixel per module. A
// character the encoder cannot take raises ERangeError with the message the user sees.
void encodeBoardDatamatrix(TDatamatrix& dm, const QString& s);

// The centres of the pads of a DataMatrix symbol centred on pos with modules of pixel nm. With
// draw, the pads are the dark modules; without it they are the light modules and a frame two
// modules wide around the symbol. mirror turns the symbol over in X, as on the bottom side.
std::vector<TQelPoint> datamatrixPadCentres(
    const TDatamatrix& dm, TQelPoint pos, int32_t pixel, bool mirror, bool draw);
