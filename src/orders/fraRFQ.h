#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QTableWidget;
class TQelStepItem;
class TtrnProduct;

// A supplier's answer to a request for quotation, shown inside the product viewer: the price grid
// of quantities (rows, from row 1) by lead times (row 0 headers such as "10 days" or "MLT+5
// days"), the component counts of an assembly and the bill-of-materials rows. The host fills the
// grids and labels and acts on the buttons.
class TfraRFQ final : public QWidget {
  Q_OBJECT
public:
  explicit TfraRFQ(QWidget* owner = nullptr);
  ~TfraRFQ() override;

  QString ProdNVP() const { return fProdNVP; }
  QString ProdOpts() const { return fProdOpts; }
  TtrnProduct* Product() const { return fProduct; }
  QString Qtys() const { return fQtys; }
  QString RFQID() const { return fRfqID; }
  int32_t RFQType() const { return fRfqType; }
  TQelStepItem* Step() const { return fStep; }

  // An assembly takes over the bare board's build, finish and panel figures.
  void SetProduct(TtrnProduct* product);
  void SetStep(TQelStepItem* step);
  void SetUser(const QString& user);
  void SetRFQID(const QString&) {}  // the request's ID is the host's business

  int32_t GetSelDay() const;
  int32_t GetSelQty() const;
  void InsertPrice(float price);

  // The minimum-lead-time prompt, then OnCellClick.
  void gridClick(QTableWidget* sender);
  QString gridGridHint(int row, int column) const;
  void RefreshCounts();  // the BOM row count

  QTableWidget* grid() const { return fGrid; }
  QTableWidget* gridBOM() const { return fGridBOM; }
  QLabel* lblPnPTop() const { return fPnPTop; }
  QLabel* lblPnPBot() const { return fPnPBot; }
  QLabel* lblBomRows() const { return fBomRows; }
  QLabel* lblUser() const { return fUser; }
  QLabel* lblReqDate() const { return fReqDate; }
  QLabel* lblRequester() const { return fRequester; }
  QLabel* lblQuoteDate() const { return fQuoteDate; }
  QLabel* lblSupplier() const { return fSupplier; }
  QLabel* lblClass() const { return fClass; }
  QLabel* lblRepeat() const { return fRepeat; }
  QLabel* lblCheckList() const { return fCheckList; }
  QWidget* pnlAssembly() const { return fAssy; }

  // How the based-on board is found and loaded; tests install their own.
  std::function<int32_t(const QString& prodNr)> productIdOf;
  std::function<std::unique_ptr<TtrnProduct>(int32_t id)> loadProduct;

signals:
  void OnCellClick(QObject* sender);
  void OnRFQCreate(QObject* sender);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QString fProdNVP;
  QString fProdOpts;
  TtrnProduct* fProduct = nullptr;  // the host's
  QString fQtys;
  QString fRfqID;
  int32_t fRfqType = 0;
  TQelStepItem* fStep = nullptr;  // the host's

  QTableWidget* fGrid;
  QTableWidget* fGridBOM;
  QLabel* fPnPTop;
  QLabel* fPnPBot;
  QLabel* fBomRows;
  QLabel* fUser;
  QLabel* fReqDate;
  QLabel* fRequester;
  QLabel* fQuoteDate;
  QLabel* fSupplier;
  QLabel* fClass;
  QLabel* fRepeat;
  QLabel* fCheckList;
  QWidget* fAssy;
};
