// Composite apertures (user shapes with their paste patterns) and drill tools.
#include "board/QelShapes.h"
#include "board/QelShapesDetail.h"
#include "geometry/QelBasePolygon.h"
#include "platform/BinaryStream.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace qelshapes;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A cleared box means that nothing has been measured yet. Callers test for it before moving,
// mirroring or turning a box, since the changed coordinates would no longer equal Cleared() and
// would pass for a real extent.
bool isClearedBox(const TQelBox& b) {
  return b == TQelBox::Cleared();
}

// Takes the box by value, so the primitive's own box stays in the primitive's frame.
TQelBox movedBox(TQelBox b, TQelPoint offset) {
  b.MoveBy(offset);
  return b;
}

// The test is exact: 90, -270 and 0 pass, 90.0001 does not.
bool isWholeQuarter(double a) {
  return a == std::trunc(a) && std::fmod(a, 90.0) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQelListShape

bool TQelListShape::IsSeperateFrom(const TQelShape* AShape) const {
  // A null shape raises instead of counting as separate. Items with the same ID as AShape are
  // skipped, so a member of the list does not collide with itself, and an empty list gives true.
  if (!AShape) throw EAssertionFailed();
  for (const auto& item : *this)
    if (item->ID() != AShape->ID() &&
        static_cast<const TQelShape&>(*item).IntersectsWith(AShape->BoundBox))
      return false;
  return true;
}

// Each shape is mirrored about its own origin only. The offsets of a composite are kept outside
// this list, and TQelShUserShape::Mirror turns them over separately.
void TQelListShape::Mirror(bool AXMirror) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Mirror(AXMirror);
}

void TQelListShape::Rotate90(bool CCW) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Rotate90(CCW);
}

// ---------------------------------------------------------------------------------------------
// TQelShUserShape

TQelShUserShape::TQelShUserShape() = default;

TQelShUserShape::TQelShUserShape(const TQelShUserShape& ASource)
    : TQelShape(ASource), FArea(ASource.FArea), FExps(ASource.FExps) {
  // The style is not kept, as after reading from the native stream, which does not store it.
  for (qsizetype i = 0; i < ASource.FPrims.Count(); ++i) {
    // Primitives are cloned, not shared, so that changing the copy cannot alter the source.
    FPrims.Add(ASource.FPrims.GetItem(i)->Clone(0, false));
    FLocs.Add(ASource.FLocs.GetPoint(i));
  }
}

TQelShUserShape::~TQelShUserShape() = default;

// AddShape already calls this once for each primitive. An extra call shifts the exposures against
// the primitives that follow, because the two are matched by index alone.
void TQelShUserShape::AddExposure(bool AExp) {
  FExps.push_back(AExp);
}

qsizetype TQelShUserShape::AddShape(std::unique_ptr<TQelShape> AShape,
                                    int32_t OffsetX,
                                    int32_t OffsetY,
                                    bool ExpOn) {
  if (!ExpOn) AShape->SetTag(1);
  // Read before the move below, after which AShape is null.
  const TQelBox box = AShape->BoundBox;
  AddExposure(ExpOn);
  FPrims.Add(std::move(AShape));
  // Primitive, offset and exposure are each appended once, so one index addresses all three lists.
  const qsizetype index = FLocs.Add({OffsetX, OffsetY});
  // The bound box grows with each added shape, clear ones included. FArea is left alone, so a
  // caller that knows the copper area has to set it.
  if (!isClearedBox(box)) BoundBox.Union(movedBox(box, {OffsetX, OffsetY}));
  return index;
}

// Meant for an empty user shape: FArea is replaced by the area of the new pads alone, and the
// rotations at the end would turn earlier primitives as well.
void TQelShUserShape::AddPasteArray(int32_t PadWidth,
                                    int32_t PadHeight,
                                    int32_t CornerRad,
                                    int32_t Columns,
                                    int32_t Rows,
                                    int32_t dx,
                                    int32_t dy,
                                    float Direction,
                                    float OrgRotation) {
  FShapeStyle = ShsSplitArray;
  // Half the span between the first and last column, which centres the grid on the origin. Three
  // columns at a pitch of 2 mm give x0 = 2 mm and offsets of -2, 0 and 2 mm. The product is formed
  // in 64 bits before halving.
  const int32_t x0 = roundToNm(double(checkedMul<int64_t>(dx, checkedSub(Columns, 1))) / 2);
  const int32_t y0 = roundToNm(double(checkedMul<int64_t>(dy, checkedSub(Rows, 1))) / 2);
  int64_t area = 0;
  // Pads are added column by column, so in a shape that started empty, pad (c, r) has index c *
  // Rows + r.
  for (int32_t c = 0; c < Columns; ++c) {
    for (int32_t r = 0; r < Rows; ++r) {
      auto pad = std::make_unique<TQelShRounded>(PadWidth, PadHeight, CornerRad, ShRound, 0, true,
                                                 true, true, true);
      // The sum equals the copper area as long as the pads do not overlap, that is, while the
      // pitch is not smaller than the pad.
      area = checkedAdd(area, pad->Area());
      AddShape(std::move(pad), checkedSub(checkedMul(dx, c), x0), checkedSub(checkedMul(dy, r), y0),
               true);
    }
  }
  FArea = area;
  // The two turns add up. They come after the grid is laid out, so offsets and pads turn together,
  // and each call also recalculates the bound box.
  Rotate(OrgRotation);
  Rotate(Direction);
}

// Shared by the bow tie and the home plate. AOutline must really be a TQelShPolygonShape, since
// the cast is not checked at run time. It becomes primitive 0, and one disc follows for each arc
// of its outer contour.
void TQelShUserShape::addOutlineWithCornerDiscs(std::unique_ptr<TQelShape> AOutline,
                                                int32_t CornerRad) {
  auto* outline = static_cast<TQelShPolygonShape*>(AOutline.get());
  const TQelListPolyStep& steps = outline->Polygon().Outer().Segments();
  // The signed area depends on the direction of the contour, hence the absolute value; a negative
  // one would read as unset in Area. The discs add nothing to it.
  FArea = std::abs(steps.Area());
  // The arc centres are copied out while this function still owns the outline.
  std::vector<TQelPoint> centres;
  for (qsizetype i = 0; i < steps.Count(); ++i)
    if (steps.GetItem(i)->IsArc()) centres.push_back(steps.GetItem(i)->Center);
  AddShape(std::move(AOutline), 0, 0, true);
  // Discs fill the rounded corners of the outline.
  const int32_t discWidth = checkedMul(2, CornerRad);
  for (const TQelPoint& c : centres)
    AddShape(std::make_unique<TQelShBasic>(discWidth, ShRound, 0), c.X, c.Y, true);
}

// Both angles go into building the outline, so the disc centres read from it are already turned
// and no Rotate follows, unlike in AddPasteArray.
void TQelShUserShape::AddPasteBowTie(int32_t Width,
                                     int32_t Height,
                                     int32_t Cut,
                                     int32_t CornerRad,
                                     float Direction,
                                     float OrgRotation) {
  FShapeStyle = ShsBowTie;
  addOutlineWithCornerDiscs(TQelShPolygonShape::CreateOuterPasteBowTie(
                                Width, Height, Cut, CornerRad, Direction, OrgRotation, 0),
                            CornerRad);
}

// Works like the bow tie, with the nose as a further dimension of the outline; the angles are
// again applied while the outline is built.
void TQelShUserShape::AddPasteHomePlate(int32_t Width,
                                        int32_t Height,
                                        int32_t Cut,
                                        int32_t CornerRad,
                                        int32_t Nose,
                                        float Direction,
                                        float OrgRotation) {
  FShapeStyle = ShsHomePlate;
  addOutlineWithCornerDiscs(TQelShPolygonShape::CreateOuterPasteHomePlate(
                                Width, Height, Cut, CornerRad, Nose, Direction, OrgRotation),
                            CornerRad);
}

void TQelShUserShape::AddPasteCross(int32_t OrgPadWidth,
                                    int32_t OrgPadHeight,
                                    int32_t HoleWidth,
                                    int32_t spacing,
                                    int32_t margin,
                                    float,
                                    float OrgRotation) {
  FShapeStyle = ShsSplitCross;
  // The margin comes off both sides: a pad of 5 mm with a margin of 0.1 mm leaves 4.8 mm.
  const int32_t W = checkedSub(OrgPadWidth, checkedMul(2, margin));
  const int32_t H = checkedSub(OrgPadHeight, checkedMul(2, margin));
  // Two polygon forms, each added plain and mirrored, make the four pieces of the cross.
  for (int kind = 0; kind < 2; ++kind) {
    for (bool mirrored : {false, true}) {
      std::unique_ptr<TQelShPolygonShape> quarter =
          kind == 0
              ? TQelShPolygonShape::CreateOuterPasteCrossPolygon1(W, H, HoleWidth, spacing)
              : TQelShPolygonShape::CreateOuterPasteCrossPolygon2(W, H, HoleWidth, spacing, 0);
      // Mirroring has to precede the turn. The other way round, the mirrored pieces would end up
      // turned by the opposite angle.
      if (mirrored) quarter->Mirror(true);
      quarter->Rotate(OrgRotation);
      // AddShape extends the pattern's box by the piece's stored box, which must match the turned
      // polygon by then.
      quarter->CalculateBoundingBox();
      AddShape(std::move(quarter), 0, 0, true);
    }
  }
  CalculateBoundingBox();
}

bool TQelShUserShape::SameProperties(const TQelObject& AQelObject) const {
  // Other classes have to be ruled out before the cast below.
  if (!TQelShape::SameProperties(AQelObject)) return false;
  const auto& o = static_cast<const TQelShUserShape&>(AQelObject);
  // A primitive that cuts is not one that adds: exposures decide the copper as much as the forms.
  return FLocs.Colocated(o.FLocs) && FPrims.SameProperties(o.FPrims) && FExps == o.FExps;
}

void TQelShUserShape::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelShUserShape(*this);
}

void TQelShUserShape::WriteToStream(QIODevice& AStream) const {
  TQelShape::WriteToStream(AStream);
  FPrims.WriteToStream(AStream);
  FLocs.WriteToStream(AStream);
  // The exposures carry no count of their own; a reader takes it from the offsets. A primitive
  // without an exposure entry is written as dark. FArea is not stored.
  for (qsizetype i = 0; i < FLocs.Count(); ++i)
    BinaryStream::writeBoolean(AStream,
                               i < qsizetype(FExps.size()) ? bool(FExps[size_t(i)]) : true);
}

QString TQelShUserShape::ToString() const {
  QString s = TQelShape::ToString();
  for (qsizetype i = 0; i < FPrims.Count(); ++i) {
    // No exposure entry means dark, the same rule as in WriteToStream and Compensate.
    const bool dark = i >= qsizetype(FExps.size()) || FExps[size_t(i)];
    s += kCrLf + (dark ? QStringLiteral("Dark ") : QStringLiteral("Clear ")) +
         QStringLiteral("primitive: ") + QString::number(i) + QStringLiteral(" at ") +
         FLocs.GetPoint(i).AsText() + kCrLf + FPrims.GetItem(i)->ToString();
  }
  return s;
}

TQelBox TQelShUserShape::CalculateBoundingBox() {
  // Without primitives there is nothing to measure, so the box already stored is kept.
  if (FPrims.IsEmpty()) return BoundBox;
  TQelBox box = TQelBox::Cleared();
  for (qsizetype i = 0; i < FPrims.Count(); ++i) {
    // The stored boxes are used as they are. Whoever changes a primitive must bring its box up to
    // date before calling this.
    const TQelBox b = FPrims.GetItem(i)->BoundBox;
    if (!isClearedBox(b)) box.Union(movedBox(b, FLocs.GetPoint(i)));
  }
  BoundBox = box;
  return BoundBox;
}

QString TQelShUserShape::GetStyleDescr() const {
  switch (FShapeStyle) {
    case ShsUserShape:
      return QStringLiteral("UserShape");
    case ShsBowTie:
      return QStringLiteral("Bow tie");
    case ShsHomePlate:
      return QStringLiteral("Home plate");
    case ShsSplitArray:
      return QStringLiteral("Split array");
    case ShsSplitCross:
      return QStringLiteral("Split cross");
    default:
      return QStringLiteral("Unknown");
  }
}

// A copy answers ShsUserShape whatever its source was, because the copy constructor leaves the
// style at its default. Do not rely on the paste style after Clone.
TQelShapeStyleEnum TQelShUserShape::GetShapeStyle() const {
  return FShapeStyle;
}

int64_t TQelShUserShape::Area() const {
  // Zero counts as a known area; only negative values fall back to the box.
  return FArea >= 0 ? FArea : BoundBox.GetArea();
}

std::unique_ptr<TQelShape> TQelShUserShape::Clone(float ARotation, bool Mirrored) const {
  auto copy = std::make_unique<TQelShUserShape>(*this);
  // The turn comes before the mirror, and the order matters. An offset of (1, 0) turned by 90
  // degrees is (0, 1) and stays there when X is negated; mirrored first, it would end at (0, -1).
  if (!isZeroAngle(ARotation)) copy->Rotate(ARotation);
  if (Mirrored) copy->Mirror(true);
  return copy;
}

bool TQelShUserShape::ChangeArea(int32_t APercentage) {
  if (!TQelShape::ChangeArea(APercentage)) return false;
  for (qsizetype i = 0; i < FPrims.Count(); ++i) {
    TQelShape* prim = FPrims.GetItem(i);
    // Recalculated rather than read, so that the comparison with the box after the change starts
    // from the current form.
    const TQelBox before = prim->CalculateBoundingBox();
    prim->ChangeArea(APercentage);
    const TQelPoint centre = BoundBox.GetCenter();
    // A primitive centred on the pattern's centre grows or shrinks in place and needs no shift.
    if (before.GetCenter() == centre) continue;
    // Primitives whose box meets no other keep their position and only change size.
    if (FPrims.IsSeperateFrom(prim)) continue;
    // Overlapping primitives spread apart when the pattern grows and close in when it shrinks.
    const TQelBox after = prim->CalculateBoundingBox();
    // The shift is as long as the path of the primitive's SW corner. A square of 1000 nm that
    // grows by 21 percent has sides of 1100 nm, its corner moves by 50 nm on each axis, and d is
    // about 70.7 nm. The sign chosen next separates growing from shrinking.
    const double d = after.SW().DistanceBetween(before.SW());
    const double length = APercentage <= 0 ? d : -d;
    // A polygon carries its position in its own points, so those are moved; other primitives are
    // moved through their offset.
    if (auto* poly = dynamic_cast<TQelShPolygonShape*>(prim)) {
      poly->Polygon().Move(length, centre);
    } else {
      TQelPoint loc = FLocs.GetPoint(i);
      loc.Move(length, centre);
      FLocs.SetPoint(i, loc);
    }
  }
  return true;
}

// Measures the pattern as a whole. The width of single pieces and the gaps between them do not
// enter.
int32_t TQelShUserShape::MinPadWidth(bool) const {
  return std::min(BoundBox.GetWidth(), BoundBox.GetHeight());
}

void TQelShUserShape::Compensate(int32_t Addsize) {
  // Checked, because the smallest 32-bit value has no positive counterpart.
  const int32_t negated = checkedNeg(Addsize);
  for (qsizetype i = 0; i < FPrims.Count(); ++i) {
    const bool dark = i >= qsizetype(FExps.size()) || FExps[size_t(i)];
    // A clear primitive is an opening in the copper, so it gets the opposite sign: when the dark
    // parts grow, the opening has to close in.
    FPrims.GetItem(i)->Compensate(dark ? Addsize : negated);
  }
}

void TQelShUserShape::Mirror(bool AXMirror) {
  FLocs.Mirror(0, AXMirror);
  FPrims.Mirror(AXMirror);
  // The pieces lie off the origin, so the box turns over with them: a pad measured by the old box
  // would stand on the other side of its point.
  if (isClearedBox(BoundBox)) return;
  // Negating swaps the roles of the two edges, so the old E supplies the new W. A box from -1 to 3
  // in X becomes -3 to 1, and W stays below E.
  BoundBox = AXMirror ? TQelBox(-BoundBox.E, BoundBox.S, -BoundBox.W, BoundBox.N)
                      : TQelBox(BoundBox.W, -BoundBox.N, BoundBox.E, -BoundBox.S);
}

void TQelShUserShape::Rotate(double ARotation) {
  // Checked before anything is changed, so a refused angle leaves offsets, primitives and box as
  // they were.
  checkFiniteAngle(ARotation);
  if (isWholeQuarter(ARotation)) {
    // Whole quarter turns move the offsets exactly; the polar form drifts by nanometres.
    const int turns = int(normalizedAngle(ARotation) / 90);
    for (int k = 0; k < turns; ++k) FLocs.Rotate90(true);
  } else {
    FLocs.Rotate(float(ARotation));
  }
  // The primitives turn about their own origins by the same angle as the offsets. The box can only
  // follow after both, because it is built from the turned boxes.
  for (qsizetype i = 0; i < FPrims.Count(); ++i) FPrims.GetItem(i)->Rotate(ARotation);
  CalculateBoundingBox();
}

void TQelShUserShape::Rotate90(bool CCW) {
  FLocs.Rotate90(CCW);
  FPrims.Rotate90(CCW);
  if (isClearedBox(BoundBox)) return;
  // Turning two opposite corners is enough, but they no longer are SW and NE afterwards; the
  // minima and maxima put the edges in order. Counter-clockwise, a box from (0, 0) to (4, 2) gives
  // the corners (0, 0) and (-2, 4), hence W = -2, S = 0, E = 0 and N = 4.
  TQelPoint sw = BoundBox.SW(), ne = BoundBox.NE();
  sw.Rotate90(CCW, 0, 0);
  ne.Rotate90(CCW, 0, 0);
  BoundBox = {std::min(sw.X, ne.X), std::min(sw.Y, ne.Y), std::max(sw.X, ne.X),
              std::max(sw.Y, ne.Y)};
}

void TQelShUserShape::Scale(double AFactor) {
  // Offsets and primitives must take the same factor, or the pieces would drift apart or overlap.
  FLocs.Scale(AFactor);
  for (qsizetype i = 0; i < FPrims.Count(); ++i) FPrims.GetItem(i)->Scale(AFactor);
  CalculateBoundingBox();
}

// ---------------------------------------------------------------------------------------------
// TQelShDrillTool

TQelShDrillTool::TQelShDrillTool(int32_t AWidth, bool Plated) : FOrigWidth(AWidth) {
  SetWidth(AWidth);
  // The name is the only record of missing plating; SameProperties reads it back from there.
  if (!Plated) SetName(QStringLiteral("NP"));
}

TQelShDrillTool::TQelShDrillTool(int32_t AWidth,
                                 int32_t AOrigWidth,
                                 TQelDrillStyleEnum AStyle,
                                 int32_t ATolPlus,
                                 int32_t ATolMinus,
                                 int32_t ADepth)
    : TQelShDrillTool(AWidth, true) {
  FOrigWidth = AOrigWidth;
  FStyle = AStyle;
  FTolPlus = ATolPlus;
  FTolMinus = ATolMinus;
  FDepth = ADepth;
}

TQelShDrillTool::TQelShDrillTool(const TQelShDrillTool& ASource)
    : TQelShape(ASource),
      FWidth(ASource.FWidth),
      FOrigWidth(ASource.FOrigWidth),
      FStyle(ASource.FStyle),
      FTolPlus(ASource.FTolPlus),
      FTolMinus(ASource.FTolMinus),
      FDepth(ASource.FDepth) {}

// FOrigWidth is left alone, so the size from the source data outlives later changes of the
// diameter.
void TQelShDrillTool::SetWidth(int32_t Value) {
  FWidth = Value;
  CalculateBoundingBox();
}

bool TQelShDrillTool::SameProperties(const TQelObject& AQelObject) const {
  if (!TQelShape::SameProperties(AQelObject)) return false;
  const auto& o = static_cast<const TQelShDrillTool&>(AQelObject);
  // Sizes are compared exactly, without the 100 nm margin used for the cut of a rounded rectangle:
  // tools 1 nm apart remain two tools.
  if (FWidth != o.FWidth || FOrigWidth != o.FOrigWidth || FStyle != o.FStyle ||
      FTolPlus != o.FTolPlus || FTolMinus != o.FTolMinus || FDepth != o.FDepth)
    return false;
  if (Name() == o.Name()) return true;
  // Plating travels in the name: "NP..." tools are unplated whatever follows.
  const QString np = QStringLiteral("NP");
  // Names matter only through their prefix. "NP" equals "NP1", and "T1" equals "T2" since both are
  // plated, but "NP" and "T1" differ.
  return Name().startsWith(np) == o.Name().startsWith(np);
}

void TQelShDrillTool::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelShDrillTool(*this);
}

void TQelShDrillTool::WriteToStream(QIODevice& AStream) const {
  TQelShape::WriteToStream(AStream);
  BinaryStream::writeInt32(AStream, FWidth);
  BinaryStream::writeInt32(AStream, FOrigWidth);
  // The style is stored as the enumerator's number in one byte, so reordering TQelDrillStyleEnum
  // would change the meaning of stored data.
  BinaryStream::writeUInt8(AStream, FStyle);
  BinaryStream::writeInt32(AStream, FTolPlus);
  BinaryStream::writeInt32(AStream, FTolMinus);
  BinaryStream::writeInt32(AStream, FDepth);
}

QString TQelShDrillTool::ToString() const {
  QString word;
  switch (FStyle) {
    case DrCarbide:
      word = QStringLiteral("Carbide");
      break;
    case DrExtension:
      word = QStringLiteral("Extension");
      break;
    case DrFlatNose:
      word = QStringLiteral("Flat-nose");
      break;
    case DrLaser:
      word = QStringLiteral("Laser");
      break;
    case DrRouter:
      word = QStringLiteral("Router");
      break;
  }
  QString s = TQelShape::ToString() + kCrLf + word + QStringLiteral(" tool with ") +
              mmText(FWidth) + QStringLiteral(" mm diameter");
  // The original size appears only when it is known and differs by more than the relative
  // tolerance of 10^-4. For a tool of 1 mm that is about 100 nm: 1000050 is not mentioned, 1000200
  // is.
  if (FOrigWidth > 0 && !sameSingle(float(FOrigWidth), float(FWidth)))
    s += kCrLf + QStringLiteral("Original diameter: ") + mmText(FOrigWidth) + QStringLiteral(" mm");
  // One tolerance above zero is enough to print both, the other then possibly as 0.
  if (FTolPlus > 0 || FTolMinus > 0)
    s += kCrLf + QStringLiteral("Tolerance: +") + mmText(FTolPlus) + QStringLiteral(" -") +
         mmText(FTolMinus) + QStringLiteral(" mm");
  if (FDepth > 0) s += kCrLf + QStringLiteral("Depth: ") + mmText(FDepth) + QStringLiteral(" mm");
  return s;
}

TQelBox TQelShDrillTool::CalculateBoundingBox() {
  // Integer division drops the half of an odd width: 5 nm gives a box from -2 to 2.
  const int32_t h = FWidth / 2;
  BoundBox = {-h, -h, h, h};
  return BoundBox;
}

QString TQelShDrillTool::GetStyleDescr() const {
  return QStringLiteral("Tool");
}
TQelShapeStyleEnum TQelShDrillTool::GetShapeStyle() const {
  return ShsDrillTool;
}
int32_t TQelShDrillTool::GetRadius() const {
  return FWidth / 2;
}

int64_t TQelShDrillTool::Area() const {
  // The halving is done in integers, as in GetRadius and the bound box, so all three agree on the
  // radius. The double then holds r * r, which soon exceeds 32 bits in nanometres.
  const double r = FWidth / 2;
  return Round(std::numbers::pi * r * r);
}

// A round tool looks the same turned or mirrored, so both arguments are ignored and a plain copy
// is returned.
std::unique_ptr<TQelShape> TQelShDrillTool::Clone(float, bool) const {
  return std::make_unique<TQelShDrillTool>(*this);
}

bool TQelShDrillTool::ChangeArea(int32_t APercentage) {
  if (!TQelShape::ChangeArea(APercentage)) return false;
  FWidth = scaledSize(FWidth, areaFactor(APercentage));
  return true;
}

// No angle alters a round tool, so features at different rotations can share one.
bool TQelShDrillTool::ChangesOnRotation(double) const {
  return false;
}

void TQelShDrillTool::Scale(double AFactor) {
  // Goes through SetWidth so that the bound box follows the new diameter.
  SetWidth(scaledSize(FWidth, AFactor));
}
