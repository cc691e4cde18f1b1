#include "viewer/fraGLScene.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// A binary STL of a w × h × d box with its corner at the origin.
QByteArray boxStl(float w, float h, float d) {
  const float P[8][3] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}, {0, 0, d}, {w, 0, d}, {w, h, d}, {0, h, d}};
  const int T[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                        {3, 7, 6}, {3, 6, 2}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
  QByteArray b(84 + 12 * 50, '\0');
  const uint32_t n = 12;
  std::memcpy(b.data() + 80, &n, 4);
  for (int i = 0; i < 12; ++i)
    for (int k = 0; k < 3; ++k) std::memcpy(b.data() + 84 + i * 50 + 12 + k * 12, P[T[i][k]], 12);
  return b;
}

struct Frame {
  explicit Frame(bool gl = false) {
    TFrameGLScene::SetGLAvailableForTesting(gl ? 1 : 0);
    f = std::make_unique<TFrameGLScene>();
    TFrameGLScene::SetGLAvailableForTesting(-1);
    f->resize(320, 240);
    f->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  }
  void load(const QByteArray& stl) {
    QByteArray data = stl;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    f->LoadFromStream(u"100123.stl"_s, buffer);
  }
  void enter() {
    QEnterEvent e(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(f->ViewWidget(), &e);
  }
  void leave() {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(f->ViewWidget(), &e);
  }
  std::unique_ptr<TFrameGLScene> f;
};

TEST(fraGLScene, WithoutGLTheFrameSaysSoAndStillMeasures) {
  Frame fr;
  EXPECT_FALSE(fr.f->GLAvailable());
  auto* label = qobject_cast<QLabel*>(fr.f->ViewWidget());
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->text().contains(u"OpenGL"_s));
  fr.load(boxStl(20, 10, 5));
  float w, h, d;
  fr.f->Extents(w, h, d);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(d, 5);
  EXPECT_FLOAT_EQ(fr.f->Area(), 2 * (200 + 50 + 100));
  EXPECT_FLOAT_EQ(fr.f->Volume(), 1000);
  // centred on X, Y and Z
  EXPECT_FLOAT_EQ(fr.f->Camera().Target().length(), 0);
}

TEST(fraGLScene, KeysActOnlyAsTheirTableSays) {
  Frame fr;
  const float startDistance = fr.f->Camera().DistanceToTarget();
  for (int key : {33, 34}) {  // no model yet: the distance stays
    int k = key;
    fr.f->FrameKeyDown(k);
    EXPECT_EQ(k, key);  // never consumed
  }
  EXPECT_FLOAT_EQ(fr.f->Camera().DistanceToTarget(), startDistance);

  fr.load(boxStl(0.3f, 0.3f, 0.2f));  // size about 0.47: scene scale above 2
  EXPECT_GT(fr.f->Camera().SceneScale(), 2);
  const float d = fr.f->Camera().DistanceToTarget();
  int k = 33;
  fr.f->FrameKeyDown(k);
  EXPECT_NEAR(fr.f->Camera().DistanceToTarget(), d / 1.05f, d * 1e-5);
  k = 34;
  fr.f->FrameKeyDown(k);
  fr.f->FrameKeyDown(k);
  EXPECT_NEAR(fr.f->Camera().DistanceToTarget(), d * 1.05f, d * 1e-5);
  for (int arrow : {37, 38, 39, 40}) {
    k = arrow;
    fr.f->FrameKeyDown(k);
    EXPECT_GT(fr.f->Camera().Target().length(), 0.5f) << arrow;
    k = 36;  // Home puts everything back
    fr.f->FrameKeyDown(k);
    EXPECT_EQ(fr.f->Camera().Target(), QVector3D(0, 0, 0));
    EXPECT_NEAR(fr.f->Camera().DistanceToTarget(), d, d * 1e-5);
  }
  k = 35;  // End: nothing
  fr.f->FrameKeyDown(k);
  EXPECT_NEAR(fr.f->Camera().DistanceToTarget(), d, d * 1e-5);
  EXPECT_FALSE(fr.f->AxisVisible());
  k = 65;
  fr.f->FrameKeyDown(k);
  EXPECT_TRUE(fr.f->AxisVisible());
}

TEST(fraGLScene, DoubleClickResetsAndTheTurnRunsOnlyUnderThePointer) {
  Frame fr;
  fr.enter();
  EXPECT_FALSE(fr.f->IdleTurnRunning());  // no model: nothing to turn
  fr.leave();
  fr.load(boxStl(10, 10, 10));
  const float d = fr.f->Camera().DistanceToTarget();
  fr.f->AdjustDistanceToTarget(5);
  QTest::mouseDClick(fr.f->ViewWidget(), Qt::LeftButton);
  EXPECT_NEAR(fr.f->Camera().DistanceToTarget(), d, d * 1e-5);
  fr.enter();
  EXPECT_TRUE(fr.f->IdleTurnRunning());
  fr.leave();
  EXPECT_FALSE(fr.f->IdleTurnRunning());
}

TEST(fraGLScene, RefusedFileKeepsTheShownModel) {
  Frame fr;
  fr.load(boxStl(4, 4, 4));
  QByteArray bad = boxStl(1, 1, 1);
  bad.chop(10);
  EXPECT_THROW(fr.load(bad), EStlError);
  EXPECT_FLOAT_EQ(fr.f->Volume(), 64);
  fr.f->SetColor(QColor(248, 248, 248));
  EXPECT_EQ(fr.f->Color(), QColor(248, 248, 248));
}

}  // namespace

namespace {

// A model loaded while the frame is hidden (as a window fills its sheets before showing them) is
// framed again for the size the view is shown in; once the user moves the view it stays put.
TEST(fraGLScene, AModelLoadedWhileHiddenIsFramedAtTheShownSize) {
  TFrameGLScene::SetGLAvailableForTesting(0);
  TFrameGLScene frame;
  TFrameGLScene::SetGLAvailableForTesting(-1);
  QByteArray stl = boxStl(40, 30, 20);
  QBuffer buffer(&stl);
  buffer.open(QIODevice::ReadOnly);
  frame.LoadFromStream(u"100060.stl"_s, buffer);
  const float hidden = frame.Camera().DistanceToTarget();
  frame.resize(900, 700);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  const QSize shown = frame.ViewWidget()->size();
  GLSceneCamera expected;
  expected.Reset(std::sqrt(40.0 * 40 + 30 * 30 + 20 * 20), shown.width(), shown.height());
  EXPECT_FLOAT_EQ(frame.Camera().DistanceToTarget(), expected.DistanceToTarget());
  EXPECT_LT(frame.Camera().DistanceToTarget(), hidden);  // the view grew: the camera came closer

  int pageUp = 33;
  frame.FrameKeyDown(pageUp);
  const float moved = frame.Camera().DistanceToTarget();
  frame.resize(500, 400);
  QApplication::processEvents();
  EXPECT_FLOAT_EQ(frame.Camera().DistanceToTarget(), moved);
}

}  // namespace

// Without a test override the frame asks the platform. On the offscreen platform it must take the
// label even where a display is reachable (the ctest entry viewergl_offscreen_with_display runs this
// under xvfb-run): there the GL context could be made, and the window's first flush crashed.
TEST(fraGLScene, TheOffscreenPlatformShowsTheLabelAndPaints) {
  ASSERT_EQ(QGuiApplication::platformName(), u"offscreen"_s) << "the tests run on the offscreen platform";
  TFrameGLScene frame;
  EXPECT_FALSE(frame.GLAvailable());
  QByteArray stl = boxStl(40, 30, 20);
  QBuffer buffer(&stl);
  buffer.open(QIODevice::ReadOnly);
  frame.LoadFromStream(u"100061.stl"_s, buffer);
  frame.resize(400, 300);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  frame.repaint();
  QApplication::processEvents();
  EXPECT_TRUE(frame.ViewWidget()->isVisible());
}

