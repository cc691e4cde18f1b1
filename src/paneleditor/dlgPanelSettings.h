#pragma once

// "Panelization options": whether the panel editor starts with the values last used or with
// values fixed here, those fixed values, and the panel drawing's title-block editor switch.
// Works only on the per-user configuration file; only OK writes.

#include "panel/PanelSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QWidget;

class TdlgPanelSettings final : public QDialog {
  Q_OBJECT
public:
  // Shows the dialog modally on the configuration file and returns its result.
  static int EditSettings(QWidget* parent = nullptr);

  explicit TdlgPanelSettings(QWidget* parent = nullptr);
  ~TdlgPanelSettings() override;

  // Reads the configuration file into the controls (what showing the dialog does).
  void FormShow();
  void accept() override;

  // The settings the controls hold now.
  TPanelSettings Settings() const;

private:
  void rbMRUClick();
  void RouteWidthScoringChange();
  void writeSettings();

  QWidget* pnlSettings = nullptr;
  QRadioButton* rbSettings = nullptr;
  QRadioButton* rbMRU = nullptr;
  QCheckBox* chkTitleBlock = nullptr;
  QComboBox* ComboBoxRouteWidth = nullptr;
  QDoubleSpinBox* ElFloatSpinEditInstanceSpaceX = nullptr;
  QDoubleSpinBox* ElFloatSpinEditInstanceSpaceY = nullptr;
  QDoubleSpinBox* ElFloatSpinEditTabHoleDiameter = nullptr;
  QDoubleSpinBox* ElFloatSpinEditTabLength = nullptr;
  QCheckBox* CheckBoxScoringX = nullptr;
  QCheckBox* CheckBoxScoringY = nullptr;
  double fFidCZDia = 2;
  int32_t fStoredTool = DefaultToolIndex;  // "Tool" as read: kept when the list cannot show it
};
