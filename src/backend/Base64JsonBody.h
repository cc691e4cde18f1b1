#pragma once

#include <QByteArray>
#include <QIODevice>

class QJsonObject;

// A JSON object as a request body whose last member is a string holding the base64 text of a
// device's whole content. The text is made from the device piece by piece as the body is read,
// so a package of hundreds of megabytes is held neither as bytes nor as text while it is sent.
// The body is a random-access device of known size: the HTTP client sends it with its length and
// can start it again. The source must stay open and unchanged while the body is read.
class Base64JsonBody final : public QIODevice {
public:
  Base64JsonBody(const QJsonObject& fields, const QString& name, QIODevice& source);

  bool isSequential() const override { return false; }
  qint64 size() const override;
  bool seek(qint64 pos) override;

protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 maxSize) override;

private:
  qint64 textSize() const { return (fSourceSize + 2) / 3 * 4; }
  qint64 readText(char* data, qint64 offset, qint64 maxSize);

  QByteArray fHead;  // the other members and the member's name, up to its opening quote
  QByteArray fTail;  // the closing quote and brace
  QIODevice& fSource;
  qint64 fSourceSize;
  qint64 fOffset = 0;  // where the next read starts, kept here as the device is unbuffered
};
