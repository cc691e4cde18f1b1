#pragma once

#include "orders/OrderHistory.h"

#include <QDialog>

#include <functional>

class MemTable;
class QCheckBox;
class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Order history and statistics": every order of the user's company by period with totals,
// orders per year, lead time, area and layer count as charts, and the delivery summary. The
// orders are fetched once; every later refresh only hides, shows and sums.
class TdlgOrderHist final : public QDialog {
  Q_OBJECT
public:
  static void ShowHistory();

  // fetch answers the company's orders (the backend module's table); today fixes the clock.
  TdlgOrderHist(std::function<MemTable*()> fetch, std::function<QDate()> today, QWidget* parent = nullptr);
  ~TdlgOrderHist() override;

  void RefreshHistory();
  void chkFilterClick() { RefreshHistory(); }
  void btnClearClick();
  void eltOrdersDblClick(QTreeWidgetItem* item);
  QString mnuTreeCopyClick();

  const TOrderHistory& History() const { return fHistory; }
  QTreeWidget* eltOrders() const { return fTree; }
  QCheckBox* chkFilter() const { return fChkFilter; }
  QLineEdit* edtFilter() const { return fEdtFilter; }
  QPushButton* btnClear() const { return fBtnClear; }
  QLabel* lblRange() const { return fLblRange; }
  QLineEdit* edtOrders() const { return fEdtOrders; }
  QLineEdit* edtArea() const { return fEdtArea; }
  QLineEdit* edtPrice() const { return fEdtPrice; }
  QLabel* deliveryLabel(int index) const { return fDelivery[index]; }  // 0 early ... 7 precision
  QChart* chart(int index) const;  // 0 year, 1 area, 2 delivery days, 3-5 pies (orders, cost, area)
  int FetchCount() const { return fFetches; }

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void LoadOrders();
  void Summarize();
  void buildTree();
  void ChartByLeadTime();
  void ChartByArea();
  void ChartByLayers();
  void ChartByYear();
  void DeliverySummary();
  void clearCharts();

  std::function<MemTable*()> fFetch;
  std::function<QDate()> fToday;
  TOrderHistory fHistory;
  bool fLoaded = false;
  bool fShown = false;
  int fParent = -1;  // the period chosen by a double-click, -1 none
  int fFetches = 0;
  bool fRefreshing = false;

  QTreeWidget* fTree;
  QLineEdit* fEdtOrders;
  QLineEdit* fEdtArea;
  QLineEdit* fEdtPrice;
  QCheckBox* fChkFilter;
  QLineEdit* fEdtFilter;
  QPushButton* fBtnClear;
  QLabel* fLblRange;
  QLabel* fDelivery[8];
  QChartView* fViews[6];
  QWidget* fLower;
};
