#pragma once

// Texts as plain geometry: the stroke font turns a text feature into line and arc features
// traced with one round aperture, the drill-dot font writes a text as 5 by 7 dot matrices of
// plated holes. Both place their glyphs with the same transform. Each call keeps its own
// transform, so texts may be expanded from any thread.

#include "board/QelFeText.h"  // TQelFontStyleEnum
#include "geometry/QelBase.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TQelFeature;
class TQelListFeature;
class TQelSetItem;
class TQelShBasic;
class TQelShDrillTool;
class TQelShape;

// Where glyph space lands on the board: the glyph point (0, 0) of the current character is
// FontOrigin; FontScale nanometres per glyph unit; the glyph turned FontRotation degrees
// counter-clockwise, its X negated first when FontMirror.
struct FontTransform {
  TQelPoint FontOrigin;
  float FontScale = 0;
  float FontRotation = 0;
  bool FontMirror = false;

  // Single-precision polar rotation, then scale and move, rounded to whole nanometres.
  TQelPoint GlyphToBoard(float x, float y) const;
  // The same on a whole-unit point through the integer point operations, which round after
  // the rotation; overflow raises EIntOverflow.
  TQelPoint GlyphToBoardInt(TQelPoint p) const;
};

// What a text feature asks of the stroke font.
struct StrokeTextSpec {
  TQelPoint location;  // lower-left corner of the first cell
  QString text;
  int32_t cellHeight = 0;
  TQelFontStyleEnum style = FSNormal;
  float rotation = 0;  // degrees counter-clockwise
  bool mirrored = false;
};

// The line and arc features of the text, in character and stroke order, all on `shape` (which
// they do not own). Spaces, characters without a glyph in the LED styles, and an empty text give
// nothing.
std::vector<std::unique_ptr<TQelFeature>> strokeTextFeatures(const StrokeTextSpec& spec,
                                                             TQelShape* shape);

// The expansion every consumer of text features uses. Returns a new list and a new round aperture
// of the font's stroke width that the features share; the caller owns both and must keep the
// aperture while the list lives. When nothing is drawn (also for a text without a font) both are
// null.
std::unique_ptr<TQelListFeature> MakeStrokeText(const TQelFeTextItem& feature,
                                                std::unique_ptr<TQelShBasic>& shape);

// Where the holes of a drilled text go. p is the lower-left corner of the first cell on entry and
// the corner after the last cell on return; one dot unit is half the tool width (truncated).
// Small letters a to z drill as capitals; characters without a pattern leave an empty cell.
std::vector<TQelPoint> drillTextDots(
    int32_t toolWidth, TQelPoint& p, const QString& s, float rot, bool mirror);

// Panel marking texts made of plated holes of one drill tool.
class TQelDrillText {
public:
  // Adds the holes of s to ds, each a plated TQelFeHoleItem with tool sh (owned by the layer's
  // shape table). p as for drillTextDots. A text that overflows adds no hole.
  static void MakeText(
      TQelSetItem& ds, TQelShDrillTool* sh, TQelPoint& p, const QString& s, float rot, bool mirror);
};
