#pragma once

#include "specs/ProdSpecTypeFrame.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;

// The depanel-fixture tab: clearance for components under the panel, vacuum hose and dust
// nozzle, anti-static paint, and size, area, volume and weight. Changes are reported 300 ms
// after the last one, so a burst of keys makes one notification.
class TfraProdSpecDepanel final : public ProdSpecTypeFrame {
  Q_OBJECT
public:
  explicit TfraProdSpecDepanel(QWidget* parent = nullptr);

  void EnableProductControls(bool Editable) override;
  bool CanSave() override { return fProduct != nullptr; }
  // The designer sizes the fixture itself: sizes read-only, measures hidden.
  void CreatorMode(bool Value);
  void timTimer();

  QLineEdit *edtHt, *edtHose, *edtDust, *edtSizeX, *edtSizeY, *edtSizeZ, *edtSfcArea, *edtVolume,
      *edtWeight;
  QRadioButton *rbOuter, *rbInner;
  QCheckBox* chkESD;
  QLabel *lblSfcUnit, *lblVolUnit, *lblWtUnit, *lblBrd, *lblFlipped;
  QTimer* tim;

protected:
  void loadProduct() override;
  void writeProduct() override;

private:
  void ProductChange(QObject* sender);
  void setColors(bool editable);

  QList<QWidget*> fMeasures;  // area, volume and weight with their captions and units
  bool fEditable = false;
};
