/*
 * Hosts the board view, with tool bars above the image and status labels below it, and connects
 * the model fGraphic to the viewer FViewer that draws on fImg. User actions go to the model, which
 * asks for drawing, zooming and mode changes through its View hooks. Tool bar settings reach the
 * model through fGraphic->Symbols: readSymbolBar fills it before a command, and writeSymbolBar
 * brings side and layer back. A mode change runs from SetGraphicMode through the model and returns
 * to applyModeChange, which arranges the bars and the view. fSettingUp marks widget changes made
 * by code, so that handlers can ignore them. The viewer points at the model's board and must be
 * destroyed before it.
 */
#include "camimport/fraMainGraphic.h"

#include "board/QelData.h"
#include "camimport/GraphicModeRules.h"
#include "camimport/SymbolIcons.h"
#include "camimport/dlgCoord.h"
#include "camimport/dlgIPC609.h"
#include "widgets/dlgAnnotField.h"
#include "viewer/dlgPadstack.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "widgets/dmToolBar.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The order matters: the viewer needs the image, the hooks need the viewer, and the board is
// handed over only when all of them exist. The status texts come last because they read both model
// and viewer.
TfraMainGraphic::TfraMainGraphic(QWidget* parent) : QWidget(parent) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  pnlToolbars = new QWidget(this);
  auto* dock = new QHBoxLayout(pnlToolbars);
  dock->setContentsMargins(0, 0, 0, 0);
  buildToolbars();
  for (QToolBar* bar : {barSelect, barFiducial, barSymbol}) {
    TdmToolBar::StyleBar(*bar);
    dock->addWidget(bar);
    // Bars start hidden; applyModeChange shows the ones a mode needs.
    bar->hide();
  }
  dock->addStretch();
  pnlToolbars->hide();
  root->addWidget(pnlToolbars);

  fImg = new TQelImage(this);
  root->addWidget(fImg, 1);
  fImg->hide();
  // Moves must arrive without a pressed button too, since the position text and the previews
  // follow the mouse.
  fImg->setMouseTracking(true);
  fImg->setFocusPolicy(Qt::ClickFocus);
  // The image's Qt events are turned into the button and shift types that the imgQel handlers
  // take.
  fImg->onMouseDown = [this](QMouseEvent* e) {
    imgQelMouseDown(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()), e->pos());
  };
  fImg->onMouseMove = [this](QMouseEvent* e) {
    imgQelMouseMove(shiftStateOf(e->modifiers(), e->buttons()), e->pos());
  };
  fImg->onMouseUp = [this](QMouseEvent* e) {
    imgQelMouseUp(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()), e->pos());
  };
  fImg->onMouseEnter = [this] { imgQelMouseEnter(); };
  fImg->onMouseLeave = [this] { imgQelMouseLeave(); };

  auto* bottom = new QWidget(this);
  auto* bar = new QHBoxLayout(bottom);
  bar->setContentsMargins(4, 2, 4, 2);
  pnlView = new QLabel(QStringLiteral("Normal view"), bottom);
  pnlBound = new QLabel(bottom);
  pnlPos = new QLabel(bottom);
  pnlUnit = new QLabel(QStringLiteral("mm"), bottom);
  // Only the board size label stretches, which keeps the other three at the ends of the bar.
  for (QLabel* l : {pnlView, pnlBound, pnlPos, pnlUnit}) bar->addWidget(l, l == pnlBound ? 1 : 0);
  QPalette pal = pnlPos->palette();
  pal.setColor(QPalette::Window, TdmToolBar::Instance().DockColor());
  pnlPos->setAutoFillBackground(true);
  pnlPos->setPalette(pal);
  root->addWidget(bottom);
  buildMenus();
  // QLabel has no click signal, so eventFilter supplies one for the two labels that open menus.
  for (QLabel* l : {pnlView, pnlUnit}) l->installEventFilter(this);

  FViewer = std::make_unique<TQelViewer>(fImg);
  // The image gets its size from the layout after the board was first drawn: draw again then.
  fImg->onResize = [this] {
    guarded([&] {
      // The layout can resize the image before a board is set or while it is hidden; there is
      // nothing to draw then.
      if (FViewer->Board() && fImg->isVisible()) FViewer->DrawStepItem(false);
      repainted();
    });
  };
  FViewer->SetSupressUpdate(true);
  FViewer->SetMM(true);

  fGraphic = std::make_unique<TMainGraphic>();
  TMainGraphic::ViewHooks& v = fGraphic->View;
  // Both hooks lead to showBoard: this one refits the zoom, while showLayers keeps it if the board
  // is the same.
  v.showBoard = [this](TQelBoard* b) { showBoard(b, false); };
  v.showLayers = [this](TQelBoard* b) { showBoard(b, true); };
  v.fitZoom = [this] { FViewer->Initialize(false); };
  v.redraw = [this] {
    FViewer->DrawStepItem(true);
    FViewer->Refresh();
    repainted();
  };
  v.boardSizeChanged = [this] { ShowBoardSize(); };
  // The viewer can be without a visitor, so each use of it is checked first.
  v.setColors = [this](TQelLayerColors* c) {
    if (FViewer->Visitor()) FViewer->Visitor()->SetLayerColors(c);
  };
  v.applyMode = [this] { return applyModeChange(); };
  v.endpointsOff = [this] {
    // Without the flag, unchecking the box would run its handler, which calls the model again and
    // redraws.
    fSettingUp = true;
    chkEndpoints->setChecked(false);
    fSettingUp = false;
  };
  v.releaseBoard = [this](TQelBoard* freed) {
    // A viewer still pointing at the board about to be freed is moved to the model's own board;
    // any other board is left in place.
    if (FViewer->Board() == freed) FViewer->SetBoard(fGraphic->Board());
  };
  // The dialogs are reached through replaceable callables, so btnAnnotFldClick and PadstackReport
  // do not depend on a real dialog opening.
  AskAnnotFieldSize = [] { return TdlgAnnotField::AnnotFieldSize(); };
  ShowPadstackDialog = [](const QString& report) { TdlgPadstack::ShowReport(report); };
  EditContourDialog = [](const QString& lines) { return TdlgPadstack::ObjectReport(lines, true); };
  FViewer->SetBoard(fGraphic->Board());
  // The visitor gets the address of the model's scheme, not a copy made here; the cast is needed
  // because it takes a non-const pointer.
  if (FViewer->Visitor()) FViewer->Visitor()->SetLayerColors(const_cast<TQelLayerColors*>(&fGraphic->ColorScheme()));
  ShowBoardSize();
  ShowUnit();
  ShowViewMode();
}

TfraMainGraphic::~TfraMainGraphic() {
  // The viewer looks at the model's board: it goes first, and the image calls it no more.
  fImg->onResize = nullptr;
  // The image is a child widget and outlives this destructor body. Its handlers capture this, so a
  // late event would otherwise reach members that are already gone.
  fImg->onMouseDown = fImg->onMouseMove = fImg->onMouseUp = nullptr;
  fImg->onMouseEnter = fImg->onMouseLeave = nullptr;
  FViewer.reset();
}

void TfraMainGraphic::showBoard(TQelBoard* board, bool keepZoom) {
  // Layers shown or hidden keep the view the user zoomed to. Anything that changes what is on
  // the board (a file added or replaced, routes added or deleted, a job's layer relinked) fits the
  // board anew, as does
  // another board handed to the viewer.
  keepZoom = keepZoom && board && board == FViewer->Board();
  if (!keepZoom) FViewer->SetBoard(board);
  // The image stays hidden until there is a board to show, and Clear hides it again.
  fImg->show();
  // The zoom fits the board first: a draw before it would be thrown away.
  if (!keepZoom) FViewer->Initialize(false);
  FViewer->DrawStepItem(true);
  FViewer->Refresh();
  repainted();
  if (GraphicMode() == gmFiducial) refreshFiducialBoxes(false);  // layers shown or hidden
}

// After a full redraw no preview counts as shown. The null point tells edtBarCodeChange that no
// mouse position is recorded, so it falls back to fLastMovePt.
void TfraMainGraphic::repainted() {
  fShown = Figure();
  FMouseMovePt = QPoint();
}

void TfraMainGraphic::Clear() {
  // The model goes first: writeSymbolBar copies the settings it holds after clearing, and
  // ShowBoardSize at the end reads its contour.
  fGraphic->Clear();
  writeSymbolBar();  // "Top" and "Legend top" again
  SetGraphicMode(gmNone);
  setSelectButton(smSelectChain);
  FMouseDownPt = FMouseMovePt = FMouseRubberPt = QPoint();
  fImg->hide();
  // Set before ShowBoardSize below, which writes the size in the viewer's current unit.
  FViewer->SetMM(true);
  pnlPos->clear();
  pnlUnit->setText(QStringLiteral("mm"));
  pnlView->setText(QStringLiteral("Normal view"));
  ShowBoardSize();
}

// Without a valid contour an empty box goes to the text function together with the flag. The view
// label is refreshed here as well, so code that turns or mirrors the view needs only this one
// call.
void TfraMainGraphic::ShowBoardSize() {
  const bool valid = fGraphic->ValidContour();
  const TQelBox b = valid ? fGraphic->BoardSize() : TQelBox();
  pnlBound->setText(BoardSizeText(valid, b.GetWidth(), b.GetHeight(), FViewer->MM()));
  ShowViewMode();
}

void TfraMainGraphic::ShowUnit() { pnlUnit->setText(FViewer->MM() ? QStringLiteral("mm") : QStringLiteral("inch")); }

void TfraMainGraphic::ShowViewMode() { pnlView->setText(FViewer->ViewMode()); }

// --- tool bars and menus ---------------------------------------------------------------------

namespace {

// Adds a group of controls to the bar and points row at its layout. Callers reuse one row
// variable, so a group's widgets must be added before the next call moves it on.
QWidget* container(QToolBar* bar, QHBoxLayout*& row) {
  auto* w = new QWidget(bar);
  row = new QHBoxLayout(w);
  row->setContentsMargins(2, 0, 2, 0);
  bar->addWidget(w);
  return w;
}

// Range and decimals are set before the value, because QDoubleSpinBox clamps and rounds what it is
// given.
QDoubleSpinBox* spin(QWidget* parent, double lo, double hi, double step, double value, int decimals) {
  auto* s = new QDoubleSpinBox(parent);
  s->setRange(lo, hi);
  s->setSingleStep(step);
  s->setDecimals(decimals);
  s->setValue(value);
  return s;
}

// clang-format off
const struct { const char* text; const char* hint; } kSymbolItems[] = {
    {" UL mark", "Place a UL mark on the board"},
    {" Lead-free symbol", "Place a Lead-free symbol on the board"},
    {" CE mark", "Place a CE mark on the board"},
    {" WEEE symbol", "Place a WEEE symbol on the board"},
    {" Recycle symbol", "Place a recycle symbol on the board"},
    {" ESD-sensitive symbol", "Place an ESD-sensitive symbol on the board"},
    {" RoHS mark", "Place a RoHS mark on the board"},
    {" Annotation field", "Place an annotation field on the board"},
    {" Code 128-B bar code", "Place a Code 128-B bar code on the board"},
    {" Datamatrix 2D bar code", "Place a Datamatrix 2D bar code on the board"},
    {" Text", "Place a text on the board"},
};
// clang-format on

}  // namespace

void TfraMainGraphic::buildToolbars() {
  barSelect = new QToolBar(QStringLiteral("Selection mode"), pnlToolbars);
  QAction** buttons[] = {&btnChain, &btnSelect, &btnAdd, &btnSubtract};
  const char* captions[] = {"Chain", "Select", "Add", "Subtract"};
  // The tag is both the place in the arrays and the number the model gets: 0 for Chain, 1 for
  // Select, 2 for Add and 3 for Subtract.
  for (int tag = 0; tag < 4; ++tag) {
    QAction* a = barSelect->addAction(QString::fromLatin1(captions[tag]));
    *buttons[tag] = a;
    a->setCheckable(true);
    a->setChecked(tag == 0);
    connect(a, &QAction::triggered, this, [this, tag] {
      guarded([&] { fGraphic->btnSelectClick(tag); });
      // Clicking a checkable action toggles it, so a second click on the pressed one would release
      // it. This presses it again and releases the others.
      setSelectButton(tag);
      helpChanged();
    });
  }
  connect(barSelect->addAction(QStringLiteral("Clear")), &QAction::triggered, this,
          [this] { guarded([&] { fGraphic->btnSelectClearClick(); }); });
  btnDraw = barSelect->addAction(QStringLiteral("Draw"));
  btnQuick = barSelect->addAction(QStringLiteral("Quick"));
  for (QAction* a : {btnDraw, btnQuick}) a->setCheckable(true);
  btnDraw->setToolTip(QStringLiteral("Draw: each drag adds a line to the selection"));
  btnQuick->setToolTip(
      QStringLiteral("Quick rectangle: the dragged rectangle itself becomes the selection"));
  // "Draw" and "Quick" are two tools of one group: at most one is down.
  connect(btnDraw, &QAction::toggled, this, [this](bool on) { if (on) btnQuick->setChecked(false); });
  // Only switching on acts on the other tool. Switching one off therefore leaves both up, and the
  // two handlers cannot call each other in a loop.
  connect(btnQuick, &QAction::toggled, this, [this](bool on) { if (on) btnDraw->setChecked(false); });
  chkEndpoints = new QCheckBox(QStringLiteral("Show endpoints"), barSelect);
  barSelect->addWidget(chkEndpoints);
  connect(chkEndpoints, &QCheckBox::toggled, this, [this](bool on) {
    // applyModeChange and the endpointsOff hook clear this box themselves and need no redraw from
    // here.
    if (fSettingUp) return;
    guarded([&] {
      if (on)
        fGraphic->ShowEndpoints();
      else
        fGraphic->HideEndpoints();
      fGraphic->Redraw();
    });
  });

  barFiducial = new QToolBar(QStringLiteral("Fiducial marks"), pnlToolbars);
  QHBoxLayout* row = nullptr;
  QWidget* cu = container(barFiducial, row);
  row->addWidget(new QLabel(QStringLiteral("Cu"), cu));
  spinCu = spin(cu, 1.0, 9.0, 0.5, 1.0, 1);
  rbCuRnd = new QRadioButton(QStringLiteral("Round"), cu);
  rbCuSq = new QRadioButton(QStringLiteral("Square"), cu);
  rbCuRnd->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{spinCu, rbCuRnd, rbCuSq}) row->addWidget(w);
  // Radio buttons exclude each other within one parent. A container of its own lets the SM shape
  // be chosen independently of the Cu shape.
  QWidget* sm = container(barFiducial, row);
  row->addWidget(new QLabel(QStringLiteral("SM"), sm));
  spinSm = spin(sm, 1.0, 5.0, 0.5, 2.0, 1);
  rbSmRnd = new QRadioButton(QStringLiteral("Round"), sm);
  rbSmSq = new QRadioButton(QStringLiteral("Square"), sm);
  rbSmRnd->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{spinSm, rbSmRnd, rbSmSq}) row->addWidget(w);
  QWidget* sides = container(barFiducial, row);
  chkFidTop = new QCheckBox(QStringLiteral("Top"), sides);
  chkFidBot = new QCheckBox(QStringLiteral("Bottom"), sides);
  chkFidPaste = new QCheckBox(QStringLiteral("Paste"), sides);
  chkFidTop->setChecked(true);
  btnFidPlace = new QPushButton(QStringLiteral("Place"), sides);
  for (QWidget* w : std::initializer_list<QWidget*>{chkFidTop, chkFidBot, chkFidPaste, btnFidPlace}) row->addWidget(w);
  // Not wrapped in guarded here, as the method does that itself.
  connect(btnFidPlace, &QPushButton::clicked, this, [this] { btnFidPlaceClick(); });

  barSymbol = new QToolBar(QStringLiteral("Symbol parameters"), pnlToolbars);
  cntSymbol = container(barSymbol, row);
  cmbSymbol = new QComboBox(cntSymbol);
  // The position in the list selects the mode in cmbSymbolChange, and applyModeChange addresses
  // items 8 to 10 by number, so the table order must be kept.
  for (const auto& item : kSymbolItems) {
    cmbSymbol->addItem(SymbolChooserIcon(cmbSymbol->count()), QString::fromLatin1(item.text));
    cmbSymbol->setItemData(cmbSymbol->count() - 1, QString::fromLatin1(item.hint), Qt::ToolTipRole);
  }
  // Nothing is chosen at first, which lets applyModeChange preset the item that fits the mode.
  cmbSymbol->setCurrentIndex(-1);
  row->addWidget(cmbSymbol);
  // activated fires only on a user's choice, also when the same item is picked again. The
  // setCurrentIndex calls in applyModeChange therefore do not start another mode change.
  connect(cmbSymbol, &QComboBox::activated, this, [this] { guarded([&] { cmbSymbolChange(); }); });

  cntSymSide = container(barSymbol, row);
  rbSideTop = new QRadioButton(QStringLiteral("Top"), cntSymSide);
  rbSideBot = new QRadioButton(QStringLiteral("Bottom"), cntSymSide);
  rbSideTop->setChecked(true);
  row->addWidget(rbSideTop);
  row->addWidget(rbSideBot);
  cntSymRot = container(barSymbol, row);
  cmbRotate = new QComboBox(cntSymRot);
  // readSymbolBar stores the index, not the text, so "180" becomes rotation 2.
  cmbRotate->addItems({QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")});
  cmbRotate->setCurrentIndex(0);
  row->addWidget(cmbRotate);
  cntSymOrient = container(barSymbol, row);
  rbHorz = new QRadioButton(QStringLiteral("Horz"), cntSymOrient);
  rbVert = new QRadioButton(QStringLiteral("Vert"), cntSymOrient);
  rbHorz->setChecked(true);
  row->addWidget(rbHorz);
  row->addWidget(rbVert);
  cntSymLayer = container(barSymbol, row);
  rbLegendTop = new QRadioButton(QStringLiteral("Legend top"), cntSymLayer);
  rbLegendBot = new QRadioButton(QStringLiteral("Legend bot"), cntSymLayer);
  rbSolMaskTop = new QRadioButton(QStringLiteral("SM top"), cntSymLayer);
  rbSolMaskBot = new QRadioButton(QStringLiteral("SM bot"), cntSymLayer);
  rbLegendTop->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{rbLegendTop, rbLegendBot, rbSolMaskTop, rbSolMaskBot}) row->addWidget(w);
  cntSymMethod = container(barSymbol, row);
  rbDrawn = new QRadioButton(QStringLiteral("As drawn"), cntSymMethod);
  rbMarkSize = new QRadioButton(QStringLiteral("Mark size"), cntSymMethod);
  rbDrawn->setChecked(true);
  btnAnnotFld = new QToolButton(cntSymMethod);
  btnAnnotFld->setText(QStringLiteral("..."));
  btnAnnotFld->setToolTip(QStringLiteral("Define the size of the annotation field\r\nbased on the size of a text or bar code"));
  // Matches "As drawn" being checked; the toggled handler of rbMarkSize enables the button later.
  btnAnnotFld->setEnabled(false);
  for (QWidget* w : std::initializer_list<QWidget*>{rbDrawn, rbMarkSize, btnAnnotFld}) row->addWidget(w);
  cntSymFont = container(barSymbol, row);
  row->addWidget(new QLabel(QStringLiteral("Height"), cntSymFont));
  edtText = spin(cntSymFont, 1.2, 5.0, 0.1, 1.2, 1);
  row->addWidget(edtText);
  cntSymText = container(barSymbol, row);
  row->addWidget(new QLabel(QStringLiteral("Text"), cntSymText));
  edtBarCode = new QLineEdit(cntSymText);
  edtBarCode->setMinimumWidth(160);
  row->addWidget(edtBarCode);
  btn609 = new QPushButton(QStringLiteral("J-STD-609A"), cntSymText);
  row->addWidget(btn609);
  btnClearSymbol = barSymbol->addAction(QStringLiteral("Clear"));
  btnClearSymbol->setToolTip(QStringLiteral("Delete object"));

  // The side and layer buttons: clicks go to the model, which may ask where the mark goes.
  const auto layerClick = [this](const std::function<void()>& f) {
    // Holds its own copy of f, since the returned handler outlives the layerClick call.
    return [this, f] {
      if (fSettingUp) return;
      guarded([&] {
        // The model must see the current widgets before f runs, and f may settle on another side
        // or layer, which is then written back.
        readSymbolBar();
        f();
        writeSymbolBar();
      });
    };
  };
  // The side buttons and the legend buttons call the same model method, told apart only by top or
  // bottom.
  connect(rbSideTop, &QRadioButton::clicked, this, layerClick([this] { fGraphic->rbLayerClick(true); }));
  connect(rbLegendTop, &QRadioButton::clicked, this, layerClick([this] { fGraphic->rbLayerClick(true); }));
  connect(rbSideBot, &QRadioButton::clicked, this, layerClick([this] { fGraphic->rbLayerClick(false); }));
  connect(rbLegendBot, &QRadioButton::clicked, this, layerClick([this] { fGraphic->rbLayerClick(false); }));
  connect(rbSolMaskTop, &QRadioButton::clicked, this, layerClick([this] { fGraphic->rbSMtopClick(); }));
  connect(rbSolMaskBot, &QRadioButton::clicked, this, layerClick([this] { fGraphic->rbSMBotClick(); }));
  connect(rbMarkSize, &QRadioButton::toggled, this, [this](bool on) { btnAnnotFld->setEnabled(on); });
  connect(btnAnnotFld, &QToolButton::clicked, this, [this] { guarded([&] { btnAnnotFldClick(); }); });
  connect(btn609, &QPushButton::clicked, this, [this] { guarded([&] { btn609Click(); }); });
  connect(btnClearSymbol, &QAction::triggered, this, [this] { guarded([&] { btnClearSymbolClick(); }); });
  // textChanged also fires when btn609Click fills in a text, so the preview follows that too.
  connect(edtBarCode, &QLineEdit::textChanged, this, [this] { guarded([&] { edtBarCodeChange(); }); });
}

void TfraMainGraphic::buildMenus() {
  popView = new QMenu(this);
  QAction* mirror = popView->addAction(QStringLiteral("Mirror view"));
  connect(mirror, &QAction::triggered, this, [this] { guarded([&] { mnuMirrorClick(); }); });
  QAction* ccw = popView->addAction(QStringLiteral("Rotate view 90° CCW"));
  ccw->setShortcut(QKeySequence(Qt::Key_R));
  connect(ccw, &QAction::triggered, this, [this] { guarded([&] { mnuRotateClick(false); }); });
  QAction* cw = popView->addAction(QStringLiteral("Rotate view 90° CW"));
  cw->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_R));
  connect(cw, &QAction::triggered, this, [this] { guarded([&] { mnuRotateClick(true); }); });
  popView->addSeparator();
  const struct { const char* text; uint16_t key; } outline[] = {
      {"Highlight min line", 'D'}, {"Highlight min ring", 'A'},
      {"Highlight min Cu to edge", 'N'}, {"Toggle outline mode", 'O'}};
  for (const auto& o : outline) {
    // Captured by value: the handler runs long after the local table is gone.
    const uint16_t key = o.key;
    connect(popView->addAction(QString::fromUtf8(o.text)), &QAction::triggered, this,
            [this, key] { guarded([&] { mnuOutlineClick(key); }); });
  }
  // The menus show their shortcuts; the keys themselves arrive through KeyDownEx.
  for (QAction* a : popView->actions()) a->setShortcutContext(Qt::WidgetShortcut);
  popUnit = new QMenu(this);
  QAction* unit = popUnit->addAction(QStringLiteral("Toggle unit"));
  unit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  unit->setShortcutContext(Qt::WidgetShortcut);
  connect(unit, &QAction::triggered, this, [this] { guarded([&] { mnuUnitClick(); }); });
}

bool TfraMainGraphic::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    // Acts on the press of any mouse button. The event is not consumed and goes on to the label.
    if (watched == pnlView) pnlViewClick();
    if (watched == pnlUnit) pnlUnitClick();
  }
  return QWidget::eventFilter(watched, event);
}

// Leaves just the action with this tag pressed; a tag outside 0 to 3 would release all four.
// setChecked does not emit triggered, so the model is not called again.
void TfraMainGraphic::setSelectButton(int tag) {
  const QAction* buttons[] = {btnChain, btnSelect, btnAdd, btnSubtract};
  for (int i = 0; i < 4; ++i) const_cast<QAction*>(buttons[i])->setChecked(i == tag);
}

void TfraMainGraphic::readSymbolBar() {
  // Must run before a model call that depends on the bar, since the model sees Symbols and not the
  // widgets.
  TSymbolBar& s = fGraphic->Symbols;
  s.SideBot = rbSideBot->isChecked();
  s.Layer = rbLegendTop->isChecked()    ? slbLegendTop
            : rbLegendBot->isChecked()  ? slbLegendBot
            : rbSolMaskTop->isChecked() ? slbMaskTop
            : rbSolMaskBot->isChecked() ? slbMaskBot
                                        : slbNone;
  // A combo box without a selection has index -1, which is taken as no rotation.
  s.Rotation = std::max(0, cmbRotate->currentIndex());
  s.Vert = rbVert->isChecked();
  s.MarkSize = rbMarkSize->isChecked();
  s.FontHeightMm = edtText->value();
  s.Text = edtBarCode->text();
  s.CuMm = spinCu->value();
  s.SmMm = spinSm->value();
  s.CuSquare = rbCuSq->isChecked();
  s.SmSquare = rbSmSq->isChecked();
  // A disabled box counts as off, even if it still carries a check mark.
  s.FidTop = chkFidTop->isEnabled() && chkFidTop->isChecked();
  s.FidBot = chkFidBot->isEnabled() && chkFidBot->isChecked();
  s.FidPaste = chkFidPaste->isEnabled() && chkFidPaste->isChecked();
}

// Only side and layer go back to the widgets; the other settings are written in one direction, by
// readSymbolBar.
void TfraMainGraphic::writeSymbolBar() {
  const TSymbolBar& s = fGraphic->Symbols;
  fSettingUp = true;
  (s.SideBot ? rbSideBot : rbSideTop)->setChecked(true);
  QRadioButton* layers[] = {rbLegendTop, rbLegendBot, rbSolMaskTop, rbSolMaskBot};
  for (int i = 0; i < 4; ++i) {
    // Qt does not let the checked button of an exclusive group be unchecked. Exclusivity is lifted
    // for the change, so that a Layer matching none of the four leaves them all clear.
    layers[i]->setAutoExclusive(false);
    layers[i]->setChecked(i == int(s.Layer));
    layers[i]->setAutoExclusive(true);
  }
  fSettingUp = false;
}

// --- graphic modes ---------------------------------------------------------------------------

void TfraMainGraphic::SetGraphicMode(TGraphicMode Value) {
  // Notes that a text mode was asked for. applyModeChange keeps the flag only if the model ended
  // up in gmPlaceUL instead, and then sets the chooser to item 0 to match.
  fFellBackToUL = Value >= gmPlaceBarCode && Value <= gmPlaceText;
  guarded([&] { fGraphic->SetGraphicMode(Value); });
  // Cleared so that a later mode change started by the model itself does not inherit it.
  fFellBackToUL = false;
}

void TfraMainGraphic::helpChanged() {
  if (OnParentMouseEnter) OnParentMouseEnter();
}

void TfraMainGraphic::refreshFiducialBoxes(bool checkPaste) {
  // Here a layer must exist in the step and be visible; the exists test further down ignores
  // visibility.
  const auto shown = [this](int32_t id) {
    const TQelLayerItem* l = fGraphic->Board()->Step()->Layers().GetFirstItemWithLayerID(id);
    return l && l->FLayerID.Visible;
  };
  const auto exists = [this](int32_t id) {
    return fGraphic->Board()->Step()->Layers().GetFirstItemWithLayerID(id) != nullptr;
  };
  // One side is checked, the top when it can be; "Paste" waits to be asked for, except on entering.
  chkFidTop->setEnabled(shown(1280));
  chkFidTop->setChecked(chkFidTop->isEnabled());
  chkFidBot->setEnabled(shown(1281));
  // With both sides visible, top is checked and bottom is only enabled. With just the bottom
  // visible, bottom is checked. showBoard calls this again in fiducial mode, so the check marks
  // follow the layers shown.
  chkFidBot->setChecked(chkFidBot->isEnabled() && !chkFidTop->isChecked());
  chkFidPaste->setEnabled(exists(775) || exists(1031));
  // checkPaste is true on entering the mode. A later refresh passes false and leaves the box
  // clear.
  chkFidPaste->setChecked(checkPaste && chkFidPaste->isEnabled());
}

// The frame's half of a mode change; the model has stored the mode and done its own part.
bool TfraMainGraphic::applyModeChange() {
  // The mode is read back from the model, which may have settled on another one than was asked
  // for.
  const TGraphicMode Value = fGraphic->GraphicMode();
  fFellBackToUL = fFellBackToUL && Value == gmPlaceUL;
  const TImportLayers& files = fGraphic->Files();
  TGraphicModeLayers layers;
  layers.MaskTop = files.LayerByID(768) != nullptr;
  layers.LegendTop = files.LayerByID(769) != nullptr;
  layers.MaskBot = files.LayerByID(1024) != nullptr;
  layers.LegendBot = files.LayerByID(1025) != nullptr;
  // The choice of bars and groups is worked out in one place, from the mode, the files present and
  // the selection mode; the setVisible calls below just carry it out.
  const TGraphicModeLayout layout = GraphicModeLayout(Value, layers, fGraphic->SelectMode());

  if (FViewer->Board() != fGraphic->Board())
    showBoard(fGraphic->Board(), false);  // a preview was shown
  erasePreview();  // the old mode's figure goes with it
  FMouseMovePt = FMouseRubberPt = fLastMovePt = QPoint();
  if (FViewer->Visitor()) FViewer->Visitor()->SetLayerColors(const_cast<TQelLayerColors*>(&fGraphic->ColorScheme()));
  if (Value == gmRouteSelect) fGraphic->GrayInactiveLayers();

  fSettingUp = true;
  chkEndpoints->setChecked(false);
  fSettingUp = false;
  auto* model = qobject_cast<QStandardItemModel*>(cmbSymbol->model());
  // Items 8 to 10 are the two bar codes and the text. They are greyed and struck out together when
  // the layout does not allow text.
  for (int i = 8; i <= 10 && model; ++i) {
    QStandardItem* item = model->item(i);
    item->setEnabled(layout.TextItemsEnabled);
    QFont f = item->font();
    f.setStrikeOut(!layout.TextItemsEnabled);
    item->setFont(f);
  }
  if (fFellBackToUL) cmbSymbol->setCurrentIndex(0);  // a text mode asked for without a legend
  barSelect->setVisible(layout.BarSelect);
  barFiducial->setVisible(layout.BarFiducial);
  barSymbol->setVisible(layout.BarSymbol);
  cntSymbol->setVisible(layout.CntSymbol);
  cntSymSide->setVisible(layout.CntSymSide);
  cntSymRot->setVisible(layout.CntSymRot);
  cntSymOrient->setVisible(layout.CntSymOrient);
  cntSymLayer->setVisible(layout.CntSymLayer);
  cntSymMethod->setVisible(layout.CntSymMethod);
  cntSymFont->setVisible(layout.CntSymFont);
  cntSymText->setVisible(layout.CntSymText);
  btn609->setVisible(layout.Btn609);
  // An item the user has already chosen is kept; only an empty chooser is preset.
  if (layout.CntSymbol && layout.ChooserItem >= 0 && cmbSymbol->currentIndex() < 0)
    cmbSymbol->setCurrentIndex(layout.ChooserItem);
  // Comes after the groups are shown or hidden, as the bar's size depends on them.
  TdmToolBar::barResize(*barSymbol);
  // The strip takes no room when none of the three bars is in use.
  pnlToolbars->setVisible(layout.BarSelect || layout.BarFiducial || layout.BarSymbol);

  // Marks are placed in an unturned, unmirrored view.
  if (FViewer->Board() && (FViewer->ViewMir() || FViewer->ViewRot() != 0)) {
    const bool mirrored = FViewer->ViewMir();
    if (mirrored) {
      FViewer->MirrorView(false);
      // Undoing the mirror is reported just as mnuMirrorClick reports setting it, so a listener
      // stays in step with the view.
      if (fGraphic->OnMirror) fGraphic->OnMirror(this);
    }
    // The rotation is read once, after the mirror has been undone, and the turns are counted down
    // from that. Drawing waits until the last turn.
    for (int i = QuarterTurnsToUndo(FViewer->ViewRot()); i > 0; --i) FViewer->RotateView(false, false);
    FViewer->DrawStepItem(true);
    FViewer->Refresh();
  }
  ShowBoardSize();

  switch (Value) {
    case gmNone: setSelectButton(0); break;
    case gmFiducial: refreshFiducialBoxes(true); break;
    case gmPlaceBV: {
      rbSideTop->setEnabled(true);
      rbSideBot->setEnabled(true);
      const bool top = fGraphic->Board()->Step()->Layers().GetFirstItemWithLayerID(769) != nullptr;
      const bool bot = fGraphic->Board()->Step()->Layers().GetFirstItemWithLayerID(1025) != nullptr;
      // With a notation layer present the side follows from what exists. The question is put only
      // when there is none, and only while it has not been asked yet.
      if (top || bot) {
        fSettingUp = true;
        (IdentifierBotOnEnter(rbSideBot->isChecked(), top, bot) ? rbSideBot : rbSideTop)->setChecked(true);
        fSettingUp = false;
      } else if (!fGraphic->MarkNoNotExistAsked()) {
        // Set before the message opens, so that whatever the answer, the question is not repeated
        // while the flag stands.
        fGraphic->SetMarkNoNotExistAsked(true);
        const int answer = ShowMsg(
            QStringLiteral("The product identifier (Product/Batch number and date code) is normally placed on a "
                           "notation layer. \r\nNo notation layer has been specified.\r\nDo you wish to place the "
                           "number on notation anyhow?"),
            MsgKind::Confirm,
            {QStringLiteral("&Yes\r\nPlace the product identifier in an empty notation layer. Both top and bottom "
                            "can be chosen."),
             QStringLiteral("&No\r\nThe manufacturer will choose an appropriate location.")});
        // Every answer but the first button, closing the message included, leaves the mode and
        // makes the change fail.
        if (answer != mrFirstCommand) {
          fGraphic->SetGraphicMode(gmNone);
          return false;
        }
      }
      break;
    }
    case gmPlaceUL: case gmPlacePB: case gmPlaceCE: case gmPlaceWEEE: case gmPlaceRecycle:
    case gmPlaceESD: case gmPlaceRoHS: case gmPlaceAnnot: {
      rbLegendTop->setEnabled(true);
      rbLegendBot->setEnabled(true);
      // A mask can be picked only if its file is present, whereas both legend buttons are always
      // offered.
      rbSolMaskTop->setEnabled(layers.MaskTop);
      rbSolMaskBot->setEnabled(layers.MaskBot);
      // The checks below look at Symbols, so it must first match the buttons.
      readSymbolBar();
      if (fGraphic->Symbols.Layer == slbLegendTop && !layers.LegendTop) {
        // Moving to "Legend bot" only shows the bottom side: no question while it is set.
        const bool held = fGraphic->MarkBotCreated();
        fGraphic->SetMarkBotCreated(true);
        fGraphic->rbLayerClick(false);
        // Put back so that a later click by the user on "Legend bot" can still bring up the
        // question.
        fGraphic->SetMarkBotCreated(held);
      }
      // Has the last word on the layer, given the files present; writeSymbolBar then shows the
      // result on the buttons.
      fGraphic->Symbols.Layer = SymLayerOnEnter(fGraphic->Symbols.Layer, layers);
      writeSymbolBar();
      break;
    }
    case gmPlaceBarCode: case gmPlaceDataMatrix: case gmPlaceText: {
      if (Value == gmPlaceText) FPrevText = edtBarCode->text().trimmed();
      QApplication::processEvents();
      const TSymSides sides = TextSidesOnEnter(rbSideBot->isChecked(), layers);
      // Without a usable side the change fails before any button is touched.
      if (!sides.Valid) return false;
      rbSideTop->setEnabled(sides.TopEnabled);
      rbSideBot->setEnabled(sides.BotEnabled);
      fSettingUp = true;
      (sides.BotChecked ? rbSideBot : rbSideTop)->setChecked(true);
      fSettingUp = false;
      // The field is hidden in modes without text entry, where focus would be of no use.
      if (edtBarCode->isVisible()) edtBarCode->setFocus();
      break;
    }
    default: break;
  }
  helpChanged();
  return true;
}

// --- menus and status texts ------------------------------------------------------------------

void TfraMainGraphic::mnuMirrorClick() {
  // Only outside the placing and selecting modes: applyModeChange straightens the view for them,
  // and turning it here would undo that.
  if (GraphicMode() != gmNone || !FViewer->Board()) return;
  FViewer->MirrorView(true);
  FViewer->DrawStepItem(true);
  FViewer->Refresh();
  ShowBoardSize();
  if (fGraphic->OnMirror) fGraphic->OnMirror(this);
}

// Follows the same rule as mnuMirrorClick, but fires no callback.
void TfraMainGraphic::mnuRotateClick(bool CW) {
  if (GraphicMode() != gmNone || !FViewer->Board()) return;
  FViewer->RotateView(true, CW);
  FViewer->DrawStepItem(true);
  FViewer->Refresh();
  ShowBoardSize();
}

void TfraMainGraphic::mnuOutlineClick(uint16_t Key) {
  // Passes the letter on as a key press, so the menu entry and the keyboard share the viewer's
  // handling.
  FViewer->KeyDown(Key, TShiftState{}, true);
  ShowBoardSize();
}

void TfraMainGraphic::mnuUnitClick() {
  // The unit changes first because the three texts below read it. The callback comes last, when
  // the frame already shows the new unit.
  FViewer->SetMM(!FViewer->MM());
  ShowUnit();
  ShowBoardSize();
  ShowPosition();
  if (fGraphic->OnChangeUnit) fGraphic->OnChangeUnit(this);
}

void TfraMainGraphic::pnlViewClick() {
  // The view menu is withheld in the same modes in which its mirror and rotate entries would do
  // nothing. The unit menu opens in any mode.
  if (GraphicMode() != gmNone) return;
  popView->popup(pnlView->mapToGlobal(QPoint(0, 0)));
}

void TfraMainGraphic::pnlUnitClick() { popUnit->popup(pnlUnit->mapToGlobal(QPoint(0, 0))); }

void TfraMainGraphic::ShowPosition() {
  if (fGraphic->DisableMeasure() || !FViewer->Board()) return;
  // Uses the viewer's last mouse position, so the text can be rewritten without a mouse move, for
  // instance after a unit change.
  const QPoint m = FViewer->MouseMovePos();
  pnlPos->setText(PositionText(FViewer->ScreenToStepCoordinates(m), FViewer->RelZeroPoint(), FViewer->MM()));
}

// --- symbol tool bar commands ----------------------------------------------------------------

void TfraMainGraphic::cmbSymbolChange() {
  // A size measured for an earlier mark must not carry over to the next one.
  fGraphic->SetMarkSize(TQelPoint(0, 0));
  const int i = cmbSymbol->currentIndex();
  // Item 0 gives gmPlaceUL and item 10 gives gmPlaceUL + 10, so the eleven modes must follow one
  // another in the order of kSymbolItems.
  if (i >= 0 && i <= 10) SetGraphicMode(TGraphicMode(gmPlaceUL + i));
}

void TfraMainGraphic::btn609Click() {
  QString matl;
  // Stands when no handler supplies the product's data; the material is then empty.
  int surface = 5;
  if (fGraphic->OnRequestProductInfo) {
    fGraphic->OnRequestProductInfo(matl, surface);
    // Keeps only the part after the last bar: "A|B|C" becomes "C".
    if (matl.contains(QLatin1Char('|'))) matl = matl.mid(matl.lastIndexOf(QLatin1Char('|')) + 1);
  }
  const QString text = TdlgIPC609::MakeString(matl, surface);
  // An empty result leaves the text field as it was.
  if (!text.isEmpty()) edtBarCode->setText(text);
}

void TfraMainGraphic::btnAnnotFldClick() { fGraphic->SetMarkSize(AskAnnotFieldSize()); }

void TfraMainGraphic::btnFidPlaceClick() {
  guarded([&] {
    // The size, shape and side boxes must be in Symbols before PlaceFiducial runs.
    readSymbolBar();
    if (GraphicMode() != gmFiducial) return;
    // The dialog starts with the board position of the image's top left corner.
    const TQelPoint at = TdlgCoord::Execute(FViewer->ScreenToStepCoordinates(QPoint(0, 0)),
                                            QStringLiteral("Fiducial mark"));
    // This point is the dialog's sign that no position was given, so nothing is placed.
    if (at == TQelPoint(INT32_MAX, INT32_MAX)) return;
    if (fGraphic->PlaceFiducial(at)) fGraphic->Redraw();
  });
}

void TfraMainGraphic::btnClearSymbolClick() {
  const TGraphicMode m = GraphicMode();
  // Symbols are removed in normal view and in the modes from gmFiducial to gmPlaceText; the
  // selection modes are left out. The redraw follows in every case.
  if (m == gmNone || (m >= gmFiducial && m <= gmPlaceText)) fGraphic->RemoveModeSymbols();
  fGraphic->Redraw();
}

void TfraMainGraphic::edtBarCodeChange() {
  // Only the text mode has an outline that depends on the field's content.
  if (GraphicMode() != gmPlaceText || fSettingUp) return;
  // After an empty text no point is recorded: the outline comes back where the mouse is.
  const QPoint at = FMouseMovePt != QPoint(0, 0) ? FMouseMovePt : fLastMovePt;
  // Two null points mean the mouse has not been over the image in this mode, so there is no place
  // to draw at.
  if (at != QPoint(0, 0)) DrawTextPreview(at.x(), at.y(), false);
}

void TfraMainGraphic::PadstackReport(const QRect& R) {
  const QString report = fGraphic->Board()->Step()->GetPadstackReport(rectToBox(R));
  bool isInt = false;
  // The report can be a bare number instead of text, which is answered with a request to select a
  // single hole. An empty report does not parse as a number and ends without any dialog.
  report.trimmed().toInt(&isInt);
  if (isInt) {
    ShowMsg(QStringLiteral("Please select only one drill hole"), MsgKind::Error);
    return;
  }
  if (!report.isEmpty()) ShowPadstackDialog(report);
}

#include "moc_fraMainGraphic.cpp"
