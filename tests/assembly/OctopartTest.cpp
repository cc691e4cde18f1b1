/*
 * Tests the component-search client from the query text to the parts it returns. The first groups
 * call the functions that write queries and read answers directly, without a network. The
 * SearchTest cases run the client, octo, against a local service with a small catalogue, a token
 * and a usage log, or point it at a CannedHttp that gives a fixed reply and keeps the raw request.
 * Errors reach the caller in two ways, and the tests keep them apart: transport and format errors
 * are thrown as EOctopartError, while errors named inside an answer are shown as message boxes.
 */
#include "assembly/Octopart.h"

#include "SearchFixture.h"
#include "platform/ScriptedMessages.h"
#include "PeerRequired.h"
#include "ScopedUserFormat.h"
#include "backend/SilentServer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimeZone>


namespace {

// Texts a customer's BOM can carry that broke the query text before it was escaped.
// clang-format off
const struct { const char* name; QString text; } kHostileTexts[] = {
    {"Quote",         QStringLiteral("10\" rack")},
    {"Backslash",     QStringLiteral("C:\\bom\\")},
    {"Tab",           QStringLiteral("100n\t0603")},
    {"LineFeed",      QStringLiteral("10K\n0603")},
    {"CrLf",          QStringLiteral("10K\r\n0603")},
    {"Brace",         QStringLiteral("x\") { __schema { types { name } } } #")},
    {"ControlChars",  QString::fromUtf16(u"a\u0001b\u001fc\u007f")},
    {"PlusMinus",     QStringLiteral("10K +/-1% 0603")},
    {"NonLatin",      QString::fromUtf16(u"\u00b1 \u03a9 \u4e2d")},
};
// clang-format on

// Python's json module reads each body and graphql-core parses its query; the script prints
// the decoded search text or ID list of each, as JSON.
// Whether python3 with graphql-core (python3-graphql-core) is there to read our requests.
bool graphqlPeerPresent() {
  QProcess python;
  python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import graphql")});
  // If python3 cannot be started, waitForFinished returns false; if only the module is missing,
  // the import ends with a non-zero exit code. Both count as not present.
  return python.waitForFinished(-1) && python.exitStatus() == QProcess::NormalExit &&
         python.exitCode() == 0;
}

// Returns one entry per body in the order given: a string for a search, an array of IDs for a
// parts query. Because an independent parser reads the text, a mistake in our escaping cannot be
// cancelled out by the same mistake in our own reading.
QJsonArray peerDecode(const QList<QByteArray>& bodies) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("bodies.txt")));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  // The script reads one body per line. That works because JSON writes a line feed inside a string
  // as an escape, so a body on a single line stays on it.
  for (const QByteArray& b : bodies) file.write(b + '\n');
  // Closing flushes the data, so Python finds the whole file. The directory must last until the
  // process has ended, which it does, as it is removed only on return.
  file.close();
  // The script stops on a body with any other key than "query", and the exit code checked below
  // then fails the test.
  const QString script = QStringLiteral(R"(
import json, sys
from graphql.language.parser import parse
out = []
for line in open(sys.argv[1], encoding="utf-8"):
    body = json.loads(line)
    assert list(body) == ["query"], body
    field = parse(body["query"]).definitions[0].selection_set.selections[0]
    args = {a.name.value: a.value for a in field.arguments}
    if field.name.value == "supSearch":
        out.append(args["q"].value)
    else:
        out.append([v.value for v in args["ids"].values])
print(json.dumps(out))
)");
  QProcess python;
  python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, file.fileName()});
  EXPECT_TRUE(python.waitForFinished(-1));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// A one-shot HTTP peer that answers every request with a fixed reply; it records the requests.
class CannedHttp {
public:
  explicit CannedHttp(QByteArray reply) : fReply(std::move(reply)) {
    // Port 0 lets the system pick a free port, which url() then reports. The handlers run on the
    // test's own thread, so a reply goes out only while an event loop is running there, as it is
    // when the client waits for its answer.
    fServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&fServer, &QTcpServer::newConnection, [this] {
      QTcpSocket* s = fServer.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
        // A request can arrive in several pieces, so they are collected and checked again each
        // time. Nothing is sent before the blank line that ends the headers is there.
        requests += s->readAll();
        const qsizetype end = requests.indexOf("\r\n\r\n");
        if (end < 0) return;
        qsizetype length = 0;
        for (const QByteArray& line : requests.left(end).split('\n'))
          if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
        // The 4 is the length of the blank-line mark. With headers ending at 200 and a length of
        // 50, the reply waits for 254 bytes, so a test always sees the full body in requests.
        if (requests.size() < end + 4 + length) return;  // the body is still coming
        s->write(fReply);
        // Closes only after the pending reply has been written.
        s->disconnectFromHost();
      });
    });
  }
  QString url() const {
    return QStringLiteral("http://127.0.0.1:%1/graphql").arg(fServer.serverPort());
  }
  QByteArray requests;

private:
  QTcpServer fServer;
  QByteArray fReply;
};

QStringList mpns(const TOctoPartResultSet& set) {
  QStringList out;
  for (const TOctoPartResult& r : set.results) out << r.part.mpn;
  return out;
}

}  // namespace

// --- the request ------------------------------------------------------------------------------

TEST(OctopartQuery, HostileSearchTextsReachThePeersUnchanged) {
  if (!graphqlPeerPresent()) QEL_PEER_MISSING("python3-graphql-core");
  TOctoArgs args;
  args.Init();
  QList<QByteArray> bodies;
  // All the bodies go to Python in one run, so a single process serves every case.
  for (const auto& c : kHostileTexts)
    bodies << GraphQLBody(SearchQueryText(c.text, args, true, 3, 0));
  // The IDs are separated by commas only, so the quote, the backslash and the brackets have to
  // survive inside them. This body is the extra one in the size check.
  bodies << GraphQLBody(PartsQueryText(QStringLiteral("701\"00, 70\\101,x}]"), args, true));
  const QJsonArray decoded = peerDecode(bodies);
  ASSERT_EQ(decoded.size(), qsizetype(std::size(kHostileTexts)) + 1);
  for (size_t i = 0; i < std::size(kHostileTexts); ++i) {
    SCOPED_TRACE(kHostileTexts[i].name);
    QString expected = kHostileTexts[i].text;
    // The client itself turns "+/-" into the plus-minus sign, the one intended change. All the
    // other texts must come back exactly as they were.
    expected.replace(QStringLiteral("+/-"), QStringLiteral("±"));
    EXPECT_EQ(decoded[qsizetype(i)].toString(), expected);
  }
  // Blanks next to the commas stay part of the IDs.
  EXPECT_EQ(
      decoded.last().toArray(),
      (QJsonArray{QStringLiteral("701\"00"), QStringLiteral(" 70\\101"), QStringLiteral("x}]")}));
}

TEST(OctopartQuery, StartOnlyAboveZeroAndSellersOnlyWithSku) {
  TOctoArgs args;
  args.Init();
  // The query is written with CRLF line ends, and its second line holds the search call with its
  // arguments.
  const QString line =
      SearchQueryText(QStringLiteral("10K"), args, false, 3, 0).split(QStringLiteral("\r\n"))[1];
  EXPECT_EQ(line,
            QStringLiteral(
                "supSearch(q: \"10K\", country: \"US\", currency: \"USD\", distributorApi: false, "
                "distributorApiTimeout: \"3s\", limit: 3) {"));
  // A start of -1 is left out just as 0 is.
  EXPECT_FALSE(
      SearchQueryText(QStringLiteral("10K"), args, true, 3, -1).contains(QStringLiteral("start")));
  EXPECT_TRUE(SearchQueryText(QStringLiteral("10K"), args, true, 3, 5)
                  .contains(QStringLiteral(", limit: 3, start: 5) {\r\n")));
  EXPECT_FALSE(SearchQueryText(QStringLiteral("10K"), args, false, 3, 0)
                   .contains(QStringLiteral("sellers")));
  EXPECT_TRUE(SearchQueryText(QStringLiteral("10K"), args, true, 3, 0)
                  .contains(QStringLiteral("sellers(includeBrokers: false) {")));
  // A parts query asks for brokers where a search leaves them out.
  EXPECT_TRUE(PartsQueryText(QStringLiteral("1"), args, true)
                  .contains(QStringLiteral("sellers(includeBrokers: true) {")));
  // An ID text of blanks only gives no query at all.
  EXPECT_EQ(PartsQueryText(QStringLiteral("  "), args, true), QString());
}

// --- the answer -------------------------------------------------------------------------------

TEST(OctopartAnswer, ErrorsAreReadAfterDataAndKeysIgnoreCase) {
  // The keys differ in case on purpose and the errors come after the data, so the reader may
  // neither insist on one spelling nor stop once it has the parts. The locations and the path of
  // an error are passed over.
  const QByteArray answer = R"({"DATA": {"SupSearch": {"HITS": 3, "Results": [
      {"part": {"MPN": "A1", "Manufacturer": {"NAME": "Kestrel"}, "sellers": [{"offers": [{"sku": "s1"}, null, {"sku": "s3"}]}]}},
      {"part": {"mpn": "A2"}}]}},
    "errors": [{"message": "first", "locations": [{"line": 1}], "path": ["supSearch"]}, {"message": "second"}]})";
  OctoAnswerErrors errors;
  const TOctoPartResultSet set = ReadSearchAnswer(answer, errors);
  EXPECT_EQ(set.hits, 3);
  EXPECT_EQ(mpns(set), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
  EXPECT_EQ(set.results[0].part.ManufName(), QStringLiteral("Kestrel"));
  ASSERT_EQ(set.results[0].part.sellers.size(), 1u);
  // Of s1, null and s3 only s1 is kept.
  EXPECT_EQ(set.results[0].part.sellers[0].offers.size(), 1u);  // a null ends an array of records
  EXPECT_EQ(errors.messages, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

// Each bad answer has to raise an error with a readable text. What is no JSON object, or breaks
// off, is reported with the HTTP status passed in; the two limits have messages of their own. 65
// open brackets are one level too many, and the large case exceeds the size limit by its 8 bytes
// of JSON around the text.
TEST(OctopartAnswer, BadAnswersRaiseAClearError) {
  // clang-format off
  const struct { const char* name; QByteArray answer; QString message; } cases[] = {
      {"HtmlPage",  "<html><body>502 Bad Gateway</body></html>", QStringLiteral("unexpected answer from the component-search service (HTTP status 502)")},
      {"Truncated", R"({"data": {"supSearch": {"hits": 1)",      QStringLiteral("unexpected answer from the component-search service (HTTP status 502)")},
      {"Array",     "[]",                                        QStringLiteral("unexpected answer from the component-search service (HTTP status 502)")},
      {"TooDeep",   QByteArray(65, '[') + QByteArray(65, ']'),   QStringLiteral("The answer of the component-search service nests deeper than 64 levels")},
      {"TooLarge",  "{\"x\":\"" + QByteArray(kMaxAnswerBytes, 'a') + "\"}", QStringLiteral("The answer of the component-search service is larger than 16 MB")},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OctoAnswerErrors errors;
    try {
      ReadPartsAnswer(c.answer, errors, 502);
      // Reached only if nothing was thrown; without it, a bad answer that is accepted would pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EOctopartError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  OctoAnswerErrors errors;  // 64 levels are still read
  // The object is one level and the 63 arrays make it 64, exactly the limit.
  EXPECT_NO_THROW(
      ReadPartsAnswer("{\"a\":" + QByteArray(63, '[') + QByteArray(63, ']') + "}", errors));
}

// The price for a quantity is that of the highest break it reaches: 50 takes the break at 10. Both
// bounds belong to the range, so 5, the minimum order, and 500, the whole stock, still get a
// price, while 4 and 501 get an empty one.
TEST(OctopartAnswer, PriceForTakesTheLastBreakNotAboveTheQuantity) {
  TOctoOffer offer;
  offer.moq = 5;
  offer.inventoryLevel = 500;
  for (const int q : {1, 10, 100})
    offer.prices.push_back(TOctoPricePoint{{}, q, float(q), QStringLiteral("USD"), 0, {}, 0});
  // clang-format off
  const struct { int qty; int expectedBreak; } cases[] = {
      {50, 10}, {10, 10}, {500, 100}, {5, 1},
      {4, 0},     // below the minimum order
      {501, 0},   // above the stock
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.qty);
    EXPECT_EQ(offer.PriceFor(c.qty).quantity, c.expectedBreak);
  }
  offer.prices.erase(offer.prices.begin());  // now the first break is at 10
  // 7 is above the minimum order and within the stock, but no break reaches down to it any more.
  EXPECT_TRUE(offer.PriceFor(7).IsEmpty());
}

// --- against the stand-in ---------------------------------------------------------------------

TEST_F(SearchTest, SearchPagesThroughTheCatalogue) {
  const TOctoPartResultSet first =
      octo->Search(QStringLiteral("0603"), 9001, defaults(), false, 2, 0);
  // hits is the number of matches in the catalogue, not of the parts returned, which the limit of
  // 2 holds down.
  EXPECT_EQ(first.hits, 17);
  ASSERT_EQ(first.results.size(), 2u);
  EXPECT_TRUE(first.results[0].part.sellers.empty());  // no seller data asked for
  // Asks for three parts from position 5. They must be the entries 5 to 7 of the full list fetched
  // next, which shows that start counts from 0.
  const TOctoPartResultSet later =
      octo->Search(QStringLiteral("0603"), 9001, defaults(), true, 3, 5);
  const TOctoPartResultSet all =
      octo->Search(QStringLiteral("0603"), 9001, defaults(), false, 17, 0);
  ASSERT_EQ(all.results.size(), 17u);
  EXPECT_EQ(mpns(later), mpns(all).mid(5, 3));
  ASSERT_FALSE(later.results[0].part.sellers.empty());
  EXPECT_FALSE(later.results[0].part.sellers[0].Name().isEmpty());
  EXPECT_FALSE(later.results[0].part.sellers[0].offers.empty());
  EXPECT_EQ(loggedParts(9001), 2 + 3 + 17);  // every answered part, on the real usage log
}

TEST_F(SearchTest, EscapedTextsMeanTheSameToTheService) {
  // The catalogue's pin header reads: Pin header 2x5 {keyed} "polarised" 2.54 mm \ THT
  const TOctoPartResultSet set =
      octo->Search(QStringLiteral("{keyed}\t\"polarised\"\n\\ THT"), 9002, defaults(), false, 3, 0);
  EXPECT_EQ(mpns(set), QStringList{QStringLiteral("HC-2X5-K")});
  // "+/-" reaches the service as "±": only the two 0.1 % resistors match.
  EXPECT_EQ(octo->Search(QStringLiteral("+/-0.1%"), 9002, defaults(), false, 10, 0).hits, 2);
  EXPECT_EQ(octo->Search(QStringLiteral("no such part"), 9002, defaults(), false, 10, 0).hits, 0);
  // The third search adds nothing to the 1 + 2 parts of the first two.
  EXPECT_EQ(loggedParts(9002), 1 + 2);  // a search without parts logs nothing
}

TEST_F(SearchTest, PartsFetchesOffersWithBrokersAndSkipsUnknownIds) {
  TOctoArgs args = defaults();
  args.country = QStringLiteral("NO");
  args.currency = QStringLiteral("EUR");
  // Four IDs are asked for and two parts come back, in the order of the IDs and without a gap for
  // the unknown ones.
  const std::vector<TOctoPart> parts =
      octo->Parts(QStringLiteral("70100,nosuch,70117, 70101"), 9003, args, true);
  ASSERT_EQ(parts.size(), 2u);  // " 70101" keeps its blank and is unknown
  EXPECT_EQ(parts[0].mpn, QStringLiteral("KRC0603-10K"));
  EXPECT_EQ(parts[1].mpn, QStringLiteral("MS-OPA2-SO8"));
  // Set if a single seller is a broker; it does not matter which one.
  bool broker = false;
  for (const TOctoPartSeller& s : parts[1].sellers) broker |= s.isBroker;
  EXPECT_TRUE(broker);
  const TOctoOffer& alder = parts[0].sellers[1].offers[0];
  EXPECT_EQ(alder.prices[0].currency, QStringLiteral("EUR"));
  // The prices are already in the currency asked for, so converting them must change nothing
  // beyond rounding.
  EXPECT_NEAR(alder.prices[0].ConvertedPrice, alder.prices[0].price, 1e-4);
  EXPECT_GT(alder.moq, 1);
  // With the last argument false the sellers are still delivered, but the brokers among them are
  // left out.
  EXPECT_EQ(octo->Parts(QStringLiteral("70100"), 9003, args, false)[0].sellers.size(),
            3u);  // no broker
  // Two parts from the first call and one from the second.
  EXPECT_EQ(loggedParts(9003), 3);
}

TEST_F(SearchTest, TokenIsFetchedOnceAndAgainWhenItRunsOut) {
  QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
  // The clock reads the local variable by reference, so changing now moves the client's time
  // without any waiting.
  setClockForTesting([&] { return now; });
  ScriptedMessages messages;
  // This first search fetches the token and starts its validity.
  ASSERT_EQ(octo->Search(QStringLiteral("0603"), 9004, defaults(), false, 1, 0).hits, 17);
  // The server hands out a new token; the client keeps the one it has for 3 h 59 min.
  setServerToken(QStringLiteral("second-token"));
  // 3 h 58 min 59 s is one second short of the end, so the client must still send its old token.
  // The service no longer takes it, and the error box below is the proof that no new one was
  // fetched.
  now = now.addSecs(3 * 3600 + 58 * 60 + 59);
  EXPECT_EQ(octo->Search(QStringLiteral("0603"), 9004, defaults(), false, 1, 0).hits, 0);
  EXPECT_EQ(messages.texts(),
            QStringList{QStringLiteral("Nexar server error: Invalid or missing access token")});
  now = now.addSecs(1);  // at the end of the validity it asks again
  // Exactly at 3 h 59 min the token counts as run out, and the search works again with the new
  // one. The number of boxes stays at 1.
  EXPECT_EQ(octo->Search(QStringLiteral("0603"), 9004, defaults(), false, 1, 0).hits, 17);
  EXPECT_EQ(messages.texts().size(), 1);
}

TEST_F(SearchTest, NoTokenSendsNothing) {
  setServerToken(QString());
  // This peer would record any request that was sent, so its empty record at the end shows that
  // nothing went out.
  CannedHttp peer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  octo->SetEndpoint(peer.url());
  ScriptedMessages messages;
  EXPECT_TRUE(octo->Search(QStringLiteral("0603"), 9005, defaults(), false, 1, 0).IsEmpty());
  EXPECT_TRUE(octo->Parts(QStringLiteral("70100"), 9005, defaults(), true).empty());
  const QString noAccess = QStringLiteral("User access to Nexar not yet supported");
  const QString noToken = QStringLiteral("No valid Nexar API token available");
  // Both calls try to get a token and fail, so each of them shows the same two boxes.
  EXPECT_EQ(messages.texts(), (QStringList{noAccess, noToken, noAccess, noToken}));
  EXPECT_TRUE(peer.requests.isEmpty());
  EXPECT_EQ(loggedParts(9005), 0);
}

TEST_F(SearchTest, RequestCarriesTheHeadersTheServiceNeeds) {
  // The stand-in refuses a request without the token, JSON content type or JSON Accept; here
  // the raw request shows them as sent.
  CannedHttp peer(
      "HTTP/1.1 200 OK\r\nContent-Length: "
      "40\r\n\r\n{\"data\":{\"supSearch\":{\"hits\":0}},\"x\":1}");
  octo->SetEndpoint(peer.url());
  const QString hostile = QStringLiteral("10\" \\ }\t\n");
  octo->Search(hostile, 9006, defaults(), false, 1, 0);
  const QString request = QString::fromUtf8(peer.requests);
  if (!graphqlPeerPresent()) QEL_PEER_MISSING("python3-graphql-core");
  // The body on the wire, read by the peers.
  const QJsonArray decoded = peerDecode({peer.requests.mid(peer.requests.indexOf("\r\n\r\n") + 4)});
  ASSERT_EQ(decoded.size(), 1);
  EXPECT_EQ(decoded[0].toString(), hostile);
  EXPECT_TRUE(request.startsWith(QStringLiteral("POST /graphql HTTP/1.1\r\n")));
  // Header names may be written in any case in HTTP, so the headers are compared without regard to
  // it, unlike the request line above.
  EXPECT_TRUE(request.contains(
      QStringLiteral("\r\ntoken: ") + kSearchToken + QStringLiteral("\r\n"), Qt::CaseInsensitive));
  EXPECT_TRUE(request.contains(
      QStringLiteral("\r\nAccept: application/json, text/plain; q=0.9\r\n"), Qt::CaseInsensitive));
  EXPECT_TRUE(request.contains(QStringLiteral("\r\nContent-Type: application/json\r\n"),
                               Qt::CaseInsensitive));
}

// The first two addresses are refused for what they are, the other two fail on the way. Plain http
// is refused for a remote host but used for the local ones throughout these tests.
TEST_F(SearchTest, TransportFailuresAndRefusedAddressesRaise) {
  ScriptedMessages messages;
  // clang-format off
  const struct { const char* name; QString endpoint; QString start; int status; } cases[] = {
      {"PlainHttpElsewhere", QStringLiteral("http://components.example.com/graphql"), QStringLiteral("The component-search service is reached only over https"), 0},
      {"NotAWebAddress",     QStringLiteral("file:///etc/passwd"),                    QStringLiteral("The address of the component-search service"), 0},
      {"NonJsonAnswer",      server->Url() + QStringLiteral("nosuch"),               QStringLiteral("unexpected answer from the component-search service (HTTP status 404)"), 404},
      {"NobodyListens",      QStringLiteral("http://127.0.0.1:1/graphql"),            QStringLiteral("The component-search service could not be reached: "), 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    octo->SetEndpoint(c.endpoint);
    try {
      octo->Search(QStringLiteral("0603"), 9007, defaults(), false, 1, 0);
      ADD_FAILURE() << "no error";
    } catch (const EOctopartError& e) {
      // Only the start is compared, because some of the messages go on with details that depend on
      // the address or the system.
      EXPECT_TRUE(e.Message().startsWith(c.start)) << e.Message().toStdString();
      // The status is 0 whenever no HTTP answer came in, which lets a caller tell that from a
      // refusal by the service.
      EXPECT_EQ(e.StatusCode(), c.status);
    }
  }
}

// The waited time reads in the user's number format: a fixed decimal comma, then the system's own
// (ctest runs this again under a German locale).
TEST_F(SearchTest, TimeoutInTheUsersNumberFormat) {
  SilentServer silent;
  ASSERT_TRUE(silent.listening());
  octo->SetEndpoint(silent.url(QStringLiteral("graphql")));
  // 250 ms must read as 0.25 seconds, and as 0,25 where the decimal sign is a comma; a short time
  // also keeps the test quick.
  octo->SetTimeoutMs(250);
  inCommaAndSystemFormats([&] {
    try {
      octo->Search(QStringLiteral("0603"), 9007, defaults(), false, 1, 0);
      ADD_FAILURE() << "no error";
    } catch (const EOctopartError& e) {
      // The expected text goes through the same number format that is active in this pass.
      EXPECT_EQ(e.Message(), ScopedUserFormat::inUserFormat(
                                 QStringLiteral("The component-search service did not answer within 0.25 seconds")));
    }
  });
}

TEST_F(SearchTest, RedirectIsNotFollowed) {
  // A redirect would carry the "token" header to wherever it points.
  CannedHttp elsewhere("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  CannedHttp peer("HTTP/1.1 302 Found\r\nLocation: " + elsewhere.url().toUtf8() +
                  "\r\nContent-Length: 0\r\n\r\n");
  octo->SetEndpoint(peer.url());
  try {
    octo->Search(QStringLiteral("0603"), 9008, defaults(), false, 1, 0);
    ADD_FAILURE() << "no error";
  } catch (const EOctopartError& e) {
    // The redirect itself is raised as an error with its own status.
    EXPECT_EQ(e.StatusCode(), 302);
  }
  // The second server would have recorded a request if the client had gone there.
  EXPECT_TRUE(elsewhere.requests.isEmpty());
}

TEST_F(SearchTest, ServiceErrorsShowAtMostFiveBoxes) {
  QJsonArray list;
  // Seven errors are two more than the boxes allowed, so the fifth box has to carry the remark
  // about the remaining 2.
  for (int i = 1; i <= 7; ++i)
    list.append(QJsonObject{{QStringLiteral("message"), QStringLiteral("e%1").arg(i)}});
  const QByteArray body =
      QJsonDocument(QJsonObject{{QStringLiteral("data"),
                                 QJsonObject{{QStringLiteral("supParts"), QJsonArray{}}}},
                                {QStringLiteral("errors"), list}})
          .toJson(QJsonDocument::Compact);
  // A status of 500 or more is read like any other answer.
  CannedHttp peer("HTTP/1.1 503 Busy\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\n\r\n" + body);
  octo->SetEndpoint(peer.url());
  ScriptedMessages messages;
  // The answer has an empty list of parts, and its errors are shown and not thrown, so the call
  // returns normally.
  EXPECT_TRUE(octo->Parts(QStringLiteral("1"), 9009, defaults(), true).empty());
  const QString prefix = QStringLiteral("Nexar server error: ");
  EXPECT_EQ(messages.texts(),
            (QStringList{prefix + QStringLiteral("e1"), prefix + QStringLiteral("e2"),
                         prefix + QStringLiteral("e3"), prefix + QStringLiteral("e4"),
                         prefix + QStringLiteral("e5\r\n(and 2 more errors)")}));
}

TEST(OctopartWeb, OnlyWebPagesOpen) {
  EXPECT_EQ(WebAddressRefusal(QStringLiteral("https://northwind.example.com")), QString());
  EXPECT_EQ(WebAddressRefusal(QStringLiteral("http://x.example.com/a")), QString());
  for (const char* bad : {"file:///usr/bin/xterm", "javascript:alert(1)", "mailto:a@b.c",
                          "/part/kestrel", "https://"})
    EXPECT_FALSE(WebAddressRefusal(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST_F(SearchTest, AFailedUsageLogKeepsTheParts) {
  ASSERT_EQ(octo->Search(QStringLiteral("0603"), 9010, defaults(), false, 2, 0).results.size(), 2u);
  access->Logout();  // the token is cached; the usage log now fails for want of a session
  ScriptedMessages messages;
  // Three parts are asked for after two before, so the result cannot be a repeat of the first
  // answer. Neither an exception nor a box may come from the failed log.
  EXPECT_EQ(octo->Search(QStringLiteral("0603"), 9010, defaults(), false, 3, 0).results.size(), 3u);
  EXPECT_TRUE(messages.texts().isEmpty());
}
