#pragma once

// The frame library on the server: the frame list, a frame's Gerber file, and the frame record
// the server stores.

#include "stencil/uStencilTypes.h"

#include <cstdint>
#include <memory>

class MemTable;
class QBuffer;
class QIODevice;
class TdmLumethZIV;
struct TZivStencilFrame;

// Empties List; unless offline, fills it from the server's frame table.
void LoadStencilFrames(TStencilFrameList& List);
// The same from a frame table already fetched ("companyname" may be missing).
void LoadStencilFrames(TStencilFrameList& List, MemTable& Frames);
// Replaces Stream by the frame's file from the server; false when none came.
bool DownloadFrameGerber(int32_t FrameId, std::unique_ptr<QBuffer>& Stream);
bool UploadFrameGerber(int32_t FrameId, QIODevice& Stream);
// Sizes in hundredths of a millimetre, rounded; Active as the frame has it; the record has no ID.
void StencilFrameToRecord(const TStencilFrame& Frame, TZivStencilFrame& Record);
// The frame-system names of the product model's code table 3, IDs 0, 1, 2, ... as tags.
void FillFrameSystemCombo(TStComboItems& Combo);
