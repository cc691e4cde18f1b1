/*
 * Models the bridges left uncut in a rout slot: a shape holding widths and perforation sizes, and
 * an item that places it on a straight or curved slot. The slot angle and arc centre together
 * decide, through IsArcTab, which geometry applies, and hole rows, cut ends and mirroring branch
 * on that. GetHoleCount sizes the row that GetTabHoleLocations lays out, and GetSlotHoleLocation
 * gives the two ends that DepanelSlot joins. These results are worked out from the current fields
 * on every call, while the bounding box is stored and must be recalculated when a field it depends
 * on changes.
 */
#include "board/QelFeTab.h"

#include "board/QelFeSegment.h"
#include "board/QelShapesDetail.h"
#include "platform/BinaryStream.h"
#include "platform/Checked.h"

#include <cmath>
#include <numbers>

using qelshapes::mmText;
using qelshapes::scaledSize;

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Plain difference with the margin included and no wrap at a full turn: 359.95 is not near 0, so
// callers test 360 as well.
bool nearAngle(double a, double b, double margin) {
  return std::fabs(a - b) <= margin;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TQelShTab

TQelShTab::TQelShTab(int32_t AWidth,
                     int32_t AHoleDia,
                     int32_t AHoleSpacing,
                     int32_t AHoleOffset,
                     int32_t AOffset,
                     int32_t AOffsetWidth)
    : FWidth(AWidth),
      FHoleDia(AHoleDia),
      FHoleSpacing(AHoleSpacing),
      FHoleOffset(AHoleOffset),
      FOffset(AOffset),
      FOffsetWidth(AOffsetWidth) {
  // Integer halving drops the odd nanometre: a width of 5 gives a box from -2 to 2.
  const int32_t h = FWidth / 2;
  BoundBox = {-h, -h, h, h};
}

// Going through the main constructor rebuilds the box from the width instead of copying the stored
// one.
TQelShTab::TQelShTab(const TQelShTab& AShTab)
    : TQelShTab(AShTab.FWidth,
                AShTab.FHoleDia,
                AShTab.FHoleSpacing,
                AShTab.FHoleOffset,
                AShTab.FOffset,
                AShTab.FOffsetWidth) {
  Purpose = AShTab.Purpose;
  Attr = AShTab.Attr;
}

void TQelShTab::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelShTab(*this);
}

void TQelShTab::WriteToStream(QIODevice& AStream) const {
  TQelShape::WriteToStream(AStream);
  // Six 32-bit values follow the base data with no count or captions, so a reader depends on
  // exactly this order.
  for (const int32_t v : {FWidth, FHoleDia, FHoleSpacing, FHoleOffset, FOffset, FOffsetWidth})
    BinaryStream::writeInt32(AStream, v);
}

QString TQelShTab::GetStyleDescr() const {
  return QStringLiteral("Rout tab");
}

TQelShapeStyleEnum TQelShTab::GetShapeStyle() const {
  return ShsTab;
}

std::unique_ptr<TQelShape> TQelShTab::Clone(float ARotation, bool) const {
  auto copy = std::make_unique<TQelShTab>(*this);
  // A turn of 0.0001 degrees or less counts as none. The mirror flag has no effect on the copy.
  if (std::fabs(ARotation) > 0.0001f) copy->Rotate(ARotation);
  return copy;
}

void TQelShTab::Scale(double AFactor) {
  TQelShape::Scale(AFactor);
  // All six first, so that a value out of range leaves the shape as it was.
  const int32_t w = scaledSize(FWidth, AFactor), d = scaledSize(FHoleDia, AFactor),
                s = scaledSize(FHoleSpacing, AFactor), ho = scaledSize(FHoleOffset, AFactor),
                o = scaledSize(FOffset, AFactor), ow = scaledSize(FOffsetWidth, AFactor);
  FWidth = w, FHoleDia = d, FHoleSpacing = s, FHoleOffset = ho, FOffset = o, FOffsetWidth = ow;
  // This shape keeps the item's own box calculation: the stored box is cleared.
  TQelItem::CalculateBoundingBox();
}

QString TQelShTab::ToString() const {
  // Each entry brings its own leading line break, so entries can be appended to the base text in
  // any combination.
  const auto line = [](const char* caption, int32_t v) {
    return kCrLf + QLatin1String(caption) + mmText(v) + QStringLiteral(" mm");
  };
  QString s = TQelShape::ToString() + line("Width: ", FWidth);
  if (FOffset > 0) {
    s += line("Tab offset: ", FOffset);
    if (FOffsetWidth > 0) s += line("Offset width: ", FOffsetWidth);
  }
  // Spacing is listed even when it is 0, because it belongs to any perforated tab; the hole offset
  // appears only when positive.
  if (FHoleDia > 0) {
    s += line("Hole dia: ", FHoleDia) + line("Hole spacing: ", FHoleSpacing);
    if (FHoleOffset > 0) s += line("Hole offset: ", FHoleOffset);
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// TQelFeTabItem

TQelFeTabItem::TQelFeTabItem(TQelPoint ALocation,
                             TQelShape* AShape,
                             int32_t ASlotWidth,
                             float ASlotAngle,
                             bool SlotDirectCW,
                             bool SlotOuter,
                             bool PlacedManually,
                             TQelTabLocEnum SlotLocation,
                             int32_t ArcCenterX,
                             int32_t ArcCenterY,
                             bool AddSlotHoles)
    : TQelFeature(ALocation, AShape),
      FSlotAngle(ASlotAngle),
      FSlotDirectCW(SlotDirectCW),
      FSlotOuter(SlotOuter),
      FSlotWidth(ASlotWidth),
      FSlotArcCenter(ArcCenterX, ArcCenterY),
      FPlacedManually(PlacedManually),
      FSlotLocation(SlotLocation),
      FAddSlotHoles(AddSlotHoles) {
  // Must come after the members are set, since the box is computed from the slot width, angle and
  // arc centre.
  TQelFeTabItem::CalculateBoundingBox();
}

// The new tab points to the same shape object as the old one, so a later change to that shape
// shows in both. The box is recomputed by the main constructor.
TQelFeTabItem::TQelFeTabItem(const TQelFeTabItem& AFeTabItem)
    : TQelFeTabItem(AFeTabItem.FLocation,
                    AFeTabItem.FShape,
                    AFeTabItem.FSlotWidth,
                    AFeTabItem.FSlotAngle,
                    AFeTabItem.FSlotDirectCW,
                    AFeTabItem.FSlotOuter,
                    AFeTabItem.FPlacedManually,
                    AFeTabItem.FSlotLocation,
                    AFeTabItem.FSlotArcCenter.X,
                    AFeTabItem.FSlotArcCenter.Y,
                    AFeTabItem.FAddSlotHoles) {
  SetNetName(AFeTabItem.NetName());
  SetDes(AFeTabItem.Des());
  SetPinNr(AFeTabItem.PinNr());
  SetPinName(AFeTabItem.PinName());
  SetAttr(AFeTabItem.Attr());
}

// Gives null both for a missing shape and for a shape of another kind; the callers here then count
// no holes and a tab width of 0.
TQelShTab* TQelFeTabItem::TabShape() const {
  return dynamic_cast<TQelShTab*>(FShape);
}

// Static, so a box can be had for a planned position before any tab exists. Without a tab shape it
// stays a single point at the location.
TQelBox TQelFeTabItem::PreCalculateBoundingBox(TQelPoint ALocation,
                                               const TQelShTab* AShTab,
                                               int32_t ASlotWidth,
                                               double ASlotAngle,
                                               int32_t ArcCenterX,
                                               int32_t ArcCenterY) {
  TQelBox box(ALocation, ALocation);
  // Half the length is half of tab width plus slot width, which is as far as the cut ends from
  // GetSlotHoleLocation. A tab of 2,000,000 on a slot of 1,000,000 reaches 1,500,000 along and
  // 500,000 across. The sum is taken in 64 bits so that it cannot overflow before halving.
  if (AShTab)
    box.Expand(checkedNarrow<int32_t>((int64_t(ASlotWidth) + AShTab->Width()) / 2), ASlotWidth / 2);
  const TQelPoint center(ArcCenterX, ArcCenterY);
  // The same test as IsArcTab, repeated because there is no object here; the two have to stay in
  // step.
  const bool arc = std::fabs(ASlotAngle) <= 0.0001 && center != TQelPoint();
  // An arc tab lies along the tangent at its location.
  box.ChangeByRotation(arc ? ALocation.AngleTo(center) + 90 : qelCheckedRotation(ASlotAngle));
  return box;
}

TQelBox TQelFeTabItem::CalculateBoundingBox() {
  // The setters for angle, slot width and arc centre only store their value, so this has to be
  // called after them to bring the box up to date.
  BoundBox = PreCalculateBoundingBox(FLocation, TabShape(), FSlotWidth, FSlotAngle,
                                     FSlotArcCenter.X, FSlotArcCenter.Y);
  return BoundBox;
}

// An angle of 0 is shared by arc tabs and horizontal straight tabs, so the centre decides; (0, 0)
// stands for no centre.
bool TQelFeTabItem::IsArcTab() const {
  return std::fabs(FSlotAngle) <= 0.0001f && FSlotArcCenter != TQelPoint();
}

bool TQelFeTabItem::HorizOrient() const {
  const double a = std::fabs(double(FSlotAngle));
  // Only the 0 case needs the centre check, because an angle near 180 or 360 already rules out an
  // arc tab. Taking the absolute value lets -180 pass as 180.
  return (nearAngle(a, 0, 0.1) && FSlotArcCenter == TQelPoint()) || nearAngle(a, 180, 0.1) ||
         nearAngle(a, 360, 0.1);
}

bool TQelFeTabItem::VertOrient() const {
  const double a = std::fabs(double(FSlotAngle));
  return nearAngle(a, 90, 0.1) || nearAngle(a, 270, 0.1);
}

bool TQelFeTabItem::SameOrientation(const TQelFeTabItem& ATab) const {
  // Oblique angles must match exactly; the 0.1 degree tolerance comes in only through the other
  // two tests, which also pair 0 with 180 and 90 with 270.
  return std::fabs(FSlotAngle) == std::fabs(ATab.FSlotAngle) ||
         (HorizOrient() && ATab.HorizOrient()) || (VertOrient() && ATab.VertOrient());
}

int TQelFeTabItem::GetHoleCount() const {
  const TQelShTab* tab = TabShape();
  if (!tab || tab->HoleDia() <= 0) return 0;
  const int32_t p = checkedAdd(tab->HoleDia(), tab->HoleSpacing());
  const int32_t g = checkedAdd(tab->Width(), FSlotWidth) / 2;
  // One middle hole plus as many whole pitches as fit in half the length on either side, so the
  // count is odd. Hole 500,000 and spacing 300,000 give p = 800,000; with g = 1,500,000, 2,300,000
  // / 800,000 is 2 and the result 3. If g is below p, the middle hole alone remains.
  return checkedSub(checkedMul(2, checkedDiv(checkedAdd(p, g), p)), 1);
}

TQelPoints TQelFeTabItem::GetTabHoleLocations(TQelPoint InstanceLocation) const {
  TQelPoints result;
  const TQelShTab* tab = TabShape();
  if (!tab || tab->HoleDia() < 1) return result;
  const int n = GetHoleCount();
  // Index of the middle hole, and also the number of holes on each side: 3 holes give 1, 5 give 2.
  const int m = (n + 1) / 2 - 1;
  const int32_t p = checkedAdd(tab->HoleDia(), tab->HoleSpacing());
  // Half the slot width brings the row to the edge of the slot; the hole offset moves it further
  // from the path.
  const int32_t rowOffset = checkedAdd(FSlotWidth / 2, tab->HoleOffset());
  result.resize(size_t(n));
  if (!IsArcTab()) {
    const float angle = static_cast<float>(qelCheckedRotation(FSlotAngle));
    // The holes go to the side of the path where the board is not.
    TQelPoint middle(0, FSlotDirectCW == FSlotOuter ? checkedNeg(rowOffset) : rowOffset);
    // Turned about the origin first and moved afterwards; the other order would swing the location
    // itself round.
    middle.Rotate(angle);
    middle.AddPoint(FLocation);
    middle.AddPoint(InstanceLocation);
    result[size_t(m)] = middle;
    // Each step is measured from the middle rather than from the previous hole, so rounding does
    // not build up along the row.
    for (int i = 1; i <= m; ++i) {
      TQelPoint d(checkedMul(p, i), 0);
      d.Rotate(angle);
      TQelPoint after = middle, before = middle;
      after.AddPoint(d);
      before.SubstractPoint(d);
      result[size_t(m + i)] = after;
      result[size_t(m - i)] = before;
    }
    return result;
  }
  double R = FSlotArcCenter.DistanceBetween(FLocation);
  // Equal flags put the row outside the slot's arc, different flags inside it, towards the centre.
  R += FSlotDirectCW != FSlotOuter ? -double(rowOffset) : double(rowOffset);
  const double a0 = FSlotArcCenter.AngleTo(FLocation);
  TQelPoint P = FSlotArcCenter;
  P.AddPoint(InstanceLocation);
  // The pitch as an angle at the row's own radius, not the slot's, so spacing holds along the row:
  // 800,000 at R = 10,000,000 gives about 4.58 degrees.
  const double delta = p * 180.0 / (std::numbers::pi * R);
  const auto at = [&](double angle) {
    TQelPoint q = P;
    q.Move(R, angle);
    return q;
  };
  result[size_t(m)] = at(a0);
  for (int i = 1; i <= m; ++i) {
    // Higher indexes run clockwise from the middle and lower ones counter-clockwise.
    result[size_t(m + i)] = at(a0 - i * delta);
    result[size_t(m - i)] = at(a0 + i * delta);
  }
  return result;
}

TQelPoint TQelFeTabItem::GetSlotHoleLocation(TQelPoint InstanceLocation, bool StartLoc) const {
  const int k = StartLoc ? -1 : 1;
  const TQelShTab* tab = TabShape();
  // The ends lie one slot width further apart than the tab is wide: a cutter as wide as the slot
  // takes half its width from each side, which leaves the tab width standing.
  const int64_t span = int64_t(tab ? tab->Width() : 0) + FSlotWidth;
  if (!IsArcTab()) {
    TQelPoint result(checkedNarrow<int32_t>(k * span / 2), 0);
    result.Rotate(static_cast<float>(qelCheckedRotation(FSlotAngle)));
    result.AddPoint(FLocation);
    result.AddPoint(InstanceLocation);
    return result;
  }
  const double r = FLocation.DistanceBetween(FSlotArcCenter);
  TQelPoint result = FSlotArcCenter;
  // Half the span as an angle on the slot's radius, which is why the factor is 90 and not 180. A
  // span of 3,000,000 at r = 10,000,000 turns about 8.6 degrees to either side.
  result.Move(r,
              FSlotArcCenter.AngleTo(FLocation) + double(span) * k * 90.0 / (std::numbers::pi * r));
  result.AddPoint(InstanceLocation);
  return result;
}

std::unique_ptr<TQelFeature> TQelFeTabItem::DepanelSlot(TQelPoint InstanceLocation,
                                                        TQelShape* AShape) const {
  if (!AShape) return nullptr;
  const TQelPoint from = GetSlotHoleLocation(InstanceLocation, false);
  const TQelPoint to = GetSlotHoleLocation(InstanceLocation, true);
  if (IsArcTab()) {
    TQelPoint center = FSlotArcCenter;
    // Both ends are already in panel coordinates, so the centre has to be shifted by the same
    // placement before it is used with them.
    center.AddPoint(InstanceLocation);
    // The cut runs along the gap, the short way from one end to the other: turning as the slot
    // runs, it went nearly all round the circle on a convex edge, through the boards beside it.
    const double cross = double(from.X - center.X) * double(to.Y - center.Y) -
                         double(from.Y - center.Y) * double(to.X - center.X);
    // The sign of the cross product tells the shorter turn as long as the ends are less than half
    // a circle apart. Here the cut starts at the counter-clockwise end, so such a tab gives a
    // negative value and the flag is true.
    return std::make_unique<TQelFeArc>(from, to, center, cross < 0, AShape);
  }
  return std::make_unique<TQelFeLine>(from, to, AShape);
}

void TQelFeTabItem::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelFeTabItem(*this);
}

void TQelFeTabItem::WriteToStream(QIODevice& AStream) const {
  TQelFeature::WriteToStream(AStream);
  BinaryStream::writeSingle(AStream, FSlotAngle);
  BinaryStream::writeBoolean(AStream, FSlotDirectCW);
  BinaryStream::writeBoolean(AStream, FSlotOuter);
  BinaryStream::writeInt32(AStream, FSlotWidth);
  // Written for straight slots too, as (0, 0), so that the record has one layout and the arc test
  // works on the values read back.
  FSlotArcCenter.WriteToStream(AStream);
  BinaryStream::writeBoolean(AStream, FPlacedManually);
  BinaryStream::writeUInt8(AStream, FSlotLocation);
}

std::unique_ptr<TQelFeature> TQelFeTabItem::Clone(TQelPoint AOffset,
                                                  float ARotation,
                                                  bool Mirrored) const {
  // The copy refers to this tab's shape object; no new aperture is made here.
  auto copy = std::make_unique<TQelFeTabItem>(*this);
  copy->CloneTransform(AOffset, Mirrored, ARotation);
  return copy;
}

// Even a tab compared with itself gives false, so a search for duplicates through this method will
// not match tabs.
bool TQelFeTabItem::Colocated(const TQelFeature&, bool) const {
  return false;
}

void TQelFeTabItem::Mirror(int32_t AOrigin, bool AXMirror) {
  FLocation.Mirror(AOrigin, AXMirror);
  // An arc tab's angle of 0 says that its direction lies in the arc centre: turned to 180 it
  // became a straight tab, which no longer cuts the arc it sits on. An arc tab keeps its slot
  // direction too: there the direction only picks the radius of the hole row, and a mirror keeps
  // every distance to the arc centre, so the holes stay on their side of the arc, away from the
  // board. Turned round, the row landed on the other side, in the board.
  if (!IsArcTab()) {
    // A direction of 30 degrees becomes 150 in an X mirror and -30 otherwise.
    FSlotAngle = AXMirror ? 180 - FSlotAngle : -FSlotAngle;
    // Mirroring swaps the left and right of the path; flipping this flag changes the sign of the
    // row offset in GetTabHoleLocations, so the holes stay on the side away from the board.
    FSlotDirectCW = !FSlotDirectCW;
  }
  // (0, 0) marks a straight slot and must stay put; mirrored about another origin it would turn
  // into a real centre.
  if (FSlotArcCenter != TQelPoint()) FSlotArcCenter.Mirror(AOrigin, AXMirror);
  CalculateBoundingBox();
}

QString TQelFeTabItem::ToString() const {
  QString s = TQelFeature::ToString() + kCrLf + QStringLiteral("Slot width: ") + mmText(FSlotWidth);
  // The flags are mentioned only when set, so a missing line means false.
  if (FSlotOuter) s += kCrLf + QStringLiteral("On outer slot");
  if (FPlacedManually) s += kCrLf + QStringLiteral("Manually placed");
  if (FAddSlotHoles) s += kCrLf + QStringLiteral("Add slot holes");
  return s;
}
