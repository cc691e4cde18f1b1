// Placing break-off tabs on a panel: automatically at the centres and corners of every board's
// rout, or by hand at a click or along a dragged line.

#include "board/QelData.h"
#include "board/QelFeTab.h"
#include "platform/Checked.h"

#include <cmath>
#include <cstdlib>

namespace {

// Tab shapes of the panel are found by name.
TQelShTab* tabShapeNamed(const TQelListShape& shapes, const QString& name) {
  // The first shape with this name decides: if it is not a tab shape, the cast gives null and the
  // search ends there.
  for (qsizetype i = 0; i < shapes.Count(); ++i)
    if (shapes.GetItem(i)->Name() == name) return dynamic_cast<TQelShTab*>(shapes.GetItem(i));
  return nullptr;
}

std::unique_ptr<TQelShTab> newShape(
    const QString& name, int32_t width, int32_t dia, int32_t spacing, int32_t offset) {
  auto s = std::make_unique<TQelShTab>(width, dia, spacing, offset, 0, 0);
  s->SetName(name);
  return s;
}

// Equal within a tenth of a degree, also across the full turn: 359.95 against 0 gives d = 359.95,
// which the second test accepts.
bool nearAngle(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d <= 0.1 || d >= 359.9;
}

}  // namespace

// Earlier automatic tabs go first, so a call with both flags false only removes them. The passes
// over the whole panel wait until every board has its tabs.
void TQelStepContainer::AddTabs(int32_t AWidth,
                                int32_t HoleDia,
                                int32_t HoleSpacing,
                                int32_t AHoleOffset,
                                bool Centers,
                                bool Corners) {
  RemoveAutoTabs();
  if (!(Centers || Corners)) return;
  std::unique_ptr<TQelShTab> hole =
      newShape(QStringLiteral("auto-Hole"), AWidth, HoleDia, HoleSpacing, AHoleOffset);
  // The shape without holes exists only when corners are asked for; otherwise the instances
  // receive null.
  std::unique_ptr<TQelShTab> nonHole =
      Corners ? newShape(QStringLiteral("auto-NonHole"), AWidth, 0, 0, 0) : nullptr;
  const bool scored = GetHasScoring();
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    TQelInstanceItem& inst = *FInstances.GetItem(i);
    const int before = inst.GetTabCount();
    inst.AddTabs(Centers, Corners, hole.get(), nonHole.get());
    // The count is compared with the one before the call because the instance may already hold
    // tabs. On a scored panel no board gets the substitute tabs.
    if (!Centers || inst.GetTabCount() != before || scored) continue;
    // A board whose rout gave no centre tab gets one in the middle of each side of its box.
    const TQelBox b = inst.AbsoluteBoundBox();
    // The points lie half a rout width outside the box: with a rout of 2000000 and b.S = 0, the
    // lower one is at y = -1000000.
    const int32_t r = inst.FStep->RouteWidth() / 2;
    const TQelPoint c = b.GetCenter();
    for (TQelPoint p : {TQelPoint(c.X, b.S - r), TQelPoint(b.E + r, c.Y), TQelPoint(c.X, b.N + r),
                        TQelPoint(b.W - r, c.Y)})
      inst.AddTabs(p, hole.get(), true, true);
    for (qsizetype t = 0; t < inst.FTabs.Count(); ++t)
      if (auto* tab = dynamic_cast<TQelFeTabItem*>(inst.FTabs.GetItem(t))) {
        tab->SetSlotLocation(TlCenter);
        tab->SetPlacedManually(false);
      }
  }
  // The instances were given raw pointers; moving a unique_ptr leaves the object at its address,
  // so those pointers stay good.
  FTabShapes.Add(std::move(hole));
  if (nonHole) FTabShapes.Add(std::move(nonHole));
  AdjustOverlappingTabs();
  RemoveSingleMutualTabs();
  PurgeTabShapes();
}

// Returns how many tabs were placed, copies included, counted before the closing passes. Press and
// release close together are a click at ALocUp; anything longer is a drag, sampled along its
// longer axis.
int TQelStepContainer::AddTabs(TQelPoint ALocDown,
                               TQelPoint ALocUp,
                               int32_t AWidth,
                               int32_t AHolDia,
                               int32_t AHoleSpacing,
                               int32_t AHoleOffset,
                               bool CopyToAllInstances,
                               bool AllowOnOuter,
                               bool AllowOnInner) {
  const int64_t dx = static_cast<int64_t>(ALocUp.X) - ALocDown.X;
  const int64_t dy = static_cast<int64_t>(ALocUp.Y) - ALocDown.Y;
  // Both differences must be within half a tab width: with AWidth 2000000, a move of 1000000 on
  // each axis is still a click. They are 64-bit because two int32 coordinates can lie further
  // apart than int32 holds.
  const bool click = std::llabs(dx) <= AWidth / 2 && std::llabs(dy) <= AWidth / 2;
  if (click && !FBoundBox.PointInside(ALocUp)) return 0;
  // Copying applies to clicks only; a drag ignores CopyToAllInstances.
  const bool copying = click && CopyToAllInstances && FInstances.Count() > 1;
  TQelShTab* shape = tabShapeNamed(FTabShapes, QStringLiteral("manual"));
  std::unique_ptr<TQelShTab> made;
  if (!shape) {
    made = newShape(QStringLiteral("manual"), AWidth, AHolDia, AHoleSpacing, AHoleOffset);
    shape = made.get();
  }
  int count = 0;
  if (!click) {
    const bool horizontal = std::llabs(dy) < std::llabs(dx);
    const int64_t from =
        horizontal ? std::min(ALocDown.X, ALocUp.X) : std::min(ALocDown.Y, ALocUp.Y);
    const int64_t to = horizontal ? std::max(ALocDown.X, ALocUp.X) : std::max(ALocDown.Y, ALocUp.Y);
    // A slanted drag is flattened to a straight line at the mean of its ends: Y from 10000000 to
    // 12000000 samples at 11000000.
    const int32_t across = horizontal ? static_cast<int32_t>((int64_t(ALocDown.Y) + ALocUp.Y) / 2)
                                      : static_cast<int32_t>((int64_t(ALocDown.X) + ALocUp.X) / 2);
    // The end is exclusive: a drag from 0 to 1200000 samples 0, 500000 and 1000000. The 64-bit
    // counter cannot wrap near the int32 limit.
    for (int64_t v = from; v < to; v += 500000) {
      const TQelPoint p = horizontal ? TQelPoint(static_cast<int32_t>(v), across)
                                     : TQelPoint(across, static_cast<int32_t>(v));
      for (qsizetype i = 0; i < FInstances.Count(); ++i) {
        TQelInstanceItem& inst = *FInstances.GetItem(i);
        if (inst.AddTabs(p, shape, AllowOnOuter, AllowOnInner) != ATSuccess) continue;
        // A drag across the rout places tabs; one along it places none.
        auto* tab = static_cast<TQelFeTabItem*>(inst.FTabs.Last());
        // The slot angle is known only once the tab exists, so the tab is added first and taken
        // off again if it runs along the drag.
        const double a = tab->SlotAngle();
        const bool along = horizontal ? (nearAngle(a, 0) || nearAngle(a, 180))
                                      : (nearAngle(a, 90) || nearAngle(a, 270));
        if (along)
          inst.FTabs.Delete(inst.FTabs.Count() - 1);
        else
          ++count;
      }
    }
  } else {
    for (qsizetype i = 0; i < FInstances.Count(); ++i) {
      TQelInstanceItem& inst = *FInstances.GetItem(i);
      if (inst.AddTabs(ALocUp, shape, AllowOnOuter, AllowOnInner) != ATSuccess) continue;
      ++count;
      if (!copying) continue;
      // Repeats a tab at the same offset from every other instance of the same step. For a board
      // at (10, 10) clicked at (12, 9), the offset is (2, -1), and a board at (60, 10) is tried at
      // (62, 9).
      auto copyTo = [&](TQelPoint offset) {
        for (qsizetype j = 0; j < FInstances.Count(); ++j) {
          TQelInstanceItem& other = *FInstances.GetItem(j);
          if (&other == &inst || other.FStep != inst.FStep) continue;
          TQelPoint p = other.AbsoluteLocation();
          p.AddPoint(offset);
          if (other.AddTabs(p, shape, AllowOnOuter, AllowOnInner) == ATSuccess) ++count;
        }
      };
      TQelPoint offset = ALocUp;
      offset.SubstractPoint(inst.AbsoluteLocation());
      copyTo(offset);
      // The rout on the opposite side of the board gets its tab as well.
      const TQelBox b = inst.AbsoluteBoundBox();
      // Opposite means the same distance along the side, half a rout width beyond the far edge.
      // With a box from 0 to 50000000 and a rout of 2000000, a click left of it gives x =
      // 51000000. X is tested before Y, so a click beyond a lower left corner counts as left; one
      // inside the box has no opposite.
      const int32_t r = inst.FStep->RouteWidth() / 2;
      TQelPoint opposite;
      bool has = true;
      if (ALocUp.X < b.W)
        opposite = TQelPoint(checkedAdd(b.E, r), ALocUp.Y);
      else if (ALocUp.Y < b.S)
        opposite = TQelPoint(ALocUp.X, checkedAdd(b.N, r));
      else if (ALocUp.X > b.E)
        opposite = TQelPoint(checkedSub(b.W, r), ALocUp.Y);
      else if (ALocUp.Y > b.N)
        opposite = TQelPoint(ALocUp.X, checkedSub(b.S, r));
      else
        has = false;
      if (has) {
        // The instance needs the absolute point, so this comes before the subtraction that turns
        // it into an offset for copyTo.
        if (inst.AddTabs(opposite, shape, AllowOnOuter, AllowOnInner) == ATSuccess) ++count;
        opposite.SubstractPoint(inst.AbsoluteLocation());
        copyTo(opposite);
      }
    }
  }
  // A new shape is still held by made here and is freed on return. The list is cleared only when
  // no tab is left on the panel to use it.
  if (count == 0) {
    if (GetTabCount() == 0) FTabShapes.Clear();
    return 0;
  }
  if (made) FTabShapes.Add(std::move(made));
  if (copying) {
    AdjustOverlappingTabs();
    RemoveSingleMutualTabs();
  }
  return count;
}
