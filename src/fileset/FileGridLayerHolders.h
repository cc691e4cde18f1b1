#pragma once

#include "fileset/FileGrid.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

// The set's files by the layer they are linked to, for linking many files in a row. Links made in
// between are added; an entry of a file linked elsewhere since is passed over.
class TFileGrid::LayerHolders {
public:
  explicit LayerHolders(const TImportFiles& files) : fFiles(files) {
    for (qsizetype i = 0; i < files.Count(); ++i) Linked(i);
  }
  void Linked(qsizetype index) {
    const int32_t layer = fFiles[index]->Layer().ID;
    if (layer > 0) fByLayer.insert(layer, index);
  }
  bool IsLinked(int32_t layer) const {
    for (auto [it, end] = fByLayer.equal_range(layer); it != end; ++it)
      if (fFiles[*it]->Layer().ID == layer) return true;
    return false;
  }
  // Lowest index first, as a pass over the set would find them.
  std::vector<qsizetype> Of(int32_t layer) const {
    std::vector<qsizetype> found;
    for (auto [it, end] = fByLayer.equal_range(layer); it != end; ++it)
      if (fFiles[*it]->Layer().ID == layer) found.push_back(*it);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }
  // Whether the pass is yet to say that all user layers are taken: once a pass, not once a file
  // (an archive of a thousand such files would otherwise raise a thousand message boxes).
  bool FirstToldUserLayersFull() const { return !std::exchange(fToldUserLayersFull, true); }

private:
  const TImportFiles& fFiles;
  QMultiHash<int32_t, qsizetype> fByLayer;
  mutable bool fToldUserLayersFull = false;
};
