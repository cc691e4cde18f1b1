/*
 * Runs the window in which a stencil frame is created or edited, while StencilFrameEditor holds
 * the rules and the board. Most handlers follow one path: pushFields copies the widgets into the
 * editor's fields, an editor method applies its rule, pullFields writes the result back, and
 * ShowEditorLayers or redraw renews the picture. Pushing first matters, since pullFields
 * overwrites whatever the user has typed. fFilling mutes the template tree while code, not the
 * user, moves its current row. Left mouse clicks go to outline picking or text placing while one
 * of those two buttons is down, and otherwise to the viewer.
 */
#include "stencil/formAEStencilFrame.h"

#include "board/QelData.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "viewer/QelViewer.h"
#include "viewer/ViewerInput.h"
#include "viewer/fraQelImg.h"
#include "widgets/ShellUtils.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

// Double clicks on the name field copy the focused template's caption into it.
class DoubleClickFilter final : public QObject {
public:
  // The parent owns the filter, so the plain new in buildUi needs no matching delete.
  DoubleClickFilter(QObject* parent, std::function<void()> action)
      : QObject(parent), fAction(std::move(action)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonDblClick) fAction();
    // False passes the event on, so the line edit still handles the double click itself after the
    // action has run.
    return false;
  }

private:
  std::function<void()> fAction;
};

const QString kNoFrameHelp =
    QStringLiteral("<b>No frame selected.</b> Select a frame to add text.");
const QString kPlaceTextHelp = QStringLiteral(
    "<b>Add text to the stencil frame.</b> You must add the product number, and we recommend also "
    "adding company name "
    "and product name.<br>You may check more than one check box to place multiple texts in one "
    "operation.");

}  // namespace

TformAEStencilFrame::TformAEStencilFrame(TStencilFrameList& FrameList,
                                         const QString& ProductOwner,
                                         int32_t FrameID,
                                         QWidget* Parent)
    : QDialog(Parent),
      fEditor(
          std::make_unique<StencilFrameEditor>(&FrameList, StencilFrameUserOfSession(), FrameID)) {
  fEditor->fProductOwner = ProductOwner;
  buildUi();
  // The caption is taken before FormShow calls the editor's Start.
  setWindowTitle(fEditor->Caption());
  FormShow();
}

// Defined here because the header only forward-declares TfraQelImg, and unique_ptr needs the
// complete type to delete it.
TformAEStencilFrame::~TformAEStencilFrame() = default;

int TformAEStencilFrame::Execute(TStencilFrameList& FrameList,
                                 const QString& ProductOwner,
                                 int32_t FrameID,
                                 QWidget* Parent) {
  // The window lives on the stack, so each call starts with a new editor; what outlasts it is the
  // list and the returned code.
  TformAEStencilFrame form(FrameList, ProductOwner, FrameID, Parent);
  return form.exec();
}

// Exception is caught first because it carries its text as a QString, while the bytes of what()
// must be converted from the local encoding. Nothing is rolled back: if an editor call throws
// between pushFields and pullFields, the widgets keep what the user entered, whatever the editor
// has already changed.
template <class F>
void TformAEStencilFrame::guarded(F&& Body) {
  try {
    Body();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  } catch (const std::exception& e) {
    ShowMsg(QString::fromLocal8Bit(e.what()), MsgKind::Error);
  }
}

// Creates the widgets and connects them, but loads no frame values; that is left to FormShow,
// which needs every widget to exist. Start values such as the text height are set before the
// connections, so they run no handler.
void TformAEStencilFrame::buildUi() {
  setObjectName(QStringLiteral("formAEStencilFrame"));
  ResizeWithinScreen(*this, 1200, 800);
  auto* main = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  main->addLayout(left, 0);

  gbFrameData = new QGroupBox(QStringLiteral("Frame data"), this);
  auto* data = new QGridLayout(gbFrameData);
  rbSelectTemplate = new QRadioButton(QStringLiteral("Select template frame"), gbFrameData);
  rbLoadFrameGerber = new QRadioButton(QStringLiteral("Load frame from gerber file"), gbFrameData);
  btnLoadGerberFrame = new QPushButton(QStringLiteral("Load"), gbFrameData);
  btnSelectFrameFromData = new QPushButton(QStringLiteral("Select outline"), gbFrameData);
  // Checkable, because the pressed state is the picking mode itself: the mouse handlers read it on
  // every event.
  btnSelectFrameFromData->setCheckable(true);
  trFrames = new QTreeWidget(gbFrameData);
  trFrames->setHeaderLabels({QStringLiteral("Frame"), QStringLiteral("Size [mm]"),
                             QStringLiteral("Thickness [µm]"), QStringLiteral("Adjustment [%]")});
  trFrames->setRootIsDecorated(false);
  trFrames->header()->resizeSections(QHeaderView::ResizeToContents);  // "Thickness [µm]" whole
  // The names whole; the last column takes the rest.
  trFrames->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  data->addWidget(rbSelectTemplate, 0, 0, 1, 2);
  data->addWidget(trFrames, 1, 0, 1, 3);
  data->addWidget(rbLoadFrameGerber, 2, 0);
  data->addWidget(btnLoadGerberFrame, 2, 1);
  data->addWidget(btnSelectFrameFromData, 2, 2);
  left->addWidget(gbFrameData, 1);

  auto* props = new QGroupBox(QStringLiteral("Frame"), this);
  auto* p = new QGridLayout(props);
  edtName = new QLineEdit(props);
  edtName->setObjectName(QStringLiteral("edtName"));
  edtName->setToolTip(QStringLiteral("Double click to use the template's name"));
  edtSizeX = new QLineEdit(props);
  edtSizeY = new QLineEdit(props);
  cbThickness = new QComboBox(props);
  cbStencilType = new QComboBox(props);
  // Radio buttons exclude each other within one parent. This pair lives in props and the
  // template/Gerber pair in gbFrameData, so the two choices stay independent.
  rbNoDefRed = new QRadioButton(QStringLiteral("No default"), props);
  rbDefRed = new QRadioButton(QStringLiteral("Default % (area)"), props);
  seAdjust = new QSpinBox(props);
  seAdjust->setRange(-99, 99);
  p->addWidget(new QLabel(QStringLiteral("Frame name"), props), 0, 0);
  p->addWidget(edtName, 0, 1, 1, 3);
  p->addWidget(new QLabel(QStringLiteral("Size X [mm]"), props), 1, 0);
  p->addWidget(edtSizeX, 1, 1);
  p->addWidget(new QLabel(QStringLiteral("Size Y [mm]"), props), 1, 2);
  p->addWidget(edtSizeY, 1, 3);
  p->addWidget(new QLabel(QStringLiteral("Default thickness"), props), 2, 0);
  p->addWidget(cbThickness, 2, 1);
  p->addWidget(new QLabel(QStringLiteral("[µm]"), props), 2, 2);
  p->addWidget(new QLabel(QStringLiteral("Stencil type"), props), 3, 0);
  p->addWidget(cbStencilType, 3, 1, 1, 3);
  p->addWidget(rbNoDefRed, 4, 0);
  p->addWidget(rbDefRed, 4, 1);
  p->addWidget(seAdjust, 4, 2);
  left->addWidget(props);

  gbFrameText = new QGroupBox(QStringLiteral("Frame text"), this);
  auto* t = new QGridLayout(gbFrameText);
  // The order must match the indexes of FrameTextChecks, since textChecks copies the boxes by
  // position. A caption moved here without the enum would place the wrong text.
  const char* captions[] = {
      "Company name",        "Product name",    "Product number", "Product article",
      "Product description", "Frame thickness", "Paste side",     "Free text"};
  for (size_t i = 0; i < cbTxt.size(); ++i) {
    cbTxt[i] = new QCheckBox(QString::fromLatin1(captions[i]), gbFrameText);
    t->addWidget(cbTxt[i], int(i / 3), int(i % 3));  // three a row: the window fits a 1280 x 800 screen
    // Connected to clicked, not toggled, so that boardMouseUp can clear the boxes after placing
    // without running cbTxtClick for each of them.
    connect(cbTxt[i], &QCheckBox::clicked, this, [this] { guarded([this] { cbTxtClick(); }); });
  }
  edtFreeText = new QLineEdit(gbFrameText);
  seTextHeight = new QLineEdit(QStringLiteral("5"), gbFrameText);
  btnPlaceText = new QPushButton(QStringLiteral("Place text"), gbFrameText);
  btnPlaceText->setCheckable(true);
  btnClearText = new QPushButton(QStringLiteral("Clear text"), gbFrameText);
  // The eight boxes fill rows 0 to 2, the last one at index 7 landing in row 2, column 1, so row 3
  // is the first free one.
  t->addWidget(edtFreeText, 3, 0, 1, 3);
  t->addWidget(new QLabel(QStringLiteral("Text height [mm]"), gbFrameText), 4, 0);
  t->addWidget(seTextHeight, 4, 1);
  auto* textButtons = new QHBoxLayout;
  textButtons->addWidget(btnPlaceText);
  textButtons->addWidget(btnClearText);
  t->addLayout(textButtons, 4, 2);
  left->addWidget(gbFrameText);

  auto* keep = new QGroupBox(QStringLiteral("Usable area"), this);
  auto* k = new QGridLayout(keep);
  seKeepX = new QSpinBox(keep);
  seKeepY = new QSpinBox(keep);
  for (QSpinBox* s : {seKeepX, seKeepY}) s->setRange(0, 2000);
  btnAddKeep = new QPushButton(QStringLiteral("Add rectangle"), keep);
  btnClearKeep = new QPushButton(QStringLiteral("Clear rectangle(s)"), keep);
  k->addWidget(new QLabel(QStringLiteral("X [mm]"), keep), 0, 0);
  k->addWidget(seKeepX, 0, 1);
  k->addWidget(new QLabel(QStringLiteral("Y [mm]"), keep), 0, 2);
  k->addWidget(seKeepY, 0, 3);
  k->addWidget(btnAddKeep, 1, 0, 1, 2);
  k->addWidget(btnClearKeep, 1, 2, 1, 2);
  left->addWidget(keep);

  eHelp = new QTextBrowser(this);
  eHelp->setMaximumHeight(130);
  left->addWidget(eHelp);
  auto* buttons = new QHBoxLayout;
  btnSaveClose = new QPushButton(QStringLiteral("Save and Close"), this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addStretch();
  buttons->addWidget(btnSaveClose);
  buttons->addWidget(btnCancel);
  left->addLayout(buttons);

  fImg = std::make_unique<TfraQelImg>(this);
  // A plain alias for the handlers; fImg keeps the ownership although the window is also the Qt
  // parent. Deleting the widget through fImg takes it off the parent's child list, so it is not
  // deleted twice.
  mImg = fImg.get();
  mImg->setObjectName(QStringLiteral("panViewer"));
  main->addWidget(mImg, 1);
  mImg->OnImgMouseDown = [this](QMouseEvent* e) { guarded([&] { imgMouseDown(e); }); };
  mImg->OnImgMouseUp = [this](QMouseEvent* e) { guarded([&] { imgMouseUp(e); }); };
  mImg->OnImgMouseMove = [this](QMouseEvent* e) { guarded([&] { imgMouseMove(e); }); };
  mImg->OnImgMouseLeave = [this] {
    if (fTextRectShown) guarded([this] { redraw(); });  // a fresh picture has no rectangle
  };

  // Changes the line edit alone; the editor learns the new name at the next pushFields. Without a
  // current row the double click leaves the name as it is.
  edtName->installEventFilter(new DoubleClickFilter(this, [this] {
    if (QTreeWidgetItem* item = trFrames->currentItem()) edtName->setText(item->text(0));
  }));
  // fFilling is tested here because setCurrentItem emits this signal for code as well as for the
  // user.
  connect(trFrames, &QTreeWidget::currentItemChanged, this, [this] {
    if (!fFilling) guarded([this] { trFramesItemFocused(); });
  });
  // editingFinished comes on Enter or when the field loses the focus, so a half-typed size is not
  // applied at every key.
  connect(edtSizeX, &QLineEdit::editingFinished, this,
          [this] { guarded([this] { edtSizeExit(); }); });
  connect(edtSizeY, &QLineEdit::editingFinished, this,
          [this] { guarded([this] { edtSizeExit(); }); });
  // clicked is emitted for the user's action and not for setChecked, so pullFields can set these
  // radio buttons without starting a load or dropping the template.
  connect(rbSelectTemplate, &QRadioButton::clicked, this,
          [this] { guarded([this] { rbSelectTemplateClick(); }); });
  connect(rbLoadFrameGerber, &QRadioButton::clicked, this,
          [this] { guarded([this] { rbLoadFrameGerberClick(); }); });
  connect(btnLoadGerberFrame, &QPushButton::clicked, this,
          [this] { guarded([this] { btnLoadGerberFrameClick(); }); });
  // Fires at every change of the height, so the measured size used for the moving outline follows
  // the typing. cbTxtClick also sets the place button again from the check boxes.
  connect(seTextHeight, &QLineEdit::textChanged, this,
          [this] { guarded([this] { cbTxtClick(); }); });
  connect(btnPlaceText, &QPushButton::clicked, this, [this] { btnPlaceTextClick(); });
  connect(btnClearText, &QPushButton::clicked, this, [this] {
    guarded([this] {
      fEditor->ClearTexts();
      // Add is true and Zoom false: the frame layer is made visible, the other layers stay as they
      // were, and the user's view does not jump.
      ShowEditorLayers({StLayerFrame}, false, true);
    });
  });
  connect(btnAddKeep, &QPushButton::clicked, this, [this] {
    guarded([this] {
      // AddKeep takes no arguments, so the X and Y typed in the window can reach it only through
      // the editor's fields.
      pushFields();
      fEditor->AddKeep();
      ShowEditorLayers({StLayerFrame, StLayerKeepIn}, true, false);
    });
  });
  connect(btnClearKeep, &QPushButton::clicked, this, [this] {
    guarded([this] {
      fEditor->ClearKeep();
      ShowEditorLayers({StLayerFrame, StLayerKeepIn}, true, false);
    });
  });
  // The percentage is not remembered: with -10 entered, a click here and then on the default
  // button leaves 0 to start from.
  connect(rbNoDefRed, &QRadioButton::clicked, this, [this] {
    seAdjust->setEnabled(false);
    seAdjust->setValue(0);
  });
  connect(rbDefRed, &QRadioButton::clicked, this, [this] { seAdjust->setEnabled(true); });
  connect(btnSaveClose, &QPushButton::clicked, this,
          [this] { guarded([this] { btnSaveCloseClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the lists first, then starts the editor and shows its fields. The combo boxes must have
// their entries before pullFields runs, because it selects them by index and an index into an
// empty box selects nothing.
void TformAEStencilFrame::FormShow() {
  // Selecting the edited frame's row below would otherwise call trFramesItemFocused, whose
  // pushFields would copy the still empty widgets over the values set by Start.
  fFilling = true;
  for (const QString& item : fEditor->ThicknessItems()) cbThickness->addItem(item);
  for (const QString& system : fEditor->FrameSystems()) cbStencilType->addItem(system);
  fillTemplateTree();
  fEditor->Start();
  if (fEditor->Editing())
    for (int i = 0; i < trFrames->topLevelItemCount(); ++i)
      if (trFrames->topLevelItem(i)->data(0, Qt::UserRole).toInt() == fEditor->fFrameID)
        trFrames->setCurrentItem(trFrames->topLevelItem(i));
  fFilling = false;
  // An existing frame keeps its source: template tree, Gerber loading and outline picking are all
  // in this group and are disabled together.
  gbFrameData->setEnabled(!fEditor->Editing());
  pullFields();
  eHelp->setHtml(fEditor->HelpText());
  ShowEditorLayers({StLayerFrame, StLayerKeepIn}, true, false);
}

// Builds one row per template and then computes the list's minimum width from its contents. The
// frame's id is kept in column 0 under UserRole; FormShow and trFramesItemFocused find rows and
// frames by it, so it must be set on every row.
void TformAEStencilFrame::fillTemplateTree() {
  trFrames->clear();
  for (const FrameTemplateRow& r : FrameTemplateRows(*fEditor->fFrameList, fEditor->fFrameID)) {
    auto* item = new QTreeWidgetItem(trFrames, {r.caption, r.size, r.thickness, r.reduction});
    item->setData(0, Qt::UserRole, r.id);
    if (r.red)
      for (int c = 0; c < 4; ++c) item->setForeground(c, warningTextColour(palette()));
  }
  // The list as wide as its columns need: each template's name and figures read whole.
  trFrames->ensurePolished();  // in the font a style sheet gives it
  QStyleOptionViewItem option;
  option.initFrom(trFrames);
  option.font = trFrames->font();
  // Starts with both frame edges and the scroll bar, counted even when none is showing, so that a
  // list long enough to scroll does not cover part of its last column.
  int width = 2 * trFrames->frameWidth() + trFrames->verticalScrollBar()->sizeHint().width();
  QHeaderView* header = trFrames->header();
  // Each column takes the largest of its header's hint and its cells' hints. With a header of 90,
  // a widest cell of 110 and a present width of 100, a figures column becomes 110; with a widest
  // cell of 60 it stays at 100. Column 0 needs no resizing here, as its header mode already
  // follows the contents.
  for (int c = 0; c < trFrames->columnCount(); ++c) {
    int column = header->sectionSizeHint(c);
    for (int i = 0; i < trFrames->topLevelItemCount(); ++i) {
      const QModelIndex index = trFrames->model()->index(i, c);
      column = std::max(column, trFrames->itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // The figures' columns keep their width unless a figure needs more; the last takes the rest.
    if (c > 0) {
      column = std::max(column, header->sectionSize(c));
      header->resizeSection(c, column);
    }
    width += column;
  }
  trFrames->setMinimumWidth(width);
}

// Copies what the user can enter, and nothing else: the enabling flags, treeEnabled and
// loadFromGerber belong to the editor and are left alone. Call it before an editor method that
// uses the fields, or the method works on old values and the following pullFields discards the
// typing.
void TformAEStencilFrame::pushFields() {
  StencilFrameEditor::Fields& f = fEditor->fields;
  f.name = edtName->text();
  f.sizeX = edtSizeX->text();
  f.sizeY = edtSizeY->text();
  f.keepX = seKeepX->value();
  f.keepY = seKeepY->value();
  // Both combo boxes pass an index, not a text, so their entries must stay in the order in which
  // the editor listed them; -1 means that none is selected.
  f.thickness = cbThickness->currentIndex();
  f.frameType = cbStencilType->currentIndex();
  f.defRed = rbDefRed->isChecked();
  f.adjustment = seAdjust->value();
}

// The way back from pushFields, with the enabling added. The calls below emit neither
// editingFinished nor clicked, so no handler connected to those signals is entered again from
// here. The tree's current row is not touched.
void TformAEStencilFrame::pullFields() {
  const StencilFrameEditor::Fields& f = fEditor->fields;
  edtName->setText(f.name);
  edtSizeX->setText(f.sizeX);
  edtSizeY->setText(f.sizeY);
  // The size fields are made read-only instead of disabled, and edtSizeExit relies on that flag.
  // When editing an existing frame they also take the disabled text colour; for a new frame whose
  // sizes are locked they keep the normal one.
  const bool sizes = f.sizeEnabled && !fEditor->Editing();
  for (QLineEdit* e : {edtSizeX, edtSizeY}) {
    e->setReadOnly(!sizes);
    e->setStyleSheet(fEditor->Editing()
                         ? QStringLiteral("color: %1;").arg(e->palette().color(QPalette::Disabled, QPalette::Text).name())
                         : QString());
  }
  seKeepX->setValue(f.keepX);
  seKeepY->setValue(f.keepY);
  cbThickness->setCurrentIndex(f.thickness);
  cbStencilType->setCurrentIndex(f.frameType);
  cbStencilType->setEnabled(f.frameTypeEnabled);
  (f.defRed ? rbDefRed : rbNoDefRed)->setChecked(true);
  // Without a default the box shows 0 whatever the field holds, and the next pushFields stores
  // that 0.
  seAdjust->setValue(f.defRed ? f.adjustment : 0);
  seAdjust->setEnabled(f.defRed);
  btnSelectFrameFromData->setEnabled(f.selectOutlineEnabled);
  trFrames->setEnabled(f.treeEnabled);
  (f.loadFromGerber ? rbLoadFrameGerber : rbSelectTemplate)->setChecked(true);
  gbFrameText->setEnabled(fEditor->fisFrame);
}

// Sets which layers are visible and draws the board. With Add false the listed layers are shown
// and all others hidden; with Add true the listed ones are shown and the others keep their state.
// Zoom fits the view to the board, except when the board's box has no extent, as there is nothing
// to fit.
void TformAEStencilFrame::ShowEditorLayers(std::initializer_list<int32_t> LayerIDs,
                                           bool Zoom,
                                           bool Add) {
  TQelStepItem* step = fEditor->Board()->Step();
  for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
    TQelLayerItem* l = step->FLayers.GetItem(i);
    const bool listed = std::find(LayerIDs.begin(), LayerIDs.end(), l->LayerID()) != LayerIDs.end();
    if (listed || !Add) l->FLayerID.SetVisible(listed);
  }
  TQelViewer* v = mImg->Viewer();
  if (!v) return;
  // The board is handed over again only when the editor's pointer differs from the one on display.
  if (v->Board() != fEditor->Board()) v->SetBoard(fEditor->Board());
  TQelBox box = step->CalculateBoundingBox(true);
  if (Zoom && !box.ZeroExtent()) {
    box.Expand(5000);
    v->SetZoomBox(box);
  }
  redraw();
}

// Draws the board without changing layer visibility. The text group is updated here too, because
// an editor call just made may have changed whether there is a frame.
void TformAEStencilFrame::redraw() {
  gbFrameText->setEnabled(fEditor->fisFrame);
  TQelViewer* v = mImg->Viewer();
  if (!v) return;
  if (v->Board() != fEditor->Board()) v->SetBoard(fEditor->Board());
  fEditor->Board()->Step()->CalculateBoundingBox(true);
  // Fits the view only when the viewer has no zoom yet, so the user's own zoom survives a redraw.
  if (v->ZoomBox().ZeroExtent() || v->ZoomBox() == TQelBox::Cleared()) {
    TQelBox box = fEditor->Board()->Step()->BoundBox();
    if (!box.ZeroExtent()) {
      box.Expand(5000);
      v->SetZoomBox(box);
    }
  }
  v->DrawStepItem(true);
  // The full drawing has wiped the moving text outline; imgMouseMove must start a new one instead
  // of erasing one that is gone.
  fTextRectShown = false;
}

// Finds the frame of the current row by its id and makes it the template. With no current row, or
// an id no longer in the list, the editor gets nullptr. The push comes first so that the editor
// sees what the user has entered so far.
void TformAEStencilFrame::trFramesItemFocused() {
  pushFields();
  const TStencilFrame* frame = nullptr;
  if (QTreeWidgetItem* item = trFrames->currentItem()) {
    const int32_t id = item->data(0, Qt::UserRole).toInt();
    for (qsizetype i = 0; i < fEditor->fFrameList->Count(); ++i)
      if (fEditor->fFrameList->Items(i)->Id() == id) frame = fEditor->fFrameList->Items(i);
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Runs during unwinding too, so when the editor throws, the wait cursor is gone before guarded
  // shows its message.
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  fEditor->FocusTemplate(frame);
  pullFields();
  ShowEditorLayers({StLayerFrame, StLayerKeepIn}, true, false);
}

void TformAEStencilFrame::edtSizeExit() {
  // Merely tabbing through the fields also ends an edit. Without a template, or while the sizes
  // are locked, that must not reapply them and reset the view.
  if (!fEditor->FocusedTemplate() || edtSizeX->isReadOnly()) return;
  pushFields();
  fEditor->SizeExit();
  pullFields();
  ShowEditorLayers({StLayerFrame, StLayerKeepIn}, true, false);
}

void TformAEStencilFrame::rbSelectTemplateClick() {
  // A disabled tree means that Gerber loading was the active choice, so the window starts again
  // without a template. If the tree was already enabled, clicking the chosen button again keeps
  // the current template.
  if (!trFrames->isEnabled()) {
    trFrames->setCurrentItem(nullptr);
    fEditor->FocusTemplate(nullptr);
  }
  // Written directly because pushFields does not carry these two; pullFields would otherwise bring
  // back the Gerber choice later.
  fEditor->fields.treeEnabled = true;
  fEditor->fields.loadFromGerber = false;
  trFrames->setEnabled(true);
  ShowEditorLayers({StLayerFrame, StLayerKeepIn}, true, false);
}

// Switches to Gerber loading and asks for the files at once. The row is cleared under fFilling, so
// the editor sees one StartLoadFromGerber and no FocusTemplate(nullptr) before it.
void TformAEStencilFrame::rbLoadFrameGerberClick() {
  fFilling = true;
  trFrames->setCurrentItem(nullptr);
  fFilling = false;
  pushFields();
  fEditor->StartLoadFromGerber();
  pullFields();
  LoadFrameGerber();
}

void TformAEStencilFrame::btnLoadGerberFrameClick() {
  // With Gerber loading already chosen, the click asks for files. Otherwise it only switches to
  // that mode, and the next click asks; setChecked emits no clicked, so rbLoadFrameGerberClick
  // does not run in between.
  if (rbLoadFrameGerber->isChecked()) {
    LoadFrameGerber();
    return;
  }
  rbLoadFrameGerber->setChecked(true);
  fFilling = true;
  trFrames->setCurrentItem(nullptr);
  fFilling = false;
  pushFields();
  fEditor->StartLoadFromGerber();
  pullFields();
  redraw();
}

void TformAEStencilFrame::LoadFrameGerber() {
  const QStringList paths = AskOpenFileNames(
      QStringLiteral("Load frame from gerber file"),
      QStringLiteral("Gerber files (*.gbr *.ger *.gtl *.gbl *.art *.pho);;All files (*)"));
  // A cancelled choice keeps the frame already loaded: its picked outline would be lost otherwise.
  if (paths.isEmpty()) return;
  std::vector<StencilFrameEditor::FrameFile> files;
  for (const QString& path : paths) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      // One unreadable file does not stop the others: of three chosen paths with the second
      // unreadable, the first and third still go to the editor, in their order.
      ShowMsg(QStringLiteral("The file %1 could not be read: %2").arg(path, file.errorString()),
              MsgKind::Error);
      continue;
    }
    files.push_back({file.readAll(), path});
  }
  pushFields();
  fEditor->LoadFrameGerbers(files);
  pullFields();
  ShowEditorLayers({StLayerFrame, StLayerKeepIn}, true, false);
}

FrameTextChecks TformAEStencilFrame::textChecks() const {
  FrameTextChecks c{};
  for (size_t i = 0; i < cbTxt.size(); ++i) c[i] = cbTxt[i]->isChecked();
  return c;
}

// Runs for a box and for a change of the text height. The place button follows the boxes: one
// checked box presses it, and clearing the last one releases it.
void TformAEStencilFrame::cbTxtClick() {
  const FrameTextChecks checks = textChecks();
  const bool any = std::find(checks.begin(), checks.end(), true) != checks.end();
  btnPlaceText->setChecked(any);
  eHelp->setHtml(fEditor->fisFrame ? kPlaceTextHelp : kNoFrameHelp);
  // Kept for imgMouseMove, which draws the outline only while the measured width is above zero.
  fTextSize = fEditor->MeasureTexts(checks, seTextHeight->text(), edtFreeText->text());
}

void TformAEStencilFrame::btnPlaceTextClick() {
  // A checkable button has already changed its state when clicked arrives, so isChecked gives the
  // new mode.
  eHelp->setHtml(!fEditor->fisFrame          ? kNoFrameHelp
                 : btnPlaceText->isChecked() ? kPlaceTextHelp
                                             : fEditor->HelpText());
}

void TformAEStencilFrame::btnSaveCloseClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  pushFields();
  const QString result = fEditor->ValidateFrame();
  // The results "1" and "2" let the save go on; any other result is itself the message text shown
  // to the user.
  if (result != u"1" && result != u"2") {
    // The message must appear with the normal cursor, so it is restored now. The guard is
    // dismissed first, or it would restore a second time and take away a cursor set by someone
    // else.
    restore.dismiss();
    QApplication::restoreOverrideCursor();
    ShowMsg(QStringLiteral("Stencil not allowed to publish. Error message:\r\n") + result,
            MsgKind::Error);
    return;
  }
  // When SaveFrame returns false the window stays open with the user's entries.
  if (fEditor->SaveFrame()) accept();
}

void TformAEStencilFrame::boardMouseDown(TQelPoint P) {
  fMouseButtonDown = true;
  fPDown = P;
}

void TformAEStencilFrame::boardMouseUp(TQelPoint P) {
  fMouseButtonDown = false;
  fPUp = P;
  if (btnSelectFrameFromData->isChecked()) {
    // The corners are sorted, so the drag may run in any direction: from (300, 50) to (100, 200)
    // gives the box 100, 50 to 300, 200.
    const TQelBox box(std::min(fPDown.X, fPUp.X), std::min(fPDown.Y, fPUp.Y),
                      std::max(fPDown.X, fPUp.X), std::max(fPDown.Y, fPUp.Y));
    pushFields();
    const bool accepted = fEditor->PickOutline(box);
    pullFields();
    // A refused outline leaves the button down, so the user can drag again straight away. Picking
    // is tested before text placing and returns, so one release never does both.
    if (accepted) btnSelectFrameFromData->setChecked(false);
    redraw();
    return;
  }
  // Texts are placed by a click, not a drag: the release may lie at most 100 board units from the
  // press on each axis. From X 500 to 590 counts, to 650 does not, and the mode then stays on. The
  // subtraction is done in 64 bits so that distant coordinates cannot overflow.
  if (btnPlaceText->isChecked() && fEditor->FrameLayer() &&
      std::abs(int64_t(fPUp.X) - fPDown.X) <= 100 && std::abs(int64_t(fPUp.Y) - fPDown.Y) <= 100) {
    fEditor->PlaceTexts(fPUp, textChecks(), seTextHeight->text(), edtFreeText->text());
    btnPlaceText->setChecked(false);
    // No clicked signal results, so cbTxtClick does not run and fTextSize keeps its old value; the
    // released place button is what stops the outline.
    for (QCheckBox* c : cbTxt) c->setChecked(false);
    eHelp->setHtml(fEditor->HelpText());
    redraw();
  }
}

void TformAEStencilFrame::imgMouseDown(QMouseEvent* e) {
  TQelViewer* v = mImg->Viewer();
  if (!v) return;
  // While picking or placing, a left press is kept from the viewer, which would otherwise begin
  // its own action with it. The other buttons still reach the viewer in these modes.
  const bool ours = btnPlaceText->isChecked() || btnSelectFrameFromData->isChecked();
  if (e->button() == Qt::LeftButton && ours) {
    boardMouseDown(v->ScreenToStepCoordinates(e->position().toPoint()));
    return;
  }
  v->MouseDown(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()),
               e->position().toPoint());
}

void TformAEStencilFrame::imgMouseUp(QMouseEvent* e) {
  TQelViewer* v = mImg->Viewer();
  if (!v) return;
  const bool ours = btnPlaceText->isChecked() || btnSelectFrameFromData->isChecked();
  // A release counts only after a press that boardMouseDown recorded; otherwise fPDown would be an
  // old point, and the release goes to the viewer.
  if (e->button() == Qt::LeftButton && ours && fMouseButtonDown) {
    boardMouseUp(v->ScreenToStepCoordinates(e->position().toPoint()));
    return;
  }
  v->MouseUp(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()),
             e->position().toPoint());
}

void TformAEStencilFrame::imgMouseMove(QMouseEvent* e) {
  TQelViewer* v = mImg->Viewer();
  if (!v) return;
  TShiftState s = shiftStateOf(e->modifiers(), e->buttons());
  const bool ours = btnPlaceText->isChecked() || btnSelectFrameFromData->isChecked();
  // While picking, the viewer only measures and pans: a left drag must not zoom.
  if (ours && fMouseButtonDown) s.Include(ssMiddle);
  // For a measured size of 4000 by 1500 the rectangle is drawn with 4000 and -1500 from the
  // pointer. The place button is tested as well, because the size outlives the placing.
  if (btnPlaceText->isChecked() && fTextSize.X > 0) {
    const QPoint at = e->position().toPoint();
    // Drawn before the viewer takes the move: it erases the outline at the viewer's last position,
    // where a fresh picture has none yet.
    if (!fTextRectShown) v->SetMouseMovePos(QPoint(0, 0));
    // The texts grow upwards from the click; the screen's y runs down.
    v->DrawMovingRectangle(at.x(), at.y(), TQelPoint(fTextSize.X, -fTextSize.Y), false, false,
                           false);
    fTextRectShown = true;
  }
  v->MouseMove(s, e->position().toPoint());
}

#include "moc_formAEStencilFrame.cpp"
