#pragma once

// The [Stencil] preferences applied to the designer: at its start, and after the options dialog
// closed with OK.

#include <QString>

#include <cstdint>
#include <functional>

class StencilDesigner;
class TIniFile;

// What the designer's window shows that the designer's state does not hold.
struct StencilOptionsForWindow {
  bool preselect = false;  // the three stencil options below apply
  bool coated = false, protectFrame = false;
  bool largePadSizeSet = false;
  double largePadSizeMm = 2.0;
  bool fiducialWarning = true;
  bool dataIndicator = true;
};

// The groups apply only when "UseSettings" exists and is 1; the fiducial warning always.
// ThicknessIndex maps micrometres to the thickness list's entry (0 when none matches).
StencilOptionsForWindow LoadStencilOptionsIntoDesigner(StencilDesigner& D, const TIniFile& Ini,
                                                       const std::function<int(int32_t)>& ThicknessIndex);
