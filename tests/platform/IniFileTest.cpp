/*
 * Drives TIniFile against real files in a temporary folder and judges most writes by the raw bytes
 * on disk. Changes reach the file at once, so another object or a plain read sees them without a
 * flush or close. Lookups ignore case and outer blanks, while the spelling and order first written
 * stay. Reads fall back to the caller's default, whereas writes that cannot be stored raise
 * EFileError and leave the file as it was. An object built from text works in memory only.
 */
#include "platform/IniFile.h"

#include "platform/Exception.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>

namespace {

// GoogleTest builds a new fixture object for each test, so each one gets an empty folder of its
// own, which QTemporaryDir removes together with its contents.
class IniFileTest : public testing::Test {
protected:
  // A fatal failure here makes GoogleTest skip the test body, so nothing is written when the
  // folder could not be created.
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }

  QString path(const QString& name = QStringLiteral("config.ini")) const {
    return fDir.filePath(name);
  }

  // Bypasses TIniFile and, without QIODevice::Text, translates no line ends. Opening write-only
  // truncates, so a shorter content leaves no tail of an earlier one. A failed ASSERT marks the
  // test as failed but leaves only this helper, not the caller.
  static void writeBytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A file that is missing or cannot be opened gives the same empty array as an empty file.
  static QByteArray readBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir fDir;
};

TEST_F(IniFileTest, KeepsOrderAndCaseAsWritten) {
  TIniFile ini(path());
  ini.WriteString("Second", "Zeta", "1");
  ini.WriteString("Second", "alpha", "2");
  ini.WriteString("first", "Mid", "3");
  ini.WriteString("SECOND", "ZETA", "9");  // an existing key keeps its place and its spelling
  // Lines end in CR LF, one blank line separates the sections, and none follows the last.
  EXPECT_EQ(readBytes(path()),
            QByteArray("[Second]\r\nZeta=9\r\nalpha=2\r\n\r\n[first]\r\nMid=3\r\n"));

  // A new object has to take its answers from the file, not from what the first one remembers.
  const TIniFile fresh(path());
  EXPECT_EQ(fresh.ReadSections(), (QStringList{"Second", "first"}));
  EXPECT_EQ(fresh.ReadSection("second"), (QStringList{"Zeta", "alpha"}));
  EXPECT_EQ(fresh.ReadSectionValues("SECOND"), (QStringList{"Zeta=9", "alpha=2"}));
}

TEST_F(IniFileTest, LookupsIgnoreCase) {
  TIniFile ini(path());
  ini.WriteString("CustomColors", "LoadPath", "/home/x");
  // clang-format off
  const struct { const char* section; const char* key; } kSpellings[] = {
      {"CustomColors", "LoadPath"}, {"customcolors", "loadpath"}, {"CUSTOMCOLORS", "LOADPATH"},
      {" CustomColors ", " LoadPath "},
  };
  // clang-format on
  for (const auto& c : kSpellings) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), "/home/x");
    EXPECT_TRUE(ini.SectionExists(c.section));
    EXPECT_TRUE(ini.ValueExists(c.section, c.key));
  }
  // The start of a name must not match the whole name.
  EXPECT_FALSE(ini.ValueExists("CustomColors", "Load"));
  EXPECT_FALSE(ini.SectionExists("Custom"));
  EXPECT_EQ(ini.ReadString("Custom", "LoadPath", "def"), "def");
}

TEST_F(IniFileTest, ValuesArePlainText) {
  // clang-format off
  const struct { const char* key; const char* value; const char* line; } kValues[] = {
      {"Equals",    "a=b=c",               "Equals=a=b=c"},    // only the first '=' ends the key
      {"Commas",    "260, 765,766",        "Commas=260, 765,766"},  // no list
      {"Semicolon", "x;y ; z",             "Semicolon=x;y ; z"},  // a comment only at line start
      {"Quotes",    "\"quoted\"",          "Quotes=\"quoted\""},
      {"Percent",   "50%",                 "Percent=50%"},
      {"Path",      "C:\\Data\\b.gbr",     "Path=C:\\Data\\b.gbr"},
      {"Unicode",   "Müller € 30°",        "Unicode=Müller € 30°"},
      {"Empty",     "",                    "Empty="},
      {"Padded",    "  v  w  ",            "Padded=v  w"},  // blanks around a value are no part
      {"Key;Odd",   "k",                   "Key;Odd=k"},
  };
  // clang-format on
  TIniFile ini(path());
  for (const auto& c : kValues) ini.WriteString("Values", c.key, QString::fromUtf8(c.value));
  const TIniFile fresh(path());
  const QByteArray bytes = readBytes(path());
  for (const auto& c : kValues) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(fresh.ReadString("Values", c.key, "def"), QString::fromUtf8(c.value).trimmed());
    // The leading CR LF ties the match to the start of a line. Even the first key has one, from
    // the section header above it.
    EXPECT_TRUE(bytes.contains(QByteArray("\r\n") + c.line + "\r\n"));
  }
}

// Files other programs and older versions wrote.
TEST_F(IniFileTest, ReadsForeignFiles) {
  // clang-format off
  const struct { const char* name; QByteArray bytes; const char* section; const char* key; const char* expected; } kFiles[] = {
      {"CrLf",              "[S]\r\nk=v\r\n",                        "S", "k", "v"},
      {"Lf",                "[S]\nk=v\nj=w",                         "S", "j", "w"},
      {"LoneCr",            "[S]\rk=v\rj=w\r",                       "S", "j", "w"},
      {"Utf8Bom",           "\xEF\xBB\xBF[S]\r\nk=\xC3\xA4\r\n",     "S", "k", "ä"},
      {"Windows1252",       "[S]\r\nk=M\xFCller \x80 5\xB0\r\n",     "S", "k", "Müller € 5°"},
      {"BlanksAroundEqual", "[S]\r\n  k  =  v w  \r\n",              "S", "k", "v w"},
      {"BlanksInHeader",    "  [ S ]  \r\nk=v\r\n",                  "S", "k", "v"},
      {"CommentedKey",      "[S]\r\n;k=old\r\nk=new\r\n",            "S", "k", "new"},
      {"KeyBeforeSection",  "k=stray\r\n[S]\r\nk=v\r\n",             "S", "k", "v"},
      {"FirstDuplicateKey", "[S]\r\nk=first\r\nk=second\r\n",        "S", "k", "first"},
      {"RepeatedSection",   "[S]\r\na=1\r\n[T]\r\n[s]\r\nk=v\r\n",   "S", "k", "v"},
      {"NoSuchKey",         "[S]\r\nkv\r\n=v\r\n",                   "S", "kv", "def"},
      {"Empty",             "",                                      "S", "k", "def"},
  };
  // clang-format on
  for (const auto& c : kFiles) {
    SCOPED_TRACE(c.name);
    writeBytes(path(), c.bytes);
    // In the Windows1252 row the bytes fc, 80 and b0 do not form valid UTF-8, so the text must be
    // taken as that code page. In RepeatedSection the first [S] has no k, so the search goes on to
    // the later [s]. A line without '=', like "kv", defines no key.
    EXPECT_EQ(TIniFile(path()).ReadString(c.section, c.key, "def"), QString::fromUtf8(c.expected));
  }
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsNotCreatedByReads) {
  const TIniFile ini(path("missing.ini"));
  EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("S", "k", 42), 42);
  EXPECT_TRUE(ini.ReadSections().isEmpty());
  EXPECT_TRUE(ini.ReadSectionValues("S").isEmpty());
  EXPECT_EQ(ini.ToText(), "");
  EXPECT_FALSE(QFile::exists(path("missing.ini")));
}

TEST_F(IniFileTest, RewriteKeepsCommentsAndLayout) {
  writeBytes(path(),
             "; written by hand\n"
             "stray = no section\n"
             "[Paths]\n"
             "; where files come from\n"
             "LoadPath = /in\n"
             "\n"
             "SavePath=/out\n"
             "\n\n"
             "[Import]\n"
             "DefaultContour=2\n");
  TIniFile ini(path());
  ini.WriteString("paths", "savepath", "/new");
  ini.WriteInteger("Import", "DrillColor", 255);
  // A write lays out the whole file anew. Line ends become CR LF, the two blank lines before
  // [Import] shrink to one, and a separator appears before [Paths]. Keys lose the blanks around
  // '=' even if untouched, as LoadPath shows, but comments and the stray line keep theirs. The
  // blank line inside [Paths] stays, and a new key goes to the end of its section.
  EXPECT_EQ(readBytes(path()), QByteArray("; written by hand\r\n"
                                          "stray = no section\r\n"
                                          "\r\n"
                                          "[Paths]\r\n"
                                          "; where files come from\r\n"
                                          "LoadPath=/in\r\n"
                                          "\r\n"
                                          "SavePath=/new\r\n"
                                          "\r\n"
                                          "[Import]\r\n"
                                          "DefaultContour=2\r\n"
                                          "DrillColor=255\r\n"));
}

TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites) {
  TIniFile a(path());
  TIniFile b(path());
  a.WriteString("S", "fromA", "1");
  // b was built before this write, so content loaded once at construction would not be enough.
  EXPECT_EQ(b.ReadString("S", "fromA", ""), "1");
  b.WriteString("S", "fromB", "2");
  EXPECT_EQ(a.ReadString("S", "fromB", ""), "2");
  a.WriteString("S", "fromA", "3");  // must not drop b's key written meanwhile
  b.EraseSection("Other");
  // All three writers must have worked on the current file: a saved 3 over its own 1, kept b's
  // key, and b's erasing of an absent section changed nothing.
  EXPECT_EQ(TIniFile(path()).ReadSectionValues("S"), (QStringList{"fromA=3", "fromB=2"}));
  b.DeleteKey("S", "fromA");
  EXPECT_FALSE(a.ValueExists("S", "fromA"));
  // Same size, same second: a cache keyed on the file's time and size would miss this.
  a.WriteString("S", "fromB", "7");
  EXPECT_EQ(b.ReadString("S", "fromB", ""), "7");
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
  writeBytes(path(), "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\nc=3\r\n\r\n[C]\r\nd=4\r\n");
  TIniFile ini(path());
  ini.EraseSection("b");
  EXPECT_EQ(ini.ReadSections(), (QStringList{"A", "C"}));
  EXPECT_EQ(ini.ReadString("B", "b", "gone"), "gone");
  ini.DeleteKey("a", "A");
  EXPECT_TRUE(ini.SectionExists("A"));  // an emptied section stays, as in the original
  EXPECT_TRUE(ini.ReadSection("A").isEmpty());
  ini.DeleteKey("C", "nothing");
  ini.DeleteKey("Nothing", "d");
  ini.EraseSection("Nothing");
  // Section B went together with its separator, A kept its bare header, and the three calls for
  // absent names left no trace.
  EXPECT_EQ(readBytes(path()), QByteArray("[A]\r\n\r\n[C]\r\nd=4\r\n"));

  ini.EraseSection("A");
  ini.EraseSection("C");
  EXPECT_EQ(readBytes(path()), QByteArray());
  // Writing must still work after the last section has gone.
  ini.WriteString("New", "k", "v");
  EXPECT_EQ(TIniFile(path()).ReadSectionValues("New"), (QStringList{"k=v"}));
}

TEST_F(IniFileTest, UnwritableFileRaisesAndKeepsTheFile) {
  // A plain file standing where the first case needs a folder.
  writeBytes(path("plain"), "not a folder");
  QDir(fDir.path()).mkdir("folder.ini");
  struct Case {
    const char* name;
    QString file;
  };
  std::vector<Case> cases = {
      {"ParentIsAFile", path("plain/config.ini")},
      {"ParentMissing", path("missing/config.ini")},
      {"PathIsAFolder", path("folder.ini")},
  };
  if (::geteuid() != 0) {  // root may write anything
    writeBytes(path("readonly.ini"), "[S]\r\nk=old\r\n");
    // The permission is taken away only after the content is in place, since writeBytes could not
    // open the file otherwise.
    QFile::setPermissions(path("readonly.ini"), QFile::ReadOwner);
    cases.push_back({"ReadOnlyFile", path("readonly.ini")});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty for the paths that cannot be opened as files; for ReadOnlyFile it is the old content,
    // which must survive the failed write.
    const QByteArray before = readBytes(c.file);
    TIniFile ini(c.file);
    try {
      ini.WriteString("S", "k", "new");
      ADD_FAILURE() << "no error raised";
    } catch (const EFileError& e) {
      // The message has to name the file, so that a user can tell which one could not be saved.
      EXPECT_TRUE(e.Message().contains(c.file)) << e.what();
    }
    EXPECT_EQ(readBytes(c.file), before);
    // What could not be written is not reported as stored.
    EXPECT_NE(ini.ReadString("S", "k", "def"), "new");
    // A second attempt must raise again; the first failure may not leave the object believing that
    // the change is stored.
    EXPECT_THROW(ini.WriteInteger("S", "k", 1), EFileError);
  }
}

TEST_F(IniFileTest, UnreadableFileIsNotOverwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  writeBytes(path(), "[S]\r\nprecious=1\r\n");
  // The file can now be written but not read. Code that took the failed read for an empty file
  // would go on to replace the precious key with k=v alone.
  QFile::setPermissions(path(), QFile::WriteOwner);
  TIniFile ini(path());
  EXPECT_EQ(ini.ReadString("S", "precious", "def"), "def");
  EXPECT_THROW(ini.WriteString("S", "k", "v"), EFileError);
  // Reading must be allowed again before the check, because readBytes would return an empty array
  // otherwise.
  QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(readBytes(path()), QByteArray("[S]\r\nprecious=1\r\n"));
}

TEST_F(IniFileTest, RejectsWhatCannotBeStoredOnOneLine) {
  // clang-format off
  const struct { const char* name; const char* section; const char* key; const char* value; } kCases[] = {
      {"LineBreakInValue",    "S",    "k",    "line1\r\n[Other]\r\nx=y"},
      {"LfInValue",           "S",    "k",    "a\nb"},
      {"LineBreakInKey",      "S",    "k\nj", "v"},
      {"EqualInKey",          "S",    "k=j",  "v"},
      {"EmptyKey",            "S",    " ",    "v"},
      {"CommentKey",          "S",    ";k",   "v"},
      {"SectionKey",          "S",    "[k]",  "v"},
      {"BracketInSection",    "S]x",  "k",    "v"},
      {"LineBreakInSection",  "S\rT", "k",    "v"},
  };
  // clang-format on
  writeBytes(path(), "[S]\r\nk=old\r\n");
  TIniFile ini(path());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Stored as they are, such names and values would read back as something else. Key "k=j" with
    // value "v" gives the line k=j=v, which means key k with value j=v, and a line break in a
    // value could even open another section. The write must therefore raise before it touches the
    // file.
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EFileError);
    EXPECT_EQ(readBytes(path()), QByteArray("[S]\r\nk=old\r\n"));
  }
}

TEST_F(IniFileTest, NumbersAndBooleans) {
  writeBytes(path(),
             "[N]\r\nint=-17\r\nhex=0x1F\r\ndollar=$10\r\njunk=12abc\r\nbig=99999999999\r\n"
             "float=2.5\r\ncomma=2,5\r\nexp=1.5E-7\r\n"
             "one=1\r\nzero=0\r\ntwo=2\r\nminus=-1\r\ntrue=true\r\nempty=\r\n");
  const TIniFile ini(path());
  // clang-format off
  const struct { const char* key; int32_t expected; } kIntegers[] = {
      {"int", -17}, {"hex", 31}, {"dollar", 16}, {"junk", 5}, {"big", 5}, {"empty", 5}, {"none", 5},
  };
  const struct { const char* key; bool def; bool expected; } kBools[] = {
      {"one", false, true}, {"zero", true, false}, {"two", false, true}, {"minus", false, true},
      {"true", false, false}, {"true", true, true}, {"empty", true, true}, {"none", false, false},
  };
  // clang-format on
  for (const auto& c : kIntegers) {
    SCOPED_TRACE(c.key);
    // The default 5 marks a refused text, since no entry holds that number. 12abc is not cut down
    // to 12, and 99999999999 exceeds the 32-bit maximum of 2147483647. 0x1F and $10 are both
    // hexadecimal, giving 31 and 16.
    EXPECT_EQ(ini.ReadInteger("N", c.key, 5), c.expected);
  }
  for (const auto& c : kBools) {
    SCOPED_TRACE(c.key);
    // Numbers other than zero count as true, so 2 and -1 do as well. The word "true" is no number
    // and yields the default, which is why it is listed with both defaults.
    EXPECT_EQ(ini.ReadBool("N", c.key, c.def), c.expected);
  }
  EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "float", 0), 2.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "comma", -1), -1);  // no locale's decimal comma
  EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "exp", 0), 1.5e-7);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "empty", 3), 3);

  TIniFile out(path("out.ini"));
  out.WriteBool("B", "yes", true);
  out.WriteBool("B", "no", false);
  // The lowest value has no positive counterpart, so formatting that first drops the sign would
  // overflow.
  out.WriteInteger("B", "min", INT32_MIN);
  EXPECT_EQ(readBytes(path("out.ini")), QByteArray("[B]\r\nyes=1\r\nno=0\r\nmin=-2147483648\r\n"));
}

TEST_F(IniFileTest, GermanLocaleDoesNotChangeFloats) {
  // A later setlocale call may overwrite the text behind the returned pointer, so the name is
  // copied into a string.
  const std::string oldC = std::setlocale(LC_ALL, nullptr);
  const QLocale oldQ;
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
    QEL_PEER_MISSING("de_DE.UTF-8");
  // Number formatting can follow the C locale or Qt's default, so both are switched. With a German
  // decimal comma the first value would be written as 1234,5.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TIniFile ini(path());
  ini.WriteFloat("F", "scale", 1234.5);
  ini.WriteFloat("F", "small", 0.125);
  // Read while the German locale is still active, so that parsing is covered as well as writing.
  const double scale = TIniFile(path()).ReadFloat("F", "scale", 0);
  // Both settings hold for the whole process and would otherwise leak into the tests that follow.
  std::setlocale(LC_ALL, oldC.c_str());
  QLocale::setDefault(oldQ);
  EXPECT_EQ(readBytes(path()), QByteArray("[F]\r\nscale=1234.5\r\nsmall=0.125\r\n"));
  EXPECT_DOUBLE_EQ(scale, 1234.5);
}

TEST_F(IniFileTest, InMemoryFileRoundTripsThroughText) {
  const QString text = QStringLiteral(
      "[SETTINGS]\r\nVersion=1\r\n\r\n[My Filter]\r\n1280=.GTL, .TOP\r\n260=.GKO\r\n");
  TIniFile ini = TIniFile::FromText(text);
  EXPECT_EQ(ini.FileName(), "");
  // Text that already has the written layout, with CR LF and one blank line between sections,
  // comes back unchanged.
  EXPECT_EQ(ini.ToText(), text);
  EXPECT_EQ(ini.ReadSectionValues("my filter"), (QStringList{"1280=.GTL, .TOP", "260=.GKO"}));
  ini.WriteString("My Filter", "DrillScale", "1.0");
  ini.DeleteKey("SETTINGS", "Version");
  // The emptied [SETTINGS] keeps its header, and the new key is appended to its section.
  EXPECT_EQ(ini.ToText(),
            "[SETTINGS]\r\n\r\n[My Filter]\r\n1280=.GTL, .TOP\r\n260=.GKO\r\nDrillScale=1.0\r\n");
  // The edits above must stay in memory, so neither the test's folder nor the current directory
  // may gain a file.
  EXPECT_TRUE(QDir(fDir.path()).isEmpty());
  EXPECT_TRUE(QDir::current().entryList({"*.ini"}, QDir::Files).isEmpty());
}

}  // namespace
