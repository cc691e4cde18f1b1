#pragma once

// The frame manager's rules behind its window: which frames a user sees and in what words, the
// filter, and what deleting, activating, downloading and uploading a frame do on the server.

#include "stencil/uStencilFrameEditor.h"
#include "stencil/uStencilTypes.h"

#include <QString>

#include <cstdint>
#include <vector>

class TIniFile;

struct FrameManagerRow {
  const TStencilFrame* frame = nullptr;  // owned by the frame list
  int32_t id = 0;
  QString caption, size, thickness, reduction, company, idText;
  bool checked = false;  // the frame is active and offered in the designer's list
  bool fixed = false;    // the designer's list never offers it to this user: no check box to toggle
  bool red = false;      // the built-in frames below 100
  bool grey = false;     // not offered
};

// The manager's rows; false (the user told) for an office user whose list holds no owned frame,
// whose tree then stays as it was.
bool FrameManagerRows(const TStencilFrameList& Frames,
                      const StencilFrameUser& User,
                      std::vector<FrameManagerRow>& Rows);
// "Sort": an empty text shows every row; otherwise the company, the name or the ID column must
// contain it, ignoring case.
bool FrameManagerRowMatches(const FrameManagerRow& Row, const QString& Filter);

// Asks and deletes the frame on the server, reloading the list; false when refused or declined.
bool DeleteManagedFrame(TStencilFrameList& Frames,
                        const TStencilFrame& Frame,
                        const StencilFrameUser& User);
// Sends the frame's record with Active as the check box shows it; reloads the list.
void SetManagedFrameActive(TStencilFrameList& Frames, TStencilFrame& Frame, bool Active);

// "<ID>-pf.gbr".
QString StencilFrameFileName(int32_t FrameId);
// The workstation's job folder for frame files: [Stencil] FrameFolder, empty (none) by default.
QString StencilFrameFolder(const TIniFile& Ini);
// Downloads the frame file into the job folder when it exists, else asks where to save it; the
// saved path, "" when none came or the user cancelled (the user told when none came).
QString DownloadManagedFrame(int32_t FrameId, const QString& JobFolder);
// Replaces the frame's file on the server with "<ID>-pf.gbr" of the job folder when it exists,
// else of the current folder when it is there, else with the file the user picks (asked when
// its name lacks the ID); false when nothing was sent.
bool UploadManagedFrame(int32_t FrameId, const QString& JobFolder);
