#pragma once

// Putting a component's replacement openings into a paste layer: the apertures of its new shapes
// (tagged from 100 upwards) and pads at the pad positions, offsets turned by the pad direction.

#include "geometry/QelBase.h"

#include <cstdint>
#include <vector>

class TQelBoard;
class TQelLayerItem;
class TStPnpItem;

// UserIndex -1: every changed user shape; an index: that user shape as its original rectangle.
bool AddNewShapes(TQelLayerItem& Layer, TStPnpItem& Component, int32_t UserIndex);
// Purge false leaves the unused apertures for the caller to drop once after many components.
bool AddSplitPads(TQelLayerItem& Layer, TStPnpItem& Component, int32_t UserIndex, bool Purge = true);
// Moves off the layer, into the components' detached lists, the openings touching one of a
// component's own pads, except the replacements the components drew in an earlier edit. An
// opening under pads of several components goes to the first of them.
void DetachReplacedOpenings(TQelLayerItem& Layer, const std::vector<TStPnpItem*>& Components);
// With DeleteOriginal the openings the component's new ones replace go first (see above).
bool AddEditedShapeToLayer(TQelLayerItem& Layer, TStPnpItem& Component, bool DeleteOriginal);
// A rectangle pad covering Box on the layer (made when missing).
void AddEtchRectangles(TQelBoard& Board, int32_t LayerID, const TQelBox& Box);
// Direction "along X": [0, 90) or [180, 270).
bool DirectionAlongX(float Direction);
bool IsQuarterTurn(float Angle);
