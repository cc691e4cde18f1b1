#include "product/trnStdBuildups.h"

#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "product/ProductBackend.h"

#include <QIODevice>
#include <QMap>
#include <QStringList>

namespace {

struct BuildupRow {
  int32_t id;
  const char16_t* cbd;    // empty: a row with a description only
  const char16_t* descr;  // without the "id: " prefix
};

// The rows published with the program; the others come through LoadStdBuildups.
// clang-format off
const BuildupRow kPublishedRows[] = {
    {1, u"1600=x", u"Standard 1.6mm"},
    {20, u"510=x", u"0.5mm"},
    {101, u"1600=x|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", u"1.6mm High-Tg"},
    {1001, u"1600=x 35", u"Standard 1.6mm 1oz (35um)"},
    {1012, u"1600=x 35|[\"Polyimide^4101/41^250\"]", u"1.6mm 35um Polyimide"},
    {1015, u"1600=35 x x-t", u"Aluminium 1.6mm 1oz (35um)"},
    {1018, u"", u"2.4mm glassfiber"},
    {1024, u"", u"Paste mask"},
    {1033, u"105=x 18", u"0.10mm FR-4 ½oz (18um)"},
    {1102, u"600=x 18|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", u"0.6mm ½oz (18um) High-Tg"},
    {1501, u"50=x 35|[\"Polyimide (Flex)^4204/1^^N^^with cover foil\"]", u"Flex 0.1mm 1oz (35um)"},
    {1502, u"50=x 35|[\"Polyimide (Flex)^4204/1\"]", u"Flex 0.1mm 1oz (35um) without cover foil"},
    {2001, u"1550=P 18 x 18 P", u"Standard 1.6mm 1oz (35um)"},
    {2003, u"1000=P 85 x 85 P", u"1.0mm 3oz (105um)"},
    {2024, u"813=P 18 x 18 P|[\"RO4003C^4103/10^280^N^Rogers\"]", u"0.8mm 1oz (35um) Rogers 4003C"},
    {2029, u"1600=P 18 x 18 P|[\"FR-4 CTI-0^4101/21^110^N^^^600\"]", u"1.6mm 1oz (35um) CTI>=600"},
    {2040, u"250=P 18 x 18 P|[\"RF-35^^315^N^Taconic\"]", u"0.25mm 1oz (35um) Taconic RF-35P"},
    {2041, u"250=P 18 x 18 P|RT/Duroid 5880", u"0.25mm 35um RT/Duroid"},
    {2048, u"1600=P 18 x 18 P x x-t", u"Aluminium 1,6mm 1oz (35um)"},
    {2049, u"1600=P 18 x x-t x 18 P", u"Aluminium 1,6mm 1oz (35um)"},
    {2099, u"1600=P 18 x 18 P", u"Hi-Tech demo products"},
    {2116, u"2000=P 85 x 85 P|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", u"2.0mm 3oz (105um) Hi-Tg"},
    {2201, u"1550=P 18 x 18 P|[\"FR-4 Mid-Tg Low-CTEz^4101/124^150\"]", u"1.6mm 1oz (35um) Mid-Tg"},
    {2401, u"1550=P 18 x 18 P|[\"FR-4 Halogen-free^4101/92^110^Y\"]", u"1.6mm 1oz (35um) Halogen free"},
    {2501, u"50=P 18 x 18 P|[\"Polyimide (Flex)^4204/1\"]", u"Flex 0.1mm 1oz (35um)"},
    {4001, u"1600=P 18 x 35 x 35 x 18 P", u"Standard 1.6mm 1oz"},
    {4002, u"1600=P 18 x 70 x 70 x 18 P", u"1.6mm 2oz/1oz"},
    {4010, u"2400=P 70 x 35 x 35 x 70 P", u"2.4mm 95um"},
    {4011, u"1210=P 18 1x1080 35 1000 35 1x1080 18 P", u"1.2mm 1oz for microstrip"},
    {4020, u"450=P 18 x 18 x 18 x 18 P", u"0.45mm 18/35um (Option)"},
    {4040, u"1500=P 12 2x7628 35 710 35 2x7628 12 P", u"1.6mm 1oz (5% thickness tolerance)"},
    {4092, u"1520=P 18 1x3313+1x7628+1x3313 35 730 35 1x3313+1x7628+1x3313 18 P", u"1.6mm 1oz"},
    {4136, u"1600=P 18 1x1080 35 1400 35 1x1080 18 P|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", u"1.6mm 1oz High-Tg"},
    {4910, u"1846=P 18 508}[\"RO4003C^4103/10^280^N^Rogers\"] 18 1320 18 P", u"1.6mm (0.5 Rogers) 18/43um 3-layer"},
    {4911, u"1738=P 18 200}[\"RO4003C^4103/10^280^N^Rogers\"] 18 1520 18 P", u"1.6mm (0.2 Rogers) 18/43um 3-layer"},
    {6001, u"1600=P 18 x 35 x 35 x 35 x 35 x 18 P", u"Standard 1.6mm 1oz"},
    {6019, u"1492=P 18 1x1080 18 1080 18 1x1080 18 200}Panasonic_R1755C 18 1x1080 18 P", u"1.6mm 1oz Asymetric"},
    {6029, u"1010=P 18 1x7628 P 18 1x7628 35 150 35 1x7628 18 P 1x7628 18 P", u"1.0mm 1oz buried via"},
    {6038, u"1530=P 18 1x1080 35 420 35 420 35 420 35 1x1080 18 P", u"1.6mm 1oz"},
    {6124, u"1560=P 18 2x2116 35 200 35 3x7628 35 200 35 2x2116 18 P|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", u"1.6mm 1oz High-Tg"},
    {6129, u"1542=P 18 2x2116 18 360 18 2x2116 18 360 18 2x2116 18 P|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", u"1.6mm 1oz High-Tg"},
    {8001, u"1600=P 18 x 35 x 35 x 35 x 35 x 35 x 35 x 18 P", u"Standard 1.6mm 1oz"},
    {8012, u"1610=P 18 2x2125 35 200 35 2x2125 35 200 35 2x2125 35 200 35 2x2125 18 P", u"1oz"},
    {8031, u"970=P 18 90-p}[\"1x3313\"] 35 100 35 2x1080-p 35 100 35 2x1080-p 35 100 35 90-p}[\"1x3313\"] 18 P", u"1.0mm 1oz"},
    {10002, u"1580=P 18 1x7628 35 100 35 1x7628 35 100 35 1x7628 35 100 35 1x7628 35 100 35 1x7628 18 P", u"1.6mm 1oz"},
    {4021, u"", u"Custom buildup"},
};
// clang-format on

const QString kHighTg = QStringLiteral("[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]");
const QString kMidTg = QStringLiteral("[\"FR-4 Mid-Tg Low-CTEz^4101/124^150\"]");

// The High-Tg and Mid-Tg variants (101 to 199, 201 to 299) that the catalogue lists and whose
// build is the base build with the material appended; 1102, 4136, 6124, 6129 and 22101 to 30101
// are built differently and listed among the published rows.
// clang-format off
const int32_t kDerivedVariantIds[] = {
    1101, 2101, 2104, 2107, 2108, 2109, 2110, 2111, 2115, 2126, 2133, 2134,
    2207, 2208, 2209, 2210, 2215, 2216, 2233, 2234, 4101, 4117, 4127, 4142, 4163, 4164, 4166,
    4201, 4232, 6101, 6104, 6105, 6106, 6108, 6112, 6122, 6126, 6127, 6136, 6201,
    8101, 8104, 8110, 8116, 8201, 8204, 10101, 10105, 10106, 12101, 12105,
    14101, 14102, 14103, 16101, 16102, 16103, 18101, 18102, 18103, 20101, 20102, 20103,
};
// clang-format on

// "T=P o x i x ... x i x o P": plating, outer foil, free dielectrics between L - 2 inner foils.
QString regularBuild(int32_t thickness, int32_t layers, int32_t outer, int32_t inner) {
  QString s = IntToStr(thickness) + QStringLiteral("=P ") + IntToStr(outer);
  for (int32_t i = 0; i < layers - 2; ++i) s += QStringLiteral(" x ") + IntToStr(inner);
  return s + QStringLiteral(" x ") + IntToStr(outer) + QStringLiteral(" P");
}

struct Entry {
  QString cbd;
  QString descr;
};

class Catalogue {
public:
  Catalogue() { reset(); }

  void reset() {
    fRows.clear();
    for (const BuildupRow& row : kPublishedRows)
      fRows.insert(row.id, {QString::fromUtf16(row.cbd), QString::fromUtf16(row.descr)});
    fRows.insert(18004, {regularBuild(2200, 18, 18, 35), QStringLiteral("2.2mm 1oz")});
    for (int32_t layers : {22, 24, 26, 28, 30}) {
      const bool thick = layers >= 28;
      fRows.insert(layers * 1000 + 101,
                   {regularBuild(thick ? 3200 : 2400, layers, 18, 18) + u'|' + kHighTg,
                    thick ? QStringLiteral("3.2mm ½oz/1oz High-Tg")
                          : QStringLiteral("2.4mm ½oz/1oz High-Tg")});
    }
    for (int32_t id : kDerivedVariantIds) deriveVariant(id);
  }

  // A variant takes its base build from the catalogue as it stands, so loaded base rows count.
  void deriveVariant(int32_t id) {
    const int32_t variant = id % 1000;
    const int32_t baseId = id - (variant > 200 ? 200 : 100);
    const auto base = fRows.constFind(baseId);
    if (base == fRows.cend() || base->cbd.isEmpty() || base->cbd.contains(u'|')) return;
    Entry& entry = fRows[id];
    if (entry.cbd.isEmpty()) entry.cbd = base->cbd + u'|' + (variant > 200 ? kMidTg : kHighTg);
  }

  const Entry* find(int32_t id) const {
    const auto it = fRows.constFind(id);
    return it == fRows.cend() ? nullptr : &*it;
  }

  void put(int32_t id, Entry entry) { fRows.insert(id, std::move(entry)); }

private:
  QMap<int32_t, Entry> fRows;
};

Catalogue& catalogue() {
  static Catalogue instance;
  return instance;
}

QString idText(int32_t id) {
  return id < 1000 ? QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0')) : IntToStr(id);
}

bool isMidOrHighBase(int32_t base) {
  switch (base) {
    case 2001:
    case 4001:
    case 6001:
    case 8001:
    case 8004: return true;
    default: return false;
  }
}

bool hasHighTgVariant(int32_t base) {
  switch (base) {
    case 1001:
    case 2004:
    case 6005:
    case 6008:
    case 6022:
    case 10001:
    case 10005:
    case 12001:
    case 12005: return true;
    default: break;
  }
  for (int32_t layers = 14; layers <= 20; layers += 2)
    for (int32_t variant = 1; variant <= 3; ++variant)
      if (base == layers * 1000 + variant) return true;
  return false;
}

int32_t baseBuildupID(int32_t thickness, int32_t layers) {
  const int32_t c = layers * 1000;
  const int32_t custom = c + 21;
  switch (thickness) {
    case 300: return layers == 2 ? 2035 : custom;
    case 500:
      if (layers == 0) return 20;
      if (layers == 1) return 1020;
      return layers == 2 ? 2019 : custom;
    case 600: return layers == 2 ? 2044 : custom;
    case 800:
      if (layers == 0 || layers == 1) return c + 3;
      if (layers == 2) return 2002;
      return layers == 4 ? 4003 : custom;
    case 1000:
      if (layers >= 0 && layers <= 4) return c + 4;
      return layers == 8 ? 8015 : custom;
    case 1200:
      if (layers == 0 || layers == 1 || layers == 2 || layers == 6) return c + 5;
      return layers == 4 ? 4024 : custom;
    case 1600: return layers >= 0 && layers <= 21 ? c + 1 : custom;
    case 2000:
      if (layers == 0 || layers == 1 || layers == 4 || layers == 6) return c + 8;
      if (layers == 2) return 2034;
      if (layers == 8) return 8004;
      return layers >= 14 && layers <= 20 ? c + 2 : custom;
    case 2400:
      if (layers == 0 || layers == 1 || layers == 4 || layers == 6) return c + 9;
      if (layers == 2) return 2033;
      if (layers >= 8 && layers <= 12) return c + 5;
      return layers >= 14 && layers <= 20 ? c + 3 : custom;
    case 2700: return layers == 8 ? 8007 : custom;
    case 3000:
      if (layers == 4) return 4035;
      return layers == 6 ? 6063 : custom;
    case 3200:
      if (layers == 0 || layers == 1 || layers == 4 || layers == 6) return c + 22;
      if (layers == 2) return 2037;
      return layers == 8 ? 8017 : custom;
    default: return custom;
  }
}

}  // namespace

QString StdBuildupCBD(int32_t id) {
  const Entry* entry = catalogue().find(id);
  return entry ? entry->cbd : QString();
}

QString StdBuildupDescr(int32_t id) {
  const Entry* entry = catalogue().find(id);
  if (entry && !entry->descr.isEmpty()) return idText(id) + QStringLiteral(": ") + entry->descr;
  if (!entry && id % 100 == 21) return idText(id) + QStringLiteral(": Custom buildup");
  return {};
}

int32_t StdBuildupID(int32_t thickness, int32_t layers, int32_t Tg) {
  const int32_t c = layers * 1000;
  const int32_t base = baseBuildupID(thickness, layers);
  if (base % 1000 == 21 || (Tg >= 0 && Tg <= 115)) return base;
  if (Tg >= 116 && Tg <= 155) {
    if (isMidOrHighBase(base)) return base + 200;
    if (hasHighTgVariant(base)) return base + 100;  // no Mid-Tg variant: the High-Tg one
    return c + 21;
  }
  if (Tg >= 156 && Tg <= 175)
    return isMidOrHighBase(base) || hasHighTgVariant(base) ? base + 100 : c + 21;
  return c + 21;
}

QString BuildupName(int32_t id, int32_t thickness) {
  const int32_t variant = id % 1000;
  if (variant == 21) return IntToStr(id) + QStringLiteral(": Custom buildup");
  if (variant == 1) return IntToStr(id) + QStringLiteral(": Standard 1.6mm 1oz");
  QString name = IntToStr(id) + QStringLiteral(": ") +
                 FormatFloat(QStringLiteral("0.0"), thickness / 1000.0) + QStringLiteral("mm 1oz");
  const int32_t hundreds = variant / 100;
  if (hundreds == 1) name += QStringLiteral(" High-Tg");
  if (hundreds == 2) name += QStringLiteral(" Mid-Tg");
  return name;
}

int32_t NominalThickness(double mm) {
  if (mm == 0) return 1600;
  const auto n = checkedNarrow<int32_t>(Round(mm * 1000));
  struct Window {
    int32_t low, high, nominal;
  };
  // clang-format off
  static constexpr Window kWindows[] = {
      {250, 375, 300},    {450, 550, 500},    {551, 650, 600},    {750, 875, 800},
      {950, 1075, 1000},  {1150, 1275, 1200}, {1550, 1675, 1600}, {1950, 2075, 2000},
      {2350, 2475, 2400}, {2650, 2775, 2700}, {2950, 3075, 3000}, {3150, 3275, 3200},
  };
  // clang-format on
  for (const Window& w : kWindows)
    if (n >= w.low && n <= w.high) return w.nominal;
  return n;
}

MemTable GetMixData(int32_t mixNo) { return requireProductBackend().GetMixData(mixNo); }

int32_t LoadStdBuildups(QIODevice& source) {
  Catalogue& cat = catalogue();
  int32_t taken = 0;
  while (!source.atEnd()) {
    const QString line = QString::fromUtf8(source.readLine()).remove(u'\r').remove(u'\n');
    const QStringList fields = line.split(u'\t');
    int32_t id = 0;
    if (fields.size() != 3 || !TryStrToInt(fields[0].trimmed(), id) || id <= 0) continue;
    cat.put(id, {fields[1].trimmed(), fields[2].trimmed()});
    ++taken;
  }
  if (taken > 0)
    for (int32_t id : kDerivedVariantIds) cat.deriveVariant(id);
  return taken;
}

void ResetStdBuildups() { catalogue().reset(); }
