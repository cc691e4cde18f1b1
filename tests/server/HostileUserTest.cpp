// What a logged-in user without good intent, or without the rights, tries over HTTP; each is
// refused with a status and a text, and the server keeps serving everyone.
#include "RawHttp.h"
#include "ServerDb.h"
#include "ServerProcess.h"
#include "IndexedStatements.h"
#include "platform/Dataset.h"
#include "platform/ZipArchive.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <memory>
#include <vector>

namespace {

class HostileUserTest : public ServerSuite {
protected:
  void SetUp() override { ASSERT_TRUE(server->Started()) << server->Error().toStdString(); }

  static QByteArray session(const char* user) {
    const QByteArray token = login(server->Port(), QString::fromLatin1(user));
    EXPECT_FALSE(token.isEmpty()) << user;
    return "X-Session-Token: " + token + "\r\n";
  }
  // Runs one statement on the server's database (the server reads it on every call).
  static void sql(const QString& statement) { serverDb(server->DbPath(), statement); }

};

// A list nested a million levels deep (2 MB) once took the server's stack: now it is a GraphQL
// error like any other, and the server answers the next call.
TEST_F(HostileUserTest, DeeplyNestedGraphQLIsAnErrorNotACrash) {
  sql(QStringLiteral("UPDATE settings SET value = 'search-secret' WHERE key = 'nexartoken'"));
  const QByteArray headers = "token: search-secret\r\nAccept: application/json\r\n";
  const auto query = [](const QByteArray& argument) {
    return R"({"query":"{ supParts(ids: )" + argument + R"() { id } }"})";
  };
  const int depth = 1000000;
  const QByteArray deep = QByteArray(depth, '[') + QByteArray(depth, ']');
  // clang-format off
  const struct { const char* name; QByteArray argument; int status; const char* text; } cases[] = {
      {"MillionLists",   deep,                                           400, "nests too deeply"},
      {"UnclosedLists",  QByteArray(depth, '['),                         400, "nests too deeply"},
      {"JustTooDeep",    QByteArray(33, '[') + QByteArray(33, ']'),      400, "nests too deeply"},
      {"ListsInDepth",   QByteArray(20, '[') + "1" + QByteArray(20, ']'), 400, "must be a list of Strings"},
      {"FlatList",       R"([\"x\"])",                                   200, "supParts"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawResponse r = call(server->Port(), "POST", "graphql", query(c.argument), headers);
    EXPECT_EQ(r.status, c.status) << r.body.left(300).toStdString();
    EXPECT_TRUE(r.body.contains(c.text)) << r.body.left(300).toStdString();
  }
  EXPECT_EQ(call(server->Port(), "GET", "general/ping").status, 200);
  sql(QStringLiteral("UPDATE settings SET value = '' WHERE key = 'nexartoken'"));
}

// Each search of a query reads the whole catalogue: a query holds at most 20 searches and a look-up
// at most 1000 IDs (5000 searches in 270 kB once held the server for seconds). Beyond either bound
// the query is refused with the reason; at the bound it is answered.
TEST_F(HostileUserTest, AQueryHoldsABoundedNumberOfSearches) {
  sql(QStringLiteral("UPDATE settings SET value = 'search-secret' WHERE key = 'nexartoken'"));
  const auto reset = qScopeGuard([] { sql(QStringLiteral("UPDATE settings SET value = '' WHERE key = 'nexartoken'")); });
  const QByteArray headers = "token: search-secret\r\nAccept: application/json\r\n";
  const auto searches = [](int count) {
    QByteArray fields;
    for (int i = 0; i < count; ++i) fields += R"(supSearch(q: \"resistor\") { hits } )";
    return R"({"query":"{ )" + fields + R"(}"})";
  };
  const auto parts = [](int count) {
    QByteArray ids;
    for (int i = 0; i < count; ++i) ids += (i == 0 ? R"(\"70100\")" : R"(,\"70100\")");
    return R"({"query":"{ supParts(ids: [)" + ids + R"(]) { id } }"})";
  };
  // clang-format off
  const struct { const char* name; QByteArray query; int status; const char* text; } cases[] = {
      {"ManySearches",    searches(5000), 413, "The query holds 5000 searches: at most 20"},
      {"OneSearchTooMany", searches(21),  413, "The query holds 21 searches: at most 20"},
      {"SearchesAtBound", searches(20),   200, "\"hits\""},
      {"OneIdTooMany",    parts(1001),    400, "holds 1001 IDs: at most 1000"},
      {"IdsAtBound",      parts(1000),    200, "\"70100\""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawResponse r = call(server->Port(), "POST", "graphql", c.query, headers);
    EXPECT_EQ(r.status, c.status) << r.body.left(300).toStdString();
    EXPECT_TRUE(r.body.contains(c.text)) << r.body.left(300).toStdString();
  }
}

// Writes and reads that need a right or another company's consent, by a user who has neither.
TEST_F(HostileUserTest, WritesWithoutRightsAreRefused) {
  const QByteArray demo = session("demo"), viewer = session("viewer"), partner = session("partner"),
                   office = session("office");
  // clang-format off
  const struct { const char* name; QByteArray method, path, body, headers; int status; const char* text; } cases[] = {
      // The viewer has no rights: it reads its company's data, it changes none.
      {"ViewerSearchToken",   "GET",  "browser/nexaraccesstoken", {}, viewer, 403, "does not have the right"},
      {"ViewerImportFilters", "POST", "lumeth/importfilters", R"({"ImportFilters":"gone"})", viewer, 403, "does not have the right"},
      {"ViewerFolderAdd",     "POST", "browser/addproducttofolder", R"({"FolderId":100,"ProductId":3})", viewer, 403, "does not have the right"},
      {"ViewerFolderRemove",  "POST", "browser/removeproductfromfolder", R"({"FolderId":100,"ProductId":1})", viewer, 403, "does not have the right"},
      {"ViewerAssemblyRfq",   "POST", "browser/createemsrfq", R"({"ProdNo":"100001","Suppliers":"1","Content":"x"})", viewer, 403, "does not have the right"},
      {"ViewerBoardNumber",   "GET",  "browser/seqnumber/5", {}, viewer, 403, "does not have the right"},
      {"ViewerQuotation",     "POST", "browser/insertmquotation", R"({"fields":[],"rows":[]})", viewer, 403, "does not have the right"},
      {"ViewerMail",          "POST", "general/mail", R"({"Recipients":["someone@example.com"],"Mime":"eA=="})", viewer, 403, "does not have the right"},
      {"ViewerConnectorNumber","GET", "browser/seqnumber/61", {}, viewer, 403, "does not have the right"},
      // Counting search hits is for a product the caller may read.
      {"PartnerLogsForeign",  "POST", "browser/lognexarparts", R"({"ProdId":1,"Qty":3})", partner, 403, ""},
      {"LogsUnknown",         "POST", "browser/lognexarparts", R"({"ProdId":999,"Qty":3})", demo, 404, ""},
      // A share made is checked as a share changed.
      {"ShareAnyScope",       "POST", "browser/createshare", R"({"PartnerId":2,"ProductNumber":"100002","ScopeOfVisibility":"All"})", demo, 400, "ScopeOfVisibility"},
      {"ShareUnknownPartner", "POST", "browser/createshare", R"({"PartnerId":999,"ProductNumber":"100002","ScopeOfVisibility":"Quote"})", demo, 400, "Unknown partner company 999"},
      {"ShareNoPartner",      "POST", "browser/createshare", R"({"ProductNumber":"100002","ScopeOfVisibility":"Quote"})", demo, 400, "Unknown partner company 0"},
      {"ShareNegativeExpiry", "POST", "browser/createshare", R"({"PartnerId":2,"ProductNumber":"100002","ScopeOfVisibility":"Quote","ExpireDate":-5})", demo, 400, "not negative"},
      {"ShareExpiryText",     "POST", "browser/createshare", R"({"PartnerId":2,"ProductNumber":"100002","ScopeOfVisibility":"Quote","ExpireDate":"soon"})", demo, 400, "day number"},
      {"ShareExpiryAbsurd",   "POST", "browser/createshare", R"({"PartnerId":2,"ProductNumber":"100002","ScopeOfVisibility":"Quote","ExpireDate":1e300})", demo, 400, "up to 2958465"},
      {"ShareWithItsOwner",   "POST", "browser/createshare", R"({"PartnerId":1,"ProductNumber":"100002","ScopeOfVisibility":"Quote"})", demo, 400, "company that owns it"},
      // Comments on anything but a product are the office's; a mix is its company's.
      {"DemoCommentsAnOrder", "POST", "office/comment", R"({"ParentType":3,"ParentId":1,"Popup":true,"Comment":"x"})", demo, 403, "does not have the right"},
      {"PartnerReadsDemoMix", "GET",  "tessant/mix?mixno=1001", {}, partner, 403, "belongs to another company"},
      // Who has the rights still does all of it.
      {"DemoSearchToken",     "GET",  "browser/nexaraccesstoken", {}, demo, 200, ""},
      {"DemoImportFilters",   "POST", "lumeth/importfilters", R"({"ImportFilters":"kept"})", demo, 200, "true"},
      {"DemoFolderAdd",       "POST", "browser/addproducttofolder", R"({"FolderId":100,"ProductId":3})", demo, 200, "true"},
      {"DemoBoardNumber",     "GET",  "browser/seqnumber/5", {}, demo, 200, "result"},
      {"DemoLogsOwn",         "POST", "browser/lognexarparts", R"({"ProdId":1,"Qty":3})", demo, 200, "result"},
      {"DemoShares",          "POST", "browser/createshare", R"({"PartnerId":2,"ProductNumber":"100002","ScopeOfVisibility":"Quote","ExpireDate":47000})", demo, 200, "result"},
      {"DemoCommentsProduct", "POST", "office/comment", R"({"ParentType":6,"ParentId":1,"Popup":true,"Comment":"x"})", demo, 200, "result"},
      {"OfficeCommentsOrder", "POST", "office/comment", R"({"ParentType":3,"ParentId":1,"Popup":true,"Comment":"x"})", office, 200, "result"},
      {"DemoReadsOwnMix",     "GET",  "tessant/mix?mixno=1001", {}, demo, 200, "Products=100001"},
      {"OfficeReadsAnyMix",   "GET",  "tessant/mix?mixno=1001", {}, office, 200, "Products=100001"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawResponse r = call(server->Port(), c.method, c.path, c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains(c.text)) << r.body.toStdString();
  }
  // The filters the viewer tried to overwrite are the demo company's still.
  EXPECT_TRUE(call(server->Port(), "GET", "lumeth/importfilters", {}, viewer).body.contains("kept"));
}

// The demo company has a frame set of its own (variant 1): its users get it with the standard
// one, another company's users only the standard one.
TEST_F(HostileUserTest, FrameSetTemplatesAreTheCompanysOwn) {
  const auto variants = [](const QByteArray& headers) {
    const RawResponse r = call(server->Port(), "GET", "browser/template?Name=FrameSet", {}, headers);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    MemTable table = MemTable::FromJsonText(r.body);
    QList<int> out;
    for (table.First(); !table.Eof(); table.Next()) out << table.FieldByName(QStringLiteral("variant")).AsInteger();
    return out;
  };
  EXPECT_EQ(variants(session("demo")), (QList<int>{0, 1}));
  EXPECT_EQ(variants(session("partner")), (QList<int>{0}));
}

namespace {

// The zip with its first member's size in its local and central headers set to 1000 bytes.
QByteArray understated(QByteArray zip) {
  const auto put = [&zip](qsizetype at) {
    for (int i = 0; i < 4; ++i) zip[at + i] = char((1000 >> (8 * i)) & 0xff);
  };
  put(zip.indexOf("PK\x03\x04") + 22);
  put(zip.indexOf("PK\x01\x02") + 24);
  return zip;
}

}  // namespace

// A product's archive whose member unpacks to far more than it weighs: the server unpacks
// within the bounds the client keeps for the same archives (the header's size first, then while
// it streams) and answers 422 past them, instead of unpacking it whole. A sound one is served.
TEST_F(HostileUserTest, ZipBombInAProductArchiveIsRefused) {
  const auto archiveOf = [](const QByteArray& member) {
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    zip.Add(QStringLiteral("top.gbr"), member);
    return zip.Commit();
  };
  // clang-format off
  const struct { const char* name; QByteArray archive; int status; const char* text; } cases[] = {
      {"PastTheBound",archiveOf(QByteArray((qsizetype{256} << 20) + 1, '0')), 422, "is too large"},
      {"HeaderLies",  understated(archiveOf(QByteArray((qsizetype{256} << 20) + 1, '0'))), 422, "top.gbr"},
      {"Sound",       archiveOf("G04 a layer*\nM02*\n"),                     200, "top.gbr"},
  };
  // clang-format on
  const QByteArray demo = session("demo");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.archive.size(), 2 << 20);  // what a customer may upload many times over
    const QByteArray upload = R"({"Stream":")" + c.archive.toBase64() + R"("})";
    ASSERT_EQ(call(server->Port(), "POST", "fileservices/productfile/1", upload, demo).status, 200);
    const RawResponse r = call(server->Port(), "GET", "fileservices/productcontent/1?FileName=TOP.GBR", {}, demo);
    EXPECT_EQ(r.status, c.status) << r.body.left(300).toStdString();
    EXPECT_TRUE(r.body.contains(c.text)) << r.body.left(300).toStdString();
  }
  EXPECT_EQ(call(server->Port(), "GET", "general/ping").status, 200);
}

// A publish whose answer was lost comes again with the same key: the server answers the product
// it made and makes no second one. Keys are the user's own, and a key must look like one.
TEST_F(HostileUserTest, APublishSentAgainWithItsKeyMakesNoSecondProduct) {
  const QByteArray demo = session("demo"), partner = session("partner");
  const auto publish = [](const QByteArray& headers, const QByteArray& key) {
    const RawResponse r = call(server->Port(), "POST", "browser/publishproduct",
                               R"({"NVPs":"ProductName=Sent twice\r\nProductTypeID=1"})",
                               headers + (key.isEmpty() ? QByteArray() : "Idempotency-Key: " + key + "\r\n"));
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("result")).toInt();
  };
  const int first = publish(demo, "5f0c1a2b-key-1");
  ASSERT_GT(first, 0);
  EXPECT_EQ(publish(demo, "5f0c1a2b-key-1"), first);     // the same publish again
  EXPECT_NE(publish(demo, "5f0c1a2b-key-2"), first);     // another publish
  EXPECT_NE(publish(demo, {}), first);                   // no key: every publish is new
  EXPECT_NE(publish(partner, "5f0c1a2b-key-1"), first);  // another user's key of the same text
  const RawResponse bad = call(server->Port(), "POST", "browser/publishproduct", R"({"NVPs":"ProductName=x"})",
                               demo + "Idempotency-Key: ../../etc\r\n");
  EXPECT_EQ(bad.status, 400);
  EXPECT_TRUE(bad.body.contains("Idempotency-Key")) << bad.body.toStdString();
}

// A publish relates its product to at most 1000 others: one naming more (2 MB of IDs once stored a
// million rows, read back on every look at the board) is refused with nothing stored; one at the
// bound is stored whole.
TEST_F(HostileUserTest, APublishRelatesToABoundedNumberOfProducts) {
  const QByteArray demo = session("demo");
  const auto stored = [](const QString& sql) {
    return serverDb(server->DbPath(), sql).rows.value(0).toInt();
  };
  const auto publish = [&](int ids) {
    QByteArray list;
    for (int i = 0; i < ids; ++i) list += (i == 0 ? "1" : ",1");
    return call(server->Port(), "POST", "browser/publishproduct",
                R"({"NVPs":"ProductName=Related\r\nProductTypeID=1","RelatedIds":[)" + list + "]}", demo);
  };
  const QString products = QStringLiteral("SELECT count(*) FROM products WHERE name = 'Related'");
  const QString related = QStringLiteral("SELECT count(*) FROM related WHERE relatedid = 1");
  const int relatedBefore = stored(related);
  // clang-format off
  const struct { const char* name; int ids, status; const char* text; int products, related; } cases[] = {
      {"BeyondTheBound", 1001, 413, "at most 1000 others: \"RelatedIds\" holds 1001", 0, 0},
      {"AMillion",    1000000, 413, "holds 1000000",                                   0, 0},
      {"AtTheBound",     1000, 200, "result",                                          1, 1000},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawResponse r = publish(c.ids);
    EXPECT_EQ(r.status, c.status) << r.body.left(300).toStdString();
    EXPECT_TRUE(r.body.contains(c.text)) << r.body.left(300).toStdString();
    EXPECT_EQ(stored(products), c.products);
    EXPECT_EQ(stored(related), relatedBefore + c.related);
  }
}

// A product's specification is read back whole on every look at the product: publishing or
// changing one beyond a megabyte (30 MB once held every look for half a second) is refused with
// nothing stored; one at the bound is stored and read back whole.
TEST_F(HostileUserTest, AProductsSpecificationIsBounded) {
  const QByteArray demo = session("demo");
  constexpr qsizetype kBound = 1024 * 1024;
  const auto named = [](const QString& name) {
    return serverDb(server->DbPath(), QStringLiteral("SELECT count(*) FROM products WHERE name = ?"), {name})
        .rows.value(0)
        .toInt();
  };
  int published = 0;  // the product the publish at the bound made, which the change changes
  // clang-format off
  const struct { const char* name; QByteArray method, path; const char* head; } routes[] = {
      {"Publish", "POST", "browser/publishproduct", "ProductName=BoundedPublish\r\nProductTypeID=1"},
      {"Change",  "PUT",  "browser/updateproduct",  "ProductName=BoundedChange\r\nProductID="},
  };
  // clang-format on
  for (const auto& route : routes) {
    SCOPED_TRACE(route.name);
    QString head = QString::fromLatin1(route.head);
    if (head.endsWith(u'=')) head += QString::number(published);
    const QString name = head.section(u'\r', 0, 0).section(u'=', 1);
    const auto send = [&](qsizetype length) {
      const QString nvps = head + QStringLiteral("\r\nNote=") + QString(length - head.size() - 7, u'n');
      const QJsonObject body{{QStringLiteral("NVPs"), nvps}};
      return call(server->Port(), route.method, route.path, QJsonDocument(body).toJson(), demo);
    };
    const RawResponse tooLong = send(kBound + 1);
    EXPECT_EQ(tooLong.status, 413) << tooLong.body.left(300).toStdString();
    EXPECT_TRUE(tooLong.body.contains("at most 1048576 characters, not 1048577")) << tooLong.body.left(300).toStdString();
    EXPECT_EQ(named(name), 0);

    const RawResponse atBound = send(kBound);
    EXPECT_EQ(atBound.status, 200) << atBound.body.left(300).toStdString();
    EXPECT_EQ(named(name), 1);
    if (!published) published = QJsonDocument::fromJson(atBound.body).object().value(QStringLiteral("result")).toInt();
  }
  ASSERT_GT(published, 0);
  const RawResponse read =
      call(server->Port(), "GET", "browser/product?ProdId=" + QByteArray::number(published), {}, demo);
  ASSERT_EQ(read.status, 200) << read.body.left(300).toStdString();
  MemTable product = MemTable::FromJsonText(read.body);
  ASSERT_EQ(product.RecordCount(), 1);
  product.First();
  EXPECT_EQ(product.FieldByName(QStringLiteral("nvps")).AsString().size(), kBound);
}

// Connections that start a request and never finish it: each is answered 408 once it is late,
// and bodies without a session share one budget, of which one address holds a share, so held
// connections cannot take the server's memory. Logged-in users are not held back by strangers.
TEST_F(HostileUserTest, HalfSentRequestsTimeOutAndShareABudget) {
  ServerProcess guarded({QStringLiteral("--request-timeout-ms"), QStringLiteral("300"),
                         QStringLiteral("--anonymous-body-mb"), QStringLiteral("2")});
  ASSERT_TRUE(guarded.Started()) << guarded.Error().toStdString();
  const quint16 port = guarded.Port();
  // clang-format off
  const struct { const char* name; QByteArray request; } stalled[] = {
      {"HeaderNeverEnds", "POST /credentials/login HTTP/1.1\r\nHost: x\r\nContent-Le"},
      {"BodyNeverEnds",   "POST /credentials/login HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n{\"UserName\""},
  };
  // clang-format on
  for (const auto& c : stalled) {
    SCOPED_TRACE(c.name);
    const RawResponse r = rawRequest(port, c.request);
    EXPECT_EQ(r.status, 408);
    EXPECT_TRUE(r.body.contains("not sent in time")) << r.body.toStdString();
  }

  // Of the 2 MiB for bodies without a session, an address holds 128 KiB; a held request has sent
  // 60 kB: the next one of the same kind from there is refused once its bytes would pass the
  // share, a logged-in user's goes through.
  const QByteArray head = "POST /lumeth/importfilters HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
  const QByteArray body = R"({"ImportFilters":")" + QByteArray(100 * 1000, 'f') + R"("})";
  const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  QTcpSocket held;
  held.connectToHost(QStringLiteral("127.0.0.1"), port);
  ASSERT_TRUE(held.waitForConnected(10000));
  held.write(head + length + "\r\n" + body.left(60 * 1000));
  ASSERT_TRUE(held.waitForBytesWritten(10000));
  // The server has read the held request's head once a request behind it on a new connection
  // is answered; then the budget is taken.
  ASSERT_EQ(call(port, "GET", "general/ping").status, 200);
  const RawResponse refused = rawRequest(port, head + length + "\r\n" + body);
  EXPECT_EQ(refused.status, 503);
  const QByteArray session = "X-Session-Token: " + login(port, QStringLiteral("demo")) + "\r\n";
  EXPECT_EQ(rawRequest(port, head + session + length + "\r\n" + body).status, 200);
  // The held request times out and gives its share back.
  ASSERT_TRUE(held.waitForReadyRead(10000));
  EXPECT_TRUE(held.readAll().startsWith("HTTP/1.1 408"));
  EXPECT_EQ(rawRequest(port, head + length + "\r\n" + body).status, 401);  // through the guard: no session
}

// Hundreds of connections from one computer, each holding most of a small body, used to fill the
// room all logins share, so every other computer's logins got 503. One address holds at most its
// share of the room: past it, its own connections are refused, and the others log in.
TEST_F(HostileUserTest, OneAddressCannotFillTheRoomOfTheLogins) {
  ServerProcess guarded;
  ASSERT_TRUE(guarded.Started()) << guarded.Error().toStdString();
  const quint16 port = guarded.Port();
  // 60 kB of each 64,000-byte body (a small body: at most 64 KiB): 300 of them are 18 MB, more
  // than the 16 MiB room of small bodies.
  const QByteArray start =
      "POST /credentials/login HTTP/1.1\r\nHost: x\r\nContent-Length: 64000\r\n\r\n" +
      QByteArray(60 * 1000, ' ');
  std::vector<std::unique_ptr<QTcpSocket>> holders;
  for (int i = 0; i < 300; ++i) {
    auto s = std::make_unique<QTcpSocket>();
    s->bind(QHostAddress(QStringLiteral("127.0.0.5")));
    s->connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(s->waitForConnected(10000)) << i;
    s->write(start);
    ASSERT_TRUE(s->waitForBytesWritten(10000)) << i;
    holders.push_back(std::move(s));
  }
  // The last holder is refused either way (by its address's share, or by the full room); once it
  // is, the server has counted every holder's bytes.
  QByteArray last;
  while (!last.contains("\r\n\r\n") && holders.back()->waitForReadyRead(10000))
    last += holders.back()->readAll();
  EXPECT_TRUE(last.startsWith("HTTP/1.1 503")) << last.toStdString();
  // A login from another computer, its body padded as a client may send it (the room left over
  // by the holders was less than this).
  const QByteArray padded = R"({"UserName":"demo","Password":")" + md5(kDemoPassword) + R"(")" +
                            QByteArray(60 * 1000, ' ') + "}";
  const RawResponse r = call(port, "POST", "credentials/login", padded);
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
}

namespace {

// Announces a login body of `length` bytes from `from` and sends `sent` of them.
std::unique_ptr<QTcpSocket> holdBody(quint16 port, const QString& from, int length, int sent) {
  auto s = std::make_unique<QTcpSocket>();
  s->bind(QHostAddress(from));
  s->connectToHost(QStringLiteral("127.0.0.1"), port);
  EXPECT_TRUE(s->waitForConnected(10000)) << from.toStdString();
  s->write("POST /credentials/login HTTP/1.1\r\nHost: x\r\nContent-Length: " +
           QByteArray::number(length) + "\r\n\r\n" + QByteArray(sent, ' '));
  EXPECT_TRUE(s->waitForBytesWritten(10000)) << from.toStdString();
  return s;
}

QByteArray answerOf(QTcpSocket& socket) {
  QByteArray answer;
  while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(10000)) answer += socket.readAll();
  return answer;
}

}  // namespace

// Many computers together (here 21 loopback addresses, each within its share) fill the room of
// small bodies with bodies larger than a login's: a login from yet another computer still gets in.
TEST_F(HostileUserTest, ManyAddressesCannotFillTheRoomOfTheLogins) {
  ServerProcess guarded;
  ASSERT_TRUE(guarded.Started()) << guarded.Error().toStdString();
  const quint16 port = guarded.Port();
  const auto hold = [&](const QString& from, int length, int sent) {
    return holdBody(port, from, length, sent);
  };
  // 17 holders of 60 kB fit an address's 1 MiB share: 20 addresses hold more than the 16 MiB
  // room; holders of 4 KiB fill what is left, until one is refused by the full room.
  std::vector<std::unique_ptr<QTcpSocket>> holders;
  for (int address = 10; address < 30; ++address)
    for (int i = 0; i < 17; ++i)
      holders.push_back(hold(QStringLiteral("127.0.0.%1").arg(address), 64000, 60000));
  for (int i = 0; i < 12; ++i) holders.push_back(hold(QStringLiteral("127.0.0.30"), 5000, 4096));
  const auto last = hold(QStringLiteral("127.0.0.31"), 5000, 4096);
  const QByteArray refused = answerOf(*last);
  ASSERT_TRUE(refused.startsWith("HTTP/1.1 503")) << refused.toStdString();
  // Less than 4 KiB is left: a login of 4 KiB (padded as a client may send it) needs its own room.
  QByteArray body = R"({"UserName":"demo","Password":")" + md5(kDemoPassword) + R"("})";
  body.insert(1, QByteArray(4096 - body.size(), ' '));
  const RawResponse r = call(port, "POST", "credentials/login", body, {}, QStringLiteral("127.0.0.40"));
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
}

// Login-sized bodies trickled from many computers (on loopback a local process has all of
// 127.0.0.0/8: each address within its share) fill the room of the logins: a login from yet
// another computer, its body sent whole as clients send it, still gets in.
TEST_F(HostileUserTest, TrickledLoginsFromManyAddressesLeaveRoomForALogin) {
  ServerProcess guarded;
  ASSERT_TRUE(guarded.Started()) << guarded.Error().toStdString();
  const quint16 port = guarded.Port();
  // 64 bodies of 4,095 bytes fit an address's 256 KiB share: 16 addresses hold all of the 4 MiB
  // room but 1 KiB, and 1,000 bytes more leave less than a login's body.
  std::vector<std::unique_ptr<QTcpSocket>> holders;
  for (int address = 10; address < 26; ++address)
    for (int i = 0; i < 64; ++i)
      holders.push_back(holdBody(port, QStringLiteral("127.0.0.%1").arg(address), 4096, 4095));
  holders.push_back(holdBody(port, QStringLiteral("127.0.0.26"), 4096, 1000));
  const auto trickled = holdBody(port, QStringLiteral("127.0.0.27"), 4096, 100);
  const QByteArray refused = answerOf(*trickled);
  ASSERT_TRUE(refused.startsWith("HTTP/1.1 503")) << refused.toStdString();

  const QByteArray body = R"({"UserName":"demo","Password":")" + md5(kDemoPassword) + R"("})";
  const RawResponse r =
      call(port, "POST", "credentials/login", body, {}, QStringLiteral("127.0.0.40"));
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
}

// Two connections announcing 32 MiB login bodies and sending a byte now and then used to hold the
// room of every body without a session, so every login got 503. Now a body holds what has
// arrived, small bodies have a room of their own, and a body that does not keep coming at the
// least rate meets its deadline however its bytes trickle.
TEST_F(HostileUserTest, TrickledBodiesHoldNoRoomAndMeetTheirDeadline) {
  ServerProcess guarded({QStringLiteral("--request-timeout-ms"), QStringLiteral("500")});
  ASSERT_TRUE(guarded.Started()) << guarded.Error().toStdString();
  const quint16 port = guarded.Port();
  QTcpSocket trickles[2];
  for (QTcpSocket& t : trickles) {
    t.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(t.waitForConnected(10000));
    t.write("POST /credentials/login HTTP/1.1\r\nHost: x\r\nContent-Length: 33554432\r\n\r\n{");
    ASSERT_TRUE(t.waitForBytesWritten(10000));
  }
  ASSERT_EQ(call(port, "GET", "general/ping").status, 200);
  EXPECT_FALSE(login(port, QStringLiteral("demo")).isEmpty()) << "a login while the two trickle";
  // A byte every tenth of a second restarted a per-byte timer for ever; the whole body's deadline
  // does not move.
  QByteArray answer;
  for (int i = 0; i < 300 && answer.isEmpty(); ++i) {
    trickles[0].write("x");
    if (trickles[0].waitForReadyRead(100)) answer = trickles[0].readAll();
  }
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 408")) << answer.toStdString();
}

namespace {

// Bytes that do not compress, as a product's archive of this size may be.
QByteArray noise(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) bytes[i] = char((quint64(i) * 2654435761u) >> 13);
  return bytes;
}

// A session's header of the user on the server at port.
QByteArray sessionOf(quint16 port, const char* user) {
  return "X-Session-Token: " + login(port, QString::fromLatin1(user)) + "\r\n";
}

// Product 1's archive made `size` bytes of noise by the demo user, whose session is `demo`.
void storeNoise(quint16 port, const QByteArray& demo, qsizetype size) {
  ASSERT_EQ(call(port, "POST", "fileservices/productfile/1",
                 R"({"Stream":")" + noise(size).toBase64() + R"("})", demo)
                .status,
            200);
}

}  // namespace

// A viewer that asked for a 2.5 MB archive hundreds of times on one connection without reading
// took the server's memory (600 answers, 1.5 GB) and kept the connection. The server now answers
// a connection's next request only once the answer before it is read: the requests behind stay
// unread, and an answer not read in time closes the connection.
TEST_F(HostileUserTest, AClientThatDoesNotReadHoldsOneAnswerAndIsCutOff) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("requests.log"));
  ServerProcess guarded({QStringLiteral("--request-timeout-ms"), QStringLiteral("300"),
                         QStringLiteral("--min-rate-kib"), QStringLiteral("100000"),
                         QStringLiteral("--request-log"), log});
  ASSERT_TRUE(guarded.Started()) << guarded.Error().toStdString();
  const quint16 port = guarded.Port();
  const QByteArray viewer = sessionOf(port, "viewer");
  storeNoise(port, sessionOf(port, "demo"), 2500 * 1000);
  NonReader client(port);
  ASSERT_TRUE(client.Send(
      QByteArray("GET /fileservices/product/1 HTTP/1.1\r\nHost: x\r\n" + viewer + "\r\n")
          .repeated(200)));
  EXPECT_TRUE(client.ClosedByServer(30000));
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_LE(file.readAll().count("GET fileservices/product/1 "), 5);
  EXPECT_EQ(call(port, "GET", "general/ping").status, 200);
}

// One user's answers left unread on several connections are bounded too: past the bound, a
// further large answer is refused, while another user is answered.
TEST_F(HostileUserTest, OneUsersUnreadAnswersAreBounded) {
  ServerProcess guarded({QStringLiteral("--user-unread-mb"), QStringLiteral("8")});
  ASSERT_TRUE(guarded.Started()) << guarded.Error().toStdString();
  const quint16 port = guarded.Port();
  const QByteArray demo = sessionOf(port, "demo"), viewer = sessionOf(port, "viewer");
  // 12 MB: more than the kernel's buffers of a connection take, so most of it stays unread.
  storeNoise(port, demo, 12 * 1000 * 1000);
  const QByteArray get = "GET /fileservices/product/1 HTTP/1.1\r\nHost: x\r\n" + viewer + "\r\n";
  NonReader first(port), second(port);
  ASSERT_TRUE(first.Send(get));
  ASSERT_EQ(call(port, "GET", "general/ping").status, 200);  // the first is answered by now
  ASSERT_TRUE(second.Send(get));
  const QByteArray refused = second.Read(12, 10000);
  EXPECT_EQ(refused, "HTTP/1.1 503") << refused.toStdString();
  const RawResponse other = call(port, "GET", "fileservices/product/1", {}, demo);
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(other.body.size(), 12 * 1000 * 1000);
}

// A 9.5 MiB publish at 1 Mbit/s got 408 after 7.3 MiB: the least rate was more than a slow line
// gives. A body sent at 64 KiB/s (half a megabit) now goes through; what a trickle gets is in
// TrickledBodiesHoldNoRoomAndMeetTheirDeadline.
TEST_F(HostileUserTest, ASlowLineStillUploads) {
  ServerProcess guarded({QStringLiteral("--request-timeout-ms"), QStringLiteral("2000")});
  ASSERT_TRUE(guarded.Started()) << guarded.Error().toStdString();
  const quint16 port = guarded.Port();
  const QByteArray body = R"({"ImportFilters":")" + QByteArray(400 * 1024, 'f') + R"("})";
  QTcpSocket upload;
  upload.connectToHost(QStringLiteral("127.0.0.1"), port);
  ASSERT_TRUE(upload.waitForConnected(10000));
  upload.write("POST /lumeth/importfilters HTTP/1.1\r\nHost: x\r\nX-Session-Token: " +
               login(port, QStringLiteral("demo")) +
               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
  constexpr qsizetype kChunk = 16 * 1024;  // every quarter of a second
  for (qsizetype at = 0; at < body.size(); at += kChunk) {
    upload.write(body.mid(at, kChunk));
    while (upload.bytesToWrite() > 0) ASSERT_TRUE(upload.waitForBytesWritten(10000));
    if (at + kChunk < body.size()) QThread::msleep(250);
  }
  QByteArray answer;
  while (!answer.contains("\r\n") && upload.waitForReadyRead(10000)) answer += upload.readAll();
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
}

// Connections that send nothing, or nothing more after their answer, were kept for ever (341 of
// them took a server's descriptors). Each is closed once idle for the configured while.
TEST_F(HostileUserTest, IdleConnectionsAreClosed) {
  ServerProcess guarded({QStringLiteral("--idle-timeout-ms"), QStringLiteral("300")});
  ASSERT_TRUE(guarded.Started()) << guarded.Error().toStdString();
  QTcpSocket silent, answered;
  for (QTcpSocket* s : {&silent, &answered}) {
    s->connectToHost(QStringLiteral("127.0.0.1"), guarded.Port());
    ASSERT_TRUE(s->waitForConnected(10000));
  }
  answered.write("GET /general/ping HTTP/1.1\r\nHost: x\r\n\r\n");  // keep-alive
  QByteArray reply;
  while (!reply.contains("{\"result\":\"ok\"}") && answered.waitForReadyRead(10000))
    reply += answered.readAll();
  EXPECT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.toStdString();
  for (QTcpSocket* s : {&silent, &answered}) {
    if (s->state() != QAbstractSocket::UnconnectedState) s->waitForDisconnected(10000);
    EXPECT_EQ(s->state(), QAbstractSocket::UnconnectedState);
  }
}

// One user's bodies not yet whole have a room of their own: a session is no licence to hold
// gigabytes. Another user is not held back, and what is given back may be taken again.
TEST_F(HostileUserTest, OneUsersBodiesHaveARoom) {
  ServerProcess guarded({QStringLiteral("--user-body-mb"), QStringLiteral("1")});
  ASSERT_TRUE(guarded.Started()) << guarded.Error().toStdString();
  const quint16 port = guarded.Port();
  const QByteArray viewer = "X-Session-Token: " + login(port, QStringLiteral("viewer")) + "\r\n";
  const QByteArray demo = "X-Session-Token: " + login(port, QStringLiteral("demo")) + "\r\n";
  const QByteArray body = R"({"ImportFilters":")" + QByteArray(700 * 1000, 'f') + R"("})";
  const QByteArray head =
      "POST /lumeth/importfilters HTTP/1.1\r\nHost: x\r\nContent-Type: "
      "application/json\r\nContent-Length: " +
      QByteArray::number(body.size()) + "\r\n";
  QTcpSocket held;
  held.connectToHost(QStringLiteral("127.0.0.1"), port);
  ASSERT_TRUE(held.waitForConnected(10000));
  held.write(head + viewer + "\r\n" + body.left(600 * 1000));
  ASSERT_TRUE(held.waitForBytesWritten(10000));
  ASSERT_EQ(call(port, "GET", "general/ping").status, 200);
  const RawResponse refused = rawRequest(port, head + viewer + "\r\n" + body);
  EXPECT_EQ(refused.status, 503);
  EXPECT_TRUE(refused.body.contains("too many request bodies")) << refused.body.toStdString();
  EXPECT_EQ(rawRequest(port, head + demo + "\r\n" + body).status, 200);
  held.abort();
  ASSERT_EQ(call(port, "GET", "general/ping").status, 200);
  EXPECT_EQ(rawRequest(port, head + viewer + "\r\n" + body).status,
            403);  // through the guard; no right to change them
}

namespace {

// A tar archive of one file, written as the format has it: ustar, or the old form with no mark.
QByteArray tarOf(const QByteArray& name, const QByteArray& content, bool ustar = true) {
  QByteArray header(512, '\0');
  const auto put = [&header](int at, const QByteArray& field) {
    header.replace(at, field.size(), field);
  };
  put(0, name);
  put(100, "0000644");
  put(108, "0000000");
  put(116, "0000000");
  put(124, QByteArray::number(content.size(), 8).rightJustified(11, '0'));
  put(136, "00000000000");
  put(156, "0");
  if (ustar) put(257, QByteArray("ustar\0", 6) + "00");
  put(148, "        ");
  int sum = 0;
  for (char c : header) sum += uchar(c);
  put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
  QByteArray body = content;
  body.append(QByteArray((512 - content.size() % 512) % 512, '\0'));
  return header + body + QByteArray(1024, '\0');
}

}  // namespace

// A product's archive holds only names that unpack as the same file on every client: no drive,
// no absolute path, no "..", no control character (a NUL cuts the name short), no device name.
TEST_F(HostileUserTest, ArchiveMemberNamesUnpackAlikeEverywhere) {
  const QByteArray demo = session("demo");
  const auto add = [&](const QByteArray& nameJson) {
    return call(server->Port(), "POST", "fileservices/productfileaddfile/3",
                R"({"Filename":")" + nameJson + R"(","Stream":"eA=="})", demo);
  };
  // clang-format off
  const struct { const char* name; QByteArray json; int status; } cases[] = {
      {"Drive",          "C:/evil.txt",        400},
      {"NulInName",      R"(nul\u0000.txt)",    400},
      {"DeviceName",     "NUL.txt",            400},
      {"DeviceInFolder", "gerber/com1.gbr",    400},
      {"Backslash",      R"(a\\b.txt)",        400},
      {"Absolute",       "/etc/passwd",        400},
      {"Parent",         "a/../../b.txt",      400},
      {"TrailingDot",    "top.",               400},
      {"ControlChar",    R"(top\u0007.gbr)",    400},
      {"Plain",          "gerber/top layer.gbr", 200},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawResponse r = add(c.json);
    EXPECT_EQ(r.status, c.status) << r.body.toStdString();
    if (c.status == 400) {
      EXPECT_TRUE(r.body.contains("is not allowed in an archive")) << r.body.toStdString();
    }
    EXPECT_FALSE(r.body.contains('\0'));
  }
  // A whole archive uploaded or published with such a name is refused alike.
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add(QStringLiteral("C:/evil.txt"), "x");
  const QByteArray stream = zip.Commit().toBase64();
  EXPECT_EQ(call(server->Port(), "POST", "fileservices/productfile/3",
                 R"({"Stream":")" + stream + R"("})", demo)
                .status,
            400);
  const RawResponse published =
      call(server->Port(), "POST", "browser/publishproduct",
           R"({"NVPs":"ProductName=Evil\r\nProductTypeID=24","Zip":")" + stream + R"("})", demo);
  EXPECT_EQ(published.status, 400);
  EXPECT_TRUE(published.body.contains("C:/evil.txt")) << published.body.toStdString();

  // The other kinds of archive the clients unpack, and archives inside archives, alike.
  // (The clients know an archive by its content: one named as another file is opened too.)
  const auto zipOf = [](const QString& name, const QByteArray& bytes) {
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    zip.Add(name, bytes);
    return zip.Commit();
  };
  // A first member no client unpacks (it unpacks to more than its header says) does not hide
  // the archives behind it.
  ZipArchive damaged(QByteArray(), ZipArchive::Mode::ReadWrite);
  damaged.Add(QStringLiteral("big.txt"), QByteArray(2000, 'x'));
  damaged.Add(QStringLiteral("notes.txt"), tarOf("../../evil.txt", "x"));
  // Archives the clients know by first bytes other than the usual ones: a tar without the ustar
  // mark, and a zip led by the marker of a split archive.
  const QByteArray oldTar = tarOf("../../evil.txt", "x", false);
  const QByteArray spannedZip = "PK\x07\x08" + zipOf(QStringLiteral("../evil.txt"), "x");
  // clang-format off
  const struct { const char* name; QByteArray archive; const char* member; } others[] = {
      {"Tar",               tarOf("../../evil.txt", "x"),                                     "../../evil.txt"},
      {"TarInsideZip",      zipOf(QStringLiteral("gerber/inner.tar"), tarOf("../evil.txt", "x")), "../evil.txt"},
      {"TarNamedAsText",    zipOf(QStringLiteral("notes.txt"), tarOf("../../evil.txt", "x")),  "../../evil.txt"},
      {"ZipNamedAsData",    zipOf(QStringLiteral("data.bin"), zipOf(QStringLiteral("../evil.txt"), "x")), "../evil.txt"},
      {"BehindADamagedOne", understated(damaged.Commit()),                                 "../../evil.txt"},
      {"OldTarNamedAsText", zipOf(QStringLiteral("notes.txt"), oldTar),                       "../../evil.txt"},
      {"SpannedZipAsText",  zipOf(QStringLiteral("notes.txt"), spannedZip),                   "../evil.txt"},
  };
  // clang-format on
  for (const auto& c : others) {
    SCOPED_TRACE(c.name);
    const RawResponse r = call(server->Port(), "POST", "fileservices/productfile/3",
                               R"({"Stream":")" + c.archive.toBase64() + R"("})", demo);
    EXPECT_EQ(r.status, 400);
    EXPECT_TRUE(r.body.contains(c.member)) << r.body.toStdString();
    const RawResponse p =
        call(server->Port(), "POST", "browser/publishproduct",
             R"({"NVPs":"ProductName=Evil\r\nProductTypeID=24","Zip":")" + c.archive.toBase64() + R"("})",
             demo);
    EXPECT_EQ(p.status, 400);
    EXPECT_TRUE(p.body.contains(c.member)) << p.body.toStdString();
  }
  // An archive by name or by content.
  const struct { const char* name; QByteArray bytes; } addedFiles[] = {
      {"cam.tar", tarOf("../../evil.txt", "x")},
      {"notes.txt", tarOf("../../evil.txt", "x")},
      {"notes.txt", oldTar},
      {"notes.txt", spannedZip},
      {"notes.txt", zipOf(QStringLiteral("notes.txt"), oldTar)},
  };
  for (const auto& f : addedFiles) {
    SCOPED_TRACE(f.name);
    const RawResponse added = call(server->Port(), "POST", "fileservices/productfileaddfile/3",
                                   R"({"Filename":")" + QByteArray(f.name) + R"(","Stream":")" +
                                       f.bytes.toBase64() + R"("})",
                                   demo);
    EXPECT_EQ(added.status, 400);
  }
}

// Every archive the upload takes lists its members: a tar or a product file as well as a plain
// zip, on a product that also has a publish of its own. Bytes that hold no archive are a conflict.
TEST_F(HostileUserTest, EveryArchiveTheUploadTakesListsItsMembers) {
  const QByteArray demo = session("demo");
  const auto zipOf = [](const QByteArray& name, const QByteArray& content) {
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    zip.Add(QString::fromLatin1(name), content);
    return zip.Commit();
  };
  QByteArray productFile = zipOf("board.qel", "x");
  productFile.replace(0, 3, "QEL");
  // clang-format off
  const struct { const char* name; QByteArray archive; int status; QByteArray names; } cases[] = {
      {"Tar",         tarOf("gerber/top.gtl", "G04 top*\nM02*\n"), 200, "gerber/top.gtl"},
      {"OldTar",      tarOf("top.gtl", "x", false),                200, "top.gtl"},
      {"Zip",         zipOf("top.gtl", "x"),                       200, "top.gtl"},
      {"ProductFile", productFile,                                 200, "board.qel"},
      {"NoArchive",   "only a few words",                          409, "not a readable archive"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(call(server->Port(), "POST", "fileservices/productfile/3",
                   R"({"Stream":")" + c.archive.toBase64() + R"("})", demo)
                  .status,
              200);
    const RawResponse listed = call(server->Port(), "GET", "fileservices/productfilelist/3", {}, demo);
    EXPECT_EQ(listed.status, c.status) << listed.body.left(300).toStdString();
    if (c.status == 200)
      EXPECT_EQ(QJsonDocument::fromJson(listed.body).object().value(QStringLiteral("result")).toString(),
                QString::fromLatin1(c.names));
    else
      EXPECT_TRUE(listed.body.contains(c.names)) << listed.body.left(300).toStdString();
  }
  const QByteArray published =
      call(server->Port(), "POST", "browser/publishproduct",
           R"({"NVPs":"ProductName=Listed\r\nProductTypeID=24","Zip":")" + tarOf("notes.txt", "n").toBase64() + R"("})",
           demo)
          .body;
  const QByteArray id = QByteArray::number(QJsonDocument::fromJson(published).object().value(QStringLiteral("result")).toInt());
  const RawResponse listed = call(server->Port(), "GET", "fileservices/productfilelist/" + id, {}, demo);
  EXPECT_EQ(listed.status, 200) << published.toStdString() << listed.body.left(300).toStdString();
  EXPECT_TRUE(listed.body.contains("notes.txt")) << listed.body.left(300).toStdString();
}

// The demo mix of a database seeded before mixes had owners becomes the demo company's: its own
// users read it as before, the partner's do not.
TEST(Mixes, AnOlderDatabasesDemoMixIsTheDemoCompanys) {
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("older.db"));
  {
    ServerProcess first({}, db);
    ASSERT_TRUE(first.Started()) << first.Error().toStdString();
  }
  serverDb(db, QStringLiteral("DROP TABLE mixowners"));
  serverDb(db, QStringLiteral("DELETE FROM settings WHERE key = 'seeded-mix-owner'"));
  ServerProcess again({}, db);
  ASSERT_TRUE(again.Started()) << again.Error().toStdString();
  const auto mix = [&](const char* user) {
    return call(again.Port(), "GET", "tessant/mix?mixno=1001", {},
                "X-Session-Token: " + login(again.Port(), QString::fromLatin1(user)) + "\r\n");
  };
  const RawResponse own = mix("demo");
  EXPECT_EQ(own.status, 200);
  EXPECT_TRUE(own.body.contains("Products=100001")) << own.body.toStdString();
  EXPECT_EQ(mix("partner").status, 403);
}

// A database an older server left, without the indexes added since, gets every index of the
// schema when it opens.
TEST(OlderDatabases, GetTheIndexesAddedSince) {
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("older.db"));
  const QString named = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                       "ORDER BY name");
  QVariantList indexes;
  {
    ServerProcess first({}, db);
    ASSERT_TRUE(first.Started()) << first.Error().toStdString();
    indexes = serverDb(db, named).rows;
  }
  for (const char* index : {"related_product", "related_related", "nexarlog_product", "products_type_name"})
    EXPECT_TRUE(indexes.contains(QString::fromLatin1(index))) << index;
  for (const QVariant& index : indexes) serverDb(db, QStringLiteral("DROP INDEX ") + index.toString());
  ASSERT_TRUE(serverDb(db, named).rows.isEmpty());
  ServerProcess again({}, db);
  ASSERT_TRUE(again.Started()) << again.Error().toStdString();
  EXPECT_EQ(serverDb(db, named).rows, indexes);
}

// A quotation number is the company's that stored it first: another company cannot store a row
// under it, and a row another company left under it (as an older server let it) does not hide the
// quotation from its owner.
TEST_F(HostileUserTest, AQuotationNumberIsTheCompanysThatStoredItFirst) {
  const QByteArray demo = session("demo"), partner = session("partner");
  const QByteArray seeded = "14112323201234567";
  const RawResponse empty = call(server->Port(), "GET", "browser/insertmquotation", {}, partner);
  ASSERT_EQ(empty.status, 200);
  MemTable rows = MemTable::FromJsonText(empty.body);
  rows.Append();
  const auto set = [&](const char* field, const QVariant& value) {
    rows.SetCell(0, rows.FieldIndex(QLatin1String(field)), value);
  };
  set("LicenseID", 1003);
  set("ProductID", 0);
  set("QuoteNumber", QString::fromLatin1(seeded));
  set("Days", QStringLiteral("10"));
  set("Qty", QStringLiteral("100"));
  set("Prices", QStringLiteral("11=1|500|0"));
  const RawResponse taken =
      call(server->Port(), "POST", "browser/insertmquotation", rows.ToJsonText(), partner);
  EXPECT_EQ(taken.status, 409) << taken.body.toStdString();
  EXPECT_TRUE(taken.body.contains("belongs to another company")) << taken.body.toStdString();
  set("QuoteNumber", QStringLiteral("77770001"));
  EXPECT_EQ(
      call(server->Port(), "POST", "browser/insertmquotation", rows.ToJsonText(), partner).status,
      200);

  sql(QStringLiteral(
          "INSERT INTO quotations(licenseid, productid, quotenumber, days, qty, prices, trncoid) "
          "VALUES(1003, 0, '%1', '10', '100', '11=1|500|0', 2)")
          .arg(QString::fromLatin1(seeded)));
  const RawResponse own =
      call(server->Port(), "GET", "browser/quotation?QuoteNo=" + seeded, {}, demo);
  EXPECT_EQ(own.status, 200) << own.body.toStdString();
  MemTable quotation = MemTable::FromJsonText(own.body);
  ASSERT_EQ(quotation.RecordCount(), 1);
  quotation.First();
  EXPECT_EQ(quotation.FieldByName(QStringLiteral("LicID")).AsInteger(), 1001);
  EXPECT_EQ(call(server->Port(), "GET", "browser/quotation?QuoteNo=" + seeded, {}, partner).status,
            403);
}

// What storing a quotation and ordering against it look up for each row and position, and the
// lists of a product's or licence's quotations, a company's orders, addresses and contacts, an
// order's positions and lines, an object's comments, a product's requests, logged parts and
// related products, a company's product names and shares: each statement the
// server runs goes by its indexes and scans no table, and the quotation numbers' look-ups sort
// nothing (a sort per stored row made a call of 1000 rows under one number take half a minute).
TEST_F(HostileUserTest, LookUpsGoByTheirIndexes) {
  namespace indexed = server::indexed;
  // clang-format off
  const struct { const char* name; const char* sql; QStringList indexes; bool sorts; } cases[] = {
      {"QuotationOwner",  indexed::kQuotationOwner,  {"quotations_number"}, false},
      {"QuotedRows",      indexed::kQuotedRows,      {"quotations_number_product"}, false},
      {"ProductQuotes",   indexed::kProductQuotes,   {"quotations_product"}, false},
      {"LicenseQuotes",   indexed::kLicenseQuotes,   {"quotations_license"}, false},
      {"OrderHistory",    indexed::kCompanyOrderPositions,
       {"orders_company", "positions_order", "positionlines_position"}, true},
      {"OrderPositions",  indexed::kOrderPositions,  {"positions_order"}, true},
      {"PriceLines",      indexed::kPositionPriceLines, {"positionlines_position"}, true},
      {"Addresses",       indexed::kCompanyAddresses, {"addresses_company", "contacts_address"}, true},
      {"Contacts",        indexed::kCompanyContacts, {"addresses_company", "contacts_address"}, true},
      {"Comments",        indexed::kObjectComments,  {"comments_parent"}, false},
      {"Requests",        indexed::kProductSupplierRfqs, {"rfqs_product"}, false},
      {"LoggedParts",     indexed::kProductLoggedParts, {"nexarlog_product"}, false},
      {"Related",         indexed::kRelatedProducts, {"related_product", "related_related"}, true},
      {"RelatedOfType",   indexed::kRelatedOfType,   {"related_related"}, true},
      {"ProductNames",    indexed::kCompanyProductNames, {"products_owner"}, true},
      {"ConnectorByName", indexed::kConnectorProductByName, {"products_type_name"}, false},
      {"Shares",          indexed::kCompanyShares,   {"shares_owner", "shares_partner"}, true},
  };
  // clang-format on
  const QString connection = QStringLiteral("query-plan");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(server->DbPath());
    ASSERT_TRUE(db.open());
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      QSqlQuery plan(db);
      const QString sql = QLatin1String(c.sql);
      ASSERT_TRUE(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
          << plan.lastError().text().toStdString();
      for (qsizetype n = sql.count(u'?'); n > 0; --n) plan.addBindValue(QStringLiteral("77"));
      ASSERT_TRUE(plan.exec()) << plan.lastError().text().toStdString();
      QStringList steps;
      while (plan.next()) steps << plan.value(3).toString();
      const std::string shown = steps.join(QStringLiteral(" | ")).toStdString();
      for (const QString& step : steps) {
        EXPECT_FALSE(step.startsWith(u"SCAN")) << shown;
        EXPECT_TRUE(c.sorts || !step.contains(u"TEMP B-TREE")) << shown;
      }
      for (const QString& index : c.indexes)
        EXPECT_TRUE(steps.indexOf(QRegularExpression(QStringLiteral("SEARCH .* INDEX %1 .*").arg(index))) >= 0)
            << index.toStdString() << ": " << shown;
    }
  }
  QSqlDatabase::removeDatabase(connection);
}

namespace {

// A table of quotation rows for the user of licence 1003 (the partner), numbered from `first`.
QByteArray quotationRows(int count, int first) {
  MemTable rows = MemTable::FromJsonText(
      R"({"fields":[{"name":"LicenseID","type":"integer"},{"name":"ProductID","type":"integer"},)"
      R"({"name":"QuoteNumber","type":"string"},{"name":"Days","type":"string"},)"
      R"({"name":"Qty","type":"string"},{"name":"Prices","type":"string"}],"rows":[]})");
  for (int r = 0; r < count; ++r) {
    rows.Append();
    const QVariantList cells{1003,
                             0,
                             QString::number(first + r),
                             QStringLiteral("10"),
                             QStringLiteral("100"),
                             QStringLiteral("11=1|500|0")};
    for (int c = 0; c < cells.size(); ++c) rows.SetCell(r, c, cells[c]);
  }
  return rows.ToJsonText();
}

}  // namespace

// A quotation request of 100,000 rows held the server for minutes: a request carries at most
// kMaxPostedRows rows, and one of more is refused with nothing stored.
TEST_F(HostileUserTest, APostedTableOfTooManyRowsIsRefused) {
  const QByteArray partner = session("partner");
  const auto stored = [] {
    return serverDb(server->DbPath(),
                    QStringLiteral("SELECT count(*) FROM quotations WHERE quotenumber LIKE '880%'"))
        .rows.value(0)
        .toInt();
  };
  const int before = stored();
  const RawResponse tooMany = call(server->Port(), "POST", "browser/insertmquotation",
                                   quotationRows(2000, 88000000), partner);
  EXPECT_EQ(tooMany.status, 413) << tooMany.body.left(300).toStdString();
  EXPECT_TRUE(tooMany.body.contains("at most 1000 rows")) << tooMany.body.toStdString();
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(call(server->Port(), "POST", "browser/insertmquotation", quotationRows(1000, 88010000),
                 partner)
                .status,
            200);
  EXPECT_EQ(stored(), before + 1000);
}

// Writes that may take long run off the serving thread: while one waits for the database (here
// another program holds its write lock), the server answers everyone else, and the write is done
// once the lock is free instead of failing at once.
TEST_F(HostileUserTest, AWriteWaitingForTheDatabaseHoldsNobodyUp) {
  const QByteArray partner = session("partner");
  const QString connection = QStringLiteral("hostile-lock");
  {
    QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    lock.setDatabaseName(server->DbPath());
    ASSERT_TRUE(lock.open());
    QSqlQuery begin(lock);
    ASSERT_TRUE(begin.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    const QByteArray body = quotationRows(1, 89000000);
    QTcpSocket write;
    write.connectToHost(QStringLiteral("127.0.0.1"), server->Port());
    ASSERT_TRUE(write.waitForConnected(10000));
    write.write("POST /browser/insertmquotation HTTP/1.1\r\nHost: x\r\n" + partner +
                "Content-Type: application/json\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(write.waitForBytesWritten(10000));
    EXPECT_EQ(call(server->Port(), "GET", "general/ping").status, 200);
    EXPECT_EQ(call(server->Port(), "GET", "browser/productid/100005", {}, partner).status, 200);
    QSqlQuery commit(lock);
    ASSERT_TRUE(commit.exec(QStringLiteral("COMMIT")));
    QByteArray answer;
    while (!answer.contains("\r\n") && write.waitForReadyRead(30000)) answer += write.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
    lock.close();
  }
  QSqlDatabase::removeDatabase(connection);
  EXPECT_EQ(
      serverDb(server->DbPath(),
               QStringLiteral("SELECT count(*) FROM quotations WHERE quotenumber = '89000000'"))
          .rows.value(0)
          .toInt(),
      1);
}

namespace {

// Waits for a file to come or go (the server's sign that a held write reached its commit or was
// settled); a sign that never comes fails the test.
bool fileBecomes(const QString& path, bool exists) {
  for (int i = 0; i < 6000; ++i) {
    if (QFileInfo::exists(path) == exists) return true;
    QThread::msleep(10);
  }
  return false;
}

// Sends a request on the socket without waiting for the answer.
void sendRequest(QTcpSocket& socket,
                 quint16 port,
                 const QByteArray& method,
                 const QByteArray& path,
                 const QByteArray& body,
                 const QByteArray& session) {
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  ASSERT_TRUE(socket.waitForConnected(10000));
  socket.write(method + " /" + path + " HTTP/1.1\r\nHost: x\r\n" + session +
               "Content-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body);
  while (socket.bytesToWrite() > 0) ASSERT_TRUE(socket.waitForBytesWritten(30000));
}

int storedUnder(const QString& dbPath, int number) {
  return serverDb(dbPath, QStringLiteral("SELECT count(*) FROM quotations WHERE quotenumber = ?"),
                  {QString::number(number)})
      .rows.value(0)
      .toInt();
}

}  // namespace

// A worker's write that holds its turn (here held at its commit by the test) holds up no other
// call: reads and logins are answered meanwhile, and the write is stored once let go.
TEST(HeldWrites, AWriteInItsTransactionHoldsUpNoReadNorLogin) {
  QTemporaryDir dir;
  const QString hold = dir.filePath(QStringLiteral("hold"));
  ServerProcess server({QStringLiteral("--hold-commits"), hold});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  const QByteArray partner = "X-Session-Token: " + login(server.Port(), QStringLiteral("partner")) + "\r\n";
  ASSERT_TRUE(QFile(hold).open(QIODevice::WriteOnly));
  QTcpSocket write;
  sendRequest(write, server.Port(), "POST", "browser/insertmquotation", quotationRows(1, 89100000),
              partner);
  ASSERT_TRUE(fileBecomes(hold + QStringLiteral(".held"), true));

  EXPECT_EQ(call(server.Port(), "GET", "general/ping").status, 200);
  EXPECT_FALSE(login(server.Port(), QStringLiteral("demo")).isEmpty());
  EXPECT_EQ(call(server.Port(), "GET", "browser/productid/100005", {}, partner).status, 200);

  QFile::remove(hold);
  QByteArray answer;
  while (!answer.contains("\r\n") && write.waitForReadyRead(30000)) answer += write.readAll();
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
  EXPECT_EQ(storedUnder(server.DbPath(), 89100000), 1);
}

namespace {

// Whether the file comes to hold the text (the server's request log, once a call has begun).
bool fileGets(const QString& path, const QByteArray& text) {
  for (int i = 0; i < 6000; ++i) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) return true;
    QThread::msleep(10);
  }
  return false;
}

}  // namespace

// The serving thread never waits for a worker's write turn: a small write that comes while a
// worker holds the turn (held at its commit by the test) runs on a worker instead, in a
// transaction or not. Each such call begun, pings and reads are answered; once the held write is
// let go, every write is stored.
TEST(HeldWrites, ASmallWriteBehindAHeldOneHoldsUpNobody) {
  QTemporaryDir dir;
  const QString hold = dir.filePath(QStringLiteral("hold")), log = dir.filePath(QStringLiteral("log"));
  ServerProcess server({QStringLiteral("--hold-commits"), hold, QStringLiteral("--request-log"), log});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  const quint16 port = server.Port();
  const QByteArray partner = "X-Session-Token: " + login(port, QStringLiteral("partner")) + "\r\n",
                   demo = "X-Session-Token: " + login(port, QStringLiteral("demo")) + "\r\n";
  const auto logged = [&] {
    return serverDb(server.DbPath(), QStringLiteral("SELECT count(*) FROM nexarlog WHERE productid = 1"))
        .rows.value(0)
        .toInt();
  };
  const int loggedBefore = logged();
  ASSERT_TRUE(QFile(hold).open(QIODevice::WriteOnly));
  QTcpSocket held;
  sendRequest(held, port, "POST", "browser/insertmquotation", quotationRows(1, 89300000), partner);
  ASSERT_TRUE(fileBecomes(hold + QStringLiteral(".held"), true));

  // clang-format off
  const struct { const char* name; QByteArray method, path, body; } cases[] = {
      {"Statement",   "POST", "browser/lognexarparts", R"({"ProdId":1,"Qty":3})"},
      {"Transaction", "GET",  "browser/seqnumber/2",   {}},
  };
  // clang-format on
  std::vector<std::unique_ptr<QTcpSocket>> writes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writes.push_back(std::make_unique<QTcpSocket>());
    sendRequest(*writes.back(), port, c.method, c.path, c.body, demo);
    ASSERT_TRUE(fileGets(log, c.method + ' ' + c.path + ' '));
    EXPECT_EQ(call(port, "GET", "general/ping").status, 200);
    EXPECT_EQ(call(port, "GET", "browser/productid/100005", {}, partner).status, 200);
  }

  QFile::remove(hold);
  for (QTcpSocket* socket : {&held, writes[0].get(), writes[1].get()}) {
    QByteArray answer;
    while (!answer.endsWith('}') && socket->waitForReadyRead(30000)) answer += socket->readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
  }
  EXPECT_EQ(storedUnder(server.DbPath(), 89300000), 1);
  EXPECT_EQ(logged(), loggedBefore + 1);
}

namespace {

// An order of product 1 at the seeded quotation's cell (100 pieces in 10 days at 4521.00):
// `positions` positions of `lines` price lines each.
QByteArray quotedOrder(int positions, int lines) {
  QByteArray json = R"({"Order":{"OrderDate":1,"Positions":[)";
  for (int p = 0; p < positions; ++p) {
    json += (p == 0 ? "" : ",") +
            QByteArray(R"({"PositionNo":)") + QByteArray::number(p + 1) +
            R"(,"ProductId":1,"QuotationNumber":"14112323201234567","QuotationHours":240,"PositionLines":[)";
    for (int l = 0; l < lines; ++l)
      json += l == 0 ? R"({"Row":0,"EventTypeId":2000,"Amount":100,"LocalPrice":45210000})"
                     : R"(,{"Row":1,"EventTypeId":2002,"Amount":0,"LocalPrice":0})";
    json += "]}";
  }
  return json + "]}}";
}

// The empty table a GET of `path` gives, with one row whose named cells are set.
QByteArray oneRow(quint16 port,
                  const QByteArray& path,
                  const QByteArray& session,
                  const QList<std::pair<QString, QVariant>>& cells) {
  const RawResponse empty = call(port, "GET", path, {}, session);
  EXPECT_EQ(empty.status, 200) << empty.body.toStdString();
  MemTable rows = MemTable::FromJsonText(empty.body);
  rows.Append();
  for (const auto& [name, value] : cells) rows.SetFieldValue(name, value);
  return rows.ToJsonText();
}

}  // namespace

// The calls that may take long (lists that grow with the data, stores of many rows, bodies of up to
// the server's bound) run on a worker: each, held there by the test, holds up no ping nor login,
// and is answered once let go.
TEST(HeldWrites, LongCallsRunOffTheServingThread) {
  QTemporaryDir dir;
  const QString hold = dir.filePath(QStringLiteral("hold"));
  ServerProcess server({QStringLiteral("--hold-commits"), hold, QStringLiteral("--search-token"),
                        QStringLiteral("search-secret")});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  const quint16 port = server.Port();
  const QByteArray demo = "X-Session-Token: " + login(port, QStringLiteral("demo")) + "\r\n",
                   office = "X-Session-Token: " + login(port, QStringLiteral("office")) + "\r\n",
                   search = "token: search-secret\r\nAccept: application/json\r\n";
  const QByteArray jobOrder = oneRow(port, "browser/insertjo", demo, {});
  const QByteArray rfq = oneRow(port, "browser/rfq?ProdId=0&SupplierId=0", demo,
                                {{QStringLiteral("LicenseID"), 1001}, {QStringLiteral("ProductID"), 1}});
  const QByteArray share = R"({"PartnerId":2,"ProductNumber":"100002","ScopeOfVisibility":"Quote"})";
  // clang-format off
  const struct { const char* name; QByteArray method, path, body, session; } cases[] = {
      {"ProductOrderHistory", "GET",  "browser/prodorderhistory?ProdId=1", {}, demo},
      {"ManufHistory",        "GET",  "browser/prodmanufhistory?ProdId=1", {}, demo},
      {"FolderProducts",      "GET",  "browser/folderproducts?FolderId=1", {}, demo},
      {"ChooserProducts",     "GET",  "browser/chooserproducts",           {}, demo},
      {"Shares",              "GET",  "browser/shares",                    {}, demo},
      {"ProductNames",        "GET",  "browser/productnamesbycompany",     {}, demo},
      {"ProductBuildUps",     "GET",  "browser/productbuildupsbycompany",  {}, demo},
      {"Comments",            "GET",  "office/comments?ParentType=6&ParentId=1", {}, demo},
      {"MyOrderHistory",      "GET",  "browser/myorderhistory",            {}, demo},
      {"OrderConfirmation",   "GET",  "browser/orderconfirmation/1",       {}, demo},
      {"ProductQuotes",       "GET",  "browser/prodquotes?ProdId=1",       {}, demo},
      {"UserQuotes",          "GET",  "browser/userquotes?LicenseID=1001", {}, demo},
      {"Requests",            "GET",  "browser/rfq?ProdId=1&SupplierId=1", {}, demo},
      {"Frames",              "GET",  "lumeth/stencilframes",              {}, office},
      {"ImportFiltersRead",   "GET",  "lumeth/importfilters",              {}, demo},
      {"Quotation",           "GET",  "browser/quotation?QuoteNo=89200000", {}, demo},
      {"ProductFileList",     "GET",  "fileservices/productfilelist/1",    {}, demo},
      {"RelatedProducts",     "GET",  "office/relatedproducts?ProdId=1",   {}, demo},
      {"TestFixtures",        "GET",  "browser/prodtestfixtures?ProdNo=100001", {}, demo},
      {"Product",             "GET",  "browser/product?ProdId=1",          {}, demo},
      {"PackList",            "GET",  "browser/packlist?PLNo=900001",      {}, demo},
      {"ReorderCount",        "GET",  "browser/prodreordercount?ProdId=1", {}, demo},
      {"PartsLogged",         "POST", "browser/lognexarparts",             R"({"ProdId":1,"Qty":3})", demo},
      {"ComponentSearch",     "POST", "graphql",                           R"({"query":"{ supSearch(q: \"resistor\") { hits } }"})", search},
      {"CreateOrder",         "POST", "browser/createorder",               quotedOrder(1, 1), demo},
      {"JobOrder",            "POST", "browser/insertjo",                  jobOrder, demo},
      {"RequestForQuotation", "POST", "browser/rfq",                       rfq, demo},
      // Bodies of up to the server's bound, parsed and stored.
      {"ImportFilters",       "POST", "lumeth/importfilters",              R"({"ImportFilters":"held"})", demo},
      {"Comment",             "POST", "office/comment",                    R"({"ParentType":6,"ParentId":1,"Comment":"held"})", demo},
      {"ProviderRequest",     "POST", "browser/createemsrfq",              R"({"ProdNo":"100001","Suppliers":"1","Content":"held"})", demo},
      {"FrameChange",         "PUT",  "browser/stencilframe/1001",
       R"({"Name":"Held","SizeX":100,"SizeY":100,"DefThickness":120,"DefReduction":10})", office},
      {"AddFile",             "POST", "fileservices/productfileaddfile/1",
       R"({"Filename":"held.txt","Stream":"aGVsZA=="})", demo},
      {"CreateShare",         "POST", "browser/createshare",               share, demo},
      {"ShareChange",         "PUT",  "browser/share/",                    share, demo},  // the share just made
  };
  // clang-format on
  QByteArray shareId;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray path = c.path.endsWith('/') ? c.path + shareId : c.path;
    ASSERT_TRUE(QFile(hold).open(QIODevice::WriteOnly));
    QTcpSocket held;
    sendRequest(held, port, c.method, path, c.body, c.session);
    EXPECT_TRUE(fileBecomes(hold + QStringLiteral(".held"), true)) << "not run on a worker";

    EXPECT_EQ(call(port, "GET", "general/ping").status, 200);
    EXPECT_FALSE(login(port, QStringLiteral("partner")).isEmpty());

    QFile::remove(hold);
    ASSERT_TRUE(fileBecomes(hold + QStringLiteral(".held"), false));
    QByteArray answer;
    while (!answer.contains("\r\n\r\n{") && held.waitForReadyRead(30000)) answer += held.readAll();
    while (!answer.endsWith('}') && held.waitForReadyRead(30000)) answer += held.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(300).toStdString();
    shareId = QByteArray::number(QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4))
                                     .object()
                                     .value(QStringLiteral("result"))
                                     .toInt());
  }
}

// A comment is a note: one of more than 65536 characters (a body of 30 MB read back on every
// look at the object) is refused with nothing stored, one of 65536 is stored and read back whole.
TEST_F(HostileUserTest, ACommentIsBounded) {
  const QByteArray demo = session("demo");
  const auto comments = [&] {
    const RawResponse r = call(server->Port(), "GET", "office/comments?ParentType=6&ParentId=2", {}, demo);
    EXPECT_EQ(r.status, 200) << r.body.left(300).toStdString();
    return MemTable::FromJsonText(r.body);
  };
  const int before = comments().RecordCount();
  const auto post = [&](qsizetype length) {
    return call(server->Port(), "POST", "office/comment",
                R"({"ParentType":6,"ParentId":2,"Comment":")" + QByteArray(length, 'n') + R"("})", demo);
  };
  const RawResponse tooLong = post(65537);
  EXPECT_EQ(tooLong.status, 413);
  EXPECT_TRUE(tooLong.body.contains("at most 65536 characters, not 65537")) << tooLong.body.toStdString();
  EXPECT_EQ(comments().RecordCount(), before);

  EXPECT_EQ(post(65536).status, 200);
  const MemTable stored = comments();
  ASSERT_EQ(stored.RecordCount(), before + 1);
  EXPECT_EQ(stored.Cell(before, stored.FieldIndex(QStringLiteral("Comment"))).toString(),
            QString(65536, u'n'));
}

// A text cell of a posted row is bounded as a comment is: each route that stores rows refuses a
// cell beyond 65536 characters with nothing stored, and stores one at the bound whole.
TEST_F(HostileUserTest, APostedRowsTextIsBounded) {
  const QByteArray demo = session("demo"), partner = session("partner");
  const auto count = [](const char* sql, qsizetype length) {
    return serverDb(server->DbPath(), QString::fromLatin1(sql), {length}).rows.value(0).toInt();
  };
  // clang-format off
  const struct { const char* name; QByteArray path; QByteArray session; QList<std::pair<QString, QVariant>> cells; QString field; const char* stored; } routes[] = {
      {"Request", "browser/rfq?ProdId=0&SupplierId=0", demo,
       {{QStringLiteral("LicenseID"), 1001}, {QStringLiteral("ProductID"), 1}}, QStringLiteral("ReqComment"),
       "SELECT count(*) FROM rfqs WHERE length(reqcomment) = ?"},
      {"JobOrder", "browser/insertjo", demo, {}, QStringLiteral("customer"),
       "SELECT count(*) FROM joborders WHERE length(json_extract(body, '$.customer')) = ?"},
      {"Quotation", "browser/insertmquotation", partner,
       {{QStringLiteral("LicenseID"), 1003}, {QStringLiteral("QuoteNumber"), QStringLiteral("87000001")},
        {QStringLiteral("Days"), QStringLiteral("10")}, {QStringLiteral("Qty"), QStringLiteral("100")},
        {QStringLiteral("Prices"), QStringLiteral("11=1|500|0")}}, QStringLiteral("NVPs"),
       "SELECT count(*) FROM quotations WHERE length(nvps) = ?"},
  };
  // clang-format on
  for (const auto& route : routes) {
    SCOPED_TRACE(route.name);
    const auto post = [&](qsizetype length) {
      QList<std::pair<QString, QVariant>> cells = route.cells;
      cells.append({route.field, QString(length, u't')});
      const QByteArray path = route.path.left(route.path.indexOf('?') < 0 ? route.path.size() : route.path.indexOf('?'));
      return call(server->Port(), "POST", path, oneRow(server->Port(), route.path, route.session, cells), route.session);
    };
    const RawResponse tooLong = post(65537);
    EXPECT_EQ(tooLong.status, 413) << tooLong.body.left(300).toStdString();
    EXPECT_TRUE(tooLong.body.contains("at most 65536 characters, not 65537")) << tooLong.body.left(300).toStdString();
    EXPECT_EQ(count(route.stored, 65537), 0);

    const RawResponse atBound = post(65536);
    EXPECT_EQ(atBound.status, 200) << atBound.body.left(300).toStdString();
    EXPECT_EQ(count(route.stored, 65536), 1);
  }
}

// A frame's name is a line: each route that stores one refuses a name beyond 255 characters and
// stores nothing, and takes one at the bound whole.
TEST_F(HostileUserTest, AFrameNameIsBounded) {
  const QByteArray office = session("office");
  const auto body = [](qsizetype length) {
    return R"({"OwnerId":0,"Name":")" + QByteArray(length, 'f') +
           R"(","SizeX":100,"SizeY":100,"DefThickness":120,"DefReduction":10,"FrameTypeId":1})";
  };
  const auto named = [&](qsizetype length) {
    return serverDb(server->DbPath(), QStringLiteral("SELECT count(*) FROM stencilframes WHERE name = ?"),
                    {QString(length, u'f')})
        .rows.value(0)
        .toInt();
  };
  // clang-format off
  const struct { const char* name; QByteArray method, path; } routes[] = {
      {"NewFrame",    "POST", "browser/stencilframe"},
      {"FrameChange", "PUT",  "browser/stencilframe/1001"},
  };
  // clang-format on
  for (const auto& r : routes) {
    SCOPED_TRACE(r.name);
    const RawResponse tooLong = call(server->Port(), r.method, r.path, body(256), office);
    EXPECT_EQ(tooLong.status, 413);
    EXPECT_TRUE(tooLong.body.contains("A frame name may have at most 255 characters, not 256"))
        << tooLong.body.left(300).toStdString();
    EXPECT_EQ(named(256), 0);

    sql(QStringLiteral("DELETE FROM stencilframes WHERE name = '%1'").arg(QString(255, u'f')));
    const RawResponse atBound = call(server->Port(), r.method, r.path, body(255), office);
    EXPECT_EQ(atBound.status, 200) << atBound.body.left(300).toStdString();
    EXPECT_EQ(named(255), 1);
  }
}

// A share's alias is one line of the share lists: making or changing a share with an alias beyond
// 255 characters is refused with nothing stored, one at the bound is stored whole.
TEST_F(HostileUserTest, AShareAliasIsBounded) {
  const QByteArray demo = session("demo");
  const auto body = [](qsizetype length) {
    return R"({"PartnerId":2,"ProductNumber":"100002","ScopeOfVisibility":"Quote","ProductAlias":")" +
           QByteArray(length, 'a') + R"("})";
  };
  const auto aliased = [](qsizetype length) {
    return serverDb(server->DbPath(), QStringLiteral("SELECT count(*) FROM shares WHERE length(productalias) = ?"),
                    {length})
        .rows.value(0)
        .toInt();
  };
  const RawResponse made = call(server->Port(), "POST", "browser/createshare", body(3), demo);
  ASSERT_EQ(made.status, 200) << made.body.left(300).toStdString();
  const QByteArray id =
      QByteArray::number(QJsonDocument::fromJson(made.body).object().value(QStringLiteral("result")).toInt());
  // clang-format off
  const struct { const char* name; QByteArray method, path; } routes[] = {
      {"NewShare",    "POST", "browser/createshare"},
      {"ShareChange", "PUT",  "browser/share/" + id},
  };
  // clang-format on
  for (const auto& r : routes) {
    SCOPED_TRACE(r.name);
    const RawResponse tooLong = call(server->Port(), r.method, r.path, body(256), demo);
    EXPECT_EQ(tooLong.status, 413);
    EXPECT_TRUE(tooLong.body.contains("A product alias may have at most 255 characters, not 256"))
        << tooLong.body.left(300).toStdString();
    EXPECT_EQ(aliased(256), 0);

    sql(QStringLiteral("UPDATE shares SET productalias = '' WHERE length(productalias) = 255"));
    const RawResponse atBound = call(server->Port(), r.method, r.path, body(255), demo);
    EXPECT_EQ(atBound.status, 200) << atBound.body.left(300).toStdString();
    EXPECT_EQ(aliased(255), 1);
  }
}

// An order carries at most 1000 positions of at most 100 lines each: one beyond either bound is
// refused with nothing stored, one at both bounds is stored whole.
TEST_F(HostileUserTest, AnOrderBeyondItsBoundsIsRefusedWithNothingStored) {
  const QByteArray demo = session("demo");
  const auto stored = [] {
    const QVariantList counts =
        serverDb(server->DbPath(),
                 QStringLiteral("SELECT count(*) FROM orders UNION ALL SELECT count(*) FROM positions "
                                "UNION ALL SELECT count(*) FROM positionlines"))
            .rows;
    return std::array<int, 3>{counts.value(0).toInt(), counts.value(1).toInt(), counts.value(2).toInt()};
  };
  // clang-format off
  const struct { const char* name; int positions, lines, status; const char* text; } cases[] = {
      {"TooManyPositions", 1001, 1,   413, "at most 1000 positions, not 1001"},
      {"TooManyLines",     1,    101, 413, "at most 100 lines"},
      {"AtBothBounds",     1000, 100, 200, "result"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = stored();
    // 100,000 lines stored take their time on a loaded machine: the wait only bounds a hang.
    const RawResponse r = call(server->Port(), "POST", "browser/createorder",
                               quotedOrder(c.positions, c.lines), demo, {}, kLongWorkWaitMs);
    EXPECT_EQ(r.status, c.status) << r.body.left(300).toStdString();
    EXPECT_TRUE(r.body.contains(c.text)) << r.body.left(300).toStdString();
    const auto after = stored();
    if (c.status == 200)
      EXPECT_EQ(after, (std::array<int, 3>{before[0] + 1, before[1] + c.positions,
                                            before[2] + c.positions * c.lines}));
    else
      EXPECT_EQ(after, before);
  }
}

// A text of an order is bounded as a posted row's cell is, wherever it stands: the order's own, a
// position's or a price line's beyond 65536 characters is refused with nothing stored; one at the
// bound is stored whole.
TEST_F(HostileUserTest, AnOrdersTextsAreBounded) {
  const QByteArray demo = session("demo");
  const auto stored = [](qsizetype length) {
    return serverDb(server->DbPath(),
                    QStringLiteral("SELECT (SELECT count(*) FROM orders WHERE length(customerordernumber) = ?) + "
                                   "(SELECT count(*) FROM positions WHERE length(json_extract(body, '$.Options')) = ?) + "
                                   "(SELECT count(*) FROM positionlines WHERE length(json_extract(body, '$.Description')) = ?)"),
                    {length, length, length})
        .rows.value(0)
        .toInt();
  };
  enum Where { InOrder, InPosition, InLine };
  const auto order = [](Where where, qsizetype length) {
    QJsonObject body = QJsonDocument::fromJson(quotedOrder(1, 1)).object();
    QJsonObject order = body.value(QStringLiteral("Order")).toObject();
    QJsonArray positions = order.value(QStringLiteral("Positions")).toArray();
    QJsonObject position = positions.at(0).toObject();
    QJsonArray lines = position.value(QStringLiteral("PositionLines")).toArray();
    QJsonObject line = lines.at(0).toObject();
    const QString text(length, u'o');
    if (where == InOrder) order.insert(QStringLiteral("CustomerOrderNumber"), text);
    if (where == InPosition) position.insert(QStringLiteral("Options"), text);
    if (where == InLine) line.insert(QStringLiteral("Description"), text);
    lines.replace(0, line);
    position.insert(QStringLiteral("PositionLines"), lines);
    positions.replace(0, position);
    order.insert(QStringLiteral("Positions"), positions);
    body.insert(QStringLiteral("Order"), order);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
  };
  // clang-format off
  const struct { const char* name; Where where; const char* field; } cases[] = {
      {"OrderNumber",     InOrder,    "CustomerOrderNumber"},
      {"PositionOptions", InPosition, "Options"},
      {"LineText",        InLine,     "Description"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawResponse tooLong = call(server->Port(), "POST", "browser/createorder", order(c.where, 65537), demo);
    EXPECT_EQ(tooLong.status, 413) << tooLong.body.left(300).toStdString();
    EXPECT_TRUE(tooLong.body.contains(QByteArray("\"") + c.field + "\" may have at most 65536 characters, not 65537"))
        << tooLong.body.left(300).toStdString();
    EXPECT_EQ(stored(65537), 0);

    const int before = stored(65536);
    const RawResponse atBound = call(server->Port(), "POST", "browser/createorder", order(c.where, 65536), demo);
    EXPECT_EQ(atBound.status, 200) << atBound.body.left(300).toStdString();
    EXPECT_EQ(stored(65536), before + 1);
  }
}

namespace {

// A zip of one stored member: its bytes are its size, whatever the member holds.
QByteArray storedZip(const QString& member, const QByteArray& content) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.AddStored(member, content);
  return zip.Commit();
}

}  // namespace

// A caller who closed the connection before the write was committed learns of no result: the
// write is rolled back, not stored behind the caller's back, on every route that writes on a
// worker (a publish's board is stored on one after its build).
TEST(HeldWrites, AWriteWhoseCallerHasGoneIsNotStored) {
  QTemporaryDir dir;
  const QString hold = dir.filePath(QStringLiteral("hold"));
  ServerProcess server({QStringLiteral("--hold-commits"), hold});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  const quint16 port = server.Port();
  const QByteArray partner = "X-Session-Token: " + login(port, QStringLiteral("partner")) + "\r\n",
                   demo = "X-Session-Token: " + login(port, QStringLiteral("demo")) + "\r\n",
                   office = "X-Session-Token: " + login(port, QStringLiteral("office")) + "\r\n";
  const QByteArray archive = storedZip(QStringLiteral("gone.txt"), QByteArray(77777, 'g'));
  const QByteArray stream = archive.toBase64();
  const QByteArray board =
      storedZip(QStringLiteral("top.gtl"),
                "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\nX0Y0D03*\nX1000000Y0D03*\nM02*\n");
  // clang-format off
  const struct { const char* name; QByteArray method, path, body, session; QString stored; QVariantList values; } cases[] = {
      {"Quotation", "POST", "browser/insertmquotation", quotationRows(1, 89200000), partner,
       QStringLiteral("SELECT count(*) FROM quotations WHERE quotenumber = ?"), {QStringLiteral("89200000")}},
      {"Publish", "POST", "browser/publishproduct",
       R"({"NVPs":"ProductName=Gone\r\nProductNumber=GONE-1\r\nProductTypeID=24","Zip":")" + stream + R"("})", demo,
       QStringLiteral("SELECT count(*) FROM products WHERE prodno = ?"), {QStringLiteral("GONE-1")}},
      // Held where its board, once built, is stored: the build comes after the call's own work.
      {"PublishBoard", "POST", "browser/publishproduct",
       R"({"NVPs":"ProductName=Gone\r\nProductNumber=GONE-2\r\nProductTypeID=1","Zip":")" + board.toBase64() + R"("})", demo,
       QStringLiteral("SELECT count(*) FROM products WHERE prodno = ?"), {QStringLiteral("GONE-2")}},
      {"UpdateProduct", "PUT", "browser/updateproduct", R"({"NVPs":"ProductID=1\r\nProductName=Renamed"})", demo,
       QStringLiteral("SELECT count(*) FROM products WHERE name = ?"), {QStringLiteral("Renamed")}},
      {"ProductFile", "POST", "fileservices/productfile/1", R"({"Stream":")" + stream + R"("})", demo,
       QStringLiteral("SELECT count(*) FROM products WHERE length(archive) = ?"), {archive.size()}},
      {"FrameFile", "POST", "lumeth/stencilframe/1001", R"({"Stream":")" + stream + R"("})", office,
       QStringLiteral("SELECT count(*) FROM stencilframes WHERE length(file) = ?"), {archive.size()}},
      {"NewFrame", "POST", "browser/stencilframe",
       R"({"OwnerId":0,"Name":"Gone","SizeX":100,"SizeY":100,"DefThickness":120,"DefReduction":10,"FrameTypeId":1,"Stream":")" + stream + R"("})", office,
       QStringLiteral("SELECT count(*) FROM stencilframes WHERE name = ?"), {QStringLiteral("Gone")}},
      // Stored by a single statement, without a transaction of its own.
      {"ProviderRequest", "POST", "browser/createemsrfq", R"({"ProdNo":"100001","Suppliers":"1","Content":"gone"})", demo,
       QStringLiteral("SELECT count(*) FROM emsrfqs WHERE content = ?"), {QStringLiteral("gone")}},
      {"Mail", "POST", "general/mail", R"({"Recipients":["gone@example.com"],"Mime":")" + stream + R"("})", office,
       QStringLiteral("SELECT count(*) FROM mails WHERE recipients = ?"), {QStringLiteral("gone@example.com")}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QFile(hold).open(QIODevice::WriteOnly));
    {
      QTcpSocket write;
      sendRequest(write, port, c.method, c.path, c.body, c.session);
      EXPECT_TRUE(fileBecomes(hold + QStringLiteral(".held"), true)) << "not held at its commit";
      write.disconnectFromHost();
    }
    // Answered after the close reached the server (it was sent before this call connected).
    EXPECT_EQ(call(port, "GET", "general/ping").status, 200);
    QFile::remove(hold);
    ASSERT_TRUE(fileBecomes(hold + QStringLiteral(".held"), false));
    EXPECT_EQ(serverDb(server.DbPath(), c.stored, c.values).rows.value(0).toInt(), 0);
  }
}

// A connection closed while its answer is still being made (a write waiting behind one held at
// its commit) holds up no connection opened after it: the server once kept "an answer is being
// made" by the connection's address in memory, and a new connection given that address waited
// for the closed one's answer. Each close is followed at once by a few pings, the connections
// most likely to be given the address freed.
TEST(HeldWrites, AConnectionClosedBeforeItsAnswerHoldsUpNoLaterOne) {
  QTemporaryDir dir;
  const QString hold = dir.filePath(QStringLiteral("hold"));
  ServerProcess server({QStringLiteral("--hold-commits"), hold});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  const quint16 port = server.Port();
  const QByteArray partner = "X-Session-Token: " + login(port, QStringLiteral("partner")) + "\r\n";
  ASSERT_TRUE(QFile(hold).open(QIODevice::WriteOnly));
  for (int closed = 0; closed < 50; ++closed) {
    {
      QTcpSocket write;
      sendRequest(write, port, "POST", "browser/insertmquotation",
                  quotationRows(1, 89500000 + closed), partner);
      if (closed == 0) {
        ASSERT_TRUE(fileBecomes(hold + QStringLiteral(".held"), true));
      }
      write.disconnectFromHost();
    }
    for (int ping = 0; ping < 5; ++ping)
      ASSERT_EQ(call(port, "GET", "general/ping").status, 200) << "after " << closed + 1;
  }
  QFile::remove(hold);
}

// The largest publish the server takes (a body of nearly its bound) is parsed, decoded, checked
// and stored on a worker: held by the test at its commit, when all of that is done, it holds up
// no ping; let go, it is stored whole.
TEST(HeavyWork, TheLargestPublishIsParsedAndStoredOffTheServingThread) {
  QTemporaryDir dir;
  const QString hold = dir.filePath(QStringLiteral("hold"));
  ServerProcess server({QStringLiteral("--hold-commits"), hold});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  const quint16 port = server.Port();
  const QByteArray demo = "X-Session-Token: " + login(port, QStringLiteral("demo")) + "\r\n";
  QByteArray noise(23 << 20, Qt::Uninitialized);
  for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
  const QByteArray archive = storedZip(QStringLiteral("panel.bin"), noise);
  const QByteArray body =
      R"({"NVPs":"ProductName=Large\r\nProductNumber=LARGE-1\r\nProductTypeID=24","Zip":")" +
      archive.toBase64() + R"("})";
  ASSERT_GT(body.size(), 30 << 20);
  ASSERT_TRUE(QFile(hold).open(QIODevice::WriteOnly));
  QTcpSocket publish;
  sendRequest(publish, port, "POST", "browser/publishproduct", body, demo);
  ASSERT_TRUE(fileBecomes(hold + QStringLiteral(".held"), true));

  EXPECT_EQ(call(port, "GET", "general/ping").status, 200);

  QFile::remove(hold);
  QByteArray answer;
  while (!answer.contains("\r\n\r\n") && publish.waitForReadyRead(kLongWorkWaitMs))
    answer += publish.readAll();
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
  EXPECT_EQ(serverDb(server.DbPath(),
                     QStringLiteral("SELECT length(archive) FROM products WHERE prodno = ?"),
                     {QStringLiteral("LARGE-1")})
                .rows.value(0)
                .toLongLong(),
            archive.size());
}

// Decoding a published archive (tens of MB of base64) and checking it, which unpacks it (up to a
// GiB of members for a few MB sent), take long; here the heavy part is held by the test before it
// decodes: the serving thread answers pings and logins meanwhile, and once let go the heavy part
// still refuses what it must. Text that is not base64 shows the decoding is held too: decoded on
// the serving thread, it was refused before any hold.
TEST(HeavyWork, APublishedArchiveIsDecodedAndCheckedOffTheServingThread) {
  QTemporaryDir dir;
  const QString hold = dir.filePath(QStringLiteral("hold"));
  ServerProcess server({QStringLiteral("--hold-archive-checks"), hold});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  const QByteArray demo =
      "X-Session-Token: " + login(server.Port(), QStringLiteral("demo")) + "\r\n";
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add(QStringLiteral("notes.txt"), "x");
  zip.Add(QStringLiteral("C:/evil.txt"), "x");
  const struct {
    QByteArray zipText;
    QByteArray refusal;
  } cases[] = {
      {zip.Commit().toBase64(), "C:/evil.txt"},
      {"UEsD*not-base64*", "must be base64 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal.toStdString());
    const QByteArray body =
        R"({"NVPs":"ProductName=Held\r\nProductTypeID=24","Zip":")" + c.zipText + R"("})";
    ASSERT_TRUE(QFile(hold).open(QIODevice::WriteOnly));
    QTcpSocket publish;
    publish.connectToHost(QStringLiteral("127.0.0.1"), server.Port());
    ASSERT_TRUE(publish.waitForConnected(10000));
    publish.write("POST /browser/publishproduct HTTP/1.1\r\nHost: x\r\n" + demo +
                  "Content-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(publish.waitForBytesWritten(10000));
    ASSERT_TRUE(fileBecomes(hold + QStringLiteral(".held"), true));

    EXPECT_EQ(call(server.Port(), "GET", "general/ping").status, 200);
    EXPECT_FALSE(login(server.Port(), QStringLiteral("partner")).isEmpty());

    QFile::remove(hold);
    QByteArray answer;
    while (!answer.contains(c.refusal) && publish.waitForReadyRead(30000))
      answer += publish.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400")) << answer.toStdString();
    EXPECT_TRUE(answer.contains(c.refusal)) << answer.toStdString();
    ASSERT_TRUE(fileBecomes(hold + QStringLiteral(".held"), false));
  }
}

// A failing database answers without its own text (table and column names stay in the log), and
// a full disk says so: "Database error" told the user nothing.
TEST_F(HostileUserTest, DatabaseFailuresAnswerClearlyWithoutTheirText) {
  ServerProcess fresh;
  ASSERT_TRUE(fresh.Started()) << fresh.Error().toStdString();
  const QByteArray demo =
      "X-Session-Token: " + login(fresh.Port(), QStringLiteral("demo")) + "\r\n";
  serverDb(fresh.DbPath(),
           QStringLiteral("ALTER TABLE folderproducts RENAME TO folderproducts_moved"));
  const RawResponse broken =
      call(fresh.Port(), "GET", "browser/folderproducts?FolderId=100", {}, demo);
  EXPECT_EQ(broken.status, 500);
  EXPECT_EQ(broken.body, "Database error");

  // The disk fills up: the server may write no file past 2 MiB more, and an archive of 4 MiB comes.
  qint64 largest = 0;
  for (const QString& suffix : {QString(), QStringLiteral("-wal")})
    largest = std::max(largest, QFileInfo(fresh.DbPath() + suffix).size());
  const rlimit limit{rlim_t(largest + (2 << 20)), rlim_t(largest + (2 << 20))};
  ASSERT_EQ(::prlimit(pid_t(fresh.Pid()), RLIMIT_FSIZE, &limit, nullptr), 0);
  QByteArray noise(4 << 20, Qt::Uninitialized);
  for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
  const RawResponse full = call(fresh.Port(), "POST", "fileservices/productfile/1",
                                R"({"Stream":")" + noise.toBase64() + R"("})", demo);
  EXPECT_EQ(full.status, 507) << full.body.toStdString();
  EXPECT_TRUE(full.body.contains("its disk is full")) << full.body.toStdString();
  EXPECT_EQ(call(fresh.Port(), "GET", "general/ping").status, 200);
}

// A published board is built within bounds, in a process of its own: one whose board needs more
// memory than allowed, or more time, is refused with a clear text, nothing is stored, and the
// server goes on serving (it used to grow to gigabytes and end in bad_alloc).
TEST_F(HostileUserTest, APublishedBoardIsBuiltWithinBounds) {
  // A few MB of zip that unpack to 24 MiB of Gerber flashes: millions of features.
  QByteArray gerber = "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0100*%\nD10*\n";
  gerber.reserve(24 << 20);
  for (int i = 0; gerber.size() < (24 << 20); ++i)
    gerber += "X" + QByteArray::number(i % 20000) + "Y" + QByteArray::number(i / 20000) + "D03*\n";
  gerber += "M02*\n";
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add(QStringLiteral("top.gtl"), gerber);
  const QByteArray body = R"({"NVPs":"ProductName=Flashes\r\nProductTypeID=1","Zip":")" +
                          zip.Commit().toBase64() + R"("})";
  // clang-format off
  const struct { const char* name; QStringList options; const char* text; } cases[] = {
      {"TooMuchMemory", {QStringLiteral("--board-memory-mb"), QStringLiteral("64")}, "needs more than the 64 MiB"},
      {"TooLong",       {QStringLiteral("--board-timeout-ms"), QStringLiteral("200")}, "took longer than"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerProcess bounded(c.options);
    ASSERT_TRUE(bounded.Started()) << bounded.Error().toStdString();
    const QByteArray demo =
        "X-Session-Token: " + login(bounded.Port(), QStringLiteral("demo")) + "\r\n";
    const QVariant before =
        serverDb(bounded.DbPath(), QStringLiteral("SELECT count(*) FROM products")).rows.value(0);
    const RawResponse r = call(bounded.Port(), "POST", "browser/publishproduct", body, demo, {},
                               kLongWorkWaitMs);
    EXPECT_EQ(r.status, 422) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains(c.text)) << r.body.toStdString();
    EXPECT_EQ(
        serverDb(bounded.DbPath(), QStringLiteral("SELECT count(*) FROM products")).rows.value(0),
        before);
    EXPECT_EQ(call(bounded.Port(), "GET", "general/ping").status, 200);
  }
}

namespace {

// A board of CAM files whose build takes the builder seconds but little memory: one region of
// `vertices` corners.
QByteArray slowBoardPublish(int vertices) {
  QByteArray gerber = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\nG36*\nX0Y0D02*\n";
  for (int i = 0; i < vertices; ++i) {
    const double a = 2 * M_PI * i / vertices, r = 20000000 + (i % 2) * 1000000;
    gerber += "X" + QByteArray::number(qint64(r * std::cos(a))) + "Y" +
              QByteArray::number(qint64(r * std::sin(a))) + "D01*\n";
  }
  gerber += "G37*\nM02*\n";
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add(QStringLiteral("top.gtl"), gerber);
  return R"({"NVPs":"ProductName=Slow\r\nProductTypeID=1","Zip":")" + zip.Commit().toBase64() +
         R"("})";
}

// The live processes whose parent is `parent` and whose command line holds `argument`.
QList<pid_t> childrenOf(qint64 parent, const QByteArray& argument) {
  QList<pid_t> found;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid)),
        cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
    if (fields.value(0) != "Z" && fields.value(1).toLongLong() == parent &&
        cmdline.readAll().contains(argument))
      found << pid;
  }
  return found;
}

}  // namespace

// Two users' boards being built used to take both of the threads kept for heavy work, so a third
// user's read of a small file waited for them; and a builder lived on when the server was killed.
// Builders now run as processes watched from the serving thread, reads on threads of their own,
// and a builder is killed with the server.
TEST(HeavyWork, BuildsHoldUpNoReadAndDieWithTheServer) {
  // Builders orphaned by the server's death come to this process, which can tell how they ended.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const auto notSubreaper = qScopeGuard([] { ::prctl(PR_SET_CHILD_SUBREAPER, 0); });
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  const quint16 port = server.Port();
  const QByteArray body = slowBoardPublish(800000);
  std::vector<std::unique_ptr<QTcpSocket>> publishes;
  for (const char* user : {"demo", "partner"}) {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(s->waitForConnected(10000));
    s->write("POST /browser/publishproduct HTTP/1.1\r\nHost: x\r\nX-Session-Token: " +
             login(port, QString::fromLatin1(user)) +
             "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    while (s->bytesToWrite() > 0) ASSERT_TRUE(s->waitForBytesWritten(30000));
    publishes.push_back(std::move(s));
  }
  QList<pid_t> builders;
  for (int i = 0; i < 1200 && builders.size() < 2; ++i) {
    QThread::msleep(50);
    builders = childrenOf(server.Pid(), "--build-board");
  }
  ASSERT_EQ(builders.size(), 2);
  // Paused, the builds cannot end before the read: a read that waited for them is not answered.
  for (const pid_t builder : builders) ASSERT_EQ(::kill(builder, SIGSTOP), 0);
  const QByteArray viewer = "X-Session-Token: " + login(port, QStringLiteral("viewer")) + "\r\n";
  // A read that waited for the paused builds would never be answered; the bound is only for a
  // loaded machine, where starting and answering can take more than the usual ten seconds.
  const RawResponse read = call(port, "GET", "fileservices/productcontent/1?FileName=TARNISREMARKS.TXT",
                                {}, viewer, {}, 60000);
  EXPECT_EQ(read.status, 200) << read.body.toStdString();
  EXPECT_EQ(childrenOf(server.Pid(), "--build-board"), builders) << "the builds are still there";
  ASSERT_EQ(::kill(pid_t(server.Pid()), SIGKILL), 0);
  server.Stop();  // waits for its end: its builders are this process's children from then on
  // A builder that outlives the server stays stopped: the wait has a bound, and such a builder
  // is ended by the test once the wait has failed.
  int polls = 600;  // 30 s for all of them
  for (const pid_t builder : builders) {
    int status = 0;
    pid_t ended = ::waitpid(builder, &status, WNOHANG);
    for (; ended == 0 && polls > 0; --polls) {
      QThread::msleep(50);
      ended = ::waitpid(builder, &status, WNOHANG);
    }
    if (ended == 0) {
      ::kill(builder, SIGKILL);
      ::waitpid(builder, &status, 0);
    }
    EXPECT_EQ(ended, builder) << "the builder " << builder << " outlived the server";
    if (ended == builder) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    }
  }
}

}  // namespace
