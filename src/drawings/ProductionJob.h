#pragma once

#include "drawings/PanelRec.h"
#include "geometry/QelBase.h"
#include "product/trnCompactBuild.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TQelLayerItem;

// Drill tools enlarged by diameter class. The values are entered in units of 10 µm: a tool up to
// Dia1 gets Cmp1 added, up to Dia2 Cmp2, any other Cmp0.
struct TToolCompRec {
  float Cmp0 = 0;
  float Cmp1 = 0;
  float Dia1 = 0;
  float Cmp2 = 0;
  float Dia2 = 0;

  void Clear() { *this = TToolCompRec(); }
  bool Enabled() const { return Cmp0 > 0 || Dia1 > 0 || Dia2 > 0; }
  // Raises ERangeError when the result leaves the signed 32-bit range.
  int32_t CompensateTool(int32_t dia) const;
  // Keeps every drill tool's size before compensation in FOrigWidth; tools named like frame
  // objects or unplated ("NP" anywhere) keep their size.
  void CompensateTools(TQelLayerItem& layer) const;
  // "dia=cmp,dia=cmp,ELSE=cmp", always in the invariant format.
  QString ToStr() const;
  void FromStr(const QString& s);
  // One line for documents, in what is applied: mm (or mil), not the entered 10 µm units.
  QString ToText(bool mil) const;

  bool operator==(const TToolCompRec&) const = default;
};

struct TSimpleProcessRec {
  bool Enabled = false;
  QString Comment;
  void Load(const QString& prefix, const QStringList& list);
  void Save(const QString& prefix, QStringList& list) const;
  bool operator==(const TSimpleProcessRec&) const = default;
};

struct TImageProcessRec {
  bool Enabled = false;
  QString Comment;
  int32_t Size1 = 0;
  int32_t Size2 = 0;
  int32_t Size3 = 0;
  bool Wet = false;
  double ScaleX = 0;
  double ScaleY = 0;
  void Load(const QString& prefix, const QStringList& list);
  void Save(const QString& prefix, QStringList& list) const;
  int32_t CuAddSize() const;
  QString CuAddSizeStr() const;
  bool operator==(const TImageProcessRec&) const = default;
};

struct TDrillProcessRec {
  bool Enabled = false;
  QString Comment;
  QString Filename;
  int32_t Depth = 0;
  int32_t MinHole = 0;
  QString SlotFile;
  TToolCompRec ToolComp;
  void Load(const QString& prefix, const QStringList& list);
  void Save(const QString& prefix, QStringList& list) const;
  bool operator==(const TDrillProcessRec&) const = default;
};

struct TMaskProcessRec {
  bool Enabled = false;
  QString Comment;
  QString Text;
  int32_t Mode = 0;
  float Size1 = 0;
  float Size2 = 0;
  void Load(const QString& prefix, const QStringList& list);
  void Save(const QString& prefix, QStringList& list) const;
  bool ModeOpt1() const { return Mode == 1 || Mode == 3; }
  bool ModeOpt2() const { return Mode == 2 || Mode == 3; }
  QString Text1() const;
  QString Text2() const;
  QString BevelString(bool mil) const;
  bool operator==(const TMaskProcessRec&) const = default;
};

struct TPackProcessRec {
  bool Enabled = false;
  QString Comment;
  bool Vacuum = false;
  bool Panel = false;
  bool Dessicant = false;
  bool CoC = false;
  bool QA = false;
  bool Section = false;
  bool Solder = false;
  void Load(const QString& prefix, const QStringList& list);
  void Save(const QString& prefix, QStringList& list) const;
  QString PeelStr() const;
  QString CarbonStr() const;
  QString KaptonStr() const;
  bool operator==(const TPackProcessRec&) const = default;
};

// The factory's order for one product. Dates are whole day numbers (day 0 is 30 December 1899).
struct TProductionJobRec {
  bool NewRec = false;
  int32_t OrderMode = 0;
  QString JobNr, ProdNr, PoNr, CustNr;
  int32_t Ordered = 0;
  int32_t Due = 0;
  int32_t Qty = 0;
  int32_t PnlQty = 0;  // not stored
  TQelPoint BoardSize, ArraySize, PanelSize, SheetSize;
  TQelBox PnlMargin;
  int32_t MatlQty = 0;
  bool Inch = false;
  bool Oz = false;
  bool Mil = false;
  bool TestAfterRout = false;
  bool VcutAfterRout = false;
  int32_t LanguageMode = 0;
  TSimpleProcessRec RawMatl;
  TPanelRec RawMatlPnl;
  TImageProcessRec InnerCuImage, InnerEtch, InnerStrip;
  TSimpleProcessRec InnerQC;
  TDrillProcessRec Drill, BlindTop, BlindBot;
  TImageProcessRec Plating, OuterCuImage, OuterEtch, OuterStrip;
  TSimpleProcessRec OuterQC;
  TMaskProcessRec SolMask, Legend, HardAu, Surface;
  TPackProcessRec Addl;
  TMaskProcessRec Scoring, Eltest, Routing;
  TSimpleProcessRec FinalQC;
  TPackProcessRec Packing;
  TCompactBuild fBuild;  // not stored

  // The defaults: today's order date and the user's "JobDefaults" from the configuration file.
  static TProductionJobRec Create();
  static TProductionJobRec Create(const QString& iniPath);

  QString ToStr() const;
  // Fields missing from s become empty, 0 or false; PnlQty and fBuild keep their values.
  void FromStr(const QString& s);
  void SetCBD(const QString& cbd);
  int32_t EnabledProcessCount() const;

  QString MilMmStr(int32_t nm) const;
  QString MilUmStr(int32_t um) const;
  QString OzUmStr(int32_t um) const;
  QString OrderModeStr() const;
};

// A fixed English text of the traveller and its translation.
struct TLangRec {
  QString Orig;
  QString User;
  static TLangRec Create(const QString& o, const QString& u) { return {o, u}; }
  void Clear() { *this = TLangRec(); }
  // Both texts, side by side (sl) or on two lines, when the translation differs.
  QString Both(bool sl) const;
  // mode 1 the translation, 2 both, else the English text.
  QString LangStr(int32_t mode, bool sl) const;
  bool operator==(const TLangRec&) const = default;
};

struct TLangRecSet {
  std::vector<TLangRec> fItems;
  QString LanguageName;
  QString FontName;  // font for translated documents

  // An empty set (no items, no names) rather than a failure: every caller goes on with Clear and Add, and a set that
  // could not be made would leave the traveller without its English texts.
  static TLangRecSet Create() { return {}; }
  int32_t Add(const TLangRec& item);
  void Clear() { fItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  int32_t IndexOf(const QString& s, bool User) const;
  // An item with s as both texts when the set lacks it, so untranslated texts print unchanged.
  TLangRec Lookup(const QString& s, int32_t mode) const;
};
