// Feeds arbitrary text to the frames document reader; a set that reads must write a text that
// reads back to the same frames.
#include "panel/QelFrameSet.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TQelFrameSet set;
  try {
    set = TQelFrameSet::FromText(text);
  } catch (const Exception&) {
    return 0;  // broken documents fail named; that is all they may do
  }
  if (set.GetCount() > kMaxFramesInSet) std::abort();
  TQelFrameSet copy = set;
  const TQelFrameSet again = TQelFrameSet::FromText(copy.WriteText());
  if (again.GetCount() != set.GetCount()) std::abort();
  for (int i = 0; i < set.GetCount(); ++i) {
    TQelFrame a = set.GetItem(i), b = again.GetItem(i);
    if (a.GetCount() > kMaxObjectsInFrame) std::abort();
    a.Index = b.Index = 0;
    for (TQelFrame* f : {&a, &b})
      for (TQelFrameObject& o : f->FItems) o.Index = 0;
    // Written texts lose nothing: names, numbers and contents come back as they were. A style
    // the reader did not know comes back as the user shape it was read as.
    if (!(a == b)) std::abort();
  }
  return 0;
}
