// The panel editor window over the local server, logged in as the office user, with the server's
// real board (the corpus' hellboard, product 100010) panelized 3 x 2 with a frame and break-off
// tabs, for a look or a screenshot. Argument 1: a PNG to save the window to; argument 2: "masks"
// for masks mode, "publish" for the publish dialog (saved instead of the window), "progress" for
// the progress window of a publish while its package is built (saved when the title block is
// asked, with the whole screen beside it; the publish then goes on), or "menus" for the File and
// Actions menus (saved as the PNG's name with "-file" and "-actions").

#include "TestPaths.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "drawings/PDFUtils.h"
#include "opening/QelOpenFiles.h"
#include "panel/PanelDrawingHooks.h"
#include "panel/QelManipulations.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelPublishForm.h"
#include "platform/Messages.h"
#include "platform/ZipArchive.h"
#include "server/ServerProcess.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Tarnis Quorvane"));
  ServerProcess server({QStringLiteral("--seed-board"), corpusDir() + QStringLiteral("/gerbv/example/hellboard")});
  if (!server.Started()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
    return 1;
  }
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("office"), kDemoPassword);
  TdmBrowserZIV browser(access);
  TdmOfficeZIV office(access);
  ZivProductBackend backend(browser, office);
  setProductBackend(&backend);
  const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  // Nobody is there to answer: questions (a name taken, leaving unsaved work) get "Yes".
  setMessageHandler([](const MessageRequest& r) { return r.buttons.isEmpty() ? mrYes : mrFirstCommand; });
  const bool masks = mode == QLatin1String("masks");
  TFormMain form(&access);
  if (masks) form.SetMasksMode(true);
  form.resize(1500, 900);
  form.move(0, 0);
  form.show();
  QApplication::processEvents();  // the window sets itself up once shown
  form.AddProductToPanel(&form, QStringLiteral("100010"), 0, 0);
  if (!masks) {
    form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(3);
    form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(2);
    form.Action(QStringLiteral("ActionPanelize"))->trigger();
    form.Manipulator()->AutoPlaceTabs(2400000, 500000, 400000, 0, true, false, false);
  }
  form.VwrFrame()->Viewer()->Initialize(false);
  form.VwrFrame()->Viewer()->DrawStepItem(true);
  const QString png = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == QLatin1String("menus")) {
    // Each menu as the user pulls it down from the menu bar.
    for (const char* menu : {"File", "Actions"}) {
      for (QAction* top : form.menuBar()->actions()) {
        if (top->text() != QLatin1String(menu) || !top->menu()) continue;
        top->menu()->popup(form.mapToGlobal(form.menuBar()->actionGeometry(top).bottomLeft()));
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        QString file = png;
        file.replace(
            QStringLiteral(".png"),
            QStringLiteral("-") + QString::fromLatin1(menu).toLower() + QStringLiteral(".png"));
        if (!png.isEmpty()) top->menu()->grab().save(file);
        top->menu()->hide();
      }
    }
    setProductBackend(nullptr);
    return 0;
  }
  if (mode == QLatin1String("progress")) {
    installPanelDrawings();
    PanelDrawingHooks hooks = panelDrawingHooks();
    hooks.EditTitleBlock = [&](const QString&, PanelTitleBlock&, const QString&, const QString&,
                               const QString&) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmProgress") && w->isVisible() && !png.isEmpty()) {
          for (int i = 0; i < 10; ++i) QApplication::processEvents();
          w->grab().save(png);
          // The whole screen too: the window behind the progress stays drawn.
          QString screen = png;
          screen.replace(QStringLiteral(".png"), QStringLiteral("-screen.png"));
          QGuiApplication::primaryScreen()->grabWindow(0).save(screen);
        }
      return PanelTitleOptions(panelTitleFirstOption | panelTitleSecondOption);
    };
    setPanelDrawingHooks(hooks);
    TDlgPublish::setRunner([](TDlgPublish&) { return int(QDialog::Accepted); });
    const QString number = form.ActionPublishExecute();
    std::fprintf(stderr, "published %s\n", qPrintable(number));
    setProductBackend(nullptr);
    return number.isEmpty() ? 1 : 0;
  }
  if (mode == QLatin1String("publish")) {
    // The dialog as the user meets it, saved and cancelled.
    TDlgPublish::setRunner([&](TDlgPublish& dlg) {
      dlg.show();
      for (int i = 0; i < 20; ++i) QApplication::processEvents();
      if (!png.isEmpty()) dlg.grab().save(png);
      return int(QDialog::Rejected);
    });
    form.ActionPublishExecute();
    setProductBackend(nullptr);
    return 0;
  }
  QTimer::singleShot(1500, &form, [&] {
    form.VwrFrame()->Viewer()->DrawStepItem(true);
    QTimer::singleShot(500, &form, [&] {
      if (!png.isEmpty()) form.grab().save(png);
      app.quit();
    });
  });
  const int rc = app.exec();
  setProductBackend(nullptr);
  return rc;
}
