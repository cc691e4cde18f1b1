#pragma once

// The outside bar code decoders run over many pictures. Each spends far longer starting (loading
// its image library) than reading one small picture, so one run reads a share of the pictures,
// the shares side by side, and what it read is told apart per picture.

#include "writers/Datamatrix.h"
#include "writers/QelBarCode.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <vector>

namespace decoders {

// Runs one program over many argument lists at once; returns each standard output.
inline std::vector<QByteArray> runEach(const QString& program, const std::vector<QStringList>& jobs) {
  std::vector<std::unique_ptr<QProcess>> running;
  for (const QStringList& arguments : jobs) {
    running.push_back(std::make_unique<QProcess>());
    running.back()->start(program, arguments);
  }
  std::vector<QByteArray> out;
  for (const auto& process : running) {
    process->waitForFinished(-1);
    out.push_back(process->readAllStandardOutput());
  }
  return out;
}

// The files split in order into at most four shares.
inline std::vector<QStringList> shares(const QStringList& files) {
  const qsizetype runs = std::min<qsizetype>(4, files.size());
  std::vector<QStringList> out(static_cast<size_t>(runs));
  for (qsizetype k = 0; k < files.size(); ++k) out[static_cast<size_t>(k * runs / files.size())] << files[k];
  return out;
}

// What zbarimg decoded in each file, one line per symbol (as its --raw output has them). Its XML
// output names the file of every symbol.
inline QHash<QString, QByteArray> zbarimgRead(const QString& zbarimg, const QStringList& options,
                                              const QStringList& files) {
  std::vector<QStringList> jobs;
  for (const QStringList& share : shares(files)) jobs.push_back(QStringList{QStringLiteral("--xml")} + options + share);
  QHash<QString, QByteArray> read;
  for (const QByteArray& xml : runEach(zbarimg, jobs)) {
    QXmlStreamReader reader(xml);
    QString source;
    while (!reader.atEnd()) {
      if (reader.readNext() != QXmlStreamReader::StartElement) continue;
      if (reader.name() == QLatin1String("source")) {
        source = reader.attributes().value(QStringLiteral("href")).toString();
      } else if (reader.name() == QLatin1String("data")) {
        const bool base64 = reader.attributes().value(QStringLiteral("format")) == QLatin1String("base64");
        const QByteArray text = reader.readElementText().toLatin1();
        read[source] += (base64 ? QByteArray::fromBase64(text) : text) + '\n';
      }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  }
  return read;
}

// What dmtxread decoded in each file, in the order of the files. It prints the messages of its
// files one after another; a mark symbol read after each file ends that file's message. No
// message of the tests holds the mark's control character.
inline std::vector<QByteArray> dmtxreadRead(const QString& dmtxread, const QStringList& options,
                                            const QStringList& files, const QString& scratchDir) {
  constexpr char kMark = '\x01';
  TDatamatrix mark;
  encodeBoardDatamatrix(mark, QString(QChar(kMark)));
  constexpr int kScale = 5, kQuiet = 2;
  const int w = (mark.XSize() + 2 * kQuiet) * kScale, h = (mark.YSize() + 2 * kQuiet) * kScale;
  QByteArray pgm = QStringLiteral("P5\n%1 %2\n255\n").arg(w).arg(h).toLatin1();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int c = x / kScale - kQuiet, r = y / kScale - kQuiet;
      const bool dark = c >= 0 && r >= 0 && c < mark.XSize() && r < mark.YSize() && mark.Bitmap()[c][r];
      pgm += dark ? '\0' : '\xff';
    }
  const QString markPath = scratchDir + QStringLiteral("/dmtx-mark.pgm");
  QFile markFile(markPath);
  if (!markFile.open(QIODevice::WriteOnly) || markFile.write(pgm) != pgm.size()) {
    ADD_FAILURE() << "cannot write " << markPath.toStdString();
    return {};
  }
  markFile.close();

  std::vector<QStringList> jobs;
  for (const QStringList& share : shares(files)) {
    QStringList arguments = options;
    for (const QString& file : share) arguments << file << markPath;
    jobs.push_back(arguments);
  }
  std::vector<QByteArray> read;
  for (const QByteArray& out : runEach(dmtxread, jobs)) {
    QList<QByteArray> messages = out.split(kMark);
    EXPECT_TRUE(messages.takeLast().isEmpty()) << "dmtxread missed the last mark: " << out.right(80).toStdString();
    read.insert(read.end(), messages.begin(), messages.end());
  }
  EXPECT_EQ(read.size(), static_cast<size_t>(files.size())) << "dmtxread missed a mark";
  read.resize(static_cast<size_t>(files.size()));
  return read;
}

}  // namespace decoders
