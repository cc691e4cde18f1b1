// Linking by hand: the one link operation, layer allocation, depths, duplicates and saving the links
// as a filter.

#include "fileset/FileGrid.h"

#include "FileGridKit.h"
#include "fileset/LinkFilters.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace Qt::StringLiterals;
using namespace filegridkit;

namespace {

// Three Gerber files, the first on copper top.
struct LinkSet {
  TFileGrid grid;
  LinkRecorder owner;
  // Each test starts from the same state, a.gbr on 1280 and the other two at -1, so the expected
  // layer lists can be read against {1280, -1, -1}.
  LinkSet() {
    owner.attach(grid);
    for (const char* name : {"a.gbr", "b.gbr", "c.gbr"})
      grid.AddFile(QString::fromLatin1(name), buffer(kGerberX));
    grid.PerformFileLink(0, 1280, true);
    owner.calls.clear();
  }
  // Layer IDs in file order. A file without a link reads -1, while one put on "not used" by target
  // 0 reads 0, so the two states stay apart in the comparisons.
  QList<int32_t> layers() const {
    QList<int32_t> l;
    for (qsizetype i = 0; i < grid.FileCount(); ++i) l << grid.Files(i)->Layer().ID;
    return l;
  }
};

TEST(FileGridLinks, PerformFileLinkAnswersAndEvents) {
  // clang-format off
  const struct {
    const char* name;
    qsizetype index; int32_t layer; bool silent;
    // Button presses for the conflict dialog: mrFirstCommand is Keep, +1 is Replace and +2 is
    // Quit. An empty list marks the rows that should ask nothing.
    std::initializer_list<int> answers;
    // In these rows 0 goes with a request carried out without a conflict, 2 with a kept old link,
    // 6 with a replacement and 3 with a request to stop.
    int32_t result;
    QList<int32_t> layers;
    // Reads as file:new layer<-previous layer, so "b.gbr:1281<--1" is b.gbr going from -1 to 1281.
    // Order counts: in a replacement the old file leaves the layer before the new one arrives. The
    // owner is told 0 for the displaced a.gbr, although its own layer ends as -1.
    QStringList calls;
  } cases[] = {
      {"SameLayerDoesNothing", 0, 1280, false, {}, 0, {1280, -1, -1}, {}},
      {"FreeLayer", 1, 1281, false, {}, 0, {1280, 1281, -1}, {u"b.gbr:1281<--1"_s}},
      {"SilentReplace", 1, 1280, true, {}, 6, {-1, 1280, -1},
       {u"a.gbr:0<-1280"_s, u"b.gbr:1280<--1"_s}},
      {"Keep", 1, 1280, false, {mrFirstCommand}, 2, {1280, -1, -1}, {}},
      {"DismissedKeeps", 1, 1280, false, {mrCancel}, 2, {1280, -1, -1}, {}},
      {"Replace", 1, 1280, false, {mrFirstCommand + 1}, 6, {-1, 1280, -1},
       {u"a.gbr:0<-1280"_s, u"b.gbr:1280<--1"_s}},
      {"Quit", 1, 1280, false, {mrFirstCommand + 2}, 3, {1280, -1, -1}, {}},
      // A linked file moves: unloaded first, then loaded on its new layer.
      {"MoveToFreeLayer", 0, 1281, false, {}, 0, {1281, -1, -1},
       {u"a.gbr:0<-1280"_s, u"a.gbr:1281<-1280"_s}},
      {"UnlinkToNotUsed", 0, 0, false, {}, 0, {0, -1, -1}, {u"a.gbr:0<-1280"_s}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkSet set;
    ScriptedMessages messages(c.answers);
    EXPECT_EQ(set.grid.PerformFileLink(c.index, c.layer, c.silent), c.result);
    EXPECT_EQ(set.layers(), c.layers);
    EXPECT_EQ(set.owner.calls, c.calls);
  }
}

TEST(FileGridLinks, ConflictDialogNamesBothFiles) {
  LinkSet set;
  QList<int32_t> shown;
  set.grid.OnShowTwoImages = [&](QBuffer&, QBuffer&, const QString&, const QString&, int32_t id1,
                                 int32_t id2, TFileType, TFileType, bool& viewed) {
    shown = {id1, id2};
    viewed = true;
  };
  int resets = 0;
  set.grid.OnResetColors = [&] { ++resets; };
  ScriptedMessages messages{mrFirstCommand};
  set.grid.PerformFileLink(2, 1280, false);
  ASSERT_EQ(messages.requests().size(), 1u);
  const MessageRequest& r = messages.requests()[0];
  const QString top = TQelLayerID(1280).LayerName();
  EXPECT_EQ(r.caption, u"Resolve layer linking conflict"_s);
  EXPECT_EQ(r.text, u"\"a.gbr\" (shown in red) is linked to "_s + top +
                        u",\r\nbut \"c.gbr\" (shown in cyan) might also belong to this layer.\r\n"
                        u"What would you like to do?"_s);
  EXPECT_EQ(r.buttons, (QStringList{
                            u"&Keep\r\na.gbr (red): Keep linked to "_s + top + u"\r\nc.gbr (cyan): Ignore"_s,
                            u"&Replace\r\na.gbr (red): Unlink and ignore \r\nc.gbr (cyan): Link to "_s + top,
                            u"&Quit\r\na.gbr (red): Keep linked to "_s + top +
                                u"\r\nStop now and do not link any more layers"_s,
                        }));
  EXPECT_EQ(r.defaultIndex, 1);
  EXPECT_EQ(r.footer, u"Note: Features that are shown in white appear in both files."_s);
  // IDs count from 1 while indexes count from 0: index 2 is ID 3 and index 0 is ID 1. The newcomer
  // is passed first and the linked file second.
  EXPECT_EQ(shown, QList<int32_t>({3, 1}));
  EXPECT_TRUE(set.grid.Files(0)->Viewed);
  EXPECT_EQ(resets, 1);

  // Moving a linked file onto a taken layer asks first; Keep changes nothing.
  set.grid.PerformFileLink(1, 1281, true);
  set.owner.calls.clear();
  // Here Keep is the second button, unlike in the conflict dialog, where it is the first.
  ScriptedMessages keep{mrFirstCommand + 1};
  EXPECT_EQ(set.grid.PerformFileLink(1, 1280, false), TFileGrid::lrDone);
  EXPECT_EQ(keep.texts().at(0), u"b.gbr is already linked to "_s + TQelLayerID(1281).LayerName() + u"."_s);
  const QString bottom = TQelLayerID(1281).LayerName();
  EXPECT_EQ(keep.requests().at(0).buttons,
            (QStringList{u"&Relink to "_s + top + u"\r\nThe file (a.gbr) previously linked to "_s + top + u" will be unlinked."_s,
                         u"&Keep linked to "_s + bottom + u"\r\nNo changes anyway"_s}));
  EXPECT_TRUE(set.owner.calls.isEmpty());
}

// A link holds only if the owner's handler reports success, and the layer stored is the one it
// hands back, not the one asked for.
TEST(FileGridLinks, OwnersAnswerDecidesTheLink) {
  LinkSet set;
  set.owner.succeed = false;
  set.grid.PerformFileLink(1, 1281, false);
  EXPECT_EQ(set.grid.Files(1)->Layer().ID, -1);
  // An owner that puts the file elsewhere says so in ActualLayerID.
  set.grid.OnLinkFile = [](QBuffer&, const QString&, int32_t, int32_t, int32_t PrevLayerID,
                           TFileType, bool& Success, int32_t& Actual) {
    Success = true;
    Actual = PrevLayerID == 4160 ? 4160 : 1282;
  };
  set.grid.PerformFileLink(1, 1281, false);
  EXPECT_EQ(set.grid.Files(1)->Layer().ID, 1282);
  EXPECT_TRUE(set.grid.Files(1)->UserLinked);
}

// Fills the drill layers and the user layers to their limits and checks how each kind refuses one
// more: a drill file raises an error, a file for a user layer gets a message and keeps its link.
TEST(FileGridLinks, DrillAndUserLayerLimits) {
  TFileGrid grid;
  LinkRecorder owner;
  owner.attach(grid);
  for (int i = 0; i < 17; ++i) grid.AddFile(u"d%1.drl"_s.arg(i), buffer(kDrill));
  // The targets 765 and 766 end up in DrillDepth, while the layer is the next free one from 512.
  // File 15 is odd, so it asks for 766 and lands on 512 + 15 = 527.
  for (int i = 0; i < 16; ++i) grid.PerformFileLink(i, i % 2 ? 766 : 765, true);
  EXPECT_EQ(grid.Files(0)->Layer().ID, 512);
  EXPECT_EQ(grid.Files(0)->DrillDepth, 765);
  EXPECT_EQ(grid.Files(15)->Layer().ID, 527);
  EXPECT_EQ(grid.Files(15)->DrillDepth, 766);
  try {
    grid.PerformFileLink(16, 766, true);
    ADD_FAILURE() << "no error";
  } catch (const EFileGridError& e) {
    EXPECT_EQ(e.Message(), u"Attempt to allocate more than 16 drill files"_s);
  }
  // 528 lies one past 527, the last drill layer, and here means that none is free, so a caller has
  // to check for it.
  EXPECT_EQ(grid.NextAvailableDrillLayer(false), 528);
  // The first argument is a file ID, not an index: ID 4 is index 3, which sits on 512 + 3 = 515
  // and gets that layer back.
  EXPECT_EQ(grid.NextAvailableDrillLayer(4, true), 515);  // file 4 is on a drill layer already

  // Eight user layers; a ninth file is told so and keeps the link it had.
  TFileGrid users;
  owner.attach(users);
  for (int i = 0; i < 9; ++i) users.AddFile(u"u%1.gbr"_s.arg(i), buffer(kGerberX));
  users.PerformFileLink(8, 1280, true);
  for (int i = 0; i < 8; ++i) users.PerformFileLink(i, 1792, true);
  EXPECT_EQ(users.Files(7)->Layer().ID, 1799);
  ScriptedMessages messages;
  EXPECT_EQ(users.PerformFileLink(8, 1792, false), TFileGrid::lrDone);
  EXPECT_EQ(users.Files(8)->Layer().ID, 1280);
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts()[0].startsWith(
      u"There are already 8 user layers allocated, which is the maximum supported.\r\n"_s));

  // Guessed links of twelve files made in one pass: eight user layers, and the four left over are
  // told so once, not once each.
  TFileGrid guessed;
  owner.attach(guessed);
  for (int i = 0; i < 12; ++i) {
    guessed.AddFile(u"g%1.gbr"_s.arg(i), buffer(kGerberX));
    guessed.Files(i)->GuessedLayerId = 1792;
  }
  ScriptedMessages once;
  guessed.LinkGuessedLayers();
  EXPECT_EQ(guessed.Files(7)->Layer().ID, 1799);
  for (int i = 8; i < 12; ++i) EXPECT_LE(guessed.Files(i)->Layer().ID, 0) << i;
  ASSERT_EQ(once.texts().size(), 1);
  EXPECT_TRUE(once.texts()[0].startsWith(u"There are already 8 user layers"_s));
}

TEST(FileGridLinks, UnplatedDrillTargetsAreThroughHoles) {
  // Automatic linking guesses an unplated drill file as 528; the file lands on the next free
  // drill layer and its depth reads through-unplated, a kind the drill menu and the owner know.
  for (const int32_t asked : {528, 530, 543}) {
    SCOPED_TRACE(asked);
    TFileGrid grid;
    LinkRecorder owner;
    owner.attach(grid);
    // A new grid for each target keeps 512 free, so 528, 530 and 543 must give the same result:
    // layer 512 and depth 765.
    grid.AddFile(u"npth.drl"_s, buffer(kDrill));
    grid.PerformFileLink(0, asked, true);
    EXPECT_EQ(grid.Files(0)->Layer().ID, 512);
    EXPECT_EQ(grid.Files(0)->DrillDepth, 765);
  }
}

TEST(FileGridLinks, UnlinkingClearsTheDepthSoTheDrillMenuLinksAgain) {
  TFileGrid grid;
  LinkRecorder owner;
  owner.attach(grid);
  grid.AddFile(u"d.drl"_s, buffer(kDrill));
  grid.PerformFileLink(0, 766, true);
  ASSERT_EQ(grid.Files(0)->DrillDepth, 766);
  // Target -1 must reset the depth together with the layer. A leftover 766 would leave an unlinked
  // file that still looks like a drill link.
  grid.PerformFileLink(0, -1, true);
  EXPECT_EQ(grid.Files(0)->Layer().ID, -1);
  EXPECT_EQ(grid.Files(0)->DrillDepth, 0);
  int depthChanges = 0;
  // Counts depth changes to show which path the menu takes: a file without a link has to be linked
  // anew, not merely given another depth.
  grid.OnDepthChange = [&](int32_t, int32_t) { ++depthChanges; };
  grid.LayerMenuChosen(0, 765);
  EXPECT_EQ(depthChanges, 0);
  EXPECT_EQ(grid.Files(0)->Layer().ID, 512);
  EXPECT_EQ(grid.Files(0)->DrillDepth, 765);
}

TEST(FileGridLinks, NotUsedTakesAFileOffItsUserLayer) {
  TFileGrid grid;
  LinkRecorder owner;
  owner.attach(grid);
  grid.AddFile(u"notes.dxf"_s, buffer("0\r\nSECTION\r\n"));
  grid.AddFile(u"more.dxf"_s, buffer("0\r\nSECTION\r\n"));
  grid.OtherTargetChosen(0, 1792);
  ASSERT_EQ(grid.Files(0)->Layer().ID, 1792);
  // Choosing -1 for a file on a user layer reports 0 to the owner, while the file itself goes back
  // to -1.
  grid.OtherTargetChosen(0, -1);
  EXPECT_EQ(owner.calls, (QStringList{u"notes.dxf:1792<--1"_s, u"notes.dxf:0<-1792"_s}));
  EXPECT_EQ(grid.Files(0)->Layer().ID, -1);
  // The freed user layer is the next one handed out.
  grid.OtherTargetChosen(1, 1792);
  EXPECT_EQ(grid.Files(1)->Layer().ID, 1792);
}

TEST(FileGridLinks, CopperLayersSetTheSetsLayerCount) {
  TFileGrid grid;
  grid.SetCopperLayers(6);
  EXPECT_EQ(grid.ImportFiles().LayerCount, 6);
  grid.SetCopperLayers(4);
  EXPECT_EQ(grid.ImportFiles().LayerCount, 4);
}

TEST(FileGridLinks, DepthDuplicateAndMenuChoices) {
  TFileGrid grid;
  LinkRecorder owner;
  owner.attach(grid);
  grid.AddFile(u"drill.drl"_s, buffer(kDrill));
  grid.AddFile(u"top.gbr"_s, buffer(kGerberX));
  grid.ChangeDrillDepth(1, 737);  // a drill program goes straight onto a drill layer
  EXPECT_EQ(grid.Files(0)->Layer().ID, 512);
  EXPECT_EQ(grid.Files(0)->DrillDepth, 737);
  EXPECT_TRUE(grid.Files(0)->UserLinked);  // a depth chosen by hand is the user's link
  grid.ChangeDrillDepth(2, 737);  // not a drill program
  EXPECT_EQ(grid.Files(1)->DrillDepth, 0);
  // The drill file reached layer 512 without a link call to the owner, and the Gerber file caused
  // none either.
  EXPECT_TRUE(owner.calls.isEmpty());

  grid.Files(1)->Report = u"parsed"_s;
  const int32_t id = grid.DuplicateFile(2, 1281);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(grid.FileByID(3)->Layer().ID, 1281);
  EXPECT_EQ(grid.FileByID(3)->Report, u"parsed"_s);
  EXPECT_EQ(grid.FileByID(3)->Stream().data(), kGerberX);
  EXPECT_EQ(grid.DuplicateFile(42, 1281), -1);
}

TEST(FileGridLinks, CreateFilterWritesTheLinksAsAFilter) {
  UserFormatSettings german;
  german.DecimalSeparator = u',';
  setUserFormatForTesting(german);  // numbers in the shared file never follow the user
  TFileGrid grid;
  LinkRecorder owner;
  owner.attach(grid);
  for (const char* name : {"proj-top.gbr", "proj-top2.gbr", "proj-drill.drl", "proj-np.drl",
                           "proj-loose.gbr"})
    grid.AddFile(QString::fromLatin1(name), buffer(QByteArray(name).endsWith(".drl") ? kDrill : kGerberX));
  // SetLayer bypasses the conflict check of PerformFileLink, which lets two files share 1280; that
  // is what forces the numbered key. proj-loose.gbr stays unlinked and must leave no line in the
  // filter.
  grid.Files(0)->SetLayer(TQelLayerID(1280));
  grid.Files(1)->SetLayer(TQelLayerID(1280));
  grid.Files(2)->SetLayer(TQelLayerID(512));
  grid.Files(3)->SetLayer(TQelLayerID(528));
  QFile::remove(FiltersIniPath());
  TIniFile(FiltersIniPath()).WriteString(u"Existing"_s, u"1280"_s, u"X"_s);

  {
    ScriptedInputs cancel({std::nullopt});
    grid.CreateFilter(1.5f, 0, false);
    EXPECT_FALSE(TIniFile(ConfigIniPath()).ValueExists(u"ImportFilters"_s, u"Existing"_s));
  }
  ScriptedInputs inputs({u"Existing"_s, u"Mine"_s});
  grid.CreateFilter(1.5f, 1, true);
  ASSERT_EQ(inputs.textRequests().size(), 2u);
  EXPECT_EQ(inputs.textRequests()[0].caption, u"Create link filter"_s);
  EXPECT_EQ(inputs.textRequests()[0].prompt, u"Filter name:"_s);
  EXPECT_EQ(inputs.textRequests()[0].value, u"NewFilter"_s);
  EXPECT_EQ(inputs.textRequests()[1].prompt, u"Filter exists. New filter name:"_s);

  const TIniFile filters(FiltersIniPath());
  // The shared start "proj-" is dropped and the rest is put in capitals. A second file for the
  // same layer gets the key with .1 appended. Layers 512 and 528 are both written as 766, so
  // NP.DRL becomes 766.1. DrillScale keeps its point although the user's separator is a comma.
  EXPECT_EQ(filters.ReadSectionValues(u"Mine"_s),
            QStringList({u"1280=TOP.GBR"_s, u"1280.1=TOP2.GBR"_s, u"766=DRILL.DRL"_s,
                         u"766.1=NP.DRL"_s, u"DrillScale=1.5"_s, u"DrillRot=1"_s,
                         u"DrillMirror=1"_s}));
  EXPECT_EQ(filters.ReadString(u"SETTINGS"_s, u"Version"_s, {}), u"1"_s);
  EXPECT_TRUE(TIniFile(ConfigIniPath()).ReadBool(u"ImportFilters"_s, u"Mine"_s, false));
  // The list was built again and knows the new filter.
  ASSERT_TRUE(grid.Filters());
  grid.Filters()->SelectFilter(u"Mine"_s);
  ASSERT_TRUE(grid.Filter());
  // The name differs in its start and its case, yet it ends in TOP2.GBR, so it matches that entry
  // and gives 1280.
  EXPECT_EQ(grid.Filter()->LayerOf(u"other-top2.gbr"_s), 1280);
  setUserFormatForTesting(std::nullopt);
}

}  // namespace
