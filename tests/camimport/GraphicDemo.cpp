// Shows the graphic editor frame with the protel-pnp board and its outer route, for a look or a
// screenshot; closes itself after the number of seconds given (default 8).

#include "TestPaths.h"
#include "board/QelData.h"
#include "camimport/fraMainGraphic.h"
#include "readers/QelInParser.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TfraMainGraphic frame;
  frame.setWindowTitle(QStringLiteral("Graphic editor"));
  frame.resize(1380, 880);
  frame.move(10, 10);
  frame.show();
  TMainGraphic& g = frame.Graphic();
  g.SetDefaultRout(2400000);
  frame.Clear();
  const QDir dir(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp"));
  const std::vector<std::pair<const char*, int32_t>> files{
      {"SE_SG_IF_V2.GTL", 1280}, {"SE_SG_IF_V2.GTO", 769}, {"SE_SG_IF_V2.GM1", 260},
      {"SE_SG_IF_V2.TXT", 512}};
  int fid = 1;
  for (const auto& [name, layer] : files) {
    QString report;
    g.LoadImage(fid++, layer, TQelInParser::Parse(dir.filePath(QString::fromLatin1(name)), report, layer));
  }
  g.AutoContour();
  g.SetVisibility(QStringLiteral("769,512,256"));
  frame.pnlToolbars->show();
  QTimer::singleShot((argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 8) * 1000, &app, &QApplication::quit);
  return app.exec();
}
