#include "assembly/PnPImport.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any text split in the layout the first bytes pick (separator, quote, fixed widths, header
// lines), then every cell converted as coordinate and rotation with every unit and rotation rule;
// the placements must stay in range. Then the text read by the names of its columns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 100000) return 0;
  PnPSourceFormat f;
  f.SepIndex = data[0] % 5;
  f.QuoteIndex = (data[0] / 5) % 4;
  f.Fixed = data[1] & 1;
  f.Hdr = (data[1] >> 1) % 4;
  f.Ignore = QString(QChar(data[2]));
  for (int k = 0; k < 6; ++k) f.Widths << int(data[3] >> k) % 12 - 1;
  const QByteArray text(reinterpret_cast<const char*>(data + 4), static_cast<qsizetype>(size - 4));
  const QList<QStringList> rows = ParseSource(PnPSourceLines(text), f);
  int cols = 0;
  for (const QStringList& r : rows) cols = std::max(cols, int(r.size()));
  PnPConvert conv;
  conv.Unit = data[2] % 4;
  conv.CCW = data[2] & 4;
  conv.Opposite = data[2] & 8;
  conv.FlipY = data[2] & 16;
  for (const QStringList& r : rows)
    for (const QString& cell : r) {
      ConvertCell(cell, false, true, conv);
      const QString rot = ConvertCell(cell, true, true, conv);
      if (!rot.isEmpty() && (rot.toInt() < 0 || rot.toInt() > 359)) __builtin_trap();
    }
  const XyrTables t = BuildXyr(rows, cols, PnPColumns{1, 2, 0, 0, 2, 3, 4, 5}, conv, true);
  TCompLayers lays;
  AddComponents(t.Top, lays, false);
  AddComponents(t.Bot, lays, true);
  // The same text as a file of no known layout, read by the names of its columns.
  const QStringList lines = PnPSourceLines(text);
  if (const PnPNamedColumns named = NamedPnPColumns(lines); named.Missing.isEmpty()) {
    TCompLayers byName;
    QString report;
    ImportNamedColumns(lines, named, byName, report);
  }
  return 0;
}
