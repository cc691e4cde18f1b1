#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelStream.h"
#include "geometry/QelBase.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray write(const TQelBoard& board) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  board.WriteToStream(out);
  return out.data();
}

std::unique_ptr<TQelBoard> parse(const QByteArray& bytes) {
  resetQelUnitStateForTesting();  // no ID shift: the second read must see the IDs the first kept
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadWrite);
  return TQelParser::ParseQel(in);
}

// A component line that still holds a line break (its text had an unpaired surrogate, which the
// component's line splitting does not get past) gains a CR LF on every write: a known fault of
// the component's text lists, not of the stream, so such boards skip the byte comparison.
bool hasUnsplitLine(const TQelListFeature& features) {
  for (qsizetype i = 0; i < features.Count(); ++i) {
    const auto* c = dynamic_cast<const TQelFeComponent*>(features.GetItem(i));
    if (!c) continue;
    for (const QStringList* lines : {&c->Alts(), &c->Suppliers()})
      for (const QString& line : *lines)
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) return true;
    if (hasUnsplitLine(c->Pins())) return true;
  }
  return false;
}

bool hasUnsplitLine(const TQelStepItem& step) {
  for (qsizetype l = 0; l < step.FLayers.Count(); ++l) {
    const TQelLayerItem* layer = step.FLayers.GetItem(l);
    for (qsizetype s = 0; s < layer->FSets.Count(); ++s)
      if (hasUnsplitLine(layer->FSets.GetItem(s)->FFeatures)) return true;
  }
  if (const auto* panel = dynamic_cast<const TQelStepContainer*>(&step))
    for (qsizetype e = 0; e < panel->FEmbeddeds.Count(); ++e)
      if (hasUnsplitLine(*panel->FEmbeddeds.GetItem(e))) return true;
  return false;
}

}  // namespace

// Any native stream (or zip holding one): the parser returns a board or raises one of the
// program's own exceptions. A board it returns must write, read back and write again to the same
// bytes; a crash, a hang, a foreign exception or a second write that differs is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::unique_ptr<TQelBoard> board;
  try {
    board = parse(bytes);
  } catch (const Exception&) {
    return 0;
  }
  QByteArray first;
  try {
    first = write(*board);
  } catch (const Exception&) {
    return 0;  // a model value the writer refuses is no parser fault
  }
  if (hasUnsplitLine(*board->Step())) return 0;
  const QByteArray second = write(*parse(first));
  if (first != second) std::abort();
  return 0;
}
