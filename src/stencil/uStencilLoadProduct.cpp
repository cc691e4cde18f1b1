// A board product's data taken into the designer once its board document is in memory.
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "panel/QelManipulations.h"
#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilStrokedPads.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {

constexpr int32_t kMaxDataSize = 1050000000;  // nm: the largest stencil data accepted

TQelLayerItem* layerOf(TQelStepItem* step, int32_t id) { return step ? step->FLayers.GetFirstItemWithLayerID(id) : nullptr; }

}  // namespace

// Without an outline the paste data box is forced on; with one the box keeps its state.
void StencilDesigner::SetOutlineLoaded(bool Value) {
  fisOutline = Value;
  controls.boardOutlineEnabled = Value;
  if (!Value) controls.pasteDataChecked = true;
}

bool StencilDesigner::DataExceedsMaxSize() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return false;
  // Width and height are tested separately and the limit itself still passes: 1050000000 nm is
  // accepted, one more is not.
  const TQelBox b = step->CalculateGlobalBoundingBox();
  return b.GetWidth() > kMaxDataSize || b.GetHeight() > kMaxDataSize;
}

// Collects round flashes of fiducial size from one paste layer as possible fiducials. It has to
// run after the panel report is loaded, because pads already in fPanelFidList are left out by
// their feature ID.
void StencilDesigner::FindPossibleFiducials(bool Top) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* paste = layerOf(step, Top ? StLayerPasteTop : StLayerPasteBottom);
  if (!paste) return;
  // Unused apertures go first, so that the quick test for round shapes below is not answered by
  // one that no pad uses.
  PurgeUnusedShapes(*paste);
  // The width of a round shape, or -1 for another kind or for no shape, which also falls below the
  // size range tested later.
  const auto roundWidth = [](const TQelShape* sh) -> int32_t {
    const auto* basic = dynamic_cast<const TQelShBasic*>(sh);
    return basic && basic->Style() == ShRound ? basic->Width() : -1;
  };
  bool anyRound = false;
  for (qsizetype i = 0; i < paste->FShapes.Count() && !anyRound; ++i) anyRound = roundWidth(paste->FShapes.GetItem(i)) >= 0;
  if (!anyRound) return;
  for (qsizetype s = 0; s < paste->SetCount(); ++s) {
    const TQelListFeature& fs = paste->FSets.GetItem(s)->FFeatures;
    for (qsizetype f = 0; f < fs.Count(); ++f) {
      // Only flashes: a stroke drawn with a fiducial-sized round brush is an oblong opening.
      const auto* ft = dynamic_cast<const TQelFePadItem*>(fs.GetItem(f));
      if (!ft) continue;
      const int32_t w = roundWidth(ft->Shape());
      // Both ends belong to the range of 0.8 to 1.2 mm: a 1.0 mm pad (1000000) is kept, a 1.25 mm
      // pad (1250000) is not.
      if (w < 800000 || w > 1200000) continue;
      bool panelFiducial = false;
      for (qsizetype p = 0; p < fPanelFidList.Count() && !panelFiducial; ++p)
        panelFiducial = fPanelFidList.Items(p)->FeatId() == ft->ID();
      if (!panelFiducial) fPosFidList.Add(std::make_unique<TStFiducialItem>(ft->Location(), ft->ID(), Top, 1, w));
    }
  }
}

// The order of steps matters throughout: references come before flattening, the size check before
// the work layers, and the panel report before the fiducial search. The label and product number
// are set even when there is no usable board and the answer is false.
bool StencilDesigner::LoadProductBoard(std::unique_ptr<TQelBoard> Board, const QString& ProductName, const QString& ProductNr) {
  controls.productLabel = ProductNr.isEmpty() ? QStringLiteral("New product") : ProductNr;
  // The last extension is dropped, so "4711.xml" becomes "4711"; ProposedName later builds file
  // names from it.
  productNumber = ProductNr.isEmpty() ? QString() : QFileInfo(ProductNr).completeBaseName();
  if (!Board || !Board->Step()) return false;
  // The manipulator was built on the old board's step, so it goes before that board is destroyed
  // by the next assignment.
  StencilManipulator.reset();
  ownedBoard = std::move(Board);
  // A plain pointer to the board that ownedBoard keeps alive; the two must change together.
  StencilBoard = ownedBoard.get();
  controls.loadOutline.visible = false;
  SetOutlineLoaded(true);
  if (!ProductNr.isEmpty())
    controls.caption = QStringLiteral("Tarnis Stencil Creator - Product name: ") + ProductName +
                       QStringLiteral(". (product no.: ") + QFileInfo(ProductNr).completeBaseName() + QStringLiteral(")");

  // Openings follow pads: a pad drawn as strokes becomes one opening (and its copper one reference
  // pad) before the references are derived, which would make an opening of every stroke.
  JoinStrokedPads(*StencilBoard->Step());
  // A panel becomes one flat step; its boards' references are derived before, where each board
  // still knows its own copper.
  if (auto* panel = dynamic_cast<TQelStepContainer*>(StencilBoard->Step())) {
    panel->GetRoundRectsAndReferenceForPaste(true);
    panel->GetRoundRectsAndReferenceForPaste(false);
    StencilBoard->SetStep(panel->Flatten(false));
  } else {
    for (const bool top : {true, false})
      if (layerOf(StencilBoard->Step(), top ? StLayerPasteTop : StLayerPasteBottom))
        StencilBoard->Step()->GetRoundRectsAndReferenceForPaste(top);
  }
  // Read afresh, since flattening a panel puts another step in the board. The manipulator and
  // everything below must work on this one.
  TQelStepItem* step = StencilBoard->Step();
  UnnameReferenceLayers(*step);
  StencilManipulator = std::make_unique<TQelManipulator>(step);

  bool loaded = false;
  // Oversized data is dropped by clearing the layers. The new board stays in place, so the caller
  // gets false with an empty step.
  if (DataExceedsMaxSize()) {
    questions.tellError(QStringLiteral(
        "The imported product size exceed the limit of 1050 mm. The data will not be loaded. "
        "Please contact your sales office or Tarnis support."));
    step->FLayers.Clear();
  } else {
    SetIsPT(layerOf(step, StLayerPasteTop) != nullptr);
    SetIsPB(layerOf(step, StLayerPasteBottom) != nullptr);
    madePasteLayers = false;
    // Without a question handler no layers are offered and the product loads without paste.
    if (!fisPT && !fisPB && questions.ask) {
      const QStringList yesNo{QStringLiteral("&Yes"), QStringLiteral("&No")};
      // The answer 100 is taken as Yes. The first question only opens the two that follow, so the
      // user can agree to it and still create one side or none.
      if (questions.ask(QString(), QStringLiteral("This product does not contain paste data. Do you want to create empty "
                                                  "paste layers and transfer from existing layers to paste?"), yesNo) == 100) {
        if (questions.ask(QString(), QStringLiteral("Do you want to create an empty PASTE MASK TOP layer?"), yesNo) == 100) {
          step->AddLayerItem(std::make_unique<TQelLayerItem>(StLayerPasteTop), QString());
          SetIsPT(true);
          madePasteLayers = true;
        }
        if (questions.ask(QString(), QStringLiteral("Do you want to create an empty PASTE MASK BOTTOM layer?"), yesNo) == 100) {
          step->AddLayerItem(std::make_unique<TQelLayerItem>(StLayerPasteBottom), QString());
          SetIsPB(true);
          madePasteLayers = true;
        }
      }
    }
    controls.selectFrameEnabled = true;
    if (fisPT) {
      controls.idTopName = ProductName;
      controls.idTopArticle = productArticle;
      controls.idTopDescription = productDescription;
    }
    if (fisPB) {
      controls.idBotName = ProductName;
      controls.idBotArticle = productArticle;
      controls.idBotDescription = productDescription;
    }
    const TQelBox box = step->CalculateBoundingBox(false);
    if (box.GetWidth() > box.GetHeight()) controls.dualHorizontal = false;  // "Vertically"; swap reads top/bottom

    // Stays set while the controls and layers are filled, and is cleared before the captions and
    // the adjustment tree are brought up to date.
    fDisableClick = true;
    controls.copperAsReferenceEnabled = true;
    // Copper is the reference whenever GrbAdjustment is off; when it is on, AdjustByCopper decides
    // and counts as on if it was not stored.
    controls.copperAsReference =
        !settingBool(QStringLiteral("GrbAdjustment")) || settingBool(QStringLiteral("AdjustByCopper"), true);
    EnsureWorkLayers();
    for (const bool top : {true, false})
      if (top ? fisPT : fisPB) MakePasteWorkCopies(step, top);
    RetagPasteLayers(*StencilBoard);
    // Times PreparePasteLayer alone, for the sides present together; the copies and the retagging
    // are not part of prepareMs.
    QElapsedTimer prepare;
    prepare.start();
    for (const bool top : {true, false})
      if (top ? fisPT : fisPB) PreparePasteLayer(top);
    prepareMs = prepare.elapsed();
    ApplyCornerRadius();
    // The report's fiducials first: the inferred ones skip the pads it already names.
    if (fisPT || fisPB) LoadPanelReport(panelReportText);
    for (const bool top : {true, false})
      if (top ? fisPT : fisPB) FindPossibleFiducials(top);
    // Comes after the search, so the bottom fiducials are recorded at the locations their pads
    // have before this call.
    if (fisPB) ApplyBottomMirroring(true);
    fDisableClick = false;
    if (fPanelReport.IsArray()) AddInstanceHighlight();

    UpdateFiducialCaptions();
    FillAdjustmentTree();
    // Emptied rather than removed: a highlight stored with the product must not show up as a
    // current selection.
    if (TQelLayerItem* highlight = layerOf(step, 4097)) highlight->Clear();
    UpdateRatios();
    UpdatePlacementControls();
    fIsProductChange = false;
    loaded = true;
  }
  // Runs for refused data as well. A side without paste is not listed, and with neither side the
  // contour, 1281 and the frame remain.
  if (fisPT && fisPB)
    visibleLayers = {StLayerContour, StLayerFrame, StLayerPasteTop, StLayerPasteBottom};
  else if (fisPT)
    visibleLayers = {StLayerContour, 1280, StLayerFrame, StLayerPasteTop};
  else if (fisPB)
    visibleLayers = {StLayerContour, 1281, StLayerFrame, StLayerPasteBottom};
  else
    visibleLayers = {StLayerContour, 1281, StLayerFrame};
  // Paste layers made empty are filled by transfers: the solder masks, whose openings are the
  // pads, are shown so that the transfer's source list offers them.
  if (madePasteLayers)
    for (const int32_t id : {768, 1024})
      if (layerOf(step, id) && (id == 768 ? fisPT : fisPB)) visibleLayers.push_back(id);
  // False after the size refusal, although the designer already holds the new board by then.
  return loaded;
}
