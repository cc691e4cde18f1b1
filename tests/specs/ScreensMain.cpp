// Shows one of the stack-up windows as a user meets it, for screenshots under a virtual display:
//   specs_screens dialog4001 | custom6 | material | catalogue <server url>
#include "platform/AppPaths.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "specs/dlgCircuitDataMatl.h"
#include "specs/dlgCustomMatl.h"
#include "specs/dlgSelectStackup.h"
#include "specs/fraStackSelector.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir appRoot;
  // The folder is deleted when main returns, so whatever is written under this root lasts for one
  // run only.
  setAppPathsRootForTesting(appRoot.path());
  applySmokeyQuartzKamri(app);
  // The lambda ignores its argument, so the same two builds come back whichever company is asked
  // for.
  TfraStackSelector::SetCompanyBuildsForTesting([](int32_t) {
    return std::vector<TfraStackSelector::CompanyBuild>{
        {QStringLiteral("1530=P 18 1x1080 35 420 35 420 35 420 35 1x1080 18 P"), QStringLiteral("3")},
        {QStringLiteral("1600=P 18 x 35 x 35 x 18 P"), QStringLiteral("12")}};
  });
  // With no argument the mode is empty, matches no branch and ends in exit code 2.
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == u"dialog4001") {
    QString descr = QStringLiteral("4001");
    QString cbd = QStringLiteral("1600=P 18 x 35 x 35 x 18 P");
    TdlgSelectStackup::ChooseStackup(-4, descr, cbd, true, 0, QStringLiteral("766"));
  } else if (mode == u"custom6") {
    QString descr = QStringLiteral("6021");
    QString cbd = QStringLiteral("1530=P 18 1x1080 35 420 35 420-c}[\"FR-4_High-Tg_Low-CTEz^4101/129^170\"] 35 420 35 1x1080 18-i P{5%");
    TdlgSelectStackup::ChooseStackup(6, descr, cbd, false, 0, QStringLiteral("766,737"));
  } else if (mode == u"material") {
    TCBDMatl m;
    m.Active = true;
    m.Name = QStringLiteral("Laminate 26");
    m.Manuf = QStringLiteral("Kestrel Laminates");
    m.IPC = QStringLiteral("4101/26");
    m.Tg = 150;
    m.CTI = 175;
    TdlgCustomMatl::Execute(m, clsDielectric);
  } else if (mode == u"catalogue" && argc > 2) {
    TdlgCircuitDataMatl dlg;
    dlg.SetBase(QString::fromLocal8Bit(argv[2]));
    dlg.SetStyle(clsDielectric);
    // The timer is set before exec() because that call blocks; it fires inside the dialog's own
    // event loop, 1.5 seconds on, leaving the tree time to fill.
    QTimer::singleShot(1500, &dlg, [&dlg] {
      dlg.elt->expandAll();
      // child(1) is the second entry of the first group, so a group with a single entry leaves the
      // selection alone.
      if (dlg.elt->topLevelItemCount() > 0 && dlg.elt->topLevelItem(0)->childCount() > 1)
        dlg.elt->setCurrentItem(dlg.elt->topLevelItem(0)->child(1));
    });
    dlg.exec();
  } else {
    // Reached for an unknown mode, and also for "catalogue" given without its server url.
    return 2;
  }
  return 0;
}
