#pragma once

// Small contours the contour tests share.

#include "geometry/QelBasePolygon.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <memory>
#include <algorithm>
#include <numbers>
#include <random>
#include <vector>

namespace contour_fixtures {

// A contour of line steps through the given vertices; the last step closes on the first vertex.
inline std::unique_ptr<TQelListPolyStep> linesThrough(const std::vector<TQelPoint>& vertices) {
  auto list = std::make_unique<TQelListPolyStep>();
  for (size_t i = 1; i < vertices.size(); ++i) list->AddLine(vertices[i]);
  list->AddLine(vertices.front());
  return list;
}

// An axis-aligned square of the given side with its south-west corner at (x, y).
inline std::unique_ptr<TQelListPolyStep> square(int32_t x, int32_t y, int32_t side, bool ccw) {
  if (ccw) return linesThrough({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
  return linesThrough({{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}});
}

inline ClipperLib::Path toPath(const std::vector<TQelPoint>& vertices) {
  ClipperLib::Path path;
  for (const TQelPoint& v : vertices) path.emplace_back(v.X, v.Y);
  return path;
}

// A convex polygon counter-clockwise on a circle; neighbouring vertices are at most 80 degrees
// apart, so every corner is blunter than a right angle.
inline std::vector<TQelPoint> randomConvex(std::mt19937& rng, TQelPoint centre, double radius) {
  std::uniform_real_distribution<double> gapOf(10, 80);
  std::vector<double> gaps;
  double sum = 0;
  while (sum < 360) sum += gaps.emplace_back(gapOf(rng));
  const double first = std::uniform_real_distribution<double>(0, 360)(rng);
  std::vector<TQelPoint> v;
  double a = first;
  for (double g : gaps) {
    const double rad = a * std::numbers::pi / 180;
    v.emplace_back(centre.X + int32_t(std::lround(radius * std::cos(rad))),
                   centre.Y + int32_t(std::lround(radius * std::sin(rad))));
    a += g * 360 / sum;
  }
  return v;
}

// A simple (not self-crossing) polygon: random radii at sorted random angles around a centre.
inline std::vector<TQelPoint> randomStar(std::mt19937& rng, TQelPoint centre, double rMin, double rMax, int n) {
  std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi), radius(rMin, rMax);
  std::vector<double> angles(static_cast<size_t>(n));
  for (double& a : angles) a = angle(rng);
  std::sort(angles.begin(), angles.end());
  std::vector<TQelPoint> v;
  for (double a : angles) {
    const double r = radius(rng);
    const TQelPoint p(centre.X + int32_t(std::lround(r * std::cos(a))), centre.Y + int32_t(std::lround(r * std::sin(a))));
    if (v.empty() || !(v.back() == p)) v.push_back(p);
  }
  return v;
}

}  // namespace contour_fixtures
