// The address chooser's tree: which addresses and contact persons each purpose offers, in which
// order, what is grey, and which nodes the wanted ids find.
#include "orders/AddressTree.h"

#include "OrdersTestTables.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Shaped like the server's address list: one row per address and contact person.
MemTable addressTable() {
  MemTable t = makeTable({{"AddrID", FieldType::Integer},
                          {"AddrName", FieldType::String},
                          {"Address", FieldType::String},
                          {"postcode", FieldType::String},
                          {"cityname", FieldType::String},
                          {"countryid", FieldType::Integer},
                          {"AddrType", FieldType::Integer},
                          {"Delivery", FieldType::Boolean},
                          {"Invoice", FieldType::Boolean},
                          {"BrvCoActive", FieldType::Boolean},
                          {"AddrActive", FieldType::Boolean},
                          {"AttID", FieldType::Integer},
                          {"AttName", FieldType::String},
                          {"Title", FieldType::String},
                          {"AttActive", FieldType::Boolean}});
  // The columns that differ between addresses; the row lambda fills in the rest with the same
  // values for all.
  struct A {
    int id;
    const char* name;
    int type;
    bool delivery, invoice, active;
  };
  // Adds one row, so an address with three contacts takes three calls. A null attName leaves both
  // AttName and AttActive null, the way an address without contacts looks.
  const auto row = [&t](const A& a, QVariant att, const char* attName, bool attActive) {
    addRow(t, {{"AddrID", a.id},
               {"AddrName", QString::fromUtf8(a.name)},
               {"Address", QStringLiteral("Storgata 1")},
               {"postcode", QStringLiteral("0155")},
               {"cityname", QStringLiteral("Oslo")},
               {"countryid", 47},
               {"AddrType", a.type},
               {"Delivery", a.delivery},
               {"Invoice", a.invoice},
               {"BrvCoActive", true},
               {"AddrActive", a.active},
               {"AttID", att},
               {"AttName", attName ? QVariant(QString::fromUtf8(attName)) : QVariant()},
               {"Title", QStringLiteral("Buyer")},
               {"AttActive", attName ? QVariant(attActive) : QVariant()}});
  };
  // clang-format off
  const A beta{1, "beta AS", 1, true, true, true}, alpha2{2, "Alpha AS", 2, true, false, true},
          alpha3{3, "alpha as", 2, true, true, true}, gamma{4, "Gamma", 1, false, true, false},
          delta{5, "Delta", 3, true, true, true}, epsilon{6, "Epsilon", 1, true, true, true};
  // clang-format on
  row(beta, 11, "Bob", true);
  // The rows are out of name order and mix upper and lower case on purpose: sorting by plain
  // character codes would put Bob before alice, but the tree is expected to give 12 before 11.
  row(beta, 12, "alice", true);
  row(beta, 13, "Carl", false);
  row(alpha2, 21, "Eve", true);
  row(alpha3, 31, "Dan", true);
  row(alpha3, 32, "dan", true);
  row(gamma, 41, "Finn", true);
  row(delta, 51, "Gus", true);
  row(epsilon, QVariant(), nullptr, false);  // an address without contact persons
  return t;
}

// "1:12,11" per address: its id, then its contacts' ids in order; a "~" marks a grey node.
QString shape(const TAddressTree& tree) {
  QStringList parts;
  // An address without contacts yields its id and a bare colon, such as "6:". Grey is marked on
  // each level by itself, so "~4:41" is a grey address with a contact that is not grey.
  for (const TAddressNode& a : tree.Addresses) {
    QStringList kids;
    for (const TAddressNode& c : a.Children)
      kids << (c.Grey ? QStringLiteral("~") : QString()) + QString::number(c.Id);
    parts << (a.Grey ? QStringLiteral("~") : QString()) + QString::number(a.Id) + u':' +
                 kids.join(u',');
  }
  return parts.join(u' ');
}

}  // namespace

// In mode 8 the addresses come by AddrType, then by name regardless of case: 1, 6 and 4 (beta,
// Epsilon, Gamma), then 3 and 2, then 5. Delta has both flags set but type 3, so modes 1 to 3
// leave it out. Epsilon is active, but its single row has a null AttActive, so it appears only in
// the modes that also show inactive entries: 5, 6 and 8.
TEST(AddressTree, EachPurposeOffersItsAddressesInTheTablesOrder) {
  // clang-format off
  const struct { int mode; const char* want; } cases[] = {
      {1, "1:12,11 3:32,31 2:21"},                 // ship to: delivery addresses, active only
      {2, "1:12,11 3:32,31"},                      // invoice to
      {3, "1:12,11 3:32,31"},                      // both
      {5, "1:12,11,~13 6: 3:32,31 2:21"},          // ship to with the inactive ones, grey
      {6, "1:12,11,~13 6: ~4:41 3:32,31"},
      {0, "1:12,11 3:32,31 2:21 5:51"},            // no purpose, still active only
      {8, "1:12,11,~13 6: ~4:41 3:32,31 2:21 5:51"},  // everything
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each case gets a new table, so a filter or position left by one build cannot affect the
    // next.
    MemTable t = addressTable();
    EXPECT_EQ(shape(BuildAddressTree(t, c.mode, 0, 0)), QString::fromLatin1(c.want));
  }
}

TEST(AddressTree, NodesCarryImagesAndThePostalLine) {
  MemTable t = addressTable();
  const TAddressTree tree = BuildAddressTree(t, 8, 0, 0);
  ASSERT_EQ(tree.Addresses.size(), 6u);
  // The fixed positions rest on the order of mode 8, 1 6 4 3 2 5, so index 3 is address 3 and
  // index 4 is address 2.
  const TAddressNode& both = tree.Addresses[3];  // alpha as: delivery and invoice
  EXPECT_EQ(both.Id, 3);
  EXPECT_TRUE(both.Delivery && both.Invoice);
  const TAddressNode& shipOnly = tree.Addresses[4];
  EXPECT_TRUE(shipOnly.Delivery);
  EXPECT_FALSE(shipOnly.Invoice);
  EXPECT_TRUE(both.Detail.startsWith(QStringLiteral("Storgata 1, "))) << both.Detail.toStdString();
  // The comma after the city shows that something follows it in the line.
  EXPECT_TRUE(both.Detail.contains(QStringLiteral("Oslo, ")));
  EXPECT_FALSE(both.Detail.contains(u'\n'));  // one line
  // Contacts 31 "Dan" and 32 "dan" differ only in case, and the lower-case one is expected first.
  EXPECT_EQ(both.Children[0].Name, QStringLiteral("dan"));
  EXPECT_EQ(both.Children[0].Detail, QStringLiteral("Buyer"));
}

// The expected values are positions in the tree, not ids, with -1 for not found. In mode 1 the
// order is 1, 3, 2, so address 3 is at 1, and contact 31 is at 1 among 32, 31. A contact is looked
// for only under the wanted address: 32 belongs to address 3, so asking for it with address 2
// finds the address at 2 and no contact. For the unknown address 99, contact 11 is not found
// either, although address 1 has it.
TEST(AddressTree, WantedIdsFindTheirNodesOnlyTogether) {
  // clang-format off
  const struct { const char* name; int mode; int addr, att, wantAddr, wantAtt; } cases[] = {
      {"AddressAndContact",       1, 3, 31,  1,  1},
      {"AddressOnly",             2, 1, 0,   0, -1},
      {"ContactOfAnotherAddress", 1, 2, 32,  2, -1},
      {"FilteredOut",             1, 4, 41, -1, -1},
      {"InactiveShownWithPlus4",  5, 1, 13,  0,  2},
      {"Unknown",                 1, 99, 11, -1, -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemTable t = addressTable();
    const TAddressTree tree = BuildAddressTree(t, c.mode, c.addr, c.att);
    EXPECT_EQ(tree.WantedAddress, c.wantAddr);
    EXPECT_EQ(tree.WantedContact, c.wantAtt);
  }
}

TEST(AddressTree, TheSharedTableKeepsItsOwnFilter) {
  MemTable t = addressTable();
  // The filter leaves the three rows of address 1 out of nine. The tree must still offer address
  // 3, so the build has to look past this filter and then put back its text, its switch and the
  // visible rows.
  t.SetFilter(QStringLiteral("AddrID = 1"));
  t.SetFiltered(true);
  ASSERT_EQ(t.RecordCount(), 3);
  EXPECT_EQ(shape(BuildAddressTree(t, 2, 0, 0)), QStringLiteral("1:12,11 3:32,31"));
  EXPECT_EQ(t.Filter(), QStringLiteral("AddrID = 1"));
  EXPECT_TRUE(t.Filtered());
  EXPECT_EQ(t.RecordCount(), 3);
}
