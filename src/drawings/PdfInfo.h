#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

// The document information of a PDF, put in and read back with libqpdf.

using TPdfInfoEntries = std::vector<std::pair<QString, QString>>;

// The PDF with these entries in its information dictionary (keys without the slash; values
// become PDF text strings), the creation and modification dates, a fresh XMP packet and a
// document ID all derived from `stamp` and the content, so the same drawing written with the
// same clock gives the same bytes. Content streams stay compressed. Raises EPdfError when the
// input is not a PDF libqpdf can read.
QByteArray SetPdfInformation(const QByteArray& pdf, const TPdfInfoEntries& entries,
                             const QDateTime& stamp);

// The text entries of the information dictionary of any PDF libqpdf can open (repairing a
// damaged cross-reference if need be), decoded from literal or hexadecimal strings. Empty for
// input that is not a PDF; never raises.
TPdfInfoEntries ReadPdfInformation(const QByteArray& pdf);

// "Qt 6.x.y, qpdf 11.x.y": the PDF layer's own name and version.
QString PdfLibraryVersion();
