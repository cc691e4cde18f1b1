// Publishing and scripts in the stencil creator over the local server, for screenshots. Argument
// 1: a folder to save "stencil70-*.png" pictures into: the designer after the demonstration script
// by frame and after a frame script, the publish messages as the user sees them, the script
// manager previewing a demonstration script in a library frame, and the options dialog.

#include "server/ServerProcess.h"
#include "StencilCreatorTestKit.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/AppPaths.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "widgets/MessageDialog.h"
#include "stencil/dlgAutoStencil.h"
#include "stencil/dlgStencilOptions.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilPublish.h"
#include "stencil/uStencilScript.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

using namespace stenciltest;

namespace {

// Drives the real stencil form, script manager and options dialog unattended, against a server
// process it starts itself, and writes each state to a picture. main prepares everything first:
// paths, message handler, server, login, a published product and a saved script. Only then does it
// build the form on that product and step through it. Dialogs that would wait for a user are
// answered by hooks, so the order of setup before form matters. Diagnostics go to stderr, and this
// folder name is shared by main, which sets it, and save, which reads it.
QString gFolder;

// Handling events can post new ones, such as layout followed by paint, so several rounds run. The
// fixed count keeps a widget that keeps posting events from holding the run.
void settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

void save(QWidget& W, const QString& Name) {
  settle();
  const QString path =
      QDir(gFolder).filePath(QStringLiteral("stencil70-") + Name + QStringLiteral(".png"));
  // A failed save, for instance into a folder that does not exist, is only reported; the run goes
  // on and the exit code stays the same.
  if (!W.grab().save(path)) std::fprintf(stderr, "could not save %s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Tarnis Quorvane"));
  if (argc < 2) {
    std::fprintf(stderr, "usage: stencilpublish_demo <picture folder>\n");
    return 2;
  }
  gFolder = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir root;
  // The root has to be set before StencilScriptsFolder is asked for below, so that the script is
  // written under the temporary folder, which is removed when main ends.
  setAppPathsRootForTesting(root.path());
  QDir().mkpath(StencilScriptsFolder());
  // Messages are logged; those named below are shown as the user sees them and pictured.
  std::map<QString, QString> pictured = {
      {QStringLiteral("Two new stencil products created"), QStringLiteral("publish-done")},
      {QStringLiteral("Do you want to create a stencil script"),
       QStringLiteral("publish-script-offer")},
  };
  // A text is matched by its beginning, so "Two new stencil products created: ..." is pictured
  // whatever numbers follow. The answer comes from the return values here, not from what the
  // dialog returned.
  setMessageHandler([&](const MessageRequest& r) {
    std::fprintf(stderr, "message: %s %s\n", qPrintable(r.caption), qPrintable(r.text));
    for (const auto& [start, name] : pictured)
      if (r.text.startsWith(start)) {
        // The timer fires after this loop step, so it takes its own copy of the name.
        const QString shot = name;
        // Started before the dialog opens, because the picture must be taken while
        // showMessageDialog is still waiting. Rejecting the dialog then lets that call return.
        QTimer::singleShot(500, [shot] {
          if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            save(*dialog, shot);
            dialog->reject();
          }
        });
        showMessageDialog(r);
        return r.buttons.isEmpty() ? mrOk : mrFirstCommand + 1;
      }
    return r.buttons.isEmpty() ? (r.kind == MsgKind::Confirm ? mrNo : mrOk) : mrFirstCommand + 1;
  });
  // Answers the owner question with 0 and leaves the text argument untouched, so no dialog waits
  // for input.
  setStencilOwnerDialog([](const QString&, const QString&, QString&) { return 0; });

  // Declared before access, browser and form, so it is destroyed after them.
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
  // The buffer reads from archive without copying it, so archive must outlive the upload.
  QBuffer zip(&archive);
  zip.open(QIODevice::ReadOnly);
  TdmBrowserZIV browser(access);
  const int id = browser.PublishProduct(
      QStringLiteral("ProductName=SE_SG_IF_V2\r\nProductTypeID=1\r\nProductNumber=4711"), 0, &zip,
      {});
  TtrnProduct prod(QStringLiteral("ProductName=SE_SG_IF_V2"));
  prod.SetProdID(id);

  TStencilScriptSettings frame;
  frame.FrameId = -1;
  frame.SizeX = frame.SizeY = 584LL * kMm;
  frame.Thickness = 120;
  frame.SameLocation = false;
  frame.JoinDistance = 20 * kMm;
  frame.MirrorBottom = true;
  frame.MirrorHorizontally = true;
  frame.AdjustGlobal = true;
  frame.Adjustment = -10;
  // Stored under the name that RunScriptFile is given later, so it must be saved before that call.
  SaveStencilScript(StencilScriptsFolder(), QStringLiteral("Frame584"), frame,
                    TStScriptWriter::Designer);

  TfrmStencilCreator form(&prod, &access);
  form.designer().productNr = QStringLiteral("4711");
  form.resize(1500, 950);
  form.move(0, 0);
  form.show();
  form.FormShow();
  CreatorDesigner& d = form.designer();
  form.RunScriptFile(QStringLiteral("TrnDemoByFrame"));
  form.InsertPanelExecute(2);
  save(form, QStringLiteral("designer-demobyframe"));
  form.RunScriptFile(QStringLiteral("Frame584"));
  d.ShowLayers({}, 1, true, StLayerFrame);
  save(form, QStringLiteral("designer-script"));

  // The script manager on the demonstration script by centre, in the first company frame.
  {
    TdlgAutoStencil* shown = nullptr;
    // Takes the place of running the dialog for a user: it shows, pictures and hides it, then
    // returns.
    form.scriptManagerExec = [&](TdlgAutoStencil& Dialog) {
      shown = &Dialog;
      Dialog.resize(1300, 900);
      Dialog.show();
      Dialog.FormShow();
      const QList<QTreeWidgetItem*> demo =
          Dialog.eltScripts->findItems(QStringLiteral("TrnDemoByCenter"), Qt::MatchExactly);
      if (!demo.isEmpty()) Dialog.eltScripts->setCurrentItem(demo.first());
      if (TQelBoard* b = Dialog.previewBoard())
        for (const int32_t id : {StLayerFrame, StLayerPasteTop, 2054, 2055}) {
          TQelLayerItem* l = StencilLayer(*b, id);
          // A layer the preview lacks prints a default box instead of being dereferenced.
          const TQelBox box = l ? l->CalculateBoundingBox(true) : TQelBox();
          std::fprintf(stderr, "layer %d: %d %d %d %d\n", id, box.W, box.S, box.E, box.N);
        }
      save(Dialog, QStringLiteral("script-manager"));
      Dialog.MirrorPreviewBottom(false);
      Dialog.rbPlaceFrame->setChecked(true);
      save(Dialog, QStringLiteral("script-manager-edited"));
      Dialog.hide();
    };
    form.AutoScriptManagerExecute();
    // The pointer is only tested for null here, since the dialog may be gone by now.
    std::fprintf(stderr, "script manager shown: %s\n", shown ? "yes" : "no");
  }

  // Publishing both sides; the script offer comes because "Frame584" was applied? It was: clear it
  // so the user sees the offer as after a hand-made design.
  static_cast<QLineEdit*>(form.control(QStringLiteral("edtIdTopName")))
      ->setText(QStringLiteral("SE_SG_IF_V2 top"));
  // The cast is unchecked: the control name must exist and belong to a widget of this type.
  static_cast<QLineEdit*>(form.control(QStringLiteral("edtIdBotName")))
      ->setText(QStringLiteral("SE_SG_IF_V2 bottom"));
  static_cast<QCheckBox*>(form.control(QStringLiteral("cbStencilTop")))->setChecked(true);
  static_cast<QCheckBox*>(form.control(QStringLiteral("cbStencilBot")))->setChecked(true);
  d.fScriptTxt.clear();
  // Messages raised during this call pass through the handler above, which takes the publish
  // pictures.
  const QString result = form.PublishStencils();
  std::fprintf(stderr, "publish: %s; products %s\n", qPrintable(result),
               qPrintable(form.publishedNumbers().join(", ")));

  // The options dialog.
  TdlgStencilOptions options({QStringLiteral("Choose stencil thickness"), QStringLiteral("100"),
                              QStringLiteral("120"), QStringLiteral("150"), QStringLiteral("30*")});
  // Shown without a modal loop, so control returns at once and save can grab it.
  options.show();
  save(options, QStringLiteral("options"));
  return 0;
}
