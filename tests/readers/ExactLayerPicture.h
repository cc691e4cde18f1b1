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

// The pixels of a picture that gerbv exports, in nanometres: the top-left corner and the size
// of a pixel.
struct PixelGrid {
  double left = 0;
  double top = 0;
  double size = 0;
};

// The groups of every set of the layer: dark sets in dark, clear sets in clear. With a grid, round
// strokes are drawn the way gerbv's exported pictures draw them: the width rounded to whole
// pixels (one at least) and both ends moved onto the grid (onto the centres of pixels when that
// width is odd). A comparison at a coarse grid then counts what was read differently, not where
// hair lines fall between pixels.
void writeLayer(const TQelLayerItem& layer,
                QStringList& lines,
                const QString& dark,
                const QString& clear,
                const PixelGrid* gerbvGrid = nullptr);

}  // namespace exactpicture
