/*
 * Collects a mail's fields and attachments, checks the addresses and posts the finished message to
 * the server as base64 inside a JSON request. The address fields are kept as CRLF-separated text
 * and split only when a message is built or sent. Attachments are owned here and only lent to the
 * message, so this object must stay alive and unchanged while one is being read.
 */
#include "backend/SendMail.h"

#include "backend/Base64JsonBody.h"
#include "backend/dmAccessZIV.h"
#include "platform/Messages.h"
#include "utils/MimeMessage.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonObject>

namespace {

QStringList lines(const QString& text) {
  QStringList result;
  // Blank lines stay in the result, so the address loops skip them themselves.
  for (const QString& line : text.split(QStringLiteral("\r\n"))) result.append(line.trimmed());
  return result;
}

}  // namespace

TSendMail::TSendMail() = default;
// Destroying the attachments' unique_ptr needs the complete QIODevice type, which this file
// includes.
TSendMail::~TSendMail() = default;

void TSendMail::Clear() {
  Subject.clear();
  SenderName.clear();
  BodyText.clear();
  ProdName.clear();
  ProdNo.clear();
  ProdArticle.clear();
  CopyToSender = false;
  fRecipients.clear();
  fRecipientNames.clear();
  fSender.clear();
  fAttachments.clear();
}

// Semicolons and commas become line breaks, so "a@x;b@y" is stored as two lines. An index other
// than 0 to 2 changes nothing.
void TSendMail::SetAddressField(int index, const QString& text) {
  QString value = text;
  value.replace(u';', QStringLiteral("\r\n"));
  value.replace(u',', QStringLiteral("\r\n"));
  value = value.trimmed();
  switch (index) {
    case 0: fRecipients = value; break;
    case 1: fRecipientNames = value; break;
    case 2: fSender = value; break;
    default: break;
  }
}

QString TSendMail::AddressField(int index) const {
  switch (index) {
    case 0: return fRecipients;
    case 1: return fRecipientNames;
    case 2: return fSender;
    default: return {};
  }
}

void TSendMail::AddAttachment(std::unique_ptr<QIODevice> stream, const QString& name) {
  // Takes ownership of the stream; a null one is dropped, so mimeMail can dereference each entry.
  if (stream) fAttachments.push_back(Attachment{std::move(stream), name});
}

MimeMail TSendMail::mimeMail() const {
  MimeMail mail;
  mail.FromName = SenderName;
  mail.FromAddress = fSender.trimmed();
  for (const QString& a : lines(fRecipients))
    if (!a.isEmpty()) mail.To.append(a);
  mail.ToNames = lines(fRecipientNames);
  if (CopyToSender && !mail.FromAddress.isEmpty()) mail.Cc.append(mail.FromAddress);
  mail.Subject = Subject;
  mail.BodyText = BodyText;
  // The product the mail is about, for the business's mail system to file it by.
  if (!ProdNo.isEmpty()) mail.ExtraHeaders.append({"X-Product-Number", ProdNo});
  if (!ProdName.isEmpty()) mail.ExtraHeaders.append({"X-Product-Name", ProdName});
  if (!ProdArticle.isEmpty()) mail.ExtraHeaders.append({"X-Product-Article", ProdArticle});
  for (const Attachment& a : fAttachments) {
    QIODevice& device = *a.stream;
    // Opens the device if the caller has not, although the method is const: the state changed is
    // the device's, not a member's.
    if (!device.isOpen()) device.open(QIODevice::ReadOnly);
    mail.Attachments.push_back({a.name, {}, &device});  // read as the message is
  }
  return mail;
}

QByteArray TSendMail::BuildMessage() const {
  return BuildMimeMessage(mimeMail());
}

bool TSendMail::Send(bool Silent) {
  // Thrown even when Silent, which only suppresses the message and the question in the other
  // overload.
  if (!dmAccessZIV) throw EBackendError(QStringLiteral("There is no connection to the server"));
  return Send(*dmAccessZIV, Silent);
}

bool TSendMail::Send(TdmAccessZIV& access, bool Silent) {
  QStringList recipients;
  for (const QString& a : lines(fRecipients))
    if (!a.isEmpty()) recipients.append(a);
  QString problem;
  if (recipients.isEmpty()) problem = QStringLiteral("The mail has no recipient");
  // Once a problem is set the later checks are skipped, so the first bad address is the one
  // reported.
  for (const QString& a : recipients)
    if (problem.isEmpty() && !IsValidMailAddress(a)) problem = QStringLiteral("Invalid mail address: ") + a;
  if (problem.isEmpty() && !IsValidMailAddress(fSender.trimmed()))
    problem = QStringLiteral("Invalid sender address: ") + fSender.trimmed();
  if (!problem.isEmpty()) {
    if (!Silent) ShowMsg(problem, MsgKind::Error);
    return false;
  }
  // Asked only after the addresses pass, so the user never confirms a mail that would then be
  // refused.
  if (!Silent && !AskYesNo(QStringLiteral("Send the mail \"%1\" to %2?").arg(Subject, recipients.join(QStringLiteral(", ")))))
    return false;
  QJsonArray to;
  for (const QString& a : recipients) to.append(a);
  // The sender was validated above, so it needs no test for empty here. mimeMail adds the matching
  // Cc header; this entry puts it in the request's own recipient list.
  if (CopyToSender) to.append(fSender.trimmed());
  const QString resource = QStringLiteral("general/mail");
  // The message and its base64 text are made as the request is sent, as a package's is: a mail
  // with a large attachment is held neither as a message nor as text, a string or JSON.
  MimeMessageDevice message(mimeMail());
  // The body pulls from message while the request is sent, so message is declared first and
  // outlives it.
  Base64JsonBody body(QJsonObject{{QStringLiteral("Recipients"), to}}, QStringLiteral("Mime"), message);
  // Only a reply that converts to a number above zero counts as sent; with a reply of 0 the result
  // is false.
  return access.ExecuteEndpoint(resource, HttpMethod::Post, body).Result(resource).toInt() > 0;
}
