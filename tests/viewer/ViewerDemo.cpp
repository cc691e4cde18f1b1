// A test window for looking at the viewer as a user does: hellboard in the image frame, two pad
// centres snapped with X and the measurement between them dragged out. Run under Xvfb and
// photograph the screen; with a file name argument the window also saves its own picture, with a
// second one it stays that many milliseconds (0: until closed, for trying the keys and mouse).

#include "TestPaths.h"
#include "ViewerTestKit.h"
#include "board/QelData.h"
#include "readers/QelInParser.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelImg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTimer>

#include <memory>

namespace {

// The keys go to the viewer, as a module window passes them on; the status bar follows.
class DemoWindow final : public QMainWindow {
public:
  TfraQelImg* frame = nullptr;

protected:
  void keyPressEvent(QKeyEvent* e) override {
    uint16_t key = vkFromQtKey(e->key());
    if (key == 0) return QMainWindow::keyPressEvent(e);
    frame->Viewer()->KeyDown(key, shiftStateOf(e->modifiers()), false);
    frame->ShowBound();
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    uint16_t key = vkFromQtKey(e->key());
    frame->Viewer()->KeyUp(key, shiftStateOf(e->modifiers()));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TQelBoard board(true);
  viewertest::addHellboard(*board.Step());
  board.Step()->FRouteBox = board.Step()->BoundBox();
  board.Step()->SetName(QStringLiteral("hellboard"));

  DemoWindow window;
  window.setWindowTitle(QStringLiteral("Board viewer: hellboard"));
  auto* frame = new TfraQelImg(&window);
  window.frame = frame;
  window.setCentralWidget(frame);
  window.resize(1200, 760);
  window.move(20, 20);
  window.show();
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

  QTimer::singleShot(500, [&] {
    TQelViewer& v = *frame->Viewer();
    v.SetBoard(&board);
    v.DrawStepItem(true);
    frame->ShowBound();
    const QSize s = v.GetViewSize();
    // Two points on the board, each snapped to the nearest object with X.
    v.MouseEnter();
    v.MouseMove({}, QPoint(s.width() * 3 / 10, s.height() * 7 / 10));
    uint16_t x = 'X';
    v.KeyDown(x, {}, false);
    const QPoint a = v.StepToScreenCoordinates(v.ClosestFeatureLoc());
    v.MouseMove({}, QPoint(s.width() * 7 / 10, s.height() * 3 / 10));
    x = 'X';
    v.KeyDown(x, {}, false);
    const QPoint b = v.StepToScreenCoordinates(v.ClosestFeatureLoc());
    frame->SetCursorPos(v.ClosestFeatureLoc());
    // The drag from one to the other, as the hand does it: to the first point, press, drag.
    v.MouseMove({}, a);
    v.MouseDown(mbLeft, {ssLeft}, a);
    v.MouseMove({ssLeft}, a + QPoint(4, -4));
    v.MouseMove({ssLeft}, b);
    QTimer::singleShot(300, [&] {
      if (!out.isEmpty()) window.grab().save(out, "PNG");
    });
  });
  const int stay = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 6000;
  if (stay > 0) QTimer::singleShot(stay, &app, &QApplication::quit);
  return app.exec();
}
