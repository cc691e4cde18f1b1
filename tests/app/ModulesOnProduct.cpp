/*
 * Opens one product in the program's modules in turn and records what became of it.
 * OpenInEveryModule fetches the product record and sets the shared fixture services once, then
 * gives each module a block of its own: a fresh NewUserAnswers, the module opened, and a call of
 * add. That call turns the module's board into figures through shownBoard and reads the collected
 * texts while the block's answers still exist. A panel goes through the depanelizer, a single
 * board through the pallet and the two jig dialogs; the entries stand in the order of opening.
 */
#include "ModulesOnProduct.h"

#include "app/BoardOpeners.h"
#include "assemblyadm/dlgADM.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "fixtures/FixtureDesignerWindow.h"
#include "fixtures/dlgDepanel.h"
#include "fixtures/dlgPallet.h"
#include "fixtures/dlgTestJig.h"
#include "fixtures/dlgVelkorJig.h"
#include "orders/NewUserAnswers.h"
#include "platform/Exception.h"
#include "product/trnProduct.h"
#include "stencil/uStencilCreator.h"
#include "viewer/fraQelVwr.h"
#include "widgets/DocumentRegistry.h"

#include <QScopeGuard>

#include <memory>

ShownBoard shownBoard(const TQelBoard* board) {
  ShownBoard shown;
  const TQelStepItem* step = board ? board->Step() : nullptr;
  // Without a board or a step the zeros of ShownBoard stand; a step without an outline layer still
  // reports its copper count.
  if (!step) return shown;
  shown.copper = step->GetCopperLayerCount();
  if (const TQelLayerItem* outline = step->FLayers.GetFirstItemWithLayerID(256)) {
    const TQelBox box = const_cast<TQelLayerItem*>(outline)->CalculateBoundingBox(false);
    // Box sizes are divided by a million to get millimetres: a width of 100,000,000 gives 100.0.
    shown.width = box.GetWidth() / 1e6;
    shown.height = box.GetHeight() / 1e6;
  }
  return shown;
}

std::vector<ModuleOnProduct> OpenInEveryModule(const QString& number, bool isPanel, TdmAccessZIV* access) {
  std::vector<ModuleOnProduct> seen;
  const auto add = [&seen](const char* module, bool opened, const TQelBoard* board, const NewUserAnswers& answers) {
    // A module that did not open is recorded with zeros, whatever board was passed.
    seen.push_back({module, opened, opened ? shownBoard(board) : ShownBoard{}, answers.joined()});
  };
  const auto record = std::make_unique<TtrnProduct>(dmBrowserZIV().GetProductId(number));
  DocumentRegistry openers;
  RegisterBoardOpeners(openers);
  TFixtureDesignerWindow::services() = {};
  TFixtureDesignerWindow::services().Access = access;
  // The services are static, so they are cleared on leaving by an exception too; otherwise access
  // would stay in them after this call.
  const auto resetServices = qScopeGuard([] { TFixtureDesignerWindow::services() = {}; });
  {  // File > Open product, and a double-click in the product browser
    NewUserAnswers answers;
    try {
      std::unique_ptr<QWidget> tab = (*openers.FindProductOpener())(number);
      auto* frame = dynamic_cast<TfraQelVwr*>(tab.get());
      add("Open product", frame != nullptr, frame ? frame->Board() : nullptr, answers);
    } catch (const Exception& e) {  // the main window shows what the opener refuses with
      add("Open product", false, nullptr, answers);
      // The exception's text joins the entry just added, behind a bar if the answers had texts
      // already.
      seen.back().said +=
          (seen.back().said.isEmpty() ? QString() : QStringLiteral("|")) + e.Message();
    }
  }
  {  // Create Stencil
    NewUserAnswers answers;
    TfrmStencilCreator form(record.get(), access);
    form.designer().productNr = number;
    form.FormShow();
    add("Create Stencil", form.designer().loaded, form.designer().StencilBoard, answers);
  }
  if (!isPanel) {
    {  // Solder Pallet
      NewUserAnswers answers;
      TdlgPallet w;
      w.ApplyMode(TdlgPallet::ModeFor(record.get()));
      w.OpenPalletProduct(record.get());
      add("Solder Pallet", w.viewer()->Board() != nullptr, w.viewer()->Board(), answers);
    }
    {  // both test-fixture designers
      NewUserAnswers answers;
      const std::unique_ptr<TdlgVelkorJig> current = TdlgVelkorJig::Prepare(record.get());
      add("Test fixture designer", current != nullptr, current ? current->model().Board() : nullptr, answers);
    }
    {
      NewUserAnswers answers;
      const std::unique_ptr<TdlgTestJig> legacy = TdlgTestJig::Prepare(record.get());
      add("Legacy test fixture designer", legacy != nullptr, legacy ? legacy->model().Board() : nullptr, answers);
    }
  } else {  // Depanelize PCB
    NewUserAnswers answers;
    TdlgDepanel w;
    w.OpenPanelProduct(record.get());
    add("Depanelize PCB", w.panelProduct() == record.get() && w.step(), w.viewer()->Board(), answers);
  }
  {  // the assembly data manager
    NewUserAnswers answers;
    TdlgADM dlg(nullptr);
    dlg.SetProd(record.get());
    add("Assembly data manager", dlg.Viewer()->Board() != nullptr, dlg.Viewer()->Board(), answers);
  }
  return seen;
}
