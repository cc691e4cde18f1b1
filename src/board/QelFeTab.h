#pragma once

// Rout tabs: the bridges a router leaves uncut so that a board stays in its panel, with their
// optional row of perforation holes.

#include "board/QelFeature.h"
#include "geometry/QelObjectVisitor.h"  // TQelShape

#include <QString>

#include <cstdint>
#include <memory>

// Where on its slot a tab sits; the ordinal is stored.
enum TQelTabLocEnum : uint8_t { TlStart, TlCenter, TlEnd };

// The tab's aperture: its width and perforation pattern, all in nanometres.
class TQelShTab final : public TQelShape {
public:
  TQelShTab(int32_t AWidth,
            int32_t AHoleDia,
            int32_t AHoleSpacing,
            int32_t AHoleOffset,
            int32_t AOffset,
            int32_t AOffsetWidth);
  explicit TQelShTab(const TQelShTab& AShTab);  // the six values, Purpose and Attr

  int32_t Width() const noexcept { return FWidth; }
  int32_t HoleDia() const noexcept { return FHoleDia; }
  int32_t HoleSpacing() const noexcept { return FHoleSpacing; }
  int32_t HoleOffset() const noexcept { return FHoleOffset; }
  int32_t Offset() const noexcept { return FOffset; }
  int32_t OffsetWidth() const noexcept { return FOffsetWidth; }
  void SetWidth(int32_t Value) noexcept { FWidth = Value; }
  void SetHoleDia(int32_t Value) noexcept { FHoleDia = Value; }
  void SetHoleSpacing(int32_t Value) noexcept { FHoleSpacing = Value; }
  void SetHoleOffset(int32_t Value) noexcept { FHoleOffset = Value; }
  void SetOffset(int32_t Value) noexcept { FOffset = Value; }
  void SetOffsetWidth(int32_t Value) noexcept { FOffsetWidth = Value; }

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  QString GetStyleDescr() const override;
  TQelShapeStyleEnum GetShapeStyle() const override;
  std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const override;
  void Scale(double AFactor) override;
  QString ToString() const override;

private:
  int32_t FWidth = 0;
  int32_t FHoleDia = 0;  // 0 or less: no perforation
  int32_t FHoleSpacing = 0;
  int32_t FHoleOffset = 0;
  int32_t FOffset = 0;
  int32_t FOffsetWidth = 0;
};

// One placed tab. Location is the tab's centre on the slot path, in the coordinates of the board
// step the tab belongs to; the shape is a TQelShTab owned by the panel's tab shapes.
class TQelFeTabItem final : public TQelFeature {
public:
  TQelFeTabItem(TQelPoint ALocation,
                TQelShape* AShape,
                int32_t ASlotWidth,
                float ASlotAngle,
                bool SlotDirectCW,
                bool SlotOuter,
                bool PlacedManually,
                TQelTabLocEnum SlotLocation,
                int32_t ArcCenterX,
                int32_t ArcCenterY,
                bool AddSlotHoles);
  // Texts come along, the name does not.
  explicit TQelFeTabItem(const TQelFeTabItem& AFeTabItem);

  static TQelBox PreCalculateBoundingBox(TQelPoint ALocation,
                                         const TQelShTab* AShTab,
                                         int32_t ASlotWidth,
                                         double ASlotAngle,
                                         int32_t ArcCenterX,
                                         int32_t ArcCenterY);

  float SlotAngle() const noexcept { return FSlotAngle; }
  void SetSlotAngle(float Value) { FSlotAngle = Value; }
  bool SlotDirectCW() const noexcept { return FSlotDirectCW; }
  void SetSlotDirectCW(bool Value) noexcept { FSlotDirectCW = Value; }
  bool SlotOuter() const noexcept { return FSlotOuter; }
  void SetSlotOuter(bool Value) noexcept { FSlotOuter = Value; }
  int32_t SlotWidth() const noexcept { return FSlotWidth; }
  void SetSlotWidth(int32_t Value) noexcept { FSlotWidth = Value; }
  TQelPoint SlotArcCenter() const noexcept { return FSlotArcCenter; }
  void SetSlotArcCenter(TQelPoint Value) noexcept { FSlotArcCenter = Value; }
  bool PlacedManually() const noexcept { return FPlacedManually; }
  void SetPlacedManually(bool Value) noexcept { FPlacedManually = Value; }
  TQelTabLocEnum SlotLocation() const noexcept { return FSlotLocation; }
  void SetSlotLocation(TQelTabLocEnum Value) noexcept { FSlotLocation = Value; }
  bool AddSlotHoles() const noexcept { return FAddSlotHoles; }
  void SetAddSlotHoles(bool Value) noexcept { FAddSlotHoles = Value; }
  // The shape as a tab aperture, or null.
  TQelShTab* TabShape() const;

  bool IsArcTab() const;
  bool HorizOrient() const;
  bool VertOrient() const;
  bool SameOrientation(const TQelFeTabItem& ATab) const;

  int GetHoleCount() const;
  // Results are panel coordinates: InstanceLocation is the board instance's placement.
  TQelPoints GetTabHoleLocations(TQelPoint InstanceLocation) const;
  TQelPoint GetSlotHoleLocation(TQelPoint InstanceLocation, bool StartLoc) const;
  // A line or arc of AShape across the tab, for the depanel router; null without a shape.
  std::unique_ptr<TQelFeature> DepanelSlot(TQelPoint InstanceLocation, TQelShape* AShape) const;

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  TQelBox CalculateBoundingBox() override;
  std::unique_ptr<TQelFeature> Clone(TQelPoint AOffset,
                                     float ARotation,
                                     bool Mirrored) const override;
  bool Colocated(const TQelFeature& AFeature, bool CheckShapes) const override;  // never
  void Mirror(int32_t AOrigin, bool AXMirror) override;
  QString ToString() const override;

private:
  float FSlotAngle = 0;  // degrees counter-clockwise from +X; 0 on an arc
  bool FSlotDirectCW = false;
  bool FSlotOuter = false;
  int32_t FSlotWidth = 0;
  TQelPoint FSlotArcCenter;  // (0, 0) for straight slots
  bool FPlacedManually = false;
  TQelTabLocEnum FSlotLocation = TlStart;
  bool FAddSlotHoles = false;  // not streamed
};
