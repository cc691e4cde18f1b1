#pragma once

// Components of one stencil side: the paste openings (pads) of a placed component, classified
// against the component's main pad, grouped into new shapes (one replacement aperture per class
// and direction) and user shapes (the opening kinds the user chooses a split for).

#include "board/QelFeComponent.h"  // TQelCompStyleEnum is held by value
#include "geometry/QelBase.h"
#include "geometry/QelObjectVisitor.h"  // TQelShapeStyleEnum
#include "platform/OwningList.h"
#include "stencil/uStencilTypes.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TQelFeature;
class TQelShape;
class TQelSetItem;

enum TStShapeCompare : uint8_t {
  sscMain, sscIdentical, sscRotated90, sscSimilar, sscSimilarAndRotated90, sscDifferent,
  sscCooling, sscCooling2, sscCooling3, sscNA,
};
QString CompareTypeText(TStShapeCompare c);
inline bool isCooling(TStShapeCompare c) { return c == sscCooling || c == sscCooling2 || c == sscCooling3; }

class TStUserShapeItem;

class TStPadLoc {
public:
  explicit TStPadLoc(TQelFeature* Feature);

  TQelFeature* FPad = nullptr;  // on the paste layer, not owned
  int32_t FOrgWidth = 0;
  int32_t FOrgHeight = 0;
  int32_t FOrgCut = 0;
  int32_t FOrgShapeID = -1;
  TQelShapeStyleEnum FOrgShapeStyle = ShsVirtual;
  float FOrgRotation = 0;
  float FDirection = 0;
  TStShapeCompare FCompare = sscNA;
  int32_t FNewShIndex = -1;
  int32_t FNewFeatureID = -1;
  bool FPadDrawn = false;
  bool FChanged = false;
  bool FIsPolygon = false;

  TQelFeature* Pad() const noexcept { return FPad; }
  TQelPoint Location() const;
  TStShapeCompare Compare() const noexcept { return FCompare; }
  // A cooling class also turns the pad's rotation and direction to 360.
  void SetCompare(TStShapeCompare c);
  bool Isorthogonal() const;
  bool IsCooling() const { return isCooling(FCompare); }
  QString PinNumber() const;
  int64_t Area() const;
  // The side of the component the pad lies on, from the component location and pad count.
  void SetDirection(TQelPoint CompLocation, int PadCount);
};

class TStPadLocList : public OwningList<TStPadLoc> {
public:
  TStPadLoc* AddFeature(TQelFeature* Feature);
  TStPadLoc* GetItem(qsizetype i) const { return i >= 0 && i < Count() ? Items(i) : nullptr; }
  int CountCompareType(TStShapeCompare c) const;
  int CountCompareTypes() const;
  int CountDiffOrgShapeIds() const;
  int CountDirection(float Direction) const;
  int CountOrgShapeId(int32_t ShapeID) const;
  int CountSimilarShapes(qsizetype Index) const;
  sArray GetDirections(bool IncludeCooling) const;
  int CountDirections(bool IncludeCooling) const { return static_cast<int>(GetDirections(IncludeCooling).size()); }
  TStPadLoc* GetFirstItemWithCompareType(TStShapeCompare c) const;
  TStPadLoc* Main() const { return GetFirstItemWithCompareType(sscMain); }
  bool HasDiffComp() const { return CountCompareType(sscDifferent) > 0; }
  int CountShapeDirection(int32_t ShapeID, float Direction) const;
  void Reset();
  void ResetDraw();
  // The first Similar pad to the end, and then the first pad of its direction to the front.
  void Sort();
};

class TStNewShapeItem {
public:
  TStNewShapeItem(TStShapeCompare ShCompare, int32_t UserShIndex, int32_t ShapeTag, float Direction)
      : FShCompare(ShCompare), FDirection(Direction), FShapeTag(ShapeTag), FUserShIndex(UserShIndex) {}
  // The replacement aperture for the user shape's split, or null when the type builds nothing;
  // the built area goes to the user shape's FNewArea.
  std::unique_ptr<TQelShape> MakeShape(TStUserShapeItem& UserShape) const;

  TStShapeCompare FShCompare;
  float FDirection;
  int32_t FShapeTag;
  int32_t FUserShIndex;
};
using TStNewShapeList = OwningList<TStNewShapeItem>;

class TStUserShapeItem {
public:
  // From a pad; with Preset the opening starts as its own rectangle.
  TStUserShapeItem(const TStPadLoc& Pad, bool Preset);

  TStShapeCompare FShCompare = sscNA;
  float fShDirection = 0;
  TQelShapeStyleEnum FOrgShStyle = ShsVirtual;
  int64_t FOrgArea = 0;
  int32_t FOrgWidth = 0;
  int32_t FOrgHeight = 0;
  int32_t FOrgCut = 0;
  float FOrgRotation = 0;
  bool FOrgIsCooling = false;
  int32_t FCntNewShDir = 0;
  TStSplitType FNewSplitType = sstNone;
  int64_t FNewArea = 0;
  int32_t FNewParA = 0, FNewParB = 0, FNewParC = 0, FNewParD = 0, FNewParE = 0, FNewParF = 0, FNewParG = 0;
  float FNewParH = 0;
  int32_t FNewParI = 0, FNewParJ = 0;
  bool FChanged = false;

  bool CopyNewParameters(const TStUserShapeItem& Model, bool SwapAB);
  QString DescriptionNew() const;
  QString DescriptionOrg() const;
  bool NewSet() const { return FNewSplitType != sstNone && FNewParA != 0; }
  bool OrgSet() const;
  void ResetNewParms();
};

class TStUserShapeList : public OwningList<TStUserShapeItem> {
public:
  TStSplitType GetSplitType() const;
  bool HasDefinedItem() const;
  // The first item of exactly the same original size; -1 after the message "No match".
  int MatchOrgUser(const TStUserShapeItem& UserShape) const;
  void Reset();
};

class TStPnpItem {
public:
  TStPnpItem(TQelFeature* Feature,
             TQelPoint Location,
             float Rotation,
             const QString& Description,
             const QString& MPN,
             bool IsTop,
             int32_t PadCount,
             TQelCompStyleEnum CompStyle);
  TStPnpItem(TQelFeature* Feature, bool IsTop);
  TStPnpItem();  // a dummy component for openings without placement data

  QString fDesignator;
  TQelPoint fLocation;
  float fRotation = 0;
  TQelCompStyleEnum fQelCompStyle = csUndef;
  QString fDescription;
  QString fMPN;
  bool fTopSide = true;
  bool fVisible = true;
  int32_t fPadCount = 0;
  int32_t fPitch = -1;
  int32_t fCoolingPad = 0;
  bool fIsBGA = false;
  TQelBox fBox;
  bool fUserBox = false;
  bool fActive = true;
  bool FUse5050Rule = true;
  bool FGroupSimilar = true;
  bool FGroupRotated = true;
  bool FListsComplete = false;
  bool FSplitted = false;
  bool FNonOrth = false;
  int32_t FFeatureID = 0;
  QString FSortString;
  TStPadLocList fLPadLoc;
  TStNewShapeList fLNewShList;
  TStUserShapeList fLUserShList;
  // Openings taken off the layer when their replacements were placed. The pads still refer to
  // them (location, names), so they live as long as the component; their apertures stay with the
  // layer, which may purge them, so they are held without one.
  std::vector<std::unique_ptr<TQelFeature>> fDetached;

  const QString& Designator() const noexcept { return fDesignator; }
  void SetDesignator(const QString& v);
  QString DesigPrefix() const;
  int32_t Pitch();
  int CoolingPadCnt() const;
  bool isDummy() const { return fDesignator.isEmpty() && fLocation == TQelPoint(); }
  void SetDescription(const QString& v);

  void AddFeature(TQelFeature* Feature);
  void unionBox(const TQelBox& B) { fBox.Union(B); }
  void FillDummyPnpItemFromSet(TQelSetItem& Set);
  void AnalysePadList();
  void FillShapeLists();
  void CountShLists(int& NewCount, int& UserCount) const;
  void SetNewShapeReduction(int32_t ShortRed, int32_t LongRed);
  bool CopyUserShList(const TStPnpItem& Model);
  void RotateUserShIndex(int32_t UserIndex, float Degrees);
  QString FootprintGroupName(const TStFootprintSettings& Settings);
  bool SameFootprintGroup(TStPnpItem& Other, const TStFootprintSettings& Settings);
  void ClearFoundFeatures();
  void Reset();
  void ResetDraw();
  void ResetForDrawing();
  void SetUserShapeChanged(int32_t Index, bool B);
  void SetUserShapeChanged();
  int32_t GetShTagFromNewShIndex(qsizetype Index) const;
  TStUserShapeItem* GetUserShFromPadTag(int32_t Tag) const;
  TStSplitType GetUserShSplitTypeFromNewShIndex(qsizetype Index) const;
  QString DebugPropTxt();
  QString ShowListInfo(bool Show) const;
  QString PopupItemInfo(bool Show);
  int32_t GetUserShIndexFromPadIndex(qsizetype PadIndex) const;
  TStUserShapeItem* GetUserShFromNewShIndex(qsizetype Index) const;
  TStPadLoc* GetFirstPadLocfromUserShIndec(int32_t UserIndex) const;

private:
  void init();
  TStShapeCompare ShapeCompare(const TStPadLoc& M, const TStPadLoc& P) const;
};

class TStPnpList : public OwningList<TStPnpItem> {
public:
  // Changes of the list made past AddFeature drop the designator index.
  TStPnpItem* Add(std::unique_ptr<TStPnpItem> Item) {
    fIndexedCount = -1;
    return OwningList::Add(std::move(Item));
  }
  void Delete(qsizetype Index) {
    fIndexedCount = -1;
    OwningList::Delete(Index);
  }
  std::unique_ptr<TStPnpItem> Extract(const TStPnpItem* Item) {
    fIndexedCount = -1;
    return OwningList::Extract(Item);
  }
  void Clear() {
    fIndexedCount = -1;
    OwningList::Clear();
  }
  TStPnpItem* Insert(qsizetype Index, std::unique_ptr<TStPnpItem> Item) {
    fIndexedCount = -1;
    return OwningList::Insert(Index, std::move(Item));
  }
  std::unique_ptr<TStPnpItem> Put(qsizetype Index, std::unique_ptr<TStPnpItem> Item) {
    fIndexedCount = -1;
    return OwningList::Put(Index, std::move(Item));
  }
  TStPnpItem* AddFeature(TQelFeature* Feature, bool IsTop);
  TStPnpItem* AddFeature(TQelFeature* Feature,
                         TQelPoint Location,
                         TQelCompStyleEnum CompStyle,
                         int32_t PadCount,
                         bool IsTop,
                         const QString& MPN,
                         const QString& Description,
                         float Rotation);
  // Exact, case-sensitive; the first component of that designator.
  TStPnpItem* GetItemByDes(const QString& Designator) const;
  void SortByDes();
  // Origin - v in X (XAxis) or Y; the pads, turned over with their layer before, get their
  // directions again.
  void Mirror(int32_t Origin, bool XAxis);
  void UpdateSettings(bool GroupSimilar, bool GroupRotated, bool Use5050Rule);

private:
  // Designator -> first component, rebuilt whenever the list's length changed since: lists of
  // 10^5 openings would otherwise search the list once per opening.
  mutable QHash<QString, TStPnpItem*> fByDes;
  mutable qsizetype fIndexedCount = -1;
};
