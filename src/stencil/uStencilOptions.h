#pragma once

// The stencil designer's preferences, section [Stencil] of the user's configuration file: the
// values the options dialog edits, read as the dialog reads them and written in the dialog's key
// order. Distances are millimetres; they are written in the invariant format and read in either
// the invariant or a comma-decimal format, so a file written by an older installation still reads.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TIniFile;

struct TStencilOptions {
  int LoadMode = 0;  // 0 none, 1 Documents, 2 LoadPath
  QString LoadPath;
  bool AskForScriptOnPublish = true;
  bool WarnedForMirroBotDataProduct = false, WarnedForMirroBotDataGerber = false;
  bool FiducialWarning = true;
  bool UseSettings = false;  // "Use the settings below"
  bool GrbPreselect = false;
  int32_t Thickness = 0;  // µm, 0 none
  QString SelectMode;     // "Select", "Similar", "Add" or empty
  bool OptionElectroPolish = true, OptionCoated = false, OptionProtctFrame = false;
  bool GrbCornerRounding = false;
  int32_t CornerRadius = 70;
  bool GrbSplitOptions = false;
  int32_t SplitTarget = 70;
  double HighlightPadSize = 2.0;
  int32_t NewShapeType = 11;
  bool GrbMirroring = false;
  bool MirrorBottom = true, MirrorHorizontal = true, MirrorVertical = false;
  bool GrbAdjustment = false;
  int32_t Adjustment = -10;
  bool AdjustByCopper = false;
  bool GrbPlacement = false;
  bool PlaceCenter = true, Place2On2 = false, PlaceDataIndicator = true, PlaceSameLocation = true, PlaceAuto = true,
       PlaceHorizontal = true, PlaceFlip = false, PlaceByBoard = true;
  double CenterDistance = 0, CenterOffsetX = 0, CenterOffsetY = 0;
  bool PlaceByFarthestEdge = true;
  double FrameOffsetX = 0, FrameTopDist = 0, FrameBottomDist = 0;

  friend bool operator==(const TStencilOptions&, const TStencilOptions&) = default;
};

inline const QString StencilSection = QStringLiteral("Stencil");

// The keys in the order the dialog writes them.
QStringList StencilOptionKeys();
// A distance of the section in either decimal format; Def when missing or unreadable.
double ReadStencilDistance(const TIniFile& Ini, const QString& Key, double Def);
// The dialog's view of the section: without "UseSettings" the form's defaults stay; with it, only
// switched-on groups read their keys. Folder and warnings are always read.
TStencilOptions ReadStencilOptions(const TIniFile& Ini);
void WriteStencilOptions(TIniFile& Ini, const TStencilOptions& Options);
// The closing checks: an empty text lets the dialog close. Confirm answers the question about
// unmirrored bottom data (true: close anyway).
QString StencilOptionsCloseCheck(const TStencilOptions& Options, const std::function<bool(const QString&)>& Confirm);
// A thickness entry's whole micrometres: "30*" reads 30; the first entry (none) and text that is
// no number give 0.
int32_t StencilThicknessOfEntry(const QString& Entry);
