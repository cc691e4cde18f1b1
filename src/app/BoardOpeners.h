#pragma once

class DocumentRegistry;

// Registers the board viewer as the main window's way of opening documents: native board
// streams, product files, zip archives of CAM files, Gerber, drill and XYR files, and products by
// number. Each document opens in a viewer frame of its own.
void RegisterBoardOpeners(DocumentRegistry& registry);
