#include "platform/SafeFileName.h"

#include <algorithm>

QString SafeFileName(const QString& AName) {
  // Both separators count: archives made on Windows use '\\', and either climbs out on some system.
  const qsizetype sep =
      std::max(AName.lastIndexOf(QLatin1Char('/')), AName.lastIndexOf(QLatin1Char('\\')));
  QString base = AName.mid(sep + 1);
  // "C:evil.gbr" is relative to the current folder of drive C on Windows; "z:B:x" hides a second one.
  while (base.size() >= 2 && base.at(1) == QLatin1Char(':') && base.at(0).isLetter() &&
      base.at(0).unicode() < 128)
    base.remove(0, 2);
  QString result;
  result.reserve(base.size());
  for (const QChar c : base)
    if (c.unicode() >= 32 && c.unicode() != 127) result += c;
  bool onlyDots = true;
  for (const QChar c : result) onlyDots = onlyDots && c == QLatin1Char('.');
  return onlyDots ? QString() : result;
}
