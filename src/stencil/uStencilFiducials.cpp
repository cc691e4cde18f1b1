// The fiducial panel: captions from the counts, all fiducials back to paste, and the inferred and
// panel candidates with their menus. Moving selected openings onto the fiducial layers is the
// fiducial mode of SetSelectedAsGMode.
#include "board/QelData.h"
#include "board/QelFeature.h"
#include "stencil/uStencilDesigner.h"

#include <QSet>

namespace {

// Layer for the highlighted openings. The methods below clear and refill it, and the DeleteAll
// action reads the boxes on it to find the paste openings to remove.
constexpr int32_t kSelection = 4097;

// A null step gives a null layer, so a caller such as CollectPanelFiducialBoxes can pass on a
// missing board and test only the layer.
TQelLayerItem* layerOf(TQelStepItem* step, int32_t id) {
  return step ? step->FLayers.GetFirstItemWithLayerID(id) : nullptr;
}

// The text comes in by value because QString::replace changes it in place, and one template serves
// both sides. "#side# side (#cnt#)" with top and 3 becomes "top side (3)".
QString sideText(QString text, bool top, int count) {
  return text.replace(QStringLiteral("#side#"), top ? QStringLiteral("top") : QStringLiteral("bottom"), Qt::CaseInsensitive)
      .replace(QStringLiteral("#cnt#"), QString::number(count), Qt::CaseInsensitive);
}

}  // namespace

// Counts the candidate lists afresh but takes the fiducial counts from fFidTopCnt and fFidBotCnt,
// so both the lists and the counters must be up to date before the call.
void StencilDesigner::UpdateFiducialCaptions() {
  FiducialPanel& p = fiducialPanel;
  p.pasteTopHint = QStringLiteral("Fiducial count top side: ") + QString::number(fFidTopCnt);
  p.pasteBotHint = QStringLiteral("Fiducial count bottom side: ") + QString::number(fFidBotCnt);
  p.labTop = QStringLiteral("Fiducials for PCB top side: ") + QString::number(fFidTopCnt);
  p.labBot = QStringLiteral("Fiducials for PCB bottom side: ") + QString::number(fFidBotCnt);
  const QString poss = QStringLiteral("Show assumed fiducials #side# side (#cnt#)");
  const QString panel = QStringLiteral("Show #side# fiducials in panel frame (#cnt#)");
  const int possTop = fPosFidList.CountSide(true), possBot = fPosFidList.CountSide(false);
  const int panelTop = fPanelFidList.CountSide(true), panelBot = fPanelFidList.CountSide(false);
  p.possTop = sideText(poss, true, possTop);
  p.possBot = sideText(poss, false, possBot);
  p.panelTop = sideText(panel, true, panelTop);
  p.panelBot = sideText(panel, false, panelBot);
  // One button serves both sides, so a fiducial on either side enables it; the candidate buttons
  // below each depend on their own list and side.
  p.unselectEnabled = fFidTopCnt > 0 || fFidBotCnt > 0;
  p.possTopEnabled = possTop > 0;
  p.possBotEnabled = possBot > 0;
  p.panelTopEnabled = panelTop > 0;
  p.panelBotEnabled = panelBot > 0;
}

// Fills the selection layer but does not display it: the caller follows with ShowLayers, as
// ApplyFiducialCandidates does.
void StencilDesigner::ShowSelectedFiducials(bool Top) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return;
  // Has to come before the lookup, since the selection layer is used below without a null test.
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(step, kSelection);
  selection->Clear();
  if (TQelLayerItem* fids = layerOf(step, Top ? StLayerFiducialsTop : StLayerFiducialsBottom))
    fids->CopyLayerTo(*selection, true, 0, 0, 0, false, -QelMaxInt, -QelMaxInt, QelMaxInt, QelMaxInt);
  selection->CalculateBoundingBox(true);
}

// Handles both sides in one go: each fiducial layer is copied back to its paste layer and then
// deleted, and the counters, captions and tree follow once at the end.
void StencilDesigner::DeleteAllFiducials() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step || fDisableClick) return;
  for (const bool top : {true, false}) {
    const int32_t fidId = top ? StLayerFiducialsTop : StLayerFiducialsBottom;
    TQelLayerItem* fids = layerOf(step, fidId);
    if (!fids) continue;
    if (TQelLayerItem* paste = layerOf(step, top ? StLayerPasteTop : StLayerPasteBottom)) {
      // Into a set of its own: a fiducial keeps the size it had when chosen.
      fids->CopyLayerTo(*paste, true, 0, 0, 0, false, -QelMaxInt, -QelMaxInt, QelMaxInt, QelMaxInt);
      paste->CalculateBoundingBox(true);
    }
    // Only after the copy, which reads from this layer; fids must not be used past this point.
    step->FLayers.DeleteByLayerID(fidId);
  }
  if (TQelLayerItem* selection = layerOf(step, kSelection)) selection->Clear();
  // Both layers are gone, so the counters are set without counting. The captions read them, hence
  // the order.
  fFidTopCnt = fFidBotCnt = 0;
  UpdateFiducialCaptions();
  FillAdjustmentTree();
  fIsProductChange = true;
  ShowLayers({}, 1, false, -1);
}

// Returns how many openings were copied to the selection layer. Candidates are matched to paste
// openings by feature ID, so one whose opening has left the paste layer is not counted: three
// candidates with one opening gone give 2. Done = false ends the highlighting and returns 0.
int StencilDesigner::HighlightFiducialCandidates(bool Done, bool Panel, bool Top) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step || fDisableClick) return 0;
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(step, kSelection);
  // Cleared ahead of the Done test, so that ending the highlight drops the old marks as well.
  selection->Clear();
  if (!Done) {
    SetGMode(gmNone);
    ShowLayers({}, 1, false, -1);
    return 0;
  }
  SetGMode(Top ? gmShowPossFiducialsTop : gmShowPossFiducialsBottom);
  const int32_t pasteId = Top ? StLayerPasteTop : StLayerPasteBottom;
  TQelLayerItem* paste = layerOf(step, pasteId);
  if (!paste) return 0;
  const TStFiducialList& list = Panel ? fPanelFidList : fPosFidList;
  // The IDs go into a set first, so the paste layer is walked once instead of once per candidate.
  // Candidates with FSelected set are left out.
  QSet<int32_t> ids;
  for (qsizetype i = 0; i < list.Count(); ++i)
    if (list.Items(i)->top() == Top && !list.Items(i)->FSelected) ids.insert(list.Items(i)->FeatId());
  // LastSet() below needs a set to add to, and the layer has just been cleared.
  if (selection->SetCount() == 0) selection->AddSetItem(0);
  int n = 0;
  for (qsizetype s = 0; s < paste->SetCount(); ++s) {
    const TQelListFeature& fs = paste->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      const TQelFeature* f = fs.GetItem(i);
      if (!ids.contains(f->ID())) continue;
      std::unique_ptr<TQelFeature> copy = f->Clone(TQelPoint(0, 0), 0, false);
      // The copy gets a shape from the selection layer's own list, so it does not lean on the
      // shape held by the paste layer. Features without a shape skip this.
      if (f->Shape()) copy->SetShape(selection->FShapes.GetOrAddShape(f->Shape()->Clone(0, false)));
      copy->CalculateBoundingBox();
      selection->LastSet()->AddFeature(std::move(copy));
      ++n;
    }
  }
  selection->CalculateBoundingBox(true);
  ShowLayers({kSelection, pasteId}, 1, false, -1);
  return n;
}

// Gives the boxes of the side's panel fiducials, with touching ones joined. A fiducial whose
// opening is not found on the paste layer leaves a cleared box in the result, which the caller has
// to skip.
std::vector<TQelBox> StencilDesigner::CollectPanelFiducialBoxes(bool Top) const {
  std::vector<TQelBox> boxes;
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* paste = layerOf(step, Top ? StLayerPasteTop : StLayerPasteBottom);
  for (qsizetype i = 0; i < fPanelFidList.Count(); ++i) {
    const TStFiducialItem* fid = fPanelFidList.Items(i);
    if (fid->top() != Top) continue;
    TQelBox box = TQelBox::Cleared();
    if (paste)
      for (qsizetype s = 0; s < paste->SetCount(); ++s)
        if (const TQelFeature* f = paste->FSets.GetItem(s)->FFeatures.GetItemByID(fid->FeatId())) {
          box = f->BoundBox;
          break;
        }
    boxes.push_back(box);
  }
  // Fiducials whose openings touch are moved with one box: the later box joins the nearest
  // earlier one it is not separate from.
  for (qsizetype i = qsizetype(boxes.size()) - 1; i >= 1; --i)
    for (qsizetype j = i - 1; j >= 0; --j) {
      // A cleared box has no place on the board, so it is neither joined nor used to join others.
      if (boxes[size_t(i)] == TQelBox::Cleared() || boxes[size_t(j)] == TQelBox::Cleared()) continue;
      if (boxes[size_t(j)].Check(boxes[size_t(i)]) == crSeparate) continue;
      boxes[size_t(j)].Union(boxes[size_t(i)]);
      // Running i downwards means the erase shifts only boxes already handled, and the break is
      // needed because box i no longer exists. If C touches B and B touches A, C first joins B,
      // then the wider B joins A, and one box is left.
      boxes.erase(boxes.begin() + i);
      break;
    }
  return boxes;
}

// Carries out one menu action on a side's candidates. Whatever the action, the steps after the
// switch drop the side's candidate list, clear the selection and refresh the panel.
void StencilDesigner::ApplyFiducialCandidates(bool Panel, bool Top, CandidateAction Action) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return;
  EnsureWorkLayers();
  TStFiducialList& list = Panel ? fPanelFidList : fPosFidList;
  const QString side = Top ? QStringLiteral("Top") : QStringLiteral("Bottom");
  // Reads FSelectMode when called, so each action logs before it changes the mode. Without a
  // select list the action still runs, unlogged.
  const auto log = [&](const char* text) {
    if (fSelectList)
      fSelectList->Add(std::make_unique<TStencilSelection>(TQelBox(), side, 0, FSelectMode, QString::fromLatin1(text)));
  };
  TQelLayerItem* selection = layerOf(step, kSelection);
  TQelLayerItem* paste = layerOf(step, Top ? StLayerPasteTop : StLayerPasteBottom);
  switch (Action) {
    case CandidateAction::SetAll:
      if (Panel) {
        log("Set all Panel fiducials as fiducials.");
        if (paste) {
          const int32_t fidId = Top ? StLayerFiducialsTop : StLayerFiducialsBottom;
          TQelLayerItem* fids = layerOf(step, fidId);
          // The fiducial layer is made on first use; the layer just added is the last one.
          if (!fids) {
            step->AddLayerItem(std::make_unique<TQelLayerItem>(fidId), QString());
            fids = step->LastLayer();
          }
          static const TQelBoxCheckResults kHit{crSurrounds, crOverlap, crIdentical};
          for (const TQelBox& box : CollectPanelFiducialBoxes(Top))
            if (!(box == TQelBox::Cleared())) paste->MoveToLayerBySelection(box, *fids, false, kHit, false);
          // Openings have left the paste layer, so its box is computed again. The counter is then
          // read from the fiducial layer rather than added up, which includes fiducials placed
          // there earlier.
          paste->CalculateBoundingBox(true);
          (Top ? fFidTopCnt : fFidBotCnt) = int(fids->FeatureCount());
        }
      } else {
        log("Set all possible fids.");
        // Both modes must be set before SetSelectedAsGMode, which works from them; the select mode
        // is ended straight after.
        FSelectMode = smSelect;
        FGMode = Top ? gmShowPossFiducialsTop : gmShowPossFiducialsBottom;
        SetSelectedAsGMode(step);
        FSelectMode = smNone;
      }
      break;
    case CandidateAction::DeleteAll:
      log(Panel ? "Delete all panel fiducials." : "Delete all possible fids.");
      if (paste && selection && selection->FeatureCount() > 0) {
        // Stricter than the set used for SetAll: an opening that merely overlaps a highlighted box
        // stays on the paste layer.
        static const TQelBoxCheckResults kInside{crSurrounds, crIdentical};
        // A local layer outside the step: the openings moved into it are destroyed with it at the
        // end of the block.
        TQelLayerItem discard(2053);
        for (qsizetype s = 0; s < selection->SetCount(); ++s) {
          const TQelListFeature& fs = selection->FSets.GetItem(s)->FFeatures;
          for (qsizetype i = 0; i < fs.Count(); ++i)
            paste->MoveToLayerBySelection(fs.GetItem(i)->BoundBox, discard, false, kInside, false);
        }
        paste->CalculateBoundingBox(true);
      }
      break;
    // The openings stay on the paste layer as ordinary ones; only the shared steps below end their
    // time as candidates.
    case CandidateAction::CutAll:
      log(Panel ? "Cut all panel fiducials as normal holes." : "Cut all possible fiducials as normal holes.");
      break;
  }
  // Before the captions, which count this list. The other side keeps its candidates.
  list.ClearSide(Top);
  if (selection) selection->Clear();
  UpdateFiducialCaptions();
  FillAdjustmentTree();
  fIsProductChange = true;
  SetGMode(gmNone);
  // The panel marks stay shown on their fiducial layer; the inferred ones end, like every other
  // candidate action, with the selection cleared.
  if (Action == CandidateAction::SetAll && Panel) {
    ShowSelectedFiducials(Top);
    ShowLayers({kSelection, Top ? StLayerFiducialsTop : StLayerFiducialsBottom}, 1, false, -1);
  } else {
    ShowLayers({}, 1, false, -1);
  }
}

// Moves nothing: it logs the edit and locks the four candidate buttons, so no other candidate
// action starts until EndFiducialEdit brings them back.
void StencilDesigner::EditFiducialSelection(bool Top) {
  if (fSelectList)
    fSelectList->Add(std::make_unique<TStencilSelection>(TQelBox(), Top ? QStringLiteral("Top") : QStringLiteral("Bottom"), 0,
                                                         FSelectMode, QStringLiteral("Edit possible fiducials.")));
  fiducialPanel.possTopEnabled = fiducialPanel.possBotEnabled = false;
  fiducialPanel.panelTopEnabled = fiducialPanel.panelBotEnabled = false;
}

// Accepting hands the selection to SetSelectedAsGMode and then drops the side's whole candidate
// list, including candidates left out of the selection. Without Accept the list is kept, so the
// buttons return with their old counts.
void StencilDesigner::EndFiducialEdit(bool Top, bool Accept) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return;
  if (Accept) {
    FGMode = Top ? gmShowPossFiducialsTop : gmShowPossFiducialsBottom;
    FSelectMode = smSelect;
    SetSelectedAsGMode(step);
    fPosFidList.ClearSide(Top);
  }
  // The candidate buttons come back through their captions: a side with no candidate left keeps
  // its "(0)" button disabled, as after every other candidate action, instead of offering a menu
  // that acts on nothing.
  UpdateFiducialCaptions();
  if (TQelLayerItem* selection = layerOf(step, kSelection)) selection->Clear();
  FSelectMode = smNone;
  SetGMode(gmNone);
  FGMode = gmNone;
  fIsProductChange = true;
  ShowLayers({}, 1, false, -1);
}
