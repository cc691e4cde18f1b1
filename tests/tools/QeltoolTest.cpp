#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

struct ToolRun {
  int exitCode = -1;
  QString out;
  QString err;
};

ToolRun qeltool(const QStringList& args) {
  QProcess process;
  process.start(qeltoolPath(), args);
  EXPECT_TRUE(process.waitForFinished(30000)) << "qeltool did not end";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "qeltool crashed";
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

TEST(Qeltool, HelpListsTheCommandsOnStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const ToolRun run = qeltool({option});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, QString());
    EXPECT_TRUE(run.out.startsWith("Usage: qeltool <command>")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QRegularExpression("\n  version +print the version")))
        << run.out.toStdString();
  }
}

TEST(Qeltool, VersionNamesProgramVersionAndBuild) {
  const ToolRun run = qeltool({"version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, QString());
  // The expected text comes from the build's project version, not from the code under test.
  EXPECT_EQ(run.out, QStringLiteral("qeltool %1 (build %2)\n")
                         .arg(QStringLiteral(EXPECTED_VERSION))
                         .arg(EXPECTED_BUILD_NUMBER));
}

TEST(Qeltool, WrongUseFailsWithCodeTwoAndAMessageOnStandardError) {
  // clang-format off
  const struct { const char* name; QStringList args; const char* errorPattern; } cases[] = {
      {"UnknownCommand",   {"frobnicate", "a.gbr"}, "unknown command \"frobnicate\""},
      {"NoCommand",        {},                      "^Usage: qeltool <command>"},
      {"OptionAsCommand",  {"--version"},           "unknown command \"--version\""},
      {"VersionWithExtra", {"version", "x"},        "takes no arguments"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = qeltool(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.contains(QRegularExpression(c.errorPattern))) << run.err.toStdString();
  }
}

// A customer's Gerber file goes straight to a picture: read as top copper, drawn as the step.
TEST(Qeltool, SvgOfAGerberFileIsAWellFormedPicture) {
  const ToolRun svg =
      qeltool({"svg", corpusDir() + QStringLiteral("/gerbv/example/hellboard/hellboard.front.gbr")});
  ASSERT_EQ(svg.exitCode, 0) << svg.err.toStdString();
  QXmlStreamReader xml(svg.out);
  int shapes = 0;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement &&
        (xml.name() == u"circle" || xml.name() == u"path" || xml.name() == u"rect"))
      ++shapes;
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(shapes, 1000);  // the board's thousands of pads and tracks, not an empty frame

  const ToolRun missing = qeltool({"svg", "/nonexistent/file.gbr"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains("Cannot open file")) << missing.err.toStdString();
}

// A board exported into a folder and into a zip: the same bytes, and a zip that unzip finds sound.
TEST(Qeltool, ExportWritesTheSameLayersIntoAFolderAndAZip) {
  const QString gbr = corpusDir() + QStringLiteral("/gerbv/example/hellboard/hellboard.front.gbr");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const ToolRun folder = qeltool({"export", gbr, dir.filePath("out")});
  ASSERT_EQ(folder.exitCode, 0) << folder.err.toStdString();
  const QString zipFile = dir.filePath("out.zip");
  const ToolRun zipped = qeltool({"export", gbr, zipFile});
  ASSERT_EQ(zipped.exitCode, 0) << zipped.err.toStdString();
  const QStringList files = QDir(dir.filePath("out")).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QFile written(QDir(dir.filePath("out")).filePath(files.first()));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_GT(written.size(), 100000);
  const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
  if (unzip.isEmpty()) GTEST_SKIP() << "unzip is not installed";
  QProcess test;
  test.start(unzip, {"-t", zipFile});
  ASSERT_TRUE(test.waitForFinished(30000));
  EXPECT_EQ(test.exitCode(), 0);
  QProcess member;
  member.start(unzip, {"-p", zipFile, files.first()});
  ASSERT_TRUE(member.waitForFinished(30000));
  // Two runs of the program: only the creation stamp may differ.
  const auto unstamped = [](QByteArray bytes) { return bytes.mid(bytes.indexOf('\n') + 1); };
  const QByteArray fromZip = member.readAllStandardOutput();
  const QByteArray fromFolder = written.readAll();
  EXPECT_TRUE(fromZip.startsWith("%TF.CreationDate,"));
  EXPECT_EQ(unstamped(fromZip), unstamped(fromFolder));

  EXPECT_EQ(qeltool({"export", gbr}).exitCode, 2);
  EXPECT_EQ(qeltool({"export", "/nonexistent/board.qel", dir.filePath("x")}).exitCode, 1);
}

// "open" lists the board a file became, layer by layer (a file alone keeps the layer its name
// gives, none here); a file it cannot read fails with code 1.
TEST(Qeltool, OpenListsTheBoardsLayers) {
  const ToolRun run =
      qeltool({"open", corpusDir() + QStringLiteral("/gerbv/example/hellboard/hellboard.plated-drill.cnc")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QRegularExpression("\n  0\tNot used\t.*hellboard.plated-drill.cnc\tfeatures 360\tapertures 1\tbox ")))
      << run.out.toStdString();

  const ToolRun missing = qeltool({"open", "/nonexistent/file.gbr"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains("Cannot open file")) << missing.err.toStdString();
  EXPECT_EQ(qeltool({"open"}).exitCode, 2);
}

// "open" of a customer's archive (a real board zipped with its folder) says how each member was
// linked and lists every layer member on the board: copper by its side words, the drill by its
// type, the files that are no layers left out.
TEST(Qeltool, OpenOfAnArchiveReportsTheLinking) {
  const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
  if (zip.isEmpty()) {
    if (qEnvironmentVariableIsSet("CI")) FAIL() << "zip is not installed";
    GTEST_SKIP() << "zip is not installed";
  }
  QTemporaryDir dir;
  const QString archive = dir.filePath(QStringLiteral("hellboard.zip"));
  QProcess pack;
  pack.setWorkingDirectory(corpusDir() + QStringLiteral("/gerbv/example"));
  pack.start(zip, {"-qr", archive, "hellboard"});
  ASSERT_TRUE(pack.waitForFinished(30000));
  ASSERT_EQ(pack.exitCode(), 0);

  const ToolRun run = qeltool({"open", archive});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  for (const char* line :
       {"\n  Filename analysis: 4 files\n", "\n  hellboard.front.gbr: Copper top (Filename analysis)\n",
        "\n  hellboard.back.gbr: Copper bottom (Filename analysis)\n",
        "\n  hellboard.plated-drill.cnc: Drill (Filename analysis)\n", "\n  README: Not used\n"})
    EXPECT_TRUE(run.out.contains(QLatin1String(line))) << line << "\n" << run.out.toStdString();
  for (const char* member : {"front", "back", "fab", "group1", "group2", "plated-drill"})
    EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("\t[^\t\n]*hellboard\\.") +
                                                    QLatin1String(member) +
                                                    QStringLiteral("\\.[a-z]+\tfeatures [1-9]"))))
        << member << "\n" << run.out.toStdString();
}
