// V-scoring: straight score lines across the panel along the boards' edges. Boards in scored
// directions are butted together: every line closes the rout channel it makes unnecessary.

#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

#include <cmath>
#include <limits>

namespace {

constexpr int32_t kScoringWidth = 500000;
constexpr int32_t kTolerance = 20000;

// The first drill tool of exactly 0.5 mm: the scoring tool, whatever tag it was read with. It
// gets tag 95 on the way, as the copper fill and the route table know score lines by that tag.
TQelShDrillTool* findScoringTool(const TQelLayerItem& rout) {
  for (qsizetype i = 0; i < rout.FShapes.Count(); ++i)
    if (auto* t = dynamic_cast<TQelShDrillTool*>(rout.FShapes.GetItem(i));
        t && t->Width() == kScoringWidth) {
      t->SetTag(95);
      return t;
    }
  return nullptr;
}

bool isVertical(const TQelFeSlotItem& line) {
  return !line.Segments().IsEmpty() && line.Segments().First()->EndLocation.X == line.Location().X;
}

}  // namespace

void TQelStepContainer::GetHasScoring(bool& HasScoringX,
                                      bool& HasScoringY,
                                      bool& HasScoringProtectionX,
                                      bool& HasScoringProtectionY) const {
  HasScoringX = HasScoringY = HasScoringProtectionX = HasScoringProtectionY = false;
  const TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(256);
  const TQelShDrillTool* tool = rout ? findScoringTool(*rout) : nullptr;
  if (!tool || rout->FSets.IsEmpty()) return;
  const TQelListFeature& fl = rout->FSets.Last()->FFeatures;
  for (qsizetype i = 0; i < fl.Count() && !(HasScoringX && HasScoringY); ++i) {
    auto* line = dynamic_cast<const TQelFeSlotItem*>(fl.GetItem(i));
    if (!line || line->Shape() != tool) continue;
    HasScoringProtectionX = line->Tag() == 0 || line->Tag() == 20;
    HasScoringProtectionY = line->Tag() == 0 || line->Tag() == 10;
    if (isVertical(*line))
      HasScoringY = true;
    else
      HasScoringX = true;
  }
}

void TQelStepContainer::RebuildEmbeddedsOuterSlot() {
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) {
    TQelStepItem& step = *FEmbeddeds.GetItem(e);
    TQelLayerItem* rout = step.FLayers.GetFirstItemWithLayerID(256);
    if (!rout || rout->FSets.IsEmpty() || step.FProfileRoute.IsEmpty()) continue;
    TQelListFeature& fl = rout->FSets.Last()->FFeatures;
    TQelShape* tool = nullptr;
    for (qsizetype i = fl.Count() - 1; i >= 0; --i)
      if (fl.GetItem(i)->Name() == QLatin1String("Outer")) {
        tool = fl.GetItem(i)->Shape();  // the first one's tool, as the walk ends there
        fl.Delete(i);
      }
    if (!tool)
      for (qsizetype i = 0; i < rout->FShapes.Count(); ++i) {
        auto* t = dynamic_cast<TQelShDrillTool*>(rout->FShapes.GetItem(i));
        if (!t) continue;
        if (!tool || (t->Tag() >= 90 && t->Tag() <= 94)) tool = t;
      }
    // A board without a drill tool keeps its rout as it is. The boards after it are still
    // rebuilt: stopping here would leave them with the rout an earlier scoring cut back, so
    // they would come out of an unscored panel only partly routed.
    if (!tool) continue;
    auto outer = std::make_unique<TQelFeSlotItem>(step.FProfileRoute, tool);
    outer->SetName(QStringLiteral("Outer"));
    rout->FSets.Last()->InsertFeature(0, std::move(outer));
    step.CalculateBoundingBox(true);
  }
}

namespace {

// Closing (or reopening) the rout channel that a line makes unnecessary: every board at or
// beyond the line moves by its route width towards it (or away). Returns the last distance.
int32_t moveChannel(TQelStepContainer& panel, TQelPoint P, TQelPoint Q, bool closing) {
  const bool horizontal = P.Y == Q.Y;
  int32_t moved = 0;
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    TQelInstanceItem& inst = *panel.FInstances.GetItem(i);
    const TQelBox r = inst.AbsoluteRouteBox();
    if (horizontal ? r.S < P.Y : r.W < P.X) continue;
    const int32_t rw = inst.FStep->RouteWidth();
    const int32_t d = closing ? checkedNeg(rw) : rw;
    TQelPoint l = inst.FLocation;
    l.AddPoint(horizontal ? TQelPoint(0, d) : TQelPoint(d, 0));
    inst.SetLocation(l);
    moved = d;
  }
  if (moved != 0) {
    TQelBox b = panel.BoundBox();
    if (horizontal)
      b.N = checkedAdd(b.N, moved);
    else
      b.E = checkedAdd(b.E, moved);
    panel.SetBoundBox(b);
  }
  return moved;
}

}  // namespace

bool TQelStepContainer::SetScoring(bool XDirection,
                                   bool YDirection,
                                   TQelPoint Spacing,
                                   bool SkipScoringProtectionX,
                                   bool SkipScoringProtectionY) {
  if (!GetHasScoring() && !XDirection && !YDirection) return true;
  TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(256);
  if (!rout) throw EAssertionFailed();
  TQelShDrillTool* tool = findScoringTool(*rout);
  RebuildEmbeddedsOuterSlot();
  FInstances.DeleteAllTabs();

  // Back to the unscored layout: every line goes and its channel opens again.
  if (tool && !rout->FSets.IsEmpty()) {
    bool vertical = false;
    bool horizontal = false;
    TQelListFeature& fl = rout->FSets.Last()->FFeatures;
    for (qsizetype i = fl.Count() - 1; i >= 0; --i) {
      auto* line = dynamic_cast<TQelFeSlotItem*>(fl.GetItem(i));
      if (!line || line->Shape() != tool || line->Segments().IsEmpty()) continue;
      const TQelPoint p = line->Location();
      moveChannel(*this, p, line->Segments().First()->EndLocation, false);
      (isVertical(*line) ? vertical : horizontal) = true;
      fl.Delete(i);
    }
    const TQelBox boards = FInstances.BoundBox();
    if (vertical && boards.W == FBoundBox.W)
      moveChannel(*this, FBoundBox.SW(), FBoundBox.NW(), false);
    if (horizontal && boards.S == FBoundBox.S)
      moveChannel(*this, FBoundBox.SW(), FBoundBox.SE(), false);
  }
  if (!tool && (XDirection || YDirection)) {
    auto made = std::make_unique<TQelShDrillTool>(kScoringWidth, false);
    made->SetTag(95);
    tool = rout->FShapes.Add(std::move(made));
  }

  bool madeLine = false;
  bool failed = false;
  auto tryLine = [&](TQelPoint P, TQelPoint Q) {
    if (failed) return;
    const TQelBox b = FBoundBox;
    if (P.Colocated(b.SW(), kTolerance, kTolerance) || P.Colocated(b.SE(), kTolerance, kTolerance))
      return;
    if (!rout->FSets.IsEmpty()) {
      const TQelListFeature& fl = rout->FSets.Last()->FFeatures;
      for (qsizetype i = 0; i < fl.Count(); ++i)
        if (fl.GetItem(i)->Shape() == tool &&
            fl.GetItem(i)->Location().Colocated(P, kTolerance, kTolerance))
          return;
    }
    for (qsizetype i = 0; i < FInstances.Count(); ++i) {
      const TQelInstanceItem& inst = *FInstances.GetItem(i);
      TQelBox board = inst.AbsoluteBoundBox();
      board.Expand(checkedNeg(checkedAdd(inst.FStep->RouteWidth(), kTolerance)));
      // A board narrower than twice that margin shrinks to an inside-out box, which holds no
      // point. Read as a rectangle again it would reach past the board's own sides and stop
      // the lines along them, so such a board could never be scored.
      if (!board.ZeroExtent() && board.InterSectsWithLine(P, Q)) {
        failed = true;  // the line would cut through a board
        return;
      }
    }
    moveChannel(*this, P, Q, true);
    auto line = std::make_unique<TQelFeSlotItem>(P, tool, false);
    line->TagScoringProtection(SkipScoringProtectionX, SkipScoringProtectionY);
    line->Segments().AddLine(Q);
    line->CalculateBoundingBox();
    rout->AddFeature(std::move(line));
    madeLine = true;
  };
  if (YDirection) {
    FInstances.SortByLocationX();
    for (qsizetype i = 0; i < FInstances.Count() && !failed; ++i) {
      TQelInstanceItem& inst = *FInstances.GetItem(i);
      tryLine(TQelPoint(inst.AbsoluteBoundBox().W, FBoundBox.S),
              TQelPoint(inst.AbsoluteBoundBox().W, FBoundBox.N));
      tryLine(TQelPoint(inst.AbsoluteBoundBox().E, FBoundBox.S),
              TQelPoint(inst.AbsoluteBoundBox().E, FBoundBox.N));
    }
  }
  if (XDirection) {
    FInstances.SortByLocationY();
    for (qsizetype i = 0; i < FInstances.Count() && !failed; ++i) {
      TQelInstanceItem& inst = *FInstances.GetItem(i);
      tryLine(TQelPoint(FBoundBox.W, inst.AbsoluteBoundBox().S),
              TQelPoint(FBoundBox.E, inst.AbsoluteBoundBox().S));
      tryLine(TQelPoint(FBoundBox.W, inst.AbsoluteBoundBox().N),
              TQelPoint(FBoundBox.E, inst.AbsoluteBoundBox().N));
    }
  }

  if (madeLine) {
    TQelListFeature& fl = rout->FSets.Last()->FFeatures;
    for (qsizetype i = 0; i < fl.Count(); ++i) {
      auto* line = dynamic_cast<TQelFeSlotItem*>(fl.GetItem(i));
      if (!line || line->Shape() != tool || line->Segments().IsEmpty()) continue;
      TQelPoint& end = line->Segments().First()->EndLocation;
      end.X = std::min(end.X, FBoundBox.E);
      end.Y = std::min(end.Y, FBoundBox.N);
      line->CalculateBoundingBox();
    }
    if (!failed && (XDirection || YDirection)) {
      const int32_t lastRw = FEmbeddeds.IsEmpty() ? 0 : FEmbeddeds.Last()->RouteWidth();
      TQelPoint limit = Spacing;
      if (SkipScoringProtectionY) limit.X = std::max(limit.X, lastRw);
      if (SkipScoringProtectionX) limit.Y = std::max(limit.Y, lastRw);
      for (qsizetype e = 0; e < FEmbeddeds.Count() && !failed; ++e) {
        TQelStepItem& step = *FEmbeddeds.GetItem(e);
        float rotation = 0;
        if (!FInstances.CheckSameOrientation(&step, rotation)) {
          failed = true;
          break;
        }
        TQelLayerItem* stepRout = step.FLayers.GetFirstItemWithLayerID(256);
        if (!stepRout) continue;
        // A board without instances counts as turned: its rotation stays "none".
        const bool upright = rotation == 0 || rotation == 180;
        if (upright)
          stepRout->SplitAlongBoundBox(limit, XDirection, YDirection, FEmbeddeds.Count() == 1);
        else
          stepRout->SplitAlongBoundBox(TQelPoint(limit.Y, limit.X), YDirection, XDirection,
                                       FEmbeddeds.Count() == 1);
      }
    }
  } else if (tool) {
    rout->FShapes.Remove(tool);  // no line: the panel is no longer scored
  }
  if (failed) {
    SetScoring(false, false, Spacing, false, false);
    return false;
  }
  AddCopperFill(false, false, false, 300000);
  return true;
}

bool TQelStepContainer::ToggleScoringStartPoints(TQelPoint APoint) {
  TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(256);
  if (!rout || rout->FSets.IsEmpty()) return false;
  TQelListFeature& fl = rout->FSets.Last()->FFeatures;
  TQelFeSlotItem* nearest = nullptr;
  TQelPoint nearestPoint;
  double best = std::numeric_limits<double>::max();
  for (qsizetype i = 0; i < fl.Count(); ++i) {
    auto* line = dynamic_cast<TQelFeSlotItem*>(fl.GetItem(i));
    if (!line || line->RouteWidth() != kScoringWidth || line->Segments().IsEmpty()) continue;
    TQelPoint at;
    const double d = DistancePointToSegment(APoint, line->Location(),
                                            line->Segments().First()->EndLocation, true, at);
    if (d < best) best = d, nearest = line, nearestPoint = at;
  }
  if (!nearest || nearest->Segments().Count() != 1) return false;
  const TQelBox panel = FBoundBox;
  const TQelBox boards = FInstances.BoundBox();
  TQelPoint start = nearest->Location();
  TQelPoint& end = nearest->Segments().First()->EndLocation;
  const bool atStart = nearestPoint == start;
  if (isVertical(*nearest)) {
    if (std::llabs(static_cast<int64_t>(APoint.X) - start.X) > 10000000) return false;
    if (atStart)
      start.Y = start.Y == panel.S ? boards.S : panel.S;
    else
      end.Y = end.Y == panel.N ? boards.N : panel.N;
  } else {
    if (std::llabs(static_cast<int64_t>(APoint.Y) - start.Y) > 10000000) return false;
    if (atStart)
      start.X = start.X == panel.W ? boards.W : panel.W;
    else
      end.X = end.X == panel.E ? boards.E : panel.E;
  }
  nearest->SetLocation(start);
  nearest->CalculateBoundingBox();
  AddCopperFill(false, false, false, 300000);
  return true;
}
