/*
 * Keeps the drill tools of a board as a list of drill files, each with a depth code, a layer ID
 * and its own tools, and derives texts and statistics from them. DrillFilesOf fills the list from
 * the drill layers of a step; the tools travel as text lines of number, size, plating and hole
 * count. Sizes are held in nanometres and rounded to a manufacturing step only when read. Counts,
 * minimum holes and depth lists are worked out from the files on each call, by ranges of depth
 * codes, so nothing has to be refreshed after a change. SetDrillStatistics copies the totals into
 * a product. Separate helpers parse pasted tool tables and translate via treatments between text
 * and layer ID.
 */
#include "DrillTools.h"

#include "board/QelData.h"
#include "geometry/QelLayers.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <limits>

namespace {
constexpr double kNmPerMil = 25400.0;
constexpr double kNmPerInch = 25400000.0;

bool inRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
bool isThru(int32_t d) { return d == 765 || d == 766; }

// The depth a file is drilled to: below the drill IDs through, and a file linked as an NP drill
// is the unplated through drill (its holes count as unplated through holes, not as no holes).
int32_t drillDepthOf(int32_t d) {
  if (d < 528) return 766;
  return TQelLayerID(d).IsDrillNP() ? 765 : d;
}

// Reads a number typed by the user: both "." and "," stand for the decimal separator.
bool readUserNumber(QString text, double& v) {
  const QChar sep = userFormat().DecimalSeparator;
  // Since both marks become the decimal separator, a thousands mark is read as a decimal one:
  // "1,250" means 1.25.
  text.replace(u'.', sep).replace(u',', sep);
  return TryUserStrToFloat(text, v, userFormat());
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TDrillTool

TDrillTool::TDrillTool(int32_t ToolNr, int32_t OrigSize, bool Plated, int32_t HoleCount)
    : FToolNr(ToolNr), FOrigSize(OrigSize), FManufSize(OrigSize), FPlated(Plated), FHoleCount(HoleCount) {}

// Rounds to steps of 5 µm below 0.18 mm and 50 µm from there on. The added nanometre lifts an
// exact half over the midpoint, so 325000 gives 6.50002 steps, hence 7 and 350000. The work is
// done in 64 bits and capped, because rounding up near the 32-bit limit would overflow.
int32_t TDrillTool::RoundManufSize(int32_t nm) {
  const int64_t step = nm < 180000 ? 5000 : 50000;
  const int64_t rounded = Round((double(nm) + 1.0) / double(step)) * step;
  return int32_t(std::min<int64_t>(rounded, std::numeric_limits<int32_t>::max()));
}

// FManufSize keeps the unrounded value; whoever needs the size to be drilled must go through here.
int32_t TDrillTool::ManufSize() const { return RoundManufSize(FManufSize); }

QString TDrillTool::SizeText(int32_t nm, int unit) {
  switch (unit) {
    case duMillimetre: return FormatFloat(QStringLiteral("0.0#"), nm / 1e6, userFormat());
    case duMil: return FormatFloat(QStringLiteral("0"), nm / kNmPerMil, userFormat());
    case duInch: return FormatFloat(QStringLiteral("0.000"), nm / kNmPerInch, userFormat());
    default: return QStringLiteral("0");
  }
}

QString TDrillTool::ManSize(int unit) const { return SizeText(ManufSize(), unit); }
QString TDrillTool::OrgSize(int unit) const { return SizeText(FOrigSize, unit); }

// Stores the size unrounded: 12 mil becomes 304800 nm, which ManufSize then reports as 300000. The
// range is not checked here, so the caller must pass a value whose nanometres fit 32 bits. An
// unknown unit sets the size to 0.
void TDrillTool::SetManSizeValue(int unit, double value) {
  switch (unit) {
    case duMillimetre: FManufSize = int32_t(Round(value * 1e6)); break;
    case duMil: FManufSize = int32_t(Round(value * 25.4 * 1000.0)); break;
    case duInch: FManufSize = int32_t(Round(value * 25.4 * 1e6)); break;
    default: FManufSize = 0;
  }
}

// Returns false and keeps the old size when the text is no number or is out of range. The
// comparison is written negated so that a NaN, which fails every comparison, is refused too.
bool TDrillTool::SetManSize(int unit, const QString& text) {
  double v = 0;
  // A drill of a metre or more is no drill; the bound also keeps the nanometres in 32 bits.
  if (!readUserNumber(text, v) || !(std::abs(v) < (unit == duMil ? 40000.0 : unit == duInch ? 40.0 : 1000.0)))
    return false;
  SetManSizeValue(unit, v);
  return true;
}

// Writes the rounded size, not the stored one: plated tool 1 of 325000 nm with 12 holes gives
// "1=350000;P;12". Reading that line back therefore makes 350000 the original size as well.
QString TDrillTool::ToolString() const {
  return QStringLiteral("%1=%2;%3;%4").arg(FToolNr).arg(ManufSize()).arg(QChar(FPlated ? u'P' : u'U')).arg(FHoleCount);
}

// ---------------------------------------------------------------------------------------------
// TDrillFile

void TDrillFile::Clear() {
  FDepth = 766;
  FFileID = -1;
  FLayerID = 0;
  FFilename.clear();
  FTools.clear();
}

// Resets depth, layer and tools too, so these have to be set again after this call, not before it.
void TDrillFile::Reload(int32_t FileID, const QString& FileName) {
  Clear();
  FFileID = FileID;
  FFilename = FileName;
}

int32_t TDrillFile::StartLayer(int32_t layers) const { return TQelLayerID(FDepth).DrillStart(layers).ID; }
int32_t TDrillFile::StopLayer(int32_t layers) const { return TQelLayerID(FDepth).DrillStop(layers).ID; }

// A file without tools counts as plated, since only an unplated tool can turn the result away from
// that.
TDrillType TDrillFile::DrillType() const {
  bool plated = false, unplated = false;
  for (const auto& t : FTools) (t->Plated() ? plated : unplated) = true;
  if (plated && unplated) return TDrillType::dtMixed;
  return unplated ? TDrillType::dtUnplated : TDrillType::dtPlated;
}

QString TDrillFile::FileType() const {
  switch (DrillType()) {
    case TDrillType::dtPlated: return QStringLiteral("Plated");
    case TDrillType::dtUnplated: return QStringLiteral("Unplated");
    default: return QStringLiteral("Mixed");
  }
}

QString TDrillFile::FileDepth(int32_t layers) const {
  const TQelLayerID d(FDepth);
  QString s;
  if (d.IsBlindBottom()) s = QStringLiteral("Bot to ") + d.DrillStop(layers).LayerName();
  else if (d.IsBlindTop()) s = QStringLiteral("Top to ") + d.DrillStop(layers).LayerName();
  else if (isThru(FDepth)) s = QStringLiteral("Top to bottom");
  else if (d.IsBuried()) s = d.LayerName();
  // Where the layer name holds a comma, only the part after it and the one character that follows
  // it is kept.
  const int comma = s.indexOf(u',');
  if (comma >= 0) s = s.mid(comma + 2);
  return s;
}

// Returns the first tool with this number, or null; the file keeps ownership, and replacing its
// tool list ends the pointer's life.
TDrillTool* TDrillFile::TNums(int32_t ToolNr) const {
  for (const auto& t : FTools)
    if (t->ToolNr() == ToolNr) return t.get();
  return nullptr;
}

QString TDrillFile::ToolString() const {
  QString s;
  for (const auto& t : FTools) s += t->ToolString() + QStringLiteral("\r\n");
  return s;
}

namespace {
// Calls add for every "nr=size;P;count" line of a tool list; lines without "=" are passed over.
void forEachToolLine(const QString& s, const std::function<void(int32_t, int32_t, bool, int32_t)>& add) {
  for (const QString& line : s.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
    const int eq = line.indexOf(u'=');
    if (eq < 0) continue;
    const QStringList f = line.mid(eq + 1).split(u';');
    // QStringList::value yields an empty string for a missing field, so short lines are still
    // accepted: "3=800000" becomes tool 3 of 800000 nm, plated, with 0 holes. Anything but an
    // exact "U" counts as plated.
    add(StrToIntDef(line.left(eq).trimmed(), 0), StrToIntDef(f.value(0).trimmed(), 0),
        f.value(1).trimmed() != QStringLiteral("U"), StrToIntDef(f.value(2).trimmed(), 0));
  }
}
}  // namespace

// Replaces all tools. A tool stays plated only if the file's layer is a plated drill layer as
// well, so the layer ID must be set before this call.
void TDrillFile::SetToolString(const QString& s) {
  FTools.clear();
  const bool platedLayer = TQelLayerID(FLayerID).IsDrillPlt();
  forEachToolLine(s, [&](int32_t nr, int32_t size, bool plated, int32_t count) {
    FTools.push_back(std::make_unique<TDrillTool>(nr, size, plated && platedLayer, count));
  });
}

// Appends to the present tools and takes the plating from the text alone, whatever the layer; a
// number already in the list is added a second time.
void TDrillFile::AddTools(const QString& s) {
  forEachToolLine(s, [&](int32_t nr, int32_t size, bool plated, int32_t count) {
    FTools.push_back(std::make_unique<TDrillTool>(nr, size, plated, count));
  });
}

// ---------------------------------------------------------------------------------------------
// Pasted tool tables

std::vector<TPastedTool> ParsePastedTools(const QString& text, int gridUnit) {
  std::vector<TPastedTool> result;
  if (text.trimmed().isEmpty()) return result;
  static const QRegularExpression lineBreak(QStringLiteral("[\r\n]+"));
  static const QRegularExpression blanks(QStringLiteral("[\t ]+"));
  for (const QString& line : text.split(lineBreak, Qt::SkipEmptyParts)) {
    const QStringList tokens = line.split(blanks, Qt::SkipEmptyParts);
    TPastedTool t;
    t.Unit = gridUnit;
    // The unplated mark may stand anywhere in the line, but must be a whole token in exactly this
    // spelling.
    for (const QString& tok : tokens)
      if (tok == QStringLiteral("N") || tok == QStringLiteral("no") || tok == QStringLiteral("NPTH")) t.Plated = false;
    int32_t n = 0;
    // A token such as "T12" names the tool wherever it stands; if there are several, the last one
    // wins.
    for (const QString& tok : tokens)
      if (tok.size() > 1 && tok[0] == u'T' && TryStrToInt(QStringView(tok).mid(1), n)) t.ToolNr = n;
    int start = 0;
    // Without a T token the first whole number is the tool, and the size is sought only behind it,
    // so that the tool number is not taken for a size. "1 0.8mm 120" gives tool 1 with size 0.8 in
    // mm.
    if (t.ToolNr == 0) {
      for (int i = 0; i < tokens.size(); ++i)
        if (TryStrToInt(tokens[i], n)) {
          t.ToolNr = n;
          start = i + 1;
          break;
        }
    }
    if (t.ToolNr <= 0) continue;
    bool found = false;
    // The first token that reads as a fitting number is the size, and later numbers are ignored. A
    // unit is taken from the same token; without one the number is in gridUnit.
    for (int i = start; i < tokens.size() && !found; ++i) {
      QString tok = tokens[i];
      int unit = gridUnit;
      for (const auto& [name, u] : {std::pair{QStringLiteral("mm"), duMillimetre}, std::pair{QStringLiteral("mil"), duMil},
                                    std::pair{QStringLiteral("inch"), duInch}})
        if (tok.contains(name, Qt::CaseInsensitive)) {
          tok.remove(name, Qt::CaseInsensitive);
          unit = u;
          break;
        }
      double v = 0;
      // A size of a metre or more is no drill (and would not fit the nanometres).
      if (TryStrToFloat(tok, v) && v > 0 && v * (unit == duMil ? 25400.0 : unit == duInch ? 25400000.0 : 1e6) < 1e9) {
        t.Size = v;
        t.Unit = unit;
        found = true;
      }
    }
    // Lines without a usable size are dropped, as those without a tool number were above, which
    // passes over headings.
    if (found) result.push_back(t);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// TDrillFiles

void TDrillFiles::Clear() {
  FFiles.clear();
  HistoryScale = 1.0;
  HistoryRotate = 0;
  HistoryMirror = false;
}

int TDrillFiles::IndexOf(int32_t FileID) const {
  for (size_t i = 0; i < FFiles.size(); ++i)
    if (FFiles[i]->FileID() == FileID) return int(i);
  return -1;
}

// The pointer stays owned by the list. Adding or removing other files leaves it valid, because the
// vector holds pointers to the files and moves only those.
TDrillFile* TDrillFiles::ByID(int32_t FileID) const {
  const int i = IndexOf(FileID);
  return i < 0 ? nullptr : FFiles[size_t(i)].get();
}

// A known FileID is reused, which keeps IDs unique in the list, but Reload drops its old tools.
// Depth and layer are set after Reload because that resets both. Returns the index of the file,
// and added tells whether it is new.
int TDrillFiles::AddFile(int32_t FileID, int32_t LayerID, const QString& FileName, int32_t DrillDepth, bool& added) {
  DrillDepth = drillDepthOf(DrillDepth);
  int i = IndexOf(FileID);
  added = i < 0;
  if (added) {
    FFiles.push_back(std::make_unique<TDrillFile>());
    i = Count() - 1;
  }
  TDrillFile& f = *FFiles[size_t(i)];
  f.Reload(FileID, FileName);
  f.SetDepth(DrillDepth);
  f.SetLayerID(LayerID);
  return i;
}

// Returns the index the file had, or -1 if there was none; the files behind it move down by one.
int TDrillFiles::RemoveFile(int32_t FileID) {
  const int i = IndexOf(FileID);
  if (i >= 0) FFiles.erase(FFiles.begin() + i);
  return i;
}

bool TDrillFiles::ChangeDepth(int32_t FileID, int32_t DrillDepth) {
  TDrillFile* f = ByID(FileID);
  if (!f) return false;
  f->SetDepth(drillDepthOf(DrillDepth));
  return true;
}

int32_t TDrillFiles::LayerOf(int32_t FileID) const {
  const TDrillFile* f = ByID(FileID);
  return f ? f->LayerID() : 0;
}

// If several files share the layer, the last one decides; 0 means that no file has it.
int32_t TDrillFiles::DepthOfLayer(int32_t LayerID) const {
  int32_t d = 0;
  for (const auto& f : FFiles)
    if (f->LayerID() == LayerID) d = f->Depth();
  return d;
}

QString TDrillFiles::ToolList(int32_t FileID) const {
  const TDrillFile* f = ByID(FileID);
  return f ? f->ToolString() : QString();
}

namespace {
// Visits each tool of the files whose depth lies between lo and hi, both ends included.
template <class Visit>
void visitTools(const std::vector<std::unique_ptr<TDrillFile>>& files, int32_t lo, int32_t hi, Visit visit) {
  for (const auto& f : files)
    if (inRange(f->Depth(), lo, hi))
      for (int i = 0; i < f->ToolCount(); ++i) visit(*f->Tools(i));
}
}  // namespace

// Defines one summing method; expr is what a single tool t adds. A tool counter that needs nothing
// from t casts it to void and adds 1.
#define QEL_SUM(name, lo, hi, expr)                                   \
  int32_t TDrillFiles::name() const {                                 \
    int32_t n = 0;                                                    \
    visitTools(FFiles, lo, hi, [&](const TDrillTool& t) { n += (expr); }); \
    return n;                                                         \
  }
QEL_SUM(HolesPlated, 765, 766, t.Plated() ? t.HoleCount() : 0)
QEL_SUM(HolesUnplated, 765, 766, t.Plated() ? 0 : t.HoleCount())
QEL_SUM(HolesBlindTop, 736, 751, t.HoleCount())
QEL_SUM(HolesBlindBot, 720, 735, t.HoleCount())
QEL_SUM(ToolsPlated, 765, 766, t.Plated() ? 1 : 0)
QEL_SUM(ToolsUnplated, 765, 766, t.Plated() ? 0 : 1)
QEL_SUM(ToolsBlindTop, 736, 751, ((void)t, 1))
QEL_SUM(ToolsBlindBot, 720, 735, ((void)t, 1))
#undef QEL_SUM

namespace {
// Works in whole micrometres on the rounded size and skips tools without holes. The start value is
// also the upper limit of the result: 10000 comes back when no tool qualifies or all are larger.
int32_t minHole(const std::vector<std::unique_ptr<TDrillFile>>& files, int32_t lo, int32_t hi) {
  int32_t m = 10000;
  visitTools(files, lo, hi, [&](const TDrillTool& t) {
    if (t.HoleCount() > 0) m = std::min(m, t.ManufSize() / 1000);
  });
  return m;
}
}  // namespace

TDrillFiles DrillFilesOf(const TQelStepItem& step) {
  TDrillFiles drills;
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    const TQelLayerItem* layer = step.FLayers.GetItem(i);
    const int32_t id = layer->LayerID();
    if (!layer->FLayerID.IsDrill()) continue;
    bool added = false;
    // The layer's position plus one serves as file ID, so each drill layer gets its own entry. The
    // layer ID is passed as the depth too, and AddFile turns it into a depth code. It must run
    // before SetToolString, which looks at the layer ID.
    const int at = drills.AddFile(int32_t(i) + 1, id, layer->Name(), id, added);
    drills.Files(at)->SetToolString(layer->ToolList());
  }
  return drills;
}

void SetDrillStatistics(TtrnProduct& p, const TDrillFiles& d) {
  p.SetHolesPT(d.HolesPlated());
  p.SetHolesNP(d.HolesUnplated());
  p.SetHolesBT(d.HolesBlindTop());
  p.SetHolesBB(d.HolesBlindBot());
  p.SetToolsPT(d.ToolsPlated());
  p.SetToolsNP(d.ToolsUnplated());
  p.SetToolsBT(d.ToolsBlindTop());
  p.SetToolsBB(d.ToolsBlindBot());
  p.SetMinThru(d.MinHoleThru());
  p.SetMinBlind(d.MinHoleBlind());
  p.SetMinBuried(d.MinHoleBuried());
}

int32_t TDrillFiles::MinHoleThru() const { return minHole(FFiles, 765, 766); }
int32_t TDrillFiles::MinHoleBlind() const { return minHole(FFiles, 720, 751); }
int32_t TDrillFiles::MinHoleBuried() const { return minHole(FFiles, 4609, 5291); }

// Unplated through files (765) are listed under 766: file 1 at 766 and file 2 at 765 give
// "766=1,2". An empty result means no file has this depth, which the callers use as their test.
QString TDrillFiles::FilesOfDepth(int32_t depth) const {
  QStringList ids;
  for (const auto& f : FFiles)
    if (f->Depth() == depth || (depth == 766 && f->Depth() == 765)) ids << QString::number(f->FileID());
  return ids.isEmpty() ? QString() : QString::number(depth) + u'=' + ids.join(u',');
}

namespace {
// The depths in the order the lists give them: through, blind, buried, then (for some) back drills.
std::vector<int32_t> listedDepths(bool backDrills) {
  // 765 is left out because FilesOfDepth already includes it under 766; adding it would list those
  // files twice.
  std::vector<int32_t> d{766};
  for (int32_t i = 720; i <= 751; ++i) d.push_back(i);
  for (int32_t i = 4608; i <= 5291; ++i) d.push_back(i);
  if (backDrills)
    for (int32_t i = 688; i <= 719; ++i) d.push_back(i);
  return d;
}
}  // namespace

QString TDrillFiles::DrillDepths() const {
  QStringList out;
  for (int32_t d : listedDepths(false))
    if (!FilesOfDepth(d).isEmpty()) out << QString::number(d);
  return out.join(u',');
}

QString TDrillFiles::FilesByLayer() const {
  QString out;
  for (int32_t d : listedDepths(true)) {
    const QString line = FilesOfDepth(d);
    if (!line.isEmpty()) out += line + QStringLiteral("\r\n");
  }
  return out;
}

int32_t TDrillFiles::BuriedDepths() const {
  std::vector<int32_t> depths;
  for (const auto& f : FFiles)
    if (inRange(f->Depth(), 4608, 5291)) depths.push_back(f->Depth());
  // std::unique removes only neighbouring duplicates, hence the sort: 4700, 4650, 4700 counts as 2
  // depths.
  std::sort(depths.begin(), depths.end());
  return int32_t(std::unique(depths.begin(), depths.end()) - depths.begin());
}

QString TDrillFiles::DrillMap() const {
  QString out;
  for (const auto& f : FFiles) {
    // A through file with nothing but unplated tools is reported as 765, while its stored depth
    // stays 766. Each file gives its own line, so a depth may occur more than once.
    const int32_t d = f->Depth() == 766 && f->ToolCount() > 0 && f->DrillType() == TDrillType::dtUnplated ? 765 : f->Depth();
    out += QStringLiteral("%1=%2\r\n").arg(d).arg(f->LayerID());
  }
  return out;
}

QString TDrillFiles::FileList() const {
  QString out;
  for (const auto& f : FFiles) out += QStringLiteral("%1=%2\r\n").arg(f->FileID()).arg(f->FileName());
  return out;
}

// Each call builds on the earlier ones until Clear: tags 10 and 2 together give a scale of 25.4.
// Rotation wraps after four steps, and a second 180 undoes the first. Unknown tags change nothing.
void TDrillFiles::ApplyHistory(int tag) {
  switch (tag) {
    case 10: HistoryScale *= 10.0; break;
    case -10: HistoryScale *= 0.1; break;
    case 2: HistoryScale *= 2.54; break;
    case 1: HistoryScale /= 2.54; break;
    case 90: HistoryRotate = (HistoryRotate + 1) % 4; break;
    case 180: HistoryMirror = !HistoryMirror; break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Via treatments

namespace {
struct ViaItem {
  int32_t layer;
  const char* text;
};
constexpr ViaItem kViaItems[] = {{369, "Tented"},    {371, "Plugged"},         {373, "Filled"},
                                 {375, "Capped"},    {380, "Press-fit"},       {381, "Countersink top"},
                                 {382, "Countersink bottom"}};
}  // namespace

QString ViaProtText(int32_t layerID) {
  for (const ViaItem& v : kViaItems)
    if (v.layer == layerID) return QString::fromLatin1(v.text);
  return {};
}

// Finds the words anywhere in the text, ignoring case, and the first match in this order wins:
// "Capped and filled" gives 373. Countersinks need only "sink" plus a side, so other spellings
// pass. Each text that ViaProtText returns leads back to its own layer; 0 means no match.
int32_t ViaProtLayerOf(const QString& a) {
  const auto has = [&](const char* s) { return a.contains(QLatin1String(s), Qt::CaseInsensitive); };
  if (has("Tented")) return 369;
  if (has("Plugged")) return 371;
  if (has("Filled")) return 373;
  if (has("Capped")) return 375;
  if (has("Press-fit")) return 380;
  if (has("sink") && has("top")) return 381;
  if (has("sink") && has("bot")) return 382;
  return 0;
}
