#pragma once

// The apertures and tools of a layer's shape table: primitives (round, square, rectangle family,
// hexagon, octagon, donut, thermal, moire), rounded and chamfered rectangles, brushes, user shapes
// built of primitives, and drill tools. Each is described around its own origin; features place
// it and never transform it. Apertures are shared by pointer among the features of a layer.

#include "geometry/QelBase.h"
#include "geometry/QelObjectVisitor.h"  // TQelShape, TQelShapeEnum, TQelShapeStyleEnum

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

// The common fields and the default behaviour of every primitive aperture.
class TQelShPrimitive : public TQelShape {
public:
  TQelShPrimitive(int32_t AWidth, TQelShapeEnum AStyle, float ARotation);
  explicit TQelShPrimitive(const TQelShPrimitive& ASource);

  // Writing a property does not recalculate the bound box.
  int32_t Width() const noexcept { return FWidth; }
  void SetWidth(int32_t AValue) noexcept { FWidth = AValue; }
  float Rotation() const noexcept { return FRotation; }
  // Infinite and NaN angles raise ERangeError: nothing downstream can normalise them.
  void SetRotation(float AValue);
  TQelShapeEnum Style() const noexcept { return FStyle; }
  void SetStyle(TQelShapeEnum AValue) noexcept { FStyle = AValue; }

  bool ParallelToAxis(double ANewRotation) const;
  void ChangeBoundBoxByRotation();

  bool SameProperties(const TQelObject& AQelObject) const override;
  void WriteToStream(QIODevice& AStream) const override;
  QString ToString() const override;
  TQelBox CalculateBoundingBox() override;
  QString GetStyleDescr() const override;
  TQelShapeStyleEnum GetShapeStyle() const override;
  int32_t GetRadius() const override;
  bool ChangeArea(int32_t APercentage) override;
  bool ChangesOnRotation(double ARotation) const override;
  int32_t MinPadWidth(bool IsNeg) const override;
  void Compensate(int32_t Addsize) override;
  void Mirror(bool AXMirror) override;
  void Rotate(double ARotation) override;
  void Rotate90(bool CCW) override;
  void Scale(double AFactor) override;

protected:
  int32_t FWidth = 0;   // nanometres: diameter, side, corner-to-corner size or X extent
  float FRotation = 0;  // degrees counter-clockwise
  TQelShapeEnum FStyle = ShRound;
};

// The plain flash.
class TQelShBasic : public TQelShPrimitive {
public:
  using TQelShPrimitive::TQelShPrimitive;
  explicit TQelShBasic(const TQelShBasic& ASource) : TQelShPrimitive(ASource) {}

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  int64_t Area() const override;
  std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const override;
  void Mirror(bool AXMirror) override;
};

// A ring: the primitive's form with a hole of the same form.
class TQelShDonut : public TQelShPrimitive {
public:
  TQelShDonut(int32_t Width, int32_t Inner, TQelShapeEnum Style, float Rotation);
  explicit TQelShDonut(const TQelShDonut& ASource);

  int32_t Inner() const noexcept { return FInner; }

  bool SameProperties(const TQelObject& AQelObject) const override;
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  QString ToString() const override;
  QString GetStyleDescr() const override;
  TQelShapeStyleEnum GetShapeStyle() const override;
  int64_t Area() const override;
  std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const override;
  bool ChangeArea(int32_t APercentage) override;
  int32_t MinPadWidth(bool IsNeg) const override;
  void Compensate(int32_t Addsize) override;
  void Scale(double AFactor) override;

protected:
  int32_t FInner = 0;  // nanometres
};

// A ring with spokes; the spokes are not subtracted from its area.
class TQelShThermal : public TQelShDonut {
public:
  TQelShThermal(int32_t Width,
                int32_t inner,
                int32_t SpokeWidth,
                int32_t SpokeCount,
                TQelShapeEnum Style,
                float Rotation);
  explicit TQelShThermal(const TQelShThermal& ASource);

  int32_t SpokeWidth() const noexcept { return FSpokeWidth; }
  int32_t SpokeCount() const noexcept { return FSpokeCount; }

  bool SameProperties(const TQelObject& AQelObject) const override;
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  QString ToString() const override;
  QString GetStyleDescr() const override;
  TQelShapeStyleEnum GetShapeStyle() const override;
  std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const override;
  bool ChangeArea(int32_t APercentage) override;
  bool ChangesOnRotation(double ARotation) const override;
  void Compensate(int32_t Addsize) override;
  void Scale(double AFactor) override;

private:
  int32_t FSpokeWidth = 0;  // nanometres
  int32_t FSpokeCount = 0;
};

// A target of rings and crossed spokes.
class TQelShMoire : public TQelShPrimitive {
public:
  TQelShMoire(int32_t Width,
              int32_t RingWidth,
              int32_t RingGap,
              int32_t RingCount,
              int32_t SpokeWidth,
              int32_t SpokeLength,
              float Rotation);
  explicit TQelShMoire(const TQelShMoire& ASource);

  int32_t RingWidth() const noexcept { return FRingWidth; }
  int32_t RingGap() const noexcept { return FRingGap; }
  int32_t RingCount() const noexcept { return FRingCount; }
  int32_t SpokeWidth() const noexcept { return FSpokeWidth; }
  int32_t SpokeLength() const noexcept { return FSpokeLength; }

  bool SameProperties(const TQelObject& AQelObject) const override;
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  QString ToString() const override;
  TQelShapeStyleEnum GetShapeStyle() const override;
  std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const override;
  bool ChangeArea(int32_t APercentage) override;
  void Compensate(int32_t Addsize) override;
  void Scale(double AFactor) override;

private:
  int32_t FRingWidth = 0;  // nanometres
  int32_t FRingGap = 0;    // nanometres
  int32_t FRingCount = 0;
  int32_t FSpokeWidth = 0;   // nanometres
  int32_t FSpokeLength = 0;  // nanometres
};

// The two-dimensional family: rectangles, ovals, ellipses, diamonds, triangles.
class TQelShRect : public TQelShPrimitive {
public:
  TQelShRect(int32_t AWidth, int32_t AHeight, TQelShapeEnum AStyle, float ARotation);
  // Centred on the origin, not on the box.
  explicit TQelShRect(const TQelBox& AQelBox);
  explicit TQelShRect(const TQelShRect& ASource);

  int32_t Height() const noexcept { return FHeight; }
  void SetHeight(int32_t AValue) noexcept { FHeight = AValue; }

  // Same proportions, orientation included: 2 x 1 is not similar to 1 x 2.
  bool IsSimilar(const TQelShape& AShape) const;

  bool SameProperties(const TQelObject& AQelObject) const override;
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  QString ToString() const override;
  TQelBox CalculateBoundingBox() override;
  TQelShapeStyleEnum GetShapeStyle() const override;
  int64_t Area() const override;
  std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const override;
  bool ChangeArea(int32_t APercentage) override;
  bool ChangesOnRotation(double ARotation) const override;
  int32_t MinPadWidth(bool IsNeg) const override;
  void Compensate(int32_t Addsize) override;
  void Mirror(bool AXMirror) override;
  void Rotate90(bool CCW) override;
  void Scale(double AFactor) override;

protected:
  int32_t FHeight = 0;  // nanometres, the Y extent
};

class TQelShDrillTool;
class TQelShUserShape;

// A rectangle whose corners are rounded (style ShRound) or chamfered (ShChamfer), each corner on
// its own. The corner flags name the corners of the unrotated shape.
class TQelShRounded : public TQelShRect {
public:
  TQelShRounded(int32_t AWidth,
                int32_t AHeight,
                int32_t ACut,
                TQelShapeEnum AStyle,
                float ARotation,
                bool SW,
                bool SE,
                bool NE,
                bool NW);
  explicit TQelShRounded(const TQelShRounded& ASource);  // the cut copied without limiting

  // A rounded rectangle equivalent to a user shape made of bars and four circles, or null.
  static std::unique_ptr<TQelShRounded> Convert(const TQelShUserShape& AUserShape);

  int32_t Cut() const noexcept { return FCut; }
  void SetCut(int32_t AValue);  // limited to half the shorter side
  bool SW() const noexcept { return FSW; }
  bool SE() const noexcept { return FSE; }
  bool NE() const noexcept { return FNE; }
  bool NW() const noexcept { return FNW; }
  void SetCorners(bool SW, bool SE, bool NE, bool NW) noexcept;
  int QtyCorners() const noexcept { return int(FSW) + int(FSE) + int(FNE) + int(FNW); }

  bool SameProperties(const TQelObject& AQelObject) const override;
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  QString ToString() const override;
  QString GetStyleDescr() const override;
  TQelShapeStyleEnum GetShapeStyle() const override;
  int64_t Area() const override;
  std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const override;
  bool ChangeArea(int32_t APercentage) override;
  bool ChangesOnRotation(double ARotation) const override;
  void Mirror(bool AXMirror) override;
  void Rotate90(bool CCW) override;
  void Scale(double AFactor) override;

private:
  int32_t FCut = 0;  // nanometres: corner radius or chamfer leg
  bool FSW = false;
  bool FSE = false;
  bool FNE = false;
  bool FNW = false;
};

// The drawing aperture of plotted data: a width and nothing else.
class TQelShBrush : public TQelShPrimitive {
public:
  using TQelShPrimitive::TQelShPrimitive;
  explicit TQelShBrush(const TQelShBrush& ASource) : TQelShPrimitive(ASource) {}

  TQelShapeStyleEnum GetShapeStyle() const override;
  std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const override;
};

// An owning list of apertures: a layer's aperture and tool table, and the primitives of a user
// shape. Tag is the D-code or tool number.
class TQelListShape : public TQelList {
public:
  TQelShape* GetItem(qsizetype Index) const { return static_cast<TQelShape*>(Items(Index)); }
  TQelShape* Shapes(qsizetype Index) const { return GetItem(Index); }
  TQelShape* Last() const { return GetItem(Count() - 1); }
  TQelShape* GetItemByID(int32_t AID) const {
    return static_cast<TQelShape*>(TQelList::GetItemByID(AID));
  }
  TQelShape* GetItemByName(const QString& AName) const {
    return static_cast<TQelShape*>(TQelList::GetItemByName(AName));
  }
  TQelShape* GetItemByTag(int32_t ATag) const {
    return static_cast<TQelShape*>(TQelList::GetItemByTag(ATag));
  }
  QString Names(qsizetype Index) const { return GetItem(Index)->Name(); }

  // True when no other shape (by ID) meets AShape's bound box; all boxes in their own frames.
  bool IsSeperateFrom(const TQelShape* AShape) const;
  void Mirror(bool AXMirror);
  void Rotate90(bool CCW);
  void Compensate(int32_t Addsize);

  // An equal shape already in the list (the last one) wins and AShape is freed.
  TQelShape* GetOrAddShape(std::unique_ptr<TQelShape> AShape);
  TQelShape* GetScoringTool();
  // The first drill tool with D-code ATag; other shapes of that code are passed over.
  TQelShDrillTool* GetDrillToolByTag(int32_t ATag) const;
  int32_t HighestUsedShapeTag() const;
  int32_t GetMaxWidth() const;
  // -1 without drill tools and primitives; widths below AtLeast are passed over.
  int32_t MinimumWidth(int32_t AtLeast = INT32_MIN) const;
  void SetMinimumWidth(int32_t Value);
  void SortByWidth();
  void SortByToolSize();
  // Each copy's Tag holds its source's ID, so feature copies can find their new shape.
  void CopyListShapeTo(TQelListShape& ADestListShape,
                       float ARotation,
                       bool Mirrored,
                       bool IsContourShapes) const;
  void AddRotatedClones(int32_t AStepID, double ARotation, bool Mirrored);
  int ConvertRectToRounded();
  int ConvertUserShapesToRounded();
};

// A composite aperture: primitives at offsets, each exposed dark (adds) or clear (removes).
class TQelShUserShape : public TQelShape {
public:
  TQelShUserShape();
  explicit TQelShUserShape(const TQelShUserShape& ASource);
  ~TQelShUserShape() override;

  // The copper area, or -1 when unset (the bound box stands in for it).
  int64_t FArea = -1;

  const TQelListShape& Prims() const noexcept { return FPrims; }
  const TQelListPoint& Locs() const noexcept { return FLocs; }
  const TQelBooleans& Exps() const noexcept { return FExps; }
  void SetExps(const TQelBooleans& AExps) { FExps = AExps; }

  void AddExposure(bool AExp);
  // Takes ownership of AShape; a clear primitive is tagged 1.
  qsizetype AddShape(std::unique_ptr<TQelShape> AShape,
                     int32_t OffsetX,
                     int32_t OffsetY,
                     bool ExpOn);
  void AddPasteArray(int32_t PadWidth,
                     int32_t PadHeight,
                     int32_t CornerRad,
                     int32_t Columns,
                     int32_t Rows,
                     int32_t dx,
                     int32_t dy,
                     float Direction,
                     float OrgRotation);
  void AddPasteBowTie(int32_t Width,
                      int32_t Height,
                      int32_t Cut,
                      int32_t CornerRad,
                      float Direction,
                      float OrgRotation);
  void AddPasteHomePlate(int32_t Width,
                         int32_t Height,
                         int32_t Cut,
                         int32_t CornerRad,
                         int32_t Nose,
                         float Direction,
                         float OrgRotation);
  void AddPasteCross(int32_t OrgPadWidth,
                     int32_t OrgPadHeight,
                     int32_t HoleWidth,
                     int32_t spacing,
                     int32_t margin,
                     float Direction,
                     float OrgRotation);

  bool SameProperties(const TQelObject& AQelObject) const override;
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  QString ToString() const override;
  TQelBox CalculateBoundingBox() override;
  QString GetStyleDescr() const override;
  TQelShapeStyleEnum GetShapeStyle() const override;
  int64_t Area() const override;
  std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const override;
  bool ChangeArea(int32_t APercentage) override;
  int32_t MinPadWidth(bool IsNeg) const override;
  void Compensate(int32_t Addsize) override;
  void Mirror(bool AXMirror) override;
  void Rotate(double ARotation) override;
  void Rotate90(bool CCW) override;
  void Scale(double AFactor) override;

private:
  void addOutlineWithCornerDiscs(std::unique_ptr<TQelShape> AOutline, int32_t CornerRad);

  TQelListShape FPrims;
  TQelListPoint FLocs;  // one offset per primitive
  TQelBooleans FExps;   // one exposure per primitive: true dark, false clear
  TQelShapeStyleEnum FShapeStyle = ShsUserShape;
};

enum TQelDrillStyleEnum : uint8_t { DrCarbide, DrExtension, DrFlatNose, DrLaser, DrRouter };

// The tool of a drill or rout layer. An unplated tool is named "NP".
class TQelShDrillTool : public TQelShape {
public:
  TQelShDrillTool(int32_t AWidth, bool Plated);
  TQelShDrillTool(int32_t AWidth,
                  int32_t AOrigWidth,
                  TQelDrillStyleEnum AStyle,
                  int32_t ATolPlus,
                  int32_t ATolMinus,
                  int32_t ADepth);
  explicit TQelShDrillTool(const TQelShDrillTool& ASource);

  int32_t Width() const noexcept { return FWidth; }
  void SetWidth(int32_t Value);  // recalculates the bound box
  int32_t OrigWidth() const noexcept { return FOrigWidth; }
  void SetOrigWidth(int32_t AValue) noexcept { FOrigWidth = AValue; }
  TQelDrillStyleEnum Style() const noexcept { return FStyle; }
  void SetStyle(TQelDrillStyleEnum AValue) noexcept { FStyle = AValue; }
  int32_t TolPlus() const noexcept { return FTolPlus; }
  void SetTolPlus(int32_t AValue) noexcept { FTolPlus = AValue; }
  int32_t TolMinus() const noexcept { return FTolMinus; }
  void SetTolMinus(int32_t AValue) noexcept { FTolMinus = AValue; }
  int32_t Depth() const noexcept { return FDepth; }
  void SetDepth(int32_t AValue) noexcept { FDepth = AValue; }

  bool SameProperties(const TQelObject& AQelObject) const override;
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  QString ToString() const override;
  TQelBox CalculateBoundingBox() override;
  QString GetStyleDescr() const override;
  TQelShapeStyleEnum GetShapeStyle() const override;
  int32_t GetRadius() const override;
  int64_t Area() const override;
  std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const override;
  bool ChangeArea(int32_t APercentage) override;
  bool ChangesOnRotation(double ARotation) const override;
  void Scale(double AFactor) override;

private:
  int32_t FWidth = 0;      // the diameter, nanometres
  int32_t FOrigWidth = 0;  // as the source data gave it
  TQelDrillStyleEnum FStyle = DrCarbide;
  int32_t FTolPlus = 0;   // 0 = none
  int32_t FTolMinus = 0;  // 0 = none
  int32_t FDepth = 0;     // 0 = through
};
