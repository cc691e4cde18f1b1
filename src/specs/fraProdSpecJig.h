#pragma once

#include "specs/ProdSpecTypeFrame.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The test-fixture tab: plate size, thickness and material, active area, mounting or slide
// holes, press point, pins, the test jig and fixture style, cover, connectors and a remark. The
// style packs test-jig code × 1000 + fixture style × 100 + material.
class TfraProdSpecJig final : public ProdSpecTypeFrame {
  Q_OBJECT
public:
  explicit TfraProdSpecJig(QWidget* parent = nullptr);

  void EnableProductControls(bool Editable) override;
  bool CanSave() override;
  bool CreatorMode() const { return fCreatorMode; }
  void SetCreatorMode(bool v) { fCreatorMode = v; }
  bool VariantMode() const { return fVariantMode; }
  void SetVariantMode(bool v);
  // For designers that place the board themselves.
  void DisableFixtureSize();
  void DisableBoardPlacement();

  // The test-jig code of the list's selection (6 with none): it counts from the list's bottom.
  int32_t JigCode() const;

  QLineEdit *edtSizeX, *edtSizeY, *edtThickness, *edtActiveX, *edtActiveY, *edtHoleX, *edtHoleY,
      *edtDia, *edtOffset, *edtGuides, *edtPins, *edtRemark, *edtConn;
  QRadioButton *rbTop, *rbBot, *rbFlat, *rbBox, *rbWide, *rbNarrow;
  QCheckBox* chkCover;
  QComboBox *cmbStyle, *cmbMatl;
  QGroupBox* grpStyle;
  QWidget* pnlSide;
  QLabel *lblHole, *lblStyle, *lblBrd, *lblFlipped, *lblCover, *lblConn, *lblJig, *lblMatl;

protected:
  void loadProduct() override;
  void writeProduct() override;

private:
  void ProductChange(QObject* sender);
  void refresh();
  int32_t fixtureStyleCode() const;

  bool fCreatorMode = false;
  bool fVariantMode = false;
  bool fEditable = false;
};
