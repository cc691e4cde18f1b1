#include "GraphicFixture.h"
#include "PeerRequired.h"
#include "TestPaths.h"
#include "assembly/CompLayers.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "camimport/DrillTools.h"
#include "camimport/ImportColors.h"
#include "camimport/ImportStack.h"
#include "camimport/ImportWindowRules.h"
#include "camimport/MainGraphic.h"
#include "camimport/dlgImportOptions.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/fraTabDrill.h"
#include "camimport/fraTabRoute.h"
#include "camimport/ufrmImport.h"
#include "fileset/FileGrid.h"
#include "fileset/LinkFilters.h"
#include "fileset/dlgFilters.h"
#include "fileset/fraFileGrid.h"
#include "geometry/QelBase.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnCompactBuild.h"
#include "product/trnProduct.h"
#include "server/ServerProcess.h"
#include "specs/fraProdSpecBrd.h"
#include "specs/fraProdSpecStat.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/dlgQelInspector.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/dlgBugReport.h"
#include "widgets/dlgTeamViewer.h"
#include "widgets/frmProgress.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <future>

namespace {

QStringList hellboard() {
  const QString dir = corpusDir() + QStringLiteral("/gerbv/example/hellboard/");
  QStringList files;
  for (const char* name :
       {"hellboard.front.gbr", "hellboard.back.gbr", "hellboard.plated-drill.cnc"})
    files << dir + QString::fromLatin1(name);
  return files;
}

// Signs in to the local server as one of its seeded users.
void logIn(TdmAccessZIV& access, ServerProcess& server, const QString& user) {
  access.SetServerUrl(server.Url());
  access.SetTimeoutMs(20000);
  access.Login(user, kDemoPassword);
}

class ImportWindowTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    setAppPathsRootForTesting(root.path());
    TIniFile ini(ConfigIniPath());
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("OpenFiles"), false);
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), true);
  }
  void TearDown() override { setAppPathsRootForTesting({}); }

  // A window shown offscreen; no file dialog ever opens.
  std::unique_ptr<TfrmImport> shown(ImportWindowServices services = {}) {
    auto w = std::make_unique<TfrmImport>(std::move(services));
    w->FileGrid()->Grid().View.AskOpenFiles = [](const QString&) { return QStringList(); };
    w->resize(1400, 900);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
  }

  // A file of the scratch folder with these bytes; its path.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(root.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(bytes);
    return f.fileName();
  }

  // Top and bottom copper of a 50 x 30 mm board, named as a board CAD program names them.
  void writeTwoCopperSides() {
    for (const char* side : {"F_Cu", "B_Cu"})
      writeFile(QStringLiteral("clockblock-%1.gbr").arg(QString::fromLatin1(side)),
                "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.6*%\nD10*\nX0Y0D02*\nX50000000Y0D01*\n"
                "X50000000Y-30000000D01*\nX0Y-30000000D01*\nX0Y0D01*\nM02*\n");
  }

  // Copper on both sides and a board outline under names that link by themselves: the automatic
  // contour makes the board's outer route when they are added. Returns the files.
  QStringList writeOutlinedBoard() {
    const QByteArray head = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.100000*%\n%ADD11C,0.200000*%\n";
    const QByteArray copper =
        head + "D11*\nX110000000Y60000000D02*\nX150000000Y60000000D01*\nM02*\n";
    const QByteArray outline = head +
                               "D10*\nX100000000Y50000000D02*\nX160000000Y50000000D01*\n"
                               "X160000000Y90000000D01*\nX100000000Y90000000D01*\n"
                               "X100000000Y50000000D01*\nM02*\n";
    return {writeFile(QStringLiteral("clockblock-F_Cu.gbr"), copper),
            writeFile(QStringLiteral("clockblock-B_Cu.gbr"), copper),
            writeFile(QStringLiteral("clockblock-Edge_Cuts.gbr"), outline)};
  }

  QTemporaryDir root;
};

// With the program's style and a desktop font the window fits a 1400 x 900 screen, title bar
// included, whatever the info pane says: its longest text (the viewer's keys) scrolls in the pane.
TEST_F(ImportWindowTest, FitsASmallScreen) {
  TfrmImport w{ImportWindowServices{}};
  w.setStyleSheet(smokeyQuartzKamriStyleSheet());
  w.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  ScriptedMessages messages;  // the missing publish rights, said on showing
  w.FileGrid()->Grid().View.AskOpenFiles = [](const QString&) { return QStringList(); };
  w.show();
  w.ShowQuickHelp(1000, QString());
  QApplication::processEvents();
  EXPECT_NE(w.HelpTitle(), QStringLiteral("   Info"));
  const QSize least = w.minimumSizeHint();
  EXPECT_LE(least.width(), 1400);
  EXPECT_LE(least.height(), 860);
}

TEST_F(ImportWindowTest, CaptionAndRightsWithoutASession) {
  ImportWindowServices services;
  auto w = std::make_unique<TfrmImport>(services);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Tarnis Quorvane Product Import "));
  ScriptedMessages messages;
  w->FileGrid()->Grid().View.AskOpenFiles = [](const QString&) { return QStringList(); };
  w->show();
  // Told after the show: a message box's event loop inside it ran deferred deletions of widgets
  // being shown.
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
  QCoreApplication::processEvents();
  EXPECT_TRUE(messages.texts().contains(
      QStringLiteral("You do not have publish rights.\r\nSome functionality is disabled.")));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Tarnis Quorvane Product Import"));
  EXPECT_FALSE(w->Action(QStringLiteral("actFilePublish"))->isVisible());
  EXPECT_FALSE(w->Action(QStringLiteral("actOpsSpecs"))->isVisible());
  EXPECT_FALSE(w->Action(QStringLiteral("actHelpAssist"))->isVisible());
  EXPECT_FALSE(w->findChild<QToolBar*>(QStringLiteral("barInternal"))->isVisibleTo(w.get()));
  EXPECT_FALSE(w->Action(QStringLiteral("actIntCopy"))->isEnabled());
  EXPECT_TRUE(w->Graphic()->Graphic().DisableMeasure());
  EXPECT_EQ(w->LinkModeText(), QStringLiteral("Autolink by file names"));
  w->edtName->setText(QStringLiteral("  Sensor  "));
  EXPECT_EQ(w->windowTitle(),
            QStringLiteral("Tarnis Quorvane Product Import   -   Product name: Sensor"));
  EXPECT_EQ(w->Product()->Name(), QStringLiteral("  Sensor  "));
  // The shortcuts the menus show.
  EXPECT_EQ(w->Action(QStringLiteral("actFileExit"))->shortcut(),
            QKeySequence(QStringLiteral("Ctrl+Alt+X")));
  EXPECT_EQ(w->Action(QStringLiteral("actOpsAlign356"))->shortcut(),
            QKeySequence(QStringLiteral("Shift+F12")));
  EXPECT_EQ(w->Action(QStringLiteral("actLay10"))->shortcut(),
            QKeySequence(QStringLiteral("Ctrl+Alt+0")));
}

TEST_F(ImportWindowTest, UnsavedWorkIsGuardedOnExitCloseAndNew) {
  ScriptedMessages messages{mrFirstCommand + 1, mrFirstCommand + 1, mrFirstCommand + 1,
                            mrFirstCommand};
  auto w = shown();
  w->SetUnsaved(true);
  w->Action(QStringLiteral("actFileExit"))->trigger();  // Cancel
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->close());  // the close box: Cancel
  EXPECT_TRUE(w->isVisible());
  w->Action(QStringLiteral("actFileNew"))->trigger();  // Cancel: the work stays
  EXPECT_TRUE(w->Unsaved());
  std::vector<MessageRequest> questions;
  for (const MessageRequest& r : messages.requests())
    if (ScriptedMessages::isQuestion(r)) questions.push_back(r);
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions[0].text, QStringLiteral("You have unsaved work in the import module"));
  EXPECT_EQ(questions[0].caption, QStringLiteral("Close import module"));
  EXPECT_EQ(questions[1].buttons.value(1),
            QStringLiteral("&Cancel\r\nDo not close the import module"));
  EXPECT_EQ(questions[2].buttons.value(0),
            QStringLiteral("&Discard\r\nDiscard your work and import new files"));
  EXPECT_TRUE(w->close());  // Discard
  EXPECT_FALSE(w->isVisible());
}

// The answer about a drill file's zero suppression holds for one product: a new product asks
// again (the question tells the user to reload and answer otherwise when the result is wrong).
TEST_F(ImportWindowTest, ANewProductAsksAboutDrillZerosAgain) {
  TIniFile(ConfigIniPath())
      .WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false);
  const QString drill =
      writeFile(QStringLiteral("board.drl"), "M48\nINCH\nT1C0.02\n%\nT1\nX1234Y5678\nM30\n");
  ScriptedMessages messages{mrYes, mrFirstCommand, mrYes};  // Discard the work in between
  auto w = shown();
  const auto zeroQuestions = [&] {
    const QStringList texts = messages.texts();
    return std::count_if(texts.begin(), texts.end(), [](const QString& t) {
      return t.startsWith(QStringLiteral("Unable to determine if drill file uses leading"));
    });
  };
  for (int round = 1; round <= 2; ++round) {
    if (round == 2) w->Action(QStringLiteral("actFileNew"))->trigger();
    ASSERT_TRUE(w->AddFiles({drill}));
    TFileGrid& grid = w->FileGrid()->Grid();
    grid.PerformFileLink(0, 512, true);
    ASSERT_EQ(grid.Files(0)->Layer().ID, 512);
    EXPECT_EQ(zeroQuestions(), round);
  }
}

TEST_F(ImportWindowTest, HellboardIsLinkedByNamesAndParsed) {
  ScriptedMessages messages;
  auto w = shown();
  // The board handed to the view and redrawn as the model asks; draws that window events ask
  // for are not counted.
  TMainGraphic::ViewHooks& hooks = w->Graphic()->Graphic().View;
  int draws = 0;
  hooks.showBoard = [&, show = hooks.showBoard](TQelBoard* b) { ++draws, show(b); };
  hooks.showLayers = [&, show = hooks.showLayers](TQelBoard* b) { ++draws, show(b); };
  hooks.redraw = [&, redraw = hooks.redraw] { ++draws, redraw(); };
  ASSERT_TRUE(w->AddFiles(hellboard()));
  // However many files are linked, the board is drawn once for them and once as the files page
  // shows its layers, zoomed to all of them.
  EXPECT_LE(draws, 2);
  const TQelViewer& viewer = *w->Graphic()->Viewer();
  TQelStepItem* step = w->Graphic()->Graphic().Board()->Step();
  TQelBox all = TQelBox::Cleared();
  for (qsizetype i = 0; i < step->Layers().Count(); ++i) all.Union(step->Layers().GetItem(i)->BoundBox());
  EXPECT_TRUE(viewer.ZoomBox().PointInside(all.SW()) && viewer.ZoomBox().PointInside(all.NE())) << "the view misses part of the board";
  for (int32_t id : {1280, 1281}) {
    SCOPED_TRACE(id);
    const TQelLayerItem* layer = step->Layers().GetFirstItemWithLayerID(id);
    ASSERT_TRUE(layer);
    EXPECT_GT(layer->FeatureCount(), 100);
    EXPECT_TRUE(w->Sidebar()->IsLinked(id));
  }
  EXPECT_EQ(w->DrillTab()->Files().Count(), 1);
  EXPECT_TRUE(w->Unsaved());
  EXPECT_EQ(w->Product()->Layers(), 2);
  EXPECT_EQ(w->Product()->FinishID(), 6);  // a linked copper layer brings the default finish
  for (const MessageRequest& r :
       messages.requests())  // warnings about rights only, no reader complaints
    EXPECT_NE(r.kind, MsgKind::Error) << r.text.toStdString();
}

// An archive's only outline under a name no scheme knows (".MIL") is linked as the outline because
// it draws a closed path around the copper, and the board gets its contour and size from it; a
// file that draws an open path stays unlinked.
TEST_F(ImportWindowTest, AnOutlineUnderAnUnknownNameIsLinkedByWhatItDraws) {
  const QByteArray head = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.100000*%\n%ADD11C,1.000000*%\n";
  const QByteArray copper = head + "D11*\nX10000000Y10000000D03*\nX80000000Y30000000D03*\nM02*\n";
  const QByteArray closed =
      head +
      "D10*\nX0Y0D02*\nX96500000Y0D01*\nX96500000Y39100000D01*\nX0Y39100000D01*\nX0Y0D01*\nM02*\n";
  const QByteArray open =
      head + "D10*\nX0Y0D02*\nX96500000Y0D01*\nX96500000Y39100000D01*\nX0Y39100000D01*\nM02*\n";
  for (const bool isClosed : {true, false}) {
    SCOPED_TRACE(isClosed);
    ScriptedMessages messages;
    auto w = shown();
    const QString dir = isClosed ? QStringLiteral("closed/") : QStringLiteral("open/");
    QDir(root.path()).mkpath(dir);
    ASSERT_TRUE(
        w->AddFiles({writeFile(dir + QStringLiteral("top.gbr"), copper),
                     writeFile(dir + QStringLiteral("bottom.gbr"), copper),
                     writeFile(dir + QStringLiteral("pcb.MIL"), isClosed ? closed : open)}));
    EXPECT_EQ(w->Sidebar()->IsLinked(260), isClosed);
    const TQelBox size = w->Graphic()->Graphic().BoardSize();
    if (isClosed) {
      EXPECT_EQ(size, TQelBox(TQelPoint(0, 0), TQelPoint(96500000, 39100000)));
      // The file list shows the outline's style, not what the name suggested.
      const TFileGrid& grid = w->FileGrid()->Grid();
      const qsizetype at = grid.FileIndexOf(260);
      ASSERT_GE(at, 0);
      EXPECT_EQ(grid.Files(at)->Style, TQelLayerID(260).LayerStyle());
      EXPECT_EQ(grid.Files(at)->Side, TQelLayerID(260).LayerSide());
    } else {
      EXPECT_TRUE(size.ZeroExtent());
    }
  }
}

// A linking mode chosen in the menu is the file list's for the files added next, shown in the
// status text and given room for the name columns; the saved mode stays the options dialog's.
TEST_F(ImportWindowTest, AChosenLinkModeIsTheFileListsForTheNextFiles) {
  {
    TIniFile ini(ConfigIniPath());
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false);
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("AutoLink"), false);
  }
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->Action(QStringLiteral("actConfigLinkOff"))->isChecked());
  EXPECT_EQ(w->LinkModeText(), QStringLiteral("Autolink OFF"));
  ASSERT_TRUE(w->AddFiles({hellboard().value(0)}));
  EXPECT_FALSE(w->Sidebar()->IsLinked(1280));
  auto* left = w->FileGrid()->parentWidget();
  while (left && left->parentWidget() != w->centralWidget()) left = left->parentWidget();
  ASSERT_TRUE(left);

  w->Action(QStringLiteral("actConfigLinkName"))->trigger();
  TFileGrid& grid = w->FileGrid()->Grid();
  EXPECT_TRUE(grid.NameLinking());
  EXPECT_FALSE(grid.AutoLink());
  EXPECT_NE(w->LinkModeText(), QStringLiteral("Autolink OFF"));
  EXPECT_EQ(left->minimumWidth(), 320 + 65);
  ASSERT_TRUE(w->AddFiles(hellboard().mid(1)));
  EXPECT_TRUE(w->Sidebar()->IsLinked(1281));  // linked by its name

  w->Action(QStringLiteral("actConfigLinkFilter"))->trigger();
  EXPECT_FALSE(grid.NameLinking());
  EXPECT_TRUE(grid.AutoLink());
  EXPECT_EQ(left->minimumWidth(), 320);
  TIniFile ini(ConfigIniPath());
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), true));
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("Import"), QStringLiteral("AutoLink"), true));
}

TEST_F(ImportWindowTest, DeleteHintAndQuickHelpFollowTheMode) {
  ScriptedMessages messages;
  ImportWindowServices services;
  QStringList opened;
  services.openDocument = [&](const QString& target) { opened << target; };
  services.manualHost = QStringLiteral("https://help.test");
  auto w = shown(services);
  TMainGraphic& g = w->Graphic()->Graphic();
  g.SetGraphicMode(gmFiducial);
  EXPECT_EQ(w->Action(QStringLiteral("actOpsDelete"))->toolTip(),
            QStringLiteral("Clear all fiducial marks"));
  EXPECT_TRUE(w->Action(QStringLiteral("actOpsDelete"))->isEnabled());
  EXPECT_TRUE(w->Action(QStringLiteral("actOpsFiducial"))->isChecked());
  w->Action(QStringLiteral("actHelpQuick"))->setVisible(true);
  w->Action(QStringLiteral("actHelpQuick"))->trigger();
  g.SetGraphicMode(gmNone);
  EXPECT_EQ(w->Action(QStringLiteral("actOpsDelete"))->toolTip(),
            QStringLiteral("Clear all Product/Batch number symbols"));
  EXPECT_FALSE(w->Action(QStringLiteral("actOpsDelete"))->isEnabled());  // no outline, no marks
  w->Action(QStringLiteral("actOpsDrills"))->trigger();
  w->Action(QStringLiteral("actHelpQuick"))->trigger();
  EXPECT_EQ(opened, (QStringList{QStringLiteral("https://help.test/modules/import/fiducial"),
                                 QStringLiteral("https://help.test/modules/import/tools")}));
}

TEST_F(ImportWindowTest, ArrowKeysReachTheEditor) {
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(hellboard()));
  TQelViewer* viewer = w->Graphic()->Viewer();
  ASSERT_TRUE(viewer);
  QWidget* pane = w->Graphic();
  QTest::mouseMove(pane, pane->rect().center());
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(pane, &enter);
  pane->setFocus();
  const TQelBox before = viewer->ZoomBox();
  QTest::keyClick(pane, Qt::Key_Left);
  EXPECT_NE(viewer->ZoomBox(), before);  // the view panned
  // A key typed into an edit stays there.
  w->Action(QStringLiteral("actOpsOpts"))->trigger();
  const TQelBox now = viewer->ZoomBox();
  w->edtName->setFocus();
  QTest::keyClick(w->edtName, Qt::Key_Left);
  EXPECT_EQ(viewer->ZoomBox(), now);
}

// Keys go through the editor, which reads them by its mode: Escape ends a placing mode (the
// viewer alone would ignore it) and the editor's help change reaches the window's help panel.
TEST_F(ImportWindowTest, KeysGoThroughTheEditorAndItsHelpReachesTheWindow) {
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(hellboard()));
  QWidget* pane = w->Graphic();
  QTest::mouseMove(pane, pane->rect().center());
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(pane, &enter);
  pane->setFocus();
  w->Graphic()->SetGraphicMode(gmFiducial);
  EXPECT_EQ(w->HelpTitle(), QStringLiteral("   Info: Fiducial mark"));
  QTest::keyClick(pane, Qt::Key_Escape);
  EXPECT_EQ(w->Graphic()->GraphicMode(), gmNone);
  EXPECT_NE(w->HelpTitle(), QStringLiteral("   Info: Fiducial mark"));
}

// Zoomed in by three wheel steps, the view stays where it is when a layer is unticked and ticked
// again; a view left as fitted fits the board again.
// The minimum values are measured behind a titled progress window whose bar follows the measure
// under way: the ring held at half its layers shows a quarter of the two measures.
TEST_F(ImportWindowTest, MinimumValuesAreMeasuredBehindATitledMovingBar) {
  std::promise<void> half, gate;
  std::shared_future<void> opened = gate.get_future().share();
  TFeatureMinima minima;
  minima.Track = [] { return QPair<int32_t, int32_t>(100000, INT32_MAX); };
  minima.Ring = [&] {
    QelProgress().SetFraction(0.5f);
    half.set_value();
    opened.wait();
    return QPair<int32_t, int32_t>(150000, INT32_MAX);
  };
  minima.NPClear = [] { return 250000; };
  QString title, info;
  int position = -1;
  std::future<void> halfway = half.get_future();
  QTimer::singleShot(0, [&] {
    halfway.wait();
    TfrmProgress* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrmProgress*>(w); p && p->isVisible()) shown = p;
    if (shown) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return shown->Position() > 0; }, 5000));
      title = shown->windowTitle();
      info = shown->Info();
      position = shown->Position();
    }
    gate.set_value();
  });
  const std::optional<TFeatureMinima> taken =
      TfrmImport::MeasureMinima(minima, TMinimaDue{true, true, true}, nullptr);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->NPClear(), 250000);
  EXPECT_EQ(title, QStringLiteral("Minimum values"));
  EXPECT_EQ(info, QStringLiteral("Estimating minimum values..."));
  EXPECT_EQ(position, 25);
}

TEST_F(ImportWindowTest, ALayerToggleKeepsTheZoom) {
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(hellboard()));
  TQelViewer* viewer = w->Graphic()->Viewer();
  ASSERT_TRUE(viewer);
  const TQelBox whole = viewer->ZoomBox();
  const int32_t id = w->Sidebar()->VisibleLayers().split(QLatin1Char(',')).first().toInt();
  w->Sidebar()->SetVisibility(id, false);
  EXPECT_EQ(viewer->ZoomBox(), whole);
  w->Sidebar()->SetVisibility(id, true);

  const QPoint at = w->Graphic()->imgQel()->rect().center() + QPoint(40, 30);
  for (int step = 0; step < 3; ++step) viewer->MouseWheel(120, {}, at);
  const TQelBox zoomed = viewer->ZoomBox();
  ASSERT_LT(zoomed.GetWidth(), whole.GetWidth() * 8 / 10);
  w->Sidebar()->SetVisibility(id, false);
  const TQelLayerItem* layer =
      w->Graphic()->Graphic().Board()->Step()->Layers().GetFirstItemWithLayerID(id);
  ASSERT_NE(layer, nullptr);
  EXPECT_FALSE(layer->FLayerID.Visible);
  EXPECT_EQ(viewer->ZoomBox(), zoomed);
  w->Sidebar()->SetVisibility(id, true);
  EXPECT_TRUE(layer->FLayerID.Visible);
  EXPECT_EQ(viewer->ZoomBox(), zoomed);
}

// What changes the board's content fits the view to the board again, however far the user had
// zoomed in: a file added, a route added, routes deleted, a contour found.
TEST_F(ImportWindowTest, ContentAddedWhileZoomedInFitsTheBoard) {
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(hellboard().mid(0, 2)));
  TQelViewer* viewer = w->Graphic()->Viewer();
  ASSERT_TRUE(viewer);
  TMainGraphic& g = w->Graphic()->Graphic();
  const auto zoomIn = [&] {
    const QPoint at = w->Graphic()->imgQel()->rect().center() + QPoint(40, 30);
    const TQelBox before = viewer->ZoomBox();
    for (int step = 0; step < 3; ++step) viewer->MouseWheel(120, {}, at);
    ASSERT_LT(viewer->ZoomBox().GetWidth(), before.GetWidth() * 8 / 10);
  };
  const auto content = [&] {
    TQelStepItem* step = g.Board()->Step();
    TQelBox all = TQelBox::Cleared();
    for (qsizetype i = 0; i < step->Layers().Count(); ++i)
      if (step->Layers().GetItem(i)->FeatureCount() > 0)
        all.Union(step->Layers().GetItem(i)->BoundBox());
    return all;
  };
  const auto showsTheWholeBoard = [&] {
    const TQelBox all = content();
    return viewer->ZoomBox().PointInside(all.SW()) && viewer->ZoomBox().PointInside(all.NE());
  };
  const TQelBox board = content();

  zoomIn();
  ASSERT_FALSE(showsTheWholeBoard());
  g.LoadImage(g.Files().NextFileID(), 512, drillLayer(512, 1.0, {board.SW(), board.NE()}));
  ASSERT_TRUE(g.Board()->Step()->Layers().GetFirstItemWithLayerID(512));
  EXPECT_TRUE(showsTheWholeBoard()) << "a file added keeps the zoomed view";

  zoomIn();
  TQelShDrillTool pen(kMm, false);  // the route's tool until AddRoute gives it the contour's
  auto route = std::make_unique<TQelFeSlotItem>(board.SW(), &pen, false);
  route->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(board.NE().X, board.SW().Y)));
  const QString added = g.AddRoute(std::move(route), 2, 1000000, false);
  EXPECT_TRUE(showsTheWholeBoard()) << "a route added keeps the zoomed view";

  zoomIn();
  g.DeleteRoutes(added.section(QLatin1Char('='), 0, 0));
  EXPECT_TRUE(showsTheWholeBoard()) << "routes deleted keep the zoomed view";

  // The board's edge on the outline layer: the contour is found from it.
  auto edge = brushLayer(260);
  addRect(*edge, 0, 0, 101.6, 101.6, 1);
  g.LoadImage(g.Files().NextFileID(), 260, std::move(edge));
  zoomIn();
  g.AutoContour();
  ASSERT_TRUE(g.LayContour() && g.LayContour()->FeatureCount() > 0) << "no contour was found to show";
  EXPECT_TRUE(showsTheWholeBoard()) << "a contour found keeps the zoomed view";
}

TEST_F(ImportWindowTest, ALayerTheViewerShowsBecomesVisibleInTheSidebar) {
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(hellboard()));
  TQelViewer* viewer = w->Graphic()->Viewer();
  ASSERT_TRUE(viewer && viewer->OnShowLayer);
  const QStringList linked = w->Sidebar()->VisibleLayers().split(QLatin1Char(','));
  ASSERT_FALSE(linked.isEmpty());
  const int32_t id = linked.first().toInt();
  w->Sidebar()->SetVisibility(id, false);
  ASSERT_FALSE(w->Sidebar()->VisibleLayers().split(QLatin1Char(',')).contains(linked.first()));
  TQelLayerItem layer(id);
  viewer->OnShowLayer(&layer);
  EXPECT_TRUE(w->Sidebar()->VisibleLayers().split(QLatin1Char(',')).contains(linked.first()));
  viewer->OnShowLayer(nullptr);  // nothing highlighted: nothing changes
}

}  // namespace

namespace {

// A 10 mm square of pads and a drill file whose holes sit on them, written in inches but declared
// millimetres: the drill data comes out 25.4 times too large.
void writeInchMixUp(const QString& dir, const QString& drillName = QStringLiteral("sensor.plated-drill.cnc")) {
  QFile gtl(dir + QStringLiteral("/sensor.front.gbr"));
  ASSERT_TRUE(gtl.open(QIODevice::WriteOnly));
  gtl.write("%FSLAX36Y36*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\n");
  QFile drl(dir + u'/' + drillName);
  ASSERT_TRUE(drl.open(QIODevice::WriteOnly));
  drl.write("M48\nMETRIC,TZ\nT1C0.800\n%\nT1\n");
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      gtl.write(QStringLiteral("X%1Y%2D03*\n").arg(i * 1000000).arg(j * 1000000).toLatin1());
      drl.write(
          QStringLiteral("X%1Y%2\n").arg(i * 25.4, 0, 'f', 3).arg(j * 25.4, 0, 'f', 3).toLatin1());
    }
  gtl.write("M02*\n");
  drl.write("M30\n");
  gtl.close();
  QFile::copy(dir + QStringLiteral("/sensor.front.gbr"), dir + QStringLiteral("/sensor.back.gbr"));
}

}  // namespace

TEST_F(ImportWindowTest, DrillDataInTheWrongUnitIsBroughtBackAfterAdding) {
  ScriptedMessages messages;
  writeInchMixUp(root.path());
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({root.filePath(QStringLiteral("sensor.front.gbr")),
                           root.filePath(QStringLiteral("sensor.back.gbr")),
                           root.filePath(QStringLiteral("sensor.plated-drill.cnc"))}));
  TQelStepItem* step = w->Graphic()->Graphic().Board()->Step();
  const TQelLayerItem* copper = step->Layers().GetFirstItemWithLayerID(1280);
  TQelLayerItem* drill = nullptr;
  for (int32_t id = 512; id <= 543 && !drill; ++id)
    drill = step->Layers().GetFirstItemWithLayerID(id);
  ASSERT_TRUE(copper);
  ASSERT_TRUE(drill);
  const TQelBox box = drill->CalculateBoundingBox(false);
  EXPECT_NEAR(box.E - box.W, 10000000, 20000);  // 10 mm again, not 254 (nor 100)
  EXPECT_NEAR(w->DrillTab()->Files().HistoryScale, 1 / 25.4, 1e-6);
  // The view is fitted to the board as it now is, not to the drills as they came in.
  const TQelBox zoom = w->Graphic()->Viewer()->ZoomBox();
  EXPECT_LT(zoom.GetWidth(), 12000000) << zoom.GetWidth();
  EXPECT_GT(zoom.GetWidth(), 10000000) << zoom.GetWidth();
}

// The drill data is left as it came where a file asks for that (a layer named NOSCALE), where a
// scale was applied already, and where Gerber data sits on a drill layer; the three-file output of
// one CAD program always takes two format steps.
TEST_F(ImportWindowTest, TheDrillFormatIsLeftAloneWhereItWasSettled) {
  ScriptedMessages messages;
  const auto firstDrill = [](TfrmImport& w) -> TQelLayerItem* {
    TQelStepItem* step = w.Graphic()->Graphic().Board()->Step();
    for (int32_t id = 512; id <= 543; ++id)
      if (TQelLayerItem* l = step->Layers().GetFirstItemWithLayerID(id)) return l;
    return nullptr;
  };
  const auto width = [](TQelLayerItem* l) { return l ? l->CalculateBoundingBox(false).GetWidth() : -1; };
  const QString front = root.filePath(QStringLiteral("sensor.front.gbr"));
  const QString back = root.filePath(QStringLiteral("sensor.back.gbr"));
  const QString inner = root.filePath(QStringLiteral("sensor.inner.gbr"));
  {
    SCOPED_TRACE("a NOSCALE drill file");
    writeInchMixUp(root.path(), QStringLiteral("sensor-noscale.cnc"));
    QFile::copy(front, inner);
    auto w = shown();
    ASSERT_TRUE(w->AddFiles({front, back, root.filePath(QStringLiteral("sensor-noscale.cnc"))}));
    TQelLayerItem* drill = firstDrill(*w);
    ASSERT_TRUE(drill);
    EXPECT_NEAR(width(drill), 254000000, 200000);
    EXPECT_EQ(w->DrillTab()->Files().HistoryScale, 1.0);
    EXPECT_TRUE(w->Parser().NoAutoScaleDrill);
    EXPECT_FALSE(drill->Name().contains(QStringLiteral("noscale"), Qt::CaseInsensitive)) << drill->Name().toStdString();
    EXPECT_TRUE(drill->Name().endsWith(QStringLiteral("sensor-.cnc"))) << drill->Name().toStdString();
  }
  {
    SCOPED_TRACE("a scale applied already");
    writeInchMixUp(root.path());
    auto w = shown();
    ASSERT_TRUE(w->AddFiles({front, back}));
    // 0.45 brings the drills to 11.43 times the copper: a format step would be due otherwise.
    w->DrillTab()->Files().HistoryScale = 0.45;
    ASSERT_TRUE(w->AddFiles({root.filePath(QStringLiteral("sensor.plated-drill.cnc"))}));
    TFileGrid& grid = w->FileGrid()->Grid();
    ASSERT_EQ(grid.FileCount(), 3);
    grid.PerformFileLink(2, 512, true);
    ASSERT_NEAR(width(firstDrill(*w)), 114300000, 200000);
    ASSERT_TRUE(w->AddFiles({inner}));  // what follows adding runs again
    EXPECT_NEAR(width(firstDrill(*w)), 114300000, 200000);
    EXPECT_DOUBLE_EQ(w->DrillTab()->Files().HistoryScale, 0.45);
  }
  {
    SCOPED_TRACE("Gerber data on a drill layer");
    QByteArray holes = "%FSLAX36Y36*%\n%MOMM*%\n%ADD10C,0.8*%\nD10*\n";
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; j <= 10; ++j)
        holes += "X" + QByteArray::number(i * 25400000) + "Y" + QByteArray::number(j * 25400000) + "D03*\n";
    const QString gerberHoles = writeFile(QStringLiteral("sensor.holes.gbr"), holes + "M02*\n");
    auto w = shown();
    ASSERT_TRUE(w->AddFiles({front, back, gerberHoles}));
    TFileGrid& grid = w->FileGrid()->Grid();
    ASSERT_EQ(grid.FileCount(), 3);
    grid.PerformFileLink(2, 512, true);
    ASSERT_EQ(grid.Files(2)->Layer().ID, 512) << messages.texts().join(u'|').toStdString();
    ASSERT_TRUE(w->AddFiles({inner}));
    EXPECT_NEAR(width(firstDrill(*w)), 254000000, 200000);
    EXPECT_EQ(w->DrillTab()->Files().HistoryScale, 1.0);
  }
  {
    SCOPED_TRACE("the three-file CAD output");
    const QStringList files{
        writeFile(QStringLiteral("cadint.txt"), "Board cadint\r\n"),
        writeFile(QStringLiteral("cadint.cmp"), "R1 10 10\r\n"),
        writeFile(QStringLiteral("cadint-B.GBR"),
                  "%FSLAX34Y34*%\r\n%MOMM*%\r\n%ADD10C,0.1*%\r\nD10*\r\nX0Y0D03*\r\nX100000Y0D03*\r\nM02*\r\n")};
    auto w = shown();
    ASSERT_TRUE(w->AddFiles(files));
    ASSERT_TRUE(w->FileGrid()->Grid().IsCadint380());
    EXPECT_NEAR(w->DrillTab()->Files().HistoryScale, 0.01, 1e-9);
  }
}

// The placement and BOM dialogs' answers decide the link: cancelled fails it; closed without a
// layer counts as done; one side gives that side's layer (a bottom layer for the top goes to the
// bottom); both sides give the file the top and a duplicate of it the bottom.
TEST_F(ImportWindowTest, PlacementDialogAnswersDecideTheLink) {
  {
    TIniFile ini(ConfigIniPath());
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false);
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("AutoLink"), false);
  }
  const QString file = writeFile(QStringLiteral("place.txt"), "Designator X Y Rotation\r\nR1 10 10 0\r\n");
  const struct {
    const char* what;
    TFileType type;
    int32_t target;
    int answer;
    std::vector<int32_t> fileLayers;  // of the file and its duplicate; 0: unlinked
    std::vector<int32_t> loaded;      // component layers on the board
  } cases[] = {
      {"cancelled", ftPnP, 4240, -1, {0}, {}},
      {"closed without a layer", ftPnP, 4240, 0, {4240}, {}},
      {"top", ftPnP, 4240, 1, {4240}, {4240}},
      {"a BOM's bottom", ftBOM, 4240, 2, {4241}, {4241}},
      {"both sides", ftPnP, 4240, 3, {4240, 4241}, {4240, 4241}},
      // Put on the documentation layer, the file goes to the component layer it was read as.
      {"documentation layer, read as the bottom", ftPnP, 147, 2, {4241}, {4241}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMessages messages;
    auto w = shown();
    ASSERT_TRUE(w->AddFiles({file}));
    TFileGrid& grid = w->FileGrid()->Grid();
    grid.Files(0)->SetFileType(c.type);
    int asked = 0;
    // Each side made holds one component, as the dialogs would make it.
    const auto answer = [&](TCompLayers& lays) {
      ++asked;
      for (const bool bottom : {false, true}) {
        lays.ensure(bottom);
        TQelLayerItem& l = *(bottom ? lays.Bottom : lays.Top);
        l.AddShape(std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f));
        l.AddFeature(std::make_unique<TQelFePadItem>(mm(10, 10), l.Shapes().GetItem(0)));
      }
      return c.answer;
    };
    w->Parser().PnPImport = [&](QIODevice&, TCompLayers& lays, TQelPoint, bool) { return answer(lays); };
    w->Parser().BOMImport = [&](QIODevice&, TCompLayers& lays, TQelPoint) { return answer(lays); };
    grid.PerformFileLink(0, c.target, true);
    EXPECT_EQ(asked, 1);
    std::vector<int32_t> fileLayers;
    for (qsizetype i = 0; i < grid.FileCount(); ++i) {
      EXPECT_EQ(grid.Files(i)->Name(), QStringLiteral("place.txt"));
      fileLayers.push_back(std::max(grid.Files(i)->Layer().ID, 0));
    }
    EXPECT_EQ(fileLayers, c.fileLayers);
    const TQelListLayer& layers = w->Graphic()->Graphic().Board()->Step()->Layers();
    for (const int32_t id : {4240, 4241}) {
      const bool expected = std::find(c.loaded.begin(), c.loaded.end(), id) != c.loaded.end();
      const TQelLayerItem* l = layers.GetFirstItemWithLayerID(id);
      EXPECT_EQ(l != nullptr, expected) << id;
      if (l) {
        EXPECT_EQ(l->FeatureCount(), 1) << id;
      }
      EXPECT_EQ(w->Sidebar()->IsLinked(id), expected) << id;
    }
    for (const MessageRequest& r : messages.requests()) EXPECT_NE(r.kind, MsgKind::Error) << r.text.toStdString();
  }
}

// Unlinking a solder mask sets the product's mask back to "None".
TEST_F(ImportWindowTest, UnlinkingTheMaskResetsTheProductsMask) {
  TIniFile(ConfigIniPath()).WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false);
  QFile f(root.filePath(QStringLiteral("mask.gbr")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.010*%\nD10*\nX0Y0D03*\nM02*\n");
  f.close();
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({f.fileName()}));
  TFileGrid& grid = w->FileGrid()->Grid();
  grid.PerformFileLink(0, 768, true);
  ASSERT_EQ(grid.Files(0)->Layer().ID, 768);
  w->Product()->SetSolderTopName(QStringLiteral("Green"));
  grid.PerformFileLink(0, 0, true);
  EXPECT_EQ(w->Product()->SolderTopName(), QStringLiteral("None"));
}

// A mark placed on a side without legend makes that legend layer; the product then orders a
// white legend on that side (a colour already chosen stays), and keeps it through the board frame.
TEST_F(ImportWindowTest, AMarkOnASideWithoutLegendOrdersALegend) {
  TIniFile(ConfigIniPath())
      .WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false);
  const QString file = writeFile(
      QStringLiteral("cu.gbr"),
      "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.010*%\nD10*\nX0Y0D03*\nX20000Y10000D03*\nM02*\n");
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({file}));
  w->FileGrid()->Grid().PerformFileLink(0, 1280, true);
  TtrnProduct& p = *w->Product();
  ASSERT_EQ(p.LegendTopID(), 2);
  p.SetLegendBotID(7);  // chosen, as the board frame shows once the product is handed to it again
  TMainGraphic& g = w->Graphic()->Graphic();
  for (const auto& [button, id] : {std::pair{slbLegendTop, 769}, std::pair{slbLegendBot, 1025}}) {
    g.SetGraphicMode(gmPlaceCE);
    g.Symbols.Layer = button;
    g.PlaceModeSymbol(
        TQelBox(TQelPoint(0, 0), TQelPoint(1000000, 1000000)));  // too small: only the layer
    EXPECT_TRUE(g.Files().LayerByID(id)) << id;
  }
  w->UpdateProductFromBoard();
  EXPECT_EQ(p.LegendTopID(), 5);
  EXPECT_EQ(p.LegendTopName(), QStringLiteral("White"));
  EXPECT_EQ(p.LegendBotID(), 7);
}

// A placed remark brings its own layer, "Remarks", into the side bar, shown; other marks the
// symbol layer.
TEST_F(ImportWindowTest, APlacedRemarkShowsTheRemarksLayer) {
  ScriptedMessages messages;
  auto w = shown();
  TMainGraphic& g = w->Graphic()->Graphic();
  ASSERT_TRUE(g.PlaceRemark(TQelBox(TQelPoint(0, 0), TQelPoint(5000000, 5000000)),
                            QStringLiteral("Keep this copper")));
  EXPECT_TRUE(w->Sidebar()->IsLinked(4096));
  EXPECT_TRUE(w->Sidebar()->Visibility(4096));
  EXPECT_FALSE(w->Sidebar()->IsLinked(4099));
}

// Linking a mask or legend file while the product says "None" brings the import's default
// colour; a colour the user chose stays; unlinking each of them says "None" again.
TEST_F(ImportWindowTest, MaskAndLegendLinksSetAndClearTheProductsColours) {
  TIniFile(ConfigIniPath())
      .WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false);
  const QString file = writeFile(QStringLiteral("art.gbr"),
                                 "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.010*%\nD10*\nX0Y0D03*\nM02*\n");
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({file}));
  TFileGrid& grid = w->FileGrid()->Grid();
  TtrnProduct& p = *w->Product();
  struct Case {
    int32_t layer;
    int32_t table;  // of the colour names: 0 legend, 1 solder mask
    int32_t defaultId;
    std::function<int32_t()> id;
    std::function<QString()> name;
    std::function<void(int32_t)> setId;
  };
  const Case cases[] = {
      {768, 1, 6, [&] { return p.SolderTopID(); }, [&] { return p.SolderTopName(); },
       [&](int32_t v) { p.SetSolderTopID(v); }},
      {769, 0, 5, [&] { return p.LegendTopID(); }, [&] { return p.LegendTopName(); },
       [&](int32_t v) { p.SetLegendTopID(v); }},
      {1024, 1, 6, [&] { return p.SolderBotID(); }, [&] { return p.SolderBotName(); },
       [&](int32_t v) { p.SetSolderBotID(v); }},
      {1025, 0, 5, [&] { return p.LegendBotID(); }, [&] { return p.LegendBotName(); },
       [&](int32_t v) { p.SetLegendBotID(v); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    c.setId(2);
    grid.PerformFileLink(0, c.layer, true);
    ASSERT_EQ(grid.Files(0)->Layer().ID, c.layer);
    EXPECT_EQ(c.id(), c.defaultId);
    EXPECT_EQ(c.name(), TtrnProduct::SpecCodeName(c.table, c.defaultId));
    grid.PerformFileLink(0, 0, true);
    EXPECT_EQ(c.id(), 2);
    EXPECT_EQ(c.name(), QStringLiteral("None"));
    c.setId(9);  // chosen by the user before the link: kept
    grid.PerformFileLink(0, c.layer, true);
    EXPECT_EQ(c.id(), 9);
    grid.PerformFileLink(0, 0, true);
  }
}

TEST_F(ImportWindowTest, PlacementFileGoesOntoTheComponentLayers) {
  TIniFile(ConfigIniPath())
      .WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false);
  ScriptedMessages messages;
  auto w = shown();
  const QString pnp =
      corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/Pick_Place_for_SE_SG_IF_V2.txt");
  ASSERT_TRUE(w->AddFiles({pnp}));
  TFileGrid& grid = w->FileGrid()->Grid();
  ASSERT_EQ(grid.FileCount(), 1);
  grid.Files(0)->SetFileType(ftPnP);
  // A layout the placement reader knows is read without the dialog; any other would be answered.
  int dialogs = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++dialogs;
      dlg->accept();
    }
  });
  answer.start(20);
  grid.PerformFileLink(0, 4240, true);
  answer.stop();
  TQelStepItem* step = w->Graphic()->Graphic().Board()->Step();
  const TQelLayerItem* top = step->Layers().GetFirstItemWithLayerID(4240);
  ASSERT_TRUE(top) << dialogs;
  EXPECT_GT(top->FeatureCount(), 10);
  EXPECT_TRUE(w->Sidebar()->IsLinked(4240) || w->Sidebar()->IsLinked(4241));
  for (const MessageRequest& r : messages.requests())
    EXPECT_NE(r.kind, MsgKind::Error) << r.text.toStdString();
}

TEST_F(ImportWindowTest, DrillColourFromTheSideBarIsStored) {
  ScriptedMessages messages;
  ImportWindowServices services;
  int32_t answer = 0x00FF00;
  QStringList seen;
  services.chooseColor = [&](int32_t& color, const QStringList& custom) {
    seen = custom;
    color = answer;
    return true;
  };
  auto w = shown(services);
  w->Sidebar()->TriggerAt({}, QStringLiteral("mnuColorDrill"));
  TIniFile ini(ConfigIniPath());
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Import"), QStringLiteral("DrillColor"), -1), 0x00FF00);
  EXPECT_EQ(w->Graphic()->Graphic().ColorScheme().GetItem(515), 0x00FF00);
  TMainGraphic reader;  // what the next window reads
  reader.ReadColors();
  EXPECT_EQ(reader.ColorScheme().GetItem(515), 0x00FF00);
  answer = 0xFFFFFF;
  w->Sidebar()->TriggerAt({}, QStringLiteral("mnuColorDrill"));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("Import"), QStringLiteral("DrillColor")));
  w->Sidebar()->TriggerAt({}, QStringLiteral("mnuColorClassic"));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("CustomColors"), QStringLiteral("1280"), -1),
            TQelLayerID(1280).ClassicColor());

  // "Restore default colors": the stored colours go, the editor's too, and the drills turn white.
  answer = 0x00FF00;
  w->Sidebar()->TriggerAt({}, QStringLiteral("mnuColorDrill"));
  w->Sidebar()->TriggerAt({}, QStringLiteral("mnuColorDefault"));
  TIniFile after(ConfigIniPath());
  EXPECT_FALSE(after.SectionExists(QStringLiteral("CustomColors")));
  const TQelLayerColors& scheme = w->Graphic()->Graphic().ColorScheme();
  for (int32_t id : {512, 515, 527}) EXPECT_EQ(scheme.GetItem(id), 0xFFFFFF) << id;
  for (int32_t id : {1280, 1024}) {
    ASSERT_NE(TQelLayerID(id).DefaultColor(), TQelLayerID(id).ClassicColor()) << id;
    EXPECT_EQ(scheme.GetItem(id), TQelLayerID(id).DefaultColor()) << id;
  }
}

// The colour dialog's custom colours come from every layer of the board, not from a fixed few.
TEST_F(ImportWindowTest, ColourDialogOffersTheColoursOfEveryBoardLayer) {
  ScriptedMessages messages;
  ImportWindowServices services;
  QStringList seen;
  services.chooseColor = [&](int32_t&, const QStringList& custom) {
    seen = custom;
    return false;
  };
  auto w = shown(services);
  ASSERT_TRUE(w->AddFiles(hellboard()));
  TMainGraphic& g = w->Graphic()->Graphic();
  const QList<int32_t> fixedFew{1280, 1281, 1282, 1283, 768, 769, 1024, 1025, 256, 260, 512};
  int32_t other = 0;
  const TQelListLayer& layers = g.Board()->Step()->Layers();
  for (qsizetype i = 0; i < layers.Count() && !other; ++i)
    if (!fixedFew.contains(layers.GetItem(i)->LayerID())) other = layers.GetItem(i)->LayerID();
  ASSERT_NE(other, 0);
  TIniFile ini(ConfigIniPath());
  ApplyLayerColor(g, ini, other, 0x345678, false);
  w->Sidebar()->TriggerAt({}, QStringLiteral("mnuColorDrill"));
  EXPECT_TRUE(seen.filter(QStringLiteral("=345678")).size() == 1) << seen.join(u' ').toStdString();
}

// A KiCad drill file that marks its tools plated or not in its header comes in with that plating;
// the file list tags it a plated drill.
TEST_F(ImportWindowTest, KicadDrillHeaderSaysWhichToolsArePlated) {
  ScriptedMessages messages;
  writeTwoCopperSides();
  const QString drill = root.filePath(QStringLiteral("clockblock.drl"));
  ASSERT_TRUE(QFile::copy(testDataDir() + QStringLiteral("/drill/clockblock.drl"), drill));
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({root.filePath(QStringLiteral("clockblock-F_Cu.gbr")),
                           root.filePath(QStringLiteral("clockblock-B_Cu.gbr")), drill}));
  TFileGrid& grid = w->FileGrid()->Grid();
  const TImportFile* file = nullptr;
  for (qsizetype i = 0; i < grid.FileCount(); ++i)
    if (grid.Files(i)->Name() == QStringLiteral("clockblock.drl")) file = grid.Files(i);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Layer().ID, 512);
  QStringList row;
  for (int r = 0; r < w->FileGrid()->elxGrid->topLevelItemCount(); ++r) {
    const QTreeWidgetItem* item = w->FileGrid()->elxGrid->topLevelItem(r);
    if (!item->text(0).contains(QStringLiteral("clockblock.drl"))) continue;
    for (int c = 0; c < item->columnCount(); ++c) row << item->text(c);
  }
  EXPECT_TRUE(row.contains(QStringLiteral("PLT"))) << row.join(u'|').toStdString();
  const TDrillFiles& drills = w->DrillTab()->Files();
  EXPECT_EQ(drills.HolesPlated(), 6);
  EXPECT_EQ(drills.ToolsPlated(), 3);
  EXPECT_EQ(drills.HolesUnplated(), 2);
  EXPECT_EQ(drills.ToolsUnplated(), 1);
  EXPECT_EQ(w->Product()->Layers(), 2);
}

// A drill file in Gerber under an ordinary name whose attributes say it drills the unplated
// through span: every tool of it is unplated, as if its name said so.
TEST_F(ImportWindowTest, ADrillFileOfTheUnplatedSpanHasUnplatedTools) {
  ScriptedMessages messages;
  writeTwoCopperSides();
  const QString drill = writeFile(QStringLiteral("holes.gbr"),
                                  "%TF.FileFunction,NonPlated,1,2,NPTH,Drill*%\n%FSLAX46Y46*%\n%MOMM*%\n"
                                  "%ADD10C,3.2*%\n%ADD11C,2.0*%\nD10*\nX10000000Y-10000000D03*\n"
                                  "X20000000Y-10000000D03*\nD11*\nX30000000Y-20000000D03*\nM02*\n");
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({root.filePath(QStringLiteral("clockblock-F_Cu.gbr")),
                           root.filePath(QStringLiteral("clockblock-B_Cu.gbr")), drill}));
  TFileGrid& grid = w->FileGrid()->Grid();
  qsizetype holes = -1;
  for (qsizetype i = 0; i < grid.FileCount(); ++i)
    if (grid.Files(i)->Name() == QStringLiteral("holes.gbr")) holes = i;
  ASSERT_GE(holes, 0);
  if (grid.Files(holes)->Layer().ID != 512) grid.PerformFileLink(holes, 512, true);
  ASSERT_EQ(grid.Files(holes)->Layer().ID, 512) << messages.texts().join(u'|').toStdString();
  const TDrillFiles& drills = w->DrillTab()->Files();
  EXPECT_EQ(drills.ToolsUnplated(), 2);
  EXPECT_EQ(drills.HolesUnplated(), 3);
  EXPECT_EQ(drills.ToolsPlated(), 0);
  EXPECT_EQ(drills.HolesPlated(), 0);
}

// Linking asks first about a file whose contents say another layer (link it there, as asked, or
// leave it: a test-point file with bottom points only, linked to the top) and about a file without
// contents.
TEST_F(ImportWindowTest, LinkingAsksAboutMismatchedAndEmptyContents) {
  {
    TIniFile ini(ConfigIniPath());
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false);
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("AutoLink"), false);
  }
  QFile bottomPoints(testDataDir() + QStringLiteral("/camimport/bottom-only.ipc"));
  ASSERT_TRUE(bottomPoints.open(QIODevice::ReadOnly));
  const QByteArray testPoints = bottomPoints.readAll();
  const QByteArray empty = "%FSLAX26Y26*%\r\n%MOMM*%\r\n%ADD10C,0.500000*%\r\nD10*\r\nX0Y0D02*\r\nM02*\r\n";
  const QString mismatch = QStringLiteral("f.ipc\r\nappears to contain data for layer: Test pads bottom\r\nbut is "
                                          "being linked to layer: Test pads top\r\nWhat would you like to do?");
  const QString nothing =
      QStringLiteral("There are no contents in f.gbr. Are you sure you wish to link it to Copper bottom?");
  const struct {
    const char* what;
    const char* file;
    QByteArray bytes;
    int32_t target;
    int answer;
    int32_t layer;  // where the file ends up; 0: unlinked
    QString question;
  } cases[] = {
      {"its contents' layer", "f.ipc", testPoints, 4168, mrFirstCommand, 4169, mismatch},
      {"the layer asked for", "f.ipc", testPoints, 4168, mrFirstCommand + 1, 4168, mismatch},
      {"left unlinked", "f.ipc", testPoints, 4168, mrFirstCommand + 2, 0, mismatch},
      {"empty, linked", "f.gbr", empty, 1281, mrYes, 1281, nothing},
      {"empty, left", "f.gbr", empty, 1281, mrNo, 0, nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = writeFile(QString::fromLatin1(c.file), c.bytes);
    auto w = shown();
    ASSERT_TRUE(w->AddFiles({file}));
    TFileGrid& grid = w->FileGrid()->Grid();
    ASSERT_LE(grid.Files(0)->Layer().ID, 0);
    ScriptedMessages messages({c.answer});
    grid.PerformFileLink(0, c.target, false);
    const QStringList asked = messages.texts().filter(QStringLiteral("contents"), Qt::CaseSensitive) +
                              messages.texts().filter(QStringLiteral("appears to contain"));
    EXPECT_EQ(asked, QStringList{c.question});
    EXPECT_EQ(std::max(grid.Files(0)->Layer().ID, 0), c.layer);
    for (int32_t id : {c.target, 4169}) EXPECT_EQ(w->Sidebar()->IsLinked(id), id == c.layer) << id;
  }
}

// "Replace file" reads the chosen file into the linked layer in place of the old contents; an
// empty file is said to be so and still replaces them.
TEST_F(ImportWindowTest, ReplacingALinkedFileReloadsItsLayer) {
  const auto pads = [](int n) {
    QByteArray b = "%FSLAX26Y26*%\r\n%MOMM*%\r\n%ADD10C,0.500000*%\r\nD10*\r\n";
    for (int i = 0; i < n; ++i) b += "X" + QByteArray::number(i * 1000000) + "Y0D03*\r\n";
    return b + "M02*\r\n";
  };
  const QString original = writeFile(QStringLiteral("board.top.gbr"), pads(2));
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({original}));
  TFileGrid& grid = w->FileGrid()->Grid();
  if (grid.Files(0)->Layer().ID != 1280) grid.PerformFileLink(0, 1280, true);
  const auto copper = [&] {
    const TQelLayerItem* l = w->Graphic()->Graphic().Board()->Step()->Layers().GetFirstItemWithLayerID(1280);
    return l ? int(l->FeatureCount()) : -1;
  };
  ASSERT_EQ(copper(), 2);
  QString replacement;
  const FileNameHandler previous = setFileNameHandler([&](const FileNameRequest&) { return replacement; });
  const auto restore = qScopeGuard([&] { setFileNameHandler(previous); });
  w->FileGrid()->SelectIndex(0);
  replacement = writeFile(QStringLiteral("other.gbr"), pads(5));
  w->FileGrid()->mnuContextReplaceClick();
  EXPECT_EQ(copper(), 5);
  EXPECT_EQ(grid.Files(0)->Layer().ID, 1280);
  EXPECT_TRUE(messages.texts().filter(QStringLiteral("contents")).isEmpty());
  replacement = writeFile(QStringLiteral("blank.gbr"), pads(0));
  w->FileGrid()->mnuContextReplaceClick();
  EXPECT_EQ(copper(), 0);
  EXPECT_EQ(messages.texts().filter(QStringLiteral("contents")),
            QStringList{QStringLiteral("There are no contents in board.top.gbr.")});
}

// A replacement whose attributes name another layer still replaces the file's layer: the board
// keeps the layer the user linked, not a second layer of the attributes' choice.
TEST_F(ImportWindowTest, AReplacementStaysOnTheLinkedLayer) {
  TIniFile(ConfigIniPath())
      .WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false);
  const QString original =
      writeFile(QStringLiteral("board.gbr"),
                "%FSLAX26Y26*%\r\n%MOMM*%\r\n%ADD10C,0.500000*%\r\nD10*\r\nX0Y0D03*\r\nM02*\r\n");
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({original}));
  TFileGrid& grid = w->FileGrid()->Grid();
  grid.PerformFileLink(0, 1280, true);
  ASSERT_EQ(grid.Files(0)->Layer().ID, 1280);
  const QString replacement = writeFile(
      QStringLiteral("board-B_Cu.gbr"),
      "%TF.FileFunction,Copper,L2,Bot*%\r\n%FSLAX26Y26*%\r\n%MOMM*%\r\n%ADD10C,0.500000*%\r\n"
      "D10*\r\nX0Y0D03*\r\nX1000000Y0D03*\r\nX2000000Y0D03*\r\nM02*\r\n");
  const FileNameHandler previous =
      setFileNameHandler([&](const FileNameRequest&) { return replacement; });
  const auto restore = qScopeGuard([&] { setFileNameHandler(previous); });
  w->FileGrid()->SelectIndex(0);
  w->FileGrid()->mnuContextReplaceClick();
  const TQelListLayer& layers = w->Graphic()->Graphic().Board()->Step()->Layers();
  const TQelLayerItem* top = layers.GetFirstItemWithLayerID(1280);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->FeatureCount(), 3);
  EXPECT_FALSE(layers.GetFirstItemWithLayerID(1281));
  EXPECT_EQ(grid.Files(0)->Layer().ID, 1280);
}

// An archive that brings its product's specification fills the name, article and description and
// keeps the stack-up it names, whatever copper the files bring.
TEST_F(ImportWindowTest, BoardSpecsOfAnArchiveAreTheProduct) {
  TtrnProduct spec(QStringLiteral("DEFAULT"));
  spec.SetName(QStringLiteral("Clock block"));
  spec.SetArticle(QStringLiteral("CB-7"));
  spec.SetDescription(QStringLiteral("Clock block, rev. B"));
  spec.SetLayers(6);
  spec.SetStyleID(6001);
  spec.SetStyleName(QStringLiteral("6001: Standard 1.6mm 1oz"));
  const QString dir = corpusDir() + QStringLiteral("/gerbv/example/hellboard/");
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const char* name : {"hellboard.front.gbr", "hellboard.back.gbr"}) {
    QFile f(dir + QString::fromLatin1(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    zip.Add(QString::fromLatin1(name), f.readAll());
  }
  zip.Add(QStringLiteral("BoardSpecs.txt"), spec.GetNVPs().toLatin1());
  QByteArray bytes = zip.Commit();
  RestoreZipSignature(bytes);
  const QString archive = writeFile(QStringLiteral("clock.zip"), bytes);

  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles({archive}));
  EXPECT_EQ(w->edtName->text(), QStringLiteral("Clock block"));
  EXPECT_EQ(w->edtArt->text(), QStringLiteral("CB-7"));
  EXPECT_EQ(w->edtDescr->text(), QStringLiteral("Clock block, rev. B"));
  EXPECT_TRUE(w->Sidebar()->IsLinked(1280));
  EXPECT_EQ(w->Product()->StyleID(), 6001);  // two copper files do not undo the specification's stack-up
  EXPECT_EQ(w->findChild<TfraProdSpecBrd*>()->edtStackup->text(), QStringLiteral("6001: Standard 1.6mm 1oz"));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Tarnis Quorvane Product Import   -   Imported compressed file: clock"));
}

// The copper build chosen in the side bar sets the product: a stack-up of another copper count is
// dropped (none is chosen for the user), the layer counts follow, and the masks and gold areas
// follow the kind; a metal carrier at the build's end takes that side's mask away.
TEST_F(ImportWindowTest, TheCopperBuildSetsTheProduct) {
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(hellboard()));
  TtrnProduct& p = *w->Product();
  auto* brd = w->findChild<TfraProdSpecBrd*>();
  EXPECT_EQ(p.StyleID(), 0);  // two copper files choose no stack-up
  EXPECT_EQ(brd->edtStackup->text(), QStringLiteral("Choose stackup -->"));
  QComboBox* kind = w->Sidebar()->cmb;

  p.SetStyleID(2001);
  p.SetStyleName(QStringLiteral("2001: Standard 1.6mm 1oz"));
  p.SetSolderTopID(2);  // "None"
  p.SetSolderBotID(9);  // an explicit colour
  p.SetGoldAreaTop(5);
  p.SetGoldAreaBot(6);
  kind->setCurrentIndex(2);  // "Single Layer , Copper Top"
  EXPECT_EQ(p.StyleID(), 0);
  EXPECT_EQ(brd->edtStackup->text(), QStringLiteral("Choose stackup -->"));
  EXPECT_EQ(p.Layers(), 1);
  EXPECT_EQ(w->FileGrid()->Grid().CopperLayers(), 1);
  EXPECT_EQ(p.SolderTopID(), 6);  // the default mask for the copper side
  EXPECT_EQ(p.SolderBotID(), 9);
  EXPECT_EQ(p.GoldAreaTop(), 5);
  EXPECT_EQ(p.GoldAreaBot(), 0);

  p.SetSolderBotID(6);
  kind->setCurrentIndex(0);  // "No Copper layers"
  EXPECT_EQ(p.Layers(), 0);
  EXPECT_EQ(QList<int32_t>({p.SolderTopID(), p.SolderBotID()}), QList<int32_t>({2, 2}));
  EXPECT_EQ(p.GoldAreaTop(), 0);

  kind->setCurrentIndex(3);  // "Double Layer": "None" becomes the default again
  EXPECT_EQ(p.Layers(), 2);
  EXPECT_EQ(QList<int32_t>({p.SolderTopID(), p.SolderBotID()}), QList<int32_t>({6, 6}));

  // A two-layer stack-up fits two copper layers and stays; its aluminium base is the bottom.
  p.SetStyleID(2001);
  p.SetBuildup(QStringLiteral("1600=P 18 x 18 P ALU"));
  w->Sidebar()->SetCopperLayers(2);
  EXPECT_EQ(p.StyleID(), 2001);
  EXPECT_EQ(QList<int32_t>({p.SolderTopID(), p.SolderBotID()}), QList<int32_t>({6, 2}));
}

// The product takes from the board what the files show: the hard gold area in cm², test points
// from the test pad layer or else from the solder mask openings, the layers that ask for peel-off
// mask, stiffeners and countersinks; a board of fewer than two copper layers has no plated holes,
// and one without copper no finish.
TEST_F(ImportWindowTest, TheBoardFillsTheProduct) {
  const QByteArray head = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\n";
  const QString gold = writeFile(QStringLiteral("plating.gbr"),
                                 head +
                                     "G36*\nX0Y0D02*\nX10000000Y0D01*\nX10000000Y10000000D01*\n"
                                     "X0Y10000000D01*\nX0Y0D01*\nG37*\nM02*\n");  // 10 x 10 mm
  const QString openings = writeFile(QStringLiteral("openings.gbr"),
                                     head +
                                         "D10*\nX1000000Y1000000D03*\nX2000000Y1000000D03*\n"
                                         "X3000000Y1000000D03*\nM02*\n");
  const QString pads = writeFile(QStringLiteral("probes.gbr"),
                                 head + "D10*\nX1000000Y1000000D03*\nX2000000Y1000000D03*\nM02*\n");
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(hellboard()));
  TFileGrid& grid = w->FileGrid()->Grid();
  grid.SetNameLinking(false);  // the others are linked here
  grid.SetAutoLink(false);
  ASSERT_TRUE(w->AddFiles({gold, openings, pads}));
  const auto link = [&](const QString& file, int32_t layer) {
    for (qsizetype i = 0; i < grid.FileCount(); ++i)
      if (grid.Files(i)->FullName() == file) grid.PerformFileLink(i, layer, true);
  };
  link(gold, 771);
  link(openings, 768);
  for (int32_t id : {772, 393, 382}) w->Sidebar()->Link(id, QStringLiteral("f%1").arg(id), 0);
  TtrnProduct& p = *w->Product();
  w->UpdateProductFromBoard();
  EXPECT_NEAR(p.GoldAreaTop(), 1.0, 0.01);
  EXPECT_EQ(p.GoldAreaBot(), 0);
  EXPECT_EQ(p.TestPtTop(), 3);  // no test pad layer: the mask openings
  EXPECT_EQ(p.TestPtBot(), 0);
  EXPECT_TRUE(p.PeelOffTop());
  EXPECT_FALSE(p.PeelOffBot());
  EXPECT_TRUE(p.StiffenerTop());
  EXPECT_FALSE(p.StiffenerBot());
  EXPECT_TRUE(p.Countersink());
  EXPECT_GT(p.HolesPT(), 0);

  link(pads, 4168);
  w->UpdateProductFromBoard();
  EXPECT_EQ(p.TestPtTop(), 2);

  p.SetFinishID(6);
  w->findChild<TfraProdSpecBrd*>()->SetProduct(&p);  // as chosen in the board frame
  w->Sidebar()->SetCopperLayers(1);
  w->UpdateProductFromBoard();
  EXPECT_EQ(p.Layers(), 1);
  EXPECT_EQ(p.HolesPT(), 0);
  EXPECT_GT(p.HolesNP(), 0);  // the plated program's holes, now unplated
  EXPECT_EQ(p.FinishID(), 6);
  w->Sidebar()->SetCopperLayers(0);
  w->UpdateProductFromBoard();
  EXPECT_EQ(p.FinishID(), 2);
  EXPECT_EQ(p.FinishName(), QStringLiteral("None"));
}

// Routes made on the route tab link and show the contour and marks layers, mark the product for
// depth routing from the side they are milled from, and give the product its size, area and
// routing; deleting every route unlinks both layers again.
TEST_F(ImportWindowTest, RoutesMadeOnTheRouteTabReachTheSideBarAndTheProduct) {
  {
    TIniFile ini(ConfigIniPath());
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false);
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("AutoLink"), false);
  }
  // A 96.5 x 39.1 mm board away from the origin with two 10 x 10 mm cut-outs.
  const QByteArray head = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.100000*%\n%ADD11C,0.200000*%\nD10*\n";
  const auto rect = [](int x0, int y0, int x1, int y1) {
    return QStringLiteral("X%1Y%2D02*\nX%3Y%2D01*\nX%3Y%4D01*\nX%1Y%4D01*\nX%1Y%2D01*\n")
        .arg(x0)
        .arg(y0)
        .arg(x1)
        .arg(y1)
        .toLatin1();
  };
  const int x = 150000000, y = 80000000;  // the board's lower left corner
  const QByteArray outline = head + rect(x, y, x + 96500000, y + 39100000) +
                             rect(x + 20000000, y + 10000000, x + 30000000, y + 20000000) +
                             rect(x + 60000000, y + 10000000, x + 70000000, y + 20000000) +
                             "M02*\n";
  const QByteArray copper =
      head + "D11*\nX160000000Y110000000D02*\nX230000000Y110000000D01*\nM02*\n";
  const QStringList files{writeFile(QStringLiteral("board.GTL"), copper),
                          writeFile(QStringLiteral("board.GBL"), copper),
                          writeFile(QStringLiteral("board.MIL"), outline)};
  ScriptedMessages messages;
  auto w = shown();
  const qsizetype told = messages.texts().size();  // what showing says
  ASSERT_TRUE(w->AddFiles(files));
  TFileGrid& grid = w->FileGrid()->Grid();
  for (qsizetype i = 0; i < grid.FileCount(); ++i) {
    const QString suffix = grid.Files(i)->Name().section(u'.', -1);
    grid.PerformFileLink(i,
                         suffix == QLatin1String("GTL")   ? 1280
                         : suffix == QLatin1String("GBL") ? 1281
                                                          : 260,
                         true);
  }
  TMainGraphic& g = w->Graphic()->Graphic();
  ASSERT_FALSE(g.ValidContour());
  TfraImportSidebar& side = *w->Sidebar();
  ASSERT_FALSE(side.IsLinked(256));
  ASSERT_FALSE(side.IsLinked(4099));
  auto* rt = w->findChild<TfraTabRoute*>();
  auto* brd = w->findChild<TfraProdSpecBrd*>();
  ASSERT_TRUE(rt && brd);
  TtrnProduct& p = *w->Product();

  // As a drag on the board image selects: the chain under the box, then the tab hears of it.
  g.SetActiveLayer(260);
  const auto select = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    g.SelectInRect(TQelBox(x + x0, y + y0, x + x1, y + y1), false);
    g.OnAfterSelection(nullptr, g.DetermineChainTypes(), g.SelectionSize());
  };
  const struct {
    QPushButton* button;
    QRadioButton* side;
    const char* depth;
    const char* dia;
    int32_t x0, y0, x1, y1;  // a box over one side of the chain
  } routes[] = {
      {rt->btnInner, rt->rbBot, "0.5", "1.0mm", 19000000, 14000000, 21000000, 16000000},
      {rt->btnInner, rt->rbTop, "0.3", "1.2mm", 59000000, 14000000, 61000000, 16000000},
      {rt->btnOuter, rt->rbThru, "", "2.0mm", -1000000, 18000000, 1000000, 22000000},
  };
  for (const auto& r : routes) {
    select(r.x0, r.y0, r.x1, r.y1);
    ASSERT_TRUE(r.button->isEnabled()) << r.dia;
    r.side->setChecked(true);
    rt->edtDepth->setText(QString::fromLatin1(r.depth));
    rt->cmbCutDia->setEditText(QString::fromLatin1(r.dia));
    r.button->click();
    if (r.side == rt->rbBot) {  // the first route: the work layers come with it
      for (int32_t id : {256, 4099}) {
        EXPECT_TRUE(side.IsLinked(id)) << id;
        EXPECT_TRUE(side.Visibility(id)) << id;
      }
      EXPECT_TRUE(p.DepthRoutB());
      EXPECT_FALSE(p.DepthRoutT());
      EXPECT_TRUE(brd->chkDRoutB->isChecked());
      EXPECT_FALSE(brd->chkDRoutT->isChecked());
    }
  }
  EXPECT_EQ(messages.texts().size(), told) << messages.texts().join(u'|').toStdString();
  ASSERT_EQ(rt->Count(), 3);
  EXPECT_TRUE(p.DepthRoutT());
  EXPECT_TRUE(brd->chkDRoutT->isChecked());
  ASSERT_TRUE(g.ValidContour());

  p.SetBuildup(QStringLiteral("1600=P 18 x 18 P"));
  brd->SetProduct(&p);
  ASSERT_EQ(p.Weight(), 0);
  w->UpdateProductFromBoard();
  EXPECT_NEAR(p.SizeX(), 96.5, 0.01);
  EXPECT_NEAR(p.SizeY(), 39.1, 0.01);
  EXPECT_NEAR(p.BoardArea(), 0.96500 * 0.39100, 1e-4);  // the outer route's area in dm²
  EXPECT_EQ(p.RoutQty(), 3);
  EXPECT_EQ(p.MinRout(), 1000);                                         // µm
  EXPECT_NEAR(p.RoutLength(), 2 * (0.0965 + 0.0391) + 2 * 0.04, 1e-4);  // metres
  const double perArea = TCompactBuild(QStringLiteral("1600=P 18 x 18 P")).WeightPerArea();
  ASSERT_GT(perArea, 0);
  EXPECT_NEAR(p.Weight(), perArea * 0.965 * 0.391, 1.0);  // the board's weight, not a panel's

  // Panel counts are offered only while more than the outer route is listed.
  auto* stat = w->findChild<TfraProdSpecStat*>();
  ASSERT_TRUE(stat);
  const auto panelOffered = [&](bool offered) {
    EXPECT_EQ(stat->pnlPanel->isVisibleTo(stat), offered);
    EXPECT_EQ(stat->rowProdPnl->isVisibleTo(stat), offered);
    EXPECT_EQ(stat->edtPerPnl->isReadOnly(), !offered);
    EXPECT_EQ(stat->edtProdPnl->isReadOnly(), !offered);
  };
  panelOffered(true);
  for (int i = 0; i < rt->Count(); ++i)  // the two inner routes go, the outer one stays
    rt->eltcontour->topLevelItem(i)->setSelected(rt->eltcontour->topLevelItem(i)->text(0) != u"Outer");
  rt->mnuClear->trigger();
  ASSERT_EQ(rt->Count(), 1);
  ASSERT_TRUE(g.ValidContour());
  w->UpdateProductFromBoard();
  EXPECT_FALSE(stat->isHidden());
  panelOffered(false);

  rt->mnuClearAll->trigger();
  EXPECT_EQ(rt->Count(), 0);
  EXPECT_FALSE(side.IsLinked(256));
  EXPECT_FALSE(side.IsLinked(4099));
  EXPECT_FALSE(g.ValidContour());
}

// Each graphic-mode action puts the editor into its mode and, unchecked, back to none; "Symbols"
// returns to the symbol last placed. The align button's menu holds both alignments, and the layer
// actions show the side bar's top, bottom, all or no layers.
TEST_F(ImportWindowTest, ModeAndLayerActionsDriveTheEditorAndTheSideBar) {
  ScriptedMessages messages{mrFirstCommand};  // the batch number goes onto a new notation layer
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(writeOutlinedBoard()));
  TMainGraphic& g = w->Graphic()->Graphic();
  ASSERT_TRUE(g.ValidContour());
  const struct {
    const char* action;
    TGraphicMode mode;
  } modes[] = {{"actOpsAlignDrill", gmDrillAlign}, {"actOpsPadstack", gmPadstack},
               {"actOpsFiducial", gmFiducial},     {"actOpsBatchNo", gmPlaceBV},
               {"actOpsSymbol", gmPlaceUL},        {"actOpsRemark", gmRemark},
               {"actOpsAlignPnp", gmPnPAlign},     {"actOpsAlign356", gm356Align}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.action);
    QAction* a = w->Action(QString::fromLatin1(m.action));
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
    EXPECT_EQ(g.GraphicMode(), m.mode);
    EXPECT_TRUE(a->isChecked());
    a->trigger();
    EXPECT_EQ(g.GraphicMode(), gmNone);
    EXPECT_FALSE(a->isChecked());
  }
  QAction* symbol = w->Action(QStringLiteral("actOpsSymbol"));
  g.SetGraphicMode(gmPlaceCE);  // chosen on the symbol bar
  EXPECT_TRUE(symbol->isChecked());
  symbol->trigger();
  EXPECT_EQ(g.GraphicMode(), gmNone);
  symbol->trigger();
  EXPECT_EQ(g.GraphicMode(), gmPlaceCE);
  symbol->trigger();

  auto* imports = w->findChild<QToolBar*>(QStringLiteral("Import Actions"));
  auto* align = imports ? imports->findChild<QToolButton*>(QStringLiteral("btnAlign")) : nullptr;
  ASSERT_TRUE(align && align->menu());
  QStringList entries;
  for (QAction* a : align->menu()->actions()) entries << a->text();
  EXPECT_EQ(entries,
            QStringList({QStringLiteral("Align P&&P"), QStringLiteral("Align test pads")}));
  align->menu()->actions().at(1)->trigger();
  EXPECT_EQ(g.GraphicMode(), gm356Align);
  auto* configure = w->findChild<QToolBar*>(QStringLiteral("Configure"));
  ASSERT_TRUE(configure);
  EXPECT_TRUE(configure->actions().contains(w->Action(QStringLiteral("actConfigHideImg"))));

  TfraImportSidebar& side = *w->Sidebar();
  const struct {
    const char* action;
    bool top, bottom;
  } layers[] = {{"actLayBot", false, true},  // linking showed the top side
                {"actLayTop", true, false},
                {"actLayNone", false, false},
                {"actLayAll", true, true}};
  for (const auto& l : layers) {
    SCOPED_TRACE(l.action);
    w->Action(QString::fromLatin1(l.action))->trigger();
    EXPECT_EQ(side.Visibility(1280), l.top);
    EXPECT_EQ(side.Visibility(1281), l.bottom);
  }
}

// The outline page makes the contour itself only while "Automatic outline enabled" is checked, and
// waits for a chain to be picked; another page names an unnamed product after the file set.
TEST_F(ImportWindowTest, PagesRunTheirOwnSteps) {
  for (const bool automatic : {false, true}) {
    SCOPED_TRACE(automatic);
    ScriptedMessages messages;
    auto w = shown();
    QAction* outline = w->Action(QStringLiteral("actConfigLinkOutline"));
    outline->setChecked(false);  // linking makes no contour
    ASSERT_TRUE(w->AddFiles(writeOutlinedBoard()));
    TMainGraphic& g = w->Graphic()->Graphic();
    ASSERT_FALSE(g.ValidContour());
    outline->setChecked(automatic);
    // The contour is made under the hourglass, which is gone afterwards.
    std::vector<Qt::CursorShape> cursors;
    const auto done = g.OnAutoContour;
    g.OnAutoContour = [&](void* sender, const QString& info, int mode, int dia) {
      const QCursor* c = QGuiApplication::overrideCursor();
      cursors.push_back(c ? c->shape() : Qt::ArrowCursor);
      done(sender, info, mode, dia);
    };
    w->Action(QStringLiteral("actOpsOutline"))->trigger();
    g.OnAutoContour = done;
    EXPECT_EQ(g.ValidContour(), automatic);
    EXPECT_EQ(cursors, automatic ? std::vector{Qt::WaitCursor} : std::vector<Qt::CursorShape>{});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(g.GraphicMode(), gmRouteSelect);
    EXPECT_TRUE(w->Sidebar()->Visibility(260));

    // The user picks chains on another layer. Leaving the page without a contour forgets that
    // choice, so the outline layer is offered again; with a contour the choice stays.
    auto* rt = w->findChild<TfraTabRoute*>();
    ASSERT_TRUE(rt);
    QComboBox* active = rt->ComboBox1;
    ASSERT_EQ(g.ActiveLayer(), 260);
    const QString outlineLayer = active->currentText();
    ASSERT_GT(active->count(), 1);
    active->setCurrentIndex(active->currentIndex() == 0 ? 1 : 0);
    const QString chosen = active->currentText();
    const int32_t chosenId = g.ActiveLayer();
    ASSERT_NE(chosenId, 260);

    ASSERT_TRUE(w->edtName->text().isEmpty());
    w->Action(QStringLiteral("actOpsSpecs"))->trigger();
    EXPECT_EQ(g.GraphicMode(), gmNone);
    EXPECT_EQ(w->edtName->text(), QStringLiteral("clockblock"));
    EXPECT_EQ(active->currentIndex() < 0, !automatic);

    w->Action(QStringLiteral("actOpsOutline"))->trigger();
    EXPECT_EQ(active->currentText(), automatic ? chosen : outlineLayer);
    EXPECT_EQ(g.ActiveLayer(), automatic ? chosenId : 260);
  }
}

// The first activation opens the file dialog unless the user turned that off; a missing setting
// is written as on.
TEST_F(ImportWindowTest, TheFirstActivationOpensTheFileDialog) {
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing);
    {
      TIniFile ini(ConfigIniPath());
      if (missing)
        ini.DeleteKey(QStringLiteral("Import"), QStringLiteral("OpenFiles"));
      else
        ini.WriteBool(QStringLiteral("Import"), QStringLiteral("OpenFiles"), false);
    }
    ScriptedMessages messages;
    TfrmImport w{ImportWindowServices{}};
    int asked = 0;
    w.FileGrid()->Grid().View.AskOpenFiles = [&](const QString&) {
      ++asked;
      return QStringList();
    };
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(asked, missing ? 1 : 0);
    const TIniFile ini(ConfigIniPath());
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Import"), QStringLiteral("OpenFiles")));
    EXPECT_EQ(ini.ReadBool(QStringLiteral("Import"), QStringLiteral("OpenFiles"), !missing),
              missing);
  }
}

// "New product" starts over from the state after showing: a new product without masks, legends or
// finish, no files, routes or layers, empty identification, the Files page, and the file dialog.
TEST_F(ImportWindowTest, ANewProductStartsOver) {
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(writeOutlinedBoard()));
  TMainGraphic& g = w->Graphic()->Graphic();
  ASSERT_TRUE(g.ValidContour());
  auto* rt = w->findChild<TfraTabRoute*>();
  ASSERT_GT(rt->Count(), 0);
  w->Product()->SetSolderTopID(6);
  w->Product()->SetFinishID(5);
  w->edtName->setText(QStringLiteral("clockblock"));
  w->edtArt->setText(QStringLiteral("A-17"));
  w->Action(QStringLiteral("actOpsSpecs"))->trigger();
  int asked = 0;
  w->FileGrid()->Grid().View.AskOpenFiles = [&](const QString&) {
    ++asked;
    return QStringList();
  };
  w->SetUnsaved(false);
  w->Action(QStringLiteral("actFileNew"))->trigger();

  const TtrnProduct& p = *w->Product();
  EXPECT_EQ(QList<int32_t>(
                {p.SolderTopID(), p.SolderBotID(), p.LegendTopID(), p.LegendBotID(), p.FinishID()}),
            QList<int32_t>({2, 2, 2, 2, 2}));
  EXPECT_EQ(p.FinishName(), QStringLiteral("None"));
  EXPECT_EQ(p.SolderTopName(), QStringLiteral("None"));
  EXPECT_TRUE(p.Name().isEmpty());
  EXPECT_EQ(w->FileGrid()->Grid().FileCount(), 0);
  EXPECT_EQ(rt->Count(), 0);
  EXPECT_FALSE(g.ValidContour());
  for (int32_t id : {260, 1280, 1281, 256}) EXPECT_FALSE(w->Sidebar()->IsLinked(id)) << id;
  EXPECT_TRUE(w->edtName->text().isEmpty());
  EXPECT_TRUE(w->edtArt->text().isEmpty());
  EXPECT_EQ(int(w->CurrentPage()), int(ImportPage::Files));
  EXPECT_EQ(asked, 1);
}

// Estimates turned off in the options stop at once, with no change of layers; turned on again they
// measure at the next look at the board.
TEST_F(ImportWindowTest, TheOptionsTurnEstimatesOffAndOnAtOnce) {
  TdlgImportOptions::setExecHookForTesting(
      [](TdlgImportOptions&) { return int(QDialog::Rejected); });
  const auto unhook = qScopeGuard([] { TdlgImportOptions::setExecHookForTesting({}); });
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(writeOutlinedBoard()));
  ASSERT_TRUE(w->Graphic()->Graphic().ValidContour());
  TtrnProduct& p = *w->Product();
  auto* form = w->findChild<TfraProdSpecStat*>();
  const auto measured = [&] {  // the 0.2 mm track, taken out again afterwards
    p.SetTrackO(0);
    form->SetProduct(&p);
    w->UpdateProductFromBoard();
    return p.TrackO() == 200;
  };
  const auto options = [&](bool disabled) {
    TIniFile(ConfigIniPath())
        .WriteBool(QStringLiteral("Import"), QStringLiteral("DisableEstimates"), disabled);
    w->Action(QStringLiteral("actConfigOptions"))->trigger();
  };
  options(true);
  EXPECT_FALSE(measured());
  options(false);
  EXPECT_TRUE(measured());
  EXPECT_FALSE(measured());  // once, until the layers change
}

// The drill tab's corrections reach the other views. A new span goes to the file list, the side
// bar and the product, where a blind hole makes microvias; a tool's size and plating reach the
// editor's drill layer (not a layer of the file's number); a hidden tool comes back with "all"; a
// via-protection choice links and shows its layer. Drill rows ticked in the side bar show the drill
// file in the editor and the drill tab, unticked hide it in both. A link filter's drill transform
// becomes the drill tab's history before it links.
TEST_F(ImportWindowTest, DrillTabCorrectionsReachTheOtherViews) {
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(hellboard()));
  TFileGrid& grid = w->FileGrid()->Grid();
  const int32_t fileId = grid.FileOf(512);
  ASSERT_GT(fileId, 0);
  ASSERT_NE(fileId, 512);
  qsizetype at = 0;
  while (at < grid.FileCount() && grid.Files(at)->Layer().ID != 512) ++at;
  ASSERT_LT(at, grid.FileCount());
  TMainGraphic& g = w->Graphic()->Graphic();
  TQelLayerItem* drill = g.Files().LayerByID(512);
  ASSERT_TRUE(drill && drill->ShapeCount() > 0 && drill->SetCount() > 0);
  auto* tool = dynamic_cast<TQelShDrillTool*>(drill->Shapes().GetItem(0));
  ASSERT_TRUE(tool);
  const int32_t nr = tool->Tag();
  ASSERT_GE(nr, 0);
  TfraTabDrill& dt = *w->DrillTab();
  TfraImportSidebar& side = *w->Sidebar();
  TtrnProduct& p = *w->Product();

  // Linking shows the top copper, and the drill file in the side bar, the drill
  // tab and the editor: also when the user had hidden them before the files were linked again.
  side.SetVisibility(1280, false);
  dt.OnShowDrillImage(512, false);
  ASSERT_LT(drill->Tag(), 0);
  grid.LinkGuessedLayers();
  for (int32_t id : {1280, 512}) EXPECT_TRUE(side.Visibility(id)) << id;
  EXPECT_GE(drill->Tag(), 0);
  for (int r = 0; r < dt.Files().Count(); ++r) {
    if (dt.Files().Files(r)->LayerID() == 512) {
      EXPECT_EQ(dt.grdFiles->item(r, 0)->checkState(), Qt::Checked);
    }
  }

  w->UpdateProductFromBoard();
  ASSERT_EQ(p.HolesBT(), 0);
  EXPECT_FALSE(p.Microvias());
  dt.OnDepthChange(fileId, 736);  // blind from the top
  EXPECT_EQ(grid.Files(at)->DrillDepth, 736);
  const auto& lays = side.Stack().Lays().Lays;
  const auto row =
      std::find_if(lays.begin(), lays.end(), [](const TLay& l) { return l.LayerID == 512; });
  ASSERT_NE(row, lays.end());
  EXPECT_EQ(row->DepthID, 736);
  EXPECT_EQ(dt.DepthOfLayer(512), 736);
  w->UpdateProductFromBoard();
  EXPECT_GT(p.HolesBT(), 0);
  EXPECT_TRUE(p.Microvias());

  dt.OnToolChange(fileId, nr, 1234000, false);
  EXPECT_EQ(tool->Width(), 1234000);
  EXPECT_EQ(tool->Name(), QStringLiteral("NP"));
  dt.OnToolChange(fileId, nr, 1234000, true);
  EXPECT_TRUE(tool->Name().isEmpty());

  dt.OnShowTool(512, nr, false);
  EXPECT_LT(tool->Tag(), 0);
  dt.OnShowTool(512, -1, true);
  EXPECT_EQ(tool->Tag(), nr);

  ASSERT_FALSE(side.IsLinked(369));
  dt.OnPlugTool(512, nr, 369, false);  // tented
  EXPECT_TRUE(side.IsLinked(369));
  EXPECT_TRUE(side.Visibility(369));
  const TQelLayerItem* tented = g.Files().LayerByID(369);
  ASSERT_TRUE(tented);
  EXPECT_GT(tented->FeatureCount(), 0);

  int drillRow = 0;
  while (drillRow < dt.Files().Count() && dt.Files().Files(drillRow)->LayerID() != 512) ++drillRow;
  ASSERT_LT(drillRow, dt.Files().Count());
  const auto inDrillTab = [&] {
    return dt.grdFiles->item(drillRow, 0)->checkState() == Qt::Checked;
  };
  dt.OnShowDrillImage(512, false);
  EXPECT_FALSE(side.Visibility(512));
  EXPECT_LT(drill->Tag(), 0);
  EXPECT_FALSE(inDrillTab());
  side.SetVisibility(512, true);
  EXPECT_GE(drill->Tag(), 0);
  EXPECT_TRUE(inDrillTab());

  grid.Filters()->AddFilter(QStringLiteral("Turned"),
                            QStringLiteral("1280=.front.gbr\r\nDrillScale=2\r\nDrillRot=1\r\n"
                                           "DrillMirror=1"),
                            false);
  grid.Filters()->SelectFilter(QStringLiteral("Turned"));
  grid.LinkByFilter();
  const TDrillFiles& history = dt.Files();
  EXPECT_TRUE(history.HistoryMirror);
  EXPECT_EQ(history.HistoryRotate, 1);
  EXPECT_FLOAT_EQ(history.HistoryScale, 2.0f);
}

// A cover layer choice lasts only while its layer is linked; a flex board with neither a cover
// layer nor a linked solder mask on a side has no mask there.
TEST_F(ImportWindowTest, CoverLayersAndFlexMasksFollowTheLinks) {
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(hellboard()));
  TfraImportSidebar& side = *w->Sidebar();
  TtrnProduct& p = *w->Product();
  const struct {
    const char* what;
    int32_t type, cover;
    QList<int32_t> linked;
    int32_t coverTop, maskTop, coverBot, maskBot;
  } cases[] = {
      {"rigid, cover layer not linked", 1, 3, {}, 2, 6, 2, 6},
      {"flex, cover layers linked", 5, 3, {384, 385}, 3, 6, 3, 6},
      {"flex, neither cover layer nor mask", 5, 3, {}, 2, 2, 2, 2},
      {"flex, masks linked", 5, 3, {768, 1024}, 2, 6, 2, 6},
      {"flex, top cover and bottom mask", 7, 4, {384, 1024}, 4, 6, 2, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t id : {384, 385, 768, 1024}) {
      if (c.linked.contains(id))
        side.Link(id, QStringLiteral("f%1").arg(id), 0);
      else if (side.IsLinked(id))
        side.Unlink(id);
    }
    p.SetProdTypeID(c.type);
    p.SetCoverLayerTop(c.cover);
    p.SetCoverLayerBot(c.cover);
    p.SetSolderTopID(6);
    p.SetSolderBotID(6);
    w->findChild<TfraProdSpecBrd*>()->SetProduct(&p);
    w->findChild<TfraProdSpecStat*>()->SetProduct(&p);
    w->UpdateProductFromBoard();
    EXPECT_EQ(
        QList<int32_t>({p.CoverLayerTop(), p.SolderTopID(), p.CoverLayerBot(), p.SolderBotID()}),
        QList<int32_t>({c.coverTop, c.maskTop, c.coverBot, c.maskBot}));
  }
}

// Showing the outline page reads no diameter: a typed one stays without an error box, and only an
// empty box takes the first diameter.
TEST_F(ImportWindowTest, TheOutlinePageKeepsTheTypedDiameter) {
  auto w = shown();
  ScriptedMessages messages;
  auto* rt = w->findChild<TfraTabRoute*>();
  ASSERT_TRUE(rt);
  rt->cmbCutDia->setEditText(QStringLiteral("9mm"));  // beyond what a through route allows
  w->Action(QStringLiteral("actOpsOutline"))->trigger();
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
  EXPECT_EQ(rt->cmbCutDia->currentText(), QStringLiteral("9mm"));
  w->Action(QStringLiteral("actOpsFiles"))->trigger();
  rt->cmbCutDia->setEditText(QString());
  w->Action(QStringLiteral("actOpsOutline"))->trigger();
  EXPECT_EQ(rt->cmbCutDia->currentText(), QStringLiteral("2.4mm"));
  EXPECT_TRUE(messages.texts().isEmpty());
}

// Selecting a chain drawn wider than half a millimetre puts its width into the cutter box; a
// narrower one, and one of exactly 0.5 mm, leaves the box as it was.
TEST_F(ImportWindowTest, AWideSelectedChainSetsTheCutter) {
  const QByteArray head = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.100000*%\n%ADD11C,0.200000*%\n"
                          "%ADD12C,0.800000*%\n%ADD13C,0.500000*%\n";
  const QByteArray copper = head + "D11*\nX110000000Y60000000D02*\nX150000000Y60000000D01*\nM02*\n";
  const QByteArray outline = head +
                             "D10*\nX100000000Y50000000D02*\nX160000000Y50000000D01*\n"
                             "X160000000Y90000000D01*\nX100000000Y90000000D01*\n"
                             "X100000000Y50000000D01*\n"
                             "D12*\nX110000000Y70000000D02*\nX120000000Y70000000D01*\n"
                             "D13*\nX130000000Y70000000D02*\nX140000000Y70000000D01*\nM02*\n";
  const QStringList files{writeFile(QStringLiteral("clockblock-F_Cu.gbr"), copper),
                          writeFile(QStringLiteral("clockblock-B_Cu.gbr"), copper),
                          writeFile(QStringLiteral("clockblock-Edge_Cuts.gbr"), outline)};
  ScriptedMessages messages;
  auto w = shown();
  const qsizetype told = messages.texts().size();  // what showing says
  w->Action(QStringLiteral("actConfigLinkOutline"))->setChecked(false);
  ASSERT_TRUE(w->AddFiles(files));
  w->Action(QStringLiteral("actOpsOutline"))->trigger();
  TMainGraphic& g = w->Graphic()->Graphic();
  ASSERT_EQ(g.ActiveLayer(), 260);
  auto* rt = w->findChild<TfraTabRoute*>();
  ASSERT_TRUE(rt);
  const struct {
    int32_t x0, x1;  // a box across the chain, 69..71 mm high
    const char* dia;
  } cases[] = {
      {99000000, 101000000, "2.4mm"},  // the 0.1 mm outline
      {134000000, 136000000, "2.4mm"},  // the 0.5 mm line
      {114000000, 116000000, "0.8mm"},  // the 0.8 mm line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dia);
    rt->cmbCutDia->setCurrentIndex(0);
    ASSERT_EQ(rt->cmbCutDia->currentText(), QStringLiteral("2.4mm"));
    g.SelectInRect(TQelBox(c.x0, 69000000, c.x1, 71000000), false);
    g.OnAfterSelection(nullptr, g.DetermineChainTypes(), g.SelectionSize());
    EXPECT_EQ(rt->cmbCutDia->currentText(), QString::fromLatin1(c.dia));
  }
  EXPECT_EQ(messages.texts().size(), told) << messages.texts().join(u'|').toStdString();
}

// Scaling the drills settles the castellated-holes box from the holes as they now lie.
TEST_F(ImportWindowTest, DrillScalingSettlesTheHalfMoonBox) {
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(hellboard()));
  auto* brd = w->findChild<TfraProdSpecBrd*>();
  ASSERT_TRUE(brd);
  ASSERT_FALSE(w->Graphic()->Graphic().HasHalfMoon());  // no outline route through a hole
  brd->chkHalfMoon->setChecked(true);
  QObject inch;
  inch.setProperty("tag", 2);
  w->DrillTab()->OnDrillScale(&inch);
  EXPECT_FALSE(brd->chkHalfMoon->isChecked());
}

TEST_F(ImportWindowTest, ProblemReportZipsTheFilesAsReceivedAndRemovesThem) {
  ScriptedMessages messages;
  ImportWindowServices services;
  QString path, listing;
  QStringList files;
  services.bugReport = [&](const TBugRec& rec) {
    EXPECT_EQ(rec.Category, QStringLiteral("Import"));
    EXPECT_TRUE(rec.DisableFileUpload);
    files = rec.Files;
    if (rec.Files.size() != 1) return;
    path = rec.Files[0];
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), path});
    unzip.waitForFinished(-1);
    listing = QString::fromLocal8Bit(unzip.readAllStandardOutput());
  };
  auto w = shown(services);
  ASSERT_TRUE(w->AddFiles(hellboard()));
  w->Action(QStringLiteral("actHelpBug"))->trigger();
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("hellboard-")))
      << path.toStdString();  // not "hellboard.-"
  EXPECT_TRUE(path.startsWith(GetAppTempFolder()));
  if (peerPresent(QStringLiteral("unzip"))) {
    EXPECT_TRUE(listing.contains(QStringLiteral("hellboard.front.gbr"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("hellboard.plated-drill.cnc")));
  }
  EXPECT_FALSE(QFile::exists(path));  // gone once the report is done
}

TEST_F(ImportWindowTest, ExecuteReturnsOnceTheWindowCloses) {
  ScriptedMessages messages;
  bool closedIt = false;
  // Tried until the window shows: on a busy machine it may take longer than any fixed delay.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* w = qobject_cast<TfrmImport*>(top); w && w->isVisible() && !closedIt)
        closedIt = w->close();
    if (closedIt) closer.stop();
  });
  closer.start(50);
  EXPECT_EQ(TfrmImport::Execute({}), QString());  // nothing was published
  EXPECT_TRUE(closedIt);
}

TEST_F(ImportWindowTest, CaptionAndRightsOfLoggedInUsers) {
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  for (const char* user : {"demo", "office"}) {
    SCOPED_TRACE(user);
    TdmAccessZIV access;
    logIn(access, server, QString::fromLatin1(user));
    ScriptedMessages messages;
    ImportWindowServices services;
    services.access = &access;
    auto w = shown(services);
    const bool office = qstrcmp(user, "office") == 0;
    EXPECT_FALSE(messages.texts().contains(
        QStringLiteral("You do not have publish rights.\r\nSome functionality is disabled.")));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tarnis Quorvane Product Import - License=%1 (%2)")
                                    .arg(access.UserLicenseID())
                                    .arg(QString::fromLatin1(user)));
    EXPECT_TRUE(w->Action(QStringLiteral("actFilePublish"))->isVisible());
    EXPECT_TRUE(w->Action(QStringLiteral("actHelpAssist"))->isVisible());
    EXPECT_EQ(w->findChild<QToolBar*>(QStringLiteral("barInternal"))->isVisibleTo(w.get()), office);
    EXPECT_EQ(w->Action(QStringLiteral("actIntInspector"))->isEnabled(), office);
    EXPECT_TRUE(w->Action(QStringLiteral("actHelpSupport"))->isVisible());  // office 1 of the seed
    EXPECT_FALSE(w->Graphic()->Graphic().DisableMeasure());
    // Only the office fetches a custom stack-up from the stack-up button's menu.
    EXPECT_EQ(
        w->findChild<TfraProdSpecBrd*>()->btnSelect->contextMenuPolicy() == Qt::CustomContextMenu,
        office);
  }
}

// The tool commands each open their dialog: the link filter manager, remote support, the board
// inspector, the about box with the account; "Copy specs" puts the product's text on the clipboard.
TEST_F(ImportWindowTest, ToolCommandsOpenTheirDialogs) {
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  TdmAccessZIV access;
  logIn(access, server, QStringLiteral("office"));
  ScriptedMessages messages;
  ImportWindowServices services;
  services.access = &access;
  auto w = shown(services);
  ASSERT_TRUE(w->AddFiles(hellboard()));

  int managers = 0;
  setFiltersHookForTesting([&](TdlgFilters&) { return ++managers, 0; });
  w->Action(QStringLiteral("actConfigLinkMgr"))->trigger();
  setFiltersHookForTesting({});
  EXPECT_EQ(managers, 1);

  // A modal dialog is seen and closed while the command waits for it.
  const auto modalOf = [](QAction* command) {
    QString seen;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&] {
      if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        seen = QString::fromLatin1(dlg->metaObject()->className());
        if (auto* text = dlg->findChild<QTextBrowser*>(QStringLiteral("txtAbout")))
          seen += QLatin1Char(' ') + text->toPlainText();
        dlg->reject();
      }
    });
    close.start(20);
    command->trigger();
    return seen;
  };
  EXPECT_EQ(modalOf(w->Action(QStringLiteral("actHelpSupport"))), QStringLiteral("TdlgTeamViewer"));
  const QString about = modalOf(w->Action(QStringLiteral("actHelpAbout")));
  EXPECT_TRUE(about.startsWith(QStringLiteral("TAboutBox "))) << about.toStdString();
  EXPECT_TRUE(about.contains(QStringLiteral("Account number: %1").arg(access.UserLicenseID()))) << about.toStdString();
  EXPECT_TRUE(about.contains(QStringLiteral("User: office"))) << about.toStdString();

  w->Action(QStringLiteral("actIntInspector"))->trigger();
  TdlgQelInspector* inspector = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<TdlgQelInspector*>(top); d && d->isVisible()) inspector = d;
  ASSERT_TRUE(inspector);
  EXPECT_GT(inspector->elt->topLevelItemCount(), 0);  // the board's tree
  inspector->close();

  w->edtName->setText(QStringLiteral("Hell board"));
  QGuiApplication::clipboard()->clear();
  w->Action(QStringLiteral("actIntCopy"))->trigger();
  const QString specs = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(specs.contains(QStringLiteral("Hell board"))) << specs.toStdString();
  EXPECT_TRUE(specs.contains(QStringLiteral("Conductive layers"))) << specs.toStdString();
}

TEST_F(ImportWindowTest, CommandLineFilesAreAddedAndTheFileDialogStaysShut) {
  TIniFile ini(ConfigIniPath());
  ini.WriteBool(QStringLiteral("Import"), QStringLiteral("OpenFiles"), true);
  ini.WriteInteger(QStringLiteral("Import"), QStringLiteral("LoadMode"), 4);
  ini.WriteString(QStringLiteral("Paths"), QStringLiteral("LoadPath"),
                  root.filePath(QStringLiteral("gone")));
  ScriptedMessages messages;
  ImportWindowServices services;
  services.commandLine =
      QStringList{QStringLiteral("--flag"), root.filePath(QStringLiteral("missing.gbr"))} +
      hellboard();
  auto w = std::make_unique<TfrmImport>(services);
  int dialogs = 0;
  QString folder;
  w->FileGrid()->Grid().View.AskOpenFiles = [&](const QString& start) {
    ++dialogs;
    folder = start;
    return QStringList();
  };
  w->show();
  w->activateWindow();
  QTest::qWait(100);
  EXPECT_EQ(w->FileGrid()->Grid().FileCount(), 3);
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(w->pnlOpenFrom->text().isEmpty());
  // The fixed folder no longer exists: the file dialog starts in the last folder instead.
  w->Action(QStringLiteral("actFileOpen"))->trigger();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(QDir(folder).canonicalPath(),
            QDir(corpusDir() + QStringLiteral("/gerbv/example/hellboard")).canonicalPath());
}

// The last folder the window opens with is the remembered open folder when that is remembered
// (mode 1, the default), else the remembered save folder, else the start folder.
TEST_F(ImportWindowTest, TheLastFolderIsARememberedOne) {
  const QString load = root.filePath(QStringLiteral("load")),
                save = root.filePath(QStringLiteral("save"));
  ASSERT_TRUE(QDir().mkpath(load) && QDir().mkpath(save));
  const struct {
    int loadMode, saveMode;  // -1: not written
    QString folder;
  } cases[] = {{-1, -1, load},
               {1, 0, load},
               {0, -1, save},
               {5, 1, save},
               {0, 0, QDir::currentPath()},
               {7, 3, QDir::currentPath()}};
  ScriptedMessages messages;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loadMode << "/" << c.saveMode);
    QFile::remove(ConfigIniPath());
    TIniFile ini(ConfigIniPath());
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("OpenFiles"), false);
    ini.WriteString(QStringLiteral("Paths"), QStringLiteral("LoadPath"), load);
    ini.WriteString(QStringLiteral("Paths"), QStringLiteral("SavePath"), save);
    if (c.loadMode >= 0)
      ini.WriteInteger(QStringLiteral("Import"), QStringLiteral("LoadMode"), c.loadMode);
    if (c.saveMode >= 0)
      ini.WriteInteger(QStringLiteral("Import"), QStringLiteral("SaveMode"), c.saveMode);
    auto w = shown();
    // Any load mode but 2, 3 and 4 opens files from the last folder.
    EXPECT_EQ(w->pnlOpenFrom->text(), QStringLiteral("Open files from: ") + c.folder + u'/');
  }
}

// Opening and saving share one last folder: after a customer's files are opened, saving starts
// there, the options show it beside both "Most recently used folder" choices, and closing stores it
// as both remembered folders.
TEST_F(ImportWindowTest, OpenAndSaveShareTheLastFolder) {
  const QString work = root.filePath(QStringLiteral("work"));
  ASSERT_TRUE(QDir().mkpath(work));
  TIniFile(ConfigIniPath()).WriteString(QStringLiteral("Paths"), QStringLiteral("SavePath"), work);
  ScriptedMessages messages;
  auto w = shown();

  const QString customer = QFileInfo(hellboard()[0]).absolutePath();
  w->FileGrid()->Grid().View.AskOpenFiles = [](const QString&) { return hellboard(); };
  w->Action(QStringLiteral("actFileOpen"))->trigger();
  ASSERT_EQ(w->FileGrid()->Grid().FileCount(), 3);
  EXPECT_EQ(w->pnlOpenFrom->text(), QStringLiteral("Open files from: ") + customer + u'/');

  QString shownIn, shownOut;
  TdlgImportOptions::setExecHookForTesting([&](TdlgImportOptions& dlg) {
    shownIn = dlg.lblInMRU->text();
    shownOut = dlg.lblOutMRU->text();
    return int(QDialog::Rejected);
  });
  const auto unhook = qScopeGuard([] { TdlgImportOptions::setExecHookForTesting({}); });
  w->Action(QStringLiteral("actConfigOptions"))->trigger();
  EXPECT_EQ(shownIn, customer);
  EXPECT_EQ(shownOut, customer);
  EXPECT_EQ(w->pnlSaveTo->text(), QStringLiteral("Save files to: ") + customer + u'/');

  w->SetUnsaved(false);
  EXPECT_TRUE(w->close());
  const TIniFile ini(ConfigIniPath());
  EXPECT_EQ(ini.ReadString(QStringLiteral("Paths"), QStringLiteral("SavePath"), QString()),
            customer);
  EXPECT_EQ(ini.ReadString(QStringLiteral("Paths"), QStringLiteral("LoadPath"), QString()), customer);
}

TEST_F(ImportWindowTest, TextAndImagesAreShown) {
  ScriptedMessages messages;
  auto w = shown();
  TFileGrid& grid = w->FileGrid()->Grid();
  QBuffer text;
  text.setData("Read me first\r\n");
  text.open(QIODevice::ReadOnly);
  grid.OnShowText(text);
  EXPECT_EQ(w->memText->toPlainText(), QStringLiteral("Read me first\n"));
  EXPECT_TRUE(w->memText->isVisible());
  EXPECT_FALSE(w->Graphic()->isVisible());
  grid.OnClearImage();
  EXPECT_TRUE(w->Graphic()->isVisible());

  QFile front(hellboard()[0]);
  ASSERT_TRUE(front.open(QIODevice::ReadOnly));
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(front.readAll());
  buffer->open(QIODevice::ReadWrite);
  TImportFile* f = grid.AddFile(QStringLiteral("hellboard.front.gbr"), std::move(buffer));
  bool viewed = false;
  grid.OnShowImage(f->Stream(), f->FullName(), f->ID(), f->FileType(), viewed);
  EXPECT_TRUE(viewed);
  ASSERT_TRUE(w->Graphic()->Graphic().PreviewBoard());
  viewed = false;
  QBuffer other;
  grid.OnShowImage(other, QStringLiteral("notes.pdf"), 99, ftPDF, viewed);
  EXPECT_FALSE(viewed);  // not an image
}

// Two files of drawable types are shown together, the first on the bottom copper's colour and the
// second on the top's; nothing is shown when either is of another type.
TEST_F(ImportWindowTest, TwoFilesAreShownTogether) {
  ScriptedMessages messages;
  auto w = shown();
  TFileGrid& grid = w->FileGrid()->Grid();
  const auto gerber = [](const QByteArray& bytes) {
    auto b = std::make_unique<QBuffer>();
    b->setData(bytes);
    b->open(QIODevice::ReadOnly);
    return b;
  };
  const QByteArray head = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.000000*%\nD10*\n";
  auto first = gerber(head + "X10000000Y10000000D03*\nM02*\n");
  auto second = gerber(head + "X40000000Y20000000D03*\nM02*\n");
  bool viewed = false;
  grid.OnShowTwoImages(*first, *second, QStringLiteral("a.gbr"), QStringLiteral("b.gbr"), 1, 2,
                       ftGerber, ftGerber, viewed);
  EXPECT_TRUE(viewed);
  TQelBoard* preview = w->Graphic()->Graphic().PreviewBoard();
  ASSERT_TRUE(preview);
  const auto centre = [&](int32_t id) {
    const TQelLayerItem* l = preview->Step()->Layers().GetFirstItemWithLayerID(id);
    return l ? l->BoundBox().GetCenter() : TQelPoint(-1, -1);
  };
  EXPECT_EQ(centre(1281), mm(10, 10));
  EXPECT_EQ(centre(1280), mm(40, 20));

  const struct {
    const char* what;
    TFileType first;
    TFileType second;
  } refused[] = {{"a document second", ftGerber, ftPDF}, {"a document first", ftPDF, ftGerber}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    auto a = gerber(head + "X10000000Y10000000D03*\nM02*\n");
    auto b = gerber(head + "X40000000Y20000000D03*\nM02*\n");
    viewed = false;
    grid.OnShowTwoImages(*a, *b, QStringLiteral("a.gbr"), QStringLiteral("b.x"), 1, 3, c.first,
                         c.second, viewed);
    EXPECT_FALSE(viewed);
    EXPECT_EQ(w->Graphic()->Graphic().PreviewBoard(), preview);  // the two shown before stay
  }
}

// Linking a copper or drill layer makes the minimum values stale, so the next update of the
// product measures them again; other layers do not, and with estimates off nothing is measured.
TEST_F(ImportWindowTest, LinkingCopperOrDrillMeasuresTheMinimaAgain) {
  {
    TIniFile ini(ConfigIniPath());
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false);
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("AutoLink"), false);
  }
  const QByteArray head = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.100000*%\n%ADD11C,0.200000*%\n";
  const QByteArray copper = head + "D11*\nX10000000Y10000000D02*\nX80000000Y10000000D01*\nM02*\n";
  const QByteArray outline =
      head +
      "D10*\nX0Y0D02*\nX96500000Y0D01*\nX96500000Y39100000D01*\nX0Y39100000D01*\nX0Y0D01*\nM02*\n";
  const QStringList files{writeFile(QStringLiteral("board.GTL"), copper),
                          writeFile(QStringLiteral("board.MIL"), outline),
                          writeFile(QStringLiteral("board.GTO"), copper),
                          writeFile(QStringLiteral("board.TXT"),
                                    "M48\nMETRIC,TZ\nT1C0.800\n%\nT1\nX20.000Y20.000\nM30\n"),
                          writeFile(QStringLiteral("board.GBL"), copper),
                          writeFile(QStringLiteral("board.G1"), copper)};
  for (const bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    TIniFile(ConfigIniPath())
        .WriteBool(QStringLiteral("Import"), QStringLiteral("DisableEstimates"), disabled);
    ScriptedMessages messages;
    auto w = shown();
    ASSERT_TRUE(w->AddFiles(files));
    TFileGrid& grid = w->FileGrid()->Grid();
    TtrnProduct& p = *w->Product();
    const auto link = [&](const QString& name, int32_t layer) {
      qsizetype at = grid.FileCount() - 1;
      while (at >= 0 && grid.Files(at)->Name() != name) --at;
      ASSERT_GE(at, 0) << name.toStdString();
      grid.PerformFileLink(at, layer, true);
      ASSERT_EQ(grid.Files(at)->Layer().ID, layer) << name.toStdString();
    };
    // Measured: the 0.2 mm track. The value is then taken back out of the product and its form,
    // so that only a new measurement brings it again.
    auto* form = w->findChild<TfraProdSpecStat*>();
    ASSERT_TRUE(form);
    const auto measured = [&] {
      w->UpdateProductFromBoard();
      const bool m = p.TrackO() == 200;
      p.SetTrackO(0);
      form->SetProduct(&p);
      return m;
    };
    link(QStringLiteral("board.GTL"), 1280);
    link(QStringLiteral("board.GBL"), 1281);
    link(QStringLiteral("board.MIL"), 260);
    w->Graphic()->Graphic().AutoContour();
    EXPECT_EQ(measured(), !disabled);
    EXPECT_FALSE(measured());  // measured once until the layers change
    const struct {
      const char* file;
      int32_t layer;
      bool stale;
    } links[] = {{"board.GTO", 769, false}, {"board.TXT", 512, true}, {"board.G1", 1282, true}};
    for (const auto& l : links) {
      SCOPED_TRACE(l.file);
      link(QString::fromLatin1(l.file), l.layer);
      EXPECT_EQ(measured(), l.stale && !disabled);
    }

    // Each correction of the drill tab makes them stale as well; a minimum the user typed in
    // stays the user's through it.
    TfraTabDrill& dt = *w->DrillTab();
    const int32_t drillFile = grid.FileOf(512);
    ASSERT_GT(drillFile, 0);
    QObject unscaled;
    unscaled.setProperty("tag", 0);
    const struct {
      const char* name;
      std::function<void()> change;
    } corrections[] = {
        {"depth", [&] { dt.OnDepthChange(drillFile, 736); }},
        {"scale", [&] { dt.OnDrillScale(&unscaled); }},
        {"tool", [&] { dt.OnToolChange(drillFile, 1, 800000, true); }},
        {"tool list", [&] { dt.OnToolListChange(drillFile, QStringLiteral("1=800000;P;1")); }},
    };
    for (const auto& c : corrections) {
      SCOPED_TRACE(c.name);
      c.change();
      EXPECT_EQ(measured(), !disabled);
    }
    emit form->OnEditMins();
    for (const auto& c : corrections) {
      SCOPED_TRACE(c.name);
      c.change();
      EXPECT_FALSE(measured());
    }
  }
}

namespace {

TEST_F(ImportWindowTest, TheProductIsTakenFromTheBoard) {
  ScriptedMessages messages;
  auto w = shown();
  ASSERT_TRUE(w->AddFiles(hellboard()));
  w->UpdateProductFromBoard();
  const TtrnProduct& p = *w->Product();
  EXPECT_EQ(p.Layers(), 2);
  EXPECT_GT(p.HolesPT() + p.HolesNP(), 0);
  EXPECT_GT(p.ToolsPT() + p.ToolsNP(), 0);
  EXPECT_EQ(p.SizeX(), 0.0f);  // no contour yet: no board-size box
  EXPECT_FALSE(p.PeelOffTop());
}

// A lost session used to end the program with the unsaved work: now the window reports it and
// stays, the product as it was, so the work can still be saved.
TEST_F(ImportWindowTest, ALostConnectionKeepsTheWindowAndTheWork) {
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  TdmAccessZIV access;
  logIn(access, server, QStringLiteral("demo"));
  ImportWindowServices services;
  services.access = &access;
  ScriptedMessages messages;
  auto w = shown(services);
  ASSERT_TRUE(w->AddFiles(hellboard()));
  w->Product()->SetSizeX(0);
  access.Logout();
  ASSERT_FALSE(access.LoggedIn());
  w->UpdateProductFromBoard();
  EXPECT_TRUE(messages.texts().last().startsWith(QStringLiteral("Lost contact with server.")));
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->Product()->SizeX(), 0.0f);
  EXPECT_TRUE(w->Action(QStringLiteral("actFileSave"))->isEnabled());
}

}  // namespace

namespace {

// The publish run after the checks, against the local server: a number from the sequence, the
// owner asked, the package stored with the product and read back.
TEST_F(ImportWindowTest, PublishingStoresTheProductAndItsPackage) {
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  TdmAccessZIV access;
  logIn(access, server, QStringLiteral("demo"));
  ImportWindowServices services;
  services.access = &access;
  QString askedFor;
  services.selectOwner = [&](const QString& nr, const QString&, QString&) {
    askedFor = nr;
    return 0;  // the user's own company
  };
  ScriptedMessages messages;
  auto w = shown(services);
  ASSERT_TRUE(w->AddFiles(hellboard()));
  w->edtName->setText(QStringLiteral("A.B"));
  w->UpdateProductFromBoard();
  const QString nr = w->PublishImportedProduct();
  ASSERT_FALSE(nr.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(askedFor, nr);
  EXPECT_EQ(w->MRPProdNr(), nr);
  EXPECT_TRUE(messages.texts().contains(QStringLiteral("The new product number is: ") + nr));

  TdmBrowserZIV browser(access);
  const int32_t id = browser.GetProductId(nr);
  ASSERT_GT(id, 0);
  std::unique_ptr<QBuffer> file = browser.GetProductFile(id);
  ASSERT_TRUE(file);
  ZipArchive zip(file->data());
  const QStringList names = zip.Names();
  EXPECT_EQ(names.value(0), QStringLiteral("fresedim.txt"));
  for (const QString& member : {nr + QStringLiteral("-02.gbr"), nr + QStringLiteral("-20.gbr"),
                                nr + QStringLiteral("--0.gbr")})
    EXPECT_TRUE(names.contains(member)) << "names: " << names.join(QLatin1Char(' ')).toStdString();
  EXPECT_LT(names.indexOf(nr + QStringLiteral("-20.gbr")), names.indexOf(nr + QStringLiteral("--0.gbr")));
  // The import's records come last; the server adds the board it makes of the members after them.
  EXPECT_EQ(names.mid(names.size() - 3), (QStringList{QStringLiteral("BoardSpecs.txt"), QStringLiteral("PublishInfo.txt"),
                                                      QStringLiteral("board.qel")}));
  const QString info = QString::fromLocal8Bit(zip.Read(QStringLiteral("PublishInfo.txt")));
  EXPECT_TRUE(info.startsWith(QStringLiteral("Publishing info for ") + nr + QStringLiteral("\r\n")));
  EXPECT_TRUE(info.contains(QStringLiteral("\r\n766=")));
  EXPECT_TRUE(QString::fromLocal8Bit(zip.Read(QStringLiteral("BoardSpecs.txt")))
                  .contains(QStringLiteral("A.B")));
}

}  // namespace

namespace {

int runPeer(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(5000)) return -1;
  p.closeWriteChannel();  // a password prompt gets no answer
  p.waitForFinished(-1);
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The work file is sealed with the work password: unzip and bsdtar test it clean with it and
// unzip fails without; added back, the files and the publish information return.
TEST_F(ImportWindowTest, SavedWorkIsSealedAndReadBack) {
  QEL_REQUIRE_PEER("unzip");
  ScriptedMessages messages;
  const QString file = root.filePath(QStringLiteral("A_B.tqi"));
  {
    auto w = shown();
    ASSERT_TRUE(w->AddFiles(hellboard()));
    w->edtName->setText(QStringLiteral("A.B"));
    w->UpdateProductFromBoard();
    ASSERT_TRUE(w->SaveWork(file, QStringLiteral("A_B")));
    EXPECT_FALSE(w->Unsaved());
  }
  const QString pass = WorkFilePassphrase();
  EXPECT_EQ(runPeer(QStringLiteral("unzip"), {QStringLiteral("-P"), pass, QStringLiteral("-tq"), file}), 0);
  EXPECT_NE(runPeer(QStringLiteral("unzip"), {QStringLiteral("-tq"), file}), 0);
  if (peerPresent(QStringLiteral("bsdtar"))) {
    EXPECT_EQ(runPeer(QStringLiteral("bsdtar"),
                      {QStringLiteral("--passphrase"), pass, QStringLiteral("-tf"), file}),
              0);
  }

  auto again = shown();
  ASSERT_TRUE(again->AddFiles({file}));
  const TFileGrid& grid = again->FileGrid()->Grid();
  EXPECT_TRUE(grid.PublishInfo().startsWith(QStringLiteral("Publishing info for A_B")));
  for (int32_t id : {1280, 1281}) EXPECT_TRUE(again->Sidebar()->IsLinked(id)) << id;
}

}  // namespace
