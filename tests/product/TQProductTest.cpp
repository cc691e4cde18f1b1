/*
 * Checks how product lists are filled from server tables, how share rows change the products they
 * name, and how share records and folders answer lookups and texts. The helpers build the server's
 * answers in memory, so no backend takes part. LoadProducts has to run before LoadShares, since a
 * share is attached to a product already in the list and is dropped when its number is not there.
 */
#include "product/TQProduct.h"

#include "platform/Dataset.h"
#include "platform/UserFormat.h"

#include <gtest/gtest.h>

namespace {

// A table of the given columns and rows, as the server's answers arrive.
MemTable table(const std::vector<std::pair<QString, FieldType>>& fields, const std::vector<QVariantList>& rows) {
  MemTable t;
  for (const auto& [name, type] : fields) t.AddField(name, type);
  for (const QVariantList& row : rows) {
    t.Append();
    // Cells are set by position, so the values of a row must follow the order of the fields.
    // RecordCount() - 1 is the row just appended.
    for (int c = 0; c < int(row.size()); ++c) t.SetCell(t.RecordCount() - 1, c, row.at(c));
  }
  return t;
}

// The columns an older server answers for a folder: no share state, folders or dates.
MemTable plainProducts(const std::vector<QVariantList>& rows) {
  return table({{"ProductID", FieldType::Integer},
                {"ProductNumber", FieldType::String},
                {"CustomerProductName", FieldType::String},
                {"Article", FieldType::String},
                {"Description", FieldType::String},
                {"ProductTypeID", FieldType::Integer},
                {"ownerid", FieldType::Integer}},
               rows);
}

// PartnerId is the company that receives the product and OwnerId the one that gives it. ExpireDate
// travels as a day number, where 0.0 means that no date is set.
MemTable shares(const std::vector<QVariantList>& rows) {
  return table({{"ID", FieldType::Integer},
                {"PartnerId", FieldType::Integer},
                {"OwnerId", FieldType::Integer},
                {"OwnerName", FieldType::String},
                {"ProductNumber", FieldType::String},
                {"ProductAlias", FieldType::String},
                {"ScopeOfVisibility", FieldType::String},
                {"ExpireDate", FieldType::Float}},
               rows);
}

QStringList numbers(const TTQProductList& list) {
  QStringList n;
  for (int i = 0; i < list.Count(); ++i) n << list.Item(i)->ProdNr();
  return n;
}

}  // namespace

TEST(TShareRec, Texts) {
  UserFormatSettings german;
  german.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
  german.DateSeparator = u'.';
  // The override stays in force until the nullopt call below. The loop uses EXPECT and not ASSERT,
  // so a failing case still reaches that reset.
  setUserFormatForTesting(german);
  // clang-format off
  const struct { int32_t scope; bool owned; QDate expire; const char* scopeText, *tab, *expireText; } kCases[] = {
      {0, true,  {},               "None",  "Partner AS", "Unlimited"},
      {1, false, {2030, 6, 1},     "Quote", "Shared by",  "01.06.2030"},
      {2, true,  {},               "Order", "Partner AS", "Unlimited"},
      {3, true,  {},               "Manuf", "Partner AS", "Unlimited"},
      {7, true,  {},               "None",  "Partner AS", "Unlimited"},  // unknown scopes read as none
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.scope);
    TShareRec s;
    s.Scope = c.scope;
    s.Owned = c.owned;
    s.Partner = QStringLiteral("Partner AS");
    s.Expire = c.expire;
    EXPECT_EQ(s.ScopeString(), QString::fromLatin1(c.scopeText));
    // A share given away is filed under the partner's name, one received under the fixed words
    // "Shared by".
    EXPECT_EQ(s.TabString(), QString::fromLatin1(c.tab));
    EXPECT_EQ(s.ExpireString(), QString::fromLatin1(c.expireText));
  }
  setUserFormatForTesting(std::nullopt);
  // Neither case nor surrounding blanks matter to the parser, as "order" and " Manuf " show.
  for (const char* text : {"Quote", "order", " Manuf "}) EXPECT_GT(TShareRec::ScopeFromString(QString::fromLatin1(text)), 0);
  EXPECT_EQ(TShareRec::ScopeFromString(QStringLiteral("None")), 0);
  // Day number 0 gives an invalid date, which ExpireString shows as "Unlimited".
  EXPECT_EQ(TShareRec::DateFromDayNumber(0), QDate());
  EXPECT_EQ(TShareRec::DateFromDayNumber(TShareRec::DayNumberFromDate(QDate(2024, 2, 29))), QDate(2024, 2, 29));
}

TEST(TTQProductList, LoadsSortsAndFindsByNumber) {
  TTQProductList list;
  // Numbers of unequal length sort as numbers; a number listed twice keeps its first row.
  list.LoadProducts(plainProducts({{3, "100010", "C", "", "", 1, 1},
                                   {1, "99999", "A", "", "", 1, 1},
                                   {2, " 100002 ", "B", "", "", 18, 1},
                                   {4, "100010", "D", "", "", 1, 1}}));
  // Compared as text, "100002" would come before "99999". The blanks around it are trimmed, and
  // both rows numbered 100010 stay in the list; only the lookup settles on one of them.
  EXPECT_EQ(numbers(list), (QStringList{"99999", "100002", "100010", "100010"}));
  ASSERT_NE(list.FindByNumber(QStringLiteral("100002")), nullptr);
  EXPECT_EQ(list.FindByNumber(QStringLiteral("100002"))->ProdTypeID(), 18);
  EXPECT_EQ(list.FindByNumber(QStringLiteral("100010"))->Name(), QStringLiteral("C"));
  EXPECT_EQ(list.FindByNumber(QStringLiteral("123")), nullptr);
  // What an older server does not answer stays at its default.
  const TTQProduct* p = list.FindByNumber(QStringLiteral("99999"));
  EXPECT_EQ(p->ShareState, 0);
  EXPECT_TRUE(p->Folders.isEmpty());
  EXPECT_FALSE(p->LastOrdered.isValid());
  EXPECT_TRUE(p->CanModify());
  // A second fill replaces the first.
  list.LoadProducts(plainProducts({{5, "5", "E", "", "", 1, 1}}));
  EXPECT_EQ(numbers(list), QStringList{"5"});
  // The lookup by number has to forget the old rows too, not just the item order. The pointer p
  // belongs to the first fill and is not read after the second.
  EXPECT_EQ(list.FindByNumber(QStringLiteral("99999")), nullptr);
  MemTable noNumbers = table({{"ProductID", FieldType::Integer}}, {{1}});
  // Folders and dates may be absent, but a table that offers nothing except ProductID raises.
  EXPECT_THROW(list.LoadProducts(noNumbers), EDatabaseError);
}

TEST(TTQProductList, SharesDecideOwnerShareStateAndQuoteOnly) {
  TTQProductList list;
  list.LoadProducts(plainProducts({{1, "100001", "Own", "", "", 1, 1},
                                   {5, "100005", "Theirs", "", "", 1, 2},
                                   {6, "100006", "Quote only", "", "", 1, 2},
                                   {7, "100007", "Alone", "", "", 1, 1}}));
  // Gives the product an owner of its own, so that the check below proves the share row's
  // OwnerName wins over it.
  list.FindByNumber(QStringLiteral("100005"))->SetOwnerName(QStringLiteral("stored owner"));
  // The second argument is the own company's ID: rows with OwnerId 1 are shares given, rows with
  // PartnerId 1 shares received. The third argument maps partner IDs to names.
  list.LoadShares(shares({{1, 1, 2, "Partner Ltd", "100005", "Sensor", "Manuf", 0.0},
                          {2, 1, 2, "Partner Ltd", "100006", "", "Quote", 0.0},
                          {3, 2, 1, "Demo AS", "100001", "Mine", "Order", 0.0},
                          {4, 2, 1, "Demo AS", "100099", "Gone", "Order", 0.0}}),  // not in the list
                  1, {{2, QStringLiteral("Partner Ltd")}});
  const TTQProduct* own = list.FindByNumber(QStringLiteral("100001"));
  // State 1 is a product shared with others, 2 one received from its owner, and 0 one without
  // shares.
  EXPECT_EQ(own->ShareState, 1);
  ASSERT_EQ(own->Shares.size(), 1u);
  EXPECT_TRUE(own->Shares[0].Owned);
  // The row itself carries only the owner's name, "Demo AS", so the partner's name has to be
  // looked up by PartnerId 2.
  EXPECT_EQ(own->Shares[0].Partner, QStringLiteral("Partner Ltd"));  // from the partner list
  EXPECT_FALSE(own->SharedQuoteOnly());

  const TTQProduct* theirs = list.FindByNumber(QStringLiteral("100005"));
  EXPECT_EQ(theirs->ShareState, 2);
  EXPECT_EQ(theirs->OwnerName(), QStringLiteral("Partner Ltd"));
  EXPECT_EQ(theirs->Clone()->OwnerName(), QStringLiteral("Partner Ltd"));  // Clone reads through the override
  EXPECT_FALSE(theirs->SharedQuoteOnly());
  EXPECT_FALSE(theirs->CanModify());
  EXPECT_TRUE(list.FindByNumber(QStringLiteral("100006"))->SharedQuoteOnly());

  const TTQProduct* alone = list.FindByNumber(QStringLiteral("100007"));
  EXPECT_EQ(alone->ShareState, 0);
  EXPECT_TRUE(alone->Shares.empty());
  // An empty share list must not pass as "every share is a quote".
  EXPECT_FALSE(alone->SharedQuoteOnly());
  // Loading the shares again does not add them twice.
  list.LoadShares(shares({{3, 2, 1, "Demo AS", "100001", "Mine", "Order", 0.0}}), 1);
  // The pointer own is still good here because LoadShares changes the products in place. The row
  // is replaced, so the count stays 1 and does not become 2.
  EXPECT_EQ(own->Shares.size(), 1u);
}

TEST(TFolderList, FolderByID) {
  TFolderList folders;
  folders.Load(table({{"FolderID", FieldType::Integer}, {"ParentID", FieldType::Integer}, {"Name", FieldType::String}},
                     {{1, 0, "Never ordered"}, {100, 0, "Controllers"}, {101, 100, "Prototypes"}}));
  ASSERT_NE(folders.FolderByID(101), nullptr);
  EXPECT_EQ(folders.FolderByID(101)->Name, QStringLiteral("Prototypes"));
  EXPECT_EQ(folders.FolderByID(101)->ParentID, 100);
  // Folders 100 and 1 both have parent 0, so the parent does not decide what a user folder is.
  EXPECT_TRUE(folders.FolderByID(100)->IsUserFolder());
  EXPECT_FALSE(folders.FolderByID(1)->IsUserFolder());
  EXPECT_EQ(folders.FolderByID(2), nullptr);
}
