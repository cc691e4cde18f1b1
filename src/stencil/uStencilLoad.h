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
// SourceName: the name the user knows the data by (the file's name, the frame's name). The
// layer is read under its own file suffix, as the board names it, but every message names the
// source: a warning about "-pt.gbr" tells the user nothing about which of their files is damaged.
bool LoadStencilLayer(std::unique_ptr<TQelBoard>& Board,
                      QBuffer& Stream,
                      int32_t LayerID,
                      TStencilFrame* Frame,
                      QString& ErrorCode,
                      const QString& SourceName);
// The error shown when opening board data raised: an undefined D-code, an unsupported command of
// extended Gerber, or anything else, by the exception's message.
QString StencilOpenErrorText(const QString& Message, bool UndefinedDCode);
// The part of a reader's report that may refuse a file: everything before its file comments. The
// comments are the file author's free text: a G04 line such as "error-free" must not refuse a good
// file.
bool StencilReportHasError(const QString& Report);
