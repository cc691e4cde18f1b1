// Our MIME messages read back by a real peer: Python's email package.
#include "platform/Clock.h"
#include "utils/MimeMessage.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The script reads one whole message from standard input and prints one JSON object. The default
// policy makes Python return decoded header text and parsed address lists, so the tests compare
// plain values and not encoded words. Payloads travel as hex because JSON cannot hold raw bytes.
// Containers are skipped in the walk, so "parts" holds just the leaves, in message order.
const char* const kParser = R"PY(
import sys, json, email
from email import policy
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=policy.default)
def addrs(h):
    return [[a.display_name, a.addr_spec] for a in m[h].addresses] if m[h] else []
out = {"subject": m["subject"], "from": addrs("from"), "to": addrs("to"), "cc": addrs("cc"),
       "bcc": m["bcc"], "date": m["date"].datetime.isoformat() if m["date"] else None,
       "product": m["X-Product-Number"], "defects": [type(d).__name__ for d in m.defects], "parts": []}
for part in m.walk():
    if part.is_multipart():
        continue
    out["defects"] += [type(d).__name__ for d in part.defects]
    out["parts"].append({"type": part.get_content_type(), "charset": part.get_content_charset(),
                         "filename": part.get_filename(), "hex": part.get_payload(decode=True).hex()})
print(json.dumps(out))
)PY";

// An empty object comes back when Python does not start or prints no JSON object, so callers
// assert that the result is not empty before they look at fields.
QJsonObject parseWithPython(const QByteArray& message) {
  QProcess python;
  python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kParser)});
  if (!python.waitForStarted()) return {};
  python.write(message);
  // The script reads until end of input. Without this close it would wait for more bytes, and the
  // wait below has no time limit.
  python.closeWriteChannel();
  python.waitForFinished(-1);
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

class MimeMessageTest : public testing::Test {
protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) QEL_PEER_MISSING("python3");
    // The fixed time makes the Date header predictable: the first test expects exactly
    // 2024-02-29T13:45:07+00:00.
    setClockForTesting([] { return QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7), Qt::UTC); });
  }
  void TearDown() override { setClockForTesting({}); }
};

}  // namespace

TEST_F(MimeMessageTest, PythonReadsPartsCharsetAndAttachmentBytes) {
  MimeMail mail;
  // The name needs both quoting and encoding: it holds double quotes as well as letters outside
  // ASCII.
  mail.FromName = QStringLiteral("Jørgen \"CAM\" Ås");
  mail.FromAddress = QStringLiteral("jorgen@example.com");
  mail.To = {QStringLiteral("a@example.com"), QStringLiteral("b@example.org")};
  // One name for two recipients: names pair with addresses by position, and the second address has
  // to come through without one.
  mail.ToNames = {QStringLiteral("Anna Plain")};
  mail.Cc = {QStringLiteral("jorgen@example.com")};
  // Long enough for several encoded words; the cut must fall between whole characters.
  mail.Subject = QStringLiteral("Prüfbericht für Lieferung – Leiterplatte ÆØÅ æøå ü ö ä ß 100001 – Bestätigung");
  // The body mixes a bare line feed with a CR LF pair and ends without a line break. The check
  // below expects CR LF in both places, the existing pair not doubled, and nothing added at the
  // end.
  mail.BodyText = QStringLiteral("Hei!\nLinje to med æøå.\r\nSiste linje €");
  mail.ExtraHeaders = {{"X-Product-Number", QStringLiteral("100001")}};
  QByteArray binary;
  // The factor 37 is odd, so any 256 consecutive steps give every byte value once (11, 48, 85,
  // ...). The data therefore includes NUL, CR and LF, which handling as text would damage.
  for (int i = 0; i < 1000; ++i) binary.append(char(i * 37 + 11));
  mail.Attachments.push_back({QStringLiteral("top layer.gbr"), binary});
  mail.Attachments.push_back({QStringLiteral("Målrapport.pdf"), QByteArray("%PDF-1.4\n%%EOF\n")});

  const QByteArray message = BuildMimeMessage(mail);
  // Splitting at the line feed leaves the carriage return on the line, so 999 stands for the 998
  // characters that mail allows plus that CR.
  for (const QByteArray& line : message.split('\n')) ASSERT_LE(line.size(), 999) << "a line longer than the transport allows";
  const QJsonObject m = parseWithPython(message);
  ASSERT_FALSE(m.isEmpty());
  EXPECT_EQ(m[u"defects"].toArray().size(), 0) << QJsonDocument(m[u"defects"].toArray()).toJson().toStdString();
  EXPECT_EQ(m[u"subject"].toString(), mail.Subject);
  // Each address is a pair: index 0 is the display name, index 1 the bare address.
  EXPECT_EQ(m[u"from"].toArray()[0].toArray()[0].toString(), mail.FromName);
  EXPECT_EQ(m[u"from"].toArray()[0].toArray()[1].toString(), mail.FromAddress);
  EXPECT_EQ(m[u"to"].toArray()[0].toArray()[0].toString(), QStringLiteral("Anna Plain"));
  EXPECT_EQ(m[u"to"].toArray()[1].toArray()[1].toString(), QStringLiteral("b@example.org"));
  EXPECT_EQ(m[u"cc"].toArray().size(), 1);
  EXPECT_EQ(m[u"date"].toString(), QStringLiteral("2024-02-29T13:45:07+00:00"));
  EXPECT_EQ(m[u"product"].toString(), QStringLiteral("100001"));

  const QJsonArray parts = m[u"parts"].toArray();
  // The body comes first, then the attachments in the order they were added. This must be an
  // assertion because the lines below index into the list.
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0][u"type"].toString(), QStringLiteral("text/plain"));
  EXPECT_EQ(parts[0][u"charset"].toString(), QStringLiteral("utf-8"));
  EXPECT_EQ(QByteArray::fromHex(parts[0][u"hex"].toString().toLatin1()),
            QStringLiteral("Hei!\r\nLinje to med æøå.\r\nSiste linje €").toUtf8());
  EXPECT_EQ(parts[1][u"filename"].toString(), QStringLiteral("top layer.gbr"));
  EXPECT_EQ(QByteArray::fromHex(parts[1][u"hex"].toString().toLatin1()), binary);
  EXPECT_EQ(parts[2][u"type"].toString(), QStringLiteral("application/pdf"));
  EXPECT_EQ(parts[2][u"filename"].toString(), QStringLiteral("Målrapport.pdf"));
}

// An attachment read from a device, larger than the pieces it is encoded in, comes out whole
// through the message device however that is read: in small pieces, or from a position sought.
TEST_F(MimeMessageTest, AttachmentFromADeviceIsEncodedAsItIsRead) {
  MimeMail mail;
  mail.FromAddress = QStringLiteral("cam@example.com");
  mail.To = {QStringLiteral("a@example.com")};
  mail.Subject = QStringLiteral("Files");
  mail.BodyText = QStringLiteral("attached");
  QByteArray big;
  // One byte is added per step, so the size ends at exactly 200003, which is not a multiple of 3:
  // a base64 encoding has to end in a padded group. The product wraps as unsigned arithmetic,
  // which is well defined.
  for (quint32 i = 0; big.size() < 200003; ++i) big.append(char((i * 2654435761u) >> 13));
  QBuffer source(&big);
  source.open(QIODevice::ReadOnly);
  source.seek(500);  // the message takes the device from its start
  // The attachment holds a plain pointer, so the buffer and its bytes must outlive the message
  // device. Being declared earlier, they are destroyed later.
  mail.Attachments.push_back({QStringLiteral("big.bin"), {}, &source});
  mail.Attachments.push_back({QStringLiteral("small.txt"), QByteArray("tail")});

  MimeMessageDevice device(mail);
  // The loop ends only when atEnd() turns true. The odd piece size makes reads stop at ever
  // different places within the encoded lines.
  QByteArray message;
  while (!device.atEnd()) message += device.read(997);
  EXPECT_EQ(message.size(), device.size());
  // The seek goes backwards, from the end to a point inside the message, and one large read must
  // then match what about a hundred small reads gave.
  const qint64 mid = device.size() / 2 + 13;
  ASSERT_TRUE(device.seek(mid));
  EXPECT_EQ(device.read(100000), message.mid(mid, 100000));

  const QJsonObject m = parseWithPython(message);
  ASSERT_FALSE(m.isEmpty());
  EXPECT_EQ(m[u"defects"].toArray().size(), 0);
  const QJsonArray parts = m[u"parts"].toArray();
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(QByteArray::fromHex(parts[0][u"hex"].toString().toLatin1()), QByteArray("attached"));
  EXPECT_EQ(parts[1][u"filename"].toString(), QStringLiteral("big.bin"));
  EXPECT_EQ(QByteArray::fromHex(parts[1][u"hex"].toString().toLatin1()), big);
  EXPECT_EQ(QByteArray::fromHex(parts[2][u"hex"].toString().toLatin1()), QByteArray("tail"));
}

// A line break in a value cannot start a header of its own.
TEST_F(MimeMessageTest, HeaderValuesCannotAddHeaders) {
  MimeMail mail;
  mail.FromName = QStringLiteral("Eve\r\nBcc: victim@example.com");
  mail.FromAddress = QStringLiteral("eve@example.com");
  mail.To = {QStringLiteral("a@example.com")};
  mail.Subject = QStringLiteral("Hello\nBcc: victim@example.com");
  mail.BodyText = QStringLiteral("plain");
  const QJsonObject m = parseWithPython(BuildMimeMessage(mail));
  ASSERT_FALSE(m.isEmpty());
  // The script writes None as JSON null. A key that was absent would be undefined, for which
  // isNull() is false, so this also shows that the script did report the field.
  EXPECT_TRUE(m[u"bcc"].isNull());
  // The line break becomes a single space and the rest of the text stays within the subject.
  EXPECT_EQ(m[u"subject"].toString(), QStringLiteral("Hello Bcc: victim@example.com"));
  ASSERT_EQ(m[u"parts"].toArray().size(), 1);  // without attachments: one text part, no multipart
  EXPECT_EQ(QByteArray::fromHex(m[u"parts"].toArray()[0][u"hex"].toString().toLatin1()), QByteArray("plain"));
}

// The rejected forms include characters with a meaning of their own in an address header, such as
// the comma and angle brackets, and domains with no dot or with a dot at the end.
TEST(MailAddress, Validity) {
  for (const char* good : {"a@example.com", "first.last+tag@sub.example.co.uk"}) EXPECT_TRUE(IsValidMailAddress(QLatin1String(good))) << good;
  for (const char* bad : {"", "a", "a@b", "a b@example.com", "a@example.com>", "<a@example.com", "a@@example.com", "a@example.", "a,b@example.com"})
    EXPECT_FALSE(IsValidMailAddress(QLatin1String(bad))) << bad;
}
