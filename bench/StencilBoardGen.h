/*
 * Builds the same two-sided board on every call, with no random input, so that timings can be
 * compared. makeBoard runs addSide once per side; that creates four layers, gives the paste,
 * copper and test-pad layers their shapes, and then places the parts in separate bands going up in
 * Y. Each pin puts a pad on paste, copper and test-pad layers at one point, and each part adds one
 * component feature. A layer owns its shapes while the pads only point to them, so a shape has to
 * be added to its layer before a pad uses it.
 */
#pragma once

// A large stencil board for the stencil benchmarks: per side about 100,000 paste openings over
// 15,000 components (chips, SOIC-16, QFP-64 and three 2,500-ball BGAs), with copper, component
// and test-pad layers. The openings carry no names: the test pads name them.

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"

#include <memory>

namespace stencilbench {

struct Part {
  QString des;
  TQelPoint centre;
};

inline TQelShape* rectShape(TQelLayerItem& l, int32_t w, int32_t h) {
  auto s = std::make_unique<TQelShRect>(w, h, ShRect, 0.0f);
  s->CalculateBoundingBox();
  return l.FShapes.Add(std::move(s));
}

inline TQelShape* roundShape(TQelLayerItem& l, int32_t d) {
  auto s = std::make_unique<TQelShBasic>(d, ShRound, 0.0f);
  s->CalculateBoundingBox();
  return l.FShapes.Add(std::move(s));
}

// The layer is moved into the step and then fetched back as the last one. It gets a set at once
// because the callers add features through LastSet().
inline TQelLayerItem& newLayer(TQelBoard& b, int32_t id) {
  b.Step()->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
  TQelLayerItem& l = *b.Step()->LastLayer();
  l.AddSetItem(0);
  return l;
}

// One side's layers: paste, copper, test pads and components.
inline void addSide(TQelBoard& board, bool top) {
  // Coordinates are nanometres in 32 bits, which reach about 2,147 mm; the highest chip row lies
  // at 869 mm.
  constexpr int32_t um = 1000;
  TQelLayerItem& paste = newLayer(board, top ? 775 : 1031);
  TQelLayerItem& copper = newLayer(board, top ? 1280 : 1281);
  TQelLayerItem& pads = newLayer(board, top ? 4168 : 4169);
  TQelLayerItem& comps = newLayer(board, top ? 4240 : 4241);
  TQelShape* chipP = rectShape(paste, 900 * um, 1200 * um);
  TQelShape* soicP = rectShape(paste, 1500 * um, 600 * um);
  TQelShape* qfpW = rectShape(paste, 1500 * um, 300 * um);
  TQelShape* qfpT = rectShape(paste, 300 * um, 1500 * um);
  TQelShape* ballP = roundShape(paste, 400 * um);
  TQelShape* chipC = rectShape(copper, 1000 * um, 1300 * um);
  TQelShape* probe = roundShape(pads, 200 * um);
  int serial = 0;
  // Only the test pad gets designator, pin and net; paste and copper stay unnamed. The nets run
  // from N1 to N98094 and start again at N1 on the other side.
  auto opening = [&](TQelShape* s, TQelPoint p, const QString& des, int pin) {
    auto o = std::make_unique<TQelFePadItem>(p, s);
    o->CalculateBoundingBox();
    paste.LastSet()->AddFeature(std::move(o));
    auto c = std::make_unique<TQelFePadItem>(p, chipC);
    c->CalculateBoundingBox();
    copper.LastSet()->AddFeature(std::move(c));
    auto t = std::make_unique<TQelFePadItem>(p, probe);
    t->CalculateBoundingBox();
    t->SetDes(des);
    t->SetPinNr(QString::number(pin));
    t->SetNetName(QStringLiteral("N%1").arg(++serial));
    pads.LastSet()->AddFeature(std::move(t));
  };
  auto component = [&](const QString& des, TQelPoint c, int pins) {
    auto f = std::make_unique<TQelFeComponent>(c);
    f->SetDes(des);
    f->CalculateBoundingBox();
    comps.LastSet()->AddFeature(std::move(f));
    (void)pins;
  };
  // 3 BGAs of 50 x 50 balls at 0.8 mm.
  for (int b = 0; b < 3; ++b) {
    const QString des = QStringLiteral("U%1").arg(b + 1);
    const TQelPoint c(30000 * um + b * 60000 * um, 30000 * um);
    // Column is i % 50 and row is i / 50: ball 51 sits at column 1, row 1, which is 19.2 mm left
    // of and below c.
    for (int i = 0; i < 2500; ++i)
      opening(ballP, TQelPoint(c.X + (i % 50 - 25) * 800 * um, c.Y + (i / 50 - 25) * 800 * um), des, i + 1);
    component(des, c, 2500);
  }
  // 300 QFP-64 (16 a side, 0.5 mm pitch), in a grid of 15 mm cells.
  for (int q = 0; q < 300; ++q) {
    // Numbering starts at U10, clear of the BGAs' U1 to U3.
    const QString des = QStringLiteral("U%1").arg(q + 10);
    const TQelPoint c(15000 * um * (q % 30) + 7500 * um, 80000 * um + 15000 * um * (q / 30));
    int pin = 0;
    for (int i = 0; i < 16; ++i) {
      // The half-pitch shift centres the row: i = 0 gives -3.75 mm and i = 15 gives +3.75 mm.
      const int32_t off = (i - 8) * 500 * um + 250 * um;
      opening(qfpW, TQelPoint(c.X - 5000 * um, c.Y + off), des, ++pin);
      opening(qfpW, TQelPoint(c.X + 5000 * um, c.Y + off), des, ++pin);
      opening(qfpT, TQelPoint(c.X + off, c.Y - 5000 * um), des, ++pin);
      opening(qfpT, TQelPoint(c.X + off, c.Y + 5000 * um), des, ++pin);
    }
    component(des, c, 64);
  }
  // 3,000 SOIC-16 in 8 mm cells.
  for (int s = 0; s < 3000; ++s) {
    const QString des = QStringLiteral("IC%1").arg(s + 1);
    const TQelPoint c(8000 * um * (s % 60) + 4000 * um, 240000 * um + 8000 * um * (s / 60));
    for (int i = 0; i < 8; ++i) {
      const int32_t off = (i - 4) * 1270 * um + 635 * um;
      opening(soicP, TQelPoint(c.X - 2700 * um, c.Y + off), des, i + 1);
      // The right column counts down from 16 to 9, so pin 1 faces pin 16 and pin 8 faces pin 9.
      opening(soicP, TQelPoint(c.X + 2700 * um, c.Y + off), des, 16 - i);
    }
    component(des, c, 16);
  }
  // 11,697 chips in 3 mm cells.
  for (int r = 0; r < 11697; ++r) {
    const QString des = QStringLiteral("R%1").arg(r + 1);
    // 160 chips to a row make 74 rows, from 650 mm to 869 mm in Y, above the last SOIC row at 632
    // mm.
    const TQelPoint c(3000 * um * (r % 160) + 1500 * um, 650000 * um + 3000 * um * (r / 160));
    opening(chipP, TQelPoint(c.X - 800 * um, c.Y), des, 1);
    opening(chipP, TQelPoint(c.X + 800 * um, c.Y), des, 2);
    component(des, c, 2);
  }
}

// Both sides get equal coordinates, designators and pins; only the layer numbers differ.
inline std::unique_ptr<TQelBoard> makeBoard() {
  auto board = std::make_unique<TQelBoard>(true);
  addSide(*board, true);
  addSide(*board, false);
  return board;
}

}  // namespace stencilbench
