/*
 * Reads a pick and place text file into the component layers. Execute imports a recognised layout
 * at once and shows the dialog for other files. In the dialog, ParseSource splits the text of
 * memSource into fParsed, BuildXyr turns those cells into the output tables, and importInto adds
 * the table rows to the layers after OK. A change of file format restarts this chain at the split,
 * a change of column, unit or rotation only at BuildXyr. Both steps return at once while fLoading
 * is set, so it must be cleared before they are called.
 */
#include "assembly/dlgPnPImport.h"

#include "cadreaders/QelPnPParser.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "widgets/ShellUtils.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The character ruler over the source text in fixed-width mode.
class Ruler final : public QWidget {
public:
  explicit Ruler(QWidget* parent) : QWidget(parent) { setFixedHeight(fontMetrics().height() + 10); }

protected:
  // One tick per character, 7 pixels apart from x = 2: every tenth full height, the others from
  // 7 pixels down, every fifth standing out; every twentieth character's number 5 pixels left of
  // its tick (8 from 100 on, for the third digit). The colours are the palette's, not a fixed
  // black and red: black digits on the dark style's window could not be read. Each number gets
  // the window's ground of its own, so the ticks drawn first do not run through it.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor fifth = warningTextColour(palette());
    const int h = height();
    // Character 1 stands at x = 2, character 20 at 135 with its number from 130, and character 100
    // at 695 with its number from 687.
    const auto tickX = [](int ch) { return 2 + 7 * (ch - 1); };
    for (int ch = 1; tickX(ch) < width(); ++ch) {
      p.setPen(ch % 5 == 0 ? fifth : ink);
      p.drawLine(tickX(ch), ch % 10 == 0 ? 0 : 7, tickX(ch), h - 1);
    }
    const QFontMetrics fm = fontMetrics();
    p.setPen(ink);
    for (int ch = 20; tickX(ch) < width(); ch += 20) {
      const QString digits = QString::number(ch);
      const QRect box(tickX(ch) - (ch < 100 ? 5 : 8), 0, fm.horizontalAdvance(digits), fm.height());
      p.fillRect(box, palette().window());
      p.drawText(box.left(), fm.ascent(), digits);
    }
  }
};

QSpinBox* spin(QWidget* parent, int max) {
  auto* s = new QSpinBox(parent);
  s->setRange(0, max);
  return s;
}

// fillTable writes the cells in this order and tableRows reads them back by the same positions.
const QStringList kTableHeader = {QStringLiteral("Des"), QStringLiteral("X (mm)"),
                                  QStringLiteral("Y (mm)"), QStringLiteral("Rot"),
                                  QStringLiteral("Description")};

}  // namespace

// Returns -1 when the user cancels, otherwise what the import function returns. For a recognised
// layout no dialog opens, so size and alert play no part there.
int TdlgPnPImport::Execute(
    QIODevice& str, TCompLayers& lays, TQelPoint size, bool bot, bool alert) {
  str.seek(0);
  const TPnPParserType layout = TPnPParser::Recognize(str);
  if (layout != pptUnknown) {
    // Recognize has read from the stream, so the import needs it back at the start.
    str.seek(0);
    return ImportKnownLayout(str, layout, lays, bot);
  }
  // Every other file is described by the user, this program's own export too: a file of that
  // shape may come from elsewhere, and only the user knows its unit and rotation sense.
  TdlgPnPImport dlg(QApplication::activeWindow(), bot);
  // The constructor has already loaded the stored settings, so the first split of the file uses
  // them.
  dlg.SetFileStream(&str);
  dlg.SetAlerts(alert);
  // Divides by a million to reach the millimetres of the tables: 100000000 becomes 100.
  dlg.SetStepSize(size.X / 1e6, size.Y / 1e6);
  if (dlg.exec() != QDialog::Accepted) return -1;
  return dlg.importInto(lays);
}

// Builds the controls with their defaults, connects them, then loads the stored settings over the
// defaults. The closing applySettings runs the whole chain once on a still empty memo, which also
// sets which format controls are visible.
TdlgPnPImport::TdlgPnPImport(QWidget* parent, bool bottomOnly)
    : QDialog(parent), fBottomOnly(bottomOnly) {
  setWindowTitle(QStringLiteral("Pick and Place Data Import") +
                 (bottomOnly ? QStringLiteral(" (bottom side)") : QString()));
  fLoading = true;
  auto* root = new QHBoxLayout(this);

  // The value panel: layout, columns, units.
  auto* values = new QWidget(this);
  auto* form = new QGridLayout(values);
  int row = 0;
  // Advances row and returns the caption's label, so that a caption that must later be hidden or
  // reworded can be kept.
  auto addRow = [&](const QString& caption, QWidget* w) {
    auto* l = new QLabel(caption, values);
    form->addWidget(l, row, 0);
    form->addWidget(w, row++, 1);
    return l;
  };
  spinHdr = spin(values, 1000);
  auto* hdr = new QWidget(values);
  auto* hdrLay = new QHBoxLayout(hdr);
  hdrLay->setContentsMargins(0, 0, 0, 0);
  hdrLay->addWidget(new QLabel(QStringLiteral("Ignore first"), hdr));
  hdrLay->addWidget(spinHdr);
  hdrLay->addWidget(new QLabel(QStringLiteral("lines"), hdr));
  form->addWidget(hdr, row++, 0, 1, 2);
  edtIgnore = new QLineEdit(values);
  addRow(QStringLiteral("Ignore lines\r\nstarting with:"), edtIgnore);
  // These two are the only radio buttons directly under values. The units and the rotation sense
  // have group boxes as parents, which keeps the three choices independent.
  rbDelim = new QRadioButton(QStringLiteral("Delimit"), values);
  rbFixed = new QRadioButton(QStringLiteral("Fixed-width"), values);
  rbDelim->setChecked(true);
  form->addWidget(rbDelim, row, 0);
  form->addWidget(rbFixed, row++, 1);
  cmbSep = new QComboBox(values);
  cmbSep->addItems({QStringLiteral("<Tab>"), QStringLiteral(","), QStringLiteral(";"),
                    QStringLiteral("<Space>"), QStringLiteral("!")});
  lblSep = addRow(QStringLiteral("Separator character:"), cmbSep);
  cmbQuote = new QComboBox(values);
  cmbQuote->addItems(
      {QStringLiteral("<none>"), QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("()")});
  lblQuote = addRow(QStringLiteral("Quote character(s):"), cmbQuote);
  // Row 0 serves as the caption, since the real header is hidden. Row r holds the width of column
  // r, which leaves room for 19 columns.
  gridWidths = new QTableWidget(20, 2, values);
  gridWidths->horizontalHeader()->hide();
  gridWidths->verticalHeader()->hide();
  gridWidths->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Col")));
  gridWidths->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Width")));
  for (int r = 1; r < 20; ++r) {
    auto* n = new QTableWidgetItem(QString::number(r));
    n->setFlags(Qt::ItemIsEnabled);
    gridWidths->setItem(r, 0, n);
    gridWidths->setItem(r, 1, new QTableWidgetItem(QStringLiteral("10")));
  }
  gridWidths->setMaximumHeight(160);
  form->addWidget(gridWidths, row++, 0, 1, 2);
  spinDes = spin(values, 1000), spinText = spin(values, 1000), spinText2 = spin(values, 1000);
  spinText3 = spin(values, 1000), spinX = spin(values, 1000), spinY = spin(values, 1000);
  spinRot = spin(values, 1000), spinLay = spin(values, 1000);
  addRow(QStringLiteral("Designator"), spinDes);
  addRow(QStringLiteral("Description"), spinText);
  addRow(QStringLiteral("Description (2)"), spinText2);
  addRow(QStringLiteral("Description (3)"), spinText3);
  addRow(QStringLiteral("X position"), spinX);
  addRow(QStringLiteral("Y position"), spinY);
  addRow(QStringLiteral("Rotation"), spinRot);
  lblLay = addRow(QStringLiteral("Layer"), spinLay);
  auto* units = new QGroupBox(QStringLiteral("Position units"), values);
  auto* unitLay = new QHBoxLayout(units);
  const char* const unitNames[] = {"mm", "inch", "µm", "mil"};
  for (int i = 0; i < 4; ++i) {
    rbUnit[i] = new QRadioButton(QString::fromUtf8(unitNames[i]), units);
    unitLay->addWidget(rbUnit[i]);
  }
  rbUnit[0]->setChecked(true);
  form->addWidget(units, row++, 0, 1, 2);
  auto* rots = new QGroupBox(QStringLiteral("Rotation:"), values);
  auto* rotLay = new QHBoxLayout(rots);
  rbCW = new QRadioButton(QStringLiteral("CW (90°=East)"), rots);
  rbCCW = new QRadioButton(QStringLiteral("CCW (90°=West)"), rots);
  rbCW->setChecked(true);
  rotLay->addWidget(rbCW);
  rotLay->addWidget(rbCCW);
  form->addWidget(rots, row++, 0, 1, 2);
  chkRot = new QCheckBox(QStringLiteral("Rotate bottom opposite"), values);
  chkRot->setChecked(true);
  chkFlip = new QCheckBox(QStringLiteral("Flip bottom vertically"), values);
  form->addWidget(chkRot, row++, 0, 1, 2);
  form->addWidget(chkFlip, row++, 0, 1, 2);
  chkSave = new QCheckBox(QStringLiteral("Save settings"), values);
  form->addWidget(chkSave, row++, 0, 1, 2);
  form->setRowStretch(row, 1);
  root->addWidget(values);

  // The source, the split text and the tables.
  auto* right = new QVBoxLayout;
  pnlAlert = new QLabel(
      QStringLiteral(
          "Set check marks by components that you wish to give special attention after "
          "import. They will be alerted (highlighted with red text) in the component list."),
      this);
  pnlAlert->setWordWrap(true);
  pnlAlert->hide();
  right->addWidget(pnlAlert);
  auto* split = new QSplitter(Qt::Vertical, this);
  auto* src = new QWidget(split);
  auto* srcLay = new QVBoxLayout(src);
  srcLay->setContentsMargins(0, 0, 0, 0);
  pbRuler = new Ruler(src);
  srcLay->addWidget(pbRuler);
  memSource = new QPlainTextEdit(src);
  memSource->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memSource->setLineWrapMode(QPlainTextEdit::NoWrap);
  srcLay->addWidget(memSource);
  gridParsed = new QTableWidget(split);
  gridParsed->verticalHeader()->hide();
  gridParsed->horizontalHeader()->hide();
  auto* tables = new QWidget(split);
  auto* tabLay = new QHBoxLayout(tables);
  tabLay->setContentsMargins(0, 0, 0, 0);
  auto* pnlOut = new QWidget(tables);
  auto* outLay = new QVBoxLayout(pnlOut);
  outLay->setContentsMargins(0, 0, 0, 0);
  lblOut = new QLabel(QStringLiteral("XYR data (top side if double-sided source)"), pnlOut);
  gridOut = new QTableWidget(1, 5, pnlOut);
  outLay->addWidget(lblOut);
  outLay->addWidget(gridOut);
  pnlBot = new QWidget(tables);
  auto* botLay = new QVBoxLayout(pnlBot);
  botLay->setContentsMargins(0, 0, 0, 0);
  botLay->addWidget(
      new QLabel(QStringLiteral("Bottom side data (if double-sided source)"), pnlBot));
  gridBot = new QTableWidget(1, 5, pnlBot);
  botLay->addWidget(gridBot);
  tabLay->addWidget(pnlOut, 1);
  tabLay->addWidget(pnlBot, 1);
  for (QTableWidget* g : {gridOut, gridBot}) {
    g->setHorizontalHeaderLabels(kTableHeader);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  }
  right->addWidget(split, 1);
  lblSkipped = new QLabel(this);
  lblSkipped->setStyleSheet(warningStyleSheet(palette()));
  lblSkipped->hide();
  right->addWidget(lblSkipped);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btnOK = buttons->button(QDialogButtonBox::Ok);
  // Stays off until BuildXyr has produced at least one row.
  btnOK->setEnabled(false);
  right->addWidget(buttons);
  root->addLayout(right, 1);
  ResizeWithinScreen(*this, 1200, 780);

  // With one side only there is one table and no layer column to read. The two boxes are cleared
  // as well as hidden, because settings() reads them whether they are visible or not.
  if (bottomOnly) {
    pnlBot->hide();
    lblOut->setText(QStringLiteral("XYR data"));
    spinLay->hide();
    lblLay->hide();
    chkRot->setChecked(false);
    chkFlip->setChecked(false);
    chkRot->hide();
    chkFlip->hide();
  }

  connect(buttons, &QDialogButtonBox::accepted, this, &TdlgPnPImport::tryAccept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The choice of columns does not affect the split, so it is enough to rebuild the tables from
  // fParsed.
  for (QSpinBox* s : {spinDes, spinText, spinText2, spinText3, spinX, spinY, spinRot, spinLay})
    connect(s, &QSpinBox::valueChanged, this, [this] { BuildXyr(); });
  connect(spinHdr, &QSpinBox::valueChanged, this, [this] { formatChanged(); });
  connect(edtIgnore, &QLineEdit::textChanged, this, [this] { formatChanged(); });
  // rbFixed needs no connection of its own, as either choice toggles rbDelim too. The same holds
  // for rbCW and rbCCW below.
  connect(rbDelim, &QRadioButton::toggled, this, [this] { formatChanged(); });
  connect(cmbSep, &QComboBox::currentIndexChanged, this, [this] { formatChanged(); });
  connect(cmbQuote, &QComboBox::currentIndexChanged, this, [this] { formatChanged(); });
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           rbUnit[0], rbUnit[1], rbUnit[2], rbUnit[3], rbCW, chkRot, chkFlip})
    connect(b, &QAbstractButton::toggled, this, [this] { BuildXyr(); });
  // Typing in a long file would re-split it on every key: the split waits for a pause.
  auto* memoTimer = new QTimer(this);
  memoTimer->setSingleShot(true);
  memoTimer->setInterval(300);
  connect(memoTimer, &QTimer::timeout, this, [this] { ParseSource(); });
  connect(memSource, &QPlainTextEdit::textChanged, this, [this, memoTimer] {
    // SetFileStream fills the memo with fLoading set and splits it itself, so no timer is needed
    // then.
    if (!fLoading) memoTimer->start();
  });
  connect(gridWidths, &QTableWidget::cellChanged, this, [this] { ParseSource(); });
  // A cell corrected by hand goes straight into fParsed and on to the tables. The memo is not
  // changed, so the next ParseSource rebuilds the cells from the text and the correction is gone.
  connect(gridParsed, &QTableWidget::cellChanged, this, [this](int r, int c) {
    // Row 0 holds the labels, so grid row r shows fParsed[r - 1].
    if (fLoading || r < 1 || r > fParsed.size()) return;
    // A short line is padded up to the edited cell: with 3 cells and an edit at index 4, two empty
    // cells are added first.
    QStringList& cells = fParsed[r - 1];
    while (cells.size() <= c) cells << QString();
    cells[c] = gridParsed->item(r, c)->text();
    BuildXyr();
  });
  for (QTableWidget* g : {gridOut, gridBot})
    connect(g, &QTableWidget::cellClicked, this, [this, g](int r, int c) {
      // Check marks exist only in the designator column, and the last row is the empty one added
      // by fillTable.
      if (!fAlerts || c != 0 || r >= g->rowCount() - 1) return;
      QTableWidgetItem* it = g->item(r, 0);
      if (it) it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });

  // Reset, then the stored settings.
  PnPImportSettings s;
  // The flag says whether both sides are handled; the destructor passes the same one to Save, and
  // the two calls must agree.
  s.Load(TIniFile(ConfigIniPath()), !bottomOnly);
  if (bottomOnly) s.Convert.Opposite = false, s.Convert.FlipY = false;
  // Has to be cleared before applySettings, although that sets it again for itself, so that the
  // state is normal from here on.
  fLoading = false;
  applySettings(s);
}

// Runs after Cancel as well as after OK. The controls can still be read, since the child widgets
// are deleted by the base class after this body.
TdlgPnPImport::~TdlgPnPImport() {
  if (chkSave->isChecked()) {  // on every close, as the box says
    TIniFile ini(ConfigIniPath());
    settings().Save(ini, !fBottomOnly);
  }
}

// The tables are rebuilt because fillTable gives the designators a check box only when fAlerts is
// set.
void TdlgPnPImport::SetAlerts(bool alerts) {
  fAlerts = alerts;
  pnlAlert->setVisible(alerts);
  BuildXyr();
}

// Reads the whole stream from its start and keeps only the text. A null stream leaves the memo
// empty and so clears the tables.
void TdlgPnPImport::SetFileStream(QIODevice* str) {
  fLoading = true;
  memSource->clear();
  if (str) {
    str->seek(0);
    const QStringList lines = PnPSourceLines(str->readAll());
    memSource->setPlainText(lines.join(u'\n'));
  }
  fLoading = false;
  ParseSource();
}

// Fills the controls with fLoading set, so that the many signals do not each split the text again;
// formatChanged at the end does it once.
void TdlgPnPImport::applySettings(const PnPImportSettings& s) {
  fLoading = true;
  spinHdr->setValue(s.Format.Hdr);
  edtIgnore->setText(s.Format.Ignore);
  (s.Format.Fixed ? rbFixed : rbDelim)->setChecked(true);
  cmbSep->setCurrentIndex(qBound(0, s.Format.SepIndex, 4));
  // Like the separator and the unit, a stored index out of range is pulled to the nearest valid
  // one: 7 becomes 3 here.
  cmbQuote->setCurrentIndex(qBound(0, s.Format.QuoteIndex, 3));
  // With no stored widths every row gets 10. With 8 and 12 stored, rows 1 and 2 get these and rows
  // 3 to 19 are blank, which settings() skips, so the list comes back with two entries.
  for (int r = 1; r < 20; ++r)
    gridWidths->item(r, 1)->setText(
        r - 1 < s.Format.Widths.size()
            ? QString::number(s.Format.Widths.at(r - 1))
            : (s.Format.Widths.isEmpty() ? QStringLiteral("10") : QString()));
  rbUnit[qBound(0, s.Convert.Unit, 3)]->setChecked(true);
  (s.Convert.CCW ? rbCCW : rbCW)->setChecked(true);
  // For a single side the boxes stay cleared, as the constructor left them.
  if (!fBottomOnly) {
    chkRot->setChecked(s.Convert.Opposite);
    chkFlip->setChecked(s.Convert.FlipY);
  }
  spinDes->setValue(s.Columns.Des), spinText->setValue(s.Columns.Text);
  spinText2->setValue(s.Columns.Text2), spinText3->setValue(s.Columns.Text3);
  spinX->setValue(s.Columns.X), spinY->setValue(s.Columns.Y);
  spinRot->setValue(s.Columns.Rot), spinLay->setValue(s.Columns.Lay);
  fLoading = false;
  formatChanged();
}

// Collects the current state of the controls; ParseSource, BuildXyr and the destructor all take
// their settings from here, so a new control has to be added both here and in applySettings.
PnPImportSettings TdlgPnPImport::settings() const {
  PnPImportSettings s;
  s.Format.Hdr = spinHdr->value();
  s.Format.Ignore = edtIgnore->text().trimmed();
  s.Format.Fixed = rbFixed->isChecked();
  s.Format.SepIndex = cmbSep->currentIndex();
  s.Format.QuoteIndex = cmbQuote->currentIndex();
  // Blank cells are skipped and later widths move up: 8, blank, 12 gives 8, 12. Text that is no
  // number counts as 0. In delimited mode the list stays empty.
  if (s.Format.Fixed)
    for (int r = 1; r < 20; ++r)
      if (QTableWidgetItem* it = gridWidths->item(r, 1); it && !it->text().trimmed().isEmpty())
        s.Format.Widths << StrToIntDef(it->text().trimmed(), 0);
  for (int i = 0; i < 4; ++i)
    if (rbUnit[i]->isChecked()) s.Convert.Unit = i;
  s.Convert.CCW = rbCCW->isChecked();
  s.Convert.Opposite = chkRot->isChecked();
  s.Convert.FlipY = chkFlip->isChecked();
  // The values are matched by position, so their order must be that of the fields in Columns.
  s.Columns = {spinDes->value(), spinText->value(), spinText2->value(), spinText3->value(),
               spinX->value(),   spinY->value(),    spinRot->value(),   spinLay->value()};
  return s;
}

// Shows the controls that belong to the chosen mode and splits the text again. The label of the
// separator list stays visible in both modes and serves as the caption of the width table in
// fixed-width mode.
void TdlgPnPImport::formatChanged() {
  if (fLoading) return;
  const bool delim = rbDelim->isChecked();
  cmbSep->setVisible(delim);
  cmbQuote->setVisible(delim);
  lblQuote->setVisible(delim);
  gridWidths->setVisible(!delim);
  pbRuler->setVisible(!delim);
  lblSep->setText(delim ? QStringLiteral("Separator character:")
                        : QStringLiteral("Column widths:"));
  ParseSource();
}

// Splits the memo's text into fParsed and shows the cells, then goes on to BuildXyr.
void TdlgPnPImport::ParseSource() {
  if (fLoading) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  PnPSourceFormat f = settings().Format;
  // The :: selects the free function; the plain name would find this method.
  fParsed = ::ParseSource(memSource->toPlainText().split(u'\n'), f);
  fColCount = SplitColumnCount(fParsed);
  // Each setItem raises cellChanged, whose slot would otherwise write the cell back and rebuild
  // the tables once per cell.
  fLoading = true;
  gridParsed->clear();
  gridParsed->setColumnCount(fColCount);
  // One row more than there are lines, for the labels that BuildXyr puts in row 0; line r goes to
  // grid row r + 1.
  gridParsed->setRowCount(int(fParsed.size()) + 1);
  for (int r = 0; r < fParsed.size(); ++r)
    for (int c = 0; c < fParsed[r].size(); ++c)
      gridParsed->setItem(r + 1, c, new QTableWidgetItem(fParsed[r][c]));
  fLoading = false;
  QApplication::restoreOverrideCursor();
  // Must come after fLoading is cleared, or BuildXyr would return without doing anything.
  BuildXyr();
  // Comes after BuildXyr so that the column widths allow for the labels in row 0.
  gridParsed->resizeColumnsToContents();
}

// Replaces all cells of one table. The designators get new, unticked items, so any rebuild, for
// example after a change of unit, loses the alert marks set before.
void TdlgPnPImport::fillTable(QTableWidget& grid, const QList<XyrRow>& rows) {
  grid.setRowCount(int(rows.size()) + 1);  // the last row stays empty
  for (int r = 0; r < rows.size(); ++r) {
    const XyrRow& x = rows.at(r);
    const QString cells[] = {x.Des, x.X, x.Y, x.Rot, x.Descr};
    for (int c = 0; c < 5; ++c) grid.setItem(r, c, new QTableWidgetItem(cells[c]));
    if (fAlerts) grid.item(r, 0)->setCheckState(Qt::Unchecked);
  }
  // Fills the extra row with empty cells; with no rows at all this is row 0. tableRows leaves it
  // out again.
  for (int c = 0; c < 5; ++c) grid.setItem(int(rows.size()), c, new QTableWidgetItem());
  grid.resizeColumnsToContents();
}

// Converts fParsed into the top and bottom tables without splitting the text again, so edits made
// in the split cells are kept. It also updates OK, the count of skipped rows and the column
// labels.
void TdlgPnPImport::BuildXyr() {
  if (fLoading) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const PnPImportSettings s = settings();
  // The last argument tells whether the source may hold both sides; for a single side the rows are
  // expected in the top table, whose grid is the one importInto reads.
  fTables = ::BuildXyr(fParsed, fColCount, s.Columns, s.Convert, !fBottomOnly);
  fillTable(*gridOut, fTables.Top);
  fillTable(*gridBot, fTables.Bot);
  btnOK->setEnabled(!fTables.Top.isEmpty() || !fTables.Bot.isEmpty());
  lblSkipped->setText(SkippedRowsText(fTables.Skipped));
  lblSkipped->setVisible(fTables.Skipped > 0);
  const bool was = fLoading;
  // Writing the labels raises cellChanged on gridParsed, which must not be taken for an edit by
  // the user.
  fLoading = true;
  const QStringList labels = ParsedHeader(fColCount, s.Columns);
  for (int c = 0; c < fColCount; ++c) {
    auto* it = new QTableWidgetItem(labels.at(c));
    it->setFlags(Qt::ItemIsEnabled);
    gridParsed->setItem(0, c, it);
  }
  fLoading = was;
  QApplication::restoreOverrideCursor();
}

// Reads the grid and not fTables, because the check marks exist only in the grid's items. A
// missing cell gives an empty string, and without alerts no row is marked.
QList<XyrRow> TdlgPnPImport::tableRows(const QTableWidget& grid) const {
  QList<XyrRow> rows;
  // Stops before the empty last row, so a table of 3 components has 4 rows and yields 3.
  for (int r = 0; r < grid.rowCount() - 1; ++r) {
    auto text = [&](int c) { return grid.item(r, c) ? grid.item(r, c)->text() : QString(); };
    XyrRow x{text(0), text(1), text(2), text(3), text(4)};
    x.Alert = fAlerts && grid.item(r, 0) && grid.item(r, 0)->checkState() == Qt::Checked;
    rows << x;
  }
  return rows;
}

// Tests the locations against the step's width and height. If either test fails, the user is asked
// once; with No the dialog stays open so the unit can be corrected, with Yes the import goes on as
// it is.
void TdlgPnPImport::tryAccept() {
  XyrTables t;
  t.Top = tableRows(*gridOut);
  t.Bot = tableRows(*gridBot);
  if ((!LocationsFitBoard(t, false, fStepW) || !LocationsFitBoard(t, true, fStepH)) &&
      !AskYesNo(QStringLiteral(
          "The component locations do not appear to fit in the board.\r\nAre you sure you have "
          "selected the correct unit of measure?")))
    return;
  accept();
}

// To be called after the dialog is accepted and while it still exists, since the rows are taken
// from its tables.
int TdlgPnPImport::importInto(TCompLayers& lays) const {
  // For a single side the data is in gridOut, but it belongs to the bottom, hence true.
  if (fBottomOnly) return AddComponents(tableRows(*gridOut), lays, true);
  const int top = AddComponents(tableRows(*gridOut), lays, false);
  // The top side is added first, in a statement of its own. The results are joined bit by bit and
  // not summed: 1 and 1 give 1, so the value is no count of components.
  return top | AddComponents(tableRows(*gridBot), lays, true);
}

#include "moc_dlgPnPImport.cpp"
