#pragma once

// The base of every feature of a layer: location, aperture reference and the texts every feature
// carries, with the transformations and measures the concrete kinds share.

#include "geometry/QelBase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QIODevice;
class TQelObjectVisitor;
class TQelShape;

// The clearance of two features that were not measured against each other.
inline constexpr double QelNoDistance = 2147483647.0;

class TQelFeature : public TQelItem {
public:
  // AShape belongs to the layer's shape table and may be null (regions, components).
  TQelFeature(TQelPoint ALocation, TQelShape* AShape);
  ~TQelFeature() override;
  TQelFeature& operator=(const TQelFeature&) = delete;

  TQelPoint Location() const noexcept { return FLocation; }
  void SetLocation(TQelPoint Value);  // recalculates the bound box
  TQelShape* Shape() const noexcept { return FShape; }
  // Readers resolve the reference after the record; the bound box is the caller's to refresh.
  void SetShape(TQelShape* AShape) noexcept { FShape = AShape; }

  const QString& Attr() const noexcept;
  const QString& Des() const noexcept;
  const QString& NetName() const noexcept;
  const QString& PinName() const noexcept;
  const QString& PinNr() const noexcept;
  void SetAttr(const QString& Value);
  void SetDes(const QString& Value);
  void SetNetName(const QString& Value);
  void SetPinName(const QString& Value);
  void SetPinNr(const QString& Value);

  // Slots 1 to 6.
  bool SameProperties(const TQelObject& AQelObject) const override;
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  TQelBox CalculateBoundingBox() override;
  using TQelItem::IntersectsWith;

  // Slots 8 to 20 (slot 7, CloneTransform, is protected).
  virtual int64_t Area() const;
  // The base raises EAssertionFailed: only concrete kinds are cloned. The copy shares the shape.
  virtual std::unique_ptr<TQelFeature> Clone(TQelPoint AOffset,
                                             float ARotation,
                                             bool Mirrored) const;
  virtual bool Colocated(const TQelFeature& AFeature, bool CheckShapes) const;
  virtual TQelPoint ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const;
  virtual bool IntersectsWith(const TQelFeature& AFeature) const;
  virtual TQelPoint ShortestDistanceTo(TQelPoint APoint, double& Distance) const;
  // Clearance to a rout slot only: anything else gives QelNoDistance and QelNoPoint.
  virtual TQelPoint ShortestDistanceTo(const TQelFeature& AFeature, double& Distance) const;
  virtual void Mirror(int32_t AOrigin, bool AXMirror);
  virtual void Offset(TQelPoint p);
  virtual void Rotate(double ARotation);
  virtual void Rotate90(bool ccw);
  virtual void Scale(double AXFactor, double AYFactor);
  virtual void WriteToSvg(QByteArray& AOut) const;

  QString ToString() const override;

protected:
  TQelFeature(const TQelFeature& AFeature);  // a fresh ID; the same shape object
  // Rotates the location and the bound box about (0, 0), then moves both; Mirrored is for the
  // kinds that honour it. The box is not recalculated from the shape, which a clone's owner
  // usually swaps for a rotated copy afterwards.
  virtual void CloneTransform(TQelPoint AOffset, bool Mirrored, float ARotation);

  // Half the stroke or tool width: half the width of the shape's bound box (0 without shape).
  int32_t halfShapeWidth() const;
  // Width div 2 of a round basic aperture (its radius), or -1 for any other shape or none.
  int32_t roundShapeRadius() const;

  TQelPoint FLocation;
  TQelShape* FShape = nullptr;  // owned by the layer's shape table

private:
  struct Texts;
  Texts& texts();
  // Most features carry no texts at all: they share no storage until one is set, which keeps a
  // board of millions of pads small.
  std::unique_ptr<Texts> fTexts;
};

// Artwork features: pads, paths and segments.
class TQelFeArt : public TQelFeature {
public:
  using TQelFeature::TQelFeature;

protected:
  TQelFeArt(const TQelFeArt& AFeature) = default;
};

// Region features.
class TQelFePath : public TQelFeArt {
public:
  using TQelFeArt::TQelFeArt;

protected:
  TQelFePath(const TQelFePath& AFeature) = default;
};

// Mechanical features: drilled holes and rout slots, with a drill or rout tool as shape.
class TQelFeMech : public TQelFeature {
public:
  TQelFeMech(TQelPoint ALocation, TQelShape* ADrillTool, bool APlating);

  bool Plating() const noexcept { return FPlating; }
  void SetPlating(bool Value) noexcept { FPlating = Value; }

  void WriteToStream(QIODevice& AStream) const override;

protected:
  TQelFeMech(const TQelFeMech& AFeature) = default;

  bool FPlating = false;
};
