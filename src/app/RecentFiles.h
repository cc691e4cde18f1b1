#pragma once

#include <QString>
#include <QStringList>

// The recently opened files, newest first, at most kMaxRecentFiles, kept in the configuration
// file's section [RecentFiles] as File1 ... File10.
class RecentFiles {
public:
  static constexpr int kMaxRecentFiles = 10;

  explicit RecentFiles(const QString& iniPath) : fIniPath(iniPath) {}
  QStringList List() const;
  // Moves the file to the top (a file already listed is not listed twice).
  void Add(const QString& path);
  void Remove(const QString& path);

private:
  void save(const QStringList& files) const;
  QString fIniPath;
};
