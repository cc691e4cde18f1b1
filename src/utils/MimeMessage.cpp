#include "utils/MimeMessage.h"

#include "platform/Clock.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cstring>

namespace {

const QByteArray kCrLf = "\r\n";

// Base64 text goes in lines of 76 characters, each ended by CR LF: 57 bytes a line.
constexpr qint64 kLineBytes = 57;
constexpr qint64 kLineText = 78;
// A source is read this many lines at a time.
constexpr qint64 kLinesAtOnce = 1024;

// The size of the base64 lines of n bytes.
qint64 base64LinesSize(qint64 n) {
  const qint64 rest = n % kLineBytes;
  return n / kLineBytes * kLineText + (rest ? (rest + 2) / 3 * 4 + 2 : 0);
}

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
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  quoted.replace(u'"', QStringLiteral("\\\""));
  return "\"" + quoted.toLatin1() + "\" " + addr;
}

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
  m += "Date: " + QLocale::c().toString(currentDateTime().toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " +0000" + kCrLf;
  m += "Message-ID: <" + guid.toLatin1() + "@" + (domain.isEmpty() ? QByteArray("localhost") : singleLine(domain).toLatin1()) + ">" + kCrLf;
  for (const auto& [name, value] : mail.ExtraHeaders)
    if (name.startsWith("X-") && !name.contains(':') && !name.contains(' ')) m += name + ": " + headerText(value) + kCrLf;
  m += "MIME-Version: 1.0" + kCrLf;

  const QByteArray textHead = "Content-Type: text/plain; charset=UTF-8" + kCrLf + "Content-Transfer-Encoding: base64" + kCrLf + kCrLf;
  const QByteArray boundary = "=_part_" + guid.toLatin1();
  if (!mail.Attachments.empty()) {
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + kCrLf + kCrLf;
    m += "This is a multi-part message in MIME format." + kCrLf;
    m += "--" + boundary + kCrLf;
  }
  addText(m + textHead);
  addBase64(normalizedBody(mail.BodyText));
  if (!mail.Attachments.empty()) {
    for (const MimeMail::Attachment& a : mail.Attachments) {
      QByteArray head = "--" + boundary + kCrLf;
      head += "Content-Type: " + contentTypeOf(a.FileName) + "; " + fileNameParam("name", a.FileName) + kCrLf;
      head += "Content-Transfer-Encoding: base64" + kCrLf;
      head += "Content-Disposition: attachment; " + fileNameParam("filename", a.FileName) + kCrLf + kCrLf;
      addText(head);
      if (a.Source)
        addBase64(*a.Source);
      else
        addBase64(a.Bytes);
    }
    addText("--" + boundary + "--" + kCrLf);
  }
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

MimeMessageDevice::~MimeMessageDevice() = default;

void MimeMessageDevice::addText(const QByteArray& text) {
  Part& p = fParts.emplace_back();
  p.text = text;
  p.size = text.size();
  fSize += p.size;
}

void MimeMessageDevice::addBase64(const QByteArray& bytes) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);  // shared, not copied
  buffer->open(QIODevice::ReadOnly);
  addBase64(*buffer);
  fParts.back().owned = std::move(buffer);
}

void MimeMessageDevice::addBase64(QIODevice& source) {
  Part& p = fParts.emplace_back();
  p.source = &source;
  p.sourceSize = source.size();
  p.size = base64LinesSize(p.sourceSize);
  fSize += p.size;
}

qint64 MimeMessageDevice::size() const {
  return fSize;
}

bool MimeMessageDevice::seek(qint64 pos) {
  if (pos < 0 || pos > fSize || !QIODevice::seek(pos)) return false;
  fOffset = pos;
  return true;
}

qint64 MimeMessageDevice::readData(char* data, qint64 maxSize) {
  qint64 done = 0;
  size_t part = 0;
  qint64 start = 0;  // where the part begins in the message
  while (done < maxSize && fOffset < fSize) {
    while (fOffset >= start + fParts[part].size) start += fParts[part++].size;
    const Part& p = fParts[part];
    const qint64 at = fOffset - start;
    qint64 n = 0;
    if (!p.source) {
      n = std::min(maxSize - done, p.size - at);
      std::memcpy(data + done, p.text.constData() + at, size_t(n));
    } else {
      n = readBase64(p, data + done, at, maxSize - done);
      if (n < 0) return done > 0 ? done : -1;
    }
    done += n;
    fOffset += n;
  }
  return done;
}

qint64 MimeMessageDevice::readBase64(const Part& part, char* data, qint64 offset, qint64 maxSize) {
  // The lines from the one the offset falls in, read from the source at once, cut to what is asked.
  const qint64 line = offset / kLineText;
  const qint64 from = line * kLineBytes;
  const qint64 length = std::min(kLinesAtOnce * kLineBytes, part.sourceSize - from);
  QByteArray bytes(length, Qt::Uninitialized);
  qint64 got = 0;
  if (part.source->seek(from))
    while (got < length) {
      const qint64 n = part.source->read(bytes.data() + got, length - got);
      if (n <= 0) break;
      got += n;
    }
  if (got < length) {
    // A short source would make a message shorter than its size announced.
    setErrorString(QStringLiteral("The attachment could not be read: ") + part.source->errorString());
    return -1;
  }
  QByteArray text;
  text.reserve((length + kLineBytes - 1) / kLineBytes * kLineText);
  for (qint64 i = 0; i < length; i += kLineBytes)
    text += QByteArray::fromRawData(bytes.constData() + i, std::min(kLineBytes, length - i)).toBase64() + kCrLf;
  const qint64 skip = offset - line * kLineText;
  const qint64 n = std::min(maxSize, text.size() - skip);
  std::memcpy(data, text.constData() + skip, size_t(n));
  return n;
}

qint64 MimeMessageDevice::writeData(const char*, qint64) {
  return -1;
}
