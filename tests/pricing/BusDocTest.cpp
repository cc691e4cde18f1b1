/*
 * Checks the PDF documents of the pricing code, quotations and order confirmations, by producing
 * them and reading them back as a reader would. Input is built in memory: price records filled by
 * hand or from a stored quotation table, order pages of name=value lines, and products from the
 * fixtures. The document code reaches its surroundings through a fake service object, and each PDF
 * kept on disk is first checked with qpdf. Text, word positions, fonts, images and document
 * properties then come from command-line tools, so many expectations are positions in centimetres
 * or patterns over laid-out text. The helpers between the tests turn word lists into table cells,
 * columns and lines. The main function sets up Qt and a fixed number format before the tests run,
 * because the expected texts depend on both.
 */
#include "pricing/trnBusDoc.h"
#include "pricing/trnOrderConfDoc.h"
#include "pricing/trnQuoteDoc.h"

#include "PricingFixtures.h"
#include "TestPaths.h"
#include "drawings/PdfPeers.h"  // tests/drawings
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "PeerRequired.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>

using namespace pdfpeers;

namespace {

// The backend as the documents see it: one office record, a bare board behind an assembly.
class FakeServices : public TBusDocServices {
public:
  // Fills the one office record that OfficeByCompany hands out for whatever company is asked.
  // These values reappear in the OfficeBlock test, where postcode and city join the address line
  // and country id 47 is printed as Norway, so a change here must be made in that expected block
  // too.
  FakeServices() {
    for (const char* f : {"name", "address", "postcode", "city", "countryid", "phone", "email", "vat"})
      office.AddField(QString::fromLatin1(f), FieldType::String);
    office.Append();
    office.SetFieldValue(QStringLiteral("name"), QStringLiteral("Brenvik Sales"));
    office.SetFieldValue(QStringLiteral("address"), QStringLiteral("Harbour Road 1"));
    office.SetFieldValue(QStringLiteral("postcode"), QStringLiteral("0150"));
    office.SetFieldValue(QStringLiteral("city"), QStringLiteral("Oslo"));
    office.SetFieldValue(QStringLiteral("countryid"), QStringLiteral("47"));
    office.SetFieldValue(QStringLiteral("phone"), QStringLiteral("+47 1234"));
    office.SetFieldValue(QStringLiteral("email"), QStringLiteral("sales@example.com"));
    office.SetFieldValue(QStringLiteral("vat"), QStringLiteral("NO999"));
  }
  // Expected back as the Author property of the quotation PDF.
  QString UserName() override { return QStringLiteral("Ola Normann"); }
  bool AllowOffice() override { return allowOffice; }
  // Each lookup is logged in companies before the record is returned, so a test can check both
  // which company was asked for and how often. The fake keeps ownership of the record; a test that
  // edits office afterwards changes what the next lookup sees.
  MemTable* OfficeByCompany(int32_t id) override {
    companies << id;
    return &office;
  }
  // B100 is the one product number that resolves. An assembly based on another number gets 0,
  // which makes it an assembly without a bare board; with B100 the board's own grid is drawn under
  // the assembly.
  int32_t ProductId(const QString& nr) override { return nr == QLatin1String("B100") ? 77 : 0; }
  // Ignores the id and builds a new board on each call, which the caller then owns. Nothing a
  // document does to one loaded board can reach the next.
  std::unique_ptr<TtrnProduct> LoadProduct(int32_t) override { return fixtures::board(); }
  // A null image stands for a product without a picture. PictureServices overrides this to test
  // the other layout.
  QImage ProductPicture(TtrnProduct&) override { return QImage(); }
  MemTable office;
  QList<int32_t> companies;
  // Starts as false, the customer's view, in which the quotation prints its note on additional
  // charges. The terms test switches it per case.
  bool allowOffice = false;
};

// Builds a valid price cell whose total includes the one-time part: start goes to RStart and the
// rest to RBase. For example quote(10, 5, 1500, 200) stores 200 and 1300, so the cell reads 1,500
// as a whole and 1,300 once the one-time part is taken out. Clear comes first so that the fields
// not set here, such as RFirst, begin from a known state.
TtrnPriceQuote quote(int32_t qty, int32_t days, double total, double start = 0) {
  TtrnPriceQuote q;
  q.Clear();
  q.Valid = true;
  q.Qty = qty;
  q.Days = days;
  q.RStart = Amount::fromValue(start);
  q.RBase = Amount::fromValue(total - start);
  return q;
}

// GoogleTest creates a new fixture object for each test, so the temporary directory, the office
// record and the log of company lookups all start fresh. That is why tests can compare
// services.companies with an exact list.
class BusDoc : public testing::Test {
protected:
  // The assertions read the PDFs through these external programs, so their presence is checked
  // before anything else. The directory must be valid before it becomes the application's root
  // path; a fatal failure here keeps the test body from running.
  void SetUp() override {
    if (!haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdftoppm", "qpdf");
    ASSERT_TRUE(dir.isValid());
    setAppPathsRootForTesting(dir.path());
    // Freezes the clock at 14 December 2026, 10:00 UTC, so that code asking for the time gets the
    // same answer on each run.
    setClockForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC); });
  }
  // Both overrides live outside the fixture object and would otherwise carry over into the next
  // test. The root path in particular must not keep pointing into dir, which is deleted when the
  // fixture is destroyed. GoogleTest calls this even after a fatal failure in SetUp.
  void TearDown() override {
    setClockForTesting({});
    setAppPathsRootForTesting(QString());
  }
  // The German run of the same test writes files of its own, so the two may run side by side.
  static QString local(const QString& name) {
    // The language is the part of LC_ALL before the dot. With de_DE.UTF-8 the file quote-table.pdf
    // becomes de_DE-quote-table.pdf; with en_US.UTF-8, C.UTF-8 or no LC_ALL the name stays as it
    // is.
    const QString lang = qEnvironmentVariable("LC_ALL").section(QLatin1Char('.'), 0, 0);
    return lang.isEmpty() || lang.startsWith(QLatin1String("en")) || lang == QLatin1String("C") ? name : lang + QLatin1Char('-') + name;
  }
  // Saves the PDF, lets qpdf check its structure and returns the path for the reading helpers. The
  // file goes to the test output directory, not to dir, so it is not removed with the fixture.
  // Some loops pass the same name for each case; they have to read the file back before the next
  // case is saved.
  QString keep(const QByteArray& pdf, const QString& name) {
    const QString path = save(pdf, testOutputDir() + QLatin1Char('/') + local(name));
    expectQpdfClean(path);
    return path;
  }
  // Renders a page image next to the PDF at a low 60 dpi. With -singlefile pdftoppm writes the
  // first page without a page number in the name, and it adds the .png ending itself, which is why
  // callers pass names without one. Nothing is asserted on the image.
  static void picture(const QString& pdf, const QString& name) {
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, testOutputDir() + QLatin1Char('/') + local(name)});
  }
  QTemporaryDir dir;
  FakeServices services;
};

TEST(BusDocText, ShortTextAndOffices) {
  // Both sides of the limit: 45 characters pass unchanged, while 46 are cut to the first 45 with
  // three dots added. A shortened text is therefore 48 characters long, longer than the limit
  // itself.
  EXPECT_EQ(TBusDocWriter::ShortText(QString(45, QLatin1Char('a'))), QString(45, QLatin1Char('a')));
  EXPECT_EQ(TBusDocWriter::ShortText(QString(46, QLatin1Char('a'))), QString(45, QLatin1Char('a')) + QStringLiteral("..."));
  // The office numbers with a company behind them. Office 1 giving 304 is the pair that later
  // tests rely on when they check which company record a quotation fetched.
  const std::pair<int, int> offices[] = {{1, 304}, {3, 306}, {7, 4206}, {8, 6478}};
  for (auto [office, company] : offices) EXPECT_EQ(OfficeCompanyId(office), company);
  // The exception is caught by hand because its message is checked as well. FAIL is reached when
  // no exception was thrown, so an id that is quietly accepted fails the test too.
  try {
    OfficeCompanyId(5);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unrecognized sales office ID: 5"));
  }
  // A null image means that the logo could not be loaded. These are the same four names that
  // firstLogo compares against, so a logo missing here would also upset the logo tests further
  // down.
  for (const char* logo : {"DARIR", "Brenvik", "Tarnis", "RFQ"}) EXPECT_FALSE(OfficeLogo(QString::fromLatin1(logo)).isNull());
}

TEST(QuoteRecTest, CountsCaptionsAndStartSigns) {
  // Prices is indexed by quantity and then lead time, both from zero, while the methods count both
  // from 1. Three of the four cells of a two by two table are filled: 10 and 20 pieces at 5 days,
  // and 10 pieces at -11. The counts are therefore 2 and 2, but ValidCnt is 3.
  TQuoteRec q;
  q.Prices[0][0] = quote(10, 5, 1500, 200);
  q.Prices[1][0] = quote(20, 5, 2500, 300);
  q.Prices[0][1] = quote(10, -11, 1200, 200);
  EXPECT_EQ(q.DayCnt(), 2);
  EXPECT_EQ(q.QtyCnt(), 2);
  EXPECT_EQ(q.Day(2), -11);
  // Asking for a column or row that has no price is allowed, and the two answers differ: 0 for a
  // lead time, -1 for a quantity. RetailTxt with row 9 lies outside the table and throws instead.
  EXPECT_EQ(q.Day(7), 0);
  EXPECT_EQ(q.Qty(2), 20);
  EXPECT_EQ(q.Qty(3), -1);
  EXPECT_EQ(q.ValidCnt(), 3);
  EXPECT_THROW(q.RetailTxt(9, 1), ERangeError);
  EXPECT_EQ(q.RetailTxt(1, 1), QStringLiteral("1,500"));
  // From here the one-time amounts are taken out of the prices: 1500 less 200 and 2500 less 300.
  // Since the two amounts differ, each price carries a raised number that points to its own amount
  // in StartTxt.
  q.ExtractStart = true;
  EXPECT_EQ(q.RetailTxt(1, 1), QStringLiteral("¹1,300"));
  EXPECT_EQ(q.RetailTxt(2, 1), QStringLiteral("²2,200"));
  EXPECT_TRUE(q.StartTxt().endsWith(QStringLiteral("¹)200, ²)300")));
  // This changes the one-time part alone, so RBase stays 2200 and the printed price does too. All
  // three cells now share the amount 200, and the numbered marks give way to one common asterisk.
  q.Prices[1][0].RStart = Amount::fromValue(200);
  EXPECT_EQ(q.RetailTxt(2, 1), QStringLiteral("*2,200"));
  EXPECT_TRUE(q.StartTxt().startsWith(QStringLiteral("*Prices are for manufacture")));
  // With a single valid price the one-time part is still taken out, giving 1,300, but neither a
  // mark nor an explaining text is produced.
  TQuoteRec single;
  single.ExtractStart = true;
  single.Prices[0][0] = quote(10, 5, 1500, 200);
  EXPECT_TRUE(single.StartTxt().isEmpty());
  EXPECT_EQ(single.RetailTxt(1, 1), QStringLiteral("1,300"));
}

// Builds a one-row table like the one a stored quotation is read from. The details travel in two
// text fields: NVPs holds name=value lines, Prices one line per price cell. Contact is left
// without a value, and two empty arguments give a quotation whose details are gone.
MemTable storedQuotation(const QString& nvps, const QString& prices) {
  MemTable t;
  for (const char* f : {"LicID", "CurrID"}) t.AddField(QString::fromLatin1(f), FieldType::Integer);
  for (const char* f : {"Contact", "Owner", "QuoteNumber", "Office", "NVPs", "Prices"})
    t.AddField(QString::fromLatin1(f), FieldType::String);
  t.Append();
  t.SetFieldValue(QStringLiteral("LicID"), 0);
  t.SetFieldValue(QStringLiteral("CurrID"), 1);
  t.SetFieldValue(QStringLiteral("Owner"), QStringLiteral("Acme"));
  // Stored as plain digits; the record shows it in groups of 6, 4 and 7, as 141123-2320-1234567.
  t.SetFieldValue(QStringLiteral("QuoteNumber"), QStringLiteral("14112323201234567"));
  t.SetFieldValue(QStringLiteral("Office"), QStringLiteral("Oslo"));
  t.SetFieldValue(QStringLiteral("NVPs"), nvps);
  t.SetFieldValue(QStringLiteral("Prices"), prices);
  return t;
}

TEST(QuoteRecTest, StoredQuotation) {
  auto prod = fixtures::board();
  // The key of a price line is the lead time's position followed by the quantity's, both from 1.
  // The value is list number, price without the one-time part, and one-time part. So
  // 11=31|1500|200 fills Prices[0][0] with 10 pieces in 5 days, and 22 fills Prices[1][1]. The
  // price 2600,5 has a decimal comma, which is accepted here; with the 200 kept from the cell
  // before, its total is 2800.5.
  MemTable t = storedQuotation(QStringLiteral("Currency=NOK\r\nOfficeID=1\r\nRate=x\r\nQtys=10,20\r\nDays=5,10\r\n"),
                               QStringLiteral("11=31|1500|200\r\n22=31|2600,5\r\n"));
  TQuoteRec q;
  q.Create(t, prod.get());
  EXPECT_EQ(q.QuoteNr, QStringLiteral("141123-2320-1234567"));
  EXPECT_EQ(q.User, QStringLiteral("Acme"));
  EXPECT_EQ(q.Seller, QStringLiteral("Brenvik Oslo"));
  EXPECT_FLOAT_EQ(q.Rate, 1.0f);  // "x" is no rate: kept at 1.0
  const TtrnPriceQuote& c = q.Prices[0][0];
  EXPECT_EQ(c.ListNo, 31);
  EXPECT_EQ(c.Qty, 10);
  EXPECT_EQ(c.Days, 5);
  // The stored 1500 is the price without the one-time 200.
  EXPECT_EQ(c.RetailTotal(), Amount::fromValue(1700));
  EXPECT_EQ(c.RStart, Amount::fromValue(200));
  // The missing one-time part keeps the previous cell's.
  EXPECT_EQ(q.Prices[1][1].RetailTotal(), Amount::fromValue(2800.5));
  EXPECT_EQ(q.Prices[1][1].RStart, Amount::fromValue(200));
  // No price line has the key 12, so lead time 1 for quantity 2 stays without a price although
  // both Qtys and Days name it.
  EXPECT_FALSE(q.Prices[1][0].Valid);

  // The server's rows name the user's login and the company: the company is the customer.
  MemTable named = storedQuotation(QString(), QString());
  for (const char* f : {"UserName", "Company"}) named.AddField(QString::fromLatin1(f), FieldType::String);
  named.SetFieldValue(QStringLiteral("UserName"), QStringLiteral("demo"));
  named.SetFieldValue(QStringLiteral("Company"), QStringLiteral("Demo Electronics AS"));
  TQuoteRec forCompany;
  forCompany.Create(named, prod.get());
  EXPECT_EQ(forCompany.User, QStringLiteral("Demo Electronics AS"));

  // Empty detail fields are no error for Create. The record gets a text saying so in place of the
  // exchange rate and has no valid price, which the printing test for this case builds on.
  TQuoteRec gone;
  MemTable empty = storedQuotation(QString(), QString());
  gone.Create(empty, prod.get());
  EXPECT_EQ(gone.ExchRateText, QStringLiteral("Quotation details no longer available"));
  EXPECT_EQ(gone.ValidCnt(), 0);
}

// A stored quotation's options come back as the comment lines, in their order.
TEST(QuoteRecTest, StoredOptionsBecomeCommentLines) {
  // clang-format off
  const struct { const char* options; const char* comment; } kCases[] = {
      {"", "UL certified fabricator\r\n"},
      {"NOUL,NOMASKS,NOXO,IPC3", "Prototype: No legend or soldermasks\r\nNo bad boards in panel\r\nIPC class 3 production\r\n"},
      {"IPC2P", "UL certified fabricator\r\nClass 2+ production\r\n"},
      {"NOUL,IPC1", ""},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    auto prod = fixtures::board();
    // The line on UL certification is the default and appears even with no options at all; NOUL
    // removes it. In the second case NOUL prints nothing itself, and the other three codes give
    // one line each in the order stored. IPC1 adds no line, so NOUL with IPC1 leaves the comment
    // empty.
    MemTable t = storedQuotation(
        QStringLiteral("Currency=NOK\r\nRate=8.4\r\nOptions=%1\r\n").arg(QLatin1String(c.options)),
        QString());
    TQuoteRec q;
    q.Create(t, prod.get());
    EXPECT_EQ(q.Comment, QString::fromLatin1(c.comment));
  }
}

// The quote screen's grid has the lead times first; the record has the quantities first. The
// first cell gives the currency and the rate of the note the quotation prints.
TEST_F(BusDoc, QuotationFromTheEvaluatedGrid) {
  const int32_t qtys[] = {10, 20, 50};
  const int32_t days[] = {5, 10};
  TtrnPriceQuoteArray a;
  for (int32_t i = 1; i <= 2; ++i)
    for (int32_t j = 1; j <= 3; ++j) {
      // Each total is ten times the quantity plus the days, so it names its own cell: 20 pieces in
      // 10 days cost 210. A swap of rows and columns would show in the numbers at once.
      TtrnPriceQuote c = quote(qtys[j - 1], days[i - 1], 10.0 * qtys[j - 1] + days[i - 1]);
      // The first cell alone gets currency 1 and rate 10.6. All others hold different values, so
      // taking the currency or the rate from a later cell would fail the checks below.
      c.CurrID = j == 1 && i == 1 ? 1 : 4;
      c.RRate = j == 1 && i == 1 ? 10.6f : 2.0f;
      // SetQuote counts from 1 and takes the lead time before the quantity, the opposite order of
      // the Prices array checked further down.
      a.SetQuote(i, j, c);
    }
  auto prod = fixtures::board();
  TQuoteRec q;
  q.Create(a);
  EXPECT_EQ(q.CyName, QStringLiteral("NOK"));
  EXPECT_FLOAT_EQ(q.Rate, 10.6f);
  EXPECT_EQ(q.ExchRateText, QStringLiteral("Based on a USD rate of 10.60"));
  for (int32_t j = 1; j <= 3; ++j)
    for (int32_t i = 1; i <= 2; ++i) {
      EXPECT_EQ(q.Prices[j - 1][i - 1].Qty, qtys[j - 1]);
      EXPECT_EQ(q.Prices[j - 1][i - 1].Days, days[i - 1]);
    }
  EXPECT_EQ(q.QtyCnt(), 3);
  EXPECT_EQ(q.DayCnt(), 2);

  // Printed: a row per quantity, a column per lead time; four decimals of the rate are kept.
  q.Prod = prod.get();
  // Create from a grid is given no product and no office, so the test supplies both before
  // printing. An office of -1 marks a quotation made from a request instead of one from a sales
  // office.
  q.Office = -1;
  // The grid's own array counts from zero, so this is the cell SetQuote calls (1, 1). The rate is
  // shown with two to four decimals: 10.6 gave 10.60 above, and 9.12345 must give 9.1235.
  a.fQuotes[0][0].RRate = 9.12345f;
  q.Create(a);
  EXPECT_EQ(q.ExchRateText, QStringLiteral("Based on a USD rate of 9.1235"));
  const QString text =
      layoutText(keep(CreateQuotePdf(q, services), QStringLiteral("quote-from-grid.pdf")));
  // Each pattern is a whole printed row: the quantity, then the totals for 5 and 10 days. The
  // blank before the quantity keeps 10 from matching the end of a longer number, and the line
  // break proves that no further column follows.
  for (const char* row :
       {"\\s10\\s+105\\s+110\\n", "\\s20\\s+205\\s+210\\n", "\\s50\\s+505\\s+510\\n"})
    EXPECT_TRUE(text.contains(QRegularExpression(QString::fromLatin1(row)))) << row << "\n"
                                                                             << qPrintable(text);
  EXPECT_TRUE(text.contains(QLatin1String("Based on a USD rate of 9.1235")));
}

TEST_F(BusDoc, QuotationTableForBoardsAndPanels) {
  // A panel holds 4 boards, and the quantities in the record count panels. The table shows boards
  // first with panels in brackets, so 10 panels print as 40 (10) and 25 as 100 (25).
  auto prod = fixtures::panel();
  prod->SetProdNr(QStringLiteral("P4711"));
  TQuoteRec q;
  q.Prod = prod.get();
  q.Office = 1;
  q.QuoteNr = QStringLiteral("Quote no.: 141123-2320");
  q.CyName = QStringLiteral("NOK");
  q.User = QStringLiteral("Acme AS\r\nBox 1");
  q.Prices[0][0] = quote(10, 5, 1500);
  q.Prices[0][1] = quote(10, 10, 1200);
  q.Prices[1][0] = quote(25, 5, 3000);
  q.Prices[1][1] = quote(25, 10, 2500);
  const QString path = keep(CreateQuotePdf(q, services), QStringLiteral("quote-table.pdf"));
  picture(path, QStringLiteral("quote-table"));
  const QString text = layoutText(path);
  EXPECT_TRUE(text.contains(QLatin1String("QUOTATION")));
  EXPECT_TRUE(text.contains(QLatin1String("Lead time (work days)")));
  EXPECT_TRUE(text.contains(QLatin1String("Incoterms 2020")));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("40 \\(10\\)\\s+1,500\\s+1,200"))));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("100 \\(25\\)\\s+3,000\\s+2,500"))));
  EXPECT_TRUE(text.contains(QLatin1String("Brenvik Sales")));
  // Office 1 belongs to company 304. The exact list also proves that one document fetches the
  // office record once, not once for each place that prints it.
  EXPECT_EQ(services.companies, QList<int32_t>{304});
  const auto all = words(path);
  // Prices right-aligned in their columns: q0 = 5.6 cm, column 1 ends at 7.9 cm.
  const auto price = find(all, QStringLiteral("1,500"));
  ASSERT_EQ(price.size(), 1);
  // Right alignment shows in the right edge of the word, so xMax is compared and not xMin. The
  // tolerance is 2.5 points, less than a millimetre.
  EXPECT_NEAR(price.first().xMax, 7.9 * kPdfPointsPerCm, 2.5);
  const auto title = find(all, QStringLiteral("QUOTATION"));
  ASSERT_EQ(title.size(), 1);
  // The middle of the word must fall on 10.5 cm, the middle of a page 21 cm wide.
  EXPECT_NEAR((title.first().xMin + title.first().xMax) / 2, 10.5 * kPdfPointsPerCm, 2);
  const QString info = run(QStringLiteral("pdfinfo"), {path});
  // The title is the word Quotation followed by the number text as given. This record's number
  // carries its own label, so the label appears in the title as well.
  EXPECT_EQ(infoValue(info, QStringLiteral("Title")), QStringLiteral("Quotation Quote no.: 141123-2320"));
  EXPECT_EQ(infoValue(info, QStringLiteral("Author")), QStringLiteral("Ola Normann"));
}

// The terms under the quotation's prices and the notes beside them, per product and reader.
TEST_F(BusDoc, QuotationTermsAndNotes) {
  // clang-format off
  const struct { const char* name; int32_t type; bool noShip, noCustoms, office; const char* terms; const char* shipping;
                 bool chargesNote, handlingNote; } kCases[] = {
      {"Delivered",     1, false, false, false, "DDP", "include", true,  false},
      {"NoCustoms",     1, false, true,  false, "DAP", "include", true,  false},
      {"ExWorks",       1, true,  true,  false, "EXW", "EXCLUDE", true,  false},
      {"OfficeReader",  1, false, false, true,  "DDP", "include", false, false},
      {"Type25",       25, false, false, false, "DDP", "include", true,  true},
      {"Type30",       30, false, false, false, "DDP", "include", true,  true},
      {"Type35",       35, false, false, false, "DDP", "include", true,  true},
      {"Type26",       26, false, false, false, "DDP", "include", true,  false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto prod = fixtures::board();
    // Three product settings and the reader steer the printed terms. Customs left out turns DDP
    // into DAP; shipping left out as well gives EXW and the word EXCLUDE. Types 25, 30 and 35 add
    // the handling note while 26, which lies between them, does not. An office reader gets neither
    // note.
    prod->SetProdTypeID(c.type);
    prod->SetNoShipCost(c.noShip);
    prod->SetNoCustoms(c.noCustoms);
    // The service object is shared by all cases of this test, so the flag has to be set in each
    // round; otherwise the case after OfficeReader would inherit its value.
    services.allowOffice = c.office;
    TQuoteRec q;
    q.Prod = prod.get();
    q.Office = 1;
    q.CyName = QStringLiteral("NOK");
    q.Prices[0][0] = quote(10, 5, 1500);
    // Collapsing white space joins sentences that the page wraps over several lines, so each can
    // be searched for in one piece.
    const QString text = layoutText(keep(CreateQuotePdf(q, services), QStringLiteral("quote-terms-%1.pdf").arg(QLatin1String(c.name))))
                             .simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Delivery conditions: %1 (at place) Incoterms 2020.").arg(QLatin1String(c.terms))))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Prices %1 shipping costs.").arg(QLatin1String(c.shipping))));
    EXPECT_EQ(text.contains(QLatin1String("Note: Additional charges may apply")), c.chargesNote);
    EXPECT_EQ(text.contains(QLatin1String("Note: A shipping/handling charge may apply")), c.handlingNote);
  }
  services.allowOffice = false;
}

TEST_F(BusDoc, SinglePriceAndShipDateCaption) {
  auto prod = fixtures::board();
  TQuoteRec q;
  q.Prod = prod.get();
  q.Office = 7;
  // One valid price selects a different layout from the table: a block with unit price, tooling
  // charge and lead time. The tooling line stands for the one-time 200. The heading with work days
  // belongs to the table and must not appear.
  q.Prices[0][0] = quote(10, 5, 1500, 200);
  const QString path = keep(CreateQuotePdf(q, services), QStringLiteral("quote-single.pdf"));
  picture(path, QStringLiteral("quote-single"));
  const QString text = layoutText(path);
  EXPECT_TRUE(text.contains(QLatin1String("Unit price")));
  EXPECT_TRUE(text.contains(QLatin1String("Tooling charge")));
  EXPECT_TRUE(text.contains(QLatin1String("Lead time")));
  EXPECT_FALSE(text.contains(QLatin1String("(work days)")));
  EXPECT_TRUE(text.contains(QLatin1String("Board size (mm)")));

  // Three valid cells bring the table back. Their lead times are day numbers, so the heading
  // changes to an expected ship date, and 46005 stands five days after 46000, giving 12-14 beside
  // 12-09.
  TQuoteRec dates;
  dates.Prod = prod.get();
  dates.Office = -1;
  dates.Shipper = QStringLiteral("Nordic Boards");
  dates.Prices[0][0] = quote(10, 46000, 1500);
  dates.Prices[1][0] = quote(20, 46000, 2500);
  dates.Prices[0][1] = quote(10, 46005, 1400);
  const QString rfq = keep(CreateQuotePdf(dates, services), QStringLiteral("quote-rfq.pdf"));
  picture(rfq, QStringLiteral("quote-rfq"));
  EXPECT_TRUE(layoutText(rfq).contains(QLatin1String("Ship date (expected)")));
  // Columns given as day numbers head with their dates (46000 is 9 December 2025).
  EXPECT_TRUE(layoutText(rfq).contains(QRegularExpression(QStringLiteral("12-09\\s+12-14"))));
  EXPECT_TRUE(layoutText(rfq).contains(QLatin1String("This quotation prepared by")));
}

// A stored quotation whose details are gone prints that it has no prices, and no price block.
TEST_F(BusDoc, AQuotationWithoutValidPricesSaysSo) {
  auto prod = fixtures::board();
  MemTable empty = storedQuotation(QString(), QString());
  TQuoteRec q;
  q.Create(empty, prod.get());
  // The stored details name no office, so one is set by hand; printing needs an office it can
  // resolve.
  q.Office = 1;
  ASSERT_EQ(q.ValidCnt(), 0);
  const QString path = keep(CreateQuotePdf(q, services), QStringLiteral("quote-no-prices.pdf"));
  const QString text = layoutText(path);
  EXPECT_TRUE(text.contains(QLatin1String("No prices in quotation"))) << qPrintable(text);
  EXPECT_FALSE(text.contains(QLatin1String("Unit price")));
  EXPECT_FALSE(text.contains(QLatin1String("(work days)")));
  EXPECT_FALSE(text.contains(QLatin1String("Ship date")));
  // The search takes the word No, which opens the sentence. Text centred on the page has to start
  // left of the middle at 10.5 cm, and the lower bound of 8 cm rules out a sentence set at the
  // left margin.
  const QList<Word> no = find(words(path), QStringLiteral("No"));
  ASSERT_FALSE(no.isEmpty());
  // Centred across the page below the customer block (5.0 cm down).
  EXPECT_GT(no.first().yMin, 5.0 * kPdfPointsPerCm);
  EXPECT_GT(no.first().xMin, 8.0 * kPdfPointsPerCm);
  EXPECT_LT(no.first().xMin, 10.5 * kPdfPointsPerCm);
}

// Which of the known logos the page's first image is, told apart by its pixels (pdfimages).
QString firstLogo(const QString& pdf) {
  // The extracted images live in this directory until the function returns. The one that matters
  // is loaded into memory below, so nothing needs the files afterwards.
  QTemporaryDir out;
  // Both -f and -l are 1, so images are taken from the first page alone. pdfimages numbers its
  // output from zero, hence the name img-000.png for the first one.
  run(QStringLiteral("pdfimages"), {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                                    QStringLiteral("-l"), QStringLiteral("1"), pdf, out.filePath(QStringLiteral("img"))});
  const QImage shown = QImage(out.filePath(QStringLiteral("img-000.png"))).convertToFormat(QImage::Format_RGB32);
  // With no image on the page a readable marker is returned, which then appears in the failure
  // message of the comparing test.
  if (shown.isNull()) return QStringLiteral("<no image>");
  QString best;
  double bestDiff = 0;
  for (const char* name : {"DARIR", "Brenvik", "Tarnis", "RFQ"}) {
    // Each known logo is stretched to the size of the extracted image, since both must have the
    // same pixels for the loops below. Converting both to RGB32 gives them the same pixel layout
    // and leaves transparency out of the comparison.
    const QImage logo = OfficeLogo(QString::fromLatin1(name)).scaled(shown.size()).convertToFormat(QImage::Format_RGB32);
    double diff = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb a = shown.pixel(x, y), b = logo.pixel(x, y);
        // The distance is the sum of the differences in red, green and blue over all pixels. There
        // is no threshold: the nearest of the four logos is the answer, which allows for small
        // changes from scaling and from storing the image in the PDF.
        diff += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
      }
    // An empty best lets the first logo in whatever its distance, because bestDiff has no
    // meaningful value until then.
    if (best.isEmpty() || diff < bestDiff) {
      best = QString::fromLatin1(name);
      bestDiff = diff;
    }
  }
  return best;
}

// The quotation carries the DARIR logo for office 7 only, the trading firm's for every other.
TEST_F(BusDoc, QuotationLogoPerOffice) {
  // The fixture's SetUp does not ask for pdfimages, so each test that calls firstLogo checks for
  // it here.
  if (!peerPresent(QStringLiteral("pdfimages"))) QEL_PEER_MISSING("pdfimages");
  const std::pair<int32_t, const char*> kCases[] = {{1, "Brenvik"}, {3, "Brenvik"}, {7, "DARIR"}, {8, "Brenvik"}};
  auto prod = fixtures::board();
  for (auto [office, logo] : kCases) {
    SCOPED_TRACE(office);
    TQuoteRec q;
    q.Prod = prod.get();
    q.Office = office;
    q.Prices[0][0] = quote(10, 5, 1500);
    EXPECT_EQ(firstLogo(keep(CreateQuotePdf(q, services), QStringLiteral("quote-logo-%1.pdf").arg(office))),
              QLatin1String(logo));
  }
}

// The lead-time heads of the price table name the fastest and the lowest-price columns; a first
// run is a line of its own under the single price; a quotation from a request (no office) names
// sender, receiver, both dates and who prepared it.
TEST_F(BusDoc, QuotationHeadsFirstRunAndRequestRows) {
  if (!peerPresent(QStringLiteral("pdfimages"))) QEL_PEER_MISSING("pdfimages");
  auto prod = fixtures::board();
  TQuoteRec table;
  table.Prod = prod.get();
  table.Office = 1;
  // Negative lead times are codes and not days: -12 is headed Fastest and -11 Lowest price, while
  // a positive number such as 5 is printed as it is. The pattern also fixes the order of the three
  // columns.
  table.Prices[0][0] = quote(10, -12, 1500);
  table.Prices[0][1] = quote(10, -11, 1200);
  table.Prices[0][2] = quote(10, 5, 1300);
  EXPECT_TRUE(layoutText(keep(CreateQuotePdf(table, services), QStringLiteral("quote-heads.pdf")))
                  .contains(QRegularExpression(QStringLiteral("Fastest\\s+Lowest price\\s+5\\s"))));

  TQuoteRec single;
  single.Prod = prod.get();
  single.Office = 1;
  single.Prices[0][0] = quote(10, 5, 1500, 200);
  // quote leaves the first-run amount unset, so it is assigned afterwards. The single price then
  // has a charge line of its own for it.
  single.Prices[0][0].RFirst = Amount::fromValue(50);
  EXPECT_TRUE(layoutText(keep(CreateQuotePdf(single, services), QStringLiteral("quote-first-run.pdf")))
                  .contains(QRegularExpression(QStringLiteral("First run charge\\s+\\d+\\s"))));

  TQuoteRec rfq;
  rfq.Prod = prod.get();
  rfq.Office = -1;
  rfq.Shipper = QStringLiteral("Nordic Boards");
  rfq.Seller = QStringLiteral("Kari Sales");
  rfq.User = QStringLiteral("Acme AS");
  // A quotation without an office uses two fields for dates: QuoteNr is printed after Date and
  // CustomerRef after RFQ date. Seller and User become sender and receiver.
  rfq.QuoteNr = QStringLiteral("2026-12-14");
  rfq.CustomerRef = QStringLiteral("2026-12-01");
  rfq.Prices[0][0] = quote(10, 5, 1500);
  const QString text = layoutText(keep(CreateQuotePdf(rfq, services), QStringLiteral("quote-rfq-rows.pdf")));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("From: Kari Sales\\s+To: Acme AS\\n")))) << qPrintable(text);
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Date: 2026-12-14\\s+RFQ date: 2026-12-01\\n"))));
  EXPECT_TRUE(text.contains(QLatin1String("This quotation prepared by")));
  // The same record is printed a second time under the same file name, now for its image. Without
  // an office the logo is the Tarnis one, unlike the two that the numbered offices use.
  EXPECT_EQ(firstLogo(keep(CreateQuotePdf(rfq, services), QStringLiteral("quote-rfq-rows.pdf"))), QStringLiteral("Tarnis"));
}

// The single price's left column: the quantities and the prices per piece, per board and per panel
// for a panel of 4 boards, per unit otherwise.
TEST_F(BusDoc, SinglePricePerBoardAndPerPanel) {
  // clang-format off
  const struct { const char* name; bool panel; const char* first; const char* second; } kCases[] = {
      {"Board", false, "Quantity\\s+10\\s+Unit price\\s+150\\.00\\s+Total board price\\s+1300\\s", ""},
      {"Panel", true, "Quantity boards\\s+40\\s+Price per board\\s+37\\.50\\s+Total board price\\s+1300\\s",
       "Quantity panels\\s+10\\s+Price per panel\\s+150\\.00\\s"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto prod = c.panel ? fixtures::panel() : fixtures::board();
    TQuoteRec q;
    q.Prod = prod.get();
    q.Office = 1;
    // The unit price covers the whole total, 1500 over 10 pieces being 150.00, while the total
    // board price leaves out the one-time 200 and reads 1300. On the panel the 10 pieces are 40
    // boards, so a board costs 37.50 and a panel 150.00.
    q.Prices[0][0] = quote(10, 5, 1500, 200);
    const QString text =
        layoutText(keep(CreateQuotePdf(q, services), QStringLiteral("quote-single-%1.pdf").arg(QLatin1String(c.name))));
    EXPECT_TRUE(text.contains(QRegularExpression(QString::fromLatin1(c.first)))) << text.toStdString();
    // An empty second pattern marks the plain board. For it the test checks the opposite, that no
    // wording about panels or prices per board has slipped in.
    if (*c.second) {
      EXPECT_TRUE(text.contains(QRegularExpression(QString::fromLatin1(c.second)))) << text.toStdString();
    } else {
      EXPECT_FALSE(text.contains(QLatin1String("panels")));
      EXPECT_FALSE(text.contains(QLatin1String("per board")));
    }
  }
}

// The single price's right column read from the PDF as its reader reads it: the product's price,
// the tooling and the first run add up to the printed total, also where every amount ends in a half
// ("101" and "51" were printed over "151").
TEST_F(BusDoc, SinglePriceColumnAddsUpAsPrinted) {
  auto prod = fixtures::board();
  // clang-format off
  const struct { const char* name; double total, start, firstRun; } kCases[] = {
      {"Halves",   151.0, 50.5, 0},
      {"FirstRun", 1000.5, 300.5, 120.5},
      {"NoTooling", 99.5, 0, 0},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TQuoteRec q;
    q.Prod = prod.get();
    q.Office = 1;
    q.Prices[0][0] = quote(10, 5, c.total, c.start);
    // The first-run amount is a part of the total and not an addition to it: the last check
    // compares the printed total with c.total alone, whatever the first run is.
    q.Prices[0][0].RFirst = Amount::fromValue(c.firstRun);
    const QString path = keep(CreateQuotePdf(q, services), QStringLiteral("quote-sum-%1.pdf").arg(QLatin1String(c.name)));
    // The right column (17.5 to 19.5 cm) of the block under the price heading, top to bottom.
    const QList<Word> all = words(path);
    const QList<Word> totals = find(all, QStringLiteral("Total"));
    ASSERT_FALSE(totals.isEmpty());
    // The word Total occurs in more than one place, and the list is not relied on to be in page
    // order. Positions grow downwards, so the smallest yMin is the topmost one, and it anchors the
    // block.
    double top = totals.first().yMin;
    for (const Word& w : totals) top = std::min(top, w.yMin);
    // Points per centimetre, 72 divided by 2.54.
    constexpr double cm = 28.3464567;
    QList<int> column;
    for (const Word& w : all) {
      bool whole = false;
      // toInt accepts whole numbers alone, so labels and amounts with decimals are passed over.
      // The position test then keeps the numbers at the far right that lie within 2.1 cm below the
      // topmost Total, with 2 points of slack above it.
      const int v = w.text.toInt(&whole);
      if (whole && w.xMin > 17.0 * cm && w.yMin >= top - 2 && w.yMin < top + 2.1 * cm) column << v;
    }
    // The product's price and the total are there in each case; tooling and first run add a line
    // when they are above zero. That gives 3 lines for Halves, 4 for FirstRun and 2 for NoTooling.
    // The assertion on the size also protects the calls to last below.
    const int lines = 2 + (c.start > 0 ? 1 : 0) + (c.firstRun > 0 ? 1 : 0);
    ASSERT_EQ(column.size(), lines) << layoutText(path).toStdString();
    int sum = 0;
    // Adds up every printed line except the last, which is the total. What counts is the rounded
    // figures as printed: each of them may be rounded, but together they must give the rounded
    // total exactly.
    for (int i = 0; i + 1 < column.size(); ++i) sum += column[i];
    EXPECT_EQ(sum, column.last()) << layoutText(path).toStdString();
    EXPECT_EQ(column.last(), int(Amount::fromValue(c.total).wholeUnits().toDouble()));
  }
}

TEST_F(BusDoc, UnknownOfficeGivesNoDocument) {
  TQuoteRec q;
  // Office 5 is the number OfficeCompanyId refused in the first test. The caller must get the
  // exception and not a PDF without an office block.
  q.Office = 5;
  EXPECT_THROW(CreateQuotePdf(q, services), Exception);
}

TEST_F(BusDoc, StoredRateOrPriceThatIsNoNumberRefusesTheQuotation) {
  auto prod = fixtures::board();
  // clang-format off
  // The second cell (lead time 2, quantity 1): its total, 0 when it has no price.
  const struct { const char* rate; const char* prices; const char* error; float value; double second; } kCases[] = {
      {"Rate=x\r\n", "11=31|1500|200\r\n", "'x' is not a valid floating point value", 1.0f, 0},
      {"Rate=1,5\r\n", "11=31|1500|200\r\n", "'1,5' is not a valid floating point value", 1.0f, 0},  // invariant format only
      {"Rate=10.6\r\n", "11=31|1500|200\r\n", "", 10.6f, 0},
      {"", "11=31|1500|200\r\n", "'' is not a valid floating point value", 1.0f, 0},  // never "a rate of 1.00"
      // A price part that is no number: the cell shows no price, never the cell before's.
      {"Rate=10.6\r\n", "11=31|1500|200\r\n21=31|n/a|200\r\n", "'n/a' is not a valid floating point value", 10.6f, 0},
      {"Rate=10.6\r\n", "11=31|1500|200\r\n21=31|1400|-\r\n", "'-' is not a valid floating point value", 10.6f, 0},
      {"Rate=10.6\r\n", "11=31|1500,5|200\r\n21=31|1400\r\n", "", 10.6f, 1600},  // a missing part is no error
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.rate) + c.prices);
    // There is one quantity and two lead times, so key 11 is Prices[0][0] and key 21 is
    // Prices[0][1], the second cell named in the table above. The rate line is put between the
    // others as the case gives it, or left out entirely.
    MemTable t = storedQuotation(QStringLiteral("Currency=NOK\r\nOfficeID=1\r\n") + QString::fromLatin1(c.rate) +
                                     QStringLiteral("Qtys=10\r\nDays=5,10\r\n"),
                                 QString::fromLatin1(c.prices));
    TQuoteRec q;
    q.Create(t, prod.get());  // the viewer still shows the stored quotation
    // After a bad or absent rate the field holds 1.0, which alone would look like a real rate. The
    // refusal when printing therefore has to rest on something other than this value.
    EXPECT_FLOAT_EQ(q.Rate, c.value);
    // In the last case the second cell stores 1400 and no one-time part, so it takes the 200 of
    // the cell before and totals 1600. A part that is present but unreadable gives total 0 and an
    // invalid cell instead.
    EXPECT_EQ(q.Prices[0][1].RetailTotal(), Amount::fromValue(c.second));
    EXPECT_EQ(q.Prices[0][1].Valid, c.second > 0);
    // An empty error text marks the cases that must print. Price parts may use a decimal comma, as
    // in 1500,5, whereas the rate 1,5 is refused.
    if (*c.error == 0) {
      EXPECT_TRUE(CreateQuotePdf(q, services).startsWith("%PDF-"));
      continue;
    }
    try {
      // Create has accepted the same data just before; the stored conversion error has to surface
      // here, with the offending text in its message.
      CreateQuotePdf(q, services);
      ADD_FAILURE() << "a quotation with a stored number that is no number";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.error));
    }
  }
}

TEST_F(BusDoc, BoardGridIsAlways25RowsAndProductSections) {
  // A writer needs BeginDoc and NewPage before a section is drawn. Each section method takes its
  // top in centimetres and returns where the next one may start, which is how the sections of a
  // page are stacked.
  TBusDocWriter w(services);
  w.BeginDoc();
  w.NewPage();
  auto b = fixtures::board();
  // 25 rows of 0.4 cm from a top of 2.0 cm end at 12.0. The two-layer board below has fewer values
  // to show but must end at the same height.
  EXPECT_DOUBLE_EQ(w.BoardSpecs(*b, false, 2.0), 12.0);
  b->SetLayers(2);
  EXPECT_DOUBLE_EQ(w.BoardSpecs(*b, false, 2.0), 12.0);
  auto assy = fixtures::assembly();
  // The number resolves to 0, so there is no bare board and the column takes its minimum: 3.0 plus
  // 9 cm. With B100 the service loads a board and its 10 cm grid decides, giving 13.0.
  assy->SetBasedOn(QStringLiteral("nothing"));
  EXPECT_DOUBLE_EQ(w.AssySpecs(*assy, 3.0), 12.0);  // no board: at least 9 cm
  assy->SetBasedOn(QStringLiteral("B100"));
  EXPECT_DOUBLE_EQ(w.AssySpecs(*assy, 3.0), 13.0);  // the bare board's grid
  EXPECT_TRUE(w.EndDoc().startsWith("%PDF-"));
}

// The right-hand column of the board grid: the value beside each label, as a reader of the page
// finds it (the words between 13.5 and 14.7 cm on the label's line).
// The words printed on the line of a grid label (its first two words), within the value cells
// between valueFrom and valueTo (cm); "<no label>" when the label is not in its column.
QString wordsBeside(const QList<Word>& all, const QString& first, const QString& second, double labelFrom,
                    double labelTo, double valueFrom, double valueTo) {
  for (const Word& l : all) {
    // The label's first word must lie wholly inside the label column. The same word elsewhere on
    // the page, such as in another column or inside a value, is skipped.
    if (l.text != first || l.xMin < labelFrom * kPdfPointsPerCm || l.xMax > labelTo * kPdfPointsPerCm) continue;
    // An empty second word means a label of one word, which then needs no confirmation. Otherwise
    // the second word must stand to the right on the same line, where the same line means tops
    // less than 2 points apart. This tells apart labels that begin alike, such as the rows
    // starting with Min.
    bool labelled = second.isEmpty();
    for (const Word& n : all) labelled = labelled || (n.text == second && std::abs(n.yMin - l.yMin) < 2 && n.xMin > l.xMax);
    if (!labelled) continue;
    QStringList v;
    // A word counts when it lies entirely within the value window, so text that runs over the edge
    // of its cell loses the words beyond it. Two values in neighbouring cells come back joined by
    // a blank, for example 120 None.
    for (const Word& w : all)
      if (std::abs(w.yMin - l.yMin) < 2 && w.xMin >= valueFrom * kPdfPointsPerCm && w.xMax <= valueTo * kPdfPointsPerCm)
        v << w.text;
    return v.join(QLatin1Char(' '));
  }
  // Reached when no label matched. A row that is missing thereby differs from a row that is there
  // with an empty value, which returns an empty string.
  return QStringLiteral("<no label>");
}
QString rightValue(const QList<Word>& all, const QString& first, const QString& second) {
  // The windows for the right-hand column, in centimetres. They end at 15.0, so text standing
  // further to the right is left out of the value.
  return wordsBeside(all, first, second, 10.5, 13.5, 13.4, 15.0);
}
QString leftValues(const QList<Word>& all, const QString& first, const QString& second) {
  // The value window is wide enough to span the cells of a row that has two values, such as top
  // and bottom or outer and inner. The expected strings therefore hold both, in their order on the
  // page.
  return wordsBeside(all, first, second, 0.9, 4.3, 4.0, 10.5);
}

// The office block is built from the office record on first use and kept for the document; the
// quotation prints it line by line at the foot of the page.
TEST_F(BusDoc, OfficeBlockLinesFromTheOfficeRecord) {
  const QString block = QStringLiteral(
      "Brenvik Sales\r\nHarbour Road 1, 0150 Oslo, Norway\r\nPhone: +47 1234       sales@example.com\r\nVAT/Org #: NO999");
  {
    TBusDocWriter w(services);
    EXPECT_EQ(w.OfficeBlock(1), block);
    // The record changes between the two calls and the office does too, yet the text must stay the
    // same. The block is kept once per writer, not per office, and the single entry in companies
    // confirms that no second lookup took place.
    services.office.SetFieldValue(QStringLiteral("vat"), QStringLiteral("SE111"));
    EXPECT_EQ(w.OfficeBlock(8), block);
    EXPECT_EQ(services.companies, QList<int32_t>{304});
    // Restores the record, because the quotation below uses a writer of its own that reads the
    // office again and must find the original number.
    services.office.SetFieldValue(QStringLiteral("vat"), QStringLiteral("NO999"));
  }
  auto prod = fixtures::board();
  TQuoteRec q;
  q.Prod = prod.get();
  q.Office = 1;
  q.Prices[0][0] = quote(10, 5, 1500);
  const QString path = keep(CreateQuotePdf(q, services), QStringLiteral("quote-office.pdf"));
  // The text layout pads lines with blanks, so the pattern allows them around each line break.
  // What it insists on is that the four lines follow each other with nothing in between.
  EXPECT_TRUE(layoutText(path).contains(QRegularExpression(QStringLiteral(
      "Brenvik Sales *\n *Harbour Road 1, 0150 Oslo, Norway *\n *Phone: \\+47 1234 +sales@example\\.com *\n"
      " *VAT/Org #: NO999"))))
      << qPrintable(layoutText(path));
  const QString info = run(QStringLiteral("pdfinfo"), {path});
  EXPECT_EQ(infoValue(info, QStringLiteral("Creator")), GetVersionInfoValue(QStringLiteral("InternalName")));
  // Two empty strings would satisfy the comparison above, so the value is also required to hold
  // something.
  EXPECT_FALSE(infoValue(info, QStringLiteral("Creator")).isEmpty());
}

// The identification rows: name and number always, article and description only when given, each
// text cut after 45 characters.
TEST_F(BusDoc, ProductIdentificationRows) {
  const struct {
    const char *name, *article, *description;
    const char *shownName, *shownArticle, *shownDescription;
  } kCases[] = {
      {"Harbour crane controller main board revision C2 spare", "Crane controller, 45 characters exactly long!",
       "Rigid board with gold fingers for the slot bus edge", "Harbour crane controller main board revision ...",
       "Crane controller, 45 characters exactly long!", "Rigid board with gold fingers for the slot bu..."},
      {"Crane I/O", "", "", "Crane I/O", "<no label>", "<no label>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto prod = fixtures::board();
    // The cut can fall anywhere. The 45th character of the long name is the blank after revision,
    // which is why a blank stands before the dots, while the description is cut inside bus and
    // ends in bu. The article has exactly 45 characters and must stay whole.
    prod->SetName(QString::fromLatin1(c.name));
    prod->SetProdNr(QStringLiteral("P4711"));
    prod->SetArticle(QString::fromLatin1(c.article));
    prod->SetDescription(QString::fromLatin1(c.description));
    TBusDocWriter w(services);
    w.BeginDoc();
    w.NewPage();
    w.ProductSection(*prod, 2.0);
    const QList<Word> all = words(keep(w.EndDoc(), QStringLiteral("product-identification.pdf")));
    EXPECT_EQ(leftValues(all, QStringLiteral("Product"), QStringLiteral("name")), QString::fromLatin1(c.shownName));
    // The values of these rows run on to the right margin, so the window reaches 20.1 cm in place
    // of the 15.0 used by rightValue.
    EXPECT_EQ(wordsBeside(all, QStringLiteral("Product"), QStringLiteral("number"), 10.5, 13.6, 13.4, 20.1),
              QStringLiteral("P4711"));
    // An empty article or description leaves out the row, label included, and does not print an
    // empty value.
    EXPECT_EQ(leftValues(all, QStringLiteral("Article"), QString()), QString::fromLatin1(c.shownArticle));
    EXPECT_EQ(wordsBeside(all, QStringLiteral("Description"), QString(), 10.5, 13.6, 13.4, 20.1),
              QString::fromLatin1(c.shownDescription));
  }
}

TEST_F(BusDoc, BoardGridRightColumnValues) {
  // clang-format off
  const struct { const char* name; bool panel; int32_t ipc, via, buried; bool noXOut, measure;
                 const char* cls; const char* viaText; const char* buriedText; const char* xout; const char* holeCu; } kCases[] = {
      {"Board",        false, 4, 0, 0, false, false, "2+", "No",     "No",  "<no label>", "<no label>"},
      {"PanelMeasured", true, 3, 3, 1, false, true,  "3",  "Type 3", "Yes", "Yes",        "Yes"},
      {"PanelNoXOut",   true, 2, 1, 2, true,  false, "2",  "Type 1", "Yes", "No",         "<no label>"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto b = c.panel ? fixtures::panel() : fixtures::board();
    // The stored codes are translated for print: class 4 reads 2+ while 2 and 3 read as
    // themselves, via filling 0 reads No and others Type with their number, and a buried-depths
    // value other than 0 reads Yes.
    b->SetIPCClass(c.ipc);
    b->SetViaFilling(c.via);
    b->SetBuriedDepths(c.buried);
    // The flag forbids what the printed row allows, so true must print as No. A single board has
    // no such row, since it is there for panels alone. The row for measured hole copper appears
    // when its flag is set and is otherwise left out.
    b->SetNoXOut(c.noXOut);
    b->SetMeasureHoleCu(c.measure);
    TBusDocWriter w(services);
    w.BeginDoc();
    w.NewPage();
    // The second argument says that the board is shown as part of an assembly. That suppresses the
    // stackup diagram at the right of the page, so its words cannot mix with the values read here.
    w.BoardSpecs(*b, true, 2.0);
    const QList<Word> all = words(keep(w.EndDoc(), QStringLiteral("board-grid-%1.pdf").arg(QLatin1String(c.name))));
    EXPECT_EQ(rightValue(all, QStringLiteral("Performance"), QStringLiteral("class")), QLatin1String(c.cls));
    EXPECT_EQ(rightValue(all, QStringLiteral("Via"), QStringLiteral("protection")), QLatin1String(c.viaText));
    EXPECT_EQ(rightValue(all, QStringLiteral("Buried"), QStringLiteral("vias")), QLatin1String(c.buriedText));
    EXPECT_EQ(rightValue(all, QStringLiteral("Allow"), QStringLiteral("X-out")), QLatin1String(c.xout));
    EXPECT_EQ(rightValue(all, QStringLiteral("Measure"), QStringLiteral("hole")), QLatin1String(c.holeCu));
    if (c.panel)
      EXPECT_EQ(rightValue(all, QStringLiteral("Boards/panel"), QString()), QStringLiteral("4"));
    else
      EXPECT_EQ(rightValue(all, QStringLiteral("Panelized"), QString()), QStringLiteral("No"));
  }
}

// The rest of the grid on a two-layer rigid board and a four-layer flex board whose flags are each
// other's opposites, so that a value taken from a neighbouring flag shows.
TEST_F(BusDoc, BoardGridRemainingRows) {
  const QString yes = QStringLiteral("Yes"), no = QStringLiteral("No");
  // clang-format off
  const struct { const char* name; int32_t type, layers; bool on; int32_t pt, np, bt, bb; float goldTop;
                 int32_t coverTop; const char* through; const char* blind; const char* gold; const char* cover;
                 const char* track; const char* inner; } kCases[] = {
      {"TwoLayerRigid", 1, 2, true,  120, 0, 0, 5, 0.00005f, 0, "120 None", "None 5", "No No",  "<no label>", "0.1",      "<no label>"},
      {"FourLayerFlex", 5, 4, false, 0,   8, 3, 0, 2.5f,     3, "None 8",   "3 None", "2.5 No", "Yes No",     "0.1 0.15", "Inner"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto b = fixtures::board();
    b->SetProdTypeID(c.type);
    b->SetLayers(c.layers);
    b->SetHolesPT(c.pt);
    b->SetHolesNP(c.np);
    b->SetHolesBT(c.bt);
    b->SetHolesBB(c.bb);
    // A tiny gold area of 0.00005 must print as No, as if there were none, while 2.5 is printed as
    // a number. The bottom side is not set and reads No in both cases.
    b->SetGoldAreaTop(c.goldTop);
    b->SetCoverLayerTop(c.coverTop);
    // Track widths are set in thousandths of a millimetre and printed in millimetres, 100 as 0.1
    // and 150 as 0.15. The inner value appears on the four-layer board alone, together with the
    // heading Inner, although it is set on both boards.
    b->SetTrackO(100);
    b->SetTrackI(150);
    // The flags from here on alternate between the case's value and its opposite. Keep that
    // pattern when adding one, and place the new row in kRight with the matching on or off.
    b->SetPeelOffTop(c.on);
    b->SetStiffenerTop(!c.on);
    b->SetScoring(c.on);
    b->SetEltest(!c.on);
    b->SetMicrovias(c.on);
    b->SetPlatedSlots(!c.on);
    b->SetImpCtl(c.on);
    b->SetCarbon(!c.on);
    b->SetKapton(c.on);
    b->SetCountersink(!c.on);
    b->SetDepthRoutT(c.on);
    b->SetBevel(!c.on);
    b->SetHalfMoon(c.on);
    // Despite its name, this flag is the one printed beside the IPC-1602 label.
    b->SetPkg1601(!c.on);
    TBusDocWriter w(services);
    w.BeginDoc();
    w.NewPage();
    w.BoardSpecs(*b, true, 2.0);
    const QList<Word> all = words(keep(w.EndDoc(), QStringLiteral("board-grid-rest-%1.pdf").arg(QLatin1String(c.name))));
    const QString on = c.on ? yes : no, off = c.on ? no : yes;
    // The labels are given by their first two words, with an empty second word where one is
    // enough. RoHS is the one row here that does not follow the case's flag; it reads Yes for both
    // boards.
    const struct { const char* first; const char* second; QString value; } kRight[] = {
        {"RoHS", "compliant", yes}, {"Scoring", "", on},       {"El-test", "", off},   {"Microvias", "", on},
        {"Plated", "slots", off},   {"Impedance", "control", on}, {"Carbon", "print", off}, {"Kapton", "tape", on},
        {"Countersink", "holes", off}, {"Depth", "routing", on}, {"Beveled", "edge", off}, {"Castellated", "holes", on},
        {"IPC-1602", "pkg", off},
    };
    for (const auto& r : kRight)
      EXPECT_EQ(rightValue(all, QLatin1String(r.first), QLatin1String(r.second)), r.value) << r.first;
    // The stiffener row exists for the flex board and not for the rigid one, even though the flag
    // is set on both.
    EXPECT_EQ(rightValue(all, QStringLiteral("Flex"), QStringLiteral("stiffener")),
              c.type == 5 ? off : QStringLiteral("<no label>"));
    EXPECT_EQ(leftValues(all, QStringLiteral("Through"), QStringLiteral("hole")), QLatin1String(c.through));
    EXPECT_EQ(leftValues(all, QStringLiteral("Blind"), QStringLiteral("hole")), QLatin1String(c.blind));
    EXPECT_EQ(leftValues(all, QStringLiteral("Hard"), QStringLiteral("gold")), QLatin1String(c.gold));
    // Top and bottom stand side by side; the bottom mask is not set, so the second value is No in
    // both cases.
    EXPECT_EQ(leftValues(all, QStringLiteral("Peel-off"), QStringLiteral("mask")), c.on ? QStringLiteral("Yes No") : QStringLiteral("No No"));
    EXPECT_EQ(leftValues(all, QStringLiteral("Flex"), QStringLiteral("cover")), QLatin1String(c.cover));
    EXPECT_EQ(leftValues(all, QStringLiteral("Min."), QStringLiteral("track")), QLatin1String(c.track));
    // Looks for the column heading itself, not for a value beside a label. Its absence is turned
    // into the same marker that wordsBeside uses, so one field of the table can describe both
    // outcomes.
    const auto innerHead = std::find_if(all.begin(), all.end(), [](const Word& x) { return x.text == QLatin1String("Inner"); });
    EXPECT_EQ(innerHead == all.end() ? QStringLiteral("<no label>") : innerHead->text, QLatin1String(c.inner));
  }
}

// The left-hand values of the grid. The "other" code is 11 for a finish but 10 for a legend or a
// solder mask, each printed with the material comment; every other code prints its name. A finish
// named non-RoHS is not RoHS compliant; a cover layer above 3 prints its name.
TEST_F(BusDoc, BoardGridLeftValueCells) {
  // clang-format off
  const struct { const char* name; int32_t type, layers, finish, legendTop, legendBot, maskTop, maskBot, cover;
                 const char* finishName; const char* finishShown; const char* notation; const char* mask;
                 const char* rohs; const char* coverShown; const char* clearance; const char* ring; } kCases[] = {
      {"FlexOtherCodes", 5, 4, 11, 10, 11, 11, 10, 4, "HAL non-RoHS", "Other (Red)", "Other (Red) Yellow",
       "Green Other (Red)", "No", "Coverlay No", "0.125 0.2", "0.13 0.11"},
      {"RigidNamedCodes", 1, 2, 10, 11, 10, 10, 11, 0, "ENIG", "ENIG", "White Other (Red)",
       "Other (Red) Green", "Yes", "<no label>", "0.125", "0.13"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto b = fixtures::board();
    b->SetProdTypeID(c.type);
    b->SetLayers(c.layers);
    b->SetStyleName(QStringLiteral("Standard"));
    b->SetMatlCmt(QStringLiteral("Red"));
    // Each code is tested on both sides of its meaning: the finish once as 11 and once as 10,
    // legend and mask with 10 and 11 swapped between top and bottom. Mixing up the two other codes
    // would therefore change at least one expected cell.
    b->SetFinishID(c.finish);
    // In the first case the cell shows Other (Red), yet the name HAL non-RoHS is still what makes
    // the RoHS row read No. The two rows use the same data in different ways.
    b->SetFinishName(QString::fromLatin1(c.finishName));
    b->SetLegendTopID(c.legendTop);
    // A name is given even for the code that must not print it. If Black or Blue showed up in a
    // cell, the name would have been used where the material comment belongs.
    b->SetLegendTopName(c.legendTop == 10 ? QStringLiteral("Black") : QStringLiteral("White"));
    b->SetLegendBotID(c.legendBot);
    b->SetLegendBotName(c.legendBot == 10 ? QStringLiteral("Black") : QStringLiteral("Yellow"));
    b->SetSolderTopID(c.maskTop);
    b->SetSolderTopName(c.maskTop == 10 ? QStringLiteral("Blue") : QStringLiteral("Green"));
    b->SetSolderBotID(c.maskBot);
    b->SetSolderBotName(c.maskBot == 10 ? QStringLiteral("Blue") : QStringLiteral("Green"));
    b->SetCoverLayerTop(c.cover);
    b->SetCoverLayerTopName(QStringLiteral("Coverlay"));
    // The bottom cover code 2 reads as No, the 3 in the test before as Yes, and the 4 used here on
    // top as the layer's name. The rigid board shows no such row although it has the same bottom
    // code.
    b->SetCoverLayerBot(2);
    // Again thousandths of a millimetre: 125 prints as 0.125. The inner clearance and inner ring
    // are set for both boards but expected on the four-layer one alone.
    b->SetClearO(125);
    b->SetClearI(200);
    b->SetRingO(130);
    b->SetRingI(110);
    b->SetMinThru(300);
    TBusDocWriter w(services);
    w.BeginDoc();
    w.NewPage();
    w.BoardSpecs(*b, true, 2.0);
    const QList<Word> all = words(
        keep(w.EndDoc(), QStringLiteral("board-grid-left-%1.pdf").arg(QLatin1String(c.name))));
    EXPECT_EQ(leftValues(all, QStringLiteral("Stackup"), QString()),
              QStringLiteral("%1 layer: Standard").arg(c.layers));
    // Thickness, copper and material sit in the middle of the grid and not at its left edge, so
    // each gets label and value windows of its own.
    EXPECT_EQ(wordsBeside(all, QStringLiteral("Thickness"), QString(), 4.1, 5.8, 5.6, 6.95),
              QStringLiteral("1.7 mm"));
    // The copper text is longer than its cell: its first line is the outer copper.
    EXPECT_EQ(
        wordsBeside(all, QStringLiteral("Cu"), QStringLiteral("thickness"), 6.8, 8.9, 8.7, 10.5),
        QStringLiteral("1 oz (38 µm)"));
    EXPECT_EQ(wordsBeside(all, QStringLiteral("Material"), QString(), 4.1, 5.8, 5.6, 10.5),
              QStringLiteral("FR-4, IPC-4101/21, Tg>110 (typical Tg=130)"));
    EXPECT_EQ(leftValues(all, QStringLiteral("Surface"), QStringLiteral("finish")),
              QLatin1String(c.finishShown));
    EXPECT_EQ(leftValues(all, QStringLiteral("Notation"), QString()), QLatin1String(c.notation));
    EXPECT_EQ(leftValues(all, QStringLiteral("Solder"), QStringLiteral("mask")),
              QLatin1String(c.mask));
    EXPECT_EQ(rightValue(all, QStringLiteral("RoHS"), QStringLiteral("compliant")),
              QLatin1String(c.rohs));
    EXPECT_EQ(leftValues(all, QStringLiteral("Flex"), QStringLiteral("cover")),
              QLatin1String(c.coverShown));
    EXPECT_EQ(leftValues(all, QStringLiteral("Min."), QStringLiteral("clearance")),
              QLatin1String(c.clearance));
    EXPECT_EQ(leftValues(all, QStringLiteral("Min."), QStringLiteral("annular")),
              QLatin1String(c.ring));
    EXPECT_EQ(leftValues(all, QStringLiteral("Min."), QStringLiteral("hole")),
              QStringLiteral("0.3"));
  }
}

// The laminate line of the board grid: the words of the left-hand value cells on the line of
// "Performance class", per kind of board.
TEST_F(BusDoc, BoardGridLaminateLinePerKindOfBoard) {
  // clang-format off
  const struct { const char* name; int32_t type, flexLayers; const char* laminate; } kCases[] = {
      {"Rigid",          1, 0, ""},
      {"Flex",           5, 0, "Flexible laminate"},
      {"RigidFlex",      9, 2, "Rigid-flex, 2 layers"},
      {"RigidFlexOne",  11, 1, "Rigid-flex, 1 layer"},
      {"RigidFlexTwelve", 12, 3, "Rigid-flex, 3 layers"},
      {"MetalBased",    13, 0, "Metal-based laminate"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto b = fixtures::board();
    // Type 5 is a flexible board, 9, 11 and 12 are rigid-flex and 13 is metal-based; a plain rigid
    // board leaves the line empty. Rigid-flex boards state their number of flexible layers, and
    // one layer takes the singular.
    b->SetProdTypeID(c.type);
    b->SetFlexLayers(c.flexLayers);
    TBusDocWriter w(services);
    w.BeginDoc();
    w.NewPage();
    w.BoardSpecs(*b, true, 2.0);
    const QList<Word> all = words(keep(w.EndDoc(), QStringLiteral("board-laminate-%1.pdf").arg(QLatin1String(c.name))));
    // The laminate text has no label to search for, so the line is found through a label of the
    // right-hand column that stands level with it. The position condition makes sure that it is
    // that column's word.
    const auto label = std::find_if(all.begin(), all.end(), [](const Word& x) {
      return x.text == QLatin1String("Performance") && x.xMin >= 10.5 * kPdfPointsPerCm;
    });
    ASSERT_NE(label, all.end());
    QStringList v;
    for (const Word& x : all)
      if (std::abs(x.yMin - label->yMin) < 2 && x.xMin >= 4.1 * kPdfPointsPerCm && x.xMax <= 10.6 * kPdfPointsPerCm)
        v << x.text;
    EXPECT_EQ(v.join(QLatin1Char(' ')), QString::fromLatin1(c.laminate));
  }
}

// The assembly column as its reader reads it: the counts right-aligned under each other with their
// sum, the coating, the note for an assembly priced without its bare boards, the extra options.
TEST_F(BusDoc, AssemblyColumnCountsAndNotes) {
  // clang-format off
  const struct { const char* coating; bool noBoards; const char* extra; const char* coated; } kCases[] = {
      {"", false, "", "No"},
      {"Acrylic", true, "Wash twice", "Yes"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.coated);
    auto assy = fixtures::assembly();
    // The number has no board behind it, so no bare-board grid is drawn, and the numbers searched
    // for below cannot also come from one.
    assy->SetBasedOn(QStringLiteral("nothing"));
    // The total adds top, bottom and non-PnP components: 10, 5 and 3 make 18. The 7 different
    // components are a count of kinds and must not be added.
    assy->SetCmpSMT(10);
    assy->SetCmpSMB(5);
    assy->SetCmpPTH(3);
    assy->SetCmpVar(7);
    assy->SetAssyCoating(QString::fromLatin1(c.coating));
    // This flag, whatever its name suggests, is what brings out the note that the bare boards are
    // not in the price.
    assy->SetProtectFrame(c.noBoards);
    TBusDocWriter w(services);
    // Set before the section is drawn, since AssySpecs prints it. An empty text must leave out the
    // heading too.
    w.ExtraInfo = QString::fromLatin1(c.extra);
    w.BeginDoc();
    w.NewPage();
    w.AssySpecs(*assy, 3.0);
    const QString path = keep(w.EndDoc(), QStringLiteral("assembly-specs.pdf"));
    const QString text = layoutText(path);
    for (const char* row : {"PCB product number\\s+nothing", "PnP components top\\s+10\\s", "PnP components bot\\s+5\\s",
                            "Non-PnP components\\s+3\\s", "Total components\\s+18\\s", "Different components\\s+7\\s"})
      EXPECT_TRUE(text.contains(QRegularExpression(QString::fromLatin1(row)))) << row << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Conformal coating\\s+") + QLatin1String(c.coated))));
    EXPECT_EQ(text.contains(QLatin1String("Cost of bare PCBs not included in price")), c.noBoards);
    EXPECT_EQ(text.contains(QLatin1String("Additional info")), *c.extra != 0);
    if (*c.extra) {
      EXPECT_TRUE(text.contains(QLatin1String(c.extra)));
    }
    // The counts end at 19.3 cm.
    const QList<Word> all = words(path);
    // Each of these numbers must occur exactly once, or the position could belong to another cell.
    // Both must end at the same right edge, which is what makes the column line up.
    for (const char* count : {"10", "18"}) {
      const QList<Word> found = find(all, QString::fromLatin1(count));
      ASSERT_EQ(found.size(), 1) << count;
      EXPECT_NEAR(found[0].xMax, 19.3 * kPdfPointsPerCm, 2.5) << count;
    }
  }
}

// The words at the right of the page, where the diagram stands beside the grid.
QStringList wordsFrom(const QList<Word>& all, double xCm) {
  QStringList r;
  for (const Word& w : all)
    if (w.xMin >= xCm * kPdfPointsPerCm - 2) r << w.text;
  return r;
}

TEST_F(BusDoc, StackupDiagramBesideTheGridOfFixedMultilayerBoards) {
  // The diagram leaves out the two lines above its last one: the material and the nominal
  // thickness go, the thickness tolerance stays. The text ends with a line break, which is no line.
  const QString text = fixtures::board()->Builds(0).StackupText();
  ASSERT_TRUE(text.endsWith(QLatin1Char('\n')));
  QStringList shown = text.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\n")));
  ASSERT_GT(shown.size(), 3);
  ASSERT_TRUE(shown.last().startsWith(QStringLiteral("Thickness tolerance")));
  // Both calls take the line just above the last, and a braced list is evaluated from left to
  // right. The first removes the material line; the nominal thickness then moves into its place
  // and is removed by the second.
  const QStringList dropped = {shown.takeAt(shown.size() - 2), shown.takeAt(shown.size() - 2)};
  ASSERT_TRUE(dropped[0].startsWith(QStringLiteral("Material: ")));
  ASSERT_TRUE(dropped[1].startsWith(QStringLiteral("Nominal thickness: ")));
  const auto wordsOf = [](const QStringList& lines) {
    return lines.join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  };
  // clang-format off
  const struct { const char* name; int32_t layers; QString buildup; bool inAssy; bool drawn; const char* constrained; } kCases[] = {
      {"FourLayers", 4, fixtures::kFourLayers, false, true, "Yes"},
      {"TwoLayers", 2, QStringLiteral("1600=P 18 1500 18 P"), false, false, "Yes"},
      {"Free", 4, QStringLiteral("1600=P 18 x 35 x 35 x 18 P"), false, false, "No"},
      {"InAssembly", 4, fixtures::kFourLayers, true, false, "Yes"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Three conditions must hold for a diagram: more than two layers, a build-up with fixed
    // thicknesses, and a board not shown within an assembly. Each undrawn case breaks one of them.
    // The build-up with x in place of thicknesses is also the one where the Constrained row reads
    // No.
    auto b = fixtures::board(c.buildup);
    b->SetLayers(c.layers);
    TBusDocWriter w(services);
    w.BeginDoc();
    w.NewPage();
    // The returned height is that of the grid in all cases; a diagram beside it does not push down
    // what follows.
    EXPECT_DOUBLE_EQ(w.BoardSpecs(*b, c.inAssy, 2.0), 12.0);
    const QString path = keep(w.EndDoc(), QStringLiteral("stackup-diagram-%1.pdf").arg(QLatin1String(c.name)));
    const QList<Word> all = words(path);
    const QList<Word> constrained = find(all, QStringLiteral("Constrained"));
    ASSERT_EQ(constrained.size(), 1);
    QString answer;
    // The answer stands on the same line as the label. The gap of 30 points passes over text close
    // to the label's first word, so the value cell is what remains.
    for (const Word& word : all)
      if (std::abs(word.yMin - constrained[0].yMin) < 2 && word.xMin > constrained[0].xMax + 30) answer = word.text;
    EXPECT_EQ(answer, QLatin1String(c.constrained));
    const QStringList right = wordsFrom(all, 15.0);
    if (!c.drawn) {
      EXPECT_TRUE(right.isEmpty()) << right.join(QLatin1Char(' ')).toStdString();
      continue;
    }
    const QList<Word> title = find(all, QStringLiteral("diagram"));
    ASSERT_EQ(title.size(), 1);
    EXPECT_NEAR(title[0].yMin, 2.0 * kPdfPointsPerCm, 6);
    EXPECT_EQ(right, (QStringList{QStringLiteral("Stackup"), QStringLiteral("diagram")} + wordsOf(shown)));
    // Words of the dropped lines that also occur in lines still shown are skipped, since finding
    // those would prove nothing. The others must be gone from the diagram.
    for (const QString& word : wordsOf(dropped)) {
      if (!wordsOf(shown).contains(word)) {
        EXPECT_FALSE(right.contains(word)) << word.toStdString();
      }
    }
    // Courier New, or the fixed-pitch face the machine has for it.
    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    EXPECT_TRUE(fonts.contains(QStringLiteral("Courier")) || fonts.contains(QStringLiteral("Mono"))) << fonts.toStdString();
  }
}

TEST_F(BusDoc, StencilBlockRowsAndAdditionalInfo) {
  const struct { int32_t reduction; const char* fiducials; QString extra; } kCases[] = {
      {0, "", QString()}, {10, "2", QStringLiteral("Frame 29 inch")}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reduction);
    auto s = fixtures::stencil();
    s->SetStyleID(120);  // 120 µm foil
    s->SetLayer(QStringLiteral("Top"));
    s->SetCoated(true);
    s->SetReduction(c.reduction);
    s->SetFiducials(QString::fromLatin1(c.fiducials));
    TBusDocWriter w(services);
    w.ExtraInfo = c.extra;
    w.BeginDoc();
    w.NewPage();
    // Four rows of 0.4 cm below a top of 3.0 end at 4.6, with or without additional information,
    // which stands beside the rows.
    EXPECT_DOUBLE_EQ(w.StencilSpecs(*s, 3.0), 4.6);
    const QList<Word> all = words(keep(w.EndDoc(), QStringLiteral("stencil-specs.pdf")));
    // Gives the position of a word's first occurrence in centimetres, and -1 for both coordinates
    // when it is missing, so that a comparison fails plainly instead of reading from an empty
    // list.
    const auto at = [&](const QString& text) {
      const QList<Word> found = find(all, text);
      return found.isEmpty() ? QPointF(-1, -1) : QPointF(found[0].xMin / kPdfPointsPerCm, found[0].yMin / kPdfPointsPerCm);
    };
    // Each row's value beside its label, four rows of 0.4 cm.
    const QPointF thickness = at(QStringLiteral("120"));
    EXPECT_NEAR(thickness.x(), 4.2, 0.2);
    EXPECT_NEAR(thickness.y() - at(QStringLiteral("Thickness")).y(), 0, 0.05);
    // Reduction is the fourth row, three steps of 0.4 cm below the first.
    EXPECT_NEAR(at(QStringLiteral("Reduction")).y() - at(QStringLiteral("Stencil")).y(), 1.2, 0.05);
    // With no reduction the row prints a text containing Gerber in place of a figure. The word
    // must be on the reduction row itself and absent once a reduction is given.
    EXPECT_EQ(find(all, QStringLiteral("Gerber")).size(), c.reduction == 0 ? 1 : 0);
    if (c.reduction == 0) {
      EXPECT_NEAR(at(QStringLiteral("Gerber")).y(), at(QStringLiteral("Reduction")).y(), 0.05);
    }
    // This word comes with the fiducials row and shows that it was filled; without fiducials it
    // must not appear.
    EXPECT_EQ(find(all, QStringLiteral("etched")).size(), *c.fiducials ? 1 : 0);
    const QList<Word> info = find(all, QStringLiteral("Additional"));
    ASSERT_EQ(info.size(), c.extra.isEmpty() ? 0 : 1);
    if (info.isEmpty()) continue;
    EXPECT_NEAR(info[0].xMin / kPdfPointsPerCm, 12.0, 0.2);
    EXPECT_GT(at(QStringLiteral("inch")).x(), 12.0);
  }
}

// A product of another kind whose description has the given number of lines after the ones the
// document leaves out.
class DescribedProduct : public TtrnProduct {
public:
  explicit DescribedProduct(int lines) : fLines(lines) { SetProdTypeID(25); }
  // The first two lines carry text that no later line has, M1 and left, so the test can tell
  // whether they were dropped. The rest are numbered with two digits, L01, L02 and so on, which
  // makes each a single word that can be found by name.
  QString GetProductInfo(int32_t) override {
    QStringList l{QStringLiteral("Product number: M1"), QStringLiteral("description: left out")};
    for (int i = 1; i <= fLines; ++i) l << QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0'));
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");  // ends as a product's does
  }

private:
  int fLines;
};

class PictureServices : public FakeServices {
public:
  // Returns a small filled image, which is enough to count as a picture. Everything else is
  // inherited from FakeServices.
  QImage ProductPicture(TtrnProduct&) override {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
  }
};

TEST_F(BusDoc, OtherProductDescriptionSplitsAfter25Lines) {
  PictureServices withPicture;
  // lines, services, the line that opens the right column (none: one column only)
  const struct { int lines; TBusDocServices* services; const char* right; int count; } kCases[] = {
      {27, &services, "L26", 27}, {26, &services, "", 26}, {27, &withPicture, "", 25}};
  // Without a picture 27 lines split into 25 on the left and 2 on the right, while 26 stay in one
  // column: a single surplus line does not open a second one. With a picture no second column is
  // used and the text stops after 25 lines.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lines);
    DescribedProduct prod(c.lines);
    TBusDocWriter w(*c.services);
    w.BeginDoc();
    w.NewPage();
    EXPECT_DOUBLE_EQ(w.OtherSpecs(prod, 2.0), 12.4);
    const QString path = keep(w.EndDoc(), QStringLiteral("other-specs.pdf"));
    const QList<Word> all = words(path);
    EXPECT_TRUE(find(all, QStringLiteral("M1")).isEmpty());
    EXPECT_TRUE(find(all, QStringLiteral("left")).isEmpty());
    int shown = 0;
    // Each matching word adds one, so this counts the description lines that reached the page,
    // whichever column they are in.
    for (const Word& word : all) shown += QRegularExpression(QStringLiteral("^L\\d\\d$")).match(word.text).hasMatch();
    EXPECT_EQ(shown, c.count);
    const QList<Word> first = find(all, QStringLiteral("L01"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_NEAR(first[0].xMin, 1.0 * kPdfPointsPerCm, 10);
    if (*c.right == 0) {
      for (const Word& word : all) {
        if (word.text.startsWith(QLatin1Char('L'))) {
          EXPECT_NEAR(word.xMin, 1.0 * kPdfPointsPerCm, 10) << word.text.toStdString();
        }
      }
      continue;
    }
    const QList<Word> right = find(all, QString::fromLatin1(c.right));
    ASSERT_EQ(right.size(), 1);
    EXPECT_NEAR(right[0].xMin, 10.0 * kPdfPointsPerCm, 10);  // the second column, level with the first line
    EXPECT_NEAR(right[0].yMin, first[0].yMin, 2);
    // value(0) yields an empty word when L25 is missing, so the check fails normally instead of
    // indexing past the end.
    EXPECT_NEAR(find(all, QStringLiteral("L25")).value(0).xMin, 1.0 * kPdfPointsPerCm, 10);
  }
}

// One position of an order as the name=value lines the confirmation is made from, with extra lines
// appended at the end. Several tests change a value by replacing the exact text of a line, for
// example OFF_NAME=Brenvik Norge AS. If a line is reworded here those replacements find nothing
// and change nothing, so search for its text first.
QString confPage(const QString& extra) {
  return QStringLiteral(
             "OFF_NAME=Brenvik Norge AS\r\nOFF_ADDR=Harbour Road 1\r\nOFF_POSTNR=0150\r\nOFF_CITY=Oslo\r\n"
             "OFF_COUNTRY=Norway\r\nOFF_PHONE=+47 1234\r\nOFF_EMAIL=orders@example.com\r\nOFF_ORGNR=NO999\r\n"
             "OFF_DATE=14.12.2026\r\nInternOrdernumber=2024/123.45\r\nORDERNUM=PO-9\r\nSELLER=Kari\r\n"
             "COMPANY=Acme AS\r\nATT=Per\r\nDELDATE1=2027-01-05\r\nSHIPCITY=Bergen\r\nMANUFLOC=Shenzhen\r\n"
             "SHIPNAME=Acme AS\r\nSHIPADDR=Dock 2##_13_10##Gate B\r\nSHIPPOST=5003 Bergen\r\nSHIPLAND=Norway\r\n"
             "INVNAME=Acme AS\r\nINVADDR=Box 1\r\nINVPOST=5001\r\nINVLAND=Norway\r\nCURRENCY=NOK\r\n"
             "ProductTypeID=1\r\nLayers=4\r\nProductNumber=A100\r\nProductName=Main board\r\n") +
         extra;
}

TEST(OrderConfTest, InfoAndComments) {
  TOrderConfRec conf;
  // Without pages the answer is an empty string, not an exception.
  EXPECT_TRUE(conf.GetInfo(3).isEmpty());
  conf.Pages << confPage(QString());
  // Index 3 gives the part of 2024/123.45 between the slash and the dot, while the PDF's subject
  // further down uses 123.45. Index 6 is the customer's own order number and 0 the mailbox.
  EXPECT_EQ(conf.GetInfo(3), QStringLiteral("123"));
  EXPECT_EQ(conf.GetInfo(6), QStringLiteral("PO-9"));
  EXPECT_EQ(conf.GetInfo(0), QStringLiteral("orders-other@example.com"));
  QString extra, options;
  // Product comments can cover several products in blocks separated by an empty line. The page
  // sells A100, so the block for 999 is dropped. The @OC1 line goes to options without its mark,
  // and the NOELTEST code of the order comment is left out altogether.
  const QString c = PositionComments(
      confPage(QStringLiteral("PRODCMT=Product number 999: other<BR>belongs elsewhere<BR><BR>"
                              "Product number A100: ours<BR>@OC1: Express handling\r\n"
                              "COMMENT=Deliver to gate B<BR>@OC: NOELTEST\r\n")),
      extra, options);
  EXPECT_TRUE(c.contains(QLatin1String("Deliver to gate B")));
  EXPECT_FALSE(c.contains(QLatin1String("belongs elsewhere")));
  EXPECT_FALSE(c.contains(QLatin1String("NOELTEST")));
  EXPECT_EQ(options, QStringLiteral("Express handling\r\n"));
}

// The order mailbox follows the selling office's name, in this order and without regard to case.
TEST(OrderConfTest, OrderMailboxPerOffice) {
  // clang-format off
  const struct { const char* office; const char* mailbox; } kCases[] = {
      {"Brenvik Aps",          "orders-aps@example.com"},
      {"BRENVIK APS",          "orders-aps@example.com"},
      {"Brenvik China Ltd",    "orders-china@example.com"},
      {"DA RIR China",         "orders-china@example.com"},  // " China" is tested before "DA RIR"
      {"Da Rir Electronics",   "orders-darir@example.com"},
      {"Brenvik Norge AS",     "orders-other@example.com"},
      {"Chinaware AS",         "orders-other@example.com"},  // " China" wants the blank before it
  };
  // clang-format on
  for (const auto& c : kCases) {
    TOrderConfRec conf;
    // Replaces the office line of the shared page; index 1 below returns the name unchanged, which
    // confirms that the replacement took effect.
    conf.Pages << confPage(QString()).replace(QStringLiteral("OFF_NAME=Brenvik Norge AS"),
                                              QStringLiteral("OFF_NAME=") + QLatin1String(c.office));
    EXPECT_EQ(conf.GetInfo(0).toStdString(), c.mailbox) << c.office;
    EXPECT_EQ(conf.GetInfo(1).toStdString(), c.office);
  }
}

// Order-comment lines lose their "@OC: " or, for the codes the specification block shows by
// itself, go altogether; the product comment's other "@OC: " lines go into the comments of a
// non-board position and into the specification block's extra lines of a board.
TEST(OrderConfTest, OrderCodeLinesOfBothComments) {
  const QString comment = QStringLiteral(
      "COMMENT=Deliver to gate B<BR>Rush @OC: now @oc: please<BR>@OC: IMPCTL<BR>@OC: IPC=3<BR>@OC: NOELTEST\r\n");
  // All codes that must vanish. They are written with a small-letter mark below, so the test also
  // covers that the mark is recognised without regard to case.
  const QStringList excluded = {"IPC=3", "BURIEDDEPTHS=2", "VIAPROT=TENTED", "PLATEDSLOTS", "IMPCTL",
                                "MICROVIAS", "CARBON", "KAPTON", "NOELTEST", "COUNTERSINK"};
  QString prodcmt = QStringLiteral("PRODCMT=Plain product note<BR>@OC: Gold fingers 30 deg<BR>");
  for (const QString& code : excluded) prodcmt += QStringLiteral("@oc: ") + code + QStringLiteral("<BR>");
  prodcmt += QStringLiteral("@OC: Chamfer edges\r\n");

  QString extra, options;
  // For type 2 the order comment comes first and the product comment's code lines follow, both
  // without their marks. The second line shows that a mark is also removed in the middle of a
  // line, twice. The plain product note, having no mark, does not appear.
  const QString stencil = PositionComments(
      confPage(comment + prodcmt).replace(QStringLiteral("ProductTypeID=1"), QStringLiteral("ProductTypeID=2")), extra,
      options);
  EXPECT_EQ(stencil.toStdString(), "Deliver to gate B\r\nRush now please\r\nGold fingers 30 deg\r\nChamfer edges\r\n");
  EXPECT_TRUE(extra.isEmpty());

  // A board ("THICK" present): the product comment's lines go to the extra lines unchanged, one
  // after the other, and not into the comments.
  const QString board = PositionComments(confPage(comment + prodcmt + QStringLiteral("THICK=1.6\r\n")), extra, options);
  EXPECT_EQ(board.toStdString(), "Deliver to gate B\r\nRush now please\r\n");
  EXPECT_EQ(extra.toStdString(), "@OC: Gold fingers 30 deg@OC: Chamfer edges");
}

TEST_F(BusDoc, OrderConfirmationPages) {
  TOrderConfRec conf;
  // An order without pages gives empty bytes and no exception, so callers can test for a document
  // with isEmpty.
  EXPECT_TRUE(CreateOrderConfPdf(conf, services).isEmpty());
  // The two pages differ in each rule under test. No DELIVTERMS means DDP to the shipping city,
  // EXW names the place of manufacture; TERMS 0 reads Prepaid and 30 reads Net 30 days. With 4
  // boards on the panel the board price is a quarter of UPRI with three decimals: 10.00 gives
  // 2.500 and 424.00 gives 106.000.
  conf.Pages << confPage(QStringLiteral(
                    "TERMS=0\r\nBrdsOnPanel=4\r\nQ1=10\r\nDESC1=Boards\r\nUPRI1=10.00\r\n"
                    "EPRI1=100\r\nQ2=1\r\nDESC2=Tooling\r\nUPRI2=424.00\r\nEPRI2=424.00\r\n"
                    "TOTAL=NOK  1 234,00\r\nTHICK=1.6\r\n"))
             << confPage(QStringLiteral(
                    "TERMS=30\r\nDELIVTERMS=EXW\r\nQ1=5\r\nDESC1=Stencil\r\nUPRI1=100.00\r\n"
                    "EPRI1=500\r\nTOTAL=500\r\nProductTypeID=2\r\n"));
  const QString path = keep(CreateOrderConfPdf(conf, services), QStringLiteral("orderconf.pdf"));
  picture(path, QStringLiteral("orderconf"));
  const QString text = layoutText(path);
  for (const char* s :
       {"Page 1 of 2", "Page 2 of 2", "DDP Bergen Incoterms 2020", "EXW Shenzhen Incoterms 2020",
        "Prepaid", "Net 30 days", "1 234,00", "Gate B", "ORDER CONFIRMATION"})
    EXPECT_TRUE(text.contains(QLatin1String(s))) << s;
  // Each line of the panel of 4 boards: the board price, the panel price as given, the total.
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Boards\\s+2\\.500\\s+10\\.00\\s+100\\.00\\s"))));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Tooling\\s+106\\.000\\s+424\\.00\\s+424\\.00\\s"))));
  // No board price for a stencil.
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Stencil\\s+100\\.00\\s+500\\.00\\s"))));
  // The whole terms-of-sale sentence and both lines under the page's comments.
  const QString flat = text.simplified();
  EXPECT_TRUE(flat.contains(QStringLiteral("The customer is responsible for checking that this order confirmation is "
                                           "in accordance with the order. Any ")))
      << flat.toStdString();
  EXPECT_TRUE(flat.contains(QStringLiteral("must be reported without delay. See https://example.com/terms/norway "
                                           "for complete terms and conditions of sale.")))
      << flat.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("14\\.12\\.2026\\s*\\n\\s*Kari, Brenvik Norge AS"))));
  const QString info = run(QStringLiteral("pdfinfo"), {path});
  // The subject drops the part of the order number before the slash but keeps the position after
  // the dot.
  EXPECT_EQ(infoValue(info, QStringLiteral("Subject")),
            QStringLiteral("Order confirmation for order 123.45 (your order PO-9)"));
  const auto all = words(path);
  const auto pages = find(all, QStringLiteral("Page"));
  ASSERT_EQ(pages.size(), 2);
  // "Page 2 of 2" is centred on the page.
  EXPECT_NEAR(pages.first().xMin, 10.5 * kPdfPointsPerCm - 25, 10);
}

// The logo and the terms-of-sale address follow the selling office: the DARIR logo for a DA RIR
// office, the Norwegian terms for a "Norge" office before the Danish ones for an office in Denmark.
TEST_F(BusDoc, OrderConfirmationLogoAndTermsPerOffice) {
  if (!peerPresent(QStringLiteral("pdfimages"))) QEL_PEER_MISSING("pdfimages");
  // clang-format off
  const struct { const char* name; const char* office; const char* country; const char* logo; const char* terms; } kCases[] = {
      {"darir",    "Da Rir Electronics", "Denmark", "DARIR",   "denmark"},
      {"danish",   "Brenvik Aps",        "DENMARK", "Brenvik", "denmark"},
      {"norwegian","Brenvik Norge AS",   "Denmark", "Brenvik", "norway"},
      {"maker",    "Brenvik China Ltd",  "China",   "Brenvik", "other"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TOrderConfRec conf;
    // Office name and country are swapped independently, which shows which of them decides. The
    // Danish case writes the country in capitals, so the comparison has to ignore case; the
    // Norwegian one has Denmark as its country, so the name must be looked at first.
    conf.Pages << confPage(QStringLiteral("Q1=10\r\nDESC1=Boards\r\nUPRI1=10.00\r\nEPRI1=100\r\nTOTAL=100\r\n"))
                      .replace(QStringLiteral("OFF_NAME=Brenvik Norge AS"), QStringLiteral("OFF_NAME=") + QLatin1String(c.office))
                      .replace(QStringLiteral("OFF_COUNTRY=Norway"), QStringLiteral("OFF_COUNTRY=") + QLatin1String(c.country));
    const QString path = keep(CreateOrderConfPdf(conf, services), QStringLiteral("orderconf-office-%1.pdf").arg(QLatin1String(c.name)));
    EXPECT_EQ(firstLogo(path), QLatin1String(c.logo));
    const QString flat = layoutText(path).simplified();
    EXPECT_TRUE(flat.contains(QStringLiteral("See https://example.com/terms/%1 for complete terms").arg(QLatin1String(c.terms))))
        << flat.toStdString();
  }
}

// The product comment's order codes of a position with "THICK" go into the specification block:
// an assembly's shows them under "Additional info", as they came, and not among the comments.
TEST_F(BusDoc, OrderConfirmationCodesInTheSpecificationBlock) {
  TOrderConfRec conf;
  // Type 18 makes the position an assembly, and BasedOn names a product that does not resolve, so
  // no board grid is drawn. Of the two codes CARBON is one that the specification block covers
  // itself and must appear nowhere.
  conf.Pages << confPage(QStringLiteral("Q1=10\r\nDESC1=Assemblies\r\nUPRI1=10.00\r\nEPRI1=100\r\nTOTAL=100\r\n"
                                        "THICK=1.6\r\nBasedOn=nothing\r\nPRODCMT=@OC: Gold fingers<BR>@OC: CARBON\r\n"))
                    .replace(QStringLiteral("ProductTypeID=1"), QStringLiteral("ProductTypeID=18"));
  const QString text = layoutText(keep(CreateOrderConfPdf(conf, services), QStringLiteral("orderconf-extra.pdf")));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Additional info\\s+@OC: Gold fingers\\s"))))
      << qPrintable(text);
  EXPECT_FALSE(text.contains(QLatin1String("Additional comments:")));
  EXPECT_FALSE(text.contains(QLatin1String("CARBON")));
}

// An order taken online is confirmed as preliminary; the price column is named after what the
// position sells; the footer carries the office's phone, mail and VAT number.
TEST_F(BusDoc, OrderConfirmationOnlinePriceHeadAndFooter) {
  // clang-format off
  const struct { const char* name; const char* seller; int32_t type; bool online; const char* priceHead; } kCases[] = {
      {"Board",       "Kari",        1, false, "Board price"},
      {"OnlineBoard", "Online shop", 1, true,  "Board price"},
      {"Stencil",     "Kari",        2, false, "Unit price"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TOrderConfRec conf;
    // The seller named Online shop is what makes the confirmation preliminary. The type decides
    // the price heading: a board has a board price, a stencil a unit price.
    conf.Pages << confPage(QStringLiteral("Q1=10\r\nDESC1=Boards\r\nUPRI1=10.00\r\nEPRI1=100\r\nTOTAL=100\r\n"))
                      .replace(QStringLiteral("SELLER=Kari"), QStringLiteral("SELLER=") + QLatin1String(c.seller))
                      .replace(QStringLiteral("ProductTypeID=1"), QStringLiteral("ProductTypeID=%1").arg(c.type));
    const QString text =
        layoutText(keep(CreateOrderConfPdf(conf, services), QStringLiteral("orderconf-%1.pdf").arg(QLatin1String(c.name))));
    const QString flat = text.simplified();
    EXPECT_EQ(text.contains(QLatin1String("PRELIMINARY")), c.online);
    EXPECT_EQ(flat.contains(QLatin1String("This preliminary order confirmation is subject to change upon review of "
                                          "the product data and specifications prior to production.")),
              c.online);
    EXPECT_EQ(text.contains(QLatin1String("Preliminary confirmation of Tarnis Quorvane online order")), c.online);
    // On an online order the usual signature of seller and office is replaced by the line about
    // the online order. For the other cases the text is absent because the seller is Kari.
    EXPECT_EQ(text.contains(QLatin1String("Online shop, Brenvik Norge AS")), false);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Description\\s+%1\\s+Total price").arg(QLatin1String(c.priceHead)))))
        << qPrintable(text);
    // These footer values come from the order page, not from the service's office record, which
    // has another mail address.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Phone: \\+47 1234\\s+orders@example\\.com"))));
    EXPECT_TRUE(text.contains(QLatin1String("VAT #: NO999")));
  }
}

// The lines a reader sees in a column of the page (words from xFrom to xTo cm, one line per
// baseline, top to bottom), each with its top in points.
QList<std::pair<double, QString>> columnLines(const QList<Word>& all, double xFrom, double xTo) {
  QList<std::pair<double, QString>> lines;
  QList<Word> inColumn;
  // Takes words of the first page that lie wholly within the column, with 2 points of slack on
  // either side. A word crossing the edge belongs to no column.
  for (const Word& w : all)
    if (w.page == 1 && w.xMin >= xFrom * kPdfPointsPerCm - 2 && w.xMax <= xTo * kPdfPointsPerCm + 2) inColumn << w;
  // Words on one line, meaning tops less than 2 points apart, are ordered from left to right, and
  // lines from top to bottom. The loop below relies on this order, since it compares each word
  // with the latest line alone.
  std::stable_sort(inColumn.begin(), inColumn.end(), [](const Word& a, const Word& b) {
    return std::abs(a.yMin - b.yMin) < 2 ? a.xMin < b.xMin : a.yMin < b.yMin;
  });
  for (const Word& w : inColumn) {
    // A word level with the latest line is added to it after a blank; otherwise it opens a new
    // line. The line keeps the top of its first word, which the test on line spacing uses.
    if (!lines.isEmpty() && std::abs(lines.last().first - w.yMin) < 2)
      lines.last().second += QLatin1Char(' ') + w.text;
    else
      lines.append({w.yMin, w.text});
  }
  return lines;
}

// The lines of a column from the one that reads `first`, as many as `expected` has ("<none>"
// past the column's end; "<not found>" when no line reads `first`).
QStringList linesFrom(const QList<std::pair<double, QString>>& lines, const QString& first, qsizetype count) {
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // The whole line has to read as given, not just contain the text, so a longer line with the
    // same beginning is passed over.
    if (lines[i].second != first) continue;
    QStringList r;
    for (qsizetype j = i; j < i + count; ++j) r << (j < lines.size() ? lines[j].second : QStringLiteral("<none>"));
    return r;
  }
  return {QStringLiteral("<not found>")};
}

// Addresses break at "##_13_10##" and carry the contact after an empty line; the comments stand
// under their head and the campaign text breaks at "<BR>" and "#NL#", as the reader sees them.
TEST_F(BusDoc, OrderConfirmationAddressesCommentsAndCampaign) {
  TOrderConfRec conf;
  conf.Pages << confPage(QStringLiteral("Q1=10\r\nDESC1=Boards\r\nUPRI1=10.00\r\nEPRI1=100\r\nTOTAL=100\r\n"
                                        "SHIPATT=Ola Berg\r\nCOMMENT=Deliver to gate B\r\n"
                                        "CAMPAIGN=Winter offer<br>Free tooling#NL#until March\r\n"))
                    .replace(QStringLiteral("INVADDR=Box 1"), QStringLiteral("INVADDR=Box 1##_13_10##Floor 2"));
  const auto all = words(keep(CreateOrderConfPdf(conf, services), QStringLiteral("orderconf-addresses.pdf")));

  // The shipping address. Its street field holds one break code, so it becomes two lines, and the
  // contact comes from SHIPATT, not from the page's general ATT.
  const auto ship = columnLines(all, 4.2, 10.5);
  EXPECT_EQ(linesFrom(ship, QStringLiteral("Dock 2"), 5),
            (QStringList{"Dock 2", "Gate B", "5003 Bergen", "Norway", "Att: Ola Berg"}));
  // An empty line stands between the country and the contact.
  for (qsizetype i = 1; i + 1 < ship.size(); ++i)
    if (ship[i + 1].second == QLatin1String("Att: Ola Berg")) {
      // An empty line has no words and so never shows up in the list. It is seen as distance
      // instead: the step to the contact must be twice the step between the two lines before it.
      const double pitch = ship[i].first - ship[i - 1].first;
      EXPECT_NEAR(ship[i + 1].first - ship[i].first, 2 * pitch, 2);
    }
  // The page still has ATT=Per, so this also shows that the general contact is not taken for the
  // invoice address.
  const auto invoice = columnLines(all, 13.5, 20.0);
  // No contact on the invoice address: no "Att:" line either.
  EXPECT_EQ(linesFrom(invoice, QStringLiteral("Box 1"), 4), (QStringList{"Box 1", "Floor 2", "5001", "Norway"}));
  for (const auto& l : invoice) EXPECT_FALSE(l.second.startsWith(QLatin1String("Att"))) << qPrintable(l.second);

  EXPECT_EQ(linesFrom(columnLines(all, 1.0, 10.5), QStringLiteral("Additional comments:"), 2),
            (QStringList{"Additional comments:", "Deliver to gate B"}));
  // The two break codes come in one text and the tag is in small letters here, so both kinds must
  // be recognised, the tag without regard to case.
  EXPECT_EQ(linesFrom(columnLines(all, 10.6, 20.0), QStringLiteral("Winter offer"), 3),
            (QStringList{"Winter offer", "Free tooling", "until March"}));
}

// A price that is no number stops the confirmation: the board price of a panel's line and the
// total of every line are read as numbers.
TEST_F(BusDoc, OrderConfirmationRefusesPricesThatAreNoNumbers) {
  // clang-format off
  const struct { const char* lines; const char* error; } kCases[] = {
      {"BrdsOnPanel=4\r\nQ1=10\r\nDESC1=Boards\r\nUPRI1=n/a\r\nEPRI1=100\r\n", "'n/a' is not a valid floating point value"},
      {"Q1=10\r\nDESC1=Boards\r\nUPRI1=10\r\nEPRI1=oops\r\n", "'oops' is not a valid floating point value"},
      {"Q1=10\r\nDESC1=Boards\r\nUPRI1=10\r\nEPRI1=100,00\r\n", "'100,00' is not a valid floating point value"},
      {"BrdsOnPanel=4\r\nQ1=10\r\nDESC1=Boards\r\nUPRI1=10\r\nEPRI1=100\r\n"
       "Q2=1\r\nDESC2=Tooling\r\nUPRI2=424\r\nEPRI2=-\r\n", "'-' is not a valid floating point value"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lines);
    TOrderConfRec conf;
    // The unit price is read as a number when a panel's board price must be worked out from it,
    // hence BrdsOnPanel in the first case. The line total is always read, and a decimal comma is
    // refused. In the last case the first line is good and the second is not, which must still
    // stop the whole document.
    conf.Pages << confPage(QString::fromLatin1(c.lines));
    try {
      CreateOrderConfPdf(conf, services);
      // A failure that does not end the test, so the remaining cases still run. An exception of
      // another kind is not caught here and fails the test as well.
      ADD_FAILURE() << "a confirmation with a price that is no number";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.error));
    }
  }
}

TEST_F(BusDoc, LongServerTextsStayInTheirBoxes) {
  TOrderConfRec conf;
  QString huge;
  // A text of 100000 words, far more than a page can hold, from 97 different ones. The comment
  // gets all of it, campaign and description a shorter piece each, so each box must deal with text
  // that does not fit.
  for (int i = 0; i < 100000; ++i) huge += QStringLiteral("word%1 ").arg(i % 97);
  conf.Pages << confPage(QStringLiteral("COMMENT=") + huge + QStringLiteral("\r\nCAMPAIGN=") + huge.left(5000) +
                         QStringLiteral("\r\nQ1=1\r\nDESC1=") + huge.left(3000) + QStringLiteral("\r\nEPRI1=1\r\n"));
  const QByteArray pdf = CreateOrderConfPdf(conf, services);
  ASSERT_FALSE(pdf.isEmpty());
  const QString path = keep(pdf, QStringLiteral("orderconf-long.pdf"));
  // No word may reach beyond the page width of 21 cm, which would happen if a long text were
  // printed without wrapping.
  for (const Word& w : words(path)) EXPECT_LE(w.xMax, 21.0 * kPdfPointsPerCm) << w.text.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  // Qt chooses its platform plugin while the application object is built, so the variable must be
  // set before that. Offscreen lets the tests run without a display, and a value already set by
  // the user is respected.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Fonts and painting in Qt need an application object, so it has to exist before the first
  // document is made and live until the tests are done.
  QGuiApplication app(argc, argv);
  // Screen texts follow the user's settings; the expectations are written for en-US ones.
  setUserFormatForTesting(userFormatFromLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
