/*
 * Supplies the behaviour layer features have in common: a location, a pointer to a shape they do
 * not own, and optional texts allocated on first use. The transformations change the location and
 * then call the virtual CalculateBoundingBox, so a derived kind's own box rule is applied even
 * from base code. Cloning differs: CloneTransform turns and moves the box it already has instead
 * of deriving it from the shape. Distance queries treat a round basic aperture as a circle and
 * fall back to the bound box for other shapes.
 */
#include "board/QelFeature.h"

#include "board/QelShapes.h"
#include "geometry/QelObjectVisitor.h"
#include "platform/BinaryStream.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

#include <QStringList>

#include <cmath>


// ---------------------------------------------------------------------------------------------
// TQelFeature

struct TQelFeature::Texts {
  QString Attr;
  QString Des;
  QString NetName;
  QString PinName;
  QString PinNr;
};

namespace {
// The getters return references, so a feature without texts needs a string that outlives the call;
// one shared static serves them all.
const QString& emptyText() {
  static const QString empty;
  return empty;
}
}  // namespace

TQelFeature::TQelFeature(TQelPoint ALocation, TQelShape* AShape)
    : FLocation(ALocation), FShape(AShape) {
  // Derived parts do not exist yet at this point, so the base rule is named outright. A kind with
  // its own rule must recalculate in its own constructor, as TQelFeTextItem does.
  TQelFeature::CalculateBoundingBox();
}

// The shape pointer is shared, but the texts are duplicated so that editing a copy leaves the
// original's strings alone.
TQelFeature::TQelFeature(const TQelFeature& AFeature)
    : TQelItem(AFeature),
      FLocation(AFeature.FLocation),
      FShape(AFeature.FShape),
      fTexts(AFeature.fTexts ? std::make_unique<Texts>(*AFeature.fTexts) : nullptr) {}

// Defined here, where Texts is complete; the unique_ptr could not delete the type that the header
// only declares.
TQelFeature::~TQelFeature() = default;

// Allocates on first call, so it is meant for writing. Getters test fTexts instead and must not
// come through here.
TQelFeature::Texts& TQelFeature::texts() {
  if (!fTexts) fTexts = std::make_unique<Texts>();
  return *fTexts;
}

const QString& TQelFeature::Attr() const noexcept {
  return fTexts ? fTexts->Attr : emptyText();
}
const QString& TQelFeature::Des() const noexcept {
  return fTexts ? fTexts->Des : emptyText();
}
const QString& TQelFeature::NetName() const noexcept {
  return fTexts ? fTexts->NetName : emptyText();
}
const QString& TQelFeature::PinName() const noexcept {
  return fTexts ? fTexts->PinName : emptyText();
}
const QString& TQelFeature::PinNr() const noexcept {
  return fTexts ? fTexts->PinNr : emptyText();
}
// Setting an empty text on a feature that has none allocates nothing. Once the block exists, an
// empty value must be stored, or the old text would survive. The other setters follow the same
// rule.
void TQelFeature::SetAttr(const QString& Value) {
  if (fTexts || !Value.isEmpty()) texts().Attr = Value;
}
void TQelFeature::SetDes(const QString& Value) {
  if (fTexts || !Value.isEmpty()) texts().Des = Value;
}
void TQelFeature::SetNetName(const QString& Value) {
  if (fTexts || !Value.isEmpty()) texts().NetName = Value;
}
void TQelFeature::SetPinName(const QString& Value) {
  if (fTexts || !Value.isEmpty()) texts().PinName = Value;
}
void TQelFeature::SetPinNr(const QString& Value) {
  if (fTexts || !Value.isEmpty()) texts().PinNr = Value;
}

void TQelFeature::SetLocation(TQelPoint Value) {
  FLocation = Value;
  CalculateBoundingBox();
}

bool TQelFeature::SameProperties(const TQelObject& AQelObject) const {
  if (!TQelObject::SameProperties(AQelObject)) return false;
  const auto& other = static_cast<const TQelFeature&>(AQelObject);
  // Settles the case of one missing shape early; the last line may then dereference other.FShape
  // whenever FShape is set.
  if ((FShape == nullptr) != (other.FShape == nullptr)) return false;
  if (FLocation != other.FLocation) return false;
  if (Des() != other.Des() || NetName() != other.NetName() || PinName() != other.PinName() ||
      PinNr() != other.PinNr() || Attr() != other.Attr())
    return false;
  // Shapes are compared by content, so features using equal shapes from different tables can
  // match. Colocated compares the pointers instead.
  return FShape == nullptr || FShape->SameProperties(*other.FShape);
}

void TQelFeature::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelFeature(*this);
}

void TQelFeature::WriteToStream(QIODevice& AStream) const {
  TQelObject::WriteToStream(AStream);
  // The shape is stored as its ID, with -1 for none, so a reader needs the shape table to restore
  // the pointer.
  BinaryStream::writeInt32(AStream, FShape ? FShape->ID() : -1);
  FLocation.WriteToStream(AStream);
  // Unset texts are written as empty strings, so the record has the same fields for every feature.
  // The order here is the stream's and differs from that of the Texts struct.
  WriteStringToStream(AStream, Des());
  WriteStringToStream(AStream, NetName());
  WriteStringToStream(AStream, PinName());
  WriteStringToStream(AStream, PinNr());
  WriteStringToStream(AStream, Attr());
}

TQelBox TQelFeature::CalculateBoundingBox() {
  // Starts as the single point of the location, which is also the result when there is no shape.
  TQelBox box(FLocation, FLocation);
  if (FShape) box.Expand(FShape->BoundBox);
  BoundBox = box;
  return BoundBox;
}

void TQelFeature::CloneTransform(TQelPoint AOffset, bool, float ARotation) {
  const float rotation = static_cast<float>(qelCheckedRotation(ARotation));
  // The turn is about (0, 0), so it must precede the offset. Location (10, 0) turned by 180 and
  // moved by (5, 0) ends at (-5, 0); moving first would end at (-15, 0).
  FLocation.Rotate(rotation);
  // All four corners: a clone turned by an odd angle keeps a box that still holds it, and a
  // quarter turn gives the same box as turning two corners.
  if (std::fabs(rotation) > 0.0001f && BoundBox.W <= BoundBox.E) {
    // Collected in a separate box because BoundBox must stay unchanged until all four corners are
    // read. A square from -1000 to 1000 turned by 45 degrees grows to about -1414 to 1414.
    TQelBox turned = TQelBox::Cleared();
    for (int i = 0; i < 4; ++i) {
      TQelPoint corner = BoundBox.GetCornerByIndex(i);
      corner.Rotate(rotation);
      turned.Union(corner);
    }
    BoundBox = turned;
  }
  FLocation.AddPoint(AOffset);
  // A cleared box (a path drawn with the 0.1 mm stand-in tool before its steps are added) has
  // nothing to move; moving it would overflow.
  if (BoundBox.W <= BoundBox.E) BoundBox.MoveBy(AOffset);
}

int64_t TQelFeature::Area() const {
  return BoundBox.GetArea();
}

std::unique_ptr<TQelFeature> TQelFeature::Clone(TQelPoint, float, bool) const {
  throw EAssertionFailed();
}

bool TQelFeature::Colocated(const TQelFeature& AFeature, bool CheckShapes) const {
  // Locations are not compared here. With CheckShapes the two must share the same shape object;
  // equal but separate shapes do not count.
  return !CheckShapes || FShape == AFeature.FShape;
}

TQelPoint TQelFeature::ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const {
  SqrDist = FLocation.SqrDistanceBetween(APoint);
  return FLocation;
}

bool TQelFeature::IntersectsWith(const TQelFeature& AFeature) const {
  // Only the other feature's bound box is tested, not its real outline.
  return IntersectsWith(AFeature.BoundBox);
}

TQelPoint TQelFeature::ShortestDistanceTo(TQelPoint APoint, double& Distance) const {
  const int32_t radius = roundShapeRadius();
  if (radius >= 0) {
    // The distance runs from the circle's edge, so it turns negative for a point inside: 150 from
    // the centre with radius 200 gives -50. A radius of 0 still counts as a circle, since only -1
    // means "not round".
    Distance = FLocation.DistanceBetween(APoint) - radius;
    TQelPoint result = FLocation;
    result.Move(radius, APoint);
    return result;
  }
  return BoundBox.GetClosestPoint(APoint, Distance);
}

TQelPoint TQelFeature::ShortestDistanceTo(const TQelFeature& AFeature, double& Distance) const {
  // Set before the class test, so the early return leaves a defined distance.
  Distance = QelNoDistance;
  if (AFeature.ClassID() != CTQelFeSlotItem) return QelNoPoint;
  // The slot is asked for its nearest point to this location, and both branches below build on
  // that point.
  const TQelPoint onSlot = AFeature.ShortestDistanceTo(FLocation, Distance);
  const int32_t radius = roundShapeRadius();
  if (radius >= 0) {
    Distance -= radius;
    return onSlot;
  }
  // Replaces the distance measured from the location with one from this box to the slot point. The
  // returned point then belongs to this box, whereas the round branch returns the one from the
  // slot.
  return BoundBox.GetClosestPoint(onSlot, Distance);
}

void TQelFeature::Mirror(int32_t AOrigin, bool AXMirror) {
  FLocation.Mirror(AOrigin, AXMirror);
  // In a derived kind this virtual call runs before that kind has updated its own fields, so an
  // override that changes more than the location must recalculate again.
  CalculateBoundingBox();
}

void TQelFeature::Offset(TQelPoint p) {
  FLocation.AddPoint(p);
  CalculateBoundingBox();
}

void TQelFeature::Rotate(double ARotation) {
  FLocation.Rotate(static_cast<float>(qelCheckedRotation(ARotation)));
  CalculateBoundingBox();
}

void TQelFeature::Rotate90(bool ccw) {
  FLocation.Rotate90(ccw, 0, 0);
  CalculateBoundingBox();
}

void TQelFeature::Scale(double AXFactor, double AYFactor) {
  // Only the location is scaled. The shape may be shared by many features, and scaling it from
  // here would repeat the factor for each of them.
  FLocation.MultiplyBy(AXFactor, AYFactor);
  CalculateBoundingBox();
}

void TQelFeature::WriteToSvg(QByteArray&) const {}

QString TQelFeature::ToString() const {
  static const QString crlf = QStringLiteral("\r\n");
  QString s = TQelItem::ToString();
  if (FShape) {
    // split returns at least one element even for an empty description, so first() is valid. The
    // later lines are indented beneath the "Shape:" line.
    const QStringList lines = FShape->ToString().split(crlf);
    s += crlf + QStringLiteral("Shape: ") + lines.first();
    for (qsizetype i = 1; i < lines.count(); ++i) s += crlf + QStringLiteral("        ") + lines[i];
  }
  s += crlf + QStringLiteral("Location: ") + FLocation.AsText();
  if (!Des().isEmpty()) s += crlf + QStringLiteral("Designator: ") + Des();
  // The pin name is shown only together with a pin number; a name on its own is left out.
  if (!PinNr().isEmpty()) {
    s += crlf + QStringLiteral("Pin number: ") + PinNr();
    if (!PinName().isEmpty()) s += QStringLiteral(", name: ") + PinName();
  }
  if (!NetName().isEmpty()) s += crlf + QStringLiteral("Net name: ") + NetName();
  return s;
}

int32_t TQelFeature::halfShapeWidth() const {
  return FShape ? FShape->BoundBox.GetWidth() / 2 : 0;
}

// The cast yields null for a missing shape as well as for another class, so the style test after
// it never dereferences null.
int32_t TQelFeature::roundShapeRadius() const {
  // Only a round basic aperture is a circle: a rectangle stored with the round style is not.
  return dynamic_cast<const TQelShBasic*>(FShape) && FShape->ShapeStyle() == ShsRound
             ? FShape->Radius()
             : -1;
}

// ---------------------------------------------------------------------------------------------
// TQelFeMech

TQelFeMech::TQelFeMech(TQelPoint ALocation, TQelShape* ADrillTool, bool APlating)
    : TQelFeature(ALocation, ADrillTool), FPlating(APlating) {}

void TQelFeMech::WriteToStream(QIODevice& AStream) const {
  TQelFeature::WriteToStream(AStream);
  // Follows the complete base record; a reader must take the shared fields first.
  BinaryStream::writeBoolean(AStream, FPlating);
}
