#pragma once

#include "geometry/QelBase.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QIODevice;

// A panel report ("PanelReport.txt") read into values: the panel engine writes it, the panel
// drawing and the stencil, pallet and depanel designers read it. Lengths are nanometres; the text
// gives millimetres (numbers above 1000 are taken as nanometres, see TextToNm).

enum TPnlRptAnchorStyle : uint8_t { asUnspecified, asSW, asSE, asNE, asNW };
enum TPnlRptHoleStyle : uint8_t { hsUnspecified, hsTool, hsBreakoff, hsCoupon };
enum TPnlRptTabStyle : uint8_t { tsUnspecified, tsManual, tsAuto, tsCenter, tsCorner };

struct TPnlRptEmbedded {
  QString Name;
  TQelPoint Size;  // unturned width and height

  void Clear() { *this = {}; }
  // sw is the width line, sh the height line that follows it.
  void Create(const QString& sw, const QString& sh);
};

struct TPnlRptMark {
  int32_t DCode = 0;  // 0: no mark
  TQelPoint Location;

  void Clear() { *this = {}; }
  void Create(const QString& s1, const QString& s2);
};

struct TPnlRptInstance {
  QString Name;
  TQelPoint Location;
  int32_t Rotation = 0;  // whole degrees, counter-clockwise
  bool Mirrored = false;
  std::vector<TPnlRptMark> Marks;

  void Clear() { *this = {}; }
  void Create(const QString& s);
};

struct TPnlRptDist {
  TPnlRptAnchorStyle Anchor = asUnspecified;
  TQelPoint Distance;  // offset from the anchor corner

  void Clear() { *this = {}; }
  void Create(const QString& s);
};

struct TPnlRptTab {
  int32_t InstIdx = -1;  // the instance number after "INST." (1-based); -1 when none is named
  TQelPoint Location;
  TPnlRptTabStyle Style = tsUnspecified;

  void Clear() { *this = {}; }
  void Create(const QString& s);
};

struct TPnlRptHole {
  TPnlRptHoleStyle Style = hsUnspecified;
  bool Slot = false;
  TQelPoint Location;
  int32_t Dia = 0;
  int32_t Len = 0;  // slot length
  TPnlRptDist Distance;

  void Clear() { *this = {}; }
  void Create(const QString& s);
};

struct TPnlRptPad {
  bool Bad = false;  // a bad mark; else a fiducial or an annotation field
  TQelPoint Location;
  int32_t Size = 0;
  bool Bottom = false;
  int32_t Shape = 0;   // 0 circular, 1 square, 2 cross
  bool Panel = false;  // the panel's own bad mark
  TPnlRptDist Distance;

  void Clear() { *this = {}; }
  void Create(const QString& s);
};

struct TPnlRpt {
  bool Active = false;
  TQelPoint Size;
  int32_t RoutDia = 0;
  std::vector<TPnlRptEmbedded> Embeddeds;
  TQelBox Frame;  // strip widths W, S, E, N, not coordinates
  TQelPanelCornerStyle Corner = PCSNormal;
  int32_t CuFill = 0;  // +1 outer layers, +2 inner layers
  bool Coupon = false;
  bool DeliverAsBrds = false;
  TQelPoint InstCnt;  // (-1, -1): not an array
  TQelPoint InstSpace;
  std::vector<TPnlRptInstance> Instances;
  int32_t TabCnt = 0;
  int32_t TabWidth = 0;
  int32_t TabDia = 0;
  int32_t TabSpace = 0;
  int32_t TabOffset = 0;
  std::vector<TPnlRptTab> Tabs;
  std::vector<TPnlRptTab> UniqTabs;
  int32_t UniqTabCnt = 0;
  std::vector<TPnlRptHole> Holes;
  std::vector<TPnlRptPad> Pads;
  TQelPoint Step;
  bool VCutX = false;
  bool VLockX = false;
  bool VCutY = false;
  bool VLockY = false;

  // A blank text leaves the record as it is; anything else is parsed.
  void Create(const QString& s);
  // No stream leaves the record as it is. A byte-order mark selects UTF-8 or UTF-16; text
  // without one is Windows-1252, which is what the program's older reports were written in.
  void Create(QIODevice* s);
  // The parser: clears the record first; no list or an empty one leaves it cleared.
  // A number beyond 32 bits raises ERangeError and leaves the record half filled, Active false.
  void Create(const QStringList* ts);
  void Clear() { *this = {}; }

  bool IsArray() const;
  TPnlRptEmbedded EmbeddedByName(const QString& name) const;
  TQelBox InstanceBox(int i) const;
  TQelPoint InstanceOffset(int i) const;
  TQelBox FirstInstanceBox() const;

private:
  void analyseArray();
  void collectUniqueTabs();
};

// The number rules of the report, public for the designers that read single values.
// Millimetres to nanometres: the unit word removed, "," read as ".", a result above 10^9 taken as
// nanometres already; beyond 32 bits raises ERangeError.
int32_t TextToNm(const QString& text, const QString& unitWord);
// The text after the first "=" (else after the first ":", else all), trimmed.
QString ReportValue(const QString& line);
// An integer above 1000 counts tenths of a micrometre; anything else is TextToNm.
int32_t ReportLength(const QString& line);
