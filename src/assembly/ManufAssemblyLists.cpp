/*
 * Registers two callbacks with the manufacturing code; each runs CompList::Report on the given
 * step and hands back its bytes, or an empty array for a null report.
 */
#include "assembly/ManufAssemblyLists.h"

#include "assembly/CompList.h"
#include "manuf/Manuf.h"

namespace {

QByteArray reportBytes(TQelStepItem& step, int mode, int fmt) {
  const std::unique_ptr<QBuffer> s = CompList::Report(step, mode, fmt);
  return s ? s->data() : QByteArray();
}

}  // namespace

void installManufAssemblyLists() {
  TManufAssemblyLists lists;
  lists.PnP = [](TQelStepItem& step) { return reportBytes(step, 10, 0); };
  lists.BOM = [](TQelStepItem& step) { return reportBytes(step, 11, 1); };
  setManufAssemblyLists(std::move(lists));
}
