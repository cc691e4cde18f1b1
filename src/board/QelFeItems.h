#pragma once

// Features that stand at one point or cover one area: flashed pads, filled regions and drilled
// holes.

#include "board/QelFeature.h"

#include <QString>

#include <cstdint>
#include <memory>

class TQelPolygonAdv;
class TQelPolyStepItem;

// A flashed aperture.
class TQelFePadItem final : public TQelFeArt {
public:
  using TQelFeArt::TQelFeArt;

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  int64_t Area() const override;
  std::unique_ptr<TQelFeature> Clone(TQelPoint AOffset,
                                     float ARotation,
                                     bool Mirrored) const override;
  bool Colocated(const TQelFeature& AFeature, bool CheckShapes) const override;
  using TQelFeArt::IntersectsWith;
  // Beyond the boxes, a turned rectangle meets a round feature only where the circle crosses
  // its outline.
  bool IntersectsWith(const TQelFeature& AFeature) const override;
  void WriteToSvg(QByteArray& AOut) const override;

private:
  TQelFePadItem(const TQelFePadItem& APad) = default;
};

// A filled outline with cut-outs; it has no shape and its location is the outline's start.
class TQelFePolygonItem final : public TQelFePath {
public:
  explicit TQelFePolygonItem(std::unique_ptr<TQelPolygonAdv> APolygonAdv);
  explicit TQelFePolygonItem(TQelPoint ALocation);  // an outline with no steps yet
  ~TQelFePolygonItem() override;

  TQelPolygonAdv& Polygon() noexcept { return *FPolygon; }
  const TQelPolygonAdv& Polygon() const noexcept { return *FPolygon; }
  const QString& Purpose() const noexcept { return FPurpose; }
  void SetPurpose(const QString& Value) { FPurpose = Value; }
  // Features held captive by the region: a TQelListFeature when set, null until then.
  TQelList* Captives() const noexcept { return FCaptives.get(); }
  void SetCaptives(std::unique_ptr<TQelList> AList) { FCaptives = std::move(AList); }

  qsizetype AddSegmentToOuter(std::unique_ptr<TQelPolyStepItem> APolyStepItem);
  bool IsValid(int32_t ClosedMarginX, int32_t ClosedMarginY) const;
  void ChangeArea(int32_t APercentage);                 // -99 .. 99; Location stays
  void ScaleInPlace(double AXFactor, double AYFactor);  // about the centre of the bound box

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  TQelBox CalculateBoundingBox() override;
  using TQelFePath::IntersectsWith;
  // The box's edges cross or touch the outer contour; a box wholly inside or around it does not.
  bool IntersectsWith(const TQelBox& ABox) const override;
  int64_t Area() const override;
  // Turns the outline about (0, 0), then moves it; Mirrored goes to the outline's steps.
  std::unique_ptr<TQelFeature> Clone(TQelPoint AOffset,
                                     float ARotation,
                                     bool Mirrored) const override;
  bool Colocated(const TQelFeature& AFeature, bool CheckShapes) const override;  // never
  TQelPoint ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const override;
  bool IntersectsWith(const TQelFeature& AFeature) const override;
  TQelPoint ShortestDistanceTo(TQelPoint APoint, double& Distance) const override;
  TQelPoint ShortestDistanceTo(const TQelFeature& AFeature, double& Distance) const override;
  void Mirror(int32_t AOrigin, bool AXMirror) override;
  void Offset(TQelPoint p) override;
  void Rotate(double ARotation) override;
  void Rotate90(bool ccw) override;
  void Scale(double AXFactor, double AYFactor) override;
  // The outer contour only: cut-outs are not drawn.
  void WriteToSvg(QByteArray& AOut) const override;
  QString ToString() const override;

private:
  std::unique_ptr<TQelPolygonAdv> FPolygon;
  std::unique_ptr<TQelList> FCaptives;  // not streamed
  QString FPurpose;                     // the X2 aperture function
};

// A drilled hole; its shape is the drill tool.
class TQelFeHoleItem final : public TQelFeMech {
public:
  using TQelFeMech::TQelFeMech;

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  int64_t Area() const override;
  std::unique_ptr<TQelFeature> Clone(TQelPoint AOffset,
                                     float ARotation,
                                     bool Mirrored) const override;
  bool Colocated(const TQelFeature& AFeature,
                 bool CheckShapes) const override;  // plating not compared
  void WriteToSvg(QByteArray& AOut) const override;
  QString ToString() const override;

private:
  TQelFeHoleItem(const TQelFeHoleItem& AHole) = default;
};
