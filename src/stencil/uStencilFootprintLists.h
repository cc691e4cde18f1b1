#pragma once

// The component lists of both stencil sides, built from the paste openings with the test-pad and
// component layers of the designer's board.

#include "geometry/QelBase.h"

#include <cstdint>
#include <vector>

class TQelBoard;
class TStPnpList;

inline constexpr int32_t StLayerTestPadsTop = 4168;
inline constexpr int32_t StLayerTestPadsBottom = 4169;
inline constexpr int32_t StLayerComponentsTop = 4240;
inline constexpr int32_t StLayerComponentsBottom = 4241;
inline constexpr int32_t StLayerHighlightTop = 2060;
inline constexpr int32_t StLayerHighlightBottom = 2061;

// Where each board of a regular panel lies, from the first one; empty for a single board.
using BoardOffsets = std::vector<TQelPoint>;

// Unnamed openings take designator, pin and net of the first test pad that overlaps them. Test
// pads that name nothing or hold no opening's centre leave the test-pad layers first.
void NamePasteFromPadLayer(TQelBoard& Board);
// Rebuilds LPnpTop (unless BottomOnly) and LPnpBottom from scratch, so a second run gives the same
// lists; the side's highlight layer is refilled with them, on every board.
void BuildFootprintLists(TQelBoard& Board, TStPnpList& LPnpTop, TStPnpList& LPnpBottom, bool BottomOnly,
                         const BoardOffsets& Boards = {});
// A square of side Size centred on Point on the layer, on every board.
void AddHighlightAt(TQelBoard& Board, int32_t LayerID, TQelPoint Point, int32_t Size, const BoardOffsets& Boards = {});
