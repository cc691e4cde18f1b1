/*
 * Exercises TWorkbook's loading of xlsx, ods, xls and delimited text, from files on disk and from
 * bytes built in memory. Small helpers wrap a piece of sheet XML in the members a package needs
 * and zip them, so a test states only the part it is about. Good input is compared as titles and
 * rows of displayed text; bad input must throw EWorkbookError with a given fragment in its
 * message. Displayed numbers, dates and limits depend on a process-wide user format, which the
 * fixture sets before a test body runs and clears afterwards.
 */
#include "assembly/Workbook.h"

#include "ScopedUserFormat.h"
#include "TestPaths.h"
#include "assembly/XlsWriter.h"
#include "platform/UserFormat.h"
#include "platform/ZipArchive.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <ostream>
#include <utility>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in QString's own
// namespace; moved into the unnamed namespace below, it would no longer be picked up for failure
// messages.
void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

// The user's format is fixed: numbers and dates read as the user sees them.
class WorkbookTest : public testing::Test {
protected:
  // Default settings give the decimal point and month-first dates the expectations rely on: 1
  // March 2024 reads as 3/1/2024.
  void SetUp() override { setUserFormatForTesting(UserFormatSettings{}); }
  // Passing no settings drops whatever the test set, so a format chosen inside a test body does
  // not carry over into the next test.
  void TearDown() override { setUserFormatForTesting(std::nullopt); }
};

QString workbookFile(const QString& name) {
  return testDataDir() + QStringLiteral("/workbooks/") + name;
}

// Builds an archive from nothing: the empty byte array stands for no existing archive, members go
// in by list order, and Commit hands back the finished bytes.
QByteArray zipOf(const QList<std::pair<QString, QByteArray>>& members) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const auto& [name, data] : members) zip.Add(name, data);
  return zip.Commit();
}

// The argument is raw XML of table:table elements; the wrapper declares the office, table and text
// prefixes, so callers may use those three without declaring them. The mimetype member goes first,
// where the OpenDocument packaging rules want it.
QByteArray odsOf(const QByteArray& tables) {
  return zipOf({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                {QStringLiteral("content.xml"),
                 "<?xml version=\"1.0\"?><office:document-content "
                 "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                 "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                 "<office:spreadsheet>" +
                     tables + "</office:spreadsheet></office:body></office:document-content>"}});
}

// The argument is the row XML of one sheet titled S, reached from the workbook through rId1 and
// the relationships member. There is no shared string table and no style sheet, so cells must
// carry plain numbers or inline strings, unless the lack of a table is the point, as in
// MissingString.
QByteArray xlsxOf(const QByteArray& sheetData) {
  return zipOf({{QStringLiteral("xl/workbook.xml"),
                 "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                 "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
                {QStringLiteral("xl/_rels/workbook.xml.rels"),
                 "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/s.xml\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                 "worksheet\"/></Relationships>"},
                {QStringLiteral("xl/worksheets/s.xml"),
                 "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"}});
}

QList<QStringList> rowsOf(const TWorkbookSheet& sheet) {
  return sheet.Rows;
}

// The same three sheets written by openpyxl, odfpy, xlwt and LibreOffice (make-workbooks.py):
// µ, Ω and ± survive, numbers read in their shortest form, "0603" stays text, the date reads as
// the user's short date, empty rows keep their place.
class WorkbookFixtures : public WorkbookTest, public testing::WithParamInterface<const char*> {};

TEST_P(WorkbookFixtures, ReadsTitlesAndCellsAsWritten) {
  const TWorkbook book = TWorkbook::Load(workbookFile(QString::fromLatin1(GetParam())));
  // Fatal on purpose: the lines below index three sheets and must not run on a shorter list.
  ASSERT_EQ(book.SheetCount(), 3);
  EXPECT_EQ(book.Sheets[0].Title, QStringLiteral("BOM"));
  EXPECT_EQ(book.Sheets[1].Title, QStringLiteral("Ω Numbers"));
  EXPECT_EQ(book.Sheets[2].Title, QStringLiteral("Sparse"));

  // Rows are not padded to a common width: the U1 row has no note and ends after four cells, and
  // the blank row is an empty list rather than five empty strings.
  const QList<QStringList> bom = {
      {"Designator", "Value", "Qty", "Footprint", "Note"},
      {"R1 R2", "4K7 Ω", "2", "0603", "±1%"},
      {},
      {"C1", "100nF", "1", "0805", "10 µF max"},
      {"U1", "LM358", "1.5", "SOIC8"},
  };
  EXPECT_EQ(rowsOf(book.Sheets[0]), bom);
  // One third is cut to fifteen significant digits, while 0.5 and 0.1 show no trailing digits.
  const QList<QStringList> numbers = {
      {"Half", "0.5", "Third", "0.333333333333333"},
      {"Big", "1234567", "Negative", "-2.25"},
      {"Date", "3/1/2024", "Tenth", "0.1"},
  };
  EXPECT_EQ(rowsOf(book.Sheets[1]), numbers);
  const TWorkbookSheet& sparse = book.Sheets[2];
  // A single far cell at zero-based row 2, column 2 sets the size, so both counts are 3 although
  // the rows before it may hold less.
  EXPECT_EQ(sparse.RowCount(), 3);
  EXPECT_EQ(sparse.ColumnCount(), 3);
  EXPECT_EQ(sparse.Cell(2, 2), QStringLiteral("far"));
  EXPECT_TRUE(sparse.Rows[0].isEmpty());
}

// The first argument, the instantiation prefix, is left empty, so test names start directly with
// WorkbookFixtures.
INSTANTIATE_TEST_SUITE_P(,
                         WorkbookFixtures,
                         testing::Values("books.xlsx",
                                         "books.ods",
                                         "books.xls",
                                         "books-lo.xlsx",
                                         "books-lo.ods",
                                         "books-lo.xls"),
                         [](const auto& info) {
                           // Parameter names may hold only letters, digits and underscores, so
                           // books-lo.xlsx becomes books_lo_xlsx. The extension has to stay in the
                           // name, since names must be unique and the files differ by it.
                           QString name = QString::fromLatin1(info.param);
                           return name.replace(u'.', u'_').replace(u'-', u'_').toStdString();
                         });

TEST_F(WorkbookTest, NumbersAndDatesFollowTheUsersFormat) {
  UserFormatSettings s;
  s.DecimalSeparator = u',';
  // The slash in the date pattern stands for this separator, which is how dd/mm/yyyy turns 1 March
  // 2024 into 01.03.2024.
  s.ThousandSeparator = u'.';
  s.DateSeparator = u'.';
  s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  setUserFormatForTesting(s);
  for (const char* name : {"books.xlsx", "books.ods", "books.xls"}) {
    SCOPED_TRACE(name);
    const TWorkbook book = TWorkbook::Load(workbookFile(QString::fromLatin1(name)));
    // Cell takes the row first, then the column, both from zero: row 4 is U1 and column 2 is Qty,
    // stored as 1.5.
    EXPECT_EQ(book.Sheets[0].Cell(4, 2), QStringLiteral("1,5"));
    EXPECT_EQ(book.Sheets[1].Cell(1, 3), QStringLiteral("-2,25"));
    EXPECT_EQ(book.Sheets[1].Cell(2, 1), QStringLiteral("01.03.2024"));
  }
}

TEST_F(WorkbookTest, DelimitedTextFindsEncodingSeparatorAndQuotes) {
  // clang-format off
  const struct {
    const char* name;
    // Some literals are split because a hex escape swallows following hex digits: \xB1 directly
    // before 1% would read as \xB11. The UTF-16 case passes its length, 10, because it contains
    // zero bytes: two for the mark and two each for A, the comma, Ω (A9 03, low byte first) and
    // the line feed.
    QByteArray bytes;
    // A line break at the end of the input adds no row, so R1 and R2 with a break after each give
    // two rows. A break inside quotes stays in the cell exactly as written, here as CR LF.
    QList<QStringList> rows;
  } cases[] = {
      {"TabsUtf8WithMark", "\xEF\xBB\xBFRef\tValue\r\nR1\t4K7 \xCE\xA9\r\n",
       {{"Ref", "Value"}, {"R1", "4K7 Ω"}}},
      // A decimal comma inside values: ";" stands the same number of times on every line.
      {"Semicolons1252", "Des;Value;Note\nR1;4,7k;\xB1" "1%\nC1;100n;10 \xB5" "F\n",
       {{"Des", "Value", "Note"}, {"R1", "4,7k", "±1%"}, {"C1", "100n", "10 µF"}}},
      {"CommasQuoted", "Des,Descr\r\nR1,\"res; 1%, thick\"\r\nR2,\"say \"\"hi\"\"\"\r\n",
       {{"Des", "Descr"}, {"R1", "res; 1%, thick"}, {"R2", "say \"hi\""}}},
      {"LineBreakInQuotes", "A,B\n\"two\r\nlines\",x\n", {{"A", "B"}, {"two\r\nlines", "x"}}},
      {"EmptyLinesKeepTheirPlace", "A;B\r\n\r\nC;D", {{"A", "B"}, {}, {"C", "D"}}},
      {"CarriageReturnsOnly", "A\tB\rC\tD\r", {{"A", "B"}, {"C", "D"}}},
      {"Utf16WithMark", QByteArray("\xFF\xFE" "A\0,\0\xA9\x03\n\0", 10), {{"A", "Ω"}}},
      {"OneColumn", "R1\nR2\n", {{"R1"}, {"R2"}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bytes are passed in, so the path serves only as a name; its base name, without folder
    // and extension, becomes the sheet title.
    const TWorkbook book = TWorkbook::LoadFromBytes(c.bytes, QStringLiteral("/tmp/bom.csv"));
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.FileKind, TWorkbook::Kind::Text);
    EXPECT_EQ(book.Sheets[0].Title, QStringLiteral("bom"));
    EXPECT_EQ(rowsOf(book.Sheets[0]), c.rows);
  }
}

// A failed load names the file and why; nothing half-read comes back.
TEST_F(WorkbookTest, RefusesDamagedEncryptedAndForeignFiles) {
  // The compound file signature alone would match an old xls too. What marks this one as an
  // encrypted package is the name EncryptedPackage in UTF-16, 16 characters in 32 bytes, placed
  // after 608 other bytes. The lengths are explicit because the data contains zeros.
  QByteArray encryptedOoxml("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  encryptedOoxml +=
      QByteArray(600, '\0') + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
  // clang-format off
  const struct {
    const char* name;
    QByteArray bytes;
    // A fragment the message must contain, which also pins down which check answers. EncryptedOds
    // has unreadable content.xml, yet must be reported as encrypted because of its manifest, not
    // as damaged. BadXml lacks the closing tag of its cell, and MissingString asks for string 7
    // where no table exists.
    const char* reason;
  } cases[] = {
      {"Empty",            "", "empty"},
      {"DamagedZip",       "PK\x03\x04 this is no archive", "damaged"},
      {"ZipWithoutBook",   zipOf({{QStringLiteral("readme.txt"), "hello"}}), "neither a workbook"},
      {"BinaryBytes",      QByteArray("\x01\x00\x02\x00\x03", 5), "neither a workbook"},
      {"DamagedXls",       QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(700, '\x07'), "damaged"},
      {"EncryptedOoxml",   encryptedOoxml, "encrypted"},
      {"EncryptedOds",     zipOf({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                                  {QStringLiteral("META-INF/manifest.xml"), "<manifest:encryption-data/>"},
                                  {QStringLiteral("content.xml"), "\x93\x11garbage"}}), "encrypted"},
      {"BadXml",           xlsxOf("<row r=\"1\"><c r=\"A1\"><v>1</v></row>"), "damaged"},
      {"MissingString",    xlsxOf("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"), "shared string"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TWorkbook::LoadFromBytes(c.bytes, QStringLiteral("customer.bom"));
      // Reached only if the load returns. The failure is non-fatal, so the remaining cases still
      // run.
      ADD_FAILURE() << "loaded";
    } catch (const EWorkbookError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String("\"customer.bom\"")))
          << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.reason))) << e.Message().toStdString();
    }
  }
  try {
    TWorkbook::Load(workbookFile(QStringLiteral("encrypted-members.xlsx")));
    ADD_FAILURE() << "loaded";
  } catch (const EWorkbookError& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("encrypted (password protected)")))
        << e.Message().toStdString();
  }
  try {
    // A file that cannot be opened must raise the same exception type as bad content, with the
    // path in its message.
    TWorkbook::Load(QStringLiteral("/nonexistent/bom.xlsx"));
    ADD_FAILURE() << "loaded";
  } catch (const EWorkbookError& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("/nonexistent/bom.xlsx")));
  }
}

TEST_F(WorkbookTest, EmptyRepeatsCostNothingButTextBeyondTheLimitsIsRefused) {
  // What spreadsheet programs write: empty rows and cells repeated to the end of the sheet.
  const QByteArray padded = odsOf(
      "<table:table table:name=\"T\"><table:table-row><table:table-cell "
      "office:value-type=\"string\">"
      "<text:p>a<text:s text:c=\"2\"/>b<text:span>c</text:span></text:p>"
      "<office:annotation><text:p>note</text:p></office:annotation></table:table-cell>"
      "<table:table-cell table:number-columns-repeated=\"16383\"/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1048575\">"
      "<table:table-cell "
      "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>");
  // The repeats add up to a full sheet of 1 + 16,383 columns and 1 + 1,048,575 rows, far past the
  // limits tested below, yet it loads because the repeated cells are empty.
  const TWorkbook book = TWorkbook::LoadFromBytes(padded, QStringLiteral("p.ods"));
  EXPECT_EQ(book.FileKind, TWorkbook::Kind::Ods);
  // The text:s element with a count of 2 becomes two spaces, the span's text joins on directly,
  // and the annotation's note is left out of the cell.
  EXPECT_EQ(rowsOf(book.Sheets[0]), QList<QStringList>({{"a  bc"}}));

  // clang-format off
  const struct {
    const char* name;
    QByteArray bytes;
    const char* reason;
  } cases[] = {
      {"RepeatedRows", odsOf("<table:table table:name=\"T\"><table:table-row table:number-rows-repeated=\"1000000000\">"
                             "<table:table-cell><text:p>x</text:p></table:table-cell></table:table-row></table:table>"),
       "more than 100.000 rows"},
      {"RepeatedCells", odsOf("<table:table table:name=\"T\"><table:table-row><table:table-cell "
                              "table:number-columns-repeated=\"99999999\"><text:p>x</text:p></table:table-cell>"
                              "</table:table-row></table:table>"),
       "more than 1.024 columns"},
      {"FarColumn", xlsxOf("<row r=\"1\"><c r=\"XFD1\" t=\"inlineStr\"><is><t>x</t></is></c></row>"),
       "more than 1.024 columns"},
      {"FarRow", xlsxOf("<row r=\"1048576\"><c r=\"A1048576\"><v>1</v></c></row>"), "more than 100.000 rows"},
      // 4 MB of blanks deflate to a few kilobytes: past the ratio the member is not inflated.
      {"ZipBomb", xlsxOf(QByteArray(4 << 20, ' ')), "too large"},
  };
  // clang-format on
  WorkbookLimits limits;
  // Only ZipBomb depends on this. Its 4,194,304 blanks shrink roughly a thousandfold, well beyond
  // 100; the other limits keep their defaults.
  limits.maxRatio = 100;
  // Must outlive the loop, because the expected fragments write the limits with a dot between
  // thousands, as in 100.000.
  const ScopedUserFormat german(ScopedUserFormat::german());  // the limits in the user's format
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Two of the cases are ods packages under an xlsx name; they must still reach the row and
      // column limits, so the content decides the format. In FarColumn, XFD is column 16,384.
      TWorkbook::LoadFromBytes(c.bytes, QStringLiteral("h.xlsx"), limits);
      ADD_FAILURE() << "loaded";
    } catch (const EWorkbookError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.reason))) << e.Message().toStdString();
    }
  }
}

// What libfreexl would take on trust: sheets that state more cells than memory allows (it
// allocates every stated cell before reading one), and a sector chain that loops.
TEST_F(WorkbookTest, HostileXlsIsRefusedBeforeTheLibrarySeesIt) {
  // Two sheets are needed for StatedCells: one sheet of 65,536 × 256 states exactly 16,777,216
  // cells, which is not more than the limit, while two state 33,554,432.
  TWorkbookSheet a;
  a.Title = QStringLiteral("A");
  a.Rows = {{"x"}};
  TWorkbookSheet b = a;
  b.Title = QStringLiteral("B");
  const QByteArray good = XlsWriter::Write(QList<TWorkbookSheet>{a, b});
  // Proves the unpatched file loads, so a refusal below comes from the change made to it.
  ASSERT_EQ(TWorkbook::LoadFromBytes(good, QStringLiteral("g.xls")).SheetCount(), 2);

  QByteArray huge = good;  // each DIMENSIONS record claims 65,536 rows of 256 columns
  const QByteArray dimensions("\x00\x02\x0E\x00", 4);
  int patched = 0;
  for (qsizetype at = huge.indexOf(dimensions); at >= 0;
       at = huge.indexOf(dimensions, at + 1), ++patched) {
    // Offsets count from the record's start, with 4 bytes of id and length first. The row end at 8
    // becomes 0x00010000 and the column end at 14 becomes 0x0100, both low byte first. Replacing
    // equal lengths keeps the later offsets valid.
    huge.replace(at + 8, 4, QByteArray("\x00\x00\x01\x00", 4));
    huge.replace(at + 14, 2, QByteArray("\x00\x01", 2));
  }
  // One hit per sheet; another count would mean the byte pattern matched something else or missed
  // a record.
  ASSERT_EQ(patched, 2);
  QByteArray loop = good;  // the stream's first sector points to itself in the FAT
  // The header's bytes 76 and 77 give the low half of the first FAT sector's number. Sectors of
  // 512 bytes follow a 512-byte header, so sector 3 would start at 2048. The uchar casts keep
  // bytes above 0x7F from turning negative.
  const qsizetype fat = 512 + 512 * qsizetype(uchar(good[76]) | uchar(good[77]) << 8);
  loop.replace(fat, 4, QByteArray(4, '\0'));
  QByteArray encrypted = good;  // the window record of the globals becomes a FILEPASS record
  const qsizetype window = encrypted.indexOf(QByteArray("\x3D\x00\x12\x00", 4));
  // indexOf gives -1 when nothing is found, and the write below would then fall outside the array.
  ASSERT_GT(window, 0);
  // Only the low byte of the record id changes; the length stays, so the records after it remain
  // aligned.
  encrypted[window] = '\x2F';
  // clang-format off
  const struct { const char* name; QByteArray bytes; const char* reason; } cases[] = {
      {"StatedCells", huge, "its sheets state more than 16.777.216 cells"},
      {"Encrypted",   encrypted, "encrypted"},
      {"ChainLoop",   loop, "damaged"},
      {"Truncated",   good.left(1024), "damaged"},
      // Found by fuzzing: a FORMAT record claiming 53,260 characters in 13 bytes.
      {"FormatText",  [] {
         // If the file cannot be opened the bytes are empty, and the load is then refused for a
         // different reason, so the case fails instead of passing unnoticed.
         QFile f(workbookFile(QStringLiteral("format-text-past-record.xls")));
         return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
       }(), "a text runs past its record"},
      // Found by fuzzing: a shared string whose rest is longer than the record continuing it.
      {"SharedString", [] {
         QFile f(workbookFile(QStringLiteral("string-continued-past-record.xls")));
         return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
       }(), "spans more records than this reader takes"},
  };
  // clang-format on
  const ScopedUserFormat german(ScopedUserFormat::german());  // the limit in the user's format
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TWorkbook::LoadFromBytes(c.bytes, QStringLiteral("h.xls"));
      ADD_FAILURE() << "loaded";
    } catch (const EWorkbookError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.reason))) << e.Message().toStdString();
    }
  }
}

TEST_F(WorkbookTest, XlsxCellKindsReadAsShown) {
  // Cells without a reference follow the one before them, starting from A2. The s attribute is a
  // zero-based index into cellXfs: 1 picks the built-in date format 14, 2 picks a number format
  // whose quoted "day" must not make it a date, and 3 picks a custom date format behind a colour
  // tag. One sheet target is absolute and the others are relative to the xl folder.
  const QByteArray bytes = zipOf(
      {{QStringLiteral("xl/workbook.xml"),
        "<workbook><workbookPr date1904=\"1\"/><sheets><sheet name=\"S\" r:id=\"rId1\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/></"
        "sheets></workbook>"},
       {QStringLiteral("xl/_rels/workbook.xml.rels"),
        "<Relationships><Relationship Id=\"rId1\" Target=\"/xl/worksheets/s.xml\" "
        "Type=\"x/worksheet\"/>"
        "<Relationship Id=\"rId2\" Target=\"sst.xml\" Type=\"x/sharedStrings\"/>"
        "<Relationship Id=\"rId3\" Target=\"st.xml\" Type=\"x/styles\"/></Relationships>"},
       {QStringLiteral("xl/sst.xml"),
        "<sst><si><t>plain</t></si><si><r><t>ri</t></r><r><t>ch</t></r><rPh><t>ignored</t></rPh></"
        "si>"
        "<si><t>a_x000D_b</t></si></sst>"},
       {QStringLiteral("xl/st.xml"),
        "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"&quot;day&quot;0.00\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"[Red]dd/mm/yy\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf "
        "numFmtId=\"165\"/></cellXfs>"
        "</styleSheet>"},
       {QStringLiteral("xl/worksheets/s.xml"),
        "<worksheet><sheetData><row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c>"
        "<c t=\"s\"><v>2</v></c><c t=\"b\"><v>1</v></c><c t=\"str\"><f>A1</f><v>calc</v></c>"
        "<c s=\"1\"><v>0</v></c><c s=\"2\"><v>0.10000000000000001</v></c><c s=\"3\"><v>1</v></c>"
        "<c t=\"e\"><v>#N/A</v></c><c><v>1E+20</v></c></row></sheetData></worksheet>"}});
  const TWorkbook book = TWorkbook::LoadFromBytes(bytes, QStringLiteral("k.xlsx"));
  // Row 1 is absent from the XML but keeps its place as an empty list. With the 1904 date system
  // serial 0 is 1 January 1904 and serial 1 the day after; both appear in the user's short date,
  // not in the cell's own pattern. The phonetic run is dropped from "rich", and _x000D_ becomes a
  // carriage return.
  const QList<QStringList> rows = {
      {}, {"plain", "rich", "a\rb", "TRUE", "calc", "1/1/1904", "0.1", "1/2/1904", "#N/A", "1E20"}};
  EXPECT_EQ(rowsOf(book.Sheets[0]), rows);
}

}  // namespace
