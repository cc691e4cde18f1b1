/*
 * Lets the user map the columns of a spreadsheet or text parts list to BOM fields, correct the
 * result and apply it to the component layers. A loaded sheet becomes fBom.Source, whose row 0
 * holds the field each column is mapped to and whose column 0 holds row numbers. A build turns
 * that into fBom.Parsed, which is applied on OK. The two tables are views drawn from fBom, and
 * edits in them are copied back to it. Option changes restart a short timer that ends in a build,
 * while source edits build at once. fFilling marks changes made by the program, so that the
 * widgets' signals do not loop back into the handlers.
 */
#include "assembly/dlgBOMImport.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "widgets/ShellUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

const char* const kMenuItems[] = {
    "<none>",          "Designator",    "Manuf part #", "Manufacturer",  "Value",
    "Package",         "Description",   "Mounting",     "DNP",           "Height",
    "Additional info", "Supplier name", "Supplier SKU", "Alternate MPN", "Alternate manuf"};
// Indexes into kParsedBomNames of the kinds that one source column at a time may carry. Kinds
// outside this list can be given to several columns without a question.
const int kSingleColumns[] = {1, 2, 3, 7, 8, 9};

TextRequest ask(const QString& caption, const QString& prompt, const QString& value) {
  TextRequest r;
  r.caption = caption;
  r.prompt = prompt;
  r.value = value;
  return r;
}

// A hint bar in the style's hint colours (its tool tips'): a fixed pale background under the
// style's text colour was unreadable in a dark style.
QLabel* panel(QWidget* parent, const QString& text = {}) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QStringLiteral("hintBar"));
  l->setWordWrap(true);
  const QPalette p = QApplication::palette();
  l->setStyleSheet(
      QStringLiteral("background: %1; color: %2; padding: 4px")
          .arg(p.color(QPalette::ToolTipBase).name(), p.color(QPalette::ToolTipText).name()));
  // Starts hidden, since most of these bars have text only after a build; whoever has something to
  // say shows the bar.
  l->hide();
  return l;
}

}  // namespace

// Runs the whole import and returns -1 when the user declines a warning or cancels. Otherwise the
// result tells which layers the import created. fn is emptied first, so it stays empty on each
// early return and also when the BOM came from the stream.
int TdlgBOMImport::Execute(
    QIODevice* str, TCompLayers& lays, TQelPoint sw, QString& fn, bool alert) {
  fn.clear();
  if (!lays.Top && !lays.Bottom &&
      !AskYesNo(QStringLiteral(
          "You have not imported Pick and Place data.\r\nWe strongly recommend that you import PnP "
          "data\r\nprior to importing BOM data.\r\nAre you sure you wish continue without first "
          "importing PnP data?")))
    return -1;
  // An X of INT32_MAX is how the caller says that the board has no outline.
  const bool noOutline = sw.X == INT32_MAX;
  if (noOutline &&
      !AskYesNo(QStringLiteral(
          "You have not defined the outline (contour) of the board.\r\nWe strongly recommend that "
          "define the board outline\r\nprior to importing BOM data.\r\nAre you sure you wish "
          "continue with an undefined board outline?")))
    return -1;
  TdlgBOMImport dlg(QApplication::activeWindow());
  // Without a stream the empty name makes SetFileName ask for a file. Cancelling that question
  // still opens the dialog, with empty grids and the "Load file" button.
  if (str)
    dlg.SetStream(str);
  else
    dlg.SetFileName(QString());
  const TQelPoint corner = NewComponentCorner(sw, lays);
  // Noted before the dialog runs, because OK works on this same lays object and can add layers to
  // it.
  const bool hadTop = lays.Top, hadBottom = lays.Bottom;
  dlg.SetLayers(&lays, corner);
  dlg.SetAlerts(alert);
  if (dlg.exec() != QDialog::Accepted) return -1;
  if (!dlg.FromOwnTempFile()) fn = dlg.FileName();
  // Bit 1 stands for a new top layer, bit 2 for a new bottom one. If only the bottom existed
  // before and the top was added, the result is 1; if both are new it is 3; 0 means an accepted
  // import that added no layer.
  return (!hadTop && lays.Top ? 1 : 0) + (!hadBottom && lays.Bottom ? 2 : 0);
}

// Builds the widgets first and connects their signals afterwards, so the starting values set on
// the way trigger no build. The dialog has no data until SetStream or SetFileName is called.
TdlgBOMImport::TdlgBOMImport(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Import BOM"));
  auto* root = new QHBoxLayout(this);

  auto* opts = new QWidget(this);
  auto* form = new QFormLayout(opts);
  spinHdr = new QSpinBox(opts);
  spinHdr->setRange(0, 1000);
  auto* hdr = new QWidget(opts);
  auto* hdrLay = new QHBoxLayout(hdr);
  hdrLay->setContentsMargins(0, 0, 0, 0);
  hdrLay->addWidget(new QLabel(QStringLiteral("Ignore first"), hdr));
  hdrLay->addWidget(spinHdr);
  hdrLay->addWidget(new QLabel(QStringLiteral("rows"), hdr));
  form->addRow(hdr);
  edtIgnore = new QLineEdit(opts);
  form->addRow(QStringLiteral("Ignore rows\r\nstarting with:"), edtIgnore);
  auto* btnClear = new QPushButton(QStringLiteral("Clear grid"), opts);
  auto* btnFile = new QPushButton(QStringLiteral("Load file"), opts);
  form->addRow(btnClear, btnFile);
  edtDes = new QLineEdit(opts);
  form->addRow(QStringLiteral("Designator\rdelimiter:"), edtDes);
  chkHyphen = new QCheckBox(QStringLiteral("Allow - or .. in designator"), opts);
  form->addRow(chkHyphen);
  edtDNP = new QLineEdit(opts);
  form->addRow(QStringLiteral("Do Not Place text"), edtDNP);
  edtAlt = new QLineEdit(opts);
  form->addRow(QStringLiteral("MPN/manuf.\rdelimiter"), edtAlt);
  edtSKU = new QLineEdit(opts);
  form->addRow(QStringLiteral("Supplier name/\rSKU delimiter:"), edtSKU);
  pnlMntTxt = new QWidget(opts);
  auto* mntTxt = new QFormLayout(pnlMntTxt);
  mntTxt->setContentsMargins(0, 0, 0, 0);
  edtSMD = new QLineEdit(pnlMntTxt);
  edtPTH = new QLineEdit(pnlMntTxt);
  mntTxt->addRow(QStringLiteral("SMD text"), edtSMD);
  mntTxt->addRow(QStringLiteral("Thru-hole text"), edtPTH);
  form->addRow(pnlMntTxt);
  pnlMntDef = new QWidget(opts);
  auto* mntDef = new QFormLayout(pnlMntDef);
  mntDef->setContentsMargins(0, 0, 0, 0);
  // A radio group of the mount styles; its button IDs are the styles' indexes, "None" (2) chosen.
  const auto radioGroup = [&](const QString& title) {
    auto* box = new QGroupBox(title, pnlMntDef);
    auto* row = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    int id = 0;
    // The order fixes the IDs 0, 1 and 2. checkedId() goes straight into the options, so another
    // order would change what a stored number means.
    for (const QString& style : {QStringLiteral("SMD"), QStringLiteral("TH"), QStringLiteral("None")}) {
      auto* b = new QRadioButton(style, box);
      row->addWidget(b);
      group->addButton(b, id++);
    }
    group->button(2)->setChecked(true);
    mntDef->addRow(box);
    return group;
  };
  rgMnt = radioGroup(QStringLiteral("Default mount style"));
  rgConn = radioGroup(QStringLiteral("Connector mount style"));
  form->addRow(pnlMntDef);
  // Nothing is mapped yet, so the default mount styles show first; optionsChanged swaps the two
  // panels once a mounting column is mapped.
  pnlMntTxt->hide();
  form->addRow(new QLabel(QStringLiteral("Mark as Equivalent or better:"), opts));
  chkEqCap = new QCheckBox(QStringLiteral("Capacitors"), opts);
  chkEqRes = new QCheckBox(QStringLiteral("Resistors"), opts);
  form->addRow(chkEqCap, chkEqRes);
  edtEq = new QLineEdit(opts);
  form->addRow(QStringLiteral("except:"), edtEq);
  chkSave = new QCheckBox(QStringLiteral("Save settings"), opts);
  chkSave->setChecked(true);
  auto* btnSettings = new QPushButton(QStringLiteral("Clear stored settings"), opts);
  btnSettings->setObjectName(QStringLiteral("btnClearSettings"));
  // Each on a row of its own: beside the check box in the narrow options column the button's
  // caption was cut at both ends.
  form->addRow(chkSave);
  form->addRow(btnSettings);
  opts->setMaximumWidth(330);
  root->addWidget(opts);

  auto* right = new QVBoxLayout;
  pnlAlert = panel(
      this,
      QStringLiteral("Set check marks by components that you wish to give special attention after "
                     "import. They will be alerted (highlighted with red text) in the component "
                     "list."));
  auto* pnlHdrs = panel(
      this, QStringLiteral("Click on the column headers to map source file columns to parsed BOM "
                           "columns"));
  pnlHdrs->show();
  right->addWidget(pnlAlert);
  right->addWidget(pnlHdrs);
  auto* split = new QSplitter(Qt::Vertical, this);
  auto* src = new QWidget(split);
  auto* srcLay = new QVBoxLayout(src);
  srcLay->setContentsMargins(0, 0, 0, 0);
  book = new QTabBar(src);
  book->setObjectName(QStringLiteral("book"));
  book->addTab(
      QStringLiteral("Sheet"));  // measured with a tab: a bar without tabs asks for no height
  book->setMinimumHeight(book->sizeHint().height());
  book->removeTab(0);
  srcLay->addWidget(book);
  bookGrid = new QTableWidget(src);
  bookGrid->setObjectName(QStringLiteral("bookGrid"));
  bookGrid->horizontalHeader()->hide();
  bookGrid->verticalHeader()->hide();
  bookGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  srcLay->addWidget(bookGrid);
  auto* out = new QWidget(split);
  auto* outLay = new QVBoxLayout(out);
  outLay->setContentsMargins(0, 0, 0, 0);
  gridOut = new QTableWidget(out);
  gridOut->setObjectName(QStringLiteral("gridOut"));
  gridOut->verticalHeader()->hide();
  gridOut->setContextMenuPolicy(Qt::CustomContextMenu);
  outLay->addWidget(gridOut);
  pnlDes = panel(out);
  pnlDNP = panel(out);
  pnlRanges = panel(out);
  outLay->addWidget(pnlDes);
  outLay->addWidget(pnlDNP);
  outLay->addWidget(pnlRanges);
  right->addWidget(split, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btnOK = buttons->button(QDialogButtonBox::Ok);
  btnOK->setEnabled(false);
  right->addWidget(buttons);
  root->addLayout(right, 1);
  ResizeWithinScreen(*this, 1280, 820);

  // Gathers fast typing into one build: each change starts the 700 ms again, and only a pause that
  // long lets the build run.
  tim = new QTimer(this);
  tim->setSingleShot(true);
  tim->setInterval(700);
  connect(tim, &QTimer::timeout, this, [this] { buildParsed(); });
  connect(spinHdr, &QSpinBox::valueChanged, this, [this] { optionsChanged(); });
  for (QLineEdit* e : {edtIgnore, edtDes, edtDNP, edtAlt, edtSKU, edtSMD, edtPTH})
    connect(e, &QLineEdit::textChanged, this, [this] { optionsChanged(); });
  connect(chkHyphen, &QCheckBox::toggled, this, [this] { optionsChanged(); });
  // A choice toggles two buttons, the old one off and the new one on. Reacting only to "on" counts
  // it as one change.
  for (QButtonGroup* g : {rgMnt, rgConn})
    connect(g, &QButtonGroup::idToggled, this, [this](int, bool on) {
      if (on) optionsChanged();
    });
  connect(book, &QTabBar::currentChanged, this, [this] { LoadSheet(); });
  connect(bookGrid, &QTableWidget::cellChanged, this, &TdlgBOMImport::sourceCellChanged);
  connect(bookGrid, &QTableWidget::cellClicked, this, &TdlgBOMImport::headerClicked);
  connect(gridOut, &QTableWidget::cellChanged, this, &TdlgBOMImport::parsedCellChanged);
  connect(buttons, &QDialogButtonBox::accepted, this, &TdlgBOMImport::okClicked);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(btnClear, &QPushButton::clicked, this, [this] {
    // Removing tabs changes the current one and would call LoadSheet each time, and resetting the
    // spin box would start the timer. The flag holds both back until the grids are redrawn from
    // the emptied data.
    fFilling = true;
    while (book->count()) book->removeTab(0);
    // This grid has no rows at all, which done() takes as "no sheet loaded" and so leaves the
    // stored settings alone.
    fBom.Source = BomGrid();
    fBom.Parsed.clear();
    spinHdr->setValue(0);
    fFilling = false;
    showSource();
    showParsed();
  });
  connect(btnFile, &QPushButton::clicked, this, [this, btnClear] {
    const QString name = AskOpenFileName(
        QStringLiteral("Select source BOM file"),
        QStringLiteral("Excel files (*.xls);;Text BOM files (*.txt *.bom *.csv);;All "
                       "files (*.*)"));
    // The name is asked for before anything is cleared, so cancelling keeps the present grids.
    if (name.isEmpty()) return;
    btnClear->click();
    SetFileName(name);
  });
  connect(btnSettings, &QPushButton::clicked, this, [this] {
    TIniFile ini(ConfigIniPath());
    BomImport::EraseSettings(ini);
    // This covers every line edit in the dialog, including the one inside the spin box, which
    // setValue fills again on the next line.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->clear();
    spinHdr->setValue(0);
    rgMnt->button(2)->setChecked(true);
    chkHyphen->setChecked(false);
  });

  // The source grid's menu.
  connect(bookGrid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Read before the menu opens and captured by value, so the paste goes after the row under the
    // click. Below the last row rowAt gives -1, which disables the paste.
    const int clicked = bookGrid->rowAt(at.y());
    QMenu menu(this);
    QAction* a = menu.addAction(QStringLiteral("&Change text in selected cells"), this,
                                [this] { changeSelectedCells(*bookGrid); });
    a->setEnabled(bookGrid->selectedItems().size() > 1);
    a = menu.addAction(QStringLiteral("Change &text of selected column"), this, [this] {
      const int col = bookGrid->currentColumn();
      // Row 0 holds the mapped kinds, not data, so with the current cell there the box starts
      // empty.
      QString text = bookGrid->currentRow() > 0 && bookGrid->currentItem()
                         ? bookGrid->currentItem()->text()
                         : QString();
      if (InputQuery(
              ask(QStringLiteral("Fill all cells in column"), QStringLiteral("Cell text:"), text),
              text))
        fillColumn(*bookGrid, col, text);
    });
    // Column 0 holds the row numbers and -1 means no current cell; neither may be filled.
    a->setEnabled(bookGrid->currentColumn() > 0);
    menu.addAction(QStringLiteral("&Search and replace in selected column"), this, [this] { searchAndReplace(); });
    menu.addAction(QStringLiteral("&Add column"), this, [this] {
      // Writing one past the last column is what widens the grid; the new column starts without a
      // kind.
      fBom.Source.setCell(0, fBom.Source.colCount(), QString());
      showSource();
    });
    a = menu.addAction(QStringLiteral("&Paste row(s) after clicked row"), this, [this, clicked] {
      pasteRows(clicked, QGuiApplication::clipboard()->text());
    });
    a->setEnabled(clicked >= 0);
    QMenu* sub = menu.addMenu(QStringLiteral("Rearrange cells"));
    sub->addAction(
        QStringLiteral("Join continuation rows (one component spread over several rows)"), this,
        [this] { rearrangeCells(); });
    menu.exec(bookGrid->viewport()->mapToGlobal(at));
  });
  // The parsed grid's menu.
  connect(gridOut, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A click below the last row gives -1 + 1 = 0, which is the parsed header row, so 0 doubles as
    // "no row" when the delete action is enabled.
    const int clicked = gridOut->rowAt(at.y()) + 1;  // table row 0 is parsed row 1
    QMenu menu(this);
    QAction* a = menu.addAction(QStringLiteral("&Change text in selected cells"), this,
                                [this] { changeSelectedCells(*gridOut); });
    a->setEnabled(gridOut->selectedItems().size() > 1);
    menu.addAction(QStringLiteral("Change &text of selected column"), this, [this] {
      QString text = gridOut->currentItem() ? gridOut->currentItem()->text() : QString();
      if (InputQuery(
              ask(QStringLiteral("Fill all cells in column"), QStringLiteral("Cell text:"), text),
              text))
        fillColumn(*gridOut, gridOut->currentColumn(), text);
    });
    a = menu.addAction(QStringLiteral("&Delete row"), this,
                       [this, clicked] { deleteParsedRow(clicked); });
    a->setEnabled(clicked > 0);
    menu.exec(gridOut->viewport()->mapToGlobal(at));
  });
}

// Destroying the dialog also destroys the QTemporaryFile it holds, which removes the stream's copy
// from disk.
TdlgBOMImport::~TdlgBOMImport() = default;

// The flag is kept in fAlerts as well as in the options, because controlsToOptions writes it back
// from there before each build.
void TdlgBOMImport::SetAlerts(bool alerts) {
  fAlerts = alerts;
  fBom.Options.Alerts = alerts;
  pnlAlert->setVisible(alerts);
}

// Keeps only the pointer, so the layers must outlive the dialog. With a null pointer okClicked
// applies the BOM to an empty set of its own.
void TdlgBOMImport::SetLayers(TCompLayers* lays, TQelPoint corner) {
  fLays = lays;
  fCorner = corner;
}

// Compares names rather than testing only for the temporary file: after the stream's copy is
// loaded the user may load another file, and Execute must then report that one.
bool TdlgBOMImport::FromOwnTempFile() const {
  return fStreamFile && fStreamFile->fileName() == fFileName;
}

// Copies the stream to a temporary file, so that streams and files take the same way through
// SetFileName. A null stream, or one of 99 bytes or fewer, is ignored and leaves the dialog as it
// was.
void TdlgBOMImport::SetStream(QIODevice* str) {
  if (!str || str->size() <= 99) return;
  str->seek(0);
  const QByteArray bytes = str->readAll();
  const char* ext = ".txt";
  // A stream has no file name, so the extension is chosen from the content; whatever is not
  // recognised as a workbook stays ".txt".
  switch (TWorkbook::Recognize(bytes)) {
    case TWorkbook::Kind::Ods:
      ext = ".ods";
      break;
    case TWorkbook::Kind::Xlsx:
      ext = ".xlsx";
      break;
    case TWorkbook::Kind::Xls:
      ext = ".xls";
      break;
    case TWorkbook::Kind::Text:
      break;
  }
  // A unique file of ours, so closing removes only what this dialog wrote.
  auto file = std::make_unique<QTemporaryFile>(
      QDir(GetTempFolder()).filePath(QStringLiteral("BOMstream-XXXXXX")) + QLatin1String(ext));
  // The flush matters because the copy is read back by its name while this object still has it
  // open; unflushed bytes would be missing. On failure the local pointer deletes the partial file
  // and an earlier copy stays in place.
  if (!file->open() || file->write(bytes) != bytes.size() || !file->flush()) {
    ShowMsg(QStringLiteral("Unable to write a temporary copy of the BOM: ") + file->errorString(),
            MsgKind::Error);
    return;
  }
  // Stored before loading, since the file would vanish with the local pointer at the end of this
  // method. An earlier temporary copy is deleted by the assignment.
  fStreamFile = std::move(file);
  SetFileName(fStreamFile->fileName());
}

void TdlgBOMImport::SetFileName(const QString& name) {
  QString file = name;
  if (file.isEmpty())
    file = AskOpenFileName(
        QStringLiteral("Select source BOM file"),
        QStringLiteral(
            "Spreadsheets and text (*.xls *.xlsx *.ods *.txt *.bom *.csv);;All files (*.*)"));
  if (file.isEmpty()) return;
  try {
    // Load throws before the assignment takes place, so a file that cannot be read leaves fBook
    // and fFileName as they were.
    fBook = TWorkbook::Load(file);
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return;
  }
  fFileName = file;
  // The first tab added becomes current and emits currentChanged. Held back here, it cannot load a
  // sheet while the tabs are incomplete; the explicit LoadSheet below does it once.
  fFilling = true;
  while (book->count()) book->removeTab(0);
  for (const TWorkbookSheet& s : fBook.Sheets) book->addTab(s.Title);
  fFilling = false;
  book->setCurrentIndex(0);
  LoadSheet();
}

// Rebuilds fBom.Source from the chosen tab, restores the stored settings, looks for the start of
// the data and schedules a build. Any edits made to the source grid before are dropped. Without a
// valid tab it shows an empty grid.
void TdlgBOMImport::LoadSheet() {
  if (fFilling) return;
  const int idx = book->currentIndex();
  BomGrid& g = fBom.Source;
  g = BomGrid();
  if (idx < 0 || idx >= fBook.SheetCount()) {
    showSource();
    return;
  }
  const TWorkbookSheet& sheet = fBook.Sheets.at(idx);
  // One column more than the sheet, for the row numbers: 3 sheet columns make 4 here. Even an
  // empty sheet gets 2, so there is a column to map.
  const int cols = std::max(2, 1 + sheet.ColumnCount());
  // Row 0 is for the kinds, which moves the data down by one: sheet row 0 becomes grid row 1 and
  // carries the number "1".
  g.cells << QStringList(cols, QString());
  for (int r = 0; r < sheet.RowCount(); ++r) {
    QStringList row(cols, QString());
    row[0] = QString::number(r + 1);
    const QStringList& cells = sheet.Rows.at(r);
    for (int c = 0; c < cells.size(); ++c) row[c + 1] = cells.at(c);
    g.cells << row;
  }
  fHdrRow = 0;
  {
    TIniFile ini(ConfigIniPath());
    fBom.LoadSettings(ini);
  }
  optionsToControls();
  // The first data row in grid terms: with 3 rows to ignore, rows 1 to 3 are skipped and data
  // starts at row 4.
  fStartRow = spinHdr->value() + 1;
  const QFontMetrics fm(bookGrid->font());
  // The analysis gets text widths through this function, measured in the grid's own font, and
  // needs no widget itself.
  AnalyseBomGrid(g, fStartRow, fHdrRow,
                 [&fm](const QString& s) { return fm.horizontalAdvance(s); });
  showSource();
  // Only ever raises the count. If the stored value is 3 and the analysis puts the start at row 6,
  // the box goes to 5; a start at row 2 leaves it at 3.
  if (spinHdr->value() < fStartRow) spinHdr->setValue(fStartRow - 1);
  optionsChanged();
}

// Redraws the whole source table from fBom.Source. This deletes all items and the selection, so
// item pointers taken earlier are invalid afterwards. fFilling ends up false whatever it was
// before, so a caller cannot keep it set across this call.
void TdlgBOMImport::showSource() {
  fFilling = true;
  const BomGrid& g = fBom.Source;
  bookGrid->clear();
  bookGrid->setRowCount(g.rowCount());
  bookGrid->setColumnCount(g.colCount());
  for (int r = 0; r < g.rowCount(); ++r)
    for (int c = 0; c < g.colCount(); ++c) {
      auto* it = new QTableWidgetItem(g.cell(r, c));
      if (r == 0 || c == 0) {
        // Leaves out the editable and selectable flags, so kinds change only through the header
        // menu and row numbers not at all.
        it->setFlags(Qt::ItemIsEnabled);
        it->setBackground(palette().button());
        if (r == 0 && c > 0) {
          QFont f = it->font();
          f.setBold(true);
          it->setFont(f);
        }
      }
      bookGrid->setItem(r, c, it);
    }
  bookGrid->resizeColumnsToContents();
  capColumns();
  fFilling = false;
}

// Keeps one long description from pushing the other columns out of sight: in a grid 1000 pixels
// wide no column stays wider than 250.
void TdlgBOMImport::capColumns() {
  // A quarter of the workbook's width at most; before the window is shown its width is not known.
  if (!bookGrid->isVisible()) return;
  const int cap = bookGrid->width() / 4;
  for (int c = 0; c < bookGrid->columnCount(); ++c)
    if (bookGrid->columnWidth(c) > cap) bookGrid->setColumnWidth(c, cap);
}

// Execute loads the sheet before the dialog is visible, when capColumns does nothing, so the cap
// is applied here.
void TdlgBOMImport::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  capColumns();
}

// The controls are the authority for the options. This runs before each build and before saving,
// overwriting what fBom.Options held.
void TdlgBOMImport::controlsToOptions() {
  BomImportOptions& o = fBom.Options;
  o.Hdr = spinHdr->value();
  o.Ignore = edtIgnore->text();
  o.DesSep = edtDes->text();
  o.Hyphen = chkHyphen->isChecked();
  o.DNPText = edtDNP->text();
  o.AltSep = edtAlt->text();
  o.SKUSep = edtSKU->text();
  o.SMDText = edtSMD->text();
  o.PTHText = edtPTH->text();
  o.MntDef = rgMnt->checkedId();
  o.ConnMnt = rgConn->checkedId();
  o.EqCap = chkEqCap->isChecked();
  o.EqRes = chkEqRes->isChecked();
  o.EqExcept = edtEq->text();
  o.Alerts = fAlerts;
}

void TdlgBOMImport::optionsToControls() {
  const BomImportOptions& o = fBom.Options;
  // Restores the earlier flag instead of clearing it, so a caller that has set it stays protected.
  // Without the flag each setText below would restart the timer.
  const bool was = fFilling;
  fFilling = true;
  spinHdr->setValue(o.Hdr);
  edtIgnore->setText(o.Ignore);
  edtDes->setText(o.DesSep);
  edtDNP->setText(o.DNPText);
  edtAlt->setText(o.AltSep);
  edtSKU->setText(o.SKUSep);
  edtSMD->setText(o.SMDText);
  edtPTH->setText(o.PTHText);
  // A stored style out of range shows "None", as it acts.
  rgMnt->button(o.MntDef >= 0 && o.MntDef <= 2 ? o.MntDef : 2)->setChecked(true);
  fFilling = was;
}

// The common end of every option or mapping change. It shows the fitting mount panel and starts
// the wait for a build.
void TdlgBOMImport::optionsChanged() {
  if (fFilling) return;
  tim->stop();
  // With a source column mapped to parsed column 7 the dialog asks for the texts that mean SMD and
  // thru-hole; without one it asks for default styles.
  const bool mapped = fBom.SourceColumnOf(7) >= 0;
  pnlMntTxt->setVisible(mapped);
  pnlMntDef->setVisible(!mapped);
  // Lets the panel switch appear at once. The timer is stopped above and started only below, so no
  // timed build can run inside this call.
  QApplication::processEvents();
  tim->start();
}

// Runs a waiting build now, so that an option changed less than 700 ms before OK still counts.
void TdlgBOMImport::flushTimer() {
  if (tim->isActive()) {
    tim->stop();
    buildParsed();
  }
}

void TdlgBOMImport::buildParsed() {
  // Handlers also call this directly, and a timer still waiting would only repeat the same build.
  tim->stop();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  controlsToOptions();
  // The build may settle on another designator delimiter. Comparing with the text before shows
  // whether the edit box must follow.
  const QString sepBefore = fBom.Options.DesSep;
  fBom.BuildParsedBom();
  QApplication::restoreOverrideCursor();
  showParsed();
  // Setting the text leads through optionsChanged to one more build; that one ends the chain when
  // it leaves the delimiter alone.
  if (fBom.Options.DesSep != sepBefore) edtDes->setText(fBom.Options.DesSep);  // restarts the timer
}

// Redraws the parsed table, the hint bars and the OK button from fBom. Parsed row 0 is the header
// and is not shown, so table row r is parsed row r + 1; every handler of this table makes that
// shift.
void TdlgBOMImport::showParsed() {
  fFilling = true;
  gridOut->clear();
  gridOut->setColumnCount(15);
  QStringList header;
  for (const char* n : kParsedBomNames) header << QString::fromLatin1(n);
  gridOut->setHorizontalHeaderLabels(header);
  // A cleared Parsed has size 0, and 0 - 1 must not become a row count.
  const int rows = std::max(0, int(fBom.Parsed.size()) - 1);
  gridOut->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    const QStringList& p = fBom.Parsed.at(r + 1);
    for (int c = 0; c < 15; ++c) {
      auto* it = new QTableWidgetItem(p.value(c));
      if (c == 0) it->setFlags(Qt::ItemIsEnabled);
      // Checked runs parallel to Parsed and uses the same row numbers. value() gives false where
      // it has no entry.
      if (c == 1 && fAlerts)
        it->setCheckState(fBom.Checked.value(r + 1) ? Qt::Checked : Qt::Unchecked);
      gridOut->setItem(r, c, it);
    }
  }
  gridOut->resizeColumnsToContents();
  pnlDes->setText(fBom.NoDesignatorText());
  pnlDes->setVisible(!fBom.NoDesignatorRows.isEmpty());
  pnlDNP->setText(fBom.DnpText());
  pnlDNP->setVisible(!fBom.DnpSuspects.isEmpty());
  pnlRanges->setText(
      QStringLiteral("These designator ranges are too large to expand and stay as they are: ") +
      fBom.TooLargeRanges.join(QStringLiteral(", ")));
  pnlRanges->setVisible(!fBom.TooLargeRanges.isEmpty());
  btnOK->setEnabled(fBom.OkEnabled());
  fFilling = false;
}

void TdlgBOMImport::sourceCellChanged(int row, int col) {
  if (fFilling || row < 1 || col < 1) return;
  // The table already shows the new text, so only the data needs it before the build.
  fBom.Source.setCell(row, col, bookGrid->item(row, col)->text());
  buildParsed();
}

// Also runs when a check mark is toggled, since Qt reports that as a cell change too. The row then
// counts as edited like any other.
void TdlgBOMImport::parsedCellChanged(int row, int col) {
  if (fFilling) return;
  const int p = row + 1;
  if (p >= fBom.Parsed.size()) return;
  fBom.Parsed[p][col] = gridOut->item(row, col)->text();
  if (col == 1 && fAlerts) fBom.Checked[p] = gridOut->item(row, col)->checkState() == Qt::Checked;
  // A "*" after the row label marks a row changed by hand: "7" becomes "7*", and the test keeps
  // further edits from adding a second star.
  if (!fBom.Parsed[p][0].endsWith(u'*')) {
    fBom.Parsed[p][0] += u'*';
    // Writing the label is itself a cell change and would call this method again.
    fFilling = true;
    gridOut->item(row, 0)->setText(fBom.Parsed[p][0]);
    fFilling = false;
  }
  // okClicked disables OK when a check fails; an edit by hand gives the user another try.
  btnOK->setEnabled(true);
}

// Only the row of kinds opens the menu, and not above the row numbers. It drops down from the
// clicked cell's lower left corner; closing it without a choice changes nothing.
void TdlgBOMImport::headerClicked(int row, int col) {
  if (row != 0 || col < 1) return;
  QMenu menu(this);
  for (const char* item : kMenuItems) menu.addAction(QString::fromLatin1(item));
  const QRect cell = bookGrid->visualItemRect(bookGrid->item(row, col));
  if (QAction* chosen = menu.exec(bookGrid->viewport()->mapToGlobal(cell.bottomLeft())))
    mapColumn(col, chosen->text());
}

void TdlgBOMImport::mapColumn(int col, const QString& caption) {
  QString kind = caption;
  // An action's text can carry "&" as a shortcut mark, which must not end up in the stored kind.
  kind.remove(u'&');
  if (kind.contains(QLatin1String("none"), Qt::CaseInsensitive)) kind.clear();
  for (int g : kSingleColumns) {
    const QString name = QLatin1String(kParsedBomNames[size_t(g)]);
    if (kind.compare(name, Qt::CaseInsensitive) != 0) continue;
    const int other = fBom.SourceColumnOf(g);
    // Choosing the kind a column already has asks nothing. If the user declines to move the kind,
    // the return comes before any write, so both columns keep their mapping.
    if (other >= 0 && other != col) {
      if (!AskYesNo(QStringLiteral("Another column has already been mapped as the ") + kind +
                    QStringLiteral(" column. Do you want to unmap that column and instead map the "
                                   "selected column?")))
        return;
      fBom.Source.setCell(0, other, QString());
    }
  }
  fBom.Source.setCell(0, col, kind);
  showSource();
  optionsChanged();
}

void TdlgBOMImport::changeSelectedCells(QTableWidget& grid) {
  // The box offers the selection's top-left data cell, wherever the drag ended.
  const int firstRow = &grid == bookGrid ? 1 : 0;  // the source grid's row 0 holds the kinds
  int row = INT_MAX, col = INT_MAX;
  for (const QTableWidgetSelectionRange& r : grid.selectedRanges()) {
    row = std::min(row, r.topRow());
    col = std::min(col, r.leftColumn());
  }
  QString text;
  if (row != INT_MAX) {
    // Moves the corner off the cells that hold no data: a source selection starting at row 0,
    // column 0 offers the text of row 1, column 1. With nothing selected, row is still INT_MAX and
    // the box starts empty.
    const QTableWidgetItem* it = grid.item(std::max(row, firstRow), std::max(col, 1));
    if (it) text = it->text();
  }
  if (InputQuery(
          ask(QStringLiteral("Fill all selected cells"), QStringLiteral("Cell text:"), text), text))
    fillSelected(grid, text);
}

// Changes only fBom inside the loop and redraws after it, because a redraw deletes the very items
// being walked. Kinds and row numbers within the selection are skipped.
void TdlgBOMImport::fillSelected(QTableWidget& grid, const QString& text) {
  for (QTableWidgetItem* it : grid.selectedItems()) {
    if (it->row() < (&grid == bookGrid ? 1 : 0) || it->column() < 1) continue;
    if (&grid == bookGrid) {
      fBom.Source.setCell(it->row(), it->column(), text);
    } else {
      const int p = it->row() + 1;
      fBom.Parsed[p][it->column()] = text;
      if (!fBom.Parsed[p][0].endsWith(u'*')) fBom.Parsed[p][0] += u'*';
    }
  }
  if (&grid == bookGrid) {
    showSource();
    buildParsed();
  } else {
    showParsed();
    // Must follow showParsed, which sets the button from OkEnabled() and would undo this.
    btnOK->setEnabled(true);
  }
}

// Fills a column only in rows that already have some content, so blank rows do not turn into
// components.
void TdlgBOMImport::fillColumn(QTableWidget& grid, int col, const QString& text) {
  if (col < 1) return;
  if (&grid == bookGrid) {
    for (int r = 1; r < fBom.Source.rowCount(); ++r)
      if (!fBom.Source.cells.at(r).mid(1).join(QString()).trimmed().isEmpty())
        fBom.Source.setCell(r, col, text);
    showSource();
    buildParsed();
    return;
  }
  for (int p = 1; p < fBom.Parsed.size(); ++p) {
    if (fBom.Parsed.at(p).mid(1).join(QString()).isEmpty()) continue;
    fBom.Parsed[p][col] = text;
    if (!fBom.Parsed[p][0].endsWith(u'*')) fBom.Parsed[p][0] += u'*';
  }
  showParsed();
  btnOK->setEnabled(true);
}

void TdlgBOMImport::searchAndReplace() {
  QDialog box(this);
  box.setWindowTitle(QStringLiteral("Search and replace in selected column"));
  auto* form = new QFormLayout(&box);
  auto* search = new QLineEdit(bookGrid->currentItem() ? bookGrid->currentItem()->text() : QString(), &box);
  auto* repl = new QLineEdit(&box);
  form->addRow(QStringLiteral("Search for:"), search);
  form->addRow(QStringLiteral("Replace with"), repl);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
  connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  form->addRow(buttons);
  // The column is read after the box closes; replaceInColumn itself turns away column 0 and an
  // empty search text.
  if (execBox(box) == QDialog::Accepted) replaceInColumn(bookGrid->currentColumn(), search->text(), repl->text());
}

// Replaces every occurrence in the column, ignoring case: searching "ohm" with "R" as the
// replacement turns "10Ohm" into "10R". Row 0 is left out, so the column's kind survives.
void TdlgBOMImport::replaceInColumn(int col, const QString& search, const QString& replace) {
  if (col < 1 || search.isEmpty()) return;
  for (int r = 1; r < fBom.Source.rowCount(); ++r) {
    QString cell = fBom.Source.cell(r, col);
    if (!cell.contains(search, Qt::CaseInsensitive)) continue;
    fBom.Source.setCell(r, col, cell.replace(search, replace, Qt::CaseInsensitive));
  }
  showSource();
  buildParsed();
}

// Joins rows whose column 1 is empty to the last row where it is filled, adding their non-empty
// cells at its end. So "R1", "10k", "" followed by "", "", "0603" becomes "R1", "10k", "", "0603".
// Continuation rows before the first filled one have nothing to join and are dropped.
void TdlgBOMImport::rearrangeCells() {
  QList<QStringList> records;
  for (int r = 1; r < fBom.Source.rowCount(); ++r) {
    const QStringList& row = fBom.Source.cells.at(r);
    if (!fBom.Source.cell(r, 1).isEmpty()) {
      records << row;
    } else if (!records.isEmpty()) {
      for (int c = 2; c < row.size(); ++c)
        if (!row.at(c).isEmpty()) records.last() << row.at(c);
    }
  }
  BomGrid g;
  int cols = 2;
  for (const QStringList& rec : records) cols = std::max(cols, int(rec.size()));
  // Row 0 starts empty again: the joined cells make new columns, so the old mapping is gone and
  // the user has to map the columns anew.
  g.cells << QStringList(cols, QString());
  for (int k = 0; k < records.size(); ++k) {
    // Rows are numbered afresh from 1, and mid(1) drops the old number.
    QStringList row{QString::number(k + 1)};
    row << records.at(k).mid(1);
    g.cells << row;
  }
  fBom.Source = g;
  showSource();
  buildParsed();
}

void TdlgBOMImport::deleteParsedRow(int row) {
  if (row < 1 || row >= fBom.Parsed.size() - 1) return;
  fBom.Parsed.removeAt(row);
  // Checked must lose the same row, or every later check mark would belong to the wrong component.
  fBom.Checked.removeAt(row);
  showParsed();
}

// Brings the parsed data up to date, checks it and only then touches the layers. When a check
// fails the dialog stays open with OK disabled until an edit or a build enables it again.
void TdlgBOMImport::okClicked() {
  flushTimer();
  if (!fBom.ValidateDesignators() || !fBom.ConfirmMountStyle()) {
    btnOK->setEnabled(false);
    return;
  }
  TCompLayers none;
  const QString report = fBom.ApplyBom(fLays ? *fLays : none, fCorner);
  if (!report.isEmpty() &&
      AskYesNo(QStringLiteral("Do you wish to copy this message to the clipboard?\r\n") + report))
    QGuiApplication::clipboard()->setText(report);
  // Ends in done(), which stores the settings before Execute gets its result.
  accept();
}

// Inserts tab-separated lines below grid row "after". Empty lines are skipped, among them the one
// after a final line break, which spreadsheets commonly put on the clipboard.
void TdlgBOMImport::pasteRows(int after, const QString& text) {
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
  if (lines.isEmpty()) return;
  for (int k = 0; k < lines.size(); ++k) {
    // The empty first cell stands in the row number column, so pasted cells start at column 1 and
    // the new rows carry no number.
    QStringList row{QString()};
    row << lines.at(k).split(u'\t');
    fBom.Source.cells.insert(after + 1 + k, row);
  }
  showSource();
  // The pasted rows stay selected, ready for the cell commands.
  bookGrid->clearSelection();
  // Comes after showSource, which creates the new rows and drops any selection. Three lines pasted
  // after row 4 select rows 5 to 7.
  bookGrid->setRangeSelected(
      QTableWidgetSelectionRange(after + 1, 0, after + int(lines.size()), bookGrid->columnCount() - 1), true);
  buildParsed();
}

// OK, Cancel and the window's close button all come through here, so settings are kept even when
// the import is cancelled. fClosed limits the saving to the first call.
void TdlgBOMImport::done(int r) {
  if (!fClosed) {
    fClosed = true;
    // Only with a sheet loaded: the column keys are written from the source grid's kinds, so
    // closing a dialog that showed nothing would erase every stored column mapping.
    if (chkSave->isChecked() && fBom.Source.rowCount() > 0) {
      // Reads the controls once more, so a change still waiting for its build is saved too.
      controlsToOptions();
      TIniFile ini(ConfigIniPath());
      fBom.SaveSettings(ini);
    }
  }
  QDialog::done(r);
}

// Treats closing the window as Cancel and goes through done(), so the settings are saved this way
// as well.
void TdlgBOMImport::closeEvent(QCloseEvent* e) {
  done(QDialog::Rejected);
  e->accept();
}

#include "moc_dlgBOMImport.cpp"
