/*
 * Writes Gerber job files from one of two sources, chosen by the number of arguments. Two
 * arguments read an existing job and write it again; four, led by --product, build a job from a
 * specification text and a board. Both ways share the file helpers, which report their own
 * failures on the error stream, so run only has to return 1.
 */
#include "Commands.h"
#include "board/QelData.h"
#include "board/QelStream.h"
#include "exchange/GbrJob.h"
#include "platform/Exception.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>
#include <QTextStream>

namespace gbr_job_command {

bool readFile(const QString& path, QByteArray& bytes, QTextStream& err) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    err << "Cannot open " << path << '\n';
    return false;
  }
  bytes = file.readAll();
  return true;
}

bool writeJob(const TGbrJob& job, const QString& path, QTextStream& err) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    err << "Cannot write " << path << '\n';
    return false;
  }
  file.write(job.ToStream()->data());
  return true;
}

// The board of a product file, zip archive or native stream.
std::unique_ptr<TQelBoard> readBoard(QByteArray bytes) {
  // The buffer works directly on bytes, so the restored signature is what the "PK" test below
  // sees. That test must therefore come second. The parameter is a copy, which leaves the caller's
  // data as it was.
  if (bytes.startsWith("QEL")) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    RestoreZipSignature(buffer);
  }
  // Only the first entry of an archive is used; an archive without entries leaves empty data for
  // the parser.
  if (bytes.startsWith("PK")) {
    const ZipArchive zip(bytes);
    bytes = zip.Count() > 0 ? zip.Read(0) : QByteArray();
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  return TQelParser::ParseQel(buffer);
}

// "gbrjob IN OUT" reads a job and writes it back in our form; unknown keys are listed on stderr.
// "gbrjob --product SPECFILE BOARD OUT" writes the job of a product specification text and the
// step of a board.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  if (args.size() == 2) {
    QByteArray bytes;
    if (!readFile(args.at(0), bytes, err)) return 1;
    // A byte order mark decides the encoding; without one the text is taken as UTF-8.
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    QStringList unknown;
    const TGbrJob job = TGbrJob::Read(QString(decoder(bytes)), unknown);
    // Unknown keys are reported but do not stop the job from being written or change the exit
    // code.
    for (const QString& line : unknown) err << line << '\n';
    if (!writeJob(job, args.at(1), err)) return 1;
    out << job.Matls.size() << " stack-up entries, " << job.Rules.size() << " design rules, "
        << job.Files.size() << " files\n";
    return 0;
  }
  if (args.size() == 4 && args.at(0) == QLatin1String("--product")) {
    QByteArray spec;
    QByteArray board;
    if (!readFile(args.at(1), spec, err) || !readFile(args.at(2), board, err)) return 1;
    const TtrnProduct prod(QString::fromUtf8(spec));
    const std::unique_ptr<TQelBoard> doc = readBoard(board);
    // Tested before Create, which is given the step by reference.
    if (!doc || !doc->Step()) {
      err << args.at(2) << " holds no board step\n";
      return 1;
    }
    const TGbrJob job = TGbrJob::Create(prod, *doc->Step(), QString());
    if (!writeJob(job, args.at(3), err)) return 1;
    out << job.Files.size() << " files\n";
    return 0;
  }
  err << "Usage: qeltool gbrjob IN.gbrjob OUT.gbrjob\n"
         "       qeltool gbrjob --product SPECFILE BOARD.qel OUT.gbrjob\n";
  return kExitUsage;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"gbrjob", "read a Gerber job file and write it back, or write the job of a product", &run});

}  // namespace gbr_job_command
