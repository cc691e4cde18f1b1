/*
 * Lets the user pick one product that fits a given frame size and returns it as a coupon record.
 * Execute takes its rows from the static source if one is set, else from the product table, and
 * hands them to the dialog, whose model feeds the tree. The tree's current row drives both the OK
 * button and the record that Coupon builds after OK.
 */
#include "paneleditor/dlgChooseCoupon.h"

#include "backend/dmBrowserZIV.h"
#include "panel/QelCoupons.h"
#include "paneleditor/ProdChooserModel.h"
#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

TfraProdChooser::RowSource TdlgChooseCoupon::Rows;

void TdlgChooseCoupon::Execute(TBrdCouponRec& ACoupon, float MaxSize) {
  // Cleared before the dialog opens, so Cancel returns an empty number while the other fields of
  // ACoupon keep what the caller put there.
  ACoupon.ProdNr.clear();
  TfraProdChooser::RowSource rows = Rows;
  if (!rows)
    rows = [] {
      MemTable* table = dmBrowserZIV().GetChooserProducts(0);
      return table ? ProdChooserModel::RowsFromTable(*table) : std::vector<ChooserRow>();
    };
  TdlgChooseCoupon dlg(MaxSize, rows, QApplication::activeWindow());
  if (dlg.exec() != QDialog::Accepted) return;
  ACoupon = dlg.Coupon();
}

TBrdCouponRec TdlgChooseCoupon::Execute(float MaxSize) {
  TBrdCouponRec coupon;
  Execute(coupon, MaxSize);
  return coupon;
}

TdlgChooseCoupon::TdlgChooseCoupon(float MaxSize, TfraProdChooser::RowSource rows, QWidget* parent)
    : QDialog(parent), fModel(new ProdChooserModel(this)), fTree(new QTreeView(this)) {
  setObjectName(QStringLiteral("dlgChooseCoupon"));
  setWindowTitle(QStringLiteral("Panel coupon chooser"));
  fModel->SetMaxSize(MaxSize);
  // The source is called just once, so the list does not change while the dialog is open.
  fModel->SetRows(rows());
  fTree->setObjectName(QStringLiteral("tvCoupons"));
  fTree->setModel(fModel);
  fTree->setRootIsDecorated(false);
  fTree->setUniformRowHeights(true);
  fTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  fTree->hideColumn(ProdChooserModel::colCount);
  fTree->header()->setStretchLastSection(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  fOk = buttons->button(QDialogButtonBox::Ok);
  fOk->setEnabled(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Must follow setModel, which gives the view a new selection model; a connection to the earlier
  // one would not fire for these rows.
  connect(fTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { fOk->setEnabled(current.isValid()); });
  connect(fTree, &QTreeView::doubleClicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      QStringLiteral("Products that fit a frame of %1 mm:")
          .arg(FormatFloat(QStringLiteral("0.0"), double(MaxSize), userFormat())),
      this));
  layout->addWidget(fTree, 1);
  layout->addWidget(buttons);
  resize(560, 420);
}

TBrdCouponRec TdlgChooseCoupon::Coupon() const {
  TBrdCouponRec coupon;
  const QModelIndex current = fTree->currentIndex();
  if (!current.isValid()) return coupon;
  const ChooserRow& row = fModel->Row(current.row());
  coupon.ProdNr = row.ProductNumber;
  // Millimetres become integer units of 1e-6 mm: 50.8 gives 50800000. Rounding keeps a
  // floating-point error from losing a unit, and int32_t holds sides up to about 2147 mm.
  coupon.Box = TQelBox(0, 0, static_cast<int32_t>(std::lround(row.SizeX * 1e6)),
                       static_cast<int32_t>(std::lround(row.SizeY * 1e6)));
  coupon.Rot = 0;
  return coupon;
}

#include "moc_dlgChooseCoupon.cpp"
