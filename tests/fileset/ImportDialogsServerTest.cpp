// The import assistance request and the link filter manager against the local application
// server: the stored mail read by Python's email package, the job order read back, the posts.

#include "backend/BackendFixture.h"
#include "backend/dmLumethZIV.h"
#include "fileset/dlgExportCam.h"
#include "fileset/dlgFilters.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Each test runs against the local server, logged in as the demo user, with the application's
// files rooted in a temporary folder so that FiltersIniPath() resolves inside it.
class ServerDialogs : public BackendTest {
protected:
  void SetUp() override {
    BackendTest::SetUp();
    setAppPathsRootForTesting(fRoot.path());
    access->Login(u"demo"_s, kDemoPassword);
  }
  // The hooks are process-wide, and a lambda left behind could refer to locals of a test that has
  // ended. The path root is reset before fRoot is destroyed and its folder removed.
  void TearDown() override {
    setClockForTesting({});
    setExportCamHookForTesting({});
    setAppPathsRootForTesting(QString());
  }
  QTemporaryDir fRoot;

// Rows of a table of the server's database file.
  static QList<QList<QVariant>> serverRows(const QString& sql) {
  QList<QList<QVariant>> rows;
  {
    // A named connection leaves the default one alone. The inner block matters: db and the query
    // have to be gone before removeDatabase, or Qt warns that the connection is still in use.
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
    db.setDatabaseName(server->DbPath());
    if (db.open()) {
      QSqlQuery q(sql, db);
      while (q.next()) {
        QList<QVariant> row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
        rows << row;
      }
    }
  }
  QSqlDatabase::removeDatabase(u"check"_s);
  return rows;
}

};

// A real zip of two small files, made by Python so that unzip judges bytes it did not write.
QByteArray smallZip(const QString& dir) {
  // Without Python, or if the file was not written, the result is empty, which the caller's size
  // check catches.
  const QString python = QStandardPaths::findExecutable(u"python3"_s);
  if (python.isEmpty()) return {};
  QProcess py;
  py.start(python, {u"-c"_s, u"import zipfile,sys\n"
                              "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n"
                              " z.writestr('top.gbr','%FSLAX24Y24*%\\n%MOIN*%\\nM02*\\n'*20)\n"
                              " z.writestr('drill.xln','M48\\nINCH\\nT01C0.02\\n%\\nM30\\n')\n"_s,
                   dir + u"/in.zip"_s});
  py.waitForFinished(-1);
  QFile f(dir + u"/in.zip"_s);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(ServerDialogs, AssistanceMailsTheSetAndRecordsAJobOrder) {
  const QString python = QStandardPaths::findExecutable(u"python3"_s);
  if (python.isEmpty()) QEL_PEER_MISSING("python3");
  QTemporaryDir dir;
  const QByteArray zip = smallZip(dir.path());
  // Archives under 100 bytes are turned away before the dialog, so a smaller one would not reach
  // the mail at all.
  ASSERT_GT(zip.size(), 100);
  // Fixes the time so that name and stamps can be compared exactly: 9 March 2025, 14:05 becomes
  // 2503091405 in the archive name, with the seconds dropped.
  setClockForTesting([] { return QDateTime(QDate(2025, 3, 9), QTime(14, 5, 42)); });
  // Counted first because the tables may already hold rows; the checks look for a difference of
  // one.
  const int mailsBefore = int(serverRows(u"SELECT id FROM mails"_s).size());
  const int ordersBefore = int(serverRows(u"SELECT id FROM joborders"_s).size());

  // Below 100 bytes: only the message, no dialog.
  {
    ScriptedMessages messages;
    bool asked = false;
    setExportCamHookForTesting([&](TdlgExportCam&) { asked = true; return int(QDialog::Rejected); });
    QBuffer tiny;
    tiny.setData(QByteArray(99, 'x'));
    RequestImportAssistance(4711, tiny, access.get());
    EXPECT_FALSE(asked);
    EXPECT_EQ(messages.texts(),
              QStringList{u"Please select the file(s) you wish to import before requesting assistance"_s});
  }
  // Cancel sends nothing.
  QBuffer archive;
  // The data goes in before open(), since QBuffer ignores setData() on an open buffer.
  archive.setData(zip);
  archive.open(QIODevice::ReadOnly);
  archive.seek(archive.size());  // rewound for the attachment
  setExportCamHookForTesting([](TdlgExportCam&) { return int(QDialog::Rejected); });
  RequestImportAssistance(4711, archive, access.get());
  EXPECT_EQ(serverRows(u"SELECT id FROM mails"_s).size(), mailsBefore);

  // OK with an empty note.
  setExportCamHookForTesting([](TdlgExportCam& dlg) {
    EXPECT_EQ(dlg.windowTitle(), u"Request import assistance"_s);
    EXPECT_TRUE(dlg.memoInfo->toPlainText().isEmpty());
    return int(QDialog::Accepted);
  });
  RequestImportAssistance(4711, archive, access.get());
  EXPECT_FALSE(QApplication::overrideCursor());

  const auto mails = serverRows(u"SELECT recipients, mime FROM mails ORDER BY id"_s);
  ASSERT_EQ(mails.size(), mailsBefore + 1);
  EXPECT_EQ(mails.last()[0].toString(), u"import@tarnis.example"_s);
  QFile eml(dir.filePath(u"mail.eml"_s));
  ASSERT_TRUE(eml.open(QIODevice::WriteOnly));
  eml.write(mails.last()[1].toByteArray());
  eml.close();
  // Prints one value per line for the checks by index below. The body goes through repr so that
  // its several lines stay on one output line, with line ends unified and trailing empty ones cut.
  // The attachment is written to the second path.
  const QString script = uR"(
import email, email.policy, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print(m['Subject'])
print(m['To'].addresses[0].display_name)
print(m['From'].addresses[0].display_name)
print(m['From'].addresses[0].addr_spec)
body = m.get_body(preferencelist=('plain',)).get_content()
print(repr(body.replace('\r\n', '\n').rstrip('\n').split('\n')))
att = list(m.iter_attachments())
print(att[0].get_filename())
open(sys.argv[2], 'wb').write(att[0].get_content())
)"_s;
  QProcess py;
  py.start(python, {u"-c"_s, script, eml.fileName(), dir.filePath(u"att.zip"_s)});
  ASSERT_TRUE(py.waitForFinished(-1));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n');
  ASSERT_GE(lines.size(), 6);
  EXPECT_EQ(lines[0], u"Import assistance for license: 4711"_s);
  EXPECT_EQ(lines[1], u"Tarnis Import Service"_s);
  const QString mail = access->UserMail();
  ASSERT_FALSE(access->UserName().isEmpty());
  ASSERT_FALSE(mail.isEmpty());
  EXPECT_EQ(lines[2], access->UserName());  // the sender is the user
  EXPECT_EQ(lines[3], mail);
  EXPECT_EQ(lines[4], u"['Please assist with importing the attached files.', "
                      "'Please return the imported .tqi file to: "_s + mail + u"']"_s)
      << "the third line is empty and may be trimmed by the transfer encoding";
  EXPECT_EQ(lines[5], u"Import_4711_2503091405.zip"_s);
  QFile att(dir.filePath(u"att.zip"_s));
  ASSERT_TRUE(att.open(QIODevice::ReadOnly));
  // Byte for byte equality also shows that sending started at offset 0, although the buffer was
  // left at its end.
  EXPECT_EQ(att.readAll(), zip);
  // The service opens the attachment with an ordinary unzip: both members are there and sound.
  if (peerPresent(u"unzip"_s)) {
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-t"_s, dir.filePath(u"att.zip"_s)});
    ASSERT_TRUE(unzip.waitForFinished(-1));
    EXPECT_EQ(unzip.exitCode(), 0);
    const QString out = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(out.contains(u"testing: top.gbr"_s) && out.contains(u"testing: drill.xln"_s))
        << out.toStdString();
  }

  // The job order, field by field.
  const auto orders = serverRows(u"SELECT body FROM joborders ORDER BY id"_s);
  // Three requests were made, but the short one and the cancelled one must leave no order, so the
  // count rises by one.
  ASSERT_EQ(orders.size(), ordersBefore + 1);
  const QJsonObject jo = QJsonDocument::fromJson(orders.last()[0].toString().toUtf8()).object();
  // The clock's local digits are read as if they were UTC. 14:05:42 gives 1741529142 in any time
  // zone, so the result does not shift with the machine.
  const qint64 stamp = QDateTime(QDate(2025, 3, 9), QTime(14, 5, 42), Qt::UTC).toSecsSinceEpoch();
  EXPECT_EQ(jo[u"orderdate"_s].toInteger(), stamp);
  EXPECT_EQ(jo[u"deliverydate"_s].toInteger(), stamp);
  EXPECT_EQ(jo[u"filenames"_s].toString(), u"Import_4711_2503091405.zip"_s);
  EXPECT_EQ(jo[u"customer"_s].toString(),
            u"4711: "_s + access->UserName() + u" <"_s + mail + u">"_s);
  EXPECT_EQ(jo[u"office"_s].toInt(), access->UserOfficeID());
  EXPECT_EQ(jo[u"CustomerID"_s].toInt(), access->UserBrvCoID());
  EXPECT_EQ(jo[u"Days"_s].toInt(), 0);
  EXPECT_EQ(jo[u"ProductNo"_s].toString(), QString());
  EXPECT_TRUE(jo[u"Active"_s].toBool());
}

TEST(ImportAssistance, BodyAndArchiveName) {
  EXPECT_EQ(ImportAssistanceBody(u"a@b.example"_s, QString()),
            u"Please assist with importing the attached files.\r\n"
            "Please return the imported .tqi file to: a@b.example\r\n"_s);
  // Without a note the body ends after the return address. With one, a blank line and a heading
  // follow, and a bare LF in the note becomes CR LF like the rest of the text.
  EXPECT_EQ(ImportAssistanceBody(u"a@b.example"_s, u"two\nlines"_s),
            u"Please assist with importing the attached files.\r\n"
            "Please return the imported .tqi file to: a@b.example\r\n\r\n"
            "Additional info from user:\r\ntwo\r\nlines"_s);
  EXPECT_EQ(ImportAssistanceArchiveName(4711, QDateTime(QDate(2025, 3, 9), QTime(14, 5))),
            u"Import_4711_2503091405.zip"_s);
}

// Three dialog sessions in a row share the server's state: a check mark alone must not post, a
// deletion must, and a saved filter must arrive with its values.
TEST_F(ServerDialogs, FilterManagerPostsOnlyAfterAChange) {
  TdmLumethZIV lumeth(*access);
  const QString shared = u"[SETTINGS]#NL#Version=1#NL#[Mine]#NL#766=-THRU.GBR#NL#"_s;
  ASSERT_TRUE(lumeth.PostImportFilters(shared));

  // Closing without a change posts nothing: what another user posts meanwhile stays.
  {
    TdlgFilters dlg(access.get());
    // The nine built-in filters take rows 0 to 8, so row 9 is the first user filter.
    EXPECT_EQ(dlg.eltFilters->topLevelItem(9)->text(0), u"Mine"_s);
    ASSERT_TRUE(lumeth.PostImportFilters(shared + u"[Other]#NL#1=X#NL#"_s));
    dlg.eltFilters->topLevelItem(3)->setCheckState(0, Qt::Checked);  // a check is no change
    dlg.accept();
  }
  // The dialog still held the list from before the second post; had it posted on closing, [Other]
  // would have been lost.
  EXPECT_EQ(lumeth.GetImportFilters(), shared + u"[Other]#NL#1=X#NL#"_s);
  EXPECT_FALSE(QFile::exists(FiltersIniPath()));  // online: removed

  // Deleting the user filters and closing posts a file that still holds its settings.
  {
    TdlgFilters dlg(access.get());
    while (dlg.eltFilters->topLevelItemCount() > 9) {
      // Rows below move up after a deletion, so index 9 is deleted again until just the built-in
      // ones are left; both Mine and Other go this way.
      dlg.eltFilters->setCurrentItem(dlg.eltFilters->topLevelItem(9));
      dlg.Delete();
    }
    dlg.accept();
  }
  QString posted = lumeth.GetImportFilters();
  EXPECT_TRUE(posted.startsWith(u"[SETTINGS]#NL#Version=1"_s)) << posted.toStdString();
  EXPECT_FALSE(posted.contains(u"Mine"_s));
  EXPECT_FALSE(QFile::exists(FiltersIniPath()));

  // A saved filter reaches the server with its scale as the float's text.
  {
    ScriptedInputs inputs({u"Scaled"_s});
    TdlgFilters dlg(access.get());
    dlg.New();
    // The next lines use the current row, so one is chosen if New() left none selected.
    dlg.eltContent->currentItem() ? void() : dlg.eltContent->setCurrentItem(dlg.eltContent->topLevelItem(0));
    dlg.eltContent->currentItem()->setText(0, u".DRL"_s);
    dlg.SetRowLayer(766);
    dlg.edtScale->setText(u"25.4"_s);
    dlg.SaveAs();
    dlg.accept();
  }
  posted = lumeth.GetImportFilters();
  // 25.4 has no exact float; the nearest one prints as 25.3999996185303 with fifteen digits.
  // Expecting plain 25.4 here would fail.
  EXPECT_TRUE(posted.contains(u"[Scaled]#NL#766=.DRL#NL#DrillScale=25.3999996185303#NL#"_s))
      << posted.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  // Qt widgets need a QApplication before the first dialog is made, so the program brings its own
  // main.
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
