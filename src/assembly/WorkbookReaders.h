#pragma once

// What the readers of each workbook format share; included only by the Workbook*.cpp files.

#include "assembly/Workbook.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

class QXmlStreamReader;
class ZipArchive;

namespace workbook_detail {

// Raises EWorkbookError "Cannot read "<file>": <reason>".
[[noreturn]] void fail(const QString& fileName, const QString& reason);

// Collects one sheet's cells within the limits. Empty texts are never stored, so rows and
// columns that stay empty cost nothing however far a file says they reach.
class SheetBuilder {
public:
  SheetBuilder(const WorkbookLimits& limits,
               int64_t& cellBudget,
               const QString& fileName,
               const QString& title);

  // row and column from 0; raises beyond the limits when text is non-empty.
  void setCell(int64_t row, int64_t column, const QString& text);
  TWorkbookSheet take();
  const WorkbookLimits& limits() const { return fLimits; }

private:
  const WorkbookLimits& fLimits;
  int64_t& fCellBudget;  // non-empty cells the workbook may still hold; shared by its sheets
  const QString& fFileName;
  TWorkbookSheet fSheet;
};

// The value of the current element's attribute of that name; empty when it has none.
QString xmlAttribute(const QXmlStreamReader& xml, QLatin1String name);

// Each returns the sheets in workbook order.
QList<TWorkbookSheet> readXls(const QByteArray& bytes,
                              const QString& fileName,
                              const WorkbookLimits& limits);
QList<TWorkbookSheet> readXlsx(const QByteArray& bytes,
                               const QString& fileName,
                               const WorkbookLimits& limits);
QList<TWorkbookSheet> readOds(const QByteArray& bytes,
                              const QString& fileName,
                              const WorkbookLimits& limits);
QList<TWorkbookSheet> readDelimitedText(const QByteArray& bytes,
                                        const QString& fileName,
                                        const WorkbookLimits& limits);

// The .xls file's workbook stream in a plain compound file, for libfreexl; raises for what the
// library would read past its buffers or allocate without bound for.
QByteArray checkedXlsForFreexl(const QByteArray& bytes,
                               const QString& fileName,
                               const WorkbookLimits& limits);

// A zip member within the limits (size from the directory, ratio to the whole file); raises
// naming the member when it is missing, damaged, encrypted or too large. Returns an empty
// array for a missing member when optional is true.
QByteArray readZipMember(const ZipArchive& zip,
                         const QString& member,
                         const QString& fileName,
                         const WorkbookLimits& limits,
                         int64_t archiveSize,
                         bool optional = false);

}  // namespace workbook_detail
