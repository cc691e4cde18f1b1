// The pages object: building, the window's hooks, the command states of its pages, the
// remembered values of the pages and the small helpers the other files share.

#include "paneleditor/QelPanelPages.h"

#include "board/QelData.h"
#include "panel/QelManipulations.h"
#include "panel/PanelSettings.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelPanelPagesUtil.h"
#include "paneleditor/QelPublishForm.h"
#include "paneleditor/QelRadioGroup.h"
#include "paneleditor/ToolOverlay.h"
#include "platform/AppPaths.h"
#include "product/trnProduct.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

// Ties pages 2 to 8 of the panel editor window to the board, the product and the stored panel
// settings. The constructor builds the pages before it hooks up the image, the window's actions
// and the callbacks, and the destructor takes the image and manipulator hooks back. ReadSettings
// and WriteSettings copy values between the controls and a TPanelSettings, so the two must change
// together. RefreshPageRows works out from the mode, the panel and the controls which commands are
// enabled, and also runs a queued copper fill. The form is held by reference and has to outlive
// this object, as even the destructor reads it.
PanelEditorPages::PanelEditorPages(TFormMain& form) : fForm(form) {
  setObjectName(QStringLiteral("PanelEditorPages"));
  // These page indexes are used as bare numbers elsewhere too: Control searches 2 to 8,
  // PageSelected tests 5 and 8, and RefreshPageRows reads 3 to 7. Moving a page means changing
  // them all.
  buildTabsPage(form.fPages[2]);
  buildFiducialPage(form.fPages[3]);
  buildHolesPage(form.fPages[4]);
  buildTextPage(form.fPages[5]);
  buildBadMarkPage(form.fPages[6]);
  buildMaskPage(form.fPages[7]);
  buildCouponPage(form.fPages[8]);
  wireImage();

  // The form is the menu's parent, so Qt deletes the menu together with the form and not with this
  // object.
  fScriptMenu = new QMenu(QStringLiteral("Scripts"), &form);
  fScriptMenu->setObjectName(QStringLiteral("ScriptMenu"));
  if (QToolBar* design = form.ToolBar(QStringLiteral("Panel Design Actions"))) {
    auto* scripts = new QToolButton;
    scripts->setObjectName(QStringLiteral("ButtonScripts"));
    scripts->setText(QStringLiteral("Scripts"));
    scripts->setToolTip(QStringLiteral("Select an autopanel script"));
    scripts->setMenu(fScriptMenu);
    scripts->setPopupMode(QToolButton::InstantPopup);
    // Stays disabled until RefreshPageRows finds at least one enabled script action. It looks the
    // button up by its object name, so the name set above must not change alone.
    scripts->setEnabled(false);
    // A widget inside a toolbar is shown and hidden through the action that addWidget returns,
    // which is why the action is kept as well. Without the toolbar there is no button, so users of
    // this field test it for null.
    fScriptsAction = design->addWidget(scripts);
  }
  connect(form.Action(QStringLiteral("ActionRemarkAdd")), &QAction::triggered, this,
          [this] { guardedCall([&] { ActionRemarkAddExecute(); }); });
  connect(form.Action(QStringLiteral("ActionRemarkDel")), &QAction::triggered, this,
          [this] { guardedCall([&] { ActionRemarkDelExecute(); }); });
  // The script menu is rebuilt after the setup dialog returns, whatever the outcome of the dialog.
  connect(form.Action(QStringLiteral("AutopanelSetupAction")), &QAction::triggered, this, [this] {
    guardedCall([&] {
      TdlgAutoPanelExecute();
      BuildScriptMenu();
    });
  });
  // The window's publish action runs the masks publishing in masks mode.
  form.PublishMasks = [this] { guardedCall([&] { PublishMasks(); }); };
  for (const char* name : {"ActionRemarkAdd", "ActionRemarkDel", "AutopanelSetupAction"})
    form.SetActionHandled(QString::fromLatin1(name));
  // The callback captures this object, so the destructor has to clear it before the manipulator
  // can call it again.
  form.FManip->OnTabHoleCprConflicts = [this](const void*) { TabHoleCprConflicts(); };
  // Gives an empty string while no product is open.
  ProductBuildup = [this] { return fForm.fProduct ? fForm.fProduct->Buildups(0) : QString(); };
  // Returns false without showing a dialog when there is no browser, leaving the three arguments
  // as they were. The selector and owner are needed for the dialog call but are dropped
  // afterwards.
  AskPublishIdentity = [this](QString& name, QString& art, QString& descr) {
    if (!fForm.fBrowser) return false;
    int32_t selector = 0;
    QString owner;
    return TDlgPublish::ShowDialog(name, art, selector, owner, descr, *fForm.fBrowser);
  };
}

// The form's image and manipulator can live longer than this object, so their callbacks are
// emptied here. Each pointer on the way is tested because parts of the window may already be gone.
PanelEditorPages::~PanelEditorPages() {
  // qApp is null once the application object has been destroyed. Removing a filter that was not
  // installed has no effect in Qt.
  if (qApp) qApp->removeEventFilter(this);
  if (fForm.fraQelVwr && fForm.fraQelVwr->Img()) {
    TfraQelImg* img = fForm.fraQelVwr->Img();
    img->OnImgMouseDown = img->OnImgMouseMove = img->OnImgMouseUp = nullptr;
    img->OnImgMouseEnter = img->OnImgMouseLeave = nullptr;
    img->OnImgDragDrop = nullptr;
  }
  if (fForm.FManip) fForm.FManip->OnTabHoleCprConflicts = nullptr;
}

// One folder shared by all instances. It is returned by reference so that a caller can assign an
// override; while it is empty, scriptFolder() falls back to the folder of the configuration file.
QString& PanelEditorPages::ScriptFolder() {
  static QString folder;
  return folder;
}

QString scriptFolder() {
  const QString& set = PanelEditorPages::ScriptFolder();
  return set.isEmpty() ? QFileInfo(ConfigIniPath()).absolutePath() : set;
}

bool PanelEditorPages::isPanel() const { return panel() != nullptr; }
TQelStepContainer* PanelEditorPages::panel() const { return fForm.panel(); }
// Null when there is no board, so callers test the result before using it.
TQelStepItem* PanelEditorPages::step() const {
  return fForm.Board() ? fForm.Board()->Step() : nullptr;
}
TQelViewer* PanelEditorPages::viewer() const { return fForm.fraQelVwr->Viewer(); }
TQelManipulator& PanelEditorPages::manip() const { return *fForm.FManip; }
TQelPoint PanelEditorPages::stepPoint(QPoint p) const { return viewer()->ScreenToStepCoordinates(p); }

// Does nothing without a step, so it may be called when no board is loaded.
void PanelEditorPages::redraw(bool embeddeds) {
  if (step()) viewer()->DrawStepItem(embeddeds);
}

// Searches the pages in ascending order, including nested children, and returns the first match. A
// name used on two pages therefore yields the one on the lower page, and an unknown name yields
// null.
QWidget* PanelEditorPages::Control(const char* name) const {
  for (int i = 2; i <= 8; ++i)
    if (auto* w = fForm.fPages[i]->findChild<QWidget*>(QLatin1String(name))) return w;
  return nullptr;
}

// Creates the button without a parent; the caller has to place it in a container. The grouping
// compares parents at the moment of the press, so buttons with the same group index in different
// containers do not release each other.
QToolButton* PanelEditorPages::toolButton(const char* name, const QString& caption, int group) {
  auto* b = new QToolButton;
  b->setObjectName(QLatin1String(name));
  b->setText(caption);
  b->setCheckable(true);
  b->setProperty("groupIndex", group);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Pressing one releases those of its group index in the same container, as grouped tool
  // buttons do.
  connect(b, &QToolButton::toggled, this, [this, b](bool down) {
    // Releasing another button below fires its own toggled signal with false, which ends here and
    // so cannot start a chain. It also lets a pressed button be released without another one going
    // down.
    if (!down) return;
    for (QToolButton* o : fToolButtons)
      if (o != b && o->isChecked() && o->parentWidget() == b->parentWidget() &&
          o->property("groupIndex") == b->property("groupIndex"))
        o->setChecked(false);
  });
  fToolButtons.push_back(b);
  return b;
}

// Returns the first pressed button in order of creation, or null. Two can be down at once if they
// differ in container or group index, and then the one created earlier wins.
QToolButton* PanelEditorPages::DownTool() const {
  for (QToolButton* b : fToolButtons)
    if (b->isChecked()) return b;
  return nullptr;
}

// Tools are released before anything else, so no tool of the previous page stays active on the new
// one.
void PanelEditorPages::PageSelected(int page) {
  ReleaseToolButtons();
  if (page == 5) FillTextLayers();
  if (page == 8) {
    // The signal layers of the product's stack-up.
    const int layers = productLayerCount();
    // The layers are refilled only when their number differs from the last known count, so
    // returning to the page does not rebuild the list needlessly.
    if (layers != fZLayerCount) FillZLayers(layers);
    RadioButtonZ1Click();
  }
  // The largest frame margin less the rout width is the tallest text the frame holds.
  const double m = std::max({fForm.NumberBoxFrameN->value(), fForm.NumberBoxFrameE->value(),
                             fForm.NumberBoxFrameW->value(), fForm.NumberBoxFrameS->value()}) -
                   fForm.GetRouteWidthMM();
  // With margins of 5, 7, 5 and 10 mm and a rout width of 2 mm the limit is 10 - 2 = 8 mm. With no
  // frame the difference is negative, and the box's own minimum is used instead.
  NumberBoxTextSize->setMaximum(std::max(NumberBoxTextSize->minimum(), m));
}

void PanelEditorPages::RefreshComponentsStatus() { fForm.RefreshComponentsStatus(); }

// Recomputes the states from scratch on each call, so it can be run after any change. The mask
// page comes first because it serves both modes; masks mode then returns early, and the rest
// applies to panel mode.
void PanelEditorPages::RefreshPageRows() {
  const bool panelNow = isPanel();
  const bool masks = fForm.MasksMode();
  // Mask page, both modes.
  const bool maskChosen = RadioGroupMaskLayer->ItemIndex() >= 0 && RadioGroupMaskLayerSide->ItemIndex() >= 0;
  // An item index below zero means nothing is selected, so both the mask kind and the side must
  // have been picked.
  ButtonRemoveMask->setEnabled(fForm.fPages[7]->isEnabled() && (panelNow || masks) && maskChosen);
  const int kind = RadioGroupMaskLayer->ItemIndex();
  // Depends on the kind alone, not on the side or on a panel being present. Kinds 1, 6 and 7, and
  // no selection, leave the button disabled.
  ButtonRemoveAllMasks->setEnabled(kind == 0 || kind == 2 || kind == 3 || kind == 4 || kind == 5);
  setPlaceMaskEnabled();
  if (fScriptsAction) fScriptsAction->setVisible(!masks);
  if (masks) {
    // The mask page is the window's only page here: shown as soon as there is a board.
    fForm.PanelProperties->setVisible(step() && !fForm.Board()->StepIsEmpty());
    // A disabled button cannot be clicked up by the user, so it is released here; otherwise
    // DownTool would go on reporting it.
    for (QToolButton* b : {ButtonPlaceMask, ButtonRemoveMask})
      if (!b->isEnabled()) b->setChecked(false);
    // The queued copper fill at the end is not reached in masks mode; its flag stays set until a
    // refresh in panel mode.
    return;
  }
  // These commands need nothing but a panel. Those with further conditions are set one by one
  // below.
  for (QWidget* w : std::initializer_list<QWidget*>{
           ButtonPlaceTabs, ButtonRemoveTabs, ButtonRemoveAllTabs, ButtonRemoveTexts, ButtonRemoveFiducial,
           ButtonPlaceCoupon, ButtonRemoveCoupon, ButtonZRemove, ButtonBoardCouponPlace, ButtonBoardCouponRemove,
           ButtonRemoveDrill, ButtonRemoveAllHoles, ButtonRemoveAllFiducial, ButtonRemoveBarCode,
           ButtonRemoveAnnotation, ButtonRemoveBadMark})
    w->setEnabled(panelNow);
  ButtonZPlace->setEnabled(panelNow && ElXTreeZCoupon->topLevelItemCount() > 0);
  // The position fields follow their own check box even when there is no panel, so values can be
  // entered beforehand.
  const bool perBoard = CheckBoxMarksPerBoard->isChecked();
  const bool perPanel = CheckBoxMarkforPanel->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(ElRadioGroupBoardBadMark),
                     static_cast<QWidget*>(NumberBoxBoardBadMarkDistanceFromCornerX),
                     static_cast<QWidget*>(NumberBoxBoardBadMarkDistanceFromCornerY)})
    w->setEnabled(perBoard);
  for (QWidget* w : {static_cast<QWidget*>(ElRadioGroupPanelBadMark),
                     static_cast<QWidget*>(NumberBoxPanelBadMarkDistanceFromCornerX),
                     static_cast<QWidget*>(NumberBoxPanelBadMarkDistanceFromCornerY)})
    w->setEnabled(perPanel);
  // isVisibleTo asks whether the page would show if the properties pane were shown, so the answer
  // is right even while the pane itself is hidden.
  const bool textPage = fForm.fPages[5]->isVisible() || fForm.fPages[5]->isVisibleTo(fForm.PanelProperties);
  const int32_t layer = textLayerID();
  // Text consisting of blanks counts as empty, and layer 0 means that no layer is chosen.
  const bool textOk = panelNow && textPage && layer != 0 && !EditText->text().trimmed().isEmpty();
  ButtonPlaceText->setEnabled(textOk);
  // A bar code needs all that a text needs, and in addition one of these two layers.
  ButtonPlaceBarCode->setEnabled(textOk && (layer == 769 || layer == 1025));
  // Needs no text, but a layer from 768 to 1025. Unless the drawn option is set, the mark must
  // have a size. The sum is widened to 64 bits: 1500000000 + 1500000000 would overflow 32 bits and
  // could look negative.
  ButtonPlaceAnnotation->setEnabled(panelNow && textPage && layer >= 768 && layer <= 1025 &&
                                    (rbDrawn->isChecked() || int64_t(fMarkSize.X) + fMarkSize.Y > 0));
  const bool holesPage = fForm.fPages[4]->isVisibleTo(fForm.PanelProperties);
  // One ticked corner or one ticked break-off side is enough.
  ButtonPlaceDrill->setEnabled(
      panelNow && holesPage &&
      (CheckBoxDrillNW->isChecked() || CheckBoxDrillNE->isChecked() || CheckBoxDrillSW->isChecked() ||
       CheckBoxDrillSE->isChecked() || CheckBoxBreakOffDrillsTop->isChecked() ||
       CheckBoxBreakOffDrillsLeft->isChecked() || CheckBoxBreakOffDrillsBottom->isChecked() ||
       CheckBoxBreakOffDrillsRight->isChecked()));
  const bool fidPage = fForm.fPages[3]->isVisibleTo(fForm.PanelProperties);
  // Needs at least one board side and at least one corner; four corners without a side place
  // nothing.
  ButtonPlaceFiducial->setEnabled(
      panelNow && fidPage && (CheckBoxFiducialTopSide->isChecked() || CheckBoxFiducialBottomSide->isChecked()) &&
      (CheckBoxFiducialNW->isChecked() || CheckBoxFiducialNE->isChecked() || CheckBoxFiducialSW->isChecked() ||
       CheckBoxFiducialSE->isChecked()));
  const bool badPage = fForm.fPages[6]->isVisibleTo(fForm.PanelProperties);
  // Both corner groups must have a selection even if marks are wanted just per board or just per
  // panel.
  ButtonPlaceBadMark->setEnabled((perBoard || perPanel) && badPage && panelNow &&
                                 (CheckBoxBadMarksTopSide->isChecked() || CheckBoxBadMarksBottomSide->isChecked()) &&
                                 ElRadioGroupBoardBadMark->ItemIndex() >= 0 &&
                                 ElRadioGroupPanelBadMark->ItemIndex() >= 0 &&
                                 ElRadioGroupBadMarkStyle->ItemIndex() >= 0);
  NumberBoxTabHoleDiameter->setEnabled(CheckBoxTabHoles->isChecked());
  NumberBoxTabHoleSpacing->setEnabled(CheckBoxTabHoles->isChecked());
  NumberBoxTabHoleOffset->setEnabled(CheckBoxTabHoles->isChecked());
  // Index 1 is the individual case. No selection, index -1, counts as a panel.
  const bool asPanel = fForm.RadioGroupManufactureAs->ItemIndex() != 1;
  CheckListBoxTabs->setVisible(asPanel);
  if (auto* note = Control("LabelTabsIndividual")) note->setVisible(!asPanel);
  // A tool whose button became disabled is released.
  for (QToolButton* b : {ButtonPlaceText, ButtonPlaceBarCode, ButtonPlaceAnnotation, ButtonPlaceCoupon,
                         ButtonZPlace, ButtonBoardCouponPlace})
    if (!b->isEnabled() && b->isChecked()) b->setChecked(false);
  // The script menu follows "Panelize".
  const bool panelize = fForm.Action(QStringLiteral("ActionPanelize"))->isEnabled();
  // Stays false for an empty menu, which keeps the Scripts button disabled.
  bool anyScript = false;
  for (QAction* a : fScriptMenu->actions()) {
    // Actions carrying the value 3 are available exactly when "Panelize" is not, the others
    // exactly when it is. An action without data reads as 0 and so belongs to the others.
    a->setEnabled(a->data().toInt() == 3 ? !panelize : panelize);
    anyScript = anyScript || a->isEnabled();
  }
  if (auto* scripts = fForm.findChild<QToolButton*>(QStringLiteral("ButtonScripts")))
    scripts->setEnabled(anyScript);
  if (fQueRefresh) {
    // Cleared before the work starts, so a refresh triggered by the fill or the redraw does not
    // start the fill a second time.
    fQueRefresh = false;
    WaitCursor wait;
    if (TQelStepContainer* p = panel()) p->AddCopperFill(false, false, false, 300000);
    redraw();
  }
}

void PanelEditorPages::ReadSettings(const TPanelSettings& s) {
  // The blockers silence the tab controls until this function returns, so half-loaded values cause
  // no reactions. The remaining controls still emit their signals while they are set.
  const QSignalBlocker b1(NumberBoxTabLength), b2(NumberBoxTabHoleDiameter), b3(NumberBoxTabHoleSpacing),
      b4(NumberBoxTabHoleOffset), b5(CheckBoxTabHoles), b6(CheckListBoxTabs), b7(CheckBoxRemoveSldMskTabs);
  NumberBoxTabLength->setValue(s.TabLength);
  NumberBoxTabHoleDiameter->setValue(s.TabDia);
  // Remembers the diameter in nanometres, 0.5 mm as 500000, so that WriteSettings can still save
  // it while the tab holes are off.
  fTabHoleDiaTag = nm(s.TabDia);
  NumberBoxTabHoleSpacing->setValue(s.TabSpace);
  NumberBoxTabHoleOffset->setValue(s.TabOffset);
  CheckBoxTabHoles->setChecked(s.TabHoles);
  CheckBoxRemoveSldMskTabs->setChecked(s.RemoveSldMskTabs);
  // Item 0 stands for centers and item 1 for corners; WriteSettings relies on the same order.
  CheckListBoxTabs->item(0)->setCheckState(s.TabCenters ? Qt::Checked : Qt::Unchecked);
  CheckListBoxTabs->item(1)->setCheckState(s.TabCorners ? Qt::Checked : Qt::Unchecked);
  NumberBoxTextSize->setValue(s.TextHt);
  // A stored value outside the four rotations is pulled to the nearest valid one: -1 becomes 0 and
  // 7 becomes 3.
  ComboBoxTextRotation->setCurrentIndex(std::clamp(s.TextRot, 0, 3));
  CheckBoxFiducialTopSide->setChecked(s.FidTop);
  CheckBoxFiducialBottomSide->setChecked(s.FidBottom);
  CheckBoxAddFiducialToPasteMask->setChecked(s.FidStencil);
  NumberBoxFiducialSize->setValue(s.FidCuDia);
  NumberBoxFidSldMskOpening->setValue(s.FidSmDia);
  NumberBoxFidClearZone->setValue(s.FidCZDia);
  ComboBoxExFidSldMskShp->setCurrentIndex(s.FidSmShape);
  ComboBoxExFidCprShp->setCurrentIndex(s.FidCuShape);
  // The settings' corner sums are NW, NE, SE, SW in DecodeFlags order.
  CheckBoxFiducialNW->setChecked(s.FidCorners[0]);
  CheckBoxFiducialNE->setChecked(s.FidCorners[1]);
  CheckBoxFiducialSE->setChecked(s.FidCorners[2]);
  CheckBoxFiducialSW->setChecked(s.FidCorners[3]);
  ElRadioGroupFidRefX->SetItemIndex(s.FidRefX ? 1 : 0);
  ElRadioGroupFidRefY->SetItemIndex(s.FidRefY ? 1 : 0);
  NumberBoxFiducialPosX->setValue(s.FidOffsetX);
  NumberBoxFiducialPosY->setValue(s.FidOffsetY);
  NumberBoxCornerDrillWidth->setValue(s.ToolingWid);
  // The height is used for slots alone. With a width of 3 and a height of 5, the box shows 5 when
  // slots are selected and 3 otherwise, as high as it is wide.
  NumberBoxCornerDrillHeight->setValue(RadioButtonSlots->isChecked() ? s.ToolingHei : s.ToolingWid);
  CheckBoxDrillNW->setChecked(s.ToolingCorners[0]);
  CheckBoxDrillNE->setChecked(s.ToolingCorners[1]);
  CheckBoxDrillSE->setChecked(s.ToolingCorners[2]);
  CheckBoxDrillSW->setChecked(s.ToolingCorners[3]);
  ElRadioGroupHoleRefX->SetItemIndex(s.ToolingRefX ? 1 : 0);
  ElRadioGroupHoleRefY->SetItemIndex(s.ToolingRefY ? 1 : 0);
  NumberBoxDrillPosX->setValue(s.ToolingOffsetX);
  NumberBoxDrillPosY->setValue(s.ToolingOffsetY);
  NumberBoxBreakOffDrillSize->setValue(s.BOHDia);
  NumberBoxDrillSpacing->setValue(s.BOHSpacing);
  // The break-off flags run left, top, right, bottom, unlike the corner flags above. WriteSettings
  // must keep this order.
  CheckBoxBreakOffDrillsLeft->setChecked(s.BOHCorners[0]);
  CheckBoxBreakOffDrillsTop->setChecked(s.BOHCorners[1]);
  CheckBoxBreakOffDrillsRight->setChecked(s.BOHCorners[2]);
  CheckBoxBreakOffDrillsBottom->setChecked(s.BOHCorners[3]);
  CheckBoxBadMarksTopSide->setChecked(s.BadTop);
  CheckBoxBadMarksBottomSide->setChecked(s.BadBottom);
  ElRadioGroupBadMarkStyle->SetItemIndex(s.BadStyle);
  NumberBoxBadMarkDiameter->setValue(s.BadDia);
  ComboBoxExBadMarkShape->setCurrentIndex(s.BadShape);
  ElRadioGroupPanelBadMark->SetItemIndex(s.BadPnlCorner);
  NumberBoxPanelBadMarkDistanceFromCornerX->setValue(s.BadPnlOffsetX);
  NumberBoxPanelBadMarkDistanceFromCornerY->setValue(s.BadPnlOffsetY);
  ElRadioGroupBoardBadMark->SetItemIndex(s.BadCorner);
  NumberBoxBoardBadMarkDistanceFromCornerX->setValue(s.BadOffsetX);
  NumberBoxBoardBadMarkDistanceFromCornerY->setValue(s.BadOffsetY);
  // Both handlers are called by hand once all values are in place, so they see the complete
  // settings and not a mixture of old and new.
  TabChange(nullptr);
  FiducialChange(NumberBoxFiducialSize);
}

// The counterpart of ReadSettings. It changes nothing in the controls, and each array must be
// filled in the order in which ReadSettings indexes it.
void PanelEditorPages::WriteSettings(TPanelSettings& s) const {
  s.TabLength = NumberBoxTabLength->value();
  // While the holes are off the remembered diameter is saved instead of the box's value: a tag of
  // 1000000 gives 1.0 mm.
  s.TabDia = CheckBoxTabHoles->isChecked() ? NumberBoxTabHoleDiameter->value() : fTabHoleDiaTag / 1e6;
  s.TabSpace = NumberBoxTabHoleSpacing->value();
  s.TabOffset = NumberBoxTabHoleOffset->value();
  s.TabHoles = CheckBoxTabHoles->isChecked();
  s.RemoveSldMskTabs = CheckBoxRemoveSldMskTabs->isChecked();
  s.TabCenters = CheckListBoxTabs->item(0)->checkState() == Qt::Checked;
  s.TabCorners = CheckListBoxTabs->item(1)->checkState() == Qt::Checked;
  s.TextHt = NumberBoxTextSize->value();
  s.TextRot = ComboBoxTextRotation->currentIndex();
  s.FidTop = CheckBoxFiducialTopSide->isChecked();
  s.FidBottom = CheckBoxFiducialBottomSide->isChecked();
  s.FidStencil = CheckBoxAddFiducialToPasteMask->isChecked();
  s.FidCuDia = NumberBoxFiducialSize->value();
  s.FidSmDia = NumberBoxFidSldMskOpening->value();
  s.FidCZDia = NumberBoxFidClearZone->value();
  s.FidSmShape = ComboBoxExFidSldMskShp->currentIndex();
  s.FidCuShape = ComboBoxExFidCprShp->currentIndex();
  // The order goes round the panel, NW, NE, SE, SW. Swapping the last two would exchange the lower
  // corners at the next load.
  s.FidCorners = {CheckBoxFiducialNW->isChecked(), CheckBoxFiducialNE->isChecked(),
                  CheckBoxFiducialSE->isChecked(), CheckBoxFiducialSW->isChecked()};
  // No selection, index -1, is saved as false, the same as index 0.
  s.FidRefX = ElRadioGroupFidRefX->ItemIndex() == 1;
  s.FidRefY = ElRadioGroupFidRefY->ItemIndex() == 1;
  s.FidOffsetX = NumberBoxFiducialPosX->value();
  s.FidOffsetY = NumberBoxFiducialPosY->value();
  s.ToolingWid = NumberBoxCornerDrillWidth->value();
  s.ToolingHei = NumberBoxCornerDrillHeight->value();
  s.ToolingCorners = {CheckBoxDrillNW->isChecked(), CheckBoxDrillNE->isChecked(), CheckBoxDrillSE->isChecked(),
                      CheckBoxDrillSW->isChecked()};
  s.ToolingRefX = ElRadioGroupHoleRefX->ItemIndex() == 1;
  s.ToolingRefY = ElRadioGroupHoleRefY->ItemIndex() == 1;
  s.ToolingOffsetX = NumberBoxDrillPosX->value();
  s.ToolingOffsetY = NumberBoxDrillPosY->value();
  s.BOHDia = NumberBoxBreakOffDrillSize->value();
  s.BOHSpacing = NumberBoxDrillSpacing->value();
  s.BOHCorners = {CheckBoxBreakOffDrillsLeft->isChecked(), CheckBoxBreakOffDrillsTop->isChecked(),
                  CheckBoxBreakOffDrillsRight->isChecked(), CheckBoxBreakOffDrillsBottom->isChecked()};
  s.BadTop = CheckBoxBadMarksTopSide->isChecked();
  s.BadBottom = CheckBoxBadMarksBottomSide->isChecked();
  // An index of -1, nothing selected, is stored as 0, so the settings hold a valid choice. The
  // other bad mark choices below are treated likewise.
  s.BadStyle = std::max(ElRadioGroupBadMarkStyle->ItemIndex(), 0);
  s.BadDia = NumberBoxBadMarkDiameter->value();
  s.BadShape = std::max(ComboBoxExBadMarkShape->currentIndex(), 0);
  s.BadPnlCorner = std::max(ElRadioGroupPanelBadMark->ItemIndex(), 0);
  s.BadPnlOffsetX = NumberBoxPanelBadMarkDistanceFromCornerX->value();
  s.BadPnlOffsetY = NumberBoxPanelBadMarkDistanceFromCornerY->value();
  s.BadCorner = std::max(ElRadioGroupBoardBadMark->ItemIndex(), 0);
  s.BadOffsetX = NumberBoxBoardBadMarkDistanceFromCornerX->value();
  s.BadOffsetY = NumberBoxBoardBadMarkDistanceFromCornerY->value();
}

// Scripts belong to panel mode, so masks mode skips this. MakeDemo runs on the folder before the
// menu is built, so that the menu can take in what is there afterwards.
void PanelEditorPages::FormShow() {
  if (fForm.MasksMode()) return;
  TPanelScript::MakeDemo(scriptFolder());
  BuildScriptMenu();
}

// The product's own layer count goes first if it is positive, then the copper layers of the loaded
// step. With neither, two layers are assumed.
int PanelEditorPages::productLayerCount() const {
  if (fForm.fProduct && fForm.fProduct->Layers() > 0) return fForm.fProduct->Layers();
  return step() ? step()->GetCopperLayerCount() : 2;
}

void PanelEditorPages::ProductOpened() {
  if (fForm.MasksMode()) {
    // The layer flags are taken anew for the opened product, and the two state flags are reset so
    // that nothing carries over from the previous one.
    SetMasksModeFlags();
    fMaskExists = false;
    fMustPublish = false;
    return;
  }
  if (fForm.fProduct && fForm.fProduct->IsMBB()) {
    // A metal base takes larger mousebite holes; kept also while the holes are off.
    fTabHoleDiaTag = 1000000;
    if (CheckBoxTabHoles->isChecked()) NumberBoxTabHoleDiameter->setValue(1.0);
  }
  const int layers = productLayerCount();
  // A single-layer product has no use for this group, so it is hidden and its layers are not
  // filled. Otherwise they are filled here even if the count is unchanged, unlike in PageSelected.
  GroupBoxZCoupon->setVisible(layers > 1);
  if (layers > 1) FillZLayers(layers);
}

// Fills fMaskHas for 8 kinds on 2 sides, indexed by side first and then by kind. Without a step
// every flag becomes false, so none survive from an earlier board.
void PanelEditorPages::SetMasksModeFlags() {
  // A layer the board has counts even when it is empty: the product then holds a file for it,
  // which an update in place does not replace, so data added there needs a new product.
  TQelStepItem* s = step();
  for (int kind = 0; kind < 8; ++kind)
    for (int side : {0, 1}) {
      // Side 0 is passed as true and side 1 as false, so code reading fMaskHas must number the
      // sides in the same way.
      const int32_t id = TQelManipulator::MaskLayerID(int8_t(kind), side == 0);
      fMaskHas[side][kind] = s && s->Layers().GetFirstItemWithLayerID(id);
    }
}

#include "moc_QelPanelPages.cpp"
