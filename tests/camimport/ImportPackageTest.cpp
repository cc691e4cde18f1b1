/*
 * Checks how an import is turned into a package: the names its members get, the texts and title
 * block put into it, and the sinks that store the bytes. The naming and text tests call free
 * functions with fixed input and compare exact strings. The sink tests run TPackageSink as a
 * folder, as a zip built in memory and as an encrypted zip on a device. Members go in through Add
 * or AddWritten and Commit comes last, returning bytes only for the zip in memory. Results are
 * read back from disk, through ZipArchive or with the external unzip program.
 */
#include "camimport/ImportPackage.h"

#include "PeerRequired.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "platform/ArchivePeers.h"
#include "platform/Exception.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

namespace {

// The UL-mark questions: the last answer decides; number lines join the export list once.
TEST(ImportPackage, ContourMessageAsksUlMarksAndCollectsDepthLayers) {
  // Two lines mention the mark, in different case, and each raises a question; the three number
  // lines are collected instead. 272 appears twice to show that it joins once.
  const QString msg = QStringLiteral("Board has a UL-mark at the edge\r\n272\r\nul-mark too near\r\n280\r\n272");
  struct Case {
    QList<bool> answers;
    bool go;
  } cases[] = {{{true, false}, false}, {{false, true}, true}, {{true, true}, true}};
  for (const Case& c : cases) {
    // The list already holds 1280, so the collected layers must be appended without disturbing it.
    QStringList ids{QStringLiteral("1280")};
    QStringList asked;
    int n = 0;
    const bool go = ApplyContourMessage(msg, ids, [&](const QString& q) {
      asked << q;
      // QList::value returns false past the end, so a question too many would count as a refusal
      // rather than crash the test.
      return c.answers.value(n++);
    });
    EXPECT_EQ(go, c.go);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("1280"), QStringLiteral("272"), QStringLiteral("280")}));
    // Both questions are asked even when the first is refused; in the second case a later yes
    // overrules the no.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("Board has a UL-mark at the edgeDo you wish to continue?"));
  }
  QStringList ids;
  // The callback is empty here, so a message without text has to pass without asking.
  EXPECT_TRUE(ApplyContourMessage(QString(), ids, {}));
  EXPECT_TRUE(ids.isEmpty());
}

TEST(ImportPackage, UnnamedContourShapesOfPanelAndStepsGetTheirCodes) {
  // Declared before the panel that holds its address, so it is destroyed after it.
  TQelBoard board(false);
  auto panel = std::make_unique<TQelStepContainer>(&board);
  // Adds a layer 256 with one drill tool per name; the step takes ownership of the layer and the
  // layer of its tools.
  const auto contourWith = [](TQelStepItem& step, const QStringList& names) {
    auto layer = std::make_unique<TQelLayerItem>(256);
    for (const QString& n : names) {
      auto tool = std::make_unique<TQelShDrillTool>(2000000, false);
      tool->SetName(n);
      layer->FShapes.Add(std::move(tool));
    }
    step.FLayers.Add(std::move(layer));
  };
  contourWith(*panel, {QStringLiteral("NP"), QStringLiteral("12"), QString(), QStringLiteral("x")});
  // AddStepItem takes ownership and returns the index, through which the step is fetched back as a
  // borrowed pointer.
  TQelStepItem* step =
      panel->FEmbeddeds.GetItem(panel->AddStepItem(std::make_unique<TQelStepItem>(nullptr)));
  contourWith(*step, {QStringLiteral("NP")});  // after adding: an empty step is trimmed there
  NameContourShapes(*panel);
  TQelLayerItem* own = panel->FLayers.GetFirstItemWithLayerID(256);
  QStringList names;
  for (qsizetype i = 0; i < own->ShapeCount(); ++i) names << own->FShapes.GetItem(i)->Name();
  // A name that is a number stays; the others become 90 plus their position. NP at 0 gives 90, the
  // empty name at 2 gives 92 and x at 3 gives 93, so the kept 12 still uses up position 1.
  EXPECT_EQ(names, (QStringList{QStringLiteral("90"), QStringLiteral("12"), QStringLiteral("92"),
                                QStringLiteral("93")}));
  // Positions start again in each step, so the embedded step's first shape is 90 as well.
  EXPECT_EQ(step->FLayers.GetFirstItemWithLayerID(256)->FShapes.GetItem(0)->Name(), QStringLiteral("90"));
}

TEST(ImportPackage, OdbDrillSpansGroupTheTreeRowsInTreeOrder) {
  const QList<TOdbRow> rows{{QStringLiteral("PROFILE"), 256, {}, 0},
                            {QStringLiteral("drill"), 512, {}, 766},
                            {QStringLiteral("top"), 1280, {}, 0},
                            {QStringLiteral("via12"), 513, {}, 736},
                            {QStringLiteral("npth"), 514, {}, 766},
                            {QStringLiteral("empty"), 0, {}, 766}};
  // Spans are listed in order of first appearance, so 766 comes before 736 and gathers 512 and
  // 514. The row on layer 0 is left out although it has a span.
  EXPECT_EQ(OdbDrillSpanLines(rows), (QStringList{QStringLiteral("766=512,514"), QStringLiteral("736=513")}));
  // Here each drill row gives its own entry, so 766 is repeated instead of grouped.
  EXPECT_EQ(OdbDrillDepths(rows), QStringLiteral("766,736,766"));
}

TEST(ImportPackage, MemberNames) {
  // Layers 144 and 147 get a fixed base name and keep the suffix as written, capitals included.
  // Layers 148 and 149 end in .txt whatever the source was called.
  EXPECT_EQ(DocumentationMemberName(144, QStringLiteral("/in/notes.PDF")), QStringLiteral("AssyInstructions.PDF"));
  EXPECT_EQ(DocumentationMemberName(147, QStringLiteral("bom.xlsx")), QStringLiteral("AssyPartList.xlsx"));
  EXPECT_EQ(DocumentationMemberName(148, QStringLiteral("pnp.csv")), QStringLiteral("AssyPnP.txt"));
  EXPECT_EQ(DocumentationMemberName(149, QStringLiteral("pnp.csv")), QStringLiteral("AssyPnPBot.txt"));
  // Layer 150 gives an empty name, whereas 128 keeps the file's own name without its folder.
  EXPECT_EQ(DocumentationMemberName(150, QStringLiteral("a.txt")), QString());
  EXPECT_EQ(DocumentationMemberName(128, QStringLiteral("/x/readme.txt")), QStringLiteral("readme.txt"));

  // The product number and the suffix form the name only in this first case. The suffix -zz, the
  // number importhelp and a true last argument each lead back to the source file's own name.
  EXPECT_EQ(OriginalMemberName(QStringLiteral("410000"), QStringLiteral("-02.gbr"), QStringLiteral("top.gtl"), false),
            QStringLiteral("410000-02.gbr"));
  EXPECT_EQ(OriginalMemberName(QStringLiteral("410000"), QStringLiteral("-zz.gbr"), QStringLiteral("/a/odd.txt"), false),
            QStringLiteral("odd.txt"));
  EXPECT_EQ(OriginalMemberName(QStringLiteral("importhelp"), QStringLiteral("-02.gbr"), QStringLiteral("top.gtl"), false),
            QStringLiteral("top.gtl"));
  EXPECT_EQ(OriginalMemberName(QStringLiteral("410000"), QStringLiteral("-02.gbr"), QStringLiteral("job.tgz"), true),
            QStringLiteral("job.tgz"));

  const QStringList taken{QStringLiteral("fresedim.txt"), QStringLiteral("notes_2.txt"), QStringLiteral("NOTES.txt")};
  // Taken names are compared without case, but the result keeps the spelling asked for. For
  // notes.txt both the plain name and _2 are taken, so the search goes on to _3.
  EXPECT_EQ(FreeMemberName(QStringLiteral("FreseDim.txt"), taken), QStringLiteral("FreseDim_2.txt"));
  EXPECT_EQ(FreeMemberName(QStringLiteral("notes.txt"), taken), QStringLiteral("notes_3.txt"));
  EXPECT_EQ(FreeMemberName(QStringLiteral("readme"), taken), QStringLiteral("readme"));

  QStringList used;
  // The list is both the result and the set of keys already used, so each call sees the keys
  // before it. Drill layers share the key 766: 512 gives 766, 513 gives 766.1, and 766 itself
  // gives 766.2 as the third.
  for (int32_t layer : {1280, 512, 513, 1280, 766}) used << MappedFilterKey(layer, TQelLayerID(layer).IsDrill(), used);
  EXPECT_EQ(used, (QStringList{QStringLiteral("1280"), QStringLiteral("766"), QStringLiteral("766.1"),
                               QStringLiteral("1280.1"), QStringLiteral("766.2")}));
  // The prefix is removed and the rest put in upper case.
  EXPECT_EQ(MappedFilterValue(QStringLiteral("hellboard.front.gbr"), QStringLiteral("hellboard.")),
            QStringLiteral("FRONT.GBR"));
  EXPECT_EQ(MappedFilterValue(QStringLiteral(" Top.gbr"), QStringLiteral("top")), QStringLiteral("TOP.GBR"));
  // Only the leading a goes; the second one stays, giving XA.
  EXPECT_EQ(MappedFilterValue(QStringLiteral("aXa.gbr"), QStringLiteral("a")), QStringLiteral("XA.GBR"));
}

TEST(ImportPackage, StackupTitleBlockFollowsTheName) {
  const QDate day(2026, 3, 4);
  // A name that is a number fills two title lines, followed by the stackup description without its
  // first word, 4L-01. With an empty user, CreatedBy falls back to the fourth argument less its
  // last word.
  const PanelTitleBlock numbered =
      StackupTitleBlock(QStringLiteral("123456"), 4010, QStringLiteral("4L-01 FR4 1.6mm"),
                        QStringLiteral("Tarnis Quorvane Import"), QString(), day);
  EXPECT_EQ(numbered.Owner, QStringLiteral("Tarnis"));
  EXPECT_EQ(numbered.CreatedBy, QStringLiteral("Tarnis Quorvane"));  // no user logged in
  EXPECT_EQ(numbered.Title, QStringLiteral("123456\r\n123456\r\nFR4 1.6mm"));
  EXPECT_EQ(numbered.DrawingNr, QStringLiteral("4010-123456"));
  EXPECT_EQ(numbered.DocType, QStringLiteral("Stackup drawing"));
  EXPECT_EQ(numbered.Sheet, QStringLiteral("1/1"));
  EXPECT_TRUE(numbered.Rev.isEmpty());
  // A name in words appears once in the title, and only its first word goes into the drawing
  // number. The user's name is trimmed.
  const PanelTitleBlock named =
      StackupTitleBlock(QStringLiteral("Controller board"), 2001, QStringLiteral("2L-01 FR4"),
                        QStringLiteral("import Tool"), QStringLiteral(" demo "), day);
  EXPECT_EQ(named.Title, QStringLiteral("Controller board\r\nFR4"));
  EXPECT_EQ(named.DrawingNr, QStringLiteral("2001-Controller"));
  EXPECT_EQ(named.CreatedBy, QStringLiteral("demo"));  // the publishing user

  // The date is in the user's short date format, not the program locale's.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  UserFormatSettings user;
  user.DateSeparator = u'.';
  // The slash stands for the user's separator, so the fourth of March comes out as 04.03.2026 with
  // the dot set above.
  user.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  setUserFormatForTesting(user);
  const QString date = StackupTitleBlock(QStringLiteral("1"), 1, {}, {}, {}, day).Date;
  // Both global settings are put back before the comparison, so a failure here does not leave them
  // changed for later tests.
  setUserFormatForTesting(std::nullopt);
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(date, QStringLiteral("04.03.2026"));
}

TEST(ImportPackage, MessageToCamLeavesEmptyPartsOut) {
  // Only visible text is compared, so blank lines in the result would be accepted; a message of
  // three spaces counts as empty too.
  EXPECT_TRUE(MessageToCamLines({}, {}, {}, {}).join(QString()).trimmed().isEmpty());
  EXPECT_TRUE(MessageToCamLines({}, {QString()}, QStringLiteral("   "), {}).join(QString()).trimmed().isEmpty());
  // The order is fixed: remarks split at their line breaks, panel lines, the message, then the
  // earlier text.
  EXPECT_EQ(MessageToCamLines(QStringLiteral("Remark 1\r\nRemark 2"), {QStringLiteral("Panel 2x2")},
                              QStringLiteral("Please hurry"), QStringLiteral("from before")),
            (QStringList{QStringLiteral("Remark 1"), QStringLiteral("Remark 2"), QStringLiteral("Panel 2x2"),
                         QStringLiteral("Please hurry"), QStringLiteral("from before")}));
  // The last line is ended with CR LF as well.
  EXPECT_EQ(PackageText({QStringLiteral("a"), QStringLiteral("b")}), QByteArray("a\r\nb\r\n"));
}

TEST(ImportPackage, PrototypeAndCopiedNames) {
  EXPECT_EQ(PrototypeDescription(QString()), QStringLiteral("Prototype"));
  EXPECT_EQ(PrototypeDescription(QStringLiteral("Motor driver")), QStringLiteral("Prototype Motor driver"));
  // Applying it twice must not double the word, so the text can pass through repeatedly. The next
  // check shows the word is found anywhere and in any case.
  EXPECT_EQ(PrototypeDescription(PrototypeDescription(QStringLiteral("Motor driver"))),
            QStringLiteral("Prototype Motor driver"));
  EXPECT_EQ(PrototypeDescription(QStringLiteral("old PROTOTYPE run")), QStringLiteral("old PROTOTYPE run"));

  int asked = 0;
  // The comma counts the call before giving the answer, which lets the test tell a silent result
  // from a confirmed one.
  const auto yes = [&](const QString&) { return ++asked, true; };
  const auto no = [&](const QString&) { return ++asked, false; };
  // An empty text of one's own stays empty even though a copy is offered, and an empty copy
  // changes nothing. Neither case asks; the question comes only when both have text.
  EXPECT_EQ(SettleCopiedText(QString(), QStringLiteral("Copy"), {}, yes), QString());
  EXPECT_EQ(SettleCopiedText(QStringLiteral("Mine"), QString(), {}, yes), QStringLiteral("Mine"));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(SettleCopiedText(QStringLiteral("Mine"), QStringLiteral("Copy"), {}, yes), QStringLiteral("Copy"));
  EXPECT_EQ(SettleCopiedText(QStringLiteral("Mine"), QStringLiteral("Copy"), {}, no), QStringLiteral("Mine"));
  EXPECT_EQ(asked, 2);

  TtrnProduct p;
  p.SetProdID(77);
  p.SetProdNr(QStringLiteral("123456"));
  p.SetBasedOn(QStringLiteral("100001"));
  p.SetBrdsOnPanel(4);
  p.SetProdsOnPanel(2);
  p.SetLayers(4);
  ForgetPublishedIdentity(p);
  EXPECT_EQ(p.ProdID(), 0);
  EXPECT_TRUE(p.ProdNr().isEmpty());
  EXPECT_TRUE(p.BasedOn().isEmpty());
  // Compared with a fresh product, so the check follows the default if that changes. The layer
  // count describes the board and must survive.
  EXPECT_EQ(p.BrdsOnPanel(), TtrnProduct().BrdsOnPanel());
  EXPECT_EQ(p.Layers(), 4);
}

TEST(ImportPackage, CircuitDataFileBecomesAProductOrAReadError) {
  const TCircuitDataImport good = ReadCircuitDataProduct(testDataDir() + QStringLiteral("/circuitdata/full.cdjson"));
  // Must stop the test on failure, since the product is dereferenced below; the error text is
  // printed to explain why.
  ASSERT_TRUE(good.Product) << good.Error.toStdString();
  EXPECT_TRUE(good.Error.isEmpty());
  EXPECT_GT(good.Product->Layers(), 0);

  QTemporaryDir dir;
  const QString broken = dir.filePath(QStringLiteral("broken.cdjson"));
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The JSON breaks off inside an array, so the file opens but cannot be parsed. Closing it
  // afterwards flushes the bytes before they are read.
  f.write("{\"open_trade_transfer_package\": [1, 2");
  f.close();
  const TCircuitDataImport bad = ReadCircuitDataProduct(broken);
  EXPECT_FALSE(bad.Product);
  // The error names the file without its folder. A file that does not exist reports in the same
  // form, with no exception reaching the caller.
  EXPECT_TRUE(bad.Error.startsWith(QStringLiteral("could not read broken.cdjson: "))) << bad.Error.toStdString();
  const TCircuitDataImport missing = ReadCircuitDataProduct(dir.filePath(QStringLiteral("gone.cdjson")));
  EXPECT_FALSE(missing.Product);
  EXPECT_TRUE(missing.Error.startsWith(QStringLiteral("could not read gone.cdjson: ")));
}

// Folder mode writes plain files of that folder only; a hostile name never leaves it.
TEST(ImportPackage, FolderSinkStaysInItsFolder) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(out));
  TPackageSink sink(out);
  EXPECT_TRUE(sink.FolderMode());
  // Only the last part of the name is used, so the file lands in the out folder as escape.gbr.
  sink.Add(QStringLiteral("../../escape.gbr"), QByteArray("G04*"));
  sink.Add(QStringLiteral("510000-02.gbr"), QByteArray("M02*"));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.gbr"))));
  // Read before Commit, which shows that folder members are on disk as soon as they are added.
  EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("510000-02.gbr"), QStringLiteral("escape.gbr")}));
  // Two dots leave no file name to write to, so this is refused with an exception instead of being
  // renamed.
  EXPECT_THROW(sink.Add(QStringLiteral(".."), QByteArray("x")), Exception);
  // The files are already written, so there are no archive bytes to return.
  EXPECT_TRUE(sink.Commit().isEmpty());

  TPackageSink zip;
  zip.Add(QStringLiteral("fresedim.txt"), QByteArray("1"));
  zip.Add(QStringLiteral("B.txt"), QByteArray("2"));
  const ZipArchive read(zip.Commit());
  // Members keep the order they were added in; sorting would put B.txt first.
  EXPECT_EQ(read.Names(), (QStringList{QStringLiteral("fresedim.txt"), QStringLiteral("B.txt")}));
}

// The work file's sink encrypts members into its device as they come, in order: a written member
// larger than the writer's piece, a failed or empty write left out, a second member of one name
// refused. unzip opens them with the passphrase.
TEST(ImportPackage, EncryptedSinkWritesMembersInOrder) {
  QEL_REQUIRE_PEER("unzip");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("work.tqi"));
  // Just over 3 MiB of lines with changing numbers. The counter ends near 200,000, so its product
  // with 7919 still fits an int.
  QByteArray layer;
  for (int i = 0; layer.size() < (3 << 20); ++i) layer += "X" + QByteArray::number(i * 7919) + "D03*\n";
  {
    // The inner block ends the sink and then closes the file, so unzip reads a finished archive.
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    TPackageSink sink = TPackageSink::EncryptedZip(out, QStringLiteral("pass word"));
    EXPECT_FALSE(sink.FolderMode());
    sink.Add(QStringLiteral("fresedim.txt"), QByteArray("1"));
    EXPECT_TRUE(sink.AddWritten(QStringLiteral("510000-02.gbr"), [&](QIODevice& d) { return d.write(layer) == layer.size(); }));
    // The write delivers four bytes and then reports failure, since 4 is not below 0. Bytes alone
    // must not make it a member.
    EXPECT_FALSE(sink.AddWritten(QStringLiteral("failed.gbr"), [](QIODevice& d) { return d.write("G04*") < 0; }));
    EXPECT_FALSE(sink.AddWritten(QStringLiteral("empty.gbr"), [](QIODevice&) { return true; }));
    // Refusing the repeated name must leave the sink usable, as the next Add and the list of names
    // show.
    EXPECT_THROW(sink.Add(QStringLiteral("fresedim.txt"), QByteArray("2")), Exception);
    sink.Add(QStringLiteral("BoardSpecs.txt"), QByteArray("A=1\r\n"));
    EXPECT_EQ(sink.Names(), (QStringList{QStringLiteral("fresedim.txt"), QStringLiteral("510000-02.gbr"),
                                         QStringLiteral("BoardSpecs.txt")}));
    // The archive went to the device, so nothing is returned here.
    EXPECT_TRUE(sink.Commit().isEmpty());
  }
  const auto unzip = [&](const QStringList& args) { return runPeer(QStringLiteral("unzip"), args).out; };
  // The member names can be listed without the passphrase; only the contents need it.
  EXPECT_EQ(unzip({QStringLiteral("-Z1"), path}), "fresedim.txt\n510000-02.gbr\nBoardSpecs.txt\n");
  const QString pass = QStringLiteral("pass word");
  EXPECT_EQ(unzip({QStringLiteral("-P"), pass, QStringLiteral("-p"), path, QStringLiteral("510000-02.gbr")}), layer);
  EXPECT_EQ(unzip({QStringLiteral("-P"), pass, QStringLiteral("-p"), path, QStringLiteral("fresedim.txt")}), "1");
  // Testing the archive without a passphrase has to fail, otherwise the members would have been
  // stored in the open.
  EXPECT_NE(runPeer(QStringLiteral("unzip"), {QStringLiteral("-tq"), path}).exitCode, 0);  // sealed
}

// A member written on a device joins the package only when the write succeeds and has bytes, in
// either form; a folder file a failed write was meant to replace stays as it was.
TEST(ImportPackage, WrittenMembersJoinOnlyWithBytes) {
  const auto writes = [](const QByteArray& bytes, bool ok) {
    // Captures by value, as the returned function outlives the arguments. The bytes are written
    // before ok is looked at, so a failing writer still leaves data behind; an empty one succeeds
    // with 0 bytes.
    return [bytes, ok](QIODevice& d) { return d.write(bytes) == bytes.size() && ok; };
  };
  TPackageSink zip;
  EXPECT_TRUE(zip.AddWritten(QStringLiteral("510000-02.gbr"), writes(QByteArray(100000, 'G') + "M02*", true)));
  EXPECT_FALSE(zip.AddWritten(QStringLiteral("failed.gbr"), writes("G04*", false)));
  EXPECT_FALSE(zip.AddWritten(QStringLiteral("empty.gbr"), writes({}, true)));
  zip.Add(QStringLiteral("BoardSpecs.txt"), QByteArray("A=1\r\n"));
  EXPECT_EQ(zip.Names(), (QStringList{QStringLiteral("510000-02.gbr"), QStringLiteral("BoardSpecs.txt")}));
  const ZipArchive read(zip.Commit());
  // The names kept by the sink must match those in the archive, so the rejected members leave no
  // entry in either.
  EXPECT_EQ(read.Names(), zip.Names());
  EXPECT_EQ(read.Read(0), QByteArray(100000, 'G') + "M02*");

  QTemporaryDir dir;
  TPackageSink folder(dir.path());
  // Stands in the folder beforehand under the name that the failing write will use.
  QFile old(dir.filePath(QStringLiteral("510000-20.gbr")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  EXPECT_FALSE(folder.AddWritten(QStringLiteral("510000-20.gbr"), writes("G04 half*", false)));
  EXPECT_TRUE(folder.AddWritten(QStringLiteral("../510000-02.gbr"), writes("M02*", true)));
  EXPECT_FALSE(folder.AddWritten(QStringLiteral(".."), writes({}, true)));  // nothing to refuse
  // The same name as before, but now with a byte to store, so the missing file name matters and it
  // throws.
  EXPECT_THROW(folder.AddWritten(QStringLiteral(".."), writes("x", true)), Exception);
  // The old file is in the folder but not in the list, because this sink did not add it.
  EXPECT_EQ(folder.Names(), QStringList{QStringLiteral("510000-02.gbr")});
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old"));
  // Exactly two files also means that the failed and refused writes left no partial file behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("510000-02.gbr"), QStringLiteral("510000-20.gbr")}));
}

}  // namespace
