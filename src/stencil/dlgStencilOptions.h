#pragma once

// "Stencil options": the [Stencil] preferences in six switchable groups, the folder choice and
// the warnings. The values live in TStencilOptions; the widgets only show and collect them.

#include "stencil/uStencilOptions.h"

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class TdlgStencilOptions : public QDialog {
  Q_OBJECT
public:
  explicit TdlgStencilOptions(const QStringList& Thicknesses, QWidget* Parent = nullptr);

  void LoadStencilOptions(const TStencilOptions& Options);
  TStencilOptions options() const;
  // The enabling rules after any change.
  void UpdateEnabling();
  // OK or Cancel: false keeps the dialog open (the mirroring choice is inconsistent).
  bool CanClose();
  void done(int Result) override;

  QRadioButton *rbUseSettings, *rbUseDefaults, *rbMyDocuments, *rbUserFolder;
  QLineEdit* edFolder;
  QCheckBox *cbAskScript, *cbWarnGerber, *cbWarnProduct, *cbWarnFiducials;
  QGroupBox *gbPreselect, *gbCorner, *gbSplit, *gbMirroring, *gbAdjustment, *gbPlacement;
  QComboBox* cbThickness;
  QButtonGroup* selectModes;
  QCheckBox *cbPolish, *cbCoated, *cbProtect;
  QSpinBox *seCornerRadius, *seSplitTarget, *seAdjustment;
  QDoubleSpinBox* sePadSize;
  QButtonGroup* shapeTypes;
  QCheckBox* cbMirrorBottom;
  QRadioButton *rbMirrorH, *rbMirrorV, *rbCopper, *rbOriginal;
  QRadioButton *rbCenter, *rbEdge, *rbIndividual, *rbSame, *rbHorizontal, *rbVertical, *rbAuto, *rbBoard, *rbPaste;
  QCheckBox *cbTwoOnOne, *cbIndicator, *cbSwap, *cbFarthest;
  QDoubleSpinBox *seSpacing, *seOffsetX, *seOffsetY, *seFrameX, *seFrameTop, *seFrameBottom;
  QGroupBox *gbCenterPlace, *gbEdgePlace;  // one shown, by "center" or "frame edge"
  QLabel *lblFrameX, *lblFrameTop, *lblFrameBottom;

private:
  QStringList fThicknesses;
};

// Shows the dialog over the designer's thickness entries; on OK writes the section. True on OK.
bool ShowStencilOptions(const QStringList& Thicknesses, TIniFile& Ini, QWidget* Parent = nullptr);
