#include "Commands.h"

#include <QCoreApplication>
#include <QTextStream>
#ifdef QELTOOL_GUI
#include <QGuiApplication>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

#ifdef QELTOOL_SIBLING
// The program that holds a command this one lacks, decided from the raw arguments before any Qt
// set-up, which the program started in this one's place does again: a picture goes to the lean
// program that links only the drawing core; every other command this program lacks, and the help
// that lists them all, go to the program that holds every command.
const char* siblingFor(int argc, char** argv) {
#ifdef QELTOOL_PICTURES
  if (argc >= 2 && std::strcmp(argv[1], "png") == 0) return QELTOOL_PICTURES;
#endif
  if (argc < 2 || !findCommand(QString::fromLocal8Bit(argv[1]))) return QELTOOL_SIBLING;
  return nullptr;
}

#ifdef QELTOOL_PICTURES
// A picture's buffers are megabytes (the canvas, its copy, the palette picture) and the model
// fills megabytes more: faulted in 4 KB at a time they cost the picture program a tenth of its
// time and more. glibc reads its tunables only when a program starts, so the picture program is
// started with its large allocations in huge pages, unless the caller chose otherwise.
void askForHugePages() {
  constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb")) return;
  const std::string value =
      tunables && *tunables ? std::string(tunables) + ':' + kHugePages : kHugePages;
  ::setenv("GLIBC_TUNABLES", value.c_str(), 1);
}
#endif

// The sibling replaces this process, so its output and exit code reach the caller unchanged.
// Returns only when it cannot be started: 1 after a message when it is there but fails to
// start, -1 when it is missing (a build without the GUI libraries), so that the driver answers
// as for any unknown command.
int execSibling(const char* name, char** argv) {
  std::string path(PATH_MAX, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || std::size_t(length) >= path.size()) return -1;
  path.resize(std::size_t(length));
  path.replace(path.rfind('/') + 1, std::string::npos, name);
  if (::access(path.c_str(), X_OK) != 0) return -1;
  ::execv(path.c_str(), argv);
  std::fprintf(stderr, "qeltool: cannot start %s: %s\n", path.c_str(), std::strerror(errno));
  return 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef QELTOOL_SIBLING
  if (const char* sibling = siblingFor(argc, argv)) {
#ifdef QELTOOL_PICTURES
    if (std::strcmp(sibling, QELTOOL_PICTURES) == 0) askForHugePages();
#endif
    if (const int failed = execSibling(sibling, argv); failed > 0) return failed;
  }
#endif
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
  return runQeltool(args, out, err);
}
