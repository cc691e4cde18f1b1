#pragma once

// The offscreen render call: a step drawn as the viewer draws it, into an image of a given size
// showing a given part of the step. For tests, tools and benchmarks; the viewer itself keeps a
// visitor (and its bitmap cache) across repaints.

#include "geometry/QelBase.h"
#include "viewer/QelCommonDrawVisitor.h"

#include <QImage>
#include <QSize>

#include <cstdint>

class TQelLayerColors;
class TQelStepItem;

struct QelRenderOptions {
  const TQelLayerColors* colors = nullptr;  // the layers' own colours when null
  TQelDisplayMode displayMode = DMFilled;
  int16_t viewRot = 0;  // 0, 90, 180 or 270, about the centre of the step's bound box
  bool viewMir = false;
  bool showRouteDirections = false;
};

// The step as the viewer shows it; a null image when there is nothing to show.
QImage qelRenderStep(TQelStepItem& AStep,
                     const TQelBox& AZoomBox,
                     QSize ASize,
                     const QelRenderOptions& AOptions = {});
