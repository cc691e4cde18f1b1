#pragma once

// What "Publish" checks before an imported board becomes a product, and the minimum values the
// board's features give the product. Plain functions over the product and a record of what the
// window's frames know, so every check and every estimate runs without windows.

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <climits>
#include <cstdint>
#include <functional>

class TtrnProduct;

// What the side bar, the drill tab, the file list and the graphic editor report.
struct TImportFacts {
  int32_t CopperLayers = 2;     // the side bar's copper count
  QSet<int32_t> Linked;         // layer IDs linked in the side bar
  QList<int32_t> FileLayers;    // the layers of the imported files that are linked
  // The drill tab's drill map: span ID and drill layer ID per drill file.
  QList<QPair<int32_t, int32_t>> DrillMap;
  // The tool lists ("name=diameter nm;...") of the imported files linked to drill layers.
  QList<QPair<int32_t, QStringList>> DrillTools;
  int32_t BuildCuLayers = -1;   // the stack-up's copper layers with copper; -1 without a stack-up
  bool Odb = false;
  bool HasDrillSpans = true;    // the drill tab has files
  bool ValidContour = false;
  bool DrillsInsideContour = true;
  int32_t RoutMinDia = 2400;    // µm; 2400 without routes
  // The legend's resolution check: true when the legend needs the high-resolution process. It may
  // ask the user (and widen thin lines), so it runs only when the checks come to it.
  std::function<bool()> NotationHiRes;
  QString NameEdit;             // the name edit's text
  QSet<int32_t> Marks;          // board mark IDs
  // The stack-up's build.
  int32_t BuildThickness = 0;   // µm
  int32_t BuildCuOuter = 0;     // µm
  int32_t BuildCuInner = 0;     // µm
  bool ThermalCarrier = false;
  // [Import] MinTol and MinRing (µm).
  int32_t MinTol = 96;
  int32_t MinRing = 81;
  // Unlinks every file of a layer, silently; moves a layer's files to another layer.
  std::function<void(int32_t layer)> UnlinkLayer;
  std::function<void(int32_t from, int32_t to)> RelinkLayer;
  // The board frame takes the product again after a check changed it.
  std::function<void()> ProductChanged;
};

// The minimum track or clearance a copper thickness allows; "" when value (µm) is allowed.
QString MinTrackMessage(int32_t copperUm, int32_t valueUm, bool outer);

bool CheckLayerSpans(const TtrnProduct& prod, const TImportFacts& facts);
// The checks before the approval checklist; false stops publishing.
bool CheckBeforePublish(TtrnProduct& prod, const TImportFacts& facts);

// The page the window shows after CheckMinimumValues.
enum class TCheckPage { None, Specs, Stats };
bool CheckMinimumValues(TtrnProduct& prod, const TImportFacts& facts, TCheckPage& page);

// The editor's smallest features, asked only when an estimate is due (they walk the board):
// outer and inner values in nm, INT32_MAX when there is none.
struct TFeatureMinima {
  std::function<QPair<int32_t, int32_t>()> Track;
  std::function<QPair<int32_t, int32_t>()> Ring;
  std::function<int32_t()> NPClear;
};
// Which measures EstimateMinimumValues will ask for, so they can be taken beforehand.
struct TMinimaDue {
  bool Track = false;
  bool Ring = false;
  bool NPClear = false;
  bool Any() const { return Track || Ring || NPClear; }
};
TMinimaDue MinimaDue(const TtrnProduct& prod, int32_t featureState, int32_t holeClearState);
// Fills the product's unset minimum values from a board with a valid contour. featureState and
// holeClearState: -1 stale, 0 estimated, 1 the user's. True when the estimate note is to be shown.
bool EstimateMinimumValues(TtrnProduct& prod,
                           const TFeatureMinima& minima,
                           int32_t& featureState,
                           int32_t& holeClearState);
