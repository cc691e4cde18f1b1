#pragma once

// A picture of one layer drawn exactly, to compare what the reader made of a file with another
// reader's rendering of the same file. The board pictures simplify some apertures (a thermal is a
// disc there, a clear part of a macro is left out); here every aperture covers what it covers on
// film: thermals and moirés with their gaps, hexagons and octagons with their corners, strokes of
// rectangles swept, clear parts of macros masking what their aperture drew before them, and clear
// sets painted in the background colour in file order.

#include <QString>
#include <QStringList>

class TQelLayerItem;

namespace exactpicture {

// The groups of every set of the layer: dark sets in dark, clear sets in clear.
void writeLayer(const TQelLayerItem& layer,
                QStringList& lines,
                const QString& dark,
                const QString& clear);

}  // namespace exactpicture
