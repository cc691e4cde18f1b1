// The panel editor's pointer and keyboard tools: the viewer image's events go through these
// handlers, which let an armed tool button place or remove its object, draw remarks, and pass
// everything else on to the viewer. Outlines are drawn on the tool overlay, never into the
// rendered board.

#include "paneleditor/QelPanelPages.h"

#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "opening/QelOpenFiles.h"
#include "board/QelShapes.h"
#include "widgets/InputMemo.h"
#include "geometry/QelLayers.h"
#include "panel/QelManipulations.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelPanelPagesUtil.h"
#include "paneleditor/QelRadioGroup.h"
#include "paneleditor/ToolOverlay.h"
#include "product/trnProduct.h"
#include "paneleditor/fraProdChooser.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QBuffer>
#include <QRegularExpression>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

// Hooks the image's mouse, enter, leave and drop callbacks to the handlers below. Each handler
// runs inside guardedCall. The overlay is created first, because the move handler draws on it.
void PanelEditorPages::wireImage() {
  TfraQelImg* img = fForm.fraQelVwr->Img();
  fOverlay = new TToolOverlay(fForm.fraQelVwr->Viewer()->Image());
  img->OnImgMouseDown = [this](QMouseEvent* e) {
    guardedCall([&] {
      ImageMouseDown(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()), e->position().toPoint());
    });
  };
  img->OnImgMouseMove = [this](QMouseEvent* e) {
    guardedCall([&] { ImageMouseMove(shiftStateOf(e->modifiers(), e->buttons()), e->position().toPoint()); });
  };
  img->OnImgMouseUp = [this](QMouseEvent* e) {
    guardedCall([&] {
      ImageMouseUp(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()), e->position().toPoint());
    });
  };
  img->OnImgMouseEnter = [this] { guardedCall([&] { ImageMouseEnter(); }); };
  img->OnImgMouseLeave = [this] { guardedCall([&] { ImageMouseLeave(); }); };
  img->OnImgDragDrop = [this](QDropEvent* e) {
    // The product number travels as UTF-8 bytes under its own MIME type. A drop without one
    // returns before acceptProposedAction(), so nothing is placed for it.
    const QString nr = QString::fromUtf8(e->mimeData()->data(QLatin1String(QelProductNumberMime))).trimmed();
    if (nr.isEmpty()) return;
    e->acceptProposedAction();
    guardedCall([&] { ImageDragDrop(nr, e->position().toPoint()); });
  };
  // The window sees every key first (its key preview), and its resizes.
  qApp->installEventFilter(this);
}

// Being installed on the application, this filter is offered the events of every object, so it
// narrows them down step by step. Returning true stops an event here; a resize is only noted and
// returns false, so the window still gets it.
bool PanelEditorPages::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == &fForm) {
    guardedCall([&] { FormResize(); });
    return false;
  }
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  // Only the first delivery (to the focused widget) of a key of this window, not its
  // propagation to the parents.
  if (!w || w->window() != &fForm) return false;
  // With a focus widget only that widget counts. Without one the key is delivered to the form
  // itself, and that delivery is taken instead.
  if (QApplication::focusWidget() ? w != QApplication::focusWidget() : w != &fForm) return false;
  // Keys typed into a text or number box are the box's, as they are for the text page's edit.
  if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
      (qobject_cast<QComboBox*>(w) && static_cast<QComboBox*>(w)->isEditable()))
    return false;
  auto* k = static_cast<QKeyEvent*>(event);
  const uint16_t vk = vkFromQtKey(k->key());
  // A key that maps to 0 is left to Qt. FormKeyDown relies on this: it never starts with 0, so a 0
  // at its end means the viewer used the key up.
  if (vk == 0) return false;
  // The arrow keys reach the viewer while the image has the focus, not the focus chain.
  const bool inViewer = fForm.fraQelVwr->isAncestorOf(w) || w == fForm.fraQelVwr;
  bool used = false;
  guardedCall([&] {
    if (event->type() == QEvent::KeyPress)
      used = FormKeyDown(vk, shiftStateOf(k->modifiers()));
    else
      FormKeyUp(vk, shiftStateOf(k->modifiers()));
  });
  // The frame's own key handler would run the viewer a second time.
  return used || inViewer;
}

// Gap to keep per axis: the route width, or 0 where a scoring box is checked. X follows
// CheckBoxScoringY and Y follows CheckBoxScoringX. With a route width of 2000000 and only
// CheckBoxScoringY checked the result is {0, 2000000}. The move and the release both pass this
// value, so the outline and the placed coupon are worked out from the same gaps.
TQelPoint PanelEditorPages::zCouponSlots() const {
  const int32_t rw = fForm.GetRouteWidth();
  return {fForm.CheckBoxScoringY->isChecked() ? 0 : rw, fForm.CheckBoxScoringX->isChecked() ? 0 : rw};
}

// Has the manipulator measure the text or code for the armed tool; drawOutline later reads the
// size through TextDimensions(). It must run again whenever the text or its rotation changes,
// which is why entering the image and pressing Space both call it. With any other tool it does
// nothing.
void PanelEditorPages::computeTextDimensions() {
  const TQelViewer* v = viewer();
  if (ButtonPlaceText->isChecked()) {
    manip().CalculateTextDimensions(EditText->text().trimmed(), nm(NumberBoxTextSize->value()),
                                    textRotationIndex() * 90, TQelLayerID(textLayerID()), v->ViewRot(),
                                    v->ViewMir());
  } else if (ButtonPlaceBarCode->isChecked()) {
    if (RadioButtonCode128B->isChecked())
      manip().CalculateBarCodeDimensions(EditText->text().trimmed(), CheckBoxBarCodeVertical->isChecked(),
                                         v->ViewRot(), v->ViewMir());
    else
      manip().CalculateDataMatrixDimensions(EditText->text().trimmed());
  }
}

// Draws the outline of the armed tool's object at screen point p. The first matching branch wins,
// and a tool without a fixed size clears the overlay instead. ImageMouseMove depends on that: it
// asks Shown() afterwards to tell a placing tool from one that drags out an area.
void PanelEditorPages::drawOutline(QPoint p) {
  // The zoom factor is board units per pixel, held at 1 or more so that px never divides by zero.
  // At 50000 a length of 7000000 becomes 140 pixels.
  const int32_t zoom = std::max<int32_t>(viewer()->Visitor()->ZoomFactor(), 1);
  const auto px = [&](int32_t v) { return int(std::lround(double(v) / zoom)); };
  const bool dm = RadioButtonDatamatrix->isChecked();
  TToolOverlay::Outline o;
  const auto rect = [&](TQelPoint dim, bool barCode, bool vertical) {
    const int w = px(dim.X), h = px(dim.Y);
    o = TToolOverlay::Rectangle(p.x(), p.y(), w, h, barCode && w == h);
    // A code whose sides round to the same number of pixels is treated as square and gets no
    // quiet-zone lines.
    if (!barCode || w == h) return;
    // Code 128 shows its quiet zones, 7 mm inside each end.
    const int L = px(7000000);
    if (vertical) {
      o.Lines.push_back(QLine(p.x(), p.y() + L, p.x() + w, p.y() + L));
      o.Lines.push_back(QLine(p.x(), p.y() + h - L, p.x() + w, p.y() + h - L));
    } else {
      // With a width of 400 pixels and L = 140 the lines stand 140 and 260 pixels from the left
      // edge.
      o.Lines.push_back(QLine(p.x() + L, p.y(), p.x() + L, p.y() + h));
      o.Lines.push_back(QLine(p.x() + w - L, p.y(), p.x() + w - L, p.y() + h));
    }
  };
  if (ButtonPlaceText->isChecked() || ButtonPlaceCoupon->isChecked() || ButtonZPlace->isChecked() ||
      (ButtonPlaceBarCode->isChecked() && dm)) {
    // A coupon's outline always hangs from the snapped point, where the coupon's corner goes: the
    // bar-code kind chosen on the text page is no business of coupons, and centring a square
    // coupon's outline on that point would show it half a coupon away from where it lands.
    rect(manip().TextDimensions(), dm && (ButtonPlaceBarCode->isChecked() || ButtonPlaceText->isChecked()), false);
  } else if (ButtonPlaceBarCode->isChecked()) {
    rect(manip().TextDimensions(), true, CheckBoxBarCodeVertical->isChecked());
  } else if (ButtonPlaceAnnotation->isChecked() && rbMarkSize->isChecked()) {
    rect(fMarkSize, false, false);
  } else if (ButtonPlaceMask->isChecked() && RadioGroupMaskLayer->ItemIndex() == 6 &&
             RadioGroupMaskMethod->ItemIndex() == 0) {
    rect(fMarkSize, false, false);
  } else if (ButtonBoardCouponPlace->isChecked() && !fBrdCouponRec.ProdNr.isEmpty()) {
    const TQelPoint d = fBrdCouponRec.Dim();
    o = TToolOverlay::Outline{};
    // The rectangle rises from p, since a smaller screen Y is higher up, so p is its lower left
    // corner. That puts the second point above the first, and normalized() swaps them back into a
    // valid QRect.
    o.Rects.push_back(QRect(p, p + QPoint(px(d.X), -px(d.Y))).normalized());
  } else {
    fOverlay->Clear();
    return;
  }
  fOverlay->SetOutline(o);
}

void PanelEditorPages::EraseMovingOutline() {
  fOverlay->Clear();
}

// Disarms every tool and also clears the form's two mode flags.
void PanelEditorPages::ReleaseToolButtons() {
  EraseMovingOutline();
  for (QToolButton* b : fToolButtons) b->setChecked(false);
  fForm.fPanelizing = false;
  fForm.fPanelSizeChanging = false;
}

void PanelEditorPages::ButtonRemoveClick(QToolButton* sender) {
  viewer()->SetUseCrossHair(false);
  // The composed coupon never outlives a change of tool: the record is emptied first and filled
  // again only when ButtonZPlace has just been armed.
  fZCouponRec.Clear();
  if (sender == ButtonZPlace && ButtonZPlace->isChecked()) ComposeZCoupon();
  RefreshComponentsStatus();
}

void PanelEditorPages::ImageMouseEnter() {
  // The text, size or rotation may have been edited while the pointer was outside, so the size is
  // measured again before the first move draws it.
  if (ButtonPlaceText->isChecked() || ButtonPlaceBarCode->isChecked()) {
    viewer()->SetMouseMovePos(QPoint(0, 0));
    computeTextDimensions();
  }
}

void PanelEditorPages::ImageMouseLeave() { EraseMovingOutline(); }

void PanelEditorPages::ImageMouseDown(TMouseButton Button, TShiftState Shift, QPoint P) {
  // Takes the focus away from EditText, which would otherwise keep FormKeyDown from acting on any
  // key.
  fForm.fraQelVwr->Img()->setFocus();
  // While a remark is being drawn the left press stays here and the viewer does not see it. Other
  // presses go on to the viewer, whose MouseDownPos() ImageMouseUp reads as the start of the drag.
  if (fForm.Action(QStringLiteral("ActionRemarkAdd"))->isChecked() && Button == mbLeft) {
    fMouseDownPt = P;
    return;
  }
  viewer()->MouseDown(Button, Shift, P);
}

// Handles a move in three steps: snap the point for coupons, draw the remark circle or the tool's
// outline, then pass the move to the viewer. The viewer gets the snapped point p, not the raw one.
void PanelEditorPages::ImageMouseMove(TShiftState Shift, QPoint P) {
  QPoint p = P;
  try {
    if (ButtonZPlace->isChecked() || ButtonPlaceCoupon->isChecked()) {
      // The outline snaps to where the coupon can go.
      if (ButtonZPlace->isChecked() && isPanel()) {
        // The snapping is done in board coordinates, so the point goes from screen to step and
        // back to screen.
        const TQelPoint at = manip().CalculateZCouponDimensions(stepPoint(P), fZCouponRec, zCouponSlots());
        p = viewer()->StepToScreenCoordinates(at);
      } else if (isPanel()) {
        p = viewer()->GetVldCouponLoc(P);
      }
    }
    const bool remark = fForm.Action(QStringLiteral("ActionRemarkAdd"))->isChecked();
    if (remark && Shift.Contains(ssLeft)) {
      // Remembering this point tells ImageMouseUp that there was a drag and not just a click.
      fMouseMovePt = p;
      fOverlay->SetOutline(TToolOverlay::CircleIn(QRect(fMouseDownPt, fMouseMovePt)));
      viewer()->MouseMove(Shift, p);
      return;
    }
    drawOutline(p);
    // Only for tools that show no outline. The viewer learns about the tool through Shift alone: a
    // left drag is reported with the middle button added, and for placing tabs with the right one
    // too. Shift is a copy, so this affects only the call below.
    if (!fOverlay->Shown() && Shift.Contains(ssLeft)) {
      const bool band = ButtonRemoveFiducial->isChecked() || ButtonRemoveTabs->isChecked() ||
                        ButtonRemoveTexts->isChecked() || ButtonRemoveDrill->isChecked() ||
                        (ButtonPlaceAnnotation->isChecked() && rbDrawn->isChecked()) ||
                        ButtonRemoveAnnotation->isChecked() || ButtonPlaceMask->isChecked() ||
                        ButtonPlaceTabs->isChecked();
      if (band) Shift.Include(ssMiddle);
      if (ButtonPlaceTabs->isChecked()) Shift.Include(ssRight);
    }
  } catch (const std::exception&) {
    // An outline that cannot be computed must not keep the move from the viewer.
  }
  viewer()->MouseMove(Shift, p);
}

// Ends a click or drag in one of three ways: add a remark, let the armed tool act between the
// press and release points, or leave it to the viewer. acted says that the tool changed something,
// handled that a tool was armed at all. A tool that found nothing still keeps the release from the
// viewer.
void PanelEditorPages::ImageMouseUp(TMouseButton Button, TShiftState Shift, QPoint P) {
  TQelViewer* v = viewer();
  // Both values are read before anything below can change them; the test near the end compares
  // them with the state after the release.
  const bool movingBefore = manip().Move();
  const QPoint downScreen = v->MouseDownPos();
  bool acted = false, handled = false;
  const bool remark = fForm.Action(QStringLiteral("ActionRemarkAdd"))->isChecked();
  if (remark && Button == mbLeft) {
    // The point (0, 0) stands for "no drag". A plain click then gets a 30 pixel square around the
    // pointer: a click at (200, 100) starts it at (185, 85).
    const QRect r = fMouseMovePt != QPoint(0, 0)
                        ? QRect(fMouseDownPt, fMouseMovePt)
                        : QRect(P.x() - 15, P.y() - 15, 30, 30);
    EraseMovingOutline();
    AddRemark(r);
    // AddRemark resets these itself when it succeeds. This line covers the user giving no text,
    // after which an old drag point would otherwise shape the next remark.
    fMouseDownPt = fMouseMovePt = QPoint(0, 0);
  } else if (Button == mbLeft && !manip().Move() && step()) {
    const TQelPoint pDown = stepPoint(downScreen);
    const TQelPoint pUp = stepPoint(P);
    const bool ctrl = Shift.Contains(ssCtrl);
    handled = true;
    if (ButtonRemoveTabs->isChecked()) {
      // Ctrl turns the third argument off here, as it does for PlaceTabs below.
      acted = manip().RemoveTabs(pUp, pDown, !ctrl) > 0;
      if (acted) UncheckAutoTabs();
    } else if (ButtonRemoveTexts->isChecked()) {
      acted = manip().RemoveTexts(pUp, pDown) > 0;
    } else if (ButtonRemoveFiducial->isChecked()) {
      acted = manip().RemoveFiducials(pUp, pDown) > 0;
    } else if (ButtonRemoveDrill->isChecked()) {
      acted = manip().RemoveFrameDrills(pUp, pDown) > 0;
    } else if (ButtonRemoveAnnotation->isChecked()) {
      acted = manip().RemoveAnnotationField(pUp, pDown) > 0;
    } else if (ButtonRemoveMask->isChecked()) {
      acted = manip().RemoveMask(int8_t(RadioGroupMaskLayer->ItemIndex()), RadioGroupMaskLayerSide->ItemIndex() == 0,
                                 pDown, pUp) > 0;
      if (acted) {
        fForm.fraQelVwr->PopulateLayerList();
        if (fMaskExists) fMustPublish = true;
      }
    } else if (ButtonPlaceTabs->isChecked()) {
      // A hole diameter of 0 stands for tabs without holes.
      acted = manip().PlaceTabs(pDown, pUp, nm(NumberBoxTabLength->value()),
                                CheckBoxTabHoles->isChecked() ? nm(NumberBoxTabHoleDiameter->value()) : 0,
                                nm(NumberBoxTabHoleSpacing->value()), nm(NumberBoxTabHoleOffset->value()), !ctrl,
                                fForm.RadioGroupManufactureAs->ItemIndex() != 1, true,
                                CheckBoxRemoveSldMskTabs->isChecked());
    } else if (ButtonPlaceText->isChecked()) {
      acted = manip().PlaceText(TQelLayerID(textLayerID()), pUp, EditText->text().trimmed(),
                                nm(NumberBoxTextSize->value()), float(textRotationIndex() * 90), false, false);
    } else if (ButtonPlaceAnnotation->isChecked()) {
      TQelPoint p1 = pDown, p2 = pUp;
      if (rbMarkSize->isChecked()) {
        // A square mark is centred on the release point, any other hangs from it by its upper left
        // corner, since board Y grows upwards. Released at (10000000, 10000000), a mark of 4000000
        // by 4000000 runs from 8000000 to 12000000 on both axes, and one of 6000000 by 2000000
        // ends at (16000000, 8000000).
        if (fMarkSize.X == fMarkSize.Y) {
          p1 = {pUp.X - fMarkSize.X / 2, pUp.Y - fMarkSize.Y / 2};
          p2 = {p1.X + fMarkSize.X, p1.Y + fMarkSize.Y};
        } else {
          p1 = pUp;
          p2 = {pUp.X + fMarkSize.X, pUp.Y - fMarkSize.Y};
        }
      }
      acted = manip().PlaceAnnotationField(TQelLayerID(textLayerID()), p1, p2);
    } else if (ButtonPlaceBarCode->isChecked()) {
      if (RadioButtonCode128B->isChecked())
        acted = manip().PlaceBarCode(TQelLayerID(textLayerID()), pUp, EditText->text().trimmed(),
                                     CheckBoxBarCodeVertical->isChecked(), false)
                    .Outcome == TQelStepContainer::BarCodePlacement::Placed;
      else
        acted = manip().PlaceDataMatrix(TQelLayerID(textLayerID()), pUp, EditText->text().trimmed(), false);
    } else if (ButtonPlaceMask->isChecked()) {
      placeMaskAt(pDown, pUp, acted);
    } else if (ButtonPlaceCoupon->isChecked()) {
      acted = manip().PlaceCoupon(pUp, ProductBuildup());
    } else if (ButtonZPlace->isChecked()) {
      acted = manip().PlaceZCoupon(pUp, fZCouponRec, zCouponSlots());
    } else if (ButtonBoardCouponPlace->isChecked() && !fBrdCouponRec.ProdNr.isEmpty() && panel()) {
      // An installed OpenCouponProduct replaces the normal way of opening the coupon's product. If
      // it returns null, nothing is placed, because the fallback below runs only when no such
      // function is set.
      std::unique_ptr<TQelBoard> coupon =
          OpenCouponProduct ? OpenCouponProduct(fBrdCouponRec.ProdNr) : nullptr;
      if (!OpenCouponProduct) {
        coupon = std::make_unique<TQelBoard>(false);
        QBuffer ms;
        ShowOpenWarnings(TQelOpenFile::OpenProduct(coupon, fBrdCouponRec.ProdNr, ms, fpNonGraphic,
                                                   QString(), 0, false),
                         fBrdCouponRec.ProdNr);
      }
      if (coupon && coupon->Step()) {
        TQelStepItem* cs = coupon->Step();
        for (qsizetype i = 0; i < cs->Layers().Count(); ++i) {
          TQelLayerItem* l = cs->Layers().GetItem(i);
          for (int r = 0; r < fBrdCouponRec.Rot; ++r) l->Rotate90(true);
          l->Offset(pUp);
        }
        // The layers were turned and shifted one by one, so the step's box must be worked out
        // again before the coupon is handed to the panel.
        cs->CalculateBoundingBox(true);
        acted = PlaceFrameBrdCoupon(*panel(), *cs);
      }
    } else {
      // No tool was armed, so the release belongs to the viewer after all.
      handled = false;
    }
  }
  // Runs for every release an armed tool has taken, even one that changed nothing.
  if (acted || handled) {
    manip().ClearSelectedInstances(true);
    if (TQelStepContainer* p = panel()) p->AddCopperFill(false, false, false, 300000);
    v->DrawStepItem(false);
    v->SetMouseMovePos(QPoint(0, 0));
    afterAction();
  } else {
    // Also after a remark: the viewer drew its measuring line during the drag and ends it here.
    EraseMovingOutline();
    v->MouseUp(Button, Shift, P);
  }
  fForm.fraQelVwr->ShowBound();
  // A right click that ended a move, with the pointer at most 4 pixels from the press on each
  // axis. Pressed at (100, 100), a release at (104, 97) counts and one at (105, 100) does not.
  if (movingBefore && !manip().Move() && Button == mbRight && std::abs(P.x() - downScreen.x()) <= 4 &&
      std::abs(P.y() - downScreen.y()) <= 4) {
    fForm.UpdateSingleProductState();
    fForm.fraQelVwr->PopulateLayerList();
  }
  fForm.RefreshComponentsStatus();
}

void PanelEditorPages::afterAction() {
  // Placing and removing keep the tool armed, so several objects go in a row.
}

// Returns true when the key is used up, and eventFilter then stops it. While an object is being
// placed the viewer does not get the key at all.
bool PanelEditorPages::FormKeyDown(uint16_t Key, TShiftState Shift) {
  if (EditText->hasFocus()) return false;
  const bool placing = ButtonPlaceText->isChecked() || ButtonPlaceBarCode->isChecked() ||
                       ButtonPlaceCoupon->isChecked() || ButtonZPlace->isChecked() ||
                       ButtonBoardCouponPlace->isChecked();
  uint16_t k = Key;
  if (!placing) fForm.fraQelVwr->KeyDown(k, Shift);
  // Stopping Space here matters because a focused Qt button takes it as a click, which would
  // toggle the armed tool off instead of turning its object.
  bool used = placing && Key == VK_SPACE;
  if (Key == VK_ESCAPE || Key == VK_DELETE) {
    fForm.UpdateSingleProductState();
    fForm.fraQelVwr->PopulateLayerList();
    // Both keys bring the lists and the panel's name up to date, but only Escape disarms the
    // tools.
    if (Key == VK_ESCAPE) ReleaseToolButtons();
    fForm.fraQelVwr->ShowBound();
    if (TQelStepContainer* p = panel()) {
      // The name is rebuilt first, so that the number shown in the form is the current one.
      p->UpdateMultiPanelName();
      if (!p->Name().isEmpty()) fForm.SetProdNr(p->Name());
    }
  } else if (Key == VK_SPACE) {
    fForm.fraQelVwr->ShowBound();
    // A key event carries no usable pointer position, so it is taken from the cursor.
    const QPoint last = fForm.fraQelVwr->Viewer()->Image()->mapFromGlobal(QCursor::pos());
    EraseMovingOutline();
    if (ButtonPlaceText->isChecked()) {
      // Steps through 0, 90, 180 and 270 degrees; index 3 wraps round to 0.
      ComboBoxTextRotation->setCurrentIndex((textRotationIndex() + 1) % 4);
      computeTextDimensions();
    } else if (ButtonPlaceBarCode->isChecked() && CheckBoxBarCodeVertical->isEnabled()) {
      CheckBoxBarCodeVertical->setChecked(!CheckBoxBarCodeVertical->isChecked());
      computeTextDimensions();
    } else if (ButtonBoardCouponPlace->isChecked()) {
      // Nothing is measured here, as drawOutline reads the record's Dim() each time.
      fBrdCouponRec.IncRot();
    } else {
      fForm.fraQelVwr->PopulateLayerList();
    }
    // The outline at its new size, where the pointer is.
    if (fForm.fraQelVwr->Viewer()->Image()->rect().contains(last)) drawOutline(last);
  } else if (Key == 'M' || Key == 'R') {
    if (Key == 'M' && Shift.Contains(ssCtrl)) fForm.fraQelVwr->PopulateLayerList();
    fForm.fraQelVwr->ShowBound();
  }
  return used || k == 0;
}

void PanelEditorPages::FormKeyUp(uint16_t Key, TShiftState Shift) { fForm.fraQelVwr->KeyUp(Key, Shift); }

// A resize breaks off a move in progress and makes the pointer's present place the new press
// point. FManip is tested first, because manip() is of no use before a manipulator exists.
void PanelEditorPages::FormResize() {
  if (!fForm.FManip || !manip().Move()) return;
  manip().SetMove(false);
  viewer()->DrawStepItem(true);
  viewer()->SetMouseDownPos(viewer()->Image()->mapFromGlobal(QCursor::pos()));
}

void PanelEditorPages::ImageDragDrop(const QString& prodNr, QPoint P) {
  fForm.AddProductToPanel(fForm.fFrameChooser, prodNr, P.x(), P.y());
}

// --- remarks --------------------------------------------------------------------------------------

void PanelEditorPages::ActionRemarkAddExecute() {
  // The highest visible page of the eight wins. isVisibleTo() asks about visibility relative to
  // PanelProperties, so the answer holds even if that panel itself is not on screen.
  int visible = 0;
  for (int i = 1; i <= 8; ++i)
    if (fForm.fPages[i]->isVisibleTo(fForm.PanelProperties)) visible = i;
  // Arming remembers the open page and passes its number negated; the other branch passes the
  // remembered number, or 1 when there is none. ReleaseToolButtons keeps an armed tool from
  // competing with the remark for the next drag.
  if (visible > 0 && fForm.Action(QStringLiteral("ActionRemarkAdd"))->isChecked()) {
    fRemarkPage = visible;
    ReleaseToolButtons();
    fForm.ActionInsertPanelExecute(-visible);
  } else {
    fForm.ActionInsertPanelExecute(fRemarkPage > 0 ? fRemarkPage : 1);
  }
  fMouseDownPt = fMouseMovePt = QPoint(0, 0);
}

// Adds a circle with the user's text beside it to layer 4096. Returns false, with the board
// unchanged, when there is no step, the remark action is off, the mode does not fit or the text is
// blank.
bool PanelEditorPages::AddRemark(QRect screen) {
  TQelStepItem* s = step();
  if (!s || !fForm.Action(QStringLiteral("ActionRemarkAdd"))->isChecked() || !(isPanel() || fForm.MasksMode()))
    return false;
  TQelLayerItem* layer = s->Layers().GetFirstItemWithLayerID(4096);
  // The text first: nothing changes when the user gives none.
  QString text;
  if (!InputMemo(QStringLiteral("Place remark"),
                 QStringLiteral("Enter your remark text (with line breaks as necessary)"), text))
    return false;
  // "\r\n" stands first in the pattern so that it counts as one break: "a\r\nb" gives two lines,
  // not three.
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  if (text.trimmed().isEmpty() || lines.isEmpty()) return false;
  if (!layer) {
    s->AddLayerItem(std::make_unique<TQelLayerItem>(4096), TQelLayerID(4096).LayerName());
    layer = s->Layers().GetFirstItemWithLayerID(4096);
  }
  // Looks for a pen and a font left by earlier remarks, so that repeated remarks share them
  // instead of adding new shapes each time.
  TQelShape* pen = nullptr;
  TQelShFont* font = nullptr;
  for (qsizetype i = 0; i < layer->Shapes().Count(); ++i) {
    TQelShape* sh = layer->Shapes().GetItem(i);
    if (auto* b = dynamic_cast<TQelShBasic*>(sh); b && !pen && b->Style() == ShRound && b->Width() == 100000) pen = b;
    if (auto* f = dynamic_cast<TQelShFont*>(sh); f && !font && f->CellHeight() == 2000000) font = f;
  }
  if (!pen) {
    auto basic = std::make_unique<TQelShBasic>(100000, ShRound, 0.0f);
    basic->SetTag(100);
    layer->AddShape(std::move(basic));
    // AddShape has taken over the object, so its pointer is fetched back from the layer at once,
    // while it is still the last shape.
    pen = layer->LastShape();
  }
  if (!font) {
    auto f = std::make_unique<TQelShFont>(2000000, FSNormal);
    f->SetTag(101);
    layer->AddShape(std::move(f));
    font = static_cast<TQelShFont*>(layer->LastShape());
  }
  // Screen Y grows downwards: (smaller X, larger Y) is the south-west corner.
  const QRect r = screen.normalized();
  const TQelPoint sw = stepPoint(QPoint(r.left(), r.bottom()));
  const TQelPoint ne = stepPoint(QPoint(r.right(), r.top()));
  const TQelBox box = TQelManipulator::BoxFromPoints(sw, ne);
  // The circle's diameter is the longer side of the dragged box: 8 mm by 5 mm gives an 8 mm circle
  // around the same centre.
  const int32_t side = std::max(box.GetWidth(), box.GetHeight());
  // The sums are made in 64 bits, because two coordinates of 1500000000 already exceed an int32_t.
  const TQelPoint c{int32_t((int64_t(box.W) + box.E) / 2), int32_t((int64_t(box.S) + box.N) / 2)};
  const TQelBox circle = TQelBox::CreateCentered(side, side, c);
  const TQelPoint w{circle.W, c.Y}, n{c.X, circle.N}, e{circle.E, c.Y}, so{c.X, circle.S};
  // Four quarter arcs, from west over north, east and south back to west, close the circle.
  for (auto [from, to] : {std::pair{w, n}, std::pair{n, e}, std::pair{e, so}, std::pair{so, w}})
    layer->AddFeature(std::make_unique<TQelFeArc>(from, to, c, true, pen));
  int i = 0;
  for (const QString& line : lines) {
    ++i;
    // Lines start at the circle's east edge and go down one cell height each. With circle.N at
    // 20000000 the first lies at 17990000 and the second at 15990000. A blank line still takes up
    // its row.
    const TQelPoint at{circle.E, int32_t(int64_t(circle.N) - int64_t(i) * font->CellHeight() - 10000)};
    layer->AddFeature(std::make_unique<TQelFeTextItem>(at, font, line, 0.0f, false, false));
  }
  s->CalculateBoundingBox(true);
  layer->FLayerID.SetVisible(true);  // a new remarks layer starts hidden, as the layer list does
  fForm.fraQelVwr->PopulateLayerList();
  redraw();
  // Unchecked before the call, so that ActionRemarkAddExecute takes its second branch and passes
  // the remembered page. setChecked() does not trigger the action by itself.
  fForm.Action(QStringLiteral("ActionRemarkAdd"))->setChecked(false);
  ActionRemarkAddExecute();
  fForm.Action(QStringLiteral("ActionRemarkDel"))->setEnabled(true);
  return true;
}

// Empties the last set of the layer in one go, not remark by remark. The layer and its shapes
// stay, so the next AddRemark finds its pen and font again.
void PanelEditorPages::ActionRemarkDelExecute() {
  TQelStepItem* s = step();
  if (!s || !(isPanel() || fForm.MasksMode())) return;
  if (TQelLayerItem* layer = s->Layers().GetFirstItemWithLayerID(4096))
    if (TQelSetItem* set = layer->LastSet(); set && set->FeatureCount() > 0) set->Features().Clear();
  redraw();
  fForm.Action(QStringLiteral("ActionRemarkDel"))->setEnabled(false);
}
