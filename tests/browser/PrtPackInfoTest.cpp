/*
 * Checks the packing list by reading its PDF back with outside programs. sample fills one record
 * with address data and numbered products; one test writes it through PDFPackList, the other
 * prints it with a painter on a PDF printer. Both results go through qpdf for their structure and
 * through pdftotext for their text, which pages cuts into one string per page for the searches.
 * The programs are looked for first, and the PDF has to be finished before either of them opens
 * it.
 */
#include "browser/PrtPackInfo.h"

#include "TestPaths.h"
#include "platform/Exception.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Looks for the two programs that run is given in this test.
bool havePeers() {
  return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty();
}

// Returns the exit code with standard output followed by error output, so a failure can be shown
// together with what the program said.
std::pair<int, QString> run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // False also when the program could not be started; -1 then keeps the callers' comparison with 0
  // from passing.
  if (!p.waitForFinished(-1)) return {-1, {}};
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// pdftotext's text of the file with its lines' blanks squeezed, pages split at form feeds.
QStringList pages(const QString& pdf) {
  // -layout keeps the columns of a table row on one line, which the panel checks below rely on,
  // and the final dash sends the text to standard output.
  const auto [code, text] = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_EQ(code, 0) << text.toStdString();
  QStringList result = text.split(u'\f');
  // pdftotext ends each page with a form feed, so splitting leaves an empty piece behind the last
  // page; counted as a page, it would spoil the size checks.
  if (!result.isEmpty() && result.last().trimmed().isEmpty()) result.removeLast();
  return result;
}

// Values count up with the line, so a missing row shows up as missing text. With 0 lines the
// record has just its head and address.
TPrtPackInfo sample(int lines) {
  TPrtPackInfo info;
  info.Number = QStringLiteral("900001");
  info.Date = QStringLiteral("01.12.2023");
  info.MixNo = QStringLiteral("1001");
  info.OfficeName = QStringLiteral("Tarnis Europe");
  // The ##_13_10## marker stands for a line break within an address; the tests expect its parts on
  // separate lines and the marker itself gone.
  info.OfficeAddr = QStringLiteral("Industriveien 4##_13_10##0581 Oslo, Norway");
  info.OfficePhone = QStringLiteral("+47 22 00 00 00");
  info.OfficeOrg = QStringLiteral("NO999999999MVA");
  info.Addr.PopulateAddr(QStringLiteral("Demo Electronics AS"), QStringLiteral("Lagerveien 7##_13_10##Building B"),
                         QStringLiteral("Norway"), QStringLiteral("1400 Ski"));
  info.Addr.Attention = QStringLiteral("Lars Lager");
  info.Addr.Phone = QStringLiteral("+47 64 00 00 00");
  for (int i = 0; i < lines; ++i) {
    TPrtProdInfo p;
    p.Qty = QString::number(100 + i);
    p.ProdNr = QString::number(100001 + i);
    p.ProdName = QStringLiteral("Board %1").arg(i);
    p.ProdRef = QStringLiteral("PO-%1").arg(1001 + i);
    p.Article = QStringLiteral("ART-%1").arg(i);
    p.OrderNr = QString::number(700001 + i);
    // Even lines have six boards on a panel, odd ones none, which gives both forms of the panel
    // column next to each other.
    p.BoardsOnPanel = i % 2 == 0 ? 6 : 0;
    p.Tariff = QStringLiteral("8534.00");
    info.Add(p);
  }
  return info;
}

}  // namespace

TEST(TPrtPackInfo, LinesAndAddress) {
  TPrtProdInfo p;
  p.ProdNr = QStringLiteral("1");
  p.BoardsOnPanel = 4;
  // Clear has to reset the number as well as the texts, or a reused record would carry its old
  // panel count along.
  p.Clear();
  EXPECT_TRUE(p.ProdNr.isEmpty());
  EXPECT_EQ(p.BoardsOnPanel, 0);
  const TPrtPackInfo info = sample(0);
  // Fixes the order on the label: the person first, then company, street lines, city and country,
  // and the phone with its prefix last. The street gives two lines because of its marker.
  EXPECT_EQ(info.Addr.Lines(), (QStringList{"Lars Lager", "Demo Electronics AS", "Lagerveien 7", "Building B", "1400 Ski",
                                            "Norway", "Phone: +47 64 00 00 00"}));
}

TEST(TPrtPackInfo, PdfReadsBackEveryFieldAndPassesQpdf) {
  if (!havePeers()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdftoppm", "qpdf");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Packlist 900001.pdf"));
  const TPrtPackInfo info = sample(70);  // more than a page holds
  info.PDFPackList(path);
  // QFile::copy refuses to overwrite, so the copy of an earlier run has to go first.
  QFile::remove(testOutputDir() + QStringLiteral("/packlist.pdf"));
  QFile::copy(path, testOutputDir() + QStringLiteral("/packlist.pdf"));  // left for a look
  const auto [code, check] = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
  EXPECT_EQ(code, 0) << check.toStdString();
  const QStringList text = pages(path);
  // An assertion, because both pages are indexed below.
  ASSERT_EQ(text.size(), 2);
  // The head and address are looked for on the first page. The office address is searched in two
  // parts, since its marker becomes a line break.
  for (const QString& field : {info.Number, info.Date, info.MixNo, info.OfficeName, QStringLiteral("Industriveien 4"),
                               QStringLiteral("0581 Oslo, Norway"), info.OfficePhone, info.OfficeOrg, info.Addr.Attention,
                               info.Addr.Company, QStringLiteral("Lagerveien 7"), QStringLiteral("Building B"),
                               info.Addr.City, info.Addr.Country, info.Addr.Phone})
    EXPECT_TRUE(text[0].contains(field)) << field.toStdString();
  EXPECT_FALSE(text[0].contains(QStringLiteral("##_13_10##")));
  // Every line's cells, on one of the pages, and the header again on the second.
  const QString all = text.join(QString());
  // Searched in the joined text because the page on which a row lands depends on the layout.
  for (const TPrtProdInfo& p : info.Prods)
    for (const QString& cell : {p.Qty, p.ProdNr, p.ProdName, p.ProdRef, p.Article, p.OrderNr})
      EXPECT_TRUE(all.contains(cell)) << cell.toStdString();
  EXPECT_TRUE(text[1].contains(QStringLiteral("Product no.")));
  EXPECT_TRUE(text[1].contains(info.Number));
  // A board line shows its boards per panel; other products leave the column empty.
  const QString first = text[0].section(QStringLiteral("100001"), 1).section(u'\n', 0, 0);
  // The blanks on both sides keep a 6 inside another number from counting.
  EXPECT_TRUE(first.contains(QStringLiteral(" 6 "))) << first.toStdString();
  const QString second = text[0].section(QStringLiteral("100002"), 1).section(u'\n', 0, 0);
  // Product 100002 is the odd line with 0 boards, and this 0 must not be printed.
  EXPECT_FALSE(second.contains(QStringLiteral(" 0 "))) << second.toStdString();

  // The folder does not exist, and the caller has to learn that no list was written.
  EXPECT_THROW(info.PDFPackList(dir.filePath(QStringLiteral("no/such/folder/x.pdf"))), Exception);
}

TEST(TPrtPackInfo, PrintsThroughAPdfPrinter) {
  if (!havePeers()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdftoppm", "qpdf");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("printed.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  // With this format the printer object writes a file and needs no real device.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setDocName(QStringLiteral("Ostrel - Packing list"));
  const TPrtPackInfo info = sample(3);
  {
    QPainter painter;
    ASSERT_TRUE(painter.begin(&printer));
    info.PrintPackList(printer, painter);
    // Ending the painter completes the PDF; read any earlier, the file would be unfinished.
    painter.end();
  }
  EXPECT_EQ(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).first, 0);
  const QStringList text = pages(path);
  // Three products fit on one page, so a second one would mean a stray page break.
  ASSERT_EQ(text.size(), 1);
  EXPECT_TRUE(text[0].contains(QStringLiteral("Packing list")));
  // The last of the three products, 100001 + 2, shows that the rows were printed to the end.
  EXPECT_TRUE(text[0].contains(QStringLiteral("100003")));
  EXPECT_TRUE(text[0].contains(QStringLiteral("Lars Lager")));
}
