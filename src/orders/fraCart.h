#pragma once

#include "orders/CartPos.h"
#include "pricing/trnPriceCalendar.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TBusDocServices;
class TdmAccessZIV;
class TdmBrowserZIV;
class TfraAddress;
class TSendMail;
class TtrnProduct;

// The shopping cart: positions collected from quotes, repriced at every rebuild, placed as one
// order on the server. Positions live in memory only.
class TfraCart final : public QWidget {
  Q_OBJECT
public:
  TfraCart(TdmAccessZIV& access, TdmBrowserZIV& browser, TBusDocServices& docs, QWidget* owner = nullptr);
  QSize sizeHint() const override;  // wide enough for every column of the lines
  // At least WholeLinesWidth: a side pane that gives the cart less scrolls it sideways, and the
  // main window gives its panes what they need up to half its width.
  QSize minimumSizeHint() const override;
  // The least width at which every text of the lines reads whole: each column as wide as its
  // title and values, the names wrapping at their title's width.
  int WholeLinesWidth() const;
  ~TfraCart() override;

  void Init();
  void AddPosition(const TtrnPriceQuote& quote, const TtrnProduct& product, const QString& quoteNo);
  void LoadTree();
  int Count() const { return int(fPositions.size()); }
  TCartPos GetPositions(int index) const;
  QString ContactInfo(int32_t addrId, int32_t attId);

  // The confirmation viewer; tests replace it.
  std::function<bool(const QByteArray&, const QString&, TSendMail*)> showPdf;
  // The web pages of the terms of sale by sales office (1, 3, 7; 0 for every other office).
  QHash<int, QString> termsUrls;

  // The parts a test drives.
  QTreeWidget* tree = nullptr;
  QLabel* lblOrderedBy = nullptr;
  QLabel* lblShipTo = nullptr;
  QLabel* lblInvoiceTo = nullptr;
  QPushButton* btnShip = nullptr;     // "Change" beside "Ship to"
  QPushButton* btnInvoice = nullptr;  // "Change" beside "Invoice to"
  QWidget* pnlOrder = nullptr;
  TfraAddress* fAddrFrame = nullptr;  // hidden until a "Change" button is pressed
  QLineEdit* edtReq = nullptr;
  QPushButton* btnClear = nullptr;
  QLabel* lblPrice = nullptr;
  QLabel* lblAdjust = nullptr;
  QLabel* lblDiscount = nullptr;
  QWidget* pnlShip = nullptr;
  QRadioButton* rbAccept = nullptr;
  QRadioButton* rbAlternatives = nullptr;
  QCheckBox* chkTerms = nullptr;
  QLabel* lblTerms = nullptr;
  QPushButton* btnOrder = nullptr;
  QTimer* tim = nullptr;

  void btnOrderClick();
  void btnClearClick();
  void btnShipClick();
  void btnInvoiceClick();
  // The ship and invoice pairs the next order names.
  int32_t ShipAddrID() const { return fShipAddrID; }
  int32_t ShipAttID() const { return fShipAttID; }
  int32_t InvAddrID() const { return fInvAddrID; }
  int32_t InvAttID() const { return fInvAttID; }
  // Asks about the position with this id, by name, and drops it after the question.
  void RemovePosition(int32_t posId);

signals:
  void OnCountChange();
  void OnOrderPlaced();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QBoxLayout* fTop = nullptr;  // the lines beside the order panel, or above it
  int linesWidth(bool namesOnOneLine = true) const;
  int addressRight() const;
  int addressHeight() const;
  void chkTermsClick();
  void updateOrderButton();
  void HideAddressFrame();
  void AddressFrameClosed();
  void showAddresses();
  void lblTermsClick();
  void timTimer();
  void RefreshRates();
  void emptyCart();
  void setBusy(bool busy);
  QString money(Amount a) const;

  TdmAccessZIV& fAccess;
  TdmBrowserZIV& fBrowser;
  TBusDocServices& fDocs;
  std::vector<TCartPos> fPositions;
  int32_t fNextPosId = 1;
  int32_t fFCurrID = 0;
  int32_t fRCurrID = 0;
  float fFRate = 1.0f;
  float fRRate = 1.0f;
  float fNokRate = 1.0f;
  int32_t fInvAddrID = 0, fInvAttID = 0;
  int32_t fMyAddrID = 0, fMyAttID = 0;
  int32_t fShipAddrID = 0, fShipAttID = 0;
  TtrnPriceOffice fOfficeRec;
  QStringList fShenzhen;
  bool fBusy = false;
};
