#pragma once

// Small boards for the graphic editor's tests: outlines of lines, pads, holes, in millimetres.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "camimport/MainGraphic.h"

#include <memory>
#include <utility>
#include <vector>

constexpr int32_t kMm = 1000000;

inline TQelPoint mm(double x, double y) { return TQelPoint(int32_t(x * kMm), int32_t(y * kMm)); }

// A layer with one round brush (or aperture) of width w mm.
inline std::unique_ptr<TQelLayerItem> brushLayer(int32_t id, double w = 0.2) {
  auto l = std::make_unique<TQelLayerItem>(id);
  l->AddShape(std::make_unique<TQelShBasic>(int32_t(w * kMm), ShRound, 0.0f));
  return l;
}

inline TQelFeature* addLine(TQelLayerItem& l, TQelPoint a, TQelPoint b, int32_t tag) {
  auto f = std::make_unique<TQelFeLine>(a, b, l.Shapes().GetItem(0));
  f->SetTag(tag);
  TQelFeature* raw = f.get();
  l.AddFeature(std::move(f));
  return raw;
}

// A closed rectangle of four lines tagged firstTag.., counter-clockwise from the south-west.
inline void addRect(TQelLayerItem& l, double x0, double y0, double x1, double y1, int32_t firstTag) {
  addLine(l, mm(x0, y0), mm(x1, y0), firstTag);
  addLine(l, mm(x1, y0), mm(x1, y1), firstTag + 1);
  addLine(l, mm(x1, y1), mm(x0, y1), firstTag + 2);
  addLine(l, mm(x0, y1), mm(x0, y0), firstTag + 3);
}

inline std::vector<const TQelFeature*> featuresOf(const TQelLayerItem& l) {
  std::vector<const TQelFeature*> r;
  for (qsizetype s = 0; s < l.SetCount(); ++s)
    for (qsizetype i = 0; i < l.FSets.GetItem(s)->FeatureCount(); ++i)
      r.push_back(l.FSets.GetItem(s)->Features().GetItem(i));
  return r;
}

inline std::vector<TQelFeSlotItem*> routesOf(TMainGraphic& g) {
  std::vector<TQelFeSlotItem*> r;
  TQelLayerItem* c = g.LayContour();
  if (c->SetCount())
    for (qsizetype i = 0; i < c->LastSet()->FeatureCount(); ++i)
      if (auto* s = dynamic_cast<TQelFeSlotItem*>(c->LastSet()->Features().GetItem(i))) r.push_back(s);
  return r;
}

// A drill layer with one tool of dia mm and holes at the given points (mm).
inline std::unique_ptr<TQelLayerItem> drillLayer(int32_t id, double dia, const std::vector<TQelPoint>& at,
                                                 bool plated = true) {
  auto l = std::make_unique<TQelLayerItem>(id);
  auto tool = std::make_unique<TQelShDrillTool>(int32_t(dia * kMm), plated);
  tool->SetTag(1);
  if (!plated) tool->SetName(QStringLiteral("NP"));
  l->AddShape(std::move(tool));
  for (const TQelPoint& p : at) l->AddFeature(std::make_unique<TQelFeHoleItem>(p, l->Shapes().GetItem(0), plated));
  return l;
}
