#pragma once

// The panel editing facade: the one object through which the panel editor, the viewer and the
// panel scripts change a step. It picks up, moves, copies, turns, deletes and locks placed
// boards, forwards the frame, tab, scoring, coupon, mask and mark operations to the panel, and
// works out the placement cursor sizes.

#include "board/QelData.h"
#include "geometry/QelBase.h"
#include "panel/QelCoupons.h"

#include <QString>

#include <cstdint>
#include <functional>

class TQelManipulator {
public:
  // Sender: the facade, or the instance concerned (scrapping).
  using TNotifyEvent = std::function<void(const void* Sender)>;

  explicit TQelManipulator(TQelStepItem* AStepItem);
  ~TQelManipulator();
  TQelManipulator(const TQelManipulator&) = delete;
  TQelManipulator& operator=(const TQelManipulator&) = delete;

  void Initialize(TQelStepItem* AStepItem);
  bool AllowManipulations() const;

  bool Move() const noexcept { return FInstanceMove; }
  void SetMove(bool Value) noexcept {
    FInstanceMove = Value;
    FInstanceCopy = false;
  }
  bool InstanceCopy() const noexcept { return FInstanceCopy; }
  void SetInstanceCopy(bool Value) noexcept { FInstanceCopy = Value; }
  TQelListInstance& SelectedInstances() noexcept { return FSelectedInstances; }
  bool StaticFrame() const noexcept { return FStaticFrame; }
  void SetStaticFrame(bool Value) noexcept { FStaticFrame = Value; }
  TQelStepItem* Step() const noexcept { return FStep; }
  void SetStep(TQelStepItem* Value);
  TQelPoint TextDimensions() const noexcept { return FTextDimensions; }
  TQelPoint LastScrapSelect() const noexcept { return FLastScrapSelect; }
  bool AvoidSelection() const noexcept { return FAvoidSelection; }
  void SetAvoidSelection(bool Value) noexcept { FAvoidSelection = Value; }
  const QString& TabHoleCprConflicts() const noexcept { return FTabHoleCprConflicts; }
  TQelBox FrameOffset() const noexcept { return FFrameOffset; }
  float RotSelInst() const noexcept { return FRotSelInst; }

  TNotifyEvent OnManipulated;
  TNotifyEvent OnTabHoleCprConflicts;

  // Instances.
  void AddInstance(int AEmbeddedIndex, int32_t ALocX, int32_t ALocY);
  void CopyInstance();
  bool DeleteSelectedInstance();
  void MoveSelectedInstances(TQelPoint Movement, bool TempLoc);
  bool ValidMovement(TQelPoint AMovement, const TQelBox& AEdge, bool CheckFrameObjects, bool MrkInvld);
  // Left unset (the caller's value) when nothing is picked up.
  TQelPoint GetVldMovementSctdInst(TQelPoint ARefPoint);
  TQelPoint Snap(TQelPoint AMovement,
                 const TQelBox& AEdge,
                 TQelPoint SnapDist,
                 TQelPoint& SnapP1,
                 TQelPoint& SnapP2);
  bool Rotate90SelectedInstance(TQelPoint AOrigin);
  bool FlipUnSelectedInstance(TQelPoint ASelectPoint);
  bool Rotate180UnSelectedInstance(TQelPoint ASelectPoint);
  void CancelMove(TQelPoint AOrigin);
  int ScrapInstance();
  void LockInstancesInPlace();
  void LockInstancesTogether();
  void ClearSelectedInstances(bool ClearHighlight);
  void HighLightAll();
  bool SelectInstance(TQelPoint Loc);
  bool SelectInstances(const QString& AName);
  bool SelectInstances(TQelPoint P1,
                       TQelPoint P2,
                       TQelPoint& ClosestPoint,
                       bool SelectLocked,
                       bool SelectLockGroup);

  // Panel building. The step is taken from its board and the new one installed there; the
  // facade's step is the new one afterwards. Nothing may be picked up.
  TQelStepContainer* Panelize(int32_t InstancesX,
                              int32_t InstancesY,
                              int32_t RouteWidth,
                              const TQelBox& AFrameOffset,
                              TQelPoint Spacing,
                              bool ScoringX,
                              bool ScoringY,
                              bool CopperFillOutside,
                              bool CopperFillInside,
                              TQelPanelCornerStyle CornerStyle,
                              bool InstancesByArea,
                              bool Rotate90,
                              bool DoubleEmbed,
                              bool SkipScoringProtectionX,
                              bool SkipScoringProtectionY);
  TQelStepItem* UnPanelize();
  void SetFrame(const TQelBox& AFrame, bool KeepFrameObjects);
  bool SetScoring(bool XDirection,
                  bool YDirection,
                  TQelPoint Spacing,
                  bool SkipScoringProtectionX,
                  bool SkipScoringProtectionY);

  // Tabs.
  void AutoPlaceTabs(int32_t ATabWidth,
                     int32_t AHoleDia,
                     int32_t AHoleSpacing,
                     int32_t AHoleOffset,
                     bool CenterTabs,
                     bool CornerTabs,
                     bool RemoveSldMsk);
  bool PlaceTabs(TQelPoint ALocDown,
                 TQelPoint ALocUp,
                 int32_t ATabWidth,
                 int32_t AHoleDia,
                 int32_t AHoleSpacing,
                 int32_t AHoleOffset,
                 bool CopyToAllInstances,
                 bool AllowOnOuter,
                 bool AllowOnInner,
                 bool RemoveSldMsk);
  int RemoveTabs(TQelPoint P1, TQelPoint P2, bool DeleteAtAllInstances);
  int RemoveTabsAll();
  void SetTabShapes(int32_t AWidth,
                    int32_t AHoleDia,
                    int32_t AHoleSpacing,
                    int32_t AHoleOffset,
                    int32_t AOffset,
                    int32_t AOffsetWidth);
  void SetTabHoleCprConflicts();
  int PlaceTabPreDrills();
  int PlaceCornerTabRemovalHoles();
  void RemoveSolderMaskFromTabs();
  bool RemoveSolderMaskOpeningsFromTabs();

  // Frame objects, coupons and masks.
  bool PlaceFrameHoles(int32_t XDist,
                       int32_t YDist,
                       int32_t AWidth,
                       int32_t AHeight,
                       bool SW,
                       bool SE,
                       bool NE,
                       bool NW,
                       bool Plated,
                       TQelFramePlacementRefPoint RefPoint);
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
  int PlaceBreakOutDrills(int32_t DrillSize,
                          int32_t DrillSpacing,
                          bool Top,
                          bool Bottom,
                          bool Left,
                          bool Right);
  bool PlaceDrillText(TQelPoint& Pos,
                      const QString& AText,
                      int32_t ADiameter,
                      float ARotation,
                      bool Mirrored);
  bool PlaceText(TQelLayerID ALayerID,
                 TQelPoint Pos,
                 const QString& ATtext,
                 int32_t ACellHeight,
                 float ARotation,
                 bool UseBaseLine,
                 bool PreventMirror);
  // On a board nothing is placed: Refused.
  TQelStepContainer::BarCodeResult PlaceBarCode(TQelLayerID ALayerID,
                                                TQelPoint ALocation,
                                                const QString& AText,
                                                bool Vertical,
                                                bool AnyLayer);
  bool PlaceDataMatrix(TQelLayerID ALayerID,
                       TQelPoint ALocation,
                       const QString& AText,
                       bool AnyLayer);
  // An empty CBD raises Exception; the copper thickness comes from the build description.
  bool PlaceCoupon(TQelPoint ALocation, const QString& CBD);
  bool PlaceZCoupon(TQelPoint ALocation, const TZCouponRec& ZCoupon, TQelPoint Slots);
  bool PlaceAnnotationField(TQelLayerID ALayerID, TQelPoint P1, TQelPoint P2);
  bool PlaceMask(int8_t ALayer, bool TopSide, bool RectangleType, TQelPoint P1, TQelPoint P2);
  int RemoveMask(int8_t ALayer, bool TopSide, TQelPoint P1, TQelPoint P2);
  int RemoveCoupon();
  int RemoveZCoupon();
  int RemoveBrdCoupon();
  int RemoveBadMarks();
  int RemoveBarCodes();
  int RemoveFiducials(TQelPoint P1, TQelPoint P2);
  int RemoveFrameDrills(TQelPoint P1, TQelPoint P2);
  int RemoveTexts(TQelPoint P1, TQelPoint P2);
  int RemoveAnnotationField(TQelPoint P1, TQelPoint P2);

  // Cursor sizes, kept in TextDimensions.
  void CalculateTextDimensions(const QString& AText,
                               int32_t ACellHeight,
                               int32_t ARotation,
                               TQelLayerID ALayerID,
                               int16_t ViewRot,
                               bool ViewMir);
  void CalculateBarCodeDimensions(const QString& AText, bool Vertical, int16_t ViewRot, bool ViewMir);
  void CalculateDataMatrixDimensions(const QString& AText);
  TQelPoint CalculateCouponDimensions(TQelPoint ARefPoint);
  TQelPoint CalculateZCouponDimensions(TQelPoint ARefPoint, const TZCouponRec& ZCoupon, TQelPoint Slots);

  // The editor's "Add to layer" choices: 0 peel off, 1 paste, 2 glue, 3 hard gold, 4 carbon,
  // 5 Kapton tape, 6 legend, any other solder mask.
  static int32_t MaskLayerID(int8_t ALayer, bool TopSide);
  static TQelBox BoxFromPoints(TQelPoint P1, TQelPoint P2);

private:
  TQelStepContainer* panel() const;
  void DoManipulated(const void* Sender);
  // A lock-group ID no instance of the panel nor any picked-up one carries. IDs are not stored,
  // so they only need to differ from each other; one taken from the clock would not: two groups
  // locked within the same second would share it and be moved and packed as one.
  int32_t NewLockGroupID() const;
  bool TurnUnselectedInstance(TQelPoint ASelectPoint, bool Half);
  // Deletes within the box on the panel's own layers (frame objects live there) or on a board's
  // layers, with the copper-fill openings of the names when anything went.
  int removeWithin(const TQelBox& ABox,
                   const TQelClassIDs& Classes,
                   const QString& ASetNames,
                   const QString& AOpeningNames);
  void putBack(bool ClearHighlight);

  TQelBox FFrameOffset;
  TQelListInstance FSelectedInstances;
  bool FStaticFrame = false;
  TQelStepItem* FStep = nullptr;  // not owned
  bool FInstanceMove = false;
  bool FInstanceCopy = false;
  TQelPoint FTextDimensions;
  float FRotSelInst = 0;
  bool FAvoidSelection = false;
  TQelPoint FLastScrapSelect;
  QString FTabHoleCprConflicts;
};
