#pragma once

// A customer's board outline in the shape a real one came in, written as its Gerber file: for the
// tests that make a board contour of it (the opener's and the import window's).

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

// A customer's board outline as one came: 250 strokes in nine open chains, written out of drawing
// order and two of them backwards, on two pens (0.203 and 0.201 mm); the chains miss each other
// by the junction gaps given (mm, one per chain, at its end). An 80 mm wide board with rounded
// corners (3 mm) whose north edge is an arc (radius 100 mm, 57.1 mm high at its middle); corners
// and arc are flattened to short chords. Inside, six closed loops drawn with a zero-width pen: two
// round holes of 49 strokes and four rectangles. The board lies at (120, 70) mm.
inline constexpr double kOutlineX = 120, kOutlineY = 70;

inline QByteArray customerOutline(const std::array<double, 9>& gaps) {
  std::vector<std::pair<double, double>> p;
  const auto line = [&](double x0, double y0, double x1, double y1, int n) {
    for (int k = 0; k < n; ++k) p.push_back({x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n});
  };
  const auto arc = [&](double cx, double cy, double r, double from, double to, int n) {
    for (int k = 0; k < n; ++k) {
      const double a = from + (to - from) * k / n;
      p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
  };
  const double q = M_PI / 2, topY = 50 - std::sqrt(100.0 * 100 - 37.0 * 37);
  line(3, 0, 77, 0, 20);
  arc(77, 3, 3, -q, 0, 15);
  line(80, 3, 80, 47, 20);
  arc(77, 47, 3, 0, q, 15);
  arc(40, topY, 100, std::atan2(50 - topY, 37), std::atan2(50 - topY, -37), 130);
  arc(3, 47, 3, q, 2 * q, 15);
  line(0, 47, 0, 3, 20);
  arc(3, 3, 3, 2 * q, 3 * q, 15);
  const auto xy = [](double x, double y) {
    return "X" + QByteArray::number(qint64(std::llround((x + kOutlineX) * 1e6))) + "Y" +
           QByteArray::number(qint64(std::llround((y + kOutlineY) * 1e6)));
  };
  // Chains by their first stroke; big gaps fall on straight strokes, small ones on chords.
  const size_t starts[] = {0, 10, 40, 50, 110, 170, 220, 228, 245, p.size()};
  std::vector<QByteArray> chains;
  for (size_t c = 0; c < 9; ++c) {
    std::vector<QByteArray> strokes;
    for (size_t k = starts[c]; k < starts[c + 1]; ++k) {
      const auto [x0, y0] = p[k];
      auto [x1, y1] = p[(k + 1) % p.size()];
      if (k + 1 == starts[c + 1] && gaps[c] > 0) {  // stops short of the next chain
        const double len = std::hypot(x1 - x0, y1 - y0), back = gaps[c] / len;
        x1 -= (x1 - x0) * back;
        y1 -= (y1 - y0) * back;
      }
      strokes.push_back(c == 2 || c == 5 ? xy(x1, y1) + "D02*\n" + xy(x0, y0) + "D01*\n"
                                         : xy(x0, y0) + "D02*\n" + xy(x1, y1) + "D01*\n");
    }
    if (c == 2 || c == 5) std::reverse(strokes.begin(), strokes.end());
    QByteArray chain = c % 2 ? "D11*\n" : "D10*\n";
    for (const QByteArray& s : strokes) chain += s;
    chains.push_back(chain);
  }
  QByteArray g = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.203*%\n%ADD11C,0.201*%\n%ADD12C,0*%\n";
  for (const size_t c : {4, 0, 7, 2, 8, 1, 5, 3, 6}) g += chains[c];
  g += "D12*\n";
  for (const double cx : {8.0, 72.0})
    for (int k = 0; k < 49; ++k) {
      const double a0 = 2 * M_PI * k / 49, a1 = 2 * M_PI * (k + 1) / 49;
      g += xy(cx + 1.6 * std::cos(a0), 8 + 1.6 * std::sin(a0)) + "D02*\n" +
           xy(cx + 1.6 * std::cos(a1), 8 + 1.6 * std::sin(a1)) + "D01*\n";
    }
  const double rects[4][4] = {
      {15, 15, 30, 22}, {45, 15, 60, 22}, {15, 28, 27, 40}, {50, 28, 62, 40}};
  for (const auto& r : rects)
    g += xy(r[0], r[1]) + "D02*\n" + xy(r[2], r[1]) + "D01*\n" + xy(r[2], r[3]) + "D01*\n" +
         xy(r[0], r[3]) + "D01*\n" + xy(r[0], r[1]) + "D01*\n";
  return g + "M02*\n";
}

// The gaps the real outline's chains left: the widest 0.276 mm, three chains meeting exactly.
inline constexpr std::array<double, 9> kCustomerGaps = {0.276, 0.191, 0.162, 0.065, 0.031,
                                                        0.025, 0,     0,     0};
