// A window to look at (not a test): forty boards of a panel packed by the bin-packing dialog over
// the viewer frame. The greedy stage leaves boards out and the search soon finds a solution; the
// dialog then stops and says so. With --screenshot FILE the screen is saved at that moment and
// the packing stopped, so the program ends by itself (run it under xvfb-run).

#include "panel/DlgBinPack.h"

#include "BinPackTestKit.h"
#include "viewer/fraQelVwr.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

// Sizes (mm) cut from the 482.4 x 382.4 mm bin and trimmed a little: they fit, but only in an
// order the greedy stage does not try.
constexpr double kBoards[][2] = {
    {52.2, 94.8}, {61.9, 94.8}, {35.3, 112.2}, {78.8, 51.9}, {78.8, 55.8}, {82.6, 86.3}, {62.5, 86.3},
    {52.2, 120.7}, {92.9, 54.6}, {92.9, 61.6}, {59.6, 60.9}, {71.0, 60.9}, {42.5, 96.5}, {88.1, 52.2},
    {88.1, 39.7}, {62.8, 61.2}, {65.7, 61.2}, {47.4, 96.2}, {81.2, 50.0}, {81.2, 41.6}, {51.8, 67.0},
    {51.2, 67.0}, {107.4, 44.3}, {57.0, 78.7}, {45.9, 78.7}, {39.0, 85.0}, {45.3, 85.0}, {88.8, 28.5},
    {44.5, 76.6}, {39.7, 76.6}, {46.8, 70.7}, {49.6, 70.7}, {27.5, 99.1}, {69.0, 44.0}, {69.0, 50.6},
    {49.6, 59.3}, {41.1, 59.3}, {95.2, 32.8}, {38.4, 73.1}, {52.3, 73.1},
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--screenshot")) screenshot = QString::fromLocal8Bit(argv[i + 1]);

  Batch b;
  for (const auto& size : kBoards) b.place(b.board(size[0], size[1]));
  b.finish(500, 400);
  TQelStepContainer* panel = b.panel;
  TfraQelVwr frame;
  frame.setWindowTitle(QStringLiteral("Panel of 40 boards"));
  frame.resize(1100, 760);
  frame.move(0, 0);
  frame.SetBoard(std::move(b.doc));
  frame.show();

  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<TDlgBinPack*>(QApplication::activeModalWidget());
    if (!dlg) return;
    if (dlg->pos().x() < 300) dlg->move(620, 230);
    if (screenshot.isEmpty() || !dlg->LabelSolutionFound->isVisible()) return;
    watch.stop();
    QTimer::singleShot(300, [dlg, &screenshot] {
      QGuiApplication::primaryScreen()->grabWindow(0).save(screenshot);
      std::printf("saved %s\n", qPrintable(screenshot));
      dlg->ButtonAbort->click();
    });
  });
  watch.start();
  QTimer::singleShot(500, [&] {
    const bool ok = TDlgBinPack::ShowDialog(panel, mmBox(10, 10, 10, 10), frame.Viewer());
    std::printf("packed: %s\n", ok ? "every board placed" : "boards left out");
    if (!screenshot.isEmpty()) QTimer::singleShot(300, &app, &QApplication::quit);
  });
  return app.exec();
}
