#include "platform/Exception.h"
#include "specs/CircuitDataCatalogue.h"
#include "specs/CircuitDataMatl.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// Pages of the public materials catalogue come from outside. Any text is either a page of
// materials or raises the reader's own errors; every material read must give its detail text,
// its tree row and a material record for every layer style without failing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  QString detail;
  (void)CatalogueAnswerMessage(ClassifyCatalogueAnswer(text, detail), text, detail);
  cdcatalogue::TCDMatls list;
  QStringList msgs;
  try {
    list.Create(text, true, msgs);
  } catch (const Exception&) {
    return 0;
  }
  for (const cdcatalogue::TCDMatl& m : list.FItems) (void)m.DetailText();
  for (int f = cdcatalogue::cdmConductive; f <= cdcatalogue::cdmOther; ++f)
    (void)CatalogueRows(list, cdcatalogue::TCDMatlStyle(f));
  for (int s = clsConductor; s <= clsOther; ++s)
    for (int i = 0; i < list.Count(); ++i) (void)CatalogueMatlRec(list.Items(i), TCBDLayerStyle(s));
  return 0;
}
