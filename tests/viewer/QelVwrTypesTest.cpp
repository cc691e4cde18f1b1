/*
 * Checks TZipStream, which reads a zip archive held in memory, against packages that
 * viewertest::package builds from name and content pairs. The tests look members up by index and
 * by name, tell internal files from the user's, pick a free name for a replaced file and compare
 * the listing with the unzip tool. Bytes that are no zip have to fail in the constructor, whereas
 * an oversized member fails only when it is extracted. No test shares state with another.
 */
#include "viewer/QelVwrTypes.h"

#include "PeerRequired.h"
#include "ViewerTestKit.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <utility>
#include <vector>

using viewertest::package;

namespace {

// Member order matters: the tests address layout.pdf as index 3 and layout.pdf.v0 as index 5, and
// expect a count of 6. A member added in the middle would shift those indexes.
QByteArray productPackage() {
  return package({{"board.qel", "BINQEL0008"},
                  {"files.txt", "layout.pdf\r\n"},
                  {"BoardSpecs.txt", "ProductTypeID=1\r\n"},
                  {"layout.pdf", "%PDF-1.4 new"},
                  {"top.gbr", "G04 top*\nM02*\n"},
                  {"layout.pdf.v0", "%PDF-1.4 old"}});
}

TEST(TZipStream, ListsExtractsAndTellsTheUsersDocuments) {
  const TZipStream zip(productPackage());
  ASSERT_EQ(zip.Count(), 6);
  EXPECT_EQ(zip.FileName(3), "layout.pdf");
  // Names come in package order, each ended by CRLF. BoardSpecs.txt, top.gbr and the older copy
  // layout.pdf.v0 are left out.
  EXPECT_EQ(zip.UserFiles(), "board.qel\r\nfiles.txt\r\nlayout.pdf\r\n");
  // Two extractions are independent streams at position 0 holding only their member.
  auto a = zip.FilesByName("layout.pdf");
  auto b = zip.Files(5);
  // Stops the test here on a null stream, since both pointers are dereferenced below.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->pos(), 0);
  EXPECT_EQ(a->readAll(), "%PDF-1.4 new");
  EXPECT_EQ(b->data(), "%PDF-1.4 old");
  EXPECT_EQ(zip.Files(-1), nullptr);
  EXPECT_EQ(zip.Files(zip.Count()), nullptr);
  EXPECT_EQ(zip.FilesByName("missing.pdf"), nullptr);
  // An index out of range throws for a name, while Files returns null for the same index.
  EXPECT_THROW(zip.FileName(6), EListError);
}

TEST(TZipStream, ExactNameWinsThenAnyCase) {
  const TZipStream zip(package({{"Readme.TXT", "upper"}, {"readme.txt", "lower"}}));
  EXPECT_EQ(zip.FilesByName("readme.txt")->data(), "lower");
  EXPECT_EQ(zip.FilesByName("Readme.TXT")->data(), "upper");
  EXPECT_EQ(zip.FilesByName("README.txt")->data(), "upper");  // the first without regard to case
  EXPECT_TRUE(zip.FileExists("README.TXT"));
  // The whole name has to match, extension included.
  EXPECT_FALSE(zip.FileExists("readme"));
}

TEST(TZipStream, RefusesWhatIsNoZipWithAClearError) {
  // clang-format off
  const struct { const char* name; QByteArray bytes; } cases[] = {
      {"Empty",          ""},
      {"Text",           "G04 not a zip*\nM02*\n"},
      {"ProductMagic",   "QEL\x04" + productPackage().mid(4)},  // signature not restored
      {"TruncatedZip",   productPackage().left(40)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TZipStream zip(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const EZipError& e) {
      // Only EZipError is caught, so an exception of another type still fails the test.
      EXPECT_FALSE(e.Message().isEmpty());
    }
  }
}

TEST(TZipStream, RefusesAMemberAboveTheLimitBeforeReadingIt) {
  QByteArray bytes = package({{"small.txt", "ok"}, {"bomb.bin", QByteArray(1000, 'x')}});
  // The central directory claims 3.9 GB for the second member.
  const qsizetype dir = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
  ASSERT_GT(dir, 0);
  const char huge[4] = {'\x00', '\x00', '\x00', '\xF0'};
  // Offset 24 of a central directory entry holds the uncompressed size, little-endian, so these
  // bytes read as 0xF0000000. The length is passed because the array contains zero bytes and has
  // no terminator.
  bytes.replace(dir + 24, 4, huge, 4);
  const TZipStream zip(bytes);
  // The false size must not spoil the rest of the package: the constructor accepts it and the
  // other member still reads.
  EXPECT_EQ(zip.FilesByName("small.txt")->data(), "ok");
  EXPECT_THROW(zip.FilesByName("bomb.bin"), EZipError);
}

TEST(TZipStream, InternalNames) {
  // clang-format off
  const struct { const char* name; bool dwg; bool intern; } cases[] = {
      {"BoardSpecs.txt",             false, true},
      {"sub/fresedim.txt",           false, true},
      {"order.mos",                  false, true},
      {"Transcode Report.txt",       false, true},
      {"PanelReport.txt",            false, false},
      {"PanelReport.txt",            true,  true},
      {"PanelReport.txt.v0",         false, true},   // an older copy is always internal
      {"StackupDrawing.pdf",         false, false},
      {"StackupDrawing.pdf",         true,  true},
      {"layout.pdf",                 true,  false},
      {"board.qel",                  false, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.dwg ? " dwg" : ""));
    EXPECT_EQ(TZipStream::IsInternFile(c.name, c.dwg), c.intern);
  }
}

// In the last case a single pass in list order would meet a.txt last and stop at a.txt.v0, which
// is already taken. Only further passes reach v1 and then v2.
TEST(TZipStream, ReplacedFileNameFindsTheFirstFreeVersion) {
  // clang-format off
  const struct { std::vector<QString> members; QString expected; } cases[] = {
      {{"a.txt", "a.txt.v0"},             "a.txt.v1"},
      {{"a.txt", "a.txt.v1"},             "a.txt.v0"},
      {{"b.txt"},                         "a.txt"},
      {{"a.txt.v1", "a.txt.v0", "a.txt"}, "a.txt.v2"},  // the search passes again after a change
  };
  // clang-format on
  for (const auto& c : cases) {
    std::vector<std::pair<QString, QByteArray>> members;
    for (const QString& m : c.members) members.emplace_back(m, "x");
    EXPECT_EQ(TZipStream(package(members)).ReplacedFileName("a.txt"), c.expected);
  }
}

TEST(TZipStream, NamesAgreeWithUnzip) {
  const QString unzip = QStandardPaths::findExecutable("unzip");
  if (unzip.isEmpty()) QEL_PEER_MISSING("unzip");
  const QByteArray bytes = productPackage();
  QTemporaryDir dir;
  QFile f(dir.filePath("p.zip"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  // Closing flushes the buffered bytes, so unzip sees the complete file.
  f.close();
  QProcess p;
  p.start(unzip, {"-Z1", f.fileName()});  // one name a line, in directory order
  ASSERT_TRUE(p.waitForFinished(-1));
  const QStringList names = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  const TZipStream zip(bytes);
  // Equal sizes are required before the loop, which indexes names by the zip's count.
  ASSERT_EQ(names.size(), zip.Count());
  for (int i = 0; i < zip.Count(); ++i) EXPECT_EQ(names[i], zip.FileName(i));
}

}  // namespace
