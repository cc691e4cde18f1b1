#include "paneleditor/ZStylePictures.h"

#include <QColor>
#include <QPainter>

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 28;
constexpr int kCopper = 4;  // the thickness of planes and traces
constexpr int kTrace = 8;   // the width of a trace

// The levels copper lies on, from the top.
constexpr int kTop = 2;        // a plane above the dielectric, or microstrip traces on it
constexpr int kBottom = 22;    // a plane below, or microstrip traces under it
constexpr int kMiddle = 12;    // stripline traces
constexpr int kUpperPair = 9;  // the broadside pair, one trace above the other
constexpr int kLowerPair = 15;

}  // namespace

QImage ZStylePicture(int style) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  if (style < 0 || style > 6) return image;
  QPainter p(&image);
  p.fillRect(0, kTop + kCopper, kWidth, kBottom - kTop - kCopper,
             QColor(0xcf, 0xe3, 0xb0));  // dielectric
  const QColor copper = QColor::fromRgba(ZStylePictureCopper);
  const auto plane = [&](int y) { p.fillRect(0, y, kWidth, kCopper, copper); };
  const auto traces = [&](int y, int count) {
    const int gap = 4;
    const int span = count * kTrace + (count - 1) * gap;
    for (int i = 0; i < count; ++i)
      p.fillRect((kWidth - span) / 2 + i * (kTrace + gap), y, kTrace, kCopper, copper);
  };
  const int pair = style >= 3 && style <= 5 ? 2 : 1;
  switch (style) {
    case 0:  // microstrip, signal above the plane
    case 3:
      traces(kTop, pair);
      plane(kBottom);
      break;
    case 1:  // microstrip, signal below the plane
    case 4:
      plane(kTop);
      traces(kBottom, pair);
      break;
    case 2:  // stripline between two planes
    case 5:
      plane(kTop);
      traces(kMiddle, pair);
      plane(kBottom);
      break;
    case 6:  // broadside: the pair on two layers between two planes
      plane(kTop);
      traces(kUpperPair, 1);
      traces(kLowerPair, 1);
      plane(kBottom);
      break;
  }
  return image;
}
