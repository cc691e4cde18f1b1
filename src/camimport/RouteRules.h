#pragma once

// What the route tab checks before it asks for a route: the cutter diameter typed in its box, the
// depth, the kinds that may be plated or cut by laser, and the texts of the route list.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Route kinds, also the add buttons' tags.
constexpr int rmOuter = 0;
constexpr int rmInner = 1;
constexpr int rmTrack = 2;
constexpr int rmScoring = 3;

// Depth choices of the tab.
enum class TRouteDepth { Through, FromTop, FromBottom };

// The cutter diameter in nm from the box's text ("2.0mm", "0.05in", "1,26", "Laser"): a multiple
// of 0.1 mm within the limits for plated or unplated edges (the unplated limit is 3.2 mm through
// and 10 mm with a depth). Empty error when accepted, else the message to show.
int32_t ParseCutterDia(const QString& text, bool plated, bool through, QString& error);

// What writing a diameter shows: the index of a standard item of the box (0..5) or -1 with text.
int CutterDiaItem(int32_t nm, QString& text);
extern const QStringList kCutterDiaItems;  // "2.4mm" ... "Laser"

struct TRouteRequest {
  bool ok = false;
  QString error;
  int32_t dia = 0;
  int32_t depth = 0;
};
// The checks of an add button in their order; depthText is the depth field (mm).
TRouteRequest CheckAddRoute(int mode, const QString& diaText, bool plated, TRouteDepth depthMode, const QString& depthText);

// "Outer", "Inner -0.5 from bottom", ...
QString RouteTypeText(int mode, int32_t depth);
// "OUT" 0, "INN" 1, "TRA" 2, "SCO" 3, else -1.
int RouteStrToMode(const QString& s);
// The layers on which chains may be picked: the list's IDs without placement, component, symbol,
// contour, drill and negative copper layers.
std::vector<int32_t> RouteActiveLayers(const QString& csvLayerIDs);
