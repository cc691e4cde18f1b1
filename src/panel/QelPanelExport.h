#pragma once

// The panel documents the zipped panel exports put beside the manufacturing data, and the
// route-diameter member they rebuild against the flat contour layer.

#include <QString>

class QIODevice;
class TQelStepContainer;
class TQelStepItem;

// "PanelReport.txt" (the report with AReportHeader as its first lines), "PanelDrawing.pdf" and,
// when ATitles (Name=Value lines) give a "CBD", "StackupDrawing.pdf" into the zip; the drawings
// only when the drawings are installed. A member is deleted only when a new one replaces it, so a
// stored stack-up drawing survives titles without "CBD".
void AddPanelDocumentsToZip(TQelStepContainer& APanel,
                            QIODevice& AZipStream,
                            const QString& AReportHeader,
                            const QString& ATitles);

// Rebuilds the zip's "fresedim.txt" against the flat step's contour layer: nothing without the
// member or without a contour layer; a rebuilt text of two characters or fewer ("-1": no table)
// leaves the stored one in place.
void UpdateFresedimInZip(QIODevice& AZipStream, TQelStepItem& AFlat);
