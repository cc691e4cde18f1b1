#pragma once

// The graphic editor's file table: which parsed layer item stands for which import file. The
// entries only refer to their items; the board that shows them owns them.

#include <cstddef>
#include <cstdint>
#include <vector>

class TQelLayerItem;

struct TImportLayer {
  int32_t FileID = 0;
  TQelLayerItem* LayerItem = nullptr;

  static TImportLayer Create(int32_t fid, TQelLayerItem* itm) { return {fid, itm}; }
};

// Every lookup scans the whole table and answers with the last match.
class TImportLayers {
public:
  int Add(const TImportLayer& itm);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TQelLayerItem* FileLayer(int32_t fid) const;
  TImportLayer GetItem(int index) const { return FItems.at(static_cast<size_t>(index)); }
  TQelLayerItem* LayerByID(int32_t id) const;
  int IndexOf(const TQelLayerItem* itm) const;
  int IndexOfFileID(int32_t id) const;
  // The largest file ID plus one, but at least 1000: the editor's own files never meet the
  // file list's numbers.
  int32_t NextFileID() const;
  void Remove(int32_t fid);
  // Drops every entry that refers to itm (an item the board has freed).
  void RemoveItem(const TQelLayerItem* itm);
  void ReplaceLayerItem(int32_t fid, TQelLayerItem* img);
  void SetItem(int index, const TImportLayer& itm) { FItems.at(static_cast<size_t>(index)) = itm; }

private:
  std::vector<TImportLayer> FItems;
};
