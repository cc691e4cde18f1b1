/*
 * Turns a MimeMail into the text of an RFC 5322 message. The constructor collects the header lines
 * in one byte array, then queues the pieces in the order they must appear: the headers with the
 * head of the text, the base64 body, a head and base64 data for each attachment, and the closing
 * boundary. BuildMimeMessage reads the same device in one go.
 */
#include "utils/MimeMessage.h"

#include "platform/Clock.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace {

const QByteArray kCrLf = "\r\n";

// The pair is replaced first so that CR LF becomes one blank, not two.
QString singleLine(const QString& text) {
  QString s = text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  s.replace(u'\r', u' ');
  s.replace(u'\n', u' ');
  return s.trimmed();
}

bool isPlainAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
  return true;
}

// RFC 2047 encoded words of at most 75 characters, cut between whole UTF-8 characters.
QByteArray encodedWords(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  QList<QByteArray> words;
  qsizetype start = 0;
  while (start < utf8.size()) {
    // 45 bytes make 60 base64 characters, with the 12 of the wrapper 72, within the limit of 75.
    // The step back below is at most three bytes, so end stays past start and the loop goes on.
    qsizetype end = std::min<qsizetype>(start + 45, utf8.size());
    while (end < utf8.size() && (uchar(utf8[end]) & 0xC0) == 0x80) --end;  // not inside a character
    words.append("=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=");
    start = end;
  }
  return words.join("\r\n ");
}

QByteArray headerText(const QString& text) {
  const QString s = singleLine(text);
  return isPlainAscii(s) ? s.toLatin1() : encodedWords(s);
}

// "Name" <address>, the name quoted or encoded as it needs.
QByteArray mailbox(const QString& name, const QString& address) {
  const QString n = singleLine(name);
  const QByteArray addr = "<" + singleLine(address).toLatin1() + ">";
  if (n.isEmpty()) return addr;
  if (!isPlainAscii(n)) return encodedWords(n) + " " + addr;
  QString quoted = n;
  // Backslashes are doubled before quotes are escaped; the other way round, the backslash just put
  // before a quote would be doubled and the quote would end the name early.
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  quoted.replace(u'"', QStringLiteral("\\\""));
  return "\"" + quoted.toLatin1() + "\" " + addr;
}

// All breaks are brought to a bare LF first; otherwise the last step would turn an existing CR LF
// into CR CR LF.
QByteArray normalizedBody(const QString& text) {
  QString s = text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  s.replace(u'\n', QStringLiteral("\r\n"));
  return s.toUtf8();
}

QByteArray contentTypeOf(const QString& fileName) {
  const QString lower = fileName.toLower();
  if (lower.endsWith(QStringLiteral(".pdf"))) return "application/pdf";
  if (lower.endsWith(QStringLiteral(".zip"))) return "application/zip";
  if (lower.endsWith(QStringLiteral(".txt"))) return "text/plain";
  return "application/octet-stream";
}

// The file-name parameters: plain when ASCII, else RFC 2231 (filename*=UTF-8''...).
QByteArray fileNameParam(const char* param, const QString& fileName) {
  const QString name = singleLine(fileName);
  if (isPlainAscii(name) && !name.contains(u'"') && !name.contains(u'\\'))
    return QByteArray(param) + "=\"" + name.toLatin1() + "\"";
  // A quote or backslash also leads here, as the plain form writes no escapes: a"b.txt gives
  // *=UTF-8''a%22b.txt.
  return QByteArray(param) + "*=UTF-8''" + QUrl::toPercentEncoding(name);
}

}  // namespace

bool IsValidMailAddress(const QString& address) {
  static const QRegularExpression kAddress(QStringLiteral("^[^@\\s<>,;\"]+@[^@\\s<>,;\"]+\\.[^@\\s<>,;\".]+$"));
  return kAddress.match(address).hasMatch();
}

QByteArray BuildMimeMessage(const MimeMail& mail) {
  MimeMessageDevice message(mail);
  return message.readAll();
}

MimeMessageDevice::MimeMessageDevice(const MimeMail& mail) {
  const QString guid = newGuid().toString(QUuid::Id128);
  const QString domain = mail.FromAddress.section(u'@', 1).trimmed();
  QByteArray m;
  m += "From: " + mailbox(mail.FromName, mail.FromAddress) + kCrLf;
  QList<QByteArray> to;
  for (qsizetype i = 0; i < mail.To.size(); ++i) to.append(mailbox(i < mail.ToNames.size() ? mail.ToNames[i] : QString(), mail.To[i]));
  m += "To: " + to.join(",\r\n ") + kCrLf;
  if (!mail.Cc.isEmpty()) {
    QList<QByteArray> cc;
    for (const QString& a : mail.Cc) cc.append(mailbox({}, a));
    m += "Cc: " + cc.join(",\r\n ") + kCrLf;
  }
  m += "Subject: " + headerText(mail.Subject) + kCrLf;
  // The C locale keeps day and month names English whatever the user's language, and the time is
  // turned to UTC to match the fixed +0000.
  m += "Date: " + QLocale::c().toString(currentDateTime().toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " +0000" + kCrLf;
  m += "Message-ID: <" + guid.toLatin1() + "@" + (domain.isEmpty() ? QByteArray("localhost") : singleLine(domain).toLatin1()) + ">" + kCrLf;
  for (const auto& [name, value] : mail.ExtraHeaders)
    if (name.startsWith("X-") && !name.contains(':') && !name.contains(' ')) m += name + ": " + headerText(value) + kCrLf;
  m += "MIME-Version: 1.0" + kCrLf;

  const QByteArray textHead = "Content-Type: text/plain; charset=UTF-8" + kCrLf + "Content-Transfer-Encoding: base64" + kCrLf + kCrLf;
  // Base64 text has no underscore, so no line of a part's data can be taken for this boundary.
  const QByteArray boundary = "=_part_" + guid.toLatin1();
  if (!mail.Attachments.empty()) {
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + kCrLf + kCrLf;
    m += "This is a multi-part message in MIME format." + kCrLf;
    m += "--" + boundary + kCrLf;
  }
  // Without attachments this head ends the message's own headers; with them it belongs to the
  // first part, whose delimiter m already holds.
  AddText(m + textHead);
  AddBase64(normalizedBody(mail.BodyText), Base64::Lines);
  if (!mail.Attachments.empty()) {
    for (const MimeMail::Attachment& a : mail.Attachments) {
      QByteArray head = "--" + boundary + kCrLf;
      head += "Content-Type: " + contentTypeOf(a.FileName) + "; " + fileNameParam("name", a.FileName) + kCrLf;
      head += "Content-Transfer-Encoding: base64" + kCrLf;
      head += "Content-Disposition: attachment; " + fileNameParam("filename", a.FileName) + kCrLf + kCrLf;
      AddText(head);
      if (a.Source)
        AddBase64(*a.Source, Base64::Lines);
      else
        AddBase64(a.Bytes, Base64::Lines);
    }
    AddText("--" + boundary + "--" + kCrLf);
  }
  Open();
}
