/*
 * Shows one component's fields, sends the ticked ones as a search to the parts service and lets
 * the user choose a primary part, alternates and suppliers for the caller. Execute fills the
 * dialog, runs it modally and copies the record back only on OK or Continue. Search passes its
 * result set to FillTree, which builds part rows with stocked offers beneath them and ticks the
 * first matching part. Ticks arrive through itemChanged, which keeps the choice single and the
 * alternates grid in step. The tree's ticks hold the chosen part, while the two pair grids hold
 * the lists; fFilling and signal blockers keep changes made by the code from being handled as user
 * edits.
 */
#include "assembly/dlgComponent.h"

#include "assembly/dlgOctopartOffers.h"
#include "platform/Messages.h"
#include "widgets/OpenDocument.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// clang-format off
const struct { TQelCompStyleEnum style; const char* caption; } kClasses[] = {
    {csCap, "Capacitor"}, {csConn, "Connector"}, {csCrystal, "Crystal"}, {csDiode, "Diode"},
    {csFid, "Fiducial mark"}, {csFuse, "Fuse"}, {csInduct, "Inductor"}, {csIC, "Integrated circuit"},
    {csMech, "Mechanical"}, {csRelay, "Relay"}, {csRes, "Resistor"}, {csSwitch, "Switch"},
    {csTrans, "Transistor"}, {csOther, "Other"},
};
// clang-format on

enum Column { colMPN, colAlt, colBrand, colStock, colDescr, colURL, colUID };
constexpr int kRowIsPart = Qt::UserRole + 1;

// A table cell that was never written has no item, so a null item reads as empty text. The helpers
// below rely on this for fresh rows.
QString cell(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  return item ? item->text() : QString();
}

// Reuses an existing item and creates one only for a cell that has none; the table takes ownership
// of the new item.
void setCell(QTableWidget& grid, int row, int column, const QString& text) {
  if (QTableWidgetItem* item = grid.item(row, column))
    item->setText(text);
  else
    grid.setItem(row, column, new QTableWidgetItem(text));
}

// Joins both cells before trimming, so a row holding only spaces counts as blank too.
bool rowBlank(const QTableWidget& grid, int row) {
  return (cell(grid, row, 0) + cell(grid, row, 1)).trimmed().isEmpty();
}

// Ignores a row out of range, and puts back one blank row when the last one goes, so that the user
// still has a line to type in.
void removeGridRow(QTableWidget& grid, int row) {
  if (row < 0 || row >= grid.rowCount()) return;
  grid.removeRow(row);
  if (grid.rowCount() < 1) grid.setRowCount(1);
}

// Adds the pair into the last (empty) row, plus a new empty row, unless a row holds it already.
void addPair(QTableWidget& grid, const QString& a, const QString& b, Qt::CaseSensitivity cs) {
  for (int r = 0; r < grid.rowCount(); ++r)
    if (cell(grid, r, 0).compare(a, cs) == 0 && cell(grid, r, 1).compare(b, cs) == 0) return;
  // The last row is overwritten below, so it has to be blank first. If it holds text, this appends
  // a row and the pair lands there.
  KeepEmptyLastRow(grid);
  const int last = grid.rowCount() - 1;
  setCell(grid, last, 0, a);
  setCell(grid, last, 1, b);
  // With one blank row, last is 0: the pair goes into row 0 and the count becomes 2, leaving row 1
  // blank for the next entry.
  grid.setRowCount(last + 2);
}

// Starts with a single blank row. The minimum width is the 170 pixels of the first column plus the
// second title's text width and 40 pixels to spare.
QTableWidget* pairGrid(const QString& first, const QString& second, QWidget* parent) {
  auto* grid = new QTableWidget(1, 2, parent);
  grid->setHorizontalHeaderLabels({first, second});
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setColumnWidth(0, 170);
  // The stretched second column keeps room for its title ("Stock number (SKU)").
  grid->setMinimumWidth(170 + grid->horizontalHeader()->fontMetrics().horizontalAdvance(second) + 40);
  grid->verticalHeader()->hide();
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  return grid;
}

}  // namespace

// A style that is not in kClasses gives a null string.
QString CompStyleCaption(TQelCompStyleEnum style) {
  for (const auto& c : kClasses)
    if (c.style == style) return QString::fromLatin1(c.caption);
  return {};
}

// Splits each line at its first '=' only: "Acme=A=1" becomes "Acme" and "A=1". A line without '='
// goes whole into the first column. One row more than there are lines is set up, as the blank
// entry row. Each written cell can emit cellChanged, so SetComp blocks the grids' signals around
// the call.
void FillPairGrid(QTableWidget& grid, const QStringList& lines) {
  grid.clearContents();
  grid.setRowCount(int(lines.size()) + 1);
  for (int r = 0; r < lines.size(); ++r) {
    const qsizetype eq = lines[r].indexOf(u'=');
    setCell(grid, r, 0, eq < 0 ? lines[r] : lines[r].left(eq));
    setCell(grid, r, 1, eq < 0 ? QString() : lines[r].mid(eq + 1));
  }
}

// Turns the rows back into "first=second" lines that FillPairGrid can read. With bothRequired a
// half-filled row such as "Acme" and "" is dropped; without it the row comes out as "Acme=". A row
// blank in both cells is skipped either way, so the entry row at the end does not reach the
// result.
QStringList PairGridLines(const QTableWidget& grid, bool bothRequired) {
  QStringList out;
  for (int r = 0; r < grid.rowCount(); ++r) {
    const QString a = cell(grid, r, 0).trimmed();
    const QString b = cell(grid, r, 1).trimmed();
    if (bothRequired ? (a.isEmpty() || b.isEmpty()) : (a.isEmpty() && b.isEmpty())) continue;
    out << a + u'=' + b;
  }
  return out;
}

// Adds a row only when the grid has none or its last row holds text, so repeated calls do not pile
// up blank rows.
void KeepEmptyLastRow(QTableWidget& grid) {
  if (grid.rowCount() == 0 || !rowBlank(grid, grid.rowCount() - 1))
    grid.setRowCount(grid.rowCount() + 1);
}

// --- the dialog ------------------------------------------------------------------------------

int TdlgComponent::Execute(TSearchCompRec& c, TOctopartMode m, int32_t ProdID) {
  // The terms come first: if they are not accepted, no dialog is built and c stays untouched.
  if (!AcceptOctoTerms()) return mrCancel;
  TdlgComponent dlg(QApplication::activeWindow());
  // The mode has to be set before SetComp, which reads it to decide whether the identifier mark is
  // shown.
  dlg.SetMode(m);
  dlg.SetComp(c);
  dlg.SetProductID(ProdID);
  const int result = dlg.exec();
  // Both results hand back the edited record, and the value tells the caller whether to go on to
  // the next component. Anything else, Esc included, becomes mrCancel and leaves c as it was.
  if (result == mrOk || result == mrContinue) {
    c = dlg.Comp();
    return result;
  }
  return mrCancel;
}

TdlgComponent::TdlgComponent(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Component search"));
  resize(1100, 720);
  auto* root = new QVBoxLayout(this);

  // The component's fields, each with the box that puts it into the search text.
  auto* fields = new QGroupBox(this);
  auto* grid = new QGridLayout(fields);
  fCmbClass = new QComboBox(fields);
  // The style is stored as the item's data, so SetComp can find an entry by style, independent of
  // its caption and position.
  for (const auto& c : kClasses) fCmbClass->addItem(QString::fromLatin1(c.caption), int(c.style));
  fCmbClass->setCurrentIndex(-1);
  fEdtValue = new QLineEdit(fields);
  fEdtManuf = new QLineEdit(fields);
  fEdtMPN = new QLineEdit(fields);
  fEdtPkgName = new QLineEdit(fields);
  fEdtPkgDescr = new QLineEdit(fields);
  fEdtText = new QLineEdit(fields);
  const QString captions[] = {
      QStringLiteral("Component class:"), QStringLiteral("Value:"),
      QStringLiteral("Manufacturer:"),    QStringLiteral("Manuf part #:"),
      QStringLiteral("Package name:"),    QStringLiteral("Additional search text:")};
  // The order here fixes what each index of fChecks means. SearchText lists its texts in the same
  // order and SetComp sets the boxes by number, so a new or moved field needs all three changed
  // together. The package description has no box and takes no part in the search.
  QWidget* editors[] = {fCmbClass, fEdtValue, fEdtManuf, fEdtMPN, fEdtPkgName, fEdtText};
  for (int i = 0; i < 6; ++i) {
    grid->addWidget(new QLabel(captions[i], fields), i, 0);
    grid->addWidget(editors[i], i, 1);
    fChecks[i] = new QCheckBox(fields);
    grid->addWidget(fChecks[i], i, 2);
  }
  grid->addWidget(new QLabel(QStringLiteral("Description:"), fields), 6, 0);
  grid->addWidget(fEdtPkgDescr, 6, 1, 1, 2);
  fMemoOriginal = new QPlainTextEdit(fields);
  fMemoOriginal->setReadOnly(true);
  fMemoOriginal->setMaximumHeight(70);
  fLblSize = new QLabel(fields);
  grid->addWidget(new QLabel(QStringLiteral("Original descr:"), fields), 0, 3);
  grid->addWidget(fMemoOriginal, 0, 4, 3, 1);
  grid->addWidget(new QLabel(QStringLiteral("Size:"), fields), 3, 3);
  grid->addWidget(fLblSize, 3, 4);

  // Search controls and the current choice.
  fSpnLimit = new QSpinBox(fields);
  fSpnLimit->setRange(1, 10);
  fSpnLimit->setValue(3);
  fSpnLimit->setToolTip(QStringLiteral("Maximum number of parts\r\nreturned by search request"));
  fSpnOffset = new QSpinBox(fields);
  fSpnOffset->setRange(0, 100000);
  auto* btnSearch = new QPushButton(QStringLiteral("Search"), fields);
  btnSearch->setToolTip(QStringLiteral("Shortcut: Ctrl+D"));
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(new QLabel(QStringLiteral("Part limit:"), fields));
  searchRow->addWidget(fSpnLimit);
  searchRow->addWidget(new QLabel(QStringLiteral("Offset:"), fields));
  searchRow->addWidget(fSpnOffset);
  searchRow->addWidget(btnSearch);
  grid->addLayout(searchRow, 4, 3, 1, 2);
  fLblSelMPN = new QLabel(fields);
  fLblSelManuf = new QLabel(fields);
  fImgUID = new QLabel(fields);
  fImgUID->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
  fImgUID->setToolTip(QStringLiteral("The chosen part carries the service's identifier"));
  fImgUID->hide();
  auto* selRow = new QHBoxLayout;
  selRow->addWidget(new QLabel(QStringLiteral("Selected manuf part #:"), fields));
  selRow->addWidget(fLblSelMPN, 1);
  selRow->addWidget(fImgUID);
  selRow->addWidget(new QLabel(QStringLiteral("Selected manufacturer:"), fields));
  selRow->addWidget(fLblSelManuf, 1);
  grid->addLayout(selRow, 5, 3, 1, 2);
  fLblHits = new QLabel(fields);
  fLblHits->hide();
  grid->addWidget(fLblHits, 6, 3, 1, 2);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(4, 3);
  root->addWidget(fields);

  auto* split = new QSplitter(Qt::Vertical, this);
  fTree = new QTreeWidget(split);
  fTree->setHeaderLabels({QStringLiteral("Manuf part # / SKU"), QStringLiteral("Alt"),
                          QStringLiteral("Brand (Manuf) / Supplier"), QStringLiteral("In stock"),
                          QStringLiteral("Description"), QStringLiteral("URL"),
                          QStringLiteral("UID")});
  fTree->setContextMenuPolicy(Qt::CustomContextMenu);
  fTree->setColumnWidth(colMPN, 200);
  fTree->setColumnWidth(colAlt, 40);
  fTree->setColumnWidth(colBrand, 190);
  fTree->setColumnWidth(colStock, 110);
  fTree->setColumnWidth(colDescr, 300);
  auto* grids = new QWidget(split);
  auto* gridRow = new QHBoxLayout(grids);
  gridRow->setContentsMargins(0, 0, 0, 0);
  fPnlSuppliers = new QWidget(grids);
  auto* suppBox = new QVBoxLayout(fPnlSuppliers);
  suppBox->setContentsMargins(0, 0, 0, 0);
  suppBox->addWidget(new QLabel(QStringLiteral("Suppliers:"), fPnlSuppliers));
  fGridSupp =
      pairGrid(QStringLiteral("Supplier"), QStringLiteral("Stock number (SKU)"), fPnlSuppliers);
  suppBox->addWidget(fGridSupp);
  auto* altsPanel = new QWidget(grids);
  auto* altsBox = new QVBoxLayout(altsPanel);
  altsBox->setContentsMargins(0, 0, 0, 0);
  altsBox->addWidget(new QLabel(QStringLiteral("Alternate parts:"), altsPanel));
  fGridAlts =
      pairGrid(QStringLiteral("Manufacturer"), QStringLiteral("Part number (MPN)"), altsPanel);
  altsBox->addWidget(fGridAlts);
  gridRow->addWidget(fPnlSuppliers);
  gridRow->addWidget(altsPanel);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  root->addWidget(split, 1);

  auto* buttons = new QHBoxLayout;
  auto* btnTerms = new QPushButton(QStringLiteral("View terms"), this);
  fBtnOK = new QPushButton(QStringLiteral("Copy MPN, Manuf (and\nalternates) to component"), this);
  fBtnContinue =
      new QPushButton(QStringLiteral("Copy MPN, Manuf (and alternates) to component\nThen approve, "
                                     "save, and continue with next component"),
                      this);
  auto* btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  addPoweredBy(buttons, this, [this](const QString& url) { openWebPage(url); });
  buttons->addWidget(btnTerms);
  buttons->addStretch(1);
  buttons->addWidget(fBtnOK);
  buttons->addWidget(fBtnContinue);
  buttons->addWidget(btnCancel);
  root->addLayout(buttons);
  // Enter in one of the edit fields starts a search instead of closing the dialog with one of the
  // copy buttons.
  btnSearch->setDefault(true);

  connect(btnSearch, &QPushButton::clicked, this, &TdlgComponent::Search);
  connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+D")), this), &QShortcut::activated, this,
          &TdlgComponent::Search);
  connect(btnTerms, &QPushButton::clicked, this,
          [] { ShowMsg(OctoTermsText(), MsgKind::Information); });
  connect(fBtnOK, &QPushButton::clicked, this, [this] { closeWith(mrOk); });
  connect(fBtnContinue, &QPushButton::clicked, this, [this] { closeWith(mrContinue); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  // Code that ticks a row, such as ChoosePart, comes through this connection as well, so user and
  // program choices share one path.
  connect(fTree, &QTreeWidget::itemChanged, this, &TdlgComponent::itemChanged);
  connect(fTree, &QTreeWidget::customContextMenuRequested, this, &TdlgComponent::treeMenu);
  connect(fGridSupp, &QTableWidget::cellChanged, this, [this] { gridEdited(fGridSupp); });
  connect(fGridAlts, &QTableWidget::cellChanged, this, [this] { gridEdited(fGridAlts); });
  connect(fGridSupp, &QTableWidget::cellPressed, this, [this](int row) { FMouseRow = row; });
  connect(fGridAlts, &QTableWidget::cellPressed, this, [this](int row) { FMouseRow = row; });
  connect(fGridSupp, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // rowAt gives -1 below the last row; deleteSupplierRow turns that down.
    FMouseRow = fGridSupp->rowAt(pos.y());
    QMenu menu(this);
    QAction* del = menu.addAction(QStringLiteral("Delete Supplier/SKU pair"));
    if (menu.exec(fGridSupp->viewport()->mapToGlobal(pos)) == del) deleteSupplierRow(FMouseRow);
  });
}

void TdlgComponent::SetMode(TOctopartMode m) {
  FMode = m;
  // This explicit hiding doubles as the mode's record: FillTree and Comp ask the panel's isHidden
  // to decide whether offers and suppliers are wanted.
  fPnlSuppliers->setVisible(m != omSearch);
  fTree->setColumnHidden(colStock, m == omSearch);
}

void TdlgComponent::SetComp(const TSearchCompRec& c) {
  fMemoOriginal->setPlainText(c.Original);
  fLblSize->setText(c.Size);
  // findData returns -1 for a style that is not in the list, which leaves the box without a
  // selection.
  fCmbClass->setCurrentIndex(fCmbClass->findData(int(c.Style)));
  fEdtValue->setText(c.Value);
  fEdtManuf->setText(c.ManufName);
  fEdtMPN->setText(c.ManufPN);
  fEdtPkgName->setText(c.PkgName);
  fEdtPkgDescr->setText(c.PkgDescr);
  fImgUID->setVisible(FMode != omSearch && !c.UID.isEmpty());
  fChecks[0]->setChecked(false);
  // Value and package name are searched by default only when no part number is known. With value
  // "10k", package "0402" and no part number, boxes 1, 3 and 4 are ticked; with a part number, box
  // 3 alone.
  fChecks[1]->setChecked(!c.Value.isEmpty() && c.ManufPN.isEmpty());
  fChecks[2]->setChecked(false);
  fChecks[3]->setChecked(true);
  fChecks[4]->setChecked(!c.PkgName.isEmpty() && c.ManufPN.isEmpty());
  fChecks[5]->setChecked(false);
  // Filling the grids would otherwise emit cellChanged for the cells and run gridEdited in the
  // middle of the fill.
  const QSignalBlocker s(fGridSupp);
  const QSignalBlocker a(fGridAlts);
  FillPairGrid(*fGridSupp, c.Suppliers);
  FillPairGrid(*fGridAlts, c.Alts);
}

// Builds a fresh record, so only the fields assigned here carry data. Manufacturer, part number
// and identifier come from the ticked tree row, not from the edit fields; without a ticked row
// they stay empty.
TSearchCompRec TdlgComponent::Comp() const {
  TSearchCompRec c;
  c.Value = fEdtValue->text();
  c.PkgName = fEdtPkgName->text();
  c.PkgDescr = fEdtPkgDescr->text();
  if (const QTreeWidgetItem* row = chosenRow()) {
    c.ManufName = row->text(colBrand);
    c.ManufPN = row->text(colMPN);
    c.UID = row->text(colUID);
  }
  c.Alts = PairGridLines(*fGridAlts, true);
  // isHidden reports only an explicit hide. isVisible would be false here after exec has closed
  // the dialog, and the suppliers would be lost.
  if (!fPnlSuppliers->isHidden()) c.Suppliers = PairGridLines(*fGridSupp, false);
  return c;
}

void TdlgComponent::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  fLblSelMPN->clear();
  fLblSelManuf->clear();
  FMouseRow = -1;
  if (!fEdtMPN->text().isEmpty())
    QMetaObject::invokeMethod(this, &TdlgComponent::Search, Qt::QueuedConnection);
}

// Joins the ticked fields, each followed by a space, and trims the ends only. Value "10k", an
// empty part number and package "0402", all ticked, give "10k  0402" with two spaces inside.
QString TdlgComponent::SearchText() const {
  const QString texts[] = {fCmbClass->currentText(), fEdtValue->text(),   fEdtManuf->text(),
                           fEdtMPN->text(),          fEdtPkgName->text(), fEdtText->text()};
  QString q;
  for (int i = 0; i < 6; ++i)
    if (fChecks[i]->isChecked()) q += texts[i] + u' ';
  return q.trimmed();
}

void TdlgComponent::Search() {
  bool any = false;
  for (QCheckBox* box : fChecks) any |= box->isChecked();
  // With no box ticked nothing is sent, and the tree keeps its earlier results.
  if (!any) return;
  TOctoArgs args;
  args.Init();
  TOctoPartResultSet set;
  try {
    set = dmOctopart().Search(SearchText(), fProductID, args, FMode != omSearch, fSpnLimit->value(),
                              fSpnOffset->value());
  } catch (const Exception& e) {  // transport, TLS, an answer that is no JSON
    ShowMsg(e.Message(), MsgKind::Error);
  }
  // Also reached after a reported error. The set is then still as constructed, so the earlier
  // results are replaced and not left standing as if they answered this search.
  FillTree(set);
}

void TdlgComponent::FillTree(const TOctoPartResultSet& set) {
  // While this is set, itemChanged returns at once, so building the rows cannot alter the labels
  // or the alternates.
  fFilling = true;
  fTree->setUpdatesEnabled(false);
  fTree->clear();
  fLblSelMPN->clear();
  fLblSelManuf->clear();
  QList<QTreeWidgetItem*> rows;
  QTreeWidgetItem* chosen = nullptr;
  for (const TOctoPartResult& result : set.results) {
    const TOctoPart& part = result.part;
    auto* row = new QTreeWidgetItem;
    row->setData(colMPN, kRowIsPart, true);
    row->setText(colMPN, part.mpn);
    row->setCheckState(colMPN, Qt::Unchecked);
    row->setCheckState(colAlt, Qt::Unchecked);
    row->setText(colBrand, part.ManufName());
    row->setText(colDescr, part.shortDescription);
    row->setText(colURL, part.slug);
    row->setText(colUID, part.id);
    // Bold marks a hit that agrees with the dialog's own fields, ignoring case; the description is
    // compared with the value field.
    const auto bold = [row](int column, bool on) {
      QFont f = row->font(column);
      f.setBold(on);
      row->setFont(column, f);
    };
    bold(colBrand, part.ManufName().compare(fEdtManuf->text(), Qt::CaseInsensitive) == 0);
    bold(colDescr, part.shortDescription.compare(fEdtValue->text(), Qt::CaseInsensitive) == 0);
    const bool sameMpn = part.mpn.compare(fEdtMPN->text(), Qt::CaseInsensitive) == 0;
    bold(colMPN, sameMpn);
    // Only the first part with the same number is taken, so with several makers of one number the
    // service's order decides which is ticked.
    if (sameMpn && !chosen) chosen = row;

    // Brokers' stock is no promise: the summary counts only the other sellers.
    int sellers = 0;
    int largest = 0;
    for (const TOctoPartSeller& s : part.sellers) {
      if (s.isBroker) continue;
      bool stocked = false;
      for (const TOctoOffer& o : s.offers)
        if (o.inventoryLevel > 0) {
          stocked = true;
          largest = std::max(largest, o.inventoryLevel);
        }
      sellers += stocked ? 1 : 0;
    }
    if (sellers > 0 && largest > 0) {
      // Reads "sellers with stock / largest single offer". One seller offering 500 and 1200, and
      // another with 0, give "1 / 1200": quantities are not added up. Without any such stock the
      // cell stays empty.
      row->setText(colStock, QStringLiteral("%1 / %2").arg(sellers).arg(largest));
      bold(colStock, true);
    }
    if (!fPnlSuppliers->isHidden()) {
      for (const TOctoPartSeller& s : part.sellers)
        for (const TOctoOffer& o : s.offers) {
          if (o.inventoryLevel == 0) break;
          auto* offer = new QTreeWidgetItem(row);
          // Offer rows reuse the part columns: the stock number stands under the part number and
          // the seller under the brand. addOfferToSuppliers and treeMenu read them back from
          // there. They get no check boxes.
          offer->setText(colMPN, o.sku);
          offer->setText(colBrand, s.Name());
          offer->setText(colStock, QString::number(o.inventoryLevel));
          offer->setText(colURL, s.company.homepageUrl);
        }
    }
    rows << row;
  }
  fTree->addTopLevelItems(rows);
  fTree->expandAll();
  fTree->setUpdatesEnabled(true);
  // Has to be cleared before ChoosePart. With the flag still set, itemChanged would ignore the
  // tick and neither the labels nor the alternates would follow it.
  fFilling = false;
  if (chosen) ChoosePart(chosen);
  fLblHits->setText(
      QStringLiteral("Displaying %1 of %2 matching parts").arg(rows.size()).arg(set.hits));
  fLblHits->show();
}

// Looks at top-level rows only and returns the first ticked one; itemChanged sees to it that no
// second one stays ticked.
QTreeWidgetItem* TdlgComponent::chosenRow() const {
  for (int i = 0; i < fTree->topLevelItemCount(); ++i)
    if (fTree->topLevelItem(i)->checkState(colMPN) == Qt::Checked) return fTree->topLevelItem(i);
  return nullptr;
}

// Refuses null and offer rows, since only a part can be the primary choice.
void TdlgComponent::ChoosePart(QTreeWidgetItem* row) {
  if (!row || row->parent()) return;
  row->setCheckState(colMPN, Qt::Checked);  // itemChanged does the rest
}

void TdlgComponent::itemChanged(QTreeWidgetItem* item, int column) {
  // Changes to offer rows are ignored, as are those this class makes itself while fFilling is set.
  if (fFilling || item->parent()) return;
  const bool ticked = item->checkState(column) == Qt::Checked;
  if (column == colAlt) {
    altToggled(item, ticked);
    return;
  }
  if (column != colMPN) return;
  // The check marks set below emit itemChanged again; the flag stops those nested calls, which
  // would clear the labels just written.
  fFilling = true;
  if (ticked) {
    for (int i = 0; i < fTree->topLevelItemCount(); ++i)
      if (fTree->topLevelItem(i) != item)
        fTree->topLevelItem(i)->setCheckState(colMPN, Qt::Unchecked);
    fLblSelMPN->setText(item->text(colMPN));
    fLblSelManuf->setText(item->text(colBrand));
    fImgUID->setVisible(FMode != omSearch);
    // The chosen part cannot be its own alternate. With fFilling set, this untick does not reach
    // altToggled, so the loop below removes the pair from the grid itself.
    item->setCheckState(colAlt, Qt::Unchecked);
    // Runs from the bottom up, because removing a row shifts those below it and a forward loop
    // would skip one.
    for (int r = fGridAlts->rowCount() - 1; r >= 0; --r)
      if (cell(*fGridAlts, r, 0) == item->text(colBrand) &&
          cell(*fGridAlts, r, 1) == item->text(colMPN)) {
        const QSignalBlocker block(fGridAlts);
        removeGridRow(*fGridAlts, r);
      }
  } else {
    fLblSelMPN->clear();
    fLblSelManuf->clear();
    fImgUID->hide();
  }
  fFilling = false;
}

void TdlgComponent::altToggled(QTreeWidgetItem* row, bool ticked) {
  const QSignalBlocker block(fGridAlts);
  if (row->checkState(colMPN) == Qt::Checked) {  // the primary part is no alternate of itself
    if (ticked) {
      // Without the flag, taking the tick back would call itemChanged and so this method a second
      // time.
      fFilling = true;
      row->setCheckState(colAlt, Qt::Unchecked);
      fFilling = false;
    }
    return;
  }
  const QString manuf = row->text(colBrand);
  const QString mpn = row->text(colMPN);
  if (ticked) {
    // Compares exactly, as the removal below does, so the pair that a tick adds is also the one
    // that an untick finds.
    addPair(*fGridAlts, manuf, mpn, Qt::CaseSensitive);
    return;
  }
  // Matches by text, so unticking also removes an equal pair that was loaded with the component or
  // typed by hand. One match is removed per untick.
  for (int r = fGridAlts->rowCount() - 1; r >= 0; --r)
    if (cell(*fGridAlts, r, 0) == manuf && cell(*fGridAlts, r, 1) == mpn) {
      removeGridRow(*fGridAlts, r);
      return;
    }
}

// Takes offer rows only. Case is ignored, so "Acme" with "ab1" is not added again when "ACME" with
// "AB1" is already listed.
void TdlgComponent::addOfferToSuppliers(QTreeWidgetItem* row) {
  if (!row || !row->parent()) return;
  const QSignalBlocker block(fGridSupp);
  addPair(*fGridSupp, row->text(colBrand), row->text(colMPN), Qt::CaseInsensitive);
}

void TdlgComponent::deleteSupplierRow(int row) {
  // Only a data row that is not the last (empty) one.
  if (row < 0 || row >= fGridSupp->rowCount() - 1) return;
  const QSignalBlocker block(fGridSupp);
  removeGridRow(*fGridSupp, row);
}

void TdlgComponent::treeMenu(const QPoint& pos) {
  QTreeWidgetItem* row = fTree->itemAt(pos);
  // Makes the clicked row current, because the copy command below reads the current item. A click
  // on empty space leaves the earlier row current, and its description is copied.
  if (row) fTree->setCurrentItem(row);
  const bool offer = row && row->parent();
  QMenu menu(this);
  QAction* add = offer ? menu.addAction(QStringLiteral("Add to Suppliers list")) : nullptr;
  QAction* copy = menu.addAction(QStringLiteral("Copy description to component"));
  QAction* web = nullptr;
  QString target;
  if (row) {
    if (offer) menu.addSeparator();
    // An offer's URL cell holds the seller's full home page address, while a part's holds only a
    // slug that needs the site in front.
    target = offer ? row->text(colURL) : QLatin1String(kOctopartSite) + row->text(colURL);
    web = menu.addAction(offer ? QStringLiteral("View Supplier's home page")
                               : QStringLiteral("View Octopart web page for part"));
    web->setStatusTip(target);
    web->setToolTip(target);
  }
  // QMenu does not show its actions' tooltips by default; this makes the target address visible
  // before it is opened.
  menu.setToolTipsVisible(true);
  QAction* chosen = menu.exec(fTree->viewport()->mapToGlobal(pos));
  // Leaving on null matters for the comparisons below: add and web may be null themselves and
  // would match a dismissed menu.
  if (!chosen) return;
  if (chosen == add) addOfferToSuppliers(row);
  if (chosen == copy && fTree->currentItem())
    fEdtPkgDescr->setText(fTree->currentItem()->text(colDescr));
  if (chosen == web) openWebPage(target);
}

// Offer addresses come from the service's answer, so each one is checked before it goes to
// OpenDocument. A non-empty refusal is the text shown to the user, and nothing is opened.
void TdlgComponent::openWebPage(const QString& url) {
  const QString refusal = WebAddressRefusal(url);
  if (!refusal.isEmpty()) {
    ShowMsg(refusal, MsgKind::Warning);
    return;
  }
  OpenDocument(url);
}

// Once text is typed into the last row, a new blank one appears below it. Clearing a cell removes
// no row.
void TdlgComponent::gridEdited(QTableWidget* grid) {
  const QSignalBlocker block(grid);
  KeepEmptyLastRow(*grid);
}

// The question is asked only for OK without a ticked part, and answering no keeps the dialog open.
// Other results close it directly.
void TdlgComponent::closeWith(int result) {
  if (result == mrOk && !chosenRow() &&
      !AskYesNo(QStringLiteral(
          "You have not specified a manufacturer part number.\r\nAre you sure you wish to exit?")))
    return;
  done(result);
}

#include "moc_dlgComponent.cpp"
