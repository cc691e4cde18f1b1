// The graphic editor frame's modes driven with the mouse and keys offscreen on the protel-pnp
// board and its pick-and-place file: route selection, alignment in both pick orders, right
// clicks, keys, and previews checked on the image's pixels.

#include "GraphicFixture.h"
#include "TestPaths.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "cadreaders/QelPnPParser.h"
#include "camimport/dlgCoord.h"
#include "camimport/dlgIPC609.h"
#include "camimport/fraMainGraphic.h"
#include "platform/ScriptedMessages.h"
#include "readers/QelInParser.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/ViewerTestKit.h"
#include "writers/QelBarCode.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

const QDir kProtel(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp"));

class GraphicModes : public testing::Test {
protected:
  void SetUp() override {
    frame.resize(1000, 760);
    frame.show();
    QApplication::processEvents();
    g().SetDefaultRout(2400000);
    frame.Clear();
    const std::vector<std::pair<const char*, int32_t>> files{
        {"SE_SG_IF_V2.GTL", 1280}, {"SE_SG_IF_V2.GBL", 1281}, {"SE_SG_IF_V2.GTO", 769},
        {"SE_SG_IF_V2.GM1", 260},  {"SE_SG_IF_V2.TXT", 512}};
    int fid = 1;
    for (const auto& [name, layer] : files) {
      QString report;
      g().LoadImage(fid++, layer, TQelInParser::Parse(kProtel.filePath(QString::fromLatin1(name)), report, layer));
    }
    QFile pnp(kProtel.filePath(QStringLiteral("Pick_Place_for_SE_SG_IF_V2.txt")));
    EXPECT_TRUE(pnp.open(QIODevice::ReadOnly));
    std::unique_ptr<TQelLayerItem> top, bottom;
    TPnPParser::Parse(pnp, TPnPParser::Recognize(pnp), top, bottom);
    if (top) g().LoadImage(fid++, 4240, std::move(top));
    g().AutoContour();
    QApplication::processEvents();
  }

  TMainGraphic& g() { return frame.Graphic(); }
  QWidget* img() { return frame.imgQel(); }
  QImage picture() { return frame.Viewer()->Picture().copy(); }
  QPoint screen(TQelPoint p) { return frame.Viewer()->StepToScreenCoordinates(p); }

  // A left drag with the real mouse events of the image.
  void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mousePress(img(), Qt::LeftButton, mods, from);
    QTest::mouseMove(img(), (from + to) / 2);
    QTest::mouseMove(img(), to);
    QTest::mouseRelease(img(), Qt::LeftButton, mods, to);
  }
  void dragBox(const TQelBox& b, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    drag(screen(b.NW()), screen(b.SE()), mods);
  }

  TfraMainGraphic frame;
};

TEST_F(GraphicModes, RouteSelectionByDragThenSubtract) {
  g().SetActiveLayer(1280);
  frame.SetGraphicMode(gmRouteSelect);
  ASSERT_TRUE(frame.barSelect->isVisible());
  frame.btnSelect->trigger();
  int before = 0, after = 0, lastSize = 0;
  g().OnBeforeSelection = [&](void*) { ++before; };
  g().OnAfterSelection = [&](void*, TChainTypes, int size) { ++after, lastSize = size; };
  QTest::mouseClick(img(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
  EXPECT_EQ(before, 1);  // a click without a drag only announces the selection
  EXPECT_EQ(after, 0);
  EXPECT_EQ(g().LayHighlight()->FeatureCount(), 0);

  const TQelBox copper = g().Files().LayerByID(1280)->CalculateBoundingBox(false);
  const TQelBox middle = TQelBox::CreateCentered(copper.GetWidth() / 3, copper.GetHeight() / 3, copper.GetCenter());
  dragBox(middle);
  const qsizetype selected = g().LayHighlight()->FeatureCount();
  EXPECT_GT(selected, 0);
  EXPECT_EQ(after, 1);
  EXPECT_GT(lastSize, 0);
  EXPECT_EQ(frame.HelpContext(), 2910);
  EXPECT_EQ(frame.MouseMovePt(), QPoint());

  frame.chkEndpoints->setChecked(true);  // the endpoints of every line and arc are marked
  EXPECT_GT(g().LayHighlight()->FeatureCount(), selected);
  frame.chkEndpoints->setChecked(false);
  EXPECT_EQ(g().LayHighlight()->FeatureCount(), selected);

  frame.KeyDownEx(109, {});  // "-": Subtract
  EXPECT_EQ(g().SelectMode(), smSelectSub);
  EXPECT_TRUE(frame.btnSubtract->isChecked());
  dragBox(middle);
  EXPECT_LT(g().LayHighlight()->FeatureCount(), selected);

  // Routes made from the selection take it and its end points away: the box goes off with them.
  frame.btnSelect->trigger();
  dragBox(middle);
  frame.chkEndpoints->setChecked(true);
  EXPECT_FALSE(g().AddRoutes(2, 100000, false, 0).isEmpty());
  EXPECT_EQ(g().LayHighlight()->FeatureCount(), 0);
  EXPECT_FALSE(frame.chkEndpoints->isChecked());
  EXPECT_EQ(g().GraphicMode(), gmRouteSelect);
}

// A drag with Ctrl alone picks the routable pads; with another key beside Ctrl, or none, it picks
// lines. Ctrl and Alt together open the contour editor on the highlight, and again after each
// edit it takes, until it is closed without one.
TEST_F(GraphicModes, RouteSelectionModifiers) {
  g().SetActiveLayer(1280);
  frame.SetGraphicMode(gmRouteSelect);
  frame.btnSelect->trigger();
  const TQelBox copper = g().Files().LayerByID(1280)->CalculateBoundingBox(false);
  const TQelBox middle =
      TQelBox::CreateCentered(copper.GetWidth() / 3, copper.GetHeight() / 3, copper.GetCenter());
  int editorOpened = 0;
  frame.EditContourDialog = [&](const QString&) {
    ++editorOpened;
    return QString();
  };
  const struct {
    Qt::KeyboardModifiers mods;
    bool pads;
    int editor;
  } cases[] = {{Qt::ControlModifier, true, 0},
               {Qt::ControlModifier | Qt::ShiftModifier, false, 0},
               {Qt::ControlModifier | Qt::AltModifier, false, 1},
               {Qt::NoModifier, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mods));
    editorOpened = 0;
    dragBox(middle, c.mods);
    int pads = 0, lines = 0;
    for (const TQelFeature* f : featuresOf(*g().LayHighlight())) {
      if (dynamic_cast<const TQelFePadItem*>(f)) ++pads;
      if (dynamic_cast<const TQelFeSegment*>(f)) ++lines;
    }
    EXPECT_GT(c.pads ? pads : lines, 0);
    EXPECT_EQ(c.pads ? lines : pads, 0);
    EXPECT_EQ(editorOpened, c.editor);
  }

  // The editor deletes the first segment it lists, then is closed: it was shown twice, the host
  // heard of the selection after each (besides the clearing before it), and the second listing is
  // the first without that segment.
  const auto ids = [](const QString& text) {
    QStringList r;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      r << line.section(QLatin1Char('='), 0, 0).remove(QLatin1Char('-'));
    return r;
  };
  int after = 0;
  g().OnAfterSelection = [&](void*, TChainTypes types, int) {
    after += types != TChainTypes().set(ctEmpty);
  };
  QStringList shown;
  frame.EditContourDialog = [&](const QString& text) {
    shown << text;
    return shown.size() == 1 ? ids(text).value(0) : QString();
  };
  dragBox(middle, Qt::ControlModifier | Qt::AltModifier);
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(after, 2);
  QStringList expected = ids(shown[0]);
  ASSERT_GT(expected.size(), 1);
  expected.removeFirst();
  EXPECT_EQ(ids(shown[1]), expected);
}

// "Draw" adds a line from the press to the release point; "Quick" replaces the highlight by the
// dragged box's edges, west, north, east, south. Both draw with one 0.05 mm brush named "DRAW".
TEST_F(GraphicModes, DrawAndQuickConstructionLines) {
  using Segments = std::vector<std::pair<TQelPoint, TQelPoint>>;
  const auto drawn = [&] {
    Segments r;
    for (const TQelFeature* f : featuresOf(*g().LayHighlight())) {
      EXPECT_EQ(f->Shape()->Name(), QStringLiteral("DRAW"));
      EXPECT_EQ(static_cast<const TQelShBasic*>(f->Shape())->Width(), 50000);
      r.emplace_back(f->Location(), static_cast<const TQelFeSegment*>(f)->EndLocation());
    }
    return r;
  };
  const auto at = [&](QPoint p) { return frame.Viewer()->ScreenToStepCoordinates(p); };
  g().SetActiveLayer(260);
  frame.SetGraphicMode(gmRouteSelect);
  const TQelBox board = g().BoardSize();
  ASSERT_FALSE(board.ZeroExtent());

  frame.btnDraw->setChecked(true);
  const QPoint a = screen(board.SW()), b = screen(board.GetCenter()), c = screen(board.NE());
  drag(a, b);
  drag(b, c);
  EXPECT_EQ(drawn(), (Segments{{at(a), at(b)}, {at(b), at(c)}}));
  int brushes = 0;
  for (qsizetype i = 0; i < g().LayHighlight()->ShapeCount(); ++i)
    brushes += g().LayHighlight()->Shapes().GetItem(i)->Name() == QLatin1String("DRAW");
  EXPECT_EQ(brushes, 1);
  EXPECT_EQ(frame.HelpContext(), 2910);

  frame.btnQuick->setChecked(true);
  EXPECT_FALSE(frame.btnDraw->isChecked());
  const QPoint nw = screen(TQelPoint(board.W - 3 * kMm, board.N + 2 * kMm));
  const QPoint se = screen(TQelPoint(board.E + 3 * kMm, board.S - 2 * kMm));
  drag(nw, se);
  const TQelPoint NW = at(nw), SE = at(se), SW(NW.X, SE.Y), NE(SE.X, NW.Y);
  EXPECT_EQ(drawn(), (Segments{{SW, NW}, {NW, NE}, {NE, SE}, {SE, SW}}));
  EXPECT_EQ(frame.HelpContext(), 2910);
}

// A layer shifted away, picked object to target and target to object: both orders move it back.
struct AlignCase {
  const char* name;
  TGraphicMode mode;
  int32_t layer;
};

class GraphicAlign : public GraphicModes, public testing::WithParamInterface<std::tuple<AlignCase, bool>> {};

// An object of the moving layer lying alone, with the target's features within half a box of it.
struct Pick {
  TQelPoint object;  // where the object lies before the shift
  TQelBox target;    // the box that takes the target (pads or pad group) alone
};

Pick isolatedPick(TMainGraphic& g, int32_t movingLayer) {
  const std::vector<const TQelFeature*> objects = featuresOf(*g.Files().LayerByID(movingLayer));
  const std::vector<const TQelFeature*> pads = featuresOf(*g.Files().LayerByID(1280));
  const int32_t inner = movingLayer == 4240 ? 3500000 : 1200000, outer = 2 * inner;
  for (const TQelFeature* o : objects) {
    const TQelPoint c = o->Location();
    const TQelBox in = TQelBox::CreateCentered(inner, c), out = TQelBox::CreateCentered(outer, c);
    int near = 0, ring = 0, others = 0;
    for (const TQelFeature* p : pads) {
      if (!dynamic_cast<const TQelFePadItem*>(p)) continue;
      if (in.PointInside(p->Location())) ++near;
      else if (out.PointInside(p->Location())) ++ring;
    }
    for (const TQelFeature* x : objects)
      if (x != o && TQelBox::CreateCentered(outer + 1500000, c).PointInside(x->Location())) ++others;
    const bool enough = movingLayer == 4240 ? near >= 2 : near == 1;
    if (enough && ring == 0 && others == 0) return {c, in};
  }
  ADD_FAILURE() << "no isolated object";
  return {};
}

TEST_P(GraphicAlign, BothPickOrdersMoveTheLayerBack) {
  const auto& [c, objectFirst] = GetParam();
  TQelLayerItem* moving = g().Files().LayerByID(c.layer);
  ASSERT_NE(moving, nullptr);
  const Pick pick = isolatedPick(g(), c.layer);
  const TQelPoint shift = mm(6, 4);
  moving->Offset(shift);
  moving->CalculateBoundingBox(true);
  g().Board()->CalculateGlobalBoundingBox();
  frame.SetGraphicMode(c.mode);
  ASSERT_EQ(frame.GraphicMode(), c.mode);  // drill data touching the copper stays where it is
  const TQelBox objectBox = TQelBox::CreateCentered(1500000, TQelPoint(pick.object.X + shift.X, pick.object.Y + shift.Y));
  ScriptedMessages messages;
  dragBox(objectFirst ? objectBox : pick.target);
  EXPECT_TRUE(g().AlignAnchored());
  EXPECT_NE(frame.MouseRubberPt(), QPoint());
  dragBox(objectFirst ? pick.target : objectBox);
  EXPECT_EQ(frame.GraphicMode(), gmNone);
  const TQelFeature* moved = nullptr;
  for (const TQelFeature* f : featuresOf(*moving))
    if (!moved || std::abs(int64_t(f->Location().X) - pick.object.X) + std::abs(int64_t(f->Location().Y) - pick.object.Y) <
                      std::abs(int64_t(moved->Location().X) - pick.object.X) + std::abs(int64_t(moved->Location().Y) - pick.object.Y))
      moved = f;
  ASSERT_NE(moved, nullptr);
  // Holes land on their pads; a component on the centre of its pads, near its own placement.
  const int32_t tolerance = c.layer == 4240 ? 300000 : 0;
  EXPECT_LE(std::abs(moved->Location().X - pick.object.X), tolerance);
  EXPECT_LE(std::abs(moved->Location().Y - pick.object.Y), tolerance);
  if (c.mode == gmDrillAlign) {
    EXPECT_EQ(g().DrillOffset(), TQelPoint(-shift.X, -shift.Y));
  }
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

// Holding the right button drops the rubber line: the next pick starts afresh, also in the model.
TEST_F(GraphicModes, RightButtonDropsTheFirstPick) {
  const Pick pick = isolatedPick(g(), 512);
  frame.SetGraphicMode(gmDrillAlign);
  ScriptedMessages messages;
  dragBox(TQelBox::CreateCentered(1500000, pick.object));
  ASSERT_TRUE(g().AlignAnchored());
  frame.imgQelMouseMove(TShiftState{ssRight}, QPoint(200, 200));
  EXPECT_EQ(frame.MouseRubberPt(), QPoint());
  EXPECT_FALSE(g().AlignAnchored());
  dragBox(pick.target);  // a first pick again (the hole over its pad), not a second one
  EXPECT_TRUE(g().AlignAnchored());
  EXPECT_EQ(frame.GraphicMode(), gmDrillAlign);
  EXPECT_EQ(g().DrillFromPt(), pick.object);
}

// Pad-stack mode: a box round one hole gives its report, round several the error, round none
// nothing.
TEST_F(GraphicModes, PadstackReportOfTheBoxesHole) {
  QStringList shown;
  frame.ShowPadstackDialog = [&](const QString& report) { shown << report; };
  frame.SetGraphicMode(gmPadstack);
  ScriptedMessages messages;
  const Pick pick = isolatedPick(g(), 512);
  dragBox(TQelBox::CreateCentered(1500000, pick.object));
  const TQelFeature* hole = nullptr;
  for (const TQelFeature* f : featuresOf(*g().Files().LayerByID(512)))
    if (f->Location() == pick.object) hole = f;
  ASSERT_NE(hole, nullptr);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("512=%1\r\n").arg(hole->Shape()->BoundBox.GetWidth())))
      << shown[0].toStdString();
  EXPECT_TRUE(messages.texts().isEmpty());

  dragBox(g().BoardSize());
  EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Please select only one drill hole")});
  QTest::mouseClick(img(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));  // beside the board
  EXPECT_EQ(shown.size(), 1);
  EXPECT_EQ(messages.texts().size(), 1);
  EXPECT_EQ(frame.GraphicMode(), gmPadstack);
}

INSTANTIATE_TEST_SUITE_P(, GraphicAlign,
                         testing::Combine(testing::Values(AlignCase{"Drill", gmDrillAlign, 512},
                                                          AlignCase{"PickAndPlace", gmPnPAlign, 4240}),
                                          testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "ObjectFirst" : "TargetFirst");
                         });

TEST_F(GraphicModes, RightClickEndsOnlyThePlacingModes) {
  for (int m = gmDrillAlign; m <= gm356Align; ++m) {
    SCOPED_TRACE(m);
    ScriptedMessages messages;
    frame.SetGraphicMode(TGraphicMode(m));
    ASSERT_EQ(int(frame.GraphicMode()), m);
    QTest::mouseClick(img(), Qt::RightButton, Qt::NoModifier, QPoint(400, 300));
    EXPECT_EQ(frame.GraphicMode() == gmNone, m >= gmPadstack && m <= gmPlaceText);
    frame.KeyDownEx(VK_ESCAPE, {});
    EXPECT_EQ(frame.GraphicMode(), gmNone);
  }
}

TEST_F(GraphicModes, RightDragUpLeftShowsTheContourWithMargin) {
  TQelBox expected = g().LayContour()->CalculateBoundingBox(true);
  expected.Expand(5000000);
  QTest::mousePress(img(), Qt::RightButton, Qt::NoModifier, QPoint(600, 500));
  QTest::mouseMove(img(), QPoint(400, 300));
  QTest::mouseRelease(img(), Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
  EXPECT_EQ(g().ZoomMargin(), 5000000);
  const TQelBox shown = frame.Viewer()->ZoomBox();
  EXPECT_LE(shown.W, expected.W);
  EXPECT_LE(shown.S, expected.S);
  EXPECT_GE(shown.E, expected.E);
  EXPECT_GE(shown.N, expected.N);
}

TEST_F(GraphicModes, KeysRotateToggleEndAndDelete) {
  ScriptedMessages messages;
  frame.SetGraphicMode(gmPlaceBV);
  frame.imgQelMouseMove({}, QPoint(300, 300));
  EXPECT_NE(frame.MouseMovePt(), QPoint());
  for (int expected : {1, 2, 3, 0}) {
    frame.KeyDownEx('R', TShiftState{ssCtrl});
    EXPECT_EQ(frame.cmbRotate->currentIndex(), expected);
    EXPECT_EQ(frame.MouseMovePt(), QPoint());  // the redraw took the old preview away
  }
  // An identifier mark placed, then taken away again with Delete.
  const TQelBox board = g().LayContour()->CalculateBoundingBox(false);
  frame.SetGraphicMode(gmPlaceBV);
  QTest::mouseClick(img(), Qt::LeftButton, Qt::NoModifier, screen(board.GetCenter()));
  EXPECT_EQ(frame.GraphicMode(), gmNone);  // one mark per visit
  EXPECT_EQ(g().LaySymbol()->FeatureCount(), 2);
  frame.KeyDownEx(VK_DELETE, {});
  EXPECT_EQ(g().LaySymbol()->FeatureCount(), 0);

  frame.SetGraphicMode(gmPlaceBarCode);
  frame.KeyDownEx('R', TShiftState{ssCtrl});
  EXPECT_TRUE(frame.rbVert->isChecked());
  frame.KeyDownEx('R', TShiftState{ssCtrl});
  EXPECT_TRUE(frame.rbHorz->isChecked());
  frame.KeyDownEx(VK_ESCAPE, {});
  EXPECT_EQ(frame.GraphicMode(), gmNone);
  EXPECT_TRUE(messages.texts().isEmpty());
}

// The view keys of the idle mode, the unit toggle and the position text; a placing mode starts
// in an unturned, unmirrored view.
TEST_F(GraphicModes, ViewAndUnitKeysAndTheirUndo) {
  int mirrored = 0, unitChanged = 0;
  g().OnMirror = [&](void*) { ++mirrored; };
  g().OnChangeUnit = [&](void*) { ++unitChanged; };
  frame.imgQelMouseMove({}, QPoint(320, 280));
  EXPECT_TRUE(frame.pnlPos->text().startsWith(QStringLiteral("X: "))) << frame.pnlPos->text().toStdString();
  frame.KeyDownEx('U', TShiftState{ssCtrl});
  EXPECT_EQ(frame.pnlUnit->text(), QStringLiteral("inch"));
  EXPECT_TRUE(frame.pnlBound->text().endsWith(QStringLiteral(" inch")));
  EXPECT_EQ(unitChanged, 1);
  frame.KeyDownEx('M', {});
  frame.KeyDownEx('R', TShiftState{ssShift});
  EXPECT_TRUE(frame.Viewer()->ViewMir());
  EXPECT_NE(frame.Viewer()->ViewRot(), 0);
  EXPECT_EQ(mirrored, 1);
  const QString turned = frame.pnlView->text();
  EXPECT_NE(turned, QStringLiteral("Normal view"));
  ScriptedMessages messages;
  frame.SetGraphicMode(gmPlaceCE);
  EXPECT_FALSE(frame.Viewer()->ViewMir());
  EXPECT_EQ(frame.Viewer()->ViewRot(), 0);
  EXPECT_EQ(mirrored, 2);
  EXPECT_NE(frame.pnlView->text(), turned);
  frame.KeyDownEx('M', {});  // the view keys belong to the idle mode
  EXPECT_FALSE(frame.Viewer()->ViewMir());
}

// The view menu's highlight and outline entries reach the viewer as its keys, also while the mouse
// is away from the picture, and the board size is shown again after each.
TEST_F(GraphicModes, ViewMenuEntriesAreTheViewersKeys) {
  struct Away final : ViewerPointer {
    QPoint pos() const override { return {-5000, -5000}; }
    void setPos(QPoint) override {}
  } away;
  ViewerPointer* const old = setViewerPointer(&away);
  const auto restore = qScopeGuard([old] { setViewerPointer(old); });
  const auto entry = [&](const char* text) {
    for (QAction* a : frame.popView->actions())
      if (a->text() == QLatin1String(text)) return a;
    ADD_FAILURE() << "no entry " << text;
    return new QAction(&frame);
  };
  const TQelDrawVisitor* v = frame.Viewer()->Visitor();
  frame.pnlBound->clear();
  entry("Highlight min line")->trigger();
  EXPECT_TRUE(v->HighlightMinShapeWidth());
  EXPECT_TRUE(frame.pnlBound->text().startsWith(QStringLiteral("Board: ")));
  entry("Highlight min ring")->trigger();
  EXPECT_TRUE(v->HighlightMinRing());
  EXPECT_FALSE(v->HighlightMinShapeWidth());
  entry("Highlight min Cu to edge")->trigger();
  EXPECT_TRUE(v->HighlightMinNPClearance());
  EXPECT_FALSE(v->HighlightMinRing());
  EXPECT_EQ(v->DisplayMode(), DMFilled);
  entry("Toggle outline mode")->trigger();
  EXPECT_EQ(v->DisplayMode(), DMOutlined);
  entry("Toggle outline mode")->trigger();
  EXPECT_EQ(v->DisplayMode(), DMFilled);
}

// The highlight of chosen routes goes with the next press on the image, which draws the board
// again; a selection, which is no route highlight, stays on a press.
TEST_F(GraphicModes, APressTakesTheRouteHighlightAway) {
  int redraws = 0;
  g().View.redraw = [&, redraw = g().View.redraw] { ++redraws, redraw(); };
  g().SetActiveLayer(1280);
  frame.SetGraphicMode(gmRouteSelect);
  frame.btnSelect->trigger();
  const TQelBox copper = g().Files().LayerByID(1280)->CalculateBoundingBox(false);
  dragBox(
      TQelBox::CreateCentered(copper.GetWidth() / 3, copper.GetHeight() / 3, copper.GetCenter()));
  const qsizetype selected = g().LayHighlight()->FeatureCount();
  ASSERT_GT(selected, 0);
  const QPoint away(5, 5);
  redraws = 0;
  QTest::mousePress(img(), Qt::LeftButton, Qt::NoModifier, away);
  EXPECT_EQ(g().LayHighlight()->FeatureCount(), selected);
  EXPECT_EQ(redraws, 0);
  QTest::mouseRelease(img(), Qt::LeftButton, Qt::NoModifier, away);

  ASSERT_FALSE(g().AddRoutes(2, 100000, false, 0).isEmpty());
  const std::vector<TQelFeSlotItem*> routes = routesOf(g());
  ASSERT_FALSE(routes.empty());
  g().HighlightRoutes(QString::number(routes.back()->Tag()));
  ASSERT_GT(g().LayHighlight()->FeatureCount(), 0);
  ASSERT_TRUE(g().RouteHighlight());
  redraws = 0;
  QTest::mousePress(img(), Qt::LeftButton, Qt::NoModifier, away);
  EXPECT_EQ(g().LayHighlight()->FeatureCount(), 0);
  EXPECT_FALSE(g().RouteHighlight());
  EXPECT_EQ(redraws, 1);
  QTest::mouseRelease(img(), Qt::LeftButton, Qt::NoModifier, away);
}

// Two moves leave the figure of the second alone; leaving the image gives back its pixels.
TEST_F(GraphicModes, PreviewsKeepOneFigureAndLeaveNoTrace) {
  const struct {
    TGraphicMode mode;
    bool drag;
    std::function<void(TfraMainGraphic&)> setUp;
  } modes[] = {
      {gmPlaceBV, false, {}},
      {gmPlaceBarCode, false, [](TfraMainGraphic& f) { f.edtBarCode->setText(QStringLiteral("TQ-2025-0042")); }},
      {gmPlaceDataMatrix, false, [](TfraMainGraphic& f) { f.edtBarCode->setText(QStringLiteral("Lot 42/7")); }},
      {gmPlaceText, false, [](TfraMainGraphic& f) { f.edtBarCode->setText(QStringLiteral("REV B")); }},
      {gmPlaceAnnot, false,
       [](TfraMainGraphic& f) {
         f.rbMarkSize->setChecked(true);
         f.Graphic().SetMarkSize(mm(12, 5));
       }},
      {gmPlaceUL, true, {}},
      {gmPlaceCE, true, {}},
      {gmRemark, true, {}},
      {gmPadstack, true, {}},
      {gmRouteSelect, true, {}},
  };
  const QPoint a(300, 250), b(420, 330), c(470, 390);
  for (const auto& m : modes) {
    SCOPED_TRACE(int(m.mode));
    ScriptedMessages messages;
    frame.SetGraphicMode(m.mode);
    if (m.setUp) m.setUp(frame);
    QApplication::processEvents();
    const QImage base = picture();
    const auto moveTo = [&](const std::vector<QPoint>& points) {
      if (m.drag) frame.imgQelMouseDown(mbLeft, TShiftState{ssLeft}, a);
      for (QPoint p : points) frame.imgQelMouseMove(m.drag ? TShiftState{ssLeft} : TShiftState{}, p);
    };
    moveTo({b, c});
    const QImage twoMoves = picture();
    EXPECT_NE(twoMoves, base);
    EXPECT_EQ(frame.MouseMovePt(), c);
    frame.imgQelMouseLeave();
    EXPECT_EQ(picture(), base);
    EXPECT_EQ(frame.MouseMovePt(), QPoint());
    moveTo({c});
    EXPECT_EQ(picture(), twoMoves);
    frame.imgQelMouseLeave();
    EXPECT_EQ(picture(), base);
    frame.SetGraphicMode(gmNone);
  }
}

TEST_F(GraphicModes, MarkSizeUnderOneMillimetreDrawsNothing) {
  frame.SetGraphicMode(gmPlaceAnnot);
  frame.rbMarkSize->setChecked(true);
  g().SetMarkSize(TQelPoint(999999, 5000000));
  const QImage base = picture();
  frame.imgQelMouseMove({}, QPoint(360, 310));
  EXPECT_EQ(picture(), base);
  EXPECT_EQ(frame.MouseMovePt(), QPoint());
  QTest::mouseClick(img(), Qt::LeftButton, Qt::NoModifier, QPoint(360, 310));
  for (const TQelFeature* f : featuresOf(*g().Files().LayerByID(769))) EXPECT_NE(f->Name(), QStringLiteral("AnnotFld"));
}

TEST_F(GraphicModes, TextPreviewFollowsTheFieldAndVanishesWhenEmpty) {
  frame.SetGraphicMode(gmPlaceText);
  frame.edtBarCode->setText(QStringLiteral("AB"));
  const QImage base = picture();
  frame.imgQelMouseMove({}, QPoint(350, 300));  // QTest skips a move to where its mouse already is
  const QImage ab = picture();
  EXPECT_NE(ab, base);
  frame.edtBarCode->setText(QStringLiteral("ABCDEF"));  // the outline grows at once
  const QImage longer = picture();
  EXPECT_NE(longer, ab);
  frame.edtBarCode->clear();  // no outline for no text, and no point recorded
  EXPECT_EQ(picture(), base);
  EXPECT_EQ(frame.MouseMovePt(), QPoint());
  frame.edtBarCode->setText(QStringLiteral("AB"));  // typing again shows it at the mouse
  EXPECT_EQ(picture(), ab);
  frame.imgQelMouseLeave();
  EXPECT_EQ(picture(), base);
}

// The outlines follow the marks' sizes: the ID mark 13.6357 x 1.7483 mm from its lower left
// corner (turned by a quarter), the bar code with its inner rectangle 7 mm in from each end, the
// DataMatrix code with a 0.4 mm margin, an annotation field of the chosen size centred on the
// mouse, the remark circle over the dragged box's longer side, and the text's cell of 1.5 times
// its height, turned and mirrored.
TEST_F(GraphicModes, PreviewOutlinesHaveTheMarksSizes) {
  const QPoint at(420, 360);
  int z = 0;  // nanometres a pixel, as the view stands when the outline is drawn
  // The outline drawn by one move to `at`, as the box of the changed pixels.
  const auto outline = [&](TGraphicMode mode, const std::function<void()>& setUp) {
    frame.SetGraphicMode(mode);
    if (setUp) setUp();
    QApplication::processEvents();
    const QImage base = picture();
    z = frame.Viewer()->Visitor()->ZoomFactor();
    frame.imgQelMouseMove({}, at);
    const QImage drawn = picture();
    frame.imgQelMouseLeave();
    frame.SetGraphicMode(gmNone);
    return std::pair{viewertest::changedPixels(base, drawn), std::pair{base, drawn}};
  };
  const auto expectBox = [](const QRect& got, int left, int top, int right, int bottom) {
    EXPECT_NEAR(got.left(), left, 1);
    EXPECT_NEAR(got.top(), top, 1);
    EXPECT_NEAR(got.right(), right, 1);
    EXPECT_NEAR(got.bottom(), bottom, 1);
  };
  ScriptedMessages messages;
  {
    SCOPED_TRACE("ID mark");
    const QRect lying = outline(gmPlaceBV, {}).first;
    expectBox(lying, at.x(), at.y() - 1748300 / z, at.x() + 13635700 / z, at.y());
    const QRect standing = outline(gmPlaceBV, [&] { frame.cmbRotate->setCurrentIndex(1); }).first;
    expectBox(standing, at.x(), at.y() - 13635700 / z, at.x() + 1748300 / z, at.y());
    frame.cmbRotate->setCurrentIndex(0);
  }
  {
    SCOPED_TRACE("bar code");
    const QString text = QStringLiteral("TQ-2025-0042");
    const auto [box, pictures] = outline(gmPlaceBarCode, [&] {
      frame.rbHorz->setChecked(true);
      frame.edtBarCode->setText(text);
    });
    const TQelPoint ext = TQelBarCode::BarCode128Extent(text, 200000);
    const int W = ext.X / z, H = ext.Y / z, Q = 7000000 / z;
    expectBox(box, at.x(), at.y() - H, at.x() + W, at.y());
    const int middle = at.y() - H / 2;
    for (const int x : {at.x() + Q, at.x() + W - Q})
      EXPECT_NE(pictures.first.pixel(x, middle), pictures.second.pixel(x, middle))
          << "the inner end at " << x;
    EXPECT_EQ(pictures.first.pixel(at.x() + Q + 3, middle),
              pictures.second.pixel(at.x() + Q + 3, middle));
  }
  {
    SCOPED_TRACE("DataMatrix");
    const QString text = QStringLiteral("Lot 42/7");
    const auto [box, pictures] =
        outline(gmPlaceDataMatrix, [&] { frame.edtBarCode->setText(text); });
    const TQelPoint ext = TQelBarCode::DatamatrixExtent(text, 300000);
    const int ow = (ext.X + 800000) / z / 2, oh = (ext.Y + 800000) / z / 2, iw = ext.X / z / 2;
    expectBox(box, at.x() - ow, at.y() - oh, at.x() + ow, at.y() + oh);
    EXPECT_NE(pictures.first.pixel(at.x() - iw, at.y()), pictures.second.pixel(at.x() - iw, at.y()))
        << "the symbol's own edge";
  }
  {
    SCOPED_TRACE("annotation field of the chosen size");
    const QRect box = outline(gmPlaceAnnot, [&] {
                        frame.rbMarkSize->setChecked(true);
                        g().SetMarkSize(mm(12, 5));
                      }).first;
    const int hx = 12000000 / (2 * z), hy = 5000000 / (2 * z);
    expectBox(box, at.x() - hx, at.y() - hy, at.x() + hx, at.y() + hy);
    frame.rbDrawn->setChecked(true);
  }
  {
    SCOPED_TRACE("remark circle");
    frame.SetGraphicMode(gmRemark);
    QApplication::processEvents();
    const QImage base = picture();
    const QPoint press(300, 330);  // 120 x 30 pixels to `at`: the circle spans the longer side
    frame.imgQelMouseDown(mbLeft, TShiftState{ssLeft}, press);
    frame.imgQelMouseMove(TShiftState{ssLeft}, at);
    const QRect box = viewertest::changedPixels(base, picture());
    frame.imgQelMouseLeave();
    frame.SetGraphicMode(gmNone);
    expectBox(box, 300, 345 - 60, 420, 345 + 60);
  }
  {
    SCOPED_TRACE("text");
    const auto text = [&](int rotation, bool bottom) {
      return outline(gmPlaceText,
                     [&] {
                       frame.edtBarCode->setText(QStringLiteral("REV B"));
                       frame.edtText->setValue(2);
                       frame.cmbRotate->setCurrentIndex(rotation);
                       (bottom ? frame.rbSideBot : frame.rbSideTop)->setChecked(true);
                     })
          .first;
    };
    const int C = 3000000, T = 5 * (C * 3 / 5);  // 2 mm x 1.5; five characters of 3/5 the cell
    const QRect upright = text(0, false);
    expectBox(upright, at.x(), at.y() - C / z, at.x() + T / z, at.y());
    const QRect turnedMirrored = text(1, true);
    expectBox(turnedMirrored, at.x(), at.y() - T / z, at.x() + C / z, at.y());
    const QRect upsideDown = text(2, false);
    expectBox(upsideDown, at.x() - T / z, at.y(), at.x(), at.y() + C / z);
    frame.cmbRotate->setCurrentIndex(0);
    frame.rbSideTop->setChecked(true);
  }
}

// "Clear symbols" removes what the mode places, and nothing in the route, alignment and pad-stack
// modes.
TEST_F(GraphicModes, ClearSymbolsOnlyInThePlacingModes) {
  ScriptedMessages messages;
  const TQelBox board = g().LayContour()->CalculateBoundingBox(false);
  TQelLayerItem* legend = g().Files().LayerByID(769);
  const auto dataMatrixes = [&] {
    int n = 0;
    for (const TQelFeature* f : featuresOf(*legend)) n += f->Name() == QLatin1String("DataMatrix");
    return n;
  };
  frame.SetGraphicMode(gmPlaceDataMatrix);
  frame.edtBarCode->setText(QStringLiteral("Lot 42/7"));
  QTest::mouseClick(img(), Qt::LeftButton, Qt::NoModifier, screen(board.GetCenter()));
  ASSERT_GT(dataMatrixes(), 0);
  for (const TGraphicMode other : {gmDrillAlign, gmRouteSelect, gmPadstack}) {
    SCOPED_TRACE(int(other));
    frame.SetGraphicMode(other);
    frame.btnClearSymbolClick();
    EXPECT_GT(dataMatrixes(), 0);
  }
  frame.SetGraphicMode(gmPlaceDataMatrix);
  frame.btnClearSymbolClick();
  EXPECT_EQ(dataMatrixes(), 0);
}

// The fiducial tool bar's "Place" asks for the spot in the coordinate dialog, starting from the
// board point at the image's corner, and places there; a cancelled dialog places nothing.
TEST_F(GraphicModes, FiducialPlaceButtonAsksWhere) {
  frame.SetGraphicMode(gmFiducial);
  ASSERT_TRUE(frame.barFiducial->isVisible());
  TQelLayerItem* copper = g().Files().LayerByID(1280);
  const qsizetype before = copper->FeatureCount();
  const TQelBox board = g().LayContour()->CalculateBoundingBox(false);
  const TQelPoint target(board.W + 5 * kMm, board.S + 5 * kMm);
  const TQelPoint corner = frame.Viewer()->ScreenToStepCoordinates(QPoint(0, 0));
  QString title, prompt;
  TQelPoint offered;
  const auto previous = TdlgCoord::setExecHook([&](TdlgCoord& d) {
    title = d.windowTitle();
    prompt = d.lblPrompt->text();
    offered = d.Coord();
    d.SetCoord(target);
    return int(QDialog::Accepted);
  });
  frame.btnFidPlace->click();
  EXPECT_EQ(title, QStringLiteral("Fiducial mark coordinates"));
  EXPECT_EQ(prompt,
            QStringLiteral("Specify the coordinates where you wish to place a fiducial mark"));
  EXPECT_NEAR(offered.X, corner.X, 100);  // the dialog shows 0.1 µm
  EXPECT_NEAR(offered.Y, corner.Y, 100);
  ASSERT_GT(copper->FeatureCount(), before);
  EXPECT_EQ(copper->LastFeature()->Location(), target);
  EXPECT_EQ(copper->LastFeature()->Shape()->Purpose, QStringLiteral("FiducialPad"));

  const qsizetype placed = copper->FeatureCount();
  ScriptedMessages messages;
  TdlgCoord::setExecHook([](TdlgCoord&) { return int(QDialog::Rejected); });
  frame.btnFidPlace->click();
  EXPECT_EQ(copper->FeatureCount(), placed);
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('\n')).toStdString();
  TdlgCoord::setExecHook(previous);
}

TEST_F(GraphicModes, MarksPlacedWithTheMouse) {
  ScriptedMessages messages;
  const TQelBox board = g().LayContour()->CalculateBoundingBox(false);
  TQelLayerItem* legend = g().Files().LayerByID(769);
  const qsizetype before = legend->FeatureCount();
  frame.SetGraphicMode(gmPlaceCE);
  EXPECT_EQ(frame.cmbSymbol->currentIndex(), 2);
  dragBox(TQelBox::CreateCentered(15000000, 10000000, board.GetCenter()));
  EXPECT_GT(legend->FeatureCount(), before);
  EXPECT_EQ(frame.GraphicMode(), gmPlaceCE);  // symbols may be placed again
  frame.cmbSymbol->setCurrentIndex(9);
  emit frame.cmbSymbol->activated(9);
  EXPECT_EQ(frame.GraphicMode(), gmPlaceDataMatrix);
  frame.edtBarCode->setText(QStringLiteral("Lot 42/7"));
  QTest::mouseClick(img(), Qt::LeftButton, Qt::NoModifier, screen(board.GetCenter()));
  bool found = false;
  for (const TQelFeature* f : featuresOf(*legend)) found = found || f->Name() == QLatin1String("DataMatrix");
  EXPECT_TRUE(found);
  frame.KeyDownEx(VK_DELETE, {});
  EXPECT_EQ(legend->FeatureCount() - before > 0, true);  // the CE mark is of another mode: it stays
  for (const TQelFeature* f : featuresOf(*legend)) EXPECT_NE(f->Name(), QStringLiteral("DataMatrix"));
  EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace

namespace {

// A press, key or release that arrives while a handler lets events through is not handled
// inside it; the hourglass goes on every path, also when the handler fails.
TEST_F(GraphicModes, HandlersDoNotNestAndTheCursorComesBack) {
  g().SetActiveLayer(1280);
  frame.SetGraphicMode(gmRouteSelect);
  frame.btnSelect->trigger();
  int nested = 0;
  g().OnBeforeSelection = [&](void*) {
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    frame.KeyDownEx(VK_ESCAPE, {});
    frame.imgQelMouseUp(mbRight, {}, QPoint(10, 10));
    nested += frame.GraphicMode() != gmRouteSelect;
  };
  g().OnAfterSelection = [&](void*, TChainTypes, int) { throw Exception(QStringLiteral("no route here")); };
  ScriptedMessages messages;
  const TQelBox b = g().LayContour()->CalculateBoundingBox(false);
  dragBox(TQelBox::CreateCentered(b.GetWidth() / 4, b.GetHeight() / 4, b.GetCenter()));
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(frame.GraphicMode(), gmRouteSelect);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("no route here")});
  frame.KeyDownEx(VK_ESCAPE, {});  // handled again once the first is done
  EXPECT_EQ(frame.GraphicMode(), gmNone);
}

// Without any legend the identifier mode asks once whether to place the number anyhow, and the
// text modes fall back to the UL mark with their chooser items struck out.
TEST(GraphicModesBare, IdentifierAndTextModesWithoutLegend) {
  TfraMainGraphic frame;
  frame.resize(800, 600);
  frame.show();
  {
    ScriptedMessages messages{mrFirstCommand + 1};
    frame.SetGraphicMode(gmPlaceBV);
    EXPECT_EQ(frame.GraphicMode(), gmNone);
    ASSERT_EQ(messages.requests().size(), 1u);
    const MessageRequest& asked = messages.requests()[0];
    EXPECT_EQ(asked.kind, MsgKind::Confirm);
    EXPECT_EQ(
        asked.text,
        QStringLiteral(
            "The product identifier (Product/Batch number and date code) is normally placed on a "
            "notation layer. \r\nNo notation layer has been specified.\r\nDo you wish to place the "
            "number on notation anyhow?"));
    EXPECT_EQ(
        asked.buttons,
        QStringList(
            {QStringLiteral("&Yes\r\nPlace the product identifier in an empty notation layer. Both "
                            "top and bottom can be chosen."),
             QStringLiteral("&No\r\nThe manufacturer will choose an appropriate location.")}));
  }
  {
    ScriptedMessages none;  // asked once since the frame was cleared
    frame.SetGraphicMode(gmPlaceBV);
    EXPECT_EQ(frame.GraphicMode(), gmPlaceBV);
    EXPECT_TRUE(frame.cntSymRot->isVisibleTo(&frame));
  }
  ScriptedMessages warning;
  frame.SetGraphicMode(gmPlaceText);
  EXPECT_EQ(frame.GraphicMode(), gmPlaceUL);
  EXPECT_EQ(warning.texts(), QStringList{QStringLiteral("Text and bar codes may only be placed on Legend layers")});
  EXPECT_EQ(frame.cmbSymbol->currentIndex(), 0);
  auto* items = qobject_cast<QStandardItemModel*>(frame.cmbSymbol->model());
  ASSERT_NE(items, nullptr);
  EXPECT_FALSE(items->item(10)->isEnabled());
  EXPECT_TRUE(items->item(10)->font().strikeOut());
  EXPECT_TRUE(items->item(7)->isEnabled());
}

}  // namespace

namespace {

// The symbol chooser's eleven items, each with its text, its hint and a picture of its own.
TEST(GraphicModesBare, SymbolChooserItems) {
  TfraMainGraphic frame;
  const QStringList texts{" UL mark", " Lead-free symbol", " CE mark", " WEEE symbol",
                          " Recycle symbol", " ESD-sensitive symbol", " RoHS mark", " Annotation field",
                          " Code 128-B bar code", " Datamatrix 2D bar code", " Text"};
  const QStringList hints{"Place a UL mark on the board", "Place a Lead-free symbol on the board",
                          "Place a CE mark on the board", "Place a WEEE symbol on the board",
                          "Place a recycle symbol on the board", "Place an ESD-sensitive symbol on the board",
                          "Place a RoHS mark on the board", "Place an annotation field on the board",
                          "Place a Code 128-B bar code on the board",
                          "Place a Datamatrix 2D bar code on the board", "Place a text on the board"};
  ASSERT_EQ(frame.cmbSymbol->count(), 11);
  std::vector<QImage> pictures;
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frame.cmbSymbol->itemText(i), texts[i]);
    EXPECT_EQ(frame.cmbSymbol->itemData(i, Qt::ToolTipRole).toString(), hints[i]);
    const QImage picture = frame.cmbSymbol->itemIcon(i).pixmap(20, 20).toImage();
    ASSERT_FALSE(picture.isNull());
    int inked = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) inked += qAlpha(picture.pixel(x, y)) > 128;
    EXPECT_GT(inked, 20);  // a picture, not an empty square
    for (const QImage& other : pictures) EXPECT_NE(picture, other);
    pictures.push_back(picture);
  }
}

// The J-STD-609A button passes the product's material after its last "|" and its finish; a
// cancelled dialog leaves the text field alone. The annotation size button stores what the
// dialog gives.
TEST(GraphicModesBare, SymbolBarButtons) {
  TfraMainGraphic frame;
  QString shownBase;
  QString composed;
  const auto previous = TdlgIPC609::setExecHook([&](TdlgIPC609& dlg) {
    shownBase = dlg.edtBase->text();
    composed = dlg.edtOut->text();
    return int(QDialog::Accepted);
  });
  frame.Graphic().OnRequestProductInfo = [](QString& matl, int& surface) {
    matl = QStringLiteral("FR4|Laminate|IPC-4101/126");
    surface = 12;
  };
  frame.edtBarCode->setText(QStringLiteral("old"));
  frame.btn609->click();
  EXPECT_TRUE(shownBase.contains(QStringLiteral("126"))) << shownBase.toStdString();
  EXPECT_FALSE(shownBase.contains(QLatin1Char('|')));
  EXPECT_EQ(frame.edtBarCode->text(), composed);
  EXPECT_TRUE(composed.startsWith(QStringLiteral("[/126"))) << composed.toStdString();
  TdlgIPC609::setExecHook([](TdlgIPC609&) { return int(QDialog::Rejected); });
  frame.btn609->click();
  EXPECT_EQ(frame.edtBarCode->text(), composed);
  // Without a product to ask: no material, and the finish ID 5, which the dialog shows as b3.
  frame.Graphic().OnRequestProductInfo = nullptr;
  QString plainBase = QStringLiteral("unset");
  int plainFinish = -1;
  TdlgIPC609::setExecHook([&](TdlgIPC609& dlg) {
    plainBase = dlg.edtBase->text();
    plainFinish = dlg.grpSurface->checkedId();
    return int(QDialog::Rejected);
  });
  frame.btn609->click();
  EXPECT_EQ(plainBase, QStringLiteral("/21"));  // the dialog's base sheet for no material
  EXPECT_EQ(plainFinish, 3);
  EXPECT_EQ(frame.edtBarCode->text(), composed);
  TdlgIPC609::setExecHook(previous);

  frame.AskAnnotFieldSize = [] { return mm(20, 8); };
  frame.rbMarkSize->setChecked(true);
  ASSERT_TRUE(frame.btnAnnotFld->isEnabled());
  frame.btnAnnotFld->click();
  EXPECT_EQ(frame.Graphic().MarkSize(), mm(20, 8));
  frame.cmbSymbol->setCurrentIndex(7);
  emit frame.cmbSymbol->activated(7);  // a choice in the chooser forgets the size
  EXPECT_EQ(frame.Graphic().MarkSize(), TQelPoint(0, 0));
}

}  // namespace
