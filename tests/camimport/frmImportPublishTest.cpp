// The import window's package, outputs and specification commands offscreen, read back by the
// peers a fabricator uses (unzip, gerbv) and against the local server.

#include "GerbvRender.h"
#include "GraphicFixture.h"
#include "PeerRequired.h"
#include "TestPaths.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "camimport/MainGraphic.h"
#include "camimport/dlgImportChecklist.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/fraTabDrill.h"
#include "camimport/ufrmImport.h"
#include "drawings/PDFUtils.h"
#include "fileset/dlgExportCam.h"
#include "fileset/fraFileGrid.h"
#include "panel/PanelDrawingHooks.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnCompactBuild.h"
#include "product/trnProduct.h"
#include "readers/DrillConventions.h"
#include "readers/OldMosKit.h"
#include "server/ServerProcess.h"
#include "specs/fraProdSpecBrd.h"
#include "widgets/InputMemo.h"
#include "widgets/dlgInputMemo.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// hellboard with a second, unplated drill program beside its plated one.
QStringList hellboardWithNpth(const QString& dir) {
  const QString src = corpusDir() + QStringLiteral("/gerbv/example/hellboard/");
  QStringList files;
  for (const char* name : {"hellboard.front.gbr", "hellboard.back.gbr", "hellboard.plated-drill.cnc"}) {
    const QString to = dir + u'/' + QString::fromLatin1(name);
    QFile::copy(src + QString::fromLatin1(name), to);
    files << to;
  }
  QFile npth(dir + QStringLiteral("/hellboard.npth-drill.cnc"));
  if (npth.open(QIODevice::WriteOnly))
    npth.write("M48\nINCH,TZ\nT1C0.125\n%\nT1\nX005000Y005000\nX010000Y005000\nM30\n");
  files << npth.fileName();
  QFile outline(dir + QStringLiteral("/hellboard.outline.gbr"));  // the board's edge, 4 x 4 inch
  if (outline.open(QIODevice::WriteOnly))
    outline.write("%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0100*%\nD10*\nX0Y0D02*\nX40000Y0D01*\nX40000Y40000D01*\n"
                  "X0Y40000D01*\nX0Y0D01*\nM02*\n");
  files << outline.fileName();
  return files;
}

// The board's stream less the program-wide next object ID after the header (bytes 10-13),
// which any object made meanwhile moves on.
QByteArray boardBytes(TfrmImport& w) {
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  w.Graphic()->Graphic().Board()->WriteToStream(b);
  QByteArray bytes = b.data();
  return bytes.remove(10, 4);
}

QString run(const QString& program, const QStringList& args, int* code = nullptr) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(-1);
  if (code) *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Missing, the peer's check is left out; on a CI machine that is a failure.
bool has(const char* program) {
  return peerPresent(QString::fromLatin1(program));
}

class ImportPublishTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    setAppPathsRootForTesting(root.path());
    TIniFile ini(ConfigIniPath());
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("OpenFiles"), false);
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), true);
  }
  void TearDown() override { setAppPathsRootForTesting({}); }

  std::unique_ptr<TfrmImport> shown(ImportWindowServices services = {}) {
    auto w = std::make_unique<TfrmImport>(std::move(services));
    w->FileGrid()->Grid().View.AskOpenFiles = [](const QString&) { return QStringList(); };
    w->resize(1400, 900);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
  }

  // The board of the package tests: hellboard and an unplated drill, outlined, named "A.B".
  std::unique_ptr<TfrmImport> outlinedBoard(ImportWindowServices services = {}) {
    auto w = shown(std::move(services));
    EXPECT_TRUE(w->AddFiles(hellboardWithNpth(root.path())));
    TMainGraphic& g = w->Graphic()->Graphic();
    g.AutoContour();
    w->edtName->setText(QStringLiteral("A.B"));
    w->UpdateProductFromBoard();
    return w;
  }

  // The services of a window that publishes as user on the server, for the user's own company.
  static ImportWindowServices publishingAs(const QString& user, const ServerProcess& server, TdmAccessZIV& access) {
    access.SetServerUrl(server.Url());
    access.SetTimeoutMs(20000);
    access.Login(user, kDemoPassword);
    ImportWindowServices services;
    services.access = &access;
    services.selectOwner = [](const QString&, const QString&, QString&) { return 0; };
    return services;
  }

  QTemporaryDir root;
};

// The route layer of a package ("---.gbr" with its cutter list) imported again and linked to the
// outline gives the board's routes back: the same outline, the same routed length.
TEST_F(ImportPublishTest, ThePackagesRouteLayerReadBackGivesTheRoutes) {
  ScriptedMessages messages;
  auto w = outlinedBoard();
  TMainGraphic& g = w->Graphic()->Graphic();
  // Beside the outline, a 1 mm cut-out routed inside the board.
  const TQelPoint c = g.BoardSize().GetCenter();
  const int outline = g.RoutCount();
  ASSERT_GT(outline, 0);
  auto cut = brushLayer(260);
  addRect(*cut, c.X / 1e6, c.Y / 1e6, c.X / 1e6 + 3, c.Y / 1e6 + 2, 900001);
  g.SelectIntoHighlight(featuresOf(*cut));
  g.AddRoutes(1, kMm, false, 0);
  ASSERT_EQ(g.RoutCount(), outline + 1);
  QByteArray zip;
  ASSERT_TRUE(w->BuildPublishPackage(QStringLiteral("A_B"), zip));
  const ZipArchive package(zip);
  const QDir again(root.filePath(QStringLiteral("again")));
  ASSERT_TRUE(again.mkpath(QStringLiteral(".")));
  QStringList files;
  for (const char* name : {"A_B---.gbr", "fresedim.txt"}) {
    files << writeTestFile(again.filePath(QString::fromLatin1(name)), package.Read(QString::fromLatin1(name)));
  }
  auto w2 = shown();
  ASSERT_TRUE(w2->AddFiles(files));
  TFileGrid& grid = w2->FileGrid()->Grid();
  qsizetype routes = -1;
  for (qsizetype i = 0; i < grid.FileCount(); ++i)
    if (grid.Files(i)->FullName().endsWith(QStringLiteral("---.gbr"))) routes = i;
  ASSERT_GE(routes, 0);
  if (grid.Files(routes)->Layer().ID != 260) grid.PerformFileLink(routes, 260, true);
  ASSERT_EQ(grid.Files(routes)->Layer().ID, 260);
  // Linked by hand to a drill layer, which reads the file again, the route layer stays on the
  // outline: its name says what it is.
  grid.PerformFileLink(routes, 512, true);
  EXPECT_EQ(grid.Files(routes)->Layer().ID, 260);
  const TMainGraphic& h = w2->Graphic()->Graphic();
  EXPECT_EQ(h.RoutCount(), g.RoutCount());
  EXPECT_FLOAT_EQ(h.RoutLength(), g.RoutLength());
  EXPECT_EQ(h.RoutMinDia(), g.RoutMinDia());
  EXPECT_EQ(h.BoardSize(), g.BoardSize());
}

// A negative-image copper layer keeps its own name in the package, so the fabricator sees the
// plane's polarity: bottom copper linked as negative goes out as "-63", not as positive "-20".
TEST_F(ImportPublishTest, NegativeCopperGoesOutUnderItsOwnSuffix) {
  ScriptedMessages messages;
  auto w = outlinedBoard();
  TFileGrid& grid = w->FileGrid()->Grid();
  qsizetype back = -1;
  for (qsizetype i = 0; i < grid.FileCount(); ++i)
    if (grid.Files(i)->FullName().endsWith(QStringLiteral("hellboard.back.gbr"))) back = i;
  ASSERT_GE(back, 0);
  grid.PerformFileLink(back, 1537, true);
  ASSERT_EQ(grid.Files(back)->Layer().ID, 1537);
  QByteArray zip;
  ASSERT_TRUE(w->BuildPublishPackage(QStringLiteral("A_B"), zip));
  const QStringList names = ZipArchive(zip).Names();
  EXPECT_TRUE(names.contains(QStringLiteral("A_B-63.gbr"))) << names.join(u' ').toStdString();
  EXPECT_FALSE(names.contains(QStringLiteral("A_B-20.gbr")));
  EXPECT_TRUE(names.contains(QStringLiteral("A_B-02.gbr")));
}

// The package a fabricator gets: members in order under the product's base name, every Gerber
// member readable by gerbv, both through-hole programs in one member, both keyed in the mapped
// filter; the board is the same afterwards.
TEST_F(ImportPublishTest, PackageMembersInOrderReadByThePeers) {
  ScriptedMessages messages;
  auto w = outlinedBoard();
  TMainGraphic& g = w->Graphic()->Graphic();
  ASSERT_TRUE(g.ValidContour());
  g.SetMessageToCAM(QStringLiteral("Please keep the logo"));
  const QByteArray before = boardBytes(*w);
  QByteArray zip;
  ASSERT_TRUE(w->BuildPublishPackage(QStringLiteral("A_B"), zip));
  EXPECT_EQ(boardBytes(*w), before);

  const QString file = root.filePath(QStringLiteral("A_B.zip"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(zip);
  out.close();
  QStringList names = ZipArchive(zip).Names();
  if (has("unzip")) {  // the peer's listing, not our reader's
    int code = -1;
    const QString listing = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), file}, &code);
    EXPECT_EQ(code, 0);
    names = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  EXPECT_EQ(names, (QStringList{QStringLiteral("fresedim.txt"), QStringLiteral("A_B---.gbr"),
                                QStringLiteral("A_B-02.gbr"), QStringLiteral("A_B-20.gbr"),
                                QStringLiteral("A_B-xb.gbr"), QStringLiteral("A_B--0.gbr"), QStringLiteral("BoardSpecs.txt"),
                                QStringLiteral("PublishInfo.txt"), QStringLiteral("MessageToCAM.txt")}));
  const ZipArchive read(zip);
  const QString info = QString::fromLocal8Bit(read.Read(QStringLiteral("PublishInfo.txt")));
  EXPECT_TRUE(info.contains(QStringLiteral("\r\n766=")));
  EXPECT_TRUE(info.contains(QStringLiteral("\r\n766.1=")));
  EXPECT_TRUE(info.contains(QStringLiteral("Files common name: ")));
  EXPECT_EQ(read.Read(QStringLiteral("MessageToCAM.txt")), QByteArray("Please keep the logo\r\n"));

  if (!has("gerbv")) QEL_PEER_MISSING("gerbv");
  QTemporaryDir pics;
  for (const QString& name : names) {
    if (!name.endsWith(QStringLiteral(".gbr"))) continue;
    SCOPED_TRACE(name.toStdString());
    const QString gbr = pics.filePath(name), png = gbr + QStringLiteral(".png");
    QFile g1(gbr);
    ASSERT_TRUE(g1.open(QIODevice::WriteOnly));
    g1.write(read.Read(name));
    g1.close();
    int code = -1;
    run(QStringLiteral("gerbv"), {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-o"), png,
                                  QStringLiteral("-D50"), QStringLiteral("-b#FFFFFF"),
                                  QStringLiteral("-f#000000FF"), gbr},
        &code);
    EXPECT_EQ(code, 0);
    const QImage img(png);
    ASSERT_FALSE(img.isNull());
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0);
  }
}

// A board drawn away from the origin (its outline from 50, 30 to 90, 60 mm) goes into the
// package with its south-west corner at 0, 0: gerbv finds the copper, the holes and the contour
// there. The board itself is back in place afterwards.
TEST_F(ImportPublishTest, ABoardAwayFromTheOriginIsPackagedAtZero) {
  QEL_REQUIRE_PEER("gerbv");
  ScriptedMessages messages;
  const QDir far(root.filePath(QStringLiteral("far")));
  ASSERT_TRUE(far.mkpath(QStringLiteral(".")));
  const QByteArray head = "%FSLAX46Y46*%\n%MOMM*%\n";
  const QStringList files{
      writeTestFile(far.filePath(QStringLiteral("far.front.gbr")),
                    head + "%ADD10C,2.0*%\n%ADD11C,0.3*%\nD10*\nX60000000Y40000000D03*\nD11*\n"
                           "X60000000Y40000000D02*\nX80000000Y40000000D01*\nM02*\n"),
      writeTestFile(far.filePath(QStringLiteral("far.back.gbr")),
                    head + "%ADD10C,2.0*%\nD10*\nX80000000Y50000000D03*\nM02*\n"),
      writeTestFile(far.filePath(QStringLiteral("far.plated-drill.cnc")),
                    "M48\nMETRIC,TZ\nT1C1.000\n%\nT1\nX60.000Y40.000\nX80.000Y50.000\nM30\n"),
      writeTestFile(far.filePath(QStringLiteral("far.outline.gbr")),
                    head + "%ADD10C,0.1*%\nD10*\nX50000000Y30000000D02*\nX90000000Y30000000D01*\n"
                           "X90000000Y60000000D01*\nX50000000Y60000000D01*\nX50000000Y30000000D01*\nM02*\n"),
  };
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(files));
  TMainGraphic& g = w->Graphic()->Graphic();
  g.AutoContour();
  ASSERT_TRUE(g.ValidContour());
  const TQelBox placed(mm(50, 30), mm(90, 60));
  ASSERT_EQ(g.BoardSize(), placed);
  w->edtName->setText(QStringLiteral("A.B"));
  w->UpdateProductFromBoard();
  const QByteArray before = boardBytes(*w);
  QByteArray zip;
  ASSERT_TRUE(w->BuildPublishPackage(QStringLiteral("A_B"), zip));
  EXPECT_EQ(g.BoardSize(), placed);
  EXPECT_EQ(boardBytes(*w), before);

  const ZipArchive read(zip);
  QTemporaryDir pics;
  const TQelBox window(mm(-3, -3), mm(45, 35));
  // Dark within a pixel of (x, y) mm: a thin line falls on either side of it.
  const auto darkNear = [&](const QImage& img, double x, double y) {
    const int px = int((x + 3) / 25.4 * kDpi), py = int((35 - y) / 25.4 * kDpi);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (img.pixelColor(px + dx, py + dy).lightness() < 128) return true;
    return false;
  };
  const struct {
    const char* member;
    std::vector<std::pair<double, double>> dark, light;
  } kMembers[] = {
      {"A_B-02.gbr", {{10, 10}, {20, 10}, {30, 10}}, {{5, 5}, {35, 25}}},
      {"A_B-20.gbr", {{30, 20}}, {{10, 10}}},
      {"A_B--0.gbr", {{10, 10}, {30, 20}}, {{20, 10}}},
      {"A_B---.gbr", {{0, 15}, {20, 0}, {40, 15}, {20, 30}}, {{20, 15}}},
  };
  for (const auto& m : kMembers) {
    SCOPED_TRACE(m.member);
    const QByteArray bytes = read.Read(QString::fromLatin1(m.member));
    ASSERT_FALSE(bytes.isEmpty());
    const QString path = writeTestFile(pics.filePath(QString::fromLatin1(m.member)), bytes);
    QString errors;
    const QImage img = render(path, window, &errors);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(errors.toStdString(), "");
    for (const auto& [x, y] : m.dark) EXPECT_TRUE(darkNear(img, x, y)) << x << ", " << y;
    for (const auto& [x, y] : m.light) EXPECT_FALSE(darkNear(img, x, y)) << x << ", " << y;
  }
}

// What the package's publishing info says of how the files were taken: the drill programs'
// scale, rotation, mirroring and zeros, the header given to basic Gerber files, who published.
TEST_F(ImportPublishTest, PublishInfoSaysHowTheFilesWereTaken) {
  ScriptedMessages messages;
  auto w = outlinedBoard();
  w->DrillTab()->GlobalButton(2);  // x 2.54
  w->DrillTab()->GlobalButton(90);
  w->DrillTab()->GlobalButton(90);
  w->DrillTab()->GlobalButton(180);
  RememberLeadingZerosOmitted(true);
  struct Forget {
    ~Forget() { ForgetLeadingZerosOmitted(); }
  } forget;
  w->Parser().GerberHeader = QStringLiteral("%FSLAX24Y24*%\r\n%MOIN*%\r\n");
  QByteArray zip;
  ASSERT_TRUE(w->BuildPublishPackage(QStringLiteral("A_B"), zip));
  const QStringList lines = QString::fromLocal8Bit(ZipArchive(zip).Read(QStringLiteral("PublishInfo.txt")))
                                .split(QStringLiteral("\r\n"));
  const auto after = [&](const QString& line) {
    const qsizetype at = lines.indexOf(line);
    return at >= 0 && at + 1 < lines.size() ? lines[at + 1] : QStringLiteral("<missing>");
  };
  EXPECT_EQ(lines.value(0), QStringLiteral("Publishing info for A_B"));
  EXPECT_TRUE(lines.contains(QStringLiteral("Published by:  ()"))) << lines.join(u'|').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Publisher company: ")));
  EXPECT_EQ(after(QStringLiteral("Gerber header used for basic Gerber files:")), QStringLiteral("%FSLAX24Y24*%"));
  EXPECT_EQ(after(QStringLiteral("%FSLAX24Y24*%")), QStringLiteral("%MOIN*%"));
  EXPECT_EQ(after(QStringLiteral("%MOIN*%")), QStringLiteral("Drill scale: 2.54"));
  EXPECT_EQ(after(QStringLiteral("Drill scale: 2.54")), QStringLiteral("Drill rotation: 2"));
  EXPECT_EQ(after(QStringLiteral("Drill rotation: 2")), QStringLiteral("Drill mirror: Yes"));
  EXPECT_EQ(after(QStringLiteral("Drill mirror: Yes")), QStringLiteral("Drill zeros: Trailing"));
}

// The zipped package and the loose files of the test folder carry the same members byte for byte:
// a layer streamed to its member comes out whole in either form.
TEST_F(ImportPublishTest, ZippedAndLooseMembersAreTheSameBytes) {
  ScriptedMessages messages;
  setClockForTesting([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });  // one stamp for both
  struct Restore {
    ~Restore() { setClockForTesting({}); }
  } restore;
  auto w = outlinedBoard();
  ASSERT_TRUE(w->Graphic()->Graphic().ValidContour());
  QByteArray zip;
  ASSERT_TRUE(w->BuildPublishPackage(QStringLiteral("510000"), zip));
  const QString out = root.filePath(QStringLiteral("loose"));
  ASSERT_TRUE(QDir().mkpath(out));
  ASSERT_TRUE(w->BuildPublishPackage(out, QStringLiteral("510000"), nullptr));

  const ZipArchive read(zip);
  QStringList zipped = read.Names();
  zipped.removeAll(QStringLiteral("MessageToCAM.txt"));  // shown instead of written into a folder
  QStringList loose = QDir(out).entryList(QDir::Files, QDir::Name);
  QStringList expected = zipped;
  expected.replace(expected.indexOf(QStringLiteral("fresedim.txt")), QStringLiteral("freseDim.txt"));
  expected.sort();
  EXPECT_EQ(loose, expected);
  EXPECT_GE(zipped.size(), 5);
  for (const QString& name : zipped) {
    SCOPED_TRACE(name.toStdString());
    QFile f(out + u'/' + (name == QStringLiteral("fresedim.txt") ? QStringLiteral("freseDim.txt") : name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = read.Read(name);
    if (name.endsWith(QStringLiteral(".gbr"))) { EXPECT_TRUE(bytes.trimmed().endsWith("M02*")); }
    EXPECT_EQ(f.readAll(), bytes);
  }
}

// Writing into a folder that cannot take the files fails part way; the panel, the zero offset
// and so the board are back as they were.
TEST_F(ImportPublishTest, AFailedMemberWriteLeavesTheBoardAsItWas) {
  ScriptedMessages messages;
  auto w = outlinedBoard();
  ASSERT_TRUE(w->Graphic()->Graphic().ValidContour());
  const QByteArray before = boardBytes(*w);
  const TQelBox size = w->Graphic()->Graphic().BoardSize();
  EXPECT_THROW(w->BuildPublishPackage(root.filePath(QStringLiteral("no/such/folder")), QStringLiteral("510000"), nullptr),
               Exception);
  EXPECT_EQ(boardBytes(*w), before);
  EXPECT_EQ(w->Graphic()->Graphic().BoardSize(), size);
}

// The internal outputs: loose files in the test folder, the route table as "freseDim.txt" and the
// message shown instead of written; the originals byte for byte under the layers' names.
TEST_F(ImportPublishTest, InternalOutputsWriteIntoTheTestFolder) {
  ScriptedMessages messages;
  auto w = outlinedBoard();
  const QString out = root.filePath(QStringLiteral("test"));
  ASSERT_TRUE(QDir().mkpath(out));
  TIniFile(ConfigIniPath()).WriteString(QStringLiteral("Import"), QStringLiteral("TestPath"), out);
  w->Graphic()->Graphic().SetMessageToCAM(QStringLiteral("Route the slot last"));
  for (const char* name : {"actIntUnzipped", "actIntOrig"})  // office rights are another test's
    w->Action(QString::fromLatin1(name))->setEnabled(true);
  w->Action(QStringLiteral("actIntUnzipped"))->trigger();
  const QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
  for (const char* name : {"freseDim.txt", "510000---.gbr", "510000-02.gbr", "510000-20.gbr", "510000--0.gbr",
                           "BoardSpecs.txt", "PublishInfo.txt"})
    EXPECT_TRUE(written.contains(QString::fromLatin1(name))) << name << " in " << written.join(u' ').toStdString();
  EXPECT_FALSE(written.contains(QStringLiteral("MessageToCAM.txt")));
  EXPECT_TRUE(messages.texts().contains(QStringLiteral("Route the slot last")));

  QDir(out).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(out));
  w->Action(QStringLiteral("actIntOrig"))->trigger();
  QFile front(root.filePath(QStringLiteral("hellboard.front.gbr"))), copy(out + QStringLiteral("/410000-02.gbr"));
  ASSERT_TRUE(front.open(QIODevice::ReadOnly));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << QDir(out).entryList(QDir::Files).join(u' ').toStdString();
  EXPECT_EQ(copy.readAll(), front.readAll());
  EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 5);

  QByteArray zip;
  w->SaveOriginalFiles(QString(), QStringLiteral("importhelp"), &zip);
  QStringList names = ZipArchive(zip).Names();
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("hellboard.back.gbr"), QStringLiteral("hellboard.front.gbr"),
                                QStringLiteral("hellboard.npth-drill.cnc"), QStringLiteral("hellboard.outline.gbr"),
                                QStringLiteral("hellboard.plated-drill.cnc")}));
}

// A stack-up with its build-up text brings the drawing member, through the drawing functions.
TEST_F(ImportPublishTest, StackupDrawingJoinsThePackage) {
  const PanelDrawingHooks saved = panelDrawingHooks();
  installPanelDrawings();
  ScriptedMessages messages;
  auto w = outlinedBoard();
  EXPECT_EQ(w->Product()->StyleID(), 0);  // no stack-up chosen yet
  EXPECT_TRUE(w->MakeStackupDrawing().isEmpty());
  w->Product()->SetStyleID(2001);
  w->Product()->SetBuildup(QStringLiteral("1600=P 18 1x1080 35 1400 35 1x1080 18 P"));
  QByteArray zip;
  const bool built = w->BuildPublishPackage(QStringLiteral("A_B"), zip);
  setPanelDrawingHooks(saved);
  ASSERT_TRUE(built);
  const ZipArchive read(zip);
  const QStringList names = read.Names();
  ASSERT_EQ(names.indexOf(QStringLiteral("StackupDrawing.pdf")), names.indexOf(QStringLiteral("PublishInfo.txt")) + 1)
      << names.join(u' ').toStdString();
  EXPECT_TRUE(read.Read(QStringLiteral("StackupDrawing.pdf")).startsWith("%PDF"));
}

// Make prototype: the description once prefixed; finish, and colours only for linked layers.
// CircuitData: a reader error changes nothing and says which file; a good package is taken.
TEST_F(ImportPublishTest, SpecificationCommands) {
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(hellboardWithNpth(root.path())));
  w->Sidebar()->Link(768, QStringLiteral("mask"), 0);
  w->Sidebar()->Link(769, QStringLiteral("legend"), 0);
  w->edtDescr->setText(QStringLiteral("Motor driver"));
  const int32_t bottomSolder = w->Product()->SolderBotID(),
                bottomLegend = w->Product()->LegendBotID();
  w->Action(QStringLiteral("actOpsPrototype"))->trigger();
  w->Action(QStringLiteral("actOpsPrototype"))->trigger();
  EXPECT_EQ(w->edtDescr->text(), QStringLiteral("Prototype Motor driver"));
  EXPECT_EQ(w->Product()->FinishID(), 6);
  EXPECT_EQ(w->Product()->SolderTopID(), 8);
  EXPECT_EQ(w->Product()->SolderBotID(), bottomSolder);
  EXPECT_EQ(w->Product()->LegendTopID(), 5);
  EXPECT_EQ(w->Product()->LegendBotID(), bottomLegend);
  EXPECT_NE(bottomLegend, 5);

  const QString broken = root.filePath(QStringLiteral("broken.cdjson"));
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{ not json");
  f.close();
  const TtrnProduct* product = w->Product();
  const QString full = testDataDir() + QStringLiteral("/circuitdata/full.cdjson");
  {
    ScriptedInputs inputs({}, {broken, full, full});
    QString specs = product->NVPs();
    w->Action(QStringLiteral("actOpsCircuitData"))->trigger();
    EXPECT_TRUE(messages.texts().last().startsWith(QStringLiteral("could not read broken.cdjson: ")));
    EXPECT_EQ(w->Product(), product);
    EXPECT_EQ(w->Product()->NVPs(), specs);
    // A package of another copper count than the board's is refused whole.
    w->Sidebar()->SetCopperLayers(4);
    specs = product->NVPs();
    w->Action(QStringLiteral("actOpsCircuitData"))->trigger();
    EXPECT_EQ(
        messages.texts().last(),
        QStringLiteral("Layer count of product in full.cdjson does not match current layer count"));
    EXPECT_EQ(w->Product(), product);
    EXPECT_EQ(w->Product()->NVPs(), specs);
    w->Sidebar()->SetCopperLayers(2);
    w->Action(QStringLiteral("actOpsCircuitData"))->trigger();
    EXPECT_NE(w->Product()->NVPs(), specs);  // the two-layer package is taken
    EXPECT_EQ(w->Product()->Layers(), 2);
  }
  EXPECT_EQ(TIniFile(ConfigIniPath()).ReadString(QStringLiteral("Paths"), QStringLiteral("ExternalPath"), QString()),
            testDataDir() + QStringLiteral("/circuitdata"));
}

// Against the local server: an office user's publish posts the message to the fabricator as a
// comment; a blank message posts none. A product's specification comes back into a new import,
// an unknown number changes nothing.
TEST_F(ImportPublishTest, PublishedCommentsAndImportedSpecsOnTheServer) {
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.SetTimeoutMs(20000);
  access.Login(QStringLiteral("office"), kDemoPassword);
  ASSERT_TRUE(access.AllowOffice());
  TdmBrowserZIV browser(access);
  TdmOfficeZIV office(access);
  ZivProductBackend backend(browser, office);  // a product is read by its number through it
  struct Restore {
    ProductBackend* previous;
    ~Restore() { setProductBackend(previous); }
  } restore{setProductBackend(&backend)};
  ImportWindowServices services;
  services.access = &access;
  services.selectOwner = [](const QString&, const QString&, QString&) { return 0; };
  QString published[2];
  for (int i = 0; i < 2; ++i) {
    const QString remarks = i == 0 ? QStringLiteral("  Please hurry  ") : QStringLiteral("   ");
    const InputMemoHook previous = setInputMemoHook([&](TdlgInputMemo& dlg) {
      dlg.findChild<QPlainTextEdit*>()->setPlainText(remarks);
      return int(QDialog::Accepted);
    });
    ScriptedMessages messages;
    auto w = outlinedBoard(services);
    w->edtName->setText(QStringLiteral("Commented %1").arg(i));
    w->Action(QStringLiteral("actFileMessage"))->trigger();
    setInputMemoHook(previous);
    published[i] = w->PublishImportedProduct();
    ASSERT_FALSE(published[i].isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 1000));
  }
  MemTable* withRemarks = office.GetComments(6, browser.GetProductId(published[0]));
  ASSERT_TRUE(withRemarks);
  ASSERT_EQ(withRemarks->RecordCount(), 1);
  withRemarks->First();
  EXPECT_EQ(withRemarks->FieldByName(QStringLiteral("Comment")).AsString(), QStringLiteral("Please hurry"));
  MemTable* blank = office.GetComments(6, browser.GetProductId(published[1]));
  EXPECT_TRUE(!blank || blank->RecordCount() == 0);

  ScriptedMessages messages({mrNo});  // keep the name typed here, not the published one's
  auto w = shown(services);
  ASSERT_TRUE(w->AddFiles(hellboardWithNpth(root.path())));
  w->edtName->setText(QStringLiteral("Second"));
  const QString before = w->Product()->NVPs();
  {
    ScriptedInputs inputs({QStringLiteral("999999")});
    w->Action(QStringLiteral("actOpsImport"))->trigger();
  }
  EXPECT_EQ(messages.texts().last(), QStringLiteral("Product 999999 not found"));
  EXPECT_EQ(w->Product()->NVPs(), before);
  w->Sidebar()->SetCopperLayers(4);  // the published product has two: refused, nothing changes
  const QString fourLayers = w->Product()->NVPs();
  {
    ScriptedInputs inputs({published[0]});
    w->Action(QStringLiteral("actOpsImport"))->trigger();
  }
  EXPECT_EQ(messages.texts().last(), QStringLiteral("Layer count of product ") + published[0] +
                                         QStringLiteral(" does not match current layer count"));
  EXPECT_EQ(w->Product()->NVPs(), fourLayers);
  w->Sidebar()->SetCopperLayers(2);
  {
    ScriptedInputs inputs({published[0]});
    w->Action(QStringLiteral("actOpsImport"))->trigger();
  }
  EXPECT_TRUE(messages.texts().contains(QStringLiteral("Do you wish to use the product name (Commented 0) from product ") +
                                        published[0] + QStringLiteral(" in the new product?")))
      << messages.texts().join(u'|').toStdString();
  EXPECT_EQ(w->edtName->text(), QStringLiteral("Second"));
  EXPECT_EQ(w->Product()->Name(), QStringLiteral("Second"));
  EXPECT_TRUE(w->Product()->ProdNr().isEmpty());
}

// Published, the package goes from its file to the server as it is sent: the server keeps the
// very package the window builds for that number.
TEST_F(ImportPublishTest, TheServerKeepsThePackageAsBuilt) {
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  setClockForTesting([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });  // one stamp for both
  struct Restore {
    ~Restore() { setClockForTesting({}); }
  } restore;
  TdmAccessZIV access;
  const ImportWindowServices services = publishingAs(QStringLiteral("demo"), server, access);
  ScriptedMessages messages;
  auto w = outlinedBoard(services);
  const QString number = w->PublishImportedProduct();
  ASSERT_FALSE(number.isEmpty()) << messages.texts().join(u'|').toStdString();
  TdmBrowserZIV browser(access);
  const auto stored = browser.GetProductFile(browser.GetProductId(number));
  ASSERT_TRUE(stored);
  QByteArray built;
  ASSERT_TRUE(w->BuildPublishPackage(number, built));
  // Every member is kept as built; the server adds the board it makes of them.
  QByteArray kept = stored->data();
  EXPECT_TRUE(kept.startsWith("QEL")) << "stored as a product file";
  RestoreZipSignature(kept);
  const ZipArchive keptZip(kept), builtZip(built);
  EXPECT_EQ(keptZip.Names(), builtZip.Names() + QStringList{QStringLiteral("board.qel")});
  for (const QString& name : builtZip.Names()) EXPECT_EQ(keptZip.Read(name), builtZip.Read(name)) << name.toStdString();
  EXPECT_TRUE(builtZip.Names().contains(number + QStringLiteral("-02.gbr")));
}

// A server that refuses the package: the user reads why, no number is announced, the window
// stays open with the work.
TEST_F(ImportPublishTest, ARefusedPackageIsNotReportedAsPublished) {
  ServerProcess server({QStringLiteral("--max-body-mb"), QStringLiteral("1")});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  TdmAccessZIV access;
  const ImportWindowServices services = publishingAs(QStringLiteral("demo"), server, access);
  // Assembly instructions that no deflating makes small: the package is above a megabyte.
  QStringList files = hellboardWithNpth(root.path());
  QFile instructions(root.filePath(QStringLiteral("instructions.pdf")));
  ASSERT_TRUE(instructions.open(QIODevice::WriteOnly));
  QRandomGenerator random{7};
  for (int i = 0; i < 300000; ++i) {
    const quint32 word = random.generate();
    instructions.write(reinterpret_cast<const char*>(&word), sizeof word);
  }
  instructions.close();
  files << instructions.fileName();
  ScriptedMessages messages;
  auto w = shown(services);
  ASSERT_TRUE(w->AddFiles(files));
  TFileGrid& grid = w->FileGrid()->Grid();
  grid.PerformFileLink(grid.FileCount() - 1, 144, true);
  ASSERT_TRUE(grid.Files(grid.FileCount() - 1)->Layer().IsDocumentation());
  w->Graphic()->Graphic().AutoContour();
  w->edtName->setText(QStringLiteral("Refused"));
  w->UpdateProductFromBoard();
  EXPECT_TRUE(w->PublishImportedProduct().isEmpty());
  const QStringList told = messages.texts();
  ASSERT_FALSE(told.isEmpty());
  EXPECT_EQ(told.last(), QStringLiteral("The request body is larger than the server accepts (1048576 bytes)\n"
                                        "Error during call to browser/publishproduct"));
  for (const QString& text : told) EXPECT_FALSE(text.startsWith(QStringLiteral("The new product number is")));
  EXPECT_TRUE(w->MRPProdNr().isEmpty());
  EXPECT_TRUE(w->isVisible());
}

// An ODB++ set: the job's other files under their own names, the archive as "ODBdata" with its
// extension, the layer tree's mapping in the publish information; a span whose layers the board
// lacks writes no member.
TEST_F(ImportPublishTest, OdbJobMembersComeFromTheWindowsTrees) {
  if (!has("tar")) QEL_PEER_MISSING("tar");
  const QString job = root.filePath(QStringLiteral("job"));
  ASSERT_TRUE(QDir().mkpath(job + QStringLiteral("/matrix")));
  ASSERT_TRUE(QDir().mkpath(job + QStringLiteral("/steps/pcb")));
  for (const auto& [name, text] : {std::pair{"/matrix/matrix", "STEP {\n COL=1\n NAME=PCB\n}\n"},
                                   std::pair{"/steps/pcb/stephdr", "UNITS=MM\n"}}) {
    QFile f(job + QString::fromLatin1(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  int code = -1;
  QProcess tar;
  tar.setWorkingDirectory(root.path());
  tar.start(QStringLiteral("tar"), {QStringLiteral("czf"), QStringLiteral("board.tgz"), QStringLiteral("job")});
  ASSERT_TRUE(tar.waitForFinished(-1));
  code = tar.exitCode();
  ASSERT_EQ(code, 0);
  ScriptedMessages messages;
  auto w = shown();
  w->AddFiles({root.filePath(QStringLiteral("board.tgz"))});
  ASSERT_TRUE(w->FileGrid()->Grid().IsODB());
  QTreeWidget *layers = nullptr, *files = nullptr;
  for (QTreeWidget* t : w->findChildren<QTreeWidget*>()) {
    if (t->headerItem()->text(1) == QStringLiteral("Linked to")) layers = t;
    if (t->headerItem()->text(0) == QStringLiteral("Other files")) files = t;
  }
  ASSERT_TRUE(layers && files);
  layers->clear();
  files->clear();
  const auto row = [&](const char* name, const char* linked, int32_t layer, int32_t span) {
    auto* item = new QTreeWidgetItem(layers, {QString::fromLatin1(name), QString::fromLatin1(linked)});
    item->setData(1, Qt::UserRole, layer);
    item->setData(2, Qt::UserRole, span);
  };
  row("PROFILE", "Contour", 256, 0);
  row("top", "Copper top", 1280, 0);
  row("drill", "Drill layer 1", 512, 766);
  row("via", "Drill layer 2", 513, 736);
  auto* readme = new QTreeWidgetItem(files, {QStringLiteral("readme.txt")});
  readme->setData(0, Qt::UserRole, QByteArray("see the fab notes"));
  w->edtName->setText(QStringLiteral("A.B"));
  w->UpdateProductFromBoard();

  QByteArray zip;
  ASSERT_TRUE(w->BuildPublishPackage(QStringLiteral("A_B"), zip));
  const ZipArchive read(zip);
  const QStringList names = read.Names();
  EXPECT_TRUE(names.contains(QStringLiteral("readme.txt")));
  EXPECT_EQ(read.Read(QStringLiteral("readme.txt")), QByteArray("see the fab notes"));
  ASSERT_TRUE(names.contains(QStringLiteral("ODBdata.tgz"))) << names.join(u' ').toStdString();
  QFile archive(root.filePath(QStringLiteral("board.tgz")));
  ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
  EXPECT_EQ(read.Read(QStringLiteral("ODBdata.tgz")), archive.readAll());
  EXPECT_FALSE(names.contains(QStringLiteral("A_B--0.gbr")));
  const QString info = QString::fromLocal8Bit(read.Read(QStringLiteral("PublishInfo.txt")));
  EXPECT_TRUE(info.contains(QStringLiteral("\r\nODB++ matrix to Tarnis layer mapping\r\nPROFILE\tContour\r\n"
                                           "top\tCopper top\r\ndrill\tDrill layer 1\r\n")))
      << info.toStdString();
  EXPECT_FALSE(info.contains(QStringLiteral("Autolink filter name")));
}

// An old order package adds its order information and, with remarks, its remarks; its remark
// texts join the message to the fabricator.
TEST_F(ImportPublishTest, OldOrderPackageMembers) {
  if (!has("zip") || !has("unzip")) QEL_PEER_MISSING("zip");
  using namespace oldmoskit;
  const QByteArray package =
      pack({{QStringLiteral("tarnis1.mos"), settings("PCAD")},
            {QStringLiteral("tarnis2.mos"), layer("top.gbr", 3, 0, 1)},
            {QStringLiteral("tarnisca.mos"), {}},
            {QStringLiteral("tarnisda.mos"), {}},
            {QStringLiteral("tarnis5.mos"), {}},
            {QStringLiteral("tarniso.mos"), "NUMX=1\r\nNUMY=1\r\nFRAME=0\r\nPANELSPACE=0\r\nORDER=77\r\n"},
            {QStringLiteral("tarnisre.mos"), "NUMOFREMARKS=1\r\n[REMARK_1]\r\nPOSX=0\r\nPOSY=0\r\nLINE_1=No ink here\r\n"},
            {QStringLiteral("top.gbr"), QByteArray("%ADD10C,0.0100*%\r\nG54D10*\r\nX0Y0D02*\r\nX1000Y0D01*\r\nM02*\r\n")}},
           Packer::ZipCrypto);
  ASSERT_FALSE(package.isEmpty());
  QFile f(root.filePath(QStringLiteral("order.zip")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(package);
  f.close();
  ScriptedMessages messages;
  auto w = shown();
  w->AddFiles({f.fileName()});
  ASSERT_TRUE(w->FileGrid()->Grid().IsOldMos());
  QByteArray zip;
  ASSERT_TRUE(w->BuildPublishPackage(QStringLiteral("A_B"), zip));
  const ZipArchive read(zip);
  const QStringList names = read.Names();
  const qsizetype info = names.indexOf(QStringLiteral("TarnisOrderInfo.txt"));
  ASSERT_GE(info, 0) << names.join(u' ').toStdString();
  EXPECT_EQ(names.value(info + 1), QStringLiteral("TarnisRemarks.txt"));
  EXPECT_EQ(names.value(info + 2), QStringLiteral("MessageToCAM.txt"));
  EXPECT_TRUE(read.Read(QStringLiteral("TarnisOrderInfo.txt")).contains("ORDER=77\r\n"));
  EXPECT_TRUE(read.Read(QStringLiteral("MessageToCAM.txt")).contains("No ink here\r\n"));
}

}  // namespace

namespace {

// "Request assistance..." against the local server: with no files only the reminder; with the
// set it mails the files as they were added, under their own names, with the user's note, and
// the mailed zip reads back through unzip with the original bytes.
TEST_F(ImportPublishTest, AssistanceRequestMailsTheOriginalFiles) {
  if (!has("python3") || !has("unzip")) QEL_PEER_MISSING("python3", "unzip");
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.SetTimeoutMs(20000);
  access.Login(QStringLiteral("demo"), kDemoPassword);
  ASSERT_TRUE(access.AllowPublish());
  ImportWindowServices services;
  services.access = &access;
  setClockForTesting([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
  int asked = 0;
  setExportCamHookForTesting([&](TdlgExportCam& dlg) {
    ++asked;
    dlg.memoInfo->setPlainText(QStringLiteral("The drill file is in mm"));
    return int(QDialog::Accepted);
  });
  struct Restore {
    ~Restore() {
      setExportCamHookForTesting({});
      setClockForTesting({});
    }
  } restore;

  ScriptedMessages messages;
  auto w = shown(services);
  QAction* assist = w->Action(QStringLiteral("actHelpAssist"));
  ASSERT_TRUE(assist->isVisible());
  assist->trigger();  // nothing imported yet
  EXPECT_EQ(messages.texts().last(),
            QStringLiteral("Please select the file(s) you wish to import before requesting assistance"));
  EXPECT_EQ(asked, 0);

  const QStringList files = hellboardWithNpth(root.path());
  ASSERT_TRUE(w->AddFiles(files));
  assist->trigger();
  EXPECT_EQ(asked, 1);

  // The last mail of the server's store: subject, body and the attachment written out.
  const QString zipPath = root.filePath(QStringLiteral("mailed.zip"));
  const QString script = QStringLiteral(R"(
import email, email.policy, sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute('SELECT mime FROM mails ORDER BY id DESC LIMIT 1').fetchone()
m = email.message_from_bytes(bytes(row[0]) if not isinstance(row[0], str) else row[0].encode(), policy=email.policy.default)
print(m['Subject'])
att = list(m.iter_attachments())
print(att[0].get_filename())
print('note' if 'The drill file is in mm' in m.get_body(preferencelist=('plain',)).get_content() else 'no note')
open(sys.argv[2], 'wb').write(att[0].get_content())
)");
  int code = -1;
  const QStringList out =
      run(QStringLiteral("python3"), {QStringLiteral("-c"), script, server.DbPath(), zipPath}, &code)
          .split(u'\n');
  ASSERT_EQ(code, 0);
  ASSERT_GE(out.size(), 3);
  EXPECT_EQ(out[0], QStringLiteral("Import assistance for license: %1").arg(access.UserLicenseID()));
  EXPECT_EQ(out[1], QStringLiteral("Import_%1_2601020304.zip").arg(access.UserLicenseID()));
  EXPECT_EQ(out[2], QStringLiteral("note"));

  QStringList names = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zipPath}, &code)
                          .split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(code, 0);
  names.sort();
  QStringList expected;
  for (const QString& f : files) expected << QFileInfo(f).fileName();
  expected.sort();
  EXPECT_EQ(names, expected);
  for (const QString& f : files) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zipPath, QFileInfo(f).fileName()});
    ASSERT_TRUE(unzip.waitForFinished(-1));
    QFile original(f);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(unzip.readAllStandardOutput(), original.readAll()) << f.toStdString();
  }
}

// "Publish" from the menu, offscreen against the local server: the checks' questions, the
// link-filter question, then the modeless checklist. Unconfirmed it closes, tells why and publishes
// nothing; cancelled (by its button or Escape) it says nothing; opened again it still offers
// "Publish", and confirmed it publishes and closes the window.
TEST_F(ImportPublishTest, PublishGoesThroughTheChecklist) {
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.SetTimeoutMs(20000);
  access.Login(QStringLiteral("demo"), kDemoPassword);
  ImportWindowServices services;
  services.access = &access;
  int owners = 0;
  services.selectOwner = [&](const QString&, const QString&, QString&) { return ++owners, 0; };
  // The two masks the files lack, the batch number the board does not place, and the link filter.
  ScriptedMessages messages({mrFirstCommand, mrFirstCommand, mrYes, mrNo});
  auto w = outlinedBoard(services);
  auto* brd = w->findChild<TfraProdSpecBrd*>();
  EXPECT_EQ(brd->edtStackup->text(), QStringLiteral("Choose stackup -->"));  // linking chose none
  brd->SetStackup(2001, QStringLiteral("2001: Standard 1.6mm 1oz"),
                  QStringLiteral("1600=P 18 x 18 P"));
  w->FileGrid()->Grid().SetAutoLink(true);  // linked by names: no filter is current
  ASSERT_EQ(w->FileGrid()->Grid().Filter(), nullptr);
  w->Action(QStringLiteral("actFilePublish"))->trigger();
  QStringList asked;
  for (const MessageRequest& r : messages.requests())
    if (ScriptedMessages::isQuestion(r)) asked << r.text;
  EXPECT_EQ(asked,
            (QStringList{QStringLiteral("You have not specified a solder mask file for Copper top. Do you wish to continue?"),
                         QStringLiteral("You have not specified a solder mask file for Copper bottom. Do you wish to continue?"),
                         QStringLiteral("You have not specified a location for the Product/Batch Number on your board.\r\n"
                                        "Do you wish to continue publishing? \r\n(If you answer Yes, then the number "
                                        "will be placed at an appropriate location by the manufacturer.)"),
                         QStringLiteral("Would you like to save the current file mapping as a link filter?")}));
  auto* checklist = w->findChild<TdlgImportChecklist*>();
  ASSERT_TRUE(checklist);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(checklist));
  EXPECT_EQ(checklist->btnClose->text().remove(u'&'), QStringLiteral("Publish"));
  EXPECT_TRUE(checklist->btnCancel->isVisible());

  QTest::mouseClick(checklist->btnClose, Qt::LeftButton);
  EXPECT_EQ(messages.texts().last(),
            QStringLiteral("You must confirm that you have reviewed the checklist in order to publish a product"));
  EXPECT_FALSE(checklist->isVisible());
  EXPECT_EQ(checklist->btnClose->text().remove(u'&'), QStringLiteral("Close"));
  EXPECT_EQ(owners, 0);

  w->Action(QStringLiteral("actFileChecklist"))->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(checklist));
  EXPECT_EQ(checklist->btnClose->text().remove(u'&'), QStringLiteral("Publish"));
  const qsizetype told = messages.texts().size();
  QTest::mouseClick(checklist->btnCancel, Qt::LeftButton);
  EXPECT_FALSE(checklist->isVisible());
  EXPECT_EQ(messages.texts().size(), told);
  EXPECT_EQ(owners, 0);

  w->Action(QStringLiteral("actFileChecklist"))->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(checklist));
  EXPECT_EQ(checklist->btnClose->text().remove(u'&'), QStringLiteral("Publish"));
  QTest::keyClick(checklist, Qt::Key_Escape);  // closed any other way, it cancels too
  EXPECT_FALSE(checklist->isVisible());
  EXPECT_EQ(messages.texts().size(), told);
  EXPECT_EQ(owners, 0);

  w->Action(QStringLiteral("actFileChecklist"))->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(checklist));
  checklist->chkConfirm->setChecked(true);
  QTest::mouseClick(checklist->btnClose, Qt::LeftButton);
  EXPECT_EQ(owners, 1);
  ASSERT_FALSE(w->MRPProdNr().isEmpty()) << messages.texts().join(u'|').toStdString();
  EXPECT_EQ(messages.texts().last(), QStringLiteral("The new product number is: ") + w->MRPProdNr());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 2000));
  TdmBrowserZIV browser(access);
  const int id = browser.GetProductId(w->MRPProdNr());
  ASSERT_GT(id, 0);
  MemTable* specs = browser.GetProductSpecs(id);
  ASSERT_TRUE(specs && !specs->IsEmpty());
  specs->First();
  EXPECT_EQ(TtrnProduct(specs->FieldByName(QStringLiteral("nvps")).AsString()).StyleID(), 2001);
}

// Windows from "Publish" to the checklist for a board whose notation has lines thinner than the
// standard process prints: the line-width question once, though two checks read the board.
TEST_F(ImportPublishTest, ThinNotationLinesAreAskedAboutOnce) {
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  TdmAccessZIV access;
  auto w = shown(publishingAs(QStringLiteral("demo"), server, access));
  QStringList files = hellboardWithNpth(root.path());
  const QString legend = root.filePath(QStringLiteral("hellboard.legend.gbr"));
  writeTestFile(
      legend,
      "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0040*%\nD10*\nX10000Y10000D02*\nX20000Y10000D01*\n"
      "M02*\n");  // a 0.1 mm line
  files << legend;
  ASSERT_TRUE(w->AddFiles(files));
  TFileGrid& grid = w->FileGrid()->Grid();
  for (qsizetype i = 0; i < grid.FileCount(); ++i)
    if (grid.Files(i)->FullName() == legend) grid.PerformFileLink(i, 769, true);
  w->Graphic()->Graphic().AutoContour();
  w->edtName->setText(QStringLiteral("Thin"));
  w->findChild<TfraProdSpecBrd*>()->SetStackup(2001, QStringLiteral("2001: Standard 1.6mm 1oz"),
                                               QStringLiteral("1600=P 18 x 18 P"));
  grid.SetAutoLink(true);
  ASSERT_EQ(grid.Filter(), nullptr);
  // In the checks' order: the two masks the files lack, thin lines kept (the high-resolution
  // process), the manufacturer places the batch number, no link filter.
  ScriptedMessages messages({mrFirstCommand, mrFirstCommand, mrFirstCommand + 1, mrYes, mrNo});
  w->Action(QStringLiteral("actFilePublish"))->trigger();
  const auto asked = std::count_if(
      messages.requests().begin(), messages.requests().end(), [](const MessageRequest& r) {
        return r.caption == QStringLiteral("Modify notation line widths");
      });
  EXPECT_EQ(asked, 1) << messages.texts().join(u'|').toStdString();
  auto* checklist = w->findChild<TdlgImportChecklist*>();
  ASSERT_TRUE(checklist) << messages.texts().join(u'|').toStdString();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(checklist));
}

// A panel on the board is packaged flat and is back afterwards: the same panel object, the same
// stream (flattening the panel itself used to rename, retag and re-sort its steps' layers).
TEST_F(ImportPublishTest, APanelIsPutBackAfterPackaging) {
  ScriptedMessages messages;
  auto w = outlinedBoard();
  TQelBoard* board = w->Graphic()->Graphic().Board();
  auto panel = std::make_unique<TQelStepContainer>(board);
  std::unique_ptr<TQelStepItem> single = board->SetStep(nullptr);
  TQelStepItem* step = single.get();
  panel->FEmbeddeds.Add(std::move(single))->SetParent(panel.get());
  for (int i = 0; i < 2; ++i)
    panel->AddInstance(std::make_unique<TQelInstanceItem>(step, TQelPoint(i * 110000000, 0), 0.0f, false));
  TQelStepContainer* own = panel.get();
  board->SetStep(std::move(panel));
  const QByteArray before = boardBytes(*w);
  QByteArray zip;
  ASSERT_TRUE(w->BuildPublishPackage(QStringLiteral("A_B"), zip));
  EXPECT_EQ(board->Step(), own);
  EXPECT_EQ(boardBytes(*w), before);
  EXPECT_TRUE(ZipArchive(zip).Names().contains(QStringLiteral("A_B-02.gbr")));
  // The editor's work layers live in the embedded step: give it back before the window goes.
  std::unique_ptr<TQelObject> back = own->FEmbeddeds.ExtractAt(0);
  board->SetStep(std::unique_ptr<TQelStepItem>(static_cast<TQelStepItem*>(back.release())));
}

// A work file added back carries its publish information and message into the next package; its
// route table, now a file of the set, no longer collides with the package's own (the package
// used to fail on the second "fresedim.txt").
TEST_F(ImportPublishTest, AReopenedWorkFileCarriesItsInfoAndMessageOn) {
  ScriptedMessages messages;
  const QString file = root.filePath(QStringLiteral("A_B.tqi"));
  {
    auto w = outlinedBoard();
    w->Graphic()->Graphic().SetMessageToCAM(QStringLiteral("Mill the slot first"));
    ASSERT_TRUE(w->SaveWork(file, QStringLiteral("A_B")));
  }
  messages.add(mrFirstCommand);  // the contour and the outline both look like the board's edge
  auto again = shown();
  ASSERT_TRUE(again->AddFiles({file}));
  const TFileGrid& grid = again->FileGrid()->Grid();
  EXPECT_EQ(grid.Remarks().trimmed(), QStringLiteral("Mill the slot first"));
  for (int32_t id : {1280, 1281}) EXPECT_TRUE(again->Sidebar()->IsLinked(id)) << id;
  again->edtName->setText(QStringLiteral("C"));
  again->UpdateProductFromBoard();
  QByteArray zip;
  ASSERT_TRUE(again->BuildPublishPackage(QStringLiteral("C"), zip));
  const ZipArchive read(zip);
  const QString info = QString::fromLocal8Bit(read.Read(QStringLiteral("PublishInfo.txt")));
  EXPECT_TRUE(info.startsWith(QStringLiteral("Publishing info for C\r\n")));
  EXPECT_TRUE(info.contains(QStringLiteral("\r\n\r\n\r\nPublishing info for A_B\r\n"))) << info.toStdString();
  EXPECT_TRUE(read.Read(QStringLiteral("MessageToCAM.txt")).contains("Mill the slot first\r\n"));
}

// A UL mark for a solder mask the board lacks: the contour export's message is asked; No stops
// the package with nothing written and the board as it was, Yes lets it go on.
TEST_F(ImportPublishTest, UlMarkQuestionDecidesThePackage) {
  for (const int answer : {mrNo, mrYes}) {
    SCOPED_TRACE(answer);
    ScriptedMessages messages;
    auto w = outlinedBoard();
    TMainGraphic& g = w->Graphic()->Graphic();
    TQelLayerItem* symbols = g.LaySymbol();
    TQelShape* mark = symbols->FShapes.Add(std::make_unique<TQelShDrillTool>(1000000, true));
    mark->SetTag(41);  // the UL mark of the top solder mask
    symbols->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(5000000, 5000000), mark));
    const QByteArray before = boardBytes(*w);
    messages.add(answer);
    QByteArray zip;
    EXPECT_EQ(w->BuildPublishPackage(QStringLiteral("A_B"), zip), answer == mrYes);
    EXPECT_EQ(messages.texts().last(),
              QStringLiteral("A UL-mark has been specified for a layer which does not exist. The UL-mark will be "
                             "ignored.Do you wish to continue?"));
    EXPECT_EQ(zip.isEmpty(), answer == mrNo);
    EXPECT_EQ(boardBytes(*w), before);
  }
}

}  // namespace
