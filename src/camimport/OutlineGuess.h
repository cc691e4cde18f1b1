#pragma once

#include <QtGlobal>

struct TQelBox;
class TImportFiles;
class TQelLayerItem;

// True when the layer draws nothing but lines and arcs whose ends all meet (within the gap the
// automatic contour joins), and what they draw surrounds the copper: a board outline, whatever the
// file is named. False for an empty copper box: there is nothing to go round.
bool DrawsOutlineAround(const TQelLayerItem& layer, const TQelBox& copper);

// An archive's outline may carry a name that no naming scheme knows, and stays unlinked. Of the
// RS-274X files that are still unlinked, the one that draws an outline around the copper is taken
// for it: its index in files, or -1 when none or more than one does.
qsizetype LoneOutlineFile(const TImportFiles& files, const TQelBox& copper);
