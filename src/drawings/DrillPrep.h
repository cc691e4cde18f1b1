#pragma once

#include "geometry/QelBase.h"

#include <QString>

#include <cstdint>
#include <memory>

class TQelLayerItem;
class TQelStepItem;
struct TToolCompRec;

// Drill and rout layers as the drilling department sees them, prepared on copies: the board
// document is never changed, and every layer returned belongs to the caller.

// Plated routs are the contour (256) features whose tool carries a tag from 60 to 69.
int PlatedRoutCount(const TQelStepItem& step);
// Adds each plated rout of the step's contour to target as a plated slot, reusing an equal tool.
void AddPlatedRoutSlots(TQelLayerItem& target, const TQelStepItem& step);
// A prepared copy of the step's layer with that ID, or null. With extractNP on the through drill
// (766) the unplated holes go into np (layer 765); with addRouts the plated routs are added.
std::unique_ptr<TQelLayerItem> PrepareDrillLayer(const TQelStepItem& step,
                                                 int32_t layerId,
                                                 const TToolCompRec& comp,
                                                 const TQelBox& activeArea,
                                                 bool extractNP,
                                                 bool addRouts,
                                                 std::unique_ptr<TQelLayerItem>& np);
// Rounds tools to 10 µm, merges equal ones, sorts them ("FRAMEOBJECTFIRST" tools first), tags them
// 1..n and gathers the holes of tool i in set i; optionally orders the holes into set 0 and adds
// test holes. Layers other than drill layers and tab removal (262) are left alone.
void PrepareDrillTools(TQelLayerItem& layer,
                       const TQelBox& activeArea,
                       const QString& testHoles,
                       bool ordering);
