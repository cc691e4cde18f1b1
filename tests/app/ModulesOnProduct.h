#pragma once

#include <QString>

#include <string>
#include <vector>

class TQelBoard;
class TdmAccessZIV;

// What a module shows of a product's board: its copper layers and the size of its outline (a flat
// panel's outline holds the frame around its boards), in millimetres.
struct ShownBoard {
  int copper = 0;
  double width = 0, height = 0;
};
ShownBoard shownBoard(const TQelBoard* board);

// A module opened on a product as a user opens it: what it showed, and what it said meanwhile.
struct ModuleOnProduct {
  std::string module;
  bool opened = false;
  ShownBoard shown;
  QString said;  // every message and question, joined by '|'
};

// Opens a published product in every module that works on it: the product's tab (File > Open
// product, the browser's double-click), Create Stencil, Solder Pallet and both test-fixture
// designers (a board) or Depanelize PCB (a panel), and the assembly data manager. Kept apart from
// the import's sources: the stencil's and the import's selection modes share their names.
std::vector<ModuleOnProduct> OpenInEveryModule(const QString& number, bool isPanel, TdmAccessZIV* access);
