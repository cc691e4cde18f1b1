// Shows the layer stack sidebar with a 6-layer stack (through, blind-from-top and buried drills)
// and the drill tab with the tools of the protel-pnp Excellon file, and saves both as pictures in
// the folder given (default: the program's build folder) for a look.

#include "TestPaths.h"
#include "board/QelData.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraTabDrill.h"
#include "readers/QelInParser.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : testOutputDir();
  QDir().mkpath(out);

  TfraImportSidebar bar;
  bar.setWindowTitle(QStringLiteral("Layer stack"));
  bar.resize(420, 560);
  bar.SetQuiet(true);
  bar.SetCopperLayers(6);
  const std::vector<std::pair<int32_t, const char*>> layers{
      {260, "board.gm1"}, {256, "contour"}, {769, "board.gto"}, {768, "board.gts"}, {1280, "board.gtl"},
      {1282, "board.g1"}, {1283, "board.g2"}, {1284, "board.g3"}, {1285, "board.g4"}, {1281, "board.gbl"},
      {1024, "board.gbs"}, {1025, "board.gbo"}};
  for (const auto& [id, name] : layers) bar.Link(id, QString::fromLatin1(name), 0);
  bar.Link(512, QStringLiteral("through.drl"), 766);
  bar.Link(513, QStringLiteral("blind-top-1-2.drl"), 736);
  bar.Link(514, QStringLiteral("buried-2-4.drl"), 4610);  // inner 1 to inner 3
  bar.SetQuiet(false);
  bar.show();

  TfraTabDrill tab;
  tab.setWindowTitle(QStringLiteral("Drill tab"));
  tab.resize(520, 640);
  tab.OnLayersReq = [&](QObject*) { tab.SetLayers(2); };
  QString report;
  const QString file = corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/SE_SG_IF_V2.TXT");
  const auto layer = TQelInParser::Parse(file, report, 512);
  tab.AddFile(1, 512, QStringLiteral("SE_SG_IF_V2.TXT"), 766);
  if (layer) tab.SetToolList(1, layer->ToolList());
  tab.show();

  QTimer::singleShot(800, &app, [&] {
    bar.grab().save(out + QStringLiteral("/import-sidebar-6-layers.png"));
    tab.grab().save(out + QStringLiteral("/import-drill-tab-protel-pnp.png"));
    app.quit();
  });
  return app.exec();
}
