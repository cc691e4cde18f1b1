/*
 * Lets the user replace a stencil opening by another shape, or split it into several, with a live
 * preview on the board. The original openings lie on layer 2051 and are described by a TStPnpItem,
 * either the one given through SetPnpItem or a dummy filled from that layer. exec first runs
 * FormActivate, which prepares layers, viewer and labels, and shows the dialog only if that
 * succeeds. setEditors loads the active shape into the spin boxes; updatePreview goes the other
 * way, storing them in the shape and redrawing layer 2052. fUpdating keeps these two directions
 * from triggering each other, and done puts the layers' visibility back.
 */
#include "stencil/uStencilShapeSplitter.h"

#include "board/QelData.h"
#include "board/QelFeature.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "stencil/uStencilFootprint.h"
#include "stencil/uStencilSplitFunctions.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelViewer.h"
#include "viewer/ViewerInput.h"
#include "viewer/fraQelImg.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Layer IDs on the step: kRef holds the openings being edited, kSplit the preview of the new ones,
// and kScratch is emptied when the dialog closes.
constexpr int32_t kScratch = 2050, kRef = 2051, kSplit = 2052, kDef = 2064;
constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000;  // colours as 0x00BBGGRR

// One row makes both a radio button and a picture button. The tag, stored as a widget property,
// leads from a click back to the row. A hidden type still gets its widgets, so lookups by name
// work, but chooseType refuses it.
struct TypeButton {
  int tag;
  const char* name;
  const char* caption;
  TStSplitType type;
  bool hidden;
};
// clang-format off
const TypeButton kTypes[] = {
    {11, "rbSplitRect", "Array", sstArray, false},      {12, "rbSplitCross", "Cross", sstCross, false},
    {13, "rbSplitStarburst", "Starburst", sstStarBurst, true},
    {21, "rbEditRect", "Rectangle", sstRect, false},    {22, "rbEditRound", "Circle", sstRound, false},
    {23, "rbEditObround", "Obround", sstObround, false}, {24, "rbEditHomePlate", "Home plate", sstHomePlate, false},
    {25, "rbEditBowTie", "Bow tie", sstBowTie, false},  {26, "rbEditMelf", "Melf", sstMelf, true}};
// clang-format on

// The options' replacement tags name their types in an order of their own.
TStSplitType optionsShapeType(int Tag) {
  // These tags do not match those in kTypes: 26 is the home plate here but the Melf there, and 24
  // gives no type here though it is the dialog's home plate. Go from one numbering to the other
  // through the TStSplitType, never by the tag.
  switch (Tag) {
    case 11: return sstArray;
    case 12: return sstCross;
    case 21: return sstRect;
    case 22: return sstRound;
    case 23: return sstObround;
    case 25: return sstBowTie;
    case 26: return sstHomePlate;
    default: return sstNone;  // none, or a type the dialog does not offer
  }
}

// A small outline of the new opening (or split) a type makes.
QPixmap typePicture(TStSplitType Type) {
  QPixmap pm(32, 32);
  // A new QPixmap has undefined content, so it is cleared before the outline is painted.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(QColor(0x60, 0x90, 0xD0));
  switch (Type) {
    case sstArray:
      for (const int x : {4, 17})
        for (const int y : {6, 17}) p.drawRect(x, y, 11, 9);
      break;
    case sstCross:
      for (const int x : {4, 17})
        for (const int y : {4, 17}) p.drawRect(x, y, 11, 11);
      break;
    case sstRect: p.drawRoundedRect(3, 8, 26, 16, 4, 4); break;
    case sstRound: p.drawEllipse(4, 4, 24, 24); break;
    case sstObround: p.drawRoundedRect(3, 8, 26, 16, 8, 8); break;
    case sstHomePlate: p.drawPolygon(QPolygon({QPoint(3, 8), QPoint(20, 8), QPoint(29, 16), QPoint(20, 24), QPoint(3, 24)})); break;
    case sstBowTie: p.drawPolygon(QPolygon({QPoint(3, 6), QPoint(16, 12), QPoint(29, 6), QPoint(29, 26), QPoint(16, 20), QPoint(3, 26)})); break;
    default: p.drawRect(6, 6, 20, 20); break;
  }
  return pm;
}

// The labels and the replacement's description are read by the user: the user's decimal separator.
QString fmt3(double v) { return FormatFloat(QStringLiteral("0.000"), v, userFormat()); }
QString general(double v) { return FormatFloat(QString(), v, userFormat()); }

}  // namespace

// Decided at compile time by QEL_DEVELOPER_BUILD; the constructor uses it to show or hide the
// "Show lists" button.
bool TfrmStencilShapeSplitter::developerBuild() {
#ifdef QEL_DEVELOPER_BUILD
  return true;
#else
  return false;
#endif
}

// Builds all widgets and connections but only stores the board; its layers are first read in
// FormActivate. Several widgets are found again by object name, here and in showActiveShape, so
// renaming one means changing those lookups too.
TfrmStencilShapeSplitter::TfrmStencilShapeSplitter(TQelBoard* Board, QWidget* parent)
    : QDialog(parent), FmBoard(Board) {
  setObjectName(QStringLiteral("frmStencilShapeSplitter"));
  setWindowTitle(QStringLiteral("Split or edit stencil opening"));
  resize(1000, 640);
  auto* main = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  main->addLayout(left);
  fImg = new TfraQelImg(this);
  fImg->setObjectName(QStringLiteral("fraImg"));
  main->addWidget(fImg, 1);
  // A right drag zooms to the openings; every other press and release is the viewer's.
  fImg->OnImgMouseDown = [this](QMouseEvent* e) {
    TQelViewer* v = fImg->Viewer();
    if (!v) return;
    // Kept in step coordinates, so the drag is still measured correctly against the board if the
    // view moves before the release.
    fRightDown = v->ScreenToStepCoordinates(e->position().toPoint());
    v->MouseDown(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()), e->position().toPoint());
  };
  fImg->OnImgMouseUp = [this](QMouseEvent* e) {
    TQelViewer* v = fImg->Viewer();
    if (!v) return;
    // releaseRight reads the drag's direction from step coordinates, which match the directions on
    // the screen only in an unrotated view. In pan mode the release belongs to the viewer.
    if (e->button() == Qt::RightButton && v->ZoomMode() != ZMPan && v->ViewRot() == 0) {
      releaseRight(fRightDown, v->ScreenToStepCoordinates(e->position().toPoint()));
      return;
    }
    v->MouseUp(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()), e->position().toPoint());
  };

  auto* types = new QGroupBox(QStringLiteral("Split or change shape"), this);
  auto* tl = new QGridLayout(types);
  int col = 0, row = 0;
  for (const TypeButton& t : kTypes) {
    auto* rb = new QRadioButton(QString::fromLatin1(t.caption), types);
    rb->setObjectName(QString::fromLatin1(t.name));
    rb->setProperty("tag", t.tag);
    rb->setVisible(!t.hidden);
    fTypeRadios.push_back(rb);
    if (!t.hidden) {
      tl->addWidget(rb, row, col);
      // Only visible types take a cell. The seven of them fill rows 0 and 1 and the first cell of
      // row 2, so row ends at 2 and the pictures go to row 3.
      if (++col == 3) col = 0, ++row;
    }
    // clicked is emitted for the user's clicks and not by setChecked, so showActiveShape and
    // chooseType can tick radios without coming back here.
    connect(rb, &QRadioButton::clicked, this, [this, tag = t.tag] { chooseType(tag); });
  }
  // The same choice by the type's picture.
  auto* pictures = new QHBoxLayout;
  tl->addLayout(pictures, row + 1, 0, 1, 3);
  for (const TypeButton& t : kTypes) {
    auto* img = new QToolButton(types);
    // Skips the leading "rb" of the radio's name: rbSplitRect gives imgSplitRect.
    img->setObjectName(QStringLiteral("img") + QString::fromLatin1(t.name + 2));
    img->setProperty("tag", t.tag);
    img->setToolTip(QString::fromLatin1(t.caption));
    img->setIcon(QIcon(typePicture(t.type)));
    img->setIconSize(QSize(32, 32));
    img->setAutoRaise(true);
    img->setVisible(!t.hidden);
    if (!t.hidden) pictures->addWidget(img);
    connect(img, &QToolButton::clicked, this, [this, tag = t.tag] { chooseType(tag); });
  }
  left->addWidget(types);

  auto* org = new QGroupBox(QStringLiteral("Original opening"), this);
  auto* ol = new QGridLayout(org);
  labShort = new QLabel(QStringLiteral("Height"));
  labLong = new QLabel(QStringLiteral("Width"));
  labShort->setObjectName(QStringLiteral("labShort"));
  labLong->setObjectName(QStringLiteral("labLong"));
  labOrgShort = new QLabel;
  labOrgShort->setObjectName(QStringLiteral("labOrgShort"));
  labOrgLong = new QLabel;
  labOrgLong->setObjectName(QStringLiteral("labOrgLong"));
  labOrgArea = new QLabel;
  labOrgArea->setObjectName(QStringLiteral("labOrgArea"));
  labPitch = new QLabel;
  labPitch->setObjectName(QStringLiteral("labPitch"));
  labRotation = new QLabel;
  labRotation->setObjectName(QStringLiteral("labRotation"));
  const std::pair<QLabel*, QLabel*> orgRows[] = {{labShort, labOrgShort},
                                                 {labLong, labOrgLong},
                                                 {new QLabel(QStringLiteral("Area:")), labOrgArea},
                                                 {new QLabel(QStringLiteral("Pitch:")), labPitch},
                                                 {new QLabel(QStringLiteral("Rotation:")), labRotation}};
  int r = 0;
  for (const auto& [caption, value] : orgRows) {
    ol->addWidget(caption, r, 0);
    ol->addWidget(value, r++, 1);
  }
  left->addWidget(org);

  pnlOptions = new QWidget(this);
  auto* pl = new QVBoxLayout(pnlOptions);
  pl->setContentsMargins(0, 0, 0, 0);
  gbArray = new QGroupBox(QStringLiteral("Array"), pnlOptions);
  auto* al = new QHBoxLayout(gbArray);
  al->addWidget(new QLabel(QStringLiteral("Columns")));
  seDivideX = new QSpinBox;
  seDivideX->setObjectName(QStringLiteral("seDivideX"));
  al->addWidget(seDivideX);
  al->addWidget(new QLabel(QStringLiteral("Rows")));
  seDivideY = new QSpinBox;
  seDivideY->setObjectName(QStringLiteral("seDivideY"));
  al->addWidget(seDivideY);
  for (QSpinBox* s : {seDivideX, seDivideY}) {
    // The minimum of 1 also protects setLimits and updatePreview, which divide by these values
    // without a check. Range and start value are set before connecting, so they send no preview
    // request.
    s->setRange(1, 10);
    s->setValue(2);
    connect(s, &QSpinBox::valueChanged, this, [this] { updatePreview(); });
  }
  pl->addWidget(gbArray);
  gbEdit = new QGroupBox(pnlOptions);
  gbEdit->setObjectName(QStringLiteral("gbEdit"));
  auto* el = new QGridLayout(gbEdit);
  // The five editors have fixed places: 0 is height or diameter, 1 width, 2 corner radius or the
  // cross's spoke, 3 cut and 4 nose width. They feed FNewParA to FNewParE in that order, except
  // that an array uses D and E for its columns and rows.
  for (int i = 0; i < 5; ++i) {
    labEdit[i] = new QLabel;
    seEdit[i] = new QDoubleSpinBox;
    seEdit[i]->setObjectName(QStringLiteral("seEdit%1").arg(i + 1));
    seEdit[i]->setDecimals(3);
    seEdit[i]->setSingleStep(0.05);
    seEdit[i]->setRange(0, 1000);
    el->addWidget(labEdit[i], i, 0);
    el->addWidget(seEdit[i], i, 1);
    labUnit[i] = new QLabel(QStringLiteral("mm"));
    el->addWidget(labUnit[i], i, 2);
    connect(seEdit[i], &QDoubleSpinBox::valueChanged, this, [this] { updatePreview(); });
  }
  btnExWH = new QPushButton(QStringLiteral("<>"));
  btnExWH->setObjectName(QStringLiteral("btnExWH"));
  btnExWH->setToolTip(QStringLiteral("Interchange x and y coordinate"));
  el->addWidget(btnExWH, 0, 3, 2, 1);
  connect(btnExWH, &QPushButton::clicked, this, [this] { exchange(); });
  pl->addWidget(gbEdit);
  auto* offset = new QGroupBox(QStringLiteral("Offset new opening(s) by"), pnlOptions);
  auto* fl = new QHBoxLayout(offset);
  seEditPosX = new QDoubleSpinBox;
  seEditPosX->setObjectName(QStringLiteral("seEditPosX"));
  seEditPosY = new QDoubleSpinBox;
  seEditPosY->setObjectName(QStringLiteral("seEditPosY"));
  for (auto [label, box] : {std::pair{"X", seEditPosX}, std::pair{"Y", seEditPosY}}) {
    box->setRange(-100, 100);
    box->setDecimals(3);
    box->setSingleStep(0.05);
    auto* caption = new QLabel(QString::fromLatin1(label));
    // Kept because FormActivate hides the Y offset together with its caption when a component is
    // edited.
    if (box == seEditPosY) labPosY = caption;
    fl->addWidget(caption);
    fl->addWidget(box);
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
      if (FPnpItem) FPnpItem->SetUserShapeChanged();
      updatePreview();
    });
  }
  fl->addWidget(new QLabel(QStringLiteral("mm")));
  pl->addWidget(offset);
  gbRotation = new QGroupBox(QStringLiteral("Rotation"), pnlOptions);
  auto* rl = new QHBoxLayout(gbRotation);
  btnRotate90 = new QPushButton(QStringLiteral("Rotate 90 deg"));
  btnRotate90->setObjectName(QStringLiteral("btnRotate90"));
  btnRotate180 = new QPushButton(QStringLiteral("Rotate 180 deg"));
  btnRotate180->setObjectName(QStringLiteral("btnRotate180"));
  rl->addWidget(btnRotate90);
  rl->addWidget(btnRotate180);
  connect(btnRotate90, &QPushButton::clicked, this, [this] { rotate(false); });
  connect(btnRotate180, &QPushButton::clicked, this, [this] { rotate(true); });
  pl->addWidget(gbRotation);
  left->addWidget(pnlOptions);

  auto* areas = new QGroupBox(QStringLiteral("New opening(s)"), this);
  auto* nl = new QGridLayout(areas);
  labHoleArea = new QLabel;
  labHoleArea->setObjectName(QStringLiteral("labHoleArea"));
  labNewOrg = new QLabel;
  labNewOrg->setObjectName(QStringLiteral("labNewOrg"));
  nl->addWidget(new QLabel(QStringLiteral("Hole area:")), 0, 0);
  nl->addWidget(labHoleArea, 0, 1);
  nl->addWidget(new QLabel(QStringLiteral("New/orig:")), 1, 0);
  nl->addWidget(labNewOrg, 1, 1);
  auto* total = new QLabel(QStringLiteral("Total area:"));
  total->setObjectName(QStringLiteral("labTotalArea"));
  total->setVisible(false);
  nl->addWidget(total, 2, 0);
  left->addWidget(areas);
  // Grouping switches the dialog keeps hidden: the component list offers them (a click still
  // hands the first two to the component).
  auto* grouping = new QHBoxLayout;
  for (const auto& [name, caption] : {std::pair{"cbShapeGroupSimilar", "Group similar shapes"},
                                      std::pair{"cbShapeGroupRotated", "Group rotated shapes"},
                                      std::pair{"cb5050rule", "Use 50/50 rule"}}) {
    auto* cb = new QCheckBox(QString::fromLatin1(caption), this);
    cb->setObjectName(QString::fromLatin1(name));
    cb->setVisible(false);
    grouping->addWidget(cb);
  }
  connect(findChild<QCheckBox*>(QStringLiteral("cbShapeGroupSimilar")), &QCheckBox::clicked, this,
          [this](bool on) { if (FPnpItem) FPnpItem->FGroupSimilar = on; });
  connect(findChild<QCheckBox*>(QStringLiteral("cbShapeGroupRotated")), &QCheckBox::clicked, this,
          [this](bool on) { if (FPnpItem) FPnpItem->FGroupRotated = on; });
  left->addLayout(grouping);

  auto* nav = new QHBoxLayout;
  btnShapePrevious = new QPushButton(QStringLiteral("<<\nPrev"));
  btnShapePrevious->setObjectName(QStringLiteral("btnShapePrevious"));
  btnShapeNext = new QPushButton(QStringLiteral(">>\nNext"));
  btnShapeNext->setObjectName(QStringLiteral("btnShapeNext"));
  auto* reset = new QPushButton(QStringLiteral("Reset shape size"));
  reset->setObjectName(QStringLiteral("btnResetToMax"));
  nav->addWidget(btnShapePrevious);
  nav->addWidget(btnShapeNext);
  nav->addWidget(reset);
  connect(btnShapePrevious, &QPushButton::clicked, this, [this] { step(-1); });
  connect(btnShapeNext, &QPushButton::clicked, this, [this] { step(1); });
  connect(reset, &QPushButton::clicked, this, [this] { resetShapeSize(); });
  left->addLayout(nav);
  auto* buttons = new QHBoxLayout;
  btnShowLists = new QPushButton(QStringLiteral("Show lists"));
  btnShowLists->setObjectName(QStringLiteral("btnShowLists"));
  btnShowLists->setVisible(developerBuild());
  connect(btnShowLists, &QPushButton::clicked, this, [this] {
    if (FPnpItem) ShowMsg(FPnpItem->ShowListInfo(true), MsgKind::Information);
  });
  btnOK = new QPushButton(QStringLiteral("Replace opening"));
  btnOK->setObjectName(QStringLiteral("btnOK"));
  auto* cancelButton = new QPushButton(QStringLiteral("Cancel"));
  cancelButton->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnShowLists);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(cancelButton);
  connect(btnOK, &QPushButton::clicked, this, [this] { replaceOpening(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
  left->addLayout(buttons);
  left->addStretch();
  // The three groups stay hidden until setEditors shows those that the chosen type needs.
  gbEdit->setVisible(false);
  gbArray->setVisible(false);
  gbRotation->setVisible(false);
}

// The board stays the designer's; the viewer that shows it goes with the dialog.
TfrmStencilShapeSplitter::~TfrmStencilShapeSplitter() = default;

// Call this before exec; the dialog does not take ownership, so the item must outlive it. FUsePnp
// remembers whether a real item was given, because FormActivate points FPnpItem at the dummy
// otherwise and a null test could no longer tell the two cases apart.
void TfrmStencilShapeSplitter::SetPnpItem(TStPnpItem* Item) {
  FPnpItem = Item;
  FUsePnp = Item != nullptr;
}

// Null without an item or when ActItem lies outside the list. Callers test for this and then do
// nothing, which keeps the buttons harmless before activation. The shape still belongs to the
// item.
TStUserShapeItem* TfrmStencilShapeSplitter::activeShape() const {
  if (!FPnpItem || ActItem < 0 || ActItem >= FPnpItem->fLUserShList.Count()) return nullptr;
  return FPnpItem->fLUserShList.Items(ActItem);
}

// When activation fails the dialog is never shown and done does not run. That leaves nothing to
// restore, because FormActivate gives up before it changes any layer.
int TfrmStencilShapeSplitter::exec() {
  if (!FormActivate()) return QDialog::Rejected;
  return QDialog::exec();
}

// Prepares everything that depends on the board and the item. It returns false when layer 2051 is
// missing or has no features, since there would be nothing to edit.
bool TfrmStencilShapeSplitter::FormActivate() {
  FDescription.clear();
  TQelStepItem* step = FmBoard ? FmBoard->Step() : nullptr;
  fLRef = step ? step->FLayers.GetFirstItemWithLayerID(kRef) : nullptr;
  if (!fLRef || fLRef->FeatureCount() == 0) return false;
  // Finds the layer or creates it. A new one is fetched through LastLayer, which relies on
  // AddLayerItem appending at the end.
  const auto layer = [step](int32_t id) {
    TQelLayerItem* l = step->FLayers.GetFirstItemWithLayerID(id);
    if (!l) {
      step->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
      l = step->LastLayer();
    }
    return l;
  };
  fLSplit = layer(kSplit);
  fLDef = layer(kDef);
  aStep = step;
  PurgeUnusedShapes(*fLRef);
  if (FUsePnp) {
    seEditPosY->setVisible(false);
    labPosY->setVisible(false);
    const int32_t pitch = FPnpItem->Pitch();
    // Pitches are in nanometres, so anything up to 1000, which is 0.001 mm, is shown as not
    // available.
    labPitch->setText(pitch <= 1000 ? QStringLiteral("NA") : fmt3(mm(pitch)) + QStringLiteral(" mm"));
    if (FPnpItem->FSplitted) FPnpItem->ResetDraw();
  } else {
    // Without a component the dialog works on an item of its own, filled from the last set of the
    // reference layer. fDummy owns it and FPnpItem only points to it, so the rest of the code
    // needs no second path.
    fDummy = std::make_unique<TStPnpItem>();
    if (fLRef->SetCount() > 0) fDummy->FillDummyPnpItemFromSet(*fLRef->LastSet());
    FPnpItem = fDummy.get();
    labPitch->setText(QStringLiteral("NA"));
  }
  const bool several = FPnpItem->fLUserShList.Count() > 1;
  pnlOptions->setMinimumHeight(several ? 300 : 250);
  btnShapePrevious->setVisible(several);
  btnShapeNext->setVisible(several);
  btnShapePrevious->setEnabled(false);

  // Recorded by position in the layer list, after the work layers were created above so that they
  // are included. done restores by the same positions, so no layer may be inserted or removed in
  // the middle of the list while the dialog is open.
  fVisLayersOnStart.clear();
  for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
    fVisLayersOnStart.push_back(step->FLayers.GetItem(i)->FLayerID.Visible);
    step->FLayers.GetItem(i)->FLayerID.SetVisible(false);
  }
  fLRef->FLayerID.SetVisible(true);
  fLSplit->FLayerID.SetVisible(true);
  // For a component the copper of its side, 1280 on top or 1281 on the bottom, is shown under the
  // openings; Shift+C switches it.
  if (FUsePnp)
    if (TQelLayerItem* cu = step->FLayers.GetFirstItemWithLayerID(FPnpItem->fTopSide ? 1280 : 1281))
      cu->FLayerID.SetVisible(true);
  if (TQelViewer* v = fImg->Viewer()) {
    v->SetBoard(FmBoard);
    v->Visitor()->LayerColors()->SetItem(kRef, kRed);
    v->Visitor()->LayerColors()->SetItem(kSplit, kBlue);
  }
  const bool manyDirections = FPnpItem->fLPadLoc.CountDirections(false) > 2;
  labShort->setText(manyDirections ? QStringLiteral("Short:") : QStringLiteral("Height"));
  labLong->setText(manyDirections ? QStringLiteral("Long:") : QStringLiteral("Width"));
  // Must be set before showActiveShape: that call may choose the preferred type, and updatePreview
  // returns at once while this flag is false.
  FFormActivated = true;
  showActiveShape();
  showAreas();
  // Comes last because the preview of a preferred type can already have enabled the button. It
  // starts disabled and is decided again by the next updatePreview.
  btnOK->setEnabled(false);
  return true;
}

// Brings the dialog in line with ActItem: navigation buttons, editors, ticked type, allowed splits
// and zoom. For a shape that has no type yet it may also choose one, which then draws a preview.
void TfrmStencilShapeSplitter::showActiveShape() {
  TStUserShapeItem* u = activeShape();
  btnShapePrevious->setEnabled(ActItem > 0);
  btnShapeNext->setEnabled(FPnpItem && ActItem < FPnpItem->fLUserShList.Count() - 1);
  if (!u) return;
  setEditors();
  for (QRadioButton* rb : fTypeRadios) {
    const int tag = rb->property("tag").toInt();
    const auto it = std::find_if(std::begin(kTypes), std::end(kTypes), [tag](const TypeButton& t) { return t.tag == tag; });
    // An auto-exclusive group does not let its ticked button be cleared, yet a shape without a
    // type needs all radios off. Exclusivity is therefore lifted while each one is set.
    rb->setAutoExclusive(false);
    rb->setChecked(u->FNewSplitType != sstNone && it->type == u->FNewSplitType);
    rb->setAutoExclusive(true);
  }
  // The shorter side, in nanometres, decides which splits are offered: a cross needs more than
  // 0.399 mm and an array more than 0.299 mm. An opening 0.35 mm wide and 1 mm high can become an
  // array but not a cross.
  const int32_t smaller = std::min(u->FOrgWidth, u->FOrgHeight);
  findChild<QRadioButton*>(QStringLiteral("rbSplitCross"))->setEnabled(smaller > 399000);
  findChild<QRadioButton*>(QStringLiteral("rbSplitRect"))->setEnabled(smaller > 299000);
  // An opening without a type yet starts with the options' preferred one, when offered for it.
  if (u->FNewSplitType == sstNone)
    if (const TStSplitType preferred = optionsShapeType(FNewShapeType); preferred != sstNone) {
      const auto it = std::find_if(std::begin(kTypes), std::end(kTypes), [preferred](const TypeButton& t) { return t.type == preferred; });
      const QRadioButton* rb = findChild<QRadioButton*>(QString::fromLatin1(it->name));
      // The enabled state was set just above from the opening's size, so a preferred cross or
      // array is not applied to an opening too small for it.
      if (rb && rb->isEnabled()) chooseType(it->tag);
    }
  if (FUsePnp) {
    zoomTo(FPnpItem->fBox);
  } else if (fLRef->LastFeature()) {
    zoomTo(fLRef->LastFeature()->BoundBox);
  }
}

// Step Y grows upwards, so a larger Y at the release means the drag went up. Only the two
// diagonals handled here zoom; the other directions, and a click without movement, do nothing.
void TfrmStencilShapeSplitter::releaseRight(TQelPoint Down, TQelPoint Up) {
  if (Up.X < Down.X && Up.Y > Down.Y) {
    // Towards the upper left: every opening being edited, or the whole step without any.
    TQelBox box = fLRef && fLRef->FeatureCount() > 0 ? fLRef->CalculateBoundingBox(true) : TQelBox::Cleared();
    if ((box == TQelBox::Cleared() || box.ZeroExtent()) && aStep) box = aStep->CalculateGlobalBoundingBox();
    zoomTo(box);
  } else if (Up.X > Down.X && Up.Y < Down.Y) {
    // Towards the lower right: the active opening, its original size at its first pad.
    const TStUserShapeItem* u = activeShape();
    if (!u) return;
    const TStPadLoc* pad = nullptr;
    // A pad leads to its user shape in two steps: FNewShIndex picks the new shape, whose
    // FUserShIndex names the user shape. The loop stops at the first pad that arrives at ActItem
    // and passes over pads whose index lies outside the new shapes' list.
    for (qsizetype i = 0; i < FPnpItem->fLPadLoc.Count() && !pad; ++i) {
      const TStPadLoc* p = FPnpItem->fLPadLoc.Items(i);
      const qsizetype ns = p->FNewShIndex;
      if (ns >= 0 && ns < FPnpItem->fLNewShList.Count() && FPnpItem->fLNewShList.Items(ns)->FUserShIndex == ActItem) pad = p;
    }
    // When no pad uses the active shape the first pad serves as the centre.
    if (!pad) pad = FPnpItem->fLPadLoc.GetItem(0);
    if (pad) zoomTo(TQelBox::CreateCentered(u->FOrgWidth, u->FOrgHeight, pad->Location()));
  }
}

void TfrmStencilShapeSplitter::zoomTo(const TQelBox& Box) {
  TQelViewer* v = fImg->Viewer();
  // A box without width, such as a cleared one, leaves the view as it is.
  if (!v || Box.GetWidth() <= 0) return;
  TQelBox b = Box;
  // The margin is a twentieth of the longer side, so a box of 2 x 1 mm is expanded by 0.1 mm.
  b.Expand(std::max(b.GetWidth(), b.GetHeight()) / 20);
  v->SetZoomBox(b);
  v->DrawStepItem(true);
}

// Call this before exec, because activation already uses the preferred type. NewShapeType is an
// options tag, translated by optionsShapeType, and not a tag of the dialog's own buttons.
void TfrmStencilShapeSplitter::SetPreferences(int SplitTarget, int NewShapeType) {
  FSplitTarget = SplitTarget;
  FNewShapeType = NewShapeType;
}

// Radios and pictures both end here. The type is stored first, because setEditors and
// updatePreview read it from the shape to decide which values apply.
void TfrmStencilShapeSplitter::chooseType(int Tag) {
  TStUserShapeItem* u = activeShape();
  if (!u) return;
  const auto it = std::find_if(std::begin(kTypes), std::end(kTypes), [Tag](const TypeButton& t) { return t.tag == Tag; });
  if (it == std::end(kTypes) || it->hidden) return;
  u->FNewSplitType = it->type;
  // Needed for a click on a picture, which does not tick the matching radio by itself.
  for (QRadioButton* rb : fTypeRadios)
    if (rb->property("tag").toInt() == Tag) rb->setChecked(true);
  if (FUsePnp && fLDef) fLDef->Clear();
  // The editors are loaded before the preview runs, since updatePreview stores whatever they show
  // in the shape.
  setEditors();
  updatePreview();
}

// Shows the editors the type needs and loads them: a circle has only its diameter, an obround
// height and width, a bow tie adds radius and cut, and a home plate uses all five.
void TfrmStencilShapeSplitter::setEditors() {
  TStUserShapeItem* u = activeShape();
  if (!u) return;
  const TStSplitType t = u->FNewSplitType;
  const bool any = t != sstNone;
  const bool circle = t == sstRound, obround = t == sstObround;
  const bool plate = t == sstHomePlate, bow = t == sstBowTie;
  // Each setValue below would otherwise call updatePreview through valueChanged and write partly
  // loaded editors back into the shape.
  fUpdating = true;
  seEdit[0]->setVisible(true);
  labEdit[0]->setVisible(true);
  seEdit[1]->setVisible(!circle);
  labEdit[1]->setVisible(!circle);
  seEdit[2]->setVisible(!circle && !obround);
  labEdit[2]->setVisible(!circle && !obround);
  seEdit[3]->setVisible(plate || bow);
  labEdit[3]->setVisible(plate || bow);
  seEdit[4]->setVisible(plate);
  labEdit[4]->setVisible(plate);
  btnExWH->setVisible(!circle);
  for (int i = 0; i < 5; ++i) labUnit[i]->setVisible(seEdit[i]->isVisibleTo(this));
  gbArray->setVisible(t == sstArray);
  gbEdit->setVisible(any);
  static const std::pair<TStSplitType, const char*> kCaptions[] = {
      {sstArray, "Array opening size"}, {sstCross, "Cross split parameters"}, {sstRect, "Rounded rectangle size"},
      {sstRound, "Circular opening size"}, {sstObround, "obround opening size"}, {sstHomePlate, "Home plate opening size"},
      {sstBowTie, "Bow tie opening size"}};
  for (const auto& [type, caption] : kCaptions)
    if (type == t) gbEdit->setTitle(QString::fromLatin1(caption));
  const bool manyDirections = u->FCntNewShDir > 2;
  if (circle) {
    labEdit[0]->setText(QStringLiteral("Dia."));
  } else if (t == sstCross) {
    labEdit[0]->setText(QStringLiteral("Height"));
    labEdit[1]->setText(QStringLiteral("Width"));
    labEdit[2]->setText(QStringLiteral("Spoke"));
  } else {
    labEdit[0]->setText(manyDirections ? QStringLiteral("Short") : QStringLiteral("Height"));
    labEdit[1]->setText(manyDirections ? QStringLiteral("Long") : QStringLiteral("Width"));
    labEdit[2]->setText(QStringLiteral("Radius"));
  }
  labEdit[3]->setText(QStringLiteral("Cut"));
  labEdit[4]->setText(QStringLiteral("Nose w"));
  // The ranges are set before the values because a spin box clamps setValue to its current range.
  setLimits();
  // A parameter that was never set falls back to the original size, and the radius to
  // FCornerRadius, so a newly chosen type starts as large as the opening its limits allow.
  seEdit[0]->setValue(u->FNewParA >= 1 ? mm(u->FNewParA) : mm(u->FOrgHeight));
  seEdit[1]->setValue(u->FNewParB > 0 ? mm(u->FNewParB) : mm(u->FOrgWidth));
  seEdit[2]->setValue(u->FNewParC > 0 ? mm(u->FNewParC) : mm(FCornerRadius));
  if (plate) {
    // A home plate without a stored cut starts at 0.3 of its height, for example 0.6 mm for 2 mm;
    // a bow tie takes 0.15, which gives 0.3 mm. The spin box's range still clamps the result.
    seEdit[3]->setValue(u->FNewParD > 0 ? mm(u->FNewParD) : 0.3 * seEdit[0]->value());
    seEdit[4]->setValue(u->FNewParE > 0 ? mm(u->FNewParE) : 0.0);
  } else if (bow) {
    seEdit[3]->setValue(u->FNewParD > 0 ? mm(u->FNewParD) : 0.15 * seEdit[0]->value());
  }
  // Home plates and bow ties turn by quarters, rectangles, obrounds and a BGA's openings by halves;
  // an array keeps the grid of its opening and is not turned.
  const bool quarters = plate || bow;
  const bool bga = FUsePnp && FPnpItem && FPnpItem->fIsBGA;
  gbRotation->setVisible(t != sstArray && (bga || quarters || t == sstRect || obround));
  btnRotate90->setVisible(quarters);
  btnRotate180->setVisible(!quarters);
  fUpdating = false;
}

// Sets the editors' ranges for the current type. Narrowing a range can change a value and emit
// valueChanged, so both callers hold fUpdating while this runs.
void TfrmStencilShapeSplitter::setLimits() {
  TStUserShapeItem* u = activeShape();
  if (!u) return;
  const double h = mm(u->FOrgHeight), w = mm(u->FOrgWidth);
  // Twice the original size stays in force only for home plates and bow ties; the other types
  // replace these maxima in the switch.
  seEdit[0]->setRange(0.1, 2 * h);
  seEdit[1]->setRange(0.1, 2 * w);
  seEdit[2]->setMinimum(0.007);
  seEdit[2]->setSingleStep(0.01);
  switch (u->FNewSplitType) {
    case sstArray:
      // An array's opening may fill its cell except for 0.05 mm, which leaves a web between
      // neighbours. An opening 2 mm high in 2 rows allows 2 / 2 - 0.05 = 0.95 mm.
      seEdit[0]->setMaximum(h / seDivideY->value() - 0.05);
      seEdit[1]->setMaximum(w / seDivideX->value() - 0.05);
      break;
    case sstHomePlate:
    case sstBowTie: {
      // The radius is limited by a third of the width and by half of what the cut leaves of the
      // height. Width 1.5, height 1.2 and cut 0.4 allow the smaller of 0.5 and 0.4, so 0.4 mm.
      const double radius = std::min(seEdit[1]->value() / 3, (seEdit[0]->value() - seEdit[3]->value()) / 2);
      seEdit[2]->setMaximum(std::max(0.007, radius));
      const TStPadLoc* first = FPnpItem->GetFirstPadLocfromUserShIndec(ActItem);
      const float dir = first ? first->FDirection : 0.0f;
      const bool vertical = std::fabs(dir - 90) <= 1 || std::fabs(dir - 270) <= 1;
      // Uses the radius as just clamped, so the order of these lines matters. With a side of 2 mm
      // and a radius of 0.2 the cut may run from 0.1 to 1.6 mm. A pad within one degree of 90 or
      // 270 takes its height as that side, any other its width.
      seEdit[3]->setRange(0.1, std::max(0.1, (vertical ? h : w) - 2 * seEdit[2]->value()));
      seEdit[4]->setRange(2 * seEdit[2]->value(), std::max(2 * seEdit[2]->value(), seEdit[1]->value() - 2 * seEdit[2]->value()));
      break;
    }
    case sstCross:
      seEdit[0]->setRange(0.08, h);
      seEdit[1]->setRange(0.08, w);
      // The spoke may reach half the shorter side, 0.75 mm for an opening of 2 x 1.5 mm. Zero is
      // allowed here, unlike the 0.007 mm minimum of the other types.
      seEdit[2]->setRange(0, std::min(std::round(u->FOrgHeight / 2.0), std::round(u->FOrgWidth / 2.0)) / 1e6);
      break;
    default:
      // Rectangles, circles and obrounds may exceed the original by 2 mm in each direction, so a
      // 0.5 mm opening can grow to 2.5 mm.
      seEdit[0]->setMaximum(h + 2);
      seEdit[1]->setMaximum(w + 2);
      break;
  }
}

// Every change of type, size, count, offset or rotation ends here. The editors are limited, stored
// in the active shape and drawn on the split layer. It does nothing before activation, while
// editors are being loaded, or for a shape without a type.
void TfrmStencilShapeSplitter::updatePreview() {
  if (!FFormActivated || fUpdating) return;
  TStUserShapeItem* u = activeShape();
  if (!u || u->FNewSplitType == sstNone || seEdit[0]->value() == 0) return;
  const TStSplitType t = u->FNewSplitType;
  if (t != sstRound && seEdit[1]->value() == 0) return;
  fUpdating = true;
  // Runs before the values are read, so that what is stored already respects limits that depend on
  // the other editors.
  setLimits();
  fUpdating = false;
  // Millimetres to whole nanometres. Rounding matters because a value not exact in binary could
  // otherwise be cut to one nanometre less.
  const auto nm = [](double v) { return int32_t(std::lround(v * 1e6)); };
  u->FNewParA = nm(seEdit[0]->value());
  // The number of editors the type stores, counted from the first. Parameters beyond it keep their
  // earlier content, so a circle overwrites only FNewParA.
  const int values = t == sstRound ? 1 : t == sstObround ? 2 : t == sstBowTie ? 4 : t == sstHomePlate ? 5 : 3;
  if (values > 1) u->FNewParB = nm(seEdit[1]->value());
  if (values > 2) u->FNewParC = nm(seEdit[2]->value());
  if (values > 3) u->FNewParD = nm(seEdit[3]->value());
  if (values > 4) u->FNewParE = nm(seEdit[4]->value());
  if (t == sstArray) {
    // For an array these two are plain counts and not nanometres. FNewParF and FNewParG hold the
    // grid spacing: an opening 3 mm wide in 2 columns gives 1500000.
    u->FNewParD = seDivideX->value();
    u->FNewParE = seDivideY->value();
    u->FNewParF = int32_t(std::lround(double(u->FOrgWidth) / seDivideX->value()));
    u->FNewParG = int32_t(std::lround(double(u->FOrgHeight) / seDivideY->value()));
  }
  u->FNewParH = u->FOrgRotation;
  u->FNewParI = nm(seEditPosX->value());
  u->FNewParJ = nm(seEditPosY->value());
  FPnpItem->SetUserShapeChanged(ActItem, true);
  // The previous preview is removed before the pads are added, or the drawings would pile up on
  // the layer with each change.
  fLSplit->Clear();
  FPnpItem->ResetForDrawing();
  AddSplitPads(*fLSplit, *FPnpItem, -1);
  fLSplit->CalculateBoundingBox(true);
  showAreas();
  // One pad that was not drawn keeps the button disabled, so an incomplete replacement cannot be
  // accepted.
  bool allDrawn = true;
  for (qsizetype i = 0; i < FPnpItem->fLPadLoc.Count(); ++i)
    allDrawn = allDrawn && FPnpItem->fLPadLoc.Items(i)->FPadDrawn;
  btnOK->setEnabled(allDrawn);
  if (TQelViewer* v = fImg->Viewer()) v->DrawStepItem(true);
}

void TfrmStencilShapeSplitter::showAreas() {
  TStUserShapeItem* u = activeShape();
  if (!u) return;
  labOrgShort->setText(fmt3(mm(u->FOrgHeight)) + QStringLiteral(" mm"));
  labOrgLong->setText(fmt3(mm(u->FOrgWidth)) + QStringLiteral(" mm"));
  labRotation->setText(fmt3(u->FOrgRotation) + QStringLiteral("°"));
  // Areas are in square nanometres, hence 1e12: an opening of 1 x 0.5 mm has 5e11 and shows as 0.5
  // mm².
  labOrgArea->setText(fmt3(u->FOrgArea / 1e12) + QStringLiteral(" mm²"));
  labHoleArea->setText(fmt3(u->FNewArea / 1e12) + QStringLiteral(" mm²"));
  // The ratio is a percentage, so two holes that together cover 0.4 of 0.5 mm² show 80. An
  // original area of zero leaves the label empty instead of dividing by it.
  labNewOrg->setText(u->FOrgArea != 0 ? fmt3(100.0 * double(u->FNewArea) / double(u->FOrgArea)) + QStringLiteral(" %") : QString());
}

// Moves by -1 or 1 and stays put at either end. The shape being left needs no saving, because
// updatePreview has already stored each edit in it.
void TfrmStencilShapeSplitter::step(int Tag) {
  if (!FPnpItem) return;
  ActItem = std::clamp(ActItem + Tag, 0, int(FPnpItem->fLUserShList.Count()) - 1);
  fUpdating = true;
  for (QDoubleSpinBox* e : seEdit) e->setValue(0);
  fUpdating = false;
  showActiveShape();
  showAreas();
}

// Turns only what belongs to the active user shape, by 180 degrees for Half and by 90 otherwise.
void TfrmStencilShapeSplitter::rotate(bool Half) {
  if (!FPnpItem) return;
  FPnpItem->RotateUserShIndex(ActItem, Half ? 180.0f : 90.0f);
  FPnpItem->SetUserShapeChanged();
  updatePreview();
}

void TfrmStencilShapeSplitter::exchange() {
  fUpdating = true;
  const double a = seEdit[0]->value(), b = seEdit[1]->value();
  // Both maxima are raised first, or the spin boxes would clamp the swapped values. The real
  // limits return in updatePreview: for an opening 1 mm high and 4 mm wide as a 2 x 2 array at
  // 0.45 and 1.95, the new height of 1.95 is cut back to 0.45.
  seEdit[0]->setMaximum(std::max(seEdit[0]->maximum(), b));
  seEdit[1]->setMaximum(std::max(seEdit[1]->maximum(), a));
  seEdit[0]->setValue(b);
  seEdit[1]->setValue(a);
  fUpdating = false;
  updatePreview();
}

void TfrmStencilShapeSplitter::resetShapeSize() {
  TStUserShapeItem* u = activeShape();
  if (!u) return;
  // Blocks the signals so that both sizes change before the single preview at the end.
  fUpdating = true;
  if (u->FNewSplitType == sstArray) {
    // An array's openings go back to the largest size their cells allow, since the full original
    // size would not fit. The other types return to the original opening; radius, cut and nose are
    // not reset.
    seEdit[0]->setValue(seEdit[0]->maximum());
    seEdit[1]->setValue(seEdit[1]->maximum());
  } else {
    seEdit[0]->setValue(mm(u->FOrgHeight));
    seEdit[1]->setValue(mm(u->FOrgWidth));
  }
  fUpdating = false;
  updatePreview();
}

// Only builds the description of the replacement and accepts; the openings themselves already lie
// on the split layer and in the item from the last preview.
void TfrmStencilShapeSplitter::replaceOpening() {
  TStUserShapeItem* u = activeShape();
  if (!u) return;
  const QString off = QStringLiteral("OffsetX: ") + general(seEditPosX->value()) + QStringLiteral(", offsetY: ") +
                      general(seEditPosY->value()) + QStringLiteral(". ");
  const auto v = [this](int i) { return general(seEdit[i]->value()); };
  switch (u->FNewSplitType) {
    case sstArray:
      FDescription = off + QStringLiteral("C: ") + QString::number(seDivideX->value()) + QStringLiteral(", R: ") +
                     QString::number(seDivideY->value()) + QStringLiteral(". SizeX: ") + v(1) + QStringLiteral(", SizeY: ") + v(0) +
                     QStringLiteral(", corner radius: ") + v(2);
      break;
    case sstCross:
      FDescription = off + QStringLiteral(". Hole width: ") + v(0) + QStringLiteral(", spacing: ") + v(1) + QStringLiteral(", Margin: ") + v(2);
      break;
    case sstRect:
      FDescription = off + QStringLiteral(". Width: ") + v(1) + QStringLiteral(", height: ") + v(0) + QStringLiteral(", corner radius: ") + v(2);
      break;
    case sstRound:
      FDescription = off + QStringLiteral(". Diameter: ") + v(0);
      break;
    case sstObround:
      FDescription = off + QStringLiteral(". Width: ") + v(1) + QStringLiteral(", height: ") + v(0);
      break;
    default:
      // Home plates and bow ties have no text of their own, so the description stays empty for
      // them.
      FDescription.clear();
      break;
  }
  accept();
}

// Throws away the edit: the reference and split layers are emptied and the item is reset before
// the dialog rejects. Afterwards the caller can no longer find the original openings on layer
// 2051.
void TfrmStencilShapeSplitter::cancel() {
  if (fLRef) fLRef->Clear();
  if (fLSplit) fLSplit->Clear();
  if (FPnpItem) FPnpItem->Reset();
  reject();
}

// accept and reject both pass through here, so this is the one place for cleaning up. aStep is
// null if activation never got as far as the layers, and then there is nothing to put back.
void TfrmStencilShapeSplitter::done(int r) {
  // Closing: the scratch layer emptied and every layer's visibility as it was.
  if (aStep) {
    if (TQelLayerItem* scratch = aStep->FLayers.GetFirstItemWithLayerID(kScratch)) scratch->Clear();
    // Matches layers to the saved flags by position; layers appended since activation have no
    // saved flag and are left alone.
    for (qsizetype i = 0; i < aStep->FLayers.Count() && size_t(i) < fVisLayersOnStart.size(); ++i)
      aStep->FLayers.GetItem(i)->FLayerID.SetVisible(fVisLayersOnStart[size_t(i)]);
  }
  QDialog::done(r);
}

void TfrmStencilShapeSplitter::keyPressEvent(QKeyEvent* event) {
  // QDialog's own handling of Escape would only reject, without emptying the layers and resetting
  // the item as cancel does.
  if (event->key() == Qt::Key_Escape) {
    cancel();
    return;
  }
  // Shift+C switches the copper of the item's side on or off in the preview. The key is used up
  // even when the board has no such layer.
  if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ShiftModifier) && aStep && FPnpItem) {
    if (TQelLayerItem* cu = aStep->FLayers.GetFirstItemWithLayerID(FPnpItem->fTopSide ? 1280 : 1281)) {
      cu->FLayerID.SetVisible(!cu->FLayerID.Visible);
      if (TQelViewer* v = fImg->Viewer()) v->DrawStepItem(true);
    }
    return;
  }
  // The preview's own keys (zoom, pan, whole view) work from wherever the focus is; as in the
  // other viewer windows they act while the pointer is over the picture.
  if (uint16_t vk = vkFromQtKey(event->key()); vk != 0 && fImg && fImg->Viewer()) {
    fImg->Viewer()->KeyDown(vk, shiftStateOf(event->modifiers()), false);
    return;
  }
  // Reached by keys for which vkFromQtKey gives 0, and by the others as well when there is no
  // viewer to take them.
  QDialog::keyPressEvent(event);
}

#include "moc_uStencilShapeSplitter.cpp"
