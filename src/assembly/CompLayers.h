#pragma once

// The component layers an import works on: the caller's (owned by its step) and the ones the
// import made, which the caller adopts.

#include "board/QelData.h"

#include <memory>

struct TCompLayers {
  TQelLayerItem* Top = nullptr;           // layer 4240; not owned (the step's, or NewTop)
  TQelLayerItem* Bottom = nullptr;        // layer 4241
  std::unique_ptr<TQelLayerItem> NewTop;  // made by the import; Top points at it
  std::unique_ptr<TQelLayerItem> NewBottom;

  // Makes the layer of a side when there is none; the result's bit (1 top, 2 bottom) when made.
  int ensure(bool bottom) {
    TQelLayerItem*& lay = bottom ? Bottom : Top;
    if (lay) return 0;
    auto& made = bottom ? NewBottom : NewTop;
    made = std::make_unique<TQelLayerItem>(bottom ? 4241 : 4240);
    lay = made.get();
    return bottom ? 2 : 1;
  }
};
