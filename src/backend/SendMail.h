#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class TdmAccessZIV;
struct MimeMail;

// A mail the program composes; Send hands it, as a MIME message of our own builder, to the
// server's mail resource, which stores it for the business's mail system.
class TSendMail {
public:
  TSendMail();
  ~TSendMail();

  QString Subject;
  QString SenderName;
  QString BodyText;
  QString ProdName;
  QString ProdNo;
  QString ProdArticle;
  bool CopyToSender = false;  // the sender gets a copy (Cc)

  // Empties every field and frees the attached streams.
  void Clear();
  // 0 recipient addresses, 1 recipient names, 2 sender address: ";" and "," become line
  // breaks and the text is trimmed. Other indexes are ignored.
  void SetAddressField(int index, const QString& text);
  QString AddressField(int index) const;
  // The mail takes the stream over and reads it when sending.
  void AddAttachment(std::unique_ptr<QIODevice> stream, const QString& name);
  int AttachmentCount() const { return int(fAttachments.size()); }

  // Validates the addresses, builds the message and, after the user's Yes unless Silent, sends it
  // through the session's connection. False when an address is invalid (told to the user unless
  // Silent) or the user says No; a server error raises EBackendError.
  bool Send(bool Silent);
  bool Send(TdmAccessZIV& access, bool Silent);
  // The message as it would be sent now.
  QByteArray BuildMessage() const;

private:
  MimeMail mimeMail() const;

  struct Attachment {
    std::unique_ptr<QIODevice> stream;
    QString name;
  };
  QString fRecipients;      // one address per line
  QString fRecipientNames;  // one name per line, by the index of the address
  QString fSender;
  std::vector<Attachment> fAttachments;
};
