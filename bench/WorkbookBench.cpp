// Customers' spreadsheets: an .xlsx of 10,000 rows x 20 columns loads in at most 2 s and 200 MB;
// an .xls of 5,000 x 10 is written in at most 300 ms. peakMB is the process's resident high-water
// mark after the run: run the load alone (--benchmark_filter=Xlsx) to read it for that load.
#include "assembly/Workbook.h"

#include "assembly/XlsWriter.h"
#include "platform/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <QFile>

namespace {

// Gives the resident high-water mark in kB, or 0 when the file cannot be opened or has no VmHWM
// line. The mark belongs to the whole process and does not fall when memory is freed, so building
// the input counts towards it too.
long peakKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // Files under /proc report a size of 0, so a loop that runs until atEnd could stop at once;
  // readAll reads until no more data comes.
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

// A BOM as spreadsheet programs write it: text columns through the shared strings, numbers and
// repeated texts among them.
QByteArray xlsxOf(int rows, int cols) {
  QByteArray strings = "<sst>";
  QByteArray sheet = "<worksheet><sheetData>";
  int count = 0;
  for (int r = 0; r < rows; ++r) {
    sheet += "<row r=\"" + QByteArray::number(r + 1) + "\">";
    for (int c = 0; c < cols; ++c) {
      // One letter per column, so cols must not exceed 26: c = 19 gives T, while c = 26 would give
      // '['.
      const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r + 1);
      // Of 20 columns, c = 2, 5, 8, 11, 14 and 17 hold numbers and the other 14 hold texts, which
      // makes 140,000 shared strings for 10,000 rows.
      if (c % 3 == 2) {
        sheet += "<c r=\"" + ref + "\"><v>" + QByteArray::number(r * 0.25 + c) + "</v></c>";
      } else {
        strings += "<si><t>Part " + QByteArray::number(r) + " column " + QByteArray::number(c) +
                   "</t></si>";
        // A text cell stores the position of its entry in sst, so count must rise exactly once for
        // each si appended above, or later cells would show the wrong text.
        sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(count++) + "</v></c>";
      }
    }
    sheet += "</row>";
  }
  strings += "</sst>";
  sheet += "</sheetData></worksheet>";
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add(
      QStringLiteral("xl/workbook.xml"),
      "<workbook xmlns:r=\"r\"><sheets><sheet name=\"BOM\" r:id=\"rId1\"/></sheets></workbook>");
  // The sheet is reached through its id: rId1 in the workbook leads to this entry, whose target is
  // relative to xl/. Change ids, targets and member names together.
  zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
          "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\" "
          "Type=\"x/worksheet\"/>"
          "<Relationship Id=\"rId2\" Target=\"sharedStrings.xml\" "
          "Type=\"x/sharedStrings\"/></Relationships>");
  zip.Add(QStringLiteral("xl/sharedStrings.xml"), strings);
  zip.Add(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
  return zip.Commit();
}

void BM_Workbook_Xlsx10000x20(benchmark::State& state) {
  const QByteArray bytes = xlsxOf(10000, 20);
  for (auto _ : state) {
    const TWorkbook book = TWorkbook::LoadFromBytes(bytes, QStringLiteral("bom.xlsx"));
    benchmark::DoNotOptimize(book.Sheets[0].RowCount());
  }
  state.counters["peakMB"] = double(peakKb()) / 1024;
  // The throughput is over the size of the zipped file, not of the XML inside it.
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Workbook_Xlsx10000x20)->Unit(benchmark::kMillisecond);

// What spreadsheet programs write after the last row: empty rows and cells repeated to the end.
void BM_Workbook_OdsRepeatedRuns(benchmark::State& state) {
  QByteArray rows;
  for (int r = 0; r < 2000; ++r)
    rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" +
            QByteArray::number(r) +
            "\"><text:p>x</text:p></table:table-cell><table:table-cell "
            "table:number-columns-repeated=\"16383\"/>"
            "</table:table-row>";
  // With the 2,000 rows above this makes 1,048,576 rows of 16,384 columns, about 17 billion cells
  // if the repeats were expanded one by one.
  rows +=
      "<table:table-row table:number-rows-repeated=\"1046576\"><table:table-cell "
      "table:number-columns-repeated=\"16384\"/></table:table-row>";
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
  zip.Add(
      QStringLiteral("content.xml"),
      "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body>"
      "<office:spreadsheet><table:table table:name=\"S\">" +
          rows + "</table:table></office:spreadsheet></office:body></office:document-content>");
  const QByteArray bytes = zip.Commit();
  for (auto _ : state)
    benchmark::DoNotOptimize(TWorkbook::LoadFromBytes(bytes, QStringLiteral("r.ods")));
}
BENCHMARK(BM_Workbook_OdsRepeatedRuns)->Unit(benchmark::kMillisecond);

void BM_XlsWriter_5000x10(benchmark::State& state) {
  QList<QStringList> rows;
  for (int r = 0; r < 5000; ++r) {
    QStringList cells;
    // Even columns hold words and odd ones digits: row 3 has "R3 text 4" in column 4 and "35" in
    // column 5.
    for (int c = 0; c < 10; ++c)
      cells << (c % 2 ? QString::number(r * 10 + c) : QStringLiteral("R%1 text %2").arg(r).arg(c));
    rows << cells;
  }
  qint64 size = 0;
  for (auto _ : state) {
    const QByteArray bytes = XlsWriter::Write(rows);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.constData());
  }
  state.counters["fileKB"] = double(size) / 1024;
}
BENCHMARK(BM_XlsWriter_5000x10)->Unit(benchmark::kMillisecond);

}  // namespace
