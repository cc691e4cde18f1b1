#pragma once

#include "product/trnCompactBuild.h"

#include <QString>

#include <cstdint>
#include <vector>

class TtrnProduct;

// The physical layers of a finished board, top to bottom: the stack-up of its build-up merged
// with the layers the product states only as options (legend, masks, finish, hard gold, peelable
// mask, cover layers and stiffeners the build-up leaves out, kapton tape, carbon print). The
// manufacturing-data exchange writes its stack-up and material sections from it.

enum TtrnProdLayerStyle : uint8_t {
  plsCond,
  plsDiel,
  plsLegend,
  plsSolder,
  plsCover,
  plsPeel,
  plsCarbon,
  plsTape,
  plsStiff,
  plsFinish,
  plsPlating,
  plsGlue,
  plsThermal,
  plsGold,
  plsPaste,
  plsNone
};

struct TtrnProdLayer {
  TtrnProdLayerStyle Style = plsNone;
  int32_t AttrID = 0;  // colour id, finish id or copper layer number (1 = top), by style
  int32_t Thick = 0;   // µm; 0 for the option layers
  int32_t Track = 0;   // µm, copper layers only
  int32_t Space = 0;
  bool IsBottom = false;
  bool IsFlex = false;
  TCBDMatl Matl;                   // from the build-up; not active for option layers
  std::vector<int32_t> Substacks;  // rigid-flex: the sub-stacks holding the layer
  QString UUID;                    // a new GUID with braces per layer

  TtrnProdLayer() = default;
  TtrnProdLayer(TtrnProdLayerStyle sty, int32_t id, int32_t thk, bool bot, bool flex);

  // Everything but the UUID to its empty value.
  void Clear();
  // The material name an exchange file expects: the build-up's material, "FR4" for a dielectric
  // without one, the exchange format's code of a surface finish.
  QString MatlName() const;
};

struct TtrnProdLayers {
  std::vector<TtrnProdLayer> Lays;  // top to bottom

  TtrnProdLayers() = default;
  explicit TtrnProdLayers(const TtrnProduct& p) { Create(p); }
  // Rebuilds the list from the product.
  void Create(const TtrnProduct& p);
};
