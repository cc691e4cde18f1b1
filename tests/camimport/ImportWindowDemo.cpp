// The import window with the hellboard set added and name-linked, on the files page: for a look,
// or with a file name, a screenshot of the window taken once it has settled. A second argument
// "checklist" opens the approval checklist over it and takes the whole screen.

#include "TestPaths.h"
#include "camimport/ufrmImport.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir root;  // the demo never touches the user's own configuration
  setAppPathsRootForTesting(root.path());
  TIniFile ini(ConfigIniPath());
  ini.WriteBool(QStringLiteral("Import"), QStringLiteral("OpenFiles"), false);
  ini.WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), true);
  setMessageHandler(
      [](const MessageRequest&) { return mrOk; });  // the rights warning of an offline demo

  ImportWindowServices services;
  const QString dir = corpusDir() + QStringLiteral("/gerbv/example/hellboard/");
  for (const char* name : {"hellboard.front.gbr", "hellboard.back.gbr",
                           "hellboard.plated-drill.cnc", "hellboard.fab.gbr"})
    services.commandLine << dir + QString::fromLatin1(name);
  TfrmImport window(services);
  window.resize(1600, 1000);
  window.move(0, 0);
  window.show();
  const QString shot = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  const bool checklist = argc > 2 && qstrcmp(argv[2], "checklist") == 0;
  if (checklist)
    QTimer::singleShot(1500, &app, [&] { window.Action(QStringLiteral("actFileChecklist"))->trigger(); });
  QTimer::singleShot(2500, &app, [&] {
    if (!shot.isEmpty()) {
      if (checklist)
        QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
      else
        window.grab().save(shot);
    }
    app.quit();
  });
  return app.exec();
}
