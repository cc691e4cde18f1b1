// The panel editor's file commands over the corpus' hellboard: the suggested names, the checks
// before saving, the saved product file read back by unzip and by our own reader, a failed save
// that leaves the model alone, and the panel drawing in a file of its own.

#include "paneleditor/QelMainForm.h"

#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "board/QelProdFile.h"
#include "board/QelFeItems.h"
#include "SavedProductFile.h"
#include "board/QelShapes.h"
#include "drawings/PDFUtils.h"
#include "panel/PanelDrawingHooks.h"
#include "panel/QelManipulations.h"
#include "panel/PanelScript.h"
#include "paneleditor/QelPanelPages.h"
#include "paneleditor/QelRadioGroup.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/SafeFileName.h"
#include "platform/UserFormat.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"
#include "widgets/OpenDocument.h"
#include "TestPaths.h"
#include "panel/GerbvPeer.h"
#include "panel/PanelTestKit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <vector>

namespace {

void openHellboard(std::unique_ptr<TQelBoard>& board, const QString&) {
  const QDir dir(corpusDir() + QStringLiteral("/gerbv/example/hellboard"));
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const QString& name :
       dir.entryList({QStringLiteral("*.gbr"), QStringLiteral("*.cnc")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) zip.Add(name, f.readAll());
  }
  QBuffer stream;
  stream.setData(zip.Commit());
  stream.open(QIODevice::ReadWrite);
  static_cast<void>(TQelOpenFile::OpenStream(board, QStringLiteral("hellboard.zip"), stream, false,
                                             QString(), fpNonGraphic, QString(), 0));
}

QString run(const QString& program, const QStringList& args, int* code = nullptr) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(-1);
  if (code) *code = p.exitCode();
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

class FileCommands : public testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    setAppPathsRootForTesting(fRoot.path());
    fAccess.SetOfflineMode(true);
    fForm = std::make_unique<TFormMain>(&fAccess);
    fForm->SetProductFetcher(openHellboard);
    fForm->FormShow();
    fForm->SetProdNrProperty(QStringLiteral("/home/user/boards/hellboard.zip"));
    fForm->AddProductToPanel(fForm.get(), QStringLiteral("hellboard"), 0, 0);
    fForm->SetProdNrProperty(QStringLiteral("/home/user/boards/hellboard.zip"));
    fForm->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(2);
    fForm->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(2);
    fForm->Action(QStringLiteral("ActionPanelize"))->trigger();
    ASSERT_NE(panel(), nullptr);
  }
  TQelStepContainer* panel() const { return dynamic_cast<TQelStepContainer*>(fForm->Board()->Step()); }
  QStringList layerNames() const {
    QStringList names;
    for (qsizetype i = 0; i < panel()->Layers().Count(); ++i)
      names << panel()->Layers().GetItem(i)->Name();
    return names;
  }
  // A second window that opens file through "Open", as the user chooses it there.
  std::unique_ptr<TFormMain> openedThroughOpen(const QString& file) {
    auto other = std::make_unique<TFormMain>(&fAccess);
    other->FormShow();
    ScriptedInputs inputs({}, {file});
    other->Action(QStringLiteral("FileOpenQel"))->setVisible(true);
    other->Action(QStringLiteral("FileOpenQel"))->trigger();
    EXPECT_EQ(inputs.fileRequests().size(), 1u);
    for (const FileNameRequest& r : inputs.fileRequests()) {
      EXPECT_EQ(r.filters, QStringLiteral("QEL (*.qel)"));
    }
    return other;
  }
  QTemporaryDir fRoot;
  TdmAccessZIV fAccess;
  std::unique_ptr<TFormMain> fForm;
};

TEST(PanelSaveAsName, FollowsTheNumberAndTheMode) {
  struct Case {
    const char* prodNr;
    bool plain;
    const char* expected;
  };
  for (const Case& c : {Case{"123456", false, "123456-Panelized.qel"},
                        Case{"123456-Panelized", false, "123456-Panelized.qel"},
                        Case{"123456", true, "123456.qel"},
                        Case{"/data/x/board.qel", false, "board-Panelized.qel"}})
    EXPECT_EQ(PanelSaveAsName(QString::fromLatin1(c.prodNr), c.plain), QString::fromLatin1(c.expected))
        << c.prodNr;
}

// A board file cut short opens as far as it could be read, and the user is told which file and
// what before working on with it.
TEST_F(FileCommands, ADamagedFileJoinsThePanelWithAWarning) {
  QFile whole(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/SE_SG_IF_V2.GTO"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  const QString half = fRoot.filePath(QStringLiteral("half.gto"));
  QFile cut(half);
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  cut.write(bytes.left(bytes.lastIndexOf('\n', bytes.size() / 2) + 1));
  cut.close();
  ScriptedMessages messages;
  fForm->OpenFiles({half});
  EXPECT_TRUE(messages.texts().join('\n').contains(
      QStringLiteral("half.gto: End of file encountered without a stop command (M02)")))
      << messages.texts().join('\n').toStdString();
}

TEST_F(FileCommands, TabChecksBeforeSaving) {
  {
    ScriptedMessages messages;
    EXPECT_FALSE(fForm->FileSaveAsBeforeExecute());  // no tabs at all
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("You must specify at least one")));
  }
  fForm->Manipulator()->AutoPlaceTabs(2400000, 500000, 400000, 0, true, false, false);
  ASSERT_GE(panel()->GetMinTabCount(), 3);
  {
    ScriptedMessages none;
    EXPECT_TRUE(fForm->FileSaveAsBeforeExecute());
  }
  // One board with two tabs: the user is warned and asked; No ends the command.
  TQelInstanceItem& first = *panel()->Instances().GetItem(0);
  while (first.TabCount() > 2) first.FTabs.Delete(first.FTabs.Count() - 1);
  ASSERT_EQ(panel()->GetMinTabCount(), 2);
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    ScriptedMessages asked{yes ? mrFirstCommand : mrFirstCommand + 1};
    EXPECT_EQ(fForm->FileSaveAsBeforeExecute(), yes);
    ASSERT_EQ(asked.requests().size(), 1u);
    const MessageRequest& q = asked.requests()[0];
    EXPECT_EQ(
        q.text,
        QStringLiteral("You have not specified enough break-off tabs to give the panel sufficient "
                       "mechanical strength.\nYou should specify at least 3 tabs per board.\n"
                       "Continue anyway?"));
    EXPECT_EQ(q.kind, MsgKind::Warning);
    EXPECT_EQ(q.buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
  }
  // A scored panel is saved without the tab checks, even with no tab at all.
  fForm->Manipulator()->RemoveTabsAll();
  fForm->findChild<QCheckBox*>(QStringLiteral("CheckBoxScoringX"))->click();
  ASSERT_TRUE(panel()->GetHasScoring());
  ASSERT_EQ(panel()->GetMinTabCount(), 0);
  ScriptedMessages none;
  EXPECT_TRUE(fForm->FileSaveAsBeforeExecute());
}

TEST_F(FileCommands, SavedProductFileReadsBackAndTheModelKeepsItsNames) {
  const QStringList before = layerNames();
  const QString file = fRoot.filePath(QStringLiteral("saved.qel"));
  const PanelDrawingHooks previous = panelDrawingHooks();
  installPanelDrawings();  // the real stack-up and panel drawings, as the program has them
  const auto restore = qScopeGuard([&] { setPanelDrawingHooks(previous); });
  fForm->SaveAs(file);
  EXPECT_TRUE(fForm->IsSaved());
  EXPECT_EQ(layerNames(), before);  // the names were given to a copy

  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("QEL"));
  RestoreZipSignature(bytes);
  const QString zipPath = fRoot.filePath(QStringLiteral("saved.zip"));
  QFile z(zipPath);
  ASSERT_TRUE(z.open(QIODevice::WriteOnly));
  z.write(bytes);
  z.close();
  int code = -1;
  run(QStringLiteral("unzip"), {QStringLiteral("-t"), zipPath}, &code);
  EXPECT_EQ(code, 0);
  const QString members = run(QStringLiteral("zipinfo"), {QStringLiteral("-1"), zipPath});
  for (const char* m : {"board.qel", "BoardSpecs.txt", "PublishInfo.txt", "PanelReport.txt",
                        "StackupDrawing.pdf", "PanelDrawing.pdf"})
    EXPECT_TRUE(members.contains(QString::fromLatin1(m))) << m << members.toStdString();

  // The record describes the panel: its size and boards, and the rout of the flat panel.
  const QString specs = run(QStringLiteral("unzip"), {QStringLiteral("-p"), zipPath, QStringLiteral("BoardSpecs.txt")});
  EXPECT_TRUE(specs.contains(QStringLiteral("BrdsOnPanel=4"))) << specs.toStdString();
  EXPECT_TRUE(specs.contains(QStringLiteral("RoutQty="))) << specs.toStdString();
  const QString pdf = fRoot.filePath(QStringLiteral("stackup.pdf"));
  {
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zipPath, QStringLiteral("StackupDrawing.pdf")});
    unzip.waitForFinished(-1);
    out.write(unzip.readAllStandardOutput());
  }
  int qpdf = -1;
  run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &qpdf);
  EXPECT_EQ(qpdf, 0);

  // Layers carry the number's file-name part, not its path.
  QBuffer prod(&bytes);
  prod.open(QIODevice::ReadWrite);
  std::unique_ptr<TQelBoard> reopened = CreateFromProdFile(prod);
  ASSERT_TRUE(reopened && reopened->Step());
  for (qsizetype i = 0; i < reopened->Step()->Layers().Count(); ++i)
    EXPECT_TRUE(reopened->Step()->Layers().GetItem(i)->Name().startsWith(QStringLiteral("hellboard.zip")))
        << reopened->Step()->Layers().GetItem(i)->Name().toStdString();
  // The panel comes back whole.
  auto* back = dynamic_cast<TQelStepContainer*>(reopened->Step());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Instances().Count(), panel()->Instances().Count());
  qsizetype kept = 0;  // layers 0 and -1 (unassigned files) stay out of a product file
  for (qsizetype i = 0; i < panel()->Layers().Count(); ++i)
    if (panel()->Layers().GetItem(i)->LayerID() > 0) ++kept;
  EXPECT_EQ(back->Layers().Count(), kept);
}

// "Save As" and the zipped export end a remark under way before their dialog, even when it is
// cancelled.
TEST_F(FileCommands, SavingEndsARemarkUnderWay) {
  const FileNameHandler previous = setFileNameHandler([](const FileNameRequest&) { return QString(); });
  const auto restore = qScopeGuard([&] { setFileNameHandler(previous); });
  for (const char* action : {"FileSaveAs", "FileSaveAsExportGerberZipped"}) {
    SCOPED_TRACE(action);
    QAction* remark = fForm->Action(QStringLiteral("ActionRemarkAdd"));
    ASSERT_TRUE(remark->isEnabled());
    remark->setChecked(true);
    fForm->Action(QLatin1String(action))->setVisible(true);  // offered to office users
    fForm->Action(QLatin1String(action))->setEnabled(true);
    fForm->Action(QLatin1String(action))->trigger();
    EXPECT_FALSE(remark->isChecked());
  }
}

TEST_F(FileCommands, ASavedPanelOpensAgainThroughOpen) {
  const QString file = fRoot.filePath(QStringLiteral("again.qel"));
  fForm->SaveAs(file);
  const std::unique_ptr<TFormMain> other = openedThroughOpen(file);
  auto* opened = dynamic_cast<TQelStepContainer*>(other->Board()->Step());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->Instances().Count(), 4);
  EXPECT_FALSE(other->ProdNr().isEmpty());
  EXPECT_EQ(other->ProdNr(), opened->Name().isEmpty() ? file : opened->Name());
}

TEST_F(FileCommands, AFailedSaveChangesNothing) {
  const QStringList before = layerNames();
  TQelStepItem* live = panel();
  EXPECT_THROW(fForm->SaveAs(fRoot.filePath(QStringLiteral("missing/dir/x.qel"))), Exception);
  EXPECT_EQ(fForm->Board()->Step(), live);
  EXPECT_EQ(layerNames(), before);
  EXPECT_FALSE(fForm->IsSaved());
}

// The drawing goes to "PanelDrawing.pdf" in the user's temporary folder and opens in the
// desktop's program; the title block is dated by the program's clock in the user's short date
// format, and the publish time stamp comes from the same clock.
TEST_F(FileCommands, PanelDrawingOpensInTheDesktopsProgram) {
  QByteArray drawing;  // what the drawing hook makes; empty: the title block's text
  PanelDrawingHooks hooks;
  hooks.PanelDrawing = [&drawing](TQelStepContainer&, const PanelTitleBlock& t, bool, bool) {
    return drawing.isEmpty() ? QByteArray("%PDF-1.4 ") + t.DrawingNr.toUtf8() + ' ' + t.Date.toUtf8()
                             : drawing;
  };
  const PanelDrawingHooks previous = setPanelDrawingHooks(hooks);
  QList<QUrl> opened;
  bool desktopOpens = true;
  const DocumentLauncher previousLauncher = setDocumentLauncher([&](const QUrl& url) {
    opened << url;
    return desktopOpens;
  });
  const PdfViewer previousViewer = setPdfViewer([](const QString& path) {
    ADD_FAILURE() << "shown in the program's own view: " << path.toStdString();
    return true;
  });
  const auto restore = qScopeGuard([&] {
    setPanelDrawingHooks(previous);
    setDocumentLauncher(previousLauncher);
    setPdfViewer(previousViewer);
  });
  setClockForTesting([] { return QDateTime(QDate(2025, 2, 3), QTime(10, 0), QTimeZone(3600)); });
  UserFormatSettings dotted;
  dotted.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  dotted.DateSeparator = QLatin1Char('.');
  setUserFormatForTesting(dotted);
  const QString a = fForm->ActionPanelDrawingExecute();
  const QString stamp = fForm->GetPublishInfo().split(QStringLiteral("\r\n")).value(3);
  setUserFormatForTesting(std::nullopt);
  setClockForTesting({});
  const QString expected = GetTempFolder() + QStringLiteral("PanelDrawing.pdf");
  EXPECT_EQ(a, expected);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(expected));
  const auto contents = [&] {
    QFile f(expected);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  EXPECT_EQ(contents(), QByteArray("%PDF-1.4 PNL-hellboard. 03.02.2025"));
  EXPECT_EQ(stamp, QStringLiteral("Publish timestamp: 2025-02-03T10:00:00+01:00"));

  // The next drawing takes the same name; a desktop that cannot open it is reported.
  drawing = QByteArray("%PDF-1.4 second");
  desktopOpens = false;
  {
    ScriptedMessages messages;
    EXPECT_EQ(fForm->ActionPanelDrawingExecute(), expected);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("Unable to display/run ") + expected));
  }
  EXPECT_EQ(contents(), drawing);
  EXPECT_EQ(opened.size(), 2);

  // Something that is no document is neither written nor opened.
  drawing = QByteArray("\x01\x02\x00\xff\xfe binary", 12);
  EXPECT_EQ(fForm->ActionPanelDrawingExecute(), QString());
  EXPECT_EQ(opened.size(), 2);
  EXPECT_EQ(contents(), QByteArray("%PDF-1.4 second"));
}

// "Find mix" clears the window and opens the mix as a panel of individual boards that keeps the
// frame it came with: the page's margins do not rebuild it.
TEST_F(FileCommands, FindMixOpensTheMixAsIndividualBoardsKeepingItsFrame) {
  QStringList asked;
  fForm->SetMixFetcher([&asked](std::unique_ptr<TQelBoard>& board, const QString& nr) {
    asked << nr;
    auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 1, 1, mmBox(7, 6, 5, 4), TQelPoint());
    TQelStepContainer& mix = panelOf(*doc);
    auto b = makeBoard(QStringLiteral("B"), 20, 10);
    TQelStepItem* rawB = b.get();
    mix.AddStepItem(std::move(b));
    mix.AddInstance(std::make_unique<TQelInstanceItem>(rawB, TQelPoint(mm(29), mm(6)), 0.0f, false));
    TQelBox box = mix.BoundBox();
    box.E += mm(22);
    mix.FRouteBox = box;
    mix.FKeepOutBox = box;
    mix.SetBoundBox(box);
    board = std::move(doc);
  });
  auto* search = fForm->findChild<TProductSearchBox*>(QStringLiteral("ElSpinEditMixSearch"));
  ASSERT_NE(search, nullptr);
  search->setValue(4711);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  {
    ScriptedMessages messages;
    QCoreApplication::sendEvent(search, &enter);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
  }
  EXPECT_EQ(asked, QStringList{QStringLiteral("4711")});
  TQelStepContainer* mix = panel();
  ASSERT_NE(mix, nullptr);
  ASSERT_EQ(mix->Embeddeds().Count(), 2);  // the mix alone: the hellboard panel went first
  EXPECT_EQ(mix->Embeddeds().GetItem(0)->Name(), QStringLiteral("A"));
  EXPECT_EQ(mix->Instances().Count(), 2);
  EXPECT_EQ(fForm->ProdNr(), QStringLiteral("4711"));
  EXPECT_EQ(fForm->findChild<TQelRadioGroup*>(QStringLiteral("RadioGroupManufactureAs"))->ItemIndex(), 1);
  const TQelBox frame = mix->GetFrame();
  EXPECT_EQ(frame.W, mm(7));
  EXPECT_EQ(frame.N, mm(4));
  EXPECT_EQ(fForm->VwrFrame()->Viewer()->PanelFrame(), frame);
}

TEST_F(FileCommands, ZippedExportIsReadByUnzipAndGerbv) {
  const QString zipPath = fRoot.filePath(QStringLiteral("panel.zip"));
  fForm->ExportGerberZipped(zipPath);
  int code = -1;
  run(QStringLiteral("unzip"), {QStringLiteral("-t"), zipPath}, &code);
  ASSERT_EQ(code, 0);
  const QString out = fRoot.filePath(QStringLiteral("out"));
  run(QStringLiteral("unzip"), {QStringLiteral("-q"), zipPath, QStringLiteral("-d"), out}, &code);
  const QStringList members = QDir(out).entryList(QDir::Files);
  EXPECT_TRUE(members.contains(QStringLiteral("PanelReport.txt"))) << members.join(' ').toStdString();
  int gerbers = 0;
  for (const QString& m : members) {
    QFile f(QDir(out).filePath(m));
    if (!f.open(QIODevice::ReadOnly) || !f.readAll().contains("%FS")) continue;
    ++gerbers;
    const QString png = fRoot.filePath(m + QStringLiteral(".png"));
    run(QStringLiteral("gerbv"), {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-o"), png,
                                  QDir(out).filePath(m)}, &code);
    EXPECT_EQ(code, 0) << m.toStdString();
    EXPECT_GT(QFileInfo(png).size(), 0) << m.toStdString();
  }
  EXPECT_GE(gerbers, 2);
}

// A plain board exports what it came with and its own layers, into a folder and into a zip: each
// Gerber file is drawn by gerbv and shows ink. Before, both commands returned without a file.
TEST_F(FileCommands, APlainBoardExportsItsFilesAndItsLayers) {
  QEL_REQUIRE_PEER("gerbv");
  fForm->Action(QStringLiteral("ActionUnpanelize"))->trigger();
  ASSERT_EQ(panel(), nullptr);
  ASSERT_FALSE(fForm->Board()->StepIsEmpty());
  // The product stream as a product file holds it, signed "QEL".
  ZipArchive received(QByteArray(), ZipArchive::Mode::ReadWrite);
  received.Add(QStringLiteral("readme.txt"), QByteArray("from the customer"));
  QByteArray stream = received.Commit();
  QBuffer marked(&stream);
  marked.open(QIODevice::ReadWrite);
  MarkQelSignature(marked);
  marked.close();
  fForm->ProductStream() = stream;

  QStringList expected;  // a Gerber file for every layer that draws something, as the layer names it
  for (qsizetype i = 0; i < fForm->Board()->Step()->Layers().Count(); ++i) {
    TQelLayerItem* layer = fForm->Board()->Step()->Layers().GetItem(i);
    if (layer->LayerID() != 4128 && !layer->FLayerID.IsPnP() && layer->FeatureCount() > 0)
      expected << SafeFileName(layer->GetFileNameForExportToGerber());
  }
  ASSERT_GE(expected.size(), 2);
  const auto drawnByGerbv = [&](const QDir& dir) {
    for (const QString& name : expected) {
      const int ink = gerbvInkedPixels(dir.filePath(name), fRoot.filePath(name + QStringLiteral(".png")));
      EXPECT_GT(ink, 0) << name.toStdString();
    }
  };

  const QDir folder(fRoot.filePath(QStringLiteral("folder")));
  fForm->ExportGerber(folder.path());
  QFile readme(folder.filePath(QStringLiteral("readme.txt")));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  EXPECT_EQ(readme.readAll(), QByteArray("from the customer"));
  drawnByGerbv(folder);

  const QString zipPath = fRoot.filePath(QStringLiteral("board.zip"));
  fForm->ExportGerberZipped(zipPath);
  int code = -1;
  run(QStringLiteral("unzip"), {QStringLiteral("-t"), zipPath}, &code);
  ASSERT_EQ(code, 0);
  const QDir unzipped(fRoot.filePath(QStringLiteral("unzipped")));
  run(QStringLiteral("unzip"), {QStringLiteral("-q"), zipPath, QStringLiteral("-d"), unzipped.path()}, &code);
  EXPECT_TRUE(QFileInfo::exists(unzipped.filePath(QStringLiteral("readme.txt"))));
  drawnByGerbv(unzipped);
}

// Panelizing a panel again makes the top-and-bottom stencil panel: two copies of the panel at one
// place. It saves, reopens with both copies and their boards where they were, and exports
// Gerber files that gerbv draws as the single panel's, each copy's features once.
TEST_F(FileCommands, ATopAndBottomStencilPanelSavesReopensAndExports) {
  QEL_REQUIRE_PEER("gerbv");
  const QDir single(fRoot.filePath(QStringLiteral("single")));
  fForm->ExportGerber(single.path());
  // The panel page's panelizing of a panel (its button is off once there is a panel; a script
  // panelizes through the same handler).
  fForm->PanelChange(fForm->Action(QStringLiteral("ActionPanelize")));
  TQelStepContainer* outer = panel();
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->Instances().Count(), 2);
  ASSERT_EQ(outer->Instances().GetItem(0)->Location(), outer->Instances().GetItem(1)->Location());
  // The boxes of the two inner panels: bound, route and keep-out box of each.
  const auto innerBoxes = [](TQelStepContainer& p) {
    std::vector<TQelBox> boxes;
    for (qsizetype o = 0; o < p.Instances().Count(); ++o) {
      const TQelStepItem& inner = *p.Instances().GetItem(o)->FStep;
      boxes.insert(boxes.end(), {inner.BoundBox(), inner.RouteBox(), inner.KeepOutBox()});
    }
    return boxes;
  };
  const std::vector<TQelBox> liveBoxes = innerBoxes(*outer);

  const QString file = fRoot.filePath(QStringLiteral("stencil.qel"));
  fForm->SaveAs(file);
  EXPECT_TRUE(fForm->IsSaved());
  const std::unique_ptr<TQelBoard> reopened = reopenSavedProduct(file);
  ASSERT_TRUE(reopened && reopened->Step());
  auto* back = dynamic_cast<TQelStepContainer*>(reopened->Step());
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->Instances().Count(), 2);
  for (qsizetype o = 0; o < 2; ++o) {
    SCOPED_TRACE(o);
    const TQelInstanceItem& was = *outer->Instances().GetItem(o);
    const TQelInstanceItem& is = *back->Instances().GetItem(o);
    EXPECT_EQ(is.Location(), was.Location());
    const auto* inner = dynamic_cast<const TQelStepContainer*>(is.FStep);
    ASSERT_NE(inner, nullptr);
    const auto& wasInner = dynamic_cast<const TQelStepContainer&>(*was.FStep);
    ASSERT_EQ(inner->FInstances.Count(), 4);
    for (qsizetype i = 0; i < 4; ++i)
      EXPECT_EQ(inner->FInstances.GetItem(i)->Location(),
                wasInner.FInstances.GetItem(i)->Location());
    EXPECT_EQ(inner->FLayers.Count(), wasInner.FLayers.Count());
  }
  EXPECT_EQ(innerBoxes(*back), liveBoxes);
  // A calculation again moves no box: "Open" calculates the boxes more than once.
  reopened->CalculateBoundingBox(true);
  EXPECT_EQ(innerBoxes(*back), liveBoxes);
  // It flattens to what the live panel flattens to, also opened through "Open", which trims the
  // last copy to its box: every layer with the same features where the live one has them.
  const std::unique_ptr<TQelStepItem> flatLive = outer->Flatten(false);
  const std::unique_ptr<TQelStepItem> flatBack = back->Flatten(false);
  const std::unique_ptr<TFormMain> other = openedThroughOpen(file);
  auto* opened = dynamic_cast<TQelStepContainer*>(other->Board()->Step());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(innerBoxes(*opened), liveBoxes);
  const std::unique_ptr<TQelStepItem> flatOpened = opened->Flatten(false);
  for (TQelStepItem* flat : {flatLive.get(), flatBack.get(), flatOpened.get()})
    flat->CalculateBoundingBox(true);
  for (const TQelStepItem* flat : {flatBack.get(), flatOpened.get()}) {
    SCOPED_TRACE(flat == flatBack.get() ? "read back" : "opened");
    ASSERT_EQ(flat->FLayers.Count(), flatLive->FLayers.Count());
    for (qsizetype l = 0; l < flatLive->FLayers.Count(); ++l) {
      const TQelLayerItem& was = *flatLive->FLayers.GetItem(l);
      const TQelLayerItem& is = *flat->FLayers.GetItem(l);
      SCOPED_TRACE(was.LayerID());
      EXPECT_EQ(is.LayerID(), was.LayerID());
      EXPECT_EQ(is.FeatureCount(), was.FeatureCount());
      EXPECT_EQ(is.BoundBox(), was.BoundBox());
    }
  }

  const QDir stencil(fRoot.filePath(QStringLiteral("stencil")));
  fForm->ExportGerber(stencil.path());
  int compared = 0;
  for (const QString& name : single.entryList(QDir::Files)) {
    QFile one(single.filePath(name)), two(stencil.filePath(name));
    if (!one.open(QIODevice::ReadOnly) || !one.readAll().contains("%FS")) continue;
    ASSERT_TRUE(two.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray text = two.readAll();
    one.seek(0);
    const QByteArray was = one.readAll();
    if (was.count("D03*") == 0) continue;  // the flashes tell the copies apart
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(text.count("D03*"), 2 * was.count("D03*"));
    const int ink =
        gerbvInkedPixels(single.filePath(name), fRoot.filePath(name + QStringLiteral("-1.png")));
    EXPECT_GT(ink, 0);
    EXPECT_EQ(
        gerbvInkedPixels(stencil.filePath(name), fRoot.filePath(name + QStringLiteral("-2.png"))),
        ink);
    ++compared;
  }
  EXPECT_GE(compared, 2);
}

// The publish information: its lines in order, and the board thickness only with a build-up,
// in millimetres as the user writes numbers.
TEST_F(FileCommands, PublishInfoTellsTheThicknessOfTheBuildUp) {
  const auto lines = [&] { return fForm->GetPublishInfo().split(QStringLiteral("\r\n")); };
  const QString title = QGuiApplication::applicationDisplayName();
  const auto restore = qScopeGuard([&] { QGuiApplication::setApplicationDisplayName(title); });
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));
  fAccess.ConnectionInfo.BuildNumber = 4711;
  fForm->Board()->Step()->SetName(QStringLiteral("123456-Panelized"));
  QStringList plain = lines();
  ASSERT_EQ(plain.size(), 8);  // seven lines and the empty rest after the last CR LF
  EXPECT_EQ(plain[0], QStringLiteral("Publishing info for 123456-Panelized"));
  EXPECT_EQ(plain[1], QStringLiteral("Application name: Quorvane"));
  EXPECT_EQ(plain[2], QStringLiteral("Application build number: 4711"));
  EXPECT_TRUE(plain[3].startsWith(QStringLiteral("Publish timestamp: ")));
  EXPECT_EQ(plain[4], QStringLiteral("Published by:  (0)"));  // offline: no user signed in
  EXPECT_EQ(plain[5], QStringLiteral("Publisher company: "));
  EXPECT_EQ(plain[6], QString(39, QLatin1Char('-')));
  for (const QString& l : plain) EXPECT_FALSE(l.startsWith(QStringLiteral("Board thickness")));

  auto product = std::make_unique<TtrnProduct>();
  product->SetBuildup(QStringLiteral("1610=P 18 1x1080 35 1400 35 1x1080 18 P"));
  fForm->SetProduct(std::move(product));
  QStringList withBuild = lines();
  ASSERT_EQ(withBuild.size(), 9);
  EXPECT_EQ(withBuild[6], QStringLiteral("Board thickness: 1.61 mm"));
  EXPECT_EQ(withBuild[7], QString(39, QLatin1Char('-')));
  UserFormatSettings comma = userFormat();
  comma.DecimalSeparator = QLatin1Char(',');
  setUserFormatForTesting(comma);
  const QString decimalComma = lines()[6];
  setUserFormatForTesting(std::nullopt);
  EXPECT_EQ(decimalComma, QStringLiteral("Board thickness: 1,61 mm"));
}

// A panel of several products must stay under 7 dm² for a user without the marketing right,
// also when it is manufactured as individual boards.
TEST_F(FileCommands, AMultiProductPanelStaysUnder7dm2) {
  // clang-format off
  // A board given no width takes the width that makes the whole panel 8 dm².
  const struct { const char* name; double w, h; bool saved; } cases[] = {
      {"SMALL", 20, 20, true}, {"EIGHTDM2", 0, 20, false}, {"LARGE", 300, 250, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // As the opener does, the product joins the panel's boards; here it is placed at once, right
    // of the panel, as the user would drop it.
    fForm->SetProductFetcher([&c](std::unique_ptr<TQelBoard>& b, const QString&) {
      auto* onto = dynamic_cast<TQelStepContainer*>(b->Step());
      ASSERT_NE(onto, nullptr);
      const TQelBox box = onto->BoundBox();
      const double w = c.w > 0 ? c.w : 80000 / ((box.N - box.S) / 1e6) - 5 - (box.E - box.W) / 1e6;
      ASSERT_GT(w, 0);
      std::unique_ptr<TQelStepItem> step = makeBoard(QString::fromLatin1(c.name), w, c.h);
      step->moveToOrigin();
      const TQelPoint at(onto->BoundBox().E + mm(5), onto->BoundBox().S);
      onto->AddInstance(onto->FEmbeddeds.GetItem(onto->AddStepItem(std::move(step))), at, 0, false);
    });
    fForm->AddProductToPanel(fForm.get(), QString::fromLatin1(c.name), 0, 0);
    ASSERT_TRUE(panel());
    ASSERT_GE(panel()->Embeddeds().Count(), 2);
    fForm->findChild<TQelRadioGroup*>(QStringLiteral("RadioGroupManufactureAs"))->SetItemIndex(1);
    const TQelBox box = panel()->BoundBox();
    ASSERT_EQ((double(box.E) - box.W) * (double(box.N) - box.S) / 1e12 > 70000, !c.saved);
    ScriptedMessages messages;
    EXPECT_EQ(fForm->FileSaveAsBeforeExecute(), c.saved);
    EXPECT_EQ(messages.texts(),
              c.saved
                  ? QStringList()
                  : QStringList{QStringLiteral("A multi-product panel must be less than 7dm²")});
  }
}

// "&New" leaves nothing of the last board: the panel page, protection on, no product stream, no
// number, no outer dimensions.
TEST_F(FileCommands, NewStartsOverEntirely) {
  auto* scoringX = fForm->findChild<QCheckBox*>(QStringLiteral("CheckBoxScoringX"));
  auto* protectX = fForm->findChild<QCheckBox*>(QStringLiteral("ElCheckBoxScoringProtectX"));
  {
    ScriptedMessages warning;  // unticking protection warns
    scoringX->click();
    ASSERT_TRUE(protectX->isEnabled());
    protectX->click();
  }
  ASSERT_FALSE(protectX->isChecked());
  fForm->Action(QStringLiteral("ActionInsertFiducials"))->trigger();
  QWidget* pages = fForm->Page(1)->parentWidget();
  ASSERT_FALSE(fForm->Page(1)->isVisibleTo(pages));
  fForm->ProductStream() = QByteArray("PK\x05\x06 and more");

  fForm->Action(QStringLiteral("ActionFileNew"))->trigger();
  EXPECT_TRUE(fForm->Board()->StepIsEmpty());
  EXPECT_TRUE(protectX->isChecked());
  EXPECT_TRUE(fForm->findChild<QCheckBox*>(QStringLiteral("ElCheckBoxScoringProtectY"))->isChecked());
  EXPECT_TRUE(fForm->Page(1)->isVisibleTo(pages));
  EXPECT_EQ(fForm->HelpPageIndex(), 1);
  EXPECT_TRUE(fForm->ProductStream().isEmpty());
  EXPECT_TRUE(fForm->ProdNr().isEmpty());
  EXPECT_FALSE(fForm->Action(QStringLiteral("ActionUnpanelize"))->isEnabled());
  EXPECT_DOUBLE_EQ(fForm->findChild<QDoubleSpinBox*>(QStringLiteral("NumberBoxOuterDimensionX"))->value(), 0);
}

// "Unpanelize" gives the board back and forgets the script that made the panel.
TEST_F(FileCommands, UnpanelizeForgetsTheScript) {
  QTemporaryDir scripts;
  PanelEditorPages::ScriptFolder() = scripts.path();
  const auto restore = qScopeGuard([] { PanelEditorPages::ScriptFolder().clear(); });
  ASSERT_TRUE(TPanelScript::MakeDemo(scripts.path()));
  fForm->Action(QStringLiteral("ActionUnpanelize"))->trigger();
  fForm->Pages()->BuildScriptMenu();
  {
    ScriptedMessages messages;
    fForm->Pages()->PanelScriptActionExecute(QStringLiteral("TarnisDemo"));
  }
  ASSERT_NE(panel(), nullptr);
  ASSERT_EQ(fForm->ScriptName(), QStringLiteral("TarnisDemo"));
  // Unpanelized from another page (its shortcut works everywhere): the panel page comes back.
  fForm->Action(QStringLiteral("ActionInsertTabs"))->trigger();
  ASSERT_EQ(fForm->HelpPageIndex(), 2);
  fForm->Action(QStringLiteral("ActionUnpanelize"))->trigger();
  EXPECT_EQ(panel(), nullptr);
  EXPECT_EQ(fForm->HelpPageIndex(), 1);
  EXPECT_TRUE(fForm->Page(1)->isVisibleTo(fForm.get()));
  EXPECT_FALSE(fForm->Page(2)->isVisibleTo(fForm.get()));
  EXPECT_FALSE(fForm->Board()->StepIsEmpty());
  EXPECT_TRUE(fForm->ScriptName().isEmpty());
  EXPECT_FALSE(fForm->Action(QStringLiteral("ActionRemarkAdd"))->isEnabled());
  EXPECT_FALSE(fForm->Action(QStringLiteral("ActionRemarkDel"))->isEnabled());
  EXPECT_TRUE(fForm->Action(QStringLiteral("ActionPanelize"))->isEnabled());
  EXPECT_DOUBLE_EQ(fForm->findChild<QDoubleSpinBox*>(QStringLiteral("NumberBoxOuterDimensionX"))->value(), 0);
}

}  // namespace

namespace {

// A panel of two copies of a 100 x 50 mm board, whose board the window may replace.
class ReplaceBoard : public testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    setAppPathsRootForTesting(fRoot.path());
    fAccess.SetOfflineMode(true);
    fForm = std::make_unique<TFormMain>(&fAccess);
    fForm->FormShow();
    fForm->Action(QStringLiteral("FileReplaceBoard"))->setVisible(true);
    fForm->SetProductFetcher([](std::unique_ptr<TQelBoard>& b, const QString&) {
      b = std::make_unique<TQelBoard>(false);
      b->SetStep(makeBoard(QStringLiteral("A"), 100, 50));
    });
    fForm->AddProductToPanel(fForm.get(), QStringLiteral("A"), 0, 0);
    fForm->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(2);
    fForm->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(1);
    fForm->Action(QStringLiteral("ActionPanelize"))->trigger();
    fPanel = dynamic_cast<TQelStepContainer*>(fForm->Board()->Step());
    ASSERT_NE(fPanel, nullptr);
    ASSERT_EQ(fPanel->Instances().Count(), 2);
  }
  void TearDown() override { setAppPathsRootForTesting(QString()); }

  QTemporaryDir fRoot;
  TdmAccessZIV fAccess;
  std::unique_ptr<TFormMain> fForm;
  TQelStepContainer* fPanel = nullptr;
};

// A panel of a 100 x 50 mm board, one of whose copies lies at 270 degrees, takes a 50 x 100 mm
// board from a product file: every copy turns by 90 degrees (270 wraps to 0), and boards of no
// size in the panel, and panels, are refused with the window's messages.
TEST_F(ReplaceBoard, TheReplacedBoardTurnsItsCopies) {
  TFormMain& form = *fForm;
  TQelStepContainer* panel = fPanel;
  const QTemporaryDir& root = fRoot;
  panel->Instances().GetItem(1)->SetRotation(270);

  const auto saveBoard = [&](const char* file, std::unique_ptr<TQelStepItem> step) {
    TQelBoard board(false);
    board.SetStep(std::move(step));
    const std::unique_ptr<QBuffer> zip =
        WriteToZipArchive(board, csPanel, QString(), QString(), QString(), QString());
    const QString path = root.filePath(QString::fromLatin1(file));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zip->data());
    return path;
  };
  {
    ScriptedMessages messages;
    EXPECT_FALSE(form.FileReplaceBoardAccept(saveBoard("small.qel", makeBoard(QStringLiteral("S"), 40, 40))));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].endsWith(QStringLiteral("small.qel does not match the size of any board in the panel")));
  }
  {
    // A panel and a board without a contour are refused; the panel keeps its board.
    std::unique_ptr<TQelStepItem> bare = makeBoard(QStringLiteral("N"), 100, 50);
    bare->FLayers.DeleteByLayerID(260);
    const QString noContour = saveBoard("nocontour.qel", std::move(bare));
    const std::unique_ptr<TQelBoard> other =
        makePanel(makeBoard(QStringLiteral("P"), 100, 50), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2, 2));
    const QString panelFile = saveBoard("panel.qel", other->SetStep(nullptr));
    ScriptedMessages messages;
    EXPECT_FALSE(form.FileReplaceBoardAccept(panelFile));
    EXPECT_FALSE(form.FileReplaceBoardAccept(noContour));
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("You may not add a panel to a panel"),
                           noContour + QStringLiteral(" does not have a valid contour")}));
    EXPECT_EQ(panel->Embeddeds().First()->Name(), QStringLiteral("A"));
  }
  const QString turned = saveBoard("B.qel", makeBoard(QStringLiteral("B"), 50, 100));
  ScriptedMessages none;
  ASSERT_TRUE(form.FileReplaceBoardAccept(turned));
  ASSERT_EQ(panel->Embeddeds().Count(), 1);
  EXPECT_EQ(panel->Embeddeds().First()->Name(), QStringLiteral("B"));
  EXPECT_EQ(panel->Instances().GetItem(0)->Step(), panel->Embeddeds().First());
  EXPECT_FLOAT_EQ(panel->Instances().GetItem(0)->Rotation(), 90);
  EXPECT_FLOAT_EQ(panel->Instances().GetItem(1)->Rotation(), 0);
  // The facade works on the panel again (its old board is gone).
  EXPECT_EQ(form.Manipulator()->Step(), panel);

  // Saved, the panel's product file carries the route-diameter table of its rout.
  const QString saved = root.filePath(QStringLiteral("replaced.qel"));
  form.SaveAs(saved);
  QFile f(saved);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  RestoreZipSignature(bytes);
  const ZipArchive zip(bytes, ZipArchive::Mode::Read);
  EXPECT_TRUE(zip.Names().contains(QStringLiteral("fresedim.txt"))) << zip.Names().join(u',').toStdString();
}

namespace {

// The extent of every rout path of a step's contour layer, its arcs taken by their end points.
std::vector<TQelBox> routPathBoxes(const TQelStepItem& step) {
  std::vector<TQelBox> boxes;
  const TQelLayerItem* rout = step.FLayers.GetFirstItemWithLayerID(256);
  if (!rout || rout->FSets.IsEmpty()) return boxes;
  const TQelListFeature& fs = rout->FSets.Last()->FFeatures;
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    const auto* slot = dynamic_cast<const TQelFeSlotItem*>(fs.GetItem(i));
    if (!slot) continue;
    TQelBox b(slot->Location().X, slot->Location().Y, slot->Location().X, slot->Location().Y);
    for (qsizetype k = 0; k < slot->Segments().Count(); ++k) {
      const TQelPoint p = slot->Segments().GetItem(k)->EndLocation;
      b = TQelBox(std::min(b.W, p.X), std::min(b.S, p.Y), std::max(b.E, p.X), std::max(b.N, p.Y));
    }
    boxes.push_back(b);
  }
  return boxes;
}

}  // namespace

// With scoring on, the replacement's rout is cut where the score lines run: scored in X, its
// sides along X go and its two sides along Y stay; a board that lies turned on the panel has its
// directions swapped. Without scoring its rout stays whole.
TEST_F(ReplaceBoard, AScoredPanelSplitsTheReplacementsRout) {
  const auto saveBoard = [&](const char* name, double w, double h) {
    TQelBoard board(false);
    board.SetStep(makeBoard(QString::fromLatin1(name), w, h));
    const std::unique_ptr<QBuffer> zip =
        WriteToZipArchive(board, csPanel, QString(), QString(), QString(), QString());
    return writeTestFile(fRoot.filePath(QString::fromLatin1(name) + QStringLiteral(".qel")),
                         zip->data());
  };
  const auto replaced = [&](const char* name) -> const TQelStepItem& {
    auto* panel = dynamic_cast<TQelStepContainer*>(fForm->Board()->Step());
    EXPECT_NE(panel, nullptr);
    const qsizetype at = panel->Embeddeds().IndexOfName(QString::fromLatin1(name));
    EXPECT_GE(at, 0) << name;
    return *panel->Embeddeds().GetItem(std::max<qsizetype>(at, 0));
  };
  {
    ScriptedMessages none;
    ASSERT_TRUE(fForm->FileReplaceBoardAccept(saveBoard("Whole", 100, 50)));
    const std::vector<TQelBox> paths = routPathBoxes(replaced("Whole"));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_GT(paths[0].GetWidth(), mm(100));
    EXPECT_GT(paths[0].GetHeight(), mm(50));
  }
  {
    ScriptedMessages none;
    fForm->findChild<QCheckBox*>(QStringLiteral("CheckBoxScoringX"))->click();
  }
  // clang-format off
  const struct { const char* name; double w, h; bool alongY; } cases[] = {
      {"Upright", 100, 50, true},   // as the board lies: two runs along Y, 50 mm long
      {"Turned",   50, 100, false}, // a quarter turn: its two sides along X (50 mm) stay
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages none;
    ASSERT_TRUE(fForm->FileReplaceBoardAccept(saveBoard(c.name, c.w, c.h)));
    const std::vector<TQelBox> paths = routPathBoxes(replaced(c.name));
    ASSERT_EQ(paths.size(), 2u);
    for (const TQelBox& b : paths) {
      const int32_t along = c.alongY ? b.GetHeight() : b.GetWidth();
      const int32_t across = c.alongY ? b.GetWidth() : b.GetHeight();
      EXPECT_LE(along, mm(50) + mm(3));
      EXPECT_GE(along, mm(40));
      EXPECT_LE(across, mm(3));
    }
  }
}

// A replacement whose copper file was cut short takes the board's place, as far as it could be
// read, and the user is told which file and what.
// A file that cannot be opened is named with the reason, and a board that is not a panel has
// nothing to replace; the panel stays as it was.
TEST_F(ReplaceBoard, MissingFilesAndBoardsWithoutPanelAreTold) {
  const QString junk = fRoot.filePath(QStringLiteral("gone.qel"));  // no such file
  {
    ScriptedMessages messages;
    EXPECT_FALSE(fForm->FileReplaceBoardAccept(junk));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("An error occurred opening ") + junk +
                                               QStringLiteral(":\r\n")))
        << messages.texts()[0].toStdString();
    EXPECT_EQ(fForm->Board()->Step(), fPanel);
    EXPECT_EQ(fPanel->Instances().Count(), 2);
  }
  fForm->Action(QStringLiteral("ActionUnpanelize"))->trigger();
  ScriptedMessages messages;
  EXPECT_FALSE(fForm->FileReplaceBoardAccept(junk));
  EXPECT_EQ(messages.texts(),
            QStringList{QStringLiteral("This panel does not contain any board to replace")});
}

TEST_F(ReplaceBoard, ADamagedReplacementIsToldBeforeItJoins) {
  const QByteArray outline =
      "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\n"
      "X0Y0D02*\nX100000000Y0D01*\nX100000000Y50000000D01*\nX0Y50000000D01*\nX0Y0D01*\nM02*\n";
  const QByteArray copper =
      "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nX10000000Y10000000D02*\n"
      "X50000000Y10000000D01*\nX50000000Y40000000D01*\nM02*\n";
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut);
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    zip.Add(QStringLiteral("B---.gbr"), outline);
    zip.Add(QStringLiteral("B-02.gbr"),
            cut ? copper.left(copper.indexOf("X50000000Y40000000")) : copper);
    const QString file =
        writeTestFile(fRoot.filePath(cut ? QStringLiteral("cut.zip") : QStringLiteral("whole.zip")),
                      zip.Commit());
    ScriptedMessages messages;
    ASSERT_TRUE(fForm->FileReplaceBoardAccept(file)) << messages.texts().join('\n').toStdString();
    EXPECT_NE(fPanel->Embeddeds().First()->FLayers.GetFirstItemWithLayerID(1280), nullptr);
    const QString told = messages.texts().join('\n');
    if (cut) {
      EXPECT_TRUE(told.contains(
          QStringLiteral("Opened cut.zip, but some of its data may be missing or wrong")))
          << told.toStdString();
      EXPECT_TRUE(told.contains(
          QStringLiteral("B-02.gbr: End of file encountered without a stop command (M02)")))
          << told.toStdString();
    } else {
      EXPECT_EQ(told, QString());
    }
  }
}

}  // namespace

namespace {

// A file that holds nothing a board is made of opens, by the reader, as an empty board: taking it
// would throw the window's board away without a word. It is refused and the board stays.
TEST_F(FileCommands, AFileWithoutBoardDataIsRefusedAndTheBoardStays) {
  // A file named as a product file is refused as one; any other is refused for what it lacks.
  const struct {
    const char* name;
    QString told;  // after the file's path, or alone when it does not start with ":"
  } kCases[] = {
      {"junk.qel", QStringLiteral("You have attempted to open a file which is not a valid Tarnis product file.")},
      {"junk.txt", QStringLiteral(": it holds no board data")},
  };
  fForm->Action(QStringLiteral("ActionUnpanelize"))->trigger();
  ASSERT_EQ(panel(), nullptr);
  TQelStepItem* board = fForm->Board()->Step();
  const qsizetype layers = board->Layers().Count();
  ASSERT_GT(layers, 0);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString junk =
        writeTestFile(fRoot.filePath(QString::fromLatin1(c.name)), "this is no board at all");
    try {
      fForm->OpenFiles({junk});
      ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.told.startsWith(QLatin1Char(':'))
                                 ? QStringLiteral("Unable to open ") + junk + c.told
                                 : c.told);
    }
    EXPECT_EQ(fForm->Board()->Step(), board);
    EXPECT_EQ(fForm->Board()->Step()->Layers().Count(), layers);
  }
}

}  // namespace

namespace {

std::unique_ptr<TQelLayerItem> padLayer(int32_t id, int count) {
  auto layer = std::make_unique<TQelLayerItem>(id);
  TQelShape* pad = layer->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
  for (int i = 0; i < count; ++i) layer->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(10 + 5 * i, 10), pad));
  return layer;
}

// A 30 x 20 mm board with holes on each drill layer the product record counts: 3 non-plated holes
// of 2 tools (the smallest 0.6 mm), 1 blind hole from the top, 2 from the bottom of one tool; a
// test point on top and 2 below.
void drilledBoard(std::unique_ptr<TQelBoard>& doc, const QString&) {
  std::unique_ptr<TQelStepItem> step = makeBoard(QStringLiteral("D"), 30, 20);
  const auto holes = [&](int32_t id, std::initializer_list<double> diameters) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    QList<TQelShape*> tools;
    double x = 3;
    for (const double d : diameters) {
      TQelShape* tool = nullptr;
      for (TQelShape* t : tools)
        if (t->BoundBox.GetWidth() == mm(d)) tool = t;
      if (!tool) {
        tool = layer->FShapes.Add(std::make_unique<TQelShDrillTool>(mm(d), false));
        tool->CalculateBoundingBox();
        tools << tool;
      }
      layer->AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(x, 3), tool, false));
      x += 4;
    }
    step->AddLayerItem(std::move(layer), QStringLiteral("D-") + QString::number(id));
  };
  holes(765, {0.6, 1.0, 1.0});
  holes(736, {0.8});
  holes(720, {0.9, 0.9});
  step->AddLayerItem(padLayer(1024, 2), QStringLiteral("D-1024"));
  step->CalculateBoundingBox(true);
  doc = std::make_unique<TQelBoard>(false);
  doc->SetStep(std::move(step));
}

}  // namespace

// The saved record counts holes and tools per drill layer over the whole panel, its test points
// and its smallest hole; the highlight layer is saved empty.
TEST(FileCommandsRecord, SaveAsCountsHolesPerDrillLayerAndEmptiesTheHighlights) {
  QLocale::setDefault(QLocale::c());
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  TdmAccessZIV access;
  access.SetOfflineMode(true);
  TFormMain form(&access);
  form.SetProductFetcher(drilledBoard);
  form.FormShow();
  form.AddProductToPanel(&form, QStringLiteral("D"), 0, 0);
  form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(3);
  form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(1);
  form.Action(QStringLiteral("ActionPanelize"))->trigger();
  auto* panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->Instances().Count(), 3);
  panel->AddLayerItem(padLayer(4097, 2), QStringLiteral("highlight"));  // a highlight
  const QString file = root.filePath(QStringLiteral("drilled.qel"));
  form.SaveAs(file);
  const TtrnProduct* r = form.Product();
  ASSERT_NE(r, nullptr);
  struct Field {
    const char* name;
    int value, expected;
  };
  for (const Field& f : {Field{"HolesPT", r->HolesPT(), 0}, Field{"ToolsPT", r->ToolsPT(), 0},
                         Field{"HolesNP", r->HolesNP(), 9}, Field{"ToolsNP", r->ToolsNP(), 2},
                         Field{"HolesBT", r->HolesBT(), 3}, Field{"ToolsBT", r->ToolsBT(), 1},
                         Field{"HolesBB", r->HolesBB(), 6}, Field{"ToolsBB", r->ToolsBB(), 1},
                         Field{"TestPtTop", r->TestPtTop(), 3}, Field{"TestPtBot", r->TestPtBot(), 6},
                         Field{"MinThru", r->MinThru(), 600}, Field{"BrdsOnPanel", r->BrdsOnPanel(), 3}})
    EXPECT_EQ(f.value, f.expected) << f.name;
  // Size in mm: three 30 x 20 boards 1.6 mm apart in 10 mm frames; area in dm2.
  EXPECT_NEAR(r->SizeX(), 113.2, 1e-4);
  EXPECT_NEAR(r->SizeY(), 40, 1e-4);
  EXPECT_NEAR(r->BoardArea(), 113.2 * 40 / 1e4, 1e-6);
  // The flat panel's rout in metres: each board's path (a little over 2 x (31.6 + 21.6) mm)
  // and the panel's own edge (2 x (113.2 + 40) mm).
  EXPECT_EQ(r->RoutQty(), 4);
  EXPECT_NEAR(r->RoutLength(), (3 * 106.4 + 306.4) / 1000, 0.003);
  EXPECT_EQ(r->ProdsOnPanel(), 0);  // one product: not counted
  // The live panel keeps its highlight; the saved one has none.
  EXPECT_EQ(panel->Layers().GetFirstItemWithLayerID(4097)->FeatureCount(), 2);
  const std::unique_ptr<TQelBoard> reopened = reopenSavedProduct(file);
  ASSERT_TRUE(reopened && reopened->Step());
  auto* back = dynamic_cast<TQelStepContainer*>(reopened->Step());
  ASSERT_NE(back, nullptr);
  const TQelLayerItem* highlight = back->Layers().GetFirstItemWithLayerID(4097);
  EXPECT_EQ(highlight ? highlight->FeatureCount() : 0, 0);

  // With a second product placed, products no board uses are dropped before they are counted.
  TQelStepItem* used =
      panel->Embeddeds().GetItem(panel->AddStepItem(makeBoard(QStringLiteral("E"), 5, 4)));
  panel->AddInstance(used, mmPoint(1, 1), 0, false);
  panel->AddStepItem(makeBoard(QStringLiteral("F"), 5, 4));
  ASSERT_EQ(panel->Embeddeds().Count(), 3);
  const QString mixed = root.filePath(QStringLiteral("mixed.qel"));
  form.SaveAs(mixed);
  EXPECT_EQ(form.Product()->ProdsOnPanel(), 2);
  EXPECT_EQ(form.Product()->BrdsOnPanel(), 4);
  const std::unique_ptr<TQelBoard> saved = reopenSavedProduct(mixed);
  ASSERT_TRUE(saved && dynamic_cast<TQelStepContainer*>(saved->Step()));
  EXPECT_EQ(static_cast<TQelStepContainer*>(saved->Step())->Embeddeds().Count(), 2);
}

// "&Open..." and "Import from Gerber" let the user choose several files, and every one of them
// joins the board in the order chosen: a board imported as a Gerber file per layer arrives whole.
TEST_F(FileCommands, OpenAndImportTakeEveryChosenFileInOrder) {
  const QString dir = corpusDir() + QStringLiteral("/gerbv/example/hellboard/hellboard.");
  const QString front = dir + QStringLiteral("front.gbr"), back = dir + QStringLiteral("back.gbr");
  struct Case {
    const char* action;
    QStringList files;
  };
  for (const Case& c : {Case{"FileOpenImportGerber", {front, back}}, Case{"FileOpenQel", {back, front}}}) {
    SCOPED_TRACE(c.action);
    TFormMain other(&fAccess);
    other.FormShow();
    {
      ScriptedInputs inputs;
      inputs.addFiles(c.files);
      other.Action(QLatin1String(c.action))->setVisible(true);
      other.Action(QLatin1String(c.action))->trigger();
      ASSERT_EQ(inputs.fileRequests().size(), 1U);
      EXPECT_TRUE(inputs.fileRequests()[0].multiple);
    }
    TQelStepItem* step = other.Board()->Step();
    ASSERT_NE(step, nullptr);
    QStringList layers;
    for (qsizetype i = 0; i < step->Layers().Count(); ++i) {
      layers << step->Layers().GetItem(i)->Name();
      EXPECT_GT(step->Layers().GetItem(i)->FeatureCount(), 0) << layers.constLast().toStdString();
    }
    EXPECT_EQ(layers.join(u'\n').toStdString(), c.files.join(u'\n').toStdString());
    EXPECT_EQ(other.ProdNr().toStdString(), c.files.constLast().toStdString());
  }
}
