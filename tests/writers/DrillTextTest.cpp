/*
 * Checks the conversion of text into drilled holes on a five by seven dot grid, from the pattern
 * lookup up to hole features in a set. Most tests call drillTextDots through dotsOf, which returns
 * the hole centres and moves the caller's location past the text, so both results are checked
 * together. The pattern tests compare findDrillPattern and the drilled holes with tables written
 * out here, independent of the ones under test. The later tests cover mirroring and rotation, the
 * plated holes that TQelDrillText::MakeText adds to a set, and its behaviour on coordinate
 * overflow. The last one writes the dots as Gerber flashes and has gerbv render them.
 */
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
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
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// Hole centres relative to the location, in units of the scale.
std::vector<TQelPoint> dotsOf(const QString& s, TQelPoint& p, int32_t tool, float rot = 0, bool mirror = false) {
  // The points are board coordinates with the location already added. p is taken by reference and
  // ends where the next character would start, so a test that needs the start again must keep its
  // own copy.
  return drillTextDots(tool, p, s, rot, mirror);
}

bool contains(const std::vector<TQelPoint>& dots, TQelPoint p) {
  return std::find(dots.begin(), dots.end(), p) != dots.end();
}

TEST(DrillTextTest, HolesSitOnTheDotGridOfHalfAToolWidth) {
  // The scale is half the tool width in integer nm, rounded down: 999999 gives 499999 and 300001
  // gives 150000. The odd widths catch a calculation that rounds up or multiplies before halving.
  struct Case {
    int32_t tool;
    int32_t scale;
  };
  for (const Case& c : {Case{1000000, 500000}, Case{999999, 499999}, Case{300001, 150000}}) {
    SCOPED_TRACE(c.tool);
    const TQelPoint loc{2000000, -3000000};
    TQelPoint p = loc;
    const std::vector<TQelPoint> dots = dotsOf(QStringLiteral("L"), p, c.tool);
    // The count guards the position checks below, which would not notice extra or doubled holes.
    ASSERT_EQ(dots.size(), 11u);  // seven down the left, four more along the bottom
    // Column c and row r, both counted from 1, sit at 3c - 2 and 3r - 2 scales from the location.
    // So column 1 is at 1, column 5 at 13 and row 7 at 19.
    EXPECT_TRUE(contains(dots, {loc.X + c.scale, loc.Y + c.scale}));           // bottom left
    EXPECT_TRUE(contains(dots, {loc.X + c.scale, loc.Y + 19 * c.scale}));      // top
    EXPECT_TRUE(contains(dots, {loc.X + 13 * c.scale, loc.Y + c.scale}));      // bottom right
    EXPECT_FALSE(contains(dots, {loc.X + 13 * c.scale, loc.Y + 19 * c.scale}));
    for (TQelPoint d : dots) {
      // Since 3c - 2 leaves 1 when divided by 3, the remainder of each offset must be exactly one
      // scale. For a tool of 1000000 the X offsets are 500000, 2000000, 3500000 and so on, and
      // each leaves 500000 modulo 1500000.
      EXPECT_EQ((d.X - loc.X) % (3 * c.scale), c.scale);
      EXPECT_EQ((d.Y - loc.Y) % (3 * c.scale), c.scale);
    }
    // A cell is 18 scales wide, which is nine tool widths when the width is even. Y stays put for
    // upright text.
    EXPECT_EQ(p, TQelPoint(loc.X + 18 * c.scale, loc.Y));
  }
}

TEST(DrillTextTest, SmallLettersDrillAsCapitalsAndUnknownCharactersLeaveACell) {
  TQelPoint p{0, 0};
  const std::vector<TQelPoint> a1 = dotsOf(QStringLiteral("a1"), p, 1000000);
  // The "A" pattern has 1+2+2+2+5+2+2 = 16 holes and the "1" has 1+2+1+1+1+1+3 = 10. The index
  // split below relies on the dots coming out character by character.
  ASSERT_EQ(a1.size(), 16u + 10u);
  // "A" in the first cell, "1" in the second, 9 tool widths on.
  for (size_t i = 0; i < 16; ++i) EXPECT_LT(a1[i].X, 7000000);
  // The second cell starts at 9000000, while column 5 of the first ends at 13 * 500000 = 6500000,
  // so the two characters cannot overlap.
  for (size_t i = 16; i < a1.size(); ++i) EXPECT_GE(a1[i].X, 9000000);
  EXPECT_TRUE(contains(a1, {9000000 + 7 * 500000, 19 * 500000}));  // the tip of "1"
  EXPECT_TRUE(contains(a1, {7 * 500000, 19 * 500000}));            // the apex of "A"
  EXPECT_EQ(p, TQelPoint(18000000, 0));

  struct Case {
    QString text;
    size_t holes;
  };
  // Characters without a pattern add no holes but still take up a cell, so the location moves by
  // the text's length whatever it holds. The nine characters of the second case move it by 9 * 18
  // * 100000 = 16200000.
  for (const Case& c : {Case{QString(), 0}, Case{QStringLiteral(" $'^`{|}~"), 0},
                        Case{QStringLiteral("\u00E5\u00E6\u00F8\u00E9"), 0},  // only a to z are raised
                        Case{QStringLiteral("\u00C5\u00C6\u00D8"), 15 + 21 + 23},
                        Case{QStringLiteral("A B"), 16 + 19}}) {
    SCOPED_TRACE(c.text.toStdString());
    // A start away from the origin shows that the advance is added to the location and that Y is
    // kept.
    TQelPoint q{5, 7};
    EXPECT_EQ(dotsOf(c.text, q, 200000).size(), c.holes);
    EXPECT_EQ(q, TQelPoint(5 + int32_t(c.text.size()) * 18 * 100000, 7));
  }
  // The space leaves one empty cell between the words.
  TQelPoint q{0, 0};
  const std::vector<TQelPoint> ab = dotsOf(QStringLiteral("A B"), q, 1000000);
  // Dots from index 16 on belong to "B", which must lie in the third cell, beyond 18000000.
  for (size_t i = 16; i < ab.size(); ++i) EXPECT_GE(ab[i].X, 2 * 9000000);
}

TEST(DrillTextTest, PatternsHaveTheirTableHoleCounts) {
  // One row per character: the holes a correct pattern has, counted from its printed rows.
  const std::pair<char16_t, size_t> cases[] = {
      {u'!', 6},  {u'#', 20}, {u'%', 19}, {u'0', 19}, {u'4', 14}, {u'8', 17}, {u'@', 21},
      {u'B', 19}, {u'M', 18}, {u'Q', 17}, {u'W', 18}, {u'Z', 15}, {u'_', 5},  {u'\u00D8', 23}};
  for (const auto& [ch, holes] : cases) {
    SCOPED_TRACE(int(ch));
    TQelPoint p{0, 0};
    EXPECT_EQ(dotsOf(QString(QChar(ch)), p, 1000000).size(), holes);
  }
  // The small letters are left out on purpose: the lookup itself has no pattern for them, although
  // drillTextDots drills them as capitals. Raising them is therefore not the lookup's work.
  std::vector<char16_t> expected = {33, 34, 35, 37, 38, 95, 197, 198, 216};
  for (char16_t c = 40; c <= 93; ++c) expected.push_back(c);
  // The 16-bit counter matters: an 8-bit one could never exceed 255 and the loop would not end.
  for (char16_t c = 0; c <= 255; ++c)
    EXPECT_EQ(findDrillPattern(c).has_value(), std::count(expected.begin(), expected.end(), c) == 1) << int(c);
}

// Every character's holes against its printed pattern: rows from the top (row 7) down, the first
// digit of a row the left column, 1 a hole at ((3c - 2), (3r - 2)) half tool widths.
TEST(DrillTextTest, EachCharacterDrillsItsPattern) {
  const struct {
    char16_t ch;
    const char* rows;
  } patterns[] = {
      {33, "00100 00100 00100 00100 00100 00000 00100"},
      {34, "01010 01010 01010 00000 00000 00000 00000"},
      {35, "01010 01010 11111 01010 11111 01010 01010"},
      {37, "11100 10101 11010 00100 01011 10101 00111"},
      {38, "01000 10100 10100 01000 10101 10010 01101"},
      {40, "00010 00100 01000 01000 01000 00100 00010"},
      {41, "01000 00100 00010 00010 00010 00100 01000"},
      {42, "00100 10101 01110 11111 01110 10101 00100"},
      {43, "00000 00100 00100 11111 00100 00100 00000"},
      {44, "00000 00000 00000 01100 01100 00100 01000"},
      {45, "00000 00000 00000 11111 00000 00000 00000"},
      {46, "00000 00000 00000 00000 00000 01100 01100"},
      {47, "00000 00001 00010 00100 01000 10000 00000"},
      {48, "01110 10001 10011 10101 11001 10001 01110"},
      {49, "00100 01100 00100 00100 00100 00100 01110"},
      {50, "01110 10001 00001 01110 10000 10000 11111"},
      {51, "01110 10001 00001 00110 00001 10001 01110"},
      {52, "00010 00110 01010 10010 11111 00010 00010"},
      {53, "11111 10000 11110 00001 00001 10001 01110"},
      {54, "00110 01000 10000 11110 10001 10001 01110"},
      {55, "11111 00001 00010 00100 01000 01000 01000"},
      {56, "01110 10001 10001 01110 10001 10001 01110"},
      {57, "01110 10001 10001 01111 00001 00010 01100"},
      {58, "00000 01100 01100 00000 01100 01100 00000"},
      {59, "01100 01100 00000 01100 01100 00100 01000"},
      {60, "00010 00100 01000 10000 01000 00100 00010"},
      {61, "00000 00000 11111 00000 11111 00000 00000"},
      {62, "01000 00100 00010 00001 00010 00100 01000"},
      {63, "01110 10001 00001 00010 00100 00000 00100"},
      {64, "01110 10001 10111 10101 10111 10000 01111"},
      {65, "00100 01010 10001 10001 11111 10001 10001"},
      {66, "11110 01001 01001 01110 01001 01001 11110"},
      {67, "01110 10001 10000 10000 10000 10001 01110"},
      {68, "11110 01001 01001 01001 01001 01001 11110"},
      {69, "11111 10000 10000 11100 10000 10000 11111"},
      {70, "11111 10000 10000 11100 10000 10000 10000"},
      {71, "01110 10001 10000 10111 10001 10001 01110"},
      {72, "10001 10001 10001 11111 10001 10001 10001"},
      {73, "01110 00100 00100 00100 00100 00100 01110"},
      {74, "00111 00010 00010 00010 00010 10010 01100"},
      {75, "10001 10010 10100 11000 10100 10010 10001"},
      {76, "10000 10000 10000 10000 10000 10000 11111"},
      {77, "10001 11011 10101 10101 10001 10001 10001"},
      {78, "10001 11001 10101 10011 10001 10001 10001"},
      {79, "01110 10001 10001 10001 10001 10001 01110"},
      {80, "11110 10001 10001 11110 10000 10000 10000"},
      {81, "01110 10001 10001 10001 10101 10010 01101"},
      {82, "11110 10001 10001 11110 10100 10010 10001"},
      {83, "01110 10001 10000 01110 00001 10001 01110"},
      {84, "11111 00100 00100 00100 00100 00100 00100"},
      {85, "10001 10001 10001 10001 10001 10001 01110"},
      {86, "10001 10001 10001 01010 01010 00100 00100"},
      {87, "10001 10001 10001 10101 10101 11011 10001"},
      {88, "10001 10001 01010 00100 01010 10001 10001"},
      {89, "10001 10001 01010 00100 00100 00100 00100"},
      {90, "11111 00001 00010 00100 01000 10000 11111"},
      {91, "01110 01000 01000 01000 01000 01000 01110"},
      {92, "00000 10000 01000 00100 00010 00001 00000"},
      {93, "01110 00010 00010 00010 00010 00010 01110"},
      {95, "00000 00000 00000 00000 00000 00000 11111"},
      {197, "00100 00000 01110 10001 11111 10001 10001"},
      {198, "01111 10100 10100 11111 10100 10100 10111"},
      {216, "01111 10011 10011 10101 11001 11001 11110"},
  };
  std::vector<char16_t> seen;
  for (const auto& c : patterns) {
    SCOPED_TRACE(int(c.ch));
    seen.push_back(c.ch);
    const QStringList rows = QString::fromLatin1(c.rows).split(u' ');
    // Seven rows must be there before rows[7 - r] is indexed; a mistyped table entry stops the
    // test here.
    ASSERT_EQ(rows.size(), 7);
    std::vector<TQelPoint> expected;
    // The first group printed is row 7. With a tool of 1000000 its holes lie at Y = 19 * 500000 =
    // 9500000, and the last group, row 1, at Y = 500000.
    for (int r = 7; r >= 1; --r)
      for (int col = 1; col <= 5; ++col)
        if (rows[7 - r][col - 1] == u'1') expected.push_back({(3 * col - 2) * 500000, (3 * r - 2) * 500000});
    TQelPoint p{0, 0};
    std::vector<TQelPoint> dots = dotsOf(QString(QChar(c.ch)), p, 1000000);
    // The order of the holes within a character is not checked here, so both lists are sorted by X
    // and then Y. Comparing whole lists also catches missing and doubled holes.
    const auto byXY = [](TQelPoint a, TQelPoint b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; };
    std::sort(dots.begin(), dots.end(), byXY);
    std::sort(expected.begin(), expected.end(), byXY);
    EXPECT_EQ(dots, expected);
  }
  // The table above is the whole set: every other character drills nothing.
  for (char16_t c = 0; c <= 255; ++c)
    if (std::count(seen.begin(), seen.end(), c) == 0 && !(c >= u'a' && c <= u'z')) {
      EXPECT_FALSE(findDrillPattern(c).has_value()) << int(c);
    }
}

TEST(DrillTextTest, MirrorAndRotationMoveTheWholeText) {
  const TQelPoint loc{10000000, 20000000};
  TQelPoint p = loc;
  const std::vector<TQelPoint> upright = dotsOf(QStringLiteral("F7"), p, 1000000);

  // Mirrored: the mirror image about the vertical through the location, growing to the left.
  TQelPoint pm = loc;
  // Mirroring must keep the order of the holes, because they are compared index by index with the
  // upright text.
  const std::vector<TQelPoint> mirrored = dotsOf(QStringLiteral("F7"), pm, 1000000, 0, true);
  ASSERT_EQ(mirrored.size(), upright.size());
  for (size_t i = 0; i < upright.size(); ++i) {
    EXPECT_EQ(mirrored[i], TQelPoint(2 * loc.X - upright[i].X, upright[i].Y));
    // Strictly less holds because even column 1 is one scale, 500000, away from the axis.
    EXPECT_LT(mirrored[i].X, loc.X);
  }
  EXPECT_EQ(pm, TQelPoint(loc.X - 18000000, loc.Y));

  // Turned by 90 degrees the characters stack upwards and the location ends above the last.
  struct Case {
    float rot;
    bool mirror;
    // Where the location must stand after the two characters, 2 * 9000000 from its start in the
    // direction of the text.
    TQelPoint end;
  };
  // In the last case the end point lies on the mirror axis, so mirroring leaves it where the plain
  // 90 degree turn puts it.
  for (const Case& c : {Case{90, false, {loc.X, loc.Y + 18000000}}, Case{180, false, {loc.X - 18000000, loc.Y}},
                        Case{270, false, {loc.X, loc.Y - 18000000}}, Case{90, true, {loc.X, loc.Y + 18000000}}}) {
    SCOPED_TRACE(c.rot);
    TQelPoint pr = loc;
    const std::vector<TQelPoint> turned = dotsOf(QStringLiteral("F7"), pr, 1000000, c.rot, c.mirror);
    ASSERT_EQ(turned.size(), upright.size());
    EXPECT_EQ(pr, c.end);
    for (size_t i = 0; i < upright.size(); ++i) {
      TQelPoint want = upright[i];
      // The turn comes before the mirroring, and swapping them gives another result. The top left
      // hole of "F", at offset (500000, 9500000), turns by 90 degrees to (-9500000, 500000) and is
      // then mirrored to (9500000, 500000); mirrored first, it would end at (-9500000, -500000).
      want.Rotate(c.rot, loc);
      if (c.mirror) want.X = 2 * loc.X - want.X;
      EXPECT_EQ(turned[i], want) << i;
    }
  }
}

TEST(DrillTextTest, MakeTextAddsPlatedHolesOfTheToolToTheSet) {
  TQelSetItem set(0, QStringLiteral("DRILLTEXT"));
  TQelShDrillTool tool(800000, true);
  TQelPoint p{1000000, 2000000};
  TQelDrillText::MakeText(set, &tool, p, QStringLiteral("I-1"), 0, false);
  // The holes of "I", "-" and "1" in that order.
  ASSERT_EQ(set.FeatureCount(), 11 + 5 + 10);
  for (qsizetype i = 0; i < set.FeatureCount(); ++i) {
    const auto* hole = dynamic_cast<const TQelFeHoleItem*>(set.Features().GetItem(i));
    ASSERT_NE(hole, nullptr);
    // The holes refer to the caller's tool object itself, not to a copy of it.
    EXPECT_EQ(hole->Shape(), &tool);
    EXPECT_TRUE(hole->Plating());
  }
  // The first feature is the leftmost hole in the top row of "I": column 2 gives 4 scales, row 7
  // gives 19, and a scale is 400000 for this tool.
  EXPECT_EQ(set.Features().GetItem(0)->Location(), TQelPoint(1000000 + 4 * 400000, 2000000 + 19 * 400000));
  EXPECT_EQ(p, TQelPoint(1000000 + 3 * 18 * 400000, 2000000));
  // An empty text adds nothing and leaves the location.
  TQelPoint q{3, 4};
  TQelDrillText::MakeText(set, &tool, q, QString(), 45, true);
  EXPECT_EQ(set.FeatureCount(), 26);
  EXPECT_EQ(q, TQelPoint(3, 4));
}

TEST(DrillTextTest, OverflowAddsNoHoles) {
  TQelSetItem set(0, QStringLiteral("DRILLTEXT"));
  TQelShDrillTool tool(1000000, true);
  // Only 483647 is left below the 32-bit maximum of 2147483647, so even a hole in column 1, 500000
  // further on, is out of range.
  TQelPoint p{2147000000, 0};
  EXPECT_ANY_THROW(TQelDrillText::MakeText(set, &tool, p, QStringLiteral("AAAA"), 0, false));
  // After the exception both the set and the location must be as they were before the call.
  EXPECT_EQ(set.FeatureCount(), 0);
  EXPECT_EQ(p, TQelPoint(2147000000, 0));
}

TEST(DrillTextTest, DotSheetRendersInAnIndependentGerberViewer) {
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (gerbv.isEmpty()) QEL_PEER_MISSING("gerbv");
  const int32_t tool = 500000;
  // The format has six decimals in millimetres, so one unit is 1 nm and board coordinates can be
  // written unchanged. The 0.5 mm aperture has to match the tool width above.
  QByteArray out = "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\n%ADD10C,0.500000*%\nD10*\n";
  QString all;
  for (char16_t c = 32; c <= 126; ++c) all += QChar(c);
  const QString rows[] = {all.mid(0, 24), all.mid(24, 24), all.mid(48, 24), all.mid(72),
                          QStringLiteral("\u00C5\u00C6\u00D8 panel 42")};
  // Rows are 12 tool widths apart and a character's holes span 10 of them, which leaves two clear.
  // As y is lowered before each row is drawn, the fifth row lands at 0.
  int32_t y = 5 * 12 * tool;
  for (const QString& row : rows) {
    y -= 12 * tool;
    TQelPoint p{0, y};
    for (TQelPoint d : drillTextDots(tool, p, row, 0, false))
      out += "X" + QByteArray::number(d.X) + "Y" + QByteArray::number(d.Y) + "D03*\n";
  }
  out += "M02*\n";
  const QString base = testOutputDir() + QStringLiteral("/drill-dot-sheet");
  QFile file(base + QStringLiteral(".gbr"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(out);
  // Closing flushes the buffered data, so that gerbv, a separate process, reads the complete file.
  file.close();
  QProcess proc;
  proc.start(gerbv, {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"), QStringLiteral("400"),
                     QStringLiteral("-b"), QStringLiteral("#FFFFFF"), QStringLiteral("-f"), QStringLiteral("#000000FF"),
                     QStringLiteral("-o"), base + QStringLiteral(".png"), file.fileName()});
  ASSERT_TRUE(proc.waitForFinished(-1));
  EXPECT_EQ(proc.exitCode(), 0);
  // Anything on standard error counts as a failure, so a complaint about the Gerber data is caught
  // even when the exit code is 0.
  EXPECT_EQ(proc.readAllStandardError(), QByteArray());
  // The size of a file that does not exist is 0, so this also fails when no picture was written.
  EXPECT_GT(QFileInfo(base + QStringLiteral(".png")).size(), 1000);
  std::printf("drill-dot sheet: %s.png\n", qPrintable(base));
}

}  // namespace
