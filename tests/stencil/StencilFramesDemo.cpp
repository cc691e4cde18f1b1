// The frame manager and the frame editor over the local server, for a look or for screenshots.
// Argument 1: a folder to save "stencil69-frame-manager.png" and "stencil69-frame-editor.png"
// into; without it the manager stays open.

#include "server/ServerProcess.h"
#include "backend/dmAccessZIV.h"
#include "platform/Messages.h"
#include "stencil/formAEStencilFrame.h"
#include "stencil/frmStencilManager.h"
#include "stencil/uStencilFrameStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <cstdio>

// Shows the frame manager and then the frame editor on one shared frame list, read through a
// server that this program starts itself. The order matters: the server has to be up before the
// login, and the login comes before the frames are loaded. With a folder, both windows are grabbed
// into PNG files. Without one, the manager runs until it is closed, its result becomes the exit
// code and the editor is never built.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  // Messages are printed and answered at once, so an unattended run does not stop at a dialog: Yes
  // to a confirmation, Ok to the rest, and the first command where the request brings its own
  // buttons.
  setMessageHandler([](const MessageRequest& r) {
    std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
    return r.buttons.isEmpty() ? (r.kind == MsgKind::Confirm ? mrYes : mrOk) : mrFirstCommand;
  });
  ServerProcess server;
  if (!server.Started()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
    return 1;
  }
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("demo"), kDemoPassword);
  TStencilFrameList frames;
  LoadStencilFrames(frames);

  // Handling one event can post others, such as layout and repaint after show, so several passes
  // run before a window is grabbed.
  const auto settle = [] {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  };
  const auto focus = [](QTreeWidget* tree, int id) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
        tree->setCurrentItem(tree->topLevelItem(i));
  };
  TfrmStencilManager manager(frames, QString());
  manager.resize(1400, 800);
  manager.show();
  settle();
  focus(manager.trFrames, 1001);
  settle();
  if (folder.isEmpty()) return manager.exec();
  manager.grab().save(QDir(folder).filePath(QStringLiteral("stencil69-frame-manager.png")));

  TformAEStencilFrame editor(frames, QString(), -1);
  editor.resize(1400, 900);
  editor.show();
  settle();
  focus(editor.trFrames, 1001);
  editor.edtName->setText(QStringLiteral("Demo frame 584"));
  editor.btnAddKeep->click();
  editor.cbTxt[size_t(FrameTextBox::Free)]->click();
  editor.edtFreeText->setText(QStringLiteral("Demo Electronics line 2"));
  editor.seTextHeight->setText(QStringLiteral("8"));
  editor.boardMouseDown(TQelPoint(250000000, 540000000));
  editor.boardMouseUp(TQelPoint(250000000, 540000000));
  settle();
  editor.grab().save(QDir(folder).filePath(QStringLiteral("stencil69-frame-editor.png")));
  return 0;
}
