// The import window with an ODB++ job added (the archive given first): the job's layer tree with
// the layer menu open over a row, and the drill tools with a plugged tool. With a second argument
// the screen is saved there once the window has settled, the open menu included; with "tools" as
// the third, the drill tools page is shown instead, its popup open over the plugged tool.

#include "camimport/ufrmImport.h"
#include "fileset/LayerMenus.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  QTemporaryDir root;  // the demo never touches the user's own configuration
  setAppPathsRootForTesting(root.path());
  TIniFile ini(ConfigIniPath());
  ini.WriteBool(QStringLiteral("Import"), QStringLiteral("OpenFiles"), false);
  // The first step of the job; OK to the rights warning of an offline demo.
  setMessageHandler(
      [](const MessageRequest& r) { return r.buttons.isEmpty() ? mrOk : mrFirstCommand; });

  ImportWindowServices services;
  services.commandLine << QString::fromLocal8Bit(argv[1]);
  TfrmImport window(services);
  window.resize(1500, 950);
  window.move(0, 0);
  window.show();
  const QString shot = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  QTimer::singleShot(1500, &app, [&] {
    QTreeWidget* tools = window.ODBToolsTree();
    if (tools->topLevelItemCount() > 0 && tools->topLevelItem(0)->childCount() > 0) {
      tools->setCurrentItem(tools->topLevelItem(0)->child(0));
      window.popToolsDrillPopup();
      if (auto* plug = window.ODBToolsMenu()->findChild<QAction*>(QStringLiteral("mnuViaPlugged")))
        plug->trigger();
    }
    if (argc > 3 && QLatin1String(argv[3]) == QLatin1String("tools")) {
      window.Action(QStringLiteral("actOpsDrills"))->trigger();
      if (QTreeWidgetItem* row = tools->currentItem()) {
        window.popToolsDrillPopup();
        const QRect r = tools->visualItemRect(row);
        window.ODBToolsMenu()->popup(tools->viewport()->mapToGlobal(r.center()));
      }
      return;
    }
    QTreeWidget* tree = window.ODBLayerTree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->text(0) == QLatin1String("GND"))
        tree->setCurrentItem(tree->topLevelItem(i));
    if (window.popODBPopup()) {
      const QRect r = tree->visualItemRect(tree->currentItem());
      window.ODBLayerMenu()->popup(tree->viewport()->mapToGlobal(r.center()));
    }
  });
  QTimer::singleShot(3500, &app, [&] {
    if (!shot.isEmpty()) QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    app.quit();
  });
  return app.exec();
}
