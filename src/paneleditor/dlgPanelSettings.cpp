/*
 * Builds the panelization options dialog in code and moves its values between the controls and the
 * configuration file. The constructor creates the controls with their limits and object names;
 * FormShow then fills them from the file, and Settings collects them into a TPanelSettings, both
 * finding most controls by object name. Those names therefore have to agree in all three places.
 * Changing the rout width or a scoring box recalculates the spacings and the limits of the tab
 * fields. OK saves through accept and writeSettings, and the dialog stays open if saving throws a
 * std::exception.
 */
#include "paneleditor/dlgPanelSettings.h"

#include "paneleditor/QelRadioGroup.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "widgets/ShellUtils.h"
#include "widgets/UpDownScrollArea.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using RadioGroup = TQelRadioGroup;

// The box is created without a parent; the layout it is added to gives it one. Its value is
// clamped to lo and hi, both here and on later setValue calls, so a stored number outside the
// range is shown as the nearest limit.
QDoubleSpinBox* spin(const QString& name, double lo, double hi, double step, double value,
                     int decimals = 2) {
  auto* s = new QDoubleSpinBox;
  s->setObjectName(name);
  // Decimals come first because QDoubleSpinBox rounds its limits and its value to the decimals in
  // force: with 2 decimals a lower limit of 1.7483 becomes 1.75.
  s->setDecimals(decimals);
  s->setRange(lo, hi);
  s->setSingleStep(step);
  s->setValue(value);
  return s;
}

QCheckBox* check(const QString& name, const QString& caption, bool checked = false) {
  auto* c = new QCheckBox(caption);
  c->setObjectName(name);
  c->setChecked(checked);
  return c;
}

// FormShow and Settings exchange the index of the chosen item, not its text, so reordering the
// items would change the meaning of settings already stored.
QComboBox* combo(const QString& name, const QStringList& items) {
  auto* c = new QComboBox;
  c->setObjectName(name);
  c->addItems(items);
  // With no items, as for the rout width list, the index stays at -1 until FormShow fills the
  // list.
  c->setCurrentIndex(0);
  return c;
}

// A labelled row in a form grid.
void row(QGridLayout* g, const QString& label, QWidget* a, QWidget* b = nullptr) {
  // Read once, before anything is added: the label extends the grid, so a second rowCount() call
  // would put the field one row below its label. An empty QGridLayout already counts one row, so
  // the first labelled row lands in row 1.
  const int r = g->rowCount();
  g->addWidget(new QLabel(label), r, 0);
  g->addWidget(a, r, 1);
  if (b) g->addWidget(b, r, 2);
}

const QStringList kRefItems{QStringLiteral("Corner"), QStringLiteral("Center")};
// Used for both the panel mark and the board marks. The position in this list is the corner number
// that is stored, so 1 means bottom left and 2 top right.
const QStringList kCornerItems{QStringLiteral("top left"), QStringLiteral("bot. left"),
                               QStringLiteral("top right"), QStringLiteral("bot. right")};

}  // namespace

// FormShow has to run before exec, as the constructor leaves the rout width list empty and the
// other controls at built-in values. The result is QDialog::Accepted only once accept has saved
// without an exception.
int TdlgPanelSettings::EditSettings(QWidget* parent) {
  TdlgPanelSettings dlg(parent);
  dlg.FormShow();
  return dlg.exec();
}

TdlgPanelSettings::TdlgPanelSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgPanelSettings"));
  setWindowTitle(QStringLiteral("Panelization options"));

  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(QStringLiteral("When starting the Panel module:")));
  rbSettings = new QRadioButton(QStringLiteral("Use the settings below"));
  rbSettings->setObjectName(QStringLiteral("rbSettings"));
  rbSettings->setChecked(true);
  rbMRU = new QRadioButton(QStringLiteral("Remember the settings I used last time"));
  rbMRU->setObjectName(QStringLiteral("rbMRU"));
  top->addWidget(rbSettings);
  top->addWidget(rbMRU);
  // Connected after setChecked(true) above, since rbMRUClick walks the children of pnlSettings,
  // which does not exist yet at that point. One connection is enough: the two buttons exclude each
  // other, so choosing rbMRU also toggles rbSettings.
  connect(rbSettings, &QRadioButton::toggled, this, [this] { rbMRUClick(); });

  // The six groups in three columns of two rows, in a pane that scrolls when the screen is
  // smaller than they are: side by side they were wider than most screens.
  pnlSettings = new QWidget;
  pnlSettings->setObjectName(QStringLiteral("pnlSettings"));
  auto* groups = new QGridLayout(pnlSettings);
  groups->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new UpDownScrollArea(pnlSettings);
  scroll->setObjectName(QStringLiteral("scrollSettings"));
  top->addWidget(scroll, 1);
  int placed = 0;
  // Adds the next group box, filling the grid row by row with three to a row: the fourth box has
  // placed == 3 and goes to row 1, column 0. The returned layout is already installed on the box,
  // so callers only add rows to it.
  const auto group = [&](const QString& title) {
    auto* box = new QGroupBox(title);
    groups->addWidget(box, placed / 3, placed % 3, Qt::AlignTop);
    ++placed;
    return new QGridLayout(box);
  };

  // "Panel properties"
  QGridLayout* g = group(QStringLiteral("Panel properties"));
  row(g, QStringLiteral("Frame N"), spin("ElFloatSpinEditFrameN", 0, 100, 1, 10));
  row(g, QStringLiteral("Frame E"), spin("ElFloatSpinEditFrameE", 0, 100, 1, 10));
  row(g, QStringLiteral("Frame S"), spin("ElFloatSpinEditFrameS", 0, 100, 1, 10));
  row(g, QStringLiteral("Frame W"), spin("ElFloatSpinEditFrameW", 0, 100, 1, 10));
  // These limits hold only until FormShow or RouteWidthScoringChange replaces them. FormShow may
  // lower the minimum to show a smaller stored spacing, and the rout width rule sets it to the
  // rout width or to 0.
  ElFloatSpinEditInstanceSpaceX = spin("ElFloatSpinEditInstanceSpaceX", 2.4, 99.99, 0.1, 2.4);
  ElFloatSpinEditInstanceSpaceY = spin("ElFloatSpinEditInstanceSpaceY", 2.4, 99.99, 0.1, 2.4);
  row(g, QStringLiteral("Instance Spacing"), ElFloatSpinEditInstanceSpaceX,
      ElFloatSpinEditInstanceSpaceY);
  // Left empty here because the widths are filled in by FormShow, which also decides whether any
  // of them is selected.
  ComboBoxRouteWidth = combo("ComboBoxRouteWidth", {});
  row(g, QStringLiteral("Rout Width"), ComboBoxRouteWidth);
  CheckBoxScoringX = check("CheckBoxScoringX", QStringLiteral("X-Scoring"));
  CheckBoxScoringY = check("CheckBoxScoringY", QStringLiteral("Y-Scoring"));
  row(g, {}, CheckBoxScoringX, CheckBoxScoringY);
  row(g, QStringLiteral("Copper fill:"), check("CheckBoxCopperFillOutside", QStringLiteral("Outer")),
      check("CheckBoxCopperFillInside", QStringLiteral("Inner")));
  // The radio group carries its own caption, so it spans all three columns in a new row instead of
  // going through row().
  g->addWidget(new RadioGroup(QStringLiteral("RadioGroupCorners"), QStringLiteral("Corners"),
                              {QStringLiteral("Square"), QStringLiteral("Rounded"),
                               QStringLiteral("Side chamf."), QStringLiteral("Top chamf.")},
                              2),
               g->rowCount(), 0, 1, 3);

  // "Break-off tabs"
  g = group(QStringLiteral("Break-off tabs"));
  auto* tabs = new QListWidget;
  tabs->setObjectName(QStringLiteral("CheckListBoxTabs"));
  tabs->setToolTip(QStringLiteral("Auto place tabs at route centers and corners"));
  // The order counts: FormShow and Settings address these items by position, with 0 for the
  // centers and 1 for the corners.
  for (const char* t : {"Centers", "Corners"}) {
    auto* item = new QListWidgetItem(QString::fromLatin1(t), tabs);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  tabs->setMaximumHeight(48);
  row(g, QStringLiteral("Auto place"), tabs);
  // The lower limit of 1 is what RouteWidthScoringChange gives for a 2.4 mm rout (2.4 * 5 / 12),
  // and the 1.8 limit of the hole diameter below matches it in the same way (0.75 * 2.4).
  ElFloatSpinEditTabLength = spin("ElFloatSpinEditTabLength", 1, 100, 0.1, 2.4);
  row(g, QStringLiteral("Tab length"), ElFloatSpinEditTabLength);
  auto* holes = new QGroupBox(QStringLiteral("Holes"));
  auto* hg = new QGridLayout(holes);
  hg->addWidget(check("CheckBoxTabHoles", QStringLiteral("Add holes to tabs"), true), 0, 0, 1, 2);
  ElFloatSpinEditTabHoleDiameter = spin("ElFloatSpinEditTabHoleDiameter", 0.3, 1.8, 0.1, 0.5);
  row(hg, QStringLiteral("Diameter"), ElFloatSpinEditTabHoleDiameter);
  row(hg, QStringLiteral("Spacing"), spin("ElFloatSpinEditTabHoleSpacing", 0.19, 10, 0.1, 0.4));
  row(hg, QStringLiteral("Offset"), spin("ElFloatSpinEditTabHoleOffset", -0.25, 0.25, 0.01, 0));
  g->addWidget(holes, g->rowCount(), 0, 1, 3);
  g->addWidget(check("CheckBoxRemoveSldMskTabs", QStringLiteral("Remove soldermask")),
               g->rowCount(), 0, 1, 3);

  // "Frame holes"
  g = group(QStringLiteral("Frame holes"));
  auto* tooling = new QGroupBox(QStringLiteral("Tooling holes"));
  auto* tg = new QGridLayout(tooling);
  row(tg, QStringLiteral("Diameter"), spin("ElFloatSpinEditCornerDrillSize", 0.1, 6.3, 0.1, 3.0));
  auto* locs = new QWidget;
  auto* lg = new QGridLayout(locs);
  lg->setContentsMargins(0, 0, 0, 0);
  // The boxes are laid out as on the panel, with SW before SE. The stored array runs clockwise
  // instead, so its indexes do not follow this order.
  lg->addWidget(check("CheckBoxDrillNW", QStringLiteral("NW")), 0, 0);
  lg->addWidget(check("CheckBoxDrillNE", QStringLiteral("NE")), 0, 1);
  lg->addWidget(check("CheckBoxDrillSW", QStringLiteral("SW")), 1, 0);
  lg->addWidget(check("CheckBoxDrillSE", QStringLiteral("SE")), 1, 1);
  row(tg, QStringLiteral("Locations"), locs);
  tg->addWidget(new RadioGroup(QStringLiteral("ElRadioGroupHoleRefX"), QStringLiteral("X dist. from:"), kRefItems, 1),
                tg->rowCount(), 0);
  // The group added just before has already extended the grid, so rowCount() - 1 is that same row
  // and the two reference groups stand side by side.
  tg->addWidget(new RadioGroup(QStringLiteral("ElRadioGroupHoleRefY"), QStringLiteral("Y dist. from:"), kRefItems, 1),
                tg->rowCount() - 1, 1);
  row(tg, QStringLiteral("X / Y"), spin("ElFloatSpinEditDrillPosX", 0, 1000, 1, 5.0),
      spin("ElFloatSpinEditDrillPosY", 0, 1000, 1, 5.0));
  g->addWidget(tooling, g->rowCount(), 0, 1, 3);
  auto* breakOff = new QGroupBox(QStringLiteral("Break-off holes"));
  auto* bg = new QGridLayout(breakOff);
  row(bg, QStringLiteral("Diameter"), spin("ElFloatSpinEditBreakOffDrillSize", 0.1, 6.3, 0.1, 0.5));
  row(bg, QStringLiteral("Hole spacing"), spin("ElFloatSpinEditDrillSpacing", 0.1, 6.3, 0.1, 0.4));
  row(bg, {}, check("CheckBoxBreakOffDrillsLeft", QStringLiteral("Left")),
      check("CheckBoxBreakOffDrillsTop", QStringLiteral("Top")));
  row(bg, {}, check("CheckBoxBreakOffDrillsRight", QStringLiteral("Right")),
      check("CheckBoxBreakOffDrillsBottom", QStringLiteral("Bottom")));
  g->addWidget(breakOff, g->rowCount(), 0, 1, 3);

  // "Fiducial marks"
  g = group(QStringLiteral("Fiducial marks"));
  row(g, {}, check("CheckBoxFiducialTopSide", QStringLiteral("Top"), true),
      check("CheckBoxFiducialBottomSide", QStringLiteral("Bottom"), true));
  row(g, {}, check("CheckBoxAddFiducialToPasteMask", QStringLiteral("Stencil"), true));
  row(g, QStringLiteral("Copper"), spin("ElFloatSpinEditFiducialSize", 0.1, 30, 0.1, 1.0),
      combo("ComboBoxExFidCprShp",
            {QStringLiteral("Round"), QStringLiteral("Square"), QStringLiteral("Rectangle")}));
  row(g, QStringLiteral("Soldermask"), spin("ElFloatSpinEditFidSldMskOpening", 0.1, 30, 0.1, 3.0),
      combo("ComboBoxExFidSldMskShp", {QStringLiteral("Round"), QStringLiteral("Square")}));
  auto* flocs = new QWidget;
  auto* fg = new QGridLayout(flocs);
  fg->setContentsMargins(0, 0, 0, 0);
  fg->addWidget(check("CheckBoxFiducialNW", QStringLiteral("NW")), 0, 0);
  fg->addWidget(check("CheckBoxFiducialNE", QStringLiteral("NE")), 0, 1);
  fg->addWidget(check("CheckBoxFiducialSW", QStringLiteral("SW")), 1, 0);
  fg->addWidget(check("CheckBoxFiducialSE", QStringLiteral("SE")), 1, 1);
  row(g, QStringLiteral("Locations"), flocs);
  row(g, {}, new RadioGroup(QStringLiteral("ElRadioGroupFidRefX"), QStringLiteral("X dist. from:"), kRefItems, 1),
      new RadioGroup(QStringLiteral("ElRadioGroupFidRefY"), QStringLiteral("Y dist. from:"), kRefItems, 1));
  row(g, QStringLiteral("X / Y"), spin("ElFloatSpinEditFiducialPosX", 0, 1000, 1, 15.0),
      spin("ElFloatSpinEditFiducialPosY", 0, 1000, 1, 5.0));

  // "Bad marks"
  g = group(QStringLiteral("Bad marks"));
  row(g, QStringLiteral("Side:"), check("CheckBoxBadMarksTopSide", QStringLiteral("Top")),
      check("CheckBoxBadMarksBottomSide", QStringLiteral("Bottom")));
  g->addWidget(new RadioGroup(QStringLiteral("ElRadioGroupBadMarkStyle"), QStringLiteral("Style:"),
                              {QStringLiteral("Copper"), QStringLiteral("Notation")}, 2),
               g->rowCount(), 0, 1, 3);
  row(g, QStringLiteral("Size"), spin("ElFloatSpinEditBadMarkDiameter", 0.1, 6.3, 0.1, 3.0),
      combo("ComboBoxExBadMarkShape", {QStringLiteral("Circle"), QStringLiteral("Square")}));
  auto* pnlMark = new QGroupBox(QStringLiteral("Mark for panel"));
  auto* pg = new QGridLayout(pnlMark);
  pg->addWidget(new RadioGroup(QStringLiteral("ElRadioGroupPanelBadMark"), {}, kCornerItems, 2), 0, 0, 1, 3);
  row(pg, QStringLiteral("Distance from panel corner"),
      spin("ElFloatSpinEditPanelBadMarkDistanceFromCornerX", 0, 1000, 1, 5.0),
      spin("ElFloatSpinEditPanelBadMarkDistanceFromCornerY", 0, 1000, 1, 15.0));
  g->addWidget(pnlMark, g->rowCount(), 0, 1, 3);
  auto* brdMark = new QGroupBox(QStringLiteral("Marks per board"));
  auto* mg = new QGridLayout(brdMark);
  mg->addWidget(new RadioGroup(QStringLiteral("ElRadioGroupBoardBadMark"), {}, kCornerItems, 2), 0, 0, 1, 3);
  // Unlike the distances from the panel corner, which start at 0, these may be negative.
  row(mg, QStringLiteral("Distance from board corners"),
      spin("ElFloatSpinEditBoardBadMarkDistanceFromCornerX", -1000, 1000, 1, 0),
      spin("ElFloatSpinEditBoardBadMarkDistanceFromCornerY", -1000, 1000, 1, 0));
  g->addWidget(brdMark, g->rowCount(), 0, 1, 3);

  // "Text"
  g = group(QStringLiteral("Text"));
  // The limit of 1.7483 is rounded to the 2 decimals of the box, so 1.75 is the smallest height
  // that can be entered.
  row(g, QStringLiteral("Font height"), spin("ElFloatSpinEditTextSize", 1.7483, 10, 0.1, 3.0, 2));
  row(g, QStringLiteral("Rotation"),
      combo("ComboBoxTextRotation", {QStringLiteral("0°"), QStringLiteral("90°"),
                                     QStringLiteral("180°"), QStringLiteral("270°")}));
  // The row after the last one is empty and takes any spare height, which keeps the fields
  // together at the top of the box.
  g->setRowStretch(g->rowCount(), 1);

  chkTitleBlock = check("chkTitleBlock",
                        QStringLiteral("Show title block editor when creating panel drawing"));
  top->addWidget(chkTitleBlock);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  // accept is virtual, so this connection reaches TdlgPanelSettings::accept and saves before
  // closing. Reject is not overridden and closes without writing.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  top->addWidget(buttons);

  // Whole where the screen has room for it; the groups' pane scrolls where it has not.
  ResizeWithinScreen(*this, sizeHint().width(), sizeHint().height());

  // Connected last, when all the spin boxes that the rule changes exist. From here on a change
  // made in code runs the rule just as a click does, unless signals are blocked, and FormShow has
  // to allow for that.
  connect(ComboBoxRouteWidth, &QComboBox::currentIndexChanged, this,
          [this] { RouteWidthScoringChange(); });
  connect(CheckBoxScoringX, &QCheckBox::toggled, this, [this] { RouteWidthScoringChange(); });
  connect(CheckBoxScoringY, &QCheckBox::toggled, this, [this] { RouteWidthScoringChange(); });
}

TdlgPanelSettings::~TdlgPanelSettings() = default;

void TdlgPanelSettings::rbMRUClick() {
  // The group boxes themselves stay enabled; only what is inside them follows the choice.
  const bool on = rbSettings->isChecked();
  // The search is recursive, so fields and labels inside nested boxes such as the one for the tab
  // holes are switched too. A plain QGroupBox is skipped because disabling it would disable its
  // whole content and grey its title. A RadioGroup is also a QGroupBox but counts as a field,
  // hence the second test.
  for (QWidget* w : pnlSettings->findChildren<QWidget*>())
    if (!qobject_cast<QGroupBox*>(w) || dynamic_cast<RadioGroup*>(w)) w->setEnabled(on);
}

void TdlgPanelSettings::RouteWidthScoringChange() {
  // Without a selected width (a stored "Tool" the list cannot show) the stored index's width is
  // the one in force, else 1.8 mm, the width the window falls back on.
  int index = ComboBoxRouteWidth->currentIndex();
  if (index < 0) index = fStoredTool >= 0 && fStoredTool <= LaserToolIndex ? fStoredTool
                                                                          : DefaultToolIndex;
  // The table holds units of 1e-6 mm and the spin boxes show millimetres, so 2400000 becomes 2.4.
  const double rw = RouteWidths[size_t(index)] / 1e6;
  // The axes cross over: X-scoring removes the spacing in Y, and Y-scoring the spacing in X. With
  // a 2.4 mm rout and only X-scoring on, x is 2.4 and y is 0.
  const double y = CheckBoxScoringX->isChecked() ? 0 : rw;
  const double x = CheckBoxScoringY->isChecked() ? 0 : rw;
  // The minimum has to move before the value: setting 0 while the minimum is still 2.4 would leave
  // the box at 2.4. Any spacing the user typed earlier is replaced by the new one.
  ElFloatSpinEditInstanceSpaceX->setMinimum(x);
  ElFloatSpinEditInstanceSpaceY->setMinimum(y);
  ElFloatSpinEditInstanceSpaceX->setValue(x);
  ElFloatSpinEditInstanceSpaceY->setValue(y);
  // Holes may take up to three quarters of the larger spacing, but the limit does not drop below
  // 0.5. A 2.4 mm rout without scoring allows 1.8; scoring in both directions makes both spacings
  // 0 and leaves 0.5. A larger diameter already in the box is pulled down to the new maximum.
  ElFloatSpinEditTabHoleDiameter->setMaximum(std::max(0.75 * std::max(x, y), 0.5));
  // Uses the rout width itself, not the spacings, so scoring has no effect on it: 2.4 mm gives a
  // shortest tab of 1 mm. A shorter length in the box is raised to the limit.
  ElFloatSpinEditTabLength->setMinimum(rw * 5 / 12);
}

namespace {
// Searches the whole subtree of o and returns null unless both the name and the type match.
// Callers use the result directly, so each name passed must be one that the constructor set on a
// control of type T.
template <class T> T* child(const QObject* o, const char* name) {
  return o->findChild<T*>(QString::fromLatin1(name));
}
}  // namespace

void TdlgPanelSettings::FormShow() {
  const TIniFile ini(ConfigIniPath());
  const TPanelSettings s = TPanelSettings::Read(ini, TPanelSettings::Reader::Dialog);
  // Stored before any control changes, because RouteWidthScoringChange falls back on it when the
  // list has no selection, and a scoring box set further down can trigger that rule.
  fStoredTool = s.Tool;
  {
    // Without the blocker, adding the first item to the empty list would select it and run the
    // rout width rule, which overwrites the spacings and limits before the stored values are
    // shown.
    const QSignalBlocker block(ComboBoxRouteWidth);
    ComboBoxRouteWidth->clear();
    for (int i = 0; i < LaserToolIndex; ++i) ComboBoxRouteWidth->addItem(RouteWidthText(i));
    // The list holds the tools 0 to LaserToolIndex - 1. Any other stored number selects nothing
    // (-1), which Settings takes as the sign to return fStoredTool unchanged.
    ComboBoxRouteWidth->setCurrentIndex(s.Tool >= 0 && s.Tool < LaserToolIndex ? s.Tool : -1);
  }
  chkTitleBlock->setChecked(ini.ReadBool("Main", "TitleBlockPanel", true));
  (PanelSettingsMru(ini) ? rbMRU : rbSettings)->setChecked(true);
  // Called directly because rbSettings is already checked by the constructor: when the file asks
  // for it again, no toggled signal comes and the fields would not be updated.
  rbMRUClick();

  const auto setSpin = [this](const char* n, double v) { child<QDoubleSpinBox>(this, n)->setValue(v); };
  const auto setChk = [this](const char* n, bool v) { child<QCheckBox>(this, n)->setChecked(v); };
  const auto setCombo = [this](const char* n, int v) { child<QComboBox>(this, n)->setCurrentIndex(v); };
  // The group is looked up as a QGroupBox and then cast down, so the name must belong to a
  // RadioGroup and not to one of the plain boxes.
  const auto setRadio = [this](const char* n, int v) {
    static_cast<RadioGroup*>(child<QGroupBox>(this, n))->SetItemIndex(v);
  };
  // A stored spacing below the form's minimum (the default 1.6 is) is shown as stored, not
  // clamped away; the rout-width rule sets the limits once the user changes width or scoring.
  for (QDoubleSpinBox* sp : {ElFloatSpinEditInstanceSpaceX, ElFloatSpinEditInstanceSpaceY})
    sp->setMinimum(std::min({sp->minimum(), s.FrameSpaceX, s.FrameSpaceY}));
  // The field without a suffix, Frame, holds the north side; the other three sides have fields of
  // their own.
  setSpin("ElFloatSpinEditFrameN", s.Frame);
  setSpin("ElFloatSpinEditFrameE", s.FrameE);
  setSpin("ElFloatSpinEditFrameS", s.FrameS);
  setSpin("ElFloatSpinEditFrameW", s.FrameW);
  setSpin("ElFloatSpinEditInstanceSpaceX", s.FrameSpaceX);
  setSpin("ElFloatSpinEditInstanceSpaceY", s.FrameSpaceY);
  // A scoring box that changes state runs the rout-width rule, which replaces the spacings.
  setChk("CheckBoxScoringX", s.FrameScoreX);
  setChk("CheckBoxScoringY", s.FrameScoreY);
  // FrameFillB belongs to the outer fill and FrameFillT to the inner one. Settings uses the same
  // pairing, so the two methods must change together.
  setChk("CheckBoxCopperFillOutside", s.FrameFillB);
  setChk("CheckBoxCopperFillInside", s.FrameFillT);
  setRadio("RadioGroupCorners", s.Rounded);
  auto* tabs = child<QListWidget>(this, "CheckListBoxTabs");
  tabs->item(0)->setCheckState(s.TabCenters ? Qt::Checked : Qt::Unchecked);
  tabs->item(1)->setCheckState(s.TabCorners ? Qt::Checked : Qt::Unchecked);
  // The tab fields come after the scoring boxes, whose rule can move the limits for tab length and
  // hole diameter. The stored values are then held to the limits in force: with both scoring boxes
  // just switched on, a stored diameter of 0.8 shows as 0.5.
  setSpin("ElFloatSpinEditTabLength", s.TabLength);
  setChk("CheckBoxTabHoles", s.TabHoles);
  setSpin("ElFloatSpinEditTabHoleDiameter", s.TabDia);
  setSpin("ElFloatSpinEditTabHoleSpacing", s.TabSpace);
  setSpin("ElFloatSpinEditTabHoleOffset", s.TabOffset);
  setChk("CheckBoxRemoveSldMskTabs", s.RemoveSldMskTabs);
  setSpin("ElFloatSpinEditCornerDrillSize", s.ToolingWid);
  // The corner array runs clockwise from NW: 0 is NW, 1 NE, 2 SE and 3 SW. The fiducial corners
  // below use the same order.
  setChk("CheckBoxDrillNW", s.ToolingCorners[0]);
  setChk("CheckBoxDrillNE", s.ToolingCorners[1]);
  setChk("CheckBoxDrillSE", s.ToolingCorners[2]);
  setChk("CheckBoxDrillSW", s.ToolingCorners[3]);
  setRadio("ElRadioGroupHoleRefX", s.ToolingRefX);
  setRadio("ElRadioGroupHoleRefY", s.ToolingRefY);
  setSpin("ElFloatSpinEditDrillPosX", s.ToolingOffsetX);
  setSpin("ElFloatSpinEditDrillPosY", s.ToolingOffsetY);
  setSpin("ElFloatSpinEditBreakOffDrillSize", s.BOHDia);
  setSpin("ElFloatSpinEditDrillSpacing", s.BOHSpacing);
  // Here the four entries are sides, not corners: left, top, right, bottom.
  setChk("CheckBoxBreakOffDrillsLeft", s.BOHCorners[0]);
  setChk("CheckBoxBreakOffDrillsTop", s.BOHCorners[1]);
  setChk("CheckBoxBreakOffDrillsRight", s.BOHCorners[2]);
  setChk("CheckBoxBreakOffDrillsBottom", s.BOHCorners[3]);
  setChk("CheckBoxFiducialTopSide", s.FidTop);
  setChk("CheckBoxFiducialBottomSide", s.FidBottom);
  setChk("CheckBoxAddFiducialToPasteMask", s.FidStencil);
  setSpin("ElFloatSpinEditFiducialSize", s.FidCuDia);
  setCombo("ComboBoxExFidCprShp", s.FidCuShape);
  setSpin("ElFloatSpinEditFidSldMskOpening", s.FidSmDia);
  setCombo("ComboBoxExFidSldMskShp", s.FidSmShape);
  setChk("CheckBoxFiducialNW", s.FidCorners[0]);
  setChk("CheckBoxFiducialNE", s.FidCorners[1]);
  setChk("CheckBoxFiducialSE", s.FidCorners[2]);
  setChk("CheckBoxFiducialSW", s.FidCorners[3]);
  setRadio("ElRadioGroupFidRefX", s.FidRefX);
  setRadio("ElRadioGroupFidRefY", s.FidRefY);
  setSpin("ElFloatSpinEditFiducialPosX", s.FidOffsetX);
  setSpin("ElFloatSpinEditFiducialPosY", s.FidOffsetY);
  setChk("CheckBoxBadMarksTopSide", s.BadTop);
  setChk("CheckBoxBadMarksBottomSide", s.BadBottom);
  setRadio("ElRadioGroupBadMarkStyle", s.BadStyle);
  setSpin("ElFloatSpinEditBadMarkDiameter", s.BadDia);
  setCombo("ComboBoxExBadMarkShape", s.BadShape);
  setRadio("ElRadioGroupPanelBadMark", s.BadPnlCorner);
  setSpin("ElFloatSpinEditPanelBadMarkDistanceFromCornerX", s.BadPnlOffsetX);
  setSpin("ElFloatSpinEditPanelBadMarkDistanceFromCornerY", s.BadPnlOffsetY);
  setRadio("ElRadioGroupBoardBadMark", s.BadCorner);
  setSpin("ElFloatSpinEditBoardBadMarkDistanceFromCornerX", s.BadOffsetX);
  setSpin("ElFloatSpinEditBoardBadMarkDistanceFromCornerY", s.BadOffsetY);
  setSpin("ElFloatSpinEditTextSize", s.TextHt);
  setCombo("ComboBoxTextRotation", s.TextRot);
  // Has no control in the dialog, so it is held in a member for Settings to hand back; otherwise
  // OK would replace the stored value.
  fFidCZDia = s.FidCZDia;
}

// The counterpart of FormShow: each field must be read from the control that FormShow fills from
// it. It reads only the controls and the two values kept from loading, so FormShow has to run
// first for fStoredTool and fFidCZDia to reflect the file.
TPanelSettings TdlgPanelSettings::Settings() const {
  const auto sp = [this](const char* n) { return child<QDoubleSpinBox>(this, n)->value(); };
  const auto ck = [this](const char* n) { return child<QCheckBox>(this, n)->isChecked(); };
  const auto cb = [this](const char* n) { return child<QComboBox>(this, n)->currentIndex(); };
  const auto rg = [this](const char* n) {
    return static_cast<RadioGroup*>(child<QGroupBox>(this, n))->ItemIndex();
  };
  TPanelSettings s;
  // A stored "Tool" the list cannot show (6, "Laser", written by the window) is kept as it is.
  s.Tool = ComboBoxRouteWidth->currentIndex() >= 0 ? ComboBoxRouteWidth->currentIndex()
                                                   : fStoredTool;
  s.Frame = sp("ElFloatSpinEditFrameN");
  s.FrameE = sp("ElFloatSpinEditFrameE");
  s.FrameS = sp("ElFloatSpinEditFrameS");
  s.FrameW = sp("ElFloatSpinEditFrameW");
  s.FrameSpaceX = sp("ElFloatSpinEditInstanceSpaceX");
  s.FrameSpaceY = sp("ElFloatSpinEditInstanceSpaceY");
  s.FrameScoreX = ck("CheckBoxScoringX");
  s.FrameScoreY = ck("CheckBoxScoringY");
  s.FrameFillB = ck("CheckBoxCopperFillOutside");
  s.FrameFillT = ck("CheckBoxCopperFillInside");
  s.Rounded = rg("RadioGroupCorners");
  auto* tabs = child<QListWidget>(this, "CheckListBoxTabs");
  s.TabCenters = tabs->item(0)->checkState() == Qt::Checked;
  s.TabCorners = tabs->item(1)->checkState() == Qt::Checked;
  s.TabLength = sp("ElFloatSpinEditTabLength");
  s.TabHoles = ck("CheckBoxTabHoles");
  s.TabDia = sp("ElFloatSpinEditTabHoleDiameter");
  s.TabSpace = sp("ElFloatSpinEditTabHoleSpacing");
  s.TabOffset = sp("ElFloatSpinEditTabHoleOffset");
  s.RemoveSldMskTabs = ck("CheckBoxRemoveSldMskTabs");
  // One diameter box serves both sizes, and FormShow fills it from ToolingWid.
  s.ToolingWid = s.ToolingHei = sp("ElFloatSpinEditCornerDrillSize");
  // Clockwise from NW, as FormShow reads it, so SE comes before SW although the dialog shows them
  // the other way round.
  s.ToolingCorners = {ck("CheckBoxDrillNW"), ck("CheckBoxDrillNE"), ck("CheckBoxDrillSE"),
                      ck("CheckBoxDrillSW")};
  s.ToolingRefX = rg("ElRadioGroupHoleRefX");
  s.ToolingRefY = rg("ElRadioGroupHoleRefY");
  s.ToolingOffsetX = sp("ElFloatSpinEditDrillPosX");
  s.ToolingOffsetY = sp("ElFloatSpinEditDrillPosY");
  s.BOHDia = sp("ElFloatSpinEditBreakOffDrillSize");
  s.BOHSpacing = sp("ElFloatSpinEditDrillSpacing");
  // Left, top, right, bottom, in step with the indexes used in FormShow.
  s.BOHCorners = {ck("CheckBoxBreakOffDrillsLeft"), ck("CheckBoxBreakOffDrillsTop"),
                  ck("CheckBoxBreakOffDrillsRight"), ck("CheckBoxBreakOffDrillsBottom")};
  s.FidTop = ck("CheckBoxFiducialTopSide");
  s.FidBottom = ck("CheckBoxFiducialBottomSide");
  s.FidStencil = ck("CheckBoxAddFiducialToPasteMask");
  s.FidCuDia = sp("ElFloatSpinEditFiducialSize");
  s.FidCuShape = cb("ComboBoxExFidCprShp");
  s.FidSmDia = sp("ElFloatSpinEditFidSldMskOpening");
  s.FidSmShape = cb("ComboBoxExFidSldMskShp");
  s.FidCZDia = fFidCZDia;  // no field here: the window's own value stays
  s.FidCorners = {ck("CheckBoxFiducialNW"), ck("CheckBoxFiducialNE"), ck("CheckBoxFiducialSE"),
                  ck("CheckBoxFiducialSW")};
  s.FidRefX = rg("ElRadioGroupFidRefX");
  s.FidRefY = rg("ElRadioGroupFidRefY");
  s.FidOffsetX = sp("ElFloatSpinEditFiducialPosX");
  s.FidOffsetY = sp("ElFloatSpinEditFiducialPosY");
  s.BadTop = ck("CheckBoxBadMarksTopSide");
  s.BadBottom = ck("CheckBoxBadMarksBottomSide");
  s.BadStyle = rg("ElRadioGroupBadMarkStyle");
  s.BadDia = sp("ElFloatSpinEditBadMarkDiameter");
  s.BadShape = cb("ComboBoxExBadMarkShape");
  s.BadPnlCorner = rg("ElRadioGroupPanelBadMark");
  s.BadPnlOffsetX = sp("ElFloatSpinEditPanelBadMarkDistanceFromCornerX");
  s.BadPnlOffsetY = sp("ElFloatSpinEditPanelBadMarkDistanceFromCornerY");
  s.BadCorner = rg("ElRadioGroupBoardBadMark");
  s.BadOffsetX = sp("ElFloatSpinEditBoardBadMarkDistanceFromCornerX");
  s.BadOffsetY = sp("ElFloatSpinEditBoardBadMarkDistanceFromCornerY");
  s.TextHt = sp("ElFloatSpinEditTextSize");
  s.TextRot = cb("ComboBoxTextRotation");
  return s;
}

// The title block switch and the start mode are written in either mode, as their controls stay
// usable in both.
void TdlgPanelSettings::writeSettings() {
  TIniFile ini(ConfigIniPath());
  ini.WriteBool("Main", "TitleBlockPanel", chkTitleBlock->isChecked());
  ini.WriteBool("Panel", "MRU", rbMRU->isChecked());
  // With "last time" chosen the fixed values are disabled and are not written, so those already in
  // the file stay as they are.
  if (rbMRU->isChecked()) return;
  Settings().Write(ini);
}

void TdlgPanelSettings::accept() {
  // Only OK writes. A Cancel that wrote too would replace the panel defaults already stored with
  // the edits the user just abandoned, and with them the stored values, which no longer exist
  // anywhere; so Cancel leaves the configuration file as it was.
  try {
    writeSettings();
  } catch (const std::exception& e) {
    ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    // Returning before QDialog::accept keeps the dialog open with the user's entries, so OK can be
    // tried again or the dialog cancelled.
    return;
  }
  QDialog::accept();
}

#include "moc_dlgPanelSettings.cpp"
