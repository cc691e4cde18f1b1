// A board step made into a panel of placed copies and taken out again, and the fit of an array
// into a panel of given size. Members of the board classes, defined here because they call the
// panel engine (scoring, frames, corner sizes).

#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int32_t kScoringToolWidth = 500000;
constexpr int32_t kCopperFillMargin = 300000;

// The rout layer of a plain board as a panel wants it (or as a board on its own wants it again).
void rebuildRout(TQelStepItem& step, int32_t ARouteWidth, bool IsPanelized) {
  step.AddRouteLayer(step.FLayers.GetFirstItemWithLayerID(260), QString(), ARouteWidth, IsPanelized,
                     QString(), false);
}

bool hasOuter(const TQelLayerItem* rout) {
  if (!rout || rout->FSets.IsEmpty()) return false;
  return rout->LastSet()->FFeatures.GetItemByName(QStringLiteral("Outer")) != nullptr;
}

// One straight unplated scoring line from P to Q.
void addScoringLine(
    TQelLayerItem& rout, TQelShape* tool, TQelPoint P, TQelPoint Q, bool SkipX, bool SkipY) {
  auto line = std::make_unique<TQelFeSlotItem>(P, tool, false);
  line->AddSegment(std::make_unique<TQelPolyStepItem>(Q));
  line->SetName(QStringLiteral("Scoring"));
  line->TagScoringProtection(SkipX, SkipY);
  line->CalculateBoundingBox();
  rout.AddFeature(std::move(line));
}

// Positions of scoring lines across one axis: the frame edges where there is a frame, and at each
// gap between boards its near side, with its far side too when the gap has a width. A frame edge
// gets one line: a second one a spacing further in would cut the board.
std::vector<int32_t> scoringPositions(
    int32_t Count, int32_t Size, int32_t Spacing, int32_t FrameLow, int32_t FrameHigh) {
  std::vector<int32_t> at;
  const int32_t first = FrameLow != 0 ? 0 : 1;
  const int32_t last = FrameHigh != 0 ? Count : Count - 1;
  for (int32_t i = first; i <= last; ++i) {
    const int32_t x = checkedAdd(checkedAdd(FrameLow, checkedMul(i, Size)),
                                 checkedMul(std::max(i - 1, 0), Spacing));
    at.push_back(x);
    if (Spacing > 0 && i > 0 && i < Count) at.push_back(checkedAdd(x, Spacing));
  }
  return at;
}

}  // namespace

std::unique_ptr<TQelStepContainer> TQelStepItem::EmbedStep(std::unique_ptr<TQelStepItem>&& AStep,
                                                           int32_t InstancesX,
                                                           int32_t InstancesY,
                                                           int32_t RouteWidth,
                                                           TQelBox Frame,
                                                           TQelPoint Spacing,
                                                           bool ScoringX,
                                                           bool ScoringY,
                                                           bool CopperFillOuter,
                                                           bool CopperFillInner,
                                                           TQelPanelCornerStyle CornerStyle,
                                                           bool InstancesByArea,
                                                           bool Rotate90,
                                                           bool DoubleEmbed,
                                                           bool SkipScoringProtectionX,
                                                           bool SkipScoringProtectionY) {
  if (!AStep || AStep->FBoundBox.ZeroExtent() || InstancesX <= 0 || InstancesY <= 0)
    throw EAssertionFailed();
  auto* asPanel = dynamic_cast<TQelStepContainer*>(AStep.get());
  const bool rearrange = asPanel && !DoubleEmbed;
  if (rearrange && asPanel->FEmbeddeds.IsEmpty()) throw EAssertionFailed();
  // With InstancesByArea the counts are the panel's size in nm: the step its instances show
  // must fit in it.
  const TQelStepItem& placed = rearrange ? *asPanel->FEmbeddeds.Last() : *AStep;
  if (InstancesByArea &&
      (placed.FBoundBox.GetWidth() > InstancesX || placed.FBoundBox.GetHeight() >= InstancesY))
    throw EAssertionFailed();

  std::unique_ptr<TQelStepContainer> panel;
  TQelStepItem* board = nullptr;  // the step the instances show; owned by the panel
  if (rearrange) {
    panel.reset(static_cast<TQelStepContainer*>(AStep.release()));
    board = panel->FEmbeddeds.Last();
    panel->SetScoring(false, false, Spacing, false, false);
    panel->FInstances.Clear();
    if (board->RouteWidth() != RouteWidth && !dynamic_cast<TQelStepContainer*>(board))
      rebuildRout(*board, RouteWidth, true);
  } else {
    if (asPanel) {
      // The panel goes into a panel of its own: its outer rout runs half the route width out.
      const TQelBox box = asPanel->FBoundBox;
      TQelBox grown = box;
      grown.Expand(RouteWidth / 2);
      asPanel->FBoundBox = grown;
      asPanel->SetOuterSlot(256);
      asPanel->FBoundBox = box;
      TQelBox route = asPanel->FRouteBox;
      route.Expand(RouteWidth / 2);
      asPanel->FRouteBox = route;
      asPanel->FProfileRoute.AddBoundBox(route, asPanel->FCorners);
      asPanel->FProfileKeepOut.AddBoundBox(route, asPanel->FCorners);
      route.Expand(RouteWidth / 2);
      asPanel->FKeepOutBox = route;
      if (TQelLayerItem* rout = asPanel->FLayers.GetFirstItemWithLayerID(256))
        if (TQelShDrillTool* tool = rout->FShapes.GetDrillToolByTag(90)) tool->SetWidth(RouteWidth);
    } else {
      // Margins and locations mean the same for every board once its box starts at (0, 0).
      AStep->moveToOrigin();
      rebuildRout(*AStep, RouteWidth, true);
      if (!AStep->FLayers.GetFirstItemWithLayerID(766)) {
        // Measured as covering the board, so that trimming the board for the panel keeps it;
        // made after the rout, whose box calculation would leave an empty layer no box.
        auto drill = std::make_unique<TQelLayerItem>(766);
        drill->FBoundBox = AStep->FBoundBox;
        AStep->AddLayerItem(std::move(drill), AStep->Name() + QStringLiteral("--0.gbr"));
        AStep->SortLayersForDrawing(false);
      }
    }
    panel = std::make_unique<TQelStepContainer>(AStep->FParent);
    // The panel takes over the board's identity; the board keeps its name.
    const int32_t id = panel->ID();
    const int32_t tag = panel->Tag();
    const QString tmp = panel->TempStr();
    panel->SetID(AStep->ID());
    panel->SetTag(AStep->Tag());
    panel->SetTempStr(AStep->TempStr());
    AStep->SetID(id);
    AStep->SetTag(tag);
    AStep->SetTempStr(tmp);
    panel->SetName(AStep->Name() + QStringLiteral("-Panelized"));
    board = AStep.get();
    panel->AddStepItem(std::move(AStep));
  }

  TQelLayerItem* R = board->FLayers.GetFirstItemWithLayerID(256);
  TQelBox b = board->FBoundBox;
  if (Rotate90) {
    const int32_t e = b.E;
    b.E = b.N;
    b.N = e;
  }
  if (InstancesByArea)
    board->PanelFit(TQelPoint(InstancesX, InstancesY), Spacing, Frame, InstancesX, InstancesY,
                    Rotate90);
  const int32_t w = b.GetWidth();
  const int32_t h = b.GetHeight();
  for (int32_t i = 0; i < InstancesX; ++i)
    for (int32_t j = 0; j < InstancesY; ++j) {
      int32_t x = checkedAdd(Frame.W, checkedMul(i, checkedAdd(w, Spacing.X)));
      if (Rotate90) x = checkedAdd(x, w);
      const int32_t y = checkedAdd(Frame.S, checkedMul(j, checkedAdd(h, Spacing.Y)));
      panel->AddInstance(board, TQelPoint(x, y), Rotate90 ? 90.0f : 0.0f, false);
    }
  panel->FCorners.SetStyle(CornerStyle);
  panel->FCorners.SetSize(TQelStepContainer::GetRoundedCornersSize(Frame));

  if (rearrange) {
    panel->SetFrame(Frame);
  } else {
    const TQelBox box(b.W, b.S,
                      checkedAdd(checkedAdd(checkedAdd(b.W, checkedMul(w, InstancesX)),
                                            checkedMul(Spacing.X, InstancesX - 1)),
                                 checkedAdd(Frame.W, Frame.E)),
                      checkedAdd(checkedAdd(checkedAdd(b.S, checkedMul(h, InstancesY)),
                                            checkedMul(Spacing.Y, InstancesY - 1)),
                                 checkedAdd(Frame.S, Frame.N)));
    panel->SetBoundBox(box);
    panel->AddFrameLayers();
  }

  TQelLayerItem* panelRout = panel->FLayers.GetFirstItemWithLayerID(256);
  if ((ScoringX || ScoringY) && panelRout) {
    auto tool = std::make_unique<TQelShDrillTool>(kScoringToolWidth, false);
    tool->SetTag(95);
    TQelShape* scoring = panelRout->FShapes.Add(std::move(tool));
    const TQelBox p = panel->FBoundBox;
    if (ScoringY)
      for (int32_t x : scoringPositions(InstancesX, w, Spacing.X, Frame.W, Frame.E))
        addScoringLine(*panelRout, scoring, TQelPoint(x, p.S), TQelPoint(x, p.N),
                       SkipScoringProtectionX, SkipScoringProtectionY);
    if (ScoringX)
      for (int32_t y : scoringPositions(InstancesY, h, Spacing.Y, Frame.S, Frame.N))
        addScoringLine(*panelRout, scoring, TQelPoint(p.W, y), TQelPoint(p.E, y),
                       SkipScoringProtectionX, SkipScoringProtectionY);
    panelRout->CalculateBoundingBox(true);
    if (hasOuter(R)) {
      const int32_t L = SkipScoringProtectionY ? std::max(Spacing.X, RouteWidth) : Spacing.X;
      const int32_t M = SkipScoringProtectionX ? std::max(Spacing.Y, RouteWidth) : Spacing.Y;
      if (Rotate90)
        R->SplitAlongBoundBox(TQelPoint(L, M), ScoringY, ScoringX, true);
      else
        R->SplitAlongBoundBox(TQelPoint(M, L), ScoringX, ScoringY, true);
    }
  }

  if (!rearrange) {
    if (!CopperFillOuter) {
      panel->AddCopperFill(true, false, false, kCopperFillMargin);
      panel->RemoveCopperFill();
    }
    if (CopperFillOuter || CopperFillInner)
      panel->AddCopperFill(CopperFillOuter, CopperFillInner, false, kCopperFillMargin);
  }
  return panel;
}

void TQelStepItem::PanelFit(TQelPoint PanelDimensions,
                            TQelPoint Spacing,
                            TQelBox& Frame,
                            int32_t& InstancesX,
                            int32_t& InstancesY,
                            bool Rotate90) const {
  TQelBox b = FBoundBox;
  if (Rotate90) {
    const int32_t e = b.E;
    b.E = b.N;
    b.N = e;
  }
  const int64_t availX = int64_t(PanelDimensions.X) - Frame.W - Frame.E;
  const int64_t availY = int64_t(PanelDimensions.Y) - Frame.S - Frame.N;
  const int64_t stepX = int64_t(b.GetWidth()) + Spacing.X;
  const int64_t stepY = int64_t(b.GetHeight()) + Spacing.Y;
  if (stepX <= 0 || stepY <= 0) throw EAssertionFailed();
  InstancesX = checkedNarrow<int32_t>((availX + Spacing.X) / stepX);
  InstancesY = checkedNarrow<int32_t>((availY + Spacing.Y) / stepY);
  // What is left over goes half to each side, centring the array.
  const int32_t restX = checkedNarrow<int32_t>(((availX + Spacing.X) % stepX) / 2);
  const int32_t restY = checkedNarrow<int32_t>(((availY + Spacing.Y) % stepY) / 2);
  Frame.W = checkedAdd(Frame.W, restX);
  Frame.E = checkedAdd(Frame.E, restX);
  Frame.S = checkedAdd(Frame.S, restY);
  Frame.N = checkedAdd(Frame.N, restY);
}

void TQelBoard::EmbedStep(int32_t Instances,
                          int32_t InstancesARow,
                          int32_t RouteWidth,
                          const TQelBox& Frame,
                          TQelPoint Spacing,
                          bool ScoringX,
                          bool ScoringY,
                          bool CopperFillInner,
                          bool CopperFillOuter,
                          TQelPanelCornerStyle CornerStyle) {
  if (Instances <= 0 || InstancesARow <= 0 || !FStep) return;
  if (FStep->BoundBox().ZeroExtent()) throw EAssertionFailed();  // before the step is handed over
  FStep = TQelStepItem::EmbedStep(std::move(FStep), Instances, InstancesARow, RouteWidth, Frame,
                                  Spacing, ScoringX, ScoringY, CopperFillOuter, CopperFillInner,
                                  CornerStyle, false, false, true, false, false);
  FBoundBox = FStep->BoundBox();
}

std::unique_ptr<TQelStepItem> TQelStepItem::UnEmbedStep(std::unique_ptr<TQelStepItem> APanel) {
  auto* panel = dynamic_cast<TQelStepContainer*>(FParent);
  if (!panel || APanel.get() != panel) throw EAssertionFailed();
  const qsizetype at = panel->FEmbeddeds.IndexOf(this);
  if (at < 0) throw EAssertionFailed();
  panel->FInstances.Clear();  // they point at this step
  std::unique_ptr<TQelStepItem> self(
      static_cast<TQelStepItem*>(panel->FEmbeddeds.ExtractAt(at).release()));
  SetID(panel->ID());
  SetTag(panel->Tag());
  SetTempStr(panel->TempStr());
  FParent = panel->FParent;
  APanel.reset();

  if (auto* nested = dynamic_cast<TQelStepContainer*>(this)) {
    TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(256);
    TQelShDrillTool* tool = rout ? rout->FShapes.GetDrillToolByTag(90) : nullptr;
    TQelBox box = FRouteBox;
    // The nesting grew the route box by half the tool on every side: the box loses a tool width.
    if (tool) box.Expand(-(tool->Width() / 2));
    FRouteBox = box;
    FBoundBox = box;
    nested->SetOuterSlot(256);
    if (rout) rout->FBoundBox = box;
    if (tool) tool->SetWidth(100000);
    SetBoundBox(box);
  } else {
    rebuildRout(*this, 0, false);
  }
  return self;
}
