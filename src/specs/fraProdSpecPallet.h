#pragma once

#include "specs/PalletRules.h"
#include "specs/ProdSpecTypeFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

// The solder-pallet tab: size, material and its thickness, board thickness, the floor pockets'
// depths and the lead-free mark. 1.5 s after the last change it settles the depths, shows the
// distances to the board, the wave's travel and the stiffeners, and checks that the pallet can
// be made, naming the first broken rule in an error box, editable or not.
class TfraProdSpecPallet final : public ProdSpecTypeFrame {
  Q_OBJECT
public:
  explicit TfraProdSpecPallet(QWidget* parent = nullptr);

  void EnableProductControls(bool Editable) override;
  bool CanSave() override { return fProduct != nullptr; }
  void CreatorMode(bool) {}
  void timTimer();

  // 0 for a style other than 1 and 2; otherwise the chosen material's ID, -1 with none chosen.
  int32_t MatlID() const;
  int32_t MinThick() const { return PalletMinThick(choice()); }
  double SfcL() const { return PalletSfcL(choice()); }
  double SfcU() const { return PalletSfcU(choice()); }
  double Travel() const { return PalletTravel(choice()); }

  QWidget *pnlSize, *pnlMatl, *pnlDepths, *pnlOther;
  QLineEdit *edtSizeX, *edtSizeY, *edtThick, *edtSfcU, *edtSfcL, *edtTravel, *edtDepth1, *edtDepth2,
      *edtDepth3, *edtSfcArea, *edtVolume, *edtWeight;
  QComboBox *cmbMatl, *cmbThick;
  QCheckBox* chkPb;
  QLabel *lblBrd, *lblFlipped, *lblStiffY, *lblStiffX, *lblSfcUnit, *lblVolUnit, *lblWtUnit;
  QTimer* tim;

protected:
  void loadProduct() override;
  void writeProduct() override;

private:
  void ProductChange(QObject* sender);
  PalletChoice choice() const;
  double thickness() const;

  int32_t fStyle = 0;
};
