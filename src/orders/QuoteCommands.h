#pragma once

#include <QString>

class DocumentRegistry;
class QWidget;
class TtrnProduct;

// The product viewer's "Quotation" sheet for a product: the quotation frame's wrapper over a copy
// of it; the office record is loaded when the sheet is first shown.
QWidget* NewProductQuoteTab(const TtrnProduct& product, QWidget* parent);

// Reads a CircuitData package and quotes its product in the quotation dialog. The package's
// messages are shown once; a package that cannot be read is told as "could not read <file>:
// <reason>". False when nothing was quoted.
bool QuoteFromCircuitDataFile(const QString& path);

// The quotations' places in the program: the panel editor's price command opens the quotation
// dialog, and the tools menu gets "Quote from CircuitData file...".
void RegisterQuoteCommands(DocumentRegistry& registry);
