#pragma once

// The outlines of the stroke font and the dot patterns of the drill-dot font, as data. Glyph
// space: 1/1000 of the cell height, X to the right, Y up, (0, 0) the lower-left corner of the
// cell; the cell is 600 wide and 1000 high, the base line at 212, capitals 744 high. Dot space:
// half a tool width, 5 by 7 dots at a pitch of 3 units.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

enum class GlyphStrokeKind : uint8_t { Line, ArcCW, ArcCCW };

// A line from (x1, y1) to (x2, y2), or an arc from there around (xc, yc), clockwise as seen
// with Y up.
struct GlyphStroke {
  GlyphStrokeKind kind = GlyphStrokeKind::Line;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, xc = 0, yc = 0;
};

// A composite glyph draws its base glyph first; base is 0 for a glyph of its own.
struct StrokeGlyph {
  char16_t code = 0;
  char16_t base = 0;
  std::span<const GlyphStroke> strokes;
};

inline constexpr float kGlyphAdvance = 600;

// The glyph of a character of the full set, or null: space and every character without a glyph.
const StrokeGlyph* findStrokeGlyph(char16_t ch);
// The box every character lacking a glyph of its own draws (not space).
std::span<const GlyphStroke> defaultStrokeGlyph();
// The seven-segment digits of the LED styles; empty for anything but "0" to "9".
std::span<const GlyphStroke> ledStrokeGlyph(char16_t ch);
// Every glyph of the full set, in code-point order.
std::span<const StrokeGlyph> allStrokeGlyphs();

// The rows of a drill-dot character from the bottom (row 1) up; bit 4 is column 1 (the left).
using DrillPattern = std::array<uint8_t, 7>;
std::optional<DrillPattern> findDrillPattern(char16_t ch);
inline constexpr int32_t kDrillAdvance = 18;
