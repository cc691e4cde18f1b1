#include "Commands.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#ifdef QELTOOL_GUI
#include <QGuiApplication>
#endif

#include <cerrno>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// The PDF commands measure text with the font database, which needs a GUI application (no
// display); the others keep the plain one, whose standard error stays quiet.
bool needsGui(int argc, char** argv) {
  if (argc < 2) return false;
  for (const char* name : {"frame", "quote", "orderconf", "stackup", "drawing", "traveller", "docset",
                           "package", "camcheck"})
    if (std::strcmp(argv[1], name) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<QCoreApplication> app;
#ifdef QELTOOL_GUI
  if (needsGui(argc, argv)) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
#else
  (void)needsGui;
#endif
  if (!app) app = std::make_unique<QCoreApplication>(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  QTextStream out(stdout);
  QTextStream err(stderr);
#ifdef QELTOOL_SIBLING
  // A command this program lacks, and the help that lists them all, are the sibling's: it
  // replaces this process, so its output and exit code reach the caller unchanged. Without the
  // sibling (a build without the GUI libraries) the driver answers as for any unknown command.
  if (args.isEmpty() || !findCommand(args.first())) {
    const QByteArray sibling =
        QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/" QELTOOL_SIBLING));
    if (::access(sibling.constData(), X_OK) == 0) {
      ::execv(sibling.constData(), argv);
      err << "qeltool: cannot start " << QFile::decodeName(sibling) << ": " << std::strerror(errno)
          << '\n';
      return 1;
    }
  }
#endif
  return runQeltool(args, out, err);
}
