#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QPushButton;
class QTableWidget;

// Writes the cells as an .xls workbook under the chosen name with its extension made ".xls",
// asking before an existing file of that name is replaced. False when refused or not written (the
// reason is shown).
bool SaveCellsAsXls(const QString& chosen, const QList<QStringList>& cells);

// "Grid viewer": a tab-separated text (a component list) as a read-only grid in a window of its
// own, saved as tab-delimited text or as an .xls workbook. Not modal: each Execute opens one
// more window, freed when it is closed.
class TdlgGrid final : public QDialog {
  Q_OBJECT
public:
  // Opens a window with the column count, the text and the caption; exp shows the save buttons.
  static TdlgGrid* Execute(int cols, const QString& text, const QString& title, bool exp);

  explicit TdlgGrid(QWidget* parent = nullptr);

  void SetCols(int cols);
  void SetExp(bool exp);
  void SetText(const QString& text);  // after SetCols: cells beyond the columns are not shown
  void SetTitle(const QString& title);

  // The name proposed to both saves: the product number after "product " in the caption, else
  // "AssyProduct".
  QString DefaultFileName() const;
  // The buttons' work; the file comes from the save question, the folder from "ProdZip" of
  // "Paths", which the chosen folder replaces. False when nothing was written.
  bool SaveText();
  bool SaveXls();

  const QStringList& Lines() const { return fTs; }
  // The grid's cells, the header row first, as the .xls export writes them.
  QList<QStringList> Cells() const;
  QTableWidget* Grid() const { return fGrid; }
  QPushButton* BtnXls() const { return fBtnXls; }
  QPushButton* BtnText() const { return fBtnText; }
  QPushButton* BtnClose() const { return fBtnClose; }

private:
  QString askFileName(const QString& filters, const QString& ext);

  QStringList fTs;  // the text shown, one line per grid row
  QTableWidget* fGrid;
  QPushButton* fBtnXls;
  QPushButton* fBtnText;
  QPushButton* fBtnClose;
};
