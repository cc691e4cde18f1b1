// A product's build-up from the layers of a package, with the package's own materials.
#include "exchange/CircuitData.h"
#include "exchange/CircuitDataValues.h"
#include "platform/JsonProps.h"
#include "platform/NumberFormat.h"
#include "product/trnCompactBuild.h"
#include "product/trnProduct.h"

#include <cmath>

using namespace Qt::StringLiterals;
using cdpackage::TCDMatl;

namespace {

// A layer's thickness in micrometres, at most 20 mm; 0 when absent or refused.
double layerUm(const TCDLayer& l, QStringList& msgs) {
  double um = 0;
  // The result can be ignored because Take leaves 0 in `um` when it refuses the value.
  cdvalues::Take(l.Thick, 20000, u"circuitdata|layers|thickness"_s, msgs, um);
  return um;
}

}  // namespace

// Returns a copy of the first layer with this sequence, or a default layer when there is none; the
// caller can tell the two apart by IsEmpty.
TCDLayer TCircuitData::FindLayerByOrder(const TCDProduct& p, int32_t order) {
  for (const TCDLayer& l : p.Layers)
    if (l.Sequence == order) return l;
  return {};
}

int32_t TCircuitData::MaxLayerOrder(const TCDProduct& p) {
  // Stays -1 for a product without layers, so it can't be confused with a highest sequence of 0.
  int32_t result = -1;
  for (const TCDLayer& l : p.Layers) result = std::max(result, l.Sequence);
  return result;
}

TCDMatl TCircuitData::FindCustomMatl(const QString& key) const {
  for (const TCDMatl& m : Custom.Matls)
    if (m.PropName == key) return m;
  return {};
}

// Tries three ways, most exact first: the name as key, the name made into an identifier as key,
// then the materials' display names. A miss gives a default material with an empty PropName.
TCDMatl TCircuitData::FindLayerMatl(const QString& name) const {
  TCDMatl m = FindCustomMatl(name);
  // An empty name stops here; otherwise the last loop would match it with the first material that
  // has no display name.
  if (!m.PropName.isEmpty() || name.isEmpty()) return m;
  const QString key = SanitizeIdentifier(name);
  if (key != name) {
    m = FindCustomMatl(key);
    if (!m.PropName.isEmpty()) return m;
  }
  for (const TCDMatl& c : Custom.Matls)
    if (c.Name == name) return c;
  return {};
}

// Turns a package material into the form the build-up text uses. A blank key stands for plain FR-4
// with slash sheet 21 and a Tg of 110; a key that isn't found gives an active material without a
// name.
TCBDMatl TCircuitData::CDMatlToCBD(const QString& key) const {
  TCBDMatl m;
  m.Clear();
  m.Active = true;
  if (key.trimmed().isEmpty()) {
    m.Name = u"FR-4"_s;
    m.IPC = u"4101/21"_s;
    m.Tg = 110;
    return m;
  }
  const TCDMatl c = FindLayerMatl(key);
  m.Name = c.Name == "FR4"_L1 ? u"FR-4"_s : c.Name;
  m.Manuf = c.Manuf;
  // The two words may stand anywhere in the comment to set the flag, but only the joined phrases
  // are cut from the description: "Halogen-free laminate" sets it and leaves "laminate".
  m.HalFree = c.Cmt.contains(u"halogen"_s, Qt::CaseInsensitive) &&
              c.Cmt.contains(u"free"_s, Qt::CaseInsensitive);
  m.Descr = QString(c.Cmt)
                .remove(u"Halogen-free"_s, Qt::CaseInsensitive)
                .remove(u"Halogen free"_s, Qt::CaseInsensitive)
                .trimmed();
  if (c.Style.compare(u"soldermask"_s, Qt::CaseInsensitive) == 0 && !c.Attr.SM840.isEmpty())
    m.IPC = u"SM-840/"_s + c.Attr.SM840;
  if (c.Style.compare(u"dielectric"_s, Qt::CaseInsensitive) == 0 && !c.Attr.SlashSheet.empty()) {
    // Slash sheets are chained behind the standard, with 4101 assumed when none is given: sheets
    // 21 and 24 give "4101/21/24".
    m.IPC = c.Attr.Std == 0 ? u"4101"_s : QString::number(c.Attr.Std);
    for (int32_t s : c.Attr.SlashSheet) m.IPC += u'/' + QString::number(s);
    const double cti = c.Attr.CTI;
    // Whole needs a bounded value, so NaN, negative and huge figures become 0 before the cast.
    m.CTI = std::isfinite(cti) && cti >= 0 && cti < 1e6 ? cdvalues::Whole(cti) : 0;
    m.Tg = c.Attr.TgMin;
  }
  return m;
}

QString TCircuitData::MatlSuffix(const TCDLayer& l) const {
  if (l.Matls.isEmpty()) return {};
  const TCDMatl m = FindLayerMatl(l.Matls.front());
  if (m.IsStandard(l.Style == "thermal"_L1)) return {};
  // Spaces separate the items of the build-up text, so those within a material are replaced by
  // underscores to keep it attached to its layer.
  return u'}' + CDMatlToCBD(l.Matls.front()).ToCBD().replace(u' ', u'_');
}

// Writes the layers as a compact text, thickness=items, followed by |material if the main
// dielectric isn't the default, and lets TCompactBuild turn it into the product's build-up. Needs
// the layer count set in `prod` beforehand.
void TCircuitData::ApplyStackup(TtrnProduct& prod) {
  if (Prods.empty()) return;
  const TCDProduct& P = Prods.front();
  std::vector<const TCDLayer*> layers;
  for (const TCDLayer* l : P.LayersInOrder())
    if (!l->IsEmpty()) layers.push_back(l);

  // The default dielectric: the material named most often, the first met on a tie.
  QStringList names;
  std::vector<int32_t> counts;
  for (const TCDLayer* l : layers) {
    if (l->Style != "dielectric"_L1) continue;
    // Dielectrics without a material are counted together under an empty name. If they win,
    // CDMatlToCBD makes the default FR-4 of it.
    const QString name = l->Matls.isEmpty() ? QString() : l->Matls.front();
    qsizetype i = 0;
    while (i < names.size() && names[i].compare(name, Qt::CaseInsensitive) != 0) ++i;
    if (i == names.size()) {
      names << name;
      counts.push_back(0);
    }
    ++counts[static_cast<size_t>(i)];
  }
  QString D;
  int32_t best = 0;
  for (qsizetype i = 0; i < names.size(); ++i)
    if (counts[static_cast<size_t>(i)] > best) {
      best = counts[static_cast<size_t>(i)];
      D = names[i];
    }
  const TCBDMatl M = CDMatlToCBD(D);

  QString items;
  for (const TCDLayer* l : layers) {
    const QString& f = l->Style;
    // The thickness as given decides whether the layer is thin: 0.7 µm rounds to 1 but is no
    // layer of 1 µm, and stands for its kind's default like an absent thickness.
    const double um = layerUm(*l, Msgs);
    const bool thin = um < 1;
    const QString t = QString::number(cdvalues::Whole(um));
    const QString s = MatlSuffix(*l);
    if (f == "conductive"_L1) {
      // Copper without a usable thickness is written as 35; 18 µm of standard copper is written as
      // 18 with nothing behind it.
      items += (thin ? u" 35"_s : u' ' + t) + s;
    } else if (f == "dielectric"_L1) {
      items += thin ? u" x"_s : u' ' + t;
      // The default dielectric stands once at the end of the text, so a layer names its material
      // only when it differs.
      if (l->Matls.size() == 1 && l->Matls.front() != D) items += s;
    } else if (f == "soldermask"_L1) {
      // A flexible mask of 25 µm becomes "25-l". A rigid mask, or a flexible one without
      // thickness, is written only when its material is special; otherwise the item is left out.
      if (l->Flex > 0 && !thin)
        items += u' ' + t + u"-l"_s + s;
      else if (!s.isEmpty())
        items += (l->Flex > 0 ? u" x-l"_s : u" SM"_s) + s;
    } else if (f == "stiffener"_L1) {
      items += (thin ? u" x-s"_s : u' ' + t + u"-s"_s) + s;
    } else if (f == "plating"_L1) {
      items += u" P"_s;
    } else if (f == "adhesive"_L1) {
      items += (thin ? u" x-a"_s : u' ' + t + u"-a"_s) + s;
    } else if (f == "thermal"_L1) {
      items += (thin ? u" x-t"_s : u' ' + t + u"-t"_s) + s;
    }
  }
  items = items.trimmed();
  const int32_t n = prod.Layers();
  // Without any items the build-up is made from the layer count: four layers give "P 18 x 35 x 35
  // x 18 P", two give "P 18 x 18 P".
  if (items.isEmpty()) {
    if (n == 0) {
      items = u"x"_s;
    } else if (n == 1) {
      items = u"x 35"_s;
    } else {
      items = u"P 18 "_s;
      for (int32_t i = 0; i < n - 2; ++i) items += u"x 35 "_s;
      items += u"x 18 P"_s;
    }
  }
  double mm = 0;
  cdvalues::Take(P.Metrics.Brd.Thick, 20, u"circuitdata|metrics|board|thickness"_s, Msgs, mm);
  // The board's thickness comes in millimetres and is written in micrometres, 1.6 as 1600. A
  // missing or refused one leaves 0 and gets the same 1600 below.
  int32_t thick = cdvalues::Whole(mm * 1000);
  if (thick < 1) thick = 1600;
  QString desc = QString::number(thick) + u'=' + items;
  if (!M.IsDefault()) desc += u'|' + M.ToCBD();
  const TCompactBuild build(desc);
  prod.SetBuildup(build.fCBD);
  // A package's layer count is bounded by its 64 MB text, so the style ID fits.
  const int64_t style = int64_t(n) * 1000 + 21;
  // Four layers give style 4021 and the name "4021: Custom buildup". The name is made from the
  // wide number, so it stays right even where the ID falls back to 0.
  prod.SetStyleID(style <= INT32_MAX ? static_cast<int32_t>(style) : 0);
  prod.SetStyleName(QString::number(style) + u": Custom buildup"_s);
}
