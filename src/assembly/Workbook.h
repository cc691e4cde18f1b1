#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// Customers' spreadsheets read as text: every cell comes back as the text a user sees in it.
// Understood: .xls (BIFF, through libfreexl), .xlsx, .ods and delimited text (tab, ";" or ","),
// told apart by content, never by the file's extension.

// A workbook that cannot be read. The message names the file and the reason (damaged, encrypted,
// too large, not a workbook).
struct EWorkbookError : Exception {
  using Exception::Exception;
};

// Bounds that make hostile workbooks fail early with a clear message instead of filling memory.
// Empty rows and cells beyond them cost nothing (spreadsheets repeat empty rows to the end of
// the sheet); text beyond them refuses the workbook.
struct WorkbookLimits {
  int64_t maxFileSize = int64_t{256} << 20;    // bytes of the file itself
  int64_t maxMemberSize = int64_t{256} << 20;  // decompressed bytes of one zip member ...
  double maxRatio = 1000;                      // ... and decompressed : file bytes, past 1 MB
  int maxRows = 100000;                        // rows of one sheet
  int maxColumns = 1024;                       // cells of one row
  int64_t maxCells = int64_t{1} << 24;         // cells of the whole workbook
};

// One worksheet: rows of cell texts, indexes from 0 as in the sheet (row 0 is the sheet's first
// row). Empty cells are empty texts; rows end at their last non-empty cell, the sheet at its last
// non-empty row, so rows between may be empty lists.
struct TWorkbookSheet {
  QString Title;
  QList<QStringList> Rows;

  int RowCount() const { return int(Rows.size()); }
  int ColumnCount() const;                  // the longest row's cell count
  QString Cell(int row, int column) const;  // "" outside the sheet
};

class TWorkbook {
public:
  // The kinds of content the reader tells apart.
  enum class Kind { Xls, Xlsx, Ods, Text };

  // Reads a file; raises EWorkbookError naming the file and the reason.
  static TWorkbook Load(const QString& fileName, const WorkbookLimits& limits = {});
  // The same from bytes; fileName names the workbook in messages and titles a text sheet.
  static TWorkbook LoadFromBytes(const QByteArray& bytes,
                                 const QString& fileName,
                                 const WorkbookLimits& limits = {});
  // What the bytes hold, by content: a zip with "xl/workbook.xml" or a "content.xml", an OLE
  // compound file, else text.
  static Kind Recognize(const QByteArray& bytes);

  QList<TWorkbookSheet> Sheets;
  Kind FileKind = Kind::Text;
  QString FileName;

  int SheetCount() const { return int(Sheets.size()); }
};

// The text a user sees for a number: the shortest form of up to 15 significant digits, with the
// user's decimal separator ("0.1", not "0.10000000000000001"; "1,5" under a decimal comma).
QString WorkbookNumberText(double v);
// The user's short date of a spreadsheet serial date (days since 1899-12-30).
QString WorkbookDateText(double serial);
