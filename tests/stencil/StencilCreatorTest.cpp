// The stencil creator window offscreen: start-up in both modes, its commands, and products of the
// local server loaded over HTTP.
#include "StencilCreatorTestKit.h"
#include "TestPaths.h"
#include "backend/BackendFixture.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "platform/AppPaths.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"
#include "readers/QelInParser.h"
#include "server/ServerDb.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilLoad.h"
#include "stencil/uStencilPlacement.h"
#include "stencil/uStencilScript.h"
#include "stencil/uStencilTypes.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/ViewerWidgetsKit.h"
#include "viewer/dlgPadstack.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelSidebar.h"
#include "viewer/fraQelVwr.h"
#include "widgets/dmToolBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

using namespace stenciltest;

namespace {

bool visible(TQelBoard* board, int32_t id) {
  const TQelLayerItem* l = board ? StencilLayer(*board, id) : nullptr;
  return l && l->FLayerID.Visible;
}

class CreatorServerTest : public BackendTest {
protected:
  void SetUp() override {
    BackendTest::SetUp();
    setAppPathsRootForTesting(fRoot.path());
    access->Login(QStringLiteral("demo"), kDemoPassword);
    fBrowser = std::make_unique<TdmBrowserZIV>(*access);
  }
  int publish(const QString& name, QByteArray archive, int typeId, const QList<int32_t>& related) {
    QBuffer zip(&archive);
    zip.open(QIODevice::ReadOnly);
    return fBrowser->PublishProduct(QStringLiteral("ProductName=") + name +
                                        QStringLiteral("\r\nProductTypeID=") +
                                        QString::number(typeId),
                                    0, &zip, related);
  }
  std::unique_ptr<TtrnProduct> product(int id, const QString& name) {
    auto p = std::make_unique<TtrnProduct>(QStringLiteral("ProductName=") + name);
    p->SetProdID(id);
    return p;
  }

  QTemporaryDir fRoot;
  std::unique_ptr<TdmBrowserZIV> fBrowser;
};

}  // namespace

TEST_F(CreatorServerTest, LoadsThePublishedBoardAndPanel) {
  std::unique_ptr<TQelBoard> board = protelBoard();
  ASSERT_TRUE(board && board->Step());
  addFiducialCandidates(*board, kFreeOnTheBoard);
  addMirrorProbes(*board);
  board->CalculateBoundingBox(true);
  const qsizetype topOpenings = StencilLayer(*board, StLayerPasteTop)->FeatureCount();
  ASSERT_GT(topOpenings, 100);
  // The paste file's title ("Top Solder Mask") is drawn beside the board, past its outline: a
  // board keeps it, a panel keeps of each board what lies on it.
  const auto besideTheBoard = [](TQelBoard& b) {
    const TQelBox edge = StencilLayer(b, StLayerContour)->CalculateBoundingBox(false);
    const TQelLayerItem& paste = *StencilLayer(b, StLayerPasteTop);
    qsizetype n = 0;
    for (qsizetype s = 0; s < paste.SetCount(); ++s)
      for (qsizetype f = 0; f < paste.FSets.GetItem(s)->FeatureCount(); ++f)
        n += paste.FSets.GetItem(s)->FFeatures.GetItem(f)->BoundBox.Check(edge) == crSeparate;
    return n;
  };
  const qsizetype title = besideTheBoard(*board);
  ASSERT_GT(title, 0);
  const int boardId =
      publish(QStringLiteral("Protel stencil"),
              productArchive(*board, QStringLiteral("ProductName=Protel stencil"), {}), 1, {});
  ASSERT_GT(boardId, 0);

  // The same board as a 2 x 2 panel with its report beside it.
  board->Step()->SetName(QStringLiteral("B"));
  board->EmbedStep(2, 2, 0, TQelBox(5 * kMm, 5 * kMm, 5 * kMm, 5 * kMm),
                   TQelPoint(2 * kMm, 2 * kMm), false, false, false, false, PCSNormal);
  auto* panel = dynamic_cast<TQelStepContainer*>(board->Step());
  ASSERT_NE(panel, nullptr);
  const QString report = panel->GetPanelReport(QString());
  ASSERT_TRUE(report.contains(QLatin1String("INST.4")));
  const int panelId = publish(
      QStringLiteral("Protel panel"),
      productArchive(*board, QStringLiteral("ProductName=Protel panel"), report), 3, {boardId});
  ASSERT_GT(panelId, 0);

  // clang-format off
  const struct { const char* name; int id; int boards; bool array; } kProducts[] = {
      {"board", boardId, 1, false}, {"panel", panelId, 4, true}};
  // clang-format on
  qsizetype openingsPerBoard = 0;  // as the board product loads: the load may join framed pads
  for (const auto& c : kProducts) {
    SCOPED_TRACE(c.name);
    ScriptedMessages messages;
    std::unique_ptr<TtrnProduct> prod = product(c.id, QString::fromLatin1(c.name));
    TfrmStencilCreator form(prod.get(), access.get());
    form.designer().productNr = QString::number(c.id);
    form.FormShow();
    CreatorDesigner& d = form.designer();
    ASSERT_TRUE(d.loaded);
    ASSERT_NE(d.StencilBoard, nullptr);
    EXPECT_EQ(form.viewer()->Board(), d.StencilBoard)
        << "the viewer shows and owns the designer's board";
    EXPECT_EQ(dynamic_cast<TQelStepContainer*>(d.StencilBoard->Step()), nullptr) << "flattened";
    const qsizetype openings = StencilLayer(*d.StencilBoard, StLayerPasteTop)->FeatureCount();
    const qsizetype onTheBoards = c.array ? openings : openings - besideTheBoard(*d.StencilBoard);
    if (c.boards == 1) openingsPerBoard = onTheBoards;
    EXPECT_GE(onTheBoards, c.boards * (topOpenings - title - 10));
    EXPECT_EQ(onTheBoards, c.boards * openingsPerBoard)
        << "every board of the panel is in the flat step, and nothing that lay beside it";
    for (const int32_t id : {StLayerContour, StLayerPasteTop, StLayerPasteBottom})
      EXPECT_TRUE(visible(d.StencilBoard, id)) << id;
    EXPECT_FALSE(visible(d.StencilBoard, 1280));
    // Inferred fiducials: 0.8 and 1.2 mm round pads, not 0.799999 mm, once per board.
    int eight = 0, twelve = 0, under = 0;
    for (qsizetype i = 0; i < d.fPosFidList.Count(); ++i) {
      const int32_t w = d.fPosFidList.Items(i)->size();
      eight += w == 800000;
      twelve += w == 1200000;
      under += w == 799999;
    }
    EXPECT_EQ(eight, c.boards);
    EXPECT_EQ(twelve, c.boards);
    EXPECT_EQ(under, 0);
    // Mirroring of the bottom data dropped the layers a stencil never uses.
    EXPECT_NE(d.fMirrorBottom, mirNone);
    for (const int32_t id : {512, 765, 767, 1282})
      EXPECT_EQ(StencilLayer(*d.StencilBoard, id), nullptr) << id;
    for (const int32_t id : {528, 766, 1280, 1281})
      EXPECT_NE(StencilLayer(*d.StencilBoard, id), nullptr) << id;
    EXPECT_EQ(d.fPanelReport.IsArray(), c.array);
    const TQelLayerItem* instance = StencilLayer(*d.StencilBoard, 4129);
    ASSERT_EQ(instance != nullptr, c.array);
    if (instance) {
      EXPECT_FALSE(instance->FLayerID.Visible);
      const auto* pen = dynamic_cast<const TQelShBasic*>(instance->FShapes.GetItem(0));
      ASSERT_NE(pen, nullptr);
      EXPECT_EQ(pen->Width(), std::max(d.fPanelReport.RoutDia, kMm));
      EXPECT_EQ(instance->FeatureCount(), 4);
    }
    EXPECT_TRUE(
        form.windowTitle().startsWith(QStringLiteral("Tarnis Stencil Creator - Product name: ")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^GetRoundRects: \\d+$"))
                    .match(form.viewer()->SideBar()->MsgText())
                    .hasMatch())
        << "the side bar tells how long the paste preparation took: "
        << form.viewer()->SideBar()->MsgText().toStdString();
    EXPECT_FALSE(d.fIsProductChange);
  }
}

// A board product without paste nor outline data (a contour layer with nothing on it, as a
// product made from Gerber files without an outline has): the window still zooms to the board
// and draws it, instead of zooming to the empty contour and showing a black viewer.
// Opened, empty or on a board, and closed at once: there is no work to lose, so no question.
TEST_F(CreatorServerTest, OpenedAndClosedAtOnceAsksNothing) {
  std::unique_ptr<TQelBoard> board = protelBoard();
  ASSERT_TRUE(board && board->Step());
  board->CalculateBoundingBox(true);
  const int boardId = publish(QStringLiteral("Closing board"),
                              productArchive(*board, QStringLiteral("ProductName=Closing board"), {}), 1, {});
  ASSERT_GT(boardId, 0);
  std::unique_ptr<TtrnProduct> prod = product(boardId, QStringLiteral("Closing board"));
  for (TtrnProduct* p : {static_cast<TtrnProduct*>(nullptr), prod.get()}) {
    SCOPED_TRACE(p ? "board" : "empty");
    ScriptedMessages messages;
    TfrmStencilCreator form(p, access.get());
    if (p) form.designer().productNr = QString::number(boardId);
    form.show();
    form.FormShow();
    QCoreApplication::processEvents();
    // The radius shown from the settings is no typing: nothing is waiting to apply it as a change.
    EXPECT_FALSE(form.findChild<QTimer*>(QStringLiteral("tmRadius"))->isActive());
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(messages.texts().contains(QStringLiteral("You have unsaved work in the stencil module")))
        << messages.texts().join('|').toStdString();
  }
}

TEST_F(CreatorServerTest, AProductWithAnEmptyContourIsShownWhole) {
  std::unique_ptr<TQelBoard> board = protelBoard();
  ASSERT_TRUE(board && board->Step());
  TQelListLayer& layers = board->Step()->FLayers;
  for (qsizetype i = layers.Count() - 1; i >= 0; --i) {
    const int32_t id = layers.GetItem(i)->LayerID();
    if (id == StLayerPasteTop || id == StLayerPasteBottom) layers.Delete(i);
    if (id == StLayerContour) layers.GetItem(i)->Clear();
  }
  board->CalculateBoundingBox(true);
  const int id = publish(QStringLiteral("No outline"),
                         productArchive(*board, QStringLiteral("ProductName=No outline"), {}), 1, {});
  ASSERT_GT(id, 0);

  ScriptedMessages messages{mrFirstCommand + 1};  // no empty paste layers
  std::unique_ptr<TtrnProduct> prod = product(id, QStringLiteral("No outline"));
  TfrmStencilCreator form(prod.get(), access.get());
  form.designer().productNr = QString::number(id);
  form.resize(1000, 700);
  form.show();
  form.FormShow();
  QApplication::processEvents();
  CreatorDesigner& d = form.designer();
  ASSERT_TRUE(d.loaded);
  const TQelLayerItem* contour = StencilLayer(*d.StencilBoard, StLayerContour);
  ASSERT_NE(contour, nullptr) << "the fixture keeps its empty contour layer";
  ASSERT_EQ(contour->FeatureCount(), 0);

  TQelViewer* viewer = form.viewer()->Viewer();
  const TQelBox zoom = viewer->ZoomBox();
  ASSERT_FALSE(zoom.ZeroExtent());
  EXPECT_EQ(zoom.Check(d.StencilBoard->Step()->CalculateGlobalBoundingBox()), crSurrounds);
  const QImage& picture = viewer->Picture();
  ASSERT_FALSE(picture.isNull());
  bool drawn = false;
  for (int y = 0; y < picture.height() && !drawn; ++y)
    for (int x = 0; x < picture.width() && !drawn; ++x) drawn = (picture.pixel(x, y) & 0xFFFFFFu) != 0;
  EXPECT_TRUE(drawn) << "the copper is drawn";
}

TEST_F(CreatorServerTest, AnArchiveWithoutBoardDataEndsTheLoadWithAMessage) {
  QByteArray empty;
  {
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    zip.Add(QStringLiteral("files.txt"), "nothing\r\n");
    empty = zip.Commit();
  }
  const int id = publish(QStringLiteral("No board"), empty, 1, {});
  ASSERT_GT(id, 0);
  ScriptedMessages messages;
  std::unique_ptr<TtrnProduct> prod = product(id, QStringLiteral("No board"));
  TfrmStencilCreator form(prod.get(), access.get());
  form.designer().productNr = QStringLiteral("NB1");
  form.FormShow();
  EXPECT_FALSE(form.designer().loaded);
  EXPECT_FALSE(form.designer().fisPT || form.designer().fisPB);
  ASSERT_FALSE(messages.texts().isEmpty());
  EXPECT_TRUE(messages.texts().last().contains(QLatin1String("has no board data")))
      << messages.texts().join('|').toStdString();
}

// A product the server does not have is told as an error and loads nothing; the owner's comment
// on a product is told to the office once its board is read, and to nobody else.
TEST_F(CreatorServerTest, MissingProductsAndOwnerCommentsAreTold) {
  {
    ScriptedMessages messages;
    std::unique_ptr<TtrnProduct> prod = product(987654, QStringLiteral("Gone"));
    TfrmStencilCreator form(prod.get(), access.get());
    form.designer().productNr = QStringLiteral("987654");
    form.FormShow();
    EXPECT_FALSE(form.designer().loaded);
    ASSERT_EQ(messages.requests().size(), 1u) << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
    EXPECT_EQ(messages.texts()[0], QStringLiteral("Unable to display product 987654 because the "
                                                  "product data was not found on the server"));
  }

  auto board = std::make_unique<TQelBoard>(true);
  board->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(StLayerPasteTop), QString());
  StencilLayer(*board, StLayerPasteTop)->AddSetItem(0);
  addFiducialCandidates(*board, kFreeOnTheBoard);
  board->CalculateBoundingBox(true);
  const int id =
      publish(QStringLiteral("Commented"),
              productArchive(*board, QStringLiteral("ProductName=Commented"), {}), 1, {});
  ASSERT_GT(id, 0);
  serverDb(server->DbPath(), QStringLiteral("UPDATE products SET ownercmt = ? WHERE id = ?"),
           {QStringLiteral("Use 100 um only"), id});
  std::unique_ptr<TdmAccessZIV> office = loggedIn(QStringLiteral("office"));
  ASSERT_TRUE(office->AllowOffice());
  ASSERT_FALSE(access->AllowOffice());
  for (TdmAccessZIV* user : {office.get(), access.get()}) {
    SCOPED_TRACE(user == access.get() ? "customer" : "office");
    ScriptedMessages messages;
    std::unique_ptr<TtrnProduct> prod = product(id, QStringLiteral("Commented"));
    TfrmStencilCreator form(prod.get(), user);
    form.designer().productNr = QStringLiteral("C-77");
    form.FormShow();
    EXPECT_TRUE(form.designer().loaded);
    const QString comment = QStringLiteral("Customer (owner) comment for C-77\r\nUse 100 um only");
    EXPECT_EQ(messages.texts().count(comment), user == office.get() ? 1 : 0)
        << messages.texts().join('|').toStdString();
    for (const MessageRequest& r : messages.requests())
      if (r.text == comment) {
        EXPECT_EQ(r.kind, MsgKind::Information);
      }
  }
}

// What a user's rights show: "Sort" for office users only; the footprint tools for office users
// and the one account the build names; without the publish right no bound-size and cursor
// texts under the view.
TEST_F(CreatorServerTest, RightsDecideSortFootprintToolsAndTheViewersTexts) {
  const struct {
    const char* user;
    int32_t footprintAccount;
    bool sort, footprints, publish;
  } cases[] = {
      {"office", 0, true, true, true},
      {"demo", 1002, false, false, true},
      {"viewer", 1002, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    std::unique_ptr<TdmAccessZIV> user = loggedIn(QString::fromLatin1(c.user));
    ASSERT_TRUE(user->LoggedIn());
    TfrmStencilCreator form(nullptr, user.get());
    form.designer().footprintToolsAccount = c.footprintAccount;
    form.FormShow();
    EXPECT_EQ(form.control(QStringLiteral("btnSortFrames"))->isVisibleTo(&form), c.sort);
    EXPECT_EQ(form.panelAction(10)->isVisible(), c.footprints);
    EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("ActionPnPList"))->isVisible(), c.footprints);
    EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("FilePublish"))->isEnabled(), c.publish);
    TfraQelImg* img = form.viewer()->Img();
    EXPECT_EQ(img->pnlBound->isVisibleTo(img), c.publish);
    EXPECT_EQ(img->pnlPos->isVisibleTo(img), c.publish);
  }
}

namespace {

class CreatorWindowTest : public testing::Test {
protected:
  void SetUp() override { setAppPathsRootForTesting(fRoot.path()); }
  QTemporaryDir fRoot;
};

}  // namespace

TEST_F(CreatorWindowTest, FileModeStartsEmptyWithTheLoadButtons) {
  ScriptedMessages messages;
  TfrmStencilCreator form(nullptr, nullptr);
  form.SetScriptName(QStringLiteral("missing-script"));
  form.show();
  form.FormShow();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Tarnis Stencil Creator"));
  EXPECT_EQ(static_cast<QLabel*>(form.control(QStringLiteral("labPNo")))->text(),
            QStringLiteral("New product"));
  for (const char* name : {"btnLoadGerberTop", "btnLoadGerberBottom", "btnLoadBoardOutline"})
    EXPECT_TRUE(form.control(QString::fromLatin1(name))->isVisible()) << name;
  EXPECT_FALSE(form.control(QStringLiteral("gbSpecifyFrame"))->isEnabled());
  EXPECT_TRUE(form.ScriptName().isEmpty())
      << "a missing start script runs nothing and is forgotten";
  EXPECT_TRUE(form.designer().fIsFormActivated);
  EXPECT_TRUE(form.panel(1)->isVisible());
  EXPECT_TRUE(form.panelAction(1)->isChecked());
  EXPECT_TRUE(form.infoText().contains(QLatin1String("No data loaded")))
      << form.infoText().toStdString();
  EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(CreatorWindowTest, FileModePasteFilesStartAtTheOriginAndStayAligned) {
  ScriptedMessages messages;
  TfrmStencilCreator form(nullptr, nullptr);
  form.FormShow();
  CreatorDesigner& d = form.designer();
  d.readSetting = [](const QString& key) {
    // Mirroring stays off here, so the two sides can be compared where they were drawn.
    if (key == QLatin1String("UseSettings") || key == QLatin1String("GrbMirroring") ||
        key == QLatin1String("WarnedForMirroBotDataGerber"))
      return QStringLiteral("True");
    if (key == QLatin1String("MirrorBottom")) return QStringLiteral("False");
    return QString();
  };
  // Where the files put the two sides before any move.
  std::unique_ptr<TQelBoard> original = protelBoard();
  const TQelBox top0 = StencilLayer(*original, StLayerPasteTop)->CalculateBoundingBox(true);
  const TQelBox bot0 = StencilLayer(*original, StLayerPasteBottom)->CalculateBoundingBox(true);
  for (const auto& [top, ext] : {std::pair{true, "GTS"}, std::pair{false, "GBS"}}) {
    QBuffer data;
    data.setData(corpusBytes(kProtel + QString::fromLatin1(ext)));
    data.open(QIODevice::ReadOnly);
    ASSERT_TRUE(d.LoadPasteFile(
        top, QStringLiteral("/files/SE_SG_IF_V2.") + QString::fromLatin1(ext), data));
  }
  EXPECT_EQ(d.fMirrorBottom, mirNone);
  const TQelBox top1 = StencilLayer(*d.StencilBoard, StLayerPasteTop)->CalculateBoundingBox(true);
  const TQelBox bot1 =
      StencilLayer(*d.StencilBoard, StLayerPasteBottom)->CalculateBoundingBox(true);
  TQelBox both = top1;
  both.Union(bot1);
  EXPECT_EQ(both.W, 0);
  EXPECT_EQ(both.S, 0);
  EXPECT_EQ(bot1.W - top1.W, bot0.W - top0.W) << "the second file moved by the first one's vector";
  EXPECT_EQ(bot1.S - top1.S, bot0.S - top0.S);
  EXPECT_TRUE(d.fisPT && d.fisPB);
  EXPECT_EQ(d.controls.idTopName, QStringLiteral("SE_SG_IF_V2"));
  EXPECT_TRUE(d.fIsProductChange);
  // With data loaded a frame can be chosen for it.
  form.syncControls();
  EXPECT_TRUE(form.control(QStringLiteral("gbSpecifyFrame"))->isEnabled());
  // Deleting everything resets the alignment: the next file starts afresh.
  d.DeletePasteData(true);
  d.DeletePasteData(false);
  EXPECT_FALSE(d.fLoadedMoved);
  EXPECT_EQ(d.fLoadedMove, TQelPoint());
}

// The mirroring note of a bottom Gerber file is remembered as the options dialog keeps its switches
// ("1"/"0"): a "True" there reads as off, and the dialog's OK would bring the note back.
TEST_F(CreatorWindowTest, TheBottomMirroringNoteIsRememberedAsTheOptionsKeepIt) {
  for (const bool ticked : {false, true}) {
    SCOPED_TRACE(ticked ? "ticked" : "not ticked");
    ScriptedMessages messages;
    TfrmStencilCreator form(nullptr, nullptr);
    form.FormShow();
    CreatorDesigner& d = form.designer();
    QMap<QString, QString> stored;
    d.readSetting = [&](const QString& key) { return stored.value(key); };
    d.writeSetting = [&](const QString& key, const QString& value) { stored[key] = value; };
    QStringList asked;
    d.questions.informWithVerification = [&](const QString& caption, const QString&, const QString&) {
      asked << caption;
      return ticked;
    };
    for (int load = 0; load < 2; ++load) {
      QBuffer data;
      data.setData(corpusBytes(kProtel + QStringLiteral("GBS")));
      data.open(QIODevice::ReadOnly);
      ASSERT_TRUE(d.LoadPasteFile(false, QStringLiteral("/files/SE_SG_IF_V2.GBS"), data));
      d.DeletePasteData(false);
    }
    EXPECT_EQ(stored.value(QStringLiteral("WarnedForMirroBotDataGerber")),
              ticked ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_EQ(asked.size(), ticked ? 1 : 2) << "a ticked note is not shown again";
    EXPECT_EQ(asked.value(0), QStringLiteral("Mirroring status"));
  }
}

TEST_F(CreatorWindowTest, CornerRadiusIsBroughtIntoItsLimits) {
  // clang-format off
  const struct { int entered; int kept; bool told; } kCases[] = {{5, 10, true}, {900, 800, true}, {70, 70, false}};
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.entered);
    ScriptedMessages messages;
    TfrmStencilCreator form(nullptr, nullptr);
    form.FormShow();
    static_cast<QSpinBox*>(form.control(QStringLiteral("seCornerRadius")))->setValue(c.entered);
    form.ApplyCornerRadius();
    EXPECT_EQ(static_cast<QSpinBox*>(form.control(QStringLiteral("seCornerRadius")))->value(),
              c.kept);
    EXPECT_EQ(form.designer().controls.cornerRadiusUm, c.kept);
    EXPECT_EQ(messages.texts().join('|').contains(
                  QLatin1String("Your corner radius is outside the allowed values")),
              c.told);
  }
}

TEST_F(CreatorWindowTest, ThicknessSelectsItsOwnEntry) {
  TfrmStencilCreator form(nullptr, nullptr);
  form.FormShow();
  auto* list = static_cast<QComboBox*>(form.control(QStringLiteral("cbThickness")));
  // clang-format off
  const struct { int thickness; const char* shown; } kCases[] = {
      {30, "30*"}, {130, "130"}, {175, "130"} /* unknown: the selection stays */, {0, "Choose stencil thickness"}};
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.thickness);
    form.SelectThickness(c.thickness);
    EXPECT_EQ(list->currentText(), QString::fromLatin1(c.shown));
  }
  // The chosen thickness is repeated on the Steps panel, not a second time under the list.
  form.SelectThickness(130);
  const QWidget* repeat = form.control(QStringLiteral("labThicknessEtchRepeat"));
  EXPECT_EQ(repeat->property("text").toString(), QStringLiteral("130"));
  EXPECT_TRUE(form.panel(8)->isAncestorOf(repeat));
  EXPECT_FALSE(form.panel(1)->isAncestorOf(repeat));
}

TEST_F(CreatorWindowTest, ToolButtonsExplainThemselves) {
  TfrmStencilCreator form(nullptr, nullptr);
  // clang-format off
  const struct { const char* action; const char* hint; } kHints[] = {
      {"InsertShape",    "Specify shape reduction relative to copper pad size"},
      {"InsertFiducial", "Specify fiducial marks"},
      {"InsertSplit",    "Split or modify the shape of openings in the stencil"},
      {"InsertEtch",     "Define steps (reduced thickness regions) for the stencil"},
      {"PnpOptions",     "Specify PnP options"},
      {"ActionPnPList",  "Toggle visibility of the PnP info list"},
      {"ActionSettings", "Specify settings for the stencil creator module"},
  };
  // clang-format on
  for (const auto& h : kHints) {
    const QAction* action = form.findChild<QAction*>(QString::fromLatin1(h.action));
    ASSERT_NE(action, nullptr) << h.action;
    EXPECT_EQ(action->toolTip(), QString::fromLatin1(h.hint)) << h.action;
  }
}

// The window wears the shared styler's colours (this test program keeps the platform's palette,
// so an unstyled window shows other ones): the form, the info title and every bar's dock
// gradient. As the program's main form it asks for office style 1; opened from another window,
// or while the program's main window exists, it keeps the style the styler has. On a narrow
// screen the wider styled bars take a second row rather than hide commands.
TEST_F(CreatorWindowTest, TheWindowWearsTheStylersColours) {
  const TdmToolBar& styler = TdmToolBar::Instance();
  const auto restore = qScopeGuard([] { TdmToolBar::SelectStyle(7); });
  enum class Opened { Alone, FromAWindow, BesideTheMainWindow };
  for (const auto& [opened, style] :
       {std::pair{Opened::Alone, 1}, std::pair{Opened::FromAWindow, 3},
        std::pair{Opened::BesideTheMainWindow, 3}}) {
    SCOPED_TRACE(int(opened));
    TdmToolBar::SelectStyle(3);
    QWidget owner;
    std::unique_ptr<QMainWindow> program;
    if (opened == Opened::BesideTheMainWindow) program = std::make_unique<QMainWindow>();
    TfrmStencilCreator form(nullptr, nullptr, opened == Opened::FromAWindow ? &owner : nullptr);
    EXPECT_EQ(styler.Style(), style);
  }

  ASSERT_NE(QApplication::palette().color(QPalette::Window), styler.DockColor());
  TfrmStencilCreator form(nullptr, nullptr);
  form.resize(1500, 900);
  form.show();
  form.FormShow();
  QApplication::processEvents();
  EXPECT_EQ(form.palette().color(QPalette::Window), styler.DockColor());
  const auto* title = form.findChild<QLabel*>(QStringLiteral("labInfoTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->palette().color(QPalette::WindowText), styler.TextColor());
  EXPECT_TRUE(title->font().bold());
  for (const char* name : {"barActions", "barConfigure", "barSuper"}) {
    const auto* bar = form.findChild<QToolBar*>(QString::fromLatin1(name));
    ASSERT_NE(bar, nullptr) << name;
    EXPECT_TRUE(bar->styleSheet().contains(styler.DockColor().name()) &&
                bar->styleSheet().contains(styler.DockGradientEnd().name()))
        << name << ": " << bar->styleSheet().toStdString();
  }
  auto* configure = form.findChild<QToolBar*>(QStringLiteral("barConfigure"));
  EXPECT_FALSE(form.toolBarBreak(configure));
  form.resize(700, 900);
  QApplication::processEvents();
  EXPECT_TRUE(form.toolBarBreak(configure));
}

TEST_F(CreatorWindowTest, CloseQueryKeepsUnsavedWork) {
  TfrmStencilCreator form(nullptr, nullptr);
  form.show();
  form.FormShow();
  form.designer().SetProductChanged(true);
  {
    ScriptedMessages messages{mrFirstCommand + 1};  // "&Cancel\r\nDo not close the stencil module"
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(messages.requests().at(0).caption,
              QStringLiteral("Close stencil module without saving?"));
  }
  EXPECT_TRUE(form.designer().fIsProductChange);
  {
    ScriptedMessages messages{mrFirstCommand};
    EXPECT_TRUE(form.close());
  }
  form.designer().SetProductChanged(false);
  form.show();
  ScriptedMessages none;
  EXPECT_TRUE(form.close()) << "without unsaved work no question";
}

TEST_F(CreatorWindowTest, PanelActionsSwitchPanelsUnlessBusy) {
  TfrmStencilCreator form(nullptr, nullptr);
  form.show();
  form.FormShow();
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    form.panelAction(n)->trigger();
    EXPECT_TRUE(form.panel(n)->isVisible());
    EXPECT_EQ(form.designer().fHelpState, n);
    for (int other = 1; other <= 10; ++other) {
      if (other != n) {
        EXPECT_FALSE(form.panelAction(other)->isChecked()) << other;
      }
    }
  }
  EXPECT_EQ(form.panelAction(3)->shortcut(), QKeySequence(QStringLiteral("Ctrl+F4")));
  form.designer().fDisableClick = true;
  form.panelAction(2)->trigger();
  EXPECT_FALSE(form.panelAction(2)->isChecked()) << "a busy window unchecks the action";
  EXPECT_TRUE(form.panel(10)->isVisible()) << "and keeps its panel";
}

TEST_F(CreatorWindowTest, CommandsWaitWhileTheServerIsAsked) {
  TdmAccessZIV access;  // not logged in: the window works without the server
  TfrmStencilCreator form(nullptr, &access);
  form.show();
  form.FormShow();
  ASSERT_TRUE(access.BusyHook);
  access.BusyHook(true);
  EXPECT_TRUE(form.serverBusy());
  form.panelAction(4)->trigger();
  EXPECT_FALSE(form.panelAction(4)->isChecked());
  EXPECT_TRUE(form.panel(1)->isVisible());
  access.BusyHook(false);
  form.panelAction(4)->trigger();
  EXPECT_TRUE(form.panel(4)->isVisible());
}

TEST_F(CreatorWindowTest, OpensWhenTheDemonstrationScriptsCannotBeWritten) {
  // The place of one example script leads nowhere: writing it fails, the window opens all the same.
  const QString folder = QFileInfo(ConfigIniPath()).absolutePath();
  QDir().mkpath(folder);
  ASSERT_TRUE(QFile::link(fRoot.filePath(QStringLiteral("no-such-folder/x.tss")),
                          folder + QStringLiteral("/TrnDemoByCenter.tss")));
  ScriptedMessages messages;
  TfrmStencilCreator form(nullptr, nullptr);
  form.show();
  EXPECT_NO_THROW(form.FormShow());
  EXPECT_TRUE(form.designer().fIsFormActivated);
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/TrnDemoByFrame.tss")));
}

TEST_F(CreatorWindowTest, AScriptThicknessTheListLacksLeavesNoneChosen) {
  const QString folder = QFileInfo(ConfigIniPath()).absolutePath();
  QDir().mkpath(folder);
  TStencilScriptSettings odd;
  odd.FrameId = -1;
  odd.Thickness = 175;
  SaveStencilScript(folder, QStringLiteral("Odd"), odd, TStScriptWriter::Manager);
  ScriptedMessages messages;
  TfrmStencilCreator form(nullptr, nullptr);
  form.FormShow();
  auto* thickness = static_cast<QComboBox*>(form.control(QStringLiteral("cbThickness")));
  form.SelectThickness(150);
  ASSERT_EQ(thickness->currentText(), QStringLiteral("150"));
  EXPECT_TRUE(form.RunScriptFile(QStringLiteral("Odd")));
  // Kept at 150, a product published now would carry the style of 150 um for a 175 um stencil.
  EXPECT_EQ(thickness->currentIndex(), 0);
}

TEST_F(CreatorWindowTest, StartScriptNeedsAWholeSettingsBlock) {
  const QString folder = QFileInfo(ConfigIniPath()).absolutePath();
  QDir().mkpath(folder);
  const auto write = [&](const QString& name, const QByteArray& text) {
    QFile f(folder + QLatin1Char('/') + name + QStringLiteral(".tss"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write(QStringLiteral("broken"), "<TarnisStencilScript>\n<Settings>\nGlobalAdjust=-10\n");
  write(QStringLiteral("whole"),
        "<TarnisStencilScript>\n<Settings>\nGlobalAdjust=-10\n</Settings>\n");
  write(QStringLiteral("foreign"), "<Other>\n<Settings>\n</Settings>\n");
  TfrmStencilCreator form(nullptr, nullptr);
  form.FormShow();
  {
    ScriptedMessages messages;
    EXPECT_FALSE(form.RunScriptFile(QStringLiteral("broken")));
    EXPECT_EQ(messages.requests().size(), 1u);
    EXPECT_TRUE(form.designer().fScriptTxt.isEmpty());
  }
  ScriptedMessages messages;
  EXPECT_FALSE(form.RunScriptFile(QStringLiteral("foreign")));
  EXPECT_TRUE(form.designer().fScriptTxt.isEmpty());
  EXPECT_TRUE(form.RunScriptFile(QStringLiteral("whole")));
  EXPECT_TRUE(form.designer().fScriptTxt.contains(QLatin1String("GlobalAdjust=-10")));
  EXPECT_FALSE(form.designer().ScriptDisableUpdate);
  // As the start script: it runs at the end of the start-up, and its name is forgotten.
  TfrmStencilCreator started(nullptr, nullptr);
  started.SetScriptName(QStringLiteral("whole"));
  started.FormShow();
  EXPECT_TRUE(started.designer().fScriptTxt.contains(QLatin1String("GlobalAdjust=-10")));
  EXPECT_TRUE(started.ScriptName().isEmpty());
}

TEST(CreateStencilCommand, PassesTheFirstSharesOwnerOfASharedBoard) {
  TTQProduct own;
  own.SetProdTypeID(1);
  TTQProduct shared;
  shared.SetProdTypeID(1);
  shared.ShareState = 2;
  TShareRec first, second;
  first.OwnerID = 42;
  first.Owner = QStringLiteral("Acme Boards");
  second.OwnerID = 7;
  second.Owner = QStringLiteral("Other");
  shared.Shares = {first, second};
  TTQProduct connector;
  connector.SetProdTypeID(35);
  EXPECT_EQ(CreateStencilCommand::OwnerText(&own), QString());
  EXPECT_EQ(CreateStencilCommand::OwnerText(&shared), QStringLiteral("42=Acme Boards"));
  EXPECT_TRUE(CreateStencilCommand::Accepts(&own));
  EXPECT_FALSE(CreateStencilCommand::Accepts(&connector))
      << "not a board: the designer opens in file mode";
  EXPECT_FALSE(CreateStencilCommand::Accepts(nullptr));
  EXPECT_EQ(CreateStencilCommand().caption, QStringLiteral("Create Stencil"));
}

TEST_F(CreatorWindowTest, NewLoadsTheProductAgainUnlessTheSearchBroughtIt) {
  std::unique_ptr<TQelBoard> board = protelBoard();
  const QByteArray archive = productArchive(*board, QStringLiteral("ProductName=Protel"), {});
  for (const bool searched : {false, true}) {
    SCOPED_TRACE(searched);
    ScriptedMessages messages;
    TtrnProduct prod(QStringLiteral("ProductName=Protel"));
    prod.SetProdNr(QStringLiteral("P1"));
    TfrmStencilCreator form(&prod, nullptr);
    int downloads = 0;
    form.designer().archiveSource = [&] {
      ++downloads;
      return archive;
    };
    form.FormShow();
    ASSERT_TRUE(form.designer().loaded);
    form.designer().fisPILocal = searched;
    form.designer().SetProductChanged(true);
    form.viewer()->SideBar()->SetMsgText(QString());
    messages.add(mrFirstCommand);  // "&Clear all ..."
    form.btnClearClick();
    // The product loaded again tells how long its paste preparation took.
    EXPECT_EQ(form.viewer()->SideBar()->MsgText().startsWith(QLatin1String("GetRoundRects: ")),
              !searched);
    EXPECT_TRUE(std::any_of(
        messages.requests().begin(), messages.requests().end(),
        [](const MessageRequest& r) { return r.caption == QLatin1String("Clear all"); }));
    EXPECT_EQ(downloads, searched ? 1 : 2);
    EXPECT_FALSE(form.designer().fIsProductChange);
    EXPECT_EQ(form.designer().StencilBoard != nullptr, !searched);
    if (!searched) {
      EXPECT_EQ(form.viewer()->Board(), form.designer().StencilBoard);
    }
    EXPECT_EQ(form.designer().StencilViewer, form.viewer());
  }
}

// A loaded product's files are listed in the viewer's side bar, which offers them by the user's
// rights and the product: office users all, a panelised board its panel files, others the rest.
TEST_F(CreatorWindowTest, TheSideBarListsTheProductsFilesByRightsAndPanelState) {
  std::unique_ptr<TQelBoard> board = protelBoard();
  QByteArray archive = productArchive(*board, QStringLiteral("ProductName=Protel"), {});
  {
    ZipArchive zip(archive, ZipArchive::Mode::ReadWrite);
    zip.Add(QStringLiteral("files.txt"), QByteArrayLiteral("top.gbr\r\nbottom.gbr\r\nPanelReport.txt\r\n"));
    archive = zip.Commit();
  }
  // clang-format off
  const struct { bool office; int panelState; TFileMode mode; } kCases[] = {
      {false, 2, fmPanel}, {false, 0, fmOther}, {true, 2, fmAll}};
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.panelState + (c.office ? 10 : 0));
    ScriptedMessages messages;
    TtrnProduct prod(QStringLiteral("ProductName=Protel"));
    prod.SetProdNr(QStringLiteral("P1"));
    prod.SetProdTypeID(1);
    prod.SetPanelState(c.panelState);
    TfrmStencilCreator form(&prod, nullptr);
    form.designer().allowOffice = c.office;
    form.designer().archiveSource = [&] { return archive; };
    form.viewer()->SetFileMode(c.mode == fmAll ? fmOther : fmAll);  // what a load must replace
    form.FormShow();
    ASSERT_TRUE(form.designer().loaded);
    EXPECT_EQ(form.viewer()->FileMode(), c.mode);
    QStringList listed;
    QListWidget* files = form.viewer()->SideBar()->FilesList();
    for (int i = 0; i < files->count(); ++i) listed << files->item(i)->text();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("top.gbr"), QStringLiteral("bottom.gbr"), QStringLiteral("PanelReport.txt")}));
  }
}

// The window takes the product's article and description: both sides' identification shows them.
TEST_F(CreatorWindowTest, TheIdentificationShowsTheProductsArticleAndDescription) {
  std::unique_ptr<TQelBoard> board = protelBoard();
  const QByteArray archive = productArchive(*board, QStringLiteral("ProductName=Protel"), {});
  ScriptedMessages messages;
  TtrnProduct prod(QStringLiteral("ProductName=Protel"));
  prod.SetProdNr(QStringLiteral("P1"));
  prod.SetArticle(QStringLiteral("ART-7"));
  prod.SetDescription(QStringLiteral("Controller board"));
  TfrmStencilCreator form(&prod, nullptr);
  form.designer().archiveSource = [&] { return archive; };
  form.show();
  form.FormShow();
  ASSERT_TRUE(form.designer().fisPT && form.designer().fisPB);
  for (const char* name : {"edtIdTopArticle", "edtIdBotArticle"})
    EXPECT_EQ(static_cast<QLineEdit*>(form.control(QString::fromLatin1(name)))->text(),
              QStringLiteral("ART-7"))
        << name;
  for (const char* name : {"edtIdTopDescription", "edtIdBotDescription"})
    EXPECT_EQ(static_cast<QLineEdit*>(form.control(QString::fromLatin1(name)))->text(),
              QStringLiteral("Controller board"))
        << name;
}

TEST_F(CreatorWindowTest, TheSourceLayerListOffersOnlyShownDataLayers) {
  std::unique_ptr<TQelBoard> board = protelBoard();
  const QByteArray archive = productArchive(*board, QStringLiteral("ProductName=Protel"), {});
  ScriptedMessages messages;
  TtrnProduct prod(QStringLiteral("ProductName=Protel"));
  prod.SetProdNr(QStringLiteral("P1"));
  TfrmStencilCreator form(&prod, nullptr);
  form.designer().archiveSource = [&] { return archive; };
  form.show();
  form.FormShow();
  form.designer().ShowLayers({1280, 4097, 2054, StLayerPasteTop}, 1, false, -1);
  auto* list = static_cast<QComboBox*>(form.control(QStringLiteral("cmbActiveLayer")));
  // The list is refilled as it drops down.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &press);
  list->hidePopup();
  QList<int> ids;
  for (int i = 0; i < list->count(); ++i) ids << list->itemData(i).toInt();
  EXPECT_TRUE(ids.contains(1280));
  EXPECT_TRUE(ids.contains(StLayerContour));
  for (const int hidden : {4097, 2054, StLayerPasteTop, StLayerPasteBottom, 1281}) EXPECT_FALSE(ids.contains(hidden)) << hidden;
  const int copper = ids.indexOf(1280);
  emit list->activated(copper);
  EXPECT_EQ(form.designer().fSelectedLayerID, 1280);
}

namespace {

// A shown file-mode window with the protel paste top loaded through its button, the viewer
// drawing on a real image.
struct ViewerRig {
  ScriptedMessages messages;
  TfrmStencilCreator form{nullptr, nullptr};
  ViewerRig() {
    form.resize(1400, 900);
    form.show();
    form.FormShow();
    ScriptedInputs inputs({}, {corpusDir() + QStringLiteral("/") + kProtel + QStringLiteral("GTS")});
    static_cast<QPushButton*>(form.control(QStringLiteral("btnLoadGerberTop")))->click();
    QCoreApplication::processEvents();
  }
  TQelImage* image() { return form.viewer()->Img()->img; }
  TQelViewer* viewer() { return form.viewer()->Viewer(); }
  void drag(Qt::MouseButton button, QPoint from, QPoint to) {
    QTest::mousePress(image(), button, {}, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(image(), from + (to - from) * i / 4);
    QTest::mouseRelease(image(), button, {}, to);
  }
};

}  // namespace

// A cancelled paste dialog leaves the data as it was but shows all of it again, as a load does;
// on an empty window it is harmless.
TEST_F(CreatorWindowTest, ACancelledPasteDialogShowsTheWholeBoard) {
  {
    ScriptedMessages messages;
    TfrmStencilCreator empty(nullptr, nullptr);
    empty.FormShow();
    ScriptedInputs cancel({}, {QString()});
    static_cast<QPushButton*>(empty.control(QStringLiteral("btnLoadGerberBottom")))->click();
    EXPECT_EQ(empty.designer().StencilBoard, nullptr);
    EXPECT_FALSE(empty.designer().fDisableClick);
  }
  ViewerRig rig;
  TQelStepItem* step = rig.form.designer().StencilBoard->Step();
  TQelBox whole = step->CalculateGlobalBoundingBox();
  whole.Expand(5000000);
  ASSERT_EQ(rig.viewer()->ZoomBox(), whole);
  rig.viewer()->SetZoomBox(TQelBox::CreateCentered(2000000, whole.GetCenter()));
  const qsizetype layers = step->FLayers.Count();
  ScriptedInputs cancel({}, {QString()});
  static_cast<QPushButton*>(rig.form.control(QStringLiteral("btnLoadGerberBottom")))->click();
  EXPECT_EQ(rig.viewer()->ZoomBox(), whole);
  EXPECT_EQ(step->FLayers.Count(), layers);
  EXPECT_FALSE(rig.form.designer().fisPB);
  EXPECT_FALSE(rig.form.designer().fDisableClick);
}

// A paste file loaded or deleted moves the chosen frame so that the data stays centred in it, and
// the TOP/BOTTOM texts of a two-sided stencil follow the sides there are.
TEST_F(CreatorWindowTest, PasteLoadAndDeletePlaceTheFrameAndItsSideTexts) {
  ViewerRig rig;
  TfrmStencilCreator& form = rig.form;
  CreatorDesigner& d = form.designer();
  form.fFList.Add(std::make_unique<TStencilFrame>(1, 0, -1, -1, 0, 0, 0, QStringLiteral("Generic"),
                                                  QString(), true, false, false));
  form.FillFrameTree(false);
  auto* frames = form.findChild<QTreeWidget*>(QStringLiteral("trFrames"));
  QTreeWidgetItem* generic = nullptr;
  for (int i = 0; i < frames->topLevelItemCount(); ++i)
    if (frames->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 1)
      generic = frames->topLevelItem(i);
  ASSERT_NE(generic, nullptr);
  {
    const QSignalBlocker quiet(frames);
    frames->setCurrentItem(generic);
  }
  form.trFramesItemFocused(generic);
  form.findChild<QLineEdit*>(QStringLiteral("edtSizeX"))->setText(QStringLiteral("400"));
  form.findChild<QLineEdit*>(QStringLiteral("edtSizeY"))->setText(QStringLiteral("300"));
  form.edtSizeExit();
  TQelLayerItem* frame = StencilLayer(*d.StencilBoard, StLayerFrame);
  ASSERT_NE(frame, nullptr);
  // Centre placement without offsets: the frame's centre on the centre of all paste data.
  const auto centred = [&] {
    return FrameCuttingBox(*frame).GetCenter() == d.GetDataBox(false).GetCenter();
  };
  const auto sideTexts = [&] {
    QStringList texts;
    for (qsizetype s = 0; s < frame->FSets.Count(); ++s)
      for (qsizetype i = 0; i < frame->FSets.GetItem(s)->FeatureCount(); ++i)
        if (const TQelFeature* f = frame->FSets.GetItem(s)->FFeatures.GetItem(i);
            f->Name().startsWith(QLatin1String("DataIdicator")))
          texts << f->Name();
    return texts.size();
  };
  ASSERT_TRUE(centred());

  // A bottom paste of one pad well away from the top's openings moves the centre of the data.
  QTemporaryDir dir;
  const QString bottom = dir.filePath(QStringLiteral("bottom.gbr"));
  QFile file(bottom);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX-50000000Y-50000000D03*\nM02*\n");
  file.close();
  const TQelPoint topCentre = d.GetDataBox(false).GetCenter();
  {
    ScriptedInputs load({}, {bottom});
    static_cast<QPushButton*>(form.control(QStringLiteral("btnLoadGerberBottom")))->click();
  }
  ASSERT_TRUE(d.fisPB);
  ASSERT_NE(d.GetDataBox(false).GetCenter(), topCentre);
  EXPECT_TRUE(centred());

  static_cast<QCheckBox*>(form.control(QStringLiteral("cb2On1")))->click();
  static_cast<QCheckBox*>(form.control(QStringLiteral("cbAddTopBotIndicator")))->click();
  ASSERT_EQ(sideTexts(), 2) << "TOP and BOTTOM";

  rig.messages.add(mrFirstCommand);  // "Delete file?": Yes
  static_cast<QPushButton*>(form.control(QStringLiteral("btnLoadGerberBottom")))->click();
  ASSERT_FALSE(d.fisPB);
  EXPECT_EQ(sideTexts(), 1) << "TOP alone";
  EXPECT_TRUE(centred());
}

// The scripts menu is refilled after a paste load, a delete and a cancelled dialog: a script
// saved meanwhile shows, and the scripts run only while there is paste data.
TEST_F(CreatorWindowTest, PasteLoadDeleteAndCancelRefillTheScriptsMenu) {
  ScriptedMessages messages;
  TfrmStencilCreator form(nullptr, nullptr);
  form.FormShow();
  const auto script = [&form](const QString& name) -> QAction* {
    return form.scriptMenu()->findChild<QAction*>(QStringLiteral("Autostencil_") + name);
  };
  QDir().mkpath(StencilScriptsFolder());
  const auto save = [](const QString& name) {
    TStencilScriptSettings s;
    s.FrameId = -1;
    SaveStencilScript(StencilScriptsFolder(), name, s, TStScriptWriter::Designer);
  };
  auto* top = static_cast<QPushButton*>(form.control(QStringLiteral("btnLoadGerberTop")));
  save(QStringLiteral("First"));
  {
    ScriptedInputs cancel({}, {QString()});
    top->click();
  }
  ASSERT_NE(script(QStringLiteral("First")), nullptr) << "a cancelled dialog refills the menu";
  EXPECT_FALSE(script(QStringLiteral("First"))->isEnabled());
  save(QStringLiteral("Second"));
  {
    ScriptedInputs load({}, {corpusDir() + QStringLiteral("/") + kProtel + QStringLiteral("GTS")});
    top->click();
  }
  ASSERT_TRUE(form.designer().fisPT);
  ASSERT_NE(script(QStringLiteral("Second")), nullptr) << "a load refills the menu";
  EXPECT_TRUE(script(QStringLiteral("Second"))->isEnabled());
  save(QStringLiteral("Third"));
  messages.add(mrFirstCommand);  // "Delete file?": Yes
  top->click();
  ASSERT_FALSE(form.designer().fisPT);
  ASSERT_NE(script(QStringLiteral("Third")), nullptr) << "a delete refills the menu";
  EXPECT_FALSE(script(QStringLiteral("Third"))->isEnabled());
}

// Deleting a side's paste data with unsaved work asks first, and "No" keeps it; loading the other
// side's file asks too, and "Cancel" loads nothing.
TEST_F(CreatorWindowTest, DeletingChangedPasteAndLoadingOneFileTwiceAskFirst) {
  ScriptedMessages messages;
  TfrmStencilCreator form(nullptr, nullptr);
  form.FormShow();
  CreatorDesigner& d = form.designer();
  QTemporaryDir dir;
  const QString paste = dir.filePath(QStringLiteral("paste.gbr"));
  QFile file(paste);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D03*\nX5000000Y0D03*\nM02*\n");
  file.close();
  auto* top = static_cast<QPushButton*>(form.control(QStringLiteral("btnLoadGerberTop")));
  auto* bottom = static_cast<QPushButton*>(form.control(QStringLiteral("btnLoadGerberBottom")));
  {
    ScriptedInputs load({}, {paste});
    top->click();
  }
  ASSERT_TRUE(d.fisPT);

  d.fIsProductChange = true;  // an edit not yet published
  messages.add(mrFirstCommand + 1);  // "Delete file?": No
  top->click();
  ASSERT_EQ(messages.requests().back().caption, QStringLiteral("Delete file?"));
  EXPECT_TRUE(d.fisPT) << "No keeps the data";
  ASSERT_NE(StencilLayer(*d.StencilBoard, StLayerPasteTop), nullptr);
  EXPECT_EQ(StencilLayer(*d.StencilBoard, StLayerPasteTop)->FeatureCount(), 2);

  {
    ScriptedInputs load({}, {paste});
    messages.add(mrFirstCommand + 1);  // "Same file loaded twice": Cancel
    bottom->click();
  }
  ASSERT_EQ(messages.requests().back().caption, QStringLiteral("Same file loaded twice"));
  EXPECT_FALSE(d.fisPB) << "Cancel loads nothing";
  {
    ScriptedInputs load({}, {paste});
    messages.add(mrFirstCommand);  // "Same file loaded twice": Continue
    bottom->click();
  }
  EXPECT_TRUE(d.fisPB);

  d.fIsProductChange = true;
  messages.add(mrFirstCommand);  // "Delete file?": Yes
  top->click();
  EXPECT_FALSE(d.fisPT);
  EXPECT_TRUE(d.fisPB) << "the other side stays";
}

// The info panel's title carries the shown panel's toolbar icon; the footprint panel without
// test-pad data warns in a box as well as in the info panel.
TEST_F(CreatorWindowTest, InfoTitleShowsThePanelIconAndTheFootprintPanelWarnsWithoutTestPads) {
  ViewerRig rig;
  auto* icon = rig.form.findChild<QLabel*>(QStringLiteral("imgHelp"));
  ASSERT_NE(icon, nullptr);
  for (const int n : {3, 4}) {
    SCOPED_TRACE(n);
    rig.form.InsertPanelExecute(n);
    ASSERT_TRUE(icon->isVisible());
    const QImage shown = icon->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, rig.form.panelAction(n)->icon().pixmap(16, 16).toImage());
    EXPECT_NE(shown, rig.form.panelAction(n == 3 ? 4 : 3)->icon().pixmap(16, 16).toImage());
  }
  const qsizetype before = qsizetype(rig.messages.requests().size());
  rig.form.InsertPanelExecute(10);
  ASSERT_EQ(qsizetype(rig.messages.requests().size()), before + 1);
  const MessageRequest& warning = rig.messages.requests().back();
  EXPECT_EQ(warning.kind, MsgKind::Warning);
  EXPECT_TRUE(warning.text.contains(QLatin1String("import test pad (IPC-D-356) data"))) << warning.text.toStdString();
  EXPECT_TRUE(rig.form.infoText().contains(QLatin1String("IPC-D-356")));
}

// "Reset viewer?" answered with Reset leaves the view upright and unmirrored, whatever turn it
// had; Cancel leaves it as it was and refuses the mode.
TEST_F(CreatorWindowTest, ResetViewerEndsUprightAndUnmirrored) {
  ViewerRig rig;
  TQelViewer* v = rig.viewer();
  ASSERT_NE(v, nullptr);
  // clang-format off
  const struct { const char* name; int turns; bool mirrored; } kViews[] = {
      {"a quarter turn", 1, false}, {"three quarter turns", 3, false},
      {"mirrored",       0, true},  {"turned and mirrored", 2, true},
  };
  // clang-format on
  for (const auto& c : kViews) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.turns; ++i) v->RotateView(true, false);
    if (c.mirrored) v->MirrorView(true);
    const int rot = v->ViewRot();
    rig.messages.add(mrFirstCommand + 1);  // Cancel
    EXPECT_FALSE(rig.form.designer().ensureDefaultView());
    EXPECT_EQ(v->ViewRot(), rot);
    EXPECT_EQ(v->ViewMir(), c.mirrored);
    rig.messages.add(mrFirstCommand);  // Reset to default view
    EXPECT_TRUE(rig.form.designer().ensureDefaultView());
    EXPECT_EQ(v->ViewRot(), 0);
    EXPECT_FALSE(v->ViewMir());
  }
}

// Hovering a reference radio tells in the info panel what the openings are rebuilt from;
// leaving it brings the panel's guidance back.
TEST_F(CreatorWindowTest, ReferenceRadiosExplainThemselvesOnHover) {
  ViewerRig rig;
  rig.form.InsertPanelExecute(3);
  const QString guidance = rig.form.infoText();
  for (const auto& [name, words] : {std::pair{"rbCopperRef", "matching pad of the copper data"},
                                    std::pair{"rbOrigRef", "opening as the paste data was loaded"}}) {
    SCOPED_TRACE(name);
    QWidget* radio = rig.form.control(QString::fromLatin1(name));
    ASSERT_NE(radio, nullptr);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(radio, &enter);
    EXPECT_TRUE(rig.form.infoText().contains(QLatin1String(words)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(radio, &leave);
    EXPECT_EQ(rig.form.infoText(), guidance);
  }
}

// A focused row of the adjustment list highlights its openings; switching panels lets go of
// the row and of its highlight, also when the view was turned meanwhile and the user keeps it
// turned, so that the row's mode cannot end.
TEST_F(CreatorWindowTest, PanelSwitchLetsGoOfTheFocusedAdjustmentRow) {
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "view turned, reset declined" : "upright view");
    ViewerRig rig;
    rig.form.InsertPanelExecute(3);
    // A global reduction of 10 % gives the list its row.
    rig.form.findChild<QSpinBox*>(QStringLiteral("seAdjust"))->setValue(-10);
    static_cast<QCheckBox*>(rig.form.control(QStringLiteral("cbAdjustAll")))->click();
    static_cast<QPushButton*>(rig.form.control(QStringLiteral("btnApply")))->click();
    auto* rows = rig.form.findChild<QTreeWidget*>(QStringLiteral("trAdjustments"));
    ASSERT_NE(rows, nullptr);
    ASSERT_GT(rows->topLevelItemCount(), 0);
    rows->setCurrentItem(rows->topLevelItem(0));
    const TQelLayerItem* selection = StencilLayer(*rig.form.designer().StencilBoard, 4097);
    ASSERT_NE(selection, nullptr);
    ASSERT_GT(selection->FeatureCount(), 0) << "the row's openings are highlighted";
    if (turned) {
      rig.viewer()->RotateView(true, false);
      rig.messages.add(mrFirstCommand + 1);  // "Reset viewer?": Cancel
    }
    rig.form.InsertPanelExecute(1);
    EXPECT_EQ(rows->currentItem(), nullptr);
    EXPECT_EQ(selection->FeatureCount(), 0);
  }
}

// Showing a panel reveals a hidden selection that holds something instead of dropping it; a shown
// selection is emptied.
TEST_F(CreatorWindowTest, PanelSwitchRevealsAHiddenSelectionAndClearsAShownOne) {
  ViewerRig rig;
  CreatorDesigner& d = rig.form.designer();
  TQelStepItem* step = d.StencilBoard->Step();
  TQelLayerItem* selection = StencilLayer(*d.StencilBoard, 4097);
  if (!selection) {
    step->AddLayerItem(std::make_unique<TQelLayerItem>(4097), QString());
    selection = step->LastLayer();
  }
  StencilLayer(*d.StencilBoard, StLayerPasteTop)->CopyLayerTo(*selection, true, 0, 0, 0.0f, false, 0, 0, 0, 0);
  const int held = selection->FeatureCount();
  ASSERT_GT(held, 0);
  for (const int n : {10, 2}) {  // the footprint panel and another one
    SCOPED_TRACE(n);
    selection->FLayerID.SetVisible(false);
    rig.form.InsertPanelExecute(n);
    EXPECT_TRUE(selection->FLayerID.Visible);
    EXPECT_EQ(selection->FeatureCount(), held);
  }
  int redraws = 0;
  const auto redraw = d.onRedraw;
  d.onRedraw = [&](const TQelBox& box) {
    ++redraws;
    redraw(box);
  };
  rig.form.InsertPanelExecute(3);
  EXPECT_EQ(selection->FeatureCount(), 0);
  EXPECT_GT(redraws, 0);
}

// Shift and Alt with a left click outside any mode show the viewer's report of the objects there.
TEST_F(CreatorWindowTest, ShiftAltClickShowsTheObjectReport) {
  ViewerRig rig;
  ASSERT_EQ(rig.form.designer().FGMode, gmNone);
  const TQelLayerItem* paste = StencilLayer(*rig.form.designer().StencilBoard, StLayerPasteTop);
  ASSERT_TRUE(paste && paste->FeatureCount() > 0);
  const QPoint at = rig.viewer()->StepToScreenCoordinates(paste->FSets.GetItem(0)->FFeatures.GetItem(0)->Location());
  bool shown = false;
  viewertest::onNextModal<TdlgPadstack>([&](TdlgPadstack& d) {
    shown = true;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Object report"));
    EXPECT_GT(d.elt->topLevelItemCount(), 0);
    return int(QDialog::Rejected);
  });
  QTest::mouseClick(rig.image(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, at);
  QCoreApplication::processEvents();
  EXPECT_TRUE(shown);
}

// A paste file loaded while a frame with a default reduction is chosen takes that reduction as
// the global adjustment; without a chosen frame nothing is adjusted.
TEST_F(CreatorWindowTest, AFileLoadTakesTheChosenFramesDefaultReduction) {
  for (const bool chosen : {false, true}) {
    SCOPED_TRACE(chosen ? "a frame reducing by 10 % chosen" : "no frame chosen");
    ScriptedMessages messages;
    TfrmStencilCreator form(nullptr, nullptr);
    form.show();
    form.FormShow();
    form.fFList.Add(std::make_unique<TStencilFrame>(7, 0, 150, 10, 1, 400, 300, QStringLiteral("Library 400x300"),
                                                    QString(), true, false, false));
    form.FillFrameTree(false);
    auto* frames = form.findChild<QTreeWidget*>(QStringLiteral("trFrames"));
    ASSERT_NE(frames, nullptr);
    if (chosen) {
      const QList<QTreeWidgetItem*> rows = frames->findItems(QStringLiteral("Library 400x300"), Qt::MatchExactly);
      ASSERT_EQ(rows.size(), 1);
      const QSignalBlocker quiet(frames);  // chosen, not yet placed
      frames->setCurrentItem(rows.first());
    }
    ScriptedInputs inputs({}, {corpusDir() + QStringLiteral("/") + kProtel + QStringLiteral("GTS")});
    static_cast<QPushButton*>(form.control(QStringLiteral("btnLoadGerberTop")))->click();
    ASSERT_TRUE(form.designer().fisPT);
    EXPECT_EQ(form.designer().fGlobalAdjust, chosen ? -10 : 0);
    EXPECT_EQ(form.designer().controls.adjustAllChecked, chosen);
  }
}

TEST_F(CreatorWindowTest, RightButtonGesturesZoomTheDesignersWay) {
  ViewerRig rig;
  ASSERT_TRUE(rig.viewer() && rig.viewer()->Board());
  TQelStepItem* step = rig.form.designer().StencilBoard->Step();
  TQelBox whole = step->CalculateGlobalBoundingBox();
  whole.Expand(5000000);
  const QPoint c(rig.image()->width() / 2, rig.image()->height() / 2);
  // A rectangle an eighth of the image each way from the centre, whatever size the image has.
  const int dx = rig.image()->width() / 8, dy = rig.image()->height() / 8;

  // East and north on the screen zooms in by the rectangle: the viewer's own gesture.
  rig.drag(Qt::RightButton, c - QPoint(dx, -dy), c + QPoint(dx, -dy));
  const TQelBox zoomedIn = rig.viewer()->ZoomBox();
  EXPECT_LT(zoomedIn.GetWidth(), whole.GetWidth() / 2);
  EXPECT_TRUE(rig.form.designer().fManualZoom);

  // West and north (step north is screen up): without a contour, the whole step and 5 mm.
  rig.form.designer().fManualZoom = false;
  rig.drag(Qt::RightButton, c + QPoint(dx, dy), c - QPoint(dx, dy));
  EXPECT_EQ(rig.viewer()->ZoomBox(), whole);
  EXPECT_TRUE(rig.form.designer().fManualZoom);

  // East and south: without a frame, the whole board after the viewer's step zoom.
  rig.drag(Qt::RightButton, c - QPoint(dx, -dy), c + QPoint(dx, -dy));  // zoom in again
  ASSERT_NE(rig.viewer()->ZoomBox(), whole);
  rig.drag(Qt::RightButton, c - QPoint(dx, dy), c + QPoint(dx, dy));
  EXPECT_EQ(rig.form.designer().zoomBox, whole);

  // While potential errors are shown, east and south goes to the first marked opening.
  CreatorDesigner& d = rig.form.designer();
  d.EnsureWorkLayers();
  TQelLayerItem* marks = step->FLayers.GetFirstItemWithLayerID(4097);
  TQelLayerItem* paste = step->FLayers.GetFirstItemWithLayerID(StLayerPasteTop);
  paste->CopyLayerTo(*marks, true, 0, 0, 0.0f, false, 0, 0, 0, 0);
  d.FGMode = gmShowReductionBugs;
  rig.drag(Qt::RightButton, c - QPoint(dx, dy), c + QPoint(dx, dy));
  TQelBox first = marks->FSets.GetItem(0)->FFeatures.GetItem(0)->BoundBox;
  first.Expand(rig.viewer()->ZoomMargin());
  // The viewer fits the box to the image's proportions around its centre.
  const TQelBox shown = rig.viewer()->ZoomBox();
  EXPECT_NEAR(shown.GetCenter().X, first.GetCenter().X, 1000);
  EXPECT_NEAR(shown.GetCenter().Y, first.GetCenter().Y, 1000);
  EXPECT_LT(shown.GetWidth(), whole.GetWidth() / 10);
  EXPECT_TRUE(marks->FLayerID.Visible);
}

TEST_F(CreatorWindowTest, WheelZoomsAtThePointAndCentresTheCursor) {
  ViewerRig rig;
  const TQelBox before = rig.viewer()->ZoomBox();
  const QPoint at(rig.image()->width() / 3, rig.image()->height() / 3);
  const QPoint global = rig.image()->mapToGlobal(at);
  const auto turn = [&] {
    QWheelEvent wheel(QPointF(at), QPointF(global), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(rig.image(), &wheel);
    return wheel.isAccepted();
  };
  // Not over the viewer: the designer leaves the turn alone.
  rig.form.designer().fMouseOverViewer = false;
  turn();
  EXPECT_EQ(rig.viewer()->ZoomBox(), before);
  EXPECT_NE(QCursor::pos(), rig.image()->mapToGlobal(rig.image()->rect().center()));

  rig.form.designer().fMouseOverViewer = true;
  EXPECT_TRUE(turn());
  EXPECT_LT(rig.viewer()->ZoomBox().GetWidth(), before.GetWidth());
  EXPECT_EQ(QCursor::pos(),
            rig.image()->mapToGlobal(QPoint(rig.image()->width() / 2, rig.image()->height() / 2)));
}

TEST_F(CreatorWindowTest, OutlineFileLoadsAlignedWithThePasteDataAndDeletesCleanly) {
  ScriptedMessages messages;
  const QString outlineFile = corpusDir() + QStringLiteral("/") + kProtel + QStringLiteral("GM1");
  ScriptedInputs inputs({}, {outlineFile});
  TfrmStencilCreator form(nullptr, nullptr);
  form.FormShow();
  CreatorDesigner& d = form.designer();
  // Where the two files put paste and contour before any move.
  const auto read = [](const QString& ext, int32_t id) {
    std::unique_ptr<TQelBoard> b;
    QBuffer data;
    data.setData(corpusBytes(kProtel + ext));
    data.open(QIODevice::ReadOnly);
    QString error;
    EXPECT_TRUE(LoadStencilLayer(b, data, id, nullptr, error, QStringLiteral("data")));
    return StencilLayer(*b, id)->CalculateBoundingBox(false);
  };
  const TQelBox contour0 = read(QStringLiteral("GM1"), StLayerContour);

  QBuffer data;
  data.setData(corpusBytes(kProtel + QStringLiteral("GTS")));
  data.open(QIODevice::ReadOnly);
  ASSERT_TRUE(d.LoadPasteFile(true, QStringLiteral("/f/SE_SG_IF_V2.GTS"), data));
  auto* button = static_cast<QPushButton*>(form.control(QStringLiteral("btnLoadBoardOutline")));
  button->click();
  ASSERT_EQ(inputs.fileRequests().size(), 1u);
  EXPECT_EQ(inputs.fileRequests()[0].title, QStringLiteral("Open file for board outline."));
  const TQelLayerItem* contour = StencilLayer(*d.StencilBoard, StLayerContour);
  ASSERT_NE(contour, nullptr);
  const TQelBox contour1 = const_cast<TQelLayerItem*>(contour)->CalculateBoundingBox(false);
  EXPECT_EQ(contour1.W, contour0.W + d.fLoadedMove.X) << "the outline moved with the paste data";
  EXPECT_EQ(contour1.S, contour0.S + d.fLoadedMove.Y);
  EXPECT_NE(d.fLoadedMove, TQelPoint());
  EXPECT_EQ(d.fContFN, outlineFile);
  EXPECT_TRUE(d.fisOutline);
  EXPECT_EQ(button->text(), QStringLiteral("Delete outline"));
  for (const int32_t id : {2054, 2055})
    EXPECT_EQ(StencilLayer(*d.StencilBoard, id)->FeatureCount(), contour->FeatureCount()) << id;
  // The file brings one contour, made of the board outline that stays beside it as layer 260,
  // moved alike: the work copies 2056 and 2057 are the outline's.
  int contours = 0;
  for (qsizetype i = 0; i < d.StencilBoard->Step()->FLayers.Count(); ++i)
    contours += d.StencilBoard->Step()->FLayers.GetItem(i)->LayerID() == StLayerContour;
  EXPECT_EQ(contours, 1);
  TQelLayerItem* outline = StencilLayer(*d.StencilBoard, 260);
  ASSERT_NE(outline, nullptr);
  const TQelBox outline1 = outline->CalculateBoundingBox(false);
  EXPECT_EQ(outline1.W, contour1.W);
  EXPECT_EQ(outline1.S, contour1.S);
  for (const int32_t id : {2056, 2057})
    EXPECT_EQ(StencilLayer(*d.StencilBoard, id)->FeatureCount(), outline->FeatureCount()) << id;
  EXPECT_TRUE(visible(d.StencilBoard, StLayerContour));
  EXPECT_EQ(form.viewer()->Viewer()->Board(), d.StencilBoard);

  // Deleting: the contour copies go back to the paste data, the alignment stays with the paste.
  button->click();
  EXPECT_EQ(StencilLayer(*d.StencilBoard, StLayerContour), nullptr);
  EXPECT_EQ(StencilLayer(*d.StencilBoard, 260), nullptr);
  EXPECT_EQ(StencilLayer(*d.StencilBoard, 2054)->FeatureCount(),
            StencilLayer(*d.StencilBoard, StLayerPasteTop)->FeatureCount());
  EXPECT_EQ(StencilLayer(*d.StencilBoard, 2056)->FeatureCount(), 0);
  EXPECT_EQ(button->text(), QStringLiteral("Load outline"));
  EXPECT_TRUE(d.fContFN.isEmpty());
  EXPECT_FALSE(d.fisOutline);
  EXPECT_TRUE(d.fLoadedMoved);
  d.DeletePasteData(true);
  EXPECT_FALSE(d.fLoadedMoved) << "no data left: the next file starts at the origin";

  // An outline alone starts at the origin.
  inputs.addFile(outlineFile);
  button->click();
  const TQelBox alone = StencilLayer(*d.StencilBoard, StLayerContour)->CalculateBoundingBox(false);
  EXPECT_EQ(alone.W, 0);
  EXPECT_EQ(alone.S, 0);
}

// A second file read through its button goes into the board the window already shows: the paste
// data loaded before stays, and the viewer goes on showing the designer's board.
TEST_F(CreatorWindowTest, AFileLoadedBesideShownDataKeepsThatData) {
  // clang-format off
  const struct { const char* button; const char* ext; int32_t layer; } kFiles[] = {
      {"btnLoadGerberBottom", "GBS", StLayerPasteBottom}, {"btnLoadBoardOutline", "GM1", StLayerContour}};
  // clang-format on
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.button);
    ViewerRig rig;
    CreatorDesigner& d = rig.form.designer();
    ASSERT_EQ(rig.form.viewer()->Board(), d.StencilBoard);
    const qsizetype openings = StencilLayer(*d.StencilBoard, StLayerPasteTop)->FeatureCount();
    ASSERT_GT(openings, 0);
    ScriptedInputs load({},
                        {corpusDir() + QStringLiteral("/") + kProtel + QString::fromLatin1(f.ext)});
    static_cast<QPushButton*>(rig.form.control(QString::fromLatin1(f.button)))->click();
    ASSERT_NE(StencilLayer(*d.StencilBoard, f.layer), nullptr);
    const TQelLayerItem* top = StencilLayer(*d.StencilBoard, StLayerPasteTop);
    ASSERT_NE(top, nullptr) << "the top paste is still there";
    EXPECT_EQ(top->FeatureCount(), openings);
    EXPECT_EQ(rig.form.viewer()->Board(), d.StencilBoard);
  }
}

TEST_F(CreatorWindowTest, AFileThatStartsTheBoardIsNamedInTheSideBar) {
  ScriptedMessages messages;
  const QString outlineFile = corpusDir() + QStringLiteral("/") + kProtel + QStringLiteral("GM1");
  ScriptedInputs inputs({}, {outlineFile});
  TfrmStencilCreator form(nullptr, nullptr);
  form.FormShow();
  ASSERT_EQ(form.designer().StencilBoard, nullptr);
  static_cast<QPushButton*>(form.control(QStringLiteral("btnLoadBoardOutline")))->click();
  ASSERT_NE(form.designer().StencilBoard, nullptr);
  EXPECT_EQ(form.viewer()->SideBar()->MsgText(), QStringLiteral("Files loaded from: ") + outlineFile);
}

TEST_F(CreatorWindowTest, EnteringTheImageTakesTheFocusFromTheFrameList) {
  ViewerRig rig;
  QTreeWidget* frames = rig.form.findChild<QTreeWidget*>(QStringLiteral("trFrames"));
  ASSERT_NE(frames, nullptr);
  for (QWidget* w = frames; w && w != &rig.form; w = w->parentWidget()) {
    w->setEnabled(true);  // the frame list as it is once a product with a frame is loaded
    w->show();
  }
  rig.form.activateWindow();
  frames->setFocus();
  QCoreApplication::processEvents();
  ASSERT_TRUE(frames->hasFocus());
  const QPointF at(rig.image()->width() / 2.0, rig.image()->height() / 2.0);
  QEnterEvent enter(at, at, rig.image()->mapToGlobal(at));
  QCoreApplication::sendEvent(rig.image(), &enter);
  QCoreApplication::processEvents();
  EXPECT_TRUE(rig.form.designer().fMouseOverViewer);
  EXPECT_FALSE(frames->hasFocus()) << "the wheel must reach the viewer";
}
