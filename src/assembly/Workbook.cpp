/*
 * Turns the bytes of a spreadsheet into sheets of text. Load checks the file's size and hands the
 * bytes to LoadFromBytes, which picks the kind from the content with Recognize and calls the
 * matching reader. The helpers before them serve such readers: SheetBuilder gathers one sheet
 * while counting down a cell budget its caller owns, readZipMember bounds what is decompressed,
 * and fail turns a refusal into an EWorkbookError.
 */
#include "assembly/Workbook.h"

#include "assembly/WorkbookReaders.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "platform/ZipArchive.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace workbook_detail {

void fail(const QString& fileName, const QString& reason) {
  // The two-argument arg() fills both places in one pass, so a "%2" inside a file name stays as it
  // is.
  throw EWorkbookError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, reason));
}

QString xmlAttribute(const QXmlStreamReader& xml, QLatin1String name) {
  // Compares local names, without the namespace prefix; the first match wins.
  for (const QXmlStreamAttribute& a : xml.attributes())
    if (a.name() == name) return a.value().toString();
  return {};
}

// Limits, budget and file name are kept by reference and must outlive the builder.
SheetBuilder::SheetBuilder(const WorkbookLimits& limits,
                           int64_t& cellBudget,
                           const QString& fileName,
                           const QString& title)
    : fLimits(limits), fCellBudget(cellBudget), fFileName(fileName) {
  fSheet.Title = title;
}

void SheetBuilder::setCell(int64_t row, int64_t column, const QString& text) {
  // Empty texts leave before the checks, so they neither use budget nor trip a limit, however far
  // out they stand.
  if (text.isEmpty() || row < 0 || column < 0) return;
  // Indexes start at 0: with maxRows 100000, row 99999 is the last one accepted.
  if (row >= fLimits.maxRows)
    fail(fFileName,
         QStringLiteral("the sheet \"%1\" has more than %2 rows")
             .arg(fSheet.Title,
                  FormatFloat(QStringLiteral("#,##0"), double(fLimits.maxRows), userFormat())));
  if (column >= fLimits.maxColumns)
    fail(fFileName,
         QStringLiteral("the sheet \"%1\" has more than %2 columns")
             .arg(fSheet.Title,
                  FormatFloat(QStringLiteral("#,##0"), double(fLimits.maxColumns), userFormat())));
  // The budget is lowered per stored text, so a budget of 3 admits three cells and the fourth
  // raises. Setting the same cell twice counts twice.
  if (--fCellBudget < 0)
    fail(fFileName, QStringLiteral("the workbook has more than %1 filled cells")
                        .arg(FormatFloat(QStringLiteral("#,##0"), double(fLimits.maxCells), userFormat())));
  const auto r = qsizetype(row);
  const auto c = qsizetype(column);
  // Grows only as far as this cell; skipped rows become empty lists, and skipped cells in the row
  // empty texts.
  if (fSheet.Rows.size() <= r) fSheet.Rows.resize(r + 1);
  QStringList& cells = fSheet.Rows[r];
  if (cells.size() <= c) cells.resize(c + 1);
  cells[c] = text;
}

// Moves the sheet out, so call it once, after the last setCell.
TWorkbookSheet SheetBuilder::take() {
  return std::move(fSheet);
}

QByteArray readZipMember(const ZipArchive& zip,
                         const QString& member,
                         const QString& fileName,
                         const WorkbookLimits& limits,
                         int64_t archiveSize,
                         bool optional) {
  const int index = zip.IndexOf(member);
  if (index < 0) {
    if (optional) return {};
    fail(fileName, QStringLiteral("the member \"%1\" is missing").arg(member));
  }
  // The directory's size is checked before anything is inflated, and libzip stops a member
  // that grows past it, so a zip bomb is refused without using its memory.
  const qint64 size = zip.Size(index);
  // Small archives get a floor of 1 MiB: at ratio 1000, 500 bytes would allow only 500,000, so
  // 1,048,576 applies, while 10,000 bytes allow 10,000,000. maxMemberSize caps both.
  const double bound = std::max(double(1 << 20), limits.maxRatio * double(archiveSize));
  if (size < 0 || size > limits.maxMemberSize || double(size) > bound)
    fail(fileName, QStringLiteral("the member \"%1\" is too large (%2 bytes)")
                       .arg(member, QString::number(size)));
  try {
    return zip.Read(index);
  } catch (const EZipError& e) {
    // Encryption is told from damage only by the wording of the exception's message.
    if (e.Message().contains(QLatin1String("password"), Qt::CaseInsensitive) ||
        e.Message().contains(QLatin1String("encrypt"), Qt::CaseInsensitive))
      fail(fileName, QStringLiteral("the workbook is encrypted (password protected)"));
    fail(fileName, QStringLiteral("the workbook is damaged (%1)").arg(e.Message()));
  }
}

}  // namespace workbook_detail

using namespace workbook_detail;

int TWorkbookSheet::ColumnCount() const {
  qsizetype n = 0;
  // Rows end at their own last filled cell, so their lengths differ and all must be looked at.
  for (const QStringList& row : Rows) n = std::max(n, row.size());
  return int(n);
}

QString TWorkbookSheet::Cell(int row, int column) const {
  if (row < 0 || row >= Rows.size() || column < 0) return {};
  // value() gives an empty text for a column past the row's end.
  return Rows[row].value(column);
}

TWorkbook::Kind TWorkbook::Recognize(const QByteArray& bytes) {
  if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return Kind::Xls;
  if (bytes.startsWith("PK\x03\x04")) {
    // The first member of an OpenDocument file is its "mimetype", stored; other zips are taken
    // as Office Open XML, whose reader says so when no workbook is inside.
    if (bytes.mid(30, 8) == "mimetype" && bytes.contains("opendocument.spreadsheet"))
      return Kind::Ods;
    // Catches OpenDocument files that do not start with "mimetype"; "xl/workbook.xml" takes
    // precedence when both members are present.
    try {
      const ZipArchive zip(bytes);
      if (zip.IndexOf(QStringLiteral("content.xml")) >= 0 &&
          zip.IndexOf(QStringLiteral("xl/workbook.xml")) < 0)
        return Kind::Ods;
    } catch (const EZipError&) {
      // A damaged zip: the reader reports it.
    }
    return Kind::Xlsx;
  }
  return Kind::Text;
}

TWorkbook TWorkbook::Load(const QString& fileName, const WorkbookLimits& limits) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) fail(fileName, file.errorString());
  // Checked before readAll, so an oversized file is never loaded.
  if (file.size() > limits.maxFileSize)
    fail(fileName, QStringLiteral("the file is too large (%1 bytes)").arg(file.size()));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) fail(fileName, file.errorString());
  return LoadFromBytes(bytes, fileName, limits);
}

TWorkbook TWorkbook::LoadFromBytes(const QByteArray& bytes,
                                   const QString& fileName,
                                   const WorkbookLimits& limits) {
  // Repeated here because callers may pass bytes without going through Load.
  if (bytes.size() > limits.maxFileSize)
    fail(fileName, QStringLiteral("the file is too large (%1 bytes)").arg(bytes.size()));
  if (bytes.isEmpty()) fail(fileName, QStringLiteral("the file is empty"));
  TWorkbook book;
  book.FileName = fileName;
  book.FileKind = Recognize(bytes);
  switch (book.FileKind) {
    case Kind::Xls:
      book.Sheets = readXls(bytes, fileName, limits);
      break;
    case Kind::Xlsx:
      book.Sheets = readXlsx(bytes, fileName, limits);
      break;
    case Kind::Ods:
      book.Sheets = readOds(bytes, fileName, limits);
      break;
    case Kind::Text:
      book.Sheets = readDelimitedText(bytes, fileName, limits);
      break;
  }
  // A sheet without cells still counts; only an empty list is refused.
  if (book.Sheets.isEmpty()) fail(fileName, QStringLiteral("the workbook has no sheets"));
  return book;
}

QString WorkbookNumberText(double v) {
  QString text = FloatToStr(v);
  const QChar point = userFormat().DecimalSeparator;
  if (point != u'.') text.replace(u'.', point);
  return text;
}

QString WorkbookDateText(double serial) {
  // NaN, infinities and serials outside the range are shown as plain numbers.
  if (!std::isfinite(serial) || serial < -693593 || serial > 2958465)
    return WorkbookNumberText(serial);
  // floor, not truncation, keeps the time of day positive: -0.25 becomes day -1 plus 0.75, that is
  // 1899-12-29 18:00.
  const double days = std::floor(serial);
  const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
  // Rounds the fraction to whole seconds: 0.5 gives 43,200,000 ms, or 12:00.
  const auto ms = qint64(std::llround((serial - days) * 86400000.0 / 1000.0) * 1000);
  // A fraction such as 0.999999 rounds up to 86,400,000 ms, which QTime would wrap to midnight of
  // the same day; the cap holds it at 23:59:59.
  const QDateTime dt(date, QTime(0, 0).addMSecs(int(std::min<qint64>(ms, 86399000))));
  return DateTimeToStr(dt, userFormat());
}
