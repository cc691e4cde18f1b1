// The image frame: its status texts in both units and in the user's format, the extra panels,
// the host's handlers, the wheel outside the image, the view menu and closing during a draw.

#include "ViewerWidgetsKit.h"
#include "ScopedUserFormat.h"

#include <optional>
#include "viewer/fraQelImg.h"

#include <QSplitter>
#include <QTest>
#include <QWheelEvent>

using namespace viewertest;

namespace {

struct FrameRig {
  Board b;
  TfraQelImg frame;
  PointerRecorder pointer;
  ViewerPointer* oldPointer;
  explicit FrameRig(double w = 100, double h = 50) {
    oldPointer = setViewerPointer(&pointer);
    cornerPads(b, w, h);
    frame.resize(800, 400);
    frame.show();
    QCoreApplication::processEvents();
    frame.Viewer()->SetBoard(b.board.get());
    frame.Viewer()->DrawStepItem(true);
    frame.ShowBound();
  }
  ~FrameRig() { setViewerPointer(oldPointer); }
};

}  // namespace

TEST(fraQelImg, BoardSizeTexts) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the texts below have a point
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  // clang-format off
  const struct { const char* name; double w, h; bool mm; bool decimalComma; const char* text; const char* unit; } rows[] = {
      {"LargeOneDecimal",   160, 100, true,  false, "160.0*100.0 mm=1.6 dm²",      "mm"},
      {"SmallTwoDecimals",  50,  40,  true,  false, "50.00*40.00 mm=0.20 dm²",     "mm"},
      {"UserDecimalComma",  50,  40,  true,  true,  "50,00*40,00 mm=0,20 dm²",     "mm"},
      {"InchTwoDecimals",   50.8, 25.4, false, false, "2.00*1.00 inch=2.00 inch²", "inch"},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.decimalComma) setUserFormatForTesting(comma);
    FrameRig rig(r.w, r.h);
    rig.frame.Viewer()->SetMM(r.mm);
    rig.frame.SetBoardBound(TQelBox(0, 0, int32_t(r.w * kMm), int32_t(r.h * kMm)));
    EXPECT_EQ(rig.frame.pnlBound->text(), QString::fromUtf8(r.text));
    EXPECT_EQ(rig.frame.pnlUnit->text(), r.unit);
    setUserFormatForTesting(UserFormatSettings{});
  }
}

// A window's larger font must not cut the board size off: the panel grows to its text.
TEST(fraQelImg, BoardSizePanelHoldsItsText) {
  FrameRig rig(160, 100);
  QFont large = rig.frame.pnlBound->font();
  large.setPixelSize(20);
  rig.frame.pnlBound->setFont(large);
  rig.frame.SetBoardBound(TQelBox(0, 0, 160 * kMm, 100 * kMm));
  rig.frame.resize(800, 400);
  rig.frame.show();
  QCoreApplication::processEvents();
  const TStatusPanel& p = *rig.frame.pnlBound;
  EXPECT_GE(p.contentsRect().width(), p.fontMetrics().horizontalAdvance(p.text()));
}

// The status panels keep their order in a narrow viewer without their sum setting its least width
// (which made the main window wider than the screen) or piling up; the view mode gives way first.
TEST(fraQelImg, NarrowViewerLeavesOutTheViewModeForTheBoardSize) {
  FrameRig rig;
  EXPECT_LT(rig.frame.minimumSizeHint().width(), 300);
  rig.frame.show();
  const TStatusPanel* panels[] = {rig.frame.pnlView, rig.frame.pnlUnit, rig.frame.pnlPos, rig.frame.pnlBound};
  for (const int width : {600, 250}) {
    SCOPED_TRACE(width);
    rig.frame.resize(width, 300);
    QCoreApplication::processEvents();
    // Wide, the view mode at its full width; narrow, left out rather than the size cut.
    EXPECT_EQ(panels[0]->isVisible(), width == 600);
    if (width == 600) {
      EXPECT_EQ(panels[0]->width(), 161);
    }
    const TStatusPanel* previous = nullptr;
    for (const TStatusPanel* p : panels) {
      if (!p->isVisible()) continue;
      if (previous) {
        EXPECT_GE(p->x(), previous->x() + previous->width());  // side by side
      }
      previous = p;
    }
  }
}

// In a wide viewer the pointer's position reads whole, at its widest as well.
TEST(fraQelImg, WideViewerShowsTheWholePosition) {
  FrameRig rig;
  rig.frame.show();
  rig.frame.resize(1280, 300);
  QCoreApplication::processEvents();
  const TStatusPanel& p = *rig.frame.pnlPos;
  for (const QString& text : {QStringLiteral("X: -999.123456   Y: 14.045"), TfraQelImg::PositionTextRoom}) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_GE(p.contentsRect().width(), p.fontMetrics().horizontalAdvance(text));
  }
}

// Beside a pane that takes all the room it is given (a main window's side pane, widened), the
// frame keeps what its unit and the board's size need: the size reads whole, not "104.1*106.7 mm=".
TEST(fraQelImg, BesideAWidePaneTheBoardSizeStaysWhole) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the texts below have a point
  Board b;
  cornerPads(b, 100, 100);
  QSplitter split;
  split.addWidget(new QWidget);
  auto* frame = new TfraQelImg;
  split.addWidget(frame);
  split.resize(600, 300);
  split.show();
  frame->Viewer()->SetBoard(b.board.get());
  frame->SetBoardBound(TQelBox(0, 0, 104100000, 106700000));
  split.setSizes({590, 10});
  QCoreApplication::processEvents();
  const TStatusPanel& size = *frame->pnlBound;
  EXPECT_EQ(size.text(), QString::fromUtf8("104.1*106.7 mm=1.1 dm²"));
  for (const TStatusPanel* p : {frame->pnlUnit, frame->pnlBound}) {
    EXPECT_TRUE(p->isVisible());
    EXPECT_LE(p->mapTo(frame, QPoint(p->width(), 0)).x(), frame->width())
        << p->text().toStdString();
  }
  EXPECT_GE(size.contentsRect().width(), size.fontMetrics().horizontalAdvance(size.text()));
  frame->Viewer()->SetBoard(nullptr);
}

TEST(fraQelImg, CursorPositionIsRelativeOnceAZeroIsSet) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the texts below have a point
  FrameRig rig;
  TQelViewer& v = *rig.frame.Viewer();
  const QPoint at = v.StepToScreenCoordinates(mm(1, 1));
  QTest::mouseMove(rig.frame.img, at);
  rig.frame.SetCursorPos(mm(12.5, 3));
  EXPECT_EQ(rig.frame.pnlPos->text(), "X: 12.50   Y: 3.00");
  v.SetRelZeroPoint(mm(10, 1));
  rig.frame.SetCursorPos(mm(12.5, 3.1234567));
  EXPECT_EQ(rig.frame.pnlPos->text(), "dx: 2.50   dy: 2.123457");
  // A snapped point's text is shown once, then the position again.
  v.SetXPoint(QStringLiteral("pad center (1.0, 1.0)"));
  rig.frame.SetCursorPos(mm(12.5, 3));
  EXPECT_EQ(rig.frame.pnlPos->text(), "pad center (1.0, 1.0)");
  EXPECT_TRUE(v.XPoint().isEmpty());
}

// A board's size is its outline's, else its copper's: a legend text reaching past the board
// does not make the board larger.
TEST(fraQelImg, BoardSizeIsTheOutlinesOrTheCoppers) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the texts below have a point
  FrameRig rig(60, 40);  // copper 60 x 40 mm
  TQelLayerItem& legend = rig.b.layer(769);
  pad(set(legend), shape<TQelShBasic>(legend, kMm, ShRound, 0.f), mm(149.5, 79.5));
  rig.b.step().CalculateBoundingBox(true);
  rig.frame.ShowBound();
  EXPECT_EQ(rig.frame.pnlBound->text(), "60.00*40.00 mm=0.24 dm²");
  TQelLayerItem& route = rig.b.layer(256);
  TQelSetItem& r = set(route);
  TQelShBasic* tool = shape<TQelShBasic>(route, kMm, ShRound, 0.f);
  pad(r, tool, mm(-1.5, -1.5));
  pad(r, tool, mm(61.5, 41.5));
  rig.b.step().CalculateBoundingBox(true);
  rig.frame.ShowBound();
  EXPECT_EQ(rig.frame.pnlBound->text(), "64.00*44.00 mm=0.28 dm²");
}

TEST(fraQelImg, StatusOfAPanelAndOfSelectedFeatures) {
  FrameRig rig;
  EXPECT_TRUE(rig.frame.pnlCount->isHidden());
  EXPECT_TRUE(rig.frame.pnlOccupancy->isHidden());
  TQelLayerItem& sel = rig.b.layer(4097);
  TQelSetItem& s = set(sel);
  pad(s, shape<TQelShBasic>(sel, kMm, ShRound, 0.f), mm(5, 5));
  pad(s, sel.FShapes.GetItem(0), mm(6, 5));
  rig.frame.ShowBound();
  EXPECT_FALSE(rig.frame.pnlOccupancy->isHidden());
  EXPECT_EQ(rig.frame.pnlOccupancy->text(), "Selected features: 2");
  EXPECT_EQ(rig.frame.pnlView->text(), "Normal view");
}

// A panel without selected features shows how much of it its boards cover.
TEST(fraQelImg, PanelShowsItsOccupancy) {
  std::optional<ScopedUserFormat> pointFormat(std::in_place, UserFormatSettings{});
  FrameRig rig;
  rig.b.step().FProfile.AddBoundBox(TQelBox(0, 0, 100 * kMm, 50 * kMm), TQelPanelCorners());
  rig.b.board->EmbedStep(2, 1, 0, TQelBox(5 * kMm, 5 * kMm, 5 * kMm, 5 * kMm), mm(2, 2), false, false,
                         false, false, PCSNormal);
  auto* panel = dynamic_cast<TQelStepContainer*>(rig.b.board->Step());
  ASSERT_NE(panel, nullptr);
  rig.frame.Viewer()->DrawStepItem(true);
  rig.frame.ShowBound();
  EXPECT_EQ(rig.frame.pnlCount->text(), "Boards: 2");
  // Two boards of 100 x 50 mm on the panel's box.
  const double percent = 100.0 * 2 * 5000 / (double(panel->BoundBox().GetArea()) / 1e12);
  EXPECT_FALSE(rig.frame.pnlOccupancy->isHidden());
  EXPECT_EQ(rig.frame.pnlOccupancy->text(), QStringLiteral("Occupancy: %1%").arg(percent, 0, 'f', 2));
  EXPECT_GT(percent, 70.0);
  // The share in the user's number format.
  pointFormat.reset();
  const ScopedUserFormat german(ScopedUserFormat::german());
  rig.frame.ShowBound();
  EXPECT_EQ(rig.frame.pnlOccupancy->text(),
            QStringLiteral("Occupancy: %1%").arg(percent, 0, 'f', 2).replace(u'.', u','));
}

TEST(fraQelImg, ExtraPanelsKeepTheirWidestWidthUntilEmptied) {
  FrameRig rig;
  rig.frame.SetExtra(0, false, QStringLiteral("  a much longer text here  "));
  EXPECT_EQ(rig.frame.ExtraText(0), "a much longer text here");
  EXPECT_FALSE(rig.frame.pnlExtra1->isHidden());
  const int wide = rig.frame.pnlExtra1->width();
  rig.frame.SetExtra(0, false, QStringLiteral("x"));
  EXPECT_EQ(rig.frame.pnlExtra1->width(), wide);
  rig.frame.SetExtra(0, true, QStringLiteral(" hint "));
  EXPECT_EQ(rig.frame.ExtraHint(0), "hint");
  rig.frame.SetExtra(0, false, QString());
  EXPECT_TRUE(rig.frame.pnlExtra1->isHidden());
  EXPECT_EQ(rig.frame.pnlExtra1->width(), 121);
  EXPECT_EQ(rig.frame.ExtraText(7), QString());
}

TEST(fraQelImg, HostHandlersReplaceTheViewers) {
  FrameRig rig;
  int hostDowns = 0;
  rig.frame.OnImgMouseDown = [&](QMouseEvent*) { ++hostDowns; };
  QTest::mousePress(rig.frame.img, Qt::RightButton, {}, QPoint(100, 100));
  EXPECT_EQ(hostDowns, 1);
  EXPECT_EQ(rig.frame.Viewer()->MouseDownPos(), QPoint(0, 0));
  rig.frame.OnImgMouseDown = nullptr;
  QTest::mousePress(rig.frame.img, Qt::RightButton, {}, QPoint(100, 100));
  EXPECT_EQ(rig.frame.Viewer()->MouseDownPos(), QPoint(100, 100));
}

TEST(fraQelImg, WheelOutsideTheImageIsLeftToOthers) {
  FrameRig rig;
  const TQelBox before = rig.frame.Viewer()->ZoomBox();
  const QPoint outside = rig.frame.pnlBottom->mapToGlobal(QPoint(5, 10));
  QWheelEvent away(QPointF(5, 390), QPointF(outside), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  rig.frame.FrameMouseWheel(&away);
  EXPECT_FALSE(away.isAccepted());
  EXPECT_EQ(rig.frame.Viewer()->ZoomBox(), before);
  const QPoint inside = rig.frame.img->mapToGlobal(QPoint(200, 100));
  QWheelEvent in(QPointF(200, 100), QPointF(inside), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  rig.frame.FrameMouseWheel(&in);
  EXPECT_TRUE(in.isAccepted());
  EXPECT_NE(rig.frame.Viewer()->ZoomBox(), before);
}

TEST(fraQelImg, ViewMenuActsWithoutAMousePosition) {
  FrameRig rig;
  rig.frame.mnuRotateCW->trigger();
  EXPECT_EQ(rig.frame.Viewer()->ViewRot(), 270);
  EXPECT_EQ(rig.frame.pnlView->text(), "Rotated 270°");
  int mirrored = 0;
  rig.frame.OnMirror = [&] { ++mirrored; };
  rig.frame.mnuMirror->trigger();
  EXPECT_EQ(mirrored, 1);
  rig.frame.mnuOutline->trigger();
  EXPECT_EQ(rig.frame.pnlView->text(), "Mirrored view  Rotated 270°, Outline mode");
  rig.frame.mnuUnit->trigger();
  EXPECT_EQ(rig.frame.pnlUnit->text(), "inch");
}

TEST(fraQelImg, ClosingDuringADrawWaitsForIt) {
  FrameRig rig;
  bool closedInside = true;
  rig.frame.Viewer()->OnDrawPanelFrame = [&](TQelCommonViewer*) {
    closedInside = rig.frame.close();
  };
  rig.frame.Viewer()->DrawStepItem(true);
  EXPECT_FALSE(closedInside);
  EXPECT_TRUE(rig.frame.isVisible());
  rig.frame.Viewer()->OnDrawPanelFrame = nullptr;
  QCoreApplication::processEvents();
  EXPECT_FALSE(rig.frame.isVisible());
}

TEST(fraQelImg, RealMouseEventsMeasureAndReleaseRefreshes) {
  FrameRig rig;
  TQelViewer& v = *rig.frame.Viewer();
  const QImage clean = v.Picture().copy();
  const QPoint a(100, 100), b(300, 200);
  QTest::mouseMove(rig.frame.img, a);
  QTest::mousePress(rig.frame.img, Qt::LeftButton, {}, a);
  QTest::mouseMove(rig.frame.img, a + QPoint(5, 5));
  QTest::mouseMove(rig.frame.img, b);
  EXPECT_NE(v.Picture(), clean);
  // The measurement line runs from the press to the mouse (its end meets the rectangle's corner,
  // where the two inversions cancel): its middle is inverted.
  const QPoint mid(200, 150);
  EXPECT_EQ(v.Picture().pixel(mid), ~clean.pixel(mid) | 0xFF000000u);
  QTest::mouseRelease(rig.frame.img, Qt::LeftButton, {}, b);
  EXPECT_EQ(v.Picture(), clean);
  EXPECT_EQ(v.MouseDownPos(), QPoint(0, 0));
  // With measuring disabled (the frame adds the middle button) a drag draws a rubber band only.
  v.MouseMove({}, a);
  v.MouseDown(mbLeft, {ssLeft}, a);
  v.MouseMove({ssLeft, ssMiddle}, a + QPoint(5, 5));
  v.MouseMove({ssLeft, ssMiddle}, b);
  EXPECT_EQ(v.Picture().pixel(b.x(), a.y() + 20), ~clean.pixel(b.x(), a.y() + 20) | 0xFF000000u);
  EXPECT_EQ(v.Picture().pixel(mid), clean.pixel(mid));
  EXPECT_EQ(v.Picture().pixel(a + QPoint(5, 20)), clean.pixel(a + QPoint(5, 20)));  // erased
}

// A resize while a draw runs events asks for a draw the running one cannot serve: it is done once
// the running draw ends, at the new size.
TEST(fraQelImg, ResizeDuringADrawIsDrawnWhenItEnds) {
  FrameRig rig;
  TQelViewer& v = *rig.frame.Viewer();
  const QSize before = v.GetViewSize();
  int draws = 0;
  v.OnDrawPanelFrame = [&](TQelCommonViewer*) {
    if (++draws > 1) return;
    rig.frame.resize(500, 250);
    QCoreApplication::processEvents();  // as the draw's progress reports do
  };
  v.DrawStepItem(true);
  v.OnDrawPanelFrame = nullptr;
  ASSERT_NE(v.GetViewSize(), before);  // the image followed the frame
  EXPECT_EQ(draws, 2);                 // one more draw, not one per request
  EXPECT_EQ(v.Picture().size(), v.GetViewSize());
  EXPECT_EQ(v.ScreenShot().size(), v.GetViewSize());
}
