// Screenshots of the modules on a real board of the corpus, against a local server of its own that
// seeds it as a product: the stencil creator with its frame placed and its Frame Manager, the
// solder pallet, the assembly data manager, and File > Open's warning on the board's files zipped
// as a customer sends them with one file cut short. Every message shown meanwhile is pictured too.
// Run under xvfb-run: corpus_screens <folder>; the pictures are corpus-*.png in that folder, and
// the texts each shows cut short are printed beside their names.
#include "CutTexts.h"
#include "TestPaths.h"
#include "assemblyadm/dlgADM.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "fixtures/dlgPallet.h"
#include "opening/QelOpenFiles.h"
#include "platform/AppPaths.h"
#include "platform/Messages.h"
#include "product/ProductBackend.h"
#include "product/trnProduct.h"
#include "server/ServerProcess.h"
#include "stencil/uStencilCreator.h"
#include "widgets/MessageDialog.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace {

QDir gOut;
int gShot = 0;

void wait(int ms) {
  QTimer t;
  t.setSingleShot(true);
  t.start(ms);
  while (t.isActive()) QApplication::processEvents();
}

void grab(QWidget& w, const QString& name) {
  const QString path = gOut.filePath(
      QStringLiteral("corpus-%1-%2.png").arg(++gShot, 2, 10, QLatin1Char('0')).arg(name));
  if (!w.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  std::printf("%s\n", qPrintable(path));
  for (const QString& cut : cutTexts(w)) std::printf("  cut: %s\n", qPrintable(cut));
}

// A window as the user sees it: shown at the screen's size, then pictured.
void picture(QWidget& w, const QString& name) {
  w.resize(w.screen()->availableGeometry().size());
  w.show();
  wait(800);
  grab(w, name);
}

// The modal window that comes up next: pictured once shown, then closed.
void pictureNextModal(const QString& name) {
  QTimer::singleShot(1500, qApp, [name] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      grab(*w, name);
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  applySmokeyQuartzKamri(app);
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  if (argc < 2) return 2;
  gOut = QDir(QString::fromLocal8Bit(argv[1]));
  const QString board = corpusDir() + QStringLiteral("/gerbv/example/hellboard");
  ServerProcess server({QStringLiteral("--seed-board"), board});
  if (!server.Started()) return 3;
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("demo"), kDemoPassword);
  ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
  setProductBackend(&products);
  // Messages show as the program shows them, are pictured, and are answered Yes (the stencil's
  // offer to make paste layers) or with their default button.
  setMessageHandler([](const MessageRequest& r) {
    QTimer::singleShot(700, qApp, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      grab(*box, QStringLiteral("message"));
      QAbstractButton* answer = box->button(QMessageBox::Yes);
      if (!answer) answer = box->defaultButton();
      if (answer)
        answer->click();
      else
        box->reject();
    });
    return showMessageDialog(r);
  });
  const QString number = QStringLiteral("100010");
  const auto record = std::make_unique<TtrnProduct>(dmBrowserZIV().GetProductId(number));
  {
    TfrmStencilCreator form(record.get(), &access);
    form.designer().productNr = number;
    form.FormShow();
    picture(form, QStringLiteral("stencil-creator"));
    // The first frame of the list chosen as a user clicks it: placed around the board.
    for (QTreeWidget* list : form.findChildren<QTreeWidget*>())
      if (list->headerItem() && list->headerItem()->text(0) == QLatin1String("Frame") &&
          list->topLevelItemCount() > 0) {
        list->setCurrentItem(list->topLevelItem(0));
        emit list->itemClicked(list->topLevelItem(0), 0);
        wait(800);
        grab(form, QStringLiteral("stencil-frame-placed"));
        break;
      }
    if (auto* manager = form.findChild<QPushButton*>(QStringLiteral("btnFrameManager"))) {
      pictureNextModal(QStringLiteral("frame-manager"));
      manager->click();
      wait(300);
      grab(form, QStringLiteral("stencil-creator-after-frame-manager"));
    }
  }
  {
    TdlgPallet w;
    w.ApplyMode(TdlgPallet::ModeFor(record.get()));
    w.OpenPalletProduct(record.get());
    picture(w, QStringLiteral("solder-pallet"));
  }
  {
    TdlgADM dlg(nullptr);
    dlg.SetProd(record.get());
    picture(dlg, QStringLiteral("assembly-data-manager"));
  }
  {  // File > Open on the customer's archive with the copper top cut short
    QTemporaryDir files;
    for (const QString& name : QDir(board).entryList(QDir::Files))
      QFile::copy(board + u'/' + name, files.filePath(name));
    QFile front(files.filePath(QStringLiteral("hellboard.front.gbr")));
    front.open(QIODevice::ReadWrite);
    front.resize(front.size() / 2);
    front.close();
    const QString zip = files.filePath(QStringLiteral("hellboard.zip"));
    QProcess::execute(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("cd '%1' && zip -q -j hellboard.zip hellboard.*").arg(files.path())});
    std::unique_ptr<TQelBoard> opened;
    std::unique_ptr<QBuffer> package;
    ShowOpenWarnings(TQelOpenFile::OpenFile(opened, zip, package), zip);
  }
  setProductBackend(nullptr);
  return 0;
}
