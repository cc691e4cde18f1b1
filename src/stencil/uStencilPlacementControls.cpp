// The Placement and Frame panels' control rules, the text marks of the Text panel, and the frame
// actions of the viewer's modes that change the frame layer.
#include "stencil/uStencilDesigner.h"

#include "board/QelData.h"
#include "platform/Checked.h"

namespace {

// Derives the panels' enabled states and captions from the loaded data and the choices, and edits
// the frame, text and selection layers. The flag fisFrame links the parts: SetFrameLoaded sets it
// together with states that depend on it, AcceptFrameContour ends with that call, and
// UpdatePlacementControls reads it. Layers are looked up by id on the current step, and without a
// step no layer is changed.
TQelStepItem* stepOf(TQelBoard* board) { return board ? board->Step() : nullptr; }

}  // namespace

void StencilDesigner::UpdatePlacementControls() {
  StencilDesignerControls& c = controls;
  PlacementPanel& p = placementPanel;
  const bool both = fisPT && fisPB;
  p.frameEdgeEnabled = fisFrame;
  p.individualEnabled = both;
  p.joinEnabled = both;
  // Two data sets on one stencil lie apart; one set per stencil may keep its loaded place.
  if (c.joinTopBottom) c.sameLocation = false;
  // Read after the rule above has settled sameLocation. Several states below depend on the same
  // value, so the rule must stay ahead of them.
  individualLocation = !c.sameLocation;
  p.sameLocationEnabled = !c.joinTopBottom;
  p.indicatorsEnabled = c.joinTopBottom;
  c.addIndicatorsEnabled = c.joinTopBottom;
  c.moveTextEnabled = c.joinTopBottom && addIndicatorsChecked && fisFrame;
  // The direction matters in frame-edge mode or when the data sets lie apart; centred data in one
  // place has none.
  p.dualEnabled = !c.placeCenter || !c.sameLocation;
  p.centerGroupVisible = c.placeCenter;
  const bool vertical = !c.dualHorizontal;
  p.swapCaption = vertical ? QStringLiteral("Swap top/bottom data position") : QStringLiteral("Swap left/right data position");
  p.spacingEnabled = p.bottomEdgeEnabled = !c.sameLocation;
  const FrameEdgeOffsetLabels labels = EdgeOffsetLabels(!vertical, c.swapChecked);
  p.acrossLabel = labels.across;
  p.edgeTopLabel = labels.top;
  p.edgeBottomLabel = labels.bottom;
  c.stencilTopEnabled = fisPT && !c.joinTopBottom;
  c.stencilBotEnabled = fisPB && !c.joinTopBottom;
  c.idBotEnabled = fisPB && !c.joinTopBottom;
}

void StencilDesigner::SetFrameLoaded(bool On) {
  fisFrame = On;
  FramePanel& f = framePanel;
  f.freeTextEnabled = f.rotateEnabled = f.frameTextEnabled = f.offsetsEnabled = On;
  controls.pasteDataEnabled = On;
  placementPanel.frameEdgeEnabled = fisFrame;
  if (!On) {
    f.roundEnabled = false;  // nothing to round
    // The move belongs to the frame being removed; if kept, it would shift the texts of the next
    // one.
    fFrameMove = TQelPoint(0, 0);
    if (TQelStepItem* step = stepOf(StencilBoard)) {
      step->FLayers.DeleteByLayerID(StLayerFrame);
      step->FLayers.DeleteByLayerID(StLayerKeepIn);
    }
  }
  controls.createScriptEnabled = (fisPT || fisPB) && fisFrame;
}

void StencilDesigner::ShowMarkedText(bool Top) {
  TQelStepItem* step = stepOf(StencilBoard);
  unmarkEnabled = false;
  if (!step) return;
  EnsureWorkLayers();
  TQelLayerItem* selection = step->FLayers.GetFirstItemWithLayerID(4097);
  // Used without a null check, so EnsureWorkLayers has to come first.
  selection->Clear();
  TQelLayerItem* paste = step->FLayers.GetFirstItemWithLayerID(Top ? StLayerPasteTop : StLayerPasteBottom);
  if (!paste) return;
  const QString name = Top ? QStringLiteral("TextTop") : QStringLiteral("TextBot");
  bool deleted = false;
  // Runs backwards so that a deletion does not shift the sets still to be visited. With the
  // emptied sets gone, unmarkEnabled turns true below just for a set that still has features.
  for (qsizetype s = paste->FSets.Count() - 1; s >= 0; --s)
    if (paste->FSets.GetItem(s)->Name() == name && paste->FSets.GetItem(s)->FeatureCount() == 0) {
      paste->FSets.Delete(s);
      deleted = true;
    }
  // Leaving the mode clears the selection: it goes before the marked texts are copied onto it.
  if (deleted) SetGMode(gmNone);
  for (qsizetype s = 0; s < paste->FSets.Count(); ++s)
    if (paste->FSets.GetItem(s)->Name() == name) {
      unmarkEnabled = true;
      paste->CopySetTo(s, *selection, true, -1);
    }
  selection->CalculateBoundingBox(true);
}

void StencilDesigner::MoveFrameTexts(TQelPoint P) {
  if (!fTextList || fTextList->Count() == 0) return;
  // Finds the lowest X and Y among the anchors, the corner that is to land on P. With anchors at X
  // 10 and 30, a frame move of 5 and P.X = 100, by.X is 85: the anchors become 95 and 115 and are
  // drawn at 100 and 120.
  int32_t e = fTextList->Items(0)->fPoint.X, f = fTextList->Items(0)->fPoint.Y;
  for (qsizetype i = 1; i < fTextList->Count(); ++i) {
    e = std::min(e, fTextList->Items(i)->fPoint.X);
    f = std::min(f, fTextList->Items(i)->fPoint.Y);
  }
  // The whole vector first: an overflow leaves every text where it was.
  const TQelPoint by(checkedSub(checkedSub(P.X, e), fFrameMove.X), checkedSub(checkedSub(P.Y, f), fFrameMove.Y));
  // These sums can overflow too, so they are collected first and written back once the whole list
  // has succeeded.
  std::vector<TQelPoint> moved;
  for (qsizetype i = 0; i < fTextList->Count(); ++i) {
    const TQelPoint p = fTextList->Items(i)->fPoint;
    moved.emplace_back(checkedAdd(p.X, by.X), checkedAdd(p.Y, by.Y));
  }
  for (qsizetype i = 0; i < fTextList->Count(); ++i) fTextList->Items(i)->fPoint = moved[size_t(i)];
  ReplaceFrameTexts(true, false);
}

void StencilDesigner::AcceptFrameContour() {
  TQelStepItem* step = stepOf(StencilBoard);
  TQelLayerItem* selection = step ? step->FLayers.GetFirstItemWithLayerID(4097) : nullptr;
  if (!selection) return;
  step->FLayers.DeleteByLayerID(StLayerFrame);
  auto frame = std::make_unique<TQelLayerItem>(StLayerFrame);
  selection->CopyLayerTo(*frame, true, 0, 0, 0, false, -QelMaxInt, -QelMaxInt, QelMaxInt, QelMaxInt);
  PurgeUnusedShapes(*frame);
  // Tag 90 and the set name below are what RoundFrameOutline looks for. With several shapes or
  // sets none is singled out, and they stay as copied.
  if (frame->FShapes.Count() == 1) frame->FShapes.GetItem(0)->SetTag(90);
  if (frame->SetCount() == 1) frame->FSets.GetItem(0)->SetName(QStringLiteral("CuttingOutside"));
  // Done before the layer is handed over, since the frame pointer is empty after the move.
  frame->CalculateBoundingBox(true);
  step->AddLayerItem(std::move(frame), QString());
  SetFrameLoaded(true);
}

void StencilDesigner::LogSelection(const TQelBox& Box, const QString& Layer, const QString& Type) {
  // The list is created with the first entry. An entry also records the select mode in force when
  // it is logged.
  if (!fSelectList) fSelectList = std::make_unique<TStencilSelectionList>();
  fSelectList->Add(std::make_unique<TStencilSelection>(Box, Layer, 0, FSelectMode, Type));
}
