/*
 * Lets the user assign component data to the columns of a pick and place file and then writes it.
 * SetPnPFormat copies a stored profile into the controls; after that, changes to the layout run
 * Preview, which reads the controls back through controlsToFormat and redraws the sample table.
 * okClicked reads them once more and writes the files, or just saves the profile in edit mode.
 * fLoading holds Preview off while code fills the controls. Edit mode must be set before
 * SetPnPFormat, since the preview depends on it.
 */
#include "assembly/dlgPnPExport.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Index 0 to 5 means the same data type here, in kSpinHints, in fSpins and in TPnPFormat::Cols;
// the code below also tests for 2, 3, 4 and 5 by number.
const char* const kSpinCaptions[] = {"Designator", "Description", "X position",
                                     "Y position", "Rotation",    "Layer"};
const char* const kSpinHints[] = {"Des", "Descr", "X", "Y", "R", "Layer"};
// In the order of okClicked's file types; the fifth type, all files, has no entry and keeps the
// typed extension.
const char* const kExtensions[] = {".xyr", ".mnt", ".p_p", ".txt"};

}  // namespace

// Starts from profile 0. okClicked writes the files before the dialog closes, so the caller gets
// only the result code.
int TdlgPnPExport::Execute(const TQelLayerItem* lt, const TQelLayerItem* lb, const QString& pnr) {
  TdlgPnPExport dlg(QApplication::activeWindow(), lt, lb);
  dlg.SetProdNr(pnr);
  TPnPFormat f;
  f.Load(0);
  dlg.SetPnPFormat(f);
  return dlg.exec();
}

// Without layers the preview has captions but no rows. SetEditMode comes before SetPnPFormat,
// whose Preview would otherwise leave OK disabled for want of rows.
int TdlgPnPExport::Edit(int profile) {
  TdlgPnPExport dlg(QApplication::activeWindow(), nullptr, nullptr);
  dlg.SetEditMode(true);
  TPnPFormat f;
  f.Load(profile);
  dlg.SetPnPFormat(f);
  return dlg.exec();
}

// Works from a stored profile without opening a dialog. The leading :: is needed, as the plain
// name would find this method instead of the free function.
std::unique_ptr<QBuffer> TdlgPnPExport::MakePnP(const TQelLayerItem* lt,
                                                const TQelLayerItem* lb,
                                                int profile,
                                                std::unique_ptr<QBuffer>& bot) {
  TPnPFormat f;
  f.Load(profile);
  return ::MakePnP(lt, lb, f, bot);
}

// The controls are connected last, so the check marks set while building trigger no preview.
// SetPnPFormat has to follow to fill the dialog.
TdlgPnPExport::TdlgPnPExport(QWidget* parent, const TQelLayerItem* lt, const TQelLayerItem* lb)
    : QDialog(parent), fLayT(lt), fLayB(lb) {
  setWindowTitle(QStringLiteral("Pick and Place export setup"));
  auto* root = new QHBoxLayout(this);
  auto* left = new QGridLayout;
  int row = 0;
  for (int i = 0; i < 6; ++i) {
    fSpins[i] = new QSpinBox(this);
    // 0 leaves the data type without a column; 1 to 6 is its column in the file.
    fSpins[i]->setRange(0, 6);
    fSpins[i]->setToolTip(QString::fromLatin1(kSpinHints[i]));
    left->addWidget(new QLabel(QString::fromLatin1(kSpinCaptions[i]), this), row, 0);
    left->addWidget(fSpins[i], row++, 1);
  }
  edtTop = new QLineEdit(this);
  edtBot = new QLineEdit(this);
  left->addWidget(new QLabel(QStringLiteral("Top text"), this), row, 0);
  left->addWidget(edtTop, row++, 1);
  left->addWidget(new QLabel(QStringLiteral("Bottom text"), this), row, 0);
  left->addWidget(edtBot, row++, 1);
  auto* units = new QGroupBox(QStringLiteral("Units"), this);
  auto* unitLay = new QHBoxLayout(units);
  const char* const unitNames[] = {"mm", "inch", "µm", "mil"};
  for (int id : {1, 0, 3, 2}) {  // shown as inch, mm, mil, µm
    rbUnit[id] = new QRadioButton(QString::fromUtf8(unitNames[id]), units);
    unitLay->addWidget(rbUnit[id]);
  }
  left->addWidget(units, row++, 0, 1, 2);
  rbCW = new QRadioButton(QStringLiteral("CW (90°=East)"), this);
  rbCCW = new QRadioButton(QStringLiteral("CCW (90°=West)"), this);
  left->addWidget(rbCW, row, 0);
  left->addWidget(rbCCW, row++, 1);
  // Each pair is a choice of its own: radio buttons of one parent would otherwise make the
  // rotation sense and the column mode one choice of four.
  auto* sense = new QButtonGroup(this);
  sense->addButton(rbCW);
  sense->addButton(rbCCW);
  chkRot = new QCheckBox(QStringLiteral("Rotate bottom opposite"), this);
  left->addWidget(chkRot, row++, 0, 1, 2);
  rbDelim = new QRadioButton(QStringLiteral("Delimited"), this);
  rbFixed = new QRadioButton(QStringLiteral("Fixed-width"), this);
  left->addWidget(rbDelim, row, 0);
  left->addWidget(rbFixed, row++, 1);
  auto* columns = new QButtonGroup(this);
  columns->addButton(rbDelim);
  columns->addButton(rbFixed);
  lblCols = new QLabel(QStringLiteral("Delimiters:"), this);
  left->addWidget(lblCols, row++, 0, 1, 2);
  cmbSep = new QComboBox(this);
  cmbSep->addItems({QStringLiteral("<Tab>"), QStringLiteral(","), QStringLiteral(";"),
                    QStringLiteral("<Space>"), QStringLiteral("!")});
  cmbQuote = new QComboBox(this);
  cmbQuote->addItems(
      {QStringLiteral("<none>"), QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("()")});
  left->addWidget(cmbSep, row, 0);
  left->addWidget(cmbQuote, row++, 1);
  gridWidths = new QTableWidget(0, 2, this);
  gridWidths->setHorizontalHeaderLabels({QStringLiteral("Col"), QStringLiteral("Width")});
  gridWidths->verticalHeader()->hide();
  gridWidths->setMaximumHeight(170);
  left->addWidget(gridWidths, row++, 0, 1, 2);
  chkTop = new QCheckBox(QStringLiteral("Top"), this);
  chkBot = new QCheckBox(QStringLiteral("Bottom"), this);
  chkTop->setChecked(true);
  chkBot->setChecked(true);
  chkCombine = new QCheckBox(QStringLiteral("Combine"), this);
  left->addWidget(chkTop, row, 0);
  left->addWidget(chkBot, row++, 1);
  left->addWidget(chkCombine, row++, 0, 1, 2);
  left->addWidget(new QLabel(QStringLiteral("Header text:"), this), row++, 0, 1, 2);
  memHdr = new QPlainTextEdit(this);
  memHdr->setMaximumHeight(80);
  left->addWidget(memHdr, row++, 0, 1, 2);
  chkSave = new QCheckBox(QStringLiteral("Save settings"), this);
  chkSave->setChecked(true);
  left->addWidget(chkSave, row++, 0, 1, 2);
  left->setRowStretch(row, 1);
  root->addLayout(left);

  auto* right = new QVBoxLayout;
  gridPreview = new QTableWidget(this);
  gridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridPreview->verticalHeader()->hide();
  right->addWidget(gridPreview, 1);
  lblDup = new QLabel(
      QStringLiteral("You may not assign more than one data type to the same column."), this);
  lblDup->setStyleSheet(warningStyleSheet(palette()));
  lblDup->hide();
  right->addWidget(lblDup);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btnOK = buttons->button(QDialogButtonBox::Ok);
  right->addWidget(buttons);
  root->addLayout(right, 1);
  resize(1000, 640);

  // Each keystroke restarts the 600 ms wait, so the preview is rebuilt once after a pause. Loading
  // a format starts no wait, because setText does not emit textEdited.
  fTextTimer = new QTimer(this);
  fTextTimer->setSingleShot(true);
  fTextTimer->setInterval(600);
  connect(fTextTimer, &QTimer::timeout, this, [this] { Preview(); });
  for (QLineEdit* e : {edtTop, edtBot})
    connect(e, &QLineEdit::textEdited, fTextTimer, qOverload<>(&QTimer::start));
  for (int i = 0; i < 6; ++i)
    connect(fSpins[i], &QSpinBox::valueChanged, this, [this] { Preview(); });
  // Runs after the Preview connected above, in order of connection. Going from layer column 0 to 6
  // enables and ticks Combine, going back to 0 clears and disables it; a changed tick emits
  // toggled, so Preview runs again and picks it up. While loading, the guard preserves the
  // profile's own Combine value.
  connect(fSpins[5], &QSpinBox::valueChanged, this, [this](int v) {
    if (fLoading) return;
    chkCombine->setEnabled(v > 0);
    chkCombine->setChecked(v > 0);
  });
  // rbCCW and rbFixed are left out because a change in either pair also toggles the partner listed
  // here; connecting both would build the preview twice.
  for (QAbstractButton* b :
       std::initializer_list<QAbstractButton*>{rbUnit[0], rbUnit[1], rbUnit[2], rbUnit[3], rbCW,
                                               chkRot, chkTop, chkBot, chkCombine, rbDelim})
    connect(b, &QAbstractButton::toggled, this, [this] { Preview(); });
  connect(cmbSep, &QComboBox::currentIndexChanged, this, [this] { Preview(); });
  connect(cmbQuote, &QComboBox::currentIndexChanged, this, [this] { Preview(); });
  connect(gridWidths, &QTableWidget::cellChanged, this, [this] { Preview(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &TdlgPnPExport::okClicked);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Without fLoading the first signal raised here would run controlsToFormat and overwrite
// fPnPFormat from half-filled controls. The single Preview at the end covers all the changes.
void TdlgPnPExport::SetPnPFormat(const TPnPFormat& f) {
  fPnPFormat = f;
  fLoading = true;
  for (int i = 0; i < 6; ++i) {
    // Missing entries and columns outside 1 to 6 become 0: Cols of 2, 9 gives the spin boxes 2, 0,
    // 0, 0, 0, 0.
    const int c = i < f.Cols.size() ? f.Cols.at(i) : 0;
    fSpins[i]->setValue(c >= 1 && c <= 6 ? c : 0);
  }
  edtTop->setText(f.TextT);
  edtBot->setText(f.TextB);
  rbUnit[qBound(0, f.UnitID, 3)]->setChecked(true);
  (f.CCW ? rbCCW : rbCW)->setChecked(true);
  chkRot->setChecked(f.Opposite);
  cmbSep->setCurrentIndex(f.SepID >= 0 && f.SepID <= 4 ? f.SepID : 0);
  cmbQuote->setCurrentIndex(f.QuoteID >= 0 && f.QuoteID <= 3 ? f.QuoteID : 0);
  chkCombine->setChecked(f.Combine);
  // Needs the layer spin box filled above; the slot that otherwise keeps this in step does nothing
  // while loading.
  chkCombine->setEnabled(fSpins[5]->value() > 0);
  (f.Fixed ? rbFixed : rbDelim)->setChecked(true);
  memHdr->setPlainText(f.HeaderLines().join(u'\n'));
  gridWidths->setRowCount(f.MaxCol());
  for (int r = 0; r < f.MaxCol(); ++r) {
    auto* n = new QTableWidgetItem(QString::number(r + 1));
    n->setFlags(Qt::ItemIsEnabled);
    gridWidths->setItem(r, 0, n);
    gridWidths->setItem(
        r, 1,
        new QTableWidgetItem(r < f.Widths.size() ? QString::number(f.Widths.at(r)) : QString()));
  }
  fLoading = false;
  Preview();
}

// Updates fPnPFormat in place, so a value without a control, such as Filter, survives.
void TdlgPnPExport::controlsToFormat() {
  TPnPFormat& f = fPnPFormat;
  f.Cols.clear();
  for (QSpinBox* s : fSpins) f.Cols << s->value();
  f.TextT = edtTop->text();
  f.TextB = edtBot->text();
  for (int i = 0; i < 4; ++i)
    if (rbUnit[i]->isChecked()) f.UnitID = i;
  f.CCW = rbCCW->isChecked();
  f.Opposite = chkRot->isChecked();
  f.Fixed = rbFixed->isChecked();
  // Fixed-width output stores 0 for both, but the combo boxes keep their selection, so switching
  // back to delimited restores it.
  f.SepID = f.Fixed ? 0 : cmbSep->currentIndex();
  f.QuoteID = f.Fixed ? 0 : cmbQuote->currentIndex();
  f.Combine = chkCombine->isChecked();
  // A line break that ends the memo's text ends its last line; it starts no empty one.
  QStringList lines = memHdr->toPlainText().split(u'\n');
  // A memo of "A" and "B", each ended by a break, splits into "A", "B" and "", and the last is
  // dropped. An empty memo splits into one empty string and gives an empty header.
  if (lines.last().isEmpty()) lines.removeLast();
  QString hdr;
  for (const QString& l : lines) hdr += l + QStringLiteral("\r\n");
  f.Hdr = hdr;
  // Delimited output leaves the list empty. In fixed-width mode a missing, empty or non-numeric
  // cell counts as 0.
  f.Widths.clear();
  if (f.Fixed)
    for (int r = 0; r < gridWidths->rowCount(); ++r)
      f.Widths << StrToIntDef(
          gridWidths->item(r, 1) ? gridWidths->item(r, 1)->text().trimmed() : QString(), 0);
}

// Zeros do not clash, as several types may go without a column: 1, 2, 3, 4, 0, 0 passes, while 1,
// 2, 2, 4, 0, 0 is a duplicate.
bool TdlgPnPExport::hasDuplicate() const {
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j)
      if (fSpins[i]->value() > 0 && fSpins[i]->value() == fSpins[j]->value()) return true;
  return false;
}

// Takes its input from the controls on each call, so the callers need not say what changed. It
// also decides whether OK can be pressed.
void TdlgPnPExport::Preview() {
  if (fLoading) return;
  // This run already takes in the typed text, so a pending one would only repeat it.
  fTextTimer->stop();
  controlsToFormat();
  const TPnPFormat& f = fPnPFormat;
  const bool fixed = f.Fixed;
  cmbSep->setVisible(!fixed);
  cmbQuote->setVisible(!fixed);
  gridWidths->setVisible(fixed);
  lblCols->setText(fixed ? QStringLiteral("Column widths") : QStringLiteral("Delimiters:"));
  // Setting cells raises cellChanged, which is tied to Preview, hence fLoading around the change.
  // Growing from 5 to 6 columns adds row 6 with width 10; shrinking just cuts rows off the end.
  if (fixed && gridWidths->rowCount() != f.MaxCol()) {
    fLoading = true;
    const int was = gridWidths->rowCount();
    gridWidths->setRowCount(f.MaxCol());
    for (int r = was; r < f.MaxCol(); ++r) {
      auto* n = new QTableWidgetItem(QString::number(r + 1));
      n->setFlags(Qt::ItemIsEnabled);
      gridWidths->setItem(r, 0, n);
      gridWidths->setItem(r, 1, new QTableWidgetItem(QStringLiteral("10")));
    }
    fLoading = false;
    // The widths were read before the new rows existed, so they are read again; f refers to
    // fPnPFormat and sees the result.
    controlsToFormat();
  }
  const bool dup = hasDuplicate();
  lblDup->setVisible(dup);
  gridPreview->clear();
  gridPreview->setRowCount(0);
  // The table has been emptied above, so no outdated rows stay beside the warning. OK is off in
  // edit mode too.
  if (dup) {
    btnOK->setEnabled(false);
    return;
  }
  // File columns count from 1 and keep their number in the grid, where column 0 gets an empty
  // caption.
  gridPreview->setColumnCount(f.MaxCol() + 1);
  QStringList header;
  header << QString();
  for (int c = 1; c <= f.MaxCol(); ++c) header << QString();
  const QString unit = f.UnitID == 3   ? QStringLiteral(" (mil)")
                       : f.UnitID == 1 ? QStringLiteral(" (in)")
                       : f.UnitID == 0 ? QStringLiteral(" (mm)")
                                       : QStringLiteral(" (µm)");
  for (int i = 0; i < 6; ++i) {
    const int c = fSpins[i]->value();
    if (c < 1 || c > f.MaxCol()) continue;
    QString h = QString::fromLatin1(kSpinHints[i]);
    if (i == 2 || i == 3) h += unit;
    if (i == 4) h += f.CCW ? QStringLiteral(" (°ccw)") : QStringLiteral(" (°cw)");
    header[c] = h;
  }
  gridPreview->setHorizontalHeaderLabels(header);
  int rows = 0;
  if (!fEditMode) {
    for (int side = 0; side < 2; ++side) {
      const TQelLayerItem* layer = side ? fLayB : fLayT;
      if (!layer || !(side ? chkBot : chkTop)->isChecked()) continue;
      for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
        const TQelListFeature& fs = layer->FSets.GetItem(s)->Features();
        for (qsizetype i = 0; i < fs.Count(); ++i) {
          // The cast gives null for features that are not components, and these are passed over.
          auto* c = dynamic_cast<const TQelFeComponent*>(fs.GetItem(i));
          if (!c || !PnPExportable(*c)) continue;
          QStringList ts;
          f.GridRow(*c, ts, side == 1);
          gridPreview->insertRow(rows);
          for (int k = 0; k < ts.size(); ++k)
            gridPreview->setItem(rows, k, new QTableWidgetItem(ts.at(k)));
          ++rows;
        }
      }
    }
  }
  gridPreview->resizeColumnsToContents();
  // An export without a single row cannot be confirmed, while a profile can be edited with no
  // components at hand.
  btnOK->setEnabled(rows > 0 || fEditMode);
}

// A cancelled file dialog or a failed write leaves this dialog open. The controls are read again
// because typed text may still be waiting for the timer.
void TdlgPnPExport::okClicked() {
  if (fEditMode) {
    controlsToFormat();
    fPnPFormat.Save();
    accept();
    return;
  }
  controlsToFormat();
  static const QString kFilters = QStringLiteral(
      "XYR files (*.xyr);;Mount files (*.mnt);;Pick and place files (*.p_p);;Text files "
      "(*.txt);;All files (*.*)");
  // The dialog opens on the type chosen last; the type chosen now decides the extension.
  int type = fPnPFormat.Filter >= 1 && fPnPFormat.Filter <= 5 ? fPnPFormat.Filter - 1 : 0;
  const QString path =
      AskSaveFileName(QStringLiteral("Export Pick and Place Data"), kFilters, fProdNr, {}, &type);
  if (path.isEmpty()) return;
  type = std::clamp(type, 0, 4);
  const QFileInfo fi(path);
  const QString typed = fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix();
  fPnPFormat.Filter = type + 1;
  // With "board.txt" entered and the mount type chosen, typed is ".txt", base is "board" and ext
  // is ".mnt". Under all files the typed extension stays, and may be empty.
  const QString ext = type < 4 ? QLatin1String(kExtensions[type]) : typed;
  const QString base = path.left(path.size() - typed.size());
  try {
    WritePnPFiles(fPnPFormat, fLayT, fLayB, chkTop->isChecked(), chkBot->isChecked(), base, ext);
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return;
  }
  // Comes after the write, so a failed export leaves the stored profile as it was.
  if (chkSave->isChecked()) fPnPFormat.Save();
  accept();
}

#include "moc_dlgPnPExport.cpp"
