// The assembly data manager on a real board, end to end over the local server:
//   adm_demo OUTDIR
// seeds the protel-pnp corpus board as product 100010, opens the window on it, imports the
// board's pick-and-place file and an openpyxl-made BOM of it from disk, aligns the component
// layers by two picks, saves into the product and reads the archive back. It leaves
// adm-view.png (the product view) and adm-bom.png (the component list report) in OUTDIR and
// prints the archive's members. Run under Xvfb for real windows.
#include "TestPaths.h"
#include "assembly/CompList.h"
#include "assembly/dlgBOMImport.h"
#include "assembly/dlgPnPImport.h"
#include "assembly/fraCompList.h"
#include "assemblyadm/dlgADM.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelProdFile.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/ProductBackend.h"
#include "product/trnProduct.h"
#include "readers/QelInParser.h"
#include "server/ServerProcess.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

void settle(int ms) {
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir appRoot;
  setAppPathsRootForTesting(appRoot.path());
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  const QString protel = corpusDir() + QStringLiteral("/gerbv/example/protel-pnp");
  const QString pnpFile = protel + QStringLiteral("/Pick_Place_for_SE_SG_IF_V2.csv");
  const QString bomFile = testDataDir() + QStringLiteral("/assembly/corpus-bom.xlsx");
  // Unattended: saving without mounting styles is confirmed, the BOM report is not copied, the
  // files come from the corpus.
  setMessageHandler([](const MessageRequest& r) {
    std::fprintf(stderr, "message: %s\n", qPrintable(r.text.left(120)));
    if (r.text.startsWith(QStringLiteral("Do you wish to copy"))) return mrNo;
    return r.buttons.isEmpty() ? (r.kind == MsgKind::Confirm ? mrYes : mrOk) : mrFirstCommand;
  });
  setFileNameHandler([&](const FileNameRequest&) { return pnpFile; });

  ServerProcess server;
  if (!server.Started()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
    return 1;
  }
  int result = 0;
  try {
    TdmAccessZIV access;
    access.SetServerUrl(server.Url());
    access.SetTimeoutMs(60000);
    access.Login(QStringLiteral("demo"), kDemoPassword);
    ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
    setProductBackend(&products);
    // The corpus board as a product of the demo company: its Gerber layers read one by one (the
    // mechanical layer is the outline), stored in a product file and published.
    auto board = std::make_unique<TQelBoard>(true);
    // clang-format off
    const struct { const char* ext; int32_t id; } kLayers[] = {
        {"GTL", 1280}, {"GBL", 1281}, {"GTS", 768}, {"GBS", 1024}, {"GTO", 769}, {"GBO", 1025}, {"GM1", 256}};
    // clang-format on
    for (const auto& l : kLayers) {
      QFile f(protel + QStringLiteral("/SE_SG_IF_V2.") + QString::fromLatin1(l.ext));
      if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Missing corpus file ") + f.fileName());
      QString report;
      std::unique_ptr<TQelLayerItem> lay = TQelInParser::Parse(f, f.fileName(), l.id, report);
      if (lay) board->Step()->AddLayerItem(std::move(lay), QString());
    }
    board->CalculateBoundingBox(true);
    const QString nvps = QStringLiteral("ProductName=SE_SG_IF_V2\r\nProductTypeID=1\r\nProductNumber=100010");
    std::unique_ptr<QBuffer> archive = WriteToZipArchive(*board, csSave, nvps, QString(), QString(), QString());
    const int32_t id = dmBrowserZIV().PublishProduct(nvps, 0, archive.get(), {});
    TtrnProduct prod(id);
    if (prod.ProdNr().isEmpty()) prod.SetProdNr(QStringLiteral("100010"));
    if (prod.ProdID() <= 0) prod.SetProdID(id);
    std::fprintf(stderr, "product %d: type %d\n", id, prod.ProdTypeID());
    std::unique_ptr<adm::AdmServer> backend = adm::NewSessionAdmServer();

    TdlgADM dlg(backend.get());
    dlg.rightsForTesting = TdlgADM::Rights{true, false, true};
    dlg.pnpImport = [](QIODevice& str, TCompLayers& lays, TQelPoint size, bool bottomOnly) {
      TdlgPnPImport d(nullptr, bottomOnly);
      d.SetFileStream(&str);
      PnPImportSettings s;
      s.Format.Hdr = 1, s.Format.SepIndex = 1, s.Format.QuoteIndex = 1;
      s.Convert.Unit = 3, s.Convert.CCW = true;
      s.Columns = {1, 11, 2, 0, 3, 4, 10, 9};
      d.applySettings(s);
      d.SetStepSize(size.X / 1e6, size.Y / 1e6);
      return d.importInto(lays);
    };
    dlg.bomImport = [&](QIODevice*, TCompLayers& lays, TQelPoint sw, QString& fn) {
      TdlgBOMImport d;
      d.SetLayers(&lays, sw);
      d.SetFileName(bomFile);
      d.mapColumn(1, QStringLiteral("Designator"));
      d.mapColumn(2, QStringLiteral("Description"));
      d.mapColumn(3, QStringLiteral("Package"));
      d.headerRows()->setValue(1);
      d.flushTimer();
      d.okButton()->click();
      fn = bomFile;
      return d.result() == QDialog::Accepted ? 0 : -1;
    };
    dlg.SetProd(&prod);
    dlg.resize(dlg.screen()->availableGeometry().size());  // as large as the screen Xvfb gives
    dlg.move(0, 0);
    dlg.show();
    dlg.FormShow();
    settle(300);

    dlg.Import(1, false);  // the placement file of both sides, from disk
    dlg.Import(3, false);  // the BOM
    CompList& list = dlg.Comps()->ListRef();
    std::fprintf(stderr, "components: %d rows, top %d, bottom %d, unique %d\n", list.Count(), list.CntTopL, list.CntBotL, list.CntUniqL);

    // The placement file's origin off by (-0.5, +0.2) mm, as happens with other CAD exports; the
    // align tool puts it back by picking R260 and then its two pads.
    adm::AssemblyDataManager& m = dlg.Model();
    TQelLayerItem* top = m.Layer(adm::LayCompTop);
    auto* r260 = top ? dynamic_cast<TQelFeComponent*>(top->FSets.GetFeatureByDesig(QStringLiteral("R260"), true)) : nullptr;
    if (r260) {
      top->Offset(TQelPoint(-500000, 200000));
      const TQelPoint before = r260->Location();
      dlg.ShowComponentSide(false, true);
      dlg.action(QStringLiteral("btnPnPAlign"))->trigger();
      TQelViewer* v = dlg.Viewer()->Viewer();
      v->SetZoomBox(TQelBox::CreateCentered(6000000, before));
      v->DrawStepItem(true);
      const QPoint at = v->StepToScreenCoordinates(before);
      dlg.ImgMouseDown(Qt::LeftButton, Qt::NoModifier, at);
      dlg.ImgMouseUp(Qt::LeftButton, Qt::NoModifier, at);
      // A second click beside the board moves nothing: the user is told and picks again.
      const QPoint off =
          v->StepToScreenCoordinates(TQelPoint(before.X + 2700000, before.Y + 2700000));
      dlg.ImgMouseDown(Qt::LeftButton, Qt::NoModifier, off);
      dlg.ImgMouseUp(Qt::LeftButton, Qt::NoModifier, off);
      std::fprintf(stderr, "after a pick on bare board R260 is at (%d, %d) nm\n",
                   r260->Location().X, r260->Location().Y);
      // A box around the pads of the placement file's location (2875, 2105) mil: 0.8 mm across,
      // 2.6 mm tall, as the part stands turned by 90 degrees.
      const TQelPoint pads(73025000, 53467000);
      const QPoint a = v->StepToScreenCoordinates(TQelPoint(pads.X - 400000, pads.Y - 1300000));
      const QPoint b = v->StepToScreenCoordinates(TQelPoint(pads.X + 400000, pads.Y + 1300000));
      dlg.ImgMouseDown(Qt::LeftButton, Qt::NoModifier, a);
      dlg.ImgMouseMove(Qt::LeftButton, Qt::NoModifier, b);
      dlg.ImgMouseUp(Qt::LeftButton, Qt::NoModifier, b);
      std::fprintf(stderr, "aligned by R260: (%d, %d) -> (%d, %d) nm\n", before.X, before.Y, r260->Location().X,
                   r260->Location().Y);
    }
    dlg.Comps()->Focus(QStringLiteral("R260"), false);  // the editor shows the aligned part
    dlg.RedrawBoard(true);
    settle(500);
    dlg.grab().save(QDir(out).filePath(QStringLiteral("adm-view.png")));

    dlg.Save();
    std::fprintf(stderr, "saved: %s\n", m.fHasSaved ? "yes" : "no");
    if (!m.fHasSaved) result = 1;
    QByteArray stored = dmBrowserZIV().GetProductFile(id)->data();
    RestoreZipSignature(stored);
    QFile zip(QDir(out).filePath(QStringLiteral("adm-100010.zip")));
    zip.open(QIODevice::WriteOnly);
    zip.write(stored);
    zip.close();
    for (const QString& name : ZipArchive(stored).Names()) std::printf("%s\n", qPrintable(name));

    dlg.action(QStringLiteral("btnBomComp"))->trigger();
    settle(500);
    dlg.grab().save(QDir(out).filePath(QStringLiteral("adm-bom.png")));
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
    result = 1;
  }
  setProductBackend(nullptr);
  return result;
}
