/*
 * Derives parts of a board's marking text and joins them. Ipc609SlashSheet picks a sheet out of
 * free material text and Ipc609Finish maps an option ID to a finish code; both fall back to a
 * default, and their results are of the form that ComposeIpc609 takes, checks and puts in
 * brackets. No state is shared.
 */
#include "Ipc609.h"

QString ComposeIpc609(const TIpc609Choice& c, QString& error) {
  error.clear();
  const QString sep(c.separator);
  QString out;
  if (c.includeBase) {
    for (QChar ch : c.slashSheet)
      if (!ch.isDigit() && ch != u'/') {
        error = c.slashSheet + QStringLiteral(" is not a valid slash sheet identifier");
        return {};
      }
    out += c.slashSheet + sep;
    if (c.halogenFree) out += QStringLiteral("HF") + sep;
  }
  out += c.finish;
  for (const QString* part : {&c.reflow, &c.wave, &c.coating})
    if (!part->isEmpty()) out += sep + *part;
  return u'[' + out + u']';
}

QString Ipc609SlashSheet(const QString& matl) {
  QString prefix;
  int at = matl.indexOf(QStringLiteral("4101"), 0, Qt::CaseInsensitive);
  if (at < 0) {
    for (const char* standard : {"4202", "4103"}) {
      at = matl.indexOf(QLatin1String(standard));
      if (at >= 0) {
        prefix = QLatin1String(standard);
        break;
      }
    }
  }
  if (at < 0) return QStringLiteral("/21");
  const QString rest = matl.mid(at + 4);
  const int slash = rest.indexOf(u'/');
  // Nothing after the "/" names no sheet: the default stays.
  if (slash < 0 || slash + 1 >= rest.size()) return QStringLiteral("/21");
  // The slash and the character after it come first, then up to two further digits: "IPC-4101/126"
  // starts as "/1" and gains 2 and 6. The prefix stays empty for 4101; the other two standards
  // keep theirs.
  QString sheet = rest.mid(slash, 2);
  for (int k = slash + 2; k <= slash + 3 && k < rest.size(); ++k)
    if (rest[k].isDigit()) sheet += rest[k];
  return prefix + sheet;
}

QString Ipc609Finish(int surfaceid) {
  switch (surfaceid) {
    case 1: case 2: case 6: return QStringLiteral("b1");
    case 3: case 7: case 9: return QStringLiteral("b4");
    case 4: return QStringLiteral("b2");
    case 5: return QStringLiteral("b3");
    case 8: return QStringLiteral("b6");
    default: return QStringLiteral("b0");
  }
}
