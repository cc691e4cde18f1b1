/*
 * Builds the stencil options dialog in code and moves a TStencilOptions value into its controls
 * and back out. ShowStencilOptions drives the round trip: settings are read from the ini file,
 * loaded into the controls, edited in a modal loop, and written back only when the dialog is
 * accepted. While the user edits, toggled signals run UpdateEnabling, which derives enabled
 * states, visibility and placement captions from the current checks and clears choices that no
 * longer fit. Closing goes through done, which lets the dialog end only after the current settings
 * pass the close check. The controls are the only store of the edited settings, so whatever a
 * control cannot represent is lost on the way back.
 */
#include "stencil/dlgStencilOptions.h"

#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <utility>

namespace {

// Bounds a distance to Min..1000 with two decimals. Qt clamps a value set outside the range, so a
// stored spacing of -5 in a field made with distance(0) shows as 0 and is read back as 0.
QDoubleSpinBox* distance(double Min) {
  auto* s = new QDoubleSpinBox;
  s->setRange(Min, 1000);
  s->setSingleStep(10);
  s->setDecimals(2);
  return s;
}

// A checkable box that starts off. Qt disables the contents of an unchecked group box but keeps
// their values, so options() still reads them and the box's own flag tells whether the group is in
// use.
QGroupBox* group(const QString& Title) {
  auto* g = new QGroupBox(Title);
  g->setCheckable(true);
  g->setChecked(false);
  return g;
}

}  // namespace

// Creates the controls first, then loads default options, then connects the general toggled
// handlers. UpdateEnabling touches controls from several groups, so it may run only once they all
// exist; a new control it uses must be created before the load at the end.
TdlgStencilOptions::TdlgStencilOptions(const QStringList& Thicknesses, QWidget* Parent)
    : QDialog(Parent), fThicknesses(Thicknesses) {
  setWindowTitle(QStringLiteral("Stencil options"));
  auto* root = new QGridLayout(this);

  auto* folder = new QGroupBox(QStringLiteral("Default import folder"));
  auto* fl = new QGridLayout(folder);
  rbMyDocuments = new QRadioButton(QStringLiteral("MyDocuments folder"));
  rbUserFolder = new QRadioButton(QStringLiteral("User specified folder:"));
  auto* folderGroup = new QButtonGroup(this);
  folderGroup->setExclusive(false);  // "no folder" is a state of its own
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  auto* docsLabel = new QLabel(docs);
  docsLabel->setToolTip(docs);
  edFolder = new QLineEdit;
  fl->addWidget(rbMyDocuments, 0, 0);
  fl->addWidget(docsLabel, 0, 1);
  fl->addWidget(rbUserFolder, 1, 0);
  fl->addWidget(edFolder, 1, 1);
  // Without auto-exclusion a click on the checked button clears it, which gives the state with
  // neither folder chosen. The handlers below replace the exclusion by unchecking the other button
  // whenever one goes on, so at most one stays checked.
  rbMyDocuments->setAutoExclusive(false);
  rbUserFolder->setAutoExclusive(false);
  connect(rbMyDocuments, &QRadioButton::toggled, this, [this](bool on) { if (on) rbUserFolder->setChecked(false); UpdateEnabling(); });
  connect(rbUserFolder, &QRadioButton::toggled, this, [this](bool on) { if (on) rbMyDocuments->setChecked(false); UpdateEnabling(); });

  // These two radio buttons get a parent widget of their own because Qt's auto-exclusion works
  // among siblings of one parent; no button group is needed for them.
  auto* use = new QWidget;
  auto* ul = new QHBoxLayout(use);
  rbUseSettings = new QRadioButton(QStringLiteral("Use the settings below"));
  rbUseDefaults = new QRadioButton(QStringLiteral("Use Tarnis default settings"));
  ul->addWidget(rbUseSettings);
  ul->addWidget(rbUseDefaults);

  auto* warnings = new QGroupBox(QStringLiteral("Warnings"));
  auto* wl = new QVBoxLayout(warnings);
  cbAskScript = new QCheckBox(QStringLiteral("Give opportunity to create script after publish"));
  cbWarnGerber = new QCheckBox(QStringLiteral("Warn for mirrored bottom data (loaded from Gerber)"));
  cbWarnProduct = new QCheckBox(QStringLiteral("Warn for mirrored bottom data (loaded from product)"));
  cbWarnFiducials = new QCheckBox(QStringLiteral("Warn in case of possible fiducials"));
  for (QCheckBox* c : {cbAskScript, cbWarnGerber, cbWarnProduct, cbWarnFiducials}) wl->addWidget(c);

  gbPreselect = group(QStringLiteral("Preselected settings"));
  auto* pl = new QFormLayout(gbPreselect);
  cbThickness = new QComboBox;
  // The combo holds the same entries in the same order as fThicknesses, so an index found in the
  // list can be used directly in the combo. Entry 0 stands for no thickness chosen.
  cbThickness->addItems(Thicknesses);
  pl->addRow(QStringLiteral("Stencil thickness"), cbThickness);
  selectModes = new QButtonGroup(this);
  auto* modes = new QHBoxLayout;
  for (const char* m : {"Select", "Similar", "Add"}) {
    auto* b = new QPushButton(QString::fromLatin1(m));
    // The object name is the value stored as SelectMode: loading compares against it and options()
    // returns it. Changing one of these words changes the stored value as well as the caption.
    b->setObjectName(QString::fromLatin1(m));
    b->setCheckable(true);
    selectModes->addButton(b);
    modes->addWidget(b);
  }
  pl->addRow(QStringLiteral("Preferred selection mode"), modes);
  cbPolish = new QCheckBox(QStringLiteral("Polish*"));
  cbCoated = new QCheckBox(QStringLiteral("Coated*"));
  cbProtect = new QCheckBox(QStringLiteral("Protect frame*"));
  pl->addRow(cbPolish);
  pl->addRow(cbCoated);
  pl->addRow(cbProtect);
  pl->addRow(new QLabel(QStringLiteral("* Selecting this option may increase cost")));

  gbCorner = group(QStringLiteral("Corner rounding"));
  auto* cl = new QFormLayout(gbCorner);
  seCornerRadius = new QSpinBox;
  seCornerRadius->setRange(10, 500);
  cl->addRow(QStringLiteral("Corner radius"), seCornerRadius);

  gbSplit = group(QStringLiteral("Split or edit options"));
  auto* sl = new QFormLayout(gbSplit);
  seSplitTarget = new QSpinBox;
  seSplitTarget->setRange(0, 200);
  sePadSize = new QDoubleSpinBox;
  sePadSize->setRange(0, 1000);
  sePadSize->setSingleStep(0.5);
  sl->addRow(QStringLiteral("Target split ratio"), seSplitTarget);
  sl->addRow(QStringLiteral("Show large pad, min size"), sePadSize);
  // One exclusive group covers both columns, so picking a replacement shape clears a split shape
  // and the other way round. The ids given below are what ends up in NewShapeType, for example 12
  // for Cross and 22 for Circle; they must stay unique and positive, because options() reads an id
  // of 0 or less as no choice.
  shapeTypes = new QButtonGroup(this);
  auto* types = new QGridLayout;
  types->addWidget(new QLabel(QStringLiteral("Split opening as")), 0, 0);
  types->addWidget(new QLabel(QStringLiteral("Replace opening with")), 0, 1);
  const std::pair<const char*, int> split[] = {{"Array", 11}, {"Cross", 12}, {"Starburst", 13}};
  const std::pair<const char*, int> replace[] = {{"Rectangle", 21}, {"Circle", 22}, {"Obround", 23},
                                                 {"Melf", 24}, {"Bow tie", 25}, {"Home plate", 26}};
  // Row 0 holds the column captions, so both columns of choices start at row 1.
  int row = 1;
  for (const auto& [t, id] : split) {
    auto* r = new QRadioButton(QString::fromLatin1(t));
    shapeTypes->addButton(r, id);
    types->addWidget(r, row++, 0);
  }
  row = 1;
  for (const auto& [t, id] : replace) {
    auto* r = new QRadioButton(QString::fromLatin1(t));
    shapeTypes->addButton(r, id);
    types->addWidget(r, row++, 1);
  }
  // The caption above its two columns of choices: beside them it widened the window past the
  // screen.
  sl->addRow(new QLabel(QStringLiteral("Split/edit opening replacement type")));
  sl->addRow(types);

  gbMirroring = group(QStringLiteral("Mirroring of bottom data"));
  auto* ml = new QHBoxLayout(gbMirroring);
  cbMirrorBottom = new QCheckBox(QStringLiteral("Mirror bottom data"));
  rbMirrorH = new QRadioButton(QStringLiteral("Horizontally"));
  rbMirrorV = new QRadioButton(QStringLiteral("Vertically"));
  ml->addWidget(cbMirrorBottom);
  ml->addWidget(rbMirrorH);
  ml->addWidget(rbMirrorV);

  gbAdjustment = group(QStringLiteral("Opening size adjustment"));
  auto* al = new QFormLayout(gbAdjustment);
  seAdjustment = new QSpinBox;
  seAdjustment->setRange(-100, 100);
  rbCopper = new QRadioButton(QStringLiteral("Copper as reference"));
  rbOriginal = new QRadioButton(QStringLiteral("Original stencil as reference"));
  al->addRow(QStringLiteral("Preferred global adjustment"), seAdjustment);
  al->addRow(rbCopper);
  al->addRow(rbOriginal);

  gbPlacement = group(QStringLiteral("Placement"));
  auto* gl = new QGridLayout(gbPlacement);
  // Several independent choices share the placement box as parent. Without a button group for
  // each, auto-exclusion would treat those siblings as one set, and choosing "Same location" would
  // clear "center".
  auto radios = [this](std::initializer_list<QRadioButton*> Buttons) {
    auto* g = new QButtonGroup(this);
    for (QRadioButton* b : Buttons) g->addButton(b);
  };
  rbCenter = new QRadioButton(QStringLiteral("center"));
  rbEdge = new QRadioButton(QStringLiteral("frame edge"));
  radios({rbCenter, rbEdge});
  cbTwoOnOne = new QCheckBox(QStringLiteral("Place top and bottom data on one stencil"));
  cbIndicator = new QCheckBox(QStringLiteral("Add data indicator"));
  rbIndividual = new QRadioButton(QStringLiteral("Individual location"));
  rbSame = new QRadioButton(QStringLiteral("Same location"));
  radios({rbIndividual, rbSame});
  cbSwap = new QCheckBox(QStringLiteral("Swap left/right data position"));
  rbHorizontal = new QRadioButton(QStringLiteral("Horizontally"));
  rbVertical = new QRadioButton(QStringLiteral("Vertically"));
  rbAuto = new QRadioButton(QStringLiteral("Auto"));
  radios({rbHorizontal, rbVertical, rbAuto});
  rbBoard = new QRadioButton(QStringLiteral("Board outline"));
  rbPaste = new QRadioButton(QStringLiteral("Paste data"));
  radios({rbBoard, rbPaste});
  cbFarthest = new QCheckBox(QStringLiteral("to farthest board edge"));
  seSpacing = distance(0);
  seOffsetX = distance(-1000);
  seOffsetY = distance(-1000);
  seFrameX = distance(-1000);
  seFrameTop = distance(-1000);
  seFrameBottom = distance(-1000);
  // Running grid row: the last widget placed on a row advances it with r++, so a widget added to
  // an existing row must come before that one.
  int r = 0;
  gl->addWidget(rbCenter, r, 0);
  gl->addWidget(rbEdge, r++, 1);
  // The long check boxes each on a row of their own, across the columns.
  gl->addWidget(cbTwoOnOne, r++, 0, 1, 3);
  gl->addWidget(cbIndicator, r++, 0, 1, 3);
  gl->addWidget(rbIndividual, r, 0);
  gl->addWidget(rbSame, r++, 1);
  gl->addWidget(cbSwap, r++, 0, 1, 3);
  gl->addWidget(rbHorizontal, r, 0);
  gl->addWidget(rbVertical, r, 1);
  gl->addWidget(rbAuto, r++, 2);
  // Spacing applies to both placements; the offsets to one of them, in its own box.
  const auto field = [](QGridLayout* Grid, int Row, const QString& Text, QDoubleSpinBox* Field) {
    auto* label = new QLabel(Text);
    label->setBuddy(Field);  // greyed with its field
    Grid->addWidget(label, Row, 0);
    Grid->addWidget(Field, Row, 1);
    return label;
  };
  field(gl, r++, QStringLiteral("Spacing between boards"), seSpacing);
  gbCenterPlace = new QGroupBox(QStringLiteral("Data placement (from CENTER of frame)"));
  auto* centerGrid = new QGridLayout(gbCenterPlace);
  centerGrid->addWidget(rbBoard, 0, 0);
  centerGrid->addWidget(rbPaste, 0, 1);
  field(centerGrid, 1, QStringLiteral("X offset"), seOffsetX);
  field(centerGrid, 2, QStringLiteral("Y offset"), seOffsetY);
  gl->addWidget(gbCenterPlace, r++, 0, 1, 3);
  gbEdgePlace = new QGroupBox(QStringLiteral("Data placement (from EDGE of frame)"));
  auto* edgeGrid = new QGridLayout(gbEdgePlace);
  // Created without text because the wording depends on the orientation and the swap box;
  // UpdateEnabling fills in all three captions.
  lblFrameX = field(edgeGrid, 0, QString(), seFrameX);
  lblFrameTop = field(edgeGrid, 1, QString(), seFrameTop);
  lblFrameBottom = field(edgeGrid, 2, QString(), seFrameBottom);
  edgeGrid->addWidget(cbFarthest, 3, 0, 1, 2);
  gl->addWidget(gbEdgePlace, r++, 0, 1, 3);
  // The column is as tall as the two columns beside it: the room left goes below the fields, not
  // between their rows.
  gl->setRowStretch(r, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  root->addWidget(folder, 0, 0);
  root->addWidget(use, 1, 0);
  root->addWidget(warnings, 2, 0);
  root->addWidget(gbPreselect, 3, 0);
  root->addWidget(gbCorner, 4, 0);
  root->addWidget(gbMirroring, 5, 0);
  root->addWidget(gbSplit, 0, 1, 3, 1);
  root->addWidget(gbAdjustment, 3, 1);
  root->addWidget(gbPlacement, 0, 2, 6, 1);
  root->addWidget(buttons, 6, 0, 1, 3);

  // Gives the controls a consistent default state, including captions and visibility, even if no
  // caller loads options. It runs before the connections below, so they are not triggered by this
  // first load.
  LoadStencilOptions(TStencilOptions{});
  // Covers check boxes, radio buttons and push buttons at any depth. Checkable group boxes are not
  // QAbstractButtons, hence the separate loop after this one.
  for (QAbstractButton* b : findChildren<QAbstractButton*>())
    connect(b, &QAbstractButton::toggled, this, [this] { UpdateEnabling(); });
  for (QGroupBox* g : {gbPreselect, gbCorner, gbSplit, gbMirroring, gbAdjustment, gbPlacement})
    connect(g, &QGroupBox::toggled, this, [this] { UpdateEnabling(); });
  // Uses clicked rather than toggled because setChecked does not emit clicked: the note appears
  // when the user turns the group on, not when stored options are loaded.
  connect(gbAdjustment, &QGroupBox::clicked, this, [](bool on) {
    if (on)
      ShowMsg(QStringLiteral("NOTE: This option only fills out the correct value. Remember to go to the Shape Manipulation tab "
                             "and apply the pre-selected adjustment value."),
              MsgKind::Information);
  });
}

// Fills the controls from o. On a dialog whose signals are connected, the setters below trigger
// UpdateEnabling in between, so a check that permits others has to be set before them. The final
// call settles the state even if no setter changed anything.
void TdlgStencilOptions::LoadStencilOptions(const TStencilOptions& o) {
  rbMyDocuments->setChecked(o.LoadMode == 1);
  rbUserFolder->setChecked(o.LoadMode == 2);
  edFolder->setText(o.LoadPath);
  (o.UseSettings ? rbUseSettings : rbUseDefaults)->setChecked(true);
  cbAskScript->setChecked(o.AskForScriptOnPublish);
  // The two mirror flags are shown inverted: a set flag leaves its box unchecked. options()
  // inverts them again, so both places must change together.
  cbWarnGerber->setChecked(!o.WarnedForMirroBotDataGerber);
  cbWarnProduct->setChecked(!o.WarnedForMirroBotDataProduct);
  cbWarnFiducials->setChecked(o.FiducialWarning);
  gbPreselect->setChecked(o.GrbPreselect);
  // Looks for the entry with the stored thickness, starting after entry 0. A thickness of 0, or
  // one that is not in the list, leaves index 0, which options() returns as 0; if several entries
  // match, the last one wins.
  int index = 0;
  for (int i = 1; i < fThicknesses.size() && o.Thickness > 0; ++i)
    if (StencilThicknessOfEntry(fThicknesses[i]) == o.Thickness) index = i;
  cbThickness->setCurrentIndex(index);
  for (QAbstractButton* b : selectModes->buttons()) b->setChecked(b->objectName() == o.SelectMode);
  cbPolish->setChecked(o.OptionElectroPolish);
  cbCoated->setChecked(o.OptionCoated);
  cbProtect->setChecked(o.OptionProtctFrame);
  gbCorner->setChecked(o.GrbCornerRounding);
  // The spin box accepts 10 to 500, so a stored radius of 0 is shown, and later returned, as 10.
  seCornerRadius->setValue(o.CornerRadius);
  gbSplit->setChecked(o.GrbSplitOptions);
  seSplitTarget->setValue(o.SplitTarget);
  sePadSize->setValue(o.HighlightPadSize);
  // An id without a button, such as -1, means no shape. Qt refuses to uncheck the checked button
  // of an exclusive group, so exclusivity is lifted for the moment it takes to clear it.
  if (QAbstractButton* b = shapeTypes->button(o.NewShapeType)) b->setChecked(true);
  else if (QAbstractButton* c = shapeTypes->checkedButton()) {
    shapeTypes->setExclusive(false);
    c->setChecked(false);
    shapeTypes->setExclusive(true);
  }
  gbMirroring->setChecked(o.GrbMirroring);
  // Must come before the two directions: while this box is off, UpdateEnabling clears any
  // direction that gets checked, so setting them first could lose the stored one.
  cbMirrorBottom->setChecked(o.MirrorBottom);
  rbMirrorH->setChecked(o.MirrorHorizontal);
  rbMirrorV->setChecked(o.MirrorVertical);
  gbAdjustment->setChecked(o.GrbAdjustment);
  seAdjustment->setValue(o.Adjustment);
  (o.AdjustByCopper ? rbCopper : rbOriginal)->setChecked(true);
  gbPlacement->setChecked(o.GrbPlacement);
  (o.PlaceCenter ? rbCenter : rbEdge)->setChecked(true);
  cbTwoOnOne->setChecked(o.Place2On2);
  cbIndicator->setChecked(o.PlaceDataIndicator);
  (o.PlaceSameLocation && !o.Place2On2 ? rbSame : rbIndividual)->setChecked(true);
  cbSwap->setChecked(o.PlaceFlip);
  (o.PlaceAuto ? rbAuto : o.PlaceHorizontal ? rbHorizontal : rbVertical)->setChecked(true);
  (o.PlaceByBoard ? rbBoard : rbPaste)->setChecked(true);
  seSpacing->setValue(o.CenterDistance);
  seOffsetX->setValue(o.CenterOffsetX);
  seOffsetY->setValue(o.CenterOffsetY);
  cbFarthest->setChecked(o.PlaceByFarthestEdge);
  seFrameX->setValue(o.FrameOffsetX);
  seFrameTop->setValue(o.FrameTopDist);
  seFrameBottom->setValue(o.FrameBottomDist);
  UpdateEnabling();
}

// The reverse of LoadStencilOptions. Values are returned even from groups that are unchecked or
// disabled, so a user of the result has to look at UseSettings and the Grb flags before applying
// them.
TStencilOptions TdlgStencilOptions::options() const {
  TStencilOptions o;
  o.LoadMode = rbMyDocuments->isChecked() ? 1 : rbUserFolder->isChecked() ? 2 : 0;
  o.LoadPath = edFolder->text();
  o.AskForScriptOnPublish = cbAskScript->isChecked();
  o.WarnedForMirroBotDataGerber = !cbWarnGerber->isChecked();
  o.WarnedForMirroBotDataProduct = !cbWarnProduct->isChecked();
  o.FiducialWarning = cbWarnFiducials->isChecked();
  o.UseSettings = rbUseSettings->isChecked();
  o.GrbPreselect = gbPreselect->isChecked();
  o.Thickness = cbThickness->currentIndex() > 0 ? StencilThicknessOfEntry(cbThickness->currentText()) : 0;
  o.SelectMode = selectModes->checkedButton() ? selectModes->checkedButton()->objectName() : QString();
  o.OptionElectroPolish = cbPolish->isChecked();
  o.OptionCoated = cbCoated->isChecked();
  o.OptionProtctFrame = cbProtect->isChecked();
  o.GrbCornerRounding = gbCorner->isChecked();
  o.CornerRadius = seCornerRadius->value();
  o.GrbSplitOptions = gbSplit->isChecked();
  o.SplitTarget = seSplitTarget->value();
  o.HighlightPadSize = sePadSize->value();
  // checkedId() is -1 when nothing is checked, and the ids assigned in the constructor are all
  // positive.
  o.NewShapeType = shapeTypes->checkedId() > 0 ? shapeTypes->checkedId() : -1;
  o.GrbMirroring = gbMirroring->isChecked();
  o.MirrorBottom = cbMirrorBottom->isChecked();
  o.MirrorHorizontal = rbMirrorH->isChecked();
  o.MirrorVertical = rbMirrorV->isChecked();
  o.GrbAdjustment = gbAdjustment->isChecked();
  o.Adjustment = seAdjustment->value();
  o.AdjustByCopper = rbCopper->isChecked();
  o.GrbPlacement = gbPlacement->isChecked();
  o.PlaceCenter = rbCenter->isChecked();
  o.Place2On2 = cbTwoOnOne->isChecked();
  o.PlaceDataIndicator = cbIndicator->isChecked();
  o.PlaceSameLocation = rbSame->isChecked();
  o.PlaceAuto = rbAuto->isChecked();
  o.PlaceHorizontal = rbHorizontal->isChecked();
  o.PlaceFlip = cbSwap->isChecked();
  o.PlaceByBoard = rbBoard->isChecked();
  o.CenterDistance = seSpacing->value();
  o.CenterOffsetX = seOffsetX->value();
  o.CenterOffsetY = seOffsetY->value();
  o.PlaceByFarthestEdge = cbFarthest->isChecked();
  o.FrameOffsetX = seFrameX->value();
  o.FrameTopDist = seFrameTop->value();
  o.FrameBottomDist = seFrameBottom->value();
  return o;
}

// Recomputes everything that depends on other controls, so it can be called at any time and
// repeatedly. The checks it changes emit toggled and re-enter it; that ends because each
// correction is made only while its condition still holds.
void TdlgStencilOptions::UpdateEnabling() {
  const bool use = rbUseSettings->isChecked();
  for (QGroupBox* g : {gbPreselect, gbCorner, gbSplit, gbMirroring, gbAdjustment, gbPlacement}) g->setEnabled(use);
  edFolder->setReadOnly(!rbUserFolder->isChecked());
  edFolder->setEnabled(rbUserFolder->isChecked());
  const bool mirror = cbMirrorBottom->isChecked();
  rbMirrorH->setEnabled(mirror);
  rbMirrorV->setEnabled(mirror);
  // With mirroring off neither direction may stay checked. Auto-exclusive radio buttons cannot be
  // unchecked directly, so the exclusion is switched off for both, the checks are cleared, and it
  // is restored to keep later choices exclusive.
  if (!mirror && (rbMirrorH->isChecked() || rbMirrorV->isChecked())) {
    rbMirrorH->setAutoExclusive(false);
    rbMirrorV->setAutoExclusive(false);
    rbMirrorH->setChecked(false);
    rbMirrorV->setChecked(false);
    rbMirrorH->setAutoExclusive(true);
    rbMirrorV->setAutoExclusive(true);
  }
  const bool one = cbTwoOnOne->isChecked();
  cbIndicator->setEnabled(one);
  // Moves the choice to individual before it is read below. With "Same location" checked, ticking
  // two-on-one therefore leaves the spacing and the second frame distance enabled in the same
  // pass.
  if (one && !rbIndividual->isChecked()) rbIndividual->setChecked(true);
  rbSame->setEnabled(!one);
  const bool individual = rbIndividual->isChecked();
  seSpacing->setEnabled(individual);
  seFrameBottom->setEnabled(individual);
  const bool center = rbCenter->isChecked();
  gbCenterPlace->setVisible(center);
  gbEdgePlace->setVisible(!center);
  // Side by side both data share one Y offset and each keeps its own X offset from its side of the
  // frame; one above the other it is the reverse. Swapping exchanges the sides the fields name.
  const bool sideBySide = rbHorizontal->isChecked();
  // Auto is captioned like vertical, since only an explicit horizontal choice counts as side by
  // side. Horizontal with swap gives "Y offset", "X offset right" and "X offset left"; Auto
  // without swap gives "X offset", "Y offset top" and "Y offset bottom". The fields keep their
  // options whatever the caption, so FrameOffsetX holds the value captioned "Y offset" in the
  // horizontal case.
  QString first = QStringLiteral("top"), second = QStringLiteral("bottom");
  if (sideBySide) first = QStringLiteral("left"), second = QStringLiteral("right");
  if (cbSwap->isChecked()) std::swap(first, second);
  const QString common = sideBySide ? QStringLiteral("Y offset") : QStringLiteral("X offset");
  const QString each = sideBySide ? QStringLiteral("X offset\n") : QStringLiteral("Y offset\n");
  lblFrameX->setText(common);
  lblFrameTop->setText(each + first);
  lblFrameBottom->setText(each + second);
  // Has to come last: isEnabled() also reflects disabled parents, so the fields and group boxes
  // must have their final state before the labels copy it. Labels without a buddy are left alone.
  for (QLabel* l : gbPlacement->findChildren<QLabel*>())
    if (QWidget* field = l->buddy()) l->setEnabled(field->isEnabled());
}

// An empty result from the check allows closing. Any other text keeps the dialog open, but only
// one starting with "Please" is shown, so rewording that beginning in the check would make the
// refusal silent. Questions the check needs to ask go to the user through the callback.
bool TdlgStencilOptions::CanClose() {
  const QString problem = StencilOptionsCloseCheck(options(), [](const QString& Question) { return AskYesNo(Question); });
  if (problem.isEmpty()) return true;
  if (problem.startsWith(QLatin1String("Please"))) ShowMsg(problem, MsgKind::Error);
  return false;
}

// QDialog's accept() and reject() both end here, so the check runs for Cancel and Escape as well
// as OK. Returning without calling the base leaves the dialog open and the modal loop running.
void TdlgStencilOptions::done(int Result) {
  if (!CanClose()) return;
  QDialog::done(Result);
}

// Returns true only when the dialog was accepted and the options were handed to the ini writer; on
// any other outcome nothing is written to Ini. Thicknesses supplies the combo entries, with the
// first one treated as no choice.
bool ShowStencilOptions(const QStringList& Thicknesses, TIniFile& Ini, QWidget* Parent) {
  TdlgStencilOptions dialog(Thicknesses, Parent);
  dialog.LoadStencilOptions(ReadStencilOptions(Ini));
  if (dialog.exec() != QDialog::Accepted) return false;
  WriteStencilOptions(Ini, dialog.options());
  return true;
}

#include "moc_dlgStencilOptions.cpp"
