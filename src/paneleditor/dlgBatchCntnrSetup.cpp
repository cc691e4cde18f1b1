/*
 * Lets the user pick a panel frame for a batch, or manage the set of frames, with a live preview
 * drawn on a board the dialog makes for itself. Frames go from fFrameSet into the fields; edits
 * are gathered in the working copy fCurrentFrame, which saveFrame puts back into the set and
 * uploads. Object editing is nested in frame editing, and displaySelectedFrame ends both. While
 * fFilling is true the signal handlers take a change as made by code, not by the user. Outside the
 * manager mode, OK checks the batch and remembers the frame for the next time.
 */
#include "paneleditor/dlgBatchCntnrSetup.h"

#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "geometry/QelLayers.h"
#include "panel/QelManipulations.h"
#include "paneleditor/BatchCntnrRules.h"
#include "paneleditor/FrameMenus.h"
#include "paneleditor/QelPanelPagesUtil.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "viewer/QelViewer.h"
#include "viewer/ViewerInput.h"
#include "viewer/fraQelVwr.h"
#include "widgets/UpDownScrollArea.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Section of the configuration file with the last accepted frame: checkBatch writes it, the
// constructor reads the name back.
const QString kMru = QStringLiteral("MRU");
// ShowFramePreview gives the emptied panel one blank layer for each of these before it places the
// frame's objects.
const QList<int32_t> kPreviewLayers = {766, 1280, 1281, 1282, 1283, 769, 768, 1024, 1025};

// A plain text field, so half-typed numbers are possible; the handlers turn the text into a value
// with FrameMmValue or FrameDegValue and have to cope with a 0 on the way.
QLineEdit* numberEdit(QWidget* parent, const QString& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaximumWidth(90);
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000.0")) +
                     16);  // a size whole
  return e;
}

QPushButton* button(QWidget* parent,
                    const QString& name,
                    const QString& text,
                    const QString& hint) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  return b;
}

// Where the preview zooms for an object; nowhere when its position overflows (it is then not
// placed either, and the preview says why).
TQelBox zoomBoxOf(const TQelFrameObject& o, const TQelStepContainer& panel) {
  try {
    return o.GetZoomBox(panel);
  } catch (const Exception&) {
    // The empty box has no extent, which ShowFramePreview takes as "set no zoom".
    return {};
  }
}

}  // namespace

// The form has to be built first, because buildForm creates the viewer that receives the board. A
// given frame set is taken over; otherwise one is constructed here, and if that throws, the
// message is shown and the dialog still opens.
TdlgBatchCntnrSetup::TdlgBatchCntnrSetup(QWidget* parent, std::optional<TQelFrameSet> frames)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Panel setup"));
  buildForm();
  // The preview: an empty panel on a board of its own, edited through a manipulator.
  auto board = std::make_unique<TQelBoard>(false);
  // The step keeps a plain pointer to its board. It stays good when the board goes to the viewer
  // below, since moving the unique_ptr hands over ownership and leaves the board where it is.
  board->SetStep(std::make_unique<TQelStepContainer>(board.get()));
  fProdVwr->SetFileMode(fmNone);
  fProdVwr->SetBoard(std::move(board));
  FManip = std::make_unique<TQelManipulator>(fProdVwr->Board()->Step());
  // The viewer gets a plain pointer while FManip stays the owner, so the destructor has to take it
  // back.
  fProdVwr->Viewer()->SetQelManipulator(FManip.get());
  fProdVwr->SetImgEnabled(true);
  if (frames) {
    fFrameSet = std::move(*frames);
  } else {
    try {
      fFrameSet = TQelFrameSet(true);
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  }
  fillFrameList();
  const QString remembered =
      TIniFile(ConfigIniPath()).ReadString(kMru, QStringLiteral("Frame"), QString());
  const int at = cbFrames->findText(remembered);
  cbFrames->setCurrentIndex(at >= 0 ? at : (cbFrames->count() > 0 ? 0 : -1));
  SetEditMode(false);
}

TdlgBatchCntnrSetup::~TdlgBatchCntnrSetup() {
  // FManip is destroyed with the members, before QWidget deletes its child widgets. Without this
  // line the viewer would outlive the manipulator it points to.
  if (fProdVwr && fProdVwr->Viewer()) fProdVwr->Viewer()->SetQelManipulator(nullptr);
}

// Creates the controls first and connects most signals at the end, so that filling the combo boxes
// here runs no handler on a half-built form. FManip does not exist yet during this call.
void TdlgBatchCntnrSetup::buildForm() {
  auto* main = new QHBoxLayout(this);
  auto* side = new QVBoxLayout();
  main->addLayout(side, 0);
  // The batch, frame and object groups scroll up and down on a screen lower than they are; OK
  // and Cancel stay under them.
  auto* groups = new QWidget(this);
  groups->setObjectName(QStringLiteral("pnlGroups"));
  auto* left = new QVBoxLayout(groups);
  left->setContentsMargins(0, 0, 0, 0);
  side->addWidget(new UpDownScrollArea(groups, this), 1);

  pnlBatch = new QGroupBox(this);
  pnlBatch->setObjectName(QStringLiteral("pnlBatch"));
  auto* batch = new QGridLayout(pnlBatch);
  batch->addWidget(new QLabel(QStringLiteral("Qty of panels in batch:"), pnlBatch), 0, 0);
  seQty = new QSpinBox(pnlBatch);
  seQty->setObjectName(QStringLiteral("seQty"));
  // The spin box clamps to this range, so SetQty(0) gives 1 and SetQty(20000) gives 9999.
  seQty->setRange(1, 9999);
  seQty->setValue(1);
  batch->addWidget(seQty, 0, 1);
  lblBatchName = new QLabel(QStringLiteral("Batch name:"), pnlBatch);
  edBatchName = new QLineEdit(QStringLiteral("Batch"), pnlBatch);
  edBatchName->setObjectName(QStringLiteral("edBatchName"));
  batch->addWidget(lblBatchName, 1, 0);
  batch->addWidget(edBatchName, 1, 1);
  cbDynamic = new QCheckBox(QStringLiteral("Adjust panel outer size dynamically"), pnlBatch);
  cbDynamic->setObjectName(QStringLiteral("cbDynamic"));
  batch->addWidget(cbDynamic, 2, 0, 1, 2);
  // "Dynamic" in the form is the opposite of "static" in the manipulator. The null test covers a
  // toggle before the constructor has created FManip.
  connect(cbDynamic, &QCheckBox::toggled, this, [this](bool on) {
    if (FManip) FManip->SetStaticFrame(!on);
  });
  left->addWidget(pnlBatch);

  pnlFrame = new QGroupBox(this);
  pnlFrame->setObjectName(QStringLiteral("pnlFrame"));
  auto* fr = new QGridLayout(pnlFrame);
  lblFrame = new QLabel(QStringLiteral("Selected frame:"), pnlFrame);
  lblFrame->setObjectName(QStringLiteral("lblFrame"));
  cbFrames = new QComboBox(pnlFrame);
  cbFrames->setObjectName(QStringLiteral("cbFrames"));
  cbFrames->setMaxVisibleItems(15);
  edFrameName = new QLineEdit(pnlFrame);
  edFrameName->setObjectName(QStringLiteral("edFrameName"));
  // Shares the place with cbFrames: startFrameEditing shows this field and hides the list,
  // endFrameEditing swaps them back.
  edFrameName->hide();
  fr->addWidget(lblFrame, 0, 0, 1, 4);
  fr->addWidget(cbFrames, 1, 0, 1, 4);
  fr->addWidget(edFrameName, 2, 0, 1, 4);
  int row = 3;
  fr->addWidget(new QLabel(QStringLiteral("Panel (outer) size (mm):"), pnlFrame), row++, 0, 1, 4);
  edWidth = numberEdit(pnlFrame, QStringLiteral("edWidth"));
  edHeight = numberEdit(pnlFrame, QStringLiteral("edHeight"));
  fr->addWidget(new QLabel(QStringLiteral("Width:"), pnlFrame), row, 0);
  fr->addWidget(edWidth, row, 1);
  fr->addWidget(new QLabel(QStringLiteral("Height:"), pnlFrame), row, 2);
  fr->addWidget(edHeight, row++, 3);
  fr->addWidget(new QLabel(QStringLiteral("Panel frame (margin) widths (mm):"), pnlFrame), row++, 0,
                1, 4);
  edLeft = numberEdit(pnlFrame, QStringLiteral("edLeft"));
  edRight = numberEdit(pnlFrame, QStringLiteral("edRight"));
  edTop = numberEdit(pnlFrame, QStringLiteral("edTop"));
  edBottom = numberEdit(pnlFrame, QStringLiteral("edBottom"));
  fr->addWidget(new QLabel(QStringLiteral("Left:"), pnlFrame), row, 0);
  fr->addWidget(edLeft, row, 1);
  fr->addWidget(new QLabel(QStringLiteral("Right:"), pnlFrame), row, 2);
  fr->addWidget(edRight, row++, 3);
  fr->addWidget(new QLabel(QStringLiteral("Top:"), pnlFrame), row, 0);
  fr->addWidget(edTop, row, 1);
  fr->addWidget(new QLabel(QStringLiteral("Bottom:"), pnlFrame), row, 2);
  fr->addWidget(edBottom, row++, 3);
  edRout = numberEdit(pnlFrame, QStringLiteral("edRout"));
  edSpace = numberEdit(pnlFrame, QStringLiteral("edSpace"));
  auto* lblRout = new QLabel(QStringLiteral("Rout diam:"), pnlFrame);
  lblRout->setToolTip(QStringLiteral("Minimum spacing between boards"));
  edRout->setToolTip(lblRout->toolTip());
  fr->addWidget(lblRout, row, 0);
  fr->addWidget(edRout, row, 1);
  fr->addWidget(new QLabel(QStringLiteral("Board space:"), pnlFrame), row, 2);
  fr->addWidget(edSpace, row++, 3);
  edPrefix = new QLineEdit(pnlFrame);
  edPrefix->setObjectName(QStringLiteral("edPrefix"));
  auto* lblPrefix = new QLabel(QStringLiteral("Factory identifier:"), pnlFrame);
  lblPrefix->setToolTip(QStringLiteral("2 or 3 letter code used together with date stamp"));
  edPrefix->setToolTip(lblPrefix->toolTip());
  fr->addWidget(lblPrefix, row, 0, 1, 2);
  fr->addWidget(edPrefix, row++, 2, 1, 2);
  cbFill = new QCheckBox(QStringLiteral("Copper fill on outer layers"), pnlFrame);
  cbFill->setObjectName(QStringLiteral("cbFill"));
  fr->addWidget(cbFill, row++, 0, 1, 4);
  lblBackoffO = new QLabel(QStringLiteral("Backoff outer:"), pnlFrame);
  lblBackoffI = new QLabel(QStringLiteral("Backoff inner:"), pnlFrame);
  edBackoffO = numberEdit(pnlFrame, QStringLiteral("edBackoffO"));
  edBackoffI = numberEdit(pnlFrame, QStringLiteral("edBackoffI"));
  fr->addWidget(lblBackoffO, row, 0);
  fr->addWidget(edBackoffO, row, 1);
  fr->addWidget(lblBackoffI, row, 2);
  fr->addWidget(edBackoffI, row++, 3);
  auto* frameButtons = new QHBoxLayout();
  btnNew = button(pnlFrame, QStringLiteral("btnNew"), QStringLiteral("New"),
                  QStringLiteral("Create a new frame"));
  btnEdit = button(pnlFrame, QStringLiteral("btnEdit"), QStringLiteral("Edit"),
                   QStringLiteral("Edit the current frame"));
  btnSave = button(pnlFrame, QStringLiteral("btnSave"), QStringLiteral("Save"),
                   QStringLiteral("Save the current frame"));
  btnDelete = button(pnlFrame, QStringLiteral("btnDelete"), QStringLiteral("Delete"),
                     QStringLiteral("Delete the current frame"));
  for (QPushButton* b : {btnNew, btnEdit, btnSave, btnDelete}) frameButtons->addWidget(b);
  fr->addLayout(frameButtons, row++, 0, 1, 4);
  left->addWidget(pnlFrame);

  pnlObjects = new QGroupBox(this);
  pnlObjects->setObjectName(QStringLiteral("pnlObjects"));
  auto* ob = new QGridLayout(pnlObjects);
  row = 0;
  ob->addWidget(new QLabel(QStringLiteral("Frame objects:"), pnlObjects), row++, 0, 1, 4);
  lvObjects = new QTreeWidget(pnlObjects);
  lvObjects->setObjectName(QStringLiteral("lvObjects"));
  lvObjects->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Style")});
  lvObjects->setRootIsDecorated(false);
  lvObjects->setMaximumHeight(130);
  ob->addWidget(lvObjects, row++, 0, 1, 4);
  edObjName = new QLineEdit(pnlObjects);
  edObjName->setObjectName(QStringLiteral("edObjName"));
  ob->addWidget(new QLabel(QStringLiteral("Name:"), pnlObjects), row, 0);
  ob->addWidget(edObjName, row++, 1, 1, 3);
  cbStyle = new QComboBox(pnlObjects);
  cbStyle->setObjectName(QStringLiteral("cbStyle"));
  // The list index is used directly as the style value in the handlers and in showObject, so the
  // lines must follow the enum with nothing put before or between them.
  for (int s = fosHole; s <= fosUser; ++s) cbStyle->addItem(FOStyleToStr(TQelFOStyle(s)));
  ob->addWidget(new QLabel(QStringLiteral("Style:"), pnlObjects), row, 0);
  ob->addWidget(cbStyle, row++, 1, 1, 3);
  cbLayer = new QComboBox(pnlObjects);
  cbLayer->setObjectName(QStringLiteral("cbLayer"));
  ob->addWidget(new QLabel(QStringLiteral("Layer(s):"), pnlObjects), row, 0);
  ob->addWidget(cbLayer, row++, 1, 1, 3);
  lblSize = new QLabel(QStringLiteral("Size:"), pnlObjects);
  edSizeX = numberEdit(pnlObjects, QStringLiteral("edSizeX"));
  edSizeY = numberEdit(pnlObjects, QStringLiteral("edSizeY"));
  ob->addWidget(lblSize, row, 0);
  ob->addWidget(edSizeX, row, 1);
  ob->addWidget(edSizeY, row++, 2);
  cbXPos = new QComboBox(pnlObjects);
  cbXPos->setObjectName(QStringLiteral("cbXPos"));
  cbXPos->setToolTip(QStringLiteral("Horizontal"));
  // These words are data as well as captions: objectFieldChanged parses them with StrToFOPosition,
  // and showObject finds the line by the text of FOPositionToStr. A changed word has to change
  // there too. The same goes for the vertical list.
  cbXPos->addItems({"Left", "Right", "Center", "LeftRight", "CenterX2"});
  cbYPos = new QComboBox(pnlObjects);
  cbYPos->setObjectName(QStringLiteral("cbYPos"));
  cbYPos->setToolTip(QStringLiteral("Vertical"));
  cbYPos->addItems({"Top", "Bottom", "Center", "TopBottom", "CenterX2"});
  ob->addWidget(new QLabel(QStringLiteral("Position:"), pnlObjects), row, 0);
  ob->addWidget(cbXPos, row, 1);
  ob->addWidget(cbYPos, row++, 2);
  edOffsetX = numberEdit(pnlObjects, QStringLiteral("edOffsetX"));
  edOffsetY = numberEdit(pnlObjects, QStringLiteral("edOffsetY"));
  ob->addWidget(new QLabel(QStringLiteral("Offset:"), pnlObjects), row, 0);
  ob->addWidget(edOffsetX, row, 1);
  ob->addWidget(edOffsetY, row++, 2);
  lblRotation = new QLabel(QStringLiteral("Rotation:"), pnlObjects);
  edRotation = numberEdit(pnlObjects, QStringLiteral("edRotation"));
  cbRotation = new QComboBox(pnlObjects);
  cbRotation->setObjectName(QStringLiteral("cbRotation"));
  // The captions are read back as degrees by FrameDegValue and found again through
  // RotationListText.
  cbRotation->addItems({"0", "90", "180", "270"});
  ob->addWidget(lblRotation, row, 0);
  ob->addWidget(edRotation, row, 1);
  ob->addWidget(cbRotation, row++, 2);
  lblClear = new QLabel(QStringLiteral("Clear:"), pnlObjects);
  edClear = numberEdit(pnlObjects, QStringLiteral("edClear"));
  ob->addWidget(lblClear, row, 0);
  ob->addWidget(edClear, row++, 1);
  cbMirror = new QCheckBox(QStringLiteral("Mirror"), pnlObjects);
  cbMirror->setObjectName(QStringLiteral("cbMirror"));
  cbInvert = new QCheckBox(QStringLiteral("Invert"), pnlObjects);
  cbInvert->setObjectName(QStringLiteral("cbInvert"));
  cbNoScale = new QCheckBox(QStringLiteral("Do not scale"), pnlObjects);
  cbNoScale->setObjectName(QStringLiteral("cbNoScale"));
  cbNoScale->hide();  // kept in the record only
  ob->addWidget(cbMirror, row, 0);
  ob->addWidget(cbInvert, row, 1, 1, 2);
  ob->addWidget(cbNoScale, row++, 3);
  lblContent = new QLabel(QStringLiteral("Content:"), pnlObjects);
  memContent = new QPlainTextEdit(pnlObjects);
  memContent->setObjectName(QStringLiteral("memContent"));
  memContent->setMaximumHeight(70);
  memContent->setContextMenuPolicy(Qt::CustomContextMenu);
  cbShape = new QComboBox(pnlObjects);
  cbShape->setObjectName(QStringLiteral("cbShape"));
  cbShape->addItems(FOShapeNames());
  ob->addWidget(lblContent, row, 0);
  ob->addWidget(memContent, row, 1, 1, 3);
  // The shape list and the text field both stand for the object's Content. They have a grid row
  // each, and showStyleFields decides which of them is seen.
  ob->addWidget(cbShape, row + 1, 1, 1, 3);
  row += 2;
  auto* objButtons = new QHBoxLayout();
  btnObjCopy = button(pnlObjects, QStringLiteral("btnObjCopy"), QStringLiteral("Copy"),
                      QStringLiteral("Create a new frame object"));
  btnObjEdit = button(pnlObjects, QStringLiteral("btnObjEdit"), QStringLiteral("Edit"),
                      QStringLiteral("Edit the current frame object"));
  btnObjSave = button(pnlObjects, QStringLiteral("btnObjSave"), QStringLiteral("Save"),
                      QStringLiteral("Save the current frame object"));
  btnObjDelete = button(pnlObjects, QStringLiteral("btnObjDelete"), QStringLiteral("Delete"),
                        QStringLiteral("Delete the current frame object"));
  for (QPushButton* b : {btnObjCopy, btnObjEdit, btnObjSave, btnObjDelete})
    objButtons->addWidget(b);
  ob->addLayout(objButtons, row++, 0, 1, 4);
  left->addWidget(pnlObjects);
  left->addStretch(1);

  auto* okCancel = new QHBoxLayout();
  btnOK = button(this, QStringLiteral("btnOK"), QStringLiteral("OK"), QString());
  btnOK->setDefault(true);
  btnCancel = button(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QString());
  okCancel->addStretch(1);
  okCancel->addWidget(btnOK);
  okCancel->addWidget(btnCancel);
  side->addLayout(okCancel);

  fProdVwr = new TfraQelVwr(this);
  // Room for the layer list beside the picture and for the status line's size, board count and
  // occupancy under it.
  fProdVwr->setMinimumSize(700, 400);
  main->addWidget(fProdVwr, 1);

  // Menus of the content field: variables for texts, macros for user shapes.
  mnuVariables = new QMenu(this);
  // The text is copied into the lambda, because the loop reference is gone by the time the user
  // picks the entry.
  for (const FrameMenuEntry& e : FrameTextVariables())
    mnuVariables->addAction(e.Caption, this, [this, v = e.Text] { insertVariable(v); });
  mnuMacros = new QMenu(this);
  // A macro replaces the whole content, whereas a variable goes in at the cursor. Both changes
  // reach the object through textChanged.
  for (const FrameMenuEntry& e : FrameMacros())
    mnuMacros->addAction(e.Caption, this, [this, m = e.Text] { memContent->setPlainText(m); });
  // The field offers a menu only while an object is being edited; the style chosen at that moment
  // decides between macros and variables.
  connect(memContent, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (!memContent->isEnabled() || !fObjectEditing) return;
    QMenu* menu = cbStyle->currentIndex() == fosUser ? mnuMacros : mnuVariables;
    menu->popup(memContent->mapToGlobal(at));
  });

  // Frame list and frame buttons.
  connect(cbFrames, &QComboBox::currentIndexChanged, this, [this] {
    if (!fFilling) displaySelectedFrame();
  });
  connect(btnNew, &QPushButton::clicked, this, [this] { startFrameEditing(true); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { startFrameEditing(false); });
  connect(btnSave, &QPushButton::clicked, this, [this] { saveFrame(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { resetOrDeleteFrame(); });
  // textEdited fires for typing but not for setText, so filling these fields from code causes no
  // handler calls. Check boxes and combo boxes have no such distinction in the signals used here,
  // which is why fFilling is needed for them.
  for (QLineEdit* e : {edFrameName, edWidth, edHeight, edLeft, edRight, edTop, edBottom, edRout,
                       edSpace, edPrefix, edBackoffO, edBackoffI})
    connect(e, &QLineEdit::textEdited, this, [this] { frameFieldChanged(); });
  connect(cbFill, &QCheckBox::toggled, this, [this](bool on) {
    // The backoff fields follow the box even while the form is being filled; frameFieldChanged
    // makes its own test and ignores that case.
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblBackoffO, lblBackoffI, edBackoffO, edBackoffI})
      w->setVisible(on);
    frameFieldChanged();
  });

  // Object list, fields and buttons.
  connect(lvObjects, &QTreeWidget::currentItemChanged, this, [this] {
    if (!fFilling) showObject();
  });
  connect(btnObjCopy, &QPushButton::clicked, this, [this] { startObjectEditing(true); });
  connect(btnObjEdit, &QPushButton::clicked, this, [this] { startObjectEditing(false); });
  connect(btnObjSave, &QPushButton::clicked, this, [this] { saveObject(); });
  connect(btnObjDelete, &QPushButton::clicked, this, [this] { resetOrDeleteObject(); });
  for (QLineEdit* e : {edObjName, edSizeX, edSizeY, edRotation, edClear})
    connect(e, &QLineEdit::textEdited, this, [this] { objectFieldChanged(false); });
  // The offsets and the two position lists pass true, which moves the preview's zoom to the
  // object. Other object fields pass false and keep the view the user has.
  for (QLineEdit* e : {edOffsetX, edOffsetY})
    connect(e, &QLineEdit::textEdited, this, [this] { objectFieldChanged(true); });
  connect(cbStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (fFilling) return;
    // The fields of the new style have to be shown first, because objectFieldChanged looks at what
    // is visible to decide which values to read.
    showStyleFields(TQelFOStyle(i));
    objectFieldChanged(false);
  });
  for (QComboBox* c : {cbLayer, cbRotation})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { objectFieldChanged(false); });
  for (QComboBox* c : {cbXPos, cbYPos})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { objectFieldChanged(true); });
  connect(cbShape, &QComboBox::currentIndexChanged, this, [this] {
    if (fFilling) return;
    // The shape takes part in choosing the size fields, so a second size may appear or go when the
    // shape changes.
    showStyleFields(TQelFOStyle(cbStyle->currentIndex()));
    objectFieldChanged(false);
  });
  for (QCheckBox* c : {cbMirror, cbInvert, cbNoScale})
    connect(c, &QCheckBox::toggled, this, [this] { objectFieldChanged(false); });
  connect(memContent, &QPlainTextEdit::textChanged, this, [this] { objectFieldChanged(false); });

  // accept is virtual, so this connection reaches the override below with its batch check.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------------------------------------
// Properties

int TdlgBatchCntnrSetup::Qty() const {
  return seQty->value();
}
void TdlgBatchCntnrSetup::SetQty(int value) {
  seQty->setValue(value);
}
QString TdlgBatchCntnrSetup::BatchName() const {
  return edBatchName->text();
}
void TdlgBatchCntnrSetup::SetBatchName(const QString& value) {
  edBatchName->setText(value);
}
bool TdlgBatchCntnrSetup::IsDynamic() const {
  return cbDynamic->isChecked();
}

void TdlgBatchCntnrSetup::SetIsDynamic(bool value) {
  cbDynamic->setChecked(value);
  // setChecked emits nothing when the box already has the value. The direct call makes sure the
  // manipulator is told even then, as with SetIsDynamic(false) on a box that is still unchecked.
  FManip->SetStaticFrame(!value);
}

int TdlgBatchCntnrSetup::selectedIndex() const {
  // The same number is used for the line in cbFrames and the item in fFrameSet, so whoever adds or
  // deletes a frame must do it at the same place in both. It is -1 when nothing is selected.
  return cbFrames->currentIndex();
}

// Gives a copy, so changing the result leaves the set alone. With no valid selection the result is
// a default frame, and callers that need a real one test selectedIndex first.
TQelFrame TdlgBatchCntnrSetup::Frame() const {
  const int i = selectedIndex();
  return i >= 0 && i < fFrameSet.GetCount() ? fFrameSet.GetItem(i) : TQelFrame();
}

// Selects by name; a name that is not found selects the first frame.
void TdlgBatchCntnrSetup::SetFrame(const TQelFrame& frame) {
  int at = 0;
  for (int i = 0; i < cbFrames->count(); ++i)
    if (cbFrames->itemText(i) == frame.Descr) at = i;  // the last of that name
  {
    // The handler is held off so that the frame is displayed once at most, by the line at the end.
    // For a dialog not yet visible showEvent does it.
    fFilling = true;
    const auto done = qScopeGuard([this] { fFilling = false; });
    cbFrames->setCurrentIndex(cbFrames->count() > 0 ? at : -1);
  }
  if (isVisible()) displaySelectedFrame();
}

// True turns the dialog into the frame manager: frame buttons and objects appear, the batch group
// and OK go, and Cancel becomes Close, as frames are then saved one by one. SetBatchPanelVisible
// cannot bring the batch group back in this mode.
void TdlgBatchCntnrSetup::SetEditMode(bool value) {
  fEditMode = value;
  if (value) setWindowTitle(QStringLiteral("Panel Frame Manager"));
  for (QPushButton* b : {btnNew, btnEdit, btnSave, btnDelete}) b->setVisible(value);
  pnlObjects->setVisible(value);
  if (value) pnlBatch->hide();
  btnOK->setVisible(!value);
  btnCancel->setText(value ? QStringLiteral("Close") : QStringLiteral("Cancel"));
}

void TdlgBatchCntnrSetup::SetBatchPanelVisible(bool visible) {
  pnlBatch->setVisible(visible && !fEditMode);
}

TQelStepContainer* TdlgBatchCntnrSetup::PreviewPanel() const {
  // The cast holds because the constructor gave the board a TQelStepContainer as its step. A step
  // of another type put there would break it.
  return static_cast<TQelStepContainer*>(fProdVwr->Board()->Step());
}

void TdlgBatchCntnrSetup::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, for instance when a minimized window is
  // restored. Going on would call displaySelectedFrame and throw away edits in progress.
  if (event->spontaneous()) return;
  edBatchName->setText(QStringLiteral("Batch"));
  edBatchName->hide();
  lblBatchName->hide();
  // Measured after the name line is hidden, so the hint leaves that line out. A hint of 35 gives
  // 42, a hint of 60 stays 60, and a hidden group takes no height.
  pnlBatch->setFixedHeight(pnlBatch->isVisible() ? std::max(42, pnlBatch->sizeHint().height()) : 0);
  // With the Tag property at 1 the lines show the frame's area text after the name. checkBatch
  // takes that text off again before it stores the name.
  if (property("Tag").toInt() == 1) {
    for (int i = 0; i < cbFrames->count() && i < fFrameSet.GetCount(); ++i) {
      try {
        cbFrames->setItemText(
            i, fFrameSet.FItems[size_t(i)].Descr + fFrameSet.FItems[size_t(i)].GetAreaString());
      } catch (const Exception&) {
        // margins wider than the panel: the name alone
      }
    }
  }
  displaySelectedFrame();
  if (pnlBatch->isVisible()) seQty->setFocus();
}

void TdlgBatchCntnrSetup::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Escape and Enter bypass the viewer and go to QDialog, which rejects the dialog or presses its
  // default button.
  if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter) {
    event->setAccepted(true);
    QCoreApplication::sendEvent(fProdVwr, event);
    if (event->isAccepted()) return;
  }
  QDialog::keyPressEvent(event);
}

void TdlgBatchCntnrSetup::wheelEvent(QWheelEvent* event) {
  bool handled = false;
  // The pointer's global position is passed on, so turning the wheel over another part of the
  // dialog also reaches the preview. The event is accepted whatever the viewer reports in handled.
  fProdVwr->MouseWheel(shiftStateOf(event->modifiers()), event->angleDelta().y(),
                       event->globalPosition().toPoint(), handled);
  event->accept();
}

// ---------------------------------------------------------------------------------------------
// Frames

void TdlgBatchCntnrSetup::fillFrameList() {
  // Clearing and adding lines moves the combo box's current index and emits its signal. The guard
  // resets the flag on leaving, also when something throws. The lines keep the order of FItems,
  // which selectedIndex relies on.
  fFilling = true;
  const auto done = qScopeGuard([this] { fFilling = false; });
  cbFrames->clear();
  for (const TQelFrame& f : fFrameSet.FItems) cbFrames->addItem(f.Descr);
}

void TdlgBatchCntnrSetup::showFrameFields(const TQelFrame& f) {
  fFilling = true;
  const auto done = qScopeGuard([this] { fFilling = false; });
  edRout->setText(FrameMmText(f.RouteDiam));
  edSpace->setText(FrameMmText(f.BoardSpace));
  edWidth->setText(FrameMmText(f.PanelSize.X));
  edHeight->setText(FrameMmText(f.PanelSize.Y));
  // PanelFrame is a box by type, but its four sides hold margin widths, not coordinates.
  edLeft->setText(FrameMmText(f.PanelFrame.W));
  edTop->setText(FrameMmText(f.PanelFrame.N));
  edRight->setText(FrameMmText(f.PanelFrame.E));
  edBottom->setText(FrameMmText(f.PanelFrame.S));
  edPrefix->setText(f.Prefix);
  cbFill->setChecked(f.OuterFill);
  // Set here too, because the box's toggled handler does not run when the fill setting is the same
  // as in the frame shown before.
  for (QWidget* w :
       std::initializer_list<QWidget*>{lblBackoffO, lblBackoffI, edBackoffO, edBackoffI})
    w->setVisible(f.OuterFill);
  edBackoffO->setText(FrameMmText(f.BackoffO));
  edBackoffI->setText(FrameMmText(f.BackoffI));
}

void TdlgBatchCntnrSetup::fillObjectList(const TQelFrame& frame) {
  // Lines are added in the order of the frame's items, so a line's index is also the object's
  // index. No line is current afterwards.
  fFilling = true;
  const auto done = qScopeGuard([this] { fFilling = false; });
  lvObjects->clear();
  for (const TQelFrameObject& o : frame.FItems)
    new QTreeWidgetItem(lvObjects, {o.Descr, FOStyleToStr(o.Style())});
}

// Returns the form to the saved state of the selected frame. Edits in fCurrentFrame are abandoned
// simply by not reading it, which is why "Reset" needs nothing more than this call.
void TdlgBatchCntnrSetup::displaySelectedFrame() {
  endObjectEditing();
  endFrameEditing();
  // A zoom left over from an object of the former frame would point at an arbitrary place in this
  // one.
  fZoomBox = {};
  if (selectedIndex() < 0) {
    clearObjectFields();
    return;
  }
  const TQelFrame frame = Frame();
  showFrameFields(frame);
  fillObjectList(frame);
  clearObjectFields();
  ShowFramePreview(frame);
}

// Rebuilds the preview panel from nothing: old layers out, new size, blank layers, then the
// frame's objects. It takes the frame as a parameter so that both saved frames and the unsaved
// working copy can be shown.
void TdlgBatchCntnrSetup::ShowFramePreview(const TQelFrame& frame) {
  TQelStepContainer& panel = *PreviewPanel();
  try {
    WaitCursor wait;
    panel.FLayers.Clear();
    panel.SetBoundBox(TQelBox(0, 0, frame.PanelSize.X, frame.PanelSize.Y));
    for (int32_t id : kPreviewLayers) panel.FLayers.Add(std::make_unique<TQelLayerItem>(id));
    panel.SortLayersForDrawing(false);
    // An empty batch name is replaced by the variable's own name, so the preview shows %BATCHNAME%
    // where the name would stand. With the name "Batch" the line passed on is "%BATCHNAME%=Batch".
    const QString name = BatchName().isEmpty() ? QStringLiteral("%BATCHNAME%") : BatchName();
    frame.PlaceFrameObjects(panel, QStringLiteral("%BATCHNAME%=") + name + QStringLiteral("\r\n"),
                            Qty(), false, 0, 0);
    if (fEditMode) {
      // The client area outlined on a user layer.
      auto outline = std::make_unique<TQelLayerItem>(1792);
      // The lines below refer to this pen by plain pointer, so it is first added to the shapes of
      // the same layer. Lengths are in millionths of a millimetre, which makes the pen 0.1 mm
      // wide.
      TQelShape* pen = outline->FShapes.Add(std::make_unique<TQelShBasic>(100000, ShRound, 0.f));
      // The margins themselves give the lower left corner: 5 mm left and 7 mm bottom put it at
      // (5000000, 7000000). The opposite corner lies the client width and height further on.
      const TQelPoint sw(frame.PanelFrame.W, frame.PanelFrame.S);
      const TQelPoint ne(sw.X + frame.GetClientDim(0), sw.Y + frame.GetClientDim(1));
      const TQelPoint corners[] = {sw, {ne.X, sw.Y}, ne, {sw.X, ne.Y}};
      // The remainder closes the rectangle: for i = 3 the line runs from the last corner back to
      // corner 0.
      for (int i = 0; i < 4; ++i)
        outline->AddFeature(std::make_unique<TQelFeLine>(corners[i], corners[(i + 1) % 4], pen));
      outline->FLayerID.SetVisible(true);
      panel.FLayers.Add(std::move(outline));
    }
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
  // Done after a failure as well, since the old layers were already cleared and the list and
  // picture must follow what the panel holds now.
  fProdVwr->PopulateLayerList();
  TQelViewer* viewer = fProdVwr->Viewer();
  viewer->Initialize(false);
  // The box is applied after Initialize; an empty one leaves the view as that call set it.
  if (!fZoomBox.ZeroExtent()) viewer->SetZoomBox(fZoomBox);
  viewer->SetPanelFrame(Frame().PanelFrame);
  viewer->DrawStepItem(true);
}

// "New" and "Edit" both start from a copy of the selected frame; they differ in what saveFrame
// does with it. The set is not touched until then, and Save stays off until a field is changed to
// something acceptable.
void TdlgBatchCntnrSetup::startFrameEditing(bool isNew) {
  fCurrentFrame = Frame();
  fIsNewFrame = isNew;
  fFrameEditing = true;
  pnlBatch->setEnabled(false);
  // OK is off while a frame is open, so the dialog cannot be accepted with changes that were not
  // saved.
  btnOK->setEnabled(false);
  cbDynamic->hide();
  for (QLineEdit* e : {edWidth, edHeight, edLeft, edRight, edTop, edBottom, edRout, edSpace,
                       edPrefix, edBackoffO, edBackoffI}) {
    e->setReadOnly(false);
    e->setEnabled(true);
  }
  cbFill->setEnabled(true);
  lblFrame->setText(QStringLiteral("Frame name:"));
  cbFrames->hide();
  edFrameName->show();
  edFrameName->setText(cbFrames->currentText());
  btnNew->setEnabled(false);
  btnEdit->setEnabled(false);
  btnSave->setEnabled(false);
  // The same button deletes or resets; resetOrDeleteFrame tells the two apart by fFrameEditing, so
  // the caption and that flag have to change together.
  btnDelete->setText(QStringLiteral("Reset"));
  btnDelete->setToolTip(QStringLiteral("Abandon changes to frame"));
  btnDelete->setEnabled(true);
  pnlObjects->setEnabled(true);
  updateObjectButtons();
}

// Puts the controls back to plain viewing and changes no frame data. It is also called when no
// editing is going on.
void TdlgBatchCntnrSetup::endFrameEditing() {
  fFrameEditing = false;
  fIsNewFrame = false;
  pnlBatch->setEnabled(true);
  btnOK->setEnabled(true);
  cbDynamic->show();
  for (QLineEdit* e : {edWidth, edHeight, edLeft, edRight, edTop, edBottom, edRout, edSpace,
                       edPrefix, edBackoffO, edBackoffI})
    e->setReadOnly(true);
  cbFill->setEnabled(false);
  lblFrame->setText(QStringLiteral("Selected frame:"));
  edFrameName->hide();
  cbFrames->show();
  btnNew->setEnabled(true);
  btnSave->setEnabled(false);
  btnDelete->setText(QStringLiteral("Delete"));
  btnDelete->setToolTip(QStringLiteral("Delete the current frame"));
  // The last remaining frame cannot be deleted.
  btnDelete->setEnabled(cbFrames->count() > 1);
  btnEdit->setEnabled(selectedIndex() >= 0);
  updateObjectButtons();
}

void TdlgBatchCntnrSetup::frameFieldChanged() {
  // The second test matters when the fill box is toggled outside editing: fCurrentFrame may then
  // still hold some earlier frame.
  if (fFilling || !fFrameEditing) return;
  TQelFrame& f = fCurrentFrame;
  f.Descr = edFrameName->text();
  f.Prefix = edPrefix->text();
  f.PanelSize = {FrameMmValue(edWidth->text()), FrameMmValue(edHeight->text())};
  // The order is left, bottom, right, top, the same as x and y of the lower left corner followed
  // by the upper right one.
  f.PanelFrame = {FrameMmValue(edLeft->text()), FrameMmValue(edBottom->text()),
                  FrameMmValue(edRight->text()), FrameMmValue(edTop->text())};
  // A rout diameter of 0 becomes 1 unit, and the board space is raised to at least the diameter.
  // With 2.4 as rout and 2 as space, 2.4 is stored; the fields keep what was typed.
  f.RouteDiam = std::max(1, FrameMmValue(edRout->text()));
  f.BoardSpace = std::max(f.RouteDiam, FrameMmValue(edSpace->text()));
  f.OuterFill = cbFill->isChecked();
  f.BackoffO = FrameMmValue(edBackoffO->text());
  f.BackoffI = FrameMmValue(edBackoffI->text());
  btnSave->setEnabled(false);
  // A width or height of 0 occurs while a number is being typed. The picture then stays as it was
  // and Save stays off. Name and factory identifier must both be filled before the frame can be
  // saved.
  if (f.PanelSize.X != 0 && f.PanelSize.Y != 0) {
    ShowFramePreview(f);
    btnSave->setEnabled(!f.Descr.isEmpty() && !f.Prefix.isEmpty());
  }
}

// Stores the working copy in the set and uploads it. Frame editing goes on afterwards; "Reset"
// then returns to the frame as saved here.
void TdlgBatchCntnrSetup::saveFrame() {
  TQelFrame& f = fCurrentFrame;
  // With all four margins at zero the copper fill is switched off in the stored frame.
  if (f.PanelFrame == TQelBox()) f.OuterFill = false;
  if (fIsNewFrame) {
    // The search is exact and case-sensitive. On a clash nothing is stored and the editing
    // continues, so the user can type another name; "New" starts with the copied frame's name and
    // therefore needs a new one.
    if (cbFrames->findText(f.Descr) >= 0) {
      ShowMsg(
          QStringLiteral("A frame named \"%1\" already exists. Please save with a different name.")
              .arg(f.Descr),
          MsgKind::Error);
      return;
    }
    // Add tells where the frame went, and the line is inserted at the same index to keep list and
    // set in step.
    const int at = fFrameSet.Add(f);
    // Selecting the new line would otherwise run displaySelectedFrame and end the editing.
    fFilling = true;
    cbFrames->insertItem(at, f.Descr);
    cbFrames->setCurrentIndex(at);
    fFilling = false;
    fIsNewFrame = false;  // from now on the saved frame is edited in place
  } else {
    const int at = selectedIndex();
    fFrameSet.SetItem(at, f);
    cbFrames->setItemText(at, f.Descr);
  }
  uploadSet();
}

void TdlgBatchCntnrSetup::uploadSet() {
  // A failed upload is reported, not undone: the change stays in memory and the next save or
  // delete calls Upload again.
  try {
    fFrameSet.Upload();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

void TdlgBatchCntnrSetup::resetOrDeleteFrame() {
  if (fFrameEditing) {
    displaySelectedFrame();
    return;
  }
  const int at = selectedIndex();
  if (at < 0) return;
  // Set and list lose the same index. The list's own signal is held off so that the neighbouring
  // frame is displayed once, when both agree again.
  fFrameSet.Delete(at);
  fFilling = true;
  cbFrames->removeItem(at);
  fFilling = false;
  displaySelectedFrame();
  uploadSet();
}

// ---------------------------------------------------------------------------------------------
// Frame objects

int TdlgBatchCntnrSetup::focusedObject() const {
  // Gives the index of the current line, which is also the object's index in the frame, or -1
  // without a current line.
  QTreeWidgetItem* item = lvObjects->currentItem();
  return item ? lvObjects->indexOfTopLevelItem(item) : -1;
}

void TdlgBatchCntnrSetup::updateObjectButtons() {
  const bool focused = focusedObject() >= 0;
  const bool editingFrame = fFrameEditing && !fObjectEditing;
  btnObjEdit->setEnabled(editingFrame && focused);
  // Copying needs a focused object to copy. A frame without objects has none, so there the button
  // is allowed anyway, reads "New" and starts from the ready-made hole of startObjectEditing.
  btnObjCopy->setEnabled(editingFrame && (focused || fCurrentFrame.GetCount() == 0));
  btnObjCopy->setText(fFrameEditing && fCurrentFrame.GetCount() == 0 ? QStringLiteral("New")
                                                                     : QStringLiteral("Copy"));
  // While an object is open, its Save and Reset buttons are left to startObjectEditing and
  // objectFieldChanged.
  if (!fObjectEditing) {
    btnObjSave->setEnabled(false);
    btnObjDelete->setText(QStringLiteral("Delete"));
    btnObjDelete->setToolTip(QStringLiteral("Delete the current frame object"));
    btnObjDelete->setEnabled(fFrameEditing && focused);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{
           edObjName, cbStyle, cbLayer, edSizeX, edSizeY, cbXPos, cbYPos, edOffsetX, edOffsetY,
           cbRotation, edClear, cbMirror, cbInvert, memContent, cbShape})
    w->setEnabled(fObjectEditing);
  edRotation->setEnabled(fObjectEditing);
  edRotation->setReadOnly(!fObjectEditing);
}

// Opens the focused object for editing, or with copy set, a duplicate of it. fPrevObject serves as
// the pattern for the duplicate and as the backup that Reset restores.
void TdlgBatchCntnrSetup::startObjectEditing(bool copy) {
  const int at = focusedObject();
  if (at >= 0 && at < fCurrentFrame.GetCount()) {
    fPrevObject = fCurrentFrame.GetItem(at);
  } else {
    // A new hole through every through drill, 5 mm from the left and bottom edges.
    TQelFrameObject hole;
    hole.Descr = QStringLiteral("New");
    hole.LayerSet = 3883;
    hole.Size.X = 3000000;
    hole.SetStyle(fosHole);
    hole.XPos = fopLeft;
    hole.YPos = fopBottom;
    hole.Offset = {5000000, 5000000};
    fPrevObject = hole;
  }
  fIsNewObject = copy;
  // Besides holding the focus on this object, the disabled list is the sign by which showObject
  // knows not to end the editing or change the zoom. It must be disabled before that call.
  lvObjects->setEnabled(false);
  if (copy) {
    // The new line is put at the end of the list, so Add has to append too; otherwise
    // focusedObject would point at another object.
    const int index = fCurrentFrame.Add(fPrevObject);
    fFilling = true;
    auto* item =
        new QTreeWidgetItem(lvObjects, {fPrevObject.Descr, FOStyleToStr(fPrevObject.Style())});
    lvObjects->setCurrentItem(item);
    fFilling = false;
    Q_UNUSED(index);
    ShowFramePreview(fCurrentFrame);
  }
  fObjectEditing = true;
  // The frame's fields and buttons are locked until the object is saved or reset, so a frame
  // cannot be saved with an object half edited.
  pnlFrame->setEnabled(false);
  showObject();
  updateObjectButtons();
  btnObjEdit->setEnabled(false);
  btnObjCopy->setEnabled(false);
  // A valid object can be saved at once, without a change; later objectFieldChanged keeps this up
  // to date.
  btnObjSave->setEnabled(FrameObjectValid(fCurrentFrame.GetItem(focusedObject())));
  btnObjDelete->setText(QStringLiteral("Reset"));
  btnObjDelete->setToolTip(QStringLiteral("Abandon changes to frame object"));
  btnObjDelete->setEnabled(true);
}

// Leaves the object in fCurrentFrame as it stands. A caller that wants the old one back has to
// restore it itself, as resetOrDeleteObject does.
void TdlgBatchCntnrSetup::endObjectEditing() {
  fObjectEditing = false;
  fIsNewObject = false;
  pnlFrame->setEnabled(true);
  lvObjects->setEnabled(true);
  updateObjectButtons();
}

// Writes the fields into the working frame at each accepted change, so the preview can show it.
// Saving the object later only closes the editing, and Reset has to put fPrevObject back.
void TdlgBatchCntnrSetup::objectFieldChanged(bool zoomToObject) {
  if (fFilling || !fObjectEditing) return;
  const int at = focusedObject();
  if (at < 0 || at >= fCurrentFrame.GetCount()) return;
  // A shown size reading 0 is a size being typed: the object waits, whole, for a real one.
  const int32_t sx = FrameMmValue(edSizeX->text()), sy = FrameMmValue(edSizeY->text());
  if ((edSizeX->isVisible() && sx == 0) || (edSizeY->isVisible() && sy == 0)) return;
  TQelFrameObject o = fCurrentFrame.GetItem(at);
  o.Descr = edObjName->text();
  if (cbStyle->currentIndex() != o.Style()) o.SetStyle(TQelFOStyle(cbStyle->currentIndex()));
  // A style change can leave the layer list without a selection; the object then keeps the layers
  // it had until the user picks some.
  if (cbLayer->currentIndex() >= 0) o.LayerSet = cbLayer->currentData().toInt();
  // Visibility stands for "this style uses the field", so a hidden field does not overwrite the
  // value. Qt also reports false while the dialog itself is not shown.
  if (edSizeX->isVisible()) o.Size.X = sx;
  if (edSizeY->isVisible()) o.Size.Y = sy;
  o.XPos = StrToFOPosition(cbXPos->currentText());
  o.YPos = StrToFOPosition(cbYPos->currentText());
  o.Offset = {FrameMmValue(edOffsetX->text()), FrameMmValue(edOffsetY->text())};
  // Content and rotation each have two controls, and the visible one is read.
  o.Content = cbShape->isVisible() ? cbShape->currentText() : memContent->toPlainText();
  o.Rot = cbRotation->isVisible() ? FrameDegValue(cbRotation->currentText())
                                  : FrameDegValue(edRotation->text());
  o.Backoff = FrameMmValue(edClear->text());
  o.Mirror = cbMirror->isChecked();
  o.Invert = cbInvert->isChecked();
  o.PreventScaling = cbNoScale->isChecked();
  o.SetStyle(o.Style());  // what the style does not keep stays empty
  // Stored before the check, so an invalid object remains in the working frame while its fields
  // are being corrected. It just cannot be saved and the picture is not redrawn.
  fCurrentFrame.SetItem(at, o);
  const bool valid = FrameObjectValid(o);
  btnObjSave->setEnabled(valid);
  if (!valid) return;
  if (zoomToObject)
    fZoomBox = zoomBoxOf(o, *PreviewPanel());
  else
    fZoomBox = fProdVwr->Viewer()->ZoomBox();
  ShowFramePreview(fCurrentFrame);
}

// The object itself is already in fCurrentFrame, so only its line in the list is brought up to
// date. The frame still has to be saved with its own button.
void TdlgBatchCntnrSetup::saveObject() {
  const int at = focusedObject();
  if (at >= 0 && at < fCurrentFrame.GetCount()) {
    const TQelFrameObject o = fCurrentFrame.GetItem(at);
    QTreeWidgetItem* item = lvObjects->topLevelItem(at);
    item->setText(0, o.Descr);
    item->setText(1, FOStyleToStr(o.Style()));
  }
  endObjectEditing();
  btnSave->setEnabled(!fCurrentFrame.Descr.isEmpty() && !fCurrentFrame.Prefix.isEmpty());
}

void TdlgBatchCntnrSetup::resetOrDeleteObject() {
  const int at = focusedObject();
  if (at < 0) return;
  // Three cases meet here: an existing object being edited is restored, a copy being edited is
  // removed again, and outside editing the focused object is deleted.
  if (fObjectEditing && !fIsNewObject) {
    fCurrentFrame.SetItem(at, fPrevObject);  // Reset: the object as it was
  } else {
    fCurrentFrame.Delete(at);
    fFilling = true;
    // takeTopLevelItem hands the line over to the caller, hence the delete. The current line moves
    // meanwhile, and fFilling keeps showObject from running before list and frame are settled.
    delete lvObjects->takeTopLevelItem(at);
    fFilling = false;
  }
  // The list must be enabled again before showObject, which otherwise takes the object as still
  // being edited. The preview call between them is needed when no object is left, as showObject
  // then clears the fields without drawing.
  endObjectEditing();
  ShowFramePreview(fCurrentFrame);
  showObject();
}

// Blanks the fields without touching an object: clearing the combo boxes, check boxes and content
// emits their signals, which fFilling makes the handlers ignore.
void TdlgBatchCntnrSetup::clearObjectFields() {
  fFilling = true;
  const auto done = qScopeGuard([this] { fFilling = false; });
  for (QLineEdit* e : {edObjName, edSizeX, edSizeY, edOffsetX, edOffsetY, edRotation, edClear})
    e->clear();
  for (QComboBox* c : {cbStyle, cbLayer, cbXPos, cbYPos, cbRotation, cbShape})
    c->setCurrentIndex(-1);
  for (QCheckBox* c : {cbMirror, cbInvert, cbNoScale}) c->setChecked(false);
  memContent->clear();
}

void TdlgBatchCntnrSetup::showStyleFields(TQelFOStyle style) {
  // The current shape is an input here, so cbShape has to be set before this method is called.
  const FrameObjectFields f = FrameFieldsShown(style, FOShapeIndex(cbShape->currentText()));
  lblSize->setVisible(f.firstSize);
  edSizeX->setVisible(f.firstSize);
  edSizeY->setVisible(f.secondSize);
  if (!f.secondSize) edSizeY->clear();
  cbMirror->setVisible(f.mirror);
  edRotation->setVisible(f.rotationEdit);
  cbRotation->setVisible(f.rotationList);
  lblRotation->setVisible(f.rotationEdit || f.rotationList);
  lblClear->setVisible(f.clearance);
  edClear->setVisible(f.clearance);
  cbInvert->setVisible(f.invert);
  cbInvert->setText(QStringLiteral("First in tool list"));
  memContent->setVisible(f.contentText);
  cbShape->setVisible(f.shapeList);
  lblContent->setVisible(f.contentText || f.shapeList);
  // The layers the style may stand on.
  const bool filling = fFilling;
  fFilling = true;
  const int32_t current = cbLayer->currentData().isValid() ? cbLayer->currentData().toInt() : -1;
  cbLayer->clear();
  for (int32_t id : FrameLayerChoices(style)) cbLayer->addItem(TQelLayerID(id).LayerName(), id);
  // The chosen layer survives if the new style offers it too. Otherwise findData gives -1 and the
  // list shows no choice.
  cbLayer->setCurrentIndex(cbLayer->findData(current));
  fFilling = filling;
}

// Shows the focused object in the fields. Outside object editing it also moves the zoom and
// redraws; with nothing focused it blanks the fields and drops the zoom.
void TdlgBatchCntnrSetup::showObject() {
  const int at = focusedObject();
  if (selectedIndex() < 0 || at < 0) {
    clearObjectFields();
    fZoomBox = {};
    endObjectEditing();
    return;
  }
  // While a frame is being edited its objects come from the working copy, since the set does not
  // have the changes yet.
  const TQelFrame& frame =
      fFrameEditing ? fCurrentFrame : fFrameSet.FItems[size_t(selectedIndex())];
  if (at >= frame.GetCount()) return;
  const TQelFrameObject o = frame.GetItem(at);
  if (lvObjects->isEnabled()) {
    endObjectEditing();
    // Set before the preview is drawn, as ShowFramePreview applies it.
    fZoomBox = zoomBoxOf(o, *PreviewPanel());
    ShowFramePreview(frame);
  }
  fFilling = true;
  const auto done = qScopeGuard([this] { fFilling = false; });
  edObjName->setText(o.Descr);
  cbStyle->setCurrentIndex(o.Style());
  // The shape goes before showStyleFields, which reads it, and the layer after, because
  // showStyleFields rebuilds the layer list for the style.
  cbShape->setCurrentIndex(cbShape->findText(o.Content));
  showStyleFields(o.Style());
  cbLayer->setCurrentIndex(cbLayer->findData(o.LayerSet));
  edSizeX->setText(FrameMmText(o.Size.X));
  // A field of a dialog not yet shown counts as invisible, so the rule is asked as well and the
  // second size is filled in either case.
  if (edSizeY->isVisible() || FrameFieldsShown(o.Style(), FOShapeIndex(o.Content)).secondSize)
    edSizeY->setText(FrameMmText(o.Size.Y));
  cbXPos->setCurrentIndex(cbXPos->findText(FOPositionToStr(o.XPos)));
  cbYPos->setCurrentIndex(cbYPos->findText(FOPositionToStr(o.YPos)));
  edOffsetX->setText(FrameMmText(o.Offset.X));
  edOffsetY->setText(FrameMmText(o.Offset.Y));
  cbMirror->setChecked(o.Mirror);
  cbInvert->setChecked(o.Invert);
  cbNoScale->setChecked(o.PreventScaling);
  // Shows one to three decimals: 45 becomes 45.0 and 22.125 keeps its three, with the decimal sign
  // of the user's format.
  edRotation->setText(FormatFloat(QStringLiteral("0.0##"), o.Rot, userFormat()));
  cbRotation->setCurrentIndex(cbRotation->findText(RotationListText(o.Rot)));
  edClear->setText(FrameMmText(o.Backoff));
  // The content is put into the text field for shape styles as well; objectFieldChanged reads the
  // shape list when that is the visible one.
  memContent->setPlainText(o.Content);
}

void TdlgBatchCntnrSetup::insertVariable(const QString& variable) {
  // Goes in at the cursor and replaces selected text; the resulting textChanged signal brings it
  // into the object.
  memContent->insertPlainText(variable);
}

// ---------------------------------------------------------------------------------------------
// OK

bool TdlgBatchCntnrSetup::checkBatch() {
  // The checks stop at the first failure, with a message, and nothing is remembered until all have
  // passed.
  if (Qty() <= 0) {
    ShowMsg(QStringLiteral("Quantity is not valid"), MsgKind::Error);
    return false;
  }
  if (BatchName().trimmed().isEmpty()) {
    ShowMsg(QStringLiteral("You must enter a batch name"), MsgKind::Error);
    return false;
  }
  if (selectedIndex() < 0) {
    ShowMsg(QStringLiteral("You must select a frame"), MsgKind::Error);
    return false;
  }
  const TQelFrame frame = Frame();
  // fLayers at 0 means no layer count to compare with. A frame for another count can still be used
  // if the user says yes.
  if (fLayers > 0 && frame.Layers != fLayers &&
      !AskYesNo(cbFrames->currentText() +
                QStringLiteral("\r\n does not appear to be a %1 layer frame.\r\n"
                               "Are you sure you wish to use this frame?")
                    .arg(fLayers)))
    return false;
  TIniFile ini(ConfigIniPath());
  QString name = cbFrames->currentText();
  // The area text may have been added to the line by showEvent. The bare name is stored, since the
  // constructor compares it with frame names.
  name.remove(frame.GetAreaString());
  ini.WriteString(kMru, QStringLiteral("Frame"), name);
  // Sizes are stored as whole internal units, so a width of 100 mm is written as 100000000.
  ini.WriteInteger(kMru, QStringLiteral("Width"), frame.PanelSize.X);
  ini.WriteInteger(kMru, QStringLiteral("Height"), frame.PanelSize.Y);
  ini.WriteInteger(kMru, QStringLiteral("Spacing"), frame.RouteDiam);
  return true;
}

void TdlgBatchCntnrSetup::accept() {
  try {
    // isVisibleTo asks whether the batch group would be seen once the dialog is shown, so a hidden
    // group skips the checks and leaves the remembered frame alone. An exception, for instance
    // from the area text, keeps the dialog open.
    if (pnlBatch->isVisibleTo(this) && !checkBatch()) return;
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return;
  }
  QDialog::accept();
}

#include "moc_dlgBatchCntnrSetup.cpp"
