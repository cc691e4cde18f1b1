#pragma once

#include "specs/ProdSpecTypeFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The stencil tab: outer size, frame system, foil thickness (typed, or chosen from the standard
// foils in variant mode), aperture reduction, openings, etched thicknesses, sides, fiducials and
// the three finishing options that cost extra. The style packs frame type × 10000 + thickness.
class TfraProdSpecStencil final : public ProdSpecTypeFrame {
  Q_OBJECT
public:
  explicit TfraProdSpecStencil(QWidget* parent = nullptr);

  void EnableProductControls(bool Editable) override;
  bool CanSave() override;
  bool HighlightControls() override;
  bool VariantMode() const { return fVariantMode; }
  void SetVariantMode(bool v);
  int VariantModeHeight() const;

  QLineEdit *edtStencilX, *edtStencilY, *edtThickness, *edtReduction, *edtOpenings, *edtRegions,
      *edtFiducials;
  QComboBox *cmbFrameType, *cmbThickness;
  QCheckBox *chkStencilTop, *chkStencilBottom, *chkFids, *chkCoated, *chkPolish, *chkProtectFrame;
  QLabel *lblCoated, *lblPolish, *lblProtectFrame;

protected:
  void loadProduct() override;
  void writeProduct() override;

private:
  void ProductChange(QObject* sender);
  void cmbThicknessChange();

  bool fVariantMode = false;
};
