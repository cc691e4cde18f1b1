// The panel editor's "Panel properties" page: building and rebuilding the panel from the page,
// the rout-width list, the outer dimensions, adding products, the command states, and the
// remembered settings of the pages.

#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "panel/QelManipulations.h"
#include "paneleditor/DlgBinPack.h"
#include "paneleditor/QelLogin.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelPanelPages.h"
#include "paneleditor/QelPanelPagesUtil.h"
#include "paneleditor/QelRadioGroup.h"
#include "paneleditor/fraProdChooser.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QDebug>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Board coordinates are whole nanometres, a million to the millimetre, which is why the boxes'
// values are divided or multiplied by 1e6 throughout.
constexpr int32_t kMaxPanelExtent = 860000000;  // 860 mm: the largest board that can be panelized

}  // namespace

// Creates the controls first and connects them last, so the starting values set here do not reach
// PanelChange while half of the page is still missing. The rout-width list is left empty;
// FillRouteWidths supplies its rows. The limits given here are only starting values:
// SetInstanceLimits, PanelChange and UpdateOuterDimensions narrow them once a board is known.
void TFormMain::createPanelPage(QWidget* page) {
  auto* g = new QGridLayout(page);
  // Places the caption in the grid at once and returns it, so labels that are later hidden or
  // greyed can be kept in a member. The object name is optional because plain captions are not
  // looked up.
  const auto label = [&](const QString& text, int r, int c, const char* name = nullptr) {
    auto* l = new QLabel(text);
    if (name) l->setObjectName(QString::fromLatin1(name));
    g->addWidget(l, r, c);
    return l;
  };
  // Unlike the label helper this one does not place the box; the caller does, since the north and
  // south frame boxes span two columns.
  const auto numberBox = [&](const char* name, double lo, double hi, double value) {
    auto* b = new QDoubleSpinBox;
    b->setObjectName(QString::fromLatin1(name));
    b->setDecimals(2);
    b->setSingleStep(0.1);
    b->setRange(lo, hi);
    b->setValue(value);
    return b;
  };
  LabelInstances = label(QStringLiteral("Instances (x * y)"), 0, 0, "LabelInstances");
  LabelInstancesX = label(QStringLiteral("X"), 0, 1, "LabelInstancesX");
  LabelInstancesY = label(QStringLiteral("Y"), 0, 2, "LabelInstancesY");
  NumberBoxInstancesX = new QSpinBox;
  NumberBoxInstancesY = new QSpinBox;
  NumberBoxInstancesX->setObjectName(QStringLiteral("NumberBoxInstancesX"));
  NumberBoxInstancesY->setObjectName(QStringLiteral("NumberBoxInstancesY"));
  // 99 holds until a board is opened; SetInstanceLimits then derives the maximum from the board's
  // size.
  for (QSpinBox* b : {NumberBoxInstancesX, NumberBoxInstancesY}) {
    b->setRange(1, 99);
    b->setValue(2);
  }
  g->addWidget(NumberBoxInstancesX, 1, 1);
  g->addWidget(NumberBoxInstancesY, 1, 2);
  LabelInstanceSpace = label(QStringLiteral("Instance Spacing"), 2, 0, "LabelInstanceSpace");
  LabelInstanceSpaceX = label(QStringLiteral("X"), 2, 1, "LabelInstanceSpaceX");
  LabelInstanceSpaceY = label(QStringLiteral("Y"), 2, 2, "LabelInstanceSpaceY");
  NumberBoxInstanceSpaceX = new TDynMinSpinBox(QStringLiteral("NumberBoxInstanceSpaceX"));
  NumberBoxInstanceSpaceY = new TDynMinSpinBox(QStringLiteral("NumberBoxInstanceSpaceY"));
  for (TDynMinSpinBox* b : {NumberBoxInstanceSpaceX, NumberBoxInstanceSpaceY}) {
    b->setRange(0, 99.99);
    b->setValue(2.4);
  }
  g->addWidget(NumberBoxInstanceSpaceX, 3, 1);
  g->addWidget(NumberBoxInstanceSpaceY, 3, 2);
  LabelRouteWidth = label(QStringLiteral("Rout Width"), 4, 0, "LabelRouteWidth");
  ComboBoxRouteWidth = new QComboBox;
  ComboBoxRouteWidth->setObjectName(QStringLiteral("ComboBoxRouteWidth"));
  g->addWidget(ComboBoxRouteWidth, 4, 1);
  LabelFrame = label(QStringLiteral("Frame"), 5, 0, "LabelFrame");
  NumberBoxFrameN = numberBox("NumberBoxFrameN", 0, 99.99, 10);
  NumberBoxFrameE = numberBox("NumberBoxFrameE", 0, 99.99, 10);
  NumberBoxFrameW = numberBox("NumberBoxFrameW", 0, 99.99, 10);
  NumberBoxFrameS = numberBox("NumberBoxFrameS", 0, 99.99, 10);
  g->addWidget(NumberBoxFrameN, 5, 1, 1, 2, Qt::AlignHCenter);
  g->addWidget(NumberBoxFrameW, 6, 1);
  g->addWidget(NumberBoxFrameE, 6, 2);
  g->addWidget(NumberBoxFrameS, 7, 1, 1, 2, Qt::AlignHCenter);
  label(QStringLiteral("Outer dimension"), 8, 0);
  NumberBoxOuterDimensionX = new TDynMinSpinBox(QStringLiteral("NumberBoxOuterDimensionX"));
  NumberBoxOuterDimensionY = new TDynMinSpinBox(QStringLiteral("NumberBoxOuterDimensionY"));
  // A wide range for the time without a panel. UpdateOuterDimensions replaces it with one that
  // starts at the size the panel has without its frame.
  for (TDynMinSpinBox* b : {NumberBoxOuterDimensionX, NumberBoxOuterDimensionY})
    b->setRange(0, 999.99);
  g->addWidget(NumberBoxOuterDimensionX, 8, 1);
  g->addWidget(NumberBoxOuterDimensionY, 8, 2);
  // The order of the captions is a contract: GetCornerStyle translates the index, and the same
  // index is stored in the settings as Rounded.
  RadioGroupCorners = new TQelRadioGroup(
      QStringLiteral("RadioGroupCorners"), QStringLiteral("Corners"),
      {QStringLiteral("Square"), QStringLiteral("Rounded"), QStringLiteral("Side chamf."),
       QStringLiteral("Top chamf.")},
      2);
  g->addWidget(RadioGroupCorners, 9, 0, 1, 3);
  label(QStringLiteral("Scoring:"), 10, 0);
  const auto check = [](const char* name, const QString& caption, bool checked) {
    auto* c = new QCheckBox(caption);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    return c;
  };
  CheckBoxScoringX = check("CheckBoxScoringX", QStringLiteral("X"), false);
  CheckBoxScoringY = check("CheckBoxScoringY", QStringLiteral("Y"), false);
  const QString protectHint =
      QStringLiteral("Prevent routing slots from crossing scoring lines into neighboring boards.");
  // Ticked means protected, while FManip's calls take the opposite flag, so these boxes are
  // negated wherever they are passed on.
  ElCheckBoxScoringProtectX = check("ElCheckBoxScoringProtectX", QStringLiteral("protect"), true);
  ElCheckBoxScoringProtectY = check("ElCheckBoxScoringProtectY", QStringLiteral("protect"), true);
  ElCheckBoxScoringProtectX->setToolTip(protectHint);
  ElCheckBoxScoringProtectY->setToolTip(protectHint);
  g->addWidget(CheckBoxScoringX, 10, 1);
  g->addWidget(CheckBoxScoringY, 10, 2);
  g->addWidget(ElCheckBoxScoringProtectX, 11, 1);
  g->addWidget(ElCheckBoxScoringProtectY, 11, 2);
  label(QStringLiteral("Copper fill:"), 12, 0);
  CheckBoxCopperFillOutside = check("CheckBoxCopperFillOutside", QStringLiteral("Outer"), false);
  CheckBoxCopperFillInside = check("CheckBoxCopperFillInside", QStringLiteral("Inner"), false);
  g->addWidget(CheckBoxCopperFillOutside, 12, 1);
  g->addWidget(CheckBoxCopperFillInside, 12, 2);
  CheckBoxRot90 = check("CheckBoxRot90", QStringLiteral("Rot. 90°"), false);
  g->addWidget(CheckBoxRot90, 13, 0);
  // Starts hidden, because the choice is offered only for a panel with at least two different
  // boards; RefreshComponentsStatus shows it then. Index 1, individual boards, is the value
  // PanelChange tests for.
  RadioGroupManufactureAs =
      new TQelRadioGroup(QStringLiteral("RadioGroupManufactureAs"), QStringLiteral("Manufacture as"),
                         {QStringLiteral("panel"), QStringLiteral("individual boards")}, 1);
  RadioGroupManufactureAs->hide();
  g->addWidget(RadioGroupManufactureAs, 14, 0, 1, 3);
  // The labels keep their full captions: the number boxes take what is left beside them.
  g->setColumnStretch(0, 1);
  // Finds the boxes as children of the page, which they become when added to its layout, so this
  // has to come after the last number box is placed.
  for (QAbstractSpinBox* b : page->findChildren<QAbstractSpinBox*>()) b->setMaximumWidth(95);
  auto* panelize = new QToolButton;
  panelize->setObjectName(QStringLiteral("ButtonPanelize"));
  // With a default action the button takes its caption, enabled state and trigger from the action,
  // so RefreshComponentsStatus needs to switch only the action.
  panelize->setDefaultAction(Action("ActionPanelize"));
  auto* unpanelize = new QToolButton;
  unpanelize->setObjectName(QStringLiteral("ButtonUnpanelize"));
  unpanelize->setDefaultAction(Action("ActionUnpanelize"));
  g->addWidget(panelize, 15, 1);
  g->addWidget(unpanelize, 15, 2);

  // Binds the control to the handler as its sender. The new value carried by the signal is
  // dropped: PanelChange reads the values from the controls and uses the sender only to decide how
  // much has to be rebuilt.
  const auto changed = [this](QObject* sender) { return [this, sender] { PanelChange(sender); }; };
  for (QSpinBox* b : {NumberBoxInstancesX, NumberBoxInstancesY})
    connect(b, &QSpinBox::valueChanged, this, changed(b));
  // The casts give the list one element type, as the spacing and outer dimension boxes are of a
  // derived class.
  for (QDoubleSpinBox* b : {static_cast<QDoubleSpinBox*>(NumberBoxInstanceSpaceX),
                            static_cast<QDoubleSpinBox*>(NumberBoxInstanceSpaceY), NumberBoxFrameN,
                            NumberBoxFrameE, NumberBoxFrameW, NumberBoxFrameS,
                            static_cast<QDoubleSpinBox*>(NumberBoxOuterDimensionX),
                            static_cast<QDoubleSpinBox*>(NumberBoxOuterDimensionY)})
    connect(b, &QDoubleSpinBox::valueChanged, this, changed(b));
  connect(ComboBoxRouteWidth, &QComboBox::currentIndexChanged, this, changed(ComboBoxRouteWidth));
  // Connected to clicked, not toggled: only the user's click starts a rebuild. Code that calls
  // setChecked gets no rebuild from it and has to call PanelChange itself when it wants one.
  for (QCheckBox* c : {CheckBoxScoringX, CheckBoxScoringY, ElCheckBoxScoringProtectX,
                       ElCheckBoxScoringProtectY, CheckBoxCopperFillOutside,
                       CheckBoxCopperFillInside, CheckBoxRot90})
    connect(c, &QCheckBox::clicked, this, changed(c));
  connect(RadioGroupCorners, &TQelRadioGroup::Click, this, changed(RadioGroupCorners));
  connect(RadioGroupManufactureAs, &TQelRadioGroup::Click, this, changed(RadioGroupManufactureAs));
  connect(Action("ActionUnpanelize"), &QAction::triggered, this, [this] { ActionUnpanelizeExecute(); });
}

// Searches by object name, so the names given in createPanelPage must stay as they are for callers
// that pass them. The result is null when no control has that name.
QWidget* TFormMain::PanelPageControl(const char* name) const {
  return fPages[1]->findChild<QWidget*>(QString::fromLatin1(name));
}

// Index 0 and a group without a selection (-1) both give square corners.
TQelPanelCornerStyle TFormMain::GetCornerStyle() const {
  switch (RadioGroupCorners->ItemIndex()) {
    case 1: return PCSRounded;
    case 2: return PCSChamferedSide;
    case 3: return PCSChamferedTop;
    default: return PCSNormal;
  }
}

// The row in the list is not the tool's index, because FillRouteWidths leaves out tools that are
// too wide. The shown text is therefore translated back to the index. An empty list counts as tool
// 0.
int TFormMain::GetRouteWidthIndex() const {
  return ComboBoxRouteWidth->currentIndex() < 0 ? 0 : ToolIndexOfText(ComboBoxRouteWidth->currentText());
}

int32_t TFormMain::GetRouteWidth() const { return RouteWidths[size_t(GetRouteWidthIndex())]; }
// The width passes through a float, so about seven significant digits remain. The exact value in
// nanometres comes from GetRouteWidth, which is what the rebuild uses.
double TFormMain::GetRouteWidthMM() const { return float(GetRouteWidth() / 1e6); }

// A stored index outside 0 to LaserToolIndex falls back to the default tool, so a damaged or
// outdated setting cannot index past the table.
QString TFormMain::routeWidthTextOfIndex(int index) const {
  return RouteWidthText(index < 0 || index > LaserToolIndex ? DefaultToolIndex : index);
}

namespace {
// The board's own rout width: on a panel that of its last embedded board; 0 when none.
int32_t predefinedRouteWidth(TQelStepItem* step) {
  if (!step) return 0;
  if (auto* p = dynamic_cast<TQelStepContainer*>(step)) {
    if (p->Embeddeds().Count() == 0) return 0;
    step = p->Embeddeds().Last();
  }
  return step->GetHasPredefinedRouteWidth();
}
}  // namespace

// Offers the tools that are no wider than the one the board was designed for, since a wider cutter
// could not follow its inner corners. A board that names no tool is limited by entry 0. The choice
// is kept by its text, because its row can move when the list is rebuilt.
void TFormMain::FillRouteWidths() {
  const bool flex = fProduct && fProduct->IsFlex() && !fProduct->IsRigidFlex();
  int32_t rw = Board() ? predefinedRouteWidth(Board()->Step()) : 0;
  if (rw <= 0) rw = RouteWidths[0];
  // Rigid boards are not routed with less than entry 5, so a smaller width given by the board is
  // raised to it. CheckRouteWidth is where the user is asked to agree to this.
  if (rw < RouteWidths[5] && !flex) rw = RouteWidths[5];
  const QString previous = ComboBoxRouteWidth->currentText();
  // Clearing and refilling moves the current row several times; unblocked, each move would rebuild
  // the panel. A caller that needs a rebuild compares the text before and after, as
  // CheckRouteWidth does.
  const QSignalBlocker block(ComboBoxRouteWidth);
  ComboBoxRouteWidth->clear();
  for (int i = 0; i < LaserToolIndex; ++i)
    if (RouteWidths[size_t(i)] <= rw) ComboBoxRouteWidth->addItem(RouteWidthText(i));
  // The laser is added for purely flexible products whatever the board's own width is, as it is
  // not part of the comparison above.
  if (flex) ComboBoxRouteWidth->addItem(RouteWidthText(LaserToolIndex));
  const int again = ComboBoxRouteWidth->findText(previous);
  ComboBoxRouteWidth->setCurrentIndex(again >= 0 ? again : 0);
}

// Decides whether the rout width may be chosen and asks for consent when the board's own tool is
// too small. It needs a loaded board. The question can end in a new, empty file, so callers must
// not rely on the board they had before the call.
void TFormMain::CheckRouteWidth() {
  TQelStepContainer* p = panel();
  // On a panel the width is open to choice only while exactly one board is embedded, because
  // several boards may ask for different tools. After consent to a larger cutter the list stays
  // locked too, and the question is not repeated for that panel.
  if ((p && p->Embeddeds().Count() != 1) || (p && fIgnoreOuterTool)) {
    ComboBoxRouteWidth->setEnabled(false);
    return;
  }
  const bool flex = fProduct && fProduct->IsFlex() && !fProduct->IsRigidFlex();
  int32_t rw = predefinedRouteWidth(Board()->Step());
  if (rw <= 0) rw = RouteWidths[0];
  if (rw < RouteWidths[5] && !flex) {
    const QString w = FormatFloat(QStringLiteral("0.######"), rw / 1e6, userFormat());
    const QString min = FormatFloat(QStringLiteral("0.######"), RouteWidths[5] / 1e6, userFormat());
    const QString text =
        QStringLiteral("The specified cutting tool diameter for the outer contour of this product is ") +
        w + QStringLiteral(" mm.") + QStringLiteral("\n\r") +
        QStringLiteral("It is not possible to panelize products with a cutter diameter less than ") +
        min + QStringLiteral(" mm.") + QStringLiteral("\n\r") +
        QStringLiteral("If the outer contour does not have notches or inner corners requiring a "
                       "cutter diameter less than ") +
        min + QStringLiteral(" mm, then you may continue using a diameter of ") + min +
        QStringLiteral(" mm. Otherwise you must modify your outer contour and re-import.\r\nDo "
                       "you wish to continue with a cutter diameter of ") +
        min + QStringLiteral(" mm?");
    MessageRequest q;
    q.text = text;
    q.kind = MsgKind::Error;
    q.buttons = {QStringLiteral("&Yes"), QStringLiteral("&No")};
    // Any answer but Yes gives up the board: a new file is started, and the list is not refilled
    // from here.
    if (ShowMsg(q) != mrFirstCommand) {
      ActionFileNewExecute();
      return;
    }
    // Remembered until OpenBoard takes in a new board in place of the old one; adding a product to
    // a panel keeps it.
    fIgnoreOuterTool = true;
  }
  const QString previous = ComboBoxRouteWidth->currentText();
  FillRouteWidths();
  // The refill is silent, so a changed width is passed on by hand. This does not loop: PanelChange
  // calls UpdateSingleProductState, and through it this method, for every sender except the
  // rout-width list.
  if (ComboBoxRouteWidth->currentText() != previous) PanelChange(ComboBoxRouteWidth);
  ComboBoxRouteWidth->setEnabled(true);
}

// The flag is true for a panel with no or one embedded board and false when there is no panel at
// all. It is set before CheckRouteWidth, which can start a rebuild that reads it when it refreshes
// the controls.
void TFormMain::UpdateSingleProductState() {
  TQelStepContainer* p = panel();
  FIsSingleProductPanel = p && p->Embeddeds().Count() < 2;
  CheckRouteWidth();
}

// Shows the panel's measured size and sets how far it can be changed. The lower bound is the size
// without the frame. A panel 120 mm wide with 10 mm at west and east gives ex = 100, so the box
// runs from 100 to 100 + 2 * 99.99 = 299.98 mm, and Tag holds 100000000. Without a panel
// everything becomes 0.
void TFormMain::UpdateOuterDimensions() {
  // While this is set PanelChange returns at once; otherwise writing the boxes below would be
  // taken for the user's input and change the frame again.
  fPanelSizeChanging = true;
  double width = 0, height = 0, ex = 0, ey = 0;
  if (TQelStepContainer* p = panel()) {
    const TQelBox b = p->BoundBox();
    width = (double(b.E) - b.W) / 1e6;
    height = (double(b.N) - b.S) / 1e6;
    ex = width - NumberBoxFrameW->value() - NumberBoxFrameE->value();
    ey = height - NumberBoxFrameS->value() - NumberBoxFrameN->value();
  }
  NumberBoxOuterDimensionX->Tag = nm(ex);
  // The range comes before the value, as a value outside the old range would be clamped. The upper
  // end allows both frame sides their largest width, but never more than 999.99 mm.
  NumberBoxOuterDimensionX->setRange(ex - 1e-12, std::min(ex + 2 * NumberBoxFrameW->maximum(), 999.99));
  NumberBoxOuterDimensionX->setValue(width);
  NumberBoxOuterDimensionY->Tag = nm(ey);
  NumberBoxOuterDimensionY->setRange(ey - 1e-12, std::min(ey + 2 * NumberBoxFrameS->maximum(), 999.99));
  NumberBoxOuterDimensionY->setValue(height);
  fPanelSizeChanging = false;
}

// Turns a typed outer dimension into a frame and returns the new margins. The boards stay as they
// are, so the whole difference goes into the two opposite sides, in equal parts. An axis whose
// size has not changed keeps its margins, even unequal ones.
TQelBox TFormMain::FrameFromOuterDimensions(TQelBox margins) {
  const TQelBox b = Board()->Step()->BoundBox();
  const double dx = (double(b.E) - b.W) - NumberBoxOuterDimensionX->value() * 1e6;
  if (std::abs(dx) > 1e-12) {
    // dx is the present size minus the wanted one, in nanometres; dividing by 2e6 halves the rest
    // and converts it to millimetres. From 120 mm with margins 5 and 15 to 130 mm: dx = -10000000,
    // so (5000000 + 15000000 + 10000000) / 2e6 = 15 mm on each side.
    const double we = (margins.W + margins.E - dx) / 2e6;
    // Blocked because each frame box would otherwise start a change of its own in the middle of
    // this one.
    const QSignalBlocker bw(NumberBoxFrameW), be(NumberBoxFrameE);
    NumberBoxFrameW->setValue(we);
    NumberBoxFrameE->setValue(we);
    // Taken from the computed value and not from the box, which rounds to two decimals.
    margins.W = margins.E = nm(we);
  }
  const double dy = (double(b.N) - b.S) - NumberBoxOuterDimensionY->value() * 1e6;
  if (std::abs(dy) > 1e-12) {
    const double sn = (margins.S + margins.N - dy) / 2e6;
    const QSignalBlocker bs(NumberBoxFrameS), bn(NumberBoxFrameN);
    NumberBoxFrameS->setValue(sn);
    NumberBoxFrameN->setValue(sn);
    margins.S = margins.N = nm(sn);
  }
  return margins;
}

// Needs a board, but not a step: without one the answer is false. Exactly 860 mm is still
// accepted.
bool TFormMain::ValidBoardSize() {
  TQelStepItem* step = Board()->Step();
  if (!step) return false;
  const TQelBox b = step->BoundBox();
  // Widened before subtracting, because the distance between two far coordinates of opposite sign
  // may not fit in 32 bits.
  return int64_t(b.E) - b.W <= kMaxPanelExtent && int64_t(b.N) - b.S <= kMaxPanelExtent;
}

// Limits the counts to the boards that fit side by side into the largest panel, leaving spacing
// and frame out of the sum. A board 100 mm wide gives 860 / 100 = 8, one of 500 mm gives 1. Call
// it only for a board with a step; OpenBoard does so after ValidBoardSize has agreed.
void TFormMain::SetInstanceLimits() {
  const TQelBox b = Board()->Step()->BoundBox();
  // At least 1, so that a board without extent does not cause a division by zero.
  int64_t w = std::max<int64_t>(int64_t(b.E) - b.W, 1), h = std::max<int64_t>(int64_t(b.N) - b.S, 1);
  if (CheckBoxRot90->isChecked()) std::swap(w, h);
  const QSignalBlocker bx(NumberBoxInstancesX), by(NumberBoxInstancesY);
  NumberBoxInstancesX->setMaximum(int(std::max<int64_t>(kMaxPanelExtent / w, 1)));
  NumberBoxInstancesY->setMaximum(int(std::max<int64_t>(kMaxPanelExtent / h, 1)));
  // A maximum of 1 clamps this to 1, so large boards start with a single instance.
  NumberBoxInstancesX->setValue(2);
  NumberBoxInstancesY->setValue(2);
}

// Every change on the page ends here. The sender selects the least work that does the job: score
// lines or copper fill alone, a new frame around the boards as they stand, or the whole array
// built anew by Panelize. Other methods call it with a control of their choice to get that
// control's path; NumberBoxFrameW, for example, refreshes the frame without laying out the boards
// again.
void TFormMain::PanelChange(const QObject* Sender) {
  if (!Board() || fPanelSizeChanging) return;
  fIsSaved = false;
  WaitCursor wait;
  const bool isSpacing = Sender == NumberBoxInstanceSpaceX || Sender == NumberBoxInstanceSpaceY;
  const bool isOuter = Sender == NumberBoxOuterDimensionX || Sender == NumberBoxOuterDimensionY;
  const bool isCount = Sender == NumberBoxInstancesX || Sender == NumberBoxInstancesY;
  const bool isScoring = Sender == CheckBoxScoringX || Sender == CheckBoxScoringY;
  const bool isProtect = Sender == ElCheckBoxScoringProtectX || Sender == ElCheckBoxScoringProtectY;
  const bool isFill = Sender == CheckBoxCopperFillOutside || Sender == CheckBoxCopperFillInside;
  const bool isFrame = Sender == NumberBoxFrameN || Sender == NumberBoxFrameE ||
                       Sender == NumberBoxFrameW || Sender == NumberBoxFrameS;
  if (isSpacing || isOuter) {
    // Below the box's current bound: nothing is rebuilt until the box clamps it on leaving.
    auto* box = static_cast<const TDynMinSpinBox*>(Sender);
    // Example: on the way to 2.5 the user types 2 while the rout width is 2.4. Tag is 2400000 and
    // the value 2000000, so the half-typed number is ignored.
    if (box->Tag > nm(box->value())) return;
  }
  // Fiducial distances are measured from the panel again: a rebuilt panel has new boards.
  if (fPanelPages) {
    fPanelPages->ElRadioGroupFidLocRelTo->SetItemIndex(0);
    fPanelPages->ElRadioGroupFidLocRelToClick();
  }
  TQelViewer* viewer = fraQelVwr->Viewer();
  // Read before the rebuild, because the viewer is initialized again below; the user's section is
  // put back after that.
  const TQelBox zoomBox = viewer->ZoomBox();
  const bool zoomed = viewer->IsZoomed();
  const int instancesX = NumberBoxInstancesX->value();
  const int instancesY = NumberBoxInstancesY->value();
  const double rw = GetRouteWidthMM();
  // The limits were worked out for the board's former orientation, and a quarter turn exchanges
  // its width and height: at most 8 by 4 becomes at most 4 by 8.
  if (Sender == CheckBoxRot90) {
    const int mx = NumberBoxInstancesX->maximum();
    NumberBoxInstancesX->setMaximum(NumberBoxInstancesY->maximum());
    NumberBoxInstancesY->setMaximum(mx);
  }
  // Each change here can move the smallest permitted gap: a routed gap needs the cutter's width, a
  // scored one needs none. The axes cross over: scoring X closes the gap in Y. With a 2.4 mm
  // cutter and only X scored, sx = 0 goes to the Y spacing and sy = 2.4 to the X spacing.
  if (Sender == ComboBoxRouteWidth || isScoring || isCount) {
    const double sx = CheckBoxScoringX->isChecked() ? 0 : rw;
    const double sy = CheckBoxScoringY->isChecked() ? 0 : rw;
    NumberBoxInstanceSpaceX->Tag = nm(sy);
    NumberBoxInstanceSpaceY->Tag = nm(sx);
    // A new count renews only the tags and leaves the user's spacing alone. A new cutter or
    // scoring also moves the minimum and sets the spacing to it.
    if (!isCount) {
      const QSignalBlocker bx(NumberBoxInstanceSpaceX), by(NumberBoxInstanceSpaceY);
      NumberBoxInstanceSpaceX->setMinimum(sy - 0.005);
      NumberBoxInstanceSpaceY->setMinimum(sx - 0.005);
      // With one board in a direction there is no gap to set, so the number in the box stays for
      // later.
      if (instancesX > 1) NumberBoxInstanceSpaceX->setValue(sy);
      if (instancesY > 1) NumberBoxInstanceSpaceY->setValue(sx);
    }
    // Mousebite holes must fit the gap between the boards.
    if (fPanelPages) {
      const QSignalBlocker block(
          fPanelPages->NumberBoxTabHoleDiameter);  // the tabs follow the rebuild below
      // Three quarters of the wider gap, but at least 0.5 mm: a 2.4 mm gap permits holes of 1.8
      // mm, and a panel scored both ways, with gaps of 0, still permits 0.5 mm.
      fPanelPages->NumberBoxTabHoleDiameter->setMaximum(std::max(0.75 * std::max(sx, sy), 0.5));
    }
  }
  const bool individual = RadioGroupManufactureAs->ItemIndex() == 1;
  viewer->Visitor()->SetDisplayPanelAsIndividualBoards(individual);
  TQelBox margins;
  // Individual boards have no frame, fill or tabs. The margins stay as constructed, without
  // reading the frame boxes, whose numbers are kept for a return to panel.
  if (individual) {
    if (CheckBoxCopperFillOutside->isChecked() || CheckBoxCopperFillInside->isChecked()) {
      CheckBoxCopperFillOutside->setChecked(false);
      CheckBoxCopperFillInside->setChecked(false);
      // Unticking by code sends no click, so the fill already on the panel has to be removed here.
      if (TQelStepContainer* p = panel()) p->RemoveCopperFill();
    }
    // Unticked too: the tab page's handler after the rebuild would place them again.
    if (fPanelPages) fPanelPages->UncheckAutoTabs();
    if (panel()) FManip->RemoveTabsAll();
  } else {
    margins = TQelBox(nm(NumberBoxFrameW->value()), nm(NumberBoxFrameS->value()),
                      nm(NumberBoxFrameE->value()), nm(NumberBoxFrameN->value()));
  }
  // Whether corners can be shaped depends on the margins. If not, the group goes back to square
  // before GetCornerStyle is read below, and silently, to avoid a second run.
  RadioGroupCorners->setEnabled(margins.AllowRoundedCorners());
  if (!RadioGroupCorners->isEnabled()) {
    const QSignalBlocker block(RadioGroupCorners);
    RadioGroupCorners->SetItemIndex(0);
  }
  // Taken before anything is built, since the panelize command itself turns a single board into a
  // panel.
  const bool wasPanel = isPanel();
  const int32_t routeWidth = GetRouteWidth();
  const TQelPoint spacing(nm(NumberBoxInstanceSpaceX->value()), nm(NumberBoxInstanceSpaceY->value()));
  // Signals and page handlers that lead back here during a rebuild stop at this point. The flag
  // has to be cleared on the error path as well as the normal one, or no later change would reach
  // the panel again.
  if (fPanelizing) return;
  fPanelizing = true;
  try {
    TQelStepContainer* p = panel();
    // True while the panel is still the grid that the page describes: one kind of board, as many
    // as the counts say and all turned alike. A 2 by 3 panel needs six instances; delete one by
    // hand and five are left, which marks it as hand-edited.
    bool plainArray =
        p && p->Embeddeds().Count() == 1 && p->Instances().Count() == instancesX * instancesY;
    // A board turned by hand makes the panel hand-edited: a rebuild would turn it back.
    for (qsizetype i = 1; plainArray && i < p->Instances().Count(); ++i)
      plainArray = p->Instances().GetItem(i)->Rotation() == p->Instances().GetItem(0)->Rotation();
    // On a hand-edited panel scoring is applied to the boards where they are, because Panelize
    // would replace the arrangement by a regular grid. A plain array takes the rebuild further
    // down.
    if (p && !plainArray && (isScoring || isProtect)) {
      FManip->ClearSelectedInstances(true);
      if (FManip->SetScoring(CheckBoxScoringX->isChecked(), CheckBoxScoringY->isChecked(), spacing,
                             !ElCheckBoxScoringProtectX->isChecked(),
                             !ElCheckBoxScoringProtectY->isChecked())) {
        viewer->DrawStepItem(true);
      } else {
        // The scoring could not be applied, so the ticks are taken back to match the panel.
        CheckBoxScoringX->setChecked(false);
        CheckBoxScoringY->setChecked(false);
      }
      // Setting scoring takes every tab off the panel; without this the ticked automatic tabs
      // would be gone from a hand-edited panel until the next rebuild.
      if (fPanelPages) fPanelPages->TabChange(Sender);
      fraQelVwr->ShowBound();
    } else if (isFill && p) {
      // The old fill goes first in each case: with both boxes unticked nothing is added again, and
      // with one left the fill is made for that one alone.
      p->RemoveCopperFill();
      if (CheckBoxCopperFillOutside->isChecked() || CheckBoxCopperFillInside->isChecked())
        p->AddCopperFill(CheckBoxCopperFillOutside->isChecked(), CheckBoxCopperFillInside->isChecked(),
                         false, 300000);
      viewer->DrawStepItem(true);
    } else if (Board()->StepIsEmpty()) {
      viewer->SetPanelFrame({});
    } else {
      FManip->Initialize(Board()->Step());
      // Set only when the panelize command comes while there is already a panel; an ordinary
      // change rebuilds the panel without it.
      const bool doubleEmbed = wasPanel && Sender == Action("ActionPanelize");
      const bool scoring = CheckBoxScoringX->isChecked() || CheckBoxScoringY->isChecked();
      // These changes leave the boards where they are, so hand-made arrangements survive them. A
      // single board that is not yet a panel has no frame to set, and only the view is refreshed.
      if (isFrame || isOuter || Sender == RadioGroupCorners || Sender == RadioGroupManufactureAs) {
        if (isOuter) margins = FrameFromOuterDimensions(margins);
        if (p) {
          p->FCorners.Style = GetCornerStyle();
          // Score lines are taken off before the frame changes and put back afterwards, so that
          // they are made for the new outline and not the old one.
          if (scoring) FManip->SetScoring(false, false, spacing, false, false);
          FManip->SetFrame(margins, true);
          if (scoring)
            FManip->SetScoring(CheckBoxScoringX->isChecked(), CheckBoxScoringY->isChecked(), spacing,
                               !ElCheckBoxScoringProtectX->isChecked(),
                               !ElCheckBoxScoringProtectY->isChecked());
        }
      } else if (wasPanel || Sender == Action("ActionPanelize")) {
        FManip->Panelize(instancesX, instancesY, routeWidth, margins, spacing,
                         CheckBoxScoringX->isChecked(), CheckBoxScoringY->isChecked(),
                         CheckBoxCopperFillOutside->isChecked(), CheckBoxCopperFillInside->isChecked(),
                         GetCornerStyle(), false, CheckBoxRot90->isChecked(), doubleEmbed,
                         !ElCheckBoxScoringProtectX->isChecked(),
                         !ElCheckBoxScoringProtectY->isChecked());
        Action("ActionUnpanelize")->setEnabled(true);
      }
      viewer->Initialize(false);
      // Must follow Initialize to have an effect. The section is restored only if the user had
      // zoomed in and there is a panel.
      if (zoomed && Action("ActionUnpanelize")->isEnabled()) viewer->SetZoomBox(zoomBox);
      viewer->SetPanelFrame(margins);
      viewer->DrawStepItem(true);
      // The automatic tabs follow a rebuild or a new frame.
      if (fPanelPages) fPanelPages->TabChange(Sender);
    }
  } catch (const std::exception& e) {
    // The error path skips the refreshes below, so the message has to come after the flag is
    // cleared: the page must answer to changes again.
    fPanelizing = false;
    ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    return;
  }
  fPanelizing = false;
  fraQelVwr->PopulateLayerList();
  // After a typed outer dimension the boxes are left alone, since the user may still be typing in
  // them. Any other change may have altered the size, so they are measured again.
  if (!isOuter) UpdateOuterDimensions();
  boardChanged();
  // The rout-width list is left out because CheckRouteWidth, called from there, may itself have
  // sent this change.
  if (Sender != ComboBoxRouteWidth) UpdateSingleProductState();
  Action("FileReplaceBoard")->setEnabled(Action("FileReplaceBoard")->isVisible() && isPanel());
  if (isCount) {
    auto* count = static_cast<const QSpinBox*>(Sender);
    // Only noted here and reported by RefreshComponentsStatus, once the rebuilt panel is in place.
    // The mark sits on the X box for both directions.
    if (count->value() == count->maximum()) NumberBoxInstancesX->setProperty("atMax", true);
  }
  // The warning comes when the first of the two protections is switched off. Switching off the
  // second does not repeat it, as the other box is no longer ticked by then.
  if ((Sender == ElCheckBoxScoringProtectX && !ElCheckBoxScoringProtectX->isChecked() &&
       ElCheckBoxScoringProtectY->isChecked()) ||
      (Sender == ElCheckBoxScoringProtectY && !ElCheckBoxScoringProtectY->isChecked() &&
       ElCheckBoxScoringProtectX->isChecked()))
    ShowMsg(QStringLiteral("You have disabled routing slot protection.\n\rPlease insure that none of "
                           "the slots which cross scoring lines will cause unwanted damage to "
                           "neighboring boards.\n\rWhen protection is disabled, the manufacturer "
                           "will not be responsible for unwanted notches in board edges."),
            MsgKind::Warning);
  RefreshComponentsStatus();
}

// Derives the visible and enabled states from the board, the panel and the user's rights, without
// relying on the states before. PanelChange ends with it. FIsSingleProductPanel has to be up to
// date by then, which UpdateSingleProductState takes care of.
void TFormMain::RefreshComponentsStatus() {
  if (!NumberBoxInstancesX) return;  // the page is still being built
  const bool isPanelNow = isPanel();
  const bool empty = !Board() || Board()->StepIsEmpty();
  fraQelVwr->SetImgEnabled(!empty);
  // In masks mode the panel page's rules do not apply, and only the rows of the other pages are
  // refreshed.
  if (fMasksMode) {
    if (fPanelPages) fPanelPages->RefreshPageRows();
    return;
  }
  // The other pages work only on a panel: without one the panel page is the one shown.
  if (!isPanelNow && !fPages[1]->isVisibleTo(PanelProperties)) {
    ActionInsertPanelExecute(1);  // refreshes the states again, with the panel page shown
    return;
  }
  const bool manufactureOffered = isPanelNow && !FIsSingleProductPanel;
  RadioGroupManufactureAs->setVisible(manufactureOffered);
  // The choice must not stay on individual boards once it can no longer be seen, or frame and fill
  // would be locked with no way to release them. The reset is silent, so it does not rebuild the
  // panel.
  if (!manufactureOffered) {
    const QSignalBlocker block(RadioGroupManufactureAs);
    RadioGroupManufactureAs->SetItemIndex(0);
  }
  PanelProperties->setVisible(!empty);
  Action("ActionInsertPanel")->setEnabled(!empty);
  for (const char* n : {"ActionInsertTabs", "ActionInsertHoles", "ActionInsertFiducials",
                        "ActionInsertBadMarks", "ActionInsertText", "ActionInsertSpecialMasks",
                        "ActionInsertCoupon", "ActionUnpanelize", "ActionPanelDrawing",
                        "ActionPrice", "ActionRemarkAdd"})
    Action(n)->setEnabled(isPanelNow);
  NumberBoxOuterDimensionX->setEnabled(isPanelNow);
  NumberBoxOuterDimensionY->setEnabled(isPanelNow);
  // Offered for a single board of permitted size; once it is a panel, the unpanelize command takes
  // over.
  Action("ActionPanelize")->setEnabled(!empty && FValidBoardSize && !isPanelNow);
  Action("ActionProdChooser")->setEnabled(!empty && Action("ActionProdChooser")->isVisible());
  // A board with fewer than two layers cannot be saved or published.
  const bool enoughLayers = Board() && Board()->Step() && Board()->Step()->Layers().Count() >= 2;
  const bool saveAs = enoughLayers && (PanelEditorIsOfficeUser() || fMasksMode || isPanelNow);
  Action("FileSaveAs")->setEnabled(saveAs);
  // From the rule, not from the action: "Save As" is hidden from customers, and a hidden action
  // reads as disabled, which kept their panels from being published.
  Action("ActionPublish")->setEnabled(saveAs && (fMasksMode || (isPanelNow && fAccess && fAccess->AllowPublish())));
  ElCheckBoxScoringProtectX->setEnabled(CheckBoxScoringX->isChecked() && isPanelNow);
  ElCheckBoxScoringProtectY->setEnabled(CheckBoxScoringY->isChecked() && isPanelNow);
  // Protection is always on where it cannot be edited.
  if (!ElCheckBoxScoringProtectX->isEnabled()) ElCheckBoxScoringProtectX->setChecked(true);
  if (!ElCheckBoxScoringProtectY->isEnabled()) ElCheckBoxScoringProtectY->setChecked(true);
  // Counts and rotation describe a grid of one board and mean nothing for a panel of different
  // products, so they disappear. The spacing stays visible but locked.
  const bool countsShown = !manufactureOffered;
  for (QWidget* w : std::initializer_list<QWidget*>{NumberBoxInstancesX, NumberBoxInstancesY, LabelInstances,
                                                    LabelInstancesX, LabelInstancesY, CheckBoxRot90})
    w->setVisible(countsShown);
  for (QWidget* w : std::initializer_list<QWidget*>{NumberBoxInstanceSpaceX, NumberBoxInstanceSpaceY,
                                                    LabelInstanceSpace, LabelInstanceSpaceX, LabelInstanceSpaceY})
    w->setEnabled(countsShown);
  LabelRouteWidth->setEnabled(ComboBoxRouteWidth->isEnabled());
  const bool asPanel = RadioGroupManufactureAs->ItemIndex() != 1;
  for (QWidget* w : std::initializer_list<QWidget*>{LabelFrame, NumberBoxFrameN, NumberBoxFrameE, NumberBoxFrameW,
                                                    NumberBoxFrameS, CheckBoxCopperFillOutside,
                                                    CheckBoxCopperFillInside})
    w->setEnabled(asPanel);
  ToolBar(QStringLiteral("Internal use only"))->setVisible(PanelEditorIsOfficeUser());
  if (NumberBoxInstancesX->property("atMax").toBool()) {
    // Cleared before the message is shown, so that a refresh meanwhile does not bring it up a
    // second time.
    NumberBoxInstancesX->setProperty("atMax", false);
    ShowMsg(QStringLiteral("You have reached the maximum number of instances supported for a board of this size."),
            MsgKind::Information);
  }
  if (fPanelPages) fPanelPages->RefreshPageRows();
}

// The dialog arranges the boards of the window's own panel and gets the viewer with it, so the
// frame is set in the viewer before it opens. The redraw follows however the dialog was closed.
void TFormMain::ButtonBinPackClick() {
  TQelStepContainer* p = panel();
  if (!p) return;
  WaitCursor wait;
  const TQelBox margins(nm(NumberBoxFrameW->value()), nm(NumberBoxFrameS->value()),
                        nm(NumberBoxFrameE->value()), nm(NumberBoxFrameN->value()));
  fraQelVwr->Viewer()->SetPanelFrame(margins);
  TDlgBinPack::ShowDialog(p, margins, fraQelVwr->Viewer());
  fraQelVwr->Viewer()->DrawStepItem(true);
}

// With a panel in the window the opener adds to a clone of it; otherwise what it opens replaces
// the board. Failures are thrown before the window's board or stream has been touched, so callers
// need no repair. After that the order is fixed: detach the manipulator, exchange the step, attach
// it to the new one, then refresh the viewer and lists.
void TFormMain::OpenBoard(const ProductFetcher& open, const QString& name) {
  // The opener hands back a board also when it fails (often an empty one): it works on a copy,
  // so a failed add never throws away the window's unsaved panel.
  std::unique_ptr<TQelBoard> work;
  const bool toPanel = isPanel();
  if (toPanel) {
    work = std::make_unique<TQelBoard>(false);
    work->SetStep(Board()->Step()->Clone());
  }
  // The product stream is worked on in a copy too: it becomes the window's only on success.
  QBuffer stream;
  if (toPanel) stream.setData(fProductStream);
  stream.open(QIODevice::ReadWrite);
  // Openers write the product's data through this pointer. It is valid only during the call below,
  // and the guard clears it even when the opener throws.
  fWorkStream = &stream;
  const auto done = qScopeGuard([this] { fWorkStream = nullptr; });
  open(work, name);
  if (!work || !work->Step()) throw Exception(QStringLiteral("Unable to open ") + name);
  // A file with nothing a board is made of comes back as an empty board and no complaint: taking
  // it would throw the window's board away without a word.
  if (!toPanel && work->StepIsEmpty())
    throw Exception(QStringLiteral("Unable to open ") + name +
                    QStringLiteral(": it holds no board data"));
  fProductStream = stream.data();
  // The facade lets go of the old step while it still exists.
  FManip->ClearSelectedInstances(true);
  FManip->SetMove(false);
  fraQelVwr->Viewer()->SetQelManipulator(nullptr);
  if (toPanel) {
    // The finished step is taken out of the working copy and handed to the window's board. The
    // board object stays the same, so viewer and page keep their reference to it.
    Board()->SetStep(work->SetStep(nullptr));
  } else {
    fraQelVwr->SetBoard(std::move(work));
    // Consent to a larger cutter was given for the former board only.
    fIgnoreOuterTool = false;
    FValidBoardSize = ValidBoardSize();
    // Comes before showPanelAsOpened: it sets both counts to 2, which a stored panel then replaces
    // by its own.
    if (FValidBoardSize) SetInstanceLimits();
    showPanelAsOpened();
  }
  FManip->SetStep(Board()->Step());
  FManip->Initialize(Board()->Step());
  // The viewer gets the manipulator back only when that already works on the new step.
  fraQelVwr->Viewer()->SetQelManipulator(FManip.get());
  fraQelVwr->Viewer()->Initialize(false);
  fraQelVwr->PopulateLayerList();
  fraQelVwr->Viewer()->DrawStepItem(true);
  fFrameChooser->SetBoard(Board());
  // The tools on offer depend on the step just taken in and, for an added product, on the last
  // embedded board.
  FillRouteWidths();
}

// Does nothing for a single board, which keeps the values in the boxes. For a panel the counts,
// spacing and frame are read back from it with all signals blocked.
void TFormMain::showPanelAsOpened() {
  TQelStepContainer* p = panel();
  if (!p) return;
  Board()->CalculateGlobalBoundingBox();  // read from a stream, its boards have no boxes yet
  // A stored panel brings its own array, spacing and frame: the boxes show them, not the
  // defaults of a new one, and nothing is rebuilt from them.
  const QSignalBlocker bx(NumberBoxInstancesX), by(NumberBoxInstancesY), sx(NumberBoxInstanceSpaceX),
      sy(NumberBoxInstanceSpaceY), fw(NumberBoxFrameW), fs(NumberBoxFrameS), fe(NumberBoxFrameE), fn(NumberBoxFrameN);
  TQelPoint spacing;
  const TQelPoint array = p->FInstances.GetInstanceArray(spacing);
  // Counts of zero or less mean that the boards form no regular grid; the boxes then keep what
  // they had. A negative spacing is likewise left out, while the counts are still shown.
  if (array.X > 0 && array.Y > 0) {
    // The limits are widened first, because a stored array beyond them would be cut down on
    // display and the next rebuild would then use the wrong number.
    NumberBoxInstancesX->setMaximum(std::max(NumberBoxInstancesX->maximum(), int(array.X)));
    NumberBoxInstancesY->setMaximum(std::max(NumberBoxInstancesY->maximum(), int(array.Y)));
    NumberBoxInstancesX->setValue(int(array.X));
    NumberBoxInstancesY->setValue(int(array.Y));
    if (spacing.X >= 0 && spacing.Y >= 0) {
      // Widened downwards for the same reason: a stored gap of 2000000, or 2 mm, would otherwise
      // show as 2.4 with a minimum of that size.
      NumberBoxInstanceSpaceX->setMinimum(std::min(NumberBoxInstanceSpaceX->minimum(), spacing.X / 1e6));
      NumberBoxInstanceSpaceY->setMinimum(std::min(NumberBoxInstanceSpaceY->minimum(), spacing.Y / 1e6));
      NumberBoxInstanceSpaceX->setValue(spacing.X / 1e6);
      NumberBoxInstanceSpaceY->setValue(spacing.Y / 1e6);
    }
  }
  const TQelBox frame = p->GetFrame();
  // One negative side is enough to ignore the frame as a whole.
  if (frame.W >= 0 && frame.S >= 0 && frame.E >= 0 && frame.N >= 0) {
    NumberBoxFrameW->setValue(frame.W / 1e6);
    NumberBoxFrameS->setValue(frame.S / 1e6);
    NumberBoxFrameE->setValue(frame.E / 1e6);
    NumberBoxFrameN->setValue(frame.N / 1e6);
  }
  // Last, because it subtracts the frame boxes just filled from the panel's size.
  UpdateOuterDimensions();
}

// Also opens the window's first product. In that case the product becomes the board itself and the
// method returns early. With a board present it is first made into a panel if needed, the product
// is fetched unless the panel already contains it, and a new instance is handed to the viewer at
// X, Y to be placed.
void TFormMain::AddProductToPanel(const QObject* Sender, const QString& Name, int X, int Y) {
  // The added board follows the pointer until a left click places it: no tool may take that click.
  if (fPanelPages) fPanelPages->ReleaseToolButtons();
  fIsSaved = false;
  const bool mix = Sender == ElSpinEditMixSearch;
  // The added board must meet neither old automatic tabs nor score lines: both go before it lands.
  if (Action("ActionUnpanelize")->isEnabled() || Sender == Action("FileOpenQel")) {
    QListWidget* autoTabs = fPanelPages ? fPanelPages->CheckListBoxTabs : nullptr;
    // One sender is enough even if both directions are scored: PanelChange reads both boxes, and
    // both are unticked by then.
    QCheckBox* scored = CheckBoxScoringX->isChecked()   ? CheckBoxScoringX
                        : CheckBoxScoringY->isChecked() ? CheckBoxScoringY
                                                        : nullptr;
    bool tabs = false;
    // Only the first two rows stand for automatic tabs; tabs listed after them do not count here.
    for (int i = 0; autoTabs && i < 2 && i < autoTabs->count(); ++i)
      tabs = tabs || autoTabs->item(i)->checkState() == Qt::Checked;
    if (scored || tabs) {
      CheckBoxScoringX->setChecked(false);
      CheckBoxScoringY->setChecked(false);
      if (autoTabs) fPanelPages->UncheckAutoTabs();  // the handler below removes the tabs once
      // As if the user had unticked them: scoring goes (a plain array is rebuilt, a hand-edited
      // panel only loses its score lines) and the automatic tabs follow the rebuild.
      if (scored)
        PanelChange(scored);
      else
        fPanelPages->TabChange(autoTabs);
    }
  }
  try {
    if (mix) {
      // A production mix comes as a panel of its own, made as individual boards.
      ActionFileNewExecute();
      Action("ActionUnpanelize")->setEnabled(false);
      // Silent, since the mix is yet to be loaded and there is nothing to rebuild.
      const QSignalBlocker block(RadioGroupManufactureAs);
      RadioGroupManufactureAs->SetItemIndex(1);
    } else if (!isPanel() && Board()->Step() && Board()->Step()->Layers().Count() > 0 &&
               !Board()->StepIsEmpty()) {
      // Neither remembered automatic tabs nor scoring may come back on the first rebuild.
      CheckBoxScoringX->setChecked(false);
      CheckBoxScoringY->setChecked(false);
      if (fPanelPages) fPanelPages->UncheckAutoTabs();
      FManip->Initialize(Board()->Step());
      // A single board cannot hold a second product, so it is wrapped in a panel of one by one
      // with the frame and spacing from the page. Scoring and rotation are off, to let the new
      // board be placed freely.
      FManip->Panelize(1, 1, GetRouteWidth(),
                       TQelBox(nm(NumberBoxFrameW->value()), nm(NumberBoxFrameS->value()),
                               nm(NumberBoxFrameE->value()), nm(NumberBoxFrameN->value())),
                       TQelPoint(nm(NumberBoxInstanceSpaceX->value()), nm(NumberBoxInstanceSpaceY->value())),
                       false, false, CheckBoxCopperFillOutside->isChecked(),
                       CheckBoxCopperFillInside->isChecked(), GetCornerStyle(), false, false, false,
                       false, false);
      UpdateSingleProductState();
      fraQelVwr->Viewer()->Initialize(false);
      Action("ActionUnpanelize")->setEnabled(true);
    }
    int index = -1;
    // A product already on the panel is recognized by its name and gets another instance without
    // being fetched again.
    if (TQelStepContainer* p = panel())
      for (qsizetype i = 0; i < p->Embeddeds().Count(); ++i)
        if (p->Embeddeds().GetItem(i)->Name() == Name) index = int(i);
    // Read after the wrapping above, so it is false only when the window had no usable board. It
    // must also be read before OpenBoard, as the opened file can itself be a panel.
    const bool hadPanel = isPanel();
    if (index < 0) {
      ProductFetcher fetch = fFetchProduct;
      // A fetcher supplied from outside goes first; the built-in ones read the files directly.
      // They use fWorkStream and so may run only inside OpenBoard.
      if (mix)
        fetch = fFetchMix ? fFetchMix : [this](std::unique_ptr<TQelBoard>& board, const QString& nr) {
          TQelOpenFile::OpenMix(board, nr, *fWorkStream, fpNonGraphic, true);
        };
      else if (!fetch)
        fetch = [this](std::unique_ptr<TQelBoard>& board, const QString& nr) {
          ShowOpenWarnings(TQelOpenFile::OpenProduct(board, nr, *fWorkStream, fpNonGraphic,
                                                     QString(), GetRouteWidth(), false),
                           nr);
        };
      OpenBoard(fetch, Name);
      // A product stored without a name of its own (and without publish information to take one
      // from) is known by the number the window opened it with: the publish information, the
      // panel's name and the owner lookup of its boards all go by the step's name.
      if (Sender == this && Board()->Step() && Board()->Step()->Name().isEmpty())
        Board()->Step()->SetName(fProdNr);
      if (mix) {
        // The mix keeps its frame in the viewer.
        if (TQelStepContainer* p = panel()) fraQelVwr->Viewer()->SetPanelFrame(p->GetFrame());
        fraQelVwr->Viewer()->DrawStepItem(true);
        SetProdNr(Name);
        UpdateSingleProductState();
        boardChanged();
        return;
      }
      // The opened product already fills the window, so there is no instance to place and the
      // panel's lists need no update.
      if (!hadPanel) {
        SetProdNr(Name);
        // The opened product now lists the products that can share its panel.
        if (loadProductRecord() && fFrameChooser) fFrameChooser->SetKeyProductNr(*fProduct);
        if (fPanelPages) fPanelPages->ProductOpened();
        UpdateSingleProductState();  // the board's own rout tool may need the user's consent
        boardChanged();
        return;
      }
      if (fPanelPages) fPanelPages->ProductOpened();
      // Sent as a frame change, so the frame is set again with the new product embedded while the
      // boards already placed stay where they are.
      PanelChange(NumberBoxFrameW);
    }
    if (TQelStepContainer* p = panel()) {
      // A product just fetched is the last one embedded.
      if (index < 0) index = int(p->Embeddeds().Count()) - 1;
      fraQelVwr->Viewer()->InsertNewInstance(index, X, Y);
      ComboBoxRouteWidth->setEnabled(false);
      // The name is formed from the products on the panel, so it has to be renewed before it is
      // shown as the product number.
      p->UpdateMultiPanelName();
      SetProdNr(p->Name());
    }
  } catch (const EMppRestrictionViolation&) {
    return;  // a product that may not join a panel: dropped without a message
  }
  // Reached only when a board was really added or repeated; other exceptions go on to the caller.
  fFrameChooser->UpdateCounts();
  FillRouteWidths();
  Q_UNUSED(Sender);
}

// Returns false, leaving the present record untouched, when the user is offline or not logged in,
// the board has no step, or the server cannot supply the product.
bool TFormMain::loadProductRecord() {
  // A product opened by its number brings its record (type, flex, owner) from the server.
  bool number = false;
  if (!fLogin || !fAccess || fAccess->OfflineMode() || !Board()->Step()) return false;
  // Names that are not plain positive numbers, such as those of files or mixed panels, have no
  // record to ask for; toInt gives 0 for them.
  if (fProdNr.toInt(&number) <= 0 || !number) return false;
  if (!fLogin->PopulateProduct(*Board()->Step(), fProdNr)) return false;
  // A copy of its own, so that the next product loaded through the login does not change this
  // window's record.
  fProduct = fLogin->FProduct->Clone();
  return true;
}

// Fills the page with signals blocked and then sends one change for all of it; otherwise each
// stored value would rebuild the panel in turn.
void TFormMain::readSettings() {
  const TIniFile ini(ConfigIniPath());
  fSettings = TPanelSettings::Read(ini, TPanelSettings::Reader::Window);
  const TPanelSettings& s = fSettings;
  const QSignalBlocker b1(ComboBoxRouteWidth);
  // Looked up by text, as the stored number is a tool index and not a row. A tool that the current
  // board does not permit gives way to the first row.
  const int sel = ComboBoxRouteWidth->findText(routeWidthTextOfIndex(s.Tool));
  ComboBoxRouteWidth->setCurrentIndex(sel >= 0 ? sel : 0);
  for (auto [box, v] : {std::pair{NumberBoxFrameN, s.Frame}, std::pair{NumberBoxFrameE, s.FrameE},
                        std::pair{NumberBoxFrameS, s.FrameS}, std::pair{NumberBoxFrameW, s.FrameW}}) {
    const QSignalBlocker b(box);
    box->setValue(v);
  }
  for (auto [box, v] : {std::pair{NumberBoxInstanceSpaceX, s.FrameSpaceX},
                        std::pair{NumberBoxInstanceSpaceY, s.FrameSpaceY}}) {
    const QSignalBlocker b(box);
    // Lowered first, so that a stored gap below the present cutter's width is not clamped on the
    // way in.
    box->setMinimum(std::min(box->minimum(), v));
    box->setValue(v);
  }
  // These need no blocking, because setChecked does not send clicked. The pairing of T with the
  // inner and B with the outer fill must match writeSettings.
  for (auto [box, v] : {std::pair{CheckBoxScoringX, s.FrameScoreX}, std::pair{CheckBoxScoringY, s.FrameScoreY},
                        std::pair{CheckBoxCopperFillInside, s.FrameFillT},
                        std::pair{CheckBoxCopperFillOutside, s.FrameFillB}})
    box->setChecked(v);
  {
    const QSignalBlocker b(RadioGroupCorners);
    RadioGroupCorners->SetItemIndex(s.Rounded);
  }
  // Has no effect while no board is loaded; the boxes then simply hold the values for the first
  // one.
  PanelChange(NumberBoxFrameW);
  if (fPanelPages) fPanelPages->ReadSettings(s);
}

// Starts from the settings read earlier, so values that the pages do not show are written back
// unchanged.
void TFormMain::writeSettings() {
  TIniFile ini(ConfigIniPath());
  if (!PanelSettingsMru(ini)) return;  // the options dialog fixed the values: leave them
  TPanelSettings s = fSettings;
  const int idx = GetRouteWidthIndex();
  // Stored as the tool's index and not as the row, since the rows depend on the board that happens
  // to be open.
  s.Tool = ComboBoxRouteWidth->currentIndex() < 0 ? 0 : idx;
  s.Frame = NumberBoxFrameN->value();
  s.FrameE = NumberBoxFrameE->value();
  s.FrameS = NumberBoxFrameS->value();
  s.FrameW = NumberBoxFrameW->value();
  s.FrameSpaceX = NumberBoxInstanceSpaceX->value();
  s.FrameSpaceY = NumberBoxInstanceSpaceY->value();
  s.FrameScoreX = CheckBoxScoringX->isChecked();
  s.FrameScoreY = CheckBoxScoringY->isChecked();
  s.FrameFillT = CheckBoxCopperFillInside->isChecked();
  s.FrameFillB = CheckBoxCopperFillOutside->isChecked();
  // A group without a selection gives -1, which is stored as 0, square corners.
  s.Rounded = RadioGroupCorners->ItemIndex() < 0 ? 0 : RadioGroupCorners->ItemIndex();
  if (fPanelPages) fPanelPages->WriteSettings(s);
  s.Write(ini);
}
