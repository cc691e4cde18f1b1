#pragma once

class DocumentRegistry;

// "Open quotation...": asks a quotation number and shows it in the quotation viewer, whose
// prices go into the main window's cart.
void RegisterQuoteVwrCommands(DocumentRegistry& registry);
