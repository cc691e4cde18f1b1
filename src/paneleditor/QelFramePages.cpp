// The frame-object pages of the panel editor: break-off tabs, fiducials, tooling and break-off
// holes, texts with bar codes and annotation fields, bad marks; and how a script's frame object
// is placed through them.

#include "paneleditor/QelPanelPages.h"

#include "board/QelData.h"
#include "board/QelFeText.h"
#include "panel/QelManipulations.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelPanelPagesUtil.h"
#include "paneleditor/QelRadioGroup.h"
#include "widgets/dlgAnnotField.h"
#include "geometry/QelLayers.h"
#include "platform/Clock.h"
#include "product/trnProduct.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"
#include "writers/QelBarCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The widget is made without a parent; the grid layout it is added to hands it to the page, which
// then owns it. The builders connect signals last, so setting the initial state here runs no
// handler.
QCheckBox* check(const char* name, const QString& caption, bool checked = false) {
  auto* c = new QCheckBox(caption);
  c->setObjectName(QLatin1String(name));
  c->setChecked(checked);
  return c;
}

QPushButton* push(const char* name, const QString& caption) {
  auto* b = new QPushButton(caption);
  b->setObjectName(QLatin1String(name));
  return b;
}

// Makes a box whose lower limit can move while the page is in use. Tag repeats that limit in
// millionths of a millimetre, so 0.4 mm is kept as 400000, and TabChange and FiducialChange
// compare typed values with it. Whoever moves the minimum must move Tag as well.
TDynMinSpinBox* dynBox(const char* name, double lo, double hi, double value) {
  auto* b = new TDynMinSpinBox(QLatin1String(name));
  // The decimals come before the range because Qt rounds the limits and the value to the number of
  // decimals in force.
  b->setDecimals(4);
  b->setRange(lo, hi);
  b->setValue(value);
  b->Tag = nm(lo);
  return b;
}

// Fills a list whose item positions carry the meaning: the shape lists are read back by index
// through copperShape and maskShape, so the order of the names must match those tables.
QComboBox* shapeList(const char* name, std::initializer_list<const char*> items) {
  auto* c = new QComboBox;
  c->setObjectName(QLatin1String(name));
  for (const char* i : items) c->addItem(QLatin1String(i));
  c->setCurrentIndex(0);
  return c;
}

// Turns the index of the copper shape list into a shape. An index outside 0 to 4, such as the -1
// of a list with nothing selected, gives ShRound.
TQelShapeEnum copperShape(int i) {
  static const TQelShapeEnum m[] = {ShRound, ShSquare, ShRect, ShDiamond, ShOctagon};
  return i >= 0 && i < 5 ? m[i] : ShRound;
}
// The mask list has no rectangle, so its indexes differ from the copper ones: index 2 is a diamond
// here but a rectangle in copperShape. The two tables can't be swapped.
TQelShapeEnum maskShape(int i) {
  static const TQelShapeEnum m[] = {ShRound, ShSquare, ShDiamond, ShOctagon};
  return i >= 0 && i < 4 ? m[i] : ShRound;
}

// The text layers of the text page, in the order offered.
const struct {
  // FillTextLayers looks this number up among the step's layers, and the chosen one ends up in the
  // Tag property of ComboTextLayer.
  int32_t id;
  // This is both the caption in the list and the key by which ComboTextLayerChange finds the
  // number again, so the names must stay distinct even when case is ignored.
  const char* name;
} kTextLayers[] = {{769, "Legend top"},    {768, "Solder mask top"},    {1280, "Copper top"},
                   {1281, "Copper bottom"}, {1024, "Solder mask bottom"}, {1025, "Legend bottom"}};

}  // namespace

// Makes a plain millimetre box with fixed limits and a step of 0.1. Values are rounded to the
// given decimals, so the text height limit of 1.7483 needs four; with two it would become 1.75.
QDoubleSpinBox* pageNumberBox(const char* name, double lo, double hi, double value, int decimals) {
  auto* b = new QDoubleSpinBox;
  b->setObjectName(QLatin1String(name));
  b->setDecimals(decimals);
  b->setSingleStep(0.1);
  b->setRange(lo, hi);
  b->setValue(value);
  return b;
}

// --- building -------------------------------------------------------------------------------------

void PanelEditorPages::buildTabsPage(QWidget* page) {
  auto* g = new QGridLayout(page);
  g->addWidget(new QLabel(QStringLiteral("Auto place")), 0, 0);
  CheckListBoxTabs = new QListWidget;
  CheckListBoxTabs->setObjectName(QStringLiteral("CheckListBoxTabs"));
  CheckListBoxTabs->setToolTip(QStringLiteral("Auto place tabs at route centers and corners"));
  CheckListBoxTabs->setFlow(QListView::LeftToRight);
  CheckListBoxTabs->setMaximumHeight(28);
  // The order is relied on elsewhere: TabChange and UncheckAutoTabs read item 0 as centers and
  // item 1 as corners.
  for (const char* t : {"Centers", "Corners"}) {
    auto* it = new QListWidgetItem(QLatin1String(t), CheckListBoxTabs);
    // Setting the check state is what makes an item checkable in Qt. It also raises itemChanged,
    // which is harmless here because the signal is connected further down.
    it->setCheckState(Qt::Unchecked);
  }
  g->addWidget(CheckListBoxTabs, 0, 1, 1, 2);
  auto* note = new QLabel(QStringLiteral("Tabs between boards are not\r\nsupported if to be delivered\r\n"
                                         "individually. Cutout tabs are OK."));
  note->setObjectName(QStringLiteral("LabelTabsIndividual"));
  note->hide();
  g->addWidget(note, 1, 0, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Tab length")), 2, 0);
  // The length limit starts at 0.4 mm, but TabChange replaces it as soon as corner tabs are
  // ticked, because then it depends on the route width.
  NumberBoxTabLength = dynBox("NumberBoxTabLength", 0.4, 50, 2.4);
  g->addWidget(NumberBoxTabLength, 2, 1);
  auto* holes = new QGroupBox(QStringLiteral("Mousebite holes"));
  auto* h = new QGridLayout(holes);
  CheckBoxTabHoles = check("CheckBoxTabHoles", QStringLiteral("Add mousebite holes"), true);
  h->addWidget(CheckBoxTabHoles, 0, 0, 1, 2);
  h->addWidget(new QLabel(QStringLiteral("Diameter")), 1, 0);
  NumberBoxTabHoleDiameter = dynBox("NumberBoxTabHoleDiameter", 0.25, 1.8, 0.5);
  h->addWidget(NumberBoxTabHoleDiameter, 1, 1);
  h->addWidget(new QLabel(QStringLiteral("Spacing")), 2, 0);
  NumberBoxTabHoleSpacing = pageNumberBox("NumberBoxTabHoleSpacing", 0.19, 10, 0.4);
  h->addWidget(NumberBoxTabHoleSpacing, 2, 1);
  h->addWidget(new QLabel(QStringLiteral("Offset")), 3, 0);
  // The limits of ±0.5 equal the default hole diameter of 0.5. TabChange resets them to plus and
  // minus the diameter whenever the diameter is edited.
  NumberBoxTabHoleOffset = pageNumberBox("NumberBoxTabHoleOffset", -0.5, 0.5, 0);
  h->addWidget(NumberBoxTabHoleOffset, 3, 1);
  g->addWidget(holes, 3, 0, 1, 3);
  CheckBoxRemoveSldMskTabs = check("CheckBoxRemoveSldMskTabs", QStringLiteral("Remove soldermask"));
  g->addWidget(CheckBoxRemoveSldMskTabs, 4, 0, 1, 3);
  ButtonPlaceTabs = toolButton("ButtonPlaceTabs", QStringLiteral("Place"), 2);
  ButtonRemoveTabs = toolButton("ButtonRemoveTabs", QStringLiteral("Remove"), 2);
  ButtonRemoveAllTabs = push("ButtonRemoveAllTabs", QStringLiteral("Clear all"));
  g->addWidget(ButtonPlaceTabs, 5, 0);
  g->addWidget(ButtonRemoveTabs, 5, 1);
  g->addWidget(ButtonRemoveAllTabs, 5, 2);

  // Tabs react at once: a tick in this list runs TabChange, which places them, whereas fiducials
  // and holes wait for their Place buttons.
  connect(CheckListBoxTabs, &QListWidget::itemChanged, this,
          [this] { guardedCall([&] { TabChange(CheckListBoxTabs); }); });
  // The casts give the list one pointer type, since two of the boxes are of the derived class.
  // Each box passes itself as the sender, because TabChange decides by the sender what to
  // recompute.
  for (QDoubleSpinBox* b : {static_cast<QDoubleSpinBox*>(NumberBoxTabLength),
                            static_cast<QDoubleSpinBox*>(NumberBoxTabHoleDiameter), NumberBoxTabHoleSpacing,
                            NumberBoxTabHoleOffset})
    connect(b, &QDoubleSpinBox::valueChanged, this, [this, b] { guardedCall([&] { TabChange(b); }); });
  // The clicked signal is raised by the user and not by setChecked, so code can change these boxes
  // without touching the tabs.
  for (QCheckBox* c : {CheckBoxTabHoles, CheckBoxRemoveSldMskTabs})
    connect(c, &QCheckBox::clicked, this, [this, c] { guardedCall([&] { TabChange(c); }); });
  connect(ButtonRemoveTabs, &QToolButton::clicked, this, [this] { ButtonRemoveClick(ButtonRemoveTabs); });
  connect(ButtonRemoveAllTabs, &QPushButton::clicked, this, [this] { guardedCall([&] { ButtonRemoveAllTabsClick(); }); });
}

void PanelEditorPages::buildFiducialPage(QWidget* page) {
  auto* g = new QGridLayout(page);
  auto* corners = new QGroupBox(QStringLiteral("Locations (corners)\r\nrelative to:"));
  auto* c = new QGridLayout(corners);
  CheckBoxFiducialNW = check("CheckBoxFiducialNW", QStringLiteral("NW"));
  CheckBoxFiducialNE = check("CheckBoxFiducialNE", QStringLiteral("NE"));
  CheckBoxFiducialSW = check("CheckBoxFiducialSW", QStringLiteral("SW"));
  CheckBoxFiducialSE = check("CheckBoxFiducialSE", QStringLiteral("SE"));
  c->addWidget(CheckBoxFiducialNW, 0, 0), c->addWidget(CheckBoxFiducialNE, 0, 1);
  c->addWidget(CheckBoxFiducialSW, 1, 0), c->addWidget(CheckBoxFiducialSE, 1, 1);
  ElRadioGroupFidLocRelTo = new TQelRadioGroup(QStringLiteral("ElRadioGroupFidLocRelTo"), QString(),
                                               {QStringLiteral("Panel"), QStringLiteral("Boards")}, 2);
  ElRadioGroupFidLocRelTo->SetItemIndex(0);
  c->addWidget(ElRadioGroupFidLocRelTo, 2, 0, 1, 2);
  g->addWidget(corners, 0, 0, 1, 3);
  ElRadioGroupFidRefX = new TQelRadioGroup(QStringLiteral("ElRadioGroupFidRefX"), QStringLiteral("X dist. from:"),
                                           {QStringLiteral("Corner"), QStringLiteral("Center")}, 2);
  ElRadioGroupFidRefY = new TQelRadioGroup(QStringLiteral("ElRadioGroupFidRefY"), QStringLiteral("Y dist. from:"),
                                           {QStringLiteral("Corner"), QStringLiteral("Center")}, 2);
  ElRadioGroupFidRefX->SetItemIndex(0), ElRadioGroupFidRefY->SetItemIndex(0);
  // The position boxes have no handler that places anything; their values are read when Place is
  // pressed.
  NumberBoxFiducialPosX = pageNumberBox("NumberBoxFiducialPosX", 0, 1000, 15);
  NumberBoxFiducialPosY = pageNumberBox("NumberBoxFiducialPosY", 0, 1000, 5);
  g->addWidget(ElRadioGroupFidRefX, 1, 0, 1, 2), g->addWidget(NumberBoxFiducialPosX, 1, 2);
  g->addWidget(ElRadioGroupFidRefY, 2, 0, 1, 2), g->addWidget(NumberBoxFiducialPosY, 2, 2);
  auto* swap = push("BitBtnFidInterchangeXYPos", QStringLiteral("X↔Y"));
  swap->setToolTip(QStringLiteral("Interchange x and y coordinate"));
  g->addWidget(swap, 3, 2);
  g->addWidget(new QLabel(QStringLiteral("Size")), 4, 1), g->addWidget(new QLabel(QStringLiteral("Shape")), 4, 2);
  g->addWidget(new QLabel(QStringLiteral("Copper")), 5, 0);
  NumberBoxFiducialSize = pageNumberBox("NumberBoxFiducialSize", 0.1, 30, 1.0, 4);
  ComboBoxExFidCprShp = shapeList("ComboBoxExFidCprShp", {"Round", "Square", "Rectangle", "Diamond", "Octagon"});
  g->addWidget(NumberBoxFiducialSize, 5, 1), g->addWidget(ComboBoxExFidCprShp, 5, 2);
  g->addWidget(new QLabel(QStringLiteral("Soldermask")), 6, 0);
  NumberBoxFidSldMskOpening = dynBox("NumberBoxFidSldMskOpening", 0.1, 30, 2.0);
  ComboBoxExFidSldMskShp = shapeList("ComboBoxExFidSldMskShp", {"Round", "Square", "Diamond", "Octagon"});
  g->addWidget(NumberBoxFidSldMskOpening, 6, 1), g->addWidget(ComboBoxExFidSldMskShp, 6, 2);
  g->addWidget(new QLabel(QStringLiteral("Clear zone")), 7, 0);
  // The limit of 2.6 is what FiducialChange works out for the defaults: an opening of 2.0 plus 0.6
  // is 2.6, which exceeds 1.0 times the square root of 2 plus 1, about 2.41.
  NumberBoxFidClearZone = dynBox("NumberBoxFidClearZone", 2.6, 31, 2.6);
  g->addWidget(NumberBoxFidClearZone, 7, 1);
  // Both dynamic minima start at 0.03 mm.
  NumberBoxFidSldMskOpening->Tag = NumberBoxFidClearZone->Tag = 30000;
  CheckBoxFiducialTopSide = check("CheckBoxFiducialTopSide", QStringLiteral("Top side"));
  CheckBoxFiducialBottomSide = check("CheckBoxFiducialBottomSide", QStringLiteral("Bottom side"));
  CheckBoxAddFiducialToPasteMask = check("CheckBoxAddFiducialToPasteMask", QStringLiteral("Add to paste mask(s)"));
  g->addWidget(CheckBoxFiducialTopSide, 8, 0), g->addWidget(CheckBoxFiducialBottomSide, 8, 1);
  g->addWidget(CheckBoxAddFiducialToPasteMask, 9, 0, 1, 3);
  ButtonPlaceFiducial = push("ButtonPlaceFiducial", QStringLiteral("Place"));
  ButtonRemoveFiducial = toolButton("ButtonRemoveFiducial", QStringLiteral("Remove"), 2);
  ButtonRemoveAllFiducial = push("ButtonRemoveAllFiducial", QStringLiteral("Clear all"));
  g->addWidget(ButtonPlaceFiducial, 10, 0), g->addWidget(ButtonRemoveFiducial, 10, 1);
  g->addWidget(ButtonRemoveAllFiducial, 10, 2);

  // Ticking a corner or side just updates which controls are available. Nothing is placed until
  // ButtonPlaceFiducial sends itself to FiducialChange.
  for (QCheckBox* c2 : {CheckBoxFiducialNW, CheckBoxFiducialNE, CheckBoxFiducialSW, CheckBoxFiducialSE,
                        CheckBoxFiducialTopSide, CheckBoxFiducialBottomSide, CheckBoxAddFiducialToPasteMask})
    connect(c2, &QCheckBox::clicked, this, [this] { RefreshComponentsStatus(); });
  for (TQelRadioGroup* r : {ElRadioGroupFidLocRelTo, ElRadioGroupFidRefX, ElRadioGroupFidRefY})
    connect(r, &TQelRadioGroup::Click, this, [this] { ElRadioGroupFidLocRelToClick(); });
  // These three sizes limit one another, so a change to one goes through FiducialChange, which
  // works out the lower limits of the others.
  for (QDoubleSpinBox* b : {NumberBoxFiducialSize, static_cast<QDoubleSpinBox*>(NumberBoxFidSldMskOpening),
                            static_cast<QDoubleSpinBox*>(NumberBoxFidClearZone)})
    connect(b, &QDoubleSpinBox::valueChanged, this, [this, b] { guardedCall([&] { FiducialChange(b); }); });
  connect(ButtonPlaceFiducial, &QPushButton::clicked, this,
          [this] { guardedCall([&] { FiducialChange(ButtonPlaceFiducial); }); });
  // X is kept aside first because the next line overwrites it: 15 and 5 become 5 and 15. Both
  // boxes have the same range, so the swap loses nothing to clamping.
  connect(swap, &QPushButton::clicked, this, [this] {
    const double x = NumberBoxFiducialPosX->value();
    NumberBoxFiducialPosX->setValue(NumberBoxFiducialPosY->value());
    NumberBoxFiducialPosY->setValue(x);
  });
  connect(ButtonRemoveFiducial, &QToolButton::clicked, this, [this] { ButtonRemoveClick(ButtonRemoveFiducial); });
  connect(ButtonRemoveAllFiducial, &QPushButton::clicked, this,
          [this] { guardedCall([&] { ButtonRemoveAllFiducialClick(); }); });
}

void PanelEditorPages::buildHolesPage(QWidget* page) {
  auto* g = new QGridLayout(page);
  auto* tooling = new QGroupBox(QStringLiteral("Tooling holes"));
  auto* t = new QGridLayout(tooling);
  RadioButtonHoles = new QRadioButton(QStringLiteral("Holes"));
  RadioButtonHoles->setObjectName(QStringLiteral("RadioButtonHoles"));
  RadioButtonSlots = new QRadioButton(QStringLiteral("Slots"));
  RadioButtonSlots->setObjectName(QStringLiteral("RadioButtonSlots"));
  RadioButtonHoles->setChecked(true);
  t->addWidget(RadioButtonHoles, 0, 0), t->addWidget(RadioButtonSlots, 0, 1);
  LabelCornerDrillWidth = new QLabel(QStringLiteral("Diameter:"));
  // The upper limit of 6.3 holds for round holes. RadioButtonHolesClick raises it to the height
  // box's maximum of 200 when slots are chosen.
  NumberBoxCornerDrillWidth = pageNumberBox("NumberBoxCornerDrillWidth", 0.1, 6.3, 3.0);
  LabelCornerDrillHeight = new QLabel(QStringLiteral("H:"));
  NumberBoxCornerDrillHeight = pageNumberBox("NumberBoxCornerDrillHeight", 0.1, 200, 3.0);
  t->addWidget(LabelCornerDrillWidth, 1, 0), t->addWidget(NumberBoxCornerDrillWidth, 1, 1);
  t->addWidget(LabelCornerDrillHeight, 1, 2), t->addWidget(NumberBoxCornerDrillHeight, 1, 3);
  // The page starts with round holes, which have a single size. The hidden height box still
  // follows the diameter, so it holds a sensible value when the user switches to slots.
  LabelCornerDrillHeight->hide(), NumberBoxCornerDrillHeight->hide();
  t->addWidget(new QLabel(QStringLiteral("Locations (corners)")), 2, 0, 1, 4);
  CheckBoxDrillNW = check("CheckBoxDrillNW", QStringLiteral("NW"));
  CheckBoxDrillNE = check("CheckBoxDrillNE", QStringLiteral("NE"));
  CheckBoxDrillSW = check("CheckBoxDrillSW", QStringLiteral("SW"));
  CheckBoxDrillSE = check("CheckBoxDrillSE", QStringLiteral("SE"));
  t->addWidget(CheckBoxDrillNW, 3, 0), t->addWidget(CheckBoxDrillNE, 3, 1);
  t->addWidget(CheckBoxDrillSW, 4, 0), t->addWidget(CheckBoxDrillSE, 4, 1);
  ElRadioGroupHoleRefX = new TQelRadioGroup(QStringLiteral("ElRadioGroupHoleRefX"), QStringLiteral("X dist. from:"),
                                            {QStringLiteral("Corner"), QStringLiteral("Center")}, 2);
  ElRadioGroupHoleRefY = new TQelRadioGroup(QStringLiteral("ElRadioGroupHoleRefY"), QStringLiteral("Y dist. from:"),
                                            {QStringLiteral("Corner"), QStringLiteral("Center")}, 2);
  ElRadioGroupHoleRefX->SetItemIndex(0), ElRadioGroupHoleRefY->SetItemIndex(0);
  NumberBoxDrillPosX = pageNumberBox("NumberBoxDrillPosX", 0, 1000, 5);
  NumberBoxDrillPosY = pageNumberBox("NumberBoxDrillPosY", 0, 1000, 5);
  t->addWidget(ElRadioGroupHoleRefX, 5, 0, 1, 3), t->addWidget(NumberBoxDrillPosX, 5, 3);
  t->addWidget(ElRadioGroupHoleRefY, 6, 0, 1, 3), t->addWidget(NumberBoxDrillPosY, 6, 3);
  g->addWidget(tooling, 0, 0, 1, 3);
  auto* breakOff = new QGroupBox(QStringLiteral("Break-off holes"));
  auto* b = new QGridLayout(breakOff);
  CheckBoxBreakOffDrillsTop = check("CheckBoxBreakOffDrillsTop", QStringLiteral("Top"));
  CheckBoxBreakOffDrillsLeft = check("CheckBoxBreakOffDrillsLeft", QStringLiteral("Left"));
  CheckBoxBreakOffDrillsBottom = check("CheckBoxBreakOffDrillsBottom", QStringLiteral("Bottom"));
  CheckBoxBreakOffDrillsRight = check("CheckBoxBreakOffDrillsRight", QStringLiteral("Right"));
  b->addWidget(CheckBoxBreakOffDrillsTop, 0, 0), b->addWidget(CheckBoxBreakOffDrillsLeft, 0, 1);
  b->addWidget(CheckBoxBreakOffDrillsBottom, 1, 0), b->addWidget(CheckBoxBreakOffDrillsRight, 1, 1);
  b->addWidget(new QLabel(QStringLiteral("Diameter")), 2, 0);
  NumberBoxBreakOffDrillSize = pageNumberBox("NumberBoxBreakOffDrillSize", 0.1, 6.3, 0.5);
  b->addWidget(NumberBoxBreakOffDrillSize, 2, 1);
  b->addWidget(new QLabel(QStringLiteral("Hole spacing")), 3, 0);
  NumberBoxDrillSpacing = pageNumberBox("NumberBoxDrillSpacing", 0.3, 6.3, 0.4);
  b->addWidget(NumberBoxDrillSpacing, 3, 1);
  g->addWidget(breakOff, 1, 0, 1, 3);
  ButtonPlaceDrill = push("ButtonPlaceDrill", QStringLiteral("Place"));
  ButtonRemoveDrill = toolButton("ButtonRemoveDrill", QStringLiteral("Remove"), 2);
  ButtonRemoveAllHoles = push("ButtonRemoveAllHoles", QStringLiteral("Clear all"));
  g->addWidget(ButtonPlaceDrill, 2, 0), g->addWidget(ButtonRemoveDrill, 2, 1), g->addWidget(ButtonRemoveAllHoles, 2, 2);

  for (QCheckBox* c : {CheckBoxDrillNW, CheckBoxDrillNE, CheckBoxDrillSW, CheckBoxDrillSE, CheckBoxBreakOffDrillsTop,
                       CheckBoxBreakOffDrillsLeft, CheckBoxBreakOffDrillsBottom, CheckBoxBreakOffDrillsRight})
    connect(c, &QCheckBox::clicked, this, [this] { RefreshComponentsStatus(); });
  for (TQelRadioGroup* r : {ElRadioGroupHoleRefX, ElRadioGroupHoleRefY})
    connect(r, &TQelRadioGroup::Click, this, [this] { ElRadioGroupFidLocRelToClick(); });
  // These signals come from user clicks alone. Code that selects a button with setChecked has to
  // call RadioButtonHolesClick itself, as ApplyScriptToolingHoles does.
  for (QRadioButton* r : {RadioButtonHoles, RadioButtonSlots})
    connect(r, &QRadioButton::clicked, this, [this] { RadioButtonHolesClick(); });
  // The box hands itself over as sender so that, when a slot gets too large both ways, the size
  // just edited is kept and the other one gives way.
  for (QDoubleSpinBox* s : {NumberBoxCornerDrillWidth, NumberBoxCornerDrillHeight})
    connect(s, &QDoubleSpinBox::valueChanged, this, [this, s] { NumberBoxCornerDrillSizeChange(s); });
  connect(ButtonPlaceDrill, &QPushButton::clicked, this, [this] { guardedCall([&] { DrillChange(); }); });
  connect(ButtonRemoveDrill, &QToolButton::clicked, this, [this] { ButtonRemoveClick(ButtonRemoveDrill); });
  connect(ButtonRemoveAllHoles, &QPushButton::clicked, this, [this] { guardedCall([&] { ButtonRemoveAllHolesClick(); }); });
}

void PanelEditorPages::buildTextPage(QWidget* page) {
  auto* g = new QGridLayout(page);
  g->addWidget(new QLabel(QStringLiteral("Target\r\nlayer")), 0, 0);
  ComboTextLayer = new QComboBox;
  ComboTextLayer->setObjectName(QStringLiteral("ComboTextLayer"));
  g->addWidget(ComboTextLayer, 0, 1, 1, 2);
  EditText = new QLineEdit;
  EditText->setObjectName(QStringLiteral("EditText"));
  g->addWidget(EditText, 1, 0, 1, 3);
  auto* plain = new QGroupBox(QStringLiteral("Plain text"));
  auto* p = new QGridLayout(plain);
  p->addWidget(new QLabel(QStringLiteral("Font height")), 0, 0);
  NumberBoxTextSize = pageNumberBox("NumberBoxTextSize", 1.7483, 10, 3.0, 4);
  p->addWidget(NumberBoxTextSize, 0, 1);
  p->addWidget(new QLabel(QStringLiteral("Rotation")), 1, 0);
  ComboBoxTextRotation = shapeList("ComboBoxTextRotation", {"0°", "90°", "180°", "270°"});
  ComboBoxTextRotation->setItemText(1, QStringLiteral("90°"));
  // The captions are set again from wide strings, because shapeList reads its texts as Latin-1,
  // one character per byte, and a degree sign stored as UTF-8 takes two bytes. Item i stands for i
  // times 90 degrees.
  for (int i = 0; i < 4; ++i) ComboBoxTextRotation->setItemText(i, QString::number(i * 90) + QStringLiteral("°"));
  p->addWidget(ComboBoxTextRotation, 1, 1);
  ButtonPlaceText = toolButton("ButtonPlaceText", QStringLiteral("Place"), 1);
  ButtonRemoveTexts = toolButton("ButtonRemoveTexts", QStringLiteral("Remove"), 1);
  p->addWidget(ButtonPlaceText, 2, 0), p->addWidget(ButtonRemoveTexts, 2, 1);
  g->addWidget(plain, 2, 0, 1, 3);
  auto* bar = new QGroupBox(QStringLiteral("Bar code"));
  auto* b = new QGridLayout(bar);
  RadioButtonCode128B = new QRadioButton(QStringLiteral("Code128-B"));
  RadioButtonCode128B->setObjectName(QStringLiteral("RadioButtonCode128B"));
  RadioButtonDatamatrix = new QRadioButton(QStringLiteral("Data Matrix"));
  RadioButtonDatamatrix->setObjectName(QStringLiteral("RadioButtonDatamatrix"));
  RadioButtonCode128B->setChecked(true);
  CheckBoxBarCodeVertical = check("CheckBoxBarCodeVertical", QStringLiteral("Vertical orientation"));
  ButtonPlaceBarCode = toolButton("ButtonPlaceBarCode", QStringLiteral("Place"), 2);
  ButtonRemoveBarCode = push("ButtonRemoveBarCode", QStringLiteral("Clear all"));
  b->addWidget(RadioButtonCode128B, 0, 0), b->addWidget(RadioButtonDatamatrix, 0, 1);
  b->addWidget(CheckBoxBarCodeVertical, 1, 0, 1, 2);
  b->addWidget(ButtonPlaceBarCode, 2, 0), b->addWidget(ButtonRemoveBarCode, 2, 1);
  g->addWidget(bar, 3, 0, 1, 3);
  auto* annot = new QGroupBox(QStringLiteral("Annotation Field "));
  auto* a = new QGridLayout(annot);
  a->addWidget(new QLabel(QStringLiteral("Placement method")), 0, 0, 1, 2);
  rbDrawn = new QRadioButton(QStringLiteral("Draw"));
  rbDrawn->setObjectName(QStringLiteral("rbDrawn"));
  rbMarkSize = new QRadioButton(QStringLiteral("Mark size"));
  rbMarkSize->setObjectName(QStringLiteral("rbMarkSize"));
  rbDrawn->setChecked(true);
  btnAnnotFld = push("btnAnnotFld", QStringLiteral("Define"));
  // It matches the initial choice of Draw, which needs no predefined size. rbDrawnClick enables
  // the button when Mark size is chosen.
  btnAnnotFld->setEnabled(false);
  ButtonPlaceAnnotation = toolButton("ButtonPlaceAnnotation", QStringLiteral("Place"), 3);
  ButtonRemoveAnnotation = toolButton("ButtonRemoveAnnotation", QStringLiteral("Remove"), 3);
  a->addWidget(rbDrawn, 1, 0), a->addWidget(rbMarkSize, 1, 1), a->addWidget(btnAnnotFld, 1, 2);
  a->addWidget(ButtonPlaceAnnotation, 2, 0), a->addWidget(ButtonRemoveAnnotation, 2, 1);
  g->addWidget(annot, 4, 0, 1, 3);

  // The activated signal follows a user's pick and not a change made by code, so FillTextLayers
  // has to set the layer number itself.
  connect(ComboTextLayer, &QComboBox::activated, this, [this] { ComboTextLayerChange(); });
  connect(EditText, &QLineEdit::textChanged, this, [this] { RefreshComponentsStatus(); });
  connect(CheckBoxBarCodeVertical, &QCheckBox::clicked, this, [this] { RefreshComponentsStatus(); });
  for (QRadioButton* r : {RadioButtonCode128B, RadioButtonDatamatrix})
    connect(r, &QRadioButton::clicked, this, [this] { RadioButtonCode128BClick(); });
  for (QRadioButton* r : {rbDrawn, rbMarkSize})
    connect(r, &QRadioButton::clicked, this, [this] { rbDrawnClick(); });
  connect(btnAnnotFld, &QPushButton::clicked, this, [this] { guardedCall([&] { DefineAnnotField(); }); });
  // These five buttons don't act on the panel when pressed. ButtonPlaceTextClick just makes sure
  // that no more than one of them stays down.
  for (QToolButton* t : {ButtonPlaceText, ButtonRemoveTexts, ButtonPlaceBarCode, ButtonPlaceAnnotation,
                         ButtonRemoveAnnotation})
    connect(t, &QToolButton::clicked, this, [this, t] { ButtonPlaceTextClick(t); });
  connect(ButtonRemoveBarCode, &QPushButton::clicked, this, [this] { guardedCall([&] { ButtonRemoveBarCodeClick(); }); });
}

void PanelEditorPages::buildBadMarkPage(QWidget* page) {
  auto* g = new QGridLayout(page);
  g->addWidget(new QLabel(QStringLiteral("Side:")), 0, 0);
  CheckBoxBadMarksTopSide = check("CheckBoxBadMarksTopSide", QStringLiteral("Top"));
  CheckBoxBadMarksBottomSide = check("CheckBoxBadMarksBottomSide", QStringLiteral("Bottom"));
  g->addWidget(CheckBoxBadMarksTopSide, 0, 1), g->addWidget(CheckBoxBadMarksBottomSide, 0, 2);
  ElRadioGroupBadMarkStyle = new TQelRadioGroup(QStringLiteral("ElRadioGroupBadMarkStyle"), QStringLiteral("Style:"),
                                                {QStringLiteral("Copper"), QStringLiteral("Notation")}, 2);
  // An index of -1 leaves the style unselected. ButtonPlaceBadMarkClick tests for index 1, so it
  // would take an unselected style as copper.
  ElRadioGroupBadMarkStyle->SetItemIndex(-1);
  g->addWidget(ElRadioGroupBadMarkStyle, 1, 0, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Shape")), 2, 0);
  ComboBoxExBadMarkShape = shapeList("ComboBoxExBadMarkShape", {"Circle", "Square"});
  g->addWidget(ComboBoxExBadMarkShape, 2, 1);
  g->addWidget(new QLabel(QStringLiteral("Size")), 3, 0);
  NumberBoxBadMarkDiameter = pageNumberBox("NumberBoxBadMarkDiameter", 0.1, 6.3, 3.0);
  g->addWidget(NumberBoxBadMarkDiameter, 3, 1);
  // The order is a contract: the index of the chosen caption goes to PlaceBadMarks as the corner
  // number, 0 for top left up to 3 for bottom right. Scripts use the same numbers.
  const QStringList corners{QStringLiteral("top left"), QStringLiteral("bot. left"), QStringLiteral("top right"),
                            QStringLiteral("bot. right")};
  CheckBoxMarksPerBoard = check("CheckBoxMarksPerBoard", QStringLiteral("Marks per board"), true);
  g->addWidget(CheckBoxMarksPerBoard, 4, 0, 1, 3);
  ElRadioGroupBoardBadMark = new TQelRadioGroup(QStringLiteral("ElRadioGroupBoardBadMark"),
                                                QStringLiteral("Distance from board corners"), corners, 2);
  ElRadioGroupBoardBadMark->SetItemIndex(-1);
  g->addWidget(ElRadioGroupBoardBadMark, 5, 0, 1, 3);
  // Distances from a board corner may be negative, which lets a mark lie on either side of the
  // corner. The panel distances further down start at 0.
  NumberBoxBoardBadMarkDistanceFromCornerX = pageNumberBox("NumberBoxBoardBadMarkDistanceFromCornerX", -1000, 1000, 0);
  NumberBoxBoardBadMarkDistanceFromCornerY = pageNumberBox("NumberBoxBoardBadMarkDistanceFromCornerY", -1000, 1000, 0);
  g->addWidget(new QLabel(QStringLiteral("X")), 6, 0), g->addWidget(NumberBoxBoardBadMarkDistanceFromCornerX, 6, 1);
  g->addWidget(new QLabel(QStringLiteral("Y")), 7, 0), g->addWidget(NumberBoxBoardBadMarkDistanceFromCornerY, 7, 1);
  CheckBoxMarkforPanel = check("CheckBoxMarkforPanel", QStringLiteral("Mark for panel"), true);
  g->addWidget(CheckBoxMarkforPanel, 8, 0, 1, 3);
  ElRadioGroupPanelBadMark = new TQelRadioGroup(QStringLiteral("ElRadioGroupPanelBadMark"),
                                                QStringLiteral("Distance from panel corner"), corners, 2);
  ElRadioGroupPanelBadMark->SetItemIndex(-1);
  g->addWidget(ElRadioGroupPanelBadMark, 9, 0, 1, 3);
  NumberBoxPanelBadMarkDistanceFromCornerX = pageNumberBox("NumberBoxPanelBadMarkDistanceFromCornerX", 0, 1000, 5);
  NumberBoxPanelBadMarkDistanceFromCornerY = pageNumberBox("NumberBoxPanelBadMarkDistanceFromCornerY", 0, 1000, 15);
  g->addWidget(new QLabel(QStringLiteral("X")), 10, 0), g->addWidget(NumberBoxPanelBadMarkDistanceFromCornerX, 10, 1);
  g->addWidget(new QLabel(QStringLiteral("Y")), 11, 0), g->addWidget(NumberBoxPanelBadMarkDistanceFromCornerY, 11, 1);
  ButtonPlaceBadMark = push("ButtonPlaceBadMark", QStringLiteral("Place"));
  ButtonRemoveBadMark = push("ButtonRemoveBadMark", QStringLiteral("Clear all"));
  g->addWidget(ButtonPlaceBadMark, 12, 0), g->addWidget(ButtonRemoveBadMark, 12, 1);
  // Ticks and corner choices update the controls and leave the existing marks alone; the whole set
  // is replaced when Place is pressed.
  for (QCheckBox* c : {CheckBoxBadMarksTopSide, CheckBoxBadMarksBottomSide, CheckBoxMarksPerBoard, CheckBoxMarkforPanel})
    connect(c, &QCheckBox::clicked, this, [this] { RefreshComponentsStatus(); });
  for (TQelRadioGroup* r : {ElRadioGroupBadMarkStyle, ElRadioGroupBoardBadMark, ElRadioGroupPanelBadMark})
    connect(r, &TQelRadioGroup::Click, this, [this] { RefreshComponentsStatus(); });
  connect(ButtonPlaceBadMark, &QPushButton::clicked, this, [this] { guardedCall([&] { ButtonPlaceBadMarkClick(); }); });
  connect(ButtonRemoveBadMark, &QPushButton::clicked, this, [this] { guardedCall([&] { ButtonRemoveBadMarkClick(); }); });
}

// --- tabs -----------------------------------------------------------------------------------------

void PanelEditorPages::TabChange(const QObject* Sender) {
  // The sender decides the work. A changed size reshapes the tabs that are there, another control
  // places them anew, and a null sender just refreshes limits and display. The limits are brought
  // up to date before the values are read for the panel.
  WaitCursor wait;
  // A length still below the limit in Tag, as can occur while a number is being typed, is ignored,
  // so the tabs are not reshaped to it.
  if (Sender == NumberBoxTabLength && NumberBoxTabLength->Tag > nm(NumberBoxTabLength->value())) return;
  const bool corners = CheckListBoxTabs->item(1)->checkState() == Qt::Checked;
  double minimum = 0.399999999999;
  if (corners) {
    // With corner tabs the limit is the route width times the square root of 2, less the width
    // itself. A width of 2 mm gives 2.828 - 2 = 0.828 mm. It replaces the limit of 0.4 and may be
    // lower: 0.8 mm gives about 0.33.
    const double rw = fForm.GetRouteWidthMM();
    minimum = 2 * std::sqrt(rw * rw / 2) - rw;
  }
  {
    // A higher minimum can push the value up and raise valueChanged, which would enter this method
    // again halfway through. The block ends with the braces, so later edits are noticed.
    const QSignalBlocker block(NumberBoxTabLength);
    NumberBoxTabLength->setMinimum(minimum);
    NumberBoxTabLength->Tag = nm(minimum);
  }
  // Steps get finer near the limit: with a minimum of 0.4, a length of 0.45 moves by 0.01 and one
  // of 2.4 by 0.1.
  NumberBoxTabLength->setSingleStep(NumberBoxTabLength->value() - minimum < 0.1 ? 0.01 : 0.1);
  const bool holes = CheckBoxTabHoles->isChecked();
  {
    const QSignalBlocker block(NumberBoxTabHoleDiameter);
    if (holes) {
      NumberBoxTabHoleDiameter->setMinimum(0.249999999999);
      // Ticking the holes again brings back the diameter remembered when they were switched off.
      // For other senders the current diameter stands.
      if (Sender == CheckBoxTabHoles) NumberBoxTabHoleDiameter->setValue(fTabHoleDiaTag / 1e6);
    } else if (NumberBoxTabHoleDiameter->value() > 0) {
      // The minimum has to drop to 0 first, otherwise the box would clamp the 0 set below to 0.25.
      // The diameter is saved before that 0 replaces it.
      NumberBoxTabHoleDiameter->setMinimum(0);
      fTabHoleDiaTag = nm(NumberBoxTabHoleDiameter->value());
      NumberBoxTabHoleDiameter->setValue(0);
    }
  }
  for (QWidget* w : {static_cast<QWidget*>(NumberBoxTabHoleDiameter), static_cast<QWidget*>(NumberBoxTabHoleSpacing),
                     static_cast<QWidget*>(NumberBoxTabHoleOffset)})
    w->setEnabled(holes);
  if (Sender == NumberBoxTabHoleDiameter) {
    // The offset may go up to one diameter either way, so 0.8 mm gives -0.8 to 0.8. A smaller
    // diameter can clamp the offset, and the block keeps that from starting another TabChange.
    const QSignalBlocker block(NumberBoxTabHoleOffset);
    const double d = NumberBoxTabHoleDiameter->value();
    NumberBoxTabHoleOffset->setRange(-d, d);
  }
  const int32_t len = nm(NumberBoxTabLength->value());
  // A diameter of 0 is how the panel code is told that the tabs have no holes.
  const int32_t dia = holes ? nm(NumberBoxTabHoleDiameter->value()) : 0;
  const int32_t space = nm(NumberBoxTabHoleSpacing->value());
  const int32_t off = nm(NumberBoxTabHoleOffset->value());
  // For a step that is not a panel, the method stops at adjusting the controls and the display; no
  // tabs are touched.
  if (isPanel()) {
    // These senders alter the form of the tabs and not their places, so they lead to SetTabShapes
    // and leave the auto placement alone.
    const bool shapeChange = Sender == NumberBoxTabLength || Sender == NumberBoxTabHoleDiameter ||
                             Sender == NumberBoxTabHoleSpacing || Sender == NumberBoxTabHoleOffset ||
                             Sender == CheckBoxTabHoles;
    // Unticking the mask option needs its own path: the tabs stay where they are and just lose
    // their mask openings, so AutoPlaceTabs is skipped.
    const bool smOff = Sender == CheckBoxRemoveSldMskTabs && !CheckBoxRemoveSldMskTabs->isChecked();
    if (shapeChange) {
      manip().SetTabShapes(len, dia, space, off, 0, 0);
    } else if (!smOff && Sender) {
      manip().AutoPlaceTabs(len, dia, space, off, CheckListBoxTabs->item(0)->checkState() == Qt::Checked, corners,
                            CheckBoxRemoveSldMskTabs->isChecked());
    }
    if (smOff) manip().RemoveSolderMaskOpeningsFromTabs();
    const bool scoring = fForm.CheckBoxScoringX->isChecked() || fForm.CheckBoxScoringY->isChecked();
    // The sender tests catch scoring that has just been switched off: its box is then unticked and
    // the scoring flag alone would be false, although the drawing has changed.
    redraw(scoring || Sender == fForm.ComboBoxRouteWidth || Sender == fForm.CheckBoxScoringX ||
           Sender == fForm.CheckBoxScoringY);
  }
  fForm.fraQelVwr->ShowBound();
  RefreshComponentsStatus();
}

void PanelEditorPages::TabHoleCprConflicts() {
  // The panel's layers are named after their files; the user knows them by their layer names.
  QString layers = manip().TabHoleCprConflicts();
  if (TQelStepContainer* p = panel())
    for (qsizetype i = 0; i < p->Layers().Count(); ++i) {
      const TQelLayerItem* layer = p->Layers().GetItem(i);
      const QString shown = TQelLayerID(layer->LayerID()).LayerName();
      // Both names must be non-empty. Replacing an empty string in Qt would insert the new text
      // around every character, and an empty display name would delete the file name from the
      // message.
      if (!layer->Name().isEmpty() && !shown.isEmpty()) layers.replace(layer->Name(), shown);
    }
  // Line breaks are written "\r\n", as in every message of this window.
  ShowMsg(QStringLiteral("There are break-off tabs with holes that have less than 0.15 mm clearance to copper "
                         "objects on \r\n") +
              layers +
              QStringLiteral(" layer(s).\r\n\r\nEach conflicting hole is marked with a yellow circle (radius "
                             "0.15 mm larger than the hole),\r\nas well as with slightly smaller circles with the "
                             "same color(s) as the conflicting layer(s).\r\nYou should adjust the tab placement "
                             "or hole offset to increase the clearance, where necessary."),
          MsgKind::Warning);
}

// Gives the corners of an area three times as wide and high as the step, with the step in the
// middle, for the Clear all buttons. A box from 10 to 110 mm is 100 wide, so the area runs from
// -90 to 210 mm.
std::pair<TQelPoint, TQelPoint> PanelEditorPages::wholeBoard(const TQelStepItem& s) {
  // Minus to plus the width and height around the origin would miss what lies beyond the width or
  // height from it: a board whose data does not start at (0, 0) kept its marks along the far edges.
  const TQelBox b = s.BoundBox();
  // Coordinates count millionths of a millimetre, so 32 bits end at about 2147 mm. An edge at 1500
  // mm plus a width of 800 makes 2300 mm, which would wrap to a negative number; it is added in 64
  // bits and cut to the limit.
  const auto clamped = [](int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  };
  const int64_t w = b.GetWidth(), h = b.GetHeight();
  return {TQelPoint{clamped(b.W - w), clamped(b.S - h)}, TQelPoint{clamped(b.E + w), clamped(b.N + h)}};
}

// Clears both auto placement ticks without raising itemChanged. Unblocked, the first untick would
// call TabChange and so run AutoPlaceTabs just after the tabs were removed.
void PanelEditorPages::UncheckAutoTabs() {
  const QSignalBlocker block(CheckListBoxTabs);
  CheckListBoxTabs->item(0)->setCheckState(Qt::Unchecked);
  CheckListBoxTabs->item(1)->setCheckState(Qt::Unchecked);
}

// Removes the tabs in the whole area around the step and takes back the auto placement ticks, so
// that the list doesn't claim tabs that are gone. When nothing was removed the ticks stay and
// nothing is redrawn.
void PanelEditorPages::ButtonRemoveAllTabsClick() {
  if (!step()) return;
  // The focus is noted before any work, because Qt moves it away from a button that gets disabled.
  // It goes to the list afterwards, so keyboard users stay on the page.
  const bool hadFocus = ButtonRemoveAllTabs->hasFocus();
  const auto [p1, p2] = wholeBoard(*step());
  if (manip().RemoveTabs(p1, p2, false) > 0) {
    UncheckAutoTabs();
    redraw();
  }
  // This also releases the Remove tool, whether or not tabs were found.
  ButtonRemoveTabs->setChecked(false);
  if (hadFocus) CheckListBoxTabs->setFocus();
  RefreshComponentsStatus();
}

void PanelEditorPages::ButtonRemoveAllFiducialClick() {
  if (!step()) return;
  const bool hadFocus = ButtonRemoveAllFiducial->hasFocus();
  // The enlarged area is used here too, so fiducials lying outside the step's bounding box are
  // within reach.
  const auto [p1, p2] = wholeBoard(*step());
  if (manip().RemoveFiducials(p1, p2) > 0) {
    UncheckAutoTabs();
    redraw();
  }
  if (hadFocus) CheckBoxFiducialNW->setFocus();
  RefreshComponentsStatus();
}

void PanelEditorPages::ButtonRemoveAllHolesClick() {
  if (!step()) return;
  const bool hadFocus = ButtonRemoveAllHoles->hasFocus();
  const auto [p1, p2] = wholeBoard(*step());
  // The result is the number of holes removed, and a count of 0 saves the redraw.
  if (manip().RemoveFrameDrills(p1, p2) > 0) {
    UncheckAutoTabs();
    redraw();
  }
  if (hadFocus) CheckBoxDrillNW->setFocus();
  RefreshComponentsStatus();
}

// --- fiducials ------------------------------------------------------------------------------------

TQelFramePlacementRefPoint PanelEditorPages::GetFiducialRefPoint() const {
  // The number is built from three independent choices: 4 for boards instead of the panel, 2 for X
  // from the center, 1 for Y from the center. Boards with X from the corner and Y from the center
  // give 4 + 1 = 5. The enum's values must keep this layout.
  int r = ElRadioGroupFidLocRelTo->ItemIndex() == 1 ? 4 : 0;
  if (ElRadioGroupFidRefX->ItemIndex() == 1) r += 2;
  if (ElRadioGroupFidRefY->ItemIndex() == 1) r += 1;
  return TQelFramePlacementRefPoint(r);
}

// Uses the same numbering as GetFiducialRefPoint but without the 4, since holes have no choice
// between panel and boards here. The result lies between 0 and 3.
TQelFramePlacementRefPoint PanelEditorPages::GetHoleRefPoint() const {
  int r = 0;
  if (ElRadioGroupHoleRefX->ItemIndex() == 1) r += 2;
  if (ElRadioGroupHoleRefY->ItemIndex() == 1) r += 1;
  return TQelFramePlacementRefPoint(r);
}

void PanelEditorPages::ElRadioGroupFidLocRelToClick() {
  // Distances relative to boards may go down to -10 mm, those relative to the panel stop at 0.
  const double m = ElRadioGroupFidLocRelTo->ItemIndex() == 1 ? -10 : 0;
  for (QDoubleSpinBox* b : {NumberBoxFiducialPosX, NumberBoxFiducialPosY}) {
    // The value is read before the minimum changes, because setMinimum would already clamp it.
    // Going from boards to panel with -3 thus gives 5 and not 0, while a value of 8 stays as it
    // is.
    const double v = b->value();
    b->setMinimum(m);
    b->setValue(v < m ? 5 : v);
  }
}

void PanelEditorPages::FiducialChange(const QObject* Sender) {
  // Values below the limit in Tag are left alone, so a half-typed number neither moves the other
  // limits nor refreshes the page.
  if (Sender == NumberBoxFidSldMskOpening && NumberBoxFidSldMskOpening->Tag > nm(NumberBoxFidSldMskOpening->value()))
    return;
  if (Sender == NumberBoxFidClearZone && NumberBoxFidClearZone->Tag > nm(NumberBoxFidClearZone->value())) return;
  if (Sender == NumberBoxFiducialSize || Sender == NumberBoxFidSldMskOpening) {
    const double cu = NumberBoxFiducialSize->value();
    // Both boxes are silenced because new minimums can lift their values, and the resulting
    // signals would enter this method again before the limits agree.
    const QSignalBlocker b1(NumberBoxFidSldMskOpening), b2(NumberBoxFidClearZone);
    // The mask opening may not be smaller than the copper. Its minimum is set before the clear
    // zone is worked out, so that a lifted opening is already counted there.
    NumberBoxFidSldMskOpening->setMinimum(cu);
    NumberBoxFidSldMskOpening->Tag = nm(cu);
    // The clear zone must exceed the opening by 0.6 mm and the diagonal of a square of the copper
    // size by 1 mm. Copper 3 with opening 3 gives the larger of 3.6 and 5.243, so 5.243.
    const double cz = std::max(NumberBoxFidSldMskOpening->value() + 0.6, std::sqrt(2.0) * cu + 1);
    NumberBoxFidClearZone->setMinimum(cz);
    NumberBoxFidClearZone->Tag = nm(cz);
  }
  if (Sender == ButtonPlaceFiducial) {
    const bool hadFocus = ButtonPlaceFiducial->hasFocus();
    bool ok = false;
    {
      // The wait cursor lives in its own block, so it is gone before a message box may open.
      WaitCursor wait;
      // The corners are passed counter-clockwise from SW, not in the order in which the page shows
      // them. They are all plain booleans, so the compiler would not notice a mix-up.
      ok = manip().PlaceFrameFiducials(
          nm(NumberBoxFiducialPosX->value()), nm(NumberBoxFiducialPosY->value()), nm(NumberBoxFiducialSize->value()),
          nm(NumberBoxFidSldMskOpening->value()), nm(NumberBoxFidClearZone->value()),
          copperShape(ComboBoxExFidCprShp->currentIndex()), maskShape(ComboBoxExFidSldMskShp->currentIndex()),
          CheckBoxFiducialSW->isChecked(), CheckBoxFiducialSE->isChecked(), CheckBoxFiducialNE->isChecked(),
          CheckBoxFiducialNW->isChecked(), CheckBoxFiducialTopSide->isChecked(),
          CheckBoxFiducialBottomSide->isChecked(), CheckBoxAddFiducialToPasteMask->isChecked(), GetFiducialRefPoint());
    }
    if (ok) {
      // On success this method just sets the flag and does not redraw by itself. The Remove tool
      // is released, so that the next click in the viewer doesn't take away what was just placed.
      fQueRefresh = true;
      ButtonRemoveFiducial->setChecked(false);
    } else {
      ShowMsg(QStringLiteral("Your fiducial settings would place fiducials inside of boards,\r\noutside of panel, or "
                             "you have selected a layer that does not exist.\r\nPlease change the settings and try "
                             "again."),
              MsgKind::Error);
    }
    if (hadFocus) CheckBoxFiducialNW->setFocus();
  }
  RefreshComponentsStatus();
}

// --- holes ----------------------------------------------------------------------------------------

void PanelEditorPages::DrillChange() {
  // One button serves both kinds of hole. Break-off holes are tried first, then the corner holes,
  // and a failure of the second does not undo the first.
  const bool hadFocus = ButtonPlaceDrill->hasFocus();
  // It starts as true so that leaving all four corners unticked doesn't count as a failure.
  bool ok = true;
  bool placedBreak = false;
  {
    WaitCursor wait;
    placedBreak = manip().PlaceBreakOutDrills(nm(NumberBoxBreakOffDrillSize->value()), nm(NumberBoxDrillSpacing->value()),
                                              CheckBoxBreakOffDrillsTop->isChecked(),
                                              CheckBoxBreakOffDrillsBottom->isChecked(),
                                              CheckBoxBreakOffDrillsLeft->isChecked(),
                                              CheckBoxBreakOffDrillsRight->isChecked()) > 0;
    // PlaceFrameHoles is called just when a corner is ticked, so invalid corner settings don't
    // cause an error for a user who wants break-off holes alone.
    if (CheckBoxDrillNW->isChecked() || CheckBoxDrillNE->isChecked() || CheckBoxDrillSW->isChecked() ||
        CheckBoxDrillSE->isChecked()) {
      const int32_t w = nm(NumberBoxCornerDrillWidth->value());
      // A round hole is passed as a slot of equal width and height, taken from the diameter,
      // whatever the hidden height box holds.
      const int32_t h = RadioButtonSlots->isChecked() ? nm(NumberBoxCornerDrillHeight->value()) : w;
      ok = manip().PlaceFrameHoles(nm(NumberBoxDrillPosX->value()), nm(NumberBoxDrillPosY->value()), w, h,
                                   CheckBoxDrillSW->isChecked(), CheckBoxDrillSE->isChecked(),
                                   CheckBoxDrillNE->isChecked(), CheckBoxDrillNW->isChecked(), false, GetHoleRefPoint());
    }
  }
  if (!ok)
    ShowMsg(QStringLiteral("Your frame hole settings would place holes inside of boards or outside of panel. Please "
                           "change the settings and try again."),
            MsgKind::Error);
  // The error above concerns the corner holes alone. Break-off holes placed in the same run
  // remain, so the view needs its refresh even then.
  if (ok || placedBreak) {
    fQueRefresh = true;
    ButtonRemoveDrill->setChecked(false);
  }
  if (hadFocus) CheckBoxDrillNW->setFocus();
  RefreshComponentsStatus();
}

// Switches the size controls between one diameter and a width with a height. The boxes are
// silenced because new limits can change their values, and NumberBoxCornerDrillSizeChange would
// then react to a half-converted state.
void PanelEditorPages::RadioButtonHolesClick() {
  const QSignalBlocker b1(NumberBoxCornerDrillWidth), b2(NumberBoxCornerDrillHeight);
  if (RadioButtonHoles->isChecked()) {
    LabelCornerDrillHeight->hide(), NumberBoxCornerDrillHeight->hide();
    LabelCornerDrillWidth->setText(QStringLiteral("Diameter:"));
    // The range comes before the copy into the height box. A slot 50 mm wide is first cut to 6.3,
    // and the height then takes 6.3 as well.
    NumberBoxCornerDrillWidth->setRange(0.1, 6.3);
    NumberBoxCornerDrillHeight->setMinimum(0.1);
    NumberBoxCornerDrillHeight->setValue(NumberBoxCornerDrillWidth->value());
  } else {
    LabelCornerDrillHeight->show(), NumberBoxCornerDrillHeight->show();
    LabelCornerDrillWidth->setText(QStringLiteral("W:"));
    // Slots start at 0.8 mm, so a hole of 0.5 becomes a slot of 0.8 by 0.8 when the user switches.
    NumberBoxCornerDrillWidth->setMinimum(0.8);
    NumberBoxCornerDrillHeight->setMinimum(0.8);
    NumberBoxCornerDrillWidth->setMaximum(NumberBoxCornerDrillHeight->maximum());
  }
}

// Keeps the two sizes consistent after an edit. For round holes the height copies the diameter;
// for slots the size not being edited gives way. The blocks stop the correction from calling this
// method again.
void PanelEditorPages::NumberBoxCornerDrillSizeChange(const QObject* Sender) {
  const QSignalBlocker b1(NumberBoxCornerDrillWidth), b2(NumberBoxCornerDrillHeight);
  if (RadioButtonHoles->isChecked()) {
    NumberBoxCornerDrillHeight->setValue(NumberBoxCornerDrillWidth->value());
    return;
  }
  // A slot is at most 6.3 mm in one direction.
  if (NumberBoxCornerDrillWidth->value() > 6.3 && NumberBoxCornerDrillHeight->value() > 6.3)
    (Sender == NumberBoxCornerDrillWidth ? NumberBoxCornerDrillHeight : NumberBoxCornerDrillWidth)->setValue(6.3);
}

// --- bad marks ------------------------------------------------------------------------------------

void PanelEditorPages::ButtonPlaceBadMarkClick() {
  // This largest 32-bit value in both coordinates tells PlaceBadMarks that the kind of mark is not
  // wanted. A distance of 0 can't serve for that, as it is a valid setting.
  const TQelPoint none{2147483647, 2147483647};
  const TQelPoint panelDist = CheckBoxMarkforPanel->isChecked()
                                  ? TQelPoint{nm(NumberBoxPanelBadMarkDistanceFromCornerX->value()),
                                              nm(NumberBoxPanelBadMarkDistanceFromCornerY->value())}
                                  : none;
  const TQelPoint boardDist = CheckBoxMarksPerBoard->isChecked()
                                  ? TQelPoint{nm(NumberBoxBoardBadMarkDistanceFromCornerX->value()),
                                              nm(NumberBoxBoardBadMarkDistanceFromCornerY->value())}
                                  : none;
  // The old set goes first, so pressing Place again replaces the marks and doesn't add to them.
  manip().RemoveBadMarks();
  const bool ok = manip().PlaceBadMarks(
      panelDist, boardDist, nm(NumberBoxBadMarkDiameter->value()),
      ComboBoxExBadMarkShape->currentIndex() == 0 ? ShRound : ShSquare,
      uint8_t(std::max(ElRadioGroupPanelBadMark->ItemIndex(), 0)),
      uint8_t(std::max(ElRadioGroupBoardBadMark->ItemIndex(), 0)), CheckBoxBadMarksTopSide->isChecked(),
      CheckBoxBadMarksBottomSide->isChecked(), ElRadioGroupBadMarkStyle->ItemIndex() == 1);
  // The outcome is drawn before the result is examined, so while the error message is open the
  // view already shows the state after the attempt. In that case the removal below draws once
  // more.
  redraw();
  if (!ok) {
    ShowMsg(QStringLiteral("Your bad mark settings would place marks inside of boards or outside of panel. Please "
                           "change the settings and try again."),
            MsgKind::Error);
    // No partial set stays behind.
    manip().RemoveBadMarks();
    redraw();
  }
}

// Turns off the cross hair in any case, but redraws just when marks were actually removed.
void PanelEditorPages::ButtonRemoveBadMarkClick() {
  viewer()->SetUseCrossHair(false);
  if (manip().RemoveBadMarks() > 0) redraw();
}

// --- texts, bar codes and annotation fields -------------------------------------------------------

void PanelEditorPages::ButtonPlaceTextClick(QToolButton* Sender) {
  // Releases the other four tools, so that a click in the viewer has one meaning. The pressed
  // button keeps its state, so it can also be released by a second press.
  for (QToolButton* b : {ButtonPlaceText, ButtonRemoveTexts, ButtonPlaceBarCode, ButtonPlaceAnnotation,
                         ButtonRemoveAnnotation})
    if (b != Sender) b->setChecked(false);
  viewer()->SetUseCrossHair(false);
  RefreshComponentsStatus();
}

// The layer number is kept as a property on the list itself, written by FillTextLayers and
// ComboTextLayerChange. It is 0 when no layer is available, and a property never set reads as 0
// too.
int32_t PanelEditorPages::textLayerID() const { return ComboTextLayer->property("Tag").toInt(); }

// The index counts quarter turns; a list without a selection counts as no rotation.
int PanelEditorPages::textRotationIndex() const { return std::max(ComboBoxTextRotation->currentIndex(), 0); }

void PanelEditorPages::ComboTextLayerChange() {
  // The number stays 0 when the caption matches no entry. It is stored either way, so an earlier
  // choice can't linger.
  int32_t id = 0;
  for (const auto& l : kTextLayers)
    if (ComboTextLayer->currentText().compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0) id = l.id;
  ComboTextLayer->setProperty("Tag", id);
  if (TQelStepItem* s = step()) {
    if (TQelLayerItem* layer = id != 0 ? s->Layers().GetFirstItemWithLayerID(id) : nullptr) {
      // The layer chosen for the text is shown in the viewer.
      layer->FLayerID.SetVisible(true);
      // The layer list is filled again so that it shows the new visibility.
      fForm.fraQelVwr->PopulateLayerList();
      redraw();
    }
  }
  RefreshComponentsStatus();
}

// Offers just those text layers that the current step has, in the order of the table, and takes
// the first as chosen. Without a step the list stays empty and the number stays 0.
void PanelEditorPages::FillTextLayers() {
  const QSignalBlocker block(ComboTextLayer);
  ComboTextLayer->clear();
  ComboTextLayer->setProperty("Tag", 0);
  TQelStepItem* s = step();
  if (!s) return;
  for (const auto& l : kTextLayers)
    if (s->Layers().GetFirstItemWithLayerID(l.id)) {
      // The number has to be written here, since filling the list doesn't raise activated. A step
      // with copper layers but no legend or mask gets 1280 when it has a top copper layer.
      if (ComboTextLayer->count() == 0) ComboTextLayer->setProperty("Tag", l.id);
      ComboTextLayer->addItem(QLatin1String(l.name));
    }
  if (ComboTextLayer->count() > 0) ComboTextLayer->setCurrentIndex(0);
}

// The vertical option applies to Code 128 alone, so it is locked for a Data Matrix. Its tick is
// kept for when the user switches back.
void PanelEditorPages::RadioButtonCode128BClick() {
  CheckBoxBarCodeVertical->setEnabled(RadioButtonCode128B->isChecked());
  RefreshComponentsStatus();
}

void PanelEditorPages::rbDrawnClick() {
  btnAnnotFld->setEnabled(rbMarkSize->isChecked());
  RefreshComponentsStatus();
}

// Lets the user set the size for the Mark size method, starting from the present one. When
// AskAnnotFieldSize is set it is called in place of the dialog; both edit a copy, which is stored
// only on confirmation.
void PanelEditorPages::DefineAnnotField() {
  TQelPoint size = fMarkSize;
  // Cancel changes nothing: the size defined before stays. Storing the cancelled dialog's (0, 0)
  // would silently disable the field and legend-mask tools the user had set up.
  const bool ok = AskAnnotFieldSize ? AskAnnotFieldSize(size) : TdlgAnnotField::AnnotFieldSize(size);
  if (ok) fMarkSize = size;
  RefreshComponentsStatus();
}

void PanelEditorPages::ButtonRemoveBarCodeClick() {
  const bool hadFocus = ButtonRemoveBarCode->hasFocus();
  if (manip().RemoveBarCodes() > 0) redraw();
  if (hadFocus) EditText->setFocus();
}

// --- script frame objects -------------------------------------------------------------------------

bool PanelEditorPages::ApplyScriptFiducials(const TPanelObject& O) {
  using namespace ScriptFlagBits;
  // Sides is a sum of 1 for top, 2 for bottom and 4 for the paste mask. A value of 5 therefore
  // means top with paste: 5 % 2 is 1, 5 % 4 is 1 and so not bottom, and 5 is at least 4.
  CheckBoxFiducialTopSide->setChecked(O.Sides % 2 == 1);
  CheckBoxFiducialBottomSide->setChecked(O.Sides % 4 >= 2);
  CheckBoxAddFiducialToPasteMask->setChecked(O.Sides >= 4);
  // The sizes go in from copper to mask to clear zone, because each one sets the lower limit of
  // the next. A clear zone written first could be clamped by the limit of an earlier, larger
  // fiducial. Script sizes are in millionths of a millimetre.
  NumberBoxFiducialSize->setValue(O.Size.Y / 1e6);
  // The explicit call works out the limits even when the value is unchanged, as Qt then raises no
  // valueChanged signal.
  FiducialChange(NumberBoxFiducialSize);
  NumberBoxFidSldMskOpening->setValue(O.Size.X / 1e6);
  FiducialChange(NumberBoxFidSldMskOpening);
  NumberBoxFidClearZone->setValue(O.Space / 1e6);
  // For fiducials the Layer field holds the index of the mask shape and Shape that of the copper
  // shape, each in the order of its own list.
  ComboBoxExFidSldMskShp->setCurrentIndex(O.Layer);
  ComboBoxExFidCprShp->setCurrentIndex(O.Shape);
  CheckBoxFiducialNW->setChecked(O.Corners & CornerNW);
  CheckBoxFiducialNE->setChecked(O.Corners & CornerNE);
  CheckBoxFiducialSW->setChecked(O.Corners & CornerSW);
  CheckBoxFiducialSE->setChecked(O.Corners & CornerSE);
  ElRadioGroupFidLocRelTo->SetItemIndex(O.RefTo == 1 ? 1 : 0);
  // The reference has to take effect before the positions are written. For boards it lowers the
  // minimum to -10; without that a scripted distance of -3 mm would be clamped to 0.
  ElRadioGroupFidLocRelToClick();
  ElRadioGroupFidRefX->SetItemIndex(O.RefPt.X == 1 ? 1 : 0);
  ElRadioGroupFidRefY->SetItemIndex(O.RefPt.Y == 1 ? 1 : 0);
  NumberBoxFiducialPosX->setValue(O.Pos.X / 1e6);
  NumberBoxFiducialPosY->setValue(O.Pos.Y / 1e6);
  // Placement takes the same path as the Place button, including its error message. The true
  // returned below says that the object was handled, not that fiducials were placed.
  FiducialChange(ButtonPlaceFiducial);
  return true;
}

bool PanelEditorPages::ApplyScriptToolingHoles(const TPanelObject& O) {
  using namespace ScriptFlagBits;
  // DrillChange places both kinds of hole from the current ticks, so break-off sides left over
  // from earlier use would be drilled again with the tooling holes.
  for (QCheckBox* c : {CheckBoxBreakOffDrillsTop, CheckBoxBreakOffDrillsLeft, CheckBoxBreakOffDrillsBottom,
                       CheckBoxBreakOffDrillsRight})
    c->setChecked(false);
  CheckBoxDrillNW->setChecked(O.Corners & CornerNW);
  CheckBoxDrillNE->setChecked(O.Corners & CornerNE);
  CheckBoxDrillSW->setChecked(O.Corners & CornerSW);
  CheckBoxDrillSE->setChecked(O.Corners & CornerSE);
  (O.Shape > 0 ? RadioButtonSlots : RadioButtonHoles)->setChecked(true);
  // Selecting the button from code raises no clicked signal, so the switch is run by hand. It has
  // to come before the sizes: a slot 10 mm wide would otherwise be cut to the 6.3 allowed for
  // round holes.
  RadioButtonHolesClick();
  {
    const QSignalBlocker b1(NumberBoxCornerDrillWidth), b2(NumberBoxCornerDrillHeight);
    NumberBoxCornerDrillWidth->setValue(O.Size.X / 1e6);
    // For round holes the script's second size is ignored and the diameter is used for both.
    NumberBoxCornerDrillHeight->setValue((O.Shape > 0 ? O.Size.Y : O.Size.X) / 1e6);
  }
  ElRadioGroupHoleRefX->SetItemIndex(O.RefPt.X == 1 ? 1 : 0);
  ElRadioGroupHoleRefY->SetItemIndex(O.RefPt.Y == 1 ? 1 : 0);
  NumberBoxDrillPosX->setValue(O.Pos.X / 1e6);
  NumberBoxDrillPosY->setValue(O.Pos.Y / 1e6);
  DrillChange();
  return true;
}

bool PanelEditorPages::ApplyScriptBreakOffHoles(const TPanelObject& O) {
  using namespace ScriptFlagBits;
  // The counterpart to ApplyScriptToolingHoles: the corner ticks are cleared so that DrillChange
  // adds no tooling holes.
  for (QCheckBox* c : {CheckBoxDrillNW, CheckBoxDrillNE, CheckBoxDrillSW, CheckBoxDrillSE}) c->setChecked(false);
  // The Corners field is read here as flags for the four sides, whereas tooling holes and
  // fiducials read it as flags for corners.
  CheckBoxBreakOffDrillsTop->setChecked(O.Corners & SideTop);
  CheckBoxBreakOffDrillsBottom->setChecked(O.Corners & SideBottom);
  CheckBoxBreakOffDrillsLeft->setChecked(O.Corners & SideLeft);
  CheckBoxBreakOffDrillsRight->setChecked(O.Corners & SideRight);
  NumberBoxBreakOffDrillSize->setValue(O.Size.X / 1e6);
  NumberBoxDrillSpacing->setValue(O.Space / 1e6);
  DrillChange();
  return true;
}

bool PanelEditorPages::ApplyScriptBadMarks(const TPanelObject& O) {
  // Sides is 1 for top, 2 for bottom and 3 for both. There is no paste mask flag as there is for
  // fiducials.
  CheckBoxBadMarksTopSide->setChecked(O.Sides == 1 || O.Sides == 3);
  CheckBoxBadMarksBottomSide->setChecked(O.Sides > 1);
  ElRadioGroupBadMarkStyle->SetItemIndex(O.Layer == 1 ? 1 : 0);
  NumberBoxBadMarkDiameter->setValue(O.Size.X / 1e6);
  ComboBoxExBadMarkShape->setCurrentIndex(O.Shape > 0 ? 1 : 0);
  CheckBoxMarkforPanel->setChecked(O.MarkPnl);
  // For bad marks RefTo is the index of the panel corner and RefPt the distance from it, unlike
  // for fiducials, where both are switches. Clamping to 0 to 3 keeps a selection in the group, so
  // -1 becomes top left.
  ElRadioGroupPanelBadMark->SetItemIndex(std::clamp(O.RefTo, 0, 3));
  NumberBoxPanelBadMarkDistanceFromCornerX->setValue(O.RefPt.X / 1e6);
  NumberBoxPanelBadMarkDistanceFromCornerY->setValue(O.RefPt.Y / 1e6);
  CheckBoxMarksPerBoard->setChecked(O.MarkBrd);
  // Corners is a single corner index here, not a set of flags, and Pos is the distance from that
  // board corner.
  ElRadioGroupBoardBadMark->SetItemIndex(std::clamp(O.Corners, 0, 3));
  NumberBoxBoardBadMarkDistanceFromCornerX->setValue(O.Pos.X / 1e6);
  NumberBoxBoardBadMarkDistanceFromCornerY->setValue(O.Pos.Y / 1e6);
  ButtonPlaceBadMarkClick();
  return true;
}

// Places a script's annotation field, text or bar code straight through the panel functions,
// without setting the controls of the text page. The result tells whether something was really
// placed; a missing step or an unknown style gives false.
bool PanelEditorPages::ApplyScriptTextObject(const TPanelObject& O) {
  TQelStepItem* s = step();
  if (!s) return false;
  // Without a loaded product the number comes from the form, and the name, article and description
  // are filled in as empty texts.
  const TtrnProduct* p = fForm.fProduct.get();
  const QString text = ReplaceScriptPlaceholders(O.Text, p ? p->ProdNr() : fForm.ProdNr(), p ? p->Name() : QString(),
                                                 p ? p->Article() : QString(), p ? p->Description() : QString(),
                                                 currentDateTime().date());
  TQelPoint p2;
  // PlaceAt turns the script's position into a point relative to the step's bounding box. The
  // second point is used by annotation fields alone, which need two opposite corners.
  TQelPoint at = O.PlaceAt(s->BoundBox(), p2);
  bool placed = false;
  switch (O.Style) {
    case posAnnot:
      placed = manip().PlaceAnnotationField(TQelLayerID(O.Layer), at, p2);
      break;
    case posText: {
      const int32_t h = O.Size.X;
      // The width is the cell width times the number of characters after the placeholders are
      // filled in, so the anchor shift fits the final text. The product is formed in 64 bits
      // before it is narrowed.
      const int32_t w = int32_t(int64_t(TQelShFont::GetCellWidth(h)) * text.size());
      // A value of 1 stands for 90 degrees; other values are taken as the angle itself, so 0 stays
      // 0 and 270 stays 270.
      const int rot = O.Sides == 1 ? 90 : O.Sides;
      at = ShiftTextAtAnchor(at, O.Corners, rot, w, h);
      placed = manip().PlaceText(TQelLayerID(O.Layer), at, text, h, float(rot), false, false);
      break;
    }
    case posBar:
      // A Shape other than 0 means Code 128, and 0 means Data Matrix. Only the first has its
      // extent worked out, to shift it by its anchor; a Data Matrix is placed at the point from
      // PlaceAt.
      if (O.Shape != 0) {
        const TQelPoint ext = TQelBarCode::BarCode128Extent(text, 200000);
        at = ShiftBarCodeAtAnchor(at, O.Corners, O.Sides != 0, ext.X, ext.Y);
        const auto r = manip().PlaceBarCode(TQelLayerID(O.Layer), at, text, O.Sides > 0, false);
        using Outcome = TQelStepContainer::BarCodePlacement;
        placed = r.Outcome == Outcome::Placed;
        // A refused code is told, never counted as placed.
        if (r.Outcome == Outcome::NotPrintable)
          ShowMsg(O.Text + QStringLiteral(" is not printable in a Code128-B bar code"), MsgKind::Error);
        else if (!placed)
          ShowMsg(QStringLiteral("The bar code \"") + text + QStringLiteral("\" could not be placed in the panel frame"),
                  MsgKind::Error);
      } else {
        placed = manip().PlaceDataMatrix(TQelLayerID(O.Layer), at, text, false);
      }
      break;
    default:
      return false;
  }
  if (placed) redraw();
  return placed;
}
