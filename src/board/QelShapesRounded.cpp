// Rounded and chamfered rectangles, and their recognition in composite apertures.
#include "board/QelShapes.h"
#include "board/QelShapesDetail.h"
#include "platform/BinaryStream.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace qelshapes;

namespace {

// The same margin also limits how far circle diameters may differ from the first one found.
constexpr int32_t kMatch =
    2000;  // nanometres: how far a circle may sit from where the pattern wants it

// Only a TQelShBasic of style ShRound passes. Donuts, thermals and brushes are also primitives but
// not TQelShBasic, so they give null, as do polygons and rectangles.
const TQelShBasic* roundPrimitive(const TQelShape* s) {
  const auto* basic = dynamic_cast<const TQelShBasic*>(s);
  return basic && basic->Style() == ShRound ? basic : nullptr;
}

bool atCornerOf(const TQelBox& box, TQelPoint p) {
  for (int k = 0; k < 4; ++k)
    if (box.GetCornerByIndex(k).Colocated(p, kMatch, kMatch)) return true;
  return false;
}

// The cut passes through SetCut in the constructor, so a radius above half the shorter side is
// reduced rather than refused.
std::unique_ptr<TQelShRounded> roundedAllCorners(int32_t w,
                                                 int32_t h,
                                                 int32_t cut,
                                                 float rotation) {
  return std::make_unique<TQelShRounded>(w, h, cut, ShRound, rotation, true, true, true, true);
}

// Two bars crossing at the origin, with a circle in each corner of the outline.
std::unique_ptr<TQelShRounded> convertTwoBars(const TQelShUserShape& u) {
  std::vector<TQelPoint> circles;
  std::vector<const TQelShRect*> bars;
  // Negative until the first circle is met; that circle's diameter then becomes the reference for
  // the others.
  int32_t d = -1;
  for (qsizetype i = 0; i < u.Prims().Count(); ++i) {
    const TQelShape* prim = u.Prims().GetItem(i);
    const TQelPoint loc = u.Locs().GetPoint(i);
    if (const TQelShBasic* circle = roundPrimitive(prim)) {
      if (d < 0) d = circle->Width();
      // Widening to 64 bits keeps the difference of two 32-bit sizes from overflowing.
      if (std::abs(int64_t(circle->Width()) - d) <= kMatch) circles.push_back(loc);
    } else if (const auto* bar = dynamic_cast<const TQelShRect*>(prim)) {
      if (std::abs(int64_t(loc.X)) <= kMatch && loc.Y == 0) bars.push_back(bar);
    }
  }
  // Convert calls this for six primitives only, so four circles and two bars account for the whole
  // shape. A circle of another size, a shifted bar or a foreign primitive was not collected above
  // and makes a count fail here.
  if (circles.size() != 4 || bars.size() != 2) return nullptr;
  const TQelShRect& a = *bars[0];
  const TQelShRect& b = *bars[1];
  const int32_t half = d / 2;
  // Up to one degree of rotation is treated as none, and the result gets rotation 0.
  if (std::fabs(double(a.Rotation()) - b.Rotation()) <= 1 && std::fabs(double(a.Rotation())) <= 1) {
    // The union of the crossing bars is the outline. Bars of 10 x 6 mm and 8 x 8 mm with 2 mm
    // circles give 10 x 8 mm with radius 1 mm; shrunk by that radius, the box is 8 x 6 mm, and the
    // circles must lie at (±4, ±3) mm.
    TQelBox box = a.BoundBox;
    box.Union(b.BoundBox);
    // Built before the box shrinks, since it needs the outer size.
    auto result = roundedAllCorners(box.GetWidth(), box.GetHeight(), half, 0);
    box.Expand(checkedNeg(half));
    for (const TQelPoint& c : circles)
      if (!atCornerOf(box, c)) return nullptr;
    return result;
  }
  // Rotated bars: the circles must sit at the corners of the turned inner box.
  const float phi = a.Rotation();
  // The unrotated sides are taken here, because the bound box of a turned bar is larger than the
  // bar itself.
  const int32_t w = std::max(a.Width(), b.Width()), h = std::max(a.Height(), b.Height());
  auto result = roundedAllCorners(w, h, half, phi);
  TQelBox box = TQelBox::CreateCentered(w, h, TQelPoint(0, 0));
  box.Expand(checkedNeg(half));
  const TQelPoint centre = box.GetCenter();
  const double R = centre.DistanceBetween(box.NE());
  const double alpha = centre.AngleTo(box.NE());
  // Corners as polar angles from the centre, each turned by phi. An inner box of 8 x 6 mm has R =
  // 5 mm and alpha = 36.87 degrees, so the corners lie at 36.87, -36.87, 216.87 and -216.87 (the
  // same as 143.13) degrees before the turn.
  for (double angle : {alpha + phi, phi - alpha, alpha + 180 + phi, -alpha - 180 + phi}) {
    TQelPoint expected = centre;
    expected.Move(R, angle);
    const bool found = std::any_of(circles.begin(), circles.end(), [&](TQelPoint c) {
      return c.Colocated(expected, kMatch, kMatch);
    });
    if (!found) return nullptr;
  }
  return result;
}

// Circles at the corners of a growing box whose grown outline is the shape's bound box. Depends
// on the order of the primitives, as it always has.
std::unique_ptr<TQelShRounded> convertCornerCircles(const TQelShUserShape& u) {
  int32_t d = -1;
  TQelBox box = TQelBox::Cleared();
  for (qsizetype i = 0; i < u.Prims().Count(); ++i) {
    const TQelShBasic* circle = roundPrimitive(u.Prims().GetItem(i));
    // Bars and other primitives are not examined; they count only through the bound box compared
    // at the end.
    if (!circle) continue;
    if (d < 0)
      d = circle->Width();
    else if (std::abs(int64_t(circle->Width()) - d) > kMatch)
      return nullptr;
    const TQelPoint loc = u.Locs().GetPoint(i);
    // The box takes in the centre before the corner test, so a circle must lie at a corner of the
    // box as grown so far. After centres at (0, 0) and (8, 0) mm, one at (8, 6) extends the box
    // and passes, while one at (4, 0) lies mid-side and gives null.
    box.Union(loc);
    if (!atCornerOf(box, loc)) return nullptr;
  }
  if (d < 0) return nullptr;
  // From the box of the centres to the outline: each side moves out by one radius.
  box.Expand(d / 2);
  if (!box.SW().Colocated(u.BoundBox.SW(), kMatch, kMatch) ||
      !box.NE().Colocated(u.BoundBox.NE(), kMatch, kMatch))
    return nullptr;
  return roundedAllCorners(box.GetWidth(), box.GetHeight(), d / 2, 0);
}

}  // namespace

TQelShRounded::TQelShRounded(int32_t AWidth,
                             int32_t AHeight,
                             int32_t ACut,
                             TQelShapeEnum AStyle,
                             float ARotation,
                             bool SW,
                             bool SE,
                             bool NE,
                             bool NW)
    : TQelShRect(AWidth, AHeight, AStyle, ARotation), FSW(SW), FSE(SE), FNE(NE), FNW(NW) {
  // Must follow the base constructor, which sets the two sides that the limit is taken from.
  SetCut(ACut);
  // The base constructors could not know that a rounded rectangle turns its box also when round.
  CalculateBoundingBox();
}

TQelShRounded::TQelShRounded(const TQelShRounded& ASource)
    : TQelShRect(ASource),
      FCut(ASource.FCut),
      FSW(ASource.FSW),
      FSE(ASource.FSE),
      FNE(ASource.FNE),
      FNW(ASource.FNW) {}

// Only geometry goes into the result; the source is untouched, and its name and tag are left for
// the caller to carry over. Null means that neither pattern fits.
std::unique_ptr<TQelShRounded> TQelShRounded::Convert(const TQelShUserShape& AUserShape) {
  const qsizetype n = AUserShape.Prims().Count();
  if (n < 5 || n > 50) return nullptr;
  // The two-bar pattern is tried first because it can also recover a rotation; the corner-circle
  // pattern yields unturned rectangles only. A failure here still leaves the second pattern to
  // try.
  if (n == 6)
    if (auto result = convertTwoBars(AUserShape)) return result;
  return convertCornerCircles(AUserShape);
}

// The limit holds at the moment of the call only: SetWidth and SetHeight leave the cut alone, so
// set the sides first. On a 10 x 6 mm rectangle a cut of 4 mm becomes 3 mm. Negative values pass
// through, and Area treats them as no cut.
void TQelShRounded::SetCut(int32_t AValue) {
  FCut = std::min({AValue, FHeight / 2, FWidth / 2});
}

void TQelShRounded::SetCorners(bool SW, bool SE, bool NE, bool NW) noexcept {
  FSW = SW, FSE = SE, FNE = NE, FNW = NW;
}

bool TQelShRounded::SameProperties(const TQelObject& AQelObject) const {
  // The cast below needs an object of this class, so the base comparison has to come first.
  if (!TQelShRect::SameProperties(AQelObject)) return false;
  const auto& o = static_cast<const TQelShRounded&>(AQelObject);
  return sameWithin(FCut, o.FCut, 100.0) && FSW == o.FSW && FSE == o.FSE && FNE == o.FNE &&
         FNW == o.FNW;
}

void TQelShRounded::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelShRounded(*this);
}

void TQelShRounded::WriteToStream(QIODevice& AStream) const {
  TQelShRect::WriteToStream(AStream);
  // A reader must take the cut and then the flags in this same order, counter-clockwise from SW,
  // after the rectangle's own fields.
  BinaryStream::writeInt32(AStream, FCut);
  BinaryStream::writeBoolean(AStream, FSW);
  BinaryStream::writeBoolean(AStream, FSE);
  BinaryStream::writeBoolean(AStream, FNE);
  BinaryStream::writeBoolean(AStream, FNW);
}

QString TQelShRounded::ToString() const {
  QString s = TQelShRect::ToString() + QStringLiteral("\r\n") + mmText(FCut) +
              QStringLiteral(" mm ") +
              (FStyle == ShChamfer ? QStringLiteral("chamfered at") : QStringLiteral("radius at"));
  if (QtyCorners() == 4) return s + QStringLiteral(" all corners");
  QString list;
  if (FSW) list += QStringLiteral(" SW");
  if (FNW) list += QStringLiteral(" NW");
  if (FNE) list += QStringLiteral(" NE");
  if (FSE) list += QStringLiteral(" SE");
  if (list.isEmpty()) list = QStringLiteral(" no");
  return s + list + QStringLiteral("corner") + (list.size() > 3 ? QStringLiteral("s") : QString());
}

QString TQelShRounded::GetStyleDescr() const {
  return FStyle == ShChamfer ? QStringLiteral("Chamfered rect") : QStringLiteral("Rounded rect");
}

TQelShapeStyleEnum TQelShRounded::GetShapeStyle() const {
  return FStyle == ShChamfer ? ShsChamfer : ShsRoundedRect;
}

int64_t TQelShRounded::Area() const {
  const int64_t area = TQelShRect::Area();
  const int n = QtyCorners();
  if (FStyle != ShRound || FCut <= 0 || n == 0) return area;
  const double c = FCut;
  // Each rounded corner loses a square of side c less a quarter disc, that is (4 - pi) * c * c /
  // 4. Four corners of 1 mm lose about 0.858 mm², or 0.858 * 10^12 in square nanometres, hence the
  // double arithmetic.
  return checkedSub(area, Round(((2 * c) * (2 * c) - std::numbers::pi * c * c) * n * 0.25));
}

std::unique_ptr<TQelShape> TQelShRounded::Clone(float ARotation, bool) const {
  auto copy = std::make_unique<TQelShRounded>(*this);
  if (!isZeroAngle(ARotation)) copy->Rotate(ARotation);
  return copy;
}

bool TQelShRounded::ChangeArea(int32_t APercentage) {
  if (!TQelShRect::ChangeArea(APercentage)) return false;
  // The cut follows the sides by the same linear factor, keeping the proportions: 21 percent more
  // area means a factor of 1.1, so a cut of 1000000 becomes 1100000.
  FCut = scaledSize(FCut, areaFactor(APercentage));
  return true;
}

// Shared unturned only when the turned copy would look the same: the rectangle is unchanged and
// the cut corners are symmetric under the half turn.
bool TQelShRounded::ChangesOnRotation(double ARotation) const {
  if (TQelShRect::ChangesOnRotation(ARotation)) return true;
  // A half turn brings SW to NE and SE to NW. Cuts at SW and NE alone therefore look the same
  // afterwards, while a single cut at SW does not.
  return !(FSW == FNE && FSE == FNW);
}

// The flags name corners of the unrotated shape, so they follow the geometry. With the rotation
// 180 - R that the primitive gives, a mirror across X is the half turn of a mirror across Y.
void TQelShRounded::Mirror(bool AXMirror) {
  TQelShRect::Mirror(AXMirror);
  // Example at rotation 0: a cut at NE gets the flag SE here, and the new rotation of 180 shows it
  // at NW, which is where negating X puts it. In the other branch NE becomes NW and shows at SE,
  // as negating Y requires.
  if (AXMirror) {
    std::swap(FNW, FSW);
    std::swap(FNE, FSE);
  } else {
    std::swap(FNW, FNE);
    std::swap(FSW, FSE);
  }
}

void TQelShRounded::Rotate90(bool CCW) {
  const bool swapsSides =
      FStyle == ShChamfer || FStyle == ShRound || FStyle == ShDiamond || FStyle == ShRect;
  TQelShRect::Rotate90(CCW);
  if (!swapsSides) return;
  // Copies are needed because the assignments below overwrite flags that later ones still read.
  const bool sw = FSW, se = FSE, ne = FNE, nw = FNW;
  // Counter-clockwise, what was at NE arrives at NW, NW at SW, SW at SE and SE at NE.
  if (CCW)
    FNW = ne, FSW = nw, FSE = sw, FNE = se;
  else
    FNE = nw, FSE = ne, FSW = se, FNW = sw;
}

void TQelShRounded::Scale(double AFactor) {
  TQelShRect::Scale(AFactor);
  // Written directly instead of through SetCut, so the cut keeps its ratio to the sides.
  FCut = scaledSize(FCut, AFactor);
  CalculateBoundingBox();
}
