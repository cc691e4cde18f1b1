#pragma once

// The board document: board -> step (or panel) -> layers -> sets -> features. A layer owns its
// aperture table; features point into the table of their own layer.

#include "board/QelChangeDef.h"    // the board holds its change, finish and rule lists
#include "board/QelShapes.h"       // TQelListShape is held by value
#include "geometry/QelBase.h"
#include "geometry/QelBasePolygon.h"  // TQelListPolyStep is held by value
#include "geometry/QelLayers.h"       // TQelLayerID is held by value
#include "platform/EnumSet.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QBuffer;

struct AutoContourReport;

class TQelFeature;
class TQelFeSegment;
class TQelFeSlotItem;
class TQelFeTabItem;
class TQelLayerItem;
class TQelSetItem;
class TQelStepItem;
class TQelStepContainer;
class TQelBoard;
class TQelInstanceItem;

// The colour of a clear set; dark sets have colour 0.
inline constexpr int32_t QelClearColor = 0xFFFFFF;
inline constexpr int32_t QelMaxInt = 2147483647;

// Rotated copies of apertures are filed and found under this one key: the shape's ID plus the
// rotation in thousandths of a degree, the rotation taken in single precision like the steps
// store it. Out of 32 bits raises ERangeError.
int32_t qelRotatedShapeTag(int32_t AShapeID, double ARotation);

// ---------------------------------------------------------------------------------------------
// The base of the document's containers: a bound box and the export file name.

class TQelCollection : public TQelObject {
public:
  TQelCollection();

  TQelBox BoundBox() const noexcept { return FBoundBox; }
  void SetBoundBox(const TQelBox& ABox) { FBoundBox = ABox; }

  // Every override calls the base first, so each calculation starts from an empty box.
  virtual TQelBox CalculateBoundingBox(bool IncludeShapeSizes);
  QString GetFileNameForExportToGerber() const;
  bool SizeValidForProduction() const;

  TQelBox FBoundBox;
  TQelList* FPolygons = nullptr;     // reserved, not owned
  TQelObject* FObjectRef = nullptr;  // reserved, not owned

protected:
  TQelCollection(const TQelCollection& ASource);
};

// ---------------------------------------------------------------------------------------------
// The features of one set. Searches need the list sorted on their key by the caller.

class TQelListFeature : public TQelList {
public:
  TQelFeature* GetItem(qsizetype Index) const;
  TQelFeature* Features(qsizetype Index) const { return GetItem(Index); }
  TQelFeature* First() const { return GetItem(0); }
  TQelFeature* Last() const { return GetItem(Count() - 1); }
  TQelFeature* GetItemByID(int32_t AID) const;
  TQelFeature* GetItemByName(const QString& AName) const;
  TQelFeature* GetItemByTag(int32_t ATag) const;
  TQelFeature* GetItemByTempStr(const QString& s) const;
  TQelFeature* GetItemByDes(const QString& des, bool IsComp) const;

  void SortByXCoordinate();
  void SortByEBoundBox();
  void SortByXSegmEndCoordinate();
  void SortByDesPin();

  qsizetype BinarySearchByLocationX(int32_t AXLocation, int32_t Epsilon) const;
  qsizetype BinarySearchByLocationXFirstItemInList(int32_t AXLocation, int32_t Epsilon) const;
  qsizetype BinarySearchByLocation(TQelPoint ALocation, int32_t Epsilon) const;
  qsizetype BinarySearchByBoundboxE(int32_t ABoundBoxE, int32_t Epsilon) const;
  qsizetype BinarySearchByBoundboxEFirstItemInList(int32_t ABoundBoxE, int32_t Epsilon) const;
  qsizetype BinarySearchByEndLocX(int32_t AXEndLoc, int32_t Epsilon) const;
  qsizetype BinarySearchByEndLocXFirstItemInList(int32_t AXEndLoc, int32_t Epsilon) const;
  qsizetype BinarySearchByEndLoc(TQelPoint AEndLoc, int32_t Epsilon) const;
  void FindIndexesOfIntervalLocX(int32_t IntervalStart,
                                 int32_t IntervalEnd,
                                 qsizetype& IntervalStartIndex,
                                 qsizetype& IntervalEndIndex) const;
  void FindIndexesOfIntervalSegmEndLocX(int32_t IntervalStart,
                                        int32_t IntervalEnd,
                                        qsizetype& IntervalStartIndex,
                                        qsizetype& IntervalEndIndex) const;
  int32_t MaxPadWidthAtPoint(TQelPoint APoint, QString& AStyle, int32_t ADrill, bool IsNeg) const;
  int32_t MinPadWidthAtPoint(TQelPoint APoint, QString& AStyle, int32_t ADrill, bool IsNeg) const;
  TQelFeature* GetFeatureByRefFeature(const TQelFeature& ARefFeature) const;

  qsizetype IndexOfLocation(TQelPoint ALocation) const;
  qsizetype IndexOfIntersectingBoundBox(const TQelBox& ABoundBox) const;
  bool IsSeperateFrom(const TQelFeature* AFeature) const;
  bool IsSeperateFrom(const TQelBox& ABoundBox, bool IgnoreIfEqualCoordinate) const;
  TQelPoint ClosestPointTo(TQelPoint APoint,
                           int64_t& SqrDist,
                           TQelFeature*& ClosestFeature,
                           const TQelClassIDs& ObjectTypes) const;
  int64_t FeatureArea() const;
  int FeatureCountInBox(const TQelBox& ABox, const TQelBoxCheckResults& InBoxCriteria) const;
  int PlatedHolesCount() const;
  int SplitSelfIntersectingPolygons() { return 0; }

  void SelectFeatures(const TQelBox& ASelectionBox,
                      TQelLayerItem& ASelectionLayer,
                      int32_t Chains,
                      const TQelClassIDs& ObjectTypes) const;
  void CopyListFeature(TQelListFeature& ADestListFeature,
                       TQelListShape& ShapeList,
                       int32_t AOffsetX,
                       int32_t AOffsetY,
                       float ARotation,
                       bool Mirrored,
                       int32_t ASelectionW,
                       int32_t AselectionS,
                       int32_t AselectionE,
                       int32_t AselectionN,
                       const TQelBoxCheckResults& SelectCriteria,
                       bool IncludeSameShapes) const;
  void MoveToLayerBySelection(const TQelBox& ASelectionBox,
                              TQelLayerItem& ADestLayer,
                              const TQelBoxCheckResults& SelectCriteria,
                              bool IncludeSameShapes);
  void MoveToListFeatureBySelection(const TQelBox& ASelectionBox,
                                    TQelListFeature& ADestListFeature,
                                    bool KeepSource);
  int DeleteInsideSelection(const TQelBox& ASelection, const TQelClassIDs& ObjectTypes);
  void Offset(TQelPoint p);
  void Mirror(int32_t AOrigin, bool AXMirror);
  void Flip(int32_t AOrigin, bool AXMirror) { Mirror(AOrigin, AXMirror); }
  void Rotate90(bool ccw);
  void Scale(double AXFactor, double AYFactor);

  // Clean-ups.
  int RemoveDuplicates(bool CheckShapes);
  int RemoveCoveredSegments(bool CheckShapes);
  int RemoveCoveredPadItems();
  int PolygonSort(int32_t Gap, bool UseTags, TQelListShape* AShapeList, bool ISContour);
  void GuessContourTags(TQelListShape* AShapeList);
  void ReorderPolygonsWithCutouts();
  int SplitMultiQuadrantArcs();

  // The plain quadratic passes the pruned ones must agree with; kept for tests.
  int removeCoveredSegmentsPlain(bool CheckShapes);
  int polygonSortPlain(int32_t Gap, bool UseTags);

private:
  // ScanForFreeEnds: find each chain's first segment by the plain scan and check the free-end set.
  int polygonSort(
      int32_t Gap, bool UseTags, TQelListShape* AShapeList, bool ISContour, bool ScanForFreeEnds);
};

// ---------------------------------------------------------------------------------------------
// One set: features of one polarity, in drawing order.

class TQelSetItem : public TQelCollection {
public:
  TQelSetItem(int32_t AColor, const QString& AName);

  TQelListFeature FFeatures;
  int32_t FColor = 0;
  QString FAttr;

  qsizetype FeatureCount() const { return FFeatures.Count(); }
  TQelListFeature& Features() { return FFeatures; }
  const TQelListFeature& Features() const { return FFeatures; }
  int32_t Color() const noexcept { return FColor; }
  void SetColor(int32_t AColor) noexcept { FColor = AColor; }

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  TQelBox CalculateBoundingBox(bool IncludeShapeSizes) override;

  qsizetype AddFeature(std::unique_ptr<TQelFeature> AFeature);
  void InsertFeature(qsizetype Index, std::unique_ptr<TQelFeature> AFeature);
  void ReplaceFeature(std::unique_ptr<TQelFeature> AFeature, qsizetype AIndex);
  TQelFeature* LastFeature() const;
  void ToggleDarkClear();
  int DeleteByName(const QString& AName) { return FFeatures.DeleteByName(AName); }
  bool IsSeperateFrom(const TQelFeature* AFeature) const;
  TQelPoint ClosestPointTo(TQelPoint APoint,
                           int64_t& SqrDist,
                           TQelFeature*& ClosestFeature,
                           const TQelClassIDs& ObjectTypes) const;
  void MoveToSetBySelection(const TQelBox& ASelectionBox, TQelSetItem& ADestSet, bool KeepSource);
  void CopySet(TQelSetItem& ADestSet,
               TQelListShape& ShapeList,
               int32_t AOffsetX,
               int32_t AOffsetY,
               float ARotation,
               bool Mirrored,
               int32_t ASelectionW,
               int32_t AselectionS,
               int32_t AselectionE,
               int32_t AselectionN,
               const TQelBoxCheckResults& SelectCriteria,
               bool IncludeSameShapes) const;
  int PolygonSort(int32_t Gap, bool UseTags, TQelListShape* AShapeList) {
    return FFeatures.PolygonSort(Gap, UseTags, AShapeList, false);
  }
};

class TQelListSet : public TQelList {
public:
  TQelSetItem* GetItem(qsizetype Index) const { return static_cast<TQelSetItem*>(Items(Index)); }
  TQelSetItem* First() const { return GetItem(0); }
  TQelSetItem* Last() const { return GetItem(Count() - 1); }
  TQelSetItem* GetItemByName(const QString& AName) const {
    return static_cast<TQelSetItem*>(TQelList::GetItemByName(AName));
  }
  QString Names(qsizetype Index) const;
  qsizetype FeatureCount() const;

  TQelPoint ClosestPointTo(TQelPoint APoint,
                           int64_t& SqrDist,
                           TQelFeature*& ClosestFeature,
                           const TQelClassIDs& ObjectTypes) const;
  void CopyListSet(TQelListSet& ADestListSet,
                   TQelListShape& ShapeList,
                   int32_t AOffsetX,
                   int32_t AOffsetY,
                   float ARotation,
                   bool Mirrored,
                   int32_t ASelectionW,
                   int32_t AselectionS,
                   int32_t AselectionE,
                   int32_t AselectionN) const;
  int DeleteInsideSelection(const TQelBox& ASelection,
                            const TQelClassIDs& ObjectTypes,
                            const QString& ASetName);
  int64_t FeatureArea() const;
  int FeatureCountInBox(const TQelBox& ABox, const TQelBoxCheckResults& InBoxCriteria) const;
  int PlatedHolesCount() const;
  TQelFeature* GetFeatureByTempStr(const QString& s) const;
  TQelFeature* GetFeatureByName(const QString& AName) const;
  TQelFeature* GetFeatureByDesig(const QString& ADes, bool IsComp) const;
  TQelFeature* GetFeatureByRefFeature(const TQelFeature& ARefFeature) const;
  TQelSetItem* GetSetByFeature(const TQelFeature* AFeature) const;
  bool IsSeperateFrom(const TQelBox& ABoundBox, bool IgnoreIfEqualCoordinate) const;
  bool IsSeperateFrom(const TQelFeature* AFeature) const;
  int32_t MaxPadWidthAtPoint(TQelPoint APoint, QString& AStyle, int32_t ADrill, bool IsNeg) const;
  int32_t MinPadWidthAtPoint(TQelPoint APoint, QString& AStyle, int32_t ADrill, bool IsNeg) const;
  void Mirror(int32_t AOrigin, bool AXMirror);
  void Flip(int32_t AOrigin, bool AXMirror) { Mirror(AOrigin, AXMirror); }
  void Offset(TQelPoint p);
  void Rotate90(bool ccw);
  void Scale(double AXFactor, double AYFactor);
  int PolygonSort(int32_t Gap, bool UseTags, TQelListShape* AShapeList);
  int RemoveCoveredPadItems();
  int RemoveCoveredSegments(bool CheckShapes);
  int RemoveDuplicates(bool CheckShapes);
  int SplitMultiQuadrantArcs();
  void PurgeSets();
  void SelectFeatures(const TQelBox& ASelectionBox,
                      TQelLayerItem& ASelectionLayer,
                      int32_t Chains,
                      const TQelClassIDs& ObjectTypes) const;
  void MoveToLayerBySelection(const TQelBox& ASelectionBox,
                              TQelLayerItem& ADestLayer,
                              const TQelBoxCheckResults& SelectCriteria,
                              bool IncludeSameShapes);
  qsizetype MoveToSetBySelection(const TQelBox& ASelectionBox,
                                 qsizetype ASetIndex,
                                 int32_t AColor,
                                 bool KeepSource);
};

// ---------------------------------------------------------------------------------------------
// One layer: its ID, its aperture table and its sets.

// The copper layer count of the board a layer is written for: a Gerber file's X2 function numbers
// the bottom copper and a drill's span by it ("Copper,L4,Bot", "Plated,1,4,PTH,Drill").
struct CopperLayers {
  int32_t count = 0;
};

class TQelLayerItem : public TQelCollection {
public:
  explicit TQelLayerItem(TQelLayerID ALayerID);
  explicit TQelLayerItem(int32_t ALayerID);

  TQelLayerID FLayerID;
  TQelListSet FSets;
  TQelListShape FShapes;  // declared last: freed first, before the features that use it

  int32_t LayerID() const noexcept { return FLayerID.ID; }
  qsizetype SetCount() const { return FSets.Count(); }
  qsizetype ShapeCount() const { return FShapes.Count(); }
  qsizetype FeatureCount() const { return FSets.FeatureCount(); }
  TQelListShape& Shapes() { return FShapes; }

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  TQelBox CalculateBoundingBox(bool IncludeShapeSizes) override;

  // The layer as Gerber (XYR text for a pick-and-place layer), positioned at 0 and owned by the
  // caller; null when there is nothing to write. Fmt is the Gerber flavour of TQelOutParser.
  std::unique_ptr<QBuffer> ExportToGerberStream(CopperLayers ABoard,
                                                int32_t Fmt,
                                                bool KeepSets,
                                                bool IgnoreDraws,
                                                bool KeepDCodesForlnBoard,
                                                bool KeepBVUL);
  // Saves that stream under the export file name in ADirectory; raises EFileError when it can't.
  void ExportToGerberFile(const QString& ADirectory, CopperLayers ABoard, int32_t Fmt);

  void Clear();
  qsizetype AddFeature(std::unique_ptr<TQelFeature> AFeature);
  void InsertFeature(qsizetype Index, std::unique_ptr<TQelFeature> AFeature);
  qsizetype AddSetItem(int32_t Color);
  TQelSetItem* GetOrCreateSet(const QString& AName);
  TQelSetItem* LastSet() const { return FSets.Last(); }
  TQelFeature* LastFeature() const;
  bool HasNoFeatures() const;
  int DeleteFeaturesByName(const QString& AName);
  void MergeAllSets();
  int PolygonSort(int32_t Gap, bool UseTags) { return FSets.PolygonSort(Gap, UseTags, &FShapes); }
  int RemoveDuplicates(bool CheckShapes) { return FSets.RemoveDuplicates(CheckShapes); }
  int RemoveCoveredSegments(bool CheckShapes) { return FSets.RemoveCoveredSegments(CheckShapes); }
  int RemoveCoveredPadItems() { return FSets.RemoveCoveredPadItems(); }
  int SplitMultiQuadrantArcs() { return FSets.SplitMultiQuadrantArcs(); }
  int DeleteInsideSelection(const TQelBox& ASelection,
                            const TQelClassIDs& ObjectTypes,
                            const QString& ASetName) {
    return FSets.DeleteInsideSelection(ASelection, ObjectTypes, ASetName);
  }
  int64_t FeatureArea() const { return FSets.FeatureArea(); }
  int32_t MaxPadWidthAtPoint(TQelPoint APoint, QString& AStyle, int32_t ADrill) const;
  int32_t MinPadWidthAtPoint(TQelPoint APoint, QString& AStyle, int32_t ADrill) const;
  int64_t BoundBoxArea() const;
  int32_t GetLargestFeatureDimension() const;

  qsizetype AddShape(std::unique_ptr<TQelShape> AShape);
  TQelShape* LastShape() const { return FShapes.Last(); }
  qsizetype IdenticalShapeIndex(const TQelShape& sh) const;

  void Offset(TQelPoint p) { FSets.Offset(p); }
  void Mirror(int32_t AOrigin, bool AXMirror);
  void Rotate90(bool CCW);
  void Scale(double AXFactor, double AYFactor) { FSets.Scale(AXFactor, AYFactor); }
  int32_t Flip(int32_t ALayCount, int32_t AOrigin, bool MirrorOnly, bool AXMirror);
  std::unique_ptr<TQelLayerItem> Clone(int32_t AOffsetX,
                                       int32_t AOffsetY,
                                       float ARotation,
                                       bool Mirrored) const;
  // Every hole and slot loses its plating and its tool is named "NP" (the non-plated drill).
  void MarkHolesUnplated();

  void CopyLayerTo(TQelLayerItem& ADestLayer,
                   bool CopyShapes,
                   int32_t AOffsetX,
                   int32_t AOffsetY,
                   float ARotation,
                   bool Mirrored,
                   int32_t ASelectionW,
                   int32_t AselectionS,
                   int32_t AselectionE,
                   int32_t AselectionN) const;
  qsizetype CopySetTo(qsizetype ASourceSet,
                      TQelLayerItem& ADestLayer,
                      bool CopyShapes,
                      qsizetype ADestSet) const;
  int CopyFeaturesByShapeTag(int32_t ATag, TQelLayerItem& ADestLayer) const;
  int MoveFeaturesByShapeTag(int32_t ATag, TQelLayerItem& ADestLayer);
  int DeleteFeaturesByShapeTag(int32_t ATag);
  void SelectFeatures(const TQelBox& ASelectionBox,
                      TQelLayerItem& ASelectionLayer,
                      int32_t Chains,
                      const TQelClassIDs& ObjectTypes) const;
  void MoveToLayerBySelection(const TQelBox& ASelectionBox,
                              TQelLayerItem& ADestLayer,
                              bool KeepSource,
                              const TQelBoxCheckResults& SelectCriteria,
                              bool IncludeSameShapes);
  qsizetype MoveToSetBySelection(const TQelBox& ASelectionBox,
                                 qsizetype ASetIndex,
                                 int32_t AColor,
                                 bool KeepSource) {
    return FSets.MoveToSetBySelection(ASelectionBox, ASetIndex, AColor, KeepSource);
  }

  // Drill reports, coupons, test drills and texts (QelDrillReports.cpp). Report lines end with
  // CR LF; the tool list joins its lines with line breaks.
  QString DrillToolReport(bool WithTags);
  QString ToolList() const;
  bool HasUnplated() const;
  int PlatedToolsCount() const;
  bool IsMixedDrillThrough() const;
  // The unplated holes and slots of the through drill moved to a new layer 765, or null.
  std::unique_ptr<TQelLayerItem> ExtractNPFromLnDrillThrough();
  void GetCouponTools(std::vector<TQelShape*>& AShapeList) const;  // the table keeps owning
  void PlaceCoupon(TQelPoint ALocation,
                   uint16_t ARotation,
                   const TQelShDrillTool* ATool,
                   int AHoleIndex,
                   int32_t ACuThickness);
  void ReplaceCouponDataMatrix(const QString& AText);
  void AddTestDrills(TQelPoint& StartPoint, TQelPoint& PosInc);
  qsizetype PlaceText(TQelPoint Pos,
                      const QString& AText,
                      int32_t ACellHeight,
                      float ARotation,
                      bool Mirrored,
                      bool UseBaseLine,
                      const QString& AName);
  qsizetype PlaceText(TQelPoint Pos,
                      const QString& AText,
                      int32_t ACellHeight,
                      const TQelBox& ATextBoundBox,
                      float ARotation,
                      bool Mirrored,
                      bool UseBaseLine,
                      const QString& AName);
  TQelBoxes GetULLayer() const;

  // Aperture clean-up (QelApertureCleanup.cpp). GetRoundRects turns drawn pads into flashes and
  // returns how many features and shapes it converted.
  int GetRoundRects();
  int MergeSimilarShapes();
  bool ReplaceShape(qsizetype ReplaceIndex, qsizetype NewIndex);
  void PurgeShapes();
  int DeleteNonOverlappingFeatures(TQelLayerItem& ARefLayer);
  int DeleteSegmentsByLength(int32_t ALimit, bool LowerThan);
  int DeletePolygonsByLength(int32_t ALimit, bool LowerThan);
  void Compensate(int32_t Addsize);
  void ChangeAreaAllObjects(int32_t APercentage, TQelLayerItem* ARefLayer);
  void ChangeAreaSelectedObjects(const TQelBox& ASelection,
                                 int32_t APercentage,
                                 TQelLayerItem* ARefLayer);
  void ChangeAreaFeature(TQelFeature* AFeature, int32_t APercentage, TQelLayerItem* ARefLayer);
  void SetMinimumShRoundedCut(int32_t ACut, qsizetype ASetIndex);

  // The shape of frame and coupon objects: an equal one from the table, else a new one named
  // "FRAMEOBJECT". Classes other than basic, rectangle, drill tool and font are a programming
  // error.
  TQelShape* GetFrameShape(
      TQelClassID ClassType, int32_t ADiameter, TQelShapeEnum AStyle, int32_t AHeight, bool Plated);

  // Rout splitting on the contour layer 256 (QelRoutSplit.cpp); other layers are left alone.
  void SplitAlongBoundBox(TQelPoint AOutsideLimit,
                          bool SplitX,
                          bool SplitY,
                          bool AllowRouteOutsideBoundBox);
  bool SplitOnTab(const TQelFeTabItem& ATab, TQelPoint AOffset);

private:
  void copyShapeTableTo(TQelLayerItem& ADestLayer) const;
  void flipRoutLabels(bool AXMirror);
};

class TQelListLayer : public TQelList {
public:
  TQelLayerItem* GetItem(qsizetype Index) const {
    return static_cast<TQelLayerItem*>(Items(Index));
  }
  TQelLayerItem* Layers(qsizetype Index) const { return GetItem(Index); }
  TQelLayerItem* Last() const { return GetItem(Count() - 1); }
  TQelLayerItem* GetItemByName(const QString& AName) const {
    return static_cast<TQelLayerItem*>(TQelList::GetItemByName(AName));
  }
  TQelLayerItem* GetItemByID(int32_t AID) const {
    return static_cast<TQelLayerItem*>(TQelList::GetItemByID(AID));
  }
  QString Names(qsizetype Index) const { return GetItem(Index)->Name(); }

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  // Temporary layers (negative IDs) are neither written nor counted.
  void WriteToStream(QIODevice& AStream) const override;

  // Several layers may share an ID: these look from the end, so the last one is found.
  qsizetype GetIndexOfFirstItemWithLayerID(int32_t ALayerID) const;
  TQelLayerItem* GetFirstItemWithLayerID(int32_t ALayerID) const;
  bool IsVisible(int32_t ALayerId) const { return GetIndexOfFirstItemWithLayerID(ALayerId) >= 0; }
  int CuLayerCount() const;
  qsizetype ShapeCount(int32_t ALayerID) const;
  int DeleteByLayerID(int32_t ALayerID);
  int DeleteInsideSelection(const TQelBox& ASelection,
                            const TQelClassIDs& ObjectTypes,
                            const QString& ASetName,
                            int32_t ALayerID);
  void ExchangeLayers(int32_t LayerID1, int32_t LayerID2);
  void Flip(int32_t AOrigin, bool MirrorOnly, bool AXMirror);
  void SelectFeatures(const TQelBox& ASelectionBox,
                      int32_t ASourceLayerID,
                      TQelLayerItem& ASelectionLayer,
                      int32_t Chains,
                      const TQelClassIDs& ObjectTypes) const;
  void MoveToLayerBySelection(const TQelBox& ASelectionBox,
                              int32_t ASourceLayerID,
                              int32_t ADestLayerID,
                              bool KeepSource,
                              const TQelBoxCheckResults& SelectCriteria,
                              bool IncludeSameShapes);
  void Offset(TQelPoint p);
  TQelPoint ClosestPointTo(TQelPoint APoint,
                           int64_t& SqrDist,
                           TQelFeature*& ClosestFeature,
                           const TQelClassIDs& ObjectTypes) const;
  bool IsSeperateFrom(const TQelBox& ABoundBox, bool IgnoreIfEqualCoordinate) const;
  TQelFeature* GetFeatureByTempStr(const QString& AAttr, bool CprOnly) const;
  TQelLayerItem* GetLayerByFeature(const TQelFeature* AFeature) const;
  struct ViewerEntry {
    QString Text;
    TQelLayerItem* Layer;  // owned by this list
  };
  // The layer chooser's entries in catalogue order; null for an empty list.
  std::unique_ptr<std::vector<ViewerEntry>> GetViewerLayerList(bool WasEmpty);
  uint8_t SetDefaultViewerVisibility(const QString& AProdNr);
  void SetLayerVisibility(const std::vector<int32_t>& ALayerIDList);
  void SetsideVisible(bool ViewTop, bool Stencil, bool Comps);
};

class TQelListStep : public TQelList {
public:
  TQelStepItem* GetItem(qsizetype Index) const;
  TQelStepItem* Steps(qsizetype Index) const { return GetItem(Index); }
  TQelStepItem* First() const { return GetItem(0); }
  TQelStepItem* Last() const { return GetItem(Count() - 1); }
  TQelStepItem* GetItemByID(int32_t AID) const;
  TQelStepItem* GetItemByName(const QString& AName) const;
  QString Names(qsizetype Index) const;
  qsizetype ShapeCount(int32_t ALayerID) const;
};

// ---------------------------------------------------------------------------------------------
// One board.

enum TQelLoadStage : uint8_t { LSDownloading, LSParsing, LSCaching, LSDrawing, LSIdle };
// The UL-mark codes 40 to 43 a board carries: bit n stands for code n.
using TULMarks = EnumSet<int, 44>;
enum TQelDrillLayerIDs : uint8_t { DLIDAll, DLIDBuried, DLIDBlind, DLIDAllButBuriedAndBlind };

class TQelStepItem : public TQelCollection {
public:
  using TNotifyEvent = std::function<void(TQelStepItem* Sender)>;

  explicit TQelStepItem(TQelCollection* AParent);
  ~TQelStepItem() override;

  TQelListLayer FLayers;
  TQelListPoint FAnchors;
  TQelPoint FAnchorRef;
  TQelCollection* FParent = nullptr;  // the board or the embedding panel; not owned
  TQelBox FKeepOutBox;
  TQelPoint FMinRing{QelMaxInt, QelMaxInt};
  TQelBox FRouteBox;
  TQelListPolyStep FProfileKeepOut;
  TQelListPolyStep FProfileRoute;
  TQelListPolyStep FProfile;
  TNotifyEvent FOnThreadTerminate;
  TNotifyEvent FOnLoadStageChange;
  TNotifyEvent FOnDrawUpdate;

  TQelListLayer& Layers() { return FLayers; }
  TQelCollection* Parent() const noexcept { return FParent; }
  void SetParent(TQelCollection* AParent) noexcept { FParent = AParent; }
  TQelBoard* ParentBoard() const;
  TQelBox KeepOutBox() const noexcept { return FKeepOutBox; }
  TQelBox RouteBox() const noexcept { return FRouteBox; }
  TQelPoint MinRing() const noexcept { return FMinRing; }
  bool IsEmpty() const { return GetIsEmpty(); }
  int32_t RouteWidth() const;
  int32_t RouteHeight() const;
  // The spacing the board needs around it: from its keep-out box to its bound box on the west
  // side, or its route width when it has no valid keep-out contour.
  int32_t KeepOutDist() const;

  TQelLoadStage LoadStage() const noexcept { return FLoadStage; }
  void SetLoadStage(TQelLoadStage Value);
  const QString& LoadStageInfo() const noexcept { return FLoadStageInfo; }
  void SetLoadStageInfo(const QString& Value);
  QString LoadStageText() const;
  void DrawUpdate();

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  // Clears the highlight marks first: they live in temporary strings, which are not stored.
  void WriteToStream(QIODevice& AStream) const override;
  TQelBox CalculateBoundingBox(bool IncludeShapeSizes) override;
  virtual bool GetIsEmpty() const;
  virtual TQelBox CalculateBoundingBox(int32_t ALayerID);
  virtual TQelPoint ClosestPointTo(TQelPoint APoint,
                                   int64_t& SqrDist,
                                   TQelFeature*& ClosestFeature,
                                   const TQelClassIDs& ObjectTypes) const;
  virtual int DeleteInsideSelection(const TQelBox& ASelection,
                                    const TQelClassIDs& ObjectTypes,
                                    const QString& ASetName,
                                    int32_t ALayerID);
  virtual int64_t FeatureArea(int32_t ALayerID) const;
  virtual int GetCopperLayerCount() const;
  virtual QString GetDrillDepths() const;
  virtual bool LayerIsEmpty(int32_t ALayerID) const;
  virtual TQelPoint MinimumAnnularRing();
  virtual int32_t MinimumHoleDiameter(TQelDrillLayerIDs DrillLayerIDs) const;
  int32_t MinimumNPClearance();
  virtual int32_t MinimumNPHoleClearance();
  virtual int32_t MinimumNPSlotClearance();
  // Every hole against every copper feature: what the pruned search must agree with (tests).
  int32_t minimumNPHoleClearancePlain();
  virtual int QtyHolesTools(int32_t ALayerID, bool Holes) const;
  virtual void ClearHighlight();
  virtual void HighlightMinRing();
  virtual void Flip(bool MirrorOnly, bool XFlip);
  virtual void MarkNPHolesUnplated();
  virtual void MoveToLayerBySelection(const TQelBox& ASelectionBox,
                                      int32_t ASourceLayerID,
                                      int32_t ADestLayerID,
                                      bool KeepSource,
                                      const TQelBoxCheckResults& SelectCriteria,
                                      bool IncludeSameShapes);
  virtual void SetsideVisible(bool ViewTop, bool Stencil, bool Comps);

  virtual std::unique_ptr<TQelStepItem> Clone() const;
  TQelBox CalculateGlobalBoundingBox();
  int AddLayerItem(std::unique_ptr<TQelLayerItem> ALayerItem, const QString& AName);
  qsizetype AddFeature(std::unique_ptr<TQelFeature> AFeature);
  qsizetype AddSetItem(int32_t Color);
  qsizetype AddShape(std::unique_ptr<TQelShape> AShape);
  TQelLayerItem* LastLayer() const { return FLayers.Last(); }
  TQelSetItem* LastSet() const { return LastLayer()->LastSet(); }
  bool LayerVisible(int32_t ALayerID) const;
  qsizetype ShapeCount(int32_t ALayerID) const;
  int64_t BoundBoxArea(int32_t ALayerID) const;
  std::unique_ptr<TQelLayerItem> SelectFeatures(const TQelBox& ASelectionBox,
                                                int32_t ASourceLayerID,
                                                int32_t Chains,
                                                const TQelClassIDs& ObjectTypes) const;
  bool IsSeperateFrom(const TQelBox& ABoundBox, bool IgnoreIfEqualCoordinate) const {
    return FLayers.IsSeperateFrom(ABoundBox, IgnoreIfEqualCoordinate);
  }
  void Offset(TQelPoint P) { FLayers.Offset(P); }
  void ClearAllLayers();
  void ReplaceTmp(const QString& OldTmp, const QString& NewTmp);
  void SortLayersForDrawing(bool ImportMode);
  void DeleteOutsideBoundBox();
  // Moves the step (layers, boxes, contours) so that its bound box starts at (0, 0), as every
  // board must before it enters a panel; returns the movement.
  TQelPoint moveToOrigin();
  // Texts for the viewer's inspector; lines end with CR LF. A panel answers for a flattened copy
  // of itself (its frame and every placed board); one without boards raises EAssertionFailed.
  QString GetObjectReport(const TQelBox& box) const;
  QString GetPadstackReport(const TQelBox& box) const;
  QString GetComponentReport(const TQelBox& box) const;
  QString GetFlipName() const;
  QString GetUnFlippedName() const;

  // The board contour: rout layer 256, profile, route and keep-out contours (QelStepContours.cpp).
  // An empty AFreseDimTxt means the product has no route-diameter table.
  TQelLayerItem* AddRouteLayer(TQelLayerItem* ALayerItemWithProfile,
                               const QString& AFreseDimTxt,
                               int32_t ARouteWidth,
                               bool IsPanelized,
                               const QString& BVText,
                               bool IsMix);
  // The contour drawn on the outline layer 260 (or a user layer 1792 drawing without it); the
  // number of routes made. Ends of the drawing that miss each other by a slip of the pen are
  // joined first; AReport receives the gaps joined and, when no contour came of it, why not and
  // the gaps left open.
  int AutoContour(AutoContourReport* AReport = nullptr);
  void AddProfileAndRoutLayers();
  virtual void AddProfileKeepOut(int32_t AKeepOutDistance);
  TQelFeSlotItem* GetOuterSlot() const;
  int GetOuterSlotCount() const;
  TQelShDrillTool* GetOuterDrillTool() const;
  int32_t GetHasPredefinedRouteWidth() const;
  bool HasValidOuterContour() const;
  virtual bool GetIsRectangular() const;
  virtual void PrepareSlotsForManufacture();

  // Board marks, masks and paste references (QelStepMarks.cpp). Layers made here are named the
  // step's name plus the layer's file suffix, so the export names them after the board.
  void AddBVNumberToLayer(TQelPoint ALocation, int32_t ADCode, const QString& BVText);
  void AddULMarkToLayer(TQelPoint A, TQelPoint B, int32_t ADCode);
  bool ReplaceBVText(const QString& ANewBVText);
  TULMarks GetULLayers() const;
  void AddLnProductNumber();
  bool PlacePadFromBox(TQelLayerID ALayerID, const TQelBox& ABox, const QString& ASetName);
  virtual bool PlaceMask(int32_t ALayerID, const TQelBox& AArea, bool RectangleType);
  virtual void GetRoundRectsAndReferenceForPaste(bool IsTop);

  // Drill data read in the wrong unit (QelDrillScale.cpp).
  float DrillRatio();
  void AdjustDrillScale();

  // Panels (QelStepPanels.cpp). A step cannot hand itself over, so these take the step or panel
  // from its owner and give back what the owner installs in its place.
  // Makes AStep a panel of InstancesX x InstancesY copies, or re-arranges a panel (AStep is a
  // panel and DoubleEmbed is off: the same panel comes back). Frame holds the four margins.
  // A refused precondition throws before AStep is taken, so the caller still owns its step.
  static std::unique_ptr<TQelStepContainer> EmbedStep(std::unique_ptr<TQelStepItem>&& AStep,
                                                      int32_t InstancesX,
                                                      int32_t InstancesY,
                                                      int32_t RouteWidth,
                                                      TQelBox Frame,
                                                      TQelPoint Spacing,
                                                      bool ScoringX,
                                                      bool ScoringY,
                                                      bool CopperFillOuter,
                                                      bool CopperFillInner,
                                                      TQelPanelCornerStyle CornerStyle,
                                                      bool InstancesByArea,
                                                      bool Rotate90,
                                                      bool DoubleEmbed,
                                                      bool SkipScoringProtectionX,
                                                      bool SkipScoringProtectionY);
  void PanelFit(TQelPoint PanelDimensions,
                TQelPoint Spacing,
                TQelBox& Frame,
                int32_t& InstancesX,
                int32_t& InstancesY,
                bool Rotate90) const;
  // Takes this step out of APanel, its parent, which its owner hands over and which is freed
  // here; the step comes back with the panel's ID for the owner to install instead.
  std::unique_ptr<TQelStepItem> UnEmbedStep(std::unique_ptr<TQelStepItem> APanel);
  // Stores the box, and the board's too when the board is the parent.
  virtual void SetBoundBox(const TQelBox& ABox);

  // Gerber export of a plain step (defined in src/writers/QelDataExport.cpp: it calls the
  // writers). Not virtual: an override defined above the board model would leave every program
  // that links only the model without its vtable. A panel exports through the panel engine, which
  // flattens it first; handed a panel, these raise EAssertionFailed rather than write its frame
  // alone. A null zip stream is made where the export needs one. Layer tags are restored however
  // the writer ends. ExportToGerberFiles returns one line per member of the zip that it wrote
  // under a cut-down name or refused.
  QStringList ExportToGerberFiles(std::unique_ptr<QBuffer>& AZipStream,
                                  const QString& ADirectory,
                                  bool AddReports,
                                  const QString& AReportHeader,
                                  int32_t Fmt);
  void ExportToGerberFilesZipped(std::unique_ptr<QBuffer>& AZipStream,
                                 const QString& AFileName,
                                 bool AddReports,
                                 const QString& AReportHeader,
                                 int32_t Fmt);
  void ExportToGerberStreamZipped(std::unique_ptr<QBuffer>& AZipStream,
                                  bool AddReports,
                                  const QString& AReportHeader,
                                  const QString& ATitles,
                                  bool ASplit,
                                  int32_t Fmt);
  // The drill tool blocks of every drill layer, one after the other (panel engine overrides it
  // for panels: src/panel/QelPanelQueries.cpp).
  virtual QString DrillToolReport(bool WithTags);
  // Finds the place of a registration control coupon on the step's edge nearest to ALocation and,
  // unless GetVldLocOnly, draws it; only a panel has valid places (src/panel/QelPanelCoupons.cpp).
  bool PlaceCoupon(TQelPoint& ALocation, int32_t ACopperThickness, bool GetVldLocOnly);

protected:
  std::unique_ptr<TQelStepItem> reportCopy() const;
  // Fills a fresh copy; a panel's Clone adds its own parts after this.
  void cloneInto(TQelStepItem& ACopy) const;

  TQelLoadStage FLoadStage = LSIdle;
  QString FLoadStageInfo;
};

// ---------------------------------------------------------------------------------------------
// Panels: a step holding placed copies of embedded steps.
//
// One transform places a step on a panel: a step point P lands at R(P) + L, R the turn by the
// instance's rotation about the step's origin (0, 0) and L its location. Boards are moved so that
// their bound box starts at (0, 0) when they enter a panel (TQelStepItem::moveToOrigin), so
// margins and locations mean the same for every board. Quarter turns are exact; other angles are
// computed in double precision and rounded to the nanometre.

// The instance transform's turn of a point about (0, 0); exact for quarter turns.
TQelPoint qelTurnPoint(TQelPoint P, double ADegrees);
// The axis-parallel box holding the four turned corners of ABox.
TQelBox qelTurnBox(const TQelBox& ABox, double ADegrees);
// The model's rule for angles: at most 0.0001 degree counts as no rotation.
bool qelRotationIsZero(double ADegrees);
// max(0.0001 x the smaller magnitude, 0.0001) degrees apart at most.
bool qelSameRotation(double A, double B);

struct TQelInstPlacementStatus {
  bool Selected = false;
  bool TempLoc = false;  // placed without the movement checks: no obstacle for them
  bool Locked = false;
  int32_t LockGroupID = 0;

  static TQelInstPlacementStatus Create(bool IsSelected, bool IsTempLoc) {
    return {IsSelected, IsTempLoc, false, 0};
  }
  void SetSelected(bool Value) noexcept { Selected = Value; }
  void SetLocked(bool Value) noexcept { Locked = Value; }
  void SetLockGroupID(int32_t Value) noexcept { LockGroupID = Value; }
  void SetTempLoc(bool IsTempLoc) noexcept {
    TempLoc = IsTempLoc;
    if (IsTempLoc) Selected = false;
  }
};

class TQelStepContainer;
class TQelListInstance;
class TQelShTab;
enum TQelTabLocEnum : uint8_t;  // board/QelFeTab.h

// What placing one tab at a point came to.
enum TAddTabResultEnum : uint8_t { ATNoSlotNear, ATTooNearExistingTab, ATSuccess };

class TQelInstanceItem : public TQelCollection {
public:
  TQelInstanceItem();
  explicit TQelInstanceItem(TQelStepItem* AStep);
  TQelInstanceItem(TQelStepItem* AStep, TQelPoint ALocation, float ARotation, bool Mirrored);
  // Step, location, rotation, mirror flag, boxes, neighbours and placement status; no tabs: the
  // panel's Clone copies them, with their shapes.
  TQelInstanceItem(const TQelInstanceItem& AInstance);

  TQelStepItem* FStep = nullptr;  // one of the panel's embedded steps; not owned
  TQelPoint FLocation;
  float FRotation = 0;  // degrees, counter-clockwise
  bool FMirror = false;
  TQelListFeature FTabs;  // relative to FLocation, already turned by the rotation
  std::vector<TQelInstanceItem*> FNeighbours;  // not owned
  TQelBox FNeighbourBoundbox;
  TQelInstPlacementStatus FPlacementStatus;

  TQelStepItem* Step() const noexcept { return FStep; }
  TQelPoint Location() const noexcept { return FLocation; }
  float Rotation() const noexcept { return FRotation; }
  bool Mirror() const noexcept { return FMirror; }
  TQelInstPlacementStatus& PlacementStatus() noexcept { return FPlacementStatus; }
  TQelBox NeighbourBoundBox() const noexcept { return FNeighbourBoundbox; }
  // The panel that holds the step, or null.
  TQelStepContainer* Panel() const;

  void SetVariables(TQelStepItem* AStep, TQelPoint ALocation, float ARotation, bool Mirrored);
  // Moves the instance; recomputes its box.
  void SetLocation(TQelPoint Value);
  // Turns the instance about the centre of its bound box to the angle Value, tabs included.
  void SetRotation(float Value);
  // Turns the instance by ARotation about AOrigin; the rotation is kept in [0, 360).
  void Rotate(float ARotation, TQelPoint AOrigin);
  // C - R(C), C the centre of the step's box: turning the step about that centre and moving it
  // by L - RotationOffset puts every point where the instance transform does.
  TQelPoint RotationOffset() const;

  TQelPoint LocalToGlobalPoint(TQelPoint APoint) const;
  TQelPoint GlobalToLocalPoint(TQelPoint APoint) const;
  TQelBox LocalToGlobalBox(const TQelBox& ABox) const;
  TQelBox GlobalToLocalBox(const TQelBox& ABox) const;

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  // The step's bound box placed by the instance transform; a step without extent gives a box of
  // no size at the location.
  TQelBox CalculateBoundingBox(bool IncludeShapeSizes) override;
  // One layer of the step placed like the instance; the cleared box when it is missing or empty.
  TQelBox CalculateBoundindBox(int32_t ALayerID) const;
  TQelBox RouteBox() const;
  TQelBox KeepOutBox() const;  // the route box when the step's keep-out box has no extent
  // The step's keep-out contour when it is valid, else its route contour.
  const TQelListPolyStep& keepOutContour() const;

  // The same values shifted by the panel's own south-west corner.
  TQelPoint AbsoluteLocation() const;
  TQelBox AbsoluteBoundBox() const;
  TQelBox AbsoluteRouteBox() const;

  // Hit tests.
  bool PointInside(TQelPoint APoint) const;
  bool BoxInside(const TQelBox& ABox) const;
  // Not symmetric: callers test both directions.
  bool IntersectsWith(const TQelInstanceItem& AInstance) const;
  bool IntersectsWithLine(TQelPoint AP1, TQelPoint AP2) const;
  // ClosestPoint is in the step's coordinates; -1 without rout.
  qsizetype GetIndexOfClosestRouteEdgeTo(TQelPoint ALocation,
                                         TQelFeSlotItem*& SlotItem,
                                         TQelPoint& ClosestPoint,
                                         double& Distance) const;
  TQelPoint ClosestPointTo(TQelPoint APoint,
                           int64_t& SqrDist,
                           TQelFeature*& ClosestFeature,
                           const TQelClassIDs& ObjectTypes) const;
  void MakeNeighbourList(const TQelListInstance& AListInstance);

  // Snapping (panel engine): a correction per axis, 1073741823 where nothing snaps.
  TQelPoint SnapToBoundBox(const TQelBox& ABoundBox, TQelPoint ALocation, TQelPoint& SnapLoc) const;
  TQelPoint SnapToInstance(const TQelInstanceItem& AInstance,
                           TQelPoint ALocation,
                           TQelPoint& SnapLoc) const;

  // Tabs (QelDataTabs.cpp). A tab is added unless its box, computed for a tab and a slot twice
  // as wide, meets another tab of the instance.
  bool AddTab(TQelPoint ALocation,
              TQelShTab* AShTab,
              int32_t ASlotWidth,
              float ASlotAngle,
              bool SlotDirectCW,
              bool SlotOuter,
              bool PlacedManually,
              TQelTabLocEnum SlotLocation,
              int32_t ArcCenterX,
              int32_t ArcCenterY,
              bool AddSlotHoles);
  // Automatic tabs at the centres and corners of the board's "Outer" rout.
  void AddTabs(bool Centers, bool Corners, TQelShTab* AHoleShTab, TQelShTab* ANonHoleShTab);
  // One tab on the rout nearest to a panel point.
  TAddTabResultEnum AddTabs(TQelPoint ALocation,
                            TQelShTab* AShTab,
                            bool AllowOnOuter,
                            bool AllowOnInner);
  void AdjustOverlappingTabs();
  void RemoveSingleMutualTabs();
  void FlattenTabs(TQelListLayer& ALayerList);
  TQelFeTabItem* GetTab(const TQelBox& ALocation) const;
  int DeleteTabs(const TQelBox& ASelection);
  int GetTabCount() const { return static_cast<int>(FTabs.Count()); }
  int TabCount() const { return GetTabCount(); }
  int GetTabHoleCount() const;
  int32_t GetTabHoleDia() const;
  // Perforation holes whose clearance (hole + 0.3 mm) meets copper of the step: the holes in
  // panel coordinates and, index for index, the copper layer IDs.
  TQelPoints GetTabHoleCprConflictsAsPoints(TQelIntegers& ConflictLayers) const;
  // Per conflict "(x, y), layer name" in millimetres, each line ended by LF CR.
  QString GetTabHoleCprConflictsAsString() const;

  // Flattening (panel engine: src/panel/QelPanelFlatten.cpp). Copies one layer of the step into
  // a panel-coordinate layer; the shapes only when FirstInstance.
  void CopyLayerTo(TQelLayerItem& ADestLayer,
                   qsizetype ASourceLayerIndex,
                   bool FirstInstance,
                   int32_t ASelectionW,
                   int32_t AselectionS,
                   int32_t AselectionE,
                   int32_t AselectionN,
                   bool KeepBVAndULSet);
  // The product-number marker code BVNr (50 to 57) after the instance's rotation, with the shift
  // of its text; -1 (Offset untouched) for other codes.
  int32_t GetFlattenedBVNr(int32_t BVNr, TQelPoint& Offset) const;
  // "D51X12.5000 D51Y3.2500": the marker as the panel report writes it; empty without marker.
  QString GetBVReport() const;
};

class TQelListInstance : public TQelList {
public:
  TQelInstanceItem* GetItem(qsizetype Index) const {
    return static_cast<TQelInstanceItem*>(Items(Index));
  }
  TQelInstanceItem* Instances(qsizetype Index) const { return GetItem(Index); }
  TQelInstanceItem* First() const { return GetItem(0); }
  TQelInstanceItem* Last() const { return GetItem(Count() - 1); }
  TQelInstanceItem* GetItemByID(int32_t AID) const;
  TQelInstanceItem* GetItemByTag(int32_t ATag) const;
  TQelInstanceItem* GetItemByName(const QString& AName) const;
  TQelInstanceItem* GetItemByStepName(const QString& AName) const;
  qsizetype IndexOfStepName(const QString& Aname, int SkipFirst) const;
  int StepNameCount(const QString& AName) const;

  // Unions of the instances' boxes; the cleared box for an empty list.
  TQelBox BoundBox() const;
  TQelBox RouteBox() const;

  TQelInstanceItem* GetItemByLocation(TQelPoint ALocation) const;
  bool PointInside(TQelPoint APoint) const;
  bool BoxInside(const TQelBox& ABox) const;
  bool IntersectsWithLine(TQelPoint AP1, TQelPoint AP2) const;
  // True when no instance's route box touches the box, the sense of the like-named tests of
  // features, layers and steps.
  bool IsSeperateFrom(const TQelBox& ABoundBox) const;
  TQelPoint ClosestPointTo(TQelPoint APoint,
                           int64_t& SqrDist,
                           TQelFeature*& ClosestFeature,
                           const TQelClassIDs& ObjectTypes) const;
  bool HasTempPlacements() const;

  // Selection, array detection, lock groups (panel engine).
  void GetItemsByBox(const TQelBox& ABox,
                     TQelPoint& ClosestPoint,
                     TQelListInstance& AinstanceList,
                     bool SelectLocked,
                     bool SelectLockGroup);
  TQuadrant NextToFrame(qsizetype AIndex) const;
  TQelPoint GetInstanceArray(TQelPoint& Spacing) const;
  void ResetLockGroup(int32_t ALockGroupID);
  int CheckLockGroup();
  bool CheckSameOrientation(const TQelStepItem* AStep, float& Rotation) const;
  bool CheckSameRotation(const TQelStepItem* AStep) const;
  bool CheckSameRotation() const;

  bool IsGroupedByLockGroupID() const;
  void SortByLockGroupID();  // whenever two neighbours differ
  void SortByLocationX();
  void SortByLocationY();
  void SortForStepAndRepeat();
  void DeleteAllTabs();
  void FlattenTabs(TQelListLayer& ADestLayerList);
  void AdjustOverlappingTabs();
  void RemoveSingleMutualTabs();
};

// The comparisons the instance sorts use: negative, 0 or positive.
int CompareQelInstanceLockGroups(const TQelInstanceItem& A, const TQelInstanceItem& B);
int CompareQelInstanceX(const TQelInstanceItem& A, const TQelInstanceItem& B);
int CompareQelInstanceY(const TQelInstanceItem& A, const TQelInstanceItem& B);
int CompareQelInstanceStepRepeat(const TQelInstanceItem& A, const TQelInstanceItem& B);

// Where frame objects measure from: the panel values inward from the panel's box, the board
// values outward from every instance's box. The ordinals are those of stored scripts.
enum TQelFramePlacementRefPoint : uint8_t {
  FPRPPanelXCornerYCorner,
  FPRPPanelXCornerYCenter,
  FPRPPanelXCenterYCorner,
  FPRPPanelXCenterYCenter,
  FPRPBoardsXCornerYCorner,
  FPRPBoardsXCornerYCenter,
  FPRPBoardsXCenterYCorner,
  FPRPBoardsXCenterYCenter
};

class TQelFePolygonItem;
class TQelPolygon;
class TQelBinPackThread;

class TQelStepContainer : public TQelStepItem {
public:
  explicit TQelStepContainer(TQelCollection* AParent);
  ~TQelStepContainer() override;

  TQelListStep FEmbeddeds;
  TQelListInstance FInstances;
  TQelListShape FTabShapes;
  TQelPanelCorners FCorners;

  TQelListStep& Embeddeds() { return FEmbeddeds; }
  TQelListInstance& Instances() { return FInstances; }
  TQelListShape& TabShapes() { return FTabShapes; }
  const TQelPanelCorners& Corners() const noexcept { return FCorners; }

  // Contents (QelData.cpp, QelDataPanel.cpp).
  qsizetype AddStepItem(std::unique_ptr<TQelStepItem> AStepItem);
  qsizetype AddInstance(std::unique_ptr<TQelInstanceItem> AInstance);
  qsizetype AddInstance(TQelStepItem* Astep, TQelPoint ALocation, float ARotation, bool Mirrored);
  void SetEmbeddedsParent();
  int PurgeEmbeddeds();
  bool HasEmbeddedStepContainer() const;
  void UpdateMultiPanelName();
  void AddFrameLayers();
  void SetOuterSlot(int32_t ALayerID);
  // The box setter: for a panel directly under the board it also makes the route box the box
  // and redraws the "Outer" rout of 256 and 260 and the three contours with the panel corners.
  void SetBoundBox(const TQelBox& ABox) override;
  // The box as a saved panel holds it: the box, and for a panel directly under the board the route
  // box (the panel's size when its box is calculated again) and the keep-out contour, which is
  // never saved. No saved outline is redrawn and no frame object moved: they were saved where they
  // were drawn. A nested panel gets back the route and keep-out boxes its nesting gave it. True
  // when the route box was taken from the box.
  bool RestoreBoundBox(const TQelBox& ABox);
  void MoveAllInstances(TQelPoint AMovement);
  void FlipInstance(TQelInstanceItem* AInstance, bool MirrorOnly, bool XFlip);
  int64_t GetLargestEmbeddedArea(const TQelBox& ABox) const;
  int16_t GetCornerQuadrant(TQelPoint APoint) const;
  TQelPoint GetCornerOffset(TQelPoint APoint) const;
  void CopyLayerVisibilityToEmbeddeds(const TQelLayerItem& ALayer);
  void ChangeAreaAllObjects(int32_t APercentage, int32_t ALayerID, int32_t ARefLayerID);
  void ChangeAreaSelectedObjects(const TQelBox& ASelection,
                                 int32_t APercentage,
                                 int32_t ALayerID,
                                 int32_t ARefLayerID);
  TQelInstanceItem* GetInstanceByLocation(TQelPoint ALocation) const {
    return FInstances.GetItemByLocation(ALocation);
  }
  void MakeInstanceNeighbourLists();
  double Occupancy() const;
  int64_t OccupiedArea() const;
  // Bin packing (panel engine: src/panel/QelPanelBinPack.cpp). AFrame holds the four frame
  // margins. BinPack arranges the instances in the client area and is true when every one has a
  // place; with a thread it runs on that worker, which leaves the final placement for its owner
  // to apply (TQelBinPackThread::Finish). EffectuateBinPack moves and turns the instances onto
  // the packed boxes (client coordinates, locked ones excluded), deleting the boxes it uses, and
  // parks the rest east of the panel; ALockGroupRects is refreshed.
  bool BinPack(const TQelBox& AFrame, TQelBinPackThread* AThread);
  void EffectuateBinPack(const TQelBox& AFrame,
                         TQelListBox& ABinPackList,
                         TQelListBox& ALockGroupRects,
                         const std::vector<int32_t>& ALockGroupIDs);
  bool BoxIntersectsWithInstance(qsizetype AInstanceIndex,
                                 const TQelBox& ABox,
                                 bool CheckBoundBoxOnly) const;
  bool BoxIntersectsWithAnyInstance(const TQelBox& ABox, bool CheckBoundBoxOnly) const;

  // The corner size a frame gets: the smallest margin but one, a quarter of it, at most 5 mm
  // (panel engine: src/panel/QelPanelRules.cpp).
  static int32_t GetRoundedCornersSize(const TQelBox& AFrame);
  // Where a frame object stands for a corner (0 SW, 1 SE, 2 NE, 3 NW) of ABox at the distances
  // ADist, measured as RefPoint says.
  static TQelPoint FrameObjectLocation(const TQelBox& ABox,
                                       TQelFramePlacementRefPoint RefPoint,
                                       TQelPoint ADist,
                                       int ACorner);

  // Frame and arrays (panel engine: src/panel/QelPanelFrame.cpp).
  void SetFrame(const TQelBox& AFrame);
  TQelBox GetFrame() const;
  void SetInstanceArray(int32_t InstancesX,
                        int32_t InstancesY,
                        const TQelBox& AFrame,
                        TQelPoint ASpacing,
                        bool Rotate90);
  void RotateInstance(TQelInstanceItem* AInstance, float ARotation, const TQelBox& APanelFrame);
  void MoveInstance(TQelInstanceItem* AInstance,
                    TQelPoint AMovement,
                    const TQelBox& APanelFrame,
                    bool StaticFrame);

  // Placement checks and snapping (panel engine: src/panel/QelPanelPlacement.cpp).
  bool ValidMovement(const TQelListInstance& AInstanceList,
                     TQelPoint AMovement,
                     const TQelBox& AEdge,
                     bool CheckFrameObjects,
                     bool MrkInvld);
  TQelPoint GetNearestValidMovement(const TQelListInstance& AInstanceList, TQelPoint ARefPoint);
  TQelPoint Snap(const TQelListInstance& AInstanceList,
                 TQelPoint AMovement,
                 const TQelBox& AEdge,
                 TQelPoint SnapDist,
                 TQelPoint& SnapP1,
                 TQelPoint& SnapP2) const;
  void GetInstancesByBox(const TQelBox& ABox,
                         TQelPoint& ClosestPoint,
                         TQelListInstance& AinstanceList,
                         bool SelectLocked,
                         bool SelectLockGroup) {
    FInstances.GetItemsByBox(ABox, ClosestPoint, AinstanceList, SelectLocked, SelectLockGroup);
  }

  // Copper fill of the frame (QelDataPanelFill.cpp).
  void AddCopperFill(bool Outer, bool Inner, bool NoInstanceOpenings, int32_t Margin);
  void RemoveCopperFill();
  QString HasCopperFill() const;
  TQelFePolygonItem* GetCopperFillPolygon(int32_t ALayerID) const;
  static std::unique_ptr<TQelPolygon> GetCopperFillOpening(TQelPoint ALocation,
                                                           TQelPoint ASize,
                                                           TQelShapeEnum AStyle,
                                                           const QString& AName,
                                                           int32_t Backoff);
  bool PlaceFillOpening(TQelPoint APos,
                        TQelPoint ASize,
                        TQelShapeEnum AStyle,
                        int32_t ALayerID,
                        const QString& AName,
                        int32_t Backoff);
  void PlaceFillOpeningsAllCpr(TQelPoint APos,
                               TQelPoint ASize,
                               TQelShapeEnum AStyle,
                               const QString& AName);
  int DeleteCutOutFromCopperFill(const TQelBox& ASelection, const QString& AName);
  void AddCopperFillOpeningsScoring();
  // Replaces the opening the instance had at its old place by one at its new place, found by
  // geometry; returns the offset's error text when the board's box had to stand in.
  QString RotateAndMoveInstanceCprFill(TQelInstanceItem* AInstance,
                                    TQelPoint OldLocation,
                                    float OldRotation);
  // Corner openings (panel engine: src/panel/QelPanelFillOpenings.cpp).
  bool PlaceCornerFillOpenings(int32_t XDist,
                               int32_t YDist,
                               TQelPoint ASize,
                               TQelShapeEnum AStyle,
                               bool SW,
                               bool SE,
                               bool NE,
                               bool NW,
                               bool Top,
                               bool Bottom,
                               bool Inner,
                               const QString& AName,
                               TQelFramePlacementRefPoint RefPoint);

  // V-scoring (panel engine: src/panel/QelPanelScoring.cpp).
  bool SetScoring(bool XDirection,
                  bool YDirection,
                  TQelPoint Spacing,
                  bool SkipScoringProtectionX,
                  bool SkipScoringProtectionY);
  bool GetHasScoring() const;
  void GetHasScoring(bool& HasScoringX,
                     bool& HasScoringY,
                     bool& HasScoringProtectionX,
                     bool& HasScoringProtectionY) const;
  bool ToggleScoringStartPoints(TQelPoint APoint);
  void RebuildEmbeddedsOuterSlot();

  // Tabs (QelDataTabs.cpp; placement by the panel engine, src/panel/QelPanelTabs.cpp).
  int AddTabs(TQelPoint ALocDown,
              TQelPoint ALocUp,
              int32_t AWidth,
              int32_t AHolDia,
              int32_t AHoleSpacing,
              int32_t AHoleOffset,
              bool CopyToAllInstances,
              bool AllowOnOuter,
              bool AllowOnInner);
  void AddTabs(int32_t AWidth,
               int32_t HoleDia,
               int32_t HoleSpacing,
               int32_t AHoleOffset,
               bool Centers,
               bool Corners);
  void RemoveAutoTabs();
  void AdjustOverlappingTabs();
  void RemoveSingleMutualTabs();
  int DeleteTabs(const TQelBox& ASelection, bool DeleteAtAllInstances);
  void SetTabShapes(int32_t AWidth,
                    int32_t AHoleDia,
                    int32_t AHoleSpacing,
                    int32_t AHoleOffset,
                    int32_t AOffset,
                    int32_t AOffsetWidth);
  void PurgeTabShapes();
  void RemoveSolderMaskFromTabs(bool HolesOnly);
  bool RemoveSolderMaskOpeningsFromTabs();
  int PlaceTabPreDrills();
  int PlaceCornerTabRemovalHoles();
  bool HasTabSldRemoval() const;
  int GetTabCount() const;
  int GetMinTabCount() const;
  int GetTabHoleCount() const;
  int32_t GetMinimumTabHoleDiameter() const;
  QString GetTabHoleCprConflicts() const;

  // Flattening (panel engine: src/panel/QelPanelFlatten.cpp): one plain step with every
  // instance's features in panel coordinates, owned by the caller.
  std::unique_ptr<TQelStepItem> Flatten(bool KeepBVAndULSet);
  // Panel report and manufacturing queries (src/panel/QelPanelReport.cpp, QelPanelQueries.cpp).
  QString GetPanelReport(const QString& AHeader) const;
  QString GetFresedim() const;
  QString GetGenesisScriptInput(const QString& BatchName);
  bool HasBVAndULSet() const;
  void GetCouponTools(std::vector<TQelShape*>& AShapeList, int32_t ALayerID) const;
  QString DrillToolReport(bool WithTags) override;
  int GetCopperLayerCount() const override;
  QString GetDrillDepths() const override;
  TQelPoint MinimumAnnularRing() override;
  int32_t MinimumHoleDiameter(TQelDrillLayerIDs DrillLayerIDs) const override;
  int32_t MinimumNPHoleClearance() override;
  int32_t MinimumNPSlotClearance() override;
  int QtyHolesTools(int32_t ALayerID, bool Holes) const override;
  void HighlightMinRing() override;
  void PrepareSlotsForManufacture() override;
  void GetRoundRectsAndReferenceForPaste(bool IsTop) override;

  // Frame objects (src/panel/QelPanelFrameObjects.cpp, QelPanelFrameMarks.cpp).
  bool ValidPlacementOfFrameObjects(int32_t XDist,
                                    int32_t YDist,
                                    int32_t Width,
                                    int32_t Height,
                                    bool SW,
                                    bool SE,
                                    bool NE,
                                    bool NW,
                                    TQelFramePlacementRefPoint RefPoint,
                                    bool Edge) const;
  bool PlaceFrameDrills(int32_t XDist,
                        int32_t YDist,
                        int32_t ADiameter,
                        bool SW,
                        bool SE,
                        bool NE,
                        bool NW,
                        bool Plated,
                        TQelFramePlacementRefPoint RefPoint);
  bool PlaceFrameSlots(int32_t XDist,
                       int32_t YDist,
                       int32_t AWidth,
                       int32_t AHeight,
                       bool SW,
                       bool SE,
                       bool NE,
                       bool NW,
                       bool Plated,
                       TQelFramePlacementRefPoint RefPoint);
  bool PlaceFrameDrill(TQelPoint APos, int32_t ADiameter, int32_t LayID, bool FirstTool);
  bool PlaceFrameFiducials(int32_t XDist,
                           int32_t YDist,
                           int32_t Diameter,
                           int32_t DiameterSldrMsk,
                           int32_t ClearZone,
                           TQelShapeEnum AFidStyle,
                           TQelShapeEnum ASldrMskStyle,
                           bool SW,
                           bool SE,
                           bool NE,
                           bool NW,
                           bool TopSide,
                           bool BottomSide,
                           bool PasteMask,
                           TQelFramePlacementRefPoint RefPoint);
  bool PlaceBadMarks(TQelPoint PanelDist,
                     TQelPoint BoardDist,
                     int32_t Diameter,
                     TQelShapeEnum ShapeStyle,
                     uint8_t PanelCorner,
                     uint8_t BoardCorner,
                     bool TopSide,
                     bool BottomSide,
                     bool PlaceOnNotation);
  int PlaceBreakOutDrills(int32_t ADiameter,
                          int32_t DrillSpacing,
                          bool Top,
                          bool Bottom,
                          bool Left,
                          bool Right);
  bool PlaceDrillText(TQelPoint& ALocation,
                      const QString& AText,
                      int32_t ADiameter,
                      float ARotation,
                      bool Mirrored,
                      int32_t LayID);
  bool PlaceText(TQelLayerID ALayerID,
                 TQelPoint Pos,
                 const QString& Atext,
                 int32_t ACellHeight,
                 float ARotation,
                 bool Mirrored,
                 bool UseBaseLine);
  // What placing a bar code came to; Message holds the builder's text when NotPrintable.
  enum class BarCodePlacement : uint8_t { Placed, Refused, NotPrintable, NoLayer };
  struct BarCodeResult {
    BarCodePlacement Outcome = BarCodePlacement::Refused;
    QString Message;
  };
  BarCodeResult PlaceBarCode(TQelLayerID ALayerID,
                             TQelPoint ALocation,
                             const QString& AText,
                             bool Vertical,
                             bool AnyLayer);
  bool PlaceDataMatrix(TQelLayerID ALayerID,
                       TQelPoint ALocation,
                       const QString& AText,
                       bool AnyLayer);
  void AdjustFrameObjectLocations(const TQelBox& AOldBoundBox);
  int DeleteInsideSelection(const TQelBox& ASelection,
                            const TQelClassIDs& ObjectTypes,
                            const QString& ASetName,
                            int32_t ALayerID) override;
  // The same on the panel's own layers only: frame objects live there, so the frame's clean-ups
  // leave a customer's texts and fiducials in the boards alone.
  int DeleteFrameInsideSelection(const TQelBox& ASelection,
                                 const TQelClassIDs& ObjectTypes,
                                 const QString& ASetName,
                                 int32_t ALayerID);
  int DeleteAllInstancesByStepName(const QString& AName);
  bool PlaceULMarkPosition();
  QString CornerOffsetText(TQelPoint APoint) const;
  void PlaceCornerPads(TQelLayerItem& ALayer,
                       int32_t XDist,
                       int32_t YDist,
                       int32_t ADiameter,
                       TQelShapeEnum AStyle,
                       bool SW,
                       bool SE,
                       bool NE,
                       bool NW,
                       const QString& ASetName,
                       int32_t AHeight,
                       TQelFramePlacementRefPoint RefPoint);
  bool PlaceCornerMaskOpenings(int32_t XDist,
                               int32_t YDist,
                               TQelFramePlacementRefPoint RefPoint,
                               const QString& ASetName,
                               bool BottomSide,
                               bool TopSide,
                               bool NW,
                               bool NE,
                               bool SE,
                               bool SW,
                               TQelShapeEnum AStyle,
                               TQelPoint ASize);

  bool PlaceAnnotationField(TQelLayerID ALayerID, const TQelBox& AAnnotationField);

  // Masks on panels (src/panel/QelPanelMasks.cpp; the virtual PlaceMask, with every board's
  // source checked before anything is placed, in board/QelDataPanelMasks.cpp).
  int RemoveFrameFeatures(int32_t ALayerID, const TQelBox& AArea);
  bool PlaceMask(int32_t ALayerID, const TQelBox& AArea, bool RectangleType) override;
  bool PlacePadOnEmbeddedFromBox(TQelLayerID ALayerID, const TQelBox& ABox, const QString& ASetName);

  // The product-number text of every embedded step; true when every step reported true
  // (src/panel/QelPanelExport.cpp). The panel's own layers are not touched.
  bool ReplaceBVText(const QString& ANewBVText);
  // A new panel around APanel holding it and a deep copy at the same place, for stencils printed
  // top and bottom at once (src/panel/QelPanelExport.cpp).
  static std::unique_ptr<TQelStepContainer> MakeTopAndBottomStencilPanel(
      std::unique_ptr<TQelStepContainer> APanel);

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  // Instances, embedded steps and the panel box, in that order (see QelDataPanel.cpp).
  TQelBox CalculateBoundingBox(bool IncludeShapeSizes) override;
  bool GetIsEmpty() const override;
  TQelBox CalculateBoundingBox(int32_t ALayerID) override;
  TQelPoint ClosestPointTo(TQelPoint APoint,
                           int64_t& SqrDist,
                           TQelFeature*& ClosestFeature,
                           const TQelClassIDs& ObjectTypes) const override;
  int64_t FeatureArea(int32_t ALayerID) const override;
  bool LayerIsEmpty(int32_t ALayerID) const override;
  void ClearHighlight() override;
  void Flip(bool MirrorOnly, bool XFlip) override;
  void MarkNPHolesUnplated() override;
  void MoveToLayerBySelection(const TQelBox& ASelectionBox,
                              int32_t ASourceLayerID,
                              int32_t ADestLayerID,
                              bool KeepSource,
                              const TQelBoxCheckResults& SelectCriteria,
                              bool IncludeSameShapes) override;
  void SetsideVisible(bool ViewTop, bool Stencil, bool Comps) override;
  void AddProfileKeepOut(int32_t AKeepOutDistance) override;
  bool GetIsRectangular() const override;
  std::unique_ptr<TQelStepItem> Clone() const override;

 private:
  // A panel embedded in a panel (the stencil's stacked copies): its nesting set its route box.
  bool isNested() const;
  void restoreNestingRout();
};

// ---------------------------------------------------------------------------------------------
// The root of one board document.

class TQelBoard : public TQelCollection {
public:
  explicit TQelBoard(bool AssignStep);
  ~TQelBoard() override;

  TQelStepItem* Step() const noexcept { return FStep.get(); }
  // Takes the new step; the old one goes back to the caller, who owns it from now on.
  std::unique_ptr<TQelStepItem> SetStep(std::unique_ptr<TQelStepItem> AStep);
  bool StepIsEmpty() const { return !FStep || FStep->IsEmpty(); }

  // The stream header "BINQEL0008", then the board record; the board must have a step.
  void WriteToStream(QIODevice& AStream) const override;
  TQelBox CalculateBoundingBox(bool IncludeShapeSizes) override;
  TQelBox CalculateGlobalBoundingBox();
  int AddLayerItem(std::unique_ptr<TQelLayerItem> ALayerItem, const QString& AName);
  // Places Instances x InstancesARow copies of the board's step on a new panel, which becomes the
  // step: TQelStepItem::EmbedStep with every option passed on (QelStepPanels.cpp).
  void EmbedStep(int32_t Instances,
                 int32_t InstancesARow,
                 int32_t RouteWidth,
                 const TQelBox& Frame,
                 TQelPoint Spacing,
                 bool ScoringX,
                 bool ScoringY,
                 bool CopperFillInner,
                 bool CopperFillOuter,
                 TQelPanelCornerStyle CornerStyle);
  void FixVersionIssues(int32_t Ver);

  // The board's finishes, rules and change history; the native stream and the product file
  // carry them.
  TQelChangeDefList& Changes() noexcept { return FChanges; }
  TQelFinishDefList FFinishes;
  TQelRuleDefList FRules;
  TQelChangeDefList FChanges;

private:
  std::unique_ptr<TQelStepItem> FStep;
};
