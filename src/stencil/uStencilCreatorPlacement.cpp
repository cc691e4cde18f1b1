// The creator window's Placement and Text panels: where the data lies in the frame, the bottom
// data beside the top data, the indicators, the frame's turn and corners, the free and fixed frame
// texts and the paste objects marked as text. The work is the designer state's; these members read
// the widgets, call it and copy its states back.
#include "board/QelData.h"
#include "platform/Messages.h"
#include "stencil/uStencilCreator.h"
#include "viewer/fraQelVwr.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Names a widget, adds it to the layout and returns it with its own type, so the caller can go on
// configuring it. The object name matters: readPanels and syncPanels find the widgets by that name
// and skip those they don't find.
template <class W>
W* put(QLayout* l, const QString& name, W* w) {
  w->setObjectName(name);
  l->addWidget(w);
  return w;
}

// The range is set explicitly because a new QDoubleSpinBox starts at 0 and would clamp negative
// offsets. With one decimal, a value written by syncPanels is rounded: 12.34 becomes 12.3, and
// readPanels then reads 12.3 back.
QDoubleSpinBox* millimetres(const QString& name) {
  auto* e = new QDoubleSpinBox;
  e->setObjectName(name);
  e->setRange(-2000.0, 2000.0);
  e->setDecimals(1);
  e->setSuffix(QStringLiteral(" mm"));
  return e;
}

QLabel* label(const QString& name, const QString& text) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  return l;
}

}  // namespace

// Builds the placement controls and connects them, together with controls that already stand on
// the same panel. The layout must already be installed on a widget, and the older controls must
// exist by now: they are looked up by object name, and one that is not found is left unconnected.
void TfrmStencilCreator::buildPlacementTools(QVBoxLayout* l) {
  QWidget* panel = l->parentWidget();
  auto* mode = put(l, QStringLiteral("gbDataPlace"), new QGroupBox(QStringLiteral("Place data by")));
  auto* ml = new QHBoxLayout(mode);
  auto* centre = put(ml, QStringLiteral("rbDataPlaceCenter"), new QRadioButton(QStringLiteral("center")));
  auto* edge = put(ml, QStringLiteral("rbDataPlaceFrame"), new QRadioButton(QStringLiteral("frame edge")));
  centre->setChecked(true);
  // Stays disabled until syncPanels enables it from placementPanel.frameEdgeEnabled.
  edge->setEnabled(false);
  for (QRadioButton* b : {centre, edge})
    connect(b, &QRadioButton::clicked, this, [this] { guarded([this] { rbDataPlaceClick(); }); });

  // The centre offsets and the frame-edge offsets are two alternative blocks; syncPanels shows one
  // and hides the other by centerGroupVisible.
  auto* offsets = put(l, QStringLiteral("pnlCenterOffsets"), new QWidget);
  auto* ol = new QFormLayout(offsets);
  ol->setContentsMargins(0, 0, 0, 0);
  auto* seX = millimetres(QStringLiteral("seX"));
  auto* seY = millimetres(QStringLiteral("seY"));
  ol->addRow(label(QStringLiteral("labX"), QStringLiteral("X offset")), seX);
  ol->addRow(label(QStringLiteral("labY"), QStringLiteral("Y offset")), seY);

  auto* frameEdge = put(l, QStringLiteral("pnlFrameEdge"), new QWidget);
  auto* fl = new QFormLayout(frameEdge);
  fl->setContentsMargins(0, 0, 0, 0);
  auto* seXFrame = millimetres(QStringLiteral("seXFrame"));
  auto* seTop = millimetres(QStringLiteral("seYFrameTop"));
  auto* seBottom = millimetres(QStringLiteral("seYFrameBottom"));
  fl->addRow(label(QStringLiteral("labXFrame"), QStringLiteral("X offset")), seXFrame);
  fl->addRow(label(QStringLiteral("labYFrameTop"), QStringLiteral("Y offset\r\ntop")), seTop);
  fl->addRow(label(QStringLiteral("labYFrameBottom"), QStringLiteral("Y offset\r\nbottom")), seBottom);
  // These two enter the form through addRow, so they are named by hand instead of through put().
  // Neither is checked here; readPanels takes that as the farthest edge.
  auto* farthest = new QRadioButton(QStringLiteral("to farthest board edge"));
  farthest->setObjectName(QStringLiteral("rbTopFrameBotOut"));
  auto* nearest = new QRadioButton(QStringLiteral("to nearest board edge"));
  nearest->setObjectName(QStringLiteral("rbTopFrameTopOut"));
  fl->addRow(farthest);
  fl->addRow(nearest);
  frameEdge->setVisible(false);

  // Every choice of the panel places bottom data, frame and indicators again.
  const auto both = [this](QObject* sender) {
    // valueChanged also fires when code calls setValue, so without this test the writes made while
    // fSyncing is set would start another placement.
    if (fSyncing) return;
    guarded([&] { calcBoth(sender); });
  };
  // Each connection keeps its own copy of the lambda and of the widget pointer, because the local
  // variables are gone when the signal arrives.
  for (QDoubleSpinBox* e : {seY, seXFrame, seTop, seBottom})
    connect(e, &QDoubleSpinBox::valueChanged, this, [both, e] { both(e); });
  if (auto* spacing = panel->findChild<QSpinBox*>(QStringLiteral("seDistance")))
    connect(spacing, &QSpinBox::valueChanged, this, [both, spacing] { both(spacing); });
  // Buttons are connected by clicked, which setChecked does not emit. Their states can therefore
  // be written back without a placement being started.
  for (const char* name : {"rbBoard", "rbPaste", "rbPosIndividualLoc", "rbPosSameLoc",
                           "cbFlipPlacement", "rbDualHorz", "rbDualVert"})
    if (auto* b = panel->findChild<QAbstractButton*>(QString::fromLatin1(name)))
      connect(b, &QAbstractButton::clicked, this, [both, b] { both(b); });
  for (QRadioButton* b : {farthest, nearest}) connect(b, &QRadioButton::clicked, this, [both, b] { both(b); });
  // The centre X offset goes to calcFrame instead of calcBoth: the frame and the indicators are
  // placed again, the bottom data keeps its place, and the data's size limit is checked.
  connect(seX, &QDoubleSpinBox::valueChanged, this, [this] {
    if (!fSyncing) guarded([this] { calcFrame(); });
  });
  if (auto* join = panel->findChild<QCheckBox*>(QStringLiteral("cb2On1")))
    connect(join, &QCheckBox::clicked, this, [this] { guarded([this] { cb2On1Click(); }); });

  auto* rotate = put(l, QStringLiteral("cbRotateTopBotIndicator90Deg"), new QCheckBox(QStringLiteral("Rotate text 90 degrees")));
  rotate->setEnabled(false);
  if (auto* add = panel->findChild<QCheckBox*>(QStringLiteral("cbAddTopBotIndicator"))) {
    connect(add, &QCheckBox::clicked, this, [this] { guarded([this] { cbAddTopBotIndicatorClick(); }); });
  }
  // Both indicator check boxes share one handler, which takes no argument and reads the controls
  // again.
  connect(rotate, &QCheckBox::clicked, this, [this] { guarded([this] { cbAddTopBotIndicatorClick(); }); });
  if (auto* move = panel->findChild<QPushButton*>(QStringLiteral("btnMoveDataIndicatorText"))) {
    // Being checkable, the button reports its new position with clicked, and that position enters
    // or leaves the mode.
    move->setCheckable(true);
    connect(move, &QPushButton::clicked, this, [this](bool down) { guarded([&] { btnMoveDataIndicatorTextClick(down); }); });
  }
}

// Adds the frame text group and connects the text and marking buttons already on the panel. As in
// buildPlacementTools, those are found by object name and must have been created before this call.
void TfrmStencilCreator::buildTextTools(QVBoxLayout* l) {
  QWidget* panel = l->parentWidget();
  auto* frameText = put(l, QStringLiteral("gbFrameText"), new QGroupBox(QStringLiteral("Frame text")));
  auto* fl = new QHBoxLayout(frameText);
  auto* move = put(fl, QStringLiteral("btnMoveFrameText"), new QPushButton(QStringLiteral("Move")));
  move->setCheckable(true);
  auto* del = put(fl, QStringLiteral("btnDeleteFrameText"), new QPushButton(QStringLiteral("Delete")));
  connect(move, &QPushButton::clicked, this, [this](bool down) { guarded([&] { btnMoveFrameTextClick(down); }); });
  connect(del, &QPushButton::clicked, this, [this] { guarded([this] { btnDeleteFrameTextClick(); }); });
  const auto button = [panel](const char* name) { return panel->findChild<QPushButton*>(QString::fromLatin1(name)); };
  if (QPushButton* b = button("btnPlaceText"))
    connect(b, &QPushButton::clicked, this, [this](bool down) { guarded([&] { btnPlaceTextClick(down); }); });
  if (QPushButton* b = button("btnClearFreeText"))
    connect(b, &QPushButton::clicked, this, [this] { guarded([this] { btnClearTextClick(); }); });
  if (QPushButton* b = button("btnMark"))
    connect(b, &QPushButton::clicked, this, [this](bool down) { guarded([&] { btnMarkAsTextClick(down, false); }); });
  if (QPushButton* b = button("btnUnmark"))
    connect(b, &QPushButton::clicked, this, [this](bool down) { guarded([&] { btnMarkAsTextClick(down, true); }); });
  // The side is captured by value in the connection, since the loop variable ends with each pass.
  for (const bool top : {true, false})
    if (auto* b = panel->findChild<QRadioButton*>(top ? QStringLiteral("rbMarkTextTop")
                                                      : QStringLiteral("rbMarkTextBottom")))
      connect(b, &QRadioButton::clicked, this, [this, top] { guarded([&] { rbMarkTextClick(top); }); });
  // Every line edit whose name starts with edtId is covered, so a new field with that prefix is
  // connected without a change here. editingFinished comes on Return or when the focus leaves, not
  // with each typed character, so the frame texts are not rebuilt while the user types.
  for (QLineEdit* e : panel->findChildren<QLineEdit*>())
    if (e->objectName().startsWith(QLatin1String("edtId")))
      connect(e, &QLineEdit::editingFinished, this, [this] {
        if (!fSyncing) guarded([this] { edtNamesExit(); });
      });
}

// --- placement ------------------------------------------------------------------------------------

void TfrmStencilCreator::refreshAfterPlacement(bool Zoom) {
  // Common ending of the handlers: the board is drawn first, then the designer's states go back to
  // the widgets. Zoom is passed on to the drawing.
  fDesigner->ShowLayers({}, 1, Zoom, -1);
  syncControls();
}

// Full placement pass. The entries are read and the panel state updated before anything moves;
// then come bottom data, frame and indicators. rbDataPlaceClick and cb2On1Click keep the same
// order, so a change to it belongs in all three.
void TfrmStencilCreator::calcBoth(QObject* Sender) {
  CreatorDesigner& d = *fDesigner;
  // Leaves before readControls, so the designer keeps its values untouched while clicks are
  // disabled.
  if (d.fDisableClick) return;
  readControls();
  d.UpdatePlacementControls();
  d.PlaceBottomData();
  d.PlaceFrame();
  d.PlaceDataIndicators(0, 0);
  // Sender serves as a switch here: with null the data is placed and the widgets are synchronised,
  // but nothing is redrawn.
  if (Sender) d.ShowLayers({}, 1, true, -1);
  syncControls();
}

void TfrmStencilCreator::calcFrame() {
  CreatorDesigner& d = *fDesigner;
  if (d.fDisableClick) return;
  readControls();
  d.PlaceFrame();
  // The message informs without undoing anything: the frame stays where it was placed, and the
  // indicators and the redraw follow.
  if (d.DataExceedsMaxSize())
    ShowMsg(QStringLiteral("The total size of the data exceeds the allowed limit. Please move the data inside the limit"),
            MsgKind::Error);
  d.PlaceDataIndicators(0, 0);
  refreshAfterPlacement(false);
}

// Places the bottom data and the indicators again but leaves the frame where it is.
void TfrmStencilCreator::calcBoard() {
  CreatorDesigner& d = *fDesigner;
  readControls();
  d.PlaceBottomData();
  d.PlaceDataIndicators(0, 0);
  refreshAfterPlacement(false);
}

void TfrmStencilCreator::rbDataPlaceClick() {
  CreatorDesigner& d = *fDesigner;
  if (d.fDisableClick) return;
  readControls();
  // The newly chosen mode must have been read before this call, and the panel state is updated
  // after it, so that the placement below works with the new mode's settings.
  d.DataPlaceModeChanged();
  d.UpdatePlacementControls();
  d.PlaceBottomData();
  d.PlaceFrame();
  d.PlaceDataIndicators(0, 0);
  refreshAfterPlacement(true);
}

void TfrmStencilCreator::cb2On1Click() {
  CreatorDesigner& d = *fDesigner;
  if (d.fDisableClick) return;
  readControls();
  // Joining and sharing a location exclude each other: ticking the join box makes sameLocation
  // false, clearing it makes it true. This overrides what was just read, so it has to stand after
  // readControls and before the placement.
  d.controls.sameLocation = !d.controls.joinTopBottom;
  d.UpdatePlacementControls();
  d.PlaceBottomData();
  d.PlaceFrame();
  d.PlaceDataIndicators(0, 0);
  d.ReplaceFrameTexts(true, false);
  // The bounding box is calculated again once data, frame and texts have their new places, ahead
  // of the zooming redraw.
  if (d.StencilBoard) d.StencilBoard->Step()->CalculateGlobalBoundingBox();
  refreshAfterPlacement(true);
}

void TfrmStencilCreator::cbAddTopBotIndicatorClick() {
  CreatorDesigner& d = *fDesigner;
  // Without a board or a frame layer the handler ends before reading anything.
  if (!d.StencilBoard || !StencilLayer(*d.StencilBoard, StLayerFrame)) return;
  readControls();
  d.UpdatePlacementControls();
  d.PlaceDataIndicators(0, 0);
  refreshAfterPlacement(false);
}

void TfrmStencilCreator::btnMoveDataIndicatorTextClick(bool Down) {
  // The button's pressed look is not kept here: syncPanels sets it from FGMode, so it also comes
  // up when the mode ends in another way.
  enterMode(Down ? gmMoveDataIndicatorText : gmNone);
}

void TfrmStencilCreator::btnRotateFrame90Click() {
  CreatorDesigner& d = *fDesigner;
  if (!d.fisFrame || !d.StencilBoard || !StencilLayer(*d.StencilBoard, StLayerFrame)) return;
  readControls();
  d.RotateFrame90();
  // With frame-edge placement the data is placed by the frame and the bottom data has to follow
  // the turn. With centre placement it keeps its place, and just the frame is placed again.
  if (!d.controls.placeCenter) d.PlaceBottomData();
  d.PlaceFrame();
  refreshAfterPlacement(true);
}

void TfrmStencilCreator::cbFrameRoundCornersClick(bool Checked) {
  CreatorDesigner& d = *fDesigner;
  d.framePanel.roundChecked = Checked;
  if (Checked) {
    // When the corners cannot be rounded the flag is taken back, and the refresh below clears the
    // tick the user has just set.
    if (!d.RoundFrameCorners(5000000)) d.framePanel.roundChecked = false;
  } else {
    // The straight corners come back with the frame built again.
    trFramesItemFocused(trFrames->currentItem());
  }
  refreshAfterPlacement(false);
}

void TfrmStencilCreator::cbMirrorBottomClick(bool Checked) {
  CreatorDesigner& d = *fDesigner;
  // The controls are read first, so MirrorBottomClicked works on the current entries.
  readControls();
  d.MirrorBottomClicked(Checked);
  refreshAfterPlacement(false);
}

// --- texts ----------------------------------------------------------------------------------------

void TfrmStencilCreator::btnPlaceTextClick(bool Down) {
  enterMode(Down ? gmPlaceText : gmNone);
}

void TfrmStencilCreator::btnClearTextClick() {
  CreatorDesigner& d = *fDesigner;
  if (!d.StencilBoard) return;
  // Deletes by feature name within the frame layer, without asking; features of that layer with
  // other names stay.
  DeleteNamedFeatures(*d.StencilBoard, QStringLiteral("text"), StLayerFrame);
  refreshAfterPlacement(false);
}

void TfrmStencilCreator::btnMoveFrameTextClick(bool Down) {
  enterMode(Down ? gmMoveFrameText : gmNone);
}

void TfrmStencilCreator::btnDeleteFrameTextClick() {
  CreatorDesigner& d = *fDesigner;
  // The question comes before the wait cursor is set, so the user answers it with the normal
  // pointer.
  if (ShowMsg(QStringLiteral("Do you want to delete all texts in frame, except the product number? (This cannot be deleted.)"),
              MsgKind::Confirm) == mrNo)
    return;
  readControls();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The guard gives the pointer back even when DeleteFrameTexts throws.
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  d.DeleteFrameTexts();
  refreshAfterPlacement(false);
}

void TfrmStencilCreator::edtNamesExit() {
  // The names must reach the designer before the texts are replaced, or the frame would show the
  // previous ones.
  readControls();
  fDesigner->ReplaceFrameTexts(true, false);
  refreshAfterPlacement(true);
}

// Serves both the mark and the unmark button; Unmark selects the mode. Releasing either one ends
// the mode, empties layer 4097 and redraws. Pressing one enters its mode and shows the text
// already marked on the current side.
void TfrmStencilCreator::btnMarkAsTextClick(bool Down, bool Unmark) {
  CreatorDesigner& d = *fDesigner;
  if (d.fDisableClick) return;
  readControls();
  if (!Down) {
    d.SetGMode(gmNone);
    if (TQelLayerItem* sel = d.StencilBoard ? StencilLayer(*d.StencilBoard, 4097) : nullptr) sel->Clear();
    refreshAfterPlacement(false);
    return;
  }
  d.FSelectMode = smNone;
  d.SetGMode(Unmark ? gmUnmarkText : gmMarkAsText);
  // The current side comes from the designer: top when its mode layer is the top paste layer,
  // otherwise bottom.
  d.ShowMarkedText(d.ModeSideLayer() == StLayerPasteTop);
  d.ShowLayers({4097}, 1, false, -1);
  syncControls();
}

void TfrmStencilCreator::rbMarkTextClick(bool Top) {
  CreatorDesigner& d = *fDesigner;
  if (d.fDisableClick || !d.StencilBoard) return;
  readControls();
  // Layer 4097 is emptied first so that marks of the side just left do not remain. They are filled
  // in for the new side only while marking or unmarking is active; in other modes the layer stays
  // empty.
  if (TQelLayerItem* sel = StencilLayer(*d.StencilBoard, 4097)) sel->Clear();
  if (d.FGMode == gmMarkAsText || d.FGMode == gmUnmarkText) d.ShowMarkedText(Top);
  const int32_t paste = Top ? StLayerPasteTop : StLayerPasteBottom;
  // The side's paste data comes into view when it lies outside it.
  d.ShowLayers({4097, paste}, 1, false, zoomLayerIfNeeded(paste));
  syncControls();
}

// --- the panels' own widgets ---------------------------------------------------------------------

void TfrmStencilCreator::readPanels() {
  // Copies the panels' entries into the designer state, the counterpart of syncPanels. A missing
  // button reads as not checked, while a missing number or size field leaves the stored value as
  // it was.
  CreatorDesigner& d = *fDesigner;
  StencilDesignerControls& c = d.controls;
  const auto on = [this](const char* name) {
    auto* b = findChild<QAbstractButton*>(QString::fromLatin1(name));
    return b && b->isChecked();
  };
  const auto mm = [this](const char* name, double& v) {
    if (auto* e = findChild<QDoubleSpinBox*>(QString::fromLatin1(name))) v = e->value();
  };
  // Both choices are read from the opposite button and negated, so centre and farthest edge are
  // the defaults when neither button of a pair is checked or the button is missing.
  c.placeCenter = !on("rbDataPlaceFrame");
  c.toFarthestEdge = !on("rbTopFrameTopOut");
  mm("seX", d.placementEntries.offsetXMm);
  mm("seY", d.placementEntries.offsetYMm);
  mm("seXFrame", d.placementEntries.frameXMm);
  mm("seYFrameTop", d.placementEntries.frameTopMm);
  mm("seYFrameBottom", d.placementEntries.frameBottomMm);
  d.addIndicatorsChecked = on("cbAddTopBotIndicator");
  d.rotateIndicators90 = on("cbRotateTopBotIndicator90Deg");
  // The sizes are kept as typed; turning them into numbers, with the error handling this needs,
  // happens later.
  if (auto* e = findChild<QLineEdit*>(QStringLiteral("edtSizeX"))) d.sizeXText = e->text();
  if (auto* e = findChild<QLineEdit*>(QStringLiteral("edtSizeY"))) d.sizeYText = e->text();
  readSteps();
}

// Copies the designer's states to the widgets. setValue makes the spin boxes emit valueChanged,
// and their handlers ignore that only while fSyncing is set. The flag is not set here, so the
// caller has to hold it around this call.
void TfrmStencilCreator::syncPanels() {
  CreatorDesigner& d = *fDesigner;
  const StencilDesignerControls& c = d.controls;
  const StencilDesigner::PlacementPanel& p = d.placementPanel;
  const StencilDesigner::FramePanel& f = d.framePanel;
  const auto button = [this](const char* name) { return findChild<QAbstractButton*>(QString::fromLatin1(name)); };
  const auto state = [&](const char* name, bool enabled, bool checked) {
    if (QAbstractButton* b = button(name)) {
      b->setEnabled(enabled);
      b->setChecked(checked);
    }
  };
  const auto enable = [this](const char* name, bool on) {
    if (QWidget* w = control(QString::fromLatin1(name))) w->setEnabled(on);
  };
  const auto show = [this](const char* name, bool on) {
    if (QWidget* w = control(QString::fromLatin1(name))) w->setVisible(on);
  };
  // Placement.
  state("rbDataPlaceCenter", true, c.placeCenter);
  // The two radio buttons exclude each other. Qt ignores unchecking the checked one, so the change
  // takes effect when its partner is checked, whichever of the two is written first.
  state("rbDataPlaceFrame", p.frameEdgeEnabled, !c.placeCenter);
  enable("rbPosIndividualLoc", p.individualEnabled);
  enable("rbPosSameLoc", p.sameLocationEnabled);
  enable("cb2On1", p.joinEnabled);
  state("cbAddTopBotIndicator", c.addIndicatorsEnabled, d.addIndicatorsChecked);
  state("cbRotateTopBotIndicator90Deg", p.indicatorsEnabled, d.rotateIndicators90);
  state("btnMoveDataIndicatorText", c.moveTextEnabled, d.FGMode == gmMoveDataIndicatorText);
  for (const char* name : {"rbDualHorz", "rbDualVert", "cbFlipPlacement"})
    enable(name, p.dualEnabled);
  if (QAbstractButton* b = button("cbFlipPlacement")) b->setText(p.swapCaption);
  show("gbCenter", p.centerGroupVisible);
  show("pnlCenterOffsets", p.centerGroupVisible);
  // The negation keeps exactly one of the two offset blocks on view: centerGroupVisible true shows
  // the centre offsets, false the frame edges.
  show("pnlFrameEdge", !p.centerGroupVisible);
  show("pnlDistance", p.centerGroupVisible);
  enable("seDistance", p.spacingEnabled);
  enable("labDistance", p.spacingEnabled);
  enable("seYFrameBottom", p.bottomEdgeEnabled);
  enable("labYFrameBottom", p.bottomEdgeEnabled);
  for (const char* name : {"seDistance", "seYFrameBottom"})
    if (QWidget* w = control(QString::fromLatin1(name)))
      w->setStyleSheet(w->isEnabled() ? QString()
                                       : QStringLiteral("color: %1;").arg(w->palette().color(QPalette::Disabled, QPalette::Text).name()));
  const auto text = [this](const char* name, const QString& t) {
    if (auto* l = findChild<QLabel*>(QString::fromLatin1(name))) l->setText(t);
  };
  text("labXFrame", p.acrossLabel);
  text("labYFrameTop", p.edgeTopLabel);
  text("labYFrameBottom", p.edgeBottomLabel);
  const auto value = [this](const char* name, double v) {
    if (auto* e = findChild<QDoubleSpinBox*>(QString::fromLatin1(name))) e->setValue(v);
  };
  value("seX", d.placementEntries.offsetXMm);
  value("seY", d.placementEntries.offsetYMm);
  value("seXFrame", d.placementEntries.frameXMm);
  value("seYFrameTop", d.placementEntries.frameTopMm);
  value("seYFrameBottom", d.placementEntries.frameBottomMm);
  for (const char* name : {"seX", "seY", "seXFrame", "seYFrameTop"}) enable(name, f.offsetsEnabled);
  // The bottom offset was already set from bottomEdgeEnabled, so here it may be switched off but
  // not on. With offsets enabled and bottomEdgeEnabled false it stays disabled, which including it
  // in the loop above would undo.
  if (!f.offsetsEnabled) enable("seYFrameBottom", false);
  state("rbTopFrameBotOut", true, c.toFarthestEdge);
  state("rbTopFrameTopOut", true, !c.toFarthestEdge);
  // Frame.
  for (const char* name : {"edtSizeX", "edtSizeY"})
    if (auto* e = findChild<QLineEdit*>(QString::fromLatin1(name))) {
      // Index 7 is the last letter of the widget name: edtSizeX has X there, edtSizeY has Y.
      // Another name in this list must keep to that pattern.
      e->setText(name[7] == 'X' ? d.sizeXText : d.sizeYText);
      e->setReadOnly(f.sizeReadOnly);
      // Read-only fields of library frames on the window's ground.
      e->setStyleSheet(f.sizeReadOnly ? QStringLiteral("background: palette(window); color: palette(window-text)") : QString());
    }
  state("cbFrameRoundCorners", f.roundEnabled, f.roundChecked);
  enable("btnRotateFrame90", f.rotateEnabled);
  state("btnSelectFrameFromData", c.selectFromDataEnabled, d.FGMode == gmSelectFrame);
  enable("btnDeleteSelectedFrame", f.deleteSelectedEnabled);
  trFrames->setEnabled(f.treeEnabled);
  if (auto* type = findChild<QComboBox*>(QStringLiteral("cbType"))) {
    // A type that is not in the list gives index -1, which leaves the box without a selection;
    // PublishStencils counts that as index 0.
    type->setCurrentIndex(type->findData(f.stencilType));
    type->setEnabled(!f.typeLocked);
  }
  fViewer->SetExtraText(0, f.frameChosen);
  // Text.
  enable("edtFreeText", f.freeTextEnabled);
  enable("btnPlaceText", f.freeTextEnabled);
  enable("btnClearFreeText", f.freeTextEnabled);
  enable("btnMoveFrameText", f.frameTextEnabled);
  enable("btnDeleteFrameText", f.frameTextEnabled);
  if (QAbstractButton* b = button("btnMoveFrameText")) b->setChecked(d.FGMode == gmMoveFrameText);
  // Stays enabled while unmarking is active, even when unmarkEnabled is false, so that the user
  // can release the button and leave the mode.
  enable("btnUnmark", d.unmarkEnabled || d.FGMode == gmUnmarkText);
  syncSteps();
}
