// The assembly data manager's commands: the board tools and the mouse on the viewer, imports and
// the save, the component list's popup menu, part links, prices, the RFQ and the exports.
#include "assemblyadm/dlgADM.h"

#include "assembly/CompList.h"
#include "assembly/Octopart.h"
#include "assembly/dlgGrid.h"
#include "assemblyadm/dlgAddComponent.h"
#include "assembly/dlgBOMImport.h"
#include "assembly/dlgOctopartOffers.h"
#include "assembly/dlgPnPExport.h"
#include "assembly/dlgPnPImport.h"
#include "assembly/fraCompList.h"
#include "assembly/fraComponent.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeText.h"
#include "widgets/InputMemo.h"
#include "orders/dlgAssyRFQ.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

using namespace adm;

namespace {

// Holds the wait cursor for as long as the object lives. Qt keeps override cursors on a stack, so
// each Wait takes back just its own, and the destructor does so on early returns and exceptions
// too.
struct Wait {
  Wait() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Wait() { QApplication::restoreOverrideCursor(); }
};

// The two points may come in either order, since a drag can run up or to the left; normalizing
// keeps width and height positive for the drawing calls.
QRect rectOf(QPoint a, QPoint b) { return QRect(a, b).normalized(); }

// The square from the press towards the cursor that frames the rubber circle of the remark tool.
QRect squareOf(QPoint down, QPoint at) {
  // The longer of the two distances becomes the side, and the signs keep the square in the quarter
  // the cursor went to. With the press at (100,100) and the cursor at (130,80) the side is 30 and
  // the far corner lands on (130,70).
  const int side = std::max(std::abs(at.x() - down.x()), std::abs(at.y() - down.y()));
  return rectOf(down, down + QPoint(at.x() >= down.x() ? side : -side, at.y() >= down.y() ? side : -side));
}

TextRequest textRequest(const QString& caption, const QString& prompt, const QString& value) {
  TextRequest r;
  r.caption = caption;
  r.prompt = prompt;
  r.value = value;
  return r;
}

}  // namespace

// --- tools and the mouse ---------------------------------------------------------------------------

TQelBox TdlgADM::pickBox(QPoint a, QPoint b) const {
  // Turns two screen points into a search box on the board. Without a viewer there are no
  // coordinates to convert to, so the caller gets a default box.
  TQelViewer* v = fProdVwr->Viewer();
  if (!v) return {};
  return AssemblyDataManager::PickBox(v->ScreenToStepCoordinates(a), v->ScreenToStepCoordinates(b));
}

// Takes the rubber shape off by drawing it a second time, so it needs exactly the press point,
// move point and shape kind that it was last drawn with. Clearing the move point marks the shape
// as gone; without that a second call would draw it back onto the picture.
void TdlgADM::removeRubber() {
  TQelViewer* v = fProdVwr->Viewer();
  if (!v || FMouseMovePt.isNull() || FMouseDownPt.isNull()) return;
  if (fRubberCircle)
    v->DrawCircle(squareOf(FMouseDownPt, FMouseMovePt));
  else
    v->DrawRectangle(rectOf(FMouseDownPt, FMouseMovePt));
  FMouseMovePt = QPoint();
}

// Brings the layers into a state the tool can work on, asking the user where there is a choice.
// False means that there is no board or that a question was dismissed; ToolClick then lets the
// button up again. The range tests rely on the numeric order of the tool constants.
bool TdlgADM::prepareTool(int tool) {
  TQelStepItem* step = fAdm->Step();
  if (!step) return false;
  if (tool >= toolAlign && tool <= toolFiducial) {
    const bool t = fAdm->LayerShown(LayCompTop), b = fAdm->LayerShown(LayCompBot);
    const bool both = fAdm->Layer(LayCompTop) && fAdm->Layer(LayCompBot);
    // Equal flags mean that both component sides are shown or both are hidden, so a click could
    // not tell which side is meant. Tools up to toolKeyPin always need the choice made here; the
    // add and fiducial tools come this way only when both layers exist, and otherwise go on to the
    // branches that can create one.
    if (t == b && (tool <= toolKeyPin || both)) {
      const int a = ShowMsg(QStringLiteral("There must be one (and only one) visible component layer to perform this operation.\r\n"
                                           "Do you wish to make the top side visible?\r\n(If you answer NO then the bottom side will be made visible.)"),
                            MsgKind::Confirm, {QStringLiteral("&Yes"), QStringLiteral("&No")}, true);
      // Button answers count up from mrFirstCommand, here Yes first and No next. A lower value
      // means that the question was dismissed, and then no layer has been touched yet.
      if (a < mrFirstCommand) return false;
      fAdm->SetLayerShown(LayCompTop, a == mrFirstCommand);
      fAdm->SetLayerShown(LayCompBot, a != mrFirstCommand);
      fAdm->BoardChanged();
      fProdVwr->PopulateLayerList();
      RedrawBoard(false);
    } else if (t == b) {
      if (fAdm->Layer(LayCompTop) || fAdm->Layer(LayCompBot)) {
        // Just one of the two layers exists here, so the question offers to create the other one.
        // Yes makes the new side, hides the existing one and shows the new; No shows the layer
        // that is already there. Either way one side is left to place on.
        const bool onlyBottom = fAdm->Layer(LayCompBot) != nullptr;
        if (AskYesNo(QStringLiteral("There are no visible components. Do you wish to create a component layer on the ") +
                     (onlyBottom ? QStringLiteral("top") : QStringLiteral("bottom")) +
                     QStringLiteral(" side?\r\nIf not, then please make the desired component layer visible."))) {
          fAdm->EnsureLayer(onlyBottom ? LayCompTop : LayCompBot);
          fAdm->SetLayerShown(onlyBottom ? LayCompBot : LayCompTop, false);
          ShowComponentSide(!onlyBottom, false);
        } else {
          ShowComponentSide(onlyBottom, false);
        }
      } else {
        const int a = ShowMsg(QStringLiteral("This product has no component layers.\r\nDo you wish to place on the top side?\r\n"
                                             "(If you answer NO then the component will be placed on the bottom side.)"),
                              MsgKind::Confirm, {QStringLiteral("&Yes"), QStringLiteral("&No")}, true);
        if (a < mrFirstCommand) return false;
        const bool bottom = a != mrFirstCommand;
        // A board without component layers gets its first one here, on the side the user picked,
        // before ShowComponentSide is asked to show it.
        fAdm->EnsureLayer(bottom ? LayCompBot : LayCompTop);
        ShowComponentSide(bottom, false);
      }
    }
  }
  // Without test point layers there is nothing to show and the tool starts all the same. If they
  // exist but are all hidden, the bottom one is shown when bottom copper is visible, else the top
  // one, or the bottom one where no top layer exists.
  if (tool == toolAlignTP) {
    if (!fAdm->Layer(LayTestTop) && !fAdm->Layer(LayTestBot)) return true;
    if (!fAdm->LayerShown(LayTestTop) && !fAdm->LayerShown(LayTestBot)) {
      if (fAdm->LayerShown(LayCopperBot) && fAdm->Layer(LayTestBot))
        fAdm->SetLayerShown(LayTestBot, true);
      else
        fAdm->SetLayerShown(fAdm->Layer(LayTestTop) ? LayTestTop : LayTestBot, true);
      fProdVwr->PopulateLayerList();
      RedrawBoard(false);
    }
  }
  return true;
}

// Keeps at most one tool pressed. The button's checked state is read after the click has changed
// it, so clicking a pressed tool arrives here as toolNone and ends it. Picks and the guide line's
// start are dropped first in either case, so a half-finished two-pick action never carries over
// into the next tool.
void TdlgADM::ToolClick(QAction* button) {
  for (QAction* t : fTools)
    if (t != button) t->setChecked(false);
  const int tool = button->isChecked() ? button->property("tag").toInt() : 0;
  fAdm->ResetPicks();
  FMouseRubberPt = QPoint();
  if (tool == toolNone) {
    if (TfraQelImg* img = fProdVwr->Img()) img->SetDisableMouse(false);
    return;
  }
  if (pag->currentIndex() != 0) {
    // The tools work on the first page. The switch is made with the tab widget's signals blocked,
    // so nothing connected to a page change runs in the middle of starting the tool.
    const QSignalBlocker block(pag);
    pag->setCurrentIndex(0);
  }
  if (!prepareTool(tool)) {
    button->setChecked(false);
    return;
  }
  if (TQelViewer* v = fProdVwr->Viewer()) {
    // The tools start on an unmirrored, upright view. Quarter turns complete the circle: a
    // rotation near 90 takes three, near 180 two and near 270 one. The bands are 45 to 135, 136 to
    // 225 and 226 to 315; whatever lies outside them counts as upright already.
    if (v->ViewMir()) v->MirrorView(true);
    const int rot = v->ViewRot();
    const int turns = rot > 44 && rot < 136 ? 3 : rot > 135 && rot < 226 ? 2 : rot > 225 && rot < 316 ? 1 : 0;
    for (int i = 0; i < turns; ++i) v->RotateView(true, false);
  }
  ShowToolHelp(button);
  RedrawBoard(false);
  // The marks are drawn straight onto the finished picture, so this has to come after the redraw,
  // which would wipe them.
  if ((tool == toolOutline || tool == toolKeyPin) && fList->FocusedComp()) markInstance(fList->FocusedComp()->Location());
}

void TdlgADM::ImgMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint p) {
  FMouseDownPt = p;
  FMouseMovePt = QPoint();
  const int tool = CurrentTool();
  TQelViewer* v = fProdVwr->Viewer();
  // Decides at the press who owns the mouse until the release: the viewer when no tool is active,
  // when Ctrl is held with the move tool, or for a button other than the left. The move and
  // release handlers go by this flag, so a change of the modifier keys in mid-drag does not hand
  // the drag over.
  fViewerHasMouse = tool == toolNone || (tool == toolMove && (mods & Qt::ControlModifier)) || button != Qt::LeftButton;
  if (fViewerHasMouse && v) v->MouseDown(mouseButtonOf(button), shiftStateOf(mods, button), p);
}

void TdlgADM::ImgMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint p) {
  TQelViewer* v = fProdVwr->Viewer();
  if (!v) return;
  if (fViewerHasMouse || CurrentTool() == toolNone) v->MouseMove(shiftStateOf(mods, buttons), p);
  // Moving with the right button down gives up a pending first pick. The guide line starts from a
  // stored screen position, so its start point is dropped along with the pick.
  if (buttons & Qt::RightButton) {
    fAdm->ResetPicks();
    FMouseRubberPt = QPoint();
  }
  const int tool = CurrentTool();
  if ((buttons & Qt::LeftButton) && tool != toolNone && !fViewerHasMouse && !FMouseDownPt.isNull()) {
    // The old shape has to go before fRubberCircle and the move point change, because removeRubber
    // redraws it from those very values. In the other order it would draw a different shape and
    // leave the old one standing.
    removeRubber();
    fRubberCircle = tool == toolRemarkAdd;
    // The move point stays the cursor even for the circle: the remark is centred on the dragged
    // rectangle, not on the square that frames the rubber circle.
    FMouseMovePt = p;
    if (fRubberCircle) {
      v->DrawCircle(squareOf(FMouseDownPt, FMouseMovePt));
    } else {
      v->DrawRectangle(rectOf(FMouseDownPt, FMouseMovePt));
    }
  } else if (buttons == Qt::NoButton && tool != toolNone && tool != toolRemarkAdd && !FMouseRubberPt.isNull()) {
    v->DrawLine(FMouseRubberPt, p);
    v->DrawLine(FMouseRubberPt, p);  // drawn and taken back: the picture keeps no trace
  }
}

void TdlgADM::ImgMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint p) {
  TQelViewer* v = fProdVwr->Viewer();
  if (!v) return;
  // The viewer finishes what it was given at the press, and the tool's points are cleared so that
  // nothing of this drag is taken for a rubber shape. A left release with a tool active still runs
  // on below, where Ctrl with the move tool then ends without a pick.
  if (button == Qt::RightButton || fViewerHasMouse) {
    fViewerHasMouse = true;
    v->MouseUp(mouseButtonOf(button), shiftStateOf(mods, button), p);
    FMouseDownPt = FMouseMovePt = QPoint();
  }
  if (button != Qt::LeftButton) return;
  const int tool = CurrentTool();
  const bool ctrl = mods & Qt::ControlModifier;
  if (tool == toolNone) {
    // Without a tool, Ctrl+Alt+click looks up the component within five pixels of the cursor and
    // focuses it in the list. Shift must be up, and a disabled list is left alone.
    if ((mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == (Qt::ControlModifier | Qt::AltModifier) && fComps->isEnabled()) {
      if (TQelFeComponent* c = fAdm->FindComponentAt(pickBox(p - QPoint(5, 5), p + QPoint(5, 5)))) fComps->Focus(c->Des(), false);
    }
    return;
  }
  // A release with no press on record counts as a click on the spot where the button came up.
  if (FMouseDownPt.isNull()) FMouseDownPt = p;
  const QPoint moved = FMouseMovePt.isNull() ? p : FMouseMovePt;
  // A click of the two-pick tools takes the few pixels under the cursor, as Ctrl+Alt finds a
  // component: the 0.1 mm square of a bare click missed the marker the user clicked on.
  const bool twoPick = tool == toolAlign || tool == toolMove || tool == toolAlignTP;
  // Up to two pixels of travel, across and down added together, still count as a click: a shift of
  // (1,1) does, one of (2,1) is a drag. A drag uses the rectangle as drawn, while the other tools
  // convert even a click's own two points.
  const bool click = (moved - FMouseDownPt).manhattanLength() <= 2;
  TQelBox box = twoPick && click ? pickBox(FMouseDownPt - QPoint(5, 5), FMouseDownPt + QPoint(5, 5))
                                 : pickBox(FMouseDownPt, moved);
  if (tool >= toolOutline && tool <= toolFiducial) {
    int kind = pkCopper;
    // For the tools from outline to fiducial, Ctrl switches the snapping off instead of cancelling
    // the pick. The box that SnapSearch gives back replaces the one dragged by the user and is
    // what gets placed.
    bool snap = !ctrl;
    box = fAdm->SnapSearch(box, kind, snap);
    if (fAdm->fSnapRefused) {  // the user was told why; nothing is placed on a wrong spot
      removeRubber();
      return;
    }
  } else if (ctrl) {
    // For the remaining tools a left release with Ctrl held is no pick. This is also where a Ctrl
    // drag with the move tool ends, after the viewer has had its release.
    return;
  }
  switch (tool) {
    case toolOutline:
    case toolKeyPin:
      removeRubber();
      fAdm->ApplyOutlineOrKeyPin(box, !ctrl, tool);
      // Both buttons are let up first, so ToolClick finds its button unchecked and takes the
      // toolNone path, which resets the picks. Outline and key pin therefore end after one use.
      for (QAction* t : {fTools.at(2), fTools.at(3)}) t->setChecked(false);
      ToolClick(fTools.at(2));
      break;
    case toolAdd:
    case toolFiducial:
      removeRubber();
      addComponentAt(box.GetCenter(), tool == toolFiducial);
      break;
    case toolRemarkAdd:
      removeRubber();
      placeRemark(box);
      break;
    case toolRemarkEdit:
      editRemark(box);
      break;
    case toolRemarkDel:
      deleteRemarks(box);
      break;
    default: {
      // The two-pick tools pass here twice. An accepted first pick stores the picked point as the
      // start of the guide line that ImgMouseMove draws, then returns without a redraw, because
      // nothing on the board has changed. A refused one leaves the tool waiting for another try.
      if (!fAdm->fHasFirstPick) {
        removeRubber();
        if (fAdm->FirstPick(box, tool)) {
          FMouseRubberPt = v->StepToScreenCoordinates(fAdm->FAlignPt);
          FMouseMovePt = QPoint();
        }
        return;
      }
      removeRubber();
      // A refused second pick also returns early, with the tool still pressed. Only an accepted
      // one clears the guide line's start and goes on to the common end, which redraws the board.
      if (!fAdm->SecondPick(box, tool)) return;
      FMouseRubberPt = FMouseDownPt = QPoint();
      break;
    }
  }
  if (tool >= toolRemarkAdd && tool <= toolRemarkDel) removeRubber();
  // The board's extent is computed anew before the redraw, since a placed, moved or deleted item
  // may have changed it and a redraw that zooms to fit depends on it.
  fProdVwr->Board()->CalculateBoundingBox(true);
  // The align tool and the tools numbered from toolRemarkAdd up are released after one use and the
  // board is fitted to the view. The add, fiducial and move tools stay pressed and keep the zoom,
  // so the user can carry on at the same place.
  const bool fit = tool == toolAlign || tool >= toolRemarkAdd;
  if (fit) ReleaseTools();
  UpdateButtons();
  RedrawBoard(fit);
}

void TdlgADM::addComponentAt(TQelPoint p, bool fiducial) {
  // No target layer means nowhere to place, so this comes before the user is asked for a
  // designator.
  if (!fAdm->AddTargetLayer()) return;
  QString des;
  const TQelFeComponent* source = nullptr;
  if (fiducial) {
    // Fiducials get the next free designator without a question. For other parts the dialog checks
    // the typed name through CheckDesignator and offers the focused component as a template; an
    // empty result is a cancel. Only when the user chose to copy does the focused component become
    // the source, otherwise the new one starts without one.
    des = fAdm->NextFiducialDesignator();
  } else {
    const TQelFeComponent* focused = fList->FocusedComp();
    bool copy = false;
    des = TdlgAddComponent::Execute(
        this, [this](const QString& text) { return fAdm->CheckDesignator(text); },
        focused ? focused->Des() + QStringLiteral(" (") + focused->ManufPN() + QStringLiteral(")") : QString(), copy);
    if (des.isEmpty()) return;
    if (copy) source = focused;
  }
  fAdm->AddComponentAt(p, fiducial, des, source);
  RefreshBomGrid();
}

void TdlgADM::placeRemark(const TQelBox& box) {
  QString text;
  // A handler set in inputMemo takes the place of the modal memo dialog; both branches need the
  // same function type for the conditional, hence the explicit wrapper. Cancelling leaves the
  // board as it was.
  const auto ask = inputMemo ? inputMemo : std::function<bool(const QString&, const QString&, QString&)>(&InputMemo);
  if (!ask(QStringLiteral("Place remark"), QStringLiteral("Enter your remark text (with line breaks as necessary)"), text)) return;
  if (fAdm->PlaceRemark(box, text)) {
    fProdVwr->PopulateLayerList();
    UpdateButtons();
  }
}

void TdlgADM::editRemark(const TQelBox& box) {
  QString message;
  TQelFeature* text = fAdm->RemarkTextAt(box, message);
  // The rubber shape comes off before any dialog opens, while the picture it was drawn on is still
  // the one on screen.
  removeRubber();
  if (!text) {
    if (!message.isEmpty()) ShowMsg(message, MsgKind::Warning);
    return;
  }
  // The cast is not checked at run time, so RemarkTextAt must hand back nothing but text items.
  // The current text is the dialog's starting value, and a cancel leaves the remark unchanged.
  QString value = static_cast<TQelFeTextItem*>(text)->Text();
  if (InputQuery(textRequest(QStringLiteral("Edit remark text"), QStringLiteral("Text"), value), value)) fAdm->SetRemarkText(text, value);
}

void TdlgADM::deleteRemarks(const TQelBox& box) {
  const std::vector<TQelFeature*> hit = fAdm->RemarksAt(box);
  // The rubber rectangle stays up while the question is open, so the user sees what was selected.
  // The pointers in hit are used once, by DeleteRemarks, and must not be touched after it. The
  // second removeRubber below serves the No answer; after a Yes it finds the move point cleared
  // and does nothing.
  if (!hit.empty() && AskYesNo(QStringLiteral("Are you sure you wish to delete the selected remarks?"))) {
    removeRubber();
    fAdm->DeleteRemarks(hit);
  }
  removeRubber();
}

void TdlgADM::markInstance(TQelPoint p) {
  TQelViewer* v = fProdVwr->Viewer();
  if (!v) return;
  // The radii are in screen pixels, so the three rings look the same at each zoom. As the centre
  // is converted with the current view, the zoom has to be set and the board drawn before the
  // marks.
  const QPoint c = v->StepToScreenCoordinates(p);
  for (int r : {15, 20, 25}) v->DrawCircle(QRect(c - QPoint(r, r), c + QPoint(r, r)));
}

void TdlgADM::highlightPads(const QString& des) {
  TQelViewer* v = fProdVwr->Viewer();
  if (!v) return;
  // Side 0 is top and 1 is bottom, and the side is added to the top constants, so each bottom
  // layer must directly follow its top one in the numbering. A side whose components are hidden is
  // passed over, which keeps pads from lighting up on a side the user does not see.
  for (int side = 0; side < 2; ++side) {
    if (!fAdm->LayerShown(LayCompTop + side)) continue;
    TQelLayerItem* tp = fAdm->Layer(LayTestTop + side);
    if (!tp || tp->SetCount() == 0) continue;
    const TQelListFeature& fs = tp->LastSet()->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (fs.GetItem(i)->Des().compare(des, Qt::CaseInsensitive) == 0) {
        const TQelBox b = fs.GetItem(i)->BoundBox;
        v->DrawFilledRectangle(rectOf(v->StepToScreenCoordinates(b.SW()), v->StepToScreenCoordinates(b.NE())));
      }
  }
}

void TdlgADM::zoomToInstance() {
  TQelFeComponent* c = fList->FocusedComp();
  TQelViewer* v = fProdVwr->Viewer();
  if (!c || !v) return;
  // Tools are released first, then zoom, drawing and marks follow in that order, because the marks
  // use the new view's coordinates and would be lost under a later redraw.
  ReleaseTools();
  // The zoom size is in micrometres and the board in nanometres, so the default 35000 becomes
  // 35000000, a box of 3.5 cm around the component.
  v->SetZoomBox(TQelBox::CreateCentered(int32_t(int64_t(fZoomSize) * 1000), c->Location()));
  // The focused row names its side, with 1 for the bottom. A negative value means that the row has
  // none, and then the component's own side decides.
  const bool bottom = fList->FocusedLay() == 1 || (fList->FocusedLay() < 0 && c->Bot());
  // A hidden side is brought up by ShowComponentSide; a visible one only needs drawing again for
  // the new zoom.
  if (!fAdm->LayerShown(bottom ? LayCompBot : LayCompTop))
    ShowComponentSide(bottom, true);
  else
    v->DrawStepItem(true);
  markInstance(c->Location());
  if (chkPads->isChecked() && chkPads->isEnabled()) highlightPads(c->Des());
}

void TdlgADM::highlightAllInstances() {
  int row = fList->Focused();
  // A row without a parent is a class, the top level over components and their instances, and has
  // no single part to show.
  if (!fList->Valid(row) || fList->Row(row).parent < 0) return;
  // The side is the focused row's own: an instance on the other side of its part shows that side's
  // instances, not those of the side the part was first met on.
  const int side = fList->Row(row).side;
  if (side < 0) return;
  // From an instance the search goes up to its component, whose children are all the instances.
  // The side was read before this step, so it is still the one of the row the user was on.
  if (fList->IsInstance(row)) row = fList->Row(row).parent;
  TQelBox box = TQelBox::Cleared();
  std::vector<TQelFeComponent*> shown;
  for (int child : fList->Row(row).children)
    if (fList->Row(child).side == side && fList->Row(child).comp) {
      box.Union(fList->Row(child).comp->Location());
      shown.push_back(fList->Row(child).comp);
    }
  TQelViewer* v = fProdVwr->Viewer();
  if (shown.empty() || !v) return;
  // Adds 2 mm of margin. A single instance, or several in one line, would otherwise give a zoom
  // box without width or height.
  box.Expand(2000000);
  v->SetZoomBox(box);
  if (!fAdm->LayerShown(side ? LayCompBot : LayCompTop))
    ShowComponentSide(side == 1, true);
  else
    v->DrawStepItem(true);
  for (TQelFeComponent* c : shown) {
    markInstance(c->Location());
    if (chkPads->isChecked() && chkPads->isEnabled()) highlightPads(c->Des());
  }
}

// --- imports and the save ----------------------------------------------------------------------------

void TdlgADM::Import(int k, bool fromProduct) {
  // fTools is indexed by tag less one. The kinds are 1 for placements, 2 for placements of the
  // bottom only, 3 for a BOM and 4 for test points. The data comes from a product file or from
  // disk, except that a BOM not taken from the product has no stream here and its dialog picks the
  // file. Test points finish in their own branch; the other kinds hand back layers, which are
  // adopted at the end.
  for (int i : {0, 4, 9}) fTools.at(i)->setChecked(false);
  if (k < 1 || k > 4) return;
  TQelStepItem* step = fAdm->Step();
  if (!step || !FProd) return;
  if (k == 4 && (fAdm->Layer(LayTestTop) || fAdm->Layer(LayTestBot)) &&
      !AskYesNo(QStringLiteral("This operation will delete the existing test point layer(s).\r\nAre you sure you wish to continue?")))
    return;
  const QString D = ImportDescription(k);
  std::unique_ptr<QBuffer> stream;
  QString fileName;
  bool fromDisk = false;
  if (fromProduct) {
    const auto files = ImportableProductFiles(fServer ? fServer->GetProductFileList(FProd->ProdID()) : QString());
    MessageRequest r;
    r.caption = QStringLiteral("Import ") + D;
    r.text = QStringLiteral("Select a ") + D + QStringLiteral(" file to import");
    r.kind = MsgKind::Confirm;
    r.withCancel = true;
    for (const auto& [line, name] : files)
      r.buttons.append(QStringLiteral("Embedded .") + QFileInfo(name).suffix() + QStringLiteral(" file\r\n") + name);
    if (r.buttons.isEmpty()) return;
    const int a = ShowMsg(r);
    // Buttons were added in the order of the files, so the answer less mrFirstCommand is the index
    // of the file. A cancel falls outside the range and ends the import.
    if (a < mrFirstCommand || a - mrFirstCommand >= int(files.size())) return;
    fileName = files[size_t(a - mrFirstCommand)].second;
    stream = fServer->GetProductContent(FProd->ProdID(), fileName);
    if (!stream) return;
    // The file is already part of the product, so no copy of it is kept for saving, and one left
    // from an earlier import of this kind is dropped.
    fAdm->fSources[size_t(k - 1)] = SourceCopy();
  } else if (k != 3) {
    fileName = AskOpenFileName(QStringLiteral("Import ") + D,
                               k == 4 ? QStringLiteral("IPC files (*.ipc *.356 *.d356);;All files (*)")
                                      : QStringLiteral("PnP files (*.txt *.xyr *.mnt *.mnb *.plc *.csv *.318 *.p_p *.pos);;All files (*)"));
    if (fileName.isEmpty()) return;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
      ShowMsg(QStringLiteral("Cannot read ") + fileName + QStringLiteral(": ") + f.errorString(), MsgKind::Error);
      return;
    }
    stream = std::make_unique<QBuffer>();
    stream->setData(f.readAll());
    // The earlier copy is dropped before the import runs. For placements SetSourceCopy stores the
    // new one further down, and only after the dialog was accepted, so a cancelled import leaves
    // no copy for this kind.
    fAdm->fSources[size_t(k - 1)] = SourceCopy();
    fromDisk = true;
  }
  if (stream) stream->open(QIODevice::ReadOnly);
  Wait wait;
  TCompLayers lays;
  lays.Top = fAdm->Layer(LayCompTop);
  lays.Bottom = fAdm->Layer(LayCompBot);
  int r = -1;
  // Taken before the import runs, since the import may alter the existing layers. NoteUnplaced
  // needs the state from before the BOM to tell which parts it added.
  const AssemblyDataManager::ComponentIds before = fAdm->Components();
  if (k == 3) {
    const TQelBox bounds = step->CalculateBoundingBox(false);
    // The dialog may write the name of the file the user chose into fn. Only such a file from disk
    // is read again and kept as the source copy; product files and names containing BOMstream are
    // left out.
    QString fn = fileName;
    r = bomImport ? bomImport(stream.get(), lays, bounds.SW(), fn) : TdlgBOMImport::Execute(stream.get(), lays, bounds.SW(), fn, true);
    if (r >= 0 && !fn.isEmpty() && !fn.contains(QStringLiteral("BOMstream"), Qt::CaseInsensitive) && !fromProduct) {
      QFile f(fn);
      if (f.open(QIODevice::ReadOnly)) fAdm->SetSourceCopy(3, fn, f.readAll());
    }
  } else if (k == 4) {
    QString report;
    if (fAdm->ImportTestPoints(*stream, fileName, fromDisk, report)) {
      fProdVwr->ShowSide(fAdm->Layer(LayTestTop) ? 0 : 1);
      fAdm->SetLayerShown(LayOutline, true);
      fAdm->SetLayerShown(fAdm->Layer(LayTestTop) ? LayCompTop : LayCompBot, true);
      fProdVwr->PopulateLayerList();
      UpdateButtons();
      RedrawBoard(true);
    } else {
      // The old test-point layers are gone even when the file gave none: the viewer's layer list
      // still holds them and must not be used before it is filled again.
      fProdVwr->PopulateLayerList();
      UpdateButtons();
      RedrawBoard(false);
    }
    activateWindow();
    return;
  } else {
    const TQelBox bounds = step->CalculateBoundingBox(false);
    const TQelPoint size(bounds.GetWidth(), bounds.GetHeight());
    r = pnpImport ? pnpImport(*stream, lays, size, k == 2) : TdlgPnPImport::Execute(*stream, lays, size, k == 2, true);
    if (r >= 0 && fromDisk) fAdm->SetSourceCopy(k, fileName, stream->data());
  }
  // A negative result is a cancel, and the layers stay as they were. Otherwise bit 1 stands for a
  // new top layer and bit 2 for a new bottom one: 3 means both, and 0 an import that made no new
  // layer.
  if (r < 0) return;
  const bool madeTop = r & 1, madeBot = r & 2;
  if (madeTop) action(QStringLiteral("btnPnPImport"))->setEnabled(false);
  if (madeBot && k != 1) action(QStringLiteral("btnPnPImpBot"))->setEnabled(false);
  // Ownership of the new layers passes to the model here, so lays must not be used for them
  // afterwards. A side that was not made is passed as nullptr.
  fAdm->AdoptComponentLayers(madeTop ? std::move(lays.NewTop) : nullptr, madeBot ? std::move(lays.NewBottom) : nullptr);
  if (k == 3)
    fAdm->NoteUnplaced(before);  // what the BOM named and the placements lack
  else
    fAdm->PlacementsImported(k == 1, true);
  // Worked out after the new layers were adopted, so a bottom side that has just been imported
  // counts. The top is shown unless the bottom is the only side there is.
  const bool onlyBottom = fAdm->Layer(LayCompBot) && !fAdm->Layer(LayCompTop);
  fAdm->RefreshComponents();
  ShowComponentSide(onlyBottom, true);
  RefreshBomGrid();
  UpdateButtons();
  // Repeated because UpdateButtons has run since the first time; the last word on this button has
  // to come after it.
  if (madeTop) action(QStringLiteral("btnPnPImport"))->setEnabled(false);
  activateWindow();
}

void TdlgADM::Save() {
  if (!fAdm->AnyModified() || !fServer) return;
  if (!fAdm->ConfirmSave()) return;
  // Lets up the align, add, test point align and remark tools by index, so no pick can fall into
  // the save. The save button goes off as well, until UpdateButtons sets it again from the state
  // after saving.
  for (int i : {0, 4, 9, 6, 7, 8}) fTools.at(i)->setChecked(false);
  action(QStringLiteral("btnSave"))->setEnabled(false);
  {
    Wait wait;
    fAdm->Save(*fServer);
  }
  // The inner block has ended, so the normal cursor is back before the window catches up on its
  // painting. User input is held back, so clicks made during the save do not act before the
  // buttons are up to date.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  UpdateButtons();
}

// --- the list, its popup and the editor ----------------------------------------------------------------

QAction* TdlgADM::addMenu(QMenu* menu, const QString& name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  // The object name is the key by which action() finds the item and statusCommand recognises it,
  // so it has to be unique and agree with the names used there.
  a->setObjectName(name);
  return a;
}

void TdlgADM::buildPopup() {
  popComp = new QMenu(this);
  // The handler is copied into the connection, because the parameter is gone once the menu is
  // built while the connection lives as long as the action. The command runs inside guarded, so an
  // exception is shown and does not travel into Qt's event loop.
  const auto item = [this](const char* name, const QString& caption, auto f, const QKeySequence& key = {}) {
    QAction* a = addMenu(popComp, QString::fromLatin1(name), caption);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, f] { guarded([&] { f(); }); });
    return a;
  };
  item("mnuCompEdit", QStringLiteral("&Edit component"), [this] { editMode(-1); }, QKeySequence(Qt::CTRL | Qt::Key_E));
  item("mnuOctopart", QStringLiteral("Link to Octopart (if match)"), [this] { Link(); });
  item("mnuCompSearch", QStringLiteral("Search Octopart"), [this] { searchComponent(); }, QKeySequence(Qt::CTRL | Qt::Key_D));
  item("mnuHighlight", QStringLiteral("Highlight all instances"), [this] { highlightAllInstances(); });
  item("mnuZoom", QStringLiteral("Change double-click zoom size"), [this] { zoomSize(); });
  popComp->addSeparator();
  // These items share one handler that gets the action itself and finds the command by its object
  // name. A name added here needs its entry in the table of statusCommand and in PopupOpening.
  for (const auto& [name, caption] : std::initializer_list<std::pair<const char*, const char*>>{
           {"mnuApprove", "Mark status approved"}, {"mnuApproveBOM", "Mark BOM status as approved"},
           {"mnuApprovePlace", "Mark Place status as approved"}, {"mnuUnApprove", "Remove approval"},
           {"mnuDNP", "Mark as Do Not Place"}, {"mnuUnDNP", "Remove Do Not Place"}, {"mnuPnP", "Include in PnP output"},
           {"mnuUnPnP", "Exclude from PnP output"}, {"mnuEquiv", "Mark as Equivalent or Better"},
           {"mnuUnEquiv", "Remove Equivalent or Better"}, {"mnuUnAlt", "Remove all alternate part #s"}}) {
    QAction* a = addMenu(popComp, QString::fromLatin1(name), QString::fromUtf8(caption));
    connect(a, &QAction::triggered, this, [this, a] { guarded([&] { statusCommand(a); }); });
  }
  setApprovalImage(action(QStringLiteral("mnuApproveBOM")), kImgApproveBom);
  setApprovalImage(action(QStringLiteral("mnuApprovePlace")), kImgApprovePlace);
  popComp->addSeparator();
  QMenu* cls = popComp->addMenu(QStringLiteral("Change component class to"));
  cls->menuAction()->setObjectName(QStringLiteral("mnuClass"));
  // The numbers are the class codes that ApplyClass receives; the items are sorted by caption, so
  // the codes do not run in order. The tag is copied through an initializer because C++17 does not
  // let a lambda capture a structured binding by name.
  for (const auto& [caption, tag] : std::initializer_list<std::pair<const char*, int>>{
           {"Battery", 16}, {"Capacitor", 2}, {"Connector", 3}, {"Crystal", 13}, {"Diode", 4}, {"Fiducial mark", 5},
           {"Fuse", 14}, {"Inductor", 6}, {"Integrated circuit", 7}, {"Mechanical", 8}, {"Power supply", 17},
           {"Relay", 9}, {"Resistor", 10}, {"Switch", 11}, {"Test point", 15}, {"Transistor", 12}, {"Other", 1}}) {
    QAction* a = cls->addAction(QString::fromLatin1(caption));
    connect(a, &QAction::triggered, this, [this, t = tag] { guarded([&] { classCommand(t); }); });
  }
  // Modes 4, 5 and 6 open the editor for one property only, mounting, height or solder data, while
  // -1 lets editMode pick the mode from the focused row.
  item("mnuMount", QStringLiteral("Change mounting style"), [this] { editMode(4); });
  item("mnuHeight", QStringLiteral("Change height"), [this] { editMode(5); });
  item("mnuSldr", QStringLiteral("Change solder parameters"), [this] { editMode(6); });
  item("mnuMPN", QStringLiteral("Change part number of instance"), [this] { changeMpn(); });
  popComp->addSeparator();
  item("mnuLayer", QStringLiteral("Swap layer"), [this] { swapLayer(); });
  item("mnuRotCW", QStringLiteral("Rotate 90° CW"), [this] { rotate(true); });
  item("mnuRotCCW", QStringLiteral("Rotate 90° CCW"), [this] { rotate(false); });
  item("mnuDelComp", QStringLiteral("Delete component"), [this] { deleteComponents(); });
  item("mnuDelPins", QStringLiteral("Delete key pin"), [this] { deletePinsOrOutlines(true); });
  item("mnuDelOut", QStringLiteral("Delete outline"), [this] { deletePinsOrOutlines(false); });
  popComp->addSeparator();
  item("mnuAlert", QStringLiteral("Toggle alert"), [this] { toggleAlerts(); }, QKeySequence(Qt::ALT | Qt::Key_A));
  item("mnuExpand", QStringLiteral("Expand"), [this] { ExpandFocused(true); }, QKeySequence(Qt::ALT | Qt::Key_E));
  item("mnuCollapse", QStringLiteral("Collapse"), [this] { ExpandFocused(false); }, QKeySequence(Qt::ALT | Qt::Key_C));
  // The shortcuts work while the list has the focus, not only with the menu open.
  for (QAction* a : popComp->actions())
    if (!a->shortcut().isEmpty()) {
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      fComps->addAction(a);
    }
}

void TdlgADM::setApprovalImage(QAction* a, int image) {
  if (!a) return;
  // This property is the state that statusCommand reads to tell marking from removing. The icon
  // below is only its visible side, so both have to be set together.
  a->setProperty("imageIndex", image);
  // The list's own status marks: approved BOM green, approved placement blue, not approved orange.
  const int code = image == kImgApproveBom ? csBomApproved : image == kImgApprovePlace ? csPnpApproved : csNotApproved;
  a->setIcon(TfraCompList::statusIcon(code));
}

void TdlgADM::PopupOpening() {
  // The state is computed afresh from the list at each opening, so no item depends on what was
  // selected the last time. Names that action() does not find are passed over.
  const PopupState p = ComputePopupState(*fList);
  const auto en = [this](const char* n, bool on) {
    if (QAction* a = action(QString::fromLatin1(n))) a->setEnabled(on);
  };
  en("mnuCompEdit", p.compEdit);
  en("mnuOctopart", p.octopart);
  en("mnuHighlight", p.highlight);
  en("mnuMPN", p.mpn);
  en("mnuExpand", p.expand);
  en("mnuCollapse", p.expand);
  for (const char* n : {"mnuMount", "mnuHeight", "mnuSldr"}) en(n, p.mount);
  en("mnuClass", p.cls);
  en("mnuApprove", p.approve);
  en("mnuUnApprove", p.approve);
  en("mnuApproveBOM", p.approveBom);
  en("mnuApprovePlace", p.approvePlace);
  for (const char* n : {"mnuDNP", "mnuUnDNP", "mnuPnP", "mnuUnPnP", "mnuDelComp"}) en(n, p.dnp);
  en("mnuEquiv", p.equiv);
  en("mnuUnEquiv", p.unEquiv);
  en("mnuUnAlt", p.unAlt);
  en("mnuLayer", p.layer);
  en("mnuRotCW", p.rot);
  en("mnuRotCCW", p.rot);
  en("mnuDelPins", p.delPins);
  en("mnuDelOut", p.delOut);
  // Caption and picture change together, because the picture decides what a click will do. Setting
  // only the text would offer a removal and carry out an approval.
  action(QStringLiteral("mnuApproveBOM"))->setText(p.bomApproved ? QStringLiteral("Remove BOM approval") : QStringLiteral("Mark BOM status as approved"));
  action(QStringLiteral("mnuApprovePlace"))->setText(p.placeApproved ? QStringLiteral("Remove Place approval") : QStringLiteral("Mark Place status as approved"));
  setApprovalImage(action(QStringLiteral("mnuApproveBOM")), p.bomApproved ? kImgRemoveBom : kImgApproveBom);
  setApprovalImage(action(QStringLiteral("mnuApprovePlace")), p.placeApproved ? kImgRemovePlace : kImgApprovePlace);
  TQelViewer* v = fProdVwr->Viewer();
  // The zoom size applies to the shorter side of the view and the other follows from the shape.
  // With 35000 and a view of 1200 by 800 the factor is 1.5 and the caption reads 5.25x3.5; at 600
  // by 800 it is 0.75, giving 3.5x4.67. Without a viewer height the view counts as square.
  const double z = fZoomSize / 10000.0;
  const double f = v && v->GetViewSize().height() > 0 ? double(v->GetViewSize().width()) / v->GetViewSize().height() : 1.0;
  const double W = f < 1 ? z : f * z, H = f < 1 ? z / f : z;
  action(QStringLiteral("mnuZoom"))->setText(QStringLiteral("Change double-click zoom size (from ") + FormatFloat(QStringLiteral("0.0#"), W, userFormat()) +
                                             QStringLiteral("x") + FormatFloat(QStringLiteral("0.0#"), H, userFormat()) + QStringLiteral(" cm)"));
}

void TdlgADM::statusCommand(QAction* a) {
  ReleaseTools();
  const QString n = a->objectName();
  const std::pair<const char*, StatusCmd> kinds[] = {
      {"mnuApprove", StatusCmd::Approve}, {"mnuApproveBOM", StatusCmd::ApproveBom}, {"mnuApprovePlace", StatusCmd::ApprovePlace},
      {"mnuUnApprove", StatusCmd::UnApprove}, {"mnuDNP", StatusCmd::Dnp}, {"mnuUnDNP", StatusCmd::UnDnp}, {"mnuPnP", StatusCmd::PnP},
      {"mnuUnPnP", StatusCmd::UnPnP}, {"mnuEquiv", StatusCmd::Equiv}, {"mnuUnEquiv", StatusCmd::UnEquiv}, {"mnuUnAlt", StatusCmd::UnAlt}};
  for (const auto& [name, cmd] : kinds) {
    if (n != QString::fromLatin1(name)) continue;
    // True means set the mark. The commands not listed here pass false, so ApplyStatus has to tell
    // them apart by the command and not by this value.
    bool v = cmd == StatusCmd::Approve || cmd == StatusCmd::ApproveBom || cmd == StatusCmd::ApprovePlace || cmd == StatusCmd::Dnp ||
             cmd == StatusCmd::PnP;
    // The picture tells which way the item points: the remove pictures take the approval away.
    const int image = a->property("imageIndex").toInt();
    if ((cmd == StatusCmd::ApproveBom && image == kImgRemoveBom) || (cmd == StatusCmd::ApprovePlace && image == kImgRemovePlace)) v = false;
    fAdm->ApplyStatus(cmd, v);
  }
  // The editor is loaded again from the focused component, as the command may have changed what it
  // shows.
  fEditor->SetComp(fList->FocusedComp());
  UpdateButtons();
}

void TdlgADM::toggleAlerts() {
  ReleaseTools();
  fAdm->ToggleAlerts();
  // Alerts are toggled in the model first, since the tree can only pass on to its other rows what
  // is already set.
  fComps->PropagateAlerts();
}

void TdlgADM::classCommand(int style) {
  fAdm->ApplyClass(style);
  fEditor->SetComp(fList->FocusedComp());
  UpdateButtons();
}

void TdlgADM::editMode(int mode) {
  if (!fComps->isEnabled()) return;
  if (mode < 0) {
    // Modes 1 and 3 edit a component and an instance; 0 and 2 are the matching views, which
    // ListFocused sets. A class row gets 0, as it has nothing of its own to edit.
    fEditor->SetMode(fList->FocusedIsComponent() ? 1 : fList->FocusedIsInstance() ? 3 : 0);
    fEditor->SetComp(fList->FocusedComp());
  } else {
    fEditor->SetMode(mode);
    // A property edit is shown with the values of the focused row's parent component where there
    // is one, else with those of the row itself.
    TQelFeComponent* c = fList->FocusedParent() ? fList->FocusedParent() : fList->FocusedComp();
    if (!c && fList->FocusedIsClass()) {
      const int row = fList->Focused();
      // For a class the first instance below it supplies the values. Rows are scanned forward from
      // the class, and the test of the grandparent keeps instances of a following class out. If
      // there is none, the editor is cleared and editing does not start.
      for (int i = row + 1; i < fList->Count() && !c; ++i)
        if (fList->IsInstance(i) && fList->Row(fList->Row(i).parent).parent == row) c = fList->Row(i).comp;
    }
    if (!c) {
      fEditor->Clear();
      return;
    }
    fEditor->SetComp(c);
  }
  SetEditing(true);
}

void TdlgADM::EditDone(bool ok) {
  action(QStringLiteral("btnBomExport"))->setEnabled(false);
  action(QStringLiteral("btnPDF"))->setEnabled(false);
  // Mode and side are read before the model takes over the edit, because the refresh that follows
  // may rebuild the list and move the focus.
  const int mode = fEditor->Mode();
  const bool bottom = fList->FocusedLay() == 1;
  if (ok) {
    fAdm->EditDone(mode, true, fEditor->Comp());
    if (mode == 3) ShowComponentSide(bottom, false);
  } else {
    // A cancel returns the editor to the matching view mode and refreshes the list, which brings
    // back the stored values.
    fEditor->SetMode(fList->FocusedIsComponent() ? 0 : 2);
    fAdm->RefreshComponents();
  }
  RefreshBomGrid();
  SetEditing(false);
}

void TdlgADM::ListFocused() {
  fEditor->SetMode(fList->FocusedIsInstance() ? 2 : 0);
  // A focus change ends editing and releases the tools. The focus that a rebuild of the list puts
  // back on its row is no change: the add, fiducial and move tools refresh the list after each use
  // and stay pressed.
  if (Editing() || !fAdm->Refreshing()) SetEditing(false);
  TQelFeComponent* c = fList->FocusedComp();
  fEditor->SetComp(c);
  btnZoom->setEnabled(c != nullptr);
  btnZoomAll->setEnabled(c != nullptr);
  action(QStringLiteral("btnOctopart"))->setEnabled(fList->Valid(fList->Focused()));
  // Pads can be highlighted only if the component's own side has a test point layer. The box may
  // stay checked while it is disabled, so the zoom methods test both states.
  chkPads->setEnabled(c && fAdm->Layer(c->Bot() ? LayTestBot : LayTestTop));
}

void TdlgADM::ListDblClick() {
  // A component row shows all its instances and an instance row zooms to itself; on a class row a
  // double click has no effect on the view.
  if (fList->FocusedIsComponent())
    highlightAllInstances();
  else if (fList->FocusedIsInstance())
    zoomToInstance();
  fComps->SetCtrl(false);
  fComps->SetAlt(false);
}

void TdlgADM::rotate(bool cw) {
  ReleaseTools();
  fAdm->Rotate(cw);
  fEditor->SetComp(fList->FocusedComp());
  UpdateButtons();
}

void TdlgADM::deleteComponents() {
  ReleaseTools();
  const QStringList des = fAdm->SelectedDesignators();
  if (des.isEmpty()) return;
  if (!AskYesNo(QStringLiteral("Are you sure you wish to delete component") + (des.size() > 1 ? QStringLiteral("s") : QString()) +
                QStringLiteral(":\r\n") + des.join(QStringLiteral(", ")) + QStringLiteral("?\r\nThis operation can not be undone.")))
    return;
  // The editor must let go of its component before the components are destroyed, or it would be
  // left with a pointer to a deleted object.
  fEditor->SetComp(nullptr);
  fAdm->DeleteSelectedComponents();
  UpdateButtons();
  RedrawBoard(false);
}

void TdlgADM::swapLayer() {
  ReleaseTools();
  fEditor->SetComp(nullptr);
  // The result is the number of components swapped. Only then can the layers have changed, so the
  // viewer's layer list and the picture are left alone at zero.
  if (fAdm->SwapSelectedLayers() > 0) {
    fProdVwr->PopulateLayerList();
    RedrawBoard(false);
  }
  UpdateButtons();
}

void TdlgADM::deletePinsOrOutlines(bool pins) {
  const QString object = pins ? QStringLiteral("the key pin") : QStringLiteral("outlines");
  ReleaseTools();
  std::vector<TQelFeComponent*> comps;
  QString question;
  // With fewer than two rows selected the focus decides: a component row stands for all its
  // instances and another row for its own component. From two rows on the selection decides, and
  // the focus no longer matters.
  if (fList->SelectedCount() < 2) {
    if (fList->FocusedIsComponent()) {
      question = QStringLiteral("Are you sure you wish to delete ") + object + QStringLiteral(" from ") +
                 QString::number(fList->FocusedInstCount()) + QStringLiteral(" components?");
      for (int i = 0; i < fList->FocusedInstCount(); ++i) comps.push_back(fList->FocusedInstComp(i));
    } else {
      question = QStringLiteral("Are you sure you wish to delete ") + object + QStringLiteral(" from the selected component?");
      comps.push_back(fList->FocusedComp());
    }
  } else {
    question = QStringLiteral("Are you sure you wish to delete ") + object + QStringLiteral(" from all selected components?");
    for (int i = 0; i < fList->Count(); ++i) {
      if (!fList->Selected(i)) continue;
      // A row with children stands for them and not for itself. If a component and one of its
      // instances are both selected, that instance is entered twice, so the list may hold repeats.
      if (!fList->Row(i).children.isEmpty()) {
        for (int child : fList->Row(i).children) comps.push_back(fList->Row(child).comp);
      } else {
        comps.push_back(fList->Row(i).comp);
      }
    }
  }
  if (!AskYesNo(question + QStringLiteral("\r\nThis operation can not be undone."))) return;
  fAdm->DeleteKeyPinsOrOutlines(pins, comps);
  UpdateButtons();
  RedrawBoard(false);
}

void TdlgADM::changeMpn() {
  QString mpn;
  if (!InputQuery(textRequest(QStringLiteral("Change MPN for selected instances"), QStringLiteral("New manufacturer part number:"), QString()), mpn)) return;
  fAdm->ChangeMpn(mpn);
  UpdateButtons();
}

void TdlgADM::zoomSize() {
  TQelViewer* v = fProdVwr->Viewer();
  // The size is for the shorter side of the view, so the prompt asks for a width in a tall window
  // and a height otherwise, in line with the caption that PopupOpening builds.
  const bool narrow = v && v->GetViewSize().width() < v->GetViewSize().height();
  QString text = FormatFloat(QStringLiteral("0.0#"), fZoomSize / 10000.0, userFormat());
  if (!InputQuery(textRequest(QStringLiteral("Change double-click zoom size"),
                              QStringLiteral("New zoom ") + (narrow ? QStringLiteral("width") : QStringLiteral("height")) + QStringLiteral(" (cm)"), text),
                  text))
    return;
  QString local = text;
  // Either separator is read as the decimal point, whatever the user's own is.
  local.replace(u',', u'.');
  bool ok = false;
  const double value = local.trimmed().toDouble(&ok);
  if (!ok) {
    ShowMsg(text + QStringLiteral(" is not a valid number"), MsgKind::Error);
    return;
  }
  // Centimetres to micrometres, so 3.5 becomes 35000. Rounding comes before the cast, which would
  // otherwise cut a product just below a whole number down by one.
  fZoomSize = int(std::nearbyint(value * 10000));
}

void TdlgADM::searchComponent() {
  if (!fList->Valid(fList->Focused()) || fList->Row(fList->Focused()).parent < 0) return;
  // The search works on the component, so an instance first hands the focus to its parent. The
  // pending events of that change are processed before the editor is switched to edit mode,
  // otherwise they could set it back to viewing.
  if (fList->FocusedIsInstance()) fComps->FocusParent();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  editMode(-1);
  fEditor->OctopartSearch();
}

void TdlgADM::nextComponent() {
  // Goes on with the search on the next component; when there is none, the editor stays as it is.
  if (fComps->FocusNextComponent()) {
    editMode(-1);
    fEditor->OctopartSearch();
  }
}

// --- part links, prices, RFQ and exports -----------------------------------------------------------------

void TdlgADM::Link() {
  if (!fZIVMode) return;
  if (fList->FocusedIsInstance()) fComps->FocusParent();
  const int row = fList->Focused();
  std::vector<int> rows;
  // One component is linked by itself and a class with all components below it. An instance has
  // already given the focus to its parent above, so another kind of row means that there is
  // nothing to link.
  if (fList->IsComponent(row)) {
    rows.push_back(row);
  } else if (fList->IsClass(row)) {
    for (int child : fList->Row(row).children) rows.push_back(child);
  } else {
    return;
  }
  Wait wait;
  TOctoArgs args;
  args.Init();
  const bool group = fList->IsClass(row);
  if (group) {
    // Each part counts ten steps, so a class of four runs to 40. The bar is shown for a class
    // only, and the guard below hides it on each way out, exceptions included.
    prg->setMaximum(10 * int(rows.size()));
    prg->setValue(0);
    prg->setVisible(true);
  }
  const auto hide = qScopeGuard([this] { prg->setVisible(false); });
  std::vector<std::pair<int, TQelFeComponent*>> linked;
  for (int r : rows) {
    TQelFeComponent* c = fList->Row(r).comp;
    if (c) {
      const QString mpn = c->ManufPN().trimmed();
      const TOctoPartResultSet found =
          partSearch ? partSearch(mpn) : dmOctopart().Search(mpn, FProd ? FProd->ProdID() : 0, args, true, 3, 0);
      std::vector<LinkCandidate> candidates;
      for (const TOctoPartResult& res : found.results)
        candidates.push_back({res.part.id, res.part.ManufName(), res.part.mpn, res.part.shortDescription});
      // The candidates keep the order of the search results, so the index that comes back picks
      // the right one. A negative value means that no result fits the part, which then keeps its
      // data.
      const int chosen = AssemblyDataManager::ChooseLink(mpn, c->ManufName(), found.hits, candidates);
      if (chosen >= 0) {
        c->SetUID(candidates[size_t(chosen)].id);
        c->SetManufName(candidates[size_t(chosen)].manufName);
        // The link is written to the component and then to each of its instances, so the rows of
        // one part agree.
        for (int child : fList->Row(r).children) fAdm->ApplyLink(fList->Row(child).comp, c->UID(), c->ManufName());
        linked.emplace_back(r, c);
      }
    }
    if (group) {
      prg->setValue(prg->value() + 10);
      // Lets the bar repaint during the searches. User input is kept out because the loop holds
      // row numbers, which must not shift under it; for the same reason the list is refreshed only
      // after the loop.
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
  }
  if (!linked.empty()) fAdm->RefreshComponents();
  UpdateButtons();
}

void TdlgADM::Prices() {
  if (!fZIVMode) {
    // Outside fZIVMode this command leads to an RFQ. An empty text means that there is nothing to
    // complain about; otherwise the user has to confirm with Yes, and closing the message counts
    // as No.
    const QString lines = fAdm->RfqReadiness();
    if (!lines.isEmpty()) {
      const QString text = lines + QStringLiteral("\r\nIt is strongly recommended that you correct these issues before generating an RFQ.\r\n"
                                                  "Are you sure you wish to generate an RFQ now?");
      if (ShowMsg(text, MsgKind::Warning, {QStringLiteral("&Yes"), QStringLiteral("&No")}) != mrFirstCommand) return;
    }
    if (rfqDialog)
      rfqDialog(FProd, fList->CntFidL, fContact);
    else
      TdlgAssyRFQ::Execute(FProd, fList->CntFidL, fContact);
    return;
  }
  bool exclude = false;
  // The question is asked only if there are DNP components; without them nothing needs excluding
  // and the flag stays false.
  if (fList->CntDnpL >= 1)
    exclude = AskYesNo(QStringLiteral("There are %1 DNP components.\r\nDo you wish to exclude them from the price estimate?").arg(fList->CntDnpL));
  QString summary;
  const int32_t prodId = FProd ? FProd->ProdID() : 0;
  if (priceEstimator)
    priceEstimator(fAdm->PriceRequest(exclude), prodId, summary);
  else
    TdlgOctopartOffers::Execute(fAdm->PriceRequest(exclude), prodId, summary, QString());
  lblEstPrice->setText(QStringLiteral("Estimated cost of components: ") + summary);
  lblEstPrice->setVisible(true);
}

void TdlgADM::ExportBom() {
  if (fShare == 1) {
    ShowMsg(QStringLiteral("This product has been shared for quote purposes only. You may not export the BOM."), MsgKind::Information);
    return;
  }
  const std::pair<const char*, const char*> suffixes[] = {{"btnBomComp", " Component list"},
                                                          {"btnBomSupp", " Supplier list"},
                                                          {"btnBomPlace", " Placement list"},
                                                          {"btnBomTemp", " Solder temp list"}};
  QString suffix;
  // The checked report button names the file and stands for the report in the grid. If more than
  // one were checked, the last in the table would win.
  for (const auto& [name, s] : suffixes)
    if (action(QString::fromLatin1(name))->isChecked()) suffix = QString::fromLatin1(s);
  if (suffix.isEmpty()) {
    ShowMsg(QStringLiteral("No report selected for export"), MsgKind::Warning);
    return;
  }
  const QString file = AskSaveFileName(QStringLiteral("Export Bill of Materials"), QStringLiteral("Excel files (*.xls);;All files (*)"),
                                 FProdName + suffix + QStringLiteral(".xls"));
  if (file.isEmpty()) return;
  QList<QStringList> rows;
  for (int r = 0; r < gridBom->rowCount(); ++r) {
    QStringList cells;
    // A cell without an item is written as an empty text, so the columns after it keep their place
    // in the file.
    for (int c = 0; c < gridBom->columnCount(); ++c) cells.append(gridBom->item(r, c) ? gridBom->item(r, c)->text() : QString());
    rows.append(cells);
  }
  // A failed save leaves the export buttons on for another try. They go off only once this report
  // has been written.
  if (!SaveCellsAsXls(file, rows)) return;
  action(QStringLiteral("btnBomExport"))->setEnabled(false);
  action(QStringLiteral("btnPDF"))->setEnabled(false);
}

void TdlgADM::ExportPnP() {
  ReleaseTools();
  if (fShare == 1) {
    ShowMsg(QStringLiteral("This product has been shared for quote purposes only. You may not export the PnP data."), MsgKind::Information);
    return;
  }
  // The export works from the component layers and not from the grid; a side that the board lacks
  // is passed as a null layer.
  TdlgPnPExport::Execute(fAdm->Layer(LayCompTop), fAdm->Layer(LayCompBot), FProdName);
}

void TdlgADM::Clear() {
  if (!AskYesNo(QStringLiteral("This will delete all components from both sides of the PCB.\r\nThis operation can not be undone.\r\n"
                               "Are you sure you wish to delete all components?")))
    return;
  pag->setCurrentIndex(0);
  // The editor gives up its component before all of them are deleted. The grid, the buttons and
  // the picture are refreshed afterwards, since each still shows the old parts.
  fEditor->SetComp(nullptr);
  fAdm->ClearComponents();
  RefreshBomGrid();
  UpdateButtons();
  RedrawBoard(false);
}
