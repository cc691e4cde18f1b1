#pragma once

#include <mutex>

// A shared library opened on first use, its functions looked up by name. libzip and libarchive
// bring a dozen libraries with them (libcrypto among them), and binding them at start-up costs
// every command of the command-line tool, though only the commands that touch archives use them.
class LazyLibrary {
public:
  explicit LazyLibrary(const char* soName) : fSoName(soName) {}
  // The function's address; throws Exception when the library or the function is missing.
  void* Symbol(const char* name);

private:
  const char* fSoName;
  std::once_flag fOpened;
  void* fHandle = nullptr;
};

LazyLibrary& libzipLibrary();
LazyLibrary& libarchiveLibrary();

// Calls the library's own function through a pointer looked up once per call site. Used by the
// lazy headers below as `#define zip_open QEL_LAZY(libzipLibrary, zip_open)`: inside its own
// expansion the name is not expanded again, so the declaration from the library's header types it.
#define QEL_LAZY(library, fn)                                                     \
  (*[] {                                                                          \
    static auto* const bound = reinterpret_cast<decltype(&::fn)>(library().Symbol(#fn)); \
    return bound;                                                                 \
  }())
