#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class HtmlGridDelegate;
class QTabBar;
class QTableWidget;
class TdmAccessZIV;
class TdmBrowserZIV;
class TSendMail;
class TTQProduct;

// The history of the product selected in the product viewer: its stored quotations, orders,
// shipments, invoices and production batches on five tabs with their counts. The lists are
// fetched once per product; switching tabs refills the grid from them. Links in the cells open
// the order confirmation, the packing list, the stored quotation or a batch's documents.
class TfraProdHistory final : public QWidget {
  Q_OBJECT
public:
  // The connection and the backend module are the session's unless given (tests).
  explicit TfraProdHistory(QWidget* owner = nullptr, TdmAccessZIV* access = nullptr, TdmBrowserZIV* browser = nullptr);
  ~TfraProdHistory() override;

  TTQProduct* Product() const { return fProduct; }
  // Takes the product unless it is shared to the user for quotes only, or shared to the user
  // while the user may not publish; then the tabs and grid hide. Reloads.
  void SetProduct(TTQProduct* product);
  void Load();
  void tabChange(int index);
  void gridCellAnchorClick(const QString& anchor);

  QTabBar* tab() const { return fTab; }
  QTableWidget* grid() const { return fGrid; }
  bool Loaded() const { return fLoaded; }

  // What shows documents and packing lists; tests install recorders.
  std::function<bool(const QByteArray& pdf, const QString& name, TSendMail* mail)> showPdf;
  std::function<void(int packListNo)> showPackList;
  std::function<bool(const QString& name, const QByteArray& bytes)> openDocument;

private:
  void showOrderConfirmation(int orderId);
  void showQuotation(const QString& number);
  void showProductionDocument(const QString& kind, const QString& value);

  TdmAccessZIV& fAccess;    // the session's or the test's; outlives the frame
  TdmBrowserZIV& fBrowser;  // likewise
  QWidget* fPnl;
  QTabBar* fTab;
  QTableWidget* fGrid;
  HtmlGridDelegate* fDelegate = nullptr;
  bool fLoaded = false;
  TTQProduct* fProduct = nullptr;  // the product viewer's; not owned
};
