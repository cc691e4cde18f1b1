/*
 * Checks the drill tool model from single tools up to a set of files, by calling it directly and
 * comparing numbers and texts. Sizes are whole numbers with 1000000 to the millimetre, so 800000
 * prints as 0.8. Files take their tools as text, one "number=size;P or U;holes" line per tool, and
 * write them back in the same form. A file's depth code and layer id then decide whether its tools
 * count as through, blind or buried, and whether they stay plated.
 */
#include "camimport/DrillTools.h"

#include "ImportTabsTestUtil.h"

#include <gtest/gtest.h>

// The step depends on the size: small sizes move in steps of 5000, larger ones in steps of 50000.
// 812500 lies under the midpoint 825000 and drops to 800000, 825000 is the midpoint itself and
// rises to 850000, and 172500 rises to 175000.
TEST(DrillTools, ManufacturingSizeRoundsToDrillStepsWithHalfStepUp) {
  struct Case {
    int32_t stored, rounded;
    const char* mm;
  };
  for (const Case& c : {Case{812500, 800000, "0.8"}, Case{825000, 850000, "0.85"}, Case{1025000, 1050000, "1.05"},
                        Case{172500, 175000, nullptr}, Case{170000, 170000, "0.17"}, Case{179999, 180000, "0.18"}, Case{5000, 5000, "0.01"}}) {
    TDrillTool t(1, c.stored, true, 1);
    EXPECT_EQ(t.ManufSize(), c.rounded) << c.stored;
    if (c.mm) {
      EXPECT_EQ(t.ManSize(duMillimetre), loc(c.mm)) << c.stored;
    }
  }
  // 0.8 mm is 31.496 mil, so mils print whole and inches with three decimals.
  TDrillTool t(3, 800000, true, 120);
  EXPECT_EQ(t.ManSize(duMil), QStringLiteral("31"));
  EXPECT_EQ(t.ManSize(duInch), loc("0.031"));
}

TEST(DrillTools, TypedSizesInEveryUnitAndRefusals) {
  TDrillTool t(4, 900000, true, 1);
  // The typed size is stored unrounded and only ManufSize rounds: 35 mil is 35 * 25400 = 889000,
  // which goes to the nearest step, 900000.
  ASSERT_TRUE(t.SetManSize(duMil, "35"));
  EXPECT_EQ(t.StoredManufSize(), 889000);
  EXPECT_EQ(t.ManufSize(), 900000);
  ASSERT_TRUE(t.SetManSize(duInch, "0.05"));  // "." read in any locale
  EXPECT_EQ(t.StoredManufSize(), 1270000);
  ASSERT_TRUE(t.SetManSize(duMillimetre, "1,2"));
  EXPECT_EQ(t.StoredManufSize(), 1200000);
  // A refused text must leave the last good size, 1200000, in place.
  for (const char* bad : {"abc", "", "1e300", "1.2.3"}) {
    EXPECT_FALSE(t.SetManSize(duMillimetre, bad)) << bad;
    EXPECT_EQ(t.StoredManufSize(), 1200000) << bad;
  }
}

TEST(DrillTools, ToolStringRoundTripsAndUnplatedLayersForcePlating) {
  TDrillFile f;
  f.SetLayerID(512);
  // Sizes come back rounded (812500 as 800000), and a line that is no tool is dropped without
  // stopping the parse.
  f.SetToolString("3=812500;P;120\r\n7=1000000;U;4\r\nnoise\r\n");
  ASSERT_EQ(f.ToolCount(), 2);
  EXPECT_EQ(f.ToolString(), QStringLiteral("3=800000;P;120\r\n7=1000000;U;4\r\n"));
  EXPECT_EQ(f.DrillType(), TDrillType::dtMixed);
  EXPECT_EQ(f.TNums(7)->HoleCount(), 4);

  // Layer 530 overrides the P in the text, so the tool ends up unplated.
  TDrillFile np;
  np.SetLayerID(530);
  np.SetToolString("1=800000;P;10\r\n");
  ASSERT_EQ(np.ToolCount(), 1);
  EXPECT_FALSE(np.Tools(0)->Plated());
  EXPECT_EQ(np.FileType(), QStringLiteral("Unplated"));
}

TEST(DrillTools, DepthTexts) {
  TDrillFile f;
  struct Case {
    int32_t depth;
    const char* prefix;
  };
  for (const Case& c : {Case{766, "Top to bottom"}, Case{765, "Top to bottom"}, Case{736, "Top to "},
                        Case{720, "Bot to "}}) {
    f.SetDepth(c.depth);
    EXPECT_TRUE(f.FileDepth(6).startsWith(QLatin1String(c.prefix))) << c.depth << " " << f.FileDepth(6).toStdString();
  }
  f.SetDepth(600);
  EXPECT_EQ(f.FileDepth(6), QString());
  // A buried span shows its inner layers without the "Drill buried, " part.
  for (int32_t d = 4608; d <= 4700; ++d) {
    f.SetDepth(d);
    const QString s = f.FileDepth(8);
    // A depth code may have no text at all; only the codes that do have one must start with the
    // inner layer.
    if (!s.isEmpty()) {
      EXPECT_TRUE(s.startsWith(u'I')) << d << " " << s.toStdString();
    }
  }
}

TEST(DrillTools, PastedTablesSkipWhatTheyCannotRead) {
  // The default unit applies only where the text names none: "35mil" stays in mil. Plating is
  // assumed unless a word such as "NPTH" or "no" denies it. "T9 x" has no size and gives no tool.
  const auto tools = ParsePastedTools(
      "T2\t0.9mm\tNPTH\r\n4 35mil\r\nTool T5 size 0.04inch no\r\nrubbish line\r\nT0 0\r\n\r\n7\t-1\t0.6\nT9 x", duMillimetre);
  ASSERT_EQ(tools.size(), 4u);
  EXPECT_EQ(tools[0].ToolNr, 2);
  EXPECT_DOUBLE_EQ(tools[0].Size, 0.9);
  EXPECT_FALSE(tools[0].Plated);
  EXPECT_EQ(tools[1].ToolNr, 4);
  EXPECT_EQ(tools[1].Unit, duMil);
  EXPECT_TRUE(tools[1].Plated);
  EXPECT_EQ(tools[2].ToolNr, 5);
  EXPECT_EQ(tools[2].Unit, duInch);
  EXPECT_FALSE(tools[2].Plated);
  EXPECT_EQ(tools[3].ToolNr, 7);  // the size search passes over the negative
  EXPECT_DOUBLE_EQ(tools[3].Size, 0.6);
  EXPECT_TRUE(ParsePastedTools("  \r\n ", duMil).empty());
  const auto huge1 = ParsePastedTools("T3 1e30 0.5", duMillimetre);  // the absurd size is passed over
  ASSERT_EQ(huge1.size(), 1u);
  EXPECT_DOUBLE_EQ(huge1[0].Size, 0.5);
  // Rounding up to the next 50000 step would give 2147500000, more than an int32_t holds, so the
  // largest value must come back unchanged.
  EXPECT_EQ(TDrillTool::RoundManufSize(2147483647), 2147483647);
  QString huge;
  // 1e400 is beyond a double and the twenty nines are beyond 64 bits; a long paste of such lines
  // may yield anything but an exception.
  for (int i = 0; i < 20000; ++i) huge += QStringLiteral("T%1 %2 \t\x01 99999999999999999999\r\n").arg(i).arg(i % 7 ? "x" : "1e400");
  EXPECT_NO_THROW(ParsePastedTools(huge, duMillimetre));
}

namespace {
// AddFile returns the file's index, which is not its id, so the tools are set through that index.
void addFile(TDrillFiles& files, int32_t id, int32_t layer, int32_t depth, const QString& tools) {
  bool added = false;
  const int i = files.AddFile(id, layer, QStringLiteral("f%1.drl").arg(id), depth, added);
  files.Files(i)->SetToolString(tools);
}
}  // namespace

// The files cover each depth group, and tools with 0 holes are mixed in: they count as tools but
// add no holes and set no minimum. Minimum sizes are in thousandths of a millimetre, so 300000
// reads as 300.
TEST(DrillTools, FilesStatisticsAndLists) {
  TDrillFiles files;
  // With no files the minimum is 10000, not 0.
  EXPECT_EQ(files.MinHoleThru(), 10000);
  addFile(files, 1, 512, 0, "1=300000;P;10\r\n2=1000000;U;3\r\n3=200000;P;0\r\n");
  addFile(files, 2, 513, 737, "1=100000;P;40\r\n");
  addFile(files, 3, 514, 722, "1=150000;P;5\r\n2=120000;P;0\r\n");
  addFile(files, 4, 530, 766, "1=3000000;U;2\r\n");
  addFile(files, 5, 515, 4700, "1=200000;P;8\r\n");
  addFile(files, 6, 516, 4700, "1=250000;P;8\r\n");
  addFile(files, 7, 517, 690, "1=400000;P;1\r\n");
  EXPECT_EQ(files.Files(0)->Depth(), 766);  // below 528 means through

  EXPECT_EQ(files.HolesPlated(), 10);
  EXPECT_EQ(files.HolesUnplated(), 5);
  EXPECT_EQ(files.ToolsPlated(), 2);
  EXPECT_EQ(files.ToolsUnplated(), 2);
  EXPECT_EQ(files.HolesBlindTop(), 40);
  EXPECT_EQ(files.HolesBlindBot(), 5);
  EXPECT_EQ(files.ToolsBlindTop(), 1);
  EXPECT_EQ(files.ToolsBlindBot(), 2);
  EXPECT_EQ(files.MinHoleThru(), 300);  // the tool without holes does not count
  EXPECT_EQ(files.MinHoleBlind(), 100);
  EXPECT_EQ(files.MinHoleBuried(), 200);
  // Files 5 and 6 share depth 4700, so they make one buried depth.
  EXPECT_EQ(files.BuriedDepths(), 1);
  // File 7's depth 690 is in none of the groups: DrillDepths and the hole totals leave it out,
  // while the two lists below still show it.
  EXPECT_EQ(files.DrillDepths(), QStringLiteral("766,722,737,4700"));
  EXPECT_EQ(files.FilesByLayer(), QStringLiteral("766=1,4\r\n722=3\r\n737=2\r\n4700=5,6\r\n690=7\r\n"));
  // File 4 is depth 766 on layer 530: the map writes it as 765, although its own depth stays 766.
  EXPECT_EQ(files.DrillMap(), QStringLiteral("766=512\r\n737=513\r\n722=514\r\n765=530\r\n4700=515\r\n4700=516\r\n690=517\r\n"));
  EXPECT_TRUE(files.FileList().startsWith(QStringLiteral("1=f1.drl\r\n2=f2.drl\r\n")));
  EXPECT_EQ(files.LayerOf(3), 514);
  EXPECT_EQ(files.LayerOf(99), 0);
  EXPECT_EQ(files.DepthOfLayer(530), 766);

  bool added = true;
  // A known id reuses its entry at index 1: the tools are emptied and the new depth 512 becomes
  // 766, but the count stays 7.
  EXPECT_EQ(files.AddFile(2, 513, QStringLiteral("again.drl"), 512, added), 1);
  EXPECT_FALSE(added);
  EXPECT_EQ(files.Count(), 7);
  EXPECT_EQ(files.Files(1)->ToolCount(), 0);  // reloaded
  EXPECT_EQ(files.Files(1)->Depth(), 766);
  // RemoveFile takes an id and returns the index it had, or -1 when the id is gone; later files
  // move down.
  EXPECT_EQ(files.RemoveFile(1), 0);
  EXPECT_EQ(files.RemoveFile(1), -1);
  EXPECT_EQ(files.Files(0)->FileID(), 2);
}

// A file given the NP drill's layer as its depth (a guessed link, a board's layers read as drill
// files) is drilled through, unplated: its holes are counted, not dropped.
TEST(DrillTools, NPDrillDepthCountsAsUnplatedThrough) {
  TDrillFiles files;
  addFile(files, 1, 766, 766, "1=800000;P;2\r\n");
  addFile(files, 2, 528, 528, "1=3175000;P;3\r\n");
  EXPECT_EQ(files.Files(1)->Depth(), 765);
  EXPECT_EQ(files.HolesPlated(), 2);
  EXPECT_EQ(files.HolesUnplated(), 3);
  EXPECT_EQ(files.ToolsUnplated(), 1);
  // The 1 is the file id, so the file at index 0 changes; 531 turns into 765 just as 528 did.
  EXPECT_TRUE(files.ChangeDepth(1, 531));
  EXPECT_EQ(files.Files(0)->Depth(), 765);
}

TEST(DrillTools, GlobalHistoryAndViaTexts) {
  TDrillFiles files;
  // Five 90 tags leave one quarter turn, since four make a full circle. The scale returns to 1
  // only within a tolerance, because floating-point steps need not cancel exactly.
  for (int tag : {10, 2, 1, -10, 90, 90, 90, 90, 90, 180}) files.ApplyHistory(tag);
  EXPECT_NEAR(files.HistoryScale, 1.0, 1e-9);
  EXPECT_EQ(files.HistoryRotate, 1);
  EXPECT_TRUE(files.HistoryMirror);
  for (int32_t id : {369, 371, 373, 375, 380, 381, 382}) EXPECT_EQ(ViaProtLayerOf(ViaProtText(id)), id);
  EXPECT_EQ(ViaProtLayerOf("something"), 0);
}
