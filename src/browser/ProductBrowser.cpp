/*
 * Shows the product folders and the products of the chosen one, and carries out the actions on the
 * selected product: filing, sharing, exporting and downloading. Folder choices, searches and
 * refreshes lead to loadProducts, which asks the server for products and shares, and on to Fill,
 * which puts them into fList. ProductListModel only points at that list, so it has to be reset
 * whenever the list changes. fFilling silences the folder tree while the code itself changes its
 * current item. Pointers from SelectedProduct must not be used after a reload, which is why
 * several methods copy the product number first.
 */
#include "browser/ProductBrowser.h"

#include "backend/ZivConnection.h"
#include "backend/ZivRecords.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "browser/dlgShareEdit.h"
#include "exchange/CircuitData.h"
#include "manuf/Manuf.h"
#include "opening/QelOpenFiles.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "widgets/dmImageList.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

// The shown folder's products: one reset per fill, icons cached per product type.
class ProductListModel final : public QAbstractTableModel {
public:
  explicit ProductListModel(QObject* parent) : QAbstractTableModel(parent) {}

  // Null is allowed and leaves the model without rows. Passing the same pointer again is useful
  // too: the reset makes the view drop its indexes and read the changed rows anew.
  void reset(const TTQProductList* list) {
    beginResetModel();
    fList = list;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    // The rows have no children, so a valid parent gets 0; otherwise the tree view would find the
    // whole list again below each row.
    return parent.isValid() || !fList ? 0 : fList->Count();
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    static const char* const kTitles[] = {"Number", "Name", "Article", "Description"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3) return {};
    return QString::fromLatin1(kTitles[section]);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!fList || !index.isValid() || index.row() >= fList->Count()) return {};
    const TTQProduct* p = fList->Item(index.row());
    if (role == Qt::DisplayRole) {
      switch (index.column()) {
        case 0: return p->ProdNr();
        case 1: return p->Name();
        case 2: return p->Article();
        case 3: return p->Description();
        default: return {};
      }
    }
    // The kind the server stores: a row has no boards per panel, from which the effective kind
    // would tell a panel from its board, so that would show every panel as a board.
    if (role == Qt::DecorationRole && index.column() == 0) return icon(p->fProdTypeID);
    // State 2 marks a product that another owner shares with this company; ShareSelected refuses
    // to share it on.
    if (role == Qt::ToolTipRole && p->ShareState == 2)
      return QStringLiteral("Shared by ") + p->OwnerName();
    return {};
  }

private:
  // Fetches an icon once per type and keeps it across resets, since painting asks for it again and
  // again. The cache is mutable because data() is const.
  QIcon icon(int32_t type) const {
    auto it = fIcons.find(type);
    if (it == fIcons.end()) it = fIcons.insert(type, TdmImageList::Instance().imgProduct(type));
    return *it;
  }

  const TTQProductList* fList = nullptr;  // the browser's
  mutable QHash<int32_t, QIcon> fIcons;
};

namespace {

// The browser constructed last. A destructor clears it only if it still points at that same
// browser, so an older one going away does not hide a newer one.
ProductBrowser* gBrowser = nullptr;

// Tree items carry their folder's ID under this role, so folders are told apart by ID and not by
// the text shown.
constexpr int kFolderIdRole = Qt::UserRole;

// The fixed folders in the order the tree shows them, before the company's own.
const int32_t kFixedOrder[] = {1, 4, 2, 5, 3};

}  // namespace

ProductBrowser* productBrowser() {
  return gBrowser;
}

// Builds the widgets and connects them but asks the server for nothing; the pane stays empty until
// a refresh or a load is called.
ProductBrowser::ProductBrowser(TdmAccessZIV& access, QWidget* parent)
    : QWidget(parent), fAccess(access), fBrowser(std::make_unique<TdmBrowserZIV>(access)) {
  setObjectName(QStringLiteral("ProductBrowser"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* findRow = new QHBoxLayout;
  fFind = new QLineEdit(this);
  fFind->setObjectName(QStringLiteral("edFindNumber"));
  fFind->setPlaceholderText(QStringLiteral("Product number"));
  fFind->setClearButtonEnabled(true);
  auto* find = new QPushButton(QStringLiteral("Find"), this);
  findRow->addWidget(new QLabel(QStringLiteral("Find:"), this));
  findRow->addWidget(fFind, 1);
  findRow->addWidget(find);
  layout->addLayout(findRow);

  auto* split = new QSplitter(Qt::Vertical, this);
  fFolders = new QTreeWidget(split);
  fFolders->setObjectName(QStringLiteral("tvFolders"));
  fFolders->setHeaderHidden(true);
  fView = new QTreeView(split);
  fView->setObjectName(QStringLiteral("tvProducts"));
  fView->setRootIsDecorated(false);
  fView->setUniformRowHeights(true);  // 10,000 rows lay out without measuring each
  fView->setSelectionMode(QAbstractItemView::SingleSelection);
  fView->setContextMenuPolicy(Qt::CustomContextMenu);
  fModel = new ProductListModel(this);
  // Has to come before the selection model is connected below: the view gets a new one with each
  // model, and a connection made to the earlier one would not carry over.
  fView->setModel(fModel);
  fView->header()->setStretchLastSection(true);
  fView->header()->resizeSection(0, 90);
  fView->header()->resizeSection(1, 180);  // "Demo controller assembly" whole
  // Number and name in sight: the pane opens at least this wide; the other columns scroll.
  fView->setMinimumWidth(90 + 180 + 2 * fView->frameWidth() +
                         fView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, fView));
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 3);
  layout->addWidget(split, 1);

  const auto findNow = [this] {
    if (!fFind->text().trimmed().isEmpty()) FindByNumber(fFind->text());
  };
  connect(find, &QPushButton::clicked, this, findNow);
  connect(fFind, &QLineEdit::returnPressed, this, findNow);
  connect(fFolders, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Without the flag, each change of the current item made by loadFolders or loadProducts would
    // start another load. The item is null when the tree loses its current one.
    if (!fFilling && item) loadProducts(item->data(0, kFolderIdRole).toInt());
  });
  connect(fView, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid() && OpenProduct) OpenProduct(fList.Item(index.row())->ProdNr());
  });
  // Announces a product as chosen. With again false, a number equal to the last one is held back,
  // so reselecting the same product after a reload stays quiet; a click passes true and may
  // announce it once more. With nothing selected, fChosen keeps its value.
  const auto choose = [this](bool again) {
    const QString number = SelectedProdNr();
    if (number.isEmpty() || (number == fChosen && !again)) return;
    fChosen = number;
    emit productChosen(number);
  };
  connect(fView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, choose] {
    // Sent for each change of row, with an empty number if no product is selected, whereas
    // choose() filters what it passes on.
    emit productSelected(SelectedProdNr());
    choose(false);
  });
  connect(fView, &QAbstractItemView::clicked, this, [choose] { choose(true); });
  connect(fView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (!SelectedProduct()) return;
    // The menu also has the browser as parent, but this pointer deletes it once exec() has
    // returned, so used menus do not pile up.
    std::unique_ptr<QMenu> menu = contextMenu();
    menu->exec(fView->viewport()->mapToGlobal(pos));
  });
  gBrowser = this;
}

ProductBrowser::~ProductBrowser() {
  if (gBrowser == this) gBrowser = nullptr;
}

bool ProductBrowser::online() const {
  return !fAccess.OfflineMode() && fAccess.LoggedIn();
}

// Reloads the folders first and then the products of the shown folder. When offline or logged out,
// the pane is emptied instead of keeping old rows. If the folders cannot be loaded, the error is
// shown and the products are not asked for.
void ProductBrowser::Refresh() {
  if (!online()) {
    fFolders->clear();
    fList.Clear();
    fModel->reset(&fList);
    return;
  }
  try {
    loadFolders();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return;
  }
  loadProducts(fFolderId);
}

// Rebuilds the tree in two stages: the fixed folders in their set order, then the user folders,
// each as soon as its parent has an item. The items map serves both to find parents and to skip
// folders already placed.
void ProductBrowser::loadFolders() {
  fList.FFolders.Load(*fBrowser->GetFolders());
  fFilling = true;
  fFolders->clear();
  QHash<int32_t, QTreeWidgetItem*> items;
  const auto add = [&](const TFolderRec& f, QTreeWidgetItem* parent) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(fFolders);
    item->setText(0, f.Name);
    item->setData(0, kFolderIdRole, f.ID);
    items.insert(f.ID, item);
  };
  for (int32_t id : kFixedOrder)
    if (const TFolderRec* f = fList.FFolders.FolderByID(id)) add(*f, nullptr);
  // The company's folders nest by parent; a parent listed after its child is placed first.
  bool placed = true;
  // Passes repeat until one places nothing. If folder 12 with parent 11 is listed before 11, the
  // first pass skips 12 and places 11, the second places 12 and the third ends the loop. Folders
  // that name each other as parent are not placed, yet the loop still ends.
  while (placed) {
    placed = false;
    for (int i = 0; i < fList.FFolders.Count(); ++i) {
      const TFolderRec& f = fList.FFolders.Item(i);
      if (!f.IsUserFolder() || items.contains(f.ID)) continue;
      // A parent ID that is not in the list counts as none, so such a folder still appears, at the
      // top level.
      if (f.ParentID == 0 || !fList.FFolders.FolderByID(f.ParentID)) {
        add(f, nullptr);
        placed = true;
      } else if (QTreeWidgetItem* parent = items.value(f.ParentID)) {
        add(f, parent);
        placed = true;
      }
    }
  }
  fFolders->expandAll();
  // Falls back to folder 1 if the shown folder has no item. fFilling is still set at this point,
  // so the choice starts no load.
  if (QTreeWidgetItem* current = items.value(fFolderId, items.value(1))) fFolders->setCurrentItem(current);
  fFilling = false;
}

QTreeWidgetItem* ProductBrowser::folderItem(int32_t folderId) const {
  for (QTreeWidgetItemIterator it(fFolders); *it; ++it)
    if ((*it)->data(0, kFolderIdRole).toInt() == folderId) return *it;
  return nullptr;
}

bool ProductBrowser::loadProducts(int32_t folderId) {
  if (!online()) return false;
  // A refresh of the shown folder keeps the selected product selected.
  const QString keep = folderId == fFolderId ? SelectedProdNr() : QString();
  try {
    MemTable products = *fBrowser->GetFolderProducts(folderId);  // the next call refills the module's table
    Fill(products, *fBrowser->GetShares());
  } catch (const Exception& e) {
    fList.Clear();
    fModel->reset(&fList);
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
  // Taken over only once the rows have arrived; after a failure, the next refresh still asks for
  // the earlier folder.
  fFolderId = folderId;
  if (!keep.isEmpty()) SelectProduct(keep);
  // Lets the tree follow when the load came from code, such as ShowFolder or a search. The flag
  // keeps this change from loading the folder a second time.
  if (QTreeWidgetItem* item = folderItem(folderId); item && fFolders->currentItem() != item) {
    fFilling = true;
    fFolders->setCurrentItem(item);
    fFilling = false;
  }
  return true;
}

void ProductBrowser::Fill(const MemTable& products, const MemTable& shares) {
  fModel->reset(nullptr);  // the view lets go of the rows before they are replaced
  fList.LoadProducts(products);
  fList.LoadShares(shares, fAccess.UserTrnCoID());
  fModel->reset(&fList);
}

// The ID must be among the loaded folders, so nothing can be shown before loadFolders has filled
// them.
bool ProductBrowser::ShowFolder(int32_t folderId) {
  if (!fList.FFolders.FolderByID(folderId)) return false;
  return loadProducts(folderId);
}

// Null if there is no current row or its index lies beyond the list. The product belongs to fList,
// so the pointer is for use up to the next load only.
TTQProduct* ProductBrowser::SelectedProduct() const {
  const QModelIndex index = fView->currentIndex();
  return index.isValid() && index.row() < fList.Count() ? fList.Item(index.row()) : nullptr;
}

QString ProductBrowser::SelectedProdNr() const {
  const TTQProduct* p = SelectedProduct();
  return p ? p->ProdNr() : QString();
}

int32_t ProductBrowser::SelectedProdID() const {
  const TTQProduct* p = SelectedProduct();
  return p ? p->ProdID() : 0;
}

// The list decides which product matches the number; the row is then found by comparing pointers.
// Setting the current index raises the view's signals, so productSelected and productChosen can be
// emitted from in here.
bool ProductBrowser::SelectProduct(const QString& prodNr) {
  const TTQProduct* wanted = fList.FindByNumber(prodNr);
  if (!wanted) return false;
  for (int row = 0; row < fList.Count(); ++row)
    if (fList.Item(row) == wanted) {
      const QModelIndex index = fModel->index(row, 0);
      fView->setCurrentIndex(index);
      fView->scrollTo(index);
      return true;
    }
  return false;
}

// Reloads the shown folder and looks there first, then goes through other folders. The search
// really changes the visible folder, so a product found elsewhere is shown in its place; if it is
// found nowhere, the earlier folder and selection are brought back.
bool ProductBrowser::SelectAndRefresh(const QString& prodNr) {
  const QString number = prodNr.trimmed();
  if (number.isEmpty() || !online()) return false;
  // Both are noted before the search, because the loads below overwrite the folder and the
  // selection.
  const int32_t shown = fFolderId;
  const QString before = SelectedProdNr();
  Refresh();
  if (SelectProduct(number)) return true;
  // Not in the shown folder: the company's own products (never ordered, ordered), then those
  // shared with it.
  for (int32_t folder : {1, 4, 2}) {
    if (folder == shown || !fList.FFolders.FolderByID(folder)) continue;
    if (loadProducts(folder) && SelectProduct(number)) return true;
  }
  if (fFolderId != shown && loadProducts(shown)) SelectProduct(before);
  return false;
}

bool ProductBrowser::FindByNumber(const QString& prodNr) {
  const QString number = prodNr.trimmed();
  if (number.isEmpty()) return false;
  // The shown list first, without asking the server.
  if (SelectProduct(number) || SelectAndRefresh(number)) return true;
  ShowMsg(QStringLiteral("Product %1 was not found among your products.").arg(number), MsgKind::Information);
  return false;
}

// Asks only while a user folder is shown; with a fixed folder or an empty number it returns false
// without a question.
bool ProductBrowser::OfferAddToFolder(const QString& prodNr) {
  const TFolderRec* folder = fList.FFolders.FolderByID(fFolderId);
  if (prodNr.trimmed().isEmpty() || !folder || !folder->IsUserFolder()) return false;
  if (!AskYesNo(QStringLiteral("Would you like to add the new product to the ") + folder->Name + QStringLiteral(" folder?")))
    return false;
  try {
    const int32_t id = fBrowser->GetProductId(prodNr.trimmed());
    // Thrown to reach the handler below, so an unknown number is reported in the same way as a
    // failed request.
    if (id <= 0) throw Exception(QStringLiteral("There is no product with the number %1").arg(prodNr.trimmed()));
    fBrowser->AddProductToFolder(TZivTrnProFolderProduct::Create(folder->ID, fAccess.UserTrnCoID(), id));
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
  // The product is in the folder by now, so the result is true whether or not it can be selected.
  SelectAndRefresh(prodNr);
  return true;
}

bool ProductBrowser::AddToFolder(int32_t folderId) {
  const TTQProduct* p = SelectedProduct();
  const TFolderRec* folder = fList.FFolders.FolderByID(folderId);
  if (!p || !folder || !folder->IsUserFolder()) return false;
  // Copied before the reload, since p points into the list that SelectAndRefresh replaces.
  const QString number = p->ProdNr();
  try {
    fBrowser->AddProductToFolder(TZivTrnProFolderProduct::Create(folderId, fAccess.UserTrnCoID(), p->ProdID()));
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
  SelectAndRefresh(number);
  return true;
}

bool ProductBrowser::RemoveFromFolder() {
  const TTQProduct* p = SelectedProduct();
  const TFolderRec* folder = fList.FFolders.FolderByID(fFolderId);
  if (!p || !folder || !folder->IsUserFolder()) return false;
  try {
    fBrowser->RemoveProductFromFolder(TZivTrnProFolderProduct::Create(fFolderId, fAccess.UserTrnCoID(), p->ProdID()));
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
  // The reload tries to select the removed product again; loadProducts ignores that it is no
  // longer found.
  Refresh();
  return true;
}

bool ProductBrowser::ShareSelected() {
  const TTQProduct* p = SelectedProduct();
  // contextMenu enables its entry by the same conditions together with AllowPublish(), so a change
  // here belongs there too.
  if (!p || p->ShareState == 2 || p->IsGlobal) return false;
  // A new share as the product's own frame makes it: the company owns it, the alias names it.
  TShareRec share;
  share.OwnerID = fAccess.UserTrnCoID();
  share.Owner = fAccess.UserTrnCoName();
  share.ProdNr = p->ProdNr();
  share.Alias = p->Name();
  // Both bars are written as soon as either part is filled, which keeps the parts in their places:
  // name Pump with article A1 and no description gives "Pump|A1|". With both empty, the alias is
  // the name alone.
  if (!p->Article().isEmpty() || !p->Description().isEmpty())
    share.Alias += QStringLiteral("|") + p->Article() + QStringLiteral("|") + p->Description();
  share.Owned = true;
  const QString number = p->ProdNr();
  if (!TdlgShareEdit::Add(share, fBrowser.get())) return false;
  SelectAndRefresh(number);
  return true;
}

bool ProductBrowser::ExportCircuitData(const QString& fileName) {
  const TTQProduct* p = SelectedProduct();
  if (!p) return false;
  if (!p->IsBoard()) {
    ShowMsg(QStringLiteral("Only board products can be exported as CircuitData."), MsgKind::Information);
    return false;
  }
  QString path = fileName;
  // A name passed in skips the dialog. An empty path after it means the user cancelled, which ends
  // the export without a message.
  if (path.isEmpty())
    path = AskSaveFileName(QStringLiteral("Export as CircuitData"), QStringLiteral("CircuitData files (*.cdjson)"),
                           p->ProdNr() + QStringLiteral(".cdjson"));
  if (path.isEmpty()) return false;
  try {
    // The stored specification, shown under the owner the browser shows.
    TtrnProduct prod(p->ProdID());
    prod.SetOwnerName(p->OwnerName());
    std::unique_ptr<TQelBoard> board;
    QBuffer archive;
    archive.open(QIODevice::ReadWrite);
    // Caught apart from the outer handler, because a product that cannot be opened must not end
    // the export.
    try {
      ShowOpenWarnings(
          TQelOpenFile::OpenProduct(board, p->ProdNr(), archive, fpNonGraphic, QString(), 0, false),
          p->ProdNr());
    } catch (const Exception&) {
      board.reset();  // a product without data: the package from its specification alone
    }
    // A null step stands for a board that is absent or empty.
    TCircuitData cd = TCircuitData::Create(prod, board && !board->StepIsEmpty() ? board->Step() : nullptr);
    const QByteArray json = cd.WriteJSON().toUtf8();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). The tests run
    // from left to right, so a short write never reaches commit() and an existing file stays as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
      throw Exception(QStringLiteral("Unable to write ") + path + QStringLiteral(": ") + file.errorString());
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
  return true;
}

// Builds the package before asking for a file name, so the user is not asked for one when there is
// nothing to save.
bool ProductBrowser::DownloadData(DownloadKind kind, const QString& fileName) {
  const TTQProduct* p = SelectedProduct();
  if (!p) return false;
  const QString number = p->ProdNr();
  std::unique_ptr<QBuffer> package;
  bool built = false;
  if (kind == DownloadKind::Stencil) {
    built = TManuf::DownloadPaste(number, package, false);  // shows its own refusal
  } else {
    QString report;
    built = TManuf::DownloadProd(number, report, package, false, false, true);
  }
  if (!built || !package) return false;
  QString path = fileName;
  if (path.isEmpty())
    path = AskSaveFileName(QStringLiteral("Download data"), QStringLiteral("Zip archives (*.zip)"),
                           number + (kind == DownloadKind::Stencil ? QStringLiteral("-stencil.zip") : QStringLiteral(".zip")));
  if (path.isEmpty()) return false;
  QSaveFile file(path);
  // data() returns the whole buffer whatever its current position, so it can be compared with
  // size() without a seek.
  if (!file.open(QIODevice::WriteOnly) || file.write(package->data()) != package->size() || !file.commit()) {
    ShowMsg(QStringLiteral("Unable to write ") + path + QStringLiteral(": ") + file.errorString(), MsgKind::Error);
    return false;
  }
  return true;
}

bool ProductBrowser::AskDownloadData() {
  const int answer = ShowMsg(QStringLiteral("Which data of product %1 would you like to download?").arg(SelectedProdNr()),
                             MsgKind::Confirm,
                             {QStringLiteral("&Stencil data\r\nThe paste layers as Gerber files"),
                              QStringLiteral("&Board data\r\nThe board's Gerber files with the Gerber job file")},
                             true, QStringLiteral("Download data"));
  // Commands are numbered from mrFirstCommand in the order of the captions above, so reordering
  // those means changing these tests. Another answer, such as cancelling, downloads nothing.
  if (answer == mrFirstCommand) return DownloadData(DownloadKind::Stencil);
  if (answer == mrFirstCommand + 1) return DownloadData(DownloadKind::Board);
  return false;
}

// Entries that do not apply to the selection are disabled, not left out. The handlers look up the
// selected product again when they run, so they work on the selection of that moment.
std::unique_ptr<QMenu> ProductBrowser::contextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  const TTQProduct* p = SelectedProduct();
  QMenu* add = menu->addMenu(QStringLiteral("Add to folder"));
  for (int i = 0; i < fList.FFolders.Count(); ++i) {
    const TFolderRec& f = fList.FFolders.Item(i);
    if (!f.IsUserFolder() || (p && p->InFolder(f.ID))) continue;
    // Copied because f refers into the folder list, which a reload may replace before the action
    // runs.
    const int32_t id = f.ID;
    add->addAction(f.Name, this, [this, id] { AddToFolder(id); });
  }
  // Disabled if no product is selected, or if there is no user folder left that lacks it.
  add->setEnabled(p && !add->isEmpty());
  const TFolderRec* shown = fList.FFolders.FolderByID(fFolderId);
  QAction* remove = menu->addAction(QStringLiteral("Remove from folder"), this, [this] { RemoveFromFolder(); });
  remove->setEnabled(p && shown && shown->IsUserFolder());
  QAction* share = menu->addAction(QStringLiteral("Share..."), this, [this] { ShareSelected(); });
  share->setEnabled(p && p->ShareState < 2 && !p->IsGlobal && fAccess.AllowPublish());
  menu->addSeparator();
  QAction* cd = menu->addAction(QStringLiteral("Export as CircuitData..."), this, [this] { ExportCircuitData(); });
  cd->setEnabled(p && p->IsBoard());
  QAction* download = menu->addAction(QStringLiteral("Download data..."), this, [this] { AskDownloadData(); });
  download->setEnabled(p && fAccess.AllowDownload());
  menu->addSeparator();
  menu->addAction(QStringLiteral("Refresh"), this, [this] { Refresh(); });
  return menu;
}

#include "moc_ProductBrowser.cpp"
