/*
 * Exercises the import helpers that work on plain values or on a single device, so no grid, parser
 * or dialog is set up here. Text helpers get small buffers or temporary files and are judged by
 * the bytes left behind and by the read position; decision helpers get tables of inputs with
 * expected results. The last tests send the settings through an ini file and pin the ids the
 * option lists offer. Tests share only openBuffer and no state, so they can run in any order.
 */
#include "camimport/ImportParsing.h"

#include "camimport/ImportSettings.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace {

// The bytes go in before open, because QBuffer ignores setData while it is open. The caller keeps
// ownership; the result is just its own buffer's address.
QBuffer* openBuffer(QBuffer& b, const QByteArray& bytes) {
  b.setData(bytes);
  b.open(QIODevice::ReadWrite);
  return &b;
}

// A number counts only on a line that reports an undefined D-code, so "D12 is used twice" gives
// nothing. Leading zeros go (D0017 gives 17), and D10, D11, D10 comes out as "10,11".
TEST(ImportParsing, MissingDCodesReadsTheWholeNumber) {
  // clang-format off
  const struct { const char* name; const char* report; const char* codes; } cases[] = {
      {"ReaderLine",      "File parsing messages:\r\nUndefined D-code encountered: D12\r\n", "12"},
      {"FiveDigits",      "Undefined D-code D12345",                                          "12345"},  // not the last four characters
      {"LeadingZeros",    "Undefined D-code encountered: D0017",                             "17"},
      {"AnyCase",         "UNDEFINED d-code encountered: d31",                               "31"},
      {"SeveralOnce",     "Undefined D-code encountered: D10\nUndefined D-code encountered: D11\r\n"
                          "Undefined D-code encountered: D10",                               "10,11"},
      {"OtherLines",      "Critical warnings:\r\nD12 is used twice",                         ""},
      {"NoNumber",        "Undefined D-code encountered",                                    ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MissingDCodes(QString::fromLatin1(c.report)), QString::fromLatin1(c.codes));
  }
}

TEST(ImportParsing, X2CommentsBecomeAttributes) {
  QBuffer b;
  openBuffer(b,
             "G04 made by hand*\r\nG04 #@! TF.FileFunction,Copper,L1,Top*\r\n%FSLAX26Y26*%\nG04 "
             "#@! TA.AperFunction,SMDPad*\nD10*");
  // Starts in the middle of the first line: the conversion must still cover the whole text and
  // leave the position at 0.
  b.seek(7);
  EXPECT_TRUE(ConvertX2Comments(b));
  EXPECT_EQ(b.pos(), 0);
  // Each line keeps its own ending, "\r\n" or "\n", and an ordinary G04 comment stays a comment.
  EXPECT_EQ(b.data(),
            QByteArray("G04 made by hand*\r\n%TF.FileFunction,Copper,L1,Top*%\r\n%FSLAX26Y26*%\n"
                       "%TA.AperFunction,SMDPad*%\nD10*"));

  // Nothing to change: the bytes stay as they are (a file device is not rewritten either).
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  file.write("G04 #@!TF.not an attribute*\r\nG04 x #@! TF*\r\n");
  // Neither line matches: the first has no space after "#@!", the second has other text before the
  // mark. The result is false, and the test seeks to 0 itself before reading back.
  EXPECT_FALSE(ConvertX2Comments(file));
  file.seek(0);
  EXPECT_EQ(file.readAll(), QByteArray("G04 #@!TF.not an attribute*\r\nG04 x #@! TF*\r\n"));

  // A file device shrinks with its text.
  file.resize(0);
  // Shrinking the file to 0 also moves its position back to 0, so this write starts at the
  // beginning. The line goes from 24 bytes to 18; without truncation the last six old bytes would
  // follow the new text in readAll, which also relies on the conversion having rewound the file.
  file.write("G04 #@! TF.Part,Single*\n");
  EXPECT_TRUE(ConvertX2Comments(file));
  EXPECT_EQ(file.readAll(), QByteArray("%TF.Part,Single*%\n"));
}

TEST(ImportParsing, PrependHeaderPutsTheHeaderInFrontAndRewinds) {
  QBuffer b;
  openBuffer(b, "X0Y0D02*\n");
  // A position inside the data shows that the header goes to the front, not to where the device
  // happens to stand.
  b.seek(4);
  PrependHeader(QStringLiteral("%FSLAX24Y24*%\r\n%MOIN*%\r\n"), b);
  EXPECT_EQ(b.pos(), 0);
  EXPECT_EQ(b.data(), QByteArray("%FSLAX24Y24*%\r\n%MOIN*%\r\nX0Y0D02*\n"));

  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  file.write("X0Y0D02*\n");
  // The position is at the end after the write, and readAll below has no seek before it, so it
  // sees the text only if the call rewinds. The header brings its own line break.
  PrependHeader(QStringLiteral("%MOMM*%\n"), file);
  EXPECT_EQ(file.readAll(), QByteArray("%MOMM*%\nX0Y0D02*\n"));
}

TEST(ImportParsing, FormatStatementsNeedBothLines) {
  QBuffer b;
  openBuffer(b, "G04 x*\n%FSLAX26Y26*%\n%MOMM*%\n%MOIN*%\nD10*\n");
  // The first unit statement wins, so %MOIN*% is left out, and the lines are joined with "\r\n"
  // although the source has "\n".
  EXPECT_EQ(FormatStatementsOf(b), QStringLiteral("%FSLAX26Y26*%\r\n%MOMM*%\r\n"));
  QBuffer one;
  openBuffer(one, "%FSLAX26Y26*%\nD10*\n");
  EXPECT_EQ(FormatStatementsOf(one), QString());
}

TEST(ImportParsing, PlatingFromFileName) {
  const QString tools = QStringLiteral("1=800000;P;12\r\n2=3000000;P;4\r\n");
  // Only the middle field changes from P to U; tool numbers, sizes and counts must survive. Case
  // is ignored in the name, and a chance "np" inside a word, as in input.drl, does not count.
  const QString unplated = QStringLiteral("1=800000;U;12\r\n2=3000000;U;4\r\n");
  // clang-format off
  const struct { const char* name; bool unplated; } cases[] = {
      {"board-npth.drl", false}, {"BOARD.NPT", true}, {"board-unplated.drl", true}, {"nonplated.txt", true},
      {"Non-Plated Holes.xln", true}, {"board-np.gbr", true}, {"x.unplt", true}, {"contour.rou", true},
      {"boardu.ncd", true}, {"board.drl", false}, {"input.drl", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlatingFromFileName(QString::fromLatin1(c.name), tools),
              c.unplated ? unplated : tools);
  }
}

// steps is a power of ten, combined with at most one unit change. 254 is 25.4 x 10, so inch to mm
// plus one step; 3.937 is 100 / 25.4, so mm to inch plus two steps. A ratio of 1 needs no change
// and reports found as false.
TEST(ImportParsing, DrillFormatWindows) {
  // clang-format off
  const struct { double ratio; bool noScale; bool found; int32_t steps; bool mmToIn; bool inToMm; } cases[] = {
      {1000, false, true, 3, false, false}, {1200, false, true, 3, false, false},  // edges count
      {1200.5, false, false, 0, false, false},
      {100, false, true, 2, false, false},  {10, false, true, 1, false, false},
      {0.1, false, true, -1, false, false}, {0.01, false, true, -2, false, false},
      {1, false, false, 0, false, false},
      {3.937, false, true, 2, true, false}, {0.3937, false, true, 1, true, false},
      {0.03937, false, true, 0, true, false}, {0.003937, false, true, -1, true, false},
      {254, false, true, 1, false, true},   {25.4, false, true, 0, false, true},    // one inch-to-mm press
      {2.54, false, true, -1, false, true}, {0.254, false, true, -2, false, true},
      {25.4, true, false, 0, false, false},  // a NOSCALE layer forbids unit changes
      {1000, true, true, 3, false, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ratio << (c.noScale ? " NOSCALE" : ""));
    const DrillFormatAdjustment a = ChooseDrillFormatAdjustment(c.ratio, c.noScale);
    EXPECT_EQ(a.found, c.found);
    EXPECT_EQ(a.steps, c.steps);
    EXPECT_EQ(a.mmToInch, c.mmToIn);
    EXPECT_EQ(a.inchToMm, c.inToMm);
  }
}

TEST(ImportParsing, CopperCountAfterLinking) {
  // clang-format off
  const struct { const char* name; int32_t sidebar; std::vector<int32_t> linked; int32_t count; int32_t kind; } cases[] = {
      {"TwoAndAnInner",   4, {1280, 1281, 1282}, 4, 4},  // three raised to four
      {"NegativeTopOnly", 2, {1536},             1, 2},  // "Single Layer , Copper Top"
      {"BottomOnly",      2, {1281},             1, 1},
      {"None",            0, {},                 0, 0},
      {"Double",          1, {1280, 1537},       2, 3},  // counted up to at least two layers
      {"Six",             6, {1280, 1281, 1282, 1283, 1284, 1285}, 6, 4},
      {"BeyondTheCount",  2, {1280, 1281, 1282}, 2, 3},  // inner files above the count are not seen
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto has = [&](int32_t id) {
      return std::find(c.linked.begin(), c.linked.end(), id) != c.linked.end();
    };
    // The sidebar count limits which inner layers are asked for: with 2, layer 1282 is ignored and
    // the result stays 2, while with 4 the same three links give 4.
    const int32_t count = CopperCountFromLinks(c.sidebar, has);
    EXPECT_EQ(count, c.count);
    // A count of 1 does not say which side it is, so the two top ids, 1280 and 1536, decide
    // between kind 2 (top) and kind 1 (bottom). Two layers give 3, the larger counts here 4.
    EXPECT_EQ(CopperKindIndex(count, has(1280), has(1536)), c.kind);
  }
}

// In these rows a side without copper turns 0 or 6 into 2 and has its gold flag set, while a
// copper side of kinds 1 to 3 turns 1 or 2 into 6, the value passed last. Ids 4 and 8 are left
// alone. For CopperBottom, 6 and 1 thus become 2 and 6.
TEST(ImportParsing, SolderMasksFollowTheLayerKind) {
  // clang-format off
  const struct { const char* name; int32_t kind; int32_t top, bot; int32_t newTop, newBot; bool goldT, goldB; } cases[] = {
      {"NoCopperUnset",        0, 0, 6, 2, 2, true, true},
      {"NoCopperKeepsRed",     0, 8, 0, 8, 2, true, true},   // an explicit colour stays
      {"CopperBottom",         1, 6, 1, 2, 6, true, false},
      {"CopperBottomKeepsBlue",1, 4, 4, 4, 4, true, false},
      {"CopperTop",            2, 2, 6, 6, 2, false, true},
      {"DoubleFromNone",       3, 2, 2, 6, 6, false, false},
      {"MultiKeepsUnset",      4, 0, 8, 0, 8, false, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both gold flags go in as false, so a true in the result was set by the call.
    const SolderDefaults s = SolderMasksForKind(c.kind, {c.top, c.bot, false, false}, 6);
    EXPECT_EQ(s.SolderTopID, c.newTop);
    EXPECT_EQ(s.SolderBotID, c.newBot);
    EXPECT_EQ(s.clearGoldTop, c.goldT);
    EXPECT_EQ(s.clearGoldBot, c.goldB);
  }
}

TEST(ImportParsing, ReportBoxRules) {
  const QString negativeOnly = QStringLiteral(
      "Critical warnings:\r\nImage polarity is negative\r\n\r\nFile parsing messages:\r\nUnits: "
      "mm");
  const ParseReportDecision mask = DecideParseReport(negativeOnly, 768, false);
  EXPECT_FALSE(mask.show);
  // With its only warning removed, the "Critical warnings:" heading and the blank line after it go
  // too.
  EXPECT_EQ(mask.report, QStringLiteral("File parsing messages:\r\nUnits: mm"));

  const ParseReportDecision copper = DecideParseReport(negativeOnly, 1280, false);
  EXPECT_TRUE(copper.show);
  // The stored report stays as it was; the note is added only to the text shown.
  EXPECT_EQ(copper.report, negativeOnly);
  EXPECT_TRUE(copper.shown.startsWith(
      negativeOnly + QStringLiteral("\r\n\r\nPLEASE NOTE: If this file is for soldermask")));

  // A mask with another critical warning keeps it and its heading.
  const ParseReportDecision other = DecideParseReport(
      QStringLiteral("Critical warnings:\r\nImage polarity is negative\r\nTool list not found."),
      1024, false);
  EXPECT_TRUE(other.show);
  EXPECT_EQ(other.report, QStringLiteral("Critical warnings:\r\nTool list not found."));
  // The polarity line is dropped for layer 1024 as well, so no note about negative images is
  // added.
  EXPECT_EQ(other.shown, other.report);

  // Negative images without critical warnings: only office users who asked for warnings see them.
  const QString notes = QStringLiteral("File parsing messages:\r\nNegative layer image");
  EXPECT_FALSE(DecideParseReport(notes, 1280, false).show);
  EXPECT_TRUE(DecideParseReport(notes, 1280, true).show);
}

TEST(ImportSettings, OneTableOfDefaultsAndTheFifthCutter) {
  QTemporaryDir dir;
  // The file does not exist yet, so the values read below are the defaults.
  TIniFile ini(dir.filePath(QStringLiteral("empty.ini")));
  const ImportSettings s = ImportSettings::Read(ini, QStringLiteral("/start"));
  EXPECT_EQ(s.LoadMode, 0);
  EXPECT_TRUE(s.NameLinking);  // a new user's files are linked without touching a setting
  EXPECT_TRUE(s.AutoLink);
  EXPECT_EQ(s.LoadPath, QStringLiteral("/start"));
  EXPECT_EQ(s.TestPath, QStringLiteral("/start"));
  EXPECT_EQ(CutterDiameterNm(s.DefaultContour), 1600000);
  EXPECT_EQ(CutterDiameterNm(4), 800000);  // stored by the window; the dialog offers it too
  // Index 9 lies beyond the five choices and still yields a diameter, 2.4 mm, so a bad stored
  // index does not give zero.
  EXPECT_EQ(CutterDiameterNm(9), 2400000);
  EXPECT_EQ(CutterDiameterTexts().size(), 5);

  // Non-office users never write the internal keys.
  ImportSettings changed = s;
  changed.ShowWarnings = true;
  changed.DefaultContour = 4;
  changed.Write(ini, false);
  // Must be checked before the second Write, which is the one that stores this key.
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("Import"), QStringLiteral("ShowWarnings")));
  EXPECT_EQ(ImportSettings::Read(ini, QString()).DefaultContour, 4);
  changed.Write(ini, true);
  EXPECT_TRUE(ImportSettings::Read(ini, QString()).ShowWarnings);
}

TEST(ImportSettings, OptionListsLeaveOutTheirIds) {
  const auto ids = [](const std::vector<OptionItem>& items) {
    std::vector<int32_t> out;
    for (const OptionItem& i : items) out.push_back(i.id);
    return out;
  };
  // Order matters in these comparisons as well as content. The ids have gaps, so a list position
  // cannot stand in for an id: finish 8 is at index 5.
  EXPECT_EQ(ids(SurfaceFinishItems()), (std::vector<int32_t>{2, 3, 4, 5, 6, 8, 10, 12}));
  EXPECT_EQ(ids(SolderMaskItems()), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(ids(LegendItems()), (std::vector<int32_t>{2, 3, 4, 5, 7, 15}));
}

}  // namespace
