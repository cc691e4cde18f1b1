#pragma once

#include "orders/QuoteEval.h"
#include "orders/QuoteRecord.h"
#include "pricing/trnPriceCalendar.h"
#include "pricing/trnQuoteDoc.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTextBrowser;
class TdmAccessZIV;
class TdmBrowserZIV;
class TfraQuoteGrid;
class TSendMail;
class TtrnProduct;

// Prices one product over every price list the user may use for the chosen lead times and
// quantities, keeps the cheapest valid price per cell, stores each priced quotation on the
// server, shows the breakdown, sends a request for quotation and shows the quotation as a PDF.
// The cart button raises OnCart; the owner adds the selected cell.
class TfraQuot final : public QWidget {
  Q_OBJECT
public:
  // The connection and the backend module are the session's unless given (tests).
  explicit TfraQuot(QWidget* owner = nullptr,
                    TdmAccessZIV* access = nullptr,
                    TdmBrowserZIV* browser = nullptr);
  ~TfraQuot() override;

  // Loads the sales office of the user's company, once.
  void Init();
  TtrnProduct* Product() const { return fProduct; }
  void SetProduct(TtrnProduct* product);
  // A copy of the product whose specifications the user changed for this quotation: priced as any
  // product, with the note that it is not the stored one. A product not stored yet (a new panel)
  // goes through SetProduct: nothing of it was modified.
  void SetModifiedCopy(TtrnProduct* copy);
  void DefaultCheckBoxes();
  TtrnPriceQuote SelQuote() const;
  // A price worked out elsewhere into the grid's selected cell (see TfraQuoteGrid::InsertPrice);
  // without a product nothing happens, without a quantity or lead time the user is told.
  void InsertPrice(float price);
  const QString& QuoteNo() const { return fQuoteNo; }
  const TQuoteRec& Quote() const { return fQuote; }
  const TtrnPriceOffice& OfficeRec() const { return fOfficeRec; }
  bool Busy() const { return fBusy; }

  // The handlers of the buttons and option controls.
  void btnPriceClick();
  void btnPrintClick();
  void btnRFQClick();
  void btnBasketClick();
  void chkULCertClick();
  void lblIPCClick();

  // What shows the PDF and opens the manual; tests install recorders.
  std::function<bool(const QByteArray& pdf, const QString& name, TSendMail* mail)> showPdf;
  std::function<bool(const QString& url)> openDocument;
  // Where quotation numbers come from (seeded in tests).
  QuoteNumberSource numbers;

  // The parts, for the owners and for tests.
  TfraQuoteGrid* fGrid;
  QPushButton* btnPrice;
  QPushButton* btnPrint;
  QPushButton* btnRFQ;
  QPushButton* btnBasket;
  QLabel* lblQuoteNo;
  QLabel* lblValid;
  QTextBrowser* htmlBreakdown;
  QTextBrowser* htmlInfo;
  QLabel* lblShared;
  QLabel* lblModified;
  QLabel* lblNoPurchase;
  QGroupBox* pnlOptions;
  QLabel* lblIPC;
  QComboBox* cbIPC;
  QCheckBox* chkULCert;
  QCheckBox* chkImpCtl;
  QCheckBox* chkNoMarks;
  QCheckBox* chkNoXOut;
  QSpinBox* edPkgQty;
  QCheckBox* chkPkg1601;
  QCheckBox* chkNoShave;

signals:
  void OnCart(QObject* sender);
  // A backend call is running (its local event loop must not start another).
  void busyChanged(bool busy);

private:
  // Tells the user what to tick when no quantity or no lead time is; true then.
  bool selectionMissing() const;
  void CalcPrices();
  // The quotation's currency and rate from the user's currency and the office.
  void resolveCurrency();
  void StoreQuote(bool store);
  void GridCellSelect();
  void setBusy(bool busy);
  void clearTexts();
  // Runs a handler as one backend action: nothing while another runs, messages for errors.
  void guarded(const std::function<void()>& action);

  TdmAccessZIV& fAccess;    // the session's or the test's; outlives the frame
  TdmBrowserZIV& fBrowser;  // likewise
  bool fInited = false;
  bool fBusy = false;
  TtrnPriceOffice fOfficeRec;
  TtrnProduct* fProduct = nullptr;  // the owner's; not owned
  TQuoteRec fQuote;
  QString fQuoteNo;
  TQuoteCurrency fCurrency;  // of the quotation last priced or stored
};
