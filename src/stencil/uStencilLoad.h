#pragma once

// Loading a Gerber or DXF file into one layer of the stencil designer's board, with the checks
// the frame files and paste layers need. Problems are shown to the user and answered with false.

#include <QString>

#include <cstdint>
#include <memory>

class QBuffer;
class TQelBoard;
class TStencilFrame;

// Frame: may be null; its AllowRounding follows the outline. ErrorCode: "" or "NoD90".
bool LoadStencilLayer(std::unique_ptr<TQelBoard>& Board,
                      QBuffer& Stream,
                      int32_t LayerID,
                      TStencilFrame* Frame,
                      QString& ErrorCode);
// The part of a reader's report that may refuse a file: everything before its file comments.
bool StencilReportHasError(const QString& Report);
