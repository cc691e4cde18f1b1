// Opens the assembly data windows on real files for a look, and saves pictures of them:
//   assemblydata_demo OUTDIR
// writes pnp-import.png (the corpus placement file mapped in the import dialog),
// complist-filtered.png (its components in the component list, filtered) and bom-import.png (the
// three-sheet workbook in the BOM import dialog). Run under Xvfb for real windows.

#include "TestPaths.h"
#include "assembly/dlgBOMImport.h"
#include "assembly/dlgPnPImport.h"
#include "assembly/fraCompList.h"
#include "platform/AppPaths.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

void shoot(QWidget& w, const QString& path) {
  w.show();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  QTimer::singleShot(300, [] {});
  QEventLoop loop;
  QTimer::singleShot(400, &loop, &QEventLoop::quit);
  loop.exec();
  w.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir appRoot;
  setAppPathsRootForTesting(appRoot.path());
  setMessageHandler([](const MessageRequest&) { return mrNo; });
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

  QFile pnp(corpusDir() +
            QStringLiteral("/gerbv/example/protel-pnp/Pick_Place_for_SE_SG_IF_V2.csv"));
  if (!pnp.open(QIODevice::ReadOnly)) return 1;
  TCompLayers lays;
  {
    TdlgPnPImport dlg(nullptr, false);
    dlg.SetFileStream(&pnp);
    PnPImportSettings s;
    s.Format.Hdr = 1, s.Format.SepIndex = 1, s.Format.QuoteIndex = 1;
    s.Convert.Unit = 3, s.Convert.CCW = true;
    s.Columns = {1, 11, 2, 0, 3, 4, 10, 9};
    dlg.applySettings(s);
    dlg.SetStepSize(100, 110);
    shoot(dlg, out + QStringLiteral("/pnp-import.png"));
    dlg.importInto(lays);
  }
  {
    TQelStepItem step(nullptr);
    step.FLayers.Add(std::move(lays.NewTop));
    step.FLayers.Add(std::move(lays.NewBottom));
    TfraCompList frame;
    frame.resize(520, 760);
    frame.Populate(step);
    frame.filterEdit()->setText(QStringLiteral("R250-R260"));
    frame.flushFilterTimer();
    frame.toggle(3)->click();  // fiducial marks hidden
    shoot(frame, out + QStringLiteral("/complist-filtered.png"));
  }
  {
    TdlgBOMImport dlg;
    dlg.SetFileName(testDataDir() + QStringLiteral("/workbooks/books.xlsx"));
    dlg.flushTimer();
    shoot(dlg, out + QStringLiteral("/bom-import.png"));
  }
  return 0;
}
