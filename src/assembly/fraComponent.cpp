/*
 * Fills a form with the data of one board component and writes it back. SetMode decides which
 * panels show and which fields can be changed, SetComp loads the component's values into the
 * widgets, and OK stores them, leaving out the instance, BOM and design panels while they are
 * hidden. OK and Cancel both end with OnEditDone, and the receiver tells them apart by the button
 * passed as sender. The part identifier is kept in the tool tip of the part number edit; a change
 * of the part number or manufacturer text drops it, so code must set it after both texts.
 */
#include "assembly/fraComponent.h"

#include "board/QelFeComponent.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// clang-format off
const struct { TQelCompStyleEnum style; const char* caption; } kEditorClasses[] = {
    {csBatt, "Battery"}, {csCap, "Capacitor"}, {csConn, "Connector"}, {csCrystal, "Crystal"},
    {csDiode, "Diode"}, {csFid, "Fiducial mark"}, {csFuse, "Fuse"}, {csInduct, "Inductor"},
    {csIC, "Integrated circuit"}, {csMech, "Mechanical"}, {csPower, "Power supply"}, {csRelay, "Relay"},
    {csRes, "Resistor"}, {csSwitch, "Switch"}, {csTestPt, "Test point"}, {csTrans, "Transistor"},
    {csOther, "Other"},
};
// clang-format on
const char* const kMountings[] = {"<not specified>", "Surface mount (SMD)", "Through hole (PTH)",
                                  "Press fit", "Other"};
// Runs parallel to kMountings: entry i here is the stored text for caption i there. MountingIndex,
// MountingText and the combo all rely on the two lists keeping the same order and length.
const char* const kMountingTexts[] = {"", "SMD", "TH", "Pressfit", "Other"};
// Stands in the part number column of an alternate to mark the equivalent row. SetComp and
// AllowEquivalent find that row by exact comparison, so a changed wording would no longer match
// the rows already stored.
const QString kEquivalent = QStringLiteral("Equivalent or better");

// A cell that was never filled has no item, so it reads as empty text here and callers can trim
// and join without a null test.
QString cellText(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  return item ? item->text() : QString();
}

// Reuses the cell's item when there is one, otherwise creates an item that the grid then owns. A
// write can raise cellChanged, which is why the callers block the grid's signals first.
void setCellText(QTableWidget& grid, int row, int column, const QString& text) {
  if (QTableWidgetItem* item = grid.item(row, column))
    item->setText(text);
  else
    grid.setItem(row, column, new QTableWidgetItem(text));
}

QTableWidget* pairGrid(const QString& first, const QString& second, QWidget* parent) {
  auto* grid = new QTableWidget(1, 2, parent);
  grid->setHorizontalHeaderLabels({first, second});
  // Two halves that share the pane's width, each with room for its title ("Stock number (SKU)"):
  // a fixed first column made the editor so wide that the board viewer beside it had no room.
  QHeaderView* header = grid->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Stretch);
  // Style margin on both sides of a title, plus 8 pixels of slack.
  const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
  const int title = std::max(header->fontMetrics().horizontalAdvance(first),
                             header->fontMetrics().horizontalAdvance(second)) +
                    margin;
  // Both columns get the width of the wider title, since stretching divides the grid evenly. With
  // titles of 60 and 120 pixels and a margin of 16, the least width is 2 * 136 = 272 plus the
  // frame.
  grid->setMinimumWidth(2 * title + 2 * grid->frameWidth());
  grid->verticalHeader()->hide();
  grid->setMinimumHeight(90);
  grid->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);  // as tall as its rows
  return grid;
}

// Values set by code are rounded to one decimal and clamped to 0..max, so 12.34 shows, and reads
// back, as 12.3.
QDoubleSpinBox* decimalSpin(double max, QWidget* parent) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setDecimals(1);
  spin->setRange(0, max);
  return spin;
}

}  // namespace

// Ignores case and surrounding blanks: " smd " gives 1, "th" gives 2 and an empty text gives 0.
int MountingIndex(const QString& mnt) {
  const QString t = mnt.trimmed();
  if (t.isEmpty()) return 0;
  // Entry 4, "Other", needs no comparison because it is also the result for everything unmatched.
  for (int i = 1; i <= 3; ++i)
    if (t.compare(QLatin1String(kMountingTexts[i]), Qt::CaseInsensitive) == 0) return i;
  return 4;  // "Fiducial" and any other text the list does not name
}

// Not a full inverse of MountingIndex: "Fiducial" maps to 4, and 4 maps back to "Other". An index
// outside the list, such as -1 for no selection, gives an empty text.
QString MountingText(int index) {
  return index >= 0 && index < 5 ? QString::fromLatin1(kMountingTexts[index]) : QString();
}

TfraComponent::TfraComponent(QWidget* parent) : QWidget(parent) {
  auto* root = new QVBoxLayout(this);

  fPnlInst = new QGroupBox(QStringLiteral(" Instance properties"), this);
  auto* inst = new QFormLayout(fPnlInst);
  fLblDes = new QLabel(fPnlInst);
  fLblLocation = new QLabel(fPnlInst);
  fSpnRot = decimalSpin(360, fPnlInst);
  fSpnRot->setSingleStep(90);
  fSpnRot->setSuffix(QStringLiteral(" CCW"));
  fChkPnP = new QCheckBox(QStringLiteral("Include in Pick and Place output"), fPnlInst);
  fChkOkPnp = new QCheckBox(QStringLiteral("Placement status Approved"), fPnlInst);
  fChkDNP = new QCheckBox(QStringLiteral("Do not place"), fPnlInst);
  inst->addRow(QStringLiteral("Designator:"), fLblDes);
  inst->addRow(QStringLiteral("Location:"), fLblLocation);
  inst->addRow(QStringLiteral("Rotation:"), fSpnRot);
  inst->addRow(fChkPnP);
  inst->addRow(fChkOkPnp);
  inst->addRow(fChkDNP);
  root->addWidget(fPnlInst);

  fPnlBOM = new QGroupBox(QStringLiteral(" Component BOM properties"), this);
  auto* bom = new QFormLayout(fPnlBOM);
  // Beside the board viewer the pane is narrow: the lists go below their captions there.
  bom->setRowWrapPolicy(QFormLayout::WrapLongRows);
  fMemoOriginal = new QPlainTextEdit(fPnlBOM);
  fMemoOriginal->setReadOnly(true);
  fMemoOriginal->setMaximumHeight(60);
  fLblSize = new QLabel(fPnlBOM);
  fChkOkBom = new QCheckBox(QStringLiteral("BOM status Approved"), fPnlBOM);
  fCmbClass = new QComboBox(fPnlBOM);
  // The style travels as item data, so the rows can be reordered freely: SetComp looks the style
  // up and OK reads it back from the data, not from the position.
  for (const auto& c : kEditorClasses)
    fCmbClass->addItem(QString::fromLatin1(c.caption), int(c.style));
  fEdtValue = new QLineEdit(fPnlBOM);
  fEdtManuf = new QLineEdit(fPnlBOM);
  fEdtMPN = new QLineEdit(fPnlBOM);
  fEdtPkgName = new QLineEdit(fPnlBOM);
  fEdtPkgDescr = new QLineEdit(fPnlBOM);
  fGridSupp = pairGrid(QStringLiteral("Supplier"), QStringLiteral("Stock number (SKU)"), fPnlBOM);
  fGridAlts =
      pairGrid(QStringLiteral("Manufacturer"), QStringLiteral("Part number (MPN)"), fPnlBOM);
  // Without this policy the grid would not emit customContextMenuRequested and alternatesMenu
  // would not run.
  fGridAlts->setContextMenuPolicy(Qt::CustomContextMenu);
  fChkEquiv = new QCheckBox(QStringLiteral("Allow equivalent or better"), fPnlBOM);
  bom->addRow(QStringLiteral("Original descr:"), fMemoOriginal);
  bom->addRow(QStringLiteral("Size:"), fLblSize);
  bom->addRow(fChkOkBom);
  bom->addRow(QStringLiteral("Class:"), fCmbClass);
  bom->addRow(QStringLiteral("Value:"), fEdtValue);
  bom->addRow(QStringLiteral("Manufacturer:"), fEdtManuf);
  bom->addRow(QStringLiteral("Manuf part #:"), fEdtMPN);
  bom->addRow(QStringLiteral("Package:"), fEdtPkgName);
  bom->addRow(QStringLiteral("Description:"), fEdtPkgDescr);
  bom->addRow(QStringLiteral("Suppliers:"), fGridSupp);
  bom->addRow(QStringLiteral("Alternates:"), fGridAlts);
  bom->addRow(fChkEquiv);
  root->addWidget(fPnlBOM);

  fPnlAsm = new QGroupBox(QStringLiteral(" Component assembly properties"), this);
  auto* asmForm = new QFormLayout(fPnlAsm);
  fCmbMnt = new QComboBox(fPnlAsm);
  // Added in table order, so that the combo index can be used directly as the index into
  // kMountingTexts.
  for (const char* m : kMountings) fCmbMnt->addItem(QString::fromLatin1(m));
  fSpnHeight = decimalSpin(360, fPnlAsm);
  fSpnHeight->setSuffix(QStringLiteral(" mm"));
  fSpnSldrTemp = decimalSpin(360, fPnlAsm);
  fSpnSldrTemp->setSuffix(QStringLiteral(" °C"));
  fSpnSldrTime = new QSpinBox(fPnlAsm);
  fSpnSldrTime->setRange(0, 359);
  fSpnSldrTime->setSuffix(QStringLiteral(" sec"));
  fSpnSldrPass = new QSpinBox(fPnlAsm);
  fSpnSldrPass->setRange(0, 359);
  asmForm->addRow(QStringLiteral("Mounting:"), fCmbMnt);
  asmForm->addRow(QStringLiteral("Height:"), fSpnHeight);
  asmForm->addRow(QStringLiteral("Max solder temp:"), fSpnSldrTemp);
  asmForm->addRow(QStringLiteral("Time:"), fSpnSldrTime);
  asmForm->addRow(QStringLiteral("Passes:"), fSpnSldrPass);
  root->addWidget(fPnlAsm);

  fPnlDesign = new QGroupBox(QStringLiteral(" Component PCB design info"), this);
  auto* design = new QFormLayout(fPnlDesign);
  fEdtFootprint = new QLineEdit(fPnlDesign);
  fEdtLibName = new QLineEdit(fPnlDesign);
  fEdtLibDescr = new QLineEdit(fPnlDesign);
  design->addRow(QStringLiteral("Footprint name:"), fEdtFootprint);
  design->addRow(QStringLiteral("Library name:"), fEdtLibName);
  design->addRow(QStringLiteral("Library descr:"), fEdtLibDescr);
  root->addWidget(fPnlDesign);

  fPnlButtons = new QWidget(this);
  auto* buttons = new QHBoxLayout(fPnlButtons);
  // The assembly data manager's window recognises this button by its caption "OK" when OnEditDone
  // arrives, so a new caption needs a change there as well.
  fBtnOK = new QPushButton(QStringLiteral("OK"), fPnlButtons);
  fBtnOK->setToolTip(QStringLiteral("Ctrl+S"));
  fBtnCancel = new QPushButton(QStringLiteral("Cancel"), fPnlButtons);
  fBtnSearch = new QPushButton(QStringLiteral("Octopart search"), fPnlButtons);
  buttons->addWidget(fBtnSearch);
  buttons->addStretch(1);
  buttons->addWidget(fBtnOK);
  buttons->addWidget(fBtnCancel);
  root->addWidget(fPnlButtons);
  root->addStretch(1);

  // The kept identifier belongs to the part number shown: any change of it or the maker drops it.
  connect(fEdtMPN, &QLineEdit::textChanged, this, [this] { fEdtMPN->setToolTip(QString()); });
  connect(fEdtManuf, &QLineEdit::textChanged, this, [this] { fEdtMPN->setToolTip(QString()); });
  connect(fBtnOK, &QPushButton::clicked, this, &TfraComponent::OK);
  connect(fBtnCancel, &QPushButton::clicked, this, &TfraComponent::Cancel);
  connect(fBtnSearch, &QPushButton::clicked, this, &TfraComponent::OctopartSearch);
  for (QTableWidget* grid : {fGridSupp, fGridAlts})
    connect(grid, &QTableWidget::cellChanged, this, [grid] {
      // KeepEmptyLastRow may alter the grid it is given; with signals blocked that does not call
      // this handler again.
      const QSignalBlocker block(grid);
      KeepEmptyLastRow(*grid);
    });
  connect(fGridAlts, &QTableWidget::cellPressed, this, [this](int row) { FAltRow = row; });
  connect(fGridAlts, &QTableWidget::customContextMenuRequested, this,
          &TfraComponent::alternatesMenu);
  // Uses clicked and not toggled, because clicked comes from the user alone. The setChecked calls
  // in SetComp, Clear and AllowEquivalent therefore do not edit the alternates.
  connect(fChkEquiv, &QCheckBox::clicked, this, [this](bool on) { AllowEquivalent(on); });
  // Has to come last: Clear touches widgets of all four panels, and their pointers are unset until
  // the code above has created them. It also puts the form into mode 0.
  Clear();
}

// Empty once the part number or manufacturer was edited, so OK then stores an empty identifier
// instead of one that belongs to another part.
QString TfraComponent::KeptUID() const {
  return fEdtMPN->toolTip();
}

// Forgets the component and returns to mode 0, so a caller that wants another mode has to set it
// again afterwards.
void TfraComponent::Clear() {
  FComp = nullptr;
  SetMode(0);
  fLblDes->clear();
  fLblLocation->clear();
  fLblSize->clear();
  fMemoOriginal->clear();
  fSpnRot->setValue(0);
  for (QCheckBox* box : {fChkPnP, fChkOkPnp, fChkDNP, fChkOkBom, fChkEquiv}) box->setChecked(false);
  fPnlInst->hide();
  fCmbClass->setCurrentIndex(-1);
  for (QLineEdit* e : {fEdtValue, fEdtManuf, fEdtMPN, fEdtPkgName, fEdtPkgDescr}) e->clear();
  FillPairGrid(*fGridSupp, {});
  FillPairGrid(*fGridAlts, {});
  setPanelEditable(fPnlBOM, false);
  fCmbMnt->setCurrentIndex(0);
  fShownMnt.clear();
  fSpnHeight->setValue(0);
  fSpnSldrTemp->setValue(0);
  fSpnSldrTime->setValue(0);
  fSpnSldrPass->setValue(0);
  setPanelEditable(fPnlAsm, false);
  for (QLineEdit* e : {fEdtFootprint, fEdtLibName, fEdtLibDescr}) e->clear();
  // SetMode above judged this panel while the old footprint and library texts were still in place,
  // so it has to be hidden here once they are gone.
  fPnlDesign->hide();
}

// Loads every panel, hidden ones included, and leaves the mode as it is. A null component or one
// with a blank designator empties the form through Clear, which resets the mode too.
void TfraComponent::SetComp(TQelFeComponent* comp) {
  if (!comp || comp->Des().trimmed().isEmpty()) {
    Clear();
    return;
  }
  FComp = comp;
  // Divides by a million for display: 12500000 becomes 12.5 and is formatted with two decimals by
  // the user's number settings.
  const auto mm = [](int32_t nm) {
    return FormatFloat(QStringLiteral("0.00"), nm / 1e6, userFormat());
  };
  fLblDes->setText(comp->Des());
  fLblLocation->setText(
      QStringLiteral("X = %1, Y = %2").arg(mm(comp->Location().X), mm(comp->Location().Y)));
  fSpnRot->setValue(comp->Rot());
  fChkPnP->setChecked(comp->PnP());
  fChkOkPnp->setChecked(comp->OkPnp());
  fChkDNP->setChecked(comp->DNP());
  fMemoOriginal->setPlainText(comp->Original());
  fLblSize->setText(comp->Size());
  fChkOkBom->setChecked(comp->OkBom());
  // A style that the table lacks gives -1, which shows as no selection and which OK writes back as
  // csUndef.
  fCmbClass->setCurrentIndex(fCmbClass->findData(int(comp->Style())));
  fEdtValue->setText(comp->Value());
  fEdtManuf->setText(comp->ManufName());
  fEdtMPN->setText(comp->ManufPN());
  fEdtMPN->setToolTip(comp->UID());  // after the text: its change handler drops the identifier
  fEdtPkgName->setText(comp->PkgName());
  fEdtPkgDescr->setText(comp->PkgDescr());
  fChkEquiv->setChecked(false);
  {
    // Keeps the cellChanged handler out while the rows are being filled; the blockers end with
    // this scope.
    const QSignalBlocker s(fGridSupp);
    const QSignalBlocker a(fGridAlts);
    FillPairGrid(*fGridSupp, comp->Suppliers());
    FillPairGrid(*fGridAlts, comp->Alts());
  }
  // A line has the form maker=part, for instance "Any=Equivalent or better", and the part after
  // the first equals sign is compared. Without an equals sign indexOf gives -1, so the whole line
  // is compared.
  for (const QString& line : comp->Alts())
    if (line.mid(line.indexOf(u'=') + 1) == kEquivalent) fChkEquiv->setChecked(true);
  fShownMnt = comp->Mnt();
  fCmbMnt->setCurrentIndex(MountingIndex(comp->Mnt()));
  fSpnHeight->setValue(comp->Height());
  fSpnSldrTemp->setValue(comp->SldrTemp());
  fSpnSldrTime->setValue(comp->SldrTime());
  fSpnSldrPass->setValue(comp->SldrPass());
  fEdtFootprint->setText(comp->FootprintName());
  fEdtLibName->setText(comp->LibName());
  fEdtLibDescr->setText(comp->LibDescr());
  // Comes after the three design texts, because the panel shows only when at least one of them is
  // filled.
  showDesignPanel();
}

void TfraComponent::showDesignPanel() {
  // Asks isHidden and not isVisible, since isVisible is also false while the window around the
  // frame has not been shown yet.
  fPnlDesign->setVisible(
      !fPnlBOM->isHidden() &&
      !(fEdtFootprint->text() + fEdtLibName->text() + fEdtLibDescr->text()).isEmpty());
}

void TfraComponent::setPanelEditable(QWidget* panel, bool editable) {
  // A hidden panel keeps whatever state it had, so SetMode must settle the visibility first.
  if (panel->isHidden()) return;
  const QPalette::ColorRole role = editable ? QPalette::Base : QPalette::Window;
  // Takes the colour from the frame's palette and not from the widget's own, whose Base may
  // already have been overwritten by an earlier call. That way editable fields get the normal
  // background back.
  const auto colour = [&](QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, palette().color(role));
    w->setPalette(p);
  };
  for (QCheckBox* w : panel->findChildren<QCheckBox*>()) w->setEnabled(editable);
  for (QComboBox* w : panel->findChildren<QComboBox*>()) w->setEnabled(editable);
  for (QLineEdit* w : panel->findChildren<QLineEdit*>()) {
    // findChildren searches all levels and so also returns the line edit inside each spin box,
    // which the spin box loop below handles.
    if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;  // the spin box's own edit
    w->setReadOnly(!editable);
    colour(w);
  }
  for (QAbstractSpinBox* w : panel->findChildren<QAbstractSpinBox*>()) {
    w->setReadOnly(!editable);
    colour(w);
  }
  for (QTableWidget* w : panel->findChildren<QTableWidget*>()) {
    // The trigger setting doubles as the grid's editable flag: alternatesMenu reads it to decide
    // whether to open.
    w->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers
                                : QAbstractItemView::NoEditTriggers);
    colour(w);
  }
  colour(fMemoOriginal);  // the imported description always has the frame's colour
}

// Works in two steps: visibility and general locking per panel first, then the single fields of
// modes 4 to 6. Modes 0 to 3 show the BOM panel, and 2 and 3 add the instance panel above it.
void TfraComponent::SetMode(int mode) {
  FMode = mode;
  fPnlInst->setVisible(mode == 2 || mode == 3);
  fPnlBOM->setVisible(mode < 4);
  setPanelEditable(fPnlInst, mode == 3);
  setPanelEditable(fPnlBOM, mode == 1);
  setPanelEditable(fPnlAsm, mode == 1);
  showDesignPanel();
  setPanelEditable(fPnlDesign, mode == 1);
  // Modes 4, 5 and 6 unlock one field or group in the assembly panel. This must follow
  // setPanelEditable, which has just locked that whole panel.
  if (mode == 4) fCmbMnt->setEnabled(true);
  if (mode == 5) fSpnHeight->setReadOnly(false);
  if (mode == 6)
    for (QAbstractSpinBox* spin :
         std::initializer_list<QAbstractSpinBox*>{fSpnSldrTemp, fSpnSldrTime, fSpnSldrPass})
      spin->setReadOnly(false);
  fPnlButtons->setVisible(mode != 0 && mode != 2);
  fBtnSearch->setVisible(mode == 1);
  FAltRow = -1;
}

void TfraComponent::OK() {
  if (TQelFeComponent* c = FComp) {
    if (!fPnlInst->isHidden()) {
      c->SetRot(fSpnRot->value());
      c->SetOkPnp(fChkOkPnp->isChecked());
      c->SetPnP(fChkPnP->isChecked());
      c->SetDNP(fChkDNP->isChecked());
    }
    if (!fPnlBOM->isHidden()) {
      c->SetOkBom(fChkOkBom->isChecked());
      // No selection has no item data to read, so it is stored as csUndef.
      c->SetStyle(fCmbClass->currentIndex() < 0
                      ? csUndef
                      : TQelCompStyleEnum(fCmbClass->currentData().toInt()));
      c->SetValue(fEdtValue->text());
      c->SetManufName(fEdtManuf->text());
      c->SetManufPN(fEdtMPN->text());
      c->SetUID(KeptUID());
      c->SetPkgName(fEdtPkgName->text());
      c->SetPkgDescr(fEdtPkgDescr->text());
      c->Suppliers() = PairGridLines(*fGridSupp, false);
      c->Alts() = PairGridLines(*fGridAlts, true);
    }
    if (fCmbMnt->isEnabled()) {
      // A stored text the list does not name ("Fiducial") stays unless the user picks an entry.
      if (fCmbMnt->currentIndex() != MountingIndex(fShownMnt))
        c->SetMnt(MountingText(fCmbMnt->currentIndex()));
      // Remembers what is stored now, so a second OK on the same component compares with the new
      // text.
      fShownMnt = c->Mnt();
    }
    // Written in each mode; where the fields are read-only they still hold what SetComp loaded.
    c->SetHeight(float(fSpnHeight->value()));
    c->SetSldrTemp(float(fSpnSldrTemp->value()));
    c->SetSldrTime(fSpnSldrTime->value());
    c->SetSldrPass(fSpnSldrPass->value());
    if (!fPnlDesign->isHidden()) {
      c->SetFootprintName(fEdtFootprint->text());
      c->SetLibName(fEdtLibName->text());
      c->SetLibDescr(fEdtLibDescr->text());
    }
  }
  // Also sent without a component, so that the receiver can leave its editing state either way.
  emit OnEditDone(fBtnOK);
}

void TfraComponent::Cancel() {
  emit OnEditDone(fBtnCancel);
}

// Searches with what the form shows, including edits not yet stored, and puts the result into the
// form. The component itself changes only when OK runs.
void TfraComponent::OctopartSearch() {
  if (!FComp) return;
  TSearchCompRec rec;
  rec.Original = fMemoOriginal->toPlainText();
  rec.Size = fLblSize->text();
  rec.Style =
      fCmbClass->currentIndex() < 0 ? csUndef : TQelCompStyleEnum(fCmbClass->currentData().toInt());
  rec.Value = fEdtValue->text();
  rec.ManufName = fEdtManuf->text();
  rec.ManufPN = fEdtMPN->text();
  rec.UID = KeptUID();
  rec.PkgName = fEdtPkgName->text();
  rec.PkgDescr = fEdtPkgDescr->text();
  rec.Suppliers = PairGridLines(*fGridSupp, false);
  rec.Alts = PairGridLines(*fGridAlts, true);
  const int result = SearchRunner(rec, FLimit ? omSearch : omSupplier, fProductID);
  // Any other result, or a result without a part number, leaves the form untouched.
  if ((result != mrOk && result != mrContinue) || rec.ManufPN.trimmed().isEmpty()) return;
  // Value, package and description are filled only where the user left them blank, whereas
  // manufacturer and part number are replaced below.
  for (auto [edit, text] :
       {std::pair{fEdtValue, rec.Value}, {fEdtPkgName, rec.PkgName}, {fEdtPkgDescr, rec.PkgDescr}})
    if (edit->text().trimmed().isEmpty()) edit->setText(text.trimmed());
  fEdtManuf->setText(rec.ManufName.trimmed());
  fEdtMPN->setText(rec.ManufPN.trimmed());
  fEdtMPN->setToolTip(rec.UID);  // after the texts, whose change handlers drop the identifier
  {
    const QSignalBlocker s(fGridSupp);
    const QSignalBlocker a(fGridAlts);
    if (!FLimit) FillPairGrid(*fGridSupp, rec.Suppliers);
    FillPairGrid(*fGridAlts, rec.Alts);
  }
  fChkOkBom->setChecked(true);
  // Continue stores the component at once. OK emits OnEditDone before OnGetNextComp, so the
  // current edit is finished when the receiver moves on. With a plain OK result the user still has
  // to confirm, and the focus waits on that button.
  if (result == mrContinue) {
    OK();
    emit OnGetNextComp(this);
  } else {
    fBtnOK->setFocus();
  }
}

// Swaps the alternate in this row with the primary part. With primary A/1 and alternate B/2 the
// edits become B/2 and the row A/1. If the old primary lacks a maker or number the row is blanked
// instead. Changing the edits drops the kept identifier.
void TfraComponent::SelectAsPrimary(int row) {
  if (row < 0 || row >= fGridAlts->rowCount()) return;
  const QString manuf = cellText(*fGridAlts, row, 0).trimmed();
  const QString mpn = cellText(*fGridAlts, row, 1).trimmed();
  if (manuf.isEmpty() || mpn.isEmpty()) return;
  const QString oldManuf = fEdtManuf->text().trimmed();
  const QString oldMpn = fEdtMPN->text().trimmed();
  fEdtManuf->setText(manuf);
  fEdtMPN->setText(mpn);
  const QSignalBlocker block(fGridAlts);
  const bool keep = !oldManuf.isEmpty() && !oldMpn.isEmpty();
  setCellText(*fGridAlts, row, 0, keep ? oldManuf : QString());
  setCellText(*fGridAlts, row, 1, keep ? oldMpn : QString());
}

// Blanks both cells and leaves the row itself in place, so the row numbers of the other alternates
// do not shift.
void TfraComponent::RemoveAlternate(int row) {
  if (row < 0 || row >= fGridAlts->rowCount()) return;
  const QSignalBlocker block(fGridAlts);
  setCellText(*fGridAlts, row, 0, QString());
  setCellText(*fGridAlts, row, 1, QString());
}

// Switching on ticks the box if the marker row exists, else writes it into the first blank row.
// Switching off removes every row that carries the marker.
void TfraComponent::AllowEquivalent(bool allow) {
  const QSignalBlocker block(fGridAlts);
  if (allow) {
    for (int r = 0; r < fGridAlts->rowCount(); ++r)
      if (cellText(*fGridAlts, r, 1) == kEquivalent) {
        fChkEquiv->setChecked(true);
        return;
      }
    for (int r = 0; r < fGridAlts->rowCount(); ++r) {
      if (!(cellText(*fGridAlts, r, 0) + cellText(*fGridAlts, r, 1)).trimmed().isEmpty()) continue;
      setCellText(*fGridAlts, r, 0, QStringLiteral("Any"));
      setCellText(*fGridAlts, r, 1, kEquivalent);
      // The blocked signals keep the cellChanged handler from adding a blank last row, so it is
      // added here: filling row 3 of 4 rows sets the count to 5.
      if (r == fGridAlts->rowCount() - 1) fGridAlts->setRowCount(r + 2);
      break;
    }
    fChkEquiv->setChecked(true);
    return;
  }
  // Runs from the bottom so that a removal shifts only rows already checked. The blank row added
  // at the end keeps the row count unchanged.
  for (int r = fGridAlts->rowCount() - 1; r >= 0; --r)
    if (cellText(*fGridAlts, r, 1) == kEquivalent) {
      fGridAlts->removeRow(r);
      fGridAlts->insertRow(fGridAlts->rowCount());
    }
  fChkEquiv->setChecked(false);
}

void TfraComponent::alternatesMenu(const QPoint& pos) {
  if (fGridAlts->editTriggers() == QAbstractItemView::NoEditTriggers)
    return;  // only while editable
  // rowAt gives -1 below the last row; the pair test then stops before reading a cell, and both
  // row commands are disabled.
  FAltRow = fGridAlts->rowAt(pos.y());
  const bool pair = FAltRow >= 0 && !cellText(*fGridAlts, FAltRow, 0).trimmed().isEmpty() &&
                    !cellText(*fGridAlts, FAltRow, 1).trimmed().isEmpty();
  QMenu menu(this);
  QAction* primary = menu.addAction(QStringLiteral("Select as primary MPN"));
  QAction* remove = menu.addAction(QStringLiteral("Remove alternate MPN"));
  QAction* equiv = menu.addAction(QStringLiteral("Allow equivalent or better"));
  primary->setEnabled(pair);
  remove->setEnabled(pair);
  equiv->setEnabled(!(cellText(*fGridAlts, 0, 0) + cellText(*fGridAlts, 0, 1))
                         .contains(kEquivalent, Qt::CaseInsensitive));
  // Returns null when the menu is dismissed, and then none of the three comparisons holds.
  QAction* chosen = menu.exec(fGridAlts->viewport()->mapToGlobal(pos));
  if (chosen == primary) SelectAsPrimary(FAltRow);
  if (chosen == remove) RemoveAlternate(FAltRow);
  if (chosen == equiv) AllowEquivalent(true);
}

#include "moc_fraComponent.cpp"
