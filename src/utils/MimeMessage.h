#pragma once

#include "utils/Base64PartsDevice.h"

#include <QByteArray>
#include <QIODevice>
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
    // When set, the bytes are read from here instead, from its start, piece by piece as the
    // message is read: a random-access device, open for reading, unchanged while it is used.
    QIODevice* Source = nullptr;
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

// The same message as a random-access device of known size whose base64 text is made as it is
// read: a large attachment is held neither whole nor as text. The mail's sources must outlive it.
class MimeMessageDevice final : public Base64PartsDevice {
public:
  explicit MimeMessageDevice(const MimeMail& mail);
};

// A mail address as the builder accepts it: name@host.domain without blanks, quotes, "<>,;".
bool IsValidMailAddress(const QString& address);
