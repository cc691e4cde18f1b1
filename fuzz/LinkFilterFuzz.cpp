// Feeds arbitrary text as a shared filter file: every section becomes a user filter, and the
// text's own lines are then the file names the list chooses a filter for. The shared file comes
// from other users; nothing in it may break linking.
#include "fileset/LinkFilters.h"
#include "platform/IniFile.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const TIniFile ini =
      TIniFile::FromText(QString(text).replace(QStringLiteral("#NL#"), QStringLiteral("\r\n")));
  TLinkFilters list;
  for (const QString& section : ini.ReadSections())
    list.AddFilter(section, ini.ReadSectionValues(section).join(QStringLiteral("\r\n")).toUpper(),
                   false);
  list.AddFilter(QStringLiteral("whole"), text, true);
  list.AutoSelectFilter(text);
  if (list.CurrentIndex() < -1 || list.CurrentIndex() >= list.Count()) std::abort();
  if (list.Count() > 0 && list.CurrentIndex() < 0) {
    // With fewer than two counted names some filter is always chosen.
    int counted = 0;
    for (const QString& n : text.split(QLatin1Char('\n')))
      if (!n.isEmpty() && !IsLinkFilterIgnoredName(n)) ++counted;
    if (counted < 2) std::abort();
  }
  for (qsizetype i = 0; i < list.Count(); ++i) {
    if (list[i]->Hits() < 0) std::abort();
    (void)list[i]->LayerOf(text.left(512));
  }
  return 0;
}
