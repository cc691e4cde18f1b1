/*
 * Holds a TPnPFormat together with the controls that edit it and keeps the two in step. The static
 * functions cover the usual uses: two of them build, fill and run the dialog, the third needs no
 * dialog at all. Code that constructs the dialog itself should set edit mode first and call
 * SetPnPFormat afterwards, because that call draws the preview and sets the state of OK.
 */
#pragma once

// "Pick and Place export setup": the output profile with a live preview, written as one or two
// files; in edit mode only the profile is kept.

#include "assembly/PnPFormat.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTimer;

class TdlgPnPExport final : public QDialog {
  Q_OBJECT
public:
  // Returns the dialog's result code; the files are already written when that is Accepted.
  static int Execute(const TQelLayerItem* lt, const TQelLayerItem* lb, const QString& pnr);
  static int Edit(int profile);
  static std::unique_ptr<QBuffer> MakePnP(const TQelLayerItem* lt,
                                          const TQelLayerItem* lb,
                                          int profile,
                                          std::unique_ptr<QBuffer>& bot);

  TdlgPnPExport(QWidget* parent, const TQelLayerItem* lt, const TQelLayerItem* lb);

  bool EditMode() const { return fEditMode; }
  // Does not redraw; the next Preview takes it into account.
  void SetEditMode(bool on) { fEditMode = on; }
  const TPnPFormat& PnPFormat() const { return fPnPFormat; }
  void SetPnPFormat(const TPnPFormat& f);  // fills the controls and the preview
  const QString& ProdNr() const { return fProdNr; }
  void SetProdNr(const QString& s) { fProdNr = s; }

  // For tests and the embedding window.
  QTableWidget* previewGrid() const { return gridPreview; }
  QLabel* duplicateLabel() const { return lblDup; }
  QPushButton* okButton() const { return btnOK; }
  // i runs from 0 to 5 and is not checked: designator, description, X, Y, rotation, layer.
  QSpinBox* columnSpin(int i) const { return fSpins[i]; }
  QLineEdit* topTextEdit() const { return edtTop; }
  QLineEdit* bottomTextEdit() const { return edtBot; }
  QCheckBox* rotateBottomBox() const { return chkRot; }
  QComboBox* separatorList() const { return cmbSep; }
  QComboBox* quoteList() const { return cmbQuote; }
  QLabel* columnsLabel() const { return lblCols; }
  QTableWidget* widthGrid() const { return gridWidths; }
  QPlainTextEdit* headerMemo() const { return memHdr; }
  QTimer* textTimer() const { return fTextTimer; }
  QCheckBox* combineBox() const { return chkCombine; }
  QCheckBox* topBox() const { return chkTop; }
  QCheckBox* bottomBox() const { return chkBot; }
  QCheckBox* saveBox() const { return chkSave; }
  void Preview();

private:
  void controlsToFormat();
  bool hasDuplicate() const;
  void okClicked();

  // Either layer may be null, as in Edit; one that is given must outlive the dialog.
  const TQelLayerItem* fLayT = nullptr;  // not owned
  const TQelLayerItem* fLayB = nullptr;
  QString fProdNr;
  // Starts as the loaded profile and is updated from the controls by Preview and OK.
  TPnPFormat fPnPFormat;
  bool fEditMode = false;
  // True while code fills the controls; Preview then returns at once.
  bool fLoading = false;

  QSpinBox* fSpins[6] = {};
  QLineEdit* edtTop = nullptr;
  QLineEdit* edtBot = nullptr;
  QRadioButton* rbUnit[4] = {};  // by UnitID: mm, inch, µm, mil
  QRadioButton* rbCW = nullptr;
  QRadioButton* rbCCW = nullptr;
  QCheckBox* chkRot = nullptr;
  QComboBox* cmbSep = nullptr;
  QComboBox* cmbQuote = nullptr;
  QLabel* lblCols = nullptr;
  QCheckBox* chkCombine = nullptr;
  QCheckBox* chkTop = nullptr;
  QCheckBox* chkBot = nullptr;
  QRadioButton* rbDelim = nullptr;
  QRadioButton* rbFixed = nullptr;
  QPlainTextEdit* memHdr = nullptr;
  QTableWidget* gridWidths = nullptr;
  QTableWidget* gridPreview = nullptr;
  QLabel* lblDup = nullptr;
  QCheckBox* chkSave = nullptr;
  QPushButton* btnOK = nullptr;
  QTimer* fTextTimer = nullptr;
};
