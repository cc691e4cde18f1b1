#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

struct TQelBox;
class TImportFiles;
class TQelLayerItem;

// True when the layer draws nothing but lines and arcs whose ends all meet (within the gap the
// automatic contour joins), and what they draw surrounds the copper: a board outline, whatever the
// file is named. False for an empty copper box: there is nothing to go round.
bool DrawsOutlineAround(const TQelLayerItem& layer, const TQelBox& copper);

// An archive's outline may carry a name that no naming scheme knows, and stays unlinked. Of the
// layers read from RS-274X files that are still unlinked, the one that draws an outline around the
// copper is taken for it: its index, or -1 when none or more than one does. The rule of every way
// an archive is opened: the import window and the board opener.
qsizetype LoneOutline(const std::vector<const TQelLayerItem*>& unlinked, const TQelBox& copper);

// The link method a file linked by that rule shows.
inline const QString kLoneOutlineMethod = QStringLiteral("Outline around the copper");

// The same over an import's files: its index in files, or -1.
qsizetype LoneOutlineFile(const TImportFiles& files, const TQelBox& copper);
