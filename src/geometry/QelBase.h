#pragma once

#include "geometry/ObjectPool.h"
#include "platform/EnumSet.h"
#include "platform/OwningList.h"

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class TQelObjectVisitor;
class TQelPolygonAdv;

namespace ClipperLib {
struct IntPoint;
}
// The clipping library's path; only its declaration is needed here.
using TQelClipperPath = std::vector<ClipperLib::IntPoint>;

// Stands for "no point" wherever a search may find nothing; also the working limit of box edges.
inline constexpr int32_t QelFarAway = 1073741823;

// In attribute values held by the model the fields of a multi-field value are kept apart by this
// character, so that a field may hold a comma of its own; Gerber and drill files write it as ",".
inline constexpr QChar QelFieldSeparator{u'\u00B6'};

// ---------------------------------------------------------------------------------------------
// Points and boxes: plain values in signed 32-bit nanometres. Arithmetic on them is checked
// (EIntOverflow), and a rounded floating-point result that does not fit raises ERangeError.

using TQuadrant = EnumSet<int, 5>;  // members 1 to 4, counter-clockwise from +X

// A rotation angle in degrees fit for the trigonometry: beyond one turn it is reduced with fmod
// (a huge angle would otherwise lose every digit in single precision); NaN and infinities raise
// ERangeError ("Invalid rotation angle", as the apertures do) before any coordinate is touched.
double qelCheckedRotation(double ADegrees);

struct TQelPoint {
  int32_t X = 0;  // nanometres
  int32_t Y = 0;

  constexpr TQelPoint() = default;
  constexpr TQelPoint(int32_t AX, int32_t AY) : X(AX), Y(AY) {}
  constexpr explicit TQelPoint(int32_t AValue) : X(AValue), Y(AValue) {}
  explicit TQelPoint(QPoint P) : X(P.x()), Y(P.y()) {}
  // Round(AX) mod 2147483647, so any rounded value fits: 2147483647.0 gives 0.
  static TQelPoint CreateFloat(double AX, double AY);
  static TQelPoint CreateFromClipper(const ClipperLib::IntPoint& P);  // range-checked
  // Reads the AsText form; unreadable numbers give 0. Never fails.
  static TQelPoint CreateFromText(const QString& s);

  friend bool operator==(TQelPoint, TQelPoint) = default;

  QPoint AsTpoint() const { return QPoint(X, Y); }
  ClipperLib::IntPoint AsClipper() const;
  QPointF asTPointF(double ADivisor) const;
  QPointF asTPointF(double ADivisor, QPointF AOffSet) const;  // Y turned over for screens

  void AddPoint(TQelPoint P);
  void AddPoint(int32_t AX, int32_t AY);
  void AddPoint(int32_t AValue);
  void SubstractPoint(TQelPoint P);
  void SubstractPoint(int32_t AX, int32_t AY);
  void SubstractPoint(int32_t AValue);
  void MultiplyBy(double AXValue, double AYValue);
  void MultiplyBy(double AValue);
  void DivideBy(double AValue);
  TQelPoint MidPoint(TQelPoint APoint) const;
  double AngleTo(TQelPoint P) const;
  double AngleTo(int32_t AX, int32_t AY) const;
  TQuadrant QuadrantTo(TQelPoint P) const;
  double DistanceBetween(TQelPoint P) const;
  double DistanceBetween(double AX, double AY) const;
  int64_t SqrDistanceBetween(TQelPoint P) const;
  int64_t SqrDistanceBetween(int32_t AX, int32_t AY) const;
  double SqrDistanceBetween(double AX, double AY) const;
  bool Colocated(TQelPoint P, int32_t MarginX, int32_t MarginY) const;
  bool Colocated(int32_t AX, int32_t AY, int32_t MarginX, int32_t MarginY) const;
  bool IsLocatedOnLine(TQelPoint P1, TQelPoint P2, double HitMargin) const;
  bool IsLocatedOnLine(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2, double HitMargin) const;
  void Mirror(int32_t AOrigin, bool AXMirror);
  void Move(double Length, double Angle);  // Angle in degrees
  void Move(double Length, TQelPoint Direction);
  void MoveAlongArc(double Length, TQelPoint Center, bool CW);
  void PolarToCartesian(double Radius, double Angle);
  // About (0, 0) through single-precision polar form: points far from the origin move by a few
  // nanometres, which stored boards rely on.
  void Rotate(float rot);
  void Rotate(float rot, TQelPoint Origin);
  void Rotate90(bool ccw, int32_t OriginX, int32_t OriginY);  // exact
  QString AsText() const;      // "(x, y)" in mm, invariant: for files and logs
  QString AsUserText() const;  // the same in the user's number format: for what people read
  QString AsTextX() const;
  QString AsTextY() const;
  static constexpr int GetClassID() { return 0; }
  void WriteToStream(QIODevice& AStream) const;
};

inline constexpr TQelPoint QelNoPoint{QelFarAway, QelFarAway};

enum TQelBoxCheckResult : uint8_t { crSurrounds, crSurroundedBy, crOverlap, crSeparate, crIdentical };
using TQelBoxCheckResults = EnumSet<TQelBoxCheckResult, crIdentical + 1>;

struct TQelBox {
  int32_t W = 0;  // west, south, east, north edges, in this order
  int32_t S = 0;
  int32_t E = 0;
  int32_t N = 0;

  constexpr TQelBox() = default;
  constexpr TQelBox(int32_t AW, int32_t AS, int32_t AE, int32_t AN) : W(AW), S(AS), E(AE), N(AN) {}
  constexpr TQelBox(TQelPoint ASW, TQelPoint ANE) : W(ASW.X), S(ASW.Y), E(ANE.X), N(ANE.Y) {}
  // Oversized boxes keep their centre and end at the working limit on one side.
  static TQelBox CreateLimited(int64_t AW, int64_t AS, int64_t AE, int64_t AN);
  static TQelBox CreateFloat(double AW, double AS, double AE, double AN);  // rounded, checked
  static TQelBox CreateCentered(int32_t AWidth, int32_t AHeight, TQelPoint Center);
  static TQelBox CreateCentered64(int64_t AWidth, int64_t AHeight, TQelPoint Center);
  static TQelBox CreateCentered(int32_t Size, TQelPoint Center);
  static TQelBox CreateOverlap(const TQelBox& A, const TQelBox& B);  // (0, 0, 0, 0) when none
  static TQelBox CreateFromPath(const TQelClipperPath& p);  // an empty path raises ERangeError
  // The first Union makes the cleared box equal to what is added.
  static constexpr TQelBox Cleared() { return {2147483647, 2147483647, -2147483647, -2147483647}; }

  friend bool operator==(const TQelBox&, const TQelBox&) = default;

  TQelPoint SW() const { return {W, S}; }
  TQelPoint NE() const { return {E, N}; }
  TQelPoint NW() const { return {W, N}; }
  TQelPoint SE() const { return {E, S}; }
  void SetSW(TQelPoint P) { W = P.X, S = P.Y; }
  void SetNE(TQelPoint P) { E = P.X, N = P.Y; }

  void Clear() { *this = Cleared(); }
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  TQelPoint GetSize() const { return {GetWidth(), GetHeight()}; }
  int64_t GetArea() const;
  TQelPoint GetCenter() const;
  TQelPoint GetCornerByIndex(int AIndex) const;  // mod 4: SW, SE, NE, NW
  void GetEdgesByIndex(int Aindex, TQelPoint& P1, TQelPoint& P2) const;
  bool PointInsideEdge(int AEdgeIndex, TQelPoint APoint) const;
  bool PointInside(TQelPoint P) const { return PointInside(P.X, P.Y); }
  bool PointInside(int32_t AX, int32_t AY) const { return W <= AX && AX <= E && S <= AY && AY <= N; }
  bool PointOnEdge(TQelPoint P) const;
  bool ZeroExtent() const { return !(W < E && S < N); }
  bool ValidSize() const;
  bool IsSquare() const { return GetWidth() == GetHeight(); }
  bool AllowRoundedCorners() const;
  bool InterSectsWith(const TQelBox& B) const;
  bool InterSectsHorizontallyWith(const TQelBox& B) const { return !(B.N < S || N < B.S); }
  bool InterSectsVerticallyWith(const TQelBox& B) const { return !(B.E < W || E < B.W); }
  bool LocatedWestOf(const TQelBox& B) const { return E < B.W; }
  bool LocatedEastOf(const TQelBox& B) const { return B.E < W; }
  bool LocatedSouthOf(const TQelBox& B) const { return N < B.S; }
  bool LocatedNorthOf(const TQelBox& B) const { return B.N < S; }
  bool IntersectsWithCircle(TQelPoint Center, double Radius) const;
  bool InterSectsWithLine(TQelPoint P1, TQelPoint P2) const;
  TQelBoxCheckResult Check(const TQelBox& B) const;
  bool Colocated(const TQelBox& B, int32_t MarginX, int32_t MarginY) const;
  bool Colocated(int32_t AW, int32_t AS, int32_t AE, int32_t AN, int32_t MarginX, int32_t MarginY) const;
  bool SameSize(const TQelBox& B, bool AllowRotate, double Margin) const;
  void Expand(int32_t AValue) { Expand(AValue, AValue); }
  void Expand(int32_t AX, int32_t AY);  // saturates at 2147483647
  void Expand(TQelPoint P) { Expand(P.X, P.Y); }
  void Expand(const TQelBox& B);  // B holds four margins
  void Substract(const TQelBox& B);
  void Union(TQelPoint P);
  void Union(const TQelBox& B);
  void MoveBy(int32_t AX, int32_t AY);
  void MoveBy(TQelPoint P) { MoveBy(P.X, P.Y); }
  void MoveTo(int32_t AX, int32_t AY);
  void MoveTo(TQelPoint P) { MoveTo(P.X, P.Y); }
  void Mirror(int32_t AOrigin, bool AXMirror);
  // Turns only the two stored corners: the rotated box for quarter turns, not for other angles.
  void Rotate(float ARotation);
  void Rotate(float ARotation, TQelPoint Origin);
  void ChangeByRotation(double rot);  // the bounding box of the box turned about its centre
  void ChangeArea(int32_t APercentage);
  TQelPoint GetClosestCorner(TQelPoint ALocation, double& Distance) const;
  TQelPoint GetClosestPoint(TQelPoint ALocation, double& Distance) const;
  bool NearestSideToPointOutSide(TQelPoint Outside, TQelPoint Inside, TQelPoint& P1, TQelPoint& P2) const;
  TQelPoint MakeAdjacentWith(const TQelBox& B, int32_t Margin);
  TQelPoint SnapToEdge(TQelPoint P1, TQelPoint P2, TQelPoint ALocation, float Arotation,
                       TQelPoint& SnapRef) const;
  TQelClipperPath AsClipper() const;  // SW, SE, NE, NW
  QRectF AsTRectF(double ADivisor) const;
  QString AsCoords() const;
  QString AsString(int precision) const;
  QString AsText() const;
  static constexpr int GetClassID() { return 1; }
  void WriteToStream(QIODevice& AStream) const;
};

using TQelPoints = std::vector<TQelPoint>;
using TQelBoxes = std::vector<TQelBox>;
using TQelIntegers = std::vector<int32_t>;
using TQelBooleans = std::vector<bool>;

enum TQelPanelCornerStyle : uint8_t { PCSNormal, PCSRounded, PCSChamferedTop, PCSChamferedSide };

struct TQelPanelCorners {
  int32_t Size = 0;  // nanometres
  TQelPanelCornerStyle Style = PCSNormal;

  constexpr TQelPanelCorners() = default;
  constexpr TQelPanelCorners(TQelPanelCornerStyle AStyle, int32_t ASize) : Size(ASize), Style(AStyle) {}
  void Init() { *this = {}; }
  void SetSize(int32_t ASize) { Size = ASize; }
  void SetStyle(TQelPanelCornerStyle AStyle) { Style = AStyle; }
  void WriteToStream(QIODevice& AStream) const;  // 5 bytes
  friend bool operator==(const TQelPanelCorners&, const TQelPanelCorners&) = default;
};

// Lists of point and box copies; not model objects. Indexes are checked.
class TQelListPoint {
public:
  qsizetype Count() const { return static_cast<qsizetype>(fPoints.size()); }
  qsizetype Add(TQelPoint AQelPoint);
  void Insert(qsizetype AIndex, TQelPoint QelPoint);
  TQelPoint GetPoint(qsizetype AIndex) const;
  void SetPoint(qsizetype AIndex, TQelPoint APoint);
  void Delete(qsizetype AIndex);
  void Clear() { fPoints.clear(); }
  void Move(double ALength, TQelPoint ADirection);
  void Rotate(float ARotation);
  void Rotate90(bool CCW);
  void Mirror(int32_t AOrigin, bool AXMirror);
  void Scale(double AFactor);
  bool Colocated(const TQelListPoint& AListPoint) const;
  static constexpr int GetClassID() { return 7; }
  void WriteToStream(QIODevice& AStream) const;

private:
  std::vector<TQelPoint> fPoints;
};

class TQelListBox {
public:
  qsizetype Count() const { return static_cast<qsizetype>(fBoxes.size()); }
  qsizetype Add(const TQelBox& AQelBox);
  void Insert(qsizetype AIndex, const TQelBox& AQelBox);
  TQelBox GetBox(qsizetype AIndex) const;
  void Delete(qsizetype Index);
  void Clear() { fBoxes.clear(); }
  double Area() const;
  TQelBox BoundBox() const;
  // Sorts both lists.
  bool Colocated(TQelListBox& AListBox);
  // By area (compared as 64-bit values), then W, then S.
  void SortByAreaAscending();
  // The next permutation in the order of box areas; 0 when there is none.
  int NextPermutation();

private:
  std::vector<TQelBox> fBoxes;
};

// ---------------------------------------------------------------------------------------------
// Line, arc and circle intersection maths. Not-found points keep QelNoPoint.

double DistancePointToSegment(TQelPoint P, TQelPoint A, TQelPoint B, bool Clamp, TQelPoint& Nearest);
double DistancePointToSegment(int64_t PX, int64_t PY, int64_t AX, int64_t AY, int64_t BX, int64_t BY,
                              bool Clamp, TQelPoint& Nearest);
// -1: the lines coincide, -2: parallel (also when the crossing lies outside the working range,
// so offsets never get spikes); otherwise how many of the two segment parameters lie in 0..1.
int16_t LineIntersection(TQelPoint P1, TQelPoint P2, TQelPoint P3, TQelPoint P4, TQelPoint& Intersection);
int16_t LineIntersection(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2, int64_t X3, int64_t Y3,
                         int64_t X4, int64_t Y4, TQelPoint& Intersection);
// Point1 is the intersection farther along A->B, Point2 the nearer one.
bool LineCircleIntersection(QPointF A, QPointF B, QPointF Center, double Radius, bool SegmentOnly,
                            TQelPoint& Point1, TQelPoint& Point2);
// Retries with Radius + 1 ... Radius + Count; a result above Count means no intersection.
int LineCircleIntersectionTol(TQelPoint A, TQelPoint B, TQelPoint Center, bool SegmentOnly, int Count,
                              TQelPoint& Point1, TQelPoint& Point2, double Radius);
int NearestLineCircleIntersection(TQelPoint A, TQelPoint B, TQelPoint Center, bool SegmentOnly, int Count,
                                  TQelPoint& P, double Radius, TQelPoint Ref);
int SegmentArcIntersection(TQelPoint A, TQelPoint B, TQelPoint ArcStart, int Count, TQelPoint& P,
                           double Radius, TQelPoint Ref, TQelPoint Center, TQelPoint ArcEnd);
int SegmentCircleIntersections(TQelPoint A, TQelPoint B, TQelPoint ArcStart, int Count, uint8_t& Found,
                               TQelPoint& P1, TQelPoint& P2, double Radius, TQelPoint Center,
                               TQelPoint ArcEnd);
// Returns the gap; the most negative double for equal centres (points left as they were).
double CircleCircleIntersection(TQelPoint C1, TQelPoint C2, TQelPoint& P1, TQelPoint& P2, double R1, double R2);
double NearestCircleCircleIntersection(TQelPoint C1, TQelPoint C2, TQelPoint Ref, TQelPoint& P, double R1,
                                       double R2);
// A radius below half the chord raises EInvalidOp.
void ArcCentersFromChord(TQelPoint A, TQelPoint B, TQelPoint& C1, TQelPoint& C2, double Radius);
void FixArcCenter(TQelPoint Start, TQelPoint End, TQelPoint Center, TQelPoint& NewCenter);
void ParallelEdgeOffset(TQelPoint P1, TQelPoint P2, TQelPoint Q1, TQelPoint Q2, TQelPoint& Offset,
                        TQelPoint& Ref);
int32_t RoundedMidValue(int32_t A, int32_t B);
double QuadrantLimitAngle(TQuadrant Quadrants, bool CW);

// Rounds to the nearest nanometre, ties to even; raises ERangeError outside 32 bits.
int32_t roundToNm(double v);

// ---------------------------------------------------------------------------------------------
// Class identifiers: the ordinal is the class-ID byte of the native stream and never changes.

// clang-format off
enum TQelClassID : int8_t {
  CTQelPoint, CTQelBox, CTQelObject, CTQelPolyStepItem, CTQelPolygon, CTQelPolygonAdv, CTQelItem,
  CTQelListPoint, CTQelList, CTQelListPolyStep, CTQelListPolygon, CTQelShape, CTQelShPrimitive,
  CTQelShBasic, CTQelShBrush, CTQelShButterfly, CTQelShDonut, CTQelShThermal, CTQelShRect,
  CTQelShRounded, CTQelShMoire, CTQelShDrillTool, CTQelShPolygonShape, CTQelShUserShape, CTQelShFont,
  CTQelShTab, CTQelFeature, CTQelArt, CTQelFePadItem, CTQelFePath, CTQelFeOutlineItem,
  CTQelFePolygonItem, CTQelFeSegment, CTQelFeLine, CTQelFeArc, CTQelFeMech, CTQelFeHoleItem,
  CTQelFeSlotItem, CTQelFeLayerPadItem, CTQelFeTextItem, CTQelFeTabItem, CTQelFeDimmension,
  CTQelFeDimmensionLine, CTQelFeDimmensionPoint, CTQelNetDef, NetListBlock, CTQelListStep,
  CTQelListLayer, CTQelListInstance, CTQelListSet, CTQelListShape, CTQelListFeature, CTQelGlyphs,
  CTQelCollection, CTQelBoard, CTQelStepItem, CTQelStepContainer, CTQelInstanceItem, CTQelLayerItem,
  CTQelSetItem, CTQelLayerDef, CTQelArtLayerDef, CTQelMechLayerDef, CTQelStackupObject, CTQelStackup,
  CTQelStackupItem, CTQelMaterial, CTQelMaterialItem, CTQelMaterialRef, CTQelLayerDefList,
  CTQelStackupList, CTQelMaterialList, CTQelRuleDef, CTQelFinishDef, CTQelChangeDef,
  CTQelRuleDefList, CTQelFinishDefList, CTQelChangeDefList, CTQelSymbol, CTQelDimensionItem,
  CTQelFiducialItem, CTQelInstanceHelperPnl, CTQelFeComponent,
};
// clang-format on
inline constexpr int QelClassIDCount = 83;
// A class without a member of its own; streamed as the byte 255.
inline constexpr TQelClassID QelUnknownClassID = static_cast<TQelClassID>(-1);
using TQelClassIDs = EnumSet<TQelClassID, QelClassIDCount>;

// The member name of an ordinal ("CTQelPoint", ..., "NetListBlock"); empty outside 0 to 82.
QString qelClassIDName(int ordinal);
// The identifier of a class name: "C" + name looked up among the members, else QelUnknownClassID.
TQelClassID qelClassIDOfName(const QString& className);

// ---------------------------------------------------------------------------------------------
// The root of every board-model object.

class TQelObject {
public:
  TQelObject();  // takes the next object ID
  virtual ~TQelObject() = default;
  // Boards hold model objects by the million: they come from the object pool.
  static void* operator new(std::size_t size) { return poolAllocate(size); }
  static void operator delete(void* object, std::size_t size) noexcept { poolFree(object, size); }
  TQelObject& operator=(const TQelObject&) = delete;

  int32_t ID() const noexcept { return fID; }
  void SetID(int32_t AID);  // a negative ID raises EAssertionFailed and leaves the ID as it was
  int32_t Tag() const noexcept { return fTag; }
  void SetTag(int32_t ATag) noexcept { fTag = ATag; }
  const QString& Name() const noexcept { return fName; }
  void SetName(const QString& AName) { fName = AName; }
  const QString& TempStr() const noexcept { return fTempStr; }
  void SetTempStr(const QString& s) { fTempStr = s; }
  // Found from the class name, like the stream's readers expect.
  TQelClassID ClassID() const;
  QString ClassName() const;

  virtual bool SameProperties(const TQelObject& AQelObject) const;
  virtual void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor);
  virtual void WriteToStream(QIODevice& AStream) const;  // the object header
  virtual QString ToString() const;

  void SwitchMembers(TQelObject& Obj);
  void SwitchNameAndTag();
  static bool OKAreaChange(int32_t APercentage) { return APercentage >= -99 && APercentage <= 99; }
  static void WriteStringToStream(QIODevice& AStream, const QString& s);

protected:
  // Create(ASource): a fresh ID; Tag, Name and TempStr copied.
  TQelObject(const TQelObject& ASource);

private:
  int32_t fID = 0;
  int32_t fTag = 0;
  QString fName;
  QString fTempStr;
};

// A model object with a bound box and an optional equivalent polygon.
class TQelItem : public TQelObject {
public:
  TQelItem() = default;
  TQelItem(const TQelItem& ATQelItem);  // EquivPoly is not copied

  TQelBox BoundBox = TQelBox::Cleared();

  // The polygon unit completes TQelPolygonAdv; these are templates so that only callers which
  // use the polygon need its full type.
  template <class P = TQelPolygonAdv>
  P* EquivPoly() const {
    return static_cast<P*>(fEquivPoly.get());
  }

  virtual TQelBox CalculateBoundingBox();
  virtual bool IntersectsWith(const TQelBox& ABox) const;
  virtual void GenerateEquivPoly() {}
  QString ToString() const override;

protected:
  template <class P>
  void SetEquivPoly(std::unique_ptr<P> APoly) {
    fEquivPoly = std::move(APoly);
  }

private:
  std::unique_ptr<TQelObject> fEquivPoly;  // a TQelPolygonAdv, owned
};

// The owning list of model objects that every typed model list derives from.
class TQelList : public OwningList<TQelObject> {
public:
  TQelObject* GetItem(qsizetype Index) const { return Items(Index); }
  TQelObject* GetItemByID(int32_t AID) const;
  TQelObject* GetItemByName(const QString& AName) const;
  TQelObject* GetItemByTag(int32_t ATag) const;
  TQelObject* GetItemByTempStr(const QString& s) const;
  qsizetype IndexOfID(int32_t AID) const;
  qsizetype IndexOfTag(int32_t ATag) const;
  // Contains also accepts an item whose text holds AName, letters compared without case.
  qsizetype IndexOfName(const QString& AName, qsizetype StartIndex = 0, bool Contains = false) const;
  qsizetype IndexOfTempStr(const QString& s, qsizetype StartIndex = 0, bool Contains = false) const;
  int32_t NextUnusedTag(int32_t Start) const;
  int DeleteByName(const QString& AName);
  // Frees the item at AIndex and puts AQelObject there; when AIndex is not below the count
  // nothing happens and AQelObject is handed back.
  std::unique_ptr<TQelObject> Replace(std::unique_ptr<TQelObject> AQelObject, qsizetype AIndex);
  void Shift(qsizetype ANewStartIndex);
  TQelObject* SameProperties(const TQelObject& AQelObject) const;
  bool SameProperties(const TQelList& AQelList) const;
  void SortByID();
  void SortByTag();
  void SortByName();
  static bool OKAreaChange(int32_t APercentage) {
    return APercentage != 0 && APercentage >= -99 && APercentage <= 99;
  }
  TQelClassID ClassID() const;

  virtual void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor);
  virtual void WriteToStream(QIODevice& AStream) const;
};

// ---------------------------------------------------------------------------------------------
// Unit-level state shared by the whole model.

// Written by the thread doing the long work (a worker, for the import's estimates), read by the
// window's timer: each field is atomic on its own, so a reading may mix two moments of one step.
struct TQelProgress {
  std::atomic<uint8_t> Step{0};
  std::atomic<uint8_t> StepCount{0};
  std::atomic<float> Fraction{0};  // 0 to 1, the part of the current step done

  void Init(uint8_t AStepCount);
  uint8_t Advance(int ASteps);
  void SetFraction(float AValue) { Fraction = AValue; }
  uint8_t Percent() const;
};

// The last object ID given; the next object takes this plus one (wrapping to 0 after 2147483647).
int32_t QelNextObjectID();
void SetQelNextObjectID(int32_t AValue);
// The layer ID whose contents are being written to the native stream.
int32_t QelStreamLayerID();
void SetQelStreamLayerID(int32_t AValue);
TQelProgress& QelProgress();
// Back to the state at program start (tests).
void resetQelUnitStateForTesting();
