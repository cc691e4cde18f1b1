#pragma once

#include <QString>

#include <cstdint>

// The paint colours of mechanical parts: the RAL Classic table with its look-ups, RGB against the
// HSL scale of 240 steps (hue 0..239: 0 red, 40 yellow, 80 green, 120 cyan, 160 blue, 200
// magenta; saturation and luminosity 0..240), and HSL against NCS notation ("2030-Y90R",
// "0500-N", "1050-B").

// A colour value: red in the lowest byte, green in the second, blue in the third.
using TColorValue = uint32_t;
constexpr TColorValue RgbValue(int r, int g, int b) {
  return static_cast<TColorValue>(r) | static_cast<TColorValue>(g) << 8 |
         static_cast<TColorValue>(b) << 16;
}
constexpr int RedOf(TColorValue c) {
  return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(TColorValue c) {
  return static_cast<int>(c >> 8 & 0xFF);
}
constexpr int BlueOf(TColorValue c) {
  return static_cast<int>(c >> 16 & 0xFF);
}
// What RalColor answers for an unknown code.
constexpr TColorValue kNoRalColor = 0x1FFFFFFF;

// The table, in its order (by code, except that 3031 stands before 3028).
int RalCount();
int32_t RalCodeAt(int index);
QString RalNameAt(int index);
TColorValue RalColorAt(int index);

int RalIndexOf(int32_t code);                     // -1 when absent
QString RalName(int32_t code);                    // "" for an unknown code
bool RalColor(int32_t code, TColorValue& color);  // false and kNoRalColor for an unknown code
// The first table position whose colour is the colour itself; otherwise, with a tolerance of 1 or
// more (at most 15), the first whose channels differ by the smallest red, then green, then blue
// difference (table order last); -1 when none is that close.
int RalMatchIndex(TColorValue color, int tolerance);
bool RalFromColor(TColorValue color, int32_t& code, int tolerance);
// "RAL 3020 Traffic red".
QString RalCaption(int32_t code);

// Black for values outside the scale.
void HslToRgb(int hue, int sat, int lum, int& red, int& green, int& blue);
void RgbToHsl(int red, int green, int blue, int& hue, int& sat, int& lum);
// "" for a hue outside 0..239.
QString HslToNcs(int hue, int sat, int lum);
// -1 for every value the notation does not give: a bad hue makes all three -1, a bad blackness
// or chromaticness only saturation and luminosity.
void NcsToHsl(const QString& ncs, int& hue, int& sat, int& lum);

// The colour-name text a painted part stores, in its three forms.
struct ColorNameParts {
  enum class Kind { Other, Ral, Ncs };
  Kind kind = Kind::Other;
  int32_t ralCode = 0;  // Kind::Ral
  QString ncs;          // Kind::Ncs: the notation between "NCS " and " ("
};
// "RAL 3020 Traffic red", "NCS 2030-Y90R (RGB 1,2,3)", anything else is Other.
ColorNameParts ParseColorName(const QString& text);
QString NcsColorName(const QString& ncs, TColorValue color);
QString RgbColorName(TColorValue color);
