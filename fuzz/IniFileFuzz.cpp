// Feeds arbitrary text to the INI reader, then checks that what it writes reads back the same.
#include "platform/IniFile.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TIniFile ini = TIniFile::FromText(text);
  const QString written = ini.ToText();
  const TIniFile again = TIniFile::FromText(written);
  if (again.ToText() != written) std::abort();  // writing must be stable

  const QStringList sections = ini.ReadSections();
  if (again.ReadSections() != sections) std::abort();
  for (const QString& section : sections) {
    const QStringList keys = ini.ReadSection(section);
    if (again.ReadSectionValues(section) != ini.ReadSectionValues(section)) std::abort();
    for (const QString& key : keys) {
      const QString value = ini.ReadString(section, key, QString());
      (void)ini.ReadInteger(section, key, 0);
      (void)ini.ReadFloat(section, key, 0);
      // Every name read can be written back: an exception here ends the run as a crash.
      ini.WriteString(section, key, value + QStringLiteral("=x"));
      if (ini.ReadString(section, key, QString()) != value + QStringLiteral("=x")) std::abort();
    }
    if (!keys.isEmpty()) ini.DeleteKey(section, keys.first());
  }
  if (!sections.isEmpty()) ini.EraseSection(sections.first());
  const TIniFile reread = TIniFile::FromText(ini.ToText());
  if (reread.ToText() != ini.ToText()) std::abort();
  return 0;
}
