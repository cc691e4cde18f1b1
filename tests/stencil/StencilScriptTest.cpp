/*
 * Checks stencil scripts from both ends: the text the writer produces for Manager and for
 * Designer, and what the two readers make of it, including their fallbacks, their different views
 * of the same line and the input they refuse. Tests that touch the disk work in a temporary folder
 * of their own, so they share no state and need no order. The demonstration scripts are compared
 * with stored copies in the test data folder, while the reader tests take their bytes from memory,
 * many of them built by script().
 */
#include "stencil/uStencilScript.h"

#include "stencil/uStencilTypes.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A file that can't be opened reads as empty, the same as an empty file, so a caller that needs
// the file to be there has to check for that itself.
QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Wraps the given lines in the two tag pairs, each line ending in CR LF, the last included. The
// result is Latin-1 without a byte order mark, so non-Latin-1 text can't be passed through here.
QByteArray script(const QStringList& settings) {
  QStringList l{QStringLiteral("<TarnisStencilScript>"), QStringLiteral("<Settings>")};
  l << settings << QStringLiteral("</Settings>") << QStringLiteral("</TarnisStencilScript>");
  return (l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

}  // namespace

TEST(TssWriterGolden, DemoScriptsMatchByteForByteAndDecodeAsWindows1252) {
  QTemporaryDir dir;
  MakeDemoScript(dir.path());
  for (const char* name : {"TrnDemoByCenter.tss", "TrnDemoByFrame.tss"}) {
    const QString written = dir.filePath(QString::fromLatin1(name));
    const QByteArray golden = readFile(testDataDir() + QStringLiteral("/stencil/") + QString::fromLatin1(name));
    // Without this stop, a missing golden file and a missing written file would both read as empty
    // and compare equal.
    ASSERT_FALSE(golden.isEmpty()) << name;
    EXPECT_EQ(readFile(written), golden) << name;
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("WINDOWS-1252"),
                                          QStringLiteral("-t"), QStringLiteral("UTF-8"), written});
    // Also false when iconv can't be started, so the test fails on a machine without it.
    ASSERT_TRUE(iconv.waitForFinished(-1));
    EXPECT_EQ(iconv.exitCode(), 0);
    EXPECT_EQ(iconv.readAllStandardOutput(), golden);  // ASCII: the same bytes
  }
}

// MakeDemoScript goes by the number of scripts in the folder as well as by name: with two present
// it adds nothing, with one it adds the demonstration script that is missing and leaves the
// other's content alone.
TEST(TssWriterGolden, DemoScriptsAreWrittenOnlyWhereMissing) {
  QTemporaryDir dir;
  // One script of the user's own, and a user's edit of a demonstration script: both survive.
  QFile own(dir.filePath(QStringLiteral("Mine.tss")));
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.close();
  QFile edited(dir.filePath(QStringLiteral("TrnDemoByFrame.tss")));
  ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
  edited.write("edited");
  edited.close();
  // Two files already: nothing is written.
  MakeDemoScript(dir.path());
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("TrnDemoByCenter.tss"))));
  ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("Mine.tss"))));
  MakeDemoScript(dir.path());
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("TrnDemoByCenter.tss"))));
  EXPECT_EQ(readFile(dir.filePath(QStringLiteral("TrnDemoByFrame.tss"))), QByteArray("edited"));
}

TEST(TssWriterGolden, DemoScriptsIntoAFolderThatTakesNoFilesRaiseNothing) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("gone/deeper"));
  // Starts as true so that the false checked below can only come from the call.
  bool written = true;
  EXPECT_NO_THROW(written = MakeDemoScript(missing));
  EXPECT_FALSE(written);
  EXPECT_FALSE(QDir(missing).exists());
  EXPECT_TRUE(MakeDemoScript(dir.path()));
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("TrnDemoByCenter.tss"))));
}

// Both writers get the same settings, so each difference in the text comes from the writer. The
// expected lines are matched with their line ends, since a bare Adjustment=-10 would also be found
// in Adjustment=-100.
TEST(TssWriter, DesignerAndManagerDifferWhereTheFormatSays) {
  TStencilScriptSettings s = DemoScriptByCenter();
  s.FrameId = 5;
  s.FrameName = QStringLiteral("Local frame");
  s.FrameStoredLocal = true;
  s.SizeX = 400000000;
  s.SizeY = 325000000;
  const QString manager = QString::fromLatin1(StencilScriptText(s, TStScriptWriter::Manager));
  EXPECT_TRUE(manager.contains(QStringLiteral("\r\nFrameId=5\r\nFrameName=Local frame\r\nSizeX=400000000\r\n")));
  EXPECT_TRUE(manager.contains(QStringLiteral("\r\nFidSizeMin=900000\r\n")));

  const QString designer = QString::fromLatin1(StencilScriptText(s, TStScriptWriter::Designer));
  EXPECT_FALSE(designer.contains(QStringLiteral("FrameName")));
  for (const char* line : {"JoinAutoPlace=0", "SelectTarnisPanelFiducials=0", "SelectDataFiducials=0",
                           "FidSizeMin=0", "FidCntMax=0", "AdjustGlobal=1", "Adjustment=-10"})
    EXPECT_TRUE(designer.contains(QStringLiteral("\r\n") + QString::fromLatin1(line) + QStringLiteral("\r\n"))) << line;

  // No global adjustment in force: no AdjustGlobal line, Adjustment 0, and the runner adjusts nothing.
  s.AdjustGlobal = false;
  const QByteArray none = StencilScriptText(s, TStScriptWriter::Designer);
  EXPECT_FALSE(none.contains("AdjustGlobal"));
  EXPECT_TRUE(none.contains("\r\nAdjustment=0\r\n"));
  // The runner takes a missing AdjustGlobal as true when Adjustment is not 0, so the writer has to
  // put down 0 as well as drop the line.
  EXPECT_FALSE(ReadStencilScript(none, TStScriptReader::Runner).AdjustGlobal);
}

TEST(TssWriter, RoundTripsThroughTheManagerReader) {
  TStencilScriptSettings s = DemoScriptByFrame();
  // Sizes are read back only for a negative FrameId other than -2; with another frame the
  // comparison of the whole settings would fail on SizeX and SizeY.
  s.FrameId = -1;
  s.SizeX = StencilScriptSizeNm(QStringLiteral("400"));
  s.SizeY = StencilScriptSizeNm(QStringLiteral("325"));
  s.Thickness = 30;  // a non-standard thickness is written as its number
  const TStencilScriptSettings back = ReadStencilScript(StencilScriptText(s, TStScriptWriter::Manager), TStScriptReader::Manager);
  EXPECT_EQ(back, s);
  // Equality alone would also hold if StencilScriptSizeNm converted wrongly, so the 400 mm are
  // pinned here as 400000000 nm.
  EXPECT_EQ(back.SizeX, 400000000);
  EXPECT_EQ(back.Thickness, 30);
}

TEST(TssReaders, KeysAndDefaults) {
  // One script and what both readers must make of it; check gets the manager's result first, then
  // the runner's.
  struct Case {
    const char* what;
    QStringList lines;
    std::function<void(const TStencilScriptSettings& manager, const TStencilScriptSettings& runner)> check;
  };
  // Lines that satisfy the manager's reader, so a case built on them shows only the effect of the
  // line it adds.
  const QStringList base{QStringLiteral("FrameId=3"), QStringLiteral("Thickness=120")};
  // Where the readers disagree, one input is checked against both. TopFrameBotOut=x is neither 0
  // nor 1: the manager looks for 1 and gets false, the runner looks for 0 and gets true.
  // MirrorBottom is optional, and an empty optional does not equal false, so the first case also
  // proves that a value was stored.
  const std::vector<Case> cases{
      {"only 1 is true", base + QStringList{QStringLiteral("MirrorBottom=true")},
       [](auto& m, auto& r) { EXPECT_EQ(m.MirrorBottom, false); EXPECT_EQ(r.MirrorBottom, false); }},
      {"missing MirrorBottom is told apart", base,
       [](auto& m, auto& r) { EXPECT_FALSE(m.MirrorBottom.has_value()); EXPECT_FALSE(r.MirrorBottom.has_value()); }},
      {"first of two lines wins", base + QStringList{QStringLiteral("CornerRadius=50"), QStringLiteral("CornerRadius=90")},
       [](auto& m, auto& r) { EXPECT_EQ(m.CornerRadius, 50); EXPECT_EQ(r.CornerRadius, 50); }},
      {"names in any case, any order, extra lines",
       QStringList{QStringLiteral("cornerradius=80"), QStringLiteral("Unknown=1"), QStringLiteral("THICKNESS=150"), QStringLiteral("frameid=7")},
       [](auto& m, auto& r) { EXPECT_EQ(m.CornerRadius, 80); EXPECT_EQ(m.Thickness, 150); EXPECT_EQ(r.FrameId, 7); }},
      {"missing corner radius and counts", base,
       [](auto& m, auto& r) {
         // The script has none of these keys, so 70, 2 and 20 are the readers' own fallbacks.
         EXPECT_EQ(m.CornerRadius, 70); EXPECT_EQ(r.CornerRadius, 70);
         EXPECT_EQ(m.FidCntMin, 2); EXPECT_EQ(m.FidCntMax, 20); EXPECT_EQ(r.JoinDistance, 1000000);
       }},
      {"runner: missing or bad FrameId and Thickness give -2", QStringList{QStringLiteral("Thickness=abc")},
       [](auto&, auto& r) { EXPECT_EQ(r.FrameId, -2); EXPECT_EQ(r.Thickness, -2); }},
      {"TopFrameBotOut: runner acts on 0, manager on 1", base + QStringList{QStringLiteral("TopFrameBotOut=x")},
       [](auto& m, auto& r) { EXPECT_FALSE(m.TopFrameBotOut); EXPECT_TRUE(r.TopFrameBotOut); }},
      {"TopFrameBotOut 0 is nearest in the runner", base + QStringList{QStringLiteral("TopFrameBotOut=0")},
       [](auto&, auto& r) { EXPECT_FALSE(r.TopFrameBotOut); }},
      {"missing SameLocation", base + QStringList{QStringLiteral("JoinTopBottom=1")},
       [](auto& m, auto& r) { EXPECT_FALSE(m.SameLocation); EXPECT_TRUE(r.SameLocation); }},
      {"runner keeps direction unless JoinAutoPlace is 0", base + QStringList{QStringLiteral("JoinAutoPlace=1")},
       [](auto& m, auto& r) { EXPECT_EQ(m.JoinAutoPlace, true); EXPECT_FALSE(r.JoinAutoPlace.has_value()); }},
      {"runner applies a missing AdjustGlobal when there is an adjustment", base + QStringList{QStringLiteral("Adjustment=-10")},
       [](auto& m, auto& r) { EXPECT_FALSE(m.AdjustGlobal); EXPECT_TRUE(r.AdjustGlobal); }},
      {"sizes only for a negative FrameId other than -2", QStringList{QStringLiteral("FrameId=-1"), QStringLiteral("Thickness=1"),
                                                                       QStringLiteral("SizeX=400000000")},
       [](auto& m, auto& r) { EXPECT_EQ(m.SizeX, 400000000); EXPECT_EQ(r.SizeY, 0); }},
      {"FrameName only for FrameId 0", base + QStringList{QStringLiteral("FrameName=F")},
       [](auto& m, auto&) { EXPECT_TRUE(m.FrameName.isEmpty()); }},
      {"value used untrimmed", QStringList{QStringLiteral("FrameId=0"), QStringLiteral("Thickness=1"), QStringLiteral("FrameName= My frame ")},
       [](auto& m, auto& r) { EXPECT_EQ(m.FrameName, QStringLiteral(" My frame ")); EXPECT_EQ(r.FrameName, m.FrameName); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray bytes = script(c.lines);
    TStencilScriptSettings m;
    // The manager reads only scripts holding one of these exact lines; in the others m keeps its
    // default values. That is the case without a FrameId, whose check ignores m. A new case with
    // another FrameId has to be added here, or its manager checks run on defaults.
    if (c.lines.contains(QStringLiteral("FrameId=3")) || c.lines.contains(QStringLiteral("frameid=7")) ||
        c.lines.contains(QStringLiteral("FrameId=-1")) || c.lines.contains(QStringLiteral("FrameId=0")))
      m = ReadStencilScript(bytes, TStScriptReader::Manager);
    c.check(m, ReadStencilScript(bytes, TStScriptReader::Runner));
  }
}

// The same text in three encodings: UTF-8 and UTF-16 announced by their marks, and Latin-1 with
// none. The ö tells them apart, being C3 B6 in UTF-8 but the single byte F6 in Latin-1.
TEST(TssReaders, ByteOrderMarksAndEncodings) {
  const QString text = QStringLiteral("<TarnisStencilScript>\r\n<Settings>\r\nFrameId=0\r\nThickness=1\r\n"
                                      "FrameName=Rahmen Größe\r\n</Settings>\r\n</TarnisStencilScript>\r\n");
  QByteArray utf16le("\xFF\xFE", 2);
  // Two bytes for each UTF-16 unit, taken in the host's byte order, which matches the mark on a
  // little-endian machine.
  utf16le.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  const QByteArray variants[] = {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), utf16le, text.toLatin1()};
  for (const QByteArray& b : variants)
    EXPECT_EQ(ReadStencilScript(b, TStScriptReader::Manager).FrameName, QStringLiteral("Rahmen Größe"));
}

TEST(TssRejects, MalformedFilesAndValues) {
  // Each sample breaks one rule: a space inside the first tag, no opening Settings tag, no closing
  // one, no lines between them, and text on the tag's own line.
  const QByteArray notScript("<TarnisStencilScript >\r\n<Settings>\r\nFrameId=1\r\n</Settings>\r\n");
  const QByteArray noStart("<TarnisStencilScript>\r\nFrameId=1\r\n</Settings>\r\n");
  const QByteArray noEnd("<TarnisStencilScript>\r\n<Settings>\r\nFrameId=1\r\n");
  const QByteArray empty("<TarnisStencilScript>\r\n<Settings>\r\n</Settings>\r\n");
  const QByteArray tagWithText("<TarnisStencilScript>\r\n<Settings> FrameId=1\r\n</Settings>\r\n");
  for (const QByteArray& b : {notScript, noStart, noEnd, empty, tagWithText})
    for (auto reader : {TStScriptReader::Manager, TStScriptReader::Runner})
      EXPECT_THROW(ReadStencilScript(b, reader), ScriptFormatError) << b.constData();
  EXPECT_FALSE(IsStencilScript(notScript));
  // IsStencilScript accepts a script that has its first tag but no closing Settings tag, so a true
  // result does not mean that ReadStencilScript will succeed.
  EXPECT_TRUE(IsStencilScript(noEnd));

  QByteArray huge = script({QStringLiteral("FrameId=1")});
  // The padding alone is as long as the limit, so the script's own bytes take the total over it.
  huge.append(QByteArray(StencilScriptMaxBytes, 'x'));
  EXPECT_THROW(ReadStencilScript(huge, TStScriptReader::Runner), ScriptFormatError);

  // Conversion errors name the key.
  try {
    ReadStencilScript(script({QStringLiteral("FrameId=one"), QStringLiteral("Thickness=1")}), TStScriptReader::Manager);
    // Reached only when nothing was thrown.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("FrameId")));
  }
  try {
    // With SelectDataFiducials on, the runner needs FidSizeMax too, and the error names the key
    // that is absent, not the one given. The missing FrameId and Thickness don't matter, as the
    // runner reads them as -2.
    ReadStencilScript(script({QStringLiteral("SelectDataFiducials=1"), QStringLiteral("FidSizeMin=800000")}),
                      TStScriptReader::Runner);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("FidSizeMax")));
  }
}

TEST(TssRejects, NamesAndSizesLeaveNoFile) {
  QTemporaryDir dir;
  const QString bad = StencilScriptForbiddenChars();
  ASSERT_EQ(bad.size(), 16);
  for (QChar c : bad) {
    const QString name = QStringLiteral("a") + c + QStringLiteral("b");
    EXPECT_FALSE(StencilScriptNameValid(name)) << name.toStdString();
    EXPECT_THROW(SaveStencilScript(dir.path(), name, {}, TStScriptWriter::Manager), EConvertError);
  }
  EXPECT_TRUE(StencilScriptNameValid(QStringLiteral("My script 2")));

  // The largest whole millimetre size whose nanometres fit in 32 signed bits: 2147000000 is below
  // 2147483647, and 2148000000 is above it.
  EXPECT_EQ(StencilScriptSizeNm(QStringLiteral("2147")), 2147000000);
  EXPECT_THROW(StencilScriptSizeNm(QStringLiteral("2148")), EIntOverflow);
  EXPECT_THROW(StencilScriptSizeNm(QStringLiteral("12.5")), EConvertError);
  TStencilScriptSettings s;
  s.FrameId = -1;
  // Widened before multiplying, as the product doesn't fit in a 32-bit int. Set directly, it gets
  // past StencilScriptSizeNm, so the writer's own range check is what must throw.
  s.SizeX = int64_t(2148) * 1000000;
  EXPECT_THROW(SaveStencilScript(dir.path(), QStringLiteral("Big"), s, TStScriptWriter::Manager), EIntOverflow);
  // Covers the refused names and the oversized frame together: a failed save must not leave even
  // an empty file.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  SaveStencilScript(dir.path(), QStringLiteral("Small"), {}, TStScriptWriter::Designer);
  EXPECT_TRUE(StencilScriptExists(QStringLiteral("small"), dir.path()));
  EXPECT_FALSE(StencilScriptExists(QStringLiteral("Smal"), dir.path()));
  // The file found is the one a replacement writes into: of exactly the name typed when there is
  // one, else the one whose name differs in case only.
  EXPECT_EQ(StencilScriptStoredName(QStringLiteral("SMALL"), dir.path()), "Small");
  // Adds a second file beside Small, as the next two lookups show by finding both names, so this
  // needs a file system that tells case apart.
  SaveStencilScript(dir.path(), QStringLiteral("small"), {}, TStScriptWriter::Designer);
  EXPECT_EQ(StencilScriptStoredName(QStringLiteral("small"), dir.path()), "small");
  EXPECT_EQ(StencilScriptStoredName(QStringLiteral("Small"), dir.path()), "Small");
  EXPECT_EQ(StencilScriptStoredName(QStringLiteral("Smal"), dir.path()), QString());
}
