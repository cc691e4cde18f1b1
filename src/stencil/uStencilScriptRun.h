#pragma once

// Running a stencil script on the designer and writing the designer's settings as one. The
// runner reads every value before it touches the designer (the reader refuses bad values), then
// applies frame, thickness, corner radius, placement, mirroring, fiducials and adjustment in that
// order. The frame list lives in the window; the runner reaches it through ScriptFrameHost.

#include "stencil/uStencilFrameTree.h"
#include "stencil/uStencilScript.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class StencilDesigner;
class TQelLayerItem;

// The row SelectFrameForScript focuses, -1 for none: a positive ID by ID, 0 by name, -2 the
// first frame with an ID above 1000. A list holding "Define a frame" (the company has no frames of
// its own) gives its second row whatever the script names, with the size fields at 400 x 325.
int SelectFrameForScript(const std::vector<FrameTreeRow>& Rows, int32_t FrameId, const QString& FrameName,
                         QString& SizeX, QString& SizeY);

struct ScriptFrameHost {
  // Focuses the script's frame in the list (SelectFrameForScript); false when none was found.
  // Refill: the list is filled again with the public frames first.
  std::function<bool(int32_t FrameId, const QString& FrameName, bool Refill)> selectFrame;
  // A frame layer of the given size in nanometres, frame mode on and texts placed.
  std::function<void(int64_t SizeX, int64_t SizeY)> makeFrameOfSize;
  // The thickness list's index of exactly that thickness, 0 when none.
  std::function<int(int32_t Micrometres)> thicknessIndex;
  // Whether the product has a frame layer now.
  std::function<bool()> hasFrameLayer;
};

// The apertures of a paste layer that DetectDataFiducials takes as fiducials: round basic
// apertures of a width in [SizeMin, SizeMax] used by a number of pads in [CntMin, CntMax].
struct DataFiducialAperture {
  const void* shape = nullptr;
  int count = 0;
  std::vector<TQelBox> pads;
};
std::vector<DataFiducialAperture> DataFiducialApertures(const TQelLayerItem& Paste, int CntMin, int CntMax, double SizeMin,
                                                        double SizeMax);

// Marks the pads of those apertures as fiducials on each side with paste data; returns the
// number of features last marked.
int DetectDataFiducials(StencilDesigner& D, int CntMin, int CntMax, double SizeMin, double SizeMax);
int SelectScriptFiducials(StencilDesigner& D, int CntMin, int CntMax, double SizeMin, double SizeMax, bool Panel, bool Data);

// Applies the settings; false when the run stopped (a frame-edge script without a frame). The
// settings up to the corner radius stay applied then.
bool ApplyScriptSettings(StencilDesigner& D, const TStencilScriptSettings& S, const ScriptFrameHost& Host);
// Reads Folder/Name.tss and applies it; on success the file's text becomes the product's script
// text. A missing file or one that is not a script does nothing; a bad value is told (naming its
// key) and nothing is changed.
bool RunScriptFile(StencilDesigner& D, const QString& Folder, const QString& Name, const ScriptFrameHost& Host);

// The frame as the window's list has it focused.
struct ScriptFrameFocus {
  bool focused = false;
  int32_t id = 0;
  QString name;
  bool licensed = false, storedLocal = false;
  QString sizeXText, sizeYText;  // the size fields (whole millimetres)
};
// The designer's settings as the designer writes them.
TStencilScriptSettings ScriptSettingsFromDesigner(const StencilDesigner& D, const ScriptFrameFocus& Frame);
// The name question; returns false on Cancel.
using ScriptNameQuery = std::function<bool(QString& Name)>;
// Writes the current settings as a new script in Folder. Returns the written text, empty when
// nothing was written (each refusal told through the designer's questions).
QString SaveSettingsAsScript(StencilDesigner& D, const ScriptFrameFocus& Frame, const QString& Folder,
                             const ScriptNameQuery& AskName);
