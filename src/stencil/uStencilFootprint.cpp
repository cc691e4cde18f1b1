/*
 * Sorts the pads of each component into groups that can share one new stencil opening. Features
 * become pads of a component, AnalysePadList gives each pad a direction and a comparison with a
 * main pad, and FillShapeLists then groups them on two levels: a pad points to a new shape (one
 * kind in one direction), and that points to a user shape holding the editable parameters. The
 * links are list indices, so the lists must be rebuilt when pads or grouping flags change. The
 * component list finds components by designator and sorts, mirrors and regroups them.
 */
#include "stencil/uStencilFootprint.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"

#include <QCollator>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Styles compared by width and height together; round shapes are compared by width alone.
bool rectLike(TQelShapeStyleEnum s) {
  return s == ShsOval || s == ShsOval90 || s == ShsRect || s == ShsRoundedRect;
}
// Results that mean the main pad's own opening, possibly turned by a quarter.
bool mainIdentRot(TStShapeCompare c) { return c == sscMain || c == sscIdentical || c == sscRotated90; }

// Brings an angle into the range from 0 to below 360: -90 becomes 270 and 360 becomes 0. The 360
// that marks a pad facing no side is therefore assigned directly and never passed through here.
float normalise360(double a) {
  while (a < 0) a += 360;
  while (a >= 360) a -= 360;
  return static_cast<float>(a);
}

// Takes out small noise in angles: 89.96 with a step of 0.1 gives 90.
double roundTo(double v, double step) { return std::nearbyint(v / step) * step; }

bool isPolygonFeature(const TQelFeature* f) { return dynamic_cast<const TQelFePolygonItem*>(f) != nullptr; }

// -1 stands for "not a polygon feature", also for null, and cannot be mistaken for a real segment
// count.
qsizetype outerSteps(const TQelFeature* f) {
  const auto* p = dynamic_cast<const TQelFePolygonItem*>(f);
  return p ? p->Polygon().Outer().Segments().Count() : -1;
}

// Both values are narrowed to float before the subtraction, so lengths above 16777216 are compared
// with float precision. A difference equal to the tolerance still counts as near.
bool near(double a, double b, double tol) { return std::fabs(float(a) - float(b)) <= tol; }

}  // namespace

// The texts are indexed by the enum value and must stay in the order of TStShapeCompare. Values
// past sscNA give "Unknown".
QString CompareTypeText(TStShapeCompare c) {
  static const char* const texts[] = {"Main", "Ident", "Rot90", "Similar", "Sim+Rot", "Diff",
                                      "Cooling1", "Cooling2", "Cooling3", "NA"};
  return c <= sscNA ? QString::fromLatin1(texts[c]) : QStringLiteral("Unknown");
}

// --- pads ---------------------------------------------------------------------------------------

TStPadLoc::TStPadLoc(TQelFeature* Feature) : FPad(Feature) {
  // A pad without a feature keeps its member defaults.
  if (!Feature) return;
  // A polygon feature is measured by its bounding box, as its size does not come from a shape.
  if (isPolygonFeature(Feature)) {
    FOrgWidth = Feature->BoundBox.GetWidth();
    FOrgHeight = Feature->BoundBox.GetHeight();
    FIsPolygon = true;
    FOrgShapeStyle = ShsPolygonShape;
  } else if (TQelShape* sh = Feature->Shape()) {
    FOrgShapeID = sh->ID();
    if (auto* p = dynamic_cast<TQelShPrimitive*>(sh)) {
      FOrgWidth = p->Width();
      FOrgRotation = static_cast<float>(roundTo(p->Rotation(), 0.1));
      FOrgShapeStyle = p->GetShapeStyle();
    }
    // A polygon shape is measured by the feature's box as well, replacing any width taken from the
    // primitive above.
    if (sh->GetShapeStyle() == ShsPolygonShape) {
      FOrgShapeStyle = ShsPolygonShape;
      FOrgWidth = Feature->BoundBox.GetWidth();
      FOrgHeight = Feature->BoundBox.GetHeight();
      FIsPolygon = true;
    }
    // A rectangle turned by exactly 90 has its sides exchanged: width 2 and height 1 are stored as
    // FOrgWidth 1 and FOrgHeight 2. Hence pads are compared by their extent on the board.
    if (auto* r = dynamic_cast<TQelShRect*>(sh)) {
      FOrgHeight = r->Height();
      if (r->Rotation() == 90.0f) {
        FOrgHeight = r->Width();
        FOrgWidth = r->Height();
      }
    }
    if (auto* r = dynamic_cast<TQelShRounded*>(sh)) FOrgCut = r->Cut();
  }
  if (FOrgShapeStyle == ShsVirtual) FOrgShapeStyle = ShsDonut;
  FOrgRotation = normalise360(FOrgRotation);
}

// Paths are placed by the centre of their box, so that pitch and direction are measured from the
// middle of the opening. Without a feature the result is a default point.
TQelPoint TStPadLoc::Location() const {
  if (!FPad) return {};
  if (dynamic_cast<const TQelFePath*>(FPad)) return FPad->BoundBox.GetCenter();
  return FPad->Location();
}

// Cooling pads face no side. Their rotation and direction become 360, a mark that SetDirection
// later leaves alone, so they never fall into the same direction as ordinary pads at 0.
void TStPadLoc::SetCompare(TStShapeCompare c) {
  FCompare = c;
  if (isCooling(c)) {
    FOrgRotation = 360;
    FDirection = 360;
  }
}

// Allows 0.1 degree either way. A cooling pad, with its rotation set to 360, matches none of the
// four angles and gives false.
bool TStPadLoc::Isorthogonal() const {
  for (float q : {0.f, 90.f, 180.f, 270.f})
    if (std::fabs(FOrgRotation - q) <= 0.1f) return true;
  return false;
}

QString TStPadLoc::PinNumber() const { return FPad ? FPad->PinNr() : QString(); }

// Without a shape the area is that of the enclosing rectangle. The width is widened to 64 bits
// before multiplying: 1000000 by 1000000 would not fit into 32 bits.
int64_t TStPadLoc::Area() const {
  if (FPad && FPad->Shape()) return FPad->Shape()->Area();
  return int64_t(FOrgWidth) * FOrgHeight;
}

// Stores the angle at which the pad faces the component centre c. Square pads, and pads of
// components with one or two pads, take the plain angle to the centre. Longer pads take whichever
// end of their long axis lies nearer to that angle, so that the pads of one row share a direction
// although their exact angles differ.
void TStPadLoc::SetDirection(TQelPoint c, int PadCount) {
  // With a centre within 10 units of the origin on both axes, positions are not used: each pad
  // gets 0, and direction no longer tells them apart.
  if (std::abs(c.X) <= 10 && std::abs(c.Y) <= 10) {
    FDirection = 0;
    return;
  }
  // The mark of a cooling pad or a pad at the centre survives later calls, such as those from
  // Mirror.
  if (FDirection == 360) return;
  const TQelPoint loc = Location();
  if (loc == c) {
    FDirection = 360;  // a pad at the centre faces no side
    return;
  }
  double d;
  if (PadCount == 0)
    d = 0;
  else if (PadCount <= 2 || FOrgWidth == FOrgHeight)
    d = roundTo(loc.AngleTo(c), 0.01);
  else {
    // The long axis, as an angle from 0 to below 180, since an axis has two ends. A pad that is
    // higher than wide has it 90 degrees from its rotation.
    double axis = FOrgRotation + (FOrgWidth < FOrgHeight ? 90 : 0);
    while (axis >= 180) axis -= 180;
    while (axis < 0) axis += 180;
    const double angle = roundTo(loc.AngleTo(c), 0.1);
    // Adding 540 keeps the first argument of fmod positive, as fmod keeps its sign. For a pad 100
    // wide and 300 high at rotation 0 the axis is 90; an angle of 265 gives a difference of 175,
    // so the far end is taken and the direction becomes 180 + 90 = 270. An angle of 85 gives -5
    // and the direction 90.
    double diff = std::fmod(angle - axis + 540.0, 360.0) - 180.0;  // -180 .. 180
    d = std::fabs(diff) <= 90 ? FOrgRotation : FOrgRotation + 180.0;
    if (FOrgWidth < FOrgHeight) d += 90;
  }
  FDirection = normalise360(d);
}

TStPadLoc* TStPadLocList::AddFeature(TQelFeature* Feature) {
  // Taken before the pad is added, so that the search below covers the earlier pads and not the
  // new one itself.
  const qsizetype before = Count();
  TStPadLoc* pad = Add(std::make_unique<TStPadLoc>(Feature));
  // Shapeless polygons get negative IDs: one per distinct size, shared by equal sizes.
  if (Feature && isPolygonFeature(Feature) && before >= 1) {
    int32_t id = -1;
    for (qsizetype i = 0; i < before; ++i) {
      const TStPadLoc* o = Items(i);
      if (o->FOrgShapeID >= 0) continue;
      if (o->FIsPolygon && o->FOrgWidth == pad->FOrgWidth && o->FOrgHeight == pad->FOrgHeight) {
        id = o->FOrgShapeID;
        break;
      }
      id = o->FOrgShapeID - 1;
    }
    pad->FOrgShapeID = id;
  }
  return pad;
}

int TStPadLocList::CountCompareType(TStShapeCompare c) const {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += Items(i)->FCompare == c;
  return n;
}

// Counts the different kinds among the pads, not the pads. The range starts after sscMain and
// stops before sscNA, so neither is included.
int TStPadLocList::CountCompareTypes() const {
  std::set<int> s;
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->FCompare >= sscIdentical && Items(i)->FCompare <= sscCooling3) s.insert(Items(i)->FCompare);
  return static_cast<int>(s.size());
}

int TStPadLocList::CountDiffOrgShapeIds() const {
  std::set<int32_t> s;
  for (qsizetype i = 0; i < Count(); ++i) s.insert(Items(i)->FOrgShapeID);
  return static_cast<int>(s.size());
}

int TStPadLocList::CountDirection(float Direction) const {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += Items(i)->FDirection == Direction;
  return n;
}

int TStPadLocList::CountOrgShapeId(int32_t ShapeID) const {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += Items(i)->FOrgShapeID == ShapeID;
  return n;
}

// AnalysePadList uses this to find the pad that represents most others. The pad itself is not
// counted, and rectangles also match when turned by a quarter, so 100 x 300 and 300 x 100 are
// similar here.
int TStPadLocList::CountSimilarShapes(qsizetype Index) const {
  const TStPadLoc* a = Items(Index);
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i) {
    if (i == Index) continue;
    const TStPadLoc* b = Items(i);
    if (b->FOrgShapeID == a->FOrgShapeID)
      ++n;
    else if (rectLike(a->FOrgShapeStyle) && rectLike(b->FOrgShapeStyle)) {
      if ((a->FOrgWidth == b->FOrgWidth && a->FOrgHeight == b->FOrgHeight) ||
          (a->FOrgWidth == b->FOrgHeight && a->FOrgHeight == b->FOrgWidth))
        ++n;
    } else if (a->FOrgShapeStyle == ShsRound && b->FOrgShapeStyle == ShsRound && a->FOrgWidth == b->FOrgWidth)
      ++n;
  }
  return n;
}

// The order is that of text, not of numbers: 0, 90 and 180 come out as 0, 180, 90. What matters is
// that it is the same for each component, so CopyUserShList can compare two results directly.
sArray TStPadLocList::GetDirections(bool IncludeCooling) const {
  // Distinct directions in the order of their general float texts, as the lists show them.
  QStringList texts;
  for (qsizetype i = 0; i < Count(); ++i)
    if (IncludeCooling || !Items(i)->IsCooling()) texts << FloatToStr(Items(i)->FDirection);
  texts.sort();
  texts.removeDuplicates();
  sArray r;
  for (const QString& t : texts) r.push_back(static_cast<float>(StrToFloat(t)));
  return r;
}

TStPadLoc* TStPadLocList::GetFirstItemWithCompareType(TStShapeCompare c) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->FCompare == c) return Items(i);
  return nullptr;
}

// Forgets what was drawn: -1 means the pad has no new feature yet. ResetDraw differs by marking
// the pads as changed.
void TStPadLocList::Reset() {
  for (qsizetype i = 0; i < Count(); ++i) {
    Items(i)->FChanged = false;
    Items(i)->FPadDrawn = false;
    Items(i)->FNewFeatureID = -1;
  }
}

// --- user shapes ----------------------------------------------------------------------------------

TStUserShapeItem::TStUserShapeItem(const TStPadLoc& Pad, bool Preset)
    : FShCompare(Pad.FCompare),
      fShDirection(Pad.FDirection),
      FOrgShStyle(Pad.FOrgShapeStyle),
      FOrgArea(int64_t(Pad.FOrgWidth) * Pad.FOrgHeight),
      FOrgWidth(Pad.FOrgWidth),
      FOrgHeight(Pad.FOrgHeight),
      FOrgCut(Pad.FOrgCut),
      FOrgRotation(Pad.FOrgRotation),
      FOrgIsCooling(Pad.IsCooling()) {
  // The shape's real area replaces width times height, which would be too large for a round pad,
  // for instance.
  if (Pad.FPad && Pad.FPad->Shape()) FOrgArea = Pad.FPad->Shape()->Area();
  // Parameter A is the height and B the width, as in SetNewShapeReduction.
  if (Preset) {
    FNewParA = FOrgHeight;
    FNewParB = FOrgWidth;
    FNewParC = FOrgCut;
    FNewSplitType = sstRect;
  }
}

// Takes over the model's new parameters and leaves the original size and style alone. SwapAB
// exchanges height and width for a footprint that lies turned to the model. The item counts as
// changed afterwards, even if the values were the same.
bool TStUserShapeItem::CopyNewParameters(const TStUserShapeItem& m, bool SwapAB) {
  FNewParA = SwapAB ? m.FNewParB : m.FNewParA;
  FNewParB = SwapAB ? m.FNewParA : m.FNewParB;
  FNewParC = m.FNewParC;
  FNewParD = m.FNewParD;
  FNewParE = m.FNewParE;
  FNewParF = m.FNewParF;
  FNewParG = m.FNewParG;
  FNewParH = m.FNewParH;
  FNewParI = m.FNewParI;
  FNewParJ = m.FNewParJ;
  FChanged = true;
  FNewSplitType = m.FNewSplitType;
  return true;
}

QString TStUserShapeItem::DescriptionNew() const {
  QString t;
  switch (FNewSplitType) {
    case sstNone: t = QStringLiteral("sstNone"); break;
    case sstArray: t = QStringLiteral("Array"); break;
    case sstCross: t = QStringLiteral("Cross"); break;
    case sstRect: t = QStringLiteral("sstRect"); break;
    case sstRound: t = QStringLiteral("sstRound"); break;
    case sstObround: t = QStringLiteral("sstObround"); break;
    case sstHomePlate: t = QStringLiteral("sstHomePlate"); break;
    case sstBowTie: t = QStringLiteral("sstBowTie"); break;
    case sstMelf: t = QStringLiteral("sstMelf"); break;
    default: t = QStringLiteral("other");
  }
  return t + QStringLiteral(", W: ") + QString::number(FNewParA) + QStringLiteral(", H: ") + QString::number(FNewParB);
}

// A round shape needs only a width, other shapes a height as well. ShsShape is taken as no known
// style.
bool TStUserShapeItem::OrgSet() const {
  if (FOrgShStyle == ShsShape || FOrgWidth <= 0) return false;
  return FOrgShStyle == ShsRound || FOrgHeight > 0;
}

// Setting sstNone makes the item undefined again for HasDefinedItem. The original values and the
// links from the new shapes stay.
void TStUserShapeItem::ResetNewParms() {
  FNewSplitType = sstNone;
  FNewArea = 0;
  FNewParA = FNewParB = FNewParC = FNewParD = FNewParE = FNewParF = FNewParG = 0;
  FNewParH = 0;
  FNewParI = FNewParJ = 0;
  FChanged = false;
}

// Comparing neighbours is enough, since one difference anywhere shows up between two of them. A
// mixed list gives sstUnknown, an empty one sstNone.
TStSplitType TStUserShapeList::GetSplitType() const {
  if (Count() == 0) return sstNone;
  for (qsizetype i = 1; i < Count(); ++i)
    if (Items(i)->FNewSplitType != Items(i - 1)->FNewSplitType) return sstUnknown;
  return Items(0)->FNewSplitType;
}

bool TStUserShapeList::HasDefinedItem() const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->FNewSplitType != sstNone) return true;
  return false;
}

void TStUserShapeList::Reset() {
  for (qsizetype i = 0; i < Count(); ++i) Items(i)->ResetNewParms();
}

// --- components ------------------------------------------------------------------------------------

void TStPnpItem::init() {
  // Location, rotation and description must be set before init runs, because the box, FNonOrth and
  // fActive are derived from them here.
  fVisible = true;
  // -1 means not yet computed; Pitch() fills it in on demand.
  fPitch = -1;
  fCoolingPad = 0;
  fIsBGA = false;
  FUse5050Rule = FGroupRotated = FGroupSimilar = true;
  FListsComplete = false;
  // Judged in whole degrees: 89.6 rounds to 90 and counts as orthogonal, 45 does not.
  FNonOrth = std::lround(fRotation) % 90 != 0;
  fBox = TQelBox(fLocation, fLocation);
  fUserBox = false;
  SetDescription(fDescription);
}

// The active flag follows the text: "fiducial" or "mark" anywhere in it, in upper or lower case,
// switches the component off. Setting a new description therefore decides the flag anew.
void TStPnpItem::SetDescription(const QString& v) {
  fDescription = v;
  fActive = !v.contains(QStringLiteral("fiducial"), Qt::CaseInsensitive) &&
            !v.contains(QStringLiteral("mark"), Qt::CaseInsensitive);
}

TStPnpItem::TStPnpItem() { init(); }

TStPnpItem::TStPnpItem(TQelFeature* Feature,
                       TQelPoint Location,
                       float Rotation,
                       const QString& Description,
                       const QString& MPN,
                       bool IsTop,
                       int32_t PadCount,
                       TQelCompStyleEnum CompStyle) {
  SetDesignator(Feature->Des());
  fLocation = Location;
  fRotation = Rotation;
  fDescription = Description;
  fMPN = MPN;
  fTopSide = IsTop;
  fQelCompStyle = CompStyle;
  init();
  // 0 means the number of pads is not known.
  if (PadCount != 0) fPadCount = PadCount;
  // The zero-size box at the location holds nothing yet: the box is the opening's, so that a
  // placement point beside its only opening shows up as a stray (footprint lists, pass A).
  if (fBox.ZeroExtent())
    fBox = Feature->BoundBox;
  else
    fBox.Union(Feature->BoundBox);
  fLPadLoc.AddFeature(Feature);
  // The announced count is a lower limit: 8 announced pads stay 8 after this first opening, and
  // the count grows only when more openings arrive than were announced.
  fPadCount = std::max<int32_t>(fPadCount, static_cast<int32_t>(fLPadLoc.Count()));
}

TStPnpItem::TStPnpItem(TQelFeature* Feature, bool IsTop) {
  SetDesignator(Feature->Des());
  // No placement data is given here, so the centre of the opening serves as location.
  // TStPnpList::AddFeature moves it as more openings join.
  fLocation = Feature->BoundBox.GetCenter();
  fTopSide = IsTop;
  init();
  ++fPadCount;
  if (fBox.ZeroExtent())
    fBox = Feature->BoundBox;
  else
    fBox.Union(Feature->BoundBox);
  fLPadLoc.AddFeature(Feature);
}

// Builds the sort key along with the name. The number is padded to five digits so that text order
// equals number order: R2 becomes R00002 and comes before R10, which becomes R00010. If the text
// after the first digit is not a plain number, the key is the prefix alone, so R10A gives R.
void TStPnpItem::SetDesignator(const QString& v) {
  fDesignator = v;
  const qsizetype d = std::find_if(v.begin(), v.end(), [](QChar c) { return c.isDigit(); }) - v.begin();
  if (d >= v.size()) {
    FSortString = v;
    return;
  }
  bool ok = false;
  const qlonglong n = v.mid(d).toLongLong(&ok);
  FSortString = ok && n >= 0 ? v.left(d) + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')) : v.left(d);
}

// IC12 gives IC; a designator without a digit is returned whole.
QString TStPnpItem::DesigPrefix() const {
  const qsizetype d = std::find_if(fDesignator.begin(), fDesignator.end(), [](QChar c) { return c.isDigit(); }) -
                      fDesignator.begin();
  return fDesignator.left(d);
}

// The shortest distance between two pad centres, found once and then cached. The pads should be
// complete before the first call, because the cached value stays until ClearFoundFeatures sets it
// back to -1. With fewer than two pads 0 is returned but not cached, so pads added later still
// count.
int32_t TStPnpItem::Pitch() {
  if (fLPadLoc.Count() < 2) return 0;
  if (fPitch >= 0) return fPitch;
  // Pads sorted by X: a pair farther apart in X than the best distance so far cannot beat it.
  std::vector<TQelPoint> pts;
  pts.reserve(static_cast<size_t>(fLPadLoc.Count()));
  for (qsizetype i = 0; i < fLPadLoc.Count(); ++i) pts.push_back(fLPadLoc.Items(i)->Location());
  std::sort(pts.begin(), pts.end(), [](TQelPoint a, TQelPoint b) { return a.X < b.X; });
  double best = -1;
  for (size_t i = 0; i < pts.size(); ++i)
    for (size_t j = i + 1; j < pts.size(); ++j) {
      const double dx = double(pts[j].X) - pts[i].X;
      if (best >= 0 && dx > best) break;
      const double d = std::hypot(dx, double(pts[j].Y) - pts[i].Y);
      // Distances up to 75000 are passed over, so two openings at almost the same spot do not set
      // the pitch. Of 50000, 500000 and 1000000 the result is 500000.
      if (d > 75000 && (best < 0 || d < best)) best = d;
    }
  // With no usable pair the pitch is 0, which is cached like any other result.
  fPitch = best < 0 ? 0 : checkedFromDouble<int32_t>(std::nearbyint(best));
  return fPitch;
}

int TStPnpItem::CoolingPadCnt() const {
  int n = 0;
  for (qsizetype i = 0; i < fLPadLoc.Count(); ++i) n += fLPadLoc.Items(i)->IsCooling();
  return n;
}

// The box grows only when the opening's centre lies outside it, and the location stays as it is.
// The component list's AddFeature, in contrast, always joins the boxes.
void TStPnpItem::AddFeature(TQelFeature* Feature) {
  if (!fBox.PointInside(Feature->BoundBox.GetCenter())) fBox.Union(Feature->BoundBox);
  fLPadLoc.AddFeature(Feature);
  fPadCount = std::max<int32_t>(fPadCount, static_cast<int32_t>(fLPadLoc.Count()));
}

// Treats the features of one set as the pads of one component. The analysis has to come before the
// shape lists, which group by the directions and comparisons it stores.
void TStPnpItem::FillDummyPnpItemFromSet(TQelSetItem& Set) {
  for (qsizetype i = 0; i < Set.FFeatures.Count(); ++i) fLPadLoc.AddFeature(Set.FFeatures.GetItem(i));
  AnalysePadList();
  FillShapeLists();
}

// Judges pad P against the reference pad M, and the order of the tests matters: same shape ID,
// then area, then style. Exchanging the two can change the answer, because only a larger P can be
// a cooling pad.
TStShapeCompare TStPnpItem::ShapeCompare(const TStPadLoc& M, const TStPadLoc& P) const {
  if (M.FOrgShapeID == P.FOrgShapeID) return sscIdentical;
  // Ahead of the style tests, so a pad of more than twice the reference area is a cooling pad
  // whatever its form. Exactly twice is not enough.
  if (P.Area() > 2 * M.Area()) return sscCooling;
  if (rectLike(M.FOrgShapeStyle) && rectLike(P.FOrgShapeStyle)) {
    // Small differences are tolerated: 100 in size, 1 degree in rotation and 10 in the cut.
    if (near(M.FOrgWidth, P.FOrgWidth, 100) && near(M.FOrgHeight, P.FOrgHeight, 100) &&
        near(M.FOrgRotation, P.FOrgRotation, 1) && near(M.FOrgCut, P.FOrgCut, 10))
      return sscIdentical;
    // The same size with another rotation or cut ends up here, as the test above has already
    // caught the near-identical pads.
    if (M.FOrgWidth == P.FOrgWidth && M.FOrgHeight == P.FOrgHeight) return sscSimilar;
    if (P.FOrgWidth == M.FOrgHeight && P.FOrgHeight == M.FOrgWidth) return sscRotated90;
    return sscDifferent;
  }
  const bool mr = M.FOrgShapeStyle == ShsRound, pr = P.FOrgShapeStyle == ShsRound;
  if (mr && pr) return M.FOrgWidth == P.FOrgWidth ? sscIdentical : sscDifferent;
  if (mr != pr) return sscDifferent;
  const bool mp = M.FIsPolygon, pp = P.FIsPolygon;
  // Polygons that both have a shape are compared by size alone. Without shapes the number of
  // outline segments must agree first, and then the size decides between identical and similar.
  if (mp && pp) {
    const bool ma = M.FPad && M.FPad->Shape(), pa = P.FPad && P.FPad->Shape();
    const bool sameSize = near(M.FOrgWidth, P.FOrgWidth, 100) && near(M.FOrgHeight, P.FOrgHeight, 100);
    if (ma && pa) return sameSize ? sscIdentical : sscDifferent;
    if (ma != pa) return sscDifferent;
    if (outerSteps(M.FPad) == outerSteps(P.FPad)) return sameSize ? sscIdentical : sscSimilar;
    return sscDifferent;
  }
  if (mp != pp) {
    const TStPadLoc& poly = mp ? M : P;
    const TStPadLoc& other = mp ? P : M;
    if (!poly.FPad || poly.FPad->Shape()) return sscDifferent;
    // A shapeless polygon can stand for a rounded shape when its outline has 12 segments and both
    // boxes agree within 100. The result is only similar, since the outlines themselves are not
    // compared.
    if (outerSteps(poly.FPad) == 12 && other.FPad && dynamic_cast<TQelShRounded*>(other.FPad->Shape()) &&
        near(poly.FPad->BoundBox.GetWidth(), other.FPad->BoundBox.GetWidth(), 100) &&
        near(poly.FPad->BoundBox.GetHeight(), other.FPad->BoundBox.GetHeight(), 100))
      return sscSimilar;
    return sscDifferent;
  }
  // Left over are pairs with neither a round nor a polygon pad that are not both rectangular, such
  // as two donuts with different shape IDs.
  return sscNA;
}

// Prepares the pads for FillShapeLists: first the pitch, then each pad's direction, then its
// comparison with the main pad. The comparison comes last because SetCompare overwrites the
// direction of cooling pads with 360.
void TStPnpItem::AnalysePadList() {
  Pitch();
  const int n = static_cast<int>(fLPadLoc.Count());
  for (qsizetype i = 0; i < n; ++i) fLPadLoc.Items(i)->SetDirection(fLocation, n);
  if (n == 0) return;
  // With a single shape ID there is nothing to compare, so the pin decides: 1 or A1 is the main
  // pad, and without such a pin the first pad is.
  if (fLPadLoc.CountDiffOrgShapeIds() == 1) {
    bool pinOne = false;
    for (qsizetype i = 0; i < n; ++i) {
      TStPadLoc* p = fLPadLoc.Items(i);
      const QString pin = p->PinNumber();
      const bool main = pin.compare(QStringLiteral("1"), Qt::CaseInsensitive) == 0 ||
                        pin.compare(QStringLiteral("A1"), Qt::CaseInsensitive) == 0;
      pinOne |= main;
      p->SetCompare(main ? sscMain : sscIdentical);
    }
    if (!pinOne) fLPadLoc.Items(0)->SetCompare(sscMain);
    // The pads share one shape here, so the last one speaks for all: more than three round pads
    // make a BGA.
    if (n > 3 && fLPadLoc.Last()->FOrgShapeStyle == ShsRound) fIsBGA = true;
  } else {
    qsizetype mainIndex = 0;
    // Starting at -1 lets a pad without any similar one win too, when no pad has more. On equal
    // counts the first pad stays the main one.
    int most = -1;
    for (qsizetype i = 0; i < n; ++i)
      if (const int c = fLPadLoc.CountSimilarShapes(i); c > most) {
        most = c;
        mainIndex = i;
      }
    TStPadLoc* m = fLPadLoc.Items(mainIndex);
    m->SetCompare(sscMain);
    for (qsizetype i = 0; i < n; ++i) {
      if (i == mainIndex) continue;
      TStPadLoc* p = fLPadLoc.Items(i);
      p->SetCompare(p->FOrgShapeID == m->FOrgShapeID ? sscIdentical : ShapeCompare(*m, *p));
    }
  }
  // Up to three cooling-pad sizes are told apart.
  if (n > 2 && fLPadLoc.CountCompareType(sscCooling) > 1)
    for (qsizetype i = 0; i < n; ++i)
      for (qsizetype j = i + 1; j < n; ++j) {
        TStPadLoc* a = fLPadLoc.Items(i);
        TStPadLoc* b = fLPadLoc.Items(j);
        if (!a->IsCooling() && !b->IsCooling()) continue;
        // Equal levels with areas more than 1000 apart push the later pad up by one. Areas of 5, 7
        // and 9 million all start at the first level; the first pad lifts the other two to the
        // second, then the second lifts the third, giving levels 1, 2 and 3.
        if (std::fabs(float(a->Area()) - float(b->Area())) > 1000 && a->FCompare == b->FCompare)
          b->SetCompare(static_cast<TStShapeCompare>(b->FCompare + 1));
      }
}

namespace {

// Decides whether a pad can use an existing new shape. The direction must be equal in every case,
// because a new shape stands for one direction. Main and identical pads count as one kind, and
// similar ones join them when similar grouping is on.
bool acceptNewSh(const TStNewShapeItem& s, const TStPadLoc& p, bool similar) {
  if (s.FDirection != p.FDirection) return false;
  if (s.FShCompare == p.FCompare) return true;
  auto mis = [](TStShapeCompare c) { return c == sscMain || c == sscIdentical || c == sscSimilar; };
  auto mi = [](TStShapeCompare c) { return c == sscMain || c == sscIdentical; };
  if (similar && mis(s.FShCompare) && mis(p.FCompare)) return true;
  return mi(s.FShCompare) && mi(p.FCompare);
}

// Decides whether a pad can share the user's parameters of an existing user shape. Unlike
// acceptNewSh it can accept another direction, provided rotated grouping is on.
bool acceptUserSh(const TStUserShapeItem& u, const TStPadLoc& p, bool rotated, bool similar) {
  const TStShapeCompare pc = p.FCompare, uc = u.FShCompare;
  if (p.FDirection == u.fShDirection) {
    if (pc == uc) return true;
    // A different pad never shares with the main kind, whatever the grouping flags say.
    if ((pc == sscDifferent && mainIdentRot(uc)) || (uc == sscDifferent && mainIdentRot(pc))) return false;
    if (!similar) return false;
    if (pc == sscSimilar && mainIdentRot(uc)) return true;
    return mainIdentRot(pc) != (uc == sscSimilar);
  }
  if (!rotated) return false;
  // Main, identical and quarter-turned pads are the same opening seen from another side, so one
  // set of parameters serves them.
  if (mainIdentRot(pc) && mainIdentRot(uc)) return true;
  auto mirs = [](TStShapeCompare c) { return mainIdentRot(c) || c == sscSimilar; };
  if (similar && mirs(pc) && mirs(uc)) return true;
  if ((pc == sscDifferent) != (uc == sscDifferent)) return false;
  // "Different" only says that both differ from the main pad, not that they equal each other, so
  // size and rotation are compared: at most 10 in each side and 5 degrees apart.
  if (pc == sscDifferent && uc == sscDifferent)
    return std::abs(p.FOrgWidth - u.FOrgWidth) <= 10 && std::abs(p.FOrgHeight - u.FOrgHeight) <= 10 &&
           std::fabs(p.FOrgRotation - u.FOrgRotation) <= 5;
  return false;
}

}  // namespace

// Rebuilds both shape lists from the analysed pads. Eight identical pads facing 0 and 180 give two
// new shapes; with rotated grouping these share one user shape, without it each gets its own.
// Parameters held in the old user shapes are lost.
void TStPnpItem::FillShapeLists() {
  // The old indices point into lists that are emptied next, and -1 marks a pad not yet assigned.
  for (qsizetype i = 0; i < fLPadLoc.Count(); ++i) fLPadLoc.Items(i)->FNewShIndex = -1;
  fLNewShList.Clear();
  fLUserShList.Clear();
  TStPadLoc* m = fLPadLoc.Main();
  // Without a main pad, so before AnalysePadList or with no pads, both lists stay empty.
  if (!m) return;
  fLUserShList.Add(std::make_unique<TStUserShapeItem>(*m, false));
  // The main pad opens both lists, so it is entry 0 in each, and the new shape links to user shape
  // 0.
  fLNewShList.Add(std::make_unique<TStNewShapeItem>(m->FCompare, 0, m->FOrgShapeID, m->FDirection));
  m->FNewShIndex = 0;
  for (qsizetype i = 0; i < fLPadLoc.Count(); ++i) {
    TStPadLoc* p = fLPadLoc.Items(i);
    if (p == m) continue;
    // Searched from the end, so the newest fitting shape is taken.
    for (qsizetype k = fLNewShList.Count() - 1; k >= 0; --k)
      if (acceptNewSh(*fLNewShList.Items(k), *p, FGroupSimilar)) {
        p->FNewShIndex = static_cast<int32_t>(k);
        break;
      }
    if (p->FNewShIndex >= 0) continue;
    // Starts with -1 as its user shape, which the search below replaces; if it is still -1
    // afterwards, the pad becomes the model for a user shape of its own.
    TStNewShapeItem* ns = fLNewShList.Add(std::make_unique<TStNewShapeItem>(p->FCompare, -1, p->FOrgShapeID, p->FDirection));
    p->FNewShIndex = static_cast<int32_t>(fLNewShList.Count() - 1);
    for (qsizetype u = fLUserShList.Count() - 1; u >= 0; --u)
      if (acceptUserSh(*fLUserShList.Items(u), *p, FGroupRotated, FGroupSimilar)) {
        ns->FUserShIndex = static_cast<int32_t>(u);
        break;
      }
    if (ns->FUserShIndex < 0) {
      fLUserShList.Add(std::make_unique<TStUserShapeItem>(*p, false));
      ns->FUserShIndex = static_cast<int32_t>(fLUserShList.Count() - 1);
    }
  }
  for (qsizetype u = 0; u < fLUserShList.Count(); ++u) {
    QStringList dirs;
    for (qsizetype k = 0; k < fLNewShList.Count(); ++k)
      if (fLNewShList.Items(k)->FUserShIndex == u) dirs << FloatToStr(fLNewShList.Items(k)->FDirection);
    // Leaves the distinct directions in which this user shape occurs; their number is stored with
    // it.
    dirs.removeDuplicates();
    fLUserShList.Items(u)->FCntNewShDir = u < fLNewShList.Count() ? static_cast<int32_t>(dirs.size()) : -1;
  }
}

// Works the sizes out from pad counts alone, without reading the shape lists. Rotated grouping
// folds the directions into one: 2 directions and a different pad give 3 new shapes and 3 - 2 + 1
// = 2 user shapes.
void TStPnpItem::CountShLists(int& NewCount, int& UserCount) const {
  const int dirs = fLPadLoc.CountDirections(true);
  NewCount = dirs;
  if (fLPadLoc.CountCompareType(sscSimilar) > 0 && !FGroupSimilar) ++NewCount;
  if (fLPadLoc.HasDiffComp()) ++NewCount;
  for (TStShapeCompare c : {sscCooling, sscCooling2, sscCooling3})
    if (fLPadLoc.CountCompareType(c) > 0) ++NewCount;
  UserCount = FGroupRotated ? NewCount - dirs + 1 : NewCount;
}

// The values are percentages added to the size, so a negative one shrinks. LongRed applies to the
// longer side, and on equal sides to the width. For 1000 wide and 500 high, with ShortRed -10 and
// LongRed -20, B (width) becomes 800 and A (height) 450.
void TStPnpItem::SetNewShapeReduction(int32_t ShortRed, int32_t LongRed) {
  for (qsizetype i = 0; i < fLUserShList.Count(); ++i) {
    TStUserShapeItem* u = fLUserShList.Items(i);
    switch (u->FOrgShStyle) {
      case ShsRound: u->FNewSplitType = sstRound; break;
      case ShsOval:
      case ShsOval90: u->FNewSplitType = sstObround; break;
      case ShsRect:
      case ShsSquare:
      case ShsRoundedRect: u->FNewSplitType = sstRect; break;
      // Other styles keep the split type they have, though their parameters are still set below.
      default: break;
    }
    const bool widthLong = u->FOrgWidth >= u->FOrgHeight;
    const double wRed = widthLong ? LongRed : ShortRed;
    const double hRed = widthLong ? ShortRed : LongRed;
    u->FNewParA = checkedFromDouble<int32_t>(std::nearbyint(u->FOrgHeight * (1 + hRed / 100)));
    u->FNewParB = checkedFromDouble<int32_t>(std::nearbyint(u->FOrgWidth * (1 + wRed / 100)));
    // A round pad is described by its width, so A is computed again from that. The smaller
    // percentage is used: of -10 and -20 it is -20.
    if (u->FOrgShStyle == ShsRound)
      u->FNewParA = checkedFromDouble<int32_t>(std::nearbyint(u->FOrgWidth * (1 + std::min(ShortRed, LongRed) / 100.0)));
    u->FNewParC = u->FOrgCut;
    u->FNewParH = u->FOrgRotation;
    u->FNewParI = u->FNewParJ = 0;
  }
}

// Takes over parameters from a model component. Shapes are paired by style and by area within 1e8;
// if several model shapes fit, the last one's values remain. The result is true even when nothing
// matched.
bool TStPnpItem::CopyUserShList(const TStPnpItem& Model) {
  // Different directions are read as a turned footprint, for which height and width change places.
  // Cooling pads are left out, since their 360 says nothing about how the footprint lies.
  const bool sameDirs = fLPadLoc.GetDirections(false) == Model.fLPadLoc.GetDirections(false);
  for (qsizetype i = 0; i < fLUserShList.Count(); ++i)
    for (qsizetype k = 0; k < Model.fLUserShList.Count(); ++k) {
      TStUserShapeItem* u = fLUserShList.Items(i);
      const TStUserShapeItem* m = Model.fLUserShList.Items(k);
      if (u->FOrgShStyle == m->FOrgShStyle && std::fabs(float(u->FOrgArea) - float(m->FOrgArea)) <= 1e8f)
        u->CopyNewParameters(*m, !sameDirs);
    }
  return true;
}

// Turns everything that uses one user shape. Pads and their new shape are turned together, so that
// a pad's direction keeps agreeing with that of its new shape.
void TStPnpItem::RotateUserShIndex(int32_t UserIndex, float Degrees) {
  auto turn = [Degrees](float& d) {
    d += Degrees;
    // One subtraction suffices for Degrees from 0 to below 360: 270 + 180 = 450 becomes 90.
    if (d >= 360) d -= 360;
  };
  std::set<qsizetype> turned;
  for (qsizetype i = 0; i < fLPadLoc.Count(); ++i) {
    TStPadLoc* p = fLPadLoc.Items(i);
    if (p->FNewShIndex < 0 || p->FNewShIndex >= fLNewShList.Count()) continue;
    TStNewShapeItem* ns = fLNewShList.Items(p->FNewShIndex);
    if (ns->FUserShIndex != UserIndex) continue;
    // Several pads share a new shape, so the set makes sure it is turned once and not once per
    // pad.
    if (turned.insert(p->FNewShIndex).second) turn(ns->FDirection);
    turn(p->FDirection);
  }
}

// Each part after the first brings its own ". ", and a leading one is cut off, so any mix of
// settings reads well. Pin count and properties do not appear, so different groups can carry the
// same name. Not const, because Pitch() fills its cache.
QString TStPnpItem::FootprintGroupName(const TStFootprintSettings& s) {
  QString t;
  if (s.SameType) t += fQelCompStyle != csUndef ? CompStyleToText(fQelCompStyle) : DesigPrefix();
  if (s.SamePitch) t += QStringLiteral(". Pitch: ") + FormatStencilLength(Pitch());
  if (s.SameOrientation) t += QStringLiteral(". Rot: ") + FormatStencilRotation(fRotation);
  if (s.SameMPN) t += QStringLiteral(". MPN: ") + fMPN;
  if (t.startsWith(QStringLiteral(". "))) t.remove(0, 2);
  return t;
}

bool TStPnpItem::SameFootprintGroup(TStPnpItem& o, const TStFootprintSettings& s) {
  if (s.SameType) {
    // The component style counts only when both are known; otherwise the designator prefixes must
    // agree, such as C with C.
    if (fQelCompStyle != csUndef && o.fQelCompStyle != csUndef) {
      if (fQelCompStyle != o.fQelCompStyle) return false;
    } else if (DesigPrefix() != o.DesigPrefix())
      return false;
  }
  if (s.SamePitch && Pitch() != o.Pitch()) return false;
  if (s.SamePinNu && fLPadLoc.Count() != o.fLPadLoc.Count()) return false;
  if (s.SameProperties && fLNewShList.Count() == o.fLNewShList.Count() && fLUserShList.Count() == o.fLUserShList.Count())
    for (qsizetype u = 0; u < fLUserShList.Count(); ++u) {
      const TStPadLoc* a = GetFirstPadLocfromUserShIndec(static_cast<int32_t>(u));
      const TStPadLoc* b = o.GetFirstPadLocfromUserShIndec(static_cast<int32_t>(u));
      if (!a || !b) continue;
      const TStShapeCompare c = ShapeCompare(*a, *b);
      // Shapes that are neither identical nor turned still pass if their areas lie within 1e8 of
      // each other.
      if (c != sscIdentical && c != sscRotated90 && std::fabs(float(a->Area()) - float(b->Area())) > 1e8f) return false;
    }
  if (s.SameOrientation && fRotation != o.fRotation) return false;
  // An empty MPN matches any other. So a component without one fits both MPN X and MPN Y although
  // those two do not fit each other, and the grouping can depend on which component is compared.
  if (s.SameMPN && !fMPN.isEmpty() && !o.fMPN.isEmpty() && fMPN != o.fMPN) return false;
  return true;
}

// Takes the component back to its placement data, so that its pads can be searched again.
// Designator, location and description stay; the box shrinks to the location and the pitch will be
// computed anew.
void TStPnpItem::ClearFoundFeatures() {
  fPadCount = 0;
  fPitch = -1;
  fCoolingPad = 0;
  fActive = true;
  fIsBGA = FListsComplete = FSplitted = FNonOrth = false;
  fBox = TQelBox(fLocation, fLocation);
  fLPadLoc.Clear();
  fLNewShList.Clear();
  fLUserShList.Clear();
}

void TStPnpItem::Reset() {
  fLPadLoc.Reset();
  fLUserShList.Reset();
}

void TStPnpItem::ResetDraw() {
  for (qsizetype i = 0; i < fLPadLoc.Count(); ++i) fLPadLoc.Items(i)->FPadDrawn = false;
}

// Prepares a fresh drawing: the new shapes lose their tags, pads count as not drawn and unchanged,
// and the user shapes are marked as changed.
void TStPnpItem::ResetForDrawing() {
  for (qsizetype i = 0; i < fLPadLoc.Count(); ++i) fLPadLoc.Items(i)->FChanged = fLPadLoc.Items(i)->FPadDrawn = false;
  for (qsizetype i = 0; i < fLNewShList.Count(); ++i) fLNewShList.Items(i)->FShapeTag = -1;
  for (qsizetype i = 0; i < fLUserShList.Count(); ++i) fLUserShList.Items(i)->FChanged = true;
}

// Follows the links from pad to new shape to user shape. A missing pad or an index outside the
// list gives -1.
int32_t TStPnpItem::GetUserShIndexFromPadIndex(qsizetype PadIndex) const {
  const TStPadLoc* p = fLPadLoc.GetItem(PadIndex);
  if (!p || p->FNewShIndex < 0 || p->FNewShIndex >= fLNewShList.Count()) return -1;
  return fLNewShList.Items(p->FNewShIndex)->FUserShIndex;
}

TStUserShapeItem* TStPnpItem::GetUserShFromNewShIndex(qsizetype Index) const {
  if (Index < 0 || Index >= fLNewShList.Count()) return nullptr;
  const int32_t u = fLNewShList.Items(Index)->FUserShIndex;
  return u >= 0 && u < fLUserShList.Count() ? fLUserShList.Items(u) : nullptr;
}

// Looks only at the first new shape that uses the user shape and returns its first pad. The pad is
// thus an example for size and style; others of the same user shape may face another way.
TStPadLoc* TStPnpItem::GetFirstPadLocfromUserShIndec(int32_t UserIndex) const {
  qsizetype first = -1;
  for (qsizetype k = 0; k < fLNewShList.Count() && first < 0; ++k)
    if (fLNewShList.Items(k)->FUserShIndex == UserIndex) first = k;
  if (first < 0) return nullptr;
  for (qsizetype i = 0; i < fLPadLoc.Count(); ++i)
    if (fLPadLoc.Items(i)->FNewShIndex == first) return fLPadLoc.Items(i);
  return nullptr;
}

// --- the side's component list ---------------------------------------------------------------

TStPnpItem* TStPnpList::AddFeature(TQelFeature* Feature, bool IsTop) {
  // Openings with the same designator gather in one component. An opening without one always
  // starts a component of its own.
  if (!Feature->Des().isEmpty())
    if (TStPnpItem* c = GetItemByDes(Feature->Des())) {
      c->fBox.Union(Feature->BoundBox);
      // Without placement data the location is the centre of the box, so it moves with each
      // opening added.
      c->fLocation = c->fBox.GetCenter();
      ++c->fPadCount;
      c->fLPadLoc.AddFeature(Feature);
      return c;
    }
  TStPnpItem* c = OwningList::Add(std::make_unique<TStPnpItem>(Feature, IsTop));
  // The index is extended only if it was complete before this addition. Otherwise the counts stay
  // unequal, and GetItemByDes builds it anew.
  if (fIndexedCount == Count() - 1) {
    // For a repeated designator the first listed component keeps its entry, as when the index is
    // rebuilt.
    if (!fByDes.contains(c->fDesignator)) fByDes.insert(c->fDesignator, c);
    fIndexedCount = Count();
  }
  return c;
}

TStPnpItem* TStPnpList::AddFeature(TQelFeature* Feature,
                                   TQelPoint Location,
                                   TQelCompStyleEnum CompStyle,
                                   int32_t PadCount,
                                   bool IsTop,
                                   const QString& MPN,
                                   const QString& Description,
                                   float Rotation) {
  // For a known designator the given placement replaces the old one, and the location is not taken
  // from the box. Rotation, CompStyle and PadCount are used only when the component is created.
  if (TStPnpItem* c = Feature->Des().isEmpty() ? nullptr : GetItemByDes(Feature->Des())) {
    c->fBox.Union(Feature->BoundBox);
    c->fLocation = Location;
    c->SetDescription(Description);
    c->fMPN = MPN;
    c->fTopSide = IsTop;
    c->fLPadLoc.AddFeature(Feature);
    c->fPadCount = std::max<int32_t>(c->fPadCount, static_cast<int32_t>(c->fLPadLoc.Count()));
    return c;
  }
  TStPnpItem* n = OwningList::Add(std::make_unique<TStPnpItem>(Feature, Location, Rotation, Description, MPN, IsTop, PadCount, CompStyle));
  if (fIndexedCount == Count() - 1) {
    if (!fByDes.contains(n->fDesignator)) fByDes.insert(n->fDesignator, n);
    fIndexedCount = Count();
  }
  return n;
}

// Looks the designator up in an index that is rebuilt when its count no longer equals the list's.
// The second pass always rebuilds, and runs only when the component found no longer bears the name
// asked for. An unknown designator gives null.
TStPnpItem* TStPnpList::GetItemByDes(const QString& Designator) const {
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 || fIndexedCount != Count()) {
      fByDes.clear();
      // Backwards, because a later insert replaces an earlier one: of two components with the same
      // designator the first in the list is found.
      for (qsizetype i = Count() - 1; i >= 0; --i) fByDes.insert(Items(i)->fDesignator, Items(i));
      fIndexedCount = Count();
    }
    TStPnpItem* c = fByDes.value(Designator);
    if (!c) return nullptr;
    if (c->fDesignator == Designator) return c;
    // A listed component was renamed in place: index again once.
  }
  return nullptr;
}

// Sorts by the key from SetDesignator. The components are taken out from the end and reversed,
// which restores the list order, so the stable sort leaves components with equal keys, such as
// R10A and R10B, in the order they had.
void TStPnpList::SortByDes() {
  std::vector<std::unique_ptr<TStPnpItem>> items;
  while (Count() > 0) items.push_back(Extract(Items(Count() - 1)));
  std::reverse(items.begin(), items.end());
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return a->FSortString.compare(b->FSortString, Qt::CaseInsensitive) < 0;
  });
  for (auto& i : items) Add(std::move(i));
}

// Mirrors location and box; the checked subtraction guards against overflow. The features are not
// touched here, but their locations are read for the new directions, so they have to be mirrored
// beforehand.
void TStPnpList::Mirror(int32_t Origin, bool XAxis) {
  for (qsizetype i = 0; i < Count(); ++i) {
    TStPnpItem* c = Items(i);
    // Origin - v, as the designer's bottom layers are mirrored about a line, not a point.
    if (XAxis) {
      c->fLocation.X = checkedSub(Origin, c->fLocation.X);
      // The edges change places, so that west stays the smaller one: with Origin 1000, W 100 and E
      // 300 become W 700 and E 900.
      c->fBox = TQelBox(checkedSub(Origin, c->fBox.E), c->fBox.S, checkedSub(Origin, c->fBox.W), c->fBox.N);
    } else {
      c->fLocation.Y = checkedSub(Origin, c->fLocation.Y);
      c->fBox = TQelBox(c->fBox.W, checkedSub(Origin, c->fBox.N), c->fBox.E, checkedSub(Origin, c->fBox.S));
    }
    const int n = static_cast<int>(c->fLPadLoc.Count());
    for (qsizetype p = 0; p < n; ++p) c->fLPadLoc.Items(p)->SetDirection(c->fLocation, n);
  }
}

// The first two flags steer the grouping, so the shape lists are rebuilt for each component. New
// parameters set so far go with the old lists.
void TStPnpList::UpdateSettings(bool GroupSimilar, bool GroupRotated, bool Use5050Rule) {
  for (qsizetype i = 0; i < Count(); ++i) {
    TStPnpItem* c = Items(i);
    c->FGroupSimilar = GroupSimilar;
    c->FGroupRotated = GroupRotated;
    c->FUse5050Rule = Use5050Rule;
    c->FillShapeLists();
  }
}

// --- lookups and texts --------------------------------------------------------------------------

int TStPadLocList::CountShapeDirection(int32_t ShapeID, float Direction) const {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i) n += Items(i)->FOrgShapeID == ShapeID && Items(i)->FDirection == Direction;
  return n;
}

// Unlike Reset, this marks the pads as changed.
void TStPadLocList::ResetDraw() {
  for (qsizetype i = 0; i < Count(); ++i) {
    Items(i)->FPadDrawn = false;
    Items(i)->FNewFeatureID = -1;
    Items(i)->FChanged = true;
  }
}

// Not a full sort: the first similar pad goes to the end, then the first pad with the same
// direction goes to the front. From main (0), similar (90), identical (90) comes identical, main,
// similar. If no other pad has that direction, the similar pad itself ends up in front. Without a
// similar pad the order stays.
void TStPadLocList::Sort() {
  qsizetype moved = -1;
  for (qsizetype i = 0; i < Count() && moved < 0; ++i)
    if (Items(i)->FCompare == sscSimilar || Items(i)->FCompare == sscSimilarAndRotated90) moved = i;
  if (moved < 0) return;
  // Read before the pad is extracted, as the index no longer refers to it afterwards.
  const float dir = Items(moved)->FDirection;
  std::unique_ptr<TStPadLoc> p = Extract(Items(moved));
  Add(std::move(p));
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->FDirection == dir) {
      std::unique_ptr<TStPadLoc> first = Extract(Items(i));
      Insert(0, std::move(first));
      break;
    }
}

QString TStUserShapeItem::DescriptionOrg() const { return TQelPoint(FOrgWidth, FOrgHeight).AsText(); }

// Needs exactly equal width and height, and returns the first match. A miss shows a message
// besides returning -1, so it does not suit a silent test.
int TStUserShapeList::MatchOrgUser(const TStUserShapeItem& u) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->FOrgWidth == u.FOrgWidth && Items(i)->FOrgHeight == u.FOrgHeight) return static_cast<int>(i);
  ShowMsg(QStringLiteral("No match"), MsgKind::Information);
  return -1;
}

// The user shape is always marked as changed; B is only the mark given to pads. It reaches the
// pads of every user shape marked as changed so far, not just those of Index. The way goes through
// the shape tags, so these must have been assigned.
void TStPnpItem::SetUserShapeChanged(int32_t Index, bool B) {
  if (Index < 0 || Index >= fLUserShList.Count()) return;
  fLUserShList.Items(Index)->FChanged = true;
  for (qsizetype i = 0; i < fLPadLoc.Count(); ++i) {
    TStPadLoc* p = fLPadLoc.Items(i);
    if (p->FNewShIndex < 0 || p->FNewShIndex >= fLNewShList.Count()) continue;
    const TStUserShapeItem* u = GetUserShFromPadTag(fLNewShList.Items(p->FNewShIndex)->FShapeTag);
    if (u && u->FChanged) p->FChanged = B;
  }
}

// Marks all user shapes and, following the indices instead of the tags, each pad that leads to
// one.
void TStPnpItem::SetUserShapeChanged() {
  if (fLUserShList.Count() == 0) return;
  for (qsizetype i = 0; i < fLUserShList.Count(); ++i) fLUserShList.Items(i)->FChanged = true;
  for (qsizetype i = 0; i < fLPadLoc.Count(); ++i)
    if (const TStUserShapeItem* u = GetUserShFromNewShIndex(fLPadLoc.Items(i)->FNewShIndex); u && u->FChanged)
      fLPadLoc.Items(i)->FChanged = true;
}

int32_t TStPnpItem::GetShTagFromNewShIndex(qsizetype Index) const {
  if (Index < 0 || Index >= fLNewShList.Count()) return -1;
  return fLNewShList.Items(Index)->FShapeTag;
}

// Returns the user shape of the first new shape with this tag. After ResetForDrawing the tags are
// all -1 and tell nothing apart until new ones are assigned.
TStUserShapeItem* TStPnpItem::GetUserShFromPadTag(int32_t Tag) const {
  for (qsizetype k = 0; k < fLNewShList.Count(); ++k)
    if (fLNewShList.Items(k)->FShapeTag == Tag) return GetUserShFromNewShIndex(k);
  return nullptr;
}

// An index that leads nowhere gives sstNone, the same as a user shape not yet defined.
TStSplitType TStPnpItem::GetUserShSplitTypeFromNewShIndex(qsizetype Index) const {
  const TStUserShapeItem* u = GetUserShFromNewShIndex(Index);
  return u ? u->FNewSplitType : sstNone;
}

QString TStPnpItem::DebugPropTxt() {
  return QStringLiteral("%1/%2/%3.Pi:%4.dir:%5")
      .arg(fLPadLoc.Count())
      .arg(fLNewShList.Count())
      .arg(fLUserShList.Count())
      .arg(FormatStencilLength(Pitch()))
      .arg(fLPadLoc.CountDirections(true));
}

// Lists pads, new shapes and user shapes with the indices that link them, so a wrong grouping can
// be followed by hand. The text is returned in any case; Show only adds the message.
QString TStPnpItem::ShowListInfo(bool Show) const {
  QStringList l;
  for (qsizetype i = 0; i < fLPadLoc.Count(); ++i) {
    const TStPadLoc* p = fLPadLoc.Items(i);
    l << QStringLiteral("Pad#%1: @: %2. Dir: %3. Size H,W: %4. Cmpa: %5. Pin#: %6, NewShIdx: %7")
             .arg(i)
             .arg(p->Location().AsText(), FloatToStr(p->FDirection), TQelPoint(p->FOrgHeight, p->FOrgWidth).AsText(),
                  CompareTypeText(p->FCompare), p->PinNumber())
             .arg(p->FNewShIndex);
  }
  l << QString();
  for (qsizetype k = 0; k < fLNewShList.Count(); ++k)
    l << QStringLiteral("NewSh#%1: %2, UsShIdx: %3").arg(k).arg(fLNewShList.Items(k)->FShapeTag).arg(fLNewShList.Items(k)->FUserShIndex);
  l << QString();
  for (qsizetype u = 0; u < fLUserShList.Count(); ++u) {
    const TStUserShapeItem* s = fLUserShList.Items(u);
    l << QStringLiteral("UserSh#%1: %2. %3. Cmpa: %4. -- %5|| %6")
             .arg(u)
             .arg(s->FCntNewShDir)
             .arg(s->FChanged ? QStringLiteral("Changed") : QStringLiteral("No Changes"), CompareTypeText(s->FShCompare),
                  s->DescriptionOrg(), s->DescriptionNew());
  }
  l << QStringLiteral("Compare type count: %1").arg(fLPadLoc.CountCompareTypes())
    << QStringLiteral("Count NewShapeList: %1").arg(fLNewShList.Count())
    << QStringLiteral("Count UserList:     %1").arg(fLUserShList.Count())
    << QStringLiteral("Pnp Coolingpads:    %1").arg(CoolingPadCnt());
  const QString text = l.join(QStringLiteral("\r\n"));
  if (Show) ShowMsg(text, MsgKind::Information);
  return text;
}

// For developers only (the component tree offers it in developer builds): its numbers stay in
// the invariant format, as the pad lists above.
QString TStPnpItem::PopupItemInfo(bool Show) {
  // The pitch is shown divided by a million, so 500000 reads 0.5. The lists are fetched with Show
  // off, so that at most one message appears.
  const QString text = QStringLiteral("Designator: ") + fDesignator + QStringLiteral("\r\n") +
                       (fTopSide ? QStringLiteral("Top") : QStringLiteral("Bottom")) + QStringLiteral("\r\nRotation: ") +
                       FloatToStr(fRotation) + QStringLiteral("\r\nComp. location : ") + fLocation.AsText() +
                       QStringLiteral("\r\nMPN: ") + fMPN + QStringLiteral("\r\nDescription: ") + fDescription +
                       QStringLiteral("\r\nPad Cnt: ") + QString::number(fPadCount) + QStringLiteral("\r\nPitch: ") +
                       QString::asprintf("%g", Pitch() / 1e6) + QStringLiteral("\r\nCooling pad Cnt: ") +
                       QString::number(fCoolingPad) + QStringLiteral("\r\nBox: ") + fBox.AsText() +
                       QStringLiteral("\r\n\r\n") + ShowListInfo(false);
  if (Show) ShowMsg(text, MsgKind::Information);
  return text;
}
