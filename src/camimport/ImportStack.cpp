/*
 * Keeps the rows of the import layer stack in a fixed physical order, tracks the copper build, and
 * turns both into painting positions. Link can change the rows and the build together, Unlink
 * touches only the rows, and the Show functions change only check marks. Ids are folded before a
 * lookup, so a layer and its negative copper twin share one row. Each added row triggers a full
 * sort, so a row index is stale after Add and has to be looked up again. Layout works from the
 * current rows and build and stores nothing.
 */
#include "ImportStack.h"

#include "geometry/QelLayers.h"

#include <algorithm>

namespace {
bool in(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
// Maps negative copper 1536 to 1565 onto 1280 to 1309, so 1537 becomes 1281. Folding a folded id
// changes nothing, so callers may fold twice.
int32_t fold(int32_t id) { return in(id, 1536, 1565) ? id - 256 : id; }
bool isCopper(int32_t id) { return in(id, 1280, 1309); }
bool isInner(int32_t id) { return in(id, 1282, 1309); }
constexpr int32_t kCopperColor = 0x6DB4E7;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Rows

TLay::TLay(int32_t ID, const QString& AFilename, int32_t Depth)
    : LayerID(fold(ID)), Filename(AFilename), DepthID(Depth), DisplayColor(TQelLayerID(fold(ID)).DefaultColor()) {}

bool TLay::IsDrillRow() const { return TQelLayerID(LayerID).IsDrill(); }

// The tests run in order, so copper and drill ids do not reach the later cases. A bottom mask
// borrows the default colour of the id 256 lower.
int32_t TLay::LayColor() const {
  const TQelLayerID l(LayerID);
  if (l.IsCopper()) return kCopperColor;
  if (l.IsDrill()) return 0xF0CAA6;
  if (l.IsMaskBottom()) return TQelLayerID(LayerID - 256).DefaultColor();
  if (in(LayerID, 256, 259) || LayerID == 272 || LayerID == 280) return 0xC0DCC0;
  return l.DefaultColor();
}

void TLays::Add(const TLay& l) {
  Lays.push_back(l);
  Sort();
}

int TLays::IndexOf(int32_t id) const {
  id = fold(id);
  // Searching from the end lets the row added last win, which Sort relies on when ids repeat.
  for (int i = Count() - 1; i >= 0; --i)
    if (Lays[size_t(i)].LayerID == id) return i;
  return -1;
}

// Leaves HasBox, Checked and DepthID alone; hiding the box is enough for IsLinked to report false
// while the row keeps its place.
void TLays::ClearLay(int32_t id) {
  const int i = IndexOf(id);
  if (i < 0) return;
  Lays[size_t(i)].Filename.clear();
  Lays[size_t(i)].BoxVisible = false;
}

void TLays::Remove(int32_t id) {
  const int i = IndexOf(id);
  if (i >= 0) Lays.erase(Lays.begin() + i);
}

// Rebuilds the list by walking the ids in physical order and taking one row for each. Rows that
// share a listed id collapse into the last one. A row that is neither listed nor a drill is
// dropped, so a new layer kind needs an entry here before Add can keep it.
void TLays::Sort() {
  std::vector<int32_t> order{260, 258, 257, 259, 272, 280, 256, 4160, 4240};
  for (int32_t i = 777; i >= 768; --i) order.push_back(i);
  order.push_back(1280);
  // Inner copper goes between 1280 and 1281, so physical order differs from numeric order.
  for (int32_t i = 1282; i <= 1309; ++i) order.push_back(i);
  order.push_back(1281);
  for (int32_t i = 1024; i <= 1033; ++i) order.push_back(i);
  order.insert(order.end(), {4241, 4161});
  for (int32_t i = 368; i <= 399; ++i) order.push_back(i);
  order.insert(order.end(), {4168, 4169, 4096, 4099});
  for (int32_t i = 1792; i <= 1799; ++i) order.push_back(i);
  for (int32_t i = 128; i <= 152; ++i) order.push_back(i);
  order.push_back(4135);

  std::vector<TLay> sorted;
  for (int32_t id : order) {
    const int i = IndexOf(id);
    if (i >= 0) sorted.push_back(Lays[size_t(i)]);
  }
  // Drill rows keep their relative order, which also decides their columns in Layout.
  for (const TLay& l : Lays)
    if (l.IsDrillRow()) sorted.push_back(l);
  Lays = std::move(sorted);
}

// ---------------------------------------------------------------------------------------------
// The stack

void TImportStack::Clear() {
  FLays.Clear();
  FBuild = cbDouble;
  FSpin = 4;
  FLays.Add(TLay(1280, {}, 0));
  FLays.Add(TLay(1281, {}, 0));
}

// Out-of-range values are clamped, not refused. The limit of 30 keeps the highest inner id, 1279 +
// 30 = 1309, within the copper range.
void TImportStack::SetBuild(int build, int spin) {
  FBuild = std::clamp(build, cbNone, cbMulti);
  FSpin = std::clamp(spin, 4, 30);
  applyBuild();
}

// Adds only the inner rows that are absent: n = 6 needs 1282 to 1285. Nothing is removed when the
// build shrinks.
void TImportStack::applyBuild() {
  const int32_t n = CopperLayers();
  if (n <= 2) return;
  for (int32_t id = 1282; id <= 1279 + n; ++id)
    if (FLays.IndexOf(id) < 0) FLays.Add(TLay(id, {}, 0));
}

int32_t TImportStack::CopperLayers() const {
  switch (FBuild) {
    case cbNone: return 0;
    case cbSingleBottom:
    case cbSingleTop: return 1;
    case cbDouble: return 2;
    default: return FSpin;
  }
}

// Odd counts above two are rounded up, 5 giving 6, before SetBuild limits them. Counts of 0 to 2
// pass the old spin on, so it survives for a later multilayer build.
void TImportStack::SetCopperLayers(int32_t n) {
  if (n == 0) SetBuild(cbNone, FSpin);
  else if (n == 1) SetBuild(cbSingleBottom, FSpin);
  else if (n == 2) SetBuild(cbDouble, FSpin);
  else SetBuild(cbMulti, n % 2 ? n + 1 : n);
}

int32_t TImportStack::DrillLayers() const {
  return int32_t(std::count_if(FLays.Lays.begin(), FLays.Lays.end(), [](const TLay& l) { return l.IsDrillRow(); }));
}

// Merges a file into the row of its layer, or makes that row, then raises the build to hold the
// copper just linked. The build is never lowered here.
void TImportStack::Link(int32_t ID, const QString& AFilename, int32_t Depth) {
  ID = fold(ID);
  int i = FLays.IndexOf(ID);
  if (i < 0) {
    TLay l(ID, AFilename, Depth);
    l.HasBox = l.BoxVisible = true;
    FLays.Add(l);
    i = FLays.IndexOf(ID);
    if (i < 0) return;  // a layer the stack does not show
  } else {
    TLay& l = FLays.Lays[size_t(i)];
    // In an empty row the joined text starts with the line break; trimmed removes it, so the first
    // name stands alone.
    if (!l.Filename.contains(AFilename, Qt::CaseInsensitive))
      l.Filename = (l.Filename + QStringLiteral("\r\n") + AFilename).trimmed();
    l.HasBox = l.BoxVisible = true;
  }
  FLays.Lays[size_t(i)].Checked = true;

  int build = FBuild, spin = FSpin;
  if (isInner(ID)) {
    // Rounds the layer number up to an even count, 5 needing 6; max keeps a larger spin already
    // set.
    int32_t need = TQelLayerID(ID).CopperLayerNo(0);
    need += need % 2;
    spin = std::max(spin, need);
    build = cbMulti;
  } else if (ID == 1280) {
    if (build == cbNone) build = cbSingleTop;
    else if (build == cbSingleBottom) build = cbDouble;
  } else if (ID == 1281) {
    if (build == cbNone) build = cbSingleBottom;
    else if (build == cbSingleTop) build = cbDouble;
  }
  // Runs after the row is linked, so applyBuild finds that row and adds only the others.
  SetBuild(build, spin);
}

// Rows the build needs are emptied in place and the rest are removed; a spin of 4 keeps 1280 to
// 1283. The build itself stays as it was.
void TImportStack::Unlink(int32_t ID) {
  ID = fold(ID);
  bool keep = ID == 256;
  switch (FBuild) {
    case cbSingleBottom: keep |= ID == 1281; break;
    case cbSingleTop: keep |= ID == 1280; break;
    case cbDouble: keep |= ID == 1280 || ID == 1281; break;
    case cbMulti: keep |= ID == 1281 || in(ID, 1280, 1279 + FSpin); break;
    default: break;
  }
  if (keep) FLays.ClearLay(ID);
  else FLays.Remove(ID);
}

bool TImportStack::IsLinked(int32_t ID) const {
  const int i = FLays.IndexOf(ID);
  return i >= 0 && FLays.Lays[size_t(i)].HasBox && FLays.Lays[size_t(i)].BoxVisible;
}

bool TImportStack::Visibility(int32_t ID) const {
  return IsLinked(ID) && FLays.Lays[size_t(FLays.IndexOf(ID))].Checked;
}

bool TImportStack::SetVisibility(int32_t ID, bool vis) {
  if (!IsLinked(ID)) return false;
  FLays.Lays[size_t(FLays.IndexOf(ID))].Checked = vis;
  return true;
}

QString TImportStack::VisibleLayers() const {
  QStringList ids;
  for (const TLay& l : FLays.Lays)
    if (l.HasBox && l.BoxVisible && l.Checked) {
      ids << QString::number(l.LayerID);
      // The negative twin is listed too, so visible top copper gives 1280,1536.
      if (isCopper(l.LayerID)) ids << QString::number(l.LayerID + 256);
    }
  return ids.join(u',');
}

bool TImportStack::ChangeDepth(int32_t ID, int32_t Depth) {
  if (!IsLinked(ID)) return false;
  FLays.Lays[size_t(FLays.IndexOf(ID))].DepthID = Depth;
  return true;
}

// Sets each mark outright, so inner copper and other unlisted layers are switched off. Drill rows
// are judged by LayerID here, but by DepthID in showOnly.
void TImportStack::ShowSide(bool Bottom) {
  for (TLay& l : FLays.Lays) {
    const int32_t id = l.LayerID;
    if (in(id, 256, 259) || in(id, 512, 527) || id == 765 || id == 766 || id == 4099) l.Checked = true;
    else if (id == 272 || in(id, 736, 751) || id == 768 || id == 769 || id == 1280 || id == 1536) l.Checked = !Bottom;
    else if (id == 280 || in(id, 720, 735) || id == 1024 || id == 1025 || id == 1281 || id == 1537) l.Checked = Bottom;
    else l.Checked = false;
  }
}

void TImportStack::showOnly(bool bottom) {
  const std::vector<int32_t> top{256, 768, 769, 1280, 1536, 4096, 4099, 384, 393};
  const std::vector<int32_t> bot{256, 1024, 1025, 1281, 1537, 4096, 4099, 385, 394};
  const auto& ids = bottom ? bot : top;
  for (TLay& l : FLays.Lays) {
    if (l.IsDrillRow()) {
      const int32_t d = l.DepthID;
      l.Checked = d == 765 || d == 766 || (bottom ? in(d, 720, 735) : in(d, 736, 751));
    } else {
      l.Checked = std::find(ids.begin(), ids.end(), l.LayerID) != ids.end();
    }
  }
}

void TImportStack::ShowAll(bool vis) {
  for (TLay& l : FLays.Lays) l.Checked = vis;
}

// Numbers run from the top down, with 1281 last: a spin of 6 gives 1280, 1282, 1283, 1284, 1285
// and 1281 for n = 1 to 6.
int32_t TImportStack::CopperOfNumber(int n) const {
  switch (FBuild) {
    case cbSingleBottom: return n == 1 ? 1281 : 0;
    case cbSingleTop: return n == 1 ? 1280 : 0;
    case cbDouble: return n == 1 ? 1280 : n == 2 ? 1281 : 0;
    case cbMulti:
      if (n == 1) return 1280;
      if (n == FSpin) return 1281;
      return n > 1 && n < FSpin ? 1280 + n : 0;
    default: return 0;
  }
}

void TImportStack::ShowCopper(int n) {
  const int32_t id = CopperOfNumber(n);
  for (TLay& l : FLays.Lays) l.Checked = id != 0 && l.LayerID == id;
}

void TImportStack::ShowContour() {
  for (TLay& l : FLays.Lays) l.Checked = l.LayerID == 256;
}

void TImportStack::ShowDrills() {
  for (TLay& l : FLays.Lays) l.Checked = in(l.LayerID, 512, 767) || in(l.LayerID, 4609, 5291);
}

void TImportStack::RestoreColors(bool classic) {
  for (TLay& l : FLays.Lays)
    if (!l.IsDrillRow()) l.DisplayColor = classic ? TQelLayerID(l.LayerID).ClassicColor() : TQelLayerID(l.LayerID).DefaultColor();
}

bool TImportStack::RowShown(const TLay& l) const {
  if (l.IsDrillRow()) return false;
  const int32_t id = l.LayerID;
  if (!isCopper(id)) return true;
  switch (FBuild) {
    case cbNone: return false;
    case cbSingleBottom: return id == 1281;
    case cbSingleTop: return id == 1280;
    case cbDouble: return !isInner(id);
    // An inner row must number below the bottom layer, so rows left by a larger build stay hidden
    // until the spin grows again.
    default: return !isInner(id) || TQelLayerID(id).CopperLayerNo(FSpin) < FSpin;
  }
}

// Goes through the rows once for rows, gaps and bands, and again for drill bars, because a bar
// needs the final positions of the copper rows.
TStackLayout TImportStack::Layout(int rowHeight) const {
  TStackLayout out;
  for (const TLay& l : FLays.Lays)
    if (l.IsDrillRow() && in(l.LayerID, 688, 719)) out.headerRows = 11;
  int row = out.headerRows;
  // Each element takes one position. Gaps and bands leave -1 in rowAt, so they map to no row.
  const auto place = [&](TStackItem::Kind kind, int lay) {
    out.items.push_back({kind, row, lay});
    if (size_t(row) >= out.rowAt.size()) out.rowAt.resize(size_t(row) + 1, -1);
    if (kind == TStackItem::Row) out.rowAt[size_t(row)] = lay;
    ++row;
  };
  bool gapMisc = false, gapPnp = false, gapDoc = false, noCuBand = false;
  int32_t prev = -1;
  int copperTopRow = -1, copperBotRow = -1;
  std::vector<int> copperRow(31, -1);  // by copper layer number
  for (int i = 0; i < FLays.Count(); ++i) {
    const TLay& l = FLays.Lays[size_t(i)];
    if (!RowShown(l)) continue;
    const int32_t id = l.LayerID;
    const TQelLayerID lid(id);
    // This gap marks leaving the 256 to 280 group; the next three appear once each through their
    // flags. Several conditions met by one row still give one gap.
    bool gap = in(prev, 256, 280) && !in(id, 256, 280) && (id > 280 || in(id, 128, 152));
    if (!gapMisc && (in(id, 368, 399) || in(id, 128, 152) || (id > 1565 && !in(id, 4160, 4169)))) gap = gapMisc = true;
    if (!gapPnp && (id == 4168 || id == 4169)) gap = gapPnp = true;
    if (!gapDoc && (lid.IsDocumentation() || id == 152)) gap = gapDoc = true;
    if (gap) place(TStackItem::Gap, -1);
    if (FBuild == cbSingleBottom && id == 1281) place(TStackItem::Band, -1);
    if (FBuild == cbNone && !noCuBand && (lid.IsBottom() || id == 4096 || id == 4099 || lid.IsUser() || lid.IsDocumentation())) {
      place(TStackItem::Band, -1);
      noCuBand = true;
    }
    if (isCopper(id)) {
      // Recorded before place, which advances row.
      const int no = lid.CopperLayerNo(CopperLayers());
      if (no >= 0 && no < int(copperRow.size())) copperRow[size_t(no)] = row;
      if (id == 1280) copperTopRow = row;
      if (id == 1281) copperBotRow = row;
    }
    place(TStackItem::Row, i);
    // A four-layer stack gets three bands, after 1280, 1282 and 1283.
    if (isCopper(id) && id != 1281 && (FBuild == cbDouble || FBuild == cbMulti)) place(TStackItem::Band, -1);
    prev = id;
  }

  // Drill columns: bars between the copper rows that each span joins.
  const int32_t layers = CopperLayers();
  const bool plated = FBuild == cbDouble || FBuild == cbMulti;
  int column = 0;
  for (int i = 0; i < FLays.Count(); ++i) {
    const TLay& l = FLays.Lays[size_t(i)];
    if (!l.IsDrillRow()) continue;
    TDrillBar b;
    b.lay = i;
    b.column = column++;
    if (copperTopRow >= 0 || copperBotRow >= 0) {
      // A missing copper end lies two rows beyond the one shown.
      const int topRow = copperTopRow >= 0 ? copperTopRow : copperBotRow - 2;
      const int botRow = copperBotRow >= 0 ? copperBotRow : copperTopRow + 2;
      const auto rowOf = [&](int32_t copperID) {
        if (copperID == 1280) return topRow;
        if (copperID == 1281) return botRow;
        const int no = TQelLayerID(copperID).CopperLayerNo(layers);
        return no >= 0 && no < int(copperRow.size()) && copperRow[size_t(no)] >= 0 ? copperRow[size_t(no)] : -1;
      };
      const TQelLayerID span(l.DepthID == 0 ? 766 : l.DepthID);
      int a = rowOf(span.DrillStart(layers).ID);
      int z = rowOf(span.DrillStop(layers).ID);
      // When both ends are unknown, a becomes topRow and then z becomes botRow, so the bar spans
      // the whole stack.
      if (a < 0 || z < 0) {  // a span deeper than the build: run to the far side
        a = a < 0 ? (z == topRow ? botRow : topRow) : a;
        z = z < 0 ? (a == topRow ? botRow : topRow) : z;
      }
      if (a > z) std::swap(a, z);
      b.bar = true;
      // The bar includes the full lower row: rows 4 to 6 at 20 pixels run from 80 to 140.
      b.top = a * rowHeight;
      b.bottom = (z + 1) * rowHeight;
      b.sleeve = plated && span.IsDrillPlt();
    }
    out.drills.push_back(b);
  }
  // With no row painted, place never ran; this still covers the header rows.
  if (size_t(row) > out.rowAt.size()) out.rowAt.resize(size_t(row), -1);
  return out;
}
