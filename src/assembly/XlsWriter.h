#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TWorkbookSheet;

// A workbook that cannot be written as .xls: more rows or columns than the format holds, or a
// cell text longer than a cell takes.
struct EXlsWriteError : Exception {
  using Exception::Exception;
};

// Excel 97-2003 workbooks (BIFF8 in an OLE compound file), for the grid exports that users and
// packages expect as ".xls". Every cell is text in the shared string table, except where the
// text is exactly how the reader shows that number (WorkbookNumberText): "12" and "0,5" under a
// decimal comma become numbers, "0603", "1.50" and "+5" stay text, so nothing a user typed
// changes on a round trip.
namespace XlsWriter {

inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;
inline constexpr int kMaxTextLength = 32767;

// The bytes of a workbook with these sheets (at least one; titles are cut to 31 characters and
// the characters a sheet name may not hold become "_"). Raises EXlsWriteError beyond the limits.
QByteArray Write(const QList<TWorkbookSheet>& sheets);
// One sheet "Sheet1" of these rows.
QByteArray Write(const QList<QStringList>& rows);
// Rows of tab-separated lines, as the component lists hand them over.
QList<QStringList> SplitTabLines(const QStringList& lines);
// A compound file holding this one stream as "Workbook", laid out plainly: the stream padded to
// 4,096 bytes (so never in the mini stream) in consecutive sectors, one directory sector, the
// FAT, and DIFAT sectors beyond 109 FAT sectors.
QByteArray WrapWorkbookStream(QByteArray stream);
// Writes the bytes to a file; raises EFileError when the file cannot be written.
void SaveToFile(const QString& fileName, const QByteArray& bytes);

}  // namespace XlsWriter
