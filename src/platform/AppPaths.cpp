/*
 * Works out where the program keeps its files and what it knows of its own version. The folder
 * functions start from a base that is either the platform's or, while a test root is set, a
 * subfolder of that root; the root is looked up on each call, so a change takes effect at once.
 * Functions for temporary files go through GetTempFolder, which makes the user's folder and checks
 * its owner, so even asking for such a path can touch the disk or raise EFileError.
 */
#include "platform/AppPaths.h"

#include "platform/Exception.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

// The one piece of shared state, created on first use. It hands out a reference so that
// setAppPathsRootForTesting can assign to it.
QString& testRoot() {
  static QString root;
  return root;
}

// Lets callers append a file name directly and never doubles the slash.
QString withSlash(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString quoted(const QString& s) {
  return QLatin1Char('"') + s + QLatin1Char('"');
}

// Can be empty when the platform knows no such location; ConfigIniPath then falls back to the
// program's folder.
QString dataFolder() {
  if (!testRoot().isEmpty()) return testRoot() + QStringLiteral("/data");
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString programFolder() {
  if (!testRoot().isEmpty()) return testRoot() + QStringLiteral("/bin");
  return QCoreApplication::applicationDirPath();
}

QString systemTempFolder() {
  if (!testRoot().isEmpty()) return testRoot() + QStringLiteral("/tmp");
  return QDir::tempPath();
}

// Follows links, so a link to a folder counts as one; privateFolder must not, and uses lstat
// instead.
bool isFolder(const QString& path) {
  return QFileInfo(path).isDir();
}

// The system's temporary folder is shared by every user, not the user's own: fixed names such as "Filters.ini" must not be open to other users' files or links.
QString privateFolder(const QString& path) {
  // Pass path without a trailing '/': with one, lstat would follow a link instead of reporting the
  // link itself.
  const QByteArray native = QFile::encodeName(path);
  // Making the folder first and looking at it afterwards leaves no gap between a test and the
  // creation. EEXIST is the normal case from the second call on, so the checks below decide
  // whether the existing folder will do.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
    throw EFileError(QStringLiteral("Cannot create the temporary folder %1: %2")
                         .arg(quoted(path), qt_error_string(errno)));
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0)
    throw EFileError(QStringLiteral("Cannot use the temporary folder %1: %2")
                         .arg(quoted(path), qt_error_string(errno)));
  // A link fails the S_ISDIR test even when it points to a folder, because lstat describes the
  // link.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    throw EFileError(
        QStringLiteral("Cannot use the temporary folder %1: it is not a folder of this user")
            .arg(quoted(path)));
  // Narrows an existing folder that is too open: mode 0755 & 077 gives 055, so it is set to 0700.
  // This comes after the owner check, as the mode says nothing about whose folder it is.
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
    throw EFileError(QStringLiteral("Cannot protect the temporary folder %1: %2")
                         .arg(quoted(path), qt_error_string(errno)));
  return withSlash(path);
}

// Makes missing parents too, and an existing folder is no error. The error_code overload keeps
// std::filesystem from throwing its own exception type, so callers see only EFileError.
void makeFolder(const QString& path, const QString& what) {
  std::error_code ec;
  std::filesystem::create_directories(QFile::encodeName(path).toStdString(), ec);
  if (ec)
    throw EFileError(QStringLiteral("Cannot create the %1 %2: %3")
                         .arg(what, quoted(path), QString::fromLocal8Bit(ec.message())));
}

// Files only: links are removed, never followed; subfolders stay.
template <typename Pred>
void deleteFiles(const QString& folder, Pred matches) {
  const QDir dir(folder);
  // The names are collected before the first removal, so deleting does not disturb the listing.
  // QDir::System brings in entries such as broken links, which QDir::Files alone leaves out.
  const QStringList names =
      dir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& name : names)
    if (matches(name)) QFile::remove(dir.filePath(name));
}

// The "+ 0" keeps this valid when the macro is defined but empty: 42 gives 42 + 0, nothing gives +
// 0.
constexpr int32_t kBuildNumber = QEL_BUILD_NUMBER + 0;  // no number stamped: 0

}  // namespace

QString ConfigIniPath() {
  const QString fileName = QString::fromLatin1(kProgramName) + QStringLiteral(".ini");
  const QString data = dataFolder();
  if (!data.isEmpty()) {
    const QString maker = data + QLatin1Char('/') + QString::fromLatin1(kMakerName);
    // mkpath also succeeds when the folder is already there.
    if (QDir().mkpath(maker) && isFolder(maker)) return maker + QLatin1Char('/') + fileName;
    if (isFolder(data)) return data + QLatin1Char('/') + fileName;
  }
  return programFolder() + QLatin1Char('/') + fileName;
}

QString FiltersIniPath() {
  return GetTempFolder() + QStringLiteral("Filters.ini");
}

// With user id 1000 and a system folder of /tmp this gives "/tmp/tarnis-1000/". The user id in the
// name keeps two users of one machine from meeting in the same folder.
QString GetTempFolder() {
  const QString system = systemTempFolder();
  if (!isFolder(system)) makeFolder(system, QStringLiteral("temporary folder"));
  return privateFolder(system + QLatin1Char('/') + QString::fromLatin1(kProgramName) +
                       QLatin1Char('-') + QString::number(::getuid()));
}

QString GetAppTempFolder() {
  const QString folder = GetTempFolder() + QString::fromLatin1(kProgramName);
  if (!isFolder(folder)) makeFolder(folder, QStringLiteral("program's temporary folder"));
  return withSlash(folder);
}

void ClearAppTempFolder() {
  deleteFiles(GetAppTempFolder(), [](const QString&) { return true; });
}

void DeleteTempFiles(const QString& prefix) {
  if (prefix.isEmpty()) return;
  deleteFiles(GetTempFolder(),
              [&](const QString& name) { return name.startsWith(prefix, Qt::CaseInsensitive); });
}

// Only the part after the last dot counts: "123" matches "job.123" but not "job.123.bak" or a file
// named just "123". An extension that itself holds a dot, such as "tar.gz", therefore matches
// nothing.
void DeleteAppTempFilesByExt(const QString& ext) {
  const QString wanted = ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
  if (wanted.isEmpty()) return;
  deleteFiles(GetAppTempFolder(), [&](const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot + 1).compare(wanted, Qt::CaseInsensitive) == 0;
  });
}

void DeleteAppTempFilesByNumber(const QString& number) {
  DeleteAppTempFilesByExt(number);
}

// Only builds the path; unlike the temporary folders, this one is not created here.
QString GetMakerJobFolder() {
  const QString root = testRoot().isEmpty() ? QDir::rootPath() : testRoot() + u'/';
  return root + QStringLiteral("Ruvaroror/job/");
}

QString GetDocumentsFolder() {
  if (!testRoot().isEmpty()) return testRoot() + QStringLiteral("/Documents");
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() ? QDir::homePath() : documents;
}

QString GetSystemFolder() {
  if (!testRoot().isEmpty()) return testRoot() + QStringLiteral("/system");
  return QLibraryInfo::path(QLibraryInfo::LibrariesPath);
}

// Keys compare with regard to case, so "fileversion" yields an empty string.
QString GetVersionInfoValue(const QString& key) {
  // clang-format off
  static const struct { const char* key; const char* value; } kValues[] = {
      {"FileDescription", kApplicationTitle},
      {"FileVersion",     QEL_VERSION},
      {"ProductName",     kProductName},
      {"InternalName",    kProgramName},
      {"CompanyName",     kMakerName},
  };
  // clang-format on
  for (const auto& entry : kValues)
    if (key == QLatin1String(entry.key)) return QString::fromLatin1(entry.value);
  return {};
}

int32_t GetBuildNumber() {
  return kBuildNumber;
}

QString GetBuildNumberText() {
  return QString::number(GetBuildNumber());
}

void setAppPathsRootForTesting(const QString& root) {
  testRoot() = root;
}
