#pragma once

// "Import BOM": a customer's bill of materials (workbook or delimited text) in a source grid with
// one tab per sheet, the column mapping from the header menus, the parsed preview, and on OK the
// component update (BomImport).

#include "assembly/BomImport.h"
#include "assembly/Workbook.h"

#include <QDialog>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QIODevice;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTableWidget;
class QTemporaryFile;
class QTimer;

class TdlgBOMImport final : public QDialog {
  Q_OBJECT
public:
  // -1 when cancelled, else 0 plus 1 / 2 for a top / bottom layer made. sw: the board's lower-left
  // corner, X 2147483647 when the outline is undefined. fn: the file read, "" for a stream.
  static int Execute(QIODevice* str, TCompLayers& lays, TQelPoint sw, QString& fn, bool alert);

  explicit TdlgBOMImport(QWidget* parent = nullptr);
  ~TdlgBOMImport() override;

  void SetAlerts(bool alerts);
  const QString& FileName() const { return fFileName; }
  // Loads a file; an empty name asks for one. A file that does not load leaves the content as
  // it was, after a message naming the file and the reason.
  void SetFileName(const QString& name);
  // Streams of more than 99 bytes are written to a private temporary file of our own and loaded.
  void SetStream(QIODevice* str);
  bool FromOwnTempFile() const;
  void SetLayers(TCompLayers* lays, TQelPoint corner);

  // The column menu's choice for a source column ("<none>" unmaps).
  void mapColumn(int col, const QString& caption);
  void LoadSheet();
  // Rebuilds the parsed BOM now when the timer is pending (tests do not wait for it).
  void flushTimer();

  BomImport& Bom() { return fBom; }
  QTabBar* sheetTabs() const { return book; }
  QTableWidget* sourceGrid() const { return bookGrid; }
  QTableWidget* parsedGrid() const { return gridOut; }
  QTimer* parseTimer() const { return tim; }
  QPushButton* okButton() const { return btnOK; }
  QLabel* designatorPanel() const { return pnlDes; }
  QLabel* dnpPanel() const { return pnlDNP; }
  QLineEdit* designatorDelimiter() const { return edtDes; }
  QSpinBox* headerRows() const { return spinHdr; }
  QCheckBox* saveBox() const { return chkSave; }

  // The grid menus' commands, also for tests.
  // "Change text in selected cells": asks for the text, preset with the selection's top-left cell.
  void changeSelectedCells(QTableWidget& grid);
  void fillSelected(QTableWidget& grid, const QString& text);
  void fillColumn(QTableWidget& grid, int col, const QString& text);
  void replaceInColumn(int col, const QString& search, const QString& replace);
  // "Search and replace in selected column": one box with both texts, the search text preset with
  // the current cell; OK replaces in the current column.
  void searchAndReplace();
  // Runs the box searchAndReplace shows; tests may answer it instead.
  std::function<int(QDialog& box)> execBox = [](QDialog& box) { return box.exec(); };
  void rearrangeCells();
  void deleteParsedRow(int row);
  // Inserts the text's lines (tab-separated cells) after source row `after` and selects them.
  void pasteRows(int after, const QString& text);

private:
  void optionsChanged();
  void buildParsed();
  void showSource();
  void showParsed();
  void controlsToOptions();
  void optionsToControls();
  void sourceCellChanged(int row, int col);
  void parsedCellChanged(int row, int col);
  void headerClicked(int row, int col);
  void okClicked();
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void capColumns();
  void done(int r) override;

  BomImport fBom;
  TWorkbook fBook;
  QString fFileName;
  std::unique_ptr<QTemporaryFile> fStreamFile;  // what the dialog wrote itself; removed with it
  TCompLayers* fLays = nullptr;                 // the caller's
  TQelPoint fCorner;
  int fHdrRow = 0;
  int fStartRow = 1;
  bool fAlerts = false;
  bool fFilling = false;
  bool fClosed = false;

  QTabBar* book = nullptr;
  QTableWidget* bookGrid = nullptr;
  QTableWidget* gridOut = nullptr;
  QSpinBox* spinHdr = nullptr;
  QLineEdit* edtIgnore = nullptr;
  QLineEdit* edtDes = nullptr;
  QCheckBox* chkHyphen = nullptr;
  QLineEdit* edtDNP = nullptr;
  QLineEdit* edtAlt = nullptr;
  QLineEdit* edtSKU = nullptr;
  QLineEdit* edtSMD = nullptr;
  QLineEdit* edtPTH = nullptr;
  QWidget* pnlMntTxt = nullptr;
  QWidget* pnlMntDef = nullptr;
  QButtonGroup* rgMnt = nullptr;
  QButtonGroup* rgConn = nullptr;
  QCheckBox* chkEqCap = nullptr;
  QCheckBox* chkEqRes = nullptr;
  QLineEdit* edtEq = nullptr;
  QCheckBox* chkSave = nullptr;
  QLabel* pnlAlert = nullptr;
  QLabel* pnlDNP = nullptr;
  QLabel* pnlDes = nullptr;
  QLabel* pnlRanges = nullptr;
  QPushButton* btnOK = nullptr;
  QTimer* tim = nullptr;
};
