#pragma once

// Integer point helpers of the older reader family (units of 100 nm): polar forms, turning
// about the origin, the corners of thick lines and boxes, and the points that arcs are cut at.
// Results are rounded to the nearest integer, ties to even; a result outside 32 bits and an
// integer sum or difference that overflows raise EIntOverflow.

#include "geometry/QelBase.h"

#include <array>
#include <vector>

namespace TarnisGeometry {

struct TPolar {
  double Length = 0;
  double Angle = 0;  // radians, from -pi/2 up to but not including 3 pi/2
};

int32_t RoundUnits(double v);  // ties to even; raises EIntOverflow out of 32 bits
bool Equal(TQelPoint a, TQelPoint b);
TPolar Polar(double x, double y);
TQelPoint Cartesian(double angle, double length);
double AngleAbout(TQelPoint p, TQelPoint centre);
int32_t VectorLength(TQelPoint v);
int32_t Distance(TQelPoint a, TQelPoint b);
TQelPoint Turn(TQelPoint p, double angle);
void Turn(std::vector<TQelPoint>& points, double angle);
TQelPoint Add(TQelPoint a, TQelPoint b);
TQelPoint Subtract(TQelPoint a, TQelPoint b);
TQelBox BoxAbout(TQelPoint centre, int32_t width, int32_t height);
std::array<TQelPoint, 5> TurnedBoxCorners(const TQelBox& box, double angle);
std::array<TQelPoint, 5> TurnedRectangle(int32_t width,
                                         int32_t height,
                                         double angle,
                                         TQelPoint offset);
std::array<TQelPoint, 5> ThickLineCorners(TQelPoint p1, TQelPoint p2, int32_t width);
TQelPoint QuarterPoint(TQelPoint centre, int32_t radius, double angle);
TQelPoint ArcCentre(TQelPoint p1, TQelPoint p2, double radius);

}  // namespace TarnisGeometry
