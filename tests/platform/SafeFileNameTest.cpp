/*
 * Checks the reduction of an arbitrary path or name to a bare file name, with an empty result
 * meaning refusal. One table of inputs drives two tests: the first compares the exact result, the
 * second writes a real file under each accepted name and looks for escapes from the target folder.
 * A row added to the table is therefore covered by both.
 */
#include "platform/SafeFileName.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// clang-format off
const struct { const char* name; QString input; QString expected; } kNames[] = {
    {"PlainNameKept",        QStringLiteral("top.gbr"),                 QStringLiteral("top.gbr")},
    {"InnerDotsKept",        QStringLiteral("a..b.gbr"),                QStringLiteral("a..b.gbr")},
    {"UnicodeKept",          QStringLiteral("Lötseite.gbr"),            QStringLiteral("Lötseite.gbr")},
    {"ParentFolderDropped",  QStringLiteral("../evil.gbr"),             QStringLiteral("evil.gbr")},
    {"DeepClimbDropped",     QStringLiteral("a/../../../../etc/x"),     QStringLiteral("x")},
    {"AbsolutePathDropped",  QStringLiteral("/abs.gbr"),                QStringLiteral("abs.gbr")},
    {"BackslashFolders",     QStringLiteral("..\\..\\win.gbr"),         QStringLiteral("win.gbr")},
    {"MixedSeparators",      QStringLiteral("a\\b/c.gbr"),              QStringLiteral("c.gbr")},
    {"DriveLetter",          QStringLiteral("C:evil.gbr"),              QStringLiteral("evil.gbr")},
    {"DriveLettersRepeated", QStringLiteral("z:B:x.gbr"),               QStringLiteral("x.gbr")},
    {"DriveAndRoot",         QStringLiteral("C:\\Windows\\evil.gbr"),   QStringLiteral("evil.gbr")},
    {"ControlCharsDropped",  QStringLiteral("to\np\t.gb\x01r"),        QStringLiteral("top.gbr")},
    {"DeleteCharDropped",    QStringLiteral("a\x7f.gbr"),               QStringLiteral("a.gbr")},
    {"EmptyRefused",         QString(),                                 QString()},
    {"FolderOnlyRefused",    QStringLiteral("dir/"),                    QString()},
    {"DotDotRefused",        QStringLiteral(".."),                      QString()},
    {"DotRefused",           QStringLiteral("a/."),                     QString()},
    {"DotsAfterControls",    QStringLiteral(".\n."),                    QString()},  // a check before dropping controls passed
    {"DriveOnlyRefused",     QStringLiteral("D:"),                      QString()},
};
// clang-format on

TEST(SafeFileName, KeepsOnlyAPlainBaseName) {
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.name);
    // A null and an empty QString compare equal, so the QString() rows accept either as a refusal.
    EXPECT_EQ(SafeFileName(c.input), c.expected);
  }
}

// What matters to callers: whatever the input, a file written under the result stays in the folder.
TEST(SafeFileName, WrittenNamesStayInTheFolder) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // The target sits one level below the temporary root, so a name that climbed a single level
  // would leave its file in root, where the last check looks.
  const QString inner = root.filePath(QStringLiteral("inner"));
  ASSERT_TRUE(QDir().mkpath(inner));
  int written = 0;
  for (const auto& c : kNames) {
    const QString name = SafeFileName(c.input);
    // A refused name has no file to write; joined to the folder it would give the folder's own
    // path.
    if (name.isEmpty()) continue;
    const QString path = QDir(inner).filePath(name);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(inner).absolutePath()) << c.name;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.name;
    ++written;
  }
  // Without this the test would pass even if every name were refused, since the loop would then
  // check nothing.
  EXPECT_GT(written, 5);
  // The listing does not descend and counts files only, so inner and the files in it do not show
  // up.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files).size(), 0);
}
