#include "board/QelShapes.h"
#include "platform/Exception.h"
#include "readers/QelGerberParser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// Definition texts through the older aperture parser. The first line of the input is the
// definition ("ADD10C,0.5", "ADT11R,1", "T1C0.8"), each further line a macro (NAME=body), as the
// panel frame objects and the readers hand them over; both units are tried.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  const QStringList lines =
      QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
          .split(QLatin1Char('\n'));
  const QStringList macros = lines.mid(1);
  for (const bool inch : {false, true}) {
    TQelListShape shapes;
    try {
      TApertureParser parser(lines.first(), &macros, shapes, inch);
      if (shapes.Count() != 1) __builtin_trap();  // exactly one shape per definition
      shapes.GetItem(0)->CalculateBoundingBox();
    } catch (const Exception&) {
    }
  }
  return 0;
}
