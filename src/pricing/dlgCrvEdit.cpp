/*
 * Lets the user edit the segments of one price curve in a modal dialog, beside a reference curve,
 * a chart and a grid of target points. Edits go to the copy fNewCurve; the caller's curve is
 * written once, after OK. A change by cell, menu command or default value alters fNewCurve and
 * then calls setModified, which refills the grid and redraws the chart. DrawChart ends in
 * drawTargets, so the targets are sorted and plotted again with each redraw. Code that fills the
 * grids has to block their signals or set fFilling, since the cellChanged slots would take its
 * writes for user input.
 */
#include "pricing/dlgCrvEdit.h"

#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "pricing/PriceEditorWidgets.h"
#include "pricing/trnPriceElements.h"
#include "pricing/trnPriceList.h"
#include "pricing/trnPriceRecords.h"
#include "widgets/OpenDocument.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Data rows the target grid starts with; ensureTargetRows adds more when a paste, a loaded curve
// or a click needs them.
constexpr int kTargetRows = 14;
// The segment series are created once and reused, so a curve with more segments than this shows
// only the first 16 of them as dashed lines.
constexpr int kSegmentSeries = 16;

// A row of the reference list: it owns the reference curve it shows.
class RefCurveItem final : public QTreeWidgetItem {
public:
  // The texts are read from fRef, since ref is empty after the move. The row frees its curve when
  // the tree deletes it.
  explicit RefCurveItem(std::unique_ptr<TRefCurve> ref) : fRef(std::move(ref)) {
    setText(0, fRef->List());
    setText(1, fRef->Section());
    setText(2, fRef->Style());
  }
  const TRefCurve& ref() const { return *fRef; }

private:
  std::unique_ptr<TRefCurve> fRef;
};

QString floatText(double v) {
  return FormatFloat(QStringLiteral("0.0####"), v, userFormat());
}

bool readInt(const QString& text, int32_t& v) {
  bool ok = false;
  // The whole text must be a decimal integer: " 12 " gives 12, while "12.5" and an empty text give
  // false and leave 0 in v.
  v = text.trimmed().toInt(&ok, 10);
  return ok;
}

// The integer nearest x, halves to even; false outside 32 bits.
bool roundToInt(double x, int32_t& v) {
  // Tested before the cast, because converting a double outside the range of int32_t is undefined.
  // The test is symmetric, so -2147483648 is refused as well.
  if (!std::isfinite(x) || std::fabs(x) > 2147483647.0) return false;
  v = static_cast<int32_t>(Round(x));
  return true;
}

}  // namespace

// --- TRefCurve
// -------------------------------------------------------------------------------------

TRefCurve::TRefCurve(int32_t AListNo,
                     const QString& AListName,
                     const QString& ASection,
                     const TtrnPriceCurve& APrice,
                     const QString& Prefix)
    : fApplyID(APrice.FApplyID),
      fApplyMode(APrice.FApplyMode),
      fCurve(APrice.FCurve),
      fListName(AListName),
      fListNo(AListNo),
      fMethod(APrice.FMethod),
      fMode(APrice.FMode),
      fMultID(APrice.FMultID),
      fParamID(APrice.FParamID),
      fSection(ASection),
      fStyle(Prefix + APrice.Style()) {}

QString TRefCurve::List() const {
  return QString::number(fListNo) + QStringLiteral(": ") + fListName;
}

// --- the dialog
// ------------------------------------------------------------------------------------

bool TdlgCrvEdit::Execute(TtrnPriceCurve& crv) {
  // The dialog keeps a pointer to crv, so crv has to stay alive until exec returns. Only FCurve is
  // written back, and only after OK; Cancel leaves crv untouched.
  TdlgCrvEdit dlg(QApplication::activeWindow());
  dlg.SetPriceElement(&crv);
  // Maximised; the screen's size too, for desktops without a window manager to maximise it.
  if (const QScreen* screen = dlg.screen()) dlg.setGeometry(screen->availableGeometry());
  dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
  if (dlg.exec() != QDialog::Accepted) return false;
  crv.FCurve = dlg.fNewCurve;
  return true;
}

TdlgCrvEdit::TdlgCrvEdit(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Tarnis Price Curve Editor"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
  // The controls come first: buildMenus connects to both grids and ends by updating the menus,
  // which reads the grids and the "Modified" label.
  buildControls();
  buildMenus();
  resize(1300, 850);
}

TdlgCrvEdit::~TdlgCrvEdit() = default;

void TdlgCrvEdit::buildControls() {
  auto* main = new QVBoxLayout(this);

  // Top: the reference list with its filters, the new and reference curves, the element's settings.
  auto* top = new QHBoxLayout();
  main->addLayout(top, 2);

  pnlReference = new QWidget(this);
  auto* refLayout = new QHBoxLayout(pnlReference);
  refLayout->setContentsMargins(0, 0, 0, 0);
  eltCurves = new QTreeWidget(pnlReference);
  eltCurves->setColumnCount(3);
  eltCurves->setHeaderLabels(
      {QStringLiteral("Price list"), QStringLiteral("Section"), QStringLiteral("Style")});
  eltCurves->setRootIsDecorated(false);
  eltCurves->setUniformRowHeights(true);
  eltCurves->setColumnWidth(0, 130);
  eltCurves->setColumnWidth(1, 100);
  eltCurves->setMinimumWidth(330);
  refLayout->addWidget(eltCurves, 1);
  auto* filters = new QVBoxLayout();
  refLayout->addLayout(filters);
  filters->addWidget(new QLabel(QStringLiteral("Filter by:"), pnlReference));
  // setChecked runs before connect, so ticking the box here does not call ApplyFilter while the
  // dialog is half built.
  const auto filterBox = [&](QCheckBox*& box, const char* caption) {
    box = new QCheckBox(QString::fromUtf8(caption), pnlReference);
    box->setChecked(true);
    filters->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this] { ApplyFilter(); });
  };
  filterBox(chkParameter, "Parameter");
  filterBox(chkMode, "Mode");
  filterBox(chkApplyMode, "Apply mode");
  filterBox(chkApplyParam, "Apply param");
  filterBox(chkMultiply, "Multiply");
  filterBox(chkMethod, "Method");
  filters->addSpacing(8);
  filters->addWidget(new QLabel(QStringLiteral("Reference\ncurve from:"), pnlReference));
  rbOrigCurve = new QRadioButton(QStringLiteral("Orig. curve"), pnlReference);
  rbOrigCurve->setChecked(true);
  rbCurveList = new QRadioButton(QStringLiteral("Curve list"), pnlReference);
  filters->addWidget(rbOrigCurve);
  filters->addWidget(rbCurveList);
  filters->addStretch();
  top->addWidget(pnlReference, 3);
  // Selecting either radio button toggles this one, so a single connection serves both.
  connect(rbOrigCurve, &QRadioButton::toggled, this, [this] { chooseReference(); });
  // Picking a row also switches the reference to "Curve list". The direct call to chooseReference
  // is needed because moving from one row to another toggles no radio button once "Curve list" is
  // on. A null item, as when the current row is cleared, changes nothing.
  connect(eltCurves, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    const bool blocked = rbCurveList->blockSignals(true);
    rbCurveList->setChecked(true);
    rbOrigCurve->setChecked(false);
    rbCurveList->blockSignals(blocked);
    chooseReference();
  });

  const auto segmentGrid = [this](QWidget* parent) {
    auto* grid = new QTableWidget(parent);
    setupHeaderGrid(*grid, kSegmentCaptions, 0);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    return grid;
  };
  auto* newBox = new QGroupBox(QStringLiteral("New curve"), this);
  auto* newLayout = new QVBoxLayout(newBox);
  lblModified = new QLabel(QStringLiteral("Modified"), newBox);
  lblModified->setStyleSheet(warningStyleSheet(palette(), QStringLiteral("font-weight: bold;")));
  lblModified->hide();
  newLayout->addWidget(lblModified);
  grdNew = segmentGrid(newBox);
  auto* delegate = new GridCellDelegate(grdNew);
  // Column 0 gets no editor kind, since the fill makes the row number read-only. The drop-down
  // texts have to match those that fillSegmentGrid writes and segmentCellChanged compares.
  delegate->setColumn(1, GridCellDelegate::Choice,
                      {QStringLiteral("Linear"), QStringLiteral("Exponential")});
  for (int c = 2; c <= 4; ++c) delegate->setColumn(c, GridCellDelegate::Float);
  grdNew->setItemDelegate(delegate);
  grdNew->setContextMenuPolicy(Qt::CustomContextMenu);
  newLayout->addWidget(grdNew, 1);
  auto* defNew = new QFormLayout();
  edtDefNew = new QLineEdit(newBox);
  auto* defNewLabel = new QLabel(QStringLiteral("Default value"), newBox);
  defNewLabel->setBuddy(edtDefNew);
  defNew->addRow(defNewLabel, edtDefNew);
  newLayout->addLayout(defNew);
  top->addWidget(newBox, 4);
  connect(grdNew, &QTableWidget::cellChanged, this, &TdlgCrvEdit::segmentCellChanged);
  // textEdited reports typing but not setText, so refilling the field does not come back here.
  connect(edtDefNew, &QLineEdit::textEdited, this, [this] { defaultValueEdited(); });

  auto* refBox = new QGroupBox(QStringLiteral("Reference curve"), this);
  auto* refBoxLayout = new QVBoxLayout(refBox);
  grdRef = segmentGrid(refBox);
  grdRef->setEditTriggers(QAbstractItemView::NoEditTriggers);
  refBoxLayout->addWidget(grdRef, 1);
  auto* defRef = new QFormLayout();
  edtDefRef = new QLineEdit(refBox);
  edtDefRef->setReadOnly(true);
  defRef->addRow(new QLabel(QStringLiteral("Default value"), refBox), edtDefRef);
  refBoxLayout->addLayout(defRef);
  top->addWidget(refBox, 4);

  auto* origBox = new QGroupBox(QStringLiteral("Original curve"), this);
  auto* origLayout = new QFormLayout(origBox);
  origLayout->setRowWrapPolicy(QFormLayout::WrapAllRows);
  const auto readOnly = [&](QLineEdit*& edit, const char* caption) {
    edit = new QLineEdit(origBox);
    edit->setReadOnly(true);
    origLayout->addRow(QString::fromUtf8(caption), edit);
  };
  readOnly(edtConstraintParam, "Constraint parameter");
  readOnly(edtConstraintMode, "Constraint mode");
  readOnly(edtApplyParam, "Apply parameter");
  readOnly(edtApplyMode, "Apply mode");
  readOnly(edtMethod, "Calculation method");
  readOnly(edtMultiply, "Multiply parameter");
  top->addWidget(origBox, 2);

  // Lower: the chart and the targets.
  auto* lower = new QHBoxLayout();
  main->addLayout(lower, 3);
  cht = new PriceChartView(this);
  auto* chart = new QChart();
  cht->setChart(chart);
  chart->legend()->setAlignment(Qt::AlignRight);
  auto* axisX = new QValueAxis(chart);
  auto* axisY = new QValueAxis(chart);
  axisX->setLabelFormat(QStringLiteral("%g"));
  axisY->setLabelFormat(QStringLiteral("%g"));
  chart->addAxis(axisX, Qt::AlignBottom);
  chart->addAxis(axisY, Qt::AlignLeft);
  const auto addSeries = [&](QXYSeries* s, const QString& name) {
    s->setName(name);
    // The series must be in the chart, as the axes already are, before attachAxis can link them.
    chart->addSeries(s);
    s->attachAxis(axisX);
    s->attachAxis(axisY);
  };
  // All series exist from the start, and DrawChart merely replaces their points and shows or hides
  // them. The hue starts at 200 and moves round the colour circle: series 0 gets 200 and series 8
  // gets (180 + 200) % 360 = 20.
  for (int i = 0; i < kSegmentSeries; ++i) {
    serSegments[i] = new QLineSeries(chart);
    QPen pen(QColor::fromHsv((i * 360 / kSegmentSeries + 200) % 360, 140, 200));
    pen.setStyle(Qt::DashLine);
    serSegments[i]->setPen(pen);
    addSeries(serSegments[i], QStringLiteral("Segment %1").arg(i + 1));
  }
  serRef = new QLineSeries(chart);
  serRef->setPen(QPen(QColor(0x2e, 0x86, 0xc1), 2));
  addSeries(serRef, QStringLiteral("Reference curve"));
  serNew = new QLineSeries(chart);
  serNew->setPen(QPen(QColor(0xc0, 0x39, 0x2b), 2));
  addSeries(serNew, QStringLiteral("New curve"));
  serTargets = new QScatterSeries(chart);
  serTargets->setMarkerShape(QScatterSeries::MarkerShapeStar);
  serTargets->setMarkerSize(14);
  serTargets->setColor(QColor(0x1e, 0x84, 0x49));
  addSeries(serTargets, QStringLiteral("Target points"));
  for (QLegendMarker* marker : chart->legend()->markers(serTargets)) marker->setVisible(false);
  lower->addWidget(cht, 1);
  connect(cht, &PriceChartView::clicked, this, &TdlgCrvEdit::ChartClicked);

  auto* right = new QVBoxLayout();
  lower->addLayout(right);
  auto* targetsBox = new QGroupBox(QStringLiteral("Target points"), this);
  auto* targetsLayout = new QVBoxLayout(targetsBox);
  grdTargets = new QTableWidget(targetsBox);
  setupHeaderGrid(*grdTargets, {QStringLiteral("X"), QStringLiteral("Y")}, kTargetRows);
  auto* targetDelegate = new GridCellDelegate(grdTargets);
  targetDelegate->setColumn(0, GridCellDelegate::Integer);
  targetDelegate->setColumn(1, GridCellDelegate::Float);
  grdTargets->setItemDelegate(targetDelegate);
  grdTargets->setEditTriggers(QAbstractItemView::AllEditTriggers);
  grdTargets->setSelectionMode(QAbstractItemView::SingleSelection);
  grdTargets->setContextMenuPolicy(Qt::CustomContextMenu);
  grdTargets->setMinimumWidth(220);
  targetsLayout->addWidget(grdTargets);
  right->addWidget(targetsBox, 1);
  // The sort triggered here writes cells again, but it blocks the grid's signals while it does so,
  // which prevents an endless loop.
  connect(grdTargets, &QTableWidget::cellChanged, this, [this] {
    if (!fFilling) drawTargets();
  });
  auto* mouseBox = new QGroupBox(QStringLiteral("Mouse action"), this);
  auto* mouseLayout = new QVBoxLayout(mouseBox);
  rbPanZoom = new QRadioButton(QStringLiteral("Pan and zoom"), mouseBox);
  rbPanZoom->setChecked(true);
  rbPlaceTarget = new QRadioButton(QStringLiteral("Ctrl+click to place target"), mouseBox);
  mouseLayout->addWidget(rbPanZoom);
  mouseLayout->addWidget(rbPlaceTarget);
  right->addWidget(mouseBox);
  connect(rbPanZoom, &QRadioButton::toggled, this, [this](bool on) { cht->panZoom = on; });

  // Bottom bar: "Show segments" sits centred between "Min X" and "Max X".
  fBottomBar = new QWidget(this);
  auto* bar = new QHBoxLayout(fBottomBar);
  bar->setContentsMargins(0, 0, 0, 0);
  // The value is set before the signal is connected. DrawChart reads both spin boxes and the "Show
  // segments" box, and these do not all exist yet when the first spin box is made.
  const auto spin = [&](QSpinBox*& box, const char* caption, int value) {
    box = new QSpinBox(fBottomBar);
    box->setRange(0, 100000);
    box->setValue(value);
    auto* label = new QLabel(QString::fromUtf8(caption), fBottomBar);
    label->setBuddy(box);
    bar->addWidget(label);
    bar->addWidget(box);
    connect(box, &QSpinBox::valueChanged, this, [this] { DrawChart(); });
  };
  spin(spinMin, "Min X", 0);
  bar->addStretch(1);
  chkShowSegments = new QCheckBox(QStringLiteral("Show segments"), fBottomBar);
  bar->addWidget(chkShowSegments);
  bar->addStretch(1);
  spin(spinMax, "Max X", 1000);
  connect(chkShowSegments, &QCheckBox::toggled, this, [this] { DrawChart(); });
  bar->addSpacing(40);
  btnOK = new QPushButton(QStringLiteral("OK"), fBottomBar);
  // Stays off until setModified runs, so an unchanged curve cannot be confirmed.
  btnOK->setEnabled(false);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), fBottomBar);
  btnManual = new QPushButton(QStringLiteral("User Manual"), fBottomBar);
  btnManual->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  bar->addWidget(btnOK);
  bar->addWidget(btnCancel);
  bar->addWidget(btnManual);
  main->addWidget(fBottomBar);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnManual, &QPushButton::clicked, this,
          [this] { runCommand([this] { OpenUserManual(); }); });
}

void TdlgCrvEdit::buildMenus() {
  // Each command goes through runCommand, so an Exception it raises ends in a message and does not
  // travel through Qt's event loop.
  popSeg = new QMenu(this);
  actRestore = popSeg->addAction(QStringLiteral("&Restore original curve"), this,
                                 [this] { runCommand([this] { RestoreOriginalCurve(); }); });
  actCopyRef = popSeg->addAction(QStringLiteral("&Copy reference curve"), this,
                                 [this] { runCommand([this] { CopyReferenceCurve(); }); });
  actAddSegment = popSeg->addAction(QStringLiteral("&Add segment..."), this,
                                    [this] { runCommand([this] { AddSegment(); }); });
  actDeleteSegment = popSeg->addAction(QStringLiteral("&Delete segment"), this,
                                       [this] { runCommand([this] { DeleteSegment(); }); });
  // The enabled state is worked out as the menu opens, because the current row can change without
  // any call to the update method.
  connect(popSeg, &QMenu::aboutToShow, this, &TdlgCrvEdit::updateSegmentMenu);
  connect(grdNew, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popSeg->popup(grdNew->viewport()->mapToGlobal(pos)); });

  popTarget = new QMenu(this);
  actPaste = popTarget->addAction(QStringLiteral("P&aste"), this,
                                  [this] { runCommand([this] { PasteTargets(); }); });
  popTarget->addSeparator();
  actLoadRef = popTarget->addAction(QStringLiteral("Load from &Reference curve"), this,
                                    [this] { runCommand([this] { LoadTargetsFromCurve(true); }); });
  actLoadNew = popTarget->addAction(QStringLiteral("Load from &New curve"), this, [this] {
    runCommand([this] { LoadTargetsFromCurve(false); });
  });
  popTarget->addSeparator();
  actInsertRow = popTarget->addAction(QStringLiteral("&Insert row"), this,
                                      [this] { runCommand([this] { InsertTargetRow(); }); });
  actDeleteRow = popTarget->addAction(QStringLiteral("&Delete row"), this,
                                      [this] { runCommand([this] { DeleteTargetRow(); }); });
  actClearAll = popTarget->addAction(QStringLiteral("&Clear all"), this,
                                     [this] { runCommand([this] { ClearTargets(); }); });
  popTarget->addSeparator();
  actStairstep = popTarget->addAction(QStringLiteral("Add segment(s): &Stairstep"), this,
                                      [this] { runCommand([this] { AddFromTargets(0); }); });
  actP2P = popTarget->addAction(QStringLiteral("Add segment(s): &Point to point"), this,
                                [this] { runCommand([this] { AddFromTargets(1); }); });
  actLinFit = popTarget->addAction(QStringLiteral("Add segment: &Linear best fit"), this,
                                   [this] { runCommand([this] { AddFromTargets(2); }); });
  actExpFit = popTarget->addAction(QStringLiteral("Add segment: &Exponential best fit"), this,
                                   [this] { runCommand([this] { AddFromTargets(3); }); });
  connect(popTarget, &QMenu::aboutToShow, this, &TdlgCrvEdit::updateTargetMenu);
  connect(grdTargets, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // A right click acts on the row under the mouse.
    const int row = grdTargets->rowAt(pos.y());
    // When the menu key opens the menu, no mouse button is down and the current cell stays.
    // currentColumn is -1 without a current cell, hence the max.
    if (row >= 0 && QApplication::mouseButtons() != Qt::NoButton)
      grdTargets->setCurrentCell(row, std::max(0, grdTargets->currentColumn()));
    popTarget->popup(grdTargets->viewport()->mapToGlobal(pos));
  });
  updateSegmentMenu();
  updateTargetMenu();
}

void TdlgCrvEdit::updateSegmentMenu() {
  const int row = grdNew->currentRow();
  // The label doubles as the modified flag. isVisibleTo ignores whether the dialog itself is on
  // screen, so the answer also holds before it is shown.
  actRestore->setEnabled(lblModified->isVisibleTo(this));
  // Row 0 holds the captions and -1 means no current cell; neither has a segment to delete.
  actDeleteSegment->setEnabled(row >= 1 && row <= fNewCurve.Count());
}

void TdlgCrvEdit::updateTargetMenu() {
  const bool dataRow = grdTargets->currentRow() >= 1;
  actInsertRow->setEnabled(dataRow);
  actDeleteRow->setEnabled(dataRow);
}

void TdlgCrvEdit::SetPriceElement(TtrnPriceCurve* crv) {
  fPriceElement = crv;
  clearModified();
  edtConstraintParam->setText(crv->GetParamName(0));
  edtConstraintMode->setText(crv->GetModeName());
  edtApplyParam->setText(crv->GetParamName(1));
  edtApplyMode->setText(crv->ApplyModeName());
  edtMethod->setText(crv->MethodStr());
  edtMultiply->setText(crv->GetParamName(2));
  for (QLineEdit* e :
       {edtConstraintParam, edtConstraintMode, edtApplyParam, edtApplyMode, edtMethod, edtMultiply})
    e->setCursorPosition(0);
  // Reference and new curve both start as copies of the original, which stays in the element and
  // is what RestoreOriginalCurve and "Orig. curve" go back to.
  fRefCurve = crv->FCurve;
  fNewCurve = crv->FCurve;
  fillSegmentGrid(*grdRef, *edtDefRef, fRefCurve);
  fillSegmentGrid(*grdNew, *edtDefNew, fNewCurve);
  // Blocked so that the chart is drawn once, by the call below, and not also by the spin box. The
  // clamp matches the box's own range.
  const bool blocked = spinMax->blockSignals(true);
  spinMax->setValue(std::clamp(fNewCurve.MaxXForDrawing(), 0, 100000));
  spinMax->blockSignals(blocked);
  DrawChart();
  updateSegmentMenu();
}

bool TdlgCrvEdit::IsModified() const {
  return lblModified->isVisibleTo(this);
}

// Callers change fNewCurve first. The grid is then filled from the curve and not the other way
// round, so it shows what the curve holds after the edit.
void TdlgCrvEdit::setModified() {
  lblModified->show();
  btnOK->setEnabled(true);
  fillSegmentGrid(*grdNew, *edtDefNew, fNewCurve);
  DrawChart();
  updateSegmentMenu();
}

void TdlgCrvEdit::clearModified() {
  lblModified->hide();
  btnOK->setEnabled(false);
  updateSegmentMenu();
}

// Hides the free function of the same name, hence the "::" below. Only the new curve's grid is
// made editable.
void TdlgCrvEdit::fillSegmentGrid(QTableWidget& grid,
                                  QLineEdit& def,
                                  const TtrnPriceSegments& crv) {
  fFilling = true;
  ::fillSegmentGrid(grid, crv, &grid == grdNew);
  // The field being typed in keeps the user's text.
  if (!(&def == edtDefNew && fTypingDefault)) def.setText(gridFloatText(crv.FDefVal));
  fFilling = false;
}

void TdlgCrvEdit::segmentCellChanged(int row, int column) {
  // The caption row, rows beyond the curve and rows without a number belong to no segment.
  if (fFilling || row < 1 || row > fNewCurve.Count() || gridCell(*grdNew, row, 0).isEmpty()) return;
  // Works on a copy, so a text that is refused leaves the curve as it was.
  TtrnPriceSegment seg = fNewCurve.FSegments[static_cast<size_t>(row - 1)];
  const QString text = gridCell(*grdNew, row, column);
  double v = 0;
  switch (column) {
    case 1:
      // Any text other than "Linear", in whatever case, makes the segment exponential.
      seg.FLinear = text.trimmed().compare(QStringLiteral("Linear"), Qt::CaseInsensitive) == 0;
      break;
    case 2:
    case 3:
    case 4:
      // The limit guards the cast to float: "1e39" is a finite double but exceeds float's largest
      // value of about 3.4e38.
      if (!readUserFloat(text, v) || std::fabs(v) > std::numeric_limits<float>::max()) {
        fillSegmentGrid(*grdNew, *edtDefNew,
                        fNewCurve);  // no number: the cell shows the segment again
        return;
      }
      (column == 2   ? seg.FSlope
       : column == 3 ? seg.FIntercept
                     : seg.FBrkPnt) = static_cast<float>(v);
      break;
    default:
      return;
  }
  fNewCurve.SetSegment(row - 1, seg);
  setModified();
}

void TdlgCrvEdit::defaultValueEdited() {
  double v = 0;
  // Unfinished text such as "-" leaves the last good value in the curve and stays in the field.
  if (!readUserFloat(edtDefNew->text(), v) || std::fabs(v) > std::numeric_limits<float>::max())
    return;
  fNewCurve.FDefVal = static_cast<float>(v);
  // Makes the refill in setModified skip this field. Otherwise a typed "1" would at once be
  // replaced by the number with five decimals, under the user's cursor.
  fTypingDefault = true;
  setModified();
  fTypingDefault = false;
}

// --- commands of the segment grid
// -----------------------------------------------------------------

void TdlgCrvEdit::RestoreOriginalCurve() {
  if (!fPriceElement) return;
  // The element still has its first curve, because Execute writes to it after the dialog closes.
  // clearModified, not setModified, follows: the curve equals the original again and OK goes off.
  fNewCurve = fPriceElement->FCurve;
  fillSegmentGrid(*grdNew, *edtDefNew, fNewCurve);
  edtDefNew->setText(gridFloatText(fNewCurve.FDefVal));
  clearModified();
  DrawChart();
}

void TdlgCrvEdit::CopyReferenceCurve() {
  fNewCurve = fRefCurve;
  edtDefNew->setText(gridFloatText(fNewCurve.FDefVal));
  setModified();
}

void TdlgCrvEdit::AddSegment() {
  const int row = grdNew->currentRow();
  const int count = fNewCurve.Count();
  // Example with break points 100, 300 and 1000: no row or the caption row proposes 50, half the
  // first; row 1 proposes 200, midway to the next; row 3, the last, proposes the end of the
  // drawing range.
  double proposal = 0;
  // An empty curve has no first break point to halve: it proposes the end of its drawing range.
  if (row <= 0 && count > 0)
    proposal = fNewCurve.FSegments[0].FBrkPnt / 2.0;
  else if (row >= 1 && row < count)
    proposal = (static_cast<double>(fNewCurve.FSegments[static_cast<size_t>(row - 1)].FBrkPnt) +
                fNewCurve.FSegments[static_cast<size_t>(row)].FBrkPnt) /
               2.0;
  else
    proposal = fNewCurve.MaxXForDrawing();
  const QString proposed = FormatFloat(QStringLiteral("0.0####"), proposal, userFormat());
  TextRequest request;
  request.caption = QStringLiteral("Add segment to curve");
  request.prompt = QStringLiteral("Break point of new segment");
  request.value = proposed;
  request.validator = [](const QString& text, QString&) {
    double v = 0;
    return readUserFloat(text, v);
  };
  QString answer;
  if (!InputQuery(request, answer)) return;
  double brk = 0;
  // The validator lets through a finite number too large for float, such as "1e39"; the proposal
  // is used in its place.
  if (!readUserFloat(answer, brk) || std::fabs(brk) > std::numeric_limits<float>::max())
    brk = proposal;
  // The new segment starts linear with zeros; slope and intercept are then typed into the grid.
  fNewCurve.Add(TtrnPriceSegment(0.0f, 0.0f, static_cast<float>(brk), true));
  setModified();
}

void TdlgCrvEdit::DeleteSegment() {
  const int row = grdNew->currentRow();
  if (row < 1 || row > fNewCurve.Count()) return;
  if (!AskYesNo(QStringLiteral("Are you sure you wish to delete the segment with break pt = ") +
                gridCell(*grdNew, row, 4) + QStringLiteral("?")))
    return;
  fNewCurve.Remove(row - 1);
  setModified();
}

// --- targets
// ---------------------------------------------------------------------------------------

void TdlgCrvEdit::ensureTargetRows(int dataRows) {
  const int old = grdTargets->rowCount();
  // Grows, never shrinks. dataRows leaves out the caption row: asking for 16 on a grid of 15 rows
  // sets 17 and gives rows 15 and 16 empty cells.
  if (dataRows + 1 <= old) return;
  const bool blocked = grdTargets->blockSignals(true);
  grdTargets->setRowCount(dataRows + 1);
  for (int r = old; r <= dataRows; ++r) resetGridRow(*grdTargets, r, true);
  grdTargets->blockSignals(blocked);
}

void TdlgCrvEdit::sortTargets() {
  struct Row {
    int rank;  // 0 an X that converts, 1 one that does not, 2 an empty X
    int32_t x;
    QString xText, yText;
  };
  std::vector<Row> rows;
  for (int r = 1; r < grdTargets->rowCount(); ++r) {
    // Starts as an empty row of rank 2. A row with only a Y, or with an X that is no integer, gets
    // rank 1 and stays above the blank ones.
    Row row{2, 0, gridCell(*grdTargets, r, 0), gridCell(*grdTargets, r, 1)};
    if (!row.xText.trimmed().isEmpty())
      row.rank = readInt(row.xText, row.x) ? 0 : 1;
    else if (!row.yText.trimmed().isEmpty())
      row.rank = 1;
    rows.push_back(row);
  }
  // X texts "30", "abc", blank and "10" come out as 10, 30, abc, blank. A stable sort keeps rows
  // with equal X, and those of rank 1, in the order the user gave them. CollectTargets depends on
  // the usable rows being on top.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.rank == 0 && a.x < b.x;
  });
  const bool blocked = grdTargets->blockSignals(true);
  for (size_t i = 0; i < rows.size(); ++i) {
    setGridCell(*grdTargets, static_cast<int>(i) + 1, 0, rows[i].xText);
    setGridCell(*grdTargets, static_cast<int>(i) + 1, 1, rows[i].yText);
  }
  grdTargets->blockSignals(blocked);
}

void TdlgCrvEdit::drawTargets() {
  // A paste calls this itself once its cells have been checked.
  if (fPasting) return;
  sortTargets();
  QList<QPointF> points;
  for (int r = 1; r < grdTargets->rowCount(); ++r) {
    int32_t x = 0;
    double y = 0;
    // Rows that are incomplete stay in the grid but are not plotted.
    if (readInt(gridCell(*grdTargets, r, 0), x) && readUserFloat(gridCell(*grdTargets, r, 1), y))
      points.append(QPointF(x, y));
  }
  serTargets->replace(points);
  serTargets->setVisible(!points.isEmpty());
  // Showing a series shows its legend entry again: the targets stay out of the legend.
  for (QLegendMarker* marker : cht->chart()->legend()->markers(serTargets))
    marker->setVisible(false);
}

TtrnPriceTargets TdlgCrvEdit::CollectTargets() const {
  TtrnPriceTargets targets;
  for (int r = 1; r < grdTargets->rowCount(); ++r) {
    int32_t x = 0;
    double y = 0;
    // Ends at the first row that lacks a number in X or Y, which after sorting is normally the
    // first blank one; the rows below it are not used.
    if (!readInt(gridCell(*grdTargets, r, 0), x) || !readUserFloat(gridCell(*grdTargets, r, 1), y))
      break;
    targets.push_back(TtrnPriceTarget::Create(x, static_cast<float>(y)));
  }
  return targets;
}

void TdlgCrvEdit::PasteTargets() {
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty()) return;
  fPasting = true;
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  // Text copied from a spreadsheet usually ends with a line break, which split turns into an empty
  // last line.
  if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
  // Pasting starts at the current cell; the caption row or no current cell counts as row 1, and no
  // current column as X.
  const int startRow = std::max(1, grdTargets->currentRow());
  const int startColumn = std::clamp(grdTargets->currentColumn(), 0, 1);
  // The grid grows to take every pasted line.
  ensureTargetRows(startRow + static_cast<int>(lines.size()) - 1);
  const bool blocked = grdTargets->blockSignals(true);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split(u'\t');
    // Cells beyond the Y column are dropped. From X, "10", tab, "2.5" fills both columns; from Y,
    // only "10" is used.
    for (int c = 0; c < cells.size() && startColumn + c < 2; ++c)
      setGridCell(*grdTargets, startRow + static_cast<int>(i), startColumn + c, cells[c].trimmed());
  }
  // Goes over the whole grid, not just the pasted lines. A fractional X is rounded, so 12.6
  // becomes 13; a row whose X is no usable number is emptied; a Y that is no number becomes 0.
  for (int r = 1; r < grdTargets->rowCount(); ++r) {
    const QString xText = gridCell(*grdTargets, r, 0);
    const QString yText = gridCell(*grdTargets, r, 1);
    if (xText.isEmpty() && yText.isEmpty()) continue;
    int32_t x = 0;
    double xf = 0;
    if (!readInt(xText, x)) {
      if (readUserFloat(xText, xf) && roundToInt(xf, x)) {
        setGridCell(*grdTargets, r, 0, QString::number(x));
      } else {
        setGridCell(*grdTargets, r, 0, QString());
        setGridCell(*grdTargets, r, 1, QString());
        continue;
      }
    }
    double y = 0;
    if (!readUserFloat(yText, y)) setGridCell(*grdTargets, r, 1, QStringLiteral("0"));
  }
  grdTargets->blockSignals(blocked);
  // Cleared before the call, since drawTargets returns at once while it is set.
  fPasting = false;
  drawTargets();
}

void TdlgCrvEdit::LoadTargetsFromCurve(bool reference) {
  const TtrnPriceSegments& crv = reference ? fRefCurve : fNewCurve;
  const bool blocked = grdTargets->blockSignals(true);
  for (int r = 1; r < grdTargets->rowCount(); ++r) {
    setGridCell(*grdTargets, r, 0, QString());
    setGridCell(*grdTargets, r, 1, QString());
  }
  int row = 1;
  // Writes one point and moves on to the next row, growing the grid as needed. An x outside 32
  // bits is skipped and its row is used for the next point.
  const auto add = [&](double p) {
    ensureTargetRows(row);
    int32_t x = 0;
    if (!roundToInt(p, x)) return;
    setGridCell(*grdTargets, row, 0, QString::number(x));
    setGridCell(*grdTargets, row, 1, floatText(crv.Evaluate(static_cast<float>(p))));
    ++row;
  };
  try {
    // The power law is not sampled at 0.
    double p = crv.Count() > 0 && !crv.FSegments[0].FLinear ? 1 : 0;
    if (crv.Count() > 0) add(p);
    for (const TtrnPriceSegment& s : crv.FSegments) {
      // A straight piece needs only its ends, a curved one gets its middle as well. With a linear
      // segment up to 100 and an exponential one up to 300, the points are at 0, 100, 200 and 300.
      if (!s.FLinear) {
        p = p + (s.FBrkPnt - p) / 2;
        add(p);
      }
      p = s.FBrkPnt;
      add(p);
    }
  } catch (const Exception& e) {
    grdTargets->blockSignals(blocked);
    ShowMsg(e.Message(), MsgKind::Error);
  }
  grdTargets->blockSignals(blocked);
  drawTargets();
}

void TdlgCrvEdit::InsertTargetRow() {
  const int row = grdTargets->currentRow();
  if (row < 1) return;
  const bool blocked = grdTargets->blockSignals(true);
  // The blank row goes above the current one. drawTargets is not called, because its sort would
  // move the blank row to the bottom before it could be filled in.
  grdTargets->insertRow(row);
  resetGridRow(*grdTargets, row, true);
  grdTargets->blockSignals(blocked);
}

void TdlgCrvEdit::DeleteTargetRow() {
  const int row = grdTargets->currentRow();
  if (row < 1) return;
  grdTargets->removeRow(row);
  // At least one data row remains to type into.
  if (grdTargets->rowCount() < 2) ensureTargetRows(1);
  drawTargets();
}

void TdlgCrvEdit::ClearTargets() {
  const bool blocked = grdTargets->blockSignals(true);
  for (int r = 1; r < grdTargets->rowCount(); ++r) {
    setGridCell(*grdTargets, r, 0, QString());
    setGridCell(*grdTargets, r, 1, QString());
  }
  grdTargets->blockSignals(blocked);
  grdTargets->setCurrentCell(1, 0);
  // Nothing is left to sort or plot, so the series is emptied directly and drawTargets is not
  // needed.
  serTargets->clear();
}

void TdlgCrvEdit::AddFromTargets(int construction) {
  const TtrnPriceTargets targets = CollectTargets();
  TtrnPriceSegments result = fNewCurve;
  try {
    // The codes come from buildMenus: 0 stairstep, 1 point to point, 2 linear fit, 3 exponential
    // fit.
    switch (construction) {
      case 0:
        result.AddStairstep(targets);
        break;
      case 1:
        result.AddP2P(targets);
        break;
      default:
        result.AddBestFit(targets, construction == 2);
        break;
    }
  } catch (const Exception& e) {
    // A fit that cannot be made leaves the curve as it was.
    ShowMsg(e.Message(), MsgKind::Error);
    return;
  }
  fNewCurve = result;
  setModified();
}

void TdlgCrvEdit::ChartClicked(const QPoint& pixel, Qt::KeyboardModifiers modifiers) {
  if (!rbPlaceTarget->isChecked() || !(modifiers & Qt::ControlModifier)) return;
  QChart* chart = cht->chart();
  // The click arrives in pixels of the view and is mapped to the scene, then to the chart and
  // last, through serNew's axes, to values.
  const QPointF scene = cht->mapToScene(pixel);
  const QPointF at = chart->mapFromScene(scene);
  if (!chart->plotArea().contains(at)) return;  // the background of the plot only
  const QPointF value = chart->mapToValue(at, serNew);
  int32_t x = 0;
  if (!roundToInt(value.x(), x)) return;
  const int last = grdTargets->rowCount() - 1;
  // The last row takes the point; a new one is added if its X is taken. drawTargets then sorts the
  // point into its place among the others.
  if (last < 1 || !gridCell(*grdTargets, last, 0).isEmpty()) ensureTargetRows(last + 1);
  const int row = grdTargets->rowCount() - 1;
  const bool blocked = grdTargets->blockSignals(true);
  setGridCell(*grdTargets, row, 0, QString::number(x));
  setGridCell(*grdTargets, row, 1, floatText(value.y()));
  grdTargets->blockSignals(blocked);
  drawTargets();
}

// --- chart
// -----------------------------------------------------------------------------------------

void TdlgCrvEdit::DrawChart() {
  QChart* chart = cht->chart();
  // Everything is hidden first; then each drawn curve is shown again, so the lines of removed
  // segments do not linger.
  for (QAbstractSeries* s : chart->series()) s->setVisible(false);
  // samplePlot only lowers fmin and raises fmax, so they start high and at 0. The top of the scale
  // therefore does not fall below 0 even for a curve of negative values.
  fmin = 2147483648.0f;
  fmax = 0;
  const int x0 = spinMin->value();
  // A Max X below Min X counts as equal to Min X, so the range holds at least one x.
  const int x1 = std::max(spinMin->value(), spinMax->value());
  const int pixels = std::max(200, static_cast<int>(chart->plotArea().width()));
  const auto breaksOf = [](const TtrnPriceSegments& crv) {
    QList<float> breaks;
    for (const TtrnPriceSegment& s : crv.FSegments) breaks << s.FBrkPnt;
    return breaks;
  };
  // A whole curve may jump or turn at its break points, so it is sampled as not monotone. Both
  // curves feed the same fmin and fmax and thus share one scale.
  const auto plotCurve = [&](QLineSeries* series, const TtrnPriceSegments& crv) {
    QList<QPointF> points;
    try {
      points = samplePlot([&crv](float x) { return crv.Evaluate(x); }, x0, x1, pixels,
                          breaksOf(crv), false, &fmin, &fmax);
    } catch (const Exception&) {
      points.clear();  // a curve that cannot be evaluated on this range draws nothing
    }
    series->replace(points);
    series->setVisible(true);
  };
  plotCurve(serRef, fRefCurve);
  plotCurve(serNew, fNewCurve);

  auto* axisX = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
  auto* axisY = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
  // Keeps the axis at least 1 wide when both spin boxes are equal.
  axisX->setRange(x0, std::max(x1, x0 + 1));
  double lo = fmin;
  double hi = fmax;
  if (chkShowSegments->isChecked()) {
    for (int i = 0; i < kSegmentSeries && i < fNewCurve.Count(); ++i) {
      // No fmin or fmax is passed for the single segments: a formula drawn far outside its own
      // stretch could otherwise squeeze the two curves flat.
      const TtrnPriceSegment seg = fNewCurve.FSegments[static_cast<size_t>(i)];
      QList<QPointF> points;
      try {
        // One formula over the whole range: monotone, so the ends of each pixel column suffice.
        points = samplePlot([seg](float x) { return seg.Evaluate(x); }, x0, x1, pixels, {}, true);
      } catch (const Exception&) {
        points.clear();
      }
      serSegments[i]->replace(points);
      serSegments[i]->setVisible(true);
    }
    // The scale of the two curves, 5 % of the largest value above and below.
    fmin = std::min(fmin, fmax);
    // With fmin 10 and fmax 200 the axis runs from 0 to 210.
    lo = fmin - 0.05 * std::fabs(fmax);
    hi = fmax + 0.05 * std::fabs(fmax);
  } else {
    // Here the margin is 5 % of the span: 10 to 200 gives 9.5 and an axis from 0.5 to 209.5,
    // before rounding to nice numbers. The minimum of 1e-6 keeps a constant curve from giving an
    // empty range.
    const double margin = std::max(1e-6, (hi - lo) * 0.05);
    lo -= margin;
    hi += margin;
  }
  if (!(hi > lo)) hi = lo + 1;
  axisY->setRange(lo, hi);
  if (!chkShowSegments->isChecked()) axisY->applyNiceNumbers();
  drawTargets();
}

// --- the reference list
// ---------------------------------------------------------------------------

void TdlgCrvEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Built at the first showing, by which time Execute has set the element that ApplyFilter
  // compares with.
  if (eltCurves->topLevelItemCount() == 0) BuildReferenceList();
}

void TdlgCrvEdit::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int rest =
      eltCurves->viewport()->width() - eltCurves->columnWidth(0) - eltCurves->columnWidth(1) - 24;
  eltCurves->setColumnWidth(2, std::max(200, rest));
}

void TdlgCrvEdit::BuildReferenceList() {
  eltCurves->setUpdatesEnabled(false);
  eltCurves->clear();
  // Collected first and added in one call; the tree takes ownership of the rows then.
  QList<QTreeWidgetItem*> rows;
  // A category nests further elements, so walk calls itself for each of them. The prefix records
  // the path: a curve under key 5 of a category on Width is listed as "Width => 5: " followed by
  // its own style. A std::function is used because a plain lambda cannot name itself.
  std::function<void(int32_t, const QString&, const QString&, const TtrnPriceElement&,
                     const QString&)>
      walk = [&](int32_t no, const QString& name, const QString& section, const TtrnPriceElement& e,
                 const QString& prefix) {
        if (const auto* curve = dynamic_cast<const TtrnPriceCurve*>(&e)) {
          auto* item =
              new RefCurveItem(std::make_unique<TRefCurve>(no, name, section, *curve, prefix));
          for (int c = 0; c < 3; ++c) item->setToolTip(c, curve->Descr());
          rows << item;
        } else if (const auto* category = dynamic_cast<const TtrnPriceCategory*>(&e)) {
          const QString inner = (prefix.isEmpty() ? QString() : prefix + QStringLiteral(" => ")) +
                                category->ParamName() + QStringLiteral(" => ");
          for (const auto& [key, element] : category->FCollection)
            walk(no, name, section, *element, inner + QString::number(key) + QStringLiteral(": "));
          if (category->FElsePrice)
            walk(no, name, section, *category->FElsePrice, inner + QStringLiteral("Else: "));
        }
      };
  for (const auto& [no, list] : PriceLists().Lists()) {
    const auto walkList = [&](const TtrnPriceElementList& elements, const char* section) {
      for (const auto& e : elements)
        walk(list->FNo, list->FName, QString::fromUtf8(section), *e, QString());
    };
    const auto walkOne = [&](const std::unique_ptr<TtrnPriceElement>& e, const char* section) {
      if (e) walk(list->FNo, list->FName, QString::fromUtf8(section), *e, QString());
    };
    walkList(list->FLimits, "Limitations");
    walkList(list->FFStart, "Factory one-time");
    walkList(list->FFBase, "Factory base");
    walkOne(list->FMOV, "Min order value");
    walkList(list->FRStart, "Retail one-time");
    walkList(list->FRBase, "Retail base");
    walkOne(list->FMMV, "Min markup");
    walkList(list->FShip, "Shipping price");
  }
  {
    // Filling the list is not the user focusing a row: "Orig. curve" stays the reference.
    const QSignalBlocker quiet(eltCurves);
    eltCurves->addTopLevelItems(rows);
    eltCurves->setCurrentItem(nullptr);
  }
  pnlReference->setVisible(PriceLists().Count() > 0);
  ApplyFilter();
  eltCurves->setUpdatesEnabled(true);
}

void TdlgCrvEdit::ApplyFilter() {
  if (!fPriceElement) return;
  const TtrnPriceCurve& e = *fPriceElement;
  for (int i = 0; i < eltCurves->topLevelItemCount(); ++i) {
    // The cast holds because BuildReferenceList adds RefCurveItem rows and nothing else.
    auto* item = static_cast<RefCurveItem*>(eltCurves->topLevelItem(i));
    const TRefCurve& r = item->ref();
    // An unticked box drops its condition; a ticked one demands the same value as the element
    // being edited. With all six off every row shows.
    const bool shown = (!chkParameter->isChecked() || r.ParamID() == e.FParamID) &&
                       (!chkMode->isChecked() || r.Mode() == e.FMode) &&
                       (!chkApplyParam->isChecked() || r.ApplyID() == e.FApplyID) &&
                       (!chkApplyMode->isChecked() || r.ApplyMode() == e.FApplyMode) &&
                       (!chkMethod->isChecked() || r.Method() == e.FMethod) &&
                       (!chkMultiply->isChecked() || r.MultID() == e.FMultID);
    item->setHidden(!shown);
  }
}

void TdlgCrvEdit::chooseReference() {
  if (!fPriceElement) return;
  // With "Curve list" chosen but no current row, the reference stays what it was.
  if (rbOrigCurve->isChecked()) {
    fRefCurve = fPriceElement->FCurve;
  } else if (auto* item = static_cast<RefCurveItem*>(eltCurves->currentItem())) {
    fRefCurve = item->ref().Curve();
  }
  fillSegmentGrid(*grdRef, *edtDefRef, fRefCurve);
  DrawChart();
}

void TdlgCrvEdit::OpenUserManual() {
  OpenDocument(userManualPath());
}

QString TdlgCrvEdit::userManualPath() {
  // Beside the executable, never in the working folder, where a file of that name could be
  // anyone's.
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  // A program "dir/app.exe" looks for "dir/app.pdf".
  return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".pdf");
}

#include "moc_dlgCrvEdit.cpp"
