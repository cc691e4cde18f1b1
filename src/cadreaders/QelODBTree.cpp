/*
 * Rebuilds the layer overview as one top-level tree item per row, with the row's hint on its three
 * cells and its tags stored in the item data.
 */
#include "cadreaders/QelODBTree.h"

#include "cadreaders/QelODBParser.h"
#include "platform/Messages.h"

#include <QBrush>
#include <QTreeWidget>

void odbPopulateMatrix(const std::vector<TODBOverviewRow>& rows, QTreeWidget& tree) {
  if (tree.columnCount() < 3) {
    ShowMsg(QStringLiteral("Not enough columns in tree"), MsgKind::Error);
    return;
  }
  // Painting stays off while the items are replaced, so a return added between here and the
  // re-enabling below would leave the tree frozen.
  tree.setUpdatesEnabled(false);
  tree.clear();
  for (const TODBOverviewRow& r : rows) {
    auto* item = new QTreeWidgetItem(&tree, {r.text, r.layer, r.path});
    item->setData(0, Qt::UserRole, r.qelID);
    item->setData(0, Qt::UserRole + 1, r.rowTag);
    item->setData(1, Qt::UserRole, r.layerID);
    item->setData(2, Qt::UserRole, r.depthID);
    for (int c = 0; c < 3; ++c) {
      item->setToolTip(c, r.hint);
      if (r.notBoard) item->setForeground(c, tree.palette().color(QPalette::Link));  // a link to a layer
    }
  }
  tree.setUpdatesEnabled(true);
  // Layer names such as "SOLDERMASK_TOP" and "Solder mask top" are read whole, not cut.
  for (int c = 0; c < tree.columnCount(); ++c) tree.resizeColumnToContents(c);
}
