#pragma once

#include "pricing/trnPriceCalendar.h"

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TfraConnChooser;
class TtrnPriceList;

// "Connector Chooser": the server's connector catalogue as a tree of class, pitch and mounting,
// the chosen connector's variant, its price for a quantity through the connector price list (13)
// in the user's currency, and "Buy", which makes (or finds) the connector product.
class TdlgConnChooser final : public QDialog {
  Q_OBJECT
public:
  // Shows the chooser modally; the number of the product bought, or "" when none was.
  static QString SelectConn();

  explicit TdlgConnChooser(QWidget* parent = nullptr);
  ~TdlgConnChooser() override;

  QString ProdNr() const;
  // What showing does: the user's country, currency, price list and office, then the catalogue.
  void PrepareShow();
  void Reload();
  void Buy();
  // The factory (cost) price view; only office users may switch it on.
  void ToggleFactory();
  void ProdChange();
  bool FactoryView() const { return fFactory; }
  const QString& Currency() const { return fCurrency; }
  bool HasPriceList() const { return fPriceList != nullptr; }
  // The focused leaf's catalogue id; 0 for none.
  int32_t FocusedId() const;
  bool FocusId(int32_t id);

  TfraConnChooser* fraProd;
  QTreeWidget* elt;
  QWidget* pnlPrice;
  QLineEdit *edtQty, *edtDay, *edtPrice, *edtFactory;
  QLabel *lblQty, *lblDay, *lblPrice, *lblFactory, *lblCurrency, *lblNoPrice, *img;
  QAction *actReload, *actClose, *actBuy;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void focusChanged(QTreeWidgetItem* node);
  void showPicture();
  void fitPicture();
  void updatePriceView(int64_t price);
  QTreeWidgetItem* focusedLeaf() const;
  void fitTree();

  std::unique_ptr<TtrnPriceList> fPriceList;
  TtrnPriceOffice fOfficeRec;
  int32_t fCountry = 0;
  int32_t fCurrID = 0;
  QString fCurrency;
  QPixmap fPicture;   // the focused connector's picture at its own size, before fitting
  QString fBuyPrice;  // the priced product's own price text, sent with "Buy"
  bool fBuy = false;
  bool fFactory = false;
  bool fShown = false;
};
