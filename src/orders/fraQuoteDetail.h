#pragma once

#include "orders/QuoteDetailData.h"
#include "pricing/trnPriceRecords.h"
#include "pricing/trnQuoteDoc.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class TdmAccessZIV;
class TdmBrowserZIV;
class TfraCart;
class TfraProdSpec;
class TQuotePnl;
class TSendMail;
class TtrnProduct;

// A stored quotation looked up by its number: who asked for it and through which application,
// for which sales office, its validity, the product's specification and one price panel per
// stored (lead time, quantity) cell. A double-click on a price orders that cell into the cart;
// the quotation shows, prints and mails as a PDF.
class TfraQuoteDetail final : public QWidget {
  Q_OBJECT
public:
  // The connection and the backend module are the session's unless given (tests).
  explicit TfraQuoteDetail(QWidget* owner = nullptr,
                           TdmAccessZIV* access = nullptr,
                           TdmBrowserZIV* browser = nullptr);
  ~TfraQuoteDetail() override;

  TfraCart* Cart() const { return fCart; }
  void SetCart(TfraCart* cart) { fCart = cart; }
  const QString& QuoteNr() const { return fQuoteNr; }
  // Loads and shows the quotation; nothing when it is the one shown. Raises the backend's errors.
  void SetQuoteNr(const QString& nr);
  void Clear();

  TtrnProduct* Product() const { return fProd.get(); }
  int32_t ProdID() const { return fProdID; }
  float Rate() const { return fRate; }
  int32_t CountryID() const { return fCountryID; }
  const TQuoteRec& QuoteRec() const { return fQuoteRec; }
  const TtrnPriceQuote& Price() const { return fPrice; }
  // The panel of lead-time index d and quantity index q (both from 1); null where there is none.
  TQuotePnl* Panel(int d, int q) const;

  // The handlers, for the owners and for tests.
  void btnPrintClick();
  void btnVwrClick();
  void OrderCell(TQuotePnl* panel);
  void mnuCopyQuoteNrClick();
  void LinkClick(const QString& target);
  // "Load" of a quote history: the user's (by the quotation's licence) or the product's
  // quotations, each row opening its quotation; the filter keeps the rows holding its text.
  void LoadHistory(bool user);
  static void FilterHistory(QTreeWidget& tree, const QString& text);

  // What shows the PDF and opens the product viewer; tests install recorders.
  std::function<bool(const QByteArray& pdf, const QString& name, TSendMail* mail)> showPdf;
  std::function<void(const QString& prodNr)> showProduct;

  // The parts, for the dialog and for tests.
  QWidget* pnlDetails;
  QLabel* lblQuoteNr;
  QLabel* lblAssy;
  QLabel* lblCompany;
  QLabel* lblUser;
  QLabel* lblLicenseLink;
  QLabel* lblLicense;
  QLabel* lblOffice;
  QLabel* lblRequester;
  QLabel* lblSentToCaption;
  QLabel* lblSentTo;
  QLabel* lblOwnerLink;
  QLabel* lblOwner;
  QLabel* lblValid;
  QLabel* lblValidDays;
  QPushButton* btnPrint;
  QPushButton* btnVwr;
  QWidget* pnlPrices;
  QWidget* bvlPrices;  // the 6 x 8 cells
  std::array<QLabel*, 6> lblDay{};
  std::array<QLabel*, 8> lblQty{};
  QLabel* lblCurrency;
  QWidget* pnlSpec;
  TfraProdSpec* fSpec;
  QWidget* pnlProductHistory;
  QWidget* pnlUserHistory;
  QLabel* lblProductHistory;
  QLabel* lblUserHistory;
  QTreeWidget* eltQuoteProduct;
  QTreeWidget* eltQuoteUser;
  QLineEdit* edtProductFilter;
  QLineEdit* edtUserFilter;
  QPushButton* btnProductFilter;
  QPushButton* btnUserFilter;
  QPushButton* btnProductRefresh;
  QPushButton* btnUserRefresh;
  QMenu* popQuoteNr;
  QMenu* popTree;

signals:
  // A cell went into the cart.
  void OnCart(QObject* sender);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void ShowInfo(const QString& nvps);
  void ShowProduct(const QString& prodNVPs);
  void ShowPrices(const QString& prices);
  void LoadPriceLists();
  bool TakeCell(TQuotePnl* panel);
  void FreePanels();
  void setProduct(std::unique_ptr<TtrnProduct> product);
  void popTreePopup(QTreeWidget* tree, const QPoint& pos);
  // Runs a handler from a click: backend and document errors are told, never thrown on.
  void guarded(const std::function<void()>& action);

  TdmAccessZIV& fAccess;      // the session's or the test's; outlives the frame
  TdmBrowserZIV& fBrowser;    // likewise
  TfraCart* fCart = nullptr;  // the main window's; may be null
  int32_t fCountryID = 0;
  std::array<int32_t, 6> fDay{};
  StoredQuoteInfo fInfo;
  std::array<std::array<TQuotePnl*, 6>, 8> fPnlArray{};  // [quantity - 1][lead time - 1]; children
  TtrnPriceQuote fPrice;
  std::unique_ptr<TtrnProduct> fProd;
  int32_t fProdID = 0;
  std::array<int32_t, 8> fQty{};
  QString fQuoteNr;
  TQuoteRec fQuoteRec;
  float fRate = 1.0f;
  bool fFound = false;  // the server knew the number shown
};
