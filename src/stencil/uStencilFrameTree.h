#pragma once

// The rows of the designer's frame list: which frames of the library a user sees, in what words,
// and the filter that narrows the list by frame, customer or ID.

#include "stencil/uStencilTypes.h"

#include <QString>

#include <cstdint>
#include <vector>

struct FrameTreeRow {
  const TStencilFrame* frame = nullptr;  // null for "Define a frame"; owned by the frame list
  int32_t id = 0;
  QString caption, size, thickness, reduction, owner, hint;
  bool red = false;  // the two generic frames
};

struct FrameTreeUser {
  bool allowOffice = false;
  int32_t officeId = 0;
  QString companyName;  // for the owner column of office users
};

// Whether the user's company has active frames of its own: then the list leaves the standard ones
// out.
bool CompanyHasOwnFrames(const TStencilFrameList& Frames);
// Whether the list offers the frame to the user while it is active; the frame manager's check
// boxes say the same.
bool StencilFrameOffered(const TStencilFrame& Frame,
                         const FrameTreeUser& User,
                         bool OwnFrames,
                         bool ShowAll);
// The rows for Frames; OwnFrames tells whether the user's company has active frames of its own.
std::vector<FrameTreeRow> StencilFrameTreeRows(const TStencilFrameList& Frames,
                                               const FrameTreeUser& User,
                                               bool ShowAll,
                                               bool& OwnFrames);
// The filter of the frame list: an empty text shows every row; otherwise the lower-cased text
// must occur in the owner column, the caption or the hint.
bool FrameTreeRowMatches(const FrameTreeRow& Row, const QString& Filter);
