#pragma once

#include "assembly/Octopart.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QButtonGroup;
class QHBoxLayout;
class QPixmap;
class QComboBox;
class QLabel;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

// The service's logo shown beside its "Powered by" label; it opens the service's home page.
QPixmap serviceLogo();

// Adds the "Powered by" label with its link and the service's logo button (imgLogo) to a row;
// both open the service's home page through open.
void addPoweredBy(QHBoxLayout* row,
                  QWidget* parent,
                  const std::function<void(const QString& url)>& open);

// "Component pricing estimator": prices an assembly's components from the service's offers by
// board quantity, pricing method, currency and the suppliers the user ticks.
class TdlgOctopartOffers final : public QDialog {
  Q_OBJECT
public:
  // s: lines UID=query|count; q: board quantities separated by commas, or "". result becomes
  // "<currency> <total> for <quantity> boards" unless the user declines the terms.
  static void Execute(const QString& s, int32_t ProdID, QString& result, const QString& q);

  explicit TdlgOctopartOffers(QWidget* parent = nullptr);  // FormCreate: asks for the currency once

  void SetQuantities(const QString& q);
  void SetCompList(const QString& s);  // fetches the parts and fills the dialog
  int32_t ProductID() const { return fProductID; }
  void SetProductID(int32_t id) { fProductID = id; }
  void FillSuppliers();
  void PopulateTree();
  QString Summary() const;

  // What fetches the parts; tests may put canned parts in its place.
  std::function<std::vector<TOctoPart>(const QString& ids, int32_t ProdID, const TOctoArgs& args)>
      PartsSource;

  enum Method { mLowest, mLowest3, mLowest5, mAll };
  void SetMethod(Method m);
  QString Currency() const;
  int BoardQuantity() const;
  double Total() const { return fTotal; }

  // Supplier commands and the tree's copy.
  enum SupplierCheck { scAll, scAuthorized, scNoBrokers, scSelected, scNone };
  void CheckSuppliers(SupplierCheck which);
  QString CopyTree() const;

  QTreeWidget* tree() const { return fTree; }
  QTreeWidget* supplierList() const { return fSupp; }
  QComboBox* quantityCombo() const { return fCmbQty; }
  QSpinBox* quantityEdit() const { return fEdtQty; }
  QLabel* totalLabel() const { return fLblTotal; }
  QLabel* totalText() const { return fLblTotalValue; }
  QLabel* unitText() const { return fLblUnitValue; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int r) override;

private:
  void addPartRow(const TOctoPart& part, QList<QTreeWidgetItem*>& rows, double& total);
  void saveSettings();
  void treeMenu(const QPoint& pos);
  void supplierMenu(const QPoint& pos);
  void openWebPage(const QString& url);

  QStringList fPNrs, fQtys, fXcluded, fSupps;
  QHash<QString, QString> fQtyOf;  // fQtys by UID, the first line of each
  std::vector<TOctoPart> fParts;
  int32_t fProductID = 0;
  int FMouseRow = -1;
  double fTotal = 0;
  bool fSaved = false;

  QComboBox *fCmbQty, *fCmbCurr;
  QSpinBox* fEdtQty;
  QButtonGroup* fMethods;
  QTreeWidget *fTree, *fSupp;
  QLabel *fLblTotal, *fLblTotalValue, *fLblUnit, *fLblUnitValue;
};

// The currencies the estimator offers, in list order.
inline const QStringList kOctoCurrencies = {
    QStringLiteral("NOK"), QStringLiteral("DKK"), QStringLiteral("SEK"), QStringLiteral("GBP"),
    QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("PLN")};
