/*
 * Turns the server's product, folder and share tables into the browser's objects and answers
 * questions about sharing and dates. LoadProducts creates the products, sorts them and indexes
 * them by number; LoadShares finds its products through that index, so it has to run after
 * LoadProducts. The shares and the share state it leaves on a product then decide the owner name
 * and the quote-only answer. Columns are looked up by name once per table, and a missing optional
 * column reads as empty, 0 or a null date.
 */
#include "product/TQProduct.h"

#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/UserFormat.h"

#include <algorithm>
#include <cmath>

// --- TShareRec ----------------------------------------------------------------------------------

QString TShareRec::TabString() const {
  return Owned ? Partner : QStringLiteral("Shared by");
}

QString TShareRec::ScopeString() const {
  // Scope 0 and values outside 1 to 3 have an empty text, which is shown as "None" here.
  return ScopeToString(Scope).isEmpty() ? QStringLiteral("None") : ScopeToString(Scope);
}

QString TShareRec::ExpireString() const {
  return Expire.isValid() ? DateToStr(Expire, userFormat()) : QStringLiteral("Unlimited");
}

int32_t TShareRec::ScopeFromString(const QString& s) {
  const QString t = s.trimmed();
  // Tries just the three scopes that have a text, so an empty or unknown string matches nothing
  // and ends as 0; " order " gives 2.
  for (int32_t scope = 1; scope <= 3; ++scope)
    if (t.compare(ScopeToString(scope), Qt::CaseInsensitive) == 0) return scope;
  return 0;
}

QString TShareRec::ScopeToString(int32_t scope) {
  switch (scope) {
    case 1: return QStringLiteral("Quote");
    case 2: return QStringLiteral("Order");
    case 3: return QStringLiteral("Manuf");
    default: return {};
  }
}

QDate TShareRec::DateFromDayNumber(double day) {
  // NaN, infinity, 0 and negative days all mean no date. The result is then a null QDate, which
  // ExpireString shows as "Unlimited".
  if (!std::isfinite(day) || day <= 0) return {};
  return fromDelphiDateTime(day).date();
}

double TShareRec::DayNumberFromDate(const QDate& date) {
  if (!date.isValid()) return 0;
  // Midnight keeps the day number whole, so a date survives the way there and back.
  return toDelphiDateTime(QDateTime(date, QTime(0, 0)));
}

// --- TTQProduct ---------------------------------------------------------------------------------

QString TTQProduct::GetOwnerName() const {
  // The first share to the user that carries a name wins. Without such a share, for example before
  // LoadShares has run, the stored owner name is used.
  if (ShareState == 2)
    for (const TShareRec& share : Shares)
      if (!share.Owned && !share.Partner.isEmpty()) return share.Partner;
  return TtrnProduct::GetOwnerName();
}

bool TTQProduct::SharedQuoteOnly() const {
  if (ShareState != 2) return false;
  // The first share to the user decides. Scope 0, which also stands for an unknown scope text,
  // counts as quote only; a product without such a share does not.
  for (const TShareRec& share : Shares)
    if (!share.Owned) return share.Scope < 2;
  return false;
}

// --- TFolderList --------------------------------------------------------------------------------

void TFolderList::Load(const MemTable& table) {
  // Emptied before the columns are checked, so a table that is refused leaves an empty list and
  // not the old folders.
  fFolders.clear();
  const int id = table.FieldIndex(QStringLiteral("FolderID"));
  const int parent = table.FieldIndex(QStringLiteral("ParentID"));
  const int name = table.FieldIndex(QStringLiteral("Name"));
  if (id < 0 || name < 0) throw EDatabaseError(QStringLiteral("The folder list lacks 'FolderID' or 'Name'"));
  fFolders.reserve(size_t(table.RecordCount()));
  for (int r = 0; r < table.RecordCount(); ++r)
    fFolders.push_back({table.Cell(r, id).toInt(), parent < 0 ? 0 : table.Cell(r, parent).toInt(), table.Cell(r, name).toString()});
}

const TFolderRec* TFolderList::FolderByID(int32_t id) const {
  // The pointer returned points into the vector and is good until the next Load or Clear.
  for (const TFolderRec& f : fFolders)
    if (f.ID == id) return &f;
  return nullptr;
}

// --- TTQProductList -----------------------------------------------------------------------------

namespace {

// Columns looked up once per fill; -1 for those an older server does not answer.
struct ProductColumns {
  explicit ProductColumns(const MemTable& t)
      : id(t.FieldIndex(QStringLiteral("ProductID"))),
        number(t.FieldIndex(QStringLiteral("ProductNumber"))),
        name(t.FieldIndex(QStringLiteral("CustomerProductName"))),
        article(t.FieldIndex(QStringLiteral("Article"))),
        descr(t.FieldIndex(QStringLiteral("Description"))),
        type(t.FieldIndex(QStringLiteral("ProductTypeID"))),
        ownerId(t.FieldIndex(QStringLiteral("ownerid"))),
        ownerName(t.FieldIndex(QStringLiteral("ownername"))),
        publisher(t.FieldIndex(QStringLiteral("publishername"))),
        shareState(t.FieldIndex(QStringLiteral("ShareState"))),
        global(t.FieldIndex(QStringLiteral("IsGlobal"))),
        folders(t.FieldIndex(QStringLiteral("Folders"))),
        reorders(t.FieldIndex(QStringLiteral("ReorderCount"))),
        ordered(t.FieldIndex(QStringLiteral("LastOrdered"))),
        shipped(t.FieldIndex(QStringLiteral("LastShipped"))),
        reqNos(t.FieldIndex(QStringLiteral("ReqNos"))),
        cmt(t.FieldIndex(QStringLiteral("CmtPopup"))) {}
  int id, number, name, article, descr, type, ownerId, ownerName, publisher, shareState, global,
      folders, reorders, ordered, shipped, reqNos, cmt;
};

QString text(const MemTable& t, int row, int col) {
  return col < 0 ? QString() : t.Cell(row, col).toString();
}

int32_t integer(const MemTable& t, int row, int col) {
  return col < 0 ? 0 : t.Cell(row, col).toInt();
}

// Reads "3, 5,,x,3" as 3 and 5: blanks are trimmed, while empty parts, parts that are no number
// and repeats are dropped.
QList<int32_t> folderIds(const QString& commaList) {
  QList<int32_t> ids;
  for (const QStringView part : QStringView(commaList).split(u',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int32_t id = part.trimmed().toInt(&ok);
    if (ok && !ids.contains(id)) ids.append(id);
  }
  return ids;
}

}  // namespace

void TTQProductList::Clear() {
  // The hash holds plain pointers to the products owned by fItems, so both are emptied together.
  // Pointers obtained from Item or FindByNumber dangle after this.
  fItems.clear();
  fByNumber.clear();
}

void TTQProductList::LoadProducts(const MemTable& table) {
  Clear();
  const ProductColumns c(table);
  // The number is the one required column, as both the sort and the lookup depend on it.
  if (c.number < 0) throw EDatabaseError(QStringLiteral("Field 'ProductNumber' not found"));
  const int rows = table.RecordCount();
  fItems.reserve(size_t(rows));
  fByNumber.reserve(rows);
  for (int r = 0; r < rows; ++r) {
    auto p = std::make_unique<TTQProduct>();
    p->SetProdID(integer(table, r, c.id));
    // Trimmed because FindByNumber trims its argument; a number stored with blanks would not be
    // found.
    p->SetProdNr(text(table, r, c.number).trimmed());
    p->SetName(text(table, r, c.name));
    p->SetArticle(text(table, r, c.article));
    p->SetDescription(text(table, r, c.descr));
    p->SetProdTypeID(integer(table, r, c.type));
    p->SetOwnerID(integer(table, r, c.ownerId));
    p->SetOwnerName(text(table, r, c.ownerName));
    p->SetPublisherName(text(table, r, c.publisher));
    p->SetCmtPopup(text(table, r, c.cmt));
    p->ShareState = integer(table, r, c.shareState);
    p->IsGlobal = c.global >= 0 && table.Cell(r, c.global).toBool();
    p->Folders = folderIds(text(table, r, c.folders));
    p->ReorderCount = integer(table, r, c.reorders);
    // An absent column and a day number of 0 both give a null date, which means never ordered.
    p->LastOrdered = c.ordered < 0 ? QDate() : TShareRec::DateFromDayNumber(table.Cell(r, c.ordered).toDouble());
    p->LastShipped = c.shipped < 0 ? QDate() : TShareRec::DateFromDayNumber(table.Cell(r, c.shipped).toDouble());
    p->ReqNos = text(table, r, c.reqNos);
    fItems.push_back(std::move(p));
  }
  // One sort by number; numbers of equal length compare as the digits they are.
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
    // The shorter number comes first, so "999" precedes "1000", which a plain text comparison
    // would reverse. The stable sort leaves equal numbers in table order, and the index below
    // relies on that to keep the first row.
    const QString x = a->ProdNr();
    const QString y = b->ProdNr();
    if (x.size() != y.size()) return x.size() < y.size();
    return x < y;
  });
  // A number listed twice (a product in two folders of the answer) keeps its first row.
  for (const auto& p : fItems)
    if (!fByNumber.contains(p->ProdNr())) fByNumber.insert(p->ProdNr(), p.get());
}

void TTQProductList::LoadShares(const MemTable& table, int32_t userCompany, const QHash<int32_t, QString>& partnerNames) {
  // The old shares go first, so loading again replaces them and does not append to them.
  for (const auto& p : fItems) p->Shares.clear();
  const int id = table.FieldIndex(QStringLiteral("ID"));
  const int partnerId = table.FieldIndex(QStringLiteral("PartnerId"));
  const int partnerName = table.FieldIndex(QStringLiteral("PartnerName"));
  const int ownerId = table.FieldIndex(QStringLiteral("OwnerId"));
  const int ownerName = table.FieldIndex(QStringLiteral("OwnerName"));
  const int number = table.FieldIndex(QStringLiteral("ProductNumber"));
  const int alias = table.FieldIndex(QStringLiteral("ProductAlias"));
  const int scope = table.FieldIndex(QStringLiteral("ScopeOfVisibility"));
  const int expire = table.FieldIndex(QStringLiteral("ExpireDate"));
  if (number < 0) throw EDatabaseError(QStringLiteral("Field 'ProductNumber' not found"));
  for (int r = 0; r < table.RecordCount(); ++r) {
    TTQProduct* p = FindByNumber(text(table, r, number).trimmed());
    // A row for a product that is not listed is skipped. Where a number is listed twice, the
    // shares go to the product the index holds.
    if (!p) continue;
    TShareRec s;
    s.ID = integer(table, r, id);
    s.OwnerID = integer(table, r, ownerId);
    s.Owner = text(table, r, ownerName);
    s.Owned = s.OwnerID == userCompany;
    if (s.Owned) {
      s.PartnerID = integer(table, r, partnerId);
      s.Partner = text(table, r, partnerName);
      // The names passed in fill the gap; an ID they lack leaves the partner name empty.
      if (s.Partner.isEmpty()) s.Partner = partnerNames.value(s.PartnerID);
    } else {
      s.PartnerID = s.OwnerID;  // to the user, the partner is who shared it
      s.Partner = s.Owner;
    }
    // Number, article and description come from the product and not from the share row, so
    // LoadProducts must have filled them.
    s.ProdNr = p->ProdNr();
    s.Alias = text(table, r, alias);
    s.Article = p->Article();
    s.Descr = p->Description();
    s.Scope = TShareRec::ScopeFromString(text(table, r, scope));
    s.Expire = expire < 0 ? QDate() : TShareRec::DateFromDayNumber(table.Cell(r, expire).toDouble());
    // The row order does not matter for the state set next: a share to the user sets 2, and an
    // owned share turns 0 into 1 but leaves 2 alone.
    p->Shares.push_back(s);
    // The server's share state wins where it answered one; otherwise it follows the shares.
    if (!s.Owned)
      p->ShareState = 2;
    else if (p->ShareState == 0)
      p->ShareState = 1;
  }
}

TTQProduct* TTQProductList::FindByNumber(const QString& prodNr) const {
  // The product stays owned by the list; the caller must not delete it.
  return fByNumber.value(prodNr.trimmed(), nullptr);
}
