#pragma once

// What the file list's grid shows for the import set, without widgets: the displayed names, the
// layer, side and style cells, the help state with its text, and the file types of the
// "Change File Type" entries.

#include "geometry/QelLayers.h"
#include "readers/Recognizer.h"

#include <QString>

#include <cstdint>

class TImportFile;
class TImportFiles;

// The name as the grid shows it: the first occurrence of common taken out (case-sensitive; an
// empty common leaves the name), and with hideZipFolder everything up to the first "/".
QString GridFileName(const QString& name, const QString& common, bool hideZipFolder);
// The "Layer" cell: the layer's name for a linked file and for every layer-file type ("Not
// selected" while unlinked), "N/A" for the rest.
QString GridLayerText(const TImportFile& f);
QString GridSideText(TLayerSide side);     // "T", "B", "I" or ""
QString GridStyleText(TLayerStyle style);  // "Cu", "SM", "PLT", ... or ""

// 7000 empty set, 7005 nothing linked and no image file, 7010 nothing linked, 7020 some image
// files linked, 7030 all.
int32_t GridHelpState(const TImportFiles& files);
// The help text of a state: the title in blue, a space, the hint, as one HTML paragraph.
QString GridHelpHtml(int32_t state);

// The type of a "Change File Type" entry's tag: 0 unused, 1 Gerber, 2 drill, 3 text, 4 PDF,
// 5 zip, 6 Excellon, 7 HP-GL, 8 IPC-D-356, any other ftOther.
TFileType FileTypeOfMenuTag(int32_t tag);
// Gerber of all three kinds, drill kinds and HP-GL: the owner can draw them.
bool IsDrawableType(TFileType ft);
