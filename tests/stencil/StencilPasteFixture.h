#pragma once

// A designer over a board of its own, with helpers that put rectangular openings on layers.
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "stencil/uStencilDesigner.h"

#include <QStringList>

#include <memory>

inline constexpr int32_t kMm = 1000000;

// A designer with its own board and helpers to put rectangular openings on layers.
template <class D = StencilDesigner>
struct PasteFixtureOf {
  D d;
  std::unique_ptr<TQelBoard> board = std::make_unique<TQelBoard>(true);
  QStringList asked;
  int answer = 0;

  PasteFixtureOf() {
    d.StencilBoard = board.get();
    d.questions.ask = [this](const QString&, const QString& text, const QStringList&) {
      asked << text;
      return answer;
    };
    d.questions.inform = [this](const QString& text) { asked << text; };
  }
  TQelStepItem& step() { return *board->Step(); }
  TQelLayerItem& layer(int32_t id) {
    if (TQelLayerItem* l = StencilLayer(*board, id)) return *l;
    step().AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
    return *step().LastLayer();
  }
  TQelSetItem& set(int32_t id, const QString& name = {}, int32_t tag = 0) {
    TQelLayerItem& l = layer(id);
    l.AddSetItem(0);
    l.LastSet()->SetName(name);
    l.LastSet()->SetTag(tag);
    return *l.LastSet();
  }
  // A w x h rectangle at (x, y) in the layer's last set.
  TQelFeature* pad(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, std::unique_ptr<TQelShape> shape = {}) {
    TQelLayerItem& l = layer(id);
    if (l.SetCount() == 0) l.AddSetItem(0);
    if (!shape) shape = std::make_unique<TQelShRect>(w, h, ShRect, 0.0f);
    shape->CalculateBoundingBox();
    TQelShape* s = l.FShapes.GetOrAddShape(std::move(shape));
    auto p = std::make_unique<TQelFePadItem>(TQelPoint(x, y), s);
    p->CalculateBoundingBox();
    TQelFeature* raw = p.get();
    l.LastSet()->AddFeature(std::move(p));
    return raw;
  }
};
