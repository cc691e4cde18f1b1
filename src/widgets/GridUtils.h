#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTableWidget;

// The read-only grids of histories, searches and property sheets are laid out by these two.
// A layout is written as its widths in pixels, its alignments as letters, one per column
// ("C" centre, "L" leading, "T" trailing; blanks between them are ignored: "C L C T") and its
// header as one tab-separated text ("Qty\tDays\t": a trailing tab is an empty last header).

// Sets the column count (one column per width), the widths, the alignments and the header row.
// The rows already in the grid stay; columns beyond the new count go. Raises EListError when the
// alignments or the header fields do not match the widths in number, or a letter is unknown.
void GridSetup(QTableWidget& grid,
               const QList<int>& widths,
               const QString& alignments,
               const QString& header);

// Appends a row of read-only cells, each aligned as its column. Missing cells stay empty; cells
// beyond the column count get columns of their own rather than being lost.
void GridAddRow(QTableWidget& grid, const QStringList& cells);
