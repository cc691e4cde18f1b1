#pragma once

// Panel scripts (".tps"): how a board is stepped into a panel without manual work, and the frame
// objects placed on it. Text files of Name=Value lines; version 2 is written, version 1 (lengths
// in units of 100 nm) is still read. Numbers are always invariant ("." as decimal point).

#include "geometry/QelBase.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

enum TPanelObjStyle : uint8_t { posEmpty, posFid, posTool, posBreak, posBad, posAnnot, posText, posBar };

// The bits of a script's corner and side sums. They differ from the "Panel" settings' sums
// (PanelFlagBits below), so the two are never mixed up: a script stores nw 1, ne 2, sw 4, se 8
// and break-off sides top 1, bottom 2, left 4, right 8.
namespace ScriptFlagBits {
inline constexpr int CornerNW = 1, CornerNE = 2, CornerSW = 4, CornerSE = 8;
inline constexpr int SideTop = 1, SideBottom = 2, SideLeft = 4, SideRight = 8;
inline constexpr int FidTop = 1, FidBottom = 2, FidPaste = 4;
}  // namespace ScriptFlagBits
// The "Panel" section's sums (FidCorners, ToolingCorners, BOHCorners), in DecodeFlags order.
namespace PanelFlagBits {
inline constexpr int CornerNW = 1, CornerNE = 2, CornerSE = 4, CornerSW = 8;
inline constexpr int SideLeft = 1, SideTop = 2, SideRight = 4, SideBottom = 8;
}  // namespace PanelFlagBits

// Scripts larger than this, or with more objects, are refused: no real script comes near.
inline constexpr qsizetype MaxPanelScriptBytes = 1024 * 1024;
inline constexpr int MaxPanelScriptObjects = 1000;

// One frame object of a script; lengths in nanometres.
struct TPanelObject {
  TPanelObjStyle Style = posEmpty;
  TQelPoint Pos;
  TQelPoint Size;
  int32_t Sides = 0;
  int32_t Layer = 0;
  int32_t Shape = 0;
  int32_t Space = 0;
  int32_t Corners = 0;
  int32_t RefTo = 0;
  TQelPoint RefPt;
  bool MarkPnl = true;
  bool MarkBrd = true;
  QString Text;

  TPanelObject() = default;
  // An object of a style with that style's defaults.
  explicit TPanelObject(TPanelObjStyle AStyle);
  // One object block, its first line "<FrameObj>" (version 1) or "<FrameObj2>".
  static TPanelObject FromBlock(const QStringList& block);
  friend bool operator==(const TPanelObject&, const TPanelObject&) = default;

  // Appends the object's version-2 lines (nothing for an empty object). A text with a line
  // break would break the line format: raises Exception.
  void Write(QStringList& lines) const;
  void Clear() { *this = TPanelObject(); }
  QString Title() const;
  // The anchor of a text-like object on the box Bound; an annotation field answers two opposite
  // corners of its rectangle (result and P2).
  TQelPoint PlaceAt(const TQelBox& Bound, TQelPoint& P2) const;
};

struct TPanelScript {
  std::vector<TPanelObject> fObjects;
  int32_t Mode = 0;
  TQelPoint Best{250000000, 150000000};
  TQelPoint MinSize{80000000, 80000000};
  TQelPoint MaxSize{350000000, 250000000};
  bool NoRotate = false;
  TQelBox Frame{10000000, 10000000, 10000000, 10000000};
  TQelPoint Spacing{2400000, 2400000};
  int32_t RoutDia = 2;
  bool ScoreX = false, ScoreY = false;
  bool FillOuter = false, FillInner = false;
  bool Coupon = false;
  int32_t Corners = 0;
  int32_t TabLength = 2400000;
  int32_t TabHoleDia = 0;
  int32_t TabHoleSpace = 400000;
  int32_t TabHoleOff = 0;
  bool TabCenter = true;
  bool TabCorner = false;
  bool RemoveSM = false;
  // Why the text was refused (too large, too many objects); empty when it was read or simply
  // was no script. A refused script keeps the defaults.
  QString Error;

  TPanelScript() = default;
  // A file name (ending ".tps", any case) or the script text itself. A file that cannot be read
  // or a text that is no script gives the defaults (Mode 0).
  explicit TPanelScript(const QString& AText);
  friend bool operator==(const TPanelScript&, const TPanelScript&) = default;

  QString Write() const;  // version 2, lines ended by CR LF
  void Add(const TPanelObject& AObject) { fObjects.push_back(AObject); }
  void Remove(int AIndex);
  int Count() const { return int(fObjects.size()); }
  TPanelObject Object(int AIndex) const;  // an empty object outside the list

  // Writes "TarnisDemo.tps" into AFolder when it holds no "*.tps" file; true when written.
  static bool MakeDemo(const QString& AFolder);
  static TPanelScript Demo();

private:
  void readLines(const QStringList& lines);
};

// Display texts of the script manager's lists.
QString CornerSetName(int32_t value);
QString AnchorName(int32_t value);
QString FidSideName(int32_t value);

// The "*.tps" files of a folder (no directories), sorted without regard to case: full paths.
QStringList PanelScriptFiles(const QString& folder);

// --- applying a script ---------------------------------------------------------------------------

// Boards along one direction for a board extent (w along X, or h along Y): the count nearest
// the ideal size, lowered when the maximum is exceeded and, in mode 1, raised to reach the
// minimum. Integer arithmetic in 64 bits, so large scripts cannot overflow.
int FitCount(const TPanelScript& S, int32_t extent, bool alongX);
// Mode 2: the frame that makes the panel the ideal size for nX × nY boards of sizeX × sizeY.
// False when a frame width would be negative (the boards are larger than the ideal size).
bool FrameForBestSize(const TPanelScript& S, int nX, int nY, int32_t sizeX, int32_t sizeY,
                      TQelBox& frame);
// The placeholders of a script text replaced (case-sensitive, every occurrence).
QString ReplaceScriptPlaceholders(QString text, const QString& prodNr, const QString& name,
                                  const QString& art, const QString& descr, const QDate& today);
// A text (or Code 128 extent) of width w and height h at an anchor point, moved onto the inner
// side of its anchor for a rotation of 0, 90, 180 or 270 degrees.
TQelPoint ShiftTextAtAnchor(TQelPoint P, int anchor, int rotation, int32_t w, int32_t h);
TQelPoint ShiftBarCodeAtAnchor(TQelPoint P, int anchor, bool vertical, int32_t w, int32_t h);

// --- the script manager's rules --------------------------------------------------------------------

// The sixteen characters a script name may not hold.
QString ForbiddenScriptNameChars();
// A name that is empty or holds one of them.
bool IsForbiddenScriptName(const QString& name);
// The footer of the name questions, also the refusal's message.
QString ScriptNameFooter();
// Where an imported file goes: the folder's name.tps, else name1.tps, name2.tps, ...
QString ImportScriptPath(const QString& folder, const QString& baseName);
// An export path: ".tps" appended when the path holds no "." anywhere.
QString ExportScriptPath(const QString& chosen);
// The new-object choice: the styles offered in order (break-off and bad marks only while the
// script has none). Command button i answers the i-th style.
std::vector<TPanelObjStyle> AddableObjectStyles(const TPanelScript& S);

// The rout-width rule of the manager, in millimetres.
struct RoutWidthRule {
  double SpacingX = 0, SpacingY = 0;  // value and minimum
  double MaxHoleDia = 0;
  double MinTabLength = 0;
};
RoutWidthRule ApplyRoutWidthRule(double w, bool scoreX, bool scoreY);
