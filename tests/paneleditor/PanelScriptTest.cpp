/*
 * Checks the panel script record: its text form, its display names and the placement and sizing
 * rules that work from it. The reading tests hand a text or a file path to the TPanelScript
 * constructor, then look at the fields, or at Error when the text is refused. The later tests call
 * the calculations directly with small numbers that can be followed by hand. Lengths are whole
 * nanometres in the record and decimal millimetres in version two of the text. The tests share no
 * record, but the number format set for the titles is global and has to be put back.
 */
#include "panel/PanelScript.h"

#include "platform/UserFormat.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Half a unit is added away from zero because the cast cuts off the fraction: a product landing
// just below 4000001 would otherwise lose a nanometre. The result must fit 32 bits, so about 2147
// mm is the limit.
constexpr int32_t mm(double v) { return int32_t(v * 1000000 + (v >= 0 ? 0.5 : -0.5)); }

// Apart from TabHoleSpace, the settings assigned here differ from the values reading starts with,
// so one that is dropped in writing or reading shows up as a difference.
TPanelScript everyFieldScript() {
  TPanelScript s;
  s.Mode = 2, s.Best = {mm(301.25), mm(199.5)}, s.MinSize = {mm(90), mm(85)};
  s.MaxSize = {mm(400), mm(300)}, s.NoRotate = true, s.Frame = {mm(7), mm(8), mm(9), mm(11.5)};
  s.Spacing = {mm(2), mm(0)}, s.RoutDia = 4, s.ScoreX = true, s.FillInner = true, s.Coupon = true;
  s.Corners = 3, s.TabLength = mm(3.1), s.TabHoleDia = mm(0.45), s.TabHoleSpace = mm(0.4);
  s.TabHoleOff = mm(-0.2), s.TabCenter = false, s.TabCorner = true, s.RemoveSM = true;
  TPanelObject fid(posFid);
  fid.Sides = 5, fid.Space = mm(3), fid.Corners = 13, fid.RefTo = 1, fid.RefPt = {1, 0};
  fid.Layer = 2, fid.Shape = 3;
  TPanelObject slot(posTool);
  // 4.000001 mm is one nanometre over 4 mm, so the writer has to keep all six decimals.
  slot.Shape = 1, slot.Size = {mm(1.2), mm(4.000001)}, slot.Corners = 15;
  TPanelObject brk(posBreak);
  brk.Corners = 6;
  TPanelObject bad(posBad);
  bad.Pos = {mm(-5), mm(3)}, bad.Sides = 3, bad.RefTo = 2, bad.RefPt = {mm(7), mm(9)}, bad.MarkBrd = false;
  TPanelObject annot(posAnnot);
  annot.Corners = 6, annot.Layer = 1025;
  TPanelObject text(posText);
  // The blanks at both ends and the "=" inside the value must survive, so a reader may neither
  // trim the text nor split the line at its last "=".
  text.Text = QStringLiteral(" %%PRODNO%% rev=A "), text.Sides = 270, text.Corners = 7;
  TPanelObject bar(posBar);
  bar.Text = QStringLiteral("ABC-123"), bar.Shape = 1, bar.Sides = 1;
  for (const TPanelObject& o : {fid, slot, brk, bad, annot, text, bar}) s.Add(o);
  return s;
}

}  // namespace

TEST(PanelScript, WrittenScriptReadsBackAsTheSameRecord) {
  const TPanelScript s = everyFieldScript();
  const QString text = s.Write();
  EXPECT_TRUE(text.startsWith(QStringLiteral("<TarnisPanelScript2>\r\n<Settings>\r\nMode=2\r\n")));
  // Trailing zeros are dropped but one decimal stays, so 3 mm is written as 3.0.
  EXPECT_TRUE(text.contains(QStringLiteral("ClearZone=3.0\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("TabSpace=0.4\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("YSize=4.000001\r\n")));
  TPanelScript back(text);
  EXPECT_TRUE(back.Error.isEmpty());
  EXPECT_EQ(back, s);
  // Writing the copy again also catches a written field that the comparison of records might pass
  // over.
  EXPECT_EQ(back.Write(), text);
}

TEST(PanelScript, VersionOneCountsHundredNanometresAndIsAlwaysModeOne) {
  const QString v1 = QStringLiteral(
      "<TarnisPanelScript>\r\nMode=2\r\nBestLong=2500000\r\nSpaceX=16000\r\n"
      "<FrameObj>\r\nStyle=Fiducial\r\nXPos=250000\r\nClearZone=30000\r\nCuShape=slot\r\n</FrameObj>\r\n"
      "<FrameObj>\r\nStyle=fiducial\r\n</FrameObj>\r\n</TarnisPanelScript>\r\n");
  // One unit is 100 nm here: 2500000 gives 250 mm and 16000 gives 1.6 mm. The Mode=2 line is read
  // over, as the mode of this version is fixed.
  const TPanelScript s(v1);
  EXPECT_EQ(s.Mode, 1);
  EXPECT_EQ(s.Best.X, mm(250));
  EXPECT_EQ(s.Spacing.X, mm(1.6));
  ASSERT_EQ(s.Count(), 2);
  EXPECT_EQ(s.Object(0).Style, posFid);
  EXPECT_EQ(s.Object(0).Pos.X, mm(25));
  EXPECT_EQ(s.Object(0).Space, mm(3));
  EXPECT_EQ(s.Object(0).Shape, 1);
  // The style's name is compared with its case: an unknown style is kept as an empty object.
  EXPECT_EQ(s.Object(1).Style, posEmpty);
}

// Reading starts from these values: a script header without settings keeps every one.
TEST(PanelScript, ReadingStartsFromTheDefaults) {
  const TPanelScript s(QStringLiteral("<TarnisPanelScript2>\r\nName=x"));
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Mode, 0);
  EXPECT_EQ(s.Best, TQelPoint(mm(250), mm(150)));
  EXPECT_EQ(s.MinSize, TQelPoint(mm(80), mm(80)));
  EXPECT_EQ(s.MaxSize, TQelPoint(mm(350), mm(250)));
  EXPECT_EQ(s.Frame, TQelBox(mm(10), mm(10), mm(10), mm(10)));
  EXPECT_EQ(s.Spacing, TQelPoint(mm(2.4), mm(2.4)));
  EXPECT_EQ(s.RoutDia, 2);
  EXPECT_EQ(s.Corners, 0);
  EXPECT_EQ(s.TabLength, mm(2.4));
  EXPECT_EQ(s.TabHoleDia, 0);
  EXPECT_EQ(s.TabHoleSpace, mm(0.4));
  EXPECT_EQ(s.TabHoleOff, 0);
  EXPECT_TRUE(s.TabCenter);
  // Of the flags checked in this test, only TabCenter starts switched on.
  for (const bool off : {s.NoRotate, s.ScoreX, s.ScoreY, s.FillOuter, s.FillInner, s.Coupon,
                         s.TabCorner, s.RemoveSM})
    EXPECT_FALSE(off);
}

TEST(PanelScript, BadValuesKeepTheDefaultsWithoutOverflow) {
  // clang-format off
  const struct { const char* name; const char* line; } kCases[] = {
      {"BeyondThirtyTwoBits", "BestLong=5000"},
      {"Negative size",       "BestLong=-250"},
      {"Huge exponent",       "BestLong=1e300"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // 5000 mm would be 5000000000 nm, past the 32-bit limit of 2147483647. The refused line leaves
    // Best.X at 250 mm and does not undo the Mode read before it.
    const TPanelScript s(QStringLiteral("<TarnisPanelScript2>\r\nMode=1\r\n") + QLatin1String(c.line));
    EXPECT_EQ(s.Mode, 1);
    EXPECT_EQ(s.Best.X, mm(250));
  }
  // A malformed number reads as 0; an offset may be negative.
  const TPanelScript s(QStringLiteral("<TarnisPanelScript2>\r\nFrameW=abc\r\nTabOffset=-0.25"));
  EXPECT_EQ(s.Frame.W, 0);
  // This last line has no line break after it and is still read.
  EXPECT_EQ(s.TabHoleOff, mm(-0.25));
  // Without the header line nothing is taken over, not even the valid Mode.
  EXPECT_EQ(TPanelScript(QStringLiteral("Mode=1\r\nBestLong=1")), TPanelScript());
}

TEST(PanelScript, RefusesLineBreaksOversizeAndTooManyObjects) {
  TPanelScript s;
  TPanelObject t(posText);
  t.Text = QStringLiteral("two\r\nlines");
  s.Add(t);
  // The format holds one value per line, so a break inside a text would start a new line of the
  // script; writing throws instead.
  EXPECT_THROW(s.Write(), Exception);

  QString big = QStringLiteral("<TarnisPanelScript2>\r\nMode=1\r\n");
  // The blanks alone fill the limit, so the header lines before them push the text over it.
  big += QString(MaxPanelScriptBytes, QLatin1Char(' '));
  const TPanelScript tooBig(big);
  EXPECT_FALSE(tooBig.Error.isEmpty());
  EXPECT_EQ(tooBig.Mode, 0);

  QString many = QStringLiteral("<TarnisPanelScript2>\r\nMode=1\r\n");
  // The "<=" makes one object more than the limit.
  for (int i = 0; i <= MaxPanelScriptObjects; ++i)
    many += QStringLiteral("<FrameObj2>\r\nStyle=BreakOff\r\n</FrameObj2>\r\n");
  const TPanelScript tooMany(many);
  EXPECT_FALSE(tooMany.Error.isEmpty());
  EXPECT_EQ(tooMany.Mode, 0);
  // A refused script is dropped whole, not cut off at the limit.
  EXPECT_EQ(tooMany.Count(), 0);
}

TEST(PanelScript, DisplayNamesAndTitles) {
  // The corners are bits: 13 is 1 + 4 + 8 for nw, sw and se. 16 has none of the four bits set and
  // so reads as None.
  EXPECT_EQ(CornerSetName(13), QStringLiteral("nw/sw/se"));
  EXPECT_EQ(CornerSetName(16), QStringLiteral("None"));
  // Sides are bits as well: 1 is top and 4 adds the P, while 3 is shown as Both.
  EXPECT_EQ(FidSideName(5), QStringLiteral("Top+P"));
  EXPECT_EQ(FidSideName(0), QStringLiteral("None"));
  EXPECT_EQ(AnchorName(6), QStringLiteral("bot"));
  // 6 is a single anchor, but 12 names the two corners that bits 4 and 8 stand for in a corner
  // set.
  EXPECT_EQ(AnchorName(12), QStringLiteral("sw/se"));
  EXPECT_EQ(AnchorName(-1), QStringLiteral("nw"));
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  setUserFormatForTesting(comma);
  TPanelObject slot(posTool);
  slot.Shape = 1, slot.Size = {mm(1.2), mm(4)}, slot.Corners = 15;
  EXPECT_EQ(slot.Title(), QStringLiteral("Slot 1,2x4,0All"));
  TPanelObject hole(posTool);
  hole.Corners = 9;
  // No size is set here, so the 3,0 is the diameter a new tool object starts with.
  EXPECT_EQ(hole.Title(), QStringLiteral("Hole 3,0 nw/se"));
  // The format applies to the whole process; left in place, the comma would reach whatever formats
  // numbers after this.
  setUserFormatForTesting(std::nullopt);
  TPanelObject fid(posFid);
  fid.Sides = 3, fid.Corners = 5;
  EXPECT_EQ(fid.Title(), QStringLiteral("Both nw/sw"));
  TPanelObject text(posText);
  text.Corners = 4, text.Text = QStringLiteral("X");
  EXPECT_EQ(text.Title(), QStringLiteral("top: X"));
  EXPECT_EQ(TPanelObject(posBad).Title(), QString());
}

TEST(PanelScript, AnchorsOfTextsAndAnnotationFields) {
  const TQelBox b(0, 0, 100, 60);  // centre (50, 30)
  // clang-format off
  const struct { int corner; TQelPoint text; TQelPoint annot; TQelPoint annotP2; } kCases[] = {
      {0, {10, 58},  {20, 53},  {10, 58}},
      {1, {10, 2},   {20, 7},   {10, 2}},
      {2, {90, 58},  {80, 53},  {90, 58}},
      {3, {90, 2},   {80, 7},   {90, 2}},
      {4, {60, 58},  {65, 58},  {55, 53}},
      {5, {10, 32},  {20, 35},  {10, 30}},
      {6, {60, 2},   {65, 7},   {55, 2}},
      {7, {90, 32},  {90, 35},  {80, 30}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.corner);
    TPanelObject t(posText);
    t.Pos = {10, 2}, t.Corners = c.corner;
    TQelPoint p2;
    // The offset runs inward from the anchored edge and y grows upward: corner 2 gives 100 - 10 =
    // 90 and 60 - 2 = 58. On an edge's middle it counts from the centre, so corner 4 gives x = 50
    // + 10 = 60.
    EXPECT_EQ(t.PlaceAt(b, p2), c.text);
    EXPECT_EQ(p2, c.text);
    TPanelObject a(posAnnot);
    a.Pos = {10, 2}, a.Size = {10, 5}, a.Corners = c.corner;
    // For corners 0 to 3, p2 is the anchor point and the result the opposite corner of the field.
    // For 4 to 7 the field is centred along its edge, and p2 is its lower left: corner 5 has y =
    // 32 - 5 / 2 = 30 in whole numbers, and the top at 35.
    EXPECT_EQ(a.PlaceAt(b, p2), c.annot);
    EXPECT_EQ(p2, c.annotP2);
  }
}

TEST(PanelScript, DemoIsWrittenOnlyIntoAFolderWithoutScripts) {
  QTemporaryDir dir;
  ASSERT_TRUE(TPanelScript::MakeDemo(dir.path()));
  const QString demo = dir.filePath(QStringLiteral("TarnisDemo.tps"));
  const TPanelScript s(demo);
  EXPECT_EQ(s, TPanelScript::Demo());
  EXPECT_EQ(s.Mode, 1);
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(s.Object(2).Corners, 15);
  EXPECT_EQ(s.Object(2).Size, (TQelPoint{mm(3.05), mm(3.05)}));
  // With the demo gone, Mine.TPS is the only script left to cause the refusal, which also shows
  // that the extension counts in capitals.
  ASSERT_TRUE(QFile::remove(demo));
  QFile other(dir.filePath(QStringLiteral("Mine.TPS")));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  EXPECT_FALSE(TPanelScript::MakeDemo(dir.path()));
  EXPECT_FALSE(QFile::exists(demo));
}

TEST(PanelScript, FitCountTakesTheCountNearestTheIdealSize) {
  TPanelScript s;
  s.Mode = 2;
  s.Best = {mm(250), mm(150)};
  s.Frame = {mm(10), mm(10), mm(10), mm(10)};
  // n boards have n - 1 gaps, so one spacing is added to the room: 250 - 20 + 2 = 232, shared out
  // at a pitch of 50 + 2 = 52.
  s.Spacing = {mm(2), mm(2)};
  EXPECT_EQ(FitCount(s, mm(50), true), 4);  // 232 mm available: 208 beats 260
  // An exact tie between n and n + 1 takes n + 1: avail 232, pitch 46.4 → 4 (185.6) or 5 (232).
  s.Spacing.X = 0;
  // The best width is 281 mm, which leaves 261 inside the frame. Four boards take 232 and five
  // take 290, both 29 away.
  s.Best.X = mm(20 + 4 * 58 + 29);
  EXPECT_EQ(FitCount(s, mm(58), true), 5);
  // The maximum lowers the count; a count of 0 becomes 1 first.
  s.MaxSize.X = mm(20 + 4 * 58);
  // Five boards would need 310 mm with the frame. Four need exactly the maximum of 252, which is
  // still allowed.
  EXPECT_EQ(FitCount(s, mm(58), true), 4);
  s.Best.Y = mm(30);
  // Only 30 - 20 + 2 = 12 mm are left for a pitch of 102, so the nearest count is 0.
  EXPECT_EQ(FitCount(s, mm(100), false), 1);
  // Mode 1 raises the count to reach the minimum, unless that passes the maximum.
  s.Mode = 1;
  s.Best.Y = mm(100), s.MinSize.Y = mm(120), s.MaxSize.Y = mm(300);
  // One board makes 90 mm, short of the minimum of 120; two make 2 * 70 + 2 + 20 = 162, within
  // 300.
  EXPECT_EQ(FitCount(s, mm(70), false), 2);
  s.MaxSize.Y = mm(150);
  // Now 162 passes the maximum of 150, so the count stays at 1 even though 90 is below the
  // minimum.
  EXPECT_EQ(FitCount(s, mm(70), false), 1);
  // The spacing in X is 0 by now, so a board of size 0 has a pitch of 0, which cannot be divided
  // by.
  EXPECT_EQ(FitCount(s, 0, true), 0);
}

TEST(PanelScript, ModeTwoFrameCannotBeNegative) {
  TPanelScript s;
  s.Best = {mm(250), mm(150)};
  s.Spacing = {mm(2), mm(2)};
  TQelBox f;
  // The frame takes what the boards leave, halved: (250 - 2 * 100 - 2) / 2 = 24 and (150 - 100) /
  // 2 = 25.
  ASSERT_TRUE(FrameForBestSize(s, 2, 1, mm(100), mm(100), f));
  EXPECT_EQ(f, TQelBox(mm(24), mm(25), mm(24), mm(25)));
  EXPECT_FALSE(FrameForBestSize(s, 1, 1, mm(260), mm(100), f));
}

TEST(PanelScript, TextPlacementOfScripts) {
  EXPECT_EQ(ReplaceScriptPlaceholders(QStringLiteral("%%PRODNO%%-%%DATE%%"), QStringLiteral("123456"),
                                      {}, {}, {}, QDate(2026, 3, 1)),
            QStringLiteral("123456-2026-03-01"));
  // Placeholders are matched with their case, so the lower-case one stays in the text.
  EXPECT_EQ(ReplaceScriptPlaceholders(QStringLiteral("%%prodno%% %%PRODNAME%%"), {}, QStringLiteral("N"),
                                      {}, {}, QDate(2026, 3, 1)),
            QStringLiteral("%%prodno%% N"));
  const int32_t w = mm(12), h = mm(2);
  // clang-format off
  const struct { int anchor, rot; TQelPoint shift; } kCases[] = {
      {2, 0,   {-w, -h}},     {4, 0,   {-w / 2, -h}}, {5, 0,   {0, -h / 2}},  {1, 0,   {0, 0}},
      {0, 90,  {h, -w}},      {7, 1,   {0, -w / 2}},  {6, 90,  {h / 2, 0}},
      {1, 180, {w, h}},       {6, 180, {w / 2, h}},   {2, 180, {0, 0}},
      {3, 270, {-h, w}},      {5, 270, {0, w / 2}},   {4, 270, {-h / 2, 0}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.anchor << "/" << c.rot);
    // Unturned text reaches right and up from its origin, so anchor 1 needs no shift. Turned by 90
    // it covers -h to 0 in x and 0 to w in y, so anchor 0 shifts by {h, -w}. A rotation of 1 gives
    // the same quarter turn as 90.
    EXPECT_EQ(ShiftTextAtAnchor({0, 0}, c.anchor, c.rot, w, h), c.shift);
  }
  // A turned bar code swaps its sides but still lies right of and above its origin, so the shift
  // is {-h, -w} where text turned by 90 would need {0, -w}.
  EXPECT_EQ(ShiftBarCodeAtAnchor({0, 0}, 2, true, w, h), (TQelPoint{-h, -w}));
  EXPECT_EQ(ShiftBarCodeAtAnchor({0, 0}, 4, false, w, h), (TQelPoint{-w / 2, -h}));
}

TEST(PanelScript, ManagerRules) {
  for (const char* bad : {"a.b", "", "  ", "x?", "semi;colon", "quote\"", "back\\slash"})
    EXPECT_TRUE(IsForbiddenScriptName(QString::fromLatin1(bad))) << bad;
  EXPECT_FALSE(IsForbiddenScriptName(QStringLiteral("My script-2")));
  EXPECT_EQ(ForbiddenScriptNameChars().size(), 16);

  QTemporaryDir dir;
  for (const char* n : {"Demo.tps", "Demo1.tps"}) {
    QFile f(dir.filePath(QLatin1String(n)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Demo and Demo1 are taken, so the number goes up to the first free name.
  EXPECT_EQ(ImportScriptPath(dir.path(), QStringLiteral("Demo")), dir.filePath(QStringLiteral("Demo2.tps")));
  EXPECT_EQ(ImportScriptPath(dir.path(), QStringLiteral("New")), dir.filePath(QStringLiteral("New.tps")));
  EXPECT_EQ(ExportScriptPath(QStringLiteral("/tmp/out/script")), QStringLiteral("/tmp/out/script.tps"));
  // The dot in the folder's name is enough to keep the extension from being added.
  EXPECT_EQ(ExportScriptPath(QStringLiteral("/tmp/my.dir/script")), QStringLiteral("/tmp/my.dir/script"));

  TPanelScript s;
  EXPECT_EQ(AddableObjectStyles(s).size(), 7u);
  s.Add(TPanelObject(posBreak));
  s.Add(TPanelObject(posBad));
  const auto styles = AddableObjectStyles(s);
  // A break-off and a bad mark object can each be in a script once, so both leave the list and the
  // later styles move up.
  ASSERT_EQ(styles.size(), 5u);
  EXPECT_EQ(styles[2], posAnnot);  // the third button shown makes an annotation field

  // clang-format off
  const struct { double w; bool sx, sy; RoutWidthRule r; } kRules[] = {
      {1.2, false, false, {1.2, 1.2, 0.9, 0.5}},
      {2.4, true,  false, {2.4, 0,   1.8, 1.0}},
      {2.4, true,  true,  {0,   0,   0.5, 1.0}},
  };
  // clang-format on
  for (const auto& c : kRules) {
    // Scoring in X removes the gap in Y, as the second row shows. The hole limit is three quarters
    // of the width, 0.9 for 1.2, unless both directions are scored, when it is 0.5.
    const RoutWidthRule r = ApplyRoutWidthRule(c.w, c.sx, c.sy);
    EXPECT_DOUBLE_EQ(r.SpacingX, c.r.SpacingX);
    EXPECT_DOUBLE_EQ(r.SpacingY, c.r.SpacingY);
    EXPECT_NEAR(r.MaxHoleDia, c.r.MaxHoleDia, 1e-12);
    EXPECT_NEAR(r.MinTabLength, c.r.MinTabLength, 1e-12);
  }
}
