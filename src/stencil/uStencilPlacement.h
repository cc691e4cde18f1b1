#pragma once

// Where the paste data lies in the stencil frame: the bottom data's offset from the top data and
// the frame's move around the data, computed in 64 bits from the Placement panel's choices.

#include "geometry/QelBase.h"

#include <QString>

#include <cstdint>

class TQelLayerItem;

// The Placement panel's choices; the millimetre entries as the user typed them.
struct StencilPlacementSettings {
  bool center = true;        // "center", else "frame edge"
  bool sameLocation = true;  // else "Individual location"
  bool horizontal = true;    // "Horizontally", else "Vertically"
  bool swap = false;         // "Swap ... data position"
  bool farthest = true;      // "to farthest board edge", else "to nearest board edge"
  bool byBoard = false;      // "Board outline", else "Paste data"
  double offsetXMm = 0.0, offsetYMm = 0.0;        // centre mode
  double spacingMm = 10.0;                        // "Spacing between boards"
  double frameXMm = 0.0;                          // frame-edge mode, across the arrangement
  double frameTopMm = 0.0, frameBottomMm = 0.0;   // frame-edge mode, edge distances
};

// A millimetre entry as the placement uses it: rounded to a whole millimetre, ties to even, in
// nanometres. Entries outside the 32-bit range raise ERangeError.
int32_t WholeMmToNm(double Mm);

// Where the bottom data goes relative to the top data, for a frame cutting box Frame and the
// one-side data box Data (not used with "Same location"). A result outside 32 bits raises ERangeError.
TQelPoint BottomDataOffset(const TQelBox& Frame, const TQelBox& Data, const StencilPlacementSettings& S);

// The vector by which the frame moves so that Data lies where the settings ask.
TQelPoint FrameMoveFor(const TQelBox& Frame, const TQelBox& Data, const StencilPlacementSettings& S);

// The default frame-edge distance for data SizeNm wide (or high): the size plus 50 mm, to the
// nearest 10 mm, ties to even; in millimetres.
int DefaultEdgeOffsetMm(int64_t SizeNm);

// The captions of the three frame-edge offsets: the one across the arrangement, then the edge
// distances of the top and of the bottom data, which name the side each data set lies on.
struct FrameEdgeOffsetLabels {
  QString across, top, bottom;
};
FrameEdgeOffsetLabels EdgeOffsetLabels(bool Horizontal, bool Swap);

// A quarter turn counter-clockwise about the origin; raises on overflow.
TQelPoint QuarterTurn(TQelPoint P);

// Replaces every "CuttingOutside" set of the frame layer by one outline with corners rounded by
// Radius, drawn clockwise from the west edge with the first set's brush. False (and nothing
// changed) when the layer has no such set.
bool RoundFrameOutline(TQelLayerItem& Frame, int32_t Radius);

// The box of the frame's cutting outline; the whole layer when it has none.
TQelBox FrameCuttingBox(TQelLayerItem& Frame);
