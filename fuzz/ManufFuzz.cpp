// Feeds arbitrary text to the checks of manufacturing packages that read outside data: the lines
// of "fresedim.txt", the reader's undefined D-code message, and member names from the server and
// customers' files. Every log line keeps its prefix and every member name stays a plain name.
#include "manuf/Manuf.h"
#include "platform/ZipArchive.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TManuf m;
  m.fIsCAM = true;
  m.fDims = text.split(QLatin1Char('\n'));
  m.CheckFresedim();
  m.ReportUndefinedDCodes(QStringLiteral("Undefined D-code encountered ") + text);
  for (const QString& line : m.fMsgs)
    if (!line.startsWith(QStringLiteral("Error: ")) && !line.startsWith(QStringLiteral("Warning: "))) std::abort();
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const QString& name : text.split(QLatin1Char('\n')).mid(0, 8)) {
    try {
      TManuf::AddTextMember(QStringLiteral("x"), name, zip);
    } catch (const EZipError&) {
      // two names that clean to the same member
    }
  }
  // No folder, no drive, no parent: a member lands in the folder it is extracted to.
  for (const QString& n : zip.Names()) {
    const bool drive = n.size() >= 2 && n[1] == QLatin1Char(':') && n[0].unicode() < 128 && n[0].isLetter();
    if (n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\')) || n == QStringLiteral("..") ||
        n == QStringLiteral(".") || drive)
      std::abort();
  }
  return 0;
}
