// Mail composed by the program and stored by the local server's mail resource.
#include "BackendFixture.h"
#include "backend/SendMail.h"
#include "platform/Clock.h"
#include "platform/Messages.h"

#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// Sends mails to the test server and reads back what it stored, so a test checks the result in the
// server's database and not just what Send returned. The fixture logs in and fixes the clock and
// the GUID source, so a message built a second time can be compared with the stored one. Refusals
// are checked by an unchanged count of stored mails.
class SendMailTest : public BackendTest {
protected:
  void SetUp() override {
    BackendTest::SetUp();
    access->Login(QStringLiteral("demo"), kDemoPassword);
    setClockForTesting([] { return QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC); });
    setGuidSourceForTesting([] { return QUuid(QStringLiteral("{12345678-1234-1234-1234-123456789abc}")); });
  }
  void TearDown() override {
    setClockForTesting({});
    setGuidSourceForTesting({});
    // A test's handler may hold references to that test's local variables, so it must not outlive
    // the test.
    setMessageHandler({});
  }
  // The mails the server stored, read from its database file.
  static QList<QPair<QString, QByteArray>> storedMails() {
    QList<QPair<QString, QByteArray>> mails;
    {
      // The connection and its query live in an inner block because Qt wants both destroyed before
      // removeDatabase drops the name. If the file doesn't open, the list stays empty.
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mailcheck"));
      db.setDatabaseName(server->DbPath());
      if (db.open()) {
        QSqlQuery q(QStringLiteral("SELECT recipients, mime FROM mails ORDER BY id"), db);
        while (q.next()) mails.append({q.value(0).toString(), q.value(1).toByteArray()});
      }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mailcheck"));
    return mails;
  }
  static void fill(TSendMail& mail) {
    mail.Subject = QStringLiteral("Job order");
    mail.SenderName = QStringLiteral("Dana Demo");
    mail.BodyText = QStringLiteral("Files attached.");
    // The stray blanks, mixed separators and trailing comma are deliberate: two addresses must
    // come out, with no empty third.
    mail.SetAddressField(0, QStringLiteral(" cam@example.com; orders@example.com , "));
    mail.SetAddressField(2, QStringLiteral("demo@example.com"));
    auto zip = std::make_unique<QBuffer>();
    zip->setData(QByteArray("ZIPDATA"));
    mail.AddAttachment(std::move(zip), QStringLiteral("job.zip"));
  }
};

}  // namespace

TEST_F(SendMailTest, SilentSendStoresTheMessageOnTheServer) {
  TSendMail mail;
  fill(mail);
  EXPECT_EQ(mail.AddressField(0), QStringLiteral("cam@example.com\r\n orders@example.com"));
  mail.CopyToSender = true;
  // Counted relative to what is already there, so mails stored earlier don't matter.
  const size_t before = storedMails().size();
  ASSERT_TRUE(mail.Send(*access, true));
  const auto mails = storedMails();
  ASSERT_EQ(size_t(mails.size()), before + 1);
  // The third recipient is the sender, added by CopyToSender.
  EXPECT_EQ(mails.last().first, QStringLiteral("cam@example.com,orders@example.com,demo@example.com"));
  EXPECT_EQ(mails.last().second, mail.BuildMessage());  // byte for byte what we built
  EXPECT_TRUE(mail.BuildMessage().contains("Cc: <demo@example.com>"));

  mail.Clear();
  EXPECT_EQ(mail.AttachmentCount(), 0);
  EXPECT_TRUE(mail.Subject.isEmpty());
  EXPECT_TRUE(mail.AddressField(0).isEmpty());
  EXPECT_FALSE(mail.CopyToSender);
}

TEST_F(SendMailTest, RefusedMailsAreNotStored) {
  const size_t before = storedMails().size();
  int asked = 0;
  int shown = 0;
  setMessageHandler([&](const MessageRequest& request) {
    if (request.kind == MsgKind::Confirm) {
      ++asked;
      return mrNo;
    }
    ++shown;
    return mrOk;
  });
  TSendMail mail;
  fill(mail);
  EXPECT_FALSE(mail.Send(*access, false));  // the user says No
  EXPECT_EQ(asked, 1);
  // One bad entry refuses the whole mail, though the first address is valid.
  mail.SetAddressField(0, QStringLiteral("cam@example.com; not an address"));
  EXPECT_FALSE(mail.Send(*access, false));
  EXPECT_EQ(shown, 1);  // told why
  EXPECT_FALSE(mail.Send(*access, true));
  EXPECT_EQ(shown, 1);  // silent: not told
  // Valid recipients again, so only the empty sender can cause the refusal.
  mail.SetAddressField(0, QStringLiteral("cam@example.com"));
  mail.SetAddressField(2, QString());
  EXPECT_FALSE(mail.Send(*access, true));  // no sender
  EXPECT_EQ(storedMails().size(), before);

  // Without a session the server refuses it.
  TdmAccessZIV anonymous;
  anonymous.SetServerUrl(server->Url());
  // With the sender restored the mail itself is valid; what fails now is the connection, and that
  // raises an error where the refusals above returned false.
  mail.SetAddressField(2, QStringLiteral("demo@example.com"));
  EXPECT_EQ(error([&] { mail.Send(anonymous, true); }),
            QStringLiteral("Not logged in: the request has no session token\nError during call to general/mail"));
  anonymous.SetOfflineMode(true);
  EXPECT_EQ(error([&] { mail.Send(anonymous, true); }), QStringLiteral("Call to ExecuteEndpoint not permitted in Offline mode"));
  EXPECT_EQ(storedMails().size(), before);
}
