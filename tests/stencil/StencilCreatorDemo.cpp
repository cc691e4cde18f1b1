// The stencil creator over the local server with the protel-pnp board published as a product,
// for a look or for screenshots. Argument 1: a folder to save "stencil-*.png" pictures into:
// the product loaded, the placement panel, the reduction panel after a -10 % global adjustment,
// and a selection in the delete panel. Without it the window stays open.

#include "StencilCreatorTestKit.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "server/ServerProcess.h"
#include "stencil/uStencilCreator.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelVwr.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

using namespace stenciltest;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Tarnis Quorvane"));
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (!folder.isEmpty()) {
    // Unattended: every message is logged and answered with its first choice.
    setMessageHandler([](const MessageRequest& r) {
      std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
      return r.buttons.isEmpty() ? (r.kind == MsgKind::Confirm ? mrYes : mrOk) : mrFirstCommand;
    });
  }
  ServerProcess server;
  if (!server.Started()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
    return 1;
  }
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("demo"), kDemoPassword);
  std::unique_ptr<TQelBoard> board = protelBoard();
  addFiducialCandidates(*board);
  board->CalculateBoundingBox(true);
  QByteArray archive = productArchive(*board, QStringLiteral("ProductName=SE_SG_IF_V2"), {});
  QBuffer zip(&archive);
  zip.open(QIODevice::ReadOnly);
  TdmBrowserZIV browser(access);
  const int id = browser.PublishProduct(
      QStringLiteral("ProductName=SE_SG_IF_V2\r\nProductTypeID=1"), 0, &zip, {});
  TtrnProduct prod(QStringLiteral("ProductName=SE_SG_IF_V2"));
  prod.SetProdID(id);
  prod.SetProdNr(QString::number(id));

  TfrmStencilCreator form(&prod, &access);
  form.resize(1500, 950);
  form.move(0, 0);
  form.show();
  form.FormShow();
  if (folder.isEmpty()) return app.exec();

  CreatorDesigner& d = form.designer();
  const auto settle = [&] {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
  };
  const auto shoot = [&](const QString& name) {
    settle();
    d.ShowLayers({}, 1, true, StLayerContour);
    settle();
    const QString path =
        QDir(folder).filePath(QStringLiteral("stencil-") + name + QStringLiteral(".png"));
    if (!form.grab().save(path)) std::fprintf(stderr, "could not save %s\n", qPrintable(path));
  };
  shoot(QStringLiteral("loaded"));
  // The company's 400 x 300 mm frame with its texts: the product has no article or description.
  if (auto* frames = form.findChild<QTreeWidget*>(QStringLiteral("trFrames")))
    for (int i = 0; i < frames->topLevelItemCount(); ++i)
      if (QTreeWidgetItem* item = frames->topLevelItem(i);
          item->text(0) == QLatin1String("Demo frame 400 x 300")) {
        frames->setCurrentItem(item);
        form.trFramesItemFocused(item);
      }
  settle();
  d.ShowLayers({}, 1, true, -1);
  settle();
  // The pointer over the board: its position in the status line beside the frame's name.
  form.viewer()->Img()->img->onMouseEnter();
  form.viewer()->Img()->SetCursorPos(TQelPoint(123456700, 14045000));
  settle();
  if (!form.grab().save(QDir(folder).filePath(QStringLiteral("stencil-frame.png"))))
    std::fprintf(stderr, "could not save the frame picture\n");
  form.InsertPanelExecute(2);
  shoot(QStringLiteral("placement"));
  form.InsertPanelExecute(3);
  auto* adjustAll = static_cast<QAbstractButton*>(form.control(QStringLiteral("cbAdjustAll")));
  if (!adjustAll->isChecked()) adjustAll->click();  // the frame's default may have ticked it
  static_cast<QSpinBox*>(form.control(QStringLiteral("seAdjust")))->setValue(-10);
  static_cast<QAbstractButton*>(form.control(QStringLiteral("btnApply")))->click();
  shoot(QStringLiteral("adjusted"));
  form.InsertPanelExecute(7);
  static_cast<QAbstractButton*>(form.control(QStringLiteral("rbDelTop")))->click();
  auto* selectButton = static_cast<QAbstractButton*>(form.control(QStringLiteral("rowDelete0")));
  if (!selectButton->isChecked()) selectButton->click();  // the mode may have preselected it
  const TQelBox box = d.StencilBoard->Step()->CalculateBoundingBox(false);
  form.releaseLeft(TQelPoint(box.W, box.S),
                   TQelPoint(box.W + box.GetWidth() / 3, box.S + box.GetHeight() / 3));
  shoot(QStringLiteral("selection"));
  std::fprintf(stderr, "selected %d openings; global adjustment %d %%\n",
               int(StencilLayer(*d.StencilBoard, 4097)->FeatureCount()), d.fGlobalAdjust);

  // The transfer panel: the top copper as source, and a click with the mouse on one of its pads.
  form.InsertPanelExecute(9);
  static_cast<QAbstractButton*>(form.control(QStringLiteral("rbTransTop")))->click();
  d.ShowLayers({1280}, 1, false, -1);  // as the viewer's layer list shows the copper
  auto* sources = static_cast<QComboBox*>(form.control(QStringLiteral("cmbActiveLayer")));
  QTest::mousePress(sources, Qt::LeftButton);  // the list fills as it drops down
  QTest::keyClick(sources->view(), Qt::Key_Escape);
  QStringList offered;
  for (int i = 0; i < sources->count(); ++i) offered << sources->itemText(i);
  std::fprintf(stderr, "transfer sources: %s\n", qPrintable(offered.join(QStringLiteral(", "))));
  const int copper = sources->findData(1280);
  if (copper >= 0) {
    sources->setCurrentIndex(copper);
    emit sources->activated(copper);
  }
  auto* select = static_cast<QAbstractButton*>(form.control(QStringLiteral("rowTransfer0")));
  if (!select->isChecked()) select->click();
  settle();
  // The pad nearest the middle of the copper.
  TQelPoint pad;
  if (TQelLayerItem* cu = StencilLayer(*d.StencilBoard, 1280)) {
    const TQelPoint middle = cu->CalculateBoundingBox(true).GetCenter();
    int64_t nearest = INT64_MAX;
    for (qsizetype s = 0; s < cu->SetCount(); ++s)
      for (qsizetype i = 0; i < cu->FSets.GetItem(s)->FeatureCount(); ++i)
        if (const TQelFeature* f = cu->FSets.GetItem(s)->FFeatures.GetItem(i);
            dynamic_cast<const TQelFePadItem*>(f) &&
            f->Location().SqrDistanceBetween(middle) < nearest) {
          nearest = f->Location().SqrDistanceBetween(middle);
          pad = f->Location();
        }
  }
  QWidget* image = form.viewer()->Img()->img;
  const QPoint at = form.viewer()->Viewer()->StepToScreenCoordinates(pad);
  QTest::mouseClick(image, Qt::LeftButton, {}, at);
  settle();
  const QString path = QDir(folder).filePath(QStringLiteral("stencil-transfer-click.png"));
  if (!form.grab().save(path)) std::fprintf(stderr, "could not save %s\n", qPrintable(path));
  std::fprintf(stderr, "a click on the pad at %d, %d nm selected %d feature(s)\n", pad.X, pad.Y,
               int(StencilLayer(*d.StencilBoard, 4097)->FeatureCount()));
  return 0;
}
