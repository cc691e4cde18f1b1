/*
 * Checks the plain functions behind the product specification frames and the bevel calculation,
 * with no widget involved. Most tests walk a table of inputs and expected results, and a trace
 * names the row that failed. The unit tests depend on a number format shared by the whole process,
 * so they set it first and give it back at the end. The bevel tests store values with the quiet
 * setters and then let one ordinary change settle width, angle and end thickness against each
 * other.
 */
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "specs/BevelGeometry.h"
#include "specs/ProdSpecRules.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The result -1 means refused, so a difference below zero and unreadable text look alike to the
// caller. Blank text counts as 0. A sum beyond the int32_t range, such as 2147483647+1, is refused
// too instead of wrapping round.
TEST(ProdSpecRules, EvalQtyTakesIntegersAndOneSumOrDifference) {
  // clang-format off
  const struct { const char16_t* text; int32_t value; } cases[] = {
      {u"", 0}, {u"  ", 0}, {u"7", 7}, {u" 12 ", 12}, {u"12+3", 15}, {u"12-3", 9}, {u"3-3", 0},
      {u"3-12", -1}, {u"-4", -1}, {u"1+2+3", -1}, {u"a", -1}, {u"+", -1}, {u"12+", -1},
      {u"$1F", -1},  // the integer reader takes hexadecimal; a count field does not
      {u"2147483647+1", -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
    EXPECT_EQ(EvalQty(QString::fromUtf16(c.text)), c.value);
  }
}

TEST(ProdSpecRules, MinimumFeaturesInEveryUnit) {
  // Pins the format so that the expected texts with a decimal point hold on a machine with any
  // locale.
  setUserFormatForTesting(UserFormatSettings{});
  // clang-format off
  const struct { int32_t unit; bool ring; int32_t tag; const char16_t* shown; const char16_t* typed; int32_t stored; } cases[] = {
      {muMM, false, 100, u"0.100", u"0.1", 100},
      {muMil, false, 100, u"3.94", u"4", 102},          // 4 x 25.4 = 101.6
      {muUM, false, 125, u"125", u"80", 80},
      {muUMDiaDia, true, 75, u"75", u"80", 80},         // up to 90 µm a ring is taken as given
      {muUMDiaDia, true, 125, u"250", u"250", 125},     // above: pad minus hole diameter
      {muUMDiaDia, false, 125, u"125", u"250", 250},    // other fields count in plain µm
      {muMM, false, 214748364, u"0.000", u"", 0},       // the "unset" tag shows 0
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // Tags are micrometres: 100 in mil is 100 / 25.4 = 3.937, shown as 3.94. A ring tag of 125 is
    // measured on the radius, so the diameter unit shows 250.
    EXPECT_EQ(MinTagToText(c.tag, c.unit, c.ring), QString::fromUtf16(c.shown));
    // No row expects -1, so a conversion that reports success without storing a tag fails the
    // comparison below.
    int32_t tag = -1;
    ASSERT_TRUE(MinTextToTag(QString::fromUtf16(c.typed), c.unit, c.ring, tag));
    EXPECT_EQ(tag, c.stored);
  }
  int32_t tag = 0;
  // Text that is no number is refused, whereas the empty text in the table is accepted and stored
  // as 0.
  EXPECT_FALSE(MinTextToTag(u"abc"_s, muMM, false, tag));
  // The user's decimal comma, not the process's format.
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  setUserFormatForTesting(comma);
  EXPECT_EQ(MinTagToText(100, muMil, false), u"3,94"_s);
  ASSERT_TRUE(MinTextToTag(u"0,15"_s, muMM, false, tag));
  EXPECT_EQ(tag, 150);
  // Drops the override, otherwise later tests in this process would still read and write decimal
  // commas.
  setUserFormatForTesting(std::nullopt);
}

TEST(ProdSpecRules, OfficeOnlyListItems) {
  // Keeps the order of the items, so the comparisons check the sequence of each list as well as
  // its members.
  auto ids = [](SpecList l, bool office) {
    QList<int32_t> out;
    for (const SpecOption& o : SpecListItems(l, office)) out << o.id;
    return out;
  };
  EXPECT_EQ(ids(SpecList::Finish, false), (QList<int32_t>{2, 3, 4, 5, 6, 8, 10, 12}));
  // The office sees three more finishes than other users: 7, 9 and 11.
  EXPECT_EQ(ids(SpecList::Finish, true), (QList<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(ids(SpecList::SolderMask, false), (QList<int32_t>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(ids(SpecList::Legend, false), (QList<int32_t>{2, 3, 4, 5, 7, 15}));
  EXPECT_EQ(ids(SpecList::Legend, true).size(), 16);
  EXPECT_EQ(ids(SpecList::Cover, false), (QList<int32_t>{2, 3, 4, 5}));
  // Old products stored 1 for the standard choice.
  EXPECT_EQ(SpecListSelectID(SpecList::Finish, 1), 6);
  EXPECT_EQ(SpecListSelectID(SpecList::SolderMask, 1), 6);
  EXPECT_EQ(SpecListSelectID(SpecList::Legend, 1), 5);
  EXPECT_EQ(SpecListSelectID(SpecList::Cover, 1), 5);
  // An ID other than the old 1 comes back unchanged.
  EXPECT_EQ(SpecListSelectID(SpecList::Legend, 7), 7);
}

TEST(ProdSpecRules, BoardSaveMessagesComeInOrder) {
  BrdChoices c;
  QStringList seen;
  // Mend one problem after the other; each attempt reports exactly the next one.
  const std::function<void(BrdChoices&)> fixes[] = {
      [](BrdChoices& b) { b.stackupTag = 2001; }, [](BrdChoices& b) { b.legendTop = 5; },
      [](BrdChoices& b) { b.legendBot = 10; },    [](BrdChoices& b) { b.solderTop = 6; },
      [](BrdChoices& b) { b.solderBot = 6; },     [](BrdChoices& b) { b.finish = 11; },
      [](BrdChoices& b) { b.finish = 6; },        [](BrdChoices& b) { b.otherText = u"matt blue"_s; }};
  for (const auto& fix : fixes) {
    // The message is taken before the fix is applied, so each entry describes the state left by
    // the fixes before it.
    seen << BoardSaveProblem(c);
    fix(c);
  }
  // Finish 11 and bottom legend 10 both need the "other" text, and the finish is reported first.
  // Changing the finish to 6 lifts its need, but the legend still lacks the text, so the color
  // message follows.
  EXPECT_EQ(seen, (QStringList{u"You must select a stackup"_s, u"You must select a legend top color"_s,
                               u"You must select a legend bottom color"_s, u"You must select a soldermask top color"_s,
                               u"You must select a soldermask bottom color"_s, u"You must select a surface finish"_s,
                               u"You must specify the \"other\" surface finish"_s,
                               u"You must specify the \"other\" color"_s}));
  // An empty result means that nothing stands in the way of saving.
  EXPECT_EQ(BoardSaveProblem(c), QString());
  c.otherText = u"   "_s;  // blanks are no text
  EXPECT_EQ(BoardSaveProblem(c), u"You must specify the \"other\" color"_s);
}

TEST(ProdSpecRules, BasedOnDisplay) {
  // clang-format off
  const struct { const char16_t* basedOn; const char16_t* text; const char16_t* hint; } cases[] = {
      {u"P40211", u"P40211", u""},
      {u"P40211,P40212,P40213", u"3 products", u"P40211,P40212,P40213"},
      {u"C:\\jobs\\board-rev-b.zip", u"board-rev-b", u""},
      {u"/home/u/jobs/motor.controller.v2.zip", u"motor.controller.v2", u"motor.controller.v2"},  // 19 chars
  };
  // clang-format on
  for (const auto& c : cases) {
    QString text, hint;
    // A file loses its folder, with either kind of slash, and only its last extension, so the
    // inner dots of motor.controller.v2 stay. The hint is filled for a list and for a long name,
    // while the 11 characters of board-rev-b need none.
    BasedOnDisplay(QString::fromUtf16(c.basedOn), text, hint);
    EXPECT_EQ(text, QString::fromUtf16(c.text));
    EXPECT_EQ(hint, QString::fromUtf16(c.hint));
  }
}

TEST(ProdSpecRules, TabsFollowTheKind) {
  // clang-format off
  const struct { int32_t type; SpecTabFlags flags; QList<int> tabs; TSpecTab active; } cases[] = {
      {1, {true, false, false, false}, {stBoard, stStats, stOptions}, stBoard},
      {5, {false, true, false, false}, {stBoard, stStats}, stBoard},
      {13, {true, true, false, false}, {stBoard, stStats}, stBoard},          // options frame empty
      {21, {true, true, false, false}, {stBoard}, stBoard},                    // film: no statistics
      {1, {false, true, false, true}, {stBoard, stStats, stAssy}, stAssy},    // the viewer's assembly mode
      {30, {false, true, false, false}, {stOTS}, stOTS},                        // off-the-shelf kinds
      {31, {false, true, true, false}, {stOTS}, stOTS},
      {32, {false, true, false, false}, {stOTS}, stOTS},
      {33, {false, true, false, true}, {stOTS}, stOTS},
      {34, {false, true, false, false}, {stOTS}, stOTS},
      {35, {false, true, true, false}, {stOTS}, stOTS},
      {36, {false, true, false, false}, {stOTS}, stOTS},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TtrnProduct p;
    p.SetProdTypeID(c.type);
    // The kind outranks the flags: with the same four flags, kind 1 gains the assembly tab and
    // opens on it, while kind 33 keeps its single tab.
    const SpecTabs t = SpecTabsFor(p, c.flags);
    QList<int> shown;
    // Tabs are collected by rising index, so the expected lists must follow the order of TSpecTab.
    for (int i = 0; i < stCount; ++i)
      if (t.visible[i]) shown << i;
    EXPECT_EQ(shown, c.tabs);
    EXPECT_EQ(t.active, c.active);
  }
}

TEST(BevelGeometry, RuleMeetsTheVectors) {
  // Thickness is given in micrometres, width and end thickness in millimetres. The end is what two
  // bevels leave: 1.6 - 2 x 0.3 x tan 45° = 1.0.
  TBevelGeometry g(1600);
  g.SetWidthQuiet(0.3);
  g.SetAngleQuiet(45);
  g.Changed(TBevelGeometry::bxAngle);
  EXPECT_NEAR(g.End(), 1.0, 1e-6);

  // A width too wide for 45°: the angle adapts, the follow-up pass trims the width.
  g.SetWidth(0.9);
  // Half the thickness over the width gives atan(0.8 / 0.9) = 41.6°, rounded to 42. At 42° a width
  // of 0.9 is slightly too much, hence the trimmed width below.
  EXPECT_EQ(g.Angle(), 42);
  EXPECT_NEAR(g.Width(), 0.889, 0.001);  // 0.8 / tan 42°
  EXPECT_NEAR(g.End(), 0.0, 1e-6);
  EXPECT_LE(g.PassesOfLastChange(), TBevelGeometry::kMaxPasses);

  // Typing the angle while the width is too wide adapts the width instead.
  TBevelGeometry h(1600);
  // Stored quietly so that the angle set next is the change that counts and the width is the value
  // that gives way.
  h.SetWidthQuiet(0.9);
  h.SetAngle(45);
  EXPECT_NEAR(h.Width(), 0.8, 1e-6);
  EXPECT_NEAR(h.End(), 0.0, 1e-6);

  // End thickness given.
  TBevelGeometry m(1600);
  m.mode = TBevelGeometry::bmEnd;
  m.SetWidthQuiet(0.1);
  m.SetEnd(1.5);
  // Each side loses (1.6 - 1.5) / 2 = 0.05 mm over a width of 0.1 mm, and atan(0.5) = 26.6° rounds
  // to 27.
  EXPECT_EQ(m.Angle(), 27);
  m.SetEnd(0.2);  // would need 81.9°: limited to 60, the width adapts
  EXPECT_EQ(m.Angle(), 60);
  // Each side loses 0.7 mm, and 0.7 / tan 60° = 0.404.
  EXPECT_NEAR(m.Width(), 0.404, 0.0005);
}

TEST(BevelGeometry, ThicknessAndLimits) {
  TBevelGeometry zero(0);
  // A thickness of 0 is replaced by the standard 1600.
  EXPECT_EQ(zero.Thick(), 1600);
  EXPECT_EQ(zero.ThickText(), u"1.6 mm"_s);
  EXPECT_EQ(TBevelGeometry(2400).ThickText(), u"2.4 mm"_s);
  TBevelGeometry g(1600);
  g.SetWidth(5.0);  // beyond T x 1.38 / 1000
  EXPECT_NEAR(g.Width(), g.WidthMax(), 1e-6);
  g.SetAngle(90);
  // A typed angle has the same upper limit of 60° as one derived from the end thickness.
  EXPECT_EQ(g.Angle(), 60);
}
