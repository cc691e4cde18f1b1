#pragma once

// A two-layer board as some CAD systems export it: every paste and copper pad drawn as three to
// five parallel strokes of one round aperture that together fill it, the data far from the
// origin. 150 pads on the top (chip resistors, SO-8 packages and power pads), 40 on the bottom.

#include "StencilCreatorTestKit.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace stenciltest {

inline constexpr TQelPoint kStrokedOrigin(150 * kMm, 90 * kMm);  // the board's lower-left corner

// One pad: its box, and how it is drawn.
struct StrokedPad {
  TQelPoint centre;
  int32_t w = 0, h = 0;  // nm
  int32_t d = 0;         // the round aperture
  int strokes = 0;       // parallel strokes filling the pad
  bool upright = false;  // strokes along Y
  TQelBox box() const {
    return TQelBox(centre.X - w / 2, centre.Y - h / 2, centre.X + w / 2, centre.Y + h / 2);
  }
};

// The pad sizes of a footprint: copper, and the smaller paste opening on it.
struct StrokedFootprint {
  StrokedPad copper, paste;
};

// Chip pads 1.4 x 1.2 mm (paste 1.2 x 1.0) in four strokes; SO-8 pads 0.6 x 2.0 mm (paste 0.5 x
// 1.9) in three upright strokes; power pads 2.6 x 1.6 mm (paste 2.4 x 1.4) in five strokes.
inline std::vector<StrokedFootprint> strokedPads(bool Top) {
  const auto pad = [](int32_t x, int32_t y, int32_t w, int32_t h, int32_t d, int n, bool upright) {
    return StrokedPad{TQelPoint(kStrokedOrigin.X + x, kStrokedOrigin.Y + y), w, h, d, n, upright};
  };
  std::vector<StrokedFootprint> out;
  const int chips = Top ? 40 : 20;
  for (int i = 0; i < chips; ++i) {
    const int32_t cx = 5 * kMm + (i % 7) * 10 * kMm, cy = 5 * kMm + (i / 7) * 6 * kMm;
    for (const int32_t side : {-1, 1})
      out.push_back({pad(cx + side * kMm, cy, 1400000, 1200000, 300000, 4, false),
                     pad(cx + side * kMm, cy, 1200000, 1000000, 250000, 4, false)});
  }
  if (!Top) return out;
  for (int i = 0; i < 8; ++i) {
    const int32_t cx = 5 * kMm + (i % 4) * 15 * kMm, cy = 45 * kMm + (i / 4) * 10 * kMm;
    for (int k = 0; k < 4; ++k)
      for (const int32_t row : {-1, 1})
        out.push_back(
            {pad(cx - 1905000 + k * 1270000, cy + row * 2700000, 600000, 2000000, 200000, 3, true),
             pad(cx - 1905000 + k * 1270000, cy + row * 2700000, 500000, 1900000, 200000, 3,
                 true)});
  }
  for (int i = 0; i < 6; ++i)
    out.push_back({pad(75 * kMm, 36 * kMm + i * 4 * kMm, 2600000, 1600000, 400000, 5, false),
                   pad(75 * kMm, 36 * kMm + i * 4 * kMm, 2400000, 1400000, 400000, 5, false)});
  return out;
}

// The pads as a Gerber file: each pad its strokes, spread evenly across it, ends a radius inside.
inline QByteArray strokedGerber(const std::vector<StrokedPad>& Pads) {
  QByteArray g = "G04 pads drawn as strokes*\n%FSLAX46Y46*%\n%MOMM*%\n";
  std::vector<int32_t> apertures;
  for (const StrokedPad& p : Pads)
    if (std::find(apertures.begin(), apertures.end(), p.d) == apertures.end())
      apertures.push_back(p.d);
  for (size_t i = 0; i < apertures.size(); ++i)
    g += "%ADD" + QByteArray::number(int(10 + i)) + "C," +
         QByteArray::number(apertures[i] / 1e6, 'f', 3) + "*%\n";
  const auto xy = [](int64_t x, int64_t y) {
    return "X" + QByteArray::number(x) + "Y" + QByteArray::number(y);
  };
  for (const StrokedPad& p : Pads) {
    const auto code = std::find(apertures.begin(), apertures.end(), p.d) - apertures.begin();
    g += "D" + QByteArray::number(int(10 + code)) + "*\n";
    const int32_t along = (p.upright ? p.h : p.w) - p.d, across = (p.upright ? p.w : p.h) - p.d;
    for (int k = 0; k < p.strokes; ++k) {
      const int64_t offset = -across / 2 + int64_t(across) * k / (p.strokes - 1);
      if (p.upright)
        g += xy(p.centre.X + offset, p.centre.Y - along / 2) + "D02*\n" +
             xy(p.centre.X + offset, p.centre.Y + along / 2) + "D01*\n";
      else
        g += xy(p.centre.X - along / 2, p.centre.Y + offset) + "D02*\n" +
             xy(p.centre.X + along / 2, p.centre.Y + offset) + "D01*\n";
    }
  }
  return g + "M02*\n";
}

inline int strokeCount(const std::vector<StrokedPad>& Pads) {
  int n = 0;
  for (const StrokedPad& p : Pads) n += p.strokes;
  return n;
}

inline std::vector<StrokedPad> strokedLayer(bool Top, bool Paste) {
  std::vector<StrokedPad> out;
  for (const StrokedFootprint& f : strokedPads(Top)) out.push_back(Paste ? f.paste : f.copper);
  return out;
}

// The board as the readers make it of the four files and an outline of 80 x 60 mm.
inline std::unique_ptr<TQelBoard> strokedBoard() {
  std::unique_ptr<TQelBoard> board;
  const auto load = [&board](const QByteArray& Bytes, int32_t Id) {
    QBuffer data;
    data.setData(Bytes);
    data.open(QIODevice::ReadOnly);
    QString error;
    if (!LoadStencilLayer(board, data, Id, nullptr, error, QStringLiteral("stroked")))
      ADD_FAILURE() << Id << " " << error.toStdString();
  };
  const TQelPoint o = kStrokedOrigin;
  QByteArray outline = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\n";
  const auto xy = [](int64_t x, int64_t y) {
    return "X" + QByteArray::number(x) + "Y" + QByteArray::number(y);
  };
  outline += xy(o.X, o.Y) + "D02*\n" + xy(o.X + 80 * kMm, o.Y) + "D01*\n" +
             xy(o.X + 80 * kMm, o.Y + 60 * kMm) + "D01*\n" + xy(o.X, o.Y + 60 * kMm) + "D01*\n" +
             xy(o.X, o.Y) + "D01*\nM02*\n";
  load(outline, StLayerContour);
  load(strokedGerber(strokedLayer(true, true)), StLayerPasteTop);
  load(strokedGerber(strokedLayer(false, true)), StLayerPasteBottom);
  load(strokedGerber(strokedLayer(true, false)), StLayerCopperTop);
  load(strokedGerber(strokedLayer(false, false)), StLayerCopperBottom);
  return board;
}

}  // namespace stenciltest
