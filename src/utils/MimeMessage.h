#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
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
class MimeMessageDevice final : public QIODevice {
public:
  explicit MimeMessageDevice(const MimeMail& mail);
  ~MimeMessageDevice() override;

  bool isSequential() const override { return false; }
  qint64 size() const override;
  bool seek(qint64 pos) override;

protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 maxSize) override;

private:
  // Text as it stands, or a source's bytes as base64 lines.
  struct Part {
    QByteArray text;
    QIODevice* source = nullptr;
    std::unique_ptr<QBuffer> owned;  // the source when the bytes were given
    qint64 sourceSize = 0;
    qint64 size = 0;
  };
  void addText(const QByteArray& text);
  void addBase64(const QByteArray& bytes);
  void addBase64(QIODevice& source);
  qint64 readBase64(const Part& part, char* data, qint64 offset, qint64 maxSize);

  std::vector<Part> fParts;
  qint64 fSize = 0;
  qint64 fOffset = 0;  // where the next read starts, kept here as the device is unbuffered
};

// A mail address as the builder accepts it: name@host.domain without blanks, quotes, "<>,;".
bool IsValidMailAddress(const QString& address);
