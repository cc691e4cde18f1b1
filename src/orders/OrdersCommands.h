#pragma once

class DocumentRegistry;

// The orders' commands of the main window: "Order history and statistics" in the tools menu.
void RegisterOrdersCommands(DocumentRegistry& registry);
