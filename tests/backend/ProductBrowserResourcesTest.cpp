/*
 * Checks the product browser's calls against a running server, as different seeded users see them.
 * Each test logs in by name, wraps the connection in a TdmBrowserZIV and reads the tables it
 * returns, mostly by way of a TTQProductList built in listOf(). The server and its data are shared
 * by the whole suite, so a test that adds a folder link or a share also removes it again; one left
 * behind would change what the other tests list. Refusals are compared through error(), which
 * turns the exception into its message.
 */
#include "BackendFixture.h"
#include "backend/dmBrowserZIV.h"
#include "product/TQProduct.h"

#include <QHash>

namespace {

// Helpers that reduce a browser list or an error message to something short to compare.
// Connections are passed in or opened by user name because the same folder number gives different
// products to different companies.
class ProductBrowserResources : public BackendTest {
protected:
  // The browser's list of one folder as the program builds it: products, then shares.
  static TTQProductList listOf(TdmAccessZIV& a, int folder) {
    TdmBrowserZIV browser(a);
    TTQProductList list;
    list.FFolders.Load(*browser.GetFolders());
    list.LoadProducts(*browser.GetFolderProducts(folder));
    // The user's company id goes in with the shares, since the same share counts as given by one
    // company and received by the other.
    list.LoadShares(*browser.GetShares(), a.UserTrnCoID());
    return list;
  }
  // Keeps the order of the list, so comparing the numbers also checks the sorting.
  static QStringList numbers(const TTQProductList& list) {
    QStringList n;
    for (int i = 0; i < list.Count(); ++i) n << list.Item(i)->ProdNr();
    return n;
  }
  // Gives the text before the first line break, or the whole text if there is none, so tests need
  // not match any lines that follow in a message.
  static QString firstLine(const QString& s) { return s.section(u'\n', 0, 0); }
};

}  // namespace

TEST_F(ProductBrowserResources, SeededFoldersProductsAndShares) {
  const auto demo = loggedIn(QStringLiteral("demo"));
  // The company's products part by their orders: the seeded order is for 100001.
  const TTQProductList all = listOf(*demo, 1);
  EXPECT_EQ(numbers(all), (QStringList{"100002", "100003", "100004", "100060", "100061"}));
  EXPECT_EQ(all.FFolders.FolderByID(1)->Name, QStringLiteral("Never ordered"));
  // An assertion, not an expectation, because the next line dereferences the folder.
  ASSERT_NE(all.FFolders.FolderByID(100), nullptr);
  EXPECT_EQ(all.FFolders.FolderByID(100)->Name, QStringLiteral("Controllers"));
  EXPECT_EQ(all.FFolders.FolderByID(102), nullptr);  // the partner's folder
  const TTQProductList ordered = listOf(*demo, 4);
  EXPECT_EQ(numbers(ordered), QStringList{"100001"});
  ASSERT_NE(ordered.FFolders.FolderByID(4), nullptr);
  EXPECT_EQ(ordered.FFolders.FolderByID(4)->Name, QStringLiteral("Ordered"));
  // The partner ordered nothing; the demo company's order is not its own.
  EXPECT_TRUE(numbers(listOf(*loggedIn(QStringLiteral("partner")), 4)).isEmpty());

  const TTQProduct* board = ordered.FindByNumber(QStringLiteral("100001"));
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->ReorderCount, 1);
  EXPECT_EQ(board->LastOrdered, QDate(2023, 11, 14));
  EXPECT_EQ(board->LastShipped, QDate(2023, 11, 30));
  EXPECT_EQ(board->ReqNos, QStringLiteral("PO-1001"));
  // Only the company's own folder is listed here; folder 4, through which the product was found,
  // is not among them.
  EXPECT_EQ(board->Folders, QList<int32_t>{100});
  EXPECT_FALSE(board->CanModify());  // ordered before
  EXPECT_EQ(board->ShareState, 0);

  const TTQProduct* fixture = all.FindByNumber(QStringLiteral("100004"));
  ASSERT_NE(fixture, nullptr);
  // ShareState is 0 without shares, 1 on a product the user's company shares out, and 2 on one
  // shared with it, as the three products in this test show.
  EXPECT_EQ(fixture->ShareState, 1);
  ASSERT_EQ(fixture->Shares.size(), 1u);
  EXPECT_TRUE(fixture->Shares[0].Owned);
  // For a share given out, the tab names the receiving company; for one received, as on the sensor
  // below, it reads "Shared by".
  EXPECT_EQ(fixture->Shares[0].TabString(), QStringLiteral("Partner Assembly Ltd"));
  EXPECT_EQ(fixture->Shares[0].Expire, QDate(2099, 12, 31));
  EXPECT_TRUE(fixture->CanModify());

  const TTQProductList shared = listOf(*demo, 2);
  EXPECT_EQ(numbers(shared), QStringList{"100005"});
  const TTQProduct* sensor = shared.Item(0);
  EXPECT_EQ(sensor->ShareState, 2);
  EXPECT_EQ(sensor->OwnerName(), QStringLiteral("Partner Assembly Ltd"));
  EXPECT_EQ(sensor->Shares.at(0).TabString(), QStringLiteral("Shared by"));
  EXPECT_FALSE(sensor->SharedQuoteOnly());  // shared for manufacturing
  EXPECT_FALSE(sensor->CanModify());

  // The partner sees the fixture quote-only.
  const auto partner = loggedIn(QStringLiteral("partner"));
  const TTQProductList partnerShared = listOf(*partner, 2);
  ASSERT_EQ(numbers(partnerShared), QStringList{"100004"});
  // This is the fixture's share seen from the other side: the demo company may modify the product,
  // while the partner gets it for quoting only and sees the demo company as owner.
  EXPECT_TRUE(partnerShared.Item(0)->SharedQuoteOnly());
  EXPECT_EQ(partnerShared.Item(0)->OwnerName(), QStringLiteral("Demo Electronics AS"));
}

// The wastebasket has the same number, 3, for every company, so the number alone cannot decide
// what is listed. The owner and the office user see product 100006, and the demo company gets an
// empty list.
TEST_F(ProductBrowserResources, FixedFoldersListOnlyVisibleProducts) {
  // The partner's bracket lies in the wastebasket; the demo company must not see it there.
  EXPECT_EQ(numbers(listOf(*loggedIn(QStringLiteral("partner")), 3)), QStringList{"100006"});
  EXPECT_TRUE(numbers(listOf(*loggedIn(QStringLiteral("demo")), 3)).isEmpty());
  EXPECT_EQ(numbers(listOf(*loggedIn(QStringLiteral("office")), 3)), QStringList{"100006"});
}

TEST_F(ProductBrowserResources, AddAndRemovePersist) {
  const auto demo = loggedIn(QStringLiteral("demo"));
  TdmBrowserZIV browser(*demo);
  // The link shows up as product 100002 in folder 101, beside 100003 which is there already.
  browser.AddProductToFolder(TZivTrnProFolderProduct::Create(101, 1, 2));
  // A second connection reads what the first stored.
  const auto again = loggedIn(QStringLiteral("demo"));
  EXPECT_EQ(numbers(listOf(*again, 101)), (QStringList{"100002", "100003"}));
  // Adding to a folder does not move the product: it keeps folder 100 and gains 101. It also stays
  // in list 1, which goes by orders.
  EXPECT_EQ(listOf(*again, 1).FindByNumber(QStringLiteral("100002"))->Folders, (QList<int32_t>{100, 101}));
  // The removal is read back through the connection opened earlier, so that one must not answer
  // from an old copy. It also restores the folder for the other tests.
  browser.RemoveProductFromFolder(TZivTrnProFolderProduct::Create(101, 1, 2));
  EXPECT_EQ(numbers(listOf(*again, 101)), QStringList{"100003"});
  // Another company's folder is refused.
  const auto partnerAccess = loggedIn(QStringLiteral("partner"));
  TdmBrowserZIV partner(*partnerAccess);
  // Folder 101 belongs to the demo company, so the partner may not add a product to it.
  EXPECT_EQ(firstLine(error([&] { partner.AddProductToFolder(TZivTrnProFolderProduct::Create(101, 2, 5)); })),
            QStringLiteral("Your account does not have the right to do this"));
}

// Takes one share through creation, change, refused and allowed edits, and deletion. The partner's
// list is read on new connections to see what was stored.
TEST_F(ProductBrowserResources, SharesAreEditedOnlyByTheOwnerWithTheRight) {
  const auto demo = loggedIn(QStringLiteral("demo"));
  TdmBrowserZIV browser(*demo);
  TZivTrnShareProduct share = TZivTrnShareProduct::Create(2, 1, 0, QStringLiteral("Quote"), QStringLiteral("Ctrl"),
                                                          QStringLiteral("100002"), QString());
  const int id = browser.CreateShare(share);
  ASSERT_GT(id, 0);
  share.ScopeOfVisibility = QStringLiteral("Order");
  share.ProductAlias = QStringLiteral("Controller panel");
  share.ExpireDate = TShareRec::DayNumberFromDate(QDate(2030, 6, 1));
  // The update carries the complete record under the id from CreateShare. Scope, alias and date
  // are all changed, and each is checked in the partner's view below.
  browser.UpdateShare(id, share);

  const TTQProductList partnerView = listOf(*loggedIn(QStringLiteral("partner")), 2);
  const TTQProduct* panel = partnerView.FindByNumber(QStringLiteral("100002"));
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->Shares.size(), 1u);
  EXPECT_EQ(panel->Shares[0].Alias, QStringLiteral("Controller panel"));
  // The scope "Order" is read back as 2, and unlike the "Quote" it was created with it no longer
  // limits the partner to quoting.
  EXPECT_EQ(panel->Shares[0].Scope, 2);
  EXPECT_EQ(panel->Shares[0].Expire, QDate(2030, 6, 1));
  EXPECT_FALSE(panel->SharedQuoteOnly());

  // clang-format off
  const struct { const char* user; const char* scope; const char* refusal; } kEdits[] = {
      {"partner", "Manuf", "You may not change the share of product 100002"},  // the partner, not the owner
      {"viewer",  "Manuf", "You may not change the share of product 100002"},  // the owner, without the right
      {"demo",    "All",   "The field \"ScopeOfVisibility\" must be Quote, Order, Manuf or None"},
      {"office",  "Manuf", ""},
  };
  // clang-format on
  for (const auto& c : kEdits) {
    SCOPED_TRACE(c.user);
    const auto userAccess = loggedIn(QString::fromLatin1(c.user));
    TdmBrowserZIV b(*userAccess);
    // Each user edits a copy, so only the scope differs from the stored share and one case cannot
    // affect the next.
    TZivTrnShareProduct edit = share;
    edit.ScopeOfVisibility = QString::fromLatin1(c.scope);
    const QString message = error([&] { b.UpdateShare(id, edit); });
    // An empty refusal marks the edit that must succeed, for which error() gives "<no error>". The
    // demo user's edit fails on its scope value, not on rights, as the same user's update above
    // went through.
    if (*c.refusal) {
      EXPECT_EQ(firstLine(message), QString::fromUtf8(c.refusal));
    } else {
      EXPECT_EQ(message, QStringLiteral("<no error>"));
    }
  }
  EXPECT_EQ(firstLine(error([&] { browser.UpdateShare(99999, share); })), QStringLiteral("Share 99999 not found"));
  // Deleting the share takes the product out of the partner's list and puts the seeded state back.
  browser.DeleteShare(id);
  EXPECT_EQ(listOf(*loggedIn(QStringLiteral("partner")), 2).FindByNumber(QStringLiteral("100002")), nullptr);
}

// The search text must reach the server unchanged and match as plain text anywhere in a name,
// whatever its case: "as" finds "Fjord Sensors AS" and also "Partner Assembly Ltd". Quotes,
// wildcards and the characters & = # + have no special meaning. The office number narrows the
// result: "boards" finds a company for office 2 and none for office 1.
TEST_F(ProductBrowserResources, OfficeCompaniesSearchIsAParameter) {
  const auto officeAccess = loggedIn(QStringLiteral("office"));
  TdmBrowserZIV office(*officeAccess);
  const auto names = [&](int officeId, const QString& search) {
    QStringList n;
    MemTable* t = office.GetOfficeCompanies(officeId, search);
    for (t->First(); !t->Eof(); t->Next()) n << t->FieldByName(QStringLiteral("Name")).AsString();
    return n;
  };
  // clang-format off
  const struct { int office; const char* search; QStringList expected; } kSearches[] = {
      {0, "",             {}},                         // an empty search lists nothing
      {0, "   ",          {}},
      {0, "fjord",        {"Fjord Sensors AS"}},
      {0, "as",           {"Demo Electronics AS", "Fjord Sensors AS", "Nordic Drives AS", "Partner Assembly Ltd"}},
      {0, "%",            {"Demo 100% Test_Co"}},      // a literal percent, not "anything"
      {0, "_",            {"Demo 100% Test_Co"}},
      {0, "' OR 1=1 --",  {}},
      {0, "a&b=c#d+e",    {}},
      {2, "boards",       {"Shenzhen Boards Ltd"}},
      {1, "boards",       {}},
  };
  // clang-format on
  for (const auto& c : kSearches) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(names(c.office, QString::fromUtf8(c.search)), c.expected);
  }
  MemTable* t = office.GetOfficeCompanies(0, QStringLiteral("Fjord"));
  // Read without calling First, so the table must come back standing on its first row.
  EXPECT_GT(t->FieldByName(QStringLiteral("BrvCoID")).AsInteger(), 6000);

  const auto demoAccess = loggedIn(QStringLiteral("demo"));
  TdmBrowserZIV demo(*demoAccess);
  // The demo user is refused outright instead of getting an empty list, even when searching for
  // its own company's name.
  EXPECT_EQ(firstLine(error([&] { demo.GetOfficeCompanies(0, QStringLiteral("Demo")); })),
            QStringLiteral("Your account does not have the right to do this"));
}
