#include "platform/Archive.h"

#include "PeerRequired.h"
#include "platform/ArchivePeers.h"
#include "TestPaths.h"
#include "platform/ZipBombs.h"
#include "platform/ZipArchive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <iostream>
#include <map>

namespace {

QByteArray randomBytes(int size, quint32 seed) {
  QRandomGenerator random(seed);
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& c : bytes) c = static_cast<char>(random.generate() & 0xFF);
  return bytes;
}

// The customer's files that every archive test packs.
const std::map<QString, QByteArray>& sampleFiles() {
  static const std::map<QString, QByteArray> files = {
      {"job/top.gbr", QByteArray("G04 top copper*\nX100Y100D03*\nM02*\n").repeated(300)},
      {"job/drill/board.drl", randomBytes(20000, 7)},
      {"job/readme.txt", "Please build 10 boards.\r\n"},
  };
  return files;
}

// Packs the sample files with an outside tool, run in a temporary folder holding them.
QByteArray packWith(const QString& program, QStringList args, const QString& output) {
  QTemporaryDir dir;
  QStringList names;
  for (const auto& [name, data] : sampleFiles()) {
    QDir(dir.path()).mkpath(QFileInfo(name).path());
    writeTestFile(dir.filePath(name), data);
    names << name;
  }
  args << names;
  const PeerResult result = runPeer(program, args, dir.path());
  EXPECT_EQ(result.exitCode, 0) << program.toStdString() << ": " << result.err.toStdString();
  return readFile(dir.filePath(output));
}

std::map<QString, QByteArray> readAll(Archive& archive) {
  std::map<QString, QByteArray> files;
  archive.ReadAll([&](const ArchiveMember& m, const QByteArray& data) { files[m.name] = data; });
  return files;
}

QString messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EArchiveError& e) {
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

}  // namespace

TEST(Archive, ReadsArchivesMadeByOutsideTools) {
  // clang-format off
  const struct { const char* name; const char* program; QStringList args; const char* output; } kCases[] = {
      {"Zip",      "zip",    {"-q", "-r", "out.zip"},                 "out.zip"},
      {"Tar",      "tar",    {"-cf", "out.tar"},                      "out.tar"},
      {"TarGz",    "tar",    {"-czf", "out.tar.gz"},                  "out.tar.gz"},
      {"SevenZip", "7z",     {"a", "-bd", "-y", "out.7z"},            "out.7z"},
      {"PaxTar",   "bsdtar", {"--format", "pax", "-czf", "out.tgz"},  "out.tgz"},
      {"BsdZip",   "bsdtar", {"--format", "zip", "-cf", "out.zip"},   "out.zip"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (!usePeer(c.program)) {
      std::cout << "skipped " << c.name << ": " << c.program << " is not installed\n";
      continue;
    }
    Archive archive(packWith(c.program, c.args, c.output), c.output);
    EXPECT_EQ(archive.Count(), static_cast<int>(sampleFiles().size()));  // no folder entries
    EXPECT_EQ(readAll(archive), sampleFiles());
    // Reading one member alone skips the ones before it.
    const int index = archive.IndexOf("job/readme.txt");
    ASSERT_GE(index, 0);
    EXPECT_EQ(archive.Read(index), sampleFiles().at("job/readme.txt"));
    EXPECT_EQ(archive.Members()[index].size, sampleFiles().at("job/readme.txt").size());
  }
}

TEST(Archive, GzipFileIsOneMemberNamedWithoutGz) {
  QEL_REQUIRE_PEER("gzip");
  const QByteArray gerber = sampleFiles().at("job/top.gbr");
  const PeerResult gz = runPeer("gzip", {"-c"}, {}, gerber);
  Archive archive(gz.out, "/home/customer/1234-top.GBR.gz");
  ASSERT_EQ(archive.Count(), 1);
  EXPECT_EQ(archive.Members()[0].name, "1234-top.GBR");
  EXPECT_EQ(archive.Read(0), gerber);
}

TEST(Archive, PasswordZipAsksForThePassphrase) {
  QEL_REQUIRE_PEER("zip");
  const QByteArray zip = packWith("zip", {"-q", "-P", "s3cret", "-r", "locked.zip"}, "locked.zip");
  int asked = 0;
  Archive archive(zip, "locked.zip", {}, [&]() -> std::optional<QString> {
    ++asked;
    return QStringLiteral("s3cret");
  });
  EXPECT_TRUE(archive.Members()[0].encrypted);
  EXPECT_EQ(readAll(archive), sampleFiles());
  EXPECT_EQ(archive.Read(0), sampleFiles().begin()->second);
  EXPECT_EQ(asked, 1);  // asked once, then remembered

  // clang-format off
  const struct { const char* name; Archive::PassphraseCallback callback; const char* message; } kFailures[] = {
      {"NoCallback",   {},                                                    "no passphrase was given"},
      {"UserCancels",  [] { return std::optional<QString>(); },              "no passphrase was given"},
      {"AlwaysWrong",  [] { return std::optional<QString>("guess"); },       "Wrong passphrase"},
  };
  // clang-format on
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.name);
    Archive locked(zip, "locked.zip", {}, c.callback);
    const QString message = messageOf([&] { locked.Read(0); });
    EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
    EXPECT_TRUE(message.contains(locked.Members()[0].name)) << message.toStdString();
  }
  // An error in the caller's dialog reaches the caller unchanged.
  Archive locked(zip, "locked.zip", {},
                 []() -> std::optional<QString> { throw EFileError("dialog failed"); });
  EXPECT_THROW(locked.Read(0), EFileError);
}

// The encrypted writer, fed one member at a time into a file: unzip opens every member with the
// passphrase and none without; our own reader takes it back. A device that refuses bytes raises
// instead of leaving a short archive behind as if written.
TEST(Archive, EncryptedZipIsWrittenMemberByMemberToADevice) {
  QEL_REQUIRE_PEER("unzip");
  QTemporaryDir dir;
  const QString path = dir.filePath("work.tqi");
  std::map<QString, QByteArray> files = sampleFiles();
  files["empty.txt"] = QByteArray();
  files["big.bin"] = randomBytes(3 << 20, 11);  // several of the writer's blocks
  {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    auto it = files.begin();
    WriteTraditionalEncryptedZip(
        [&](QString& name, QByteArray& data) {
          if (it == files.end()) return false;
          name = it->first;
          data = it->second;
          ++it;
          return true;
        },
        "pass word", out);
  }
  EXPECT_EQ(runPeer("unzip", {"-P", "pass word", "-tq", path}).exitCode, 0);
  EXPECT_NE(runPeer("unzip", {"-P", "wrong", "-tq", path}).exitCode, 0);
  for (const auto& [name, data] : files)
    EXPECT_EQ(runPeer("unzip", {"-P", "pass word", "-p", path, name}).out, data) << name.toStdString();
  Archive back(readFile(path), "work.tqi", {}, [] { return std::optional<QString>("pass word"); });
  EXPECT_EQ(readAll(back), files);

  QBuffer refusing;  // open for reading only: every write fails
  refusing.open(QIODevice::ReadOnly);
  int asked = 0;
  EXPECT_THROW(WriteTraditionalEncryptedZip(
                   [&](QString& name, QByteArray& data) {
                     name = "big.bin";
                     data = files["big.bin"];
                     return ++asked <= 3;
                   },
                   "pass word", refusing),
               EArchiveError);
  EXPECT_LT(asked, 3) << "the writer went on after the device refused bytes";
}

// Members handed over as devices are read in pieces from where the device stands: a file larger
// than the writer's piece, a buffer read partly already, an empty one.
TEST(Archive, EncryptedZipTakesMembersFromDevices) {
  QEL_REQUIRE_PEER("unzip");
  QTemporaryDir dir;
  const QByteArray big = randomBytes(3 << 20, 5);
  writeTestFile(dir.filePath("big.bin"), big);
  const QString path = dir.filePath("work.tqi");
  {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    TraditionalEncryptedZipWriter zip("pass word", out);
    QFile bigFile(dir.filePath("big.bin"));
    ASSERT_TRUE(bigFile.open(QIODevice::ReadOnly));
    zip.Add("big.bin", bigFile);
    QBuffer tail;
    tail.setData("skip this:keep this");
    tail.open(QIODevice::ReadOnly);
    tail.seek(10);
    zip.Add("tail.txt", tail);
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    zip.Add("empty.txt", empty);
    zip.Close();
  }
  EXPECT_EQ(runPeer("unzip", {"-P", "pass word", "-tq", path}).exitCode, 0);
  EXPECT_EQ(runPeer("unzip", {"-P", "pass word", "-p", path, "big.bin"}).out, big);
  EXPECT_EQ(runPeer("unzip", {"-P", "pass word", "-p", path, "tail.txt"}).out, "keep this");
  EXPECT_EQ(runPeer("unzip", {"-P", "pass word", "-p", path, "empty.txt"}).out, "");
  EXPECT_EQ(runPeer("unzip", {"-Z1", path}).out, "big.bin\ntail.txt\nempty.txt\n");
}

TEST(Archive, AesZipAndEncrypted7z) {
  QEL_REQUIRE_PEER("7z");
  const auto passphrase = []() -> std::optional<QString> { return QStringLiteral("s3cret"); };
  Archive aes(
      packWith("7z", {"a", "-bd", "-tzip", "-mem=AES256", "-ps3cret", "aes.zip"}, "aes.zip"),
      "aes.zip", {}, passphrase);
  EXPECT_EQ(readAll(aes), sampleFiles());

  // libarchive reads no encrypted 7z: the error must say so rather than blame the passphrase.
  Archive sealed(packWith("7z", {"a", "-bd", "-ps3cret", "sealed.7z"}, "sealed.7z"), "sealed.7z",
                 {}, passphrase);
  const QString message = messageOf([&] { readAll(sealed); });
  EXPECT_TRUE(message.contains("is encrypted in a way that cannot be read here"))
      << message.toStdString();
}

// A RAR 4 archive of the sample files, members stored: the rar program is not free software, so
// no install step can bring it, and the layout is written here instead (marker, archive header,
// a header per file with its data, end of archive; each header's CRC is the low half of the CRC-32
// of the header after its CRC field).
QByteArray storedRar4(const std::map<QString, QByteArray>& files) {
  const auto le = [](QByteArray& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
  };
  const auto block = [&](QByteArray body) {  // body: from the header type on
    QByteArray head;
    le(head, crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())) & 0xFFFF, 2);
    return head + body;
  };
  QByteArray rar("Rar!\x1a\x07\x00", 7);
  QByteArray main;
  le(main, 0x73, 1), le(main, 0, 2), le(main, 13, 2), le(main, 0, 2), le(main, 0, 4);
  rar += block(main);
  for (const auto& [name, data] : files) {
    const QByteArray path = name.toUtf8();
    QByteArray file;
    le(file, 0x74, 1), le(file, 0x8000, 2), le(file, uint32_t(32 + path.size()), 2);
    le(file, uint32_t(data.size()), 4), le(file, uint32_t(data.size()), 4);
    le(file, 3, 1);  // made on Unix: '/' separates folders
    le(file, crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())), 4);
    le(file, (46u << 25) | (12u << 21) | (15u << 16), 4);  // 15 December 2026, as DOS time
    le(file, 20, 1), le(file, 0x30, 1);                    // version 2.0, stored
    le(file, uint32_t(path.size()), 2), le(file, 0100644, 4);
    rar += block(file + path) + data;
  }
  QByteArray end;
  le(end, 0x7B, 1), le(end, 0x4000, 2), le(end, 7, 2);
  return rar + block(end);
}

TEST(Archive, RarArchives) {
  Archive archive(storedRar4(sampleFiles()), "out.rar");
  EXPECT_EQ(archive.Count(), static_cast<int>(sampleFiles().size()));
  EXPECT_EQ(readAll(archive), sampleFiles());
}

TEST(Archive, RefusesWhatIsNoArchive) {
  QByteArray truncatedZip = ZipArchive(QByteArray(), ZipArchive::Mode::ReadWrite).Commit();
  {
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    zip.Add("a.gbr", randomBytes(50000, 3));
    truncatedZip = zip.Commit().left(20000);
  }
  // clang-format off
  const QString unknown = "Archive \"upload.bin\" is not an archive of a known kind";
  const QString damaged = "Cannot read archive \"upload.bin\": ";
  const struct { const char* name; QByteArray bytes; QString message; } kCases[] = {
      {"Empty",        "",                                                     unknown},
      {"Gerber",       "G04 top*\nX0Y0D02*\nM02*\n",                          unknown},
      {"Png",          QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),         unknown},
      {"GzipGarbage",  QByteArray("\x1f\x8b\x08\x00garbage garbage", 19),      damaged},
      // A listing that names files on our disk: such formats must stay switched off.
      {"Mtree",        "#mtree\n./passwd type=file contents=/etc/passwd\n",   unknown},
      {"TruncatedZip", truncatedZip,                                           damaged},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString message = messageOf([&] {
      Archive archive(c.bytes, "upload.bin");
      readAll(archive);
    });
    EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
  }
}

TEST(Archive, ZipBombsFailFast) {
  // Refused by the default limits, those of a customer's archive: 256 MiB a member, 1 GiB in all.
  // clang-format off
  const struct { const char* name; int64_t size; int64_t declared; const char* message; } kCases[] = {
      {"DeclaresTwoGiB",     int64_t{2} << 30,   int64_t{2} << 30,   "too large"},
      {"DeclaresAMember",    int64_t{272} << 20, int64_t{272} << 20, "too large"},
      {"RatioGivesItAway",   int64_t{128} << 20, int64_t{128} << 20, "times its packed size"},
      {"HeaderUnderstates",  int64_t{2} << 30,   1 << 20,            "more than the 1048576 bytes its header states"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QByteArray bomb = zeroBomb(c.size, c.declared);
    EXPECT_LT(bomb.size(), 3 << 20);
    const QString message = messageOf([&] {
      Archive archive(bomb, "bomb.zip");
      readAll(archive);
    });
    EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
    EXPECT_TRUE(message.contains("\"zeros.bin\" of archive \"bomb.zip\"")) << message.toStdString();
  }
  // A member that packs a hundred to one passes the ratio; a header that says 400,000 bytes for
  // its 992 MiB stops it at the bytes the header states, before it reaches the member limit,
  // whoever reads it (one member, all of them, or the archive inside).
  const QByteArray understated = lettersBomb(int64_t{992} << 20, 400000);
  EXPECT_LT(understated.size(), 12 << 20);
  const QString refused = QStringLiteral(
      "Member \"letters.gbr\" of archive \"hostile.zip\" unpacks to more than the 400000 bytes its "
      "header states: refused as damaged or hostile");
  EXPECT_EQ(messageOf([&] { Archive(understated, "hostile.zip").Read(0); }), refused);
  EXPECT_EQ(messageOf([&] {
              Archive archive(understated, "hostile.zip");
              readAll(archive);
            }),
            refused);
  ZipArchive outer(QByteArray(), ZipArchive::Mode::ReadWrite);
  outer.AddStored("inner.zip", understated);
  EXPECT_TRUE(messageOf([&] {
                Archive(outer.Commit(), "outer.zip").OpenNested(0)->Read(0);
              }).contains("unpacks to more than the 400000 bytes its header states"));
  // The header's own size reads.
  const QByteArray honest = lettersBomb(int64_t{16} << 20, int64_t{16} << 20);
  EXPECT_EQ(Archive(honest, "honest.zip").Read(0), runsOfLetters());
  // A gzip file states no size up front (only modulo 2^32 at its end): the ratio gives it away.
  const QString message = messageOf([&] {
    Archive archive(gzipBomb(int64_t{8} << 30), "letters.txt.gz");
    ASSERT_EQ(archive.Count(), 1);
    EXPECT_EQ(archive.Members()[0].size, -1);
    archive.Read(0);
  });
  EXPECT_TRUE(
      message.contains("Member \"letters.txt\" of archive \"letters.txt.gz\" unpacks to more"))
      << message.toStdString();
  if (usePeer("unzip")) {  // the fixture is a sound zip: only its size makes it hostile
    QTemporaryDir dir;
    writeTestFile(dir.filePath("bomb.zip"), zeroBomb(int64_t{1} << 26, int64_t{1} << 26));
    EXPECT_EQ(runPeer("unzip", {"-tq", dir.filePath("bomb.zip")}).exitCode, 0);
  }
}

// A customer's archive holds tens of files: one of more members than an archive may hold is
// refused when it is listed, before anything is unpacked, by both archive readers; the message
// names the limit.
TEST(Archive, TooManyMembersAreRefusedWhenListed) {
  const int limit = CamArchiveLimits().maxMembers;
  EXPECT_EQ(limit, ArchiveLimits().maxMembers);
  const auto zipOf = [](int members) {
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    for (int i = 0; i < members; ++i) zip.AddStored(QStringLiteral("m%1.txt").arg(i), "x");
    return zip.Commit();
  };
  const QByteArray atTheLimit = zipOf(limit);
  EXPECT_EQ(Archive(atTheLimit, "fine.zip").Count(), limit);
  EXPECT_EQ(ZipArchive(atTheLimit).Count(), limit);
  const QByteArray beyond = zipOf(limit + 1);
  EXPECT_EQ(
      messageOf([&] { Archive(beyond, "many.zip"); }),
      QStringLiteral("Archive \"many.zip\" holds more than %1 members, the most an archive may "
                     "hold: refused before anything is unpacked")
          .arg(limit));
  try {
    ZipArchive zip(beyond);
    ADD_FAILURE() << "an archive of " << zip.Count() << " members was opened";
  } catch (const EZipError& e) {
    EXPECT_EQ(
        e.Message(),
        QStringLiteral("The zip archive holds %1 members, more than the %2 an archive may hold")
            .arg(limit + 1)
            .arg(limit));
  }
  ArchiveLimits few;
  few.maxMembers = 2;
  EXPECT_TRUE(
      messageOf([&] { Archive(zipOf(3), "three.zip", few); }).contains("more than 2 members"));
}

TEST(Archive, TotalSizeCountsNestedArchives) {
  ArchiveLimits limits;
  limits.maxTotalSize = 10 << 20;
  limits.maxRatio = 1e9;
  ZipArchive inner(QByteArray(), ZipArchive::Mode::ReadWrite);
  inner.Add("a.bin", QByteArray(6 << 20, 'a'));
  ZipArchive outer(QByteArray(), ZipArchive::Mode::ReadWrite);
  outer.Add("inner.zip", inner.Commit());
  outer.Add("b.bin", QByteArray(5 << 20, 'b'));
  Archive archive(outer.Commit(), "outer.zip", limits);
  const std::unique_ptr<Archive> nested = archive.OpenNested(0);
  EXPECT_EQ(nested->Read(0).size(), 6 << 20);
  const QString message = messageOf([&] { archive.Read(1); });
  EXPECT_TRUE(message.contains("in total")) << message.toStdString();
}

TEST(Archive, DeepNestingFailsAtTheLimit) {
  QByteArray bytes = "G04 innermost*\nM02*\n";
  QString name = "board.gbr";
  for (int level = 1; level <= 20; ++level) {
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    zip.Add(name, bytes);
    bytes = zip.Commit();
    name = QStringLiteral("level%1.zip").arg(level);
  }
  std::vector<std::unique_ptr<Archive>> opened;
  opened.push_back(std::make_unique<Archive>(bytes, name));
  const QString message = messageOf([&] {
    while (opened.back()->Members()[0].name.endsWith(".zip"))
      opened.push_back(opened.back()->OpenNested(0));
  });
  EXPECT_TRUE(message.contains("nested deeper than the limit of 8 levels"))
      << message.toStdString();
  EXPECT_EQ(opened.size(), 9u);  // the outermost archive and eight levels inside it

  ArchiveLimits shallow;
  shallow.maxDepth = 25;
  opened.clear();
  opened.push_back(std::make_unique<Archive>(bytes, name, shallow));
  while (opened.back()->Members()[0].name.endsWith(".zip"))
    opened.push_back(opened.back()->OpenNested(0));
  EXPECT_EQ(opened.back()->Read(0), "G04 innermost*\nM02*\n");
}
