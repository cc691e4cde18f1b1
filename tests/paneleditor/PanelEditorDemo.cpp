// The panel editor window over the local server, logged in as the office user, with the corpus'
// hellboard panelized 3 x 2 with a frame and break-off tabs, for a look or a screenshot.
// Argument 1: a PNG to save the window to; argument 2: "masks" for masks mode.

#include "ServerProcess.h"
#include "TestPaths.h"
#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "board/QelOpenFiles.h"
#include "panel/QelManipulations.h"
#include "paneleditor/QelMainForm.h"
#include "platform/ZipArchive.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>

namespace {
void openHellboard(std::unique_ptr<TQelBoard>& board, const QString&) {
  const QDir dir(corpusDir() + QStringLiteral("/gerbv/example/hellboard"));
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const QString& name :
       dir.entryList({QStringLiteral("*.gbr"), QStringLiteral("*.cnc")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) zip.Add(name, f.readAll());
  }
  QBuffer stream;
  stream.setData(zip.Commit());
  stream.open(QIODevice::ReadWrite);
  TQelOpenFile::OpenStream(board, QStringLiteral("hellboard.zip"), stream, false, QString(),
                           fpNonGraphic, QString(), 0);
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Tarnis Quorvane"));
  ServerProcess server;
  if (!server.Started()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
    return 1;
  }
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("office"), kDemoPassword);
  const bool masks = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("masks");
  TFormMain form(&access);
  form.SetProductFetcher(openHellboard);
  if (masks) form.SetMasksMode(true);
  form.resize(1500, 900);
  form.move(0, 0);
  form.show();
  form.AddProductToPanel(&form, QStringLiteral("hellboard"), 0, 0);
  if (!masks) {
    form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(3);
    form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(2);
    form.Action(QStringLiteral("ActionPanelize"))->trigger();
    form.Manipulator()->AutoPlaceTabs(2400000, 500000, 400000, 0, true, false, false);
  }
  form.VwrFrame()->Viewer()->Initialize(false);
  form.VwrFrame()->Viewer()->DrawStepItem(true);
  const QString png = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  QTimer::singleShot(1500, &form, [&] {
    form.VwrFrame()->Viewer()->DrawStepItem(true);
    QTimer::singleShot(500, &form, [&] {
      if (!png.isEmpty()) form.grab().save(png);
      app.quit();
    });
  });
  return app.exec();
}
