#pragma once

#include "widgets/DocumentRegistry.h"

#include <functional>

class TtrnProduct;

// Price administration of off-the-shelf products: the product dialog with the kind's own price,
// a tree of price elements whose entries open the price element editor (and from it the curve
// editor and the selector panel).

// Edits p's price; false, after telling the user, when p is no off-the-shelf product, and false on
// Cancel.
bool EditOTSPrice(TtrnProduct& p);

// The main window's "Off-the-shelf &price…" for sales-office users: asks for the product number
// (the browser's selection proposed), edits its price and stores the product on the server;
// changed(number) follows a stored change.
DocumentRegistry::ModuleCommand OTSPriceCommand(std::function<QString()> selected,
                                                std::function<void(const QString&)> changed);
