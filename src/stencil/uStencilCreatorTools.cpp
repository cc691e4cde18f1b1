// The creator window's tool panels for reduction, fiducials, splitting, deleting, transferring and
// component footprints, and its key preview. The work is the designer state's; these members
// only read the widgets, call it and copy its states back.
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilFootprintLists.h"
#include "stencil/uStencilShapeSplitter.h"
#include "stencil/uStencilSteps.h"
#include "stencil/uStencilTypes.h"
#include "viewer/QelViewer.h"
#include "viewer/ViewerInput.h"
#include "viewer/fraQelVwr.h"
#include "widgets/ShellUtils.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The layer of the stencil step that carries the current selection: highlighting puts openings on
// it, and the shape splitter takes its openings from it.
constexpr int32_t kSelection = 4097;

// Gives the widget the name that later findChild and control calls look for, and returns it with
// its own type so that it can be made and kept in one expression.
template <class W>
W* put(QLayout* l, const QString& name, W* w) {
  w->setObjectName(name);
  l->addWidget(w);
  return w;
}

QPushButton* pushButton(QLayout* l, const QString& name, const QString& caption, bool checkable = false) {
  auto* b = put(l, name, new QPushButton(caption));
  b->setCheckable(checkable);
  return b;
}

// The list's status icons: a tinted square with the index, so each state reads apart.
QIcon statusIcon(int index) {
  // Each icon is drawn on first use and kept, because many rows ask for the same few. An index
  // outside 0 to 19 gives an empty icon.
  static QIcon icons[20];
  if (index < 0 || index >= 20) return {};
  if (icons[index].isNull()) {
    // 19 is green and 1 grey; the others step the hue by 37 degrees: index 2 gives 74, index 10
    // gives 370 % 360 = 10.
    const QColor c = index == 19 ? QColor(0, 150, 0) : index == 1 ? QColor(150, 150, 150) : QColor::fromHsv((index * 37) % 360, 160, 200);
    icons[index] = NumberedTileIcon(c, index);
  }
  return icons[index];
}

// Rows hold a plain pointer under UserRole and do not own the component, so a row must not be used
// after its component is gone. Null comes back for no row and for a row without the pointer.
TStPnpItem* componentOf(const QTreeWidgetItem* row) {
  return row ? static_cast<TStPnpItem*>(row->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Built panels join the window only once all are built: until then their widgets are found
// through the panel.
QWidget* panelOf(QLayout* l) {
  return l->parentWidget();
}

// A group is recognised by its children, so a freshly made group row counts as a component row
// until its first child is added.
bool isGroupRow(const QTreeWidgetItem* row) {
  return row && row->childCount() > 0;
}

// Normal gives an empty sheet, which also removes a warning colour set by an earlier sync. The
// return after the switch covers a value outside the enumeration.
QString colourStyle(RatioColour c, const QPalette& palette) {
  switch (c) {
    case RatioColour::Red: return warningStyleSheet(palette);
    case RatioColour::Orange: return QStringLiteral("color: %1;").arg(cautionTextColour(palette).name());
    case RatioColour::Normal: return QString();
  }
  return QString();
}

}  // namespace

// --- reduction ------------------------------------------------------------------------------------

void TfrmStencilCreator::buildReductionTools(QVBoxLayout* l) {
  tmRadius = new QTimer(this);
  tmRadius->setObjectName(QStringLiteral("tmRadius"));
  tmRadius->setSingleShot(true);
  // Starting a running timer restarts it: with keys at 0, 300 and 600 ms the radius is applied
  // once, at 1600 ms.
  tmRadius->setInterval(1000);
  // Typing "250" is three changes: the timer lets the radius apply once, after the last key.
  connect(seCornerRadius, &QSpinBox::valueChanged, this, [this] {
    // A change made while syncTools fills the widgets is not typing and starts nothing.
    if (!fFillingTools) tmRadius->start();
  });
  connect(tmRadius, &QTimer::timeout, this, [this] {
    guarded([this] {
      tmRadius->stop();
      fDesigner->controls.cornerRadiusUm = seCornerRadius->value();
      fDesigner->CornerRadiusTimer();
      syncControls();
    });
  });
  for (const char* name : {"cbAdjSelTop", "cbAdjSelBot"})
    if (auto* b = panelOf(l)->findChild<QCheckBox*>(QString::fromLatin1(name)))
      connect(b, &QCheckBox::clicked, this, [this, top = name[8] == 'T'](bool down) {
        guarded([&] {
          // One side at a time.
          if (auto* other = findChild<QCheckBox*>(top ? QStringLiteral("cbAdjSelBot") : QStringLiteral("cbAdjSelTop")))
            other->setChecked(false);
          fDesigner->guidanceText = QStringLiteral(
              "To adjust selectively, <b>set the desired adjustment and then select the openings you whish to adjust.</b>");
          enterMode(down ? gmSelctiveAdjust : gmNone);
          if (down) fDesigner->ShowLayers({top ? StLayerPasteTop : StLayerPasteBottom}, 1, false, -1);
        });
      });
  for (const char* name : {"btnErrorsTop", "btnErrorsBot"})
    if (auto* b = panelOf(l)->findChild<QPushButton*>(QString::fromLatin1(name))) {
      b->setCheckable(true);
      connect(b, &QPushButton::clicked, this, [this, top = name[9] == 'T'](bool down) {
        guarded([&] {
          // The mode lasts while either button is down; raising one shows the other's openings.
          auto* other = findChild<QPushButton*>(top ? QStringLiteral("btnErrorsBot") : QStringLiteral("btnErrorsTop"));
          // With both down, raising the top button calls this with (false, true), so the bottom's
          // openings are shown. Raising the last one passes false for down and ends the showing.
          if (!down && other && other->isChecked())
            fDesigner->ShowReductionErrors(!top, true);
          else
            fDesigner->ShowReductionErrors(top, down);
          syncControls();
        });
      });
    }
  trAdjustments = put(l, QStringLiteral("trAdjustments"), new QTreeWidget);
  trAdjustments->setColumnCount(2);
  trAdjustments->setHeaderLabels({QStringLiteral("Side"), QStringLiteral("Adjustment")});
  trAdjustments->setRootIsDecorated(false);
  trAdjustments->setMaximumHeight(120);
  connect(trAdjustments, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // syncTools clears and refills this list, which changes the current item. Without the test
    // such a refill would highlight again and call syncControls from within a sync.
    if (fFillingTools) return;
    guarded([&] {
      // No current row and no board are both handled: they are passed on as index -1 and a null
      // step.
      fDesigner->HighlightAdjustmentRow(fDesigner->StencilBoard ? fDesigner->StencilBoard->Step() : nullptr,
                                        item ? trAdjustments->indexOfTopLevelItem(item) : -1);
      syncControls();
    });
  });
  auto* ratios = put(l, QStringLiteral("pnlRatios"), new QGroupBox(QStringLiteral("Ratios")));
  auto* grid = new QGridLayout(ratios);
  // clang-format off
  const struct { const char* caption; const char* captionText; const char* value; const char* button; int which; } kRows[] = {
      {"labAspect", "Aspect ratio:", "labAspectRatio", "btnAspectShowApts", 1},
      {"labArea", "Area ratio:", "labAreaRatio", "btnAreaShowApts", 2},
      {"labRecMaxThi", "Max. thickness:", "labRecMaxThiValue", "btnRecMaxThiValueShowApts", 0}};
  // clang-format on
  auto* group = new QButtonGroup(ratios);
  // An exclusive group would not let the user raise the pressed button again, so the handler below
  // enforces the one-at-a-time rule itself.
  group->setExclusive(false);
  int row = 0;
  for (const auto& r : kRows) {
    auto* caption = new QLabel(QString::fromLatin1(r.captionText), ratios);
    caption->setObjectName(QString::fromLatin1(r.caption));
    auto* value = new QLabel(ratios);
    value->setObjectName(QString::fromLatin1(r.value));
    auto* show = new QPushButton(QStringLiteral("Show apertures"), ratios);
    show->setObjectName(QString::fromLatin1(r.button));
    show->setCheckable(true);
    // The button's ID is the value handed to ShowRatioApertures: 1 for the aspect row, 2 for the
    // area row, 0 for the largest thickness.
    group->addButton(show, r.which);
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
    grid->addWidget(show, row++, 2);
  }
  connect(group, &QButtonGroup::idClicked, this, [this, group](int which) {
    guarded([&] {
      // The three buttons are exclusive, and all may be up.
      for (QAbstractButton* b : group->buttons())
        if (group->id(b) != which) b->setChecked(false);
      fDesigner->ShowRatioApertures(which, group->button(which)->isChecked());
      syncControls();
    });
  });
  // Hidden until syncTools shows it from ratios.visible.
  ratios->setVisible(false);
  // Any activated handler of this window connected earlier is dropped first, so that one choice is
  // not handled twice.
  disconnect(cbThickness, &QComboBox::activated, this, nullptr);
  connect(cbThickness, &QComboBox::activated, this, [this](int i) {
    guarded([&] {
      fDesigner->ThicknessChosen(i, cbThickness->itemText(i));
      // The box takes the index the designer holds after the call, which need not be the one
      // clicked.
      cbThickness->setCurrentIndex(fDesigner->controls.thicknessIndex);
      syncControls();
    });
  });
}

// Applies the entered adjustment to the selected openings in selective mode and globally
// otherwise. What depends on the openings is then refreshed in turn: corner radius, ratios,
// adjustment rows, view and widgets.
void TfrmStencilCreator::applyAdjust() {
  CreatorDesigner& d = *fDesigner;
  if (d.fDisableClick) return;
  readControls();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The guard puts the cursor back on leaving the member, also when a step below throws.
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr;
  if (d.FGMode == gmSelctiveAdjust) {
    d.SetSelectedAsGMode(step);
    // The selection is emptied after SetSelectedAsGMode has had the step, and with nothing
    // selected any more applying is switched off.
    if (TQelLayerItem* sel = step ? step->FLayers.GetFirstItemWithLayerID(kSelection) : nullptr) sel->Clear();
    d.controls.applyEnabled = false;
  } else {
    d.ApplyGlobalAdjustment();
  }
  d.ApplyCornerRadius();
  d.UpdateRatios();
  d.FillAdjustmentTree();
  d.ShowLayers({}, 1, false, -1);
  syncControls();
}

// --- fiducials --------------------------------------------------------------------------------

void TfrmStencilCreator::buildFiducialTools(QVBoxLayout* l) {
  CreatorDesigner& d = *fDesigner;
  put(l, QStringLiteral("lblFidsTopSide"), new QLabel);
  put(l, QStringLiteral("lblFidsBotSide"), new QLabel);
  auto* edit = put(l, QStringLiteral("pnlEditSelectionFid"), new QWidget);
  auto* el = new QHBoxLayout(edit);
  el->setContentsMargins(0, 0, 0, 0);
  auto* accept = pushButton(el, QStringLiteral("btnFidsAcceptSelection"), QStringLiteral("Accept"));
  auto* cancel = pushButton(el, QStringLiteral("btnFidsCancel"), QStringLiteral("Cancel"));
  // Shown while a candidate selection is edited. Its visibility doubles as the editing state that
  // syncTools reads to lock the candidate buttons.
  edit->setVisible(false);
  auto* warn = put(l, QStringLiteral("cbWarnForFiducials"), new QCheckBox(QStringLiteral("Warn for possible fiducials")));
  warn->setChecked(true);
  // Publishing reads the warning from the settings: the box writes it when clicked.
  connect(warn, &QCheckBox::clicked, this, [this](bool on) {
    guarded([this, on] {
      if (fDesigner->writeSetting) fDesigner->writeSetting(QStringLiteral("FiducialWarning"), on ? QStringLiteral("1") : QStringLiteral("0"));
    });
  });
  put(l, QStringLiteral("chkFids"), new QCheckBox(QStringLiteral("Etch fiducials on both sides")));
  if (auto* unselect = panelOf(l)->findChild<QPushButton*>(QStringLiteral("btnDeleteFiducials")))
    connect(unselect, &QPushButton::clicked, this, [this] {
      guarded([this] {
        fDesigner->DeleteAllFiducials();
        syncControls();
      });
    });
  // The inferred and panel candidates share their handling; each button opens its menu.
  const struct {
    const char* name;
    bool panel, top;
  } kCandidates[] = {{"btnShowAssumedFiducialsTop", false, true}, {"btnShowAssumedFiducialsBot", false, false},
                     {"btnFidsSetPanelFidsTop", true, true}, {"btnFidsSetPanelFidsBot", true, false}};
  for (const auto& c : kCandidates) {
    auto* b = panelOf(l)->findChild<QPushButton*>(QString::fromLatin1(c.name));
    if (!b) continue;
    b->setCheckable(true);
    // The button is the menu's parent and so deletes it along with itself.
    auto* menu = new QMenu(b);
    menu->setObjectName(QString::fromLatin1(c.panel ? "popPanelFiducials" : "popPossibleFiducials") +
                        (c.top ? QStringLiteral("Top") : QStringLiteral("Bot")));
    using A = StencilDesigner::CandidateAction;
    // This lambda is used within one pass of the loop and may take locals by reference. The
    // triggered handler runs much later, so it copies panel, top and action.
    const auto entry = [&, panel = c.panel, top = c.top](const char* caption, A action) {
      connect(menu->addAction(QString::fromLatin1(caption)), &QAction::triggered, this, [this, panel, top, action] {
        guarded([&] {
          fDesigner->ApplyFiducialCandidates(panel, top, action);
          syncControls();
        });
      });
    };
    // Both kinds offer the same three actions under their own captions; the inferred candidates
    // have a fourth entry that opens the selection for editing.
    if (c.panel) {
      entry("Set all to fiducials", A::SetAll);
      entry("Delete all", A::DeleteAll);
      entry("Cut as normal holes", A::CutAll);
    } else {
      entry("Set all possible fiducials as fiducials", A::SetAll);
      entry("Delete all possible fiducials", A::DeleteAll);
      entry("Cut all as normal holes (100%)", A::CutAll);
      connect(menu->addAction(QStringLiteral("Edit selection")), &QAction::triggered, this, [this, top = c.top] {
        // The edit row is shown before syncControls, because syncTools reads its visibility to
        // disable the four candidate buttons.
        fDesigner->EditFiducialSelection(top);
        if (QWidget* row = control(QStringLiteral("pnlEditSelectionFid"))) row->setVisible(true);
        if (QWidget* sel = control(QStringLiteral("rowFiducial"))) sel->setVisible(true);
        syncControls();
      });
    }
    connect(b, &QPushButton::clicked, this, [this, b, menu, panel = c.panel, top = c.top](bool down) {
      guarded([&] {
        fDesigner->HighlightFiducialCandidates(down, panel, top);
        syncControls();
        // The menu opens on pressing and not on raising, and not while the window itself is
        // hidden. popup returns at once, so the handler does not wait for the choice.
        if (down && isVisible()) menu->popup(b->mapToGlobal(b->rect().center()));
      });
    });
  }
  // Accept and Cancel share one ending. The side is read from the top button, with bottom as the
  // other case, and this must happen before syncControls, which can raise that button. The row is
  // hidden before the sync so that the candidate buttons can be enabled again.
  const auto end = [this, &d](bool accepting) {
    guarded([&] {
      const auto* top = findChild<QPushButton*>(QStringLiteral("btnShowAssumedFiducialsTop"));
      d.EndFiducialEdit(top && top->isChecked(), accepting);
      if (QWidget* row = control(QStringLiteral("pnlEditSelectionFid"))) row->setVisible(false);
      syncControls();
    });
  };
  connect(accept, &QPushButton::clicked, this, [end] { end(true); });
  connect(cancel, &QPushButton::clicked, this, [end] { end(false); });
}

// --- split, width and height, pads by size ----------------------------------------------------

void TfrmStencilCreator::buildSplitTools(QVBoxLayout* l) {
  auto* size = new QHBoxLayout;
  l->addLayout(size);
  put(size, QStringLiteral("LabShowPadSize"), new QLabel(QStringLiteral("Min size")));
  auto* padSize = put(size, QStringLiteral("seHighlightPadLarger"), new QDoubleSpinBox);
  padSize->setRange(0.05, 50);
  padSize->setDecimals(2);
  padSize->setValue(2.0);
  padSize->setSingleStep(0.1);
  size->addWidget(new QLabel(QStringLiteral("mm")));
  put(size, QStringLiteral("rbPossibleCoolingBot"), new QRadioButton(QStringLiteral("Bottom")));
  // Brings mode, selection layer and view in line with the two pad-size buttons. With neither down
  // it empties the selection and leaves the mode; with one down it selects the pads of the chosen
  // side by the size field.
  const auto refresh = [this] {
    guarded([this] {
      CreatorDesigner& d = *fDesigner;
      const auto* large = findChild<QPushButton*>(QStringLiteral("btnShowPosCooling"));
      const auto* small = findChild<QPushButton*>(QStringLiteral("btnShowSmallPads"));
      const auto* top = findChild<QRadioButton*>(QStringLiteral("rbPossibleCoolingTop"));
      const bool isLarge = large && large->isChecked();
      const bool isSmall = small && small->isChecked();
      if (!isLarge && !isSmall) {
        if (TQelLayerItem* sel = d.StencilBoard ? d.StencilBoard->Step()->FLayers.GetFirstItemWithLayerID(kSelection) : nullptr)
          sel->Clear();
        d.SetGMode(gmNone);
        d.ShowLayers({}, 1, false, -1);
      } else {
        d.SetGMode(isLarge ? gmShowPossCooling : gmShowSmallPads);
        // The top radio decides the side; should it be missing, bottom is taken when fisPB is set.
        const bool onTop = top ? top->isChecked() : !d.fisPB;
        d.HighlightPadsBySize(onTop, true, isLarge,
                              findChild<QDoubleSpinBox*>(QStringLiteral("seHighlightPadLarger"))->value());
        d.ShowLayers({onTop ? StLayerPasteTop : StLayerPasteBottom, kSelection}, 1, false, -1);
      }
      syncControls();
    });
  };
  // Pressing a pad-size button gives the size field its meaning: the least size of a large pad
  // or the greatest of a small one.
  const auto press = [this](bool large) {
    if (auto* other = findChild<QPushButton*>(large ? QStringLiteral("btnShowSmallPads") : QStringLiteral("btnShowPosCooling")))
      other->setChecked(false);
    findChild<QLabel*>(QStringLiteral("LabShowPadSize"))->setText(large ? QStringLiteral("Min size") : QStringLiteral("Max size"));
    findChild<QDoubleSpinBox*>(QStringLiteral("seHighlightPadLarger"))->setSingleStep(large ? 0.1 : 0.05);
  };
  for (const bool large : {true, false})
    if (auto* b = panelOf(l)->findChild<QPushButton*>(large ? QStringLiteral("btnShowPosCooling") : QStringLiteral("btnShowSmallPads")))
      connect(b, &QPushButton::clicked, this, [press, refresh, large](bool down) {
        // The other button has to be raised before refresh looks at both, since large would win if
        // both were down.
        if (down) press(large);
        refresh();
      });
  // A side radio shows the large pads of its side; the choice is kept for the next refresh.
  for (const bool top : {true, false})
    if (auto* rb = panelOf(l)->findChild<QRadioButton*>(top ? QStringLiteral("rbPossibleCoolingTop") : QStringLiteral("rbPossibleCoolingBot")))
      connect(rb, &QRadioButton::clicked, this, [this, press, refresh, top] {
        if (fDesigner->fDisableClick) return;
        fDesigner->controls.largePadsTopChecked = top;
        // setChecked emits no clicked, so the press and refresh steps follow by hand.
        findChild<QPushButton*>(QStringLiteral("btnShowPosCooling"))->setChecked(true);
        press(true);
        refresh();
      });
  // A new size matters to the two pad-size modes only: outside them it waits for them, and the
  // mode in use keeps its selection.
  connect(padSize, &QDoubleSpinBox::valueChanged, this, [this, refresh] {
    const auto* large = findChild<QPushButton*>(QStringLiteral("btnShowPosCooling"));
    const auto* small = findChild<QPushButton*>(QStringLiteral("btnShowSmallPads"));
    if ((large && large->isChecked()) || (small && small->isChecked())) refresh();
  });
  if (auto* select = panelOf(l)->findChild<QPushButton*>(QStringLiteral("btnSelectSplit")))
    connect(select, &QPushButton::clicked, this, [this](bool down) { enterMode(down ? gmSplitFeatures : gmNone); });
  for (const char* name : {"rbSplitFeatTop", "rbSplitFeatBot"})
    if (auto* rb = panelOf(l)->findChild<QRadioButton*>(QString::fromLatin1(name)))
      connect(rb, &QRadioButton::clicked, this,
              [this, top = QLatin1String(name) == QLatin1String("rbSplitFeatTop")] { enterSideMode(gmSplitFeatures, top); });
  // The button passes itself, which is how OpenShapeSplitter tells a split by opening from a split
  // by component.
  if (auto* split = panelOf(l)->findChild<QPushButton*>(QStringLiteral("btnSplitOpenings")))
    connect(split, &QPushButton::clicked, this, [this, split] { guarded([&] { OpenShapeSplitter(split); }); });
  if (auto* wh = panelOf(l)->findChild<QPushButton*>(QStringLiteral("btnWHSelect")))
    connect(wh, &QPushButton::clicked, this, [this](bool down) {
      enterMode(down ? gmEditWidthHeight : gmNone);
      // Without a side yet, the side with paste data is taken, top first, as its radio would.
      auto* top = findChild<QRadioButton*>(QStringLiteral("rbWHTop"));
      auto* bottom = findChild<QRadioButton*>(QStringLiteral("rbWHBot"));
      // Nothing is picked if the mode is not the width and height mode after the click, or if a
      // side is already chosen.
      if (fDesigner->FGMode != gmEditWidthHeight || !top || !bottom || top->isChecked() || bottom->isChecked()) return;
      // click() is used rather than setChecked, because it emits clicked and so runs the radio's
      // own enterSideMode handler.
      if (fDesigner->fisPT)
        top->click();
      else if (fDesigner->fisPB)
        bottom->click();
    });
  for (const char* name : {"rbWHTop", "rbWHBot"})
    if (auto* rb = panelOf(l)->findChild<QRadioButton*>(QString::fromLatin1(name)))
      connect(rb, &QRadioButton::clicked, this,
              [this, top = QLatin1String(name) == QLatin1String("rbWHTop")] { enterSideMode(gmEditWidthHeight, top); });
  if (auto* apply = panelOf(l)->findChild<QPushButton*>(QStringLiteral("btnWHApply")))
    connect(apply, &QPushButton::clicked, this, [this] {
      guarded([this] {
        readControls();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        fDesigner->EditWidthHeightApply(findChild<QSpinBox*>(QStringLiteral("seWidth"))->value(),
                                        findChild<QSpinBox*>(QStringLiteral("seHeight"))->value());
        syncControls();
      });
    });
}

// Lets the user reshape the selected openings in the dialog and applies the accepted result. The
// selection layer is copied to work layer 2051 and 2052 is emptied before the dialog starts. The
// result then goes to one component, to the members of a group, or to the selected openings. With
// nothing selected it returns without a message.
void TfrmStencilCreator::OpenShapeSplitter(QObject* Control, bool FromListDoubleClick) {
  CreatorDesigner& d = *fDesigner;
  TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr;
  TQelLayerItem* selection = step ? step->FLayers.GetFirstItemWithLayerID(kSelection) : nullptr;
  if (!selection || selection->FeatureCount() == 0) return;
  d.EnsureWorkLayers();
  TQelLayerItem* ref = step->FLayers.GetFirstItemWithLayerID(2051);
  TQelLayerItem* split = step->FLayers.GetFirstItemWithLayerID(2052);
  // Leftovers of an earlier split must go before the new copy arrives.
  ref->Clear();
  split->Clear();
  selection->CopyLayerTo(*ref, true, 0, 0, 0, false, -QelMaxInt, -QelMaxInt, QelMaxInt, QelMaxInt);
  PurgeUnusedShapes(*ref);
  ref->CalculateBoundingBox(true);

  TfrmStencilShapeSplitter dlg(d.StencilBoard, this);
  // Micrometres become nanometres: 250 in the box gives 250,000. An opening that is already
  // rounded replaces this value further down.
  dlg.SetCornerRadius(seCornerRadius->value() * 1000);
  // Both switches must be on, or the dialog keeps its own preferences.
  if (d.settingBool(QStringLiteral("UseSettings")) && d.settingBool(QStringLiteral("GrbSplitOptions"))) {
    // A missing reader, an empty value or text that is no whole number gives the default, so "abc"
    // for SplitTarget yields 70.
    const auto number = [&d](const char* key, int def) {
      const QString v = d.readSetting ? d.readSetting(QString::fromLatin1(key)).trimmed() : QString();
      bool ok = false;
      const int n = v.toInt(&ok);
      return ok ? n : def;
    };
    dlg.SetPreferences(number("SplitTarget", 70), number("NewShapeType", -1));
  }
  // Refreshes the designer's copy of the widgets, from which splitSide is read next.
  readControls();
  // The side the openings were selected on.
  const bool splitPanelTop = d.controls.splitSide.pasteLayer() == StLayerPasteTop;
  // A null Control counts as a split by opening, as does btnSplitOpenings itself; another object
  // means the component list.
  const bool byComponent = Control != findChild<QPushButton*>(QStringLiteral("btnSplitOpenings")) && Control != nullptr;
  TStPnpItem* model = nullptr;
  std::vector<TStPnpItem*> groupMembers;
  bool groupEdit = false;
  QTreeWidgetItem* focused = trPnp->currentItem();
  if (byComponent) {
    const QList<QTreeWidgetItem*> rows = trPnp->selectedItems();
    // Several rows must belong to one group. A group row stands for itself and a component row for
    // its parent, so a group selected with its own children passes, while children of two groups
    // are refused.
    if (rows.size() > 1) {
      const QTreeWidgetItem* group = nullptr;
      for (const QTreeWidgetItem* r : rows) {
        const QTreeWidgetItem* g = isGroupRow(r) ? r : r->parent();
        if (group && g != group) {
          ShowMsg(QStringLiteral("There are components selected from different groups. This is not allowed.Please make a different selection."),
                  MsgKind::Warning);
          return;
        }
        group = g;
      }
    }
    // Picks the component the dialog shows: with several rows the focused group or else the first
    // selected row, with one row the focused one. A group row is then replaced by its first child.
    QTreeWidgetItem* modelRow = rows.size() > 1 ? (isGroupRow(focused) ? focused : rows.first())
                                : FromListDoubleClick || isGroupRow(focused) ? (focused && focused->childCount() ? focused->child(0) : focused)
                                                                              : focused;
    if (isGroupRow(modelRow)) modelRow = modelRow->child(0);
    model = componentOf(modelRow);
    if (!model) return;
    // A lone group row is a group edit too: it covers all its components although one row is
    // selected.
    groupEdit = rows.size() > 1 || isGroupRow(focused);
    if (!StencilDesigner::CanEditFootprintGroup(GetFootprintSettings())) {
      ShowMsg(QStringLiteral("Sorry. For the time being you cannot edit groups with these settings.\r\n´Check same pin count, pitch and properties."),
              MsgKind::Information);
      return;
    }
    if (groupEdit) {
      QTreeWidgetItem* group = modelRow->parent() ? modelRow->parent() : modelRow;
      // With several rows selected just the selected children join; with a lone group row all of
      // its children do.
      const bool onlySelected = rows.size() > 1;
      for (int i = 0; i < group->childCount(); ++i)
        if (!onlySelected || group->child(i)->isSelected()) groupMembers.push_back(componentOf(group->child(i)));
    }
    dlg.SetPnpItem(model);
  } else {
    // By opening: the last selected opening stands for the kind.
    TQelSetItem* last = ref->LastSet();
    while (last && last->FeatureCount() > 1) last->FFeatures.Delete(0);
    const TQelFeature* f = ref->LastFeature();
    if (f && dynamic_cast<const TQelFePolygonItem*>(f)) {
      ShowMsg(QStringLiteral("This is a polygon shape, and it can't be converted to a shape that can be edited. Please contact your sales office or Tarnis support."),
              MsgKind::Warning);
      // The copy is taken off the work layer again, as the dialog will not be shown for it.
      ref->Clear();
      return;
    }
    // A shape that is already rounded opens with its own cut as the radius, passed on without the
    // factor of 1000. Plain rectangles and squares keep the value from the box.
    if (const auto* rounded = f ? dynamic_cast<const TQelShRounded*>(f->Shape()) : nullptr;
        rounded && rounded->Style() != ShRect && rounded->Style() != ShSquare)
      dlg.SetCornerRadius(rounded->Cut());
  }
  // splitterExec, when set, stands in for the modal dialog and supplies the result code.
  const int result = splitterExec ? splitterExec(dlg) : dlg.exec();
  if (result == QDialog::Accepted) {
    if (!groupEdit) {
      // A component knows its own side; openings use the side that was read before the dialog
      // opened.
      d.ApplySplit(dlg.Description(), byComponent, byComponent ? model->fTopSide : splitPanelTop,
                   byComponent ? model : nullptr);
    } else {
      // For a group the three layers are emptied and the model is reset before ApplyGroupEdit gets
      // the model and the collected members.
      ref->Clear();
      split->Clear();
      selection->Clear();
      model->ResetForDrawing();
      d.ApplyGroupEdit(groupMembers, *model);
    }
    d.UpdateRatios();
    d.fIsProductChange = true;
    if (byComponent) {
      if (groupEdit) {
        // The children's icons are set one by one; setFootprintRowIcon also updates the group's
        // icon once all of them are edited.
        QTreeWidgetItem* group = isGroupRow(focused) ? focused : focused->parent();
        for (int i = 0; group && i < group->childCount(); ++i) setFootprintRowIcon(group->child(i));
      } else if (focused) {
        setFootprintRowIcon(focused);
      }
    }
  }
  // Reached on accept and on cancel alike: either way the edit buttons go off until a new
  // selection is made.
  d.modeControls.splitOpeningsEnabled = false;
  if (auto* edit = findChild<QPushButton*>(QStringLiteral("btnPnpEditOpenings"))) edit->setEnabled(false);
  d.ShowLayers({}, 1, false, -1);
  syncControls();
}

// --- delete and transfer ----------------------------------------------------------------------

void TfrmStencilCreator::buildDeleteTools(QWidget* p) {
  if (auto* del = p->findChild<QPushButton*>(QStringLiteral("btnDeleteSelected")))
    connect(del, &QPushButton::clicked, this, [this] {
      guarded([this] {
        // The designer works from its copy of the controls, so they are read before the deletion
        // and synced after it. Undelete goes the same way.
        readControls();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        fDesigner->DeleteSelected();
        syncControls();
      });
    });
  if (auto* undelete = p->findChild<QPushButton*>(QStringLiteral("btnUndelete")))
    connect(undelete, &QPushButton::clicked, this, [this] {
      guarded([this] {
        readControls();
        fDesigner->Undelete();
        syncControls();
      });
    });
}

void TfrmStencilCreator::buildTransferTools(QVBoxLayout* l) {
  auto* values = new QHBoxLayout;
  l->addLayout(values);
  auto* over = put(values, QStringLiteral("seMoveOversize"), new QDoubleSpinBox);
  over->setRange(-5, 5);
  over->setDecimals(3);
  over->setSingleStep(0.01);
  values->addWidget(new QLabel(QStringLiteral("mm")));
  auto* scale = put(values, QStringLiteral("seMoveScale"), new QDoubleSpinBox);
  // The factor cannot reach zero, while the oversize above may be negative.
  scale->setRange(0.01, 10);
  scale->setDecimals(3);
  scale->setValue(1.0);
  auto* accept = pushButton(l, QStringLiteral("btnMoveAccept"), QStringLiteral("Accept"));
  accept->setEnabled(false);
  auto* holes = pushButton(l, QStringLiteral("btnMoveAutoHoles"), QStringLiteral("Transfer tooling\nholes to stencil"));
  auto* holesUndo = pushButton(l, QStringLiteral("btnMoveAutoUndo"), QStringLiteral("Undo\ntooling holes"));
  holesUndo->setEnabled(false);
  // One handler serves the choices of this panel: it copies the widgets to transfer, lets the
  // designer settle the mode and shows the two paste layers. It is connected after the start
  // values are set, so building does not run it.
  const auto update = [this] {
    guarded([this] {
      readControls();
      CreatorDesigner& d = *fDesigner;
      // The one-to-one radio needs no flag: it is the case in which neither oversize nor scale is
      // set.
      d.transfer.oversize = findChild<QRadioButton*>(QStringLiteral("rbTransOversize"))->isChecked();
      d.transfer.scale = findChild<QRadioButton*>(QStringLiteral("rbTransScale"))->isChecked();
      d.transfer.oversizeMm = findChild<QDoubleSpinBox*>(QStringLiteral("seMoveOversize"))->value();
      d.transfer.scaleFactor = findChild<QDoubleSpinBox*>(QStringLiteral("seMoveScale"))->value();
      d.UpdateTransferMode();
      const bool top = d.controls.transferSide.checked.top;
      if (top || d.controls.transferSide.checked.bottom) {
        // The opposite paste layer is set first and the chosen one last. Without a side neither is
        // touched and the undo button's state is left alone.
        d.ShowLayers({top ? StLayerPasteBottom : StLayerPasteTop}, 2, false, -1);
        d.ShowLayers({top ? StLayerPasteTop : StLayerPasteBottom}, 1, false, -1);
        d.modeControls.undoTransfersEnabled = top ? d.fIsTransferedTop : d.fIsTransferedBottom;
      }
      syncControls();
    });
  };
  for (const char* name : {"rbTransTop", "rbTransBot", "rbTrans1to1", "rbTransOversize", "rbTransScale"})
    if (auto* rb = panelOf(l)->findChild<QRadioButton*>(QString::fromLatin1(name))) connect(rb, &QRadioButton::clicked, this, update);
  connect(over, &QDoubleSpinBox::valueChanged, this, update);
  connect(scale, &QDoubleSpinBox::valueChanged, this, update);
  // A row that was never registered comes back as null and is left unconnected.
  if (QButtonGroup* row = fSelectRows[QStringLiteral("rowTransfer")])
    connect(row, &QButtonGroup::idClicked, this, update);
  if (auto* layers = panelOf(l)->findChild<QComboBox*>(QStringLiteral("cmbActiveLayer")))
    connect(layers, &QComboBox::activated, this, update);
  connect(accept, &QPushButton::clicked, this, [this] {
    guarded([this] {
      readControls();
      fDesigner->AcceptTransfer();
      syncControls();
    });
  });
  if (auto* undo = panelOf(l)->findChild<QPushButton*>(QStringLiteral("btnUndoTransfers")))
    connect(undo, &QPushButton::clicked, this, [this] {
      guarded([this] {
        readControls();
        fDesigner->UndoTransfers();
        syncControls();
      });
    });
  // The two tooling-hole actions take nothing from the widgets here, so they skip readControls and
  // just sync afterwards.
  connect(holes, &QPushButton::clicked, this, [this] {
    guarded([this] {
      fDesigner->TransferToolingHoles();
      syncControls();
    });
  });
  connect(holesUndo, &QPushButton::clicked, this, [this] {
    guarded([this] {
      fDesigner->UndoToolingHoles();
      syncControls();
    });
  });
}

// Shows the collected warnings one by one and then empties the list, so the next call does not
// repeat them.
void TfrmStencilCreator::showTransferWarnings() {
  CreatorDesigner& d = *fDesigner;
  for (const QString& w : d.transferWarnings) ShowMsg(w, MsgKind::Warning);
  d.transferWarnings.clear();
}

// --- component footprints ---------------------------------------------------------------------

void TfrmStencilCreator::buildPnpTools(QVBoxLayout* l) {
  // The grouping and the shape options act on the component lists: off until they are built.
  auto* optimization =
      put(l, QStringLiteral("gbPnpSemiAutoII"), new QGroupBox(QStringLiteral("Optimization II")));
  // ensureFootprintLists switches the box on after building the lists.
  optimization->setEnabled(false);
  auto* ol = new QVBoxLayout(optimization);
  auto* grouping =
      put(ol, QStringLiteral("gbPnpGrouping"), new QGroupBox(QStringLiteral("Group by")));
  auto* gl = new QGridLayout(grouping);
  // clang-format off
  const struct { const char* name; const char* caption; bool on; } kSwitches[] = {
      {"cbPnpGrEditType", "Same type of component", false}, {"cbPnpGrEditPitch", "Same pin pitch", true},
      {"cbPnpGrEditPinCount", "Same pin count", true},      {"cbPnpGrEditProperties", "Same properties", true},
      {"cbPnpGrEditOrientation", "Same orientation", false}, {"cbPnpGrEditMPN", "Same MPN", false}};
  // clang-format on
  int i = 0;
  // Two columns: i / 2 is the row and i % 2 the column, so the fourth switch (i = 3) lands in row
  // 1, column 1.
  for (const auto& sw : kSwitches) {
    auto* cb = new QCheckBox(QString::fromLatin1(sw.caption), grouping);
    cb->setObjectName(QString::fromLatin1(sw.name));
    cb->setChecked(sw.on);
    gl->addWidget(cb, i / 2, i % 2);
    ++i;
    connect(cb, &QCheckBox::clicked, this, [this] {
      guarded([this] {
        // A changed switch refills the list at once if it has rows or a side is chosen. Otherwise
        // the state of the box simply waits for the first fill.
        if (trPnp->topLevelItemCount() > 0 || fDesigner->controls.footprintSide.checked.top ||
            fDesigner->controls.footprintSide.checked.bottom)
          showFootprintSide(footprintListTop());
      });
    });
  }
  auto* options = new QHBoxLayout;
  ol->addLayout(options);
  for (const auto& [name, caption] : {std::pair{"cbPnpGroupRotated", "Group rotated shapes"},
                                      std::pair{"cbPnpGroupSimilar", "Group similar shapes"},
                                      std::pair{"cbPnp5050rule", "Use 50/50 rule"}}) {
    auto* cb = put(options, QString::fromLatin1(name), new QCheckBox(QString::fromLatin1(caption)));
    cb->setChecked(true);
    connect(cb, &QCheckBox::clicked, this, [this] {
      guarded([this] {
        const bool rotated = findChild<QCheckBox*>(QStringLiteral("cbPnpGroupRotated"))->isChecked();
        const bool similar = findChild<QCheckBox*>(QStringLiteral("cbPnpGroupSimilar"))->isChecked();
        const bool rule = findChild<QCheckBox*>(QStringLiteral("cbPnp5050rule"))->isChecked();
        // A group row stands for its first component, which is also its first child.
        if (QTreeWidgetItem* row = trPnp->currentItem(); TStPnpItem* c = componentOf(row)) {
          // With a current row the three options go to that component alone. Without one they go
          // to the whole list of the side, which is then shown anew.
          c->FGroupRotated = rotated;
          c->FGroupSimilar = similar;
          c->FUse5050Rule = rule;
          // The flags are set before the shape lists are filled, and the row's property text is
          // taken after that.
          c->FillShapeLists();
          (isGroupRow(row) ? row->child(0) : row)->setText(2, c->DebugPropTxt());
        } else {
          fDesigner->pnpList(footprintListTop()).UpdateSettings(similar, rotated, rule);
          showFootprintSide(footprintListTop());
        }
      });
    });
  }
  // Hidden but still read: it starts checked, and trPnpClick sets it from the clicked component.
  panelOf(l)->findChild<QCheckBox*>(QStringLiteral("cbPnp5050rule"))->setVisible(false);
  // The component list with its filter and buttons: one panel, shown and hidden as a whole.
  auto* list = put(l, QStringLiteral("pnlPnp"), new QWidget);
  l->setStretchFactor(list, 1);  // the list takes what the panel has left
  auto* ll = new QVBoxLayout(list);
  ll->setContentsMargins(0, 0, 0, 0);
  auto* filterRow = new QHBoxLayout;
  ll->addLayout(filterRow);
  auto* filter = panelOf(l)->findChild<QLineEdit*>(QStringLiteral("edtPnpFilter"));
  // The filter box already sits in the panel's layout. Removing it there does not delete it, and
  // it can then join the row above the list.
  l->removeWidget(filter);
  filterRow->addWidget(filter);
  auto* clear = pushButton(filterRow, QStringLiteral("btnPnpCancelFilter"), QStringLiteral("X"));
  clear->setToolTip(QStringLiteral("Clear component filter text"));
  clear->setEnabled(false);
  auto* hide = put(ll, QStringLiteral("cbPnpHideCheckedItems"), new QCheckBox(QStringLiteral("Hide edited components")));
  auto* buttons = new QHBoxLayout;
  ll->addLayout(buttons);
  auto* visSel = pushButton(buttons, QStringLiteral("btnPnpVisSelected"), QStringLiteral("Highlight selected"));
  visSel->setToolTip(QStringLiteral("Highlight selected components"));
  // The tags match the arguments btnPnpVisClick gets from these buttons: 1 for the selected rows,
  // 2 for the whole list.
  visSel->setProperty("tag", 1);
  visSel->setEnabled(false);
  auto* visAll = pushButton(buttons, QStringLiteral("btnPnpVisAll"), QStringLiteral("Highlight all"));
  visAll->setToolTip(QStringLiteral("Highlight all components in list"));
  visAll->setProperty("tag", 2);
  visAll->setEnabled(false);
  auto* editOpenings = pushButton(buttons, QStringLiteral("btnPnpEditOpenings"), QStringLiteral("Edit openings"));
  editOpenings->setEnabled(false);
  auto* expand = pushButton(buttons, QStringLiteral("btnExpand"), QStringLiteral("+"));
  auto* collapse = pushButton(buttons, QStringLiteral("btnCollapse"), QStringLiteral("-"));
  trPnp = put(ll, QStringLiteral("trPnp"), new QTreeWidget);
  ll->setStretchFactor(trPnp, 1);
  trPnp->setColumnCount(3);
  trPnp->setHeaderLabels({QStringLiteral("Component"), QStringLiteral("Pads / rotation"), QStringLiteral("Properties")});
  trPnp->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // With this policy the actions added to the tree form its context menu, so no menu has to be
  // built.
  trPnp->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* popEdit = new QAction(QStringLiteral("Edit item"), trPnp);
  popEdit->setObjectName(QStringLiteral("PopPnpEditItem"));
  auto* popZoom = new QAction(QStringLiteral("Zoom to"), trPnp);
  popZoom->setObjectName(QStringLiteral("PopPnpZoomTo"));
  trPnp->addAction(popEdit);
  trPnp->addAction(popZoom);
  // The two debug entries are in every build but shown on developer machines only.
  auto* info = new QAction(QStringLiteral("Show component features (debug)"), trPnp);
  info->setObjectName(QStringLiteral("pnpShowComponentFeatures"));
  connect(info, &QAction::triggered, this, [this] {
    if (TStPnpItem* c = componentOf(trPnp->currentItem())) ShowMsg(c->PopupItemInfo(true), MsgKind::Information);
  });
  auto* test = new QAction(QStringLiteral("Pnp test button (debug)"), trPnp);
  test->setObjectName(QStringLiteral("Pnptestbutton1"));
  connect(test, &QAction::triggered, this, [this] {
    guarded([this] {
      if (TStPnpItem* c = componentOf(trPnp->currentItem())) {
        fDesigner->ShowLayers({}, 1, false, -1);
        redraw(TQelBox::CreateCentered(3000000, c->fLocation));
      }
    });
  });
  for (QAction* debug : {info, test}) {
    debug->setVisible(TfrmStencilShapeSplitter::developerBuild());
    trPnp->addAction(debug);
  }
  connect(filter, &QLineEdit::textChanged, this, [this, clear, visAll](const QString& text) {
    clear->setEnabled(!text.isEmpty());
    visAll->setEnabled(!text.isEmpty());
    FilterFootprintList();
  });
  // Clearing the text emits textChanged, which refilters the list and switches this button off.
  connect(clear, &QPushButton::clicked, this, [filter] { filter->clear(); });
  connect(hide, &QCheckBox::clicked, this, [this] { FilterFootprintList(); });
  connect(expand, &QPushButton::clicked, trPnp, &QTreeWidget::expandAll);
  connect(collapse, &QPushButton::clicked, trPnp, &QTreeWidget::collapseAll);
  connect(visSel, &QPushButton::clicked, this, [this] { guarded([this] { btnPnpVisClick(1); }); });
  connect(visAll, &QPushButton::clicked, this, [this] { guarded([this] { btnPnpVisClick(2); }); });
  connect(trPnp, &QTreeWidget::itemClicked, this, [this] { guarded([this] { trPnpClick(); }); });
  connect(trPnp, &QTreeWidget::itemDoubleClicked, this, [this] { guarded([this] { trPnpDblClick(); }); });
  connect(popEdit, &QAction::triggered, this, [this] { guarded([this] { trPnpDblClick(); }); });
  connect(popZoom, &QAction::triggered, this, [this] { guarded([this] { HighlightFocusedComponent(false, true); }); });
  connect(editOpenings, &QPushButton::clicked, this, [this, editOpenings] {
    guarded([&] {
      // A button other than btnSplitOpenings makes the splitter work by component.
      OpenShapeSplitter(editOpenings);
      // Outside the split mode the component layer is shown and the selection emptied, so no
      // openings of the finished edit stay highlighted.
      if (fDesigner->FGMode != gmSplitFeatures) {
        fDesigner->ShowLayers({footprintListTop() ? StLayerComponentsTop : StLayerComponentsBottom}, 1, false, -1);
        if (TQelLayerItem* sel = fDesigner->StencilBoard->Step()->FLayers.GetFirstItemWithLayerID(kSelection)) sel->Clear();
      }
      syncControls();
    });
  });
  if (auto* show = panelOf(l)->findChild<QCheckBox*>(QStringLiteral("cbPnpShowComponentList")))
    connect(show, &QCheckBox::clicked, this, [this](bool on) {
      guarded([this, on] {
        if (fDesigner->fDisableClick) return;
        const auto* action = findChild<QAction*>(QStringLiteral("ActionPnPList"));
        // With the action visible, showing and hiding go through ActionPnPListExecute, which also
        // toggles pnlPnp. Otherwise the list is refilled or cleared in place.
        if (action && action->isVisible())
          ActionPnPListExecute(on);
        else
          showFootprintSide(footprintListTop());
        findChild<QPushButton*>(QStringLiteral("btnPnpEditOpenings"))->setEnabled(false);
        if (TQelLayerItem* sel = fDesigner->StencilBoard ? StencilLayer(*fDesigner->StencilBoard, kSelection) : nullptr) sel->Clear();
        fDesigner->ShowLayers({}, 1, false, -1);
      });
    });
  for (const char* name : {"rbPnpTopSideActive", "rbPnpBottomSideActive"})
    if (auto* rb = panelOf(l)->findChild<QRadioButton*>(QString::fromLatin1(name)))
      connect(rb, &QRadioButton::clicked, this, [this, top = name[5] == 'T'] {
        guarded([&] {
          if (!fDesigner->fIsFormActivated || fDesigner->fDisableClick) return;
          const auto* show = findChild<QCheckBox*>(QStringLiteral("cbPnpShowComponentList"));
          // A hidden panel first takes the state of the check box, then the list is filled for the
          // clicked side. isHidden reports the panel's own flag, whereas isVisible would also be
          // false while just the window is not shown.
          if (control(QStringLiteral("pnlPnp"))->isHidden()) ActionPnPListExecute(show && show->isChecked());
          showFootprintSide(top);
        });
      });
}

// Tells which side the list shows, from the tag that the fill members leave on the tree: 1 and 10
// are top, 2 and 20 bottom, the tens marking the grouped tree. A tree not yet filled has tag 0;
// then the side radio decides, with top as the default.
bool TfrmStencilCreator::footprintListTop() const {
  const int tag = trPnp->property("tag").toInt();
  if (tag != 0) return tag == 1 || tag == 10;
  const auto* bottom = findChild<QRadioButton*>(QStringLiteral("rbPnpBottomSideActive"));
  return !(bottom && bottom->isChecked());
}

TStFootprintSettings TfrmStencilCreator::GetFootprintSettings() const {
  const auto on = [this](const char* name) {
    const auto* cb = findChild<QCheckBox*>(QString::fromLatin1(name));
    return cb && cb->isChecked();
  };
  // The values are positional: their order has to match the fields of TStFootprintSettings.
  return {on("cbPnpGrEditType"), on("cbPnpGrEditPitch"), on("cbPnpGrEditPinCount"),
          on("cbPnpGrEditProperties"), on("cbPnpGrEditOrientation"), on("cbPnpGrEditMPN")};
}

// One switch is enough for the grouped tree; with all six off showFootprintSide gives the flat
// list.
bool TfrmStencilCreator::FootprintGroupingOn() const {
  const TStFootprintSettings s = GetFootprintSettings();
  return s.SameType || s.SamePitch || s.SamePinNu || s.SameProperties || s.SameOrientation || s.SameMPN;
}

void TfrmStencilCreator::ensureFootprintLists() {
  CreatorDesigner& d = *fDesigner;
  // The lists are built once per load: a rebuild would forget which components were edited.
  if (!d.StencilBoard || d.LPnpTop.Count() > 0 || d.LPnpBottom.Count() > 0) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  NamePasteFromPadLayer(*d.StencilBoard);
  BoardOffsets boards;
  // On a panel array the board offsets are handed over; for a single board they stay empty.
  if (d.fPanelReport.IsArray()) boards = StencilInstanceOffsets(&d.fPanelReport);
  BuildFootprintLists(*d.StencilBoard, d.LPnpTop, d.LPnpBottom, false, boards);
  control(QStringLiteral("gbPnpSemiAutoII"))->setEnabled(true);
}

// Shows or hides the component panel and brings check box, action and panel to the same state.
// While the action is absent or invisible it does nothing.
void TfrmStencilCreator::ActionPnPListExecute(bool Shown) {
  auto* action = findChild<QAction*>(QStringLiteral("ActionPnPList"));
  if (!action || !action->isVisible()) return;
  if (auto* show = findChild<QCheckBox*>(QStringLiteral("cbPnpShowComponentList"))) {
    const QSignalBlocker hold(show);
    // The box must be right before showFootprintSide runs, since that member reads it and clears
    // the list when it is off. The blocker keeps the change from signalling.
    show->setChecked(Shown);
  }
  action->setChecked(Shown);
  control(QStringLiteral("pnlPnp"))->setVisible(Shown);
  if (Shown) {
    // The radio is asked directly and not footprintListTop, whose tag would still name the side
    // listed last.
    const auto* bottom = findChild<QRadioButton*>(QStringLiteral("rbPnpBottomSideActive"));
    showFootprintSide(!(bottom && bottom->isChecked()));
  }
  redraw(TQelBox::Cleared());
}

// Fills the list for one side, grouped or flat, and shows that side's paste and component layers.
// With the show box unticked it clears the rows and touches no layer.
void TfrmStencilCreator::showFootprintSide(bool Top) {
  CreatorDesigner& d = *fDesigner;
  if (!d.StencilBoard) return;
  const auto* show = findChild<QCheckBox*>(QStringLiteral("cbPnpShowComponentList"));
  if (show && !show->isChecked()) {
    trPnp->clear();
    return;
  }
  ensureFootprintLists();
  if (FootprintGroupingOn())
    FillFootprintTree(Top);
  else
    FillFootprintList(Top);
  d.ShowLayers({Top ? StLayerPasteTop : StLayerPasteBottom, Top ? StLayerComponentsTop : StLayerComponentsBottom}, 1, false, -1);
}

// Sets a row's status icon and keeps its number in the item data. A group shows the icon of its
// first component not yet edited, or 19 when all are edited.
void TfrmStencilCreator::setFootprintRowIcon(QTreeWidgetItem* Row) {
  TStPnpItem* c = componentOf(Row);
  if (!c) return;
  if (isGroupRow(Row)) {
    int icon = 19;
    for (int i = 0; i < Row->childCount(); ++i)
      if (TStPnpItem* child = componentOf(Row->child(i)); child && !child->FSplitted) {
        icon = FootprintRowIcon(*child);
        break;
      }
    Row->setIcon(0, statusIcon(icon));
    Row->setData(0, Qt::UserRole + 1, icon);
    return;
  }
  const int icon = FootprintRowIcon(*c);
  // A negative number means no icon: the data then stays unset, and FilterFootprintList sees that
  // through isValid.
  if (icon >= 0) {
    Row->setIcon(0, statusIcon(icon));
    Row->setData(0, Qt::UserRole + 1, icon);
  }
  if (QTreeWidgetItem* group = Row->parent()) {
    bool all = true;
    for (int i = 0; i < group->childCount(); ++i)
      if (TStPnpItem* child = componentOf(group->child(i))) all = all && child->FSplitted;
    if (all) {
      group->setIcon(0, statusIcon(19));
      group->setData(0, Qt::UserRole + 1, 19);
    }
  }
}

void TfrmStencilCreator::FillFootprintList(bool Top) {
  // Painting is held while the rows are added, and the guard turns it on again when the member is
  // left.
  trPnp->setUpdatesEnabled(false);
  const auto restore = qScopeGuard([this] { trPnp->setUpdatesEnabled(true); });
  trPnp->clear();
  trPnp->setProperty("tag", Top ? 1 : 2);
  trPnp->setRootIsDecorated(false);
  TStPnpList& list = fDesigner->pnpList(Top);
  for (qsizetype i = 0; i < list.Count(); ++i) {
    TStPnpItem* c = list.Items(i);
    auto* row = new QTreeWidgetItem(trPnp);
    row->setText(0, c->Designator());
    row->setText(1, QString::number(c->fPadCount) + QStringLiteral(" / ") + FormatStencilRotation(c->fRotation));
    row->setText(2, c->DebugPropTxt());
    row->setToolTip(0, c->fDescription);
    row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(c)));
    setFootprintRowIcon(row);
  }
  // New rows start visible, so a filter text still standing is applied again.
  if (!findChild<QLineEdit*>(QStringLiteral("edtPnpFilter"))->text().isEmpty()) FilterFootprintList();
}

// Fills the tree with groups of like components. The first component of a group represents it: a
// further one is compared with that component, joins the first group that matches, and opens a new
// group if none does. Groups therefore stand in the order of their first component.
void TfrmStencilCreator::FillFootprintTree(bool Top) {
  trPnp->setUpdatesEnabled(false);
  const auto restore = qScopeGuard([this] { trPnp->setUpdatesEnabled(true); });
  trPnp->clear();
  trPnp->setProperty("tag", Top ? 10 : 20);
  trPnp->setRootIsDecorated(true);
  const TStFootprintSettings settings = GetFootprintSettings();
  TStPnpList& list = fDesigner->pnpList(Top);
  std::vector<QTreeWidgetItem*> groups;
  for (qsizetype i = 0; i < list.Count(); ++i) {
    TStPnpItem* c = list.Items(i);
    QTreeWidgetItem* group = nullptr;
    for (QTreeWidgetItem* g : groups)
      if (componentOf(g)->SameFootprintGroup(*c, settings)) {
        group = g;
        break;
      }
    if (!group) {
      group = new QTreeWidgetItem(trPnp);
      group->setText(0, c->FootprintGroupName(settings));
      // The group row and its first child carry the same pointer, so code that takes both rows
      // must drop the double, as btnPnpVisClick does.
      group->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(c)));
      groups.push_back(group);
    }
    auto* row = new QTreeWidgetItem(group);
    row->setText(0, c->Designator());
    row->setText(1, FormatStencilRotation(c->fRotation));
    row->setTextAlignment(1, Qt::AlignRight);
    row->setText(2, c->DebugPropTxt());
    row->setToolTip(0, c->fDescription);
    row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(c)));
    setFootprintRowIcon(row);
  }
  // A second pass is needed: the counts are final just now, and a group whose first component was
  // edited got icon 19 when that row was added, although later components may still be open.
  for (QTreeWidgetItem* g : groups) {
    g->setText(1, QString::number(g->childCount()));
    setFootprintRowIcon(g);
  }
  const auto* hide = findChild<QCheckBox*>(QStringLiteral("cbPnpHideCheckedItems"));
  if (!findChild<QLineEdit*>(QStringLiteral("edtPnpFilter"))->text().isEmpty() || (hide && hide->isChecked()))
    FilterFootprintList();
}

// Copies the tree into flat rows, lets FilterFootprintRows decide and hides the items accordingly.
// rows and items run in parallel, so they must be filled together and in the same order.
void TfrmStencilCreator::FilterFootprintList() {
  std::vector<FootprintFilterRow> rows;
  std::vector<QTreeWidgetItem*> items;
  for (int i = 0; i < trPnp->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = trPnp->topLevelItem(i);
    // The index is taken before the group is added, so it is the place the group will get. Two
    // groups with two children and one child give the group values -1, 0, 0, -1, 3.
    const int groupIndex = int(rows.size());
    const auto add = [&](QTreeWidgetItem* r, int group) {
      const TStPnpItem* c = componentOf(r);
      // The filter sees the first two columns as one text; the properties column is left out.
      rows.push_back({r->text(0) + QLatin1Char(' ') + r->text(1), r->data(0, Qt::UserRole + 1).isValid(),
                      c && c->FSplitted, group});
      items.push_back(r);
    };
    add(top, -1);
    for (int k = 0; k < top->childCount(); ++k) add(top->child(k), groupIndex);
  }
  const auto* hide = findChild<QCheckBox*>(QStringLiteral("cbPnpHideCheckedItems"));
  FilterFootprintRows(rows, findChild<QLineEdit*>(QStringLiteral("edtPnpFilter"))->text(), hide && hide->isChecked());
  for (size_t i = 0; i < rows.size(); ++i) items[i]->setHidden(!rows[i].visible);
}

// Follows a click in the list: the option boxes take the component's flags, the buttons follow the
// selection and the component is highlighted. With no current row the highlight button goes off
// and the rest stays as it was.
void TfrmStencilCreator::trPnpClick() {
  QTreeWidgetItem* focused = trPnp->currentItem();
  fDesigner->footprintRowFocused = focused != nullptr;
  auto* visSel = findChild<QPushButton*>(QStringLiteral("btnPnpVisSelected"));
  if (!focused) {
    visSel->setEnabled(false);
    return;
  }
  if (TStPnpItem* c = componentOf(focused)) {
    // Setting these boxes emits no clicked, so the flags are not written back to the component.
    findChild<QCheckBox*>(QStringLiteral("cbPnpGroupRotated"))->setChecked(c->FGroupRotated);
    findChild<QCheckBox*>(QStringLiteral("cbPnpGroupSimilar"))->setChecked(c->FGroupSimilar);
    findChild<QCheckBox*>(QStringLiteral("cbPnp5050rule"))->setChecked(c->FUse5050Rule);
  }
  findChild<QPushButton*>(QStringLiteral("btnPnpVisAll"))
      ->setEnabled(!findChild<QLineEdit*>(QStringLiteral("edtPnpFilter"))->text().isEmpty());
  visSel->setEnabled(!trPnp->selectedItems().isEmpty() || isGroupRow(focused));
  auto* edit = findChild<QPushButton*>(QStringLiteral("btnPnpEditOpenings"));
  // The caption depends on the edit button's state before this click, so it is set before the
  // button is enabled below.
  if (auto* pop = trPnp->findChild<QAction*>(QStringLiteral("PopPnpEditItem")))
    pop->setText(edit->isEnabled() ? QStringLiteral("Edit group") : QStringLiteral("Edit item"));
  edit->setEnabled(true);
  // Tag 0 highlights what was clicked. With a board present it also sets the edit button again,
  // from the openings found, and so overrides the line above.
  btnPnpVisClick(0);
}

// Tag 0 follows a click, 1 takes the selected rows, 2 the rows the filter leaves visible. The
// components are collected first and then highlighted together on the selection layer.
void TfrmStencilCreator::btnPnpVisClick(int Tag) {
  CreatorDesigner& d = *fDesigner;
  TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr;
  if (!step) return;
  // The work layers are ensured before the selection layer is fetched, because its pointer is used
  // without a test.
  d.EnsureWorkLayers();
  TQelLayerItem* selection = step->FLayers.GetFirstItemWithLayerID(kSelection);
  selection->Clear();
  std::vector<const TStPnpItem*> components;
  const auto addRow = [&](QTreeWidgetItem* r) {
    if (isGroupRow(r)) {
      // Hidden children are left out for "Highlight all"; a click on a group takes in all of its
      // children, hidden or not.
      for (int i = 0; i < r->childCount(); ++i)
        if (!r->child(i)->isHidden() || Tag != 2) components.push_back(componentOf(r->child(i)));
    } else if (const TStPnpItem* c = componentOf(r)) {
      components.push_back(c);
    }
  };
  if (Tag == 2) {
    for (int i = 0; i < trPnp->topLevelItemCount(); ++i)
      if (!trPnp->topLevelItem(i)->isHidden()) addRow(trPnp->topLevelItem(i));
  } else if (Tag == 0 && trPnp->selectedItems().size() <= 1) {
    addRow(trPnp->currentItem());
  } else {
    // A selected group row stands for its own component, the group's first; selected with that
    // child it is highlighted once.
    for (QTreeWidgetItem* r : trPnp->selectedItems())
      if (const TStPnpItem* c = componentOf(r);
          c && std::find(components.begin(), components.end(), c) == components.end())
        components.push_back(c);
  }
  d.HighlightComponents(components);
  findChild<QPushButton*>(QStringLiteral("btnPnpEditOpenings"))->setEnabled(selection->FeatureCount() > 0);
  // The box is brought up to date before ShowLayers, which gets the selection as the layer to zoom
  // to, or -1 if nothing was found.
  selection->CalculateBoundingBox(true);
  d.ShowLayers({kSelection}, 1, false, selection->FeatureCount() > 0 ? kSelection : -1);
  d.guidanceText = UpdateGuidance(d.guidanceInputs());
  syncControls();
}

// A group opens in the splitter with its first component as the model; a single component is
// highlighted and zoomed to. Without a current row nothing happens.
void TfrmStencilCreator::trPnpDblClick() {
  QTreeWidgetItem* focused = trPnp->currentItem();
  TStPnpItem* c = componentOf(isGroupRow(focused) ? focused->child(0) : focused);
  if (!c) return;
  CreatorDesigner& d = *fDesigner;
  if (isGroupRow(focused)) {
    // No pads, no dialog: the splitter needs openings on the selection layer.
    if (d.HighlightComponentPads(*c) > 0) {
      findChild<QPushButton*>(QStringLiteral("btnPnpEditOpenings"))->setEnabled(true);
      OpenShapeSplitter(findChild<QPushButton*>(QStringLiteral("btnPnpEditOpenings")), true);
    }
  } else {
    HighlightFocusedComponent(true, true);
  }
  d.guidanceText = UpdateGuidance(d.guidanceInputs());
  syncControls();
}

// Selects the pads of the current component, zooms to it, or both. The selection layer is emptied
// even when just zooming.
void TfrmStencilCreator::HighlightFocusedComponent(bool Highlight, bool Zoom) {
  CreatorDesigner& d = *fDesigner;
  TStPnpItem* c = componentOf(trPnp->currentItem());
  TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr;
  if (!c || !step) return;
  d.EnsureWorkLayers();
  TQelLayerItem* selection = step->FLayers.GetFirstItemWithLayerID(kSelection);
  selection->Clear();
  int n = 0;
  // n stays 0 for an inactive component and when highlighting is off; the zoom then goes by the
  // component's own box.
  if (Highlight && c->fActive) {
    n = d.HighlightComponentPads(*c);
    // One component with several openings can be edited at once.
    findChild<QPushButton*>(QStringLiteral("btnPnpEditOpenings"))->setEnabled(n > 1 && trPnp->selectedItems().size() == 1);
  }
  if (!Zoom) return;
  const TQelBox sel = selection->CalculateBoundingBox(true);
  TQelBox zoom = sel;
  // With one opening or none the component's box sets the view. Its area is computed in 64 bits:
  // 5,000,000 by 5,000,000 is 25,000,000,000,000, far beyond int32_t. An area of 5000 or less,
  // such as 50 by 100, is too small to zoom to, so a box centred on the component's location takes
  // its place.
  if (n < 2) {
    zoom = c->fBox;
    if (int64_t(zoom.GetWidth()) * zoom.GetHeight() <= 5000)
      zoom = TQelBox::CreateCentered(3000000, c->fLocation);
    else
      zoom.Expand(1000000);
  } else {
    // The margin grows with the selection, as its own height is used for it.
    zoom.Expand(sel.GetHeight());
  }
  d.ShowLayers({kSelection}, 1, false, -1);
  if (TQelViewer* v = fViewer->Viewer()) {
    v->SetZoomBox(zoom);
    v->ZoomInCentered(0.1f);
    redraw(TQelBox::Cleared());
  }
}

// --- the window's state into the tool widgets ----------------------------------------------------

void TfrmStencilCreator::syncTools() {
  // Copies the designer's state into the tool widgets. Mode buttons are raised here once their
  // mode has ended but are not pressed here, so pressing is left to the user's click or its
  // handler.
  CreatorDesigner& d = *fDesigner;
  // The flag mutes the handlers of the radius box and the adjustment list while the widgets are
  // written; the guard lowers it again also when something throws.
  fFillingTools = true;
  const auto done = qScopeGuard([this] { fFillingTools = false; });
  // Adjustment rows, keeping the focused one.
  const int current = trAdjustments->currentItem() ? trAdjustments->indexOfTopLevelItem(trAdjustments->currentItem()) : -1;
  trAdjustments->clear();
  for (const auto& [side, value] : d.adjustmentRows) new QTreeWidgetItem(trAdjustments, {side, value});
  // The focused row returns in the mode that shows adjustments, and if the list still reaches that
  // far: index 4 in a list now holding 3 rows is not restored.
  if (d.FGMode == gmShowAdjustments && current >= 0 && current < trAdjustments->topLevelItemCount())
    trAdjustments->setCurrentItem(trAdjustments->topLevelItem(current));
  // Ratios.
  const StencilRatioPanel& r = d.ratios;
  control(QStringLiteral("pnlRatios"))->setVisible(r.visible);
  // The panel shows one of two sets: both ratios once a thickness is chosen, the largest thickness
  // before that.
  for (const char* name : {"labAspect", "labAspectRatio", "btnAspectShowApts", "labArea", "labAreaRatio", "btnAreaShowApts"})
    control(QString::fromLatin1(name))->setVisible(r.thicknessChosen);
  for (const char* name : {"labRecMaxThi", "labRecMaxThiValue", "btnRecMaxThiValueShowApts"})
    control(QString::fromLatin1(name))->setVisible(!r.thicknessChosen);
  auto* aspect = findChild<QLabel*>(QStringLiteral("labAspectRatio"));
  aspect->setText(r.aspectText);
  // Coloured for the window's ground: a label with a style sheet no longer follows the styled
  // window's palette, so its own palette would tell the application's colours instead.
  aspect->setStyleSheet(colourStyle(r.aspectColour, palette()));
  aspect->setToolTip(StencilRatioPanel::aspectHint());
  auto* area = findChild<QLabel*>(QStringLiteral("labAreaRatio"));
  area->setText(r.areaText);
  area->setStyleSheet(colourStyle(r.areaColour, palette()));
  area->setToolTip(StencilRatioPanel::areaHint());
  findChild<QLabel*>(QStringLiteral("labRecMaxThiValue"))->setText(r.maxThicknessText);
  for (const auto& [name, on] : {std::pair{"btnErrorsTop", d.FGMode == gmShowReductionBugs},
                                 std::pair{"btnErrorsBot", d.FGMode == gmShowReductionBugs}})
    if (!on)
      if (auto* b = findChild<QPushButton*>(QString::fromLatin1(name))) b->setChecked(false);
  // Fiducials.
  const StencilDesigner::FiducialPanel& f = d.fiducialPanel;
  const auto text = [this](const char* name, const QString& t) {
    if (auto* b = findChild<QAbstractButton*>(QString::fromLatin1(name))) b->setText(t);
  };
  // While possTop is empty the whole set of texts is left alone, so the captions stay as they
  // were.
  if (!f.possTop.isEmpty()) {
    text("btnShowAssumedFiducialsTop", f.possTop);
    text("btnShowAssumedFiducialsBot", f.possBot);
    text("btnFidsSetPanelFidsTop", f.panelTop);
    text("btnFidsSetPanelFidsBot", f.panelBot);
    findChild<QLabel*>(QStringLiteral("lblFidsTopSide"))->setText(f.labTop);
    findChild<QLabel*>(QStringLiteral("lblFidsBotSide"))->setText(f.labBot);
    control(QStringLiteral("rbPasteTopFid"))->setToolTip(f.pasteTopHint);
    control(QStringLiteral("rbPasteBotFid"))->setToolTip(f.pasteBotHint);
  }
  // isVisibleTo asks whether the row would show if the window did, so the answer also holds while
  // the window is hidden.
  const bool editing = control(QStringLiteral("pnlEditSelectionFid"))->isVisibleTo(this);
  for (const auto& [name, on] : {std::pair{"btnShowAssumedFiducialsTop", f.possTopEnabled}, std::pair{"btnShowAssumedFiducialsBot", f.possBotEnabled},
                                 std::pair{"btnFidsSetPanelFidsTop", f.panelTopEnabled},
                                 std::pair{"btnFidsSetPanelFidsBot", f.panelBotEnabled}}) {
    auto* b = findChild<QPushButton*>(QString::fromLatin1(name));
    // During an edit all four stay locked, or a second candidate action could start in the middle
    // of it.
    b->setEnabled(on && !editing);
    if (d.FGMode != gmShowPossFiducialsTop && d.FGMode != gmShowPossFiducialsBottom) b->setChecked(false);
  }
  // Relies on the order of the mode values: modes before gmAdjustAll allow unselecting, so the
  // place of a new mode in the enumeration matters here.
  control(QStringLiteral("btnDeleteFiducials"))->setEnabled(f.unselectEnabled && d.FGMode < gmAdjustAll);
  // Split, width and height, transfer.
  control(QStringLiteral("btnSplitOpenings"))->setEnabled(d.modeControls.splitOpeningsEnabled);
  control(QStringLiteral("btnWHApply"))->setEnabled(d.widthHeightApplyEnabled && d.FGMode == gmEditWidthHeight);
  control(QStringLiteral("btnMoveAccept"))->setEnabled(d.acceptTransferEnabled);
  control(QStringLiteral("btnMoveAutoHoles"))->setEnabled(d.toolingHolesEnabled && !d.fPanelReport.Holes.empty());
  control(QStringLiteral("btnMoveAutoUndo"))->setEnabled(d.undoToolingHolesEnabled);
  if (d.FGMode == gmTransfereObjects) control(QStringLiteral("rowTransfer"))->setVisible(true);
  if (d.FGMode != gmShowPossCooling && d.FGMode != gmShowSmallPads)
    for (const char* name : {"btnShowPosCooling", "btnShowSmallPads"})
      if (auto* b = findChild<QPushButton*>(QString::fromLatin1(name))) b->setChecked(false);
}

// --- keys ---------------------------------------------------------------------------------------

bool TfrmStencilCreator::FormKeyDown(const StencilKeyPress& Key, QWidget* Focus) {
  // Tries in turn the viewer's keys, Alt with a digit, Alt+F and Ctrl+Alt for a reference file.
  // True means the key is used up.
  CreatorDesigner& d = *fDesigner;
  // A focus widget inside a spin box counts as editing too, hence the look at its parent.
  const bool inEdit = qobject_cast<QLineEdit*>(Focus) || qobject_cast<QAbstractSpinBox*>(Focus) ||
                      (Focus && qobject_cast<QAbstractSpinBox*>(Focus->parentWidget()));
  // Keys reach the viewer from wherever the focus is; the focused control keeps its own keys too,
  // except the viewer itself, whose handler must not see a key twice.
  const bool inViewer = Focus && (Focus == fViewer || fViewer->isAncestorOf(Focus));
  // Alt combinations are not forwarded to the viewer; they are left to the branches below.
  if (KeyReachesViewer(Key, d.FGMode, inEdit) && !Key.alt) {
    uint16_t vk = vkFromQtKey(Key.key);
    // A key that maps to 0 has no virtual key to pass on.
    if (vk != 0) {
      Qt::KeyboardModifiers mods;
      if (Key.shift) mods |= Qt::ShiftModifier;
      if (Key.ctrl) mods |= Qt::ControlModifier;
      guarded([&] { fViewer->KeyDown(vk, shiftStateOf(mods)); });
    }
  }
  const bool used = inViewer;
  if (Key.alt && !Key.ctrl && Key.key >= Qt::Key_0 && Key.key <= Qt::Key_9) {
    // The digit keys are consecutive values, so Key_7 - Key_0 is 7.
    const int digit = Key.key - Qt::Key_0;
    if (digit == 5) {
      for (const QString& t : fKeys->HighlightLayerReport()) ShowMsg(t, MsgKind::Error);
    } else {
      const QWidget* list = control(QStringLiteral("trPnp"));
      // The last argument tells whether a filled component list is on view.
      fKeys->AltToggle(digit, footprintListTop(), list && list->isVisibleTo(this) && trPnp->topLevelItemCount() > 0);
    }
    return true;
  }
  if (Key.alt && !Key.ctrl && Key.key == Qt::Key_F) {
    // Alt+F is used up also when allowOffice is off; just the filtering is left out then.
    if (d.allowOffice) guarded([this] { FilterFrameTree(); });
    return true;
  }
  // A layer of -1 means the key names no reference file; such keys fall through to the end.
  if (Key.alt && Key.ctrl && ReferenceFileFor(Key).layer != -1) {
    guarded([&] { saveReferenceFile(Key); });
    return true;
  }
  return used;
}

// Exports layer data to a file the user names. cmd.layer steers it: 0 asks for the layer, 1 takes
// all layers as a zip, another value is the layer itself.
void TfrmStencilCreator::saveReferenceFile(const StencilKeyPress& Key) {
  ReferenceFileCommand cmd = ReferenceFileFor(Key);
  if (cmd.layer == 0) {
    // The layer choice: one command button per layer, the layer read back after the "@".
    const auto choices = fKeys->ExportChoices();
    QStringList buttons;
    for (const auto& [caption, id] : choices) buttons << caption;
    if (buttons.isEmpty()) return;
    const int answer = ShowMsg(QStringLiteral("Layer will be exported with -xxx appended."), MsgKind::Confirm, buttons,
                               false, QStringLiteral("Select layer to export."));
    // Answers count from mrFirstCommand: mrFirstCommand + 2 is the third button. An answer outside
    // the buttons' range ends the export.
    const int index = answer - mrFirstCommand;
    if (index < 0 || index >= buttons.size()) return;
    // The layer comes from the button's caption: one ending in "@2051" gives 2051.
    cmd.layer = ExtractNumberAfter(buttons[index], QStringLiteral("@"));
  }
  // The bytes are made before the name is asked for, so an empty result ends quietly with no file
  // dialog.
  const QByteArray bytes = cmd.layer == 1 ? fKeys->AllLayersZip() : fKeys->LayerBytes(cmd.layer, cmd.emptyAllowed);
  if (bytes.isEmpty()) return;
  readControls();  // without a product the name fields name the file, as the user left them
  const QString name = AskSaveFileName(cmd.title, QString(), fKeys->ProposedName(Key, cmd.suffix));
  if (name.isEmpty()) return;
  QFile file(name);
  // A short write counts as a failure just as a file that cannot be opened does; both give the
  // same message.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    ShowMsg(QStringLiteral("The file could not be written: ") + name, MsgKind::Error);
}
