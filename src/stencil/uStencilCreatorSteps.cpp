// The creator window's Steps panel: the stencil side, etch direction, region thickness and
// placement method of a step region, and the create and remove modes. The regions themselves are
// drawn by the viewer's modes (uStencilCreatorRegions.cpp).
#include "board/QelData.h"
#include "platform/Messages.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilSteps.h"
#include "viewer/fraQelVwr.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Gives the widget its object name, adds it to the layout and returns it with its own type. The
// findChild lookups in this file search by that name, so a renamed widget fails at run time, not
// at compile time.
template <class W>
W* put(QLayout* l, const QString& name, W* w) {
  w->setObjectName(name);
  l->addWidget(w);
  return w;
}

// Radios in an exclusive group of their own, apart from the panel's other choices.
QButtonGroup* radios(QLayout* l, QObject* owner, std::initializer_list<std::pair<const char*, const char*>> items) {
  auto* group = new QButtonGroup(owner);
  for (const auto& [name, caption] : items) group->addButton(put(l, QString::fromLatin1(name), new QRadioButton(QString::fromLatin1(caption))));
  return group;
}

// Two decimals make 0.01 mm the finest entry. The box has no parent until the caller adds it to a
// layout.
QDoubleSpinBox* mmBox(const QString& name, double max) {
  auto* e = new QDoubleSpinBox;
  e->setObjectName(name);
  e->setRange(0.0, max);
  e->setDecimals(2);
  e->setSuffix(QStringLiteral(" mm"));
  return e;
}

}  // namespace

// Adds the direction and placement choices below whatever l already holds and wires the whole
// panel. Start values are set before the signals are connected, so building runs none of the
// handlers.
void TfrmStencilCreator::buildStepsTools(QVBoxLayout* l) {
  QWidget* panel = l->parentWidget();
  // A stencil thinner than a step region cannot be etched down to it: the choice is refused.
  fDesigner->hasThickerEtchRegion = [this](int Thickness) {
    TQelStepItem* step = fDesigner->StencilBoard ? fDesigner->StencilBoard->Step() : nullptr;
    // The comparison is strict: a region of 150 does not refuse a stencil of 150, one of 151 does.
    // Without a board or step the answer is false.
    return step && MaxStepThickness(*step) > Thickness;
  };
  auto* direction = new QHBoxLayout;
  // The row joins the panel's layout before its radios are made. That gives them the panel as
  // parent, which the findChild calls just below depend on.
  l->addLayout(direction);
  radios(direction, this, {{"rbEtchSquee", "Reduce thickness from squeegee side"}, {"rbEtchPcb", "Reduce thickness from PCB side"}});
  auto* squee = panel->findChild<QRadioButton*>(QStringLiteral("rbEtchSquee"));
  squee->setProperty("tag", 1);
  squee->setChecked(true);
  panel->findChild<QRadioButton*>(QStringLiteral("rbEtchPcb"))->setProperty("tag", 2);

  auto* method = put(l, QStringLiteral("gbEtchPlacement"), new QGroupBox(QStringLiteral("Placement")));
  auto* g = new QGridLayout(method);
  // These three have no button group: radios sharing a parent exclude one another by themselves.
  // The two pairs further down share that parent too, so they get groups of their own; otherwise
  // choosing a source would drop the placement.
  auto* fixed = new QRadioButton(QStringLiteral("Fixed size region:"));
  fixed->setObjectName(QStringLiteral("rbEtchRegFixed"));
  auto* mouse = new QRadioButton(QStringLiteral("Region by mouse select"));
  mouse->setObjectName(QStringLiteral("rbEtchRegMouse"));
  mouse->setChecked(true);
  auto* over = new QRadioButton(QStringLiteral("Region by elements and oversize:"));
  over->setObjectName(QStringLiteral("rbEtchRegOverSize"));
  auto* fixX = mmBox(QStringLiteral("seEtchFixX"), 800.0);
  auto* fixY = mmBox(QStringLiteral("seEtchFixY"), 800.0);
  fixX->setValue(5.0);
  fixY->setValue(5.0);
  auto* oversize = mmBox(QStringLiteral("seEtchOversize"), 100.0);
  oversize->setValue(0.5);
  g->addWidget(fixed, 0, 0);
  g->addWidget(fixX, 0, 1);
  g->addWidget(fixY, 0, 2);
  g->addWidget(mouse, 1, 0, 1, 3);
  g->addWidget(over, 2, 0);
  g->addWidget(oversize, 2, 1);
  auto* overRow = new QHBoxLayout;
  g->addLayout(overRow, 3, 0, 1, 3);
  radios(overRow, this, {{"rbEtchOverBox", "by boundbox"}, {"rbEtchOverObjects", "by objects"}});
  auto* sourceRow = new QHBoxLayout;
  g->addLayout(sourceRow, 4, 0, 1, 3);
  radios(sourceRow, this, {{"rbEtchPaste", "Paste layer"}, {"rbEtchLayerlist", "Layer in layer list"}});
  auto* layers = put(sourceRow, QStringLiteral("cmbActiveLayerEtchData"), new QComboBox);
  layers->setProperty("sourceLayers", true);
  layers->installEventFilter(this);
  panel->findChild<QRadioButton*>(QStringLiteral("rbEtchOverBox"))->setChecked(true);
  panel->findChild<QRadioButton*>(QStringLiteral("rbEtchPaste"))->setChecked(true);

  // valueChanged also fires when code sets a box, so it is ignored while fSyncing is set. The
  // action ends in syncControls and could otherwise be started again from inside itself.
  const auto changed = [this] {
    if (!fSyncing) guarded([this] { ActionEtchChangeExecute(); });
  };
  for (const char* name : {"rbEtchOverBox", "rbEtchOverObjects", "rbEtchPaste", "rbEtchLayerlist"})
    connect(panel->findChild<QRadioButton*>(QString::fromLatin1(name)), &QRadioButton::clicked, this, changed);
  for (QDoubleSpinBox* e : {fixX, fixY, oversize}) connect(e, &QDoubleSpinBox::valueChanged, this, changed);
  // The signal activated reports the user's choice and not setCurrentIndex. The layer ID is stored
  // before the action runs, because the action refuses a layer-list source while the ID is below
  // 1.
  connect(layers, &QComboBox::activated, this, [this, layers](int index) {
    guarded([&] {
      fDesigner->fSelectedLayerID = index < 0 ? -1 : layers->itemData(index).toInt();
      ActionEtchChangeExecute();
    });
  });
  for (QRadioButton* b : {fixed, mouse, over})
    connect(b, &QRadioButton::clicked, this, [this] { guarded([this] { rbEtchRegClick(); }); });
  for (const char* name : {"rbEtchSquee", "rbEtchPcb"})
    connect(panel->findChild<QRadioButton*>(QString::fromLatin1(name)), &QRadioButton::clicked, this,
            [this] { guarded([this] { rbEtchStencilClick(); }); });
  for (const bool top : {true, false})
    if (auto* b = panel->findChild<QRadioButton*>(top ? QStringLiteral("rbEtchTop") : QStringLiteral("rbEtchBot")))
      connect(b, &QRadioButton::clicked, this, [this, top] { guarded([&] { rbEtchSideClick(top); }); });
  if (auto* list = panel->findChild<QComboBox*>(QStringLiteral("cbThicknessEtch"))) {
    list->setEnabled(false);
    connect(list, &QComboBox::activated, this, [this] { guarded([this] { cbThicknessEtchChange(); }); });
  }
  if (auto* mark = panel->findChild<QPushButton*>(QStringLiteral("btnEtchMark"))) {
    mark->setEnabled(false);
    connect(mark, &QPushButton::clicked, this, [this](bool down) { guarded([&] { btnEtchMarkClick(down); }); });
  }
  if (auto* del = panel->findChild<QPushButton*>(QStringLiteral("btnEtchDelete"))) {
    del->setEnabled(false);
    connect(del, &QPushButton::clicked, this, [this](bool down) { guarded([&] { btnEtchDeleteClick(down); }); });
  }
}

namespace {

// A button that does not exist counts as not checked, so callers need no null test.
// QAbstractButton covers both the radios and the push buttons asked for here.
bool isOn(const QObject* window, const char* name) {
  auto* b = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
  return b && b->isChecked();
}

}  // namespace

// Combines side, etch direction and thickness into a layer ID, or gives -1 while a side or a
// thickness is missing.
int32_t TfrmStencilCreator::StepLayerID() const {
  const bool top = isOn(this, "rbEtchTop"), bottom = isOn(this, "rbEtchBot");
  auto* list = findChild<QComboBox*>(QStringLiteral("cbThicknessEtch"));
  if ((!top && !bottom) || !list || list->currentIndex() < 0) return -1;
  const int thickness = list->currentData().toInt();
  // The prompt entry carries -1 as its data, so the test for a positive thickness turns it away.
  // The leading :: picks the free function; without it the name would find this member, which
  // takes no arguments.
  return thickness > 0 ? ::StepLayerID(top, isOn(this, "rbEtchPcb"), thickness) : -1;
}

// Gives one "name=ID" line for each paste etch layer that holds features, sorted, and returns the
// number of lines. Without a board the list is empty and the result 0.
int TfrmStencilCreator::ListStepLayers(QStringList& Lines) const {
  Lines.clear();
  const TQelStepItem* step = fDesigner->StencilBoard ? fDesigner->StencilBoard->Step() : nullptr;
  for (qsizetype i = 0; step && i < step->FLayers.Count(); ++i) {
    const TQelLayerItem* l = step->FLayers.GetItem(i);
    if (l->FLayerID.IsPasteEtch() && l->FeatureCount() > 0)
      Lines << l->FLayerID.LayerName() + QLatin1Char('=') + QString::number(l->LayerID());
  }
  Lines.sort();
  Lines.removeDuplicates();
  return int(Lines.size());
}

// Fills the same list with two kinds of data: layer IDs while btnEtchDelete is down, thicknesses
// otherwise. Code that reads currentData must know which mode is on. The handlers take index 0 as
// no choice.
void TfrmStencilCreator::FillStepThicknessList() {
  CreatorDesigner& d = *fDesigner;
  auto* list = findChild<QComboBox*>(QStringLiteral("cbThicknessEtch"));
  if (!list) return;
  const bool removing = isOn(this, "btnEtchDelete");
  list->clear();
  if (removing) {
    list->addItem(QStringLiteral("Choose thickness of etch area."), -1);
    QStringList lines;
    d.fEtchLayers = ListStepLayers(lines);
    for (const QString& line : lines) {
      // The last equals sign separates the ID, so a name may contain one: "A=B=4200" gives the
      // caption "A=B" and the data 4200.
      const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
      list->addItem(line.left(eq), line.mid(eq + 1).toInt());
    }
    list->setEnabled(true);
    // A single region is chosen at once, at index 1 behind the prompt. Setting the index does not
    // emit activated, so the change handler is called by hand on the next line.
    list->setCurrentIndex(lines.size() == 1 ? 1 : 0);
    if (lines.size() == 1) cbThicknessEtchChange();
  } else {
    // Remembers which thickness the list was built for; syncSteps compares it and refills the list
    // on a difference.
    fStepListThickness = d.fStencilThickness;
    if (d.fStencilThickness > 0) {
      for (const auto& [caption, tag] : d.FillStepThicknessList()) list->addItem(caption, tag);
    } else {
      list->addItem(QStringLiteral("Choose thickness of etch area."), -1);
    }
    list->setCurrentIndex(0);
  }
  if (QWidget* mark = control(QStringLiteral("btnEtchMark"))) mark->setEnabled(false);
}

void TfrmStencilCreator::UpdateStepControls() {
  CreatorDesigner& d = *fDesigner;
  d.UpdateStepLayers();
  auto* del = findChild<QPushButton*>(QStringLiteral("btnEtchDelete"));
  auto* mark = findChild<QPushButton*>(QStringLiteral("btnEtchMark"));
  auto* list = findChild<QComboBox*>(QStringLiteral("cbThicknessEtch"));
  del->setEnabled(d.fEtchLayers > 0);
  mark->setEnabled(list && list->count() > 1 && list->currentIndex() > 0);
  mark->setVisible(!del->isChecked());
  if (del->isChecked() && d.fEtchLayers == 0) {
    // Nothing left to remove: back to creating, from the squeegee side.
    del->setChecked(false);
    mark->setVisible(true);
    // The mode goes back together with the button: syncSteps sets btnEtchDelete from FGMode, so a
    // button raised alone would be pressed again at the next sync.
    d.SetGMode(gmNone);
    auto* pcb = findChild<QRadioButton*>(QStringLiteral("rbEtchPcb"));
    auto* squee = findChild<QRadioButton*>(QStringLiteral("rbEtchSquee"));
    pcb->setEnabled(true);
    squee->setEnabled(true);
    squee->setChecked(true);
  }
}

// Checks the panel's choices, enables what fits them, sets the viewer mode and refreshes guidance
// and widgets. While btnEtchDelete is down the middle part is skipped, so the remove mode stays.
void TfrmStencilCreator::ActionEtchChangeExecute() {
  CreatorDesigner& d = *fDesigner;
  if (d.fDisableClick) return;
  readControls();
  const bool side = isOn(this, "rbEtchTop") || isOn(this, "rbEtchBot");
  auto* list = findChild<QComboBox*>(QStringLiteral("cbThicknessEtch"));
  const bool thickness = (isOn(this, "rbEtchSquee") || isOn(this, "rbEtchPcb")) && list && list->currentIndex() > 0;
  const bool fixed = isOn(this, "rbEtchRegFixed"), mouse = isOn(this, "rbEtchRegMouse"), over = isOn(this, "rbEtchRegOverSize");
  // The return comes before the mode and the mark button are touched, so both keep their state
  // until a layer is chosen.
  if (over && isOn(this, "rbEtchLayerlist") && d.fSelectedLayerID < 1) {
    ShowMsg(QStringLiteral("Please select a layer containing the objects for etch oversize, from the dropdown list."),
            MsgKind::Information);
    return;
  }
  if (!isOn(this, "btnEtchDelete")) {
    d.fHelpState = 8;
    auto* mark = findChild<QPushButton*>(QStringLiteral("btnEtchMark"));
    mark->setEnabled(side && thickness && (fixed || mouse || over));
    const auto mm = [this](const char* name) { return findChild<QDoubleSpinBox*>(QString::fromLatin1(name))->value(); };
    // Millimetres become whole nanometres: 5.00 gives 5,000,000 in X and -5,000,000 in Y. Rounding
    // keeps a binary fraction just under the value from losing a unit, and the 800 mm limit gives
    // 800,000,000, well inside int32_t.
    fFixedEtchSize = TQelPoint(int32_t(std::lround(mm("seEtchFixX") * 1000000)), -int32_t(std::lround(mm("seEtchFixY") * 1000000)));
    for (const char* name : {"rbEtchOverBox", "rbEtchOverObjects", "rbEtchPaste", "rbEtchLayerlist"})
      control(QString::fromLatin1(name))->setEnabled(over);
    // The oversize choices fall back to their defaults when another method is taken, so a
    // layer-list source cannot linger behind disabled radios. setChecked emits no clicked, so this
    // does not re-enter the action.
    if (!over) {
      findChild<QRadioButton*>(QStringLiteral("rbEtchPaste"))->setChecked(true);
      findChild<QRadioButton*>(QStringLiteral("rbEtchOverBox"))->setChecked(true);
    }
    // The button may still be down although the choices are no longer complete; the mode is then
    // cleared. Being enabled requires one of the three methods, so the last alternative below is
    // the fixed size.
    if (mark->isChecked() && mark->isEnabled()) {
      d.SetGMode(mouse ? gmEtchThickness : over ? gmEtchThicknessOver : gmEtchThicknessFixed);
      d.FSelectMode = over ? smSelect : smNone;
    } else {
      d.FSelectMode = smNone;
      d.SetGMode(gmNone);
    }
    // On a panel array the first board's outline shows where a region is repeated from.
    if (d.fPanelReport.IsArray() && d.StencilBoard && StencilLayer(*d.StencilBoard, 4129))
      d.ShowLayers({4129}, d.FGMode != gmNone || mark->isEnabled() ? 1 : 2, false, -1);
  }
  d.guidanceText = UpdateGuidance(d.guidanceInputs());
  syncControls();
}

void TfrmStencilCreator::btnEtchMarkClick(bool Down) {
  CreatorDesigner& d = *fDesigner;
  if (d.fDisableClick) return;
  auto* del = findChild<QPushButton*>(QStringLiteral("btnEtchDelete"));
  if (del->isChecked()) {
    del->setChecked(false);
    FillStepThicknessList();
  }
  readControls();
  if (Down) {
    const bool over = isOn(this, "rbEtchRegOverSize");
    d.SetGMode(isOn(this, "rbEtchRegMouse") ? gmEtchThickness : over ? gmEtchThicknessOver : gmEtchThicknessFixed);
    d.FSelectMode = over ? smSelect : smNone;
  } else {
    d.FSelectMode = smNone;
    d.SetGMode(gmNone);
  }
  d.guidanceText = UpdateGuidance(d.guidanceInputs());
  syncControls();
}

void TfrmStencilCreator::btnEtchDeleteClick(bool Down) {
  CreatorDesigner& d = *fDesigner;
  auto* mark = findChild<QPushButton*>(QStringLiteral("btnEtchMark"));
  mark->setChecked(false);
  UpdateStepControls();
  auto* del = findChild<QPushButton*>(QStringLiteral("btnEtchDelete"));
  // UpdateStepControls raises the button itself when no region is left, so the wish to enter the
  // mode is checked against the button again.
  Down = Down && del->isChecked();
  if (Down) {
    d.fSelectedLayerID = -1;
    fViewer->ClearLayerSelection();
    mark->setEnabled(false);
    // The mode is set before the list is filled: with a single region the fill runs the change
    // handler through to syncControls, and the button's state is taken from the mode.
    d.SetGMode(gmEtchDelete);
  } else {
    d.SetGMode(gmNone);
  }
  FillStepThicknessList();
  d.guidanceText = UpdateGuidance(d.guidanceInputs());
  syncControls();
}

void TfrmStencilCreator::rbEtchStencilClick() {
  if (fDesigner->fDisableClick) return;
  UpdateStepControls();
  if (isOn(this, "btnEtchDelete")) FillStepThicknessList();
  ActionEtchChangeExecute();
}

void TfrmStencilCreator::rbEtchRegClick() {
  if (fDesigner->fDisableClick) return;
  ActionEtchChangeExecute();
}

void TfrmStencilCreator::rbEtchSideClick(bool Top) {
  CreatorDesigner& d = *fDesigner;
  if (d.fDisableClick) return;
  trAdjustments->setCurrentItem(nullptr);
  if (d.StencilBoard) {
    const int32_t paste = Top ? StLayerPasteTop : StLayerPasteBottom;
    d.ShowLayers({paste}, 1, false, zoomLayerIfNeeded(paste));
  }
  ActionEtchChangeExecute();
}

void TfrmStencilCreator::cbThicknessEtchChange() {
  CreatorDesigner& d = *fDesigner;
  UpdateStepControls();
  auto* list = findChild<QComboBox*>(QStringLiteral("cbThicknessEtch"));
  // In remove mode the item data is a layer ID and can be shown together with the paste layer of
  // its side. In create mode it is a thickness and must not be taken for a layer.
  if (isOn(this, "btnEtchDelete") && list->currentIndex() > 0 && d.StencilBoard) {
    const int32_t id = list->currentData().toInt();
    const TQelLayerID layer(id);
    d.ShowLayers({id, layer.LayerSide() == lsBottom ? StLayerPasteBottom : StLayerPasteTop}, 1, false, -1);
  }
  ActionEtchChangeExecute();
  fViewer->PopulateLayerList();
}

// Nothing is copied here because the handlers read the panel's widgets at the moment they act.
void TfrmStencilCreator::readSteps() {}

// Takes the button states from the designer's mode, so a handler has to change the mode first and
// sync after.
void TfrmStencilCreator::syncSteps() {
  CreatorDesigner& d = *fDesigner;
  // The region list follows the stencil thickness as soon as one is chosen.
  if (fStepListThickness != d.fStencilThickness && !isOn(this, "btnEtchDelete")) {
    FillStepThicknessList();
    if (auto* list = findChild<QComboBox*>(QStringLiteral("cbThicknessEtch"))) list->setEnabled(d.fStencilThickness > 0);
  }
  const bool creating = d.FGMode == gmEtchThickness || d.FGMode == gmEtchThicknessOver || d.FGMode == gmEtchThicknessFixed;
  if (auto* mark = findChild<QPushButton*>(QStringLiteral("btnEtchMark"))) mark->setChecked(creating);
  if (auto* del = findChild<QPushButton*>(QStringLiteral("btnEtchDelete"))) {
    del->setChecked(d.FGMode == gmEtchDelete);
    // A pressed button stays enabled even with no region left, or the user could not raise it to
    // leave the mode.
    del->setEnabled(d.fEtchLayers > 0 || del->isChecked());
  }
  for (const char* name : {"rbEtchSquee", "rbEtchPcb"})
    if (QWidget* w = control(QString::fromLatin1(name))) w->setEnabled(d.FGMode != gmEtchDelete);
}
