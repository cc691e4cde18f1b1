/*
 * Checks the stroke font from its glyph tables up to finished features. Most tests go through
 * expand, which builds a font and a text item, calls MakeStrokeText and hands back the features
 * with the aperture shape they share; others read the tables directly through findStrokeGlyph,
 * ledStrokeGlyph and defaultStrokeGlyph. Glyph coordinates are in units of a thousandth of the
 * cell height, so the usual 2000000 nm cell makes one unit 2000 nm, the factor seen in many
 * expected values. The last test writes all the glyphs to a Gerber file and has gerbv render it.
 */
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"
#include "writers/QelOutFont.h"
#include "writers/QelOutFontGlyphs.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace {

// Radians per degree: multiply to get radians, divide to get degrees.
constexpr double kDegree = std::numbers::pi / 180;

// The result of one expansion. The features point at shape without owning it, so shape is declared
// first: members are destroyed in reverse order, and the list goes while its shape still exists.
struct Expanded {
  std::unique_ptr<TQelShBasic> shape;
  std::unique_ptr<TQelListFeature> list;

  // A null list, the result for a text that draws nothing, counts as zero, so tests can check the
  // count before they touch an item.
  qsizetype count() const { return list ? list->Count() : 0; }
  // Arcs are segments too, so this serves every stroke. The cast to a reference throws
  // std::bad_cast on another kind of feature, which fails the test instead of reading a wrong
  // type.
  TQelFeSegment& at(qsizetype i) const { return dynamic_cast<TQelFeSegment&>(*list->GetItem(i)); }
  // The cast to a pointer yields null for a straight stroke, which is how callers tell lines from
  // arcs.
  TQelFeArc* arc(qsizetype i) const { return dynamic_cast<TQelFeArc*>(list->GetItem(i)); }
};

// Font and item live only for the call; the list and the shape are what outlasts it.
// MakeStrokeText fills e.shape through its second argument and returns the list, so both must end
// up in the same Expanded.
Expanded expand(const QString& text,
                int32_t cellHeight = 2000000,
                TQelFontStyleEnum style = FSNormal,
                TQelPoint location = {10000000, 5000000},
                float rotation = 0,
                bool mirrored = false) {
  TQelShFont font(cellHeight, style);
  TQelFeTextItem item(location, &font, text, rotation, mirrored, false);
  Expanded e;
  e.list = MakeStrokeText(item, e.shape);
  return e;
}

// The strokes a glyph draws, its base glyph first.
std::vector<GlyphStroke> glyphStrokes(const StrokeGlyph& glyph) {
  std::vector<GlyphStroke> out;
  // Base glyphs may have bases of their own, hence the recursion. A base code of 0 means none; any
  // other must name a glyph of the set, because the lookup is dereferenced unchecked.
  if (glyph.base) out = glyphStrokes(*findStrokeGlyph(glyph.base));
  out.insert(out.end(), glyph.strokes.begin(), glyph.strokes.end());
  return out;
}

// The box the centre line of the strokes covers, arcs with the axis points they pass.
struct Ink {
  // The box starts inside out, so the first point added sets all four sides.
  double w = 1e9, s = 1e9, e = -1e9, n = -1e9;
  void add(double x, double y) {
    w = std::min(w, x), e = std::max(e, x), s = std::min(s, y), n = std::max(n, y);
  }
};

// The ends of an arc are not enough for its box, as it may bulge past both. Each arc is therefore
// treated as an angle range, and every multiple of 90 degrees strictly inside it adds a point at
// the full radius.
Ink inkOf(const std::vector<GlyphStroke>& strokes) {
  Ink ink;
  for (const GlyphStroke& st : strokes) {
    ink.add(st.x1, st.y1);
    ink.add(st.x2, st.y2);
    if (st.kind == GlyphStrokeKind::Line) continue;
    const double r = std::hypot(st.x1 - st.xc, st.y1 - st.yc);
    double a1 = std::atan2(st.y1 - st.yc, st.x1 - st.xc) / kDegree;
    double a2 = std::atan2(st.y2 - st.yc, st.x2 - st.xc) / kDegree;
    // The loop below lifts a2 above a1 by whole turns. A counter-clockwise arc from 170 to -170
    // degrees becomes 170 to 190, passes 180 and so adds its leftmost point. Equal angles become a
    // full turn.
    if (st.kind == GlyphStrokeKind::ArcCW) std::swap(a1, a2);  // walk counter-clockwise a1 -> a2
    while (a2 <= a1) a2 += 360;
    // atan2 gives -180 to 180, so a1 is at least -180 and a2 at most 540 after the lift; the axes
    // from -360 to 720 cover that range.
    for (int k = -4; k <= 8; ++k) {
      const double axis = 90.0 * k;
      if (axis > a1 && axis < a2) ink.add(st.xc + r * std::cos(axis * kDegree), st.yc + r * std::sin(axis * kDegree));
    }
  }
  return ink;
}

TEST(StrokeFontTest, TextsWithoutStrokesGiveNoListAndNoShape) {
  struct Case {
    QString text;
    TQelFontStyleEnum style;
  };
  // The LED styles draw digits and nothing else, so letters, a space and a minus count as blank
  // there just as spaces do in the normal style.
  for (const Case& c : {Case{QString(), FSNormal}, Case{QStringLiteral("   "), FSNormal},
                        Case{QStringLiteral("ABC -"), FSLED}, Case{QStringLiteral("  "), FSLEDBold}}) {
    SCOPED_TRACE(c.text.toStdString());
    auto shape = std::make_unique<TQelShBasic>(1, ShRound, 0.0f);  // must be replaced by null
    TQelShFont font(2000000, c.style);
    TQelFeTextItem item({0, 0}, &font, c.text, 0, false, false);
    EXPECT_EQ(MakeStrokeText(item, shape), nullptr);
    EXPECT_EQ(shape, nullptr);
  }
  // A text whose font shape is gone has no cell: nothing rather than a crash.
  std::unique_ptr<TQelShBasic> shape;
  TQelFeTextItem orphan({0, 0}, nullptr, QStringLiteral("AB"), 0, false, false);
  EXPECT_EQ(MakeStrokeText(orphan, shape), nullptr);
  EXPECT_EQ(shape, nullptr);
}

TEST(StrokeFontTest, EveryCharacterAdvancesOneCellDrawnOrNot) {
  // Scale 2000 nm per glyph unit; "B" sits in the third cell, 1200 units on.
  const TQelPoint loc{10000000, 5000000};
  const Expanded e = expand(QStringLiteral("A B"));
  // "A" has 6 strokes and "B" 9, while the space adds none. Items 0 to 5 are therefore the "A",
  // item 6 is the first line of the "B" and item 7 its first arc.
  ASSERT_EQ(e.count(), 6 + 9);
  for (qsizetype i = 0; i < e.count(); ++i) EXPECT_EQ(e.at(i).Shape(), e.shape.get());
  EXPECT_EQ(e.at(0).Location(), TQelPoint(loc.X + 120 * 2000, loc.Y + 744 * 2000));
  EXPECT_EQ(e.at(0).EndLocation(), TQelPoint(loc.X + 332 * 2000, loc.Y + 744 * 2000));
  EXPECT_EQ(e.at(6).Location(), TQelPoint(loc.X + (1200 + 60) * 2000, loc.Y + 744 * 2000));
  const TQelFeArc* firstArcOfB = e.arc(7);
  ASSERT_NE(firstArcOfB, nullptr);
  EXPECT_TRUE(firstArcOfB->ClockWise());
  EXPECT_EQ(firstArcOfB->Center(), TQelPoint(loc.X + (1200 + 360) * 2000, loc.Y + 616 * 2000));
  // The 150000 nm margin is one stroke width at this cell height, room for the pen's thickness
  // beyond the centre line.
  for (qsizetype i = 0; i < 6; ++i) EXPECT_LT(e.at(i).BoundBox.E, loc.X + 600 * 2000 + 150000);
  for (qsizetype i = 6; i < e.count(); ++i) EXPECT_GT(e.at(i).BoundBox.W, loc.X + 1200 * 2000 - 150000);
}

TEST(StrokeFontTest, LedStylesDrawOnlySevenSegmentDigits) {
  const TQelPoint loc{0, 0};
  const Expanded e = expand(QStringLiteral("LED 7"), 1000000 * 2, FSLED, loc);
  // The "L", "E", "D" and the space draw nothing, not even the default box, but each still moves
  // the pen one cell. The 7 has three segments: top, upper right and lower right.
  ASSERT_EQ(e.count(), 3);
  const int32_t x0 = 4 * 600 * 2000;  // the fifth cell
  const TQelPoint expected[][2] = {{{274, 789}, {454, 789}}, {{507, 720}, {464, 543}}, {{435, 425}, {392, 249}}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(e.at(i).Location(), TQelPoint(x0 + expected[i][0].X * 2000, expected[i][0].Y * 2000));
    EXPECT_EQ(e.at(i).EndLocation(), TQelPoint(x0 + expected[i][1].X * 2000, expected[i][1].Y * 2000));
  }
  // "8" lights every segment; the bold style takes the same glyphs with its own stroke.
  const Expanded bold = expand(QStringLiteral("8"), 2000000, FSLEDBold, loc);
  EXPECT_EQ(bold.count(), 7);
  EXPECT_EQ(bold.shape->Width(), 200000);
}

TEST(StrokeFontTest, CharactersWithoutAGlyphDrawTheDefaultBox) {
  const TQelPoint loc{0, 0};
  // The first eight are the printable ASCII characters without a glyph, apart from the space; the
  // last three lie beyond ASCII, the euro sign even beyond 255.
  for (const QChar ch : QStringLiteral("$'^`{|}~\u00E9\u00C4\u20AC")) {
    SCOPED_TRACE(QString(ch).toStdString());
    EXPECT_EQ(findStrokeGlyph(ch.unicode()), nullptr);
    const Expanded e = expand(QString(ch), 1000000 * 2, FSNormal, loc);
    ASSERT_EQ(e.count(), 4);
    const TQelPoint corners[] = {{90, 212}, {90, 744}, {510, 744}, {510, 212}};
    // The box is one closed path: each side ends at the next corner, and the modulo leads the
    // fourth side back to the first corner.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(e.at(i).Location(), TQelPoint(corners[i].X * 2000, corners[i].Y * 2000));
      EXPECT_EQ(e.at(i).EndLocation(), TQelPoint(corners[(i + 1) % 4].X * 2000, corners[(i + 1) % 4].Y * 2000));
    }
  }
}

TEST(StrokeFontTest, TheGlyphSetIsExactlyTheCharactersWithGlyphsOfTheirOwn) {
  // The codes outside the two runs below: some punctuation, then the capital and small forms of
  // the ring A, the AE ligature and the slashed O.
  std::vector<char16_t> expected = {33, 34, 35, 37, 38, 95, 197, 198, 216, 229, 230, 248};
  for (char16_t c = 40; c <= 93; ++c) expected.push_back(c);
  for (char16_t c = 97; c <= 122; ++c) expected.push_back(c);
  // Sorting serves two ends: binary_search below needs it, and the comparison then also proves
  // that allStrokeGlyphs goes through the codes in ascending order without duplicates.
  std::sort(expected.begin(), expected.end());
  std::vector<char16_t> actual;
  for (const StrokeGlyph& g : allStrokeGlyphs()) actual.push_back(g.code);
  EXPECT_EQ(actual, expected);
  // The lookup is checked against the same list, so a code that is in the table but not found, or
  // found but not listed, shows up. The space at 32 must have no glyph.
  for (char16_t c = 32; c <= 255; ++c) {
    const bool listed = std::binary_search(expected.begin(), expected.end(), c);
    EXPECT_EQ(findStrokeGlyph(c) != nullptr, listed) << int(c);
  }
}

// Strokes written as "L x1 y1 x2 y2" (line) or "C x1 y1 x2 y2 xc yc" (clockwise arc), ";" apart.
std::string strokesText(const std::vector<GlyphStroke>& strokes) {
  std::string out;
  for (const GlyphStroke& st : strokes) {
    if (!out.empty()) out += "; ";
    // QString::number prints up to six significant digits without trailing zeros, so a coordinate
    // of 744 reads "744" and the expected texts stay short.
    const auto n = [](float v) { return QString::number(double(v)).toStdString(); };
    if (st.kind == GlyphStrokeKind::Line) {
      out += "L " + n(st.x1) + " " + n(st.y1) + " " + n(st.x2) + " " + n(st.y2);
    } else {
      // A counter-clockwise arc is written with "W". None of the expected texts has one, so a
      // glyph with a reversed arc fails the comparison by its letter.
      out += std::string(st.kind == GlyphStrokeKind::ArcCW ? "C " : "W ") + n(st.x1) + " " + n(st.y1) + " " + n(st.x2) +
             " " + n(st.y2) + " " + n(st.xc) + " " + n(st.yc);
    }
  }
  return out;
}

// The glyphs that tell the font apart, stroke by stroke in drawing order.
TEST(StrokeFontTest, TellingGlyphsStrokeByStroke) {
  const struct {
    char16_t ch;
    const char* strokes;
  } cases[] = {
      {u'A', "L 120 744 332 744; L 332 744 524 212; L 576 212 412 212; L 200 212 36 212; L 88 212 280 744; "
             "L 160 404 456 404"},
      {u'B', "L 60 744 360 744; C 360 744 488 616 360 616; C 488 616 360 488 360 616; L 360 488 392 484; "
             "C 392 484 528 348 392 348; C 528 348 392 212 392 348; L 392 212 60 212; L 148 212 148 744; "
             "L 148 488 360 488"},
      {u'O', "C 80 528 308 756 308 528; C 308 756 536 528 308 528; L 536 528 536 420; C 536 420 308 192 308 420; "
             "C 308 192 80 420 308 420; L 80 420 80 528"},
      {u'0', "C 132 628 300 796 300 628; C 300 796 468 628 300 628; L 468 628 468 368; C 468 368 300 200 300 368; "
             "C 300 200 132 368 300 368; L 132 368 132 628"},
      {u'1', "L 140 736 304 788; L 304 788 304 212; L 132 212 472 212"},
      {u'.', "C 308 288 356 240 308 240; C 356 240 308 192 308 240; L 308 192 292 192; C 292 192 244 240 292 240; "
             "C 244 240 292 288 292 240; L 292 288 308 288; L 316 280 316 200; L 284 200 284 280"},
      {u'-', "L 64 476 528 476"},
      {u'_', "L 60 24 510 24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.ch));
    const StrokeGlyph* g = findStrokeGlyph(c.ch);
    ASSERT_NE(g, nullptr);
    // Comparing whole texts pins the order and direction of the strokes as well as their position;
    // the same picture drawn in another order fails.
    EXPECT_EQ(strokesText(glyphStrokes(*g)), c.strokes);
  }
  const std::span<const GlyphStroke> box = defaultStrokeGlyph();
  EXPECT_EQ(strokesText({box.begin(), box.end()}), "L 90 212 90 744; L 90 744 510 744; L 510 744 510 212; L 510 212 90 212");
}

// The seven segments and the digits they make, in drawing order.
TEST(StrokeFontTest, SevenSegmentDigits) {
  const char* top = "L 274 789 454 789";
  const char* upperRight = "L 507 720 464 543";
  const char* lowerRight = "L 435 425 392 249";
  const char* bottom = "L 310 200 130 200";
  const char* lowerLeft = "L 77 269 120 446";
  const char* upperLeft = "L 149 564 192 741";
  const char* middle = "L 202 495 382 495";
  // The index is the digit. Each row lists its lit segments in one fixed order: lower left, upper
  // left, top, upper right, lower right, bottom, middle. A new row must keep to it, as the joined
  // text is compared.
  const std::vector<const char*> digits[] = {
      {lowerLeft, upperLeft, top, upperRight, lowerRight, bottom},
      {upperRight, lowerRight},
      {lowerLeft, top, upperRight, bottom, middle},
      {top, upperRight, lowerRight, bottom, middle},
      {upperLeft, upperRight, lowerRight, middle},
      {upperLeft, top, lowerRight, bottom, middle},
      {lowerLeft, upperLeft, top, lowerRight, bottom, middle},
      {top, upperRight, lowerRight},
      {lowerLeft, upperLeft, top, upperRight, lowerRight, bottom, middle},
      {upperLeft, top, upperRight, lowerRight, bottom, middle},
  };
  for (int d = 0; d < 10; ++d) {
    SCOPED_TRACE(d);
    std::string expected;
    for (const char* seg : digits[d]) expected += (expected.empty() ? "" : "; ") + std::string(seg);
    const std::span<const GlyphStroke> led = ledStrokeGlyph(char16_t(u'0' + d));
    EXPECT_EQ(strokesText({led.begin(), led.end()}), expected);
  }
  // A character that is no digit gives an empty span here, where findStrokeGlyph answers with a
  // null pointer.
  EXPECT_TRUE(ledStrokeGlyph(u'A').empty());
}

TEST(StrokeFontTest, GlyphsKeepTheCellMetrics) {
  // The font's metrics: capitals 212 to 744 (round ones 192 to 756), digits from 196..212 to
  // 780..796, small letters 592..608 high with ascenders at 784 and descenders to 20..24, all
  // within X 20..576 and Y 20..972.
  Ink all;
  for (const StrokeGlyph& g : allStrokeGlyphs()) {
    const char16_t c = g.code;
    SCOPED_TRACE(QString(QChar(c)).toStdString());
    const std::vector<GlyphStroke> strokes = glyphStrokes(g);
    ASSERT_FALSE(strokes.empty());
    for (const GlyphStroke& st : strokes) {
      if (st.kind == GlyphStrokeKind::Line) {
        // A line of no length would have no direction, so the table must not hold one.
        EXPECT_GT(std::hypot(st.x2 - st.x1, st.y2 - st.y1), 0);
        continue;
      }
      // Both ends on one circle: a writer draws the arc from start to end about the centre.
      EXPECT_NEAR(std::hypot(st.x1 - st.xc, st.y1 - st.yc), std::hypot(st.x2 - st.xc, st.y2 - st.yc), 0.05)
          << st.x1 << "," << st.y1;
    }
    const Ink ink = inkOf(strokes);
    // Adding two opposite corners of a glyph's box widens the total box by all of it.
    all.add(ink.w, ink.s);
    all.add(ink.e, ink.n);
    EXPECT_GE(ink.w, 20);
    EXPECT_LE(ink.e, 576);
    EXPECT_GE(ink.s, 20);
    EXPECT_LE(ink.n, 972);
    const auto near = [](double v, double target) { return std::abs(v - target) < 0.01; };
    if (c >= u'A' && c <= u'Z') {
      // Q is left out of the check of the lower edge for capitals; the limit of 20 above still
      // holds for it.
      if (c != u'Q') {
        EXPECT_TRUE(near(ink.s, 212) || near(ink.s, 192)) << ink.s;
      }
      EXPECT_TRUE(near(ink.n, 744) || near(ink.n, 756)) << ink.n;
    } else if (c >= u'0' && c <= u'9') {
      EXPECT_GE(ink.s, 196 - 0.01);
      EXPECT_LE(ink.s, 212 + 0.01);
      EXPECT_GE(ink.n, 780 - 0.01);
      EXPECT_LE(ink.n, 796 + 0.01);
    } else if (QStringLiteral("acemnorsuvwxz\u00E6").contains(QChar(c))) {
      EXPECT_GE(ink.n, 590 - 0.01);
      EXPECT_LE(ink.n, 608 + 0.01);
      EXPECT_GE(ink.s, 192 - 0.01);
      EXPECT_LE(ink.s, 212 + 0.01);
    } else if (QStringLiteral("bdfhkl").contains(QChar(c))) {
      EXPECT_TRUE(near(ink.n, 784)) << ink.n;
    }
    // A separate test, as none of these letters is in a group above: their lower edge is checked
    // here and their upper edge by the overall limits alone.
    if (QStringLiteral("gjpqy").contains(QChar(c))) {
      EXPECT_GE(ink.s, 20 - 0.01);
      EXPECT_LE(ink.s, 24 + 0.01);
    }
  }
  // The limits tested per glyph are also reached by the set as a whole, so a glyph table that
  // shrank on any side is noticed too.
  EXPECT_NEAR(all.w, 20, 0.01);
  EXPECT_NEAR(all.e, 576, 0.01);
  EXPECT_NEAR(all.s, 20, 0.01);
  EXPECT_NEAR(all.n, 972, 0.01);
}

TEST(StrokeFontTest, StrokeWidthAndHeightFollowTheCell) {
  struct Case {
    int32_t cellHeight;
    TQelFontStyleEnum style;
    int32_t stroke;
  };
  // The small style takes 4 percent of the height in both its cases. The normal style takes 7.5
  // percent at 2000000 but 4 percent at 5000000, so its width is not a fixed share of the cell.
  for (const Case& c : {Case{2000000, FSNormal, 150000}, Case{2000000, FSSmall, 80000},
                        Case{2000000, FSNormalBold, 200000}, Case{5000000, FSNormal, 200000},
                        Case{500000, FSSmall, 20000}}) {
    SCOPED_TRACE(c.cellHeight);
    const Expanded e = expand(QStringLiteral("I"), c.cellHeight, c.style, {0, 0});
    ASSERT_EQ(e.count(), 3);
    EXPECT_EQ(e.shape->Width(), c.stroke);
    EXPECT_EQ(e.shape->Style(), ShRound);
    // The limits start at the opposite ends of the range, so the first stroke end replaces both.
    int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
    for (qsizetype i = 0; i < e.count(); ++i)
      for (TQelPoint p : {e.at(i).Location(), e.at(i).EndLocation()}) lo = std::min(lo, p.Y), hi = std::max(hi, p.Y);
    EXPECT_EQ(lo, int64_t(c.cellHeight) * 212 / 1000);
    // The product needs 64 bits: 5000000 * 744 is 3720000000, more than an int32_t holds. With the
    // text at Y 0 the strokes then end at exactly 3720000.
    EXPECT_EQ(hi, int64_t(c.cellHeight) * 744 / 1000);
  }
}

// p turned about o by deg degrees and, with mirror, reflected in the vertical through o.
TQelPoint expectedPoint(TQelPoint p, TQelPoint o, double deg, bool mirror) {
  const double dx = p.X - o.X, dy = p.Y - o.Y;
  // The reflection must follow the rotation. A point 1000 to the right, turned by 30 degrees, lies
  // at (866, 500) and mirrored at (-866, 500); reflecting first would give (-866, -500).
  double x = dx * std::cos(deg * kDegree) - dy * std::sin(deg * kDegree);
  const double y = dx * std::sin(deg * kDegree) + dy * std::cos(deg * kDegree);
  if (mirror) x = -x;
  return {int32_t(std::lround(o.X + x)), int32_t(std::lround(o.Y + y))};
}

TEST(StrokeFontTest, RotationAndMirrorTransformTheUprightText) {
  // The mirrored text is the mirror image of the text turned the other way, about the vertical
  // through the location; arcs change direction.
  const TQelPoint loc{10000000, 5000000};
  const QString text = QStringLiteral("B0\u00E5&");
  const Expanded upright = expand(text, 2000000, FSNormal, loc);
  for (const double rot : {0.0, 30.0, 90.0, 180.0, 270.0, 333.3}) {
    for (const bool mirror : {false, true}) {
      SCOPED_TRACE(QStringLiteral("rot %1 mirror %2").arg(rot).arg(mirror).toStdString());
      const Expanded e = expand(text, 2000000, FSNormal, loc, float(rot), mirror);
      ASSERT_EQ(e.count(), upright.count());
      for (qsizetype i = 0; i < e.count(); ++i) {
        const TQelPoint want = expectedPoint(upright.at(i).Location(), loc, rot, mirror);
        const TQelPoint wantEnd = expectedPoint(upright.at(i).EndLocation(), loc, rot, mirror);
        // The advance is rounded to whole glyph units after the rotation.
        const int32_t tol = rot == 0 || rot == 90 || rot == 180 || rot == 270 ? 2 : 2 * 4 * 2000;
        // At quarter turns the advance stays a whole number of units and 2 nm cover the rounding.
        // At other angles the tolerance is 16000 nm: two units of 2000 nm for each of the four
        // characters.
        EXPECT_NEAR(e.at(i).Location().X, want.X, tol);
        EXPECT_NEAR(e.at(i).Location().Y, want.Y, tol);
        EXPECT_NEAR(e.at(i).EndLocation().X, wantEnd.X, tol);
        EXPECT_NEAR(e.at(i).EndLocation().Y, wantEnd.Y, tol);
        if (TQelFeArc* arc = e.arc(i)) {
          // Comparing with mirror flips the expected direction when mirror is set and leaves it
          // alone otherwise.
          EXPECT_EQ(arc->ClockWise(), upright.arc(i)->ClockWise() != mirror);
          const TQelPoint c = expectedPoint(upright.arc(i)->Center(), loc, rot, mirror);
          EXPECT_NEAR(arc->Center().X, c.X, tol);
          EXPECT_NEAR(arc->Center().Y, c.Y, tol);
        }
      }
    }
  }
  // Mirrored, the text runs to the left of its location; turned by 90 degrees, upwards.
  const Expanded mirrored = expand(text, 2000000, FSNormal, loc, 0, true);
  // The 100000 nm allow for the pen, whose half width is 75000 at this cell height.
  for (qsizetype i = 0; i < mirrored.count(); ++i) EXPECT_LE(mirrored.at(i).BoundBox.E, loc.X + 100000);
  const Expanded up = expand(QStringLiteral("II"), 2000000, FSNormal, loc, 90, false);
  // Each "I" has three strokes, so item 3 opens the second one. Upright it starts at (600 + 140,
  // 744) units, and a quarter turn takes (x, y) to (-y, x), hence -744 across and 740 up.
  EXPECT_EQ(up.at(3).Location(), TQelPoint(loc.X - 744 * 2000, loc.Y + (600 + 140) * 2000));
}

TEST(StrokeFontTest, AnAdvanceBeyondTheCoordinateRangeRaises) {
  // Near the end of the 32-bit range the character advance overflows; nothing is handed out.
  std::unique_ptr<TQelShBasic> shape;
  TQelShFont font(2000000, FSNormal);
  // Cells are 1200000 nm apart: the second starts at 2147200000, just below the limit of
  // 2147483647, and the third would start at 2148400000.
  TQelFeTextItem item({2146000000, 0}, &font, QStringLiteral("A"), 0, false, false);
  item.SetText(QStringLiteral("AAAA"));  // the item's own box would overflow first
  EXPECT_THROW(MakeStrokeText(item, shape), EIntOverflow);
  // The shape stays null when the call throws, so a caller never holds an aperture without
  // features.
  EXPECT_EQ(shape, nullptr);
}

// A Gerber file of the glyphs and the text rows that draw them, one round aperture for all.
QByteArray glyphSheet(const std::vector<QString>& rows, int32_t cellHeight, int32_t stroke) {
  // Millimetres with six decimals make one count a nanometre, so feature coordinates go into the
  // file as the integers they are.
  QByteArray out = "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\n";
  // The aperture size is in millimetres, 400000 nm becoming 0.400000. G75 selects multi-quadrant
  // arcs, where the centre offsets carry a sign.
  out += "%ADD10C," + QByteArray::number(stroke / 1e6, 'f', 6) + "*%\nD10*\nG75*\n";
  const auto xy = [](TQelPoint p) { return "X" + QByteArray::number(p.X) + "Y" + QByteArray::number(p.Y); };
  // Y grows upwards, so the first row gets the highest baseline and the last one ends at 0.
  int32_t y = int32_t(rows.size()) * cellHeight;
  for (const QString& row : rows) {
    y -= cellHeight;
    StrokeTextSpec spec;
    spec.location = {0, y};
    spec.text = row;
    spec.cellHeight = cellHeight;
    spec.style = row.startsWith(QLatin1String("LED")) ? FSLED : FSNormal;
    // The features made below refer to this shape, so it has to live until the row is written.
    TQelShBasic shape(stroke, ShRound, 0);
    for (const std::unique_ptr<TQelFeature>& f : strokeTextFeatures(spec, &shape)) {
      const auto& seg = dynamic_cast<const TQelFeSegment&>(*f);
      out += xy(seg.Location()) + "D02*\n";
      if (const auto* arc = dynamic_cast<const TQelFeArc*>(f.get())) {
        out += arc->ClockWise() ? "G02" : "G03";
        out += xy(seg.EndLocation()) + "I" + QByteArray::number(arc->Center().X - seg.Location().X) + "J" +
               QByteArray::number(arc->Center().Y - seg.Location().Y) + "D01*\nG01*\n";
      } else {
        out += "G01" + xy(seg.EndLocation()) + "D01*\n";
      }
    }
  }
  return out + "M02*\n";
}

TEST(StrokeFontTest, GlyphSheetRendersInAnIndependentGerberViewer) {
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (gerbv.isEmpty()) QEL_PEER_MISSING("gerbv");
  std::vector<QString> rows;
  QString row;
  for (char16_t c = 32; c <= 126; ++c) {
    row += QChar(c);
    // The 95 characters fill five rows of 16 and leave 15 over, so the row pushed after the loop
    // is not empty.
    if (row.size() == 16) rows.push_back(row), row.clear();
  }
  rows.push_back(row);
  rows.push_back(QStringLiteral("\u00C5\u00C6\u00D8\u00E5\u00E6\u00F8 \u00E9"));
  rows.push_back(QStringLiteral("Quick brown fox"));
  rows.push_back(QStringLiteral("LED 0123456789"));
  const QString base = testOutputDir() + QStringLiteral("/stroke-glyph-sheet");
  QFile file(base + QStringLiteral(".gbr"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(glyphSheet(rows, 10000000, 400000));
  // Closing flushes the data to disk before gerbv opens the file.
  file.close();
  QProcess proc;
  proc.start(gerbv, {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"), QStringLiteral("200"),
                     QStringLiteral("-b"), QStringLiteral("#FFFFFF"), QStringLiteral("-f"), QStringLiteral("#000000FF"),
                     QStringLiteral("-o"), base + QStringLiteral(".png"), file.fileName()});
  // No time limit: -1 waits until gerbv ends.
  ASSERT_TRUE(proc.waitForFinished(-1));
  EXPECT_EQ(proc.exitCode(), 0);
  // Any output on standard error fails the test, so a warning about the file counts even when the
  // exit code is 0.
  EXPECT_EQ(proc.readAllStandardError(), QByteArray());
  // A missing file has size 0 and fails here. The shapes themselves are not compared; the path
  // printed below lets a person look at them.
  EXPECT_GT(QFileInfo(base + QStringLiteral(".png")).size(), 1000);
  std::printf("stroke glyph sheet: %s.png\n", qPrintable(base));
}

}  // namespace
