#pragma once

// The standard compliance marks of printed boards (CE, ESD-sensitive, lead-free, recycling, RoHS,
// WEEE) drawn as features on a layer. Each mark is laid out on a grid of abstract units centred in
// the box the user dragged and scaled to fit it; strokes use round brushes from the layer's shape
// table, filled parts are regions, and every feature carries the mark's name so that it can be
// found and removed again.

#include "geometry/QelBase.h"

#include <QString>

#include <cstdint>
#include <memory>

class TQelLayerItem;
class TQelPolygon;
class TQelShape;

struct TQelSymbols {
  TQelShape* Brush = nullptr;
  TQelPoint Center;
  TQelLayerItem* Layer = nullptr;
  bool Mirror = false;
  QString Name;
  std::unique_ptr<TQelPolygon> Poly;
  TQelShape* PShape = nullptr;
  int32_t ScaleX = 0;  // nanometres per unit; negative when mirrored (x flips about the centre)
  int32_t ScaleY = 0;

  TQelSymbols();
  ~TQelSymbols();

  // A null layer draws nothing. m mirrors the mark so that it reads from the bottom side.
  void CE(TQelLayerItem* l, const TQelBox& b, bool m);
  void ESD(TQelLayerItem* l, const TQelBox& b, bool m);
  void PbFree(TQelLayerItem* l, const TQelBox& b, bool m);
  void Recycle(TQelLayerItem* l, const TQelBox& b, bool m);
  void RoHS(TQelLayerItem* l, const TQelBox& b, bool m);
  void WEEE(TQelLayerItem* l, const TQelBox& b, bool m);

  // The drawing state for unit y (nm) and a round brush of d units, at least 0.125 mm.
  void Create(TQelLayerItem* l, const TQelBox& b, int32_t y, int32_t d, bool m);

  // Primitives on the unit grid; rotate turns the point a quarter counter-clockwise.
  TQelPoint Map(int32_t x, int32_t y, bool rotate = false) const;
  void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xc, int32_t yc, bool cw,
           bool rotate = false);
  void Circle(int32_t x, int32_t y, int32_t r, bool rotate = false);
  void Segment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool rotate = false);
  void Flash(int32_t x, int32_t y);
  void RegionStart(int32_t x, int32_t y);
  void RegionLineTo(int32_t x, int32_t y);
  void RegionArcTo(int32_t x, int32_t y, int32_t xc, int32_t yc);
  void RegionClose();

  // The layer's equal shape, or a new one added to its table.
  TQelShape* GetOrAddShape(std::unique_ptr<TQelShape> shape) const;

private:
  void named();  // names the layer's last feature
};
