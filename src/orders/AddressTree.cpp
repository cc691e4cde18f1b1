/*
 * Turns the flat address table, one record per address and contact person, into a two-level tree
 * for choosing an address and a contact. The mode picks a filter, the matching records are copied
 * into rows and sorted, and a single pass opens a new address node whenever the address id
 * changes, hanging the contacts below it. That pass depends on the sort keeping the rows of an
 * address together. The table is shared, so its own filter is put back after each build. The
 * remaining functions fill the table when it is empty and compose the text for a chosen contact.
 */
#include "orders/AddressTree.h"

#include "backend/dmBrowserZIV.h"
#include "platform/Dataset.h"
#include "utils/TextFormat.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

struct Row {
  int32_t AddrType = 0;
  QString AddrName;
  int32_t AddrID = 0;
  QString AttName;
  int32_t AttID = 0;
  bool HasContact = false;
  QString Address, PostCode, City, Title;
  int32_t CountryID = 0;
  bool Delivery = false, Invoice = false, CompanyActive = false, AddrActive = false,
       AttActive = false;
};

// "True" is what the table holds for a set flag; anything else, null included, is not set.
bool isTrue(MemTable& t, const QString& name) {
  return t.HasField(name) && t.FieldByName(name).AsString() == u"True";
}

QString text(MemTable& t, const QString& name) {
  return t.HasField(name) ? t.FieldByName(name).AsString() : QString();
}

int32_t number(MemTable& t, const QString& name) {
  if (!t.HasField(name)) return 0;
  MemField f = t.FieldByName(name);
  return f.IsNull() ? 0 : f.AsInteger();
}

Row readRow(MemTable& t) {
  Row r;
  r.AddrType = number(t, QStringLiteral("AddrType"));
  r.AddrName = text(t, QStringLiteral("AddrName"));
  r.AddrID = number(t, QStringLiteral("AddrID"));
  // Kept apart from AttID because number() turns null into 0, which would hide whether the record
  // has a contact at all.
  r.HasContact =
      t.HasField(QStringLiteral("AttID")) && !t.FieldByName(QStringLiteral("AttID")).IsNull();
  r.AttName = text(t, QStringLiteral("AttName"));
  r.AttID = number(t, QStringLiteral("AttID"));
  r.Address = text(t, QStringLiteral("Address"));
  r.PostCode = text(t, QStringLiteral("postcode"));
  r.City = text(t, QStringLiteral("cityname"));
  r.CountryID = number(t, QStringLiteral("countryid"));
  r.Title = text(t, QStringLiteral("Title"));
  r.Delivery = isTrue(t, QStringLiteral("Delivery"));
  r.Invoice = isTrue(t, QStringLiteral("Invoice"));
  r.CompanyActive = isTrue(t, QStringLiteral("BrvCoActive"));
  r.AddrActive = isTrue(t, QStringLiteral("AddrActive"));
  r.AttActive = isTrue(t, QStringLiteral("AttActive"));
  return r;
}

// Kind ascending, address name ignoring case, address id descending, contact name ignoring
// case, contact id descending.
bool before(const Row& a, const Row& b) {
  if (a.AddrType != b.AddrType) return a.AddrType < b.AddrType;
  if (const int c = a.AddrName.compare(b.AddrName, Qt::CaseInsensitive); c != 0) return c < 0;
  // The id is compared before the contact name, so two addresses with the same name do not get
  // their contacts mixed; BuildAddressTree needs the rows of an address side by side.
  if (a.AddrID != b.AddrID) return a.AddrID > b.AddrID;
  if (const int c = a.AttName.compare(b.AttName, Qt::CaseInsensitive); c != 0) return c < 0;
  return a.AttID > b.AttID;
}

}  // namespace

// Modes 5 to 7 choose as 1 to 3 do but let inactive entries through. Mode 1 gives the delivery
// condition and the active condition, mode 5 the delivery condition alone, mode 0 the active
// condition alone, and mode 4 an empty filter.
QString AddressFilterText(int mode) {
  QString filter;
  switch (mode) {
    case 1:
    case 5:
      filter = QStringLiteral("Delivery = 'True' and AddrType < 3");
      break;
    case 2:
    case 6:
      filter = QStringLiteral("Invoice = 'True' and AddrType < 3");
      break;
    case 3:
    case 7:
      filter = QStringLiteral("Delivery = 'True' and Invoice = 'True' and AddrType < 3");
      break;
    default:
      break;
  }
  if (mode < 4) {
    if (!filter.isEmpty()) filter += QStringLiteral(" and ");
    filter +=
        QStringLiteral("(BrvCoActive = 'True' and AddrActive = 'True' and AttActive = 'True')");
  }
  return filter;
}

TAddressTree BuildAddressTree(MemTable& addresses,
                              int mode,
                              int32_t wantedAddrId,
                              int32_t wantedAttId) {
  // The table is shared with later fills: its own filter comes back whatever happens here.
  const QString oldFilter = addresses.Filter();
  const bool oldFiltered = addresses.Filtered();
  // Filtering is switched off before the old text goes back, and on again only if it was on at the
  // start.
  auto restore = qScopeGuard([&] {
    addresses.SetFiltered(false);
    addresses.SetFilter(oldFilter);
    if (oldFiltered) addresses.SetFiltered(true);
  });
  const QString filter = AddressFilterText(mode);
  addresses.SetFiltered(false);
  addresses.SetFilter(filter);
  addresses.SetFiltered(!filter.isEmpty());

  std::vector<Row> rows;
  rows.reserve(size_t(addresses.RecordCount()));
  for (addresses.First(); !addresses.Eof(); addresses.Next()) rows.push_back(readRow(addresses));
  std::stable_sort(rows.begin(), rows.end(), before);

  TAddressTree tree;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    // Only the previous row is compared, which is enough because the rows are sorted; the test for
    // the first row also keeps rows[i - 1] in range.
    if (i == 0 || r.AddrID != rows[i - 1].AddrID) {
      TAddressNode node;
      node.Id = r.AddrID;
      node.Name = r.AddrName;
      node.Detail = r.Address + QStringLiteral(", ") +
                    FormatPostalAddress(r.PostCode, r.City, r.CountryID, false, true);
      node.Grey = !(r.CompanyActive && r.AddrActive);
      node.Delivery = r.Delivery;
      node.Invoice = r.Invoice;
      tree.Addresses.push_back(std::move(node));
      if (r.AddrID == wantedAddrId) tree.WantedAddress = int(tree.Addresses.size()) - 1;
    }
    if (!r.HasContact) continue;  // an address without contact persons
    // The first row has already added a node, so back() is valid. The reference is taken anew for
    // each row because adding an address can move the nodes.
    TAddressNode& parent = tree.Addresses.back();
    TAddressNode contact;
    contact.Id = r.AttID;
    contact.Name = r.AttName;
    contact.Detail = r.Title;
    contact.Grey = !r.AttActive;
    parent.Children.push_back(std::move(contact));
    // The contact counts only below the wanted address, so the same person listed under another
    // address is not selected.
    if (r.AttID == wantedAttId && tree.WantedAddress == int(tree.Addresses.size()) - 1)
      tree.WantedContact = int(parent.Children.size()) - 1;
  }
  return tree;
}

MemTable& AddressTable(TdmBrowserZIV& browser) {
  MemTable& table = browser.FDMTAddresses;
  // Filtering goes off first, so that the count below is not taken under a filter left on by
  // someone else.
  if (table.FieldCount() > 0 && table.Filtered()) table.SetFiltered(false);
  if (table.RecordCount() == 0) browser.GetAddresses();
  return table;
}

// Gives an empty text when no address is chosen or nothing is found. Otherwise the lines are
// contact, address name, street and postal address, parted by CR LF.
QString ContactInfoText(TdmBrowserZIV& browser, int32_t addrId, int32_t attId) {
  if (addrId <= 0) return {};
  MemTable* info = browser.GetContactInfo(addrId, attId);
  if (info->RecordCount() == 0) return {};
  info->SetRecNo(0);
  const auto s = [&](const char* name) {
    return info->FieldByName(QLatin1String(name)).AsString();
  };
  // An address chosen without a contact person starts with its name, not with an empty line.
  const QString att = s("AttName");
  return (att.isEmpty() ? QString() : att + QStringLiteral("\r\n")) + s("AddrName") +
         QStringLiteral("\r\n") + s("address") + QStringLiteral("\r\n") +
         FormatPostalAddress(s("postcode"), s("cityname"),
                             info->FieldByName(QStringLiteral("countryid")).AsInteger(), false,
                             false);
}
