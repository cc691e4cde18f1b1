#include "platform/ZipArchive.h"

#include "platform/Archive.h"
#include "platform/ArchivePeers.h"
#include "TestPaths.h"
#include "platform/Clock.h"
#include "platform/ZipBombs.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

QByteArray randomBytes(int size, quint32 seed) {
  QRandomGenerator random(seed);
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& c : bytes) c = static_cast<char>(random.generate() & 0xFF);
  return bytes;
}

// A board stream, a text with CR LF and a member whose name needs UTF-8.
const QList<QPair<QString, QByteArray>> kMembers = {
    {"board.qel", "BINQEL0004" + randomBytes(70000, 1)},
    {"BoardSpecs.txt", "ProductTypeID=1\r\nLayers=4\r\n"},
    {"Gerber/Über-top.gbr", QByteArray(5000, 'G')},
    {"empty.txt", ""},
};

QByteArray writeMembers() {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const auto& [name, data] : kMembers) zip.Add(name, data);
  return zip.Commit();
}

QString saveTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  writeTestFile(path, bytes);
  return path;
}

}  // namespace

TEST(ZipArchive, WrittenArchivePassesUnzipAndKeepsEveryMember) {
  QEL_REQUIRE_PEER("unzip");
  QTemporaryDir dir;
  const QString path = saveTemp(dir, "product.zip", writeMembers());
  const PeerResult test = runPeer("unzip", {"-t", path});
  EXPECT_EQ(test.exitCode, 0) << test.out.toStdString() << test.err.toStdString();
  // Every member deflated, in the order added (zipinfo lists the central directory).
  const PeerResult info = runPeer("unzip", {"-Z", "-l", path});
  const QStringList lines = QString::fromUtf8(info.out).split('\n', Qt::SkipEmptyParts);
  QStringList names;
  for (const QString& line : lines) {
    if (!line.startsWith('-')) continue;  // member lines start with the permission string
    EXPECT_TRUE(line.contains(" defN ") || line.contains(" defX ") || line.contains(" defF ") ||
                line.contains(" defS "))
        << line.toStdString();
    names << line.section(' ', -1);
  }
  ASSERT_EQ(names.size(), kMembers.size()) << info.out.toStdString();
  for (int i = 0; i < kMembers.size(); ++i) {
    SCOPED_TRACE(kMembers[i].first.toStdString());
    EXPECT_EQ(names[i], kMembers[i].first);
    EXPECT_EQ(runPeer("unzip", {"-p", path, kMembers[i].first}).out, kMembers[i].second);
  }
}

TEST(ZipArchive, ReadsWhatTheZipCommandWrote) {
  QEL_REQUIRE_PEER("zip");
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("in/sub");
  const QList<QPair<QString, QByteArray>> files = {
      {"in/top.gbr", QByteArray("G04 top*\nM02*\n").repeated(400)},
      {"in/sub/drill.drl", randomBytes(30000, 2)},  // incompressible: zip stores it
      {"in/empty.txt", ""},
  };
  QStringList args{"-q", "-X", "out.zip"};
  for (const auto& [name, data] : files) {
    writeTestFile(dir.filePath(name), data);
    args << name;
  }
  ASSERT_EQ(runPeer("zip", args, dir.path()).exitCode, 0);
  const ZipArchive zip(readFile(dir.filePath("out.zip")));
  ASSERT_EQ(zip.Count(), files.size());
  for (int i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].first.toStdString());
    EXPECT_EQ(zip.Name(i), files[i].first);
    EXPECT_EQ(zip.Read(i), files[i].second);
    EXPECT_EQ(zip.Read(files[i].first), files[i].second);
  }
}

TEST(ZipArchive, EditsKeepMemberOrderBeforeAndAfterCommit) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const char* name : {"a", "b", "c", "d"}) zip.Add(name, QByteArray(name).repeated(100));
  zip.Commit();
  zip.Replace(1, "new b");
  zip.Rename(2, "c2");
  zip.Delete(0);
  EXPECT_EQ(zip.Add("e", "e data"), 3);
  const QStringList expected{"b", "c2", "d", "e"};
  EXPECT_EQ(zip.Names(), expected);
  EXPECT_EQ(zip.Read(0), "new b");  // pending data reads back before the commit
  EXPECT_EQ(zip.Read("e"), "e data");
  EXPECT_TRUE(zip.IsModified());

  const QByteArray bytes = zip.Commit();
  EXPECT_FALSE(zip.IsModified());
  EXPECT_EQ(zip.Names(), expected);  // still open after the commit
  const ZipArchive reread(bytes);
  EXPECT_EQ(reread.Names(), expected);
  EXPECT_EQ(reread.Read("b"), "new b");
  EXPECT_EQ(reread.Read("c2"), QByteArray("c").repeated(100));
  EXPECT_EQ(reread.Read("e"), "e data");
  EXPECT_EQ(reread.IndexOf("C2"), -1);
  EXPECT_EQ(reread.IndexOf("C2", Qt::CaseInsensitive), 1);
}

TEST(ZipArchive, DeletingEveryMemberLeavesNoBytesAndAnEmptyArchiveStartsAgain) {
  ZipArchive zip(writeMembers(), ZipArchive::Mode::ReadWrite);
  while (zip.Count() > 0) zip.Delete(0);
  EXPECT_TRUE(zip.Commit().isEmpty());
  zip.Add("again.txt", "x");
  const ZipArchive reread(zip.Commit());
  EXPECT_EQ(reread.Names(), QStringList{"again.txt"});
}

TEST(ZipArchive, CommitWritesBackToTheDeviceAtPositionZero) {
  QBuffer buffer;
  buffer.setData(writeMembers());
  buffer.open(QIODevice::ReadWrite);
  buffer.seek(17);
  {
    ZipArchive zip(buffer, ZipArchive::Mode::ReadWrite);
    zip.Delete(zip.IndexOf("board.qel"));
    zip.Commit();
  }
  EXPECT_EQ(buffer.pos(), 0);
  EXPECT_EQ(ZipArchive(buffer.data()).Count(), kMembers.size() - 1);

  // A file shrinks with the archive: stale bytes after the end would leave a second directory.
  QTemporaryDir dir;
  QFile file(saveTemp(dir, "shrink.zip", writeMembers()));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  {
    ZipArchive zip(file, ZipArchive::Mode::ReadWrite);
    zip.Delete(0);
    zip.Commit();
  }
  file.close();
  const QByteArray onDisk = readFile(file.fileName());
  EXPECT_LT(onDisk.size(), writeMembers().size() - 10000);
  EXPECT_EQ(ZipArchive(onDisk).Count(), kMembers.size() - 1);
}

// Saving leaves the bytes to libzip alone; the archive must stay readable and editable, and
// Commit must hand back exactly what committing each step would have written.
TEST(ZipArchive, SavingStepByStepGivesTheSameArchiveAsCommitting) {
  setClockForTesting([] { return QDateTime(QDate(2022, 3, 4), QTime(5, 6, 8)); });
  ZipArchive saved(QByteArray(), ZipArchive::Mode::ReadWrite);
  ZipArchive committed(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const auto& [name, data] : kMembers) {
    saved.Add(name, data);
    saved.Save();
    EXPECT_FALSE(saved.IsModified());
    committed.Add(name, data);
    committed.Commit();
  }
  EXPECT_EQ(saved.Read("board.qel"), kMembers[0].second);  // read from libzip's buffer
  saved.Replace(1, "new specs");
  committed.Replace(1, "new specs");
  saved.Save();
  const QByteArray bytes = saved.Commit();
  EXPECT_EQ(bytes, committed.Commit());
  EXPECT_EQ(saved.Commit(), bytes);  // nothing changed: the same bytes again
  EXPECT_EQ(ZipArchive(bytes).Read(1), "new specs");

  // Saved empty, the archive has no bytes and starts again.
  while (saved.Count() > 0) saved.Delete(0);
  saved.Save();
  EXPECT_TRUE(saved.Commit().isEmpty());
  saved.Add("again.txt", "x");
  saved.Save();
  EXPECT_EQ(ZipArchive(saved.Commit()).Names(), QStringList{"again.txt"});
  setClockForTesting({});
}

TEST(ZipArchive, SavingWritesBackToTheDevice) {
  QBuffer buffer;
  buffer.setData(writeMembers());
  buffer.open(QIODevice::ReadWrite);
  ZipArchive zip(buffer, ZipArchive::Mode::ReadWrite);
  zip.Delete(zip.IndexOf("board.qel"));
  zip.Save();
  EXPECT_EQ(buffer.pos(), 0);
  EXPECT_EQ(ZipArchive(buffer.data()).Count(), kMembers.size() - 1);
}

TEST(ZipArchive, StampsMembersWithTheInjectedClock) {
  setClockForTesting([] { return QDateTime(QDate(2021, 6, 15), QTime(13, 45, 30)); });
  const QByteArray first = writeMembers();
  const QByteArray second = writeMembers();
  setClockForTesting({});
  EXPECT_EQ(first, second);  // byte-exact, so writers built on this can be compared in tests
  if (!usePeer("unzip")) return;
  QTemporaryDir dir;
  const PeerResult list = runPeer("unzip", {"-l", saveTemp(dir, "dated.zip", first)});
  EXPECT_TRUE(list.out.contains("2021-06-15 13:45") || list.out.contains("06-15-2021 13:45"))
      << list.out.toStdString();
}

TEST(ZipArchive, RefusesWhatIsNotAZipArchive) {
  QByteArray product = writeMembers();
  product.replace(0, 3, "QEL");  // a product file before its signature is restored
  QByteArray truncated = writeMembers();
  truncated.chop(30);
  // clang-format off
  const struct { const char* name; QByteArray bytes; } kCases[] = {
      {"Empty",          ""},
      {"Text",           "G04 not a zip*\nM02*\n"},
      {"TruncatedEnd",   truncated},
      {"OnlyASignature", QByteArray("PK\x03\x04", 4)},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      ZipArchive zip(c.bytes);
      ADD_FAILURE() << "opened with " << zip.Count() << " members";
    } catch (const EZipError& e) {
      EXPECT_TRUE(e.Message().startsWith("Not a zip archive")) << e.what();
    }
  }
  // The directory of a product file is intact; reading a member may notice the letters or not,
  // but it must neither crash nor return wrong data.
  try {
    ZipArchive zip(product);
    ASSERT_EQ(zip.Count(), kMembers.size());
    for (int i = 0; i < zip.Count(); ++i) EXPECT_EQ(zip.Read(i), kMembers[i].second);
  } catch (const EZipError& e) {
    EXPECT_TRUE(e.Message().contains("board.qel") || e.Message().startsWith("Not a zip archive"))
        << e.what();
  }
}

TEST(ZipArchive, ErrorsNameTheMember) {
  QByteArray damaged = writeMembers();
  const int at = damaged.indexOf("board.qel") + 9 + 200;  // inside board.qel's deflated data
  for (int i = 0; i < 64; ++i) damaged[at + i] = static_cast<char>(damaged[at + i] ^ 0x5A);

  ZipArchive zip(writeMembers(), ZipArchive::Mode::ReadWrite);
  ZipArchive readOnly(writeMembers());
  // clang-format off
  const struct { const char* name; std::function<void()> action; QStringList mentions; } kCases[] = {
      {"AddTakenName",    [&] { zip.Add("BoardSpecs.txt", "x"); },           {"BoardSpecs.txt"}},
      {"RenameOntoTaken", [&] { zip.Rename(0, "empty.txt"); },               {"board.qel", "empty.txt"}},
      {"ReadAbsent",      [&] { zip.Read("missing.gbr"); },                   {"missing.gbr"}},
      {"IndexTooHigh",    [&] { zip.Read(zip.Count()); },                     {"4"}},
      {"WriteReadOnly",   [&] { readOnly.Delete(0); },                        {"reading only"}},
      {"DamagedData",     [&] { ZipArchive(damaged).Read("board.qel"); },    {"board.qel"}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      c.action();
      ADD_FAILURE() << "no error";
    } catch (const EZipError& e) {
      for (const QString& m : c.mentions) EXPECT_TRUE(e.Message().contains(m)) << e.what();
    }
  }
  EXPECT_EQ(zip.Names(), ZipArchive(writeMembers()).Names());  // failed edits changed nothing
}

// Every zip the program reads is somebody's upload or download, and a member is held whole: Read
// keeps to the limits of a customer's archive whoever calls it, refusing a member on the size its
// directory states, or while it unpacks at the ratio of a bomb, before memory fills. A member that
// packs well but within reason reads.
TEST(ZipArchive, ReadKeepsToTheArchiveLimits) {
  const int64_t limit = CamArchiveLimits().maxMemberSize;
  // clang-format off
  const struct { const char* name; QByteArray zip; const char* refusal; } kCases[] = {
      {"StatedTooLarge", zeroBomb(limit + (int64_t{16} << 20), limit + (int64_t{16} << 20)), "is too large"},
      {"RatioOfABomb",   zeroBomb(int64_t{64} << 20, int64_t{64} << 20),                   "likely archive bomb"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      ZipArchive(c.zip).Read(0);
      ADD_FAILURE() << "the member was unpacked";
    } catch (const EZipError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.refusal))) << e.what();
      EXPECT_TRUE(e.Message().contains("zeros.bin")) << e.what();
    }
  }
  // Text of a real board packs tens to one: read whole.
  QByteArray text;
  for (int i = 0; text.size() < (4 << 20); ++i)
    text += "X" + QByteArray::number(i * 37) + "Y" + QByteArray::number(i * 11) + "D01*\n";
  ZipArchive written(QByteArray(), ZipArchive::Mode::ReadWrite);
  written.Add("top.gbr", text);
  EXPECT_EQ(ZipArchive(written.Commit()).Read(0), text);
}

// A member taken from a file sits between members added from memory, keeps its bytes once the
// file is gone, and unzip reads it; a file that cannot be read adds nothing, not an empty member.
TEST(ZipArchive, AddFileWritesAtOnceAndKeepsOrder) {
  QTemporaryDir dir;
  const QByteArray big = randomBytes(300000, 7) + QByteArray(300000, 'D');
  QString path = saveTemp(dir, "drawing.dxf", big);
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add("first.txt", "1");
  EXPECT_EQ(zip.AddFile("Jig.dxf", path), 1);
  EXPECT_FALSE(zip.IsModified());  // written at once
  ASSERT_TRUE(QFile::remove(path));
  zip.Add("last.txt", "3");
  const struct {
    const char* name;
    QString file;
  } kRefused[] = {
      {"missing.dxf", dir.filePath("missing.dxf")},
      {"Jig.dxf", saveTemp(dir, "other.dxf", "x")},  // the name is taken
  };
  for (const auto& c : kRefused) {
    try {
      zip.AddFile(c.name, c.file);
      ADD_FAILURE() << c.name;
    } catch (const EZipError& e) {
      EXPECT_TRUE(e.Message().contains(c.name)) << e.what();
    }
  }
  const QByteArray bytes = zip.Commit();
  const QStringList names{"first.txt", "Jig.dxf", "last.txt"};
  EXPECT_EQ(zip.Names(), names);
  EXPECT_EQ(ZipArchive(bytes).Read("Jig.dxf"), big);
  QEL_REQUIRE_PEER("unzip");
  path = saveTemp(dir, "set.zip", bytes);
  EXPECT_EQ(runPeer("unzip", {"-t", path}).exitCode, 0);
  EXPECT_EQ(runPeer("unzip", {"-p", path, "Jig.dxf"}).out, big);
}

// Where a member's bytes came from leaves no trace in the archive: a member zipped from a private
// temporary file (mode 0600) is written exactly as the same bytes added from memory, so whoever
// unpacks it gets the files every other member gives, not files only their owner may read.
TEST(ZipArchive, AFileMemberIsWrittenAsTheSameMemberFromMemory) {
  setClockForTesting([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)); });
  struct Restore {
    ~Restore() { setClockForTesting({}); }
  } restore;
  QTemporaryDir dir;
  const QByteArray data = randomBytes(20000, 3) + QByteArray(20000, 'G');
  const QString path = saveTemp(dir, "layer.gbr", data);
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
  ZipArchive fromMemory(QByteArray(), ZipArchive::Mode::ReadWrite), fromFile(QByteArray(), ZipArchive::Mode::ReadWrite);
  fromMemory.Add("first.txt", "1");
  fromMemory.Add("510000-02.gbr", data);
  fromFile.Add("first.txt", "1");
  fromFile.AddFile("510000-02.gbr", path);
  EXPECT_EQ(fromFile.Commit(), fromMemory.Commit());
}

// An archive written into a file holds the same bytes as one made in memory, member by member,
// whichever way the members came; it reads back while open, and a folder that is not there
// fails on saving, not later.
TEST(ZipArchive, AFileArchiveIsTheSameArchiveAsInMemory) {
  setClockForTesting([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)); });
  struct Restore {
    ~Restore() { setClockForTesting({}); }
  } restore;
  QTemporaryDir dir;
  const QByteArray big = randomBytes(200000, 5) + QByteArray(200000, 'G');
  const QString layer = saveTemp(dir, "layer.gbr", big);
  const QString path = saveTemp(dir, "package.zip", "old content");  // replaced, not read
  const auto onFile = ZipArchive::NewFile(path);
  ZipArchive inMemory(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (ZipArchive* zip : {onFile.get(), &inMemory}) {
    zip->Add("fresedim.txt", "1");
    zip->AddFile("510000-02.gbr", layer);
    zip->Add("BoardSpecs.txt", kMembers[1].second);
  }
  EXPECT_EQ(onFile->Read("BoardSpecs.txt"), kMembers[1].second);  // not saved yet
  onFile->Save();
  EXPECT_EQ(onFile->Read("510000-02.gbr"), big);
  EXPECT_EQ(readFile(path), inMemory.Commit());

  while (onFile->Count() > 0) onFile->Delete(0);
  onFile->Save();
  EXPECT_FALSE(QFile::exists(path));  // an archive without members has no file

  const auto nowhere = ZipArchive::NewFile(dir.filePath("no/such/folder/package.zip"));
  nowhere->Add("a.txt", "a");
  EXPECT_THROW(nowhere->Save(), EZipError);

  QEL_REQUIRE_PEER("unzip");
  const QString again = dir.filePath("again.zip");
  const auto zip = ZipArchive::NewFile(again);
  zip->AddFile("510000-02.gbr", layer);
  EXPECT_EQ(runPeer("unzip", {"-t", again}).exitCode, 0);
  EXPECT_EQ(runPeer("unzip", {"-p", again, "510000-02.gbr"}).out, big);
}
