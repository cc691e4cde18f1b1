#pragma once

#include <QString>

// The templates the demo server starts with: the frames documents of "FrameSet" (the standard
// frames, and the demo company's variant that adds a frame of its own) and the raw-material
// sheets of "SheetSet" (Name=Value lists of widths and heights in millimetres, paired by position).
QString seededFrameSet(bool companyVariant);
QString seededSheetSet();
