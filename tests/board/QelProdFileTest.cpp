/*
 * Tests product files, which are zip archives whose first three signature bytes are replaced by
 * "QEL", together with the qeltool program that reads them. The tests build a product in an
 * in-memory buffer, then check its bytes directly or hand them to ZipPeer, which restores the
 * signature and lets unzip and zipinfo judge the result. The calls under test change the passed
 * stream in place: writing and adding leave it marked, while reading leaves it as a plain zip, so
 * the order of calls and checks matters. The later tests share one small board, which goes through
 * a product file and back, or is saved to disk for qeltool to process.
 */
#include "board/QelProdFile.h"
#include "TestPaths.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "platform/ZipArchive.h"
#include "platform/ZipHelpers.h"
#include "platform/ZipSignature.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The size is passed because some cases hold a zero byte, as in "QEL\x00", where the conversion
// from a C string would stop at three bytes instead of four.
QByteArray bytesOf(const char* data, int size) {
  return QByteArray(data, size);
}

// Gives a stream that holds its own bytes, so a test can let a call change it and then look at
// data(). The default mode is read and write because the signature helpers patch the stream in
// place.
std::unique_ptr<QBuffer> bufferOf(const QByteArray& bytes,
                                  QIODevice::OpenMode mode = QIODevice::ReadWrite) {
  auto buffer = std::make_unique<QBuffer>();
  // The data has to be set before open(), since QBuffer ignores setData() while it is open.
  buffer->setData(bytes);
  buffer->open(mode);
  return buffer;
}

// Builds an archive with the zip layer alone, so the result keeps its "PK" signature and the
// member bytes go in exactly as given, without the CRLF handling that WriteProdFile gives its
// texts.
QByteArray plainZip(std::initializer_list<std::pair<const char*, QByteArray>> members) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const auto& [name, data] : members) zip.Add(QLatin1String(name), data);
  return zip.Commit();
}

// Runs a peer on the bytes saved as a file, after giving the zip signature back.
class ZipPeer {
public:
  // Both programs are needed: names() runs zipinfo, while the content and integrity checks run
  // unzip.
  bool available() const {
    return !QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("zipinfo")).isEmpty();
  }
  // Exit code and standard output.
  std::pair<int, QByteArray> run(const QString& program,
                                 QStringList args,
                                 QByteArray productFile,
                                 bool restore = true) {
    // The buffer works directly on productFile, so the restored signature is already in the bytes
    // written to disk below.
    QBuffer restored(&productFile);
    restored.open(QIODevice::ReadWrite);
    if (restore) RestoreZipSignature(restored);
    const QString path = fDir.filePath(QStringLiteral("product.zip"));
    // The same path serves every run of one peer; opening with WriteOnly truncates, so nothing of
    // an earlier product remains.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(productFile);
    // Closing flushes the file, which must happen before the other process opens it.
    file.close();
    // The archive path goes after a leading option and before any member names. {"-p",
    // "BoardSpecs.txt"} becomes {"-p", path, "BoardSpecs.txt"}, while an empty list becomes just
    // {path}.
    args.insert(args.size() > 0 && args.first().startsWith(u'-') ? 1 : 0, path);
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(-1));
    return {process.exitCode(), process.readAllStandardOutput()};
  }
  // With -1, zipinfo prints one bare name per line in archive order, so callers can compare the
  // order of members as well as their names.
  QStringList names(const QByteArray& productFile) {
    const auto [code, out] = run(QStringLiteral("zipinfo"), {QStringLiteral("-1")}, productFile);
    EXPECT_EQ(code, 0);
    return QString::fromLatin1(out).split(u'\n', Qt::SkipEmptyParts);
  }

private:
  QTemporaryDir fDir;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The signature helpers

TEST(ZipSignature, RestoreAndMark) {
  // clang-format off
  const struct { const char* name; QByteArray before; QByteArray restored; QByteArray marked; } cases[] = {
      {"LocalHeader",  bytesOf("QEL\x04zz", 6), bytesOf("PK\x03\x04zz", 6), bytesOf("QEL\x04zz", 6)},
      {"EmptyArchive", bytesOf("QEL\x06", 4),   bytesOf("PK\x05\x06", 4),   bytesOf("QEL\x06", 4)},
      {"Spanned",      bytesOf("QEL\x08", 4),   bytesOf("PK\x07\x08", 4),   bytesOf("QEL\x08", 4)},
      {"PlainZip",     bytesOf("PK\x03\x04", 4), bytesOf("PK\x03\x04", 4),  bytesOf("QEL\x04", 4)},
      {"ZeroFourth",   bytesOf("QEL\x00", 4),   bytesOf("PK\xff\x00", 4),   bytesOf("QEL\x00", 4)},
      {"ThreeBytes",   bytesOf("QEL", 3),       bytesOf("QEL", 3),          bytesOf("QEL", 3)},
      {"TwoBytes",     bytesOf("AB", 2),        bytesOf("AB", 2),           bytesOf("AB", 2)},
      {"Empty",        QByteArray(),            QByteArray(),               QByteArray()},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto restore = bufferOf(c.before);
    // Starting in the middle shows that the helper finds the signature by itself and does not
    // depend on where the caller left the stream.
    restore->seek(c.before.size() / 2);
    RestoreZipSignature(*restore);
    EXPECT_EQ(restore->data(), c.restored);
    EXPECT_EQ(restore->pos(), 0);

    // Marking starts from the restored bytes, so each case is also a round trip. "PlainZip" is the
    // one that ends differently from how it began, because it was never marked.
    auto mark = bufferOf(c.restored);
    mark->seek(c.restored.size());
    MarkQelSignature(*mark);
    EXPECT_EQ(mark->data(), c.marked);
    EXPECT_EQ(mark->pos(), 0);
  }
}

// A stream that cannot be written keeps its mark and raises no error, yet it is still rewound. A
// caller therefore cannot take the position as proof that the signature was restored.
TEST(ZipSignature, ReadOnlyStreamIsLeftAtZero) {
  auto stream = bufferOf(bytesOf("QEL\x04", 4), QIODevice::ReadOnly);
  stream->seek(2);
  RestoreZipSignature(*stream);
  EXPECT_EQ(stream->pos(), 0);
  EXPECT_EQ(stream->data(), bytesOf("QEL\x04", 4));
}

// ---------------------------------------------------------------------------------------------
// Text members

TEST(ProdFile, TextMembersEndEveryLineWithCrLf) {
  // clang-format off
  const struct { const char* name; QString text; QByteArray bytes; } cases[] = {
      {"NoLineEnd",        QStringLiteral("a"),            "a\r\n"},
      {"TrailingLf",       QStringLiteral("a\n"),          "a\r\n"},
      {"MixedLineEnds",    QStringLiteral("a\rb\nc\r\nd"), "a\r\nb\r\nc\r\nd\r\n"},
      {"EmptyLineKept",    QStringLiteral("a\n\nb"),       "a\r\n\r\nb\r\n"},
      {"EmptyLastLine",    QStringLiteral("a\n\n"),        "a\r\n\r\n"},
      {"AnsiNotUtf8",      QStringLiteral("\u00fc\u20ac"), "\xfc\x80\r\n"},
      {"Empty",            QString(),                      ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProdFileTextBytes(c.text), c.bytes);
  }
}

// ---------------------------------------------------------------------------------------------
// Writing, checked by unzip

TEST(ProdFile, WrittenFileIsMarkedAndListsCleanlyOnceRestored) {
  ZipPeer peer;
  if (!peer.available()) QEL_PEER_MISSING("unzip");
  // The four texts are positional: specs, publish info, panel report and file list. Their order
  // here decides both the member names and the order that names() returns below.
  const auto file = WriteProdFile(QByteArrayLiteral("BINQEL0008-board"),
                                  {QStringLiteral("Layers=4\nThickness=1.6"), QStringLiteral("pub"),
                                   QStringLiteral("report"), QStringLiteral("a.gbr\nb.drl")});
  const QByteArray bytes = file->data();
  EXPECT_EQ(bytes.left(4), bytesOf("QEL\x04", 4));
  EXPECT_EQ(file->pos(), 0);

  EXPECT_EQ(peer.names(bytes), (QStringList{"board.qel", "BoardSpecs.txt", "PublishInfo.txt",
                                            "PanelReport.txt", "files.txt"}));
  // The -t option makes unzip unpack each member and check its CRC, so exit code 0 covers the data
  // as well as the directory.
  EXPECT_EQ(peer.run(QStringLiteral("unzip"), {QStringLiteral("-tq")}, bytes).first, 0);
  EXPECT_EQ(peer.run(QStringLiteral("unzip"),
                     {QStringLiteral("-p"), QStringLiteral("BoardSpecs.txt")}, bytes)
                .second,
            QByteArray("Layers=4\r\nThickness=1.6\r\n"));
  // The board bytes must come back exactly, with no line end added, unlike the text members.
  EXPECT_EQ(
      peer.run(QStringLiteral("unzip"), {QStringLiteral("-p"), QStringLiteral("board.qel")}, bytes)
          .second,
      QByteArray("BINQEL0008-board"));
  // Deflated, as every member must be: "def" and the level in zipinfo's method column.
  const QByteArray listing = peer.run(QStringLiteral("zipinfo"), {}, bytes).second;
  EXPECT_EQ(listing.count(" def"), 5) << listing.toStdString();
  // Without its signature restored the peer refuses it: the mark is real.
  EXPECT_NE(peer.run(QStringLiteral("unzip"), {QStringLiteral("-tq")}, bytes, false).first, 0);
}

// Empty input leaves a member out instead of storing an empty one. Readers can thus tell a missing
// board by the absence of "board.qel".
TEST(ProdFile, OnlyTheMembersThatHaveContent) {
  ZipPeer peer;
  if (!peer.available()) QEL_PEER_MISSING("unzip");
  EXPECT_EQ(peer.names(WriteProdFile(QByteArrayLiteral("x"), {})->data()),
            QStringList{"board.qel"});
  // A board without layers writes no stream: the texts alone.
  const auto textsOnly = WriteProdFile({}, {QString(), QStringLiteral("a"), QString(), QString()});
  EXPECT_EQ(peer.names(textsOnly->data()), QStringList{"PublishInfo.txt"});
  EXPECT_EQ(peer.run(QStringLiteral("unzip"),
                     {QStringLiteral("-p"), QStringLiteral("PublishInfo.txt")}, textsOnly->data())
                .second,
            QByteArray("a\r\n"));
}

// Adding under an existing name replaces the old content and keeps no copy of it, in contrast to
// merging an archive, which renames the older member. The product must also be marked again after
// each call, since the second call starts from the output of the first.
TEST(ProdFile, AddingAFileTwiceLeavesOneMember) {
  ZipPeer peer;
  if (!peer.available()) QEL_PEER_MISSING("unzip");
  auto product = WriteProdFile(QByteArrayLiteral("board"), {QStringLiteral("specs"), {}, {}, {}});
  auto first = bufferOf("first");
  AddFileToZipArchive(*product, *first, QStringLiteral("notes.txt"));
  EXPECT_EQ(product->data().left(3), QByteArray("QEL"));
  auto second = bufferOf("second");
  AddFileToZipArchive(*product, *second, QStringLiteral("notes.txt"));
  EXPECT_EQ(product->data().left(3), QByteArray("QEL"));
  EXPECT_EQ(product->pos(), 0);
  EXPECT_EQ(peer.names(product->data()), (QStringList{"board.qel", "BoardSpecs.txt", "notes.txt"}));
  EXPECT_EQ(peer.run(QStringLiteral("unzip"), {QStringLiteral("-p"), QStringLiteral("notes.txt")},
                     product->data())
                .second,
            QByteArray("second"));

  // A plain archive comes back as a product file.
  auto plain = bufferOf(plainZip({{"a.txt", "a"}}));
  auto added = bufferOf("b");
  AddFileToZipArchive(*plain, *added, QStringLiteral("b.txt"));
  EXPECT_EQ(plain->data().left(4), bytesOf("QEL\x04", 4));
  EXPECT_EQ(peer.names(plain->data()), (QStringList{"a.txt", "b.txt"}));
}

// On failure the exception reaches the caller, but the stream has already been marked and, in the
// first case, rewound. The marking therefore cannot depend on the zip work succeeding.
TEST(ProdFile, StreamIsMarkedEvenWhenTheZipLayerFails) {
  auto notZip = bufferOf(QByteArrayLiteral("PK\x03\x04 this is no archive at all"));
  auto file = bufferOf("x");
  EXPECT_THROW(AddFileToZipArchive(*notZip, *file, QStringLiteral("x.txt")), EZipError);
  EXPECT_EQ(notZip->data().left(3), QByteArray("QEL"));
  EXPECT_EQ(notZip->pos(), 0);

  // The source is a good archive here, so the error comes from the target, which carries the mark
  // but has no readable zip behind it.
  auto source = bufferOf(plainZip({{"a.txt", "a"}}));
  auto broken = bufferOf(QByteArrayLiteral("QEL\x04 broken"));
  EXPECT_THROW(AddZipStreamToQelStream(*source, *broken), EZipError);
  EXPECT_EQ(broken->data().left(3), QByteArray("QEL"));
}

// On a name clash the incoming member takes the plain name and the older one moves to a versioned
// name, starting at ".v0".
TEST(ProdFile, MergingKeepsOlderMembersUnderVersionedNames) {
  ZipPeer peer;
  if (!peer.available()) QEL_PEER_MISSING("unzip");
  auto product =
      WriteProdFile(QByteArrayLiteral("board"), {QStringLiteral("old specs"), {}, {}, {}});
  auto archive = bufferOf(plainZip({{"BoardSpecs.txt", "new specs"}, {"extra.pdf", "%PDF"}}));
  AddZipStreamToQelStream(*archive, *product);
  EXPECT_EQ(product->data().left(4), bytesOf("QEL\x04", 4));
  const QStringList names = peer.names(product->data());
  // Two members of the product plus two of the archive make four, because the clash on
  // "BoardSpecs.txt" renames a member instead of dropping one. This is asserted so that a wrong
  // count prints the names and stops.
  ASSERT_EQ(names.size(), 4) << names.join(u' ').toStdString();
  EXPECT_TRUE(names.contains(QStringLiteral("BoardSpecs.txt")));
  EXPECT_TRUE(names.contains(QStringLiteral("extra.pdf")));
  QStringList versioned;
  for (const QString& n : names)
    if (IsVersionedFileName(n)) versioned << n;
  EXPECT_EQ(versioned, QStringList{"BoardSpecs.txt.v0"});
  // The line ends tell the two apart as well: the new text came from plainZip unchanged, while the
  // old one got its CRLF from WriteProdFile.
  EXPECT_EQ(peer.run(QStringLiteral("unzip"),
                     {QStringLiteral("-p"), QStringLiteral("BoardSpecs.txt")}, product->data())
                .second,
            QByteArray("new specs"));
  EXPECT_EQ(peer.run(QStringLiteral("unzip"),
                     {QStringLiteral("-p"), QStringLiteral("BoardSpecs.txt.v0")}, product->data())
                .second,
            QByteArray("old specs\r\n"));
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST(ProdFile, ReadingTheBoardMemberLeavesAPlainArchive) {
  auto product = WriteProdFile(QByteArrayLiteral("BINQEL0008"), {QStringLiteral("s"), {}, {}, {}});
  const auto board = ReadProdFileBoardStream(*product);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->data(), QByteArray("BINQEL0008"));
  EXPECT_EQ(board->pos(), 0);
  EXPECT_EQ(product->data().left(4), bytesOf("PK\x03\x04", 4));

  auto layerless = WriteProdFile({}, {QStringLiteral("s"), {}, {}, {}});
  EXPECT_EQ(ReadProdFileBoardStream(*layerless), nullptr);

  auto garbage = bufferOf(QByteArrayLiteral("QEL\x04 garbage"));
  EXPECT_THROW(ReadProdFileBoardStream(*garbage), EZipError);
}

// ---------------------------------------------------------------------------------------------
// Boards in product files

namespace {

// A board with a round pad on copper top and a hole on the through drill layer.
std::unique_ptr<TQelBoard> smallBoard() {
  auto board = std::make_unique<TQelBoard>(true);
  // The order fixes the indexes used below and in the tests: layer 1280 is item 0 and layer 766 is
  // item 1. Each layer needs set 0 before a feature can be added to it.
  for (int32_t id : {1280, 766}) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    layer->AddSetItem(0);
    board->AddLayerItem(std::move(layer), QString());
  }
  TQelLayerItem& copper = *board->Step()->FLayers.GetItem(0);
  // AddShape takes ownership and returns an index, so the shape is fetched back from the layer to
  // get the pointer that the pad refers to. The shape has to be in the layer before the feature is
  // made.
  TQelShape* round = copper.FShapes.GetItem(
      copper.AddShape(std::make_unique<TQelShBasic>(1000000, ShRound, 0.0f)));
  copper.FSets.GetItem(0)->AddFeature(
      std::make_unique<TQelFePadItem>(TQelPoint(5000000, 5000000), round));
  TQelLayerItem& drill = *board->Step()->FLayers.GetItem(1);
  TQelShape* tool =
      drill.FShapes.GetItem(drill.AddShape(std::make_unique<TQelShDrillTool>(800000, true)));
  drill.FSets.GetItem(0)->AddFeature(
      std::make_unique<TQelFeHoleItem>(TQelPoint(1000000, 2000000), tool, true));
  return board;
}

}  // namespace

// The history entry goes to the list passed in, or to the board's own list when none is passed.
TEST(ProdFile, BoardGoesThroughAProductFile) {
  auto board = smallBoard();
  TQelChangeDefList changes;
  auto product = WriteToZipArchive(*board, changes, csSave, QStringLiteral("Layers=2"), {}, {}, {});
  ASSERT_EQ(changes.Count(), 1);
  EXPECT_EQ(changes.GetItem(0)->Style(), csSave);
  EXPECT_EQ(changes.GetItem(0)->Summary(), QStringLiteral("Product file saved"));
  WriteToZipArchive(*board, changes, csCache, {}, {}, {}, {});
  EXPECT_EQ(changes.Count(), 2);  // one entry per write
  WriteToZipArchive(*board, csSave, {}, {}, {}, {});  // the board's own history
  // A count of one also shows that the two earlier writes, which were given a separate list, left
  // the board's own history alone.
  ASSERT_EQ(board->Changes().Count(), 1);
  EXPECT_EQ(board->Changes().GetItem(0)->Style(), csSave);

  EXPECT_EQ(product->data().left(4), bytesOf("QEL\x04", 4));
  QString reason;
  const auto read = CreateFromProdFile(*product, &reason);
  ASSERT_NE(read, nullptr) << reason.toStdString();
  EXPECT_EQ(product->data().left(4), bytesOf("PK\x03\x04", 4));
  const TQelListLayer& layers = read->Step()->FLayers;
  ASSERT_EQ(layers.Count(), 2);
  EXPECT_EQ(layers.GetItem(0)->LayerID(), 1280);
  EXPECT_EQ(layers.GetItem(1)->LayerID(), 766);
  EXPECT_EQ(layers.GetItem(1)->FeatureCount(), 1);
  // The bound box is calculated on reading, shape sizes included: the pad's 1 mm and the hole's
  // 0.8.
  EXPECT_EQ(read->Step()->BoundBox(), TQelBox(600000, 1600000, 5500000, 5500000));
}

// A product written from a stand-in board (a pruned or prepared copy) with the live board's history:
// the file carries that history and the new entry, and the stand-in keeps none of it.
TEST(ProdFile, HistoryGivenForAStandInBoardIsTheOneStored) {
  auto live = smallBoard();
  live->Changes().Add(std::make_unique<TQelChangeDef>(csUser, QStringLiteral("Pads moved"), QString()));
  TQelBoard holder(false);
  // The holder gets a clone of the step, so the live board keeps its own.
  holder.SetStep(live->Step()->Clone());
  for (const TQelChangeStyle style : {csSave, csCache}) {
    SCOPED_TRACE(int(style));
    auto product = WriteToZipArchive(holder, live->Changes(), style, {}, {}, {}, {});
    const auto read = CreateFromProdFile(*product);
    ASSERT_NE(read, nullptr);
    const TQelChangeDefList& stored = read->Changes();
    // Equal counts mean that the new entry is added to the live history before the history is
    // stored. The first pass has two entries on both sides, the second three.
    ASSERT_EQ(stored.Count(), live->Changes().Count());
    EXPECT_EQ(stored.GetItem(0)->Style(), csUser);
    EXPECT_EQ(stored.GetItem(0)->Summary(), QStringLiteral("Pads moved"));
    EXPECT_EQ(stored.GetItem(stored.Count() - 1)->Style(), style);
    EXPECT_EQ(holder.Changes().Count(), 0);
  }
  EXPECT_EQ(live->Changes().Count(), 3);
}

// Unlike ReadProdFileBoardStream, CreateFromProdFile turns every failure here into a null result:
// no board member, an unreadable archive, and a member that holds only the start of a stream. The
// reason is optional, as the last call shows by leaving it out.
TEST(ProdFile, NoBoardFromFilesWithoutOne) {
  TQelBoard layerless(true);
  TQelChangeDefList changes;
  auto product =
      WriteToZipArchive(layerless, changes, csSave, QStringLiteral("Layers=2"), {}, {}, {});
  QString reason;
  EXPECT_EQ(CreateFromProdFile(*product, &reason), nullptr);
  EXPECT_FALSE(reason.isEmpty());

  auto damaged = bufferOf(QByteArrayLiteral("QEL\x04 not an archive"));
  // Cleared so that the text checked below can only come from the second call.
  reason.clear();
  EXPECT_EQ(CreateFromProdFile(*damaged, &reason), nullptr);
  EXPECT_FALSE(reason.isEmpty());

  // A "board.qel" that is no board stream.
  auto bogus = WriteProdFile(QByteArrayLiteral("BINQEL0008"), {});
  EXPECT_EQ(CreateFromProdFile(*bogus), nullptr);
}

// ---------------------------------------------------------------------------------------------
// qeltool on our own product files and streams

namespace {

struct ToolRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// Waits without a time limit and keeps both output streams, so that a failed check can print what
// the program said. The checks are EXPECT ones because gtest's ASSERT macros need a function that
// returns void.
ToolRun runProgram(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  EXPECT_TRUE(process.waitForFinished(-1)) << program.toStdString() << " did not end";
  // Checked apart from the exit code, because QProcess gives no valid exit code for a program that
  // crashed.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString() << " crashed";
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

ToolRun qeltool(const QStringList& args) {
  return runProgram(qeltoolPath(), args);
}

// The file is flushed and closed when it goes out of scope, so its bytes are on disk before
// qeltool is started.
void save(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

// Gives each test a fresh directory with the same board in two forms, a product file and a bare
// board stream, so that one set of checks can run on both. The directory is removed together with
// the fixture.
class QeltoolOnBoards : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    auto board = smallBoard();
    TQelChangeDefList changes;
    fProduct = fDir.filePath(QStringLiteral("board.zip"));
    save(
        fProduct,
        WriteToZipArchive(*board, changes, csSave, QStringLiteral("Layers=2"), {}, {}, {})->data());
    fStream = fDir.filePath(QStringLiteral("board.qel"));
    QByteArray stream;
    QBuffer buffer(&stream);
    buffer.open(QIODevice::WriteOnly);
    // The stream is written with the board's own history, which is still empty because the product
    // above recorded its entry in the separate list. The two inputs hold the same layers but not
    // the same history.
    board->WriteToStream(buffer);
    save(fStream, stream);
  }

  QTemporaryDir fDir;
  QString fProduct;
  QString fStream;
};

TEST_F(QeltoolOnBoards, SvgIsWellFormedAndRenders) {
  for (const QString& input : {fProduct, fStream}) {
    SCOPED_TRACE(input.toStdString());
    const QString svg = fDir.filePath(QStringLiteral("b.svg"));
    const ToolRun run = qeltool({QStringLiteral("svg"), input, QStringLiteral("-o"), svg});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // The outside checkers run only if peerPresent reports them; the checks on qeltool itself run
    // either way.
    if (peerPresent(QStringLiteral("xmllint"))) {
      const ToolRun lint = runProgram(xmllint, {QStringLiteral("--noout"), svg});
      EXPECT_EQ(lint.exitCode, 0) << lint.err.toStdString();
    }
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (peerPresent(QStringLiteral("rsvg-convert"))) {
      const ToolRun render =
          runProgram(rsvg, {svg, QStringLiteral("-o"), fDir.filePath(QStringLiteral("b.png"))});
      EXPECT_EQ(render.exitCode, 0) << render.err.toStdString();
    }
    // Without -o the drawing goes to standard output, where it can be searched. Layer 766 holds
    // just the drilled hole, hence the circle.
    const ToolRun layer =
        qeltool({QStringLiteral("svg"), input, QStringLiteral("--layer"), QStringLiteral("766")});
    EXPECT_EQ(layer.exitCode, 0) << layer.err.toStdString();
    EXPECT_TRUE(layer.out.contains(QLatin1String("<circle "))) << layer.out.toStdString();
    EXPECT_FALSE(layer.out.contains(QLatin1String("<rect ")));  // the copper pad is not on it
  }
  // The exit codes differ by cause: 1 when the requested layer is not on the board, 2 when the
  // command line lacks its input.
  EXPECT_EQ(
      qeltool({QStringLiteral("svg"), fStream, QStringLiteral("--layer"), QStringLiteral("1281")})
          .exitCode,
      1);
  EXPECT_EQ(qeltool({QStringLiteral("svg")}).exitCode, 2);
}

TEST_F(QeltoolOnBoards, RoundtripComparesTheRewrite) {
  for (const QString& input : {fProduct, fStream}) {
    SCOPED_TRACE(input.toStdString());
    const ToolRun run = qeltool({QStringLiteral("roundtrip"), input});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QLatin1String("rewrite: identical to the input")))
        << run.out.toStdString();
  }
  // A changed byte in a current stream must be found (the comparison can fail).
  QFile file(fStream);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  file.close();
  bytes.append('\0');  // trailing bytes a reader ignores are not written back
  const QString changed = fDir.filePath(QStringLiteral("changed.qel"));
  save(changed, bytes);
  // The rewrite comes out one byte shorter than this input, so the tool must report a difference
  // and return 1 instead of 0.
  const ToolRun run = qeltool({QStringLiteral("roundtrip"), changed});
  EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QLatin1String("differs from the input"))) << run.out.toStdString();
}

TEST_F(QeltoolOnBoards, DumpShowsTheTree) {
  const ToolRun run = qeltool({QStringLiteral("dump"), fProduct});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
  // Board, step and two layers make at least four lines. The check must stop the test on failure,
  // since the lines are indexed next.
  ASSERT_GE(lines.size(), 4) << run.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QLatin1String("TQelBoard"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QLatin1String("  TQelStepItem"))) << lines[1].toStdString();
  // The indent shows the depth, two spaces per level, and the leading line break in the pattern
  // ties the layer to exactly the third level. The counts match smallBoard: one shape, one set and
  // one feature on each layer.
  EXPECT_TRUE(run.out.contains(
      QRegularExpression(QStringLiteral("\n    Layer 1280 .*: 1 apertures, 1 sets, 1 features\n"))))
      << run.out.toStdString();
  EXPECT_TRUE(run.out.contains(
      QRegularExpression(QStringLiteral("\n    Layer 766 .*: 1 apertures, 1 sets, 1 features\n"))));
  EXPECT_TRUE(run.out.contains(QLatin1String("TQelFeHoleItem"))) << run.out.toStdString();
  // The summary leaves out the single features, which the full dump above does list.
  const ToolRun summary = qeltool({QStringLiteral("dump"), fProduct, QStringLiteral("--summary")});
  EXPECT_FALSE(summary.out.contains(QLatin1String("TQelFeHoleItem")));
  EXPECT_EQ(
      qeltool({QStringLiteral("dump"), fDir.filePath(QStringLiteral("missing.qel"))}).exitCode, 1);
}
