#pragma once

// The printability figures of a stencil opening: aspect ratio, area ratio and the thickest
// stencil the opening still releases paste from. Sizes are in micrometres.

#include <QString>

#include <optional>

class TQelShape;

struct OpeningSize {
  int w = 0, h = 0;   // µm
  double area = 0.0;  // µm²
  int minSide() const { return w < h ? w : h; }
  int perimeter() const { return 2 * w + 2 * h; }  // also for round openings: the rules use the box
  double aspectRatio(int Thickness) const { return double(minSide()) / Thickness; }
  double areaRatio(int Thickness) const { return area / (double(perimeter()) * Thickness); }
  // The thickest stencil keeping aspect 1.5 and area ratio 0.66.
  double maxThickness() const;
};

// Ovals, rectangles and rounded rectangles by width and height, round and square by width; every
// other style (polygons, user shapes, ...) has no size here.
std::optional<OpeningSize> OpeningSizeOf(const TQelShape& Shape);

// How a ratio value is shown: red below the hard limit, orange below the soft one.
enum class RatioColour { Normal, Orange, Red };
RatioColour AspectColour(double Aspect);
RatioColour AreaColour(double Area);
// Two significant digits, as the ratio panel shows them.
QString RatioText(double Value);
