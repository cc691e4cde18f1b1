/*
 * Converts between CircuitData packages and products in either direction, chosen by the number of
 * arguments and the --product option. Reading goes from the file through TCircuitData to the
 * product's text; writing goes from a specification text, and a board if one is named, through
 * TCircuitData to JSON.
 */
#include "Commands.h"
#include "board/QelData.h"
#include "board/QelStream.h"
#include "exchange/CircuitData.h"
#include "platform/Json.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>

namespace circuit_data_command {

// The board of a product file, zip archive or native stream.
std::unique_ptr<TQelBoard> readBoard(QByteArray bytes) {
  // The buffer works on bytes itself, so the signature is restored in place, and the test for "PK"
  // below must come after it.
  if (bytes.startsWith("QEL")) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    RestoreZipSignature(buffer);
  }
  if (bytes.startsWith("PK")) {
    const ZipArchive zip(bytes);
    // The first entry is taken as the board; an archive without entries passes empty data to the
    // parser.
    bytes = zip.Count() > 0 ? zip.Read(0) : QByteArray();
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  return TQelParser::ParseQel(buffer);
}

// "cd IN.cdjson" prints the product a package makes as Name=Value lines, and the package's
// messages on stderr. "cd --product SPECFILE [BOARD] OUT.cdjson" writes the package of a product
// specification text, with the blind and buried drill layers of the board's step when given.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  if (args.size() == 1) {
    QFile file(args.at(0));
    if (!file.open(QIODevice::ReadOnly)) {
      err << "Cannot open " << args.at(0) << '\n';
      return 1;
    }
    TCircuitData cd;
    try {
      // Just JSON errors are caught here; another Exception reaches runQeltool, which also reports
      // it and returns 1.
      cd = TCircuitData::Create(file);
    } catch (const EJsonError& e) {
      err << "could not read " << args.at(0) << ": " << e.Message() << '\n';
      return 1;
    }
    const std::unique_ptr<TtrnProduct> prod = cd.GetProduct();
    for (const QString& line : cd.Msgs) err << line << '\n';
    out << prod->NVPs();
    if (!prod->NVPs().endsWith(QLatin1Char('\n'))) out << '\n';
    return 0;
  }
  if ((args.size() == 3 || args.size() == 4) && args.at(0) == QLatin1String("--product")) {
    QFile spec(args.at(1));
    if (!spec.open(QIODevice::ReadOnly)) {
      err << "Cannot open " << args.at(1) << '\n';
      return 1;
    }
    const TtrnProduct prod(QString::fromUtf8(spec.readAll()));
    // Declared outside the branch because the package is built from the board's step, which must
    // still exist then.
    std::unique_ptr<TQelBoard> doc;
    if (args.size() == 4) {
      QFile boardFile(args.at(2));
      if (!boardFile.open(QIODevice::ReadOnly)) {
        err << "Cannot open " << args.at(2) << '\n';
        return 1;
      }
      doc = readBoard(boardFile.readAll());
      if (!doc || !doc->Step()) {
        err << args.at(2) << " holds no board step\n";
        return 1;
      }
    }
    TCircuitData cd = TCircuitData::Create(prod, doc ? doc->Step() : nullptr);
    // Opened after the package is built, so an error up to that point leaves an existing output
    // file as it was.
    QFile file(args.last());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      err << "Cannot write " << args.last() << '\n';
      return 1;
    }
    file.write(cd.WriteJSON().toUtf8());
    out << cd.Prods.front().Layers.size() << " layers, " << cd.Prods.front().Processes.size()
        << " processes, " << cd.Custom.Matls.size() << " materials\n";
    return 0;
  }
  // Also reached without arguments, which is how printCommandHelp obtains this text.
  err << "Usage: qeltool cd IN.cdjson\n"
         "       qeltool cd --product SPECFILE [BOARD.qel] OUT.cdjson\n";
  return kExitUsage;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"cd", "the product of a CircuitData package, or the package of a product", &run});

}  // namespace circuit_data_command
