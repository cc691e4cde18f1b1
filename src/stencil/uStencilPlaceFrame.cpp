// The designer's frame placement: the data box, the bottom data beside the top data, the frame
// around the data, and the frame's quarter turns and rounded corners.
#include "stencil/uStencilDesigner.h"

#include "board/QelData.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

namespace {

// Shifts the bottom layers and the frame layer so that they lie as the panel choices ask. Two
// running sums, fTotMoveB for the bottom data and fFrameMove for the frame, record what has been
// moved so far. PlaceBottomData comes before PlaceFrame, because in centre mode the frame can go
// around the box of both data sets as they then lie. A range error in the arithmetic is reported
// through questions.inform before a layer moves.
bool empty(const TQelBox& b) { return b.W > b.E || b.S > b.N; }

TQelBox layerBox(TQelStepItem* step, int32_t id) {
  TQelLayerItem* l = step ? step->FLayers.GetFirstItemWithLayerID(id) : nullptr;
  return l ? l->CalculateBoundingBox(true) : TQelBox::Cleared();
}

// Layers flagged as bottom travel with the bottom data, and so do the listed ids, whatever their
// flag says.
bool movesWithBottom(const TQelLayerItem& l) {
  const int32_t id = l.LayerID();
  return l.FLayerID.IsBottom() || id == 298 || id == 2049 || id == 2055 || id == 2057 || id == 2059;
}

const QString kOutOfRange = QStringLiteral("The placement would move the data outside the allowed coordinates. The placement is left as it was.");

}  // namespace

StencilPlacementSettings StencilDesigner::PlacementSettings() const {
  StencilPlacementSettings s = placementEntries;
  s.center = controls.placeCenter;
  s.sameLocation = controls.sameLocation;
  s.horizontal = controls.dualHorizontal;
  s.swap = controls.swapChecked;
  s.farthest = controls.toFarthestEdge;
  s.byBoard = !controls.pasteDataChecked;
  s.spacingMm = controls.spacingMm;
  return s;
}

TQelBox StencilDesigner::GetDataBox(bool OneSide) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return TQelBox::Cleared();
  auto has = [&](int32_t id) { return step->FLayers.GetFirstItemWithLayerID(id) != nullptr; };
  TQelBox a = TQelBox::Cleared(), b = TQelBox::Cleared();
  // Frame-edge mode measures layer 2054 when top paste is loaded, joined by 2055 if both sides are
  // wanted. With bottom paste alone it measures 2055, or the paste layer itself when there is no
  // contour layer.
  if (!controls.placeCenter) {
    if (fisPT) {
      a = layerBox(step, 2054);
      if (!OneSide && has(2055)) b = layerBox(step, 2055);
    } else if (fisPB) {
      a = has(StLayerContour) ? layerBox(step, 2055) : layerBox(step, StLayerPasteBottom);
    }
  } else if (!controls.sameLocation) {
    const bool board = !controls.pasteDataChecked;
    a = layerBox(step, board ? 2054 : StLayerPasteTop);
    if (!OneSide) b = layerBox(step, board ? 2055 : StLayerPasteBottom);
  } else if (!controls.pasteDataChecked) {
    if (fisPT) a = layerBox(step, 2054);
    if (fisPB) a = layerBox(step, 2055);  // the bottom box wins
  } else {
    if (fisPT) a = layerBox(step, StLayerPasteTop);
    if (!OneSide) b = layerBox(step, StLayerPasteBottom);
  }
  if (!empty(a) && !empty(b)) {
    a.Union(b);
    return a;
  }
  return empty(a) ? b : a;
}

// Leaves fTotMoveB alone, so the caller has to bring that sum up to date, or the next placement
// would start from a wrong offset.
void StencilDesigner::MoveBottomData(TQelPoint Vector) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step || Vector == TQelPoint(0, 0)) return;
  for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
    TQelLayerItem* l = step->FLayers.GetItem(i);
    if (movesWithBottom(*l)) l->Offset(Vector);
  }
  fPanelFidList.Offset(Vector);
}

bool StencilDesigner::PlaceBottomData() {
  // Same location means a zero offset, so the bottom data goes back by the whole sum moved so far.
  if (controls.sameLocation) {
    if (fTotMoveB != TQelPoint(0, 0)) {
      MoveBottomData(TQelPoint(-fTotMoveB.X, -fTotMoveB.Y));
      fTotMoveB = TQelPoint(0, 0);
    }
    return true;
  }
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* frame = step ? step->FLayers.GetFirstItemWithLayerID(StLayerFrame) : nullptr;
  const TQelBox f = frame ? FrameCuttingBox(*frame) : TQelBox();
  TQelPoint to, by;
  try {
    // The target counts from the unmoved position, so the earlier move is subtracted. With
    // fTotMoveB at (0, -60 mm) and a target of (0, -80 mm), the layers move by (0, -20 mm). Both
    // steps can throw, so they run before the layers are touched.
    to = BottomDataOffset(f, GetDataBox(true), PlacementSettings());
    by = TQelPoint(checkedSub(to.X, fTotMoveB.X), checkedSub(to.Y, fTotMoveB.Y));
  } catch (const Exception&) {
    if (questions.inform) questions.inform(kOutOfRange);
    return false;
  }
  MoveBottomData(by);
  fTotMoveB = to;
  return true;
}

// The new point is complete before it is assigned, so an overflow in either coordinate leaves
// fFrameMove unchanged.
void StencilDesigner::AddFrameMove(TQelPoint Vector) {
  fFrameMove = TQelPoint(checkedAdd(fFrameMove.X, Vector.X), checkedAdd(fFrameMove.Y, Vector.Y));
}

bool StencilDesigner::PlaceFrame() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* frame = step ? step->FLayers.GetFirstItemWithLayerID(StLayerFrame) : nullptr;
  if (!frame) return true;
  const StencilPlacementSettings s = PlacementSettings();
  // Without data yet (paste layers made empty, to be filled by a transfer) the frame goes around
  // the board's contour; an empty box would have put it around the origin, far from a board that
  // lies elsewhere. Nothing at all to go around leaves it where it is.
  TQelBox data = GetDataBox(!s.center);
  if (empty(data)) data = layerBox(step, StLayerContour);
  if (empty(data)) return true;
  TQelPoint move;
  try {
    move = FrameMoveFor(FrameCuttingBox(*frame), data, s);
    // A trial run of the sum: if it overflows, it throws here while the frame is still in place.
    // The old value is restored so that the real AddFrameMove below does not count the move twice.
    const TQelPoint kept = fFrameMove;
    AddFrameMove(move);
    fFrameMove = kept;
  } catch (const Exception&) {
    if (questions.inform) questions.inform(kOutOfRange);
    return false;
  }
  AddFrameMove(move);
  if (move != TQelPoint(0, 0)) {
    frame->Offset(move);
    if (TQelLayerItem* keepIn = step->FLayers.GetFirstItemWithLayerID(StLayerKeepIn)) keepIn->Offset(move);
  }
  return true;
}

// Texts are drawn at fPoint + fFrameMove, so both are turned, and their sum turns with them. One
// call turns these points by one quarter, (10, 0) becoming (0, 10), in step with the 90 that
// RotateFrame90 passes.
void StencilDesigner::AddFrameRotation(int Degrees) {
  // The double remainder keeps the angle within 0 to 359 for negative input too: 270 + 90 gives 0,
  // and 0 - 90 gives -90 + 360 = 270.
  fFrameRotate = ((fFrameRotate + Degrees) % 360 + 360) % 360;
  fFrameMove = QuarterTurn(fFrameMove);
  if (fTextList)
    for (qsizetype i = 0; i < fTextList->Count(); ++i) fTextList->Items(i)->fPoint = QuarterTurn(fTextList->Items(i)->fPoint);
}

void StencilDesigner::RotateFrame90() {
  std::swap(sizeXText, sizeYText);
  if (TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr)
    for (int32_t id : {StLayerFrame, StLayerKeepIn})
      if (TQelLayerItem* l = step->FLayers.GetFirstItemWithLayerID(id)) l->Rotate90(true);
  AddFrameRotation(90);
}

bool StencilDesigner::RoundFrameCorners(int32_t Radius) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* frame = step ? step->FLayers.GetFirstItemWithLayerID(StLayerFrame) : nullptr;
  if (frame && RoundFrameOutline(*frame, Radius)) return true;
  if (questions.inform) questions.inform(QStringLiteral("Sorry. The frame can't be rounded. Please contact Tarnis Support."));
  return false;
}

void StencilDesigner::DataPlaceModeChanged() {
  // Stops a nested call while the entries are being changed; the flag is released before the
  // placing calls.
  if (fDisableClick) return;
  fDisableClick = true;
  if (fTotMoveB != TQelPoint(0, 0)) {
    MoveBottomData(TQelPoint(-fTotMoveB.X, -fTotMoveB.Y));
    fTotMoveB = TQelPoint(0, 0);
  }
  // Defaults are filled in just when both distances are zero, so a typed value survives. Data 100
  // mm across gives 150 mm for both, and no data gives 50 mm.
  if (!controls.placeCenter && placementEntries.frameTopMm == 0 && placementEntries.frameBottomMm == 0) {
    const TQelBox d = GetDataBox(true);
    const int64_t size = empty(d) ? 0 : (controls.dualHorizontal ? int64_t(d.E) - d.W : int64_t(d.N) - d.S);
    placementEntries.frameTopMm = placementEntries.frameBottomMm = DefaultEdgeOffsetMm(size);
  }
  fDisableClick = false;
  PlaceBottomData();
  PlaceFrame();
}

void StencilDesigner::MirrorBottomClicked(bool Checked) {
  controls.mirrorBottomChecked = Checked;
  controls.mirrorDirectionsEnabled = Checked;
  if (!Checked && fMirrorBottom != mirNone && questions.ask) {
    const QString how = fMirrorBottom == mirXaxis ? QStringLiteral("horizontally")
                        : fMirrorBottom == mirYaxis ? QStringLiteral("vertically")
                                                    : QStringLiteral("horizontally and vertically");
    const int answer = questions.ask(
        QStringLiteral("Specify mirroring of bottom data"),
        QStringLiteral("The files for paste mask bottom is mirrored ") + how +
            QStringLiteral(". Normally the data is mirrored to fit the board when screening the bottom side. How do you want to proceed?"),
        {QStringLiteral("&Keep the bottom data mirrored\r\nNo change."),
         QStringLiteral("&No mirroring\r\nUn-mirror the data for bottom side")});
    // Answer 100 keeps the mirroring by setting both flags again. Another answer, or no
    // questions.ask handler, leaves them cleared; ApplyBottomMirroring runs in either case.
    if (answer == 100) controls.mirrorBottomChecked = controls.mirrorDirectionsEnabled = true;
  }
  ApplyBottomMirroring(true);
}
