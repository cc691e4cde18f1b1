#pragma once

#include "specs/BevelGeometry.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// "Configure beveled edge": the bevel angle and width of an edge connector's chamfer, with the
// end thickness that remains, drawn to scale.
class TdlgConfigBevel final : public QDialog {
  Q_OBJECT
public:
  // Thick in µm (0 or less: 1.6 mm); Angle in degrees and Backoff in µm are changed on OK only.
  static bool Execute(int32_t Thick, int32_t& Angle, int32_t& Backoff);

  // Tests and screenshots drive the dialog instead of the modal run (nothing set: exec).
  using Runner = std::function<int(TdlgConfigBevel& dlg)>;
  static Runner SetRunnerForTesting(Runner runner);

  explicit TdlgConfigBevel(int32_t thick, QWidget* parent = nullptr);
  const TBevelGeometry& Geometry() const { return fGeo; }

  QLabel* lblThick;
  QSpinBox* nbAngle;
  QDoubleSpinBox* nbBackoff;
  QDoubleSpinBox* nbCore;
  QRadioButton *rbAngle, *rbCore;
  QLabel* img;

  // The change rule with this box as the changed one; then the boxes show the result.
  void BoxChanged(TBevelGeometry::Box box);

private:
  void syncBoxes();
  void modeChanged();

  TBevelGeometry fGeo;
  bool fSyncing = false;
};
