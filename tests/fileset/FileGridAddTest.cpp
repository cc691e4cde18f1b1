/*
 * Runs TFileGrid through the ways files can enter its set: loose files, archives, drill programs
 * to be cut apart, order packages, ODB++ jobs and the open dialog. Tests mostly write small files
 * into a Folder, pack them with an outside tool where an archive is needed, call AddFiles, and
 * then compare names, order, IDs, types and stream contents. Questions and errors go to
 * ScriptedMessages and ScriptedInputs objects, which are created before the call they have to
 * answer. Several expectations depend on what the set held before the call, so most cases start
 * with a grid of their own.
 */
#include "fileset/FileGrid.h"

#include "FileGridKit.h"
#include "TestPaths.h"
#include "platform/ScriptedMessages.h"
#include "readers/OldMosKit.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

using namespace Qt::StringLiterals;
using namespace filegridkit;

// googletest finds PrintTo by argument-dependent lookup, so the overload must stand in the
// namespace of QString, which is not the global one when Qt was configured with a namespace. With
// it, a failed comparison prints the names as readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// ---- which names are opened ---------------------------------------------------------------------

TEST(FileGridAdd, OneArchiveIntoAnEmptySetTakesOnlyItsMembers) {
  if (!haveTool("zip")) QEL_PEER_MISSING("zip");
  Folder dir;
  dir.write(u"top.gbr"_s, kGerberX);
  dir.write(u"bot.gbr"_s, kGerberX);
  // zip stores members in the order of its arguments, so top.gbr comes before bot.gbr here and in
  // the names expected below.
  ASSERT_TRUE(dir.run(u"zip"_s, {u"-q"_s, u"a.zip"_s, u"top.gbr"_s, u"bot.gbr"_s}));
  ASSERT_TRUE(dir.run(u"zip"_s, {u"-q"_s, u"b.zip"_s, u"top.gbr"_s}));
  const QString loose1 = dir.write(u"loose1.gbr"_s, kGerberX);
  const QString loose2 = dir.write(u"loose2.gbr"_s, kGerberX);

  {
    SCOPED_TRACE("empty set, one zip and two loose files: only the zip's members");
    TFileGrid grid;
    grid.AddFiles(QStringList{dir.path(u"a.zip"_s), loose1, loose2});
    EXPECT_EQ(names(grid), QStringList({u"top.gbr"_s, u"bot.gbr"_s}));
    // The set takes the archive's name without ".zip". A job packed as ".tgz" differs: there
    // ZipName keeps the whole file name and CommonName drops the packing.
    EXPECT_EQ(grid.ZipName(), u"a"_s);
  }
  {
    SCOPED_TRACE("a set that is not empty: the zip is one unopened file");
    TFileGrid grid;
    // This first call is what makes the set non-empty; the same a.zip was opened when it met an
    // empty set above.
    grid.AddFiles(QStringList{loose1});
    grid.AddFiles(QStringList{dir.path(u"a.zip"_s)});
    EXPECT_EQ(names(grid), QStringList({u"loose1.gbr"_s, u"a.zip"_s}));
    EXPECT_EQ(grid.Files(1)->FileType(), ftZip);
  }
  {
    SCOPED_TRACE("two zips: both are files, neither is opened");
    TFileGrid grid;
    // The third path does not exist. It leaves no entry in the set and does not keep the two
    // archives before it from being added.
    grid.AddFiles(QStringList{dir.path(u"a.zip"_s), dir.path(u"b.zip"_s), u"/no/such/file"_s});
    EXPECT_EQ(names(grid), QStringList({u"a.zip"_s, u"b.zip"_s}));
  }
}

// ---- every kind of archive ----------------------------------------------------------------------

struct ArchiveCase {
  // Becomes the last part of the test's name through the lambda at the instantiation, so it may
  // hold only letters, digits and underscores and must be unique among the cases.
  const char* name;
  const char* tool;
  QStringList args;          // run in the folder holding top.gbr, drill.drl and doc/notes.txt
  QString archive;
  QStringList passphrases;   // scripted answers to the passphrase question
  // Names without their folders, in the archive's order. The list must contain top.gbr, because
  // the test looks up its place here to read the contents.
  QStringList expected;
};

class FileGridArchives : public testing::TestWithParam<ArchiveCase> {};

// Every case starts from the same three files, but args decides which of them are packed. The
// archive is the only name given to an empty grid, which is the condition for its members to be
// taken instead of the archive itself.
TEST_P(FileGridArchives, UnpackInArchiveOrder) {
  const ArchiveCase& c = GetParam();
  if (!haveTool(c.tool)) QEL_PEER_MISSING(c.tool);
  Folder dir;
  dir.write(u"top.gbr"_s, kGerberX);
  dir.write(u"drill.drl"_s, kDrill);
  dir.write(u"doc/notes.txt"_s, "Notes for the board\r\n");
  ASSERT_TRUE(dir.run(QString::fromLatin1(c.tool), c.args));

  ScriptedInputs inputs;
  // The answers are queued before AddFiles, since the question comes up in the middle of that
  // call.
  for (const QString& p : c.passphrases) inputs.addText(p);
  ScriptedMessages messages;
  TFileGrid grid;
  grid.AddFiles(QStringList{dir.path(c.archive)});
  EXPECT_EQ(names(grid), c.expected);
  // This holds for the AES case too, where a first passphrase fails before the user is asked: that
  // failed try must not show up as an error.
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
  // Whatever text is asked for must be asked as a password, so that the typing is hidden. A case
  // without questions passes the loop with nothing to check.
  for (const TextRequest& r : inputs.textRequests()) EXPECT_TRUE(r.password);
  const qsizetype top = c.expected.indexOf(u"top.gbr"_s);
  // An assertion and not an expectation, because the index -1 of a missing name would go straight
  // into Files() below.
  ASSERT_GE(top, 0);
  // Comparing the whole contents shows that the member was unpacked and, where needed, decrypted,
  // and not merely listed.
  EXPECT_EQ(grid.Files(top)->Stream().data(), kGerberX);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(, FileGridArchives, testing::Values(
    ArchiveCase{"ZipWithWorkPassphrase", "zip",
                {u"-q"_s, u"-P"_s, u"KTV_qor"_s, u"w.zip"_s, u"top.gbr"_s, u"drill.drl"_s, u"doc/notes.txt"_s},
                u"w.zip"_s, {}, {u"top.gbr"_s, u"drill.drl"_s, u"notes.txt"_s}},
    ArchiveCase{"PlainZip", "zip", {u"-q"_s, u"p.zip"_s, u"top.gbr"_s, u"drill.drl"_s},
                u"p.zip"_s, {}, {u"top.gbr"_s, u"drill.drl"_s}},
    ArchiveCase{"TarGz", "tar", {u"czf"_s, u"t.tgz"_s, u"doc/notes.txt"_s, u"top.gbr"_s},
                u"t.tgz"_s, {}, {u"notes.txt"_s, u"top.gbr"_s}},
    ArchiveCase{"BsdTarGz", "bsdtar", {u"-czf"_s, u"b.tgz"_s, u"drill.drl"_s, u"top.gbr"_s},
                u"b.tgz"_s, {}, {u"drill.drl"_s, u"top.gbr"_s}},
    ArchiveCase{"Gzip", "gzip", {u"-k"_s, u"top.gbr"_s}, u"top.gbr.gz"_s, {}, {u"top.gbr"_s}},
    // The customer's own passphrase is asked for (the work-file one is tried first and fails).
    ArchiveCase{"AesZipAsksForThePassphrase", "7z",
                {u"a"_s, u"-bso0"_s, u"-bsp0"_s, u"-tzip"_s, u"-mem=AES256"_s, u"-psecret"_s,
                 u"aes.zip"_s, u"top.gbr"_s, u"drill.drl"_s},
                u"aes.zip"_s, {u"secret"_s}, {u"drill.drl"_s, u"top.gbr"_s}}),  // 7z sorts
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(FileGridAdd, CancelledPassphraseAddsNothing) {
  if (!haveTool("7z")) QEL_PEER_MISSING("7z");
  Folder dir;
  dir.write(u"top.gbr"_s, kGerberX);
  dir.write(u"bot.gbr"_s, kGerberX);
  ASSERT_TRUE(dir.run(u"7z"_s, {u"a"_s, u"-bso0"_s, u"-bsp0"_s, u"-tzip"_s, u"-mem=AES256"_s,
                                u"-psecret"_s, u"aes.zip"_s, u"top.gbr"_s, u"bot.gbr"_s}));
  // The empty optional stands for the user closing the passphrase question without an answer.
  ScriptedInputs inputs({std::nullopt});
  ScriptedMessages messages;
  TFileGrid grid;
  grid.AddFiles(QStringList{dir.path(u"aes.zip"_s)});
  EXPECT_EQ(grid.FileCount(), 0);
  // Two members are encrypted, yet one error is expected for the whole archive, not one for each
  // member.
  ASSERT_EQ(messages.requests().size(), 1u);
  EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
  // The message begins with the archive's name without its folder. An encrypted RAR, which cannot
  // be read at all, ends in the same text.
  EXPECT_TRUE(messages.texts()[0].startsWith(u"aes.zip: unknown encryption/comment format"_s))
      << messages.texts()[0].toStdString();
}

// ---- hostile and damaged archives ---------------------------------------------------------------

TEST(FileGridAdd, HostileAndDamagedArchivesAddNothingOrOnlySafeNames) {
  if (!haveTool("python3")) QEL_PEER_MISSING("python3");
  Folder dir;
  // Member names that try to leave the folder, a 4 KB name, and a bomb: 300 MB of zeros.
  dir.write(u"make.py"_s,
            "import zipfile\n"
            "with zipfile.ZipFile('evil.zip', 'w') as z:\n"
            "  z.writestr('../../x.gbr', open('g', 'rb').read())\n"
            "  z.writestr('..\\\\..\\\\y.gbr', open('g', 'rb').read())\n"
            "  z.writestr('a/' + 'n' * 4096 + '.gbr', open('g', 'rb').read())\n"
            "  z.writestr('..', b'dots')\n"
            "with zipfile.ZipFile('bomb.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
            "  z.writestr('top.gbr', open('g', 'rb').read())\n"
            "  with z.open('big.gbr', 'w', force_zip64=True) as m:\n"
            "    for i in range(300): m.write(bytes(1 << 20))\n"
            "data = open('evil.zip', 'rb').read()\n"
            "open('broken.zip', 'wb').write(data[:len(data) // 2])\n");
  // The script reads this file by its short name, so it must be written before Python runs in the
  // folder.
  dir.write(u"g"_s, kGerberX);
  ASSERT_TRUE(dir.run(u"python3"_s, {u"make.py"_s}));

  {
    ScriptedMessages messages;
    TFileGrid grid;
    grid.AddFiles(QStringList{dir.path(u"evil.zip"_s)});
    // Only the last part of a member's path is kept. "../../x.gbr" gives x.gbr; the second name,
    // "..\..\y.gbr" once C++ and Python have resolved their escapes, gives y.gbr, so a backslash
    // separates folders as well. The 4,096 letters survive uncut without their "a/", and the
    // member named ".." leaves no file.
    EXPECT_EQ(names(grid), QStringList({u"x.gbr"_s, u"y.gbr"_s, u"n"_s.repeated(4096) + u".gbr"_s}));
  }
  // bomb.zip begins with a small, readable top.gbr, so a count of 0 shows that the members read
  // before a failure are not kept either. broken.zip is the first half of evil.zip and therefore
  // lacks the directory that a zip has at its end.
  for (const char* archive : {"bomb.zip", "broken.zip"}) {
    SCOPED_TRACE(archive);
    ScriptedMessages messages;
    TFileGrid grid;
    grid.AddFiles(QStringList{dir.path(QString::fromLatin1(archive))});
    EXPECT_EQ(grid.FileCount(), 0);
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
  }
}

// ---- drill programs -----------------------------------------------------------------------------

TEST(FileGridAdd, SplitsDrillProgramsAtM30) {
  // Holds no end line of its own; each case below appends the ending it wants to test.
  const QByteArray program = "M48\r\nT1C0.8\r\n%\r\nT1\r\nX1Y1\r\n";
  struct Case {
    const char* name;
    QByteArray bytes;
    QStringList files;
    QList<QByteArray> contents;
  } cases[] = {
      {"ThreePrograms", program + "M30\r\n" + program + "M30\n" + program + "M30\r\n",
       {u"D2-drill.txt"_s, u"D3-drill.txt"_s, u"drill.txt"_s},
       {program + "M30\r\n", program + "M30\r\n", program + "M30\r\n"}},
      // Only exact "M30" lines count, but the cut takes the first line of any case.
      {"LowerCaseEndCountsNotButCuts", program + "m30\r\n" + program + "M30\r\n" + program + "M30\r\n",
       {u"D2-drill.txt"_s, u"drill.txt"_s},
       {program + "m30\r\n", program + "M30\r\n" + program + "M30\r\n"}},
      {"OneProgramStaysAsItIs", QByteArray("\x00\x0c", 2) + program + "M30\n", {u"drill.txt"_s},
       {program + "M30\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFileGrid grid;
    // Two or more exact M30 lines start the cutting, and their count gives the number of files. In
    // the second case the count is 2, the first cut ends at the "m30" line, and the rest, which
    // still holds two programs, becomes drill.txt. The first piece is named D2 and the last keeps
    // the plain name, both without "folder/". In the third case the two leading control bytes are
    // dropped, so the contents begin at M48.
    grid.SplitDrillPrograms(u"folder/drill.txt"_s, &c.bytes);
    EXPECT_EQ(names(grid), c.files);
    // Bounded by both lists, so a wrong number of files shows up as a failed name check and does
    // not index past the end.
    for (qsizetype i = 0; i < grid.FileCount() && i < c.contents.size(); ++i) {
      EXPECT_EQ(grid.Files(i)->Stream().data(), c.contents[i]) << i;
      EXPECT_EQ(grid.Files(i)->FileType(), ftDrill);
      // IDs start at 1 and follow the order of adding, so they are one more than the index in a
      // fresh grid.
      EXPECT_EQ(grid.Files(i)->ID(), i + 1);
    }
  }
}

// The number of files is capped, but no program may be lost. The first 99 programs, X0 to X98, get
// a file each, named D2 to D100, and the hundredth file takes the other 2,901 in one piece.
TEST(FileGridAdd, ThousandsOfProgramsStopAtAHundredFiles) {
  QByteArray bytes;
  // The running number in the X coordinate makes each program recognizable, which is how the
  // checks below find where the last file begins and ends.
  for (int i = 0; i < 3000; ++i) bytes += "T1\r\nX" + QByteArray::number(i) + "Y0\r\nM30\r\n";
  TFileGrid grid;
  grid.SplitDrillPrograms(u"many.drl"_s, &bytes);
  ASSERT_EQ(grid.FileCount(), 100);
  EXPECT_EQ(grid.Files(98)->Name(), u"D100-many.drl"_s);
  const TImportFile* last = grid.Files(99);
  EXPECT_EQ(last->Name(), u"many.drl"_s);
  // The programs count from X0, so X99 is the hundredth and must open the hundredth file.
  EXPECT_TRUE(last->Stream().data().startsWith("T1\r\nX99Y0\r\nM30\r\n"));
  EXPECT_TRUE(last->Stream().data().endsWith("X2999Y0\r\nM30\r\n"));
  // The report names all the programs found, not the 100 files made from them.
  EXPECT_TRUE(last->Report.contains(u"3000 drill programs"_s)) << last->Report.toStdString();
}

// ---- names that exist ---------------------------------------------------------------------------

TEST(FileGridAdd, ExistingNamesAreOverwrittenOrKeptAsAnswered) {
  Folder dir;
  const QString a = dir.write(u"one/top.gbr"_s, kGerberX);
  const QString b = dir.write(u"one/bot.gbr"_s, kGerberX);
  const QString a2 = dir.write(u"two/top.gbr"_s, kGerberX + "G04 new*\r\n");
  const QString b2 = dir.write(u"two/bot.gbr"_s, kGerberX + "G04 new*\r\n");
  struct Case {
    const char* name;
    // In the order of the questions. mrFirstCommand overwrites one file and mrFirstCommand + 1
    // overwrites this and all later ones of the batch; the two answers of the Cancel case leave
    // the loaded files in place.
    std::initializer_list<int> answers;
    // A replacement gets a new ID and does not inherit the old one. The first batch uses 1 and 2,
    // so 3 and 4 mean that both files were replaced, while 1 and 2 mean that the loaded ones
    // stayed.
    QList<int32_t> ids;  // of the files after the second batch
  } cases[] = {
      {"Cancel", {mrCancel, mrFirstCommand + 2}, {1, 2}},
      {"OverwriteEach", {mrFirstCommand, mrFirstCommand}, {3, 4}},
      {"OverwriteAllAsksOnce", {mrFirstCommand + 1}, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFileGrid grid;
    LinkRecorder owner;
    owner.attach(grid);
    grid.AddFiles(QStringList{a, b});
    // Links top.gbr to layer 1280, so that overwriting it meets a linked file. The recorder has to
    // be attached before this.
    ASSERT_EQ(grid.PerformFileLink(0, 1280, true), TFileGrid::lrDone);
    ScriptedMessages messages(c.answers);
    grid.AddFiles(QStringList{a2, b2});
    QList<int32_t> ids;
    for (qsizetype i = 0; i < grid.FileCount(); ++i) ids << grid.Files(i)->ID();
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(messages.requests().front().caption, u"Existing layer conflict"_s);
    EXPECT_EQ(messages.texts().front(),
              u"\"top.gbr\" has already been loaded. What do you wish to do?"_s);
    // A replaced file that was linked is unloaded from its layer first.
    EXPECT_EQ(owner.calls.contains(u"top.gbr:0<-1280"_s), c.ids.front() == 3);
  }
  // The Overwrite-all answer lasts one batch only.
  TFileGrid grid;
  grid.AddFiles(QStringList{a});
  {
    ScriptedMessages messages{mrFirstCommand + 1};
    // Only top.gbr collides here; bot.gbr is new to the set. The one scripted answer is therefore
    // the Overwrite-all whose lifetime is tested.
    grid.AddFiles(QStringList{a2, b});
  }
  ScriptedMessages messages{mrCancel};
  grid.AddFiles(QStringList{a});
  // If the earlier answer still held, top.gbr would be replaced without a question and this count
  // would be 0.
  EXPECT_EQ(messages.texts().size(), 1);
}

TEST(FileGridAdd, TheOpenDialogStartsInTheRememberedFolderAndMovesIt) {
  Folder dir;
  const QString top = dir.write(u"job/top.gbr"_s, kGerberX);
  const QString bottom = dir.write(u"job/bottom.gbr"_s, kGerberX);
  const QString job = QFileInfo(top).absolutePath();
  TFileGrid grid;
  const QString programFolder = grid.MRUPath();
  ASSERT_FALSE(programFolder.isEmpty());
  QStringList starts;
  QStringList answer;
  // Captures by reference: the test changes answer between the calls to play a cancelled dialog or
  // a choice of files, and starts collects the folder of each dialog.
  grid.View.AskOpenFiles = [&](const QString& folder) {
    starts << folder;
    return answer;
  };
  // Cancelled: nothing added, empty answer, the remembered folder still the program's own.
  EXPECT_EQ(grid.AddFiles(QString()), QString());
  EXPECT_EQ(grid.FileCount(), 0);
  // A given folder is where the dialog starts and is remembered, even when cancelled.
  EXPECT_EQ(grid.AddFiles(dir.path(u"elsewhere"_s)), QString());
  EXPECT_EQ(grid.MRUPath(), dir.path(u"elsewhere"_s));
  // Chosen files: added, and their folder is remembered and answered.
  answer = {top, bottom};
  // An empty argument means the remembered folder. The dialog opens in "elsewhere", but the files
  // chosen lie in "job", and it is their folder that is returned and remembered.
  EXPECT_EQ(grid.AddFiles(QString()), job);
  EXPECT_EQ(names(grid), QStringList({u"top.gbr"_s, u"bottom.gbr"_s}));
  answer = {};
  grid.AddFiles(QString());
  // Four dialogs were opened: first in the program's folder, then in the folder given, then in
  // that same folder because it was remembered, and last in the folder of the chosen files.
  EXPECT_EQ(starts, QStringList({programFolder, dir.path(u"elsewhere"_s),
                                 dir.path(u"elsewhere"_s), job}));
}

TEST(FileGridAdd, AddFileMakesTheNameUnique) {
  TFileGrid grid;
  // A missing stream and an empty one are both refused with nullptr. Neither uses up the name, so
  // the first real file below still gets a.gbr without a number.
  EXPECT_EQ(grid.AddFile(u"a.gbr"_s, nullptr), nullptr);
  EXPECT_EQ(grid.AddFile(u"a.gbr"_s, buffer({})), nullptr);
  for (int i = 0; i < 3; ++i) grid.AddFile(u"a.gbr"_s, buffer(kGerberX));
  // The number goes behind the extension, so a copy's name no longer ends in ".gbr".
  EXPECT_EQ(names(grid), QStringList({u"a.gbr"_s, u"a.gbr(1)"_s, u"a.gbr(2)"_s}));
  // The type is still recognized although the unique name has lost its usual ending.
  EXPECT_EQ(grid.Files(2)->FileType(), ftXGerber);
  // The stream must stand at its start after adding, so that the next reader gets the file from
  // its first byte.
  EXPECT_EQ(grid.Files(2)->Stream().pos(), 0);
}

// ---- packages -----------------------------------------------------------------------------------

TEST(FileGridAdd, PackageMembersWithAMeaningOfTheirOwn) {
  if (!haveTool("zip")) QEL_PEER_MISSING("zip");
  Folder dir;
  dir.write(u"top.gbr"_s, kGerberX);
  dir.write(u"PublishInfo.txt"_s, "published by us");
  // The literal is split because a hex escape takes every hex digit that follows, and the "e"
  // would be read as part of it. The two bytes are Latin-1, which Remarks() must return as proper
  // letters.
  dir.write(u"MessageToCAM.txt"_s, "Gr\xfc\xdf" "e");
  dir.write(u"BoardSpecs.txt"_s, "StyleName=FR4 35um");
  dir.write(u"StackupDrawing.pdf"_s, "%PDF-1.4 ...");
  dir.write(u"empty.gbr"_s, "");
  ASSERT_TRUE(dir.run(u"zip"_s, {u"-q"_s, u"p.zip"_s, u"top.gbr"_s, u"PublishInfo.txt"_s,
                                 u"MessageToCAM.txt"_s, u"BoardSpecs.txt"_s,
                                 u"StackupDrawing.pdf"_s, u"empty.gbr"_s}));
  TFileGrid grid;
  QByteArray specs;
  // Has to be set before AddFiles, which passes the stream to it while adding. The contents are
  // copied out here, inside the call.
  grid.OnBoardSpecs = [&](QIODevice& s) { specs = s.readAll(); };
  grid.AddFiles(QStringList{dir.path(u"p.zip"_s)});
  // The information files go to the properties and the callback checked below and are not listed
  // as files; the stackup drawing and the empty Gerber file are not listed either.
  EXPECT_EQ(names(grid), QStringList{u"top.gbr"_s});
  EXPECT_EQ(grid.PublishInfo(), u"published by us"_s);
  EXPECT_EQ(grid.Remarks(), u"Grüße"_s);
  EXPECT_EQ(specs, "StyleName=FR4 35um");
}

TEST(FileGridAdd, OldOrderPackageAddsItsNonDrillLayers) {
  QEL_REQUIRE_PEER("zip", "unzip");
  using namespace oldmoskit;
  // Gerber written 3.5 in millimetres with trailing zeros, apertures listed the board maker's way.
  QByteArray format = settings("BOARDMAKER");
  // The 3 and 5 written here come back as X35Y35 in the header expected below, and the unit "MM"
  // as its MOMM statement.
  format[46] = 3;
  format[47] = 5;
  format[49] = 1;
  put(format, 113, shortString("MM", 6));
  const QByteArray layers = layer("top.gbr", 3, 0, 1) + layer("top.apt", 0, 7, 2) +
                            layer("bot.gbr", 2, 0, 1) + layer("bot.apt", 0, 7, 2) +
                            layer("drill.exc", 20, 3, 1, true) + layer("readme.txt", 0, 255, 1);
  // Has format and unit statements of its own but selects D10 without defining it, so the
  // definition must come from bot.apt.
  const QByteArray noApertures = "%FSLAX35Y35*%\r\n%MOMM*%\r\nG54D10*\r\nX0Y0D02*\r\nX1000Y0D01*\r\nM02*\r\n";
  const QByteArray package = pack({{u"tarnis1.mos"_s, format},
                                   {u"tarnis2.mos"_s, layers},
                                   {u"tarnisca.mos"_s, {}},
                                   {u"tarnisda.mos"_s, {}},
                                   {u"tarnis5.mos"_s, {}},
                                   {u"top.gbr"_s, kGerberD},
                                   {u"top.apt"_s, "D10 ROUND 60\r\n"},
                                   {u"bot.gbr"_s, noApertures},
                                   {u"bot.apt"_s, "D10 ROUND 20\r\n"},
                                   {u"drill.exc"_s, kDrill},
                                   {u"readme.txt"_s, "notes"}},
                                  Packer::ZipCrypto);
  ASSERT_FALSE(package.isEmpty());
  Folder dir;
  const QString path = dir.write(u"order.zip"_s, package);
  ScriptedMessages messages;  // the package reader reports what it cannot read
  TFileGrid grid;
  LinkRecorder owner;
  owner.attach(grid);
  grid.AddFiles(QStringList{path});
  ASSERT_TRUE(grid.IsOldMos());
  // drill.exc and readme.txt are in the package and in its layer list but are left out, as are the
  // package's own .mos files.
  EXPECT_EQ(names(grid), QStringList({u"top.gbr"_s, u"top.apt"_s, u"bot.gbr"_s, u"bot.apt"_s}));
  // The package's own layer list links its files.
  EXPECT_EQ(grid.Files(0)->Layer().ID, 768);
  // The list entries of the two Gerber files differ only in the name and in the number after it: 3
  // leads to layer 768 and 2 to layer 769.
  EXPECT_EQ(grid.Files(2)->Layer().ID, 769);
  // Basic Gerber gets the package's format, unit and its own apertures in front.
  EXPECT_EQ(grid.Files(0)->Stream().data(),
            "*G04 Header generated by Tarnis Import*\r\n%FSTAX35Y35*%\r\n%MOMM*%\r\n%IPPOS*%\r\n"
            "%ADD10C,0.06*%\r\n" + kGerberD);
  // The type has to fit the contents with the new header. The size 60 in top.apt has become 0.06
  // in a millimetre file, so the aperture list counts in thousandths.
  EXPECT_EQ(grid.Files(0)->FileType(), ftXGerber);
  // Extended Gerber without apertures keeps its own statements; the apertures follow them.
  EXPECT_EQ(grid.Files(2)->Stream().data(),
            "%FSLAX35Y35*%\r\n%MOMM*%\r\n*G04 Header generated by Tarnis Import*\r\n%IPPOS*%\r\n"
            "%ADD10C,0.02*%\r\nG54D10*\r\nX0Y0D02*\r\nX1000Y0D01*\r\nM02*\r\n");
  EXPECT_EQ(grid.Files(2)->FileType(), ftXGerber);
}

TEST(FileGridAdd, OdbJobBesideGerberAsksWhichToUse) {
  if (!haveTool("zip")) QEL_PEER_MISSING("zip");
  Folder dir;
  dir.write(u"job/matrix/matrix"_s, "STEP {\n COL=1\n NAME=PCB\n}\n");
  dir.write(u"job/steps/pcb/stephdr"_s, "UNITS=MM\n");
  dir.write(u"gerber/top.gbr"_s, kGerberX);
  // The -r option takes both folders with all they hold, so one archive contains an ODB++ job and
  // loose Gerber data, which is what raises the question.
  ASSERT_TRUE(dir.run(u"zip"_s, {u"-qr"_s, u"both.zip"_s, u"job"_s, u"gerber"_s}));
  const QString zip = dir.path(u"both.zip"_s);
  {
    SCOPED_TRACE("Cancel adds nothing");
    ScriptedMessages messages{mrCancel};
    TFileGrid grid;
    grid.AddFiles(QStringList{zip});
    EXPECT_EQ(grid.FileCount(), 0);
    EXPECT_EQ(messages.requests().at(0).caption, u"Select data type"_s);
  }
  {
    SCOPED_TRACE("Gerber leaves the job out");
    ScriptedMessages messages{mrFirstCommand};
    TFileGrid grid;
    grid.AddFiles(QStringList{zip});
    EXPECT_EQ(names(grid), QStringList{u"top.gbr"_s});
    EXPECT_FALSE(grid.IsODB());
  }
  {
    SCOPED_TRACE("ODB++ adds the archive as the job");
    ScriptedMessages messages{mrFirstCommand + 1};
    TFileGrid grid;
    grid.AddFiles(QStringList{zip});
    EXPECT_EQ(names(grid), QStringList{u"both.zip"_s});
    ASSERT_TRUE(grid.IsODB());
    // ODB() must point at the stream of the file in the list, not at a copy, so the pointer
    // depends on that file staying in the grid.
    EXPECT_EQ(grid.ODB(), &grid.Files(0)->Stream());
    // The job is the archive byte for byte, still packed and with the Gerber folder inside.
    EXPECT_EQ(grid.ODB()->data(), dir.read(u"both.zip"_s));
  }
}

// A job packed as ".tgz", ".tar.gz" or ".zip" names the product without its packing; the job keeps
// its file's name, which its member in the published package carries.
TEST(FileGridAdd, OdbJobNamesTheProductWithoutItsPacking) {
  if (!haveTool("tar")) QEL_PEER_MISSING("tar");
  Folder dir;
  dir.write(u"job/matrix/matrix"_s, "STEP {\n COL=1\n NAME=PCB\n}\n");
  dir.write(u"job/steps/pcb/stephdr"_s, "UNITS=MM\n");
  // The second name has two endings to lose: taking off only the last would leave "rigidflex.tar"
  // as the product's name.
  for (const QString& packed : {u"rigidflex.tgz"_s, u"rigidflex.tar.gz"_s}) {
    SCOPED_TRACE(packed.toStdString());
    ASSERT_TRUE(dir.run(u"tar"_s, {u"czf"_s, packed, u"job"_s}));
    ScriptedMessages messages;
    TFileGrid grid;
    grid.AddFiles(QStringList{dir.path(packed)});
    ASSERT_TRUE(grid.IsODB()) << names(grid).join(u' ').toStdString();
    EXPECT_EQ(grid.ZipName(), packed);
    EXPECT_EQ(grid.CommonName(), u"rigidflex"_s);
  }
}

// ---- events while adding ------------------------------------------------------------------------

TEST(FileGridAdd, EventsWhileAddingStartNoSecondAddAndTheCursorComesBack) {
  Folder dir;
  const QString a = dir.write(u"a.gbr"_s, kGerberX);
  const QString b = dir.write(u"b.gbr"_s, kGerberX);
  TFileGrid grid;
  QList<bool> cursor;
  // Starts at -1 so that the 0 expected below also proves that the handler ran.
  int nested = -1;
  grid.View.SetWaitCursor = [&](bool on) { cursor << on; };
  grid.View.ProcessMessages = [&] {
    // A click handled meanwhile tries to add again.
    grid.AddFiles(QStringList{b});
    nested = static_cast<int>(grid.FileCount());
  };
  grid.AddFiles(QStringList{a, u"/no/such"_s});
  // The inner AddFiles came back without adding b.gbr, and at that moment a.gbr was not in the set
  // yet.
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(names(grid), QStringList{u"a.gbr"_s});
  // Exactly one pair: the refused inner call must not switch the cursor, or it would come back
  // while the outer call is still working.
  EXPECT_EQ(cursor, QList<bool>({true, false}));

  // A failure on the way: the cursor comes back all the same.
  cursor.clear();
  grid.View.ProcessMessages = nullptr;
  // Throws out of the redraw in the middle of AddFiles. The exception must reach the caller, and
  // cursor and busy state must still be put back on the way.
  grid.View.UpdateGrid = [] { throw Exception(u"redraw failed"_s); };
  EXPECT_THROW(grid.AddFiles(QStringList{b}), Exception);
  EXPECT_EQ(cursor, QList<bool>({true, false}));
  EXPECT_FALSE(grid.Busy());
}

}  // namespace

// ---- RAR archives -------------------------------------------------------------------------------

// Stored RAR 4 archives from the checked-in generator; two outside readers list them first, so the
// generator itself is checked.
TEST(FileGridRar, StoredRar4ArchivesAreReadInMemory) {
  for (const char* tool : {"python3", "bsdtar", "lsar"})
    if (!haveTool(tool)) QEL_PEER_MISSING(tool);
  Folder dir;
  dir.write(u"g"_s, kGerberX);
  // Two programs in one member, so that the drill splitting is also tested on a file coming out of
  // an archive: it must give D2-drill.drl and drill.drl.
  dir.write(u"d"_s, kDrill + kDrill);
  dir.write(u"e"_s, "");
  const QString generator = testDataDir() + u"/fileset/make-rar4.py"_s;
  // Each argument names a member and, after "=", the file with its contents, so g serves for two
  // members.
  ASSERT_TRUE(dir.run(u"python3"_s, {generator, u"board.rar"_s, u"cam/top.gbr=g"_s,
                                     u"cam/drill.drl=d"_s, u"empty.txt=e"_s,
                                     u"../../escape.gbr=g"_s}));
  QProcess bsdtar, lsar;
  bsdtar.start(u"bsdtar"_s, {u"-tf"_s, dir.path(u"board.rar"_s)});
  lsar.start(u"lsar"_s, {dir.path(u"board.rar"_s)});
  ASSERT_TRUE(bsdtar.waitForFinished(-1) && lsar.waitForFinished(-1));  // lsar starts slowly on a busy machine
  const QString listed = QString::fromLatin1(bsdtar.readAllStandardOutput());
  EXPECT_TRUE(listed.contains(u"cam/top.gbr"_s) && listed.contains(u"cam/drill.drl"_s))
      << listed.toStdString();
  EXPECT_TRUE(QString::fromLatin1(lsar.readAllStandardOutput()).contains(u"drill.drl"_s));

  // A temporary folder of its own, to see that nothing goes through it.
  QTemporaryDir temp;
  const QByteArray oldTemp = qgetenv("TMPDIR");
  // Must be set before AddFiles, since Qt looks up TMPDIR when it is asked for the temporary
  // folder.
  qputenv("TMPDIR", temp.path().toLocal8Bit());
  ScriptedMessages messages;
  TFileGrid grid;
  grid.AddFiles(QStringList{dir.path(u"board.rar"_s)});
  // Looks for anything left behind, hidden files included, right after the call and before TMPDIR
  // is put back.
  EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  qputenv("TMPDIR", oldTemp);
  // The empty member gives no file, and the last one loses its "../../" like the zip members
  // above.
  EXPECT_EQ(names(grid),
            QStringList({u"top.gbr"_s, u"D2-drill.drl"_s, u"drill.drl"_s, u"escape.gbr"_s}));
  EXPECT_EQ(grid.Files(0)->Stream().data(), kGerberX);
  EXPECT_EQ(grid.Files(2)->Stream().data(), kDrill);
  EXPECT_EQ(grid.ZipName(), u"board"_s);
  EXPECT_TRUE(messages.texts().isEmpty());

  // A damaged archive shows its error and adds nothing.
  QByteArray bytes = dir.read(u"board.rar"_s);
  // A RAR 4 file starts with a 7-byte signature and the 2-byte checksum of the first header, so
  // byte 9 is that header's type. The signature stays intact, so the file still looks like a RAR
  // archive and fails only while being read.
  bytes[9] = char(bytes[9] ^ 0x40);  // the archive header's type
  const QString broken = dir.write(u"broken.rar"_s, bytes.left(40));
  TFileGrid other;
  other.AddFiles(QStringList{broken});
  EXPECT_EQ(other.FileCount(), 0);
  // The recorder is the one from the first half of the test. It was still empty there, so the
  // single request belongs to the broken archive.
  ASSERT_EQ(messages.requests().size(), 1u);
  EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
  EXPECT_TRUE(messages.texts()[0].startsWith(u"broken.rar: "_s));
}

// The code is found from the wording of the archive reader's message, so changing a message there
// can silently turn its code into the general 21. Both size limits share 11, and both encryption
// failures share 14.
TEST(FileGridRar, ArchiveFailuresMapToTheComponentsTexts) {
  // clang-format off
  const struct { const char* message; int32_t code; } cases[] = {
      {"archive \"x\" is not an archive of a known kind (zip, tar, gzip, 7z, RAR)", 13},
      {"Member \"a\" of x is too large: 3 bytes unpacked, more than 2", 11},
      {"x unpacks to more than the limit of 9 bytes in total", 11},
      {"Member \"a\" of x is encrypted in a way that cannot be read: RAR encryption", 14},
      {"Wrong passphrase for member \"a\" of x", 14},
      {"Cannot read member \"a\" of x: truncated", 18},
      {"Cannot read archive \"x\": damaged header", 12},
      {"something new", 21},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ArchiveErrorCode(QString::fromLatin1(c.message)), c.code) << c.message;
  EXPECT_EQ(ArchiveErrorText(12), u"archive/file header broken (maybe CRC is wrong)"_s);
  EXPECT_EQ(ArchiveErrorText(20), u"buffer too small, not all data was read. Please report this to me!!!"_s);
  EXPECT_EQ(ArchiveErrorText(99), u"unknown error"_s);
  // Code 0 gives an empty text, unlike an unlisted code such as 99, which gets the general one.
  EXPECT_EQ(ArchiveErrorText(0), QString());
}

// An archive of as many members as an archive may hold (5,000) is taken whole and linked without
// quadratic work (the benchmark measures it; here it must finish and keep every member). The grid
// redraws all its rows on each refresh, so refreshing it per member would be quadratic in a window.
TEST(FileGridAdd, FiveThousandMembers) {
  if (!haveTool("python3")) QEL_PEER_MISSING("python3");
  Folder dir;
  dir.write(u"make.py"_s,
            "import zipfile\n"
            "g = open('g', 'rb').read()\n"
            "with zipfile.ZipFile('many.zip', 'w') as z:\n"
            "  for i in range(5000): z.writestr('d/f%05d.gbr' % i, g)\n");
  dir.write(u"g"_s, kGerberX);
  ASSERT_TRUE(dir.run(u"python3"_s, {u"make.py"_s}));
  ScriptedMessages messages;
  TFileGrid grid;
  // Turned on so that linking by name is part of the work done for the 5,000 files.
  grid.SetNameLinking(true);
  int refreshes = 0;
  grid.View.UpdateGrid = [&] { ++refreshes; };
  grid.AddFiles(QStringList{dir.path(u"many.zip"_s)});
  EXPECT_EQ(grid.FileCount(), 5000);
  EXPECT_EQ(grid.Files(4999)->Name(), u"f04999.gbr"_s);
  // One refresh for each member would make at least 5,000 calls, so the limit of 100 tells the two
  // ways apart without fixing an exact number.
  EXPECT_LT(refreshes, 100);
}

// An encrypted RAR cannot be read here: the user is told so and nothing of it is added (its data
// would be ciphertext).
TEST(FileGridRar, EncryptedRarAddsNothing) {
  if (!haveTool("python3")) QEL_PEER_MISSING("python3");
  Folder dir;
  dir.write(u"g"_s, kGerberX);
  // The switch belongs to the generator script, which marks the archive as encrypted; the source
  // file g is plain.
  ASSERT_TRUE(dir.run(u"python3"_s, {testDataDir() + u"/fileset/make-rar4.py"_s, u"locked.rar"_s,
                                     u"--encrypted"_s, u"top.gbr=g"_s}));
  ScriptedInputs inputs;
  ScriptedMessages messages;
  TFileGrid grid;
  grid.AddFiles(QStringList{dir.path(u"locked.rar"_s)});
  EXPECT_EQ(grid.FileCount(), 0);
  // One error, and it must come from AddFiles itself: an archive that cannot be decrypted may not
  // pass as one that is merely empty.
  ASSERT_EQ(messages.requests().size(), 1u);
  EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
  EXPECT_TRUE(messages.texts()[0].startsWith(u"locked.rar: unknown encryption/comment format"_s))
      << messages.texts()[0].toStdString();
}
