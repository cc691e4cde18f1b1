#include "PeerRequired.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <tuple>
#include <vector>

namespace {

struct ToolRun {
  int exitCode = -1;
  QString out;
  QString err;
};

ToolRun qeltool(const QStringList& args) {
  QProcess process;
  process.start(qeltoolPath(), args);
  EXPECT_TRUE(process.waitForFinished(-1)) << "qeltool did not end";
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

// The commands that read and write files start fast because they load no GUI, X11, OpenGL or PDF
// library; the commands that need them run in the sibling program.
TEST(Qeltool, ModelCommandsLoadNoGuiLibraries) {
  QProcess ldd;
  ldd.start(QStringLiteral("ldd"), {qeltoolPath()});
  ASSERT_TRUE(ldd.waitForFinished(30000)) << "ldd did not run";
  const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
  ASSERT_TRUE(libraries.contains("libQt6Core.so")) << libraries.toStdString();
  for (const char* library : {"libQt6Gui.", "libX11.", "libxcb.", "libGL", "libEGL.", "libOpenGL.", "libqpdf."})
    EXPECT_FALSE(libraries.contains(QLatin1String(library))) << library;
}

#ifdef QELTOOL_HAS_PNG
// Pictures are a command people time: the program qeltool hands them to binds the drawing core
// and Qt Gui, none of the libraries of the documents, the server, the windows or the spreadsheets.
TEST(Qeltool, PicturesLoadOnlyTheDrawingLibraries) {
  const QString painter = QFileInfo(qeltoolPath()).dir().filePath(QStringLiteral("qeltool-png"));
  QProcess ldd;
  ldd.start(QStringLiteral("ldd"), {painter});
  ASSERT_TRUE(ldd.waitForFinished(30000)) << "ldd did not run";
  const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
  ASSERT_TRUE(libraries.contains("libQt6Gui.so")) << libraries.toStdString();
  for (const char* library :
       {"libqpdf.", "libQt6Network.", "libQt6Xml.", "libQt6Widgets.", "libfreexl."})
    EXPECT_FALSE(libraries.contains(QLatin1String(library))) << library;
}
#endif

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
  if (unzip.isEmpty()) QEL_PEER_MISSING("unzip");
  QProcess test;
  test.start(unzip, {"-t", zipFile});
  ASSERT_TRUE(test.waitForFinished(-1));
  EXPECT_EQ(test.exitCode(), 0);
  QProcess member;
  member.start(unzip, {"-p", zipFile, files.first()});
  ASSERT_TRUE(member.waitForFinished(-1));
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
    QEL_PEER_MISSING("zip");
  }
  QTemporaryDir dir;
  const QString archive = dir.filePath(QStringLiteral("hellboard.zip"));
  QProcess pack;
  pack.setWorkingDirectory(corpusDir() + QStringLiteral("/gerbv/example"));
  pack.start(zip, {"-qr", archive, "hellboard"});
  ASSERT_TRUE(pack.waitForFinished(-1));
  ASSERT_EQ(pack.exitCode(), 0);

  const ToolRun run = qeltool({"open", archive});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  for (const char* line :
       {"\n  Filename analysis: 6 files\n", "\n  hellboard.front.gbr: Copper top (Filename analysis)\n",
        "\n  hellboard.back.gbr: Copper bottom (Filename analysis)\n",
        "\n  hellboard.group1.gbr: Inner 1 (Filename analysis)\n",
        "\n  hellboard.plated-drill.cnc: Drill (Filename analysis)\n", "\n  README: Not used\n"})
    EXPECT_TRUE(run.out.contains(QLatin1String(line))) << line << "\n" << run.out.toStdString();
  for (const char* member : {"front", "back", "fab", "group1", "group2", "plated-drill"})
    EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("\t[^\t\n]*hellboard\\.") +
                                                    QLatin1String(member) +
                                                    QStringLiteral("\\.[a-z]+\tfeatures [1-9]"))))
        << member << "\n" << run.out.toStdString();
}

// No command reports success for nothing: a cut Gerber file is read with a warning about its
// missing end, a file of another kind or without content fails with the reason, and "--help"
// after a command asks for its usage instead of naming a file.
TEST(Qeltool, NothingReadIsAFailureAndACutFileIsWarnedAbout) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile whole(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/SE_SG_IF_V2.GTO"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  const QString half = writeTestFile(dir.filePath("half.gbr"), bytes.left(bytes.lastIndexOf('\n', bytes.size() / 2) + 1));
  const ToolRun cut = qeltool({"read", half});
  EXPECT_EQ(cut.exitCode, 0) << cut.err.toStdString();
  EXPECT_TRUE(cut.out.contains("without a stop command (M02)")) << cut.out.toStdString();
  const ToolRun complete = qeltool({"read", whole.fileName()});
  EXPECT_EQ(complete.exitCode, 0);
  EXPECT_FALSE(complete.out.contains("M02")) << complete.out.toStdString();

  const QString empty = writeTestFile(dir.filePath("empty.gbr"), QByteArray());
  const QString emptyZip = writeTestFile(dir.filePath("empty.zip"), QByteArray());
  const QString text = writeTestFile(dir.filePath("notes.txt"), "Nothing here a CAM reader knows.\n");
  const QString zeros = writeTestFile(dir.filePath("zeros.tgz"), QByteArray(4096, '\0'));
  const QString drawsNothing = writeTestFile(dir.filePath("nothing.gbr"), "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.1*%\nM02*\n");
  // clang-format off
  const struct { const char* name; QStringList args; const char* error; } kFailures[] = {
      {"ReadText",      {"read", text},      "nothing was read from"},
      {"ReadNoFeatures", {"read", drawsNothing}, "the file holds no features"},
      {"OpenEmpty",     {"open", empty},     ""},
      {"OpenEmptyZip",  {"open", emptyZip},  ""},
      {"OpenText",      {"open", text},      "nothing was read from"},
      {"OpenZeros",     {"open", zeros},     ""},
      {"SvgText",       {"svg", text},       ""},
  };
  // clang-format on
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.name);
    const ToolRun run = qeltool(c.args);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_FALSE(run.err.trimmed().isEmpty());
    EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.error))) << run.err.toStdString();
  }

  QStringList commands{"read", "open", "svg", "gerber"};
#ifdef QELTOOL_HAS_PNG
  commands << "png";
#endif
  for (const QString& command : commands) {
    SCOPED_TRACE(command.toStdString());
    const ToolRun help = qeltool({command, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: qeltool ") + command)) << help.out.toStdString();
    EXPECT_FALSE(help.err.contains("--help")) << help.err.toStdString();
  }
}

namespace {

struct TableRow {
  int features = -1;
  qint64 box[4] = {0, 0, 0, 0};  // nm: west, south, east, north
};

// The row of "open"'s layer table for a layer ID (the first, when several).
TableRow tableRow(const QString& out, int layerId) {
  static const QRegularExpression kRow(
      R"(\n  (-?\d+)\t[^\t\n]*\t[^\t\n]*\tfeatures (\d+)\tapertures \d+\tbox (-?\d+) (-?\d+) (-?\d+) (-?\d+))");
  for (auto it = kRow.globalMatch(out); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.captured(1).toInt() != layerId) continue;
    TableRow r;
    r.features = m.captured(2).toInt();
    for (int i = 0; i < 4; ++i) r.box[i] = m.captured(3 + i).toLongLong();
    return r;
  }
  return {};
}

QString runPeer(const QString& program, const QStringList& args, const QString& workDir = {}) {
  QProcess p;
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(-1)) << program.toStdString();
  EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

bool peerMissing(const char* program) {
  return !peerPresent(QString::fromLatin1(program));
}

}  // namespace

// "open" reads the other formats of the CAM import into the layers the import gives them, and
// its table agrees with what peers find in the same files.
TEST(Qeltool, OpenReadsTheOtherCadFormatsAsTheImportDoes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  // ODB++: the generated job, zipped and tarred, its first step or the one named.
  if (!peerMissing("python3")) {
    runPeer(QStringLiteral("python3"), {testDataDir() + QStringLiteral("/../cadreaders/make_odb_fixtures.py"), dir.path()});
    QString zipped;
    for (const char* job : {"odbjob.zip", "odbjob.tgz"}) {
      SCOPED_TRACE(job);
      const ToolRun run = qeltool({"open", dir.filePath(QString::fromLatin1(job))});
      ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
      for (int id : {256, 769, 1280, 1281, 1282, 512}) EXPECT_GT(tableRow(run.out, id).features, 0) << id << run.out.toStdString();
      if (zipped.isEmpty()) zipped = run.out;
      EXPECT_EQ(run.out, zipped);  // the same job whatever it came in
    }
    // The job's copper twin, written as RS-274X by the same generator, read by the Gerber reader:
    // the same extent.
    const ToolRun twin = qeltool({"read", dir.filePath(QStringLiteral("top.gbr")), QStringLiteral("1280")});
    ASSERT_EQ(twin.exitCode, 0) << twin.err.toStdString();
    const TableRow top = tableRow(zipped, 1280);
    EXPECT_TRUE(twin.out.contains(QStringLiteral("Bound box (nm): %1 %2 %3 %4\n")
                                      .arg(top.box[0]).arg(top.box[1]).arg(top.box[2]).arg(top.box[3])))
        << twin.out.toStdString() << zipped.toStdString();
    const ToolRun panel = qeltool({"open", dir.filePath(QStringLiteral("odbjob.zip")), "--step", "panel"});
    EXPECT_EQ(panel.exitCode, 0) << panel.err.toStdString();
    EXPECT_TRUE(panel.out.contains(QRegularExpression("\nInstances: [1-9]"))) << panel.out.toStdString();
    const ToolRun unknown = qeltool({"open", dir.filePath(QStringLiteral("odbjob.zip")), "--step", "nosuch"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("PCB, PANEL")) << unknown.err.toStdString();

    // A rigid-flex job whose rout layer is one slit inside the profile: the board is the profile,
    // in the listing and in the picture's view, and the rows the document layers have no room for
  // take the user layers the job leaves empty, without a warning.
    const QString flex = dir.filePath(QStringLiteral("rigidflex.zip"));
    const ToolRun rigidFlex = qeltool({"open", flex});
    ASSERT_EQ(rigidFlex.exitCode, 0) << rigidFlex.err.toStdString();
    EXPECT_TRUE(rigidFlex.out.startsWith(QStringLiteral("Board box: 0 0 164000000 44000000\n")))
        << rigidFlex.out.toStdString();
    EXPECT_FALSE(rigidFlex.err.contains(QStringLiteral("No layer left"))) << rigidFlex.err.toStdString();
    const QString svg = dir.filePath(QStringLiteral("rigidflex.svg"));
    ASSERT_EQ(qeltool({"svg", flex, "-o", svg}).exitCode, 0);
    QFile picture(svg);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QString head = QString::fromUtf8(picture.read(400));
    EXPECT_TRUE(head.contains(QStringLiteral("viewBox=\"0 0 164.0 44.0\""))) << head.toStdString();
  }

  // IPC-D-356 from pcb-rnd: a test pad per record, on the side its access code gives.
  if (!peerMissing("pcb-rnd")) {
    ASSERT_TRUE(QFile::copy(testDataDir() + QStringLiteral("/cadreaders/356/two-sides.pcb"), dir.filePath("board.pcb")));
    runPeer(QStringLiteral("pcb-rnd"), {"-x", "IPC-D-356", "board.pcb"}, dir.path());
    QFile net(dir.filePath(QStringLiteral("board.net")));
    ASSERT_TRUE(net.open(QIODevice::ReadOnly));
    int top = 0, bottom = 0;
    QSet<QString> nets;  // columns 4 to 17 of each test record, "N/C" being none
    // Test records: designator in columns 21 to 26, access code "Ann" from column 39; vias are
    // no test pads.
    static const QRegularExpression kAccess(QStringLiteral("^3[12]7.{17}(.{6}).{12}A(\\d\\d)"));
    for (const QString& line : QString::fromLatin1(net.readAll()).split(QLatin1Char('\n'))) {
      if (line.startsWith(QLatin1String("317")) || line.startsWith(QLatin1String("327"))) {
        const QString name = line.mid(3, 14).trimmed();
        if (!name.isEmpty() && name.compare(QLatin1String("N/C"), Qt::CaseInsensitive) != 0) nets.insert(name);
      }
      const QRegularExpressionMatch m = kAccess.match(line);
      if (!m.hasMatch() || m.captured(1).trimmed() == QLatin1String("VIA")) continue;
      const int access = m.captured(2).toInt();
      top += access == 0 || access == 1 ? 1 : 0;
      bottom += access != 1 ? 1 : 0;
    }
    ASSERT_GT(top, 0);
    const ToolRun run = qeltool({"open", net.fileName()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(tableRow(run.out, 4168).features, top) << run.out.toStdString();
    EXPECT_EQ(tableRow(run.out, 4169).features, bottom) << run.out.toStdString();
    ASSERT_FALSE(nets.isEmpty());
    EXPECT_TRUE(run.out.contains(QStringLiteral("\nNets: %1\n").arg(nets.size()))) << run.out.toStdString();
    for (const QString& name : nets) EXPECT_TRUE(run.out.contains(QStringLiteral("\n  ") + name + QLatin1Char('\n'))) << name.toStdString();
    // What open reads, the writing commands take: one side's test pads as Gerber (read back, one
    // flash a pad), the picture and the export.
    const ToolRun both = qeltool({"gerber", net.fileName(), dir.filePath("pads.gbr")});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_TRUE(both.err.contains("4168, 4169")) << both.err.toStdString();
    const ToolRun pads = qeltool({"gerber", net.fileName(), dir.filePath("pads.gbr"), "4168"});
    ASSERT_EQ(pads.exitCode, 0) << pads.err.toStdString();
    const ToolRun back = qeltool({"read", dir.filePath("pads.gbr"), "4168"});
    EXPECT_TRUE(back.out.contains(QStringLiteral("Features: %1\n").arg(top))) << back.out.toStdString();
    // The board view draws no test pads: the picture is refused with the layers it could draw,
    // not written empty.
    const ToolRun svg = qeltool({"svg", net.fileName(), "-o", dir.filePath("pads.svg")});
    EXPECT_EQ(svg.exitCode, 1);
    EXPECT_TRUE(svg.err.contains("--layer: 4168")) << svg.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("pads.svg")));
    const ToolRun oneSide =
        qeltool({"svg", net.fileName(), "--layer", "4169", "-o", dir.filePath("bottom.svg")});
    EXPECT_EQ(oneSide.exitCode, 0) << oneSide.err.toStdString();
    // Both sides come from one file of one name: each is exported under a name of its own, into
    // a folder and a zip, and read back holds its side's pads.
    const ToolRun exported = qeltool({"export", net.fileName(), dir.filePath("pads")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const QStringList files = QDir(dir.filePath("pads")).entryList(QDir::Files, QDir::Name);
    // Gerber now, not the netlist's text: named ".gbr" whatever the source's extension was.
    EXPECT_EQ(files, (QStringList{"board.gbr", "board_4169.gbr"}));
    const ToolRun zipped = qeltool({"export", net.fileName(), dir.filePath("pads.zip")});
    ASSERT_EQ(zipped.exitCode, 0) << zipped.err.toStdString();
    QDir(dir.path()).mkdir("padszip");
    runPeer(QStringLiteral("unzip"),
            {"-q", dir.filePath("pads.zip"), "-d", dir.filePath("padszip")});
    EXPECT_EQ(QDir(dir.filePath("padszip")).entryList(QDir::Files, QDir::Name), files);
    for (const char* folder : {"pads", "padszip"})
      for (const auto& [member, layer, pads] :
           {std::tuple{"board.gbr", "4168", top}, std::tuple{"board_4169.gbr", "4169", bottom}}) {
        SCOPED_TRACE(std::string(folder) + "/" + member);
        const ToolRun side = qeltool(
            {"read",
             QDir(dir.filePath(QString::fromLatin1(folder))).filePath(QString::fromLatin1(member)),
             layer});
        EXPECT_TRUE(side.out.contains(QStringLiteral("Features: %1\n").arg(pads)))
            << side.out.toStdString();
      }
  }

  // DXF: the drawing's extent as ezdxf measures it, inserts expanded.
  const QString dxf = testDataDir() + QStringLiteral("/cadreaders/dxf/geometry-mm.dxf");
  if (!peerMissing("python3")) {
    const QStringList extent =
        runPeer(QStringLiteral("/usr/bin/python3"),
                {"-c", "import sys, ezdxf\nfrom ezdxf import bbox\n"
                       "b = bbox.extents(ezdxf.readfile(sys.argv[1]).modelspace())\n"
                       "print(b.extmin.x, b.extmin.y, b.extmax.x, b.extmax.y)",
                 dxf})
            .split(QLatin1Char(' '));
    ASSERT_EQ(extent.size(), 4);
    const ToolRun run = qeltool({"open", dxf});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const TableRow row = tableRow(run.out, 0);
    ASSERT_GT(row.features, 0) << run.out.toStdString();
    for (int i = 0; i < 4; ++i)  // our box holds the strokes' widths too: half a millimetre at most
      EXPECT_NEAR(double(row.box[i]) / 1e6, extent[i].toDouble(), 0.5) << i << run.out.toStdString();
  }

  // HP-GL: a stroke per segment hp2xx draws.
  if (!peerMissing("hp2xx")) {
    QFile plot(dir.filePath(QStringLiteral("plot.hpgl")));
    ASSERT_TRUE(plot.open(QIODevice::WriteOnly));
    plot.write("IN;SP1;PU0,0;PD400,0,400,400,0,400;PU1000,1000;PD1200,1000;PU;SP0;");
    plot.close();
    runPeer(QStringLiteral("hp2xx"), {"-t", "-m", "gpt", "-f", dir.filePath(QStringLiteral("plot.gpt")), plot.fileName()});
    QFile gpt(dir.filePath(QStringLiteral("plot.gpt")));
    ASSERT_TRUE(gpt.open(QIODevice::ReadOnly));
    int segments = 0;  // each pen-down move
    for (const QByteArray& line : gpt.readAll().split('\n')) segments += line.startsWith("#PD") ? 1 : 0;
    EXPECT_EQ(segments, 4);
    const ToolRun open = qeltool({"open", plot.fileName()});
    ASSERT_EQ(open.exitCode, 0) << open.err.toStdString();
    EXPECT_EQ(tableRow(open.out, 0).features, segments) << open.out.toStdString();
  }

  // Pick and place (a layout the reader recognises): a component per row, on its side.
  const QString pnp = testDataDir() + QStringLiteral("/cadreaders/pnp/pptKicad.txt");
  QFile list(pnp);
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  int topParts = 0, bottomParts = 0;
  for (const QByteArray& line : list.readAll().split('\n')) {
    const QByteArray side = line.trimmed().split(' ').last().toLower();
    if (line.startsWith('#') || side.isEmpty()) continue;
    topParts += side.startsWith('t') ? 1 : 0;
    bottomParts += side.startsWith('b') ? 1 : 0;
  }
  const ToolRun placed = qeltool({"open", pnp});
  ASSERT_EQ(placed.exitCode, 0) << placed.err.toStdString();
  EXPECT_EQ(tableRow(placed.out, 4240).features, topParts) << placed.out.toStdString();
  EXPECT_EQ(tableRow(placed.out, 4241).features, bottomParts) << placed.out.toStdString();
  // Both sides exported, each under a name of its own: opened again, each holds its side's parts.
  const ToolRun placements = qeltool({"export", pnp, dir.filePath("placed")});
  ASSERT_EQ(placements.exitCode, 0) << placements.err.toStdString();
  const QDir placedDir(dir.filePath("placed"));
  EXPECT_EQ(placedDir.entryList(QDir::Files, QDir::Name),
            (QStringList{"pptKicad.gbr", "pptKicad_4241.gbr"}));
  for (const auto& [member, parts] :
       {std::pair{"pptKicad.gbr", topParts}, std::pair{"pptKicad_4241.gbr", bottomParts}}) {
    SCOPED_TRACE(member);
    const ToolRun back = qeltool({"open", placedDir.filePath(QString::fromLatin1(member))});
    EXPECT_TRUE(back.out.contains(QStringLiteral("\tfeatures %1\t").arg(parts)))
        << back.out.toStdString() << back.err.toStdString();
  }
}

namespace {

// A plated drill program as CAD programs write one with its unplated tools in a section of their
// own: two plated holes, two unplated holes of 1.0998 mm.
const QByteArray kMixedDrill =
    "M48\n; DRILL file date 2024-01-01\nFMAT,2\nMETRIC\nT1C0.8000\n;TYPE=NON_PLATED\nT2C1.0998\n%\n"
    "G90\nG05\nT1\nX10.0Y10.0\nX12.0Y10.0\nT2\nX20.0Y10.0\nX22.0Y12.0\nT0\nM30\n";

}  // namespace

// A placement file of no layout the reader knows, whose first line names its columns, opens as
// the import dialog reads it when told those columns, and says so; one that names not every
// column needed is refused with what is missing instead of reading nothing.
TEST(Qeltool, PlacementsOfNoKnownLayoutReadByTheirColumnNames) {
  QTemporaryDir dir;
  const QString named = writeTestFile(dir.filePath(QStringLiteral("placements.txt")),
      "RefDes X Y Rot Side\nR1 10.16 20.32 90 Top\nC3 5.08 7.62 180 Bottom\nC4 1 2 0 Bottom\n");
  const ToolRun open = qeltool({"open", named});
  ASSERT_EQ(open.exitCode, 0) << open.err.toStdString();
  EXPECT_TRUE(open.err.contains(
      "read by the names of its columns (line 1: designator 1, X 2, Y 3, rotation 4, side 5; mm"))
      << open.err.toStdString();
  const TableRow top = tableRow(open.out, 4240);
  EXPECT_EQ(top.features, 1) << open.out.toStdString();
  EXPECT_EQ((top.box[0] + top.box[2]) / 2, 10160000);  // R1's box is centred on its place
  EXPECT_EQ((top.box[1] + top.box[3]) / 2, 20320000);
  EXPECT_EQ(tableRow(open.out, 4241).features, 2) << open.out.toStdString();

  const QString noRotation =
      writeTestFile(dir.filePath(QStringLiteral("norot.txt")), "RefDes X Y Side\nR1 10.16 20.32 Top\n");
  for (const char* command : {"open", "svg"}) {
    SCOPED_TRACE(command);
    const ToolRun refused = qeltool({command, noRotation});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(
        "norot.txt: No placement layout known, and no column is named as rotation"))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains("nothing", Qt::CaseInsensitive)) << refused.err.toStdString();
  }
}

// The program's own "Export PnP" in its standard profile names no column: tab-separated
// designator, side, X, Y, rotation and description, CR LF, the description quoted where it holds a
// tab (the rows' shape is the writer's, held by PnPFormat.DefaultRowsOfBothSides). "type" calls it
// placement data and "open" reads both sides back, far from the origin as a customer's board is.
TEST(Qeltool, TheProgramsOwnPlacementExportIsReadBack) {
  QTemporaryDir dir;
  const QString exported = writeTestFile(dir.filePath(QStringLiteral("100010.txt")),
                                         "R1\tTOP\t260.5\t190.25\t90\tResistor 10K 0603\r\n"
                                         "U7\tTOP\t271.125\t185.5\t0\tMCU QFN32\r\n"
                                         "R9\tBOTTOM\t262.0\t191.0\t270\t\"REG\t3V3\"\r\n");
  const ToolRun type = qeltool({"type", exported});
  EXPECT_EQ(type.out.trimmed(), QStringLiteral("Pick & Place")) << type.err.toStdString();
  const ToolRun open = qeltool({"open", exported});
  ASSERT_EQ(open.exitCode, 0) << open.err.toStdString();
  EXPECT_TRUE(open.err.contains("100010.txt: read as this program's placement export"))
      << open.err.toStdString();
  EXPECT_EQ(tableRow(open.out, 4240).features, 2) << open.out.toStdString();
  const TableRow bottom = tableRow(open.out, 4241);
  EXPECT_EQ(bottom.features, 1) << open.out.toStdString();
  EXPECT_EQ((bottom.box[0] + bottom.box[2]) / 2, 262000000);
  EXPECT_EQ((bottom.box[1] + bottom.box[3]) / 2, 191000000);

  // Other text stays text; a file naming its columns is placement data too.
  const QString notes =
      writeTestFile(dir.filePath(QStringLiteral("notes.txt")), "R1 on top, 90 degrees\r\n");
  EXPECT_EQ(qeltool({"type", notes}).out.trimmed(), QStringLiteral("Text"));
  const QString named = writeTestFile(dir.filePath(QStringLiteral("named.txt")),
                                      "RefDes X Y Rot Side\nR1 10.16 20.32 90 Top\n");
  EXPECT_EQ(qeltool({"type", named}).out.trimmed(), QStringLiteral("Pick & Place"));
}

// An archive exported goes to the fabricator as read: gerbv finds the plated drill file's plated
// holes round and its unplated ones (the tool after ";TYPE=NON_PLATED") square, the mark a reader
// that knows none of our attributes tells them apart by, whether the layers go into a folder or a
// zip.
TEST(Qeltool, ExportedArchiveMarksTheUnplatedHolesSquare) {
  QEL_REQUIRE_PEER("zip");
  QEL_REQUIRE_PEER("unzip");
  QEL_REQUIRE_PEER("gerbv");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  writeTestFile(dir.filePath("board-PTH.drl"), kMixedDrill);
  QFile copper(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/SE_SG_IF_V2.GTL"));
  ASSERT_TRUE(copper.open(QIODevice::ReadOnly));
  writeTestFile(dir.filePath("board-F_Cu.gbr"), copper.readAll());
  runPeer(QStringLiteral("zip"), {"-q", "customer.zip", "board-PTH.drl", "board-F_Cu.gbr"}, dir.path());

  const ToolRun folder = qeltool({"export", dir.filePath("customer.zip"), dir.filePath("out")});
  ASSERT_EQ(folder.exitCode, 0) << folder.err.toStdString();
  const ToolRun zipped = qeltool({"export", dir.filePath("customer.zip"), dir.filePath("out.zip")});
  ASSERT_EQ(zipped.exitCode, 0) << zipped.err.toStdString();
  QDir(dir.path()).mkdir("unzipped");
  runPeer(QStringLiteral("unzip"), {"-q", dir.filePath("out.zip"), "-d", dir.filePath("unzipped")});
  for (const char* written : {"out/board-PTH.drl", "unzipped/board-PTH.drl"}) {
    SCOPED_TRACE(written);
    const QString back = dir.filePath(QStringLiteral("back.gbr"));
    QFile::remove(back);
    QProcess gerbv;
    gerbv.start(QStringLiteral("gerbv"), {"-x", "rs274x", "-o", back, dir.filePath(QString::fromLatin1(written))});
    ASSERT_TRUE(gerbv.waitForFinished(-1));
    QFile read(back);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly)) << "gerbv wrote nothing";
    QStringList apertures;
    for (const QByteArray& line : read.readAll().split('\n'))
      if (line.startsWith("%ADD")) apertures << QString::fromLatin1(line.trimmed());
    // gerbv writes inches: the plated 0.8 mm a circle, the unplated 1.0998 mm a square.
    EXPECT_EQ(apertures, (QStringList{"%ADD10C,0.0315*%", "%ADD11R,0.0433X0.0433*%"}));
  }
}

// A zip given where a product file belongs is unpacked within the archive limits the program
// opens archives with: an archive bomb is refused at once by every command that takes a product
// file, and a customer's archive opens (svg) or is named for what it is, never read as a stream.
TEST(Qeltool, ZipsGivenForProductFilesAreReadWithinTheArchiveLimits) {
  QEL_REQUIRE_PEER("python3");
  QEL_REQUIRE_PEER("zip");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // 256 MiB of zeros packs to about 250 KB: past the ratio the limits allow.
  runPeer(QStringLiteral("python3"),
          {"-c",
           "import zipfile\n"
           "with zipfile.ZipFile('bomb.zip', 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:\n"
           "    z.writestr('board.qel', b'\\0' * (256 << 20))\n"},
          dir.path());
  const QString bomb = dir.filePath(QStringLiteral("bomb.zip"));
  QStringList commands{"svg", "dump", "roundtrip"};
#ifdef QELTOOL_HAS_PNG
  commands << "drawing";
#endif
  for (const QString& command : commands) {
    SCOPED_TRACE(command.toStdString());
    const QStringList args = command == QLatin1String("drawing")
                                 ? QStringList{command, "layout", bomb, "-o", dir.filePath("bomb.pdf")}
                                 : QStringList{command, bomb};
    const ToolRun run = qeltool(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("archive bomb")) << run.err.toStdString();
  }

  writeTestFile(dir.filePath("board-PTH.drl"), kMixedDrill);
  QFile copper(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/SE_SG_IF_V2.GTL"));
  ASSERT_TRUE(copper.open(QIODevice::ReadOnly));
  writeTestFile(dir.filePath("board-F_Cu.gbr"), copper.readAll());
  runPeer(QStringLiteral("zip"), {"-q", "customer.zip", "board-PTH.drl", "board-F_Cu.gbr"}, dir.path());
  const QString customer = dir.filePath(QStringLiteral("customer.zip"));
  for (const char* command : {"dump", "roundtrip"}) {
    SCOPED_TRACE(command);
    const ToolRun run = qeltool({command, customer});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("not a product file")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Class ID")) << run.err.toStdString();
  }
  const ToolRun svg = qeltool({"svg", customer});
  EXPECT_EQ(svg.exitCode, 0) << svg.err.toStdString();
  // The drill file's four holes, drawn as "open" links the archive.
  EXPECT_TRUE(svg.out.contains(QStringLiteral("<desc>Layer Drill through"))) << svg.out.left(2000).toStdString();
  EXPECT_TRUE(svg.out.contains(QStringLiteral("<circle cx=\"22.0\" cy=\"12.0\" r=\"0.55\""))) << svg.out.left(2000).toStdString();
}

// Damage is told wherever a file is read: a Gerber file cut short warns through open and svg as
// through read, and so does a drill program cut before its end; whole files read silently.
TEST(Qeltool, EveryCommandThatReadsTellsOfAFileCutShort) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile gerber(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/SE_SG_IF_V2.GTO"));
  ASSERT_TRUE(gerber.open(QIODevice::ReadOnly));
  const QByteArray gerberBytes = gerber.readAll();
  const QString halfGerber =
      writeTestFile(dir.filePath("half.gbr"), gerberBytes.left(gerberBytes.lastIndexOf('\n', gerberBytes.size() / 2) + 1));
  const QString wholeGerber = writeTestFile(dir.filePath("whole.gbr"), gerberBytes);
  const QString cutDrill = writeTestFile(dir.filePath("cut.drl"), kMixedDrill.left(kMixedDrill.indexOf("T2\nX20")));
  const QString wholeDrill = writeTestFile(dir.filePath("whole.drl"), kMixedDrill);
  struct Case {
    QStringList args;
    const char* warning;  // empty: none
  };
  const std::vector<Case> cases = {
      {{"open", halfGerber}, "without a stop command (M02)"},
      {{"svg", halfGerber, "-o", dir.filePath("half.svg")}, "without a stop command (M02)"},
      {{"open", wholeGerber}, ""},
      {{"svg", wholeGerber, "-o", dir.filePath("whole.svg")}, ""},
      {{"read", cutDrill}, "without an end of program (M30)"},
      {{"open", cutDrill}, "without an end of program (M30)"},
      {{"svg", cutDrill, "-o", dir.filePath("cut.svg")}, "without an end of program (M30)"},
      {{"read", wholeDrill}, ""},
      {{"open", wholeDrill}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const ToolRun run = qeltool(c.args);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString told = run.out + run.err;
    if (*c.warning)
      EXPECT_TRUE(told.contains(QLatin1String(c.warning))) << told.toStdString();
    else
      EXPECT_FALSE(told.contains(QLatin1String("may be incomplete"))) << told.toStdString();
  }
}

// "export" of an input that holds nothing refuses it, as "open", "svg" and "png" do, rather than
// printing "Layers written" over a folder or zip with nothing in it.
TEST(Qeltool, ExportOfAnEmptyInputIsRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"empty.gbr", "empty.drl", "empty.zip", "empty.tgz"}) {
    SCOPED_TRACE(name);
    const QString input = writeTestFile(dir.filePath(QString::fromLatin1(name)), QByteArray());
    for (const char* target : {"out", "out.zip"}) {
      const ToolRun run = qeltool({"export", input, dir.filePath(QString::fromLatin1(target))});
      EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
      EXPECT_FALSE(run.out.contains("Layers written")) << run.out.toStdString();
      EXPECT_TRUE(run.err.contains("Nothing to export")) << run.err.toStdString();
      EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromLatin1(target))));
    }
  }
}

namespace {

// A small top copper layer whose every coordinate is a six-digit number.
const QByteArray kCopperTop =
    "G04 copper*\n%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.010*%\n%ADD11R,0.060X0.060*%\nD10*\n"
    "X010000Y010000D02*\nX250000Y010000D01*\nX250000Y150000D01*\nD11*\nX020000Y020000D03*\n"
    "X240000Y140000D03*\nM02*\n";

}  // namespace

// Damage inside a file that still parses is told by every command that reads it, as the readers
// tell it, through the one opener: a byte flipped inside a coordinate, a stroke with an aperture
// the file never defines; "vet" tells of a Gerber file cut in half and of a flipped byte in a
// real one, an HP-GL plot cut inside a number is told too. The whole file reads without a word.
TEST(Qeltool, DamageInsideAFileIsToldByEveryCommand) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray flippedX = kCopperTop, flippedY = kCopperTop, undefined = kCopperTop;
  flippedX.replace("X250000Y010000D01", "X25&000Y010000D01");
  flippedY.replace("Y150000D01", "Y1'0000D01");
  undefined.replace("D11*\n", "D12*\n");
  // clang-format off
  const struct { const char* name; QByteArray bytes; const char* told; } kFiles[] = {
      {"whole.gtl",     kCopperTop, ""},
      {"flippedx.gtl",  flippedX,   "Invalid character in a coordinate, \"&000\" ignored"},
      {"flippedy.gtl",  flippedY,   "Invalid character in a coordinate, \"'0000\" ignored"},
      {"undefined.gtl", undefined,  "Undefined D-code encountered: D12"},
  };
  // clang-format on
  QStringList commands{"read", "open", "svg", "export"};
#ifdef QELTOOL_HAS_PNG
  commands << "png";
#endif
  for (const auto& f : kFiles) {
    const QString input = writeTestFile(dir.filePath(QString::fromLatin1(f.name)), f.bytes);
    for (const QString& command : commands) {
      SCOPED_TRACE(std::string(f.name) + " " + command.toStdString());
      QStringList args{command, input};
      if (command == QLatin1String("svg")) args << "-o" << dir.filePath("x.svg");
      if (command == QLatin1String("png")) args << dir.filePath("x.png");
      if (command == QLatin1String("export")) args << dir.filePath("x");
      const ToolRun run = qeltool(args);
      EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
      const QString told = run.out + run.err;
      if (*f.told) {
        EXPECT_TRUE(told.contains(QLatin1String(f.told))) << told.toStdString();
        if (command != QLatin1String("read")) {
          EXPECT_TRUE(told.contains(QLatin1String(f.name))) << told.toStdString();
        }
      } else {
        EXPECT_FALSE(told.contains("Invalid character") || told.contains("Undefined D-code"))
            << told.toStdString();
      }
    }
  }

  // The stencil designer's older reader: a Gerber file cut in half says so.
  QFile gerber(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/SE_SG_IF_V2.GTO"));
  ASSERT_TRUE(gerber.open(QIODevice::ReadOnly));
  const QByteArray bytes = gerber.readAll();
  const ToolRun half =
      qeltool({"vet", writeTestFile(dir.filePath("half.gbr"),
                                    bytes.left(bytes.lastIndexOf('\n', bytes.size() / 2) + 1))});
  EXPECT_EQ(half.exitCode, 0);
  EXPECT_TRUE(half.out.contains("without a stop command (M02)")) << half.out.toStdString();
  const ToolRun whole = qeltool({"vet", gerber.fileName()});
  EXPECT_FALSE(whole.out.contains("M02")) << whole.out.toStdString();
  EXPECT_FALSE(whole.err.contains("Invalid character")) << whole.err.toStdString();
  // A byte flipped inside the first coordinate of the real file, which the older reader passes.
  QByteArray flipped = bytes;
  const qsizetype at = flipped.indexOf("\nX2281Y2655D02*");
  ASSERT_GE(at, 0);
  flipped[at + 3] = '&';
  const ToolRun damaged = qeltool({"vet", writeTestFile(dir.filePath("flipped.GTO"), flipped)});
  EXPECT_EQ(damaged.exitCode, 0) << damaged.err.toStdString();
  EXPECT_TRUE(damaged.err.contains("flipped.GTO: Invalid character in a coordinate, \"&81\""))
      << damaged.out.toStdString() << damaged.err.toStdString();

  // HP-GL cut inside the last number of a stroke: read, with a warning that it may be cut.
  const QString cut = writeTestFile(dir.filePath("cut.hpgl"), "IN;SP1;PU0,0;PD400,0,400,400,0,4");
  const ToolRun plot = qeltool({"open", cut});
  EXPECT_EQ(plot.exitCode, 0) << plot.err.toStdString();
  EXPECT_TRUE(plot.err.contains("ends inside the command PD")) << plot.err.toStdString();
  const ToolRun ended = qeltool(
      {"open", writeTestFile(dir.filePath("ended.hpgl"), "IN;SP1;PU0,0;PD400,0,400,400,0,400;")});
  EXPECT_FALSE(ended.err.contains("ends inside")) << ended.err.toStdString();
}

// The outline of a real board often comes under a name no scheme knows, and draws the board's
// holes as closed paths too, with a zero-width aperture: "open" links it as the outline, as the
// import window does, when it alone draws a closed path around the copper.
TEST(Qeltool, OpenLinksALoneOutlineAroundTheCopper) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* copper : {"board.GTL", "board.GBL", "board.GTS"})
    writeTestFile(dir.filePath(QString::fromLatin1(copper)), kCopperTop);
  writeTestFile(dir.filePath("board.TXT"),
                "M48\nINCH,LZ\nT1C0.035\n%\nT1\nX0300Y1300\nX2300Y0300\nM30\n");
  // The board's edge 0.1 mm outside the copper's box, and two mounting holes drawn as circles.
  const QByteArray outline =
      "G04 mechanical*\n%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0*%\nD10*\nG01*\n"
      "X0Y0D02*\nX260000Y0D01*\nX260000Y160000D01*\nX0Y160000D01*\nX0Y0D01*\n"
      "G75*\nX030000Y130000D02*\nG03X030000Y130000I010000J0D01*\n"
      "X230000Y030000D02*\nG03X230000Y030000I010000J0D01*\nG01*\nM02*\n";
  writeTestFile(dir.filePath("board.dat"), outline);
  QEL_REQUIRE_PEER("zip");
  const QStringList members{"board.GTL", "board.GBL", "board.GTS", "board.TXT", "board.dat"};
  runPeer(QStringLiteral("zip"), QStringList{"-q", "customer.zip"} + members, dir.path());
  const ToolRun run = qeltool({"open", dir.filePath("customer.zip")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("\n  board.dat: Board outline (Outline around the copper)\n"))
      << run.out.toStdString();
  const TableRow edge = tableRow(run.out, 260);
  EXPECT_EQ(std::vector<qint64>(edge.box, edge.box + 4),
            (std::vector<qint64>{0, 0, 660400000, 406400000}))
      << run.out.toStdString();
  EXPECT_GT(tableRow(run.out, 256).features, 0) << run.out.toStdString();  // the contour made of it

  // A second file that draws the same: the user decides, nothing is linked.
  writeTestFile(dir.filePath("copy.dat"), outline);
  runPeer(QStringLiteral("zip"), QStringList{"-q", "two.zip", "copy.dat"} + members, dir.path());
  const ToolRun two = qeltool({"open", dir.filePath("two.zip")});
  EXPECT_TRUE(two.out.contains("\n  board.dat: Not used\n")) << two.out.toStdString();
}

// "svg --layer" draws the layer of any ID, 0 among them (a DXF drawing reads onto layer 0), and
// refuses what it cannot draw instead of writing an empty picture: a layer the board does not have,
// a layer of placements whose components have no picture.
TEST(Qeltool, SvgDrawsTheLayerAskedForOrRefuses) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString dxf = testDataDir() + QStringLiteral("/cadreaders/dxf/geometry-mm.dxf");
  const ToolRun opened = qeltool({"open", dxf});
  ASSERT_TRUE(opened.out.contains("Board box: -92050000 -4125000 100050000 17027535"))
      << opened.out.toStdString();
  const ToolRun drawn = qeltool({"svg", dxf, "--layer", "0"});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err.toStdString();
  QXmlStreamReader xml(drawn.out);
  QString viewBox;
  int shapes = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"svg")
      viewBox = xml.attributes().value(QStringLiteral("viewBox")).toString();
    if (xml.name() != u"g" && xml.name() != u"svg" && xml.name() != u"desc") ++shapes;
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(shapes, 10);  // the drawing's lines, arcs, circles and hatch
  // The view box is the board's box in millimetres: west, south turned over, width, height.
  EXPECT_EQ(viewBox, QStringLiteral("-92.05 4.125 192.1 21.153"));

  const struct {
    const char* name;
    QStringList args;
    const char* error;
  } kRefused[] = {
      {"BoardViewOfLayerZero", {"svg", dxf}, "draw one with --layer: 0 (Not used)"},
      {"NoSuchLayer",
       {"svg", dxf, "--layer", "1280"},
       "The board has no layer 1280; its layers with features: 0 (Not used)"},
      {"Placements",
       {"svg", testDataDir() + "/cadreaders/pnp/pptAltium.txt", "--layer", "4240"},
       "layer 4240 of "},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.name);
    const QString out = dir.filePath(QString::fromLatin1(c.name) + ".svg");
    const ToolRun run = qeltool(c.args + QStringList{"-o", out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.error))) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
  }
}

// "open --step" opens the step of that name or fails naming the steps the file has.
TEST(Qeltool, OpenOfAStepTheFileDoesNotHaveFails) {
  const QString gbr = corpusDir() + QStringLiteral("/tracespace-gerbers/pads/circle.gbr");
  const ToolRun run = qeltool({"open", gbr, "--step", "nosuch"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(run.out.contains("Step:")) << run.out.toStdString();
  EXPECT_TRUE(run.err.contains(gbr + " has no step \"nosuch\"; its steps: one without a name"))
      << run.err.toStdString();
}

// "export" names each file after what it now holds: Gerber read from a DXF drawing or a
// placement list is written as ".gbr", and reads back as Gerber with the features it had.
TEST(Qeltool, ExportNamesFilesAfterTheirContent) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* name;
    QString input;
    QStringList files;
  } kCases[] = {
      {"Dxf", testDataDir() + "/cadreaders/dxf/geometry-mm.dxf", {"geometry-mm.gbr"}},
      {"Placements",
       testDataDir() + "/cadreaders/pnp/pptAltium.txt",
       {"pptAltium.gbr", "pptAltium_4241.gbr"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString folder = dir.filePath(QString::fromLatin1(c.name));
    const ToolRun run = qeltool({"export", c.input, folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), c.files);
    for (const QString& file : c.files) {
      const ToolRun type = qeltool({"type", QDir(folder).filePath(file)});
      EXPECT_TRUE(type.out.contains(QStringLiteral("Gerber"))) << type.out.toStdString();
      EXPECT_EQ(qeltool({"read", QDir(folder).filePath(file)}).exitCode, 0) << file.toStdString();
    }
  }
}

// Archives are read within one set of limits, counted on the bytes as they come out, by every
// command: a member whose header states 400,000 bytes for 64 MiB, in a customer's archive or as a
// product's board, and an archive of more members than an archive may hold, are refused with the
// limit they passed, and nothing is written.
TEST(Qeltool, ArchivesBeyondTheirLimitsAreRefusedByEveryCommand) {
  QEL_REQUIRE_PEER("python3");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  runPeer(QStringLiteral("python3"),
          {"-c",
           "import struct, zlib, zipfile\n"
           "def understated(path, name, size, declared):\n"
           "    run = b''.join(bytes([65 + i % 26]) * (300 + i * 7 % 900) for i in range(4000))\n"
           "    data = (run * (size // len(run) + 1))[:size]\n"
           "    body = zlib.compressobj(6, zlib.DEFLATED, -15)\n"
           "    packed = body.compress(data) + body.flush()\n"
           "    crc = zlib.crc32(data)\n"
           "    def header(central):\n"
           "        h = struct.pack('<I', 0x02014b50 if central else 0x04034b50)\n"
           "        if central: h += struct.pack('<H', 20)\n"
           "        h += struct.pack('<HHHHHIIIHH', 20, 0, 8, 0, 0x21, crc, len(packed), declared, "
           "len(name), 0)\n"
           "        if central: h += struct.pack('<HHHII', 0, 0, 0, 0, 0)\n"
           "        return h + name\n"
           "    local = header(False) + packed\n"
           "    cd = header(True)\n"
           "    open(path, 'wb').write(local + cd + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, "
           "1, len(cd), len(local), 0))\n"
           "understated('customer.zip', b'top.gbr', 64 << 20, 400000)\n"
           "understated('product.zip', b'board.qel', 64 << 20, 400000)\n"
           "with zipfile.ZipFile('many.zip', 'w') as z:\n"
           "    for i in range(5001): z.writestr('m%d.txt' % i, b'x')\n"},
          dir.path());
  const QString customer = dir.filePath("customer.zip");
  const QString product = dir.filePath("product.zip");
  const QString many = dir.filePath("many.zip");
  const QString understated = "unpacks to more than the 400000 bytes its header states";
  const QString tooMany = "holds more than 5000 members, the most an archive may hold";
  // clang-format off
  const struct { const char* name; QStringList args; QString error; } kCases[] = {
      {"OpenCustomer",      {"open", customer},                            understated},
      {"SvgCustomer",       {"svg", customer, "-o", dir.filePath("c.svg")}, understated},
      {"ExportCustomer",    {"export", customer, dir.filePath("c")},       understated},
      {"DumpProduct",       {"dump", product},                             understated},
      {"RoundtripProduct",  {"roundtrip", product},                        understated},
      {"SvgProduct",        {"svg", product, "-o", dir.filePath("p.svg")},  understated},
      {"OpenMany",          {"open", many},                                tooMany},
      {"ExportMany",        {"export", many, dir.filePath("m")},           tooMany},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = qeltool(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList({"customer.zip", "many.zip", "product.zip"}));
}

namespace {

// The board's box as "open" prints it (nm: west, south, east, north).
std::vector<qint64> boardBox(const QString& out) {
  static const QRegularExpression kBox(QStringLiteral("\nBoard box: (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)\n"));
  const QRegularExpressionMatch m = kBox.match(out);
  if (!m.hasMatch()) return {};
  return {m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong(),
          m.captured(4).toLongLong()};
}

}  // namespace

// A customer's archive of two copper files and a board.GKO that holds one short rout and makes no
// contour: a slit of 0.45 mm 1 nm off level, a rout of 2.1 mm at 45 degrees, a bent one of 5 + 2 mm.
// Each lies within the copper's reach and covers a speck of it: no board's edge, the board is as
// large as its copper, in "open"'s box and in the picture. An outline drawn without closing keeps
// its box as the board's when it goes round the copper, or when the copper overreaches it a little
// (pads whose halves stand past the edge).
TEST(Qeltool, ShortRoutOnTheOutlineIsNoBoard) {
  QEL_REQUIRE_PEER("zip");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Pads of 1 mm: the copper reaches from (49.5, 19.5) to (90.5, 45.5) mm.
  writeTestFile(dir.filePath("board.GTL"),
                "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.0*%\nD10*\nX50000000Y20000000D03*\n"
                "X90000000Y45000000D03*\nM02*\n");
  writeTestFile(dir.filePath("board.GBL"),
                "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.0*%\nD10*\nX70000000Y30000000D03*\nM02*\n");
  const std::vector<qint64> copper{49500000, 19500000, 90500000, 45500000};
  // clang-format off
  const struct { const char* name; const char* aperture; const char* strokes; std::vector<qint64> box; const char* viewBox; } kCases[] = {
      {"Slit",     "0.2",  "X68875000Y35799999D02*\nX69325000Y35800000D01*\n",                        copper, "49.5 -19.5 41.0 26.0"},
      {"Diagonal", "0.45", "X68000000Y35000000D02*\nX69500000Y36500000D01*\n",                        copper, "49.5 -19.5 41.0 26.0"},
      {"Bent",     "0.45", "X68000000Y35000000D02*\nX73000000Y35000000D01*\nX73000000Y37000000D01*\n", copper, "49.5 -19.5 41.0 26.0"},
      {"OpenFrameRoundTheCopper", "0.2",
       "X48000000Y18000000D02*\nX92000000Y18000000D01*\nX92000000Y47000000D01*\nX48000000Y47000000D01*\n",
       {48000000, 18000000, 92000000, 47000000}, nullptr},
      {"OpenFrameThePadsOverreach", "0.2",
       "X50000000Y20000000D02*\nX90000000Y20000000D01*\nX90000000Y45000000D01*\nX50000000Y45000000D01*\n",
       {50000000, 20000000, 90000000, 45000000}, nullptr},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    writeTestFile(dir.filePath("board.GKO"), QByteArray("%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,") + c.aperture +
                                                 "*%\nD10*\n" + c.strokes + "M02*\n");
    const QString archive = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".zip"));
    runPeer(QStringLiteral("zip"), {"-q", archive, "board.GTL", "board.GBL", "board.GKO"}, dir.path());
    const ToolRun run = qeltool({"open", archive});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_GT(tableRow(run.out, 260).features, 0) << run.out.toStdString();  // linked as the outline
    EXPECT_EQ(boardBox(run.out), c.box) << run.out.toStdString();
    EXPECT_TRUE((run.out + run.err).contains("No board contour was made from the outline board.GKO")) << run.out.toStdString();
    if (!c.viewBox) continue;
    const ToolRun svg = qeltool({"svg", archive});
    ASSERT_EQ(svg.exitCode, 0) << svg.err.toStdString();
    EXPECT_TRUE(svg.out.startsWith(QStringLiteral("<svg viewBox=\"") + QLatin1String(c.viewBox) + u'"'))
        << svg.out.left(80).toStdString();
  }
}

// The top copper of a real four-layer board cut off in the middle of a coordinate, zipped with the
// rest of the board: "open" tells that the file is cut short and draws what its whole statements
// hold, the same as the file ended after its last "*" with its stop code: the region it was cut in
// as far as it goes, closed, and the unfinished coordinate no vertex of it. A small
// top copper cut so shows it in the board's box: its last stroke would run to (30, 0) mm.
TEST(Qeltool, OpenOfAnArchiveDrawsOnlyTheWholeStatementsOfAFileCutShort) {
  QEL_REQUIRE_PEER("zip");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString board = corpusDir() + QStringLiteral("/gerbv/example/hellboard/");
  QFile front(board + QStringLiteral("hellboard.front.gbr"));
  ASSERT_TRUE(front.open(QIODevice::ReadOnly));
  const QByteArray whole = front.readAll();
  // Two digits into the first X coordinate past the half.
  const qsizetype x = whole.indexOf("\nX", whole.size() / 2) + 1;
  ASSERT_GT(x, 0);
  ASSERT_TRUE(std::isdigit(uchar(whole.at(x + 3))));
  const QByteArray midCoordinate = whole.left(x + 3);
  const QByteArray lastBlock = whole.left(whole.lastIndexOf('*', x) + 1) + "M02*\r\n";
  const QStringList others{"hellboard.back.gbr", "hellboard.group1.gbr", "hellboard.group2.gbr",
                           "hellboard.plated-drill.cnc"};
  for (const QString& other : others) QFile::copy(board + other, dir.filePath(other));
  auto archiveWith = [&](const char* name, const QByteArray& top) {
    writeTestFile(dir.filePath("hellboard.front.gbr"), top);
    const QString archive = dir.filePath(QString::fromLatin1(name));
    runPeer(QStringLiteral("zip"), QStringList{"-q", archive, "hellboard.front.gbr"} + others, dir.path());
    return archive;
  };
  const QString cut = archiveWith("cut.zip", midCoordinate), ended = archiveWith("ended.zip", lastBlock);

  const ToolRun run = qeltool({"open", cut});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("hellboard.front.gbr")) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("is cut short")) << run.err.toStdString();
  const ToolRun reference = qeltool({"open", ended});
  ASSERT_EQ(tableRow(reference.out, 1280).features, tableRow(run.out, 1280).features) << run.out.toStdString();
  EXPECT_EQ(boardBox(run.out), boardBox(reference.out));
  // Written back, each layer is the same file line for line, the creation time apart: the top
  // copper's contours the same, vertex by vertex.
  ASSERT_EQ(qeltool({"export", cut, dir.filePath("cut")}).exitCode, 0);
  ASSERT_EQ(qeltool({"export", ended, dir.filePath("ended")}).exitCode, 0);
  const QStringList written = QDir(dir.filePath("cut")).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(written, QDir(dir.filePath("ended")).entryList(QDir::Files, QDir::Name));
  ASSERT_GE(written.size(), 5);
  for (const QString& file : written) {
    SCOPED_TRACE(file.toStdString());
    QFile a(dir.filePath("cut/" + file)), b(dir.filePath("ended/" + file));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    auto lines = [](QFile& f) {
      QList<QByteArray> kept = f.readAll().split('\n');
      kept.removeIf([](const QByteArray& l) { return l.startsWith("%TF.CreationDate,"); });
      return kept;
    };
    const QList<QByteArray> got = lines(a), want = lines(b);
    ASSERT_GT(want.size(), 10);
    EXPECT_TRUE(got == want) << got.size() << " lines against " << want.size();
  }

  writeTestFile(dir.filePath("board.GTL"), "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\nX10000000Y10000000D02*\n"
                                           "X20000000Y20000000D01*\nX30000000Y2");
  writeTestFile(dir.filePath("board.GBL"), "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX15000000Y15000000D03*\nM02*\n");
  runPeer(QStringLiteral("zip"), {"-q", dir.filePath("small.zip"), "board.GTL", "board.GBL"}, dir.path());
  const ToolRun small = qeltool({"open", dir.filePath("small.zip")});
  ASSERT_EQ(small.exitCode, 0) << small.err.toStdString();
  EXPECT_EQ(boardBox(small.out), (std::vector<qint64>{9950000, 9950000, 20050000, 20050000})) << small.out.toStdString();
  EXPECT_TRUE(small.err.contains("is cut short")) << small.err.toStdString();
}
