/*
 * Defines the shapes of the stroke, seven-segment and drill-dot fonts as constant tables, with the
 * lookups that serve them. Small constructors build the strokes, arrays of strokes form glyphs,
 * and the glyph table ties an array to its code point and, for some, to a base glyph drawn before
 * it. Seven-segment digits are put together from shared segments, and drill patterns are packed
 * from printed rows during compilation. The stroke table must stay sorted for its binary search,
 * while the drill table is scanned from the start. The lookups hand out views or copies of
 * constant data, so there is no changing state to protect.
 */
#include "writers/QelOutFontGlyphs.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

// The stroke font is a slab-serif monospace: one pen for every stroke, stems with serifs, round
// letters as circular arcs. Capitals sit on 212 and reach 744 (round ones overshoot to 192 and
// 756), digits reach 780 to 796, small letters 592 to 608 with ascenders at 784 and descenders
// down to 20. Every glyph keeps within X 20 to 576.

namespace {

// The two zeros fill the centre, which has no meaning for a line. Coordinates are glyph units with
// Y upwards.
constexpr GlyphStroke L(float x1, float y1, float x2, float y2) {
  return {GlyphStrokeKind::Line, x1, y1, x2, y2, 0, 0};
}
// Takes start, end, then centre. The radius is not stored, so both ends must lie equally far from
// the centre. With Y upwards, a clockwise arc from left to right passes over the top: CW(92, 656,
// 268, 656, 180, 656) is the upper half of a circle of radius 88, reaching 744.
constexpr GlyphStroke CW(float x1, float y1, float x2, float y2, float xc, float yc) {
  return {GlyphStrokeKind::ArcCW, x1, y1, x2, y2, xc, yc};
}
// The direction decides which part of the circle is drawn: the bowl of U runs counter-clockwise
// from (112, 380) to (488, 380) about (300, 380), so it passes underneath and its lowest point is
// 380 - 188 = 192.
constexpr GlyphStroke CCW(float x1, float y1, float x2, float y2, float xc, float yc) {
  return {GlyphStrokeKind::ArcCCW, x1, y1, x2, y2, xc, yc};
}

// Punctuation. The full stop is a filled stadium; ":" and ";" raise a copy of it by 308.
constexpr GlyphStroke gExcl[] = {L(300, 744, 300, 380)};
constexpr GlyphStroke gQuote[] = {L(200, 744, 200, 600), L(400, 744, 400, 600)};
constexpr GlyphStroke gHash[] = {L(236, 760, 196, 196), L(404, 760, 364, 196),
                                 L(108, 600, 516, 600), L(84, 380, 492, 380)};
// Each ring is split into two half arcs, so that no arc starts and ends at the same point. Radius
// 88 puts the upper ring's top at 656 + 88 = 744 and the lower ring's bottom at 300 - 88 = 212,
// the span of the capitals.
constexpr GlyphStroke gPercent[] = {CW(92, 656, 268, 656, 180, 656),  CW(268, 656, 92, 656, 180, 656),
                                    CW(332, 300, 508, 300, 420, 300), CW(508, 300, 332, 300, 420, 300),
                                    L(500, 744, 100, 212)};
// One unbroken path: every stroke starts where the last one ended. The head has radius 104 about
// (276, 640), giving a top at 744. The lower bowl has radius 120 about (272, 324), which fits both
// of its ends, for instance (176, 396), 96 across and 72 up.
constexpr GlyphStroke gAmp[] = {L(520, 212, 201.19f, 567.76f),
                                CW(201.19f, 567.76f, 350.81f, 567.76f, 276, 640),
                                L(350.81f, 567.76f, 176, 396),
                                CCW(176, 396, 375.923f, 264, 272, 324),
                                L(375.923f, 264, 488, 420)};
// The centre lies far to the right, beyond the X range of the glyphs, yet the arc stays inside it:
// with a radius of about 408.1 its leftmost point is 640.1 - 408.1 = 232.
constexpr GlyphStroke gParenL[] = {CCW(400, 800, 400, 140, 640.103f, 470)};
constexpr GlyphStroke gParenR[] = {CW(200, 800, 200, 140, -40.103f, 470)};
constexpr GlyphStroke gStar[] = {L(300, 744, 300, 440), L(168, 676, 432, 508), L(432, 676, 168, 508)};
constexpr GlyphStroke gPlus[] = {L(300, 692, 300, 260), L(84, 476, 516, 476)};
constexpr GlyphStroke gComma[] = {L(332, 232, 244, 96)};
constexpr GlyphStroke gMinus[] = {L(64, 476, 528, 476)};
// Quarter arcs of radius 48 about X 292 and 308 form the outline, 112 wide and 96 high. The last
// two strokes run upright inside it so that the pen also covers the middle; how fully depends on
// the stroke width.
constexpr GlyphStroke gDot[] = {CW(308, 288, 356, 240, 308, 240), CW(356, 240, 308, 192, 308, 240),
                                L(308, 192, 292, 192),            CW(292, 192, 244, 240, 292, 240),
                                CW(244, 240, 292, 288, 292, 240), L(292, 288, 308, 288),
                                L(316, 280, 316, 200),            L(284, 200, 284, 280)};
constexpr GlyphStroke gSlash[] = {L(484, 820, 116, 140)};
// This is gDot with 308 added to every Y, so 240 becomes 548. The copy is typed out, so a change
// to the shape of one dot has to be made in the other too, or ':' gets unequal dots.
constexpr GlyphStroke gRaisedDot[] = {CW(308, 596, 356, 548, 308, 548), CW(356, 548, 308, 500, 308, 548),
                                      L(308, 500, 292, 500),            CW(292, 500, 244, 548, 292, 548),
                                      CW(244, 548, 292, 596, 292, 548), L(292, 596, 308, 596),
                                      L(316, 588, 316, 508),            L(284, 508, 284, 588)};
constexpr GlyphStroke gLess[] = {L(500, 720, 100, 476), L(100, 476, 500, 232)};
constexpr GlyphStroke gEqual[] = {L(84, 560, 516, 560), L(84, 392, 516, 392)};
constexpr GlyphStroke gGreater[] = {L(100, 720, 500, 476), L(500, 476, 100, 232)};
constexpr GlyphStroke gQuestion[] = {CW(168, 624, 366, 509.685f, 300, 624), L(366, 509.685f, 300, 452),
                                     L(300, 452, 300, 380)};
// After the inner ring, the outer arc runs counter-clockwise from (496, 400) to (405.112, 293.941)
// the long way round, about 321 degrees at radius 210. Drawn clockwise, it would be only the
// 39-degree piece at the lower right.
constexpr GlyphStroke gAt[] = {CW(200, 476, 400, 476, 300, 476), CW(400, 476, 200, 476, 300, 476),
                               L(400, 580, 400, 400), CCW(400, 400, 496, 400, 448, 400),
                               CCW(496, 400, 405.112f, 293.941f, 300, 476)};
constexpr GlyphStroke gBracketL[] = {L(400, 820, 248, 820), L(248, 820, 248, 140), L(248, 140, 400, 140)};
constexpr GlyphStroke gBackslash[] = {L(116, 820, 484, 140)};
constexpr GlyphStroke gBracketR[] = {L(200, 820, 352, 820), L(352, 820, 352, 140), L(352, 140, 200, 140)};
constexpr GlyphStroke gLow[] = {L(60, 24, 510, 24)};

// Digits.
constexpr GlyphStroke g0[] = {CW(132, 628, 300, 796, 300, 628), CW(300, 796, 468, 628, 300, 628),
                              L(468, 628, 468, 368),            CW(468, 368, 300, 200, 300, 368),
                              CW(300, 200, 132, 368, 300, 368), L(132, 368, 132, 628)};
constexpr GlyphStroke g1[] = {L(140, 736, 304, 788), L(304, 788, 304, 212), L(132, 212, 472, 212)};
constexpr GlyphStroke g2[] = {CW(140, 636, 422.567f, 533.154f, 300, 636), L(422.567f, 533.154f, 132, 212),
                              L(132, 212, 468, 212)};
// Both bowls meet at (296, 516), since 656 - 140 = 516 and 356 + 160 = 516. The short line to X
// 232 forms the middle bar. Changing one centre or radius alone would pull the bowls apart.
constexpr GlyphStroke g3[] = {CW(162.852f, 699.263f, 296, 516, 296, 656), L(296, 516, 232, 516),
                              CW(296, 516, 143.831f, 306.557f, 296, 356)};
constexpr GlyphStroke g4[] = {L(400, 212, 400, 788), L(400, 788, 96, 372), L(96, 372, 508, 372),
                              L(320, 212, 480, 212)};
constexpr GlyphStroke g5[] = {L(452, 780, 172, 780), L(172, 780, 151.048f, 498.273f),
                              CW(151.048f, 498.273f, 132.651f, 288, 292, 380)};
constexpr GlyphStroke g6[] = {CCW(408, 796, 132, 520, 408, 520), L(132, 520, 132, 368),
                              CCW(132, 368, 468, 368, 300, 368), CCW(468, 368, 132, 368, 300, 368)};
constexpr GlyphStroke g7[] = {L(132, 700, 132, 780), L(132, 780, 468, 780), L(468, 780, 244, 212)};
// The two rings of radius 148 do not quite touch on their centre lines: the upper ends at 644 -
// 148 = 496 and the lower begins at 344 + 148 = 492, so a pen wider than 4 units joins them.
constexpr GlyphStroke g8[] = {CW(152, 644, 448, 644, 300, 644), CW(448, 644, 152, 644, 300, 644),
                              CW(152, 344, 448, 344, 300, 344), CW(448, 344, 152, 344, 300, 344)};
// This is the 6 given half a turn about (300, 498): (408, 796) becomes (192, 200), and the ring
// centre moves from Y 368 to 628. Alter both digits together to keep them a pair.
constexpr GlyphStroke g9[] = {CW(468, 628, 132, 628, 300, 628), CW(132, 628, 468, 628, 300, 628),
                              L(468, 628, 468, 476), CW(468, 476, 192, 200, 192, 476)};

// Capitals.
constexpr GlyphStroke gA[] = {L(120, 744, 332, 744), L(332, 744, 524, 212), L(576, 212, 412, 212),
                              L(200, 212, 36, 212),  L(88, 212, 280, 744),  L(160, 404, 456, 404)};
// The bowls differ: radius 128 about (360, 616) above, radius 136 about (392, 348) below. Their
// facing ends are at (360, 488) and (392, 484), and the slightly sloping line between them closes
// that step.
constexpr GlyphStroke gB[] = {L(60, 744, 360, 744),            CW(360, 744, 488, 616, 360, 616),
                              CW(488, 616, 360, 488, 360, 616), L(360, 488, 392, 484),
                              CW(392, 484, 528, 348, 392, 348), CW(528, 348, 392, 212, 392, 348),
                              L(392, 212, 60, 212),             L(148, 212, 148, 744),
                              L(148, 488, 360, 488)};
// Both curves have radius 228 and end 30 degrees from the horizontal: 228 * cos 30 = 197.454,
// which added to 308 gives 505.454, and 528 + 114 = 642. The upright serif is attached to that
// upper point.
constexpr GlyphStroke gC[] = {L(505.454f, 744, 505.454f, 642), CCW(505.454f, 642, 80, 528, 308, 528),
                              L(80, 528, 80, 420), CCW(80, 420, 505.454f, 306, 308, 420)};
constexpr GlyphStroke gD[] = {L(60, 744, 328, 744),            CW(328, 744, 536, 536, 328, 536),
                              L(536, 536, 536, 420),            CW(536, 420, 328, 212, 328, 420),
                              L(328, 212, 60, 212),             L(148, 212, 148, 744)};
constexpr GlyphStroke gE[] = {L(60, 744, 516, 744), L(516, 744, 516, 640), L(148, 744, 148, 212),
                              L(60, 212, 532, 212), L(532, 212, 532, 324), L(148, 488, 400, 488),
                              L(400, 556, 400, 420)};
constexpr GlyphStroke gF[] = {L(60, 744, 516, 744), L(516, 744, 516, 640), L(148, 744, 148, 212),
                              L(60, 212, 316, 212), L(148, 488, 400, 488), L(400, 556, 400, 420)};
constexpr GlyphStroke gG[] = {L(505.454f, 744, 505.454f, 642), CCW(505.454f, 642, 80, 528, 308, 528),
                              L(80, 528, 80, 420), CCW(80, 420, 536, 420, 308, 420),
                              L(536, 420, 536, 472), L(536, 472, 380, 472)};
constexpr GlyphStroke gH[] = {L(60, 744, 216, 744),  L(384, 744, 540, 744), L(128, 744, 128, 212),
                              L(472, 744, 472, 212), L(60, 212, 216, 212),  L(384, 212, 540, 212),
                              L(128, 488, 472, 488)};
constexpr GlyphStroke gI[] = {L(140, 744, 460, 744), L(300, 744, 300, 212), L(140, 212, 460, 212)};
constexpr GlyphStroke gJ[] = {L(224, 744, 536, 744), L(440, 744, 440, 356), CW(440, 356, 112, 356, 276, 356),
                              L(112, 356, 112, 424)};
// The leg starts on the arm: at X 264 the arm has risen to 400 + 116 * 344 / 316, about 526.
constexpr GlyphStroke gK[] = {L(60, 744, 236, 744),  L(60, 212, 236, 212),  L(148, 744, 148, 212),
                              L(148, 400, 464, 744), L(380, 744, 556, 744), L(264, 526, 504, 212),
                              L(400, 212, 560, 212)};
constexpr GlyphStroke gL[] = {L(60, 744, 300, 744), L(148, 744, 148, 212), L(60, 212, 532, 212),
                              L(532, 212, 532, 340)};
constexpr GlyphStroke gM[] = {L(28, 744, 80, 744),   L(520, 744, 572, 744), L(80, 744, 80, 212),
                              L(80, 744, 300, 432),  L(300, 432, 520, 744), L(520, 744, 520, 212),
                              L(28, 212, 160, 212),  L(440, 212, 572, 212)};
constexpr GlyphStroke gN[] = {L(40, 744, 104, 744),  L(400, 744, 560, 744), L(104, 744, 104, 212),
                              L(104, 744, 496, 212), L(496, 212, 496, 744), L(40, 212, 200, 212)};
constexpr GlyphStroke gO[] = {CW(80, 528, 308, 756, 308, 528),  CW(308, 756, 536, 528, 308, 528),
                              L(536, 528, 536, 420),            CW(536, 420, 308, 192, 308, 420),
                              CW(308, 192, 80, 420, 308, 420),  L(80, 420, 80, 528)};
constexpr GlyphStroke gP[] = {L(60, 744, 376, 744),            CW(376, 744, 512, 608, 376, 608),
                              CW(512, 608, 376, 472, 376, 608), L(376, 472, 148, 472),
                              L(148, 744, 148, 212),            L(60, 212, 316, 212)};
// The tail: a flat wave of four 60-degree arcs whose first crest crosses the bottom of the bowl,
// ending in a short upward flick.
constexpr GlyphStroke gQTail[] = {CW(120, 150, 223.923f, 210, 223.923f, 90),
                                  CW(223.923f, 210, 327.846f, 150, 223.923f, 90),
                                  CCW(327.846f, 150, 431.769f, 90, 431.769f, 210),
                                  CCW(431.769f, 90, 535.692f, 150, 431.769f, 210),
                                  L(535.692f, 150, 555.692f, 184.641f)};
constexpr GlyphStroke gR[] = {L(60, 744, 376, 744),            CW(376, 744, 512, 608, 376, 608),
                              CW(512, 608, 376, 472, 376, 608), L(376, 472, 148, 472),
                              L(148, 744, 148, 212),            L(60, 212, 236, 212),
                              L(320, 472, 504, 212),            L(440, 212, 560, 212)};
// The turning direction changes at (300, 480), where the upper curve of radius 138 and the lower
// one of radius 144 both run level, so the spine has no kink: 618 - 138 = 480 = 336 + 144.
constexpr GlyphStroke gS[] = {L(438, 744, 438, 618),             CCW(438, 618, 162, 618, 300, 618),
                              CCW(162, 618, 300, 480, 300, 618), CW(300, 480, 444, 336, 300, 336),
                              CW(444, 336, 156, 336, 300, 336),  L(156, 336, 156, 212)};
constexpr GlyphStroke gT[] = {L(88, 640, 88, 744),   L(88, 744, 512, 744), L(512, 744, 512, 640),
                              L(300, 744, 300, 212), L(180, 212, 420, 212)};
constexpr GlyphStroke gU[] = {L(48, 744, 200, 744),  L(400, 744, 552, 744), L(112, 744, 112, 380),
                              CCW(112, 380, 488, 380, 300, 380), L(488, 380, 488, 744)};
constexpr GlyphStroke gV[] = {L(40, 744, 200, 744), L(400, 744, 560, 744), L(112, 744, 300, 212),
                              L(300, 212, 488, 744)};
constexpr GlyphStroke gW[] = {L(24, 744, 176, 744),  L(424, 744, 576, 744), L(100, 744, 176, 212),
                              L(176, 212, 300, 560), L(300, 560, 424, 212), L(424, 212, 500, 744)};
constexpr GlyphStroke gX[] = {L(48, 744, 208, 744),  L(392, 744, 552, 744), L(112, 744, 488, 212),
                              L(488, 744, 112, 212), L(48, 212, 208, 212),  L(392, 212, 552, 212)};
constexpr GlyphStroke gY[] = {L(48, 744, 208, 744),  L(392, 744, 552, 744), L(112, 744, 300, 480),
                              L(488, 744, 300, 480), L(300, 480, 300, 212), L(180, 212, 420, 212)};
constexpr GlyphStroke gZ[] = {L(112, 640, 112, 744), L(112, 744, 488, 744), L(488, 744, 112, 212),
                              L(112, 212, 488, 212), L(488, 212, 488, 316)};

// Small letters.
constexpr GlyphStroke ga[] = {CW(178.756f, 538, 440, 468, 300, 468), L(440, 468, 440, 212),
                              L(440, 212, 520, 212),                 L(440, 400, 276, 400),
                              CCW(276, 400, 276, 212, 276, 306),     L(276, 212, 352, 212),
                              CCW(352, 212, 440, 300, 352, 300)};
// The ring of radius 196 about (344, 408) touches the stem at 344 - 196 = 148. The d mirrors ring
// and stem about X 300, which puts them at 256 and 452, and p and q repeat the two rings with
// stems down to 24.
constexpr GlyphStroke gb[] = {L(60, 784, 148, 784), L(148, 784, 148, 212), L(60, 212, 148, 212),
                              CW(148, 408, 540, 408, 344, 408), CW(540, 408, 148, 408, 344, 408)};
constexpr GlyphStroke gc[] = {L(466.145f, 600, 466.145f, 533.986f),
                              CCW(466.145f, 533.986f, 466.145f, 282.014f, 316, 408)};
constexpr GlyphStroke gd[] = {L(364, 784, 452, 784), L(452, 784, 452, 212), L(452, 212, 540, 212),
                              CW(452, 408, 60, 408, 256, 408), CW(60, 408, 452, 408, 256, 408)};
// The bar ends on the circle at (512, 408). From there the arc goes counter-clockwise over the
// top, 320 degrees in all, to the same end point as the arc of c.
constexpr GlyphStroke ge[] = {L(120, 408, 512, 408), CCW(512, 408, 466.145f, 282.014f, 316, 408)};
constexpr GlyphStroke gf[] = {L(480, 784, 344, 784), CCW(344, 784, 240, 680, 344, 680),
                              L(240, 680, 240, 212), L(112, 592, 440, 592), L(112, 212, 416, 212)};
constexpr GlyphStroke gg[] = {L(536, 596, 448, 596),           L(448, 596, 448, 120),
                              CW(448, 120, 348, 20, 348, 120),  L(348, 20, 176, 20),
                              CW(448, 404, 64, 404, 256, 404),  CW(64, 404, 448, 404, 256, 404)};
// The arch has radius 158: it springs from the stem at X 148, peaks at 448 + 158 = 606 and comes
// down at X 464. The n uses the same arch on a shorter stem.
constexpr GlyphStroke gh[] = {L(60, 784, 148, 784), L(148, 784, 148, 212), L(60, 212, 236, 212),
                              CW(148, 448, 464, 448, 306, 448), L(464, 448, 464, 212),
                              L(376, 212, 552, 212)};
// The dot is a line of just 16 units, which the round pen turns into a spot slightly taller than
// wide. The same holds for j.
constexpr GlyphStroke gi[] = {L(300, 716, 300, 732), L(180, 592, 300, 592), L(300, 592, 300, 212),
                              L(140, 212, 460, 212)};
constexpr GlyphStroke gj[] = {L(380, 716, 380, 732), L(248, 592, 380, 592), L(380, 592, 380, 120),
                              CW(380, 120, 280, 20, 280, 120), L(280, 20, 136, 20)};
constexpr GlyphStroke gk[] = {L(60, 784, 148, 784),  L(148, 784, 148, 212), L(60, 212, 236, 212),
                              L(148, 356, 440, 592), L(360, 592, 536, 592), L(268, 453, 488, 212),
                              L(400, 212, 556, 212)};
constexpr GlyphStroke gl[] = {L(180, 784, 300, 784), L(300, 784, 300, 212), L(140, 212, 460, 212)};
// The two narrow arches have radius 106 and are centred at Y 500 instead of 448, so they still
// peak at 606, level with h and n.
constexpr GlyphStroke gm[] = {L(40, 592, 88, 592),             L(88, 592, 88, 212),
                              CW(88, 500, 300, 500, 194, 500),  L(300, 500, 300, 212),
                              CW(300, 500, 512, 500, 406, 500), L(512, 500, 512, 212),
                              L(40, 212, 136, 212),             L(252, 212, 348, 212),
                              L(464, 212, 560, 212)};
constexpr GlyphStroke gn[] = {L(60, 592, 148, 592),            L(148, 592, 148, 212),
                              CW(148, 448, 464, 448, 306, 448), L(464, 448, 464, 212),
                              L(60, 212, 236, 212),             L(376, 212, 552, 212)};
constexpr GlyphStroke go[] = {CW(100, 404, 500, 404, 300, 404), CW(500, 404, 100, 404, 300, 404)};
constexpr GlyphStroke gp[] = {L(60, 592, 148, 592), L(148, 592, 148, 24), L(60, 24, 276, 24),
                              CW(148, 408, 540, 408, 344, 408), CW(540, 408, 148, 408, 344, 408)};
constexpr GlyphStroke gq[] = {L(540, 592, 452, 592), L(452, 592, 452, 24), L(324, 24, 540, 24),
                              CW(452, 408, 60, 408, 256, 408), CW(60, 408, 452, 408, 256, 408)};
constexpr GlyphStroke gr[] = {L(108, 592, 196, 592), L(196, 592, 196, 212), L(108, 212, 420, 212),
                              CW(196, 392, 404, 600, 404, 392), L(404, 600, 500, 600),
                              L(500, 600, 500, 530)};
constexpr GlyphStroke gs[] = {L(452, 548, 452, 604),             L(452, 604, 220, 604),
                              CCW(220, 604, 220, 412, 220, 508), L(220, 412, 380, 412),
                              CW(380, 412, 380, 204, 380, 308),  L(380, 204, 148, 204),
                              L(148, 204, 148, 260)};
constexpr GlyphStroke gt[] = {L(220, 744, 220, 300), CCW(220, 300, 316, 204, 316, 300),
                              L(316, 204, 440, 204), L(100, 592, 460, 592)};
constexpr GlyphStroke gu[] = {L(60, 592, 148, 592),  L(148, 592, 148, 364),
                              CCW(148, 364, 464, 364, 306, 364), L(376, 592, 464, 592),
                              L(464, 592, 464, 212), L(464, 212, 552, 212)};
constexpr GlyphStroke gv[] = {L(60, 592, 220, 592), L(380, 592, 540, 592), L(120, 592, 300, 212),
                              L(300, 212, 480, 592)};
constexpr GlyphStroke gw[] = {L(28, 592, 172, 592),  L(428, 592, 572, 592), L(92, 592, 180, 212),
                              L(180, 212, 300, 460), L(300, 460, 420, 212), L(420, 212, 508, 592)};
constexpr GlyphStroke gx[] = {L(120, 592, 480, 212), L(480, 592, 120, 212), L(60, 592, 220, 592),
                              L(380, 592, 540, 592), L(60, 212, 220, 212),  L(380, 212, 540, 212)};
// The right stroke is that of v carried on below the baseline: falling 380 shifts it 180 to the
// left, so it passes (300, 212), and falling the full 572 brings it to X 209.053.
constexpr GlyphStroke gy[] = {L(60, 592, 220, 592), L(380, 592, 540, 592), L(120, 592, 300, 212),
                              L(480, 592, 209.053f, 20), L(209.053f, 20, 112, 20)};
constexpr GlyphStroke gz[] = {L(132, 532, 132, 592), L(132, 592, 468, 592), L(468, 592, 132, 212),
                              L(132, 212, 468, 212), L(468, 212, 468, 272)};

// Latin-1 letters.
constexpr GlyphStroke gARing[] = {CW(208, 904, 276, 972, 276, 904), CW(276, 972, 344, 904, 276, 904),
                                  CW(344, 904, 276, 836, 276, 904), CW(276, 836, 208, 904, 276, 904)};
// The crossbar starts on the slanted leg: at Y 420 the leg from (100, 212) has risen 208 of its
// 532 units, so X is 100 + 200 * 208 / 532 = 178.195.
constexpr GlyphStroke gAE[] = {L(20, 212, 180, 212),   L(100, 212, 300, 744), L(160, 744, 556, 744),
                               L(556, 744, 556, 640),  L(300, 744, 300, 212), L(220, 212, 564, 212),
                               L(564, 212, 564, 320),  L(300, 488, 472, 488), L(178.195f, 420, 300, 420)};
constexpr GlyphStroke gOSlash[] = {L(64, 172, 552, 780)};
constexpr GlyphStroke gaRing[] = {CW(212, 776, 284, 848, 284, 776), CW(284, 848, 356, 776, 284, 776),
                                  CW(356, 776, 284, 704, 284, 776), CW(284, 704, 212, 776, 284, 776)};
// Both halves share the stem at X 300. To its left lie the hook and bowl of the a; to its right
// the bar and arcs of the e, whose upper curve has radius 120 and peaks at 600, while the lower
// one leaves the stem at (300, 332).
constexpr GlyphStroke gae[] = {CW(99.893f, 543.093f, 300, 480, 190, 480), L(300, 480, 300, 212),
                               L(300, 400, 180, 400),                    CCW(180, 400, 180, 212, 180, 306),
                               L(180, 212, 300, 212),                    L(300, 408, 540, 408),
                               L(540, 408, 540, 480),                    CCW(540, 480, 420, 600, 420, 480),
                               CCW(420, 600, 300, 480, 420, 480),        CCW(300, 332, 420, 212, 420, 332),
                               L(420, 212, 528, 212)};
constexpr GlyphStroke goSlash[] = {L(80, 168, 532, 632)};

// A box for characters missing from the glyph table, such as '$'. It stays out of the table, so a
// failed lookup remains visible to the caller, which then asks for the box separately.
constexpr GlyphStroke gDefault[] = {L(90, 212, 90, 744), L(90, 744, 510, 744), L(510, 744, 510, 212),
                                    L(510, 212, 90, 212)};

// Sorted by code point.
constexpr StrokeGlyph kGlyphs[] = {
    {u'!', u'.', gExcl},    {u'"', 0, gQuote},      {u'#', 0, gHash},       {u'%', 0, gPercent},
    {u'&', 0, gAmp},        {u'(', 0, gParenL},     {u')', 0, gParenR},     {u'*', 0, gStar},
    {u'+', 0, gPlus},       {u',', u'.', gComma},   {u'-', 0, gMinus},      {u'.', 0, gDot},
    {u'/', 0, gSlash},      {u'0', 0, g0},          {u'1', 0, g1},          {u'2', 0, g2},
    {u'3', 0, g3},          {u'4', 0, g4},          {u'5', 0, g5},          {u'6', 0, g6},
    {u'7', 0, g7},          {u'8', 0, g8},          {u'9', 0, g9},          {u':', u'.', gRaisedDot},
    {u';', u',', gRaisedDot}, {u'<', 0, gLess},     {u'=', 0, gEqual},      {u'>', 0, gGreater},
    {u'?', u'.', gQuestion}, {u'@', 0, gAt},        {u'A', 0, gA},          {u'B', 0, gB},
    {u'C', 0, gC},          {u'D', 0, gD},          {u'E', 0, gE},          {u'F', 0, gF},
    {u'G', 0, gG},          {u'H', 0, gH},          {u'I', 0, gI},          {u'J', 0, gJ},
    {u'K', 0, gK},          {u'L', 0, gL},          {u'M', 0, gM},          {u'N', 0, gN},
    {u'O', 0, gO},          {u'P', 0, gP},          {u'Q', u'O', gQTail},   {u'R', 0, gR},
    {u'S', 0, gS},          {u'T', 0, gT},          {u'U', 0, gU},          {u'V', 0, gV},
    {u'W', 0, gW},          {u'X', 0, gX},          {u'Y', 0, gY},          {u'Z', 0, gZ},
    {u'[', 0, gBracketL},   {u'\\', 0, gBackslash}, {u']', 0, gBracketR},   {u'_', 0, gLow},
    {u'a', 0, ga},          {u'b', 0, gb},          {u'c', 0, gc},          {u'd', 0, gd},
    {u'e', 0, ge},          {u'f', 0, gf},          {u'g', 0, gg},          {u'h', 0, gh},
    {u'i', 0, gi},          {u'j', 0, gj},          {u'k', 0, gk},          {u'l', 0, gl},
    {u'm', 0, gm},          {u'n', 0, gn},          {u'o', 0, go},          {u'p', 0, gp},
    {u'q', 0, gq},          {u'r', 0, gr},          {u's', 0, gs},          {u't', 0, gt},
    {u'u', 0, gu},          {u'v', 0, gv},          {u'w', 0, gw},          {u'x', 0, gx},
    {u'y', 0, gy},          {u'z', 0, gz},          {u'\u00C5', u'A', gARing}, {u'\u00C6', 0, gAE},
    {u'\u00D8', u'O', gOSlash}, {u'\u00E5', u'a', gaRing}, {u'\u00E6', 0, gae}, {u'\u00F8', u'o', goSlash},
};

// Evaluated by the static_assert below, so a misplaced entry stops the build. The comparison is
// >=, which also rejects a code point entered twice; the search would reach only one of the two.
constexpr bool sortedByCode() {
  for (std::size_t i = 1; i < std::size(kGlyphs); ++i)
    if (kGlyphs[i - 1].code >= kGlyphs[i].code) return false;
  return true;
}
static_assert(sortedByCode(), "the glyph table is searched by halves");

// Seven segments slanted to the right.
constexpr GlyphStroke kSegTop = L(274, 789, 454, 789);
// Each upright segment moves 43 units across for about 177 up, which gives the slant, and stops
// short of its neighbours: this one ends at (464, 543), while the lower right one begins at (435,
// 425).
constexpr GlyphStroke kSegUpperRight = L(507, 720, 464, 543);
constexpr GlyphStroke kSegLowerRight = L(435, 425, 392, 249);
constexpr GlyphStroke kSegBottom = L(310, 200, 130, 200);
constexpr GlyphStroke kSegLowerLeft = L(77, 269, 120, 446);
constexpr GlyphStroke kSegUpperLeft = L(149, 564, 192, 741);
constexpr GlyphStroke kSegMiddle = L(202, 495, 382, 495);

constexpr GlyphStroke kLed0[] = {kSegLowerLeft,  kSegUpperLeft,  kSegTop,   kSegUpperRight,
                                 kSegLowerRight, kSegBottom};
constexpr GlyphStroke kLed1[] = {kSegUpperRight, kSegLowerRight};
constexpr GlyphStroke kLed2[] = {kSegLowerLeft, kSegTop, kSegUpperRight, kSegBottom, kSegMiddle};
constexpr GlyphStroke kLed3[] = {kSegTop, kSegUpperRight, kSegLowerRight, kSegBottom, kSegMiddle};
constexpr GlyphStroke kLed4[] = {kSegUpperLeft, kSegUpperRight, kSegLowerRight, kSegMiddle};
constexpr GlyphStroke kLed5[] = {kSegUpperLeft, kSegTop, kSegLowerRight, kSegBottom, kSegMiddle};
constexpr GlyphStroke kLed6[] = {kSegLowerLeft,  kSegUpperLeft, kSegTop,
                                 kSegLowerRight, kSegBottom,    kSegMiddle};
constexpr GlyphStroke kLed7[] = {kSegTop, kSegUpperRight, kSegLowerRight};
constexpr GlyphStroke kLed8[] = {kSegLowerLeft,  kSegUpperLeft, kSegTop,   kSegUpperRight,
                                 kSegLowerRight, kSegBottom,    kSegMiddle};
constexpr GlyphStroke kLed9[] = {kSegUpperLeft,  kSegTop,    kSegUpperRight,
                                 kSegLowerRight, kSegBottom, kSegMiddle};
// Indexed by the digit's value, so the order of the entries matters. The arrays differ in length,
// hence the spans, which point to constants that last for the whole run.
constexpr std::span<const GlyphStroke> kLedDigits[] = {kLed0, kLed1, kLed2, kLed3, kLed4,
                                                      kLed5, kLed6, kLed7, kLed8, kLed9};

// Drill-dot patterns as printed: seven groups of five, the top row first; "1" is a hole.
consteval DrillPattern rows(std::string_view text) {
  // Seven rows of five and six separators make 41 characters. As the function runs only during
  // compilation, a throw here becomes a build error and never an exception in a running program.
  if (text.size() != 7 * 6 - 1) throw std::logic_error("a pattern has seven rows of five");
  DrillPattern result{};
  for (int row = 0; row < 7; ++row) {
    uint8_t bits = 0;
    for (int col = 0; col < 5; ++col) {
      // The stride is 6 because a separator follows each row but the last: row 2, column 3 is
      // character 15.
      const char c = text[std::size_t(row * 6 + col)];
      if (c != '0' && c != '1') throw std::logic_error("dots are 0 or 1");
      // The leftmost dot ends up in bit 4: "00110" goes through 0, 0, 1, 3 and 6, so the byte is
      // 0x06. drillTextDots tests from 0x10 downwards to match.
      bits = uint8_t(bits << 1 | (c == '1'));
    }
    // The top printed row goes to index 6 and the bottom one to index 0, so the index grows
    // upwards like glyph Y, and drillTextDots can use it directly to place a row.
    result[std::size_t(6 - row)] = bits;
  }
  return result;
}

struct DrillGlyph {
  char16_t code;
  DrillPattern pattern;
};

// Letters appear only as capitals, since drillTextDots folds a to z before the lookup. The space
// has no entry and so drills nothing. The scan stops at the first match, so the order is free, but
// a second entry for the same code would never be used.
constexpr DrillGlyph kDrillGlyphs[] = {
    {u'!', rows("00100 00100 00100 00100 00100 00000 00100")},
    {u'"', rows("01010 01010 01010 00000 00000 00000 00000")},
    {u'#', rows("01010 01010 11111 01010 11111 01010 01010")},
    {u'%', rows("11100 10101 11010 00100 01011 10101 00111")},
    {u'&', rows("01000 10100 10100 01000 10101 10010 01101")},
    {u'(', rows("00010 00100 01000 01000 01000 00100 00010")},
    {u')', rows("01000 00100 00010 00010 00010 00100 01000")},
    {u'*', rows("00100 10101 01110 11111 01110 10101 00100")},
    {u'+', rows("00000 00100 00100 11111 00100 00100 00000")},
    {u',', rows("00000 00000 00000 01100 01100 00100 01000")},
    {u'-', rows("00000 00000 00000 11111 00000 00000 00000")},
    {u'.', rows("00000 00000 00000 00000 00000 01100 01100")},
    {u'/', rows("00000 00001 00010 00100 01000 10000 00000")},
    {u'0', rows("01110 10001 10011 10101 11001 10001 01110")},
    {u'1', rows("00100 01100 00100 00100 00100 00100 01110")},
    {u'2', rows("01110 10001 00001 01110 10000 10000 11111")},
    {u'3', rows("01110 10001 00001 00110 00001 10001 01110")},
    {u'4', rows("00010 00110 01010 10010 11111 00010 00010")},
    {u'5', rows("11111 10000 11110 00001 00001 10001 01110")},
    {u'6', rows("00110 01000 10000 11110 10001 10001 01110")},
    {u'7', rows("11111 00001 00010 00100 01000 01000 01000")},
    {u'8', rows("01110 10001 10001 01110 10001 10001 01110")},
    {u'9', rows("01110 10001 10001 01111 00001 00010 01100")},
    {u':', rows("00000 01100 01100 00000 01100 01100 00000")},
    {u';', rows("01100 01100 00000 01100 01100 00100 01000")},
    {u'<', rows("00010 00100 01000 10000 01000 00100 00010")},
    {u'=', rows("00000 00000 11111 00000 11111 00000 00000")},
    {u'>', rows("01000 00100 00010 00001 00010 00100 01000")},
    {u'?', rows("01110 10001 00001 00010 00100 00000 00100")},
    {u'@', rows("01110 10001 10111 10101 10111 10000 01111")},
    {u'A', rows("00100 01010 10001 10001 11111 10001 10001")},
    {u'B', rows("11110 01001 01001 01110 01001 01001 11110")},
    {u'C', rows("01110 10001 10000 10000 10000 10001 01110")},
    {u'D', rows("11110 01001 01001 01001 01001 01001 11110")},
    {u'E', rows("11111 10000 10000 11100 10000 10000 11111")},
    {u'F', rows("11111 10000 10000 11100 10000 10000 10000")},
    {u'G', rows("01110 10001 10000 10111 10001 10001 01110")},
    {u'H', rows("10001 10001 10001 11111 10001 10001 10001")},
    {u'I', rows("01110 00100 00100 00100 00100 00100 01110")},
    {u'J', rows("00111 00010 00010 00010 00010 10010 01100")},
    {u'K', rows("10001 10010 10100 11000 10100 10010 10001")},
    {u'L', rows("10000 10000 10000 10000 10000 10000 11111")},
    {u'M', rows("10001 11011 10101 10101 10001 10001 10001")},
    {u'N', rows("10001 11001 10101 10011 10001 10001 10001")},
    {u'O', rows("01110 10001 10001 10001 10001 10001 01110")},
    {u'P', rows("11110 10001 10001 11110 10000 10000 10000")},
    {u'Q', rows("01110 10001 10001 10001 10101 10010 01101")},
    {u'R', rows("11110 10001 10001 11110 10100 10010 10001")},
    {u'S', rows("01110 10001 10000 01110 00001 10001 01110")},
    {u'T', rows("11111 00100 00100 00100 00100 00100 00100")},
    {u'U', rows("10001 10001 10001 10001 10001 10001 01110")},
    {u'V', rows("10001 10001 10001 01010 01010 00100 00100")},
    {u'W', rows("10001 10001 10001 10101 10101 11011 10001")},
    {u'X', rows("10001 10001 01010 00100 01010 10001 10001")},
    {u'Y', rows("10001 10001 01010 00100 00100 00100 00100")},
    {u'Z', rows("11111 00001 00010 00100 01000 10000 11111")},
    {u'[', rows("01110 01000 01000 01000 01000 01000 01110")},
    {u'\\', rows("00000 10000 01000 00100 00010 00001 00000")},
    {u']', rows("01110 00010 00010 00010 00010 00010 01110")},
    {u'_', rows("00000 00000 00000 00000 00000 00000 11111")},
    {u'\u00C5', rows("00100 00000 01110 10001 11111 10001 10001")},
    {u'\u00C6', rows("01111 10100 10100 11111 10100 10100 10111")},
    {u'\u00D8', rows("01111 10011 10011 10101 11001 11001 11110")},
};

}  // namespace

// Finds the first entry not below ch, then tests for equality: '$' lands on '%' and gives null. A
// code above the last entry gives end, which must be tested before the entry is read. The pointer
// refers to the constant table, so the caller frees nothing and may keep it.
const StrokeGlyph* findStrokeGlyph(char16_t ch) {
  const auto* end = std::end(kGlyphs);
  const auto* it = std::lower_bound(std::begin(kGlyphs), end, ch,
                                    [](const StrokeGlyph& g, char16_t c) { return g.code < c; });
  return it != end && it->code == ch ? it : nullptr;
}

std::span<const GlyphStroke> defaultStrokeGlyph() { return gDefault; }

// The range test has to come first because the code becomes an index: '7' gives 7. For other
// characters, the space included, the span is empty, and StrokeWriter then draws nothing but still
// moves on by a cell.
std::span<const GlyphStroke> ledStrokeGlyph(char16_t ch) {
  if (ch < u'0' || ch > u'9') return {};
  return kLedDigits[ch - u'0'];
}

// Entries hold only their own strokes. For a glyph with a base, such as ':' or Q, the base's
// strokes must be added, as StrokeWriter::drawGlyph does.
std::span<const StrokeGlyph> allStrokeGlyphs() { return kGlyphs; }

// Returns a copy of the pattern. Without a match the result is empty, which drillTextDots turns
// into a blank cell. The code is compared as it stands, so a caller must fold small letters first.
std::optional<DrillPattern> findDrillPattern(char16_t ch) {
  for (const DrillGlyph& g : kDrillGlyphs)
    if (g.code == ch) return g.pattern;
  return std::nullopt;
}
