/*
 * Draws sheets with a zoned frame and a title block, then reads the finished PDFs back with
 * command-line PDF tools to compare word positions, document information and fonts. Title values
 * go from a record through GetStrings into one list of strings, which feeds both the drawn frame
 * and the metadata. The tests that produce a sheet share a fixture that fixes the clock and owns a
 * temporary directory. Expected positions start as millimetres from the lower left and are turned
 * into points from the top, as the word boxes are measured. The final test goes through the
 * command-line tool and a titles file instead of calling the classes.
 */
#include "drawings/PDFCore.h"
#include "drawings/TitleRec.h"

#include "PdfPeers.h"
#include "TestPaths.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "PeerRequired.h"

#include <QTemporaryDir>

using namespace pdfpeers;

namespace {

// The count is per half, from the centre outwards, so a full side has twice as many zones. For 442
// mm the half is 221 mm: four zones of 50 mm leave 21 mm, which makes a fifth. For 440 mm the
// remainder is 20 mm and the count stays at 4.
TEST(ZoneCountTest, FiftyMillimetreZonesAboutTheCentre) {
  const struct {
    float length;
    int zones;
  } cases[] = {{179.9f, 2}, {277.04f, 3}, {399.81f, 4}, {267.04f, 3}, {820.0f, 8}, {574.0f, 6},
                 // a remainder of exactly 20 mm is no zone of its own, 21 mm is
                 {440.0f, 4}, {442.0f, 5}};
  for (const auto& c : cases) EXPECT_EQ(TPdfDoc::ZoneCount(c.length), c.zones) << c.length;
}

// Values chosen to be awkward: the owner has blanks around it, and the title has brackets and a
// backslash, which must be escaped in a PDF literal string. The scale is left unset so that the
// title block has to fill that cell itself. Tests look these words up on the page, so changing one
// means changing their tables too.
TTitleRec sampleTitles() {
  TTitleRec t;
  t.Owner = QStringLiteral("  Acme Circuits  ");
  t.ResponsibleDept = QStringLiteral("CAM");
  t.TechRef = QStringLiteral("TR-9");
  t.CreatedBy = QStringLiteral("Ola");
  t.ApprovedBy = QStringLiteral("Kari");
  t.DocType = QStringLiteral("Stackup drawing");
  t.Title = QStringLiteral("Board (rev) \\ main");
  t.DocStatus = QStringLiteral("Released");
  t.DrawingNr = QStringLiteral("D12345");
  t.Rev = QStringLiteral("r");
  t.Date = QStringLiteral("2026-12-14");
  t.Sheet = QStringLiteral("1/1");
  return t;
}

class Frame : public testing::Test {
protected:
  void SetUp() override {
    if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdftoppm", "qpdf");
    ASSERT_TRUE(dir.isValid());
    // The date of creation goes into the file, so byte comparison and the check for the year 2026
    // both depend on this fixed time.
    setClockForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC); });
  }
  // An empty function replaces the fixed clock, so that it does not carry over into later tests.
  void TearDown() override { setClockForTesting({}); }
  // Builds a new document on each call, so two calls with equal titles can be compared byte for
  // byte. The page must be added before the frame is drawn on it.
  QByteArray sheet(TPdfPageSize size, bool landscape, const TTitleRec& t) {
    TPdfDoc doc;
    doc.AddPage(size, landscape);
    const QStringList titles = t.GetStrings();
    doc.DrawingFrame(&titles);
    doc.AddMetadata(titles);
    return doc.ToStream();
  }
  // Removed together with the fixture. Each test gets its own fixture, so fixed file names in here
  // do not clash between tests.
  QTemporaryDir dir;
};

TEST_F(Frame, A1LandscapeZonesAreNumberedAndLettered) {
  // Written outside the temporary directory, so the sheet is still there to look at after the
  // test.
  const QString path =
      save(sheet(TPdfPageSize::A1, true, sampleTitles()), testOutputDir() + QLatin1Char('/') + localName(QStringLiteral("frame-a1.pdf")));
  expectQpdfClean(path);
  const auto all = words(path);
  // Eight zones on each side of the centre make 16 columns. Column 1 is centred at 420.5 - 400 +
  // 25 = 45.5 mm, column 16 at 795.5 mm.
  for (int i = 1; i <= 16; ++i) {
    const auto found = find(all, QString::number(i));
    ASSERT_EQ(found.size(), 2) << i;  // top and bottom
    // Column i spans 50 mm from the centre minus 8 zones.
    const double centre = (841 / 2.0 - 400 + 50 * (i - 1) + 25) * kPdfK;
    EXPECT_NEAR((found[0].xMin + found[0].xMax) / 2, centre, 3) << i;
  }
  // Six zones on each side of the centre make twelve rows, lettered without leaving out I; each
  // letter stands at the left and the right.
  for (char c = 'A'; c <= 'L'; ++c) EXPECT_EQ(find(all, QString(QChar(c))).size(), 2) << c;
  EXPECT_TRUE(find(all, QStringLiteral("M")).isEmpty());
  run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                                   QStringLiteral("-singlefile"), path,
                                   testOutputDir() + QLatin1Char('/') + localName(QStringLiteral("frame-a1"))});
}

// The title-block values sit inside their cells; the scale shows "A4" when empty; the owner
// and drawing number carry no label and the number is bold.
TEST_F(Frame, TitleBlockValuesInTheirCells) {
  const QString path = save(sheet(TPdfPageSize::A4, false, sampleTitles()), dir.filePath("a4.pdf"));
  expectQpdfClean(path);
  const auto all = words(path);
  // Cells: (x, y, w, h) in mm from the block's lower-left corner (190 - 180 + 20 = 20, 10).
  const struct {
    const char* word;
    float x, y, w, h;
  } cells[] = {{"Acme", 0, 0, 43, 22},   {"CAM", 0, 22, 43, 11},    {"Kari", 43, 0, 39, 11},
               {"Ola", 43, 11, 39, 11},  {"TR-9", 43, 22, 39, 11},  {"(rev)", 82, 0, 48, 22},
               {"Released", 136, 22, 44, 11}, {"D12345", 130, 11, 50, 11}, {"r", 130, 0, 6, 11},
               {"2026-12-14", 136, 0, 23, 11}, {"A4", 159, 0, 10, 11}, {"1/1", 169, 0, 11, 11}};
  for (const auto& c : cells) {
    const auto found = find(all, QString::fromLatin1(c.word));
    // Stops the test here, since first() below needs a non-empty list.
    ASSERT_EQ(found.size(), 1) << c.word;
    const Word& w = found.first();
    // The y axis is flipped: y0 is the cell's upper edge measured from the top of the page. For
    // "Acme" that is 297 - 10 - 0 - 22 = 265 mm, and the cell ends at 287 mm. The slack of 0.5 is
    // in points.
    const double x0 = (20 + c.x) * kPdfK, y0 = (297 - 10 - c.y - c.h) * kPdfK;
    EXPECT_GE(w.xMin, x0 - 0.5) << c.word;
    EXPECT_LE(w.xMax, x0 + c.w * kPdfK + 0.5) << c.word;
    EXPECT_GE(w.yMin, y0 - 0.5) << c.word;
    EXPECT_LE(w.yMax, y0 + c.h * kPdfK + 0.5) << c.word;
  }
  EXPECT_TRUE(find(all, QStringLiteral("Owner")).isEmpty());
  EXPECT_TRUE(find(all, QStringLiteral("DrawingNr")).isEmpty());
  // The counterpart to the two checks above: other cells do carry a label.
  EXPECT_EQ(find(all, QStringLiteral("Approved")).size(), 1);
  EXPECT_TRUE(run(QStringLiteral("pdffonts"), {path}).contains(QLatin1String("LiberationSerif-Bold")));
}

// A creator's name as long as real ones are, and the program's title, wrap under the "Created by"
// label and stay whole in the cell: every word of label and value inside it, none cut to "...".
TEST_F(Frame, TheCreatorStaysWholeInItsCell) {
  for (const QString& by : {QStringLiteral("Kristoffer Haraldsen-Bjørnstad"),
                            QStringLiteral("Tarnis Quorvane for Engineers")}) {
    SCOPED_TRACE(by.toStdString());
    TTitleRec t = sampleTitles();
    t.CreatedBy = by;
    const QString path = save(sheet(TPdfPageSize::A4, false, t), dir.filePath("creator.pdf"));
    // The cell 43 mm right of the block's lower-left corner (20, 10), 11 mm up, 39 x 11 mm.
    const double x0 = (20 + 43) * kPdfK, x1 = x0 + 39 * kPdfK;
    // The cell's upper edge is 22 mm above the block's bottom, 11 mm up plus 11 mm high, so it
    // covers 265 to 276 mm from the top.
    const double y0 = (297 - 10 - 22) * kPdfK, y1 = y0 + 11 * kPdfK;
    QString inside;
    for (const Word& w : words(path))
      if (w.xMin >= x0 - 0.5 && w.xMax <= x1 + 0.5 && w.yMin >= y0 - 0.5 && w.yMax <= y1 + 0.5)
        inside += w.text;
    // Words are joined without separators, so it does not matter where the lines wrap, even after
    // a hyphen. A missing word, an added "..." or a neighbour's text in the cell changes the
    // string.
    EXPECT_EQ(inside.toStdString(),
              QString(QStringLiteral("Created by") + by).remove(u' ').toStdString());
  }
}

TEST_F(Frame, InformationEntriesAsWrittenAndRepeatable) {
  TTitleRec t = sampleTitles();
  const QByteArray first = sheet(TPdfPageSize::A4, false, t);
  EXPECT_EQ(first, sheet(TPdfPageSize::A4, false, t));  // same clock, same bytes
  const QString path = save(first, dir.filePath("info.pdf"));
  const QString custom = run(QStringLiteral("pdfinfo"), {QStringLiteral("-custom"), path});
  const struct {
    const char* key;
    // Two fields feed two entries each: the creator also becomes Author, and the document type
    // also becomes Subject.
    const char* value;
  } entries[] = {{"LegalOwner", "Acme Circuits"}, {"ResponsibleDepartment", "CAM"},
                 {"TechnicalReference", "TR-9"},   {"CreatedBy", "Ola"},
                 {"Author", "Ola"},                {"ApprovedBy", "Kari"},
                 {"DocumentType", "Stackup drawing"}, {"Subject", "Stackup drawing"},
                 {"Title", "Board (rev) \\ main"}, {"DocumentStatus", "Released"},
                 {"DrawingNumber", "D12345"},      {"RevisionIndex", "r"},
                 {"DateOfIssue", "2026-12-14"}};
  for (const auto& e : entries)
    EXPECT_EQ(infoValue(custom, QString::fromLatin1(e.key)), QString::fromLatin1(e.value)) << e.key;
  // The program's description, then the PDF library's name in brackets.
  const QString creator = infoValue(custom, QStringLiteral("Creator"));
  const QString program = GetVersionInfoValue(QStringLiteral("FileDescription"));
  // With an empty description the prefix check below would only look for " (".
  ASSERT_FALSE(program.isEmpty());
  EXPECT_TRUE(creator.startsWith(program + QStringLiteral(" ("))) << creator.toStdString();
  EXPECT_TRUE(creator.endsWith(u')')) << creator.toStdString();
  EXPECT_TRUE(creator.contains(QLatin1String("qpdf"))) << creator.toStdString();
  EXPECT_TRUE(infoValue(custom, QStringLiteral("CreationDate")).contains(QLatin1String("2026")));

  t.Title.clear();
  // Blanks alone must count as no value, just like the cleared title.
  t.Owner = QStringLiteral("   ");
  const QString bare = run(QStringLiteral("pdfinfo"),
                           {QStringLiteral("-custom"), save(sheet(TPdfPageSize::A4, false, t), dir.filePath("b.pdf"))});
  EXPECT_TRUE(infoValue(bare, QStringLiteral("Title")).isEmpty());
  EXPECT_TRUE(infoValue(bare, QStringLiteral("LegalOwner")).isEmpty());
}

TEST_F(Frame, AMissingFieldIsNamedAfterTheFrameIsFinished) {
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  QStringList titles = sampleTitles().GetStrings();
  titles.removeLast();  // "Sheet"
  try {
    doc.DrawingFrame(&titles);
    // Also leaves the test, so the checks below run only after the exception was caught.
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("\"Sheet\""))) << e.Message().toStdString();
  }
  // The error must not leave the title block's own text margins set on the document.
  EXPECT_FLOAT_EQ(doc.TextMargins().Left, 1);
  EXPECT_FLOAT_EQ(doc.TextMargins().Top, 1);
  // The document stays usable after the exception: it can still be written as a valid file.
  const QString path = save(doc.ToStream(), dir.filePath("missing.pdf"));
  expectQpdfClean(path);
  // The fields before it are on the page.
  EXPECT_EQ(find(words(path), QStringLiteral("1/1")).size(), 0);
  EXPECT_EQ(find(words(path), QStringLiteral("D12345")).size(), 1);
}

}  // namespace

namespace {

// The command-line sheet, as a script would make one; a title list without a field fails
// naming it.
TEST_F(Frame, QeltoolFrameCommand) {
  const QString titles = dir.filePath(QStringLiteral("titles.txt"));
  QFile f(titles);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(sampleTitles().GetStrings().join(QLatin1Char('\n')).toUtf8());
  // Closing flushes the list to disk before the other process reads it.
  f.close();
  const QString out = dir.filePath(QStringLiteral("cmd.pdf"));
  run(qeltoolPath(), {QStringLiteral("frame"), QStringLiteral("--sheet"), QStringLiteral("A3"),
                      QStringLiteral("--landscape"), titles, out});
  expectQpdfClean(out);
  EXPECT_EQ(infoValue(run(QStringLiteral("pdfinfo"), {QStringLiteral("-custom"), out}),
                      QStringLiteral("DrawingNumber")),
            QStringLiteral("D12345"));
  // Opening with WriteOnly alone truncates the file, so nothing of the complete list remains.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Owner=x\nRev=A\n");
  f.close();
  // Started directly because failure is expected here and both the exit code and the error text
  // are examined.
  QProcess p;
  p.start(qeltoolPath(), {QStringLiteral("frame"), titles, out});
  ASSERT_TRUE(p.waitForFinished(-1));
  EXPECT_EQ(p.exitCode(), 1);
  // Several fields are missing; the message has to name this one, which follows the owner in the
  // record.
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QLatin1String("\"Responsible dept.\"")));
}

}  // namespace
