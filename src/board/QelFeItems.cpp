/*
 * Implements three kinds of board feature: a pad flashed with a shape, a filled region with
 * cut-outs, and a drilled hole. Pads and holes take their area and drawn size from their shape,
 * while a region owns a polygon and keeps its location in step with it. The region's transforms
 * change the location and the polygon together and then refresh BoundBox, which serves as a quick
 * first answer in the box test. Pads and holes are cloned by copying the object and transforming
 * the copy; a region is rebuilt around a transformed polygon.
 */
#include "board/QelFeItems.h"

#include "board/QelFeSlot.h"
#include "board/QelSlotGap.h"
#include "board/QelShapes.h"
#include "board/QelSvg.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelObjectVisitor.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

#include <cmath>

// ---------------------------------------------------------------------------------------------
// TQelFePadItem

void TQelFePadItem::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelFePadItem(*this);
}

// A pad without a shape falls back on the base class, so the null pointer is not followed.
int64_t TQelFePadItem::Area() const {
  return FShape ? FShape->Area() : TQelFeArt::Area();
}

std::unique_ptr<TQelFeature> TQelFePadItem::Clone(TQelPoint AOffset,
                                                  float ARotation,
                                                  bool Mirrored) const {
  // The copy constructor is private, so make_unique could not reach it; new is called from inside
  // the class instead.
  std::unique_ptr<TQelFePadItem> copy(new TQelFePadItem(*this));
  copy->CloneTransform(AOffset, Mirrored, ARotation);
  return copy;
}

// The cast tells a pad from another kind of feature at the same point: a trace that starts on the
// pad's location is not colocated with it.
bool TQelFePadItem::Colocated(const TQelFeature& AFeature, bool CheckShapes) const {
  return TQelFeArt::Colocated(AFeature, CheckShapes) &&
         dynamic_cast<const TQelFePadItem*>(&AFeature) && FLocation == AFeature.Location();
}

bool TQelFePadItem::IntersectsWith(const TQelFeature& AFeature) const {
  if (!TQelFeArt::IntersectsWith(AFeature)) return false;
  const auto* rect = dynamic_cast<const TQelShRect*>(FShape);
  // A feature with no shape counts as radius 0 and then keeps the answer of the base class, as do
  // unturned rectangles and pads of other shapes.
  const int32_t r = AFeature.Shape() ? AFeature.Shape()->Radius() : 0;
  if (!rect || r <= 0 || std::fabs(rect->Rotation()) <= 0.0001f) return true;
  auto outline = TQelPolygon::CreateRectangle(rect->Width(), rect->Height());
  // Turned before it is moved: in the other order the rotation would swing the outline away from
  // the pad's location.
  outline->Rotate(rect->Rotation());
  outline->Offset(FLocation);
  return outline->Segments().CircleIntersects(AFeature.Location(), r);
}

void TQelFePadItem::WriteToSvg(QByteArray& AOut) const {
  if (!FShape) return;
  if (dynamic_cast<const TQelShPrimitive*>(FShape) ||
      dynamic_cast<const TQelShPolygonShape*>(FShape)) {
    WriteShapeToSvg(AOut, *FShape, FLocation);
  } else if (const auto* user = dynamic_cast<const TQelShUserShape*>(FShape)) {
    // Clear primitives would need a mask; they are left out, so only the dark ones show.
    const TQelListShape& prims = user->Prims();
    const qsizetype start = AOut.size();
    try {
      for (qsizetype i = 0; i < prims.Count(); ++i) {
        // The index is checked first because Exps may be shorter than the list of primitives; one
        // without an entry counts as clear. With three primitives and two entries, the third is
        // not drawn.
        const bool dark = std::size_t(i) < user->Exps().size() && user->Exps()[std::size_t(i)];
        if (!dark || i >= user->Locs().Count()) continue;
        const TQelPoint offset = user->Locs().GetPoint(i);
        WriteShapeToSvg(AOut, *prims.GetItem(i),
                        {checkedAdd(FLocation.X, offset.X), checkedAdd(FLocation.Y, offset.Y)});
      }
    } catch (...) {
      AOut.truncate(start);  // an offset out of range leaves no part of the pad behind
      throw;
    }
  } else {
    // Without a stroke width of its own the circle would take the group's stroke at the default
    // width of one unit, a millimetre here, and look a millimetre wider than the pad.
    SvgElement(AOut, "circle")
        .attr("class", FShape->StyleDescr())
        .coordinate("cx", FLocation.X)
        .coordinate("cy", FLocation.Y)
        .length("r", BoundBox.GetWidth() / 2)
        .attr("stroke-width", "0")
        .end();
  }
}

// ---------------------------------------------------------------------------------------------
// TQelFePolygonItem

namespace {
// Called while the base class is being initialised, which C++ does before any member. Start is
// therefore read while the argument still owns the polygon, ahead of the move into FPolygon, and a
// null argument raises EAssertionFailed before it can be dereferenced.
const TQelPolygonAdv& required(const std::unique_ptr<TQelPolygonAdv>& APolygonAdv) {
  if (!APolygonAdv) throw EAssertionFailed();
  return *APolygonAdv;
}
}  // namespace

TQelFePolygonItem::TQelFePolygonItem(std::unique_ptr<TQelPolygonAdv> APolygonAdv)
    : TQelFePath(required(APolygonAdv).Outer().Start, nullptr), FPolygon(std::move(APolygonAdv)) {
  BoundBox = FPolygon->CalculateBoundingBox();
}

TQelFePolygonItem::TQelFePolygonItem(TQelPoint ALocation)
    : TQelFePolygonItem(std::make_unique<TQelPolygonAdv>(ALocation)) {}

TQelFePolygonItem::~TQelFePolygonItem() = default;

qsizetype TQelFePolygonItem::AddSegmentToOuter(std::unique_ptr<TQelPolyStepItem> APolyStepItem) {
  // Read before the move, since APolyStepItem is empty afterwards.
  const TQelPoint end = APolyStepItem->EndLocation;
  const qsizetype index = FPolygon->AddSegmentToOuter(std::move(APolyStepItem));
  BoundBox.Union(end);
  return index;
}

bool TQelFePolygonItem::IsValid(int32_t ClosedMarginX, int32_t ClosedMarginY) const {
  return FPolygon->IsValid(ClosedMarginX, ClosedMarginY);
}

// A percentage that OKAreaChange refuses leaves the region untouched. FLocation is not updated
// here, so it can differ from the outline's start afterwards.
void TQelFePolygonItem::ChangeArea(int32_t APercentage) {
  if (!OKAreaChange(APercentage)) return;
  FPolygon->ChangeArea(APercentage);
  CalculateBoundingBox();
}

// Scale works from the board's origin and so shifts the region as well. The old centre minus the
// new one is the way back: a centre at X 100 scaled by 2 lands at 200, and the shift of -100
// returns it. Scale must have refreshed BoundBox before the second centre is read.
void TQelFePolygonItem::ScaleInPlace(double AXFactor, double AYFactor) {
  const TQelPoint before = BoundBox.GetCenter();
  Scale(AXFactor, AYFactor);
  TQelPoint shift = before;
  shift.SubstractPoint(BoundBox.GetCenter());
  Offset(shift);
}

void TQelFePolygonItem::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelFePolygonItem(*this);
}

void TQelFePolygonItem::WriteToStream(QIODevice& AStream) const {
  // Tested before the base class writes, so that a missing polygon does not leave half a record in
  // the stream. The order that follows is the format: base fields, polygon, purpose.
  if (!FPolygon) throw EAssertionFailed();
  TQelFePath::WriteToStream(AStream);
  FPolygon->WriteToStream(AStream);
  WriteStringToStream(AStream, FPurpose);
}

TQelBox TQelFePolygonItem::CalculateBoundingBox() {
  BoundBox = FPolygon->CalculateBoundingBox();
  return BoundBox;
}

bool TQelFePolygonItem::IntersectsWith(const TQelBox& ABox) const {
  return ABox.InterSectsWith(BoundBox) && FPolygon->Outer().Segments().BoxIntersects(ABox);
}

int64_t TQelFePolygonItem::Area() const {
  return FPolygon->Area();
}

std::unique_ptr<TQelFeature> TQelFePolygonItem::Clone(TQelPoint AOffset,
                                                      float ARotation,
                                                      bool Mirrored) const {
  // The constructor takes location and box from the transformed polygon; what the polygon does not
  // hold is copied one by one below. A new field of the region needs its own line here. The
  // captives are not carried over.
  auto copy = std::make_unique<TQelFePolygonItem>(
      FPolygon->Clone(AOffset, static_cast<float>(qelCheckedRotation(ARotation)), Mirrored));
  copy->FPurpose = FPurpose;
  copy->SetNetName(NetName());
  copy->SetDes(Des());
  copy->SetPinNr(PinNr());
  copy->SetPinName(PinName());
  copy->SetAttr(Attr());
  copy->CalculateBoundingBox();
  return copy;
}

bool TQelFePolygonItem::Colocated(const TQelFeature&, bool) const {
  return false;
}

TQelPoint TQelFePolygonItem::ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const {
  return FPolygon->ClosestPointTo(APoint, SqrDist);
}

// A round feature is tested as a true circle against the outer contour, and one with radius 0 or
// no shape by its bounding box. Neither way looks at the cut-outs.
bool TQelFePolygonItem::IntersectsWith(const TQelFeature& AFeature) const {
  const int32_t r = AFeature.Shape() ? AFeature.Shape()->Radius() : 0;
  if (r > 0) return FPolygon->Outer().Segments().CircleIntersects(AFeature.Location(), r);
  return IntersectsWith(AFeature.BoundBox);
}

TQelPoint TQelFePolygonItem::ShortestDistanceTo(TQelPoint APoint, double& Distance) const {
  return FPolygon->ShortestDistanceTo(APoint, Distance);
}

TQelPoint TQelFePolygonItem::ShortestDistanceTo(const TQelFeature& AFeature,
                                                double& Distance) const {
  // Only a rout slot is measured, from its path and tool, to the region's outline and to the
  // edges of its cut-outs.
  Distance = QelNoDistance;
  const auto* slot = dynamic_cast<const TQelFeSlotItem*>(&AFeature);
  if (!slot) return QelNoPoint;
  // The point reported is on the ring, the copper's own edge nearest the slot: a region has no
  // brush, and moved towards the middle of its box the point would lie inside the copper.
  TQelPoint result = QelNoPoint, onSlot;
  const auto measure = [&](const TQelPolygon& ring) {
    TQelPoint onRing;
    const double d = SlotGapToPath(*slot, ring, true, onRing, onSlot);
    // The comparison is strict, so on a tie the ring measured first keeps the point; the outer
    // contour goes before the cut-outs.
    if (d < Distance) Distance = d, result = onRing;
  };
  measure(FPolygon->Outer());
  for (qsizetype i = 0; i < FPolygon->CutOuts().Count(); ++i) measure(*FPolygon->CutOuts().GetItem(i));
  // A slot that runs through the copper rather than beside it has no clearance at all.
  const TQelPoint start = slot->Location();
  // A start inside a cut-out is in an opening and not in copper, so the ring distances found above
  // stand for it.
  bool inCutOut = false;
  for (qsizetype i = 0; i < FPolygon->CutOuts().Count(); ++i)
    inCutOut = inCutOut || FPolygon->CutOuts().GetItem(i)->Segments().PointInPolygon(start);
  if (!inCutOut && FPolygon->Outer().Segments().PointInPolygon(start)) {
    // The slot's centre line is in the copper, so the gap is negative by half the tool: a route
    // width of 1000000 gives -500000. This replaces the ring distance, however large that was.
    Distance = -double(slot->RouteWidth()) / 2;
    result = start;
  }
  return result;
}

// As in the other transforms below, location and polygon must get the same change, and the box is
// taken last, from the changed polygon.
void TQelFePolygonItem::Mirror(int32_t AOrigin, bool AXMirror) {
  FLocation.Mirror(AOrigin, AXMirror);
  FPolygon->Mirror(AOrigin, AXMirror);
  CalculateBoundingBox();
}

void TQelFePolygonItem::Offset(TQelPoint p) {
  FLocation.AddPoint(p);
  FPolygon->Offset(p);
  CalculateBoundingBox();
}

void TQelFePolygonItem::Rotate(double ARotation) {
  const double rotation = qelCheckedRotation(ARotation);
  FLocation.Rotate(static_cast<float>(rotation));
  FPolygon->Rotate(rotation);
  CalculateBoundingBox();
}

void TQelFePolygonItem::Rotate90(bool ccw) {
  FLocation.Rotate90(ccw, 0, 0);
  FPolygon->Rotate90(ccw);
  CalculateBoundingBox();
}

void TQelFePolygonItem::Scale(double AXFactor, double AYFactor) {
  FLocation.MultiplyBy(AXFactor, AYFactor);
  FPolygon->Scale(AXFactor, AYFactor);
  CalculateBoundingBox();
}

void TQelFePolygonItem::WriteToSvg(QByteArray& AOut) const {
  // The stroke width is zero because a stroke would be drawn half outside the outline and make the
  // copper look larger than it is.
  svgPathLines(AOut, "<path stroke-width=\"0\"", FLocation,
               FPolygon->Outer().Segments());
}

QString TQelFePolygonItem::ToString() const {
  static const QString crlf = QStringLiteral("\r\n");
  QString s = TQelFePath::ToString();
  if (!FPolygon) return s;
  const TQelPolygon& outer = FPolygon->Outer();
  s += crlf + QStringLiteral("Start: ") + outer.Start.AsText();
  for (qsizetype i = 0; i < outer.Segments().Count(); ++i)
    s += crlf + QStringLiteral("Segment ") + QString::number(i) + QStringLiteral(": ") +
         outer.Segments().GetItem(i)->AsText();
  // Cut-outs are listed by their bounding boxes alone, while the outer contour is listed step by
  // step.
  for (qsizetype i = 0; i < FPolygon->CutOuts().Count(); ++i)
    s += crlf + QStringLiteral("Cutout ") + QString::number(i) + QLatin1Char(' ') +
         FPolygon->CutOuts().GetItem(i)->CalculateBoundingBox().AsText();
  return s;
}

// ---------------------------------------------------------------------------------------------
// TQelFeHoleItem

void TQelFeHoleItem::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelFeHoleItem(*this);
}

int64_t TQelFeHoleItem::Area() const {
  return FShape ? FShape->Area() : TQelFeMech::Area();
}

std::unique_ptr<TQelFeature> TQelFeHoleItem::Clone(TQelPoint AOffset,
                                                   float ARotation,
                                                   bool Mirrored) const {
  // As with the pad, the private copy constructor rules out make_unique.
  std::unique_ptr<TQelFeHoleItem> copy(new TQelFeHoleItem(*this));
  copy->CloneTransform(AOffset, Mirrored, ARotation);
  return copy;
}

bool TQelFeHoleItem::Colocated(const TQelFeature& AFeature, bool CheckShapes) const {
  return TQelFeMech::Colocated(AFeature, CheckShapes) &&
         dynamic_cast<const TQelFeHoleItem*>(&AFeature) && FLocation == AFeature.Location();
}

void TQelFeHoleItem::WriteToSvg(QByteArray& AOut) const {
  if (!FShape) return;
  const auto* tool = dynamic_cast<const TQelShDrillTool*>(FShape);
  // A drill tool gives its own width; any other shape is measured by its bounding box. Dividing by
  // 2.0 keeps the half unit of an odd width: 301 gives a radius of 150.5.
  const int32_t width = tool ? tool->Width() : FShape->BoundBox.GetWidth();
  SvgElement(AOut, "circle")
      .coordinate("cx", FLocation.X)
      .coordinate("cy", FLocation.Y)
      .length("r", width / 2.0)
      .attr("stroke", "none")
      .attr("stroke-width", "0")
      .end();
}

QString TQelFeHoleItem::ToString() const {
  return TQelFeMech::ToString() + QStringLiteral("\r\n") +
         (FPlating ? QStringLiteral("Plated") : QStringLiteral("Unplated")) +
         QStringLiteral(" drill hole");
}
