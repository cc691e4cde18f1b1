#pragma once

// The panel documents the zipped panel exports put beside the manufacturing data, and the
// route-diameter member they rebuild against the flat contour layer.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QBuffer;
class QIODevice;
class TQelStepContainer;
class TQelStepItem;

// "PanelReport.txt" (the report with AReportHeader as its first lines), "PanelDrawing.pdf" and,
// when ATitles (Name=Value lines) give a "CBD", "StackupDrawing.pdf" into the zip; the drawings
// only when the drawings are installed. The stored report and panel drawing, and with titles
// the stored stack-up drawing, are deleted first, so none of an earlier panel stays behind.
void AddPanelDocumentsToZip(TQelStepContainer& APanel,
                            QIODevice& AZipStream,
                            const QString& AReportHeader,
                            const QString& ATitles);

// Rebuilds the zip's "fresedim.txt" against the flat step's contour layer: nothing without the
// member or without a contour layer; a rebuilt text of two characters or fewer ("-1": no table)
// leaves the stored one in place.
void UpdateFresedimInZip(QIODevice& AZipStream, TQelStepItem& AFlat);

// The panel's exports: each first makes sure the panel carries a product-number marker, then
// works on the flat panel (freed before they return) and rebuilds the zip's "fresedim.txt".
// Gerber files of the flat panel into ADirectory; with AddReports also "<panel>-Report.txt" and,
// when the drawings are installed, "<panel>-Report.pdf", named by the panel name's plain base
// name only, so nothing is written outside the folder. Returns the step export's lines about
// members it wrote under cut-down names or refused.
QStringList ExportToGerberFiles(TQelStepContainer& APanel,
                                std::unique_ptr<QBuffer>& AZipStream,
                                const QString& ADirectory,
                                bool AddReports,
                                const QString& AReportHeader,
                                int32_t Fmt);
// The panel documents (with AddReports) and the Gerber members into the zip, saved to AFileName.
void ExportToGerberFilesZipped(TQelStepContainer& APanel,
                               std::unique_ptr<QBuffer>& AZipStream,
                               const QString& AFileName,
                               bool AddReports,
                               const QString& AReportHeader,
                               int32_t Fmt);
// The panel documents (with the stack-up drawing of ATitles) and the Gerber members into the zip.
void ExportToGerberStreamZipped(TQelStepContainer& APanel,
                                std::unique_ptr<QBuffer>& AZipStream,
                                bool AddReports,
                                const QString& AReportHeader,
                                const QString& ATitles,
                                bool ASplit,
                                int32_t Fmt);
