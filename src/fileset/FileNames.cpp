/*
 * Splits a file name by position alone: one index finds the last '/' or '\', another the last dot
 * behind it, and the parts are cut there.
 */
#include "fileset/FileNames.h"

#include <algorithm>

namespace filenames {

namespace {
qsizetype lastSeparator(const QString& AName) {
  return std::max(AName.lastIndexOf(QLatin1Char('/')), AName.lastIndexOf(QLatin1Char('\\')));
}
// A dot inside a folder name does not count: "a.b/c" gives -1.
qsizetype extStart(const QString& AName) {
  const qsizetype dot = AName.lastIndexOf(QLatin1Char('.'));
  return dot > lastSeparator(AName) ? dot : -1;
}
}  // namespace

QString NamePart(const QString& AName) {
  return AName.mid(lastSeparator(AName) + 1);
}

QString PathPart(const QString& AName) {
  return AName.left(lastSeparator(AName) + 1);
}

QString ExtPart(const QString& AName) {
  const qsizetype dot = extStart(AName);
  return dot < 0 ? QString() : AName.mid(dot);
}

QString WithoutExt(const QString& AName) {
  const qsizetype dot = extStart(AName);
  return dot < 0 ? AName : AName.left(dot);
}

}  // namespace filenames
