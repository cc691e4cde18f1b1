// Automatic linking: the passes over the names, the read-me file, the link filters, and real
// customers' sets from the corpus.

#include "fileset/FileGrid.h"

#include "FileGridKit.h"
#include "PeerRequired.h"
#include "TestPaths.h"
#include "fileset/FileGridText.h"
#include "fileset/LinkFilters.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace filegridkit;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

QByteArray contentFor(const QString& name) {
  const QString ext = name.section(u'.', -1).toUpper();
  if (ext == u"TXT"_s || ext == u"DRL"_s || ext == u"XLN"_s) return kDrill;
  if (ext == u"PDF"_s) return "%PDF-1.4\n";
  if (ext == u"DOC"_s || ext == u"README"_s) return "Just some words\r\n";
  return kGerberX;
}

// A set of files with the given names, linked automatically by the names.
struct AutoSet {
  TFileGrid grid;
  LinkRecorder owner;
  explicit AutoSet(const QStringList& names) {
    owner.attach(grid);
    grid.SetNameLinking(true);
    for (const QString& n : names) grid.AddFile(n, buffer(contentFor(n)));
  }
  QList<int32_t> link() {
    ScriptedMessages quiet;  // nothing may be asked
    grid.PerformLinking(true);
    return layers();
  }
  QList<int32_t> layers() const {
    QList<int32_t> l;
    for (qsizetype i = 0; i < grid.FileCount(); ++i) l << grid.Files(i)->Layer().ID;
    return l;
  }
};

TEST(FileGridAutoLink, ProtelExtensionsLinkEveryFile) {
  AutoSet set({u"board.GTL"_s, u"board.GBL"_s, u"board.GTS"_s, u"board.GBS"_s, u"board.GTO"_s,
               u"board.GBO"_s, u"board.GKO"_s, u"board.G1"_s, u"board.G2"_s, u"board.TXT"_s});
  EXPECT_EQ(set.link(), QList<int32_t>({1280, 1281, 768, 1024, 769, 1025, 260, 1282, 1283, 512}));
  EXPECT_EQ(set.grid.LastPass(), 1);
  EXPECT_EQ(set.grid.LinkScore(false), 100);
  EXPECT_EQ(set.grid.NameLinkText(), u"Linked by Protel file names"_s);
}

TEST(FileGridAutoLink, CopperCountFoundIsToldToTheOwnerRoundedToEven) {
  // clang-format off
  const struct { int32_t frameLayers; QStringList names; QList<int32_t> told; } cases[] = {
      {2, {u"board.GTL"_s, u"board.GBL"_s, u"board.G1"_s, u"board.G2"_s, u"board.G3"_s}, {6}},
      {2, {u"board.GTL"_s, u"board.GBL"_s, u"board.G1"_s, u"board.G2"_s}, {4}},
      {6, {u"board.GTL"_s, u"board.GBL"_s, u"board.G1"_s, u"board.G2"_s, u"board.G3"_s}, {}},  // not above the frame's
      {2, {u"top.gbr"_s, u"bottom.gbr"_s}, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.join(u' ').toStdString());
    AutoSet set(c.names);
    set.grid.SetCopperLayers(c.frameLayers);
    QList<int32_t> told;
    set.grid.OnSetBoardLayerCount = [&](int32_t n) { told << n; };
    set.link();
    EXPECT_EQ(told, c.told);
  }
}

TEST(FileGridAutoLink, SmallSetsByTheirNames) {
  // clang-format off
  const struct { const char* name; QStringList files; QList<int32_t> layers; } cases[] = {
      {"SideWordsAloneAreOuterCopper", {u"top.gbr"_s, u"bottom.gbr"_s}, {1280, 1281}},
      {"MasksOnBothSides", {u"x_top.gbr"_s, u"x_bot.gbr"_s, u"x_mask_top.gbr"_s, u"x_mask_bot.gbr"_s},
       {1280, 1281, 768, 1024}},
      // Four drill files guessed 512 go to four drill layers.
      {"FourDrills", {u"top.gbr"_s, u"bottom.gbr"_s, u"a.drl"_s, u"b.drl"_s, u"c.drl"_s, u"d.drl"_s},
       {1280, 1281, 512, 513, 514, 515}},
      // A lone mask without a side goes on the top when outer copper is only on the bottom.
      {"LoneMaskGoesOnTop", {u"bottom.gbr"_s, u"mask.gbr"_s}, {1281, 768}},
      // Numbered in numeric order, not as texts (1, 10, 11, 2, ...). Masks and legends keep the
      // set from looking like one style only.
      {"ElevenNumberedCopperLayers",
       {u"L1.gbr"_s, u"L2.gbr"_s, u"L3.gbr"_s, u"L4.gbr"_s, u"L5.gbr"_s, u"L6.gbr"_s, u"L7.gbr"_s,
        u"L8.gbr"_s, u"L9.gbr"_s, u"L10.gbr"_s, u"L11.gbr"_s, u"mask_top.gbr"_s,
        u"mask_bot.gbr"_s, u"silk_top.gbr"_s, u"silk_bot.gbr"_s},
       {1280, 1282, 1283, 1284, 1285, 1286, 1287, 1288, 1289, 1290, 1281, 768, 1024, 769, 1025}},
      // A lone drawing of the board's dimension is its outline; a lone fab drawing is not.
      {"DimensionDrawingIsTheOutline", {u"top.gbr"_s, u"bottom.gbr"_s, u"dimension.gbr"_s}, {1280, 1281, 260}},
      {"FabDrawingIsNoOutline", {u"top.gbr"_s, u"bottom.gbr"_s, u"fabdrawing.gbr"_s}, {1280, 1281, 1792}},
      // Documents are linked as documentation by their extension.
      {"Documents", {u"top.gbr"_s, u"bottom.gbr"_s, u"spec.pdf"_s}, {1280, 1281, 128}},
      // Inner layers counted from 1 by the designer are copper layers 2 and 3.
      {"InnerLayersCountedFromOne", {u"top.gbr"_s, u"inner1.gbr"_s, u"inner2.gbr"_s, u"bottom.gbr"_s},
       {1280, 1282, 1283, 1281}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AutoSet set(c.files);
    EXPECT_EQ(set.link(), c.layers);
  }
}

TEST(FileGridAutoLink, TwoFilesWithOneGuessCountOnceAndTheLaterWins) {
  AutoSet set({u"top.gbr"_s, u"top_copy.gbr"_s, u"bottom.gbr"_s});
  set.grid.SetNameLinking(false);  // take the steps one by one
  set.grid.AnalyzeNames(0);
  set.grid.ResolveLayers(false);
  set.grid.GuessLayerIDs();
  set.grid.Files(1)->GuessedLayerId = 1280;
  set.grid.Files(0)->GuessedLayerId = 1280;
  set.grid.Files(2)->GuessedLayerId = 1281;
  EXPECT_EQ(set.grid.LinkScore(true), 67);  // two distinct of three
  set.grid.LinkGuessedLayers();
  EXPECT_EQ(set.layers(), QList<int32_t>({-1, 1280, 1281}));
}

TEST(FileGridAutoLink, ThreeMasksGetNoGuessFromTheStyle) {
  AutoSet set({u"top.gbr"_s, u"bottom.gbr"_s, u"mask_top.gbr"_s, u"mask_bot.gbr"_s, u"mask_x.gbr"_s});
  set.grid.AnalyzeNames(0);
  for (qsizetype i = 2; i < 5; ++i) set.grid.Files(i)->Style = lySolder;
  set.grid.GuessLayerIDs();
  for (qsizetype i = 2; i < 5; ++i) EXPECT_LE(set.grid.Files(i)->GuessedLayerId, 0) << i;
}

TEST(FileGridAutoLink, X2FunctionOnlyAmongTheFirstElevenLines) {
  const QByteArray x2 = "%TF.FileFunction,Soldermask,Bot*%\r\n";
  QByteArray ten;
  for (int i = 0; i < 10; ++i) ten += "G04 comment*\r\n";
  AutoSet set({});
  set.grid.AddFile(u"inline11.gbr"_s, buffer(ten + x2 + kGerberX));
  set.grid.AddFile(u"inline12.gbr"_s, buffer(ten + "G04 one more*\r\n" + x2 + kGerberX));
  // A function no layer of the catalogue stands for: the name is read.
  set.grid.AddFile(u"top.gbr"_s, buffer("%TF.FileFunction,Hologram,Top*%\r\n" + kGerberX));
  set.grid.AnalyzeNames(0);
  EXPECT_EQ(set.grid.Files(0)->GuessedLayerId, 1024);
  EXPECT_EQ(set.grid.Files(0)->AnalyzedString, u"TF.FileFunction,Soldermask,Bot*"_s);
  EXPECT_NE(set.grid.Files(1)->GuessedLayerId, 1024);
  EXPECT_EQ(set.grid.Files(2)->Style, lyOuter);
  EXPECT_EQ(set.grid.Files(2)->Side, lsTop);
}

TEST(FileGridAutoLink, FiltersWhenNamesSayTooLittle) {
  // 17 of 35 image files guessed (49%): the user is asked; 17 of 34 (50%) is enough.
  QStringList names{u"top.gbr"_s};
  for (int i = 0; i < 16; ++i) names << u"drill%1.drl"_s.arg(QChar(u'a' + i));
  const QStringList letters{u"Q"_s, u"X"_s, u"Z"_s, u"J"_s, u"W"_s, u"Y"_s};
  for (int i = 0; i < 18; ++i) names << u"QX"_s + letters[i % 6] + letters[i / 6] + u"Z.gbr"_s;
  const struct {
    int images;
    std::initializer_list<int> answers;
  } cases[] = {{35, {mrNo}}, {35, {mrYes}}, {34, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.images);
    AutoSet set(names.mid(0, c.images));
    set.grid.RefreshFilters();  // offline: the built-in list
    set.grid.Filters()->AddFilter(u"Mine"_s, u"1292=QXQQZ"_s, false);
    set.grid.Filters()->SelectFilter(u"Mine"_s);
    ASSERT_EQ(set.grid.FilterName(), u"Mine"_s);
    ScriptedMessages messages(c.answers);
    set.grid.PerformLinking(false);
    EXPECT_EQ(messages.texts(),
              c.images == 35
                  ? QStringList{u"Autolink by filename was only able to link 49% of the "
                                u"files. Do you want to try linking with link filters?"_s}
                  : QStringList{});
    // Yes links by the current filter and says so; No leaves the names' own account.
    const bool yes = c.answers.size() == 1 && *c.answers.begin() == mrYes;
    EXPECT_EQ(set.grid.Files(17)->Layer().ID == 1292, yes);
    EXPECT_EQ(set.grid.NameLinkText() == u"Autolink: Mine"_s, yes) << set.grid.NameLinkText().toStdString();
  }
}

// More drill programs than plated drill layers: the files after the last one that found a layer
// still link, the step ends as usual, and the limit is told once.
TEST(FileGridAutoLink, DrillFilesBeyondTheDrillLayersLeaveTheRestLinked) {
  // clang-format off
  const struct { const char* name; const char* filter; QStringList gerbers; } cases[] = {
      {"ByNames",         "",        {u"top.gbr"_s, u"bottom.gbr"_s}},
      {"ByBrenvikFilter", "Brenvik", {u"x-02.GBR"_s, u"x-20.GBR"_s}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList names;
    for (int i = 0; i < 20; ++i) names << QString(QChar(u'a' + i)) + u"-THRU.DRL"_s;
    AutoSet set(names + c.gerbers);
    if (*c.filter) {
      set.grid.RefreshFilters();  // offline: the built-in list
      set.grid.Filters()->SelectFilter(QString::fromLatin1(c.filter));
      ASSERT_EQ(set.grid.FilterName(), QString::fromLatin1(c.filter));
    }
    int afterAutoLink = 0;
    set.grid.OnAfterAutoLink = [&] { ++afterAutoLink; };
    ScriptedMessages messages;
    set.grid.PerformLinking(true);
    EXPECT_EQ(messages.texts(), QStringList{u"Attempt to allocate more than 16 drill files"_s});
    QList<int32_t> expected;
    for (int32_t i = 0; i < 16; ++i) expected << 512 + i;
    expected << -1 << -1 << -1 << -1 << 1280 << 1281;
    EXPECT_EQ(set.layers(), expected);
    EXPECT_EQ(afterAutoLink, 1);
  }
}

TEST(FileGridAutoLink, APassScoring98StopsTheSearch) {
  // Pass 0 guesses every file but the outline, whose word only pass 4 (the extension alone)
  // reads. 47 drill programs put pass 0 at 98 of 100, 30 at 97.
  const struct { int drills; int32_t lastPass; int32_t outline; } cases[] = {{47, 0, -1}, {30, 4, 260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drills);
    QStringList names{u"top.cmp"_s, u"bottom.sol"_s, u"x.out"_s};
    for (int i = 0; i < c.drills; ++i) names << u"hole%1.drl"_s.arg(100 + i);
    AutoSet set(names);
    ScriptedMessages messages;
    set.grid.PerformLinking(true);
    EXPECT_EQ(messages.texts(), QStringList{u"Attempt to allocate more than 16 drill files"_s});
    EXPECT_EQ(set.grid.LastPass(), c.lastPass);
    EXPECT_EQ(set.grid.Files(0)->Layer().ID, 1280);
    EXPECT_EQ(set.grid.Files(1)->Layer().ID, 1281);
    EXPECT_EQ(set.grid.Files(2)->Layer().ID, c.outline);
  }
}

// Pass 0 links the outline named in the base name, pass 4 the one named in the extension; both
// score 75 and no pass does better, so pass 0's links are the ones made.
TEST(FileGridAutoLink, OfPassesWithTheSameScoreTheEarlierWins) {
  AutoSet set({u"top.cmp"_s, u"bottom.sol"_s, u"x.out"_s, u"outline.x"_s});
  EXPECT_EQ(set.link(), QList<int32_t>({1280, 1281, -1, 260}));
  EXPECT_EQ(set.grid.LastPass(), 0);
  EXPECT_EQ(set.grid.LinkScore(false), 75);
}

// How a reading of the whole set is made consistent: masks read again, a third mask without a
// side dropped, two copper layers put on their sides by number.
TEST(FileGridAutoLink, ResolvingTheSet) {
  struct In {
    const char* name;
    TLayerStyle style;
    TLayerSide side;
    int32_t number = -1;
    int32_t words = 1;
  };
  struct Out {
    TLayerStyle style;
    int32_t guess;  // 0: none
  };
  // clang-format off
  const struct { const char* what; std::vector<In> in; std::vector<Out> out; } cases[] = {
      // More masks than copper: masks whose names also hold a copper word are read again
      // without the mask words and turn out to be the copper.
      {"masks read again",
       {{"TOP_COPPER_SOLDER.GBR", lySolder, lsTop, -1, 2}, {"BOT_COPPER_SOLDER.GBR", lySolder, lsBottom, -1, 2},
        {"MASK_TOP.GBR", lySolder, lsTop}, {"MASK_BOT.GBR", lySolder, lsBottom}, {"SILK_TOP.GBR", lyNotation, lsTop}},
       {{lyOuter, 1280}, {lyOuter, 1281}, {lySolder, 768}, {lySolder, 1024}, {lyNotation, 769}}},
      {"a third mask without a side",
       {{"a.gbr", lyOuter, lsTop}, {"b.gbr", lyOuter, lsBottom}, {"c.gbr", lySolder, lsTop},
        {"d.gbr", lySolder, lsBottom}, {"e.gbr", lySolder, lsNone}},
       {{lyOuter, 1280}, {lyOuter, 1281}, {lySolder, 768}, {lySolder, 1024}, {lyNone, 0}}},
      {"two copper layers: the lower number on top",
       {{"a.gbr", lyCopper, lsNone, 2}, {"b.gbr", lyCopper, lsNone, 1}},
       {{lyOuter, 1281}, {lyOuter, 1280}}},
      {"two copper layers of one number: the second on top",
       {{"a.gbr", lyCopper, lsNone, 1}, {"b.gbr", lyCopper, lsNone, 1}},
       {{lyOuter, 1281}, {lyOuter, 1280}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AutoSet set({});
    for (const In& in : c.in) {
      set.grid.AddFile(QString::fromLatin1(in.name), buffer(kGerberX));
      TImportFile& f = *set.grid.Files(set.grid.FileCount() - 1);
      f.Style = in.style;
      f.Side = in.side;
      f.LayerNumber = in.number;
      f.WordsMatch = in.words;
    }
    set.grid.ResolveLayers(false);
    set.grid.GuessLayerIDs();
    for (qsizetype i = 0; i < set.grid.FileCount(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(int(set.grid.Files(i)->Style), int(c.out[size_t(i)].style));
      EXPECT_EQ(std::max(set.grid.Files(i)->GuessedLayerId, 0), c.out[size_t(i)].guess);
    }
  }
}

TEST(FileGridAutoLink, BrenvikFilterLinksWithoutNameAnalysis) {
  AutoSet set({u"x.gtl"_s, u"x.gbl"_s, u"strange.gbr"_s});
  set.grid.RefreshFilters();  // offline: the built-in list
  set.grid.Filters()->SelectFilter(u"Brenvik"_s);
  ASSERT_EQ(set.grid.FilterName(), u"Brenvik"_s);
  ScriptedMessages messages;
  set.grid.PerformLinking(true);
  EXPECT_EQ(messages.texts(), QStringList{u"There are 3 image files with unrecognized file "
                                          u"names.\r\nThese files must be linked manually."_s});
  EXPECT_EQ(set.grid.NameLinkText(), u"Brenvik Link filter used"_s);
  EXPECT_EQ(set.grid.LastPass(), -1);
  for (qsizetype i = 0; i < set.grid.FileCount(); ++i)
    EXPECT_EQ(set.grid.Files(i)->AnalyzedString, QString()) << i;
}

// Under a filter a netlist goes to the netlist layer whatever its name; of the other files the
// Brenvik filter keeps only documents, texts and ".356" files, as user-linked notes.
TEST(FileGridAutoLink, FilterStepLinksNetlistsAndTheBrenvikNotes) {
  const QByteArray netlist = "C  test\r\nP  JOB   board\r\nP  UNITS CUST 1\r\n999\r\n";
  const QByteArray words = "Just some words\r\n";
  AutoSet set({});
  for (const auto& [name, content] : {std::pair{u"x-02.GBR"_s, kGerberX}, {u"board.ipc"_s, netlist},
                                      {u"notes.356"_s, words}, {u"notes.dat"_s, words}})
    set.grid.AddFile(name, buffer(content));
  ASSERT_EQ(set.grid.Files(1)->FileType(), ft356);
  ASSERT_FALSE(set.grid.Files(2)->IsImage());
  set.grid.RefreshFilters();  // offline: the built-in list
  set.grid.Filters()->SelectFilter(u"Brenvik"_s);
  ASSERT_EQ(set.grid.FilterName(), u"Brenvik"_s);
  ScriptedMessages messages;
  set.grid.PerformLinking(true);
  EXPECT_EQ(messages.texts(), QStringList{});
  EXPECT_EQ(set.layers(), (QList<int32_t>{1280, 4168, 128, -1}));
  EXPECT_TRUE(set.grid.Files(2)->UserLinked);
}

TEST(FileGridAutoLink, CadintFilterLinksWithoutNameAnalysis) {
  QFile::remove(ConfigIniPath());
  TIniFile(ConfigIniPath()).WriteBool(u"ImportFilters"_s, u"Tarnis_Cadint"_s, true);
  AutoSet set({u"x.gtl"_s, u"x.gbl"_s, u"strange.gbr"_s});
  set.grid.RefreshFilters();  // offline: the built-in list with the Cadint filter chosen
  QFile::remove(ConfigIniPath());
  set.grid.Filters()->SelectFilter(u"Cadint"_s);
  ASSERT_EQ(set.grid.FilterName(), u"Cadint"_s);
  // The names were never read, so nothing counts as linked by them.
  ScriptedMessages messages({mrNo});
  set.grid.PerformLinking(true);
  EXPECT_EQ(messages.texts(), QStringList{u"Autolink by filename was only able to link 0% of the "
                                          u"files. Do you want to try linking with link filters?"_s});
  EXPECT_EQ(set.grid.LastPass(), -1);
  for (qsizetype i = 0; i < set.grid.FileCount(); ++i)
    EXPECT_EQ(set.grid.Files(i)->AnalyzedString, QString()) << i;
}

TEST(FileGridAutoLink, NamesOfNumbersOnlyAreNotAnalysed) {
  // Three images whose names differ only by a number say nothing about their layers.
  AutoSet set({u"pcb.1"_s, u"pcb.2"_s, u"pcb.3"_s});
  set.grid.AnalyzeNames(0);
  for (qsizetype i = 0; i < set.grid.FileCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(set.grid.Files(i)->AnalyzedString, QString());
    EXPECT_EQ(set.grid.Files(i)->Style, lyNone);
    EXPECT_EQ(set.grid.Files(i)->LayerNumber, -1);
  }
}

TEST(FileGridAutoLink, DrillSpansInNamesGuessTheirDepth) {
  // clang-format off
  const struct { const char* name; QStringList copper; QStringList drills; } cases[] = {
      {"Numbered", {u"L1.gbr"_s, u"L2.gbr"_s, u"L3.gbr"_s, u"L4.gbr"_s, u"L5.gbr"_s, u"L6.gbr"_s},
       {u"drill1-3.drl"_s, u"drill4-6.drl"_s, u"drill2-5.drl"_s, u"drill3-3.drl"_s, u"drill1-6.drl"_s}},
      {"Named", {u"top.gbr"_s, u"bottom.gbr"_s, u"inner2.gbr"_s, u"inner3.gbr"_s, u"inner4.gbr"_s,
                 u"inner5.gbr"_s},
       {u"blind1-3.drl"_s, u"blind4-6.drl"_s, u"buried2-5.drl"_s, u"blind3-3.drl"_s}},
  };
  // clang-format on
  // top to 3, bottom two from 4, inner 2 to 5, one layer only, the full span
  const QList<int32_t> depths{737, 721, 4611, 512, 512};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AutoSet set(c.copper + QStringList{u"mask_top.gbr"_s, u"mask_bot.gbr"_s} + c.drills);
    set.link();
    const qsizetype first = c.copper.size() + 2;
    for (qsizetype i = 0; i < c.drills.size(); ++i) {
      SCOPED_TRACE(c.drills[i].toStdString());
      const TImportFile* f = set.grid.Files(first + i);
      EXPECT_EQ(f->GuessedLayerId, depths[i]);
      EXPECT_EQ(f->DrillDepth, depths[i]);
      EXPECT_EQ(f->Layer().ID, 512 + i);
    }
  }
}

// Files the engineer put on blind drill layers, linked again by their names.
TEST(FileGridAutoLink, ReLinkingFilesOnBlindDrillLayers) {
  const QStringList copper{u"L1.gbr"_s, u"L2.gbr"_s, u"L3.gbr"_s, u"L4.gbr"_s, u"L5.gbr"_s,
                           u"L6.gbr"_s, u"mask_top.gbr"_s, u"mask_bot.gbr"_s};
  {
    SCOPED_TRACE("the span in the name is the drill depth");
    AutoSet set(copper + QStringList{u"drill1-4.drl"_s, u"drill2-5.drl"_s});
    set.link();
    const qsizetype drill = copper.size();
    TImportFile& f = *set.grid.Files(drill);
    ASSERT_EQ(f.DrillDepth, 738);  // from the top to copper layer 4
    set.grid.PerformFileLink(drill, 737, true);
    ASSERT_EQ(f.Layer().ID, 737);
    ASSERT_EQ(f.DrillDepth, 737);
    set.grid.ImportFiles().ResetTextLink(true);
    set.grid.AnalyzeNames(0);
    set.grid.ResolveLayers(false);
    set.grid.GuessLayerIDs();
    EXPECT_EQ(f.GuessedLayerId, 738);
    EXPECT_EQ(f.DrillDepth, 738);
  }
  {
    // Drill programs and Gerber drill data in one set: a Gerber file on a drill layer gets no
    // guess, so re-linking leaves it where the engineer put it.
    SCOPED_TRACE("drill data of both kinds");
    AutoSet set(copper + QStringList{u"drill.drl"_s, u"holes.gbr"_s, u"fab.gbr"_s});
    set.link();
    const qsizetype fab = copper.size() + 2;
    ASSERT_EQ(set.grid.Files(fab)->Layer().ID, 1792);
    set.grid.PerformFileLink(fab, 512, true);
    set.grid.PerformFileLink(fab, 737, true);
    ASSERT_EQ(set.grid.Files(fab)->Layer().ID, 737);
    set.link();
    EXPECT_EQ(set.grid.Files(fab)->Layer().ID, 737);
    EXPECT_EQ(set.grid.Files(fab)->DrillDepth, 737);
  }
}

// Copper files without numbers leave their count standing: the board is told of them.
TEST(FileGridAutoLink, UnnumberedCopperKeepsItsCount) {
  AutoSet set({u"signal_a.gbr"_s, u"metal_b.gbr"_s, u"elec_c.gbr"_s});
  set.grid.AnalyzeNames(0);
  for (qsizetype i = 0; i < 3; ++i) ASSERT_EQ(set.grid.Files(i)->Style, lyCopper);
  set.grid.ResolveLayers(false);
  EXPECT_EQ(set.grid.ImportFiles().LayerCount, 3);
  EXPECT_FALSE(set.grid.ImportFiles().InnerLayersOK);
  QList<int32_t> told;
  set.grid.OnSetBoardLayerCount = [&](int32_t n) { told << n; };
  set.grid.ReportBoardLayerCount();
  EXPECT_EQ(told, QList<int32_t>{4});
}

TEST(FileGridAutoLink, ReadMeListsTheLayers) {
  AutoSet set({u"f1.art"_s, u"f2.art"_s, u"f3.art"_s, u"f4.art"_s});
  set.grid.AddFile(
      u"layers.txt"_s,
      buffer("Files of the board\r\nf1.art : component side copper\r\nf2.art : solder side "
             "copper\r\nf3.art : solder mask component side\r\nf4.art : silkscreen component "
             "side\r\n"));
  ASSERT_EQ(set.grid.Files(4)->FileType(), ftText);
  set.link();
  EXPECT_EQ(set.grid.LastPass(), 7);
  EXPECT_EQ(set.grid.NameLinkText(), u"Linking found in file: layers.txt"_s);
  EXPECT_EQ(set.layers(), QList<int32_t>({1280, 1281, 768, 769, -1}));
}

TEST(FileGridAutoLink, TextHelpers) {
  EXPECT_EQ(TrimSymbols(u"__A__B-C--"_s), u"AB-C"_s);
  EXPECT_EQ(TrimSymbols(u"A_B"_s), u"A_B"_s);
  EXPECT_EQ(FirstNumber(u"L12-3"_s), u"12"_s);
  EXPECT_EQ(NumberGroups(u"a1b22c333"_s), QStringList({u"1"_s, u"22"_s, u"333"_s}));
  TImportFile f(1, u"x.drl"_s, ftDrill, buffer("M48"));
  EXPECT_TRUE(FindDrillSpan(u"DRILL_3_1"_s, f));
  EXPECT_EQ(f.DrillStart, 1);
  EXPECT_EQ(f.DrillEnd, 3);
  EXPECT_FALSE(FindDrillSpan(u"D1-2-3"_s, f));
  EXPECT_FALSE(FindDrillSpan(u"D1-99"_s, f));
  // Long numbers go after the trim: the blank before them stays.
  EXPECT_EQ(StripReadMeNoise(u"GERBER FILE: TOP COPPER 20241214"_s), u"TOP COPPER "_s);
}

// Where the maker's job folder exists, linking leaves one line of statistics for the clipboard:
// zip name, files, non-image files, image files, linked ones, 0, unlinked ones, unlinked inner
// layers, best pass. Elsewhere nothing is copied.
TEST(FileGridAutoLink, LinkStatisticsOnTheMakersMachinesOnly) {
  QEL_REQUIRE_PEER("zip");
  Folder dir;
  const QStringList members{u"top.gbr"_s, u"bottom.gbr"_s, u"gnd.gbr"_s, u"gnd_b.gbr"_s, u"mystery.gbr"_s};
  for (const QString& n : members) dir.write(n, kGerberX);
  dir.write(u"notes.doc"_s, "Just some words\r\n");
  ASSERT_TRUE(dir.run(u"zip"_s, QStringList{u"-q"_s, u"customer-7.zip"_s, u"notes.doc"_s} + members));
  const QDir jobs(GetMakerJobFolder());
  for (bool makers : {false, true}) {
    SCOPED_TRACE(makers);
    if (makers) { ASSERT_TRUE(QDir().mkpath(jobs.path())); }
    TFileGrid grid;
    LinkRecorder owner;
    owner.attach(grid);
    grid.SetNameLinking(true);
    QStringList copied;
    grid.View.CopyText = [&](const QString& text) { copied << text; };
    ScriptedMessages messages;
    grid.AddFiles(QStringList{dir.path(u"customer-7.zip"_s)});
    ASSERT_EQ(grid.FileCount(), 6);
    if (!makers) {
      EXPECT_TRUE(copied.isEmpty());
      continue;
    }
    ASSERT_EQ(copied.size(), 1);
    const QStringList fields = copied.first().split(u'\t');
    ASSERT_EQ(fields.size(), 9) << copied.first().toStdString();
    EXPECT_EQ(fields.mid(0, 4), QStringList({u"customer-7"_s, u"6"_s, u"1"_s, u"5"_s}));
    EXPECT_EQ(fields[4].toInt() + fields[6].toInt(), 5) << copied.first().toStdString();
    EXPECT_EQ(fields[5], u"0"_s);
    EXPECT_EQ(fields[8], QString::number(grid.LastPass()));

    // Counted as the files stand: a linked file, and two unlinked ones of which one is inner.
    const struct { int32_t layer; TLayerStyle style; TLayerSide side; } files[] = {
        {1280, lyInner, lsInner}, {0, lyInner, lsNone}, {-1, lyCopper, lsInner}, {0, lyCopper, lsTop},
        {0, lyNone, lsNone}};
    for (qsizetype i = 1; i < grid.FileCount(); ++i) {
      grid.Files(i)->SetLayer(TQelLayerID(files[i - 1].layer));
      grid.Files(i)->Style = files[i - 1].style;
      grid.Files(i)->Side = files[i - 1].side;
    }
    grid.CopyLinkStatistics(3);
    ASSERT_EQ(copied.size(), 2);
    EXPECT_EQ(copied.last(), u"customer-7\t6\t1\t5\t1\t0\t4\t2\t3"_s);
  }
  QDir(jobs.path()).removeRecursively();
}

// ---- real sets ----------------------------------------------------------------------------------

struct CorpusCase {
  const char* name;
  const char* folder;
  std::map<QString, int32_t> expected;  // by file name; files not listed must stay unlinked
  const char* linkText = "Linked by file names";
  bool asksForFilters = false;  // the names linked less than half: answered No
};

class FileGridCorpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(FileGridCorpus, LinksAsTheFilesSay) {
  const CorpusCase& c = GetParam();
  const QDir dir(corpusDir() + u"/gerbv/example/"_s + QString::fromLatin1(c.folder));
  if (!dir.exists()) QEL_CORPUS_MISSING();
  TFileGrid grid;
  LinkRecorder owner;
  owner.attach(grid);
  grid.SetNameLinking(true);
  QStringList files;
  for (const QString& n : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(n);
  ScriptedMessages messages;
  if (c.asksForFilters) messages.add(mrNo);
  grid.AddFiles(files);
  for (qsizetype i = 0; i < grid.FileCount(); ++i) {
    const TImportFile& f = *grid.Files(i);
    const auto it = c.expected.find(f.Name());
    EXPECT_EQ(f.Layer().ID, it == c.expected.end() ? -1 : it->second) << f.Name().toStdString();
  }
  EXPECT_EQ(grid.NameLinkText(), QString::fromLatin1(c.linkText));
}

// What each file is was read from the files and the folders' read-me texts. Where the rules of
// the names cannot know better, the expectation says what they give and why.
// clang-format off
INSTANTIATE_TEST_SUITE_P(, FileGridCorpus, testing::Values(
    // Protel extensions; the drill drawing (GD1) and the drill guide (GG1) go on user layers.
    // Known misses: the mechanical layers (GM1, GM2) have no layer in the rules; the binary
    // .DRL is no image file.
    CorpusCase{"ProtelPnp", "protel-pnp",
               {{u"SE_SG_IF_V2.GTL"_s, 1280}, {u"SE_SG_IF_V2.GBL"_s, 1281},
                {u"SE_SG_IF_V2.GD1"_s, 1792}, {u"SE_SG_IF_V2.GG1"_s, 1793},
                {u"SE_SG_IF_V2.GTS"_s, 768},  {u"SE_SG_IF_V2.GBS"_s, 1024},
                {u"SE_SG_IF_V2.GTO"_s, 769},  {u"SE_SG_IF_V2.GBO"_s, 1025},
                {u"SE_SG_IF_V2.TXT"_s, 512},
                {u"Assembly_Drawings.pdf"_s, 128}, {u"Final_Artwork_Prints.pdf"_s, 128}},
               "Linked by Protel file names"},
    // OrCAD extensions. Known misses: the assembly drawings .ast/.asb match no rule. The drill
    // drawing .drd is the set's only drawing, yet no outline: it goes on the user layer.
    CorpusCase{"Orcad", "orcad",
               {{u"rs232_cm.top"_s, 1280}, {u"rs232_cm.bot"_s, 1281}, {u"rs232_cm.smt"_s, 768},
                {u"rs232_cm.smb"_s, 1024}, {u"rs232_cm.sst"_s, 769}, {u"rs232_cm.ssb"_s, 1025},
                {u"rs232_cm.drd"_s, 1792}, {u"thruhole.tap"_s, 512}}},
    // German names counted from 0 (l0..l5, gnd, pow, pow3, sieb = legend, stp = mask). Known
    // misses: the numbers (0 and the 1 on sieb1 and stp1) give no consistent copper numbering, so
    // only l1 links (as the outer top its number 1 gives); "SIEB" and "STP" are no words of the
    // rules; d1, the only drawing, goes on the user layer. The four drill programs link.
    CorpusCase{"Ekf2", "ekf2",
               {{u"l1.grb"_s, 1280}, {u"d1.grb"_s, 1792}, {u"drill0.exc"_s, 512},
                {u"drill1.exc"_s, 513}, {u"drill20.exc"_s, 514}, {u"drill30.exc"_s, 515}},
               "Linked by file names", true},
    // gEDA names: the inner groups (group1 ground, group2 power) are numbered from the top; the
    // fab drawing, the only drawing, is no outline and goes on the user layer.
    CorpusCase{"Hellboard", "hellboard",
               {{u"hellboard.front.gbr"_s, 1280}, {u"hellboard.back.gbr"_s, 1281},
                {u"hellboard.group1.gbr"_s, 1282}, {u"hellboard.group2.gbr"_s, 1283},
                {u"hellboard.fab.gbr"_s, 1792}, {u"hellboard.plated-drill.cnc"_s, 512}}},
    CorpusCase{"Nollezappare", "nollezappare",
               {{u"AssemblyTop.gdo"_s, 150}, {u"EtchLayer2Bottom.gdo"_s, 1281},
                {u"ThruHolePlated.ncd"_s, 512}}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
