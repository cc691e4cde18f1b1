/*
 * Keeps the recent-file list in the INI file: each change reads the list, edits it in memory and
 * rewrites all the slots, with no copy held between calls.
 */
#include "app/RecentFiles.h"

#include "platform/IniFile.h"

#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("RecentFiles");

QString keyOf(int i) {
  return QStringLiteral("File%1").arg(i + 1);
}

bool samePath(const QString& a, const QString& b) {
  return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

}  // namespace

QStringList RecentFiles::List() const {
  TIniFile ini(fIniPath);
  QStringList files;
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    const QString path = ini.ReadString(kSection, keyOf(i), QString());
    if (!path.isEmpty()) files << path;
  }
  return files;
}

void RecentFiles::Add(const QString& path) {
  QStringList files = List();
  files.removeIf([&](const QString& f) { return samePath(f, path); });
  files.prepend(QFileInfo(path).absoluteFilePath());
  // Adding to a full list of 10 makes 11, so the oldest drops.
  save(files.mid(0, kMaxRecentFiles));
}

void RecentFiles::Remove(const QString& path) {
  QStringList files = List();
  files.removeIf([&](const QString& f) { return samePath(f, path); });
  save(files);
}

void RecentFiles::save(const QStringList& files) const {
  TIniFile ini(fIniPath);
  // Slots past the end are deleted: with 3 files, File4 to File10 go, so a shorter list leaves no
  // old entry behind.
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    if (i < files.size())
      ini.WriteString(kSection, keyOf(i), files[i]);
    else
      ini.DeleteKey(kSection, keyOf(i));
  }
}
