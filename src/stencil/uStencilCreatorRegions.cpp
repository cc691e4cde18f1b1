// The left release of the viewer in the modes that make geometry other than openings: free text,
// step regions by mouse, around objects or of a fixed size, removing regions, moving the frame
// texts and the indicators, marking paste as text, and a closed contour of the data taken as the
// stencil frame.
#include "board/QelData.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/Messages.h"
#include "widgets/OpenDocument.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilFrameSize.h"
#include "stencil/uStencilSteps.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>

#include <cmath>

namespace {

// Id of the work layer that takes the features picked by a box. The modes below read the picks
// back from it, so it must not be cleared until their bounding box has been taken or the region
// has been built.
constexpr int32_t kSelection = 4097;

// A button that is missing or of another type reads as not checked, so an absent control leads to
// the same path as an unticked one.
bool isOn(const QObject* window, const char* name) {
  auto* b = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
  return b && b->isChecked();
}

QString suffixOf(int32_t id) { return TQelLayerID(id).FileSuffix(false); }

const QString kDrawRegion = QStringLiteral("<b>You must draw a rectangular region by using the left mouse button.</b>");

}  // namespace

// Returns true whenever the mode belongs here, even if the release was refused or did nothing, and
// false only for modes this switch does not handle. Box is the drawn rectangle, and a zero extent
// stands for a plain click. The designer and the board's step are used without a check, so both
// must exist before the call.
bool TfrmStencilCreator::releaseGeometryMode(const TQelBox& Box) {
  CreatorDesigner& d = *fDesigner;
  TQelStepItem* step = d.StencilBoard->Step();
  // Non-null only while the instance highlight is visible and fInsideInstanceOne is set. The
  // region helpers get it to repeat one region over the panel; with null they get just the single
  // region.
  const TPnlRpt* array = d.instanceHighlightVisible() && d.fInsideInstanceOne ? &d.fPanelReport : nullptr;
  // After a region: the count of step layers, "Remove region", the change flag and the guidance.
  const auto regionMade = [&](int32_t layer) {
    // The count is refreshed first because the delete button depends on it, and the guidance is
    // worked out last, from the state the steps before it have left.
    d.fEtchLayers = StepLayerCount(*step);
    if (QWidget* del = control(QStringLiteral("btnEtchDelete"))) del->setEnabled(d.fEtchLayers > 0);
    d.fIsProductChange = true;
    d.ShowLayers({layer}, 1, false, -1);
    d.guidanceText = UpdateGuidance(d.guidanceInputs());
  };
  // With neither side button checked there is no side to put a region on, so the modes that need
  // one return without a message.
  const bool sideChosen = isOn(this, "rbEtchTop") || isOn(this, "rbEtchBot");
  switch (d.FGMode) {
    case gmPlaceText: {
      const auto* edit = findChild<QLineEdit*>(QStringLiteral("edtFreeText"));
      const QString text = edit ? edit->text() : QString();
      if (text.isEmpty()) return true;
      TQelLayerItem* frame = step->FLayers.GetFirstItemWithLayerID(StLayerFrame);
      if (!frame || !frame->FLayerID.Visible) {
        ShowMsg(QStringLiteral("Stencil frame is not visible. Please select a stencil frame and/or make it visible in the layer list."),
                MsgKind::Warning);
        return true;
      }
      // One font of cell height 3000000 is enough for all free texts: the loop stops at the first
      // match, and a new font is added only if none is found. The height must stay equal to the
      // one given to PlaceText below.
      bool haveFont = false;
      for (qsizetype i = 0; i < frame->FShapes.Count() && !haveFont; ++i)
        if (auto* f = dynamic_cast<TQelShFont*>(frame->FShapes.GetItem(i)); f && f->CellHeight() == 3000000) haveFont = true;
      if (!haveFont) frame->FShapes.Add(std::make_unique<TQelShFont>(3000000, FSNormalBold));
      // A frame layer without any set gets set 0 first, so that there is one when the text is
      // placed.
      if (frame->SetCount() == 0) frame->AddSetItem(0);
      frame->PlaceText(d.fPMouseUp, text, 3000000, 0.0f, false, false, QStringLiteral("text"));
      frame->CalculateBoundingBox(true);
      d.fIsProductChange = true;
      // The log takes a box, so the click is written as one with both corners at the release
      // point.
      d.LogSelection(TQelBox(d.fPMouseUp.X, d.fPMouseUp.Y, d.fPMouseUp.X, d.fPMouseUp.Y), QStringLiteral("PasteFrame"),
                     QStringLiteral("Text"));
      d.SetGMode(gmNone);
      d.ShowLayers({}, 1, false, -1);
      return true;
    }
    case gmEtchThickness: {
      if (!sideChosen) return true;
      // A click without a drag has no area to make a region from, so the guidance asks for a
      // rectangle and the mode stays on.
      if (Box.ZeroExtent()) {
        d.guidanceText = kDrawRegion;
        return true;
      }
      const int32_t layer = StepLayerID();
      if (layer == -1) return true;
      if (!AddEtchRectangles(*step, layer, Box, array)) return true;  // nothing placed, nothing logged
      d.LogSelection(Box, suffixOf(layer), QStringLiteral("EtchArea"));
      regionMade(layer);
      return true;
    }
    case gmEtchThicknessOver: {
      const bool paste = isOn(this, "rbEtchPaste"), fromList = isOn(this, "rbEtchLayerlist");
      int32_t source = -1;
      // The objects come either from the paste layer of the chosen side or from the layer picked
      // in the list, where an id below 1 means none is picked. With neither source button checked
      // the release does nothing.
      if (paste) {
        if (!sideChosen) return true;
        source = isOn(this, "rbEtchTop") ? StLayerPasteTop : StLayerPasteBottom;
      } else if (fromList) {
        if (d.fSelectedLayerID < 1) {
          ShowMsg(QStringLiteral("Please select a layer containing the objects for etch oversize, from the dropdown list."),
                  MsgKind::Information);
          return true;
        }
        source = d.fSelectedLayerID;
      } else {
        return true;
      }
      // The selection stays in the drawn box: the region itself is repeated over the panel.
      const bool inside = d.fInsideInstanceOne;
      // Clearing the flag here does not stop the repetition, because array was already worked out
      // from it at the top of the method. The old value goes back right after the selection,
      // before any return.
      d.fInsideInstanceOne = false;
      // Only an unset select mode is replaced; one that was already chosen decides how the box
      // picks.
      if (d.FSelectMode == smNone) d.FSelectMode = smSelect;
      const int hits = d.SelectInBox(Box, source, false);
      d.fInsideInstanceOne = inside;
      if (hits < 1) return true;
      TQelLayerItem* selection = step->FLayers.GetFirstItemWithLayerID(kSelection);
      // Taken while the selection still holds its features, since the log entry further down needs
      // this box after the layer has been cleared.
      const TQelBox hit = selection->CalculateBoundingBox(true);
      if (hit.ZeroExtent()) {
        d.guidanceText = kDrawRegion;
        return true;
      }
      const int32_t layer = StepLayerID();
      const auto* over = findChild<QDoubleSpinBox*>(QStringLiteral("seEtchOversize"));
      // The field value is scaled by 1000000 and rounded, as a bare cast would cut off a product
      // that lands just below a whole number. A value of 0.15 gives 150000, and a missing field
      // gives 0.
      const int32_t oversize = int32_t(std::lround((over ? over->value() : 0.0) * 1000000));
      // With layer -1 the condition stops early and neither helper runs, so placed is false. Both
      // helpers read the picked features from the selection layer, which is why it is cleared only
      // afterwards.
      const bool placed = layer != -1 && (isOn(this, "rbEtchOverObjects")
                                              ? AddRegionByObjects(*step, kSelection, layer, oversize, array)
                                              : AddRegionByBoundBox(*step, kSelection, layer, oversize, array));
      selection->Clear();
      // A region that was not placed is not logged: the log is what publishing reports.
      if (!placed) {
        d.ShowLayers({}, 1, false, -1);
        return true;
      }
      d.LogSelection(hit, suffixOf(layer), QStringLiteral("EtchAreaOver"));
      regionMade(layer);
      return true;
    }
    case gmEtchThicknessFixed: {
      if (!sideChosen) return true;
      const int32_t layer = StepLayerID();
      // Only a click places the region; its south-west corner is the click.
      if (layer == -1 || !Box.ZeroExtent()) return true;
      const TQelPoint at = d.fPMouseUp;
      // The second corner adds the width to X and subtracts the height from Y. A click at (10, 20)
      // with a fixed size of 4 by 3 gives the corners (10, 20) and (14, 17).
      const TQelBox region(at.X, at.Y, at.X + fFixedEtchSize.X, at.Y - fFixedEtchSize.Y);
      if (!AddEtchRectangles(*step, layer, region, array)) return true;
      d.LogSelection(region, suffixOf(layer), QStringLiteral("EtchAreaFixed"));
      if (TQelLayerItem* selection = step->FLayers.GetFirstItemWithLayerID(kSelection)) selection->Clear();
      regionMade(layer);
      return true;
    }
    case gmEtchDelete: {
      auto* list = findChild<QComboBox*>(QStringLiteral("cbThicknessEtch"));
      // Index 0 counts as no choice, just like -1 for an empty list, so only entries from 1 on
      // name a layer to delete from.
      if (!list || list->currentIndex() <= 0) {
        ShowMsg(QStringLiteral("No layer thickness selected. Please select existing etch layer in \"Region thickness\"."),
                MsgKind::Information);
        return true;
      }
      const int32_t layer = list->currentData().toInt();
      const auto side = TQelLayerID(layer).LayerSide();
      if (side == lsTop || side == lsBottom)
        if (TQelLayerItem* l = step->FLayers.GetFirstItemWithLayerID(layer)) {
          // A mask with all bits set lets no feature class escape the deletion. The bounding box
          // is recalculated afterwards, because it may have shrunk.
          l->DeleteInsideSelection(Box, TQelClassIDs::FromBits(~uint64_t(0)), QString());
          l->CalculateBoundingBox(true);
        }
      d.LogSelection(Box, suffixOf(layer), QStringLiteral("EtchDelete"));
      // The count from before UpdateStepControls is kept so that the thickness list is refilled
      // only when the number of step layers has changed.
      const int before = d.fEtchLayers;
      UpdateStepControls();
      if (d.fEtchLayers != before) FillStepThicknessList();
      // With no step layer left there is nothing more to remove, so the mode ends. Otherwise it
      // stays on and the next box can delete further regions.
      if (d.fEtchLayers == 0) {
        d.SetGMode(gmNone);
        if (QWidget* mark = control(QStringLiteral("btnEtchMark"))) mark->setVisible(true);
      }
      d.fIsProductChange = true;
      d.guidanceText = UpdateGuidance(d.guidanceInputs());
      d.ShowLayers({}, 1, false, -1);
      return true;
    }
    case gmMoveFrameText:
      // One click is one move: the texts go to the release point and the mode ends at once.
      d.MoveFrameTexts(d.fPMouseUp);
      d.fIsProductChange = true;
      d.LogSelection(TQelBox(d.fPMouseUp.X, d.fPMouseUp.Y, d.fPMouseUp.X, d.fPMouseUp.Y), QStringLiteral("PasteFrame"),
                     QStringLiteral("TextMoveFixedText"));
      d.SetGMode(gmNone);
      d.ShowLayers({}, 1, false, -1);
      return true;
    case gmMoveDataIndicatorText:
      d.PlaceDataIndicators(d.fPMouseUp.X, d.fPMouseUp.Y);
      d.fIsProductChange = true;
      d.SetGMode(gmNone);
      d.ShowLayers({}, 1, false, -1);
      return true;
    case gmMarkAsText:
    case gmUnmarkText: {
      const bool top = d.ModeSideLayer() == StLayerPasteTop;
      const TSelectMode mode = d.FSelectMode;
      d.FSelectMode = smSelect;
      // The guard puts the caller's select mode back on both ways out, the early return for no
      // hits included. Marking and unmarking share this whole path.
      const auto restore = qScopeGuard([&d, mode] { d.FSelectMode = mode; });
      // Nothing hit: nothing marked, nothing changed.
      if (d.SelectInBox(Box, d.ModeSideLayer(), false) == 0) return true;
      d.SetSelectedAsGMode(step);
      d.ShowMarkedText(top);
      d.fIsProductChange = true;
      d.ShowLayers({kSelection}, 1, false, -1);
      return true;
    }
    case gmSelectFrame: {
      if (d.fSelectedLayerID < 1) {
        ShowMsg(QStringLiteral("Please select a layer containing the frame data in the dropdown list."), MsgKind::Information);
        return true;
      }
      TQelLayerItem* source = step->FLayers.GetFirstItemWithLayerID(d.fSelectedLayerID);
      if (!source) return true;
      // Must come before the lookup of the selection layer, whose result is used without a null
      // check.
      d.EnsureWorkLayers();
      TQelLayerItem* selection = step->FLayers.GetFirstItemWithLayerID(kSelection);
      selection->Clear();
      // Only segments, lines and arcs are picked as parts of a contour; other features inside the
      // box are left out.
      TQelClassIDs segments;
      for (const TQelClassID c : {CTQelFeSegment, CTQelFeLine, CTQelFeArc}) segments.Include(c);
      source->SelectFeatures(Box, *selection, 1000000, segments);
      if (selection->FeatureCount() == 0) return true;
      selection->CalculateBoundingBox(true);
      d.ShowLayers({kSelection}, 1, false, -1);
      d.guidanceText = UpdateGuidance(d.guidanceInputs());
      if (selection->LastSet() == nullptr || selection->LastSet()->FeatureCount() == 0) return true;
      // Shared by the refused and the accepted contour. It clears the selection, so it has to run
      // after the last step that still needs the picked features.
      const auto finish = [&] {
        d.LogSelection(Box, suffixOf(d.fSelectedLayerID), QStringLiteral("SelectFrame"));
        selection->Clear();
        d.ShowLayers({}, 1, false, -1);
      };
      if (!SelectedContourClosed(*selection)) {
        const int answer = ShowMsg(
            QStringLiteral("Please close the contour or contact your sales office."), MsgKind::Confirm,
            {QStringLiteral("&Try original layer\r\nOptimizing the paste layer might have made it impossible to select from the "
                            "paste layer. Try to select the paste frame from the original paste layer."),
             QStringLiteral("&Cancel\r\n")},
            false, QStringLiteral("The selected contour is not closed."));
        // mrFirstCommand is the first entry of the command list, the original layer, and the value
        // after it is the second, Cancel. Both drop the selection but keep the mode, so another
        // box can be drawn.
        if (answer == mrFirstCommand || answer == mrFirstCommand + 1) {
          selection->Clear();
          if (answer == mrFirstCommand) {
            // Layer 290 is taken when the bottom paste layer was selected, and 289 for any other
            // selected layer. It becomes the selected layer, so the next box picks from it.
            const int32_t original = d.fSelectedLayerID == StLayerPasteBottom ? 290 : 289;
            d.fSelectedLayerID = original;
            d.ShowLayers({original}, 1, false, -1);
          } else {
            d.ShowLayers({}, 1, false, -1);
          }
          return true;
        }
      }
      double w = 0, h = 0;
      if (!SelectedContourSizeValid(*selection, w, h)) {
        ShowMsg(QStringLiteral("The selected contour is too small. Must be at least 5 by 5 cm. Please close the contour or contact "
                               "your sales office."),
                MsgKind::Information);
        selection->Clear();
        d.ShowLayers({}, 1, false, -1);
        return true;
      }
      // The size goes into the fields before the question is asked; a refusal empties them again.
      // A width of 300 is passed on as 300000000.
      d.sizeXText = SizeFieldText(std::llround(w * 1e6));
      d.sizeYText = SizeFieldText(std::llround(h * 1e6));
      if (ShowMsg(QStringLiteral("Accept the selected contour? (You can delete the contour at a later point to select again or "
                                 "choose a frame in the list.)"),
                  MsgKind::Confirm) == mrNo) {
        // A refusal puts the frame tree and its buttons back to choosing a frame. Selecting from
        // the data is offered again only if there is a paste side, and -1 records that the frame
        // comes from no data layer.
        d.sizeXText.clear();
        d.sizeYText.clear();
        d.framePanel.treeEnabled = true;
        d.framePanel.deleteSelectedEnabled = false;
        d.controls.selectFromDataEnabled = d.fisPT || d.fisPB;
        d.fFrameFromLayerId = -1;
        finish();
        return true;
      }
      // Overlap is not among the criteria, so features that merely cross the contour are not asked
      // to be removed from the source layer.
      TQelBoxCheckResults criteria;
      criteria.Include(crSurrounds);
      criteria.Include(crIdentical);
      d.RemoveSelectedFeatures(d.fSelectedLayerID, false, criteria);
      SetStencilType(0, true);
      d.fIsProductChange = true;
      d.framePanel.treeEnabled = false;
      d.controls.selectFromDataEnabled = false;
      d.framePanel.deleteSelectedEnabled = true;
      // A contour of the data is cut as drawn: "Round" is for the frames the designer builds.
      d.framePanel.roundEnabled = d.framePanel.roundChecked = false;
      // Comes before the frame layer is measured below and before finish() clears the selection
      // that holds the contour.
      d.AcceptFrameContour();
      d.fFrameFromLayerId = d.fSelectedLayerID;
      // The list is created on first use and emptied each time, so that no texts of an earlier
      // frame remain. The frame offset starts again from zero for the same reason.
      if (!d.fTextList) d.fTextList = std::make_unique<TStencilTextList>();
      d.fTextList->Clear();
      d.fFrameMove = TQelPoint(0, 0);
      const TQelBox frameBox = StencilLayer(*d.StencilBoard, StLayerFrame)->CalculateBoundingBox(false);
      bool placed = false;
      TQelPoint size;
      // The texts start 5000000 in from the west and south edges of the frame box: with W = 0 and
      // S = -2000000 the start is (5000000, 3000000).
      PlaceFrameTexts(2, *d.StencilBoard, d.GetFrameTextValues(), placed, frameBox.W + 5000000, frameBox.S + 5000000,
                      *d.fTextList, size);
      d.fFixedTextSize = size;
      d.SetGMode(gmNone);
      d.ShowLayers({StLayerFrame}, 1, true, -1);
      finish();
      return true;
    }
    default:
      return false;
  }
}

// Only the two known link names lead to a page; any other link is ignored.
void TfrmStencilCreator::labAspectLinkClick(const QString& Link) {
  const QString page = Link == QLatin1String("RATIOS")   ? QStringLiteral("/ratios")
                       : Link == QLatin1String("FINISH") ? QStringLiteral("/finishes")
                                                         : QString();
  if (page.isEmpty()) return;
  QString base;
  if (fDesigner->readSetting) base = fDesigner->readSetting(QStringLiteral("ManualUrl"));
  // The deployment names its own manual host; the default points nowhere real.
  if (base.isEmpty()) base = QStringLiteral("https://manual.invalid/modules/stencil");
  const QString url = base + page;
  // openLink, when set, takes the place of OpenDocument, so a host can catch the address itself.
  if (openLink)
    openLink(url);
  else
    OpenDocument(url);
}

// Returns the layer id if the view should move to that layer, or -1 to leave the view as it is. A
// missing or empty layer gives -1, as there is nothing to move to.
int32_t TfrmStencilCreator::zoomLayerIfNeeded(int32_t LayerID) const {
  const CreatorDesigner& d = *fDesigner;
  TQelLayerItem* layer = d.StencilBoard ? StencilLayer(*d.StencilBoard, LayerID) : nullptr;
  TQelViewer* v = fViewer->Viewer();
  if (!layer || layer->FeatureCount() == 0 || !v) return -1;
  const TQelBox view = v->ZoomBox();
  // A view without width or height shows nothing useful, so it goes to the layer without any
  // comparison.
  if (view.W >= view.E || view.S >= view.N) return LayerID;
  // A view elsewhere, or one wider than the layer, goes to the layer; a view into it stays.
  const TQelBox box = layer->CalculateBoundingBox(true);
  if (view.Check(box) == crSeparate) return LayerID;
  // The sides are multiplied as doubles because the products outgrow 32 bits: 300000000 by
  // 300000000 is 9e16. A view of that size over a layer of 200000000 by 100000000, or 2e16, goes
  // to the layer.
  const auto area = [](const TQelBox& b) { return double(b.E - b.W) * double(b.N - b.S); };
  return area(view) > area(box) ? LayerID : -1;
}

// Reads the current mode, so it has to be called after the mode has been set. Without the instance
// layer, or with instance counts that add up to 1 or less, visibility is left as it was.
void TfrmStencilCreator::showInstanceLayerForMode() {
  CreatorDesigner& d = *fDesigner;
  TQelLayerItem* instance = d.StencilBoard ? StencilLayer(*d.StencilBoard, 4129) : nullptr;
  if (!instance || d.fPanelReport.InstCnt.X + d.fPanelReport.InstCnt.Y <= 1) return;
  // The modes that select by board show the first board's outline; the others hide it.
  switch (d.FGMode) {
    case gmSelectFiducials:
    case gmSelctiveAdjust:
    case gmDeleteObjects:
    case gmSplitFeatures:
    case gmEditWidthHeight:
    case gmTransfereObjects:
    case gmEtchThickness:
    case gmEtchThicknessOver:
    case gmEtchThicknessFixed:
      instance->FLayerID.SetVisible(true);
      break;
    default:
      instance->FLayerID.SetVisible(false);
      break;
  }
}

// Does nothing while fDisableClick is set. The mode is checked again after enterMode, and if it
// did not take effect, the selection and the view stay untouched.
void TfrmStencilCreator::rbFidClick(int32_t LayerID) {
  CreatorDesigner& d = *fDesigner;
  if (d.fDisableClick || !d.StencilBoard) return;
  enterMode(gmSelectFiducials);
  if (d.FGMode != gmSelectFiducials) return;
  if (TQelLayerItem* selection = StencilLayer(*d.StencilBoard, kSelection)) selection->Clear();
  // Id 1280 counts as the top side too; every other id is handled as bottom.
  const bool top = LayerID == StLayerPasteTop || LayerID == 1280;
  int32_t zoom = zoomLayerIfNeeded(LayerID);
  d.ShowSelectedFiducials(top);
  const int32_t fidId = top ? StLayerFiducialsTop : StLayerFiducialsBottom;
  TQelLayerItem* fids = StencilLayer(*d.StencilBoard, fidId);
  TQelLayerItem* layer = StencilLayer(*d.StencilBoard, LayerID);
  // The zoom target changes only if the view has to move anyway. It then goes to the fiducials if
  // their box touches or lies within the layer's box; fiducials wholly apart from the layer leave
  // the target on the layer.
  if (zoom != -1 && fids && fids->FeatureCount() > 0 && layer) {
    const TQelBoxCheckResult c = layer->CalculateBoundingBox(true).Check(fids->CalculateBoundingBox(true));
    if (c == crSurrounds || c == crOverlap || c == crIdentical) zoom = fidId;
  }
  // With both sides on one stencil the other side's paste stays in view.
  QList<int32_t> shown{kSelection, fidId, LayerID};
  if (d.controls.joinTopBottom) shown << StLayerPasteTop << StLayerPasteBottom;
  d.ShowLayers(shown, 1, false, zoom);
  showInstanceLayerForMode();
  syncControls();
}
