/*
 * Checks the catalogue of board builds that StdBuildRecs returns per layer count, and the parser
 * that fills one row from a line of text. The first test takes the lists as a whole: row counts,
 * order and unique IDs. The second looks up single rows by ID, compares their fields and display
 * texts, then gathers the standard and hidden rows. The third feeds TStackRec::Create complete and
 * broken lines.
 */
#include "product/trnCompactBuild.h"
#include "product/trnStdBuildups.h"
#include "specs/StackCatalogue.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

// The counts add up to 340, so a new catalogue row changes its entry here and both totals below.
// The entries for 3 and 32 expect an empty list.
TEST(StackCatalogue, RowsPerLayerCount) {
  // clang-format off
  const std::pair<int, int> counts[] = {{0, 9}, {1, 19}, {2, 67}, {4, 97}, {6, 71}, {8, 34}, {10, 8}, {12, 4},
                                        {14, 6}, {16, 6}, {18, 7}, {20, 7}, {22, 1}, {24, 1}, {26, 1}, {28, 1},
                                        {30, 1}, {3, 0}, {32, 0}};
  // clang-format on
  int total = 0;
  QSet<int> ids;
  for (const auto& [layers, count] : counts) {
    SCOPED_TRACE(layers);
    const TStackRecs recs = StdBuildRecs(layers);
    EXPECT_EQ(int(recs.size()), count);
    total += int(recs.size());
    // Restarts for each layer count, as the order holds only within one list; equal thicknesses
    // may follow each other.
    int32_t lastThk = 0;
    for (const TStackRec& r : recs) {
      // Integer division drops the row number: 10106 / 1000 is 10, and 22 / 1000 is 0.
      EXPECT_EQ(r.ID / 1000, layers) << r.ID;  // every row belongs to its layer count
      EXPECT_GE(r.Thk, lastThk) << r.ID;       // ordered by thickness
      lastThk = r.Thk;
      ids.insert(r.ID);
    }
  }
  EXPECT_EQ(total, 340);
  EXPECT_EQ(ids.size(), 340);  // no ID twice
}

TEST(StackCatalogue, RowFieldsAndTexts) {
  const TStackRecs four = StdBuildRecs(4);
  // Returns a copy of the first match, or a default record when the ID is missing, so a lost row
  // shows as failed comparisons.
  const auto find = [](const TStackRecs& recs, int id) {
    for (const TStackRec& r : recs)
      if (r.ID == id) return r;
    return TStackRec();
  };
  const TStackRec r4001 = find(four, 4001);
  EXPECT_EQ(r4001.Thk, 1600);
  EXPECT_EQ(r4001.CuText(), u"1oz/1oz");
  EXPECT_TRUE(r4001.IsStd());
  EXPECT_TRUE(r4001.DisplayText().contains(u"<b>Std </b>"_s));
  const TStackRec r4055 = find(four, 4055);
  EXPECT_EQ(r4055.CuText(), u"½oz/1oz");
  EXPECT_TRUE(r4055.IsHidden());
  EXPECT_EQ(r4055.DisplayText(), u"<a href=\"4055\">4055</a> * <br>");
  EXPECT_EQ(find(four, 4060).Txt, u"buried");
  EXPECT_EQ(find(StdBuildRecs(2), 2048).Txt, u"Al carrier");
  // The note's greater-than sign is escaped because the text is HTML; the star goes with a hidden
  // row.
  EXPECT_EQ(find(StdBuildRecs(2), 2029).DisplayText(), u"<a href=\"2029\">2029</a> * CTI&gt;<br>");
  EXPECT_EQ(find(StdBuildRecs(1), 1033).Thk, 105);
  EXPECT_EQ(find(StdBuildRecs(1), 1006).CuText(), u"2oz");

  // Rows across the layer counts, with the copper of each side and the note as published.
  // clang-format off
  const struct { int layers, id, thk; const char16_t* cu; const char16_t* txt; } rows[] = {
      {0, 22, 3200, u"", u""},                  {1, 1022, 3200, u"1oz", u""},
      {1, 1102, 600, u"½oz", u"Hi-Tg"},         {2, 2043, 3200, u"3oz", u""},
      {2, 2501, 100, u"1oz", u"flex"},          {2, 2025, 800, u"2oz", u"RO4350B"},
      {4, 4082, 1200, u"2oz/1oz", u""},         {4, 4089, 1600, u"3oz/3oz", u""},
      {6, 6029, 1000, u"1oz/1oz", u"SBU"},      {6, 6054, 1200, u"2oz/3oz", u""},
      {8, 8015, 1000, u"1oz/1oz", u""},         {8, 8023, 1600, u"2oz/3oz", u""},
      {10, 10106, 1600, u"1oz/2oz", u"Hi-Tg"},  {18, 18004, 2200, u"1oz/1oz", u""},
      {26, 26101, 2400, u"½oz/1oz", u"Hi-Tg"},  {30, 30101, 3200, u"½oz/1oz", u"Hi-Tg"},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    const TStackRec r = find(StdBuildRecs(row.layers), row.id);
    EXPECT_EQ(r.ID, row.id);
    EXPECT_EQ(r.Thk, row.thk);
    EXPECT_EQ(r.CuText(), QString::fromUtf16(row.cu));
    EXPECT_EQ(r.Txt, QString::fromUtf16(row.txt));
  }

  const TStackRec r20 = find(StdBuildRecs(0), 20);
  // The ID is padded to four digits in link and caption.
  EXPECT_EQ(r20.DisplayText(), u"<a href=\"0020\">0020</a> <br>");
  EXPECT_EQ(r20.CuText(), u"");
  EXPECT_EQ(find(StdBuildRecs(0), 101).Txt, u"Hi-Tg");

  int stds = 0;
  std::vector<int> hidden;
  for (int layers : StdBuildLayerCounts())
    for (const TStackRec& r : StdBuildRecs(layers)) {
      stds += r.IsStd();
      if (r.IsHidden()) hidden.push_back(r.ID);
    }
  EXPECT_EQ(stds, 6);
  // Rows arrive by thickness, not ID: 1033 at 105 comes before 1022 at 3200. The expected list is
  // in ID order.
  std::sort(hidden.begin(), hidden.end());
  // The builds not offered to customers.
  EXPECT_EQ(hidden, (std::vector<int>{1022, 1023, 1032, 1033, 1102, 2011, 2017, 2018, 2023, 2029, 2038, 2039,
                                      2040, 2042, 2111, 2401, 4053, 4055, 4060, 6013, 6029, 8015, 20004}));
}

// ID and thickness are stored only if both are whole numbers: "4001|1.6" leaves both at -1,
// although 4001 itself is readable. Fields absent after them keep 0, -1 and an empty text, and a
// sixth field is ignored.
TEST(StackCatalogue, CreateStopsAtTheFirstBadField) {
  // clang-format off
  const struct { const char* line; int id, thk, inner, outer; const char16_t* txt; } cases[] = {
      {"4001|1600|1|1|note|more", 4001, 1600, 1, 1, u"note"},
      {"4001|1600",               4001, 1600, 0, -1, u""},
      {"x|1600|1|1|t",            -1,   -1,   0, -1, u""},
      {"4001|1.6|1|1|t",          -1,   -1,   0, -1, u""},
      {"",                        -1,   -1,   0, -1, u""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A new record for each case, so no value carries over from the previous line.
    TStackRec r;
    r.Create(QString::fromLatin1(c.line));
    EXPECT_EQ(r.ID, c.id);
    EXPECT_EQ(r.Thk, c.thk);
    EXPECT_EQ(r.Inner, c.inner);
    EXPECT_EQ(r.Outer, c.outer);
    EXPECT_EQ(r.Txt, QString::fromUtf16(c.txt));
  }
}
