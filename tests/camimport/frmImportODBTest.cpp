// The import window with an ODB++ job and an old order package, offscreen with scripted answers.

#include "PeerRequired.h"
#include "TestPaths.h"
#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "cadreaders/QelODBParser.h"
#include "camimport/MainGraphic.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/fraTabDrill.h"
#include "camimport/ufrmImport.h"
#include "fileset/LayerMenus.h"
#include "fileset/fraFileGrid.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"
#include "readers/OldMosKit.h"
#include "server/ServerProcess.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "widgets/OpenDocument.h"
#include "widgets/frmProgress.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Missing, the test is left out; on a CI machine that is a failure.
bool haveTool(const char* tool) {
  return peerPresent(QString::fromLatin1(tool));
}

// Waits without a time limit. A program that cannot be started, crashes or returns anything but 0
// gives false.
bool run(const QString& program, const QStringList& args, const QString& dir) {
  QProcess p;
  p.setWorkingDirectory(dir);
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Creates missing folders first. A failed ASSERT leaves only this helper, so the calling test
// carries on and fails later on the missing file.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Gives each test two temporary folders: one as the root for the program's settings, so the user's
// own are neither read nor changed, and one for the generated jobs. Windows are locals of the test
// body and are therefore destroyed before the folders are removed.
class ImportODBWindowTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    setAppPathsRootForTesting(root.path());
    // Has to be written before a window is made. It turns off OpenFiles, and shown() also answers
    // the file question with an empty list, so that no file dialog can hold up a test.
    TIniFile ini(ConfigIniPath());
    ini.WriteBool(u"Import"_s, u"OpenFiles"_s, false);
  }
  void TearDown() override { setAppPathsRootForTesting({}); }

  // Returns a window that is already exposed, since the tests check visibility, zoom and drawn
  // content. Without arguments there is no server access and hence no session. The caller owns the
  // window.
  std::unique_ptr<TfrmImport> shown(ImportWindowServices services = {}) {
    auto w = std::make_unique<TfrmImport>(std::move(services));
    w->FileGrid()->Grid().View.AskOpenFiles = [](const QString&) { return QStringList(); };
    w->resize(1400, 900);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
  }

  // The generated job zipped with a PDF and a shell script outside its folder.
  QString odbArchive() {
    // Returns an empty string if the generator or zip fails, so callers assert on that before they
    // go on. The zip is made from inside the folder, which keeps the names in it relative.
    const QString dir = work.path();
    const QString script = testDataDir() + u"/../cadreaders/make_odb_fixtures.py"_s;
    if (!run(u"python3"_s, {script, dir}, dir)) return {};
    write(dir + u"/docs/fab.pdf"_s, "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n%%EOF\n");
    write(dir + u"/run.sh"_s, "#!/bin/sh\necho customer code\n");
    if (!run(u"zip"_s, {u"-qr"_s, u"job.zip"_s, u"odbjob"_s, u"docs"_s, u"run.sh"_s}, dir))
      return {};
    return dir + u"/job.zip"_s;
  }

  // Searches column 0 at every depth and takes the first exact match, or gives null if there is
  // none.
  QTreeWidgetItem* rowNamed(QTreeWidget* tree, const QString& name) {
    const QList<QTreeWidgetItem*> found =
        tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }

  // The board keeps ownership of the item. Null means that no layer has this ID, which the tests
  // use to show that an ID has been given up.
  TQelLayerItem* boardLayer(TfrmImport& w, int32_t id) {
    return w.Graphic()->Graphic().Board()->Step()->Layers().GetFirstItemWithLayerID(id);
  }

  QTemporaryDir root;
  QTemporaryDir work;
};

// Submenus and separators are passed over, because an entry without data would read as 0 and could
// be taken for a layer. Null is returned if no entry has the ID.
QAction* menuEntry(QMenu* menu, int32_t layer) {
  for (QAction* a : AllMenuActions(menu))
    if (!a->menu() && !a->isSeparator() && a->data().toInt() == layer) return a;
  return nullptr;
}

}  // namespace

// Follows one job from loading to "New product". The reply for the step question is queued before
// AddFiles, because the question comes up during that call.
TEST_F(ImportODBWindowTest, JobFillsTreesSideBarAndProduct) {
  if (!haveTool("zip")) QEL_PEER_MISSING("zip");
  const QString zip = odbArchive();
  ASSERT_FALSE(zip.isEmpty());
  ScriptedMessages messages{mrFirstCommand + 0};  // the step "pcb"
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({zip}));
  TODBJob* job0 = w->ODBJob();
  ASSERT_NE(job0, nullptr);
  EXPECT_TRUE(w->Unsaved());

  QTreeWidget* tree = w->ODBLayerTree();
  ASSERT_EQ(tree->topLevelItemCount(), 9);  // the profile and eight matrix rows
  EXPECT_EQ(tree->topLevelItem(0)->text(0), u"PROFILE"_s);
  // The IDs are those the matrix rows were linked to during loading, without any click.
  for (int32_t id : {769, 1280, 1282, 1281, 512}) EXPECT_TRUE(w->Sidebar()->IsLinked(id)) << id;
  EXPECT_FALSE(w->Sidebar()->IsLinked(768));  // the mask row has no features

  TtrnProduct& p = *w->Product();
  // Three copper rows; the side bar knows no three-layer build and takes the next it has.
  EXPECT_GE(w->Sidebar()->CopperLayers(), 3);
  EXPECT_EQ(p.Layers(), w->Sidebar()->CopperLayers());
  EXPECT_EQ(p.LegendTopID(), 5);
  EXPECT_EQ(p.LegendBotID(), 2);  // no bottom legend row
  EXPECT_EQ(p.FinishID(), 6);
  // These linking and hiding commands are off while a job is open; the end of the test checks that
  // one of them comes back with "New product".
  for (const char* name : {"actConfigLinkOutline", "actConfigLinkMap", "actConfigHideLinked",
                           "actConfigHideImg", "actConfigHideCommon"})
    EXPECT_FALSE(w->Action(QString::fromLatin1(name))->isEnabled()) << name;

  // The archive's other files: in the files list and in the file list, under their base names.
  QStringList listed;
  for (int i = 0; i < w->ODBFilesList()->topLevelItemCount(); ++i)
    listed << w->ODBFilesList()->topLevelItem(i)->text(0);
  EXPECT_EQ(listed, QStringList({u"fab.pdf"_s, u"run.sh"_s}));
  // The job counts as one entry beside the two loose files.
  EXPECT_EQ(w->FileGrid()->Grid().FileCount(), 3);

  // Drill tools: one root per drill layer, its tools below.
  QTreeWidget* tools = w->ODBToolsTree();
  ASSERT_EQ(tools->topLevelItemCount(), 1);
  EXPECT_EQ(tools->topLevelItem(0)->childCount(), 2);
  EXPECT_TRUE(tools->topLevelItem(0)->isExpanded());

  // The editor's drill spans come from the job's matrix.
  int depth = -1;
  // The callback returns its answer through the reference. Starting at -1 makes an unanswered
  // request show up as a failure.
  w->Graphic()->Graphic().OnRequestDrillDepth(512, depth);
  EXPECT_EQ(depth, 766);

  // The product's holes come from the job, its drill depths from the tree.
  w->UpdateProductFromBoard();
  EXPECT_EQ(p.HolesPT(), job0->HolesP());
  EXPECT_EQ(p.HolesNP(), job0->HolesNP());
  EXPECT_EQ(p.ToolsPT(), job0->ToolsP());
  EXPECT_EQ(p.MinThru(), 800);
  EXPECT_EQ(p.MinBlind(), 10000);  // the job has no blind holes
  EXPECT_EQ(p.BuriedDepths(), 0);
  // The estimates: the plated 0.8 mm hole on its 1 mm top pad leaves a ring of 0.1 mm (none was
  // found on any job); the unplated 3 mm hole cuts 0.5 mm into a pour, a clearance of none, not
  // of minus 0.5 mm.
  EXPECT_EQ(p.RingO(), 100);
  EXPECT_EQ(p.MinHoleClear(), 0);

  // Adding again keeps the job and does not list a file twice.
  TODBJob* job = w->ODBJob();
  const QString notes = work.filePath(u"notes.txt"_s);
  write(notes, "Please keep the logo.\n");
  ASSERT_TRUE(w->AddFiles({notes}));
  EXPECT_EQ(w->ODBJob(), job);
  EXPECT_EQ(w->ODBFilesList()->topLevelItemCount(), 3);
  EXPECT_EQ(w->ODBFilesList()->topLevelItem(2)->text(0), u"notes.txt"_s);

  // "New product" leaves ODB++ mode.
  w->SetUnsaved(false);
  w->Action(u"actFileNew"_s)->trigger();
  EXPECT_EQ(w->ODBJob(), nullptr);
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_EQ(w->ODBFilesList()->topLevelItemCount(), 0);
  EXPECT_TRUE(w->Action(u"actConfigHideLinked"_s)->isEnabled());
}

// Takes one legend row through a refused link, an accepted one and an unlink, checking each time
// that row, board and side bar agree. The row keeps its layer ID as user data in column 1, where 0
// means not used.
TEST_F(ImportODBWindowTest, RelinkingRowsAndTheirMessages) {
  if (!haveTool("zip")) QEL_PEER_MISSING("zip");
  const QString zip = odbArchive();
  ASSERT_FALSE(zip.isEmpty());
  ScriptedMessages messages{mrFirstCommand + 0};
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({zip}));
  QTreeWidget* tree = w->ODBLayerTree();

  // The profile and drill rows have no layer to choose, so the popup is refused for them.
  tree->setCurrentItem(tree->topLevelItem(0));
  EXPECT_FALSE(w->popODBPopup());  // the profile
  tree->setCurrentItem(rowNamed(tree, u"DRILL"_s));
  EXPECT_FALSE(w->popODBPopup());

  QTreeWidgetItem* sst = rowNamed(tree, u"SST"_s);
  tree->setCurrentItem(sst);
  ASSERT_TRUE(w->popODBPopup());
  // Loading has already asked for the step, so only the growth from here on belongs to the menu
  // choice.
  const qsizetype before = messages.requests().size();
  menuEntry(w->ODBLayerMenu(), 1280)->trigger();  // taken by "top"
  ASSERT_EQ(messages.requests().size(), before + 1);
  EXPECT_EQ(messages.requests().back().text, u"You may not link another file to the "_s +
                                                 TQelLayerID(1280).LayerName() + u" layer"_s);
  EXPECT_EQ(sst->data(1, Qt::UserRole).toInt(), 769);

  // The pointer is taken before the relink, which shows later that the item was renumbered and not
  // replaced. It stays valid after the unlink too, where the item is hidden but not deleted.
  TQelLayerItem* legend = boardLayer(*w, 769);
  ASSERT_NE(legend, nullptr);
  menuEntry(w->ODBLayerMenu(), 1025)->trigger();
  EXPECT_EQ(sst->data(1, Qt::UserRole).toInt(), 1025);
  EXPECT_EQ(sst->text(1), TQelLayerID(1025).LayerName());
  EXPECT_EQ(boardLayer(*w, 1025), legend);  // the same layer item under its new ID
  EXPECT_EQ(boardLayer(*w, 769), nullptr);
  EXPECT_TRUE(w->Sidebar()->IsLinked(1025));
  EXPECT_FALSE(w->Sidebar()->IsLinked(769));

  // "Not Used (unlink)" frees the layer again.
  QAction* unlink = nullptr;
  for (QAction* a : w->ODBLayerMenu()->actions())
    if (a->text().contains(u"unlink"_s)) unlink = a;
  ASSERT_NE(unlink, nullptr);
  unlink->trigger();
  EXPECT_EQ(sst->data(1, Qt::UserRole).toInt(), 0);
  EXPECT_EQ(sst->text(1), u"Not used"_s);
  EXPECT_FALSE(w->Sidebar()->IsLinked(1025));
  EXPECT_FALSE(legend->FLayerID.Visible);

  // The empty "notes" row refuses any layer.
  QTreeWidgetItem* notes = rowNamed(tree, u"NOTES"_s);
  tree->setCurrentItem(notes);
  menuEntry(w->ODBLayerMenu(), 1792)->trigger();
  EXPECT_EQ(messages.requests().back().text, u"This layer is empty"_s);
  EXPECT_EQ(notes->data(1, Qt::UserRole).toInt(), 0);
}

// A row relinked or unlinked in the layer tree changes what the board shows: the view fits the
// board again, whatever the user had zoomed to.
TEST_F(ImportODBWindowTest, ARelinkFitsTheBoardAgain) {
  if (!haveTool("zip")) QEL_PEER_MISSING("zip");
  const QString zip = odbArchive();
  ASSERT_FALSE(zip.isEmpty());
  ScriptedMessages messages{mrFirstCommand + 0};
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({zip}));
  TQelViewer* viewer = w->Graphic()->Viewer();
  ASSERT_TRUE(viewer);
  // The box right after loading is the fitted one that both later steps must bring back.
  const TQelBox whole = viewer->ZoomBox();
  // The point lies off the centre, so zooming moves the view as well as shrinking it, and a fit
  // has to restore both position and size. A wheel value of 120 is one notch.
  const QPoint at = w->Graphic()->imgQel()->rect().center() + QPoint(40, 30);
  for (int step = 0; step < 3; ++step) viewer->MouseWheel(120, {}, at);
  const TQelBox zoomed = viewer->ZoomBox();
  // Guards the checks below: if the wheel did nothing, a box equal to the fitted one would prove
  // nothing. The limit of 8 / 10 asks for a view at least a fifth narrower.
  ASSERT_LT(zoomed.GetWidth(), whole.GetWidth() * 8 / 10);

  QTreeWidget* tree = w->ODBLayerTree();
  QTreeWidgetItem* sst = rowNamed(tree, u"SST"_s);
  ASSERT_NE(sst, nullptr);
  tree->setCurrentItem(sst);
  ASSERT_TRUE(w->popODBPopup());
  menuEntry(w->ODBLayerMenu(), 1025)->trigger();
  ASSERT_EQ(sst->data(1, Qt::UserRole).toInt(), 1025);
  const TQelLayerItem* legend = boardLayer(*w, 1025);
  ASSERT_NE(legend, nullptr);
  EXPECT_TRUE(legend->FLayerID.Visible);
  EXPECT_EQ(viewer->ZoomBox(), whole);
  QAction* unlink = nullptr;
  for (QAction* a : w->ODBLayerMenu()->actions())
    if (a->text().contains(u"unlink"_s)) unlink = a;
  ASSERT_NE(unlink, nullptr);
  // The same three notches from the same fitted box must give exactly the earlier zoom. This puts
  // the view off the fit again before the unlink is tried.
  for (int step = 0; step < 3; ++step) viewer->MouseWheel(120, {}, at);
  ASSERT_EQ(viewer->ZoomBox(), zoomed);
  unlink->trigger();
  EXPECT_FALSE(legend->FLayerID.Visible);
  EXPECT_EQ(viewer->ZoomBox(), whole);
}

// Adds a via treatment to one tool and removes it again, following it through the tool row, the
// board layer and the side bar. popToolsDrillPopup sets what the menu allows for the current row,
// so it is called again after every change.
TEST_F(ImportODBWindowTest, ViaProtectionAddsAndRemovesThePluggedLayer) {
  if (!haveTool("zip")) QEL_PEER_MISSING("zip");
  const QString zip = odbArchive();
  ASSERT_FALSE(zip.isEmpty());
  ScriptedMessages messages{mrFirstCommand + 0};
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({zip}));
  QTreeWidget* tools = w->ODBToolsTree();
  ASSERT_GE(tools->topLevelItemCount(), 1);
  QTreeWidgetItem* plated = nullptr;
  // An empty column 2 marks a plated tool. If there were several, the last would be taken.
  for (int i = 0; i < tools->topLevelItem(0)->childCount(); ++i)
    if (tools->topLevelItem(0)->child(i)->text(2).isEmpty())
      plated = tools->topLevelItem(0)->child(i);
  ASSERT_NE(plated, nullptr);
  ASSERT_GE(plated->data(0, Qt::UserRole).toInt(), 0);

  QMenu* pop = w->ODBToolsMenu();
  QMenu* via = pop->findChild<QMenu*>(u"mnuViaProtection"_s);
  QAction* remove = pop->findChild<QAction*>(u"mnuViaRemove"_s);
  tools->setCurrentItem(tools->topLevelItem(0));  // a layer row: nothing to protect
  w->popToolsDrillPopup();
  EXPECT_FALSE(via->isEnabled());
  EXPECT_FALSE(remove->isEnabled());

  tools->setCurrentItem(plated);
  w->popToolsDrillPopup();
  EXPECT_TRUE(via->isEnabled());
  EXPECT_FALSE(remove->isEnabled());
  via->findChild<QAction*>(u"mnuViaPlugged"_s)->trigger();
  EXPECT_EQ(plated->text(3), u"Plugged"_s);
  TQelLayerItem* plug = boardLayer(*w, 371);
  ASSERT_NE(plug, nullptr);
  EXPECT_EQ(plug->FeatureCount(), plated->text(1).toInt());  // one plug per hole of the tool
  EXPECT_TRUE(w->Sidebar()->IsLinked(371));

  w->popToolsDrillPopup();
  EXPECT_FALSE(via->isEnabled());
  EXPECT_TRUE(remove->isEnabled());
  // Removing the treatment empties layer 371 but leaves it on the board, which is why the item can
  // still be read in the last check.
  remove->trigger();
  EXPECT_EQ(plated->text(3), QString());
  EXPECT_EQ(boardLayer(*w, 371)->FeatureCount(), 0);
}

// Replaces the global document launcher with one that only records, so nothing is opened on the
// machine and each attempt can be counted.
TEST_F(ImportODBWindowTest, DoubleClickedFilesAreNeverRun) {
  if (!haveTool("zip")) QEL_PEER_MISSING("zip");
  const QString zip = odbArchive();
  ASSERT_FALSE(zip.isEmpty());
  ScriptedMessages messages{mrFirstCommand + 0};
  QList<QUrl> opened;
  const DocumentLauncher previous = setDocumentLauncher([&](const QUrl& url) {
    opened << url;
    return true;
  });
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({zip}));
  QTreeWidget* files = w->ODBFilesList();

  // The double click acts on the current row, so the row is set first. The script's content goes
  // to the text pane and the launcher is not called.
  files->setCurrentItem(rowNamed(files, u"run.sh"_s));
  w->eltODBFilesDblClick();
  EXPECT_TRUE(opened.isEmpty());  // a script is shown, not run
  EXPECT_TRUE(w->memText->toPlainText().contains(u"echo customer code"_s));

  // The PDF does reach the launcher, but under a path outside the work folder, with its file name
  // kept.
  files->setCurrentItem(rowNamed(files, u"fab.pdf"_s));
  w->eltODBFilesDblClick();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).fileName(), u"fab.pdf"_s);
  EXPECT_FALSE(opened[0].toLocalFile().startsWith(work.path()));  // a private copy
  setDocumentLauncher(previous);
}

namespace {

// An old order package with a top copper file, three drill layers of one hole each, an outer
// route and a route of no known style, order values and a remark; more layers and members may
// be given.
QByteArray oldOrderPackage(const QByteArray& moreLayers = {}, const oldmoskit::Members& more = {}) {
  using namespace oldmoskit;
  // Extra layer records go after the built-in one, so its position in the list does not change.
  const QByteArray layers = layer("top.gbr", 4, 0, 1) + moreLayers;
  const std::vector<Tool> one = {{"MM", 80, true}};
  const QByteArray drills = drillLayer(1, 1, 2, "Through", one) +
                            drillLayer(2, 1, 2, "Second", one) + drillLayer(3, 1, 2, "Third", one);
  // One hole for each drill layer, in the order of the layer records above, at x = 1000, 2000 and
  // 3000. Every group is closed by two end marks; without them the holes of one layer would not be
  // told from those of the next.
  QByteArray holes;
  for (int d = 0; d < 3; ++d)
    holes += hole(true, 1000 * (d + 1), 1000, 1) + endOfHoles(true) + endOfHoles(true);
  // The four corners are joined in a closed 40000 by 30000 rectangle, which makes the first route
  // an outline; the second is a single line.
  const TQelPoint o{0, 0}, a{40000, 0}, b{40000, 30000}, c{0, 30000};
  // The segment groups follow the order of the two route records in tarnisca.mos, each closed by
  // three end marks, so records and groups have to be changed together.
  QByteArray segments = line(o, a) + line(a, b) + line(b, c) + line(c, o) + kEndOfSegments +
                        kEndOfSegments + kEndOfSegments;                      // OUTER
  segments += line(o, a) + kEndOfSegments + kEndOfSegments + kEndOfSegments;  // NONE: left out
  Members members = {
      {u"tarnis1.mos"_s, settings("PCAD")},
      {u"tarnis2.mos"_s, layers},
      {u"tarniso.mos"_s,
       "PRINTNAME=Old board\r\nARTICLE=ART-9\r\nNUMX=2\r\nNUMY=1\r\nFRAME=5\r\n"
       "PANELSPACE=2\r\nSURFACE=HAL\r\n"},
      {u"tarnisre.mos"_s,
       "NUMOFREMARKS=1\r\n[REMARK_1]\r\nPOSX=0\r\nPOSY=0\r\nLINE_1=Gold fingers\r\n"},
      {u"tarnisda.mos"_s, drills},
      {u"tarnisdb.mos"_s, holes},
      {u"tarnisca.mos"_s, route(2.0f, 0, false) + route(1.0f, 3, false)},
      {u"tarniscb.mos"_s, segments},
      {u"top.gbr"_s,
       "%FSLAX24Y24*%\r\n%MOIN*%\r\n%ADD10C,0.01*%\r\nD10*\r\nX0Y0D02*\r\nX1000Y0D01*\r\nM02*\r\n"},
  };
  // Further members are appended, so a name that is already used would appear twice rather than
  // replace the first.
  members.insert(members.end(), more.begin(), more.end());
  return pack(members, Packer::ZipCrypto);
}

}  // namespace

// Loads the same package twice: with an office login, to see the messages, and without a session,
// to check the imported contents and that those messages stay away.
TEST_F(ImportODBWindowTest, OldOrderPackageBringsDrillsRoutesValuesAndRemarks) {
  if (!haveTool("zip") || !haveTool("unzip")) QEL_PEER_MISSING("zip", "unzip");
  const QByteArray package = oldOrderPackage();
  ASSERT_FALSE(package.isEmpty());
  const QString path = work.filePath(u"order.zip"_s);
  write(path, package);

  {
    SCOPED_TRACE("an office user sees the panel request and each remark");
    // The server and the access object are declared before the window, as the services hold only a
    // pointer to the access object. The window is then destroyed first.
    ServerProcess server;
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    TdmAccessZIV access;
    access.SetServerUrl(server.Url());
    access.SetTimeoutMs(20000);
    access.Login(u"office"_s, kDemoPassword);
    ImportWindowServices services;
    services.access = &access;
    ScriptedMessages messages;
    auto w = shown(services);
    const qsizetype before = messages.requests().size();
    ASSERT_TRUE(w->AddFiles({path}));
    // Messages from before the import are cut off. What remains is the panel request followed by
    // the single remark, in that order; NUMX=2 appears in the first as the quantity in X.
    QStringList shownTexts = messages.texts().mid(before);
    ASSERT_EQ(shownTexts.size(), 2) << shownTexts.join(u'|').toStdString();
    EXPECT_TRUE(shownTexts[0].startsWith(u"A customer panel has been requested"_s));
    EXPECT_TRUE(shownTexts[0].contains(u"Qty in X direction = 2"_s));
    EXPECT_TRUE(shownTexts[1].endsWith(u"Gold fingers\r\n"_s));
    EXPECT_EQ(messages.requests().back().kind, MsgKind::Information);
  }

  ScriptedMessages messages;
  auto w = shown();  // no session: no office right, so no remarks shown
  ASSERT_TRUE(w->AddFiles({path}));
  ASSERT_TRUE(w->FileGrid()->Grid().IsOldMos());
  // The three drill layers take the IDs 512, 513 and 514 in package order. Each is a through span,
  // 766, and is named by its number, not by the description in its record.
  const int32_t first = 512;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int32_t id = first + i;
    EXPECT_TRUE(w->Sidebar()->IsLinked(id));
    EXPECT_EQ(w->DrillTab()->DepthOfLayer(id), 766);
    EXPECT_EQ(w->DrillTab()->Files().Files(i)->FileName(),
              u"Drill file "_s + QString::number(i + 1));
    ASSERT_NE(boardLayer(*w, id), nullptr);
    EXPECT_EQ(boardLayer(*w, id)->FeatureCount(), 1);
  }
  EXPECT_EQ(w->DrillTab()->Files().Count(), 3);
  EXPECT_TRUE(w->Sidebar()->IsLinked(256));
  ASSERT_NE(boardLayer(*w, 256), nullptr);
  EXPECT_EQ(boardLayer(*w, 256)->FeatureCount(), 1);  // the outer route; NONE is no route style
  EXPECT_EQ(w->Product()->Name(), u"Old board"_s);
  EXPECT_EQ(w->Product()->Article(), u"ART-9"_s);
  EXPECT_TRUE(w->Unsaved());
  // Neither the remark nor the panel request is shown without the office right, although the order
  // values were taken over.
  for (const MessageRequest& r : messages.requests())
    EXPECT_FALSE(r.text.contains(u"Gold fingers"_s) || r.text.contains(u"customer panel"_s));
}

// Checks the package built for publishing against the files that went in: the loose ones under
// their base names, and the job's archive unchanged, byte for byte, as ODBdata.zip.
TEST_F(ImportODBWindowTest, PackageCarriesTheJobsFilesAndArchive) {
  if (!haveTool("zip")) QEL_PEER_MISSING("zip");
  const QString zip = odbArchive();
  ASSERT_FALSE(zip.isEmpty());
  ScriptedMessages messages{mrFirstCommand + 0};
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({zip}));
  QByteArray package;
  ASSERT_TRUE(w->BuildPublishPackage(u"A_B"_s, package));
  // The archive is read straight from the bytes in memory; nothing is written to disk for the
  // check.
  const ZipArchive read(package);
  const QStringList names = read.Names();
  ASSERT_TRUE(names.contains(u"fab.pdf"_s)) << names.join(u' ').toStdString();
  EXPECT_TRUE(read.Read(u"fab.pdf"_s).startsWith("%PDF-1.4"));  // the file's bytes, not its ID
  EXPECT_TRUE(names.contains(u"run.sh"_s));
  QFile job(zip);
  ASSERT_TRUE(job.open(QIODevice::ReadOnly));
  EXPECT_EQ(read.Read(u"ODBdata.zip"_s), job.readAll());
}

// The generator also writes the job as odbjob.tgz, so this test needs no zip program. The nine
// rows are the same as for the zipped job.
TEST_F(ImportODBWindowTest, GzippedTarJobLoadsLikeAZip) {
  const QString dir = work.path();
  ASSERT_TRUE(
      run(u"python3"_s, {testDataDir() + u"/../cadreaders/make_odb_fixtures.py"_s, dir}, dir));
  ScriptedMessages messages{mrFirstCommand + 0};
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({dir + u"/odbjob.tgz"_s}));
  ASSERT_NE(w->ODBJob(), nullptr);
  EXPECT_EQ(w->ODBLayerTree()->topLevelItemCount(), 9);
  EXPECT_EQ(w->ODBFilesList()->topLevelItemCount(), 0);  // nothing outside the job
}

// The visible progress windows, with whether each offers Cancel.
std::vector<std::pair<QString, bool>> progressWindows() {
  // Takes the state at the moment of the call, so it must be called while the work is running. A
  // window without a Cancel button is listed with false, as is one whose button is hidden.
  std::vector<std::pair<QString, bool>> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TfrmProgress*>(w); p && p->isVisible()) {
      const auto* cancel = p->findChild<QPushButton*>(u"btnCancel"_s);
      shown.emplace_back(p->windowTitle(), cancel && cancel->isVisible());
    }
  return shown;
}

// The job is read on a worker: while it waits for the step, this thread turns its event loop
// under a progress window with Cancel. Cancel there leaves the window as it was, says so, and
// takes the job out of the set: the status bar names no job that is not there.
TEST_F(ImportODBWindowTest, TheJobIsReadBehindAProgressWindowThatCancels) {
  const QString dir = work.path();
  ASSERT_TRUE(
      run(u"python3"_s, {testDataDir() + u"/../cadreaders/make_odb_fixtures.py"_s, dir}, dir));
  // The same job is loaded twice with the same step answer, so the pressed button is the only
  // difference between the two runs.
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "opened");
    std::vector<std::pair<QString, bool>> whileAsked;
    QThread* askedOn = nullptr;
    QStringList told;
    const MessageHandler previous = setMessageHandler([&](const MessageRequest& r) {
      // Every message but the step question is noted and answered with OK, so that the cancel
      // notice can be checked afterwards.
      if (r.caption != u"Select Step"_s) {
        told << r.text;
        return mrOk;
      }
      // Recorded inside the handler, because only here is the worker waiting for the answer with
      // the progress window still open.
      askedOn = QThread::currentThread();
      whileAsked = progressWindows();
      // Cancel is clicked before the handler returns, and the step is still answered as usual. The
      // import has to honour the cancel although it gets a valid step.
      if (cancel)
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* p = qobject_cast<TfrmProgress*>(w); p && p->isVisible())
            p->findChild<QPushButton*>(u"btnCancel"_s)->click();
      return mrFirstCommand + 0;
    });
    // Puts the handler back at the end of each round, also when an ASSERT returns early. Being
    // declared before the window, the guard runs after the window is gone, so messages during
    // closing still reach this handler.
    const auto restore = qScopeGuard([&] { setMessageHandler(previous); });
    auto w = shown();
    // Counted on the new window, so the comparison after a cancel does not depend on which layers
    // an empty board starts with.
    const qsizetype layersBefore = w->Graphic()->Graphic().Board()->Step()->Layers().Count();
    w->AddFiles({dir + u"/odbjob.tgz"_s});
    // The question is asked on the window's own thread, not on the worker, since widgets may be
    // used only there.
    EXPECT_EQ(askedOn, w->thread());
    EXPECT_EQ(whileAsked, (std::vector<std::pair<QString, bool>>{{u"Opening ODB++ job"_s, true}}));
    EXPECT_TRUE(progressWindows().empty());
    if (!cancel) {
      ASSERT_NE(w->ODBJob(), nullptr);
      EXPECT_EQ(w->ODBLayerTree()->topLevelItemCount(), 9);
      continue;
    }
    EXPECT_EQ(w->ODBJob(), nullptr);
    EXPECT_EQ(w->ODBLayerTree()->topLevelItemCount(), 0);
    EXPECT_EQ(w->Graphic()->Graphic().Board()->Step()->Layers().Count(), layersBefore);
    EXPECT_FALSE(w->Unsaved());
    // Only messages that mention ODB++ are compared, and there must be exactly one.
    EXPECT_EQ(told.filter(u"ODB++"_s),
              QStringList{u"The ODB++ job was not read: reading was canceled. Add the job "
                          u"again to import it."_s});
    EXPECT_FALSE(w->FileGrid()->Grid().IsODB());
    // The archive itself has left the file set too; only then does adding the job again start from
    // a clean state.
    EXPECT_EQ(w->FileGrid()->Grid().FileCount(), 0);
    for (const QLabel* l : w->statusBar()->findChildren<QLabel*>())
      EXPECT_FALSE(l->text().startsWith(u"ODB++"_s)) << l->text().toStdString();
  }
}

// A job that fails while loading must leave trees and saved state as they were and end with an
// error message.
TEST_F(ImportODBWindowTest, AJobThatCannotBeReadChangesNothing) {
  if (!haveTool("zip")) QEL_PEER_MISSING("zip");
  const QString dir = work.path();
  // The matrix names a step PCB, but the archive has no folder for it, so the job is recognised
  // and then fails when it is read.
  write(dir + u"/job/matrix/matrix"_s, "STEP {\n COL=1\n NAME=PCB\n}\n");  // no step folder
  ASSERT_TRUE(run(u"zip"_s, {u"-qr"_s, u"bad.zip"_s, u"job"_s}, dir));
  ScriptedMessages messages;
  auto w = shown();
  const qsizetype before = messages.requests().size();
  w->AddFiles({dir + u"/bad.zip"_s});
  EXPECT_EQ(w->ODBJob(), nullptr);
  EXPECT_EQ(w->ODBLayerTree()->topLevelItemCount(), 0);
  // Asserted before back() is used: on an empty list that call would be undefined.
  ASSERT_GT(messages.requests().size(), before);
  EXPECT_EQ(messages.requests().back().kind, MsgKind::Error);
  EXPECT_TRUE(messages.requests().back().text.startsWith(u"Unable to create ODB++ job: "_s));
  EXPECT_FALSE(w->Unsaved());
}
