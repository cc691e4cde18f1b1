/*
 * Turns what an ODB job holds into product values, tool tree rows, relink decisions and the list
 * of extra files. The functions keep no state between calls: job data, rows and callbacks come in,
 * and a result or a changed product goes out. The via functions share one table, which ties a menu
 * caption to the cell text and that text back to a layer.
 */
#include "camimport/ImportODB.h"

#include "cadreaders/QelODBParser.h"
#include "geometry/QelLayers.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "platform/SafeFileName.h"
#include "product/trnProduct.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

const QString kNone = QStringLiteral("None");

}  // namespace

// Returns the number of copper rows, so a copper layer listed twice counts twice. The depth rout
// flags are only ever set here, never cleared.
int32_t ApplyODBLayerDefaults(const QList<TOdbRow>& rows,
                              const ODBProductDefaults& defaults,
                              TtrnProduct& product) {
  TtrnProduct& p = product;
  // Everything starts as "None" with ID 2, so a layer that has no row cannot keep a value from an
  // earlier import.
  p.SetSolderTopID(2), p.SetSolderTopName(kNone);
  p.SetSolderBotID(2), p.SetSolderBotName(kNone);
  p.SetLegendTopID(2), p.SetLegendTopName(kNone);
  p.SetLegendBotID(2), p.SetLegendBotName(kNone);
  p.SetFinishID(2), p.SetFinishName(kNone);
  int32_t copper = 0;
  for (const TOdbRow& row : rows) {
    switch (row.Layer) {
      case 272:
        p.SetDepthRoutT(true);
        break;
      case 280:
        p.SetDepthRoutB(true);
        break;
      case 768:
        p.SetSolderTopID(defaults.solder);
        p.SetSolderTopName(TtrnProduct::SpecCodeName(1, defaults.solder));
        break;
      case 1024:
        p.SetSolderBotID(defaults.solder);
        p.SetSolderBotName(TtrnProduct::SpecCodeName(1, defaults.solder));
        break;
      case 769:
        p.SetLegendTopID(defaults.legend);
        p.SetLegendTopName(TtrnProduct::SpecCodeName(0, defaults.legend));
        break;
      case 1025:
        p.SetLegendBotID(defaults.legend);
        p.SetLegendBotName(TtrnProduct::SpecCodeName(0, defaults.legend));
        break;
      default:
        // The finish depends on copper: without a copper row it stays "None".
        if (TQelLayerID(row.Layer).IsCopper()) {
          p.SetFinishID(defaults.finish);
          p.SetFinishName(TtrnProduct::SpecCodeName(2, defaults.finish));
          ++copper;
        }
        break;
    }
  }
  return copper;
}

void ApplyODBHoleCounts(const TODBJob& job, TtrnProduct& product) {
  TtrnProduct& p = product;
  p.SetHolesPT(job.HolesP());
  p.SetHolesNP(job.HolesNP());
  p.SetHolesBT(job.HolesBT());
  p.SetHolesBB(job.HolesBB());
  p.SetToolsPT(job.ToolsP());
  p.SetToolsNP(job.ToolsNP());
  p.SetToolsBT(job.ToolsBT());
  p.SetToolsBB(job.ToolsBB());
  // The job keeps the largest integer for a kind it has no hole of; 2147 mm would reach the
  // product as its smallest hole.
  const auto um = [](int32_t nm) { return nm == INT32_MAX ? 10000 : nm / 1000; };
  // A missing kind becomes 10000 µm. Otherwise the division drops the remainder: 250900 nm gives
  // 250.
  p.SetMinThru(um(job.MinThru()));
  p.SetMinBlind(um(job.MinBlind()));
  p.SetMinBuried(um(job.MinBuried()));
}

// A layer that is not in the matrix gives 0.
int32_t ODBDrillDepth(const TODBJob& job, int32_t layer) {
  const qsizetype i = job.Matrix().IndexOfLayerID(layer);
  return i >= 0 ? job.Matrix().GetLayer(i).DepthID : 0;
}

// Both ends of the range count, and rows are counted, not distinct spans.
int32_t ODBBuriedDepths(const QList<TOdbRow>& rows) {
  return int32_t(std::count_if(rows.begin(), rows.end(),
                               [](const TOdbRow& r) { return r.Span >= 4608 && r.Span <= 5291; }));
}

// Reads the report line by line: a header opens a layer and the tool lines after it go to the last
// one opened. "800000,12,NP,3" becomes size 0.8, count 12, unplated, tag 3.
std::vector<ODBToolLayer> ParseODBToolReport(const QString& report) {
  std::vector<ODBToolLayer> layers;
  const QStringList lines =
      report.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (i == 0) {
      // The first line is a header whatever it holds. "Contour" opens no layer, so the tools below
      // it find an empty list and are dropped.
      if (line != QLatin1String("Contour")) layers.push_back({line, {}});
      continue;
    }
    const QStringList fields = line.split(QLatin1Char(','));
    bool whole = false;
    const int64_t size = fields[0].trimmed().toLongLong(&whole);
    // A first field that is no whole number marks a header, and the entire line becomes the
    // layer's name.
    if (!whole) {
      layers.push_back({line, {}});
      continue;
    }
    if (layers.empty()) continue;  // tools of the contour, before any drill layer
    ODBToolRow tool;
    // Sizes are nanometres; the tree shows millimetres.
    tool.size = FormatFloat(QStringLiteral("0.0#"), double(size) / 1e6, userFormat());
    // value() returns an empty string past the end, so a short line still gives a tool, with no
    // count and counted as plated.
    tool.count = fields.value(1);
    tool.unplated = fields.value(2) == QLatin1String("NP");
    bool number = false;
    const int32_t tag = fields.value(3).trimmed().toInt(&number);
    // -1 stands for a missing or unreadable tag; ViaMenuFor tests for tags from 0 up.
    tool.tag = fields.size() > 3 && number ? tag : -1;
    layers.back().tools.push_back(tool);
  }
  return layers;
}

// clang-format off
const std::array<ViaProtectionItem, 4> kViaProtectionItems{{
    {"mnuViaTented",  "&Tented (Type I or II)",    369, "Tented"},
    {"mnuViaPlugged", "&Plugged (Type III or IV)", 371, "Plugged"},
    {"mnuViaFilled",  "&Filled (Type V or VI)",    373, "Filled"},
    {"mnuViaCapped",  "&Capped (Type VII)",        375, "Capped"},
}};
// clang-format on

QString ViaCellText(const QString& caption) {
  return caption.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('&'));
}

// The cell only has to contain the text, case included; 0 means no protection was found.
int32_t ViaLayerOfCell(const QString& cell) {
  for (const ViaProtectionItem& item : kViaProtectionItems)  // in the table's order
    if (cell.contains(QLatin1String(item.text))) return item.layer;
  return 0;
}

// The two flags exclude each other: the first needs an empty cell and a valid tag, the second a
// filled cell.
ViaMenuState ViaMenuFor(bool focused, const QString& cell, int32_t tag) {
  if (!focused) return {};
  return {cell.isEmpty() && tag >= 0, !cell.isEmpty()};
}

// Row 0 and rows linked to a drill layer get no menu.
bool ODBLayerMenuAllowed(int row, int32_t linkedLayer) {
  return row > 0 && !TQelLayerID(linkedLayer).IsDrill();
}

// The empty item is refused first, then the two groups of eight layers look for a free place, and
// only then is a single layer tested for being taken.
ODBRelink DecideODBRelink(int32_t itemID,
                          int32_t L,
                          const std::function<bool(int32_t layer)>& boardHasLayer) {
  if (itemID <= 0) return {ODBRelink::Empty, 0, QStringLiteral("This layer is empty")};
  if (L == 1792 || L == 128) {
    const bool user = L == 1792;
    // Zero can mean "none free" because the IDs tried start at 128 or 1792. With 1792 and 1793
    // taken, the result is 1794.
    int32_t free = 0;
    for (int32_t id = L; id < L + 8 && free == 0; ++id)
      if (!boardHasLayer(id)) free = id;
    if (free == 0)
      return {ODBRelink::NoFreeLayer, 0,
              QStringLiteral("There are already ") + QString::number(8) + QLatin1Char(' ') +
                  (user ? QStringLiteral("user") : QStringLiteral("documentation")) +
                  QStringLiteral(
                      " layers allocated, which is the maximum supported.\r\nIf you need to link "
                      "additional files with this layer type, you must first unlink one or more "
                      "of the allocated layers.")};
    return {ODBRelink::Link, free, {}};
  }
  // An L of 0 or less skips this test, so any number of files may be linked to it.
  if (L > 0 && boardHasLayer(L))
    return {ODBRelink::Taken, 0,
            QStringLiteral("You may not link another file to the ") + TQelLayerID(L).LayerName() +
                QStringLiteral(" layer")};
  return {ODBRelink::Link, L, {}};
}

std::vector<std::pair<QString, QByteArray>> ODBExtraArchiveFiles(const TODBMembers& members,
                                                                 const QString& jobPath) {
  std::vector<std::pair<QString, QByteArray>> files;
  for (const QString& name : members.names()) {
    // Every name starts with an empty string, so without the first test an empty job path would
    // skip all members.
    if (!jobPath.isEmpty() && name.startsWith(jobPath, Qt::CaseInsensitive)) continue;
    if (name.contains(QLatin1Char('~'))) continue;
    // Read only after the name tests, so the job's own members are not loaded; empty results are
    // left out.
    const QByteArray bytes = members.read(name);
    if (bytes.isEmpty()) continue;
    // A member's name is the customer's: only its base name is kept, and never a path.
    const QString base = SafeFileName(name.section(QLatin1Char('/'), -1));
    if (base.isEmpty()) continue;
    // Equal base names from different folders are both kept, so the caller may receive a name
    // twice.
    files.emplace_back(base, bytes);
  }
  return files;
}

// The archive itself is left out by name, whatever its type.
bool ODBListsFile(const QString& name, TFileType ft, const QString& archiveName) {
  if (name.compare(archiveName, Qt::CaseInsensitive) == 0) return false;
  return !IsGerberOrDrill(ft) && ft != ftXYR && ft != ftRar && ft != ftQEL && ft != ftODB;
}

bool ODBShowsAsText(TFileType ft) {
  return IsGerberOrDrill(ft) || ft == ftText || ft == ftUnused;
}

int ODBLayerTreeHeight(int rows, int pageHeight, int noteHeight) {
  const int available = pageHeight - noteHeight;
  // Twenty rows want 384; a page of 600 with a note of 50 allows 483, so 384 is used. The minimum
  // of 200 wins even when the page has less room.
  return std::max(200, std::min(18 * rows + 24, available - 67));
}

ODBMenuColors ODBMenuColorsFor(int32_t layer, bool linked) {
  ODBMenuColors c;
  switch (layer) {
    case 260:
      c = {0xC0DCC0, 0x000000};  // money green
      break;
    case 768:
    case 1024:
      c = {0x008000, 0xFFFFFF};
      break;
    case 769:
    case 1025:
      c = {0xFFFFFF, 0x000000};
      break;
    case 1280:
    case 1281:
      c = {0xFF8040, 0x000000};
      break;
    default:
      break;
  }
  // Set after the switch, because the cases assign the whole struct and would overwrite it.
  c.bold = !linked;
  return c;
}

// Counts from zero: 0 gives "Drill file 1".
QString OldMosDrillName(int i) {
  return QStringLiteral("Drill file ") + QString::number(i + 1);
}
