/*
 * Decides what publishing and pricing a panel need and returns the answers as values and texts for
 * the caller to act on. The functions work independently, except that PanelQuoteRecord takes its
 * build-up text from QuoteBuildupText. The only shared state is the quotation dialog, held in a
 * static that setPanelQuoteDialog swaps and panelQuoteDialog exposes by reference.
 */
#include "panel/PanelPublishRules.h"

#include "product/trnProduct.h"

#include <QFileInfo>

int32_t PanelProductType(int32_t baseType, bool severalProducts) {
  const int32_t panel = severalProducts ? 4 : 3;
  // Types 2, 6, 10 and 14 are in no group and come back unchanged. Base 7 with several products
  // gives 4 + 4 = 8.
  switch (baseType) {
    case 1: case 3: case 4: return panel;
    case 5: case 7: case 8: return panel + 4;
    case 9: case 11: case 12: return panel + 8;
    case 13: case 15: case 16: return panel + 12;
    default: return baseType;
  }
}

// One "\n" for each line break: a "\n\r" pair would leave a stray carriage return after each break.
TabCheck CheckPanelTabs(int minTabCount, bool alternative) {
  const QString advice = alternative ? QStringLiteral(
                                           "\nAlternatively, you may choose to manufacture as "
                                           "individual boards (with the button on the panel "
                                           "properties page).")
                                     : QString();
  if (minTabCount <= 0)
    return {false,
            QStringLiteral("You must specify at least one break-off tab per board in order for this "
                           "product to be manufactured as a panel.") +
                advice,
            false};
  if (minTabCount < 3)
    return {true,
            QStringLiteral("You have not specified enough break-off tabs to give the panel "
                           "sufficient mechanical strength.\nYou should specify at least 3 tabs "
                           "per board.") +
                advice + QStringLiteral("\nContinue anyway?"),
            true};
  // With three tabs or more the defaults of TabCheck mean go ahead without a message.
  return {};
}

CommonOwner FindCommonOwner(qsizetype count,
                            const std::function<ProductOwner(qsizetype)>& ownerOf,
                            int32_t ownCompany) {
  CommonOwner owner;
  for (qsizetype i = 0; i < count; ++i) {
    const ProductOwner found = ownerOf(i);
    if (!found || found->first == owner.id) continue;
    // A product without an owner differs from a set candidate as any other owner does.
    if (owner.id != 0) return {};
    owner = {found->first, found->second};
  }
  if (owner.id == ownCompany) return {};
  return owner;
}

QString QuoteBuildupText(int copperLayers) {
  if (copperLayers <= 0) return QStringLiteral("x");
  if (copperLayers == 1) return QStringLiteral("x 35");
  // The two 18 ends are the outer layers, so only the inner ones repeat: 4 layers give "P 18 x 35
  // x 35 x 18 P", 2 give "P 18 x 18 P".
  return QStringLiteral("P 18 x ") + QStringLiteral("35 x ").repeated(copperLayers - 2) +
         QStringLiteral("18 P");
}

std::unique_ptr<TtrnProduct> PanelQuoteRecord(const QString& panelNVPs,
                                              const QString& prodNr,
                                              int copperLayers,
                                              bool officeUser) {
  auto record = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
  // Has to come first: the setters below overwrite what the panel's text brought in, and the
  // build-up test looks at its result.
  record->SetNVPs(panelNVPs);
  record->SetName(QStringLiteral("Panelized ") + QFileInfo(prodNr).fileName());
  record->SetArticle(QString());
  record->SetDescription(QString());
  record->SetProdNr(QString());
  record->SetPrevOrders(QString());
  record->SetProdID(0);
  if (record->Buildup().isEmpty()) {
    // Four copper layers give style "4001".
    record->SetStyleName(QString::number(copperLayers * 1000 + 1));
    record->SetBuildup(QuoteBuildupText(copperLayers));
  }
  record->SetPanelState(officeUser ? 2 : 4);
  return record;
}

namespace {
PanelQuoteDialog& quoteDialog() {
  static PanelQuoteDialog dialog;
  return dialog;
}
}  // namespace

PanelQuoteDialog setPanelQuoteDialog(PanelQuoteDialog dialog) {
  // Moving leaves the stored function in an unspecified state, which the assignment on the next
  // line ends.
  PanelQuoteDialog previous = std::move(quoteDialog());
  quoteDialog() = std::move(dialog);
  return previous;
}

const PanelQuoteDialog& panelQuoteDialog() { return quoteDialog(); }
