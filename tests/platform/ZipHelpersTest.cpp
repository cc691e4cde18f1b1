/*
 * Checks the zip helpers on archives built in memory. The tests that rewrite an archive make a
 * buffer with zipStream, pass it to a helper that changes it in place, then parse the bytes again
 * through ZipArchive to compare the names and their order. As zipStream derives a member's content
 * from its name, reading a member back tells whether it was moved, renamed or replaced. The tests
 * share no state, so they can run in any order.
 */
#include "platform/ZipHelpers.h"

#include "platform/Archive.h"
#include "platform/ArchivePeers.h"
#include "TestPaths.h"
#include "platform/ZipBombs.h"
#include "platform/ZipArchive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <memory>

namespace {

// The bytes are set before the buffer is opened, because QBuffer ignores setData while open. It is
// opened for reading and writing since helpers rewrite it in place, and it starts at position 0.
std::unique_ptr<QBuffer> stream(const QByteArray& bytes) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadWrite);
  return buffer;
}

// An archive whose member n holds the name repeated, so content shows where a member went.
std::unique_ptr<QBuffer> zipStream(const QStringList& names) {
  // Starts from no bytes, so the archive holds just the names given, in the order given; Commit
  // returns the finished file.
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const QString& name : names) zip.Add(name, name.toUtf8().repeated(50));
  return stream(zip.Commit());
}

// Parses the buffer's whole data, so its position neither matters nor moves, and a test can still
// check pos() afterwards.
QStringList namesIn(QBuffer& buffer) {
  return ZipArchive(buffer.data()).Names();
}
QByteArray memberOf(QBuffer& buffer, const QString& name) {
  return ZipArchive(buffer.data()).Read(name);
}
// What zipStream stored for this name, for example 50 letters for "a". After a rename, pass the
// old name, since the content keeps it.
QByteArray contentOf(const QString& name) {
  return name.toUtf8().repeated(50);
}

}  // namespace

TEST(ZipHelpers, IsVersionedFileName) {
  // clang-format off
  const struct { const char* name; bool versioned; } kCases[] = {
      {"board.qel.v0",        true},
      {"top.gbr.v12",         true},
      {"top.v",               false},  // no number
      {"top.vx",              false},
      {"top.v1x",             false},  // the whole extension must be the number
      {"top.gbr",             false},
      {"v1",                  false},  // no dot
      {"archive.v1/file.txt", false},  // the last dot decides
      {"top.V1",              false},
      {"top.v99999999999",    false},  // not an integer any more
  };
  // clang-format on
  for (const auto& c : kCases) EXPECT_EQ(IsVersionedFileName(c.name), c.versioned) << c.name;
}

TEST(ZipHelpers, ReadEntryAndExtractFileGiveNewStreamsAtZero) {
  const auto zip = zipStream({"a.txt", "b.txt"});
  const ZipArchive archive(zip->data());
  // Members are addressed by index from zero, so 1 is the second name given to zipStream, b.txt.
  const std::unique_ptr<QBuffer> entry = ZipReadEntry(archive, 1);
  EXPECT_EQ(entry->pos(), 0);
  EXPECT_EQ(entry->readAll(), contentOf("b.txt"));
  EXPECT_TRUE(entry->isWritable());

  // Extraction must not depend on where the stream stands, so it is moved off the start first.
  zip->seek(5);
  const std::unique_ptr<QBuffer> extracted = ZipExtractFile(*zip, "a.txt");
  ASSERT_TRUE(extracted);
  EXPECT_EQ(extracted->pos(), 0);
  EXPECT_EQ(extracted->data(), contentOf("a.txt"));
  // A name that is not in the archive gives a null pointer, not an exception; so does an empty
  // stream, which is not a zip at all.
  EXPECT_FALSE(ZipExtractFile(*zip, "c.txt"));
  EXPECT_FALSE(ZipExtractFile(*stream({}), "a.txt"));
}

TEST(ZipHelpers, ReadEntryAndExtractFileRefuseAMemberBeyondTheArchiveLimits) {
  // A product file from the server is anybody's upload: 300 MiB of zeros packed in 300 KB.
  const int64_t limit = CamArchiveLimits().maxMemberSize;
  // Both the content and the size stated in the header exceed the limit, by at least 44 MiB.
  const QByteArray bomb = zeroBomb(limit + (int64_t{44} << 20), limit + (int64_t{44} << 20), "board.qel");
  // Passes only if the read throws EZipError with a message naming the member. The return in the
  // handler skips the failure below, which is reached when nothing was thrown.
  const auto refuses = [](const std::function<void()>& read) {
    try {
      read();
    } catch (const EZipError& e) {
      EXPECT_TRUE(e.Message().contains("\"board.qel\" is too large")) << e.Message().toStdString();
      return;
    }
    ADD_FAILURE() << "the member was unpacked";
  };
  // Both ways in are tried, by index and by name. The archive is opened inside the lambda, so a
  // refusal while opening counts as well.
  refuses([&] { ZipReadEntry(ZipArchive(bomb), 0); });
  refuses([&] { ZipExtractFile(*stream(bomb), "board.qel"); });
}

// Flags match members by position: {false, true, false, true} removes b and d and leaves a and c.
// A list that is too short or too long removes nothing, even when all its flags are true.
TEST(ZipHelpers, DeleteMarkedOnlyWithOneFlagPerMember) {
  const QStringList names{"a", "b", "c", "d"};
  // clang-format off
  const struct { const char* name; QList<bool> flags; QStringList left; } kCases[] = {
      {"SomeMarked",   {false, true, false, true}, {"a", "c"}},
      {"AllMarked",    {true, true, true, true},   {}},
      {"NoneMarked",   {false, false, false, false}, names},
      {"TooFewFlags",  {true, true, true},         names},
      {"TooManyFlags", {true, true, true, true, true}, names},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto zip = zipStream(names);
    zip->seek(10);
    ZipDeleteMarked(c.flags, *zip);
    EXPECT_EQ(zip->pos(), 0);
    // With no member left the stream has no bytes at all, not even the end record of an empty zip,
    // so there is no archive to parse.
    if (c.left.isEmpty()) {
      EXPECT_EQ(zip->size(), 0);
      continue;
    }
    EXPECT_EQ(namesIn(*zip), c.left);
    for (const QString& name : c.left) EXPECT_EQ(memberOf(*zip, name), contentOf(name));
  }
}

TEST(ZipHelpers, DeleteFilesIgnoresAbsentNamesAndEmptyStreams) {
  const auto zip = zipStream({"board.qel", "PanelReport.txt", "PanelDrawing.pdf", "files.txt"});
  // StackupDrawing.pdf is not in the archive; its absence must not stop the names around it from
  // being deleted.
  ZipDeleteFiles({"PanelReport.txt", "StackupDrawing.pdf", "PanelDrawing.pdf"}, *zip);
  EXPECT_EQ(namesIn(*zip), (QStringList{"board.qel", "files.txt"}));
  ZipDeleteFiles({"board.QEL"}, *zip);  // names are exact
  EXPECT_EQ(namesIn(*zip).size(), 2);

  const auto empty = stream({});
  ZipDeleteFiles({"board.qel"}, *empty);
  EXPECT_EQ(empty->size(), 0);
}

TEST(ZipHelpers, ReplaceFileKeepsOneMemberOfTheName) {
  const auto zip = zipStream({"board.qel", "BoardSpecs.txt", "files.txt"});
  const auto data = stream("Layers=6\r\n");
  data->seek(4);  // the whole stream goes in, wherever it stands
  ZipReplaceFile(*zip, *data, "BoardSpecs.txt");
  // The second call must replace the member that the first one added, so the names stay at three.
  // The replaced member also moves from the middle to the end.
  ZipReplaceFile(*zip, *data, "BoardSpecs.txt");
  EXPECT_EQ(zip->pos(), 0);
  EXPECT_EQ(namesIn(*zip), (QStringList{"board.qel", "files.txt", "BoardSpecs.txt"}));
  EXPECT_EQ(memberOf(*zip, "BoardSpecs.txt"), "Layers=6\r\n");

  const auto empty = stream({});
  // An empty destination becomes a new archive with this one member.
  ZipReplaceFile(*empty, *data, "StackupDrawing.pdf");
  EXPECT_EQ(namesIn(*empty), QStringList{"StackupDrawing.pdf"});
}

TEST(ZipHelpers, RenameFileReportsAbsentMembers) {
  const auto zip = zipStream({"1000-top.gbr", "1000-bot.gbr"});
  EXPECT_TRUE(ZipRenameFile("1000-bot.gbr", "2000-bot.gbr", *zip));
  // The first rename used up the old name, so this one finds nothing and returns false.
  EXPECT_FALSE(ZipRenameFile("1000-bot.gbr", "3000-bot.gbr", *zip));
  EXPECT_EQ(namesIn(*zip), (QStringList{"1000-top.gbr", "2000-bot.gbr"}));
  EXPECT_EQ(memberOf(*zip, "2000-bot.gbr"), contentOf("1000-bot.gbr"));
  // A new name that is already taken throws, where an absent old name merely returns false;
  // callers must handle both.
  EXPECT_THROW(ZipRenameFile("1000-top.gbr", "2000-bot.gbr", *zip), EZipError);
  EXPECT_FALSE(ZipRenameFile("a", "b", *stream({})));
}

TEST(ZipHelpers, MergeAllKeepsOlderCopiesUnderVersionedNames) {
  const auto dest = zipStream({"board.qel", "BoardSpecs.txt"});
  const auto source = zipStream({"BoardSpecs.txt", "top.gbr"});
  // The first merge renames BoardSpecs.txt to .v0 in its place and appends the two source members.
  // The second finds both names present: BoardSpecs.txt becomes .v1, as .v0 is taken, and top.gbr
  // becomes .v0.
  ZipMergeAll(source.get(), dest.get());
  ZipMergeAll(source.get(), dest.get());
  EXPECT_EQ(dest->pos(), 0);
  const QStringList expected{"board.qel",  "BoardSpecs.txt.v0", "BoardSpecs.txt.v1",
                             "top.gbr.v0", "BoardSpecs.txt",    "top.gbr"};
  EXPECT_EQ(namesIn(*dest), expected);
  for (const QString& name : expected) EXPECT_EQ(IsVersionedFileName(name), name.contains(".v"));

  // Where the peer is used, unzip tests the merged file independently of ZipArchive; exit code 0
  // means it found no errors.
  if (usePeer("unzip")) {
    QTemporaryDir dir;
    writeTestFile(dir.filePath("merged.zip"), dest->data());
    EXPECT_EQ(runPeer("unzip", {"-tq", dir.filePath("merged.zip")}).exitCode, 0);
  }

  // Missing or empty streams: nothing happens; an empty destination takes every member.
  const QByteArray before = dest->data();
  ZipMergeAll(nullptr, dest.get());
  ZipMergeAll(stream({}).get(), dest.get());
  ZipMergeAll(source.get(), nullptr);
  EXPECT_EQ(dest->data(), before);
  const auto empty = stream({});
  ZipMergeAll(source.get(), empty.get());
  EXPECT_EQ(namesIn(*empty), (QStringList{"BoardSpecs.txt", "top.gbr"}));
}

TEST(ZipHelpers, VersionExistingTakesTheFirstFreeNumber) {
  const auto zip = zipStream({"N-cmt.gbr", "N-cmt.gbr.v0", "BoardSpecs.txt"});
  // .v0 is taken, so the member becomes .v1 and keeps its place at the front. The call for an
  // absent name changes nothing.
  ZipVersionExisting("N-cmt.gbr", *zip);
  ZipVersionExisting("absent.gbr", *zip);
  EXPECT_EQ(namesIn(*zip), (QStringList{"N-cmt.gbr.v1", "N-cmt.gbr.v0", "BoardSpecs.txt"}));
  EXPECT_EQ(memberOf(*zip, "N-cmt.gbr.v1"), contentOf("N-cmt.gbr"));
  ZipVersionExisting("x", *stream({}));  // an empty stream is left alone
}

// The lengths are passed explicitly because the literals contain a zero byte, which would end a
// plain C string. ThirdByte differs from Jfif in one byte only, so the first two bytes are not
// enough to pass.
TEST(ZipHelpers, IsJpegStream) {
  // clang-format off
  const struct { const char* name; QByteArray bytes; bool jpeg; } kCases[] = {
      {"Jfif",       QByteArray("\xFF\xD8\xFF\xE0\x00\x10J", 7),  true},
      {"SixBytes",   QByteArray("\xFF\xD8\xFF\xE0\x00\x10", 6),   false},  // must be longer than 6
      {"Png",        QByteArray("\x89PNG\r\n\x1a\n", 8),           false},
      {"ThirdByte",  QByteArray("\xFF\xD8\xFE\xE0\x00\x10J", 7),  false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto s = stream(c.bytes);
    // The check must look at the start of the stream wherever it stands, and it leaves the
    // position at 0, not back at 3.
    s->seek(3);
    EXPECT_EQ(IsJpegStream(*s), c.jpeg);
    EXPECT_EQ(s->pos(), 0);
  }
}
