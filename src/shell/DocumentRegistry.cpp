/*
 * Collects what modules register: one opener per file kind, a single product opener, and lists of
 * commands, panes and tools in order of registration. documentRegistry() hands out one shared
 * instance, created on the first call.
 */
#include "shell/DocumentRegistry.h"

#include <QWidget>

#include <utility>

void DocumentRegistry::RegisterFileOpener(TFileType kind, FileOpener opener) {
  // Registering a kind again replaces its opener.
  fFiles[kind] = std::move(opener);
}

void DocumentRegistry::RegisterProductOpener(ProductOpener opener) {
  fProduct = std::move(opener);
}

void DocumentRegistry::RegisterModule(ModuleCommand command) {
  fModules.push_back(std::move(command));
}

void DocumentRegistry::RegisterPane(Pane pane) {
  fPanes.push_back(std::move(pane));
}

void DocumentRegistry::RegisterTool(ModuleCommand command) { fTools.push_back(std::move(command)); }

const DocumentRegistry::FileOpener* DocumentRegistry::FindFileOpener(TFileType kind) const {
  const auto found = fFiles.find(kind);
  return found == fFiles.end() ? nullptr : &found->second;
}

DocumentRegistry& documentRegistry() {
  static DocumentRegistry registry;
  return registry;
}
