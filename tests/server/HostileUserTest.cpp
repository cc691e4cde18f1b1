// What a logged-in user without good intent, or without the rights, tries over HTTP; each is
// refused with a status and a text, and the server keeps serving everyone.
#include "RawHttp.h"
#include "ServerDb.h"
#include "ServerProcess.h"
#include "platform/Dataset.h"
#include "platform/ZipArchive.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTcpSocket>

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

// Writes and reads that need a right or another company's consent, by a user who has neither.
TEST_F(HostileUserTest, WritesWithoutRightsAreRefused) {
  const QByteArray demo = session("demo"), viewer = session("viewer"), partner = session("partner");
  // clang-format off
  const struct { const char* name; QByteArray method, path, body, headers; int status; const char* text; } cases[] = {
      // The viewer has no rights: it reads its company's data, it changes none.
      {"ViewerSearchToken",   "GET",  "browser/nexaraccesstoken", {}, viewer, 403, "does not have the right"},
      {"ViewerImportFilters", "POST", "lumeth/importfilters", R"({"ImportFilters":"gone"})", viewer, 403, "does not have the right"},
      {"ViewerFolderAdd",     "POST", "browser/addproducttofolder", R"({"FolderId":100,"ProductId":3})", viewer, 403, "does not have the right"},
      {"ViewerFolderRemove",  "POST", "browser/removeproductfromfolder", R"({"FolderId":100,"ProductId":1})", viewer, 403, "does not have the right"},
      {"ViewerAssemblyRfq",   "POST", "browser/createemsrfq", R"({"ProdNo":"100001","Suppliers":"1","Content":"x"})", viewer, 403, "does not have the right"},
      {"ViewerBoardNumber",   "GET",  "browser/seqnumber/5", {}, viewer, 403, "does not have the right"},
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
      // Who has the rights still does all of it.
      {"DemoSearchToken",     "GET",  "browser/nexaraccesstoken", {}, demo, 200, ""},
      {"DemoImportFilters",   "POST", "lumeth/importfilters", R"({"ImportFilters":"kept"})", demo, 200, "true"},
      {"DemoFolderAdd",       "POST", "browser/addproducttofolder", R"({"FolderId":100,"ProductId":3})", demo, 200, "true"},
      {"DemoBoardNumber",     "GET",  "browser/seqnumber/5", {}, demo, 200, "result"},
      {"DemoLogsOwn",         "POST", "browser/lognexarparts", R"({"ProdId":1,"Qty":3})", demo, 200, "result"},
      {"DemoShares",          "POST", "browser/createshare", R"({"PartnerId":2,"ProductNumber":"100002","ScopeOfVisibility":"Quote","ExpireDate":47000})", demo, 200, "result"},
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

// A product's archive whose member unpacks to far more than it weighs: the server unpacks
// within the bounds the client keeps for the same archives (the header's size first, then while
// it streams) and answers 422 past them, instead of unpacking it whole. A sound one is served.
TEST_F(HostileUserTest, ZipBombInAProductArchiveIsRefused) {
  const auto archiveOf = [](const QByteArray& member) {
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    zip.Add(QStringLiteral("top.gbr"), member);
    return zip.Commit();
  };
  // The member's size in its local and central headers says 1000 bytes; the data is much more.
  const auto lying = [](QByteArray zip) {
    const auto put = [&zip](qsizetype at) {
      for (int i = 0; i < 4; ++i) zip[at + i] = char((1000 >> (8 * i)) & 0xff);
    };
    put(zip.indexOf("PK\x03\x04") + 22);
    put(zip.indexOf("PK\x01\x02") + 24);
    return zip;
  };
  // clang-format off
  const struct { const char* name; QByteArray archive; int status; const char* text; } cases[] = {
      {"PastTheBound",archiveOf(QByteArray((qsizetype{256} << 20) + 1, '0')), 422, "is too large"},
      {"HeaderLies",  lying(archiveOf(QByteArray((qsizetype{256} << 20) + 1, '0'))), 422, "top.gbr"},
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

// Connections that start a request and never finish it: each is answered 408 once it has been
// silent for the timeout, and bodies without a session share one budget, so held connections
// cannot take the server's memory. Logged-in users are not held back by strangers.
TEST_F(HostileUserTest, HalfSentRequestsTimeOutAndShareABudget) {
  ServerProcess guarded({QStringLiteral("--request-timeout-ms"), QStringLiteral("300"), QStringLiteral("--anonymous-body-mb"),
                         QStringLiteral("1")});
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

  // Of the 1 MiB for bodies without a session, a held request takes 700 kB: the next one of the
  // same kind is refused at once, a logged-in user's goes through.
  const QByteArray head = "POST /lumeth/importfilters HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
  const QByteArray body = R"({"ImportFilters":")" + QByteArray(700 * 1000, 'f') + R"("})";
  const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  QTcpSocket held;
  held.connectToHost(QStringLiteral("127.0.0.1"), port);
  ASSERT_TRUE(held.waitForConnected(10000));
  held.write(head + length + "\r\n" + body.left(1000));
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

}  // namespace
