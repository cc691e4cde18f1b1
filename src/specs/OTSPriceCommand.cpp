/*
 * Offers price editing of off-the-shelf products as a menu command. Its action asks for a number,
 * looks up the id, runs EditOTSPrice and stores the product only if the dialog was accepted.
 */
#include "specs/OTSPriceCommand.h"

#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/ProductNumberQuestion.h"
#include "product/ProductBackend.h"
#include "product/trnProduct.h"
#include "specs/dlgEditProd.h"

using namespace Qt::StringLiterals;

bool EditOTSPrice(TtrnProduct& p) {
  if (!p.IsOTS()) {
    ShowMsg(u"Product "_s + p.ProdNr() + u" is not an off-the-shelf product"_s, MsgKind::Error);
    return false;
  }
  return TdlgEditProd::ModifyProduct(p, 3);
}

DocumentRegistry::ModuleCommand OTSPriceCommand(std::function<QString()> selected,
                                                std::function<void(const QString&)> changed) {
  constexpr int kAllowOffice = 10;
  // Both callbacks are captured by copy, since the action runs after this function has returned.
  const auto run = [selected, changed] {
    const QString nr = AskProductNumber(u"Off-the-shelf price"_s, selected ? selected() : QString());
    if (nr.isEmpty()) return;
    // An Exception from the lookup, the editing or the storing ends in a message, and when storing
    // throws, changed is not called.
    try {
      const int32_t id = requireProductBackend().GetProductId(nr);
      if (id <= 0) {
        ShowMsg(u"Product "_s + nr + u" was not found"_s, MsgKind::Error);
        return;
      }
      TtrnProduct p(id);
      if (!EditOTSPrice(p)) return;
      p.UpdateToDb();
      if (changed) changed(nr);
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  };
  return {u"Off-the-shelf &price\u2026"_s,
          {},
          u"Edit the price elements of an off-the-shelf product"_s,
          kAllowOffice,
          true,
          run};
}
