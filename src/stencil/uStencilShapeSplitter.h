#pragma once

// "Split or edit stencil opening": for one component (or openings without placement data) the
// user picks, per opening kind, a split or a new shape with its sizes, and sees the new openings
// (blue, layer 2052) over the originals (red, layer 2051) in a viewer of the designer's board.

#include "geometry/QelBase.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QAbstractButton;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TQelBoard;
class TQelLayerItem;
class TQelStepItem;
class TStPnpItem;
class TStUserShapeItem;
class TfraQelImg;

class TfrmStencilShapeSplitter final : public QDialog {
  Q_OBJECT
public:
  // The board (not owned) holds the openings to edit on layer 2051.
  explicit TfrmStencilShapeSplitter(TQelBoard* Board, QWidget* parent = nullptr);
  ~TfrmStencilShapeSplitter() override;

  TQelBoard* mBoard() const { return FmBoard; }
  // A component with placement data (not owned); none: a dummy made from layer 2051's last set.
  void SetPnpItem(TStPnpItem* Item);
  TStPnpItem* PnpItem() const { return FPnpItem; }
  bool UsePnp() const { return FUsePnp; }
  void SetCornerRadius(int32_t Nm) { FCornerRadius = Nm; }
  int32_t CornerRadius() const { return FCornerRadius; }
  QString Description() const { return FDescription; }
  // The options' preferred split ratio (percent) and replacement ("NewShapeType": 11 array, 12 cross,
  // 13 starburst, 21 rectangle, 22 circle, 23 obround, 24 melf, 25 bow tie, 26 home plate; -1 or
  // 0 none). An opening still without a type starts with the preferred one when it is offered.
  void SetPreferences(int SplitTarget, int NewShapeType);
  int SplitTarget() const { return FSplitTarget; }
  int NewShapeType() const { return FNewShapeType; }
  // Whether "Show lists" may be offered; a developer build's switch.
  static bool developerBuild();

  // The opening work (activation): false when layer 2051 is empty (the dialog then cancels).
  bool FormActivate();
  int exec() override;
  // The active user shape and what the editors show for it.
  int activeIndex() const { return ActItem; }
  TStUserShapeItem* activeShape() const;
  void chooseType(int Tag);
  void step(int Tag);  // Prev (-1) / Next (1)
  void rotate(bool Half);
  void exchange();
  void resetShapeSize();
  void replaceOpening();
  void cancel();
  // A right drag in step coordinates: towards the upper left the view shows every opening being
  // edited, towards the lower right the active one, each widened by a twentieth.
  void releaseRight(TQelPoint Down, TQelPoint Up);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void done(int r) override;

private:
  void showActiveShape();
  void setLimits();
  void setEditors();
  void updatePreview();
  void showAreas();
  void zoomTo(const TQelBox& Box);
  double mm(int32_t Nm) const { return Nm / 1000000.0; }

  TQelBoard* FmBoard = nullptr;
  TStPnpItem* FPnpItem = nullptr;
  std::unique_ptr<TStPnpItem> fDummy;  // owned only when the dialog made it
  int32_t FCornerRadius = 0;
  int FSplitTarget = 70;
  int FNewShapeType = -1;
  QString FDescription;
  bool FUsePnp = false;
  bool FFormActivated = false;
  bool fUpdating = false;
  int ActItem = 0;
  std::vector<bool> fVisLayersOnStart;
  TQelLayerItem* fLRef = nullptr;
  TQelLayerItem* fLSplit = nullptr;
  TQelLayerItem* fLDef = nullptr;
  TQelStepItem* aStep = nullptr;

  TfraQelImg* fImg = nullptr;
  TQelPoint fRightDown;
  std::vector<QRadioButton*> fTypeRadios;  // tags 11..13, 21..26
  QGroupBox* gbEdit = nullptr;
  QGroupBox* gbArray = nullptr;
  QGroupBox* gbRotation = nullptr;
  QSpinBox* seDivideX = nullptr;
  QSpinBox* seDivideY = nullptr;
  QDoubleSpinBox* seEdit[5] = {};
  QLabel* labEdit[5] = {};
  QLabel* labUnit[5] = {};
  QLabel* labPosY = nullptr;
  QDoubleSpinBox* seEditPosX = nullptr;
  QDoubleSpinBox* seEditPosY = nullptr;
  QPushButton* btnExWH = nullptr;
  QPushButton* btnRotate90 = nullptr;
  QPushButton* btnRotate180 = nullptr;
  QPushButton* btnShapePrevious = nullptr;
  QPushButton* btnShapeNext = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnShowLists = nullptr;
  QLabel* labShort = nullptr;
  QLabel* labLong = nullptr;
  QLabel* labOrgShort = nullptr;
  QLabel* labOrgLong = nullptr;
  QLabel* labOrgArea = nullptr;
  QLabel* labPitch = nullptr;
  QLabel* labRotation = nullptr;
  QLabel* labHoleArea = nullptr;
  QLabel* labNewOrg = nullptr;
  QWidget* pnlOptions = nullptr;
};
