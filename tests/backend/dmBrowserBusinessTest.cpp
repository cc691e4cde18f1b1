// The business calls of the browser module against the local server: addresses, quotations,
// requests for quotation, job orders, history, confirmations, pack lists, documents, catalogues
// and stencil frames.
#include "BackendFixture.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmLumethZIV.h"

#include <QBuffer>
#include <QDateTime>

namespace {

// Fixture for the tests below: a session of the demo user and a browser module working over it.
// Tests that need another company's view open a second session with loggedIn and build a second
// module on that, so the rights of both sides can be compared within one test.
class BusinessTest : public BackendTest {
protected:
  // The base set-up goes first, because the login and the module both work through the inherited
  // access object. The login comes before the tests' calls, which the server judges by the rights
  // of the logged-in user.
  void SetUp() override {
    BackendTest::SetUp();
    access->Login(QStringLiteral("demo"), kDemoPassword);
    browser = std::make_unique<TdmBrowserZIV>(*access);
  }
  // A member of this class is destroyed before the members of BackendTest, so the module does not
  // outlive an access object held there.
  std::unique_ptr<TdmBrowserZIV> browser;
};

// Reads the field of the row the table's cursor stands on, so the result depends on the last
// First, SetRecNo or Locate. Callers position the table before they call it, or rely on a freshly
// loaded table standing on its first row.
QString text(MemTable* t, const char* field) {
  return t->FieldByName(QLatin1String(field)).AsString();
}
// The integer counterpart of text, bound to the current row in the same way. A null and a stored 0
// are not told apart by it here; where that matters the tests ask IsNull instead.
int number(MemTable* t, const char* field) {
  return t->FieldByName(QLatin1String(field)).AsInteger();
}

}  // namespace

TEST_F(BusinessTest, AddressesContactsAndRates) {
  MemTable* addresses = browser->GetAddresses();
  // The call hands out the module's own table, not a copy. A later GetAddresses therefore refills
  // what this pointer shows, and settings made on the table, such as the filter further down,
  // belong to the module.
  EXPECT_EQ(addresses, &browser->FDMTAddresses);
  // One row per address and contact: address 10 has three contacts, 11 and 14 one, 12 and 13 none.
  ASSERT_EQ(addresses->RecordCount(), 7);
  // Nothing has moved the cursor yet, so these reads also show that a loaded table starts on its
  // first row.
  EXPECT_EQ(number(addresses, "AddrID"), 10);
  EXPECT_EQ(text(addresses, "AttName"), QStringLiteral("Dana Demo"));
  EXPECT_EQ(text(addresses, "Delivery"), QStringLiteral("True"));  // the callers compare with "True"
  // Locate leaves the cursor on the match, and the two reads after it depend on that. Address 12
  // has no contact but still has a row, with a null AttID: three rows for address 10, one each for
  // 11 and 14, and one each for the empty 12 and 13 make the 7 above.
  EXPECT_TRUE(addresses->Locate([](MemTable& t) { return t.FieldByName(QStringLiteral("AddrID")).AsInteger() == 12; }));
  EXPECT_EQ(text(addresses, "AddrActive"), QStringLiteral("False"));
  EXPECT_TRUE(addresses->FieldByName(QStringLiteral("AttID")).IsNull());
  // The cursor is still on address 12. Going back to the first row makes the search cover the
  // whole table wherever Locate starts from.
  addresses->First();
  EXPECT_TRUE(addresses->Locate([](MemTable& t) { return t.FieldByName(QStringLiteral("AttName")).AsString() == u"Olaf Old"; }));
  EXPECT_EQ(text(addresses, "AttActive"), QStringLiteral("False"));  // a retired contact person
  // The partner's address never reaches us.
  addresses->First();
  EXPECT_FALSE(addresses->Locate([](MemTable& t) { return t.FieldByName(QStringLiteral("AddrID")).AsInteger() == 20; }));

  // A filter set on the module's table stays on it when the next call refills it.
  addresses->SetFilter(QStringLiteral("AddrID = 10"));
  // With the filter on, RecordCount counts the rows that pass it: the 3 of address 10 out of the 7
  // loaded. It is switched off again so that the table is not left narrowed.
  addresses->SetFiltered(true);
  ASSERT_EQ(browser->GetAddresses()->RecordCount(), 3);
  addresses->SetFiltered(false);

  // Here a row stands for a person, so addresses without a contact add nothing: 3 + 1 + 1 = 5,
  // against 7 rows in the address table.
  MemTable* persons = browser->GetContactPersons();
  ASSERT_EQ(persons->RecordCount(), 5);
  // This is the way from a login to its contact: license 1001, the demo user's, leads to contact
  // 50 at address 10.
  EXPECT_TRUE(persons->Locate([](MemTable& t) { return t.FieldByName(QStringLiteral("tarnislicenseid")).AsInteger() == 1001; }));
  EXPECT_EQ(number(persons, "AttID"), 50);
  EXPECT_EQ(number(persons, "AddrID"), 10);
  EXPECT_EQ(text(persons, "departmentname"), QStringLiteral("Engineering"));

  // The address and the contact are given as a pair and have to belong together. Contact 52 is at
  // address 11; contact 50 is at address 10, so asking for it with 11 below yields no name.
  MemTable* info = browser->GetContactInfo(11, 52);
  ASSERT_EQ(info->RecordCount(), 1);
  EXPECT_EQ(text(info, "AttName"), QStringLiteral("Lars Lager"));
  EXPECT_EQ(text(info, "postcode"), QStringLiteral("1400"));
  EXPECT_EQ(number(info, "countryid"), 47);
  EXPECT_EQ(text(browser->GetContactInfo(11, 50), "AttName"), QString());  // contact of another address
  // An address that does not exist gives an empty table, while the existing address of another
  // company is an error. Callers have to handle both outcomes.
  EXPECT_EQ(browser->GetContactInfo(999, 0)->RecordCount(), 0);
  // The text of a refusal has two lines: the reason, then the call that failed. Tests that care
  // about one of them cut at the line feed with section.
  EXPECT_EQ(error([&] { browser->GetContactInfo(20, 60); }),
            QStringLiteral("The address 20 belongs to another company\nError during call to browser/contactinfo"));

  MemTable* rates = browser->GetCurrentExchangeRates();
  // A rate is found by office and currency together; the currency alone would not say which
  // office's rate is meant.
  EXPECT_TRUE(rates->Locate([](MemTable& t) {
    return t.FieldByName(QStringLiteral("OfficeID")).AsInteger() == 1 && t.FieldByName(QStringLiteral("CurrencyID")).AsInteger() == 5;
  }));
  EXPECT_DOUBLE_EQ(rates->FieldByName(QStringLiteral("Rate")).AsFloat(), 0.086);
  EXPECT_EQ(browser->GetShenzhenPriceLists(), QStringLiteral("21,23"));
}

// A quotation stored through the empty field-definition table comes back by its number with
// dashes, and shows in the product's quotes.
TEST_F(BusinessTest, QuotationStoredAndReadBack) {
  // The table comes with its columns but without rows. The client appends rows to it locally, and
  // PostInsertmquotation sends what was appended.
  MemTable* table = browser->GetInsertmquotationFieldDefs();
  EXPECT_EQ(table->RecordCount(), 0);
  for (const char* field : {"LicenseID", "CurrencyID", "StackupID", "ProductID", "ProdTypeID", "CompanyID", "CountryID",
                            "QuoteNumber", "PriceList", "Days", "Qty", "Prices", "NVPs", "ProdNVPs"})
    EXPECT_TRUE(table->HasField(QLatin1String(field))) << field;
  table->Append();
  table->SetFieldValue(QStringLiteral("LicenseID"), access->UserLicenseID());
  table->SetFieldValue(QStringLiteral("CurrencyID"), 1);
  table->SetFieldValue(QStringLiteral("ProductID"), 1);
  // The number is stored as 17 bare digits. The lookup below writes the same number in groups of
  // 6, 4 and 7 digits, 010224-1230-5500142, so the dashes must not count when it is compared.
  table->SetFieldValue(QStringLiteral("QuoteNumber"), QStringLiteral("01022412305500142"));
  table->SetFieldValue(QStringLiteral("Days"), QStringLiteral("5,10"));
  table->SetFieldValue(QStringLiteral("Qty"), QStringLiteral("10"));
  table->SetFieldValue(QStringLiteral("Prices"), QStringLiteral("11=1|900|100\r\n"));
  table->SetFieldValue(QStringLiteral("NVPs"), QStringLiteral("CurrID=1\r\nValid=30"));
  browser->PostInsertmquotation();
  // A successful post clears the mark on the appended rows. That is why the second post has
  // nothing to send; had it stored the row again, the product's quotes below would number 3
  // instead of 2.
  EXPECT_EQ(table->AppendedCount(), 0);
  browser->PostInsertmquotation();  // nothing new: nothing sent, nothing stored twice

  MemTable* quote = browser->GetQuotation(QStringLiteral("010224-1230-5500142"));
  ASSERT_EQ(quote->RecordCount(), 1);
  // The texts are compared with their line ends: the CR LF after the price cell must come back,
  // and none may be added after the last line of NVPs.
  EXPECT_EQ(text(quote, "Prices"), QStringLiteral("11=1|900|100\r\n"));
  EXPECT_EQ(text(quote, "NVPs"), QStringLiteral("CurrID=1\r\nValid=30"));
  // The posted row held a license number but no names. The user, the company and the owner are
  // filled in on the way back.
  EXPECT_EQ(text(quote, "UserName"), QStringLiteral("demo"));
  EXPECT_EQ(text(quote, "Company"), QStringLiteral("Demo Electronics AS"));
  EXPECT_EQ(text(quote, "Owner"), QStringLiteral("Demo Electronics AS"));
  EXPECT_EQ(number(quote, "OwnerID"), 1);
  EXPECT_EQ(number(quote, "LicID"), 1001);
  EXPECT_EQ(number(quote, "CurrID"), 1);
  EXPECT_EQ(browser->GetQuotation(QStringLiteral("999999-9999-9999999"))->RecordCount(), 0);

  MemTable* quotes = browser->GetProdQuotes(1);
  ASSERT_EQ(quotes->RecordCount(), 2);  // the seeded one and ours
  // Record numbers count from 1. Our quotation comes ahead of the seeded one, and this list shows
  // its number without dashes.
  quotes->SetRecNo(1);
  EXPECT_EQ(text(quotes, "quotenumber"), QStringLiteral("01022412305500142"));
  EXPECT_EQ(text(quotes, "days"), QStringLiteral("5,10"));

  // Another company neither reads our quotation nor stores one in our user's name.
  const auto partner = loggedIn(QStringLiteral("partner"));
  // The module works over the partner's access object, which is declared first and so is destroyed
  // after it.
  TdmBrowserZIV partnerBrowser(*partner);
  EXPECT_EQ(error([&] { partnerBrowser.GetQuotation(QStringLiteral("01022412305500142")); }).section(u'\n', 0, 0),
            QStringLiteral("The quotation 01022412305500142 belongs to another company"));
  partnerBrowser.GetInsertmquotationFieldDefs()->Append();
  // 1001 is the demo user's license, so the partner's session is posting a row in a foreign name.
  // The post must be refused for that, whatever else the row holds.
  partnerBrowser.FDMTInsertmquotation.SetFieldValue(QStringLiteral("LicenseID"), 1001);
  partnerBrowser.FDMTInsertmquotation.SetFieldValue(QStringLiteral("QuoteNumber"), QStringLiteral("1"));
  EXPECT_EQ(error([&] { partnerBrowser.PostInsertmquotation(); }),
            QStringLiteral("You may not store data for another user\nError during call to browser/insertmquotation"));
}

// The quotation is written by the client, and orders are checked against it: lead times and
// quantities are positive whole numbers and every price cell is positive.
TEST_F(BusinessTest, QuotationWithNonPositiveQuantitiesOrPricesIsRefused) {
  // clang-format off
  const struct { const char* name; const char* days; const char* qty; const char* prices; const char* refusal; } cases[] = {
      {"NegativeQuantity", "10",   "-5",     "11=1|900|0",    "The field \"Qty\" must list positive whole numbers, not \"-5\""},
      {"NoPieces",         "10",   "0,100",  "12=1|900|0",    "The field \"Qty\" must list positive whole numbers, not \"0\""},
      {"FractionOfBoards", "10",   "0.5",    "11=1|900|0",    "The field \"Qty\" must list positive whole numbers, not \"0.5\""},
      {"NegativeLeadTime", "-10",  "100",    "11=1|900|0",    "The field \"Days\" must list positive whole numbers, not \"-10\""},
      {"NegativePrice",    "10",   "100",    "11=1|-900|0",   "The price of cell 11 must be positive"},
      {"PriceNought",      "10",   "1000000","11=1|0.0001|0", "The price of cell 11 must be positive"},
      {"NegativeStart",    "10",   "100",    "11=1|900|-50",  "The price of cell 11 must be positive"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new module for each case keeps a refused row out of the next case's post, where it would
    // be sent again and could produce the wrong message.
    TdmBrowserZIV fresh(*access);
    MemTable* table = fresh.GetInsertmquotationFieldDefs();
    table->Append();
    table->SetFieldValue(QStringLiteral("LicenseID"), access->UserLicenseID());
    table->SetFieldValue(QStringLiteral("ProductID"), 1);
    // The seven cases share one quotation number, so the single lookup after the loop is enough to
    // show that none of them was stored.
    table->SetFieldValue(QStringLiteral("QuoteNumber"), QStringLiteral("01022412305500777"));
    table->SetFieldValue(QStringLiteral("Days"), QString::fromLatin1(c.days));
    // Lists are checked entry by entry and the message quotes the offending entry: "0,100" is
    // refused for "0", although 100 is fine.
    table->SetFieldValue(QStringLiteral("Qty"), QString::fromLatin1(c.qty));
    // Both amounts after the first bar count: 900 with -50 is refused like -900 with 0. A price of
    // 0.0001 is above zero and is still refused as not positive.
    table->SetFieldValue(QStringLiteral("Prices"), QString::fromLatin1(c.prices));
    EXPECT_EQ(error([&] { fresh.PostInsertmquotation(); }),
              QString::fromUtf8(c.refusal) + QStringLiteral("\nError during call to browser/insertmquotation"));
  }
  EXPECT_EQ(browser->GetQuotation(QStringLiteral("010224-1230-5500777"))->RecordCount(), 0);  // none was stored
}

// GetProdReorderCount returns a count and a code in one number. Here 0 means nothing stands in the
// way of a change, 1 is the number of orders, -3 appears once a request for quotation exists, and
// -1 tells that the user may not modify the product. Code that tests it for "greater than zero"
// would miss the negative answers.
TEST_F(BusinessTest, RfqAndJobOrderMakeTheProductUnmodifiable) {
  EXPECT_EQ(browser->GetProdReorderCount(2), 0);  // never ordered, no requests
  EXPECT_EQ(browser->GetProdReorderCount(1), 1);  // the seeded order

  // Asking for 0 and 0 matches no request, which is a way to get the empty table with its columns,
  // ready for a new row.
  MemTable* rfq = browser->GetRfq(0, 0);
  EXPECT_EQ(rfq->RecordCount(), 0);
  rfq->Append();
  rfq->SetFieldValue(QStringLiteral("OrderTypeID"), 1);
  rfq->SetFieldValue(QStringLiteral("ProductID"), 2);
  // Requester and supplier are both 304, so the lookup with product 2 and 304 below finds the row
  // whichever of the two it matches.
  rfq->SetFieldValue(QStringLiteral("RequesterID"), 304);
  rfq->SetFieldValue(QStringLiteral("SupplierID"), 304);
  // A day number with a fraction for the time of day. The half has an exact binary form, so the
  // value can be compared tightly after the round trip.
  rfq->SetFieldValue(QStringLiteral("Sent"), 45000.5);
  rfq->SetFieldValue(QStringLiteral("ReqComment"), QStringLiteral("Urgent"));
  rfq->SetFieldValue(QStringLiteral("IPC"), 3);
  rfq->SetFieldValue(QStringLiteral("LicenseID"), access->UserLicenseID());
  // Written as text and read back below with AsBoolean: the column accepts the word "True" for a
  // true value.
  rfq->SetFieldValue(QStringLiteral("Active"), QStringLiteral("True"));
  browser->PostRfq();
  MemTable* back = browser->GetRfq(2, 304);
  ASSERT_EQ(back->RecordCount(), 1);
  EXPECT_EQ(text(back, "ReqComment"), QStringLiteral("Urgent"));
  EXPECT_DOUBLE_EQ(back->FieldByName(QStringLiteral("Sent")).AsFloat(), 45000.5);
  EXPECT_TRUE(back->FieldByName(QStringLiteral("Active")).AsBoolean());
  EXPECT_EQ(browser->GetProdReorderCount(2), -3);

  const auto viewer = loggedIn(QStringLiteral("viewer"));
  // Product 1 has an order, yet the viewer gets -1 and not 1: the missing right takes precedence
  // over the count.
  EXPECT_EQ(TdmBrowserZIV(*viewer).GetProdReorderCount(1), -1);  // may not modify it

  // A job order: sent only with field definitions; sent rows are not sent again.
  TdmBrowserZIV fresh(*access);
  fresh.PostInsertJO();  // no definitions yet: nothing is sent (an empty post would be refused)
  MemTable* jo = browser->GetInsertJOFieldDefs();
  for (const char* field : {"ID", "ParentID", "CategoryID", "orderdate", "deliverydate", "days", "productno", "office",
                            "reserved", "status", "filenames", "filetype", "pcbname", "customer", "CustomerID", "PositionID", "Active"})
    EXPECT_TRUE(jo->HasField(QLatin1String(field))) << field;
  jo->Append();
  // The order date travels as whole seconds since 1970, in a column of integer type. The hand-made
  // table at the end of this test breaks that rule.
  jo->SetFieldValue(QStringLiteral("orderdate"), QDateTime::currentSecsSinceEpoch());
  jo->SetFieldValue(QStringLiteral("status"), QStringLiteral("RFQ from TQ"));
  jo->SetFieldValue(QStringLiteral("Active"), true);
  browser->PostInsertJO();
  EXPECT_EQ(jo->AppendedCount(), 0);

  // A posted table whose column types do not match the definitions is refused.
  MemTable wrong;
  // The column is made a string on purpose. The table is then posted through the access object
  // directly, since PostInsertJO would send the module's own table, whose columns came from the
  // definitions.
  wrong.AddField(QStringLiteral("orderdate"), FieldType::String);
  wrong.Append();
  wrong.SetFieldValue(QStringLiteral("orderdate"), QStringLiteral("today"));
  EXPECT_EQ(error([&] { access->PostEMSFDClientData(QStringLiteral("browser/insertjo"), wrong); }),
            QStringLiteral("The field \"orderdate\" must be of type integer\nError during call to browser/insertjo"));
}

TEST_F(BusinessTest, SuppliersAndAssemblyRequest) {
  // Three rows come back, with the partner's company first. The partner column grades how close a
  // provider is: 0 for no partner, 1 for a partner without access to the product, 2 once the
  // product is shared with it.
  MemTable* suppliers = browser->GetZivSuppliers(QStringLiteral("100005"));
  ASSERT_EQ(suppliers->RecordCount(), 3);
  // The partner's company is a partner and the product is shared with... us, not with it: 1.
  EXPECT_EQ(number(suppliers, "partner"), 1);
  EXPECT_EQ(number(suppliers, "myoffice"), 1);
  // The logo arrives as raw bytes, not as text; "BM" is the signature at the start of a BMP file.
  EXPECT_TRUE(suppliers->FieldByName(QStringLiteral("logo")).AsBytes().startsWith("BM"));
  suppliers->SetRecNo(2);
  EXPECT_EQ(number(suppliers, "partner"), 0);
  EXPECT_EQ(number(suppliers, "myoffice"), 0);  // another office's provider
  // Shared with the provider's company: 2.
  browser->CreateShare(TZivTrnShareProduct::Create(2, 1, 0, QStringLiteral("Quote"), {}, QStringLiteral("100003"), {}));
  EXPECT_EQ(browser->GetZivSuppliers(QStringLiteral("100003"))->FieldByName(QStringLiteral("partner")).AsInteger(), 2);
  EXPECT_EQ(error([&] { browser->GetZivSuppliers(QStringLiteral("100006")); }).section(u'\n', 0, 0),
            QStringLiteral("Your company has no access to product 100006"));

  EXPECT_GT(browser->CreateZivRfq(QStringLiteral("100003"), QStringLiteral("1,2"), QStringLiteral("Please quote 100 pcs")), 0);
  // One unknown entry refuses the whole request, and the message names that entry, "x", and not
  // the list "1,x".
  EXPECT_EQ(error([&] { browser->CreateZivRfq(QStringLiteral("100003"), QStringLiteral("1,x"), QStringLiteral("x")); }),
            QStringLiteral("Unknown provider \"x\"\nError during call to browser/createemsrfq"));
}

TEST_F(BusinessTest, HistoryConfirmationPackListAndDocuments) {
  // The events of an order are rows of one table and share its columns. Which columns mean
  // something depends on the row: the first has the price, the second the pack list, the third the
  // invoice.
  MemTable* events = browser->GetProdOrderHistory(1);
  ASSERT_EQ(events->RecordCount(), 4);
  EXPECT_EQ(number(events, "eventtypeid"), 2000);
  EXPECT_EQ(text(events, "OrderNo"), QStringLiteral("700001"));
  EXPECT_EQ(text(events, "ShippedTo"), QStringLiteral("Demo Electronics AS"));
  // The price is compared tightly, the day number below with a tolerance. 1700000000 seconds /
  // 86400 = 19675.925925..., and the 25569 days from 1899-12-30 to 1970-01-01 bring it to
  // 45244.925925..., a repeating fraction cut after six places.
  EXPECT_DOUBLE_EQ(events->FieldByName(QStringLiteral("price")).AsFloat(), 1234.5);
  // 2023-11-14 22:13:20 UTC as a day number.
  EXPECT_NEAR(events->FieldByName(QStringLiteral("Ordered")).AsFloat(), 45244.925925, 1e-5);
  EXPECT_EQ(number(events, "PosID"), 1);
  events->SetRecNo(2);
  EXPECT_EQ(number(events, "eventtypeid"), 2001);
  // The same number opens the pack list with GetPackList further down.
  EXPECT_EQ(number(events, "PackList"), 900001);
  events->SetRecNo(3);
  EXPECT_EQ(number(events, "invoicenumber"), 5550001);
  EXPECT_EQ(text(events, "InvoicedTo"), QStringLiteral("Demo Accounting"));

  MemTable* batches = browser->GetProdManufHistory(1);
  ASSERT_EQ(batches->RecordCount(), 1);
  EXPECT_EQ(text(batches, "Cert"), QStringLiteral("True"));

  QString name;
  // The last argument is an output: the call fills it with the file name to show or save under. A
  // document that does not exist gives a null pointer, so callers check before reading, while a
  // foreign document or an unknown kind is an error.
  const auto cert = browser->GetMtsFile(QStringLiteral("cert"), 31, name);
  ASSERT_NE(cert, nullptr);
  EXPECT_EQ(name, QStringLiteral("Certificate B-2311-01.pdf"));
  EXPECT_TRUE(cert->data().startsWith("%PDF"));
  EXPECT_EQ(browser->GetMtsFile(QStringLiteral("qadocs"), 99, name), nullptr);
  EXPECT_EQ(error([&] { browser->GetMtsFile(QStringLiteral("cert"), 32, name); }).section(u'\n', 0, 0),
            QStringLiteral("The document belongs to another company"));
  EXPECT_EQ(error([&] { browser->GetMtsFile(QStringLiteral("../x"), 31, name); }).section(u'\n', 0, 0),
            QStringLiteral("The document kind must be \"cert\" or \"qadocs\""));

  MemTable* orders = browser->GetMyOrderHistory();
  ASSERT_GE(orders->RecordCount(), 1);
  EXPECT_EQ(text(orders, "ordered"), QStringLiteral("14.11.2023"));
  // What the order cost in all, its charge line included as on the confirmation below (TOTAL 1284.50,
  // half away from zero), and the area of all 100 pieces.
  EXPECT_EQ(number(orders, "Retail"), 1285);
  EXPECT_EQ(number(orders, "Qty"), 100);
  {
    // The expected area is worked out from the board's own specification, so the check holds when
    // the seeded size changes.
    MemTable* specs = browser->GetProductSpecs(1);
    ASSERT_TRUE(specs && !specs->IsEmpty());
    specs->First();
    double mm[2] = {0, 0};  // SizeX and SizeY of the board's Name=Value text
    // Both prefixes are 6 characters long, so mid(6) is the number after the equals sign. Square
    // millimetres / 10000 are square decimetres: a board of 100 x 160 mm has 1.6, and 100 pieces
    // of it 160.
    for (const QString& line : specs->FieldByName(QStringLiteral("nvps")).AsString().split(QStringLiteral("\r\n")))
      for (int i = 0; i < 2; ++i)
        if (line.startsWith(i == 0 ? QStringLiteral("SizeX=") : QStringLiteral("SizeY="))) mm[i] = line.mid(6).toDouble();
    // If a size were missing from the text, the expected area would be 0 and an area of 0 from the
    // server would pass. This stops the test before that.
    ASSERT_GT(mm[0] * mm[1], 0);
    EXPECT_NEAR(orders->FieldByName(QStringLiteral("dm2")).AsFloat(), 100 * mm[0] * mm[1] / 10000.0, 1e-6);
  }
  EXPECT_EQ(number(orders, "late"), 1);  // shipped a day after it was due

  const QStringList pages = browser->OrderConfirmation(1, false);
  ASSERT_EQ(pages.size(), 1);
  // The page is split and whole lines are compared. A plain search in the text would accept
  // "Q1=1000" for "Q1=100". The total is the price of 1234.50 plus a charge of 50.00.
  for (const char* line : {"InternOrdernumber=700001", "ORDERNUM=PO-1001", "OFF_NAME=Tarnis Europe", "SHIPNAME=Demo Electronics AS",
                           "INVNAME=Demo Accounting", "Q1=100", "EPRI1=1234.50", "TOTAL=1284.50", "ProductNumber=100001",
                           "TERMS=30", "OFF_COUNTRY=Norway", "INVLAND=Norway"})
    EXPECT_TRUE(pages[0].split(QStringLiteral("\r\n")).contains(QLatin1String(line))) << line;
  const auto partner = loggedIn(QStringLiteral("partner"));
  TdmBrowserZIV partnerBrowser(*partner);
  EXPECT_EQ(error([&] { partnerBrowser.OrderConfirmation(1, false); }).section(u'\n', 0, 0),
            QStringLiteral("You are not authorized to view this order confirmation"));
  // The list is limited to one's own orders, so a company without orders gets an empty table.
  // Asking for a certain foreign order, as above, is an error.
  EXPECT_EQ(partnerBrowser.GetMyOrderHistory()->RecordCount(), 0);

  MemTable* packList = browser->GetPackList(900001);
  ASSERT_EQ(packList->RecordCount(), 1);
  EXPECT_EQ(text(packList, "barcode"), QStringLiteral("TRK123456,TRK123457"));
  // The line break inside the address comes as the text ##_13_10##, the decimal codes of CR and
  // LF, so whoever shows the address has to turn it back.
  EXPECT_EQ(text(packList, "ShipAddr"), QStringLiteral("Lagerveien 7##_13_10##1400 Ski"));
  EXPECT_EQ(text(packList, "SoName"), QStringLiteral("Tarnis Europe"));
  EXPECT_EQ(number(packList, "qty"), 100);
  EXPECT_EQ(browser->GetPackList(1)->RecordCount(), 0);
  EXPECT_THROW(partnerBrowser.GetPackList(900001), EBackendError);
}

TEST_F(BusinessTest, Catalogues) {
  // This call gives the table away: the caller owns it, unlike the pointers to the module's tables
  // that the other calls return.
  const std::unique_ptr<MemTable> classes = browser->GetConnectorClasses();
  ASSERT_NE(classes, nullptr);
  ASSERT_EQ(classes->RecordCount(), 4);
  EXPECT_EQ(classes->FieldByName(QStringLiteral("class")).AsString(), QStringLiteral("Pin header"));
  EXPECT_DOUBLE_EQ(classes->FieldByName(QStringLiteral("pitch")).AsFloat(), 1.27);  // grouped by class, then pitch
  // FF D8 FF are the first bytes of a JPEG file.
  EXPECT_TRUE(classes->FieldByName(QStringLiteral("image")).AsBytes().startsWith("\xff\xd8\xff"));
  EXPECT_EQ(browser->GetConnectorProductByName(QStringLiteral("HDR-1x4-2.54-THT")), QStringLiteral("610001"));
  EXPECT_EQ(browser->GetConnectorProductByName(QStringLiteral("Demo controller board")), QString());  // not a connector
  // A slash and a question mark have a meaning of their own in a URL. The name must still arrive
  // as one value and end in the ordinary "not found", an empty text.
  EXPECT_EQ(browser->GetConnectorProductByName(QStringLiteral("a/b?c")), QString());

  MemTable* catalog = browser->GetTestCatalog();
  ASSERT_EQ(catalog->RecordCount(), 3);
  EXPECT_TRUE(text(catalog, "nvps").contains(QStringLiteral("SubCat=")));

  MemTable* fixtures = browser->GetProdTestFixtures(QStringLiteral("100001"));
  // The starting point for the check below. Product 1, number 100001, is passed as the related
  // product when the fixture is published, and that link is what makes it appear in this list.
  EXPECT_EQ(fixtures->RecordCount(), 0);
  // A fixture published for the board shows up.
  const int fixture = browser->PublishProduct(QStringLiteral("ProductName=Fixture\r\nProductTypeID=24\r\nTopSide=YES"), 0, nullptr, {1});
  fixtures = browser->GetProdTestFixtures(QStringLiteral("100001"));
  ASSERT_EQ(fixtures->RecordCount(), 1);
  EXPECT_EQ(number(fixtures, "ProductID"), fixture);
  EXPECT_TRUE(text(fixtures, "nvps").contains(QStringLiteral("TopSide=YES")));
  EXPECT_EQ(error([&] { browser->GetProdTestFixtures(QStringLiteral("100006")); }).section(u'\n', 1),
            QStringLiteral("Error during call to browser/prodtestfixtures"));
}

TEST_F(BusinessTest, StencilFramesRoundTrip) {
  TdmLumethZIV lumeth(*access);
  lumeth.GetStencilFrames();
  ASSERT_EQ(lumeth.FDMTStencilFrames.RecordCount(), 11);  // nine standard ones and our two
  // The column with the company's name is left out for an ordinary user; the office session at the
  // end of the test does get it.
  EXPECT_FALSE(lumeth.FDMTStencilFrames.HasField(QStringLiteral("companyname")));

  QByteArray gerber("%FSLAX46Y46*%\n%MOMM*%\nM02*\n");
  // The buffer is handed over without being opened, so opening it is left to the call.
  QBuffer stream(&gerber);
  const int id = browser->PostStencilFrame(TZivStencilFrame::Create(5001, QStringLiteral("New frame"), 40025, 35050, 120, -1, 2, false), stream);
  ASSERT_GT(id, 0);
  // The table is a copy from the last load and does not follow posts, so it is loaded again before
  // each look at the new state.
  lumeth.GetStencilFrames();
  ASSERT_TRUE(lumeth.FDMTStencilFrames.Locate([id](MemTable& t) { return t.FieldByName(QStringLiteral("ID")).AsInteger() == id; }));
  EXPECT_DOUBLE_EQ(lumeth.FDMTStencilFrames.FieldByName(QStringLiteral("SizeX")).AsFloat(), 400.25);  // hundredths in, mm out
  EXPECT_DOUBLE_EQ(lumeth.FDMTStencilFrames.FieldByName(QStringLiteral("SizeY")).AsFloat(), 350.5);
  EXPECT_EQ(lumeth.FDMTStencilFrames.FieldByName(QStringLiteral("DefReduction")).AsInteger(), -1);
  EXPECT_EQ(lumeth.GetStencilFrame(id)->data(), gerber);
  EXPECT_EQ(lumeth.GetStencilFrame(2), nullptr);  // a frame without a file

  // An update keeps owner and frame type.
  browser->UpdateStencilFrame(TZivStencilFrame::Create(0, QStringLiteral("Renamed"), 50000, 50000, 100, 5, 9, true), id);
  // The update asked for owner 0 and frame type 9. The reads below expect the old 5001 and 2, next
  // to the new name and the licensed mark.
  lumeth.GetStencilFrames();
  lumeth.FDMTStencilFrames.Locate([id](MemTable& t) { return t.FieldByName(QStringLiteral("ID")).AsInteger() == id; });
  EXPECT_EQ(lumeth.FDMTStencilFrames.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Renamed"));
  EXPECT_EQ(lumeth.FDMTStencilFrames.FieldByName(QStringLiteral("OwnerID")).AsInteger(), 5001);
  EXPECT_EQ(lumeth.FDMTStencilFrames.FieldByName(QStringLiteral("FrameTypeId")).AsInteger(), 2);
  EXPECT_TRUE(lumeth.FDMTStencilFrames.FieldByName(QStringLiteral("Licensed")).AsBoolean());
  EXPECT_TRUE(lumeth.FDMTStencilFrames.FieldByName(QStringLiteral("Active")).AsBoolean());
  // The manager's check box switches a frame off and on again.
  TZivStencilFrame inactive = TZivStencilFrame::Create(0, QStringLiteral("Renamed"), 50000, 50000, 100, 5, 9, true);
  // Create takes no argument for this flag and leaves it true, as the update before has shown, so
  // it is changed on the finished record.
  inactive.Active = false;
  browser->UpdateStencilFrame(inactive, id);
  lumeth.GetStencilFrames();
  lumeth.FDMTStencilFrames.Locate([id](MemTable& t) { return t.FieldByName(QStringLiteral("ID")).AsInteger() == id; });
  EXPECT_FALSE(lumeth.FDMTStencilFrames.FieldByName(QStringLiteral("Active")).AsBoolean());

  QByteArray replaced("replaced");
  QBuffer replacedStream(&replaced);
  // This call replaces the file of an existing frame and leaves its record alone; the one of the
  // browser module above creates record and file together.
  EXPECT_TRUE(lumeth.PostStencilFrame(id, replacedStream));
  EXPECT_EQ(lumeth.GetStencilFrame(id)->data(), replaced);

  // Rights: the partner neither sees nor changes our frame; nobody but the office changes a standard one.
  const auto partner = loggedIn(QStringLiteral("partner"));
  TdmBrowserZIV partnerBrowser(*partner);
  EXPECT_EQ(error([&] { partnerBrowser.DeleteStencilFrame(id); }).section(u'\n', 0, 0),
            QStringLiteral("The stencil frame %1 belongs to another company").arg(id));
  EXPECT_EQ(error([&] { browser->DeleteStencilFrame(1); }),
            QStringLiteral("You may not change a stencil frame of another company\nError during call to browser/stencilframe/1"));
  // The demo company's new frame was accepted with owner 5001. Naming 5002 as the owner is
  // refused, so a frame cannot be created in another's name.
  EXPECT_THROW(browser->PostStencilFrame(TZivStencilFrame::Create(5002, QStringLiteral("x"), 1, 1, 1, 1, 1, false), stream), EBackendError);
  const auto office = loggedIn(QStringLiteral("office"));
  TdmLumethZIV officeLumeth(*office);
  officeLumeth.GetStencilFrames();
  // Nine standard frames, the demo company's two, the one added above and the partner's make 13.
  // The office sees the frames of both companies.
  EXPECT_EQ(officeLumeth.FDMTStencilFrames.RecordCount(), 13);
  officeLumeth.FDMTStencilFrames.Locate(
      [](MemTable& t) { return t.FieldByName(QStringLiteral("ID")).AsInteger() == 2003; });
  EXPECT_EQ(officeLumeth.FDMTStencilFrames.FieldByName(QStringLiteral("companyname")).AsString(), QStringLiteral("Partner Assembly Ltd"));

  browser->DeleteStencilFrame(id);
  // A deleted frame gives the same null answer as a frame without a file, so null alone does not
  // tell whether the frame exists.
  EXPECT_EQ(lumeth.GetStencilFrame(id), nullptr);
}

// Writing a frame record into a row keeps an existing row's owner and frame type.
TEST(StencilFrameRecord, WritesOwnerAndTypeOnlyIntoNewRows) {
  MemTable t;
  for (const char* f : {"ID", "OwnerId", "FrameTypeId", "DefThickness", "DefReduction"}) t.AddField(QLatin1String(f), FieldType::Integer);
  t.AddField(QStringLiteral("Name"), FieldType::String);
  t.AddField(QStringLiteral("SizeX"), FieldType::Float);
  t.AddField(QStringLiteral("SizeY"), FieldType::Float);
  t.AddField(QStringLiteral("Licensed"), FieldType::Boolean);
  const TZivStencilFrame record = TZivStencilFrame::Create(7, QStringLiteral("F"), 100, 200, 120, 10, 3, true);
  for (const int id : {0, 42}) {
    SCOPED_TRACE(id);
    t.Append();
    // The ID has to be in the row before WriteToRow, which decides by it. With 0 the row is new
    // and takes owner 7 and type 3 from the record; with 42 it exists and keeps its 1 and 1.
    t.SetFieldValue(QStringLiteral("ID"), id);
    t.SetFieldValue(QStringLiteral("OwnerId"), 1);
    t.SetFieldValue(QStringLiteral("FrameTypeId"), 1);
    record.WriteToRow(t);
    EXPECT_EQ(t.FieldByName(QStringLiteral("OwnerId")).AsInteger(), id == 0 ? 7 : 1);
    EXPECT_EQ(t.FieldByName(QStringLiteral("FrameTypeId")).AsInteger(), id == 0 ? 3 : 1);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("F"));
    // The record's size goes into the row unscaled: 200 becomes 200.0.
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("SizeY")).AsFloat(), 200.0);
    EXPECT_TRUE(t.FieldByName(QStringLiteral("Licensed")).AsBoolean());
  }
  TZivStencilFrame cleared = record;
  // Initialize puts the members back to zero, empty and false. It works on a copy, since the
  // record itself is const.
  cleared.Initialize();
  EXPECT_EQ(cleared.OwnerId, 0);
  EXPECT_TRUE(cleared.Name.isEmpty());
  EXPECT_FALSE(cleared.Licensed);
}
