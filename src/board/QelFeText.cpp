/*
 * Models stroked text as two cooperating objects: a font shape holding cell height and style, and
 * a placed text feature pointing at it. Cell width, stroke width and base line offset are derived
 * from the height on demand, and the text multiplies cell width by its length to get its bound
 * box. The mirror flag acts after the turn, so a mirrored text's stored angle runs backwards when
 * the text is rotated. Mirror, Rotate and Rotate90 first let the base class move the location,
 * then change flag or angle, and recalculate the box last because it depends on all of them.
 */
#include "board/QelFeText.h"

#include "platform/BinaryStream.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace {

// Angles that only float noise separates count as equal.
bool sameAngle(double a, double b) {
  // The tolerance grows with the smaller angle but never drops below 0.0001. Near 90 it is about
  // 0.009, so 90.005 still matches 90; when one angle is 0 only the fixed floor applies.
  return std::fabs(a - b) <= std::max(0.0001, 0.0001 * std::min(std::fabs(a), std::fabs(b)));
}

// TQelFeature::ToString splits a shape's description at exactly this pair to indent the later
// lines, so the font's text must use the same separator.
const QString crlf = QStringLiteral("\r\n");

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQelShFont

TQelShFont::TQelShFont(int32_t ACellHeight, TQelFontStyleEnum AStyle)
    : FCellHeight(AStyle != FSSmall && ACellHeight <= MinCellHeight ? MinCellHeight : ACellHeight),
      FStyle(AStyle) {
  BoundBox = TQelBox();
}

std::unique_ptr<TQelShFont> TQelShFont::CreateExact(int32_t ACellHeight, TQelFontStyleEnum AStyle) {
  // Building with the requested style would raise a height of 1000 to 1748300, so the style is put
  // in only after the constructor has stored the height.
  auto font = std::make_unique<TQelShFont>(ACellHeight, FSSmall);  // the one style with no minimum
  font->FStyle = AStyle;
  return font;
}

// Copies the stored height without applying the minimum again, so a clone of a font from
// CreateExact keeps its small cell.
TQelShFont::TQelShFont(const TQelShFont& AShFont)
    : TQelShape(AShFont), FCellHeight(AShFont.FCellHeight), FStyle(AShFont.FStyle) {}

int32_t TQelShFont::GetCellWidth(int32_t ACellHeight) {
  // Multiplies before dividing so that only the final result is truncated: 1748300 * 3 = 5244900,
  // and a fifth of that is 1048980. The product is the step that can overflow, at heights above
  // 715827882.
  return checkedMul(ACellHeight, 3) / 5;
}

int32_t TQelShFont::GetCellHeight(int32_t ACellWidth) {
  // The inverse ratio, exact only when nothing was truncated: 1048980 gives 1748300 back, but a
  // height of 7 becomes width 4 and returns as 6.
  return checkedMul(ACellWidth, 5) / 3;
}

// Strokes other than FSSmall are at least 150000 wide. At height 1748300 a normal stroke would be
// 69932 and is raised to 150000, while a bold one is 174830 and stands.
int32_t TQelShFont::GetStrokeWidth(int32_t ACellHeight, TQelFontStyleEnum AStyle) {
  switch (AStyle) {
    case FSSmall:
      return ACellHeight / 25;
    case FSNormal:
    case FSLED:
      return std::max(ACellHeight / 25, 150000);
    case FSNormalBold:
    case FSLEDBold:
      return std::max(ACellHeight / 10, 150000);
  }
  return std::max(ACellHeight / 25, 150000);  // an ordinal no style has, from an old stream
}

int32_t TQelShFont::GetBaseLineOffset(int32_t ACellHeight, TQelFontStyleEnum AStyle) {
  // Subtracts half the stroke, using 2.0 so that an odd width keeps its half until rounding.
  // Height 1748300 in FSNormal gives 370639.6 - 75000, about 295640. Heights under roughly 353000
  // with the 150000 stroke give a negative offset, which CreateExact makes possible.
  return roundToNm(ACellHeight * 0.212 - GetStrokeWidth(ACellHeight, AStyle) / 2.0);
}

QString TQelShFont::StyleName(TQelFontStyleEnum AStyle) {
  switch (AStyle) {
    case FSNormal:
      return QStringLiteral("Normal");
    case FSNormalBold:
      return QStringLiteral("Bold");
    case FSLED:
      return QStringLiteral("LED");
    case FSLEDBold:
      return QStringLiteral("Bold LED");
    case FSSmall:
      return QStringLiteral("Small");
  }
  // Reached by an ordinal that matches no style; ToString then prints an empty name.
  return QString();
}

bool TQelShFont::SameProperties(const TQelObject& AQelObject) const {
  // The base comparison must come first, because the cast after it is unchecked and needs an
  // object of this class.
  if (!TQelShape::SameProperties(AQelObject)) return false;
  const auto& other = static_cast<const TQelShFont&>(AQelObject);
  return FCellHeight == other.FCellHeight && FStyle == other.FStyle;
}

void TQelShFont::WriteToStream(QIODevice& AStream) const {
  TQelShape::WriteToStream(AStream);
  // Height as 32 bits, then style as one byte. Readers depend on this order and on these widths,
  // so new fields cannot go in between.
  BinaryStream::writeInt32(AStream, FCellHeight);
  BinaryStream::writeUInt8(AStream, FStyle);
}

QString TQelShFont::GetStyleDescr() const {
  return QStringLiteral("Font");
}
TQelShapeStyleEnum TQelShFont::GetShapeStyle() const {
  return ShsFont;
}

int64_t TQelShFont::Area() const {
  return Round(0.12 * static_cast<double>(BoundBox.GetArea()));
}

std::unique_ptr<TQelShape> TQelShFont::Clone(float, bool) const {
  return std::make_unique<TQelShFont>(*this);
}

bool TQelShFont::ChangesOnRotation(double) const {
  return false;
}

void TQelShFont::Scale(double AFactor) {
  TQelShape::Scale(AFactor);
  // Halving a 1748300 cell leaves 874150. The box is reset after this, so whatever the base
  // scaling did to it does not remain.
  FCellHeight = roundToNm(AFactor * FCellHeight);
  TQelItem::CalculateBoundingBox();
}

QString TQelShFont::ToString() const {
  return TQelShape::ToString() + crlf + StyleName(FStyle) + QStringLiteral(" font, Cell height: ") +
         FormatFloat(QStringLiteral("0.0#####"), FCellHeight / 1e6) + QStringLiteral(" mm");
}

// ---------------------------------------------------------------------------------------------
// TQelFeTextItem

namespace {

// Moves a point on the base line to the cell's bottom edge, in the direction that is "down" for
// the turned text. At 0 that is lower y; at 90 the cell lies on the negative x side, so down is
// towards positive x.
TQelPoint cellBottomFromBaseLine(TQelPoint ALocation,
                                 const TQelShFont* AFont,
                                 float ARotation,
                                 bool AMirrored) {
  int32_t b = AFont ? AFont->BaseLineOffset() : 0;
  // Mirroring flips x only, so "down" reverses for the two sideways angles and stays the same at 0
  // and 180.
  if (AMirrored && (sameAngle(ARotation, 90) || sameAngle(ARotation, 270))) b = checkedNeg(b);
  // An angle that rounds to none of these four leaves the location unchanged.
  switch (Round(ARotation)) {
    case 0:
      ALocation.AddPoint(0, checkedNeg(b));
      break;
    case 90:
      ALocation.AddPoint(b, 0);
      break;
    case 180:
      ALocation.AddPoint(0, b);
      break;
    case 270:
      ALocation.AddPoint(checkedNeg(b), 0);
      break;
    default:
      break;
  }
  return ALocation;
}

}  // namespace

TQelFeTextItem::TQelFeTextItem(TQelPoint ALocation,
                               TQelShFont* AFont,
                               const QString& AText,
                               float ARotation,
                               bool AMirrored,
                               bool UseBaseLine)
    : TQelFeature(
          UseBaseLine ? cellBottomFromBaseLine(ALocation, AFont, ARotation, AMirrored) : ALocation,
          AFont),
      FMirrored(AMirrored),
      FRotation(ARotation),
      FText(AText) {
  // The base constructor could only make a box from the location and the shape. The text's box
  // needs flag, angle and string, so it is worked out once those are set.
  CalculateBoundingBox();
}

TQelShFont* TQelFeTextItem::Font() const noexcept {
  return dynamic_cast<TQelShFont*>(FShape);
}

// The stored box is not refreshed here; it keeps its old extent until CalculateBoundingBox runs.
void TQelFeTextItem::SetRotation(float Value) {
  if (!std::isfinite(Value)) throw ERangeError(QStringLiteral("Invalid rotation angle"));
  // One fmod instead of stepping by 360: a huge angle from a file must not spin.
  double v = std::fmod(static_cast<double>(Value), 360.0);
  // fmod keeps the sign of its input: -100 stays -100 and becomes 260 here, which the tests below
  // snap to 270.
  if (v < 0) v += 360;
  // Both ends of each range are included and the first match wins, so 45 and 135 give 90, 225
  // gives 180 and 315 gives 270. What remains, below 45 or above 315, is 0.
  if (std::fabs(v - 90) <= 45)
    FRotation = 90;
  else if (std::fabs(v - 180) <= 45)
    FRotation = 180;
  else if (std::fabs(v - 270) <= 45)
    FRotation = 270;
  else
    FRotation = 0;
}

TQelBox TQelFeTextItem::PreCalculateBoundingBox(TQelPoint ALocation,
                                                const QString& AText,
                                                int32_t ACellHeight,
                                                float ARotation,
                                                bool Mirrored) {
  // Length counts UTF-16 units, so a character outside the basic plane takes two cells. Three
  // units at height 1748300 give 3 * 1048980 = 3146940.
  const int32_t L =
      checkedMul(checkedNarrow<int32_t>(AText.length()), TQelShFont::GetCellWidth(ACellHeight));
  const int32_t H = ACellHeight;
  TQelBox box;
  // Boxes are built around (0, 0), the text's start on its bottom edge. Each mirrored box is the
  // plain one for the same angle with x negated: at 90, x from -H to 0 becomes 0 to H. An angle
  // near none of the three, 360 included, uses the upright box.
  if (sameAngle(ARotation, 90))
    box = Mirrored ? TQelBox(0, 0, H, L) : TQelBox(-H, 0, 0, L);
  else if (sameAngle(ARotation, 180))
    box = Mirrored ? TQelBox(0, -H, L, 0) : TQelBox(-L, -H, 0, 0);
  else if (sameAngle(ARotation, 270))
    box = Mirrored ? TQelBox(-H, -L, 0, 0) : TQelBox(0, -L, H, 0);
  else
    box = Mirrored ? TQelBox(-L, 0, 0, H) : TQelBox(0, 0, L, H);
  box.MoveBy(ALocation);
  return box;
}

void TQelFeTextItem::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelFeTextItem(*this);
}

void TQelFeTextItem::WriteToStream(QIODevice& AStream) const {
  TQelFeature::WriteToStream(AStream);
  BinaryStream::writeBoolean(AStream, FMirrored);
  BinaryStream::writeSingle(AStream, FRotation);
  WriteStringToStream(AStream, FText);
}

TQelBox TQelFeTextItem::CalculateBoundingBox() {
  // Without a font the height is 0, so the box shrinks to the location point instead of failing.
  const TQelShFont* font = Font();
  BoundBox = PreCalculateBoundingBox(FLocation, FText, font ? font->CellHeight() : 0, FRotation,
                                     FMirrored);
  return BoundBox;
}

int64_t TQelFeTextItem::Area() const {
  return Round(0.12 * static_cast<double>(BoundBox.GetArea()));
}

std::unique_ptr<TQelFeature> TQelFeTextItem::Clone(TQelPoint AOffset,
                                                   float ARotation,
                                                   bool Mirrored) const {
  std::unique_ptr<TQelFeTextItem> copy(new TQelFeTextItem(*this));
  copy->CloneTransform(AOffset, Mirrored, ARotation);
  return copy;
}

void TQelFeTextItem::CloneTransform(TQelPoint AOffset, bool Mirrored, float ARotation) {
  TQelFeature::CloneTransform(AOffset, Mirrored, ARotation);
  // Mirroring a mirrored text makes it plain again. The flag must change before the angle is
  // worked out, since the new flag decides whether the turn is added or subtracted.
  FMirrored = FMirrored != Mirrored;
  const double a = qelCheckedRotation(ARotation);
  // Whole degrees within one turn. A plain remainder would leave a clone turned by -90 at -90,
  // which no quarter-turn rule recognises, so its box would later come out upright.
  const int64_t turned = FMirrored ? Round(FRotation - a + 360) : Round(a + FRotation);
  // The remainder keeps its sign, so the next line still has to lift negatives. A text that ends
  // up mirrored, at 0 and turned by 90, gives 270 directly; one at 90 gives 360 and then 0.
  int64_t degrees = turned % 360;
  if (degrees < 0) degrees += 360;
  FRotation = static_cast<float>(degrees);
}

bool TQelFeTextItem::Colocated(const TQelFeature&, bool) const {
  return false;
}

void TQelFeTextItem::Mirror(int32_t AOrigin, bool AXMirror) {
  TQelFeature::Mirror(AOrigin, AXMirror);
  FMirrored = !FMirrored;
  // The mirror flag turns the text over left to right about its location; turned over top to
  // bottom it is that mirror half a turn round, or it would stand upright beside its place.
  if (!AXMirror) FRotation = FRotation >= 180 ? FRotation - 180 : FRotation + 180;
  // The base Mirror already recalculated through the virtual call, but with the old flag and
  // angle, so the box must be made again here. Rotate and Rotate90 repeat the step for the same
  // reason.
  CalculateBoundingBox();
}

void TQelFeTextItem::wrapRotation() {
  // A single step suffices for quarter turns: 270 + 90 stays 360, and another 90 makes 450, which
  // wraps to 90.
  if (FRotation > 360)
    FRotation -= 360;
  else if (FRotation < 0)
    FRotation += 360;
}

void TQelFeTextItem::Rotate(double ARotation) {
  TQelFeature::Rotate(ARotation);
  const double a = qelCheckedRotation(ARotation);
  // A mirrored text at 90 turned by +90 goes to 0, a plain one to 180.
  FRotation = static_cast<float>(FMirrored ? FRotation - a : FRotation + a);
  wrapRotation();
  CalculateBoundingBox();
}

void TQelFeTextItem::Rotate90(bool ccw) {
  TQelFeature::Rotate90(ccw);
  // The test is true for a clockwise turn of a plain text and a counter-clockwise turn of a
  // mirrored one. A plain text at 0 turned clockwise reaches -90 and is wrapped to 270.
  FRotation += ccw == FMirrored ? -90.0f : 90.0f;
  wrapRotation();
  CalculateBoundingBox();
}

QString TQelFeTextItem::ToString() const {
  QString s = TQelFeature::ToString() + crlf + QStringLiteral("Text: ") + FText;
  const bool rotated = FRotation != 0;
  if (rotated && FMirrored)
    s += crlf + QStringLiteral("Rotated, Mirrored");
  else if (rotated)
    s += crlf + QStringLiteral("Rotated");
  else if (FMirrored)
    s += crlf + QStringLiteral("Mirrored");
  return s;
}
