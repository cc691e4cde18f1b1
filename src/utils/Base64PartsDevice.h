#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <vector>

// A read-only, random-access device of known size made of parts in order: text as it stands, and
// the base64 text of a source device, in one run or in lines of 76 characters ended by CR LF. The
// base64 text is made from the source piece by piece as the device is read, so a source of
// hundreds of megabytes is held neither as bytes nor as text; an HTTP client can send the device
// with its length and start it again. Sources must stay open and unchanged while it is read.
class Base64PartsDevice : public QIODevice {
public:
  ~Base64PartsDevice() override;

  bool isSequential() const override { return false; }
  qint64 size() const override;
  bool seek(qint64 pos) override;

protected:
  Base64PartsDevice();
  enum class Base64 { Run, Lines };
  void AddText(const QByteArray& text);
  // The source from its start to its end; it must be random access.
  void AddBase64(QIODevice& source, Base64 form);
  void AddBase64(const QByteArray& bytes, Base64 form);
  // After the last part: the device opens for reading.
  void Open();

  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 maxSize) override;

private:
  struct Part {
    QByteArray text;
    QIODevice* source = nullptr;
    std::unique_ptr<QBuffer> owned;  // the source when bytes were given
    Base64 form = Base64::Run;
    qint64 sourceSize = 0;
    qint64 size = 0;
  };
  qint64 readBase64(const Part& part, char* data, qint64 offset, qint64 maxSize);

  std::vector<Part> fParts;
  qint64 fSize = 0;
  qint64 fOffset = 0;  // where the next read starts, kept here as the device is unbuffered
};
