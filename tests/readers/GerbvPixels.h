#pragma once

// A layer in nanometres drawn exactly (ExactLayerPicture) against gerbv's rendering of a file:
// both pictures of the same window on the same grid of pixels, cut to black and white, and the
// differing pixels counted as a share of the box around the reference's drawing.

#include <QString>
#include <QtGlobal>

class TQelLayerItem;

namespace gerbvpixels {

bool toolsInstalled();  // gerbv and rsvg-convert

struct Result {
  double share = -1;  // of differing pixels; -1 when a step failed
  QString failure;
  qint64 differing = 0;  // pixels
};

Result compare(const TQelLayerItem& layer, const QString& gerbvFile, int dpi, const QString& dir);

}  // namespace gerbvpixels
