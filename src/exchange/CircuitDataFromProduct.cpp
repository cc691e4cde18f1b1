// The package of a board product: header, one product, and the custom materials and colours.
#include "board/QelData.h"
#include "exchange/CircuitData.h"
#include "geometry/QelLayers.h"
#include "platform/JsonProps.h"
#include "product/trnProdLayers.h"
#include "product/trnProduct.h"

using namespace Qt::StringLiterals;
using cdpackage::TCDMatl;

namespace {

// The texts returned here are the ones TCDLayer::Write compares with when it picks a layer's
// members, so a changed spelling also changes what is written. Solder mask and cover layers share
// "soldermask"; the function text alone can't tell them apart afterwards.
const char* functionOf(TtrnProdLayerStyle s) {
  switch (s) {
    case plsCond: return "conductive";
    case plsDiel: return "dielectric";
    case plsLegend: return "legend";
    case plsSolder:
    case plsCover: return "soldermask";
    case plsPeel: return "peelable_mask";
    case plsCarbon: return "carbon";
    case plsTape: return "peelable_tape";
    case plsStiff: return "stiffener";
    case plsFinish: return "final_finish";
    case plsPlating: return "plating";
    case plsGlue: return "adhesive";
    case plsThermal: return "thermal";
    case plsGold: return "hard_gold";
    case plsPaste: return "solder_paste";
    case plsNone: return "none";
  }
  // Reached by a value outside the cases above, which is then treated like plsNone.
  return "none";
}

// The laminate group of a custom dielectric by the words in its name; the first row that
// matches wins.
QString dielectricGroup(const QString& name) {
  // The words are found anywhere in the name, so the order of the rows decides when two fit:
  // "370HR polyimide" gives FR4, since that row stands before polyimide.
  static const struct {
    const char* group;
    std::initializer_list<const char*> words;
  } kGroups[] = {
      {"FR1", {"FR1", "FR-1"}},
      {"FR2", {"FR2", "FR-2"}},
      {"FR3", {"FR3", "FR-3"}},
      {"FR4",
       {"FR4", "FR-4", "370HR", "IT-140", "IT-180", "IT-588", "RO3003", "S1000", "S1141", "RF-35",
        "VT-47"}},
      {"FR5", {"FR5", "FR-5"}},
      {"G-10", {"G-10"}},
      {"G-11", {"G-11"}},
      {"CEM-1", {"CEM-1", "25FR", "85N", "RO3006", "RO3010", "RO4003C", "RO5880"}},
      {"CEM-2", {"CEM-2"}},
      {"CEM-3", {"CEM-3"}},
      {"CEM-4", {"CEM-4"}},
      {"CEM-5", {"CEM-5", "Pyralux", "RO4350B"}},
      {"polyimide", {"polyimide"}},
      {"ceramic", {"ceramic"}},
      {"aramid", {"aramid"}},
      {"acrylic", {"acrylic"}},
      {"LCP", {"LCP"}},
  };
  for (const auto& g : kGroups)
    for (const char* w : g.words)
      if (name.contains(QLatin1String(w), Qt::CaseInsensitive)) return QLatin1String(g.group);
  // The empty group ends up in Substyle, and TCDMatl::Write then leaves "group" out.
  return {};
}

}  // namespace

// Fills the record from one layer of a board product; seq is the layer's place in the stack,
// counted from 1 by TCDProduct::Create. Members that don't suit the layer's style keep their
// absent value.
void TCDLayer::Create(const TtrnProdLayer& l, int32_t seq) {
  Clear();
  Sequence = seq;
  // Marks the number as given; otherwise LayersInOrder would place the layer by its list position.
  HasSequence = true;
  Style = QLatin1String(functionOf(l.Style));
  if (l.Style == plsCond) {
    Attr.MinTrack = static_cast<float>(l.Track);
    Attr.MinClear = static_cast<float>(l.Space);
  } else if (l.Style == plsLegend) {
    // The last decimal digit of AttrID picks the colour, so 13 asks for code 3. Legend names come
    // from list 0, solder mask names from list 1.
    Attr.Color = TtrnProduct::SpecCodeName(0, l.AttrID % 10);
  } else if (l.Style == plsSolder) {
    Attr.Color = TtrnProduct::SpecCodeName(1, l.AttrID % 10);
  }
  // Copper is named by its AttrID, other layers by function and sequence, such as "Copper_Layer_1"
  // and "dielectric_2". The drill spans in TCDProduct::Create build the copper form too, so both
  // places must change together.
  Name = l.Style == plsCond ? u"Copper_Layer_"_s + QString::number(l.AttrID)
                            : Style + u'_' + QString::number(seq);
  // A layer that isn't flexible keeps -1, so the text says nothing rather than false.
  if (l.IsFlex) Flex = 1;
  const QString matl = l.MatlName();
  if (!matl.isEmpty()) Matls = {matl};
  // Paste layers carry no sections, as in TCDLayer::Write; another layer without substacks is put
  // in the first section.
  if (l.Style != plsPaste) {
    for (int32_t s : l.Substacks) Sections << u"Section_"_s + QString::number(s);
    if (Sections.isEmpty()) Sections = {u"Section_1"_s};
  }
  if (l.Thick > 0) Thick = static_cast<float>(l.Thick);
}

// Derives the configuration from the product. What the product doesn't ask for stays absent
// instead of being written as refused: without an electrical test, Netlist remains -1, not 0.
void TCDConfig::Create(const TtrnProduct& p) {
  Clear();
  Stackup.Locked = !p.Build().fFree;
  if (p.Eltest()) {
    Test.Netlist = 1;
    Test.NetGen = 1;
  }
  if (p.ImpCtl()) Test.Imp = u"controlled"_s;
  const bool flex = p.IsFlex() || p.IsRigidFlex();
  // Rigid-flex counts as flexible, so one product fills either the 6013 or the 6012 fields, never
  // both.
  QString& cls = flex ? Stds.IPC6013 : Stds.IPC6012;
  // Class 4 of the product is a mixed one: class 2 overall with class 3 for plating and annular
  // ring. Other values go out as their number, so 3 becomes "3".
  if (p.IPCClass() == 4) {
    cls = u"2"_s;
    (flex ? Stds.Plate3 : Stds.Plate2) = u"3"_s;
    (flex ? Stds.Ring3 : Stds.Ring2) = u"3"_s;
  } else {
    cls = QString::number(p.IPCClass());
  }
}

namespace cdpackage {

// Describes the material of one layer in one of two ways: a stock entry chosen by the layer's
// style when no material is active, or the layer's own material data. Paste and empty layers
// without an active material leave the record cleared.
void TCDMatl::Create(const TtrnProdLayer& l) {
  Clear();
  if (!l.Matl.Active) {
    switch (l.Style) {
      case plsCond: Create(u"Copper"_s, u"conductive"_s, u"copper"_s); break;
      case plsDiel: Create(u"FR4"_s, u"dielectric"_s, u"FR4"_s); break;
      case plsLegend: Create(u"Legend"_s, {}, {}); break;
      case plsSolder: Create(u"Soldermask"_s, u"soldermask"_s, {}); break;
      case plsCover: Create(u"CoverLayer"_s, u"soldermask"_s, {}); break;
      case plsPeel: Create(u"PeelableMask"_s, {}, {}); break;
      case plsCarbon: Create(u"CarbonPrint"_s, {}, {}); break;
      case plsTape: Create(u"PeelableTape"_s, {}, {}); break;
      case plsStiff: Create(u"Stiffener"_s, u"stiffener"_s, {}); break;
      case plsPlating: Create(u"CuPlating"_s, u"conductive"_s, u"copper"_s); break;
      case plsGlue: Create(u"Adhesive"_s, {}, {}); break;
      case plsThermal: Create(u"Aluminum"_s, u"conductive"_s, u"aluminum"_s); break;
      case plsGold: Create(u"HardGold"_s, u"final_finish"_s, u"g"_s); break;
      case plsFinish: {
        // The row is AttrID - 2, so 2 gives NoFinish, 3 gives ENIG and 12 gives ENEPIG. The order
        // of the rows is therefore fixed, and a new row needs the range test below widened; an ID
        // outside it leaves the record cleared.
        static const struct {
          const char* name;
          const char* group;
        } kFinishes[] = {{"NoFinish", "c_bare_copper"}, {"ENIG", "enig"},
                         {"Silver", "iag"},             {"Tin", "isn"},
                         {"LFHASL", "b1_lfhasl"},       {"SoftGold", "gwb-2-thermosonic"},
                         {"OSP", "ht_osp"},             {"PlatedGold", "GS"},
                         {"HASL", "s_hasl"},            {"Special", ""},
                         {"ENEPIG", "enepig"}};
        if (l.AttrID >= 2 && l.AttrID <= 12) {
          const auto& f = kFinishes[l.AttrID - 2];
          Create(QLatin1String(f.name), u"final_finish"_s, QLatin1String(f.group));
        }
        break;
      }
      case plsPaste:
      case plsNone: break;
    }
    return;
  }
  const TCBDMatl& m = l.Matl;
  const QString name = l.MatlName();
  // The identifier becomes the member name in the JSON and the key by which TCDCustom::Create
  // finds duplicates; Name keeps the text as the layer gives it.
  PropName = SanitizeIdentifier(name);
  Name = name;
  Manuf = m.Manuf;
  if (l.IsFlex) Flex = 1;
  switch (l.Style) {
    case plsCond:
    case plsPlating:
      Style = u"conductive"_s;
      Substyle = u"copper"_s;
      break;
    case plsThermal:
      Style = u"conductive"_s;
      Substyle = u"aluminum"_s;
      break;
    case plsDiel: {
      Style = u"dielectric"_s;
      // The slash sheet is what follows the first slash: "4101/126" gives 126. Without a slash the
      // whole text is tried, and text that is no whole number leaves the list empty.
      const qsizetype slash = m.IPC.indexOf(u'/');
      const QString sheet = slash < 0 ? m.IPC : m.IPC.mid(slash + 1);
      bool whole = false;
      const int32_t n = sheet.toInt(&whole);
      if (whole) Attr.SlashSheet = {n};
      Attr.CTI = static_cast<float>(m.CTI);
      Attr.TgMin = m.Tg > 0 ? m.Tg : 0;  // -1 stands for "not given"
      // Needs Name, which was set above.
      Substyle = dielectricGroup(Name);
      break;
    }
    case plsSolder:
    case plsCover:
      Style = u"soldermask"_s;
      // Works on a copy, since remove changes the string in place: "SM-840/H" becomes "H".
      Attr.SM840 = QString(m.IPC).remove(u"SM-840/"_s, Qt::CaseInsensitive);
      break;
    case plsStiff: Style = u"stiffener"_s; break;
    case plsFinish:
    case plsGold: Style = u"final_finish"_s; break;
    // The other styles get no function, and the writer leaves that member out.
    default: break;
  }
  // Trimming drops the space after the prefix when there is no description.
  Cmt = m.HalFree ? (u"Halogen-free "_s + m.Descr).trimmed() : m.Descr;
}

}  // namespace cdpackage

// Collects one material for each key over all layers, the first layer with a key deciding its
// data, and then the colours in use.
void TCDCustom::Create(const TtrnProduct& p) {
  Clear();
  const TtrnProdLayers layers(p);
  for (const TtrnProdLayer& l : layers.Lays) {
    TCDMatl m;
    m.Create(l);
    const bool known = std::any_of(Matls.begin(), Matls.end(), [&m](const TCDMatl& e) {
      return e.PropName == m.PropName;
    });
    if (!known) Matls.push_back(m);
  }
  // Checks the last digit of the four colour IDs, as TCDLayer::Create does; digits 0 and 2 yield
  // no entry. A code shared by legend and solder mask gives one colour.
  for (int32_t id = 1; id <= 9; ++id) {
    if (id == 2) continue;
    const bool used = p.LegendBotID() % 10 == id || p.LegendTopID() % 10 == id ||
                      p.SolderBotID() % 10 == id || p.SolderTopID() % 10 == id;
    if (!used) continue;
    // The legend list is asked first, then the solder mask list; a code named in neither is
    // dropped.
    QString name = TtrnProduct::SpecCodeName(0, id);
    if (name.isEmpty()) name = TtrnProduct::SpecCodeName(1, id);
    if (name.isEmpty()) continue;
    Colors.emplace_back().Create(name);
  }
}

// Builds the product record from the board data. The step may be null: with it, blind and buried
// holes come from the drill layers, without it from the product's own counts.
void TCDProduct::Create(const TtrnProduct& p, TQelStepItem* step) {
  Clear();
  Name = SanitizeIdentifier(p.Name());
  // Kept in the record only: Write puts out 2.0 whatever this holds.
  Version = 1;
  Sections.emplace_back().Create(1);
  if (p.IsRigidFlex()) Sections.emplace_back().Create(2);

  const TtrnProdLayers layers(p);
  // Counts just the layers that are kept, so the order runs from 1 without gaps.
  int32_t seq = 0;
  for (const TtrnProdLayer& l : layers.Lays)
    if (l.Style != plsNone) Layers.emplace_back().Create(l, ++seq);

  const float ring = static_cast<float>(p.Ring());
  // The returned pointer goes into the vector and holds only until the next add, which may move
  // the records.
  const auto add = [this](const QString& sty, int32_t qty, float rng, int32_t mode, bool plated) {
    Processes.emplace_back().Create(sty, qty, rng, mode, plated);
    return &Processes.back();
  };
  const QString holes = u"holes"_s;
  if (p.HolesPT() > 0) add(holes, p.HolesPT(), ring, 1, true);
  // Unplated holes have no annular ring; the 0 keeps it out of the text.
  if (p.HolesNP() > 0) add(holes, p.HolesNP(), 0, 1, false);
  if (step) {
    // The drill layers of the board tell blind and buried holes apart by their spans.
    for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
      const TQelLayerItem* item = step->FLayers.GetItem(i);
      const TQelLayerID id(item->LayerID());
      if (!id.IsBlind() && !id.IsBuried()) continue;
      TCDProcess* proc = add(holes, static_cast<int32_t>(item->FeatureCount()), ring,
                             id.IsBlind() ? 2 : 3, true);
      const int32_t n = p.Layers();
      // Names the copper layers at both ends of the span in the form that TCDLayer::Create gives
      // them, so a reader can find them by name.
      proc->Attr.LayStart =
          u"Copper_Layer_"_s + QString::number(id.DrillStart(n).CopperLayerNo(n));
      proc->Attr.LayStop = u"Copper_Layer_"_s + QString::number(id.DrillStop(n).CopperLayerNo(n));
    }
  } else {
    if (p.HolesBT() > 0) add(holes, p.HolesBT(), ring, 2, true);
    if (p.HolesBB() > 0) add(holes, p.HolesBB(), ring, 2, true);
    if (p.BuriedDepths() > 0) add(holes, 0, ring, 3, false);
  }
  // Mode 0 gives these steps no hole type; TCDProcess::Write puts out their function and UUID
  // alone.
  if (p.PlatedSlots()) add(u"plated_slots"_s, 0, 0, 0, false);
  if (p.DepthRoutB() || p.DepthRoutT()) add(u"depth_routing"_s, 0, 0, 0, false);
  if (p.Countersink()) add(u"countersink"_s, 0, 0, 0, false);
  if (p.Bevel()) add(u"edge_bevelling"_s, 0, 0, 0, false);

  Metrics.Brd.SizeX = p.SizeX();
  Metrics.Brd.SizeY = p.SizeY();
  Metrics.Brd.Area = p.BoardArea();
  const TCompactBuild build = p.Build();
  // A multilayer's build thickness leaves out the outer copper; the board's includes it.
  double thick = build.fThk / 1000.0;
  // Dividing by 500 adds two outer layers and turns thousandths into whole units at once: fThk
  // 1530 with fCuO 35 gives 1.53 + 0.07 = 1.6.
  if (build.fLay > 2 && !build.fFree) thick += build.fCuO / 500.0;
  Metrics.Brd.Thick = static_cast<float>(thick);
  // A single board is no panel, so the count stays absent.
  if (p.BrdsOnPanel() > 1) Metrics.Pnl.Count = p.BrdsOnPanel();

  Config.Create(p);
}

// Joins the three parts built from the product. Version stays 0, as WriteJSON writes its own
// number.
TCircuitData TCircuitData::Create(const TtrnProduct& prod, TQelStepItem* step) {
  TCircuitData cd;
  cd.Hdr.Create(prod.Name(), prod.PublisherName(), prod.GetOwnerName(), prod.Description());
  cd.Prods.emplace_back().Create(prod, step);
  cd.Custom.Create(prod);
  return cd;
}
