// Old Excel workbooks (BIFF in an OLE compound file) through libfreexl, which opens files by
// name only: the checked workbook stream goes through a private temporary file.

#include "assembly/WorkbookReaders.h"
#include "platform/UserFormat.h"

#include <freexl.h>

#include <QDateTime>
#include <QTemporaryFile>

namespace workbook_detail {
namespace {

// Puts libfreexl's codes into words for the user; codes without a case of their own are reported
// as damage with their number.
QString freexlReason(int rc) {
  switch (rc) {
    case FREEXL_INSUFFICIENT_MEMORY:
      return QStringLiteral("it is too large to read");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return QStringLiteral("its text is in an unsupported character set");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return QStringLiteral("it holds no Excel workbook");
    default:
      return QStringLiteral("the workbook is damaged (error %1)").arg(rc);
  }
}

// Owns one open libfreexl handle. The constructor either yields a usable handle or raises, and
// copying is deleted so that the handle is closed once.
class FreexlHandle {
public:
  FreexlHandle(const QString& path, const QString& fileName) {
    const int rc = freexl_open(QFile::encodeName(path).constData(), &fHandle);
    // Some of libfreexl's failures answer FREEXL_OK without a handle.
    if (rc != FREEXL_OK || !fHandle) {
      // The destructor does not run when a constructor throws, so a handle that came with an error
      // is closed here, before fail.
      if (fHandle) freexl_close(fHandle);
      fHandle = nullptr;
      fail(fileName, freexlReason(rc));
    }
  }
  ~FreexlHandle() {
    if (fHandle) freexl_close(fHandle);
  }
  FreexlHandle(const FreexlHandle&) = delete;
  FreexlHandle& operator=(const FreexlHandle&) = delete;
  const void* get() const { return fHandle; }

private:
  const void* fHandle = nullptr;
};

// Converts by the type libfreexl reports; dates and times arrive as text and are parsed, then
// written in the user's format. Text that does not parse is passed on unchanged.
QString cellText(const FreeXL_CellValue& cell) {
  const auto text = [&] { return QString::fromUtf8(cell.value.text_value); };
  switch (cell.type) {
    case FREEXL_CELL_INT:
      return WorkbookNumberText(double(cell.value.int_value));
    case FREEXL_CELL_DOUBLE:
      return WorkbookNumberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      return cell.value.text_value ? text() : QString();
    case FREEXL_CELL_DATE: {
      const QDate d = QDate::fromString(text(), Qt::ISODate);
      return d.isValid() ? DateToStr(d, userFormat()) : text();
    }
    case FREEXL_CELL_DATETIME: {
      const QDateTime dt = QDateTime::fromString(text(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      return dt.isValid() ? DateTimeToStr(dt, userFormat()) : text();
    }
    case FREEXL_CELL_TIME: {
      const QTime t = QTime::fromString(text(), QStringLiteral("HH:mm:ss"));
      // FormatDateTime takes a full date and time, so the time is put on an arbitrary day; the
      // long time format decides what is shown.
      return t.isValid() ? FormatDateTime(userFormat().LongTimeFormat,
                                          QDateTime(QDate(1899, 12, 30), t), userFormat())
                         : text();
    }
    // Other types give an empty text, which setCell ignores.
    default:
      return {};
  }
}

// Encrypted Office Open XML files are compound files too; their streams are named so.
bool isEncryptedPackage(const QByteArray& bytes) {
  // The name is stored as UTF-16LE, 16 characters in 32 bytes. The length is given explicitly
  // because the zero bytes would otherwise end the string at "E".
  static const QByteArray name = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
  return bytes.contains(name);
}

}  // namespace

QList<TWorkbookSheet> readXls(const QByteArray& bytes,
                              const QString& fileName,
                              const WorkbookLimits& limits) {
  // Tested first, so that such a file is reported as encrypted rather than as a damaged .xls.
  if (isEncryptedPackage(bytes))
    fail(fileName, QStringLiteral("the workbook is encrypted (password protected)"));
  const QByteArray plain = checkedXlsForFreexl(bytes, fileName, limits);
  // Declared before the handle, so it is destroyed after it: libfreexl closes the file before the
  // temporary copy is removed.
  QTemporaryFile temp;
  // Without the flush, bytes could still sit in Qt's buffer when libfreexl opens the file by name.
  if (!temp.open() || temp.write(plain) != plain.size() || !temp.flush())
    fail(fileName,
         QStringLiteral("no temporary copy could be written (%1)").arg(temp.errorString()));

  const FreexlHandle xls(temp.fileName(), fileName);
  unsigned int info = 0;
  // A failed query is not taken as an error here; only a positive answer refuses the workbook.
  if (freexl_get_info(xls.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED)
    fail(fileName, QStringLiteral("the workbook is encrypted (password protected)"));
  unsigned int count = 0;
  if (freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
    fail(fileName, QStringLiteral("the workbook is damaged"));

  QList<TWorkbookSheet> sheets;
  // One budget for the whole workbook: each sheet's builder draws on what the earlier ones left.
  int64_t budget = limits.maxCells;
  for (unsigned short index = 0; index < count; ++index) {
    const char* name = nullptr;
    // The sheet must be selected before its size and cells are read, since those calls refer to
    // the active worksheet. Messages count sheets from 1, the library from 0.
    if (freexl_get_worksheet_name(xls.get(), index, &name) != FREEXL_OK ||
        freexl_select_active_worksheet(xls.get(), index) != FREEXL_OK)
      fail(fileName, QStringLiteral("the workbook is damaged (sheet %1)").arg(index + 1));
    SheetBuilder sheet(limits, budget, fileName, name ? QString::fromUtf8(name) : QString());
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xls.get(), &rows, &columns) != FREEXL_OK)
      fail(fileName, QStringLiteral("the workbook is damaged (sheet %1)").arg(index + 1));
    for (unsigned int r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue cell;
        // A cell that cannot be read is left empty instead of refusing the workbook. Limits apply
        // only to filled cells, so large declared dimensions alone raise nothing.
        if (freexl_get_cell_value(xls.get(), r, c, &cell) == FREEXL_OK)
          sheet.setCell(r, c, cellText(cell));
      }
    sheets.append(sheet.take());
  }
  return sheets;
}

}  // namespace workbook_detail
