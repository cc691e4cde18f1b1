/*
 * Describes an outline as a chain of steps that each store only their end, so any work on one step
 * needs its start from the step before. A TQelPolygon adds the start point to a TQelListPolyStep,
 * a TQelPolygonAdv owns one outer polygon plus a list of cut-outs, and a TQelShPolygonShape wraps
 * such a region behind the TQelShape interface. Most geometry sits in the step list, and the upper
 * levels offer operations of the same names for the contour, region or aperture they own.
 * Ownership runs strictly downwards through unique_ptr members, and the accessors dereference
 * these without a check. Some conversions change the contour they are called on, and those methods
 * are not const.
 */
#pragma once

// Contours of the board model: steps, step lists, polygons, regions with cut-outs and the polygon
// aperture. Part of the geometry unit; QelBase.h holds the points, boxes and the model root.

#include "geometry/QelBase.h"
#include "geometry/QelObjectVisitor.h"  // TQelShape, TQelShapeEnum

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// WriteToStream takes the device by reference only, so a declaration is enough here and the Qt
// header stays out of every file that includes this one.
class QIODevice;

// psLine is the one kind that is not an arc: IsArc() tests for "not psLine", so a kind added to
// this list would count as an arc at once.
enum TQelPolyStepType : uint8_t { psLine, psCCWArc, psCWArc };

// One step of a contour: a line or an arc from the end of the step before to EndLocation.
class TQelPolyStepItem final : public TQelObject {
public:
  TQelPolyStepItem(TQelPoint AEnd, TQelPoint ACenter, TQelPolyStepType APolyStepType);
  explicit TQelPolyStepItem(TQelPoint AEnd);
  TQelPolyStepItem(const TQelPolyStepItem& APolyStepItem);  // a fresh ID

  // Both points are public and can change without the step or its list noticing. Moving an end
  // also moves the start of the next step, because no step stores its own start.
  TQelPoint EndLocation;
  TQelPoint Center;  // (0, 0) for a line

  TQelPolyStepType PolyStepType() const noexcept { return fPolyStepType; }
  // A line forgets its centre; an arc kind keeps whatever centre is set.
  void SetPolyStepType(TQelPolyStepType AType);
  bool IsArc() const noexcept { return fPolyStepType != psLine; }

  std::unique_ptr<TQelPolyStepItem> Clone(TQelPoint AOffset, float ARotation, bool Mirrored) const;
  void Mirror(int32_t AOrigin, bool AXMirror);
  void Move(double ALength, TQelPoint ADirection);
  void Offset(TQelPoint p);
  void Rotate(double ARotation, TQelPoint AOrigin);
  // A quarter turn about the origin takes (3, 1) to (-1, 3) counter-clockwise, with y pointing up.
  // It needs no sine or cosine, so whole coordinates stay whole, which an angle given to Rotate
  // cannot promise.
  void Rotate90(bool ccw);
  void Scale(double AXFactor, double AYFactor);
  void ChangeDirection();

  // Check IsArc() before calculating with the result. In a search for the smallest radius the -1
  // of a line would beat every real arc.
  double Radius() const;  // -1 for a line
  double AngleFromCenter() const;
  // StartPoint must be the end of the step before, or the polygon's Start for step 0. The step
  // cannot check it, and another point describes a different line or arc.
  double AngleOfEntry(TQelPoint StartPoint) const;
  double AngleOfExit(TQelPoint StartPoint) const;
  float CentralAngle(TQelPoint StartPoint) const;
  TQuadrant QuadrantFromCenter() const;
  float QuadrantLimit(TQuadrant Quadrants) const;
  // The squared distance saves a root when candidates are compared: a gap of 3 in x and 4 in y
  // gives 25, not 5. It needs 64 bits, since a gap of 50,000 along one axis already squares to
  // 2,500,000,000, above the int32_t limit of 2,147,483,647.
  TQelPoint ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const;
  // Both segments need their start handed in: StartThis belongs to this step, StartSegment to
  // Segment.
  TQelPoint Intersection(TQelPoint StartThis, TQelPoint StartSegment, const TQelPolyStepItem& Segment) const;
  QString AsText() const;

  bool SameProperties(const TQelObject& AQelObject) const override;
  void WriteToStream(QIODevice& AStream) const override;

private:
  // Private, unlike the two points, so that a change of kind has to pass through SetPolyStepType
  // and its rule for the centre.
  TQelPolyStepType fPolyStepType = psLine;
};

// Declared ahead because TQelPolygon returns a list of polygons from its splitting, while that
// list in turn needs the complete TQelPolygon for its casts.
class TQelListPolygon;

// The steps of one contour. Read as closed, step 0 starts at the end of the last step.
class TQelListPolyStep : public TQelList {
public:
  TQelListPolyStep() = default;

  // The cast is not checked, so nothing but TQelPolyStepItem objects may be put in this list. A
  // const list still hands out steps that can be modified.
  TQelPolyStepItem* GetItem(qsizetype Index) const { return static_cast<TQelPolyStepItem*>(Items(Index)); }
  TQelPolyStepItem* PolySteps(qsizetype Index) const { return GetItem(Index); }
  TQelPolyStepItem* GetItemByID(int32_t AID) const;
  TQelPolyStepItem* GetItemByName(const QString& AName) const;
  TQelPolyStepItem* GetItemByTag(int32_t ATag) const;
  TQelPolyStepItem* First() const { return GetItem(0); }
  // On an empty list this asks for index -1, so test Count() first.
  TQelPolyStepItem* Last() const { return GetItem(Count() - 1); }
  TQelPolyStepItem* GetItemNext(qsizetype Index) const;  // an empty list raises EZeroDivide
  // The neighbours wrap around the closed contour: of four steps, the one after 3 is 0 and the one
  // before 0 is 3.
  TQelPolyStepItem* GetItemPrevious(qsizetype Index) const;
  TQelPolyStepItem* PolyStepsNext(qsizetype Index) const { return GetItemNext(Index); }
  TQelPolyStepItem* PolyStepsPrevious(qsizetype Index) const { return GetItemPrevious(Index); }
  TQelPolyStepItem* AddLine(TQelPoint AEnd);
  TQelPolyStepItem* AddArc(TQelPoint AEnd, TQelPoint ACenter, TQelPolyStepType AType);
  // Looks at the number of steps alone, not at closure or area. Three lines pass, while a full
  // circle made of two arcs gives false.
  bool IsValidPolygon() const { return Count() > 2; }

  std::unique_ptr<TQelListPolyStep> Clone(TQelPoint AOffset, float ARotation, bool Mirrored) const;
  void Mirror(int32_t AOrigin, bool AXMirror);
  void Offset(TQelPoint p);
  void MoveSegments(double ALength, TQelPoint ADirection);
  void Rotate(double ARotation);
  void Rotate90(bool ccw);
  void Scale(double AXFactor, double AYFactor);

  // Measures.
  TQelBox BoundBox() const;
  double DistanceToPrevious(qsizetype AIndex, TQelPoint PreviousLoc) const;
  // One arc turns into several steps, so Count() changes and step indexes taken before the call no
  // longer fit.
  void ConvertArcsToLines(int NumbOfSegments, int MinArcLength);
  int64_t Area() const;
  // The sign of the area carries the direction, which is why Area() must not be made absolute. A
  // contour of area 0 has no direction and reads as not clockwise. The area is worked out again on
  // each call, so keep the result when a loop needs it.
  bool GetIsClockWise() const { return Area() < 0; }
  TQelPoint Centroid() const;  // a contour of area 0 raises EZeroDivide
  qsizetype Colocated(TQelPoint APoint) const;
  TQelPoint ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const;
  // AStartLoc is there for the edge at index 0, which has no earlier step to begin from when the
  // contour is not read as closed. The distance is the return value and the nearest point comes
  // back through ClosestPoint.
  double GetEdgeDistanceToPoint(qsizetype AEdgeIndex, TQelPoint AStartLoc, TQelPoint APoint,
                                TQelPoint& ClosestPoint) const;
  qsizetype GetIndexOfClosestEdgeToPoint(TQelPoint AStartLoc, TQelPoint APoint, TQelPoint& ClosestPoint,
                                         double& Distance) const;
  qsizetype GetIndexOfClosestEdgeToSegmentList(TQelPoint AStartLoc, const TQelListPolyStep& ASegmentList,
                                               TQelPoint& ClosestPoint, double& Distance) const;
  double AngleToNext(qsizetype Index) const;
  double AngleToPrev(qsizetype Index) const;
  void AddBoundBox(const TQelBox& ABoundBox, const TQelPanelCorners& ACorners);
  // A caller that still needs the arcs afterwards has to convert a Clone instead.
  TQelClipperPath AsClipper();  // flattens the list's own arcs first
  // A Clipper path holds plain vertices, so arcs flattened on the way out do not return as arcs;
  // ConvertLinesToArcs is the pass that fits them again.
  void FromClipper(const TQelClipperPath& APath, bool Closed);

  // Offsetting and clean-up.
  QString Offset(int32_t AOffset, bool KeepSmall);
  void FitInBoundBox(const TQelBox& ABoundBox);
  void FixRadiusMissMatch();
  void SplitMultiQuadrantArcs();
  // Takes the start of step 0 from the caller, for a contour whose first step does not begin at
  // the end of its last one.
  void SplitMultiQuadrantArcs(TQelPoint AStartLoc);
  void RemoveSmallSegments(int32_t ALimit);
  void MergeSplittedLines();

  // Arc fitting and splitting.
  void ConvertLinesToArcs(bool IsValidPolygon);
  std::unique_ptr<TQelListPolyStep> SplitSelfIntersectingPolygon();

  // Hit tests.
  // The inside test reads every step on every call: the steps are public and may change between
  // calls, so the list keeps nothing. A caller asking many points of an unchanged contour builds
  // a ContourHitTest (geometry/ContourHitTest.h) once instead; it gives the same answers.
  bool PointInPolygon(TQelPoint APoint) const;
  bool PointInPolygon(TQelPoint APoint, bool& Touch) const;
  bool PointOnSegment(TQelPoint APoint, qsizetype AIndex, TQelPoint StartPoint, int32_t HitMargin) const;
  bool PointOnSegment(TQelPoint APoint) const;
  bool SegmentIntersects(TQelPoint P1, TQelPoint P2, TQelPoint Center, TQelPolyStepType SegmType,
                         int32_t Margin) const;
  // The step brings its own end, centre and kind, so only its start has to be added.
  bool SegmentIntersects(TQelPoint AStart, const TQelPolyStepItem& APolyStep) const;
  bool SegmentListIntersects(const TQelListPolyStep& ASegmentList) const;
  bool SegmentListIntersectsBoxAtEndPoints(const TQelListPolyStep& ASegmentList, int32_t ABoxSize) const;
  bool CircleIntersects(TQelPoint ACenter, double ARadius) const;
  bool BoxIntersects(const TQelBox& ABox) const;
  bool BoxInsidePolygon(const TQelBox& ABox) const;
  bool IsOuterCorner(qsizetype AIndex, const TQelListPolyStep& Original) const;
  TQelPolyStepItem* SmallestRadius(bool CheckCenter, bool CenterInside) const;
  bool GetIsRectangular() const;
  // Not const, unlike GetIsRectangular, so it cannot be called through the const form of
  // Segments().
  bool GetIsRectangularRounded(qsizetype& LineIndex, TQelShapeEnum& ShapeType);

  // The steps taken out of the list and put back, for passes that restructure the whole list.
  std::vector<std::unique_ptr<TQelPolyStepItem>> takeAllSteps();
  void putAllSteps(std::vector<std::unique_ptr<TQelPolyStepItem>>& steps);

private:
  // With steps ending at A, B and C, step 0 starts at C, step 1 at A and step 2 at B. A polygon's
  // Start is unknown here, so the answer for step 0 matches it only if the contour is closed.
  TQelPoint startOf(qsizetype AIndex) const;  // the end of the step before, wrapping
};

// A contour with its start point.
class TQelPolygon : public TQelObject {
public:
  // A polygon cannot be copied or moved, because it holds unique_ptr members and declares a
  // destructor. Use Clone for a second one, or SwapSegments to pass the steps on.
  TQelPolygon();
  explicit TQelPolygon(TQelPoint AStart);
  explicit TQelPolygon(const TQelClipperPath& APath);
  ~TQelPolygon() override;

  static std::unique_ptr<TQelPolygon> CreateCircle(TQelPoint Offset, int32_t Radius);
  static std::unique_ptr<TQelPolygon> CreateCircle(int32_t Radius);
  static std::unique_ptr<TQelPolygon> CreateOval(TQelPoint Offset, int32_t Width, int32_t Height, double Rotation);
  static std::unique_ptr<TQelPolygon> CreateOval(int32_t Width, int32_t Height, double Rotation);
  static std::unique_ptr<TQelPolygon> CreateRectangle(const TQelBox& B);
  static std::unique_ptr<TQelPolygon> CreateRectangle(const TQelBox& B, const TQelPanelCorners& ACorners);
  static std::unique_ptr<TQelPolygon> CreateRectangle(TQelPoint Offset, int32_t Width, int32_t Height);
  static std::unique_ptr<TQelPolygon> CreateRectangle(int32_t Width, int32_t Height);
  static std::unique_ptr<TQelPolygon> CreateRegularPolygon(TQelPoint Offset, double Radius, int Sides,
                                                           double Rotation);
  static std::unique_ptr<TQelPolygon> CreateRegularPolygon(double Radius, int Sides, double Rotation);
  static std::unique_ptr<TQelPolygon> CreatePasteBowTie(int32_t Width, int32_t Height, int32_t Cut,
                                                        int32_t CornerRad, float Direction, float OrgRotation,
                                                        int32_t Dummy);
  static std::unique_ptr<TQelPolygon> CreatePasteCrossPolygon1(int32_t OrgPadWidth, int32_t OrgPadHeight,
                                                               int32_t CrossWidth, int32_t PlusWidth);
  static std::unique_ptr<TQelPolygon> CreatePasteCrossPolygon2(int32_t OrgPadWidth, int32_t OrgPadHeight,
                                                               int32_t CrossWidth, int32_t PlusWidth,
                                                               int32_t Dummy);
  static std::unique_ptr<TQelPolygon> CreatePasteHomePlate(int32_t Width, int32_t Height, int32_t Cut,
                                                           int32_t CornerRad, int32_t Nose, float Direction,
                                                           float OrgRotation);

  // Kept apart from the steps, so whoever changes the last end must keep the two in line. Start
  // (0, 0) with ends (10, 0), (10, 10) and (0, 0) is a closed triangle of three steps.
  TQelPoint Start;
  TQelListPolyStep& Segments() noexcept { return *fSegments; }
  const TQelListPolyStep& Segments() const noexcept { return *fSegments; }
  TQelPoint EndPoint() const;

  // The polygon takes the step over, and the caller's pointer is empty after the move. Reach the
  // step through Segments() from then on.
  qsizetype AddSegment(std::unique_ptr<TQelPolyStepItem> APolyStepItem);
  TQelClipperPath AsClipper();  // flattens the polygon's own arcs
  TQelBox CalculateBoundingBox() const;
  // Start plays no part: the list reads itself as closed. A contour of area 0 raises here too, so
  // check the area first where flat outlines can occur.
  TQelPoint Centroid() const { return fSegments->Centroid(); }
  void Clear();
  std::unique_ptr<TQelPolygon> Clone(TQelPoint AOffset, float ARotation, bool Mirrored) const;
  TQelPoint ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const;
  void Compensate(int32_t Addsize, bool KeepSmall);
  qsizetype GetIndexOfClosestEdgeTo(TQelPoint ALocation, TQelPoint& ClosestPoint, double& Distance) const;
  qsizetype GetIndexOfClosestEdgeToSegmentList(const TQelListPolyStep& ASegmentList, TQelPoint& ClosestPoint,
                                               double& Distance) const;
  TQelPoint GetStartLocation(qsizetype Index) const;
  bool HasVertexInsidePolygon(const TQelPolygon& P) const;
  bool IsInsideQelBox(const TQelBox& B) const;
  // Touch is passed by value and so is a setting made by the caller, unlike the Touch that
  // PointInPolygon hands back.
  bool IsInsidePolygon(const TQelPolygon& P, bool Touch) const;
  // The margins are given per axis, so the gap between the last end and Start is judged in x and
  // in y, not as one distance.
  bool IsValid(int32_t ClosedMarginX, int32_t ClosedMarginY) const;
  void Mirror(int32_t AOrigin, bool AXMirror);
  void Move(double ALength, TQelPoint ADirection);
  void Offset(TQelPoint p);
  void Rotate(double ARotation);
  void Rotate90(bool ccw);
  void Scale(double AXFactor, double AYFactor);
  void ChangeArea(int32_t APercentage);
  // Turning the list around is not enough, as steps store ends. Start A with ends B and C becomes
  // Start C with ends B and A, and an arc has to change between psCCWArc and psCWArc to keep its
  // bulge.
  void ReverseDirection();
  std::unique_ptr<TQelListPolygon> SplitSelfIntersectingPolygon();
  // Exchanges the two step lists (the polygons' splitting and callers that rebuild contours).
  void SwapSegments(TQelPolygon& AOther) noexcept { fSegments.swap(AOther.fSegments); }

  bool SameProperties(const TQelObject& AQelObject) const override;
  // Polygon, region and aperture each override this but the step does not, so a visitor interested
  // in single steps walks Segments() from here.
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;

private:
  // Must not be null, since Segments() and Centroid() dereference it directly.
  std::unique_ptr<TQelListPolyStep> fSegments;
  std::unique_ptr<TQelPolygon> FNext;  // never set to anything but null; kept for the stream's sake
};

class TQelListPolygon : public TQelList {
public:
  // An unchecked cast as in the step list: only TQelPolygon objects belong in here.
  TQelPolygon* GetItem(qsizetype Index) const { return static_cast<TQelPolygon*>(Items(Index)); }
  TQelPolygon* Polygons(qsizetype Index) const { return GetItem(Index); }
  TQelPolygon* GetItemByID(int32_t AID) const;
  TQelPolygon* GetItemByName(const QString& AName) const;
  TQelPolygon* GetItemByTag(int32_t ATag) const;
  TQelPolygon* Last() const { return GetItem(Count() - 1); }

  int64_t Area() const;
  // Two results: the polygon is returned and its area comes back through AArea.
  TQelPolygon* LargestArea(int64_t& AArea) const;
  void ChangeArea(int32_t APercentage);
  TQelPoint ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const;
  int DeleteInsideSelection(const TQelBox& ASelection, const QString& AName);
  void Mirror(int32_t AOrigin, bool AXMirror);
  void Move(double ALength, TQelPoint ADirection);
  void Offset(TQelPoint p);
  void Rotate(double ARotation);
  void Rotate90(bool ccw);
  void Scale(double AXFactor, double AYFactor);
};

// A region: an outer contour with cut-outs.
class TQelPolygonAdv : public TQelObject {
public:
  TQelPolygonAdv();
  explicit TQelPolygonAdv(TQelPoint AStart);
  // Takes the contour over. It has to be a real one, because Outer() and CalculateBoundingBox()
  // dereference it without a test.
  explicit TQelPolygonAdv(std::unique_ptr<TQelPolygon> AOuter);
  ~TQelPolygonAdv() override;

  static std::unique_ptr<TQelPolygonAdv> CreateOuterCircle(int32_t Radius);
  static std::unique_ptr<TQelPolygonAdv> CreateOuterOval(int32_t Width, int32_t Height, double Rotation);
  static std::unique_ptr<TQelPolygonAdv> CreateOuterRectangle(int32_t Width, int32_t Height);
  static std::unique_ptr<TQelPolygonAdv> CreateOuterRectangle(const TQelBox& B, const TQelPanelCorners& ACorners);
  static std::unique_ptr<TQelPolygonAdv> CreateOuterRegularPolygon(double Radius, int Sides, double Rotation);

  TQelPolygon& Outer() noexcept { return *fOuter; }
  const TQelPolygon& Outer() const noexcept { return *fOuter; }
  TQelListPolygon& CutOuts() noexcept { return fCutOuts; }
  const TQelListPolygon& CutOuts() const noexcept { return fCutOuts; }

  // Reaches the outer contour only; cut-outs are built as polygons of their own and go in through
  // CutOuts().
  qsizetype AddSegmentToOuter(TQelPoint AEnd);
  qsizetype AddSegmentToOuter(std::unique_ptr<TQelPolyStepItem> APolyStepItem);
  int64_t Area() const;
  // Cut-outs are left out, as a hole inside the outer contour cannot widen the box. One that
  // sticks out beyond it would not show in the result.
  TQelBox CalculateBoundingBox() const { return fOuter->CalculateBoundingBox(); }
  void Clear();
  std::unique_ptr<TQelPolygonAdv> Clone(TQelPoint AOffset, float ARotation, bool Mirrored) const;
  TQelPoint ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const;
  // Gives the plain distance as a double, where ClosestPointTo gives the square as an integer. A
  // gap of 5 is 5.0 here and 25 there, so the two must not be compared directly.
  TQelPoint ShortestDistanceTo(TQelPoint APoint, double& Distance) const;
  TQelPoint ShortestDistanceTo(const TQelListPolyStep& ASegmentList, double& Distance) const;
  void Compensate(int32_t Addsize);
  bool IsValid(int32_t ClosedMarginX, int32_t ClosedMarginY) const;
  void Mirror(int32_t AOrigin, bool AXMirror);
  void Move(double ALength, TQelPoint ADirection);
  void Offset(TQelPoint P);
  void Rotate(double ARotation);
  void Rotate90(bool ccw);
  void Scale(double AXFactor, double AYFactor);
  void ChangeArea(int32_t APercentage);

  bool SameProperties(const TQelObject& AQelObject) const override;
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;

private:
  std::unique_ptr<TQelPolygon> fOuter;
  TQelListPolygon fCutOuts;
};

// The aperture whose outline is a region.
class TQelShPolygonShape : public TQelShape {
public:
  TQelShPolygonShape();
  explicit TQelShPolygonShape(TQelPoint AStart);
  explicit TQelShPolygonShape(std::unique_ptr<TQelPolygon> AOuter);
  ~TQelShPolygonShape() override;

  static std::unique_ptr<TQelShPolygonShape> CreateOuterCircle(int32_t Radius);
  static std::unique_ptr<TQelShPolygonShape> CreateOuterOval(int32_t Width, int32_t Height, double Rotation);
  static std::unique_ptr<TQelShPolygonShape> CreateOuterRectangle(int32_t Width, int32_t Height);
  static std::unique_ptr<TQelShPolygonShape> CreateOuterRectangle(const TQelBox& B);
  static std::unique_ptr<TQelShPolygonShape> CreateOuterRegularPolygon(double Radius, int Sides, double Rotation);
  static std::unique_ptr<TQelShPolygonShape> CreateOuterPasteBowTie(int32_t Width, int32_t Height, int32_t Cut,
                                                                    int32_t CornerRad, float Direction,
                                                                    float OrgRotation, int32_t Dummy);
  static std::unique_ptr<TQelShPolygonShape> CreateOuterPasteHomePlate(int32_t Width, int32_t Height,
                                                                       int32_t Cut, int32_t CornerRad,
                                                                       int32_t Nose, float Direction,
                                                                       float OrgRotation);
  static std::unique_ptr<TQelShPolygonShape> CreateOuterPasteCrossPolygon1(int32_t OrgPadWidth,
                                                                           int32_t OrgPadHeight,
                                                                           int32_t CrossWidth, int32_t PlusWidth);
  static std::unique_ptr<TQelShPolygonShape> CreateOuterPasteCrossPolygon2(int32_t OrgPadWidth,
                                                                           int32_t OrgPadHeight,
                                                                           int32_t CrossWidth, int32_t PlusWidth,
                                                                           int32_t Dummy);

  TQelPolygonAdv& Polygon() noexcept { return *fPolygon; }
  const TQelPolygonAdv& Polygon() const noexcept { return *fPolygon; }
  // Replaces the whole region and takes ownership of the new one. References obtained earlier from
  // Polygon() must not be used after this call.
  void SetPolygon(std::unique_ptr<TQelPolygonAdv> APolygon);

  qsizetype AddSegmentToOuter(TQelPoint AEnd);
  qsizetype AddSegmentToOuter(std::unique_ptr<TQelPolyStepItem> APolyStepItem);
  void Clear() { fPolygon->Clear(); }
  bool IsValid(int32_t ClosedMarginX, int32_t ClosedMarginY) const;

  bool SameProperties(const TQelObject& AQelObject) const override;
  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  QString ToString() const override;
  // Not const, so a const shape cannot call it; Polygon().CalculateBoundingBox() works on a const
  // shape.
  TQelBox CalculateBoundingBox() override;
  QString GetStyleDescr() const override;
  TQelShapeStyleEnum GetShapeStyle() const override;
  int64_t Area() const override;
  // Takes no offset, unlike the region's Clone, and returns the base type, so a caller that wants
  // the region has to cast the result first.
  std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const override;
  bool ChangeArea(int32_t APercentage) override;
  void Compensate(int32_t Addsize) override;
  void Mirror(bool AXMirror) override;
  void Rotate(double ARotation) override;
  void Rotate90(bool CCW) override;

private:
  // A shape made this way holds a null region, and Polygon() or Clear() on it would dereference
  // null. Being private, it keeps that state inside the class, whose code must supply a region
  // before handing the shape out.
  TQelShPolygonShape(const TQelShPolygonShape& ASource);  // item copy: no region yet

  std::unique_ptr<TQelPolygonAdv> fPolygon;
};
