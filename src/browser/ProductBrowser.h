#pragma once

#include "product/TQProduct.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class ProductListModel;
class QLineEdit;
class QMenu;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TdmAccessZIV;
class TdmBrowserZIV;

// The product browser, a dock of the main window: the folder tree (the fixed folders and the
// company's own), the products of the chosen folder, finding by number, and the commands on the
// selected product. Modules use the selected product, select-and-refresh after publishing and
// the offer to file a new product in the folder shown.
class ProductBrowser final : public QWidget {
  Q_OBJECT
public:
  // Which data "Download data..." writes.
  enum class DownloadKind { Stencil, Board };

  ProductBrowser(TdmAccessZIV& access, QWidget* parent = nullptr);
  ~ProductBrowser() override;
  QSize sizeHint() const override { return {400, 640}; }  // wide enough for number and name

  // Reads the folders and the shown folder's products again (nothing while logged out).
  void Refresh();
  // Shows a folder's products; false when the folder is unknown or the server refused.
  bool ShowFolder(int32_t folderId);
  int32_t CurrentFolderID() const { return fFolderId; }
  // Shows a folder's answer: browser/folderproducts and browser/shares. One fill and one sort,
  // whatever the number of products.
  void Fill(const MemTable& products, const MemTable& shares);

  TTQProduct* SelectedProduct() const;
  QString SelectedProdNr() const;
  int32_t SelectedProdID() const;
  // Selects a product of the shown list; false when it is not there.
  bool SelectProduct(const QString& prodNr);
  // Refreshes and selects the product, looking in the shown folder, then in the company's
  // products and in those shared with it. False when it is in none of them.
  bool SelectAndRefresh(const QString& prodNr);
  // The find box: as SelectAndRefresh, and says so when the number is not found.
  bool FindByNumber(const QString& prodNr);
  // After a module published prodNr: when a user folder is shown, asks "Would you like to add
  // the new product to the <name> folder?" and files it there on Yes. True when it was filed.
  bool OfferAddToFolder(const QString& prodNr);

  // The commands of the context menu on the selected product.
  bool AddToFolder(int32_t folderId);
  bool RemoveFromFolder();
  bool ShareSelected();
  // Asks for the file when fileName is empty.
  bool ExportCircuitData(const QString& fileName = {});
  bool DownloadData(DownloadKind kind, const QString& fileName = {});
  // The choice between the two kinds, then DownloadData.
  bool AskDownloadData();

  // Opens a product by number (the main window's tabs); double-click calls it.
  std::function<void(const QString& prodNr)> OpenProduct;

  const TTQProductList& Products() const { return fList; }
  QTreeWidget* folderTree() const { return fFolders; }
  QTreeView* productView() const { return fView; }
  QLineEdit* findEdit() const { return fFind; }
  // The context menu as it would show for the selected product (tests read its actions).
  std::unique_ptr<QMenu> contextMenu();

signals:
  void productSelected(const QString& prodNr);
  // A product was chosen: clicked, or the selection moved to another product (a list read again
  // that keeps its selection chooses nothing).
  void productChosen(const QString& prodNr);

private:
  void loadFolders();
  bool loadProducts(int32_t folderId);
  QTreeWidgetItem* folderItem(int32_t folderId) const;
  bool online() const;

  TdmAccessZIV& fAccess;                   // the session's connection, owned by the program
  std::unique_ptr<TdmBrowserZIV> fBrowser;  // ours, so its tables are not another module's
  TTQProductList fList;
  int32_t fFolderId = 1;
  QLineEdit* fFind;
  QTreeWidget* fFolders;
  QTreeView* fView;
  ProductListModel* fModel;
  bool fFilling = false;  // the folder tree is being rebuilt: its selection is not the user's
  QString fChosen;        // the product last chosen here
};

// The program's browser while its window lives (nullptr before and after); modules reach it here.
ProductBrowser* productBrowser();
