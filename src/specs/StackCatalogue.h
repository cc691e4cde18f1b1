#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One row of the standard-build catalogue that the stack-up selector offers: a stack-up ID
// (copper layers x 1000 + variant), its nominal thickness, its copper classes and a short note.
struct TStackRec {
  int32_t ID = -1;
  int32_t Thk = 0;     // µm
  int32_t Inner = 0;   // copper class: 0 = ½ oz, n = n oz
  int32_t Outer = -1;  // the same; -1 unset
  QString Txt;         // "Hi-Tg", "flex", a laminate name ...

  void Clear() { *this = {}; }
  // Reads "ID|Thk|Inner|Outer|Txt"; stops at the first missing field. A field that is no whole
  // number leaves the row at ID -1, Thk -1, Inner 0, Outer -1.
  void Create(const QString& line);
  // The copper column heading: "" without copper, "1oz", or "½oz/1oz" from four layers on.
  QString CuText() const;
  bool IsStd() const;     // the usually cheapest build of a common layer count
  bool IsHidden() const;  // not offered to customers
  // The row inside a table cell: an anchor on the ID ("0020"), "Std", "* " and the note (HTML).
  QString DisplayText() const;
};
using TStackRecs = std::vector<TStackRec>;

// The catalogue lines ("ID|Thk|Inner|Outer|Txt") of a copper layer count, in catalogue order:
// by thickness, then by copper. None for a layer count without catalogue.
const QStringList& StdBuildRows(int32_t layers);
TStackRecs StdBuildRecs(int32_t layers);
// The layer counts that have rows, ascending.
QList<int32_t> StdBuildLayerCounts();
