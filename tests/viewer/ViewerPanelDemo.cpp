// A test window for looking at panel editing as a user does: a panel of 4 x 3 boards in the image
// frame, with the panel engine's facade attached; the four boards of the south-east corner are
// picked up with a dragged box and carried into the free part of the frame. Run under Xvfb and
// photograph the screen; with a file name argument the window also saves its own picture, with a
// second one it stays that many milliseconds (0: until closed, to drag and drop by hand).

#include "panel/PanelTestKit.h"
#include "panel/QelManipulations.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelImg.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTimer>

#include <memory>

namespace {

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
  // Boards of 30 x 20 mm, 2.4 mm apart, in a frame with 60 mm to spare on the east side.
  auto doc = makePanel(makeBoard(QStringLiteral("demo"), 30, 20), 4, 3, mmBox(10, 10, 60, 10),
                       mmPoint(2.4, 2.4));
  TQelManipulator manipulator(doc->Step());
  // One board locked in place, shown in the locked colour.
  panelOf(*doc).FInstances.Last()->FPlacementStatus.Locked = true;

  DemoWindow window;
  window.setWindowTitle(QStringLiteral("Board viewer: panel editing"));
  auto* frame = new TfraQelImg(&window);
  window.frame = frame;
  window.setCentralWidget(frame);
  window.resize(1200, 760);
  window.move(20, 20);
  window.show();
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

  QTimer::singleShot(500, [&] {
    TQelViewer& v = *frame->Viewer();
    v.SetBoard(doc.get());
    v.SetQelManipulator(&manipulator);
    v.SetEditMode(true);
    v.DrawStepItem(true);
    frame->ShowBound();
    v.MouseEnter();
    // A box around the 2 x 2 boards of the south-east corner, starting and ending short of the
    // neighbouring routs.
    const QPoint a = v.StepToScreenCoordinates(mmPoint(10 + 2 * 32.4 + 0.8, 7));
    const QPoint b = v.StepToScreenCoordinates(mmPoint(10 + 4 * 32.4 - 1.2, 10 + 2 * 22.4 - 3.2));
    v.MouseMove({}, a);
    v.MouseDown(mbLeft, {ssLeft}, a);
    v.MouseMove({ssLeft}, b);
    v.MouseUp(mbLeft, {}, b);
    // Carried 40 mm to the east in small steps, as a hand does.
    const QPoint grab = v.StepToScreenCoordinates(v.GrabLocation());
    const int px = int(40e6 / v.Visitor()->ZoomFactor());
    v.MouseMove({}, grab);
    for (int i = 1; i <= 20; ++i) v.MouseMove({}, grab + QPoint(px * i / 20, (i % 3) - 1));
    // The real pointer goes there too: the window follows it as soon as it moves.
    QCursor::setPos(v.Image()->mapToGlobal(grab + QPoint(px, 0)));
    QTimer::singleShot(300, [&] {
      if (!out.isEmpty()) window.grab().save(out, "PNG");
    });
  });
  const int stay = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 6000;
  if (stay > 0) QTimer::singleShot(stay, &app, &QApplication::quit);
  return app.exec();
}
