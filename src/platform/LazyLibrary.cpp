#include "platform/LazyLibrary.h"

#include "platform/Exception.h"

#include <dlfcn.h>

void* LazyLibrary::Symbol(const char* name) {
  std::call_once(fOpened, [this] { fHandle = dlopen(fSoName, RTLD_NOW | RTLD_LOCAL); });
  if (!fHandle)
    throw Exception(QStringLiteral("The library %1 is not installed").arg(QString::fromLatin1(fSoName)));
  void* symbol = dlsym(fHandle, name);
  if (!symbol)
    throw Exception(QStringLiteral("The library %1 has no function %2")
                        .arg(QString::fromLatin1(fSoName), QString::fromLatin1(name)));
  return symbol;
}

// The names are the ones the build found (CMakeLists.txt reads them from the libraries linked at
// configure time), so the program opens the same library it was compiled against.
LazyLibrary& libzipLibrary() {
  static LazyLibrary library(QEL_LIBZIP_SONAME);
  return library;
}

LazyLibrary& libarchiveLibrary() {
  static LazyLibrary library(QEL_LIBARCHIVE_SONAME);
  return library;
}
