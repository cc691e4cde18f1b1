/*
 * Runs the product side of the browser module, and parts of its office and frame counterparts,
 * against a local server. Most tests write through a call and read the result back through
 * another, so that a value is checked after its whole way to the server and back. Rights are
 * checked by repeating a call from a second session, and refusals by comparing the error text.
 * Returned tables belong to the module and are refilled by the next call of the same kind, so a
 * pointer shows the latest answer. The last test needs no server: it switches the access object to
 * offline mode and checks how the calls refuse.
 */
#include "backend/dmBrowserZIV.h"

#include "BackendFixture.h"
#include "backend/dmLumethZIV.h"
#include "backend/dmOfficeZIV.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

namespace {

// Gives the tests a session of the demo user and a browser module on it. Other users get a session
// and a module of their own inside the test, so the demo session stays logged in beside them.
class BrowserTest : public BackendTest {
protected:
  // The base set-up runs first, since the login and the module use the access object inherited
  // from it.
  void SetUp() override {
    BackendTest::SetUp();
    access->Login(QStringLiteral("demo"), kDemoPassword);
    browser = std::make_unique<TdmBrowserZIV>(*access);
  }
  std::unique_ptr<TdmBrowserZIV> browser;
};

// Builds an archive with a single entry in memory. It starts from an empty byte array, which makes
// a new archive, and Commit returns the finished bytes.
QByteArray zipOf(const QString& name, const QByteArray& content) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add(name, content);
  return zip.Commit();
}

}  // namespace

TEST_F(BrowserTest, ProductIdSpecsAndUpdate) {
  // The lookup answers whether a number is taken, not whether one may open the product: 100006
  // yields its ID although its specification is refused below. 0 means that the number is free.
  EXPECT_EQ(browser->GetProductId(QStringLiteral("100001")), 1);
  EXPECT_EQ(browser->GetProductId(QStringLiteral("100006")), 6);  // taken, though not ours
  EXPECT_EQ(browser->GetProductId(QStringLiteral("999999")), 0);

  MemTable* specs = browser->GetProductSpecs(1);
  ASSERT_EQ(specs->RecordCount(), 1);
  EXPECT_EQ(specs->FieldByName(QStringLiteral("OnHold")).AsString(), QStringLiteral("False"));
  // The same column read under another spelling and as a boolean: field names ignore case, and the
  // text "False" converts to false.
  EXPECT_FALSE(specs->FieldByName(QStringLiteral("onhold")).AsBoolean());
  EXPECT_EQ(specs->FieldByName(QStringLiteral("OwnerId")).AsInteger(), 1);
  EXPECT_EQ(specs->FieldByName(QStringLiteral("ownername")).AsString(), QStringLiteral("Demo Electronics AS"));
  EXPECT_TRUE(specs->FieldByName(QStringLiteral("nvps")).AsString().contains(QStringLiteral("ProductNumber=100001")));
  // Columns that must be present even when they hold nothing. The list has OwnerCmt in two
  // spellings, and both have to be found.
  for (const char* field : {"panelstate", "ProdCmt", "addl", "CamName", "Waste", "OwnerCmt", "Ownercmt", "ShipCmt",
                            "ShipCoID", "ShipName", "OrderCmt", "PosId", "styleid"})
    EXPECT_TRUE(specs->HasField(QLatin1String(field))) << field;
  EXPECT_EQ(browser->GetProductSpecs(999)->RecordCount(), 0);  // no row for no product
  EXPECT_EQ(browser->GetProductSpecs(5)->RecordCount(), 1);    // shared with us by the partner
  // A product that exists but is closed to the company is an error, while a number without a
  // product gives an empty table.
  EXPECT_EQ(error([&] { browser->GetProductSpecs(6); }),
            QStringLiteral("Your company has no access to product 100006\nError during call to browser/product"));

  const QString nvps = QStringLiteral("ProductID=1\r\nProductNumber=100001\r\nProductName=Renamed board");
  // The ProductID line inside the text tells which product is meant, and the call returns that ID.
  // The text read back equals the one sent, so an update replaces the whole text; lines left out
  // are gone, not merged.
  EXPECT_EQ(browser->UpdateProduct(nvps), 1);
  EXPECT_EQ(browser->GetProductSpecs(1)->FieldByName(QStringLiteral("nvps")).AsString(), nvps);
  const auto viewer = loggedIn(QStringLiteral("viewer"));
  TdmBrowserZIV viewerBrowser(*viewer);
  EXPECT_EQ(error([&] { viewerBrowser.UpdateProduct(nvps); }),
            QStringLiteral("You may not change product 100001\nError during call to browser/updateproduct"));
}

// Products and files posted are served back byte-identical.
TEST_F(BrowserTest, PublishAndFilesRoundTripByteIdentical) {
  QByteArray zip = zipOf(QStringLiteral("BOARDSPECS.TXT"), QByteArray("ProductName=x\r\n"));
  // A ZIP file begins with "PK" and two more signature bytes. Overwriting the first three keeps
  // the length, so the offsets inside the archive still fit, and the server must read the entries
  // despite the changed mark.
  zip.replace(0, 3, "QEL");  // a product file
  QBuffer zipStream(&zip);
  zipStream.open(QIODevice::ReadOnly);
  const int boardId = browser->PublishProduct(QStringLiteral("ProductName=Published board\r\nProductTypeID=1"), 0, &zipStream, {});
  ASSERT_GT(boardId, 0);
  // A null stream publishes a product without an archive, and the list in the last argument
  // relates it to the board. The board has to be published first, because its ID is needed here.
  const int panelId = browser->PublishProduct(QStringLiteral("ProductName=Published panel\r\nProductTypeID=3"), 0, nullptr, {boardId});
  ASSERT_GT(panelId, boardId);

  const auto back = browser->GetProduct(boardId);
  EXPECT_EQ(back->data(), zip);
  EXPECT_EQ(browser->GetProductFile(boardId)->data(), zip);
  // The two calls differ on a missing archive: GetProductFile returns null, while GetProduct
  // throws, as the next check shows. Callers choose by whether a missing file is normal for them.
  EXPECT_EQ(browser->GetProductFile(panelId), nullptr);  // published without an archive
  EXPECT_EQ(error([&] { browser->GetProduct(panelId); }),
            QStringLiteral("The product's file archive was not found\nError during call to fileservices/product/%1").arg(panelId));

  QByteArray binary;
  // The cast keeps the low 8 bits. As 7 is odd, the pattern runs through all 256 byte values (0,
  // 7, ... 252, 3, ...), zero bytes and line ends included, so a text conversion on the way would
  // show.
  for (int i = 0; i < 70000; ++i) binary.append(char(i * 7));
  QBuffer file(&binary);
  file.open(QIODevice::ReadOnly);
  // The result matches the number of entries the archive has afterwards: the specification it was
  // published with and the new file. The folder is part of the entry's name.
  EXPECT_EQ(browser->AddFileToProductFile(boardId, QStringLiteral("data/top.gbr"), file), 2);
  EXPECT_EQ(browser->GetProductContent(boardId, QStringLiteral("data/top.gbr"))->data(), binary);
  EXPECT_EQ(browser->GetProductContent(boardId, QStringLiteral("BOARDSPECS.TXT"))->data(), QByteArray("ProductName=x\r\n"));
  // A name that is not in the archive gives null and no error.
  EXPECT_EQ(browser->GetProductContent(boardId, QStringLiteral("missing.txt")), nullptr);
  EXPECT_EQ(browser->GetProductFileList(boardId), QStringLiteral("BOARDSPECS.TXT\r\ndata/top.gbr"));
  EXPECT_TRUE(browser->GetProduct(boardId)->data().startsWith("QEL"));  // the mark survives the edit

  QByteArray replaced = zipOf(QStringLiteral("only.txt"), QByteArray("1"));
  QBuffer replacedStream(&replaced);
  // The panel had no archive until now, so this call also adds a first one. The file has no
  // product mark and must come back as it is, without one being put in.
  EXPECT_TRUE(browser->PostProductFile(panelId, replacedStream));
  EXPECT_EQ(browser->GetProductFile(panelId)->data(), replaced);

  // Related products answer both ways.
  TdmOfficeZIV office(*access);
  // The link was stored when the panel was published with the board in its list. Here it is asked
  // for from the board's side, and the panel must appear.
  MemTable* related = office.GetRelatedProducts(boardId);
  ASSERT_EQ(related->RecordCount(), 1);
  EXPECT_EQ(related->FieldByName(QStringLiteral("prodname")).AsString(), QStringLiteral("Published panel"));
  EXPECT_EQ(related->FieldByName(QStringLiteral("prodtype")).AsInteger(), 3);
}

// The server builds the board of a package of CAM files; what it found damaged in them is told
// to the publisher, and the product is published all the same.
TEST_F(BrowserTest, PublishTellsTheServersWarnings) {
  // A small copper layer in millimetres with six decimals, so X50000000 is 50 mm. Two strokes 0.5
  // mm wide run from (10, 10) to (50, 10) and on to (50, 40).
  const QByteArray copper =
      "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nX10000000Y10000000D02*\n"
      "X50000000Y10000000D01*\nX50000000Y40000000D01*\nM02*\n";
  QByteArray flipped = copper;
  // One digit of the last coordinate becomes "&", with the length unchanged. The warning below
  // quotes the coordinate from that character on, "&000000".
  flipped.replace("X50000000Y40000000", "X50000000Y4&000000");
  for (const QByteArray& top : {copper, flipped}) {
    SCOPED_TRACE(top.toStdString());
    QByteArray zip = zipOf(QStringLiteral("board-02.gbr"), top);
    QBuffer zipStream(&zip);
    zipStream.open(QIODevice::ReadOnly);
    // Collects the messages that would be shown to the user. It lives inside the loop, so the
    // messages of one pass are not counted in the other.
    ScriptedMessages messages;
    EXPECT_GT(browser->PublishProduct(QStringLiteral("ProductName=Board\r\nProductTypeID=1"), 0,
                                      &zipStream, {}),
              0);
    if (top == copper) {
      EXPECT_EQ(messages.texts(), QStringList());
    } else {
      // The count is asserted before the element is read; with an empty list the test ends here
      // and does not index past its end.
      ASSERT_EQ(messages.texts().size(), 1);
      EXPECT_TRUE(messages.texts()[0].contains(
          QStringLiteral("board-02.gbr: Invalid character in a coordinate, \"&000000\"")))
          << messages.texts()[0].toStdString();
    }
  }
}

TEST_F(BrowserTest, PublishRightsAndResults) {
  const auto viewer = loggedIn(QStringLiteral("viewer"));
  TdmBrowserZIV viewerBrowser(*viewer);
  // The viewer can log in but not publish, so the refusal comes from the right and not from the
  // session.
  EXPECT_EQ(error([&] { viewerBrowser.PublishProduct(QStringLiteral("ProductName=x"), 0, nullptr, {}); }),
            QStringLiteral("Your account does not have the right to do this\nError during call to browser/publishproduct"));
  // Publishing for another company needs the office right.
  EXPECT_TRUE(error([&] { browser->PublishProduct(QStringLiteral("ProductName=x"), 2, nullptr, {}); })
                  .startsWith(QStringLiteral("Your account does not have the right")));
  // The third argument names the company published for: 0 is one's own, 2 is another one. What was
  // just refused to the demo user is allowed to the office login.
  const auto office = loggedIn(QStringLiteral("office"));
  TdmBrowserZIV officeBrowser(*office);
  EXPECT_GT(officeBrowser.PublishProduct(QStringLiteral("ProductName=For partner"), 2, nullptr, {}), 0);
  // A number already in use.
  EXPECT_EQ(error([&] { browser->PublishProduct(QStringLiteral("ProductNumber=100001\r\nProductName=x"), 0, nullptr, {}); }),
            QStringLiteral("The product number 100001 is already in use\nError during call to browser/publishproduct"));
}

// A package is sent from its file as base64 text made on the way: whatever its length (the text's
// last group padded or not, the file read in more than one piece), the server keeps the bytes.
TEST_F(BrowserTest, AStreamedPackageArrivesByteIdentical) {
  QTemporaryDir dir;
  // Base64 turns three bytes into four characters and pads the rest: 1 byte needs two padding
  // signs, 2 need one, 3 need none. 3 * 65536 * 2 + 2 = 393218 and 700001 both leave 2 bytes over,
  // after a text long enough to be made in several pieces.
  for (const int size : {1, 2, 3, 3 * 65536 * 2 + 2, 700001}) {
    QByteArray bytes(size, Qt::Uninitialized);
    // Seeding with the size gives the same bytes on each run, so a failure can be repeated, and
    // different bytes for each size.
    QRandomGenerator random{quint32(size)};
    for (char& c : bytes) c = char(random.generate());
    QFile file(dir.filePath(QStringLiteral("package-%1.zip").arg(size)));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(bytes);
    // After the write the file stands at its end and is not rewound here, so the call has to send
    // it from the start. The quotes in the name check that text sent beside the package is not
    // damaged either.
    const int id = browser->PublishProduct(QStringLiteral("ProductName=Streamed \"%1\"\r\nProductTypeID=1").arg(size),
                                           0, &file, {1});
    ASSERT_GT(id, 0) << size;
    const auto back = browser->GetProductFile(id);
    ASSERT_TRUE(back) << size;
    EXPECT_EQ(back->data(), bytes) << size;
    // The name is the first line of the text, so it is cut at the first CR before comparing.
    EXPECT_EQ(browser->GetProductSpecs(id)->FieldByName(QStringLiteral("nvps")).AsString().section(u'\r', 0, 0),
              QStringLiteral("ProductName=Streamed \"%1\"").arg(size));
  }
}

// A server that refuses the package, and a connection that drops while it is sent, are errors
// naming the call: nothing passes for a published product.
TEST_F(BrowserTest, ARefusedOrCutUploadFails) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("package.zip")));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // Two MiB are twice the limit of the small server below, even before base64 makes the text a
  // third longer.
  file.write(QByteArray(2 * 1024 * 1024, 'Z'));

  // A second server process with a body limit of 1 MiB, the 1048576 bytes of the message. The
  // shared server keeps its own limit, so other tests are not affected.
  ServerProcess small({QStringLiteral("--max-body-mb"), QStringLiteral("1")});
  ASSERT_TRUE(small.Started()) << small.Error().toStdString();
  // The small server needs its own access object, since both the address and the login belong to
  // one server.
  TdmAccessZIV smallAccess;
  smallAccess.SetServerUrl(small.Url());
  smallAccess.SetTimeoutMs(20000);
  smallAccess.Login(QStringLiteral("demo"), kDemoPassword);
  TdmBrowserZIV smallBrowser(smallAccess);
  EXPECT_EQ(error([&] { smallBrowser.PublishProduct(QStringLiteral("ProductName=x"), 0, &file, {}); }),
            QStringLiteral("The request body is larger than the server accepts (1048576 bytes)\n"
                           "Error during call to browser/publishproduct"));

  QTcpServer cutting;  // reads a part of each request, then drops the connection
  // Port 0 lets the system pick a free port, which is read back with serverPort when the address
  // is set.
  ASSERT_TRUE(cutting.listen(QHostAddress::LocalHost, 0));
  int connections = 0;
  // The test runs no event loop of its own, so these handlers get their turn while the publish
  // call below waits for its answer. They use the local variables by reference, which stay alive
  // for the whole test.
  QObject::connect(&cutting, &QTcpServer::newConnection, [&] {
    QTcpSocket* socket = cutting.nextPendingConnection();
    ++connections;
    // The byte count belongs to one connection and must outlive this handler, so the readyRead
    // handler shares its ownership. A local variable would be gone by the time data arrives.
    auto received = std::make_shared<qint64>(0);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
      *received += socket->readAll().size();
      // abort closes at once, without an orderly end. At 100000 bytes the request, about 2.8
      // million characters of base64, is still being sent, so the client loses the connection in
      // the middle of its upload.
      if (*received > 100000) socket->abort();
    });
  });
  access->SetServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(cutting.serverPort()));  // still logged in
  const QString text = error([&] { browser->PublishProduct(QStringLiteral("ProductName=x"), 0, &file, {}); });
  // At least one and not exactly one, which leaves room for a repeated connection. Without it the
  // error could come from a call that never got to the server.
  EXPECT_GE(connections, 1);
  EXPECT_TRUE(text.endsWith(QStringLiteral("\nError during call to browser/publishproduct"))) << text.toStdString();
  // A connection lost during the upload must not be reported with the words for a server that does
  // not answer.
  EXPECT_FALSE(text.startsWith(QStringLiteral("The server did not answer"))) << text.toStdString();
}

TEST_F(BrowserTest, SequencesListsAndTemplates) {
  // The first number depends on what was drawn before, so the test takes it as it comes and checks
  // that the next one is higher by one.
  const int a = browser->GetSeqNumber(5);
  EXPECT_EQ(browser->GetSeqNumber(5), a + 1);
  EXPECT_GT(browser->GetSeqNumber(61), 0);
  // The text has no second line naming a call, unlike the refusals that come back from the server.
  for (int illegal : {0, 3, 7, 62, -5})
    EXPECT_EQ(error([&] { browser->GetSeqNumber(illegal); }), QStringLiteral("Illegal sequence ID: %1").arg(illegal));

  MemTable* holidays = browser->GetHolidays();
  ASSERT_GE(holidays->RecordCount(), 3);
  EXPECT_EQ(holidays->FieldByName(QStringLiteral("daymonth")).AsString().size(), 5);
  EXPECT_GT(holidays->FieldByName(QStringLiteral("ProdSiteID")).AsInteger(), 0);
  EXPECT_TRUE(holidays->HasField(QStringLiteral("Description")));
  EXPECT_GE(browser->GetLeadTimes()->RecordCount(), 4);

  MemTable* lists = browser->GetMyPriceLists();
  // Locate leaves the cursor on list 13, and the XML read next is the one of that row.
  EXPECT_TRUE(lists->Locate([](MemTable& t) { return t.FieldByName(QStringLiteral("ListNo")).AsInteger() == 13; }));
  EXPECT_TRUE(lists->FieldByName(QStringLiteral("XML")).AsString().startsWith(QStringLiteral("<TarnisPriceList")));

  // 0 stands for the caller's own company. Naming another one, as with 2 below, needs a right the
  // demo user lacks.
  MemTable* office = browser->GetOfficeByCompany(0);
  ASSERT_EQ(office->RecordCount(), 1);
  for (const char* field : {"name", "address", "postcode", "city", "countryid", "phone", "email", "vat", "officerec", "CurrencyID"})
    EXPECT_TRUE(office->HasField(QLatin1String(field))) << field;
  EXPECT_EQ(error([&] { browser->GetOfficeByCompany(2); }),
            QStringLiteral("Your account does not have the right to do this\nError during call to browser/officebycompany"));

  MemTable* frames = browser->GetTemplate(QStringLiteral("FrameSet"));
  // A template can have several rows. The one with variant 0 comes first, so code that reads just
  // the first row gets the standard frames and not the company's variant.
  ASSERT_EQ(frames->RecordCount(), 2);  // the standard frames, then the demo company's variant
  EXPECT_EQ(frames->FieldByName(QStringLiteral("variant")).AsInteger(), 0);
  EXPECT_TRUE(frames->FieldByName(QStringLiteral("content")).AsString().startsWith(QStringLiteral("<TarnisFrames>")));
  MemTable* sheets = browser->GetTemplate(QStringLiteral("SheetSet"));
  ASSERT_EQ(sheets->RecordCount(), 1);
  EXPECT_TRUE(sheets->FieldByName(QStringLiteral("content")).AsString().startsWith(QStringLiteral("Width=")));
  // An unknown template name gives an empty table and no error.
  EXPECT_EQ(browser->GetTemplate(QStringLiteral("Nothing"))->RecordCount(), 0);

  MemTable* partners = browser->GetMyPartners();
  ASSERT_EQ(partners->RecordCount(), 1);
  EXPECT_EQ(partners->FieldByName(QStringLiteral("CID")).AsInteger(), 2);
  EXPECT_EQ(partners->FieldByName(QStringLiteral("Status")).AsString(), QStringLiteral("OK"));

  MemTable* names = browser->GetProductNamesByCompany(0);
  EXPECT_TRUE(names->Locate([](MemTable& t) { return t.FieldByName(QStringLiteral("ProdName")).AsString() == u"Demo test fixture"; }));
  MemTable* buildups = browser->GetProductBuildupsByCompany(0);
  ASSERT_EQ(buildups->RecordCount(), 1);
  // A build-up used by several products is one row, with the product numbers joined by a comma and
  // a space.
  EXPECT_EQ(buildups->FieldByName(QStringLiteral("prods")).AsString(), QStringLiteral("100001, 100002"));
  // A product without earlier sites gives an empty text, whereas one the company may not see gives
  // an error.
  EXPECT_EQ(browser->GetPreviousSites(1), QString());
  EXPECT_EQ(error([&] { browser->GetPreviousSites(6); }).section(u'\n', 1), QStringLiteral("Error during call to browser/previoussites"));
}

TEST_F(BrowserTest, SharesAndFolders) {
  const auto partner = loggedIn(QStringLiteral("partner"));
  TdmBrowserZIV partnerBrowser(*partner);
  // Shows that the partner has no access before the share, so that the successful read below can
  // be put down to the share.
  EXPECT_EQ(error([&] { partnerBrowser.GetProduct(2); }).section(u'\n', 0, 0),
            QStringLiteral("Your company has no access to product 100002"));
  // The receiving company comes first, then the giving one: product 100002 goes from company 1 to
  // company 2.
  const int share = browser->CreateShare(
      TZivTrnShareProduct::Create(2, 1, 0, QStringLiteral("Manuf"), QStringLiteral("Panel"), QStringLiteral("100002"), QString()));
  ASSERT_GT(share, 0);
  EXPECT_FALSE(partnerBrowser.GetProduct(2)->data().isEmpty());
  // The receiver can use the share but not remove it; that is left to the giver, who does it next.
  // The partner's access ends with it at once.
  EXPECT_EQ(error([&] { partnerBrowser.DeleteShare(share); }).section(u'\n', 1),
            QStringLiteral("Error during call to browser/share/%1").arg(share));
  browser->DeleteShare(share);
  EXPECT_THROW(partnerBrowser.GetProduct(2), EBackendError);
  // The companies are swapped here: the partner tries to give away 100001, a product of the demo
  // company, and is refused.
  EXPECT_THROW(partnerBrowser.CreateShare(TZivTrnShareProduct::Create(1, 2, 0, QStringLiteral("Manuf"), {}, QStringLiteral("100001"), {})),
               EBackendError);

  MemTable* folders = browser->GetFolders();
  EXPECT_TRUE(folders->Locate([](MemTable& t) { return t.FieldByName(QStringLiteral("Name")).AsString() == u"Controllers"; }));
  EXPECT_FALSE(folders->Locate([](MemTable& t) { return t.FieldByName(QStringLiteral("Name")).AsString() == u"Sensors"; }));
  // Folder 101 holds one product beforehand. It has two after this call and one again after the
  // removal, which takes the same record.
  browser->AddProductToFolder(TZivTrnProFolderProduct::Create(101, 1, 4));
  MemTable* inFolder = browser->GetFolderProducts(101);
  EXPECT_EQ(inFolder->RecordCount(), 2);
  browser->RemoveProductFromFolder(TZivTrnProFolderProduct::Create(101, 1, 4));
  EXPECT_EQ(browser->GetFolderProducts(101)->RecordCount(), 1);
  EXPECT_EQ(error([&] { browser->GetFolderProducts(102); }).section(u'\n', 0, 0),
            QStringLiteral("Your account does not have the right to do this"));
}

TEST_F(BrowserTest, CreateOrderStoresTheInternOrderNumber) {
  // The demo company's addresses and contacts, the seeded quotation's cell at its price (4521).
  TEMSOrder order = TEMSOrder::Create(0, 1700000000, 1, 1, 0, 10, 50, QStringLiteral("PO-42"));
  TEMSPosition position = TEMSPosition::Create(0, 1, 11, 52, 10, 51, 1, 1, 1, 1700100000, 1700200000, 240,
                                               QStringLiteral("1411-2323-2012-34567"), {}, 1);
  // Money is a whole number of ten-thousandths: 45210000 / 10000 = 4521, the price of the
  // quotation's cell.
  position.PositionLines.push_back(TEMSPositionLine::Create(0, 1, 45210000, 1000000, 1700000000, 100, 2000, 0, 1, 1, 1.0f, 1.0f, 1, 1.0f,
                                                            QStringLiteral("Boards"), 0));
  // The position is copied into the order, so its lines have to be added before this. A line added
  // to the local variable later would not be part of the order.
  order.Positions.push_back(position);
  const int orderId = browser->CreateOrder(order, true, false);
  EXPECT_GT(orderId, 0);
  // CreateOrder writes the number back into the record it was given. It follows from the ID: order
  // 1 would have 700001.
  EXPECT_EQ(order.InternOrderNumber, 700000 + orderId);
  // The records survive their JSON form.
  const TEMSOrder back = TEMSOrder::FromJson(order.ToJson());
  ASSERT_EQ(back.Positions.size(), 1u);
  ASSERT_EQ(back.Positions[0].PositionLines.size(), 1u);
  // The price is carried as an integer, so it must come back exactly, without a rounding margin.
  EXPECT_EQ(back.Positions[0].PositionLines[0].LocalPrice, 45210000);
  EXPECT_EQ(back.Positions[0].AtCustomerDate, 1700200000);
  EXPECT_EQ(back.CustomerOrderNumber, QStringLiteral("PO-42"));

  const auto viewer = loggedIn(QStringLiteral("viewer"));
  TdmBrowserZIV viewerBrowser(*viewer);
  // The same order was accepted from the demo user, so the refusal comes from the viewer's missing
  // right and not from the contents.
  EXPECT_EQ(error([&] { viewerBrowser.CreateOrder(order, false, false); }),
            QStringLiteral("Your account does not have the right to do this\nError during call to browser/createorder"));
}

TEST_F(BrowserTest, ComponentSearchTokenAndLog) {
  EXPECT_EQ(browser->GetNexarAccessToken(), QString());  // the local server holds none
  // The result is the running total and not the number just logged: 5, then 5 + 7 = 12. A negative
  // number is refused, so the total cannot be lowered through this call.
  EXPECT_EQ(browser->LogNexarParts(1, 5), 5);
  EXPECT_EQ(browser->LogNexarParts(1, 7), 12);
  EXPECT_EQ(error([&] { browser->LogNexarParts(1, -1); }),
            QStringLiteral("The field \"Qty\" must not be negative\nError during call to browser/lognexarparts"));
}

TEST_F(BrowserTest, LinkFiltersCommentsAndMix) {
  TdmLumethZIV lumeth(*access);
  // A company that has stored no filters gets an empty text.
  EXPECT_EQ(lumeth.GetImportFilters(), QString());
  // The #NL# marks take the place of line breaks and must come back as they were sent.
  const QString filters = QStringLiteral("[Altium]#NL#GTL=1#NL#GBL=2");
  EXPECT_TRUE(lumeth.PostImportFilters(filters));
  EXPECT_EQ(lumeth.GetImportFilters(), filters);
  // Another company's filters are its own.
  const auto partner = loggedIn(QStringLiteral("partner"));
  EXPECT_EQ(TdmLumethZIV(*partner).GetImportFilters(), QString());

  TdmOfficeZIV office(*access);
  // The first two values, 6 and 1, are the key that GetComments takes below. The second is the
  // product, as the refusal for product 6 shows.
  const int id = office.PostComment(TZivComment::Create(6, 1, true, QStringLiteral("Check the drill file")));
  EXPECT_GT(id, 0);
  MemTable* comments = office.GetComments(6, 1);
  ASSERT_EQ(comments->RecordCount(), 1);
  EXPECT_TRUE(comments->FieldByName(QStringLiteral("Popup")).AsBoolean());
  EXPECT_EQ(error([&] { office.PostComment(TZivComment::Create(6, 6, false, QStringLiteral("x"))); }),
            QStringLiteral("Your company has no access to product 100006\nError during call to office/comment"));

  MemTable* mix = office.GetMix(QStringLiteral("1001"));
  ASSERT_EQ(mix->RecordCount(), 1);
  EXPECT_TRUE(mix->FieldByName(QStringLiteral("NVPs")).AsString().contains(QStringLiteral("MixNo=1001")));
  EXPECT_EQ(mix->FieldByName(QStringLiteral("Frame")).AsString(), QStringLiteral("Standard"));
  // Without a match the call still returns the module's table, now empty, so callers look at the
  // record count and not for null.
  EXPECT_EQ(office.GetMix(QStringLiteral("9")), &office.FDMTMix);
  EXPECT_EQ(office.FDMTMix.RecordCount(), 0);
  // Mix numbers are integers: anything else is refused rather than looked up.
  for (const char* bad : {"M1001", "", "10.5", "1001; DROP TABLE mixes"}) {
    SCOPED_TRACE(bad);
    // "10.5" is a number but not a whole one, and the last text starts with the digits of an
    // existing mix. A conversion that stops at the first other character would look up 1001 for
    // it.
    EXPECT_EQ(error([&] { office.GetMix(QString::fromLatin1(bad)); }),
              QStringLiteral("The parameter \"mixno\" must be an integer\nError during call to tessant/mix"));
  }
  EXPECT_EQ(office.GetMix(QStringLiteral("1001"))->RecordCount(), 1);  // the server kept serving
}

// Offline, no call reaches the server (none listens at the address): each refuses as its
// callers expect.
TEST(BrowserOffline, EveryTypedCallIsRefusedWithoutAServer) {
  TdmAccessZIV access;
  access.SetServerUrl(QStringLiteral("http://127.0.0.1:1/"));
  // No login comes before this. The calls below must be refused because of the offline mode,
  // before a missing session or an unreachable address can matter.
  access.SetOfflineMode(true);
  TdmBrowserZIV browser(access);
  TdmOfficeZIV office(access);
  QByteArray bytes("x");
  QBuffer stream(&bytes);
  // There are two texts, one for each route a call can take: ExecuteEndpoint for single values,
  // files and posts, GetEMSFDClientData for calls that fetch a table. The cases thus also fix
  // which route a call uses.
  const QString endpoint = QStringLiteral("Call to ExecuteEndpoint not permitted in Offline mode");
  const QString dataset = QStringLiteral("Call to GetEMSFDClientData not permitted in Offline mode");
  TEMSOrder order;
  // clang-format off
  const struct { const char* name; std::function<void()> call; QString text; } cases[] = {
      {"GetProductId",        [&] { browser.GetProductId(QStringLiteral("100001")); }, endpoint},
      {"GetProductSpecs",     [&] { browser.GetProductSpecs(1); }, dataset},
      {"UpdateProduct",       [&] { browser.UpdateProduct(QStringLiteral("ProductID=1")); }, endpoint},
      {"PublishProduct",      [&] { browser.PublishProduct(QStringLiteral("x"), 0, nullptr, {}); }, endpoint},
      {"GetSeqNumber",        [&] { browser.GetSeqNumber(5); }, endpoint},
      {"GetPreviousSites",    [&] { browser.GetPreviousSites(1); }, endpoint},
      {"GetProductNames",     [&] { browser.GetProductNamesByCompany(0); }, dataset},
      {"GetProductBuildups",  [&] { browser.GetProductBuildupsByCompany(0); }, dataset},
      {"GetProduct",          [&] { browser.GetProduct(1); }, endpoint},
      {"GetProductFile",      [&] { browser.GetProductFile(1); }, endpoint},
      {"PostProductFile",     [&] { browser.PostProductFile(1, stream); }, endpoint},
      {"GetProductContent",   [&] { browser.GetProductContent(1, QStringLiteral("a")); }, endpoint},
      {"GetProductFileList",  [&] { browser.GetProductFileList(1); }, endpoint},
      {"AddFileToProductFile",[&] { browser.AddFileToProductFile(1, QStringLiteral("a"), stream); }, endpoint},
      {"GetHolidays",         [&] { browser.GetHolidays(); }, dataset},
      {"GetLeadTimes",        [&] { browser.GetLeadTimes(); }, dataset},
      {"GetMyPriceLists",     [&] { browser.GetMyPriceLists(); }, dataset},
      {"GetOfficeByCompany",  [&] { browser.GetOfficeByCompany(0); }, dataset},
      {"GetTemplate",         [&] { browser.GetTemplate(QStringLiteral("FrameSet")); }, dataset},
      {"GetMyPartners",       [&] { browser.GetMyPartners(); }, dataset},
      {"CreateShare",         [&] { browser.CreateShare({}); }, endpoint},
      {"DeleteShare",         [&] { browser.DeleteShare(1); }, endpoint},
      {"GetShares",           [&] { browser.GetShares(); }, dataset},
      {"GetFolders",          [&] { browser.GetFolders(); }, dataset},
      {"GetFolderProducts",   [&] { browser.GetFolderProducts(100); }, dataset},
      {"AddProductToFolder",  [&] { browser.AddProductToFolder({}); }, endpoint},
      {"RemoveFromFolder",    [&] { browser.RemoveProductFromFolder({}); }, endpoint},
      {"CreateOrder",         [&] { browser.CreateOrder(order, false, false); }, endpoint},
      {"GetNexarAccessToken", [&] { browser.GetNexarAccessToken(); }, endpoint},
      {"LogNexarParts",       [&] { browser.LogNexarParts(1, 1); }, endpoint},
      {"GetBrvCoID",          [&] { access.GetBrvCoIDFromTrnCoID(2); }, endpoint},
      {"GetRelatedProducts",  [&] { office.GetRelatedProducts(1); }, dataset},
      {"PostComment",         [&] { office.PostComment({}); }, endpoint},
      {"GetComments",         [&] { office.GetComments(6, 1); }, dataset},
      {"GetMix",              [&] { office.GetMix(QStringLiteral("1001")); }, dataset},
      {"GetAddresses",        [&] { browser.GetAddresses(); }, dataset},
      {"GetContactPersons",   [&] { browser.GetContactPersons(); }, dataset},
      {"GetContactInfo",      [&] { browser.GetContactInfo(10, 50); }, dataset},
      {"GetExchangeRates",    [&] { browser.GetCurrentExchangeRates(); }, dataset},
      {"GetShenzhenLists",    [&] { browser.GetShenzhenPriceLists(); }, endpoint},
      {"GetQuotation",        [&] { browser.GetQuotation(QStringLiteral("1")); }, dataset},
      {"GetInsertmquotation", [&] { browser.GetInsertmquotationFieldDefs(); }, dataset},
      {"GetInsertJO",         [&] { browser.GetInsertJOFieldDefs(); }, dataset},
      {"GetRfq",              [&] { browser.GetRfq(0, 0); }, dataset},
      {"PostRfq",             [&] { browser.FDMTRfq.AddField(QStringLiteral("ID"), FieldType::Integer);
                                    // Offline no definitions can be fetched, so the table gets a
                                    // column and a row by hand. That gives PostRfq something to
                                    // send.
                                    browser.FDMTRfq.Append(); browser.PostRfq(); }, endpoint},
      {"CreateZivRfq",        [&] { browser.CreateZivRfq(QStringLiteral("1"), QStringLiteral("1"), {}); }, endpoint},
      {"GetZivSuppliers",     [&] { browser.GetZivSuppliers(QStringLiteral("1")); }, dataset},
      {"GetProdOrderHistory", [&] { browser.GetProdOrderHistory(1); }, dataset},
      {"GetProdManufHistory", [&] { browser.GetProdManufHistory(1); }, dataset},
      {"GetProdQuotes",       [&] { browser.GetProdQuotes(1); }, dataset},
      {"GetProdReorderCount", [&] { browser.GetProdReorderCount(1); }, endpoint},
      {"GetMyOrderHistory",   [&] { browser.GetMyOrderHistory(); }, dataset},
      {"OrderConfirmation",   [&] { browser.OrderConfirmation(1, false); }, endpoint},
      {"GetPackList",         [&] { browser.GetPackList(1); }, dataset},
      {"GetMtsFile",          [&] { QString n; browser.GetMtsFile(QStringLiteral("cert"), 1, n); }, endpoint},
      {"GetConnectorClasses", [&] { browser.GetConnectorClasses(); }, dataset},
      {"GetConnectorProduct", [&] { browser.GetConnectorProductByName(QStringLiteral("x")); }, endpoint},
      {"GetTestCatalog",      [&] { browser.GetTestCatalog(); }, dataset},
      {"GetProdTestFixtures", [&] { browser.GetProdTestFixtures(QStringLiteral("1")); }, dataset},
      {"PostStencilFrame",    [&] { browser.PostStencilFrame({}, stream); }, endpoint},
      {"UpdateStencilFrame",  [&] { browser.UpdateStencilFrame({}, 1); }, endpoint},
      {"DeleteStencilFrame",  [&] { browser.DeleteStencilFrame(1); }, endpoint},
      {"LumethPostFrame",     [&] { TdmLumethZIV(access).PostStencilFrame(1, stream); }, endpoint},
      {"Login",               [&] { access.Login(QStringLiteral("demo"), QStringLiteral("demo")); },
                              QStringLiteral("Call to Login not permitted in Offline mode")},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      // Adds a failure without leaving the function, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const EBackendError& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
  // The link filters answer quietly instead.
  TdmLumethZIV lumeth(access);
  // These two do not throw: the first gives an empty text and the second false, so callers have to
  // look at the result to notice that nothing was stored.
  EXPECT_EQ(lumeth.GetImportFilters(), QString());
  EXPECT_FALSE(lumeth.PostImportFilters(QStringLiteral("x")));
  // The frame list stays as it was and a frame's file is nothing.
  lumeth.GetStencilFrames();
  // Nothing was loaded into this table before, so staying as it was means having no columns at
  // all.
  EXPECT_EQ(lumeth.FDMTStencilFrames.FieldCount(), 0);
  EXPECT_EQ(lumeth.GetStencilFrame(1), nullptr);
  // A job-order table without field definitions is not sent at all.
  browser.PostInsertJO();
}
