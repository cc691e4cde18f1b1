#include "fileset/OutlineGuess.h"

#include "board/OutlineGaps.h"
#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "fileset/ImportFiles.h"
#include "platform/Exception.h"
#include "readers/QelInParser.h"

#include <QBuffer>

#include <algorithm>
#include <memory>
#include <vector>

bool DrawsOutlineAround(const TQelLayerItem& layer, const TQelBox& copper) {
  if (copper.ZeroExtent()) return false;
  std::vector<TQelPoint> ends;
  TQelBox drawn = TQelBox::Cleared();
  for (qsizetype k = 0; k < layer.SetCount(); ++k) {
    const TQelListFeature& fs = layer.FSets.GetItem(k)->Features();
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      auto* s = dynamic_cast<TQelFeSegment*>(fs.GetItem(i));
      if (!s) return false;  // pads or regions: a drawing or artwork, not a cutting line
      ends.push_back(s->Location());
      ends.push_back(s->EndLocation());
      drawn.Union(s->CalculateBoundingBox());
    }
  }
  if (ends.size() < 2) return false;
  std::sort(ends.begin(), ends.end(), [](TQelPoint a, TQelPoint b) { return a.X < b.X; });
  // Every end must have another end beside it: an open line or a text stroke has a loose end.
  std::vector<bool> met(ends.size(), false);
  for (size_t i = 0; i < ends.size(); ++i)
    for (size_t j = i + 1; j < ends.size() && int64_t(ends[j].X) - ends[i].X <= kGapJoined; ++j)
      if (ends[i].Colocated(ends[j], kGapJoined, kGapJoined)) met[i] = met[j] = true;
  if (std::find(met.begin(), met.end(), false) != met.end()) return false;
  const TQelBoxCheckResult around = drawn.Check(copper);
  return around == crSurrounds || around == crIdentical;
}

qsizetype LoneOutline(const std::vector<const TQelLayerItem*>& unlinked, const TQelBox& copper) {
  qsizetype found = -1;
  for (size_t i = 0; i < unlinked.size(); ++i) {
    if (!unlinked[i] || !DrawsOutlineAround(*unlinked[i], copper)) continue;
    if (found >= 0) return -1;  // two candidates: the user knows better
    found = qsizetype(i);
  }
  return found;
}

qsizetype LoneOutlineFile(const TImportFiles& files, const TQelBox& copper) {
  // An outline is a few hundred strokes; a file far larger is artwork, not worth reading twice.
  constexpr qint64 kLargestOutline = 1 << 20;
  std::vector<std::unique_ptr<TQelLayerItem>> read;
  std::vector<qsizetype> index;  // of each read layer in files
  for (qsizetype i = 0; i < files.Count(); ++i) {
    const TImportFile& f = *files[i];
    if (f.Layer().ID > 0 || f.FileType() != ftXGerber || f.Stream().size() > kLargestOutline)
      continue;
    QBuffer bytes;
    bytes.open(QIODevice::ReadWrite);
    f.GetOrgStream(bytes);
    bytes.seek(0);
    QString report;
    std::unique_ptr<TQelLayerItem> layer;
    try {
      layer = TQelInParser::Parse(bytes, f.Name(), 0, report);
    } catch (const Exception&) {
      continue;  // a file that cannot be read is no outline; linking it by hand says why
    }
    if (!layer) continue;
    read.push_back(std::move(layer));
    index.push_back(i);
  }
  std::vector<const TQelLayerItem*> layers;
  for (const auto& layer : read) layers.push_back(layer.get());
  const qsizetype lone = LoneOutline(layers, copper);
  return lone < 0 ? -1 : index[size_t(lone)];
}
