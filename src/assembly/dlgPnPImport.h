#pragma once

// "Pick and Place Data Import": the user describes a placement file's layout, sees the split
// columns and the resulting top and bottom tables, and imports them onto the component layers.
// Files of a layout the pick-and-place reader knows are read without the dialog.

#include "assembly/PnPImport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QIODevice;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QWidget;

class TdlgPnPImport final : public QDialog {
  Q_OBJECT
public:
  // -1 when cancelled, else 0 plus 1 / 2 for a top / bottom layer made (lays.NewTop / NewBottom).
  // size: the board's width and height in nanometres; bot: the file holds the bottom side only.
  static int Execute(QIODevice& str, TCompLayers& lays, TQelPoint size, bool bot, bool alert);

  TdlgPnPImport(QWidget* parent, bool bottomOnly);
  ~TdlgPnPImport() override;

  void SetFileStream(QIODevice* str);  // loads the text
  void SetAlerts(bool alerts);
  void SetStepSize(double wMm, double hMm) { fStepW = wMm, fStepH = hMm; }
  // The controls from the settings, and back.
  void applySettings(const PnPImportSettings& s);
  PnPImportSettings settings() const;

  void ParseSource();
  void BuildXyr();
  // The import once the dialog closed with OK: the tables onto the layers; the result bits.
  int importInto(TCompLayers& lays) const;

  // For tests and the screenshot tool.
  QTableWidget* parsedGrid() const { return gridParsed; }
  QTableWidget* topGrid() const { return gridOut; }
  QTableWidget* bottomGrid() const { return gridBot; }
  QLabel* skippedLabel() const { return lblSkipped; }
  QPushButton* okButton() const { return btnOK; }
  QCheckBox* saveBox() const { return chkSave; }
  QWidget* ruler() const { return pbRuler; }

private:
  void formatChanged();
  void tryAccept();
  QList<XyrRow> tableRows(const QTableWidget& grid) const;
  void fillTable(QTableWidget& grid, const QList<XyrRow>& rows);

  bool fBottomOnly = false;
  bool fAlerts = false;
  bool fLoading = false;
  double fStepW = 0, fStepH = 0;
  QList<QStringList> fParsed;
  int fColCount = 0;
  XyrTables fTables;

  QPlainTextEdit* memSource = nullptr;
  QWidget* pbRuler = nullptr;
  QTableWidget* gridParsed = nullptr;
  QTableWidget* gridWidths = nullptr;
  QTableWidget* gridOut = nullptr;
  QTableWidget* gridBot = nullptr;
  QWidget* pnlBot = nullptr;
  QLabel* lblOut = nullptr;
  QSpinBox* spinDes = nullptr;
  QSpinBox* spinText = nullptr;
  QSpinBox* spinText2 = nullptr;
  QSpinBox* spinText3 = nullptr;
  QSpinBox* spinX = nullptr;
  QSpinBox* spinY = nullptr;
  QSpinBox* spinRot = nullptr;
  QSpinBox* spinLay = nullptr;
  QLabel* lblLay = nullptr;
  QSpinBox* spinHdr = nullptr;
  QLineEdit* edtIgnore = nullptr;
  QRadioButton* rbDelim = nullptr;
  QRadioButton* rbFixed = nullptr;
  QLabel* lblSep = nullptr;
  QComboBox* cmbSep = nullptr;
  QLabel* lblQuote = nullptr;
  QComboBox* cmbQuote = nullptr;
  QRadioButton* rbUnit[4] = {};
  QRadioButton* rbCW = nullptr;
  QRadioButton* rbCCW = nullptr;
  QCheckBox* chkRot = nullptr;
  QCheckBox* chkFlip = nullptr;
  QCheckBox* chkSave = nullptr;
  QLabel* pnlAlert = nullptr;
  QLabel* lblSkipped = nullptr;
  QPushButton* btnOK = nullptr;
};
