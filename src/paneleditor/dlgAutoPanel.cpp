/*
 * Runs the modal editor for panel scripts: a list of script files, the settings of the chosen one
 * and its frame objects. Selecting a line loads the file into FScript and fills the controls.
 * Edited settings flow back at once through ParamChange, edited objects on their own Save through
 * btnSaveObjClick, and btnSaveClick writes FScript to disk. The labels pnlRadio and LabelMod are
 * themselves the modified state, by which lists and buttons are locked or released. Code that
 * fills controls sets FLoading, or the change signals would count as edits.
 */
#include "paneleditor/dlgAutoPanel.h"

#include "paneleditor/PanelPagePictures.h"
#include "paneleditor/QelPanelPagesUtil.h"
#include "paneleditor/QelRadioGroup.h"
#include "platform/AppPaths.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "widgets/OpenDocument.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Marks a line whose script has no file yet. The number lies above the pictures 0 to 2 of stored
// scripts, so savable() refuses a plain Save and the user has to go through Save as, which gives
// the line a file.
constexpr int kNewScriptPicture = 10;
// The script's file path. An empty one means that nothing is on disk: loading then gives a default
// script, and deleting just drops the line.
constexpr int kPathRole = Qt::UserRole;
constexpr int kPictureRole = Qt::UserRole + 1;
constexpr int kObjectRole = Qt::UserRole + 2;  // the script object the line stands for

// A line's picture: its number is kept beside the icon, as saving tells new scripts by it.
void setLinePicture(QTreeWidgetItem* line, int picture) {
  line->setData(0, kPictureRole, picture);
  line->setIcon(0, QIcon(QPixmap::fromImage(PanelScriptPicture(picture))));
}

QIcon shapeIcon(int shape) { return QIcon(QPixmap::fromImage(PadShapePicture(shape))); }

// Millimetres, in the order of the combo box. The script's RoutDia holds the position and not the
// width, so RoutDia 2 is 1.8 mm; reordering the table would change the meaning of scripts already
// saved.
const double kRoutWidths[6] = {2.4, 2.0, 1.8, 1.6, 1.2, 1.0};

// The boxes work in millimetres and the script in nanometres. This is the way back from the
// division by 1e6 done when the controls are filled.
int32_t nmOf(const QDoubleSpinBox* b) { return nm(b->value()); }

QDoubleSpinBox* box(double lo, double hi, double value, int decimals = 1) {
  return pageNumberBox("", lo, hi, value, decimals);
}

// Takes either line ending: it splits at line feeds and drops a carriage return at the end of a
// line. A final line break leaves one empty string, which is removed, so a file of two terminated
// lines gives two entries. An empty file gives an empty list, which the import tests for.
QStringList readLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Cannot open file \"") + path + QStringLiteral("\""));
  QString text = QString::fromUtf8(f.readAll());
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Replaces the whole file and throws when opening or writing fails. btnSaveClick clears the
// modified mark after this call, so a throw leaves the script marked as modified.
void writeText(const QString& path, const QString& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Cannot create file \"") + path + QStringLiteral("\""));
  if (f.write(text.toUtf8()) < 0) throw Exception(QStringLiteral("Cannot write file \"") + path + QStringLiteral("\""));
}

// The text-layer entries of the object panel and the styles they serve.
const struct {
  const char* name;
  // Stored as the object's Layer and kept as the data of the combo item, since the item's position
  // differs from style to style.
  int32_t id;
  // Which styles may use the layer: annotation fields the legends and solder masks, texts all six
  // layers, bar codes just the two legends.
  bool annot, text, bar;
} kLayers[] = {{"Legend top", 769, true, true, true},         {"Legend bottom", 1025, true, true, true},
               {"Solder mask top", 768, true, true, false},   {"Solder mask bottom", 1024, true, true, false},
               {"Copper top", 1280, false, true, false},      {"Copper bottom", 1281, false, true, false}};

}  // namespace

void TdlgAutoPanelExecute() { TdlgAutoPanel::Execute(); }

void TdlgAutoPanel::Execute() {
  // The dialog lives for one modal run; FScript and what was not saved from it go with it.
  TdlgAutoPanel dlg(QApplication::activeWindow());
  dlg.exec();
}

// A folder set in fFolder takes precedence over scriptFolder(). Listing, saving, renaming and
// importing go through here, so they agree on the place.
QString TdlgAutoPanel::Folder() const { return fFolder.isEmpty() ? scriptFolder() : fFolder; }

TdlgAutoPanel::~TdlgAutoPanel() = default;

TdlgAutoPanel::TdlgAutoPanel(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgAutoPanel"));
  setWindowTitle(QStringLiteral("Autopanel script manager"));
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  pnlRadio = new QLabel(QStringLiteral("The selected script has been modified"));
  pnlRadio->setObjectName(QStringLiteral("pnlRadio"));
  pnlRadio->setStyleSheet(warningStyleSheet(palette(), QStringLiteral("font-weight: bold;")));
  LabelMod = new QLabel(QStringLiteral("Object has been modified"));
  LabelMod->setObjectName(QStringLiteral("LabelMod"));
  LabelMod->setStyleSheet(pnlRadio->styleSheet());
  top->addWidget(pnlRadio), top->addStretch(1), top->addWidget(LabelMod);
  outer->addLayout(top);
  auto* body = new QHBoxLayout;
  outer->addLayout(body, 1);

  // Scripts.
  auto* left = new QGroupBox(QStringLiteral("Scripts"));
  auto* l = new QVBoxLayout(left);
  eltScripts = new QTreeWidget;
  eltScripts->setObjectName(QStringLiteral("eltScripts"));
  eltScripts->setHeaderHidden(true);
  eltScripts->setRootIsDecorated(false);
  eltScripts->setContextMenuPolicy(Qt::CustomContextMenu);
  l->addWidget(eltScripts, 1);
  auto* sb = new QHBoxLayout;
  btnNew = new QPushButton(QStringLiteral("New"));
  btnSave = new QPushButton(QStringLiteral("Save"));
  btnSave->setToolTip(QStringLiteral("Save panel script"));
  btnSaveAs = new QPushButton(QStringLiteral("Save as"));
  btnSaveAs->setToolTip(QStringLiteral("Save copy of panel script with new name"));
  btnCancelScript = new QPushButton(QStringLiteral("Cancel"));
  btnCancelScript->setToolTip(QStringLiteral("Cancel editing panel script"));
  for (QPushButton* b : {btnNew, btnSave, btnSaveAs, btnCancelScript}) sb->addWidget(b);
  l->addLayout(sb);
  body->addWidget(left);

  pnlSettings = new QWidget;
  pnlSettings->setObjectName(QStringLiteral("pnlSettings"));
  buildSettings(pnlSettings);
  body->addWidget(pnlSettings, 1);

  auto* objects = new QGroupBox(QStringLiteral("Objects in panel frame"));
  auto* o = new QVBoxLayout(objects);
  eltObjects = new QTreeWidget;
  eltObjects->setObjectName(QStringLiteral("eltObjects"));
  eltObjects->setHeaderHidden(true);
  eltObjects->setRootIsDecorated(false);
  eltObjects->setContextMenuPolicy(Qt::CustomContextMenu);
  o->addWidget(eltObjects, 1);
  auto* ob = new QHBoxLayout;
  btnNewObj = new QPushButton(QStringLiteral("Add"));
  btnNewObj->setToolTip(QStringLiteral("Add frame object"));
  btnSaveObj = new QPushButton(QStringLiteral("Save"));
  btnSaveObj->setToolTip(QStringLiteral("Save changes to frame object"));
  btnCancelObj = new QPushButton(QStringLiteral("Cancel"));
  btnCancelObj->setToolTip(QStringLiteral("Cancel editing frame object"));
  for (QPushButton* b : {btnNewObj, btnSaveObj, btnCancelObj}) ob->addWidget(b);
  o->addLayout(ob);
  buildObjectPanels();
  o->addWidget(pnlObjects);
  body->addWidget(objects, 1);
  auto* close = new QPushButton(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("btnClose"));
  outer->addWidget(close, 0, Qt::AlignRight);

  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // This signal also comes when code selects or removes a line, and btnNewClick and
  // mnuDeleteScriptClick rely on it to refresh the panels. Where a reload would throw away edits,
  // the code blocks the list's signals first.
  connect(eltScripts, &QTreeWidget::currentItemChanged, this,
          [this] { guardedCall([&] { eltScriptsItemFocused(); }); });
  connect(eltObjects, &QTreeWidget::currentItemChanged, this,
          [this] { guardedCall([&] { eltObjectsItemFocused(); }); });
  connect(btnNew, &QPushButton::clicked, this, [this] { guardedCall([&] { btnNewClick(); }); });
  connect(btnSave, &QPushButton::clicked, this, [this] { guardedCall([&] { btnSaveClick(false); }); });
  connect(btnSaveAs, &QPushButton::clicked, this, [this] { guardedCall([&] { btnSaveClick(true); }); });
  connect(btnCancelScript, &QPushButton::clicked, this, [this] { guardedCall([&] { btnCancelScriptClick(); }); });
  connect(btnNewObj, &QPushButton::clicked, this, [this] { guardedCall([&] { btnNewObjClick(); }); });
  connect(btnSaveObj, &QPushButton::clicked, this, [this] { guardedCall([&] { btnSaveObjClick(); }); });
  connect(btnCancelObj, &QPushButton::clicked, this, [this] { guardedCall([&] { btnCancelObjClick(); }); });
  connect(eltScripts, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    const bool focused = eltScripts->currentItem() != nullptr;
    QAction* rename = menu.addAction(QStringLiteral("&Rename script..."));
    QAction* exp = menu.addAction(QStringLiteral("&Export script..."));
    QAction* imp = menu.addAction(QStringLiteral("&Import script..."));
    menu.addSeparator();
    QAction* dl = menu.addAction(QStringLiteral("Downloadable scripts"));
    menu.addSeparator();
    QAction* del = menu.addAction(QStringLiteral("&Delete script"));
    rename->setEnabled(focused), exp->setEnabled(focused), del->setEnabled(focused);
    // Closing the menu without a choice returns null, which matches none of the actions, so
    // nothing runs.
    QAction* c = menu.exec(eltScripts->viewport()->mapToGlobal(at));
    guardedCall([&] {
      if (c == rename) mnuRenameScriptClick();
      if (c == exp) mnuExportScriptClick();
      if (c == imp) mnuImportScriptClick();
      if (c == dl) mnuDownloadClick();
      if (c == del) mnuDeleteScriptClick();
    });
  });
  connect(eltObjects, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    QAction* del = menu.addAction(QStringLiteral("Delete frame object"));
    del->setEnabled(eltObjects->currentItem() != nullptr);
    if (menu.exec(eltObjects->viewport()->mapToGlobal(at)) == del) guardedCall([&] { mnuDeleteObjectClick(); });
  });
  pnlSettings->hide();
  pnlObjects->hide();
  // The object's mark goes first: SetScriptModified asks ObjectModified() when it decides on "Save
  // as".
  SetObjectModified(false);
  SetScriptModified(false);
  resize(1100, 680);
}

// Creates the settings controls with their starting values and connects them at the end, so that
// the starting values raise no ParamChange. The ranges given here are not final:
// RouteWidthScoringChange later moves the limits of the spacings, the hole diameter and the tab
// length to suit the rout width.
void TdlgAutoPanel::buildSettings(QWidget* host) {
  auto* v = new QVBoxLayout(host);
  auto* style = new QGroupBox(QStringLiteral("Script style"));
  auto* sl = new QHBoxLayout(style);
  // Each style's picture stands between the indicator and the caption, in the room the caption
  // would otherwise leave blank for it.
  rbBest = new QRadioButton(QStringLiteral("Best fit"));
  rbFix = new QRadioButton(QStringLiteral("Fixed size"));
  rbObj = new QRadioButton(QStringLiteral("Frame objects only"));
  rbBest->setObjectName(QStringLiteral("rbBest")), rbFix->setObjectName(QStringLiteral("rbFix"));
  rbObj->setObjectName(QStringLiteral("rbObj"));
  rbBest->setChecked(true);
  // The picture is part of the button, so a click on it ticks the button as the caption does.
  for (int i = 0; i < 3; ++i) {
    QRadioButton* rb = i == 0 ? rbBest : i == 1 ? rbFix : rbObj;
    rb->setIcon(QIcon(QPixmap::fromImage(PanelScriptPicture(i))));
    rb->setIconSize(QSize(16, 16));
  }
  sl->addWidget(rbBest), sl->addWidget(rbFix), sl->addWidget(rbObj);
  v->addWidget(style);

  grpSize = new QGroupBox(QStringLiteral("Panel size"));
  auto* g = new QGridLayout(grpSize);
  g->addWidget(new QLabel(QStringLiteral("Long side")), 0, 1), g->addWidget(new QLabel(QStringLiteral("Short side")), 0, 2);
  // The new boxes are handed back through references to the member pointers. The label's object
  // name is made from its caption ("Minimum" becomes lblMinimum) and ShowModeControls looks it up
  // by that name, so a caption changed here has to be changed there too.
  const auto row = [&](int r, const char* label, QDoubleSpinBox*& a, QDoubleSpinBox*& b, double va, double vb) {
    auto* lab = new QLabel(QLatin1String(label));
    lab->setObjectName(QStringLiteral("lbl") + QLatin1String(label));
    g->addWidget(lab, r, 0);
    a = box(0, 600, va), b = box(0, 600, vb);
    g->addWidget(a, r, 1), g->addWidget(b, r, 2);
  };
  row(1, "Minimum", nbMinLong, nbMinShort, 80, 80);
  row(2, "Ideal", nbBestLong, nbBestShort, 250, 150);
  row(3, "Maximum", nbMaxLong, nbMaxShort, 350, 250);
  nbBestLong->setObjectName(QStringLiteral("nbBestLong")), nbBestShort->setObjectName(QStringLiteral("nbBestShort"));
  nbMinLong->setObjectName(QStringLiteral("nbMinLong")), nbMaxLong->setObjectName(QStringLiteral("nbMaxLong"));
  CheckBoxRotate = new QCheckBox(QStringLiteral("Do not rotate boards in panel"));
  g->addWidget(CheckBoxRotate, 4, 0, 1, 3);
  v->addWidget(grpSize);

  grpProps = new QGroupBox(QStringLiteral("Panel properties"));
  auto* p = new QGridLayout(grpProps);
  p->addWidget(new QLabel(QStringLiteral("Rout Width")), 0, 0);
  ComboBoxRouteWidth = new QComboBox;
  ComboBoxRouteWidth->setObjectName(QStringLiteral("ComboBoxRouteWidth"));
  p->addWidget(ComboBoxRouteWidth, 0, 1);
  CheckBoxScoringX = new QCheckBox(QStringLiteral("X-Scoring"));
  CheckBoxScoringY = new QCheckBox(QStringLiteral("Y-Scoring"));
  p->addWidget(CheckBoxScoringX, 0, 2), p->addWidget(CheckBoxScoringY, 0, 3);
  auto* frameLabel = new QLabel(QStringLiteral("Frame"));
  frameLabel->setObjectName(QStringLiteral("lblFrame"));
  p->addWidget(frameLabel, 1, 0);
  nbFrameW = box(0, 99.9, 10), nbFrameN = box(0, 99.9, 10), nbFrameE = box(0, 99.9, 10), nbFrameS = box(0, 99.9, 10);
  nbFrameW->setObjectName(QStringLiteral("nbFrameW"));
  p->addWidget(nbFrameN, 1, 2), p->addWidget(nbFrameW, 2, 1), p->addWidget(nbFrameE, 2, 3), p->addWidget(nbFrameS, 3, 2);
  p->addWidget(new QLabel(QStringLiteral("Instance Spacing")), 4, 0);
  nbInstanceSpaceX = box(0, 99.99, 2.4, 2), nbInstanceSpaceY = box(0, 99.99, 2.4, 2);
  nbInstanceSpaceX->setObjectName(QStringLiteral("nbInstanceSpaceX"));
  nbInstanceSpaceY->setObjectName(QStringLiteral("nbInstanceSpaceY"));
  p->addWidget(new QLabel(QStringLiteral("X")), 4, 1), p->addWidget(nbInstanceSpaceX, 4, 2);
  p->addWidget(new QLabel(QStringLiteral("Y")), 5, 1), p->addWidget(nbInstanceSpaceY, 5, 2);
  p->addWidget(new QLabel(QStringLiteral("Copper fill:")), 6, 0);
  CheckBoxCopperFillOutside = new QCheckBox(QStringLiteral("Outer"));
  CheckBoxCopperFillInside = new QCheckBox(QStringLiteral("Inner"));
  p->addWidget(CheckBoxCopperFillOutside, 6, 1), p->addWidget(CheckBoxCopperFillInside, 6, 2);
  CheckBoxCoupon = new QCheckBox(QStringLiteral("Registration control coupon:"));
  p->addWidget(CheckBoxCoupon, 7, 0, 1, 3);
  RadioGroupCorners = new TQelRadioGroup(QStringLiteral("RadioGroupCorners"), QStringLiteral("Corners"),
                                         {QStringLiteral("Square"), QStringLiteral("Rounded"),
                                          QStringLiteral("Side chamf."), QStringLiteral("Top chamf.")},
                                         4);
  p->addWidget(RadioGroupCorners, 8, 0, 1, 4);
  v->addWidget(grpProps);

  grpTabs = new QGroupBox(QStringLiteral("Break-off tabs"));
  auto* t = new QGridLayout(grpTabs);
  t->addWidget(new QLabel(QStringLiteral("Place at")), 0, 0);
  chkTabCenters = new QCheckBox(QStringLiteral("Centers"));
  chkTabCorners = new QCheckBox(QStringLiteral("Corners"));
  chkTabCenters->setToolTip(QStringLiteral("Auto place tabs at route centers and corners"));
  t->addWidget(chkTabCenters, 0, 1), t->addWidget(chkTabCorners, 0, 2);
  t->addWidget(new QLabel(QStringLiteral("Tab length")), 1, 0);
  nbTabLength = box(1, 100, 2.4, 2);
  nbTabLength->setObjectName(QStringLiteral("nbTabLength"));
  t->addWidget(nbTabLength, 1, 1);
  auto* holes = new QGroupBox(QStringLiteral("Mousebite holes"));
  auto* h = new QGridLayout(holes);
  CheckBoxTabHoles = new QCheckBox(QStringLiteral("Add mousebite holes"));
  CheckBoxTabHoles->setObjectName(QStringLiteral("CheckBoxTabHoles"));
  CheckBoxTabHoles->setChecked(true);
  h->addWidget(CheckBoxTabHoles, 0, 0, 1, 2);
  nbTabHoleDiameter = box(0.3, 1.8, 0.5, 2), nbTabHoleSpacing = box(0.19, 10, 0.4, 2);
  nbTabHoleOffset = box(-0.25, 0.25, 0, 2);
  nbTabHoleDiameter->setObjectName(QStringLiteral("nbTabHoleDiameter"));
  h->addWidget(new QLabel(QStringLiteral("Diameter")), 1, 0), h->addWidget(nbTabHoleDiameter, 1, 1);
  h->addWidget(new QLabel(QStringLiteral("Spacing")), 2, 0), h->addWidget(nbTabHoleSpacing, 2, 1);
  h->addWidget(new QLabel(QStringLiteral("Offset")), 3, 0), h->addWidget(nbTabHoleOffset, 3, 1);
  t->addWidget(holes, 2, 0, 1, 3);
  CheckBoxRemoveSldMskTabs = new QCheckBox(QStringLiteral("Remove soldermask"));
  t->addWidget(CheckBoxRemoveSldMskTabs, 3, 0, 1, 3);
  v->addWidget(grpTabs);
  v->addStretch(1);

  // A choice toggles one button off and another on. Reacting to the second alone gives one
  // ParamChange per choice, and by then the new button is already checked.
  for (QRadioButton* r : {rbBest, rbFix, rbObj})
    connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
      if (on) guardedCall([&] { ParamChange(r); });
    });
  for (QDoubleSpinBox* b : {nbMinLong, nbMinShort, nbBestLong, nbBestShort, nbMaxLong, nbMaxShort, nbFrameW, nbFrameN,
                            nbFrameE, nbFrameS, nbInstanceSpaceX, nbInstanceSpaceY, nbTabLength, nbTabHoleDiameter,
                            nbTabHoleSpacing, nbTabHoleOffset})
    connect(b, &QDoubleSpinBox::valueChanged, this, [this, b] { guardedCall([&] { ParamChange(b); }); });
  for (QCheckBox* c : {CheckBoxRotate, CheckBoxCopperFillOutside, CheckBoxCopperFillInside, CheckBoxCoupon,
                       chkTabCenters, chkTabCorners, CheckBoxTabHoles, CheckBoxRemoveSldMskTabs})
    connect(c, &QCheckBox::toggled, this, [this, c] { guardedCall([&] { ParamChange(c); }); });
  connect(RadioGroupCorners, &TQelRadioGroup::Click, this, [this] { guardedCall([&] { ParamChange(RadioGroupCorners); }); });
  // Rout width and scoring have their own handler because they move the limits of other boxes. It
  // ends in ParamChange, so these settings reach FScript by the same way.
  connect(ComboBoxRouteWidth, &QComboBox::currentIndexChanged, this,
          [this] { guardedCall([&] { RouteWidthScoringChange(); }); });
  for (QCheckBox* c : {CheckBoxScoringX, CheckBoxScoringY})
    connect(c, &QCheckBox::toggled, this, [this] { guardedCall([&] { RouteWidthScoringChange(); }); });
}

void TdlgAutoPanel::buildObjectPanels() {
  // fillObject picks the pages by number, so the order of the addWidget calls below must stay: 0
  // fiducials, 1 tooling holes, 2 break-off holes, 3 bad marks, and 4 shared by annotation field,
  // text and bar code.
  pnlObjects = new QStackedWidget;
  pnlObjects->setObjectName(QStringLiteral("pnlObjects"));
  // Builds a handler that passes the control itself on, because ObjectChange needs to know the
  // sender for its fiducial, bar code and reference point rules.
  const auto changed = [this](QObject* w) { return [this, w] { guardedCall([&] { ObjectChange(w); }); }; };
  const auto watchBox = [&](QDoubleSpinBox* b) { connect(b, &QDoubleSpinBox::valueChanged, this, changed(b)); };
  const auto watchCheck = [&](QCheckBox* c) { connect(c, &QCheckBox::toggled, this, changed(c)); };
  const auto watchGroup = [&](TQelRadioGroup* g) { connect(g, &TQelRadioGroup::Click, this, changed(g)); };
  const auto watchCombo = [&](QComboBox* c) { connect(c, &QComboBox::currentIndexChanged, this, changed(c)); };
  const QStringList cornerRef{QStringLiteral("Corner"), QStringLiteral("Center")};
  // Lays four check boxes out two by two: box i goes to row + i / 2 and column i % 2, so box 3 is
  // at the lower right. The names must keep the order of the bit arrays in fillObject and
  // objectFromControls, which pair box i with bit i.
  const auto corners4 = [&](QGridLayout* g, int row, QCheckBox* (&c)[4], const char* const (&names)[4]) {
    for (int i = 0; i < 4; ++i) {
      c[i] = new QCheckBox(QLatin1String(names[i]));
      g->addWidget(c[i], row + i / 2, i % 2);
      watchCheck(c[i]);
    }
  };
  static const char* const kCornerNames[4] = {"NW", "NE", "SW", "SE"};

  {  // 0 fiducial
    auto* w = new QGroupBox(QStringLiteral("Fiducial marks"));
    auto* g = new QGridLayout(w);
    fidTop = new QCheckBox(QStringLiteral("Top")), fidBottom = new QCheckBox(QStringLiteral("Bottom"));
    fidStencil = new QCheckBox(QStringLiteral("Stencil"));
    g->addWidget(fidTop, 0, 0), g->addWidget(fidBottom, 0, 1), g->addWidget(fidStencil, 0, 2);
    for (QCheckBox* c : {fidTop, fidBottom, fidStencil}) watchCheck(c);
    g->addWidget(new QLabel(QStringLiteral("Locations (corners)\nrelative to:")), 1, 0, 1, 3);
    corners4(g, 2, fidCorner, kCornerNames);
    fidRelTo = new TQelRadioGroup(QStringLiteral("fidRelTo"), QString(), {QStringLiteral("Panel"), QStringLiteral("Boards")}, 2);
    g->addWidget(fidRelTo, 4, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Size")), 5, 0);
    g->addWidget(new QLabel(QStringLiteral("Copper")), 6, 0);
    nbFiducialSize = box(0.1, 30, 1, 2);
    fidCuShape = new QComboBox, fidSmShape = new QComboBox;
    fidCuShape->addItems({QStringLiteral("Round"), QStringLiteral("Square"), QStringLiteral("Rectangle")});
    fidSmShape->addItems({QStringLiteral("Round"), QStringLiteral("Square")});
    // An item's position serves both as the shape number stored in the object and as the number of
    // its picture.
    for (QComboBox* c : {fidCuShape, fidSmShape})
      for (int i = 0; i < c->count(); ++i) c->setItemIcon(i, shapeIcon(i));
    g->addWidget(nbFiducialSize, 6, 1), g->addWidget(fidCuShape, 6, 2);
    g->addWidget(new QLabel(QStringLiteral("Soldermask")), 7, 0);
    nbFidSldMskOpening = box(0.1, 30, 2, 2);
    g->addWidget(nbFidSldMskOpening, 7, 1), g->addWidget(fidSmShape, 7, 2);
    g->addWidget(new QLabel(QStringLiteral("Clear zone")), 8, 0);
    nbFidClearZone = box(0.3, 10, 3, 2);
    g->addWidget(nbFidClearZone, 8, 1);
    fidRefX = new TQelRadioGroup(QStringLiteral("fidRefX"), QStringLiteral("X dist. from:"), cornerRef, 2);
    fidRefY = new TQelRadioGroup(QStringLiteral("fidRefY"), QStringLiteral("Y dist. from:"), cornerRef, 2);
    fidPosX = box(0, 1000, 5, 2), fidPosY = box(0, 1000, 5, 2);
    g->addWidget(fidRefX, 9, 0, 1, 2), g->addWidget(fidPosX, 9, 2);
    g->addWidget(fidRefY, 10, 0, 1, 2), g->addWidget(fidPosY, 10, 2);
    for (QDoubleSpinBox* b : {nbFiducialSize, nbFidSldMskOpening, nbFidClearZone, fidPosX, fidPosY}) watchBox(b);
    for (TQelRadioGroup* r : {fidRelTo, fidRefX, fidRefY}) watchGroup(r);
    for (QComboBox* c : {fidCuShape, fidSmShape}) watchCombo(c);
    pnlObjects->addWidget(w);
  }
  {  // 1 tooling
    auto* w = new QGroupBox(QStringLiteral("Tooling holes"));
    auto* g = new QGridLayout(w);
    g->addWidget(new QLabel(QStringLiteral("Locations")), 0, 0, 1, 2);
    corners4(g, 1, toolCorner, kCornerNames);
    rbHoles = new QRadioButton(QStringLiteral("Holes")), rbSlots = new QRadioButton(QStringLiteral("Slots"));
    rbHoles->setChecked(true);
    g->addWidget(rbHoles, 3, 0), g->addWidget(rbSlots, 3, 1);
    lblDrillWidth = new QLabel(QStringLiteral("Diameter:")), lblDrillHeight = new QLabel(QStringLiteral("H:"));
    nbCornerDrillWidth = box(0.1, 6.3, 3, 2), nbCornerDrillHeight = box(0.8, 200, 3, 2);
    g->addWidget(lblDrillWidth, 4, 0), g->addWidget(nbCornerDrillWidth, 4, 1);
    g->addWidget(lblDrillHeight, 5, 0), g->addWidget(nbCornerDrillHeight, 5, 1);
    toolRefX = new TQelRadioGroup(QStringLiteral("toolRefX"), QStringLiteral("X dist. from:"), cornerRef, 2);
    toolRefY = new TQelRadioGroup(QStringLiteral("toolRefY"), QStringLiteral("Y dist. from:"), cornerRef, 2);
    toolPosX = box(0, 1000, 5, 2), toolPosY = box(0, 1000, 5, 2);
    g->addWidget(toolRefX, 6, 0), g->addWidget(toolPosX, 6, 1);
    g->addWidget(toolRefY, 7, 0), g->addWidget(toolPosY, 7, 1);
    // clicked comes from the user and not from setChecked. fillObject therefore calls
    // RadioButtonHolesClick itself once it has set the buttons.
    for (QRadioButton* r : {rbHoles, rbSlots})
      connect(r, &QRadioButton::clicked, this, [this] { guardedCall([&] { RadioButtonHolesClick(); }); });
    for (QDoubleSpinBox* b : {nbCornerDrillWidth, nbCornerDrillHeight, toolPosX, toolPosY}) watchBox(b);
    for (TQelRadioGroup* r : {toolRefX, toolRefY}) watchGroup(r);
    pnlObjects->addWidget(w);
  }
  {  // 2 break-off
    auto* w = new QGroupBox(QStringLiteral("Break-off holes"));
    auto* g = new QGridLayout(w);
    static const char* const kSides[4] = {"Top", "Bottom", "Left", "Right"};
    corners4(g, 0, breakSide, kSides);
    nbBreakOffDrillSize = box(0.1, 6.3, 0.5, 2), nbDrillSpacing = box(0.1, 6.3, 0.4, 2);
    g->addWidget(new QLabel(QStringLiteral("Diameter")), 2, 0), g->addWidget(nbBreakOffDrillSize, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Hole spacing")), 3, 0), g->addWidget(nbDrillSpacing, 3, 1);
    for (QDoubleSpinBox* b : {nbBreakOffDrillSize, nbDrillSpacing}) watchBox(b);
    pnlObjects->addWidget(w);
  }
  {  // 3 bad mark
    auto* w = new QGroupBox(QStringLiteral("Bad marks"));
    auto* g = new QGridLayout(w);
    g->addWidget(new QLabel(QStringLiteral("Side:")), 0, 0);
    badTop = new QCheckBox(QStringLiteral("Top")), badBottom = new QCheckBox(QStringLiteral("Bottom"));
    g->addWidget(badTop, 0, 1), g->addWidget(badBottom, 0, 2);
    badStyle = new TQelRadioGroup(QStringLiteral("badStyle"), QStringLiteral("Style:"),
                                  {QStringLiteral("Copper"), QStringLiteral("Notation")}, 2);
    badShape = new TQelRadioGroup(QStringLiteral("badShape"), QStringLiteral("Shape"),
                                  {QStringLiteral("Circle"), QStringLiteral("Square")}, 2);
    for (int i = 0; i < 2; ++i) badShape->Button(i)->setIcon(shapeIcon(i));
    g->addWidget(badStyle, 1, 0, 1, 3), g->addWidget(badShape, 2, 0, 1, 3);
    nbBadMarkDiameter = box(0.1, 6.3, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("Size")), 3, 0), g->addWidget(nbBadMarkDiameter, 3, 1);
    // Listed down the left side and then down the right, as TQelRadioGroup fills column by column;
    // in two columns each button sits like the corner it names. The position is the number stored
    // in RefTo for the panel mark and in Corners for the board marks.
    const QStringList corners{QStringLiteral("top left"), QStringLiteral("bot. left"), QStringLiteral("top right"),
                              QStringLiteral("bot. right")};
    badMarkPnl = new QCheckBox(QStringLiteral("Mark for panel"));
    badPnlCorner = new TQelRadioGroup(QStringLiteral("badPnlCorner"), QStringLiteral("Distance from panel corner"), corners, 2);
    badPnlX = box(0, 1000, 5, 2), badPnlY = box(0, 1000, 5, 2);
    g->addWidget(badMarkPnl, 4, 0, 1, 3), g->addWidget(badPnlCorner, 5, 0, 1, 3);
    g->addWidget(badPnlX, 6, 1), g->addWidget(badPnlY, 6, 2);
    badMarkBrd = new QCheckBox(QStringLiteral("Marks per board"));
    badBrdCorner = new TQelRadioGroup(QStringLiteral("badBrdCorner"), QStringLiteral("Distance from board corners"), corners, 2);
    badBrdX = box(-1000, 1000, 5, 2), badBrdY = box(-1000, 1000, 5, 2);
    g->addWidget(badMarkBrd, 7, 0, 1, 3), g->addWidget(badBrdCorner, 8, 0, 1, 3);
    g->addWidget(badBrdX, 9, 1), g->addWidget(badBrdY, 9, 2);
    for (QCheckBox* c : {badTop, badBottom, badMarkPnl, badMarkBrd}) watchCheck(c);
    for (TQelRadioGroup* r : {badStyle, badShape, badPnlCorner, badBrdCorner}) watchGroup(r);
    for (QDoubleSpinBox* b : {nbBadMarkDiameter, badPnlX, badPnlY, badBrdX, badBrdY}) watchBox(b);
    pnlObjects->addWidget(w);
  }
  {  // 4 annotation field, text, bar code
    grpText = new QGroupBox(QStringLiteral("Text"));
    auto* g = new QGridLayout(grpText);
    g->addWidget(new QLabel(QStringLiteral("Reference point")), 0, 0);
    textRefPoint = new QComboBox;
    textRefPoint->setObjectName(QStringLiteral("textRefPoint"));
    // Positions 0 to 3 are corners, 4 to 7 the middles of sides. refPointRule relies on that
    // border at 4, and the position is stored as the object's Corners, so new entries cannot
    // simply go in between.
    textRefPoint->addItems({QStringLiteral("Upper left"), QStringLiteral("Lower left"), QStringLiteral("Upper right"),
                            QStringLiteral("Lower right"), QStringLiteral("Center top"), QStringLiteral("Center left"),
                            QStringLiteral("Center bot"), QStringLiteral("Center right")});
    g->addWidget(textRefPoint, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Distance from reference point")), 1, 0, 1, 3);
    textPosX = box(0, 500, 12), textPosY = box(0, 500, 2);
    textPosX->setObjectName(QStringLiteral("textPosX"));
    g->addWidget(textPosX, 2, 1), g->addWidget(textPosY, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Target\nlayer")), 3, 0);
    ComboTextLayer = new QComboBox;
    ComboTextLayer->setObjectName(QStringLiteral("ComboTextLayer"));
    g->addWidget(ComboTextLayer, 3, 1, 1, 2);
    annotWidth = box(0, 600, 15), annotHeight = box(0, 600, 5);
    g->addWidget(annotWidth, 4, 1), g->addWidget(annotHeight, 4, 2);
    EditText = new QLineEdit;
    EditText->setObjectName(QStringLiteral("EditText"));
    EditText->setContextMenuPolicy(Qt::CustomContextMenu);
    g->addWidget(EditText, 5, 0, 1, 3);
    nbTextSize = box(1.7483, 10, 3);
    textRot = new QComboBox;
    textRot->addItems({QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"), QStringLiteral("270°")});
    textRot->setObjectName(QStringLiteral("textRot"));
    g->addWidget(nbTextSize, 6, 1), g->addWidget(textRot, 6, 2);
    rb128B = new QRadioButton(QStringLiteral("128B")), rbDM = new QRadioButton(QStringLiteral("DM"));
    rb128B->setToolTip(QStringLiteral("Code128-B")), rbDM->setToolTip(QStringLiteral("Data Matrix"));
    chkVert = new QCheckBox(QStringLiteral("Vert"));
    g->addWidget(rb128B, 7, 0), g->addWidget(rbDM, 7, 1), g->addWidget(chkVert, 7, 2);
    watchCombo(textRefPoint), watchCombo(ComboTextLayer), watchCombo(textRot);
    for (QDoubleSpinBox* b : {textPosX, textPosY, annotHeight, nbTextSize}) watchBox(b);
    // textEdited reports typing but not setText, so filling the field does not count as an edit.
    // mnuDelClick does use setText and reports its change itself.
    connect(EditText, &QLineEdit::textEdited, this, changed(EditText));
    for (QRadioButton* r : {rb128B, rbDM}) connect(r, &QRadioButton::clicked, this, changed(r));
    watchCheck(chkVert);
    connect(EditText, &QLineEdit::customContextMenuRequested, this, [this](const QPoint& at) {
      QMenu menu;
      PopulateTextMenu(menu);
      menu.exec(EditText->mapToGlobal(at));
    });
    pnlObjects->addWidget(grpText);
  }
}

// --- the dialog's life ------------------------------------------------------------------------------

void TdlgAutoPanel::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The list is read on the first show alone. Showing the dialog again after it was hidden keeps
  // the selection and the edits.
  if (!fShown) guardedCall([&] { FormShow(); });
}

void TdlgAutoPanel::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the dialog open, with its edits, when the user declines.
  if (FormCloseQuery()) event->accept();
  else event->ignore();
}

// Fills the rout widths and the script list without selecting anything. Signals are blocked in
// both steps, so no script is loaded and no rule is applied until the user picks a line.
void TdlgAutoPanel::FormShow() {
  fShown = true;
  FLoading = false;
  {
    const QSignalBlocker block(ComboBoxRouteWidth);
    ComboBoxRouteWidth->clear();
    for (double w : kRoutWidths) ComboBoxRouteWidth->addItem(FormatFloat(QStringLiteral("0.###"), w, userFormat()));
    // Position 2 is 1.8 mm. The rule for this width is not applied here; fillSettings does that
    // when a script is loaded.
    ComboBoxRouteWidth->setCurrentIndex(2);
  }
  const QSignalBlocker block(eltScripts);
  eltScripts->clear();
  for (const QString& path : PanelScriptFiles(Folder())) {
    const TPanelScript s(path);
    // A file whose Mode is not positive is left out of the list. Modes 1 to 3 give the pictures 0
    // to 2, the same ones the three style buttons carry.
    if (s.Mode > 0) addScriptLine(QFileInfo(path).completeBaseName(), path, s.Mode - 1);
  }
  // With signals blocked, eltScriptsItemFocused does not hear that no line is current, so the
  // settings are hidden by hand.
  eltScripts->setCurrentItem(nullptr);
  pnlSettings->hide();
}

bool TdlgAutoPanel::FormCloseQuery() {
  if (ScriptModified() || ObjectModified() || HasNewObjects())
    return AskYesNo(QStringLiteral("You have unsaved modifications. Are you sure you wish to close the script manager?"));
  return true;
}

QTreeWidgetItem* TdlgAutoPanel::addScriptLine(const QString& name, const QString& path, int picture) {
  auto* it = new QTreeWidgetItem(eltScripts, {name});
  it->setData(0, kPathRole, path);
  setLinePicture(it, picture);
  return it;
}

// isHidden tells whether the label itself was hidden. isVisible would not do, as it is also false
// for a shown label while the dialog is not on screen.
bool TdlgAutoPanel::ScriptModified() const { return !pnlRadio->isHidden(); }
bool TdlgAutoPanel::ObjectModified() const { return !LabelMod->isHidden(); }

// A new object is known by the "(new)" that btnNewObjClick adds to its caption. btnSaveObjClick
// writes the plain title over it, which ends that state.
bool TdlgAutoPanel::HasNewObjects() const {
  for (int i = 0; i < eltObjects->topLevelItemCount(); ++i)
    if (eltObjects->topLevelItem(i)->text(0).contains(QLatin1String("(new)"), Qt::CaseInsensitive)) return true;
  return false;
}

namespace {
bool savable(QTreeWidgetItem* line) {
  if (!line) return false;
  // A line without a picture comes from an import; it has a file and can be saved. So can pictures
  // 0 to 2, while kNewScriptPicture, being 10, cannot.
  const QVariant pic = line->data(0, kPictureRole);
  return !pic.isValid() || pic.toInt() < 3;
}
}  // namespace

// Turns the object's mark on or off and sets the buttons to match. While an object has unsaved
// changes both lists are locked, since selecting another line would overwrite its controls, and
// the script cannot be saved until the object is saved or cancelled. Turning the mark on marks the
// script as well; turning it off leaves the script's mark as it was.
void TdlgAutoPanel::SetObjectModified(bool v) {
  LabelMod->setVisible(v);
  eltObjects->setEnabled(!v);
  btnSaveObj->setEnabled(v);
  btnCancelObj->setEnabled(v);
  btnNewObj->setEnabled(!v);
  QTreeWidgetItem* line = eltScripts->currentItem();
  // A plain Save needs three things: no object being edited, a script with a file of its own, and
  // a change to the script.
  btnSave->setEnabled(!v && savable(line) && ScriptModified());
  btnSaveAs->setEnabled(!v && line);
  if (v) {
    btnCancelScript->setEnabled(true);
    pnlRadio->show();
    eltScripts->setEnabled(false);
    btnSave->setEnabled(false);
  }
}

// Turns the script's mark on or off. While it is on, the script list and New are locked, because
// selecting another line would replace FScript. The object list stays open, so several objects can
// be changed, one after the other, before a single Save.
void TdlgAutoPanel::SetScriptModified(bool v) {
  pnlRadio->setVisible(v);
  btnCancelScript->setEnabled(v);
  eltScripts->setEnabled(!v);
  btnNew->setEnabled(!v);
  QTreeWidgetItem* line = eltScripts->currentItem();
  btnSave->setEnabled(v && savable(line));
  btnSaveAs->setEnabled(line && !ObjectModified());
}

// Mode 1 shows all size and frame boxes, mode 2 leaves the ideal size as the one size to enter,
// and mode 3 hides the three groups altogether. Hidden boxes keep their values, and ParamChange
// goes on reading the ideal size and the frame from them.
void TdlgAutoPanel::ShowModeControls() {
  const int mode = FScript.Mode;
  grpSize->setVisible(mode < 3), grpProps->setVisible(mode < 3), grpTabs->setVisible(mode < 3);
  const bool full = mode == 1;
  for (QWidget* w : {static_cast<QWidget*>(nbMinLong), static_cast<QWidget*>(nbMinShort),
                     static_cast<QWidget*>(nbMaxLong), static_cast<QWidget*>(nbMaxShort),
                     static_cast<QWidget*>(nbFrameW), static_cast<QWidget*>(nbFrameN),
                     static_cast<QWidget*>(nbFrameE), static_cast<QWidget*>(nbFrameS)})
    w->setVisible(full);
  // Found by the object names given in buildSettings; a name that is not found is passed over.
  for (const char* n : {"lblMinimum", "lblIdeal", "lblMaximum", "lblFrame"})
    if (auto* l = findChild<QLabel*>(QLatin1String(n))) l->setVisible(full);
}

// --- scripts ------------------------------------------------------------------------------------------

void TdlgAutoPanel::eltScriptsItemFocused() {
  // Loads from the file and not from memory, which is also how edits are discarded:
  // btnCancelScriptClick calls this again for the same line. A line without a path gets a default
  // script.
  QTreeWidgetItem* line = eltScripts->currentItem();
  pnlSettings->setVisible(line != nullptr);
  if (!line) return;
  const QString path = line->data(0, kPathRole).toString();
  FScript = path.isEmpty() ? TPanelScript() : TPanelScript(path);
  ShowModeControls();
  fillSettings();
  fillObjectList();
  SetObjectModified(false);
  SetScriptModified(false);
}

void TdlgAutoPanel::fillSettings() {
  // ParamChange copies the whole page into FScript. If it ran halfway through, script values not
  // yet shown would be overwritten with what the boxes held for the previous script. The guard
  // clears the flag also when something below throws.
  FLoading = true;
  const auto done = qScopeGuard([this] { FLoading = false; });
  (FScript.Mode == 2 ? rbFix : FScript.Mode == 3 ? rbObj : rbBest)->setChecked(true);
  nbMinLong->setValue(FScript.MinSize.X / 1e6), nbMinShort->setValue(FScript.MinSize.Y / 1e6);
  nbBestLong->setValue(FScript.Best.X / 1e6), nbBestShort->setValue(FScript.Best.Y / 1e6);
  nbMaxLong->setValue(FScript.MaxSize.X / 1e6), nbMaxShort->setValue(FScript.MaxSize.Y / 1e6);
  CheckBoxRotate->setChecked(FScript.NoRotate);
  nbFrameW->setValue(FScript.Frame.W / 1e6), nbFrameN->setValue(FScript.Frame.N / 1e6);
  nbFrameE->setValue(FScript.Frame.E / 1e6), nbFrameS->setValue(FScript.Frame.S / 1e6);
  // A rout width the list does not hold (the laser) stays in the script until the user picks one.
  ComboBoxRouteWidth->setCurrentIndex(FScript.RoutDia >= 0 && FScript.RoutDia < 6 ? FScript.RoutDia : -1);
  // Called by hand because setCurrentIndex gives no signal when the position stays the same. The
  // rule sets both spacings to its minimum, and the scoring boxes can trigger it again, so the
  // script's own spacings have to be filled in after all of these.
  RouteWidthScoringChange();
  CheckBoxScoringX->setChecked(FScript.ScoreX);
  CheckBoxScoringY->setChecked(FScript.ScoreY);
  nbInstanceSpaceX->setValue(FScript.Spacing.X / 1e6), nbInstanceSpaceY->setValue(FScript.Spacing.Y / 1e6);
  CheckBoxCopperFillOutside->setChecked(FScript.FillOuter);
  CheckBoxCopperFillInside->setChecked(FScript.FillInner);
  CheckBoxCoupon->setChecked(FScript.Coupon);
  // A number outside 0 to 3 is moved to the nearest one. SetItemIndex would answer an unknown
  // number by clearing the selection.
  RadioGroupCorners->SetItemIndex(std::clamp(FScript.Corners, 0, 3));
  nbTabLength->setValue(FScript.TabLength / 1e6);
  // A hole diameter of 0 stands for "no mousebite holes". The three boxes are then left as they
  // are, and their values count again once the user ticks this box.
  CheckBoxTabHoles->setChecked(FScript.TabHoleDia > 0);
  if (FScript.TabHoleDia > 0) {
    nbTabHoleDiameter->setValue(FScript.TabHoleDia / 1e6);
    nbTabHoleSpacing->setValue(FScript.TabHoleSpace / 1e6);
    nbTabHoleOffset->setValue(FScript.TabHoleOff / 1e6);
  }
  CheckBoxRemoveSldMskTabs->setChecked(FScript.RemoveSM);
  chkTabCenters->setChecked(FScript.TabCenter);
  chkTabCorners->setChecked(FScript.TabCorner);
}

void TdlgAutoPanel::fillObjectList() {
  // Clearing changes the current line. Unblocked, eltObjectsItemFocused would look up positions of
  // the previous script in the new FScript.
  const QSignalBlocker block(eltObjects);
  eltObjects->clear();
  // Each line keeps the index of its object: empty objects (unreadable blocks) are not listed,
  // so positions in the list and in the script differ.
  for (int i = 0; i < FScript.Count(); ++i) {
    const TPanelObject o = FScript.Object(i);
    if (o.Style == posEmpty) continue;
    auto* it = new QTreeWidgetItem(eltObjects, {o.Title()});
    it->setData(0, kObjectRole, i);
    // Object pictures follow the three script pictures 0 to 2, so style 1 takes picture 3.
    setLinePicture(it, int(o.Style) + 2);
  }
  eltObjects->setCurrentItem(nullptr);
  pnlObjects->hide();
}

int TdlgAutoPanel::ObjectIndexOf(const QTreeWidgetItem* line) const {
  // -1 stands for no line. The stored number is a position in FScript, so code that removes an
  // object must renumber the lines of those after it.
  return line ? line->data(0, kObjectRole).toInt() : -1;
}

void TdlgAutoPanel::btnNewClick() {
  // The empty path and the new-script picture make this a script without a file. Selecting the
  // line loads a default script through eltScriptsItemFocused; nothing reaches the disk before
  // "Save as".
  QTreeWidgetItem* it = addScriptLine(QStringLiteral("New script"), QString(), kNewScriptPicture);
  eltScripts->setCurrentItem(it);
}

void TdlgAutoPanel::btnCancelScriptClick() { eltScriptsItemFocused(); }

void TdlgAutoPanel::RouteWidthScoringChange() {
  const int i = ComboBoxRouteWidth->currentIndex();
  // With no width selected, position -1, the rule is skipped and the limits stay as they are.
  if (i >= 0 && i < 6) {
    const RoutWidthRule r = ApplyRoutWidthRule(kRoutWidths[i], CheckBoxScoringX->isChecked(), CheckBoxScoringY->isChecked());
    // Each of these boxes would report its own change, and ParamChange would then read a rule
    // applied by half. The single call at the end picks up the final values, including a tab
    // length raised by its new minimum or a hole diameter lowered by its new maximum.
    const QSignalBlocker b1(nbInstanceSpaceX), b2(nbInstanceSpaceY), b3(nbTabHoleDiameter), b4(nbTabLength);
    // Both spacings start again from the rule's minimum, so a wider one entered earlier is lost
    // when the width or the scoring changes.
    nbInstanceSpaceX->setMinimum(r.SpacingX), nbInstanceSpaceX->setValue(r.SpacingX);
    nbInstanceSpaceY->setMinimum(r.SpacingY), nbInstanceSpaceY->setValue(r.SpacingY);
    nbTabHoleDiameter->setMaximum(r.MaxHoleDia);
    nbTabLength->setMinimum(r.MinTabLength);
  }
  ParamChange(ComboBoxRouteWidth);
}

// Copies the settings page into FScript, whichever control has changed, so the sender plays no
// part. It does nothing while the controls are being filled, and otherwise ends by marking the
// script as modified.
void TdlgAutoPanel::ParamChange(QObject* Sender) {
  if (FLoading) return;
  Q_UNUSED(Sender);
  const int mode = rbFix->isChecked() ? 2 : rbObj->isChecked() ? 3 : 1;
  const bool changed = mode != FScript.Mode;
  FScript.Mode = mode;
  // The visible boxes depend on FScript.Mode, so this has to come after the new mode is stored.
  if (changed) ShowModeControls();
  FScript.Best = {nmOf(nbBestLong), nmOf(nbBestShort)};
  // Outside best fit there is one size: an ideal of 250 by 150 mm is stored as minimum and maximum
  // as well. The boxes for those two are hidden then and not read.
  if (mode == 1) {
    FScript.MinSize = {nmOf(nbMinLong), nmOf(nbMinShort)};
    FScript.MaxSize = {nmOf(nbMaxLong), nmOf(nbMaxShort)};
  } else {
    FScript.MinSize = FScript.MaxSize = FScript.Best;
  }
  FScript.NoRotate = CheckBoxRotate->isChecked();
  // The sides go in as W, S, E, N, which is not the order of the boxes on the page. A mix-up would
  // compile and exchange frame widths.
  FScript.Frame = TQelBox(nmOf(nbFrameW), nmOf(nbFrameS), nmOf(nbFrameE), nmOf(nbFrameN));
  if (ComboBoxRouteWidth->currentIndex() >= 0) FScript.RoutDia = ComboBoxRouteWidth->currentIndex();
  FScript.ScoreX = CheckBoxScoringX->isChecked();
  FScript.ScoreY = CheckBoxScoringY->isChecked();
  FScript.Spacing = {nmOf(nbInstanceSpaceX), nmOf(nbInstanceSpaceY)};
  FScript.FillOuter = CheckBoxCopperFillOutside->isChecked();
  FScript.FillInner = CheckBoxCopperFillInside->isChecked();
  FScript.Coupon = CheckBoxCoupon->isChecked();
  FScript.Corners = std::max(RadioGroupCorners->ItemIndex(), 0);
  FScript.TabLength = nmOf(nbTabLength);
  if (CheckBoxTabHoles->isChecked()) {
    FScript.TabHoleDia = nmOf(nbTabHoleDiameter);
    FScript.TabHoleSpace = nmOf(nbTabHoleSpacing);
    FScript.TabHoleOff = nmOf(nbTabHoleOffset);
  } else {
    // Zero says "no holes" and is what fillSettings tests; spacing and offset keep their earlier
    // values in the script.
    FScript.TabHoleDia = 0;
  }
  FScript.RemoveSM = CheckBoxRemoveSldMskTabs->isChecked();
  FScript.TabCenter = chkTabCenters->isChecked();
  FScript.TabCorner = chkTabCorners->isChecked();
  SetScriptModified(true);
}

// Asks for a script name, showing the naming rules below the question. Callers must test ok and
// not the returned text: a forbidden name is still returned, with ok false, after the rules have
// been shown once more as an error.
QString TdlgAutoPanel::askName(const QString& title, const QString& instruction, const QString& value, bool& ok) {
  TextRequest r;
  r.caption = title;
  r.prompt = instruction + QStringLiteral("\n\n") + ScriptNameFooter();
  r.value = value;
  QString name = value;
  ok = InputQuery(r, name);
  if (!ok) return {};
  if (IsForbiddenScriptName(name)) {
    ShowMsg(ScriptNameFooter(), MsgKind::Error);
    ok = false;
  }
  return name;
}

// Save writes over the file of the current line. "Save as" first asks for a name and then settles
// which line stands for the new file: the line of a file being replaced, the new script's own
// line, or an added one. Both end by writing FScript and clearing the mark.
void TdlgAutoPanel::btnSaveClick(bool saveAs) {
  QTreeWidgetItem* line = eltScripts->currentItem();
  if (!line) return;
  if (HasNewObjects() &&
      !AskYesNo(QStringLiteral("There are new frame objects which have not been saved. These will be ignored if you "
                               "save the script.\r\nDo you wish to continue saving the script?")))
    return;
  QString target = line->data(0, kPathRole).toString();
  if (saveAs) {
    bool ok = false;
    const QString name = askName(QStringLiteral("Save script as"), QStringLiteral("Enter a name for the new script"),
                                 QString(), ok);
    if (!ok) return;
    target = QDir(Folder()).filePath(name + QStringLiteral(".tps"));
    if (QFileInfo::exists(target)) {
      // The first button is OK, so an answer other than mrFirstCommand stops here, before the list
      // or the file is touched.
      if (ShowMsg(QStringLiteral("A script named ") + name + QStringLiteral(" already exists.\r\nIs it OK to replace it?"),
                  MsgKind::Confirm, {QStringLiteral("OK"), QStringLiteral("Cancel")}) != mrFirstCommand)
        return;
      // The replaced file may already have a line, found by its path; that one is reused so that
      // the script is not listed twice. A file without a line, such as one FormShow left out, gets
      // a new one.
      QTreeWidgetItem* same = nullptr;
      for (int i = 0; i < eltScripts->topLevelItemCount(); ++i)
        if (eltScripts->topLevelItem(i)->data(0, kPathRole).toString() == target) same = eltScripts->topLevelItem(i);
      if (!same) same = addScriptLine(name, target, FScript.Mode - 1);
      setLinePicture(same, FScript.Mode - 1);
      const QSignalBlocker block(eltScripts);  // the script stays as edited
      // A new script's temporary line goes away, because the line of the replaced file now stands
      // for it. takeTopLevelItem hands over ownership, and the unnamed unique_ptr deletes the item
      // at once.
      if (line->data(0, kPictureRole).toInt() == kNewScriptPicture && line != same)
        std::unique_ptr<QTreeWidgetItem>(eltScripts->takeTopLevelItem(eltScripts->indexOfTopLevelItem(line)));
      eltScripts->setCurrentItem(same);
    } else if (line->data(0, kPictureRole).toInt() == kNewScriptPicture) {
      // The new script's own line receives a name, a path and a picture below 3. From then on
      // savable() accepts it and a plain Save works.
      line->setText(0, name);
      line->setData(0, kPathRole, target);
      setLinePicture(line, FScript.Mode - 1);
    } else {
      addScriptLine(name, target, FScript.Mode - 1);
    }
  }
  // A plain Save of a script without a file ends here, with nothing written and the mark still on.
  if (target.isEmpty()) return;
  writeText(target, FScript.Write());
  SetScriptModified(false);
}

void TdlgAutoPanel::mnuRenameScriptClick() {
  QTreeWidgetItem* line = eltScripts->currentItem();
  if (!line) return;
  bool ok = false;
  const QString name = askName(QStringLiteral("Rename script"), QStringLiteral("Enter a new name for the script"),
                               line->text(0), ok);
  if (!ok) return;
  const QString target = QDir(Folder()).filePath(name + QStringLiteral(".tps"));
  // QFile::rename does not replace an existing file. With a name already in use, or a script that
  // has no file, it returns false and the line keeps its old name and path.
  if (QFile::rename(line->data(0, kPathRole).toString(), target)) {
    line->setText(0, name);
    line->setData(0, kPathRole, target);
  }
}

void TdlgAutoPanel::mnuDeleteScriptClick() {
  QTreeWidgetItem* line = eltScripts->currentItem();
  if (!line || !AskYesNo(QStringLiteral("Are you sure you wish to delete ") + line->text(0))) return;
  const QString path = line->data(0, kPathRole).toString();
  // A script without a file has just its line to lose; otherwise the line goes only after the file
  // has gone. Signals are not blocked here, so the settings follow whichever line becomes current,
  // or are hidden if none is left.
  if (path.isEmpty() || QFile::remove(path))
    std::unique_ptr<QTreeWidgetItem>(eltScripts->takeTopLevelItem(eltScripts->indexOfTopLevelItem(line)));
}

void TdlgAutoPanel::mnuExportScriptClick() {
  QTreeWidgetItem* line = eltScripts->currentItem();
  if (!line) return;
  const QString chosen = AskSaveFileName(QStringLiteral("Export script"),
                                         QStringLiteral("Autopanel scripts (*.tps);;All files (*)"), line->text(0));
  if (chosen.isEmpty()) return;
  // Exports the lines of the stored file, not FScript, and ends each with a carriage return and a
  // line feed whatever the source used.
  writeText(ExportScriptPath(chosen), readLines(line->data(0, kPathRole).toString()).join(QStringLiteral("\r\n")) +
                                          QStringLiteral("\r\n"));
}

void TdlgAutoPanel::mnuImportScriptClick() {
  const QString file =
      AskOpenFileName(QStringLiteral("Import script"), QStringLiteral("Autopanel scripts (*.tps);;All files (*)"));
  if (file.isEmpty()) return;
  const QString fileName = QFileInfo(file).fileName();
  // Checked before reading, so that a huge file is not loaded into memory just to be refused.
  if (QFileInfo(file).size() > MaxPanelScriptBytes) {
    ShowMsg(fileName + QStringLiteral(" is not a valid panel script file"), MsgKind::Error);
    return;
  }
  const QStringList lines = readLines(file);
  if (lines.isEmpty()) {
    ShowMsg(fileName + QStringLiteral(" appears to be empty"), MsgKind::Error);
    return;
  }
  // Looks at the beginning of the first line; the rest of the file is not parsed here.
  if (!lines.first().startsWith(QLatin1String("<TarnisPanelScript"))) {
    ShowMsg(fileName + QStringLiteral(" is not a valid panel script file"), MsgKind::Error);
    return;
  }
  const QString target = ImportScriptPath(Folder(), QFileInfo(file).completeBaseName());
  writeText(target, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  // The caption comes from the target, since ImportScriptPath settles the final name. The line
  // gets no picture, which savable() accepts, and is not selected, so the script on display is
  // left alone.
  auto* it = new QTreeWidgetItem(eltScripts, {QFileInfo(target).completeBaseName()});
  it->setData(0, kPathRole, target);
}

void TdlgAutoPanel::mnuDownloadClick() {
  OpenDocument(QStringLiteral("https://www.tarnis.example/support/panelscripts"));
}

// --- objects ------------------------------------------------------------------------------------------

void TdlgAutoPanel::eltObjectsItemFocused() {
  // Shows the selected object, or hides the panel when no line is selected. Filling runs under
  // FLoading, so ObjectChange ignores the changes it causes.
  FLoading = true;
  // Read before anything else: a locked script list means that the script has unsaved changes. The
  // script's mark is cleared at the end only if the list was open, since otherwise looking at
  // another object would make those changes seem saved.
  const bool listEnabled = eltScripts->isEnabled();
  pnlObjects->hide();
  SetObjectModified(false);
  QTreeWidgetItem* line = eltObjects->currentItem();
  if (line) {
    fillObject(FScript.Object(ObjectIndexOf(line)));
    pnlObjects->show();
  }
  FLoading = false;
  // FLoading is already off, so a distance corrected here passes through ObjectChange and marks
  // both the object and the script. The calls after it take those marks back, as nothing was
  // edited.
  refPointRule();
  SetObjectModified(false);
  if (listEnabled) SetScriptModified(false);
}

void TdlgAutoPanel::fillTextLayers(TPanelObjStyle style, int32_t layer) {
  const QSignalBlocker block(ComboTextLayer);
  ComboTextLayer->clear();
  // The first entry is the fallback for a layer the style does not offer: a bar code stored on
  // layer 1280 shows "Legend top". For a text the same layer is found at position 4.
  int sel = 0;
  for (const auto& l : kLayers) {
    const bool offered = style == posAnnot ? l.annot : style == posText ? l.text : l.bar;
    if (!offered) continue;
    if (l.id == layer) sel = ComboTextLayer->count();
    ComboTextLayer->addItem(QLatin1String(l.name), l.id);
  }
  ComboTextLayer->setCurrentIndex(sel);
}

// The reverse of objectFromControls, and the two must agree field by field, because fields change
// their meaning with the style. Corners is a set of bits for fiducials, tooling and break-off
// holes but a list position for the other styles. Sides can be a set of bits, an angle or the
// vertical flag.
void TdlgAutoPanel::fillObject(const TPanelObject& o) {
  using namespace ScriptFlagBits;
  const int bits[4] = {CornerNW, CornerNE, CornerSW, CornerSE};
  switch (o.Style) {
    case posFid:
      pnlObjects->setCurrentIndex(0);
      fidTop->setChecked(o.Sides & FidTop), fidBottom->setChecked(o.Sides & FidBottom);
      fidStencil->setChecked(o.Sides > 3);
      for (int i = 0; i < 4; ++i) fidCorner[i]->setChecked(o.Corners & bits[i]);
      fidRelTo->SetItemIndex(o.RefTo == 1 ? 1 : 0);
      // Y holds the copper size and X the soldermask opening; objectFromControls stores them the
      // same way round.
      nbFiducialSize->setValue(o.Size.Y / 1e6);
      // ObjectChange raises these minimums while a fiducial is edited. They are lowered before the
      // values go in, or a limit of 3 mm left by another fiducial would turn a stored opening of 2
      // mm into 3.
      nbFidSldMskOpening->setMinimum(0.1), nbFidSldMskOpening->setValue(o.Size.X / 1e6);
      nbFidClearZone->setMinimum(0.3), nbFidClearZone->setValue(o.Space / 1e6);
      fidCuShape->setCurrentIndex(std::clamp(o.Shape, 0, 2));
      fidSmShape->setCurrentIndex(std::clamp(o.Layer, 0, 1));
      fidRefX->SetItemIndex(o.RefPt.X == 1 ? 1 : 0), fidRefY->SetItemIndex(o.RefPt.Y == 1 ? 1 : 0);
      fidPosX->setValue(o.Pos.X / 1e6), fidPosY->setValue(o.Pos.Y / 1e6);
      break;
    case posTool:
      pnlObjects->setCurrentIndex(1);
      for (int i = 0; i < 4; ++i) toolCorner[i]->setChecked(o.Corners & bits[i]);
      (o.Shape != 0 ? rbSlots : rbHoles)->setChecked(true);
      // Round holes limit this box to 6.3 mm. The limit is lifted before the value goes in, as a
      // slot 10 mm wide would otherwise be cut to 6.3 after a round hole was shown.
      nbCornerDrillWidth->setMaximum(200);
      nbCornerDrillWidth->setValue(o.Size.X / 1e6), nbCornerDrillHeight->setValue(o.Size.Y / 1e6);
      // Comes after both sizes: for round holes it copies the width into the height box.
      RadioButtonHolesClick();
      toolRefX->SetItemIndex(o.RefPt.X == 1 ? 1 : 0), toolRefY->SetItemIndex(o.RefPt.Y == 1 ? 1 : 0);
      toolPosX->setValue(o.Pos.X / 1e6), toolPosY->setValue(o.Pos.Y / 1e6);
      break;
    case posBreak: {
      pnlObjects->setCurrentIndex(2);
      // Break-off holes use Corners for the sides of the panel, with bits of their own, in the
      // order of the check boxes.
      const int sides[4] = {SideTop, SideBottom, SideLeft, SideRight};
      for (int i = 0; i < 4; ++i) breakSide[i]->setChecked(o.Corners & sides[i]);
      nbBreakOffDrillSize->setValue(o.Size.X / 1e6), nbDrillSpacing->setValue(o.Space / 1e6);
      break;
    }
    case posBad:
      pnlObjects->setCurrentIndex(3);
      // 1 is top, 2 is bottom and 3 is both.
      badTop->setChecked(o.Sides == 1 || o.Sides == 3), badBottom->setChecked(o.Sides > 1);
      badStyle->SetItemIndex(o.Layer == 1 ? 1 : 0), badShape->SetItemIndex(o.Shape > 0 ? 1 : 0);
      nbBadMarkDiameter->setValue(o.Size.X / 1e6);
      // The two kinds of mark share one object: the panel mark has its corner in RefTo and its
      // distances in RefPt, the board marks have theirs in Corners and Pos. Here both corners are
      // list positions from 0 to 3, not bits.
      badMarkPnl->setChecked(o.MarkPnl), badPnlCorner->SetItemIndex(std::clamp(o.RefTo, 0, 3));
      badPnlX->setValue(o.RefPt.X / 1e6), badPnlY->setValue(o.RefPt.Y / 1e6);
      badMarkBrd->setChecked(o.MarkBrd), badBrdCorner->SetItemIndex(std::clamp(o.Corners, 0, 3));
      badBrdX->setValue(o.Pos.X / 1e6), badBrdY->setValue(o.Pos.Y / 1e6);
      break;
    case posAnnot:
    case posText:
    case posBar: {
      pnlObjects->setCurrentIndex(4);
      grpText->setTitle(o.Style == posAnnot ? QStringLiteral("Annotation field")
                        : o.Style == posText ? QStringLiteral("Text")
                                             : QStringLiteral("Bar code"));
      annotWidth->setVisible(o.Style == posAnnot), annotHeight->setVisible(o.Style == posAnnot);
      EditText->setVisible(o.Style != posAnnot);
      nbTextSize->setVisible(o.Style == posText), textRot->setVisible(o.Style == posText);
      for (QWidget* w : {static_cast<QWidget*>(rb128B), static_cast<QWidget*>(rbDM), static_cast<QWidget*>(chkVert)})
        w->setVisible(o.Style == posBar);
      fillTextLayers(o.Style, o.Layer);
      textRefPoint->setCurrentIndex(std::clamp(o.Corners, 0, 7));
      // Opens the boxes to negative distances, whatever limit the previous object left.
      // refPointRule, which runs after filling, goes back to a minimum of 0 for corner reference
      // points.
      textPosX->setMinimum(-500), textPosY->setMinimum(-500);
      textPosX->setValue(o.Pos.X / 1e6), textPosY->setValue(o.Pos.Y / 1e6);
      annotWidth->setValue(o.Size.X / 1e6), annotHeight->setValue(o.Size.Y / 1e6);
      EditText->setText(o.Text);
      // Size.X is the text size here and the field's width in the box filled above. The box that
      // does not belong to the style is hidden, and objectFromControls does not read it.
      nbTextSize->setValue(o.Size.X / 1e6);
      const int rot = o.Sides / 90;
      // 270 gives position 3. An angle that is not a multiple of 90, is negative, or is 360 or
      // more shows as 0°.
      textRot->setCurrentIndex(o.Sides % 90 == 0 && rot >= 0 && rot < 4 ? rot : 0);
      (o.Shape < 1 ? rbDM : rb128B)->setChecked(true);
      chkVert->setEnabled(rb128B->isChecked());
      // Vertical is offered for Code 128 alone; for a Data Matrix the box is disabled and cleared.
      // For this style Sides is a flag, not an angle.
      chkVert->setChecked(chkVert->isEnabled() && o.Sides > 0);
      break;
    }
    case posEmpty:
      break;
  }
}

void TdlgAutoPanel::refPointRule() {
  // From position 4 on, the reference point is the middle of a side and the distance may go either
  // way, so negative values are allowed. From a corner, distances are kept as positive numbers.
  const bool centre = textRefPoint->currentIndex() >= 4;
  for (QDoubleSpinBox* b : {textPosX, textPosY}) {
    if (centre) {
      b->setMinimum(-500);
    } else {
      // Taken before the minimum changes, since setMinimum(0) would turn -12 into 0. This way -12
      // becomes 12.
      const double v = std::abs(b->value());
      b->setMinimum(0);
      b->setValue(v);
    }
  }
}

// Applies the rules that tie controls of one object together and marks the object as modified. It
// leaves FScript alone: the values stay in the controls until btnSaveObjClick collects them.
void TdlgAutoPanel::ObjectChange(QObject* Sender) {
  if (FLoading) return;
  if (Sender == nbFiducialSize || Sender == nbFidSldMskOpening) {
    // The opening may not be smaller than the copper, and the clear zone must exceed the opening
    // by at least 0.6 mm. With copper 1, opening 2 and clear zone 3, raising the copper to 3
    // pushes the opening to 3 and the clear zone to 3.6.
    nbFidSldMskOpening->setMinimum(nbFiducialSize->value());
    nbFidClearZone->setMinimum(nbFidSldMskOpening->value() + 0.6);
  }
  if (Sender == rb128B || Sender == rbDM) {
    // Switching to Data Matrix also clears the tick, so that a disabled box does not store a
    // vertical flag.
    chkVert->setEnabled(rb128B->isChecked());
    if (!chkVert->isEnabled()) chkVert->setChecked(false);
  }
  if (Sender == textRefPoint) refPointRule();
  SetObjectModified(true);
}

// Adapts the size boxes to holes or slots. fillObject calls it too, and then the closing
// ObjectChange does nothing because FLoading is set.
void TdlgAutoPanel::RadioButtonHolesClick() {
  if (rbHoles->isChecked()) {
    lblDrillHeight->hide(), nbCornerDrillHeight->hide();
    lblDrillWidth->setText(QStringLiteral("Diameter:"));
    nbCornerDrillWidth->setRange(0.1, 6.3);
    // The hidden height follows the width, so a change to slots starts from a height equal to the
    // diameter, or from the box's minimum if that is larger.
    nbCornerDrillHeight->setValue(nbCornerDrillWidth->value());
  } else {
    lblDrillHeight->show(), nbCornerDrillHeight->show();
    lblDrillWidth->setText(QStringLiteral("W:"));
    // Slots need at least 0.8 mm both ways, so a hole of 0.5 mm turned into a slot becomes 0.8
    // wide. The width may then go as far as the height box allows.
    nbCornerDrillWidth->setMinimum(0.8), nbCornerDrillHeight->setMinimum(0.8);
    nbCornerDrillWidth->setMaximum(nbCornerDrillHeight->maximum());
  }
  ObjectChange(rbHoles);
}

// Returns the message to show, or an empty text when the object may be saved. The conditions turn
// away objects that would place nothing, such as a fiducial without a side or a corner, or a blank
// text. Annotation fields have no condition.
QString TdlgAutoPanel::checkObject(TPanelObjStyle style) const {
  const auto any = [](QCheckBox* const* c, int n) {
    for (int i = 0; i < n; ++i)
      if (c[i]->isChecked()) return true;
    return false;
  };
  switch (style) {
    case posFid:
      if (!fidTop->isChecked() && !fidBottom->isChecked() && !fidStencil->isChecked())
        return QStringLiteral("You must select at least one side");
      if (!any(fidCorner, 4)) return QStringLiteral("You must select at least one corner");
      break;
    case posTool:
      if (!any(toolCorner, 4)) return QStringLiteral("You must select at least one corner");
      break;
    case posBreak:
      if (!any(breakSide, 4)) return QStringLiteral("You must select at least one corner");
      break;
    case posBad:
      if (!badMarkPnl->isChecked() && !badMarkBrd->isChecked())
        return QStringLiteral("You must select at least one type of bad mark");
      if (!badTop->isChecked() && !badBottom->isChecked()) return QStringLiteral("You must select at least one side");
      break;
    case posText:
    case posBar:
      if (EditText->text().trimmed().isEmpty()) return QStringLiteral("You must specify a text");
      // A text is one line of the script file.
      if (EditText->text().contains(QLatin1Char('\n')) || EditText->text().contains(QLatin1Char('\r')))
        return QStringLiteral("The text may not contain line breaks");
      break;
    case posAnnot:
    case posEmpty:
      break;
  }
  return {};
}

// Starts from a copy of the stored object and overwrites the fields its style has controls for;
// the rest, the style included, passes through unchanged. FScript is not touched, so the caller
// decides whether the result is kept.
TPanelObject TdlgAutoPanel::objectFromControls(TPanelObject o) const {
  using namespace ScriptFlagBits;
  const int bits[4] = {CornerNW, CornerNE, CornerSW, CornerSE};
  switch (o.Style) {
    case posFid:
      o.Sides = (fidTop->isChecked() ? FidTop : 0) | (fidBottom->isChecked() ? FidBottom : 0) |
                (fidStencil->isChecked() ? FidPaste : 0);
      o.Corners = 0;
      for (int i = 0; i < 4; ++i) o.Corners |= fidCorner[i]->isChecked() ? bits[i] : 0;
      o.RefTo = fidRelTo->ItemIndex() == 1 ? 1 : 0;
      o.Size = {nmOf(nbFidSldMskOpening), nmOf(nbFiducialSize)};
      o.Space = nmOf(nbFidClearZone);
      o.Shape = fidCuShape->currentIndex(), o.Layer = fidSmShape->currentIndex();
      o.RefPt = {fidRefX->ItemIndex() == 1 ? 1 : 0, fidRefY->ItemIndex() == 1 ? 1 : 0};
      o.Pos = {nmOf(fidPosX), nmOf(fidPosY)};
      break;
    case posTool:
      o.Corners = 0;
      for (int i = 0; i < 4; ++i) o.Corners |= toolCorner[i]->isChecked() ? bits[i] : 0;
      o.Size.X = nmOf(nbCornerDrillWidth);
      // A round hole is described by Size.X alone. Size.Y keeps its earlier value, as the height
      // box is hidden.
      if (rbSlots->isChecked()) o.Shape = 1, o.Size.Y = nmOf(nbCornerDrillHeight);
      else o.Shape = 0;
      o.RefPt = {toolRefX->ItemIndex() == 1 ? 1 : 0, toolRefY->ItemIndex() == 1 ? 1 : 0};
      o.Pos = {nmOf(toolPosX), nmOf(toolPosY)};
      break;
    case posBreak: {
      const int sides[4] = {SideTop, SideBottom, SideLeft, SideRight};
      o.Corners = 0;
      for (int i = 0; i < 4; ++i) o.Corners |= breakSide[i]->isChecked() ? sides[i] : 0;
      o.Size.X = nmOf(nbBreakOffDrillSize), o.Space = nmOf(nbDrillSpacing);
      break;
    }
    case posBad:
      o.Sides = (badTop->isChecked() ? 1 : 0) + (badBottom->isChecked() ? 2 : 0);
      o.Layer = badStyle->ItemIndex() == 1 ? 1 : 0, o.Shape = std::max(badShape->ItemIndex(), 0);
      o.Size.X = nmOf(nbBadMarkDiameter);
      o.MarkPnl = badMarkPnl->isChecked(), o.RefTo = std::max(badPnlCorner->ItemIndex(), 0);
      o.RefPt = {nmOf(badPnlX), nmOf(badPnlY)};
      o.MarkBrd = badMarkBrd->isChecked(), o.Corners = std::max(badBrdCorner->ItemIndex(), 0);
      o.Pos = {nmOf(badBrdX), nmOf(badBrdY)};
      break;
    case posAnnot:
    case posText:
    case posBar:
      o.Corners = std::max(textRefPoint->currentIndex(), 0);
      o.Pos = {nmOf(textPosX), nmOf(textPosY)};
      // The layer number is the item's data, not its position. Without a selected item the object
      // goes to 769, "Legend top".
      o.Layer = ComboTextLayer->currentIndex() >= 0 ? ComboTextLayer->currentData().toInt() : 769;
      if (o.Style == posAnnot) o.Size = {nmOf(annotWidth), nmOf(annotHeight)};
      if (o.Style != posAnnot) o.Text = EditText->text();
      // Turns the list position into degrees: position 3 is stored as 270.
      if (o.Style == posText) o.Size.X = nmOf(nbTextSize), o.Sides = textRot->currentIndex() * 90;
      if (o.Style == posBar) o.Shape = rb128B->isChecked() ? 1 : 0, o.Sides = chkVert->isChecked() ? 1 : 0;
      break;
    case posEmpty:
      break;
  }
  return o;
}

void TdlgAutoPanel::btnSaveObjClick() {
  QTreeWidgetItem* line = eltObjects->currentItem();
  if (!line) return;
  // The position leads back to the place in FScript where the edited object goes. It is taken from
  // the line, because unlisted empty objects make list positions differ.
  const int index = ObjectIndexOf(line);
  const TPanelObject o = FScript.Object(index);
  const QString fault = checkObject(o.Style);
  // A refused object stays in the controls with its mark on, so the user can correct it or cancel.
  if (!fault.isEmpty()) {
    ShowMsg(fault, MsgKind::Error);
    return;
  }
  const TPanelObject saved = objectFromControls(o);
  FScript.fObjects[size_t(index)] = saved;
  line->setText(0, saved.Title());
  // The object's mark goes first, as "Save as" stays disabled while it is on. The script is then
  // marked, since its file does not hold the object's new values yet.
  SetObjectModified(false);
  SetScriptModified(true);
}

// With a line selected, Add makes a copy of that object as a starting point. Without one it asks
// for a type and starts from that type's defaults.
void TdlgAutoPanel::btnNewObjClick() {
  TPanelObject o;
  if (QTreeWidgetItem* line = eltObjects->currentItem()) {
    o = FScript.Object(ObjectIndexOf(line));
  } else {
    const std::vector<TPanelObjStyle> styles = AddableObjectStyles(FScript);
    static const char* const kButtons[8] = {"",
                                            "Fiducials\r\nAdd fiducial marks to the panel frame",
                                            "Tooling holes\r\nAdd tooling holes or slots to the panel frame",
                                            "Break-off holes\r\nAdd break-off holes to the panel frame",
                                            "Bad marks\r\nAdd bad marks to the panel",
                                            "Annotation field\r\nAdd an annotation field to the panel frame",
                                            "Text\r\nAdd a text to the panel frame",
                                            "Bar code\r\nAdd a bar code to the panel frame"};
    QStringList buttons;
    // The texts are indexed by the style's number, so kButtons must keep the order of the style
    // values; entry 0 is a filler.
    for (TPanelObjStyle s : styles) buttons << QLatin1String(kButtons[s]);
    buttons << QStringLiteral("Cancel\r\nDo nothing");
    const int r = ShowMsg(QStringLiteral("Choose the type of frame object to add to the panel"), MsgKind::Confirm, buttons,
                          false, QStringLiteral("Add new frame object"));
    // The n-th button shown answers 100 + n - 1: mapped to its style past the buttons left out.
    const int i = r - mrFirstCommand;
    // Cancel follows the last style and so gives an index equal to the number of styles: with
    // three styles, 0 to 2 are types and 3 ends here. So do answers below the first button.
    if (i < 0 || i >= int(styles.size())) return;
    o = TPanelObject(styles[size_t(i)]);
  }
  // The object has to be in FScript before its line is selected, because the selection reads it
  // back by its position.
  FScript.Add(o);
  auto* it = new QTreeWidgetItem(eltObjects, {o.Title() + QStringLiteral(" (new)")});
  it->setData(0, kObjectRole, FScript.Count() - 1);
  setLinePicture(it, int(o.Style) + 2);
  eltObjects->setCurrentItem(it);
  // Must come last: selecting the line has just cleared the marks. Until the object is saved or
  // cancelled, both lists stay locked.
  SetObjectModified(true);
}

void TdlgAutoPanel::btnCancelObjClick() {
  QTreeWidgetItem* line = eltObjects->currentItem();
  // A new object is already in FScript, so cancelling has to take it out again. For an older one
  // the call at the end is enough, as it fills the controls from the stored object.
  if (line && line->text(0).contains(QLatin1String("(New)"), Qt::CaseInsensitive)) {
    const int index = ObjectIndexOf(line);
    FScript.Remove(index);
    // Lines after it stand for objects one position lower now.
    for (int i = 0; i < eltObjects->topLevelItemCount(); ++i) {
      QTreeWidgetItem* it = eltObjects->topLevelItem(i);
      // After position 2 is removed, the lines for 3 and 4 point to 2 and 3. The numbers are
      // compared rather than list positions, as objects without a line leave gaps.
      if (ObjectIndexOf(it) > index) it->setData(0, kObjectRole, ObjectIndexOf(it) - 1);
    }
    // Keeps the removal from selecting and loading a neighbouring object. eltObjectsItemFocused
    // runs once at the end instead, finds no line and hides the panel.
    const QSignalBlocker block(eltObjects);
    std::unique_ptr<QTreeWidgetItem>(eltObjects->takeTopLevelItem(eltObjects->indexOfTopLevelItem(line)));
    eltObjects->setCurrentItem(nullptr);
    eltObjects->setEnabled(true);
    pnlRadio->show();
  }
  eltObjectsItemFocused();
}

void TdlgAutoPanel::mnuDeleteObjectClick() {
  QTreeWidgetItem* line = eltObjects->currentItem();
  if (!line || !AskYesNo(QStringLiteral("Are you sure you wish to delete ") + line->text(0))) return;
  // Read before the object goes, for renumbering. The line itself keeps its number, which is not
  // above index, and is then removed from the list.
  const int index = ObjectIndexOf(line);
  FScript.Remove(index);
  for (int i = 0; i < eltObjects->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = eltObjects->topLevelItem(i);
    if (ObjectIndexOf(it) > index) it->setData(0, kObjectRole, ObjectIndexOf(it) - 1);
  }
  {
    // Without the block, the removal would load the neighbour that becomes current; here the panel
    // is simply hidden.
    const QSignalBlocker block(eltObjects);
    std::unique_ptr<QTreeWidgetItem>(eltObjects->takeTopLevelItem(eltObjects->indexOfTopLevelItem(line)));
    eltObjects->setCurrentItem(nullptr);
  }
  pnlObjects->hide();
  // The object is gone from FScript but not from the file, so Cancel for the script brings it back
  // and Save makes the removal final.
  SetScriptModified(true);
}

// Fills the menu offered on the text field. The tags 1 to 5 are positions in mnuDelClick's table
// of placeholders and 0 means clear, so a new entry needs its counterpart there, at the same
// position.
void TdlgAutoPanel::PopulateTextMenu(QMenu& menu) {
  const char* const items[5] = {"Product number", "Product name", "Product Article #", "Product description",
                                "Date panelized"};
  const auto add = [this, &menu](const QString& caption, int tag) {
    connect(menu.addAction(caption), &QAction::triggered, this, [this, tag] { mnuDelClick(tag); });
  };
  for (int i = 0; i < 5; ++i) add(QLatin1String(items[i]), i + 1);
  menu.addSeparator();
  add(QStringLiteral("Clear text"), 0);
}

void TdlgAutoPanel::mnuDelClick(int tag) {
  // The leading space separates a placeholder from text already there, and trimming drops it in an
  // empty field: "Lot" becomes "Lot %%DATE%%", an empty field just "%%DATE%%".
  static const char* const kPlaceholders[6] = {"", " %%PRODNO%%", " %%PRODNAME%%", " %%PRODART%%", " %%PRODDESCR%%",
                                               " %%DATE%%"};
  if (tag == 0) EditText->clear();
  else if (tag >= 1 && tag <= 5) EditText->setText((EditText->text() + QLatin1String(kPlaceholders[tag])).trimmed());
  // setText and clear raise no textEdited, so the object is marked as modified by hand.
  ObjectChange(EditText);
}

#include "moc_dlgAutoPanel.cpp"
