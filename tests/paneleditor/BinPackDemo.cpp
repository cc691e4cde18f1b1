// A window to look at (not a test): forty boards of a panel packed by the bin-packing dialog over
// the viewer frame. The greedy stage leaves boards out and the search soon finds a solution; the
// dialog then stops and says so. With --screenshot FILE the screen is saved at that moment and
// the packing stopped, so the program ends by itself (run it under xvfb-run).

#include "paneleditor/DlgBinPack.h"

#include "panel/BinPackTestKit.h"
#include "viewer/fraQelVwr.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>


int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--screenshot")) screenshot = QString::fromLocal8Bit(argv[i + 1]);

  Batch b;
  fortyBoardPanel(b);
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
