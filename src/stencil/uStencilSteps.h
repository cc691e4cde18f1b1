#pragma once

// Step regions: areas where the stencil foil is etched thinner. Each side, etch direction and
// thickness (50..250 µm in 10 µm steps) has a layer of its own; a region is a feature on it.

#include "geometry/QelBase.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class TPnlRpt;
class TQelFeature;
class TQelLayerItem;
class TQelStepItem;

// The step layer for a stencil side, etch direction and thickness; -1 when the catalogue has none.
int32_t StepLayerID(bool Top, bool PcbSide, int ThicknessUm);
// Non-empty step layers of the step.
int StepLayerCount(const TQelStepItem& Step);
// Deletes the step layers without features; returns how many went.
int DeleteEmptyStepLayers(TQelStepItem& Step);
// The thickest step layer in µm; 0 without any.
int MaxStepThickness(const TQelStepItem& Step);

// The create-mode entries of the "Region thickness" list (caption, tag), first "Choose thickness
// of etch area." (-1), then every thickness below the stencil's down to 50 µm. A stencil thickness
// that ends neither in 0 nor in 5 has no step layers: only the first entry, and Valid false.
std::vector<std::pair<QString, int>> StepThicknessEntries(int StencilThicknessUm, bool& Valid);

// The offsets of every board of a regular panel array from the first; just the origin otherwise.
std::vector<TQelPoint> StencilInstanceOffsets(const TPnlRpt* Array);
// A rectangular region over Box on the step layer (made when missing), repeated for every board
// of a regular panel array and kept inside the step's box; true when a region was placed.
bool AddEtchRectangles(TQelStepItem& Step, int32_t LayerID, const TQelBox& Box, const TPnlRpt* Array);
// One region over the source layer's box (with shape sizes) grown by Oversize on every side and
// kept inside the step's box. False when the source is missing or empty or no region was placed.
bool AddRegionByBoundBox(TQelStepItem& Step, int32_t SourceLayerID, int32_t LayerID, int32_t Oversize, const TPnlRpt* Array);
// Copies of the source layer's objects on the step layer, their primitive apertures grown by
// twice Oversize so the outline moves out by Oversize; false when the source is missing or empty.
bool AddRegionByObjects(TQelStepItem& Step, int32_t SourceLayerID, int32_t LayerID, int32_t Oversize, const TPnlRpt* Array);

// The last set of Layer as a frame contour: its segments chain into one path whose ends lie
// within 0.1 mm of each other. The features keep their order and tags.
bool SelectedContourClosed(const TQelLayerItem& Layer);
// Both sides of the last set's box above 50 mm; Width and Height get the size in mm.
bool SelectedContourSizeValid(const TQelLayerItem& Layer, double& WidthMm, double& HeightMm);
