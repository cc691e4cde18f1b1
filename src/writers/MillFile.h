#pragma once

// G-code milling and drilling programs for the fixture, pallet and depanel-tool designers. The
// caller drives the writer operation by operation; it keeps the machine's state (position, Z
// level, tool) and writes a motion only when it changes something. In sorted mode each tool's
// work is collected in a block of its own and the blocks are emitted in tool-number order.
//
// Positions are the model's nanometres; Z levels are millimetres. Tool diameters are nanometres
// everywhere (motion, offsets and the tool-list texts): the designers convert once.

#include "geometry/QelBase.h"
#include "geometry/QelBasePolygon.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TQelFeature;

enum TMillToolStyle : uint8_t { mtsEnd, mtsDrill, mtsBall, mtsChamfer120 };

struct TMillTool {
  int32_t No = 0;
  int32_t Dia = 0;  // nanometres
  TMillToolStyle Style = mtsEnd;
  QStringList Output;  // the tool's block in sorted mode, one line each

  static TMillTool Create(int32_t ADia, TMillToolStyle AStyle, int32_t ToolNo);
  bool IsValid() const { return No >= 1 && Dia >= 1; }
  QString ToString() const;
  QString ToCncSim() const;
};

struct TMillingParams {
  bool Active = false;
  int32_t Format = 0;
  bool Combined = false;
  float PnlSizeX = 0, PnlSizeY = 0;  // mm
  int32_t Rot = 0;
  int32_t Nozzle = 0;
  TQelBox RegHoles;
  int32_t Width = 0, Depth = 0, Origin = 0;
  int32_t Feed = 0;   // mm/min
  int32_t Speed = 0;  // rpm, negative counter-clockwise
  bool Millisec = false;
  bool Coolant = false;
  bool ToolChg = false;
  int32_t Rotation = 0;
  int32_t XOffset = 0, YOffset = 0;    // nm
  int32_t XOffsetR = 0, YOffsetR = 0;  // nm
  bool XInvert = false, YInvert = false;
  bool Swapped = false;
  bool ZInvert = false;
  float ZOffset = 0, ZHeight = 0, ZClear = 0;  // mm

  TQelPoint Offset() const;
  TQelPoint OffsetR() const;
  QString CnCSimMatl() const;
};

class TMillFile {
public:
  explicit TMillFile(const TMillingParams& AParams);

  // The setup block for the machining simulator is a development aid, off in normal use.
  bool SimulatorOutput = false;

  // Tool table.
  int32_t ToolAdd(TMillTool ATool);
  void ToolUpdate(const TMillTool& ATool);
  void ToolsClear() { FTools.clear(); }
  TMillTool GetTool(int32_t ToolNo) const;
  int GetToolIndex(int32_t ToolNo) const;
  int32_t ToolMin() const;
  int32_t ToolMax() const;
  int ToolCount() const { return int(FTools.size()); }
  int32_t ToolActive() const { return FTool; }

  // Program frame.
  void Init();
  void OpInit();
  void Finalize(int Sub);
  QString AsText(bool DoFinalize);
  void Clear();
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);

  // Words.
  void Comment(const QString& s);
  void Coolant(bool Activate);
  void Dwell(int i);
  void FeedRate(int Feed);
  void Spindle(int Speed);
  void Stop();
  void ProgEnd();
  void Home();
  void HomeAndStop(const QString& cmt);
  void SubStart(int ID);
  void SubEnd(int ID);
  void SubRun(int ID, int Count);

  // Z motion.
  void Hover();
  void Plunge();
  void Retract();
  void Ramp(TQelPoint Start, const TQelPolyStepItem& Seg);
  float ZSurface() const;
  void SetZSurface(float s);
  float ZDepth() const;
  void SetZDepth(float d);

  // Cutting. A non-zero ToolNo that is no valid tool of the table writes nothing and gives false.
  void ToolSelect(int32_t ToolNo, const QString& cmt = QString());
  void Move(TQelPoint Pos, bool Orth = false);
  bool Hole(TQelPoint Center, int32_t ToolNo, bool Orth = false);
  bool Slot(const TQelFeature& Segment, int32_t ToolNo);
  bool SlotLine(TQelPoint Start, TQelPoint Stop, int32_t ToolNo);
  bool SlotArc(TQelPoint Start, TQelPoint Stop, TQelPoint Center, bool CW, int32_t ToolNo);
  bool Path(TQelPoint Start, const TQelListPolyStep& Segs, int32_t ToolNo, bool ARamp, const QString& cmt);
  bool Path(const TQelPolygon& p, int32_t ToolNo, bool Inside, bool ARamp, const QString& cmt);
  bool Pocket(const TQelPolygon& p, int32_t ToolR1, int32_t ToolR2, int32_t ToolF, const QString& cmt);

private:
  QString xy(TQelPoint p) const;
  QString ij(TQelPoint d) const;
  QString zWord(float level) const;
  QString arcWord(bool CW) const;
  bool toolUsable(int32_t ToolNo) const;
  int32_t activeRadius() const;  // nm, 0 without a valid tool
  void add(const QString& line) { FTxt.append(line); }
  void fileIntoBlock(int32_t ToolNo);
  void flushSorted();
  void cutClipperPath(const TQelClipperPath& path);
  bool offsetPass(TQelClipperPath& path, int32_t step);

  TMillingParams FParams;
  QString FOutput;
  TQelPoint FPos = QelUnknownPos;
  bool FSorted = false;
  int32_t FTool = 0;
  std::vector<TMillTool> FTools;
  QStringList FTxt;
  float FZHover = 0, FZPlunge = 0, FZPos = 5000, FZRetract = 0;
  QString FZHoverStr, FZPlungeStr, FZRetractStr;

  static constexpr TQelPoint QelUnknownPos{INT32_MAX, INT32_MAX};
};
