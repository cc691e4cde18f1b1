// Shows the graphic editor frame with the protel-pnp board and its outer route, for a look or a
// screenshot; closes itself after the number of seconds given (default 8).
//
//   graphic_demo [seconds] [routeselect|marks] [picture.png]
//
// "routeselect" shows a route selection on the top copper with its endpoints marked; "marks" the
// six standard marks, a UL rectangle, an identifier mark and a remark. With a picture name the
// frame is saved there once it has been drawn.

#include "TestPaths.h"
#include "board/QelData.h"
#include "camimport/fraMainGraphic.h"
#include "platform/Messages.h"
#include "readers/QelInParser.h"
#include "viewer/QelViewer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

namespace {

TQelPoint at(const TQelBox& b, double fx, double fy) {
  return TQelPoint(b.W + int32_t(fx * b.GetWidth()), b.S + int32_t(fy * b.GetHeight()));
}

void showRouteSelection(TfraMainGraphic& frame) {
  TMainGraphic& g = frame.Graphic();
  g.SetActiveLayer(1280);
  frame.SetGraphicMode(gmRouteSelect);
  frame.btnSelect->trigger();
  const TQelBox b = g.LayContour()->CalculateBoundingBox(false);
  g.SelectInRect(TQelBox(at(b, 0.05, 0.35), at(b, 0.2, 0.5)), false);
  frame.chkEndpoints->setChecked(true);
}

void showMarks(TfraMainGraphic& frame) {
  TMainGraphic& g = frame.Graphic();
  const TQelBox b = g.LayContour()->CalculateBoundingBox(false);
  const double mm = 1e6;
  const TGraphicMode symbols[] = {gmPlacePB, gmPlaceCE, gmPlaceWEEE, gmPlaceRecycle, gmPlaceESD, gmPlaceRoHS};
  const double sizes[][2] = {{8, 8}, {8, 6}, {6, 8}, {8, 8}, {8, 8}, {14, 5}};
  g.Symbols.Layer = slbLegendTop;
  for (int i = 0; i < 6; ++i) {
    g.SetGraphicMode(symbols[i]);
    const TQelPoint sw = at(b, 0.08 + 0.15 * i, 0.08);
    g.PlaceModeSymbol(TQelBox(sw, TQelPoint(sw.X + int32_t(sizes[i][0] * mm), sw.Y + int32_t(sizes[i][1] * mm))));
  }
  g.SetGraphicMode(gmPlaceUL);
  g.PlaceULRect(TMainGraphic::MakeULBox(at(b, 0.1, 0.75), 30 * mm, 6 * mm, false));
  g.SetGraphicMode(gmPlaceBV);
  g.AddIDMark(at(b, 0.55, 0.8), 50);
  g.SetGraphicMode(gmRemark);
  const TQelPoint c = at(b, 0.75, 0.45);
  g.PlaceRemark(TQelBox::CreateCentered(int32_t(8 * mm), c), QStringLiteral("Please check\nthis clearance"));
  g.SetGraphicMode(gmNone);
  g.SetVisibility(QStringLiteral("769,4099,4096,256"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  setMessageHandler([](const MessageRequest&) { return mrYes; });  // a demo asks nobody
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
  const QString scene = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  if (scene == QLatin1String("routeselect")) {
    showRouteSelection(frame);
  } else if (scene == QLatin1String("marks")) {
    showMarks(frame);
  } else {
    g.SetVisibility(QStringLiteral("769,512,256"));
    frame.pnlToolbars->show();
  }
  if (!scene.isEmpty()) {  // the board alone, as a right drag towards the upper left shows it
    TQelBox box = g.LayContour()->CalculateBoundingBox(true);
    box.Expand(5000000);
    frame.Viewer()->SetZoomBox(box);
    g.Redraw();
  }
  if (argc > 3) {
    const QString picture = QString::fromLocal8Bit(argv[3]);
    QTimer::singleShot(1500, &app, [&frame, picture] { frame.grab().save(picture); });
  }
  QTimer::singleShot((argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 8) * 1000, &app, &QApplication::quit);
  return app.exec();
}
