#pragma once

// Drawn features: lines and circular arcs stroked with a brush aperture from Location to
// EndLocation.

#include "board/QelFeature.h"

#include <cstdint>
#include <memory>

class TQelPolyStepItem;

// How two segments relate; the order is fixed.
enum TQelFeSegmentCheckResult : uint8_t {
  scrCovers,
  scrCoveredBy,
  scrOverlapStSt,
  scrOverlapStEn,
  scrOverlapEnSt,
  scrOverlapEnEn,
  scrSeparate,
};

class TQelFeSegment : public TQelFeArt {
public:
  // A brush is required: without one this raises EAssertionFailed ("FShape can not be nil").
  TQelFeSegment(TQelPoint ALocation, TQelPoint AEnd, TQelShape* AShape);

  TQelPoint EndLocation() const noexcept { return FEnd; }
  void SetEndLocation(TQelPoint Value);  // recalculates the bound box

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  TQelBox CalculateBoundingBox() override;
  int64_t Area() const override;
  bool Colocated(const TQelFeature& AFeature, bool CheckShapes) const override;
  TQelPoint ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const override;
  using TQelFeArt::ShortestDistanceTo;
  TQelPoint ShortestDistanceTo(const TQelFeature& AFeature, double& Distance) const override;
  void Mirror(int32_t AOrigin, bool AXMirror) override;
  void Offset(TQelPoint p) override;
  void Rotate(double ARotation) override;
  void Rotate90(bool ccw) override;
  void Scale(double AXFactor, double AYFactor) override;

  virtual TQelFeSegmentCheckResult Check(const TQelFeSegment& ASegment, bool CheckShapes) const;
  virtual double Length() const = 0;
  virtual void ChangeDirection();

  double Angle() const;  // from Location to EndLocation, -180 .. 180 degrees
  bool CutOnBoundBox(const TQelBox& ABoundBox);
  bool IsConnectedWith(const TQelFeSegment& ASegment, int32_t Margin) const;

protected:
  TQelFeSegment(const TQelFeSegment& ASegment) = default;
  void CloneTransform(TQelPoint AOffset, bool Mirrored, float ARotation) override;

  // The width of the stroke: a primitive brush's own width, else its box's.
  int32_t strokeWidth() const;
  // The brush's box at P.
  TQelBox brushBoxAt(TQelPoint P) const;
  // Where the segment meets a box side (P1, P2) on its way out through Outside; QelNoPoint when
  // it does not.
  virtual TQelPoint crossingWithSide(TQelPoint P1, TQelPoint P2, TQelPoint Outside) const = 0;

  TQelPoint FEnd;
};

class TQelFeLine final : public TQelFeSegment {
public:
  using TQelFeSegment::TQelFeSegment;

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  using TQelFeSegment::IntersectsWith;
  bool IntersectsWith(const TQelBox& ABox) const override;
  void GenerateEquivPoly() override;
  std::unique_ptr<TQelFeature> Clone(TQelPoint AOffset,
                                     float ARotation,
                                     bool Mirrored) const override;
  bool IntersectsWith(const TQelFeature& AFeature) const override;
  using TQelFeSegment::ShortestDistanceTo;
  TQelPoint ShortestDistanceTo(TQelPoint APoint, double& Distance) const override;
  TQelFeSegmentCheckResult Check(const TQelFeSegment& ASegment, bool CheckShapes) const override;
  double Length() const override;
  QString ToString() const override;

  bool ParallelToXAxis(int32_t Margin) const;
  bool ParallelToYAxis(int32_t Margin) const;
  // Scales the length by sqrt(1 + APercentage / 100) about the middle; -99 .. 99 only.
  void ChangeArea(int32_t APercentage);
  void WriteToSvg(QByteArray& AOut) const override;

private:
  TQelFeLine(const TQelFeLine& ALine) = default;
  TQelPoint crossingWithSide(TQelPoint P1, TQelPoint P2, TQelPoint Outside) const override;
  // The ends of the stroke's two long edges: S1-E1 on the left, S2-E2 on the right.
  void getSidePoints(TQelPoint& S1, TQelPoint& S2, TQelPoint& E1, TQelPoint& E2) const;
};

class TQelFeArc final : public TQelFeSegment {
public:
  TQelFeArc(
      TQelPoint ALocation, TQelPoint AEnd, TQelPoint ACenter, bool ClockWise, TQelShape* ABrush);
  // From a contour step that starts at ALocation.
  TQelFeArc(TQelPoint ALocation, const TQelPolyStepItem& AStep, TQelShape* ABrush);

  TQelPoint Center() const noexcept { return FCenter; }
  bool ClockWise() const noexcept { return FClockwise; }
  void SetClockWise(bool Value);

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  // Besides both ends, the circle's extremes in the four axis directions the arc passes: a full
  // circle (end on start) or an arc over several quadrants is covered whole. A box of the two ends
  // alone would leave a half circle's bulge outside it, and selection, drawing by box and the
  // layer's extent would then miss copper the arc draws.
  TQelBox CalculateBoundingBox() override;
  using TQelFeSegment::IntersectsWith;
  bool IntersectsWith(const TQelBox& ABox) const override;
  std::unique_ptr<TQelFeature> Clone(TQelPoint AOffset,
                                     float ARotation,
                                     bool Mirrored) const override;
  bool Colocated(const TQelFeature& AFeature, bool CheckShapes) const override;
  bool IntersectsWith(const TQelFeature& AFeature) const override;
  using TQelFeSegment::ShortestDistanceTo;
  TQelPoint ShortestDistanceTo(TQelPoint APoint, double& Distance) const override;
  void Mirror(int32_t AOrigin, bool AXMirror) override;
  void Offset(TQelPoint p) override;
  void Rotate(double ARotation) override;
  void Rotate90(bool ccw) override;
  void Scale(double AXFactor, double AYFactor) override;
  TQelFeSegmentCheckResult Check(const TQelFeSegment& ASegment, bool CheckShapes) const override;
  double Length() const override;
  void ChangeDirection() override;
  void WriteToSvg(QByteArray& AOut) const override;
  QString ToString() const override;

  float CentralAngle() const;  // clockwise (-360, 0], counter-clockwise [0, 360)
  double Radius() const;       // the mean of both ends' distances from the centre
  TQuadrant QuadrantCenterToLocation() const;
  TQuadrant QuadrantCenterToEnd() const;
  float QuadrantLimit(TQuadrant Quadrants) const;

protected:
  void CloneTransform(TQelPoint AOffset, bool Mirrored, float ARotation) override;

private:
  TQelFeArc(const TQelFeArc& AArc) = default;
  TQelPoint crossingWithSide(TQelPoint P1, TQelPoint P2, TQelPoint Outside) const override;
  // The angle swept from Location, in degrees along the arc's direction; 360 for a full circle.
  double sweep() const;
  // Whether P's direction from the centre lies on the arc, more than Margin degrees inside.
  bool directionOnArc(double AngleDeg, double Margin) const;

  TQelPoint FCenter;
  bool FClockwise = false;
};
