// A board product from a package: attributes, colours, finish, holes, sizes and classes.
#include "exchange/CircuitData.h"
#include "exchange/CircuitDataValues.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The note goes on a new line after any popup comment the product already has; trimming drops the
// leading line break when this is the first note.
void addNote(TtrnProduct& prod, const QString& note) {
  prod.SetCmtPopup((prod.CmtPopup() + u"\r\n"_s + note).trimmed());
}

}  // namespace

namespace cdvalues {

// `out` is zeroed before the tests, so a caller that ignores the result, as layerUm does, works
// with 0. The finite test has to come first: NaN compares false with both bounds and would
// otherwise pass the range test.
bool Take(double v, double max, const QString& key, QStringList& msgs, double& out) {
  out = 0;
  if (!std::isfinite(v)) return false;
  if (v < 0 || v > max) {
    msgs << u"Value out of range ignored: "_s + key + u": "_s + FormatFloat(QString(), v, userFormat());
    return false;
  }
  out = v;
  return true;
}

bool TakeWhole(double v, const QString& key, QStringList& msgs, int32_t& out) {
  out = 0;
  if (!std::isfinite(v)) return false;
  // The limit is on the value before rounding: 2147483647.4 still rounds to the largest 32-bit
  // number, while 2147483647.5 would round past it. The test is symmetric, so -2147483648 is
  // refused too.
  if (std::abs(v) >= 2147483647.5) {
    msgs << u"Value out of range ignored: "_s + key + u": "_s +
                FormatFloat(QString(), v, userFormat());
    return false;
  }
  out = Whole(v);
  return true;
}

int32_t Whole(double v) {
  // The cast is undefined for a value beyond 32 bits, which is why callers must have bounded `v`
  // first.
  return static_cast<int32_t>(Round(v));
}

}  // namespace cdvalues

using cdvalues::TakeWhole;

// Looks up the first process that fits a text of the form function[:type][:np]. "holes:through:np"
// loses its ending, then splits into function "holes" and type "through", and asks for an unplated
// process. Without a type, a process of the function fits whatever its type. On a miss `proc`
// stays cleared and the result is false.
bool TCircuitData::FindProcess(const TCDProduct& p, const QString& S, TCDProcess& proc) const {
  proc.Clear();
  QString spec = S;
  const bool unplated = spec.endsWith(u":np"_s, Qt::CaseInsensitive);
  if (unplated) spec.chop(3);
  const qsizetype colon = spec.indexOf(u':');
  const QString func = colon < 0 ? spec : spec.left(colon);
  const bool typed = colon >= 0;
  const QString type = typed ? spec.mid(colon + 1) : QString();
  const bool holes = func.compare(u"holes"_s, Qt::CaseInsensitive) == 0;
  for (const TCDProcess& c : p.Processes) {
    if (c.Style != func) continue;
    if (typed && c.Attr.Style != type) continue;
    // Plating matters for holes alone; for other functions the ":np" ending is cut off and has no
    // effect. A negative Plated, meaning not given, counts as unplated.
    if (holes && (unplated ? c.Attr.Plated > 0 : c.Attr.Plated <= 0)) continue;
    proc = c;
    return true;
  }
  return false;
}

// The caller owns the product. When the package has no products, it carries the header's fields
// and nothing from a board.
std::unique_ptr<TtrnProduct> TCircuitData::GetProduct() {
  auto prod = std::make_unique<TtrnProduct>(u"DEFAULT"_s);
  ApplyAttribs(*prod);
  return prod;
}

// Copies the header, then the first product of the package, into `prod`. The steps build on each
// other: the layer count is set before the rings and the stackup use it, and later layers may
// override what earlier steps set.
void TCircuitData::ApplyAttribs(TtrnProduct& prod) {
  prod.SetName(Hdr.Project);
  prod.SetPublisherName(Hdr.Person);
  prod.SetOwnerName(Hdr.Company);
  prod.SetDescription(Hdr.Descr);
  if (Prods.empty()) return;
  const TCDProduct& P = Prods.front();
  // A thermal layer further down replaces this type with 13.
  if (P.Sections.size() > 1) prod.SetProdTypeID(9);

  const std::vector<const TCDLayer*> ordered = P.LayersInOrder();
  std::vector<const TCDLayer*> copper;
  for (const TCDLayer* l : ordered)
    if (l->Style == "conductive"_L1) copper.push_back(l);
  const int32_t layers = static_cast<int32_t>(copper.size());
  prod.SetLayers(layers);

  // Track and spacing: the finest of the product's and the layers'; outer layers are the first
  // and the last copper layer.
  const auto finer = [this](int32_t current, float given, const QString& key) {
    int32_t w = 0;
    // Written as a negated comparison so that NaN is skipped along with zero and negative values.
    // A current 0 means nothing has been set yet, so the first usable width is taken as it is: 0,
    // then 120, then 100 leaves 100.
    if (!(given > 0) || !TakeWhole(given, key, Msgs, w)) return current;
    return current == 0 ? w : std::min(current, w);
  };
  for (int32_t n = 1; n <= layers; ++n) {
    const TCDLayAttr& a = copper[static_cast<size_t>(n - 1)]->Attr;
    const QString where = u"circuitdata|layers|layer_attributes|"_s;
    // With four copper layers, 1 and 4 feed the outer values and 2 and 3 the inner ones. A single
    // copper layer counts as outer.
    if (n == 1 || n == layers) {
      prod.SetTrackO(finer(prod.TrackO(), a.MinTrack, where + u"minimum_track_width"_s));
      prod.SetClearO(finer(prod.ClearO(), a.MinClear, where + u"minimum_spacing_width"_s));
    } else {
      prod.SetTrackI(finer(prod.TrackI(), a.MinTrack, where + u"minimum_track_width"_s));
      prod.SetClearI(finer(prod.ClearI(), a.MinClear, where + u"minimum_spacing_width"_s));
    }
  }

  // Layers above the first copper or dielectric layer are on the top side.
  bool bottom = false;
  for (const TCDLayer& l : P.Layers) {
    const QString& f = l.Style;
    if (f == "conductive"_L1 || f == "dielectric"_L1) bottom = true;
    const QString side = bottom ? u"bottom"_s : u"top"_s;
    if (f == "legend"_L1) {
      // A legend without a colour is taken as white, 5 in CDColorID's numbering; a soldermask
      // without one as green, 6.
      const int32_t id = l.Attr.Color.isEmpty() ? 5 : CDColorID(l.Attr.Color);
      const QString name = TtrnProduct::SpecCodeName(0, id);
      if (bottom) {
        prod.SetLegendBotID(id);
        prod.SetLegendBotName(name);
      } else {
        prod.SetLegendTopID(id);
        prod.SetLegendTopName(name);
      }
      // CDColorID gives 10 for a colour it doesn't know, so the given text is kept in a note,
      // where it would otherwise be lost.
      if (id == 10) addNote(prod, u"Legend "_s + side + u" color: "_s + l.Attr.Color);
    } else if (f == "soldermask"_L1 && l.Flex <= 0) {
      const int32_t id = l.Attr.Color.isEmpty() ? 6 : CDColorID(l.Attr.Color);
      const QString name = TtrnProduct::SpecCodeName(1, id);
      if (bottom) {
        prod.SetSolderBotID(id);
        prod.SetSolderBotName(name);
      } else {
        prod.SetSolderTopID(id);
        prod.SetSolderTopName(name);
      }
      if (id == 10) addNote(prod, u"Soldermask "_s + side + u" color: "_s + l.Attr.Color);
    } else if (f == "soldermask"_L1) {
      // Soldermask with Flex above 0 arrives here, because the branch before has taken zero and
      // the negative "not given".
      bottom ? prod.SetCoverLayerBot(3) : prod.SetCoverLayerTop(3);
    } else if (f == "peelable_mask"_L1) {
      bottom ? prod.SetPeelOffBot(true) : prod.SetPeelOffTop(true);
    } else if (f == "carbon"_L1) {
      prod.SetCarbon(true);
    } else if (f == "peelable_tape"_L1) {
      prod.SetKapton(true);
    } else if (f == "stiffener"_L1) {
      bottom ? prod.SetStiffenerBot(true) : prod.SetStiffenerTop(true);
    } else if (f == "final_finish"_L1) {
      // No material means lead-free HASL, 6, as in CDFinishID. Several materials can't be one
      // finish, so "enig" with "g" becomes 11 and the note below reads "Final finish: enig,g".
      const int32_t id = l.Matls.isEmpty()    ? 6
                         : l.Matls.size() > 1 ? 11
                                              : CDFinishID(l.Matls.front());
      prod.SetFinishID(id);
      prod.SetFinishName(TtrnProduct::SpecCodeName(2, id));
      if (id == 11) addNote(prod, u"Final finish: "_s + l.Matls.join(u','));
    } else if (f == "thermal"_L1) {
      prod.SetProdTypeID(13);
    } else if (f == "hard_gold"_L1) {
      bottom ? prod.SetGoldAreaBot(1) : prod.SetGoldAreaTop(1);
    }
  }

  const auto ring = [this](float v, int32_t& out) {
    return TakeWhole(v, u"minimum_designed_annular_ring"_s, Msgs, out);
  };
  TCDProcess found;
  int32_t v = 0;
  if (FindProcess(P, u"holes:through"_s, found)) {
    prod.SetHolesPT(found.Attr.Count);
    if (ring(found.Attr.MinRing, v)) {
      prod.SetRingO(v);
      // With one or two copper layers there are no inner layers, so the inner ring is left alone.
      if (layers > 2) prod.SetRingI(v);
    }
  }
  if (FindProcess(P, u"holes:through:np"_s, found)) prod.SetHolesNP(found.Attr.Count);

  int32_t buried = 0;
  for (const TCDProcess& proc : P.Processes) {
    // A process that starts on the first copper layer is worked from the top; any other start
    // counts as the bottom.
    const bool top = proc.Attr.LayStart.compare(u"Copper_Layer_1"_s, Qt::CaseInsensitive) == 0;
    if (proc.Style == "holes"_L1 && proc.Attr.Style == "blind"_L1) {
      // Blind holes can tighten the inner ring set from the through holes: 150 followed by a blind
      // 100 gives 100, while a blind 0 leaves 150.
      if (ring(proc.Attr.MinRing, v) && (prod.RingI() == 0 || (v > 0 && v < prod.RingI())))
        prod.SetRingI(v);
      top ? prod.SetHolesBT(proc.Attr.Count) : prod.SetHolesBB(proc.Attr.Count);
    } else {
      // Counts processes, not holes: a buried process with 200 holes adds one.
      if (proc.Attr.Style == "buried"_L1) ++buried;
      if (proc.Style == "depth_routing"_L1) top ? prod.SetDepthRoutT(true) : prod.SetDepthRoutB(true);
    }
  }
  prod.SetBuriedDepths(buried);
  // For these three the search result itself is the answer; the process copied into `found` is not
  // read.
  prod.SetPlatedSlots(FindProcess(P, u"plated_slots"_s, found));
  prod.SetCountersink(FindProcess(P, u"countersink"_s, found));
  prod.SetBevel(FindProcess(P, u"edge_bevelling"_s, found));

  // Sizes are taken as they are; only a size that is no number counts as absent.
  const auto size = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  const float sx = size(P.Metrics.Brd.SizeX);
  const float sy = size(P.Metrics.Brd.SizeY);
  prod.SetSizeX(sx);
  prod.SetSizeY(sy);
  prod.SetBrdsOnPanel(P.Metrics.Pnl.Count);
  // For several boards on a panel, a side grows to the panel's when that is larger: a 100 wide
  // board on a 210 wide panel gives 210. Each side is decided by itself.
  if (P.Metrics.Pnl.Count > 1) {
    if (const float ax = size(P.Metrics.Pnl.SizeX); ax > sx) prod.SetSizeX(ax);
    if (const float ay = size(P.Metrics.Pnl.SizeY); ay > sy) prod.SetSizeY(ay);
  }

  const TCDConfigStd& stds = P.Config.Stds;
  int32_t cls = stds.IPCClass();
  // Class 2 overall with plating or annular ring at class 3 is recorded as 4. Classes that aren't
  // given read as 2, so they don't trigger this.
  if (cls == 2 && (stds.Plate() > 2 || stds.Ring() > 2)) cls = 4;
  prod.SetIPCClass(cls);
  // Netlist is negative when not given, so a package that says nothing about the test still gets
  // one; an explicit 0 turns it off.
  prod.SetEltest(P.Config.Test.Netlist != 0);
  prod.SetImpCtl(P.Config.Test.Imp == "controlled"_L1);

  // Has to follow SetLayers, as the build-up falls back on the product's layer count when the
  // package describes no usable layers.
  ApplyStackup(prod);
}
