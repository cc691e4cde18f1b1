/*
 * Turns text into board geometry in two ways: strokes traced with a round aperture, or dot
 * patterns of drill holes. StrokeWriter and drillTextDots each walk the text with a FontTransform
 * whose origin moves on by one cell after every character, so a glyph's place depends on the
 * characters before it. Both negate the rotation for mirrored text. A character that the glyph
 * lookups do not know still takes up a cell.
 */
#include "writers/QelOutFont.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "writers/QelOutFontGlyphs.h"

#include <cmath>
#include <numbers>

TQelPoint FontTransform::GlyphToBoard(float x, float y) const {
  if (FontMirror) x = -x;
  // Unrotated text skips the trip through polar form, so its tabled coordinates reach the scaling
  // step unchanged apart from the mirrored sign.
  if (FontRotation != 0) {
    constexpr double degree = std::numbers::pi / 180;
    const float r = float(std::hypot(double(x), double(y)));
    const float a = float(std::atan2(double(y), double(x)) / degree + FontRotation);
    x = float(r * std::cos(a * degree));
    y = float(r * std::sin(a * degree));
  }
  // Held in single precision like every other glyph-space value, then rounded once.
  const float bx = float(double(x) * FontScale + FontOrigin.X);
  const float by = float(double(y) * FontScale + FontOrigin.Y);
  return TQelPoint::CreateFloat(bx, by);
}

TQelPoint FontTransform::GlyphToBoardInt(TQelPoint p) const {
  if (FontMirror) p.X = -p.X;
  p.Rotate(FontRotation);
  p.MultiplyBy(FontScale);
  p.AddPoint(FontOrigin);
  return p;
}

namespace {

class StrokeWriter {
public:
  StrokeWriter(const StrokeTextSpec& spec, TQelShape* shape) : fStyle(spec.style), fShape(shape) {
    // Mirroring a text that is already turned equals turning its mirror image the other way. The
    // transform negates X first, so a mirrored text at 30 degrees needs -30 here.
    fFont.FontRotation = spec.mirrored ? -spec.rotation : spec.rotation;
    fFont.FontScale = float(spec.cellHeight / 1000.0);
    fFont.FontOrigin = spec.location;
    fFont.FontMirror = spec.mirrored;
  }

  void DrawStrokeChar(char16_t ch) {
    // LED styles draw digits only, and any other character gives no stroke. In the remaining
    // styles an unknown character gets the box glyph and only the space is left blank.
    if (fStyle == FSLED || fStyle == FSLEDBold) {
      strokes(ledStrokeGlyph(ch));
    } else if (ch != u' ') {
      if (const StrokeGlyph* glyph = findStrokeGlyph(ch))
        drawGlyph(*glyph);
      else
        strokes(defaultStrokeGlyph());
    }
    // Advancing through the transform itself sends the origin along the turned baseline, and to
    // the left for unrotated mirrored text. It runs for blank characters too, which keeps the
    // spacing even.
    fFont.FontOrigin = fFont.GlyphToBoardInt(TQelPoint(int32_t(kGlyphAdvance), 0));
  }

  std::vector<std::unique_ptr<TQelFeature>> take() { return std::move(fFeatures); }

private:
  void drawGlyph(const StrokeGlyph& glyph) {
    // The base is drawn first and may have a base of its own: ';' draws '.', then the tail of ',',
    // then its raised dot. The lookup result is dereferenced directly, so every base must be a
    // table entry.
    if (glyph.base != 0) drawGlyph(*findStrokeGlyph(glyph.base));
    strokes(glyph.strokes);
  }

  void strokes(std::span<const GlyphStroke> list) {
    for (const GlyphStroke& s : list) {
      const TQelPoint from = fFont.GlyphToBoard(s.x1, s.y1);
      const TQelPoint to = fFont.GlyphToBoard(s.x2, s.y2);
      switch (s.kind) {
        case GlyphStrokeKind::Line:
          fFeatures.push_back(std::make_unique<TQelFeLine>(from, to, fShape));
          break;
        case GlyphStrokeKind::ArcCW:
        case GlyphStrokeKind::ArcCCW: {
          // A mirror image runs the other way round.
          const bool cw = (s.kind == GlyphStrokeKind::ArcCW) != fFont.FontMirror;
          fFeatures.push_back(std::make_unique<TQelFeArc>(
              from, to, fFont.GlyphToBoard(s.xc, s.yc), cw, fShape));
          break;
        }
      }
    }
  }

  FontTransform fFont;
  TQelFontStyleEnum fStyle;
  TQelShape* fShape;  // the caller's
  std::vector<std::unique_ptr<TQelFeature>> fFeatures;
};

}  // namespace

std::vector<std::unique_ptr<TQelFeature>> strokeTextFeatures(const StrokeTextSpec& spec,
                                                             TQelShape* shape) {
  StrokeWriter writer(spec, shape);
  for (const QChar ch : spec.text) writer.DrawStrokeChar(ch.unicode());
  return writer.take();
}

std::unique_ptr<TQelListFeature> MakeStrokeText(const TQelFeTextItem& feature,
                                                std::unique_ptr<TQelShBasic>& shape) {
  shape.reset();
  // A text whose font is missing has no cell to draw in: it draws nothing rather than fail.
  const TQelShFont* font = feature.Font();
  if (!font) return nullptr;
  StrokeTextSpec spec;
  spec.location = feature.Location();
  spec.text = feature.Text();
  spec.cellHeight = font->CellHeight();
  spec.style = font->Style();
  spec.rotation = feature.Rotation();
  spec.mirrored = feature.Mirrored();
  // The features hold a bare pointer to this aperture. Moving the unique_ptr into shape later
  // leaves the address unchanged, so their pointers stay valid.
  auto stroke = std::make_unique<TQelShBasic>(font->StrokeWidth(), ShRound, 0.0f);
  std::vector<std::unique_ptr<TQelFeature>> features = strokeTextFeatures(spec, stroke.get());
  if (features.empty()) return nullptr;
  auto list = std::make_unique<TQelListFeature>();
  for (std::unique_ptr<TQelFeature>& f : features) list->Add(std::move(f));
  shape = std::move(stroke);
  return list;
}

namespace {

FontTransform drillTransform(int32_t toolWidth, TQelPoint p, float rot, bool mirror) {
  FontTransform font;
  font.FontRotation = mirror ? -rot : rot;
  font.FontScale = float(toolWidth / 2);
  font.FontOrigin = p;
  font.FontMirror = mirror;
  return font;
}

// Only a to z: other small letters have no capital pattern here and stay blank.
char16_t drillUpper(char16_t ch) { return ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch; }

}  // namespace

std::vector<TQelPoint> drillTextDots(
    int32_t toolWidth, TQelPoint& p, const QString& s, float rot, bool mirror) {
  FontTransform font = drillTransform(toolWidth, p, rot, mirror);
  std::vector<TQelPoint> dots;
  for (const QChar qc : s) {
    // Dot centres lie three units, or about one and a half tool widths, apart: columns at 1, 4, 7,
    // 10 and 13, rows from 1 up to 19. Bit 0x10 is the leftmost column.
    if (const std::optional<DrillPattern> pattern = findDrillPattern(drillUpper(qc.unicode()))) {
      // Row by row from the top, left to right.
      for (int r = 7; r >= 1; --r)
        for (int c = 1; c <= 5; ++c)
          if ((*pattern)[std::size_t(r - 1)] & (0x10 >> (c - 1)))
            dots.push_back(font.GlyphToBoardInt(TQelPoint(3 * c - 2, 3 * r - 2)));
    }
    font.FontOrigin = font.GlyphToBoardInt(TQelPoint(kDrillAdvance, 0));
  }
  p = font.FontOrigin;
  return dots;
}

void TQelDrillText::MakeText(
    TQelSetItem& ds, TQelShDrillTool* sh, TQelPoint& p, const QString& s, float rot, bool mirror) {
  // All positions are worked out before the first hole is added, and p changes last, so an
  // overflow there leaves both ds and p as they were.
  TQelPoint end = p;
  const std::vector<TQelPoint> dots = drillTextDots(sh->Width(), end, s, rot, mirror);
  for (TQelPoint dot : dots) ds.AddFeature(std::make_unique<TQelFeHoleItem>(dot, sh, true));
  p = end;
}
