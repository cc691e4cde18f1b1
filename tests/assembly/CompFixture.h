/*
 * Builds small in-memory boards: compLayer finds or creates a step's component layer for one side,
 * and addComp turns a CompSpec in millimetres into a feature that the layer then owns. The side
 * follows from the layer passed in.
 */
#pragma once

// Small boards of components for the assembly data tests.

#include "board/QelData.h"
#include "board/QelFeComponent.h"

#include <memory>

struct CompSpec {
  const char* des;
  double xMm = 0;
  double yMm = 0;
  double rot = 0;
  const char* value = "";
  const char* pkg = "";
  const char* mpn = "";
};

inline TQelLayerItem& compLayer(TQelStepItem& step, bool bottom) {
  const int32_t id = bottom ? 4241 : 4240;
  if (TQelLayerItem* l = step.FLayers.GetFirstItemWithLayerID(id)) return *l;
  return *step.FLayers.Add(std::make_unique<TQelLayerItem>(id));
}

inline TQelFeComponent& addComp(TQelLayerItem& layer, const CompSpec& s, bool pnp = true) {
  // The cast truncates, so half a unit is added away from zero first: -1.5 mm gives -1500000 and
  // 20.00005 mm gives 20000050.
  auto c =
      std::make_unique<TQelFeComponent>(TQelPoint(int32_t(s.xMm * 1e6 + (s.xMm < 0 ? -0.5 : 0.5)),
                                                  int32_t(s.yMm * 1e6 + (s.yMm < 0 ? -0.5 : 0.5))));
  TQelFeComponent& ref = *c;
  ref.SetDes(QString::fromUtf8(s.des));
  ref.SetRot(s.rot);
  ref.SetValue(QString::fromUtf8(s.value));
  ref.SetPkgName(QString::fromUtf8(s.pkg));
  ref.SetManufPN(QString::fromUtf8(s.mpn));
  ref.SetPnP(pnp);
  ref.SetBot(layer.LayerID() == 4241);
  layer.AddFeature(std::move(c));
  return ref;
}
