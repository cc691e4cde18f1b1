#pragma once

#include "paneleditor/fraProdChooser.h"

#include <QDialog>

class ProdChooserModel;
class QPushButton;
class QTreeView;
struct TBrdCouponRec;

// "Panel coupon chooser": the user's board products that fit a panel frame of MaxSize mm (their
// short side at most MaxSize), one of which is placed on the frame as a coupon.
class TdlgChooseCoupon final : public QDialog {
  Q_OBJECT
public:
  // On OK with a focused coupon: its number, its board box (from the origin) and no turn.
  // Otherwise ACoupon.ProdNr is left empty.
  static void Execute(TBrdCouponRec& ACoupon, float MaxSize);
  static TBrdCouponRec Execute(float MaxSize);

  TdlgChooseCoupon(float MaxSize, TfraProdChooser::RowSource rows, QWidget* parent = nullptr);
  // The focused coupon as a record; ProdNr empty when none is focused.
  TBrdCouponRec Coupon() const;

  QTreeView* Tree() const { return fTree; }
  QPushButton* OkButton() const { return fOk; }

  // What Execute lists; tests give their own rows.
  static TfraProdChooser::RowSource Rows;

private:
  ProdChooserModel* fModel;
  QTreeView* fTree;
  QPushButton* fOk;
};
