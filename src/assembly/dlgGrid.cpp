/*
 * Shows a tab-separated text as a read-only grid in its own window and saves it as text or as an
 * .xls workbook. The text is held twice: as lines, which the text save joins again, and as grid
 * cells, which the workbook save reads back. Cells beyond the column count therefore reach the
 * text file but not the workbook, and the column count has to be set before the text. Both saves
 * get their path from one shared question, which also remembers the chosen folder in the
 * configuration.
 */
#include "assembly/dlgGrid.h"

#include "assembly/XlsWriter.h"
#include "platform/AppPaths.h"
#include "platform/Codec1252.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kPaths = QStringLiteral("Paths");
const QString kProdZip = QStringLiteral("ProdZip");

// A file's name with its last extension replaced (or added).
QString changeFileExt(const QString& path, const QString& ext) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  // A dot at position 0 belongs to the name: ".list" becomes ".list.xls", while "a.b.txt" becomes
  // "a.b.xls".
  const QString base = dot > 0 ? name.left(dot) : name;
  // The folder part is kept as given, so a dot in a folder's name is not taken for an extension.
  return path.left(path.size() - name.size()) + base + ext;
}

}  // namespace

TdlgGrid* TdlgGrid::Execute(int cols, const QString& text, const QString& title, bool exp) {
  auto* dlg = new TdlgGrid(nullptr);  // owned by itself: freed when closed
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // The columns come before the text because SetText cuts or pads each line to the current column
  // count.
  dlg->SetCols(cols);
  dlg->SetExp(exp);
  dlg->SetText(text);
  dlg->SetTitle(title);
  // show() returns at once, so the caller gets a live window; the pointer dangles once the user
  // has closed it.
  dlg->show();
  return dlg;
}

TdlgGrid::TdlgGrid(QWidget* parent)
    : QDialog(parent),
      fGrid(new QTableWidget(this)),
      fBtnXls(new QPushButton(QStringLiteral("Save as .xls file"), this)),
      fBtnText(new QPushButton(QStringLiteral("Save as text file"), this)),
      fBtnClose(new QPushButton(QStringLiteral("Close"), this)) {
  setWindowTitle(QStringLiteral("Grid viewer"));
  setModal(false);
  resize(800, 500);
  fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  fGrid->setShowGrid(true);
  fGrid->verticalHeader()->hide();
  fGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  fBtnXls->setToolTip(QStringLiteral("Save the grid contents as\r\nan Excel file in .xls format"));
  fBtnText->setToolTip(QStringLiteral("Save the grid contents as\r\na tab-delimited text file"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(fBtnXls);
  buttons->addWidget(fBtnText);
  buttons->addStretch();
  buttons->addWidget(fBtnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fGrid);
  layout->addLayout(buttons);

  connect(fBtnClose, &QPushButton::clicked, this, &QDialog::close);
  connect(fBtnText, &QPushButton::clicked, this, [this] { SaveText(); });
  connect(fBtnXls, &QPushButton::clicked, this, [this] { SaveXls(); });
}

void TdlgGrid::SetCols(int cols) {
  fGrid->setColumnCount(std::max(cols, 0));
}

void TdlgGrid::SetExp(bool exp) {
  fBtnXls->setVisible(exp);
  fBtnText->setVisible(exp);
}

void TdlgGrid::SetText(const QString& text) {
  // "\r\n" comes first so that a Windows line break counts as one break and adds no empty row.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  fTs = text.split(lineBreak);
  // One empty entry goes, no more: "a\r\n\r\n" keeps one empty row, and an empty text leaves no
  // lines at all.
  if (!fTs.isEmpty() && fTs.last().isEmpty())
    fTs.removeLast();  // a closing line break ends the text

  // The first line is the grid's fixed row: the column headers.
  const int cols = fGrid->columnCount();
  QStringList header = fTs.isEmpty() ? QStringList() : fTs.first().split(u'\t');
  // Missing labels are filled with empty ones, as a column without a label would show its number.
  header.resize(cols);
  fGrid->setHorizontalHeaderLabels(header);
  fGrid->setRowCount(std::max<int>(int(fTs.size()) - 1, 0));
  for (int r = 1; r < fTs.size(); ++r) {
    const QStringList cells = fTs[r].split(u'\t');
    for (int c = 0; c < cols; ++c)
      fGrid->setItem(r - 1, c, new QTableWidgetItem(c < cells.size() ? cells[c] : QString()));
  }
  fGrid->resizeColumnsToContents();
  for (int c = 0; c < cols; ++c) fGrid->setColumnWidth(c, fGrid->columnWidth(c) + 4);
}

void TdlgGrid::SetTitle(const QString& title) {
  setWindowTitle(title);
}

QString TdlgGrid::DefaultFileName() const {
  const QString caption = windowTitle();
  const qsizetype at = caption.indexOf(QLatin1String("product "));
  // The 8 skips "product " itself: "List for product 1204" gives "1204". Whatever follows is kept,
  // digits or not.
  return at < 0 ? QStringLiteral("AssyProduct") : caption.mid(at + 8);
}

QList<QStringList> TdlgGrid::Cells() const {
  QList<QStringList> rows;
  QStringList header;
  for (int c = 0; c < fGrid->columnCount(); ++c) {
    const QTableWidgetItem* item = fGrid->horizontalHeaderItem(c);
    // A place without an item counts as an empty cell, so the rows all have the grid's column
    // count.
    header << (item ? item->text() : QString());
  }
  rows << header;
  for (int r = 0; r < fGrid->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < fGrid->columnCount(); ++c) {
      const QTableWidgetItem* item = fGrid->item(r, c);
      cells << (item ? item->text() : QString());
    }
    rows << cells;
  }
  return rows;
}

QString TdlgGrid::askFileName(const QString& filters, const QString& ext) {
  TIniFile ini(ConfigIniPath());
  QString path =
      AskSaveFileName(QStringLiteral("Save grid contents"), filters, DefaultFileName() + u'.' + ext,
                      ini.ReadString(kPaths, kProdZip, {}));
  if (path.isEmpty()) return {};
  if (QFileInfo(path).suffix().isEmpty()) path += u'.' + ext;  // the dialog's default extension
  try {
    // The folder is stored before the file is written, so it is remembered even if the save then
    // fails.
    ini.WriteString(kPaths, kProdZip, QFileInfo(path).absolutePath() + u'/');
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Warning);  // the file is still worth saving
  }
  return path;
}

bool TdlgGrid::SaveText() {
  const QString path =
      askFileName(QStringLiteral("Text files (*.txt);;All files (*.*)"), QStringLiteral("txt"));
  if (path.isEmpty()) return false;
  // The lines as they are, in the Windows code page other programs expect of these lists.
  const QByteArray bytes =
      fTs.isEmpty() ? QByteArray()
                    : Codec1252::encode(fTs.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
  // leaves an existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    ShowMsg(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()),
            MsgKind::Error);
    return false;
  }
  return true;
}

bool SaveCellsAsXls(const QString& chosen, const QList<QStringList>& cells) {
  const QString path = changeFileExt(chosen, QStringLiteral(".xls"));
  // Asked about the final name, which can differ from the chosen one: choosing "parts.txt" writes
  // "parts.xls".
  if (QFileInfo::exists(path) &&
      !AskYesNo(QStringLiteral("File %1 already exists\rOk to overwrite ?").arg(path)))
    return false;
  try {
    XlsWriter::SaveToFile(path, XlsWriter::Write(cells));
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
  return true;
}

bool TdlgGrid::SaveXls() {
  const QString chosen =
      askFileName(QStringLiteral("Excel files (*.xls);;All files (*.*)"), QStringLiteral("xls"));
  if (chosen.isEmpty()) return false;
  return SaveCellsAsXls(chosen, Cells());
}

#include "moc_dlgGrid.cpp"
