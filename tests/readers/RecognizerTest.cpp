/*
 * Exercises the recognition of file types by content: samples built in memory, archives written by
 * other programs, and a directory tree of real files go through the recognizer, and the kind it
 * returns is compared with a table. In-memory samples pass through typeOf, which also checks where
 * the stream is left; most comparisons go by display name, so a failure prints words instead of
 * ordinals. The archive tests share one temporary directory that a script fills once before they
 * run. The corpus tests take their expectation from a file's name and their result from its
 * content, with a list of exceptions consulted first. The two functions that read Gerber
 * attributes are tested apart, because they leave the stream at different positions.
 */
#include "readers/Recognizer.h"
#include "TestPaths.h"

#include "platform/Exception.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// Readable failure output.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

// Runs the recognizer over bytes held in memory. With probe false an archive is judged by its own
// signature; with probe true its members may refine the kind, within limits. The position check is
// a non-fatal EXPECT, so the type is still returned and the caller's comparison runs too.
TFileType typeOf(const QByteArray& bytes,
                 bool probe = true,
                 const ArchiveProbeLimits& limits = ArchiveProbeLimits()) {
  // QBuffer works on a non-const array it does not own, so the const argument is copied into a
  // local that outlives the buffer.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  buffer.seek(copy.size() / 2);  // recognition starts from the beginning wherever the stream stands
  const TFileType type = RecognizeFileType(buffer, probe, limits);
  EXPECT_EQ(buffer.pos(), 0) << "the stream is left at position 0";
  return type;
}

// Comparing names makes gtest print "Drill" instead of 4. Ordinals 9 and 30 share the name
// "Other", so a comparison by name treats those two as equal.
QString nameOf(TFileType t) {
  return FileTypeName(t);
}

// Padding that keeps short samples above the signature tests' size thresholds.
QByteArray padded(QByteArray head, int size = 100) {
  // A head already as long as size is returned unchanged, because the count is clamped at 0. "BM"
  // gets 98 filler bytes to reach the default 100.
  head.append(QByteArray(std::max<qsizetype>(0, size - head.size()), 'x'));
  return head;
}

// A compound file header: sector shift at 30, first directory sector at 48, directory entries of
// 128 bytes with UTF-16 names.
QByteArray compoundFile(int shift, int32_t dirSector, const QStringList& names) {
  // Everything not set below stays zero, including the length and type fields of the directory
  // entries, so recognition of these samples rests on the signature, the sector shift, the
  // directory sector and the entry names.
  QByteArray header(512, '\0');
  header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  header[30] = static_cast<char>(shift);
  // Stores the sector number with its lowest byte first: 1 becomes 01 00 00 00 and 0x7FFFFFF0
  // becomes F0 FF FF 7F.
  for (int i = 0; i < 4; ++i) header[48 + i] = static_cast<char>((dirSector >> (8 * i)) & 0xFF);
  QByteArray file = header;
  // The header keeps the shift as given, but the size used to build the sample is capped at 4096
  // bytes. A shift of 40 would otherwise be an undefined shift of an int and could not be laid out
  // in memory.
  const int sectorSize = 1 << std::min(shift, 12);
  // Sector 0 starts one sector into the file, after the header: with shift 9, sector 0 lies at 512
  // and sector 1 at 1024. The 64-bit arithmetic keeps 0x7FFFFFF0 times 4096 from overflowing.
  const int64_t dirOffset = (int64_t{dirSector} + 1) * sectorSize;
  if (dirOffset > (1 << 20)) return file;  // a directory far beyond the end: the header alone
  // Fills the gap between header and directory. With shift 3 the offset is (1 + 1) * 8 = 16, less
  // than the 512 bytes already there; the negative count gives an empty array, so nothing is
  // added.
  file.append(QByteArray(dirOffset - file.size(), '\0'));
  QByteArray dir(sectorSize, '\0');
  // Names that do not fit the one directory sector are dropped: 512 bytes hold four entries, while
  // the 8-byte sector of shift 3 holds none, so that sample carries no names at all.
  for (int i = 0; i < names.size() && (i + 1) * 128 <= sectorSize; ++i) {
    const QString& n = names[i];
    for (int k = 0; k < n.size(); ++k) {
      // UTF-16 with the low byte first: the "W" of "Workbook" as second name goes to byte 128 as
      // 0x57, followed by 0x00.
      dir[i * 128 + 2 * k] = static_cast<char>(n[k].unicode() & 0xFF);
      dir[i * 128 + 2 * k + 1] = static_cast<char>(n[k].unicode() >> 8);
    }
  }
  return file + dir;
}

// A complete small RS-274X file with a format statement, an aperture definition and a coordinate.
// The rows NoFormat and NoAperture in TextFormats each lack one of these and get another kind.
// With the 2.4 inch format, X1000 means 0.1 inch.
const char kXGerber[] =
    "G04 a board*\n%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0100*%\nD10*\nX0Y0D02*\nX1000Y1000D01*\n"
    "M02*\n";
// The header runs from M48 to the "%" line, then tool 1 drills two holes. It ends in a newline, so
// the rows that append control bytes put them after the last complete line.
const char kDrill[] = "M48\nINCH,TZ\nT1C0.0250\n%\nG90\nT1\nX0100Y0100\nX0200Y0200\nM30\n";

}  // namespace

// The array is indexed by ordinal, so the order of the names is part of the check. A new kind
// needs a new entry here and a new number in the static_assert, which stops the loop from reading
// past the 31 entries.
TEST(Recognizer, DisplayNames) {
  // clang-format off
  const char* const names[] = {
      "Basic Gerber", "Gerber", "Partial Gerber", "Sieb & Meyer", "Drill", "Text", "PDF", "RTF",
      "Zip archive", "Other", "Unused", "Pick & Place", "XYR PnP", "Excellon", "Rar archive",
      "QEL archive", "Open Document", "Office Open XML", "gzip archive", "XML file", "IPC-2581",
      "tar archive", "ODB++", "Picture", "HP-GL", "Gerber Job file", "MS Excel", "Bill of Matl's",
      "DXF", "IPC-D-356", "Other"};
  // clang-format on
  static_assert(ftIgnore == 30, "31 kinds with fixed ordinals");
  for (int t = 0; t <= ftIgnore; ++t) EXPECT_EQ(FileTypeName(t), QLatin1String(names[t])) << t;
  // Ordinals just outside the range on either side must give a name too, not an access outside a
  // table.
  EXPECT_EQ(FileTypeName(31), "Other");
  EXPECT_EQ(FileTypeName(-1), "Other");
}

// Samples that a few leading bytes or a compound file directory decide. A signature that contains
// a NUL, such as the one of Biff, needs the explicit length, since a QByteArray made from a plain
// literal ends at the first NUL. Book puts its directory in sector 0, right behind the header, and
// changes the case of both names, which must not matter. DirectoryAfterEnd is cut at 700 bytes
// although its directory would start at 1024.
TEST(Recognizer, Signatures) {
  // clang-format off
  const struct { const char* name; QByteArray bytes; TFileType type; } rows[] = {
      {"Empty",            "",                                   ftText},
      {"ShortText",        "abc",                                ftText},
      {"Product",          padded(QByteArray("QEL\x04", 4)),     ftQEL},
      {"Product8",         padded(QByteArray("QEL\x08", 4)),     ftQEL},
      {"Rar",              padded("Rar!\x1A\x07"),               ftRar},
      {"RarWithoutMark",   padded("Rar!\x1A\x08"),               ftText},
      {"Pdf",              padded("%PDF-1.4\n"),                 ftPDF},
      {"Gif",              padded("GIF89a"),                     ftPicture},
      {"Png",              padded("\x89PNG\r\n"),                ftPicture},
      {"Bitmap",           padded("BM"),                         ftPicture},
      {"Jpeg",             padded("\xFF\xD8\xFF\xE0"),           ftPicture},
      {"Mp3",              padded("\xFF\xFB\x90"),               ftOther},
      {"Ogg",              padded("OggS"),                       ftOther},
      {"Biff",             padded(QByteArray("\x09\x08\x10\x00", 4)), ftExcel},
      // A zip signature on 64 bytes or fewer is no zip: the text scan decides.
      {"TinyZip",          QByteArray("PK\x03\x04", 4) + QByteArray(60, 'a'), ftOther},
      {"Workbook",         compoundFile(9, 1, {"Root Entry", "Workbook"}), ftExcel},
      {"Book",             compoundFile(9, 0, {"ROOT ENTRY", "book"}), ftExcel},
      {"Document",         compoundFile(9, 1, {"Root Entry", "WordDocument"}), ftOther},
      {"CompoundNoMagic",  padded("\xD0\xCF\x11\xE0\x00\x00\x00\x00", 600), ftOther},
      // Damaged headers give a type, not an overflow error.
      {"SectorTooSmall",   compoundFile(3, 1, {"Root Entry", "Workbook"}), ftOther},
      {"SectorTooLarge",   compoundFile(40, 1, {"Root Entry", "Workbook"}), ftOther},
      {"DirectoryBeyond",  compoundFile(12, 0x7FFFFFF0, {}),         ftOther},
      {"DirectoryAfterEnd",compoundFile(9, 1, {}).left(700),         ftOther},
  };
  // clang-format on
  for (const auto& r : rows) {
    // Adds the row's name to each failure reported in this scope, including the position check
    // inside typeOf, which by itself would not tell which row failed.
    SCOPED_TRACE(r.name);
    EXPECT_EQ(nameOf(typeOf(r.bytes)), nameOf(r.type));
  }
}

// Samples without a binary signature of their own, told apart by their text. Many rows are near
// misses of a neighbour and show which detail decides: Job and OtherJson differ in the key inside
// the header object, and DxfEntities and DxfTooShort mainly in length. When a rule changes, look
// at both rows of such a pair.
TEST(Recognizer, TextFormats) {
  QByteArray longHeader = "%FSLAX24Y24*%\n%MOMM*%\n";
  // Pushes the first coordinate past byte 4000. After the 22 bytes of format and unit, the lines
  // for D10 to D99 take 16 bytes each and those from D100 on 17, so the loop stops after D249 at
  // 4012 bytes. Numbering starts at 10 because Gerber reserves the lower D codes for operations.
  for (int d = 10; longHeader.size() < 4000; ++d)
    longHeader += QByteArray("%ADD") + QByteArray::number(d) + "C,0.100*%\n";
  longHeader += "D10*\nX0Y0D02*\nX100Y100D01*\nM02*\n";
  const QByteArray bom = "\xEF\xBB\xBF";
  // clang-format off
  const struct { const char* name; QByteArray bytes; TFileType type; } rows[] = {
      {"XGerber",        kXGerber,                                                  ftXGerber},
      {"NoAperture",     "%FSLAX24Y24*%\n%MOIN*%\nD10*\nX0Y0D02*\nX1000Y1000D01*\nM02*\n",
                                                                                    ftXGbrNoApt},
      {"Rs274D",         "G04 basic*\nG54D10*\nX0Y0D02*\nX1000Y1000D01*\nX2000Y0D01*\nM02*\n",
                                                                                    ftGerber},
      // Extended commands but no format statement: not extended, so basic Gerber.
      {"NoFormat",       "%MOIN*%\n%ADD10C,0.01*%\nD10*\nX0Y0D02*\nX1000Y1000D01*\nM02*\n",
                                                                                    ftGerber},
      {"HeaderOver3000", longHeader,                                                ftXGerber},
      // RS-274X that draws nothing (an empty layer of a set) is still Gerber; older formats
      // without a coordinate are not told from text.
      {"XGerberDrawsNothing", "G04 empty layer*\n%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.1*%\nM02*\n", ftXGerber},
      {"Rs274DNoCoordinate", "G04 basic*\nG54D10*\nM02*\n",                           ftText},
      {"Utf8Bom",        bom + kXGerber,                                            ftXGerber},
      {"RotatedLayer",   "%FSLAX23Y23*%\n%RO45*%\n%ADD10C,0.025*%\nX1000Y0D02*\nG54D10*\n"
                         "X2000Y0D01*\nM02*\n",                                     ftXGerber},
      {"Drill",          kDrill,                                                    ftDrill},
      // A DOS end-of-file mark (or any byte below 32) in the last six bytes is passed over;
      // the same byte earlier in the data is no drill character.
      {"DrillEndOfFileMark", QByteArray(kDrill) + "\x1A",                            ftDrill},
      {"DrillNulAtTheEnd", QByteArray(kDrill) + QByteArray(1, '\0') + "\x01",       ftDrill},
      {"DrillMarkInside", "M48\nINCH,TZ\nT1C0.0250\n%\nG90\nT1\nX0100Y0100\x1A\nX0200Y0200\n"
                          "M30\n",                                                  ftText},
      {"Route",          "M48\nMETRIC\nT1C1.0\n%\nT1\nG00X0Y0\nM15\nG01X10Y10\nM16\nM30\n",
                                                                                    ftExcellon},
      {"RouteArcs",      "M48\nINCH,TZ\nT1C0.25\n%\nG90\nT1\nG00X0Y0\nG02X2500Y2500A2500\n"
                         "G03X12500Y5000I0J2500\nM30\n",                            ftExcellon},
      // A header that never ends ("%", M95, G9 or a coordinate line) is no drill file.
      {"EndlessHeader",  "M48\nINCH,TZ\nT1C0.0250\nT2C0.0300\nX 0100 Y0100\nM30\n", ftText},
      {"DrillNoHoles",   "M48\nINCH,TZ\nT1C0.0250\n%\nM30\n",                     ftText},
      {"SiebMeyer",      "%%3000\n%%1000\nT1\nX1000Y1000\nX2000Y2000\nM30\n",     ftSiebMeyer},
      {"Xyr",            ";XYR Tarnis 1.0\n;CCW rotation\nX100Y100D01*\nX200Y0D01*\n", ftXYR},
      {"Rtf",            "{\\rtf1\\ansi\\deff0 {\\fonttbl}}\nHello\n",               ftRTF},
      {"Xml",            "<?xml version=\"1.0\"?>\n<root>text</root>\n",             ftXML},
      {"Ipc2581",        "<?xml version=\"1.0\"?>\n<IPC-2581 revision=\"B\">\n</IPC-2581>\n",
                                                                                    ft2581},
      {"Ipc356",         "C  netlist\nP  JOB   board\nP  UNITS CUST 0\n327N1 R1 -1 D0300PA00X 000"
                         "1000Y 0002000X0600Y0600R000 S0\n999\n",                 ft356},
      {"Binary",         QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08hello world\n", 20) +
                         QByteArray(40, 'z'),                                       ftOther},
      {"PlainText",      "Just some notes about the board.\nNothing else.\n",     ftText},
      {"Job",            "{\n  \"Header\": {\n    \"GenerationSoftware\": {}\n  }\n}\n", ftGerberJob},
      {"JobLayers",      "{\"Size\": {\"X\": 1, \"Y\": 2}, \"LayerNumber\": 4}",    ftGerberJob},
      {"OtherJson",      "{\n  \"Header\": {\n    \"Author\": \"me\"\n  }\n}\n",   ftText},
      {"DxfHeader",      padded("999\nmade by hand\n0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n"
                                "AC1009\n0\nENDSEC\n", 240),                        ftDXF},
      {"DxfEntities",    padded("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0.0\n"
                                " 20\n0.0\n 11\n1.0\n 21\n1.0\n  0\nENDSEC\n  0\nEOF\n", 240),
                                                                                    ftDXF},
      // Under 200 bytes the DXF test does not look.
      {"DxfTooShort",    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n0\nENDSEC\n0\nEOF\n", ftText},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(nameOf(typeOf(r.bytes)), nameOf(r.type));
  }
}

TEST(Recognizer, NullAndFiles) {
  // No device at all gives ftOther, whereas a device with zero bytes gives ftText, as the row
  // Empty in Signatures shows.
  EXPECT_EQ(RecognizeFileType(static_cast<QIODevice*>(nullptr)), ftOther);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath("board.gbr"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kXGerber);
  // Closing writes out what QFile still buffers; the recognizer opens the file by name and would
  // otherwise find it empty or incomplete.
  file.close();
  EXPECT_EQ(RecognizeFileTypeOfFile(file.fileName()), ftXGerber);
  // A try block instead of EXPECT_THROW, because the message is checked as well: it has to contain
  // the name of the missing file. FAIL covers the case that nothing is thrown.
  try {
    RecognizeFileTypeOfFile(dir.filePath("missing.gbr"));
    FAIL() << "a missing file must raise";
  } catch (const EFileError& e) {
    EXPECT_TRUE(e.Message().contains("missing.gbr")) << e.Message().toStdString();
  }
}

TEST(Recognizer, TarHeader) {
  // A hand-made ustar header: probing finds no damage-free archive behind it, so the kind stays.
  QByteArray tar(1024, '\0');
  // Each replacement is as long as the range it covers, so the array stays at 1024 bytes. A longer
  // or shorter text would shift the fields behind it away from their fixed offsets.
  tar.replace(0, 8, "file.gbr");
  // The offsets of mode, owner, group, size, modification time and checksum in a tar header. The
  // checksum written is zero, not the real sum of the header, and the kind must be tar all the
  // same.
  for (int at : {100, 108, 116, 124, 136, 148}) tar.replace(at, 6, "000000");
  tar.replace(257, 6, "ustar ");
  EXPECT_EQ(typeOf(tar, false), ftTar);
  QByteArray notTar = tar;
  // The size field takes the 12 bytes from 124 to 135, so this changes its last byte and nothing
  // else.
  notTar[135] = '1';  // the end of the size field must be 0 or a space
  EXPECT_NE(typeOf(notTar, false), ftTar);
}

TEST(Recognizer, TarWrittenByBsdtar) {
  // bsdtar ends the size and time fields with a space instead of NUL; both its formats are archives.
  if (QStandardPaths::findExecutable(QStringLiteral("bsdtar")).isEmpty()) QEL_PEER_MISSING("bsdtar");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile member(dir.filePath(QStringLiteral("a.gbr")));
  ASSERT_TRUE(member.open(QIODevice::WriteOnly));
  member.write(kXGerber);
  member.close();
  for (const char* format : {"pax", "ustar", "gnutar"}) {
    QProcess tar;
    // Running inside the directory lets the member be stored as plain "a.gbr" and out.tar be
    // created there; each format overwrites the archive of the one before.
    tar.setWorkingDirectory(dir.path());
    tar.start(QStringLiteral("bsdtar"), {QStringLiteral("--format"), QString::fromLatin1(format),
                                          QStringLiteral("-cf"), QStringLiteral("out.tar"), QStringLiteral("a.gbr")});
    // Waits without a time limit. The result is false when the program could not be started, which
    // ends the test before the exit code is read.
    ASSERT_TRUE(tar.waitForFinished(-1));
    ASSERT_EQ(tar.exitCode(), 0) << format;
    QFile out(dir.filePath(QStringLiteral("out.tar")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Probing is off, so the header alone has to give the kind and the Gerber member plays no
    // part.
    EXPECT_EQ(nameOf(typeOf(out.readAll(), false)), nameOf(ftTar)) << format;
  }
}

// The value is what stands between the attribute's name and the "*", with its case kept, while the
// name itself matches in any case. Line41 and Line42 enclose the limit: 40 lines before the
// attribute still find it, 41 do not. A lone CR, a lone LF and a CR LF pair each end one line.
TEST(Recognizer, X2FileFunction) {
  const struct {
    const char* name;
    QByteArray bytes;
    QString expected;
    qint64 from = 0;  // where the stream stands
  } rows[] = {
      {"Usual", "G04 x*\n%TF.FileFunction,Copper,L1,Top*%\nX0Y0D02*\n", "Copper,L1,Top"},
      {"AnyCase", "%tf.filefunction,Soldermask,Bot*%\r\n", "Soldermask,Bot"},
      {"OnlyStar", "%TF.FileFunction,Legend,Top*\n", "Legend,Top"},
      {"Line41", QByteArray("G04*\n").repeated(40) + "%TF.FileFunction,Profile,NP*%\n",
       "Profile,NP"},
      {"Line42", QByteArray("G04*\r\n").repeated(41) + "%TF.FileFunction,Profile,NP*%\r\n", ""},
      {"Line41AfterCr", QByteArray("G04*\r").repeated(40) + "%TF.FileFunction,Profile,NP*%\r",
       "Profile,NP"},
      // The 41 lines are counted from where the stream stands.
      {"Line42FromLine2", QByteArray("G04*\r\n").repeated(41) + "%TF.FileFunction,Profile,NP*%\r\n",
       "Profile,NP", 6},
      {"None", kXGerber, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    QByteArray bytes = r.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(r.from);
    EXPECT_EQ(GetX2FileFunction(buffer), r.expected);
    // Holds even when the attribute stands near the beginning, so a caller that goes on to read
    // the stream must seek first. GerberAttributeLevel, in contrast, leaves it at 0.
    EXPECT_EQ(buffer.pos(), buffer.size()) << "the stream is left at its end";
    // AttributeHead takes the bytes from their beginning and knows no stream position, so a row
    // that starts elsewhere has no counterpart here.
    if (r.from != 0) continue;
    // What an archive's opener keeps of a member for linking gives the same answer.
    QByteArray head = AttributeHead(r.bytes);
    // The head must be an unaltered leading part of the data, with its line ends kept; otherwise
    // the 41 lines could be counted differently the second time.
    EXPECT_TRUE(r.bytes.startsWith(head));
    QBuffer headBuffer(&head);
    headBuffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(GetX2FileFunction(headBuffer), r.expected);
  }
  // Nothing beyond the 41st line is kept.
  EXPECT_EQ(AttributeHead(QByteArray("G04*\r\n").repeated(45)), QByteArray("G04*\r\n").repeated(41));
}

TEST(Recognizer, AttributeLevel) {
  // clang-format off
  const struct { const char* name; QByteArray bytes; int level; } rows[] = {
      {"Component",   "%TA.AperFunction,ComponentPad*%\nX0Y0D03*\n",      4},
      {"CompRot",     "%TF.FileFunction,Component,L1,Top*%\n%TO.CRot,90*%\n", 4},
      {"Designator",  "%TO.C,R1*%\nX0Y0D03*\n",                          2},
      {"X2",          "%tf.FileFunction,Copper,L1,Top*%\nX0Y0D02*\n",    3},
      {"Extended",    "%FSLAX24Y24*%\nX0Y0D02*\n",                       2},
      {"Coordinates", "G04 x*\nX0Y0D02*\n",                              1},
      {"Nothing",     "hello\nworld\n",                                  0},
      {"Beyond41",    QByteArray("hello\n").repeated(41) + "%TA.AperFunction,Component*%\n", 0},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    QByteArray bytes = r.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Starts inside the first line on purpose. In Component this position is already past "%TA",
    // so level 4 can be reached only if the function goes back to the beginning.
    buffer.seek(3);
    EXPECT_EQ(GerberAttributeLevel(buffer), r.level);
    EXPECT_EQ(buffer.pos(), 0);
  }
}

// Archives made by Python's own zipfile, tarfile and gzip modules, an independent writer.
class RecognizerArchives : public testing::Test {
protected:
  // Runs once for the whole suite, since the archives are only read by the tests. They are written
  // by a script instead of being stored, so python3 has to be available when these tests run.
  static void SetUpTestSuite() {
    fDir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(fDir->isValid());
    // The script gets the temporary directory as its argument and works there. nested2.zip wraps
    // the job archive in two more zips, nested10.zip in ten. big is about 3.7 million bytes, more
    // than the 1 MiB member limit used below. damaged.zip has 40 bytes in its middle zeroed and
    // keeps its length. The script must not contain a closing parenthesis directly followed by a
    // double quote, which would end the raw string.
    const QString script = QStringLiteral(R"(
import gzip, io, os, sys, tarfile, zipfile
os.chdir(sys.argv[1])
gerber = b"%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.01*%\nD10*\nX0Y0D02*\nX1000Y1000D01*\nM02*\n"
odb = {"job/matrix/matrix": b"STEP {\n COL=1\n NAME=PCB\n}\n",
       "job/misc/info": b"JOB_NAME=job\nUNITS=MM\n",
       "job/steps/pcb/layers/top/features": b"UNITS=MM\n#\n$0 r100\n#\nP 1 2 0 P 0 0\n"}
def mkzip(name, members):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in members:
            z.writestr(n, data)
def zipbytes(members):
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in members:
            z.writestr(n, data)
    return b.getvalue()
def tarbytes(members, mode="w"):
    b = io.BytesIO()
    with tarfile.open(fileobj=b, mode=mode) as t:
        for n, data in members:
            info = tarfile.TarInfo(n); info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    return b.getvalue()
mkzip("gerber.zip", [("top.gbr", gerber), ("readme.txt", b"notes\n")])
mkzip("opendoc.zip", [("mimetype", b"application/vnd.oasis.opendocument.spreadsheet"),
                      ("content.xml", b"<x/>"), ("META-INF/manifest.xml", b"<m/>")])
mkzip("ooxml.zip", [("[Content_Types].xml", b"<t/>"), ("_rels/.rels", b"<r/>"),
                    ("docProps/core.xml", b"<c/>"), ("xl/workbook.xml", b"<w/>")])
mkzip("rels-only.zip", [("[Content_Types].xml", b"<t/>"), ("_rels/.rels", b"<r/>"),
                        ("xl/workbook.xml", b"<w/>")])
mkzip("odb.zip", odb.items())
mkzip("odb-gerber.zip", list(odb.items()) + [("extra/top.gbr", gerber)])
mkzip("empty-members.zip", [("job/a", b""), ("job/b", b"")])
open("odb.tar", "wb").write(tarbytes(odb.items()))
open("odb.tgz", "wb").write(tarbytes(odb.items(), "w:gz"))
open("gerber.gz", "wb").write(gzip.compress(gerber))
open("zip-in-tgz.tgz", "wb").write(tarbytes([("cam/odb.zip", zipbytes(odb.items()))], "w:gz"))
inner = zipbytes(odb.items())
for level in range(1, 11):
    inner = zipbytes([("level%d.zip" % level, inner)])
    if level == 2: open("nested2.zip", "wb").write(inner)
open("nested10.zip", "wb").write(inner)
mkzip("bomb.zip", [("zeros.gbr", bytes(64 << 20))])
big = b"".join(b"G04 line %d of a long text*\n" % i for i in range(120000))
mkzip("big-then-manifest.zip", [("big.txt", big), ("META-INF/manifest.xml", b"<m/>")])
mkzip("odb-big.zip", list(odb.items()) + [("big.txt", big)])
mkzip("odb-many.zip", list(odb.items()) + [("doc%d.txt" % i, b"notes\n") for i in range(5)])
data = open("gerber.zip", "rb").read()
open("damaged.zip", "wb").write(data[:len(data) // 2] + bytes(40) + data[len(data) // 2 + 40:])
open("truncated.tgz", "wb").write(open("odb.tgz", "rb").read()[:200])
)");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, fDir->path()});
    ASSERT_TRUE(python.waitForFinished(-1));
    // An exception in the script gives a nonzero exit code, and its traceback is shown as the
    // failure message.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  }
  // Destroying the object removes the directory with its archives, here and not only when static
  // objects are destroyed.
  static void TearDownTestSuite() { fDir.reset(); }

  // Uses EXPECT because gtest's ASSERT macros work only in functions that return void. If the file
  // cannot be opened the result is empty, and the caller's comparison fails as well.
  static QByteArray bytes(const char* name) {
    QFile file(fDir->filePath(QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
  }

  // Static because gtest makes a new fixture object for each test, while the directory has to last
  // from SetUpTestSuite to TearDownTestSuite.
  static std::unique_ptr<QTemporaryDir> fDir;
};

std::unique_ptr<QTemporaryDir> RecognizerArchives::fDir;

// Each archive is recognized twice: with probing, where members can change the kind, and without,
// where only the outer format counts. So odb.tgz is ODB++ in the first case and gzip in the
// second. rels-only.zip lacks just docProps/core.xml compared with ooxml.zip and stays a zip.
// gerber.gz stays gzip although a Gerber text is inside.
TEST_F(RecognizerArchives, KindsFromMembers) {
  // clang-format off
  const struct { const char* file; TFileType probed; TFileType plain; } rows[] = {
      {"gerber.zip",        ftZip,     ftZip},
      {"opendoc.zip",       ftOpenDoc, ftZip},
      {"ooxml.zip",         ftOOXML,   ftZip},
      {"rels-only.zip",     ftZip,     ftZip},
      {"odb.zip",           ftODB,     ftZip},
      {"odb-gerber.zip",    ftZip,     ftZip},  // a Gerber member: not an ODB++ job
      {"empty-members.zip", ftZip,     ftZip},
      {"odb.tar",           ftODB,     ftTar},
      {"odb.tgz",           ftODB,     ftGzip},
      {"gerber.gz",         ftGzip,    ftGzip},
      {"zip-in-tgz.tgz",    ftODB,     ftGzip},  // the one member is itself an ODB++ archive
      {"nested2.zip",       ftODB,     ftZip},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    const QByteArray data = bytes(r.file);
    EXPECT_EQ(nameOf(typeOf(data, true)), nameOf(r.probed));
    EXPECT_EQ(nameOf(typeOf(data, false)), nameOf(r.plain));
  }
}

// When the look inside is given up, the result is the kind of the outer archive, not an exception
// or ftOther. Rows with the same file and different limits show that the limit makes the
// difference, not the content.
TEST_F(RecognizerArchives, HostileArchivesGiveTheArchiveKind) {
  // Only the named limit changes in each of the two; the others keep their defaults. The 1 MiB
  // lies below the size of big.txt, and two members are fewer than the three job files plus five
  // notes in odb-many.zip.
  ArchiveProbeLimits small;
  small.maxMemberSize = 1 << 20;
  ArchiveProbeLimits fewMembers;
  fewMembers.maxMembers = 2;
  // clang-format off
  const struct { const char* name; const char* file; ArchiveProbeLimits limits; TFileType type; } rows[] = {
      // Ten levels down lies an ODB++ job, but the look stops three levels in.
      {"DeepNesting",       "nested10.zip",          {},         ftZip},
      // 64 MB of zeros in 64 kB: refused as a bomb instead of unpacked.
      {"Bomb",              "bomb.zip",              {},         ftZip},
      {"Damaged",           "damaged.zip",           {},         ftZip},
      {"Truncated",         "truncated.tgz",         {},         ftGzip},
      // Within the limits the job is found; past the member size it is not.
      {"WithinLimits",      "odb-big.zip",           {},         ftODB},
      {"MemberTooLarge",    "odb-big.zip",           small,      ftZip},
      {"WithinMemberCount", "odb-many.zip",          {},         ftODB},
      {"TooManyMembers",    "odb-many.zip",          fewMembers, ftZip},
      // The names decide before anything is unpacked, so the oversized first member is never read.
      {"NamesFirst",        "big-then-manifest.zip", small,      ftOpenDoc},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(nameOf(typeOf(bytes(r.file), true, r.limits)), nameOf(r.type));
  }
}

// Every Gerber and drill file of the corpus is typed as a Gerber or drill kind; the other files as
// what their content is.
namespace {

// The kinds accepted for a corpus file with a CAM name. Other board formats such as ODB++,
// IPC-2581 and IPC-D-356 do not count, so a file with a CAM suffix recognized as one of them fails
// the test.
bool isCamKind(TFileType t) {
  return t == ftGerber || t == ftXGerber || t == ftXGbrNoApt || t == ftDrill || t == ftExcellon ||
         t == ftSiebMeyer;
}

struct CorpusFile {
  QString path;  // relative to the corpus
};

// Called while gtest registers the parameterized tests, before a test body runs, and again by the
// summary test. A missing or empty directory gives an empty list.
std::vector<CorpusFile> corpusFiles() {
  std::vector<CorpusFile> files;
  QDirIterator it(corpusDir(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    // Relative paths keep test names independent of where the corpus lies and let them match the
    // entries of kCorpusExceptions.
    const QString path = QDir(corpusDir()).relativeFilePath(it.next());
    if (!path.endsWith(QLatin1String(".svg"))) files.push_back({path});  // renderings, not input
  }
  // QDirIterator promises no order; sorting gives the tests the same sequence on every machine.
  std::sort(files.begin(), files.end(),
            [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
  return files;
}

// What a file holds, by its name in the corpus; nullopt for files that are neither CAM data nor
// one of the document kinds below (design sources, reports, placement lists).
std::optional<bool> expectsCam(const QString& path) {
  static const QStringList kCamSuffixes = {
      "gbx", "gbr", "grb", "ger", "gdo", "off", "top", "bot", "smt", "smb", "sst",
      "ssb", "ast", "asb", "drd", "gp1", "gbl", "gbo", "gbs", "gd1", "gg1", "gm1",
      "gm2", "gtl", "gto", "gts", "drl", "exc", "cnc", "ncd", "tap", "xnc", "poc"};
  // Only the part after the last dot counts, in lower case:
  // "numpres.pcb.output_unplated-drill.grb" gives "grb". Entries in the suffix list therefore have
  // to be lower case.
  const QString suffix = QFileInfo(path).suffix().toLower();
  // The named TXT file has to be settled here, because the next test would take its "txt" suffix
  // as a sign of plain text.
  if (kCamSuffixes.contains(suffix) || path.endsWith(QLatin1String("SE_SG_IF_V2.TXT"))) return true;
  if (QFileInfo(path).fileName().startsWith(QLatin1String("README")) ||
      QStringList{"txt", "pdf", "ps", "png", "jpg", "md"}.contains(suffix))
    return false;
  return std::nullopt;
}

// Files with a CAM name that the content rules cannot call CAM data, each for its reason.
// clang-format off
const struct { const char* path; TFileType type; const char* why; } kCorpusExceptions[] = {
    {"gerbv/test/inputs/empty.xnc",                             ftText,  "empty"},
    {"gerbv/test/inputs/parse_aperture_strtok.2.poc",           ftText,  "a crash sample without coordinates"},
    {"gerbv/test/inputs/test-out-of-bounds-drill-tool.exc",     ftText,  "a tool table without holes"},
    {"gerbv/example/numpres/numpres.pcb.output_unplated-drill.grb", ftText, "a tool table without holes"},
    {"gerbv/example/protel-pnp/SE_SG_IF_V2.DRL",                ftOther, "a binary drill format"},
};
// clang-format on

}  // namespace

class RecognizerCorpus : public testing::TestWithParam<CorpusFile> {};

// The order of the checks matters. Exceptions come first, since their names say CAM and their
// content does not. PDF and picture files come before the general "not CAM" case, because
// expectsCam returns false for them too and that case demands ftText.
TEST_P(RecognizerCorpus, TypedByContent) {
  const QString& path = GetParam().path;
  const TFileType type = RecognizeFileTypeOfFile(corpusDir() + QStringLiteral("/") + path);
  for (const auto& e : kCorpusExceptions) {
    if (path == QLatin1String(e.path)) {
      EXPECT_EQ(nameOf(type), nameOf(e.type)) << e.why;
      // Leaves before the general rules, which an exception would fail: empty.xnc has a CAM suffix
      // but is expected to be text.
      return;
    }
  }
  const QString suffix = QFileInfo(path).suffix().toLower();
  const std::optional<bool> cam = expectsCam(path);
  // Compares the optional with a value, so nullopt does not match. Testing the optional by itself
  // would also accept one that holds false.
  if (cam == true) {
    EXPECT_TRUE(isCamKind(type)) << nameOf(type).toStdString();
  } else if (suffix == QLatin1String("pdf")) {
    EXPECT_EQ(type, ftPDF);
  } else if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg")) {
    EXPECT_EQ(type, ftPicture);
  } else if (cam == false) {  // READMEs, notes, PostScript
    EXPECT_EQ(nameOf(type), nameOf(ftText));
  } else {  // design sources, reports, aperture and placement lists
    // Nothing is known about the exact kind of these files, so the only demand is that they are
    // not mistaken for Gerber or drill data.
    EXPECT_FALSE(isCamKind(type)) << nameOf(type).toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(,
                         RecognizerCorpus,
                         testing::ValuesIn(corpusFiles()),
                         [](const auto& info) {
                           // Builds the test's name from the path, as gtest allows only letters,
                           // digits and underscores: "gerbv/test/inputs/empty.xnc" becomes
                           // "gerbv_test_inputs_empty_xnc". Names must also be unique, so two
                           // paths may not differ in punctuation alone.
                           QString name = info.param.path;
                           for (QChar& c : name)
                             if (!c.isLetterOrNumber()) c = u'_';
                           return name.toStdString();
                         });

TEST(RecognizerCorpusSummary, FindsTheFiles) {
  // Proves the table above ran over something: the corpus holds well over a hundred CAM files.
  int cam = 0;
  // Counts by name without reading a file, so the exceptions with a CAM suffix are included. Both
  // false and nullopt add 0.
  for (const CorpusFile& f : corpusFiles()) cam += expectsCam(f.path).value_or(false) ? 1 : 0;
  EXPECT_GT(cam, 150);
}
