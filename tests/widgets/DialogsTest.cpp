#include "FakeSecretStore.h"
#include "PeerRequired.h"
#include "backend/SendMail.h"
#include "backend/ZivConnection.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "widgets/AboutBox.h"
#include "widgets/MessageDialog.h"
#include "widgets/OpenDocument.h"
#include "widgets/SecretStore.h"
#include "widgets/dlgBugReport.h"
#include "widgets/dlgInputMemo.h"
#include "widgets/dlgPdfVwr.h"
#include "widgets/dlgTQOptions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

// Opened without the Text flag, so line ends are not translated and callers can compare the exact
// bytes.
QByteArray readFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// The QFile flushes and closes as it goes out of scope, so the whole content is on disk when the
// caller hands the path on. An existing file is truncated first.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

TEST(TdlgInputMemo, PromptLayoutAndCrLfText) {
  TdlgInputMemo memo;
  memo.resize(400, 300);
  memo.show();
  EXPECT_EQ(memo.Prompt(), "Enter your text below");
  memo.SetPrompt(
      "A long prompt that has to wrap over several lines because the panel is not wide "
      "enough to hold all of it on one line, not even nearly");
  // The label is 17 pixels narrower than the panel, and the panel 17 pixels higher than the label:
  // a label wrapped to 60 pixels needs a panel of 77. A new prompt must therefore resize both.
  const int width = memo.topPanel()->width();
  EXPECT_EQ(memo.promptLabel()->width(), width - 17);
  EXPECT_EQ(memo.topPanel()->height(), memo.promptLabel()->height() + 17);
  // More than two line heights shows that the prompt really wrapped and was not cut off after one
  // line.
  EXPECT_GT(memo.promptLabel()->height(), memo.promptLabel()->fontMetrics().height() * 2);

  // Each CR LF pair counts as one break, so the empty third line is a block of its own and the
  // total is four, not seven.
  memo.SetText("first\r\nsecond\r\n\r\nfourth");
  EXPECT_EQ(memo.memo()->blockCount(), 4);
  EXPECT_EQ(memo.Text(), "first\r\nsecond\r\n\r\nfourth");
  // The editor holds bare line feeds, as typed text does. Text() has to turn them into CR LF
  // whichever way the text came in.
  memo.memo()->setPlainText("typed\nlines");
  EXPECT_EQ(memo.Text(), "typed\r\nlines");
}

TEST(TextDialog, ShowsPasswordsAsDotsAndReturnsTheText) {
  // showTextDialog blocks in its own event loop, so the answer has to be queued before the call.
  // The timer then fires inside that loop, when the dialog is the active modal widget.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText(), "Password:");
    EXPECT_EQ(dialog->textEchoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->textValue(), "old");
    dialog->setTextValue("new secret");
    dialog->accept();
  });
  EXPECT_EQ(showTextDialog({"Proxy", "Password:", "old", true, {}}),
            std::optional<QString>("new secret"));
  // Closing without accepting gives no value at all, which a caller can tell apart from an
  // accepted empty text.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_EQ(showTextDialog({"Name", "Name:", "x", false, {}}), std::nullopt);
}

TEST(TdlgTQOptions, WritesTheSettingsAndKeepsTheProxyPasswordInTheStore) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("tarnis.ini");
  // Declared before the dialogs, which take a pointer to it, so it outlives them.
  FakeSecretStore store;
  {
    // The inner block destroys this dialog before the checks, so what they find comes from the ini
    // file and the store, not from live widgets.
    TdlgTQOptions dlg(ini, &store);
    EXPECT_TRUE(dlg.fiducialWarningBox()->isChecked());  // FiducialWarning defaults to 1
    EXPECT_EQ(dlg.fiducialWarningBox()->text(),
              "Warn if potential fiducials are found when creating a stencil");
    dlg.serverEdit()->setText("https://backend.example.com/api/");
    dlg.proxyHostEdit()->setText("proxy.example.com");
    dlg.proxyPortBox()->setValue(3128);
    dlg.proxyUserEdit()->setText("jo");
    dlg.proxyPasswordEdit()->setText("Pr0xy-Secret");
    dlg.timeoutBox()->setValue(30);
    dlg.pathEdit(0)->setText("/home/jo/docs");
    dlg.fiducialWarningBox()->setChecked(false);
    dlg.save();
  }
  const ConnectionSettings s = ConnectionSettings::Load(ini);
  EXPECT_EQ(s.ServerUrl, "https://backend.example.com/api/");
  EXPECT_EQ(s.ProxyHost, "proxy.example.com");
  EXPECT_EQ(s.ProxyPort, 3128);
  EXPECT_EQ(s.ProxyUser, "jo");
  EXPECT_EQ(s.TimeoutSeconds, 30);
  const TIniFile file(ini);
  EXPECT_EQ(file.ReadString("Paths", "DocPath", ""), "/home/jo/docs");
  EXPECT_EQ(file.ReadString("Stencil", "FiducialWarning", ""), "0");
  EXPECT_FALSE(readFile(ini).contains("Pr0xy-Secret"));
  // The secret is filed under a key made from proxy host and user, so a lookup needs the same pair
  // that was typed in.
  EXPECT_EQ(store.fSecrets.value(proxySecretKey("proxy.example.com", "jo")), "Pr0xy-Secret");

  // Shown again, the dialog reads it all back.
  TdlgTQOptions again(ini, &store);
  EXPECT_FALSE(again.fiducialWarningBox()->isChecked());
  EXPECT_EQ(again.proxyPasswordEdit()->text(), "Pr0xy-Secret");
  EXPECT_EQ(again.pathEdit(0)->text(), "/home/jo/docs");

  // The connection gets it from the store, never from the file.
  EXPECT_EQ(loadConnectionSettings(ini, &store).ProxyPassword, "Pr0xy-Secret");
  // Load reads the ini file alone and leaves the password empty; loadConnectionSettings is the
  // call that adds it from the store.
  EXPECT_EQ(ConnectionSettings::Load(ini).ProxyPassword, "");

  // Without a store the password field is off and nothing is kept.
  FakeSecretStore none(false);
  TdlgTQOptions noStore(ini, &none);
  EXPECT_FALSE(noStore.proxyPasswordEdit()->isEnabled());
  noStore.save();
  EXPECT_FALSE(readFile(ini).contains("Pr0xy-Secret"));
  EXPECT_EQ(loadConnectionSettings(ini, &none).ProxyPassword, "");
}

TEST(TAboutBox, NamesVersionBuildAndLicences) {
  const QString text = TAboutBox::aboutText();
  EXPECT_TRUE(text.contains(QString::fromLatin1(kApplicationTitle)));
  EXPECT_TRUE(text.contains("build " + GetBuildNumberText()));
  EXPECT_TRUE(text.contains(GetVersionInfoValue("FileVersion")));
  EXPECT_TRUE(text.contains(qVersion()));
  for (const char* licence : {"LGPL-3.0", "Boost Software License 1.0", "BSD-3-Clause"})
    EXPECT_TRUE(text.contains(licence)) << licence;
}

// Python's email package reads the report back: headers, body, attachment bytes.
TEST(TdlgBugReport, MailParsesWithPythonsEmailPackage) {
  const QString python = QStandardPaths::findExecutable("python3");
  if (python.isEmpty()) QEL_PEER_MISSING("python3");
  QTemporaryDir dir;
  const QString log = dir.filePath("import.log");
  // The length is given because the data holds a zero byte: taken as a C string it would end after
  // 21 bytes and lose the last three. Mixed with UTF-8 letters and CR LF, it shows whether the
  // attachment passes through as binary.
  const QByteArray logBytes("line 1\r\nline 2 \xc3\xa6\xc3\xb8\r\n\x00\x01\x02", 24);
  writeFile(log, logBytes);
  TBugRec rec;
  rec.Category = "Data import";
  rec.Icon = 2;
  rec.Files = {log};
  rec.TrnID = "100001";
  const auto mail = TdlgBugReport::BuildMail(rec, rec.Category, "It crashed\nwhen importing",
                                             "support@example.com", "demo", "demo@example.com");
  writeFile(dir.filePath("mail.eml"), mail->BuildMessage());
  // The two replace calls bring every line end in the body to CR LF, so the check holds whichever
  // kind the parser returns. The body was given with a bare line feed.
  const QString script = R"(
import email, email.policy, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print(m['To'].addresses[0].addr_spec)
print(m['Subject'])
body = m.get_body(preferencelist=('plain',)).get_content()
print('Urgency: Error' in body, 'It crashed\r\nwhen importing' in body.replace('\r\n', '\n').replace('\n', '\r\n'))
att = [p for p in m.iter_attachments()]
print(att[0].get_filename())
sys.stdout.buffer.write(att[0].get_content())
)";
  QProcess py;
  py.start(python, {"-c", script, dir.filePath("mail.eml")});
  ASSERT_TRUE(py.waitForFinished(-1));
  const QByteArray out = py.readAllStandardOutput();
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  const QList<QByteArray> lines = out.split('\n');
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0], "support@example.com");
  EXPECT_EQ(lines[1], "Problem report: Data import (100001)");
  EXPECT_EQ(lines[2], "True True");
  EXPECT_EQ(lines[3], "import.log");
  EXPECT_TRUE(out.endsWith(logBytes));
}

TEST(TdlgBugReport, RefusesWhatTheServerWouldRefuseAndHonoursTheNoUploadFlag) {
  QTemporaryDir dir;
  const QString big = dir.filePath("board.zip");
  writeFile(big, QByteArray(600 * 1024, 'x'));
  TBugRec rec;
  rec.Files = {big};
  // Base64 twice makes 600 KiB about 1.1 MB on the wire: a 1 MB limit refuses it before sending.
  EXPECT_THROW(TdlgBugReport::BuildMail(rec, "Other", "", "s@example.com", "u", "u@example.com",
                                        1024 * 1024),
               Exception);
  // The same file passes under 2 MiB: 614,400 bytes become 819,200 after one Base64 pass and about
  // 1,092,300 after the second, above 1,048,576 but well below 2,097,152.
  EXPECT_EQ(TdlgBugReport::BuildMail(rec, "Other", "", "s@example.com", "u", "u@example.com",
                                     2 * 1024 * 1024)
                ->AttachmentCount(),
            1);
  // The sizes read in the user's number format.
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  // This replaces the format for the whole process. It is reset below, before the remaining
  // checks, so later tests do not inherit the comma.
  setUserFormatForTesting(comma);
  try {
    TdlgBugReport::BuildMail(rec, "Other", "", "s@example.com", "u", "u@example.com", 1024 * 1024);
    ADD_FAILURE() << "a report above the limit was built";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains("takes at most 1,0 MB")) << e.Message().toStdString();
  }
  setUserFormatForTesting(std::nullopt);
  // With the flag set, the file and limit refused above go through, because the attachment is left
  // out instead of measured.
  rec.DisableFileUpload = true;
  EXPECT_EQ(
      TdlgBugReport::BuildMail(rec, "Other", "", "s@example.com", "u", "u@example.com", 1024 * 1024)
          ->AttachmentCount(),
      0);
  // The flag has to be off again here, or the missing file would be left out like the big one and
  // nothing would throw.
  rec.DisableFileUpload = false;
  rec.Files = {dir.filePath("missing.txt")};
  EXPECT_THROW(TdlgBugReport::BuildMail(rec, "Other", "", "s@example.com", "u", "u@example.com"),
               Exception);

  // Offline the dialog tells why it cannot send.
  ScriptedMessages messages;
  TdlgBugReport dlg(TBugRec{}, nullptr, "s@example.com");
  EXPECT_FALSE(dlg.send());
  // The refusal is told exactly once, besides the false result.
  EXPECT_EQ(messages.texts().size(), 1);
}

// Builds a two-page PDF in memory. The writer's default is 1200 dots per inch, so the 4000 by 400
// text box is about 3.3 by 0.33 inches.
QByteArray samplePdf() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setTitle("Sample");
  QPainter painter(&writer);
  painter.drawText(QRect(100, 100, 4000, 400), "Quotation 2026-0001");
  writer.newPage();
  painter.drawText(QRect(100, 100, 4000, 400), "Page two");
  // Ending the painter makes the writer finish the document; bytes taken earlier would be an
  // incomplete PDF.
  painter.end();
  return bytes;
}

TEST(TdlgPdfVwr, ShowsAndSavesThePdfExactly) {
  const QByteArray pdf = samplePdf();
  TdlgPdfVwr dlg(pdf, "quote.pdf", nullptr);
  ASSERT_TRUE(dlg.loaded());
  EXPECT_EQ(dlg.document()->pageCount(), 2);
  // Sized for a tall page but never taller than the screen's free area.
  EXPECT_LE(dlg.height(), dlg.screen()->availableGeometry().height());
  QTemporaryDir dir;
  const QString saved = dir.filePath("saved.pdf");
  // The second list answers file prompts, so save() gets this path without showing a file dialog,
  // and the request is kept for the check on the suggested name.
  ScriptedInputs inputs({}, {saved});
  ASSERT_TRUE(dlg.save());
  EXPECT_EQ(inputs.fileRequests().at(0).fileName, "quote.pdf");
  EXPECT_EQ(readFile(saved), pdf);
  const QString qpdf = QStandardPaths::findExecutable("qpdf");
  if (qpdf.isEmpty()) QEL_PEER_MISSING("qpdf");
  QProcess check;
  // qpdf reads the structure independently of Qt and exits with 0 only if it finds neither errors
  // nor warnings.
  check.start(qpdf, {"--check", saved});
  ASSERT_TRUE(check.waitForFinished(-1));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

TEST(TdlgPdfVwr, DamagedPdfIsToldAndNotShown) {
  ScriptedMessages messages;
  // The header alone looks like a PDF, so the refusal has to come from trying to load the content.
  EXPECT_FALSE(TdlgPdfVwr::Execute("%PDF-1.4\nthis is not really a PDF", "bad.pdf", nullptr));
  EXPECT_EQ(messages.texts(), QStringList{"Unable to display PDF document"});
}

// A PDF the program made shows in its own window, which also hands the file to the desktop.
TEST(TdlgPdfVwr, ShowsAFileAndOffersTheDesktopViewer) {
  QTemporaryDir dir;
  const QString path = dir.filePath("PanelDrawing.pdf");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(samplePdf());
  // Closed before ShowFile reads it, since buffered bytes might not be on disk yet.
  out.close();
  std::vector<QUrl> launched;
  const DocumentLauncher previous = setDocumentLauncher([&](const QUrl& url) {
    launched.push_back(url);
    return true;
  });
  ASSERT_TRUE(TdlgPdfVwr::ShowFile(path));
  TdlgPdfVwr* shown = nullptr;
  // ShowFile returns only a bool, so the window is looked up among the visible top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<TdlgPdfVwr*>(w); d && d->isVisible()) shown = d;
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->isModal());
  EXPECT_EQ(shown->document()->pageCount(), 2);
  auto* desktop = shown->findChild<QPushButton*>("btnDesktopViewer");
  ASSERT_NE(desktop, nullptr);
  desktop->click();
  setDocumentLauncher(previous);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].toLocalFile(), path);
  shown->close();
  // No event loop runs here, so a deletion queued by closing the window is carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Not a PDF: nothing is shown.
  EXPECT_FALSE(TdlgPdfVwr::ShowFile(dir.filePath("missing.pdf")));
}

TEST(TdlgPdfVwr, MailsThePdfAsAttachment) {
  TSendMail mail;  // no recipient yet: the viewer asks for one
  TdlgPdfVwr dlg(samplePdf(), "quote", &mail);
  ScriptedMessages messages;
  ScriptedInputs inputs({QString("not an address")}, {});
  EXPECT_FALSE(dlg.mail());  // an invalid address: Send refuses before any server call
  // The answer was written into the mail before sending was refused.
  EXPECT_EQ(mail.AddressField(0), "not an address");
  EXPECT_EQ(messages.texts().size(), 1);
  // The attachment stays in the mail after the refusal, and the title "quote" has gained its .pdf
  // ending.
  EXPECT_EQ(mail.AttachmentCount(), 1);
  EXPECT_TRUE(mail.BuildMessage().contains("quote.pdf"));
}

}  // namespace
