// Primitive apertures: the plain flash, donut, thermal, moire, the rectangle family and brushes.
#include "board/QelShapes.h"

#include "board/QelShapesDetail.h"
#include "platform/BinaryStream.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>

// ---------------------------------------------------------------------------------------------
// Shared helpers

namespace qelshapes {

// Both values are narrowed to single precision before the difference is taken, so above 16777216
// (2^24) whole numbers can already merge: 20000001 and 20000000 compare as equal even with margin
// 0. The margin itself still counts as the same.
bool sameWithin(double a, double b, double margin) {
  return std::fabs(double(float(a)) - double(float(b))) <= margin;
}

// The tolerance is relative, 0.0001 of the smaller magnitude, but never below 0.0001. For 90
// against 90.005 it is 0.009, so the two match; near zero the fixed floor takes over.
bool sameSingle(float a, float b) {
  const double tolerance =
      std::max(std::min(std::fabs(double(a)), std::fabs(double(b))) * 1e-4, 1e-4);
  return std::fabs(double(a) - double(b)) <= tolerance;
}

// An absolute test around 0 only. A full turn such as 360 is not zero here, so callers that want
// whole turns to count must reduce the angle first.
bool isZeroAngle(double a) {
  return std::fabs(a) <= 0.0001;
}

// Called for the check alone. The angle arrives by value, so the caller goes on with its own
// unchanged number.
void checkFiniteAngle(double a) {
  qelCheckedRotation(a);
}

// Brings an angle into the range from 0 up to, but not including, 360: -90 becomes 270 and 450
// becomes 90.
float normalizedAngle(double a) {
  checkFiniteAngle(a);
  double r = std::fmod(a, 360.0);
  if (r < 0) r += 360.0;
  float f = float(r);
  if (f >= 360.0f) f -= 360.0f;  // a tiny negative remainder rounds up to 360 in single precision
  return f;
}

// Unlike normalizedAngle, this keeps the sign: -450 becomes -90, not 270. The two corrections
// catch a remainder just inside a full turn that rounds to exactly 360 or -360 in single
// precision, so the result stays strictly between them.
float reducedAngle(double a) {
  checkFiniteAngle(a);
  float f = float(std::fmod(a, 360.0));
  if (f >= 360.0f) f -= 360.0f;
  if (f <= -360.0f) f += 360.0f;
  return f;
}

// Sizes are held in nanometres and shown in millimetres. The format has room for six decimals,
// which is exactly one nanometre: 1500000 gives 1.5.
QString mmText(int32_t v) {
  return FormatFloat(QStringLiteral("0.0#####"), v / 1000000.0);
}

// The product is formed in double, so it cannot overflow the 32-bit size before it is rounded.
int32_t scaledSize(int32_t v, double factor) {
  return roundToNm(factor * v);
}

// Turns a change of area in percent into the factor for lengths, since area grows with the square
// of the length: +21 gives 1.1 and -19 gives 0.9. The percentage must not be below -100, where the
// root would be NaN.
double areaFactor(int32_t APercentage) {
  return std::sqrt(1 + APercentage / 100.0);
}

}  // namespace qelshapes

using namespace qelshapes;

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
const QString kCrLf = QStringLiteral("\r\n");
const QChar kDegreeSign(0x00BA);  // the ordinal sign the texts have always used for degrees

// Areas of the regular polygons by their corner-to-corner radius R.
constexpr double kHexagonAreaFactor = 3 * std::numbers::sqrt3 / 2;  // (3 sqrt 3 / 2) R^2
// Both factors follow from n/2 * sin(360/n) for a regular polygon with n corners: 4 * sin 45 = 2
// sqrt 2 for the octagon, 3 * sin 60 = 3 sqrt 3 / 2 for the hexagon.
constexpr double kOctagonAreaFactor = 2 * std::numbers::sqrt2;      // 2 sqrt 2 R^2
const double kOctagonFlatFactor = std::cos(22.5 * kDegToRad);  // flat-to-flat / corner-to-corner
constexpr double kHexagonFlatFactor = std::numbers::sqrt3 / 2;

int64_t roundedArea(double v) {
  return Round(v);
}

// The narrowest copper across a primitive of corner-to-corner size w.
int32_t minWidthOfForm(TQelShapeEnum style, int32_t w) {
  // Only the two polygons are narrower than their nominal size: for w = 1000000 the hexagon gives
  // 866025 and the octagon 923880. The other styles are listed without a default label, so that a
  // compiler can warn when a new enumerator is not handled.
  switch (style) {
    case ShHexagon:
      return roundToNm(kHexagonFlatFactor * w);
    case ShOctagon:
      return roundToNm(kOctagonFlatFactor * w);
    case ShChamfer:
    case ShRound:
    case ShDiamond:
    case ShEllipse:
    case ShMoire:
    case ShOval:
    case ShRect:
    case ShSquare:
    case ShTriangle:
    case ShPnp:
    case ShVirtual:
      break;
  }
  return w;
}

// The vertex box of the regular polygon through the corners of a hexagon or octagon.
TQelBox polygonBoundBox(int sides, double firstAngle, double radius) {
  // The box starts as the first corner alone and grows by the others. Starting from an empty box
  // at the origin would tie the result to a point that is not a corner.
  TQelPoint p;
  p.PolarToCartesian(radius, firstAngle);
  TQelBox box(p, p);
  for (int k = 1; k < sides; ++k) {
    p.PolarToCartesian(radius, firstAngle + k * 360.0 / sides);
    box.Union(p);
  }
  return box;
}

// The test is exact on purpose of its users: 0, -90 and 450 pass, 90.0001 does not. Infinity and
// NaN fail.
bool isWholeQuarter(double a) {
  return std::isfinite(a) && a == std::trunc(a) && std::fmod(a, 90.0) == 0;
}

// The order and sizes here are the stream layout: four bytes of width, four of rotation, one of
// style. Derived classes write these fields first and append their own, so a change here shifts
// everything behind it.
void writePrimitiveFields(QIODevice& AStream, int32_t width, float rotation, TQelShapeEnum style) {
  BinaryStream::writeInt32(AStream, width);
  BinaryStream::writeSingle(AStream, rotation);
  BinaryStream::writeUInt8(AStream, style);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQelShPrimitive

TQelShPrimitive::TQelShPrimitive(int32_t AWidth, TQelShapeEnum AStyle, float ARotation)
    : FWidth(AWidth), FStyle(AStyle) {
  // The angle is checked before the box is worked out from it.
  SetRotation(ARotation);
  // While this constructor runs the object is not yet a derived one, so the box covers a plain
  // form of AWidth by AWidth. A class with more dimensions has to correct it in its own
  // constructor, as TQelShRect and TQelShMoire do.
  TQelShPrimitive::CalculateBoundingBox();
}

TQelShPrimitive::TQelShPrimitive(const TQelShPrimitive& ASource)
    : TQelShape(ASource),
      FWidth(ASource.FWidth),
      FRotation(ASource.FRotation),
      FStyle(ASource.FStyle) {}

// Stores the angle as given, without reducing it to one turn, and leaves BoundBox alone. A caller
// that needs the box for the new angle must calculate it afterwards.
void TQelShPrimitive::SetRotation(float AValue) {
  checkFiniteAngle(AValue);
  FRotation = AValue;
}

// Both the present rotation and the turn to be added must be whole quarters. A shape at 45 turned
// by 45 gives false, although it ends at 90.
bool TQelShPrimitive::ParallelToAxis(double ANewRotation) const {
  return isWholeQuarter(FRotation) && isWholeQuarter(ANewRotation);
}

// Works in two ways. The rectangle-like styles turn the box that is already in BoundBox, so it
// must hold the unrotated box and the call must not be repeated on its own result. The polygons
// are rebuilt from their corners, which gives a tighter box than turning a square. The remaining
// styles keep the box they have.
void TQelShPrimitive::ChangeBoundBoxByRotation() {
  switch (FStyle) {
    case ShChamfer:
    case ShOval:
    case ShRect:
    case ShSquare:
    case ShTriangle:
      BoundBox.ChangeByRotation(FRotation);
      break;
    case ShRound:
      // ShRound is also the style of TQelShRounded, whose box changes with the angle; that of a
      // plain circle does not.
      if (dynamic_cast<const TQelShRounded*>(this)) BoundBox.ChangeByRotation(FRotation);
      break;
    case ShHexagon:
      // The 30 degrees put a corner at 90, straight up, for rotation 0. A hexagon of width 1000000
      // is then 1000000 high but only about 866025 wide.
      BoundBox = polygonBoundBox(6, FRotation + 30.0, FWidth / 2.0);
      break;
    case ShOctagon:
      // For rotation 0 the corners lie on both axes, so the box is the full width in each
      // direction.
      BoundBox = polygonBoundBox(8, FRotation, FWidth / 2.0);
      break;
    case ShDiamond:
    case ShEllipse:
    case ShMoire:
    case ShPnp:
    case ShVirtual:
      break;
  }
}

bool TQelShPrimitive::SameProperties(const TQelObject& AQelObject) const {
  if (!TQelShape::SameProperties(AQelObject)) return false;
  // The cast is valid only because the base comparison has to return false first for an object of
  // another class. Keep that call ahead of it.
  const auto& o = static_cast<const TQelShPrimitive&>(AQelObject);
  // Widths may differ by 100 nm and rotations by 0.1 degree. Rotations are compared as stored: 0
  // and 360 count as different.
  return sameWithin(FWidth, o.FWidth, 100.0) && FStyle == o.FStyle &&
         sameWithin(FRotation, o.FRotation, 0.1);
}

void TQelShPrimitive::WriteToStream(QIODevice& AStream) const {
  TQelShape::WriteToStream(AStream);
  writePrimitiveFields(AStream, FWidth, FRotation, FStyle);
}

QString TQelShPrimitive::ToString() const {
  QString s = TQelShape::ToString() + kCrLf + QStringLiteral("Style: ") + StyleDescr() + kCrLf;
  // An angle within 0.0001 of zero is written as a plain 0 without the direction.
  if (isZeroAngle(FRotation))
    s += QStringLiteral("Rotation: 0") + kDegreeSign;
  else
    s += QStringLiteral("Rotation: ") + FormatFloat(QStringLiteral("0.0#"), FRotation) +
         kDegreeSign + QStringLiteral(" CCW");
  return s + kCrLf + QStringLiteral("Width: ") + mmText(FWidth) + QStringLiteral(" mm");
}

TQelBox TQelShPrimitive::CalculateBoundingBox() {
  // Integer halving drops the odd nanometre, so a width of 5 gives a box from -2 to 2, still
  // symmetric about the origin.
  const int32_t h = FWidth / 2;
  BoundBox = {-h, -h, h, h};
  // TQelShRect is left out of the turn because its own version calls this one, puts in the height
  // and then turns the box; turning here as well would do it twice. Hexagons and octagons go
  // through the rotation step even at angle 0, as their box comes from their corners and not from
  // the square.
  const bool rectFamily = dynamic_cast<const TQelShRect*>(this) != nullptr;
  if ((!isZeroAngle(FRotation) && !rectFamily) || FStyle == ShHexagon || FStyle == ShOctagon)
    ChangeBoundBoxByRotation();
  return BoundBox;
}

QString TQelShPrimitive::GetStyleDescr() const {
  switch (FStyle) {
    case ShChamfer:
      return QStringLiteral("Chamfer");
    case ShRound:
      return QStringLiteral("Round");
    case ShDiamond:
      return QStringLiteral("Diamond");
    case ShEllipse:
      return QStringLiteral("Ellipse");
    case ShHexagon:
      return QStringLiteral("Hexagon");
    case ShMoire:
      return QStringLiteral("Moire");
    case ShOctagon:
      return QStringLiteral("Octagon");
    case ShOval:
      return QStringLiteral("Oval");
    case ShRect:
      return QStringLiteral("Rectangle");
    case ShSquare:
      return QStringLiteral("Square");
    case ShTriangle:
      return QStringLiteral("Triangle");
    case ShPnp:
    case ShVirtual:
      break;
  }
  // ShPnp and ShVirtual have no text of their own and give an empty one.
  return {};
}

TQelShapeStyleEnum TQelShPrimitive::GetShapeStyle() const {
  switch (FStyle) {
    case ShChamfer:
      return ShsChamfer;
    case ShRound:
      return ShsRound;
    case ShDiamond:
      return ShsDiamond;
    case ShEllipse:
      return ShsEllipse;
    case ShHexagon:
      return ShsHexagon;
    case ShMoire:
      return ShsMoire;
    case ShOctagon:
      return ShsOctagon;
    case ShOval:
      return ShsOval;
    case ShRect:
      return ShsRect;
    case ShSquare:
      return ShsSquare;
    case ShTriangle:
      return ShsTriangle;
    case ShPnp:
      return ShsPnp;
    case ShVirtual:
      return ShsTriangle;  // stored boards and the viewer expect this, not ShsVirtual
  }
  // Reached only when FStyle holds a value that is none of the enumerators above.
  return ShsShape;
}

// Half the width for ShRound, rounded down; every other style reports 0, including the polygons,
// which do have a corner radius.
int32_t TQelShPrimitive::GetRadius() const {
  return FStyle == ShRound ? FWidth / 2 : 0;
}

// The base decides first whether the change is allowed; on false the width is untouched. Otherwise
// +21 percent turns a width of 1000000 into 1100000.
bool TQelShPrimitive::ChangeArea(int32_t APercentage) {
  if (!TQelShape::ChangeArea(APercentage)) return false;
  FWidth = scaledSize(FWidth, areaFactor(APercentage));
  return true;
}

bool TQelShPrimitive::ChangesOnRotation(double ARotation) const {
  // The symmetry rules below hold for basic shapes, brushes and plain donuts. The donut is matched
  // by its exact type because TQelShThermal derives from it and its spokes break the symmetry.
  // Other classes that get here report a change.
  const bool sharedRule = dynamic_cast<const TQelShBasic*>(this) ||
                          dynamic_cast<const TQelShBrush*>(this) ||
                          typeid(*this) == typeid(TQelShDonut);
  if (!sharedRule) return true;
  if (FStyle == ShRound) return false;
  // These two look the same after a quarter turn, but only when the present angle is a whole
  // quarter too. A square at 0 turned by 90 is unchanged, one turned by 45 is not.
  if ((FStyle == ShOctagon || FStyle == ShSquare) && ParallelToAxis(ARotation)) return false;
  return true;
}

int32_t TQelShPrimitive::MinPadWidth(bool) const {
  return minWidthOfForm(FStyle, FWidth);
}

// Addsize is the growth of the whole width, so each edge moves by half of it: adding 50000 moves
// every side out by 25000. A negative value shrinks the shape.
void TQelShPrimitive::Compensate(int32_t Addsize) {
  FWidth = checkedAdd(FWidth, Addsize);
}

// Mirroring replaces the angle by its mirror image. From 30 a triangle goes to -30, ShPnp mirrored
// with AXMirror to 330, and all the rest to 150. The flag matters for ShPnp alone. The result
// keeps its sign and stays within one turn.
void TQelShPrimitive::Mirror(bool AXMirror) {
  double r;
  if (FStyle == ShTriangle)
    r = -double(FRotation);
  else if (FStyle == ShPnp && AXMirror)
    r = 360.0 - FRotation;
  else
    r = 180.0 - FRotation;
  FRotation = reducedAngle(r);
}

void TQelShPrimitive::Rotate(double ARotation) {
  checkFiniteAngle(ARotation);
  // Both angles must be whole quarters to take this path; a shape at 30 turned by 90 goes through
  // the plain sum below.
  if (ParallelToAxis(ARotation)) {
    // Whole quarter turns are exact. -90 and 450 are the same turns as 270 and 90; the quarter-turn
    // rule of the shape base knows only 90, 180 and 270.
    TQelShape::Rotate(normalizedAngle(ARotation));
  } else {
    // The sum is not reduced: 350 turned by 20 is stored as 370.
    FRotation = float(FRotation + ARotation);
  }
}

void TQelShPrimitive::Rotate90(bool CCW) {
  // Only these two styles carry a quarter turn in their angle here. A hexagon repeats every 60
  // degrees, so 90 does change it. TQelShRect::Rotate90 calls this first and then handles the
  // rectangle family itself.
  if (FStyle != ShHexagon && FStyle != ShPnp) return;
  FRotation = normalizedAngle(double(FRotation) + (CCW ? 90.0 : -90.0));
}

// The width must be scaled before the box, which is worked out from it.
void TQelShPrimitive::Scale(double AFactor) {
  FWidth = scaledSize(FWidth, AFactor);
  CalculateBoundingBox();
}

// ---------------------------------------------------------------------------------------------
// TQelShBasic

void TQelShBasic::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  // A derived class that does not override this is visited as a basic shape.
  Visitor.VisitQelShBasic(*this);
}

int64_t TQelShBasic::Area() const {
  // Halving in double keeps the half nanometre of an odd width. R reaches to a corner for the
  // polygons: a hexagon of width 1000000 has R = 500000 and an area of about 6.495e11 square
  // nanometres.
  const double R = FWidth / 2.0;
  switch (FStyle) {
    case ShRound:
      return roundedArea(std::numbers::pi * R * R);
    case ShHexagon:
      return roundedArea(kHexagonAreaFactor * R * R);
    case ShOctagon:
      return roundedArea(kOctagonAreaFactor * R * R);
    case ShSquare:
      // The cast comes before the multiplication, as a side of 1 mm already gives 1e12, far beyond
      // 32 bits.
      return int64_t(FWidth) * FWidth;
    case ShChamfer:
    case ShDiamond:
    case ShEllipse:
    case ShMoire:
    case ShOval:
    case ShRect:
    case ShTriangle:
    case ShPnp:
    case ShVirtual:
      break;
  }
  return BoundBox.GetArea();
}

// The copy keeps the rotation of the source, and ARotation is added to it. The mirror flag is
// ignored, unlike in TQelShRect::Clone.
std::unique_ptr<TQelShape> TQelShBasic::Clone(float ARotation, bool) const {
  auto copy = std::make_unique<TQelShBasic>(*this);
  if (!isZeroAngle(ARotation)) copy->Rotate(ARotation);
  return copy;
}

void TQelShBasic::Mirror(bool AXMirror) {
  TQelShPrimitive::Mirror(AXMirror);
  // A circle or square at 0 would come out of the mirroring at 180 although it looks the same.
  // Going back to 0 keeps it equal to its unmirrored twin in SameProperties, which compares the
  // stored angles.
  if ((FStyle == ShRound || FStyle == ShSquare) && isWholeQuarter(FRotation)) FRotation = 0;
}

// ---------------------------------------------------------------------------------------------
// TQelShDonut

TQelShDonut::TQelShDonut(int32_t Width, int32_t Inner, TQelShapeEnum Style, float Rotation)
    : TQelShPrimitive(Width, Style, Rotation), FInner(Inner) {}

TQelShDonut::TQelShDonut(const TQelShDonut& ASource)
    : TQelShPrimitive(ASource), FInner(ASource.FInner) {}

bool TQelShDonut::SameProperties(const TQelObject& AQelObject) const {
  if (!TQelShPrimitive::SameProperties(AQelObject)) return false;
  // Rings with different holes are different copper; merging them would give features the wrong
  // one.
  return sameWithin(FInner, static_cast<const TQelShDonut&>(AQelObject).FInner, 100.0);
}

void TQelShDonut::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelShDonut(*this);
}

void TQelShDonut::WriteToStream(QIODevice& AStream) const {
  TQelShPrimitive::WriteToStream(AStream);
  BinaryStream::writeInt32(AStream, FInner);
}

QString TQelShDonut::ToString() const {
  return TQelShPrimitive::ToString() + kCrLf + QStringLiteral("Inner width: ") + mmText(FInner) +
         QStringLiteral(" mm");
}

QString TQelShDonut::GetStyleDescr() const {
  return TQelShPrimitive::GetStyleDescr() + QStringLiteral(" donut");
}
TQelShapeStyleEnum TQelShDonut::GetShapeStyle() const {
  return ShsDonut;
}

// The area of the outer form less that of a hole of the same form. For a round donut of 2000000
// with a hole of 1000000 this is pi * (1e12 - 0.25e12), about 2.356e12. The square stays in
// checked integers; the styles without a formula fall back to the box.
int64_t TQelShDonut::Area() const {
  const double R = FWidth / 2.0, r = FInner / 2.0;
  switch (FStyle) {
    case ShRound:
      return roundedArea(std::numbers::pi * (R * R - r * r));
    case ShHexagon:
      return roundedArea(kHexagonAreaFactor * (R * R - r * r));
    case ShOctagon:
      return roundedArea(kOctagonAreaFactor * (R * R - r * r));
    case ShSquare:
      return checkedSub(checkedMul<int64_t>(FWidth, FWidth), checkedMul<int64_t>(FInner, FInner));
    case ShChamfer:
    case ShDiamond:
    case ShEllipse:
    case ShMoire:
    case ShOval:
    case ShRect:
    case ShTriangle:
    case ShPnp:
    case ShVirtual:
      break;
  }
  return BoundBox.GetArea();
}

std::unique_ptr<TQelShape> TQelShDonut::Clone(float ARotation, bool) const {
  auto copy = std::make_unique<TQelShDonut>(*this);
  if (!isZeroAngle(ARotation)) copy->Rotate(ARotation);
  return copy;
}

bool TQelShDonut::ChangeArea(int32_t APercentage) {
  if (!TQelShape::ChangeArea(APercentage)) return false;
  const double f = areaFactor(APercentage);
  // The new width is held back until the hole has been worked out, so an exception in either step
  // leaves both sizes as they were. Scaling both by the same factor changes the ring area by the
  // wanted percentage.
  const int32_t w = scaledSize(FWidth, f);
  FInner = scaledSize(FInner, f);
  FWidth = w;
  return true;
}

// With IsNeg the hole is measured in place of the outer form, with the same flat-to-flat
// correction for polygons.
int32_t TQelShDonut::MinPadWidth(bool IsNeg) const {
  return minWidthOfForm(FStyle, IsNeg ? FInner : FWidth);
}

// The hole shrinks by as much as the outside grows, so the wall gains the full Addsize: 2000000
// with a hole of 1000000 and 100000 added becomes 2100000 and 900000, and the wall goes from
// 500000 to 600000.
void TQelShDonut::Compensate(int32_t Addsize) {
  const int32_t w = checkedAdd(FWidth, Addsize);
  FInner = checkedSub(FInner, Addsize);
  FWidth = w;
}

void TQelShDonut::Scale(double AFactor) {
  const int32_t w = scaledSize(FWidth, AFactor);
  FInner = scaledSize(FInner, AFactor);
  FWidth = w;
  CalculateBoundingBox();
}

// ---------------------------------------------------------------------------------------------
// TQelShThermal

TQelShThermal::TQelShThermal(int32_t Width,
                             int32_t inner,
                             int32_t SpokeWidth,
                             int32_t SpokeCount,
                             TQelShapeEnum Style,
                             float Rotation)
    : TQelShDonut(Width, inner, Style, Rotation),
      FSpokeWidth(SpokeWidth),
      FSpokeCount(SpokeCount) {}

TQelShThermal::TQelShThermal(const TQelShThermal& ASource)
    : TQelShDonut(ASource), FSpokeWidth(ASource.FSpokeWidth), FSpokeCount(ASource.FSpokeCount) {}

bool TQelShThermal::SameProperties(const TQelObject& AQelObject) const {
  if (!TQelShDonut::SameProperties(AQelObject)) return false;
  const auto& o = static_cast<const TQelShThermal&>(AQelObject);
  return sameWithin(FSpokeWidth, o.FSpokeWidth, 100.0) && FSpokeCount == o.FSpokeCount;
}

void TQelShThermal::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelShThermal(*this);
}

void TQelShThermal::WriteToStream(QIODevice& AStream) const {
  TQelShDonut::WriteToStream(AStream);
  BinaryStream::writeInt32(AStream, FSpokeWidth);
  BinaryStream::writeInt32(AStream, FSpokeCount);
}

QString TQelShThermal::ToString() const {
  return TQelShDonut::ToString() + kCrLf + QString::number(FSpokeCount) +
         QStringLiteral(" Spokes: ") + mmText(FSpokeWidth) + QStringLiteral(" mm width");
}

// The text grows along the class chain: a round thermal reads "Round donut thermal".
QString TQelShThermal::GetStyleDescr() const {
  return TQelShDonut::GetStyleDescr() + QStringLiteral(" thermal");
}
TQelShapeStyleEnum TQelShThermal::GetShapeStyle() const {
  return ShsThermal;
}

std::unique_ptr<TQelShape> TQelShThermal::Clone(float ARotation, bool) const {
  auto copy = std::make_unique<TQelShThermal>(*this);
  if (!isZeroAngle(ARotation)) copy->Rotate(ARotation);
  return copy;
}

bool TQelShThermal::ChangeArea(int32_t APercentage) {
  if (!TQelShape::ChangeArea(APercentage)) return false;
  const double f = areaFactor(APercentage);
  // The spoke is worked out before the donut part changes and stored after it, so an exception on
  // the way leaves the spoke width as it was.
  const int32_t spoke = scaledSize(FSpokeWidth, f);
  TQelShDonut::ChangeArea(APercentage);
  FSpokeWidth = spoke;
  return true;
}

// Two or three spokes are not symmetric under the quarter turns that four spokes survive.
bool TQelShThermal::ChangesOnRotation(double) const {
  // Integer division makes this true for exactly 2 and 3 spokes: 3 / 2 is 1, while 4 / 2 is 2.
  return FSpokeCount / 2 == 1;
}

void TQelShThermal::Compensate(int32_t Addsize) {
  // A spoke gains the full Addsize in width, just like the outer form.
  const int32_t spoke = checkedAdd(FSpokeWidth, Addsize);
  TQelShDonut::Compensate(Addsize);
  FSpokeWidth = spoke;
}

void TQelShThermal::Scale(double AFactor) {
  FSpokeWidth = scaledSize(FSpokeWidth, AFactor);
  TQelShDonut::Scale(AFactor);
}

// ---------------------------------------------------------------------------------------------
// TQelShMoire

TQelShMoire::TQelShMoire(int32_t Width,
                         int32_t RingWidth,
                         int32_t RingGap,
                         int32_t RingCount,
                         int32_t SpokeWidth,
                         int32_t SpokeLength,
                         float Rotation)
    : TQelShPrimitive(Width, ShMoire, Rotation),
      FRingWidth(RingWidth),
      FRingGap(RingGap),
      FRingCount(RingCount),
      FSpokeWidth(SpokeWidth),
      FSpokeLength(SpokeLength) {
  // Spokes longer than the rings reach out of the square; only the first box covers them.
  if (FSpokeLength > FWidth) {
    for (int k = 0; k < 4; ++k) {
      TQelPoint p;
      // Adds the end of each of the four arms, half a spoke length from the centre. At rotation 0,
      // spokes of 1400000 on a width of 1000000 widen the box from 500000 to 700000 on every side;
      // at 45 the ends lie at about 494975 and the square already holds them.
      p.PolarToCartesian(FSpokeLength / 2, double(FRotation) + 90.0 * k);
      BoundBox.Union(p);
    }
  }
}

TQelShMoire::TQelShMoire(const TQelShMoire& ASource)
    : TQelShPrimitive(ASource),
      FRingWidth(ASource.FRingWidth),
      FRingGap(ASource.FRingGap),
      FRingCount(ASource.FRingCount),
      FSpokeWidth(ASource.FSpokeWidth),
      FSpokeLength(ASource.FSpokeLength) {}

bool TQelShMoire::SameProperties(const TQelObject& AQelObject) const {
  if (!TQelShPrimitive::SameProperties(AQelObject)) return false;
  const auto& o = static_cast<const TQelShMoire&>(AQelObject);
  return sameWithin(FRingWidth, o.FRingWidth, 100.0) && sameWithin(FRingGap, o.FRingGap, 100.0) &&
         FRingCount == o.FRingCount && sameWithin(FSpokeWidth, o.FSpokeWidth, 100.0) &&
         sameWithin(FSpokeLength, o.FSpokeLength, 100.0);
}

void TQelShMoire::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelShMoire(*this);
}

void TQelShMoire::WriteToStream(QIODevice& AStream) const {
  TQelShPrimitive::WriteToStream(AStream);
  BinaryStream::writeInt32(AStream, FRingWidth);
  BinaryStream::writeInt32(AStream, FRingGap);
  BinaryStream::writeInt32(AStream, FRingCount);
  BinaryStream::writeInt32(AStream, FSpokeWidth);
  BinaryStream::writeInt32(AStream, FSpokeLength);
}

QString TQelShMoire::ToString() const {
  return TQelShPrimitive::ToString() + kCrLf + QString::number(FRingCount) +
         QStringLiteral(" rings (") + mmText(FRingWidth) + QStringLiteral(" mm width, ") +
         mmText(FRingGap) + QStringLiteral(" mm gap)") + kCrLf + QStringLiteral("Spokes: ") +
         mmText(FSpokeWidth) + QStringLiteral(" mm width, ") + mmText(FSpokeLength) +
         QStringLiteral(" mm length");
}

TQelShapeStyleEnum TQelShMoire::GetShapeStyle() const {
  return ShsMoire;
}

std::unique_ptr<TQelShape> TQelShMoire::Clone(float ARotation, bool) const {
  auto copy = std::make_unique<TQelShMoire>(*this);
  if (!isZeroAngle(ARotation)) copy->Rotate(ARotation);
  return copy;
}

bool TQelShMoire::ChangeArea(int32_t APercentage) {
  if (!TQelShape::ChangeArea(APercentage)) return false;
  const double f = areaFactor(APercentage);
  // Every length takes the same factor, and the ring count stays. All results are ready before the
  // first is stored, so a failure cannot leave the pattern half changed.
  const int32_t w = scaledSize(FWidth, f), rw = scaledSize(FRingWidth, f),
                rg = scaledSize(FRingGap, f);
  const int32_t sw = scaledSize(FSpokeWidth, f), sl = scaledSize(FSpokeLength, f);
  FWidth = w, FRingWidth = rw, FRingGap = rg, FSpokeWidth = sw, FSpokeLength = sl;
  return true;
}

void TQelShMoire::Compensate(int32_t Addsize) {
  const int32_t w = checkedAdd(FWidth, Addsize), rw = checkedAdd(FRingWidth, Addsize);
  // The gap loses what the ring gains, which keeps the distance from ring to ring: a ring of 100
  // and a gap of 200 with 20 added become 120 and 180, still 300 together.
  const int32_t rg = checkedSub(FRingGap, Addsize), sw = checkedAdd(FSpokeWidth, Addsize);
  const int32_t sl = checkedAdd(FSpokeLength, Addsize);
  FWidth = w, FRingWidth = rw, FRingGap = rg, FSpokeWidth = sw, FSpokeLength = sl;
}

void TQelShMoire::Scale(double AFactor) {
  const int32_t w = scaledSize(FWidth, AFactor), rw = scaledSize(FRingWidth, AFactor);
  const int32_t rg = scaledSize(FRingGap, AFactor), sw = scaledSize(FSpokeWidth, AFactor);
  const int32_t sl = scaledSize(FSpokeLength, AFactor);
  FWidth = w, FRingWidth = rw, FRingGap = rg, FSpokeWidth = sw, FSpokeLength = sl;
  CalculateBoundingBox();
}

// ---------------------------------------------------------------------------------------------
// TQelShRect

TQelShRect::TQelShRect(int32_t AWidth, int32_t AHeight, TQelShapeEnum AStyle, float ARotation)
    : TQelShPrimitive(AWidth, AStyle, ARotation), FHeight(AHeight) {
  // The base constructor could only use the width, as FHeight was not set yet, so the box is
  // calculated again here.
  TQelShRect::CalculateBoundingBox();
}

// Takes only the size of the box. The rectangle is centred on the origin, wherever the box was.
TQelShRect::TQelShRect(const TQelBox& AQelBox)
    : TQelShRect(AQelBox.GetWidth(), AQelBox.GetHeight(), ShRect, 0) {}

TQelShRect::TQelShRect(const TQelShRect& ASource)
    : TQelShPrimitive(ASource), FHeight(ASource.FHeight) {}

bool TQelShRect::IsSimilar(const TQelShape& AShape) const {
  const auto* o = dynamic_cast<const TQelShRect*>(&AShape);
  if (!o) return false;
  if (FHeight < FWidth) {
    if (FHeight == 0 || o->FHeight == 0) return FHeight == o->FHeight;
    return std::fabs(double(FWidth) / FHeight - double(o->FWidth) / o->FHeight) <= 0.001;
  }
  if (FWidth == 0 || o->FWidth == 0) return FWidth == o->FWidth;
  return std::fabs(double(FHeight) / FWidth - double(o->FHeight) / o->FWidth) <= 0.001;
}

bool TQelShRect::SameProperties(const TQelObject& AQelObject) const {
  if (!TQelShPrimitive::SameProperties(AQelObject)) return false;
  return sameWithin(FHeight, static_cast<const TQelShRect&>(AQelObject).FHeight, 100.0);
}

void TQelShRect::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelShRect(*this);
}

void TQelShRect::WriteToStream(QIODevice& AStream) const {
  TQelShPrimitive::WriteToStream(AStream);
  BinaryStream::writeInt32(AStream, FHeight);
}

QString TQelShRect::ToString() const {
  return TQelShPrimitive::ToString() + kCrLf + QStringLiteral("Height: ") + mmText(FHeight) +
         QStringLiteral(" mm");
}

TQelBox TQelShRect::CalculateBoundingBox() {
  // The base fills in the width, then the height replaces the top and bottom, and only then may
  // the box be turned; turning earlier would use a square.
  TQelShPrimitive::CalculateBoundingBox();
  BoundBox.N = FHeight / 2;
  BoundBox.S = -(FHeight / 2);
  if (FRotation != 0) ChangeBoundBoxByRotation();
  return BoundBox;
}

TQelShapeStyleEnum TQelShRect::GetShapeStyle() const {
  // The exact comparison works because Rotate90 sets an oval to precisely 90 or 0. An oval at 270
  // keeps the ordinary ShsOval.
  if (FStyle == ShOval && FRotation == 90.0f) return ShsOval90;
  return TQelShPrimitive::GetShapeStyle();
}

// Products are made in checked 64-bit integers. Chamfered and rounded corners are not taken off.
// An oval is a rectangle between two half circles: for 1 mm by 3 mm that is 2 * 1 plus pi / 4,
// about 2.785 square millimetres. With equal sides the rectangle vanishes and a circle is left.
int64_t TQelShRect::Area() const {
  const int64_t w = FWidth, h = FHeight;
  switch (FStyle) {
    case ShChamfer:
    case ShRound:
    case ShRect:
    case ShSquare:
      return checkedMul(w, h);
    case ShDiamond:
    case ShTriangle:
      return checkedMul(w, h) / 2;
    case ShEllipse:
      return roundedArea(double(w / 2) * std::numbers::pi * double(h / 2));
    case ShOval:
      if (h >= w)
        return checkedAdd(checkedMul(h - w, w),
                          roundedArea(std::numbers::pi * double(w / 2) * double(w / 2)));
      return checkedAdd(checkedMul(w - h, h),
                        roundedArea(std::numbers::pi * double(h / 2) * double(h / 2)));
    case ShHexagon:
    case ShMoire:
    case ShOctagon:
    case ShPnp:
    case ShVirtual:
      break;
  }
  return BoundBox.GetArea();
}

std::unique_ptr<TQelShape> TQelShRect::Clone(float ARotation, bool Mirrored) const {
  auto copy = std::make_unique<TQelShRect>(*this);
  if (!isZeroAngle(ARotation)) copy->Rotate(ARotation);
  // Mirroring has to follow the turn, since it reverses the angle. A rectangle at 0 turned by 30
  // and then mirrored ends at 150; the other way round it would end at 30.
  if (Mirrored) copy->Mirror(true);
  return copy;
}

bool TQelShRect::ChangeArea(int32_t APercentage) {
  if (!TQelShape::ChangeArea(APercentage)) return false;
  const double f = areaFactor(APercentage);
  const int32_t w = scaledSize(FWidth, f);
  FHeight = scaledSize(FHeight, f);
  FWidth = w;
  return true;
}

// Reports no change only for a turn of exactly 180 either way with a style that is symmetric under
// it. Any other angle counts as a change.
bool TQelShRect::ChangesOnRotation(double ARotation) const {
  const bool halfTurnSymmetric = FStyle == ShRound || FStyle == ShOval || FStyle == ShRect;
  return !(std::fabs(ARotation) == 180.0 && halfTurnSymmetric);
}

int32_t TQelShRect::MinPadWidth(bool) const {
  return std::min(FWidth, FHeight);
}

void TQelShRect::Compensate(int32_t Addsize) {
  const int32_t w = checkedAdd(FWidth, Addsize);
  FHeight = checkedAdd(FHeight, Addsize);
  FWidth = w;
}

void TQelShRect::Mirror(bool AXMirror) {
  TQelShPrimitive::Mirror(AXMirror);
  // Mirroring a rectangle at 0 gives 180, which looks the same, so the angle goes back to 0. A
  // TQelShRounded keeps its 180.
  if (!dynamic_cast<const TQelShRounded*>(this) && std::fabs(FRotation) == 180.0f) FRotation = 0;
}

void TQelShRect::Rotate90(bool CCW) {
  TQelShPrimitive::Rotate90(CCW);
  switch (FStyle) {
    case ShChamfer:
    case ShRound:
    case ShDiamond:
    case ShRect:
      // These styles take the quarter turn by exchanging their sides and leave the angle alone: 4
      // x 2 at 0 becomes 2 x 4 at 0. The direction makes no difference.
      std::swap(FWidth, FHeight);
      break;
    case ShEllipse:
    case ShOval:
      // Ovals and ellipses keep their sides and switch between 0 and 90 instead. Half-turn
      // symmetry lets 270 count as 90 and 180 as 0, so CCW is not needed.
      if (sameSingle(FRotation, 90) || sameSingle(FRotation, 270))
        FRotation = 0;
      else if (isZeroAngle(FRotation) || sameSingle(FRotation, 180))
        FRotation = 90;
      break;
    case ShTriangle:
      // A triangle points somewhere, so here the direction of the turn matters and the angle runs
      // through all four quarters.
      FRotation = normalizedAngle(double(FRotation) + (CCW ? 90.0 : -90.0));
      break;
    case ShHexagon:
    case ShMoire:
    case ShOctagon:
    case ShSquare:
    case ShPnp:
    case ShVirtual:
      break;
  }
  // The box follows from the sides as seen after the turn. A 4 x 2 rectangle now has sides 2 x 4
  // at 0, and a 4 x 2 oval has its old sides at 90; both give a box 2 wide and 4 high.
  const bool upright = isZeroAngle(FRotation) || sameSingle(FRotation, 180);
  const int32_t w = upright ? FWidth : FHeight, h = upright ? FHeight : FWidth;
  BoundBox = {-w / 2, -h / 2, w / 2, h / 2};
}

void TQelShRect::Scale(double AFactor) {
  const int32_t w = scaledSize(FWidth, AFactor);
  FHeight = scaledSize(FHeight, AFactor);
  FWidth = w;
  // Must come last, since the box is built from both new sides.
  CalculateBoundingBox();
}

// ---------------------------------------------------------------------------------------------
// TQelShBrush

TQelShapeStyleEnum TQelShBrush::GetShapeStyle() const {
  // A brush reports this style whatever its FStyle is.
  return ShsBrush;
}

// A brush draws; turning or mirroring it changes nothing it draws.
std::unique_ptr<TQelShape> TQelShBrush::Clone(float, bool) const {
  return std::make_unique<TQelShBrush>(*this);
}
