#pragma once

// Rout slots and contours: a path of line and arc steps that a rout or drill tool follows. The
// name tells the roles apart: "Outer" (a board or panel outline, routed outside), "Inner" (a
// cut-out, routed inside), "SlotPlated", "SlotUnPlated" and "Scoring".

#include "board/QelFeature.h"
#include "geometry/QelBasePolygon.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TQelFeSegment;
class TQelFeTabItem;
class TQelLayerItem;
class TQelListFeature;
class TQelShDrillTool;

class TQelFeSlotItem final : public TQelFeMech {
public:
  // An empty path at ALocation.
  TQelFeSlotItem(TQelPoint ALocation, TQelShape* ADrillTool, bool Plating);
  // The polygon's steps, copied.
  TQelFeSlotItem(const TQelPolygon& APolygon, TQelShape* ADrillTool, bool Plating);
  // The box outline with panel corners; a box without extent raises EAssertionFailed. CornerSize
  // is not used: the corners carry their size.
  TQelFeSlotItem(const TQelBox& ABoundBox,
                 TQelShape* ADrillTool,
                 const TQelPanelCorners& ACorners,
                 bool Plating,
                 int32_t CornerSize);
  TQelFeSlotItem(const TQelBox& ABoundBox, TQelShape* ADrillTool);  // square corners, plated
  // Closed on the list's last end; an empty list raises EAssertionFailed. Unplated.
  TQelFeSlotItem(const TQelListPolyStep& AListPolyStep, TQelShape* ADrillTool);
  // A slot or contour from the run of drawn features starting at StartIndex of a route layer's
  // first set (AFeatures): the start feature's tag is the number of features that follow it,
  // its aperture's tag the rout code. ADrillTool may get a new width; AProfile, when given,
  // receives the outline of an "Outer" contour before its offset.
  TQelFeSlotItem(const TQelList& AFeatures,
                 qsizetype StartIndex,
                 TQelShDrillTool* ADrillTool,
                 TQelListPolyStep* AProfile);
  // The same from the layer's first set; a layer without sets raises EAssertionFailed.
  TQelFeSlotItem(const TQelLayerItem& ALayerItem,
                 qsizetype StartIndex,
                 TQelShDrillTool* ADrillTool,
                 TQelListPolyStep* AProfile);
  ~TQelFeSlotItem() override;

  TQelListPolyStep& Segments() noexcept { return *FSegments; }
  const TQelListPolyStep& Segments() const noexcept { return *FSegments; }
  bool OriginallyClosed() const noexcept { return FOriginallyClosed; }
  void SetOriginallyClosed(bool Value) noexcept { FOriginallyClosed = Value; }
  bool IsClockwise() { return GetIsClockwise(); }
  void SetIsClockwise(bool Value) noexcept { FIsClockwise = Value; }
  // The start point without recalculating the bound box: for passes that rebuild the path.
  void setStart(TQelPoint P) noexcept { FLocation = P; }

  // Path queries.
  bool IsValidSlot() const { return FSegments->Count() > 0; }
  bool IsValidPolygon(int32_t ClosedMarginX, int32_t ClosedMarginY) const;
  bool GetIsClockwise();
  bool GetIsRectangular() const;
  // The last step's end; QelNoPoint for an empty path.
  TQelPoint GetEndLocation() const;
  TQelPoint GetPreviousEndLocation(qsizetype AIndex) const;
  double DistanceToPrevious(qsizetype AIndex) const;
  double Length() const;
  int32_t RouteWidth() const;
  qsizetype GetIndexOfClosestEdgeTo(TQelPoint ALocation,
                                    TQelPoint& ClosestPoint,
                                    double& Distance) const;
  bool PointOnSegment(TQelPoint APoint, qsizetype AIndex) const;
  std::unique_ptr<TQelPolygon> ToPolygon() const;

  // Path edits.
  qsizetype AddSegment(std::unique_ptr<TQelPolyStepItem> APolyStepItem);
  // Joins a drawn line or arc to either end of the path; -1 when it meets neither within Margin.
  qsizetype AddSegment(const TQelFeature& AFeSegmentItem, int32_t Margin);
  void AddBoundBox(const TQelBox& ABoundBox, const TQelPanelCorners& ACorners);
  void RemoveSmallSegments(int32_t ALimit);
  void ReverseDirection();
  void ConvertLinesToArcs();
  void TagScoringProtection(bool SkipScoringProtectionX, bool SkipScoringProtectionY);
  // The path as separate lines and arcs of ABrush, the first tagged with the count - 1 so that
  // the run reads back as one route. The layer's own form looks the brush up in its shapes.
  std::vector<std::unique_ptr<TQelFeature>> SegmentFeatures(TQelShape* ABrush) const;
  // SegmentFeatures into the layer, with the layer's shape of the tool's tag as brush, or a new
  // round one of the tool's width under that tag.
  void CloneToSegments(TQelLayerItem& ALayer) const;
  bool CoversFeature(const TQelFeature& AFeature) const;

  // Contour processing.
  QString Compensate(bool inside);
  bool OffsetValid(int32_t AOffset);
  bool OffsetValid(int32_t AOffset, const TQelListPolyStep& AOriginal);
  // Loops split off as new slots (the list owns them), or null.
  std::unique_ptr<TQelListFeature> SplitSelfIntersectingPolygon();
  std::unique_ptr<TQelFeSlotItem> SplitAlongBoundBox(
      const TQelBox& ABoundBox, bool SplitW, bool SplitS, bool SplitE, bool SplitN);
  // OverlapTab receives a tab for the part of an arc gap beyond its step; the caller owns it and
  // its shape (OverlapShape).
  std::unique_ptr<TQelFeSlotItem> SplitOnTab(const TQelFeTabItem& ATab,
                                             TQelPoint AOffset,
                                             std::unique_ptr<TQelFeTabItem>& OverlapTab,
                                             std::unique_ptr<TQelShape>& OverlapShape);

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  TQelBox CalculateBoundingBox() override;
  using TQelFeMech::IntersectsWith;
  bool IntersectsWith(const TQelBox& ABox) const override;
  int64_t Area() const override;
  std::unique_ptr<TQelFeature> Clone(TQelPoint AOffset,
                                     float ARotation,
                                     bool Mirrored) const override;
  bool Colocated(const TQelFeature& AFeature, bool CheckShapes) const override;
  TQelPoint ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const override;
  using TQelFeMech::ShortestDistanceTo;
  TQelPoint ShortestDistanceTo(TQelPoint APoint, double& Distance) const override;
  void Mirror(int32_t AOrigin, bool AXMirror) override;
  void Offset(TQelPoint p) override;
  void Rotate(double ARotation) override;
  void Rotate90(bool ccw) override;
  void Scale(double AXFactor, double AYFactor) override;
  void WriteToSvg(QByteArray& AOut) const override;
  void WriteToSvgContour(QByteArray& AOut) const;
  QString ToString() const override;

private:
  void refreshClosed();                // OriginallyClosed and, when closed, the direction
  void cleanSteps();                   // arcs fitted, split lines merged, tiny steps dropped
  void rotateStart(qsizetype ACount);  // the first step moved to the end ACount times
  // Moves steps AFrom .. end into a new slot starting at AStart.
  std::unique_ptr<TQelFeSlotItem> takeTail(qsizetype AFrom, TQelPoint AStart);
  void svgLines(QByteArray& AOut, QByteArrayView AHead) const;

  bool FOriginallyClosed = false;
  bool FIsClockwise = false;
  std::unique_ptr<TQelListPolyStep> FSegments;
};
