#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

class QIODevice;

// The text of one CAM file as it is written: every line goes straight into the file's bytes, in
// its code page (UTF-8 or Windows-1252) and ended by CR LF. A layer of millions of lines is then
// held once, as bytes, rather than as a list of UTF-16 lines and their joined copy besides.
// The newest line stays text until the next one starts, because a macro's closing "%" and the
// cutter compensation of a cut are decided by the line written before them.
class EncodedLines {
public:
  // With a device the bytes go to it in pieces as lines are added, and Take writes the rest and
  // returns nothing: a layer that is saved or packaged is never held whole. A device that refuses
  // bytes raises EQelExportException.
  explicit EncodedLines(bool utf8, QIODevice* device = nullptr) : fUtf8(utf8), fDevice(device) {}

  void Append(QString line);
  // Adds text to the end of the newest line; there must be one.
  void AppendToLast(QStringView text);
  bool IsEmpty() const { return !fHasLast && fBytes.isEmpty(); }
  // The newest line, or an empty one when nothing is written yet.
  const QString& Last() const { return fLast; }
  // Every line written, encoded; the lines are gone afterwards.
  QByteArray Take();

private:
  void flush();
  void spill();

  QByteArray fBytes;
  QString fLast;
  bool fHasLast = false;
  bool fUtf8 = false;
  QIODevice* fDevice = nullptr;  // where the bytes go, when given; not owned
};
