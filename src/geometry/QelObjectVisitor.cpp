// The shape base; the visitor itself is abstract.
#include "geometry/QelObjectVisitor.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cmath>

namespace {
// Supplies the defaults that a shape class inherits from TQelShape when it overrides nothing: a
// bounding-box area, radius 0, and transforms that do nothing. Comparison, streaming and text
// output extend the base class with Purpose and Attr. Rotate is the one default with logic: it
// breaks the angle into quarter turns and passes them to the virtual Rotate90, so a subclass gets
// 90, 180 and 270 degrees by overriding Rotate90 alone.
bool sameAngle(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)); }
}  // namespace

TQelShape::TQelShape(const TQelShape& ASource) : TQelItem(ASource), Attr(ASource.Attr), Purpose(ASource.Purpose) {}

bool TQelShape::SameProperties(const TQelObject& AQelObject) const {
  // The base comparison comes first because the cast below takes for granted that AQelObject is a
  // TQelShape.
  if (!TQelObject::SameProperties(AQelObject)) return false;
  const auto& other = static_cast<const TQelShape&>(AQelObject);
  return Purpose == other.Purpose && Attr == other.Attr;
}

void TQelShape::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) { Visitor.VisitQelShape(*this); }

void TQelShape::WriteToStream(QIODevice& AStream) const {
  TQelObject::WriteToStream(AStream);
  WriteStringToStream(AStream, Purpose);
  WriteStringToStream(AStream, Attr);
}

QString TQelShape::ToString() const {
  QString s = TQelItem::ToString();
  if (!Purpose.isEmpty()) s += QStringLiteral("\r\n.AperFunction: ") + Purpose;
  return s;
}

QString TQelShape::GetStyleDescr() const { return QStringLiteral("Basic shape"); }
TQelShapeStyleEnum TQelShape::GetShapeStyle() const { return ShsShape; }
int32_t TQelShape::GetRadius() const { return 0; }
int64_t TQelShape::Area() const { return BoundBox.GetArea(); }

std::unique_ptr<TQelShape> TQelShape::Clone(float, bool) const { throw EAssertionFailed(); }

bool TQelShape::ChangeArea(int32_t APercentage) { return OKAreaChange(APercentage); }
bool TQelShape::ChangesOnRotation(double) const { return true; }
int32_t TQelShape::MinPadWidth(bool) const { return std::min(BoundBox.GetWidth(), BoundBox.GetHeight()); }
void TQelShape::Compensate(int32_t) {}
void TQelShape::Mirror(bool) {}

void TQelShape::Rotate(double ARotation) {
  // Matching is relative, about 1.8e-10 degrees at 180; an angle such as 45 matches no branch and
  // changes nothing.
  if (sameAngle(ARotation, 180)) {
    Rotate90(true);
    Rotate90(true);
  } else if (sameAngle(ARotation, 90)) {
    Rotate90(true);
  } else if (sameAngle(ARotation, 270)) {
    Rotate90(false);
  }
}

void TQelShape::Rotate90(bool) {}
void TQelShape::Scale(double) {}
