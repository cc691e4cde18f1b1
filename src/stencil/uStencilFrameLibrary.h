#pragma once

// Storing the designer's current frame as a frame of the user's own library: the frame layer
// with its text marks written as a Gerber X2 file, and a frame record with the default
// thickness and adjustment. Works on a copy of the board; the design keeps its frame as it is.

#include "stencil/uStencilTypes.h"

#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;
class TQelBoard;
struct TZivStencilFrame;

struct StencilFrameLibraryFacts {
  QString SizeXText, SizeYText;  // the stencil size fields (whole millimetres)
  int32_t OwnerId = 0;
  int32_t Adjustment = 0;  // the adjustment box; 0 stores no default reduction
  QString ThicknessText;   // the chosen thickness entry; "30*" or none stores no default
  TQelPoint FrameMove;     // where the frame texts sit relative to their stored places
};

// The frame name question: false when the user cancels.
using StencilFrameNameQuery = std::function<bool(QString& Name)>;
// Posts the record and the frame file; returns the new frame's ID.
using StencilFramePost = std::function<int32_t(const TZivStencilFrame& Record, QIODevice& Gerber)>;

// Returns the new frame's ID, 0 when nothing was stored: no frame layer, the name question
// cancelled, or a frame layer without the product-number mark.
int32_t AddStencilFrameToLibrary(const TQelBoard& Board,
                                 const TStencilTextList& Texts,
                                 const StencilFrameLibraryFacts& Facts,
                                 const StencilFrameNameQuery& AskName,
                                 const StencilFramePost& Post);
