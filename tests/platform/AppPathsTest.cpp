/*
 * Checks the application's path functions against a throwaway folder tree. The fixture points them
 * at a fresh temporary root before each of its tests and withdraws that root afterwards, so
 * expected paths can be written relative to it. Several tests build on their own earlier steps:
 * files left by one check are the input of the next, so the order of statements matters. The two
 * suites at the end do without the fixture and look at the real folders and the version
 * information.
 */
#include "platform/AppPaths.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class AppPathsTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fRoot.isValid());
    setAppPathsRootForTesting(fRoot.path());
  }
  void TearDown() override { setAppPathsRootForTesting(QString()); }

  QString root(const QString& rel) const { return fRoot.filePath(rel); }
  // The user id keeps users apart on a shared temp folder: id 1000 gives "tmp/tarnis-1000/" under
  // the root. The closing slash is part of what GetTempFolder must return.
  QString userTemp() const { return root("tmp/tarnis-" + QString::number(::getuid())) + '/'; }

  // Returns void because ASSERT_TRUE needs that; a failure here leaves only this helper, and the
  // calling test runs on.
  static void touch(const QString& file) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
  }
  // The System filter also lists links whose target is gone, so leftovers cannot hide from the
  // comparisons.
  static QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  QTemporaryDir fRoot;
};

TEST_F(AppPathsTest, ConfigFileLiesInTheMakersFolder) {
  EXPECT_EQ(ConfigIniPath(), root("data/Tarnis/tarnis.ini"));
  EXPECT_TRUE(QFileInfo(root("data/Tarnis")).isDir());
}

TEST_F(AppPathsTest, ConfigFileFallsBackWhenFoldersCannotBeMade) {
  QDir().mkpath(root("data"));
  touch(root("data/Tarnis"));  // a file where the maker's folder belongs
  EXPECT_EQ(ConfigIniPath(), root("data/tarnis.ini"));

  // The blocking file and then the whole folder must go first, since the next step needs the name
  // "data" for a plain file.
  QFile::remove(root("data/Tarnis"));
  QDir(root("data")).removeRecursively();
  touch(root("data"));  // no data folder at all
  EXPECT_EQ(ConfigIniPath(), root("bin/tarnis.ini"));
}

TEST_F(AppPathsTest, TemporaryFoldersAreTheUsersOwn) {
  const QString temp = GetTempFolder();
  EXPECT_EQ(temp, userTemp());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &st), 0);
  // The mask drops the file type bits of st_mode, leaving the permissions: access for the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(GetAppTempFolder(), temp + "tarnis/");
  EXPECT_TRUE(QFileInfo(temp + "tarnis").isDir());
  EXPECT_EQ(FiltersIniPath(), temp + "Filters.ini");
}

TEST_F(AppPathsTest, ExistingTemporaryFolderIsCheckedBeforeUse) {
  QDir().mkpath(root("tmp"));
  // Without the closing slash the path names the entry itself, which the link and plain file cases
  // below have to create and remove.
  const QString place = userTemp().chopped(1);

  QDir().mkdir(place);
  ::chmod(QFile::encodeName(place).constData(), 0777);
  EXPECT_EQ(GetTempFolder(), userTemp());
  struct stat st {};
  ::stat(QFile::encodeName(place).constData(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // opened up by someone: closed again
  QDir().rmdir(place);

  // clang-format off
  const struct { const char* name; void (*make)(const QString& place, const QString& other); } kTraps[] = {
      {"SymlinkToAnotherFolder", [](const QString& p, const QString& o) { QDir().mkpath(o); QFile::link(o, p); }},
      {"PlainFile",              [](const QString& p, const QString&) { touch(p); }},
  };
  // clang-format on
  for (const auto& c : kTraps) {
    SCOPED_TRACE(c.name);
    c.make(place, root("elsewhere"));
    EXPECT_THROW(GetTempFolder(), EFileError);
    EXPECT_THROW(FiltersIniPath(), EFileError);
    // Removes the link rather than the folder it points to, and frees the name for the next case.
    QFile::remove(place);
  }
}

TEST_F(AppPathsTest, DeletesTemporaryFilesByExtensionAndNumber) {
  const QString app = GetAppTempFolder();
  for (const char* name : {"a.123", "b.123", "C.TMP", "c.1234", "123", "~cache.tmp", "x.123.bak"})
    touch(app + name);
  QDir().mkdir(app + "folder.123");
  touch(root("outside.txt"));
  QFile::link(root("outside.txt"), app + "link.123");

  // Only the last extension counts and it must match whole: "a.123", "b.123" and the link go,
  // while "c.1234", "x.123.bak" and the dotless "123" stay, as does the folder.
  DeleteAppTempFilesByExt("123");
  EXPECT_EQ(entries(app),
            (QStringList{"123", "C.TMP", "c.1234", "folder.123", "x.123.bak", "~cache.tmp"}));
  EXPECT_TRUE(QFile::exists(root("outside.txt")));  // the link went, not its target

  DeleteAppTempFilesByNumber("1234");
  DeleteAppTempFilesByExt(".tmp");  // a leading dot is allowed; case does not matter
  DeleteAppTempFilesByExt("");
  EXPECT_EQ(entries(app), (QStringList{"123", "folder.123", "x.123.bak"}));

  ClearAppTempFolder();
  EXPECT_EQ(entries(app), (QStringList{"folder.123"}));
}

TEST_F(AppPathsTest, DeletesTemporaryFilesByPrefix) {
  const QString temp = GetTempFolder();
  GetAppTempFolder();
  for (const char* name : {"QelView_1.gbr", "qelview_2", "other.txt", "xQelView_3"})
    touch(temp + name);
  DeleteTempFiles("");  // must not empty the folder
  // Four files plus the "tarnis" folder that GetAppTempFolder made.
  EXPECT_EQ(entries(temp).size(), 5);
  // The prefix matches in either case but only at the start of the name, so "qelview_2" goes and
  // "xQelView_3" stays.
  DeleteTempFiles("QelView_");
  EXPECT_EQ(entries(temp), (QStringList{"other.txt", "tarnis", "xQelView_3"}));
}

TEST_F(AppPathsTest, OtherFoldersFollowTheRoot) {
  EXPECT_EQ(GetDocumentsFolder(), root("Documents"));
  EXPECT_EQ(GetSystemFolder(), root("system"));
}

TEST(AppPathsDefaults, RealFolders) {
  QTemporaryDir data;
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
  // The path is fetched while the variable points to the temporary folder and compared after the
  // old value is back.
  const QString config = ConfigIniPath();
  qputenv("XDG_DATA_HOME", oldData);
  EXPECT_EQ(config, data.filePath("Tarnis/tarnis.ini"));
  EXPECT_TRUE(QFileInfo(GetDocumentsFolder()).isAbsolute());
  // The error text about missing libraries names this folder: it must be where they are.
  EXPECT_FALSE(QDir(GetSystemFolder()).entryList({"libQt6Core.so*"}).isEmpty())
      << GetSystemFolder().toStdString();
  EXPECT_TRUE(GetTempFolder().startsWith(QDir::tempPath() + '/'));
}

TEST(AppPathsVersion, VersionInformation) {
  // clang-format off
  const struct { const char* key; const char* expected; } kKeys[] = {
      {"FileDescription", "Tarnis Quorvane for Engineers"},
      {"ProductName",     "Tarnis Quorvane"},
      {"InternalName",    "tarnis"},
      {"CompanyName",     "Tarnis"},
      {"LegalCopyright",  ""},
      {"",                ""},
  };
  // clang-format on
  for (const auto& c : kKeys) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetVersionInfoValue(c.key), c.expected);
  }
  // The build number is the last part of the file version, as in a Windows version resource.
  const QStringList version = GetVersionInfoValue("FileVersion").split('.');
  ASSERT_EQ(version.size(), 4) << GetVersionInfoValue("FileVersion").toStdString();
  EXPECT_EQ(GetBuildNumber(), version.last().toInt());
  EXPECT_EQ(GetBuildNumberText(), version.last());
}

}  // namespace
