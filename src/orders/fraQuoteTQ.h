#pragma once

#include "pricing/trnPriceRecords.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QToolButton;
class TdmAccessZIV;
class TdmBrowserZIV;
class TfraProdFreePrice;
class TfraQuot;
class TtrnProduct;

// The quotation tab of the product viewer: quotes the product it is given and, for users allowed
// free prices, offers a modified copy of a board or stencil that the free-price editor changes and
// prices again at once. The copy can never be ordered.
class TfraQuoteTQ final : public QWidget {
  Q_OBJECT
public:
  explicit TfraQuoteTQ(QWidget* owner = nullptr,
                       TdmAccessZIV* access = nullptr,
                       TdmBrowserZIV* browser = nullptr);
  ~TfraQuoteTQ() override;

  void Init();
  TtrnProduct* Product() const { return fProduct; }
  void SetProduct(TtrnProduct* product);
  TtrnPriceQuote SelQuote() const;
  QString QuoteNo() const;
  TfraQuot* QuoteFrame() const { return fraQuote; }
  TtrnProduct* AltProduct() const { return fAltProd.get(); }
  // The toggle button.
  void btnClick();

  TfraQuot* fraQuote;
  TfraProdFreePrice* fraProps;
  QWidget* pnlButton;
  QToolButton* btnModify;

signals:
  // The cart button of the quotation frame: the owner reads SelQuote and QuoteNo and adds the
  // cell with the product it gave (never the copy).
  void OnCart(QObject* sender);

private:
  void AltProductChanged();

  TdmAccessZIV& fAccess;
  std::unique_ptr<TtrnProduct> fAltProd;  // the modified copy
  TtrnProduct* fProduct = nullptr;        // the host's; not owned
};

// A bare quotation frame for a product of the panel editor, the CircuitData quote and others; the
// cart button does nothing here.
class TdlgQuoteTQ final : public QDialog {
  Q_OBJECT
public:
  static void Execute(TtrnProduct* product);

  explicit TdlgQuoteTQ(QWidget* parent = nullptr,
                       TdmAccessZIV* access = nullptr,
                       TdmBrowserZIV* browser = nullptr);
  TfraQuot* fraQuote;

  // Tests stand in for the modal loop: the runner gets the shown dialog and returns its result.
  using Runner = std::function<int(TdlgQuoteTQ* shown)>;
  static Runner SetRunnerForTesting(Runner runner);
};
