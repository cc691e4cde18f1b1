// The aperture table's own operations: lookups, widths, copies and rotated copies, conversions.

#include "board/QelData.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace {

// Shapes that are not primitives count as 0, so SortByWidth puts them before shapes with a
// positive width.
int32_t primitiveWidth(const TQelShape& s) {
  if (auto* p = dynamic_cast<const TQelShPrimitive*>(&s)) return p->Width();
  return 0;
}

bool isRotationZero(double r, double tolerance) {
  return std::fabs(r) <= tolerance;
}

}  // namespace

int32_t qelRotatedShapeTag(int32_t AShapeID, double ARotation) {
  // Single precision first: a panel keeps its rotations as floats, and the filing side (given a
  // double) and the lookup side (given a float) must round the same value.
  const double rot = static_cast<double>(static_cast<float>(ARotation));
  // The turn goes into the thousands above the ID: shape 12 at 90 degrees gets 90012, at 22.5
  // degrees 22512.
  const double key = std::nearbyint(static_cast<double>(AShapeID) + 1000.0 * rot);
  // Written as a negated range test so that NaN fails too; converting a value outside the range to
  // int32_t would be undefined.
  if (!(key >= -2147483648.0 && key <= 2147483647.0)) throw ERangeError();
  return static_cast<int32_t>(key);
}

void TQelListShape::Compensate(int32_t Addsize) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->Compensate(Addsize);
}

// Searches from the end, so the latest equal shape is reused. The caller must go on with the
// returned pointer, as its own shape is gone when an equal one was found.
TQelShape* TQelListShape::GetOrAddShape(std::unique_ptr<TQelShape> AShape) {
  for (qsizetype i = Count() - 1; i >= 0; --i)
    if (AShape->SameProperties(*GetItem(i))) return GetItem(i);  // AShape is freed on return
  return Add(std::move(AShape));
}

// The scoring tool is recognised by its width of exactly 500000. Finding it also changes it: its
// tag becomes 95.
TQelShape* TQelListShape::GetScoringTool() {
  for (qsizetype i = 0; i < Count(); ++i) {
    auto* tool = dynamic_cast<TQelShDrillTool*>(GetItem(i));
    if (tool && tool->Width() == 500000) {
      tool->SetTag(95);
      return tool;
    }
  }
  return nullptr;
}

TQelShDrillTool* TQelListShape::GetDrillToolByTag(int32_t ATag) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (auto* tool = dynamic_cast<TQelShDrillTool*>(GetItem(i)); tool && tool->Tag() == ATag)
      return tool;
  return nullptr;
}

// Starts at 0, so an empty list gives 0 and the negative tags left by the conversions below do not
// count.
int32_t TQelListShape::HighestUsedShapeTag() const {
  int32_t result = 0;
  for (qsizetype i = 0; i < Count(); ++i) result = std::max(result, GetItem(i)->Tag());
  return result;
}

int32_t TQelListShape::GetMaxWidth() const {
  int32_t result = 0;
  for (qsizetype i = 0; i < Count(); ++i)
    result = std::max(result, GetItem(i)->BoundBox.GetWidth());
  return result;
}

// Returns -1 when no width reaches AtLeast. Widths of 100000, 250000 and 300000 with AtLeast
// 200000 give 250000.
int32_t TQelListShape::MinimumWidth(int32_t AtLeast) const {
  int32_t result = -1;
  for (qsizetype i = 0; i < Count(); ++i) {
    int32_t w;
    if (auto* tool = dynamic_cast<const TQelShDrillTool*>(GetItem(i)))
      w = tool->Width();
    else if (auto* prim = dynamic_cast<const TQelShPrimitive*>(GetItem(i)))
      w = prim->Width();
    else
      continue;
    if (w >= AtLeast && (result < 0 || w < result)) result = w;
  }
  return result;
}

void TQelListShape::SetMinimumWidth(int32_t Value) {
  for (qsizetype i = 0; i < Count(); ++i) {
    if (auto* tool = dynamic_cast<TQelShDrillTool*>(GetItem(i))) {
      if (tool->Width() < Value) tool->SetWidth(Value);
    } else if (auto* prim = dynamic_cast<TQelShPrimitive*>(GetItem(i))) {
      if (prim->Width() < Value) prim->SetWidth(Value);
    }
  }
}

void TQelListShape::SortByWidth() {
  Sort([](const TQelObject* a, const TQelObject* b) {
    return primitiveWidth(static_cast<const TQelShape&>(*a)) <
           primitiveWidth(static_cast<const TQelShape&>(*b));
  });
}

void TQelListShape::SortByToolSize() {
  // One shape of another kind cancels the sort, because the comparison casts to the drill tool
  // without a check.
  for (qsizetype i = 0; i < Count(); ++i)
    if (!dynamic_cast<const TQelShDrillTool*>(GetItem(i))) return;
  Sort([](const TQelObject* a, const TQelObject* b) {
    return static_cast<const TQelShDrillTool*>(a)->Width() <
           static_cast<const TQelShDrillTool*>(b)->Width();
  });
}

// Each copy is tagged with the ID of its source, which links the two, while its former tag
// survives as its name if it had none. For contour shapes the name is replaced by the tag in any
// case.
void TQelListShape::CopyListShapeTo(TQelListShape& ADestListShape,
                                    float ARotation,
                                    bool Mirrored,
                                    bool IsContourShapes) const {
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelShape& s = *GetItem(i);
    std::unique_ptr<TQelShape> c = s.Clone(ARotation, Mirrored);
    if (IsContourShapes) {
      const bool primOrTool = dynamic_cast<const TQelShPrimitive*>(c.get()) ||
                              dynamic_cast<const TQelShDrillTool*>(c.get());
      const int32_t t = c->Tag();
      if (primOrTool && ((t >= 61 && t <= 69) || (t >= 71 && t <= 79))) {
        int32_t n = t;
        // Looks for a number that is free in the destination or already used there for the same
        // width. If 61 is taken by another width, 62 is tried next.
        for (;; n = checkedAdd(n, 1)) {
          TQelShape* named = ADestListShape.GetItemByName(QString::number(n));
          if (!named || named->BoundBox.GetWidth() == c->BoundBox.GetWidth()) break;
        }
        c->SetTag(n);
        c->SetName(QString());
      }
    }
    // Must come before the tag is overwritten with the source's ID, or the former number would be
    // lost.
    if (IsContourShapes || c->Name().isEmpty()) c->SetName(QString::number(c->Tag()));
    c->SetTag(s.ID());
    // A tag of 0 gives no usable name, so the ID takes its place.
    if (c->Name() == QLatin1String("0")) c->SetName(QString::number(s.ID()));
    ADestListShape.Add(std::move(c));
  }
}

// Clones the shapes of one step, found by marker names: either a start and an end marker, or a
// single shape that is both. The clones are tagged by qelRotatedShapeTag, so the same ID and
// rotation lead back to them.
void TQelListShape::AddRotatedClones(int32_t AStepID, double ARotation, bool Mirrored) {
  if (isRotationZero(ARotation, 1e-12)) return;
  const QString id = QString::number(AStepID);
  qsizetype s = -1;
  qsizetype e = -1;
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->Name() == QLatin1String("0-RotationStart-") + id) {
      s = i;
      break;
    }
  if (s < 0) {
    for (qsizetype i = 0; i < Count(); ++i)
      if (GetItem(i)->Name() == QLatin1String("0-RotationStartAndEnd-") + id) {
        s = i;
        break;
      }
    e = s;
  } else {
    for (qsizetype i = 0; i < Count(); ++i)
      if (GetItem(i)->Name() == QLatin1String("0-RotationEnd-") + id) {
        e = i;
        break;
      }
  }
  // A missing marker, or an end before the start, leaves the list unchanged.
  if (s < 0 || e < 0 || e < s) return;
  bool first = true;
  // Clones are appended behind e, so the loop does not meet its own additions.
  for (qsizetype i = s; i <= e; ++i) {
    const TQelShape& shape = *GetItem(i);
    // A shape that looks the same after the turn gets no clone; its original serves for this
    // rotation too.
    if (!shape.ChangesOnRotation(ARotation)) continue;
    const int32_t t = qelRotatedShapeTag(shape.ID(), ARotation);
    if (first) {
      // Only the first clone's tag is looked up, since the clones of a step and rotation are added
      // as one batch.
      if (IndexOfTag(t) >= 0) return;  // the clones exist already
      first = false;
    }
    std::unique_ptr<TQelShape> c = shape.Clone(static_cast<float>(ARotation), Mirrored);
    c->SetTag(t);
    Add(std::move(c));
  }
}

int TQelListShape::ConvertRectToRounded() {
  int converted = 0;
  const qsizetype n = Count();
  // The count is taken beforehand, so the appended rounded shapes are not visited.
  for (qsizetype i = 0; i < n; ++i) {
    auto* prim = dynamic_cast<TQelShPrimitive*>(GetItem(i));
    if (!prim) continue;
    // Exact types are compared, so classes derived from these two are left alone.
    const bool basic = typeid(*prim) == typeid(TQelShBasic);
    const bool rect = typeid(*prim) == typeid(TQelShRect);
    if (!(basic || rect) || !(prim->Style() == ShRect || prim->Style() == ShSquare)) continue;
    // A basic shape has only a width, so it counts as a square.
    const int32_t height = rect ? static_cast<TQelShRect*>(prim)->Height() : prim->Width();
    auto rounded = std::make_unique<TQelShRounded>(prim->Width(), height, 0, ShRound,
                                                   prim->Rotation(), true, true, true, true);
    rounded->CalculateBoundingBox();
    rounded->SetTag(prim->Tag());
    // The replacement takes over the tag and the original gets it negated: 15 now finds the
    // rounded shape and -15 the old one. The original stays in the list, so pointers to it remain
    // valid.
    prim->SetTag(checkedNeg(prim->Tag()));
    Add(std::move(rounded));
    ++converted;
  }
  return converted;
}

int TQelListShape::ConvertUserShapesToRounded() {
  int converted = 0;
  const qsizetype n = Count();
  for (qsizetype i = 0; i < n; ++i) {
    auto* user = dynamic_cast<TQelShUserShape*>(GetItem(i));
    if (!user) continue;
    std::unique_ptr<TQelShRounded> rounded = TQelShRounded::Convert(*user);
    // No result means that the shape cannot be expressed as a rounded one; it then keeps its tag.
    if (!rounded) continue;
    rounded->SetTag(user->Tag());
    user->SetTag(checkedNeg(user->Tag()));
    Add(std::move(rounded));
    ++converted;
  }
  return converted;
}
