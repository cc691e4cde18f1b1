#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

// A mail as our small MIME builder writes it: plain UTF-8 text, and, with attachments, a
// multipart/mixed message whose parts are base64.
struct MimeMail {
  struct Attachment {
    QString FileName;
    QByteArray Bytes;
  };
  QString FromName;
  QString FromAddress;
  QStringList To;       // addresses
  QStringList ToNames;  // display names by the index of To; may be shorter
  QStringList Cc;
  QString Subject;
  QString BodyText;
  QList<QPair<QByteArray, QString>> ExtraHeaders;  // "X-..." names only
  std::vector<Attachment> Attachments;
};

// The whole message (RFC 5322 with MIME), lines ended by CR LF. Date and Message-ID come from the
// platform's clock and GUID source. Line breaks inside header values become blanks, so no value
// can add a header of its own.
QByteArray BuildMimeMessage(const MimeMail& mail);

// A mail address as the builder accepts it: name@host.domain without blanks, quotes, "<>,;".
bool IsValidMailAddress(const QString& address);
