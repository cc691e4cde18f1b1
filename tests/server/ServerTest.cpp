#include "HttpGuard.h"
#include "PeerRequired.h"
#include "RawHttp.h"
#include "ServerProcess.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeature.h"
#include "board/QelProdFile.h"
#include "board/QelStream.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

class ServerTest : public ServerSuite {
protected:
  void SetUp() override { ASSERT_TRUE(server->Started()) << server->Error().toStdString(); }
};

}  // namespace

// Every malformed request gets a 4xx with a text, and the server keeps serving.
TEST_F(ServerTest, MalformedRequestsGet4xxWithTextAndServerKeepsServing) {
  const quint16 port = server->Port();
  const QByteArray token = login(port, QStringLiteral("demo"));
  ASSERT_FALSE(token.isEmpty());
  const QByteArray session = "X-Session-Token: " + token + "\r\n";
  const QByteArray md5Demo = md5(kDemoPassword);
  // clang-format off
  const struct { const char* name; QByteArray method; QByteArray path; QByteArray body; QByteArray headers; int status; } cases[] = {
      {"TruncatedJson",        "POST", "credentials/login", R"({"UserName":"demo","Passw)", {}, 400},
      {"JsonArrayNotObject",   "POST", "credentials/login", "[1,2,3]", {}, 400},
      {"EmptyBody",            "POST", "credentials/login", "", {}, 400},
      {"NameIsNumber",         "POST", "credentials/login", R"({"UserName":5,"Password":")" + md5Demo + "\"}", {}, 400},
      {"PasswordNotMd5",       "POST", "credentials/login", R"({"UserName":"demo","Password":"demo"})", {}, 400},
      {"NameTooLong",          "POST", "credentials/login", R"({"UserName":")" + QByteArray(257, 'n') + R"(","Password":")" + md5Demo + "\"}", {}, 400},
      {"WrongPassword",        "POST", "credentials/login", R"({"UserName":"demo","Password":")" + md5("nope") + "\"}", {}, 401},
      {"NoSession",            "GET",  "browser/holidays", QByteArray(), {}, 401},
      {"UnknownSession",       "GET",  "browser/holidays", QByteArray(), "X-Session-Token: 00ff\r\n", 401},
      {"UnknownResource",      "GET",  "browser/nosuchthing", QByteArray(), session, 404},
      {"WrongMethod",          "DELETE", "browser/holidays", QByteArray(), session, 405},
      {"PathArgNotInteger",    "GET",  "fileservices/product/abc", QByteArray(), session, 400},
      {"QueryNotInteger",      "GET",  "browser/product?ProdId=1x", QByteArray(), session, 400},
      {"QueryMissing",         "GET",  "browser/product", QByteArray(), session, 400},
      {"QtyIsText",            "POST", "browser/lognexarparts", R"({"ProdId":1,"Qty":"7"})", session, 400},
      {"QtyIsFraction",        "POST", "browser/lognexarparts", R"({"ProdId":1,"Qty":7.5})", session, 400},
      {"ZipNotBase64",         "POST", "browser/publishproduct", R"({"NVPs":"ProductName=x","Zip":"@@@"})", session, 400},
      {"RelatedIdsNotArray",   "POST", "browser/publishproduct", R"({"NVPs":"ProductName=x","RelatedIds":"1,2"})", session, 400},
      {"OrderWithoutPositions","POST", "browser/createorder", R"({"Order":{"Positions":[]}})", session, 400},
      {"FileNameEscapes",      "POST", "fileservices/productfileaddfile/1", R"({"Filename":"../x","Stream":""})", session, 400},
      {"ProductOfOtherCompany","GET",  "fileservices/product/6", QByteArray(), session, 403},
      {"ProductUnknown",       "GET",  "fileservices/product/999", QByteArray(), session, 404},
      {"IllegalSequence",      "GET",  "browser/seqnumber/3", QByteArray(), session, 400},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawResponse r = call(port, c.method, c.path, c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << r.body.toStdString();
    EXPECT_FALSE(r.body.trimmed().isEmpty());
    EXPECT_TRUE(r.headers.contains("text/plain")) << r.headers.toStdString();
  }
  EXPECT_EQ(call(port, "GET", "general/ping").status, 200);
}

// The guard answers before the body arrives: the server never buffers what it will refuse.
TEST_F(ServerTest, OversizedAndUnframedBodiesAreRefusedAtOnce) {
  const quint16 port = server->Port();
  // clang-format off
  const struct { const char* name; QByteArray request; int status; } cases[] = {
      {"HugeContentLength", "POST /credentials/login HTTP/1.1\r\nHost: x\r\nContent-Length: 4000000000\r\n\r\n" + QByteArray(65536, 'a'), 413},
      {"Chunked",           "POST /credentials/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 411},
      {"HugeHeader",        "GET /general/ping HTTP/1.1\r\nHost: x\r\nX-Filler: " + QByteArray(70000, 'b') + "\r\n\r\n", 431},
      {"LengthNotNumber",   "POST /credentials/login HTTP/1.1\r\nHost: x\r\nContent-Length: ten\r\n\r\n", 400},
      // What is no HTTP request line was closed without a word.
      {"GarbageLine",       "GARBAGE\r\n\r\n", 400},
      {"NoVersion",         "GET /general/ping\r\nHost: x\r\n\r\n", 400},
      {"TlsHello",          QByteArray("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\r\n\r\n", 17), 400},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawResponse r = rawRequest(port, c.request);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.body.isEmpty());
  }
  EXPECT_EQ(call(port, "GET", "general/ping").status, 200);
}

TEST_F(ServerTest, BodyLimitIsAnOption) {
  ServerProcess small({QStringLiteral("--max-body-mb"), QStringLiteral("1")});
  ASSERT_TRUE(small.Started()) << small.Error().toStdString();
  const QByteArray justOver = "{\"UserName\":\"" + QByteArray(1024 * 1024, 'u') + "\"}";
  EXPECT_EQ(call(small.Port(), "POST", "credentials/login", justOver).status, 413);
  const QByteArray under = "{\"UserName\":\"x\",\"Pad\":\"" + QByteArray(1000 * 1000, 'u') +
                           "\",\"Password\":\"" + md5("x") + "\"}";
  EXPECT_EQ(call(small.Port(), "POST", "credentials/login", under).status, 401);
}

// Passwords are stored as salted PBKDF2 of what the client sends: neither the password nor its
// MD5 is in the file, and equal passwords get different hashes.
TEST_F(ServerTest, StoresOnlySaltedHashesOfPasswords) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
  {
    db.setDatabaseName(server->DbPath());
    ASSERT_TRUE(db.open());
    QSqlQuery q(QStringLiteral("SELECT salt, hash, iterations FROM users"), db);
    QSet<QByteArray> hashes;
    int rows = 0;
    while (q.next()) {
      ++rows;
      const QByteArray salt = q.value(0).toByteArray();
      const QByteArray hash = q.value(1).toByteArray();
      EXPECT_GE(salt.size(), 16);
      EXPECT_EQ(hash.size(), 32);
      EXPECT_NE(hash.toHex(), md5(kDemoPassword));
      EXPECT_GE(q.value(2).toInt(), 10000);
      hashes.insert(hash);
    }
    EXPECT_GE(rows, 4);
    EXPECT_EQ(hashes.size(), rows);  // every seeded user has the same password
    QFile file(server->DbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(md5(kDemoPassword)));
    db.close();
  }
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
}

TEST_F(ServerTest, KeepsDataAcrossRestartsAndSeedsOnlyOnce) {
  QTemporaryDir dir;
  const QString dbPath = dir.filePath(QStringLiteral("kept.db"));
  QByteArray publishedId;
  {
    ServerProcess first({}, dbPath);
    ASSERT_TRUE(first.Started()) << first.Error().toStdString();
    const QByteArray token = login(first.Port(), QStringLiteral("demo"));
    const RawResponse r = call(first.Port(), "POST", "browser/publishproduct",
                               R"({"NVPs":"ProductName=Kept board\r\nProductTypeID=1"})", "X-Session-Token: " + token + "\r\n");
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    publishedId = QByteArray::number(QJsonDocument::fromJson(r.body).object().value(QStringLiteral("result")).toInt());
  }
  ServerProcess second({QStringLiteral("--demo-password"), QStringLiteral("other")}, dbPath);
  ASSERT_TRUE(second.Started()) << second.Error().toStdString();
  const QByteArray token = login(second.Port(), QStringLiteral("demo"));  // the first start's password holds
  ASSERT_FALSE(token.isEmpty());
  const RawResponse r = call(second.Port(), "GET", "browser/product?ProdId=" + publishedId, {}, "X-Session-Token: " + token + "\r\n");
  ASSERT_EQ(r.status, 200);
  EXPECT_TRUE(r.body.contains("Kept board"));
  const RawResponse names = call(second.Port(), "GET", "browser/productnamesbycompany", {}, "X-Session-Token: " + token + "\r\n");
  EXPECT_EQ(names.body.count("Demo controller board"), 1);  // not seeded twice
}

TEST_F(ServerTest, ListensOnLoopbackOnly) {
  // 127.0.0.2 is this machine too: a server bound to every interface would accept it.
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.2"), server->Port());
  EXPECT_FALSE(socket.waitForConnected(2000));
}

// The framing parser on its own: bytes split anywhere must give the same verdicts.
TEST(HttpFraming, SplitsAnywhereGiveTheSameVerdict) {
  const QByteArray two = "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloPOST /b HTTP/1.1\r\ncontent-length: 50\r\n\r\n";
  for (qsizetype cut = 0; cut <= two.size(); ++cut) {
    server::HttpFraming framing(10);
    SCOPED_TRACE(cut);
    const auto a = framing.Feed(two.left(cut));
    const auto b = framing.Feed(two.mid(cut));
    // The first request fits, the second announces 50 > 10 bytes.
    const auto verdict = a != server::HttpFraming::Verdict::Ok ? a : b;
    EXPECT_EQ(verdict, server::HttpFraming::Verdict::TooLarge);
  }
  // A body that looks like a header block is not taken for one.
  server::HttpFraming framing(100);
  EXPECT_EQ(framing.Feed("POST / HTTP/1.1\r\nContent-Length: 40\r\n\r\nx\r\nContent-Length: 999999\r\n\r\n12345678"),
            server::HttpFraming::Verdict::Ok);
}

// With the room of login bodies full, a login body that comes whole at once is let in; one that
// comes in parts, or behind a whole request its connection has not handed on, is refused.
TEST(HttpFraming, AFullLoginRoomLetsInOnlyBodiesThatComeWhole) {
  using server::BodyBudgets;
  using Verdict = server::HttpFraming::Verdict;
  const auto budgets = std::make_shared<BodyBudgets>(1 << 20, 1 << 20, 1 << 20);
  for (int address = 0; address < BodyBudgets::kAddressShare; ++address)
    ASSERT_TRUE(budgets->Take(BodyBudgets::kLogin, QStringLiteral("10.0.0.%1").arg(address),
                              BodyBudgets::kLoginRoomBytes / BodyBudgets::kAddressShare));
  const QByteArray head = "POST /credentials/login HTTP/1.1\r\nContent-Length: 10\r\n\r\n";
  // clang-format off
  const struct { const char* name; QList<QByteArray> parts; Verdict verdict; } cases[] = {
      {"Whole",            {head + "0123456789"},                     Verdict::Ok},
      {"HeadApart",        {head, "0123456789"},                      Verdict::Ok},
      {"InParts",          {head + "01234", "56789"},                 Verdict::Busy},
      {"BehindAWholeOne",  {head + "0123456789" + head + "0123456789"}, Verdict::Busy},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server::HttpFraming framing(1 << 20, budgets, {}, QStringLiteral("10.0.1.1"));
    Verdict verdict = Verdict::Ok;
    for (const QByteArray& part : c.parts)
      if (verdict == Verdict::Ok) verdict = framing.Feed(part);
    EXPECT_EQ(verdict, c.verdict);
  }
}

// The materials catalogue stand-in: compact pages that begin as the outside service's do, every
// kind of material the windows ask for, one material of the older layout, "[]" after the last
// page; no session.
TEST_F(ServerTest, MaterialsCatalogueStandIn) {
  QStringList functions;
  int materials = 0;
  int olderLayout = 0;
  int page = 1;
  for (;; ++page) {
    const RawResponse r = call(server->Port(), "GET", "api/v1/materials?page=" + QByteArray::number(page));
    ASSERT_EQ(r.status, 200) << page;
    if (r.body == "[]") break;
    ASSERT_LT(page, 20) << "the stand-in never ends";
    EXPECT_TRUE(r.body.startsWith(R"([{"version":2.0,"circuitdata_)")) << r.body.left(60).toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    for (const QJsonValue& v : doc.array()) {
      ++materials;
      functions << v.toObject().value(QStringLiteral("function")).toString();
      if (v.toObject().contains(QStringLiteral("circuitdata_version"))) ++olderLayout;
    }
  }
  EXPECT_EQ(page, 5);
  EXPECT_EQ(materials, 15);
  EXPECT_EQ(olderLayout, 1);
  functions.removeDuplicates();
  functions.sort();
  EXPECT_EQ(functions, (QStringList{QStringLiteral("conductive"), QStringLiteral("dielectric"),
                                    QStringLiteral("soldermask"), QStringLiteral("stiffener")}));
  EXPECT_EQ(call(server->Port(), "GET", "api/v1/materials?page=0").status, 400);
  EXPECT_EQ(call(server->Port(), "GET", "api/v1/materials?page=two").status, 400);
  EXPECT_EQ(call(server->Port(), "GET", "api/v1/materials?page=99").body, "[]");
}

// The fixture designers publish a test fixture without related IDs: the server relates it to the
// board its "BasedOnProd" names, so pairing finds it, but only a board the publisher may see.
TEST_F(ServerTest, PublishedTestFixtureIsRelatedToItsBoard) {
  const QByteArray demo = "X-Session-Token: " + login(server->Port(), QStringLiteral("demo")) + "\r\n";
  const QByteArray zip("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);  // an empty archive, as bytes
  const auto publish = [&](const char* number, const char* basedOn) {
    const QByteArray body = R"({"NVPs":"ProductTypeID=24\r\nProductNumber=)" + QByteArray(number) +
                            R"(\r\nProductName=Fixture\r\nBasedOnProd=)" + QByteArray(basedOn) + R"(","Zip":")" +
                            zip.toBase64() + R"("})";
    const RawResponse r = call(server->Port(), "POST", "browser/publishproduct", body, demo);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("result")).toInt();
  };
  const int id = publish("100001fb", "100001");
  // The owner as the owner dialogs give it: the trading firm's number of the user's company.
  const RawResponse own = call(server->Port(), "POST", "browser/publishproduct",
                               R"({"NVPs":"ProductTypeID=24\r\nProductNumber=100001ft\r\nBasedOnProd=100001","OwnerID":5001})", demo);
  EXPECT_EQ(own.status, 200) << own.body.toStdString();
  const RawResponse paired = call(server->Port(), "GET", "browser/prodtestfixtures?ProdNo=100001", {}, demo);
  ASSERT_EQ(paired.status, 200);
  EXPECT_TRUE(paired.body.contains("100001fb")) << paired.body.toStdString();
  const RawResponse archive = call(server->Port(), "GET", "fileservices/product/" + QByteArray::number(id), {}, demo);
  EXPECT_EQ(archive.status, 200);
  EXPECT_TRUE(archive.body == zip || archive.body.contains(zip.toBase64())) << "the archive comes back as published";

  // A board of another company that the publisher cannot see gets no fixture related to it.
  publish("100006fb", "100006");
  const QByteArray partner = "X-Session-Token: " + login(server->Port(), QStringLiteral("partner")) + "\r\n";
  const RawResponse others = call(server->Port(), "GET", "browser/prodtestfixtures?ProdNo=100006", {}, partner);
  EXPECT_EQ(others.status, 200);
  EXPECT_FALSE(others.body.contains("100006fb"));
}

// A board published as CAM files only (as the CAM import publishes) is stored with the board made
// of them, marked as a product file, its members kept; the record names who published it. Other
// packages are stored as they came.
namespace {

// The corpus' hellboard zipped as a customer sends it; the member named cut holds only the first
// half of its lines, as an upload broken off.
QByteArray hellboardZip(const QString& cut = {}) {
  const QDir folder(corpusDir() + QStringLiteral("/gerbv/example/hellboard"));
  ZipArchive cam(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const QString& name : folder.entryList({QStringLiteral("hellboard.*")}, QDir::Files, QDir::Name)) {
    QFile f(folder.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray bytes = f.readAll();
    cam.Add(name, name == cut ? bytes.left(bytes.lastIndexOf('\n', bytes.size() / 2) + 1) : bytes);
  }
  return cam.Commit();
}

}  // namespace

TEST_F(ServerTest, ABoardPublishedAsCamFilesIsStoredWithItsBoard) {
  const QByteArray camZip = hellboardZip();
  const ZipArchive cam(camZip);
  ASSERT_GE(cam.Count(), 5);
  ZipArchive notes(QByteArray(), ZipArchive::Mode::ReadWrite);
  notes.Add(QStringLiteral("readme.txt"), "The files follow by mail.\r\n");
  const QByteArray notesZip = notes.Commit();
  const QByteArray demo = "X-Session-Token: " + login(server->Port(), QStringLiteral("demo")) + "\r\n";
  // clang-format off
  const struct { const char* name; int type; QByteArray zip; bool board; } cases[] = {
      {"BoardOfCamFiles",   1,  camZip,   true},
      {"PanelOfCamFiles",   3,  camZip,   true},
      {"FixtureOfCamFiles", 24, camZip,   false},  // no board product
      {"BoardOfNotes",      1,  notesZip, false},  // nothing to make a board of
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray body = R"({"NVPs":"ProductTypeID=)" + QByteArray::number(c.type) + R"(\r\nProductName=)" +
                            QByteArray(c.name) + R"(","Zip":")" + c.zip.toBase64() + R"("})";
    const RawResponse r = call(server->Port(), "POST", "browser/publishproduct", body, demo);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    const int id = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("result")).toInt();
    const RawResponse stored = call(server->Port(), "GET", "fileservices/product/" + QByteArray::number(id), {}, demo);
    ASSERT_EQ(stored.status, 200);
    QByteArray package = stored.body;
    if (!package.startsWith("PK") && !package.startsWith("QEL")) package = QByteArray::fromBase64(package);
    if (!c.board) {
      EXPECT_EQ(package, c.zip) << "stored as it came";
      continue;
    }
    EXPECT_TRUE(package.startsWith("QEL")) << "marked as a product file";
    QBuffer file(&package);
    file.open(QIODevice::ReadWrite);
    QString why;
    const std::unique_ptr<TQelBoard> board = CreateFromProdFile(file, &why);
    ASSERT_TRUE(board) << why.toStdString();
    const TQelStepItem* step = board->Step();
    EXPECT_EQ(step->GetCopperLayerCount(), 4);
    EXPECT_TRUE(step->FLayers.GetFirstItemWithLayerID(256)) << "the outline";
    EXPECT_FALSE(step->Name().isEmpty()) << "named by its number";
    RestoreZipSignature(package);
    EXPECT_EQ(ZipArchive(package).Count(), cam.Count() + 1) << "the customer's members stay";

    const RawResponse record = call(server->Port(), "GET", "browser/product?ProdId=" + QByteArray::number(id), {}, demo);
    EXPECT_TRUE(record.body.contains("PublisherID=1001")) << record.body.toStdString();
    EXPECT_TRUE(record.body.contains("PublisherName=demo")) << record.body.toStdString();
  }
}

// A board published as CAM files of which one was cut short is stored, as far as it could be
// read, and the answer tells the publisher which file and what, beside the product's ID; a whole
// board's answer tells nothing more.
TEST_F(ServerTest, ADamagedBoardPublishedAsCamFilesIsToldToThePublisher) {
  const QByteArray demo =
      "X-Session-Token: " + login(server->Port(), QStringLiteral("demo")) + "\r\n";
  for (const QString& cut : {QString(), QStringLiteral("hellboard.back.gbr")}) {
    SCOPED_TRACE(cut.toStdString());
    const QByteArray body = R"({"NVPs":"ProductTypeID=1\r\nProductName=Cut","Zip":")" +
                            hellboardZip(cut).toBase64() + R"("})";
    const RawResponse r = call(server->Port(), "POST", "browser/publishproduct", body, demo);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(r.body).object();
    EXPECT_GT(answer.value(QStringLiteral("result")).toInt(), 0) << r.body.toStdString();
    const QString warnings = answer.value(QStringLiteral("warnings")).toString();
    if (cut.isEmpty()) {
      EXPECT_FALSE(answer.contains(QStringLiteral("warnings"))) << r.body.toStdString();
    } else {
      // The file is cut inside a region: the reader says so too, each line naming the file.
      const QStringList lines = warnings.split(QStringLiteral("\r\n"));
      EXPECT_TRUE(lines.contains(QStringLiteral("hellboard.back.gbr: End of file encountered without a stop "
                                                "command (M02). The file may be incomplete.")))
          << r.body.toStdString();
      for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("hellboard.back.gbr: "))) << line.toStdString();
    }
  }
}

// An order names cells that were quoted to the caller's company at their price, and addresses of
// its own: the seeded quotation of board 1 has 10 and 15 days and 100 and 200 pieces, and prices
// for 100 pieces only (4521 in 10 days, 4100 in 15).
TEST_F(ServerTest, OrdersOnlyQuotedCellsAtTheirPriceToOwnAddresses) {
  const quint16 port = server->Port();
  const auto session = [&](const char* user) {
    return "X-Session-Token: " + login(port, QString::fromLatin1(user)) + "\r\n";
  };
  const QByteArray demo = session("demo"), partner = session("partner"), office = session("office");
  // The partner's quotation of its board 5, which it shares with the demo company.
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("quotes"));
    db.setDatabaseName(server->DbPath());
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO quotations(licenseid, productid, quotenumber, days, qty, prices, trncoid) "
                                      "VALUES(1003, 5, '55555', '10', '100', '11=1|500|0', 2)")));
    // A later row of the same quotation quotes 15 days too: its cell counts, the first row's
    // cell stays the first row's.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "INSERT INTO quotations(licenseid, productid, quotenumber, days, qty, prices, trncoid) "
        "VALUES(1003, 5, '55555', '10,15', '100', '11=1|900|0' || char(13, 10) || '21=1|600|0', "
        "2)")));
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("quotes"));
  struct Line {
    int event;
    int amount;
    qint64 price;  // in ten-thousandths
  };
  const auto order = [](const char* number, int productId, int hours, std::initializer_list<Line> lines,
                        const char* addresses = "") {
    QByteArray json;
    for (const Line& l : lines)
      json += (json.isEmpty() ? "" : ",") + QStringLiteral(R"({"EventTypeId":%1,"Amount":%2,"LocalPrice":%3})")
                                                .arg(l.event).arg(l.amount).arg(l.price).toUtf8();
    return QStringLiteral(R"({"Order":{"OrderDate":1,"Positions":[{"PositionNo":1,"ProductId":%2,"QuotationNumber":"%1",)"
                          R"("QuotationHours":%3,%5"PositionLines":[%4]}]}})")
        .arg(QLatin1String(number))
        .arg(productId)
        .arg(hours)
        .arg(QString::fromUtf8(json), QLatin1String(addresses))
        .toUtf8();
  };
  const char* const q = "14112323201234567";
  // clang-format off
  const struct { const char* name; QByteArray body; QByteArray headers; int status; const char* text; } cases[] = {
      {"QuotedCell",        order("1411-2323-2012-34567", 1, 240, {{2000, 100, 45210000}}), demo,  200, "result"},
      {"OtherQuotedCell",   order(q, 1, 360, {{2000, 100, 41000000}}),    demo,    200, "result"},
      {"OfficeOrdersAny",   order(q, 1, 240, {{2000, 100, 45210000}}),    office,  200, "result"},
      {"QuoteDiscountLine", order(q, 1, 240, {{2000, 100, 46000000}, {2005, 0, -790000}}), demo, 200, "result"},
      {"UnquotedLeadTime",  order(q, 1, 48, {{2000, 100, 45210000}}),     demo,    400, "no price for 100 pieces in 2 days"},
      {"UnquotedQuantity",  order(q, 1, 240, {{2000, 150, 45210000}}),    demo,    400, "no price for 150 pieces"},
      {"CellWithoutPrice",  order(q, 1, 240, {{2000, 200, 45210000}}),    demo,    400, "no price for 200 pieces"},
      {"HalfADay",          order(q, 1, 252, {{2000, 100, 45210000}}),    demo,    400, "no price"},
      {"UnknownQuotation",  order("99999", 1, 240, {{2000, 100, 45210000}}), demo, 400, "is not stored for product 1"},
      {"OtherProduct",      order(q, 2, 240, {{2000, 100, 45210000}}),    demo,    400, "is not stored for product 2"},
      {"NoQuotation",       order("", 1, 240, {{2000, 100, 45210000}}),   demo,    400, "is not stored"},
      {"ForeignQuotation",  order("55555", 5, 240, {{2000, 100, 5000000}}), demo,  403, "belongs to another company"},
      {"OwnQuotation",      order("55555", 5, 240, {{2000, 100, 5000000}}), partner, 200, "result"},
      {"CellOfALaterRow",   order("55555", 5, 360, {{2000, 100, 6000000}}), partner, 200, "result"},
      {"FirstRowsCell",     order("55555", 5, 240, {{2000, 100, 5000000}}), partner, 200, "result"},
      {"LaterRowsLeadTime", order("55555", 5, 360, {{2000, 100, 5000000}}), partner, 400, "at 600, not 500"},
      // What the customer may not choose: the count and the price.
      {"NegativePieces",    order(q, 1, 240, {{2000, -5, 45210000}}),     demo,    400, "amount must not be negative"},
      {"NoPieces",          order(q, 1, 240, {{2000, 0, 45210000}}),      demo,    400, "positive number of pieces"},
      {"NoMainLine",        order(q, 1, 240, {{2005, 0, 45210000}}),      demo,    400, "positive number of pieces"},
      {"BelowTheQuote",     order(q, 1, 240, {{2000, 100, 1}}),           demo,    400, "at 4521, not 0.0001"},
      {"NegativePrice",     order(q, 1, 240, {{2000, 100, -45210000}}),   demo,    400, "price must be positive"},
      {"DiscountedToNought",order(q, 1, 240, {{2000, 100, 45210000}, {2005, 0, -45210000}}), demo, 400, "price must be positive"},
      {"NegativeOtherLine", order(q, 1, 240, {{2000, 100, 45210000}, {2001, -3, 0}}), demo, 400, "must not be negative"},
      // Every main line is a quoted cell at its price, not only the last one.
      {"UnquotedFirstMain", order(q, 1, 240, {{2000, 1000000, 1}, {2000, 100, 45210000}}), demo, 400, "no price for 1000000 pieces"},
      {"CheapFirstMain",    order(q, 1, 240, {{2000, 100, 1}, {2000, 100, 45210000}}), demo, 400, "at 4521, not 0.0001"},
      // Deliveries and invoices are the business's lines, not the customer's.
      {"InvoiceLine",       order(q, 1, 240, {{2000, 100, 45210000}, {2003, 1, -45200000}}), demo, 400, "must be 2000, 2002, 2005 or 2006, not 2003"},
      // Addresses and contacts: the demo company's own, never the partner's (address 20, contact 60).
      {"OwnAddresses",      order(q, 1, 240, {{2000, 100, 45210000}}, R"("DeliveryAddrId":11,"DeliveryAttId":52,"InvoiceAddrId":13,"InvoiceAttId":50,)"), demo, 200, "result"},
      {"ForeignDelivery",   order(q, 1, 240, {{2000, 100, 45210000}}, R"("DeliveryAddrId":20,)"), demo, 403, "address 20 is not one of your company's"},
      {"ForeignInvoice",    order(q, 1, 240, {{2000, 100, 45210000}}, R"("InvoiceAddrId":20,)"),  demo, 403, "address 20 is not one of your company's"},
      {"ForeignContact",    order(q, 1, 240, {{2000, 100, 45210000}}, R"("DeliveryAddrId":10,"DeliveryAttId":60,)"), demo, 403, "contact 60 is not one of your company's"},
      {"UnknownAddress",    order(q, 1, 240, {{2000, 100, 45210000}}, R"("InvoiceAddrId":999,)"), demo, 403, "address 999"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawResponse r = call(port, "POST", "browser/createorder", c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains(c.text)) << r.body.toStdString();
  }
  // Pieces are whole: 10.5 is refused, not stored as 10 and printed as 11.
  QByteArray fractional = order(q, 1, 240, {{2000, 100, 45210000}});
  fractional.replace(R"("Amount":100)", R"("Amount":100.5)");
  const RawResponse half = call(port, "POST", "browser/createorder", fractional, demo);
  EXPECT_EQ(half.status, 400);
  EXPECT_TRUE(half.body.contains("\"Amount\" must be an integer")) << half.body.toStdString();
  // A rebate of a kind the confirmation did not print: the printed lines and the total are the
  // stored ones, one figure (4521.00 - 4520.00 = 1.00, not 4521.00).
  const RawResponse rebated =
      call(port, "POST", "browser/createorder",
           order(q, 1, 240, {{2000, 100, 45210000}, {2006, 0, -45200000}}), demo);
  ASSERT_EQ(rebated.status, 200) << rebated.body.toStdString();
  const int orderId =
      QJsonDocument::fromJson(rebated.body).object().value(QStringLiteral("result")).toInt();
  const RawResponse confirmation =
      call(port, "GET", "browser/orderconfirmation/" + QByteArray::number(orderId), {}, demo);
  ASSERT_EQ(confirmation.status, 200) << confirmation.body.toStdString();
  const QStringList page = QJsonDocument::fromJson(confirmation.body)
                               .object()
                               .value(QStringLiteral("result"))
                               .toArray()
                               .at(0)
                               .toString()
                               .split(QStringLiteral("\r\n"));
  double printed = 0;
  for (const QString& line : page)
    if (line.startsWith(QStringLiteral("EPRI"))) printed += line.section(u'=', 1).toDouble();
  EXPECT_TRUE(page.contains(QStringLiteral("TOTAL=1.00"))) << page.join(u' ').toStdString();
  EXPECT_DOUBLE_EQ(printed, 1.00);
  EXPECT_TRUE(page.contains(QStringLiteral("EPRI2=-4520.00"))) << page.join(u' ').toStdString();
  // The order's own (ordered-by) address too.
  const QByteArray foreignOrderer = QByteArray(order(q, 1, 240, {{2000, 100, 45210000}})).replace(R"({"OrderDate":1,)", R"({"OrderDate":1,"OrderByAddrId":20,"OrderByAttId":60,)");
  EXPECT_EQ(call(port, "POST", "browser/createorder", foreignOrderer, demo).status, 403);
}

// A folder of real CAM files seeded as a board product gets the record an import would publish:
// the board's size, copper count, standard build and the drill file's holes.
TEST(SeededCorpusBoard, CarriesTheSizeBuildAndHolesOfItsFiles) {
  const QDir folder(corpusDir() + QStringLiteral("/gerbv/example/hellboard"));
  QFile drill(folder.filePath(QStringLiteral("hellboard.plated-drill.cnc")));
  if (!drill.open(QIODevice::ReadOnly)) QEL_CORPUS_MISSING();
  int holes = 0;  // one coordinate line per hole, all with the one tool (0.028 in)
  for (const QByteArray& line : drill.readAll().split('\n')) holes += line.startsWith('X') ? 1 : 0;

  ServerProcess server({QStringLiteral("--seed-board"), folder.absolutePath()});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  const QByteArray session = "X-Session-Token: " + login(server.Port(), QStringLiteral("demo")) + "\r\n";
  const RawResponse idReply = call(server.Port(), "GET", "browser/productid/100010", {}, session);
  ASSERT_EQ(idReply.status, 200) << idReply.body.toStdString();
  const int id = QJsonDocument::fromJson(idReply.body).object().value(QStringLiteral("result")).toInt();
  ASSERT_GT(id, 0);
  const RawResponse r = call(server.Port(), "GET", "browser/product?ProdId=" + QByteArray::number(id), {}, session);
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  const QJsonObject table = QJsonDocument::fromJson(r.body).object();
  int nvpsAt = -1;
  const QJsonArray fields = table.value(QStringLiteral("fields")).toArray();
  for (int i = 0; i < fields.size(); ++i)
    if (fields[i].toObject().value(QStringLiteral("name")).toString() == QStringLiteral("nvps")) nvpsAt = i;
  ASSERT_GE(nvpsAt, 0);
  const TtrnProduct p(table.value(QStringLiteral("rows")).toArray().at(0).toArray().at(nvpsAt).toString());

  EXPECT_EQ(p.ProdNr(), QStringLiteral("100010"));
  EXPECT_EQ(p.Name(), QStringLiteral("hellboard"));
  EXPECT_TRUE(p.IsBoard());
  // The outline's size: the board the design file gives (hellboard.pcb: 400000 x 400000 in
  // hundredths of a mil, 101.6 mm square), not the box of every layer (104.8 x 127.2, its
  // fabrication drawing's text below the board included).
  EXPECT_NEAR(p.SizeX(), 101.6, 0.05);
  EXPECT_NEAR(p.SizeY(), 101.6, 0.05);
  EXPECT_EQ(p.Layers(), 4);  // front, back and gEDA's two inner groups (ground and power)
  EXPECT_EQ(p.StyleID(), 4001);
  EXPECT_EQ(p.Buildup(), QStringLiteral("1600=P 18 x 35 x 35 x 18 P"));
  EXPECT_EQ(holes, 360);
  EXPECT_EQ(p.HolesPT(), holes);
  EXPECT_EQ(p.ToolsPT(), 1);
  EXPECT_EQ(p.HolesNP(), 0);
  EXPECT_EQ(p.MinThru(), 700);  // 0.7112 mm in drill steps, in µm
  // The product sheet names who published it, as for a product published through the server.
  EXPECT_EQ(p.PublisherID(), 1001);
  EXPECT_EQ(p.PublisherName(), QStringLiteral("demo"));
}

namespace {

// The seeded product's record, read back as the browser reads it.
TtrnProduct seededRecord(const ServerProcess& server) {
  const QByteArray session = "X-Session-Token: " + login(server.Port(), QStringLiteral("demo")) + "\r\n";
  const RawResponse idReply = call(server.Port(), "GET", "browser/productid/100010", {}, session);
  EXPECT_EQ(idReply.status, 200) << idReply.body.toStdString();
  const int id = QJsonDocument::fromJson(idReply.body).object().value(QStringLiteral("result")).toInt();
  const RawResponse r = call(server.Port(), "GET", "browser/product?ProdId=" + QByteArray::number(id), {}, session);
  const QJsonObject table = QJsonDocument::fromJson(r.body).object();
  const QJsonArray fields = table.value(QStringLiteral("fields")).toArray();
  for (int i = 0; i < fields.size(); ++i)
    if (fields[i].toObject().value(QStringLiteral("name")).toString() == QStringLiteral("nvps"))
      return TtrnProduct(table.value(QStringLiteral("rows")).toArray().at(0).toArray().at(i).toString());
  ADD_FAILURE() << "no nvps field";
  return TtrnProduct(QString());
}

}  // namespace

// A board whose legend reaches past its outline is as large as its outline (what the drawings
// dimension), and the holes of its unplated drill file are counted as unplated.
TEST(SeededCorpusBoard, SizeFromTheOutlineAndUnplatedHolesCounted) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&](const char* name, const QByteArray& bytes) {
    writeTestFile(dir.filePath(QString::fromLatin1(name)), bytes);
  };
  // The outline: 50 x 40 mm; the legend's text line runs 5 mm past it on the left.
  write("b---.gbr", "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nX0Y0D02*\nX50000000Y0D01*\n"
                    "X50000000Y40000000D01*\nX0Y40000000D01*\nX0Y0D01*\nM02*\n");
  write("b-00.gbr", "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nX-5000000Y20000000D02*\nX10000000Y20000000D01*\nM02*\n");
  write("b-02.gbr", "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.5*%\nD10*\nX10000000Y10000000D03*\nX20000000Y10000000D03*\nM02*\n");
  write("b-np.gbr", "M48\nMETRIC\nT1C3.2\n%\nT1\nX5.0Y5.0\nX45.0Y5.0\nX45.0Y35.0\nM30\n");
  ServerProcess server({QStringLiteral("--seed-board"), dir.path()});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  const TtrnProduct p = seededRecord(server);
  EXPECT_NEAR(p.SizeX(), 50.0, 0.001);
  EXPECT_NEAR(p.SizeY(), 40.0, 0.001);
  EXPECT_EQ(p.HolesNP(), 3);
  EXPECT_EQ(p.ToolsNP(), 1);
}

// Databases seeded before the demo panel held its boards get the panel once, while it is still as
// seeded; a panel the user changed is left as it is.
TEST(SeededPanel, AnOlderDatabaseGetsThePanelUnlessItWasChanged) {
  const QString old = QStringLiteral(
      "ProductTypeID=3\r\nProductID=2\r\nProductNumber=100002\r\nProductName=Demo controller panel\r\n"
      "Article=DEMO-100002\r\nDescription=Demo controller panel\r\nSizeX=62.4\r\nSizeY=42.4\r\nLayers=4\r\n"
      "StyleID=4001\r\nStyleName=4001: Standard 1.6mm 1oz\r\nBuildup=1600=P 18 x 35 x 35 x 18 P");
  for (const bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "edited by the user" : "as seeded");
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("old.db"));
    ServerProcess(QStringList{}, dbPath).Stop();
    const QString stored = edited ? old + QStringLiteral("\r\nRemark=mine") : old;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
      db.setDatabaseName(dbPath);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.prepare(QStringLiteral("UPDATE products SET nvps = ?, archive = x'00' WHERE id = 2")));
      q.addBindValue(stored);
      ASSERT_TRUE(q.exec());
      ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM settings WHERE key = 'seeded-panel'")));
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    ServerProcess(QStringList{}, dbPath).Stop();
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
      db.setDatabaseName(dbPath);
      ASSERT_TRUE(db.open());
      QSqlQuery q(QStringLiteral("SELECT nvps, archive FROM products WHERE id = 2"), db);
      ASSERT_TRUE(q.next());
      const TtrnProduct panel(q.value(0).toString());
      QByteArray archive = q.value(1).toByteArray();
      if (edited) {
        EXPECT_EQ(q.value(0).toString(), stored);
        EXPECT_EQ(archive, QByteArray(1, '\0'));
      } else {
        EXPECT_TRUE(panel.IsPanel());
        EXPECT_EQ(panel.BrdsOnPanel(), 6);
        EXPECT_FLOAT_EQ(panel.SizeX(), 206.f);
        RestoreZipSignature(archive);
        EXPECT_FALSE(ZipArchive(archive).Read(QStringLiteral("PanelReport.txt")).isEmpty());
      }
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
  }
}

// Databases seeded before the demo products could be packaged get packages the checks accept
// once: a product still as seeded gets its route table and, for the partner's board, its size; one
// published since keeps its package and record.
TEST(SeededPackages, AnOlderDatabaseGetsPackagesThatPassTheChecksUnlessPublishedSince) {
  const QString old = QStringLiteral(
      "ProductTypeID=1\r\nProductID=5\r\nProductNumber=100005\r\nProductName=Partner sensor "
      "board\r\n"
      "Article=DEMO-100005\r\nDescription=Partner sensor board");
  for (const bool published : {false, true}) {
    SCOPED_TRACE(published ? "published since" : "as seeded");
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("old.db"));
    ServerProcess(QStringList{}, dbPath).Stop();
    // The package as the older seed wrote it: no route table.
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    zip.Add(QLatin1String(kProdFilePublishInfo),
            published ? QByteArray("Published=2026-12-01\r\n") : QByteArray("Published=seed\r\n"));
    const QByteArray stored = zip.Commit();
    {
      QSqlDatabase db =
          QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
      db.setDatabaseName(dbPath);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(
          q.prepare(QStringLiteral("UPDATE products SET nvps = ?, archive = ? WHERE id = 5")));
      q.addBindValue(old);
      q.addBindValue(stored);
      ASSERT_TRUE(q.exec());
      ASSERT_TRUE(q.exec(QStringLiteral(
          "DELETE FROM settings WHERE key IN ('seeded-packages', 'seeded-checks')")));
      ASSERT_TRUE(q.exec(QStringLiteral("UPDATE products SET styleid = 4001 WHERE id = 5")));
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    ServerProcess(QStringList{}, dbPath).Stop();
    {
      QSqlDatabase db =
          QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
      db.setDatabaseName(dbPath);
      ASSERT_TRUE(db.open());
      QSqlQuery q(QStringLiteral("SELECT nvps, archive, styleid FROM products WHERE id = 5"), db);
      ASSERT_TRUE(q.next());
      QByteArray archive = q.value(1).toByteArray();
      if (published) {
        EXPECT_EQ(q.value(0).toString(), old);
        EXPECT_EQ(archive, stored);
        EXPECT_EQ(q.value(2).toInt(), 4001);
      } else {
        // What the checks compare with its files: its holes, its two-layer build.
        const TtrnProduct board(q.value(0).toString());
        EXPECT_FLOAT_EQ(board.SizeX(), 62.4f);
        EXPECT_EQ(board.Name(), QStringLiteral("Partner sensor board"));
        EXPECT_EQ(board.HolesPT(), 24);
        EXPECT_EQ(board.HolesNP(), 4);
        EXPECT_EQ(board.Layers(), 2);
        EXPECT_EQ(board.StyleID(), 2001);
        EXPECT_EQ(q.value(2).toInt(), 2001);
        RestoreZipSignature(archive);
        const ZipArchive upgraded(archive);
        EXPECT_EQ(upgraded.Read(QStringLiteral("fresedim.txt")), "90=2.4\r\n");
        EXPECT_GE(upgraded.IndexOf(QLatin1String(kProdFileBoard)), 0);
      }
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
  }
}

// A folder's board seeded before it got a rout layer is seeded again, with the rout layer and
// its route table, while its package is still the seed's; the row stays the same product.
TEST(SeededCorpusBoard, AnOlderSeedGetsItsRoutLayer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath(QStringLiteral("b"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const auto write = [&](const char* name, const QByteArray& bytes) {
    writeTestFile(folder + QLatin1Char('/') + QLatin1String(name), bytes);
  };
  // No outline or rout file: the fabrication drawing gives the contour.
  write("b.fab.gbr",
        "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nX0Y0D02*\nX50000000Y0D01*\n"
        "X50000000Y40000000D01*\nX0Y40000000D01*\nX0Y0D01*\nM02*\n");
  write("b.front.gbr",
        "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.5*%\nD10*\nX10000000Y10000000D03*\nM02*\n");
  const QString dbPath = dir.filePath(QStringLiteral("old.db"));
  const auto stored = [&]() -> std::pair<int, QByteArray> {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
    db.setDatabaseName(dbPath);
    EXPECT_TRUE(db.open());
    QSqlQuery q(QStringLiteral("SELECT id, archive FROM products WHERE prodno = '100010'"), db);
    std::pair<int, QByteArray> row{0, {}};
    if (q.next()) row = {q.value(0).toInt(), q.value(1).toByteArray()};
    db.close();
    return row;
  };
  ServerProcess({QStringLiteral("--seed-board"), folder}, dbPath).Stop();
  const auto [id, fresh] = stored();
  ASSERT_GT(id, 0);
  // As the older seed left it: the package without its route table, and no note of the rout layer.
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
    db.setDatabaseName(dbPath);
    ASSERT_TRUE(db.open());
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    zip.Add(QLatin1String(kProdFilePublishInfo), "Published=seed\r\n");
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(QStringLiteral("UPDATE products SET archive = ? WHERE id = ?")));
    q.addBindValue(zip.Commit());
    q.addBindValue(id);
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM settings WHERE key = 'seeded-board-outline'")));
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("older"));
  ServerProcess({QStringLiteral("--seed-board"), folder}, dbPath).Stop();
  auto [again, archive] = stored();
  QSqlDatabase::removeDatabase(QStringLiteral("older"));
  EXPECT_EQ(again, id);
  RestoreZipSignature(archive);
  const ZipArchive upgraded(archive);
  EXPECT_EQ(upgraded.Read(QStringLiteral("fresedim.txt")), "90=2.4\r\n");
  QBuffer boardStream;
  boardStream.setData(upgraded.Read(QLatin1String(kProdFileBoard)));
  boardStream.open(QIODevice::ReadOnly);
  const std::unique_ptr<TQelBoard> board = TQelParser::ParseQel(boardStream);
  ASSERT_TRUE(board && board->Step());
  TQelLayerItem* rout = board->Step()->FLayers.GetFirstItemWithLayerID(260);
  ASSERT_NE(rout, nullptr);
  EXPECT_EQ(rout->CalculateBoundingBox(true), TQelBox(0, 0, 50000000, 40000000));
}

// The seeded board's outline layer holds its contour as lines and arcs, as a rout file read in
// does: the board carries the profile of its contour, and opening the product makes the rout of
// them with the route table's cutter. An L-shaped board tells a profile of the contour (1600 mm²)
// from one of its box (2000 mm²) that the router's path around the box would give.
TEST(SeededCorpusBoard, ItsOutlineGivesTheOpenerTheContour) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&](const char* name, const QByteArray& bytes) {
    writeTestFile(dir.filePath(QLatin1String(name)), bytes);
  };
  // No outline or rout file: the fabrication drawing draws the 50 x 40 mm edge without its
  // 20 x 20 mm top right corner.
  write("l.fab.gbr",
        "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nX0Y0D02*\nX50000000Y0D01*\n"
        "X50000000Y20000000D01*\nX30000000Y20000000D01*\nX30000000Y40000000D01*\n"
        "X0Y40000000D01*\nX0Y0D01*\nM02*\n");
  write("l.front.gbr",
        "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.5*%\nD10*\nX10000000Y10000000D03*\nM02*\n");
  const QString dbPath = dir.filePath(QStringLiteral("seed.db"));
  ServerProcess({QStringLiteral("--seed-board"), dir.path()}, dbPath).Stop();
  QByteArray archive;
  {
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seeded"));
    db.setDatabaseName(dbPath);
    ASSERT_TRUE(db.open());
    QSqlQuery q(QStringLiteral("SELECT archive FROM products WHERE prodno = '100010'"), db);
    ASSERT_TRUE(q.next());
    archive = q.value(0).toByteArray();
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("seeded"));
  RestoreZipSignature(archive);
  const ZipArchive zip(archive);
  QBuffer boardStream;
  boardStream.setData(zip.Read(QLatin1String(kProdFileBoard)));
  boardStream.open(QIODevice::ReadOnly);
  const std::unique_ptr<TQelBoard> board = TQelParser::ParseQel(boardStream);
  ASSERT_TRUE(board && board->Step());
  TQelStepItem& step = *board->Step();
  TQelLayerItem* outline = step.FLayers.GetFirstItemWithLayerID(260);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->FeatureCount(), 6);  // the six sides of the L

  // The board carries its profile, which panels place it by and measure their occupancy with.
  EXPECT_NEAR(std::fabs(double(step.FProfile.Area())) / 1e12, 1600.0, 0.5);
  // As the opener makes the routes of a product it reads.
  step.FProfile.Clear();
  step.AddRouteLayer(outline, QString::fromLatin1(zip.Read(QStringLiteral("fresedim.txt"))), 0,
                     false, QString(), false);
  EXPECT_NEAR(std::fabs(double(step.FProfile.Area())) / 1e12, 1600.0, 0.5);
  const TQelLayerItem* rout = step.FLayers.GetFirstItemWithLayerID(256);
  ASSERT_NE(rout, nullptr);
  ASSERT_GT(rout->FeatureCount(), 0);
  const TQelShape* cutter = rout->LastSet()->FFeatures.First()->Shape();
  ASSERT_NE(cutter, nullptr);
  EXPECT_EQ(cutter->Tag(), 90);  // the contour's cutter, not the path around the box (94)
}

// A board folder the server cannot make a product of stops its start with the reason: the
// program would otherwise look for a product that was never seeded.
TEST(SeededCorpusBoard, AFolderThatGivesNoProductStopsTheStart) {
  QTemporaryDir dirs;
  const QDir root(dirs.path());
  root.mkdir(QStringLiteral("empty"));
  root.mkdir(QStringLiteral("notes"));
  QFile notes(root.filePath(QStringLiteral("notes/readme.gbr")));
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("These are not the board's files.\nThey follow by mail.\n");
  notes.close();
  // clang-format off
  const struct { const char* name; QString folder; QStringList reasons; } cases[] = {
      {"Missing",   root.filePath(QStringLiteral("missing")), {"the folder does not exist"}},
      {"NoFiles",   root.filePath(QStringLiteral("empty")),   {"no Gerber or drill files"}},
      {"NoBoard",   root.filePath(QStringLiteral("notes")),   {"no board outline", "cannot be read"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerProcess server({QStringLiteral("--seed-board"), c.folder});
    EXPECT_FALSE(server.Started());
    EXPECT_TRUE(server.Error().contains(QStringLiteral("--seed-board ") + c.folder)) << server.Error().toStdString();
    EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(),
                            [&](const QString& r) { return server.Error().contains(r); }))
        << server.Error().toStdString();
  }
}

// A number outside its range stops the server before it listens, and the message names that option.
TEST(ServerOptions, NumbersOutOfRangeAreNamed) {
  QTemporaryDir dir;
  const struct {
    QStringList args;
    const char* named;
  } cases[] = {
      {{"--port", "70000"}, "--port"},
      {{"--max-body-mb", "0"}, "--max-body-mb"},
      {{"--idle-timeout-ms", "ten"}, "--idle-timeout-ms"},
      {{"--pbkdf2-iterations", "10"}, "--pbkdf2-iterations"},
      {{"--board-memory-mb", "8"}, "--board-memory-mb"},
  };
  for (const auto& c : cases) {
    QProcess server;
    server.start(qelserverPath(), QStringList{"--db", dir.filePath("s.db")} + c.args);
    ASSERT_TRUE(server.waitForFinished(10000)) << c.named;
    EXPECT_EQ(server.exitCode(), 2) << c.named;
    const QString err = QString::fromUtf8(server.readAllStandardError());
    EXPECT_TRUE(err.contains(QString::fromLatin1(c.named))) << err.toStdString();
    for (const auto& other : cases) {  // only the wrong one is named
      if (other.named != c.named) {
        EXPECT_FALSE(err.contains(QString::fromLatin1(other.named))) << err.toStdString();
      }
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("s.db"))) << c.named;
  }
}
