#pragma once

// The three-dimensional model of a depanel tool, the block that holds a production panel while
// its boards are routed out, as the text of an IGES file: a base block with registration holes, a
// vacuum chamber with a hose nipple, a rim around the pocket the panel sits in, a dust duct, and a
// pedestal or suction mount for every pad of the fixture layer. Millimetres; Z = 0 is the
// underside of the base block.

#include "geometry/QelBase.h"
#include "writers/trnIges.h"

#include <QString>

class TQelLayerItem;

struct TIgesDepanelProps {
  TQelBox PnlBox;      // nm: the panel area
  TQelBox RegBox;      // nm: the registration box
  int32_t DustLoc = 0; // 0 south, 1 west, 2 north, 3 east; other values: no duct
  float DustDia = 0;   // mm
  int32_t HoseLoc = 0; // 0-2 south, 3-5 west, 6-8 north, 9-11 east; other values: no nipple
  float HoseDia = 0;   // mm
  float ZClear = 0;    // mm
  bool ESD = false;    // pins 0.05 mm thinner in radius
};

class TIgesDepanel : public TIgesEntCntnr {
public:
  // Builds the whole model; ALay may be null, which builds a sample set of mounts and pedestals.
  TIgesDepanel(const TIgesDepanelProps& AProps, const TQelLayerItem* ALay);

  static QString DepanelToIges(const QString& AName, const TIgesDepanelProps& AProps, const TQelLayerItem* ALay);

private:
  TIgesEntity* add(std::unique_ptr<TIgesEntity> e) { return AddChild(std::move(e)); }
  void baseBlock();
  void vacuumChamber();
  void hoseNipple();
  void rimAndPocket();
  void dustDuct();
  void pads(const TQelLayerItem* ALay);
  void smallSuctionMount(float x, float y);
  void largeSuctionMount(float x, float y);
  void suctionHoles(float x, float y);
  void roundPedestal(float x, float y, float dia);
  void oblongPedestal(float x, float y, float width, float rotation);

  TIgesDepanelProps fProps;
  TIgesEntity *fFloorV = nullptr, *fCeilV = nullptr, *fFloor = nullptr, *fBot = nullptr;
  TIgesEntity *fBaseW = nullptr, *fBaseN = nullptr, *fBaseE = nullptr, *fBaseS = nullptr;
  TIgesEntity *fDustI = nullptr, *fDustO = nullptr;
  TIgesEntity* fChamber[4] = {};  // the chamber walls: south, west, north, east
};
