/*
 * Checks the plain decisions behind importing an ODB++ job: which product defaults its layers set,
 * how a tool report becomes a tree, what the layer and via menus offer, and which archive files
 * are listed. Most tests pass small tables straight to free functions, so no window is needed. One
 * test goes further: it builds a job from in-memory members, loads it into a TMainGraphic and
 * feeds the decision of DecideODBRelink to RelinkLayerItem. There the order counts, because the
 * relink needs the object ID that the job's overview rows give.
 */
#include "camimport/ImportODB.h"

#include "board/QelData.h"
#include "cadreaders/QelODBParser.h"
#include "camimport/MainGraphic.h"
#include "platform/ScriptedMessages.h"
#include "geometry/QelLayers.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QSet>

#include <optional>

using namespace Qt::StringLiterals;

// Four rows count as copper here: 1280, 1281, 1282 and the negative 1538. In the buried span check
// at the end a, b and e give 3, while the rows on 512 and 720 add nothing.
TEST(ImportODB, JobLayersSetTheProductDefaultsAndCountCopper) {
  TtrnProduct p;
  p.SetSolderBotID(6);  // from an earlier set: a job without a bottom mask has none
  p.SetLegendBotID(5);
  // The span defaults to 0, so only drill rows need to give one; the third field of the row stays
  // empty.
  const auto row = [](const char16_t* name, int32_t layer, int32_t span = 0) {
    return TOdbRow{QString::fromUtf16(name), layer, {}, span};
  };
  const QList<TOdbRow> rows = {
      row(u"PROFILE", 256), row(u"sst", 769),  row(u"smt", 768),        row(u"top", 1280),
      row(u"gnd", 1282),    row(u"bot", 1281), row(u"drill", 512, 766), row(u"rt", 272),
      row(u"notes", 0),     row(u"neg", 1538),
  };
  EXPECT_EQ(ApplyODBLayerDefaults(rows, {26, 15, 7}, p), 4);  // negative inner copper counts too
  EXPECT_EQ(p.SolderTopID(), 26);
  EXPECT_EQ(p.SolderTopName(), TtrnProduct::SpecCodeName(1, 26));
  EXPECT_EQ(p.LegendTopID(), 15);
  // The 6 set above must not survive: without a bottom mask row the ID becomes 2, whose name is
  // None. The bottom legend falls back to 2 in the same way.
  EXPECT_EQ(p.SolderBotID(), 2);
  EXPECT_EQ(p.SolderBotName(), u"None"_s);
  EXPECT_EQ(p.LegendBotID(), 2);
  EXPECT_EQ(p.FinishID(), 7);
  EXPECT_TRUE(p.DepthRoutT());
  EXPECT_FALSE(p.DepthRoutB());

  TtrnProduct bare;
  // A profile alone is no copper, so the count is 0 and the finish becomes 2 instead of the empty
  // default passed in.
  EXPECT_EQ(ApplyODBLayerDefaults({row(u"PROFILE", 256)}, {}, bare), 0);
  EXPECT_EQ(bare.FinishID(), 2);  // no copper: no finish

  // Buried spans counted per row, repeats included.
  EXPECT_EQ(ODBBuriedDepths({row(u"a", 4609, 4610), row(u"b", 4609, 4610), row(u"c", 512, 766),
                             row(u"d", 720, 736), row(u"e", 5291, 5291)}),
            3);
}

TEST(ImportODB, ToolReportBecomesLayersWithTheirTools) {
  // The contour's tools come first and stay out; a layer line may follow tools directly.
  const QString report =
      u"Contour\r\n2400000,4,NP,90\r\n"
      u"Plated through\r\n800000,12,,1\r\n1000000,3,NP,2\r\n350000,5,\r\n"
      u"Drill Top-2\r\n100000,7,,x\r\n"_s;
  // Sizes come in millionths and leave as text with at least one decimal: 800000 gives 0.8,
  // 1000000 gives 1.0 and 350000 gives 0.35. NP in the third field marks a tool as unplated, and
  // the fourth field is its tag.
  const std::vector<ODBToolLayer> layers = ParseODBToolReport(report);
  // Two layers from three headings, since the contour is dropped. This has to be an ASSERT because
  // the lines below index into the result.
  ASSERT_EQ(layers.size(), 2U);
  EXPECT_EQ(layers[0].name, u"Plated through"_s);
  ASSERT_EQ(layers[0].tools.size(), 3U);
  // clang-format off
  const struct { QString size, count; bool unplated; int32_t tag; } want[] = {
      {u"0.8"_s,  u"12"_s, false, 1},
      {u"1.0"_s,  u"3"_s,  true,  2},
      {u"0.35"_s, u"5"_s,  false, -1},  // three fields: no tool number
  };
  // clang-format on
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layers[0].tools[i].size, want[i].size);
    EXPECT_EQ(layers[0].tools[i].count, want[i].count);
    EXPECT_EQ(layers[0].tools[i].unplated, want[i].unplated);
    EXPECT_EQ(layers[0].tools[i].tag, want[i].tag);
    // The report has no field for via protection, so the cell starts empty.
    EXPECT_EQ(layers[0].tools[i].via, QString());
  }
  EXPECT_EQ(layers[1].name, u"Drill Top-2"_s);
  EXPECT_EQ(layers[1].tools.at(0).tag, -1);  // a tag that is no number

  // A report that starts with a drill layer; an empty report gives no tree.
  EXPECT_EQ(ParseODBToolReport(u"Plated through\r\n800000,1,,3\r\n"_s).at(0).tools.at(0).tag, 3);
  EXPECT_TRUE(ParseODBToolReport({}).empty());
}

// Takes each menu item from caption to cell text and from there back to its layer. A changed cell
// text that ViaLayerOfCell does not know would yield 0, and removing the protection would miss the
// layer it was added to.
TEST(ImportODB, ViaProtectionCellsLayersAndMenu) {
  for (const ViaProtectionItem& item : kViaProtectionItems) {
    SCOPED_TRACE(item.name);
    const QString cell = ViaCellText(QString::fromLatin1(item.caption));
    EXPECT_EQ(cell, QString::fromLatin1(item.text));
    EXPECT_EQ(ViaLayerOfCell(cell), item.layer);  // what is added is removed from the same layer
  }
  EXPECT_EQ(ViaLayerOfCell(u"Something"_s), 0);
  EXPECT_EQ(ViaLayerOfCell({}), 0);

  // clang-format off
  const struct { const char* name; bool focused; QString cell; int32_t tag; bool protect, remove; } rows[] = {
      {"free tool",        true,  {},            3, true,  false},
      {"tool without tag", true,  {},           -1, false, false},
      {"protected tool",   true,  u"Plugged"_s,  3, false, true},
      {"nothing focused",  false, {},            3, false, false},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Protecting needs a focused row, an empty cell and a tag other than -1; removing needs a
    // focused row with a filled cell. The last row has a valid tag and still gets neither, so
    // focus is decisive.
    const ViaMenuState s = ViaMenuFor(r.focused, r.cell, r.tag);
    EXPECT_EQ(s.protect, r.protect);
    EXPECT_EQ(s.remove, r.remove);
  }
}

TEST(ImportODB, RelinkingRefusesEmptyTakenAndNinthLayers) {
  // User layers 1792 to 1794 and documentation layer 128 are taken at the start, which is why the
  // table expects 1795 and 129 as the next free ones.
  QSet<int32_t> board{1280, 1281, 1792, 1793, 1794, 128};
  // Captures the set by reference, so the layers inserted and removed further down are seen by the
  // later calls.
  const auto has = [&](int32_t id) { return board.contains(id); };
  // clang-format off
  const struct { const char* name; int32_t item, L; ODBRelink::Kind kind; int32_t layer; } rows[] = {
      {"empty layer item",        0, 769,  ODBRelink::Empty,  0},
      {"free layer",              5, 769,  ODBRelink::Link,   769},
      {"copper already there",    5, 1280, ODBRelink::Taken,  0},
      {"next free user layer",    5, 1792, ODBRelink::Link,   1795},
      {"next free documentation", 5, 128,  ODBRelink::Link,   129},
      {"unlink",                  5, 0,    ODBRelink::Link,   0},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // An item ID of 0 is refused as Empty even though layer 769 is free. Layer 0 is a valid target
    // and means unlinking, so it is never looked up as taken.
    const ODBRelink d = DecideODBRelink(r.item, r.L, has);
    EXPECT_EQ(d.kind, r.kind);
    EXPECT_EQ(d.layer, r.layer);
  }
  EXPECT_EQ(DecideODBRelink(0, 769, has).message, u"This layer is empty"_s);
  EXPECT_EQ(DecideODBRelink(5, 1280, has).message, u"You may not link another file to the "_s +
                                                       TQelLayerID(1280).LayerName() + u" layer"_s);

  // Fills 1792 to 1799, the whole range of eight, so the search has no ID left to hand out.
  for (int32_t id = 1792; id < 1800; ++id) board.insert(id);
  const ODBRelink full = DecideODBRelink(5, 1792, has);
  EXPECT_EQ(full.kind, ODBRelink::NoFreeLayer);
  EXPECT_EQ(full.message,
            u"There are already 8 user layers allocated, which is the maximum supported.\r\nIf you "
            "need to link additional files with this layer type, you must first unlink one or "
            "more of the allocated layers."_s);
  board.remove(1796);  // one unlinked: the next choice takes the freed ID
  EXPECT_EQ(DecideODBRelink(5, 1792, has).layer, 1796);
  // Documentation layers have a range of eight of their own, 128 to 135, and the message names
  // that kind.
  for (int32_t id = 128; id < 136; ++id) board.insert(id);
  EXPECT_TRUE(
      DecideODBRelink(5, 128, has).message.startsWith(u"There are already 8 documentation"_s));
}

namespace {

// The layer item of that object ID in the step or, in a panel, in its embedded steps.
const TQelLayerItem* itemWithID(const TQelStepItem& step, int32_t objectID) {
  // The step's own layers are searched before the embedded steps. The returned pointer is borrowed
  // from the step and is not to be deleted.
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i)
    if (step.FLayers.GetItem(i)->ID() == objectID) return step.FLayers.GetItem(i);
  // The cast yields null for a plain step, which ends the recursion there; a panel nested in a
  // panel is searched too.
  if (const auto* panel = dynamic_cast<const TQelStepContainer*>(&step))
    for (qsizetype e = 0; e < panel->FEmbeddeds.Count(); ++e)
      if (const TQelLayerItem* l = itemWithID(*panel->FEmbeddeds.GetItem(e), objectID)) return l;
  return nullptr;
}

}  // namespace

// A ninth document row finds the documentation range full and is read onto layer 0, its data
// kept on the layer item its row names. Linking the row to a user layer in the layer tree shows
// that data, also when the item sits in a panel's embedded step.
TEST(ImportODB, ARowWithoutRoomIsReachedByRelinkingIt) {
  for (const bool panel : {false, true}) {
    SCOPED_TRACE(panel ? "panel" : "single step");
    TODBMembers m;
    // The panel step stands first in the matrix, so the scripted first command picks it and step a
    // is reached only as an embedded step.
    QByteArray matrix = panel ? "STEP {\nNAME=panel\n}\nSTEP {\nNAME=a\n}\n" : "STEP {\nNAME=a\n}\n";
    m.add(u"j/steps/a/stephdr"_s, "U=1\n");
    m.add(u"j/steps/a/profile"_s, "U MM\nS P 0\nOB 0 0 I\nOS 30 0\nOS 30 20\nOS 0 20\nOS 0 0\nOE\nSE\n");
    if (panel) {
      m.add(u"j/steps/panel/stephdr"_s,
            "U=1\nSTEP-REPEAT {\nNAME=a\nX=0\nY=0\nDX=2\nDY=2\nNX=2\nNY=1\nANGLE=0\n}\n");
      m.add(u"j/steps/panel/profile"_s,
            "U MM\nS P 0\nOB 0 0 I\nOS 100 0\nOS 100 60\nOS 0 60\nOS 0 0\nOE\nSE\n");
    }
    // One row more than the eight documentation layers can take, so doc9 is the one left over.
    for (int i = 1; i <= 9; ++i) {
      const QByteArray name = "doc" + QByteArray::number(i);
      matrix += "LAYER {\nCONTEXT=BOARD\nTYPE=DOCUMENT\nNAME=" + name + "\n}\n";
      // Each row's own feature count tells its data apart.
      QByteArray features = "U MM\n$0 r200\n";
      // Row i gets i pads, at x = 2 to i + 1. Doc9 therefore has nine pads, the last at x = 10,
      // inside the 30 x 20 profile.
      for (int k = 0; k < i; ++k) features += "P " + QByteArray::number(2 + k) + " 5 0 P 0 0\n";
      m.add(u"j/steps/a/layers/"_s + QString::fromLatin1(name) + u"/features"_s, features);
    }
    // Added after the loop because the loop appends the LAYER blocks to the matrix text.
    m.add(u"j/matrix/matrix"_s, matrix);
    // The optional lets each branch construct its own script while the object lives on to the end
    // of the pass, where its requests are read. It is filled before the job is created, so the
    // step question finds its answer.
    std::optional<ScriptedMessages> messages;
    if (panel)
      messages.emplace(std::initializer_list<int>{mrFirstCommand + 0});  // the step "panel"
    else
      messages.emplace();
    TODBJob job(m, QString(), 2);
    std::vector<TODBLayerRow> rows;
    for (const TODBOverviewRow& r : job.OverviewRows()) rows.push_back({r.rowTag, r.layerID, r.qelID});
    const TODBOverviewRow ninth = job.OverviewRows().back();
    ASSERT_EQ(ninth.text, u"DOC9"_s);
    // Layer 0 together with a positive object ID is the state under test: the row has no board
    // layer, but its data can still be found through the ID.
    ASSERT_EQ(ninth.layerID, 0);
    ASSERT_GT(ninth.qelID, 0);

    TMainGraphic g;
    g.LoadODB(job, rows);
    const TQelStepItem& step = *g.Board()->Step();
    const TQelLayerItem* item = itemWithID(step, ninth.qelID);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->FeatureCount(), 9);
    // Lookup by row tag is checked for the single step only; for the panel the item is found by
    // its object ID alone.
    if (!panel) {
      EXPECT_EQ(g.GetFile(ninth.rowTag), item);
    }
    const TQelListLayer& layers = g.Board()->Step()->Layers();
    // Asks the loaded board which layers are in use, in place of the fixed set used in the table
    // test above.
    const ODBRelink r = DecideODBRelink(ninth.qelID, 1792, [&](int32_t id) {
      return layers.GetFirstItemWithLayerID(id) != nullptr;
    });
    ASSERT_EQ(r.kind, ODBRelink::Link);
    g.RelinkLayerItem(ninth.qelID, r.layer);
    // The pointer fetched before the relink is read again, so the item must change its layer in
    // place, keep its nine features and become visible.
    EXPECT_EQ(item->LayerID(), r.layer);
    EXPECT_TRUE(item->FLayerID.Visible);
    EXPECT_EQ(item->FeatureCount(), 9);
    // Confirm requests, such as the step question, are expected; a message of another kind fails
    // the test with its text.
    for (const MessageRequest& shown : messages->requests())
      if (shown.kind != MsgKind::Confirm) ADD_FAILURE() << shown.text.toStdString();
  }
}

// The second argument alone can refuse a row, as 512 does for row 6, whereas 0 is allowed. A first
// argument of -1 refuses even layer 769, which row 1 may open.
TEST(ImportODB, LayerMenuOpensOnlyForRelinkableRows) {
  EXPECT_FALSE(ODBLayerMenuAllowed(0, 256));  // the profile
  EXPECT_FALSE(ODBLayerMenuAllowed(6, 512));  // a drill row
  EXPECT_TRUE(ODBLayerMenuAllowed(1, 769));
  EXPECT_TRUE(ODBLayerMenuAllowed(8, 0));      // linked to nothing yet
  EXPECT_FALSE(ODBLayerMenuAllowed(-1, 769));  // nothing focused
}

TEST(ImportODB, ArchiveFilesOutsideTheJobGetSafeNames) {
  TODBMembers m;
  m.add(u"job/matrix/matrix"_s, "STEP");
  m.add(u"JOB/misc/info"_s, "in the job, upper case");
  m.add(u"docs/fab.pdf"_s, "%PDF-1.4");
  m.add(u"docs/~fab.pdf"_s, "lock file");
  m.add(u"empty.txt"_s, "");
  m.add(u"../../etc/run.sh"_s, "#!/bin/sh");
  m.add(u"C:\\temp\\notes.txt"_s, "notes");
  m.add(u"odd/.."_s, "a name that is only dots");
  // The job folder is matched without regard to case, so JOB/misc/info counts as part of the job.
  // Names are cut at slashes and backslashes alike; the lock file, the empty file and the name
  // made of dots drop out.
  const auto files = ODBExtraArchiveFiles(m, u"job/"_s);
  QStringList names;
  for (const auto& f : files) names << f.first;
  // The list keeps the order in which the members were added.
  EXPECT_EQ(names, QStringList({u"fab.pdf"_s, u"run.sh"_s, u"notes.txt"_s}));
  EXPECT_EQ(files.at(0).second, QByteArray("%PDF-1.4"));
}

TEST(ImportODB, FilesListAndDoubleClickByType) {
  // clang-format off
  const struct { TFileType ft; bool listed; bool text; } rows[] = {
      {ftGerber,   false, true},  {ftXGerber, false, true},  {ftExcellon, false, true},
      {ftDrill,    false, true},  {ftXYR,     false, false}, {ftODB,      false, false},
      {ftQEL,      false, false}, {ftRar,     false, false}, {ftText,     true,  true},
      {ftUnused,   true,  true},  {ftPDF,     true,  false}, {ftOther,    true,  false},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.ft));
    // The name differs from the archive's here, so the type alone decides. Listing and showing as
    // text are independent: Gerber is text but not listed, PDF is listed but not text.
    EXPECT_EQ(ODBListsFile(u"a.x"_s, r.ft, u"job.tgz"_s), r.listed);
    EXPECT_EQ(ODBShowsAsText(r.ft), r.text);
  }
  // A PDF would be listed by its type, so only the name, compared without case, can turn this one
  // down.
  EXPECT_FALSE(ODBListsFile(u"JOB.TGZ"_s, ftPDF, u"job.tgz"_s));  // the job's own archive
}

TEST(ImportODB, LayerTreeHeightAndMenuColours) {
  // Sixty rows ask for 60 x 18 + 24 = 1104 and are cut to 900 - 60 - 67 = 773. On the page of 250
  // that limit is 123, so the minimum of 200 must be applied after the cut.
  EXPECT_EQ(ODBLayerTreeHeight(3, 900, 60), 200);   // few rows: at least 200
  EXPECT_EQ(ODBLayerTreeHeight(20, 900, 60), 384);  // 18 x 20 + 24
  EXPECT_EQ(ODBLayerTreeHeight(60, 900, 60), 773);  // the page less the note less 67
  EXPECT_EQ(ODBLayerTreeHeight(60, 250, 60), 200);  // a small page still gives 200

  // clang-format off
  const struct { int32_t layer; int32_t bg, fg; } rows[] = {
      {260, 0xC0DCC0, 0x000000}, {768, 0x008000, 0xFFFFFF}, {1024, 0x008000, 0xFFFFFF},
      {769, 0xFFFFFF, 0x000000}, {1025, 0xFFFFFF, 0x000000}, {1280, 0xFF8040, 0x000000},
      {1281, 0xFF8040, 0x000000}, {1282, -1, -1},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.layer);
    // Passing true stands for a layer already linked, which keeps the entry from being bold. Layer
    // 1282 gets -1 for both colours.
    const ODBMenuColors c = ODBMenuColorsFor(r.layer, true);
    EXPECT_EQ(c.background, r.bg);
    EXPECT_EQ(c.foreground, r.fg);
    EXPECT_FALSE(c.bold);
  }
  EXPECT_TRUE(ODBMenuColorsFor(1282, false).bold);  // not linked yet
  // The index counts from 0 while the name counts from 1.
  EXPECT_EQ(OldMosDrillName(2), u"Drill file 3"_s);
}
