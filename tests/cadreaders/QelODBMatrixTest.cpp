/*
 * Checks how a job's matrix text turns into steps and layers: the layer ID each row gets, the
 * depth a drill or rout row spans, the paths made from names, and how lookups and edits behave.
 * The table-driven tests describe a matrix as Row values, which matrixText writes out as text for
 * TODBMatrix to parse, so a case holds just its rows and the numbers expected. Row order is part
 * of the input, because a row's place before, between or after the copper rows decides its ID. The
 * grammar test writes raw text instead, where indentation, letter case and repeated keys matter.
 */
#include "cadreaders/QelODBMatrix.h"

#include "geometry/QelLayers.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Filled by position, so a case that gives a span must write the polarity too; the defaults let a
// plain row stop after its type.
struct Row {
  const char* name;
  const char* context;
  const char* type;
  const char* polarity = "POSITIVE";
  const char* start = "";
  const char* end = "";
};

// A matrix in the job's own text form, lower case as many jobs write it.
QByteArray matrixText(const std::vector<Row>& rows, const QStringList& steps = {QStringLiteral("pcb")}) {
  QByteArray out;
  int col = 1;
  for (const QString& s : steps) out += "STEP {\n   COL=" + QByteArray::number(col++) + "\n   NAME=" + s.toUtf8() + "\n}\n\n";
  int row = 1;
  for (const Row& r : rows) {
    // Rows without a span still get START_NAME and END_NAME with nothing after the sign, so they
    // test an empty value and not an absent key. ROW counts from 1 while GetLayer counts from 0.
    out += "LAYER {\n   ROW=" + QByteArray::number(row++) + "\n   CONTEXT=" + r.context + "\n   TYPE=" + r.type +
           "\n   NAME=" + r.name + "\n   OLD_NAME=\n   POLARITY=" + r.polarity + "\n   START_NAME=" + r.start +
           "\n   END_NAME=" + r.end + "\n   COLOR=0\n}\n\n";
  }
  return out;
}

// Keeps row order and includes rows that got no ID as 0, so comparing the whole vector also
// catches a missing or shifted row.
std::vector<int32_t> ids(const TODBMatrix& m) {
  std::vector<int32_t> out;
  for (qsizetype i = 0; i < m.LayerCount(); ++i) out.push_back(m.GetLayer(i).LayerID);
  return out;
}

}  // namespace

TEST(ODBMatrix, RowsToLayerIDs) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::vector<int32_t> ids;
  };
  const Row top{"top", "board", "signal"}, bot{"bottom", "board", "signal"};
  const Row in1{"in1", "board", "power_ground", "negative"}, in2{"in2", "board", "mixed"};
  // Copper counts from 1280: top is 1280, bottom 1281, inner rows follow from 1282, and negative
  // polarity adds 256. So in1 as a negative first inner row is 1280 + 2 + 256 = 1538, and a
  // negative bottom is 1537. Masks, paste and legend after the copper sit 256 above those before
  // it (768 and 1024 for the mask). A second mask on one side finds its ID taken and goes to 1792.
  // Component, document and misc rows share 128 to 135, so a misc row of type signal is not
  // copper.
  const std::vector<Case> cases = {
      {"one copper row stays top", {top}, {1280}},
      {"two copper rows", {top, bot}, {1280, 1281}},
      {"two copper rows, the last negative", {top, {"bottom", "board", "signal", "negative"}}, {1280, 1537}},
      {"four copper rows, a negative plane", {top, in1, in2, bot}, {1280, 1538, 1283, 1281}},
      {"masks, paste, legend before and after copper",
       {{"sst", "board", "silk_screen"}, {"spt", "board", "solder_paste"}, {"smt", "board", "solder_mask"},
        {"smt2", "board", "solder_mask"}, top, bot, {"smb", "board", "solder_mask"}, {"spb", "board", "solder_paste"},
        {"ssb", "board", "silk_screen"}},
       {769, 775, 768, 1792, 1280, 1281, 1024, 1031, 1025}},
      // A rigid-flex stack: coverlays between copper rows must not take the bottom mask's side.
      {"coverlays and areas between copper rows go to the user range",
       {{"smt", "board", "solder_mask"}, top, {"cvl1", "board", "solder_mask"}, in1, {"bend", "board", "mask"},
        {"cvl2", "board", "solder_mask"}, bot, {"smb", "board", "solder_mask"}, {"ssb", "board", "silk_screen"}},
       {768, 1280, 1792, 1538, 1793, 1794, 1281, 1024, 1025}},
      {"drills, rout, component, mask, document, misc",
       {top, bot, {"d1", "board", "drill"}, {"d2", "board", "drill"}, {"rout", "board", "rout"},
        {"comp", "board", "component"}, {"peel", "board", "mask"}, {"doc", "board", "document"},
        {"misc", "misc", "signal"}},
       {1280, 1281, 512, 513, 260, 128, 1792, 129, 130}},
      {"the ninth documentation row gets none",
       {{"a", "misc", "document"}, {"b", "misc", "document"}, {"c", "misc", "document"}, {"d", "misc", "document"},
        {"e", "misc", "document"}, {"f", "misc", "document"}, {"g", "misc", "document"}, {"h", "misc", "document"},
        {"i", "misc", "document"}},
       {128, 129, 130, 131, 132, 133, 134, 135, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TODBMatrix m(matrixText(c.rows), QStringLiteral("job/matrix/matrix"));
    EXPECT_EQ(ids(m), c.ids);
  }
}

TEST(ODBMatrix, DrillAndRoutSpans) {
  struct Case {
    const char* name;
    Row mech;
    int32_t depth;
    int32_t layerID;
  };
  // 766 is a span through the whole board. Blind spans count inner rows from the side they start
  // on: top to in1 is 736 and top to in2 is 737, while in2 to bottom is 720 and in1 to bottom is
  // 721. A drill stays on 512 whatever its depth, but a rout moves from 260 to 272 or 280 when it
  // stops at an inner row.
  const std::vector<Case> cases = {
      {"through by names", {"d", "board", "drill", "positive", "top", "bottom"}, 766, 512},
      {"empty names fall back to the outer rows", {"d", "board", "drill"}, 766, 512},
      {"a name that is no copper row falls back", {"d", "board", "drill", "positive", "smt", "nothere"}, 766, 512},
      {"blind from top to the first inner row", {"d", "board", "drill", "positive", "top", "in1"}, 736, 512},
      {"blind from bottom to the second inner row", {"d", "board", "drill", "positive", "in2", "bottom"}, 720, 512},
      {"buried", {"d", "board", "drill", "positive", "in1", "in2"}, buriedDrillID(1, 2), 512},
      {"rout from an inner row to bottom: depth routing bottom", {"r", "board", "rout", "positive", "in1", "bottom"}, 721, 280},
      {"rout from top to an inner row: depth routing top", {"r", "board", "rout", "positive", "top", "in2"}, 737, 272},
      {"through rout stays outline", {"r", "board", "rout", "positive", "top", "bottom"}, 766, 260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mask row ahead of the copper makes row index and copper position differ, and gives the
    // "smt" case a name that exists but is not copper. The row under test comes last, at index 5.
    const std::vector<Row> rows = {{"smt", "board", "solder_mask"}, {"top", "board", "signal"}, {"in1", "board", "signal"},
                                   {"in2", "board", "signal"}, {"bottom", "board", "signal"}, c.mech};
    const TODBMatrix m(matrixText(rows), QStringLiteral("job/matrix/matrix"));
    const TODBMatrixLayer l = m.GetLayer(5);
    EXPECT_EQ(l.DepthID, c.depth);
    EXPECT_EQ(l.LayerID, c.layerID);
    // Falling back to the outer rows is silent here, unlike on a board with a single copper row.
    EXPECT_TRUE(m.Warnings().isEmpty());
    // Rows that are neither drill nor rout carry no depth.
    EXPECT_EQ(m.GetLayer(0).DepthID, 0);
  }
}

// With one copper row there is no second side to end on, so the span becomes 766 and the row is
// named in upper case in the warning, though the text has it in lower case.
TEST(ODBMatrix, SingleCopperDrillGoesThroughWithAWarning) {
  const TODBMatrix m(matrixText({{"top", "board", "signal"}, {"drill", "board", "drill"}}), QStringLiteral("matrix/matrix"));
  EXPECT_EQ(m.GetLayer(1).DepthID, 766);
  // Must stop the test on a mismatch, since the next line indexes the list.
  ASSERT_EQ(m.Warnings().size(), 1);
  EXPECT_TRUE(m.Warnings()[0].contains(QLatin1String("DRILL")));
}

TEST(ODBMatrix, GrammarPathsAndRecords) {
  // Upper-case member names give the same lower-case paths; an indented LAYER line is no block,
  // an indented STEP line is; the first of two equal keys wins; non-mechanical rows keep no span.
  const QByteArray text =
      "step {\n col=1\n name=pcb\n}\n  STEP {\nNAME=panel\nCOL=x\n}\n"
      "  LAYER {\nNAME=ghost\n}\n"
      "LAYER {\n ROW=3\n CONTEXT=BOARD\n TYPE=SIGNAL\n NAME=top\n NAME=other\n START_NAME=x\n ADD_TYPE=foo\n COLOR=99\n}\n"
      "garbage line\nLAYER {\n ROW=7\n CONTEXT=BOARD\n TYPE=DRILL\n NAME=drill\n START_NAME=TOP\n}\n";
  const TODBMatrix m(text, QStringLiteral("JOB/MATRIX/MATRIX"));
  EXPECT_EQ(m.JobPath(), QStringLiteral("job/"));
  EXPECT_EQ(m.Delim(), QStringLiteral("/"));
  ASSERT_EQ(m.StepCount(), 2);
  EXPECT_EQ(m.GetStep(1).Name, QStringLiteral("PANEL"));
  EXPECT_EQ(m.GetStep(1).Path, QStringLiteral("job/steps/panel/"));
  // COL=x is no number and reads as 0 instead of raising.
  EXPECT_EQ(m.GetStep(1).Col, 0);
  ASSERT_EQ(m.LayerCount(), 2);
  const TODBMatrixLayer top = m.GetLayer(0);
  EXPECT_EQ(top.Name, QStringLiteral("TOP"));
  // Row is the number written in the text, not the position in the list: this layer has index 0
  // and ROW 3.
  EXPECT_EQ(top.Row, 3);
  EXPECT_EQ(top.Path, QStringLiteral("layers/top/"));
  EXPECT_TRUE(top.SpanStart.isEmpty());
  EXPECT_EQ(top.AddType, QStringLiteral("FOO"));
  EXPECT_EQ(top.Color, QStringLiteral("99"));
  EXPECT_EQ(m.GetLayer(1).SpanStart, QStringLiteral("TOP"));

  // The separator is taken from the matrix's own path and used for the step paths; a path without
  // a folder gives an empty job path and "/".
  const TODBMatrix backslash("STEP {\nNAME=a\n}\n", QStringLiteral("Job\\matrix\\matrix"));
  EXPECT_EQ(backslash.Delim(), QStringLiteral("\\"));
  EXPECT_EQ(backslash.GetStep(0).Path, QStringLiteral("job\\steps\\a\\"));
  const TODBMatrix bare("STEP {\nNAME=a\n}\n", QStringLiteral("matrix"));
  EXPECT_EQ(bare.JobPath(), QString());
  EXPECT_EQ(bare.GetStep(0).Path, QStringLiteral("steps/a/"));

  // Lookups search their own arrays; out-of-range reads raise, deletes outside do nothing.
  TODBMatrix edit(matrixText({{"top", "board", "signal"}}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
                  QStringLiteral("j/matrix/matrix"));
  // Names are stored in upper case and compared exactly, so "C" finds the third step and "c" finds
  // nothing.
  EXPECT_EQ(edit.IndexOfStepName(QStringLiteral("C")), 2);
  EXPECT_EQ(edit.IndexOfStepName(QStringLiteral("c")), -1);
  EXPECT_EQ(edit.IndexOfLayerName(QStringLiteral("C")), -1);
  EXPECT_THROW(edit.GetLayer(1), ERangeError);
  EXPECT_THROW(edit.GetStep(-1), ERangeError);
  edit.DeleteStep(7);
  EXPECT_EQ(edit.StepCount(), 3);
  // Later steps move down by one, so an index held from before a deletion names another step.
  edit.DeleteStep(0);
  EXPECT_EQ(edit.GetStep(0).Name, QStringLiteral("B"));
  // Moves the only layer from 1280 to 1792, which frees 1280 and makes 1793 the next user ID.
  edit.ReplaceLayerID(0, 1792);
  EXPECT_EQ(edit.IndexOfLayerID(1792), 0);
  EXPECT_EQ(edit.NextUserID(), 1793);
  EXPECT_FALSE(edit.LayerIDExists(1280));
}
