// The import window's package, outputs and specification commands offscreen, read back by the
// peers a fabricator uses (unzip, gerbv) and against the local server.

#include "ServerProcess.h"
#include "TestPaths.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "backend/ZivProductBackend.h"
#include "board/QelData.h"
#include "camimport/InputMemo.h"
#include "camimport/MainGraphic.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/fraTabDrill.h"
#include "camimport/ufrmImport.h"
#include "drawings/PDFUtils.h"
#include "fileset/fraFileGrid.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"
#include "platform/Dataset.h"
#include "shell/dlgInputMemo.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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
  p.waitForFinished(60000);
  if (code) *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool has(const char* program) {
  return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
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

  QTemporaryDir root;
};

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

  if (!has("gerbv")) GTEST_SKIP() << "gerbv is not installed";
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
  EXPECT_TRUE(w->MakeStackupDrawing().isEmpty());  // no stack-up chosen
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
  w->edtDescr->setText(QStringLiteral("Motor driver"));
  const int32_t bottomSolder = w->Product()->SolderBotID();
  w->Action(QStringLiteral("actOpsPrototype"))->trigger();
  w->Action(QStringLiteral("actOpsPrototype"))->trigger();
  EXPECT_EQ(w->edtDescr->text(), QStringLiteral("Prototype Motor driver"));
  EXPECT_EQ(w->Product()->FinishID(), 6);
  EXPECT_EQ(w->Product()->SolderTopID(), 8);
  EXPECT_EQ(w->Product()->SolderBotID(), bottomSolder);

  const QString broken = root.filePath(QStringLiteral("broken.cdjson"));
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{ not json");
  f.close();
  const TtrnProduct* product = w->Product();
  const QString specs = product->NVPs();
  {
    ScriptedInputs inputs({}, {broken, testDataDir() + QStringLiteral("/circuitdata/full.cdjson")});
    w->Action(QStringLiteral("actOpsCircuitData"))->trigger();
    EXPECT_TRUE(messages.texts().last().startsWith(QStringLiteral("could not read broken.cdjson: ")));
    EXPECT_EQ(w->Product(), product);
    EXPECT_EQ(w->Product()->NVPs(), specs);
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

}  // namespace
