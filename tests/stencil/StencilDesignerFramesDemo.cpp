// The stencil designer with the protel-pnp board published on the local server, a library frame
// of the server's placed around it, both sides on one stencil with their indicators, and a step
// region, for screenshots. Argument 1: the folder the "stencil69-designer-*.png" pictures go to.

#include "server/ServerProcess.h"
#include "StencilCreatorTestKit.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "stencil/uStencilCreator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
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
  board->CalculateBoundingBox(true);
  QByteArray archive = productArchive(*board, QStringLiteral("ProductName=SE_SG_IF_V2"), {});
  QBuffer zip(&archive);
  zip.open(QIODevice::ReadOnly);
  TdmBrowserZIV browser(access);
  const int id = browser.PublishProduct(QStringLiteral("ProductName=SE_SG_IF_V2\r\nProductTypeID=1"), 0, &zip, {});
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
    d.ShowLayers({}, 1, true, -1);
    settle();
    const QString path = QDir(folder).filePath(QStringLiteral("stencil69-designer-") + name + QStringLiteral(".png"));
    if (!form.grab().save(path)) std::fprintf(stderr, "could not save %s\n", qPrintable(path));
  };
  const auto click = [&](const char* name) { static_cast<QAbstractButton*>(form.control(QString::fromLatin1(name)))->click(); };

  // The server's standard 400 x 300 mm frame from the list.
  form.FillFrameTree(true);
  auto* tree = form.findChild<QTreeWidget*>(QStringLiteral("trFrames"));
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 10646) {
      tree->setCurrentItem(tree->topLevelItem(i));
      form.trFramesItemFocused(tree->topLevelItem(i));
    }
  std::fprintf(stderr, "frame chosen: %s\n", d.fisFrame ? "yes" : "no");
  form.InsertPanelExecute(1);
  shoot(QStringLiteral("frame"));

  // Both sides on one stencil, each at its own place, with the TOP/BOTTOM indicators.
  form.InsertPanelExecute(2);
  click("cb2On1");
  click("cbAddTopBotIndicator");
  shoot(QStringLiteral("placement"));

  // A 100 um step region drawn on the top side.
  form.InsertPanelExecute(8);
  form.SelectThickness(150);
  click("rbEtchTop");
  auto* list = form.findChild<QComboBox*>(QStringLiteral("cbThicknessEtch"));
  list->setCurrentIndex(list->findData(100));
  form.cbThicknessEtchChange();
  click("btnEtchMark");
  const TQelBox paste = StencilLayer(*d.StencilBoard, StLayerPasteTop)->CalculateBoundingBox(true);
  form.releaseLeft(TQelPoint(paste.W + paste.GetWidth() / 4, paste.S + paste.GetHeight() / 4),
                   TQelPoint(paste.W + paste.GetWidth() / 2, paste.S + paste.GetHeight() / 2));
  std::fprintf(stderr, "step layers: %d\n", d.fEtchLayers);
  shoot(QStringLiteral("steps"));
  return 0;
}
