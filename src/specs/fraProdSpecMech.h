#pragma once

#include "specs/ProdSpecTypeFrame.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolButton;

// The mechanical-part tab: material, optional spray paint with colour and finish, bounding size,
// surface area, volume and weight, and the documents attached to the product. Pallets pass
// through it too, for their size and measures. The viewer-help panel is for windows that show
// the part's 3-D model beside it.
class TfraProdSpecMech final : public ProdSpecTypeFrame {
  Q_OBJECT
public:
  explicit TfraProdSpecMech(QWidget* parent = nullptr);

  void EnableProductControls(bool Editable) override;
  bool CanSave() override;
  // The mechanical-part import switches material and paint alone.
  void EnableImportControls(bool Enabled);
  bool VariantMode() const { return fVariantMode; }
  void SetVariantMode(bool v);
  int VariantModeHeight() const;

  // Documents: names one per line; the product's specification and publish files and 3-D models
  // are left out.
  void PopulateFilesList(const QString& text);
  int DocCount() const;
  QString GetDocName(int index) const;
  // The document's bytes from the server; nothing (after an error box) when it cannot be had.
  std::optional<QByteArray> GetDoc(int index);
  void OpenDoc(int index);
  void AddFile();
  void SaveDocAs(int index);
  // Where the last opened copy went ("" when none was written).
  QString LastOpenedCopy() const { return fLastCopy; }

  int32_t MaterialID() const;

  QComboBox *cmbMatl, *cmbFinish;
  QLabel *lblMatl, *lblPalletMatl, *lblCmt, *lblPaint, *lblNone, *lblFinish, *lblDatasheet,
      *lblSfcUnit, *lblVolUnit, *lblWtUnit;
  QLineEdit *edtCmt, *edtColor, *edtSizeX, *edtSizeY, *edtSizeZ, *edtSfcArea, *edtVolume,
      *edtWeight;
  QCheckBox* chkColor;
  QToolButton* btnColor;
  QWidget* pnlSpec;
  QGroupBox* pnlDocs;
  QListWidget* lbDocs;
  QMenu* popDocs;
  QLabel* pnlVwrHelp;

protected:
  void loadProduct() override;
  void writeProduct() override;

private:
  void ProductChange(QObject* sender);
  void cmbMatlChange();
  void chkColorClick();
  void edtColorClickBtn();
  void paintVisibility();
  void setColors();
  void fillMaterials();
  void renewDocsCaption();
  void estimateWeight();

  int32_t fColorTag = 8421504;  // the colour edit's value: the paint colour, grey while unpainted
  bool fVariantMode = false;
  bool fEditable = false;
  QString fLastCopy;
};
