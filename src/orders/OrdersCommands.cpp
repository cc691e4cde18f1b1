/*
 * Describes the order history command and moves it into the registry; ShowHistory is called only
 * when the command is run, not at registration.
 */
#include "orders/OrdersCommands.h"

#include "orders/dlgOrderHist.h"
#include "widgets/DocumentRegistry.h"

void RegisterOrdersCommands(DocumentRegistry& registry) {
  DocumentRegistry::ModuleCommand history;
  history.caption = QStringLiteral("Order history and statistics");
  history.hint = QStringLiteral("Every order of your company by period, with totals and charts");
  history.online = true;
  history.run = [] { TdlgOrderHist::ShowHistory(); };
  registry.RegisterTool(std::move(history));
}
