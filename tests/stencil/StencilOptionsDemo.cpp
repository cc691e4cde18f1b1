// Saves a picture of the stencil options dialog with the settings in use:
// stenciloptions_demo FOLDER writes FOLDER/stencil70-options.png.
#include "stencil/dlgStencilOptions.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  TdlgStencilOptions dialog({"", "100", "120", "150", "30*"});
  TStencilOptions o;
  o.UseSettings = o.GrbPreselect = o.GrbCornerRounding = o.GrbMirroring = o.GrbPlacement = true;
  o.Thickness = 120;
  o.SelectMode = QStringLiteral("Similar");
  o.CornerRadius = 90;
  o.PlaceCenter = false;
  o.PlaceSameLocation = false;
  o.FrameTopDist = 25;
  dialog.LoadStencilOptions(o);
  dialog.show();
  app.processEvents();
  const QString file = QDir(folder).filePath(QStringLiteral("stencil70-options.png"));
  return dialog.grab().save(file) ? 0 : 1;
}
