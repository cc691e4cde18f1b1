/*
 * Keeps file IDs and layer items paired in insertion order. Lookups run from the back, so a later
 * entry hides an earlier one with the same ID.
 */
#include "camimport/ImportLayers.h"

#include "board/QelData.h"

#include <algorithm>

// Duplicates are accepted; the returned index holds only until an earlier entry is removed.
int TImportLayers::Add(const TImportLayer& itm) {
  FItems.push_back(itm);
  return Count() - 1;
}

TQelLayerItem* TImportLayers::FileLayer(int32_t fid) const {
  const int i = IndexOfFileID(fid);
  return i < 0 ? nullptr : FItems[static_cast<size_t>(i)].LayerItem;
}

TQelLayerItem* TImportLayers::LayerByID(int32_t id) const {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (it->LayerItem && it->LayerItem->LayerID() == id) return it->LayerItem;
  return nullptr;
}

int TImportLayers::IndexOf(const TQelLayerItem* itm) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (FItems[static_cast<size_t>(i)].LayerItem == itm) return i;
  return -1;
}

int TImportLayers::IndexOfFileID(int32_t id) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (FItems[static_cast<size_t>(i)].FileID == id) return i;
  return -1;
}

// An empty table gives 1000; IDs 5 and 1004 give 1005.
int32_t TImportLayers::NextFileID() const {
  int32_t result = 1000;
  for (const TImportLayer& e : FItems) result = std::max(result, e.FileID + 1);
  return result;
}

// Only the last match goes, so an earlier duplicate becomes visible again.
void TImportLayers::Remove(int32_t fid) {
  const int i = IndexOfFileID(fid);
  if (i >= 0) FItems.erase(FItems.begin() + i);
}

void TImportLayers::RemoveItem(const TQelLayerItem* itm) {
  std::erase_if(FItems, [itm](const TImportLayer& e) { return e.LayerItem == itm; });
}

// Changes every entry with this ID and does not free the old items.
void TImportLayers::ReplaceLayerItem(int32_t fid, TQelLayerItem* img) {
  for (TImportLayer& e : FItems)
    if (e.FileID == fid) e.LayerItem = img;
}
