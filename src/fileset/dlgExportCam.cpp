/*
 * Asks the user for a note, mails the zipped import set to the import service, and then records a
 * job order. The steps run strictly in that order: a refused archive, a cancelled dialog or a mail
 * that was not sent ends the request before anything is recorded. One time reading, taken after
 * the dialog closes, gives both the attachment's name and the order's dates, so the mail and the
 * record can be matched.
 */
#include "fileset/dlgExportCam.h"

#include "backend/SendMail.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

// While the hook is empty the real dialog runs; a test's function stands in for exec() and returns
// its result code.
std::function<int(TdlgExportCam&)>& exportCamHook() {
  static std::function<int(TdlgExportCam&)> hook;
  return hook;
}

// The hourglass for as long as the request runs, whichever way it ends.
struct WaitCursor {
  // Qt stacks override cursors, so each one set needs exactly one restore; tying the pair to a
  // scope keeps the stack balanced on early returns and exceptions.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TdlgExportCam::TdlgExportCam(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Request import assistance"));
  auto* lay = new QVBoxLayout(this);
  auto* text = new QLabel(QStringLiteral(
      "If you are having difficulty importing your files, a Tarnis engineer can help you.\r\nAll "
      "of the files listed in the file grid will be sent to the engineer. \r\nYou will receive an "
      ".tqi file by mail which you can open in the import module. \r\nYou may then add symbols, "
      "fiducials, text, etc as desired and then publish the product to the Tarnis system."));
  text->setWordWrap(true);
  lay->addWidget(text);
  lay->addWidget(new QLabel(QStringLiteral("Additional info that may be useful to the engineer:")));
  memoInfo = new QPlainTextEdit;
  lay->addWidget(memoInfo, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(buttons);
}

// The setting is looked up at each call rather than kept in a variable here.
QString ImportServiceMailbox() {
  return TIniFile(ConfigIniPath())
      .ReadString(QStringLiteral("ImportService"), QStringLiteral("Mail"),
                  QStringLiteral("import@tarnis.example"));
}

QString ImportAssistanceArchiveName(int32_t licence, const QDateTime& now) {
  // Case matters in the format: MM is the month and mm the minute. HH is the 24-hour clock, so
  // 2:05 in the afternoon gives 1405.
  return QStringLiteral("Import_") + QString::number(licence) + u'_' +
         now.toString(QStringLiteral("yyMMddHHmm")) + QStringLiteral(".zip");
}

QString ImportAssistanceBody(const QString& userMail, const QString& note) {
  // The third, empty entry separates the note from the fixed lines; without a note it makes the
  // body end in a line break.
  QStringList lines{QStringLiteral("Please assist with importing the attached files."),
                    QStringLiteral("Please return the imported .tqi file to: ") + userMail,
                    QString()};
  if (!note.isEmpty()) {
    lines << QStringLiteral("Additional info from user:");
    // CR LF comes first among the alternatives so that it counts as one break. With a lone CR
    // tried first, "a", CR LF, "b" would give an empty line between the two.
    lines << note.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  }
  return lines.join(QStringLiteral("\r\n"));
}

void RequestImportAssistance(int32_t licence, QBuffer& archive, TdmAccessZIV* access) {
  // Checked before the dialog opens, so the user does not write a note for a request that cannot
  // be sent. A zip with no entries is 22 bytes long and ends here.
  if (archive.size() < 100) {
    ShowMsg(QStringLiteral("Please select the file(s) you wish to import before requesting assistance"),
            MsgKind::Error);
    return;
  }
  if (!access) access = dmAccessZIV;
  const WaitCursor wait;
  TdlgExportCam dlg(QApplication::activeWindow());
  const int result = exportCamHook() ? exportCamHook()(dlg) : dlg.exec();
  if (result != QDialog::Accepted) return;

  // Read after the dialog closes, so the time is that of sending, however long the note took to
  // write.
  const QDateTime now = currentDateTime();
  const QString attachment = ImportAssistanceArchiveName(licence, now);
  const QString userName = access->UserName();
  const QString userMail = access->UserMail();

  TSendMail mail;
  mail.Clear();
  mail.SenderName = userName;
  mail.SetAddressField(2, userMail);
  mail.SetAddressField(1, QStringLiteral("Tarnis Import Service"));
  mail.SetAddressField(0, ImportServiceMailbox());
  mail.Subject = QStringLiteral("Import assistance for license: ") + QString::number(licence);
  mail.BodyText = ImportAssistanceBody(userMail, dlg.memoInfo->toPlainText());
  // The mail takes ownership of its attachment, while archive belongs to the caller; it therefore
  // gets a buffer of its own.
  auto copy = std::make_unique<QBuffer>();
  copy->setData(archive.data());
  mail.AddAttachment(std::move(copy), attachment);
  // Without a sent mail no job order is posted, so the service gets no order for files it never
  // received.
  if (!mail.Send(*access, true)) return;

  // The local wall-clock time counted as if it were UTC, as the job-order table keeps it.
  const qint64 stamp = QDateTime(now.date(), now.time(), Qt::UTC).toSecsSinceEpoch();
  TdmBrowserZIV browser(*access);
  // The row is filled in the table that browser hands out, and PostInsertJO takes no argument: all
  // fields must be set before that call.
  MemTable* jo = browser.GetInsertJOFieldDefs();
  jo->Append();
  jo->SetFieldValue(QStringLiteral("ID"), 0);
  jo->SetFieldValue(QStringLiteral("ParentID"), 0);
  jo->SetFieldValue(QStringLiteral("CategoryID"), 0);
  // Order and delivery date share one stamp, in line with the 0 in Days. A request made at 14:30
  // local time is stored as 14:30 UTC, whatever the user's zone.
  jo->SetFieldValue(QStringLiteral("orderdate"), stamp);
  jo->SetFieldValue(QStringLiteral("Days"), 0);
  jo->SetFieldValue(QStringLiteral("deliverydate"), stamp);
  jo->SetFieldValue(QStringLiteral("ProductNo"), QString());
  jo->SetFieldValue(QStringLiteral("office"), access->UserOfficeID());
  jo->SetFieldValue(QStringLiteral("reserved"), QString());
  jo->SetFieldValue(QStringLiteral("Status"), QString());
  // The same name as the mail's attachment, which ties the order to its mail.
  jo->SetFieldValue(QStringLiteral("filenames"), attachment);
  // Reads as the licence number, a colon, the user's name, then the mail address in angle
  // brackets.
  jo->SetFieldValue(QStringLiteral("customer"), QString::number(licence) + QStringLiteral(": ") +
                                                    userName + QStringLiteral(" <") + userMail +
                                                    u'>');
  jo->SetFieldValue(QStringLiteral("CustomerID"), access->UserBrvCoID());
  jo->SetFieldValue(QStringLiteral("PositionID"), 0);
  jo->SetFieldValue(QStringLiteral("Active"), true);
  browser.PostInsertJO();
}

// Passing an empty function brings the real dialog back.
void setExportCamHookForTesting(std::function<int(TdlgExportCam&)> hook) {
  exportCamHook() = std::move(hook);
}

#include "moc_dlgExportCam.cpp"
