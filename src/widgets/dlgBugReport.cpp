/*
 * Lets the user describe a problem and mails it to the support address through the logged-in
 * session. Execute supplies the session and the address; send() checks both, then gives the
 * entries to BuildMail, which composes the message and throws an Exception when a file cannot be
 * read or the request would be too large. send() shows that message and answers false, and the
 * dialog stays open with its entries, so the user can drop a file and try again.
 */
#include "widgets/dlgBugReport.h"

#include "backend/SendMail.h"
#include "backend/dmAccessZIV.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kCategories[] = {"Program error", "Wrong result", "Data import", "Suggestion",
                                   "Other"};
// In the order of TBugRec::Icon, which is the index.
const char* const kUrgency[] = {"Information", "Warning", "Error"};

// What the server reads: JSON around the base64 of the whole message; leave room for the
// rest of the request.
int64_t requestBytes(int64_t messageBytes) {
  // Base64 makes four characters of each three bytes begun: 10 bytes give 12 / 3 * 4 = 16, and
  // with the allowance 4112.
  return (messageBytes + 2) / 3 * 4 + 4096;
}

}  // namespace

QString supportMailAddress(const QString& iniPath) {
  // A missing entry gives an empty address, which send() answers with a warning.
  return TIniFile(iniPath).ReadString(QStringLiteral("Support"), QStringLiteral("Mail"), QString());
}

std::unique_ptr<TSendMail> TdlgBugReport::BuildMail(const TBugRec& rec,
                                                    const QString& category,
                                                    const QString& description,
                                                    const QString& supportMail,
                                                    const QString& userName,
                                                    const QString& userMail,
                                                    int64_t bodyLimit) {
  auto mail = std::make_unique<TSendMail>();
  mail->SetAddressField(0, supportMail);
  mail->SetAddressField(1, QStringLiteral("Support"));
  mail->SetAddressField(2, userMail);
  mail->SenderName = userName;
  // A report on product 4711 reads "Problem report: Wrong result (4711)"; without a TrnID the
  // brackets are left out.
  mail->Subject =
      QStringLiteral("Problem report: ") + category +
      (rec.TrnID.isEmpty() ? QString() : QStringLiteral(" (") + rec.TrnID + QLatin1Char(')'));
  // Keeps the index inside kUrgency: -1 reads as Information, 7 as Error.
  const int urgency = std::clamp(rec.Icon, 0, 2);
  mail->BodyText =
      QStringLiteral("Category: %1\r\nUrgency: %2\r\nProgram: %3, build %4\r\nUser: %5\r\n")
          .arg(category, QString::fromLatin1(kUrgency[urgency]),
               QString::fromLatin1(kApplicationTitle), GetBuildNumberText(), userName);
  if (!rec.TrnID.isEmpty())
    mail->BodyText += QStringLiteral("Concerning: ") + rec.TrnID + QStringLiteral("\r\n");
  // CR LF is first reduced to LF, so that a line end already complete does not become CR CR LF.
  QString text = description;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  mail->BodyText += QStringLiteral("\r\n") + text + QStringLiteral("\r\n");
  // Both checks below share this limit. A size equal to it still passes, and the message gives
  // both sizes in units of 1048576 bytes, in the user's number format.
  const auto refuseAbove = [bodyLimit](int64_t size) {
    if (size <= bodyLimit) return;
    throw Exception(
        QStringLiteral("The report with its files is too large to send (%1 MB; the server "
                       "takes at most %2 MB). Please leave out some of the files.")
            .arg(FormatFloat(QStringLiteral("0.0"), double(size) / 1048576.0, userFormat()),
                 FormatFloat(QStringLiteral("0.0"), double(bodyLimit) / 1048576.0, userFormat())));
  };
  // With uploads disabled the files are not even opened, although rec.Files may name some.
  if (!rec.DisableFileUpload) {
    int64_t attached = 0;
    for (const QString& path : rec.Files) {
      auto file = std::make_unique<QFile>(path);
      if (!file->open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, file->errorString()));
      // The sum so far is tested at each file, so the loop stops at the first one that goes over.
      // Under the default limit a single file of 18 MB is already refused: 18874368 bytes become
      // 25165824, then 33554432, and the allowance of 4096 lifts that above 32 MB.
      attached += file->size();
      // Attachments travel base64 inside a message that travels base64 again: refuse a file
      // set that cannot fit before reading it into memory.
      refuseAbove(requestBytes((attached + 2) / 3 * 4));
      // The mail takes over the open file, so file must not be used after this.
      mail->AddAttachment(std::move(file), QFileInfo(path).fileName());
    }
  }
  // The sum above counts the files alone. This measures the finished message with headers and
  // text, and also covers a report without files whose description is very long.
  refuseAbove(requestBytes(mail->BuildMessage().size()));
  return mail;
}

TdlgBugReport::TdlgBugReport(const TBugRec& rec,
                             TdmAccessZIV* access,
                             const QString& supportMail,
                             QWidget* parent)
    : QDialog(parent),
      fRec(rec),
      fAccess(access),
      fSupportMail(supportMail),
      fCategory(new QComboBox(this)),
      fDescription(new QPlainTextEdit(this)),
      fFiles(new QListWidget(this)) {
  setObjectName(QStringLiteral("dlgBugReport"));
  setWindowTitle(QStringLiteral("Report a problem"));
  for (const char* c : kCategories) fCategory->addItem(QString::fromLatin1(c));
  if (!rec.Category.isEmpty()) {
    // A box that is not editable ignores setCurrentText for a text it does not hold, so a category
    // the module made up is added first.
    if (fCategory->findText(rec.Category) < 0) fCategory->addItem(rec.Category);
    fCategory->setCurrentText(rec.Category);
  }
  fDescription->setPlaceholderText(
      QStringLiteral("What did you do, what happened, what did you expect?"));
  // From here on the list holds the files: send() reads it and not fRec.Files.
  fFiles->addItems(rec.Files);
  auto* addFile = new QPushButton(QStringLiteral("&Add file..."), this);
  auto* removeFile = new QPushButton(QStringLiteral("&Remove"), this);
  connect(addFile, &QPushButton::clicked, this, [this] {
    const QString path =
        AskOpenFileName(QStringLiteral("Attach a file"), QStringLiteral("All files (*)"));
    if (!path.isEmpty()) fFiles->addItem(path);
  });
  // Deleting an item also takes it out of the list; with no current item the pointer is null and
  // delete does nothing.
  connect(removeFile, &QPushButton::clicked, this, [this] { delete fFiles->currentItem(); });
  fFiles->setEnabled(!rec.DisableFileUpload);
  addFile->setEnabled(!rec.DisableFileUpload);
  removeFile->setEnabled(!rec.DisableFileUpload);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Category:"), fCategory);
  form->addRow(QStringLiteral("&Description:"), fDescription);
  auto* fileButtons = new QHBoxLayout;
  fileButtons->addWidget(addFile);
  fileButtons->addWidget(removeFile);
  fileButtons->addStretch();
  auto* files = new QVBoxLayout;
  files->addWidget(fFiles);
  files->addLayout(fileButtons);
  auto* filesLabel = new QLabel(QStringLiteral("&Files:"), this);
  filesLabel->setBuddy(fFiles);  // a row of a layout gets no buddy by itself
  form->addRow(filesLabel, files);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("&Send"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  // The dialog closes only once send() answers true.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (send()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  resize(520, 420);
}

bool TdlgBugReport::send() {
  // The null test must stay first, as the session may be null.
  if (!fAccess || fAccess->OfflineMode() || !fAccess->LoggedIn()) {
    ShowMsg(QStringLiteral("A problem report is sent through the server. Please log in first."),
            MsgKind::Warning);
    return false;
  }
  if (fSupportMail.trimmed().isEmpty()) {
    ShowMsg(QStringLiteral("No support address is set: add Mail= to the section [Support] of the "
                           "configuration file."),
            MsgKind::Warning);
    return false;
  }
  // Works on a copy: category and description come from the controls, the files from the list,
  // while TrnID, Icon and DisableFileUpload stay as the module gave them. fRec is left unchanged
  // for another try.
  TBugRec rec = fRec;
  rec.Files.clear();
  for (int i = 0; i < fFiles->count(); ++i) rec.Files << fFiles->item(i)->text();
  try {
    std::unique_ptr<TSendMail> mail =
        BuildMail(rec, fCategory->currentText(), fDescription->toPlainText(), fSupportMail,
                  fAccess->UserName(), fAccess->UserMail());
    // The mail is freed on return and when an Exception is thrown, so each try builds a new one.
    return mail->Send(*fAccess, true);
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
}

bool TdlgBugReport::Execute(const TBugRec& rec) {
  // The dialog opens without a session too; send() checks for one when the user presses Send.
  TdlgBugReport dlg(rec, dmAccessZIV, supportMailAddress(ConfigIniPath()),
                    QApplication::activeWindow());
  return dlg.exec() == QDialog::Accepted;
}

#include "moc_dlgBugReport.cpp"
