/*
 * Manages the stencil scripts (*.tss) of one folder and shows on a sample board what their
 * settings do. Focusing a script reads its file into the controls, finds its frame, rebuilds the
 * sample and places it; an edit goes through calcBoth, which copies the controls to the designer
 * and has it move the bottom data and the frame. SaveScript checks the controls and writes them
 * back. fDisableClick silences the handlers while code changes controls, and FLoading keeps a
 * script being shown from counting as modified. The viewer owns the board; fPreview only points at
 * it, so that pointer must follow each exchange.
 */
#include "stencil/dlgAutoStencil.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilFrameStore.h"
#include "stencil/uStencilLoad.h"
#include "stencil/uStencilPlacement.h"
#include "stencil/uStencilScriptFiles.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"
#include "widgets/OpenDocument.h"
#include "widgets/ShellUtils.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Board coordinates and script lengths are whole nanometres, so 1 mm is 1000000 units.
constexpr int32_t kMm = 1000000;
const QString kScriptHeader = QStringLiteral("<TarnisStencilScript>");

// Rounds instead of truncating, so that a decimal without an exact binary form still lands on its
// nanometre: 0.8 mm gives 800000. An int32_t holds about 2147 mm, and the values passed here stay
// within 1000 mm either way.
int32_t nm(double Mm) {
  return static_cast<int32_t>(std::lround(Mm * kMm));
}
// Takes 64 bits because the stencil sizes of a script are passed here as well as the 32-bit
// offsets.
double mm(int64_t Nm) {
  return double(Nm) / kMm;
}

QString forbiddenText() {
  return QStringLiteral("The script name may not contain any of the following characters: ") +
         StencilScriptForbiddenChars();
}

// The box is made without a parent; the layout it is put into gives it one, and with it an owner.
QDoubleSpinBox* mmBox(double Min, double Max, int Decimals = 2) {
  auto* b = new QDoubleSpinBox;
  b->setRange(Min, Max);
  b->setDecimals(Decimals);
  b->setSuffix(QStringLiteral(" mm"));
  return b;
}

// One bold 16 mm text on a text layer of the sample, mirrored for the bottom.
void sampleText(
    TQelStepItem& Step, int32_t Id, const QString& Text, double Xmm, double Ymm, bool Mirrored) {
  // A layer that is already on the board is left alone, so one id gets at most one sample text.
  if (Step.FLayers.GetFirstItemWithLayerID(Id)) return;
  Step.AddLayerItem(std::make_unique<TQelLayerItem>(Id), QString());
  TQelLayerItem* l = Step.LastLayer();
  l->AddSetItem(0);
  l->FShapes.Add(std::make_unique<TQelShFont>(16 * kMm, FSNormalBold));
  l->PlaceText(TQelPoint(nm(Xmm), nm(Ymm)), Text, 16 * kMm, 0.0f, Mirrored, false, QString());
}

// Draws a closed square with one corner at the origin. The lines run (0,0), (0,Side), (Side,Side),
// (Side,0) and back, each starting where the one before ended, so the order of the pairs matters.
// Shape is only pointed at by the lines and has to live in the layer's own shape list, as it does
// for both callers.
void squareLines(TQelLayerItem& Layer, TQelShape* Shape, int32_t Side, const QString& Name) {
  Layer.AddSetItem(0);
  TQelSetItem* set = Layer.LastSet();
  const TQelPoint a(0, 0), b(Side, 0), c(Side, Side), d(0, Side);
  for (const auto& [p, q] : {std::pair{a, d}, std::pair{d, c}, std::pair{c, b}, std::pair{b, a}}) {
    auto line = std::make_unique<TQelFeLine>(p, q, Shape);
    line->CalculateBoundingBox();
    set->AddFeature(std::move(line));
  }
  set->SetName(Name);
}

// The 150 mm sample board: outline, its top and bottom copies, the centring outline and one text
// per copper, paste and notation layer.
std::unique_ptr<TQelBoard> BuildPreviewBoard() {
  auto board = std::make_unique<TQelBoard>(true);
  TQelStepItem& step = *board->Step();
  const int32_t side = 150 * kMm;
  auto outline = std::make_unique<TQelLayerItem>(StLayerContour);
  // A round 0.2 mm pen tagged 90, as the drill tool of an outline is, so that the viewer draws it.
  auto tool = std::make_unique<TQelShBasic>(200000, ShRound, 0.0f);
  tool->SetTag(90);
  tool->CalculateBoundingBox();
  squareLines(*outline, outline->FShapes.Add(std::move(tool)), side, QStringLiteral("outer"));
  // The copies are taken while the outline is still held here; the AddLayerItem after this loop
  // moves it into the step and leaves the local pointer empty.
  for (const int32_t copy : {2054, 2055}) {
    auto c = std::make_unique<TQelLayerItem>(copy);
    outline->CopyLayerTo(*c, true, 0, 0, 0.0f, false, 0, 0, 0, 0);
    step.AddLayerItem(std::move(c), QString());
  }
  step.AddLayerItem(std::move(outline), QString());
  // The sample is rebuilt for every script shown, so choosing "Board outline" here would
  // overwrite the centring a script asks for (by paste data); the choice stays the script's.
  auto centring = std::make_unique<TQelLayerItem>(260);
  // This pen is 200 nm wide against 200000 nm for the drawn outline. The line is not meant to be
  // seen: rebuildPreview keeps layer 260 hidden.
  auto round = std::make_unique<TQelShBasic>(200, ShRound, 0.0f);
  round->CalculateBoundingBox();
  squareLines(*centring, centring->FShapes.Add(std::move(round)), side, QString());
  step.AddLayerItem(std::move(centring), QString());
  // The plain texts are anchored near the left edge, at x 24 and 31 mm, and the mirrored bottom
  // texts near the right one, at 138 and 132 of 150 mm.
  sampleText(step, 1280, QStringLiteral("Copper Top"), 24, 100, false);
  sampleText(step, 768, QStringLiteral("C"), 24, 100, false);
  sampleText(step, StLayerPasteTop, QStringLiteral("Paste Top"), 31, 120, false);
  sampleText(step, 1281, QStringLiteral("Copper Bottom"), 138, 85, true);
  sampleText(step, 1024, QStringLiteral("C"), 138, 85, true);
  sampleText(step, StLayerPasteBottom, QStringLiteral("Paste Bottom"), 132, 65, true);
  // Has to follow the last layer, so that the board's box covers the whole sample.
  board->CalculateBoundingBox(true);
  return board;
}

}  // namespace

TdlgAutoStencil::TdlgAutoStencil(const QString& Folder, QWidget* parent)
    : QDialog(parent), fFolder(Folder), fPreview(std::make_unique<StencilDesigner>()) {
  setObjectName(QStringLiteral("dlgAutoStencil"));
  setWindowTitle(QStringLiteral("Autostencil script manager"));
  // Kept as a replaceable function, so the frame download can be exchanged. rebuildPreview tests
  // it first and draws no downloaded frame when it is empty.
  downloadFrame = [](int32_t Id, std::unique_ptr<QBuffer>& Stream) {
    return DownloadFrameGerber(Id, Stream);
  };
  buildControls();
  ResizeWithinScreen(*this, 1250, 860);
}

TdlgAutoStencil::~TdlgAutoStencil() {
  // The viewer owns the sample board; the preview state only points at it.
  fPreview->StencilBoard = nullptr;
}

// Qt does not support exceptions that leave a slot, so handlers run their work through here and an
// error becomes a message. Body stops where it threw: flags it had changed come back only where a
// scope guard restores them.
void TdlgAutoStencil::guarded(const std::function<void()>& Body) {
  try {
    Body();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  } catch (const std::exception& e) {
    ShowMsg(QString::fromLocal8Bit(e.what()), MsgKind::Error);
  }
}

// Creates the controls, wires their signals and ends with the defaults. Object names and column
// order count as an interface: SetUser hides frame column 4, and the hidden script column 1 holds
// the path a script is read from.
void TdlgAutoStencil::buildControls() {
  auto* split = new QSplitter(this);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(split);
  auto* scroll = new QScrollArea(split);
  scroll->setWidgetResizable(true);
  auto* left = new QWidget;
  scroll->setWidget(left);
  auto* l = new QVBoxLayout(left);

  eltScripts = new QTreeWidget;
  eltScripts->setObjectName(QStringLiteral("eltScripts"));
  eltScripts->setHeaderLabels({QStringLiteral("Script"), QStringLiteral("File")});
  eltScripts->setColumnHidden(1, true);
  eltScripts->setRootIsDecorated(false);
  eltScripts->setMaximumHeight(150);
  eltScripts->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Makes one context menu entry. The member pointer is captured by value, since the lambda runs
  // long after this method has returned, and the call goes through guarded like the other
  // handlers.
  const auto menuItem = [this](const QString& Caption, const char* Name,
                               void (TdlgAutoStencil::*Slot)()) {
    auto* a = new QAction(Caption, eltScripts);
    a->setObjectName(QString::fromLatin1(Name));
    connect(a, &QAction::triggered, this,
            [this, Slot] { guarded([this, Slot] { (this->*Slot)(); }); });
    eltScripts->addAction(a);
  };
  menuItem(QStringLiteral("&Rename script..."), "mnuRenameScript",
           &TdlgAutoStencil::mnuRenameScriptClick);
  menuItem(QStringLiteral("&Export script..."), "mnuExportScript",
           &TdlgAutoStencil::mnuExportScriptClick);
  menuItem(QStringLiteral("&Import script..."), "mnuImportScript",
           &TdlgAutoStencil::mnuImportScriptClick);
  menuItem(QStringLiteral("Downloadable scripts"), "mnuDownload",
           &TdlgAutoStencil::mnuDownloadClick);
  menuItem(QStringLiteral("&Delete script"), "mnuDeleteScript",
           &TdlgAutoStencil::mnuDeleteScriptClick);
  connect(eltScripts, &QTreeWidget::currentItemChanged, this, [this] {
    if (!fDisableClick) guarded([this] { eltScriptsItemFocused(); });
  });
  l->addWidget(new QLabel(QStringLiteral("Scripts")));
  l->addWidget(eltScripts);

  auto* modRow = new QHBoxLayout;
  labModified = new QLabel(QStringLiteral("The script has been modified"));
  labModified->setObjectName(QStringLiteral("labModified"));
  labModified->setStyleSheet(warningStyleSheet(palette()));
  btnCancel = new QPushButton(QStringLiteral("Cancel"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  modRow->addWidget(labModified);
  modRow->addWidget(btnCancel);
  modRow->addStretch();
  l->addLayout(modRow);
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    guarded([this] {
      // The flag has to go first: eltScriptsItemFocused would otherwise ask whether to save the
      // very edits that are being dropped.
      setModified(false);  // "Cancel" drops the edits: the script is shown again as stored
      eltScriptsItemFocused();
    });
  });

  // Frame.
  auto* frame = new QGroupBox(QStringLiteral("Frame"));
  auto* fl = new QVBoxLayout(frame);
  auto* frameRow = new QHBoxLayout;
  rbMyFrames = new QRadioButton(QStringLiteral("My frames"));
  rbPublicFrames = new QRadioButton(QStringLiteral("Public frames"));
  rbBySize = new QRadioButton(QStringLiteral("By size"));
  for (QRadioButton* r : {rbMyFrames, rbPublicFrames, rbBySize}) {
    frameRow->addWidget(r);
    // A change of choice toggles two buttons, one off and one on. Reacting only to the one
    // switched on runs the change once.
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on && !fDisableClick) guarded([this] { frameModeChanged(); });
    });
  }
  rbMyFrames->setObjectName(QStringLiteral("rbMyFrames"));
  rbPublicFrames->setObjectName(QStringLiteral("rbPublicFrames"));
  rbBySize->setObjectName(QStringLiteral("rbBySize"));
  fl->addLayout(frameRow);
  trFrames = new QTreeWidget;
  trFrames->setObjectName(QStringLiteral("trFrames"));
  trFrames->setHeaderLabels({QStringLiteral("Frame"), QStringLiteral("Size"),
                             QStringLiteral("Thickness"), QStringLiteral("Reduction"),
                             QStringLiteral("Company")});
  trFrames->setRootIsDecorated(false);
  trFrames->setMaximumHeight(160);
  // Clearing the list or its selection reports a null item; that is no choice of a frame and must
  // not rebuild the preview.
  connect(trFrames, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item && !fDisableClick) guarded([this] { frameChosen(); });
  });
  fl->addWidget(trFrames);
  auto* sizeRow = new QHBoxLayout;
  edtSizeX = new QLineEdit;
  edtSizeX->setObjectName(QStringLiteral("edtSizeX"));
  edtSizeY = new QLineEdit;
  edtSizeY->setObjectName(QStringLiteral("edtSizeY"));
  sizeRow->addWidget(new QLabel(QStringLiteral("X (mm)")));
  sizeRow->addWidget(edtSizeX);
  sizeRow->addWidget(new QLabel(QStringLiteral("Y (mm)")));
  sizeRow->addWidget(edtSizeY);
  fl->addLayout(sizeRow);
  for (QLineEdit* e : {edtSizeX, edtSizeY}) {
    connect(e, &QLineEdit::editingFinished, this, [this] {
      if (!fDisableClick) guarded([this] { sizeLeft(); });
    });
    // textEdited is sent for typing but not for setText, so filling in the size of a script being
    // shown does not mark it modified. The preview waits for editingFinished, when the number is
    // complete.
    connect(e, &QLineEdit::textEdited, this, [this] { settingChanged(); });
  }
  l->addWidget(frame);

  auto* form = new QFormLayout;
  cbThickness = new QComboBox;
  cbThickness->setObjectName(QStringLiteral("cbThickness"));
  // Index 0 stands for "nothing chosen" throughout the dialog; searches for a thickness start at
  // 1, and saving refuses index 0.
  cbThickness->addItem(QStringLiteral("Choose stencil thickness"), 0);
  form->addRow(QStringLiteral("Thickness"), cbThickness);
  seCornerRadius = new QSpinBox;
  seCornerRadius->setObjectName(QStringLiteral("seCornerRadius"));
  seCornerRadius->setRange(0, 2000);
  seCornerRadius->setSuffix(QStringLiteral(" um"));
  form->addRow(QStringLiteral("Corner radius"), seCornerRadius);
  l->addLayout(form);

  // Placement.
  auto* place = new QGroupBox(QStringLiteral("Placement"));
  auto* pl = new QVBoxLayout(place);
  cbJoinTopBottom = new QCheckBox(QStringLiteral("Place top and bottom data on one stencil"));
  pl->addWidget(cbJoinTopBottom);
  // Lays out one row of choices. The rows share the same parent, where radio buttons would all
  // exclude one another; the group of its own lets each row keep one checked button.
  const auto radioRow = [&](std::initializer_list<QRadioButton*> Buttons) {
    auto* row = new QHBoxLayout;
    auto* group = new QButtonGroup(place);
    for (QRadioButton* r : Buttons) {
      row->addWidget(r);
      group->addButton(r);
    }
    row->addStretch();
    pl->addLayout(row);
  };
  rbPlaceCenter = new QRadioButton(QStringLiteral("center"));
  rbPlaceFrame = new QRadioButton(QStringLiteral("frame edge"));
  radioRow({rbPlaceCenter, rbPlaceFrame});
  rbSameLoc = new QRadioButton(QStringLiteral("Same location"));
  rbIndividualLoc = new QRadioButton(QStringLiteral("Individual location"));
  radioRow({rbSameLoc, rbIndividualLoc});
  rbAuto = new QRadioButton(QStringLiteral("Auto"));
  rbHorizontal = new QRadioButton(QStringLiteral("Horizontally"));
  rbVertical = new QRadioButton(QStringLiteral("Vertically"));
  radioRow({rbAuto, rbHorizontal, rbVertical});
  cbSwap = new QCheckBox(QStringLiteral("Swap left/right data position"));
  pl->addWidget(cbSwap);
  gbCenter = new QGroupBox(QStringLiteral("Data placement (from CENTER of frame)"));
  auto* cl = new QFormLayout(gbCenter);
  nbOffsetX = mmBox(-1000, 1000);
  nbOffsetY = mmBox(-1000, 1000);
  cl->addRow(QStringLiteral("X offset"), nbOffsetX);
  cl->addRow(QStringLiteral("Y offset"), nbOffsetY);
  rbBoardOutline = new QRadioButton(QStringLiteral("Board outline"));
  rbPasteData = new QRadioButton(QStringLiteral("Paste data"));
  auto* refRow = new QHBoxLayout;
  auto* refGroup = new QButtonGroup(gbCenter);
  for (QRadioButton* r : {rbBoardOutline, rbPasteData}) {
    refRow->addWidget(r);
    refGroup->addButton(r);
  }
  cl->addRow(QStringLiteral("Centre by"), refRow);
  // No decimals, because controlsToPreview hands the spacing on in whole millimetres.
  nbSpacing = mmBox(0, 1000, 0);
  cl->addRow(QStringLiteral("Spacing between boards"), nbSpacing);
  pl->addWidget(gbCenter);
  gbEdge = new QGroupBox(QStringLiteral("Data placement (from EDGE of frame)"));
  auto* el = new QFormLayout(gbEdge);
  nbFrameX = mmBox(-1000, 1000);
  nbFrameTop = mmBox(0, 1000);
  nbFrameBottom = mmBox(0, 1000);
  labFrameX = new QLabel;
  labFrameX->setObjectName(QStringLiteral("labFrameX"));
  labFrameTop = new QLabel;
  labFrameTop->setObjectName(QStringLiteral("labFrameTop"));
  labFrameBottom = new QLabel;
  labFrameBottom->setObjectName(QStringLiteral("labFrameBottom"));
  el->addRow(labFrameX, nbFrameX);
  el->addRow(labFrameTop, nbFrameTop);
  el->addRow(labFrameBottom, nbFrameBottom);
  rbFarthest = new QRadioButton(QStringLiteral("to farthest board edge"));
  rbNearest = new QRadioButton(QStringLiteral("to nearest board edge"));
  auto* edgeRow = new QHBoxLayout;
  auto* edgeGroup = new QButtonGroup(gbEdge);
  for (QRadioButton* r : {rbFarthest, rbNearest}) {
    edgeRow->addWidget(r);
    edgeGroup->addButton(r);
  }
  el->addRow(edgeRow);
  pl->addWidget(gbEdge);
  l->addWidget(place);

  // Mirroring.
  auto* mirror = new QGroupBox(QStringLiteral("Mirroring"));
  auto* ml = new QHBoxLayout(mirror);
  cbMirrorBottom = new QCheckBox(QStringLiteral("Mirror bottom data"));
  rbMirrorHor = new QRadioButton(QStringLiteral("Horizontally"));
  rbMirrorVer = new QRadioButton(QStringLiteral("Vertically"));
  rbMirrorHor->setObjectName(QStringLiteral("rbMirrorHor"));
  rbMirrorVer->setObjectName(QStringLiteral("rbMirrorVer"));
  ml->addWidget(cbMirrorBottom);
  ml->addWidget(rbMirrorHor);
  ml->addWidget(rbMirrorVer);
  l->addWidget(mirror);
  // clicked, unlike toggled, is not sent for setChecked. Code can therefore tick the box or a
  // direction without mirroring the sample or opening the question in MirrorBottomClick.
  connect(cbMirrorBottom, &QCheckBox::clicked, this, [this] {
    if (!fDisableClick) guarded([this] { MirrorBottomClick(); });
  });
  connect(rbMirrorHor, &QRadioButton::clicked, this, [this] {
    if (!fDisableClick) guarded([this] { MirrorDirectionClick(true); });
  });
  connect(rbMirrorVer, &QRadioButton::clicked, this, [this] {
    if (!fDisableClick) guarded([this] { MirrorDirectionClick(false); });
  });

  // Fiducials.
  auto* fids = new QGroupBox(QStringLiteral("Fiducials"));
  auto* fdl = new QFormLayout(fids);
  cbPanelFiducials = new QCheckBox(QStringLiteral("Select fiducials from panel"));
  cbDataFiducials = new QCheckBox(QStringLiteral("Detect fiducials in data automatically"));
  fdl->addRow(cbPanelFiducials);
  fdl->addRow(cbDataFiducials);
  nbFidSizeMin = mmBox(0, 10, 3);
  nbFidSizeMax = mmBox(0, 10, 3);
  nbFidCntMin = new QSpinBox;
  nbFidCntMax = new QSpinBox;
  for (QSpinBox* s : {nbFidCntMin, nbFidCntMax}) s->setRange(0, 10000);
  fdl->addRow(QStringLiteral("Pad diameter from"), nbFidSizeMin);
  fdl->addRow(QStringLiteral("Pad diameter to"), nbFidSizeMax);
  fdl->addRow(QStringLiteral("Found pads from"), nbFidCntMin);
  fdl->addRow(QStringLiteral("Found pads to"), nbFidCntMax);
  l->addWidget(fids);

  // Adjustment.
  auto* adjust = new QGroupBox(QStringLiteral("Adjustment"));
  auto* al = new QHBoxLayout(adjust);
  cbAdjustGlobal = new QCheckBox(QStringLiteral("Global adjustment"));
  seAdjustment = new QSpinBox;
  seAdjustment->setRange(-100, 100);
  seAdjustment->setSuffix(QStringLiteral(" %"));
  rbCopperRef = new QRadioButton(QStringLiteral("Copper as reference"));
  rbPasteRef = new QRadioButton(QStringLiteral("Paste as reference"));
  for (QWidget* w :
       std::initializer_list<QWidget*>{cbAdjustGlobal, seAdjustment, rbCopperRef, rbPasteRef})
    al->addWidget(w);
  l->addWidget(adjust);

  auto* buttons = new QHBoxLayout;
  btnSave = new QPushButton(QStringLiteral("Save script"));
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSaveAs = new QPushButton(QStringLiteral("Save script as..."));
  btnSaveAs->setObjectName(QStringLiteral("btnSaveAs"));
  btnClose = new QPushButton(QStringLiteral("Close"));
  btnClose->setObjectName(QStringLiteral("btnClose"));
  buttons->addWidget(btnSave);
  buttons->addWidget(btnSaveAs);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  l->addLayout(buttons);
  connect(btnSave, &QPushButton::clicked, this, [this] { guarded([this] { SaveScript(false); }); });
  connect(btnSaveAs, &QPushButton::clicked, this,
          [this] { guarded([this] { SaveScript(true); }); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

  // Every setting marks the script modified; placement settings also move the preview.
  const auto changed = [this] {
    if (fDisableClick) return;
    guarded([this] {
      settingChanged();
      enableGroups();
    });
  };
  // calcBoth marks the script modified itself, so placement settings need no separate call for
  // that.
  const auto placed = [this] {
    if (fDisableClick) return;
    guarded([this] { calcBoth(); });
  };
  for (QCheckBox* c : {cbPanelFiducials, cbDataFiducials, cbAdjustGlobal})
    connect(c, &QCheckBox::toggled, this, changed);
  for (QRadioButton* r : {rbCopperRef, rbPasteRef})
    connect(r, &QRadioButton::toggled, this, changed);
  for (QDoubleSpinBox* b : {nbFidSizeMin, nbFidSizeMax})
    connect(b, &QDoubleSpinBox::valueChanged, this, changed);
  for (QSpinBox* b : {nbFidCntMin, nbFidCntMax, seAdjustment, seCornerRadius})
    connect(b, &QSpinBox::valueChanged, this, changed);
  connect(cbThickness, &QComboBox::currentIndexChanged, this, changed);
  // Joined data needs separate places for top and bottom, so switching this on selects the
  // individual location. placed() is still called for the cases where that button was already
  // checked or the box was switched off.
  connect(cbJoinTopBottom, &QCheckBox::toggled, this, [this, placed](bool on) {
    if (fDisableClick) return;
    if (on) rbIndividualLoc->setChecked(true);
    placed();
  });
  // One button of the pair is enough: it toggles both when frame placement is chosen and when it
  // is left for the centre.
  connect(rbPlaceFrame, &QRadioButton::toggled, this, [this] {
    if (!fDisableClick) guarded([this] { placeModeChanged(); });
  });
  for (QRadioButton* r : {rbSameLoc, rbIndividualLoc, rbAuto, rbHorizontal, rbVertical,
                          rbBoardOutline, rbPasteData, rbFarthest, rbNearest})
    connect(r, &QRadioButton::toggled, this, [placed](bool on) {
      if (on) placed();
    });
  connect(cbSwap, &QCheckBox::toggled, this, placed);
  for (QDoubleSpinBox* b : {nbOffsetX, nbOffsetY, nbSpacing, nbFrameX, nbFrameTop, nbFrameBottom})
    connect(b, &QDoubleSpinBox::valueChanged, this, placed);

  previewViewer = new TfraQelVwr(split);
  split->addWidget(scroll);
  split->addWidget(previewViewer);
  // The stretch goes to index 1, so the viewer has to be the second widget of the splitter. Extra
  // width then enlarges the preview and not the settings.
  split->setStretchFactor(1, 1);
  // The settings pane as wide as its widest row, so that nothing in it needs scrolling sideways.
  scroll->setMinimumWidth(left->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() +
                          2 * scroll->frameWidth());
  split->setSizes({scroll->minimumWidth(), 700});
  // Runs after the last control exists, since it sets nearly all of them and enableGroups also
  // looks at the script list and the save button. There is no board yet, so nothing is placed
  // here.
  resetControls();
  setModified(false);
}

// Replaces the thickness choices. Index 0 is read as "nothing chosen", so the first of Entries has
// to be a prompt and not a real thickness. With no entries the built-in prompt is put back. The
// current choice is lost, and the handlers stay silent meanwhile.
void TdlgAutoStencil::SetThickenss(const QList<QPair<QString, int>>& Entries) {
  const bool was = fDisableClick;
  fDisableClick = true;
  cbThickness->clear();
  for (const auto& [caption, um] : Entries) cbThickness->addItem(caption, um);
  if (cbThickness->count() == 0)
    cbThickness->addItem(QStringLiteral("Choose stencil thickness"), 0);
  fDisableClick = was;
}

// AllowOffice shows the company column, lists own and public frames together and puts the frame's
// company into the sample texts. The list is not refilled here, so a change made after FormShow
// appears with the next fill.
void TdlgAutoStencil::SetUser(bool AllowOffice, const QString& CompanyName) {
  fAllowOffice = AllowOffice;
  fCompanyName = CompanyName;
  trFrames->setColumnHidden(4, !AllowOffice);
}

void TdlgAutoStencil::setModified(bool Value) {
  fModified = Value;
  labModified->setVisible(Value);
  btnCancel->setVisible(Value);
}

// calcBoth ends up here even when a script is only being shown; FLoading keeps that from raising
// the modified flag.
void TdlgAutoStencil::settingChanged() {
  if (fDisableClick || FLoading) return;
  setModified(true);
}

// Gives an empty name when no entry is focused, which SaveScript takes as a reason to ask for one.
QString TdlgAutoStencil::FocusedScript() const {
  const QTreeWidgetItem* item = eltScripts->currentItem();
  return item ? item->text(0) : QString();
}

void TdlgAutoStencil::listScripts() {
  const bool was = fDisableClick;
  fDisableClick = true;
  eltScripts->clear();
  // clear() has deleted the items, so the pointer to the one shown must not outlive them.
  fShownScript = nullptr;
  // In the order the file system gives them.
  for (const QFileInfo& f : QDir(fFolder).entryInfoList(
           {QStringLiteral("*.tss")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted))
    new QTreeWidgetItem(eltScripts, {f.completeBaseName(), f.absoluteFilePath()});
  // With no entry focused, the first showing uses the default settings and not a script.
  eltScripts->setCurrentItem(nullptr);
  fDisableClick = was;
}

// Prepares the dialog for showing: scripts, then the user's own frames, then the preview. The
// silent block keeps the first choice of the frame mode from running its handler. As no script is
// focused, the last call shows the defaults on a sample without a frame.
void TdlgAutoStencil::FormShow() {
  listScripts();
  fDisableClick = true;
  rbMyFrames->setChecked(true);
  edtSizeX->setVisible(false);
  edtSizeY->setVisible(false);
  trFrames->setVisible(true);
  cbThickness->setCurrentIndex(0);
  fDisableClick = false;
  if (!FillScriptFrameList()) return;
  eltScriptsItemFocused();
}

// Refills the frame list for the current mode. Returns false only when a user without office
// rights has no frame of their own, in which case closing the dialog has been scheduled; a missing
// frame list counts as true. The refill drops the focused frame without rebuilding the preview.
bool TdlgAutoStencil::FillScriptFrameList() {
  const bool was = fDisableClick;
  fDisableClick = true;
  const auto restore = qScopeGuard([this, was] { fDisableClick = was; });
  trFrames->clear();
  if (!fFrameList) return true;
  // Size mode counts as "my frames" here, since only the public button is tested.
  const bool mine = !rbPublicFrames->isChecked();
  bool own = false;
  for (qsizetype i = 0; i < fFrameList->Count(); ++i) {
    const TStencilFrame& f = *fFrameList->Items(i);
    if (f.Id() == 1 || f.Id() == 2 || !f.Active()) continue;
    const bool isOwn = f.OwnerId() != 0 || f.StoredLocal();
    // Counted before the filter below. In public mode the user's own frames are skipped, and
    // counting only listed ones would report that there are none.
    own = own || isOwn;
    if (!fAllowOffice && isOwn != mine) continue;
    auto* item = new QTreeWidgetItem(trFrames, {f.Name()});
    item->setData(0, Qt::UserRole, f.Id());
    item->setCheckState(0, f.Active() ? Qt::Checked : Qt::Unchecked);
    // The tick is for show; without this flag a click cannot change it.
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    // Server frames with an id below 100 appear in the warning colour with only their name; size,
    // thickness, reduction and company stay blank.
    if (f.Id() < 100 && !f.StoredLocal()) {
      item->setForeground(0, warningTextColour(palette()));
      continue;
    }
    // Sizes are listed in whole numbers: 584.2 by 584.2 reads "584x584". A size of 0 leaves the
    // column empty.
    if (f.SizeX() > 0)
      item->setText(1, QString::number(std::lround(f.SizeX())) + QLatin1Char('x') +
                           QString::number(std::lround(f.SizeY())));
    if (f.DefThick() > 0) item->setText(2, QString::number(f.DefThick()));
    if (f.DefRed() > 0) item->setText(3, QLatin1Char('-') + QString::number(f.DefRed()));
    if (fAllowOffice) item->setText(4, f.CompanyName());
  }
  if (!fAllowOffice && !own) {
    trFrames->clear();
    ShowMsg(QStringLiteral("You have no frames listed for your company. Click on \"Define a "
                           "frame\" to create a frame for your "
                           "company."),
            MsgKind::Information);
    // The timer fires from the event loop, so FormShow has returned by then. reject() is virtual,
    // so the call arrives at this class's override with its question about unsaved edits. With the
    // dialog as context the call is dropped if the dialog is gone.
    QTimer::singleShot(500, this, &QDialog::reject);
    return false;
  }
  return true;
}

void TdlgAutoStencil::frameModeChanged() {
  const bool bySize = rbBySize->isChecked();
  edtSizeX->setVisible(bySize);
  edtSizeY->setVisible(bySize);
  trFrames->setVisible(!bySize);
  if (bySize) {
    // Empty fields are passed over without a message, since the user has only just switched to
    // them. sizeLeft would report them as invalid.
    if (!edtSizeX->text().isEmpty() && !edtSizeY->text().isEmpty()) sizeLeft();
  } else {
    FillScriptFrameList();
  }
  settingChanged();
}

// The list entry carries only the id, so the frame is looked up in fFrameList. Null means no entry
// is focused, there is no list, or the id is not in it; the result belongs to the list and is
// valid as long as that is.
const TStencilFrame* TdlgAutoStencil::focusedFrame() const {
  const QTreeWidgetItem* item = trFrames->currentItem();
  if (!item || !fFrameList) return nullptr;
  const int32_t id = item->data(0, Qt::UserRole).toInt();
  for (qsizetype i = 0; i < fFrameList->Count(); ++i)
    if (fFrameList->Items(i)->Id() == id) return fFrameList->Items(i);
  return nullptr;
}

void TdlgAutoStencil::frameChosen() {
  const TStencilFrame* f = focusedFrame();
  if (!f) return;
  settingChanged();
  // A frame's default thickness is taken over only if the list offers it; otherwise the earlier
  // choice stays. This comes before the rebuild because the thickness is among the texts placed on
  // the frame.
  if (f->DefThick() > 0) {
    const bool was = fDisableClick;
    fDisableClick = true;
    for (int i = 1; i < cbThickness->count(); ++i)
      if (cbThickness->itemData(i).toInt() == f->DefThick()) cbThickness->setCurrentIndex(i);
    fDisableClick = was;
  }
  rebuildPreview(true);
}

// Accepts whole millimetres from 1 up: "300" passes, while "300.5", "0" and an empty field bring
// the warning and leave the preview as it was. Outside size mode the call does nothing.
void TdlgAutoStencil::sizeLeft() {
  if (!rbBySize->isChecked()) return;
  bool okX = false, okY = false;
  const int x = edtSizeX->text().trimmed().toInt(&okX), y = edtSizeY->text().trimmed().toInt(&okY);
  if (!okX || !okY || x < 1 || y < 1) {
    ShowMsg(QStringLiteral("You have not entered a valid stencil size."), MsgKind::Warning);
    return;
  }
  rebuildPreview(true);
}

// A script belongs to no product, so the product fields get quoted placeholders that show where
// the real texts will stand. Called only once the board has a frame layer.
void TdlgAutoStencil::placeFrameTexts(TQelBoard& Board) {
  StencilFrameTextValues v;
  v.Number = QStringLiteral("\"bv-nr\"");
  v.ProductName = QStringLiteral("\"Product name\"");
  v.Article = QStringLiteral("\"Product article\"");
  v.Description = QStringLiteral("\"Product description\"");
  v.Thickness = cbThickness->currentIndex() > 0 ? cbThickness->currentText()
                                                : QStringLiteral("\"Stencil thickness\"");
  v.PasteSide = QStringLiteral("Top/Bottom");
  // A frame given by size has no company. Office users then see the quoted placeholder, while
  // others see their own company in both cases.
  const TStencilFrame* f = rbBySize->isChecked() ? nullptr : focusedFrame();
  v.Company =
      fAllowOffice ? (f ? f->CompanyName() : QStringLiteral("\"Company Name\"")) : fCompanyName;
  TStencilTextList texts;
  PlaceFrameTexts(StencilLayer(Board, StLayerFrame) && FrameHasNumberMark(Board) ? 0 : 2, Board, v,
                  texts);
}

// Replaces the sample board with a fresh one, with the chosen frame if WithFrame is set, and then
// repeats the mirroring and placement the controls ask for. Called when the frame changes and for
// a script that has brought none. Setting fProductLoaded here is what lets calcBoth and
// placeModeChanged work.
void TdlgAutoStencil::rebuildPreview(bool WithFrame) {
  std::unique_ptr<TQelBoard> board = BuildPreviewBoard();
  // The new sample is neither moved nor mirrored, so the recorded move and both mirror states
  // start again with it. A leftover move would make the next placement start from a position the
  // data does not have.
  fMirrorBottom = mirNone;
  StencilDesigner& p = *fPreview;
  p.fTotMoveB = TQelPoint(0, 0);
  p.fMirrorBottom = mirNone;
  if (WithFrame) {
    if (rbBySize->isChecked()) {
      bool okX = false, okY = false;
      const int x = edtSizeX->text().trimmed().toInt(&okX),
                y = edtSizeY->text().trimmed().toInt(&okY);
      // An invalid size leaves the sample without a frame; the message about it comes from
      // sizeLeft.
      if (okX && okY && x > 0 && y > 0) MakeFrameOutlineLayer(x * kMm, y * kMm, *board);
    } else if (const TStencilFrame* f = focusedFrame()) {
      std::unique_ptr<QBuffer> stream;
      // Frames stored locally have no file on the server.
      if (!f->StoredLocal() && downloadFrame && downloadFrame(f->Id(), stream) && stream) {
        QString error;
        // The buffer has just been filled, so reading has to start again at its beginning.
        stream->seek(0);
        LoadStencilLayer(board, *stream, StLayerFrame, const_cast<TStencilFrame*>(f), error,
                         f->Name());
      }
    }
    if (StencilLayer(*board, StLayerFrame)) placeFrameTexts(*board);
  }
  TQelBoard* raw = board.get();
  // The designer lets go of the old board before the viewer exchanges it, and gets the new one
  // only after that. raw is taken before the move because board is empty afterwards.
  p.StencilBoard = nullptr;
  previewViewer->SetBoard(std::move(board));
  p.StencilBoard = raw;
  p.fisPT = p.fisPB = p.fisOutline = true;
  fProductLoaded = true;
  if (TQelViewer* v = previewViewer->Viewer()) {
    v->SetStencilMode(true);
    v->Visitor()->LayerColors()->SetItem(StLayerPasteTop, 36095);
    v->Visitor()->LayerColors()->SetItem(StLayerPasteBottom, 17919);
  }
  // Every layer but the centring outline; the bottom outline copy moves with the bottom data
  // and outlines it where it is placed apart from the top.
  for (qsizetype i = 0; i < raw->Step()->FLayers.Count(); ++i) {
    TQelLayerItem* l = raw->Step()->FLayers.GetItem(i);
    l->FLayerID.Visible = l->LayerID() != 260;
  }
  previewViewer->PopulateLayerList();
  const TQelBox box = StencilLayer(*raw, StLayerContour)->CalculateBoundingBox(true);
  // A board wider than it is high is arranged vertically. The sample outline is 150 by 150 mm, so
  // with it the choice of the script stays.
  if (box.GetWidth() > box.GetHeight()) {
    const bool was = fDisableClick;
    fDisableClick = true;
    rbVertical->setChecked(true);
    fDisableClick = was;
  }
  // The direction comes from the mirroring choice itself, not from the arrangement of the top
  // and bottom data: taken from the arrangement, showing a script mirrored vertically but
  // arranged side by side would turn its mirroring horizontal, and the next save would store that.
  if (cbMirrorBottom->isChecked())
    MirrorPreviewBottom(rbMirrorHor->isChecked() || !rbMirrorVer->isChecked());
  calcBoth();
}

TQelBoard* TdlgAutoStencil::previewBoard() const {
  return fPreview->StencilBoard;
}
TQelPoint TdlgAutoStencil::previewBottomMove() const {
  return fPreview->fTotMoveB;
}

// Switches one mirror direction of the bottom data over: a second call with the same direction
// undoes the first. It also changes the designer's controls, so a caller has to run calcBoth
// afterwards, which fills them from the dialog again. Does nothing before there is a board.
void TdlgAutoStencil::MirrorPreviewBottom(bool Horizontal) {
  StencilDesigner& p = *fPreview;
  if (!p.StencilBoard) return;
  // The designer's mirroring step does the geometry; the state with both directions is kept here.
  p.controls.pasteDataChecked = false;
  p.controls.sameLocation = true;
  p.controls.dualHorizontal = true;
  // The designer is told that nothing is mirrored before each step, so it performs just the one
  // asked for. The combined state of both directions is kept in the dialog's own fMirrorBottom.
  p.fMirrorBottom = mirNone;
  // The data is mirrored in its unmoved place and then moved back. With a move of (5, 0) mm it
  // goes 5 mm left, is mirrored and goes 5 mm right again, so the recorded move still describes
  // where it lies.
  const TQelPoint moved = p.fTotMoveB;
  if (moved != TQelPoint(0, 0)) p.MoveBottomData(TQelPoint(-moved.X, -moved.Y));
  p.MirrorBottomData(Horizontal, false);
  if (moved != TQelPoint(0, 0)) p.MoveBottomData(moved);
  // had tells whether this direction was already applied. From mirXaxis, a horizontal call finds
  // it set and switches it off, while a vertical call finds it unset and adds it.
  const bool had = Horizontal ? fMirrorBottom == mirXaxis || fMirrorBottom == mirBoth
                              : fMirrorBottom == mirYaxis || fMirrorBottom == mirBoth;
  fMirrorBottom = ToggleStencilMirror(fMirrorBottom, Horizontal, !had);
  // The direction shown follows the state; with both, the one just applied.
  if (fMirrorBottom != mirNone) {
    const bool was = fDisableClick;
    fDisableClick = true;
    (fMirrorBottom == mirXaxis   ? rbMirrorHor
     : fMirrorBottom == mirYaxis ? rbMirrorVer
     : Horizontal                ? rbMirrorHor
                                 : rbMirrorVer)
        ->setChecked(true);
    fDisableClick = was;
  }
}

// Leaves the bottom data mirrored in the chosen direction alone. From mirXaxis, a click on
// vertical first takes the horizontal mirroring back and then applies the vertical one. Choosing
// the direction already in force mirrors nothing but still marks the script modified.
void TdlgAutoStencil::MirrorDirectionClick(bool Horizontal) {
  if (!cbMirrorBottom->isChecked()) return;
  // Both are read before the first mirroring. They stay right for the later tests, because undoing
  // one direction does not touch the other.
  const bool hor = fMirrorBottom == mirXaxis || fMirrorBottom == mirBoth;
  const bool ver = fMirrorBottom == mirYaxis || fMirrorBottom == mirBoth;
  // The other direction first goes, so only the chosen one is shown.
  if (Horizontal && ver) MirrorPreviewBottom(false);
  if (!Horizontal && hor) MirrorPreviewBottom(true);
  if ((Horizontal && !hor) || (!Horizontal && !ver)) MirrorPreviewBottom(Horizontal);
  settingChanged();
  calcBoth();
}

// Runs after the box has changed, so isChecked() is the new choice. Switching on applies the
// checked direction; switching off while the data is mirrored asks whether to keep that.
void TdlgAutoStencil::MirrorBottomClick() {
  if (cbMirrorBottom->isChecked()) {
    // Switching the box off clears both directions in enableGroups, so horizontal is chosen when
    // it comes on again.
    if (!rbMirrorHor->isChecked() && !rbMirrorVer->isChecked()) rbMirrorHor->setChecked(true);
    MirrorDirectionClick(rbMirrorHor->isChecked());
  } else if (fMirrorBottom != mirNone) {
    const QString how = fMirrorBottom == mirXaxis   ? QStringLiteral("horizontally")
                        : fMirrorBottom == mirYaxis ? QStringLiteral("vertically")
                                                    : QStringLiteral("horizontally and vertically");
    const int answer =
        ShowMsg(QStringLiteral("The files for paste mask bottom is mirrored ") + how +
                    QStringLiteral(". Normally the data is mirrored to fit the board when "
                                   "screening the bottom side. How do you "
                                   "want to proceed?"),
                MsgKind::Confirm,
                {QStringLiteral("&Keep the bottom data mirrored\r\nNo change."),
                 QStringLiteral("&No mirroring\r\nUn-mirror the data for bottom side")},
                false, QStringLiteral("Specify mirroring of bottom data"));
    if (answer == mrFirstCommand) {
      // Keeping the mirroring means the box goes back on, and the sample is left as it is.
      const bool was = fDisableClick;
      fDisableClick = true;
      cbMirrorBottom->setChecked(true);
      fDisableClick = was;
    } else {
      // The order covers data mirrored both ways: from mirBoth the first step leaves mirYaxis,
      // which the second then finds and undoes.
      if (fMirrorBottom == mirXaxis || fMirrorBottom == mirBoth) MirrorPreviewBottom(true);
      if (fMirrorBottom == mirYaxis) MirrorPreviewBottom(false);
    }
  }
  settingChanged();
  // Runs after the question, since the answer may have ticked the box again; with it off, the two
  // directions are cleared and disabled.
  enableGroups();
  calcBoth();
}

// Brings visibility, enabling and captions in line with the choices, and changes one choice
// itself: joined data forces the individual location. It works silently, since calcBoth calls it
// and a handler started here would lead back into calcBoth.
void TdlgAutoStencil::UpdatePreviewPlacementControls() {
  const bool was = fDisableClick;
  fDisableClick = true;
  const auto restore = qScopeGuard([this, was] { fDisableClick = was; });
  bool horizontal = rbHorizontal->isChecked();
  if (rbAuto->isChecked() && fPreview->StencilBoard) {
    const TQelBox b = fPreview->GetDataBox(true);
    // Automatic placement puts high data side by side and wide data one above the other: 80 wide
    // by 100 high is horizontal, 150 by 100 vertical, and a square is horizontal.
    // controlsToPreview applies the same rule, and the two must agree or the captions would
    // describe another arrangement than the one drawn.
    horizontal = b.GetHeight() >= b.GetWidth();
  }
  const bool center = !rbPlaceFrame->isChecked();
  gbCenter->setVisible(center);
  gbEdge->setVisible(!center);
  rbSameLoc->setEnabled(!cbJoinTopBottom->isChecked());
  if (cbJoinTopBottom->isChecked()) rbIndividualLoc->setChecked(true);
  const bool individual = rbIndividualLoc->isChecked();
  // The spacing and the bottom distance only matter when the bottom data has a place of its own.
  nbSpacing->setEnabled(individual);
  nbFrameBottom->setEnabled(individual);
  const bool swapped = cbSwap->isChecked();
  cbSwap->setText(horizontal ? QStringLiteral("Swap left/right data position")
                             : QStringLiteral("Swap top/bottom data position"));
  const FrameEdgeOffsetLabels labels = EdgeOffsetLabels(horizontal, swapped);
  labFrameX->setText(labels.across);
  labFrameTop->setText(labels.top);
  labFrameBottom->setText(labels.bottom);
}

// Enables the fields that depend on a tick box. It does not touch the placement fields, which
// UpdatePreviewPlacementControls looks after.
void TdlgAutoStencil::enableGroups() {
  const bool detect = cbDataFiducials->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{nbFidSizeMin, nbFidSizeMax, nbFidCntMin, nbFidCntMax})
    w->setEnabled(detect);
  const bool adjust = cbAdjustGlobal->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{seAdjustment, rbCopperRef, rbPasteRef})
    w->setEnabled(adjust);
  const bool mirror = cbMirrorBottom->isChecked();
  rbMirrorHor->setEnabled(mirror);
  rbMirrorVer->setEnabled(mirror);
  if (!mirror) {
    const bool was = fDisableClick;
    fDisableClick = true;
    for (QRadioButton* r : {rbMirrorHor, rbMirrorVer}) {
      // An exclusive radio button that is checked cannot be unchecked by setChecked(false), so
      // exclusivity is lifted for that moment. Afterwards neither direction is checked.
      r->setAutoExclusive(false);
      r->setChecked(false);
      r->setAutoExclusive(true);
    }
    fDisableClick = was;
  }
  // "Save script" overwrites the focused script and so needs one; "Save script as" stays
  // available.
  btnSave->setEnabled(eltScripts->currentItem() != nullptr);
}

// Runs when the placement changes between centre and frame edge, and does nothing until a preview
// has been built.
void TdlgAutoStencil::placeModeChanged() {
  if (!fProductLoaded || !fPreview->StencilBoard) return;
  UpdatePreviewPlacementControls();
  // The designer needs the current entries before it decides about defaults.
  controlsToPreview();
  // The designer's rule: frame-edge placement with both edge distances 0 gets a default from
  // the data's size.
  StencilDesigner& p = *fPreview;
  p.DataPlaceModeChanged();
  const bool was = fDisableClick;
  fDisableClick = true;
  // The distances go back into the boxes, because calcBoth copies the boxes to the designer again
  // and would overwrite a default with the old 0. The handlers are silent so that the first value
  // does not start a placement with the second still missing.
  nbFrameTop->setValue(p.placementEntries.frameTopMm);
  nbFrameBottom->setValue(p.placementEntries.frameBottomMm);
  fDisableClick = was;
  calcBoth();
}

// Copies the placement choices to the designer, in this direction only. Several pairs are read
// through the negated second button, so with neither checked the centre, the same location and the
// farthest edge apply. The entries are millimetres here, whereas a script holds nanometres.
void TdlgAutoStencil::controlsToPreview() {
  StencilDesigner& p = *fPreview;
  StencilDesignerControls& c = p.controls;
  c.placeCenter = !rbPlaceFrame->isChecked();
  c.sameLocation = !rbIndividualLoc->isChecked();
  p.individualLocation = !c.sameLocation;
  if (rbAuto->isChecked()) {
    const TQelBox b = p.GetDataBox(true);
    c.dualHorizontal = b.GetHeight() >= b.GetWidth();
  } else {
    c.dualHorizontal = !rbVertical->isChecked();
  }
  c.swapChecked = cbSwap->isChecked();
  c.toFarthestEdge = !rbNearest->isChecked();
  c.pasteDataChecked = rbPasteData->isChecked();
  c.spacingMm = static_cast<int>(std::lround(nbSpacing->value()));
  c.joinTopBottom = cbJoinTopBottom->isChecked();
  p.placementEntries.offsetXMm = nbOffsetX->value();
  p.placementEntries.offsetYMm = nbOffsetY->value();
  p.placementEntries.frameXMm = nbFrameX->value();
  p.placementEntries.frameTopMm = nbFrameTop->value();
  p.placementEntries.frameBottomMm = nbFrameBottom->value();
}

// The one path by which placement settings reach the preview. The controls are settled and copied
// before the designer places anything, and the zoom comes last so that it fits the result. Until a
// preview has been built it returns at once and does not mark the script modified either.
void TdlgAutoStencil::calcBoth() {
  if (!fProductLoaded || !fPreview->StencilBoard) return;
  UpdatePreviewPlacementControls();
  controlsToPreview();
  PlacePreviewBottom();
  PlacePreviewFrame();
  settingChanged();
  ZoomPreview();
}

void TdlgAutoStencil::PlacePreviewBottom() {
  // Keeps the applied move in fTotMoveB and moves by the difference; same location undoes it.
  fPreview->PlaceBottomData();
}

void TdlgAutoStencil::PlacePreviewFrame() {
  fPreview->PlaceFrame();
}

void TdlgAutoStencil::ZoomPreview() {
  TQelViewer* v = previewViewer->Viewer();
  TQelBoard* b = fPreview->StencilBoard;
  if (!v || !b) return;
  // Everything drawn, the frame too, and 5 mm around it.
  TQelBox box = TQelBox::Cleared();
  for (qsizetype i = 0; i < b->Step()->FLayers.Count(); ++i) {
    TQelLayerItem* l = b->Step()->FLayers.GetItem(i);
    // Hidden and empty layers are left out, so they cannot widen the view.
    if (l->FLayerID.Visible && l->FeatureCount() > 0) box.Union(l->CalculateBoundingBox(true));
  }
  // When no visible layer has features the box is still in its cleared state, with east below
  // west, and the view stays as it is.
  if (box.E < box.W) return;
  // An outline from 0 to 150 mm is shown as -5 to 155 mm.
  box = TQelBox(box.W - 5 * kMm, box.S - 5 * kMm, box.E + 5 * kMm, box.N + 5 * kMm);
  v->SetZoomBox(box);
  v->DrawStepItem(true);
}

// Sets the values a new script starts from, among them horizontal mirroring of the bottom data.
// The frame choice and the size fields are not touched, and the preview is not moved;
// eltScriptsItemFocused takes care of that.
void TdlgAutoStencil::resetControls() {
  const bool was = fDisableClick;
  fDisableClick = true;
  cbThickness->setCurrentIndex(0);
  cbJoinTopBottom->setChecked(false);
  rbPlaceCenter->setChecked(true);
  rbSameLoc->setChecked(true);
  rbAuto->setChecked(true);
  cbSwap->setChecked(false);
  nbOffsetX->setValue(0);
  nbOffsetY->setValue(0);
  rbBoardOutline->setChecked(true);
  nbSpacing->setValue(0);
  nbFrameX->setValue(0);
  nbFrameTop->setValue(0);
  nbFrameBottom->setValue(0);
  rbFarthest->setChecked(true);
  cbMirrorBottom->setChecked(true);
  rbMirrorHor->setChecked(true);
  cbPanelFiducials->setChecked(false);
  cbDataFiducials->setChecked(false);
  nbFidSizeMin->setValue(0.8);
  nbFidSizeMax->setValue(1.2);
  nbFidCntMin->setValue(2);
  nbFidCntMax->setValue(20);
  cbAdjustGlobal->setChecked(false);
  seAdjustment->setValue(0);
  rbCopperRef->setChecked(true);
  seCornerRadius->setValue(70);
  fDisableClick = was;
  // Called outside the silent part, because the dependent fields must follow the values just set
  // whichever handlers were quiet.
  enableGroups();
}

// Reads the controls into the form a script file stores, with lengths in nanometres. It checks
// nothing: a size that is not a number becomes 0 and a missing frame keeps the default id, which
// is why SaveScript checks first.
TStencilScriptSettings TdlgAutoStencil::SettingsFromControls() const {
  TStencilScriptSettings s;
  if (rbBySize->isChecked()) {
    // -1 marks a stencil given by its size; LocateScriptFrame is not asked for such a script. The
    // sizes are multiplied in 64 bits: "300" becomes 300000000.
    s.FrameId = -1;
    s.SizeX = int64_t(edtSizeX->text().trimmed().toInt()) * kMm;
    s.SizeY = int64_t(edtSizeY->text().trimmed().toInt()) * kMm;
  } else if (const TStencilFrame* f = focusedFrame()) {
    s.FrameId = f->Id();
    s.FrameName = f->Name();
    s.FrameStoredLocal = f->StoredLocal();
  }
  // -1 stands for no thickness. No list entry is looked up for it when the script is shown, so
  // index 0 stays selected.
  s.Thickness = cbThickness->currentIndex() > 0 ? cbThickness->currentData().toInt() : -1;
  s.JoinTopBottom = cbJoinTopBottom->isChecked();
  s.DataPlaceFrame = rbPlaceFrame->isChecked();
  s.SameLocation = !rbIndividualLoc->isChecked();
  s.JoinAutoPlace = rbAuto->isChecked();
  s.JoinHorizontal = rbHorizontal->isChecked();
  s.FlipPosition = cbSwap->isChecked();
  s.OffsetX = nm(nbOffsetX->value());
  s.OffsetY = nm(nbOffsetY->value());
  s.CenterByBoard = rbBoardOutline->isChecked();
  s.JoinDistance = nm(nbSpacing->value());
  s.OffsetXFrame = nm(nbFrameX->value());
  s.OffsetYFrameTop = nm(nbFrameTop->value());
  s.OffsetYFrameBottom = nm(nbFrameBottom->value());
  s.TopFrameBotOut = !rbNearest->isChecked();
  s.MirrorBottom = cbMirrorBottom->isChecked();
  s.MirrorHorizontally = rbMirrorHor->isChecked();
  s.SelectTarnisPanelFiducials = cbPanelFiducials->isChecked();
  s.SelectDataFiducials = cbDataFiducials->isChecked();
  s.FidSizeMin = nm(nbFidSizeMin->value());
  s.FidSizeMax = nm(nbFidSizeMax->value());
  s.FidCntMin = nbFidCntMin->value();
  s.FidCntMax = nbFidCntMax->value();
  s.AdjustGlobal = cbAdjustGlobal->isChecked();
  s.Adjustment = seAdjustment->value();
  s.AdjustByCopper = rbCopperRef->isChecked();
  s.CornerRadius = seCornerRadius->value();
  return s;
}

// The reverse of SettingsFromControls, except for the frame, its size and the thickness, which
// eltScriptsItemFocused fills in later. It neither moves the preview nor marks the script
// modified.
void TdlgAutoStencil::ShowSettings(const TStencilScriptSettings& S) {
  const bool was = fDisableClick;
  fDisableClick = true;
  const auto restore = qScopeGuard([this, was] { fDisableClick = was; });
  // Joining outweighs the stored location: a joined script shows the individual location even if
  // it also says same location.
  cbJoinTopBottom->setChecked(S.JoinTopBottom);
  (S.DataPlaceFrame ? rbPlaceFrame : rbPlaceCenter)->setChecked(true);
  (S.SameLocation && !S.JoinTopBottom ? rbSameLoc : rbIndividualLoc)->setChecked(true);
  (S.JoinAutoPlace.value_or(true) ? rbAuto
   : S.JoinHorizontal             ? rbHorizontal
                                  : rbVertical)
      ->setChecked(true);
  cbSwap->setChecked(S.FlipPosition);
  nbOffsetX->setValue(mm(S.OffsetX));
  nbOffsetY->setValue(mm(S.OffsetY));
  (S.CenterByBoard ? rbBoardOutline : rbPasteData)->setChecked(true);
  nbSpacing->setValue(mm(S.JoinDistance));
  nbFrameX->setValue(mm(S.OffsetXFrame));
  nbFrameTop->setValue(mm(S.OffsetYFrameTop));
  nbFrameBottom->setValue(mm(S.OffsetYFrameBottom));
  (S.TopFrameBotOut ? rbFarthest : rbNearest)->setChecked(true);
  // A script that says nothing about mirroring counts as mirrored, just as one that says nothing
  // about automatic placement counts as automatic.
  cbMirrorBottom->setChecked(S.MirrorBottom.value_or(true));
  (S.MirrorHorizontally || !S.MirrorBottom.value_or(true) ? rbMirrorHor : rbMirrorVer)
      ->setChecked(true);
  cbPanelFiducials->setChecked(S.SelectTarnisPanelFiducials);
  cbDataFiducials->setChecked(S.SelectDataFiducials);
  nbFidSizeMin->setValue(mm(S.FidSizeMin));
  nbFidSizeMax->setValue(mm(S.FidSizeMax));
  nbFidCntMin->setValue(S.FidCntMin);
  nbFidCntMax->setValue(S.FidCntMax);
  cbAdjustGlobal->setChecked(S.AdjustGlobal);
  seAdjustment->setValue(S.Adjustment);
  (S.AdjustByCopper ? rbCopperRef : rbPasteRef)->setChecked(true);
  seCornerRadius->setValue(S.CornerRadius);
}

// Looks for the script's frame among the user's own frames first and then among the public ones,
// and focuses the first hit. A positive id has to match exactly, -2 takes the first frame with an
// id above 1000, and 0 goes by name. Without a hit it returns false with the public list showing,
// no frame focused and the preview not rebuilt.
bool TdlgAutoStencil::LocateScriptFrame(const TStencilScriptSettings& S) {
  const auto search = [this, &S]() -> QTreeWidgetItem* {
    for (int i = 0; i < trFrames->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = trFrames->topLevelItem(i);
      const int32_t id = item->data(0, Qt::UserRole).toInt();
      if ((S.FrameId > 0 && id == S.FrameId) || (S.FrameId == -2 && id > 1000) ||
          (S.FrameId == 0 && item->text(0) == S.FrameName))
        return item;
    }
    return nullptr;
  };
  for (QRadioButton* mode : {rbMyFrames, rbPublicFrames}) {
    fDisableClick = true;
    mode->setChecked(true);
    edtSizeX->setVisible(false);
    edtSizeY->setVisible(false);
    trFrames->setVisible(true);
    // Cleared outright, not restored: focusing the frame below has to reach frameChosen through
    // the list's signal, which a set flag would hold back.
    fDisableClick = false;
    FillScriptFrameList();
    if (QTreeWidgetItem* item = search()) {
      trFrames->setCurrentItem(item);  // rebuilds the preview with the frame
      return true;
    }
  }
  return false;
}

// Shows the focused script, or the defaults when none is focused. Unsaved edits are settled first.
// Then the settings go into the controls, the frame or size rebuilds the preview, and the
// thickness follows. The modified flag is cleared at the very end, after the calls that could
// raise it.
void TdlgAutoStencil::eltScriptsItemFocused() {
  if (fDisableClick) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  if (fModified) {
    // The list has already moved to the clicked entry while the controls still hold the edits
    // of the one shown; going back puts the focus where the edits belong, or the next "Save
    // script" would write them into the clicked script's file.
    QTreeWidgetItem* const clicked = eltScripts->currentItem();
    const int answer = ShowMsg(
        QStringLiteral("You have unsaved data. Do you want to save the changes?"), MsgKind::Confirm,
        {QStringLiteral("&Yes\r\nI want to save the data."),
         QStringLiteral("&No\r\nI don\u00b4t need the changes I made. Delete them."),
         QStringLiteral("&Cancel\r\nGo back to edit the script.")},
        false, QStringLiteral("Unsaved changes"));
    if (answer == mrFirstCommand) {
      // A save that was cancelled, refused or failed to write keeps the edits with their script;
      // the guard covers the failed write too, which leaves by an exception.
      auto back = qScopeGuard([this] { focusScriptQuietly(fShownScript); });
      if (SaveScript(true) != 1) return;
      back.dismiss();
      // Saving has already shown the saved entry through a nested call, so the work below goes on
      // with the script that was clicked.
      focusScriptQuietly(clicked);  // saving focused the saved entry; the clicked one is shown
    } else if (answer != mrFirstCommand + 1) {
      // Reached for "Cancel" and for an answer that is none of the buttons: the focus returns and
      // the edits stay. "No" falls through, and the edits are overwritten below.
      focusScriptQuietly(fShownScript);
      return;
    }
  }
  FLoading = true;
  const auto loading = qScopeGuard([this] { FLoading = false; });
  // Serves as a marker from here on: rebuildPreview sets it again, so the test near the end can
  // tell whether a frame or a size has already produced a preview. Until then calcBoth does
  // nothing.
  fProductLoaded = false;
  // The frame of the script shown before must not carry over to one that names none.
  trFrames->setCurrentItem(nullptr);
  fShownScript = eltScripts->currentItem();
  const QTreeWidgetItem* item = fShownScript;
  if (item) {
    QFile file(item->text(1));
    if (!file.open(QIODevice::ReadOnly) || file.size() > StencilScriptMaxBytes) return;
    const QByteArray bytes = file.readAll();
    if (!IsStencilScript(bytes)) return;
    const TStencilScriptSettings s = ReadStencilScript(bytes, TStScriptReader::Manager);
    ShowSettings(s);
    // Ids from 0 up and -2 refer to the frame list; other values, such as the -1 written for a
    // size, are shown in the size fields.
    if (s.FrameId >= 0 || s.FrameId == -2) {
      if (!LocateScriptFrame(s))
        ShowMsg(QStringLiteral("Unable to locate specified frame"), MsgKind::Error);
    } else {
      fDisableClick = true;
      rbBySize->setChecked(true);
      // The stored size is in nanometres: 300000000 appears as "300". A missing size appears as 0,
      // which sizeLeft then reports as invalid.
      edtSizeX->setText(QString::number(std::llround(mm(s.SizeX.value_or(0)))));
      edtSizeY->setText(QString::number(std::llround(mm(s.SizeY.value_or(0)))));
      edtSizeX->setVisible(true);
      edtSizeY->setVisible(true);
      trFrames->setVisible(false);
      fDisableClick = false;
      sizeLeft();
    }
    // Must come after the frame: focusing a frame selects its default thickness, and the thickness
    // stored in the script has to win over it.
    fDisableClick = true;
    // A thickness the list does not hold shows as none chosen: the entry of the script shown
    // before would otherwise be saved into this one.
    cbThickness->setCurrentIndex(0);
    for (int i = 1; i < cbThickness->count(); ++i)
      if (cbThickness->itemData(i).toInt() == s.Thickness) cbThickness->setCurrentIndex(i);
    fDisableClick = false;
  } else {
    resetControls();
  }
  // No frame and no size produced a preview, so the bare sample is shown and the placement has
  // something to work on.
  if (!fProductLoaded) rebuildPreview(false);
  enableGroups();
  calcBoth();
  setModified(false);
}

// Moves the focus without loading the script, so the controls keep what they hold. The save button
// is set here because enableGroups, which otherwise does it, is not run.
void TdlgAutoStencil::focusScriptQuietly(QTreeWidgetItem* Item) {
  const bool was = fDisableClick;
  fDisableClick = true;
  eltScripts->setCurrentItem(Item);
  fDisableClick = was;
  btnSave->setEnabled(Item != nullptr);
}

// Name goes in as the suggestion and comes out trimmed. False covers a cancelled dialog, an empty
// or blank name and a forbidden character, of which only the last brings a message; callers then
// drop the action and must not use Name.
bool TdlgAutoStencil::askScriptName(const QString& Title,
                                    const QString& Instruction,
                                    QString& Name) {
  TextRequest request;
  request.caption = Title;
  request.prompt = Instruction + QStringLiteral("\r\n") + forbiddenText();
  request.value = Name;
  if (!InputQuery(request, Name)) return false;
  Name = Name.trimmed();
  if (Name.isEmpty()) return false;
  if (!StencilScriptNameValid(Name)) {
    ShowMsg(forbiddenText(), MsgKind::Error);
    return false;
  }
  return true;
}

// Returns 1 when the script was written and 2 when a check, a question or the name dialog stopped
// it; a failed write leaves by an exception with the edits still marked unsaved. The checks come
// before the name is asked for, so the user does not name a script that cannot be saved.
int TdlgAutoStencil::SaveScript(bool SaveAs) {
  const auto warn = [](const QString& Text) {
    ShowMsg(Text, MsgKind::Warning);
    return 2;
  };
  if (!rbBySize->isChecked() && !focusedFrame())
    return warn(QStringLiteral("You must select a frame in the list."));
  if (rbBySize->isChecked()) {
    bool okX = false, okY = false;
    const int x = edtSizeX->text().trimmed().toInt(&okX),
              y = edtSizeY->text().trimmed().toInt(&okY);
    if (!okX || !okY || x < 1 || y < 1)
      return warn(QStringLiteral("You have not entered a valid stencil size."));
  }
  if (cbThickness->currentIndex() <= 0)
    return warn(QStringLiteral("You must select a stencil thickness."));
  // Equal limits are accepted: 1.0 to 1.0 mm looks for a single diameter. The pad counts follow
  // the same rule.
  if (nbFidSizeMin->value() > nbFidSizeMax->value())
    return warn(QStringLiteral("The minimum pad size may not exceed the maximum pad size."));
  if (nbFidCntMax->value() < nbFidCntMin->value())
    return warn(QStringLiteral(
        "The minimum number og found pads not exceed the maximum number of found pads."));
  if (!cbMirrorBottom->isChecked()) {
    const int answer = ShowMsg(
        QStringLiteral(
            "Paste data for bottom side is not mirrored. Typically, bottom side data should "
            "mirrored "
            "horizontally.\r\n+Do you wish to save the script now or specify mirroring?"),
        MsgKind::Information,
        {QStringLiteral("&Yes, save now\r\nI don\u00b4t need mirroring."),
         QStringLiteral("&No, specify mirroring\r\nI want data on the bottom side mirrored.")},
        false, QStringLiteral("Specify mirroring of bottom data?"));
    if (answer != mrFirstCommand) return 2;
  } else if (!rbMirrorHor->isChecked() && !rbMirrorVer->isChecked()) {
    return warn(
        QStringLiteral("Paste data for bottom side set to be mirrored, but the direction of the "
                       "mirroring is not chosen."));
  }

  QString name = FocusedScript();
  // "Save script" without a focused entry has no file to overwrite and so behaves like "Save
  // script as".
  const bool asNew = SaveAs || name.isEmpty();
  if (asNew) {
    if (!askScriptName(QStringLiteral("Save script as"),
                       QStringLiteral("Enter a name for the new script"), name))
      return 2;
    const QString stored = StencilScriptStoredName(name, fFolder);
    if (!stored.isEmpty()) {
      if (ShowMsg(QStringLiteral("A script named ") + name +
                      QStringLiteral(" already exists.\r\nIs it OK to replace it?"),
                  MsgKind::Confirm,
                  {QStringLiteral("&OK"), QStringLiteral("&Cancel")}) != mrFirstCommand)
        return 2;
      // Names are compared regardless of case: the file asked about is the one replaced, not a
      // second file beside it whose name differs in case only.
      name = stored;
    }
  }
  SaveStencilScript(fFolder, name, SettingsFromControls(), TStScriptWriter::Manager);
  // Cleared only after the write has succeeded, and before the entry is focused below, where a set
  // flag would bring up the question about unsaved data.
  setModified(false);
  if (asNew) {
    // One entry per name: an existing entry is focused again, a new name gets one.
    QTreeWidgetItem* entry = nullptr;
    for (int i = 0; i < eltScripts->topLevelItemCount() && !entry; ++i)
      if (eltScripts->topLevelItem(i)->text(0) == name)
        entry = eltScripts->topLevelItem(i);
    const QString path = QDir(fFolder).filePath(name + QStringLiteral(".tss"));
    if (!entry) entry = new QTreeWidgetItem(eltScripts, {name, path});
    eltScripts->setCurrentItem(entry);  // shows the saved script; nothing is unsaved now
  }
  return 1;
}

// The file is renamed first and the entry only after that has worked. Both columns have to change,
// since the script is later read from the path in the hidden one. A failure without an error text
// ends silently.
void TdlgAutoStencil::mnuRenameScriptClick() {
  QTreeWidgetItem* item = eltScripts->currentItem();
  if (!item) return;
  QString name = item->text(0);
  if (!askScriptName(QStringLiteral("Rename script"),
                     QStringLiteral("Enter a new name for the script"), name))
    return;
  QString error;
  if (!RenameStencilScript(fFolder, item->text(0), name, error)) {
    if (!error.isEmpty()) ShowMsg(error, MsgKind::Error);
    return;
  }
  item->setText(0, name);
  item->setText(1, QDir(fFolder).filePath(name + QStringLiteral(".tss")));
}

// Passes on the stored script by its name, so edits still waiting in the controls are not part of
// the export.
void TdlgAutoStencil::mnuExportScriptClick() {
  const QTreeWidgetItem* item = eltScripts->currentItem();
  if (!item) return;
  const QString chosen =
      AskSaveFileName(QStringLiteral("Export script"),
                      QStringLiteral("Autopanel scripts (*.tss);;All files (*)"), item->text(0));
  if (chosen.isEmpty()) return;
  if (!ExportStencilScript(fFolder, item->text(0), chosen))
    ShowMsg(QStringLiteral("The script could not be written to ") + StencilScriptExportName(chosen),
            MsgKind::Error);
}

void TdlgAutoStencil::mnuImportScriptClick() {
  const QString source =
      AskOpenFileName(QStringLiteral("Import script"),
                      QStringLiteral("Autostencil scripts (*.tss);;All files (*)"));
  if (source.isEmpty() || !QFileInfo(source).isFile()) return;
  QString error;
  const QString name = ImportStencilScript(fFolder, source, error);
  if (name.isEmpty()) {
    if (!error.isEmpty()) ShowMsg(error, MsgKind::Error);
    return;
  }
  const bool was = fDisableClick;
  // The entry is added without being focused, so the script on display and its unsaved edits stay
  // as they are.
  fDisableClick = true;
  new QTreeWidgetItem(eltScripts, {name, QDir(fFolder).filePath(name + QStringLiteral(".tss"))});
  fDisableClick = was;
}

void TdlgAutoStencil::mnuDownloadClick() {
  OpenDocument(StencilScriptDownloadPage(TIniFile(ConfigIniPath())));
}

// Deletes the file first and removes the entry only if that worked. Unsaved edits go with the
// script, and the defaults are shown in its place.
void TdlgAutoStencil::mnuDeleteScriptClick() {
  QTreeWidgetItem* item = eltScripts->currentItem();
  if (!item) return;
  if (!AskYesNo(QStringLiteral("Are you sure you wish to delete ") + item->text(0))) return;
  if (!DeleteStencilScript(fFolder, item->text(0))) return;
  const bool was = fDisableClick;
  // Deleting the current item moves the focus to another entry, which would load that script in
  // the middle of the removal.
  fDisableClick = true;
  // The item is about to be destroyed, and focusScriptQuietly may later be handed this pointer.
  if (item == fShownScript) fShownScript = nullptr;
  delete item;
  eltScripts->setCurrentItem(nullptr);
  fDisableClick = was;
  // Without this the call below would ask whether to save edits to a script that no longer exists.
  setModified(false);
  eltScriptsItemFocused();
}

// True lets the dialog close: nothing is unsaved, or the user discards the edits. After "Save" the
// answer is still false, whether or not the save went through, so the dialog stays open and
// closing has to be asked for again.
bool TdlgAutoStencil::FormCloseQuery() {
  if (!fModified) return true;
  const int answer = ShowMsg(
      QStringLiteral(
          "You have unsaved modifications. Are you sure you wish to close the script manager?"),
      MsgKind::Confirm,
      {QStringLiteral("&Discard and close\r\nDiscard your work and close the script manager"),
       QStringLiteral("&Cancel\r\nDo not close!"), QStringLiteral("&Save\r\nSave the changes")},
      false, QStringLiteral("Close without saving?"));
  if (answer == mrFirstCommand) return true;
  if (answer == mrFirstCommand + 2) SaveScript(true);
  return false;
}

// The Close button, the Escape key and the delayed closing in FillScriptFrameList come through
// here as well, so the question about unsaved edits has this one place.
void TdlgAutoStencil::reject() {
  // QDialog's close event hands on to reject() and ignores itself while the dialog stays shown.
  // A question that ends in an error (a save that could not be written) keeps the dialog open,
  // or the edits would be lost with it.
  bool close = false;
  guarded([&] { close = FormCloseQuery(); });
  if (close) QDialog::reject();
}

#include "moc_dlgAutoStencil.cpp"
