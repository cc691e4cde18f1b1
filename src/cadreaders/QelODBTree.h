#pragma once

// The layer overview of an ODB++ job in a tree of at least three columns: layer row, board layer,
// member path. The cells carry the tags the import reads back (Qt::UserRole per column): column 0
// the layer item's object ID, column 1 the board layer ID, column 2 the drill span; the row's
// matrix ROW is column 0's Qt::UserRole + 1.

#include <vector>

class QTreeWidget;
struct TODBOverviewRow;

// With fewer than three columns the error "Not enough columns in tree" is shown and the tree is
// left as it was.
void odbPopulateMatrix(const std::vector<TODBOverviewRow>& rows, QTreeWidget& tree);
