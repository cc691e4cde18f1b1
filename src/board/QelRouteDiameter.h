#pragma once

// The route-diameter table ("fresedim.txt"): one "code=millimetres" entry a line, telling the
// cutter diameter of each rout tool code. One reading of the text serves the board's lookup and
// the table class.

#include "platform/OwningList.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TQelLayerItem;

// The standard cutter diameters in nanometres, largest first; the first is the default.
inline constexpr int32_t StdRoutDiameters[] = {2400000, 2000000, 1800000,
                                               1600000, 1200000, 1000000};

// One entry of the table.
class TFreseItem {
public:
  TFreseItem() = default;
  TFreseItem(int32_t code, int32_t dia, bool UsedInFile = false, bool IsInFreseDim = false)
      : fCode(code), fDiameter(dia), fIsUsedInCont(UsedInFile), fIsInFreseDim(IsInFreseDim) {}

  // "code=mm" with the diameter as "0.0#", '.' as decimal separator.
  QString FDimLine() const;

  int32_t fCode = 0;
  int32_t fDiameter = 0;        // nanometres
  bool fIsUsedInCont = false;   // the rout layer uses the code
  bool fIsInFreseDim = false;   // the code came from the file
};

// The table with what checking a rout layer against it found. The flags can only be raised
// through their setters; Reset lowers them.
class TFreseDim {
public:
  TFreseDim() = default;

  bool UseOnlyStdSize() const noexcept { return fUseOnlyStdSize; }
  bool UseMtStdSize() const noexcept { return fUseMtStdSize; }
  bool IsScoring() const noexcept { return fIsScoring; }
  bool IsPltTrack() const noexcept { return fIsPltTrack; }
  bool IsBvDot() const noexcept { return fIsBvDot; }
  bool IsUlMark() const noexcept { return fIsUlMark; }
  bool IsErrors() const noexcept { return fIsErrors; }
  bool AllowAutoCreate() const noexcept { return fAllowAutoCreate; }
  void SetUseOnlyStdSize(bool v) noexcept { fUseOnlyStdSize = fUseOnlyStdSize || v; }
  void SetUseMtStdSize(bool v) noexcept { fUseMtStdSize = fUseMtStdSize || v; }
  void SetIsScoring(bool v) noexcept { fIsScoring = fIsScoring || v; }
  void SetIsPltTrack(bool v) noexcept { fIsPltTrack = fIsPltTrack || v; }
  void SetIsBvDot(bool v) noexcept { fIsBvDot = fIsBvDot || v; }
  void SetIsUlMark(bool v) noexcept { fIsUlMark = fIsUlMark || v; }
  void SetIsErrors(bool v) noexcept { fIsErrors = fIsErrors || v; }
  void SetAllowAutoCreate(bool v) noexcept { fAllowAutoCreate = fAllowAutoCreate || v; }

  const OwningList<TFreseItem>& Items() const noexcept { return fRouteItems; }

  // Appends an item per usable line of the file text; problems go to log.
  void FillFresedimItems(const QStringList& sl, QStringList& log);
  // Checks the rout layer against the table and completes both; always true. Problems go to
  // log; "OrigWidth undefined. " + code (a rout tool without a diameter) is also shown at once.
  // AllowChangeSize does not change what it does; AddWarn false leaves some warnings out.
  bool CheckRouteImage(TQelLayerItem& ML, bool AllowChangeSize, QStringList& log, bool AddWarn);
  // The table as file text: "-1" when it cannot describe every used code.
  QString MakeFresedimTxt() const;
  int32_t GetMinRouteDia() const;
  void AddFDInfo(const TFreseDim& add);
  void Reset();
  qsizetype IndexOfCode(int32_t code) const;
  int32_t RouteDiameterOf(int32_t code) const;

private:
  bool fUseOnlyStdSize = true;
  bool fUseMtStdSize = true;
  bool fIsScoring = false;
  bool fIsPltTrack = false;
  bool fIsBvDot = false;
  bool fIsUlMark = false;
  bool fIsErrors = false;
  bool fAllowAutoCreate = true;
  OwningList<TFreseItem> fRouteItems;
};

// The diameter in nanometres the text gives for ACode: codes 60, 70, 80 and 90 always give the
// default; any other code the last entry with that code, or -1 when there is none; codes 80 to
// 94 never give more than the default.
int32_t GetFresedimRouteDiameter(const QString& AText, int32_t ACode);

// The table text checked and completed against the rout layer; AText null reads as no table.
// The log lines go to ALog when it is given.
QString RebuildFresedimText(TQelLayerItem& ALayer, const QString* AText, QStringList* ALog = nullptr);

// The largest standard diameter that does not exceed ADiameter; below the smallest one the
// diameter stays as it is.
int32_t lowerToStdRoutDiameter(int32_t ADiameter);
