#pragma once

// The panel editor's remembered page values: section "Panel" of the per-user configuration file.
// The window reads them when it is shown and writes them back on closing when "MRU" is true; the
// options dialog writes them with "MRU" false to fix them. Lengths are millimetres.

#include <QString>

#include <array>
#include <cstdint>

class TIniFile;

// The panel editor's rout widths in nanometres; index 6 is "Laser", offered only for flexible
// boards. The stored key "Tool" is an index into this table.
inline constexpr std::array<int32_t, 7> RouteWidths{2400000, 2000000, 1800000, 1600000,
                                                    1200000, 1000000, 110000};
inline constexpr int LaserToolIndex = 6;
inline constexpr int DefaultToolIndex = 2;  // 1.8 mm

// The width of a rout-width list entry ("1.8" in the user's locale, or "Laser"); the list shows
// the millimetres the way the user writes numbers.
QString RouteWidthText(int index);
// The index of a list text in RouteWidths: "Laser" gives 6; a number is taken in the user's
// locale and rounded to nanometres; no selection, no number or a width not in the table give 0.
int ToolIndexOfText(const QString& text);

// Sums of flags: NW 1 + NE 2 + SE 4 + SW 8 (corners), left 1 + top 2 + right 4 + bottom 8
// (break-off sides), top 1 + bottom 2 (+ stencil 4) for fiducial and bad-mark sides.
using TFlags4 = std::array<bool, 4>;
// The reading rule of the stored sums: first flag odd, second modulo 4 at least 2, third modulo
// 8 at least 4, fourth at least 8. Values the old editor wrote out of range thus still decode.
TFlags4 DecodeFlags(int32_t value);
int32_t EncodeFlags(const TFlags4& flags);

struct TPanelSettings {
  // Who reads: the window and the options dialog differ in a few defaults of an empty file.
  enum class Reader { Window, Dialog };

  int32_t Tool = DefaultToolIndex;  // as stored (the dialog keeps one it cannot show)
  double Frame = 10, FrameE = 10, FrameS = 10, FrameW = 10;
  double FrameSpaceX = 1.6, FrameSpaceY = 1.6;
  bool FrameScoreX = false, FrameScoreY = false;
  bool FrameFillT = true, FrameFillB = true;  // "Inner", "Outer"
  int32_t Rounded = 0;
  double TabLength = 2.4, TabDia = 0.5, TabSpace = 0.4, TabOffset = 0;
  bool TabHoles = true, RemoveSldMskTabs = false, TabCenters = false, TabCorners = false;
  double TextHt = 3;
  int32_t TextRot = 0;
  bool FidTop = false, FidBottom = false, FidStencil = false;  // "FidSides"
  double FidCZDia = 2, FidSmDia = 2, FidCuDia = 1;
  int32_t FidSmShape = 0, FidCuShape = 0;
  TFlags4 FidCorners{};
  int32_t FidRefX = 0, FidRefY = 0;
  double FidOffsetX = 15, FidOffsetY = 5;
  double ToolingWid = 3, ToolingHei = 3;
  TFlags4 ToolingCorners{};
  int32_t ToolingRefX = 0, ToolingRefY = 0;
  double ToolingOffsetX = 5, ToolingOffsetY = 5;
  double BOHDia = 0.5, BOHSpacing = 0.4;
  TFlags4 BOHCorners{};  // left, top, right, bottom
  bool BadTop = false, BadBottom = false;  // "BadSides"
  int32_t BadStyle = 0;
  double BadDia = 3;
  int32_t BadShape = 0, BadPnlCorner = 0;
  double BadPnlOffsetX = 5, BadPnlOffsetY = 15;
  int32_t BadCorner = 1;
  double BadOffsetX = -5, BadOffsetY = 3;

  // The window turns a stored "Tool" below 0 or above 6 into 2 (1.8 mm); the dialog keeps it.
  static TPanelSettings Read(const TIniFile& ini, Reader reader);
  // Every key of the section. The tooling-hole diameter goes to "ToolingDia" (the dialog's key)
  // and to "ToolingWid"/"ToolingHei", which the window reads.
  void Write(TIniFile& ini) const;
};

// "Panel"/"MRU": the window writes its values back on closing only when true.
bool PanelSettingsMru(const TIniFile& ini);
