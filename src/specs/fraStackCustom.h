#pragma once

#include "product/trnCompactBuild.h"
#include "specs/fraStackLayer.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;
class QVBoxLayout;

// The custom stack-up editor: the rows of a build top to bottom, constrained or free, with an
// optional thermal substrate, extra layers, a default dielectric and a thickness tolerance. It
// reads and writes the build as a compact build description.
class TfraStackCustom final : public QWidget {
  Q_OBJECT
public:
  enum class RowAction { PlatingAbove, PlatingBelow, SolderMask, CoverLay, Stiffener, BondAbove, BondBelow, Edit, Delete };

  explicit TfraStackCustom(QWidget* parent = nullptr);
  ~TfraStackCustom() override;

  QString CBD() const;
  void SetCBD(const QString& value);
  // A fresh default build of n copper layers.
  void SetLayers(int32_t n);
  int32_t Layers() const { return fLayers; }
  // Layers x 1000 + 21, or 0 while the build is incomplete.
  int32_t StackupID() const;
  bool IsStdTol() const;
  bool IsSymmetric() const;
  bool IsThermal() const;
  // Offers a company material text in the material lists; one offered before, or standard, is
  // not listed again.
  void AddMaterial(const QString& s);
  int32_t IndexOfLayer(int32_t n) const;

  int32_t RowCount() const { return int32_t(fRows.size()); }
  TfraStackLayer* Row(int32_t i) const { return fRows.at(size_t(i)).get(); }
  const TCBDMatl& BuildMaterial() const { return fMatl; }
  const QStringList& OfferedMaterials() const { return fMatls; }

  // The row menu: the items shown for row r, and their actions.
  QList<RowAction> MenuActions(int32_t r) const;
  void AddLayer(RowAction action, int32_t r);
  void RemoveRow(int32_t r);
  void EditRow(int32_t r);

  // Runs a pending recompute at once (tests, and callers that need the result now).
  void Flush();

  void rbConstClick();
  void chkThermalClick();
  void LayerChange(QObject* sender);
  void timTimer();

  QRadioButton* rbConst;
  QRadioButton* rbFree;
  QCheckBox* chkThermal;
  QCheckBox* chkCore;
  QDoubleSpinBox* edtThick;
  QComboBox* cmbTol;
  QComboBox* cmbMatl;
  QLabel* lblMatl2;
  QLabel* lblThick;
  QLabel* lblExcl;
  QPushButton* btnHelp;
  QTimer* tim;

signals:
  void OnChange(QObject* sender);

private:
  TfraStackLayer* insertRow(int32_t index, TCBDLayerStyle style, int32_t layer = 0);
  TfraStackLayer* addRow(TCBDLayerStyle style, int32_t layer = 0) { return insertRow(RowCount(), style, layer); }
  void removeRowAt(int32_t index);
  void clearRows();
  void reloadMaterials();
  void addThermal();
  void removeThermal();
  void mirrorFill();
  void showRowMenu(TfraStackLayer* row, const QPoint& pos);
  bool isFree() const;
  double thickMm() const;
  void setThickMm(double mm);

  std::vector<std::unique_ptr<TfraStackLayer>> fRows;  // top first
  QVBoxLayout* fRowBox;
  int32_t fLayers = 0;
  int32_t fNameCounter = 0;
  bool fLoading = false;
  TCBDMatl fMatl;
  QStringList fMatls;
  QStringList fMatlsCustom;
  QObject* fSender = nullptr;  // the last change's sender; not owned
};
