/*
 * Keeps registrations in two maps keyed by file kind, one product opener and several lists in
 * order of registration. A second registration for a kind, or of the product opener, replaces the
 * first, while the lists only grow. The finders return pointers into the maps, which stay valid
 * when other kinds are added.
 */
#include "widgets/DocumentRegistry.h"

#include <QWidget>

#include <utility>

void DocumentRegistry::RegisterFileOpener(TFileType kind, FileOpener opener) {
  fFiles[kind] = std::move(opener);
}

void DocumentRegistry::RegisterHandOff(TFileType kind, HandOff handOff) {
  fHandOffs[kind] = std::move(handOff);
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

void DocumentRegistry::RegisterLoginHook(std::function<void()> hook) { fLoginHooks.push_back(std::move(hook)); }

void DocumentRegistry::NotifyLogin() const {
  for (const auto& hook : fLoginHooks) hook();
}

void DocumentRegistry::RegisterCloseQuestion(std::function<bool()> mayClose) {
  fCloseQuestions.push_back(std::move(mayClose));
}

bool DocumentRegistry::MayClose() const {
  // The first refusal ends the round, so later questions are not asked; with no question
  // registered the window may close.
  for (const auto& mayClose : fCloseQuestions)
    if (!mayClose()) return false;
  return true;
}

const DocumentRegistry::FileOpener* DocumentRegistry::FindFileOpener(TFileType kind) const {
  const auto found = fFiles.find(kind);
  return found == fFiles.end() ? nullptr : &found->second;
}

const DocumentRegistry::HandOff* DocumentRegistry::FindHandOff(TFileType kind) const {
  const auto found = fHandOffs.find(kind);
  // An entry without an open function counts as none, so callers may call open untested.
  return found == fHandOffs.end() || !found->second.open ? nullptr : &found->second;
}

// Built at the first call, so it exists whichever module registers first.
DocumentRegistry& documentRegistry() {
  static DocumentRegistry registry;
  return registry;
}
