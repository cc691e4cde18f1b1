#include "viewer/fraQelVwr.h"

#include "ViewerWidgetsKit.h"
#include "board/QelFeItems.h"
#include "board/QelStream.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "product/trnProduct.h"
#include "viewer/dlgQelInspector.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelSidebar.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace viewertest;

namespace {

std::unique_ptr<TQelBoard> smallBoard(std::initializer_list<int32_t> ids = {1280}) {
  Board b;
  for (int32_t id : ids) {
    TQelLayerItem& l = b.layer(id);
    pad(set(l), shape<TQelShBasic>(l, 1 * kMm, ShRound, 0.f), mm(5, 5));
  }
  b.step().CalculateBoundingBox(true);
  return std::move(b.board);
}

QByteArray streamOf(TQelBoard& board) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  board.WriteToStream(out);
  return out.data();
}

void deletePosted() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct FrameRig {
  QTemporaryDir root;
  std::unique_ptr<TfraQelVwr> frame;
  FrameRig() {
    setAppPathsRootForTesting(root.path());
    frame = std::make_unique<TfraQelVwr>();
    frame->resize(800, 500);
  }
  ~FrameRig() {
    frame.reset();
    setAppPathsRootForTesting({});
  }
};

TEST(TfraQelVwr, AnEmptyBoardNeverLeavesTheViewerOnAFreedOne) {
  FrameRig rig;
  TfraQelVwr& f = *rig.frame;
  EXPECT_FALSE(f.Img()->isEnabled());
  f.SetBoard(smallBoard());
  EXPECT_TRUE(f.Img()->isEnabled());
  EXPECT_EQ(f.Viewer()->Board(), f.Board());
  EXPECT_GT(f.LayerList()->count(), 0);

  f.SetBoard(nullptr);  // the old board is freed: the viewer must hold the new empty one
  ASSERT_TRUE(f.Board());
  EXPECT_EQ(f.Viewer()->Board(), f.Board());
  EXPECT_EQ(f.Board()->Step()->FLayers.Count(), 0);
  EXPECT_FALSE(f.Img()->isEnabled());
  // Viewer operations after it reach only live memory (the address sanitizer build checks).
  uint16_t home = VK_HOME;
  f.KeyDown(home, {});
  f.Viewer()->DrawStepItem(true);

  f.SetProdNr("");  // the same through the product number
  EXPECT_EQ(f.Viewer()->Board(), f.Board());
  EXPECT_TRUE(f.ProdNr().isEmpty());
}

// The keys that the viewer help lists work after a click in the picture, although another list
// had the keyboard and the click cleared the viewer's pointer point.
TEST(TfraQelVwr, ViewerKeysWorkAfterAClickInThePicture) {
  FrameRig rig;
  TfraQelVwr& f = *rig.frame;
  f.SetBoard(smallBoard({1280, 1024}));
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  f.LayerList()->setFocus();
  TQelImage* image = f.Viewer()->Image();
  const QPoint centre = image->rect().center();
  PointerRecorder pointer;
  pointer.at = image->mapToGlobal(centre);
  ViewerPointer* old = setViewerPointer(&pointer);
  QTest::mouseClick(image, Qt::LeftButton, {}, centre);
  EXPECT_EQ(QApplication::focusWidget(), image);
  const TQelBox home = f.Viewer()->ZoomBox();
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers m = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, m);
  };
  press(Qt::Key_PageUp);
  const TQelBox zoomed = f.Viewer()->ZoomBox();
  EXPECT_LT(zoomed.GetWidth(), home.GetWidth());
  press(Qt::Key_Left);
  EXPECT_NE(f.Viewer()->ZoomBox(), zoomed);
  press(Qt::Key_PageDown);
  press(Qt::Key_Home);
  EXPECT_EQ(f.Viewer()->ZoomBox(), home);
  const bool mirrored = f.Viewer()->ViewMir();
  press(Qt::Key_M);
  EXPECT_NE(f.Viewer()->ViewMir(), mirrored);
  const int16_t turned = f.Viewer()->ViewRot();
  press(Qt::Key_R);
  EXPECT_NE(f.Viewer()->ViewRot(), turned);
  setViewerPointer(old);
}

// One Gerber file of a kind its name does not tell is a layer no view mode names: it shows, not
// a black picture. Where the mode shows something, the rest stays as the mode chose.
TEST(TfraQelVwr, ABoardTheViewModeHidesWhollyShowsItsLayers) {
  FrameRig rig;
  TfraQelVwr& f = *rig.frame;
  f.SetBoard(smallBoard({0}));
  ASSERT_EQ(f.LayerList()->count(), 1);
  EXPECT_TRUE(f.Board()->Step()->FLayers.GetItem(0)->FLayerID.Visible);
  EXPECT_EQ(f.LayerList()->item(0)->checkState(), Qt::Checked);

  f.SetBoard(smallBoard({1280, 0}));
  EXPECT_TRUE(f.Board()->Step()->FLayers.GetFirstItemWithLayerID(1280)->FLayerID.Visible);
  EXPECT_FALSE(f.Board()->Step()->FLayers.GetFirstItemWithLayerID(0)->FLayerID.Visible);
}

TEST(TfraQelVwr, KeepsTheOldBoardForTheCallerWhenAsked) {
  FrameRig rig;
  TfraQelVwr& f = *rig.frame;
  auto first = smallBoard();
  TQelBoard* firstRaw = first.get();
  EXPECT_EQ(f.SetBoard(std::move(first)), nullptr);
  f.SetDontFreeOldBoardOnAssign(true);
  std::unique_ptr<TQelBoard> back = f.SetBoard(smallBoard({1281}));
  EXPECT_EQ(back.get(), firstRaw);
}

// An assembly's files are laid over the product shown; with no product shown there is nothing to
// lay them over, and nothing is fetched or changed.
TEST(TfraQelVwr, AssemblyFilesNeedAProductShown) {
  FrameRig rig;
  TfraQelVwr& f = *rig.frame;
  f.SetBoard(smallBoard({1280, 1281}));
  f.SetProdNrAssy(QStringLiteral("100003"));
  EXPECT_TRUE(f.ProdNr().isEmpty());
  ASSERT_TRUE(f.Board());
  EXPECT_EQ(f.Board()->Step()->FLayers.Count(), 2);
  EXPECT_EQ(f.Board()->Step()->LoadStage(), LSIdle);
  EXPECT_EQ(f.ZipFiles(), nullptr);
}

TEST(TfraQelVwr, LoadsABoardStreamWithItsFiles) {
  FrameRig rig;
  TfraQelVwr& f = *rig.frame;
  auto board = smallBoard({1280, 1281, 256});
  QBuffer qel;
  qel.setData(streamOf(*board));
  qel.open(QIODevice::ReadOnly);
  QBuffer files;
  files.setData("layout.pdf\r\nBill of materials.xls\r\n");
  files.open(QIODevice::ReadOnly);
  TtrnProduct product;
  product.SetProdNr("100001");
  f.Load(&qel, &files, product);
  ASSERT_TRUE(f.Board());
  EXPECT_EQ(f.Board()->Step()->FLayers.Count(), 3);
  EXPECT_EQ(f.Viewer()->Board(), f.Board());
  EXPECT_EQ(f.ProdNr(), "100001");
  EXPECT_EQ(f.SideBar()->ProductNr(), "100001");
  EXPECT_EQ(f.SideBar()->FilesList()->count(), 2);
  EXPECT_TRUE(f.Img()->isEnabled());

  // A stream that is no board: the frame keeps what it shows.
  TQelBoard* shown = f.Board();
  QBuffer bad;
  bad.setData("not a board");
  bad.open(QIODevice::ReadOnly);
  EXPECT_THROW(f.Load(&bad, nullptr, product), Exception);
  EXPECT_EQ(f.Board(), shown);
  EXPECT_EQ(f.Viewer()->Board(), shown);
  f.Load(nullptr, nullptr, product);  // nothing happens
  EXPECT_EQ(f.Board(), shown);
}

TEST(TfraQelVwr, ForwardedPropertiesAndColours) {
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  TIniFile(ConfigIniPath()).WriteInteger("CustomColors", "1280", 0x123456);
  {
    TfraQelVwr f;
    EXPECT_EQ(f.Viewer()->Visitor()->LayerColors()->GetItem(1280), 0x123456);
    f.SetExtraText(1, "second");
    f.SetExtraHint(0, "hint");
    EXPECT_EQ(f.ExtraText(1), "second");
    EXPECT_EQ(f.ExtraHint(0), "hint");
    EXPECT_TRUE(f.ExtraText(2).isEmpty());
    f.SetExtraText(2, "ignored");
    EXPECT_TRUE(f.ExtraText(-1).isEmpty());
    f.SetFileMode(fmNone);
    EXPECT_EQ(f.SideBar()->FileMode(), fmNone);
    EXPECT_TRUE(f.ProdNrAssy().isEmpty());
    f.SetProdNrAssy("100003");  // nothing shown: nothing happens
    EXPECT_EQ(f.SideBar()->FileMode(), fmNone);
  }
  setAppPathsRootForTesting({});
}

TEST(TfraQelVwr, CtrlAltIOpensAnInspectorThatFreesItselfOnClose) {
  FrameRig rig;
  TfraQelVwr& f = *rig.frame;
  f.SetBoard(smallBoard());
  const auto inspectors = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TdlgQelInspector*>(w) && w->isVisible()) ++n;
    return n;
  };
  const int before = inspectors();
  uint16_t key = 'I';
  f.KeyDown(key, TShiftState{ssCtrl, ssAlt, ssShift});  // not exactly Ctrl+Alt
  EXPECT_EQ(inspectors(), before);
  f.KeyDown(key, TShiftState{ssCtrl, ssAlt});
  EXPECT_EQ(inspectors(), before + 1);
  QPointer<TdlgQelInspector> dlg;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<TdlgQelInspector*>(w)) dlg = d;
  ASSERT_TRUE(dlg);
  dlg->close();
  deletePosted();
  EXPECT_TRUE(dlg.isNull());
}

// A panel of two boards; the first has a region with two cut-outs.
std::unique_ptr<TQelBoard> panelBoard() {
  auto board = std::make_unique<TQelBoard>(false);
  auto p = std::make_unique<TQelStepContainer>(board.get());
  TQelStepContainer* panel = p.get();
  board->SetStep(std::move(p));
  for (int n = 0; n < 2; ++n) {
    auto step = std::make_unique<TQelStepItem>(panel);
    auto l = std::make_unique<TQelLayerItem>(1280);
    l->FLayerID.SetVisible(true);
    TQelLayerItem& layer = *l;
    step->FLayers.Add(std::move(l));
    pad(set(layer), shape<TQelShBasic>(layer, kMm, ShSquare, 0.f), mm(1, 1));
    if (n == 0) {
      auto region = std::make_unique<TQelFePolygonItem>(
          TQelPolygonAdv::CreateOuterRectangle(TQelBox(0, 0, 10 * kMm, 10 * kMm), {}));
      region->Polygon().CutOuts().Add(TQelPolygon::CreateRectangle(TQelBox(2 * kMm, 2 * kMm, 4 * kMm, 4 * kMm)));
      region->Polygon().CutOuts().Add(TQelPolygon::CreateRectangle(TQelBox(6 * kMm, 6 * kMm, 7 * kMm, 7 * kMm)));
      set(layer).AddFeature(std::move(region));
    }
    step->CalculateBoundingBox(true);
    TQelStepItem* s = panel->FEmbeddeds.GetItem(panel->AddStepItem(std::move(step)));
    panel->AddInstance(std::make_unique<TQelInstanceItem>(s, mm(n * 12, 0), 0.f, false));
  }
  panel->CalculateBoundingBox(true);
  board->CalculateGlobalBoundingBox();
  return board;
}

QList<QTreeWidgetItem*> find(QTreeWidget* tree, const QString& text) {
  return tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
}

TEST(TdlgQelInspector, ShowsThePanelsTreeAndHighlightsOneCutOut) {
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  auto board = panelBoard();
  QPointer<TdlgQelInspector> dlg = TdlgQelInspector::Execute(board.get());
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->windowTitle(), "QEL Object Inspector");
  EXPECT_NE(dlg->Viewer()->Board(), board.get());  // a copy
  QTreeWidget* tree = dlg->elt;
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* top = tree->topLevelItem(0);
  EXPECT_EQ(top->text(0), "TQelBoard");
  // The copied panel's step counts the highlight layer added to it, listed last and empty.
  const qsizetype layers = board->Step()->FLayers.Count();
  QTreeWidgetItem* step = top->child(0);
  EXPECT_EQ(step->text(0), QStringLiteral("TQelStepItem (%1)").arg(layers + 1));
  ASSERT_EQ(step->childCount(), layers + 1);
  QTreeWidgetItem* highlight = step->child(int(layers));
  EXPECT_EQ(highlight->text(0), "TQelLayerItem (0)");
  EXPECT_EQ(highlight->text(1), QString::number(layers));
  EXPECT_EQ(highlight->text(3), TQelLayerID(4097).LayerName());
  const QList<QTreeWidgetItem*> embedded = find(tree, "Embedded step (2)");
  ASSERT_EQ(embedded.size(), 2);
  for (QTreeWidgetItem* e : embedded) {
    EXPECT_EQ(e->parent(), top);  // beside the panel's step node
    ASSERT_EQ(e->childCount(), 1);
    EXPECT_TRUE(e->child(0)->text(0).startsWith("TQelStepItem ("));
  }
  const QList<QTreeWidgetItem*> cuts = find(tree, "Cutout");
  ASSERT_EQ(cuts.size(), 2);
  EXPECT_EQ(cuts[1]->parent()->text(0), "TQelFePolygonItem (2)");
  EXPECT_EQ(cuts[1]->text(4), "1.0x1.0");

  dlg->eltDblClick(cuts[1]);
  TQelLayerItem* hl = dlg->HighlightLayer();
  EXPECT_TRUE(hl->FLayerID.Visible);
  EXPECT_TRUE(dlg->chkHighlight->isChecked());
  ASSERT_EQ(hl->FeatureCount(), 1);
  const TQelFeature* f = hl->FSets.GetItem(0)->FFeatures.GetItem(0);
  ASSERT_TRUE(dynamic_cast<const TQelFePolygonItem*>(f));
  EXPECT_EQ(f->BoundBox, TQelBox(6 * kMm, 6 * kMm, 7 * kMm, 7 * kMm));
  // The zoom box: the 1 mm cut-out grown by a fifth of its larger side on every side (1.4 mm),
  // then a tenth of that taken off each side (1.12 mm).
  EXPECT_EQ(dlg->Viewer()->Viewer()->ZoomBox(), TQelBox(5940000, 5940000, 7060000, 7060000));

  // The board: the panel's 13.5 x 10 mm (its instances at x 0 and 12) grown by 2.7 mm on every
  // side, then a tenth of the 18.9 x 15.4 mm taken off each side; nothing highlighted.
  dlg->eltDblClick(top);
  EXPECT_EQ(dlg->Viewer()->Viewer()->ZoomBox(), TQelBox(-810000, -1160000, 14310000, 11160000));
  EXPECT_EQ(hl->FeatureCount(), 0);

  // A pad: the copy and its shape live in the highlight layer only.
  dlg->eltDblClick(find(tree, "TQelFePadItem").first());
  ASSERT_EQ(hl->FeatureCount(), 1);
  ASSERT_EQ(hl->FShapes.Count(), 1);
  EXPECT_EQ(hl->FSets.GetItem(0)->FFeatures.GetItem(0)->Shape(), hl->FShapes.GetItem(0));
  dlg->chkHighlight->click();
  EXPECT_FALSE(hl->FLayerID.Visible);

  // The inspected board is untouched: no highlight layer, its features as they were.
  auto* panel = static_cast<TQelStepContainer*>(board->Step());
  EXPECT_EQ(panel->FLayers.GetFirstItemWithLayerID(4097), nullptr);
  EXPECT_EQ(panel->FEmbeddeds.GetItem(0)->FLayers.GetItem(0)->FeatureCount(), 2);
  dlg->close();
  deletePosted();
  EXPECT_TRUE(dlg.isNull());
  setAppPathsRootForTesting({});
}

TEST(TdlgQelInspector, NothingWithoutABoardOrStep) {
  EXPECT_EQ(TdlgQelInspector::Execute(nullptr), nullptr);
  TQelBoard empty(false);
  EXPECT_EQ(TdlgQelInspector::Execute(&empty), nullptr);
}

}  // namespace
