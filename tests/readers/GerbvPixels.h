#pragma once

// A layer in nanometres drawn exactly (ExactLayerPicture) against gerbv's rendering of a file,
// the way the reader tests compare: both pictures over the same window, thresholded to black
// and white, trimmed, and the share of differing pixels counted.

#include <QString>

class TQelLayerItem;

namespace gerbvpixels {

bool toolsInstalled();  // gerbv, rsvg-convert and ImageMagick

struct Result {
  double share = -1;  // of differing pixels; -1 when a step failed
  QString failure;
};

Result compare(const TQelLayerItem& layer, const QString& gerbvFile, int dpi, const QString& dir);

}  // namespace gerbvpixels
