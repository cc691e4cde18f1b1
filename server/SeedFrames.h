#pragma once

#include <QString>

// The templates the demo server starts with: the frames documents of "FrameSet" (the standard
// frames, and the demo company's variant that adds a frame of its own) and the raw-material
// sheets of "SheetSet" (Name=Value lists of widths and heights in millimetres, paired by position).
QString seededFrameSet(bool companyVariant);
QString seededSheetSet();

class QSqlDatabase;

namespace server {

// The stencil frames: the two generic frames the designer sizes itself, the standard library
// (owner 0) with its files, the campaign and registration-system frames, and frames of the demo
// company and of its partner, each with its file. Seeded once; an older database whose company
// frames are still as first seeded (without a file) has them brought up to date.
void SeedStencilFrames(QSqlDatabase& db);

}  // namespace server
